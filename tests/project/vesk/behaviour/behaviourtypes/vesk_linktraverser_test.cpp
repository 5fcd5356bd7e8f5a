/*
 * Checks how a route walk switches between its standard and game-scene link traversers, and when
 * each gives a link up or ends it. The helpers lay a route over waypoints 0 to 3, place the owner
 * and start the walk; the tests then step frames by hand and read states, child actors and the
 * brain's recorded requests. The owner moves just when a test writes its position, so progress
 * along the line is entirely under the test's control. Position and look-ahead must be set before
 * the start, because starting already works out a follow point.
 */
#include "project/vesk/behaviour/behaviourtypes/vesk_linktraverser.h"

#include <gtest/gtest.h>

#include "kelto/independent/ai/kelto_ai_gs2lookupdata.h"
#include "support/kelto_test_asserts.h"
#include "tests/project/vesk/behaviour/behaviourtypes/vesk_movement_test_support.h"

using namespace vesk_movement_test;

namespace
{
class LinkTraverserTest : public MovementFixture
{
protected:
    // An owner facing along +x, the line's direction.
    void FaceAlongLine()
    {
        // The columns are side, up and forward. Side is up cross forward, (0, 1, 0) x (1, 0, 0) =
        // (0, 0, -1), which keeps the matrix a proper rotation.
        m_xMover.m_xOrientation.SetColumns(Kelto_Vector_3(0.0f, 0.0f, -1.0f), Kelto_Vector_3(0.0f, 1.0f, 0.0f),
                                           Kelto_Vector_3(1.0f, 0.0f, 0.0f));
    }
    // A walk over the line from its first waypoint, the owner held where it stands.
    Vesk_Behaviour_Movement_Traversal<>* StartStandardWalk(const Kelto_Vector_3& xOwner)
    {
        // Any earlier movement is destroyed by this call, so pointers from a previous walk must
        // not be used afterwards.
        Vesk_Behaviour_Movement_Traversal<>* pxMovement = MakeMovement();
        if (!pxMovement)
            return nullptr;
        UseRoute(*pxMovement, {0, 1, 2, 3});
        m_xMover.m_xPosition = xOwner;
        EXPECT_TRUE(pxMovement->StartTraversingRoute());
        EXPECT_EQ(pxMovement->GetCurrentLinkTraverser(), &pxMovement->GetStandardLinkTraverser());
        return pxMovement;
    }
    // Waypoint 1 a game-scene waypoint whose link on to 2 is a game-scene link, a node on it.
    Kelto_ServerNode_GS2Node* InstallGameSceneLine()
    {
        // The flag list marks waypoint 1, and the second argument marks that waypoint's onward
        // link, the one to 2.
        InstallLine({0, Kelto_AI_NavVertex::FLAG_GAMESCENE}, 1);
        // The guid's low three bytes all differ, so a wrong byte order would show in the message
        // payload checked later.
        Kelto_ServerNode_GS2Node* pxNode =
            static_cast<Kelto_ServerNode_GS2Node*>(Kelto_ServerNode_GS2Node::Create(0x00ABCDEFu));
        // Waypoint 1 stands at x = 4. Graph and node both have to be in place before the lookup
        // data is generated, or the waypoint would have no node to find.
        pxNode->SetPosition(Kelto_Vector_3(4.0f, 0.0f, 0.0f));
        pxNode->SetOrientation(Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f));
        EXPECT_TRUE(Kelto_AI_Navigation_System::GetGS2LookupData().GenerateGS2LookupData());
        EXPECT_EQ(Vesk_LinkTraverser_GS2::FindNodeOnWaypoint(1), pxNode);
        return pxNode;
    }
    // A walk whose current point is the game-scene waypoint.
    Vesk_Behaviour_Movement_Traversal<>* StartGameSceneWalk()
    {
        Vesk_Behaviour_Movement_Traversal<>* pxMovement = MakeMovement();
        if (!pxMovement)
            return nullptr;
        UseRoute(*pxMovement, {0, 1, 2, 3});
        // Moves the walk on to waypoint 1 before it starts, so the first link considered is the
        // game-scene link from 1 to 2.
        pxMovement->SetCurrentPathPoint(pxMovement->GetRefinedRoute().GetHead()->GetNext());
        m_xMover.m_xPosition = Kelto_Vector_3(4.5f, 0.0f, 0.0f);
        EXPECT_TRUE(pxMovement->StartTraversingRoute());
        return pxMovement;
    }
};

