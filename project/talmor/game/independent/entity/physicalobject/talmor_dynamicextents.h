#ifndef TALMOR_DYNAMICEXTENTS_H
#define TALMOR_DYNAMICEXTENTS_H

// The game's answer when the engine gives an object its body and asks for the
// box data that becomes its collision proxy: projectiles take theirs from their
// projectile data, and objects that exist on one side of the network only find
// their skin's box there.

#include "kelto/independent/core/kelto_types.h"

class Kelto_CollisionObject;
class Talmor_ClientEntity_PhysicalObject;

static const s32 KELTO_DYNAMIC_BB_DEFAULT = -1;

// Where the extents come from: the projectiles' data and the animation system's skins.
class Talmor_DynamicExtents_Sources
{
public:
    virtual ~Talmor_DynamicExtents_Sources() {}
    // The box data of the server generic projectile with the GUID, from its projectile data; null: none.
    virtual Kelto_CollisionObject* FindProjectileExtents(u32 uGuid) = 0;
    // The box data of the skin's hierarchy; null when the skin is unknown or has none.
    virtual Kelto_CollisionObject* FindSkinExtents(u32 uSkinHash) = 0;
    // The skin in slot 0 of the client object's animation; 0 without an animation.
    virtual u32 GetClientSkinHash(Talmor_ClientEntity_PhysicalObject& rxObject) = 0;
};

// Null restores the sources the program has.
void Talmor_SetDynamicExtentsSources(Talmor_DynamicExtents_Sources* pxSources);

// The engine's dynamic-extents callback; null: the engine's own default applies.
Kelto_CollisionObject* Talmor_GetDynamicExtents(u32 uExtentsKey, u32 uGuid);

#endif
