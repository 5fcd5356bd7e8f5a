/*
 * Checks what the behaviour-tree nodes have in common: the type table and both factories, the
 * outcome a node predicts before it starts, the timing of condition tests, and the reading of
 * stored parameters and saved behaviours. Trees are put together as parameters, turned into
 * behaviours by Build and then driven by hand. The scripts in Conditions() supply the answers and
 * count the tests, so changing a script between two calls shows whether a node asked again or used
 * a kept result. The stream tests either write a tree and damage one word of it, or lay out an
 * older block by hand with a marker behind it.
 */
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/conditions/vesk_behaviourparams_btc_and.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/conditions/vesk_behaviourparams_btc_base.h"
#include "project/vesk/behaviour/behaviourtypes/bt/conditions/vesk_behaviour_btc_base.h"
#include "project/vesk/behaviour/behaviourtypes/bt/managers/vesk_behaviour_btm_base.h"
#include "project/vesk/behaviour/behaviourtypes/bt/vesk_bt_nodetypes.h"
#include "tests/project/vesk/behaviour/behaviourtypes/bt/vesk_bt_test_support.h"
#include "tests/support/kelto_test_bytes.h"

using namespace vesk_bt_test;

namespace
{
class NodeBasesTest : public BTFixture
{
protected:
    // A scripted condition bound to condition parameters with this interval.
    Vesk_BehaviourParams* ConditionWithInterval(u32 uType, const Kelto_Any_Type& xInterval, bool bKeepRunning = false)
    {
        // Node would give a scripted type a plain parameters node, but an interval and a
        // keep-running flag need the condition class, so it is made here directly. The caller has
        // to hand it to Build or to a parent node, which takes it over.
        Vesk_BehaviourParams_BTC_Base* pxParams = new Vesk_BehaviourParams_BTC_Base(900, uType);
        pxParams->SetTestInterval(Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, xInterval));
        pxParams->SetKeepRunning(bKeepRunning);
        return pxParams;
    }
    // The cast is unchecked: pass only behaviours of a condition type, or the calls made through
    // the result are undefined.
    static Vesk_Behaviour_BTC_Base* AsCondition(Vesk_Behaviour* pxBehaviour)
    {
        return static_cast<Vesk_Behaviour_BTC_Base*>(pxBehaviour);
    }
};

TEST_F(NodeBasesTest, TheTableNamesEveryFrameworkTypeAndBothFactoriesMakeItsLinkedClasses)
{
    EXPECT_EQ(Vesk_BT_NodeTypes::GetNumTypes(), 76u);
    EXPECT_EQ(Vesk_BT_NodeTypes::Find(902), nullptr);
    struct Case
    {
        u32 uType;
        u32 uCategory;
        const char* szName;
    } axCases[] = {{110, 100, "Set Variable"}, {121, 100, "Expr. Set Variable"}, {701, 700, "Serial"},
                   {802, 800, "Loop"},         {803, 800, "Always Fail"},         {804, 800, "Always Succeed"},
                   {908, 900, "AND"},          {909, 900, "OR"},                  {915, 900, "NOT"},
                   {916, 900, "True"},         {917, 900, "False"}};
    for (const Case& xCase : axCases)
    {
        const Vesk_BT_NodeType* pxRow = Vesk_BT_NodeTypes::Find(xCase.uType);
        ASSERT_NE(pxRow, nullptr) << xCase.uType;
        EXPECT_EQ(pxRow->m_uCategory, xCase.uCategory);
        EXPECT_STREQ(pxRow->m_szDisplayName, xCase.szName);
        Vesk_BehaviourParams* pxParams = Vesk_BehaviourParams::Create(xCase.uType, xCase.uType);
        ASSERT_NE(pxParams, nullptr) << xCase.uType;
        EXPECT_STREQ(pxParams->GetName(), xCase.szName);
        // Parameters answer to their own type, their category, 99 and 1; behaviours answer to 99
        // but not to 1. For the Serial that is 701, 700, 99 and 1 on the parameters' side.
        for (u32 uAnswer : {xCase.uType, xCase.uCategory, 99u, 1u})
            EXPECT_TRUE(pxParams->IsBaseOrDerivativeOf(uAnswer)) << xCase.uType << " " << uAnswer;
        // Asks for a category the node is not in: 900 for the others, and 800 for the conditions,
        // where 900 would be true.
        EXPECT_FALSE(pxParams->IsBaseOrDerivativeOf(xCase.uCategory == 900 ? 800u : 900u));
        delete pxParams;
        Vesk_Behaviour* pxBehaviour = m_pxBrain->CreateBehaviour(xCase.uType);
        ASSERT_NE(pxBehaviour, nullptr) << xCase.uType;
        for (u32 uAnswer : {xCase.uType, xCase.uCategory, 99u})
            EXPECT_TRUE(pxBehaviour->IsBaseOrDerivativeOf(uAnswer)) << xCase.uType << " " << uAnswer;
        EXPECT_FALSE(pxBehaviour->IsBaseOrDerivativeOf(1));
        m_pxBrain->DestroyBehaviour(pxBehaviour);
    }
    // Every type of the table has its class now; the type that does not exist is refused by both.
    for (u32 uType : {902u})
    {
        Kelto_TestAssertCapture xReports;
        EXPECT_EQ(Vesk_BehaviourParams::Create(uType, uType), nullptr);
        EXPECT_TRUE(xReports.Has("Vesk_BehaviourParams::Create - could not create behaviour parameters"));
        EXPECT_EQ(m_pxBrain->CreateBehaviour(uType), nullptr);
    }
}

