// Lying prone and turning on the spot: where the body fits going prone or down, what stops a crawl, the edge
// turn at a ledge, the turn the body rig would make and the room a turret turn needs.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/physics/kelto_physics_environment.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "project/talmor/game/independent/actor/talmor_actor_movetestshandler.h"
#include "project/talmor/game/independent/animation/talmor_animation_bodyrig.h"
#include "kelto/independent/dynamics/kelto_collisionobject.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_move_ids.h"
#include "project/talmor/game/independent/entity/physicalobject/turret/talmor_cliententity_turret.h"
#include "project/talmor/game/independent/entity/physicalobject/turret/talmor_serverentity_turret.h"
#include "project/talmor/game/independent/physics/talmor_collision_descriptor.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_physicsenvironment.h"
#include "tests/project/talmor/game/independent/entity/physicalobject/moves/talmor_moves_actor_fixture.h"

namespace
{
typedef Talmor_Actor_MoveTestsHandler PrnMoves;

const u32 uPRN_PLAYER_GUID = 9890;
const u32 uPRN_SOLDIER_GUID = 9891;
const f32 fPRN_PI = 3.14159265f;

TestParam PrnFloat(u32 uKey, f32 f)
{
    u32 u;
    std::memcpy(&u, &f, 4);
    return {uKey, 0, 1, u, ""};
}

TestBlueprint PrnBox(u32 uHash, const Kelto_Bounding_Box& b)
{
    return {uHash, uHash, 0,
            {PrnFloat(0x47E96FB3, b.MinX), PrnFloat(0x47E96EC5, b.MaxX), PrnFloat(0x47E9E412, b.MinY),
             PrnFloat(0x47E9E324, b.MaxY), PrnFloat(0x47EA5871, b.MinZ), PrnFloat(0x47EA5783, b.MaxZ)}};
}

// What the starts hand on.
class PrnOutlet : public Talmor_MoveTests_Outlet
{
public:
    void HandLocally(Talmor_ClientEntity_Actor&, Kelto_Message*) override {}
    void Send(Kelto_Message* pxMessage) override
    {
        u32 uMove = 0;
        std::memcpy(&uMove, pxMessage->GetConstData(), 4);
        m_auMoves.push_back(uMove);
        Kelto_Network::FreeMessage(pxMessage);
    }
    std::vector<u32> m_auMoves;
};

// A level of solid blocks (Y down: a block's top is its smaller Y), every face both ways round.
class PrnLevel
{
public:
    PrnLevel& Block(const Kelto_Vector_3& a, const Kelto_Vector_3& b, u16 usFlags = 0)
    {
        const u32 us = static_cast<u32>(m_axVertices.size());
        for (u32 u = 0; u < 8; ++u)
            m_axVertices.push_back({(u & 1) ? b.x : a.x, (u & 2) ? b.y : a.y, (u & 4) ? b.z : a.z});
        const u32 aaFaces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
        for (const auto& f : aaFaces)
        {
            m_axPolys.push_back(Kelto_TestQuad(us + f[0], us + f[1], us + f[2], us + f[3], usFlags));
            m_axPolys.push_back(Kelto_TestQuad(us + f[3], us + f[2], us + f[1], us + f[0], usFlags));
        }
        return *this;
    }
    // The ground, its top at y = 0, over that stretch.
    PrnLevel& Floor(f32 fMinX = -10.0f, f32 fMaxX = 10.0f, f32 fMinZ = -10.0f, f32 fMaxZ = 10.0f)
    {
        return Block(Kelto_Vector_3(fMinX, 0.0f, fMinZ), Kelto_Vector_3(fMaxX, 0.2f, fMaxZ));
    }
    // A wall 0.2 thick across z, 3 m high, its faces at z and z + 0.2.
    PrnLevel& WallAcrossZ(f32 z) { return Block(Kelto_Vector_3(-5.0f, -3.0f, z), Kelto_Vector_3(5.0f, 0.0f, z + 0.2f)); }
    void Load()
    {
        Kelto_Physics_Environment::Reset();
        ASSERT_TRUE(Kelto_TestEnvironment_Load(Kelto_TestEnvironment_Write(m_axPolys, m_axVertices)));
    }

private:
    std::vector<Kelto_Vector_3> m_axVertices;
    std::vector<Kelto_TestEnvironmentPolygon> m_axPolys;
};

// The prone body 0.6 wide and 2.0 long, 1.5 of it ahead of the feet; the crouching one for standing up.
const Kelto_Bounding_Box s_xPrnProne(-0.3f, 0.3f, -0.4f, 0.0f, -0.5f, 1.5f);
const Kelto_Bounding_Box s_xPrnCrouching(-0.3f, 0.45f, -1.0f, 0.0f, -0.375f, 0.5f);

class MoveTestsProneTest : public talmor_moves_fixture::Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        Kelto_Physics_System::Initialise();
        Kelto_Physics_System::SetTimeScale(1.0f);
        Kelto_Physics_System::SetStepsThisFrame(1.0f);
        Kelto_Physics_System::SetFirstSubStep(true);
        LoadBlueprints({{Talmor_CollisionDescriptor::uBLUEPRINT_TYPE,
                         {PrnBox(PrnMoves::uDESCRIPTOR_PRONE, s_xPrnProne),
                          PrnBox(PrnMoves::uDESCRIPTOR_CROUCHING, s_xPrnCrouching)}}});
        PrnMoves::ResetParameters();
        Talmor_MoveTests_Outlet::Set(&m_xOutlet);
    }
    void TearDown() override
    {
        Talmor_MoveTests_Outlet::Set(nullptr);
        PrnMoves::ResetParameters();
        Talmor_CollisionDescriptor::Clear();
        Kelto_Physics_System::Shutdown();
        Kelto_Physics_Environment::Reset();
        Fixture::TearDown();
    }
    static void Place(Talmor_ClientEntity_Actor* pxActor, const Kelto_Vector_3& xAt, f32 fYaw)
    {
        Kelto_Matrix_3x3 m;
        Kelto_Matrix_3x3::FromDirection(m, Kelto_Vector_3(std::sin(fYaw), 0.0f, std::cos(fYaw)));
        pxActor->SetTransform(xAt, m);
    }
    // A handler of that actor at the origin facing +z, refreshed from it.
    PrnMoves* Handler(talmor_moves_fixture::Actor* pxActor)
    {
        m_apxHandlers.push_back(std::make_unique<PrnMoves>(pxActor));
        Place(pxActor, Kelto_Vector_3(0.0f, 0.0f, 0.0f), 0.0f);
        m_apxHandlers.back()->Refresh();
        return m_apxHandlers.back().get();
    }
    PrnOutlet m_xOutlet;
    std::vector<std::unique_ptr<PrnMoves>> m_apxHandlers;
};
} // namespace

