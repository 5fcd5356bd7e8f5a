/*
 * Connects entities, pickups and animation to the particle system through three thin adapters.
 * Creation returns a numeric effect ID, and the later calls name the effect by that ID instead of
 * by pointer. Most calls go straight to Kelto_PFX_System, while the setters for plane, render
 * type, spline and age first look the effect up and then call it directly. Install has to run
 * before those callers can reach the system through these adapters.
 */
#include "kelto/independent/specialfx/pfx/kelto_pfx_entityeffects.h"

#include "kelto/independent/specialfx/pfx/kelto_pfx_system.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_templatestorage.h"

namespace
{
// An effect template that starts again when its age passes 1.
const u32 EFFECT_TEMPLATE_FLAG_LOOPING = 1u << 1;
} // namespace

// The entity pointer is left unnamed because it is not passed on; the effect is made with null in
// its place.
u32 Kelto_PFX_SystemEntityEffects::Create(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation,
                                          u32 uTemplateHash, const Kelto_PFX_Volume* pxVolume, u32 uFlags,
                                          u32 uCreatorGuid, Kelto_ClientEntity_PFX_Effect*)
{
    // The entity sets the plane, render type, spline and age itself once it holds the ID.
    return Kelto_PFX_Effect::Create(xPosition, xOrientation, uTemplateHash, pxVolume, uFlags, uCreatorGuid, nullptr);
}

// The effect is looked up again on each call, since it may have ended since the caller got its ID.
void Kelto_PFX_SystemEntityEffects::SetCollisionPlane(u32 uEffect, const Kelto_Vector_3& xPoint,
                                                      const Kelto_Vector_3& xNormal)
{
    if (Kelto_PFX_Effect* pxEffect = Kelto_PFX_System::GetEffect(uEffect))
        pxEffect->SetCollisionPlane(xPoint, xNormal);
}

void Kelto_PFX_SystemEntityEffects::SetRenderType(u32 uEffect, u32 uRenderType)
{
    if (Kelto_PFX_Effect* pxEffect = Kelto_PFX_System::GetEffect(uEffect))
        pxEffect->SetRenderType(uRenderType);
}

void Kelto_PFX_SystemEntityEffects::SetSpline(u32 uEffect, const Kelto_Spline* pxSpline, bool bFlag)
{
    if (Kelto_PFX_Effect* pxEffect = Kelto_PFX_System::GetEffect(uEffect))
        pxEffect->SetSpline(pxSpline, bFlag);
}

// The fraction is handed on as the effect's normalised age, without being clamped here.
void Kelto_PFX_SystemEntityEffects::SetLifeFraction(u32 uEffect, f32 fFraction)
{
    if (Kelto_PFX_Effect* pxEffect = Kelto_PFX_System::GetEffect(uEffect))
        pxEffect->SetNormalisedAge(fFraction);
}

bool Kelto_PFX_SystemEntityEffects::IsEffectValid(u32 uEffect)
{
    return Kelto_PFX_System::IsEffectValid(uEffect);
}

void Kelto_PFX_SystemEntityEffects::RestartEffect(u32 uEffect)
{
    Kelto_PFX_System::RestartEffect(uEffect);
}

void Kelto_PFX_SystemEntityEffects::StopEffect(u32 uEffect, bool bImmediately)
{
    Kelto_PFX_System::StopEffect(uEffect, bImmediately);
}

// The ID goes on by reference, so the system can change the caller's own variable. Passing a copy
// would lose such a change.
void Kelto_PFX_SystemEntityEffects::MoveEffect(u32& ruEffect, const Kelto_Vector_3& xPosition,
                                               const Kelto_Matrix_3x3& xOrientation, bool bFlag)
{
    // The system takes the orientation by pointer and the flag as a number, so true is sent as 1
    // and false as 0.
    Kelto_PFX_System::MoveEffect(ruEffect, xPosition, &xOrientation, bFlag ? 1 : 0);
}

