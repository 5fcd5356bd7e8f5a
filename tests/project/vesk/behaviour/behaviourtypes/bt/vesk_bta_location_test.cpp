/*
 * Tests the actions that use a cover point and guard a zone, against real location entities read
 * from hand-written byte blocks. The fixture makes and owns the locations, and the actions find
 * them by GUID, so a location has to exist before its action starts. The cover tests step
 * DoPerFrameUpdate and follow the action through waiting, choosing, stepping out and its velocity
 * requests. The guard tests step DoUpdate in quarter seconds and follow the search, the walk and
 * the wait at a point, with Script() steering and counting the walks and the points' occupied
 * state showing whether they were given back.
 */
#include <gtest/gtest.h>

#include <map>

#include "kelto/independent/core/maths/kelto_compressedquat.h"
#include "kelto/independent/entity/locations/guardzone/kelto_servernode_guardzone.h"
#include "kelto/independent/entity/locations/orientednode/coverpointnode/kelto_servernode_coverpoint.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_usecoverpoint.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_useguardzone.h"
#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_behaviour_bta_usecoverpoint.h"
#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_behaviour_bta_useguardzone.h"
#include "support/kelto_test_bytes.h"
#include "tests/kelto/independent/entity/locations/kelto_node_test_support.h"
#include "tests/project/vesk/behaviour/behaviourtypes/bt/vesk_bta_movement_test_support.h"

using namespace vesk_bta_move_test;

