/*
 * Drives a server lift along a made-up route and checks its movement, messages, blocking and save
 * blocks, then a client lift and its sounds. The route double describes splines between numbered
 * nodes; lifts made by the fixture share it and one log, so tests can compare the exact order of
 * events. The movement tests set up the route, place a lift on a spline at a position from 0 to 1,
 * and let StartAndRun advance one frame. Messages, streams and physics bodies are fed in directly,
 * and a double for the client effects records sound calls as strings.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/dynamics/kelto_collisionobject.h"
#include "kelto/independent/entity/physicalobject/kelto_cliententity_lift.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "kelto/independent/physics/kelto_physics_rigidbody.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "tests/kelto/independent/entity/physicalobject/kelto_lift_test_support.h"
#include "tests/kelto/independent/network/kelto_network_test_support.h"
#include "tests/support/kelto_test_asserts.h"

using namespace kelto_network_test;
using namespace kelto_lift_test;

namespace
{
typedef Kelto_ServerEntity_Lift Lift;
typedef std::vector<std::string> Log;

const u32 LIFT_GUID = 6901;

// What the lift sends to its client entities.
class CapturingClient : public Kelto_Entity_Client
{
public:
    explicit CapturingClient(u32 uGuid)
        : Kelto_Entity(KeltoEntityClass_Lift, uGuid), Kelto_Entity_Client(KeltoEntityClass_Lift, uGuid, false)
    {
    }
    bool HandleMessage(Kelto_Message* pxMessage) override
    {
        m_axSeen.push_back(See(pxMessage));
        return true;
    }
    std::vector<SeenMessage> m_axSeen;
};

std::vector<u8> Words(std::initializer_list<u32> au)
{
    // Lowest byte first whatever the machine, so 0x51 becomes 51 00 00 00.
    std::vector<u8> a;
    for (u32 u : au)
        for (int i = 0; i < 4; ++i)
            a.push_back(u8(u >> (8 * i)));
    return a;
}

class LiftTest : public NetworkFixture
{
protected:
    void SetUp() override
    {
        NetworkFixture::SetUp();
        ASSERT_TRUE(StartServer(false, 1));
        Kelto_Physics_System::Initialise();
    }
    void TearDown() override
    {
        NetworkFixture::TearDown();
        Kelto_Physics_Object::DestroyAll();
        Kelto_Physics_System::Shutdown();
    }

    // Each lift takes the next GUID, starting at 6901 in every test, so several can live side by
    // side. fPosition is the fraction of the spline travelled, 0 at its first node and 1 at its
    // second.
    LoggingLift* MakeLift(u32 uSpline, f32 fPosition, u32 uFlags = 0)
    {
        LoggingLift* pxLift = new LoggingLift(m_uNextGuid++, &m_xRoute, &m_asLog);
        pxLift->SetRoute(uSpline, fPosition);
        pxLift->SetLiftFlags(uFlags);
        return pxLift;
    }
    // Starts the lift, then runs one game frame of the given length (the real frame is
    // kept short and the game time scaled up: long frames are clamped).
    void StartAndRun(Lift* pxLift, f64 dSeconds)
    {
        // Events from the start itself are dropped by the clear, so the log holds only what the
        // frame and Update cause. The scale goes back to 1 before Update, which still works with
        // the game time the frame produced: 1.25 seconds come from a real frame of 0.15625.
        pxLift->SetMoving(true);
        m_asLog.clear();
        Kelto_Timers::SetGameTimeScale(8.0f);
        Frame(dSeconds / 8.0);
        Kelto_Timers::SetGameTimeScale(1.0f);
        pxLift->Update();
    }
    static bool Deliver(Lift* pxLift, u16 usID, const std::vector<u8>& aucData, bool bNull = false)
    {
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, (u32)aucData.size(), 0,
                                                                  aucData.empty() ? nullptr : aucData.data());
        // A null test still needs the real message freed, so only the argument is swapped.
        const bool bHandled = pxLift->HandleMessage(bNull ? nullptr : pxMessage);
        Kelto_Network::FreeMessage(pxMessage);
        return bHandled;
    }

    // Declared before the route, which is given its address, so the log is built first and
    // destroyed last.
    Log m_asLog;
    RouteDouble m_xRoute{&m_asLog};
    u32 m_uNextGuid = LIFT_GUID;
};

TEST_F(LiftTest, OneFrameAcrossShortSplinesFiresEveryEventInOrder)
{
    // The arguments are the spline's number, its two nodes, its time in seconds and its length. A
    // trigger holds a distance and a flag for reversed travel; the one at 3.0 is for the other
    // direction and also lies behind the start at 5.0.
    m_xRoute.AddSpline(10, 1, 2, 1.0f, 10.0f).axTriggers = {{7.0f, false}, {3.0f, true}};
    m_xRoute.AddSpline(20, 2, 3, 0.5f, 4.0f).axTriggers = {{2.0f, false}};
    m_xRoute.AddSpline(30, 3, 4, 2.0f, 8.0f).axTriggers = {{0.0f, false}};
    LoggingLift* pxLift = MakeLift(10, 0.5f);
    StartAndRun(pxLift, 1.25);
    ASSERT_FLOAT_EQ(Kelto_Timers::GetGameFrameTime(), 1.25f);
    // 11 is logged on reaching a node and 115 on leaving it, the node before the lift both times.
    // The trigger at 0.0 of spline 30 fires because the lift enters there.
    EXPECT_EQ(m_asLog, (Log{"trigger 10.0", "node 2 11", "lift 11", "node 2 115", "lift 115", "trigger 20.0",
                            "node 3 11", "lift 11", "node 3 115", "lift 115", "trigger 30.0"}));
    EXPECT_EQ(pxLift->GetCurrentSpline(), 30u);
    // The 1.25 seconds go 0.5 on the rest of spline 10, 0.5 on spline 20 and 0.25 on spline 30,
    // which takes 2 seconds: 0.25 / 2 = 0.125.
    EXPECT_FLOAT_EQ(pxLift->GetRoutePosition(), 0.125f);
    EXPECT_TRUE(pxLift->IsMoving());
    EXPECT_NEAR(pxLift->GetPosition().x, 3.125f, 1e-4f);
}

TEST_F(LiftTest, StartedAtAStopNodeItLeavesAndStopsAtTheNext)
{
    m_xRoute.AddSpline(10, 0, 1);
    m_xRoute.AddSpline(20, 1, 2);
    m_xRoute.AddSpline(30, 2, 3);
    m_xRoute.m_xNodes[1].bStop = m_xRoute.m_xNodes[2].bStop = true;
    m_xRoute.m_xNodes[2].bBlocksLinks = true;
    LoggingLift* pxLift = MakeLift(10, 1.0f);
    StartAndRun(pxLift, 1.5);
    // Node 1 is only left, not reached, so its stop mark does not hold a lift that starts there.
    // Spline 20 takes 1 of the 1.5 seconds, and the stop at node 2 discards the rest.
    EXPECT_EQ(m_asLog, (Log{"node 1 115", "lift 115", "node 2 11", "node 2 353", "lift 11", "lift 117"}));
    EXPECT_FALSE(pxLift->IsMoving());
    EXPECT_EQ(pxLift->GetCurrentSpline(), 20u);
    EXPECT_FLOAT_EQ(pxLift->GetRoutePosition(), 1.0f);
    // Node 2 asks a lift stopping there to block the links it covers; starting again lets them go.
    EXPECT_TRUE(pxLift->GetStateBits() & Kelto_ServerEntity_PhysicalObject::STATE_LINKS_BLOCKED);
    pxLift->SetMoving(true);
    EXPECT_FALSE(pxLift->GetStateBits() & Kelto_ServerEntity_PhysicalObject::STATE_LINKS_BLOCKED);

    // After loading, a lift marked for it blocks them where it stands (the end of spline 20).
    LoggingLift* pxLoaded = MakeLift(20, 1.0f, Lift::LIFT_FLAG_BLOCK_LINKS_AFTER_LOAD);
    pxLoaded->PostLoadInitialise();
    EXPECT_TRUE(pxLoaded->GetStateBits() & Kelto_ServerEntity_PhysicalObject::STATE_LINKS_BLOCKED);
    LoggingLift* pxUnmarked = MakeLift(20, 1.0f);
    pxUnmarked->PostLoadInitialise();
    EXPECT_FALSE(pxUnmarked->GetStateBits() & Kelto_ServerEntity_PhysicalObject::STATE_LINKS_BLOCKED);

    // Started between nodes, it stops at the first stop node although it just started.
    LoggingLift* pxMid = MakeLift(10, 0.5f);
    // Half of spline 10 remains; the stop at node 1 comes after 0.5 seconds, and spline 20 is not
    // entered.
    StartAndRun(pxMid, 1.0);
    EXPECT_FALSE(pxMid->IsMoving());
    EXPECT_EQ(pxMid->GetCurrentSpline(), 10u);
}

TEST_F(LiftTest, DeadEndBouncesInTheSameFrameOrStops)
{
    struct Case
    {
        u32 uFlags;
        bool bMoving;
        bool bReversed;
        f32 fPosition;
        Log asLog;
    } axCases[] = {
        {Lift::LIFT_FLAG_BOUNCE, true, true, 0.75f, {"node 2 11", "lift 11", "node 2 115", "lift 115", "lift 118"}},
        {0, false, false, 1.0f, {"node 2 11", "node 2 353", "lift 11", "lift 117"}},
    };
    m_xRoute.AddSpline(10, 1, 2);
    for (const Case& c : axCases)
    {
        LoggingLift* pxLift = MakeLift(10, 0.75f, c.uFlags);
        // 0.25 seconds bring the lift from 0.75 to the end. With bounce the other 0.25 carry it
        // back to 0.75; without it the lift stays at 1.
        StartAndRun(pxLift, 0.5);
        EXPECT_EQ(m_asLog, c.asLog) << c.uFlags;
        EXPECT_EQ(pxLift->IsMoving(), c.bMoving);
        EXPECT_EQ(pxLift->IsReversed(), c.bReversed);
        EXPECT_FLOAT_EQ(pxLift->GetRoutePosition(), c.fPosition);
    }
}

TEST_F(LiftTest, TriggerAtTheOldDistanceFiresOnlyFromTheEnds)
{
    // A spline made without a time and length takes 1 second over 10 units, so the 0.25 seconds
    // below cover 2.5: a start at 0.25 runs from 2.5 to 5.0 and fires 10.2 on arrival. The old
    // distance itself is left out, so a trigger reached at the end of one frame does not fire
    // again in the next; at an end of the spline it counts.
    m_xRoute.AddSpline(10, 1, 2).axTriggers = {{0.0f, false}, {10.0f, true}, {5.0f, false}, {5.0f, true}};
    struct Case
    {
        f32 fStart;
        bool bReversed;
        Log asTriggers;
    } axCases[] = {
        {0.0f, false, {"trigger 10.0"}},
        {0.5f, false, {}},
        {1.0f, true, {"trigger 10.1"}},
        {0.5f, true, {}},
        {0.25f, false, {"trigger 10.2"}},
        {0.75f, true, {"trigger 10.3"}},
    };
    for (const Case& c : axCases)
    {
        LoggingLift* pxLift = MakeLift(10, c.fStart, c.bReversed ? (u32)Lift::LIFT_FLAG_REVERSED : 0u);
        StartAndRun(pxLift, 0.25);
        Log asTriggers;
        for (const std::string& s : m_asLog)
            if (s.rfind("trigger", 0) == 0)
                asTriggers.push_back(s);
        EXPECT_EQ(asTriggers, c.asTriggers) << c.fStart << " " << c.bReversed;
    }
}

TEST_F(LiftTest, GoToNodeStopsAtItsOwnNodeAndEndsOnLoops)
{
    m_xRoute.AddSpline(10, 1, 2);
    m_xRoute.AddSpline(20, 2, 3);
    LoggingLift* pxLift = MakeLift(20, 0.0f);
    pxLift->SetMoving(true);
    // Node 2 is both the end of spline 10 and the start of spline 20, where the lift stands, so
    // there is nowhere to go and it stops.
    pxLift->GoToNode(2);
    EXPECT_FALSE(pxLift->IsMoving()) << "the node the lift stands at";
    pxLift->GoToNode(1);
    EXPECT_TRUE(pxLift->IsMoving());
    EXPECT_TRUE(pxLift->IsReversed()) << "found behind it";
    pxLift->GoToNode(3);
    EXPECT_FALSE(pxLift->IsReversed());
    EXPECT_EQ(pxLift->GetTargetNode(), 3u);

    // A loop back to the current spline, and one that loops behind it without coming back.
    m_xRoute.AddSpline(30, 3, 1);
    m_xRoute.AddSpline(40, 5, 6);
    m_xRoute.AddSpline(50, 6, 7);
    m_xRoute.AddSpline(60, 7, 6);
    // From 10 the route runs 20, 30 and back to 10. From 40 it runs 50, 60, 50 and so on without
    // meeting 40 again, so the search cannot end just by watching for its starting spline.
    for (u32 uSpline : {10u, 40u})
    {
        LoggingLift* pxLost = MakeLift(uSpline, 0.5f);
        Kelto_TestAssertCapture xAsserts;
        pxLost->GoToNode(77);
        EXPECT_TRUE(xAsserts.Has("Lift unable to goto node (GUID 77)")) << uSpline;
        EXPECT_FALSE(pxLost->IsMoving());
    }
}

TEST_F(LiftTest, MessagesCommandTheLiftAndShortPayloadsAreIgnored)
{
    m_xRoute.AddSpline(10, 1, 2);
    m_xRoute.AddSpline(20, 2, 3);
    LoggingLift* pxLift = MakeLift(10, 0.5f);
    EXPECT_TRUE(Deliver(pxLift, KELTO_MSG_LIFT_START, {}));
    EXPECT_TRUE(pxLift->IsMoving());
    EXPECT_TRUE(Deliver(pxLift, KELTO_MSG_LIFT_REVERSE, {}));
    EXPECT_TRUE(pxLift->IsReversed());
    EXPECT_TRUE(Deliver(pxLift, KELTO_MSG_LIFT_STOP, {}));
    EXPECT_FALSE(pxLift->IsMoving());
    for (u16 us = 72; us <= 81; ++us)
        EXPECT_FALSE(Deliver(pxLift, us, Words({1}))) << us;
    EXPECT_FALSE(Deliver(pxLift, KELTO_MSG_LIFT_START, {}, true));

    // Set-flags pairs: the clear bit wins.
    struct Case
    {
        // Bits 2n and 2n+1 of the request set and clear flag 4 << n, for n from 0 to 4. So 0x155
        // sets all five (0x07C), 0x030 asks for both on 0x010 and clears it, and bits from 0x400
        // up do nothing. Flags outside the five, as in 0x083, are kept.
        u32 uBefore;
        u32 uRequest;
        u32 uAfter;
    } axCases[] = {
        {0x000, 0x001, 0x004}, {0x004, 0x003, 0x000}, {0x000, 0x155, 0x07C}, {0x07C, 0x3FF, 0x000},
        {0x07C, 0x2AA, 0x000}, {0x083, 0x004, 0x08B}, {0x000, 0xFFFFFC00, 0x000}, {0x010, 0x030, 0x000},
    };
    for (const Case& c : axCases)
    {
        pxLift->SetLiftFlags(c.uBefore);
        EXPECT_TRUE(Deliver(pxLift, KELTO_MSG_LIFT_SETFLAGS, Words({c.uRequest})));
        EXPECT_EQ(pxLift->GetLiftFlags(), c.uAfter) << std::hex << c.uBefore << " " << c.uRequest;
    }

    // Go to node: teleport with bit 0, else travel; both need 8 bytes.
    pxLift->SetLiftFlags(0);
    // The first word holds the teleport bit and the second the node; node 2 is found as the start
    // of spline 20, so the position is 0.
    EXPECT_TRUE(Deliver(pxLift, KELTO_MSG_LIFT_GOTO_NODE, Words({1, 2})));
    EXPECT_EQ(pxLift->GetCurrentSpline(), 20u);
    EXPECT_FLOAT_EQ(pxLift->GetRoutePosition(), 0.0f);
    EXPECT_NEAR(pxLift->GetPosition().x, 2.0f, 1e-4f);
    EXPECT_TRUE(Deliver(pxLift, KELTO_MSG_LIFT_GOTO_NODE, Words({0, 3})));
    EXPECT_TRUE(pxLift->IsMoving());
    EXPECT_EQ(pxLift->GetTargetNode(), 3u);

    pxLift->SetLiftFlags(0);
    Kelto_TestAssertCapture xAsserts;
    // 3 bytes instead of 4, then 7 instead of 8, then none: the messages still count as handled
    // but change neither flags nor place.
    EXPECT_TRUE(Deliver(pxLift, KELTO_MSG_LIFT_SETFLAGS, {1, 0, 0}));
    EXPECT_TRUE(Deliver(pxLift, KELTO_MSG_LIFT_GOTO_NODE, {1, 0, 0, 0, 2, 0, 0}));
    EXPECT_TRUE(Deliver(pxLift, KELTO_MSG_LIFT_GOTO_NODE, {}));
    EXPECT_EQ(pxLift->GetLiftFlags(), 0u);
    EXPECT_EQ(pxLift->GetCurrentSpline(), 20u);
    EXPECT_TRUE(xAsserts.Has("message has no data"));
}

TEST_F(LiftTest, ZeroTimeSplinesAndRunawayFramesEnd)
{
    // Two zero-time splines that bounce forever: the frame stops after the route's worth of nodes.
    m_xRoute.AddSpline(10, 1, 2, 0.0f);
    // A negative time acts like zero. With no time used up, the lift would turn at both ends
    // without the frame ever running out.
    m_xRoute.AddSpline(20, 2, 3, -1.0f);
    LoggingLift* pxLift = MakeLift(10, 0.5f, Lift::LIFT_FLAG_BOUNCE);
    Kelto_TestAssertCapture xAsserts;
    StartAndRun(pxLift, 0.25);
    EXPECT_FALSE(pxLift->IsMoving());
    EXPECT_TRUE(xAsserts.Has("crossed more nodes in one frame"));

    // Without bounce a zero-time spline is simply arrived at the end of.
    LoggingLift* pxPlain = MakeLift(10, 0.0f);
    // The lift crosses spline 10 and spline 20 in the one frame and stops at node 3, where the
    // route ends.
    StartAndRun(pxPlain, 0.25);
    EXPECT_FALSE(pxPlain->IsMoving());
    EXPECT_EQ(pxPlain->GetCurrentSpline(), 20u);
    EXPECT_FLOAT_EQ(pxPlain->GetRoutePosition(), 1.0f);
}

TEST_F(LiftTest, BodyBlocksOnlyAheadOfTheStep)
{
    Kelto_CollisionObject_Box xUnit(-0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f);
    LoggingLift* pxLift = MakeLift(10, 0.0f);
    pxLift->GetPhysicsObject()->SetCollisionProxyData(&xUnit);
    pxLift->GetPhysicsObject()->SetPosition(Kelto_Vector_3(0, 0, 0));
    Kelto_Physics_Object* pxOther = Kelto_Physics_Object::Create(KELTO_PHYSICS_OBJECT_DYNAMIC);
    pxOther->SetCollisionProxyData(&xUnit);
    Kelto_Matrix_3x3 xIdentity(1, 0, 0, 0, 1, 0, 0, 0, 1);
    struct Case
    {
        // With half extents of 0.5, a lift stepping 0.5 spans 0 to 1 and meets a body at 1.2,
        // which spans 0.7 to 1.7. At its old place, -0.5 to 0.5, it would miss it.
        f32 fBodyX;
        f32 fStepX;
        bool bIgnoreHandle;
        bool bBlocked;
    } axCases[] = {
        {1.2f, 0.5f, false, true},   // ahead of the motion
        {-0.2f, 0.5f, false, false}, // overlapped, but behind
        {0.8f, 0.0f, false, true},   // no step at all
        {3.0f, 0.5f, false, false},  // no overlap
        {1.2f, 0.5f, true, false},   // told not to collide with the lift
    };
    for (const Case& c : axCases)
    {
        pxOther->SetPosition(Kelto_Vector_3(c.fBodyX, 0, 0));
        pxOther->SetNoCollisionHandle(c.bIgnoreHandle ? pxLift->GetPhysicsObjectHandle() : -1);
        // Makes sure the box really reached the rigid body; a body without size would make the
        // expected results meaningless.
        ASSERT_GT(pxOther->GetRigidBodyInstance()->GetHalfExtents().x, 0.49f);
        EXPECT_EQ(pxLift->IsBlockedByBody(pxOther->GetRigidBodyInstance(), Kelto_Vector_3(c.fStepX, 0, 0), xIdentity),
                  c.bBlocked)
            << c.fBodyX << " " << c.fStepX;
    }
    Kelto_Physics_Object::Destroy(pxOther);
}

// A frame's step into a body: held, stopped or turned back as the flags say, by either test.
// The physics has stepped first, so the lift's own body stands in the broadphase at its old
// place, overlapping where it goes next: it must not block itself.
TEST_F(LiftTest, BlockedStepsHoldStopOrReverseTheLift)
{
    Kelto_CollisionObject_Box xUnit(-0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f);
    // 1 m/s along x.
    m_xRoute.AddSpline(10, 0, 10, 10.0f, 10.0f);
    // The two sets pick the two ways of testing for a blocking body; both must give the same
    // outcomes.
    const u32 uQuery = Lift::LIFT_FLAG_BLOCK_DYNAMIC;
    const u32 uPlacement = Lift::LIFT_FLAG_BLOCK_BY_PLACEMENT | Lift::LIFT_FLAG_BLOCK_DYNAMIC;
    struct Case
    {
        u32 uFlags;
        f32 fBodyX; // the body's place; 50 is out of the way
        // A blocked step is dropped whole, so even a lift that turns round stays at 0 in this
        // frame. Ignoring the block keeps it moving in the same direction, and takes precedence
        // over bounce.
        bool bMoved;
        bool bMoving;
        bool bReversed;
    } axCases[] = {
        {uQuery, 50.0f, true, true, false},
        {uPlacement, 50.0f, true, true, false},
        {uQuery, 1.0f, false, false, false},
        {uPlacement, 1.0f, false, false, false},
        {uQuery | Lift::LIFT_FLAG_BOUNCE, 1.0f, false, true, true},
        {uPlacement | Lift::LIFT_FLAG_BOUNCE, 1.0f, false, true, true},
        {uQuery | Lift::LIFT_FLAG_IGNORE_BLOCKING, 1.0f, false, true, false},
        {uQuery | Lift::LIFT_FLAG_IGNORE_BLOCKING | Lift::LIFT_FLAG_BOUNCE, 1.0f, false, true, false},
    };
    for (const Case& c : axCases)
    {
        LoggingLift* pxLift = MakeLift(10, 0.0f, c.uFlags);
        pxLift->GetPhysicsObject()->SetCollisionProxyData(&xUnit);
        pxLift->GetPhysicsObject()->SetPosition(Kelto_Vector_3(0, 0, 0));
        Kelto_Physics_Object* pxOther = Kelto_Physics_Object::Create(KELTO_PHYSICS_OBJECT_DYNAMIC);
        pxOther->SetCollisionProxyData(&xUnit);
        pxOther->SetPosition(Kelto_Vector_3(c.fBodyX, 0, 0));
        Frame(0.05);
        Kelto_Physics_System::Update();
        // The physics step may have moved the body or given it speed, so both are put back before
        // the lift is tested against it.
        pxOther->SetPosition(Kelto_Vector_3(c.fBodyX, 0, 0));
        pxOther->SetLinearVelocity(Kelto_Vector_3(0, 0, 0));
        // A quarter of a second takes the lift a quarter of a metre along, into a body at 1.
        StartAndRun(pxLift, 0.25);
        // At 0.25 the lift spans -0.25 to 0.75 and the body at 1 spans 0.5 to 1.5, so they would
        // overlap by 0.25; at 0 they only touch.
        EXPECT_EQ(pxLift->GetRoutePosition() > 0.0f, c.bMoved) << std::hex << c.uFlags << " " << c.fBodyX;
        EXPECT_NEAR(pxLift->GetPosition().x, c.bMoved ? 0.25f : 0.0f, 1e-4f) << std::hex << c.uFlags;
        EXPECT_EQ(pxLift->IsMoving(), c.bMoving) << std::hex << c.uFlags;
        EXPECT_EQ(pxLift->IsReversed(), c.bReversed) << std::hex << c.uFlags;
        Kelto_Physics_Object::Destroy(pxOther);
        // The lift is removed within the loop, or its body would stand at the same place as the
        // next case's lift.
        pxLift->PreDestructionShutdown();
        delete pxLift;
    }
}

TEST_F(LiftTest, SaveBlocksReadEveryVersionAndAnnounceAMovingLift)
{
    m_xRoute.AddSpline(10, 1, 2);
    struct Case
    {
        // In version 3 bit 0x001 tells whether the lift is active and is not kept: 0x005 loads as
        // 0x004 and active, 0x084 as inactive. Version 4 keeps the bit. Where 0x080 is set,
        // loading adds 0x200, so 0x084 becomes 0x284.
        u32 uVersion;
        u32 uFlags;
        bool bActive;
        u32 uFlagsAfter;
        u32 uStartSound;
    } axCases[] = {
        {2, 0x004, true, 0x004, 0},
        {3, 0x005, true, 0x004, 0x51},
        {3, 0x084, false, 0x284, 0x51},
        {4, 0x081, true, 0x281, 0x51},
    };
    for (const Case& c : axCases)
    {
        std::vector<u8> a = Words({c.uVersion, c.uFlags});
        const std::vector<u8> b = Words({0x3F000000u /* 0.5 */, 10, 999, 0});
        a.insert(a.end(), b.begin(), b.end());
        // Version 2 ends after six words; the two sounds follow from version 3 on.
        if (c.uVersion >= 3)
        {
            const std::vector<u8> s = Words({0x51, 0x52});
            a.insert(a.end(), s.begin(), s.end());
        }
        // Starting at spline 999 and position 0 shows that 10 and 0.5 come from the block.
        LoggingLift* pxLift = MakeLift(999, 0.0f);
        Kelto_Chunk_Memory_Stream xIn((u32)a.size(), (const void*)a.data());
        pxLift->ReadFromChunkStream(xIn);
        EXPECT_EQ(xIn.GetPosition(), a.size()) << c.uVersion;
        EXPECT_EQ(pxLift->GetLiftFlags(), c.uFlagsAfter) << c.uVersion;
        EXPECT_EQ(pxLift->IsActive(), c.bActive) << c.uVersion;
        EXPECT_EQ(pxLift->GetStartSound(), c.uStartSound);
        EXPECT_FLOAT_EQ(pxLift->GetRoutePosition(), 0.5f);
        EXPECT_EQ(pxLift->GetCurrentSpline(), 10u);

        Kelto_Chunk_Memory_Stream xOut(64, true);
        pxLift->WriteToChunkStream(xOut);
        u32 uWritten[2];
        std::memcpy(uWritten, xOut.GetBuffer(), 8);
        // Whichever version was read, version 4 is written, with eight words or 32 bytes.
        EXPECT_EQ(uWritten[0], 4u);
        EXPECT_EQ(uWritten[1], c.uFlagsAfter);
        EXPECT_EQ(xOut.GetPosition(), 32u);
    }

    // A stored route position outside the spline, or not a number, is brought back onto it.
    const struct
    {
        // 0x7FC00000 is not a number, so comparing it with either end of the range is false and a
        // plain range check would not catch it; it becomes 0.
        u32 uBits;
        f32 fPosition;
    } axPositions[] = {{0x7FC00000u, 0.0f}, {0x3FC00000u /* 1.5 */, 1.0f}, {0xBF800000u /* -1 */, 0.0f}};
    for (const auto& p : axPositions)
    {
        const std::vector<u8> a = Words({4, 0, p.uBits, 10, 999, 0, 0, 0});
        LoggingLift* pxLift = MakeLift(999, 0.5f);
        Kelto_Chunk_Memory_Stream xIn((u32)a.size(), (const void*)a.data());
        pxLift->ReadFromChunkStream(xIn);
        EXPECT_EQ(pxLift->GetRoutePosition(), p.fPosition) << std::hex << p.uBits;
    }

    // A version it does not know leaves the lift as it was.
    LoggingLift* pxLift = MakeLift(10, 0.25f);
    // The flags, position and spline in the block differ from the lift's own values, so a partial
    // read would show.
    const std::vector<u8> a = Words({5, 0x80, 0, 0, 0, 0});
    Kelto_TestAssertCapture xAsserts;
    Kelto_Chunk_Memory_Stream xIn((u32)a.size(), (const void*)a.data());
    pxLift->ReadFromChunkStream(xIn);
    EXPECT_TRUE(xAsserts.Has("unsupported chunk version (5)"));
    EXPECT_EQ(pxLift->GetLiftFlags(), 0u);
    EXPECT_FLOAT_EQ(pxLift->GetRoutePosition(), 0.25f);
}

