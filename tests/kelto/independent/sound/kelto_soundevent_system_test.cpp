/*
 * Checks the public calls of the sound event system: which plays are refused, who owns a handle
 * and when it is freed, instance limits, fades, the pools, and the reports sent to a callback.
 * Most cases play into a handle, step the frames and count the active handles. A handle passed to
 * PlayEvent belongs to the caller until StopEvent or FinishWithHandle clears it, while a play
 * without one is freed by the update after its sound ends. The callback writes to a static list
 * that is cleared before each test.
 */
#include "kelto/independent/sound/kelto_soundevent_system.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/kelto/independent/sound/kelto_soundevent_testfixture.h"

using kelto_soundevent_test::SoundEventTest;
using kelto_soundevent_test::SoundEvents;

namespace
{
// One call of the report callback, together with the game time and the number of active handles at
// that moment. Neither could be recovered once the test goes on.
struct HeardSound
{
    s32 iGuid;
    bool bPositioned;
    u32 uReportValue;
    f32 fOuterDistance;
    f32 fGameTime;
    u32 uActiveHandles;
};
// The callback is a plain function and can't reach the fixture, so the list is static. It outlives
// each test and has to be cleared.
std::vector<HeardSound>& SystemTestHeard()
{
    static std::vector<HeardSound> s_ax;
    return s_ax;
}
void SystemTestHear(s32 iGuid, const Kelto_Vector_3* pxPosition, u32 uReportValue, f32 fOuterDistance)
{
    u32 uActive = 0;
    // Read inside the callback, so a report sent in the middle of an update shows the handles as
    // they are then.
    SoundEvents::GetActiveEventCounts(&uActive, nullptr);
    SystemTestHeard().push_back({iGuid, pxPosition != nullptr, uReportValue, fOuterDistance, Kelto_Timers::GetGameTime(), uActive});
}

class SoundEventSystemTest : public SoundEventTest
{
protected:
    void SetUp() override
    {
        SoundEventTest::SetUp();
        // Also drops reports that were sent while the base fixture set itself up.
        SystemTestHeard().clear();
    }
};
} // namespace

TEST_P(SoundEventSystemTest, PlayRequestsThatCannotPlayAreReported)
{
    Kelto_SoundEvent* pxLoop = Simple("Loop", true);
    // Nobody could ever stop such a sound, so it is refused and takes no handle.
    SoundEvents::PlayEvent(pxLoop, nullptr, nullptr);
    EXPECT_TRUE(m_xAsserts.Has("can't play looping events without keeping the handle"));
    EXPECT_EQ(ActiveHandles(), 0u);

    // Any value other than the invalid one: the refused play must overwrite it, so that the caller
    // isn't left with a handle it doesn't own.
    s32 iHandle = 5;
    SoundEvents::PlayEvent(nullptr, &iHandle, nullptr, 1.0f, 77);
    EXPECT_TRUE(m_xAsserts.Has("no event specified for sound event played for source guid 77"));
    EXPECT_EQ(iHandle, KELTO_INVALID_HANDLE);

    m_xAsserts.Clear();
    // Here the event is good. The old value is reported as a possible leak, but the sound plays
    // all the same and its new handle replaces the 123.
    iHandle = 123;
    SoundEvents::PlayEvent(pxLoop, &iHandle, nullptr);
    EXPECT_TRUE(m_xAsserts.Has("handle is already set, possible leak"));
    ASSERT_NE(iHandle, 123);
    ASSERT_NE(iHandle, KELTO_INVALID_HANDLE);
    EXPECT_TRUE(SoundEvents::IsEventPlaying(iHandle));
    EXPECT_TRUE(SoundEvents::IsEventEndless(iHandle));
    EXPECT_EQ(SoundEvents::GetEventHashID(iHandle), pxLoop->GetHashID());
    SoundEvents::StopEvent(&iHandle, 0.0f);
    EXPECT_EQ(iHandle, KELTO_INVALID_HANDLE);
    EXPECT_EQ(ActiveHandles(), 0u);
}

