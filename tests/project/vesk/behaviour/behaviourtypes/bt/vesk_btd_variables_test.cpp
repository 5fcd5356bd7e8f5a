/*
 * Checks the decorators that hold or write variables. A lookup starts at a behaviour, asks the
 * decorators above it and ends at the brain, where the test brain keeps its variables in
 * m_xVariables. The fixture builds a Blackboard over a Stopwatch, so that a write from below shows
 * which scope took it, and Set Variable nodes whose slots are filled before Build. The block tests
 * send data through memory streams, mostly with a marker behind the block to show that the reader
 * stopped at its end.
 */
#include <algorithm>

#include "kelto/independent/blackboard/kelto_blackboard.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/decorators/vesk_behaviourparams_btd_blackboard.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/decorators/vesk_behaviourparams_btd_setvariable.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/decorators/vesk_behaviourparams_btd_stopwatch.h"
#include "project/vesk/behaviour/behaviourtypes/bt/decorators/vesk_behaviour_btd_blackboard.h"
#include "project/vesk/behaviour/behaviourtypes/bt/decorators/vesk_behaviour_btd_setvariable.h"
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
    // EXPECT and not ASSERT, because GoogleTest's fatal ASSERT macros return without a value and
    // so do not compile in a function that returns a pointer.
    EXPECT_TRUE(pxBoard->ReadFromChunkStream(xIn));
    return pxBoard;
}

// Looks in the one board given and does not walk to other scopes, so the tests can tell the
// decorator's copy from the board in the params. A null board or an absent variable gives -1.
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
    // The params of the last BoardOverWatch call. A further call replaces the pointer, so a test
    // that needs the earlier params has to save it first.
    Vesk_BehaviourParams_BTD_Blackboard* m_pxBoardParams = nullptr;

    // A Set Variable over the child (none for 0); slots are given by the test.
    Vesk_BehaviourParams_BTD_SetVariable* SetParams(u32 uChild)
    {
        std::vector<Vesk_BehaviourParams*> apxChildren;
        if (uChild)
            apxChildren.push_back(Node(uChild));
        return static_cast<Vesk_BehaviourParams_BTD_SetVariable*>(Node(810, apxChildren));
    }
    // A value that holds a key and not a number. As a target it names the variable to write; as a
    // value it stands for what that variable holds, and does not resolve if no scope has the
    // variable.
    static Vesk_MetaValue VarsTarget(const Kelto_Any_BlackboardVar& xKey)
    {
        Vesk_MetaValue xTarget;
        xTarget.SetValueAny(Kelto_Any_Type(xKey));
        return xTarget;
    }
    // uEvent picks the moment at which the slot is applied: 0 is the entry, 1 the exit, 2 the
    // child's success and 3 its failure. It must stay below 4.
    void Assign(Vesk_BehaviourParams_BTD_SetVariable* pxParams, u32 uEvent, const Kelto_Any_BlackboardVar& xKey, f32 fValue)
    {
        pxParams->m_axAssignments[uEvent].m_xTarget = VarsTarget(xKey);
        pxParams->m_axAssignments[uEvent].m_xValue = Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(fValue));
    }
    f32 BrainFloat(const Kelto_Any_BlackboardVar& xKey)
    {
        f32 f = -1.0f;
        m_pxBrain->m_xVariables[BTTestBrain::Key(xKey)].GetValue(f);
        return f;
    }
};

const Kelto_Any_BlackboardVar xVARS_ENTRY(0x0D0D0001u, 1), xVARS_EXIT(0x0D0D0001u, 2), xVARS_SUCCESS(0x0D0D0001u, 3),
    xVARS_FAILURE(0x0D0D0001u, 4);