// Going prone facing a wall 1 m away, the 1.5 m of body ahead reaches only 0.9 m: it lies 0.6 m further back.
// With a wall behind too there is no room either way; going down incapacitated the body lies behind, and
// squeezed between two walls only a player's actor still goes down, without a valid place.
TEST_F(MoveTestsProneTest, GoingProneOrDownShiftsTheBodyClearOfWallsOrIsRefusedWhenSqueezed)
{
    struct Case
    {
        const char* szName;
        u32 uType;
        bool bPlayer;
        std::vector<f32> afWalls;
        bool bFits;
        Talmor_ContextMove eMove;
        u32 uFlags;
        bool bStartZero;
        f32 fStartZ;
    };
    const u32 SHIFTED = PrnMoves::TEST_PRONE_SHIFTED, NOWHERE = PrnMoves::TEST_NO_PLACEMENT;
    const Case axCases[] = {
        {"prone in the open", 1, true, {}, true, 8, 0, true, 0.0f},
        {"prone facing a wall 1 m away", 1, true, {1.0f}, true, 8, SHIFTED, false, -0.6f},
        {"prone between walls 1 m ahead and 0.9 m behind", 1, true, {1.0f, -1.1f}, false, 0, SHIFTED, false, 0.0f},
        {"down in the open", 3, true, {}, true, 18, 0, true, 0.0f},
        // The body lies behind: 1.1 of its 2 m is blocked there, and ahead the wall leaves no room for that.
        {"soldier down between walls", 3, false, {-1.0f, 0.9f}, false, 0, SHIFTED, false, 0.0f},
        {"player down between walls", 3, true, {-1.0f, 0.9f}, true, 18, SHIFTED | NOWHERE, true, 0.0f},
    };
    talmor_moves_fixture::Actor* pxPlayer = MakeActor(uPRN_PLAYER_GUID, false);
    talmor_moves_fixture::Actor* pxSoldier = MakeActor(uPRN_SOLDIER_GUID, true);
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        PrnLevel xLevel;
        xLevel.Floor();
        for (f32 z : c.afWalls)
            xLevel.WallAcrossZ(z);
        xLevel.Load();
        PrnMoves* pxHandler = Handler(c.bPlayer ? pxPlayer : pxSoldier);
        pxHandler->SetMoveStart(Kelto_Vector_3(7.0f, 7.0f, 7.0f), Kelto_Vector_3(0.0f, 0.0f, 0.0f));
        Kelto_TestAssertCapture xAsserts;
        EXPECT_EQ(pxHandler->TestProne(c.uType), c.bFits);
        EXPECT_EQ(pxHandler->GetContextMove(), c.eMove);
        EXPECT_EQ(pxHandler->GetTestFlags() & (SHIFTED | NOWHERE), c.uFlags);
        EXPECT_EQ(pxHandler->GetTestFilter(), 0u);
        if (!c.bFits)
            continue;
        // Along the view going prone, away from the facing going down.
        EXPECT_NEAR(pxHandler->GetMoveStartDirection().z, c.uType == 1 ? 1.0f : -1.0f, 1e-4f);
        const Kelto_Vector_3& xStart = pxHandler->GetMoveStartPosition();
        if (c.bStartZero)
        {
            EXPECT_EQ(xStart, Kelto_Vector_3(0.0f, 0.0f, 0.0f));
        }
        else
        {
            EXPECT_NEAR(xStart.z, c.fStartZ, 0.02f);
            EXPECT_NEAR(xStart.x, 0.0f, 1e-4f);
        }
    }
    // Running that way the body dives: its front reaches 2.1 m further, so a wall 2 m ahead that a body lying down
    // where it stands never meets now cuts the dive short, and it lies down where it is.
    for (s32 iSpeed : {1, 2})
    {
        SCOPED_TRACE(iSpeed);
        PrnLevel xLevel;
        xLevel.Floor().WallAcrossZ(2.0f).Load();
        pxPlayer->ChangeStance(TALMOR_ACTORSTANCE_STANDING, true);
        pxPlayer->SetMoveSpeed(iSpeed);
        pxPlayer->m_xVelocity = Kelto_Vector_3(0.0f, 0.0f, 3.0f);
        PrnMoves* pxRunner = Handler(pxPlayer);
        EXPECT_TRUE(pxRunner->TestProne(1));
        EXPECT_EQ(pxRunner->GetTestFlags() & SHIFTED, iSpeed == 2 ? SHIFTED : 0u);
        EXPECT_EQ(pxRunner->GetMoveStartPosition(), Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    }
    // The dive is tested where the body lands, 2.1 m ahead: a ledge 0.35 m over the ground there, which neither
    // the low room sweep nor the ground under the body meets, refuses the dive and not a body lying where it stands.
    struct Dive
    {
        const char* szName;
        s32 iSpeed;
        bool bLedge;
        bool bFits;
    };
    const Dive axDives[] = {
        {"dive in the open", 2, false, true},
        {"dive under a ledge where it lands", 2, true, false},
        {"prone where it stands, the ledge ahead", 1, true, true},
    };
    for (const Dive& c : axDives)
    {
        SCOPED_TRACE(c.szName);
        PrnLevel xLevel;
        xLevel.Floor();
        if (c.bLedge)
            xLevel.Block(Kelto_Vector_3(-5.0f, -1.0f, 2.3f), Kelto_Vector_3(5.0f, -0.35f, 2.8f));
        xLevel.Load();
        pxPlayer->ChangeStance(TALMOR_ACTORSTANCE_STANDING, true);
        pxPlayer->SetMoveSpeed(c.iSpeed);
        pxPlayer->m_xVelocity = Kelto_Vector_3(0.0f, 0.0f, 3.0f);
        PrnMoves* pxDiver = Handler(pxPlayer);
        EXPECT_EQ(pxDiver->TestProne(1), c.bFits);
        EXPECT_EQ(pxDiver->GetTestFlags() & SHIFTED, 0u);
    }
    pxPlayer->SetMoveSpeed(0);
    pxPlayer->m_xVelocity = Kelto_Vector_3(0.0f, 0.0f, 0.0f);

    // Without ground under the feet the player cannot go prone; the stance request asks the same test.
    PrnLevel xHigh;
    xHigh.Floor(-10.0f, 10.0f, 5.0f, 10.0f).Load();
    PrnMoves* pxHandler = Handler(pxPlayer);
    EXPECT_FALSE(pxHandler->TestProne(1));
    PrnLevel xOpen;
    xOpen.Floor().WallAcrossZ(1.0f).WallAcrossZ(-1.1f).Load();
    EXPECT_FALSE(pxHandler->RequestStanceTransition(TALMOR_ACTORSTANCE_STANDING, TALMOR_ACTORSTANCE_PRONE));
    PrnLevel xClear;
    xClear.Floor().Load();
    EXPECT_TRUE(pxHandler->RequestStanceTransition(TALMOR_ACTORSTANCE_STANDING, TALMOR_ACTORSTANCE_PRONE));
    EXPECT_EQ(pxHandler->GetContextMove(), PrnMoves::eMOVE_PRONE);
}