TEST_P(SoundEventSystemTest, APositionedOneShotOutOfRangeIsNotPlayedYetHeardWhenAsked)
{
    Kelto_SoundEvent* px = Simple("Far");
    px->m_fOuterRadius = 50.0f;
    px->m_uReportValue = 9;
    px->m_fOuterDistance = 40.0f;
    // 60 from the sound, outside its radius of 50. A one-shot is dropped in that case, while a
    // looping sound would be kept and culled.
    PlaceListener(Kelto_Vector_3(60.0f, 0.0f, 0.0f));
    const Kelto_Vector_3 xAt(0.0f, 0.0f, 0.0f);
    for (bool bReportSuppressed : {false, true})
    {
        SystemTestHeard().clear();
        SoundEvents::SetSoundReportCallback(&SystemTestHear, bReportSuppressed);
        s32 iHandle = KELTO_INVALID_HANDLE;
        SoundEvents::PlayEvent(px, &iHandle, &xAt, 1.0f, 31);
        EXPECT_EQ(iHandle, KELTO_INVALID_HANDLE);
        EXPECT_EQ(ActiveHandles(), 0u);
        // The sound is not played in either pass. The second argument of SetSoundReportCallback
        // decides whether it is still reported.
        ASSERT_EQ(SystemTestHeard().size(), bReportSuppressed ? 1u : 0u);
        if (bReportSuppressed)
        {
            EXPECT_EQ(SystemTestHeard()[0].iGuid, 31);
            EXPECT_TRUE(SystemTestHeard()[0].bPositioned);
            EXPECT_EQ(SystemTestHeard()[0].uReportValue, 9u);
            EXPECT_FLOAT_EQ(SystemTestHeard()[0].fOuterDistance, 40.0f);
        }
    }
    // A listener within the radius hears it played; a sound of no source (999) is never reported.
    PlaceListener(Kelto_Vector_3(49.0f, 0.0f, 0.0f));
    SystemTestHeard().clear();
    s32 iHandle = KELTO_INVALID_HANDLE;
    SoundEvents::PlayEvent(px, &iHandle, &xAt, 1.0f, 31);
    EXPECT_NE(iHandle, KELTO_INVALID_HANDLE);
    // Reporting of suppressed sounds is still on from the last pass of the loop, so range is not
    // why this play is missing from the list. It passes no source GUID.
    SoundEvents::PlayEvent(px, nullptr, &xAt);
    EXPECT_EQ(SystemTestHeard().size(), 1u);
    SoundEvents::StopEvent(&iHandle, 0.0f);
}

