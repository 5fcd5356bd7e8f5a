/*
 * Exercises a lift node through hand-built chunks and messages, comparing its state with the words
 * that went in. LiftNodePart writes a chunk, ReadInto loads it into a node, and SetFlags then
 * changes the stop bit by message. Results are read back through the getters, through a second
 * write of the chunk, or through level events that a recording entity collects. Those events pass
 * through the static message system, so a test that needs them must initialise it first, pump it
 * with Update and shut it down at the end.
 */
#include <gtest/gtest.h>

#include <vector>

#include "kelto/independent/core/maths/kelto_compressedquat.h"
#include "kelto/independent/entity/kelto_staticmessage.h"
#include "kelto/independent/entity/kelto_staticmessageblock.h"
#include "kelto/independent/entity/locations/orientednode/liftnode/kelto_servernode_liftnode.h"
#include "kelto/independent/network/kelto_network.h"
#include "tests/kelto/independent/entity/locations/kelto_node_test_support.h"
#include "tests/support/kelto_test_asserts.h"

using namespace kelto_node_test;

namespace
{
typedef NodeFixture LiftNodeTest;

// Writes the words in the order the node reads them: version, oriented-node part, then the lift
// flags. A test can therefore vary the version or the flags and leave the rest of the chunk valid.
void LiftNodePart(Kelto_TestBytes& b, s32 iVersion, u32 uPacked, u32 uFlags, Vec xPosition = {4, 5, 6})
{
    b.S32(iVersion);
    OrientedPart(b, uPacked, 0x2001, xPosition);
    b.U32(uFlags);
}

// Delivers KELTO_MSG_LIFT_NODE_SETFLAGS with the given payload; answers whether it was handled.
bool SetFlags(Kelto_ServerNode_LiftNode& rxNode, const std::vector<u8>& aucData)
{
    // An empty payload is passed as a null pointer with size 0, which is how the no-data case
    // below reaches the handler.
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_LIFT_NODE_SETFLAGS, (u32)aucData.size(), 0,
                                                              aucData.empty() ? nullptr : aucData.data());
    const bool bHandled = rxNode.HandleMessage(pxMessage);
    // The message is freed as soon as it is handled, so the result is saved first.
    Kelto_Network::FreeMessage(pxMessage);
    return bHandled;
}

// Splits the word lowest byte first, so 0x00000102 becomes 02 01 00 00.
std::vector<u8> Word(u32 u)
{
    return {u8(u), u8(u >> 8), u8(u >> 16), u8(u >> 24)};
}

TEST_F(LiftNodeTest, SetFlagsMessageClearsBeforeItSetsAndIsAlwaysHandled)
{
    // Bit 0 of the command sets the stop bit and bit 1 clears it. With both given the clear wins:
    // 0x3 leaves 0x6 and 0x7 alike not stopping. Higher bits are ignored, so 0xFFFFFFFC changes
    // nothing, while 0xFFFFFFFD has bit 0 without bit 1 and sets the stop.
    struct Case
    {
        u32 uStoredFlags;
        u32 uCommand;
        bool bStops;
    } axCases[] = {
        {0x6, 0x1, true}, {0x7, 0x2, false}, {0x7, 0x3, false}, {0x6, 0x3, false},
        {0x7, 0x0, true}, {0x6, 0x0, false}, {0x6, 0xFFFFFFFC, false}, {0x6, 0xFFFFFFFD, true},
    };
    u32 uGuid = 6301;
    for (const Case& c : axCases)
    {
        Kelto_TestBytes b;
        LiftNodePart(b, 0, 0, c.uStoredFlags);
        Kelto_ServerNode_LiftNode xNode(uGuid++);
        ASSERT_EQ(ReadInto(xNode, b.Get()), 0u);
        EXPECT_TRUE(SetFlags(xNode, Word(c.uCommand)));
        EXPECT_EQ(xNode.ShouldStop(), c.bStops) << std::hex << c.uStoredFlags << " " << c.uCommand;
        // Only the stop bit is the message's.
        EXPECT_EQ(xNode.GetLiftNodeFlags() & ~1u, c.uStoredFlags & ~1u);
    }

    Kelto_TestAssertCapture xCapture;
    Kelto_TestBytes b;
    // The node starts with the stop bit set, so a handler that took missing data for a zero or
    // clearing command would show.
    LiftNodePart(b, 0, 0, 0x1);
    Kelto_ServerNode_LiftNode xNode(uGuid++);
    ReadInto(xNode, b.Get());
    EXPECT_TRUE(SetFlags(xNode, {}));
    EXPECT_TRUE(xCapture.Has("message has no data"));
    EXPECT_TRUE(xNode.ShouldStop());
    // A payload too short for the command word is no command either.
    xCapture.Clear();
    EXPECT_TRUE(SetFlags(xNode, {0x2, 0x0}));
    EXPECT_TRUE(xCapture.Has("message has no data"));
    EXPECT_TRUE(xNode.ShouldStop());
}

