/*
 * Moves actors through small polygon scenes and past other bodies, then checks where they end up,
 * which contact flags they carry and what speed they keep. The fixture places the bodies and
 * offers two ways to move them: whole frames through the physics system, with gravity, or a direct
 * MoveActor call on a step set by the test. Up is -y, so falling raises y, and a unit box resting
 * on the floor has its centre a little above y = -0.5.
 */
#include <vector>

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/dynamics/kelto_collisionobject.h"
#include "kelto/independent/physics/kelto_physics_collisionreport.h"
#include "kelto/independent/physics/kelto_physics_restframe.h"
#include "kelto/independent/physics/kelto_physics_rigidbody.h"
#include "kelto_physics_test_support.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_clock.h"
#include "support/kelto_test_physicsenvironment.h"

namespace
{
// Up is -y. 0-3: the floor at y = 0; 4-7: a 60-degree ramp rising from
// x = 3 towards +x; 8-11: a wall at x = 3 facing -x.
std::vector<Kelto_Vector_3> SceneVertices()
{
    // The ramp rises 3.4641 over a run of 2, a ratio of 1.732, which is the tangent of 60 degrees.
    // Shared corners are repeated so that each surface owns four consecutive indices and can be
    // loaded with or without the others.
    return {{-10.0f, 0.0f, -10.0f}, {10.0f, 0.0f, -10.0f},     {10.0f, 0.0f, 10.0f},       {-10.0f, 0.0f, 10.0f},
            {3.0f, 0.0f, -10.0f},   {5.0f, -3.4641f, -10.0f}, {5.0f, -3.4641f, 10.0f},    {3.0f, 0.0f, 10.0f},
            {3.0f, 0.0f, -10.0f},   {3.0f, -5.0f, -10.0f},    {3.0f, -5.0f, 10.0f},       {3.0f, 0.0f, 10.0f}};
}

// The numbers are indices into SceneVertices, so these quads are valid only in scenes loaded with
// that list.
const Kelto_TestEnvironmentPolygon s_xFloor = Kelto_TestQuad(0, 1, 2, 3);
const Kelto_TestEnvironmentPolygon s_xRamp = Kelto_TestQuad(4, 5, 6, 7);
// The last argument marks the wall as climbable; the deflection test builds the same quad without
// it.
const Kelto_TestEnvironmentPolygon s_xClimbableWall = Kelto_TestQuad(8, 9, 10, 11, 0x0010);

class KeltoPhysicsActor : public KeltoPhysicsSceneTest
{
protected:
    void SetUp() override
    {
        KeltoPhysicsSceneTest::SetUp();
        // At a scale of 1 a clock step of 1/90 second is also 1/90 second of game time.
        Kelto_Timers::SetGameTimeScale(1.0f);
    }
    void Load(std::vector<Kelto_TestEnvironmentPolygon> axPolys)
    {
        ASSERT_TRUE(LoadScene(axPolys, SceneVertices()));
    }
    // The definition keeps a pointer to the shape, so the shape must outlive the body; the tests
    // pass fixture members. The creation function decides whether the body is dynamic, static or
    // externally controlled.
    Kelto_Physics_RigidBodyInstance* Body(Kelto_CollisionObject_Box& xShape, const Kelto_AVector3& xCentre,
                                          int (*pfnCreate)() = &Kelto_Physics_RigidBodyInstance::CreateDynamic)
    {
        Kelto_Physics_RigidBodyInstance* pxBody = Kelto_Physics_RigidBodyInstance::FromHandle(pfnCreate());
        pxBody->m_pxDefinition = KELTO_NEW Kelto_Physics_RigidBodyDefinition(&xShape);
        // Takes no argument and works from the definition pointer, which therefore has to be
        // assigned first.
        pxBody->SetDefinition();
        pxBody->TeleportPosition(xCentre);
        return pxBody;
    }
    // Tests that call MoveActor themselves switch gravity off, so the step they set is the only
    // thing that moves the actor.
    Kelto_Physics_RigidBodyInstance* Actor(const Kelto_AVector3& xCentre, bool bGravity)
    {
        Kelto_Physics_RigidBodyInstance* pxActor = Body(m_xActorShape, xCentre);
        pxActor->SetFlag(KELTO_RB_ACTOR, true);
        pxActor->SetFlag(KELTO_RB_GRAVITY_ENABLED, bGravity);
        pxActor->Wake();
        return pxActor;
    }
    void Frame()
    {
        // The clock moves first, so the update finds one frame of time to simulate.
        m_xClock.StepFrames(1, 1.0f / 90.0f);
        Kelto_Physics_System::Update();
    }
    Kelto_TestClock m_xClock;
    Kelto_CollisionObject_Box m_xActorShape{-0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f};
    // One unit high: centred at y = -0.5 its top is at y = -1, and an actor standing on it has its
    // centre near -1.5.
    Kelto_CollisionObject_Box m_xSlab{-1.0f, 1.0f, -0.5f, 0.5f, -1.0f, 1.0f};
};
} // namespace

