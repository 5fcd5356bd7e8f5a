/*
 * Checks how an actor's physics handler drives its rigid body: choosing the body type, lending the
 * body to external control and taking it back, turning wanted motion into velocity or position,
 * sampling for interpolation, and placing remote actors. The main fixture loads a small world of
 * floors and ramps, builds handlers over a shared box proxy and steps a hand-driven clock, so each
 * test sets a state, makes one or a few handler calls and reads the result straight from the body.
 * Physics, timers, settings and the local player are process-wide state, so set-up and tear-down
 * reset them in a fixed order. A second, smaller fixture starts a server and checks the same
 * external-control requests as they arrive from an actor's brain. Distances are in metres, and
 * since up is -y a positive y velocity means falling.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/dynamics/kelto_collisionobject.h"
#include "kelto/independent/entity/kelto_posandoriinterpolator.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_move.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_movement_system.h"
#include "kelto/independent/physics/kelto_physics_environment.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "kelto/independent/physics/kelto_physics_rigidbody.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "project/talmor/game/independent/actor/talmor_actor_physicsobjecthandler.h"
#include "project/talmor/game/independent/core/talmor_game_core.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_physicalobject_brainowner.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_movement_system.h"
#include "project/talmor/game/independent/entity/physicalobject/turret/talmor_serverentity_turret.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/talmor_serverentity_vehicle.h"
#include "project/talmor/game/independent/network/talmor_player.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_physicsenvironment.h"
#include "tests/kelto/independent/network/kelto_network_test_support.h"

typedef Talmor_Actor_PhysicsObjectHandler Handler;

// The states of a handler no caller can reach.
struct Talmor_Actor_PhysicsObjectHandler_TestAccess
{
    // The count of types is one past the last valid type, so the handler treats it as having no
    // remembered type to give back.
    static void ForgetDefaultType(Handler& rxHandler) { rxHandler.m_eDefaultPhysicsObjectType = NUM_KELTO_PHYSICS_OBJECT_TYPES; }
};

namespace
{
// GUIDs tie the pieces together: a handler, a client actor and the local player that carry the
// same one belong to each other. The ground-following test counts up from this value, so the
// numbers just above it must stay unused elsewhere in that test.
const u32 OWNER = 15301;
const u32 PLAYER_ACTOR = 15399;
const f32 PI_F = 3.14159265f;

// Up is -y. A flat floor at y = 0 and, side by side over it, ramps rising towards +z from z = 0:
// 30 degrees at x 0..2, about 37 degrees (normal (0, -0.8, -0.6)) at x 4..6 and about 53 degrees
// (normal (0, -0.6, -0.8)) at x 8..10. The floor's far half (x < -10) is ground where lying prone is
// not allowed.
std::vector<Kelto_Vector_3> PohxVertices()
{
    // The rise over the ramp's 4 m run: 4 * tan(30) is about 2.31 m. The other two ramps use plain
    // ratios instead, 3 over 4 (36.87 degrees) and 16/3 over 4 (53.13 degrees), which give the
    // exact normals named above.
    const f32 fRise30 = 4.0f * std::tan(30.0f * PI_F / 180.0f);
    // The ramps start just above the floor, so no two polygons share a plane.
    const f32 fLift = 0.002f;
    // Four vertices in a row make one quad, and the fixture's set-up refers to them by index, so
    // the order and grouping must not change without changing the quads there. Heights are negated
    // because up is -y.
    return {{-10.0f, 0.0f, -20.0f}, {20.0f, 0.0f, -20.0f}, {20.0f, 0.0f, 20.0f}, {-10.0f, 0.0f, 20.0f},
            {0.0f, -fLift, 0.0f},  {2.0f, -fLift, 0.0f}, {2.0f, -fLift - fRise30, 4.0f}, {0.0f, -fLift - fRise30, 4.0f},
            {4.0f, -fLift, 0.0f},  {6.0f, -fLift, 0.0f}, {6.0f, -fLift - 3.0f, 4.0f},    {4.0f, -fLift - 3.0f, 4.0f},
            {8.0f, -fLift, 0.0f},  {10.0f, -fLift, 0.0f}, {10.0f, -fLift - 16.0f / 3.0f, 4.0f}, {8.0f, -fLift - 16.0f / 3.0f, 4.0f},
            {-30.0f, 0.0f, -20.0f}, {-10.0f, 0.0f, -20.0f}, {-10.0f, 0.0f, 20.0f}, {-30.0f, 0.0f, 20.0f}};
}

// Gives the height as a positive number, so callers negate it to get a y. At 30 degrees and z = 2
// it is 0.002 + 1.155 = 1.157. The 0.002 repeats the lift used for the vertices, and both must
// change together.
f32 PohxRampHeight(f32 fDegrees, f32 fZ) { return 0.002f + fZ * std::tan(fDegrees * PI_F / 180.0f); }

// A client actor whose current game move is of one kind.
class PohxKindMove : public Kelto_Move, public Talmor_Move_GameOperations
{
public:
    // The move never finishes and asks for no velocity, so once started it stays the current move
    // and the actor sees nothing from it but its kind.
    PohxKindMove(Kelto_Movement_System* pxSystem, u32 uKind) : Kelto_Move(pxSystem, 0x5301A001), m_uKind(uKind) {}
    bool IsFinished() override { return false; }
    bool GetMoveDesiredVelocity(Kelto_Vector_3&, u32&) override { return false; }
    Talmor_MoveData* GetMoveData() override { return nullptr; }
    void PassAnimationFlags(u32) override {}
    u32 GetGameFlags() const override { return 0; }
    void SetGameFlags(u32) override {}
    u32 GetMoveKind() const override { return m_uKind; }
    u32 m_uKind;
};

// Owns what a test makes: handlers through unique pointers, client actors through raw pointers
// that the tear-down deletes. Bodies belong to the physics system and are reached through their
// handler.
class ActorPhysicsHandlerTest : public kelto_network_test::NetworkFixture
{
protected:
    void SetUp() override
    {
        NetworkFixture::SetUp();
        Kelto_Physics_System::Initialise();
        // Time scales, settings, services and fall types are static, so they are put to known
        // values here; otherwise a test's result would depend on which tests ran before it.
        Kelto_Physics_System::SetTimeScale(1.0f);
        Kelto_Timers::SetGameTimeScale(1.0f);
        Talmor_Settings::ResetState();
        Talmor_ClientEntity_Actor::SetPhysicsServices(nullptr);
        Talmor_ClientEntity_Actor::ClearFallTypes();
        // Each quad names four entries of the vertex table. The last one, the ground beyond x =
        // -10, carries the flag 0x2000, which is what the ground-contact test expects to be
        // reported as ground without prone.
        std::vector<Kelto_TestEnvironmentPolygon> axPolys = {Kelto_TestQuad(0, 1, 2, 3), Kelto_TestQuad(4, 5, 6, 7),
                                                             Kelto_TestQuad(8, 9, 10, 11), Kelto_TestQuad(12, 13, 14, 15),
                                                             Kelto_TestQuad(16, 17, 18, 19, 0x2000)};
        ASSERT_TRUE(Kelto_TestEnvironment_Load(Kelto_TestEnvironment_Write(axPolys, PohxVertices())));
    }
    void TearDown() override
    {
        // The game core holds a plain pointer to the player, so it is cleared before the player is
        // freed.
        Talmor_Game_Core::SetPlayer(nullptr);
        m_pxPlayer.reset();
        // The actors are shut down and deleted while the handlers, bodies and physics system still
        // exist. After that come the handlers, then any bodies that remain, then the system
        // itself; turning this round would let an object outlive something it may still use.
        for (Talmor_ClientEntity_Actor* pxActor : m_apxActors)
        {
            pxActor->PreDestructionShutdown();
            delete pxActor;
        }
        m_apxActors.clear();
        m_apxHandlers.clear();
        Kelto_Physics_Object::DestroyAll();
        Kelto_Physics_System::Shutdown();
        Kelto_Physics_Environment::Reset();
        Talmor_Settings::ResetState();
        Talmor_ClientEntity_Actor::ClearFallTypes();
        NetworkFixture::TearDown();
    }
    // Returns a reference that stays valid when more handlers are made: the vector holds unique
    // pointers, so growing it moves the pointers and not the handlers. Without a proxy of its own
    // the handler gets the shared box, and the proxy must live as long as the body uses it.
    Handler& Make(u32 uMode, u32 uGuid = OWNER, s32 iKind = Handler::COLLISION_PROXY_OBB,
                  Kelto_CollisionObject* pxProxy = nullptr)
    {
        m_apxHandlers.push_back(std::make_unique<Handler>(uGuid, uMode, pxProxy ? pxProxy : &m_xBox, iKind, 0));
        return *m_apxHandlers.back();
    }
    // The client half of the owner, standing at a point; it has no body of its own.
    Talmor_ClientEntity_Actor* MakeClientActor(u32 uGuid, const Kelto_Vector_3& xPosition)
    {
        // The GUID has to be pending before the constructor runs, because the constructor is given
        // only the class id.
        Kelto_Entity_System::SetPendingCreationGuid(uGuid);
        Talmor_ClientEntity_Actor* pxActor = new Talmor_ClientEntity_Actor(Talmor_ClientEntity_Actor::CLASS_ID);
        pxActor->SetTransform(xPosition, Kelto_Maths::IdentityMatrix3x3);
        m_apxActors.push_back(pxActor);
        return pxActor;
    }
    static Kelto_Physics_RigidBodyInstance& Body(Handler& rxHandler)
    {
        return *rxHandler.GetPhysicsObject()->GetRigidBodyInstance();
    }
    // What the last SetLinearVelocity gave a type-1 body, in metres per second.
    static Kelto_Vector_3 GivenVelocity(Handler& rxHandler)
    {
        // The body stores a given velocity as a change per fixed step, so dividing by the step
        // length gets it back: 3 m/s is held as 3 times the step. The value is meaningful only
        // until something else writes the step acceleration.
        return Kelto_Vector_3(Body(rxHandler).m_xStepAcceleration) / Kelto_Physics_System::GetFixedTimeStep();
    }
    // Makes the body's current velocity v (its last step's displacement).
    static void SetCurrentVelocity(Handler& rxHandler, const Kelto_Vector_3& xVelocity)
    {
        Kelto_Physics_RigidBodyInstance& rxBody = Body(rxHandler);
        // The velocity is read from how far the body moved in its last step, so the previous
        // position is put v * step behind the present one. Call this after any teleport, as it
        // works from the position the body has at that moment.
        rxBody.m_xPreviousPosition = rxBody.m_xPosition - Kelto_AVector3(xVelocity * Kelto_Physics_System::GetFixedTimeStep());
    }
    void Frame(f32 fSeconds)
    {
        // The clock counts nanoseconds, so a frame of 0.04 s adds about 40,000,000. The product is
        // taken in double because a float has too few digits for it. The clock must move before
        // the platform update reads it, and the physics update comes last so that it steps by the
        // new frame time.
        m_xClock.m_iNow += static_cast<s64>(static_cast<double>(fSeconds) * 1.0e9);
        Platform_Update();
        Kelto_Physics_System::Update();
    }
    // Gives the game a local player that names an actor by GUID only. A test that needs the
    // player's body still has to make a handler with that same GUID.
    void MakeLocalPlayer()
    {
        m_pxPlayer = std::make_unique<Talmor_Player>();
        m_pxPlayer->SetActorGuid(PLAYER_ACTOR);
        Talmor_Game_Core::SetPlayer(m_pxPlayer.get());
    }

    // The box has its origin at the feet: it reaches 1.8 m up, to y = -1.8, and 0.3 m to each
    // side. That half width decides the distances in the placement tests.
    Kelto_CollisionObject_Box m_xBox{-0.3f, 0.3f, -1.8f, 0.0f, -0.3f, 0.3f};
    std::vector<std::unique_ptr<Handler>> m_apxHandlers;
    std::vector<Talmor_ClientEntity_Actor*> m_apxActors;
    std::unique_ptr<Talmor_Player> m_pxPlayer;
};
} // namespace

// ---------------------------------------------------------------------------
// Set-up

TEST_F(ActorPhysicsHandlerTest, ModesGiveTheBodyTypeAndItsSettings)
{
    struct Case
    {
        u32 uMode;
        u32 uType;
    };
    // Modes 0 and 1 both end in the actor type, and mode 2 in external control.
    for (const Case& c : {Case{0, KELTO_PHYSICS_OBJECT_ACTOR}, Case{1, KELTO_PHYSICS_OBJECT_ACTOR},
                          Case{2, KELTO_PHYSICS_OBJECT_EXTERNALCONTROL}})
    {
        SCOPED_TRACE(c.uMode);
        Handler& rxHandler = Make(c.uMode, OWNER, Handler::COLLISION_PROXY_CAPSULE);
        Kelto_Physics_Object* pxBody = rxHandler.GetPhysicsObject();
        ASSERT_NE(pxBody, nullptr);
        EXPECT_EQ(pxBody->GetType(), c.uType);
        EXPECT_EQ(rxHandler.GetDefaultPhysicsObjectType(), c.uType);
        // It waits disabled for its owner, upright, with the proxy it was given.
        EXPECT_TRUE(pxBody->IsDisabled());
        EXPECT_EQ(pxBody->GetRotationMode(), static_cast<u32>(KELTO_PHYSICS_ROTATION_UPRIGHT));
        EXPECT_EQ(pxBody->GetCollisionProxyData(), &m_xBox);
        EXPECT_EQ(pxBody->GetCollisionProxy(), Handler::COLLISION_PROXY_CAPSULE);
        EXPECT_EQ(pxBody->GetOwnerGuid(), OWNER);
        EXPECT_TRUE(pxBody->GetActorsSlideOff());
        EXPECT_TRUE(pxBody->GetReportObjectCollisions());
        EXPECT_FALSE(pxBody->GetKeepSpeedWhenDeflected());
        EXPECT_FALSE(pxBody->GetKeepSpeedOnSteepSurfaces());
        // A mode 2 body is external by its default type and not because somebody asked, so the
        // request mask is empty here as well.
        EXPECT_EQ(rxHandler.GetExternalControlRequests(), 0u);
    }
    // Another mode leaves the type the body has.
    Handler& rxHandler = Make(2);
    Kelto_TestAssertCapture xAsserts;
    // Mode 7 is none of the known ones. The set-up reports it and leaves the type alone, but it
    // still carries on with the rest, as the new polygon flags 0x104 show.
    rxHandler.SetupPhysics(7, &m_xBox, 0, 0x104);
    EXPECT_TRUE(xAsserts.Has("Unexpected type for physics-object handler.")) << xAsserts.Text();
    EXPECT_EQ(rxHandler.GetPhysicsObject()->GetType(), static_cast<u32>(KELTO_PHYSICS_OBJECT_EXTERNALCONTROL));
    EXPECT_EQ(rxHandler.GetPhysicsObject()->GetPolygonFlagsToIgnore(), 0x104u);
}

TEST_F(ActorPhysicsHandlerTest, ProxyKindsByClassification)
{
    struct Case
    {
        u16 usClassification;
        bool bFlag;
        s32 iKind;
        bool bReported;
    };
    // The flag matters for the actor class alone: true gives a capsule and false an oriented box.
    // The vehicle and turret classes give a box, and an unlisted class such as 0x8002 gives one
    // too but is reported.
    const Case axCases[] = {
        {TALMOR_ENTITYCLASS_ACTOR, true, Handler::COLLISION_PROXY_CAPSULE, false},
        {TALMOR_ENTITYCLASS_ACTOR, false, Handler::COLLISION_PROXY_OBB, false},
        {TALMOR_ENTITYCLASS_TRUCK, true, Handler::COLLISION_PROXY_OBB, false},
        {TALMOR_ENTITYCLASS_TANK, false, Handler::COLLISION_PROXY_OBB, false},
        {TALMOR_ENTITYCLASS_TURRET, false, Handler::COLLISION_PROXY_OBB, false},
        {TALMOR_ENTITYCLASS_PASSENGERCAR, false, Handler::COLLISION_PROXY_OBB, false},
        {TALMOR_ENTITYCLASS_ARMOUREDCAR, false, Handler::COLLISION_PROXY_OBB, false},
        {0x8002, true, Handler::COLLISION_PROXY_OBB, true},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.usClassification);
        // The capture is made anew for each case, so a report from one class cannot be counted for
        // the next.
        Kelto_TestAssertCapture xAsserts;
        EXPECT_EQ(Handler::GetCollisionProxyForClassification(c.usClassification, c.bFlag), c.iKind);
        EXPECT_EQ(xAsserts.Has("Unexpected actor classification, will use an OBB collision proxy."), c.bReported);
    }
}

TEST_F(ActorPhysicsHandlerTest, StancesSetTheLyingOrUprightBody)
{
    struct Case
    {
        u32 uStance;
        bool bLying;
        u32 uRotationMode;
        u32 uCategory;
    };
    // Lying stances let the body rotate freely and use vehicle movement, the others keep it
    // upright without. Incapacitated has a category of its own, 16, while crouching and standing
    // go back to 2.
    const Case axCases[] = {
        {TALMOR_ACTORSTANCE_PRONE, true, KELTO_PHYSICS_ROTATION_FREE, 7},
        {TALMOR_ACTORSTANCE_INCAPACITATED, true, KELTO_PHYSICS_ROTATION_FREE, 16},
        {TALMOR_ACTORSTANCE_CROUCHING, false, KELTO_PHYSICS_ROTATION_UPRIGHT, 2},
        {TALMOR_ACTORSTANCE_STANDING, false, KELTO_PHYSICS_ROTATION_UPRIGHT, 2},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.uStance);
        Handler& rxHandler = Make(0);
        Kelto_Physics_Object* pxBody = rxHandler.GetPhysicsObject();
        // Prone keeps whatever category the body had.
        pxBody->SetCollisionCategory(7);
        // Vehicle movement starts as the opposite of what is expected, and the rotation mode
        // starts as one that no case expects, so a check can pass only if the stance call really
        // writes the value.
        pxBody->SetUseVehicleMovement(!c.bLying);
        pxBody->SetRotationMode(KELTO_PHYSICS_ROTATION_FIXED);
        rxHandler.SetStance(c.uStance);
        EXPECT_EQ(pxBody->GetUseVehicleMovement(), c.bLying);
        EXPECT_EQ(pxBody->GetRotationMode(), c.uRotationMode);
        EXPECT_EQ(pxBody->GetCollisionCategory(), c.uCategory);
    }
}

// ---------------------------------------------------------------------------
// External control

TEST_F(ActorPhysicsHandlerTest, TheBodyIsExternalWhileAnyRequestStands)
{
    struct Step
    {
        const char* szCall;
        bool bEnable;
        u32 uRequester;
        u8 ucMask;
        u32 uType;
    };
    // Shorthand for the two types the body switches between in the steps below.
    const u32 EXTERNAL = KELTO_PHYSICS_OBJECT_EXTERNALCONTROL, DYNAMIC = KELTO_PHYSICS_OBJECT_ACTOR;
    // The steps run on one handler and build on each other. Requester n owns bit n, so requesters
    // 0 and 1 together give 0x3. Withdrawing 0 leaves 0x2 and the body stays external; only when 1
    // goes too does it turn dynamic. Asking twice sets the same bit again, so there is no count,
    // and a single withdrawal is enough.
    const Step axSteps[] = {
        {"Enable(0)", true, Handler::ECREQ_ACTOR, 0x1, EXTERNAL},
        {"Enable(1)", true, Handler::ECREQ_MOVE, 0x3, EXTERNAL},
        {"Enable(1) again", true, Handler::ECREQ_MOVE, 0x3, EXTERNAL},
        {"Disable(0)", false, Handler::ECREQ_ACTOR, 0x2, EXTERNAL},
        {"Disable(1)", false, Handler::ECREQ_MOVE, 0x0, DYNAMIC},
        {"Enable(2)", true, Handler::ECREQ_UNUSED, 0x4, EXTERNAL},
        {"Disable(2)", false, Handler::ECREQ_UNUSED, 0x0, DYNAMIC},
    };
    Handler& rxHandler = Make(0);
    for (const Step& s : axSteps)
    {
        SCOPED_TRACE(s.szCall);
        if (s.bEnable)
            rxHandler.EnableExternalControlPhysics(s.uRequester);
        else
            rxHandler.DisableExternalControlPhysics(s.uRequester, false);
        EXPECT_EQ(rxHandler.GetExternalControlRequests(), s.ucMask);
        EXPECT_EQ(rxHandler.GetPhysicsObject()->GetType(), s.uType);
    }
    // With nothing asked, a withdrawal still gives the body back its own type.
    rxHandler.GetPhysicsObject()->SetType(EXTERNAL);
    // The mask is already zero and the type was changed directly on the body, so this shows that
    // the restore depends on the mask being empty and not on a bit having been cleared by this
    // call.
    rxHandler.DisableExternalControlPhysics(Handler::ECREQ_MOVE, false);
    EXPECT_EQ(rxHandler.GetPhysicsObject()->GetType(), DYNAMIC);
}

TEST_F(ActorPhysicsHandlerTest, ARequesterWithoutABitIsReportedAndChangesNothing)
{
    Handler& rxHandler = Make(0);
    // One valid request stands throughout, so the mask is 0x2 and a stray set or clear would show
    // as a different value.
    rxHandler.EnableExternalControlPhysics(Handler::ECREQ_MOVE);
    // 3 is the first number past the valid requesters, 7 would still fit in the eight-bit mask, 8
    // lies just outside it, and 40 and 0xFFFFFFFF exceed even a 32-bit shift. All of them must be
    // refused before any shift is done with them.
    for (u32 uRequester : {3u, 7u, 8u, 40u, 0xFFFFFFFFu})
    {
        SCOPED_TRACE(uRequester);
        Kelto_TestAssertCapture xAsserts;
        rxHandler.EnableExternalControlPhysics(uRequester);
        EXPECT_EQ(rxHandler.GetExternalControlRequests(), 0x2u);
        rxHandler.DisableExternalControlPhysics(uRequester, false);
        EXPECT_EQ(rxHandler.GetExternalControlRequests(), 0x2u);
        EXPECT_EQ(rxHandler.GetPhysicsObject()->GetType(), static_cast<u32>(KELTO_PHYSICS_OBJECT_EXTERNALCONTROL));
        EXPECT_TRUE(xAsserts.Has("Invalid external control requester")) << xAsserts.Text();
    }
    // The valid request can still be withdrawn after all the refused ones, and the body returns to
    // its own type.
    rxHandler.DisableExternalControlPhysics(Handler::ECREQ_MOVE, false);
    EXPECT_EQ(rxHandler.GetPhysicsObject()->GetType(), static_cast<u32>(KELTO_PHYSICS_OBJECT_ACTOR));
}

TEST_F(ActorPhysicsHandlerTest, AStoredMaskKeepsOnlyTheRequestersBits)
{
    struct Case
    {
        u8 ucStored;
        u8 ucKept;
        bool bReported;
        u32 uType;
    };
    // Bits 0 to 2 belong to requesters. 0x0D is 0x08 + 0x05, so bit 3 is dropped with a report and
    // 0x05 stays. 0xF8 has no valid bit at all: it is reported, nothing is kept and the body
    // remains dynamic.
    const Case axCases[] = {
        {0x00, 0x00, false, KELTO_PHYSICS_OBJECT_ACTOR},
        {0x05, 0x05, false, KELTO_PHYSICS_OBJECT_EXTERNALCONTROL},
        {0x0D, 0x05, true, KELTO_PHYSICS_OBJECT_EXTERNALCONTROL},
        {0xF8, 0x00, true, KELTO_PHYSICS_OBJECT_ACTOR},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(static_cast<int>(c.ucStored));
        Handler& rxHandler = Make(0);
        Kelto_TestAssertCapture xAsserts;
        // As a stored actor is read back: its physics set up again, then the mask it kept.
        rxHandler.SetupPhysics(Handler::MODE_AI, &m_xBox, 0, 0);
        // The u8 argument selects the overload that takes a whole mask. Widened to u32 it would be
        // taken for a single requester, and 0x05 would be refused, so the type of this field
        // matters.
        rxHandler.EnableExternalControlPhysics(c.ucStored);
        EXPECT_EQ(rxHandler.GetExternalControlRequests(), c.ucKept);
        EXPECT_EQ(rxHandler.GetPhysicsObject()->GetType(), c.uType);
        EXPECT_EQ(xAsserts.Has("Invalid flags set in physics external control requests!"), c.bReported);
        // Every request that stays can be withdrawn: the body is not held for good.
        for (u32 uRequester = 0; uRequester < Handler::NUM_ECREQ; ++uRequester)
            rxHandler.DisableExternalControlPhysics(uRequester, false);
        EXPECT_EQ(rxHandler.GetExternalControlRequests(), 0u);
        EXPECT_EQ(rxHandler.GetPhysicsObject()->GetType(), static_cast<u32>(KELTO_PHYSICS_OBJECT_ACTOR));
        // The default must still be the actor type. Had it been remembered after the switch to
        // external control, withdrawing the last request would give back an external body.
        EXPECT_EQ(rxHandler.GetDefaultPhysicsObjectType(), static_cast<u32>(KELTO_PHYSICS_OBJECT_ACTOR));
    }
}

TEST_F(ActorPhysicsHandlerTest, WithoutARememberedTypeTheBodyKeepsItsOwn)
{
    Handler& rxHandler = Make(0);
    // The body is made external first, so that keeping its own type can be told apart from getting
    // the actor type back.
    rxHandler.EnableExternalControlPhysics(Handler::ECREQ_ACTOR);
    Talmor_Actor_PhysicsObjectHandler_TestAccess::ForgetDefaultType(rxHandler);
    Kelto_TestAssertCapture xAsserts;
    rxHandler.DisableExternalControlPhysics(Handler::ECREQ_ACTOR, false);
    EXPECT_TRUE(xAsserts.Has("DisableExternalControlPhysics - bad physics object type")) << xAsserts.Text();
    EXPECT_EQ(rxHandler.GetPhysicsObject()->GetType(), static_cast<u32>(KELTO_PHYSICS_OBJECT_EXTERNALCONTROL));
    // The next request remembers the type the body has then.
    Talmor_Actor_PhysicsObjectHandler_TestAccess::ForgetDefaultType(rxHandler);
    rxHandler.GetPhysicsObject()->SetType(KELTO_PHYSICS_OBJECT_ACTOR);
    // The body is dynamic again at this point, so the request finds no remembered type and takes
    // the actor type as the one to restore later.
    rxHandler.EnableExternalControlPhysics(Handler::ECREQ_ACTOR);
    EXPECT_EQ(rxHandler.GetDefaultPhysicsObjectType(), static_cast<u32>(KELTO_PHYSICS_OBJECT_ACTOR));
}

TEST_F(ActorPhysicsHandlerTest, LeavingExternalControlGivesTheBodyItsVelocity)
{
    struct Case
    {
        const char* szName;
        Kelto_Vector_3 xVelocity;
        bool bKeepPosition;
        Kelto_Vector_3 xExpectedChange;
        Kelto_Vector_3 xExpectedVelocity;
    };
    // The velocity is split in two. The downward part, y = 3, goes into the actor velocity, where
    // a fall is carried on, and the sideways part (1, 0, 2) is given as linear velocity. A rising
    // part, y = -3, is dropped from both. Keeping the position zeroes the sideways part, but the
    // fall is still passed on.
    const Case axCases[] = {
        {"falling", Kelto_Vector_3(1.0f, 3.0f, 2.0f), false, Kelto_Vector_3(0.0f, 3.0f, 0.0f), Kelto_Vector_3(1.0f, 0.0f, 2.0f)},
        {"rising", Kelto_Vector_3(1.0f, -3.0f, 2.0f), false, Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Vector_3(1.0f, 0.0f, 2.0f)},
        {"kept in place", Kelto_Vector_3(1.0f, 3.0f, 2.0f), true, Kelto_Vector_3(0.0f, 3.0f, 0.0f), Kelto_Vector_3(0.0f, 0.0f, 0.0f)},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        Handler& rxHandler = Make(0);
        rxHandler.GetPhysicsObject()->TeleportPosition(Kelto_Vector_3(5.0f, -2.0f, -5.0f));
        rxHandler.EnableExternalControlPhysics(Handler::ECREQ_MOVE);
        // This has to follow the teleport, because it places the previous position relative to the
        // present one.
        SetCurrentVelocity(rxHandler, c.xVelocity);
        // Cleared so that the velocity read back below can come only from the withdrawal.
        Body(rxHandler).m_xStepAcceleration = Kelto_AVector3(0.0f, 0.0f, 0.0f);
        rxHandler.DisableExternalControlPhysics(Handler::ECREQ_MOVE, c.bKeepPosition);
        EXPECT_EQ(rxHandler.GetPhysicsObject()->GetType(), static_cast<u32>(KELTO_PHYSICS_OBJECT_ACTOR));
        const Kelto_Vector_3 xChange(Body(rxHandler).m_xActorVelocity);
        EXPECT_NEAR(xChange.x, c.xExpectedChange.x, 1e-4f);
        EXPECT_NEAR(xChange.y, c.xExpectedChange.y, 1e-4f);
        EXPECT_NEAR(xChange.z, c.xExpectedChange.z, 1e-4f);
        const Kelto_Vector_3 xGiven = GivenVelocity(rxHandler);
        EXPECT_NEAR(xGiven.x, c.xExpectedVelocity.x, 1e-3f);
        EXPECT_NEAR(xGiven.y, c.xExpectedVelocity.y, 1e-3f);
        EXPECT_NEAR(xGiven.z, c.xExpectedVelocity.z, 1e-3f);
        // The position is the same afterwards in all three cases: leaving external control changes
        // velocities and moves nothing by itself.
        const Kelto_Vector_3 xPosition = rxHandler.GetPhysicsObject()->GetPosition();
        EXPECT_NEAR(xPosition.x, 5.0f, 1e-4f);
        EXPECT_NEAR(xPosition.y, -2.0f, 1e-4f);
        EXPECT_NEAR(xPosition.z, -5.0f, 1e-4f);
    }
}

TEST_F(ActorPhysicsHandlerTest, AVaultThatEndsInAFallLeavesFallingFastEnough)
{
    Talmor_ClientEntity_Actor* pxActor = MakeClientActor(OWNER, Kelto_Vector_3(-5.0f, -3.0f, -5.0f));
    ASSERT_TRUE(pxActor->CreateMovementSystem());
    // A move of kind 1 makes the actor count as vaulting, which the next line confirms before the
    // test relies on it.
    ASSERT_TRUE(pxActor->GetMovementSystem()->StartMove(new PohxKindMove(pxActor->GetMovementSystem(), 1), nullptr));
    ASSERT_TRUE(pxActor->IsVaulting());
    // One frame has to pass so that the game frame time is above zero. The expected fall speed is
    // a multiple of it, and with zero the two cases below could not be told apart.
    Frame(0.04f);
    const f32 fFrameTime = Kelto_Timers::GetGameFrameTime();
    ASSERT_GT(fFrameTime, 0.0f);
    for (bool bFalling : {false, true})
    {
        SCOPED_TRACE(bFalling);
        pxActor->SetFalling(bFalling);
        // The handler has the same GUID as the client actor, which is how it learns that its owner
        // is vaulting and falling.
        Handler& rxHandler = Make(0);
        rxHandler.EnableExternalControlPhysics(Handler::ECREQ_MOVE);
        SetCurrentVelocity(rxHandler, Kelto_Vector_3(0.0f, -2.0f, 1.0f));
        rxHandler.DisableExternalControlPhysics(Handler::ECREQ_MOVE, false);
        // The body was rising at 2 m/s, and that part is dropped as usual. If the actor is
        // falling, it is given ten times the frame time downwards instead, so a frame of 0.04 s
        // makes 0.4 m/s.
        EXPECT_NEAR(GivenVelocity(rxHandler).y, bFalling ? 10.0f * fFrameTime : 0.0f, 1e-3f);
    }
}

// ---------------------------------------------------------------------------
// Movement

TEST_F(ActorPhysicsHandlerTest, AnExternalBodyMovesAlongItsVelocityForAtMostAFiftiethOfASecond)
{
    struct Case
    {
        f32 fTimeStep;
        f32 fMoved;
    };
    // The step is capped at 0.05 s. A step of 0.2 s therefore moves the body 2 * 0.05 = 0.1 along
    // x and -4 * 0.05 = -0.2 along z, the same as a step of 0.05 s, while 0.02 s is below the cap
    // and is used whole.
    for (const Case& c : {Case{0.2f, 0.05f}, Case{0.05f, 0.05f}, Case{0.02f, 0.02f}})
    {
        SCOPED_TRACE(c.fTimeStep);
        // An external body is moved at once by the call itself, so no physics frame is needed
        // before reading the position.
        Handler& rxHandler = Make(2);
        Kelto_Physics_Object* pxBody = rxHandler.GetPhysicsObject();
        pxBody->SetPosition(Kelto_Vector_3(-5.0f, -1.0f, -5.0f));
        rxHandler.CalculateMovementUsingOrientationAndVelocity(c.fTimeStep, Kelto_Maths::IdentityQuat,
                                                               Kelto_Vector_3(2.0f, 0.0f, -4.0f), true);
        const Kelto_Vector_3 xPosition = pxBody->GetPosition();
        EXPECT_NEAR(xPosition.x, -5.0f + 2.0f * c.fMoved, 1e-4f);
        EXPECT_NEAR(xPosition.y, -1.0f, 1e-4f);
        EXPECT_NEAR(xPosition.z, -5.0f - 4.0f * c.fMoved, 1e-4f);
    }
}

TEST_F(ActorPhysicsHandlerTest, HorizontalMotionFollowsWalkableGroundOnly)
{
    struct Case
    {
        const char* szName;
        Kelto_Vector_3 xFeet;
        u32 uStance;
        Kelto_Vector_3 xNormal; // (0, 0, 0): the velocity is kept
    };
    // The normal of a ramp rising towards +z points up and back, so both its y and z are negative:
    // about (0, -0.866, -0.5) at 30 degrees.
    const f32 fCos30 = std::cos(30.0f * PI_F / 180.0f), fSin30 = std::sin(30.0f * PI_F / 180.0f);
    const Kelto_Vector_3 xKept(0.0f, 0.0f, 0.0f);
    // The feet are put on the surface at z = 2, for instance at 0.002 + 2 * 3/4 = 1.502 m on the
    // middle ramp. Ground whose normal has an upward part of 0.8 is followed, and 0.6 is too
    // steep. Lying stances keep the velocity even on the gentle ramp, and so does an actor with no
    // ground close below it.
    const Case axCases[] = {
        {"floor", Kelto_Vector_3(-5.0f, 0.0f, -5.0f), TALMOR_ACTORSTANCE_STANDING, Kelto_Vector_3(0.0f, -1.0f, 0.0f)},
        {"30 degrees", Kelto_Vector_3(1.0f, -PohxRampHeight(30.0f, 2.0f), 2.0f), TALMOR_ACTORSTANCE_STANDING,
         Kelto_Vector_3(0.0f, -fCos30, -fSin30)},
        {"normal (0, -0.8, -0.6)", Kelto_Vector_3(5.0f, -1.502f, 2.0f), TALMOR_ACTORSTANCE_CROUCHING,
         Kelto_Vector_3(0.0f, -0.8f, -0.6f)},
        {"normal (0, -0.6, -0.8)", Kelto_Vector_3(9.0f, -0.002f - 8.0f / 3.0f, 2.0f), TALMOR_ACTORSTANCE_STANDING, xKept},
        {"prone on 30 degrees", Kelto_Vector_3(1.0f, -PohxRampHeight(30.0f, 2.0f), 2.0f), TALMOR_ACTORSTANCE_PRONE, xKept},
        {"incapacitated on 30 degrees", Kelto_Vector_3(1.0f, -PohxRampHeight(30.0f, 2.0f), 2.0f),
         TALMOR_ACTORSTANCE_INCAPACITATED, xKept},
        {"nothing below", Kelto_Vector_3(1.0f, -3.0f, 2.0f), TALMOR_ACTORSTANCE_STANDING, xKept},
    };
    u32 uGuid = OWNER;
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        // The ground is looked for below the client actor, so the actor and the handler share a
        // GUID. Each case takes a new one, because the actors of earlier cases live on until the
        // tear-down.
        MakeClientActor(++uGuid, c.xFeet);
        Handler& rxHandler = Make(1, uGuid);
        rxHandler.SetStance(c.uStance);
        const Kelto_Vector_3 xVelocity(0.0f, 0.0f, 3.0f);
        rxHandler.CalculateMovementUsingOrientationAndVelocity(0.02f, Kelto_Maths::IdentityQuat, xVelocity, true);
        const Kelto_Vector_3 xGiven = GivenVelocity(rxHandler);
        // An exact comparison is fine because the zero vector is a literal marker in the table and
        // not the result of a calculation.
        if (c.xNormal.MagnitudeSquared() == 0.0f)
        {
            EXPECT_NEAR(xGiven.x, 0.0f, 1e-3f);
            EXPECT_NEAR(xGiven.y, 0.0f, 1e-3f);
            EXPECT_NEAR(xGiven.z, 3.0f, 1e-3f);
            continue;
        }
        // Turned onto the ground's plane, uphill, at the same speed.
        EXPECT_NEAR(xGiven.Magnitude(), 3.0f, 1e-3f);
        EXPECT_NEAR(xGiven.Dot(c.xNormal), 0.0f, 1e-3f);
        EXPECT_NEAR(xGiven.x, 0.0f, 1e-3f);
        // With the normal (0, -0.8, -0.6), 3 m/s forward becomes (0, -1.8, 2.4). Its length is
        // still 3, its dot product with the normal is 1.44 - 1.44 = 0, and the negative y means it
        // climbs. On the flat floor the normal's z is 0, so y stays 0.
        EXPECT_NEAR(xGiven.y, 3.0f * c.xNormal.z, 1e-3f);
    }
    // A body whose owner is no client actor casts no ray.
    Handler& rxStray = Make(1, 15390);
    rxStray.CalculateMovementUsingOrientationAndVelocity(0.02f, Kelto_Maths::IdentityQuat, Kelto_Vector_3(0.0f, 0.0f, 3.0f), true);
    EXPECT_NEAR(GivenVelocity(rxStray).y, 0.0f, 1e-4f);
}

TEST_F(ActorPhysicsHandlerTest, ASuspiciousSpeedIsReportedAFewTimesAndStillUsed)
{
    Handler& rxHandler = Make(2, 15390);
    Kelto_Physics_Object* pxBody = rxHandler.GetPhysicsObject();
    pxBody->SetPosition(Kelto_Vector_3(-5.0f, -1.0f, -5.0f));
    Kelto_TestAssertCapture xAsserts;
    u32 uSeen = 0;
    // Each call moves the body 250 * 0.01 = 2.5 m, so 40 calls add up to 100 m. The final position
    // proves that the speed is neither clamped nor ignored after it has been reported.
    for (int i = 0; i < 40; ++i)
        rxHandler.CalculateMovementUsingOrientationAndVelocity(0.01f, Kelto_Maths::IdentityQuat,
                                                               Kelto_Vector_3(250.0f, 0.0f, 0.0f), true);
    // Counts by message text, so an unrelated report in the capture does not change the result.
    for (const Kelto_TestAssertCapture::Report& r : xAsserts.Reports())
        uSeen += r.sMessage.find("Suspiciously large velocity") != std::string::npos ? 1u : 0u;
    // Every frame of AI steering would ask: the first few are written, then only powers of two.
    EXPECT_GE(uSeen, 1u);
    // The powers of two up to 40 are 1, 2, 4, 8, 16 and 32, which makes six; the limit leaves room
    // for the first few reports without letting all 40 through.
    EXPECT_LT(uSeen, 12u);
    EXPECT_NEAR(pxBody->GetPosition().x, -5.0f + 40.0f * 250.0f * 0.01f, 1e-2f);
}

TEST_F(ActorPhysicsHandlerTest, ATurnIsTheSpeedTimesTheClampedStep)
{
    struct Case
    {
        const char* szName;
        f32 fTimeStep;
        f32 fSpeed;
        bool bLocal;
    };
    // The turn uses the same 0.05 s cap: 0.2 s at 2 rad/s turns 0.1 rad and 0.02 s turns 0.04 rad.
    // The last two speeds, about 31.4 rad/s, are chosen so that one capped step turns exactly a
    // quarter circle.
    const Case axCases[] = {
        {"0.2 s at 2 rad/s", 0.2f, 2.0f, false},
        {"0.02 s at 2 rad/s", 0.02f, 2.0f, false},
        {"quarter turn, local velocity", 0.05f, 0.5f * PI_F / 0.05f, true},
        {"quarter turn, world velocity", 0.05f, 0.5f * PI_F / 0.05f, false},
    };
    const Kelto_Vector_3 xVelocity(0.0f, 0.0f, 2.0f);
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        Handler& rxHandler = Make(2, 15390);
        Kelto_Physics_Object* pxBody = rxHandler.GetPhysicsObject();
        pxBody->SetPosition(Kelto_Vector_3(-5.0f, -1.0f, -5.0f));
        rxHandler.CalculateMovementUsingAngularVelocity(c.fTimeStep, Kelto_Vector_3(0.0f, 1.0f, 0.0f), c.fSpeed, xVelocity,
                                                        true, c.bLocal);
        // Repeats the handler's cap, so a change of the limit there has to be made here too.
        const f32 fStep = std::min(c.fTimeStep, 0.05f);
        Kelto_Vector_3 xAxis;
        const f32 fTurned = rxHandler.GetOrientation().ToRotation(xAxis);
        // An angle about an axis and the negated angle about the opposite axis are the same
        // rotation, so both are compared without their sign.
        EXPECT_NEAR(std::fabs(fTurned), c.fSpeed * fStep, 1e-4f);
        EXPECT_NEAR(std::fabs(xAxis.y), 1.0f, 1e-4f);
        // The body's own orientation is the new one too.
        const Kelto_Quat xBodyTurn(pxBody->GetOrientation());
        // A quaternion and its negative describe the same rotation, so a dot product of either 1
        // or -1 means the orientations agree.
        EXPECT_NEAR(std::fabs(xBodyTurn.Dot(rxHandler.GetOrientation())), 1.0f, 1e-4f);
        // A local velocity is turned by the new orientation, after the step's rotation. Using the
        // old one would still move the body along z and miss the quarter turn.
        const Kelto_Vector_3 xExpected = c.bLocal ? rxHandler.GetOrientation().RotateVector(xVelocity) : xVelocity;
        const Kelto_Vector_3 xMoved = Kelto_Vector_3(pxBody->GetPosition()) - Kelto_Vector_3(-5.0f, -1.0f, -5.0f);
        EXPECT_NEAR(xMoved.x, xExpected.x * fStep, 1e-4f);
        EXPECT_NEAR(xMoved.z, xExpected.z * fStep, 1e-4f);
        if (c.bLocal)
        {
            EXPECT_NEAR(std::fabs(xExpected.x), 2.0f, 1e-3f); // a quarter turn puts forward along x
        }
    }
}

TEST_F(ActorPhysicsHandlerTest, PlacingByPositionIsForExternalBodiesAndKeepsOrDropsTheGatheredFall)
{
    for (bool bHold : {true, false})
    {
        SCOPED_TRACE(bHold);
        Handler& rxHandler = Make(2);
        Kelto_Quat xTurn;
        xTurn.FromRotationAligned(0.3f, Kelto_AVector3(0.0f, 1.0f, 0.0f));
        Kelto_TestAssertCapture xAsserts;
        rxHandler.CalculateMovementUsingOrientationAndPosition(0.02f, xTurn, Kelto_Vector_3(-4.0f, -2.0f, -6.0f), bHold);
        // Placing an external body is the normal use and reports nothing, in contrast to the
        // dynamic body below.
        EXPECT_EQ(xAsserts.Count(), 0u) << xAsserts.Text();
        EXPECT_NEAR(rxHandler.GetPhysicsObject()->GetPosition().x, -4.0f, 1e-4f);
        EXPECT_NEAR(rxHandler.GetPhysicsObject()->GetPosition().z, -6.0f, 1e-4f);
        EXPECT_NEAR(std::fabs(rxHandler.GetOrientation().Dot(xTurn)), 1.0f, 1e-5f);
        // The flag ends up as the body's gravity setting: on for true and off for false.
        EXPECT_EQ(rxHandler.GetPhysicsObject()->IsGravityEnabled(), bHold);
    }
    // A dynamic body is reported and still placed.
    Handler& rxDynamic = Make(1);
    Kelto_TestAssertCapture xAsserts;
    rxDynamic.CalculateMovementUsingOrientationAndPosition(0.02f, Kelto_Maths::IdentityQuat, Kelto_Vector_3(-3.0f, -2.0f, -6.0f), true);
    EXPECT_TRUE(xAsserts.Has("object should be external control")) << xAsserts.Text();
    EXPECT_NEAR(rxDynamic.GetPhysicsObject()->GetPosition().x, -3.0f, 1e-4f);
}

// ---------------------------------------------------------------------------
// Sampling and contact

TEST_F(ActorPhysicsHandlerTest, OneInterpolatorSamplePerPhysicsStepStampedWhenTheStateHeld)
{
    Handler& rxHandler = Make(1);
    Kelto_Physics_Object* pxBody = rxHandler.GetPhysicsObject();
    pxBody->TeleportPosition(Kelto_Vector_3(-5.0f, -3.0f, -5.0f));
    // A handler's body starts out disabled, so it has to be enabled before the frames can step it.
    pxBody->SetDisabled(false);
    Kelto_PosAndOriInterpolator xInterpolator;
    xInterpolator.SetUseVelocities(true);
    // With no offset, the times the interpolator reports can be compared directly with the
    // synchronised time.
    xInterpolator.SetTimeOffset(0.0f);
    Frame(1.0f / 60.0f);
    const f32 fAccumulator = Kelto_Physics_System::GetTimeAccumulator();
    // The accumulator is the time left over after the last whole physics step. It must be clearly
    // above zero, or a sample stamped now and one stamped at the last step could not be told
    // apart.
    ASSERT_GT(fAccumulator, 0.001f);
    // Passing true starts the interpolator over with a single position, stamped with the present
    // synchronised time.
    rxHandler.RecordInterpolatorSample(xInterpolator, true);
    EXPECT_EQ(xInterpolator.GetLatestEntry(), Kelto_PosAndOriInterpolator::iONE_POSITION);
    EXPECT_NEAR(xInterpolator.GetLastReportedTime(), Kelto_Timers::GetSyncedTime(), 1e-5f);
    // The same step again adds nothing.
    rxHandler.RecordInterpolatorSample(xInterpolator, false);
    EXPECT_EQ(xInterpolator.GetLatestEntry(), Kelto_PosAndOriInterpolator::iONE_POSITION);

    // This frame brings a new physics step, so the first call after it adds an entry and the
    // second adds none.
    Frame(1.0f / 60.0f);
    rxHandler.RecordInterpolatorSample(xInterpolator, false);
    const s32 iLatest = xInterpolator.GetLatestEntry();
    EXPECT_NE(iLatest, Kelto_PosAndOriInterpolator::iONE_POSITION);
    rxHandler.RecordInterpolatorSample(xInterpolator, false);
    EXPECT_EQ(xInterpolator.GetLatestEntry(), iLatest);
    // An ordinary sample is stamped with the time at which the body had that state, the end of the
    // last whole step, and so lies behind the present by the accumulator.
    EXPECT_NEAR(xInterpolator.GetLastReportedTime(),
                Kelto_Timers::GetSyncedTime() - Kelto_Physics_System::GetTimeAccumulator(), 1e-5f);
}

TEST_F(ActorPhysicsHandlerTest, GroundContactByTouchAndByTheGroundsFlag)
{
    struct Case
    {
        const char* szName;
        Kelto_Vector_3 xStart;
        bool bGravity;
        u32 uExpected;
    };
    // A body 0.3 m above the ground has a full second to land and settle, while one at 50 m is
    // still falling by then. A body with gravity off counts as supported although it touches
    // nothing. x = -20 lies on the flagged ground.
    const Case axCases[] = {
        {"resting on the floor", Kelto_Vector_3(-5.0f, -0.3f, -5.0f), true, Handler::GROUND_SUPPORTED},
        {"resting where prone is not allowed", Kelto_Vector_3(-20.0f, -0.3f, -5.0f), true, Handler::GROUND_NO_PRONE},
        {"in the air, falling", Kelto_Vector_3(-5.0f, -50.0f, -5.0f), true, Handler::GROUND_NONE},
        {"in the air, held", Kelto_Vector_3(-5.0f, -50.0f, -5.0f), false, Handler::GROUND_SUPPORTED},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        Handler& rxHandler = Make(1, 15390);
        Kelto_Physics_Object* pxBody = rxHandler.GetPhysicsObject();
        pxBody->SetReportEnvironmentCollisions(true);
        pxBody->TeleportPosition(c.xStart);
        pxBody->SetGravityEnabled(c.bGravity);
        pxBody->SetDisabled(false);
        // Thirty frames of 1/30 s make one second of simulation.
        for (int i = 0; i < 30; ++i)
            Frame(1.0f / 30.0f);
        EXPECT_EQ(rxHandler.GetGroundContact(), c.uExpected);
        // The body is removed so that it cannot take part in the next case, and the handler's
        // pointer is cleared so that it does not keep a body that no longer exists.
        Kelto_Physics_Object::Destroy(pxBody);
        m_apxHandlers.back()->SetPhysicsObject(nullptr);
    }
}

// ---------------------------------------------------------------------------
// Network placement

TEST_F(ActorPhysicsHandlerTest, ARemoteBodyIsNotPlacedInsideTheLocalPlayers)
{
    MakeLocalPlayer();
    Kelto_CollisionObject_Box xBox(-0.3f, 0.3f, -1.8f, 0.0f, -0.3f, 0.3f);
    struct Case
    {
        const char* szName;
        s32 iKind;
        Kelto_Vector_3 xRemote;
        bool bClear;
    };
    // Each capsule's radius is the box's 0.3 half width.
    const Case axCases[] = {
        {"boxes overlap", Handler::COLLISION_PROXY_OBB, Kelto_Vector_3(0.4f, 0.0f, 0.0f), false},
        {"boxes apart", Handler::COLLISION_PROXY_OBB, Kelto_Vector_3(0.7f, 0.0f, 0.0f), true},
        {"capsules just out of reach", Handler::COLLISION_PROXY_CAPSULE, Kelto_Vector_3(0.62f, 0.0f, 0.0f), true},
        {"capsules within reach", Handler::COLLISION_PROXY_CAPSULE, Kelto_Vector_3(0.6f, 0.0f, 0.0f), false},
        {"capsules above each other", Handler::COLLISION_PROXY_CAPSULE, Kelto_Vector_3(0.1f, -3.7f, 0.0f), true},
    };
    const Kelto_Vector_3 xPlayerAt(-5.0f, -0.01f, -5.0f);
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        Handler& rxPlayer = Make(1, PLAYER_ACTOR, c.iKind, &xBox);
        rxPlayer.GetPhysicsObject()->TeleportPosition(xPlayerAt);
        // Full masks and matching categories on both bodies leave the shapes and positions as the
        // only thing that decides the first check.
        rxPlayer.GetPhysicsObject()->SetCollideWithMask(0xFFFFFFFFu);
        rxPlayer.GetPhysicsObject()->SetCollisionCategory(2);
        rxPlayer.GetPhysicsObject()->SetDisabled(false);
        Handler& rxRemote = Make(2, OWNER, c.iKind, &xBox);
        rxRemote.GetPhysicsObject()->SetCollideWithMask(0xFFFFFFFFu);
        rxRemote.GetPhysicsObject()->SetCollisionCategory(2);
        // The check uses the position it is passed and not the one the remote body has, which is
        // never set in this loop.
        EXPECT_EQ(rxRemote.IsPlacementClearOfPlayer(xPlayerAt + c.xRemote, Kelto_Maths::IdentityMatrix3x3), c.bClear);
        // A body the player's does not collide with is no obstacle.
        rxPlayer.GetPhysicsObject()->SetCollideWithMask(0u);
        EXPECT_TRUE(rxRemote.IsPlacementClearOfPlayer(xPlayerAt + c.xRemote, Kelto_Maths::IdentityMatrix3x3));
        // Each case makes a new body with the player's GUID, so the old one has to go first or two
        // bodies would answer to it.
        Kelto_Physics_Object::Destroy(rxPlayer.GetPhysicsObject());
        rxPlayer.SetPhysicsObject(nullptr);
    }
    // Without a local player (the dedicated server) every placement is clear.
    Talmor_Game_Core::SetPlayer(nullptr);
    Handler& rxPlayer = Make(1, PLAYER_ACTOR, Handler::COLLISION_PROXY_OBB, &xBox);
    rxPlayer.GetPhysicsObject()->TeleportPosition(xPlayerAt);
    rxPlayer.GetPhysicsObject()->SetDisabled(false);
    // The placement asked for is the very spot where the other body stands, so it can be clear
    // only because there is no local player to protect.
    EXPECT_TRUE(Make(2, OWNER, 0, &xBox).IsPlacementClearOfPlayer(xPlayerAt, Kelto_Maths::IdentityMatrix3x3));
}

TEST_F(ActorPhysicsHandlerTest, AnOverlappingRemoteActorKeepsItsPlaceAndOnlyTakesTheVelocity)
{
    MakeLocalPlayer();
    // Puts the game in a network session; the fixture's tear-down resets both settings.
    Talmor_Settings::SetIsSinglePlayer(false);
    Talmor_Settings::SetSessionFlag(true);
    Kelto_CollisionObject_Box xBox(-0.3f, 0.3f, -1.8f, 0.0f, -0.3f, 0.3f);
    const Kelto_Vector_3 xPlayerAt(-5.0f, -0.01f, -5.0f);
    Handler& rxPlayer = Make(1, PLAYER_ACTOR, Handler::COLLISION_PROXY_CAPSULE, &xBox);
    rxPlayer.GetPhysicsObject()->TeleportPosition(xPlayerAt);
    rxPlayer.GetPhysicsObject()->SetDisabled(false);
    // The interpolator answers for the synchronised time, which the frames move on.
    Kelto_Timers::UpdateSyncedTime(10.0f, 0.0f, true);
    struct Case
    {
        const char* szName;
        Kelto_Vector_3 xTarget;
        bool bPlaced;
    };
    // 0.2 m from the player is well inside the 0.6 m at which two of these capsules touch, and 3 m
    // is far outside it.
    const Case axCases[] = {{"into the player", xPlayerAt + Kelto_Vector_3(0.2f, 0.0f, 0.0f), false},
                            {"clear of the player", xPlayerAt + Kelto_Vector_3(3.0f, 0.0f, 0.0f), true}};
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        Handler& rxRemote = Make(2, OWNER, Handler::COLLISION_PROXY_CAPSULE, &xBox);
        // The start is clear of the player and differs from both targets, so the final position
        // tells whether the body was placed or left alone.
        const Kelto_Vector_3 xStart = xPlayerAt + Kelto_Vector_3(2.0f, 0.0f, 2.0f);
        rxRemote.GetPhysicsObject()->SetPosition(xStart);
        Kelto_PosAndOriInterpolator xInterpolator;
        // The interpolator holds a single position, so its answer is the target itself.
        xInterpolator.ResetTo(c.xTarget, Kelto_Maths::IdentityMatrix3x3);
        rxRemote.ApplyInterpolatedState(xInterpolator);
        const Kelto_Vector_3 xAt = rxRemote.GetPhysicsObject()->GetPosition();
        const Kelto_Vector_3 xExpected = c.bPlaced ? c.xTarget : xStart;
        EXPECT_NEAR(xAt.x, xExpected.x, 1e-4f);
        EXPECT_NEAR(xAt.z, xExpected.z, 1e-4f);
    }
}

// ---------------------------------------------------------------------------
// The brain's physics type

namespace
{
// Starts a real server because the brain test works on a server actor, which brings its own
// handler and body.
class ActorBrainPhysicsTest : public kelto_network_test::NetworkFixture
{
protected:
    void SetUp() override
    {
        NetworkFixture::SetUp();
        ASSERT_TRUE(StartServer(true));
        Kelto_Physics_System::Initialise();
    }
    void TearDown() override
    {
        // The network part goes first here, while the bodies and the physics system still exist
        // for whatever the server's entities release. The bodies that remain are destroyed after
        // that, and the system last.
        NetworkFixture::TearDown();
        Kelto_Physics_Object::DestroyAll();
        Kelto_Physics_System::Shutdown();
    }
};
} // namespace

TEST_F(ActorBrainPhysicsTest, TheBrainTakesTheBodyAsTheActorsRequesterAndALivingBodyBack)
{
    Talmor_ServerEntity_Actor::Create(15501);
    // Creating the actor returns nothing the test uses, so it is looked up by its GUID.
    Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(15501);
    ASSERT_NE(pxActor, nullptr);
    Handler* pxHandler = pxActor->GetPhysicsObjectHandler();
    ASSERT_NE(pxHandler, nullptr);
    Talmor_PhysicalObject_BrainOwner xOwner(pxActor);
    struct Step
    {
        const char* szName;
        s32 iType;
        bool bDead;
        u8 ucRequests;
        u32 uBodyType;
    };
    const u32 EXTERNAL = KELTO_PHYSICS_OBJECT_EXTERNALCONTROL, DYNAMIC = KELTO_PHYSICS_OBJECT_ACTOR;
    // The steps share one actor and build on each other. Type 3 sets the actor's request, bit 0,
    // and type 1 withdraws it. In the last step the actor is dead, so a type that would otherwise
    // be applied changes nothing, and the request and the external body from the step before
    // remain.
    const Step axSteps[] = {
        {"into external control", 3, false, 0x1, EXTERNAL},
        {"out of it", 1, false, 0x0, DYNAMIC},
        {"into it again", 3, false, 0x1, EXTERNAL},
        {"a dead body is left as it is", 2, true, 0x1, EXTERNAL},
    };
    for (const Step& s : axSteps)
    {
        SCOPED_TRACE(s.szName);
        // The health is set before the type, because whether the actor is alive decides if the
        // type call has any effect.
        pxActor->SetHealth(s.bDead ? 0.0f : 100.0f);
        xOwner.SetPhysicsType(s.iType);
        EXPECT_EQ(pxHandler->GetExternalControlRequests(), s.ucRequests);
        EXPECT_EQ(pxActor->GetPhysicsObject()->GetType(), s.uBodyType);
    }
}