TEST_F(LiftTest, StartAndStopSoundsFollowTheUpdate)
{
    m_xRoute.AddSpline(10, 1, 2);
    LoggingLift* pxLift = MakeLift(10, 0.0f);
    pxLift->SetSounds(0xABC, 0);
    CapturingClient* pxClient = new CapturingClient(pxLift->GetGuid());
    auto Sounds = [&]() {
        std::vector<u32> au;
        // Collects what came since the last call; the list is cleared below. A sound message
        // without data shows as 0xFFFFFFFF, apart from the real 0 that silences the clients.
        for (const SeenMessage& x : pxClient->m_axSeen)
            if (x.usID == KELTO_MSG_PLAYSOUNDEVENT)
                au.push_back(x.auWords.empty() ? 0xFFFFFFFFu : x.auWords[0]);
        pxClient->m_axSeen.clear();
        return au;
    };
    pxLift->SendClientUpdate();
    EXPECT_TRUE(Sounds().empty());
    pxLift->SetMoving(true);
    pxLift->SendClientUpdate();
    EXPECT_EQ(Sounds(), (std::vector<u32>{0xABC}));
    pxLift->SendClientUpdate();
    EXPECT_TRUE(Sounds().empty()) << "announced once";
    pxLift->SetMoving(false);
    pxLift->SendClientUpdate();
    EXPECT_EQ(Sounds(), (std::vector<u32>{0})) << "a stop without a stop sound still silences the clients";

    // A lift read from a save while moving announces its start again.
    const std::vector<u8> a = Words({4, Lift::LIFT_FLAG_MOVING, 0, 10, 999, 0, 0x77, 0x78});
    Kelto_Chunk_Memory_Stream xIn((u32)a.size(), (const void*)a.data());
    pxLift->ReadFromChunkStream(xIn);
    pxLift->SendClientUpdate();
    EXPECT_EQ(Sounds(), (std::vector<u32>{0x77}));
}

