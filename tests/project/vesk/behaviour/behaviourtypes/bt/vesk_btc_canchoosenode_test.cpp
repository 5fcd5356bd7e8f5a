/*
 * Tests a condition that asks whether a node can be chosen and, when it is started, writes the
 * chosen object to a blackboard variable. The fixture places two nodes in the search tree and
 * builds a condition that prefers the nearer one. Results are cached for a test interval, so the
 * tests move game time and change the world between activations to tell a remembered answer from a
 * new selection. The remaining tests store and reload the condition and its parameters, including
 * blocks that must be refused.
 */
#include <gtest/gtest.h>

#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/entity/locations/kelto_serverentity_node.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/conditions/vesk_behaviourparams_btc_canchoosenode.h"
#include "project/vesk/behaviour/behaviourtypes/bt/conditions/vesk_behaviour_btc_canchoosenode.h"
#include "tests/project/vesk/behaviour/behaviourtypes/bt/vesk_bt_test_support.h"
#include "tests/support/kelto_test_asserts.h"
#include "tests/support/kelto_test_bytes.h"

using namespace vesk_bt_test;

namespace
{
const Kelto_Any_BlackboardVar xCAN_CHOOSE_OUTPUT(0x6666, 0x7777);

class CanChooseNodeTest : public BTFixture
{
protected:
    // The base fixture comes first because ResetOutput writes through m_pxBrain. The nodes get
    // GUIDs 6501 at x = 1 and 6502 at x = 3, and the tree is built only after both are positioned
    // and active.
    void SetUp() override
    {
        BTFixture::SetUp();
        ResetOutput();
        for (u32 u = 0; u < 2; ++u)
        {
            Kelto_ServerEntity_Node* pxNode = new Kelto_ServerEntity_Node(6501 + u);
            pxNode->SetPosition(Kelto_Vector_3(1.0f + 2.0f * static_cast<f32>(u), 0.0f, 0.0f));
            pxNode->SetActive(true);
            m_apxNodes.push_back(pxNode);
        }
        Kelto_ServerEntity_Node::BuildKDTree();
    }
    // The fixture owns the nodes. Each is shut down before it is deleted, the search tree is
    // cleared so that it keeps no deleted nodes for the next test, and the base fixture goes last.
    void TearDown() override
    {
        for (Kelto_ServerEntity_Node* pxNode : m_apxNodes)
        {
            pxNode->PreDestructionShutdown();
            delete pxNode;
        }
        Kelto_ServerEntity_Node::ClearKDTree();
        BTFixture::TearDown();
    }
    // GUID 4242 belongs to neither node, so finding it later proves that nothing was written.
    void ResetOutput() { m_pxBrain->m_xVariables[BTTestBrain::Key(xCAN_CHOOSE_OUTPUT)] = Kelto_Any_Type(Kelto_Any_Object(4242, 7)); }
    u32 Output()
    {
        Kelto_Any_Object xObject;
        EXPECT_TRUE(m_pxBrain->m_xVariables[BTTestBrain::Key(xCAN_CHOOSE_OUTPUT)].GetValue(xObject));
        return xObject.m_uGuid;
    }
    // Nearer is better around the origin within 10 m, so the node at 1 m is chosen.
    Vesk_Behaviour_BTC_CanChooseNode* Condition(f32 fInterval)
    {
        Vesk_BehaviourParams_BTC_CanChooseNode* pxParams = static_cast<Vesk_BehaviourParams_BTC_CanChooseNode*>(Node(919));
        // Kept so that a test can change the range after the condition is built; the behaviour
        // picks up such a change at its next real test.
        m_pxParams = pxParams;
        pxParams->m_xChoice.m_xRange = Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(10.0f));
        // The value is a reference to the output variable and not an object: it tells the
        // condition where to write its choice.
        pxParams->m_xChoice.m_xChosenObject.SetValueAny(Kelto_Any_Type(xCAN_CHOOSE_OUTPUT));
        Vesk_ChooseNode_ScoreItem_Range* pxRange = new Vesk_ChooseNode_ScoreItem_Range;
        pxRange->m_uScheme = VESK_CHOOSENODE_RANGE_NEARER_IS_BETTER;
        pxRange->m_xMinRange = Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(0.0f));
        pxRange->m_xMaxRange = Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(10.0f));
        pxRange->m_xPosition = Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(Kelto_Vector_3(0.0f, 0.0f, 0.0f)));
        pxParams->m_xChoice.m_xScoreItems.push_back(pxRange);
        pxParams->SetTestInterval(Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(fInterval)));
        return static_cast<Vesk_Behaviour_BTC_CanChooseNode*>(Build(pxParams));
    }
    std::vector<Kelto_ServerEntity_Node*> m_apxNodes;
    Vesk_BehaviourParams_BTC_CanChooseNode* m_pxParams = nullptr;
};

