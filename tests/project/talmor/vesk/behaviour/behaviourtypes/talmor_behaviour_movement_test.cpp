/*
 * Exercises the soldier's movement behaviour without a running game: route walking, steering,
 * turning on the spot, arrival, saving and avoidance of other bodies. A scripted world, owner and
 * brain stand behind the real behaviour; tests set the answers these give, run a pass, then read
 * what was recorded or what became of the route. The world is installed globally and the actor is
 * looked up by GUID, so the fixture has to build both before a movement is made and take them down
 * after the last one is destroyed. The avoidance tests reuse that fixture with bodies placed on a
 * straight route.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "kelto/independent/ai/kelto_ai_navigation_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/physics/kelto_physics_environment.h"
#include "project/talmor/game/independent/actor/talmor_actor_animstatedata.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/vesk/behaviour/behaviourparamstypes/bt/decorators/talmor_behaviourparams_btd_modifytraversal.h"
#include "project/talmor/vesk/behaviour/behaviourtypes/talmor_behaviour_movement.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_bytes.h"
#include "support/kelto_test_physicsenvironment.h"
#include "tests/project/talmor/vesk/behaviour/talmor_bt_test_support.h"

namespace
{
// Shortens the collision list's entry type, which the avoidance tests build by hand.
typedef Talmor_MovementWorld::CollisionEntry MoveEntry;
// The mover's GUID ties the doubles together: the owner carries it, the server actor is created
// under it, and turn requests are expected to name it.
const u32 uMOVEMENT_MOVER = 6101;
const u32 uOBSTACLE = 6150;
const s32 iMOVE_IDLE = static_cast<s32>(TALMOR_MOVESPEED_IDLE);
const s32 iMOVE_SLOW = static_cast<s32>(TALMOR_MOVESPEED_SLOW);
const s32 iMOVE_MEDIUM = static_cast<s32>(TALMOR_MOVESPEED_MEDIUM);
const s32 iMOVE_FAST = static_cast<s32>(TALMOR_MOVESPEED_FAST);

// World double whose queries are answered from the public fields below, while casts and turn
// requests are recorded. The defaults describe an empty world: no move playing, nothing overhead,
// no actors, no bodies, and navigation everywhere.
class MoverWorld : public Talmor_MovementWorld
{
public:
    // The hash is written even when no move plays, so the returned flag alone says whether one
    // does.
    bool GetPlayingMove(u32, u32& ruHash) override
    {
        ruHash = m_uMoveHash;
        return m_bPlaying;
    }
    void SendTurnMove(u32 uOwner, f32 fAngle) override
    {
        EXPECT_EQ(uOwner, uMOVEMENT_MOVER);
        m_afTurns.push_back(fAngle);
    }
    // On a miss the distance is left untouched, so a caller may read it only after a true result.
    // The start and length are recorded either way.
    bool CastUpToStaticWorld(const Kelto_Vector_3& xFrom, f32 fLength, f32& rfDistance) override
    {
        m_axCastFrom.push_back(xFrom);
        m_fCastLength = fLength;
        if (!m_bHitAbove)
            return false;
        rfDistance = m_fHitDistance;
        return true;
    }
    // The state pointer may be null, which turns the call into a plain check that the actor
    // exists.
    bool FindActor(u32 uGuid, ActorState* pxState) override
    {
        auto it = m_xActors.find(uGuid);
        if (it == m_xActors.end())
            return false;
        if (pxState)
            *pxState = it->second;
        return true;
    }
    void GetCollisionList(Vesk_Project_Brain&, std::vector<CollisionEntry>& rxEntries) override { rxEntries = m_axEntries; }
    // A point counts as off the navigation when it lies within 0.1 of a listed one, since 0.01 is
    // the squared distance. The blanket flag refuses the remaining points as well, whatever the
    // list holds.
    bool IsOnNavigation(Vesk_Project_Brain&, const Kelto_Vector_3& xPoint) override
    {
        for (const Kelto_Vector_3& x : m_axOffNavigation)
            if ((x - xPoint).MagnitudeSquared() < 0.01f)
                return false;
        return !m_bNothingOnNavigation;
    }
    u32 GetClaimedTurretGUID(Vesk_Project_Brain&) override { return m_uTurret; }

    bool m_bPlaying = false;
    u32 m_uMoveHash = 0;
    std::vector<f32> m_afTurns;
    bool m_bHitAbove = false;
    f32 m_fHitDistance = 0.0f;
    std::vector<Kelto_Vector_3> m_axCastFrom;
    f32 m_fCastLength = 0.0f;
    std::map<u32, ActorState> m_xActors;
    std::vector<CollisionEntry> m_axEntries;
    std::vector<Kelto_Vector_3> m_axOffNavigation;
    bool m_bNothingOnNavigation = false;
    u32 m_uTurret = KELTO_GUID_UNREGISTERED;
};

// Owner double with a settable position and a box 0.6 wide and deep and 1.8 high, standing on its
// origin.
class MoverOwnerDouble : public vesk_test::DoubleOwner
{
public:
    void GetPosition(Kelto_Vector_3& rxPosition, u32) override { rxPosition = m_xAt; }
    bool GetLocalBounds(Kelto_Bounding_Box& rxBox) override
    {
        rxBox = Kelto_Bounding_Box(-0.3f, 0.3f, 0.0f, 1.8f, -0.3f, 0.3f);
        return true;
    }
    // Kept apart from the server actor's position: tests move the owner through this field, and it
    // stays put between passes unless a test changes it.
    Kelto_Vector_3 m_xAt{0.0f, 0.0f, 0.0f};
};

struct SteerRequest
{
    Kelto_Vector_3 xDirection;
    bool bImmediate;
};

// Brain double that notes steering and facing requests before passing them on to the real
// handling, so recording does not change how the brain behaves.
class MoverBrainDouble : public talmor_bt_test::ActorBrain
{
public:
    explicit MoverBrainDouble(Vesk_BrainOwner* pxOwner) : talmor_bt_test::ActorBrain(pxOwner) {}
    void SetMovementVelocity(const Kelto_Vector_3& xDirection, const Vesk_Brain_FacingRequest& xRequest) override
    {
        // Zero directions are forwarded but not recorded, so an empty list means no steering was
        // asked for, even if a request to halt came through.
        if (xDirection.MagnitudeSquared() > 0.0f)
            m_axMoves.push_back({xDirection, xRequest.IsImmediate()});
        talmor_bt_test::ActorBrain::SetMovementVelocity(xDirection, xRequest);
    }
    void FaceDirection(const Kelto_Vector_3& xDirection, const Vesk_Brain_FacingRequest& xRequest) override
    {
        m_axFacings.push_back(xDirection);
        talmor_bt_test::ActorBrain::FaceDirection(xDirection, xRequest);
    }
    // The fraction is the same for whichever behaviour asks, which lets a test choose the walking
    // speed directly.
    f32 GetMovementSpeed(Vesk_Behaviour*) override { return m_fSpeedFraction; }
    std::vector<SteerRequest> m_axMoves;
    std::vector<Kelto_Vector_3> m_axFacings;
    f32 m_fSpeedFraction = 0.0f;
};

class GameMovementTest : public talmor_bt_test::GameNodeFixture
{
protected:
    // The order matters: the navigation has to be up before a route takes points from its pool,
    // and the actor and the world have to be in place before the brain is initialised and
    // behaviours run.
    void SetUp() override
    {
        GameNodeFixture::SetUp();
        // Routes hold points of the navigation's pool.
        Kelto_AI_Navigation_System::Initialise();
        m_xMover.m_uGuid = uMOVEMENT_MOVER;
        Talmor_ServerEntity_Actor::Create(uMOVEMENT_MOVER);
        Actor()->SetPosition(Kelto_Vector_3(0.0f, 0.0f, 0.0f));
        Talmor_MovementWorld::Set(&m_xWorld);
        m_pxBrain.reset(new MoverBrainDouble(&m_xMover));
        m_pxBrain->Initialise();
    }
    // Undoes SetUp in reverse. Behaviours are stopped and destroyed while the brain, the world and
    // the navigation still exist, because their routes hold pool points and stopping acts on the
    // actor and the brain.
    void TearDown() override
    {
        for (Vesk_Behaviour*& rpx : m_apxMade)
        {
            rpx->Stop();
            m_pxBrain->DestroyBehaviour(rpx);
        }
        m_pxBrain.reset();
        Talmor_MovementWorld::Set(nullptr);
        Kelto_AI_Navigation_System::Shutdown();
        GameNodeFixture::TearDown();
    }
    static Talmor_ServerEntity_Actor* Actor() { return Talmor_ServerEntity_Actor::FindByGUID(uMOVEMENT_MOVER); }
    // Behaviours made here are remembered and destroyed in TearDown, so a test must not destroy
    // them itself. A type the brain cannot build gives null and is not remembered.
    Vesk_Behaviour* Make(u32 uType)
    {
        Vesk_Behaviour* px = m_pxBrain->CreateBehaviour(uType);
        if (px)
            m_apxMade.push_back(px);
        return px;
    }
    Talmor_Behaviour_Movement& MakeMovement()
    {
        Vesk_Behaviour* px = Make(VESK_BEHAVIOUR_TYPE_MOVEMENT);
        // EXPECT is used because ASSERT returns without a value, which a function returning a
        // reference cannot do.
        EXPECT_TRUE(px && px->IsBaseOrDerivativeOf(VESK_BEHAVIOUR_TYPE_MOVEMENT));
        return *static_cast<Talmor_Behaviour_Movement*>(px);
    }
    // A movement under a Modify Traversal decorator whose switches are given.
    Talmor_Behaviour_Movement& MakeMovementUnder(bool bTurn, bool bSpeed, bool bFace)
    {
        m_pxTraversalParams.reset(new Talmor_BehaviourParams_BTD_ModifyTraversal(0, TALMOR_BT_TYPE_BTD_MODIFY_TRAVERSAL));
        // The array order is the order of the decorator's switches: 0 turning on the spot, 1 speed
        // control, 2 facing the final orientation.
        const bool ab[3] = {bTurn, bSpeed, bFace};
        for (u32 u = 0; u < 3; ++u)
            m_pxTraversalParams->m_axSwitches[u] = Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(ab[u]));
        // Both behaviours are created on the brain directly, not through Make, so that only the
        // decorator is remembered. The movement hangs under it as a child and must not be listed
        // for destruction a second time.
        Vesk_Behaviour* pxDecorator = m_pxBrain->CreateBehaviour(TALMOR_BT_TYPE_BTD_MODIFY_TRAVERSAL);
        EXPECT_NE(pxDecorator, nullptr);
        pxDecorator->HandleParams(m_pxTraversalParams.get());
        Vesk_Behaviour* pxMovement = m_pxBrain->CreateBehaviour(VESK_BEHAVIOUR_TYPE_MOVEMENT);
        pxDecorator->AddChild(pxMovement);
        m_apxMade.push_back(pxDecorator);
        return *static_cast<Talmor_Behaviour_Movement*>(pxMovement);
    }
    // A route of free points the movement starts walking.
    void Walk(Talmor_Behaviour_Movement& rxMovement, const std::vector<Kelto_Vector_3>& axPoints)
    {
        // Starting is skipped for a movement that is already active, so Walk can be called again
        // to swap the route in mid-walk.
        if (!rxMovement.IsActive())
            rxMovement.Start();
        Kelto_Navigation::Path& rxPath = rxMovement.GetRefinedRoute();
        rxPath.RemoveAll();
        // The invalid waypoint id makes these free points, tied to no waypoint of a navigation
        // graph, so no level data is needed.
        for (const Kelto_Vector_3& x : axPoints)
            rxPath.AddTail(Kelto_Navigation::PathPoint(KELTO_INVALID_WAYPOINT_ID, 255, 0, x));
        rxMovement.GetRawRoute() = rxPath;
        // The old current point was a node of the route just cleared, so it is dropped before the
        // head of the new route takes its place.
        rxMovement.SetCurrentPathPoint(nullptr);
        rxMovement.SetCurrentPathPoint(rxPath.GetHead());
        // A movement already traversing only gets the new route. Its avoidance state survives,
        // which the test of a body met twice depends on.
        if (rxMovement.GetMovementState() != Vesk_Behaviour_Movement::TRAVERSING_ROUTE)
        {
            // A failed ASSERT leaves only Walk, not the calling test, which carries on with the
            // failure recorded.
            ASSERT_TRUE(rxMovement.StartTraversingRoute());
        }
    }
    // One steering pass of the standard traverser from a standing, unturned soldier.
    void SteerOnce(Talmor_Behaviour_Movement& rxMovement, s32 iSpeed = iMOVE_IDLE)
    {
        // Clears what an earlier pass left behind, both the pending turn and the recorded
        // requests, so that the counts a test reads belong to this one pass.
        rxMovement.SetTurnRequested(false);
        Actor()->SetMoveSpeed(iSpeed);
        m_pxBrain->m_axMoves.clear();
        m_pxBrain->m_axFacings.clear();
        m_xWorld.m_afTurns.clear();
        // The traverser is updated directly, bypassing the movement's own per-frame update, so
        // avoidance and arrival do not run unless a test calls them.
        rxMovement.GetStandardLinkTraverser().Update(0.1f);
    }
    // Copies the positions out, so a list taken before a pass can be compared with the route after
    // it. The const_cast is needed because the route getter is not const; nothing is changed
    // through it.
    static std::vector<Kelto_Vector_3> Route(const Talmor_Behaviour_Movement& rxMovement)
    {
        std::vector<Kelto_Vector_3> ax;
        for (const Kelto_Navigation::PathPointNode* p = const_cast<Talmor_Behaviour_Movement&>(rxMovement).GetRefinedRoute().GetHead();
             p; p = p->GetNext())
            ax.push_back(p->GetValue().m_xPosition);
        return ax;
    }
    // Whatever a pass did, the route holds together and the current point is on it.
    static void ExpectSoundRoute(Talmor_Behaviour_Movement& rxMovement)
    {
        EXPECT_TRUE(Kelto_Navigation::ValidatePath(rxMovement.GetRefinedRoute()));
        if (rxMovement.GetCurrentPathPoint())
        {
            EXPECT_TRUE(Kelto_Navigation::IsPointInPath(rxMovement.GetRefinedRoute(), rxMovement.GetCurrentPathPoint()));
        }
        if (rxMovement.GetAvoidancePoint())
        {
            EXPECT_TRUE(Kelto_Navigation::IsPointInPath(rxMovement.GetRefinedRoute(), rxMovement.GetAvoidancePoint()));
        }
    }

    MoverWorld m_xWorld;
    // The brain keeps a pointer to this owner, so the owner is declared first and outlives it.
    MoverOwnerDouble m_xMover;
    std::unique_ptr<MoverBrainDouble> m_pxBrain;
    std::unique_ptr<Talmor_BehaviourParams_BTD_ModifyTraversal> m_pxTraversalParams;
    std::vector<Vesk_Behaviour*> m_apxMade;
};

TEST_F(GameMovementTest, TheActorBrainBuildsTheGameMovementWithTheEnvironmentHookTraverserBeforeTheStandardOne)
{
    Talmor_Behaviour_Movement& rxMovement = MakeMovement();
    // The count covers the whole set of traversers. The checks below tell which of them takes a
    // plain stretch.
    EXPECT_EQ(rxMovement.GetNumLinkTraversers(), 3u);
    // The hook traverser takes nothing: a plain stretch goes to the standard traverser.
    Walk(rxMovement, {Kelto_Vector_3(0, 0, 0), Kelto_Vector_3(0, 0, 10)});
    ASSERT_NE(rxMovement.GetCurrentLinkTraverser(), nullptr);
    EXPECT_EQ(rxMovement.GetCurrentLinkTraverser()->GetKind(), Vesk_LinkTraverser::KIND_STANDARD);
    EXPECT_FALSE(rxMovement.GetEnvHookLinkTraverser().CanTraverse());
    EXPECT_EQ(rxMovement.GetEnvHookLinkTraverser().GetKind(), 3);
}

// Pins the limit for turning on the spot at a cosine of about 0.4 between the soldier's forward,
// +z, and the direction to the follow point. A pass either requests a turn or steers, not both.
TEST_F(GameMovementTest, AStandingSoldierTurnsOnTheSpotTowardsAFollowPointBehindItAndIsNotSteeredThatPass)
{
    struct Case
    {
        f32 fCosine;
        f32 fSide;
        bool bTurns;
    };
    // Just above 0.4: the cosine of a normalised direction need not come out at 0.4 exactly.
    const Case axCases[] = {{0.39f, 1.0f, true}, {0.39f, -1.0f, true}, {-0.9f, 1.0f, true}, {0.4001f, 1.0f, false},
                            {0.9f, -1.0f, false}};
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(testing::Message() << "cosine " << c.fCosine << " side " << c.fSide);
        Talmor_Behaviour_Movement& rxMovement = MakeMovement();
        // Builds a unit direction from the cosine. For 0.39 on side 1 the sine is about 0.921, the
        // route ends near (9.21, 0, 3.9), and the expected turn is acos(0.39), about 1.17 radians;
        // side -1 mirrors it to -1.17.
        const f32 fSine = std::sqrt(1.0f - c.fCosine * c.fCosine);
        Walk(rxMovement, {Kelto_Vector_3(0, 0, 0), Kelto_Vector_3(c.fSide * fSine, 0.0f, c.fCosine) * 10.0f});
        SteerOnce(rxMovement);
        if (c.bTurns)
        {
            ASSERT_EQ(m_xWorld.m_afTurns.size(), 1u);
            EXPECT_NEAR(m_xWorld.m_afTurns[0], c.fSide * std::acos(c.fCosine), 1e-3f);
            EXPECT_TRUE(m_pxBrain->m_axMoves.empty());
            EXPECT_TRUE(rxMovement.IsTurnRequested());
            // The soldier stays idle while the turn is requested, so it does not walk off in its
            // old direction.
            EXPECT_EQ(Actor()->GetMoveSpeed(), iMOVE_IDLE);
        }
        else
        {
            EXPECT_TRUE(m_xWorld.m_afTurns.empty());
            EXPECT_EQ(m_pxBrain->m_axMoves.size(), 1u);
        }
    }
    // A Modify Traversal whose first switch is off keeps the soldier from turning on the spot.
    Talmor_Behaviour_Movement& rxMovement = MakeMovementUnder(false, true, true);
    // Straight behind gives a cosine of -1, well inside the turning range, so only the switch can
    // explain that the soldier is steered instead.
    Walk(rxMovement, {Kelto_Vector_3(0, 0, 0), Kelto_Vector_3(0, 0, -10)});
    SteerOnce(rxMovement);
    EXPECT_TRUE(m_xWorld.m_afTurns.empty());
    EXPECT_EQ(m_pxBrain->m_axMoves.size(), 1u);
}

TEST_F(GameMovementTest, TheTurnMoveCarriesTheTurnHashAndTheSignedAngleAtByte60)
{
    // Left uninitialised on purpose of the zero check below: bytes 4 to 59 can be relied on to be
    // zero only if the writer fills them.
    u8 aucPayload[Talmor_MovementWorld::uTURN_MOVE_BYTES];
    Talmor_MovementWorld::WriteTurnMovePayload(-1.25f, aucPayload);
    const u32 uHash = Kelto_GetHashID("Talmor_Move_AITurn");
    // The payload is little-endian whatever the host. The top byte is widened to u32 first,
    // because a value of 0x80 or more shifted by 24 does not fit a signed int.
    EXPECT_EQ(aucPayload[0] | (aucPayload[1] << 8) | (aucPayload[2] << 16) | (static_cast<u32>(aucPayload[3]) << 24), uHash);
    f32 fAngle = 0.0f;
    u32 uBits = aucPayload[60] | (aucPayload[61] << 8) | (aucPayload[62] << 16) | (static_cast<u32>(aucPayload[63]) << 24);
    // Copying the bits avoids reading an integer through a float pointer. -1.25 has an exact
    // binary form, so the comparison can be exact.
    std::memcpy(&fAngle, &uBits, sizeof(fAngle));
    EXPECT_EQ(fAngle, -1.25f);
    for (u32 u = 4; u < 60; ++u)
        EXPECT_EQ(aucPayload[u], 0) << u;
}

TEST_F(GameMovementTest, TheWalkingSpeedFollowsTheSpeedFractionTheEndOfTheRouteTheRestrictionAndTheSwitches)
{
    struct Case
    {
        f32 fFraction;
        f32 fRouteLength;
        bool bRestricted;
        bool bSpeedControl;
        bool bIncapacitated;
        s32 iExpected;
    };
    // Only a fraction of exactly 0 walks slowly and only a full 1 runs; 0.05 and 0.95 both give
    // medium. With speed control on, a full fraction drops to medium with 4 left and to slow with
    // 1.5 left, and the markup flag forces slow. With control off neither limit applies, so 0.5
    // stays medium at 1.5. An incapacitated soldier stays idle.
    const Case axCases[] = {
        {0.0f, 10.0f, false, true, false, iMOVE_SLOW},   {0.05f, 10.0f, false, true, false, iMOVE_MEDIUM},
        {0.95f, 10.0f, false, true, false, iMOVE_MEDIUM}, {1.0f, 10.0f, false, true, false, iMOVE_FAST},
        {1.0f, 4.0f, false, true, false, iMOVE_MEDIUM},  {1.0f, 1.5f, false, true, false, iMOVE_SLOW},
        {0.5f, 1.5f, false, false, false, iMOVE_MEDIUM}, {1.0f, 10.0f, true, true, false, iMOVE_SLOW},
        {1.0f, 10.0f, true, false, false, iMOVE_FAST},   {1.0f, 10.0f, false, true, true, iMOVE_IDLE},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(testing::Message() << "fraction " << c.fFraction << " length " << c.fRouteLength << " restricted "
                                        << c.bRestricted << " control " << c.bSpeedControl);
        Talmor_Behaviour_Movement& rxMovement = MakeMovementUnder(true, c.bSpeedControl, true);
        m_pxBrain->m_fSpeedFraction = c.fFraction;
        // Flags and stance are written in each case, zero included, because one actor serves them
        // all and would otherwise keep the previous case's state.
        Actor()->SetFlagsB(c.bRestricted ? Talmor_ServerEntity_Actor::FLAGB_INSIDE_MARKUP : 0u);
        Actor()->SetInitialStance(c.bIncapacitated ? Talmor_ServerEntity_Actor::STANCE_INCAPACITATED : 0);
        Walk(rxMovement, {Kelto_Vector_3(0, 0, 0), Kelto_Vector_3(0, 0, c.fRouteLength)});
        // The pass starts at medium, so a result of idle, slow or fast can only come from the pass
        // itself.
        SteerOnce(rxMovement, iMOVE_MEDIUM);
        EXPECT_EQ(Actor()->GetMoveSpeed(), c.iExpected);
    }
}

TEST_F(GameMovementTest, WithinTwoMetresOfTheEndTheSoldierFacesTheFinalOrientationUnlessSwitchedOff)
{
    Kelto_Matrix_3x3 xFinal;
    // The final orientation looks along +x while the route runs along +z, so the x component of
    // the facing tells which of the two the soldier was turned to.
    Kelto_Matrix_3x3::FromDirection(xFinal, Kelto_Vector_3(1.0f, 0.0f, 0.0f));
    struct Case
    {
        f32 fLength;
        bool bFace;
        bool bFaced;
    };
    // With 1.5 left the final orientation wins, with 3 left the route does, and the switch turned
    // off keeps the route's direction even at 1.5.
    for (const Case& c : {Case{1.5f, true, true}, Case{3.0f, true, false}, Case{1.5f, false, false}})
    {
        SCOPED_TRACE(testing::Message() << "length " << c.fLength << " switch " << c.bFace);
        Talmor_Behaviour_Movement& rxMovement = MakeMovementUnder(true, true, c.bFace);
        Walk(rxMovement, {Kelto_Vector_3(0, 0, 0), Kelto_Vector_3(0, 0, c.fLength)});
        rxMovement.SetFinalOrientation(xFinal);
        SteerOnce(rxMovement, iMOVE_SLOW);
        ASSERT_FALSE(m_pxBrain->m_axFacings.empty());
        // A pass may issue more than one facing request; the last one is what the soldier is left
        // with.
        const Kelto_Vector_3 xLast = m_pxBrain->m_axFacings.back();
        EXPECT_EQ(xLast.x > 0.99f, c.bFaced);
    }
}

TEST_F(GameMovementTest, WhileAMovePlaysTheSoldierIsNotSteeredAndItsStuckTimeStaysAtZero)
{
    Talmor_Behaviour_Movement& rxMovement = MakeMovement();
    Walk(rxMovement, {Kelto_Vector_3(0, 0, 0), Kelto_Vector_3(0, 0, 10)});
    // Standing still while asked to walk counts towards stuck.
    for (int i = 0; i < 3; ++i)
        rxMovement.GetStandardLinkTraverser().Update(0.1f);
    // Needed as a starting point: unless the time has grown above zero first, the later zero would
    // not show that a playing move resets it. The owner double never moves, so it counts as stuck.
    EXPECT_GT(rxMovement.GetStandardLinkTraverser().GetStuckTime(), 0.0f);
    m_xWorld.m_bPlaying = true;
    SteerOnce(rxMovement, iMOVE_IDLE);
    EXPECT_EQ(rxMovement.GetStandardLinkTraverser().GetStuckTime(), 0.0f);
    EXPECT_TRUE(m_pxBrain->m_axMoves.empty());
    EXPECT_TRUE(m_xWorld.m_afTurns.empty());
}

TEST_F(GameMovementTest, StartingAndStoppingResetTheTurningRateTheModeAndTheForcedDirection)
{
    Talmor_Behaviour_Movement& rxMovement = MakeMovement();
    // The rate must differ from the follow rate beforehand, or finding the follow rate after the
    // start would prove nothing.
    EXPECT_NE(m_pxBrain->GetTurnRate(), Talmor_Behaviour_Movement::fFOLLOW_TURN_RATE);
    Walk(rxMovement, {Kelto_Vector_3(0, 0, 0), Kelto_Vector_3(0, 0, 10)});
    EXPECT_EQ(m_pxBrain->GetTurnRate(), Talmor_Behaviour_Movement::fFOLLOW_TURN_RATE);
    EXPECT_EQ(rxMovement.GetTraversalMode(), Talmor_Behaviour_Movement::TRAVERSAL_FOLLOWING);
    EXPECT_TRUE(rxMovement.ShouldForceNextDirection());
    // The first pass after the start is applied at once, later ones blend.
    SteerOnce(rxMovement, iMOVE_SLOW);
    ASSERT_EQ(m_pxBrain->m_axMoves.size(), 1u);
    // The force flag was only looked at above, not used up. The steering pass takes it, which is
    // why the second pass comes out blended.
    EXPECT_TRUE(m_pxBrain->m_axMoves[0].bImmediate);
    SteerOnce(rxMovement, iMOVE_SLOW);
    ASSERT_EQ(m_pxBrain->m_axMoves.size(), 1u);
    EXPECT_FALSE(m_pxBrain->m_axMoves[0].bImmediate);
    // Moves the rate off its follow value and sets a final orientation, so that the resets on
    // stopping can be seen.
    m_pxBrain->SetTurnRate(1.0f);
    rxMovement.SetFinalOrientation(Kelto_Matrix_3x3().SetIdentity());
    EXPECT_TRUE(rxMovement.StopTraversingRoute());
    EXPECT_EQ(m_pxBrain->GetTurnRate(), Talmor_Behaviour_Movement::fFOLLOW_TURN_RATE);
    EXPECT_EQ(rxMovement.GetTraversalMode(), Talmor_Behaviour_Movement::TRAVERSAL_NONE);
    EXPECT_FALSE(rxMovement.HasFinalOrientation());
    EXPECT_EQ(Actor()->GetMoveSpeed(), iMOVE_IDLE);
    EXPECT_FALSE(rxMovement.IsAvoiding());
    EXPECT_EQ(rxMovement.GetObstacleGUID(), KELTO_GUID_UNREGISTERED);
}

TEST_F(GameMovementTest, TheSoldierArrivesWithinTheArrivalDistanceButNeverDuringAHookTraversal)
{
    struct Case
    {
        f32 fAt;
        s32 iMode;
        bool bArrived;
    };
    // The route ends at 10, so the distances left are 0.15, 0.3 and 0.05. The first is within
    // arrival distance and the second is not; the third is closest of all but is refused because
    // mode 2 is a hook traversal.
    for (const Case& c : {Case{9.85f, 1, true}, Case{9.7f, 1, false}, Case{9.95f, 2, false}})
    {
        SCOPED_TRACE(testing::Message() << "at " << c.fAt << " mode " << c.iMode);
        // Puts the owner back at the start, since the previous case left it near the end of the
        // route.
        m_xMover.m_xAt = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
        Talmor_Behaviour_Movement& rxMovement = MakeMovement();
        Walk(rxMovement, {Kelto_Vector_3(0, 0, 0), Kelto_Vector_3(0, 0, 10)});
        // Set after Walk, because starting the traversal sets the mode to following and would
        // overwrite it.
        rxMovement.SetTraversalMode(c.iMode);
        m_xMover.m_xAt = Kelto_Vector_3(0.0f, 0.0f, c.fAt);
        rxMovement.CheckArrival();
        EXPECT_EQ(rxMovement.HasArrived(), c.bArrived);
    }
}

TEST_F(GameMovementTest, ADestinationIsSettledOnTheGroundWithinReachAboveAPointJustBelowIt)
{
    const Kelto_Vector_3 xRequested(3.0f, 1.0f, 4.0f);
    m_xWorld.m_bHitAbove = false;
    Kelto_Vector_3 xSettled = Talmor_Behaviour_Movement::SettleDestination(xRequested);
    EXPECT_EQ(xSettled.y, 1.0f);
    ASSERT_EQ(m_xWorld.m_axCastFrom.size(), 1u);
    // The cast begins 0.1 below the requested height of 1.0 and is 2.5 long. When it misses, the
    // request comes back unchanged.
    EXPECT_NEAR(m_xWorld.m_axCastFrom[0].y, 0.9f, 1e-6f);
    EXPECT_EQ(m_xWorld.m_fCastLength, 2.5f);
    m_xWorld.m_bHitAbove = true;
    m_xWorld.m_fHitDistance = 2.3f;
    xSettled = Talmor_Behaviour_Movement::SettleDestination(xRequested);
    // The settled height is the cast's start plus the hit distance: 0.9 + 2.3 = 3.2. Only y moves;
    // x and z stay as requested.
    EXPECT_NEAR(xSettled.y, 3.2f, 1e-5f);
    EXPECT_EQ(xSettled.x, 3.0f);
    EXPECT_EQ(xSettled.z, 4.0f);
    // Every asynchronous search settles its destination first.
    Talmor_Behaviour_Movement& rxMovement = MakeMovement();
    rxMovement.Start();
    // Forgets the casts of the two direct calls, so the count below belongs to the search alone.
    // Whether a path is found does not matter here.
    m_xWorld.m_axCastFrom.clear();
    (void)rxMovement.AsynchFindPathTo(xRequested);
    EXPECT_EQ(m_xWorld.m_axCastFrom.size(), 1u);
}

TEST_F(GameMovementTest, TheSavedBlockRoundTripsReadsAnOlderPlainBlockAndRefusesANewerOne)
{
    Talmor_Behaviour_Movement& rxFrom = MakeMovement();
    // The mode, force flag and final orientation all get values a fresh movement does not have, so
    // a field the reader skipped would show up in the comparison.
    rxFrom.SetTraversalMode(2);
    rxFrom.SetTurnRequested(true);
    (void)rxFrom.TakeForceNextDirection();
    Kelto_Matrix_3x3 xFinal;
    Kelto_Matrix_3x3::FromDirection(xFinal, Kelto_Vector_3(0.6f, 0.0f, 0.8f));
    rxFrom.SetFinalOrientation(xFinal);
    std::vector<u8> au = Kelto_TestWrite([&](Kelto_Chunk_Stream& x) { rxFrom.WriteToChunkStream(x); });
    ASSERT_GE(au.size(), 4u);
    // The block opens with its version, low byte first: 1000 is stored as E8 03.
    EXPECT_EQ(au[0] | (au[1] << 8), 1000);
    {
        Talmor_Behaviour_Movement& rxTo = MakeMovement();
        Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(au.size()), au.data());
        ASSERT_TRUE(rxTo.ReadFromChunkStream(xIn));
        // Nothing may be left over: a reader that stopped early would leave whatever follows in
        // the stream misaligned.
        EXPECT_EQ(xIn.GetBytesLeft(), 0u);
        EXPECT_EQ(rxTo.GetTraversalMode(), 2);
        EXPECT_TRUE(rxTo.IsTurnRequested());
        EXPECT_FALSE(rxTo.ShouldForceNextDirection());
        EXPECT_TRUE(rxTo.HasFinalOrientation());
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(rxTo.GetFinalOrientation()[r][k], xFinal[r][k]);
    }
    {
        // The framework's block alone: the game's fields keep what they were made with.
        std::vector<u8> auPlain =
            Kelto_TestWrite([&](Kelto_Chunk_Stream& x) { rxFrom.Talmor_Behaviour_Movement::Base::WriteToChunkStream(x); });
        // Naming the base class in the call above bypasses the virtual override, so only the
        // framework's part was written. The reader has to accept it and leave mode 0, the force
        // flag set and no final orientation.
        Talmor_Behaviour_Movement& rxTo = MakeMovement();
        Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(auPlain.size()), auPlain.data());
        ASSERT_TRUE(rxTo.ReadFromChunkStream(xIn));
        EXPECT_EQ(xIn.GetBytesLeft(), 0u);
        EXPECT_EQ(rxTo.GetTraversalMode(), 0);
        EXPECT_TRUE(rxTo.ShouldForceNextDirection());
        EXPECT_FALSE(rxTo.HasFinalOrientation());
    }
    {
        // Cut inside the game's fields: refused, not read past the end.
        std::vector<u8> auShort(au.begin(), au.end() - 8);
        // The capture has to exist before the read, so that it catches the assert the refusal
        // raises and its text can be checked.
        Kelto_TestAssertCapture xCapture;
        Talmor_Behaviour_Movement& rxTo = MakeMovement();
        Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(auShort.size()), auShort.data());
        EXPECT_FALSE(rxTo.ReadFromChunkStream(xIn));
        EXPECT_TRUE(xCapture.Has("cut short"));
    }
    {
        std::vector<u8> auNewer = au;
        // Bytes E9 03 read as 1001, one above the version written now. The rest of the block is
        // unchanged, so the version alone causes the refusal.
        auNewer[0] = 0xE9;
        auNewer[1] = 0x03;
        Kelto_TestAssertCapture xCapture;
        Talmor_Behaviour_Movement& rxTo = MakeMovement();
        Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(auNewer.size()), auNewer.data());
        EXPECT_FALSE(rxTo.ReadFromChunkStream(xIn));
        EXPECT_TRUE(xCapture.Has("Invalid chunk version 1001"));
        // The block carries mode 2, so a mode of 0 shows that the refusal came before the game's
        // fields were applied.
        EXPECT_EQ(rxTo.GetTraversalMode(), 0);
    }
}

// ---------------------------------------------------------------------------
// Avoidance

class MovementAvoidanceTest : public GameMovementTest
{
protected:
    // A body 1 wide, 1.8 high and 1 deep about its centre. A centre at height 0.9 therefore spans
    // 0 to 1.8. The oriented box is built from the bounds, so the two agree.
    static MoveEntry Body(u32 uGuid, const Kelto_Vector_3& xCentre, const Kelto_Vector_3& xVelocity, u32 uFlags = 0)
    {
        MoveEntry x;
        x.m_uGuid = uGuid;
        x.m_uFlags = uFlags;
        x.m_xVelocity = xVelocity;
        x.m_xBounds = Kelto_Bounding_Box(xCentre.x - 0.5f, xCentre.x + 0.5f, xCentre.y - 0.9f, xCentre.y + 0.9f,
                                         xCentre.z - 0.5f, xCentre.z + 0.5f);
        x.m_xBox = Kelto_OBB(x.m_xBounds);
        return x;
    }
    void AddActor(u32 uGuid, const Kelto_Vector_3& xAt)
    {
        Talmor_MovementWorld::ActorState xState;
        xState.m_xPosition = xAt;
        xState.m_xOrientation.SetIdentity();
        // The actor's position is at its base, so the box centre is raised by 0.9, half its
        // height. An actor at height 0 then matches a Body centred at 0.9.
        xState.m_xCollisionBox = Body(uGuid, xAt + Kelto_Vector_3(0.0f, 0.9f, 0.0f), Kelto_Vector_3(0, 0, 0)).m_xBox;
        m_xWorld.m_xActors[uGuid] = xState;
    }
    // Five points in a straight line, at z 0, 2, 4, 6 and 10. The tests put their bodies at z 4,
    // on the middle point, and use the count of five to tell whether the route was touched.
    Talmor_Behaviour_Movement& WalkStraight()
    {
        Talmor_Behaviour_Movement& rxMovement = MakeMovement();
        Walk(rxMovement, {Kelto_Vector_3(0, 0, 0), Kelto_Vector_3(0, 0, 2), Kelto_Vector_3(0, 0, 4),
                          Kelto_Vector_3(0, 0, 6), Kelto_Vector_3(0, 0, 10)});
        return rxMovement;
    }
};

TEST_F(MovementAvoidanceTest, AStandingBodyIsPassedByTwoCornersThatReplaceThePointsInsideIt)
{
    Talmor_Behaviour_Movement& rxMovement = WalkStraight();
    m_xWorld.m_axEntries = {Body(uOBSTACLE, Kelto_Vector_3(0.0f, 0.9f, 4.0f), Kelto_Vector_3(0, 0, 0))};
    rxMovement.AvoidCollisions();
    ExpectSoundRoute(rxMovement);
    const std::vector<Kelto_Vector_3> ax = Route(rxMovement);
    // The body spans 3.5 to 4.5 in z and 0.5 to each side, and the corners lie 1 beyond it: x 1.5,
    // z 2.5 and 5.5. Only the point at z 4 falls between them, so five points less one plus two
    // makes six.
    ASSERT_EQ(ax.size(), 6u);
    EXPECT_EQ(ax[1].z, 2.0f);
    EXPECT_NEAR(ax[2].x, 1.5f, 1e-4f);
    EXPECT_NEAR(ax[2].z, 2.5f, 1e-4f);
    EXPECT_NEAR(ax[3].x, 1.5f, 1e-4f);
    EXPECT_NEAR(ax[3].z, 5.5f, 1e-4f);
    EXPECT_EQ(ax[4].z, 6.0f);
    EXPECT_TRUE(rxMovement.IsAvoiding());
    EXPECT_EQ(rxMovement.GetObstacleGUID(), uOBSTACLE);
    // A standing body is passed by corners written into the route, so the separate side-step point
    // used for moving bodies stays null.
    EXPECT_EQ(rxMovement.GetAvoidancePoint(), nullptr);

    // Moved by less than the square root of 0.1 the avoidance holds; by more it ends.
    m_xWorld.m_axEntries = {Body(uOBSTACLE, Kelto_Vector_3(0.3f, 0.9f, 4.0f), Kelto_Vector_3(0, 0, 0))};
    rxMovement.AvoidCollisions();
    EXPECT_TRUE(rxMovement.IsAvoiding());
    // The squared shift is 0.1024, just over 0.1, whereas 0.3 gave 0.09. The shift is measured
    // from where the body stood when the avoidance began; from the last pass it would be only 0.02
    // and the avoidance would hold.
    m_xWorld.m_axEntries = {Body(uOBSTACLE, Kelto_Vector_3(0.32f, 0.9f, 4.0f), Kelto_Vector_3(0, 0, 0))};
    rxMovement.AvoidCollisions();
    EXPECT_FALSE(rxMovement.IsAvoiding());
    EXPECT_EQ(rxMovement.GetObstacleGUID(), KELTO_GUID_UNREGISTERED);
    ExpectSoundRoute(rxMovement);
}

TEST_F(MovementAvoidanceTest, AStandingBodyWhoseValidCornersSplitOneAndOneIsNotDetoured)
{
    Talmor_Behaviour_Movement& rxMovement = WalkStraight();
    m_xWorld.m_axEntries = {Body(uOBSTACLE, Kelto_Vector_3(0.0f, 0.9f, 4.0f), Kelto_Vector_3(0, 0, 0))};
    // One corner on each side stays on the navigation.
    m_xWorld.m_axOffNavigation = {Kelto_Vector_3(1.5f, 0.9f, 5.5f), Kelto_Vector_3(-1.5f, 0.9f, 5.5f)};
    // The far corner is refused on both sides, leaving only the near one at z 2.5 on each. A
    // detour needs both corners of one side, so the route must keep its length. The refused points
    // are given at the body's centre height because the world double matches only within 0.1.
    const std::vector<Kelto_Vector_3> axBefore = Route(rxMovement);
    rxMovement.AvoidCollisions();
    EXPECT_EQ(Route(rxMovement).size(), axBefore.size());
    EXPECT_FALSE(rxMovement.IsAvoiding());
    ExpectSoundRoute(rxMovement);
}

TEST_F(MovementAvoidanceTest, TheSoldierItsTurretItsRescueTargetAndUnknownFlaggedBodiesAreNoObstacles)
{
    const u32 uTurret = 6170, uRescued = 6171, uUnknown = 6172;
    m_xWorld.m_uTurret = uTurret;
    m_pxBrain->SetRescueActorGUID(uRescued);
    // Each entry stands where an ordinary body causes a detour, so only its identity or flags can
    // exempt it. The last has no actor registered under its GUID and carries the active and kind 2
    // flags; an unregistered body without flags is still avoided.
    const MoveEntry axEntries[] = {
        Body(uMOVEMENT_MOVER, Kelto_Vector_3(0.0f, 0.9f, 4.0f), Kelto_Vector_3(0, 0, 0)),
        Body(uTurret, Kelto_Vector_3(0.0f, 0.9f, 4.0f), Kelto_Vector_3(0, 0, 0)),
        Body(uRescued, Kelto_Vector_3(0.0f, 0.9f, 4.0f), Kelto_Vector_3(0, 0, 0)),
        Body(uUnknown, Kelto_Vector_3(0.0f, 0.9f, 4.0f), Kelto_Vector_3(0, 0, 0),
             MoveEntry::FLAG_ACTIVE | MoveEntry::FLAG_KIND_2),
    };
    for (const MoveEntry& rxEntry : axEntries)
    {
        SCOPED_TRACE(rxEntry.m_uGuid);
        Talmor_Behaviour_Movement& rxMovement = WalkStraight();
        m_xWorld.m_axEntries = {rxEntry};
        rxMovement.AvoidCollisions();
        EXPECT_EQ(Route(rxMovement).size(), 5u);
        EXPECT_FALSE(rxMovement.IsAvoiding());
    }
}

TEST_F(MovementAvoidanceTest, AMovingBodyIsSideSteppedUnlessItGoesTheSoldiersWayOrNoSidePointIsFree)
{
    // The owner's velocity gives the soldier's own way, +z, against which the body's velocity is
    // compared.
    m_xMover.m_xVelocity = Kelto_Vector_3(0.0f, 0.0f, 1.0f);
    AddActor(uOBSTACLE, Kelto_Vector_3(0.0f, 0.0f, 4.0f));
    {
        // Within 45 degrees of the soldier's own way: left alone.
        Talmor_Behaviour_Movement& rxMovement = WalkStraight();
        m_xWorld.m_axEntries = {Body(uOBSTACLE, Kelto_Vector_3(0.0f, 0.9f, 4.0f), Kelto_Vector_3(0.3f, 0.0f, 1.0f))};
        // The velocity (0.3, 0, 1) is about 17 degrees off the soldier's way, inside the 45 degree
        // limit. The sideways velocity used next is 90 degrees off and calls for a side-step.
        rxMovement.AvoidCollisions();
        EXPECT_EQ(Route(rxMovement).size(), 5u);
        EXPECT_FALSE(rxMovement.IsAvoiding());
    }
    Talmor_Behaviour_Movement& rxMovement = WalkStraight();
    m_xWorld.m_axEntries = {Body(uOBSTACLE, Kelto_Vector_3(0.0f, 0.9f, 4.0f), Kelto_Vector_3(1.0f, 0.0f, 0.0f))};
    rxMovement.AvoidCollisions();
    ExpectSoundRoute(rxMovement);
    ASSERT_NE(rxMovement.GetAvoidancePoint(), nullptr);
    // The side-step is one added point, 1 to the side and placed right after the point at z 2. No
    // planned point is removed, so the route grows from five to six.
    EXPECT_NEAR(rxMovement.GetAvoidancePoint()->GetValue().m_xPosition.x, 1.0f, 1e-5f);
    EXPECT_EQ(rxMovement.GetAvoidancePoint()->GetPrev()->GetValue().m_xPosition.z, 2.0f);
    EXPECT_EQ(Route(rxMovement).size(), 6u);
    EXPECT_TRUE(rxMovement.IsAvoiding());
    EXPECT_EQ(rxMovement.GetObstacleGUID(), uOBSTACLE);

    // Both sides blocked now: the route is left as planned and the earlier side-step goes.
    m_xWorld.m_bNothingOnNavigation = true;
    rxMovement.AvoidCollisions();
    ExpectSoundRoute(rxMovement);
    // The second pass has to take out the point the first one put in before it gives up; otherwise
    // the soldier would still walk to a point now off the navigation.
    EXPECT_EQ(rxMovement.GetAvoidancePoint(), nullptr);
    EXPECT_EQ(Route(rxMovement).size(), 5u);
    EXPECT_FALSE(rxMovement.IsAvoiding());
}

TEST_F(MovementAvoidanceTest, ASideStepWhoseBodyIsGoneIsTakenOutOfTheRouteWithoutLeavingTheCurrentPointOnIt)
{
    m_xMover.m_xVelocity = Kelto_Vector_3(0.0f, 0.0f, 1.0f);
    AddActor(uOBSTACLE, Kelto_Vector_3(0.0f, 0.0f, 4.0f));
    Talmor_Behaviour_Movement& rxMovement = WalkStraight();
    m_xWorld.m_axEntries = {Body(uOBSTACLE, Kelto_Vector_3(0.0f, 0.9f, 4.0f), Kelto_Vector_3(1.0f, 0.0f, 0.0f))};
    rxMovement.AvoidCollisions();
    Kelto_Navigation::PathPointNode* pxSideStep = rxMovement.GetAvoidancePoint();
    ASSERT_NE(pxSideStep, nullptr);
    // The hardest case: the soldier is heading for the very point about to be removed, so the
    // current point has to move to one that stays in the route.
    rxMovement.SetCurrentPathPoint(pxSideStep);
    // Only the actor goes; the collision list still names the body. The per-frame update must
    // notice the loss by looking up the obstacle's GUID. The side-step pointer held here must not
    // be read after that update.
    m_xWorld.m_xActors.clear();
    rxMovement.PerFrameUpdate(0.0f);
    EXPECT_EQ(rxMovement.GetAvoidancePoint(), nullptr);
    EXPECT_FALSE(rxMovement.IsAvoiding());
    EXPECT_EQ(Route(rxMovement).size(), 5u);
    ExpectSoundRoute(rxMovement);
}

TEST_F(MovementAvoidanceTest, TheSameStandingBodyAcrossTheFollowPointEndsTheWalkFailedUnlessMovementIsLocked)
{
    for (bool bLocked : {false, true})
    {
        SCOPED_TRACE(bLocked);
        // The previous round left the owner at z 3, so it is put back before a new straight walk.
        m_xMover.m_xAt = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
        Talmor_Behaviour_Movement& rxMovement = WalkStraight();
        m_xWorld.m_axEntries = {Body(uOBSTACLE, Kelto_Vector_3(0.0f, 0.9f, 4.0f), Kelto_Vector_3(0, 0, 0))};
        rxMovement.AvoidCollisions();
        // The first meeting has to be remembered, since it is meeting the same body again that
        // ends the walk.
        ASSERT_TRUE(rxMovement.IsAvoiding());
        // A new route straight through the body, walked from just in front of it.
        m_xMover.m_xAt = Kelto_Vector_3(0.0f, 0.0f, 3.0f);
        Walk(rxMovement, {Kelto_Vector_3(0, 0, 3), Kelto_Vector_3(0, 0, 4), Kelto_Vector_3(0, 0, 10)});
        // Walk swapped the route without restarting the traversal, so the obstacle is still
        // remembered. This pass steers along the new route, which runs into the body's near face
        // at z 3.5, before avoidance looks at it again.
        rxMovement.GetStandardLinkTraverser().Update(0.1f);
        if (bLocked)
            m_pxBrain->RegisterGS2Actor();
        rxMovement.AvoidCollisions();
        // While movement is locked the same blockage neither fails nor finishes the walk. The lock
        // is held only around this one pass and released again before teardown.
        EXPECT_EQ(rxMovement.HasFailed(), !bLocked);
        EXPECT_EQ(rxMovement.IsFinished(), !bLocked);
        if (bLocked)
            m_pxBrain->UnregisterGS2Actor();
    }
}
} // namespace

// Strafe's side test: the owner's box swept through the level stops at a wall and runs its whole
// way in the open.
TEST_F(GameMovementTest, TheOwnersBoxSweepStopsAtAWallAndRunsItsWholeWayInTheOpen)
{
    // Up is -y. A floor at y = 0 and a wall at x = 2 facing -x.
    std::vector<Kelto_Vector_3> axVertices = {{-10.0f, 0.0f, -10.0f}, {-10.0f, 0.0f, 10.0f}, {10.0f, 0.0f, 10.0f},
                                              {10.0f, 0.0f, -10.0f},  {2.0f, -5.0f, -10.0f}, {2.0f, 5.0f, -10.0f},
                                              {2.0f, 5.0f, 10.0f},    {2.0f, -5.0f, 10.0f}};
    // Taken in this order, the cross product of each quad's first two edges points along -y for
    // the floor and -x for the wall, towards the space the box is swept through.
    std::vector<Kelto_TestEnvironmentPolygon> axPolys = {Kelto_TestQuad(0, 3, 2, 1), Kelto_TestQuad(4, 7, 6, 5)};
    ASSERT_TRUE(Kelto_TestEnvironment_Load(Kelto_TestEnvironment_Write(axPolys, axVertices)));
    // One unit above the floor, since up is -y, and 2 away from the wall.
    const Kelto_Vector_3 xFrom(0.0f, -1.0f, 0.0f);
    Talmor_MovementWorld& rxWorld = m_xWorld;
    // The qualified name calls the real sweep directly, without virtual dispatch, so the world
    // double cannot stand in for it.
    const Kelto_Vector_3 xTowardsWall = rxWorld.Talmor_MovementWorld::SweepOwnerBox(*m_pxBrain, xFrom,
                                                                                    Kelto_Vector_3(4.0f, 0.0f, 0.0f));
    EXPECT_LT(xTowardsWall.x, 1.6f) << "the half-metre box stops short of the wall at 2";
    // The lower limit shows that the box really moved towards the wall, so a sweep that refused to
    // start would not pass for one that stopped in time.
    EXPECT_GT(xTowardsWall.x, 1.0f);
    const Kelto_Vector_3 xAlongWall = rxWorld.Talmor_MovementWorld::SweepOwnerBox(*m_pxBrain, xFrom,
                                                                                  Kelto_Vector_3(0.0f, 0.0f, 4.0f));
    // Running parallel to the wall, the box must cover the full 4 without being pushed sideways or
    // held back by the floor.
    EXPECT_NEAR(xAlongWall.z, 4.0f, 1e-3f);
    EXPECT_NEAR(xAlongWall.x, 0.0f, 1e-3f);
    // The loaded level is global state, so it is cleared to keep the floor and wall out of later
    // tests.
    Kelto_Physics_Environment::Reset();
}