// Predictions are 0 for fail, 1 for pass and 2 for run. A fail followed by a pass predicts 0 under
// policy 1 (until failure) and 1 under policy 2 (until success). A child that would run outweighs
// an earlier pass, so C1 then A1 gives 2 even under policy 2.
TEST_F(NodeBasesTest, PredictionsFollowThePolicyAndTheChildrensAnswers)
{
    Conditions()[C1].bResult = true;
    Conditions()[C2].bResult = false;
    struct Case
    {
        const char* szName;
        std::vector<u32> auChildren;
        int aiExpected[6]; // policies 0, 1, 2, 3, 4 and 7
    } axCases[] = {
        {"none", {}, {1, 1, 1, 1, 1, 1}},
        {"pass", {C1}, {1, 1, 1, 1, 2, 1}},
        {"fail", {C2}, {0, 0, 0, 0, 2, 0}},
        {"fail then pass", {C2, C1}, {0, 0, 1, 1, 2, 0}},
        {"pass then action", {C1, A1}, {2, 2, 2, 2, 2, 2}},
        {"fail then action", {C2, A1}, {0, 0, 2, 2, 2, 0}},
    };
    const s32 aiPolicies[] = {0, 1, 2, 3, 4, 7};
    for (const Case& xCase : axCases)
        for (u32 u = 0; u < 6; ++u)
        {
            std::vector<Vesk_BehaviourParams*> apxChildren;
            for (u32 uChild : xCase.auChildren)
                apxChildren.push_back(Node(uChild));
            // Without a key Build takes 7000 plus the number of roots kept so far. Roots stay
            // until TearDown, so the 36 Serials built here get different keys.
            Vesk_Behaviour* pxSerial = Build(Manager(701, aiPolicies[u], apxChildren));
            // Reset between building and predicting, so that the sum checked below counts the
            // tests made by GetStartOutcome alone.
            Conditions()[C1].iTests = Conditions()[C2].iTests = 0;
            EXPECT_EQ(pxSerial->GetStartOutcome(), xCase.aiExpected[u]) << xCase.szName << " policy " << aiPolicies[u];
            if (aiPolicies[u] == EXECUTE_CONTINUOUSLY)
            {
                EXPECT_EQ(Conditions()[C1].iTests + Conditions()[C2].iTests, 0) << "children are not asked";
            }
        }

    // The categories' own answers.
    Vesk_Behaviour* pxDecorator = Build(Node(804));
    EXPECT_EQ(pxDecorator->GetStartOutcome(), VESK_EVAL_PASS);
    Vesk_Behaviour* pxOverAction = Build(Node(804, {Node(A1)}));
    EXPECT_EQ(pxOverAction->GetStartOutcome(), VESK_EVAL_RUN);
    Vesk_Behaviour* pxAction = Build(Node(110));
    EXPECT_EQ(pxAction->GetStartOutcome(), VESK_EVAL_RUN);
    // This Serial and the next hold True, False and an action. Until failure, the False settles
    // the prediction although an action follows it. Until success, the leading True does not
    // settle it, and the action makes it a run.
    Vesk_Behaviour* pxUntilFailure = Build(Manager(701, 1, {Node(916), Node(917), Node(A1)}));
    EXPECT_EQ(pxUntilFailure->GetStartOutcome(), VESK_EVAL_FAIL);
    Vesk_Behaviour* pxUntilSuccess = Build(Manager(701, 2, {Node(916), Node(917), Node(A1)}));
    EXPECT_EQ(pxUntilSuccess->GetStartOutcome(), VESK_EVAL_RUN);
}

