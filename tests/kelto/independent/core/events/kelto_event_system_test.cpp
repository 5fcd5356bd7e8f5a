/*
 * Drives the delayed-action queue frame by frame on a fake clock and checks when, in which order
 * and with which context values the actions run. Triggering a cache with a positive delay queues
 * it with a copy of the contexts; Kelto_Event_System::Update runs what has become due by the
 * current game time. RecordAction writes to a shared log and CountingCache to its own list, and
 * the counts of pending actions and context copies show that nothing is left over. The last cases
 * cover the sub-action collection's caches for server and client and its stored forms.
 */
#include <gtest/gtest.h>

#include <memory>

#include "kelto/independent/core/events/kelto_event.h"
#include "kelto/independent/core/events/kelto_event_system.h"
#include "kelto/independent/core/events/kelto_eventaction_subactioncollection.h"
#include "kelto/independent/core/events/kelto_eventcontext.h"
#include "kelto/independent/core/kelto_classfactory.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_clock.h"
#include "tests/kelto/independent/core/events/kelto_events_test_support.h"

using namespace kelto_events_test;

namespace
{
// Frames of 125 ms: exact in binary, so game times compare exactly.
const s64 FRAME_TICKS = 125000000;

typedef Kelto_TestStepClock FakeClock;

// Counts its executions; the tests schedule it directly.
class CountingCache : public Kelto_EventActionCache
{
public:
    u32 GetClassHash() const override { return 0x7E57A0C0u; }
    void Trigger(Kelto_EventContextCollection&) override {}
    // Notes the value found in the contexts it is run with, or -1 if they hold no ValueContext, so
    // a test can tell which copy it was given.
    void Execute(Kelto_EventContextCollection& rxContexts) override
    {
        ValueContext* pxValue = nullptr;
        m_aiSeen.push_back(rxContexts.GetContext(pxValue) ? pxValue->m_iValue : -1);
        if (m_bReschedule)
        {
            // Cleared before queueing, so one arming gives one extra run and the repeated
            // execution does not queue itself again.
            m_bReschedule = false;
            Kelto_Event_System::AddDelayedAction(m_fRescheduleDelay, this, rxContexts);
        }
    }
    // The queue holds plain pointers to caches. The tests keep these objects on the stack, so
    // entries still pending must go before the object does.
    ~CountingCache() override { Kelto_Event_System::RemoveDelayedActions(this); }
    std::vector<s32> m_aiSeen;
    bool m_bReschedule = false;
    f32 m_fRescheduleDelay = 0.0f;
};

// Sets up console, timers and event system afresh for each test and takes them down in the
// opposite order. Frame moves time on by one fixed step, so game time depends only on the number
// of frames and the time scale.
class EventSystemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The log is shared by the tests and may still hold records from an earlier one.
        Log().clear();
        Kelto_CommandConsole::Initialise();
        // The fake clock goes in before Initialise, so the timers start on it and not on real
        // time.
        Kelto_Timers::SetClock(&m_xClock);
        Kelto_Timers::SetMaxFrameRate(0.0f);
        Kelto_Timers::Initialise();
        Kelto_Event_System::Initialise();
        // AddContext points m_pxValue at the context it added. Writing through it later changes
        // what the next trigger or AddDelayedAction copies, not the copies already queued.
        ASSERT_TRUE(m_xContexts.AddContext(m_pxValue));
    }
    void TearDown() override
    {
        Kelto_Event_System::Shutdown();
        // Checked after Shutdown, which has to free the copies of actions that never ran.
        EXPECT_EQ(0u, Kelto_Event_System::GetNumContextCopies());
        Kelto_Timers::Shutdown();
        // The clock is a member of this fixture and is destroyed with it, so the timers must let
        // go of it here.
        Kelto_Timers::SetClock(nullptr);
        Kelto_Timers::Reset();
        Kelto_CommandConsole::Shutdown();
    }
    // One frame: the clocks advance, then the frame step runs.
    void Frame()
    {
        // The order matters: the clock moves first, then the timers take it over, then the queue
        // is compared with the new game time. An action due at the time this frame reaches
        // therefore runs in this same call.
        m_xClock.m_iNow += FRAME_TICKS;
        Platform_Update();
        Kelto_Event_System::Update();
    }
    void TimeScale(const char16_t* wszLine) { Kelto_CommandConsole::ExecuteLineAllAccess(wszLine, nullptr, nullptr); }

    FakeClock m_xClock;
    Kelto_EventContextCollection m_xContexts{KELTO_EVENTCONTEXT_FLAG_SERVER};
    ValueContext* m_pxValue = nullptr;
};

