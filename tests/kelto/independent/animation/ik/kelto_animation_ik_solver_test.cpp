/*
 * Checks the solver that keeps a list of IK chains and runs them over an animation's pose: it
 * blends in and out, drops the root bone when a leg's target lies too low, solves the chains and
 * writes the result into the pose. The test chains return a position and rotation chosen by the
 * test, so the targets are exact. The fixture's Update stands for one frame: it moves the clock,
 * writes the animated pose afresh and calls the solver, in that order. Expected fades and lerps
 * follow from the frame time of 0.05 s.
 */
#include "kelto/independent/animation/ik/kelto_animation_ik_solver.h"

#include <gtest/gtest.h>

#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto_animation_ik_test_support.h"
#include "support/kelto_test_asserts.h"

namespace
{
// Hip, knee and ankle; -1 ends the list.
const s32 aiIKSolverTestLeg[] = {1, 2, 3, -1};

// The solvers are locals of the test bodies and point to chains held in m_apxChains. The fixture
// is destroyed after the test body, so these chains outlive the solvers.
class IKSolverTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_axOffsets = Kelto_IKTestLegOffsets();
        m_pxSkin = Kelto_IKTestLegSkin("ik_solver_leg", m_axOffsets);
        m_pxAnimation.reset(new Kelto_Animation(m_pxSkin->GetHashID()));
        m_pxPose = Kelto_IKTestWritePose(*m_pxAnimation, m_axOffsets);
        ASSERT_NE(m_pxPose, nullptr);
    }
    // A leg chain that asks for the root to drop by the need (its target that far below the ankle).
    Kelto_IKTestTargetChain* AddLeg(Kelto_Animation_IK_Solver& rxSolver, f32 fNeed, s32 iKey = 0)
    {
        Kelto_IKTestTargetChain* pxChain = new Kelto_IKTestTargetChain(aiIKSolverTestLeg);
        m_apxChains.emplace_back(pxChain);
        pxChain->SetRootBoneShift(true);
        pxChain->CalculateBendAxes(m_pxSkin->GetSkeleton().m_axRestPose.data());
        // The animated ankle is at (0.1, -0.1, 0) and +y is down, so a need of 0.3 puts the target
        // at y = 0.2.
        pxChain->m_xWantedPosition = Kelto_Vector_3(0.1f, -0.1f + fNeed, 0.0f);
        // With the default key 0 the chain is in the list but can't be found by key.
        rxSolver.AddChain(pxChain, iKey);
        return pxChain;
    }
    // One animation update: the controller tree's pose, then the solver.
    void Update(Kelto_Animation_IK_Solver& rxSolver)
    {
        m_xClock.Frame();
        // The solver writes the shifted root and the solved rotations into this same pose. Without
        // a fresh one the next update would take the last result for the animation, and the root
        // offset would add up from frame to frame.
        Kelto_IKTestWritePose(*m_pxAnimation, m_axOffsets);
        rxSolver.Update(*m_pxAnimation, *m_pxPose);
    }
    // The test's chains are its own: the solver only clears them.
    void TearDown() override {}

    Kelto_IKTestClock m_xClock;
    std::vector<Kelto_Vector_3> m_axOffsets;
    Kelto_Hierarchy* m_pxSkin = nullptr;
    std::unique_ptr<Kelto_Animation> m_pxAnimation;
    Kelto_Hierarchy_Tween* m_pxPose = nullptr;
    std::vector<std::unique_ptr<Kelto_IKTestTargetChain>> m_apxChains;
};
} // namespace