TEST_P(SoundEventSystemTest, InstanceLimitsOverASharedGroup)
{
    const struct
    {
        u32 uBehaviour;
        f32 fTimeScale;
        // In the order of the plays: whether each of the three is still playing once the third has
        // been asked for.
        bool abPlaying[3];
    } axCases[] = {
        {0, 1.0f, {false, true, true}},  // the oldest goes
        {0, 4.0f, {false, true, true}},  // whatever the time scale
        {1, 1.0f, {true, true, false}},  // the new one is refused
        {2, 1.0f, {true, false, true}},  // the farthest from the listener goes
    };
    Kelto_SoundEvent* pxA = Simple("LimitA");
    Kelto_SoundEvent* pxB = Simple("LimitB");
    for (Kelto_SoundEvent* px : {pxA, pxB})
    {
        // The group replaces the event's own hash as the key of the count, so plays of A and B
        // fill the same two places.
        px->m_uInstanceGroup = 0x51A7B0BAu;
        px->m_uMaxInstances = 2;
    }
    // With behaviour 2 the second sound gives way, at 20 the farthest of the three, although the
    // first is older.
    const Kelto_Vector_3 axAt[3] = {Kelto_Vector_3(1, 0, 0), Kelto_Vector_3(20, 0, 0), Kelto_Vector_3(5, 0, 0)};
    for (const auto& c : axCases)
    {
        SCOPED_TRACE(::testing::Message() << "behaviour " << c.uBehaviour << ", time scale " << c.fTimeScale);
        Kelto_Timers::SetGameTimeScale(c.fTimeScale);
        m_xClock.StepFrames(10, 0.1f);
        pxA->m_uLimitBehaviour = pxB->m_uLimitBehaviour = c.uBehaviour;
        s32 aiHandles[3] = {KELTO_INVALID_HANDLE, KELTO_INVALID_HANDLE, KELTO_INVALID_HANDLE};
        // The clock moves between the plays, the instances are not updated.
        for (u32 u = 0; u < 3; ++u)
        {
            SoundEvents::PlayEvent(u == 1 ? pxB : pxA, &aiHandles[u], &axAt[u]);
            m_xClock.StepFrames(1, 0.1f);
        }
        EXPECT_EQ(SoundEvents::GetInstanceCount(0x51A7B0BAu), 2u);
        // A sound pushed out leaves its owner's handle as it was, so the state has to be asked
        // for. A refused play never gets a handle, which the check after the loop tells apart.
        for (u32 u = 0; u < 3; ++u)
            EXPECT_EQ(SoundEvents::IsEventPlaying(aiHandles[u]), c.abPlaying[u]) << u;
        EXPECT_EQ(aiHandles[2] != KELTO_INVALID_HANDLE, c.abPlaying[2]);
        // The owner of a sound that was pushed out must still give its handle back. Without this
        // the active handles would not come down to zero.
        for (s32& ri : aiHandles)
            SoundEvents::StopEvent(&ri, 0.0f);
        EXPECT_EQ(SoundEvents::GetInstanceCount(0x51A7B0BAu), 0u);
        EXPECT_EQ(ActiveHandles(), 0u);
    }
    // No limit of its own: the default one.
    pxA->m_uMaxInstances = 0;
    pxA->m_uLimitBehaviour = 1;
    SoundEvents::SetDefaultMaxInstances(1);
    s32 aiHandles[2] = {KELTO_INVALID_HANDLE, KELTO_INVALID_HANDLE};
    SoundEvents::PlayEvent(pxA, &aiHandles[0], nullptr);
    SoundEvents::PlayEvent(pxA, &aiHandles[1], nullptr);
    EXPECT_NE(aiHandles[0], KELTO_INVALID_HANDLE);
    EXPECT_EQ(aiHandles[1], KELTO_INVALID_HANDLE);
    SoundEvents::StopEvent(&aiHandles[0], 0.0f);
}

TEST_P(SoundEventSystemTest, FireAndForgetFreesItsHandleOwnedKeepsIt)
{
    Kelto_SoundEvent* px = Simple("Shot");
    SoundEvents::PlayEvent(px, nullptr, nullptr);
    s32 iOwned = KELTO_INVALID_HANDLE;
    SoundEvents::PlayEvent(px, &iOwned, nullptr);
    EXPECT_EQ(ActiveHandles(), 2u);
    EXPECT_TRUE(SoundEvents::IsEventPlaying(iOwned));
    // Where there are no voices nothing holds the one-shots up, and they end in the next update.
    if (Voiced())
    {
        // Voices play until their buffers end.
        Frames(3);
        EXPECT_EQ(ActiveHandles(), 2u);
        EndVoices();
    }
    Frame();
    // Both sounds have ended. The update frees the handle nobody owns and keeps the other, however
    // many frames follow, until its owner lets go.
    EXPECT_EQ(ActiveHandles(), 1u);
    EXPECT_FALSE(SoundEvents::IsEventPlaying(iOwned));
    Frames(5);
    EXPECT_EQ(ActiveHandles(), 1u);
    SoundEvents::FinishWithHandle(&iOwned);
    EXPECT_EQ(iOwned, KELTO_INVALID_HANDLE);
    Frame();
    EXPECT_EQ(ActiveHandles(), 0u);
    EXPECT_EQ(m_xAsserts.Count(), 0u) << m_xAsserts.Text();
}