TEST_F(KeltoPhysicsActor, StandingOnTheFloorIsGroundWithoutVelocity)
{
    Load({s_xFloor});
    // The underside starts 0.003 above the floor, less than the 0.005 that a move keeps back.
    Kelto_Physics_RigidBodyInstance* pxActor = Actor(Kelto_AVector3(0.0f, -0.503f, 0.0f), true);
    // It falls until the fall of one frame reaches the floor.
    for (int i = 0; i < 5 && !pxActor->HasFlag(KELTO_RB_GROUND_CONTACT); ++i)
        Frame();
    EXPECT_TRUE(pxActor->HasFlag(KELTO_RB_GROUND_CONTACT));
    EXPECT_TRUE(pxActor->HasFlag(KELTO_RB_ON_GROUND));
    EXPECT_EQ(pxActor->m_xActorVelocity, Kelto_AVector3(0.0f, 0.0f, 0.0f));
    EXPECT_GT(pxActor->m_xPosition.y, -0.505f);
    EXPECT_LT(pxActor->m_xPosition.y, -0.5f);
    // Afterwards a frame's fall is smaller than the 0.005 kept back from the floor: the actor touches
    // down every other frame and never sinks into it or gathers speed.
    int iGroundFrames = 0;
    for (int i = 0; i < 6; ++i)
    {
        Frame();
        iGroundFrames += pxActor->HasFlag(KELTO_RB_ON_GROUND) ? 1 : 0;
        EXPECT_GT(pxActor->m_xPosition.y, -0.503f);
        EXPECT_LT(pxActor->m_xPosition.y, -0.5f);
        // One frame of gravity adds 10/90, about 0.111. Staying below that means that speed does
        // not build up from one touch-down to the next.
        EXPECT_LE(pxActor->m_xActorVelocity.y, 10.0f / 90.0f + 1e-6f);
    }
    // Touching down every other frame gives three in six.
    EXPECT_GE(iGroundFrames, 3);
}

TEST_F(KeltoPhysicsActor, TinyMoveDoesNothingNotEvenTheBounds)
{
    // A sphere actor: a box one would first look for environment it overlaps, which refreshes its bounds.
    Kelto_Physics_RigidBodyInstance* pxActor = Actor(Kelto_AVector3(0.0f, -2.0f, 0.0f), false);
    pxActor->SetCollisionProxyKind(COLLISION_PROXY_SPHERE);
    pxActor->m_xStepAcceleration = Kelto_AVector3(0.000005f, 0.0f, 0.0f);
    // Bounds that an actor centred at y = -2 could not have, so a refresh would show at once.
    const Kelto_Bounding_Box xMarker(1.0f, 2.0f, 1.0f, 2.0f, 1.0f, 2.0f);
    pxActor->m_xBounds = xMarker;
    pxActor->MoveActor();
    // An exact comparison: the step of 0.000005 is dropped, not added.
    EXPECT_EQ(pxActor->m_xPosition, Kelto_AVector3(0.0f, -2.0f, 0.0f));
    EXPECT_EQ(pxActor->GetBoundingBox().MinX, xMarker.MinX);
    EXPECT_EQ(pxActor->GetBoundingBox().MaxY, xMarker.MaxY);
}

TEST_F(KeltoPhysicsActor, WallsAndSlopes)
{
    struct Case
    {
        const char* szName;
        Kelto_TestEnvironmentPolygon xSurface;
        bool bSteepSlopeCorrection;
        bool bGainsHeight;
        bool bOnGround;
    };
    const Case axCases[] = {
        {"60-degree ramp with steep-slope correction", s_xRamp, true, false, false},
        {"60-degree ramp without it", s_xRamp, false, true, false},
        {"climbable wall", s_xClimbableWall, true, true, true},
    };
    for (const Case& c : axCases)
    {
        Load({s_xFloor, c.xSurface});
        const float fStartY = -0.505f;
        // The front face is at x = 2.8, 0.2 short of the surface, and the step of 0.5 would carry
        // it to 3.3. The move has to meet the surface and deal with what remains.
        Kelto_Physics_RigidBodyInstance* pxActor = Actor(Kelto_AVector3(2.3f, fStartY, 0.0f), false);
        pxActor->SetFlag(KELTO_RB_STEEP_SLOPE_CORRECTION, c.bSteepSlopeCorrection);
        pxActor->m_xStepAcceleration = Kelto_AVector3(0.5f, 0.0f, 0.0f);
        pxActor->MoveActor();
        // Height is -y here.
        EXPECT_EQ(pxActor->m_xPosition.y < fStartY - 0.01f, c.bGainsHeight) << c.szName << " " << pxActor->m_xPosition.y;
        EXPECT_LT(pxActor->m_xPosition.x, 3.0f) << c.szName;
        // Being on the ground depends on the surface: the steep ramp does not count even when the
        // actor climbs it, the climbable wall does.
        EXPECT_EQ(pxActor->HasFlag(KELTO_RB_ON_GROUND), c.bOnGround) << c.szName;
        EXPECT_TRUE(pxActor->HasFlag(KELTO_RB_TOUCHED_ANYTHING)) << c.szName;
        // The loop shares one fixture, and the next case puts its actor in the same place.
        Kelto_Physics_RigidBodyInstance::Destroy(pxActor->GetHandle());
    }
}