// A crawl stops where the ground ahead ends or is flagged as no place to lie, and sideways where the ground
// beside ends; what may go on passes unchanged.
TEST_F(MoveTestsProneTest, ACrawlStopsAtADropOffOrANoProneSurfaceAndGoesOnElsewhere)
{
    struct Case
    {
        const char* szName;
        f32 fFloorMaxX, fFloorMaxZ;
        bool bNoProneAhead;
        Kelto_Vector_3 xInput, xPassed;
    };
    const Case axCases[] = {
        {"forward on open ground", 10.0f, 10.0f, false, {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f}},
        {"forward to a drop-off", 10.0f, 0.95f, false, {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f}},
        {"forward onto no-prone ground", 10.0f, 10.0f, true, {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f}},
        {"back from a drop-off ahead", 10.0f, 0.95f, false, {0.0f, 0.0f, -1.0f}, {0.0f, 0.0f, -1.0f}},
        {"right off a drop-off, forward goes on", 0.35f, 10.0f, false, {1.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f}},
        {"left on open ground", 0.35f, 10.0f, false, {-1.0f, 0.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}},
    };
    talmor_moves_fixture::Actor* pxPlayer = MakeActor(uPRN_PLAYER_GUID, false);
    pxPlayer->ChangeStance(TALMOR_ACTORSTANCE_PRONE, true);
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        PrnLevel xLevel;
        xLevel.Floor(-10.0f, c.fFloorMaxX, -10.0f, c.fFloorMaxZ);
        if (c.bNoProneAhead)
            xLevel.Block(Kelto_Vector_3(-5.0f, -0.01f, 1.55f), Kelto_Vector_3(5.0f, 0.0f, 3.0f), PrnMoves::FILTER_PRONE);
        xLevel.Load();
        PrnMoves* pxHandler = Handler(pxPlayer);
        Kelto_Vector_3 v = c.xInput;
        pxHandler->UpdateProneMovement(v);
        EXPECT_EQ(v, c.xPassed);
        EXPECT_EQ(pxHandler->GetTestFilter(), 0u);
    }
}