void ExpectNearVector(const Kelto_Vector_3& xActual, const Kelto_Vector_3& xExpected, const char* szWhat)
{
    EXPECT_NEAR(xActual.x, xExpected.x, 1e-4f) << szWhat;
    EXPECT_NEAR(xActual.y, xExpected.y, 1e-4f) << szWhat;
    EXPECT_NEAR(xActual.z, xExpected.z, 1e-4f) << szWhat;
}
} // namespace

// Separates three owners that do get stuck from one that does not, with the limit at a reported
// motion of 1: 1.0 counts as trying to walk, 0.99 does not, and an owner that reports no motion is
// treated as trying.
TEST_F(LinkTraverserTest, AnOwnerPressedAgainstAWallIsStuckJustAfterTwoSecondsUnlessItHardlyMoves)
{
    InstallLine();
    struct Case
    {
        const char* szName;
        bool bHasMotion;
        f32 fSpeed;
        bool bStuck;
    } axCases[] = {
        {"walking at 1", true, 1.0f, true},
        {"running", true, 3.0f, true},
        {"no motion reported", false, 0.0f, true},
        {"held by its animation", true, 0.99f, false},
    };
    for (const Case& xCase : axCases)
    {
        m_xMover.m_bHasMotion = xCase.bHasMotion;
        // The motion points along z, across the line, but the position is what counts for
        // progress, and it stays at x = 2 throughout.
        m_xMover.m_xMotion = Kelto_Vector_3(0.0f, 0.0f, xCase.fSpeed);
        Vesk_Behaviour_Movement_Traversal<>* pxMovement = StartStandardWalk(Kelto_Vector_3(2.0f, 0.0f, 0.0f));
        ASSERT_NE(pxMovement, nullptr);
        // The first frame sets the best distance; the next eight make exactly 2 s.
        for (int i = 0; i < 9; ++i)
            pxMovement->PerFrameUpdate(0.25f);
        EXPECT_EQ(pxMovement->GetMovementState(), Vesk_Behaviour_Movement::TRAVERSING_ROUTE) << xCase.szName;
        // A quarter second is exact in binary, so eight frames sum to exactly 2.0 and this proves
        // that the limit itself is not yet stuck.
        EXPECT_FALSE(pxMovement->GetStandardLinkTraverser().IsStuck()) << xCase.szName;
        // One more frame makes 2.25 s and fails the stuck cases. The held owner gets 100 more
        // frames, 25 s, to show that it is not merely late.
        for (int i = 0; i < (xCase.bStuck ? 1 : 100); ++i)
            pxMovement->PerFrameUpdate(0.25f);
        EXPECT_EQ(pxMovement->GetMovementState() == Vesk_Behaviour_Movement::IDLE, xCase.bStuck) << xCase.szName;
        // Being stuck ends the behaviour as finished and failed together; the held owner is
        // neither.
        EXPECT_EQ(pxMovement->HasFailed(), xCase.bStuck) << xCase.szName;
        EXPECT_EQ(pxMovement->IsFinished(), xCase.bStuck) << xCase.szName;
    }
}

TEST_F(LinkTraverserTest, TheStuckTimerRestartsWheneverTheOwnerGetsCloserThanItsBest)
{
    InstallLine();
    m_xMover.m_bHasMotion = true;
    m_xMover.m_xMotion = Kelto_Vector_3(2.0f, 0.0f, 0.0f);
    Vesk_Behaviour_Movement_Traversal<>* pxMovement = StartStandardWalk(Kelto_Vector_3(2.0f, 0.0f, 0.0f));
    ASSERT_NE(pxMovement, nullptr);
    Vesk_LinkTraverser_Standard& rxStandard = pxMovement->GetStandardLinkTraverser();
    for (int i = 0; i < 9; ++i)
        pxMovement->PerFrameUpdate(0.25f);
    // Nine frames but 2.0 s: the first frame found a new best distance and so added no time.
    EXPECT_FLOAT_EQ(rxStandard.GetStuckTime(), 2.0f);
    // The route ends at x = 12, so an owner at x = 2 has 12 - 2 = 10 left.
    EXPECT_NEAR(rxStandard.GetBestDistanceToEnd(), 10.0f, 1e-4f);

    // Half a metre closer gives 9.5, a new best, and the same update that stores it sets the timer
    // to zero.
    m_xMover.m_xPosition = Kelto_Vector_3(2.5f, 0.0f, 0.0f);
    pxMovement->PerFrameUpdate(0.25f);
    EXPECT_EQ(rxStandard.GetStuckTime(), 0.0f);
    EXPECT_NEAR(rxStandard.GetBestDistanceToEnd(), 9.5f, 1e-4f);
    // Stepping back is no progress: the timer runs on from there.
    m_xMover.m_xPosition = Kelto_Vector_3(2.4f, 0.0f, 0.0f);
    // At x = 2.4 the distance is 9.6, worse than the best of 9.5, so all eight frames count and
    // the timer reaches 2.0. The ninth makes 2.25 and fails the walk.
    for (int i = 0; i < 8; ++i)
        pxMovement->PerFrameUpdate(0.25f);
    EXPECT_EQ(pxMovement->GetMovementState(), Vesk_Behaviour_Movement::TRAVERSING_ROUTE);
    pxMovement->PerFrameUpdate(0.25f);
    EXPECT_EQ(pxMovement->GetMovementState(), Vesk_Behaviour_Movement::IDLE);
    EXPECT_TRUE(pxMovement->HasFailed());
}