namespace
{
class LocationActionTest : public MoveActionFixture
{
protected:
    // The fixture owns its locations, so they are shut down and deleted here, before the base
    // class takes down the rest.
    void TearDown() override
    {
        for (Kelto_Entity_Server* pxEntity : m_apxLocations)
        {
            pxEntity->PreDestructionShutdown();
            delete pxEntity;
        }
        m_apxLocations.clear();
        MoveActionFixture::TearDown();
    }
    // An enabled cover point read from its version-12 block, facing +z, with emerge points.
    Kelto_ServerNode_Coverpoint* MakeCoverpoint(u32 uGuid, const Kelto_Vector_3& xPosition,
                                                const std::vector<Kelto_Vector_3>& axEmerge, bool bCanPopUp)
    {
        Kelto_TestBytes b;
        b.U32(12);
        kelto_node_test::OrientedPart(b, Kelto_CompressedQuatF(Kelto_Maths::IdentityQuat).GetBits(), 0x2001,
                                      {xPosition.x, xPosition.y, xPosition.z});
        // The last word packs the number of emerge points above the pop-up bit, under a high half
        // that is all ones. Two points with popping up give 0xFFFF0005, without it 0xFFFF0004.
        b.F32(90.0f).F32(0.0f).F32(40.0f).U32(0xFFFF0000u | (static_cast<u32>(axEmerge.size()) << 1) | (bCanPopUp ? 1u : 0u));
        // One byte per emerge point comes first for all points together; only then do the point
        // records follow. Mixing the two loops would shift everything behind the first byte.
        for (size_t u = 0; u < axEmerge.size(); ++u)
            b.U8(0);
        // A record is twelve values of four bytes, 48 in all: the position, three zeros, two more
        // floats and four integers.
        for (const Kelto_Vector_3& x : axEmerge)
            b.F32(x.x).F32(x.y).F32(x.z).F32(0).F32(0).F32(0).F32(90.0f).F32(60.0f).U32(4).U32(8).U32(4).U32(8);
        Kelto_ServerNode_Coverpoint* pxCover = new Kelto_ServerNode_Coverpoint(uGuid);
        // Helpers that return a value have to use EXPECT, because ASSERT returns without one.
        // After a failure here the helper therefore carries on and still hands out the entity.
        EXPECT_EQ(kelto_node_test::ReadInto(*pxCover, b.Get()), 0u);
        m_apxLocations.push_back(pxCover);
        // The action's parameters carry only the GUID, so the lookup must work before any action
        // can use the point.
        EXPECT_EQ(Kelto_ServerNode_Coverpoint::FindCoverpoint(uGuid), pxCover);
        return pxCover;
    }
    // An active, enabled, free guard point.
    Kelto_ServerEntity_Node* MakeGuardPoint(u32 uGuid, const Kelto_Vector_3& xPosition)
    {
        Kelto_TestBytes b;
        kelto_node_test::NodePart(b, 3, 0x2001, {xPosition.x, xPosition.y, xPosition.z});
        Kelto_ServerEntity_Node* pxPoint = new Kelto_ServerEntity_Node(uGuid);
        EXPECT_EQ(kelto_node_test::ReadInto(*pxPoint, b.Get()), 0u);
        // Registered as soon as it is read, so TearDown deletes it even if the check below fails.
        m_apxLocations.push_back(pxPoint);
        EXPECT_TRUE(pxPoint->IsFree());
        return pxPoint;
    }
    Kelto_ServerNode_GuardZone* MakeGuardZone(u32 uGuid, const std::vector<u32>& auPoints)
    {
        Kelto_TestBytes b;
        b.S32(0);
        kelto_node_test::NodePart(b, 3, 0x2001);
        // The zone lists its points by GUID, with their number in front.
        b.S32(static_cast<s32>(auPoints.size()));
        for (u32 u : auPoints)
            b.U32(u);
        b.F32(1.0f);
        Kelto_ServerNode_GuardZone* pxZone = new Kelto_ServerNode_GuardZone(uGuid);
        EXPECT_EQ(kelto_node_test::ReadInto(*pxZone, b.Get()), 0u);
        m_apxLocations.push_back(pxZone);
        return pxZone;
    }
    void DeleteLocation(Kelto_Entity_Server* pxEntity)
    {
        // The pointer has to leave the list before the delete, or TearDown would delete it again.
        // A location is listed once, so it does no harm that the loop goes on after the erase.
        for (size_t u = 0; u < m_apxLocations.size(); ++u)
            if (m_apxLocations[u] == pxEntity)
                m_apxLocations.erase(m_apxLocations.begin() + static_cast<long>(u));
        pxEntity->PreDestructionShutdown();
        delete pxEntity;
    }
    Vesk_Behaviour_BTA_UseCoverpoint* MakeUseCover(u32 uCover, f32 fInCover, f32 fPoppedUp)
    {
        auto* pxParams = MakeParams<Vesk_BehaviourParams_BTA_UseCoverpoint>(VESK_BT_TYPE_BTA_USE_COVERPOINT);
        // The times given here are middle values. The timers in the tests lie within a quarter of
        // them: 4 s gives 3 to 5 s, and 1 s gives 0.75 to 1.25 s.
        pxParams->m_xCoverpoint = Constant(Kelto_Any_Type(Kelto_Any_Object(uCover, 56)));
        pxParams->m_xInCoverTime = Constant(Kelto_Any_Type(fInCover));
        pxParams->m_xPoppedUpTime = Constant(Kelto_Any_Type(fPoppedUp));
        return BuildNode<Vesk_Behaviour_BTA_UseCoverpoint>(pxParams);
    }
    Vesk_Behaviour_BTA_UseGuardZone* MakeUseZone(u32 uZone)
    {
        auto* pxParams = MakeParams<Vesk_BehaviourParams_BTA_UseGuardZone>(VESK_BT_TYPE_BTA_USE_GUARD_ZONE);
        pxParams->m_xGuardZone = Constant(Kelto_Any_Type(Kelto_Any_Object(uZone, 57)));
        return BuildNode<Vesk_Behaviour_BTA_UseGuardZone>(pxParams);
    }
    // Two points of a zone and a node guarding it, started.
    Vesk_Behaviour_BTA_UseGuardZone* GuardTwoPoints()
    {
        // The points are made before the zone that names them, and all three before the guard
        // starts. The GUIDs are fixed, so a test that calls this twice has to delete the old
        // locations first.
        m_pxPointA = MakeGuardPoint(9101, Kelto_Vector_3(4.0f, 0.0f, 0.0f));
        m_pxPointB = MakeGuardPoint(9102, Kelto_Vector_3(0.0f, 0.0f, 4.0f));
        MakeGuardZone(9100, {9101, 9102});
        Vesk_Behaviour_BTA_UseGuardZone* pxGuard = MakeUseZone(9100);
        EXPECT_TRUE(pxGuard->Start());
        return pxGuard;
    }
    static void Ticks(Vesk_Behaviour* pxNode, int iCount)
    {
        // Four ticks make one second. A quarter is exact in binary, so the sums carry no rounding
        // and the tests can tell the tick on a limit from the one after it.
        for (int i = 0; i < iCount; ++i)
            pxNode->DoUpdate(0.25f);
    }
    Kelto_ServerEntity_Node* PointOf(const Vesk_Behaviour_BTA_UseGuardZone* pxGuard) const
    {
        // The GUID is looked up afresh at each call, so the result follows the guard to a new
        // point. Keep the returned pointer to check on the old one.
        return Kelto_ServerEntity_Node::FindByGUID(pxGuard->GetGuardPointGUID());
    }
    bool LastVelocityIsTheStop() const
    {
        // back() must not be called on an empty list; with no request made, there was no stop
        // either.
        if (m_pxBrain->m_axVelocities.empty())
            return false;
        const VelocityRequest& x = m_pxBrain->m_axVelocities.back();
        return x.xVelocity == Kelto_Vector_3(0.0f, 0.0f, 0.0f) && x.xRequest.m_uPriority == 5 && !x.xRequest.IsImmediate();
    }