TEST_F(KeltoPhysicsActor, ActorOverlappingAWallIsNudgedOutAndStops)
{
    Load({s_xClimbableWall});
    // 0.002 into the wall.
    Kelto_Physics_RigidBodyInstance* pxActor = Actor(Kelto_AVector3(2.502f, -2.0f, 0.0f), false);
    pxActor->SetFlag(KELTO_RB_FIXED_ROTATION, true); // no push-out before the move
    // The z part runs along the wall and would be free to slide. That z stays at 0 shows that the
    // whole move is given up after the nudge.
    pxActor->m_xStepAcceleration = Kelto_AVector3(0.3f, 0.0f, 0.3f);
    pxActor->MoveActor();
    EXPECT_TRUE(pxActor->HasFlag(KELTO_RB_ON_GROUND));
    EXPECT_TRUE(pxActor->HasFlag(KELTO_RB_TOUCHED_ANYTHING));
    EXPECT_EQ(pxActor->m_xPosition.z, 0.0f);
    EXPECT_LT(pxActor->m_xPosition.x, 2.502f);
    // The nudge only clears the overlap of 0.002, so it may not move the actor back by more than
    // 0.003.
    EXPECT_GE(pxActor->m_xPosition.x, 2.502f - 0.003f);
}

TEST_F(KeltoPhysicsActor, BodiesThatShedActorsPushThemOff)
{
    Kelto_Physics_RigidBodyInstance* pxSlab =
        Body(m_xSlab, Kelto_AVector3(0.0f, -0.5f, 0.0f), &Kelto_Physics_RigidBodyInstance::CreateStatic);
    pxSlab->SetFlag(KELTO_RB_ACTORS_SLIDE_OFF, true);
    pxSlab->SetFlag(KELTO_RB_REPORT_OBJECT_COLLISIONS, true);
    // Off centre in x only, so the push away from the slab's middle must go towards +x and leave z
    // alone. The gap to the top is 0.003.
    Kelto_Physics_RigidBodyInstance* pxActor = Actor(Kelto_AVector3(0.3f, -1.503f, 0.0f), true);
    pxActor->SetFlag(KELTO_RB_REPORT_OBJECT_COLLISIONS, true);
    for (int i = 0; i < 5 && !pxActor->HasFlag(KELTO_RB_TOUCHED_BODY); ++i)
        Frame();
    EXPECT_GT(pxActor->m_xPosition.x, 0.3f);
    EXPECT_EQ(pxActor->m_xPosition.z, 0.0f);
    // The actor touched the slab, but a body that sheds actors gives no footing.
    EXPECT_FALSE(pxActor->HasFlag(KELTO_RB_ON_GROUND));
    EXPECT_FALSE(pxActor->HasFlag(KELTO_RB_GROUND_CONTACT));
    ASSERT_NE(pxActor->GetObjectCollisionReportList(), nullptr);
    EXPECT_EQ(pxActor->GetObjectCollisionReportList()->m_iHandle, pxSlab->GetHandle());
    // The static body is touched but keeps no list.
    EXPECT_EQ(pxSlab->GetObjectCollisionReportList(), nullptr);
    EXPECT_TRUE(pxSlab->HasFlag(KELTO_RB_TOUCHED_BODY));
}