TEST_F(IKSolverTest, TheRootBoneDropsOnlyForANeedBetweenAHundredthAndTwiceTheMaximum)
{
    struct Case
    {
        f32 fNeed;
        f32 fOffset;
    };
    // Time scale 5 makes the smoothing take the whole way in one update.
    const Case axCases[] = {{0.005f, 0.0f}, {0.3f, 0.3f}, {1.5f, 0.5f}, {2.5f, 0.0f}};
    m_xClock.SetTimeScale(5.0f);
    // A need under 0.01 is ignored and one over 2 x 1.0 is given up. In between, the drop follows
    // the need at first and shrinks again past the maximum: 1.5 gives 2 x 1.0 - 1.5 = 0.5.
    for (const Case& c : axCases)
    {
        // A new solver for each case, so that the offset starts from zero and not from the case
        // before.
        Kelto_Animation_IK_Solver xSolver;
        xSolver.SetMaxRootBoneShift(1.0f);
        AddLeg(xSolver, c.fNeed);
        Update(xSolver);
        EXPECT_NEAR(xSolver.GetRootBoneOffset().y, c.fOffset, 1e-5f) << c.fNeed;
        // The pelvis is animated at y = -1 and the offset goes on top of that. The check of x
        // shows that the shift has no sideways part.
        EXPECT_NEAR(m_pxPose->GetBone(0).m_xPosition.y, -1.0f + c.fOffset, 1e-5f) << c.fNeed;
        EXPECT_EQ(m_pxPose->GetBone(0).m_xPosition.x, 0.0f) << c.fNeed;
    }
}

TEST_F(IKSolverTest, TheOffsetMovesAFifthOfTheWayPerUpdate)
{
    Kelto_Animation_IK_Solver xSolver;
    Kelto_IKTestTargetChain* pxLeg = AddLeg(xSolver, 0.3f);
    Update(xSolver);
    // 0.3 / 5 = 0.06, and the next update adds a fifth of what is left: 0.06 + (0.3 - 0.06) / 5 =
    // 0.108. The need is still 0.3 the second time, as it is measured against the fresh pose and
    // not the dropped one.
    EXPECT_NEAR(xSolver.GetRootBoneOffset().y, 0.06f, 1e-5f);
    Update(xSolver);
    EXPECT_NEAR(xSolver.GetRootBoneOffset().y, 0.108f, 1e-5f);
    // The chain moved with the root bone; the leg, stretched towards a target out of its reach, lies straight.
    EXPECT_NEAR(pxLeg->GetLink(0)->m_xAnimatedPosition.y, -1.0f + 0.108f, 1e-5f);
    EXPECT_NEAR(m_pxPose->GetBone(0).m_xPosition.y, -1.0f + 0.108f, 1e-5f);
    // The hip is at y = -0.892 and the target at 0.2, which is 1.092 apart and more than the 0.9
    // the leg stretches to. The target is straight below, so the whole reach shows in y.
    EXPECT_NEAR(pxLeg->GetLink(2)->m_xPosition.y - pxLeg->GetLink(0)->m_xPosition.y, 0.9f, 1e-4f);
    // Paused, the offset holds.
    m_xClock.SetTimeScale(0.0f);
    // A time scale of 0 makes the smoothing step zero. The offset has to stay at 0.108 and not
    // fall back, although the pose is written afresh.
    Update(xSolver);
    EXPECT_NEAR(xSolver.GetRootBoneOffset().y, 0.108f, 1e-5f);
    xSolver.RemoveAllChains();
}

TEST_F(IKSolverTest, TheRootBoneLerpRunsBetweenItsEndStates)
{
    Kelto_Animation_IK_Solver xSolver;
    EXPECT_EQ(xSolver.GetRootBoneLerpState(), Kelto_Animation_IK_Solver::ROOT_BONE_IN);
    // Even with a time of 0 the solver passes through the lerp state, and the next Update ends it.
    // No chain has been added yet, so the lerp runs without any.
    xSolver.StartRootBoneLerpOut(0.0f);
    EXPECT_EQ(xSolver.GetRootBoneLerpState(), Kelto_Animation_IK_Solver::ROOT_BONE_LERP_OUT);
    Update(xSolver);
    EXPECT_EQ(xSolver.GetRootBoneLerpState(), Kelto_Animation_IK_Solver::ROOT_BONE_OUT);
    EXPECT_EQ(xSolver.GetRootBoneLerpValue(), 0.0f);
    // One frame of 0.05 s is half of 0.1 s, hence the value 0.5 after one update.
    xSolver.StartRootBoneLerpIn(0.1f);
    Update(xSolver);
    EXPECT_EQ(xSolver.GetRootBoneLerpState(), Kelto_Animation_IK_Solver::ROOT_BONE_LERP_IN);
    EXPECT_NEAR(xSolver.GetRootBoneLerpValue(), 0.5f, 1e-5f);
    // The first of these two updates uses up the time, the second shows that the value stops at 1.
    Update(xSolver);
    Update(xSolver);
    EXPECT_EQ(xSolver.GetRootBoneLerpState(), Kelto_Animation_IK_Solver::ROOT_BONE_IN);
    EXPECT_EQ(xSolver.GetRootBoneLerpValue(), 1.0f);
    // Out, the lerp value scales the shift to nothing.
    xSolver.StartRootBoneLerpOut(0.0f);
    // At time scale 5 the offset would reach 0.3 in this one update, so a 0 can't come from the
    // smoothing. The lerp value has to be 0 before the shift is scaled by it.
    m_xClock.SetTimeScale(5.0f);
    AddLeg(xSolver, 0.3f);
    Update(xSolver);
    EXPECT_EQ(xSolver.GetRootBoneOffset().y, 0.0f);
    xSolver.RemoveAllChains();
}