// A client lift applies the engine record and keeps only a looping sound.
class LiftEffectsDouble : public Kelto_PhysicalObject_Effects
{
public:
    void PlayOneShotPFX(u32, const Kelto_Vector_3&, const Kelto_Matrix_3x3&, u32) override {}
    bool HasDialogueEvent(u32) override { return false; }
    bool IsLinePlaying(s32) override { return false; }
    u32 GetPlayingLineHash(s32) override { return 0; }
    bool HasLineOfSpeaker(u32) override { return false; }
    s32 PlayDialogue(u32, u32) override { return -1; }
    void StopLinesOfSpeaker(u32) override {}
    void ReleaseDialogueHandle(s32& ri) override { ri = -1; }
    void SetLinePosition(s32, const Kelto_Vector_3&) override {}
    // Only events 1 and 2 exist. Event 1 plays as handle 101, which loops; event 2 as 102, which
    // does not.
    bool HasSoundEvent(u32 u) override { return u == 1 || u == 2; }
    bool IsSoundLooping(s32 i) override { return i == 101; }
    bool IsSoundActive(s32) override { return true; }
    u32 GetSoundEventHash(s32) override { return 0; }
    s32 PlaySound(u32 u, const Kelto_Vector_3&, f32, u32, f32) override
    {
        m_asCalls.push_back("play " + std::to_string(u));
        return u == 1 ? 101 : 102;
    }
    void StopSound(s32 i, f32, u32) override { m_asCalls.push_back("stop " + std::to_string(i)); }
    void FinishSound(s32& ri) override
    {
        m_asCalls.push_back("finish " + std::to_string(ri));
        ri = -1;
    }
    void SetSoundPosition(s32 i, const Kelto_Vector_3&) override { m_asCalls.push_back("move " + std::to_string(i)); }
    Log m_asCalls;
};