TEST_F(CanChooseNodeTest, AQueryAnswersWithoutWritingAndAStartWrites)
{
    // With a negative interval no result is reused. The restart below gives a new answer although
    // game time has not moved.
    Vesk_Behaviour_BTC_CanChooseNode* pxCondition = Condition(-1.0f);
    EXPECT_EQ(pxCondition->GetStartOutcome(), VESK_EVAL_PASS);
    EXPECT_EQ(Output(), 4242u) << "a query writes nothing";
    // The query leaves the blackboard alone but does remember its choice in the behaviour.
    EXPECT_EQ(pxCondition->GetChosenObjectGUID(), 6501u);
    EXPECT_TRUE(pxCondition->Activate());
    EXPECT_FALSE(pxCondition->HasFailed());
    EXPECT_EQ(Output(), 6501u);
    // Nothing in range: false, the GUID forgotten, the output kept.
    ResetOutput();
    // The nearer node is 1 m away, so a range of 0.5 excludes both.
    m_pxParams->m_xChoice.m_xRange = Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(0.5f));
    pxCondition->Stop();
    // A false condition still starts: Activate answers true, and the result is carried by
    // HasFailed.
    EXPECT_TRUE(pxCondition->Activate());
    EXPECT_TRUE(pxCondition->HasFailed());
    // 999 is what the behaviour reports when it holds no chosen object.
    EXPECT_EQ(pxCondition->GetChosenObjectGUID(), 999u);
    EXPECT_EQ(Output(), 4242u);
    Kelto_String sLine;
    ASSERT_TRUE(pxCondition->GetDebugText(sLine));
    EXPECT_STREQ(sLine.GetString(), "A: Can Choose Object");
}

TEST_F(CanChooseNodeTest, ARestartWithinTheIntervalWritesTheRememberedObject)
{
    // Counting seconds from the start of the test, real tests happen at 1, 7 and 13. The
    // activations at 2 and 14 fall within the 5 second interval and reuse the last result.
    Vesk_Behaviour_BTC_CanChooseNode* pxCondition = Condition(5.0f);
    AdvanceGameTime(1.0);
    EXPECT_TRUE(pxCondition->Activate());
    EXPECT_FALSE(pxCondition->HasFailed());
    EXPECT_EQ(Output(), 6501u);
    pxCondition->Stop();
    // The world changes, but the cached result holds: no new selection, the same object.
    m_apxNodes[0]->SetOccupied(true);
    ResetOutput();
    AdvanceGameTime(1.0);
    EXPECT_TRUE(pxCondition->Activate());
    EXPECT_EQ(Output(), 6501u);
    EXPECT_EQ(pxCondition->GetChosenObjectGUID(), 6501u);
    pxCondition->Stop();
    // Past the interval a real test chooses again.
    AdvanceGameTime(5.0);
    EXPECT_TRUE(pxCondition->Activate());
    // Six seconds after the first test the selection runs again, skips the occupied node and takes
    // the one at 3 m.
    EXPECT_EQ(Output(), 6502u);
    pxCondition->Stop();

    // A cached false answers false and writes nothing.
    m_pxParams->m_xChoice.m_xRange = Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(0.5f));
    // The wait makes the narrow range count. Any sooner and the cached true would hide it.
    AdvanceGameTime(6.0);
    EXPECT_TRUE(pxCondition->Activate());
    EXPECT_TRUE(pxCondition->HasFailed());
    pxCondition->Stop();
    m_pxParams->m_xChoice.m_xRange = Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(10.0f));
    ResetOutput();
    AdvanceGameTime(1.0);
    EXPECT_TRUE(pxCondition->Activate());
    EXPECT_TRUE(pxCondition->HasFailed()) << "the cached false holds though a node is in range now";
    EXPECT_EQ(Output(), 4242u);
}

TEST_F(CanChooseNodeTest, ALoadedCachedTrueWritesNoObjectUntilItsNextTest)
{
    Vesk_Behaviour_BTC_CanChooseNode* pxCondition = Condition(5.0f);
    AdvanceGameTime(1.0);
    EXPECT_TRUE(pxCondition->Activate());
    pxCondition->Stop();
    Kelto_Chunk_Memory_Stream xOut(256, true);
    pxCondition->WriteToChunkStream(xOut);
    std::vector<u8> aucBlock(xOut.GetBuffer(), xOut.GetBuffer() + xOut.GetPosition());
    // The block starts with its version as a 32-bit number, low byte first, so the first byte is
    // enough to check it.
    EXPECT_EQ(aucBlock[0], 2u);
    Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(aucBlock.size()), static_cast<const void*>(aucBlock.data()));
    // The block is read back into the same behaviour, so the object remembered before saving must
    // be dropped by the load.
    ASSERT_TRUE(pxCondition->ReadFromChunkStream(xIn));
    EXPECT_EQ(xIn.GetPosition(), aucBlock.size());
    EXPECT_TRUE(pxCondition->GetLastResult());
    ResetOutput();
    AdvanceGameTime(1.0);
    EXPECT_TRUE(pxCondition->Activate());
    // The saved block carries the result but not the chosen object. Within the interval the cached
    // true is honoured, and the output becomes 999 in place of 4242. The next real test, once the
    // interval is over, writes 6501 again.
    EXPECT_EQ(Output(), 999u);
    pxCondition->Stop();
    AdvanceGameTime(5.0);
    EXPECT_TRUE(pxCondition->Activate());
    EXPECT_EQ(Output(), 6501u);

    // Old saved blocks: version 1 with an unknown item is refused after the factory's report.
    const std::vector<u8> aucBase(aucBlock.begin() + 4, aucBlock.end());
    Kelto_TestBytes xOld;
    xOld.U32(1).Bytes(aucBase).U32(1).U32(10);
    // Filler behind the item type, so the stream does not end right after the type that must be
    // refused.
    for (int i = 0; i < 8; ++i)
        xOld.U32(0);
    Kelto_TestAssertCapture xReports;
    Kelto_Chunk_Memory_Stream xOldIn(static_cast<u32>(xOld.Size()), static_cast<const void*>(xOld.Get().data()));
    EXPECT_FALSE(pxCondition->ReadFromChunkStream(xOldIn));
    EXPECT_TRUE(xReports.Has("Vesk_ChooseNode_ScoreItem::Create - unhandled score item type (10)"));
}