// Builds a collection with the given delay. The raw pointers are handed over to it: callers pass
// new objects or the result of release() and do not delete them. A null entry is allowed.
std::unique_ptr<Kelto_EventAction_SubActionCollection> Collection(f32 fDelay, std::vector<Kelto_EventAction*> apx)
{
    std::unique_ptr<Kelto_EventAction_SubActionCollection> px(KELTO_NEW Kelto_EventAction_SubActionCollection);
    px->SetDelay(fDelay);
    for (Kelto_EventAction* pxAction : apx)
        px->AddSubAction(pxAction);
    return px;
}
} // namespace

// The delay is game time: "TimeScale" slows it, stops it and speeds it up.
TEST_F(EventSystemTest, DelayedActionsRunAtTheirGameTimeUnderTimeScale)
{
    auto pxAction = Collection(1.0f, {KELTO_NEW RecordAction(1)});
    Kelto_EventActionCache* pxCache = pxAction->CreateCache(m_xContexts);
    m_pxValue->m_iValue = 42;
    pxCache->Trigger(m_xContexts); // due at game time 1.0
    m_pxValue->m_iValue = 0;       // the owner clears its values after the evaluation
    EXPECT_TRUE(Log().empty());

    TimeScale(u"TimeScale 0.5");
    for (int i = 0; i < 8; ++i) // 1.0 s real, 0.5 s game
        Frame();
    EXPECT_FLOAT_EQ(0.5f, Kelto_Timers::GetGameTime());
    TimeScale(u"TimeScale 0");
    for (int i = 0; i < 40; ++i) // game time stands still
        Frame();
    EXPECT_TRUE(Log().empty());
    // 40 frames are 5 s of real time, yet the action is still waiting, since only game time
    // counts.
    EXPECT_EQ(1u, Kelto_Event_System::GetNumPendingActions());
    // At double speed a frame is worth 0.25 s of game time, so two frames lead from 0.5 to exactly
    // 1.0.
    TimeScale(u"TimeScale 2");
    Frame(); // 0.75
    Frame(); // 1.0: due equals now, runs in this update
    ASSERT_EQ(1u, Log().size());
    // The value is 42 and not 0, because the contexts were copied when the cache was triggered.
    EXPECT_EQ((Record{1, 42, 1.0f}), Log()[0]);
    EXPECT_EQ(0u, Kelto_Event_System::GetNumPendingActions());
    EXPECT_EQ(0u, Kelto_Event_System::GetNumContextCopies());
    delete pxCache;
}

TEST_F(EventSystemTest, NestedDelaysAddUpAndTriggersKeepTheirContexts)
{
    // Outer 1.0 holding (an immediate action, an inner collection of 0.5).
    auto pxAction = Collection(1.0f, {KELTO_NEW RecordAction(1), Collection(0.5f, {KELTO_NEW RecordAction(2)}).release()});
    Kelto_EventActionCache* pxCache = pxAction->CreateCache(m_xContexts);
    m_pxValue->m_iValue = 5;
    pxCache->Trigger(m_xContexts); // due 1.0
    Frame();                       // 0.125
    Frame();                       // 0.25
    m_pxValue->m_iValue = 6;
    pxCache->Trigger(m_xContexts); // due 1.25
    // Runs on past 1.75, the last expected time, so a surplus execution shortly after it would
    // show in the log as well.
    while (Kelto_Timers::GetGameTime() < 2.0f)
        Frame();
    // The inner delay starts when the outer one ends. The trigger at 0 gives 1.0 and 1.0 + 0.5 =
    // 1.5, the one at 0.25 gives 1.25 and 1.75. The two runs interleave, and each carries its own
    // value, 5 or 6, through both delays.
    const std::vector<Record> axExpected = {{1, 5, 1.0f}, {1, 6, 1.25f}, {2, 5, 1.5f}, {2, 6, 1.75f}};
    EXPECT_EQ(axExpected, Log());
    delete pxCache;
}