TEST_F(KeltoPhysicsActor, LandingOnALiftRidesItTheNextFrame)
{
    Kelto_Physics_RigidBodyInstance* pxLift =
        Body(m_xSlab, Kelto_AVector3(0.0f, -0.5f, 0.0f), &Kelto_Physics_RigidBodyInstance::CreateExternallyControlled);
    // Lets an actor standing on the lift take over its motion.
    pxLift->SetOwnRestFrame(true);
    Kelto_Physics_RigidBodyInstance* pxActor = Actor(Kelto_AVector3(0.0f, -1.503f, 0.0f), true);
    for (int i = 0; i < 5 && !pxActor->HasFlag(KELTO_RB_TOUCHED_BODY); ++i)
        Frame();
    EXPECT_TRUE(pxActor->HasRestFrameFrom(pxLift));
    EXPECT_TRUE(pxActor->HasFlag(KELTO_RB_ON_GROUND));
    const Kelto_AVector3 xLanded = pxActor->m_xPosition;

    // The lift jumps by 0.1 without an update; the actor has to make up the same distance in the
    // next frame.
    pxLift->TeleportPosition(Kelto_AVector3(0.1f, -0.5f, 0.0f));
    Frame();
    EXPECT_NEAR(pxActor->m_xPosition.x, xLanded.x + 0.1f, 1e-5f);
    // Leaves room for one frame of falling, 10/90/90 or about 0.0012.
    EXPECT_NEAR(pxActor->m_xPosition.y, xLanded.y, 0.002f);
}

TEST_F(KeltoPhysicsActor, DeflectionKeepingSpeedNeverCarriesTheActorBackOrUp)
{
    // A wall without the climbable flag at x = 3, walked into head-on and at a slant, keeping speed.
    struct Case
    {
        const char* szName;
        Kelto_AVector3 xStep;
        float fEndZ;
    };
    const Case axCases[] = {
        {"head-on: stops at the wall", Kelto_AVector3(0.5f, 0.0f, 0.0f), 0.0f},
        {"at a slant: slides along it at full speed", Kelto_AVector3(0.5f, 0.0f, 0.5f), 0.5f},
    };
    for (const Case& c : axCases)
    {
        Load({s_xFloor, Kelto_TestQuad(8, 9, 10, 11)});
        Kelto_Physics_RigidBodyInstance* pxActor = Actor(Kelto_AVector3(2.3f, -0.505f, 0.0f), false);
        // The flag is not set here: the test relies on a new actor having it.
        ASSERT_TRUE(pxActor->HasFlag(KELTO_RB_KEEP_SPEED_WHEN_DEFLECTED));
        pxActor->m_xStepAcceleration = c.xStep;
        pxActor->MoveActor();
        // The wall at 3, less the half width of 0.5 and the 0.005 kept back, gives 2.495.
        EXPECT_NEAR(pxActor->m_xPosition.x, 2.495f, 0.004f) << c.szName;
        EXPECT_NEAR(pxActor->m_xPosition.y, -0.505f, 1e-4f) << c.szName;
        // A lower limit, because the speed is kept: the rest of the slanted step is turned along
        // the wall at its full length and carries the actor beyond the 0.5 it would have covered
        // in z.
        EXPECT_GE(pxActor->m_xPosition.z, c.fEndZ) << c.szName;
        Kelto_Physics_RigidBodyInstance::Destroy(pxActor->GetHandle());
    }
}

TEST_F(KeltoPhysicsActor, EleventhAttemptStopsTheMoveAsStanding)
{
    // Two walls meeting at x = 0 in a V that opens towards -x: a move into the corner is turned from one
    // wall into the other and never finishes.
    ASSERT_TRUE(LoadScene({Kelto_TestQuad(0, 1, 2, 3), Kelto_TestQuad(4, 5, 6, 7)},
                          {{0.0f, 0.0f, 0.0f}, {-4.0f, 0.0f, -2.0f}, {-4.0f, -5.0f, -2.0f}, {0.0f, -5.0f, 0.0f},
                           {0.0f, 0.0f, 0.0f}, {0.0f, -5.0f, 0.0f}, {-4.0f, -5.0f, 2.0f}, {-4.0f, 0.0f, 2.0f}}));
    Kelto_Physics_RigidBodyInstance* pxActor = Actor(Kelto_AVector3(-3.0f, -1.0f, 0.0f), false);
    pxActor->m_xStepAcceleration = Kelto_AVector3(3.0f, 0.0f, 0.0f);
    // Not zero, so that the check below proves the stop cleared it.
    pxActor->m_xActorVelocity = Kelto_AVector3(0.5f, 0.0f, 0.0f);
    pxActor->MoveActor();
    EXPECT_EQ(pxActor->m_xActorVelocity.MagnitudeSquared(), 0.0f);
    EXPECT_TRUE(pxActor->HasFlag(KELTO_RB_ON_GROUND));
    EXPECT_FALSE(pxActor->HasFlag(KELTO_RB_GROUND_CONTACT)) << "the walls are no ground";
    // The walls are at z = x/2 and z = -x/2. The box's front corners at z = 0.5 and -0.5 meet them
    // at x = -1, which puts the centre at -1.5.
    EXPECT_LT(pxActor->m_xPosition.x, -1.4f);
}