    // This list owns the entities. The two point pointers below only refer to them, and dangle
    // after DeleteLocation until GuardTwoPoints sets them again.
    std::vector<Kelto_Entity_Server*> m_apxLocations;
    Kelto_ServerEntity_Node* m_pxPointA = nullptr;
    Kelto_ServerEntity_Node* m_pxPointB = nullptr;
};
} // namespace

// ---------------------------------------------------------------------------
// Use Coverpoint

TEST_F(LocationActionTest, EmergePointsAndPoppingUpAreChosenAlike)
{
    for (bool bCanPopUp : {true, false})
    {
        // Both cover points stay alive until TearDown, so the two passes need different GUIDs.
        MakeCoverpoint(bCanPopUp ? 9001 : 9002, Kelto_Vector_3(0, 0, 0),
                       {Kelto_Vector_3(2.0f, 0.0f, 0.0f), Kelto_Vector_3(-2.0f, 0.0f, 0.0f)}, bCanPopUp);
        Vesk_Behaviour_BTA_UseCoverpoint* pxCover = MakeUseCover(bCanPopUp ? 9001 : 9002, 4.0f, 2.0f);
        ASSERT_TRUE(pxCover->Start());
        std::map<int, int> xSeen;
        const int iChoices = 3000;
        for (int i = 0; i < iChoices; ++i)
        {
            // Forcing the choosing state makes the action pick at once, with no waiting between
            // picks. By the time the call returns, it has already moved on to the state it picked.
            pxCover->SwitchToState(Vesk_Behaviour_BTA_UseCoverpoint::CHOOSE_EMERGE);
            ASSERT_FALSE(pxCover->IsFinished());
            const u32 uState = pxCover->GetCoverState();
            ASSERT_TRUE(uState == Vesk_Behaviour_BTA_UseCoverpoint::POPPED_UP ||
                        uState == Vesk_Behaviour_BTA_UseCoverpoint::MOVING_TO_EMERGE);
            // Popping up is counted under -1, which cannot clash with an emerge point's index.
            ++xSeen[uState == Vesk_Behaviour_BTA_UseCoverpoint::POPPED_UP ? -1 : static_cast<int>(pxCover->GetEmergePoint())];
        }
        // Popping up weighs as much as one emerge point: with two points that is a third each, and
        // without popping up a half each.
        const double dShare = bCanPopUp ? 1.0 / 3.0 : 0.5;
        // count() leaves the map alone, whereas xSeen[-1] would insert the very key being asked
        // about.
        EXPECT_EQ(xSeen.count(-1) != 0, bCanPopUp);
        for (int iChoice : {0, 1})
        {
            // Of 3000 picks a share of a half means 1500, give or take 120. The standard deviation
            // is about 27, so chance alone will hardly fail this.
            EXPECT_NEAR(xSeen[iChoice] / static_cast<double>(iChoices), dShare, 0.04) << bCanPopUp;
        }
        if (bCanPopUp)
        {
            EXPECT_NEAR(xSeen[-1] / static_cast<double>(iChoices), dShare, 0.04);
        }
        pxCover->Stop();
    }
}