TEST_F(CanChooseNodeTest, ParamsUseTheirOwnNamesAndAZeroInterval)
{
    Vesk_BehaviourParams_BTC_CanChooseNode xParams(919, 919);
    EXPECT_TRUE(xParams.IsBaseOrDerivativeOf(919));
    EXPECT_FALSE(xParams.IsBaseOrDerivativeOf(109));
    EXPECT_STREQ(xParams.GetName(), "Can Choose Object");
    // Starts at a value other than the expected one, so the zero must really come from the
    // parameters.
    f32 fInterval = -5.0f;
    EXPECT_TRUE(xParams.GetTestInterval().GetValueAny().GetValue(fInterval));
    EXPECT_EQ(fInterval, 0.0f);
    Kelto_Chunk_Memory_Stream xOut(1024, true);
    xParams.WriteToChunkStream(xOut);
    std::vector<u8> aucBlock(xOut.GetBuffer(), xOut.GetBuffer() + xOut.GetPosition());
    {
        Vesk_BehaviourParams_BTC_CanChooseNode xRead(919, 919);
        Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(aucBlock.size()), static_cast<const void*>(aucBlock.data()));
        EXPECT_TRUE(xRead.ReadFromChunkStream(xIn));
        EXPECT_EQ(xIn.GetPosition(), aucBlock.size());
    }
    // Changes only the low byte of the version, which turns it into 6 and leaves the rest of the
    // block valid. The refusal must then come from the version check.
    aucBlock[0] = 6;
    Kelto_TestAssertCapture xReports;
    Vesk_BehaviourParams_BTC_CanChooseNode xRead(919, 919);
    Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(aucBlock.size()), static_cast<const void*>(aucBlock.data()));
    EXPECT_FALSE(xRead.ReadFromChunkStream(xIn));
    EXPECT_TRUE(xReports.Has("Vesk_BehaviourParams_BTC_CanChooseNode::ReadFromChunkStream - unhandled chunk version (6)"));
}
} // namespace

namespace
{
TEST_F(CanChooseNodeTest, ParamsWithItemsReadBackAsWritten)
{
    // Goes through the four pick items, each together with the same three kinds of score item, so
    // reading has to recreate the right class from each stored type number.
    for (u32 uPick = 0; uPick < 4; ++uPick)
    {
        Vesk_BehaviourParams_BTC_CanChooseNode xWritten(919, 919);
        for (u32 uType : {0u, 5u, 9u})
            xWritten.m_xChoice.m_xScoreItems.push_back(Vesk_ChooseNode_ScoreItem::Create(uType));
        // The parameters already hold a pick item through a raw pointer. It has to be deleted
        // before the pointer is replaced, or it would leak.
        delete xWritten.m_xChoice.m_pxPickItem;
        xWritten.m_xChoice.m_pxPickItem = Vesk_ChooseNode_PickItem::Create(uPick);
        Kelto_Chunk_Memory_Stream xOut(4096, true);
        xWritten.WriteToChunkStream(xOut);
        const std::vector<u8> aucBlock(xOut.GetBuffer(), xOut.GetBuffer() + xOut.GetPosition());
        Vesk_BehaviourParams_BTC_CanChooseNode xRead(919, 919);
        Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(aucBlock.size()), static_cast<const void*>(aucBlock.data()));
        ASSERT_TRUE(xRead.ReadFromChunkStream(xIn)) << uPick;
        EXPECT_EQ(xIn.GetPosition(), aucBlock.size()) << uPick;
        Kelto_Chunk_Memory_Stream xAgain(4096, true);
        xRead.WriteToChunkStream(xAgain);
        // Comparing a second write byte for byte covers the stored fields without naming them. A
        // value that was lost or altered while reading would show up as a difference.
        EXPECT_EQ(std::vector<u8>(xAgain.GetBuffer(), xAgain.GetBuffer() + xAgain.GetPosition()), aucBlock) << uPick;
    }
}
} // namespace