// A prone body tilted past the slope limit is reported and asks to crouch, when the crouching body fits.
TEST_F(MoveTestsProneTest, AProneBodyLeaningPastTheSlopeLimitReportsAndAsksToCrouch)
{
    PrnLevel xLevel;
    xLevel.Floor().Load();
    talmor_moves_fixture::Actor* pxPlayer = MakeActor(uPRN_PLAYER_GUID, false);
    pxPlayer->ChangeStance(TALMOR_ACTORSTANCE_PRONE, true);
    PrnMoves* pxHandler = Handler(pxPlayer);
    for (f32 fDegrees : {30.0f, 50.0f})
    {
        SCOPED_TRACE(fDegrees);
        // Pitched about the lateral axis: its down axis leans that far from the world's.
        const f32 a = fDegrees * fPRN_PI / 180.0f;
        Kelto_Matrix_3x3 m;
        m.SetColumns(Kelto_Vector_3(1.0f, 0.0f, 0.0f), Kelto_Vector_3(0.0f, std::cos(a), std::sin(a)),
                     Kelto_Vector_3(0.0f, -std::sin(a), std::cos(a)));
        pxPlayer->SetTransform(Kelto_Vector_3(0.0f, 0.0f, 0.0f), m);
        pxPlayer->ChangeStance(TALMOR_ACTORSTANCE_PRONE, true);
        pxPlayer->SetTransitionStance(TALMOR_ACTORSTANCE_NONE);
        pxHandler->Refresh();
        Kelto_TestAssertCapture xAsserts;
        Kelto_Vector_3 v(0.0f, 0.0f, 0.0f);
        pxHandler->UpdateProneMovement(v);
        const bool bBeyond = fDegrees > 45.0f;
        EXPECT_EQ(xAsserts.Has("Prone orientation is beyong the slope angle limit, Verify object/collmesh setup in "
                               "this area"),
                  bBeyond);
        EXPECT_EQ(pxPlayer->GetStance(false) == TALMOR_ACTORSTANCE_CROUCHING ||
                      pxPlayer->GetTransitionStance() == TALMOR_ACTORSTANCE_CROUCHING,
                  bBeyond);
    }
}

