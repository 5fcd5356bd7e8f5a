/*
 * Checks the functions that turn a particle's age and seed, together with its template, into a
 * colour, a size and an angle for drawing. Each test builds a template on the stack, sets graphs
 * and flags on it and compares the results with values worked out by hand. The tables reuse one
 * template, so each row overwrites the flags before its call. Age is a fraction of the particle's
 * life, and the graphs are sampled at it.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "kelto/independent/specialfx/pfx/kelto_pfx_particle_template.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_particledrawing.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_particlemotion.h"

namespace
{
using Drawing = Kelto_PFX_ParticleDrawing;
const float fPI = 3.14159265359f;

// The empty braces initialise every other member, so the results can only vary with the age and
// the seed.
Kelto_PFX_Particle AgedParticle(float fAge, float fSeed)
{
    Kelto_PFX_Particle xParticle{};
    xParticle.m_fAge = fAge;
    xParticle.m_fSeed = fSeed;
    return xParticle;
}
} // namespace

TEST(PFXParticleDrawingTest, TheColourComesFromItsCurveAndIsTintedAndFadedByTheTemplatesFlags)
{
    Kelto_PFX_Particle_Template xTemplate;
    const Kelto_RGBA xUncurved = Drawing::GetColour(xTemplate, AgedParticle(0.5f, 0.0f));
    // A template whose colour graph has not been filled gives opaque white, not black: the four
    // channels add up to 4.
    EXPECT_EQ(xUncurved.r + xUncurved.g + xUncurved.b + xUncurved.a, 4.0f);
    xTemplate.m_xColourGraph.SetLinear(2, Kelto_RGBA(0.2f, 0.4f, 0.6f, 0.8f), Kelto_RGBA(1.0f, 1.0f, 1.0f, 0.0f), 0.0f, 1.0f);
    const Kelto_RGBA xHalfway = Drawing::GetColour(xTemplate, AgedParticle(0.5f, 0.0f));
    EXPECT_FLOAT_EQ(xHalfway.r, 0.6f);
    EXPECT_FLOAT_EQ(xHalfway.a, 0.4f);

    const Kelto_RGBA xLight(0.5f, 0.25f, 0.0f, 0.125f);
    const Kelto_RGBA xWhite(1.0f, 1.0f, 1.0f, 1.0f);
    struct Case
    {
        const char* szName;
        u32 uFlags;
        bool bLight;
        // Tested against the fade distances a new template starts with: 0.75 lands midway in the
        // near fade and 150 midway in the far one, so changing those defaults breaks these rows.
        float fDistance;
        Kelto_RGBA xExpected;
    } const axCases[] = {
        {"lit, tinted but not its alpha", Kelto_PFX_Particle_Template::FLAG_LIT, true, 150.0f, Kelto_RGBA(0.5f, 0.25f, 0.0f, 1.0f)},
        {"lit without a light", Kelto_PFX_Particle_Template::FLAG_LIT, false, 150.0f, xWhite},
        {"unlit", 0, true, 150.0f, xWhite},
        {"no fades asked", 0, false, 0.0f, xWhite},
        {"inside the near fade", Drawing::PARTICLE_NEAR_FADE, false, 0.25f, Kelto_RGBA(1.0f, 1.0f, 1.0f, 0.0f)},
        {"halfway through the near fade", Drawing::PARTICLE_NEAR_FADE, false, 0.75f, Kelto_RGBA(1.0f, 1.0f, 1.0f, 0.5f)},
        {"past the near fade", Drawing::PARTICLE_NEAR_FADE, false, 50.0f, xWhite},
        {"before the far fade", Drawing::PARTICLE_FAR_FADE, false, 50.0f, xWhite},
        {"halfway through the far fade", Drawing::PARTICLE_FAR_FADE, false, 150.0f, Kelto_RGBA(1.0f, 1.0f, 1.0f, 0.5f)},
        {"beyond the far fade", Drawing::PARTICLE_FAR_FADE, false, 250.0f, Kelto_RGBA(1.0f, 1.0f, 1.0f, 0.0f)},
    };
    Kelto_PFX_Particle_Template xFaded;
    for (const Case& rxCase : axCases)
    {
        xFaded.m_uFlags = rxCase.uFlags;
        // A null light stands for no light; a lit template then keeps its own colour rather than
        // turning black.
        const Kelto_RGBA xGot = Drawing::ApplyFades(xFaded, xWhite, rxCase.bLight ? &xLight : nullptr, rxCase.fDistance);
        EXPECT_FLOAT_EQ(xGot.r, rxCase.xExpected.r) << rxCase.szName;
        EXPECT_FLOAT_EQ(xGot.g, rxCase.xExpected.g) << rxCase.szName;
        EXPECT_FLOAT_EQ(xGot.b, rxCase.xExpected.b) << rxCase.szName;
        EXPECT_FLOAT_EQ(xGot.a, rxCase.xExpected.a) << rxCase.szName;
    }
    // A fade of no width is a step at its distance.
    xFaded.m_uFlags = Drawing::PARTICLE_NEAR_FADE;
    // With start equal to end, a plain ramp would divide by zero; a distance of 1 gives alpha 0
    // and exactly 2 already gives 1.
    xFaded.m_fNearFadeStart = xFaded.m_fNearFadeEnd = 2.0f;
    EXPECT_EQ(Drawing::ApplyFades(xFaded, xWhite, nullptr, 1.0f).a, 0.0f);
    EXPECT_EQ(Drawing::ApplyFades(xFaded, xWhite, nullptr, 2.0f).a, 1.0f);
}

TEST(PFXParticleDrawingTest, SizeAndRotationFollowTheirCurvesTheSeedAndTheTemplatesFlags)
{
    Kelto_PFX_Particle_Template xTemplate;
    EXPECT_EQ(Drawing::GetSize(xTemplate, AgedParticle(0.5f, 0.5f), 2.0f), 0.0f);
    xTemplate.m_xSizeGraph.SetLinear(2, 1.0f, 3.0f, 0.0f, 1.0f);
    xTemplate.m_xSizeVariationGraph.SetLinear(1, 0.5f, 0.5f, 0.0f, 1.0f);
    // 2 at half its life, less half of it for a seed of 0.5; the effect's scale only when asked.
    EXPECT_FLOAT_EQ(Drawing::GetSize(xTemplate, AgedParticle(0.5f, 0.5f), 2.0f), 1.5f);
    EXPECT_FLOAT_EQ(Drawing::GetSize(xTemplate, AgedParticle(0.5f, 0.0f), 2.0f), 2.0f);
    xTemplate.m_uFlags = Drawing::PARTICLE_EFFECT_SCALE;
    EXPECT_FLOAT_EQ(Drawing::GetSize(xTemplate, AgedParticle(0.5f, 0.5f), 2.0f), 3.0f);

    // At age 0.5 the curve gives 0.25 turns; the fixed angle is in degrees, 90 being the 0.5 pi in
    // the expected values.
    xTemplate.m_xRotationGraph.SetLinear(2, 0.0f, 0.5f, 0.0f, 1.0f);
    xTemplate.m_fRotation = 90.0f;
    xTemplate.m_uNumRotationSteps = 4;
    // A seed whose lowest bit is set spins the other way with the alternate-spin flag.
    float fOddSeed = 0.5f;
    u32 uBits = 0;
    // Copying the bytes reads the float's bits without breaking the aliasing rules. Setting the
    // lowest bit moves 0.5 by about 6e-8, far below the 1e-5 tolerance, so only the direction of
    // spin changes.
    std::memcpy(&uBits, &fOddSeed, sizeof(uBits));
    uBits |= 1u;
    std::memcpy(&fOddSeed, &uBits, sizeof(uBits));
    struct Case
    {
        const char* szName;
        u32 uFlags;
        float fSeed;
        // Seed 0.6 times 4 steps is 2.4, which picks step 2 and adds two quarter turns to the
        // fixed angle; seed 1.0 would give step 4, so it is held to step 3.
        float fExpected;
    } const axCases[] = {
        {"the curve plus the seed, in turns", 0, 0.25f, 0.5f * 2.0f * fPI},
        {"no rotation", Drawing::PARTICLE_NO_ROTATION, 0.25f, 0.0f},
        {"no rotation but axes", Drawing::PARTICLE_NO_ROTATION | Drawing::PARTICLE_ROTATION_AXES, 0.25f, 0.5f * 2.0f * fPI},
        {"fixed, third of four steps", Drawing::PARTICLE_FIXED_ROTATION, 0.6f, 0.5f * fPI + 2.0f * 0.5f * fPI},
        {"fixed, a seed of 1 stays on the last step", Drawing::PARTICLE_FIXED_ROTATION, 1.0f, 0.5f * fPI + 3.0f * 0.5f * fPI},
        {"alternate spin, even seed", Drawing::PARTICLE_ALTERNATE_SPIN, 0.5f, 0.75f * 2.0f * fPI},
        {"alternate spin, odd seed", Drawing::PARTICLE_ALTERNATE_SPIN, fOddSeed, -(0.25f + fOddSeed) * 2.0f * fPI},
    };
    for (const Case& rxCase : axCases)
    {
        xTemplate.m_uFlags = rxCase.uFlags;
        EXPECT_NEAR(Drawing::GetRotation(xTemplate, AgedParticle(0.5f, rxCase.fSeed)), rxCase.fExpected, 1e-5f) << rxCase.szName;
    }
    // One step or none: the fixed angle alone.
    xTemplate.m_uFlags = Drawing::PARTICLE_FIXED_ROTATION;
    xTemplate.m_uNumRotationSteps = 1;
    EXPECT_FLOAT_EQ(Drawing::GetRotation(xTemplate, AgedParticle(0.5f, 0.9f)), 0.5f * fPI);
}