// The same key exists three times before the start: 7.0 in the brain, 5.0 in the params and 5.0 in
// the copy. The Stopwatch uses the nearest, the copy: its start writes 0.0 there and the steps
// make 0.5 + 0.25 = 0.75.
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
    // A second brain builds from the same params, so a value written through one tree and seen in
    // the other would mean that the two share a board.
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
    // False because the copy holds a float and turns the Int away, and the brain has no such
    // variable yet. Once the brain gets an Int under this key, the same call succeeds, the 4 lands
    // there and the copy keeps its 3.0.
    EXPECT_FALSE(pxBelow->SetVariable(xVARS_WATCHED, Kelto_Any_Type(static_cast<s32>(4))));
    m_pxBrain->m_xVariables[BTTestBrain::Key(xVARS_WATCHED)] = Kelto_Any_Type(static_cast<s32>(0));
    EXPECT_TRUE(pxBelow->SetVariable(xVARS_WATCHED, Kelto_Any_Type(static_cast<s32>(4))));
    s32 iBrain = 0;
    m_pxBrain->m_xVariables[BTTestBrain::Key(xVARS_WATCHED)].GetValue(iBrain);
    EXPECT_EQ(iBrain, 4);
    EXPECT_FLOAT_EQ(VarsFloat(pxBoard->GetBlackboard(), xVARS_WATCHED), 3.0f);

    // Neither the start nor the stop resets the copy.
    EXPECT_TRUE(pxBoard->SetOwnVariable(xVARS_COUNT, Kelto_Any_Type(static_cast<s32>(9))));
    // The count is used and not the watched float, because the Stopwatch below resets that one at
    // its start. The 9 differs from the initial 2 and has to outlast a start, a stop and a second
    // start.
    ASSERT_TRUE(pxBoard->Start());
    pxBoard->Stop();
    ASSERT_TRUE(pxBoard->Start());
    Kelto_Any_Type xCount;
    s32 iCount = 0;
    EXPECT_TRUE(pxBelow->GetVariable(xVARS_COUNT, xCount) && xCount.GetValue(iCount));
    EXPECT_EQ(iCount, 9);
    xOther.DestroyBehaviour(pxOtherRoot);
}

// Without a board the decorator has nothing to answer with and lets lookups pass. The Stopwatch
// below therefore counts in the brain: the 7.0 is reset at the start, and one step leaves 0.5.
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
    // Built without a board, so a board it has after a read must come from the stream. The 1.5
    // written above tells that copy from the initial 5.0.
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
    // The order matters: the reader holds a board from the first block, so this read shows that a
    // block without a board removes it instead of leaving the old one.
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
    // xParams got a board from the complete block above, so null here means that the refused read
    // removed the earlier board too.
    EXPECT_EQ(xParams.m_pxBlackboard, nullptr);
}

TEST_F(VariableDecoratorsTest, SetVariableAppliesItsSlotsAroundTheChildsRun)
{
    // Creates the four targets first, because a slot whose target no scope has counts as unused.
    // The 0.0 lets the checks below see which slots have not been applied yet.
    for (const Kelto_Any_BlackboardVar& xKey : {xVARS_ENTRY, xVARS_EXIT, xVARS_SUCCESS, xVARS_FAILURE})
        m_pxBrain->m_xVariables[BTTestBrain::Key(xKey)] = Kelto_Any_Type(0.0f);
    auto xAllSlots = [&](Vesk_BehaviourParams_BTD_SetVariable* pxParams) {
        Assign(pxParams, 0, xVARS_ENTRY, 10.0f);
        Assign(pxParams, 1, xVARS_EXIT, 11.0f);
        Assign(pxParams, 2, xVARS_SUCCESS, 12.0f);
        Assign(pxParams, 3, xVARS_FAILURE, 13.0f);
        return pxParams;
    };

    // No slot and no child: a success in the start.
    Vesk_Behaviour* pxEmpty = Build(SetParams(0));
    EXPECT_TRUE(pxEmpty->Start());
    EXPECT_TRUE(pxEmpty->IsFinished());
    EXPECT_FALSE(pxEmpty->HasFailed());

    // A child failing at once: the failure slot in the start, the exit slot at the stop.
    Actions()[A1].aiRuns = {RUN_FAILS};
    Vesk_Behaviour* pxFailing = Build(xAllSlots(SetParams(A1)));
    EXPECT_TRUE(pxFailing->Start());
    EXPECT_TRUE(pxFailing->IsFinished());
    EXPECT_TRUE(pxFailing->HasFailed());
    EXPECT_FLOAT_EQ(BrainFloat(xVARS_ENTRY), 10.0f);
    EXPECT_FLOAT_EQ(BrainFloat(xVARS_FAILURE), 13.0f);
    EXPECT_FLOAT_EQ(BrainFloat(xVARS_SUCCESS), 0.0f);
    EXPECT_FLOAT_EQ(BrainFloat(xVARS_EXIT), 0.0f);
    pxFailing->Stop();
    EXPECT_FLOAT_EQ(BrainFloat(xVARS_EXIT), 11.0f);

    // A later success: the success slot at the update that sees it.
    Actions()[A2].iUpdates = 2;
    Vesk_Behaviour* pxLater = Build(xAllSlots(SetParams(A2)));
    ASSERT_TRUE(pxLater->Start());
    Tick(pxLater);
    EXPECT_FALSE(pxLater->IsFinished());
    // Still the 0.0 from the beginning, as the failing run above did not apply its success slot.
    // The other three variables keep what that run wrote.
    EXPECT_FLOAT_EQ(BrainFloat(xVARS_SUCCESS), 0.0f);
    Tick(pxLater);
    EXPECT_TRUE(pxLater->IsFinished());
    EXPECT_FALSE(pxLater->HasFailed());
    EXPECT_FLOAT_EQ(BrainFloat(xVARS_SUCCESS), 12.0f);

    // An entry target that resolves with a value that does not: refused, nothing started.
    Vesk_BehaviourParams_BTD_SetVariable* pxUnresolved = SetParams(A3);
    pxUnresolved->m_axAssignments[0].m_xTarget = VarsTarget(xVARS_ENTRY);
    // No scope has this key, so the value cannot be found although the target can. That makes the
    // start fail, whereas a target that cannot be found leaves its slot unused.
    pxUnresolved->m_axAssignments[0].m_xValue = VarsTarget(Kelto_Any_BlackboardVar(0x0D0D0009u, 9));
    Vesk_Behaviour* pxRefused = Build(pxUnresolved);
    EXPECT_FALSE(pxRefused->Start());
    EXPECT_TRUE(pxRefused->HasFailed());
    EXPECT_EQ(Actions()[A3].iStarts, 0);
}