TEST_F(EventSystemTest, ZeroOrNegativeDelayRunsWithinTrigger)
{
    for (f32 fDelay : {0.0f, -1.0f})
    {
        Log().clear();
        auto pxAction = Collection(fDelay, {KELTO_NEW RecordAction(3)});
        Kelto_EventActionCache* pxCache = pxAction->CreateCache(m_xContexts);
        pxCache->Trigger(m_xContexts);
        // No frame has run since the trigger, so the record can only have been written inside the
        // Trigger call.
        EXPECT_EQ(1u, Log().size());
        EXPECT_EQ(0u, Kelto_Event_System::GetNumPendingActions());
        delete pxCache;
    }
}

TEST_F(EventSystemTest, OrderCapacityRemovalAndReset)
{
    CountingCache xFirst;
    CountingCache xSecond;
    m_pxValue->m_iValue = 1;
    // A delay of 0.25 is two frames. The value is changed between the two calls to show that each
    // entry keeps its own copy.
    ASSERT_TRUE(Kelto_Event_System::AddDelayedAction(0.25f, &xFirst, m_xContexts));
    m_pxValue->m_iValue = 2;
    ASSERT_TRUE(Kelto_Event_System::AddDelayedAction(0.25f, &xSecond, m_xContexts));
    Frame();
    EXPECT_TRUE(xFirst.m_aiSeen.empty());
    Frame();
    EXPECT_EQ(std::vector<s32>{1}, xFirst.m_aiSeen);
    EXPECT_EQ(std::vector<s32>{2}, xSecond.m_aiSeen);

    // Nothing pending for a cache: false.
    EXPECT_FALSE(Kelto_Event_System::RemoveDelayedActions(&xFirst));

    // 512 fit, the 513th is refused and leaves nothing behind.
    for (u32 u = 0; u < Kelto_Event_System::MAX_PENDING_ACTIONS; ++u)
        ASSERT_TRUE(Kelto_Event_System::AddDelayedAction(1.0f + 0.001f * u, (u & 1) ? &xFirst : &xSecond, m_xContexts));
    {
        Kelto_TestAssertCapture xAsserts;
        // The delay of 0.5 would make this the earliest entry, but a full queue refuses it all the
        // same and does not push out a later one.
        EXPECT_FALSE(Kelto_Event_System::AddDelayedAction(0.5f, &xFirst, m_xContexts));
        EXPECT_TRUE(xAsserts.Has("Array size has reached capacity"));
    }
    EXPECT_EQ(512u, Kelto_Event_System::GetNumPendingActions());
    // Still 512 and not 513: the refused call must not keep a context copy without an entry to own
    // it.
    EXPECT_EQ(512u, Kelto_Event_System::GetNumContextCopies());

    // Removing one cache's entries frees exactly their copies.
    EXPECT_TRUE(Kelto_Event_System::RemoveDelayedActions(&xFirst));
    // Odd numbers went to xFirst and even ones to xSecond, so half of the 512 remain.
    EXPECT_EQ(256u, Kelto_Event_System::GetNumPendingActions());
    EXPECT_EQ(256u, Kelto_Event_System::GetNumContextCopies());

    // A level reset drops the rest without running it.
    Kelto_Event_System::Reset();
    EXPECT_EQ(0u, Kelto_Event_System::GetNumPendingActions());
    EXPECT_EQ(0u, Kelto_Event_System::GetNumContextCopies());
    // 20 frames are 2.5 s, well past the largest delay of 1.0 + 0.511 s, so an entry that survived
    // the reset would have run by now.
    for (int i = 0; i < 20; ++i)
        Frame();
    EXPECT_EQ(std::vector<s32>{1}, xFirst.m_aiSeen);
    EXPECT_EQ(std::vector<s32>{2}, xSecond.m_aiSeen);
}

// With equal due times the action triggered last runs first, so code must not count on trigger
// order within one due time.
TEST_F(EventSystemTest, SameDueTimeRunsNewestFirst)
{
    auto pxA = Collection(0.5f, {KELTO_NEW RecordAction(1)});
    auto pxB = Collection(0.5f, {KELTO_NEW RecordAction(2)});
    Kelto_EventActionCache* pxCacheA = pxA->CreateCache(m_xContexts);
    Kelto_EventActionCache* pxCacheB = pxB->CreateCache(m_xContexts);
    pxCacheA->Trigger(m_xContexts);
    pxCacheB->Trigger(m_xContexts);
    // Four frames reach 0.5, the due time of both.
    for (int i = 0; i < 4; ++i)
        Frame();
    ASSERT_EQ(2u, Log().size());
    EXPECT_EQ(2, Log()[0].iTag);
    EXPECT_EQ(1, Log()[1].iTag);
    delete pxCacheA;
    delete pxCacheB;
}