// A play's factor starts at 1.0, takes what its owner sets, stays with the play once the handle is let go,
// and a later play on the same instance starts again from 1.0; a handle not active takes nothing.
TEST_P(SoundEventSystemTest, APlaysFactorIsItsOwnUntilThePlayEnds)
{
    Kelto_SoundEvent* px = Simple("Beat");
    s32 iHandle = KELTO_INVALID_HANDLE;
    SoundEvents::PlayEvent(px, &iHandle, nullptr);
    ASSERT_NE(iHandle, KELTO_INVALID_HANDLE);
    // FinishWithHandle and StopEvent clear the caller's variable, so a copy is needed to look at
    // the instance afterwards.
    const s32 iHeld = iHandle;
    EXPECT_EQ(SoundEvents::GetInstance(iHeld)->GetFactor(), 1.0f);
    SoundEvents::SetHandleFactor(iHandle, 1.5f);
    EXPECT_EQ(SoundEvents::GetInstance(iHeld)->GetFactor(), 1.5f);
    // The owner lets go but the sound has not ended, so the instance and its factor stay until the
    // voice is done.
    SoundEvents::FinishWithHandle(&iHandle);
    ASSERT_NE(SoundEvents::GetInstance(iHeld), nullptr) << "a one-shot let go plays out";
    EXPECT_EQ(SoundEvents::GetInstance(iHeld)->GetFactor(), 1.5f);
    EndVoices();
    Frames(2);
    EXPECT_EQ(ActiveHandles(), 0u);

    // Checked before the calls below, which are meant to be reported.
    EXPECT_EQ(m_xAsserts.Count(), 0u) << m_xAsserts.Text();
    // Reported as the other setters report a handle that is not active.
    SoundEvents::SetHandleFactor(iHeld, 3.0f);
    SoundEvents::SetHandleFactor(KELTO_INVALID_HANDLE, 3.0f);
    // One past the last valid index. Together with a freed handle and the invalid one, this covers
    // the ways a handle can be not active.
    SoundEvents::SetHandleFactor(static_cast<s32>(uKELTO_SOUND_EVENT_MAX_INSTANCES), 3.0f);
    EXPECT_TRUE(m_xAsserts.Has("unexpected handle"));
    m_xAsserts.Clear();
    SoundEvents::PlayEvent(px, &iHandle, nullptr);
    ASSERT_EQ(iHandle, iHeld) << "the freed instance is the next one played";
    // The instance is the one that carried 1.5, so a factor that wasn't set again at the play
    // would show here.
    EXPECT_EQ(SoundEvents::GetInstance(iHandle)->GetFactor(), 1.0f);
    SoundEvents::StopEvent(&iHandle, 0.0f);
    EXPECT_EQ(m_xAsserts.Count(), 0u) << m_xAsserts.Text();
}

TEST_P(SoundEventSystemTest, LoopingPlaysUntilItsOwnerStopsItAndAOneShotEnds)
{
    Kelto_SoundEvent* pxLoop = Simple("Hum", true);
    Kelto_SoundEvent* pxShot = Simple("Click");
    s32 iLoop = KELTO_INVALID_HANDLE;
    s32 iShot = KELTO_INVALID_HANDLE;
    SoundEvents::PlayEvent(pxLoop, &iLoop, nullptr);
    SoundEvents::PlayEvent(pxShot, &iShot, nullptr);
    EndVoices();
    Frames(50);
    EXPECT_TRUE(SoundEvents::IsEventPlaying(iLoop));
    EXPECT_FALSE(SoundEvents::IsEventPlaying(iShot));
    const Kelto_SoundEvent_Controller* pxController = SoundEvents::GetInstance(iLoop)->GetFirstController(0);
    ASSERT_NE(pxController, nullptr);
    EXPECT_TRUE(pxController->GetFlags() & Kelto_SoundEvent_Controller::FLAG_LOOPING);
    EXPECT_NE(pxController->GetVoiceHandle(), KELTO_INVALID_HANDLE);
    // Only the loop's controller is left. The click gave its own back when it ended, although its
    // handle is still held.
    EXPECT_EQ(SoundEvents::GetNumControllersAllocated(), 1u);
    SoundEvents::StopEvent(&iLoop, 0.0f);
    SoundEvents::FinishWithHandle(&iShot);
    Frame();
    EXPECT_EQ(ActiveHandles(), 0u);
    EXPECT_EQ(SoundEvents::GetNumControllersAllocated(), 0u);

    // Letting go of a looping sound's handle stops it.
    SoundEvents::PlayEvent(pxLoop, &iLoop, nullptr);
    // The handle was the only means to stop the sound, so letting go is reported and ends it,
    // where a one-shot would play out.
    SoundEvents::FinishWithHandle(&iLoop);
    EXPECT_TRUE(m_xAsserts.Has("shouldn't finish with handle of looping event (Hum)"));
    Frame();
    EXPECT_EQ(ActiveHandles(), 0u);
}