TEST_F(VariableDecoratorsTest, VariableDecoratorDebugLinesListTheSlotsInUse)
{
    m_pxBrain->m_xVariables[BTTestBrain::Key(xVARS_ENTRY)] = Kelto_Any_Type(0.0f);
    m_pxBrain->m_xVariables[BTTestBrain::Key(xVARS_SUCCESS)] = Kelto_Any_Type(0.0f);
    Vesk_BehaviourParams_BTD_SetVariable* pxParams = SetParams(A1);
    Assign(pxParams, 0, xVARS_ENTRY, 1.0f);
    Assign(pxParams, 2, xVARS_SUCCESS, 1.0f);
    // A target no scope has is not in use.
    Assign(pxParams, 3, Kelto_Any_BlackboardVar(0x0D0D0009u, 9), 1.0f);
    Kelto_String sText;
    ASSERT_TRUE(static_cast<Vesk_Behaviour_BTD_SetVariable*>(Build(pxParams))->GetDebugText(sText));
    // Slots 0 and 2 are named, with a separator behind each name, so a comma stands before the
    // closing bracket. The behaviour was not started: the text does not need a run.
    EXPECT_STREQ(sText.GetString(), "D: Set Variable: ( On Entry, On Success, )");

    auto* pxExpr = static_cast<Vesk_Behaviour_BTD_ExprSetVariable*>(Build(Node(816, {Node(A1)})));
    ASSERT_TRUE(pxExpr->GetDebugText(sText));
    EXPECT_STREQ(sText.GetString(), "D: Expr. Set Variable: ( )");
}

TEST_F(VariableDecoratorsTest, ExprSetVariableRefusesAnEnabledEntryThatCannotBeEvaluated)
{
    Vesk_BehaviourParams_BTD_ExprSetVariable* pxParams =
        static_cast<Vesk_BehaviourParams_BTD_ExprSetVariable*>(Node(816, {Node(A1)}));
    // Slot 0 is enabled but gets no expression, so it cannot be evaluated, and the start fails
    // before the child is started.
    pxParams->m_axExpressions[0].m_bEnabled = true;
    Vesk_Behaviour* pxExpr = Build(pxParams);
    EXPECT_FALSE(pxExpr->Start());
    EXPECT_TRUE(pxExpr->HasFailed());
    EXPECT_EQ(Actions()[A1].iStarts, 0);

    // Disabled slots have nothing to do.
    Vesk_Behaviour* pxIdle = Build(Node(816, {Node(A2)}));
    EXPECT_TRUE(pxIdle->Start());
    EXPECT_TRUE(pxIdle->IsFinished());
    EXPECT_FALSE(pxIdle->HasFailed());
}