TEST_F(NodeBasesTest, AConditionTestsAgainOnlyOnceItsIntervalHasPassed)
{
    struct Case
    {
        const char* szName;
        // The kind of the value matters as well as the number: the float 2.5 is an interval in
        // seconds, while the integer 5 is treated like -1 and tests twice with no time between the
        // calls.
        Kelto_Any_Type xInterval;
        // Seconds of game time before each Test, and the DoTest count expected after it.
        std::vector<std::pair<f64, int>> axSteps;
    } axCases[] = {
        {"-1 tests every call", Kelto_Any_Type(-1.0f), {{0.0, 1}, {0.0, 2}, {0.5, 3}}},
        {"0 tests when time moved", Kelto_Any_Type(0.0f), {{0.0, 1}, {0.0, 1}, {0.1, 2}, {0.0, 2}}},
        {"2.5 keeps its result", Kelto_Any_Type(2.5f), {{0.0, 1}, {1.0, 1}, {1.0, 1}, {0.7, 2}, {0.2, 2}}},
        {"an int counts as -1", Kelto_Any_Type(s32(5)), {{0.0, 1}, {0.0, 2}}},
        {"the first test always runs", Kelto_Any_Type(1.0e6f), {{0.0, 1}, {5.0, 1}}},
    };
    for (Case& xCase : axCases)
    {
        Conditions()[C1] = ConditionScript();
        Vesk_Behaviour_BTC_Base* pxCondition = AsCondition(Build(ConditionWithInterval(C1, xCase.xInterval)));
        for (const auto& xStep : xCase.axSteps)
        {
            AdvanceGameTime(xStep.first);
            pxCondition->Test(VESK_TEST_REASON_EVALUATE);
            EXPECT_EQ(Conditions()[C1].iTests, xStep.second) << xCase.szName;
        }
    }

    // The cache outlives a stop and a restart; the result the start reports is the cached one.
    Conditions()[C2].bResult = false;
    Vesk_Behaviour_BTC_Base* pxCached = AsCondition(Build(ConditionWithInterval(C2, Kelto_Any_Type(2.5f))));
    // Activate reports that the condition started, not that its test passed: it returns true here
    // although the node is finished and failed at once.
    ASSERT_TRUE(pxCached->Activate());
    EXPECT_TRUE(pxCached->IsFinished() && pxCached->HasFailed());
    pxCached->Stop();
    // The script passes from here on, but just 1 second of the 2.5 has gone by at the next start,
    // so the failure is repeated.
    Conditions()[C2].bResult = true;
    AdvanceGameTime(1.0);
    ASSERT_TRUE(pxCached->Activate());
    EXPECT_EQ(Conditions()[C2].iTests, 1);
    EXPECT_TRUE(pxCached->HasFailed()) << "answered from the cache";
    pxCached->Stop();
    // Together with the second before, 3 seconds have passed since the last test. That is more
    // than 2.5, so the next start asks the script again.
    AdvanceGameTime(2.0);
    ASSERT_TRUE(pxCached->Activate());
    EXPECT_EQ(Conditions()[C2].iTests, 2);
    EXPECT_TRUE(pxCached->IsFinished());
    EXPECT_FALSE(pxCached->HasFailed());
}