TEST_P(SoundEventSystemTest, StopEventFadesForItsTimeAndClearsTheHandleAtOnce)
{
    Kelto_SoundEvent* px = Simple("Fading", true);
    s32 iHandle = KELTO_INVALID_HANDLE;
    SoundEvents::PlayEvent(px, &iHandle, nullptr);
    // StopEvent clears iHandle at once while the instance goes on fading, so the copy is the way
    // to reach it.
    const s32 iHeld = iHandle;
    SoundEvents::StopEvent(&iHandle, 0.5f);
    EXPECT_EQ(iHandle, KELTO_INVALID_HANDLE);
    Frames(4, 0.1f);
    EXPECT_EQ(ActiveHandles(), 1u);
    const Kelto_SoundEvent_Instance* pxInstance = SoundEvents::GetInstance(iHeld);
    ASSERT_NE(pxInstance, nullptr);
    // Four frames of 0.1 are 0.4 of the 0.5 seconds: 1 - 0.4 / 0.5 = 0.2.
    EXPECT_NEAR(pxInstance->GetFadeLevel(), 0.2f, 1e-4f);
    if (Voiced())
    {
        const s32 iVoice = pxInstance->GetFirstController(0)->GetVoiceHandle();
        EXPECT_NEAR(kelto_audio_test::FakePlatform::Voice(iVoice)->GetVolume(), 0.2f, 1e-4f);
    }
    // Brings the total to 0.6 seconds, past the fade, and the handle is freed without any further
    // call.
    Frames(2, 0.1f);
    EXPECT_EQ(ActiveHandles(), 0u);

    // A negative fade is the event's own fade-out.
    px->m_fFadeOutTime = 0.3f;
    SoundEvents::PlayEvent(px, &iHandle, nullptr);
    SoundEvents::StopEvent(&iHandle, -1.0f);
    Frames(2, 0.1f);
    EXPECT_EQ(ActiveHandles(), 1u);
    Frames(2, 0.1f);
    EXPECT_EQ(ActiveHandles(), 0u);
}

// Two fire-and-forget sounds end in one update: the second, ending after the first was
// released, plays its stop event, whose report (made before the stop event takes a handle)
// still counts the first's handle.
TEST_P(SoundEventSystemTest, AReleaseDuringTheUpdateWaitsForItsEnd)
{
    Kelto_SoundEvent* pxStop = Simple("Clunk");
    Kelto_SoundEvent* pxFirst = Simple("Door");
    pxFirst->m_uStopEvent = pxStop->GetHashID();
    Kelto_SoundEvent* pxSecond = Simple("Bell");
    SoundEvents::SetSoundReportCallback(&SystemTestHear, false);
    SoundEvents::PlayEvent(pxFirst, nullptr, nullptr, 1.0f, 61);
    SoundEvents::PlayEvent(pxSecond, nullptr, nullptr, 1.0f, 62);
    // The two plays were reported themselves. Without clearing, they would be counted with the
    // stop event.
    SystemTestHeard().clear();
    EndVoices();
    Frame();
    ASSERT_EQ(SystemTestHeard().size(), 1u);
    EXPECT_EQ(SystemTestHeard()[0].iGuid, 61);
    // Both sounds end in this update and neither handle has been given up yet. After the update
    // only the stop event's handle is left.
    EXPECT_EQ(SystemTestHeard()[0].uActiveHandles, 2u);
    EXPECT_EQ(ActiveHandles(), 1u);
}

