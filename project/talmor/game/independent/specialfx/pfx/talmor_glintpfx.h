#ifndef TALMOR_GLINTPFX_H
#define TALMOR_GLINTPFX_H

// A particle effect played over a window of its life: made already aged to the window's start
// (its first particles aged to match, so the flash does not begin with newborn ones) and
// stopped at once when its age reaches the window's end. Ages are the effect's own, as
// fractions of its template's duration. Main thread.

#include "kelto/independent/specialfx/pfx/kelto_pfx_effect.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_particlesource.h"

class Talmor_GlintPFX_Source : public Kelto_PFX_ParticleSource
{
public:
    Talmor_GlintPFX_Source(Kelto_PFX_Effect* pxEffect, const Kelto_Vector_3& xPosition,
                           const Kelto_Matrix_3x3& xOrientation, u32 uTemplateHash,
                           const Kelto_PFX_EmissionVolume& rxVolume)
        : Kelto_PFX_ParticleSource(pxEffect, xPosition, xOrientation, uTemplateHash, rxVolume)
    {
    }
    void Update(bool bVisible, const Kelto_Spline* pxPath) override;
    void Render() override;

    void SetGlint(bool bGlint) { m_bGlint = bGlint; }
    bool IsGlint() const { return m_bGlint; }
    bool AreParticlesAged() const { return m_bParticlesAged; }
    // A glint source shows nothing until its particles carry the age it started at.
    bool CanRender() const { return !m_bGlint || m_bParticlesAged; }

private:
    bool m_bGlint = false;
    bool m_bParticlesAged = false;
};

class Talmor_GlintPFX : public Kelto_PFX_Effect
{
public:
    static constexpr u32 uCREATE_FLAG = CREATE_MAIN_THREAD;

    // The handle, or 0 for an unset template, a full particle system or an effect that could
    // not be made from its template.
    static u32 Create(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation, u32 uTemplateHash,
                      f32 fStartAge, f32 fEndAge, u32 uFlags, u32 uCreatorGuid);

    Talmor_GlintPFX(u32 uTemplateHash, u16 usCreationFlags, u32 uCreatorGuid, f32 fEndAge)
        : Kelto_PFX_Effect(uTemplateHash, usCreationFlags, uCreatorGuid), m_fEndAge(fEndAge)
    {
    }
    ~Talmor_GlintPFX() override;

    void Update() override;
    Kelto_PFX_Source* CreateSource(Kelto_PFX_Effect* pxEffect, const Kelto_Vector_3& xPosition,
                                   const Kelto_Matrix_3x3& xOrientation, u32 uSourceTemplateHash,
                                   const void* pParameterBlock) override;
    f32 GetEndAge() const { return m_fEndAge; }

private:
    f32 m_fEndAge;
};

#endif
