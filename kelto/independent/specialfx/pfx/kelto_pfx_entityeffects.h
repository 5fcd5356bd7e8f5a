/*
 * Declares the adapters that let three kinds of caller use particle effects through interfaces of
 * their own. Each overrides one interface and adds no fields, so one instance can serve all its
 * callers. The callers keep the effect IDs and pass them back with each request.
 */
#ifndef KELTO_PFX_ENTITYEFFECTS_H
#define KELTO_PFX_ENTITYEFFECTS_H

// The particle system as the level's particle-effect entities reach it.

#include "kelto/independent/animation/kelto_animation_services.h"
#include "kelto/independent/entity/particlegenerator/kelto_cliententity_pfx_effect.h"
#include "kelto/independent/entity/physicalobject/kelto_cliententity_pickupobject.h"

// Offers the widest set of calls of the three: besides creating, moving and stopping, an entity
// can adjust an effect that is already running.
class Kelto_PFX_SystemEntityEffects : public Kelto_PFX_EntityEffects
{
public:
    u32 Create(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation, u32 uTemplateHash,
               const Kelto_PFX_Volume* pxVolume, u32 uFlags, u32 uCreatorGuid,
               Kelto_ClientEntity_PFX_Effect* pxCreated) override;
    // This setter and the next three need an ID returned by Create, and do nothing once no effect
    // is found for it.
    void SetCollisionPlane(u32 uEffect, const Kelto_Vector_3& xPoint, const Kelto_Vector_3& xNormal) override;
    void SetRenderType(u32 uEffect, u32 uRenderType) override;
    void SetSpline(u32 uEffect, const Kelto_Spline* pxSpline, bool bFlag) override;
    void SetLifeFraction(u32 uEffect, f32 fFraction) override;
    bool IsEffectValid(u32 uEffect) override;
    void RestartEffect(u32 uEffect) override;
    void StopEffect(u32 uEffect, bool bImmediately) override;
    // The ID may be changed by the call, so the caller must go on with the value left in ruEffect.
    void MoveEffect(u32& ruEffect, const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation,
                    bool bFlag) override;
    f32 GetLifeFraction(u32 uEffect) override;
    // Returns whether the template exists; rbLooping is set either way.
    bool FindEffectTemplate(u32 uTemplateHash, bool& rbLooping) override;

    // Installs the one instance for the entities, and the pickups' effects.
    static void Install();
};

// Pickups only start and stop effects, so there is no call to move one.
class Kelto_PFX_PickupEffects : public Kelto_PickupObject_Effects
{
public:
    u32 CreateWithDirection(u32 uTemplateHash, const Kelto_Vector_3& xPosition, const Kelto_Vector_3& xDirection,
                            u32 uEffectFlags, u32 uCreatorGuid) override;
    // False for bStopEmitting is the harder stop, the reverse of bImmediately above.
    void StopEffect(u32 uHandle, bool bStopEmitting) override;
};

// Animation can also hide an effect and release its hold on an ID, which the other two adapters do
// not offer.
class Kelto_PFX_AnimationEffects : public Kelto_Animation_PFXService
{
public:
    u32 CreateEffect(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation, u32 uTemplateHash,
                     u32 uEffectFlags, u32 uCreatorGuid) override;
    bool DoesEffectExist(u32 uEffect) override;
    void MoveEffect(u32& ruEffect, const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation,
                    bool bRestartPending) override;
    void RestartEffect(u32 uEffect) override;
    void ReleaseEffect(u32& ruEffect) override;
    void SetEffectHidden(u32 uEffect, bool bHidden) override;
};

#endif