TEST_F(LocationActionTest, ACoverPointWithNothingToOfferEndsWhenTheFirstWaitInCoverIsOver)
{
    MakeCoverpoint(9003, Kelto_Vector_3(0, 0, 0), {}, false);
    // The wait is drawn anew at each start, so several runs try different lengths.
    for (int iRun = 0; iRun < 5; ++iRun)
    {
        Vesk_Behaviour_BTA_UseCoverpoint* pxCover = MakeUseCover(9003, 4.0f, 2.0f);
        ASSERT_TRUE(pxCover->Start());
        const f32 fWait = pxCover->GetTimer();
        EXPECT_GE(fWait, 3.0f);
        EXPECT_LE(fWait, 5.0f);
        // Frames until the timer is at or just above 0, then one that takes it below.
        const int iFrames = static_cast<int>(std::floor(fWait / 0.125f));
        // A wait of 4.3 s gives 34 frames, or 4.25 s, which leaves 0.05 s and an unfinished
        // action. The 35th frame takes the timer below zero and ends it.
        for (int i = 0; i < iFrames; ++i)
            pxCover->DoPerFrameUpdate(0.125f);
        EXPECT_FALSE(pxCover->IsFinished()) << fWait;
        pxCover->DoPerFrameUpdate(0.125f);
        EXPECT_TRUE(pxCover->IsFinished()) << fWait;
        EXPECT_FALSE(pxCover->HasFailed());
        pxCover->Stop();
    }
}

TEST_F(LocationActionTest, SteppingOutArrivesWithinATenthOfAMetreOrAfterTwoSeconds)
{
    MakeCoverpoint(9004, Kelto_Vector_3(0, 0, 0), {Kelto_Vector_3(3.0f, 0.0f, 0.0f)}, false);
    for (bool bReach : {false, true})
    {
        // Both runs start at the cover point, 3 m from the emerge point, with no velocity requests
        // left over.
        m_xMover.m_xPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
        m_pxBrain->m_axVelocities.clear();
        Vesk_Behaviour_BTA_UseCoverpoint* pxCover = MakeUseCover(9004, 0.0f, 1.0f);
        ASSERT_TRUE(pxCover->Start());
        // No time in cover: out at the first frame, to the only emerge point.
        pxCover->DoPerFrameUpdate(0.25f);
        ASSERT_EQ(pxCover->GetCoverState(), Vesk_Behaviour_BTA_UseCoverpoint::MOVING_TO_EMERGE);
        // Eight frames are exactly 2 s, and the action must still be stepping out after the last
        // of them; the ninth, at 2.25 s, is past the limit.
        for (int i = 0; i < 8; ++i)
        {
            pxCover->DoPerFrameUpdate(0.25f);
            ASSERT_EQ(pxCover->GetCoverState(), Vesk_Behaviour_BTA_UseCoverpoint::MOVING_TO_EMERGE) << i;
            const VelocityRequest& x = m_pxBrain->m_axVelocities.back();
            // The emerge point lies along +x, so the request is the full speed of 5 in that
            // direction.
            EXPECT_EQ(x.xVelocity, Kelto_Vector_3(5.0f, 0.0f, 0.0f));
            EXPECT_EQ(x.xRequest.m_uPriority, 5u);
            EXPECT_FALSE(x.xRequest.IsImmediate());
            // The mover is put 0.05 m from the emerge point after the sixth frame. The next frame
            // then arrives at 1.75 s, before the time limit could be the cause.
            if (bReach && i == 5)
            {
                m_xMover.m_xPosition = Kelto_Vector_3(2.95f, 0.0f, 0.0f);
                break;
            }
        }
        pxCover->DoPerFrameUpdate(0.25f);
        // Arrived (at 2.25 s, or within 0.1 m): the step ends with the stop request.
        EXPECT_EQ(pxCover->GetCoverState(), Vesk_Behaviour_BTA_UseCoverpoint::IN_EMERGE) << bReach;
        EXPECT_TRUE(LastVelocityIsTheStop()) << bReach;
        const f32 fOut = pxCover->GetTimer();
        EXPECT_GE(fOut, 0.75f);
        EXPECT_LE(fOut, 1.25f);
        pxCover->Stop();
        // After Stop the latest request must still be the stop, so that the mover is not left with
        // the walking velocity.
        EXPECT_TRUE(LastVelocityIsTheStop());
    }
}