TEST_F(NodeBasesTest, AKeepRunningConditionRunsWhileItsTestHoldsAndAChildConditionWaitsForItsParent)
{
    Conditions()[C1].bResult = true;
    // With -1 the condition tests on each update, so the change of the script below takes effect
    // at the very next Tick.
    Vesk_Behaviour* pxRunning = Build(ConditionWithInterval(C1, Kelto_Any_Type(-1.0f), true));
    ASSERT_TRUE(pxRunning->Activate());
    EXPECT_FALSE(pxRunning->IsFinished());
    Tick(pxRunning);
    EXPECT_FALSE(pxRunning->IsFinished());
    Conditions()[C1].bResult = false;
    Tick(pxRunning);
    EXPECT_TRUE(pxRunning->IsFinished());
    EXPECT_TRUE(pxRunning->HasFailed());

    // Without keep-running a passing test finishes at once, not failed.
    Conditions()[C2].bResult = true;
    Vesk_Behaviour* pxOnce = Build(ConditionWithInterval(C2, Kelto_Any_Type(-1.0f)));
    ASSERT_TRUE(pxOnce->Activate());
    EXPECT_TRUE(pxOnce->IsFinished());
    EXPECT_FALSE(pxOnce->HasFailed());

    // Under a condition: neither a test nor a finish of its own, at start or update.
    Conditions()[C3] = ConditionScript();
    // The True node takes over the child condition. The child is started and updated by itself
    // below and stays untested and unfinished, although C3's script would pass.
    Vesk_Behaviour* pxParent = Build(Node(916, {ConditionWithInterval(C3, Kelto_Any_Type(-1.0f))}));
    Vesk_Behaviour* pxChild = pxParent->GetFirstChild();
    ASSERT_TRUE(pxChild->Activate());
    pxChild->Update(0.1f);
    EXPECT_EQ(Conditions()[C3].iTests, 0);
    EXPECT_FALSE(pxChild->IsFinished());
}

// A loaded node carries its tree key and node ID and looks its parameters up through them when
// they are first needed. Two copies are read from one save: one does its lookup while the tree is
// registered, the other after the tree is gone.
TEST_F(NodeBasesTest, ALoadedNodeFindsItsParametersByKeyAndIDUntilTheTreeIsGone)
{
    Vesk_Behaviour* pxBuilt = Build(Manager(701, 2, {Node(A1), Node(916)}), 7771);
    ASSERT_NE(pxBuilt, nullptr);
    const Vesk_BehaviourParams* pxTrue = Vesk_BehaviourTree_System::FindTree(7771)->GetRootNode()->GetFirstChild()->GetSibling();
    Kelto_Chunk_Memory_Stream xOut(64, true);
    pxBuilt->WriteTreeToChunkStream(xOut);

    auto ReadBack = [&]() {
        Kelto_Chunk_Memory_Stream xIn(xOut.GetPosition(), static_cast<const void*>(xOut.GetBuffer()));
        bool bOk = true;
        Vesk_Behaviour* pxCopy = Vesk_Behaviour::ReadTreeFromChunkStream(m_pxBrain, xIn, bOk);
        EXPECT_TRUE(bOk);
        EXPECT_EQ(xIn.GetPosition(), xOut.GetPosition());
        if (pxCopy)
            m_apxRoots.push_back(pxCopy);
        return pxCopy;
    };
    Vesk_Behaviour* pxCopy = ReadBack();
    ASSERT_NE(pxCopy, nullptr);
    EXPECT_EQ(pxCopy->GetTreeKey(), 7771u);
    EXPECT_EQ(pxCopy->GetFirstChild()->GetSibling()->GetParams(), pxTrue);
    EXPECT_STREQ(pxCopy->GetName(), "Serial");
    EXPECT_STREQ(pxCopy->GetFirstChild()->GetSibling()->GetName(), "True");
    EXPECT_EQ(static_cast<Vesk_Behaviour_BTM_Base*>(pxCopy)->GetExecutionMode(), 2) << "saved, not taken from params";

    // Nothing may ask this copy for its name or parameters before RemoveTree, or it would find the
    // real ones and the fallback would not be reached.
    Vesk_Behaviour* pxOrphan = ReadBack();
    ASSERT_NE(pxOrphan, nullptr);
    Vesk_BehaviourTree_System::RemoveTree(7771);
    EXPECT_STREQ(pxOrphan->GetName(), "BT Node");
    // Not looked up again once it fell back.
    Build(Node(701), 7771);
    EXPECT_STREQ(pxOrphan->GetName(), "BT Node");
    EXPECT_EQ(pxOrphan->GetParams(), &Vesk_Behaviour::s_xDefaultParams);
}