// With a look-ahead of 6 an owner at x = 1 follows x = 7 on an open line. A blocked connection or
// a game-scene waypoint pulls the point back to waypoint 1 at x = 4.
TEST_F(LinkTraverserTest, ABlockedConnectionAheadMakesTheNextPathPointTheFollowPoint)
{
    InstallLine();
    FaceAlongLine();
    m_pxMoverBrain->m_fLookAhead = 6.0f;
    struct Case
    {
        const char* szName;
        bool bBlock;
        u16 usWaypointFlags;
        Kelto_Vector_3 xFollow;
    } axCases[] = {
        {"open", false, 0, {7.0f, 0.0f, 0.0f}},
        {"blocked connection", true, 0, {4.0f, 0.0f, 0.0f}},
        {"game-scene waypoint", false, Kelto_AI_NavVertex::FLAG_GAMESCENE, {4.0f, 0.0f, 0.0f}},
    };
    for (const Case& xCase : axCases)
    {
        // Installing the line again drops the previous case's graph and its block, so the block
        // has to be applied after this.
        InstallLine({0, xCase.usWaypointFlags});
        if (xCase.bBlock)
            Kelto_AI_Navigation_System::ChangeConnectionBlockCount(Link(0, 1), true);
        Vesk_Behaviour_Movement_Traversal<>* pxMovement = StartStandardWalk(Kelto_Vector_3(1.0f, 0.0f, 0.0f));
        ASSERT_NE(pxMovement, nullptr);
        Vesk_LinkTraverser_Standard& rxStandard = pxMovement->GetStandardLinkTraverser();
        ExpectNearVector(rxStandard.GetPathPosition(), Kelto_Vector_3(1.0f, 0.0f, 0.0f), xCase.szName);
        ExpectNearVector(rxStandard.GetFollowPoint(), xCase.xFollow, xCase.szName);
        // Ends this walk before the next case replaces the graph under it.
        pxMovement->StopTraversingRoute();
    }
}

TEST_F(LinkTraverserTest, TheOwnerMovesAndLooksAlongTheDirectionAndFacesItWithoutItsUpComponent)
{
    InstallLine();
    FaceAlongLine();
    m_pxMoverBrain->m_fLookAhead = 6.0f;
    // The owner stands 2 m above the line, so the direction to the follow point has a vertical
    // part that the facing has to lose.
    Vesk_Behaviour_Movement_Traversal<>* pxMovement = StartStandardWalk(Kelto_Vector_3(1.0f, 2.0f, 0.5f));
    ASSERT_NE(pxMovement, nullptr);
    const Vesk_LinkTraverser_Standard& rxStandard = pxMovement->GetStandardLinkTraverser();
    Kelto_Vector_3 xExpected = rxStandard.GetFollowPoint() - Kelto_Vector_3(1.0f, 2.0f, 0.5f);
    xExpected.Normalise();
    ExpectNearVector(rxStandard.GetDirection(), xExpected, "direction");
    // These assertions stop the test when a list is empty, since calling back() on an empty vector
    // is undefined.
    ASSERT_FALSE(m_pxMoverBrain->m_axMovements.empty());
    ASSERT_FALSE(m_pxMoverBrain->m_axLooks.empty());
    ASSERT_FALSE(m_pxMoverBrain->m_axFacings.empty());
    ExpectNearVector(m_pxMoverBrain->m_axMovements.back(), xExpected, "movement");
    ExpectNearVector(m_pxMoverBrain->m_axLooks.back(), xExpected, "look");
    // Dropping y shortens the vector, so it is normalised again before the comparison.
    Kelto_Vector_3 xFlat(xExpected.x, 0.0f, xExpected.z);
    xFlat.Normalise();
    ExpectNearVector(m_pxMoverBrain->m_axFacings.back(), xFlat, "facing");
    // Guards the test itself: with an almost level direction, movement and facing would agree and
    // the facing check would prove nothing.
    EXPECT_GT(std::fabs(xExpected.y), 0.1f);

    // The look-ahead the brain gives by default: 1 m plus half a second at the owner's speed.
    m_pxMoverBrain->m_fLookAhead = -1.0f;
    // The negative look-ahead makes the brain fall back to its base. The speed is the length of
    // (0, 3, 4), which is 5, so the distance is 1 + 0.5 * 5 = 3.5.
    m_xMover.m_xVelocity = Kelto_Vector_3(0.0f, 3.0f, 4.0f);
    EXPECT_FLOAT_EQ(m_pxMoverBrain->GetLookAheadDistance(), 3.5f);
}