TEST_F(LocationActionTest, ACoverPointThatVanishesEndsTheNodeSucceeded)
{
    Kelto_ServerNode_Coverpoint* pxPoint = MakeCoverpoint(9005, Kelto_Vector_3(0, 0, 0), {Kelto_Vector_3(1, 0, 0)}, true);
    Vesk_Behaviour_BTA_UseCoverpoint* pxCover = MakeUseCover(9005, 10.0f, 1.0f);
    ASSERT_TRUE(pxCover->Start());
    // The wait in cover is set to 10 s and cannot run out in two frames of 0.1 s, so only the
    // deletion can end the action.
    pxCover->DoPerFrameUpdate(0.1f);
    EXPECT_FALSE(pxCover->IsFinished());
    DeleteLocation(pxPoint);
    pxCover->DoPerFrameUpdate(0.1f);
    EXPECT_TRUE(pxCover->IsFinished());
    EXPECT_FALSE(pxCover->HasFailed());

    // Parameters that do not resolve refuse the start, without an end.
    auto* pxParams = MakeParams<Vesk_BehaviourParams_BTA_UseCoverpoint>(VESK_BT_TYPE_BTA_USE_COVERPOINT);
    pxParams->m_xCoverpoint = Constant(Kelto_Any_Type(Kelto_Any_Object(9005, 56)));
    pxParams->m_xInCoverTime = Unresolved();
    auto* pxUnresolved = BuildNode<Vesk_Behaviour_BTA_UseCoverpoint>(pxParams);
    // The refusal differs from the end above: the cover point that vanished finished the action,
    // while an unresolved time leaves it unfinished.
    EXPECT_FALSE(pxUnresolved->Activate());
    EXPECT_FALSE(pxUnresolved->IsFinished());
}

// ---------------------------------------------------------------------------
// Use Guard Zone

