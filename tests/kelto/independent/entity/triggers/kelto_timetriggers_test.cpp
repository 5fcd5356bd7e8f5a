/*
 * Drives countdown timers and timelines on a started server and checks what they fire. Each entity
 * is read from a hand-written chunk, then its clock is moved by frames through Pass or by
 * messages, and the fixture's recorder collects the static messages that result. Timers are
 * checked through TakeFired as event ids, timelines through TakeBlocks as block indices, since the
 * timeline chunks bind no entity events. Both calls empty the record, so a check sees just what
 * arrived since the last one, and an entity left active can add to a later check.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kelto/independent/entity/triggers/kelto_serverentity_timelinetrigger.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_timetrigger.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/entity/triggers/kelto_triggers_test_support.h"

using namespace kelto_triggers_test;

namespace
{
// Base guid; tests add offsets to it so that entities living side by side in one test stay
// distinct.
const u32 TIMETRIGGERS_GUID = 26000;
typedef Kelto_ServerEntity_TimeTrigger Timer;
typedef Kelto_ServerEntity_TimelineTrigger Timeline;

std::vector<u8> FloatData(f32 f)
{
    std::vector<u8> auc(4);
    std::memcpy(auc.data(), &f, 4);
    return auc;
}

// The tests read the entity's state straight after this call, without a frame in between, so they
// rely on the message being handled during the send.
void MessageTimetriggers(u16 usID, u32 uTo, const std::vector<u8>& aucData)
{
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, (u32)aucData.size(), 0, aucData.data());
    pxMessage->SetToGuid(uTo);
    pxMessage->SetFromGuid(KELTO_GUID_SERVER);
    Kelto_Network::SendMessage(pxMessage, true, false);
}

// Builds an active timer with its events bound. PostLoadInitialise has to follow the read, as the
// timer is used right away. A version other than 4 lets a test feed a chunk the reader refuses.
Timer* MakeTimer(u32 uGuid, f32 fTime, u32 uFlags, s32 iVersion = 4)
{
    Timer* px = static_cast<Timer*>(Timer::Create(uGuid));
    Read(*px, Bytes([&](Kelto_Chunk_Stream& x) {
        TriggerParts(x, true);
        x << iVersion << fTime << fTime << uFlags;
    }));
    px->PostLoadInitialise();
    return px;
}

class TimeTriggerTest : public TriggerFixture
{
protected:
    void Run(f64 dSeconds, f64 dFrame)
    {
        // The small tolerance keeps a rounding error in the sum from adding a frame: 1.875 s at
        // 0.125 s gives exactly 15 passes.
        for (f64 d = 0.0; d < dSeconds - 1e-9; d += dFrame)
            Pass(dFrame);
    }
};
} // namespace

TEST_F(TimeTriggerTest, OneShotAndRepeatingTimers)
{
    Timer* pxOnce = MakeTimer(TIMETRIGGERS_GUID, 2.0f, 0);
    // Fifteen frames leave 0.125 s on the count, so the next single frame is the one that must
    // fire.
    Run(1.875, 0.125);
    EXPECT_TRUE(TakeFired().empty());
    Pass(0.125);
    EXPECT_FALSE(pxOnce->IsActive());
    EXPECT_TRUE(pxOnce->IsTriggered());
    EXPECT_EQ(pxOnce->GetRemainingTime(), 2.0f);
    EXPECT_EQ(TakeFired(), (std::vector<u16>{1, 2})) << "the deactivated event comes before the trigger event";

    // A period of one and a half frames (a frame counts at most 0.2 s of game time, so the
    // 0.75 s at 0.5 s case is scaled by 3/8): it fires at the second and third frame, leaving
    // two thirds of the period (the overshoot carried) and then the full period (an exact zero).
    Timer* pxRepeat = MakeTimer(TIMETRIGGERS_GUID + 1, 0.28125f, Timer::FLAG_REPEAT);
    // With a period of 0.28125 the count goes to 0.09375, then to -0.09375, which fires and
    // becomes 0.1875 once the period is added. The third frame brings that to exactly 0 and fires
    // again. All these values are exact in binary, so the checks can compare with EXPECT_EQ.
    Pass(0.1875);
    EXPECT_TRUE(TakeFired().empty());
    Pass(0.1875);
    EXPECT_EQ(TakeFired(), (std::vector<u16>{2}));
    EXPECT_EQ(pxRepeat->GetRemainingTime(), 0.1875f);
    Pass(0.1875);
    EXPECT_EQ(TakeFired(), (std::vector<u16>{2}));
    EXPECT_EQ(pxRepeat->GetRemainingTime(), 0.28125f);
    EXPECT_FALSE(pxRepeat->IsTriggered()) << "a repeating timer never sets has-fired";
    pxRepeat->SetActive(false);
    // Throws away what the deactivation fired, so the next timer's checks start from an empty
    // record.
    TakeFired();

    // Period 0 fires every frame; paused never fires, even when already run out.
    Timer* pxZero = MakeTimer(TIMETRIGGERS_GUID + 2, 0.0f, Timer::FLAG_REPEAT);
    Pass(0.125);
    Pass(0.125);
    EXPECT_EQ(TakeFired(), (std::vector<u16>{2, 2}));
    pxZero->SetFlags(Timer::FLAG_REPEAT | Timer::FLAG_PAUSED);
    Pass(0.125);
    EXPECT_TRUE(TakeFired().empty());
    pxZero->SetActive(false);
    TakeFired();
}

TEST_F(TimeTriggerTest, TimerMessagesMoveTheCount)
{
    Timer* px = MakeTimer(TIMETRIGGERS_GUID, 4.0f, 0);
    Run(3.0, 0.125);
    // A new trigger time keeps the time already elapsed: 3 s of 4 have run, so 10 leaves 7, not
    // 10.
    MessageTimetriggers(KELTO_MSG_TIMETRIGGER_SETTRIGGERTIME, TIMETRIGGERS_GUID, FloatData(10.0f));
    EXPECT_FLOAT_EQ(px->GetRemainingTime(), 7.0f);
    // The count stops at 0 instead of going negative, and running out this way does not fire until
    // the next update.
    MessageTimetriggers(KELTO_MSG_TIMETRIGGER_ADDTIME, TIMETRIGGERS_GUID, FloatData(-100.0f));
    EXPECT_EQ(px->GetRemainingTime(), 0.0f);
    Pass(0.125);
    EXPECT_EQ(TakeFired(), (std::vector<u16>{1, 2})) << "fires in the next frame";
    // Reactivation restarts from the full period; reset does too and activates.
    MessageTimetriggers(KELTO_MSG_SETTIMER, TIMETRIGGERS_GUID, FloatData(4.0f));
    // A one-shot timer is already back at its full period after firing, as the first test shows.
    // Without the SETTIMER ahead of it, the check for 10 would pass even if the reset left the
    // count alone.
    kelto_network_test::Send(KELTO_MSG_RESET, TIMETRIGGERS_GUID, KELTO_GUID_SERVER);
    EXPECT_TRUE(px->IsActive());
    EXPECT_EQ(px->GetRemainingTime(), 10.0f);
    // The period is held at 0 too: 10 - 20 gives 0.
    MessageTimetriggers(KELTO_MSG_TIMETRIGGER_ADDTOTRIGGERTIME, TIMETRIGGERS_GUID, FloatData(-20.0f));
    EXPECT_EQ(px->GetTriggerTime(), 0.0f);
    {
        Kelto_TestAssertCapture xCapture;
        // Two bytes are too short for the four-byte float this message carries, so it must be
        // reported and ignored.
        MessageTimetriggers(KELTO_MSG_SETTIMER, TIMETRIGGERS_GUID, std::vector<u8>{1, 2});
        EXPECT_TRUE(xCapture.Has("needed; dropped"));
    }
    // The cutscene hold only with bit 1.
    static bool s_bCutscene = true;
    Timer::SetCameraCutsceneQuery([] { return s_bCutscene; });
    Timer* pxHeld = MakeTimer(TIMETRIGGERS_GUID + 1, 1.0f, Timer::FLAG_HOLD_IN_CAMERA_CUTSCENE);
    Timer* pxFree = MakeTimer(TIMETRIGGERS_GUID + 2, 1.0f, 0);
    Pass(0.125);
    EXPECT_EQ(pxHeld->GetRemainingTime(), 1.0f);
    EXPECT_EQ(pxFree->GetRemainingTime(), 0.875f);
    s_bCutscene = false;
    Pass(0.125);
    EXPECT_EQ(pxHeld->GetRemainingTime(), 0.875f);
    // The query belongs to the class, not to one timer, so it would stay in force for later tests
    // if it were not cleared.
    Timer::SetCameraCutsceneQuery(nullptr);
    // Below version 4 is reported and read no further.
    Kelto_TestAssertCapture xCapture;
    Timer* pxOld = MakeTimer(TIMETRIGGERS_GUID + 3, 5.0f, 0, 3);
    EXPECT_EQ(pxOld->GetTriggerTime(), 0.0f);
    EXPECT_TRUE(xCapture.Has("Version 3 is not supported by this class' ReadFromChunkStream"));
}

namespace
{
// One timeline entry, with its fields in the order they are streamed, 12 bytes in all. usBlock is
// the index TakeBlocks reports when the entry fires, and bit 0 of usFlags enables it.
struct TimelineOutput
{
    u32 uID;
    f32 fTime;
    u16 usBlock;
    u16 usFlags;
};

// Writes the chunk in the layout the given version calls for. From 1000 on the version leads the
// chunk; below that it follows the entity part. Version 0 has no flags word, so uFlags is dropped
// for it.
Timeline* MakeTimeline(u32 uGuid, const std::vector<TimelineOutput>& axOutputs, u32 uFlags, s32 iVersion = 1001)
{
    Timeline* px = static_cast<Timeline*>(Timeline::Create(uGuid));
    Read(*px, Bytes([&](Kelto_Chunk_Stream& x) {
        if (iVersion >= 1000)
            x << iVersion;
        // Version of the activatable part, which wraps the entity part that follows.
        x << (s32)4;
        ServerEntityPart(x, true, false);
        if (iVersion < 1000)
            x << iVersion;
        x << 0.0f << (u32)axOutputs.size();
        for (const TimelineOutput& o : axOutputs)
            x << o.uID << o.fTime << o.usBlock << o.usFlags;
        if (iVersion != 0)
            x << uFlags;
        // The count of extra bytes at the end of the chunk, here none.
        x << (s32)0;
    }));
    px->PostLoadInitialise();
    return px;
}
} // namespace

TEST_F(TimeTriggerTest, TimelinesFireWhatTheClockPasses)
{
    // A at 1.0 then B at 0.5 in the list; one step 0.4 → 1.2 fires A before B.
    Timeline* pxOrder = MakeTimeline(TIMETRIGGERS_GUID, {{1, 1.0f, 0, 1}, {2, 0.5f, 1, 1}, {3, 5.0f, 2, 1}}, 0);
    MessageTimetriggers(KELTO_MSG_SETTIMER, TIMETRIGGERS_GUID, FloatData(0.4f));
    // The step from 0.4 to 1.2 passes both 0.5 and 1.0. Outputs fire in list order, not time
    // order, which gives block 0 before block 1.
    MessageTimetriggers(KELTO_MSG_SETTIMER, TIMETRIGGERS_GUID, FloatData(1.2f));
    EXPECT_EQ(TakeBlocks(), (std::vector<u16>{0, 1}));
    MessageTimetriggers(KELTO_MSG_SETTIMER, TIMETRIGGERS_GUID, FloatData(0.1f));
    EXPECT_TRUE(TakeBlocks().empty()) << "back in time fires nothing";
    // The end time is that of the latest output.
    EXPECT_EQ(pxOrder->GetEndTime(), 5.0f);

    // Non-looping at 1 and 2 s with 0.75 s frames: 1 at 1.5 s; at 2.25 s deactivation, then 2.
    Timeline* pxOnce = MakeTimeline(TIMETRIGGERS_GUID + 1, {{1, 1.0f, 0, 1}, {2, 2.0f, 1, 1}}, 0);
    // The first timeline's clock stands at 0.1 and would pass 0.5 and 1.0 again during the frames
    // below, mixing its blocks into the result.
    pxOrder->SetActive(false);
    // Frames count at most 0.2 s, so each step of 0.75 s is made of four frames of 0.1875 s. The
    // clock reads 0.75, 1.5 and 2.25 at the three checks.
    Pass(0.1875);
    Pass(0.1875);
    Pass(0.1875);
    Pass(0.1875);
    EXPECT_TRUE(TakeBlocks().empty());
    for (int i = 0; i < 4; ++i)
        Pass(0.1875);
    EXPECT_EQ(TakeBlocks(), (std::vector<u16>{0}));
    for (int i = 0; i < 4; ++i)
        Pass(0.1875);
    // Passing the end at 2.0 switches the timeline off, yet the output sitting exactly at the end
    // still fires.
    EXPECT_FALSE(pxOnce->IsActive());
    EXPECT_EQ(TakeBlocks(), (std::vector<u16>{1}));

    // Looping at 0 and 2 s: at 2.25 s the output at 2 fires, the clock wraps to 0.25 and 0 fires.
    Timeline* pxLoop = MakeTimeline(TIMETRIGGERS_GUID + 2, {{1, 0.0f, 0, 1}, {2, 2.0f, 1, 1}}, Timeline::FLAG_LOOP);
    MessageTimetriggers(KELTO_MSG_SETTIMER, TIMETRIGGERS_GUID + 2, FloatData(1.5f));
    // Drops whatever the jump to 1.5 fired, so that only the wrap is checked.
    TakeBlocks();
    // 1.5 + 0.75 is 2.25; taking off the end time of 2 leaves 0.25, and the output at 0 fires in
    // the same step.
    MessageTimetriggers(KELTO_MSG_TIMELINETRIGGER_ADDTIME, TIMETRIGGERS_GUID + 2, FloatData(0.75f));
    EXPECT_EQ(TakeBlocks(), (std::vector<u16>{1, 0}));
    EXPECT_FLOAT_EQ(pxLoop->GetCurrentTime(), 0.25f);

    // An output at 0 fires on the first step after RESET; disabled outputs never fire but count.
    Timeline* pxReset = MakeTimeline(TIMETRIGGERS_GUID + 3, {{1, 0.0f, 0, 1}, {2, 3.0f, 1, 0}}, 0);
    kelto_network_test::Send(KELTO_MSG_RESET, TIMETRIGGERS_GUID + 3, KELTO_GUID_SERVER);
    MessageTimetriggers(KELTO_MSG_TIMELINETRIGGER_ADDTIME, TIMETRIGGERS_GUID + 3, FloatData(0.1f));
    EXPECT_EQ(TakeBlocks(), (std::vector<u16>{0}));
    EXPECT_EQ(pxReset->GetEndTime(), 3.0f);

    // Moving a not-yet-reached output behind the clock fires it at once; moving it ahead fires it again later.
    MakeTimeline(TIMETRIGGERS_GUID + 4, {{7, 2.0f, 2, 1}, {8, 9.0f, 3, 1}}, 0);
    MessageTimetriggers(KELTO_MSG_SETTIMER, TIMETRIGGERS_GUID + 4, FloatData(1.0f));
    // Payload of the message: the output's id in the first four bytes, its new time in the next
    // four.
    std::vector<u8> aucMove(8);
    const u32 uID = 7;
    const f32 fBehind = 0.5f;
    std::memcpy(aucMove.data(), &uID, 4);
    std::memcpy(aucMove.data() + 4, &fBehind, 4);
    MessageTimetriggers(KELTO_MSG_TIMELINETRIGGER_SETTRIGGERTIME, TIMETRIGGERS_GUID + 4, aucMove);
    EXPECT_EQ(TakeBlocks(), (std::vector<u16>{2}));
    const f32 fAhead = 3.0f;
    std::memcpy(aucMove.data() + 4, &fAhead, 4);
    MessageTimetriggers(KELTO_MSG_TIMELINETRIGGER_SETTRIGGERTIME, TIMETRIGGERS_GUID + 4, aucMove);
    // The clock goes from 1 to 4 and passes the new time of 3, so the output fires a second time
    // although it has fired before.
    MessageTimetriggers(KELTO_MSG_SETTIMER, TIMETRIGGERS_GUID + 4, FloatData(4.0f));
    EXPECT_EQ(TakeBlocks(), (std::vector<u16>{2}));
}

TEST_F(TimeTriggerTest, TimelineChunksOfEveryOrder)
{
    for (s32 iVersion : {0, 1, 1000, 1001})
    {
        // Adding the version to the base guid gives every pass of the loop its own entity.
        Timeline* px = MakeTimeline(TIMETRIGGERS_GUID + (u32)iVersion, {{1, 1.0f, 0, 1}}, Timeline::FLAG_LOOP, iVersion);
        ASSERT_EQ(px->GetNumberOfOutputs(), 1u) << iVersion;
        EXPECT_EQ(px->GetOutput(0).m_xBlock.IsSet(), iVersion == 1001) << "older levels load silent";
        EXPECT_EQ(px->GetOutput(0).m_fTime, 1.0f);
    }
    Kelto_TestAssertCapture xCapture;
    Timeline* pxBad = MakeTimeline(TIMETRIGGERS_GUID + 5000, {{1, 1.0f, 0, 1}}, 0, 1002);
    EXPECT_EQ(pxBad->GetNumberOfOutputs(), 0u);
    EXPECT_TRUE(xCapture.Has("Kelto_ServerEntity_TimelineTrigger::ReadFromChunkStream - unhandled chunk version (1002)"));
    // A count the chunk cannot hold is refused.
    Timeline* pxHuge = static_cast<Timeline*>(Timeline::Create(TIMETRIGGERS_GUID + 6000));
    Read(*pxHuge, Bytes([](Kelto_Chunk_Stream& x) {
        x << (s32)1001 << (s32)4;
        ServerEntityPart(x, true, false);
        // The count claims 100000 outputs, 1,200,000 bytes at 12 each, while only eight bytes
        // follow it.
        x << 0.0f << 100000u << 0u << (s32)0;
    }));
    EXPECT_EQ(pxHuge->GetNumberOfOutputs(), 0u);
    EXPECT_TRUE(xCapture.Has("outputs do not fit in its chunk"));
    // So is a negative count of extra bytes, or one past the chunk's end.
    for (s32 iExtra : {-4, 64})
    {
        // A capture for each pass keeps the report of the first count from satisfying the check
        // for the second.
        Kelto_TestAssertCapture xExtraCapture;
        // The mask turns the count into a small positive offset: -4 becomes 252 and 64 stays 64.
        Timeline* pxExtra = static_cast<Timeline*>(Timeline::Create(TIMETRIGGERS_GUID + 6100 + (u32)(iExtra & 0xFF)));
        Read(*pxExtra, Bytes([&](Kelto_Chunk_Stream& x) {
            x << (s32)1001 << (s32)4;
            ServerEntityPart(x, true, false);
            // Four bytes follow the extra count, so 64 reaches past the end.
            x << 0.0f << 0u << 0u << iExtra << 0u;
        }));
        EXPECT_TRUE(xExtraCapture.Has("extra bytes refused")) << iExtra;
    }
    // Round trip.
    Timeline* pxFull = MakeTimeline(TIMETRIGGERS_GUID + 7000, {{1, 1.0f, 0, 1}, {2, 2.5f, 3, 0x8001}}, Timeline::FLAG_LOOP);
    Timeline* pxCopy = static_cast<Timeline*>(Timeline::Create(TIMETRIGGERS_GUID + 7001));
    Read(*pxCopy, Bytes([&](Kelto_Chunk_Stream& x) { pxFull->WriteToChunkStream(x); }));
    ASSERT_EQ(pxCopy->GetNumberOfOutputs(), 2u);
    EXPECT_EQ(pxCopy->GetOutput(1).m_usFlags, 0x8001);
    EXPECT_EQ(pxCopy->GetOutput(1).m_xBlock.m_usIndex, 3);
}