TEST_F(LiftTest, ClientLiftPlaysLoopingSoundsAndStopsThem)
{
    LiftEffectsDouble xEffects;
    // The client class is handed a pointer to this local object, so it is taken back at the end.
    // The lift is deleted before that, as its deletion still calls StopSound on the double.
    Kelto_ClientEntity_PhysicalObject::SetEffects(&xEffects);
    {
        Kelto_ClientEntity_Lift* pxLift = new Kelto_ClientEntity_Lift(KeltoEntityClass_Lift);
        auto Sound = [&](u32 u) {
            const std::vector<u8> aucData = Words({u});
            Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_PLAYSOUNDEVENT, 4, 0, aucData.data());
            EXPECT_TRUE(pxLift->HandleMessage(pxMessage));
            Kelto_Network::FreeMessage(pxMessage);
        };
        Sound(1);
        pxLift->Update();
        Sound(2);
        Sound(0);
        Sound(1);
        // Event 2 stops the loop and, being no loop itself, is finished at once, so the 0 that
        // follows finds nothing to stop. The last call starts handle 101 anew.
        EXPECT_EQ(xEffects.m_asCalls, (Log{"play 1", "move 101", "stop 101", "play 2", "finish 102", "play 1"}));
        EXPECT_EQ(pxLift->GetLiftSoundHandle(), 101);
        xEffects.m_asCalls.clear();
        Kelto_Message* pxOther = Kelto_Network::AllocateMessage(KELTO_MSG_TRIGGER, 0, 0, nullptr);
        EXPECT_FALSE(pxLift->HandleMessage(pxOther));
        Kelto_Network::FreeMessage(pxOther);
        delete pxLift;
        EXPECT_EQ(xEffects.m_asCalls, (Log{"stop 101"}));
    }
    Kelto_ClientEntity_PhysicalObject::SetEffects(nullptr);
}
} // namespace
