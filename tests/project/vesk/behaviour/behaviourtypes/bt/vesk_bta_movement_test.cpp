/*
 * Drives the Move To, Move Away From and Follow Actor nodes through gtest cases in which a
 * scripted movement stands in for real pathfinding. A test fills a parameter object with
 * constants, builds a node from it, calls Start, then steps the node with DoPerFrameUpdate or
 * DoUpdate and reads back its state and result. Script() is shared by the node's movement and the
 * test: it supplies the status of each search and records the requests made, so loops over cases
 * assign a fresh MovementScript where they count calls. The last tests apply one table of node
 * types to saved blocks, checking that they read back whole and that a later version is refused.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_followactor.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_moveawayfrom.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_moveto.h"
#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_behaviour_bta_followactor.h"
#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_behaviour_bta_moveawayfrom.h"
#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_behaviour_bta_moveto.h"
#include "support/kelto_test_asserts.h"
#include "tests/project/vesk/behaviour/behaviourtypes/bt/vesk_bta_movement_test_support.h"

using namespace vesk_bta_move_test;

namespace
{
// Builds Move To nodes whose inputs are all constants. With the default radii of 0 there is no
// random ring, so the destination is exactly the given position.
class MoveToTest : public MoveActionFixture
{
protected:
    Vesk_Behaviour_BTA_MoveTo* MakeMoveTo(const Kelto_Vector_3& xPosition, f32 fMin = 0.0f, f32 fMax = 0.0f,
                                          f32 fArrival = 0.2f)
    {
        auto* pxParams = MakeParams<Vesk_BehaviourParams_BTA_MoveTo>(VESK_BT_TYPE_BTA_MOVE_TO);
        pxParams->m_xPosition = Constant(Kelto_Any_Type(xPosition));
        pxParams->m_xMinRandomRadius = Constant(Kelto_Any_Type(fMin));
        pxParams->m_xMaxRandomRadius = Constant(Kelto_Any_Type(fMax));
        pxParams->m_xArrivalRange = Constant(Kelto_Any_Type(fArrival));
        m_pxMoveToParams = pxParams;
        return BuildNode<Vesk_Behaviour_BTA_MoveTo>(pxParams);
    }
    // Parameters of the node built last. A test can swap a field here after the build and before
    // the start, and the node sees the change because it resolves its inputs when it is activated.
    Vesk_BehaviourParams_BTA_MoveTo* m_pxMoveToParams = nullptr;
};

// Builds Move Away From nodes from a position to leave and a distance to reach, both constants.
// The distance is given in plain units, while the node itself keeps its square.
class MoveAwayFromTest : public MoveActionFixture
{
protected:
    Vesk_Behaviour_BTA_MoveAwayFrom* MakeMoveAway(const Kelto_Vector_3& xPosition, f32 fDistance)
    {
        auto* pxParams = MakeParams<Vesk_BehaviourParams_BTA_MoveAwayFrom>(VESK_BT_TYPE_BTA_MOVE_AWAY_FROM);
        pxParams->m_xPosition = Constant(Kelto_Any_Type(xPosition));
        pxParams->m_xDistance = Constant(Kelto_Any_Type(fDistance));
        m_pxAwayParams = pxParams;
        return BuildNode<Vesk_Behaviour_BTA_MoveAwayFrom>(pxParams);
    }
    // Kept so that a test can move the position while the node is running: the node resolves it
    // again in DoUpdate, which is how it notices that the position has shifted or no longer
    // resolves.
    Vesk_BehaviourParams_BTA_MoveAwayFrom* m_pxAwayParams = nullptr;
};

// Builds Follow Actor nodes around a target looked up by its id. MakeFollow does not create the
// target, so a test must call MakeEntityAt with the same id first, unless it wants the start to
// fail.
class FollowActorTest : public MoveActionFixture
{
protected:
    static constexpr u32 uTARGET = 8801;
    Vesk_Behaviour_BTA_FollowActor* MakeFollow(f32 fInner = 5.0f, f32 fOuter = 10.0f, u32 uTarget = uTARGET)
    {
        auto* pxParams = MakeParams<Vesk_BehaviourParams_BTA_FollowActor>(VESK_BT_TYPE_BTA_FOLLOW_ACTOR);
        pxParams->m_xTarget = Constant(Kelto_Any_Type(Kelto_Any_Object(uTarget, 2)));
        pxParams->m_xInnerRadius = Constant(Kelto_Any_Type(fInner));
        pxParams->m_xOuterRadius = Constant(Kelto_Any_Type(fOuter));
        return BuildNode<Vesk_Behaviour_BTA_FollowActor>(pxParams);
    }
    // A target in the comfort band whichever preferred radius is drawn, that the node drifts
    // away from at once and, having no search to drift with, waits beside.
    Vesk_Behaviour_BTA_FollowActor* StartWaiting()
    {
        MakeEntityAt(uTARGET, Kelto_Vector_3(7.5f, 2.0f, 0.0f));
        // The refusal has to be in place before Start, since Start already tries to drift and asks
        // the brain for this functor. Granted, it would let the node go on with the drift instead
        // of waiting.
        m_pxBrain->m_xRefused.insert(Kelto_Navigation::FUNCTOR_TYPE_RANGED_SEARCH);
        Vesk_Behaviour_BTA_FollowActor* pxFollow = MakeFollow();
        EXPECT_TRUE(pxFollow->Start());
        EXPECT_EQ(pxFollow->GetFollowState(), Vesk_Behaviour_BTA_FollowActor::WAITING);
        return pxFollow;
    }
};

// Steps only the per-frame update, never the scheduled DoUpdate. Four frames of 0.25 come to one
// second of node time.
void MoveFrames(Vesk_Behaviour* pxNode, int iFrames, f32 fSeconds)
{
    for (int i = 0; i < iFrames; ++i)
        pxNode->DoPerFrameUpdate(fSeconds);
}
} // namespace

// ---------------------------------------------------------------------------
// Move To

TEST_F(MoveToTest, TheDestinationIsThePositionOrAPointOnTheRingDrawnRadiusFirst)
{
    // The last case has a negative maximum, which counts as no ring just as 0 does. With equal
    // limits of 3 the radius is fixed, but the node still spends a draw on it, so the angle comes
    // from the second value.
    struct Case
    {
        f32 fMin, fMax;
    } axCases[] = {{0.0f, 0.0f}, {3.0f, 3.0f}, {2.0f, 4.0f}, {-1.0f, -0.5f}};
    const Kelto_Vector_3 xPosition(10.0f, 1.5f, -4.0f);
    for (const Case& xCase : axCases)
    {
        // Taken before the node exists, so that a copy of this state can replay the very draws the
        // node makes.
        const MoveRandomState xBefore = MoveRandomState::Now();
        Vesk_Behaviour_BTA_MoveTo* pxMoveTo = MakeMoveTo(xPosition, xCase.fMin, xCase.fMax);
        ASSERT_TRUE(pxMoveTo->Start());
        Kelto_Vector_3 xExpected = xPosition;
        if (xCase.fMax > 0.0f)
        {
            Kelto_RandomGenerator xScript = xBefore.Copy();
            // The order of these two draws is part of what is tested: radius first, then angle.
            // Swapping them would take each value from the wrong place in the sequence and give
            // another point.
            const f32 fRadius = xScript.GetFloat(xCase.fMin, xCase.fMax);
            const f32 fAngle = xScript.GetFloat(-Kelto_Maths::Pi, Kelto_Maths::Pi);
            Kelto_Quat xRotation;
            xRotation.FromAxisAngle(fAngle, Kelto_Vector_3(0.0f, 1.0f, 0.0f));
            // A turn about the vertical axis of a vector lying along z keeps its length and its
            // height. The offset is therefore fRadius long in the xz plane and 0 in y, as the next
            // checks expect.
            xExpected += xRotation.RotateVector(Kelto_Vector_3(0.0f, 0.0f, fRadius));
            const Kelto_Vector_3 xOffset = pxMoveTo->GetDestination() - xPosition;
            EXPECT_NEAR(std::sqrt(xOffset.x * xOffset.x + xOffset.z * xOffset.z), fRadius, 1e-4f);
            EXPECT_FLOAT_EQ(xOffset.y, 0.0f);
        }
        else
        {
            // No ring, and no draw at all.
            int iLow = 0, iHigh = 0;
            Kelto_Random::GetState(iLow, iHigh);
            EXPECT_EQ(iLow, xBefore.iLow);
            EXPECT_EQ(iHigh, xBefore.iHigh);
        }
        EXPECT_NEAR(pxMoveTo->GetDestination().x, xExpected.x, 1e-4f) << xCase.fMax;
        EXPECT_NEAR(pxMoveTo->GetDestination().z, xExpected.z, 1e-4f) << xCase.fMax;
        // The script is not reset between these cases, so the requests pile up and the last one
        // belongs to the current node.
        ASSERT_FALSE(Script().axAsynchTo.empty());
        EXPECT_EQ(Script().axAsynchTo.back(), pxMoveTo->GetDestination());
        pxMoveTo->Stop();
    }
}

// Each row gives the answer to the search request at the start, the status the search reports
// afterwards, and how the walk ends. A walk starts only once a route is found, so both rows with a
// failed search expect 0 walks.
TEST_F(MoveToTest, TheSearchAndTheWalkDecideTheResult)
{
    struct Case
    {
        const char* szName;
        std::deque<u32> auAtStart;
        u32 uLaterStatus;
        int iEndWalk; // 0 leave running, 1 finish, 2 fail
        s32 iStateAfterStart;
        bool bFinished, bFailed;
        int iWalksStarted;
    } axCases[] = {
        {"ready at once, walked", {STATUS_COMPLETE}, STATUS_WORKING, 1, Vesk_Behaviour_BTA_MoveTo::TRAVERSING_ROUTE, true, false, 1},
        {"ready at once, walk fails", {STATUS_COMPLETE}, STATUS_WORKING, 2, Vesk_Behaviour_BTA_MoveTo::TRAVERSING_ROUTE, true, true, 1},
        {"found later, walking", {STATUS_WORKING}, STATUS_COMPLETE, 0, Vesk_Behaviour_BTA_MoveTo::FINDING_ROUTE, false, false, 1},
        {"search fails later", {STATUS_WORKING}, STATUS_FAILED, 0, Vesk_Behaviour_BTA_MoveTo::FINDING_ROUTE, true, true, 0},
        {"search fails at once", {STATUS_FAILED}, STATUS_WORKING, 0, Vesk_Behaviour_BTA_MoveTo::INITIAL, true, true, 0},
    };
    for (const Case& xCase : axCases)
    {
        // Clears the walk count and the queued answers of the previous row; without it iStartWalks
        // would add up over the table.
        Script() = MovementScript();
        Script().auAsynch = xCase.auAtStart;
        Script().uSearchStatus = xCase.uLaterStatus;
        Vesk_Behaviour_BTA_MoveTo* pxMoveTo = MakeMoveTo(Kelto_Vector_3(5.0f, 0.0f, 0.0f), 0.0f, 0.0f, 1.5f);
        // Start returns true even in the row where the search fails at once. That failure shows in
        // IsFinished and HasFailed, with the state still INITIAL, and not in the return value.
        ASSERT_TRUE(pxMoveTo->Start()) << xCase.szName;
        EXPECT_EQ(pxMoveTo->GetMoveState(), xCase.iStateAfterStart) << xCase.szName;
        // The arrival range reaches the walk.
        EXPECT_FLOAT_EQ(Script().fArrival, 1.5f) << xCase.szName;
        ScriptedMovement* pxChild = ChildOf(pxMoveTo);
        ASSERT_NE(pxChild, nullptr) << xCase.szName;
        // This update is where a search that was still working at the start learns its outcome: it
        // goes on to the walk on STATUS_COMPLETE and fails on STATUS_FAILED.
        pxMoveTo->DoPerFrameUpdate(0.1f);
        if (xCase.iEndWalk)
        {
            pxChild->EndWalk(xCase.iEndWalk == 2);
            // The end of the walk is picked up by the node only on its next update, so a second
            // one is needed before the result is read.
            pxMoveTo->DoPerFrameUpdate(0.1f);
        }
        EXPECT_EQ(pxMoveTo->IsFinished(), xCase.bFinished) << xCase.szName;
        EXPECT_EQ(pxMoveTo->HasFailed(), xCase.bFailed) << xCase.szName;
        EXPECT_EQ(Script().iStartWalks, xCase.iWalksStarted) << xCase.szName;
        pxMoveTo->Stop();
        // Stop takes the movement child away and puts the state back to INITIAL, whatever the
        // outcome was.
        EXPECT_EQ(pxMoveTo->FindChildWithType(VESK_BEHAVIOUR_TYPE_MOVEMENT, false), nullptr) << xCase.szName;
        EXPECT_EQ(pxMoveTo->GetMoveState(), Vesk_Behaviour_BTA_MoveTo::INITIAL) << xCase.szName;
    }
}

// An input that does not resolve makes Activate return false, but leaves the node neither finished
// nor failed, and no search is requested. The debug text is where the reason can be read.
TEST_F(MoveToTest, AnUnresolvedPositionOnlyRefusesTheStart)
{
    Vesk_Behaviour_BTA_MoveTo* pxMoveTo = MakeMoveTo(Kelto_Vector_3(5.0f, 0.0f, 0.0f));
    m_pxMoveToParams->m_xPosition = Unresolved();
    EXPECT_FALSE(pxMoveTo->Activate());
    EXPECT_FALSE(pxMoveTo->IsFinished());
    EXPECT_FALSE(pxMoveTo->HasFailed());
    EXPECT_TRUE(Script().axAsynchTo.empty());
    EXPECT_EQ(Script().iMade, 0);
    Kelto_String sText;
    ASSERT_TRUE(pxMoveTo->GetDebugText(sText));
    EXPECT_STREQ(sText.GetString(), "A: Move To: INITIAL error resolving position and/or arrival range");
}

TEST_F(MoveToTest, ASavedWalkKeepsItsStateDestinationAndRing)
{
    // Keeps the search pending, so the node is saved in FINDING_ROUTE, between the request and the
    // walk.
    Script().auAsynch = {STATUS_WORKING};
    Vesk_Behaviour_BTA_MoveTo* pxMoveTo = MakeMoveTo(Kelto_Vector_3(5.0f, 0.0f, 2.0f), 1.0f, 2.0f);
    ASSERT_TRUE(pxMoveTo->Start());
    auto* pxLoaded = static_cast<Vesk_Behaviour_BTA_MoveTo*>(SaveAndLoad(pxMoveTo));
    ASSERT_NE(pxLoaded, nullptr);
    EXPECT_EQ(pxLoaded->GetMoveState(), Vesk_Behaviour_BTA_MoveTo::FINDING_ROUTE);
    // The ring here is 1 to 2 units wide around the position, so an equal destination means the
    // drawn point itself was saved and not drawn afresh on loading.
    EXPECT_EQ(pxLoaded->GetDestination(), pxMoveTo->GetDestination());
    EXPECT_FLOAT_EQ(pxLoaded->GetMinRandomRadius(), 1.0f);
    EXPECT_FLOAT_EQ(pxLoaded->GetMaxRandomRadius(), 2.0f);
    // The walk goes on in the loaded copy.
    Script().uSearchStatus = STATUS_COMPLETE;
    pxLoaded->DoPerFrameUpdate(0.1f);
    EXPECT_EQ(pxLoaded->GetMoveState(), Vesk_Behaviour_BTA_MoveTo::TRAVERSING_ROUTE);
}

// ---------------------------------------------------------------------------
// Move Away From

TEST_F(MoveAwayFromTest, StartedFartherThanItsDistanceItFinishesAtOnceOrOnItsFirstUpdate)
{
    // 20 units from the origin is well past the distance of 10 asked for below, so the node has
    // nowhere left to go and must not start a walk.
    m_xMover.m_xPosition = Kelto_Vector_3(20.0f, 0.0f, 0.0f);
    for (u32 uStatus : {STATUS_COMPLETE, STATUS_WORKING})
    {
        Script() = MovementScript();
        Script().auAsynch = {uStatus};
        Vesk_Behaviour_BTA_MoveAwayFrom* pxAway = MakeMoveAway(Kelto_Vector_3(0.0f, 0.0f, 0.0f), 10.0f);
        ASSERT_TRUE(pxAway->Start());
        ASSERT_EQ(Script().axAsynchAway.size(), 1u);
        EXPECT_FLOAT_EQ(Script().axAsynchAway[0].second, 10.0f);
        // A route that is ready at once lets Start see that the owner is already far enough. With
        // the search still working, the same check waits for the first update.
        EXPECT_EQ(pxAway->IsFinished(), uStatus == STATUS_COMPLETE) << uStatus;
        pxAway->DoPerFrameUpdate(0.1f);
        EXPECT_TRUE(pxAway->IsFinished()) << uStatus;
        EXPECT_FALSE(pxAway->HasFailed()) << uStatus;
        EXPECT_EQ(Script().iStartWalks, 0) << uStatus;
        pxAway->Stop();
    }
}

// With a distance of 10 the limit is 10 * 10 - 1 = 99, and the squared distance must be above it.
// (9, 3, 3) gives 81 + 9 + 9 = 99 and is not far enough; (9.5, 3, 0) gives 90.25 + 9 = 99.25 and
// is. Height counts too: without its 9 the second row would fall short.
TEST_F(MoveAwayFromTest, FarEnoughIsAboveTheSquareLessOne)
{
    struct Case
    {
        Kelto_Vector_3 xOwner;
        bool bFar;
    } axCases[] = {
        {Kelto_Vector_3(9.0f, 3.0f, 3.0f), false},  // 99
        {Kelto_Vector_3(9.5f, 3.0f, 0.0f), true},   // 99.25
        {Kelto_Vector_3(10.0f, 0.0f, 0.0f), true},  // 100
        {Kelto_Vector_3(3.0f, 0.0f, 0.0f), false},
    };
    // The search never completes, so the node stays alive while the owner is moved by hand and
    // IsFarEnough is asked directly.
    Script().uAsynchDefault = STATUS_WORKING;
    Vesk_Behaviour_BTA_MoveAwayFrom* pxAway = MakeMoveAway(Kelto_Vector_3(0.0f, 0.0f, 0.0f), 10.0f);
    ASSERT_TRUE(pxAway->Start());
    for (const Case& xCase : axCases)
    {
        m_xMover.m_xPosition = xCase.xOwner;
        EXPECT_EQ(pxAway->IsFarEnough(), xCase.bFar) << xCase.xOwner.x;
    }
}

// A new plan needs two things: the position must be more than 10 units from the one last planned
// from, and a DoUpdate must run. Per-frame updates alone do not request one.
TEST_F(MoveAwayFromTest, APositionThatMovedMoreThanTenUnitsIsPlannedFromAtTheNextScheduledUpdate)
{
    Script().auAsynch = {STATUS_COMPLETE};
    Script().uAsynchDefault = STATUS_COMPLETE;
    // Far from anywhere the position moves to: the node never arrives here.
    Vesk_Behaviour_BTA_MoveAwayFrom* pxAway = MakeMoveAway(Kelto_Vector_3(0.0f, 0.0f, 0.0f), 30.0f);
    ASSERT_TRUE(pxAway->Start());
    ASSERT_EQ(pxAway->GetMoveState(), Vesk_Behaviour_BTA_MoveAwayFrom::TRAVERSING_ROUTE);
    ASSERT_EQ(Script().axAsynchAway.size(), 1u);

    // Exactly 10 units from the origin, which is not more than 10, so neither kind of update plans
    // again.
    m_pxAwayParams->m_xPosition = Constant(Kelto_Any_Type(Kelto_Vector_3(10.0f, 0.0f, 0.0f)));
    pxAway->DoPerFrameUpdate(0.1f);
    pxAway->DoUpdate(0.1f);
    EXPECT_EQ(Script().axAsynchAway.size(), 1u);

    // Only 0.01 from the previous value but 10.01 from the origin. The second request shows that
    // the shift is measured from the position last planned from, not from the one seen last;
    // otherwise a slow drift would never add up.
    m_pxAwayParams->m_xPosition = Constant(Kelto_Any_Type(Kelto_Vector_3(10.01f, 0.0f, 0.0f)));
    pxAway->DoPerFrameUpdate(0.1f);
    EXPECT_EQ(Script().axAsynchAway.size(), 1u);
    pxAway->DoUpdate(0.1f);
    ASSERT_EQ(Script().axAsynchAway.size(), 2u);
    EXPECT_FLOAT_EQ(Script().axAsynchAway[1].first.x, 10.01f);
    EXPECT_FALSE(pxAway->IsFinished());

    // A position that stops resolving fails the node.
    m_pxAwayParams->m_xPosition = Unresolved();
    pxAway->DoUpdate(0.1f);
    EXPECT_TRUE(pxAway->IsFinished());
    EXPECT_TRUE(pxAway->HasFailed());
}

// Unlike Move To, this node does not come back in the state it was saved in. It loads as INITIAL
// with its distance, position and movement child, and its first update requests a new search.
TEST_F(MoveAwayFromTest, ALoadedNodeKeepsItsDistanceAndPlansAgainOnItsFirstUpdate)
{
    Script().uAsynchDefault = STATUS_COMPLETE;
    Vesk_Behaviour_BTA_MoveAwayFrom* pxAway = MakeMoveAway(Kelto_Vector_3(1.0f, 0.0f, 0.0f), 6.0f);
    ASSERT_TRUE(pxAway->Start());
    ASSERT_EQ(Script().axAsynchAway.size(), 1u);
    auto* pxLoaded = static_cast<Vesk_Behaviour_BTA_MoveAwayFrom*>(SaveAndLoad(pxAway));
    ASSERT_NE(pxLoaded, nullptr);
    // 6 * 6, the square the node compares with.
    EXPECT_FLOAT_EQ(pxLoaded->GetDistanceSq(), 36.0f);
    EXPECT_EQ(pxLoaded->GetAwayFromPosition(), Kelto_Vector_3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(pxLoaded->GetMoveState(), Vesk_Behaviour_BTA_MoveAwayFrom::INITIAL);
    EXPECT_NE(pxLoaded->GetMovementChild(), nullptr);
    pxLoaded->DoPerFrameUpdate(0.1f);
    // Both copies record into the same script: one request from the original's start and one from
    // the loaded node's first update.
    EXPECT_EQ(Script().axAsynchAway.size(), 2u);
    EXPECT_EQ(pxLoaded->GetMoveState(), Vesk_Behaviour_BTA_MoveAwayFrom::TRAVERSING_ROUTE);
}

// Case 0 fails the search at once, case 1 fails it while the node is waiting, and case 2 finds a
// route but fails the walk.
TEST_F(MoveAwayFromTest, AFailedSearchOrWalkFailsTheNode)
{
    for (int iCase = 0; iCase < 3; ++iCase)
    {
        Script() = MovementScript();
        Script().auAsynch = {iCase == 0 ? STATUS_FAILED : STATUS_WORKING};
        Script().uSearchStatus = iCase == 1 ? STATUS_FAILED : STATUS_COMPLETE;
        Vesk_Behaviour_BTA_MoveAwayFrom* pxAway = MakeMoveAway(Kelto_Vector_3(0.0f, 0.0f, 0.0f), 10.0f);
        // A search that fails at once makes this Start return false, where Move To returns true
        // and only reports the failure through HasFailed.
        EXPECT_EQ(pxAway->Start(), iCase != 0);
        pxAway->DoPerFrameUpdate(0.1f);
        if (iCase == 2)
        {
            ASSERT_EQ(pxAway->GetMoveState(), Vesk_Behaviour_BTA_MoveAwayFrom::TRAVERSING_ROUTE);
            EXPECT_FALSE(pxAway->IsFinished());
            // The walk ends short and failed: the plan from the same place fails too.
            Script().uAsynchDefault = STATUS_FAILED;
            // A failed walk does not end the node by itself: it tries to plan again first, and it
            // is the failure of that second search that fails the node.
            ChildOf(pxAway)->EndWalk(true);
            pxAway->DoPerFrameUpdate(0.1f);
        }
        EXPECT_TRUE(pxAway->IsFinished()) << iCase;
        EXPECT_TRUE(pxAway->HasFailed()) << iCase;
        pxAway->Stop();
    }
}

// ---------------------------------------------------------------------------
// Follow Object

TEST_F(FollowActorTest, TheBandIsRedrawnOnEveryUpdateWithinItsLimits)
{
    // With radii 5 and 10 the preferred radius is drawn from 6.5 to 8.5, with a band of 0.5 to
    // either side. That band reaches from 6 to 9 at most, so it always lies between the two radii.
    Vesk_Behaviour_BTA_FollowActor* pxFollow = StartWaiting();
    EXPECT_FLOAT_EQ(pxFollow->GetInnerRadiusSq(), 25.0f);
    EXPECT_FLOAT_EQ(pxFollow->GetOuterRadiusSq(), 100.0f);
    std::vector<f32> afDrawn;
    for (int i = 0; i < 10; ++i)
    {
        pxFollow->DoPerFrameUpdate(0.1f);
        ASSERT_FALSE(pxFollow->IsFinished());
        afDrawn.push_back(pxFollow->GetPreferredRadius());
        EXPECT_GE(pxFollow->GetPreferredRadius(), 6.5f);
        EXPECT_LE(pxFollow->GetPreferredRadius(), 8.5f);
        EXPECT_FLOAT_EQ(pxFollow->GetBandHalfWidth(), 0.5f);
    }
    // Ten updates with a radius that was never redrawn would leave these two equal.
    EXPECT_NE(afDrawn.front(), afDrawn.back());
}

// The bands run outwards from 0 to 4, and a distance equal to a limit belongs to the outer one: 5
// is band 1, preferred - 0.5 is band 2, preferred + 0.5 is band 3 and 10 is band 4.
TEST_F(FollowActorTest, DistanceBandsCompareStrictly)
{
    Vesk_Behaviour_BTA_FollowActor* pxFollow = StartWaiting();
    // The rows are built from the drawn value, so they hold for every draw. At the lowest, 6.5,
    // preferred - 0.6 is 5.9 and still outside the inner radius; at the highest, 8.5, preferred +
    // 0.5 is 9 and still below 9.99.
    const f32 fPreferred = pxFollow->GetPreferredRadius();
    struct Case
    {
        f32 fDistance;
        s32 iBand;
    } axCases[] = {
        {4.99f, 0}, {5.0f, 1}, {fPreferred - 0.6f, 1}, {fPreferred - 0.5f, 2}, {fPreferred, 2},
        {fPreferred + 0.5f, 3}, {9.99f, 3}, {10.0f, 4}, {30.0f, 4},
    };
    for (const Case& xCase : axCases)
        EXPECT_EQ(pxFollow->ClassifyDistance(Kelto_Vector_3(0.0f, 0.0f, xCase.fDistance)), xCase.iBand) << xCase.fDistance;
}

// A missing target is a failure of the node itself, so it ends finished and failed. This differs
// from the unresolved position of Move To, which only refuses to start.
TEST_F(FollowActorTest, AMissingTargetFailsTheStartAndOneThatGoesFailsTheNextUpdate)
{
    Vesk_Behaviour_BTA_FollowActor* pxNone = MakeFollow();
    EXPECT_FALSE(pxNone->Start());
    EXPECT_TRUE(pxNone->IsFinished());
    EXPECT_TRUE(pxNone->HasFailed());

    Vesk_Behaviour_BTA_FollowActor* pxFollow = StartWaiting();
    pxFollow->DoPerFrameUpdate(0.1f);
    EXPECT_FALSE(pxFollow->IsFinished());
    // The target is the entity StartWaiting made last, hence the back of the list.
    DeleteEntity(m_apxNodes.back());
    pxFollow->DoPerFrameUpdate(0.1f);
    EXPECT_TRUE(pxFollow->IsFinished());
    EXPECT_TRUE(pxFollow->HasFailed());
}

// The target stands at 2, inside the inner radius of 5. The node asks for a path away by its
// preferred radius, and gets the answer within Start, so no update is needed before the checks.
TEST_F(FollowActorTest, ATargetInsideTheInnerRadiusIsBackedAwayFromOrFailsWithoutAWayAway)
{
    for (bool bAwayPath : {true, false})
    {
        Script() = MovementScript();
        Script().bFindAway = bAwayPath;
        // Removes the target of the previous round, so that only one entity has this id. The loop
        // walks a copy of the list, which stays valid while DeleteEntity works on the entities.
        for (Kelto_ServerEntity_Node* pxNode : std::vector<Kelto_ServerEntity_Node*>(m_apxNodes))
            DeleteEntity(pxNode);
        MakeEntityAt(uTARGET, Kelto_Vector_3(2.0f, 0.0f, 0.0f));
        Vesk_Behaviour_BTA_FollowActor* pxFollow = MakeFollow();
        pxFollow->Start();
        // The state is MOVING_AWAY in both rounds: it is entered before the path is asked for and
        // kept when there is none.
        EXPECT_EQ(pxFollow->GetFollowState(), Vesk_Behaviour_BTA_FollowActor::MOVING_AWAY);
        ASSERT_EQ(Script().axFindAway.size(), 1u);
        EXPECT_EQ(Script().axFindAway[0].first, Kelto_Vector_3(2.0f, 0.0f, 0.0f));
        EXPECT_FLOAT_EQ(Script().axFindAway[0].second, pxFollow->GetPreferredRadius());
        EXPECT_EQ(pxFollow->HasFailed(), !bAwayPath);
        EXPECT_EQ(pxFollow->IsFinished(), !bAwayPath);
        EXPECT_EQ(Script().iStartWalks, bAwayPath ? 1 : 0);
        pxFollow->Stop();
    }
}

TEST_F(FollowActorTest, WaitingLastsItsDrawnTimeLookingBelowTheTarget)
{
    const MoveRandomState xBefore = MoveRandomState::Now();
    Vesk_Behaviour_BTA_FollowActor* pxFollow = StartWaiting();
    const f32 fWait = pxFollow->GetStateTimer();
    EXPECT_GE(fWait, 5.0f);
    EXPECT_LE(fWait, 15.0f);
    (void)xBefore;
    // The number of whole frames that fit into the wait. A wait of 7.3 gives floor(29.2) = 29
    // frames, or 7.25 seconds, and the next frame runs it out.
    const int iFrames = static_cast<int>(std::floor(fWait / 0.25f));
    MoveFrames(pxFollow, iFrames, 0.25f);
    EXPECT_EQ(pxFollow->GetFollowState(), Vesk_Behaviour_BTA_FollowActor::WAITING);
    // One look request for each frame spent waiting, and none from Start.
    ASSERT_EQ(m_pxBrain->m_axLookAts.size(), static_cast<size_t>(iFrames));
    const LookRequest& xLook = m_pxBrain->m_axLookAts.back();
    // The target is at height 2, so the node looks 1.5 below its position.
    EXPECT_EQ(xLook.xPosition, Kelto_Vector_3(7.5f, 0.5f, 0.0f));
    EXPECT_EQ(xLook.xRequest.m_uPriority, 6u);
    EXPECT_FALSE(xLook.xRequest.IsImmediate());
    // The time is out: it drifts, and without a search waits again for a new time.
    const size_t uAsked = m_pxBrain->m_auAskedTypes.size();
    // The frame that ends the wait asks for the search functor instead of looking, so the number
    // of look requests stays the same.
    pxFollow->DoPerFrameUpdate(0.25f);
    EXPECT_EQ(m_pxBrain->m_axLookAts.size(), static_cast<size_t>(iFrames));
    EXPECT_EQ(m_pxBrain->m_auAskedTypes.size(), uAsked + 1);
    EXPECT_EQ(m_pxBrain->m_auAskedTypes.back(), static_cast<u32>(Kelto_Navigation::FUNCTOR_TYPE_RANGED_SEARCH));
    EXPECT_EQ(pxFollow->GetFollowState(), Vesk_Behaviour_BTA_FollowActor::WAITING);
    EXPECT_FALSE(pxFollow->IsFinished());
}

// A target that moved 1 unit or more is searched for again, but only after more than a second in
// the state. Here the limit itself counts, since the row with 1.0 expects a new search.
TEST_F(FollowActorTest, ApproachingATargetThatMovedAUnitAfterASecondSearchesAgain)
{
    struct Case
    {
        f32 fMove;
        bool bSearchAgain;
    } axCases[] = {{1.0f, true}, {0.9f, false}, {3.0f, true}};
    for (const Case& xCase : axCases)
    {
        Script() = MovementScript();
        // The first search is ready at once and brings the node to MOVING_TOWARDS. Later ones stay
        // at work, so a second search holds the node in INTO_MOVING_TOWARDS, where the test can
        // see it.
        Script().auAsynch = {STATUS_COMPLETE};
        Script().uAsynchDefault = STATUS_WORKING;
        Script().fRouteLength = 20.0f;
        for (Kelto_ServerEntity_Node* pxNode : std::vector<Kelto_ServerEntity_Node*>(m_apxNodes))
            DeleteEntity(pxNode);
        Kelto_ServerEntity_Node* pxTarget = MakeEntityAt(uTARGET, Kelto_Vector_3(20.0f, 0.0f, 0.0f));
        Vesk_Behaviour_BTA_FollowActor* pxFollow = MakeFollow();
        ASSERT_TRUE(pxFollow->Start());
        ASSERT_EQ(pxFollow->GetFollowState(), Vesk_Behaviour_BTA_FollowActor::MOVING_TOWARDS);
        ASSERT_EQ(Script().axAsynchTo.size(), 1u);
        // The hint is a tenth of the way left, at most 1.
        ASSERT_FALSE(Script().afSpeedHints.empty());
        // A tenth of the route length of 20 would be 2, so the cap of 1 applies.
        EXPECT_FLOAT_EQ(Script().afSpeedHints[0], 1.0f);
        pxTarget->SetPosition(Kelto_Vector_3(20.0f, 0.0f, xCase.fMove));
        // Not before more than a second in the state.
        MoveFrames(pxFollow, 4, 0.25f);
        EXPECT_EQ(Script().axAsynchTo.size(), 1u) << xCase.fMove;
        pxFollow->DoPerFrameUpdate(0.25f);
        EXPECT_EQ(Script().axAsynchTo.size(), xCase.bSearchAgain ? 2u : 1u) << xCase.fMove;
        EXPECT_EQ(pxFollow->GetFollowState(), xCase.bSearchAgain ? Vesk_Behaviour_BTA_FollowActor::INTO_MOVING_TOWARDS
                                                                 : Vesk_Behaviour_BTA_FollowActor::MOVING_TOWARDS)
            << xCase.fMove;
        EXPECT_FALSE(pxFollow->IsFinished());
        pxFollow->Stop();
    }
}

TEST_F(FollowActorTest, ALoadedNodeWaitsOnWithItsSavedTimer)
{
    Vesk_Behaviour_BTA_FollowActor* pxFollow = StartWaiting();
    // 1.5 seconds pass, less than the shortest wait of 5, so the node is still waiting when it is
    // saved.
    MoveFrames(pxFollow, 3, 0.5f);
    const f32 fLeft = pxFollow->GetStateTimer();
    auto* pxLoaded = static_cast<Vesk_Behaviour_BTA_FollowActor*>(SaveAndLoad(pxFollow));
    ASSERT_NE(pxLoaded, nullptr);
    EXPECT_EQ(pxLoaded->GetFollowState(), Vesk_Behaviour_BTA_FollowActor::WAITING);
    // The time left is what is saved. Drawing a new wait on loading would make this differ.
    EXPECT_FLOAT_EQ(pxLoaded->GetStateTimer(), fLeft);
    // The cast passes a plain value. EXPECT_EQ takes its arguments by reference, and binding one
    // to the static constexpr member could need a separate definition of it before C++17.
    EXPECT_EQ(pxLoaded->GetTargetGUID(), static_cast<u32>(uTARGET));
    EXPECT_FLOAT_EQ(pxLoaded->GetInnerRadiusSq(), 25.0f);
    EXPECT_NE(pxLoaded->GetMovementChild(), nullptr);
    pxLoaded->DoPerFrameUpdate(0.5f);
    EXPECT_FLOAT_EQ(pxLoaded->GetStateTimer(), fLeft - 0.5f);
    EXPECT_FALSE(pxLoaded->IsFinished());
}

// Swapped radii raise a report from SetRadii but do not stop the node, which starts and updates
// without failing.
TEST_F(FollowActorTest, AnInnerRadiusAboveTheOuterIsReportedAndRuns)
{
    // Has to exist before Start, because the report is raised while the node starts.
    Kelto_TestAssertCapture xReports;
    MakeEntityAt(uTARGET, Kelto_Vector_3(7.5f, 0.0f, 0.0f));
    m_pxBrain->m_xRefused.insert(Kelto_Navigation::FUNCTOR_TYPE_RANGED_SEARCH);
    Vesk_Behaviour_BTA_FollowActor* pxFollow = MakeFollow(10.0f, 5.0f);
    EXPECT_TRUE(pxFollow->Start());
    EXPECT_TRUE(xReports.Has("Vesk_Behaviour_BTA_FollowActor::SetRadii - bad radii values"));
    // The half-width keeps the sign of outer minus inner: 0.5 for radii 5 and 10, -0.5 for 10 and
    // 5.
    EXPECT_FLOAT_EQ(pxFollow->GetBandHalfWidth(), -0.5f);
    EXPECT_FALSE(pxFollow->IsFinished());
    pxFollow->DoPerFrameUpdate(0.1f);
    EXPECT_FALSE(pxFollow->HasFailed());
}

// Drifting needs both functors. In the second round the ranged search is granted and the path find
// refused, so the node must also give back what it already holds.
TEST_F(FollowActorTest, DriftingWithoutASearchFunctorWaitsInstead)
{
    for (u32 uRefused : {static_cast<u32>(Kelto_Navigation::FUNCTOR_TYPE_RANGED_SEARCH),
                         static_cast<u32>(Kelto_Navigation::FUNCTOR_TYPE_PROXIMITY_PATH_FIND)})
    {
        Script() = MovementScript();
        for (Kelto_ServerEntity_Node* pxNode : std::vector<Kelto_ServerEntity_Node*>(m_apxNodes))
            DeleteEntity(pxNode);
        InstallLine();
        MakeEntityAt(uTARGET, Kelto_Vector_3(4.0f, 0.0f, 7.5f));
        // Assigned rather than inserted, so that the second round does not still refuse the
        // functor of the first.
        m_pxBrain->m_xRefused = {uRefused};
        // Read before the node is built and compared before Stop, so the functors must be returned
        // when the drift is given up and not merely on cleanup.
        const s32 iOut = m_pxBrain->m_uOut;
        Vesk_Behaviour_BTA_FollowActor* pxFollow = MakeFollow();
        ASSERT_TRUE(pxFollow->Start());
        EXPECT_EQ(pxFollow->GetFollowState(), Vesk_Behaviour_BTA_FollowActor::WAITING) << uRefused;
        EXPECT_FALSE(pxFollow->IsFinished());
        EXPECT_TRUE(Script().apxFindPathSearches.empty());
        // Every functor taken went back.
        EXPECT_EQ(m_pxBrain->m_uOut, iOut) << uRefused;
        pxFollow->Stop();
    }
}

// ---------------------------------------------------------------------------
// Under a brain whose type-5 child is no movement

TEST_F(MoveActionFixture, AChildThatIsNoMovementFailsTheWalkingNodes)
{
    // The brain hands out a child that is no movement, so none of the three nodes has anything to
    // walk with. Each must refuse to start, and end finished and failed.
    m_pxBrain->m_iChild = MoveActionBrain::CHILD_NOT_A_MOVEMENT;
    MakeEntityAt(8801, Kelto_Vector_3(20.0f, 0.0f, 0.0f));
    auto* pxTo = MakeParams<Vesk_BehaviourParams_BTA_MoveTo>(VESK_BT_TYPE_BTA_MOVE_TO);
    pxTo->m_xPosition = Constant(Kelto_Any_Type(Kelto_Vector_3(5.0f, 0.0f, 0.0f)));
    auto* pxAway = MakeParams<Vesk_BehaviourParams_BTA_MoveAwayFrom>(VESK_BT_TYPE_BTA_MOVE_AWAY_FROM);
    pxAway->m_xPosition = Constant(Kelto_Any_Type(Kelto_Vector_3(5.0f, 0.0f, 0.0f)));
    pxAway->m_xDistance = Constant(Kelto_Any_Type(3.0f));
    auto* pxFollow = MakeParams<Vesk_BehaviourParams_BTA_FollowActor>(VESK_BT_TYPE_BTA_FOLLOW_ACTOR);
    pxFollow->m_xTarget = Constant(Kelto_Any_Type(Kelto_Any_Object(8801, 2)));
    pxFollow->m_xInnerRadius = Constant(Kelto_Any_Type(5.0f));
    pxFollow->m_xOuterRadius = Constant(Kelto_Any_Type(10.0f));
    // The nodes are handled through their base class, so one loop covers all three.
    for (Vesk_BehaviourParams* pxParams : std::vector<Vesk_BehaviourParams*>{pxTo, pxAway, pxFollow})
    {
        Vesk_Behaviour* pxNode = BuildNode<Vesk_Behaviour>(pxParams);
        EXPECT_FALSE(pxNode->Start()) << pxParams->GetName();
        EXPECT_TRUE(pxNode->IsFinished()) << pxParams->GetName();
        EXPECT_TRUE(pxNode->HasFailed()) << pxParams->GetName();
        EXPECT_EQ(pxNode->FindChildWithType(VESK_BEHAVIOUR_TYPE_MOVEMENT, false), nullptr) << pxParams->GetName();
        // Updates and Stop on a node that failed its start must cope with the missing movement
        // child.
        pxNode->DoPerFrameUpdate(0.1f);
        pxNode->DoUpdate(0.1f);
        pxNode->Stop();
    }
}

// ---------------------------------------------------------------------------
// Saved blocks of every walking and location action

TEST_F(MoveActionFixture, ABlockOfALaterVersionIsRefusedWithTheClassesReport)
{
    // uNewest is the version each class writes today. Whoever raises a class's version must raise
    // it here as well, or the comparison with the written block fails.
    struct Case
    {
        u32 uType;
        const char* szClass;
        u32 uNewest;
    } axCases[] = {
        {VESK_BT_TYPE_BTA_MOVE_TO, "Vesk_Behaviour_BTA_MoveTo", 6},
        {VESK_BT_TYPE_BTA_MOVE_AWAY_FROM, "Vesk_Behaviour_BTA_MoveAwayFrom", 1},
        {VESK_BT_TYPE_BTA_FOLLOW_ACTOR, "Vesk_Behaviour_BTA_FollowActor", 2},
        {VESK_BT_TYPE_BTA_USE_COVERPOINT, "Vesk_Behaviour_BTA_UseCoverpoint", 0},
        {VESK_BT_TYPE_BTA_USE_GUARD_ZONE, "Vesk_Behaviour_BTA_UseGuardZone", 2},
        {VESK_BT_TYPE_BTA_WANDER, "Vesk_Behaviour_BTA_Wander", 2},
    };
    for (const Case& xCase : axCases)
    {
        Vesk_Behaviour* pxNode = m_pxBrain->CreateBehaviour(xCase.uType);
        ASSERT_NE(pxNode, nullptr) << xCase.szClass;
        Kelto_Chunk_Memory_Stream xOut(64, true);
        pxNode->WriteToChunkStream(xOut);
        std::vector<u8> auc(xOut.GetBuffer(), xOut.GetBuffer() + xOut.GetPosition());
        u32 uVersion = 0;
        // A block begins with its version in four bytes, which is why the test can read it here
        // and overwrite it below without knowing the rest of the layout.
        std::memcpy(&uVersion, auc.data(), 4);
        EXPECT_EQ(uVersion, xCase.uNewest) << xCase.szClass;
        // The block as written reads back whole.
        {
            Vesk_Behaviour* pxCopy = m_pxBrain->CreateBehaviour(xCase.uType);
            Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(auc.size()), static_cast<const void*>(auc.data()));
            EXPECT_TRUE(pxCopy->ReadFromChunkStream(xIn)) << xCase.szClass;
            // Nothing left over means that the reader takes exactly as many bytes as the writer
            // put out. A field added to only one of them would show up here or in the read.
            EXPECT_EQ(xIn.GetBytesLeft(), 0u) << xCase.szClass;
            m_pxBrain->DestroyBehaviour(pxCopy);
        }
        // Only the version changes, the data behind it stays valid, so the refusal can come from
        // nothing but the version check. For Move To this writes 7, and the expected report ends
        // in "(7)".
        uVersion = xCase.uNewest + 1;
        std::memcpy(auc.data(), &uVersion, 4);
        // Created after the good read, so it captures only what the refused one reports.
        Kelto_TestAssertCapture xReports;
        Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(auc.size()), static_cast<const void*>(auc.data()));
        EXPECT_FALSE(pxNode->ReadFromChunkStream(xIn)) << xCase.szClass;
        EXPECT_TRUE(xReports.Has(std::string(xCase.szClass) + "::ReadFromChunkStream - unhandled chunk version (" +
                                 std::to_string(xCase.uNewest + 1) + ")"))
            << xCase.szClass;
        m_pxBrain->DestroyBehaviour(pxNode);
    }
}

// The same check for the parameter classes, whose versions are counted apart from those of the
// nodes: Move To is at 6 for the node and at 4 for its parameters.
TEST_F(MoveActionFixture, ParametersReadBackAsWrittenAndRefuseALaterVersion)
{
    struct Case
    {
        u32 uType;
        const char* szClass;
        u32 uNewest;
    } axCases[] = {
        {VESK_BT_TYPE_BTA_MOVE_TO, "Vesk_BehaviourParams_BTA_MoveTo", 4},
        {VESK_BT_TYPE_BTA_MOVE_AWAY_FROM, "Vesk_BehaviourParams_BTA_MoveAwayFrom", 1},
        {VESK_BT_TYPE_BTA_FOLLOW_ACTOR, "Vesk_BehaviourParams_BTA_FollowActor", 1},
        {VESK_BT_TYPE_BTA_USE_COVERPOINT, "Vesk_BehaviourParams_BTA_UseCoverpoint", 0},
        {VESK_BT_TYPE_BTA_USE_GUARD_ZONE, "Vesk_BehaviourParams_BTA_UseGuardZone", 1},
        {VESK_BT_TYPE_BTA_WANDER, "Vesk_BehaviourParams_BTA_Wander", 3},
    };
    for (const Case& xCase : axCases)
    {
        Vesk_BehaviourParams* pxParams = Vesk_BehaviourParams::Create(xCase.uType, xCase.uType);
        ASSERT_NE(pxParams, nullptr) << xCase.szClass;
        Kelto_Chunk_Memory_Stream xOut(64, true);
        pxParams->WriteToChunkStream(xOut);
        std::vector<u8> auc(xOut.GetBuffer(), xOut.GetBuffer() + xOut.GetPosition());
        Vesk_BehaviourParams* pxCopy = Vesk_BehaviourParams::Create(xCase.uType, xCase.uType);
        {
            Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(auc.size()), static_cast<const void*>(auc.data()));
            EXPECT_TRUE(pxCopy->ReadFromChunkStream(xIn)) << xCase.szClass;
            EXPECT_EQ(xIn.GetBytesLeft(), 0u) << xCase.szClass;
            Kelto_Chunk_Memory_Stream xAgain(64, true);
            pxCopy->WriteToChunkStream(xAgain);
            // Writing the copy again and comparing bytes covers every saved field without naming
            // any: a value lost or altered in reading would change the second block.
            EXPECT_EQ(std::vector<u8>(xAgain.GetBuffer(), xAgain.GetBuffer() + xAgain.GetPosition()), auc) << xCase.szClass;
        }
        const u32 uLater = xCase.uNewest + 1;
        std::memcpy(auc.data(), &uLater, 4);
        Kelto_TestAssertCapture xReports;
        Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(auc.size()), static_cast<const void*>(auc.data()));
        EXPECT_FALSE(pxCopy->ReadFromChunkStream(xIn)) << xCase.szClass;
        EXPECT_TRUE(xReports.Has(std::string(xCase.szClass) + "::ReadFromChunkStream - unhandled chunk version (" +
                                 std::to_string(uLater) + ")"))
            << xCase.szClass;
        // The test owns both parameter objects and deletes them itself, whereas the nodes above go
        // back through the brain's DestroyBehaviour.
        delete pxCopy;
        delete pxParams;
    }
}