TEST_F(LocationActionTest, AStartedGuardLooksForAFreePointOnceASecond)
{
    Vesk_Behaviour_BTA_UseGuardZone* pxGuard = GuardTwoPoints();
    EXPECT_EQ(pxGuard->GetGuardState(), Vesk_Behaviour_BTA_UseGuardZone::WAITING_FOR_GUARD_POINT);
    EXPECT_EQ(pxGuard->GetGuardZoneGUID(), 9100u);
    // Four ticks reach exactly one second, which is not yet enough; the fifth goes past it and
    // starts the search.
    Ticks(pxGuard, 4);
    EXPECT_EQ(pxGuard->GetGuardState(), Vesk_Behaviour_BTA_UseGuardZone::WAITING_FOR_GUARD_POINT);
    EXPECT_EQ(Script().iMade, 0);
    Ticks(pxGuard, 1);
    ASSERT_EQ(pxGuard->GetGuardState(), Vesk_Behaviour_BTA_UseGuardZone::MOVING_TO_GUARD_POINT);
    // Either point may be chosen, so the test asks the guard which one it took.
    Kelto_ServerEntity_Node* pxPoint = PointOf(pxGuard);
    ASSERT_NE(pxPoint, nullptr);
    // The point is occupied from the moment the guard sets out, not only on arrival, so no other
    // guard can pick it meanwhile.
    EXPECT_TRUE(pxPoint->IsOccupied());
    ASSERT_EQ(Script().axFindTo.size(), 1u);
    EXPECT_EQ(Script().axFindTo[0], pxPoint->GetPosition());
    EXPECT_EQ(Script().iStartWalks, 1);

    // Arrived: it keeps the point, and after five seconds moves on to the other one.
    ChildOf(pxGuard)->EndWalk(false);
    // EndWalk(false) ends the walk without failure, and the guard notices at its next tick. The
    // movement child is then gone, but the point stays taken.
    Ticks(pxGuard, 1);
    EXPECT_EQ(pxGuard->GetGuardState(), Vesk_Behaviour_BTA_UseGuardZone::WAITING_AT_GUARD_POINT);
    EXPECT_TRUE(pxPoint->IsOccupied());
    EXPECT_EQ(ChildOf(pxGuard), nullptr);
    // Twenty ticks are exactly 5 s and the guard still stands there; one more tick takes it over
    // the limit.
    Ticks(pxGuard, 20);
    EXPECT_EQ(pxGuard->GetGuardState(), Vesk_Behaviour_BTA_UseGuardZone::WAITING_AT_GUARD_POINT);
    Ticks(pxGuard, 1);
    ASSERT_EQ(pxGuard->GetGuardState(), Vesk_Behaviour_BTA_UseGuardZone::MOVING_TO_GUARD_POINT);
    EXPECT_FALSE(pxPoint->IsOccupied());
    // The old point is free again by now, yet the guard must not choose it a second time in a row.
    EXPECT_NE(PointOf(pxGuard), pxPoint);
    EXPECT_TRUE(PointOf(pxGuard)->IsOccupied());
}

TEST_F(LocationActionTest, WithEveryPointTakenTheGuardWaitsAndRetries)
{
    Vesk_Behaviour_BTA_UseGuardZone* pxGuard = GuardTwoPoints();
    // The points are taken after the guard starts but before its first search at 1.25 s.
    m_pxPointA->SetOccupied(true);
    m_pxPointB->SetOccupied(true);
    Ticks(pxGuard, 9);
    EXPECT_EQ(pxGuard->GetGuardState(), Vesk_Behaviour_BTA_UseGuardZone::WAITING_FOR_GUARD_POINT);
    // The tries came at 1.25 and 2.25 s: a point freed now is seen at the next, 3.25 s.
    m_pxPointB->SetOccupied(false);
    // Nine ticks have passed, so these three lead to 3.0 s, still short of the next try; the
    // single tick after them reaches 3.25 s.
    Ticks(pxGuard, 3);
    EXPECT_EQ(pxGuard->GetGuardState(), Vesk_Behaviour_BTA_UseGuardZone::WAITING_FOR_GUARD_POINT);
    Ticks(pxGuard, 1);
    EXPECT_EQ(pxGuard->GetGuardState(), Vesk_Behaviour_BTA_UseGuardZone::MOVING_TO_GUARD_POINT);
    EXPECT_EQ(PointOf(pxGuard), m_pxPointB);
}