// Turned while prone at a ledge, the body would hang over the drop: the turn is refused and the edge turn
// offered from where the body ends up, back from the edge. Turned the other way it fits.
TEST_F(MoveTestsProneTest, TurningProneTowardsALedgeOffersTheEdgeTurnInstead)
{
    // The ground ends 0.5 m to the actor's right (+x).
    PrnLevel xLevel;
    xLevel.Floor(-10.0f, 0.5f).Load();
    talmor_moves_fixture::Actor* pxPlayer = MakeActor(uPRN_PLAYER_GUID, false);
    pxPlayer->ChangeStance(TALMOR_ACTORSTANCE_PRONE, true);
    PrnMoves* pxHandler = Handler(pxPlayer);
    EXPECT_FALSE(pxHandler->TestProneTurn(0.5f * fPRN_PI));
    EXPECT_EQ(pxHandler->GetContextMove(), PrnMoves::eMOVE_PRONE_EDGE_TURN);
    // Back from the edge by the head probe's offset less the body's half width.
    EXPECT_NEAR(pxHandler->GetMoveStartPosition().x, -0.6f, 1e-3f);
    EXPECT_NEAR(pxHandler->GetMoveStartDirection().x, 1.0f, 1e-4f);
    EXPECT_TRUE(pxHandler->TestProneTurn(-0.5f * fPRN_PI));
    EXPECT_EQ(pxHandler->GetContextMove(), 0u) << "the earlier offer is withdrawn";
    // With a wall where the turned body would lie, nothing is offered.
    PrnLevel xWalled;
    xWalled.Floor(-10.0f, 0.5f).Block(Kelto_Vector_3(-0.8f, -2.0f, -5.0f), Kelto_Vector_3(-0.7f, 0.0f, 5.0f)).Load();
    EXPECT_FALSE(pxHandler->TestProneTurn(0.5f * fPRN_PI));
    EXPECT_EQ(pxHandler->GetContextMove(), 0u);

    // The turn veto: the rig would turn the prone body right, towards the ledge; the edge turn starts in its place
    // and the aim stays where it was.
    Talmor_Animation_BodyRig* pxRig = pxPlayer->GetAnimationHandler()->GetBodyRig();
    ASSERT_NE(pxRig, nullptr);
    ASSERT_GT(pxRig->GetYawRange(), 0.0f);
    xLevel.Load();
    pxRig->SetAimDirectionNow(Kelto_Vector_3(0.0f, 0.0f, 1.0f));
    const f32 fAsked = 0.95f * pxRig->GetYawRange();
    Kelto_Vector_3 w(std::sin(fAsked), 0.0f, std::cos(fAsked));
    pxHandler->UpdateTurn(w);
    ASSERT_EQ(m_xOutlet.m_auMoves.size(), 1u);
    EXPECT_EQ(m_xOutlet.m_auMoves[0], Talmor_GetMoveID("Talmor_Move_Prone_EdgeTurn"));
    EXPECT_NEAR(w.z, 1.0f, 1e-4f);
    // A small turn is no turn: the aim goes where it was asked.
    m_xOutlet.m_auMoves.clear();
    pxHandler->ClearMoveStarted();
    const f32 fSmall = 0.3f * pxRig->GetYawRange();
    w = Kelto_Vector_3(std::sin(fSmall), 0.0f, std::cos(fSmall));
    pxHandler->UpdateTurn(w);
    EXPECT_NEAR(w.x, std::sin(fSmall), 1e-5f);
    EXPECT_TRUE(m_xOutlet.m_auMoves.empty());
}

// The turn the rig would make: a full step past 0.9 of it, half a step past 0.6 where the rig has that turn;
// on a turret two steps past 1.3, one past 0.95, and a third past 0.4 once the aim has rested there long enough.
TEST(MoveTestsTurnVeto, TheTurnFollowsTheRigsThresholdsOnTheGroundAndOnATurret)
{
    const f32 s = 1.0f;
    struct Row
    {
        const char* szCase;
        f32 c;
        bool bTurret, bLeft, bRight;
        f32 fIdle, fTurn;
    };
    const Row axRows[] = {
        {"0.95 right", 0.95f, false, true, true, 0.0f, 1.0f},
        {"0.95 left", -0.95f, false, true, true, 0.0f, -1.0f},
        {"0.85 right", 0.85f, false, true, true, 0.0f, 0.5f},
        {"0.85 left", -0.85f, false, true, true, 0.0f, -0.5f},
        {"0.85 left, no left turn", -0.85f, false, false, true, 0.0f, 0.0f},
        {"0.85 right, no right turn", 0.85f, false, true, false, 0.0f, 0.0f},
        {"0.55", 0.55f, false, true, true, 5.0f, 0.0f},
        {"turret 1.35", 1.35f, true, true, true, 0.0f, 2.0f},
        {"turret -1.35", -1.35f, true, true, true, 0.0f, -2.0f},
        {"turret 1.0", 1.0f, true, true, true, 0.0f, 1.0f},
        {"turret -1.0", -1.0f, true, true, true, 0.0f, -1.0f},
        {"turret 0.5 rested", 0.5f, true, true, true, 2.5f, 1.0f / 3.0f},
        {"turret -0.5 rested", -0.5f, true, true, true, 2.5f, -1.0f / 3.0f},
        {"turret 0.5 not rested", 0.5f, true, true, true, 1.5f, 0.0f},
        {"turret 0.35 rested", 0.35f, true, true, true, 2.5f, 0.0f},
    };
    for (const Row& x : axRows)
    {
        SCOPED_TRACE(x.szCase);
        EXPECT_NEAR(PrnMoves::ChooseTurn(x.c * s, s, x.bTurret, x.bLeft, x.bRight, x.fIdle), x.fTurn, 1e-6f);
    }
}