TEST_F(LiftNodeTest, ChunkRoundTripKeepsEveryFlagBitAndUnknownVersionsReadNothing)
{
    const u32 uPacked = Kelto_CompressedQuatF(Kelto_Quat(0.0f, 0.6f, 0.0f, 0.8f)).GetBits();
    // The values cover the stop bit both clear and set, next to high bits that have no getter of
    // their own, so a reader or writer that masked the word would fail.
    for (u32 uFlags : {0xFFFFFFFEu, 0x00000006u, 0xA5A5A5A5u, 0x80000001u})
    {
        Kelto_TestBytes b;
        LiftNodePart(b, 0, uPacked, uFlags);
        Kelto_ServerNode_LiftNode xNode(6320);
        ASSERT_EQ(ReadInto(xNode, b.Get()), 0u);
        EXPECT_EQ(xNode.GetLiftNodeFlags(), uFlags);
        EXPECT_EQ(xNode.ShouldStop(), (uFlags & 1) != 0);
        // Writing the node again must give the same bytes, which also covers the packed
        // orientation and the position.
        EXPECT_EQ(Written(xNode), b.Get());
    }

    // A negative version reads as version 0.
    Kelto_TestBytes xNegative;
    LiftNodePart(xNegative, -3, uPacked, 0x5);
    Kelto_ServerNode_LiftNode xOld(6321);
    EXPECT_EQ(ReadInto(xOld, xNegative.Get()), 0u);
    EXPECT_EQ(xOld.GetLiftNodeFlags(), 0x5u);

    Kelto_TestAssertCapture xCapture;
    Kelto_TestBytes xNewer;
    LiftNodePart(xNewer, 1, uPacked, 0x5);
    Kelto_ServerNode_LiftNode xNode(6322);
    // Taken before the read, so that the check below compares with the orientation the node was
    // constructed with.
    const u32 uIdentity = xNode.GetPackedOrientation();
    // ReadInto answers the number of bytes left unread. An unknown version stops after its own
    // 4-byte word, so everything behind it remains.
    EXPECT_EQ(ReadInto(xNode, xNewer.Get()), xNewer.Get().size() - 4);
    EXPECT_TRUE(xCapture.Has("Kelto_ServerNode_LiftNode::ReadFromChunkStream - unhandled chunk version (1)"));
    EXPECT_TRUE(xNode.GetPosition() == Kelto_Vector_3(0, 0, 0));
    EXPECT_EQ(xNode.GetPackedOrientation(), uIdentity);
    EXPECT_EQ(xNode.GetLiftNodeFlags(), 0u);
}