TEST_F(LocationActionTest, EveryWayOutButArrivalFreesThePoint)
{
    enum
    {
        STOPPED_AT_POINT,
        WALK_FAILED,
        WALK_LOST,
        NO_ROUTE,
    };
    for (int iCase : {STOPPED_AT_POINT, WALK_FAILED, WALK_LOST, NO_ROUTE})
    {
        // The script is reset for each case, so that settings and counts from the last one do not
        // carry over.
        Script() = MovementScript();
        Script().bFindPathTo = iCase != NO_ROUTE;
        // The loop runs over a copy, because DeleteLocation erases from m_apxLocations and would
        // invalidate its iterators.
        for (Kelto_Entity_Server* pxEntity : std::vector<Kelto_Entity_Server*>(m_apxLocations))
            DeleteLocation(pxEntity);
        Vesk_Behaviour_BTA_UseGuardZone* pxGuard = GuardTwoPoints();
        // Five ticks bring the guard to its first search, where it either sets out or, with no
        // route, gives the point back.
        Ticks(pxGuard, 5);
        if (iCase == NO_ROUTE)
        {
            // The point went back at once, and the node waits for another.
            EXPECT_EQ(pxGuard->GetGuardState(), Vesk_Behaviour_BTA_UseGuardZone::WAITING_FOR_GUARD_POINT);
            EXPECT_TRUE(m_pxPointA->IsFree() && m_pxPointB->IsFree());
            EXPECT_EQ(ChildOf(pxGuard), nullptr);
            pxGuard->Stop();
            continue;
        }
        Kelto_ServerEntity_Node* pxPoint = PointOf(pxGuard);
        ASSERT_NE(pxPoint, nullptr) << iCase;
        if (iCase == STOPPED_AT_POINT)
        {
            ChildOf(pxGuard)->EndWalk(false);
            Ticks(pxGuard, 1);
            ASSERT_EQ(pxGuard->GetGuardState(), Vesk_Behaviour_BTA_UseGuardZone::WAITING_AT_GUARD_POINT);
            pxGuard->Stop();
            // Stop resets the guard completely: it waits for a zone again, and its zone GUID reads
            // 999 instead of 9100.
            EXPECT_EQ(pxGuard->GetGuardState(), Vesk_Behaviour_BTA_UseGuardZone::WAITING_FOR_GUARD_ZONE);
            EXPECT_EQ(pxGuard->GetGuardZoneGUID(), 999u);
        }
        else
        {
            // The walk either reports failure or disappears from under the guard. Both must lead
            // back to waiting for a point, not to the end of the action.
            if (iCase == WALK_FAILED)
                ChildOf(pxGuard)->EndWalk(true);
            else
                pxGuard->DestroyChildWithType(VESK_BEHAVIOUR_TYPE_MOVEMENT, true, false);
            Ticks(pxGuard, 1);
            EXPECT_EQ(pxGuard->GetGuardState(), Vesk_Behaviour_BTA_UseGuardZone::WAITING_FOR_GUARD_POINT) << iCase;
            EXPECT_EQ(ChildOf(pxGuard), nullptr) << iCase;
        }
        // Free for another guard at once.
        EXPECT_FALSE(pxPoint->IsOccupied()) << iCase;
        // The pointer taken earlier shows that the point itself is free, and 999 shows that the
        // guard has let go of it too.
        EXPECT_EQ(pxGuard->GetGuardPointGUID(), 999u) << iCase;
        pxGuard->Stop();
    }
}

