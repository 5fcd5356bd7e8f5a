/*
 * Runs moves on an object frame by frame and checks when they start, hand over and end. A frame is
 * a Step, which advances the time by 1/8 s, followed by an Update of the movement system. Moves
 * get their animation and position tracks from the test as plain pointers. Messages sent on the
 * way are collected until TakeSentMoves takes them out, so a test empties that list before the
 * frame it wants to look at.
 */
#include <gtest/gtest.h>

#include "kelto/independent/entity/physicalobject/moves/kelto_movedata_positioninterpolation.h"
#include "tests/kelto/independent/entity/physicalobject/moves/kelto_move_test_support.h"

using namespace kelto_move_test;

namespace
{
const u32 MOVE_GUID = 23001;
const u32 ANIM = 0xA11A;

class MoveTest : public MoveFixture
{
};

TEST_F(MoveTest, TracklessMoveFinishesAtItsFirstUpdateAndSaysSoWhenControlledHere)
{
    for (bool bLocal : {true, false})
    {
        OwnerObj xOwner(MOVE_GUID);
        xOwner.System().m_bLocal = bLocal;
        std::vector<std::string> asLog;
        TestMove* pxMove = new TestMove(&xOwner.System(), 7, &asLog);
        Step();
        ASSERT_TRUE(xOwner.System().StartMove(pxMove, nullptr));
        // Drops the start announcement, so that what is taken after the Update comes from the
        // ending alone.
        TakeSentMoves();
        xOwner.System().Update();
        EXPECT_EQ(xOwner.System().GetCurrentMove(), nullptr);
        // The system keeps an ended move, so it can still be read here.
        EXPECT_TRUE(pxMove->HasFlags(KELTO_MOVEFLAG_ENDED));
        const std::vector<SentMove> axSent = TakeSentMoves();
        if (bLocal)
        {
            ASSERT_EQ(axSent.size(), 1u);
            EXPECT_EQ(axSent[0].usID, KELTO_MSG_MOVE_FINISHED);
            EXPECT_EQ(axSent[0].uHash, 7u);
            EXPECT_EQ(axSent[0].usFlags, 1u);
        }
        else
            EXPECT_TRUE(axSent.empty());
    }
}

TEST_F(MoveTest, StartTypeThreeTrackStartsTheFrameAfterTheAnimationFinished)
{
    // The tracks outlive the owner, whose shutdown ends the move.
    Kelto_MoveData_Animation xAnimation(ANIM, 0, 0, 0);
    Kelto_MoveData_PositionInterpolation xPosition;
    OwnerObj xOwner(MOVE_GUID);
    xOwner.Animation().m_axAnims[ANIM].fLength = 1.0f;
    xPosition.SetStartType(Kelto_MoveData::START_AFTER_ANIMATION);
    xPosition.SetFinal(Kelto_AVector3(4.0f, 0.0f, 0.0f));
    xPosition.SetDuration(1.0f);

    class TrackMove : public TestMove
    {
    public:
        using TestMove::TestMove;
        bool Start(const Kelto_Message_MoveStart* pxRequest) override
        {
            // The tracks have to be in place before the base Start runs, and their pointers set
            // before StartMove. The move does not own them.
            SetAnimationData(m_pxAnim);
            SetPositionInterpolationData(m_pxPos);
            return Kelto_Move::Start(pxRequest);
        }
        Kelto_MoveData_Animation* m_pxAnim = nullptr;
        Kelto_MoveData_PositionInterpolation* m_pxPos = nullptr;
    };
    TrackMove* pxMove = new TrackMove(&xOwner.System(), 8);
    pxMove->m_pxAnim = &xAnimation;
    pxMove->m_pxPos = &xPosition;
    Step();
    ASSERT_TRUE(xOwner.System().StartMove(pxMove, nullptr));
    xOwner.System().Update();
    EXPECT_EQ(xAnimation.GetState(), Kelto_MoveData::STATE_RUNNING);
    EXPECT_EQ(xPosition.GetState(), Kelto_MoveData::STATE_IDLE);

    // The position track waits for a frame that begins with the animation already finished: this
    // Update marks the animation finished, the next one starts the path.
    xOwner.Animation().FinishAll();
    Step();
    xOwner.System().Update();
    EXPECT_EQ(xAnimation.GetState(), Kelto_MoveData::STATE_FINISHED);
    EXPECT_EQ(xPosition.GetState(), Kelto_MoveData::STATE_IDLE) << "not in the frame the animation stopped";

    Step();
    xOwner.System().Update();
    EXPECT_EQ(xPosition.GetState(), Kelto_MoveData::STATE_RUNNING);
    EXPECT_EQ(xOwner.System().GetCurrentMove(), pxMove);
}

TEST_F(MoveTest, HandOverEndsTheOldMoveWithAbortWhenLoopingAndFinishedOtherwise)
{
    struct Case
    {
        bool bLooping;
        u16 usExpected;
    };
    for (const Case& c : {Case{true, KELTO_MSG_MOVE_ABORT}, Case{false, KELTO_MSG_MOVE_FINISHED}})
    {
        Kelto_MoveData_Animation xAnimation(ANIM, 0, 0, 0);
        OwnerObj xOwner(MOVE_GUID);
        xOwner.System().m_bLocal = true;
        // Five seconds is far more than the two frames run here, so the hand-over comes from the
        // next-move check and not from the track's end.
        xOwner.Animation().m_axAnims[ANIM].fLength = 5.0f;
        TestMove* pxFirst = new TestMove(&xOwner.System(), 1);
        pxFirst->m_pxAnimation = &xAnimation;
        pxFirst->SetLooping(c.bLooping);
        pxFirst->SetAlwaysCheckNextMoves(true);
        TestMove* pxNext = new TestMove(&xOwner.System(), 2);
        pxNext->m_pxAnimation = nullptr;
        pxFirst->AddNextMove(pxNext);
        Step();
        ASSERT_TRUE(xOwner.System().StartMove(pxFirst, nullptr));
        xOwner.System().Update();
        EXPECT_EQ(xOwner.System().GetCurrentMove(), pxFirst) << "held while no next move can start";
        TakeSentMoves();

        pxNext->m_bCanStart = true;
        Step();
        xOwner.System().Update();
        const std::vector<SentMove> axSent = TakeSentMoves();
        // Guards the two indexed reads. The old move's end is sent before the new move's start,
        // and the checks below depend on that order.
        ASSERT_GE(axSent.size(), 2u);
        EXPECT_EQ(axSent[0].usID, c.usExpected);
        EXPECT_EQ(axSent[0].uHash, 1u);
        EXPECT_EQ(axSent[1].usID, KELTO_MSG_MOVE_START);
        EXPECT_EQ(axSent[1].uHash, 2u);
    }
}

TEST_F(MoveTest, FailedStartOfTheNextMoveEndsTheChain)
{
    OwnerObj xOwner(MOVE_GUID);
    TestMove* pxFirst = new TestMove(&xOwner.System(), 1);
    TestMove* pxNext = new TestMove(&xOwner.System(), 2);
    pxNext->m_bCanStart = true;
    // Says it can start and then fails in Start, which is the case between a refused candidate and
    // a running move.
    pxNext->m_bStartSucceeds = false;
    pxFirst->AddNextMove(pxNext);
    Step();
    ASSERT_TRUE(xOwner.System().StartMove(pxFirst, nullptr));
    // Called on the move directly, to see the answer: null means no move follows. The first move
    // has no track, so it is ready to hand over at once.
    EXPECT_EQ(pxFirst->Update(), nullptr);
    EXPECT_TRUE(pxFirst->HasFlags(KELTO_MOVEFLAG_ENDED));
    EXPECT_EQ(pxNext->m_uStarts, 1u);
}

TEST_F(MoveTest, NextMovesAreTriedLowerSubtreeHigherSubtreeThenNode)
{
    OwnerObj xOwner(MOVE_GUID);
    std::vector<std::string> asLog;
    TestMove* pxFirst = new TestMove(&xOwner.System(), 1);
    TestMove* pxH1 = new TestMove(&xOwner.System(), 10, &asLog);
    TestMove* pxH2 = new TestMove(&xOwner.System(), 20, &asLog);
    TestMove* pxH3 = new TestMove(&xOwner.System(), 30, &asLog);
    // The first argument is the count. Added in this order, 20 becomes the root, 10 its lower
    // child and 30 its higher one, so the root is asked last.
    pxFirst->SetNextMoves(3, pxH2, pxH1, pxH3);
    EXPECT_EQ(pxFirst->FindStartableNextMove(), nullptr);
    EXPECT_EQ(asLog, (std::vector<std::string>{"10 can-start", "30 can-start", "20 can-start"}));

    asLog.clear();
    // 30 and 20 can both start; 30 is asked earlier and wins.
    pxH3->m_bCanStart = pxH2->m_bCanStart = true;
    EXPECT_EQ(pxFirst->FindStartableNextMove(), pxH3);

    Kelto_TestAssertCapture xAsserts;
    pxFirst->SetNextMovesByHash(1, 10u);
    EXPECT_TRUE(xAsserts.Has("You should manually clear the next move list"));
    pxFirst->ClearNextMoves();
    // The unknown hash is reported and skipped, and 10 is still added.
    pxFirst->SetNextMovesByHash(2, 10u, 0xBADu);
    EXPECT_TRUE(pxFirst->HasNextMove(10));
    EXPECT_TRUE(xAsserts.Has("Failed to find move with hash 0x00000BAD."));
}

TEST_F(MoveTest, StuckTimeoutAbortsAfterTwoSecondsAndSlowRequestsResetIt)
{
    Kelto_MoveData_Animation xAnimation(ANIM, 0, 0, 0);
    OwnerObj xOwner(MOVE_GUID);
    TestMove* pxMove = new TestMove(&xOwner.System(), 1);
    // Long enough that the move cannot end by itself within the test.
    xOwner.Animation().m_axAnims[ANIM].fLength = 100.0f;
    pxMove->m_pxAnimation = &xAnimation;
    pxMove->m_bStuckVelocity = true;
    pxMove->m_fStuckTimeout = 2.0f;
    Step();
    ASSERT_TRUE(xOwner.System().StartMove(pxMove, nullptr));
    // 15 frames of 1/8 s: not yet.
    for (int i = 0; i < 15; ++i)
    {
        Step();
        xOwner.System().Update();
    }
    EXPECT_EQ(xOwner.System().GetCurrentMove(), pxMove);
    // 15 x 0.125 = 1.875, just under the limit of 2.
    EXPECT_FLOAT_EQ(xOwner.System().GetStuckTime(), 1.875f);

    // A velocity under 0.001 m/s does not count as asking to move.
    pxMove->m_xAskedVelocity = Kelto_AVector3(0.0009f, 0.0f, 0.0f);
    Step();
    xOwner.System().Update();
    EXPECT_EQ(xOwner.System().GetStuckTime(), 0.0f);

    pxMove->m_xAskedVelocity = Kelto_AVector3(1.0f, 0.0f, 0.0f);
    for (int i = 0; i < 15; ++i)
    {
        Step();
        xOwner.System().Update();
    }
    EXPECT_EQ(xOwner.System().GetCurrentMove(), pxMove);
    // The sixteenth frame since the reset brings the time to exactly 2.0 and ends the move, so
    // reaching the limit is enough. Multiples of 1/8 add up without rounding.
    Step();
    xOwner.System().Update();
    EXPECT_EQ(xOwner.System().GetCurrentMove(), nullptr) << "2.0 s of game time asked to move and did not";
}

TEST_F(MoveTest, OwnerReportsTheSystemsMotionOnlyUnderTheMovesControls)
{
    Kelto_MoveData_PositionInterpolation xPosition;
    OwnerObj xOwner(MOVE_GUID);
    xOwner.SetTransform(Kelto_Vector_3(1.0f, 2.0f, 3.0f), Kelto_Maths::IdentityMatrix3x3);
    xPosition.SetFinal(Kelto_AVector3(9.0f, 2.0f, 3.0f));
    xPosition.SetDuration(1.0f);
    class PathMove : public TestMove
    {
    public:
        using TestMove::TestMove;
        bool Start(const Kelto_Message_MoveStart* pxRequest) override
        {
            SetPositionInterpolationData(m_pxPos);
            return Kelto_Move::Start(pxRequest);
        }
        Kelto_MoveData_PositionInterpolation* m_pxPos = nullptr;
    };
    PathMove* pxMove = new PathMove(&xOwner.System(), 1);
    pxMove->m_pxPos = &xPosition;
    Step();
    ASSERT_TRUE(xOwner.System().StartMove(pxMove, nullptr));
    xOwner.System().Update();
    EXPECT_FLOAT_EQ(xOwner.GetPosition().x, 2.0f) << "1/8 of the way from 1 to 9";
    Kelto_Vector_3 xVelocity;
    xOwner.GetVelocity(xVelocity);
    // The whole path of 8 units over the track's 1 second.
    EXPECT_FLOAT_EQ(xVelocity.x, 8.0f);

    xOwner.System().CancelCurrentMove();
    // Cancelling gives back the owner's own x = 1: the path was reported through the system and
    // not written to the transform.
    EXPECT_FLOAT_EQ(xOwner.GetPosition().x, 1.0f);
    EXPECT_EQ(pxMove->GetPositionControl(), 0u);
}
} // namespace