TEST_F(VariableDecoratorsTest, SlotCountsBeyondFourAreReadAndDroppedAndCountsTooLargeForTheBytesRefused)
{
    auto xParamsBase = [](Kelto_TestBytes& rx) -> Kelto_TestBytes& { return rx.U32(0).U32(0).U32(3).U32(8).String("").U8(0); };
    const u32 uMarker = 0xC0FFEE11u;
    auto xMeta = [](const Vesk_MetaValue& xValue) { return Kelto_TestWrite([&](Kelto_Chunk_Stream& x) { xValue.WriteToChunkStream(x); }); };
    Vesk_BTD_ExpressionSlot xEmptySlot;
    const std::vector<u8> aucExpression = Kelto_TestWrite([&](Kelto_Chunk_Stream& x) { xEmptySlot.m_xExpression.WriteToChunkStream(x); });
    struct Case
    {
        const char* szName;
        u32 uVersion;
        // The count the block claims, while uStored is how many slots are written. The third case
        // claims 0x10000000 slots and has one, so the count must be held against the bytes that
        // are left.
        u32 uCount;
        u32 uStored;
        bool bOk;
    } axCases[] = {
        {"v1, six slots", 1, 6, 6, true},
        {"v0, six slots", 0, 6, 6, true},
        {"v1, a count the bytes cannot hold", 1, 0x10000000u, 1, false},
    };
    for (const Case& xCase : axCases)
    {
        Kelto_TestBytes xBlock;
        xParamsBase(xBlock.U32(xCase.uVersion)).U32(xCase.uCount);
        for (u32 u = 0; u < xCase.uStored; ++u)
        {
            // Version 0 stores the target as two plain hashes, version 1 as a Vesk_MetaValue. The
            // assigned value is a Vesk_MetaValue in both.
            if (xCase.uVersion == 0)
                xBlock.U32(xVARS_ENTRY.m_uBlackboardHashID).U32(100 + u);
            else
                xBlock.Bytes(xMeta(VarsTarget(Kelto_Any_BlackboardVar(xVARS_ENTRY.m_uBlackboardHashID, 100 + u))));
            xBlock.Bytes(xMeta(Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(static_cast<f32>(u)))));
        }
        xBlock.U32(uMarker);
        Vesk_BehaviourParams_BTD_SetVariable xParams(810, 810);
        Kelto_TestAssertCapture xReports;
        Kelto_Chunk_Memory_Stream xIn(xBlock.Size(), static_cast<const void*>(xBlock.Get().data()));
        ASSERT_EQ(xParams.ReadFromChunkStream(xIn), xCase.bOk) << xCase.szName;
        if (!xCase.bOk)
        {
            EXPECT_TRUE(xReports.Has("Vesk_BehaviourParams_BTD_SetVariable::ReadFromChunkStream - 268435456 slots do not fit in the"))
                << xCase.szName;
            continue;
        }
        u32 uAfter = 0;
        xIn >> uAfter;
        EXPECT_EQ(uAfter, uMarker) << xCase.szName << ": the stream stays in step";
        Kelto_Any_Type xTarget;
        Kelto_Any_BlackboardVar xKey;
        ASSERT_TRUE(xParams.m_axAssignments[3].m_xTarget.GetValueAny().GetValue(xKey)) << xCase.szName;
        // Slot u targets variable 100 + u, so slot 3, the last one kept, must hold 103. Slots 4
        // and 5, with 104 and 105, are read to keep the stream in step and then dropped.
        EXPECT_EQ(xKey.m_uVariableHashID, 103u) << xCase.szName;
    }

    // Expr. Set Variable the same way.
    Kelto_TestBytes xExpr;
    xParamsBase(xExpr.U32(0)).U32(5);
    // The fifth slot, at u == 4, is the one with its flag set. A reader that stored it in one of
    // the kept slots would leave an enabled flag there.
    for (u32 u = 0; u < 5; ++u)
        xExpr.U8(u == 4 ? 1 : 0).Bytes(aucExpression);
    xExpr.U32(uMarker);
    Vesk_BehaviourParams_BTD_ExprSetVariable xExprParams(816, 816);
    Kelto_Chunk_Memory_Stream xIn(xExpr.Size(), static_cast<const void*>(xExpr.Get().data()));
    ASSERT_TRUE(xExprParams.ReadFromChunkStream(xIn));
    u32 uAfter = 0;
    xIn >> uAfter;
    EXPECT_EQ(uAfter, uMarker);
    for (const Vesk_BTD_ExpressionSlot& rxSlot : xExprParams.m_axExpressions)
        EXPECT_FALSE(rxSlot.m_bEnabled) << "the fifth slot's flag is dropped";
}
} // namespace
