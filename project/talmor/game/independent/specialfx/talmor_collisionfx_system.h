#ifndef TALMOR_COLLISIONFX_SYSTEM_H
#define TALMOR_COLLISIONFX_SYSTEM_H

// Which effect a contact makes: the faster body's collision-effect blueprint (or the only
// body's, against the static world), replaced through the other side's collision-material
// blueprint, refused when the contact is slower than the blueprint's minimum or an actor
// merely bumps into something. Game code also starts such effects directly at a point; those
// are one-shot and stay on the machine that made them. Main thread only.

#include "kelto/independent/specialfx/kelto_collisionfx_system.h"

class Talmor_CollisionFX_Effect;

class Talmor_CollisionFX_System : public Kelto_CollisionFX_System
{
public:
    static constexpr u32 uEFFECT_BLUEPRINT_TYPE = 0xA3D05343;
    static constexpr u32 uMATERIAL_BLUEPRINT_TYPE = 0xAC705D67;
    static constexpr u32 uSOUND_PARAM = 0xA0D8F2BC;
    static constexpr u32 uMIN_SPEED_PARAM = 0x90776DFB;
    // Slower actor impacts are footsteps and bumps, not collisions worth an effect.
    static constexpr float fACTOR_MIN_IMPACT_SPEED = 2.5f;
    static constexpr float fMIN_SPEED = 0.01f;
    static constexpr s32 iKIND_SURFACE = 3;
    static constexpr s32 iKIND_IMPACT = 4;

    // The project factory of the engine's system; registers the decal-size setting once.
    static Kelto_CollisionFX_System* Create();

    void InitialiseInstance() override;
    Kelto_CFX_Effect* CreateEffect(const Kelto_Physics_CollisionFXReport& xReport, s32 iType) override;

    // Not started; null for no effect.
    static Talmor_CollisionFX_Effect* CreateEffectFromBlueprint(u32 uEffectHash, u32 uLinkHash, s32 iKind);

    static void StartSurfaceEffect(const Kelto_Vector_3& xPosition, const Kelto_Vector_3& xDirection,
                                   const Kelto_Vector_3& xNormal, u32 uEffectHash, u32 uMaterialHash, u32 uGuid);
    // A surface effect whose material link the caller has already found.
    static void StartLinkedSurfaceEffect(const Kelto_Vector_3& xPosition, const Kelto_Vector_3& xDirection,
                                         const Kelto_Vector_3& xNormal, u32 uEffectHash, u32 uGuid, u32 uLinkHash);
    static void StartImpactEffect(const Kelto_Vector_3& xPosition, const Kelto_Vector_3& xDirection,
                                  const Kelto_Vector_3& xNormal, u32 uEffectHash, u32 uMaterialHash, u32 uGuid);
    static void StartLinkedImpactEffect(const Kelto_Vector_3& xPosition, const Kelto_Vector_3& xDirection,
                                        const Kelto_Vector_3& xNormal, u32 uEffectHash, u32 uGuid1, u32 uGuid2,
                                        u32 uLinkHash);

    static u32 GetMaterialLinkOf(u32 uGuid);
    static u32 GetEffectBlueprintOf(u32 uGuid);
    static u32 GetMaterialLink(u32 uMaterialHash);
    static u32 GetWorldMaterialLink(u32 uIndex);
    static u32 ApplyMaterialLink(u32 uEffectHash, u32 uLinkHash);

    static float GetMinObjectSizeForDecals();

private:
    static void StartEffectAt(const Kelto_Vector_3& xPosition, const Kelto_Vector_3& xDirection,
                              const Kelto_Vector_3& xNormal, u32 uEffectHash, u32 uLinkHash, u32 uGuid1, u32 uGuid2,
                              s32 iKind);
};

#endif