TEST_F(IKSolverTest, TheChainListReportsWhatItCannotDo)
{
    Kelto_Animation_IK_Solver xSolver;
    Kelto_IKTestTargetChain* pxLeg = AddLeg(xSolver, 0.0f, 5);
    Kelto_TestAssertCapture xAsserts;
    // The same pointer under a new key is refused as a whole: the list doesn't grow, key 6 isn't
    // entered and key 5 still finds the chain.
    xSolver.AddChain(pxLeg, 6);
    EXPECT_TRUE(xAsserts.Has("Chain already added"));
    EXPECT_EQ(xSolver.GetChainCount(), 1u);
    EXPECT_EQ(xSolver.GetChain(6), nullptr);
    EXPECT_EQ(xSolver.GetChain(5), pxLeg);

    xAsserts.Clear();
    Kelto_IKTestTargetChain xStranger(aiIKSolverTestLeg);
    xSolver.RemoveChain(&xStranger);
    EXPECT_TRUE(xAsserts.Has("Chain not found in list"));
    EXPECT_EQ(xSolver.GetChainCount(), 1u);

    // A key already taken keeps its first chain; key 0 is never indexed.
    Kelto_IKTestTargetChain* pxOther = AddLeg(xSolver, 0.0f, 5);
    AddLeg(xSolver, 0.0f, 0);
    EXPECT_EQ(xSolver.GetChain(5), pxLeg);
    // Three chains are in the list by now but one is in the index; the second chain with key 5 and
    // the one with key 0 can't be found by key.
    EXPECT_EQ(xSolver.GetIndexedChainCount(), 1);
    // The return value tells whether the key was found. A disabled chain stays in the list and
    // just carries the flag.
    EXPECT_TRUE(xSolver.SetChainEnabled(5, false));
    EXPECT_FALSE(xSolver.SetChainEnabled(9, false));
    EXPECT_NE(pxLeg->GetFlags() & Kelto_Animation_IK_Chain::FLAG_DISABLED, 0u);
    // Drops pxLeg from the list and the index. The key isn't handed on to pxOther, although that
    // was added under 5 as well; pxOther only moves up to the front of the list.
    xSolver.RemoveChainByKey(5);
    EXPECT_EQ(xSolver.GetChain(5), nullptr);
    EXPECT_EQ(xSolver.GetChainCount(), 2u);
    EXPECT_EQ(xSolver.GetFirstChain(), pxOther);

    // An owned chain removed by hand reports, and goes all the same.
    xAsserts.Clear();
    Kelto_IKTestTargetChain* pxOwned = new Kelto_IKTestTargetChain(aiIKSolverTestLeg);
    pxOwned->SetOwnedBySolver();
    xSolver.AddChain(pxOwned, 8);
    // Removal takes the chain off the list but doesn't free it, even when it is marked as the
    // solver's own, so the test deletes it below.
    xSolver.RemoveChain(pxOwned);
    EXPECT_TRUE(xAsserts.Has("Not expecting IK chains created by templates to be removed in this way"));
    EXPECT_EQ(xSolver.GetChain(8), nullptr);
    EXPECT_EQ(xSolver.GetChainCount(), 2u);
    delete pxOwned;
    xSolver.RemoveAllChains();
    EXPECT_EQ(xSolver.GetChainCount(), 0u);
    // The chain can still be read because the fixture owns it; clearing has taken its links away.
    EXPECT_EQ(pxOther->GetLinkCount(), 0u) << "cleared, not deleted";
}