// ---------------------------------------------------------------------------
// Stored blocks

// The block every tree node's saved state starts with after its own version: the
// tree-node block (version 2) over the behaviour's (version 3).
Kelto_TestBytes& NodeBlockOf(Kelto_TestBytes& rxBytes, u32 uState, u32 uNodeID, u32 uTreeKey)
{
    // Five words, 20 bytes in all. The same builder is returned, so the caller can go on with the
    // fields of the derived block.
    return rxBytes.U32(2).U32(3).U32(uState).U32(uNodeID).U32(uTreeKey);
}

TEST_F(NodeBasesTest, OlderConditionBlocksAreReadInStep)
{
    Kelto_TestBytes xMeta;
    // A stored meta value holding the constant 4.0. Its twelve words make the version 1 block 48
    // bytes longer than the version 2 block.
    xMeta.U32(7).S32(3).U32(1).S32(3).F32(4.0f).U32(3).U32(0).U32(0).U32(0).U32(0).U32(0).U32(0);
    struct Case
    {
        const char* szName;
        u32 uVersion;
        std::vector<u8> aucMiddle;
    };
    Kelto_TestBytes xV0Middle;
    // Differs from the 3.5 stored as the last test time, so a reader that kept the wrong float is
    // noticed.
    xV0Middle.F32(9.0f);
    const Case axCases[] = {{"v0 drops a float", 0, xV0Middle.Get()}, {"v1 drops a meta value", 1, xMeta.Get()},
                            {"v2", 2, {}}};
    for (const Case& xCase : axCases)
    {
        Kelto_TestBytes xBlock;
        xBlock.U32(xCase.uVersion);
        // Without a middle part the block is 30 bytes: 4 for the version, 20 for the node block, 2
        // for the flags and 4 for the time. The marker stands right behind it, so a reader that
        // takes too much or too little does not get the marker back.
        NodeBlockOf(xBlock, Vesk_Behaviour::STATE_ACTIVE, 12, 34).U8(1).U8(1).Bytes(xCase.aucMiddle).F32(3.5f).U32(0xABCD1234);
        Vesk_Behaviour* pxCondition = m_pxBrain->CreateBehaviour(C1);
        Kelto_Chunk_Memory_Stream xIn(xBlock.Size(), static_cast<const void*>(xBlock.Get().data()));
        EXPECT_TRUE(pxCondition->ReadFromChunkStream(xIn)) << xCase.szName;
        u32 uMarker = 0;
        xIn >> uMarker;
        EXPECT_EQ(uMarker, 0xABCD1234u) << xCase.szName;
        Vesk_Behaviour_BTC_Base* pxRead = AsCondition(pxCondition);
        EXPECT_TRUE(pxRead->GetKeepRunning() && pxRead->GetLastResult()) << xCase.szName;
        EXPECT_EQ(pxRead->GetLastTestTime(), 3.5f) << xCase.szName;
        EXPECT_EQ(pxCondition->GetNodeID(), 12u);
        EXPECT_EQ(pxCondition->GetTreeKey(), 34u);
        EXPECT_TRUE(pxCondition->IsActive());
        m_pxBrain->DestroyBehaviour(pxCondition);
    }
}

