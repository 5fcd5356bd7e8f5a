/*
 * Exercises a particle effect through its life: creation from a template, ageing, stopping,
 * standby and restart, and what hangs on it, such as bounds, render queue, sound, lights, spline
 * and lighting colour. Most tests install a factory whose sources record their calls and report a
 * particle count set by the test, so the effect's own logic is seen alone; two use the standard
 * factory to follow real particles and lighting. Make creates effects from templates in the global
 * storages, which the fixture fills and unloads around each test, and Step moves the clock one
 * frame and updates one effect.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "kelto/independent/camera/kelto_camera.h"
#include "kelto/independent/core/kelto_spline.h"
#include "kelto/independent/light/kelto_photon.h"
#include "kelto/independent/light/kelto_photon_system.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/pc-cli/core/kelto_platform_core.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_effect.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_effect_template.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_entityeffects.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_particle_template.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_particlemotion.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_particlesource.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_renderqueue.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_source.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_source_template.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_system.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_templatestorage.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_trail.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_trail_template.h"
#include "tests/kelto/independent/chunksystem/chunk_written_file.h"
#include "tests/kelto/independent/light/light_test_support.h"
#include "tests/kelto/independent/sound/kelto_soundevent_testfixture.h"

namespace
{
using kelto_soundevent_test::SoundEventTest;
using kelto_soundevent_test::SoundEvents;

const u32 uONE_SHOT = 0x51A7B130u;
const u32 uLOOPING = 0x51A7B131u;
const u32 uSOURCE = 0x51A7B132u;
const u32 uPARTICLE = 0x51A7B133u;
const u32 uWITH_SOUND = 0x51A7B134u;
// Not added to any template storage, so an effect or entry that names it must fail its lookup. The
// expected assert text spells this same value in lower-case hex.
const u32 uMISSING = 0x51A7B135u;
const u32 uLOCAL = 0x51A7B136u;
const u32 uLIGHT = 0x51A7B1A8u;

// A source that records what the effect asks of it; its particle count is the test's.
class RecordingSource : public Kelto_PFX_Source
{
public:
    // The base class is given uSOURCE whichever template entry asked for the source, so two
    // entries of one effect yield sources that look alike and differ only by their place in the
    // factory's list.
    RecordingSource(Kelto_PFX_Effect* pxEffect, const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation)
        : Kelto_PFX_Source(pxEffect, uSOURCE, xPosition, xOrientation)
    {
    }
    void Update(bool, const Kelto_Spline*) override { ++m_iUpdates; }
    void Render() override {}
    // One counter shows both kinds of kill: a forced one adds 100, a gentle one adds 1. Exactly
    // 100 therefore means one forced kill and no other.
    void Kill(bool bForce) override { m_iKills += bForce ? 100 : 1; }
    void Restart() override { ++m_iRestarts; }
    void ComputeBounds(Kelto_Bounding_Box& rxBox, float) override
    {
        // The half sizes 1, 2 and 3 differ so that swapped axes show up. At Make's position (10,
        // 0, 0) the box is 9 to 11, -2 to 2 and -3 to 3, the numbers many tests expect.
        rxBox.Enclose(m_xPosition - Kelto_Vector_3(1.0f, 2.0f, 3.0f));
        rxBox.Enclose(m_xPosition + Kelto_Vector_3(1.0f, 2.0f, 3.0f));
    }
    bool HasParticles() const override { return m_iParticles > 0; }
    // Only the position is kept, which is enough for the box to follow the effect.
    void Move(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3*, bool) override { m_xPosition = xPosition; }
    void SetAge(float) override {}
    void Pregenerate(float) override { ++m_iPregenerations; }
    // One light a particle, as a particle source gives them.
    void UpdatePhotons(std::vector<Kelto_Photon*>& rxPhotons, u32& ruIndex) override
    {
        // The index runs on from source to source and a light is created only where the list has
        // no slot yet. With 3 and 2 particles the second source starts at 3 and leaves the index
        // at 5; lights from that index on are surplus, which is how the effect can drop them.
        for (int i = 0; i < m_iParticles; ++i, ++ruIndex)
            if (ruIndex >= rxPhotons.size())
                rxPhotons.push_back(Kelto_Photon_System::CreatePhoton());
    }
    bool GetRandomParticlePosition(Kelto_Vector_3&, float) override { return false; }
    u32 GetRenderSortKey(u32 uPriority) const override { return uPriority + 1; }

    int m_iUpdates = 0;
    int m_iKills = 0;
    int m_iRestarts = 0;
    int m_iPregenerations = 0;
    int m_iParticles = 0;
};

// Nothing here deletes the sources it makes. The list just lets a test reach them in order of
// creation, the newest at the back, and an entry is good only while its effect lives.
class RecordingFactory : public Kelto_PFX_SourceFactory
{
public:
    Kelto_PFX_Source* CreateParticleSource(Kelto_PFX_Effect* pxEffect, const Kelto_Vector_3& xPosition,
                                           const Kelto_Matrix_3x3& xOrientation, u32, const void*) override
    {
        RecordingSource* pxSource = new RecordingSource(pxEffect, xPosition, xOrientation);
        m_apxMade.push_back(pxSource);
        return pxSource;
    }
    Kelto_PFX_Source* CreateTrailSource(Kelto_PFX_Effect*, const Kelto_Vector_3&, const Kelto_Matrix_3x3&, u32) override
    {
        // A trail entry adds no source under this factory, so in the spline test trails count
        // through their templates alone.
        return nullptr;
    }
    std::vector<RecordingSource*> m_apxMade;
};

class CountingInitialiser : public Kelto_PFX_EffectInitialiser
{
public:
    // The drag scale is a value the test can read back from the effect, and the count shows that
    // refused creations do not get this far.
    void Apply(Kelto_PFX_Effect* pxEffect) override { pxEffect->SetDragScale(0.25f), ++m_iCalls; }
    int m_iCalls = 0;
};

class PFXEffectSystemTest : public SoundEventTest
{
protected:
    void SetUp() override
    {
        // The sound fixture supplies the clock and the assert capture used below, so it is set up
        // first and torn down last.
        SoundEventTest::SetUp();
        Kelto_PFX_System::Initialise();
        Kelto_PFX_Effect::SetSourceFactory(&m_xFactory);
        // The camera count is state shared by the whole process; it is kept here and put back in
        // TearDown. Camera 0 is the one active camera, so creation flag 0x1 means visible and 0x2
        // alone does not.
        m_iCameras = Kelto_Camera::GetNumberOfCameras();
        Kelto_Camera::SetNumberOfCameras(1);
        Kelto_Camera::SetCurrentCamera(0);
        Kelto_Camera::SetActive(true);

        Kelto_PFX_Particle_Template* pxParticle = new Kelto_PFX_Particle_Template();
        // As long as one Step, which is why an old position leaves the world-space box so soon in
        // the test of moves.
        pxParticle->m_fLifetime = 0.125f;
        Kelto_PFX_ParticleTemplateStorage::Get().Add(uPARTICLE, pxParticle, "pfxtest_particle");
        Kelto_PFX_Source_Template* pxSource = new Kelto_PFX_Source_Template();
        pxSource->m_uParticleTemplateHash = uPARTICLE;
        Kelto_PFX_SourceTemplateStorage::Get().Add(uSOURCE, pxSource, "pfxtest_source");
        AddEffect(uONE_SHOT, "pfxtest_oneshot", 0.5f, 0);
        AddEffect(uLOOPING, "pfxtest_looping", 0.5f, Kelto_PFX_Effect::TEMPLATE_LOOPING | Kelto_PFX_Effect::TEMPLATE_PREGENERATE);
        // The sound is named by the hash of this string; the sound tests create their event under
        // the same string, otherwise the effect would find nothing to play.
        AddEffect(uWITH_SOUND, "pfxtest_sound", 2.0f, 0)->m_uSoundEventHash = Kelto_GetHashID("pfxtest_loop_sound");
        AddEffect(uLOCAL, "pfxtest_local", 2.0f, 0);
        m_xAsserts.Clear();
    }
    void TearDown() override
    {
        // Effects go before the templates they point to and count themselves in, and the factory
        // pointer is cleared because the factory is a member of this fixture.
        Kelto_PFX_System::ClearAll();
        Kelto_PFX_System::UnloadTemplates();
        Kelto_PFX_System::Shutdown();
        Kelto_PFX_Effect::SetSourceFactory(nullptr);
        Kelto_Camera::SetCurrentCamera(0);
        Kelto_Camera::SetActive(false);
        Kelto_Camera::SetNumberOfCameras(m_iCameras);
        SoundEventTest::TearDown();
    }

    // The template is handed to the storage, and the pointer that comes back is for changing it
    // further. Tests do so before calling Make, so that the effect is built from the finished
    // template.
    static Kelto_PFX_Effect_Template* AddEffect(u32 uHash, const char* szName, float fDuration, u32 uFlags)
    {
        Kelto_PFX_Effect_Template* pxTemplate = new Kelto_PFX_Effect_Template();
        pxTemplate->m_uNumSources = 1;
        pxTemplate->m_pxSources.reset(new Kelto_PFX_SourceEntry[1]);
        pxTemplate->m_pxSources[0].m_uTemplateHash = uSOURCE;
        pxTemplate->m_fDuration = fDuration;
        pxTemplate->m_uFlags = uFlags;
        pxTemplate->m_uSoundEventHash = 0;
        Kelto_PFX_EffectTemplateStorage::Get().Add(uHash, pxTemplate, szName);
        return pxTemplate;
    }
    static u32 Make(u32 uHash, u32 uFlags = 0x1, Kelto_PFX_EffectInitialiser* pxInitialiser = nullptr)
    {
        // The position x = 10 is the base of the expected boxes and of the 10 m distance to a
        // listener at the origin. The creator number 11950 turns up again in assert texts and
        // stats lines.
        return Kelto_PFX_Effect::Create(Kelto_Vector_3(10.0f, 0.0f, 0.0f), Kelto_Matrix_3x3(1, 0, 0, 0, 1, 0, 0, 0, 1),
                                        uHash, nullptr, uFlags, 11950, pxInitialiser);
    }
    static Kelto_PFX_Effect* Effect(u32 uID) { return Kelto_PFX_System::GetEffect(uID); }
    // One frame of 1/8 s (exact in binary, below the clock's longest frame) and the effect's update.
    void Step(Kelto_PFX_Effect* pxEffect, float fSeconds = 0.125f)
    {
        m_xClock.StepFrames(1, fSeconds);
        // A parked or destroyed effect gets no update, so stepping it moves the clock only.
        if (pxEffect->GetState() == KELTO_PFX_EFFECT_RUNNING || pxEffect->GetState() == KELTO_PFX_EFFECT_STOPPING)
            pxEffect->Update();
    }

    RecordingFactory m_xFactory;
    s32 m_iCameras = 0;
};

// Tests written with TEST_P run once for each value listed here; with the single value false, each
// runs once.
INSTANTIATE_TEST_SUITE_P(Silent, PFXEffectSystemTest, ::testing::Values(false));
} // namespace

TEST_P(PFXEffectSystemTest, CreateRefusesUnsetAndMissingTemplatesAndAppliesTheInitialiserOtherwise)
{
    CountingInitialiser xInitialiser;
    // Hash 0 is turned down before anything is registered, whereas a hash without a template
    // leaves a dead entry behind until the next dependency update. In both cases the initialiser
    // must not run.
    EXPECT_EQ(Make(0, 0x1, &xInitialiser), KELTO_PFX_INVALID_EFFECT_ID);
    EXPECT_EQ(m_xAsserts.Count("unset template hash"), 1u);
    EXPECT_EQ(Kelto_PFX_System::GetNumRegistered(KELTO_PFX_REGISTRY_EFFECTS), 0u);

    EXPECT_EQ(Make(uMISSING, 0x1, &xInitialiser), KELTO_PFX_INVALID_EFFECT_ID);
    EXPECT_EQ(m_xAsserts.Count("No template found for effect (0x51a7b135)"), 1u);
    // Registered but dead: the next dependency update deletes it.
    EXPECT_EQ(Kelto_PFX_System::GetNumRegistered(KELTO_PFX_REGISTRY_EFFECTS), 1u);
    Kelto_PFX_System::UpdateDependencies();
    EXPECT_EQ(Kelto_PFX_System::GetNumRegistered(KELTO_PFX_REGISTRY_EFFECTS), 0u);
    EXPECT_EQ(xInitialiser.m_iCalls, 0);

    const u32 uID = Make(uONE_SHOT, 0x1, &xInitialiser);
    ASSERT_NE(uID, KELTO_PFX_INVALID_EFFECT_ID);
    EXPECT_EQ(xInitialiser.m_iCalls, 1);
    Kelto_PFX_Effect* pxEffect = Effect(uID);
    ASSERT_NE(pxEffect, nullptr);
    EXPECT_FLOAT_EQ(pxEffect->GetDragScale(), 0.25f);
    EXPECT_EQ(pxEffect->GetState(), KELTO_PFX_EFFECT_RUNNING);
    EXPECT_EQ(pxEffect->GetNumSources(), 1u);
    EXPECT_EQ(pxEffect->GetTemplate()->m_uInstanceCount, 1u);
    // The box of the sources, and the same box relative to the position.
    EXPECT_EQ(pxEffect->GetBoundingBox(), Kelto_Bounding_Box(9.0f, 11.0f, -2.0f, 2.0f, -3.0f, 3.0f));
    EXPECT_EQ(pxEffect->GetLocalBoundingBox(), Kelto_Bounding_Box(-1.0f, 1.0f, -2.0f, 2.0f, -3.0f, 3.0f));
    // The effect has one source, so index 1 is the first one out of range; it yields null and an
    // assert that names the creator.
    EXPECT_EQ(pxEffect->GetSource(1), nullptr);
    EXPECT_EQ(m_xAsserts.Count("Source out of range. Creator Guid 11950"), 1u);
    // Fetched before ClearAll, after which pxEffect is no longer usable. The template lives on in
    // its storage, so its count can be seen to fall from 1 to 0.
    const Kelto_PFX_Effect_Template* pxTemplate = pxEffect->GetTemplate();
    Kelto_PFX_System::ClearAll();
    EXPECT_EQ(pxTemplate->m_uInstanceCount, 0u);
}

TEST_P(PFXEffectSystemTest, OneShotStopsAfterItsDurationAndIsKilledOnceItsParticlesAreGone)
{
    Kelto_PFX_Effect* pxEffect = Effect(Make(uONE_SHOT));
    ASSERT_NE(pxEffect, nullptr);
    RecordingSource* pxSource = m_xFactory.m_apxMade.back();
    // Live particles hold a stopping effect back; without them it would be destroyed before the
    // stopping state could be watched over two steps.
    pxSource->m_iParticles = 3;
    // 1/8 s frames of a 0.5 s effect: age 0.25, 0.5, 0.75, 1.0 (not past 1), then 1.25.
    for (int i = 0; i < 4; ++i)
    {
        Step(pxEffect);
        EXPECT_EQ(pxEffect->GetState(), KELTO_PFX_EFFECT_RUNNING) << i;
    }
    Step(pxEffect);
    EXPECT_EQ(pxEffect->GetState(), KELTO_PFX_EFFECT_STOPPING);
    Step(pxEffect);
    EXPECT_EQ(pxEffect->GetState(), KELTO_PFX_EFFECT_STOPPING);
    // With the last particle gone the next update ends the effect. It was made without the standby
    // flag, so it is destroyed and not parked.
    pxSource->m_iParticles = 0;
    Step(pxEffect);
    EXPECT_EQ(pxEffect->GetState(), KELTO_PFX_EFFECT_DESTROYED);
}

TEST_P(PFXEffectSystemTest, LoopingEffectRestartsWithTheFramesStepAsItsAge)
{
    Kelto_PFX_Effect* pxEffect = Effect(Make(uLOOPING));
    ASSERT_NE(pxEffect, nullptr);
    RecordingSource* pxSource = m_xFactory.m_apxMade.back();
    EXPECT_EQ(pxSource->m_iPregenerations, 1);
    for (int i = 0; i < 4; ++i)
        Step(pxEffect);
    // Four steps of 0.125 s over 0.5 s make exactly 1. A loop needs an age past 1, so the single
    // restart counted here does not come from looping.
    EXPECT_EQ(pxEffect->GetNormalisedAge(), 1.0f);
    EXPECT_EQ(pxSource->m_iRestarts, 1);
    Step(pxEffect);
    EXPECT_EQ(pxEffect->GetState(), KELTO_PFX_EFFECT_RUNNING);
    // The step divided by the duration: 0.125 / 0.5 = 0.25.
    EXPECT_EQ(pxEffect->GetNormalisedAge(), 0.25f);
    EXPECT_EQ(pxSource->m_iRestarts, 2);
    // Once more when it was first seen; a loop does not pregenerate again.
    EXPECT_EQ(pxSource->m_iPregenerations, 2);
}

TEST_P(PFXEffectSystemTest, StandbyOnKillKeepsTheIDAndRestartPregeneratesAgain)
{
    // With this flag a kill parks the effect instead of destroying it, so the ID stays good and a
    // later restart can use it.
    const u32 uID = Make(uLOOPING, 0x1 | Kelto_PFX_Effect::CREATE_STANDBY_ON_KILL);
    Kelto_PFX_Effect* pxEffect = Effect(uID);
    ASSERT_NE(pxEffect, nullptr);
    RecordingSource* pxSource = m_xFactory.m_apxMade.back();
    pxEffect->ExecuteCommand(KELTO_PFX_COMMAND_STOP_NOW);
    EXPECT_EQ(pxEffect->GetState(), KELTO_PFX_EFFECT_STANDBY);
    EXPECT_EQ(pxSource->m_iKills, 100);
    // This is the call that deletes destroyed effects; a parked one has to outlast it.
    Kelto_PFX_System::UpdateDependencies();
    EXPECT_TRUE(Kelto_PFX_System::IsEffectValid(uID));
    pxEffect->ExecuteCommand(KELTO_PFX_COMMAND_RESTART);
    EXPECT_EQ(pxEffect->GetState(), KELTO_PFX_EFFECT_RUNNING);
    // One pregeneration at creation and one for the restart. No Step is taken in this test, so
    // none comes from the effect being seen.
    EXPECT_EQ(pxSource->m_iPregenerations, 2);
    // A running effect ignores a restart; 0 and -1 are reported, 7 ignored.
    pxEffect->ExecuteCommand(KELTO_PFX_COMMAND_RESTART);
    // The source's start at creation and the one accepted restart make 2; the second command adds
    // nothing.
    EXPECT_EQ(pxSource->m_iRestarts, 2);
    for (s32 iCommand : {0, -1, 7})
    {
        // A capture for each command starts its count at 0, so a report belongs to the command
        // just given.
        Kelto_TestAssertCapture xReports;
        pxEffect->ExecuteCommand(iCommand);
        EXPECT_EQ(xReports.Count("Invalid PFX command id"), iCommand == 7 ? 0u : 1u) << iCommand;
    }
    EXPECT_EQ(pxEffect->GetState(), KELTO_PFX_EFFECT_RUNNING);
    // A parked start creates the effect in standby.
    Kelto_PFX_Effect* pxParked = Effect(Make(uLOOPING, 0x1 | Kelto_PFX_Effect::CREATE_PARKED));
    ASSERT_NE(pxParked, nullptr);
    EXPECT_EQ(pxParked->GetState(), KELTO_PFX_EFFECT_STANDBY);
}

TEST_P(PFXEffectSystemTest, HiddenOrUnseenEffectsAgeButQueueNothing)
{
    Kelto_PFX_RenderQueue* pxQueue = Kelto_PFX_System::GetRenderQueue(KELTO_PFX_RENDER_TYPE_PRE_TONEMAP);
    ASSERT_NE(pxQueue, nullptr);
    struct Case
    {
        u32 uFlags;
        bool bHide;
        u32 uQueued;
        u8 ucMask;
    };
    const Case axCases[] = {
        {0x1, false, 1, 0x1}, // seen by camera 0
        {0x1, true, 0, 0x1},  // hidden: still visible, never queued
        {0x2, false, 0, 0x0}, // only camera 1 may see it, and it is not active
        {0x0, false, 0, 0x0}, // no camera bits: never visible
    };
    for (const Case& rxCase : axCases)
    {
        // Effects of earlier cases stay alive, but Step updates only the one it is given, so an
        // empty queue is enough to count this case's entries alone.
        pxQueue->Clear();
        Kelto_PFX_Effect* pxEffect = Effect(Make(uONE_SHOT, rxCase.uFlags));
        ASSERT_NE(pxEffect, nullptr);
        pxEffect->SetHidden(rxCase.bHide);
        Step(pxEffect);
        EXPECT_EQ(pxEffect->GetNormalisedAge(), 0.25f) << rxCase.uFlags;
        EXPECT_EQ(m_xFactory.m_apxMade.back()->m_iUpdates, 1) << rxCase.uFlags;
        EXPECT_EQ(pxQueue->GetCount(), rxCase.uQueued) << rxCase.uFlags << rxCase.bHide;
        // Bit n of the mask stands for camera n. Hiding leaves it alone: the second case has mask
        // 0x1 with nothing queued.
        EXPECT_EQ(pxEffect->GetVisibleCameraMask(), rxCase.ucMask) << rxCase.uFlags;
    }
}

TEST_P(PFXEffectSystemTest, MovesKeepTheBoxAroundThePositionsVisited)
{
    // Both templates have flags 0, so it is the creation flag that makes the first effect carry
    // its particles. It must also be made first, because its source is looked up below as the
    // first in the factory's list.
    Kelto_PFX_Effect* pxLocal = Effect(Make(uLOCAL, 0x1 | Kelto_PFX_Effect::CREATE_CARRY_PARTICLES));
    Kelto_PFX_Effect* pxWorld = Effect(Make(uONE_SHOT));
    ASSERT_NE(pxLocal, nullptr);
    ASSERT_NE(pxWorld, nullptr);
    Step(pxLocal);
    Step(pxWorld);
    pxLocal->SetPosition(Kelto_Vector_3(20.0f, 0.0f, 0.0f), false);
    pxWorld->SetPosition(Kelto_Vector_3(20.0f, 0.0f, 0.0f), false);
    // Local space: the local box at the new place, no displacement; the sources moved along.
    EXPECT_EQ(pxLocal->GetBoundingBox(), Kelto_Bounding_Box(19.0f, 21.0f, -2.0f, 2.0f, -3.0f, 3.0f));
    EXPECT_EQ(pxLocal->GetDisplacement(), Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(m_xFactory.m_apxMade[0]->GetPosition(), Kelto_Vector_3(20.0f, 0.0f, 0.0f));
    // World space: both places inside, and the movement as its displacement.
    EXPECT_EQ(pxWorld->GetBoundingBox(), Kelto_Bounding_Box(9.0f, 21.0f, -2.0f, 2.0f, -3.0f, 3.0f));
    EXPECT_EQ(pxWorld->GetDisplacement(), Kelto_Vector_3(10.0f, 0.0f, 0.0f));
    // After one particle lifetime (1/8 s) the old place drops out of the box with the next interval.
    Step(pxWorld);
    Step(pxWorld);
    EXPECT_EQ(pxWorld->GetBoundingBox(), Kelto_Bounding_Box(19.0f, 21.0f, -2.0f, 2.0f, -3.0f, 3.0f));
}

TEST_P(PFXEffectSystemTest, TheSoundStartsInRangeAndAStoppingEffectStopsItsEndlessSound)
{
    Kelto_SoundEvent* pxEvent = Simple("pfxtest_loop_sound", true);
    // Wider than the 10 m between effect and listener, so the first sound update may start the
    // event at once.
    pxEvent->m_fOuterRadius = 50.0f;
    Kelto_PFX_Effect* pxEffect = Effect(Make(uWITH_SOUND));
    ASSERT_NE(pxEffect, nullptr);
    // The effect is registered for sound updates from its creation, before any sound has begun to
    // play.
    EXPECT_EQ(Kelto_PFX_System::GetNumRegistered(KELTO_PFX_REGISTRY_SOUND), 1u);
    pxEffect->UpdateSound();
    ASSERT_NE(pxEffect->GetSoundHandle(), -1);
    EXPECT_TRUE(SoundEvents::IsEventEndless(pxEffect->GetSoundHandle()));
    // Particles and a playing sound can each hold a stopping effect back. With no particles, the
    // sound is the only hold left to watch.
    m_xFactory.m_apxMade.back()->m_iParticles = 0;
    pxEffect->ExecuteCommand(KELTO_PFX_COMMAND_STOP_EMITTING);
    // The sound keeps it alive until the next sound update stops it.
    Step(pxEffect);
    EXPECT_EQ(pxEffect->GetState(), KELTO_PFX_EFFECT_STOPPING);
    // Stopping the sound lifts the last hold, but the effect notices this only in its own next
    // update, hence the Step that follows.
    pxEffect->UpdateSound();
    EXPECT_EQ(pxEffect->GetSoundHandle(), -1);
    Step(pxEffect);
    EXPECT_EQ(pxEffect->GetState(), KELTO_PFX_EFFECT_DESTROYED);
}

TEST_P(PFXEffectSystemTest, TheSoundWaitsForRangeAndForAFreeInstance)
{
    struct Case
    {
        float fRadius;
        u32 uMax;
        bool bPlays;
    };
    // The effect is 10 m from the listener; one instance of the event already plays.
    const Case axCases[] = {{50.0f, 2, true}, {5.0f, 0, false}, {50.0f, 1, false}, {50.0f, 0, true}};
    // With a default of 0 and an event maximum of 0 there is no limit, so the last case plays
    // beside the instance already running. A maximum of 2 leaves room for one more and a maximum
    // of 1 leaves none. In the second case the radius of 5 falls short of the 10 m.
    SoundEvents::SetDefaultMaxInstances(0);
    Kelto_SoundEvent* pxEvent = Simple("pfxtest_loop_sound", true);
    s32 iOther = -1;
    const Kelto_Vector_3 xOrigin(0.0f, 0.0f, 0.0f);
    pxEvent->m_fOuterRadius = 50.0f;
    SoundEvents::PlayEvent(pxEvent, &iOther, &xOrigin);
    ASSERT_NE(iOther, -1);
    for (const Case& rxCase : axCases)
    {
        pxEvent->m_fOuterRadius = rxCase.fRadius;
        pxEvent->m_uMaxInstances = rxCase.uMax;
        Kelto_PFX_Effect* pxEffect = Effect(Make(uWITH_SOUND));
        ASSERT_NE(pxEffect, nullptr);
        pxEffect->UpdateSound();
        EXPECT_EQ(pxEffect->GetSoundHandle() != -1, rxCase.bPlays) << rxCase.fRadius << " " << rxCase.uMax;
        // A sound that cannot start is put off and not dropped: the pending flag stays set exactly
        // as long as no handle is held.
        EXPECT_EQ((pxEffect->GetStatusFlags() & Kelto_PFX_Effect::FLAG_SOUND_PENDING) == 0, rxCase.bPlays);
        // Gives up this case's instance before the radius and maximum change for the next one.
        pxEffect->StopSound(true);
    }
    SoundEvents::StopEvent(&iOther);
}

TEST_P(PFXEffectSystemTest, StatsLinesNameTheEffectItsSourceAndState)
{
    Kelto_PFX_Effect* pxEffect = Effect(Make(uONE_SHOT));
    ASSERT_NE(pxEffect, nullptr);
    const std::string sEffectFile = std::string(Kelto_LogFile_GetDirectory()) + "/pfx_effect_stats.txt";
    const std::string sSourceFile = std::string(Kelto_LogFile_GetDirectory()) + "/pfx_source_stats.txt";
    // Both logs are closed and their files removed before the dump, so that the text read back
    // begins with this test's own lines.
    Kelto_LogFile_Manager::GetInstance().Close(KELTO_PFX_EFFECT_STATS_FILE);
    Kelto_LogFile_Manager::GetInstance().Close(KELTO_PFX_SOURCE_STATS_FILE);
    std::remove(sEffectFile.c_str());
    std::remove(sSourceFile.c_str());
    // One update first, so that the effect has been tested against the camera; the line ends in
    // its visibility.
    Step(pxEffect);
    pxEffect->DumpStats();
    // Closed again so that the text is written out before it is read.
    Kelto_LogFile_Manager::GetInstance().Close(KELTO_PFX_EFFECT_STATS_FILE);
    Kelto_LogFile_Manager::GetInstance().Close(KELTO_PFX_SOURCE_STATS_FILE);
    auto Read = [](const std::string& sPath) {
        // Binary mode keeps the carriage returns; text mode would strip them on Windows and the
        // comparison with \r\n would fail.
        std::ifstream xFile(sPath, std::ios::binary);
        std::stringstream xText;
        xText << xFile.rdbuf();
        return xText.str();
    };
    const std::string sID = std::to_string(pxEffect->GetEffectID());
    // No live particles yet; the source template's 32 at most.
    EXPECT_EQ(Read(sEffectFile).rfind(sID + "\t11950\tpfxtest_oneshot\t0\t32\trunning\tVisible\r\n", 0), 0u);
    EXPECT_EQ(Read(sSourceFile).rfind(sID + "\t11950\tpfxtest_source\t0\t32\trunning\tVisible\r\n", 0), 0u);
}

TEST_P(PFXEffectSystemTest, TheEntityFrontsMakeTheirEffectsFromTemplates)
{
    Kelto_PFX_SystemEntityEffects xEntities;
    Kelto_PFX_PickupEffects xPickups;
    Kelto_PFX_AnimationEffects xAnimations;
    const Kelto_Vector_3 xAt(1.0f, 2.0f, 3.0f);
    const Kelto_Matrix_3x3 xIdentity(1, 0, 0, 0, 1, 0, 0, 0, 1);
    const u32 auIDs[] = {
        xEntities.Create(xAt, xIdentity, uONE_SHOT, nullptr, 0x1, 11951, nullptr),
        xPickups.CreateWithDirection(uONE_SHOT, xAt, Kelto_Vector_3(0.0f, -1.0f, 0.0f), 0x1, 11952),
        xAnimations.CreateEffect(xAt, xIdentity, uONE_SHOT, 0x1, 11953),
    };
    for (u32 u = 0; u < 3; ++u)
    {
        const Kelto_PFX_Effect* pxEffect = Effect(auIDs[u]);
        ASSERT_NE(pxEffect, nullptr) << u;
        // The three fronts were given 11951, 11952 and 11953 in this order, so u picks the right
        // number.
        EXPECT_EQ(pxEffect->GetCreatorGuid(), 11951u + u);
        EXPECT_EQ(pxEffect->GetPosition(), xAt);
    }
    // The plane reaches the effect; a pickup's stop lets the particles play out.
    xEntities.SetCollisionPlane(auIDs[0], xAt, Kelto_Vector_3(0.0f, 1.0f, 0.0f));
    Kelto_Vector_3 xPoint, xNormal;
    EXPECT_TRUE(Effect(auIDs[0])->GetCollisionPlane(&xPoint, &xNormal));
    EXPECT_EQ(xNormal, Kelto_Vector_3(0.0f, 1.0f, 0.0f));
    xPickups.StopEffect(auIDs[1], true);
    // The state is looked at after a dependency update, the point in a frame at which the effect
    // system deals with what is outstanding.
    Kelto_PFX_System::UpdateDependencies();
    EXPECT_EQ(Effect(auIDs[1])->GetState(), KELTO_PFX_EFFECT_STOPPING);
    // A missing template makes nothing through any front.
    EXPECT_EQ(xAnimations.CreateEffect(xAt, xIdentity, uMISSING, 0x1, 11953), KELTO_PFX_INVALID_EFFECT_ID);
}

TEST_P(PFXEffectSystemTest, PerParticleLightsComeFromTheLightSourceEntriesAndGoWithTheirParticles)
{
    Kelto_Platform_RecordMainThread();
    Kelto_CommandConsole::Initialise();
    Kelto_Photon_System::Initialise();
    // Room for the 3 + 2 particles set below. The change ends with this test, since TearDown
    // unloads the templates and SetUp makes new ones.
    Kelto_PFX_SourceTemplateStorage::Get().Find(uSOURCE, true)->m_uMaxParticles = 5;
    for (s32 iLightEntry : {-1, 1})
    {
        SCOPED_TRACE(iLightEntry);
        // The first pass leaves its template in the storage, so the second needs a hash of its
        // own.
        const u32 uHash = iLightEntry < 0 ? 0x51A7B1A9u : 0x51A7B1AAu;
        Kelto_PFX_Effect_Template* pxTemplate =
            AddEffect(uHash, iLightEntry < 0 ? "pfxtest_all_particle_lights" : "pfxtest_entry_particle_lights", 5.0f,
                      Kelto_PFX_Effect::TEMPLATE_HAS_LIGHT | Kelto_PFX_Effect::TEMPLATE_LIGHT_PER_PARTICLE);
        pxTemplate->m_uNumSources = 2;
        // Replaces the single entry AddEffect made. The count and the array must be changed
        // together, since the count tells how far the array may be read.
        pxTemplate->m_pxSources.reset(new Kelto_PFX_SourceEntry[2]);
        pxTemplate->m_pxSources[0].m_uTemplateHash = uSOURCE;
        pxTemplate->m_pxSources[1].m_uTemplateHash = uSOURCE;
        // -1 lets every source give lights, 3 + 2 = 5. The value 1 picks out entry 1, whose source
        // has 2 particles.
        pxTemplate->m_iStoredValue = iLightEntry;
        // Emptied so that indices 0 and 1 below mean the sources of this pass.
        m_xFactory.m_apxMade.clear();
        Kelto_PFX_Effect* pxEffect = Effect(Make(uHash));
        ASSERT_NE(pxEffect, nullptr);
        ASSERT_EQ(m_xFactory.m_apxMade.size(), 2u);
        m_xFactory.m_apxMade[0]->m_iParticles = 3;
        m_xFactory.m_apxMade[1]->m_iParticles = 2;
        ASSERT_TRUE(pxEffect->UpdatePhotons());
        EXPECT_EQ(pxEffect->GetPhotons().size(), iLightEntry < 0 ? 5u : 2u) << "the light entries' particles only";
        // Fewer particles: the lights beyond them go.
        m_xFactory.m_apxMade[1]->m_iParticles = 1;
        // Now 0 + 1 particles in the first pass and 1 for the chosen entry in the second, so both
        // passes end with one light.
        m_xFactory.m_apxMade[0]->m_iParticles = 0;
        ASSERT_TRUE(pxEffect->UpdatePhotons());
        EXPECT_EQ(pxEffect->GetPhotons().size(), 1u);
        // Effects give their lights back while the light system still runs; it is shut down after
        // the loop.
        Kelto_PFX_System::ClearAll();
    }
    Kelto_Photon_System::Shutdown();
    Kelto_CommandConsole::Shutdown();
}

TEST_P(PFXEffectSystemTest, AnEffectsLightFollowsItsCurvesAndGoesOutWithThem)
{
    Kelto_Platform_RecordMainThread();
    Kelto_CommandConsole::Initialise();
    Kelto_Photon_System::Initialise();
    Kelto_PFX_Effect_Template* pxTemplate = AddEffect(uLIGHT, "pfxtest_light", 0.5f, Kelto_PFX_Effect::TEMPLATE_HAS_LIGHT);
    // Radius falls from 2 to 0 over the normalised age, and red from 1 to 0 while green stays at
    // 0.5. With steps of a quarter of the life the samples are 2, 1.5, 1, 0.5 and 1, 0.75, 0.5,
    // 0.25.
    pxTemplate->m_xLightIntensityGraph.SetLinear(3, 2.0f, 0.0f, 0.0f, 1.0f);
    pxTemplate->m_xLightColourGraph.SetLinear(2, Kelto_RGBA(1.0f, 0.5f, 0.0f, 1.0f), Kelto_RGBA(0.0f, 0.5f, 1.0f, 1.0f), 0.0f,
                                              1.0f);
    const float afValues[4] = {0.25f, 0.5f, 3.0f, 4.0f};
    std::copy(afValues, afValues + 4, pxTemplate->m_afLightValues);

    Kelto_PFX_Effect* pxEffect = Effect(Make(uLIGHT));
    ASSERT_NE(pxEffect, nullptr);
    struct Sample
    {
        float fRadius;
        float fRed;
    } axSamples[] = {{2.0f, 1.0f}, {1.5f, 0.75f}, {1.0f, 0.5f}, {0.5f, 0.25f}};
    for (const Sample& x : axSamples)
    {
        // Read before the Step at the end of the loop, so the first sample is taken at age 0 and
        // the last at 0.75.
        ASSERT_TRUE(pxEffect->UpdatePhotons()) << pxEffect->GetNormalisedAge();
        ASSERT_EQ(pxEffect->GetPhotons().size(), 1u);
        const Kelto_Photon* pxPhoton = pxEffect->GetPhotons()[0];
        ASSERT_NE(pxPhoton, nullptr);
        EXPECT_FLOAT_EQ(pxPhoton->GetRadius(), x.fRadius) << pxEffect->GetNormalisedAge();
        EXPECT_FLOAT_EQ(pxPhoton->GetColour()[0], x.fRed) << pxEffect->GetNormalisedAge();
        EXPECT_FLOAT_EQ(pxPhoton->GetColour()[1], 0.5f);
        EXPECT_EQ(pxPhoton->GetPosition(), Kelto_Vector_3(10.0f, 0.0f, 0.0f));
        // The first value is the exponent, the second the inner fraction kept at full strength,
        // the third and fourth the distance fade that flag bit 14 switches.
        EXPECT_FLOAT_EQ(pxPhoton->GetFalloffExponent(), 0.25f);
        EXPECT_FLOAT_EQ(pxPhoton->GetFalloffScale(), 2.0f);
        // The template's flags hold no more than the light flag, so the fade is off, yet its start
        // and length still reach the light.
        EXPECT_FALSE(pxPhoton->IsDistanceFadeEnabled());
        EXPECT_FLOAT_EQ(pxPhoton->GetFadeStart(), 3.0f);
        EXPECT_FLOAT_EQ(pxPhoton->GetFadeLength(), 4.0f);
        Step(pxEffect);
    }
    // At the end of its curve, with nothing above 0 after it, the light goes out for good.
    EXPECT_FALSE(pxEffect->UpdatePhotons());
    EXPECT_TRUE(pxEffect->GetPhotons().empty());

    // Creation flag 0x20 wants no light; a parked effect gives its light up.
    Kelto_PFX_Effect* pxDark = Effect(Make(uLIGHT, 0x21));
    ASSERT_NE(pxDark, nullptr);
    // True does not promise a light: this effect is alive and answers true while holding none.
    EXPECT_TRUE(pxDark->UpdatePhotons());
    EXPECT_TRUE(pxDark->GetPhotons().empty());
    Kelto_PFX_Effect* pxParked = Effect(Make(uLIGHT, 0x81));
    ASSERT_NE(pxParked, nullptr);
    ASSERT_TRUE(pxParked->UpdatePhotons());
    EXPECT_EQ(pxParked->GetPhotons().size(), 1u);
    pxParked->ExecuteCommand(3);
    ASSERT_EQ(pxParked->GetState(), KELTO_PFX_EFFECT_STANDBY);
    // Standby ends the light in the same way as the end of the curve: false, with an empty list.
    EXPECT_FALSE(pxParked->UpdatePhotons());
    EXPECT_TRUE(pxParked->GetPhotons().empty());
    // A live effect's light goes with it.
    ASSERT_TRUE(Effect(Make(uLIGHT))->UpdatePhotons());
    // Clears an effect that still holds its light, and does so before the light system goes down.
    Kelto_PFX_System::ClearAll();
    Kelto_Photon_System::Shutdown();
    Kelto_CommandConsole::Shutdown();
    EXPECT_EQ(m_xAsserts.Count(), 0u) << m_xAsserts.Text();
}

TEST_P(PFXEffectSystemTest, AnEffectOnASplineIsBoxedByItsInnerPointsGrownByTheLargestParticleOrTrail)
{
    const u32 uPATH = 0x51A7B250u;
    const u32 uTRAIL = 0x51A7B251u;
    // Particles up to 0.5 across (the curve falls, so its start is the largest sample).
    Kelto_PFX_Particle_Template* pxParticle = new Kelto_PFX_Particle_Template();
    // Two samples of three are below 0.5, but the largest decides how far a particle may reach. At
    // 0.5 it stays below the trail's smallest reach of 0.75, so the trail sets the result in each
    // case below.
    pxParticle->m_xSizeGraph.SetLinear(3, 0.5f, 0.25f, 0.0f, 1.0f);
    const u32 uBIG_PARTICLE = 0x51A7B252u;
    const u32 uBIG_SOURCE = 0x51A7B253u;
    Kelto_PFX_ParticleTemplateStorage::Get().Add(uBIG_PARTICLE, pxParticle, "pfxtest_big_particle");
    Kelto_PFX_Source_Template* pxSource = new Kelto_PFX_Source_Template();
    pxSource->m_uParticleTemplateHash = uBIG_PARTICLE;
    Kelto_PFX_SourceTemplateStorage::Get().Add(uBIG_SOURCE, pxSource, "pfxtest_big_source");
    Kelto_PFX_Trail_Template* pxTrail = new Kelto_PFX_Trail_Template();
    Kelto_PFX_TrailTemplateStorage::Get().Add(uTRAIL, pxTrail, "pfxtest_path_trail");
    Kelto_PFX_Effect_Template* pxTemplate = AddEffect(uPATH, "pfxtest_path", 2.0f, 0);
    pxTemplate->m_uNumSources = 2;
    pxTemplate->m_pxSources.reset(new Kelto_PFX_SourceEntry[2]);
    pxTemplate->m_pxSources[0].m_uTemplateHash = uBIG_SOURCE;
    pxTemplate->m_pxSources[1].m_uTemplateHash = uTRAIL;
    pxTemplate->m_pxSources[1].m_bIsTrail = true;

    // The trail's width always counts; drift, noise and shape offsets only when its flags
    // say the trail uses them (the shape's longest offset, 3-4-0, is 5 long).
    pxTrail->m_xWidthGraph.SetLinear(2, 0.25f, 0.75f, 0.0f, 1.0f);
    pxTrail->m_xDriftGraph.SetLinear(2, 1.0f, 0.0f, 0.0f, 1.0f);
    pxTrail->m_xNoiseAmplitudeGraph.SetLinear(1, 2.0f, 2.0f, 0.0f, 1.0f);
    pxTrail->m_xShapeOffsetGraph.SetLinear(2, Kelto_Vector_3(0.0f, 1.0f, 0.0f), Kelto_Vector_3(3.0f, 4.0f, 0.0f), 0.0f, 1.0f);
    // Each used curve adds its largest sample to the width of 0.75: drift 1, noise 2, shape offset
    // 5. All three together give 0.75 + 1 + 2 + 5 = 8.75.
    struct Case
    {
        u32 uTrailFlags;
        float fExtent;
    } const axCases[] = {
        {0, 0.75f},
        {Kelto_PFX_Trail::FLAG_DRIFT, 1.75f},
        {Kelto_PFX_Trail::FLAG_NOISE, 2.75f},
        {Kelto_PFX_Trail::FLAG_SHAPE_OFFSETS, 5.75f},
        {Kelto_PFX_Trail::FLAG_DRIFT | Kelto_PFX_Trail::FLAG_NOISE | Kelto_PFX_Trail::FLAG_SHAPE_OFFSETS, 8.75f},
    };
    // Inner points 1 to 3 of the path; the generated end points lie beyond them.
    const Kelto_Vector_3 axPoints[] = {Kelto_Vector_3(10.0f, 0.0f, 0.0f), Kelto_Vector_3(14.0f, 2.0f, 0.0f),
                                       Kelto_Vector_3(18.0f, 0.0f, -1.0f)};
    Kelto_Spline xSpline;
    xSpline.SetControlPoints(3, axPoints);
    // Three points were given and one more was generated at each end. The outer two must not widen
    // the box.
    ASSERT_EQ(xSpline.GetNumberOfPoints(), 5u);
    for (const Case& rxCase : axCases)
    {
        // The template is shared by the effects made from it, so the flags are set before this
        // pass's effect is made.
        pxTrail->m_uFlags = rxCase.uTrailFlags;
        Kelto_PFX_Effect* pxEffect = Effect(Make(uPATH));
        ASSERT_NE(pxEffect, nullptr);
        // Without a path the sources' boxes hold.
        EXPECT_EQ(pxEffect->GetBoundingBox(), Kelto_Bounding_Box(9.0f, 11.0f, -2.0f, 2.0f, -3.0f, 3.0f));
        EXPECT_FLOAT_EQ(pxEffect->GetLargestParticleExtent(), rxCase.fExtent) << rxCase.uTrailFlags;
        pxEffect->SetSpline(&xSpline, false);
        const float e = rxCase.fExtent;
        // The points span 10 to 18 in x, 0 to 2 in y and -1 to 0 in z, and the extent is added on
        // every side. For 0.75 the x range is 9.25 to 18.75.
        EXPECT_EQ(pxEffect->GetBoundingBox(), Kelto_Bounding_Box(10.0f - e, 18.0f + e, -e, 2.0f + e, -1.0f - e, e))
            << rxCase.uTrailFlags;
        // The same box less the effect's position (10, 0, 0), so for 0.75 the x range is -0.75 to
        // 8.75.
        EXPECT_EQ(pxEffect->GetLocalBoundingBox(), Kelto_Bounding_Box(-e, 8.0f + e, -e, 2.0f + e, -1.0f - e, e));
        // Taking the path away must bring back the sources' own box, so nothing of the path's box
        // may linger.
        pxEffect->SetSpline(nullptr, false);
        EXPECT_EQ(pxEffect->GetBoundingBox(), Kelto_Bounding_Box(9.0f, 11.0f, -2.0f, 2.0f, -3.0f, 3.0f));
        Kelto_PFX_System::ClearAll();
    }
    // Entries whose templates are gone reach nowhere: the box is the path's inner points.
    pxSource->m_uParticleTemplateHash = uMISSING;
    pxTemplate->m_pxSources[1].m_uTemplateHash = uMISSING;
    Kelto_PFX_Effect* pxEffect = Effect(Make(uPATH));
    ASSERT_NE(pxEffect, nullptr);
    EXPECT_EQ(pxEffect->GetLargestParticleExtent(), 0.0f);
    pxEffect->SetSpline(&xSpline, false);
    EXPECT_EQ(pxEffect->GetBoundingBox(), Kelto_Bounding_Box(10.0f, 18.0f, 0.0f, 2.0f, -1.0f, 0.0f));
}

namespace
{
template <class T>
void ConstantGraph(Kelto_Graph<T>& rxGraph, const T& xValue)
{
    // Two equal samples at ages 0 and 1 give the same value at any age between, which keeps the
    // expected motion simple to work out.
    rxGraph.SetLinear(2, xValue, xValue, 0.0f, 1.0f);
}

bool IsOpaqueWhite(const Kelto_RGBA& x)
{
    // Compared exactly, because the white in question is an untouched start value and not the
    // result of a calculation.
    return x.r == 1.0f && x.g == 1.0f && x.b == 1.0f && x.a == 1.0f;
}

// An effect of one particle source that emits 20 particles a second at 2 m/s along its local z,
// the particles lit when asked.
void AddEmittingEffect(u32 uEffect, u32 uSource, u32 uParticle, bool bLit)
{
    Kelto_PFX_Particle_Template* pxParticle = new Kelto_PFX_Particle_Template();
    pxParticle->m_fLifetime = 4.0f;
    // Without variation here and in the speed, how far a particle has gone depends on its age
    // alone, which is what the spline test calculates with.
    pxParticle->m_fLifetimeVariation = 0.0f;
    pxParticle->m_uFlags = bLit ? 0x1u : 0u;
    pxParticle->m_uSoundEventHash = 0;
    ConstantGraph(pxParticle->m_xSizeGraph, 0.1f);
    ConstantGraph(pxParticle->m_xColourGraph, Kelto_RGBA(1.0f, 1.0f, 1.0f, 1.0f));
    Kelto_PFX_ParticleTemplateStorage::Get().Add(uParticle, pxParticle, "pfxtest_emitted_particle");
    Kelto_PFX_Source_Template* pxSource = new Kelto_PFX_Source_Template();
    pxSource->m_uParticleTemplateHash = uParticle;
    pxSource->m_fDuration = 10.0f;
    // Above what the tests reach: four steps at 20 a second emit about 10 particles, so the limit
    // cuts nothing off.
    pxSource->m_uMaxParticles = 32;
    pxSource->m_uFlags = 0;
    pxSource->m_fDrag = 0.0f;
    pxSource->m_iParentSource = -1;
    ConstantGraph(pxSource->m_xEmissionRateGraph, 20.0f);
    ConstantGraph(pxSource->m_xEmissionProbabilityGraph, 1.0f);
    ConstantGraph(pxSource->m_xSpeedGraph, 2.0f);
    ConstantGraph(pxSource->m_xSpeedVariationGraph, 0.0f);
    ConstantGraph(pxSource->m_xDirectionGraph, Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    ConstantGraph(pxSource->m_xDirectionSpreadGraph, Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    ConstantGraph(pxSource->m_xAccelerationGraph, 0.0f);
    ConstantGraph(pxSource->m_xTurbulenceGraph, 0.0f);
    Kelto_PFX_SourceTemplateStorage::Get().Add(uSource, pxSource, "pfxtest_emitting_source");
    Kelto_PFX_Effect_Template* pxEffect = new Kelto_PFX_Effect_Template();
    pxEffect->m_uNumSources = 1;
    pxEffect->m_pxSources.reset(new Kelto_PFX_SourceEntry[1]);
    pxEffect->m_pxSources[0].m_uTemplateHash = uSource;
    pxEffect->m_fDuration = 10.0f;
    pxEffect->m_uFlags = 0;
    pxEffect->m_uSoundEventHash = 0;
    Kelto_PFX_EffectTemplateStorage::Get().Add(uEffect, pxEffect, "pfxtest_emitting_effect");
}
} // namespace

// The particles of an effect given a path travel along it, each as far as its speed has taken it;
// without one they fly straight out of the emitter.
TEST_P(PFXEffectSystemTest, AnEffectsParticlesTravelAlongItsSpline)
{
    const u32 uEFFECT = 0x51A7B260u;
    AddEmittingEffect(uEFFECT, 0x51A7B261u, 0x51A7B262u, false);
    // Real sources are needed here, as the recording ones have no particles to follow. SetUp
    // installs the recording factory again for the next test.
    Kelto_PFX_Effect::SetSourceFactory(&Kelto_PFX_StandardSourceFactory::Get());
    const Kelto_Vector_3 axPoints[] = {Kelto_Vector_3(10.0f, 0.0f, 0.0f), Kelto_Vector_3(14.0f, 2.0f, 0.0f),
                                       Kelto_Vector_3(18.0f, 0.0f, -1.0f)};
    Kelto_Spline xSpline;
    xSpline.SetControlPoints(3, axPoints);
    for (bool bPath : {false, true})
    {
        SCOPED_TRACE(bPath);
        Kelto_PFX_Effect* pxEffect = Effect(Make(uEFFECT));
        ASSERT_NE(pxEffect, nullptr);
        if (bPath)
            pxEffect->SetSpline(&xSpline, false);
        for (int i = 0; i < 4; ++i)
            Step(pxEffect);
        // Those born in the last step have not moved yet.
        const float fOneStep = 0.125f / 4.0f - 1e-6f;
        // The particle list belongs to the concrete class, so the cast both opens it and confirms
        // that the standard factory made a particle source.
        const Kelto_PFX_ParticleSource* pxSource = dynamic_cast<const Kelto_PFX_ParticleSource*>(pxEffect->GetSource(0));
        ASSERT_NE(pxSource, nullptr);
        // About 10 are due after 0.5 s at 20 a second; 4 is a loose floor that keeps the loop
        // below from running over nothing.
        ASSERT_GE(pxSource->GetNumParticles(), 4u);
        float fFurthest = 0.0f;
        for (u32 u = 0; u < pxSource->GetNumParticles(); ++u)
        {
            const Kelto_PFX_Particle& rx = pxSource->GetParticles()[u];
            // One step is 0.125 / 4 = 0.03125 of the lifetime. The threshold lies a hair lower, so
            // that rounding does not shut out a particle exactly one step old.
            if (rx.m_fAge < fOneStep)
                continue;
            // Age counts from 0 to 1 over the 4 s lifetime, so 4 * age is seconds, times 2 m/s. An
            // age of 0.125 is 0.5 s and 1 m.
            const float fTravelled = 4.0f * rx.m_fAge * 2.0f;
            fFurthest = std::max(fFurthest, fTravelled);
            // The same distance is measured along the path in one pass and straight along z from
            // the emitter in the other.
            const Kelto_Vector_3 xExpected = bPath ? Kelto_PFX_ParticleMotion::GetPathPosition(xSpline, fTravelled)
                                                   : Kelto_Vector_3(10.0f, 0.0f, fTravelled);
            EXPECT_NEAR(rx.m_xPosition.x, xExpected.x, 1e-3f) << u;
            EXPECT_NEAR(rx.m_xPosition.y, xExpected.y, 1e-3f) << u;
            EXPECT_NEAR(rx.m_xPosition.z, xExpected.z, 1e-3f) << u;
        }
        // Makes sure that the loop compared particles that had really moved; had it skipped them
        // all, no comparison would have failed.
        EXPECT_GT(fFurthest, 0.5f) << "the oldest particle has gone some way";
        if (bPath)
        {
            const Kelto_PFX_Particle& rxOldest = pxSource->GetParticles()[0];
            EXPECT_GT(rxOldest.m_xPosition.x, 10.25f) << "along the path, not straight out along z";
        }
        // The spline is a local of this test, so the effect lets go of it before it is cleared.
        pxEffect->SetSpline(nullptr, false);
        Kelto_PFX_System::ClearAll();
    }
}

// Stopped at once, an effect ends its looping sound without its stop event, whether it goes or
// waits in standby, and starts no sound that was waiting for a listener until it is restarted.
TEST_P(PFXEffectSystemTest, AnImmediateStopEndsTheEffectsLoopingSound)
{
    Kelto_SoundEvent* pxEvent = Simple("pfxtest_loop_sound", true);
    pxEvent->m_fOuterRadius = 50.0f;
    struct Case
    {
        u32 uFlags;
        bool bListenerNear;
        Kelto_PFX_EffectState eAfter;
    };
    const Case axCases[] = {
        {0x1 | Kelto_PFX_Effect::CREATE_STANDBY_ON_KILL, true, KELTO_PFX_EFFECT_STANDBY},
        {0x1, true, KELTO_PFX_EFFECT_DESTROYED},
        {0x1 | Kelto_PFX_Effect::CREATE_STANDBY_ON_KILL, false, KELTO_PFX_EFFECT_STANDBY},
    };
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.uFlags);
        SCOPED_TRACE(x.bListenerNear);
        // The effect stands at x = 10: a listener at 0 is 10 m away, inside the radius of 50, and
        // one at 500 is 490 m away, outside it.
        PlaceListener(x.bListenerNear ? Kelto_Vector_3(0.0f, 0.0f, 0.0f) : Kelto_Vector_3(500.0f, 0.0f, 0.0f));
        const u32 uID = Make(uWITH_SOUND, x.uFlags);
        Kelto_PFX_Effect* pxEffect = Effect(uID);
        ASSERT_NE(pxEffect, nullptr);
        pxEffect->UpdateSound();
        // Out of range the sound is left waiting, which is the third case's start: the stop must
        // also cancel that wait.
        ASSERT_EQ(pxEffect->GetSoundHandle() != -1, x.bListenerNear);
        EXPECT_EQ(ActiveHandles(), x.bListenerNear ? 1u : 0u);
        pxEffect->ExecuteCommand(KELTO_PFX_COMMAND_STOP_NOW);
        EXPECT_EQ(pxEffect->GetState(), x.eAfter);
        EXPECT_EQ(pxEffect->GetSoundHandle(), -1);
        // The sound's own fade-out (0.1 s) ends it; the listener comes near: the parked effect
        // stays silent.
        PlaceListener(Kelto_Vector_3(0.0f, 0.0f, 0.0f));
        // The dependency update belongs in the loop, since it deletes the effect that was
        // destroyed, as the check of its ID below requires.
        for (int i = 0; i < 10; ++i)
        {
            Frame();
            Kelto_PFX_System::UpdateDependencies();
        }
        EXPECT_EQ(ActiveHandles(), 0u);
        if (x.eAfter == KELTO_PFX_EFFECT_STANDBY)
        {
            // pxEffect may be used again only because the ID is still valid. In the destroyed case
            // the pointer is dead by now and just the ID is asked about.
            ASSERT_TRUE(Kelto_PFX_System::IsEffectValid(uID));
            EXPECT_EQ(pxEffect->GetSoundHandle(), -1);
            // A restart plays it again.
            pxEffect->ExecuteCommand(KELTO_PFX_COMMAND_RESTART);
            pxEffect->UpdateSound();
            EXPECT_NE(pxEffect->GetSoundHandle(), -1);
            pxEffect->StopSound(true);
            // Lets the restarted sound fade out, since the next case expects the number of active
            // handles to start from nothing.
            Frames(10);
        }
        else
            EXPECT_FALSE(Kelto_PFX_System::IsEffectValid(uID));
        Kelto_PFX_System::ClearAll();
    }
}

// A lit effect's colour is the light around it: the level's samples drawn towards grey by the
// template's amount, twice the size of each channel's terms, scaled down to the brightest
// allowed; an unlit effect and one no camera sees keep opaque white.
TEST_P(PFXEffectSystemTest, ALitEffectTakesTheColourOfTheLightAroundIt)
{
    Kelto_Platform_RecordMainThread();
    Kelto_FileAccess::Initialise();
    const u32 uLIT = 0x51A7B263u;
    const u32 uUNLIT = 0x51A7B266u;
    AddEmittingEffect(uLIT, 0x51A7B264u, 0x51A7B265u, true);
    AddEmittingEffect(uUNLIT, 0x51A7B267u, 0x51A7B268u, false);
    Kelto_PFX_Effect::SetSourceFactory(&Kelto_PFX_StandardSourceFactory::Get());
    ScratchFolder xFolder;
    // Every sample's twelve terms v + 0.01 k, for term k (four a channel).
    auto LoadSamples = [&](f32 fValue) {
        // The effect stands at x = 10, on the second sample. Its neighbours at 5 and 15 carry the
        // same value; the one at 0 does not.
        const std::vector<Kelto_GI_Sample> axSamples = {MakeSample(0.0f, 0.0f, 0.0f, 0, 0.0f),
                                                        MakeSample(10.0f, 0.0f, 0.0f, 0, fValue),
                                                        MakeSample(5.0f, 0.0f, 0.0f, 0, fValue),
                                                        MakeSample(15.0f, 0.0f, 0.0f, 0, fValue)};
        // Samples are global, so those of the case before are freed before the new file is loaded.
        Kelto_Chunk_GI_Solution::FreeSamples();
        return LoadWrittenChunkFile(xFolder, [&](Kelto_Chunk_Stream& s) {
            s.BeginChunk(KELTO_CHUNK_ID('G', 'I', 'S', 'N'), 3, 0x2u);
            s << static_cast<u32>(axSamples.size()) << 0u;
            s.Write(static_cast<u32>(axSamples.size() * sizeof(Kelto_GI_Sample)), axSamples.data());
            s.EndChunk();
        });
    };
    struct Case
    {
        f32 fSamples;
        f32 fDesaturation;
        Kelto_RGBA xColour;
    };
    // For 0.05 the red terms 0.05 to 0.08 add up to 0.26, doubled 0.52; green gives 0.84 and blue
    // 1.16. Grey is 0.3 * 0.52 + 0.59 * 0.84 + 0.11 * 1.16 = 0.7792. An amount of 0.5 goes half
    // way, red becoming 0.6496, and 3 acts as 1. For 0.1 the colour 0.92, 1.24, 1.56 is divided by
    // its luminance of 1.1792. The limit is on luminance, so single channels may stay above 1.
    const Case axCases[] = {
        {0.05f, 0.0f, Kelto_RGBA(0.52f, 0.84f, 1.16f, 1.0f)},
        {0.05f, 0.5f, Kelto_RGBA(0.6496f, 0.8096f, 0.9696f, 1.0f)},
        {0.05f, 1.0f, Kelto_RGBA(0.7792f, 0.7792f, 0.7792f, 1.0f)},
        {0.05f, 3.0f, Kelto_RGBA(0.7792f, 0.7792f, 0.7792f, 1.0f)},
        // Brighter than the brightest allowed (luminance 1.1792): scaled down to 1.
        {0.1f, 0.0f, Kelto_RGBA(0.78019f, 1.05156f, 1.32293f, 1.0f)},
    };
    Kelto_PFX_Effect_Template* pxTemplate = const_cast<Kelto_PFX_Effect_Template*>(
        Kelto_PFX_EffectTemplateStorage::Get().Find(uLIT, true));
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.fSamples);
        SCOPED_TRACE(x.fDesaturation);
        ASSERT_TRUE(LoadSamples(x.fSamples));
        // Set before the effect is made, and the effect is new for each case so that it starts
        // from white again.
        pxTemplate->m_fLightingBlend = x.fDesaturation;
        Kelto_PFX_Effect* pxEffect = Effect(Make(uLIT));
        ASSERT_NE(pxEffect, nullptr);
        ASSERT_TRUE(pxEffect->IsLit());
        EXPECT_TRUE(IsOpaqueWhite(pxEffect->GetLightingColour())) << "white until lit";
        // The colour is worked out in the update, so one step is enough to move it away from
        // white.
        Step(pxEffect);
        const Kelto_RGBA xColour = pxEffect->GetLightingColour();
        EXPECT_NEAR(xColour.r, x.xColour.r, 1e-4f);
        EXPECT_NEAR(xColour.g, x.xColour.g, 1e-4f);
        EXPECT_NEAR(xColour.b, x.xColour.b, 1e-4f);
        EXPECT_FLOAT_EQ(xColour.a, 1.0f);
        Kelto_PFX_System::ClearAll();
    }
    // The last case's samples are still loaded, so white here comes from the effect being unlit or
    // unseen and not from a lack of light.
    for (u32 uHash : {uUNLIT, uLIT})
    {
        // Unlit, or lit where no camera may see it.
        Kelto_PFX_Effect* pxEffect = Effect(Make(uHash, uHash == uLIT ? 0x2u : 0x1u));
        ASSERT_NE(pxEffect, nullptr);
        EXPECT_EQ(pxEffect->IsLit(), uHash == uLIT);
        Step(pxEffect);
        EXPECT_TRUE(IsOpaqueWhite(pxEffect->GetLightingColour())) << uHash;
        Kelto_PFX_System::ClearAll();
    }
    // The samples outlive the effects and would otherwise still be there for the next test.
    Kelto_Chunk_GI_Solution::FreeSamples();
    Kelto_FileAccess::Shutdown();
}
