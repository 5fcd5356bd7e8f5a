#include "kelto/independent/specialfx/pfx/kelto_pfx_entityeffects.h"

#include "kelto/independent/specialfx/pfx/kelto_pfx_system.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_templatestorage.h"

namespace
{
// An effect template that starts again when its age passes 1.
const u32 EFFECT_TEMPLATE_FLAG_LOOPING = 1u << 1;
} // namespace

u32 Kelto_PFX_SystemEntityEffects::Create(const Kelto_Vector_3&, const Kelto_Matrix_3x3&, u32, const Kelto_PFX_Volume*,
                                          u32, u32, Kelto_ClientEntity_PFX_Effect*)
{
    // Waiting for the particle-effect instance: Kelto_PFX_Effect::Create() with the entity as
    // its initialiser; no effect is made until then.
    return KELTO_PFX_INVALID_EFFECT_ID;
}

void Kelto_PFX_SystemEntityEffects::SetCollisionPlane(u32, const Kelto_Vector_3&, const Kelto_Vector_3&)
{
    // Waiting for the particle-effect instance: Kelto_PFX_Effect::SetCollisionPlane().
}

void Kelto_PFX_SystemEntityEffects::SetRenderType(u32 uEffect, u32 uRenderType)
{
    if (Kelto_PFX_Effect* pxEffect = Kelto_PFX_System::GetEffect(uEffect))
        pxEffect->SetRenderType(uRenderType);
}

void Kelto_PFX_SystemEntityEffects::SetSpline(u32, const Kelto_Spline*, bool)
{
    // Waiting for the particle-effect instance: Kelto_PFX_Effect::SetSpline().
}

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

void Kelto_PFX_SystemEntityEffects::MoveEffect(u32& ruEffect, const Kelto_Vector_3& xPosition,
                                               const Kelto_Matrix_3x3& xOrientation, bool bFlag)
{
    Kelto_PFX_System::MoveEffect(ruEffect, xPosition, &xOrientation, bFlag ? 1 : 0);
}

f32 Kelto_PFX_SystemEntityEffects::GetLifeFraction(u32 uEffect)
{
    return Kelto_PFX_System::GetLifeFraction(uEffect);
}

bool Kelto_PFX_SystemEntityEffects::FindEffectTemplate(u32 uTemplateHash, bool& rbLooping)
{
    const Kelto_PFX_Effect_Template* pxTemplate = Kelto_PFX_System::FindEffectTemplate(uTemplateHash);
    rbLooping = pxTemplate && (pxTemplate->m_uFlags & EFFECT_TEMPLATE_FLAG_LOOPING);
    return pxTemplate != nullptr;
}

void Kelto_PFX_SystemEntityEffects::Install()
{
    static Kelto_PFX_SystemEntityEffects s_xEffects;
    Kelto_ClientEntity_PFX_Effect::SetEffectSystem(&s_xEffects);
}
