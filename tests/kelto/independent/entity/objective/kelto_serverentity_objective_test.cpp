/*
 * Drives server objectives with delivered messages and passing time, then checks their state,
 * their events, the static message blocks they fire and the bytes they send or store. The fixture
 * collects events, blocks and client messages across calls, so leftovers have to be taken out
 * before a step is measured. What an objective sends is seen through a recording client half that
 * shares its GUID. The last test starts the network again as a dedicated server and looks at real
 * client objectives instead.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kelto/independent/network/kelto_netmsg.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/entity/objective/kelto_objective_test_support.h"

using namespace kelto_objective_test;

namespace
{
const u32 OBJECTIVE = 6100;
// Short names keep the transition table below readable as from, to, expected. That test also uses
// the values as an index, so R, C, F and S have to be 1 to 4 in this order.
const u32 P = KELTO_OBJECTIVE_PENDING, R = KELTO_OBJECTIVE_READY, C = KELTO_OBJECTIVE_COMPLETE,
          F = KELTO_OBJECTIVE_FAILED, S = KELTO_OBJECTIVE_SKIPPED;

// Copies the bytes out, since an offset in a byte vector need not be aligned for a u32. The length
// is not tested: the vector must hold uOffset + 4 bytes, so offset 20 needs the full 24-byte
// record.
u32 U32AtServerentityObjective(const std::vector<u8>& auc, u32 uOffset)
{
    u32 u = 0;
    std::memcpy(&u, auc.data() + uOffset, 4);
    return u;
}

f32 F32AtServerentityObjective(const std::vector<u8>& auc, u32 uOffset)
{
    f32 f = 0.0f;
    std::memcpy(&f, auc.data() + uOffset, 4);
    return f;
}

class ServerObjectiveTest : public ObjectiveFixture
{
protected:
    // An objective with a recording client half, so that what it sends its clients is seen.
    Kelto_ServerEntity_Objective* MakeWatched(u32 uGuid, const ObjectiveDesc& d)
    {
        // Made first and under the same GUID, so it is there before the objective can send
        // anything. The pointer is not kept; tests read the messages through the fixture.
        new RecordingClient(KeltoEntityClass_Objective, uGuid);
        Kelto_ServerEntity_Objective* px = MakeObjective(uGuid, d);
        // There is one watched objective at a time: a second call puts the newer one in its place.
        Watched() = px;
        return px;
    }
    // Takes all received client updates out of the fixture and returns the guaranteed ones in
    // order. The others are dropped on the way, so a test that wants both kinds has to call
    // TakeReceived itself.
    std::vector<Received> GuaranteedUpdates()
    {
        std::vector<Received> ax;
        for (const Received& x : TakeReceived(KELTO_MSG_CLIENTUPDATE))
            if (x.bGuaranteed)
                ax.push_back(x);
        return ax;
    }
};
} // namespace

// Runs all 20 pairs of a starting and a requested state. A refused change keeps the old state and
// reports once. Asking again for complete, failed or skipped is silent, while asking again for
// ready is reported, as ready can be reached from pending alone.
TEST_F(ServerObjectiveTest, StateChangesFollowTheTableAndFireTheirEventsBeforeTheChange)
{
    // Indexed with uTo - 1, so the order must follow the state values from ready on: a request for
    // F takes entry F - 1, the fail message. Pending has no entry, as no case asks for it.
    const u16 ausMessage[] = {KELTO_MSG_OBJECTIVE_READY, KELTO_MSG_OBJECTIVE_COMPLETE, KELTO_MSG_OBJECTIVE_FAIL,
                              KELTO_MSG_OBJECTIVE_SKIP};
    struct Case
    {
        u32 uFrom;
        u32 uTo;
        // Equals uFrom where the request is refused, as in {C, F, C}, and also where the same
        // state is asked for again.
        u32 uExpected;
        const char* szReport; // %u stands for the GUID
    } axCases[] = {
        {P, R, R, nullptr},
        {P, C, C, nullptr},
        {P, F, F, nullptr},
        {P, S, S, nullptr},
        {R, R, R, "trying to ready objective %u when it's not pending"},
        {R, C, C, nullptr},
        {R, F, F, nullptr},
        {R, S, S, nullptr},
        {C, R, C, "trying to ready objective %u when it's not pending"},
        {C, C, C, nullptr},
        {C, F, C, "trying to fail objective %u when it's already complete"},
        {C, S, C, "trying to skip objective %u when it's already complete"},
        {F, R, F, "trying to ready objective %u when it's not pending"},
        {F, C, F, "trying to complete objective %u when it's already failed"},
        {F, F, F, nullptr},
        {F, S, F, "trying to skip objective %u when it's already failed"},
        {S, R, S, "trying to ready objective %u when it's not pending"},
        {S, C, S, "trying to complete objective %u when it's already skipped"},
        {S, F, S, "trying to fail objective %u when it's already skipped"},
        {S, S, S, nullptr},
    };
    // Raised before use, so the cases get 6101 to 6120 and the direct call at the end gets 6121. A
    // new objective per case starts straight in uFrom.
    u32 uGuid = OBJECTIVE;
    for (const Case& c : axCases)
    {
        ObjectiveDesc d;
        d.uState = c.uFrom;
        Kelto_ServerEntity_Objective* px = MakeObjective(++uGuid, d);
        Watched() = px;
        // Cleared after the objective is made, so that events from making it are not taken for
        // events of the change.
        EventsSeen().clear();
        Kelto_TestAssertCapture xCapture;
        // True for refused changes too: the message counts as handled even if the state stays.
        EXPECT_TRUE(Deliver(px, ausMessage[c.uTo - 1]));
        const std::string sCase = std::to_string(c.uFrom) + " -> " + std::to_string(c.uTo);
        EXPECT_EQ(px->GetObjectiveState(), c.uExpected) << sCase;
        if (c.szReport)
        {
            std::string sReport = c.szReport;
            sReport.replace(sReport.find("%u"), 2, std::to_string(uGuid));
            EXPECT_TRUE(xCapture.Has(sReport)) << sCase;
            EXPECT_EQ(xCapture.Count(), 1u) << sCase;
        }
        else
            EXPECT_EQ(xCapture.Count(), 0u) << sCase;
        // Only a real change to complete or failed fires, and it fires while the old state holds.
        const bool bChanged = c.uExpected != c.uFrom;
        // Stays empty unless the state really changes. Ready to failed expects {14, R}, the event
        // and then the state seen while it fired. Complete to complete expects nothing, because
        // bChanged is false.
        std::vector<u32> auExpected;
        if (bChanged && c.uTo == C)
            auExpected = {13, c.uFrom};
        if (bChanged && c.uTo == F)
            auExpected = {14, c.uFrom};
        std::vector<u32> auSeen;
        // Flattened to event, state, event, state, so one comparison covers number, order and
        // state, and a stray event makes the list too long.
        for (const EventSeen& x : EventsSeen())
            auSeen.insert(auSeen.end(), {x.usEvent, x.uStateThen});
        EXPECT_EQ(auSeen, auExpected) << sCase;
    }
    Kelto_TestAssertCapture xCapture;
    // Called directly, since the messages above cannot carry a state outside the table.
    EXPECT_FALSE(MakeObjective(++uGuid, ObjectiveDesc())->SetObjectiveState(7));
    EXPECT_TRUE(xCapture.Has("unhandled objective state"));
}

TEST_F(ServerObjectiveTest, TheCounterCompletesReadyObjectivesAndTheTimerReadiesPendingOnes)
{
    ObjectiveDesc d;
    // Left at its defaults, the description gives a ready objective with a target of 0.
    Kelto_ServerEntity_Objective* pxZero = MakeWatched(OBJECTIVE, d);
    Deliver(pxZero, KELTO_MSG_OBJECTIVE_INCREMENT);
    EXPECT_EQ(pxZero->GetObjectiveState(), C) << "a target of 0 is met by the first increment";
    EXPECT_EQ(pxZero->GetCurrentValue(), 1u);
    ASSERT_EQ(EventsSeen().size(), 1u);
    EXPECT_EQ(EventsSeen()[0].usEvent, 13);

    d.uState = P;
    d.uTarget = 2;
    d.fTime = 30.0f;
    Kelto_ServerEntity_Objective* pxPending = MakeObjective(OBJECTIVE + 1, d);
    // One increment more than the target of 2, so that neither reaching nor passing the target may
    // complete a pending objective.
    for (int i = 0; i < 3; ++i)
        Deliver(pxPending, KELTO_MSG_OBJECTIVE_INCREMENT);
    EXPECT_EQ(pxPending->GetObjectiveState(), P) << "a pending objective counts without completing";
    EXPECT_EQ(pxPending->GetCurrentValue(), 3u);
    EXPECT_FALSE(pxPending->IsInUpdatableList());
    // The value 3 is already past the target of 2 when the objective turns ready here, yet it is
    // not completed: beginning the timer does not test the counter again. It does put the
    // objective in the update list.
    Deliver(pxPending, KELTO_MSG_OBJECTIVE_BEGIN_TIMER);
    EXPECT_EQ(pxPending->GetObjectiveState(), R);
    EXPECT_TRUE(pxPending->IsTimerRunning());
    EXPECT_TRUE(pxPending->IsInUpdatableList());
    EXPECT_EQ(pxPending->GetTimeRemaining(), 30.0f);

    Kelto_TestAssertCapture xCapture;
    // pxZero is complete by now, so the timer is refused and the objective stays out of the update
    // list.
    Deliver(pxZero, KELTO_MSG_OBJECTIVE_BEGIN_TIMER);
    EXPECT_TRUE(xCapture.Has("Trying to begin the timer on objective " + std::to_string(OBJECTIVE) +
                             " when its not ready or pending"));
    EXPECT_FALSE(pxZero->IsTimerRunning());
    EXPECT_FALSE(pxZero->IsInUpdatableList());
}

// Two timed messages have the same time of 10 on a timer of 60 and differ in flag bit 1. One is
// due 10 seconds after the start, the other with 10 seconds left, which is 50 after the start. The
// steps stop an eighth of a second before and after both points.
TEST_F(ServerObjectiveTest, TimedMessagesFireAtTheirThresholdsAndExpiryEndsTheObjective)
{
    // Expiry fires block 1 on failure and block 0 on completion. The timed messages use 2 and 3,
    // so a block number shows which of the four fired.
    for (bool bCompleteOnExpiry : {false, true})
    {
        ObjectiveDesc d;
        d.fTime = 60.0f;
        d.bCompleteOnExpiry = bCompleteOnExpiry;
        Kelto_Objective_TimedMessage xFromStart;
        xFromStart.m_fTime = 10.0f;
        xFromStart.m_xMessages = Kelto_StaticMessageBlockRef(2);
        Kelto_Objective_TimedMessage xRemaining = xFromStart;
        xRemaining.m_xMessages = Kelto_StaticMessageBlockRef(3);
        xRemaining.m_usFlags = 0x3;
        d.axTimed = {xFromStart, xRemaining};
        const u32 uGuid = OBJECTIVE + (bCompleteOnExpiry ? 1 : 0);
        Kelto_ServerEntity_Objective* px = MakeWatched(uGuid, d);
        Deliver(px, KELTO_MSG_OBJECTIVE_BEGIN_TIMER);
        // Empties the list, so that a block fired by beginning the timer is not counted below.
        TakeBlocks();
        // Elapsed 9.875, remaining 50.125. The next step makes it 10.125 and 49.875 and crosses
        // the first point.
        Advance(9.875);
        EXPECT_EQ(TakeBlocks(), std::vector<u16>{}) << "remaining time is still above 50";
        Advance(0.25);
        EXPECT_EQ(TakeBlocks(), std::vector<u16>{2}) << "without flag bit 1 the time counts from the start";
        // Elapsed 49.875, remaining 10.125, just short of the second point. The next quarter
        // second leaves 9.875 and crosses it.
        Advance(39.75);
        EXPECT_EQ(TakeBlocks(), std::vector<u16>{});
        Advance(0.25);
        EXPECT_EQ(TakeBlocks(), std::vector<u16>{3}) << "with flag bit 1 the time is a remaining time";
        EXPECT_TRUE(px->IsInUpdatableList());
        // With 9.875 left, 10 seconds run the timer out. Exactly one block is expected, so the
        // timed messages must not fire again at the end.
        Advance(10.0);
        const std::vector<u16> ausEnd = TakeBlocks();
        EXPECT_EQ(ausEnd, std::vector<u16>{static_cast<u16>(bCompleteOnExpiry ? 0 : 1)});
        EXPECT_EQ(px->GetObjectiveState(), bCompleteOnExpiry ? C : F);
        EXPECT_FALSE(px->IsTimerRunning());
        EXPECT_FALSE(px->IsInUpdatableList());
        Advance(1.0);
        EXPECT_EQ(TakeBlocks(), std::vector<u16>{}) << "nothing fires twice";
    }
}

// Follows one running timer through a pause, a resume, two adjustments and a new speed.
// GuaranteedUpdates empties the list at every look, so a count holds for the span since the look
// before.
TEST_F(ServerObjectiveTest, PausesAdjustmentsAndSpeedReachTheClientsAsTimerUpdates)
{
    ObjectiveDesc d;
    d.fTime = 60.0f;
    Kelto_ServerEntity_Objective* px = MakeWatched(OBJECTIVE, d);
    Deliver(px, KELTO_MSG_OBJECTIVE_BEGIN_TIMER);
    Advance(1.0);
    // Drops what making the objective and starting its timer sent.
    ReceivedMessages().clear();

    Kelto_Timers::SetGameTimeScale(0.0f);
    const f32 fRemaining = px->GetTimeRemaining();
    Pass(0.125);
    std::vector<Received> ax = GuaranteedUpdates();
    ASSERT_EQ(ax.size(), 1u) << "a pause is told at once";
    EXPECT_EQ(F32AtServerentityObjective(ax[0].aucData, 12), fRemaining) << "a frozen timer sends its remaining time as end time";
    EXPECT_EQ(F32AtServerentityObjective(ax[0].aucData, 16), 0.0f);
    Advance(2.0);
    EXPECT_EQ(px->GetTimeRemaining(), fRemaining);
    EXPECT_TRUE(GuaranteedUpdates().empty()) << "an unchanged pause is not told again";
    Kelto_Timers::SetGameTimeScale(1.0f);
    Pass(0.125);
    ax = GuaranteedUpdates();
    ASSERT_EQ(ax.size(), 1u);
    EXPECT_EQ(F32AtServerentityObjective(ax[0].aucData, 16), 1.0f);
    // Running again, the end time is a point on the synced clock, now plus what remains, and no
    // longer a remaining time as it was during the pause.
    EXPECT_NEAR(F32AtServerentityObjective(ax[0].aucData, 12), Kelto_Timers::GetSyncedTime() + px->GetTimeRemaining(), 1e-3f);

    Deliver(px, KELTO_MSG_OBJECTIVE_ADJUST_TIMER, Float(100.0f));
    // No frame has passed since the message, so the adjustment itself sends the update.
    EXPECT_EQ(GuaranteedUpdates().size(), 1u);
    Pass(0.125);
    // Exactly 60 after a frame of 0.125, and not 59.875: the limit is applied after the frame's
    // step has been taken off.
    EXPECT_EQ(px->GetTimeRemaining(), 60.0f) << "a positive adjustment ends at the limit";
    Deliver(px, KELTO_MSG_OBJECTIVE_ADJUST_TIMELIMIT, Float(20.0f));
    EXPECT_EQ(px->GetObjectiveTime(), 80.0f);
    // Limit and remaining time both grow by 20, so the time already used up stays the same.
    EXPECT_EQ(px->GetTimeRemaining(), 80.0f);
    ax = GuaranteedUpdates();
    ASSERT_EQ(ax.size(), 1u);
    EXPECT_EQ(F32AtServerentityObjective(ax[0].aucData, 20), 80.0f);
    Deliver(px, KELTO_MSG_OBJECTIVE_SET_TIMER_SPEED, Float(2.0f));
    EXPECT_TRUE(GuaranteedUpdates().empty()) << "a new speed waits for the next frame";
    Pass(0.125);
    ax = GuaranteedUpdates();
    ASSERT_EQ(ax.size(), 1u);
    EXPECT_EQ(F32AtServerentityObjective(ax[0].aucData, 16), 2.0f);
    // At speed 2 a frame of 0.125 takes off 0.25, and 80 - 0.25 = 79.75.
    EXPECT_EQ(px->GetTimeRemaining(), 79.75f);

    // A stopped timer takes no adjustment; short payloads are dropped but count as handled.
    ObjectiveDesc dStopped;
    dStopped.fTime = 30.0f;
    Kelto_ServerEntity_Objective* pxStopped = MakeWatched(OBJECTIVE + 1, dStopped);
    ReceivedMessages().clear();
    EXPECT_TRUE(Deliver(pxStopped, KELTO_MSG_OBJECTIVE_ADJUST_TIMER, Float(5.0f)));
    EXPECT_EQ(pxStopped->GetTimeRemaining(), 0.0f);
    EXPECT_TRUE(TakeReceived(KELTO_MSG_CLIENTUPDATE).empty());
    Kelto_TestAssertCapture xCapture;
    // Three bytes are one short of the float these messages carry. Each message is reported once,
    // which gives the count of 3, and the limit and speed set above stay.
    for (u16 usID : {KELTO_MSG_OBJECTIVE_ADJUST_TIMER, KELTO_MSG_OBJECTIVE_SET_TIMER_SPEED,
                     KELTO_MSG_OBJECTIVE_ADJUST_TIMELIMIT})
        EXPECT_TRUE(Deliver(px, usID, {1, 2, 3}));
    EXPECT_EQ(px->GetObjectiveTime(), 80.0f);
    EXPECT_EQ(px->GetTimerSpeed(), 2.0f);
    EXPECT_EQ(xCapture.Count(), 3u);
}

// Pins three layouts: the create body, the 24-byte update record and the registered field list
// that describes the same record.
TEST_F(ServerObjectiveTest, CreateBodyClientUpdateAndNetMsgLayouts)
{
    // One listed marker has volumes: the create body says so.
    Kelto_ServerEntity_ObjectiveMarker* pxPlain =
        static_cast<Kelto_ServerEntity_ObjectiveMarker*>(Kelto_ServerEntity_ObjectiveMarker::Create(6150));
    Kelto_VolumeGroup xGroup;
    SphereGroup(xGroup, Kelto_Vector_3(0, 0, 0), 2.0f);
    Kelto_ServerEntity_ObjectiveMarker* pxVolumes =
        static_cast<Kelto_ServerEntity_ObjectiveMarker*>(Kelto_ServerEntity_ObjectiveMarker::Create(6151));
    Read(*pxVolumes, MarkerChunk(2, Kelto_Vector_3(1, 2, 3), 999, 0.0f, true, GroupBytes(xGroup)));
    // Both kinds of marker have to be listed, to show that a single one with volumes is enough.
    ASSERT_FALSE(pxPlain->HasVolumes());
    ASSERT_TRUE(pxVolumes->HasVolumes());

    ObjectiveDesc d;
    d.uState = P;
    d.uText = 0x1234;
    d.uPage = 0x5678;
    d.uNumber = 3;
    d.uCurrent = 1;
    d.uTarget = 4;
    d.fTime = 12.5f;
    d.bCountsUp = true;
    d.auMarkers = {6150, 6151};
    d.bKeep = true;
    d.bShow = false;
    Kelto_ServerEntity_Objective* px = MakeWatched(OBJECTIVE, d);
    Kelto_Chunk_Memory_Stream xStream(64, true);
    px->WriteClientCreateData(xStream);
    const std::vector<u8> aucBody(xStream.GetBuffer(), xStream.GetBuffer() + xStream.GetPosition());
    ClientDesc c;
    c.ucState = P;
    c.uText = 0x1234;
    c.uPage = 0x5678;
    c.uNumber = 3;
    c.uCurrent = 1;
    c.uTarget = 4;
    c.fTime = 12.5f;
    c.bCountsUp = true;
    c.auMarkers = {6150, 6151};
    c.bKeep = true;
    c.bShow = false;
    // No setting of the description: it follows from marker 6151 having volumes, and it is the
    // last byte of the body.
    c.bFollow = true;
    EXPECT_EQ(aucBody, ObjectiveCreateBody(c));
    // The marker stays in the objective's list, so the byte can change only if the markers are
    // asked again when the body is written.
    pxVolumes->MarkForDestruction();
    xStream.SetPosition(0);
    px->WriteClientCreateData(xStream);
    EXPECT_EQ(xStream.GetBuffer()[xStream.GetPosition() - 1], 0) << "a marker on its way out does not count";

    // The record: 24 bytes, guaranteed only from a timer update.
    ReceivedMessages().clear();
    // Sent in this order, so ax[0] is the plain update and ax[1] the timer update.
    px->SendClientUpdate();
    px->SendTimerUpdate();
    std::vector<Received> ax = TakeReceived(KELTO_MSG_CLIENTUPDATE);
    ASSERT_EQ(ax.size(), 2u);
    EXPECT_FALSE(ax[0].bGuaranteed);
    EXPECT_TRUE(ax[1].bGuaranteed);
    ASSERT_EQ(ax[0].aucData.size(), 24u);
    EXPECT_EQ(ax[0].aucData[0], P);
    EXPECT_EQ(U32AtServerentityObjective(ax[0].aucData, 4), 1u);
    EXPECT_EQ(ax[0].aucData[8], 0);
    EXPECT_EQ(F32AtServerentityObjective(ax[0].aucData, 12), 0.0f);
    EXPECT_EQ(F32AtServerentityObjective(ax[0].aucData, 16), 1.0f);
    EXPECT_EQ(F32AtServerentityObjective(ax[0].aucData, 20), 12.5f);
    Kelto_Objective_ClientUpdate xRecord;
    EXPECT_FALSE(xRecord.Deserialise(ax[0].aucData.data(), 23));
    ASSERT_TRUE(xRecord.Deserialise(ax[0].aucData.data(), 24));
    EXPECT_EQ(xRecord.m_fObjectiveTime, 12.5f);

    // A create request is answered with the state, not a create message.
    Deliver(px, KELTO_MSG_CLIENT_REQUESTCREATEMSG, {}, 1001);
    EXPECT_EQ(TakeReceived(KELTO_MSG_CLIENTUPDATE).size(), 1u);

    // An earlier registration has to go first, or the call below would find it and build nothing
    // new to inspect. That call also leaves the message registered again.
    Kelto_NetMsg::DestroyOne(KELTO_MSG_CLIENTUPDATE, KeltoEntityClass_Objective);
    EXPECT_FALSE(Kelto_ServerEntity_Objective::RegisterNetMsg(KELTO_MSG_CLIENTCREATE, KeltoEntityClass_Objective));
    ASSERT_TRUE(Kelto_ServerEntity_Objective::RegisterNetMsg(KELTO_MSG_CLIENTUPDATE, KeltoEntityClass_Objective));
    const Kelto_NetMsg* pxNetMsg = Kelto_NetMsg::FindNetMsgObject(KELTO_MSG_CLIENTUPDATE, KeltoEntityClass_Objective);
    ASSERT_NE(pxNetMsg, nullptr);
    EXPECT_EQ(pxNetMsg->GetEntityClassification(), KeltoEntityClass_Objective);
    EXPECT_EQ(pxNetMsg->GetDataSize(), 24);
    struct Field
    {
        const char* szName;
        u8 ucKind;
        // The one-byte fields at 0 and 8 are each followed by three unused bytes, which keeps the
        // four-byte fields on multiples of four. The last field ends at 20 + 4 = 24, the size of
        // the record.
        u16 usOffset;
        u8 ucBits;
    } axFields[] = {{"m_ucObjectiveState", 1, 0, 8},      {"m_uCurrentValue", 5, 4, 32},
                    {"m_bUpdatingTimer", 0, 8, 8},        {"m_fObjectiveEndTime", 6, 12, 32},
                    {"m_fAssociatedTimeScale", 6, 16, 32}, {"m_fObjectiveTime", 6, 20, 32}};
    ASSERT_EQ(pxNetMsg->GetNumFields(), 6);
    for (u32 u = 0; u < 6; ++u)
    {
        const Kelto_NetMsg_Field* pxField = pxNetMsg->GetField(u);
        EXPECT_STREQ(pxField->GetName(), axFields[u].szName);
        EXPECT_EQ(pxField->m_ucFieldType, axFields[u].ucKind) << axFields[u].szName;
        EXPECT_EQ(pxField->m_usByteOffset, axFields[u].usOffset) << axFields[u].szName;
        EXPECT_EQ(pxField->m_ucFieldDataSourceSizeInBits, axFields[u].ucBits) << axFields[u].szName;
        EXPECT_EQ(pxField->m_ucThresholdType, 1) << axFields[u].szName;
    }
    Kelto_TestAssertCapture xCapture;
    // A second registration returns true, as the message is there, but leaves a report.
    EXPECT_TRUE(Kelto_ServerEntity_Objective::RegisterNetMsg(KELTO_MSG_CLIENTUPDATE, KeltoEntityClass_Objective));
    EXPECT_TRUE(xCapture.Has("already exists"));
}

TEST_F(ServerObjectiveTest, ChunksOfEveryVersionKeepTheDefaultsOfFieldsTheyLack)
{
    // Set away from the defaults, so a field that version 1 lacks shows by not having its value:
    // the speed is 3 here and 1 after reading.
    ObjectiveDesc d;
    d.uState = P;
    d.uText = 77;
    d.uPage = 0x1111;
    d.uNumber = 4;
    d.uCurrent = 2;
    d.uTarget = 9;
    d.fTime = 30.0f;
    d.bKeep = true;
    d.bShow = false;
    d.fSpeed = 3.0f;
    d.auMarkers = {6150, 6151};
    Kelto_ServerEntity_Objective* pxOld = MakeObjective(OBJECTIVE, d, 1);
    EXPECT_EQ(pxOld->GetObjectiveState(), P);
    EXPECT_EQ(pxOld->GetTextHash(), 77u);
    EXPECT_EQ(pxOld->GetNumber(), 4u);
    EXPECT_EQ(pxOld->GetNumMarkers(), 2u);
    EXPECT_EQ(pxOld->GetMarkerGuid(1), 6151u);
    // Index 2 is past the two markers and gives 999 instead of reading beyond the list.
    EXPECT_EQ(pxOld->GetMarkerGuid(2), 999u);
    EXPECT_EQ(pxOld->GetTextPageHash(), 0x3FA06E5Au) << "the page came with version 2";
    EXPECT_EQ(pxOld->GetCurrentValue(), 0u);
    EXPECT_EQ(pxOld->GetTargetValue(), 0u);
    EXPECT_EQ(pxOld->GetObjectiveTime(), 0.0f);
    EXPECT_FALSE(pxOld->IsKeptOnHUD());
    EXPECT_TRUE(pxOld->IsShownOnHUD());
    EXPECT_EQ(pxOld->GetTimerSpeed(), 1.0f);

    // A current chunk goes round unchanged.
    Kelto_Objective_TimedMessage xTimed;
    xTimed.m_uIdentifier = 5;
    xTimed.m_fTime = 2.5f;
    xTimed.m_xMessages = Kelto_StaticMessageBlockRef(4);
    xTimed.m_usFlags = 0x83;
    d.axTimed = {xTimed};
    d.bCountsUp = true;
    d.bCompleteOnExpiry = true;
    const std::vector<u8> aucStored = ObjectiveChunk(d);
    Kelto_ServerEntity_Objective* px = MakeObjective(OBJECTIVE + 1, d);
    EXPECT_EQ(px->GetTimedMessages().size(), 1u);
    EXPECT_TRUE(px->CompletesOnTimerExpiry());
    std::vector<u8> aucWritten = Bytes([&](Kelto_Chunk_Stream& x) { px->WriteToChunkStream(x); });
    // Compares bytes and not getters, so field order, sizes and the high flag bit in 0x83 are
    // covered too.
    EXPECT_EQ(aucWritten, aucStored);

    // Counts beyond the bytes left are refused before anything is allocated.
    Kelto_TestAssertCapture xCapture;
    std::vector<u8> aucHuge = ObjectiveChunk(d);
    // Counted from the end: one closing byte, one timed message of 12 bytes, then the four bytes
    // of the count. Setting the highest of those to 0x7F turns a count of 1 into 0x7F000001, about
    // 2.1 billion messages with 13 bytes left.
    const size_t uCountAt = aucHuge.size() - 1 - 12 - 4;
    aucHuge[uCountAt + 3] = 0x7F;
    Kelto_ServerEntity_Objective* pxHuge = MakeObjective(OBJECTIVE + 2, ObjectiveDesc());
    Read(*pxHuge, aucHuge);
    EXPECT_TRUE(pxHuge->GetTimedMessages().empty());
    EXPECT_TRUE(xCapture.Has("timed messages do not fit"));
    ObjectiveDesc dMarkers;
    std::vector<u8> aucMarkers = ObjectiveChunk(dMarkers, 1);
    // A version 1 chunk without markers ends in their count. With 0x40 as its highest byte, 0
    // becomes 0x40000000.
    aucMarkers[aucMarkers.size() - 1] = 0x40;
    Kelto_ServerEntity_Objective* pxFresh = MakeObjective(OBJECTIVE + 3, dMarkers);
    Read(*pxFresh, aucMarkers);
    EXPECT_EQ(pxFresh->GetNumMarkers(), 0u);
    EXPECT_TRUE(xCapture.Has("markers do not fit"));
    // Eight from the end is the low byte of the collection's version, which stands before the
    // four-byte count.
    aucMarkers[aucMarkers.size() - 8] = 2;
    Read(*pxFresh, aucMarkers);
    EXPECT_TRUE(xCapture.Has("Unexpected chunk-version found when reading collection"));
}

// A dedicated server has no local player to be served the creation messages, yet its own client
// side holds a client objective for every active one: for one the level places active as it is
// initialised, for one placed inactive as it is activated. A player's machine is told of the
// level's objective once, as it is served, not also as the objective is initialised.
TEST_F(ServerObjectiveTest, TheDedicatedServersOwnClientSideHoldsEveryActiveObjective)
{
    Kelto_Network::Shutdown();
    ASSERT_TRUE(StartServer(true, 0, 4));
    ASSERT_TRUE(Kelto_Network::IsDedicatedServer());
    ASSERT_TRUE(Kelto_Network::IsClient());
    ASSERT_EQ(Kelto_Network::AddMachine(1), 1);
    Kelto_Network::AddPlayerToMachine(1001, 1);
    const u32 LOADED = OBJECTIVE, LATER = OBJECTIVE + 1;
    struct Case
    {
        u32 uGuid;
        bool bActive;
        u32 uNumber;
        u32 uTarget;
    };
    // Number and target differ between the two, so a client objective filled from the wrong one
    // would show.
    const Case axCases[] = {{LOADED, true, 1, 7}, {LATER, false, 2, 3}};
    std::vector<Kelto_ServerEntity_Objective*> apx;
    for (const Case& c : axCases)
    {
        ObjectiveDesc d;
        d.bActive = c.bActive;
        d.uNumber = c.uNumber;
        d.uTarget = c.uTarget;
        apx.push_back(MakeObjective(c.uGuid, d));
        ASSERT_EQ(apx.back()->IsActive(), c.bActive);
        EXPECT_EQ(Kelto_ClientEntity_Objective::FindByGUID(c.uGuid) != nullptr, c.bActive) << "objective " << c.uGuid;
    }
    // Messages wait in buffers until they are flushed. Without this a create message sent too
    // early could still be waiting, and the check below would pass.
    Kelto_Network::FlushMessageBuffers();
    for (const kelto_network_test::SentMessage& x : kelto_network_test::OpenPacked(m_xPlatform.m_axSent))
        EXPECT_FALSE(x.usID == KELTO_MSG_CLIENTCREATE && x.uFrom == LOADED)
            << "the level's objective was sent to machine " << x.iMachine << " as it was initialised";
    m_xPlatform.m_axSent.clear();

    apx[1]->SetActive(true);
    ASSERT_EQ(Kelto_ClientEntity_Objective::GetNumActiveObjectives(), 2u);
    // Active objectives are listed in the order they became active, so index u fits case u.
    for (u32 u = 0; u < 2; ++u)
    {
        const Kelto_ClientEntity_Objective* pxClient = Kelto_ClientEntity_Objective::GetActiveObjective(u);
        ASSERT_NE(pxClient, nullptr);
        EXPECT_EQ(pxClient->GetGuid(), axCases[u].uGuid);
        EXPECT_EQ(pxClient->GetNumber(), (s32)axCases[u].uNumber);
        EXPECT_EQ(pxClient->GetTargetValue(), axCases[u].uTarget);
        EXPECT_TRUE(pxClient->IsReady());
    }

    // Serving a player takes these calls in order: start the game, queue the player, write the
    // create messages, flush them. Clearing first makes the count hold for this step alone.
    m_xPlatform.m_axSent.clear();
    Kelto_Network::StartGame();
    Kelto_Network::QueueClientForCreateMessages(1001);
    Kelto_Network::SendCreateMessages();
    Kelto_Network::FlushMessageBuffers();
    u32 uCreates = 0;
    for (const kelto_network_test::SentMessage& x : kelto_network_test::OpenPacked(m_xPlatform.m_axSent))
        if (x.usID == KELTO_MSG_CLIENTCREATE && x.uFrom == LOADED)
        {
            EXPECT_EQ(x.iMachine, 1);
            ++uCreates;
        }
    EXPECT_EQ(uCreates, 1u);
}
