/*
 * Runs the cover manager behaviour through its phases with scripted one-node trees, then checks
 * its phase, its finished and failed flags and the order of starts, updates and stops. The scripts
 * and the log are function statics, shared by the phase nodes and the tests and emptied by the
 * fixture's SetUp. A test registers trees and edits the params first, then calls Build, which
 * hands the params to a new manager, and then activates and updates it. Scripts can still be
 * changed while the manager runs, because the nodes look them up again on each call.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "project/talmor/vesk/behaviour/behaviourparamstypes/bt/managers/talmor_behaviourparams_btm_cover.h"
#include "project/talmor/vesk/behaviour/behaviourtypes/bt/managers/talmor_behaviour_btm_cover.h"
#include "project/vesk/behaviourtrees/vesk_behaviourtree_system.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_bytes.h"
#include "tests/project/talmor/vesk/behaviour/talmor_bt_test_support.h"

namespace
{
typedef Talmor_Behaviour_BTM_Cover Cover;

// What a phase's sub-tree does: finish (or fail) as soon as it starts, refuse to start,
// finish (or fail) at its next update, refuse to be interrupted.
struct CoverPhaseScript
{
    bool bFinishAtStart = false;
    bool bRefuseStart = false;
    bool bFinishOnUpdate = false;
    // Has an effect only together with bFinishAtStart or bFinishOnUpdate, since it is read at the
    // moment the node ends.
    bool bFail = false;
    bool bInterruptible = true;
};

// Keyed by node type, so phase 3 is found under 5103. Looking up a type with no entry creates a
// default one: a phase that starts, never finishes and can be interrupted.
std::map<u32, CoverPhaseScript>& CoverScripts()
{
    static std::map<u32, CoverPhaseScript> s_xScripts;
    return s_xScripts;
}

std::vector<std::string>& CoverLog()
{
    static std::vector<std::string> s_asLog;
    return s_asLog;
}

// Phase sub-trees are one node each, types 5101 to 5106 for phases 1 to 6.
const u32 uFIRST_PHASE_TYPE = 5100;

class CoverPhaseNode : public Vesk_Behaviour_BT_Base
{
public:
    CoverPhaseNode(u32 uType, Vesk_Brain* pxBrain) : Vesk_Behaviour_BT_Base(uType, pxBrain) {}
    bool Activate() override
    {
        const CoverPhaseScript& x = CoverScripts()[GetType()];
        // Logged ahead of the refusal check, so a start that is turned down shows up in the log as
        // well.
        CoverLog().push_back("start " + std::to_string(GetType() - uFIRST_PHASE_TYPE));
        if (x.bRefuseStart || !Vesk_Behaviour_BT_Base::Activate())
            return false;
        // Ends after the base Activate, so the flags set here are the last ones written during the
        // start. A phase that fails at once still returns true; the failure is told by its flags
        // alone.
        if (x.bFinishAtStart)
            End(x.bFail);
        return true;
    }
    bool OnStop() override
    {
        CoverLog().push_back("stop " + std::to_string(GetType() - uFIRST_PHASE_TYPE));
        return Vesk_Behaviour_BT_Base::OnStop();
    }
    void Update(f32) override
    {
        const CoverPhaseScript& x = CoverScripts()[GetType()];
        CoverLog().push_back("update " + std::to_string(GetType() - uFIRST_PHASE_TYPE));
        if (x.bFinishOnUpdate)
            End(x.bFail);
    }
    // Asked afresh each time, so a test can hold the phase with false and let it go later by
    // changing the script.
    bool CanBeInterrupted() override { return CoverScripts()[GetType()].bInterruptible; }
    void OnInterruptRequest() override
    {
        CoverLog().push_back("interrupt " + std::to_string(GetType() - uFIRST_PHASE_TYPE));
    }

private:
    void End(bool bFail)
    {
        SetFailed(bFail);
        SetFinished(true);
    }
};

class CoverBrain : public talmor_bt_test::ActorBrain
{
public:
    using talmor_bt_test::ActorBrain::ActorBrain;
    // The lower bound is exclusive: 5101 to 5106 pass, while 5100 and 5107 go to the base class.
    static bool IsPhaseType(u32 uType) { return uType > uFIRST_PHASE_TYPE && uType <= uFIRST_PHASE_TYPE + 6; }
    // Must agree with CreateBehaviourHere on which types are phase nodes: that method constructs
    // the object in memory handed to it, which has to be large enough for a CoverPhaseNode.
    u32 GetBehaviourSize(u32 uType) override
    {
        return IsPhaseType(uType) ? static_cast<u32>(sizeof(CoverPhaseNode)) : ActorBrain::GetBehaviourSize(uType);
    }
    Vesk_Behaviour* CreateBehaviourHere(u32 uType, void* pMemory) override
    {
        return IsPhaseType(uType) ? ::new (pMemory) CoverPhaseNode(uType, this) : ActorBrain::CreateBehaviourHere(uType, pMemory);
    }
};

class CoverManagerTest : public talmor_bt_test::GameNodeFixture
{
protected:
    // Some tests call TearDown and SetUp again in mid-test to get a fresh manager, so everything a
    // former round left in the statics is cleared here, and scripts have to be set after this
    // call.
    void SetUp() override
    {
        GameNodeFixture::SetUp();
        CoverScripts().clear();
        CoverLog().clear();
        m_pxBrain.reset(new CoverBrain(&m_xOwner));
        m_pxParams.reset(new Talmor_BehaviourParams_BTM_Cover(2000, 2000));
        // A constant object value as the cover point. The manager is expected to report the same
        // guid, 8400, once it is active.
        m_pxParams->m_xCoverPoint =
            Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(Kelto_Any_Object(8400, 56)));
    }
    // The manager is stopped and destroyed through the brain that created it, so this comes before
    // the brain is released; the trees are removed last. The pointer and the key list are reset,
    // which lets this run several times in one test, also when Build was never called.
    void TearDown() override
    {
        if (m_pxManager)
        {
            m_pxManager->Stop();
            m_pxBrain->DestroyBehaviour(m_pxManager);
            m_pxManager = nullptr;
        }
        m_pxBrain.reset();
        for (u32 uKey : m_auKeys)
            Vesk_BehaviourTree_System::RemoveTree(uKey);
        m_auKeys.clear();
        GameNodeFixture::TearDown();
    }
    // Phase 2 gives 0x7C000002, the key that appears in the report about a tree built inside
    // itself.
    static u32 KeyOf(s32 iPhase) { return 0x7C000000u + static_cast<u32>(iPhase); }
    // Registers a one-node tree for each phase given and names it in the params.
    void Phases(std::initializer_list<s32> aiPhases)
    {
        for (s32 iPhase : aiPhases)
        {
            Vesk_BehaviourTree* pxTree = new Vesk_BehaviourTree();
            pxTree->SetKey(KeyOf(iPhase));
            pxTree->AdoptNodes(new Vesk_BehaviourParams(uFIRST_PHASE_TYPE + static_cast<u32>(iPhase)));
            // A failed assertion here returns from this helper only; the test that called it
            // carries on.
            ASSERT_TRUE(Vesk_BehaviourTree_System::AddTree(pxTree));
            m_auKeys.push_back(KeyOf(iPhase));
            // Indexed by phase number, so the order has to follow the PHASE_ constants. Slot 0 is
            // a null filler, which makes 1 to 6 the valid phases.
            u32* apuKeys[] = {nullptr,
                              &m_pxParams->m_uEnteringCoverTree,
                              &m_pxParams->m_uInCoverTree,
                              &m_pxParams->m_uEmergingFromCoverTree,
                              &m_pxParams->m_uAtEmergePointTree,
                              &m_pxParams->m_uReturningToCoverTree,
                              &m_pxParams->m_uExitingCoverTree};
            *apuKeys[iPhase] = KeyOf(iPhase);
        }
    }
    CoverPhaseScript& Script(s32 iPhase) { return CoverScripts()[uFIRST_PHASE_TYPE + static_cast<u32>(iPhase)]; }
    Cover& Build()
    {
        m_pxManager = m_pxBrain->CreateBehaviour(TALMOR_BT_TYPE_BTM_COVER);
        EXPECT_NE(m_pxManager, nullptr);
        m_pxManager->HandleParams(m_pxParams.get());
        return *static_cast<Cover*>(m_pxManager);
    }
    // Returns a copy, so a loop over the result is not disturbed by entries logged later.
    std::vector<std::string> Log() const { return CoverLog(); }
    std::unique_ptr<CoverBrain> m_pxBrain;
    std::unique_ptr<Talmor_BehaviourParams_BTM_Cover> m_pxParams;
    // Created by the brain in Build and given back to it in TearDown, hence a plain pointer.
    Vesk_Behaviour* m_pxManager = nullptr;
    std::vector<u32> m_auKeys;
};

TEST_F(CoverManagerTest, OnlyAnEnteringCoverTreeLetsTheManagerStart)
{
    Phases({Cover::PHASE_IN_COVER});
    Cover& xCover = Build();
    // The In Cover child was built, so the refusal below comes from the lack of an Entering Cover
    // tree and not from an empty manager.
    ASSERT_EQ(xCover.CountChildren(true), 1u);
    EXPECT_FALSE(xCover.Activate());

    // Without any tree, and with a cover point that is no object, the start is refused too.
    TearDown();
    SetUp();
    EXPECT_FALSE(Build().Activate());
    TearDown();
    SetUp();
    Phases({Cover::PHASE_ENTERING_COVER});
    // The Entering Cover tree is present this time, which leaves the float cover point as the
    // reason for the refusal.
    m_pxParams->m_xCoverPoint = Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(3.0f));
    EXPECT_FALSE(Build().Activate());
}

TEST_F(CoverManagerTest, EnteringAndInCoverOnlyLeaveThroughAnExitingPhaseWithoutATreeAndSucceed)
{
    Phases({Cover::PHASE_ENTERING_COVER, Cover::PHASE_IN_COVER});
    Script(Cover::PHASE_ENTERING_COVER).bFinishOnUpdate = true;
    Script(Cover::PHASE_IN_COVER).bFinishOnUpdate = true;
    Cover& xCover = Build();
    ASSERT_TRUE(xCover.Activate());
    EXPECT_EQ(xCover.GetPhase(), Cover::PHASE_ENTERING_COVER);
    EXPECT_EQ(xCover.GetCoverPoint().m_uGuid, 8400u);
    xCover.DoUpdate(0.1f);
    EXPECT_EQ(xCover.GetPhase(), Cover::PHASE_IN_COVER);
    EXPECT_FALSE(xCover.IsFinished());
    // In Cover ends with neither an Emerging nor an Exiting tree to go to, so the manager finishes
    // within this same update.
    xCover.DoUpdate(0.1f);
    EXPECT_EQ(xCover.GetPhase(), Cover::PHASE_INVALID);
    EXPECT_TRUE(xCover.IsFinished());
    EXPECT_FALSE(xCover.HasFailed());
    // The old phase is stopped before the next one starts, and both happen in one update. "update
    // 2" comes from the second DoUpdate: a phase just started is not updated in the same call.
    const std::vector<std::string> asExpected = {"start 1", "update 1", "stop 1", "start 2", "update 2", "stop 2"};
    EXPECT_EQ(Log(), asExpected);
}

TEST_F(CoverManagerTest, OnlyTheCurrentPhasesSubTreeIsUpdatedAndTheCycleGoesRound)
{
    Phases({1, 2, 3, 4, 5, 6});
    for (s32 i = 1; i <= 6; ++i)
        Script(i).bFinishOnUpdate = true;
    Cover& xCover = Build();
    ASSERT_TRUE(xCover.Activate());
    // From phase 1, six updates lead to 2, 3, 4 and 5 and then back to 2. Returning To Cover leads
    // to In Cover again, not to Entering or Exiting Cover.
    const s32 aiExpected[] = {2, 3, 4, 5, 2, 3};
    for (s32 iPhase : aiExpected)
    {
        // Emptied before each update so that the count below covers a single DoUpdate. The phase
        // that starts in it logs a start, not an update.
        CoverLog().clear();
        xCover.DoUpdate(0.1f);
        EXPECT_EQ(xCover.GetPhase(), iPhase);
        ASSERT_FALSE(Log().empty());
        // The one sub-tree updated is the phase's that just ended.
        u32 uUpdates = 0;
        for (const std::string& s : Log())
            uUpdates += s.rfind("update", 0) == 0 ? 1 : 0;
        EXPECT_EQ(uUpdates, 1u);
    }
}

TEST_F(CoverManagerTest, AFailingPhaseLeadsThroughExitingCoverAndTheManagerEndsFailed)
{
    struct Case
    {
        s32 iFailing;
        // Whether Exiting Cover still runs after the failure.
        bool bExits;
    };
    // Without an Emerging From Cover tree the soldier exits after In Cover: the way to a
    // failing Exiting Cover.
    const Case axCases[] = {{Cover::PHASE_AT_EMERGE_POINT, true}, {Cover::PHASE_IN_COVER, true},
                            {Cover::PHASE_ENTERING_COVER, false}, {Cover::PHASE_EXITING_COVER, false}};
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.iFailing);
        TearDown();
        SetUp();
        // With trees 1, 2 and 6 the path is 1, 2, 6. With all six registered the phases would
        // circle between 2 and 5 and never reach Exiting Cover without a failure or an interrupt.
        if (c.iFailing == Cover::PHASE_EXITING_COVER)
            Phases({1, 2, 6});
        else
            Phases({1, 2, 3, 4, 5, 6});
        for (s32 i = 1; i <= 6; ++i)
            Script(i).bFinishOnUpdate = true;
        Script(c.iFailing).bFail = true;
        Cover& xCover = Build();
        ASSERT_TRUE(xCover.Activate());
        s32 iBefore = xCover.GetPhase();
        // The bound keeps a manager that never gets there from looping forever. The deepest case,
        // phase 4, fails in the fourth update, well within the 12.
        for (u32 u = 0; u < 12 && !xCover.IsFinished(); ++u)
        {
            iBefore = xCover.GetPhase();
            xCover.DoUpdate(0.1f);
            if (iBefore == c.iFailing)
            {
                EXPECT_EQ(xCover.GetPhase(), c.bExits ? Cover::PHASE_EXITING_COVER : Cover::PHASE_INVALID);
                break;
            }
        }
        // Proves that the loop stopped at the failing phase and did not just run out of updates.
        ASSERT_EQ(iBefore, c.iFailing);
        if (c.bExits)
        {
            EXPECT_FALSE(xCover.IsFinished());
            // Exiting Cover itself succeeds here, so the failed flag checked below must have been
            // carried over from the earlier phase.
            xCover.DoUpdate(0.1f);
        }
        EXPECT_TRUE(xCover.IsFinished());
        EXPECT_TRUE(xCover.HasFailed());
        EXPECT_EQ(xCover.GetPhase(), Cover::PHASE_INVALID);
    }
}

TEST_F(CoverManagerTest, AnInterruptInCoverExitsAtOnceOrOnceTheSubTreeLetsGo)
{
    for (bool bInterruptible : {true, false})
    {
        SCOPED_TRACE(bInterruptible);
        TearDown();
        SetUp();
        Phases({1, 2, 6});
        Script(1).bFinishOnUpdate = true;
        // Phase 2 has no finish flag, so it can be left only through the interrupt.
        Script(2).bInterruptible = bInterruptible;
        Cover& xCover = Build();
        ASSERT_TRUE(xCover.Activate());
        xCover.DoUpdate(0.1f);
        ASSERT_EQ(xCover.GetPhase(), Cover::PHASE_IN_COVER);
        // False even when the sub-tree could be interrupted, as the manager still has to take the
        // soldier out of cover first.
        EXPECT_FALSE(xCover.IsInterruptible());
        CoverLog().clear();
        xCover.RequestInterrupt();
        if (bInterruptible)
        {
            // The change happens inside RequestInterrupt, without waiting for an update, and so
            // nothing is left pending.
            EXPECT_EQ(xCover.GetPhase(), Cover::PHASE_EXITING_COVER);
            EXPECT_EQ(xCover.GetPendingPhase(), Cover::PHASE_NONE);
            EXPECT_EQ(Log().front(), "stop 2");
            continue;
        }
        EXPECT_EQ(xCover.GetPhase(), Cover::PHASE_IN_COVER);
        EXPECT_EQ(xCover.GetPendingPhase(), Cover::PHASE_EXITING_COVER);
        EXPECT_EQ(Log().front(), "interrupt 2");
        // Still held: the sub-tree goes on being updated.
        xCover.DoUpdate(0.1f);
        EXPECT_EQ(xCover.GetPhase(), Cover::PHASE_IN_COVER);
        // The pending phase is taken up at the next update after the sub-tree lets go, although
        // that sub-tree never finishes.
        Script(2).bInterruptible = true;
        xCover.DoUpdate(0.1f);
        EXPECT_EQ(xCover.GetPhase(), Cover::PHASE_EXITING_COVER);
        EXPECT_EQ(xCover.GetPendingPhase(), Cover::PHASE_NONE);
        EXPECT_TRUE(m_pxManager->GetFirstChild() != nullptr);
        EXPECT_TRUE(xCover.GetPhaseChild(Cover::PHASE_EXITING_COVER)->IsActive());
    }
}

TEST_F(CoverManagerTest, AGrenadeEndsTheManagerInAnyPhaseWithoutExitingCover)
{
    for (s32 iPhase : {Cover::PHASE_ENTERING_COVER, Cover::PHASE_IN_COVER, Cover::PHASE_AT_EMERGE_POINT})
    {
        SCOPED_TRACE(iPhase);
        TearDown();
        SetUp();
        Phases({1, 2, 3, 4, 5, 6});
        // Only the phases before the wanted one finish. For phase 4, scripts 1 to 3 end on update
        // and three updates reach it; phase 4 then holds.
        for (s32 i = 1; i < iPhase; ++i)
            Script(i).bFinishOnUpdate = true;
        Cover& xCover = Build();
        ASSERT_TRUE(xCover.Activate());
        for (s32 i = 1; i < iPhase; ++i)
            xCover.DoUpdate(0.1f);
        ASSERT_EQ(xCover.GetPhase(), iPhase);
        m_pxBrain->SetReactingToGrenade(true);
        CoverLog().clear();
        xCover.RequestInterrupt();
        EXPECT_TRUE(xCover.IsFinished());
        EXPECT_FALSE(xCover.HasFailed());
        EXPECT_EQ(xCover.GetPhase(), Cover::PHASE_INVALID);
        // An Exiting Cover tree is registered, so a missing "start 6" means that the phase was
        // skipped and not that it had no tree.
        for (const std::string& s : Log())
            EXPECT_NE(s, "start 6");
        EXPECT_TRUE(xCover.IsInterruptible());
    }
}

TEST_F(CoverManagerTest, SuspendingTheManagerEndsItsCycle)
{
    Phases({1, 2});
    Cover& xCover = Build();
    ASSERT_TRUE(xCover.Activate());
    // Pausing leaves the manager both paused and finished. The running child is stopped, and In
    // Cover is not started in its place.
    xCover.Pause();
    EXPECT_TRUE(xCover.IsFinished());
    EXPECT_TRUE(xCover.IsPaused());
    EXPECT_EQ(xCover.GetPhase(), Cover::PHASE_INVALID);
    EXPECT_EQ(Log().back(), "stop 1");
    EXPECT_FALSE(xCover.GetPhaseChild(Cover::PHASE_ENTERING_COVER)->IsActive());
}

// Phases 2 to 5 that all finish as soon as they start: each start or update runs one cycle
// at most, and the manager goes on at its next update.
TEST_F(CoverManagerTest, PhasesThatAllFinishAtOnceRunOneCyclePerUpdate)
{
    Phases({1, 2, 3, 4, 5, 6});
    Script(1).bFinishOnUpdate = true;
    for (s32 i = 2; i <= 5; ++i)
        Script(i).bFinishAtStart = true;
    Cover& xCover = Build();
    ASSERT_TRUE(xCover.Activate());
    // Phases 2 to 5 lead round to 2 again, so without a limit on starts a single DoUpdate would
    // never return. At least one start per update shows that the manager still moves on.
    for (u32 uUpdate = 0; uUpdate < 4; ++uUpdate)
    {
        SCOPED_TRACE(uUpdate);
        CoverLog().clear();
        xCover.DoUpdate(0.1f);
        u32 uStarts = 0;
        for (const std::string& s : Log())
            uStarts += s.rfind("start", 0) == 0 ? 1 : 0;
        EXPECT_GE(uStarts, 1u);
        EXPECT_LE(uStarts, Cover::uMAX_PHASE_STARTS);
        EXPECT_FALSE(xCover.IsFinished());
    }
    // An interrupt still gets the soldier out.
    xCover.RequestInterrupt();
    EXPECT_EQ(xCover.GetPhase(), Cover::PHASE_EXITING_COVER);
    Script(6).bFinishOnUpdate = true;
    xCover.DoUpdate(0.1f);
    EXPECT_TRUE(xCover.IsFinished());
    EXPECT_FALSE(xCover.HasFailed());
}

TEST_F(CoverManagerTest, APhaseTreeHoldingACoverNodeOfItselfIsNotBuiltInsideItself)
{
    // The In Cover tree is a Cover node whose own In Cover tree is that same tree.
    Phases({1});
    Talmor_BehaviourParams_BTM_Cover* pxInner = new Talmor_BehaviourParams_BTM_Cover(2000, 2000);
    // The inner node names the key of the tree it will itself be put in, which closes the loop.
    pxInner->m_uInCoverTree = KeyOf(Cover::PHASE_IN_COVER);
    pxInner->m_uEnteringCoverTree = KeyOf(Cover::PHASE_ENTERING_COVER);
    Vesk_BehaviourTree* pxTree = new Vesk_BehaviourTree();
    pxTree->SetKey(KeyOf(Cover::PHASE_IN_COVER));
    pxTree->AdoptNodes(pxInner);
    ASSERT_TRUE(Vesk_BehaviourTree_System::AddTree(pxTree));
    // This tree was not registered through Phases, so its key is noted by hand for TearDown to
    // remove.
    m_auKeys.push_back(KeyOf(Cover::PHASE_IN_COVER));
    m_pxParams->m_uInCoverTree = KeyOf(Cover::PHASE_IN_COVER);
    // Has to exist before Build, since the report is raised while the manager takes its params.
    Kelto_TestAssertCapture xReports;
    Cover& xCover = Build();
    EXPECT_TRUE(xReports.Has("Talmor_Behaviour_BTM_Cover::SetParams - tree 0x7C000002 is built inside itself, its phase "
                             "is left without a sub-tree"))
        << xReports.Text();
    ASSERT_NE(xCover.GetPhaseChild(Cover::PHASE_IN_COVER), nullptr);
    // The cast holds because the tree's single node was made from Cover params.
    const Cover* pxInnerCover = static_cast<const Cover*>(xCover.GetPhaseChild(Cover::PHASE_IN_COVER));
    EXPECT_EQ(pxInnerCover->GetPhaseChild(Cover::PHASE_IN_COVER), nullptr);
    // Only the repeated tree is left out. Tree 1 is built for the outer and the inner manager
    // alike, as neither of those copies lies inside the other.
    EXPECT_NE(pxInnerCover->GetPhaseChild(Cover::PHASE_ENTERING_COVER), nullptr);
}

TEST_F(CoverManagerTest, BlocksRoundTripAndUnknownVersionsOrPhasesAreRefused)
{
    Phases({1, 2, 4});
    m_pxParams->SetExecutionMode(2);
    const std::vector<u8> auParams = Kelto_TestWrite([&](Kelto_Chunk_Stream& x) { m_pxParams->WriteToChunkStream(x); });
    Talmor_BehaviourParams_BTM_Cover xParamsIn(2000, 2000);
    {
        Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(auParams.size()), static_cast<const void*>(auParams.data()));
        ASSERT_TRUE(xParamsIn.ReadFromChunkStream(xIn));
        // The whole block has to be consumed, so a field that is written but not read back would
        // show up here.
        EXPECT_EQ(xIn.GetPosition(), auParams.size());
    }
    EXPECT_EQ(xParamsIn.m_uEnteringCoverTree, KeyOf(1));
    EXPECT_EQ(xParamsIn.m_uInCoverTree, KeyOf(2));
    EXPECT_EQ(xParamsIn.m_uAtEmergePointTree, KeyOf(4));
    EXPECT_EQ(xParamsIn.m_uExitingCoverTree, 0u);
    EXPECT_EQ(xParamsIn.GetExecutionMode(), 2);
    EXPECT_STREQ(xParamsIn.GetName(), "Cover");

    // Moves the manager on to In Cover before saving, so that the phase read back differs from the
    // one it starts in.
    Script(1).bFinishOnUpdate = true;
    Cover& xCover = Build();
    ASSERT_TRUE(xCover.Activate());
    xCover.DoUpdate(0.1f);
    const std::vector<u8> auSaved = Kelto_TestWrite([&](Kelto_Chunk_Stream& x) { xCover.WriteToChunkStream(x); });
    Cover xRead(m_pxBrain.get());
    {
        Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(auSaved.size()), static_cast<const void*>(auSaved.data()));
        ASSERT_TRUE(xRead.ReadFromChunkStream(xIn));
        EXPECT_EQ(xIn.GetPosition(), auSaved.size());
    }
    EXPECT_EQ(xRead.GetPhase(), Cover::PHASE_IN_COVER);
    EXPECT_EQ(xRead.GetPendingPhase(), Cover::PHASE_NONE);

    struct Case
    {
        const char* szReport;
        std::vector<u8> au;
        bool bParams;
    };
    std::vector<u8> auNewerParams = auParams;
    // Byte 0 is the low byte of the version that opens the block, so this turns it into version 1,
    // the number in the expected report.
    auNewerParams[0] = 1;
    std::vector<u8> auNewerSaved = auSaved;
    auNewerSaved[0] = 1;
    // The phase word is the block's last but one.
    std::vector<u8> auBadPhase = auSaved;
    // The block ends with two four-byte words, the phase and the pending phase, so size - 8 is the
    // low byte of the phase. Phase 2 becomes 9, while the pending word keeps PHASE_NONE, which the
    // report shows as 7.
    auBadPhase[auBadPhase.size() - 8] = 9;
    const Case axCases[] = {
        {"Talmor_BehaviourParams_BTM_Cover::ReadFromChunkStream - unhandled chunk version (1)", auNewerParams, true},
        {"Talmor_Behaviour_BTM_Cover::ReadFromChunkStream - unhandled chunk version (1)", auNewerSaved, false},
        {"Talmor_Behaviour_BTM_Cover::ReadFromChunkStream - phase 9 or pending phase 7 unknown", auBadPhase, false},
    };
    for (const Case& c : axCases)
    {
        Kelto_TestAssertCapture xReports;
        Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(c.au.size()), static_cast<const void*>(c.au.data()));
        Talmor_BehaviourParams_BTM_Cover xParams(2000, 2000);
        Cover xState(m_pxBrain.get());
        // Only one of the two objects reads the stream. The other keeps its initial values, so
        // both checks below can run for every case.
        EXPECT_FALSE(c.bParams ? xParams.ReadFromChunkStream(xIn) : xState.ReadFromChunkStream(xIn)) << c.szReport;
        EXPECT_TRUE(xReports.Has(c.szReport)) << xReports.Text();
        EXPECT_EQ(xParams.m_uEnteringCoverTree, 0u);
        // A refused block must not leave its values behind: phase 9 is not taken over.
        EXPECT_EQ(xState.GetPhase(), Cover::PHASE_INVALID);
    }
}
} // namespace
