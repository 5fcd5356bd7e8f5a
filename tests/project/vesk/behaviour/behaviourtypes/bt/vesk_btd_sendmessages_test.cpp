/*
 * Checks that a decorator with four event slots raises its trigger events on its owner at the
 * right moments, and that the slots survive storage. A delivery hook installed in SetUp records
 * the event ids in one static list, which the tests compare after Start, Tick and Stop. Slot 0 is
 * raised at entry, 1 at exit, 2 when the child succeeds and 3 when it fails. The storage test
 * works on params alone and feeds them blocks written by hand.
 */
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/network/kelto_message.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/decorators/vesk_behaviourparams_btd_sendmessages.h"
#include "project/vesk/behaviour/behaviourtypes/bt/decorators/vesk_behaviour_btd_sendmessages.h"
#include "tests/project/vesk/behaviour/behaviourtypes/bt/vesk_bt_test_support.h"
#include "tests/support/kelto_test_asserts.h"
#include "tests/support/kelto_test_bytes.h"

using namespace vesk_bt_test;

namespace
{
// The trigger events delivered to entities, in order.
struct SentEvents
{
    // The hook is a static function with no test object to record into, so the list is static as
    // well. It outlives each test and has to be emptied between them.
    static std::vector<u32>& Ids()
    {
        static std::vector<u32> s_au;
        return s_au;
    }
    static bool Hook(Kelto_Message* pxMessage)
    {
        // Other messages are answered with false and left out of the list, so they cannot disturb
        // the comparisons.
        if (pxMessage->GetID() != KELTO_MSG_TRIGGER_EVENT)
            return false;
        u32 uEvent = 0;
        // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that
        // returns a value. Both GUIDs must be the owner's: the event goes from the entity to
        // itself.
        EXPECT_TRUE(pxMessage->ReadU32(0, uEvent));
        EXPECT_EQ(pxMessage->GetToGuid(), 12345u);
        EXPECT_EQ(pxMessage->GetFromGuid(), 12345u);
        Ids().push_back(uEvent);
        return true;
    }
};

class SendMessagesTest : public BTFixture
{
protected:
    void SetUp() override
    {
        BTFixture::SetUp();
        SentEvents::Ids().clear();
        Kelto_Entity_System::SetServerDeliveryHook(&SentEvents::Hook);
    }
    void TearDown() override
    {
        // Removed before the base class tears down, so events raised while the trees go away are
        // not recorded.
        Kelto_Entity_System::SetServerDeliveryHook(nullptr);
        BTFixture::TearDown();
    }
    // Slots 0 to 3 raise 100 to 103 unless a slot's id is given as 0.
    Vesk_Behaviour_BTD_SendMessages* Sender(u32 uChild, std::vector<u32> auIds = {100, 101, 102, 103})
    {
        std::vector<Vesk_BehaviourParams*> apxChildren;
        if (uChild)
            apxChildren.push_back(Node(uChild));
        auto* pxParams = static_cast<Vesk_BehaviourParams_BTD_SendMessages*>(Node(809, apxChildren));
        // auIds is indexed without a check, so a caller must give four ids, using 0 for a silent
        // slot.
        for (u32 u = 0; u < 4; ++u)
        {
            pxParams->m_axEvents[u].m_uEventID = auIds[u];
            pxParams->m_axEvents[u].m_uCode = 7;
        }
        return static_cast<Vesk_Behaviour_BTD_SendMessages*>(Build(pxParams));
    }
};

TEST_F(SendMessagesTest, EventsAreRaisedOnTheOwnerAtEntryResultAndExit)
{
    struct Case
    {
        const char* szName;
        u32 uChild;
        bool bRefuse;
        int iRun;
        std::vector<u32> auAfterStart;
        bool bStartAnswer;
    } axCases[] = {
        {"a child succeeding at once", A1, false, RUN_SUCCEEDS, {100, 102}, true},
        {"a child failing at once", A2, false, RUN_FAILS, {100, 103}, true},
        {"a refusing child", A3, true, RUN_SUCCEEDS, {100}, false},
        {"no child", 0, false, RUN_SUCCEEDS, {100}, true},
    };
    for (const Case& xCase : axCases)
    {
        SentEvents::Ids().clear();
        if (xCase.uChild)
        {
            // Each row has its own action, so these settings do not carry over and the table need
            // not be cleared.
            Actions()[xCase.uChild].bRefuseStart = xCase.bRefuse;
            Actions()[xCase.uChild].aiRuns = {xCase.iRun};
        }
        Vesk_Behaviour_BTD_SendMessages* pxSender = Sender(xCase.uChild);
        EXPECT_EQ(pxSender->Start(), xCase.bStartAnswer) << xCase.szName;
        // Holds for the refusing child too: Start answers false, the node is finished, and neither
        // result event is sent.
        EXPECT_TRUE(pxSender->IsFinished()) << xCase.szName;
        EXPECT_EQ(SentEvents::Ids(), xCase.auAfterStart) << xCase.szName;
        Tick(pxSender);
        EXPECT_EQ(SentEvents::Ids(), xCase.auAfterStart) << xCase.szName << ": a result is sent once";
        pxSender->Stop();
        // The exit event follows in all rows, even after a refused start. For the first row the
        // full list is 100, 102, 101.
        std::vector<u32> auAll = xCase.auAfterStart;
        auAll.push_back(101);
        EXPECT_EQ(SentEvents::Ids(), auAll) << xCase.szName;
    }

    // A later success at the update that sees it; event id 0 sends nothing.
    SentEvents::Ids().clear();
    Actions()[A4].iUpdates = 2;
    // Entry and failure are silent here, so the list stays empty until the second tick brings the
    // success. 101 does not appear because the node is not stopped before the check.
    Vesk_Behaviour_BTD_SendMessages* pxLater = Sender(A4, {0, 101, 102, 0});
    ASSERT_TRUE(pxLater->Start());
    Tick(pxLater);
    EXPECT_TRUE(SentEvents::Ids().empty());
    Tick(pxLater);
    EXPECT_TRUE(pxLater->IsFinished());
    EXPECT_EQ(SentEvents::Ids(), std::vector<u32>({102}));
    Kelto_String sText;
    // Only slots with an id other than 0 are named.
    ASSERT_TRUE(pxLater->GetDebugText(sText));
    EXPECT_STREQ(sText.GetString(), "D: Send Messages: ( On Exit, On Success, )");
}

TEST_F(SendMessagesTest, StoredEventsBeyondTheFourSlotsAreReportedReadAndDropped)
{
    auto xParamsBase = [](Kelto_TestBytes& rx) -> Kelto_TestBytes& { return rx.U32(0).U32(0).U32(3).U32(8).String("").U8(0); };
    const u32 uMarker = 0x5E5E0001u;
    Kelto_TestBytes xBlock;
    xParamsBase(xBlock.U32(0)).S32(6);
    // An entry is an id, a code and a string. The sixth one has a longer string, so dropping it by
    // a fixed size instead of reading it whole would miss the marker.
    for (u32 u = 0; u < 6; ++u)
        xBlock.U32(200 + u).U16(static_cast<u16>(u)).String(u == 5 ? "named" : "");
    xBlock.U32(uMarker);
    Vesk_BehaviourParams_BTD_SendMessages xParams(809, 809);
    Kelto_TestAssertCapture xReports;
    Kelto_Chunk_Memory_Stream xIn(xBlock.Size(), static_cast<const void*>(xBlock.Get().data()));
    ASSERT_TRUE(xParams.ReadFromChunkStream(xIn));
    EXPECT_TRUE(xReports.Has("Too many events saved in behaviour!\n"));
    u32 uAfter = 0;
    xIn >> uAfter;
    EXPECT_EQ(uAfter, uMarker) << "the stream ends after the sixth entry";
    EXPECT_EQ(xParams.m_axEvents[3].m_uEventID, 203u);
    EXPECT_EQ(xParams.m_axEvents[3].m_uCode, 3u);

    // The writer's four slots come back with their codes.
    std::vector<u8> auc = Kelto_TestWrite([&](Kelto_Chunk_Stream& x) { xParams.WriteToChunkStream(x); });
    Vesk_BehaviourParams_BTD_SendMessages xBack(809, 809);
    Kelto_Chunk_Memory_Stream xBackIn(static_cast<u32>(auc.size()), static_cast<const void*>(auc.data()));
    ASSERT_TRUE(xBack.ReadFromChunkStream(xBackIn));
    // Nothing may be left over: the writer stores just the four slots, not the six entries first
    // read.
    EXPECT_EQ(xBackIn.GetBytesLeft(), 0u);
    EXPECT_EQ(xBack.m_axEvents[2].m_uEventID, 202u);
    EXPECT_EQ(xBack.m_axEvents[2].m_uCode, 2u);

    // A count the bytes left cannot hold.
    Kelto_TestBytes xHuge;
    // The count promises 100000 entries and no bytes follow, so the read has to be refused.
    xParamsBase(xHuge.U32(0)).S32(100000);
    Vesk_BehaviourParams_BTD_SendMessages xRefused(809, 809);
    Kelto_Chunk_Memory_Stream xHugeIn(xHuge.Size(), static_cast<const void*>(xHuge.Get().data()));
    EXPECT_FALSE(xRefused.ReadFromChunkStream(xHugeIn));
}
} // namespace