// Turning with a turret walks the actor round it: by two steps its feet go half a metre to the side. A wall
// there refuses the turn that way, not the small one nor the turn the other way.
TEST_F(MoveTestsProneTest, ATurretTurnNeedsRoomForTheBodyToWalkRound)
{
    const Kelto_Bounding_Box xProxy(-0.3f, 0.3f, -1.8f, 0.0f, -0.3f, 0.3f);
    PrnLevel xLevel;
    // A wall on the actor's left, 0.2 m beside his body.
    xLevel.Floor().Block(Kelto_Vector_3(-0.7f, -3.0f, -5.0f), Kelto_Vector_3(-0.5f, 0.0f, 5.0f)).Load();
    struct Row
    {
        f32 fSteps;
        bool bFree;
    };
    for (const Row& x : {Row{2.0f, false}, Row{1.0f, false}, Row{1.0f / 3.0f, true}, Row{-2.0f, true}, Row{-1.0f, true}})
    {
        SCOPED_TRACE(x.fSteps);
        EXPECT_EQ(PrnMoves::TestTurretTurn(-1, -1, xProxy, Kelto_Maths::IdentityMatrix3x3,
                                           Kelto_Vector_3(0.0f, -0.01f, 0.0f), x.fSteps),
                  x.bFree);
    }
    // Without a turret to be on there is nothing to turn with.
    talmor_moves_fixture::Actor* pxPlayer = MakeActor(uPRN_PLAYER_GUID, false);
    EXPECT_FALSE(Handler(pxPlayer)->TestTurretTurn(1.0f));
}

namespace
{
const u32 uPRN_TURRET_GUID = 9896;

// The player with a body of his own, its proxy the size of a standing man, which his handler's queries ignore.
// The player's side with an input handler whose last movement step the test writes.
class PrnStickSide : public Talmor_MoveTests_ActorPlayerSide
{
public:
    PrnStickSide() : Talmor_MoveTests_ActorPlayerSide(nullptr) {}
    bool GetMovementInput(Kelto_Vector_3& rxStick) override
    {
        rxStick = m_xStick;
        return m_bHandler;
    }
    bool IsMovementDeflected(u32& ruAskedLevel) override
    {
        ruAskedLevel = m_uAsked;
        return m_bHandler && m_bDeflected;
    }
    bool m_bHandler = true;
    Kelto_Vector_3 m_xStick = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    bool m_bDeflected = false;
    u32 m_uAsked = 0;
};

class MoveTestsOwnBodyTest : public MoveTestsProneTest
{
protected:
    void SetUp() override
    {
        MoveTestsProneTest::SetUp();
        m_pxPlayer = MakeActor(uPRN_PLAYER_GUID, false);
        m_pxBody = Kelto_Physics_Object::Create(KELTO_PHYSICS_OBJECT_DYNAMIC);
        m_pxBody->SetCollisionProxyData(&m_xProxy);
        m_pxBody->SetPosition(Kelto_Vector_3(0.0f, -0.01f, 0.0f));
        m_pxPlayer->SetPhysicsObject(m_pxBody);
        m_pxTests = Handler(m_pxPlayer);
        m_pxTests->SetPhysicsHandle(m_pxBody->GetHandle());
    }
    void TearDown() override
    {
        m_pxPlayer->SetTurretGuids(KELTO_GUID_UNREGISTERED, KELTO_GUID_UNREGISTERED);
        m_pxPlayer->SetPhysicsObject(nullptr);
        Kelto_Physics_Object::Destroy(m_pxBody);
        MoveTestsProneTest::TearDown();
    }
    Kelto_CollisionObject_Box m_xProxy = Kelto_CollisionObject_Box(-0.3f, 0.3f, -1.8f, 0.0f, -0.3f, 0.3f);
    talmor_moves_fixture::Actor* m_pxPlayer = nullptr;
    Kelto_Physics_Object* m_pxBody = nullptr;
    PrnMoves* m_pxTests = nullptr;
};
} // namespace