TEST_F(IKSolverTest, TheBlendFadesTheSolverOverItsTimeAndAFadedSolverTouchesNoChain)
{
    Kelto_Animation_IK_Solver xSolver;
    Kelto_IKTestTargetChain* pxLeg = AddLeg(xSolver, 0.3f);
    EXPECT_EQ(xSolver.GetBlend(), 1.0f);
    // 0.05 s frames over 0.2 s, stopping at the end.
    xSolver.DisableWithBlend(0.2f);
    // Each frame takes off 0.05 / 0.2 = 0.25. Without the stop at 0 the fifth update would give
    // -0.25.
    const f32 afOut[5] = {0.75f, 0.5f, 0.25f, 0.0f, 0.0f};
    for (f32 fExpected : afOut)
    {
        Update(xSolver);
        EXPECT_NEAR(xSolver.GetBlend(), fExpected, 1e-5f);
    }
    // Counted once the blend stands at 0, so the next Update starts and ends faded out.
    const int iCallsWhenOut = pxLeg->m_iComputeCalls;
    Update(xSolver);
    EXPECT_EQ(pxLeg->m_iComputeCalls, iCallsWhenOut) << "a faded solver leaves its chains alone";
    xSolver.EnableWithBlend(0.2f);
    Update(xSolver);
    // The blend has to move before it is tested for 0: the first update after enabling is already
    // at 0.25 and reaches the chain.
    EXPECT_NEAR(xSolver.GetBlend(), 0.25f, 1e-5f);
    EXPECT_GT(pxLeg->m_iComputeCalls, iCallsWhenOut);
    // No time: at once, either way.
    xSolver.DisableWithBlend(0.0f);
    // Checked with no Update in between, since the call itself sets the value. A negative time
    // counts as no time and doesn't run the blend backwards.
    EXPECT_EQ(xSolver.GetBlend(), 0.0f);
    xSolver.EnableWithBlend(-1.0f);
    EXPECT_EQ(xSolver.GetBlend(), 1.0f);
    xSolver.RemoveAllChains();
}

TEST_F(IKSolverTest, AZeroWeightOrIKSwitchedOffTouchesNoChain)
{
    Kelto_CommandConsole::Initialise();
    // Comes after the console's Initialise and before the switch is set by name below.
    Kelto_Animation_IK_Solver::RegisterConsoleItems();
    for (int iWay = 0; iWay < 2; ++iWay)
    {
        Kelto_Animation_IK_Solver xSolver;
        Kelto_IKTestTargetChain* pxLeg = AddLeg(xSolver, 0.3f);
        // Stands for an offset left from earlier frames. An update that skips the chains has to
        // clear it, or the root would still be dropped with IK off.
        xSolver.SetRootBoneOffset(Kelto_Vector_3(0.0f, 0.2f, 0.0f));
        if (iWay == 0)
            xSolver.SetWeight(0.0f);
        else
            Kelto_CommandConsole::SetVar_Bool("Animation.IK.Enable", false);
        Update(xSolver);
        EXPECT_EQ(pxLeg->m_iComputeCalls, 0) << iWay;
        // NOT_PLACED shows that the chain hasn't read the pose even once, so the skip comes before
        // the chain's Initialise and not just before its solve.
        EXPECT_EQ(pxLeg->GetLink(0)->m_xAnimatedPosition.x, Kelto_Animation_IK_Chain::NOT_PLACED) << iWay;
        EXPECT_EQ(xSolver.GetRootBoneOffset().y, 0.0f) << iWay;
        EXPECT_EQ(m_pxPose->GetBone(0).m_xPosition.y, -1.0f) << iWay;
        // The switch belongs to the console and not to the solver, so it is put back before the
        // next solver is made.
        Kelto_CommandConsole::SetVar_Bool("Animation.IK.Enable", true);
        xSolver.RemoveAllChains();
    }
    Kelto_CommandConsole::Shutdown();
}

