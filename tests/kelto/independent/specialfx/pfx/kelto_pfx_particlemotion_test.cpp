/*
 * Drives the particle motion step with hand-picked starts and compares position, velocity and age
 * with worked values. The fixture holds one source template and one particle template with neutral
 * defaults; a test raises the flags it needs and usually sends a single particle through Run,
 * which supplies the fixed wind and bounce plane. Noise comes from a replaceable function shared
 * by the whole program, so the fixture installs a constant one for each test and removes it
 * afterwards. The last test brings back the built-in noise.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "kelto/independent/core/kelto_spline.h"
#include "kelto/independent/specialfx/kelto_perlinnoise_system.h"
#include "kelto/pc/core/kelto_platformmaths.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_particle_template.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_particlemotion.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_source_template.h"
#include "support/kelto_test_asserts.h"

namespace pfx_particlemotion_test
{
using Motion = Kelto_PFX_ParticleMotion;

const Kelto_Vector_3 xORIGIN(0.0f, 0.0f, 0.0f);
const Kelto_Vector_3 xUP(0.0f, 1.0f, 0.0f);
const Kelto_Vector_3 xWIND(2.0f, 0.0f, 0.0f);

Kelto_PFX_Particle Particle(const Kelto_Vector_3& xPosition, const Kelto_Vector_3& xVelocity, float fAge = 0.5f)
{
    return Kelto_PFX_Particle{xPosition, xVelocity, fAge, 0.25f};
}

void ExpectNear(const Kelto_Vector_3& xActual, const Kelto_Vector_3& xExpected)
{
    EXPECT_NEAR(xActual.x, xExpected.x, 1e-5f);
    EXPECT_NEAR(xActual.y, xExpected.y, 1e-5f);
    EXPECT_NEAR(xActual.z, xExpected.z, 1e-5f);
}

// Ignoring both inputs makes turbulence predictable, and three different components would expose
// swapped axes.
Kelto_Vector_3 FixedNoise(const Kelto_Vector_3&, float)
{
    return Kelto_Vector_3(5.0f, 6.0f, 7.0f);
}

class PFXMotionTest : public ::testing::Test
{
protected:
    // With the flags at 0, the acceleration and wind response lie unused until a test raises the
    // matching flag. Each graph is constant, so age does not alter the result.
    void SetUp() override
    {
        m_xSource.m_uFlags = 0;
        m_xSource.m_fDrag = 0.0f;
        m_xSource.m_fBounce = 0.5f;
        m_xSource.m_fFriction = 0.5f;
        m_xSource.m_fWindResponse = 1.0f;
        m_xSource.m_fTurbulenceFrequency = 1.0f;
        m_xSource.m_xAcceleration = Kelto_Vector_3(0.0f, 1.0f, 0.0f);
        m_xSource.m_xAccelerationGraph.SetLinear(2, 3.0f, 3.0f, 0.0f, 1.0f);
        m_xSource.m_xTurbulenceGraph.SetLinear(2, 0.0f, 0.0f, 0.0f, 1.0f);
        m_xParticle.m_fLifetime = 2.0f;
        m_xParticle.m_uFlags = 0;
        m_xParticle.m_xSizeGraph.SetLinear(2, 1.0f, 1.0f, 0.0f, 1.0f);
        Motion::SetNoiseFunction(&FixedNoise);
    }
    void TearDown() override { Motion::SetNoiseFunction(nullptr); }

    // Leaves the time passed for the noise at 0 and always hands over the particle template; tests
    // needing another time or no template call Update directly.
    void Run(Kelto_PFX_Particle& rxParticle, float fDt, bool bBounce = false, const Kelto_Spline* pxPath = nullptr)
    {
        Motion::Update(&rxParticle, 1, m_xSource, bBounce, xORIGIN, xUP, false, xORIGIN, xWIND, 1.0f, fDt, 0.0f,
                       &m_xParticle, pxPath);
    }

    Kelto_PFX_Source_Template m_xSource;
    Kelto_PFX_Particle_Template m_xParticle;
};

TEST_F(PFXMotionTest, DragFactorKeepsAllAtNoDragNothingFromThirtyAndTheFrameShareAtThirtyFramesASecond)
{
    const float fFrame = Motion::REFERENCE_FRAME_TIME;
    struct Case
    {
        float fDrag;
        float fDt;
        float fExpected;
    };
    // At one reference frame the kept share r is 1 - drag / 30: a drag of 3 keeps 0.9, and 30 or
    // more keeps nothing, even over 0.01 s. Longer steps do not compound it: drag 15 over two
    // frames keeps 0.5 / 1.5, about 0.333, where squaring would give 0.25.
    const Case axCases[] = {
        {0.0f, fFrame, 1.0f},          {0.0f, 0.5f, 1.0f},           {0.0f, 0.0f, 1.0f},
        {30.0f, fFrame, 0.0f},         {30.0f, 2.0f, 0.0f},          {45.0f, 0.01f, 0.0f},
        {3.0f, fFrame, 1.0f - 3.0f / 30.0f}, {15.0f, fFrame, 0.5f}, {27.0f, fFrame, 1.0f - 27.0f / 30.0f},
        // Two reference frames keep r / (r + 2 (1 - r)).
        {15.0f, 2.0f * fFrame, 0.5f / 1.5f},
    };
    for (const Case& xCase : axCases)
        EXPECT_NEAR(Motion::GetDragFactor(xCase.fDrag, xCase.fDt), xCase.fExpected, 1e-6f)
            << "drag " << xCase.fDrag << " dt " << xCase.fDt;
}

TEST_F(PFXMotionTest, EachFlagMovesAsItsStepSaysAndAZeroStepMovesNothing)
{
    struct Case
    {
        const char* szName;
        u32 uFlags;
        float fDt;
        Kelto_Vector_3 xPosition;
        // Drag works on the velocity relative to the wind: (0, 0, 4) less (2, 0, 0) is (-2, 0, 4),
        // halved to (-1, 0, 2), and the wind added back gives (1, 0, 2). The position still moves
        // by the old velocity, and with drag on the wind does not also carry it.
        Kelto_Vector_3 xVelocity;
    };
    // Start at (0, 0, 0) moving (0, 0, 4); wind (2, 0, 0) with response 1.
    const Case axCases[] = {
        {"zero step, no flags", 0, 0.0f, {0, 0, 0}, {0, 0, 4}},
        {"zero step, drag", Motion::SOURCE_DRAG | Motion::SOURCE_WIND, 0.0f, {0, 0, 0}, {0, 0, 4}},
        {"zero step, wind", Motion::SOURCE_WIND, 0.0f, {0, 0, 0}, {0, 0, 4}},
        {"integrate", 0, 0.5f, {0, 0, 2}, {0, 0, 4}},
        // Wind alone carries the particle.
        {"wind", Motion::SOURCE_WIND, 0.5f, {1, 0, 2}, {0, 0, 4}},
        // Drag 15 over one reference frame halves the speed relative to the wind.
        {"drag towards the wind", Motion::SOURCE_DRAG | Motion::SOURCE_WIND, Motion::REFERENCE_FRAME_TIME,
         {0, 0, 4 * Motion::REFERENCE_FRAME_TIME}, {1, 0, 2}},
        // Size 1 times drag 15 is the same coefficient.
        {"drag by size", Motion::SOURCE_DRAG_BY_SIZE | Motion::SOURCE_WIND, Motion::REFERENCE_FRAME_TIME,
         {0, 0, 4 * Motion::REFERENCE_FRAME_TIME}, {1, 0, 2}},
        // The acceleration is turned onto the up axis: 3 per second upwards.
        {"acceleration", Motion::SOURCE_ACCELERATION, 0.5f, {0, 0, 2}, {0, 1.5f, 4}},
        {"zero turbulence graph", Motion::SOURCE_TURBULENCE, 0.5f, {0, 0, 2}, {0, 0, 4}},
        {"time scale", Motion::SOURCE_TIME_SCALE, 0.5f, {0, 0, 4}, {0, 0, 4}},
    };
    for (const Case& xCase : axCases)
    {
        SCOPED_TRACE(xCase.szName);
        m_xSource.m_uFlags = xCase.uFlags;
        // Set for every row, though only rows with the matching flag feel them: a time scale of 2
        // makes the 0.5 s step move 4 units along z, where the other 0.5 s rows move 2.
        m_xSource.m_fDrag = 15.0f;
        m_xSource.m_fTimeScale = 2.0f;
        Kelto_PFX_Particle xParticle = Particle(xORIGIN, Kelto_Vector_3(0.0f, 0.0f, 4.0f));
        Run(xParticle, xCase.fDt);
        ExpectNear(xParticle.m_xPosition, xCase.xPosition);
        ExpectNear(xParticle.m_xVelocity, xCase.xVelocity);
        EXPECT_EQ(xParticle.m_fAge, 0.5f);
    }

    // A turbulence graph that is not zero adds the noise (the double's) times it and the step.
    m_xSource.m_uFlags = Motion::SOURCE_TURBULENCE;
    m_xSource.m_xTurbulenceGraph.SetLinear(2, 2.0f, 2.0f, 0.0f, 1.0f);
    Kelto_PFX_Particle xTurbulent = Particle(xORIGIN, Kelto_Vector_3(0.0f, 0.0f, 4.0f));
    Run(xTurbulent, 0.5f);
    // Noise (5, 6, 7) times 2 times 0.5 s is (5, 6, 7), added to the starting (0, 0, 4).
    ExpectNear(xTurbulent.m_xVelocity, Kelto_Vector_3(5.0f, 6.0f, 11.0f));
}

TEST_F(PFXMotionTest, BounceMirrorsParticlesBelowThePlaneAndLeavesThoseAboveAlone)
{
    struct Case
    {
        const char* szName;
        Kelto_Vector_3 xStart;
        Kelto_Vector_3 xVelocity;
        Kelto_Vector_3 xPosition;
        Kelto_Vector_3 xExpectedVelocity;
    };
    // Steps of 0.5 s, bounce 0.5, friction 0.5, the plane y = 0 facing up.
    const Case axCases[] = {
        // Ends 0.5 below: mirrored to 0.5 above; moving away already, it keeps its normal
        // speed and loses a quarter of its tangential speed.
        {"moving away", {0, -1, 0}, {4, 1, 0}, {2, 0.5f, 0}, {3, 1, 0}},
        // Ends 0.5 below while falling: the normal speed turns round and grows by the bounce.
        {"falling", {0, 0.5f, 0}, {0, -2, 0}, {0, 0.5f, 0}, {0, 1.0f - 0.25f * 3.0f, 0}},
        {"above", {0, 2, 0}, {1, -1, 0}, {0.5f, 1.5f, 0}, {1, -1, 0}},
    };
    for (const Case& xCase : axCases)
    {
        SCOPED_TRACE(xCase.szName);
        Kelto_PFX_Particle xParticle = Particle(xCase.xStart, xCase.xVelocity);
        Run(xParticle, 0.5f, true);
        ExpectNear(xParticle.m_xPosition, xCase.xPosition);
        ExpectNear(xParticle.m_xVelocity, xCase.xExpectedVelocity);
    }
}

TEST_F(PFXMotionTest, PathParticlesFollowThePathEndWhereItStopsAndPersistentOnesNeverMove)
{
    const Kelto_Vector_3 axPoints[2] = {Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Vector_3(0.0f, 0.0f, 4.0f)};
    Kelto_Spline xPath;
    xPath.SetControlPoints(2, axPoints);
    ASSERT_FLOAT_EQ(xPath.GetTotalLength(), 4.0f);

    // Lifetime 2 s, age 0.5, speed 1: one unit along the path, heading along it.
    Kelto_PFX_Particle xOnPath = Particle(xORIGIN, Kelto_Vector_3(1.0f, 0.0f, 0.0f));
    Run(xOnPath, 0.5f, false, &xPath);
    // The distance is age times lifetime times speed, 0.5 x 2 x 1 = 1; adding up steps would give
    // 0.5. The velocity keeps its speed and takes the path's direction.
    ExpectNear(xOnPath.m_xPosition, Kelto_Vector_3(0.0f, 0.0f, 1.0f));
    ExpectNear(xOnPath.m_xVelocity, Kelto_Vector_3(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(xOnPath.m_fAge, 0.5f);

    // A zero step changes nothing at all.
    Kelto_PFX_Particle xStill = Particle(xORIGIN, Kelto_Vector_3(1.0f, 0.0f, 0.0f));
    Run(xStill, 0.0f, false, &xPath);
    ExpectNear(xStill.m_xPosition, xORIGIN);
    ExpectNear(xStill.m_xVelocity, Kelto_Vector_3(1.0f, 0.0f, 0.0f));

    // Already at the end and asked to go beyond it: the particle ends.
    Kelto_PFX_Particle xAtEnd = Particle(axPoints[1], Kelto_Vector_3(0.0f, 0.0f, 5.0f));
    // Age, lifetime and speed ask for 0.5 x 2 x 5 = 5 units of a 4 unit path; the age is set to 1,
    // which marks the end of life, and the particle stays put.
    Run(xAtEnd, 0.5f, false, &xPath);
    EXPECT_EQ(xAtEnd.m_fAge, 1.0f);
    ExpectNear(xAtEnd.m_xPosition, axPoints[1]);

    m_xParticle.m_uFlags = Motion::PARTICLE_PERSISTENT;
    m_xSource.m_uFlags = Motion::SOURCE_WIND | Motion::SOURCE_ACCELERATION;
    // The casts give both entries one type, which the braced list needs. The start lies below the
    // bounce plane, so a persistent particle must ignore the plane as well as wind, acceleration
    // and path.
    for (const Kelto_Spline* pxPath : {(const Kelto_Spline*)nullptr, (const Kelto_Spline*)&xPath})
    {
        Kelto_PFX_Particle xPersistent = Particle(Kelto_Vector_3(1.0f, -1.0f, 0.0f), Kelto_Vector_3(0.0f, 0.0f, 4.0f));
        Run(xPersistent, 0.5f, true, pxPath);
        ExpectNear(xPersistent.m_xPosition, Kelto_Vector_3(1.0f, -1.0f, 0.0f));
        ExpectNear(xPersistent.m_xVelocity, Kelto_Vector_3(0.0f, 0.0f, 4.0f));
    }
}

TEST_F(PFXMotionTest, LifetimeVariesByTheSeedsTenthsAndDragBySizeWithoutATemplateIsReported)
{
    m_xParticle.m_fLifetime = 1.0f;
    m_xParticle.m_fLifetimeVariation = 2.0f;
    // Without the flag the variation of 2 is ignored; with it the lifetime is 1 + 2 x 0.5 = 2, or
    // 1 + 2 x 0.7 = 2.4.
    EXPECT_FLOAT_EQ(Motion::GetLifetime(m_xParticle, 0.25f), 1.0f);
    m_xParticle.m_uFlags = Motion::PARTICLE_LIFETIME_VARIATION;
    // frac(10 * 0.25) = 0.5, frac(10 * 0.07) = 0.7.
    EXPECT_FLOAT_EQ(Motion::GetLifetime(m_xParticle, 0.25f), 2.0f);
    EXPECT_FLOAT_EQ(Motion::GetLifetime(m_xParticle, 0.07f), 2.4f);

    Kelto_TestAssertCapture xAsserts;
    m_xSource.m_uFlags = Motion::SOURCE_DRAG_BY_SIZE;
    m_xSource.m_fDrag = 15.0f;
    Kelto_PFX_Particle xParticle = Particle(xORIGIN, Kelto_Vector_3(0.0f, 0.0f, 4.0f));
    // Dragging by size needs the size graph, so a null template reports an assert and leaves the
    // velocity undragged.
    Motion::Update(&xParticle, 1, m_xSource, false, xORIGIN, xUP, false, xORIGIN, xWIND, 1.0f, 0.5f, 0.0f, nullptr,
                   nullptr);
    EXPECT_TRUE(xAsserts.Has("No particle template"));
    ExpectNear(xParticle.m_xVelocity, Kelto_Vector_3(0.0f, 0.0f, 4.0f));
}

TEST_F(PFXMotionTest, BuiltInTurbulenceIsThePerlinVectorNoiseAtTheScaledPointAndTheGameTime)
{
    int iLow = 0;
    int iHigh = 0;
    // The engine's generator is shared with other tests, so its state is put back at the end; each
    // check in between is an EXPECT, which lets a failure still reach that clean-up.
    Kelto_Random::GetState(iLow, iHigh);
    Kelto_PerlinNoise_System::ClearForTest();
    Kelto_Random::Seed(0x51A79E60);
    Kelto_PerlinNoise_System::Initialise();
    Motion::SetNoiseFunction(nullptr);

    const Kelto_Vector_3 xAt(0.3f, 0.6f, 0.9f);
    const float fNoiseTime = 0.375f;
    const Kelto_Vector_3 xExpected = Kelto_PerlinNoise_System::VectorNoise3(xAt * 2.0f, fNoiseTime);
    ExpectNear(Motion::GetNoiseVector(xAt * 2.0f, fNoiseTime), xExpected);
    // Noise of nearly zero would let the comparison below pass without any turbulence.
    EXPECT_GT(std::fabs(xExpected.x) + std::fabs(xExpected.y) + std::fabs(xExpected.z), 1e-3f);

    // Strength 2 over half a second: the velocity gains the noise itself (a still particle, so
    // the noise is read where it stands).
    m_xSource.m_uFlags = Motion::SOURCE_TURBULENCE;
    m_xSource.m_fTurbulenceFrequency = 2.0f;
    m_xSource.m_xTurbulenceGraph.SetLinear(2, 2.0f, 2.0f, 0.0f, 1.0f);
    Kelto_PFX_Particle xParticle = Particle(xAt, Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    Motion::Update(&xParticle, 1, m_xSource, false, xORIGIN, xUP, false, xORIGIN, xWIND, 1.0f, 0.5f, fNoiseTime,
                   &m_xParticle, nullptr);
    ExpectNear(xParticle.m_xVelocity, xExpected);

    Kelto_PerlinNoise_System::ClearForTest();
    Kelto_Random::SetState(iLow, iHigh);
}

} // namespace pfx_particlemotion_test