f32 Kelto_PFX_SystemEntityEffects::GetLifeFraction(u32 uEffect)
{
    return Kelto_PFX_System::GetLifeFraction(uEffect);
}

bool Kelto_PFX_SystemEntityEffects::FindEffectTemplate(u32 uTemplateHash, bool& rbLooping)
{
    const Kelto_PFX_Effect_Template* pxTemplate = Kelto_PFX_System::FindEffectTemplate(uTemplateHash);
    // Written on both outcomes, so the caller never sees a stale value: an unknown hash gives
    // false here and a false return. The pointer is tested first because the flags can only be
    // read from a template that was found. Flags of 0x3 count as looping, 0x4 do not.
    rbLooping = pxTemplate && (pxTemplate->m_uFlags & EFFECT_TEMPLATE_FLAG_LOOPING);
    return pxTemplate != nullptr;
}

// The adapters are function statics because the receivers are given only their addresses. They are
// built on the first call and last until the program ends, and a second call hands over the same
// three objects.
void Kelto_PFX_SystemEntityEffects::Install()
{
    static Kelto_PFX_SystemEntityEffects s_xEffects;
    Kelto_ClientEntity_PFX_Effect::SetEffectSystem(&s_xEffects);
    static Kelto_PFX_PickupEffects s_xPickupEffects;
    Kelto_ClientEntity_PickupObject::SetEffects(&s_xPickupEffects);
    static Kelto_PFX_AnimationEffects s_xAnimationEffects;
    Kelto_Animation_Services::SetPFX(&s_xAnimationEffects);
}

u32 Kelto_PFX_AnimationEffects::CreateEffect(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation,
                                             u32 uTemplateHash, u32 uEffectFlags, u32 uCreatorGuid)
{
    // Animation gives no emission volume, so null is passed where an entity could supply one.
    return Kelto_PFX_Effect::Create(xPosition, xOrientation, uTemplateHash, nullptr, uEffectFlags, uCreatorGuid, nullptr);
}

bool Kelto_PFX_AnimationEffects::DoesEffectExist(u32 uEffect)
{
    return Kelto_PFX_System::DoesEffectExist(uEffect);
}

void Kelto_PFX_AnimationEffects::MoveEffect(u32& ruEffect, const Kelto_Vector_3& xPosition,
                                            const Kelto_Matrix_3x3& xOrientation, bool bRestartPending)
{
    Kelto_PFX_System::MoveEffect(ruEffect, xPosition, &xOrientation, bRestartPending ? 1 : 0);
}

void Kelto_PFX_AnimationEffects::RestartEffect(u32 uEffect)
{
    Kelto_PFX_System::RestartEffect(uEffect);
}

// Takes the caller's ID by reference, as MoveEffect does, so the system works on the variable
// itself.
void Kelto_PFX_AnimationEffects::ReleaseEffect(u32& ruEffect)
{
    Kelto_PFX_System::ReleaseEffect(ruEffect);
}

void Kelto_PFX_AnimationEffects::SetEffectHidden(u32 uEffect, bool bHidden)
{
    Kelto_PFX_System::SetEffectHidden(uEffect, bHidden);
}

// A pickup gives a direction in place of a full orientation matrix, so this uses the effect's
// other creation call. The hash comes first here but third in that call.
u32 Kelto_PFX_PickupEffects::CreateWithDirection(u32 uTemplateHash, const Kelto_Vector_3& xPosition,
                                                 const Kelto_Vector_3& xDirection, u32 uEffectFlags, u32 uCreatorGuid)
{
    return Kelto_PFX_Effect::CreateWithDirection(xPosition, xDirection, uTemplateHash, nullptr, uEffectFlags,
                                                 uCreatorGuid, nullptr);
}

void Kelto_PFX_PickupEffects::StopEffect(u32 uHandle, bool bStopEmitting)
{
    // The two flags have opposite senses. A pickup's true asks only for emission to stop, which is
    // a stop that is not immediate; its false ends the effect at once.
    Kelto_PFX_System::StopEffect(uHandle, !bStopEmitting);
}