TEST_P(SoundEventSystemTest, The301stSoundGetsNoHandleAndTheDumpIsWrittenOnce)
{
    Kelto_SoundEvent* px = Simple("Crowd", true);
    // Two more than there are instances, so the refusal happens twice and the single report and
    // dump can be told from one for each refusal.
    std::vector<s32> aiHandles(uKELTO_SOUND_EVENT_MAX_INSTANCES + 2, KELTO_INVALID_HANDLE);
    for (u32 u = 0; u < uKELTO_SOUND_EVENT_MAX_INSTANCES; ++u)
        SoundEvents::PlayEvent(px, &aiHandles[u], nullptr);
    EXPECT_EQ(ActiveHandles(), 300u);
    EXPECT_NE(aiHandles[299], KELTO_INVALID_HANDLE);
    // The first 300 all got a handle although the controllers ran out at 128, so a sound without a
    // controller still counts as a play. It is the instances that run out here.
    SoundEvents::PlayEvent(px, &aiHandles[300], nullptr);
    SoundEvents::PlayEvent(px, &aiHandles[301], nullptr);
    EXPECT_EQ(aiHandles[300], KELTO_INVALID_HANDLE);
    EXPECT_EQ(aiHandles[301], KELTO_INVALID_HANDLE);
    // A site reports once.
    EXPECT_EQ(m_xAsserts.Count("ran out of event instances to allocate"), 1u);
    const std::string sLog = kelto_soundevent_test::ReadSoundEventsLog();
    EXPECT_EQ(kelto_soundevent_test::CountOf(sLog, ">> Start dump of sound event instances"), 1u) << sLog;
    EXPECT_NE(sLog.find("[300] Crowd "), std::string::npos) << sLog;
    // The pool of 128 controllers ran out on the way.
    EXPECT_EQ(kelto_soundevent_test::CountOf(sLog, ">> Start dump of sound event controllers"), 1u);
    EXPECT_NE(sLog.find("128 sound-event controllers present:"), std::string::npos);
    EXPECT_NE(sLog.find("128/128 Event Controllers used"), std::string::npos);
    for (s32& ri : aiHandles)
        SoundEvents::StopEvent(&ri, 0.0f);
    // No frame has run since the stops: outside the update, a stop without a fade frees the handle
    // straight away.
    EXPECT_EQ(ActiveHandles(), 0u);
}

// Counted from its play, also for a sound out of every listener's range, whose controllers have
// not started: played well into the game, it is not reported at every move until its count
// catches up with the game's clock.
TEST_P(SoundEventSystemTest, AMovingSoundIsReportedEveryTwoSecondsFromItsPlay)
{
    for (const bool bOutOfRange : {false, true})
    {
        SCOPED_TRACE(bOutOfRange ? "out of range" : "in range");
        Kelto_SoundEvent* px = Simple(bOutOfRange ? "FarEngine" : "Engine", true);
        if (bOutOfRange)
            px->m_fOuterRadius = 5.0f;
        // True, so that the play out of range is reported at its start as well.
        SoundEvents::SetSoundReportCallback(&SystemTestHear, true);
        // Puts 4 seconds on the clock before the play. A count that began at 0 would be two
        // reports behind and send them at the first moves.
        Frames(40, 0.1f);
        SystemTestHeard().clear();
        const Kelto_Vector_3 xAt(bOutOfRange ? 100.0f : 1.0f, 0.0f, 0.0f);
        s32 iHandle = KELTO_INVALID_HANDLE;
        SoundEvents::PlayEvent(px, &iHandle, &xAt, 1.0f, 44);
        ASSERT_NE(iHandle, KELTO_INVALID_HANDLE);
        EXPECT_EQ(SoundEvents::GetInstance(iHandle)->IsRangeCulled(), bOutOfRange);
        const f32 fStart = Kelto_Timers::GetGameTime();
        // 70 frames of 0.1 are 7 seconds, which gives reports at 0, 2, 4 and 6 seconds: four in
        // all, the first from the play itself.
        for (int i = 0; i < 70; ++i)
        {
            Frame(0.1f);
            const Kelto_Vector_3 xMoved(xAt.x + static_cast<f32>(i), 0.0f, 0.0f);
            SoundEvents::SetEventPosition(iHandle, &xMoved);
        }
        ASSERT_EQ(SystemTestHeard().size(), 4u);
        for (u32 u = 0; u < 4; ++u)
        {
            EXPECT_EQ(SystemTestHeard()[u].iGuid, 44);
            // Reports are sent on a move, once per frame, so each may come up to one frame of 0.1
            // late. The rest is for rounding.
            EXPECT_NEAR(SystemTestHeard()[u].fGameTime - fStart, 2.0f * static_cast<f32>(u), 0.11f) << u;
        }
        // The last move had i = 69, and the position is kept for a culled sound too.
        EXPECT_TRUE(
            SoundEvents::GetInstance(iHandle)->GetPosition().IsWithinDistanceSquared(xAt + Kelto_Vector_3(69, 0, 0), 1e-6f));
        SoundEvents::StopEvent(&iHandle, 0.0f);
    }
}