// On a turret the aim is held within its arcs; the turn that takes the body round to it needs room to walk round,
// and with a wall in the way the rig's turn is cancelled and the aim stays where it was.
TEST_F(MoveTestsOwnBodyTest, OnATurretTheTurnIntoAWallIsRefusedAndTheAimStays)
{
    Talmor_Animation_BodyRig* pxRig = m_pxPlayer->GetAnimationHandler()->GetBodyRig();
    ASSERT_NE(pxRig, nullptr);
    const f32 s = pxRig->GetYawRange();
    ASSERT_GT(s, 0.0f);
    Kelto_Entity_System::SetPendingCreationGuid(uPRN_TURRET_GUID);
    Talmor_ClientEntity_Turret xTurret(TALMOR_ENTITYCLASS_TURRET, true);
    Kelto_Entity_System::SetPendingCreationGuid(KELTO_GUID_UNREGISTERED);
    xTurret.SetHealth(100.0f, 0.0f);
    // The turret's right-hand arc ends 1.4 turn steps to the body's right: past 1.3, a turn of two steps.
    const f32 fArcEnd = 1.4f * s, fTurretYaw = fArcEnd - xTurret.GetYawRange() * 0.5f;
    Kelto_Matrix_3x3 xTurretFacing;
    Kelto_Matrix_3x3::FromDirection(xTurretFacing, Kelto_Vector_3(std::sin(fTurretYaw), 0.0f, std::cos(fTurretYaw)));
    xTurret.SetTransform(Kelto_Vector_3(0.0f, 0.0f, 1.0f), xTurretFacing);
    m_pxPlayer->SetTurretGuids(KELTO_GUID_UNREGISTERED, uPRN_TURRET_GUID);
    ASSERT_TRUE(m_pxPlayer->IsOnTurret());
    struct Row
    {
        const char* szCase;
        bool bWall;
        bool bTurns;
    };
    for (const Row& x : {Row{"open ground", false, true}, Row{"a wall to the left", true, false}})
    {
        SCOPED_TRACE(x.szCase);
        PrnLevel xLevel;
        xLevel.Floor();
        // Where the feet go as the body walks round two steps to the right: half a metre to the left.
        if (x.bWall)
            xLevel.Block(Kelto_Vector_3(-0.7f, -3.0f, -5.0f), Kelto_Vector_3(-0.5f, 0.0f, 5.0f));
        xLevel.Load();
        pxRig->SetAimDirectionNow(Kelto_Vector_3(0.0f, 0.0f, 1.0f));
        // Asked for well outside the turret's arcs, to the right.
        Kelto_Vector_3 w(std::sin(fArcEnd + 0.5f), 0.0f, std::cos(fArcEnd + 0.5f));
        m_pxTests->UpdateTurn(w);
        if (x.bTurns)
        {
            EXPECT_NEAR(w.x, std::sin(fArcEnd), 1e-4f) << "held at the end of the turret's arc";
            EXPECT_NEAR(w.z, std::cos(fArcEnd), 1e-4f);
        }
        else
        {
            EXPECT_NEAR(w.z, 1.0f, 1e-4f) << "the aim stays";
        }
        EXPECT_EQ(pxRig->GetTurnController(), 0u);
    }
    m_pxPlayer->SetTurretGuids(KELTO_GUID_UNREGISTERED, KELTO_GUID_UNREGISTERED);
}

// The sprint test looks along the movement input while sprinting, else along the facing: a wall right in front of
// the facing stops a sprint that way, not one away from it.
TEST_F(MoveTestsOwnBodyTest, TheSprintTestLooksAlongTheInputWhileSprintingElseAlongTheFacing)
{
    PrnLevel xLevel;
    xLevel.Floor().WallAcrossZ(0.305f).Load();
    struct Row
    {
        const char* szCase;
        u32 uSpeed;
        f32 fInputZ;
        bool bSprint;
    };
    const Row axRows[] = {
        {"sprinting away from the wall", 3, -1.0f, true},
        {"sprinting at the wall", 3, 1.0f, false},
        {"running away from the wall, facing it", 2, -1.0f, false},
    };
    for (const Row& x : axRows)
    {
        SCOPED_TRACE(x.szCase);
        m_pxTests->Refresh();
        m_pxTests->SetStateFlags((m_pxTests->GetStateFlags() & ~PrnMoves::STATE_SPEED_MASK) | x.uSpeed);
        m_pxTests->SetMoveInputDirection(Kelto_Vector_3(0.0f, 0.0f, x.fInputZ));
        EXPECT_EQ(m_pxTests->CanSprint(), x.bSprint);
    }
    // Facing away from the wall, running.
    Place(m_pxPlayer, Kelto_Vector_3(0.0f, 0.0f, 0.0f), fPRN_PI);
    m_pxTests->Refresh();
    m_pxTests->SetStateFlags((m_pxTests->GetStateFlags() & ~PrnMoves::STATE_SPEED_MASK) | 2u);
    EXPECT_TRUE(m_pxTests->CanSprint());
}