TEST_F(LinkTraverserTest, AGameSceneLinkIsHandedToANewGameSceneActorThatEndsTheStretch)
{
    Kelto_ServerNode_GS2Node* pxNode = InstallGameSceneLine();
    Vesk_Behaviour_Movement_Traversal<>* pxMovement = StartGameSceneWalk();
    ASSERT_NE(pxMovement, nullptr);
    EXPECT_EQ(pxMovement->GetCurrentLinkTraverser(), &pxMovement->GetGS2LinkTraverser());
    EXPECT_EQ(pxMovement->GetGS2LinkTraverser().GetStartGS2Node(), pxNode);
    EXPECT_FALSE(pxMovement->CanBeInterrupted());
    Vesk_Behaviour* pxActor = pxMovement->FindChildWithType(VESK_BEHAVIOUR_TYPE_GS2_ACTOR, false);
    ASSERT_NE(pxActor, nullptr);
    EXPECT_TRUE(pxActor->IsActive());
    ASSERT_EQ(MoveActorMessages().size(), 1u);
    EXPECT_EQ(MoveActorMessages()[0].usID, KELTO_MSG_VESK_GS2_USE_NODE);
    // Guid 0x00ABCDEF with its lowest byte first, then teleport off and three zero bytes.
    EXPECT_EQ(MoveActorMessages()[0].aucData, (std::vector<u8>{0xEF, 0xCD, 0xAB, 0x00, 0, 0, 0, 0}));

    // While the actor plays, the stretch and the current point stay.
    const Kelto_Navigation::PathPointNode* pxGameScenePoint = pxMovement->GetCurrentPathPoint();
    pxMovement->PerFrameUpdate(0.1f);
    EXPECT_EQ(pxMovement->GetCurrentLinkTraverser(), &pxMovement->GetGS2LinkTraverser());
    EXPECT_EQ(pxMovement->GetCurrentPathPoint(), pxGameScenePoint);

    // Its end ends the stretch: the route advances and the standard traverser takes over.
    pxActor->SetFinished(true);
    // Waypoint 2 is at x = 8, so the owner stands where the game-scene link ends and the next link
    // begins.
    m_xMover.m_xPosition = Kelto_Vector_3(8.0f, 0.0f, 0.0f);
    pxMovement->PerFrameUpdate(0.1f);
    EXPECT_EQ(pxMovement->GetMovementState(), Vesk_Behaviour_Movement::TRAVERSING_ROUTE);
    // The finished actor has been removed from the movement, so pxActor must not be used from here
    // on.
    EXPECT_EQ(pxMovement->FindChildWithType(VESK_BEHAVIOUR_TYPE_GS2_ACTOR, false), nullptr);
    EXPECT_EQ(pxMovement->GetCurrentPathPoint(), pxGameScenePoint->GetNext());
    EXPECT_EQ(pxMovement->GetCurrentLinkTraverser(), &pxMovement->GetStandardLinkTraverser());
    EXPECT_TRUE(pxMovement->CanBeInterrupted());
}

