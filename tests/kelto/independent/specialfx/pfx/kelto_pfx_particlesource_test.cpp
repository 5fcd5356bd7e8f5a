/*
 * Runs a particle source frame by frame through birth, motion and death, and checks the sounds,
 * lights, trails and bounding boxes it feeds. SetUp stores one particle, one source and one effect
 * template under fixed hashes, and Make builds a source that finds its template by hash. Each
 * Frame steps the shared clock and then updates the source. Tests edit the stored templates
 * through kept pointers: flags and durations are read live, but the particle array is sized at
 * construction. TearDown empties the global systems, so a test's sources must be gone by then.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/light/kelto_photon.h"
#include "kelto/independent/light/kelto_photon_system.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_effect.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_effect_template.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_particle_template.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_particlesource.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_source_template.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_system.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_templatestorage.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_trail.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_trail_template.h"
#include "kelto/pc/core/kelto_platformmaths.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_clock.h"

namespace pfx_particlesource_test
{
using Motion = Kelto_PFX_ParticleMotion;
using Source = Kelto_PFX_ParticleSource;

const u32 uEFFECT = 0x51A7B1B0u;
const u32 uSOURCE = 0x51A7B1B1u;
const u32 uPARTICLE = 0x51A7B1B2u;
const u32 uTRAIL = 0x51A7B1B3u;
// Never stored, so a source made with it has no template. The expected message in the totals test
// spells this value out and must change with it.
const u32 uMISSING = 0x51A7B1BFu;
const u32 uPARTICLE_SOUND = 0x51A7B1BEu;
const Kelto_Matrix_3x3 xIDENTITY(1, 0, 0, 0, 1, 0, 0, 0, 1);

// An effect the sources can ask for their state, displacement and generator.
class TestEffect : public Kelto_PFX_Effect
{
public:
    TestEffect() : Kelto_PFX_Effect(uEFFECT, 0, 12400) {}
    void ForceState(Kelto_PFX_EffectState eState) { SetState(eState); }
};

// The hook is a plain function pointer and cannot capture anything, so the answer it gives has to
// live outside the test.
bool s_bCameraInRange = false;
bool CameraDouble(const Kelto_Vector_3&, float, float)
{
    return s_bCameraInRange;
}

// Two equal keys at 0 and 1 give the same value at any age. The type is deduced from both
// arguments, so a float graph needs 20.0f, not 20.
template <class T>
void Constant(Kelto_Graph<T>& rxGraph, const T& xValue)
{
    rxGraph.SetLinear(2, xValue, xValue, 0.0f, 1.0f);
}

class PFXParticleSourceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Kelto_Random::Seed(12400);
        Kelto_PFX_System::Initialise();
        m_xClock.StepFrames(1, 0.125f);

        m_pxParticle = new Kelto_PFX_Particle_Template();
        // Long enough that nothing dies during a few frames of 1/8 s; tests about death lower it.
        m_pxParticle->m_fLifetime = 100.0f;
        m_pxParticle->m_fLifetimeVariation = 0.0f;
        m_pxParticle->m_uFlags = 0;
        m_pxParticle->m_uSoundEventHash = 0;
        Constant(m_pxParticle->m_xSizeGraph, 0.5f);
        Constant(m_pxParticle->m_xColourGraph, Kelto_RGBA(1.0f, 1.0f, 1.0f, 1.0f));
        // The test never deletes the templates it adds; it keeps the pointers to edit them while
        // sources are using them.
        Kelto_PFX_ParticleTemplateStorage::Get().Add(uPARTICLE, m_pxParticle, "pfxsource_particle");

        m_pxSource = new Kelto_PFX_Source_Template();
        m_pxSource->m_uParticleTemplateHash = uPARTICLE;
        m_pxSource->m_fDuration = 10.0f;
        m_pxSource->m_uMaxParticles = 32;
        m_pxSource->m_uFlags = 0;
        m_pxSource->m_fDrag = 0.0f;
        m_pxSource->m_fActivationTime = 0.25f;
        m_pxSource->m_iParentSource = -1;
        Constant(m_pxSource->m_xEmissionRateGraph, 20.0f);
        Constant(m_pxSource->m_xEmissionProbabilityGraph, 1.0f);
        Constant(m_pxSource->m_xSpeedGraph, 0.0f);
        Constant(m_pxSource->m_xSpeedVariationGraph, 0.0f);
        Constant(m_pxSource->m_xDirectionGraph, Kelto_Vector_3(0.0f, 0.0f, 0.0f));
        Constant(m_pxSource->m_xDirectionSpreadGraph, Kelto_Vector_3(0.0f, 0.0f, 0.0f));
        Constant(m_pxSource->m_xAccelerationGraph, 0.0f);
        Constant(m_pxSource->m_xTurbulenceGraph, 0.0f);
        Kelto_PFX_SourceTemplateStorage::Get().Add(uSOURCE, m_pxSource, "pfxsource_source");

        Kelto_PFX_Effect_Template* pxEffect = new Kelto_PFX_Effect_Template();
        pxEffect->m_fDuration = 10.0f;
        Constant(pxEffect->m_xLightColourGraph, Kelto_RGBA(1.0f, 0.5f, 0.25f, 1.0f));
        Constant(pxEffect->m_xLightIntensityGraph, 2.0f);
        Kelto_PFX_EffectTemplateStorage::Get().Add(uEFFECT, pxEffect, "pfxsource_effect");

        m_pxEffect = new TestEffect();
        m_xAsserts.Clear();
    }
    void TearDown() override
    {
        Source::SetCameraInRangeFunction(nullptr);
        // What is live goes first, then the templates, then the system itself. The camera hook and
        // the source factory are global and are reset for later tests.
        Kelto_PFX_System::ClearAll();
        Kelto_PFX_System::UnloadTemplates();
        Kelto_PFX_System::Shutdown();
        Kelto_PFX_Effect::SetSourceFactory(nullptr);
    }

    // The clock must step before Update, which takes the frame's length from it. A step of 1/8 s
    // is exact in binary, so sums such as 20 x 0.125 = 2.5 come out exactly.
    void Frame(Source& rxSource, float fSeconds = 0.125f, bool bVisible = true)
    {
        m_xClock.StepFrames(1, fSeconds);
        rxSource.Update(bVisible, nullptr);
    }
    // The caller owns the source. Its array is sized here, so the template's particle limit must
    // be set before the call; a limit raised later does not enlarge it.
    Source* Make(const Kelto_Vector_3& xPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f),
                 const Kelto_PFX_EmissionVolume& rxVolume = Kelto_PFX_EmissionVolume())
    {
        return new Source(m_pxEffect, xPosition, xIDENTITY, uSOURCE, rxVolume);
    }

    Kelto_TestClock m_xClock;
    Kelto_TestAssertCapture m_xAsserts;
    Kelto_PFX_Particle_Template* m_pxParticle = nullptr;
    Kelto_PFX_Source_Template* m_pxSource = nullptr;
    TestEffect* m_pxEffect = nullptr;
};

void ExpectBox(const Kelto_Bounding_Box& xActual, const Kelto_Bounding_Box& xExpected)
{
    EXPECT_NEAR(xActual.MinX, xExpected.MinX, 1e-4f);
    EXPECT_NEAR(xActual.MaxX, xExpected.MaxX, 1e-4f);
    EXPECT_NEAR(xActual.MinY, xExpected.MinY, 1e-4f);
    EXPECT_NEAR(xActual.MaxY, xExpected.MaxY, 1e-4f);
    EXPECT_NEAR(xActual.MinZ, xExpected.MinZ, 1e-4f);
    EXPECT_NEAR(xActual.MaxZ, xExpected.MaxZ, 1e-4f);
}

TEST_F(PFXParticleSourceTest, ABurstFillsTheSourceOnceUntilRestarted)
{
    m_pxSource->m_uFlags = Source::SOURCE_BURST;
    std::unique_ptr<Source> pxSource(Make());
    Frame(*pxSource);
    EXPECT_EQ(pxSource->GetNumParticles(), 32u);
    // Killing the particles does not re-arm the burst: the source stays empty until Restart. All
    // 32 come in one frame, although the rate of 20 a second would owe only 2.
    pxSource->Kill(true);
    Frame(*pxSource);
    EXPECT_EQ(pxSource->GetNumParticles(), 0u);
    pxSource->Restart();
    Frame(*pxSource);
    EXPECT_EQ(pxSource->GetNumParticles(), 32u);
    EXPECT_NE(pxSource->GetStateFlags() & Source::STATE_BURST_FIRED, 0u);
}

TEST_F(PFXParticleSourceTest, ARateEmitsWhatIsOwedWithItsTimeOffsetsAndCarriesTheRest)
{
    std::unique_ptr<Source> pxSource(Make());
    // 20 a second over a frame of 1/8 s (the game clamps longer frames): 2.5 owed.
    Frame(*pxSource);
    ASSERT_FLOAT_EQ(Kelto_Timers::GetGameFrameTime(), 0.125f);
    // Births fall 0.05 s apart, so the two happen 0.05 s and 0.1 s into the frame and have lived
    // 0.075 s and 0.025 s of its 0.125 s by the end.
    ASSERT_EQ(pxSource->GetNumParticles(), 2u);
    // A lifetime of 100 s turns the offsets 0.075 s and 0.025 s into their ages.
    EXPECT_FLOAT_EQ(pxSource->GetParticles()[0].m_fAge * 100.0f, 0.075f);
    EXPECT_FLOAT_EQ(pxSource->GetParticles()[1].m_fAge * 100.0f, 0.025f);
    EXPECT_FLOAT_EQ(pxSource->GetAccumulator(), 0.5f);
    Frame(*pxSource);
    // The 0.5 left over plus another 2.5 makes 3 more births, 5 in all.
    EXPECT_EQ(pxSource->GetNumParticles(), 5u);
    // An invisible source without a particle sound emits nothing.
    Frame(*pxSource, 0.125f, false);
    EXPECT_EQ(pxSource->GetNumParticles(), 5u);
}

TEST_F(PFXParticleSourceTest, EmissionStopsAtTheFirstCapacityAndAHugeRateReturnsAtOnce)
{
    struct Case
    {
        const char* szName;
        float fRate;
        u32 uMax;
        u32 uCapacity;
    };
    const Case axCases[] = {
        {"fast", 1000.0f, 4, 4},
        {"huge rate", 1.0e9f, 4, 4},
        // A count from data is held, so the array stays a sane size.
        {"huge count", 1.0e9f, 0xFFFFFFFFu, Source::MAX_PARTICLES},
    };
    for (const Case& xCase : axCases)
    {
        SCOPED_TRACE(xCase.szName);
        m_xAsserts.Clear();
        m_pxSource->m_uMaxParticles = xCase.uMax;
        Constant(m_pxSource->m_xEmissionRateGraph, xCase.fRate);
        std::unique_ptr<Source> pxSource(Make());
        Frame(*pxSource);
        EXPECT_EQ(pxSource->GetNumParticles(), xCase.uCapacity);
        EXPECT_EQ(pxSource->GetCapacity(), xCase.uCapacity);
        // At 1.0e9 a second one frame owes 125 million births; once the array is full the whole
        // births still owed are dropped, leaving a fraction below 1, so no backlog bursts out when
        // room appears.
        EXPECT_GE(pxSource->GetAccumulator(), 0.0f);
        EXPECT_LT(pxSource->GetAccumulator(), 1.0f);
        EXPECT_EQ(m_xAsserts.Has("asks for 4294967295 particles; held to 65536"), xCase.uMax == 0xFFFFFFFFu)
            << m_xAsserts.Text();
        // A larger limit from the template does not grow the array it already has.
        m_pxSource->m_uMaxParticles = xCase.uMax == 4 ? 8 : xCase.uMax;
        Frame(*pxSource);
        EXPECT_EQ(pxSource->GetNumParticles(), xCase.uCapacity);
        EXPECT_EQ(pxSource->GetCapacity(), xCase.uCapacity);
    }
}

TEST_F(PFXParticleSourceTest, PersistentParticlesCycleWhileRunningAndEndOnceTheirEffectStops)
{
    for (u32 uVariation : {0u, (u32)Motion::PARTICLE_LIFETIME_VARIATION})
    {
        SCOPED_TRACE(uVariation ? "random lifetime" : "fixed lifetime");
        // The previous pass left the shared effect stopping, so it has to be set running again.
        m_pxEffect->ForceState(KELTO_PFX_EFFECT_RUNNING);
        m_pxParticle->m_uFlags = Motion::PARTICLE_PERSISTENT | uVariation;
        m_pxParticle->m_fLifetime = 0.3f;
        m_pxSource->m_uFlags = Source::SOURCE_BURST;
        m_pxSource->m_uMaxParticles = 1;
        std::unique_ptr<Source> pxSource(Make());
        // Four frames make 0.5 s, past the 0.3 s lifetime, and the burst fires only once, so the
        // one particle left is the same one starting over.
        for (int i = 0; i < 4; ++i)
        {
            Frame(*pxSource);
            EXPECT_EQ(pxSource->GetNumParticles(), 1u) << i;
        }
        m_pxEffect->ForceState(KELTO_PFX_EFFECT_STOPPING);
        for (int i = 0; i < 3; ++i)
            Frame(*pxSource);
        EXPECT_EQ(pxSource->GetNumParticles(), 0u);
        EXPECT_FALSE(pxSource->HasParticles());
    }
}

TEST_F(PFXParticleSourceTest, SetAgeNeedsADurationAndOtherwiseLeavesTheSourceFinished)
{
    std::unique_ptr<Source> pxSource(Make());
    pxSource->SetAge(2.5f);
    EXPECT_FLOAT_EQ(pxSource->GetNormalisedAge(), 0.25f);
    EXPECT_EQ(m_xAsserts.Count(), 0u) << m_xAsserts.Text();
    m_pxSource->m_fDuration = 0.0f;
    pxSource->SetAge(2.5f);
    EXPECT_EQ(pxSource->GetNormalisedAge(), 1.0f);
    EXPECT_TRUE(m_xAsserts.Has("We need a duration in order to set the age of a source."));
    m_pxSource->m_fDuration = 10.0f;
    // Giving the duration back does not revive the source: it stays finished and emits nothing.
    Frame(*pxSource);
    EXPECT_EQ(pxSource->GetNumParticles(), 0u);
}

// The timer climbs while the camera is in range, falls while it is not, and is held between 0 and
// 0.25 s. Switching off happens on the frame that reaches 0; switching on waits for the frame
// after the timer fills, which is why the row {true, false, 0.25f} is still inactive.
TEST_F(PFXParticleSourceTest, ACameraInRangeSwitchesTheSourceOnAfterItsActivationTimeAndLeavingSwitchesItOff)
{
    Source::SetCameraInRangeFunction(&CameraDouble);
    m_pxSource->m_uFlags = Source::SOURCE_CAMERA_ACTIVATION;
    std::unique_ptr<Source> pxSource(Make());
    struct Step
    {
        bool bInRange;
        bool bActive;
        float fTimer;
    };
    // Frames of 1/8 s against an activation time of 1/4 s, starting active with a full timer.
    const Step axSteps[] = {{false, true, 0.125f}, {false, false, 0.0f}, {false, false, 0.0f}, {true, false, 0.125f},
                            {true, false, 0.25f},  {true, true, 0.25f},  {true, true, 0.25f},  {false, true, 0.125f},
                            {false, false, 0.0f}};
    int iFrame = 0;
    for (const Step& xStep : axSteps)
    {
        s_bCameraInRange = xStep.bInRange;
        // At 2.5 births owed each active frame the count rises every time, and the four active
        // frames stay far below the limit of 32, which would hide emission.
        const u32 uBefore = pxSource->GetNumParticles();
        Frame(*pxSource);
        EXPECT_EQ(pxSource->IsActive(), xStep.bActive) << "frame " << iFrame;
        EXPECT_FLOAT_EQ(pxSource->GetActivationTimer(), xStep.fTimer) << "frame " << iFrame;
        // Only an active source emits.
        EXPECT_EQ(pxSource->GetNumParticles() > uBefore, xStep.bActive) << "frame " << iFrame;
        ++iFrame;
    }
}

TEST_F(PFXParticleSourceTest, MoveCarriesOrTurnsTheParticlesAsTheFlagsSay)
{
    // Turns local z onto world x.
    const Kelto_Matrix_3x3 xTurn(0, 0, 1, 0, 1, 0, -1, 0, 0);
    struct Case
    {
        const char* szName;
        u32 uFlags;
        bool bForce;
        // The particle sits at (0, 0, 2) from the source. Turned it lies at (2, 0, 0), and the
        // source's move of (1, 0, 0) brings it to (3, 0, 0); without the turn it ends at (1, 0,
        // 2). Velocity may be turned but is never shifted.
        Kelto_Vector_3 xPosition;
        Kelto_Vector_3 xVelocity;
    };
    const Case axCases[] = {
        {"carried and turned", Source::SOURCE_LOCAL_PARTICLES | Source::SOURCE_TURN_PARTICLES, false, {3, 0, 0}, {1, 0, 0}},
        {"carried", Source::SOURCE_LOCAL_PARTICLES, false, {1, 0, 2}, {0, 0, 1}},
        {"forced", 0, true, {1, 0, 2}, {0, 0, 1}},
        {"left behind", 0, false, {0, 0, 2}, {0, 0, 1}},
    };
    for (const Case& xCase : axCases)
    {
        SCOPED_TRACE(xCase.szName);
        m_pxSource->m_uFlags = Source::SOURCE_BURST;
        m_pxSource->m_uMaxParticles = 1;
        std::unique_ptr<Source> pxSource(Make());
        Frame(*pxSource);
        ASSERT_EQ(pxSource->GetNumParticles(), 1u);
        // The burst flag was only there to get one particle; the flags under test replace it
        // before Move, and position and velocity are overwritten so the way it was emitted does
        // not matter.
        m_pxSource->m_uFlags = xCase.uFlags;
        pxSource->GetParticles()[0].m_xPosition = Kelto_Vector_3(0.0f, 0.0f, 2.0f);
        pxSource->GetParticles()[0].m_xVelocity = Kelto_Vector_3(0.0f, 0.0f, 1.0f);
        pxSource->Move(Kelto_Vector_3(1.0f, 0.0f, 0.0f), &xTurn, xCase.bForce);
        const Kelto_PFX_Particle& rxParticle = pxSource->GetParticles()[0];
        EXPECT_NEAR((rxParticle.m_xPosition - xCase.xPosition).Magnitude(), 0.0f, 1e-5f);
        EXPECT_NEAR((rxParticle.m_xVelocity - xCase.xVelocity).Magnitude(), 0.0f, 1e-5f);
        EXPECT_EQ(pxSource->GetPosition(), Kelto_Vector_3(1.0f, 0.0f, 0.0f));
        EXPECT_EQ(pxSource->GetOrientation(), xTurn);
    }
}

TEST_F(PFXParticleSourceTest, EveryParticleDrivesOneLightAndAFailedLightIsReported)
{
    m_pxSource->m_uFlags = Source::SOURCE_BURST;
    m_pxSource->m_uMaxParticles = 3;
    std::unique_ptr<Source> pxSource(Make(Kelto_Vector_3(4.0f, 5.0f, 6.0f)));
    Frame(*pxSource);
    ASSERT_EQ(pxSource->GetNumParticles(), 3u);

    // Without the photon system no light can be made.
    std::vector<Kelto_Photon*> xPhotons;
    // The index is the next light to use in the list. A failed creation must leave both as they
    // were, so that each entry is a real light.
    u32 uIndex = 0;
    pxSource->UpdatePhotons(xPhotons, uIndex);
    EXPECT_TRUE(m_xAsserts.Has("Failed to create photon for particle."));
    EXPECT_EQ(xPhotons.size(), 0u);
    EXPECT_EQ(uIndex, 0u);

    Kelto_Photon_System::Initialise();
    pxSource->UpdatePhotons(xPhotons, uIndex);
    ASSERT_EQ(xPhotons.size(), 3u);
    EXPECT_EQ(uIndex, 3u);
    // A second pass reuses the same lights.
    uIndex = 0;
    pxSource->UpdatePhotons(xPhotons, uIndex);
    EXPECT_EQ(xPhotons.size(), 3u);
    EXPECT_EQ(uIndex, 3u);
    for (u32 u = 0; u < xPhotons.size(); ++u)
    {
        EXPECT_EQ(xPhotons[u]->GetPosition(), pxSource->GetParticles()[u].m_xPosition) << u;
        // As the effect's own light: the colour as the graph gives it, the intensity as the reach.
        EXPECT_FLOAT_EQ(xPhotons[u]->GetColour()[0], 1.0f) << u;
        EXPECT_FLOAT_EQ(xPhotons[u]->GetColour()[2], 0.25f) << u;
        EXPECT_FLOAT_EQ(xPhotons[u]->GetRadius(), 2.0f) << u;
    }
    // The lights belong to whoever holds the list, so they are destroyed here before the system
    // that made them shuts down.
    for (u32 u = 0; u < xPhotons.size(); ++u)
        Kelto_Photon_System::DestroyPhoton(xPhotons[u]);
    Kelto_Photon_System::Shutdown();
}

TEST_F(PFXParticleSourceTest, ARefusedParticleSoundIsReportedAndTheParticleStillBorn)
{
    // The sound alone lets an unseen source emit; the queue takes 32 a frame.
    m_pxParticle->m_uSoundEventHash = uPARTICLE_SOUND;
    m_pxSource->m_uFlags = Source::SOURCE_BURST;
    const u32 uQueue = Kelto_PFX_System::SOUND_QUEUE_CAPACITY;
    // Three more than the queue holds, so three sounds are refused while all 35 particles are
    // born.
    m_pxSource->m_uMaxParticles = uQueue + 3;
    std::unique_ptr<Source> pxSource(Make());
    Frame(*pxSource, 0.125f, false);
    EXPECT_EQ(pxSource->GetNumParticles(), uQueue + 3);
    EXPECT_TRUE(m_xAsserts.Has("Failed to add one shot particle sound event for source; too many in a single frame."));
    // A frame whose queue was emptied takes every sound again.
    m_xAsserts.Clear();
    // Emptying the queue comes between the frames; without it the next 32 sounds would be refused
    // too.
    Kelto_PFX_System::UpdateDependencies();
    pxSource->Kill(true);
    pxSource->Restart();
    m_pxSource->m_uMaxParticles = uQueue;
    Frame(*pxSource, 0.125f, false);
    EXPECT_EQ(pxSource->GetNumParticles(), uQueue);
    EXPECT_FALSE(m_xAsserts.Has("Failed to add one shot particle sound event")) << m_xAsserts.Text();
}

TEST_F(PFXParticleSourceTest, SourcesDrawFromTheirEffectsGeneratorAndLeaveTheEnginesAlone)
{
    // A surface box and a torus take some of their draws from the engine's generator unless
    // the source hands its own.
    Kelto_PFX_EmissionVolume xBox;
    xBox.m_uType = KELTO_PFX_VOLUME_BOX;
    xBox.m_uFlags = Kelto_PFX_Volume::FLAG_SURFACE;
    xBox.m_xBox = Kelto_Bounding_Box(-1, 1, -1, 1, -1, 1);
    Kelto_PFX_EmissionVolume xTorus;
    xTorus.m_uType = KELTO_PFX_VOLUME_TORUS;
    xTorus.m_afParameters[0] = 2.0f;
    xTorus.m_afParameters[1] = 0.5f;
    m_pxSource->m_uFlags = Source::SOURCE_BURST;
    Constant(m_pxSource->m_xDirectionSpreadGraph, Kelto_Vector_3(0.5f, 0.5f, 0.5f));
    Constant(m_pxSource->m_xSpeedGraph, 1.0f);
    for (const Kelto_PFX_EmissionVolume* pxVolume : {&xBox, &xTorus})
    {
        // The source is made before the state is read, so only the draws made while emitting are
        // compared.
        std::unique_ptr<Source> pxSource(Make(Kelto_Vector_3(0, 0, 0), *pxVolume));
        int iLow = 0, iHigh = 0, iLowAfter = 0, iHighAfter = 0;
        Kelto_Random::GetState(iLow, iHigh);
        Frame(*pxSource);
        Kelto_Random::GetState(iLowAfter, iHighAfter);
        EXPECT_EQ(pxSource->GetNumParticles(), 32u);
        EXPECT_EQ(iLowAfter, iLow);
        EXPECT_EQ(iHighAfter, iHigh);
    }
    // Each effect's generator is its own, seeded when the effect is made.
    TestEffect* pxOther = new TestEffect();
    EXPECT_NE(pxOther->GetRandomGenerator().GetRawValue(), m_pxEffect->GetRandomGenerator().GetRawValue());
}

TEST_F(PFXParticleSourceTest, TheTotalsFollowConstructionBirthsAndDeaths)
{
    // The totals are static and cover every source in the program, so the test compares with what
    // they were at the start.
    const u32 uParticles = Source::GetTotalParticles();
    const u32 uMax = Source::GetTotalMaxParticles();
    m_pxParticle->m_fLifetime = 0.3f;
    m_pxSource->m_uFlags = Source::SOURCE_BURST;
    std::unique_ptr<Source> pxSource(Make());
    // Without a template this source adds no capacity: the limit rises by 32, not 64.
    std::unique_ptr<Source> pxInert(new Source(m_pxEffect, Kelto_Vector_3(0, 0, 0), xIDENTITY, uMISSING, Kelto_PFX_EmissionVolume()));
    EXPECT_TRUE(m_xAsserts.Has("No template for source '0x51a7b1bf'"));
    EXPECT_EQ(Source::GetTotalMaxParticles(), uMax + 32u);
    Frame(*pxSource);
    Frame(*pxInert);
    EXPECT_EQ(Source::GetTotalParticles(), uParticles + 32u);
    EXPECT_EQ(pxInert->GetNumParticles(), 0u);
    // Past their 0.3 s lifetime.
    Frame(*pxSource);
    // The frame of the birth counts as well: three frames make 0.375 s, where two would be 0.25 s
    // and still within the lifetime.
    Frame(*pxSource);
    EXPECT_EQ(Source::GetTotalParticles(), uParticles);
    pxSource->Restart();
    Frame(*pxSource);
    EXPECT_EQ(Source::GetTotalParticles(), uParticles + 32u);
    // Destroying a source with 32 live particles must take those off the total along with its
    // capacity.
    pxSource.reset();
    pxInert.reset();
    EXPECT_EQ(Source::GetTotalParticles(), uParticles);
    EXPECT_EQ(Source::GetTotalMaxParticles(), uMax);
}

TEST_F(PFXParticleSourceTest, TheBoxHoldsWhatTheTemplatesLetParticlesReach)
{
    Kelto_PFX_EmissionVolume xSphere;
    xSphere.m_uType = KELTO_PFX_VOLUME_SPHERE;
    xSphere.m_afParameters[0] = 1.0f;
    const Kelto_Vector_3 xAt(1.0f, 2.0f, 3.0f);
    struct Case
    {
        const char* szName;
        bool bSphere;
        u32 uSourceFlags;
        u32 uParticleFlags;
        Kelto_Vector_3 xSpread;
        float fFinalAlpha;
        float fDrag;
        Kelto_Bounding_Box xExpected;
    };
    // Speed 2 along local z for 1 s, size 0.5 at (1, 2, 3).
    const float fBehind = std::cos(3.1415927f * 0.75f) * 2.0f;
    // Drag 15 halves the speed every 1/30 s, so the reach is the integral of 2 x 0.5^(30 t) over
    // one second, about 0.096 instead of 2.
    const float fDragged = 2.0f * (std::pow(0.5f, 30.0f) - 1.0f) / (30.0f * std::log(0.5f));
    // Straight travel takes z from 3 to 5, and the size of 0.5 on each side makes it 2.5 to 5.5. A
    // spread of 0.75 tilts up to 135 degrees about x, which reaches 2 to each side in y and 1.41
    // behind in z. The sphere's 1 plus 0.5 gives 1.5 each way when travel is left out. A drag too
    // small to alter 1 - drag / 30 would make the logarithm 0, and the drag formula a division by
    // zero.
    const Case axCases[] = {
        {"straight", false, 0, 0, {0, 0, 0}, 1.0f, 0.0f, {0.5f, 1.5f, 1.5f, 2.5f, 2.5f, 5.5f}},
        {"wide spread reaches behind", false, 0, 0, {0.75f, 0, 0}, 1.0f, 0.0f,
         {0.5f, 1.5f, -0.5f, 4.5f, 3.0f + fBehind - 0.5f, 5.5f}},
        {"persistent", true, 0, Motion::PARTICLE_PERSISTENT, {0, 0, 0}, 1.0f, 0.0f, {-0.5f, 2.5f, 0.5f, 3.5f, 1.5f, 4.5f}},
        {"no spread bounds", true, Source::SOURCE_NO_SPREAD_BOUNDS, 0, {0, 0, 0}, 1.0f, 0.0f,
         {-0.5f, 2.5f, 0.5f, 3.5f, 1.5f, 4.5f}},
        {"fades at half life", false, 0, 0, {0, 0, 0}, -1.0f, 0.0f, {0.5f, 1.5f, 1.5f, 2.5f, 2.5f, 4.5f}},
        {"drag", false, Motion::SOURCE_DRAG, 0, {0, 0, 0}, 1.0f, 15.0f, {0.5f, 1.5f, 1.5f, 2.5f, 2.5f, 3.5f + fDragged}},
        // So small that 1 - drag / 30 is 1 in single precision: the undragged reach.
        {"vanishing drag", false, Motion::SOURCE_DRAG, 0, {0, 0, 0}, 1.0f, 1.0e-9f, {0.5f, 1.5f, 1.5f, 2.5f, 2.5f, 5.5f}},
    };
    for (const Case& xCase : axCases)
    {
        SCOPED_TRACE(xCase.szName);
        m_pxParticle->m_fLifetime = 1.0f;
        m_pxParticle->m_uFlags = xCase.uParticleFlags;
        // An alpha ending at -1 crosses 0 at half life, so travel stops counting there: 1 unit
        // instead of 2, and z ends at 4.5.
        m_pxParticle->m_xColourGraph.SetLinear(5, Kelto_RGBA(1, 1, 1, 1), Kelto_RGBA(1, 1, 1, xCase.fFinalAlpha), 0.0f, 1.0f);
        m_pxSource->m_uFlags = xCase.uSourceFlags;
        m_pxSource->m_fDrag = xCase.fDrag;
        Constant(m_pxSource->m_xSpeedGraph, 2.0f);
        Constant(m_pxSource->m_xDirectionSpreadGraph, xCase.xSpread);
        std::unique_ptr<Source> pxSource(Make(xAt, xCase.bSphere ? xSphere : Kelto_PFX_EmissionVolume()));
        Kelto_Bounding_Box xBox;
        // ComputeBounds adds to the box it is given, so it has to start empty for the exact
        // extents to be checked.
        xBox.SetEmpty();
        pxSource->ComputeBounds(xBox, 10.0f);
        ExpectBox(xBox, xCase.xExpected);
        EXPECT_EQ(m_xAsserts.Count(), 0u) << m_xAsserts.Text();
    }

    // A source without its templates leaves the box as it was.
    std::unique_ptr<Source> pxInert(new Source(m_pxEffect, xAt, xIDENTITY, uMISSING, Kelto_PFX_EmissionVolume()));
    Kelto_Bounding_Box xUntouched(0, 1, 0, 1, 0, 1);
    pxInert->ComputeBounds(xUntouched, 10.0f);
    EXPECT_EQ(xUntouched, Kelto_Bounding_Box(0, 1, 0, 1, 0, 1));
}

TEST_F(PFXParticleSourceTest, AnAttachedTrailGetsOneTrailPerParticleFedAsTheyLiveAndDie)
{
    Kelto_PFX_Trail_Template* pxTrailTemplate = new Kelto_PFX_Trail_Template();
    pxTrailTemplate->m_uFlags = Kelto_PFX_Trail::FLAG_DISTANCE_BASED;
    Kelto_PFX_TrailTemplateStorage::Get().Add(uTRAIL, pxTrailTemplate, "pfxsource_trail");
    m_pxParticle->m_fLifetime = 0.3f;
    m_pxSource->m_uFlags = Source::SOURCE_BURST;
    m_pxSource->m_uMaxParticles = 3;
    // Speed 4 covers 0.5 units a frame; a trail fed by distance needs its particle to move.
    Constant(m_pxSource->m_xSpeedGraph, 4.0f);
    std::unique_ptr<Source> pxSource(Make());
    Kelto_PFX_TrailSource xTrail(m_pxEffect, Kelto_Vector_3(0, 0, 0), xIDENTITY, uTRAIL);
    pxSource->AttachTrail(&xTrail);
    EXPECT_EQ(xTrail.GetNumTrails(), 3u);
    EXPECT_EQ(xTrail.GetNumActiveTrails(), 0u);
    EXPECT_TRUE(xTrail.IsSpawningFromParticles());
    Frame(*pxSource);
    EXPECT_EQ(xTrail.GetNumActiveTrails(), 3u);
    Frame(*pxSource);
    // Each trail follows its particle.
    for (u32 u = 0; u < 3; ++u)
        EXPECT_GE(xTrail.GetTrail(u)->GetElements().GetSize(), 2u) << u;
    // The third frame takes the particles past 0.3 s, and each death must end its trail's activity
    // in the same frame.
    Frame(*pxSource);
    EXPECT_EQ(pxSource->GetNumParticles(), 0u);
    EXPECT_EQ(xTrail.GetNumActiveTrails(), 0u);
}

} // namespace pfx_particlesource_test