// A block older than version 2 keeps its interval only if the condition keeps running and the
// interval is not 0; otherwise it becomes -1, a test on each call. So 2.5 stays 2.5 with the flag
// and turns into -1 without it.
TEST_F(NodeBasesTest, OlderConditionParametersGetTheirIntervalNormalised)
{
    struct Case
    {
        const char* szName;
        u32 uVersion;
        bool bKeepRunning;
        f32 fStored;
        f32 fExpected;
    } axCases[] = {
        {"v0 keep-running 0.0", 0, true, 0.0f, -1.0f},
        {"v0 keep-running 2.5", 0, true, 2.5f, 2.5f},
        {"v0 not keep-running 2.5", 0, false, 2.5f, -1.0f},
        {"v1 keep-running constant 0", 1, true, 0.0f, -1.0f},
        {"v1 keep-running constant 2.5", 1, true, 2.5f, 2.5f},
        {"v1 not keep-running", 1, false, 2.5f, -1.0f},
        {"v2 keeps what it read", 2, false, 2.5f, 2.5f},
    };
    for (const Case& xCase : axCases)
    {
        Kelto_TestBytes xBlock;
        // The condition base's version, the tree-node base's, then the node's base block (version 3).
        xBlock.U32(xCase.uVersion).U32(0).U32(3).U32(5).String("").U8(0).U8(xCase.bKeepRunning ? 1 : 0);
        // Version 0 holds the interval as a bare float, the later ones as a meta value around it.
        // Both have to come out as a constant meta value.
        if (xCase.uVersion == 0)
            xBlock.F32(xCase.fStored);
        else
            xBlock.U32(7).S32(3).U32(1).S32(3).F32(xCase.fStored).U32(3).U32(0).U32(0).U32(0).U32(0).U32(0).U32(0);
        xBlock.U32(0xABCD1234);
        Vesk_BehaviourParams_BTC_Base xParams(900, C1);
        Kelto_Chunk_Memory_Stream xIn(xBlock.Size(), static_cast<const void*>(xBlock.Get().data()));
        ASSERT_TRUE(xParams.ReadFromChunkStream(xIn)) << xCase.szName;
        u32 uMarker = 0;
        xIn >> uMarker;
        EXPECT_EQ(uMarker, 0xABCD1234u) << xCase.szName;
        EXPECT_EQ(xParams.GetNodeID(), 5u);
        EXPECT_EQ(xParams.GetKeepRunning(), xCase.bKeepRunning);
        f32 fInterval = 0.0f;
        EXPECT_EQ(xParams.GetTestInterval().GetSource(), VESK_METAVALUE_SOURCE_CONSTANT) << xCase.szName;
        EXPECT_TRUE(xParams.GetTestInterval().GetValueAny().GetValue(fInterval)) << xCase.szName;
        EXPECT_EQ(fInterval, xCase.fExpected) << xCase.szName;
    }
}

