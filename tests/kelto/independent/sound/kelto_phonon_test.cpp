#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kelto/independent/entity/sound/kelto_soundcontroller_phononsystem.h"
#include "kelto/independent/sound/kelto_phonon.h"
#include "tests/kelto/independent/sound/kelto_soundevent_testfixture.h"

namespace kelto_soundevent_test
{
namespace
{
typedef Kelto_Phonon_System Phonons;

// Phonons over the sound event system on the platform with voices, so that a one-shot plays
// until its voice is ended; listener 0 is moved by the tests.
class PhononTest : public SoundEventTest
{
protected:
    void SetUp() override
    {
        SoundEventTest::SetUp();
        Phonons::Reset();
    }
    void TearDown() override
    {
        Phonons::Reset();
        SoundEventTest::TearDown();
    }

    // A phonon at the origin as the loader leaves it.
    static Kelto_Phonon* Make(u32 uGuid, Kelto_SoundEvent* pxEvent, u32 uFlags, float fRadius = 10.0f)
    {
        Kelto_Phonon* px = Phonons::CreatePhonon(uGuid);
        px->m_pxEvent = pxEvent;
        px->m_uFlags = uFlags;
        px->m_fMinimumDistance = 1.0f;
        px->m_fMaximumDistance = fRadius;
        Phonons::FinishPhonon(*px);
        return px;
    }
    // One audio update: the sound events, then the phonons.
    void Step(f32 fSeconds = 0.02f)
    {
        Frame(fSeconds);
        Phonons::Update();
    }
    void StepAt(const Kelto_Vector_3& xListener, f32 fSeconds = 0.02f)
    {
        PlaceListener(xListener);
        Step(fSeconds);
    }
    // Updates of a tenth of a second each until the real time has moved on by fSeconds.
    void StepFor(const Kelto_Vector_3& xListener, f32 fSeconds)
    {
        const f32 fEnd = Kelto_Timers::GetRealTime() + fSeconds;
        while (Kelto_Timers::GetRealTime() < fEnd)
            StepAt(xListener, 0.1f);
    }
};

struct RangeCase
{
    const char* szName;
    bool bLooping;
    u32 uFlags;
    float fKeepRadius;
    Kelto_Vector_3 xHalfExtents;
    Kelto_Quat xOrientation;
    std::vector<Kelto_Vector_3> axListener;
    std::vector<bool> abPlaying;
};

TEST_P(PhononTest, StartsAndStopsAsTheListenerMoves)
{
    const u32 uSTART = KELTO_PHONON_FLAG_START_ENABLED;
    const u32 uWAIT = KELTO_PHONON_FLAG_WAIT_FOR_RANGE;
    const u32 uBOX = KELTO_PHONON_FLAG_BOX;
    const Kelto_Quat xIdentity = Kelto_Maths::IdentityQuat;
    const float fS = std::sin(0.3926991f), fC = std::cos(0.3926991f);
    const Kelto_Quat xTurned(0.0f, 0.0f, fS, fC); // 45 degrees about z
    auto X = [](float f) { return Kelto_Vector_3(f, 0.0f, 0.0f); };
    const Kelto_Vector_3 xNone(0, 0, 0), xCube(4, 4, 4), xLong(4, 1, 1);
    const RangeCase axCases[] = {
        {"never enabled", true, 0, 0.0f, xNone, xIdentity, {X(0), X(1), X(0)}, {false, false, false}},
        {"waits for range, radius is out", true, uSTART | uWAIT, 0.0f, xNone, xIdentity,
         {X(20), X(10), X(9.9f), X(9.9f), X(20)}, {false, false, true, true, false}},
        {"loaded far without waiting", true, uSTART, 0.0f, xNone, xIdentity, {X(50), X(50), X(50)}, {true, false, false}},
        {"keep radius", true, uSTART | uWAIT | KELTO_PHONON_FLAG_KEEP_RADIUS, 15.0f, xNone, xIdentity,
         {X(5), X(12), X(14.9f), X(16)}, {true, true, true, false}},
        {"keep range does not start", true, uSTART | uWAIT | KELTO_PHONON_FLAG_KEEP_RADIUS, 15.0f, xNone, xIdentity,
         {X(12), X(12)}, {false, false}},
        {"box face is in", true, uSTART | uWAIT | uBOX, 0.0f, xCube, xIdentity, {X(4.01f), X(4)}, {false, true}},
        {"unturned box", true, uSTART | uWAIT | uBOX, 0.0f, xLong, xTurned, {Kelto_Vector_3(2, 2, 0)}, {false}},
        {"turned box", true, uSTART | uWAIT | uBOX | KELTO_PHONON_FLAG_ORIENTED, 0.0f, xLong, xTurned,
         {Kelto_Vector_3(2, 2, 0)}, {true}},
    };
    u32 uGuid = 12050;
    for (const RangeCase& rxCase : axCases)
    {
        SCOPED_TRACE(rxCase.szName);
        Kelto_Phonon* px = Make(uGuid, Simple(rxCase.szName, rxCase.bLooping), rxCase.uFlags);
        px->m_fSecondaryRadius = rxCase.fKeepRadius;
        px->m_xBoxHalfExtents = rxCase.xHalfExtents;
        px->m_xOrientation = rxCase.xOrientation;
        Phonons::FinishPhonon(*px);
        if (!(rxCase.uFlags & uSTART))
            px->Disable();
        for (size_t u = 0; u < rxCase.axListener.size(); ++u)
        {
            StepAt(rxCase.axListener[u]);
            EXPECT_EQ(rxCase.abPlaying[u], px->IsSoundPlaying()) << "update " << u;
        }
        EXPECT_TRUE(Phonons::RemovePhonon(px));
        EXPECT_EQ(nullptr, Phonons::Find(uGuid));
        ++uGuid;
    }
}

TEST_P(PhononTest, OneShotPlaysOncePerTrigger)
{
    Kelto_Phonon* px = Make(12060, Simple("oneshot"), 0);
    PlaceListener(Kelto_Vector_3(0, 0, 0));
    // Loaded disabled: the updates clear the creation's trigger, so enabling alone stays silent.
    Step();
    Step();
    px->Enable();
    Step();
    EXPECT_FALSE(px->IsSoundPlaying());
    px->Trigger();
    Step();
    ASSERT_TRUE(px->IsSoundPlaying());
    const s32 iHandle = px->GetSoundHandle();

    // A trigger while it plays is dropped, not kept for later.
    px->Trigger();
    Step();
    EXPECT_EQ(iHandle, px->GetSoundHandle());
    EndVoices();
    Step();
    EXPECT_FALSE(px->IsSoundPlaying());
    EXPECT_FALSE(px->HasValidSoundHandle());
    Step();
    EXPECT_FALSE(px->IsSoundPlaying());
}

TEST_P(PhononTest, RetriggerNeedsLeavingAndTheDelay)
{
    Kelto_Phonon* px = Make(12061, Simple("retrigger"), KELTO_PHONON_FLAG_START_ENABLED | KELTO_PHONON_FLAG_RETRIGGER);
    px->m_fValueB = 3.0f;
    const Kelto_Vector_3 xIn(1, 0, 0), xOut(30, 0, 0);
    StepAt(xIn, 0.1f); // the creation's trigger
    ASSERT_TRUE(px->IsSoundPlaying());
    float fStart = px->m_fLastStartTime;
    EndVoices();
    // Staying in range never re-triggers.
    StepFor(xIn, 5.0f);
    EXPECT_EQ(fStart, px->m_fLastStartTime);
    EXPECT_FALSE(px->IsSoundPlaying());
    // Out and back more than 3 s after the start: re-armed, then re-triggered.
    StepAt(xOut, 0.1f);
    StepAt(xIn, 0.1f);
    EXPECT_TRUE(px->IsSoundPlaying());
    EXPECT_LT(fStart, px->m_fLastStartTime);
    fStart = px->m_fLastStartTime;
    EndVoices();
    // Out and back within 3 s: neither re-armed nor re-triggered, even once the delay is over.
    StepFor(xIn, 1.0f);
    StepAt(xOut, 0.1f);
    StepFor(xIn, 4.0f);
    EXPECT_EQ(fStart, px->m_fLastStartTime);
    EXPECT_FALSE(px->IsSoundPlaying());

    // A trigger within the delay only enables.
    px->Disable();
    px->m_fLastStartTime = Kelto_Timers::GetRealTime();
    px->Trigger();
    EXPECT_TRUE(px->IsEnabled());
    EXPECT_FALSE(px->IsTriggerPending());
    StepFor(xIn, 3.1f);
    px->Trigger();
    EXPECT_TRUE(px->IsTriggerPending());
}

TEST_P(PhononTest, DisablingStopsAndResetEmpties)
{
    Kelto_Phonon* px = Make(12062, Simple("loop", true), KELTO_PHONON_FLAG_START_ENABLED);
    Kelto_Phonon* pxOther = Make(12063, Simple("loop2", true), KELTO_PHONON_FLAG_START_ENABLED);
    StepAt(Kelto_Vector_3(0, 0, 0));
    ASSERT_TRUE(px->IsSoundPlaying());
    ASSERT_TRUE(pxOther->IsSoundPlaying());
    px->Disable();
    Step();
    EXPECT_FALSE(px->HasValidSoundHandle());
    EXPECT_TRUE(pxOther->IsSoundPlaying());

    const s32 iHandle = pxOther->GetSoundHandle();
    Phonons::CreatePhonon(150000);
    Phonons::CreatePhonon(250000);
    ASSERT_TRUE(SoundEvents::IsEventPlaying(iHandle));
    Phonons::Reset();
    // The stopped instances fade out and give their handles back.
    Frames(50);
    EXPECT_EQ(0u, ActiveHandles());
    EXPECT_EQ(0, Phonons::GetNumberOfPhonons());
    EXPECT_EQ(nullptr, Phonons::Find(12063));
    EXPECT_EQ(100000u, Phonons::GetLowCounter());
    EXPECT_EQ(200000u, Phonons::GetHighCounter());
}

TEST_P(PhononTest, GuidCounters)
{
    ASSERT_NE(nullptr, Phonons::CreatePhonon(150000));
    EXPECT_EQ(150001u, Phonons::GetLowCounter());
    EXPECT_EQ(150001u, Phonons::CreatePhononWithNewGuid(false)->GetGuid());
    ASSERT_NE(nullptr, Phonons::CreatePhonon(250000));
    EXPECT_EQ(150002u, Phonons::GetLowCounter());
    EXPECT_EQ(250001u, Phonons::AllocateGuid(true));

    Kelto_Phonon* pxUnregistered = Phonons::CreatePhonon(KELTO_PHONON_GUID_UNREGISTERED);
    ASSERT_NE(nullptr, pxUnregistered);
    EXPECT_EQ(150002u, pxUnregistered->GetGuid());
    EXPECT_TRUE(m_xAsserts.Has("Guid should have been assigned already"));

    Kelto_Phonon* pxFirst = Phonons::CreatePhonon(12064);
    pxFirst->m_fMaximumDistance = 7.0f;
    EXPECT_EQ(nullptr, Phonons::CreatePhonon(12064));
    EXPECT_TRUE(m_xAsserts.Has("probably duplicate phonon guid"));
    EXPECT_EQ(pxFirst, Phonons::Find(12064));
    EXPECT_EQ(7.0f, pxFirst->m_fMaximumDistance);

    // The sound controllers find the same records.
    Phonons::InstallForSoundControllers();
    Kelto_SoundController_PhononSystem* pxControllers = Kelto_SoundController_PhononSystem::GetInstance();
    ASSERT_NE(nullptr, pxControllers);
    EXPECT_EQ(pxFirst, pxControllers->Find(12064));
    pxControllers->Trigger(*pxFirst);
    EXPECT_TRUE(pxFirst->IsEnabled());
    Phonons::UninstallForSoundControllers();
    EXPECT_EQ(nullptr, Kelto_SoundController_PhononSystem::GetInstance());
}

// Every instance taken: the looping phonon left without one asks again each update, but its
// reports, and the sound events' run-out report, are written only a few times; the start that
// failed leaves no sound to play, which is not said again as an unexpected handle.
TEST_P(PhononTest, RunningOutOfInstancesIsReportedAFewTimes)
{
    Kelto_SoundEvent* pxLoop = Simple("crowd", true);
    for (u32 u = 0; u < uKELTO_SOUND_EVENT_MAX_INSTANCES + 1; ++u)
        Make(100000 + u, pxLoop, KELTO_PHONON_FLAG_START_ENABLED);
    for (int i = 0; i < 40; ++i)
        StepAt(Kelto_Vector_3(0, 0, 0));
    EXPECT_EQ(uKELTO_SOUND_EVENT_MAX_INSTANCES, ActiveHandles());
    const size_t uFailed = m_xAsserts.Count("Failed to create sound for phonon.");
    const size_t uRunOut = m_xAsserts.Count("ran out of event instances to allocate");
    EXPECT_GE(uFailed, 1u);
    EXPECT_LT(uFailed, 10u);
    EXPECT_GE(uRunOut, 1u);
    EXPECT_LT(uRunOut, 10u);
    EXPECT_EQ(m_xAsserts.Count("unexpected handle"), 0u);
}

INSTANTIATE_TEST_SUITE_P(Phonons, PhononTest, ::testing::Values(true), PlatformName);
} // namespace
} // namespace kelto_soundevent_test