TEST_F(EventSystemTest, AnExecutionThatReschedulesWaitsForALaterUpdate)
{
    CountingCache xCache;
    xCache.m_bReschedule = true;
    xCache.m_fRescheduleDelay = 0.5f;
    ASSERT_TRUE(Kelto_Event_System::AddDelayedAction(0.125f, &xCache, m_xContexts));
    Frame(); // 0.125: runs, schedules 0.625
    EXPECT_EQ(1u, xCache.m_aiSeen.size());
    EXPECT_EQ(1u, Kelto_Event_System::GetNumPendingActions());
    // Three more frames reach only 0.5, short of the 0.625 at which the second run is due.
    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_EQ(1u, xCache.m_aiSeen.size());
    Frame(); // 0.625
    EXPECT_EQ(2u, xCache.m_aiSeen.size());

    // A delay that leaves the due time at the present (0 here, or one that
    // rounds away against a large game time) still waits for the next update.
    xCache.m_bReschedule = true;
    xCache.m_fRescheduleDelay = 0.0f;
    // Unlike a collection triggered with no delay, a direct call with a delay of 0 is queued and
    // waits for the next update.
    ASSERT_TRUE(Kelto_Event_System::AddDelayedAction(0.0f, &xCache, m_xContexts));
    Frame();
    EXPECT_EQ(3u, xCache.m_aiSeen.size());
    // The entry added during this update is already due but must stay queued. If the same update
    // picked it up, an action that keeps rescheduling itself with no delay would never let the
    // update end.
    EXPECT_EQ(1u, Kelto_Event_System::GetNumPendingActions());
    Frame();
    EXPECT_EQ(4u, xCache.m_aiSeen.size());
    EXPECT_EQ(0u, Kelto_Event_System::GetNumPendingActions());
}

TEST_F(EventSystemTest, DestroyingACacheDropsItsPendingExecutions)
{
    auto pxAction = Collection(0.5f, {KELTO_NEW RecordAction(9)});
    Kelto_EventActionCache* pxCache = pxAction->CreateCache(m_xContexts);
    pxCache->Trigger(m_xContexts);
    pxCache->Trigger(m_xContexts);
    EXPECT_EQ(2u, Kelto_Event_System::GetNumPendingActions());
    // Both triggers queued the same cache, so deleting it has to remove two entries and free their
    // two context copies.
    delete pxCache;
    EXPECT_EQ(0u, Kelto_Event_System::GetNumPendingActions());
    EXPECT_EQ(0u, Kelto_Event_System::GetNumContextCopies());
    // 8 frames reach 1.0, twice the delay, so a surviving entry would have used the deleted cache
    // by then.
    for (int i = 0; i < 8; ++i)
        Frame();
    EXPECT_TRUE(Log().empty());
}

// ---- the sub-action collection's data and caches ----

TEST_F(EventSystemTest, CollectionCachesPerSide)
{
    // One server-only and one client-only sub-action.
    auto pxAction = Collection(0.0f, {KELTO_NEW RecordAction(1, KELTO_EVENTCONTEXT_FLAG_SERVER), nullptr,
                                      KELTO_NEW RecordAction(2, KELTO_EVENTCONTEXT_FLAG_CLIENT)});
    // The contexts given at creation decide which sub-actions get a cache. Of the three entries
    // the null one and the one for the other side are skipped, which leaves one on each side.
    for (u32 uSide : {KELTO_EVENTCONTEXT_FLAG_SERVER, KELTO_EVENTCONTEXT_FLAG_CLIENT})
    {
        Kelto_EventContextCollection xCreation(uSide);
        ASSERT_TRUE(pxAction->CanCreateCache(xCreation));
        Kelto_EventActionCache_SubActionCollection* pxCache =
            static_cast<Kelto_EventActionCache_SubActionCollection*>(pxAction->CreateCache(xCreation));
        ASSERT_EQ(1u, pxCache->GetNumSubCaches());
        Log().clear();
        // Triggered with the fixture's server contexts in both rounds. The client cache still runs
        // its action 2, so the side is settled at creation and not tested again here.
        pxCache->Trigger(m_xContexts);
        ASSERT_EQ(1u, Log().size());
        EXPECT_EQ(uSide == KELTO_EVENTCONTEXT_FLAG_SERVER ? 1 : 2, Log()[0].iTag);
        // The clone has sub-caches of its own, so clone and original are deleted separately.
        Kelto_EventActionCache* pxCopy = pxCache->Clone();
        ASSERT_NE(nullptr, pxCopy);
        EXPECT_EQ(1u, static_cast<Kelto_EventActionCache_SubActionCollection*>(pxCopy)->GetNumSubCaches());
        delete pxCopy;
        delete pxCache;
    }
    // Nobody on neither side; an empty list applies to nobody.
    Kelto_EventContextCollection xNeither(0);
    EXPECT_FALSE(pxAction->CanCreateCache(xNeither));
    Kelto_EventAction_SubActionCollection xEmpty;
    EXPECT_FALSE(xEmpty.CanCreateCache(m_xContexts));
}