TEST_F(NodeBasesTest, ARefusedVersionAnywhereDiscardsTheWholeTree)
{
    // Parameters: a Serial over an AND whose block has a version no reader knows.
    Vesk_BehaviourParams* pxRoot = Manager(701, 1, {Node(908), Node(916)});
    Kelto_Chunk_Memory_Stream xParamsOut(64, true);
    Vesk_BehaviourParams::WriteTreeToChunkStream(pxRoot, xParamsOut);
    delete pxRoot;
    std::vector<u8> aucParams(xParamsOut.GetBuffer(), xParamsOut.GetBuffer() + xParamsOut.GetPosition());
    // The AND's record follows the Serial's header (version, two types, count) and its own.
    const u32 uAndVersionAt = 16 + 16;
    u32 uWord = 0;
    std::memcpy(&uWord, &aucParams[uAndVersionAt], 4);
    // Makes sure that byte 32 holds the AND's version before it is overwritten. If the record
    // layout moves, the test stops here and does not damage some other word.
    ASSERT_EQ(uWord, static_cast<u32>(Vesk_BehaviourParams_BTC_AND::uCHUNK_VERSION));
    uWord = 9;
    std::memcpy(&aucParams[uAndVersionAt], &uWord, 4);
    {
        Kelto_TestAssertCapture xReports;
        Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(aucParams.size()), static_cast<const void*>(aucParams.data()));
        bool bOk = true;
        Vesk_BehaviourParams* pxRead = Vesk_BehaviourParams::ReadTreeFromChunkStream(xIn, bOk);
        EXPECT_FALSE(bOk);
        EXPECT_TRUE(xReports.Has("Vesk_BehaviourParams_BTC_AND::ReadFromChunkStream - unhandled chunk version (9)"));
        delete pxRead;
    }

    // Saved behaviours: the second child's block has a version its reader refuses.
    Vesk_Behaviour* pxTree = Build(Manager(701, 1, {Node(917), Node(916), Node(A1)}));
    ASSERT_TRUE(pxTree->Activate());
    Kelto_Chunk_Memory_Stream xOut(64, true);
    pxTree->WriteTreeToChunkStream(xOut);
    std::vector<u8> aucSaved(xOut.GetBuffer(), xOut.GetBuffer() + xOut.GetPosition());
    // Serial header (12), False record: header (12) and block (4 + 20 + 6 + 4), True's header (12).
    const u32 uTrueVersionAt = 12 + 12 + 34 + 12;
    // This is byte 70: 12 for the Serial's header, 12 and 34 for the False record, and 12 for the
    // True's header. The 34 bytes are False's own version word followed by a condition block of
    // 30.
    std::memcpy(&uWord, &aucSaved[uTrueVersionAt], 4);
    ASSERT_EQ(uWord, 0u);
    uWord = 5;
    std::memcpy(&aucSaved[uTrueVersionAt], &uWord, 4);
    Kelto_TestAssertCapture xReports;
    Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(aucSaved.size()), static_cast<const void*>(aucSaved.data()));
    bool bOk = true;
    Vesk_Behaviour* pxRead = Vesk_Behaviour::ReadTreeFromChunkStream(m_pxBrain, xIn, bOk);
    EXPECT_FALSE(bOk);
    EXPECT_TRUE(xReports.Has("Vesk_Behaviour_BTC_True::ReadFromChunkStream - unhandled chunk version (5)"));
    m_pxBrain->DestroyBehaviour(pxRead);
    // The three pools are added up, so it does not matter which size class a node falls into. The
    // four nodes are pxTree's Serial, False, True and action; a higher sum would mean that the
    // failed read left some behind.
    const u32 uLive = Vesk_Brain::GetNumSmallBehaviours() + Vesk_Brain::GetNumMediumBehaviours() +
                      Vesk_Brain::GetNumLargeBehaviours();
    EXPECT_EQ(uLive, 4u) << "only the built tree is left";

    // Inside a brain's save the same damage leaves the brain saying its state was not read whole.
    ASSERT_NE(m_pxBrain->PushBehaviourTree(pxTree->GetTreeKey(), true), nullptr);
    Kelto_Chunk_Memory_Stream xBrainOut(128, true);
    m_pxBrain->WriteToChunkStream(xBrainOut);
    m_pxBrain->RemoveAllBehaviours();
    std::vector<u8> aucBrain(xBrainOut.GetBuffer(), xBrainOut.GetBuffer() + xBrainOut.GetPosition());
    // The brain's version, flags, game-scene node, tree key, physics-type count and tree count come first.
    const u32 uBrainTrueVersionAt = 24 + uTrueVersionAt;
    // The brain's six leading words take 24 bytes and the tree's record is laid out as above, so
    // True's version lies at byte 94.
    std::memcpy(&uWord, &aucBrain[uBrainTrueVersionAt], 4);
    ASSERT_EQ(uWord, 0u);
    uWord = 5;
    std::memcpy(&aucBrain[uBrainTrueVersionAt], &uWord, 4);
    vesk_bt_test::BTTestBrain xLoaded(&m_xOwner);
    Kelto_Chunk_Memory_Stream xBrainIn(static_cast<u32>(aucBrain.size()), static_cast<const void*>(aucBrain.data()));
    xLoaded.ReadFromChunkStream(xBrainIn);
    // The failed load shows in this flag, and no part of the damaged tree may stay behind as the
    // top behaviour.
    EXPECT_FALSE(xLoaded.WasSavedStateReadWhole());
    EXPECT_EQ(xLoaded.GetTopBehaviour(), nullptr);
}
} // namespace
