#include <algorithm>

#include "kelto/independent/blackboard/kelto_blackboard.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/decorators/vesk_behaviourparams_btd_blackboard.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/decorators/vesk_behaviourparams_btd_stopwatch.h"
#include "project/vesk/behaviour/behaviourtypes/bt/decorators/vesk_behaviour_btd_blackboard.h"
#include "project/vesk/behaviour/behaviourtypes/bt/decorators/vesk_behaviour_btd_stopwatch.h"
#include "tests/project/vesk/behaviour/behaviourtypes/bt/vesk_bt_test_support.h"
#include "tests/support/kelto_test_asserts.h"
#include "tests/support/kelto_test_bytes.h"

using namespace vesk_bt_test;

namespace
{
const u32 uVARS_BOARD = 0x0C0C0001u;
const Kelto_Any_BlackboardVar xVARS_WATCHED(uVARS_BOARD, 0x0C0C0002u);
const Kelto_Any_BlackboardVar xVARS_COUNT(uVARS_BOARD, 0x0C0C0003u);

// A blackboard of the board above: the watched float, 5.0, and the Int count, 2.
Kelto_Blackboard* VarsInitialBoard()
{
    using namespace Kelto_Any_Types;
    Kelto_TestBytes x;
    x.U32(Kelto_Blackboard::uCHUNK_VERSION).U32(uVARS_BOARD).String("").String("Board").String("");
    x.S32(2);
    x.U32(xVARS_WATCHED.m_uVariableHashID).U32(1).U32(TYPE_FLOAT).F32(5.0f).String("Watched");
    x.U32(xVARS_COUNT.m_uVariableHashID).U32(1).U32(TYPE_INT).S32(2).String("Count");
    Kelto_Chunk_Memory_Stream xIn(x.Size(), static_cast<const void*>(x.Get().data()));
    Kelto_Blackboard* pxBoard = new Kelto_Blackboard();
    EXPECT_TRUE(pxBoard->ReadFromChunkStream(xIn));
    return pxBoard;
}

f32 VarsFloat(const Kelto_Blackboard* pxBoard, const Kelto_Any_BlackboardVar& xKey)
{
    Kelto_Any_Type xValue;
    f32 f = -1.0f;
    if (pxBoard && pxBoard->GetValue(xKey.m_uVariableHashID, xValue))
        xValue.GetValue(f);
    return f;
}

class VariableDecoratorsTest : public BTFixture
{
protected:
    // Blackboard over a Stopwatch of the watched variable over an endless child.
    Vesk_Behaviour_BTD_Blackboard* BoardOverWatch(bool bWithBoard = true)
    {
        Actions()[A1].iUpdates = 1000;
        Vesk_BehaviourParams* pxWatch = Node(813, {Node(A1)});
        static_cast<Vesk_BehaviourParams_BTD_Stopwatch*>(pxWatch)->m_xVariable = xVARS_WATCHED;
        m_pxBoardParams = static_cast<Vesk_BehaviourParams_BTD_Blackboard*>(Node(805, {pxWatch}));
        if (bWithBoard)
            m_pxBoardParams->m_pxBlackboard = VarsInitialBoard();
        return static_cast<Vesk_Behaviour_BTD_Blackboard*>(Build(m_pxBoardParams));
    }
    Vesk_BehaviourParams_BTD_Blackboard* m_pxBoardParams = nullptr;
};

TEST_F(VariableDecoratorsTest, StopwatchBelowABlackboardCountsInTheDecoratorsCopyOnly)
{
    m_pxBrain->m_xVariables[BTTestBrain::Key(xVARS_WATCHED)] = Kelto_Any_Type(7.0f);
    Vesk_Behaviour_BTD_Blackboard* pxBoard = BoardOverWatch();
    ASSERT_TRUE(pxBoard->Start());
    EXPECT_FLOAT_EQ(VarsFloat(pxBoard->GetBlackboard(), xVARS_WATCHED), 0.0f);
    Tick(pxBoard, 0.5f);
    Tick(pxBoard, 0.25f);
    EXPECT_FALSE(pxBoard->IsFinished());
    EXPECT_FLOAT_EQ(VarsFloat(pxBoard->GetBlackboard(), xVARS_WATCHED), 0.75f);
    EXPECT_FLOAT_EQ(VarsFloat(m_pxBoardParams->m_pxBlackboard, xVARS_WATCHED), 5.0f) << "the params are never written";
    f32 fBrain = 0.0f;
    m_pxBrain->m_xVariables[BTTestBrain::Key(xVARS_WATCHED)].GetValue(fBrain);
    EXPECT_FLOAT_EQ(fBrain, 7.0f);
    Kelto_String sName;
    EXPECT_TRUE(Child(pxBoard, 0)->GetVariableText(xVARS_WATCHED, sName));
    EXPECT_STREQ(sName.GetString(), "Watched");
    EXPECT_EQ(Child(pxBoard, 0)->FindBlackboard(uVARS_BOARD), pxBoard->GetBlackboard());
}

TEST_F(VariableDecoratorsTest, BlackboardCopyIsPerBehaviourKeepsItsKindsAndOutlivesARun)
{
    Vesk_Behaviour_BTD_Blackboard* pxBoard = BoardOverWatch();
    BTTestBrain xOther(&m_xOwner);
    bool bOk = true;
    Vesk_Behaviour* pxOtherRoot = xOther.BuildBehaviourTree(m_pxBoardParams, pxBoard->GetTreeKey(), bOk);
    ASSERT_TRUE(bOk && pxOtherRoot);
    Vesk_Behaviour_BTD_Blackboard* pxOtherBoard = static_cast<Vesk_Behaviour_BTD_Blackboard*>(pxOtherRoot);
    ASSERT_NE(pxOtherBoard->GetBlackboard(), pxBoard->GetBlackboard());

    Vesk_Behaviour* pxBelow = Child(pxBoard, 0);
    EXPECT_TRUE(pxBelow->SetVariable(xVARS_WATCHED, Kelto_Any_Type(3.0f)));
    EXPECT_FLOAT_EQ(VarsFloat(pxBoard->GetBlackboard(), xVARS_WATCHED), 3.0f);
    EXPECT_FLOAT_EQ(VarsFloat(pxOtherBoard->GetBlackboard(), xVARS_WATCHED), 5.0f) << "two brains, two copies";

    // A value of another kind is not the copy's: the walk goes on to the brain.
    EXPECT_FALSE(pxBoard->SetOwnVariable(xVARS_WATCHED, Kelto_Any_Type(static_cast<s32>(4))));
    EXPECT_FALSE(pxBelow->SetVariable(xVARS_WATCHED, Kelto_Any_Type(static_cast<s32>(4))));
    m_pxBrain->m_xVariables[BTTestBrain::Key(xVARS_WATCHED)] = Kelto_Any_Type(static_cast<s32>(0));
    EXPECT_TRUE(pxBelow->SetVariable(xVARS_WATCHED, Kelto_Any_Type(static_cast<s32>(4))));
    s32 iBrain = 0;
    m_pxBrain->m_xVariables[BTTestBrain::Key(xVARS_WATCHED)].GetValue(iBrain);
    EXPECT_EQ(iBrain, 4);
    EXPECT_FLOAT_EQ(VarsFloat(pxBoard->GetBlackboard(), xVARS_WATCHED), 3.0f);

    // Neither the start nor the stop resets the copy.
    EXPECT_TRUE(pxBoard->SetOwnVariable(xVARS_COUNT, Kelto_Any_Type(static_cast<s32>(9))));
    ASSERT_TRUE(pxBoard->Start());
    pxBoard->Stop();
    ASSERT_TRUE(pxBoard->Start());
    Kelto_Any_Type xCount;
    s32 iCount = 0;
    EXPECT_TRUE(pxBelow->GetVariable(xVARS_COUNT, xCount) && xCount.GetValue(iCount));
    EXPECT_EQ(iCount, 9);
    xOther.DestroyBehaviour(pxOtherRoot);
}

TEST_F(VariableDecoratorsTest, BlackboardWithoutABoardInItsParamsLeavesLookupsToTheBrain)
{
    m_pxBrain->m_xVariables[BTTestBrain::Key(xVARS_WATCHED)] = Kelto_Any_Type(7.0f);
    Vesk_Behaviour_BTD_Blackboard* pxBoard = BoardOverWatch(false);
    EXPECT_EQ(pxBoard->GetBlackboard(), nullptr);
    EXPECT_EQ(pxBoard->FindOwnBlackboard(uVARS_BOARD), nullptr);
    Kelto_Any_Type xValue;
    EXPECT_FALSE(pxBoard->GetOwnVariable(xVARS_WATCHED, xValue));
    ASSERT_TRUE(pxBoard->Start());
    Tick(pxBoard, 0.5f);
    f32 fBrain = 0.0f;
    m_pxBrain->m_xVariables[BTTestBrain::Key(xVARS_WATCHED)].GetValue(fBrain);
    EXPECT_FLOAT_EQ(fBrain, 0.5f);
}

TEST_F(VariableDecoratorsTest, BlackboardBlocksKeepTheCopyAndItsAbsenceAndRefuseABrokenBoard)
{
    Vesk_Behaviour_BTD_Blackboard* pxBoard = BoardOverWatch();
    EXPECT_TRUE(pxBoard->SetOwnVariable(xVARS_WATCHED, Kelto_Any_Type(1.5f)));
    const Vesk_BehaviourParams_BTD_Blackboard* pxWithBoard = m_pxBoardParams;
    Vesk_Behaviour_BTD_Blackboard* pxEmpty = BoardOverWatch(false);
    Vesk_Behaviour_BTD_Blackboard* pxReader = BoardOverWatch(false);
    const u32 uMarker = 0x5EEDF00Du;
    auto xRoundTrip = [&](Vesk_Behaviour_BTD_Blackboard& rxFrom) {
        std::vector<u8> auc = Kelto_TestWrite([&](Kelto_Chunk_Stream& x) {
            rxFrom.WriteToChunkStream(x);
            x << uMarker;
        });
        Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(auc.size()), static_cast<const void*>(auc.data()));
        EXPECT_TRUE(pxReader->ReadFromChunkStream(xIn));
        u32 u = 0;
        xIn >> u;
        EXPECT_EQ(u, uMarker);
    };
    xRoundTrip(*pxBoard);
    EXPECT_FLOAT_EQ(VarsFloat(pxReader->GetBlackboard(), xVARS_WATCHED), 1.5f);
    xRoundTrip(*pxEmpty);
    EXPECT_EQ(pxReader->GetBlackboard(), nullptr);

