/*
 * Finds the box data for an object's collision proxy from its GUID, trying its sources in a fixed
 * order: projectile data first, then on a server the skin of the server object, then the skin of
 * the client object. The first box found wins, and a step that yields none hands over to the next.
 * The projectile, skin and client lookups go through one replaceable static pointer, which starts
 * at the program's own sources.
 */
#include "project/talmor/game/independent/entity/physicalobject/talmor_dynamicextents.h"

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_animation_system.h"
#include "kelto/independent/animation/kelto_hierarchy.h"

#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/physicalobject/kelto_serverentity_physicalobject.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/dynamics/kelto_collisionobject.h"
#include "project/talmor/game/independent/entity/physicalobject/projectile/talmor_genericprojectiledata.h"
#include "project/talmor/game/independent/entity/physicalobject/projectile/talmor_serverentity_projectile.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_cliententity_physicalobject.h"

namespace
{
// Projectiles answer with their data's box, skins with the box they give bodies.
class ProgramSources : public Talmor_DynamicExtents_Sources
{
public:
    Kelto_CollisionObject* FindProjectileExtents(u32 uGuid) override
    {
        const Talmor_ServerProjectile_GenericProjectile* pxProjectile =
            Talmor_ServerProjectile_GenericProjectile::FindByGUID(uGuid);
        const Talmor_GenericProjectileData* pxData = pxProjectile ? pxProjectile->GetProjectileData() : nullptr;
        // The interface returns a non-const pointer, so the const is cast away here; the caller
        // gets the projectile data's own box, not a copy.
        return pxData ? const_cast<Kelto_CollisionObject_Box*>(pxData->GetCollisionBox()) : nullptr;
    }
    Kelto_CollisionObject* FindSkinExtents(u32 uSkinHash) override
    {
        // The box the skin gives physics bodies for their collision proxy.
        const Kelto_Hierarchy* pxSkin = Kelto_Animation_System::FindSkin(uSkinHash);
        return pxSkin ? pxSkin->GetCollisionObject() : nullptr;
    }
    u32 GetClientSkinHash(Talmor_ClientEntity_PhysicalObject& rxObject) override
    {
        const Kelto_Animation* pxAnimation = rxObject.GetSkinInstance().GetAnimation();
        // Talmor_GetDynamicExtents reads 0 as no skin and then skips the skin lookup.
        return pxAnimation ? pxAnimation->GetSkinHashID(0) : 0;
    }
};

ProgramSources s_xProgramSources;
Talmor_DynamicExtents_Sources* s_pxSources = &s_xProgramSources;
Kelto_ReportLimiter s_xReports;
} // namespace

void Talmor_SetDynamicExtentsSources(Talmor_DynamicExtents_Sources* pxSources)
{
    // The pointer is never null, which is why the lookup uses it unchecked. Only the address is
    // kept, so a replacement must outlive its use here.
    s_pxSources = pxSources ? pxSources : &s_xProgramSources;
}

Kelto_CollisionObject* Talmor_GetDynamicExtents(u32 uExtentsKey, u32 uGuid)
{
    // Only the default extents exist; any other key is answered as the default.
    if (static_cast<s32>(uExtentsKey) != KELTO_DYNAMIC_BB_DEFAULT)
        KELTO_LIMITED_ASSERTF(s_xReports, "We don't support this feature");
    if (Kelto_CollisionObject* pxProjectile = s_pxSources->FindProjectileExtents(uGuid))
        return pxProjectile;
    // A server object with skin 0, or with a skin that has no box, does not end the search: the
    // client object of the same GUID is still asked below.
    if (Kelto_Network::IsServer())
        if (Kelto_ServerEntity_PhysicalObject* pxServer = Kelto_ServerEntity_PhysicalObject::FindByGUID(uGuid))
        {
            const u32 uSkin = pxServer->GetSkinID(0);
            if (uSkin != 0)
                if (Kelto_CollisionObject* pxExtents = s_pxSources->FindSkinExtents(uSkin))
                    return pxExtents;
        }
    // Client objects marked for destruction are passed over (the true argument).
    if (Talmor_ClientEntity_PhysicalObject* pxClient = Talmor_ClientEntity_PhysicalObject::FindByGUID(uGuid, true))
    {
        const u32 uSkin = s_pxSources->GetClientSkinHash(*pxClient);
        if (uSkin != 0)
            if (Kelto_CollisionObject* pxExtents = s_pxSources->FindSkinExtents(uSkin))
                return pxExtents;
    }
    return nullptr;
}