// The refresh takes where the player is going from his stick, turned with the body, not from where the body
// is already moving; while the run-at-wall test holds him back, it takes the level he asked for. Without an
// input handler the body's velocity and the actor's own level are all there is.
TEST_F(MoveTestsOwnBodyTest, TheRefreshTakesTheStickTurnedWithTheBodyAndTheLevelAskedAtAWall)
{
    PrnStickSide xSide;
    m_pxTests->SetPlayerSide(&xSide);
    // The body faces +x, still drifting along +z.
    Place(m_pxPlayer, Kelto_Vector_3(0.0f, 0.0f, 0.0f), fPRN_PI * 0.5f);
    m_pxPlayer->m_xVelocity = Kelto_Vector_3(0.0f, 0.0f, 3.0f);
    m_pxPlayer->SetMoveSpeed(1);
    const Kelto_Vector_3 xRight = m_pxPlayer->GetOrientation().GetColumn0();
    struct Row
    {
        const char* szCase;
        bool bHandler;
        Kelto_Vector_3 xStick;
        bool bDeflected;
        Kelto_Vector_3 xDirection;
        u32 uSpeed;
    };
    const Row axRows[] = {
        {"stick ahead", true, Kelto_Vector_3(0.0f, 0.0f, 0.7f), false, Kelto_Vector_3(1.0f, 0.0f, 0.0f), 1},
        {"stick to the side", true, Kelto_Vector_3(-0.5f, 0.0f, 0.0f), false, -xRight, 1},
        {"stick ahead, held back at a wall", true, Kelto_Vector_3(0.0f, 0.0f, 1.0f), true,
         Kelto_Vector_3(1.0f, 0.0f, 0.0f), 2},
        {"no input handler", false, Kelto_Vector_3(0.0f, 0.0f, 1.0f), true, Kelto_Vector_3(0.0f, 0.0f, 1.0f), 1},
    };
    for (const Row& x : axRows)
    {
        SCOPED_TRACE(x.szCase);
        xSide.m_bHandler = x.bHandler;
        xSide.m_xStick = x.xStick;
        xSide.m_bDeflected = x.bDeflected;
        xSide.m_uAsked = 2;
        m_pxTests->Refresh();
        const Kelto_Vector_3& d = m_pxTests->GetMoveInputDirection();
        EXPECT_NEAR(d.x, x.xDirection.x, 1e-5f);
        EXPECT_NEAR(d.y, 0.0f, 1e-5f);
        EXPECT_NEAR(d.z, x.xDirection.z, 1e-5f);
        EXPECT_EQ(m_pxTests->GetStateFlags() & PrnMoves::STATE_SPEED_MASK, x.uSpeed);
    }
    m_pxTests->SetPlayerSide(nullptr);
    m_pxPlayer->m_xVelocity = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
}

// In cover the actor faces away from the wall at his back and lies down towards it: out of cover first, the
// exit carrying where the body ends up, far enough out that its head stays clear of the wall. Emerging he is
// out of cover already, and lies down along the view, his feet clear of the wall.
TEST_F(MoveTestsProneTest, GoingProneInCoverLeavesCoverFirstAndLiesClearOfTheWall)
{
    PrnLevel xLevel;
    // The wall's face 0.4 m behind the actor, who faces +z.
    xLevel.Floor().WallAcrossZ(-0.6f).Load();
    talmor_moves_fixture::Actor* pxPlayer = MakeActor(uPRN_PLAYER_GUID, false);
    struct Row
    {
        const char* szCase;
        u32 uState;
        bool bExitsCover;
    };
    const Row axRows[] = {
        {"in cover", PrnMoves::STATE_HAS_MOVEMENT_STATE, true},
        {"emerging", PrnMoves::STATE_HAS_MOVEMENT_STATE | PrnMoves::STATE_EMERGING, false},
    };
    for (const Row& x : axRows)
    {
        SCOPED_TRACE(x.szCase);
        PrnMoves* pxHandler = Handler(pxPlayer);
        pxHandler->SetViewDirection(Kelto_Vector_3(0.0f, 0.0f, 1.0f));
        pxHandler->SetStateFlags(pxHandler->GetStateFlags() | x.uState);
        pxHandler->SetCoverMove(0);
        ASSERT_TRUE(pxHandler->TestProne(1));
        EXPECT_EQ(pxHandler->GetContextMove(), PrnMoves::eMOVE_PRONE);
        const Kelto_Vector_3& xStart = pxHandler->GetMoveStartPosition();
        EXPECT_NEAR(xStart.x, 0.0f, 1e-4f);
        if (!x.bExitsCover)
        {
            // Along the view, away from the wall: the feet, 0.5 m behind, would reach into it, so the body lies
            // a little further forward.
            EXPECT_EQ(pxHandler->GetCoverMove(), 0u);
            EXPECT_NEAR(pxHandler->GetMoveStartDirection().z, 1.0f, 1e-4f);
            EXPECT_GT(xStart.z + s_xPrnProne.MinZ, -0.4f);
            EXPECT_LT(xStart.z + s_xPrnProne.MinZ, -0.2f);
            continue;
        }
        EXPECT_EQ(pxHandler->GetCoverMove(), PrnMoves::eMOVE_EXIT_COVER);
        EXPECT_EQ(pxHandler->GetCoverMovePosition(), xStart);
        EXPECT_NEAR(pxHandler->GetMoveStartDirection().z, -1.0f, 1e-4f);
        // The head, 1.5 m along the body from the start, stops short of the wall's face at -0.4.
        EXPECT_GT(xStart.z - s_xPrnProne.MaxZ, -0.4f);
        EXPECT_LT(xStart.z - s_xPrnProne.MaxZ, -0.2f) << "no further out than the wall asks";
    }
}