TEST_F(LiftNodeTest, RegistryAndClassification)
{
    Kelto_Entity_Server* pxEntity = Kelto_ServerNode_LiftNode::Create(6330);
    EXPECT_EQ(pxEntity->GetClassification(), KeltoEntityClass_LiftNode);
    for (u16 us : {KeltoEntityClass_LiftNode, KeltoEntityClass_OrientedNode, KeltoEntityClass_Node})
        EXPECT_TRUE(pxEntity->IsClassification(us)) << us;
    EXPECT_FALSE(pxEntity->IsClassification(KeltoEntityClass_CoverpointNode));
    EXPECT_EQ(Kelto_ServerNode_LiftNode::FindByGUID(6330), pxEntity);
    // Marking alone must take the node out of FindByGUID. The object still exists until the
    // delete, which then empties the list.
    pxEntity->MarkForDestruction();
    EXPECT_EQ(Kelto_ServerNode_LiftNode::FindByGUID(6330), nullptr);
    delete pxEntity;
    EXPECT_EQ(Kelto_ServerNode_LiftNode::GetList().GetNumEntries(), 0u);
}
// A lift node whose events 11 (entered), 353 (arrived with the flag) and 115 (left) are bound
// to blocks that send 31000 + block to a recording entity.
TEST_F(LiftNodeTest, ArrivalAndDepartureFireTheirLevelEvents)
{
    const u32 uRecorder = 6340;
    const u16 ausEvents[] = {11, 353, 115};
    // Static because the callback lambda captures nothing, and a static local can be used without
    // a capture. It is cleared at once since it would outlive a repeated run of the test.
    static std::vector<u16> s_ausArrived;
    s_ausArrived.clear();
    Kelto_StaticMessage_System::Initialise();
    kelto_network_test::TestServerEntity* pxRecorder = new kelto_network_test::TestServerEntity(KeltoEntityClass_TimeTrigger, uRecorder);
    pxRecorder->m_pfnOnMessage = [](kelto_network_test::TestServerEntity*, Kelto_Message* pxMessage) {
        if (pxMessage->GetID() >= 31000)
            s_ausArrived.push_back(pxMessage->GetID());
    };
    Kelto_StaticMessage_Handler& rxHandler = Kelto_StaticMessage_System::GetCurrentHandler();
    // Storage for the three blocks has to exist before GetMessageBlock can hand them out below.
    rxHandler.AllocateMessageBlockStorage(3);
    for (u16 us = 0; us < 3; ++us)
    {
        Kelto_StaticMessage x;
        x.m_usID = (u16)(31000 + us);
        x.m_uTargetGuid = uRecorder;
        x.m_fDelay = 0.0f;
        x.m_fProbability = 1.0f;
        rxHandler.GetMessageBlock(us)->AddMessage(x);
    }

    Kelto_TestBytes b;
    b.S32(0).S32(1).S32(3);
    b.S32(6).U32(0).U32(0).U8(1).U8(1).U8(1).S32(3);
    // Each binding is an event ID followed by its block index, so event 353 sends block 1, whose
    // message is 31001.
    for (u16 us = 0; us < 3; ++us)
        b.U16(ausEvents[us]).U16(us);
    // The last word holds the lift flags, here with the stop bit set.
    b.U32(0x2001).F32(1).F32(2).F32(3).U32(0).U32(0).U32(0x1);
    Kelto_ServerNode_LiftNode xNode(6341);
    ASSERT_EQ(ReadInto(xNode, b.Get()), 0u);

    // Pumps the message system, then turns each message back into its event: 31001 gives index 1
    // and so 353. The record is emptied, so each call answers just what came since the previous
    // one.
    auto Delivered = [&]() {
        Kelto_StaticMessage_System::Update();
        std::vector<u16> aus;
        for (u16 us : s_ausArrived)
            aus.push_back(ausEvents[us - 31000]);
        s_ausArrived.clear();
        return aus;
    };
    xNode.OnLiftArrived(false);
    EXPECT_EQ(Delivered(), (std::vector<u16>{11}));
    xNode.OnLiftLeft();
    EXPECT_EQ(Delivered(), (std::vector<u16>{115}));
    xNode.OnLiftArrived(true);
    EXPECT_EQ(Delivered(), (std::vector<u16>{11, 353}));

    Kelto_StaticMessage_System::Shutdown();
}
} // namespace