// A start event and its report name the source of the sound that played it, not the previous
// user of the instance.
TEST_P(SoundEventSystemTest, AStartEventHasTheSourceOfItsSound)
{
    Kelto_SoundEvent* pxStart = Simple("Spark");
    Kelto_SoundEvent* pxMain = Simple("Torch", true);
    pxMain->m_uStartEvent = pxStart->GetHashID();
    s32 iHandle = KELTO_INVALID_HANDLE;
    // Leaves an instance behind that was last used with source 111. The start event below must not
    // take that number over.
    SoundEvents::PlayEvent(pxStart, &iHandle, nullptr, 1.0f, 111);
    SoundEvents::StopEvent(&iHandle, 0.0f);
    SoundEvents::SetSoundReportCallback(&SystemTestHear, false);
    SoundEvents::PlayEvent(pxMain, &iHandle, nullptr, 1.0f, 222);
    // One report for the main sound and one for its start event, both naming 222.
    ASSERT_EQ(SystemTestHeard().size(), 2u);
    EXPECT_EQ(SystemTestHeard()[0].iGuid, 222);
    EXPECT_EQ(SystemTestHeard()[1].iGuid, 222);
    const s32 iChild = SoundEvents::GetInstance(iHandle)->GetChildHandle();
    ASSERT_NE(iChild, KELTO_INVALID_HANDLE);
    EXPECT_EQ(SoundEvents::GetInstance(iChild)->GetSourceGuid(), 222);
    SoundEvents::StopEvent(&iHandle, 0.0f);
    EXPECT_EQ(ActiveHandles(), 0u);
}

TEST_P(SoundEventSystemTest, BeforeInitialiseAndAtShutdown)
{
    // The fixture has the system running, so it is shut down first to get the state before
    // Initialise.
    SoundEvents::Shutdown();
    m_xAsserts.Clear();
    Kelto_SoundEvent* px = Simple("Early");
    // A set handle must come back invalid even though nothing can be played, so a caller never
    // holds a handle from a system that is down.
    s32 iHandle = 7;
    SoundEvents::PlayEvent(px, &iHandle, nullptr);
    EXPECT_EQ(iHandle, KELTO_INVALID_HANDLE);
    EXPECT_FALSE(SoundEvents::IsEventPlaying(0));
    // Without a system the queries give neutral values: no hash, full volume and no distance.
    EXPECT_EQ(SoundEvents::GetEventHashID(0), 0u);
    EXPECT_FLOAT_EQ(SoundEvents::GetEventVolume(0), 1.0f);
    EXPECT_FLOAT_EQ(SoundEvents::GetEventMaxDistance(0), 0.0f);
    iHandle = 3;
    SoundEvents::FinishWithHandle(&iHandle);
    EXPECT_EQ(iHandle, KELTO_INVALID_HANDLE);
    SoundEvents::Update();
    EXPECT_EQ(ActiveHandles(), 0u);
    // Comes from the 7 passed to PlayEvent above: the handle is checked even when there is no
    // system.
    EXPECT_TRUE(m_xAsserts.Has("handle is already set, possible leak"));

    // An owned sound left at shutdown is reported and stopped.
    SoundEvents::Initialise();
    px = Simple("Left");
    iHandle = KELTO_INVALID_HANDLE;
    SoundEvents::PlayEvent(Simple("LeftLoop", true), &iHandle, nullptr);
    // Cleared after the play, so that the reports found below come from Reset.
    m_xAsserts.Clear();
    SoundEvents::Reset();
    EXPECT_TRUE(m_xAsserts.Has("event LeftLoop still has outstanding handle"));
    EXPECT_TRUE(m_xAsserts.Has("external sound event handles remain at Reset()"));
    EXPECT_EQ(ActiveHandles(), 0u);
    SoundEvents::Initialise();
    // Reset stops the sounds but leaves the system initialised, so a second Initialise without a
    // Shutdown is reported.
    EXPECT_TRUE(m_xAsserts.Has("already initialised"));
}

INSTANTIATE_TEST_SUITE_P(Platforms, SoundEventSystemTest, ::testing::Bool(), kelto_soundevent_test::PlatformName);
