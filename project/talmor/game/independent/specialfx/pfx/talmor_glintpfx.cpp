/*
 * Create builds the effect, ages it to the start of its window and marks its particle sources as
 * glints. A marked source stays undrawn until an Update finds particles in it and gives them the
 * source's age. The effect's own Update then watches for the end of the window, and CreateSource
 * supplies the source class that Create looks for.
 */
#include "project/talmor/game/independent/specialfx/pfx/talmor_glintpfx.h"

#include <new>

#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_system.h"

void Talmor_GlintPFX_Source::Update(bool bVisible, const Kelto_Spline* pxPath)
{
    Kelto_PFX_ParticleSource::Update(bVisible, pxPath);
    // While the source has no particles the flag stays clear, so the next update tries again.
    if (!m_bGlint || m_bParticlesAged || !GetParticles() || GetNumParticles() == 0)
        return;
    Kelto_PFX_Particle* pxParticles = GetParticles();
    // Happens once for a source: particles that appear later keep their own age.
    for (u32 u = 0; u < GetNumParticles(); ++u)
        pxParticles[u].m_fAge = GetNormalisedAge();
    m_bParticlesAged = true;
}

void Talmor_GlintPFX_Source::Render()
{
    if (CanRender())
        Kelto_PFX_ParticleSource::Render();
}

u32 Talmor_GlintPFX::Create(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation, u32 uTemplateHash,
                            f32 fStartAge, f32 fEndAge, u32 uFlags, u32 uCreatorGuid)
{
    KELTO_ASSERTF(uTemplateHash != 0, "Talmor_GlintPFX::Create called with unset template hash. Creator Guid %u",
                  uCreatorGuid);
    // This only reports; creation goes on with the ages as given.
    KELTO_ASSERT(fStartAge < fEndAge, "Talmor_GlintPFX::Create ending age is less that starting age");
    if (uTemplateHash == 0 || !Kelto_PFX_System::CanCreateEffect())
        return KELTO_PFX_INVALID_EFFECT_ID;
    // The main-thread flag is added whatever the caller passes, and bits above the lower 16 are
    // dropped.
    const u16 usFlags = static_cast<u16>((uFlags | uCREATE_FLAG) & 0xFFFFu);
    Talmor_GlintPFX* pxEffect = new (std::nothrow) Talmor_GlintPFX(uTemplateHash, usFlags, uCreatorGuid, fEndAge);
    if (!pxEffect)
        return KELTO_PFX_INVALID_EFFECT_ID;
    pxEffect->InitialiseFromTemplate(xPosition, xOrientation, uTemplateHash, nullptr, usFlags, uCreatorGuid);
    // A failed effect stays registered: the next dependency update deletes it.
    if (pxEffect->GetState() == KELTO_PFX_EFFECT_DESTROYED || pxEffect->GetEffectID() == KELTO_PFX_INVALID_EFFECT_ID)
        return KELTO_PFX_INVALID_EFFECT_ID;
    // With a start of 0 there is nothing to age, so the sources stay unmarked and may draw at
    // once.
    if (fStartAge > 0.0f)
    {
        pxEffect->SetNormalisedAge(fStartAge);
        for (u32 u = 0; u < pxEffect->GetNumSources(); ++u)
            if (Talmor_GlintPFX_Source* pxSource = dynamic_cast<Talmor_GlintPFX_Source*>(pxEffect->GetSource(u)))
                pxSource->SetGlint(true);
    }
    return pxEffect->GetEffectID();
}

Talmor_GlintPFX::~Talmor_GlintPFX() = default;

void Talmor_GlintPFX::Update()
{
    Kelto_PFX_Effect::Update();
    // With an end age of 0.6, the first update that finds 0.6 or more stops the effect. The state
    // tests keep the stop from being repeated on later updates.
    if (GetNormalisedAge() >= m_fEndAge && GetState() != KELTO_PFX_EFFECT_STOPPING &&
        GetState() != KELTO_PFX_EFFECT_DESTROYED)
    {
        StopSound(true);
        Stop(true);
    }
}

Kelto_PFX_Source* Talmor_GlintPFX::CreateSource(Kelto_PFX_Effect* pxEffect, const Kelto_Vector_3& xPosition,
                                                const Kelto_Matrix_3x3& xOrientation, u32 uSourceTemplateHash,
                                                const void* pParameterBlock)
{
    // Declared outside the expression so that the reference below stays valid while the source is
    // constructed.
    const Kelto_PFX_EmissionVolume xNone;
    const Kelto_PFX_EmissionVolume& rxVolume =
        pParameterBlock ? *static_cast<const Kelto_PFX_EmissionVolume*>(pParameterBlock) : xNone;
    return new (std::nothrow) Talmor_GlintPFX_Source(pxEffect, xPosition, xOrientation, uSourceTemplateHash, rxVolume);
}