// Reads one older form that is still accepted and four that are refused. A refused read must leave
// the collection with no sub-actions and name the reason in a report.
TEST_F(EventSystemTest, CollectionStoredForms)
{
    const Kelto_TestBytes xSub = ObjectRecord(RecordAction::uCLASS_HASH, RecordPayload(4));
    Kelto_TestBytes xVersion1;
    // Version 1 has no delay: the collection's version is followed directly by the list's version,
    // the count and the sub-action. Version 2 puts a float delay after the first word.
    xVersion1.U32(1).U32(1).U32(1).Bytes(xSub.Get());
    Kelto_TestBytes xBadVersion;
    xBadVersion.U32(3).F32(0.0f).U32(1).U32(0);
    Kelto_TestBytes xBadList;
    xBadList.U32(2).F32(0.0f).U32(2).U32(0);
    Kelto_TestBytes xHugeCount;
    // The list claims 0x40000000 entries and ends there, so the count has to be checked against
    // the remaining data before it is used.
    xHugeCount.U32(2).F32(0.0f).U32(1).U32(0x40000000u);
    Kelto_TestBytes xUnknownSub;
    // The unknown class comes first and a readable sub-action follows. The read still fails as a
    // whole and keeps neither.
    xUnknownSub.U32(2).F32(1.5f).U32(1).U32(2).Bytes(ObjectRecord(0x0BADC1A5u, RangePayload(0, 0)).Get()).Bytes(
        xSub.Get());
    struct Case
    {
        const char* szName;
        Kelto_TestBytes xPayload;
        bool bResult;
        u32 uSubActions;
        // Null where no report at all is expected.
        const char* szReport;
    };
    const Case axCases[] = {
        {"version 1", xVersion1, true, 1, nullptr},
        {"version 3", xBadVersion, false, 0,
         "Unexpected chunk version found when reading \"Kelto_EventAction_SubActionCollection\" (found 3, current 2)."},
        {"list version 2", xBadList, false, 0, "Unexpected chunk-version found when reading collection"},
        {"count beyond the data", xHugeCount, false, 0, "does not fit the data left"},
        {"unknown sub-action", xUnknownSub, false, 0, "Failed to create class with hash-ID of 0BADC1A5"},
    };
    for (const Case& rxCase : axCases)
    {
        Kelto_TestAssertCapture xAsserts;
        Kelto_EventAction_SubActionCollection xCollection;
        // Starts as the opposite of the expected result, so the comparison below fails if the
        // reading callback is never called.
        bool bRead = !rxCase.bResult;
        Kelto_TestReadChunk(rxCase.xPayload.AsChunk(KELTO_CHUNK_ID('T', 'E', 'S', 'T'), 1, 0),
                            [&](Kelto_Chunk_Stream& s, u32*) { bRead = xCollection.ReadFromChunkStream(s); });
        EXPECT_EQ(rxCase.bResult, bRead) << rxCase.szName;
        EXPECT_EQ(rxCase.uSubActions, xCollection.GetNumSubActions()) << rxCase.szName;
        if (rxCase.szReport)
        {
            EXPECT_TRUE(xAsserts.Has(rxCase.szReport)) << rxCase.szName << "\n" << xAsserts.Text();
        }
        else
        {
            EXPECT_EQ(0u, xAsserts.Count()) << xAsserts.Text();
        }
        if (bRead)
        {
            // Written back as version 2 with a delay of 0.
            Kelto_TestBytes xExpected;
            xExpected.U32(2).F32(0.0f).U32(1).U32(1).Bytes(xSub.Get());
            EXPECT_EQ(xExpected.Get(),
                      Kelto_TestWrite([&](Kelto_Chunk_Stream& s) { xCollection.WriteToChunkStream(s); }));
        }
    }
}