    // The params' block the same way, with the initial values.
    std::vector<u8> auc = Kelto_TestWrite([&](Kelto_Chunk_Stream& x) { pxWithBoard->WriteToChunkStream(x); });
    Vesk_BehaviourParams_BTD_Blackboard xParams(805, 805);
    {
        Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(auc.size()), static_cast<const void*>(auc.data()));
        EXPECT_TRUE(xParams.ReadFromChunkStream(xIn));
    }
    EXPECT_FLOAT_EQ(VarsFloat(xParams.m_pxBlackboard, xVARS_WATCHED), 5.0f);

    // A board whose entries are cut off refuses the block and leaves no board behind.
    const std::vector<u8> aucKey = Kelto_TestBytes().U32(xVARS_WATCHED.m_uVariableHashID).Get();
    auto itEntries = std::search(auc.begin(), auc.end(), aucKey.begin(), aucKey.end());
    ASSERT_NE(itEntries, auc.end());
    auc.erase(itEntries, auc.end());
    {
        Kelto_TestAssertCapture xReports;
        Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(auc.size()), static_cast<const void*>(auc.data()));
        EXPECT_FALSE(xParams.ReadFromChunkStream(xIn));
    }
    EXPECT_EQ(xParams.m_pxBlackboard, nullptr);
}
} // namespace