TEST_F(LocationActionTest, AGuardRestoredOnItsWayOccupiesItsPointAgainWithANewWalk)
{
    Vesk_Behaviour_BTA_UseGuardZone* pxGuard = GuardTwoPoints();
    Ticks(pxGuard, 5);
    ASSERT_EQ(pxGuard->GetGuardState(), Vesk_Behaviour_BTA_UseGuardZone::MOVING_TO_GUARD_POINT);
    Kelto_ServerEntity_Node* pxPoint = PointOf(pxGuard);
    ASSERT_NE(pxPoint, nullptr);
    // The level comes back with its points free.
    pxPoint->SetOccupied(false);
    // Read before the load, because loading makes walks of its own.
    const int iMade = Script().iMade;
    auto* pxLoaded = static_cast<Vesk_Behaviour_BTA_UseGuardZone*>(SaveAndLoad(pxGuard));
    ASSERT_NE(pxLoaded, nullptr);
    EXPECT_EQ(pxLoaded->GetGuardState(), Vesk_Behaviour_BTA_UseGuardZone::MOVING_TO_GUARD_POINT);
    EXPECT_EQ(pxLoaded->GetGuardPointGUID(), pxPoint->GetGuid());
    // The flag was cleared above, so the loaded guard must have set it itself.
    EXPECT_TRUE(pxPoint->IsOccupied());
    // The saved walk's copy went, a new one walks.
    EXPECT_EQ(Script().iMade, iMade + 2);
    // Two walks were made during the load but only one child remains. The second path request
    // belongs to the new walk, the first to the guard that was saved.
    EXPECT_EQ(pxLoaded->CountChildren(true), 1u);
    EXPECT_EQ(Script().axFindTo.size(), 2u);
}

TEST_F(LocationActionTest, OldGuardZoneParamsHoldTheZoneAsAConstantObject)
{
    Vesk_BehaviourParams_BTA_Base xBase(VESK_BT_TYPE_BTA_USE_GUARD_ZONE, VESK_BT_TYPE_BTA_USE_GUARD_ZONE);
    Kelto_Chunk_Memory_Stream xBaseOut(64, true);
    xBase.WriteToChunkStream(xBaseOut);
    Kelto_TestBytes b;
    // The old layout is the version word, the base block and a bare GUID. GetPosition() gives the
    // number of bytes written, so the unused rest of the 64-byte buffer stays out.
    b.U32(0).Bytes(std::vector<u8>(xBaseOut.GetBuffer(), xBaseOut.GetBuffer() + xBaseOut.GetPosition())).U32(1234);
    Vesk_BehaviourParams_BTA_UseGuardZone xParams(VESK_BT_TYPE_BTA_USE_GUARD_ZONE, VESK_BT_TYPE_BTA_USE_GUARD_ZONE);
    Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(b.Get().size()), static_cast<const void*>(b.Get().data()));
    ASSERT_TRUE(xParams.ReadFromChunkStream(xIn));
    EXPECT_EQ(xIn.GetBytesLeft(), 0u);
    EXPECT_EQ(xParams.m_xGuardZone.GetSource(), VESK_METAVALUE_SOURCE_CONSTANT);
    Kelto_Any_Object xZone;
    ASSERT_TRUE(xParams.m_xGuardZone.GetValueAny().GetValue(xZone));
    // The stream holds only 1234. The 57 is added by the reader and matches the objects that
    // MakeUseZone builds.
    EXPECT_EQ(xZone, Kelto_Any_Object(1234, 57));
}

TEST_F(LocationActionTest, AGuardUnderAChildThatIsNoMovementFailsAndFreesItsPoint)
{
    // Set before the guard is built, so that the child it makes for its first walk is of the wrong
    // kind.
    m_pxBrain->m_iChild = MoveActionBrain::CHILD_NOT_A_MOVEMENT;
    Vesk_Behaviour_BTA_UseGuardZone* pxGuard = GuardTwoPoints();
    Ticks(pxGuard, 5);
    EXPECT_TRUE(pxGuard->IsFinished());
    EXPECT_TRUE(pxGuard->HasFailed());
    EXPECT_TRUE(m_pxPointA->IsFree() && m_pxPointB->IsFree());
    EXPECT_EQ(pxGuard->FindChildWithType(VESK_BEHAVIOUR_TYPE_MOVEMENT, false), nullptr);
    // Another 1.25 s would be long enough for a new search; a finished guard must not take a point
    // again.
    Ticks(pxGuard, 5);
    EXPECT_TRUE(m_pxPointA->IsFree() && m_pxPointB->IsFree());
}