TEST_F(IKSolverTest, ATargetThatFailsFadesTheChainOut)
{
    Kelto_Animation_IK_Solver xSolver;
    Kelto_IKTestTargetChain* pxLeg = AddLeg(xSolver, 0.0f);
    Update(xSolver);
    EXPECT_EQ(pxLeg->GetWeight(), 1.0f);
    // From here the target fails, yet the chain isn't dropped at once: its weight is 0.5 after two
    // such updates and 0 after the third, so the leg goes back to the animation over several
    // frames.
    pxLeg->m_bTargetValid = false;
    Update(xSolver);
    Update(xSolver);
    EXPECT_FLOAT_EQ(pxLeg->GetWeight(), 0.5f);
    Update(xSolver);
    EXPECT_EQ(pxLeg->GetWeight(), 0.0f);
    xSolver.RemoveAllChains();
}

TEST_F(IKSolverTest, TheSolvedLegIsWrittenIntoThePose)
{
    // At the origin, and moved and turned a quarter about y.
    for (int iPlacement = 0; iPlacement < 2; ++iPlacement)
    {
        // At the origin and without a turn, local and world space are the same, and a mix-up of
        // the two would pass unseen. The second placement tells them apart.
        Kelto_Quat xTurn = Kelto_Maths::IdentityQuat;
        Kelto_Vector_3 xPlace(0.0f, 0.0f, 0.0f);
        if (iPlacement == 1)
        {
            xTurn.FromAxisAngle(Kelto_Maths::Pi / 2.0f, Kelto_Vector_3(0.0f, 1.0f, 0.0f));
            xPlace = Kelto_Vector_3(2.0f, 0.5f, 1.0f);
        }
        Kelto_Matrix_3x3 xOrientation;
        xTurn.ToMatrix(xOrientation);
        m_pxAnimation->SetPositionAndOrientation(xPlace, xOrientation);
        Kelto_Animation_IK_Solver xSolver;
        Kelto_IKTestTargetChain* pxLeg = AddLeg(xSolver, 0.0f);
        // With the root held still, the leg alone has to bring the ankle to the target.
        pxLeg->SetRootBoneShift(false);
        // A point in the animation's own space, carried into the world. From the hip at (0.1, -1,
        // 0) it is the square root of 0.49 + 0.04 away, about 0.73, which is within the leg's
        // reach.
        const Kelto_Vector_3 xTarget = xPlace + xTurn.RotateVector(Kelto_Vector_3(0.1f, -0.3f, 0.2f));
        pxLeg->m_xWantedPosition = xTarget;
        pxLeg->m_xWantedRotation.FromAxisAngle(0.4f, Kelto_Vector_3(1.0f, 0.0f, 0.0f));
        Update(xSolver);
        // The pose's local rotations, put together again from the pelvis down, bring the ankle to the target.
        Kelto_Vector_3 xAnkle;
        Kelto_Matrix_3x3 xAnkleOrientation;
        ASSERT_TRUE(m_pxAnimation->GetBoneTransform(3, &xAnkle, &xAnkleOrientation, true));
        EXPECT_NEAR((xAnkle - xTarget).Magnitude(), 0.0f, 1e-4f) << iPlacement;
        // The ankle could be right with the knee bent the wrong way, so the knee is compared with
        // its solved link too.
        Kelto_Vector_3 xKnee;
        ASSERT_TRUE(m_pxAnimation->GetBoneTransform(2, &xKnee, nullptr, true));
        EXPECT_NEAR((xKnee - pxLeg->GetLink(1)->m_xPosition).Magnitude(), 0.0f, 1e-4f) << iPlacement;
        // The foot takes the target rotation on top of its animated one.
        Kelto_Quat xFoot;
        xFoot.FromMatrix(xAnkleOrientation);
        // The animated local rotations are identity, so the animated foot has just the turn of the
        // placement. The wanted rotation stands on the left and is applied after that turn.
        EXPECT_TRUE(xFoot.ApproximatelyEquals(pxLeg->m_xWantedRotation * xTurn, 1e-5f)) << iPlacement;
        // The pelvis and the toe's local transform are the animation's.
        EXPECT_EQ(m_pxPose->GetBone(0).m_xRotation, Kelto_Maths::IdentityQuat);
        // An unchanged local rotation means that the toe turns along with the foot.
        EXPECT_EQ(m_pxPose->GetBone(4).m_xRotation, Kelto_Maths::IdentityQuat);
        xSolver.RemoveAllChains();
    }
}