TEST_F(LinkTraverserTest, AnExistingActorGetsNothingAndAFailingActorFailsTheWalk)
{
    InstallGameSceneLine();
    Vesk_Behaviour_Movement_Traversal<>* pxMovement = MakeMovement();
    ASSERT_NE(pxMovement, nullptr);
    // The actor exists before the walk starts, so the traverser finds it and neither creates a
    // second one nor sends it a use-node message.
    Vesk_Behaviour* pxExisting = pxMovement->CreateChildWithType(VESK_BEHAVIOUR_TYPE_GS2_ACTOR, nullptr, true);
    ASSERT_NE(pxExisting, nullptr);
    UseRoute(*pxMovement, {0, 1, 2, 3});
    pxMovement->SetCurrentPathPoint(pxMovement->GetRefinedRoute().GetHead()->GetNext());
    m_xMover.m_xPosition = Kelto_Vector_3(4.5f, 0.0f, 0.0f);
    ASSERT_TRUE(pxMovement->StartTraversingRoute());
    EXPECT_EQ(pxMovement->GetCurrentLinkTraverser(), &pxMovement->GetGS2LinkTraverser());
    EXPECT_EQ(pxMovement->CountChildren(true), 1u);
    EXPECT_TRUE(MoveActorMessages().empty());

    // Failed is set before finished, so the update that notices the end also sees the failure and
    // passes it to the movement.
    pxExisting->SetFailed(true);
    pxExisting->SetFinished(true);
    pxMovement->PerFrameUpdate(0.1f);
    EXPECT_EQ(pxMovement->GetMovementState(), Vesk_Behaviour_Movement::IDLE);
    EXPECT_TRUE(pxMovement->IsFinished());
    EXPECT_TRUE(pxMovement->HasFailed());
    EXPECT_EQ(pxMovement->CountChildren(true), 0u);
}

TEST_F(LinkTraverserTest, AGameSceneTraverserWithoutANodeReportsAndItsNextUpdateEndsTheLink)
{
    InstallGameSceneLine();
    Vesk_Behaviour_Movement_Traversal<>* pxMovement = MakeMovement();
    ASSERT_NE(pxMovement, nullptr);
    UseRoute(*pxMovement, {0, 1, 2, 3});
    // Reached directly and without a walk, so no start node has been looked up for it.
    Vesk_LinkTraverser_GS2& rxGS2 = pxMovement->GetGS2LinkTraverser();
    {
        // The block bounds the capture's lifetime, so reports are collected from Start() alone.
        Kelto_TestAssertCapture xReports;
        rxGS2.Start();
        EXPECT_TRUE(xReports.Has("Start() - We do not have a start GS2 Node. We should not have got this far."))
            << xReports.Text();
    }
    EXPECT_EQ(pxMovement->CountChildren(true), 0u);
    EXPECT_TRUE(MoveActorMessages().empty());
    // Without an actor to wait for, one update marks the link done and moves the current point
    // from the route's head to the next.
    rxGS2.Update(0.1f);
    EXPECT_TRUE(rxGS2.IsLinkDone());
    EXPECT_EQ(pxMovement->GetCurrentPathPoint(), pxMovement->GetRefinedRoute().GetHead()->GetNext());
    EXPECT_TRUE(pxMovement->GetMovementFlags() & Vesk_Behaviour_Movement::FLAG_PATH_POINT_CHANGED);

    // Only a game-scene waypoint with a game-scene link and a node on it starts a stretch.
    EXPECT_FALSE(rxGS2.IsPointUsable(nullptr));
    EXPECT_FALSE(rxGS2.IsLinkUsable(nullptr));
    // The two traversers split the links between them: 1 to 2 carries the game-scene flag and
    // suits this one alone, 0 to 1 suits the standard one alone, and both refuse null.
    EXPECT_TRUE(rxGS2.IsLinkUsable(Kelto_AI_Navigation_System::FindConnection(1, 2)));
    EXPECT_FALSE(rxGS2.IsLinkUsable(Kelto_AI_Navigation_System::FindConnection(0, 1)));
    Vesk_LinkTraverser_Standard& rxStandard = pxMovement->GetStandardLinkTraverser();
    EXPECT_FALSE(rxStandard.IsLinkUsable(Kelto_AI_Navigation_System::FindConnection(1, 2)));
    EXPECT_TRUE(rxStandard.IsLinkUsable(Kelto_AI_Navigation_System::FindConnection(0, 1)));
    EXPECT_FALSE(rxStandard.IsLinkUsable(nullptr));
    EXPECT_FALSE(rxStandard.IsPointUsable(nullptr));
}
