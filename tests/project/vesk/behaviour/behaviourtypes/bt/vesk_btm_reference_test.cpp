/*
 * Checks two behaviour-tree managers: the Reference, which picks a registered tree by condition
 * and runs it as its child, and the Sentinel, which runs a main, a success and a final part in
 * turn. The fixture's helpers build parameter nodes, put them in the tree system or instantiate
 * them, and the tests then drive Activate, Tick, DoPerFrameUpdate and Stop by hand. What the leaf
 * actions do is scripted through the shared Actions() table, which also counts their starts and
 * interrupts, so a script has to be in place before the start it is meant for. Tests that care
 * about building or releasing trees compare the number of allocated behaviours before and after.
 */
#include "kelto/independent/core/kelto_any_expression_elements.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/managers/vesk_behaviourparams_btm_reference.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/managers/vesk_behaviourparams_btm_sentinel.h"
#include "project/vesk/behaviour/behaviourtypes/bt/managers/vesk_behaviour_btm_reference.h"
#include "project/vesk/behaviour/behaviourtypes/bt/managers/vesk_behaviour_btm_sentinel.h"
#include "tests/project/vesk/behaviour/behaviourtypes/bt/vesk_bt_test_support.h"

using namespace vesk_bt_test;

namespace
{
const u32 uREFERENCED_A = 0x0A0A0001u, uREFERENCED_B = 0x0A0A0002u, uREFERENCED_C = 0x0A0A0003u;
// Never passed to Register, so a Reference naming it finds no tree.
const u32 uUNREGISTERED = 0x0BAD0BADu;

// An expression of one constant.
Kelto_Any_Expression ReferenceConstantCondition(const Kelto_Any_Type& xValue)
{
    // The constant is the expression's root, so evaluating it gives xValue with its own type; the
    // "a number is no bool" case depends on that type being kept.
    Kelto_Any_Expression xExpression;
    auto* pxConstant = static_cast<Kelto_Any_ExpressionElement_Constant*>(CreateTreeNode(KELTO_EXPRESSION_CONSTANT));
    pxConstant->SetValue(xValue);
    xExpression.SetRoot(pxConstant);
    return xExpression;
}

u32 ReferenceBehavioursAllocated()
{
    // Behaviours are counted by size class, so the three are summed to catch a behaviour whatever
    // its size. The tests use differences between two calls, not the absolute number.
    return Vesk_Brain::GetNumSmallBehaviours() + Vesk_Brain::GetNumMediumBehaviours() +
           Vesk_Brain::GetNumLargeBehaviours();
}

class ReferenceTest : public BTFixture
{
protected:
    // Registers a tree under its key without building it.
    void Register(u32 uKey, Vesk_BehaviourParams* pxRoot)
    {
        // The key is set before AddTree because the tree is registered under it. ASSERT_TRUE
        // returns from this helper only: if registration fails, the calling test is marked failed
        // but still runs on.
        Vesk_BehaviourTree* pxTree = new Vesk_BehaviourTree;
        pxTree->SetKey(uKey);
        pxTree->AdoptNodes(pxRoot);
        ASSERT_TRUE(Vesk_BehaviourTree_System::AddTree(pxTree));
    }
    // Reference parameters of entries (condition, key); an empty value stands for an empty condition.
    static Vesk_BehaviourParams* ReferenceNode(const std::vector<std::pair<Kelto_Any_Type, u32>>& axEntries)
    {
        Vesk_BehaviourParams* pxNode = Node(705);
        Vesk_BehaviourParams_BTM_Reference* pxReference = static_cast<Vesk_BehaviourParams_BTM_Reference*>(pxNode);
        // Cleared first so that the list holds exactly the entries given, in their order; the
        // order matters because the first entry that holds wins.
        pxReference->ClearReferences();
        for (const auto& xEntry : axEntries)
            pxReference->AddReference(xEntry.first.IsEmpty() ? Kelto_Any_Expression()
                                                             : ReferenceConstantCondition(xEntry.first),
                                      xEntry.second);
        return pxNode;
    }
    Vesk_Behaviour_BTM_Reference* Reference(const std::vector<std::pair<Kelto_Any_Type, u32>>& axEntries)
    {
        return static_cast<Vesk_Behaviour_BTM_Reference*>(Build(ReferenceNode(axEntries)));
    }
    // The three IDs are node numbers, not action types or child indices: the root's children count
    // from 2, so Sentinel(2, 3, 4, {A1, A2, A3}) makes A1 the main, A2 the success and A3 the
    // final part. An ID that matches no child, such as 0, leaves that part out.
    Vesk_Behaviour_BTM_Sentinel* Sentinel(u32 uMain, u32 uSuccess, u32 uFinal, const std::vector<u32>& auChildren)
    {
        std::vector<Vesk_BehaviourParams*> apxChildren;
        for (u32 uChild : auChildren)
            apxChildren.push_back(Node(uChild));
        Vesk_BehaviourParams* pxNode = Node(706, apxChildren);
        Vesk_BehaviourParams_BTM_Sentinel* pxParams = static_cast<Vesk_BehaviourParams_BTM_Sentinel*>(pxNode);
        pxParams->m_uMainNodeID = uMain;
        pxParams->m_uSuccessNodeID = uSuccess;
        pxParams->m_uFinalNodeID = uFinal;
        return static_cast<Vesk_Behaviour_BTM_Sentinel*>(Build(pxNode));
    }
};

TEST_F(ReferenceTest, TheFirstEntryWhoseConditionHoldsSelectsTheTreeThatRuns)
{
    // Each tree is a single action, so the type of the Reference's child tells which tree was
    // built.
    Register(uREFERENCED_A, Node(A1));
    Register(uREFERENCED_B, Node(A2));
    struct Case
    {
        const char* szName;
        // Condition of the entry for tree A. The entry for tree B has an empty condition, which
        // holds, so B is the fallback: 1.0f is not a bool, the first entry is passed over and B is
        // selected.
        Kelto_Any_Type xFirstCondition;
        u32 uSelected;
    } axCases[] = {
        {"a false condition, then an empty one", Kelto_Any_Type(false), uREFERENCED_B},
        {"a number is no bool", Kelto_Any_Type(1.0f), uREFERENCED_B},
        {"a true condition", Kelto_Any_Type(true), uREFERENCED_A},
    };
    for (const Case& xCase : axCases)
    {
        Actions().clear();
        // One update keeps the action running past its start; with none it could finish inside
        // Activate and the check that the child is active would not hold.
        Actions()[A1].iUpdates = 1;
        Actions()[A2].iUpdates = 1;
        Vesk_Behaviour_BTM_Reference* pxReference =
            Reference({{xCase.xFirstCondition, uREFERENCED_A}, {Kelto_Any_Type(), uREFERENCED_B}});
        EXPECT_EQ(pxReference->GetStartOutcome(), VESK_EVAL_RUN) << xCase.szName;
        ASSERT_TRUE(pxReference->Activate()) << xCase.szName;
        EXPECT_EQ(pxReference->GetReferencedTreeKey(), xCase.uSelected) << xCase.szName;
        ASSERT_NE(pxReference->GetFirstChild(), nullptr) << xCase.szName;
        EXPECT_EQ(pxReference->GetFirstChild()->GetType(), xCase.uSelected == uREFERENCED_A ? A1 : A2);
        EXPECT_EQ(pxReference->GetFirstChild()->GetTreeKey(), xCase.uSelected) << xCase.szName;
        EXPECT_TRUE(pxReference->GetFirstChild()->IsActive()) << xCase.szName;
        Kelto_String sText;
        ASSERT_TRUE(pxReference->GetDebugText(sText));
        // The debug text gives the selected key as 0x and eight hex digits.
        EXPECT_STREQ(sText.GetString(), xCase.uSelected == uREFERENCED_A ? "M: Reference: 0x0A0A0001"
                                                                         : "M: Reference: 0x0A0A0002");
        // The scheduled walk reaches the child; the per-frame update shows its result.
        Tick(pxReference);
        EXPECT_TRUE(pxReference->GetFirstChild()->IsFinished()) << xCase.szName;
        EXPECT_FALSE(pxReference->IsFinished()) << xCase.szName;
        pxReference->DoPerFrameUpdate(0.033f);
        EXPECT_TRUE(pxReference->IsFinished()) << xCase.szName;
        EXPECT_FALSE(pxReference->HasFailed()) << xCase.szName;
    }
}

TEST_F(ReferenceTest, KeyZeroAndUnregisteredKeysFinishAtStartWithoutAChild)
{
    // Key zero means nothing to run and counts as success: the start is accepted and the Reference
    // is finished at once.
    Vesk_Behaviour_BTM_Reference* pxZero = Reference({{Kelto_Any_Type(), 0}});
    EXPECT_EQ(pxZero->GetStartOutcome(), VESK_EVAL_PASS);
    EXPECT_TRUE(pxZero->Activate());
    EXPECT_TRUE(pxZero->IsFinished());
    EXPECT_FALSE(pxZero->HasFailed());
    EXPECT_EQ(pxZero->GetFirstChild(), nullptr);
    Kelto_String sText;
    ASSERT_TRUE(pxZero->GetDebugText(sText));
    EXPECT_STREQ(sText.GetString(), "M: Reference: *unset*");

    Vesk_Behaviour_BTM_Reference* pxMissing = Reference({{Kelto_Any_Type(), uUNREGISTERED}});
    EXPECT_EQ(pxMissing->GetStartOutcome(), VESK_EVAL_FAIL);
    // Unlike key zero, a key without a tree refuses the start. The Reference still ends up
    // finished and not failed, so a caller learns of the refusal from Activate's result or the
    // start outcome, not from HasFailed.
    EXPECT_FALSE(pxMissing->Activate());
    EXPECT_TRUE(pxMissing->IsFinished());
    EXPECT_FALSE(pxMissing->HasFailed());
    // The key that was not found is not kept as the referenced one.
    EXPECT_EQ(pxMissing->GetReferencedTreeKey(), 0u);

    // No entry selects: the same answers.
    Vesk_Behaviour_BTM_Reference* pxNone = Reference({{Kelto_Any_Type(false), uUNREGISTERED}});
    EXPECT_EQ(pxNone->GetStartOutcome(), VESK_EVAL_FAIL);
    EXPECT_FALSE(pxNone->Activate());
    EXPECT_TRUE(pxNone->IsFinished());
}

TEST_F(ReferenceTest, TheSameSelectionKeepsTheChildAndAReleaseWhileStoppedDropsIt)
{
    Register(uREFERENCED_A, Manager(701, EXECUTE_UNTIL_FAILURE, {Node(A1), Node(A2)}));
    // Keeps A1, and with it the Reference, running while the release is tried below.
    Actions()[A1].iUpdates = 5;
    Vesk_Behaviour_BTM_Reference* pxReference = Reference({{Kelto_Any_Type(), uREFERENCED_A}});
    ASSERT_TRUE(pxReference->Activate());
    Vesk_Behaviour* pxChild = pxReference->GetFirstChild();
    ASSERT_NE(pxChild, nullptr);
    // The ID is compared as well as the pointer, since a rebuilt behaviour might be given the same
    // address.
    const u32 uChildID = pxChild->GetID();
    const u32 uAllocated = ReferenceBehavioursAllocated();
    EXPECT_FALSE(pxReference->ReleaseReferencedTree()) << "refused while it runs";
    EXPECT_EQ(pxReference->GetFirstChild(), pxChild);
    pxReference->Stop();
    ASSERT_TRUE(pxReference->Activate());
    EXPECT_EQ(pxReference->GetFirstChild(), pxChild);
    EXPECT_EQ(pxReference->GetFirstChild()->GetID(), uChildID);
    EXPECT_EQ(ReferenceBehavioursAllocated(), uAllocated);
    // The kept child was started afresh, not resumed: one start for each Activate.
    EXPECT_EQ(Actions()[A1].iStarts, 2);

    pxReference->Stop();
    EXPECT_TRUE(pxReference->ReleaseReferencedTree());
    EXPECT_EQ(pxReference->GetFirstChild(), nullptr);
    EXPECT_EQ(pxReference->GetReferencedTreeKey(), 0u);
    // Three behaviours go: the Serial and its two actions.
    EXPECT_EQ(ReferenceBehavioursAllocated(), uAllocated - 3);
    // The next start builds the tree again.
    ASSERT_TRUE(pxReference->Activate());
    ASSERT_NE(pxReference->GetFirstChild(), nullptr);
    EXPECT_EQ(ReferenceBehavioursAllocated(), uAllocated);
}

TEST_F(ReferenceTest, AReferenceToATreeARunningReferenceAboveItBuildsIsRefused)
{
    // Tree A: Serial [A1, Reference -> A]. Trees B and C reach each other.
    Register(uREFERENCED_A, Manager(701, EXECUTE_UNTIL_FAILURE, {Node(A1), ReferenceNode({{Kelto_Any_Type(), uREFERENCED_A}})}));
    Register(uREFERENCED_B, ReferenceNode({{Kelto_Any_Type(), uREFERENCED_C}}));
    Register(uREFERENCED_C, ReferenceNode({{Kelto_Any_Type(), uREFERENCED_B}}));
    struct Case
    {
        const char* szName;
        u32 uKey;
        // Behaviours built below the top Reference.
        u32 uBuilt;
        // The Serial answers at its first child, before the refused Reference.
        int iOutcome;
    } axCases[] = {{"itself", uREFERENCED_A, 3, VESK_EVAL_RUN}, {"through another tree", uREFERENCED_B, 2, VESK_EVAL_FAIL}};
    for (const Case& xCase : axCases)
    {
        Vesk_Behaviour_BTM_Reference* pxTop = Reference({{Kelto_Any_Type(), xCase.uKey}});
        // Taken after the top Reference is built and before it is asked anything, so the
        // difference is just what it brings in below itself.
        const u32 uBefore = ReferenceBehavioursAllocated();
        Kelto_TestAssertCapture xReports;
        EXPECT_EQ(pxTop->GetStartOutcome(), xCase.iOutcome) << xCase.szName;
        pxTop->Activate();
        pxTop->Stop();
        pxTop->Activate();
        // One report for the outcome query and both starts together: a refusal is not reported
        // again on a restart.
        EXPECT_EQ(xReports.Count("which already runs above it"), 1u) << xCase.szName;
        EXPECT_EQ(ReferenceBehavioursAllocated(), uBefore + xCase.uBuilt) << xCase.szName;
        // Counts the whole subtree and not only direct children: the top has one child, yet 3 is
        // expected in the first case.
        EXPECT_EQ(pxTop->CountChildren(false), xCase.uBuilt) << xCase.szName;
        pxTop->DoPerFrameUpdate(0.033f);
        EXPECT_TRUE(pxTop->IsFinished()) << xCase.szName;
        EXPECT_FALSE(pxTop->HasFailed()) << xCase.szName;
    }
}

TEST_F(ReferenceTest, AReferenceNamingItsOwnRootTreeIsRefusedBeforeItBuildsACopy)
{
    // The tree Serial [A1, Reference -> itself], built as a brain's root tree under its own key.
    const u32 uOwnKey = 0x0A0A0010u;
    Actions()[A1].iUpdates = 1;
    Vesk_Behaviour* pxRoot =
        Build(Manager(701, EXECUTE_UNTIL_FAILURE, {Node(A1), ReferenceNode({{Kelto_Any_Type(), uOwnKey}})}), uOwnKey);
    ASSERT_NE(pxRoot, nullptr);
    Vesk_Behaviour* pxReference = Child(pxRoot, 1);
    // Guards the static_cast to the Reference type further down.
    ASSERT_TRUE(pxReference->IsBaseOrDerivativeOf(VESK_BT_TYPE_BTM_REFERENCE));
    const u32 uBefore = ReferenceBehavioursAllocated();
    Kelto_TestAssertCapture xReports;
    EXPECT_EQ(pxRoot->GetStartOutcome(), VESK_EVAL_RUN) << "the Serial answers at its first child";
    pxRoot->Activate();
    // A1 ends after one update and the Serial moves on to the Reference; the remaining ticks give
    // a repeated report or a late build the chance to show.
    for (int i = 0; i < 8; ++i)
        Tick(pxRoot);
    EXPECT_EQ(xReports.Count("which already runs above it"), 1u) << xReports.Text();
    EXPECT_EQ(ReferenceBehavioursAllocated(), uBefore) << "no copy of the tree was built";
    EXPECT_EQ(pxReference->CountChildren(false), 0u);
    EXPECT_EQ(static_cast<Vesk_Behaviour_BTM_Reference*>(pxReference)->GetReferencedTreeKey(), 0u);
    pxRoot->Stop();
}

TEST_F(ReferenceTest, SentinelRunsMainThenSuccessOnlyAfterASuccessAndFinalAlways)
{
    struct Case
    {
        const char* szName;
        int iMainRun;
        bool bMainRefuses;
        int iMainUpdates;
        bool bSuccessRuns;
        bool bFailed;
    } axCases[] = {
        {"main fails", RUN_FAILS, false, 1, false, true},
        {"all succeed", RUN_SUCCEEDS, false, 1, true, false},
        {"main refuses its start", RUN_SUCCEEDS, true, 1, false, true},
        // Finished in its start: its failed bit is not read.
        {"main finishes in its start", RUN_FAILS, false, 0, true, false},
    };
    for (const Case& xCase : axCases)
    {
        Actions().clear();
        Actions()[A1].aiRuns = {xCase.iMainRun};
        Actions()[A1].bRefuseStart = xCase.bMainRefuses;
        Actions()[A1].iUpdates = xCase.iMainUpdates;
        Actions()[A2].iUpdates = 1;
        Actions()[A3].iUpdates = 1;
        // The fourth child is none of the parts and never starts.
        Vesk_Behaviour_BTM_Sentinel* pxSentinel = Sentinel(2, 3, 4, {A1, A2, A3, A4});
        ASSERT_TRUE(pxSentinel->Activate()) << xCase.szName;
        // The bound of ten ticks turns a Sentinel that never finishes into a failed check instead
        // of an endless loop.
        for (int i = 0; i < 10 && !pxSentinel->IsFinished(); ++i)
            Tick(pxSentinel);
        EXPECT_TRUE(pxSentinel->IsFinished()) << xCase.szName;
        EXPECT_EQ(pxSentinel->HasFailed(), xCase.bFailed) << xCase.szName;
        EXPECT_EQ(Actions()[A2].iStarts, xCase.bSuccessRuns ? 1 : 0) << xCase.szName;
        EXPECT_EQ(Actions()[A3].iStarts, 1) << xCase.szName;
        EXPECT_EQ(Actions()[A4].iStarts, 0) << xCase.szName;
        EXPECT_EQ(pxSentinel->GetStateNumber(), Vesk_Behaviour_BTM_Sentinel::STATE_FINISHED);
        for (u32 u = 0; u < 4; ++u)
            EXPECT_FALSE(Child(pxSentinel, u)->IsActive()) << xCase.szName << " child " << u;
    }

    // The parts run one after another, one update each.
    Actions().clear();
    for (u32 uAction : {A1, A2, A3})
        Actions()[uAction].iUpdates = 1;
    Vesk_Behaviour_BTM_Sentinel* pxInTurn = Sentinel(2, 3, 4, {A1, A2, A3});
    ASSERT_TRUE(pxInTurn->Activate());
    // Starts of A1, A2 and A3 after each tick. The tick that ends a part also starts the next, so
    // A2 has started after the first tick and A3 after the second; the third only finishes A3 and
    // the Sentinel.
    const int aiStartsAfter[3][3] = {{1, 1, 0}, {1, 1, 1}, {1, 1, 1}};
    for (int i = 0; i < 3; ++i)
    {
        Tick(pxInTurn);
        EXPECT_EQ(Actions()[A1].iStarts, aiStartsAfter[i][0]) << i;
        EXPECT_EQ(Actions()[A2].iStarts, aiStartsAfter[i][1]) << i;
        EXPECT_EQ(Actions()[A3].iStarts, aiStartsAfter[i][2]) << i;
        EXPECT_EQ(pxInTurn->IsFinished(), i == 2) << i;
    }

    // No part found: finished, not failed, in the start.
    Vesk_Behaviour_BTM_Sentinel* pxNone = Sentinel(0, 9, 0, {A1});
    ASSERT_TRUE(pxNone->Activate());
    EXPECT_TRUE(pxNone->IsFinished());
    EXPECT_FALSE(pxNone->HasFailed());
    EXPECT_EQ(Actions()[A1].iStarts, 1) << "from the loop above only";
}

TEST_F(ReferenceTest, SentinelIsInterruptibleOnlyWhenTheFinalPartIsAllThatIsLeft)
{
    // Far more updates than the test ticks, so the parts end here only by being interrupted.
    Actions()[A1].iUpdates = 1000;
    Actions()[A1].bInterruptible = false;
    Actions()[A3].iUpdates = 1000;
    Vesk_Behaviour_BTM_Sentinel* pxSentinel = Sentinel(2, 3, 4, {A1, A2, A3});
    ASSERT_TRUE(pxSentinel->Activate());
    EXPECT_EQ(pxSentinel->GetStateNumber(), Vesk_Behaviour_BTM_Sentinel::STATE_RUN_MAIN);
    EXPECT_FALSE(pxSentinel->IsInterruptible());
    Actions()[A1].bInterruptible = true;
    EXPECT_FALSE(pxSentinel->IsInterruptible()) << "a success and a final part are still to come";

    Actions()[A1].bInterruptible = false;
    pxSentinel->RequestInterrupt();
    // The request reaches the running part at once, before any tick; the state changes only in a
    // later tick, when the part allows it.
    EXPECT_EQ(Actions()[A1].iInterrupts, 1);
    Tick(pxSentinel);
    EXPECT_EQ(pxSentinel->GetStateNumber(), Vesk_Behaviour_BTM_Sentinel::STATE_RUN_MAIN);
    // Once the main part lets go, the success part is skipped and the final part started; being
    // interruptible itself, it is stopped at once.
    Actions()[A1].bInterruptible = true;
    Tick(pxSentinel);
    EXPECT_TRUE(pxSentinel->IsFinished());
    EXPECT_FALSE(pxSentinel->HasFailed());
    EXPECT_EQ(Actions()[A2].iStarts, 0);
    EXPECT_EQ(Actions()[A3].iStarts, 1);
    EXPECT_FALSE(Child(pxSentinel, 2)->IsActive());

    // A final part that cannot be interrupted is asked to and awaited; meanwhile the Sentinel objects
    // to nothing of its own.
    Actions().clear();
    Actions()[A1].iUpdates = 1000;
    Actions()[A3].iUpdates = 1000;
    Actions()[A3].bInterruptible = false;
    // Node 3 is in the tree but not named as a part, so the final part follows the main one
    // directly.
    Vesk_Behaviour_BTM_Sentinel* pxWaiting = Sentinel(2, 0, 4, {A1, A2, A3});
    ASSERT_TRUE(pxWaiting->Activate());
    pxWaiting->RequestInterrupt();
    Tick(pxWaiting);
    EXPECT_EQ(pxWaiting->GetStateNumber(), Vesk_Behaviour_BTM_Sentinel::STATE_RUN_FINAL);
    EXPECT_EQ(Actions()[A3].iInterrupts, 1);
    // CanBeInterrupted is the Sentinel's own answer, while IsInterruptible also takes in the
    // running part. Here the first is true and the second false until A3 gives way.
    EXPECT_TRUE(pxWaiting->CanBeInterrupted());
    EXPECT_FALSE(pxWaiting->IsInterruptible());
    Actions()[A3].bInterruptible = true;
    EXPECT_TRUE(pxWaiting->IsInterruptible());
    Tick(pxWaiting);
    EXPECT_TRUE(pxWaiting->IsFinished());

    // Only a main part: interruptible while it runs, as far as the part lets it.
    Actions().clear();
    Actions()[A1].iUpdates = 1000;
    Vesk_Behaviour_BTM_Sentinel* pxMainOnly = Sentinel(2, 0, 0, {A1});
    ASSERT_TRUE(pxMainOnly->Activate());
    // With no success or final part to come, the main part's own answer decides, in contrast to
    // the first Sentinel above, which refused even with a willing main part.
    EXPECT_TRUE(pxMainOnly->IsInterruptible());
}
} // namespace
