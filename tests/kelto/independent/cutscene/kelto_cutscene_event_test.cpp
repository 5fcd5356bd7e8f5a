/*
 * Plays small cutscenes on a test-driven clock and checks when their events fire and what each
 * firing changes. Add parks new events in m_apxEvents, Play hands that list to the cutscene and
 * starts it at 0, and UpdateTo then moves Timer to a given time. The logging subclasses write into
 * vectors owned by the test body, so a log has to outlive every update that can fire its event.
 * Fields of an event are set through the pointer Add returns, mostly before Play. Later tests
 * cover time scale, static messages, captions and the event factory.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/cutscene/kelto_cutscene.h"
#include "kelto/independent/cutscene/kelto_cutscene_actor.h"
#include "kelto/independent/cutscene/kelto_cutscene_event.h"
#include "kelto/independent/cutscene/kelto_cutscene_event_presentation.h"
#include "kelto/independent/cutscene/kelto_cutscene_system.h"
#include "kelto/independent/entity/kelto_staticmessageblock.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/entity/triggers/kelto_triggers_test_support.h"

using namespace kelto_triggers_test;

namespace
{
// An actor whose animation flags the test sets.
class FlagsActor : public Kelto_Cutscene_Actor
{
public:
    void Reset() override {}
    void Stop() override {}
    void Update(f32) override {}
    bool IsCamera() const override { return false; }
    bool GetBoundingBox(Kelto_Bounding_Box&) override { return false; }
    f32 GetEndTime() const override { return 0.0f; }
    u32 GetActorID() const override { return 11450; }
    const char* GetActorName() const override { return "Trigger"; }
    // An event with this actor as its trigger compares the value with its m_uTriggerMask, so
    // changing m_uFlags between two updates is enough to start or hold back a firing.
    u32 GetAnimationFlags() const override { return m_uFlags; }
    u32 m_uFlags = 0;
};

// Keeps the cutscene timer of each firing.
class LoggingMarker : public Kelto_Cutscene_Event
{
public:
    LoggingMarker(Kelto_Cutscene* pxCutscene, f32 fTime, std::vector<std::pair<f32, f32>>* paxLog)
        : Kelto_Cutscene_Event(KCET_Marker, pxCutscene), m_paxLog(paxLog)
    {
        // Set in the body because the member belongs to the base class and cannot appear in this
        // constructor's initialiser list.
        m_fTriggerTime = fTime;
    }
    void Fire(Kelto_Cutscene* pxCutscene) override
    {
        // The first value is the authored time, which tells the markers apart in a shared log; the
        // second is the clock at the firing. An event authored at 1.0 but reached by an update to
        // 2.0 logs {1.0, 2.0}.
        m_paxLog->push_back({m_fTriggerTime, pxCutscene->Timer});
        Kelto_Cutscene_Event::Fire(pxCutscene);
    }
    std::vector<std::pair<f32, f32>>* m_paxLog;
};

// Logs the clock of each loop and then runs the real loop back, so its re-arming of other events
// stays under test.
class LoggingLoopBack : public Kelto_Cutscene_Event_LoopBack
{
public:
    LoggingLoopBack(Kelto_Cutscene* pxCutscene, f32 fTime, f32 fLength, std::vector<f32>* pafLog)
        : Kelto_Cutscene_Event_LoopBack(pxCutscene), m_pafLog(pafLog)
    {
        m_fTriggerTime = fTime;
        m_fLoopLength = fLength;
    }
    void Fire(Kelto_Cutscene* pxCutscene) override
    {
        m_pafLog->push_back(pxCutscene->Timer);
        Kelto_Cutscene_Event_LoopBack::Fire(pxCutscene);
    }
    std::vector<f32>* m_pafLog;
};

// Stands in for the game's hook and keeps each scale it is sent, in order, including the one sent
// when the cutscene stops.
class RecordingTimeScale : public Kelto_Cutscene_TimeScaleHook
{
public:
    explicit RecordingTimeScale(std::vector<f32>* pafSeen) : m_pafSeen(pafSeen) {}
    void SetTimeScale(f32 fScale) override { m_pafSeen->push_back(fScale); }
    std::vector<f32>* m_pafSeen;
};

// A server machine with the level's message table; the cutscene is played by the test.
class CutsceneEventTest : public TriggerFixture
{
protected:
    void SetUp() override
    {
        // Read before the base SetUp, so that it tells what this test found and not what the
        // fixture brought up. TearDown shuts the lists down only if they were down here.
        m_bClassifiedListsWereUp = Kelto_ClassifiedList_System::IsInitialised();
        TriggerFixture::SetUp();
        m_pxCutscene = std::make_unique<Kelto_Cutscene>(Kelto_String("TestLevel49_Events"));
        m_pxCutscene->Flags = 0;
    }
    void TearDown() override
    {
        m_pxCutscene.reset();
        // A recording hook points at a vector local to a test body, which no longer exists at this
        // point, so the hook must not stay installed for the next test.
        Kelto_Cutscene_System::SetTimeScaleHook(nullptr);
        Kelto_Cutscene_System::Reset();
        TriggerFixture::TearDown();
        if (!m_bClassifiedListsWereUp)
            Kelto_ClassifiedList_System::Shutdown();
    }
    // Takes ownership and returns the same object with its own type. The pointer stays good after
    // Play, because moving a unique_ptr does not move the event it owns.
    template <class T> T* Add(T* px)
    {
        m_apxEvents.emplace_back(px);
        return px;
    }
    // Hands the events made so far to the cutscene and plays it from 0.
    void Play()
    {
        // The new list replaces the cutscene's old one. Calling this helper twice without an Add
        // between would therefore play no events; to replay the same ones, call Play on the
        // cutscene itself.
        m_pxCutscene->SetEvents(std::move(m_apxEvents));
        // A moved-from vector is valid but its content is unspecified, so it is emptied before the
        // next Add.
        m_apxEvents.clear();
        m_pxCutscene->Play(false);
    }
    // Update takes a step, not a time: with Timer at 1.5, a target of 1.99 gives a step of 0.49.
    // Naming the current time gives a step of zero, which still runs an update.
    void UpdateTo(f32 fTime) { m_pxCutscene->Update(fTime - m_pxCutscene->Timer); }
    // Makes an event with a single message to RECORDER, so one sent event shows up as one arrival.
    // The pointer is returned so that a test can still change flags.
    Kelto_Cutscene_Event_StaticMessages* MessagesEvent(f32 fTime, f32 fDelay)
    {
        Kelto_Cutscene_Event_StaticMessages* px = Add(new Kelto_Cutscene_Event_StaticMessages(m_pxCutscene.get()));
        px->m_fTriggerTime = fTime;
        Kelto_StaticMessage x;
        x.m_usID = FIRST_EVENT_MESSAGE;
        x.m_uTargetGuid = RECORDER;
        x.m_fDelay = fDelay;
        px->GetMessages().AddMessage(x);
        return px;
    }

    bool m_bClassifiedListsWereUp = false;
    std::unique_ptr<Kelto_Cutscene> m_pxCutscene;
    std::vector<std::unique_ptr<Kelto_Cutscene_Event>> m_apxEvents;
};
} // namespace

TEST_F(CutsceneEventTest, TimeDrivenEventsFireOnceInTheFirstUpdateThatReachesThemInArrayOrder)
{
    std::vector<std::pair<f32, f32>> axLog;
    Kelto_Cutscene* c = m_pxCutscene.get();
    Add(new LoggingMarker(c, 2.0f, &axLog));
    Play();
    // 1.99 stops just short, 2.0 lands on the trigger time and must already fire, and the two
    // later steps would show a second firing.
    for (f32 t : {1.5f, 1.99f, 2.0f, 2.5f, 4.0f})
        UpdateTo(t);
    ASSERT_EQ(axLog.size(), 1u);
    EXPECT_EQ(axLog[0].second, 2.0f);

    // Stored 1.0, 0.5, 1.5: one update to 2.0 fires all three in the stored order.
    axLog.clear();
    // All three are passed in one step, so only their place in the list can decide the order. The
    // marker at 2.0 from the first part would add a fourth entry if it were still in the cutscene.
    Add(new LoggingMarker(c, 1.0f, &axLog));
    Add(new LoggingMarker(c, 0.5f, &axLog));
    Add(new LoggingMarker(c, 1.5f, &axLog));
    Play();
    UpdateTo(2.0f);
    ASSERT_EQ(axLog.size(), 3u);
    EXPECT_EQ(axLog[0].first, 1.0f);
    EXPECT_EQ(axLog[1].first, 0.5f);
    EXPECT_EQ(axLog[2].first, 1.5f);
    // A new play re-arms them.
    axLog.clear();
    // Play of the cutscene, not the helper, so the same three events stay in place. An update to
    // 1.2 then reaches 1.0 and 0.5 but not 1.5.
    c->Play(false);
    UpdateTo(1.2f);
    EXPECT_EQ(axLog.size(), 2u);
}

TEST_F(CutsceneEventTest, VariantDisabledAndAdvancingEventsCountAsTriggeredWithoutEffect)
{
    const struct Case
    {
        // A variant picks one bit of the mask, counted from 1: variant 3 is bit 2, or 0x4, so
        // 0xFFFFFFFB is every variant but that one. Variant 0 belongs to no bit and fires even
        // with an empty mask. Variant 33 lands on bit 0, as variant 1 does.
        u32 uVariant;
        u32 uFlags;
        u32 uVariantMask;
        bool bAdvance;
        bool bFires;
    } axCases[] = {
        {3, 0, 0x4, false, true},
        {3, 0, 0xFFFFFFFBu, false, false},
        {0, 0, 0, false, true},
        {33, 0, 0x1, false, true}, // the variant number wraps at 32
        {0, Kelto_Cutscene_Event::FLAG_DISABLED, 0xFFFFFFFFu, false, false},
        {0, Kelto_Cutscene_Event::FLAG_NOT_ON_REFRESH, 0xFFFFFFFFu, true, false},
        {0, Kelto_Cutscene_Event::FLAG_NOT_ON_REFRESH, 0xFFFFFFFFu, false, true},
        {0, 0, 0xFFFFFFFFu, true, true},
    };
    for (const Case& k : axCases)
    {
        std::vector<std::pair<f32, f32>> axLog;
        LoggingMarker* px = Add(new LoggingMarker(m_pxCutscene.get(), 1.0f, &axLog));
        px->m_uVariant = k.uVariant;
        px->m_uFlags = k.uFlags;
        Play();
        // Given after Play and before the first update: the mask counts when the event comes due,
        // not when the play starts.
        m_pxCutscene->EventVariantMask = k.uVariantMask;
        if (k.bAdvance)
            m_pxCutscene->AdvanceToTime(3.0f);
        else
            UpdateTo(3.0f);
        // Ordinary updates after the trigger time has gone by. An event that was passed over must
        // not fire late here.
        UpdateTo(4.0f);
        UpdateTo(9.0f);
        EXPECT_EQ(axLog.size(), k.bFires ? 1u : 0u) << k.uVariant << " " << k.uFlags << " " << k.bAdvance;
        // Triggered means dealt with for this play and holds in every case; HasFired tells whether
        // the event really took effect.
        EXPECT_TRUE(px->IsTriggered()) << k.uVariant << " " << k.uFlags;
        EXPECT_EQ(px->HasFired(), k.bFires) << k.uVariant << " " << k.uFlags;
    }
}

TEST_F(CutsceneEventTest, ATriggerActorEventFiresWhileTheFlagsMatchAndRearmsOnlyPastItsInterval)
{
    // The cutscene takes ownership below, while this pointer stays behind to change the flags
    // during the play.
    FlagsActor* pxActor = new FlagsActor();
    std::vector<std::unique_ptr<Kelto_Cutscene_Actor>> apxActors;
    apxActors.emplace_back(pxActor);
    m_pxCutscene->SetActors(std::move(apxActors));
    std::vector<std::pair<f32, f32>> axLog;
    LoggingMarker* px = Add(new LoggingMarker(m_pxCutscene.get(), 1.0f, &axLog));
    // With a trigger actor the event no longer waits for its time. The 1.0 given above becomes the
    // gap between firings instead, which is why it can fire at 0.75.
    px->m_pxTriggerActor = pxActor;
    // One shared bit is enough: 0x1 & 0x6 is 0 and holds the event back, while 0x4 & 0x6 is not 0
    // and fires it.
    px->m_uTriggerMask = 0x6;
    Play();
    pxActor->m_uFlags = 0x1;
    UpdateTo(0.5f);
    EXPECT_TRUE(axLog.empty());
    pxActor->m_uFlags = 0x4;
    UpdateTo(0.75f);
    ASSERT_EQ(axLog.size(), 1u);
    // The clock at the firing plus the interval: 0.75 + 1.0.
    EXPECT_EQ(px->GetNextTriggerTime(), 1.75f);
    // At its next trigger time exactly it stays triggered; past it, it re-arms, and fires in
    // the update after.
    UpdateTo(1.75f);
    // A step of zero at exactly 1.75. The flags still match, so only the interval keeps the event
    // from firing again.
    UpdateTo(1.75f);
    EXPECT_EQ(axLog.size(), 1u);
    EXPECT_TRUE(px->IsTriggered());
    UpdateTo(1.8f);
    EXPECT_FALSE(px->IsTriggered());
    EXPECT_EQ(axLog.size(), 1u);
    UpdateTo(1.9f);
    ASSERT_EQ(axLog.size(), 2u);
    EXPECT_EQ(axLog[1].second, 1.9f);
}

TEST_F(CutsceneEventTest, ALoopBackReplaysItsStretchEveryLoopLength)
{
    std::vector<std::pair<f32, f32>> axLog;
    std::vector<f32> afLoops;
    Kelto_Cutscene* c = m_pxCutscene.get();
    Add(new LoggingMarker(c, 5.0f, &axLog));
    Add(new LoggingMarker(c, 7.0f, &axLog));
    // The stretch is the loop length counted back from the trigger time, here 6.0 to 10.0, so it
    // holds the marker at 7.0 but not the one at 5.0. Each loop moves the marker and the loop
    // event on by 4.0: at 10.0 they go to 11.0 and 14.0.
    Add(new LoggingLoopBack(c, 10.0f, 4.0f, &afLoops));
    Play();
    // Whole-second steps land exactly on each new trigger time, so the logged clocks can be
    // compared for equality. The loop at 18.0 moves the next one to 22.0, past the last step.
    for (int i = 1; i <= 20; ++i)
        UpdateTo((f32)i);
    std::vector<f32> afAt7;
    // A loop changes the next trigger time and leaves m_fTriggerTime alone, so 7.0 still names
    // this marker after several loops.
    for (const std::pair<f32, f32>& x : axLog)
        if (x.first == 7.0f)
            afAt7.push_back(x.second);
    EXPECT_EQ(afAt7, (std::vector<f32>{7.0f, 11.0f, 15.0f, 19.0f}));
    EXPECT_EQ(afLoops, (std::vector<f32>{10.0f, 14.0f, 18.0f}));
    // The event before the stretch is untouched.
    EXPECT_EQ(axLog.front(), (std::pair<f32, f32>(5.0f, 5.0f)));
    EXPECT_EQ(std::count_if(axLog.begin(), axLog.end(), [](const std::pair<f32, f32>& x) { return x.first == 5.0f; }),
              1);
}

TEST_F(CutsceneEventTest, ALoopBackTakesItsLengthFromItsTargetAndRoundsLoopsHalfToEven)
{
    Kelto_Cutscene* c = m_pxCutscene.get();
    const struct Case
    {
        // Index into the event list, where 0 is the marker, as it is added first.
        s32 iTargetIndex;
        f32 fLength;
        f32 fMarkerTime;
        f32 fJumpTo;
        f32 fStoredLength;
        // Both events move by (rounded loops + 1) * length. On time at 8.0 that is one length, so
        // 6.5 becomes 8.5. At 13.0 it is (2 + 1) * 2 = 6, giving 12.5 for the marker and 14.0 for
        // the loop.
        f32 fMarkerNext;
        f32 fLoopNext;
    } axCases[] = {
        // The target at 3.0 from 8.0: length 5.
        {0, 0.0f, 3.0f, 8.0f, 5.0f, 8.0f, 13.0f},
        // An index past the events names none: the stored length stands.
        {7, 2.0f, 6.5f, 8.0f, 2.0f, 8.5f, 10.0f},
        {-1, 2.0f, 6.5f, 8.0f, 2.0f, 8.5f, 10.0f},
        // Fired late at 13.0: (13 - 8) / 2 = 2.5 loops are taken as 2 (halves up would give 16).
        {-1, 2.0f, 6.5f, 13.0f, 2.0f, 12.5f, 14.0f},
    };
    for (const Case& k : axCases)
    {
        std::vector<std::pair<f32, f32>> axLog;
        std::vector<f32> afLoops;
        LoggingMarker* pxMarker = Add(new LoggingMarker(c, k.fMarkerTime, &axLog));
        LoggingLoopBack* pxLoop = Add(new LoggingLoopBack(c, 8.0f, k.fLength, &afLoops));
        pxLoop->m_iTargetEventIndex = k.iTargetIndex;
        Play();
        // One step reaches both events. The marker stands first and fires first, then the loop
        // re-arms it in the same update, which is why it ends up not triggered.
        UpdateTo(k.fJumpTo);
        EXPECT_EQ(afLoops.size(), 1u);
        // A length taken from a target is written back over the stored one: 0.0 becomes 8.0 - 3.0
        // = 5.0.
        EXPECT_EQ(pxLoop->m_fLoopLength, k.fStoredLength) << k.iTargetIndex;
        EXPECT_EQ(pxMarker->GetNextTriggerTime(), k.fMarkerNext) << k.iTargetIndex << " " << k.fJumpTo;
        EXPECT_EQ(pxLoop->GetNextTriggerTime(), k.fLoopNext) << k.iTargetIndex << " " << k.fJumpTo;
        EXPECT_FALSE(pxMarker->IsTriggered());
    }
}

TEST_F(CutsceneEventTest, ALoopBackWhoseNewTimeIsNotAheadReportsAndGoesOn)
{
    Kelto_TestAssertCapture xAsserts;
    std::vector<f32> afLoops;
    // A length of -4.0 would put the next loop at 10.0 - 4.0 = 6.0, behind the clock. Staying
    // triggered is what stops the event from firing again in every later update.
    LoggingLoopBack* px = Add(new LoggingLoopBack(m_pxCutscene.get(), 10.0f, -4.0f, &afLoops));
    Play();
    UpdateTo(10.0f);
    EXPECT_TRUE(xAsserts.Has("Error calculating new trigger time for loop back event")) << xAsserts.Text();
    // Its stretch lies after it: nothing is re-armed, itself included.
    EXPECT_TRUE(px->IsTriggered());
    UpdateTo(20.0f);
    EXPECT_EQ(afLoops.size(), 1u);
}

TEST_F(CutsceneEventTest, TimeScaleGoesToTheGameHookOrTheTimersAndBackAtTheStop)
{
    std::vector<f32> afSeen;
    Kelto_Cutscene_Event_TimeScale* px = Add(new Kelto_Cutscene_Event_TimeScale(m_pxCutscene.get()));
    px->m_fTriggerTime = 0.5f;
    px->m_fScale = 0.25f;
    Kelto_Cutscene_System::SetTimeScaleHook(new RecordingTimeScale(&afSeen));
    Play();
    UpdateTo(0.4f);
    EXPECT_TRUE(afSeen.empty());
    UpdateTo(0.5f);
    m_pxCutscene->Stop();
    // The stop sends -1.0 to the hook in place of an earlier scale; the timers, in the second
    // half, get their old value back instead.
    EXPECT_EQ(afSeen, (std::vector<f32>{0.25f, -1.0f}));

    // Without a hook the timers' scale changes, and the one of the play returns.
    Kelto_Cutscene_System::SetTimeScaleHook(nullptr);
    Kelto_Timers::SetGameTimeScale(0.8f);
    m_pxCutscene->Play(false);
    // Changed after the play began, so 0.6 must not be what the stop brings back. The scale to
    // return to is the 0.8 found when Play was called.
    Kelto_Timers::SetGameTimeScale(0.6f);
    UpdateTo(0.5f);
    EXPECT_EQ(Kelto_Timers::GetGameTimeScale(), 0.25f);
    m_pxCutscene->Stop();
    EXPECT_EQ(Kelto_Timers::GetGameTimeScale(), 0.8f);
    // The timer scale is static and would carry over into whatever runs next.
    Kelto_Timers::SetGameTimeScale(1.0f);
}

TEST_F(CutsceneEventTest, ATimeScaleThatIsNotFiniteIsReportedAndChangesNothing)
{
    for (f32 fScale : {std::numeric_limits<f32>::quiet_NaN(), std::numeric_limits<f32>::infinity(),
                       -std::numeric_limits<f32>::infinity()})
    {
        Kelto_TestAssertCapture xAsserts;
        std::vector<f32> afSeen;
        Kelto_Cutscene_Event_TimeScale* px = Add(new Kelto_Cutscene_Event_TimeScale(m_pxCutscene.get()));
        px->m_fScale = fScale;
        Kelto_Cutscene_System::SetTimeScaleHook(new RecordingTimeScale(&afSeen));
        Play();
        UpdateTo(1.0f);
        EXPECT_TRUE(afSeen.empty()) << fScale;
        EXPECT_TRUE(xAsserts.Has("not a finite number")) << xAsserts.Text();
        Kelto_Cutscene_System::SetTimeScaleHook(nullptr);
        // A known scale to start from, so that an unchanged value reads 1.0. A NaN that got
        // through would fail the comparison below, as it equals nothing.
        Kelto_Timers::SetGameTimeScale(1.0f);
        m_pxCutscene->Play(false);
        UpdateTo(1.0f);
        EXPECT_EQ(Kelto_Timers::GetGameTimeScale(), 1.0f) << fScale;
        m_pxCutscene->Stop();
    }
    // Zero stops the clock as the data asks.
    Kelto_Cutscene_Event_TimeScale* px = Add(new Kelto_Cutscene_Event_TimeScale(m_pxCutscene.get()));
    px->m_fScale = 0.0f;
    Play();
    UpdateTo(1.0f);
    EXPECT_EQ(Kelto_Timers::GetGameTimeScale(), 0.0f);
    m_pxCutscene->Stop();
    EXPECT_EQ(Kelto_Timers::GetGameTimeScale(), 1.0f);
}

TEST_F(CutsceneEventTest, StaticMessagesAreSentOnlyOnTheServerAndNotWhenEndMessagesAreSuppressed)
{
    const struct Case
    {
        bool bServer;
        bool bSuppress;
        // The client case has to come last, because the machine is not made a server again within
        // the loop.
        size_t uArrived;
    } axCases[] = {{true, false, 1}, {true, true, 0}, {false, false, 0}};
    for (const Case& k : axCases)
    {
        if (!k.bServer)
        {
            // The fixture starts as a server, and that session is ended before the client starts.
            Kelto_Network::Shutdown();
            StartClient();
        }
        ASSERT_EQ(Kelto_Network::IsServer(), k.bServer);
        Kelto_Cutscene_Event_StaticMessages* px = MessagesEvent(1.0f, 0.0f);
        Play();
        m_pxCutscene->SuppressEndMessages = k.bSuppress;
        UpdateTo(1.0f);
        // Holds in all three cases: the event counts as triggered whether or not its message was
        // sent.
        EXPECT_TRUE(px->IsTriggered());
        EXPECT_EQ(TakeBlocks().size(), k.uArrived) << k.bServer << " " << k.bSuppress;
        // One more pass shows that nothing arrives late or a second time.
        Pass();
        EXPECT_TRUE(TakeBlocks().empty());
        m_pxCutscene->Stop();
    }
}

TEST_F(CutsceneEventTest, StaticMessagesPassedOverWhileAdvancingAreSentSoonerByTheTimePassed)
{
    // Frames of an eighth of a second until the message with its delay of 1.0 arrives.
    auto FramesUntilArrival = [this]() {
        // Twenty frames cover 2.5 seconds, well beyond the longest delay used. An eighth is exact
        // in binary, so the frame counts do not drift, and 0 for no arrival cannot be mistaken for
        // a real count.
        for (int i = 1; i <= 20; ++i)
        {
            Frame(0.125);
            Kelto_StaticMessage_System::Update();
            if (!Arrived().empty())
            {
                // Emptied so that the second measurement does not see the first message.
                Arrived().clear();
                return i;
            }
        }
        return 0;
    };
    MessagesEvent(2.0f, 1.0f);
    Play();
    // Passes the event's time by 0.5, which comes off its delay: 1.0 - 0.5 leaves 0.5 seconds, or
    // four frames.
    m_pxCutscene->AdvanceToTime(2.5f);
    EXPECT_EQ(FramesUntilArrival(), 4);
    // Played through, the message keeps its whole delay.
    m_pxCutscene->Play(false);
    UpdateTo(2.0f);
    EXPECT_EQ(FramesUntilArrival(), 8);
}

TEST_F(CutsceneEventTest, SendingACutscenesStaticMessagesSkipsEventsThatDoNotFireOnRefresh)
{
    MessagesEvent(5.0f, 0.0f);
    MessagesEvent(6.0f, 0.0f)->m_uFlags = Kelto_Cutscene_Event::FLAG_NOT_ON_REFRESH;
    // Handed over without a Play: the messages are sent on request, whatever the clock says. Only
    // the event at 5.0 remains to send.
    m_pxCutscene->SetEvents(std::move(m_apxEvents));
    m_pxCutscene->FireStaticMessageEvents();
    // One event's message; the cutscene's own end messages are empty.
    EXPECT_EQ(TakeBlocks().size(), 1u);
}

TEST_F(CutsceneEventTest, ACaptionRunsToTheNextCaptionOrItsMaximumOrTheEnd)
{
    const struct Case
    {
        // 0 sets no limit, so the caption lasts until the next one at 4.0. A maximum of 2.0 ends
        // it at 1.0 + 2.0 = 3.0, and 5.0 would reach 6.0 but is cut at 4.0.
        f32 fMaximum;
        f32 fFirstEnd;
    } axCases[] = {{0.0f, 4.0f}, {2.0f, 3.0f}, {5.0f, 4.0f}};
    for (const Case& k : axCases)
    {
        Kelto_Cutscene* c = m_pxCutscene.get();
        c->EndTime = 9.0f;
        // An event of another kind in front, so that the captions do not start at index 0.
        Add(new Kelto_Cutscene_Event_Marker(c))->m_fTriggerTime = 0.5f;
        Kelto_Cutscene_Event_Caption* pxFirst = Add(new Kelto_Cutscene_Event_Caption(c));
        pxFirst->m_fTriggerTime = 1.0f;
        pxFirst->m_uTextID = 0x51A7B090u;
        pxFirst->m_fMaximumDuration = k.fMaximum;
        Kelto_Cutscene_Event_Caption* pxLast = Add(new Kelto_Cutscene_Event_Caption(c));
        pxLast->m_fTriggerTime = 4.0f;
        pxLast->m_uTextID = 0x51A7B091u;
        Play();
        UpdateTo(1.25f);
        EXPECT_EQ(c->CaptionTextHash, 0x51A7B090u);
        // The start is the clock at the firing, 1.25, while the end is counted from the authored
        // 1.0: a maximum of 2.0 gives 3.0, not 3.25.
        EXPECT_EQ(c->CaptionStartTime, 1.25f);
        EXPECT_EQ(c->CaptionEndTime, k.fFirstEnd) << k.fMaximum;
        UpdateTo(4.0f);
        EXPECT_EQ(c->CaptionTextHash, 0x51A7B091u);
        // No caption follows and no maximum was set, so the cutscene's own end time closes it.
        EXPECT_EQ(c->CaptionEndTime, 9.0f);
        c->Stop();
    }
}

TEST_F(CutsceneEventTest, TheFactoryMakesEveryKindOfTheTableAndNothingElse)
{
    Kelto_TestAssertCapture xAsserts;
    for (s32 iType = 0; iType <= 34; ++iType)
    {
        std::unique_ptr<Kelto_Cutscene_Event> px(Kelto_Cutscene_Event::Create(iType, m_pxCutscene.get()));
        // 34 lies one past the last kind, and 8, 9 and 12 are gaps inside the range. Create
        // returns null for each of them and reports it.
        const bool bKnown = iType <= 33 && iType != 8 && iType != 9 && iType != 12;
        ASSERT_EQ(px != nullptr, bKnown) << iType;
        if (!px)
            continue;
        EXPECT_EQ(px->GetType(), iType);
        EXPECT_EQ(px->m_pxCutscene, m_pxCutscene.get());
        EXPECT_EQ(px->m_uTriggerMask, 1u);
        EXPECT_EQ(px->m_iLegacyValue, -1);
    }
    EXPECT_TRUE(xAsserts.Has("Unknown event type")) << xAsserts.Text();
    // The game's own kind comes from the game's factory, asked first.
    std::unique_ptr<Kelto_Cutscene_Event> pxGame(Kelto_Cutscene_Event::Create(1000, m_pxCutscene.get()));
    ASSERT_NE(pxGame, nullptr);
    EXPECT_EQ(pxGame->GetType(), 1000);
    EXPECT_EQ(pxGame->m_pxCutscene, m_pxCutscene.get());
    // Only the class made for the number matters here, and both kinds can be created with a null
    // cutscene.
    std::unique_ptr<Kelto_Cutscene_Event> pxFade(Kelto_Cutscene_Event::Create(KCET_Fade, nullptr));
    EXPECT_NE(dynamic_cast<Kelto_Cutscene_Event_Fade*>(pxFade.get()), nullptr);
    std::unique_ptr<Kelto_Cutscene_Event> pxLoop(Kelto_Cutscene_Event::Create(KCET_LoopBack, nullptr));
    EXPECT_NE(dynamic_cast<Kelto_Cutscene_Event_LoopBack*>(pxLoop.get()), nullptr);
}
