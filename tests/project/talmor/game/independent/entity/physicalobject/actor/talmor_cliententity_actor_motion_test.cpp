/*
 * Drives a real client actor through doubles and checks how it aims, turns, changes stance, plays
 * moves, carries bodies and picks weapons and targets. The doubles answer from public fields that
 * a test sets and record the calls the actor makes, so a test reads both the actor's state and
 * what it asked of its surroundings. The fixture installs the physics services and turret lookup
 * as static hooks on the actor class before an actor is made, and takes them away after the actors
 * are deleted. Frame time comes from the fixture's frame helper, and rate-based results depend on
 * the last frame it ran.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <vector>

#include "kelto/independent/entity/physicalobject/moves/kelto_move_animtemplateanim.h"
#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_move.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_actiontrigger.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "project/talmor/game/independent/animation/talmor_animation_bodyrig.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_clientactor_frameservices.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serveractor_world.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_movement_system.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_group.h"
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_move_ids.h"
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_moves.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_item.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_system.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/animation/kelto_animation_test_support.h"
#include "tests/kelto/independent/network/kelto_network_test_support.h"

using namespace kelto_network_test;

namespace
{
typedef Talmor_ClientEntity_Actor Actor;
const f32 PI = 3.1415927f;
// Multiplying degrees by this gives radians, the unit of the actor's aim limits and yaws: 45.0f *
// DEG is about 0.785.
const f32 DEG = PI / 180.0f;

// Each handler owns a real body, so the actor has an orientation to steer by.
class BodyHandler : public Talmor_ClientActor_PhysicsHandler
{
public:
    // The body is created under external control, so its heading changes when a test sets it,
    // which SetBodyHeading does directly on the body.
    BodyHandler() : m_pxBody(Kelto_Physics_Object::Create(KELTO_PHYSICS_OBJECT_EXTERNALCONTROL)) {}
    // The body dies with its handler, so handlers must be gone before the fixture destroys the
    // remaining physics objects.
    ~BodyHandler() override { Kelto_Physics_Object::Destroy(m_pxBody); }
    void SetupPhysics(u32, Kelto_CollisionObject*, s32, u16) override {}
    Kelto_Physics_Object* GetPhysicsObject() override { return m_pxBody; }
    void SetOrientation(const Kelto_Matrix_3x3&) override {}
    void EnableExternalControlPhysics(u32) override {}
    // Keeps the whole sequence rather than the last stance, so a test comparing the list also
    // notices a stance sent twice.
    void SetStance(u32 uStance) override { m_auStances.push_back(uStance); }
    Kelto_Physics_Object* m_pxBody;
    std::vector<u32> m_auStances;
};

class BodyServices : public Talmor_ClientActor_PhysicsServices
{
public:
    Talmor_ClientActor_PhysicsHandler* CreateHandler(u32, u32, Kelto_CollisionObject*, s32, u16) override
    {
        // A new handler and body per call, with no pointer kept here: ownership passes to the
        // caller, and two actors never share an orientation.
        return new BodyHandler;
    }
    Kelto_CollisionObject* GetDefaultCollisionProxy(u32) override { return nullptr; }
    s32 GetProxyKind(u16, bool) override { return 0; }
};

// A game move with the kind, imposed movement state and permission word a test gives it; it runs until stopped.
class GameMove : public Kelto_Move, public Talmor_Move_GameOperations
{
public:
    // Constructing the move with a system is enough to make it known there under its hash; the
    // tests find and start it afterwards and never delete it themselves.
    GameMove(Kelto_Movement_System* pxSystem, u32 uHash, u32 uKind = 0, u32 uState = 0, u32 uPermissions = 0)
        : Kelto_Move(pxSystem, uHash), m_uKind(uKind), m_uState(uState), m_uPermissions(uPermissions)
    {
    }
    bool IsFinished() override { return false; }
    bool GetMoveDesiredVelocity(Kelto_Vector_3& rxDirection, u32& ruValue) override
    {
        // A velocity of 3 along Z and a value of 1 differ from the zeros the move tests give, so a
        // test can tell which source answered.
        rxDirection = Kelto_Vector_3(0.0f, 0.0f, 3.0f);
        ruValue = 1;
        return true;
    }
    Talmor_MoveData* GetMoveData() override { return nullptr; }
    void PassAnimationFlags(u32) override {}
    u32 GetGameFlags() const override { return 0; }
    void SetGameFlags(u32) override {}
    // The kind, state and permissions are read from public fields on each call, so a test can
    // change them while the move plays and see the actor's answer change without starting another
    // move.
    u32 GetMoveKind() const override { return m_uKind; }
    u32 GetMovementState() const override { return m_uState; }
    u32 GetPermissions() const override { return m_uPermissions; }
    u32 m_uKind;
    u32 m_uState;
    u32 m_uPermissions;
};

// Makes the classes it is told to, as game moves.
class MoveFactory : public Talmor_ClientActor_MoveFactory
{
public:
    Kelto_Move* CreateMove(u32 uClassNameHash, Talmor_Movement_System* pxSystem) override
    {
        // A hash listed as missing returns null before it is recorded, so m_auMade holds just the
        // classes that were really made, in the order they were asked for.
        if (m_xMissing.count(uClassNameHash))
            return nullptr;
        m_auMade.push_back(uClassNameHash);
        return new GameMove(pxSystem, uClassNameHash);
    }
    std::set<u32> m_xMissing;
    std::vector<u32> m_auMade;
};

// Stands in for the actor's move tests, transitions, refusal messages and vocals. Answers come
// from fields preset by the test, and calls are counted or appended to lists, so that both the
// fact and the order of the actor's calls can be checked.
class HandlersDoubleCliententityActorMotion : public Talmor_ClientActor_Handlers
{
public:
    bool HasMoveTests() override { return m_bMoveTests; }
    u32 GetPendingMoveKind() override { return m_uPendingKind; }
    void ResetMoveTests() override { ++m_uResets; }
    void SetMoveTestsStance(u32 uStance) override { m_auTestStances.push_back(uStance); }
    bool StartPendingTransition() override { return m_bStartsTransition; }
    bool RequestStanceTransition(u32 uFrom, u32 uTo) override
    {
        // The request is recorded before the answer is given, so a refused transition still shows
        // up in the list; an empty list means the actor turned the toggle down without asking.
        m_axRequests.push_back({uFrom, uTo});
        return m_bAllowTransition;
    }
    void ShowStanceRefusal(u32 uCode) override { m_auRefusals.push_back(uCode); }
    void StopFlinchesInGroup() override { ++m_uFlinchStops; }
    void PlayVocal(u32 uType) override { m_auVocals.push_back(uType); }

    bool m_bMoveTests = false;
    u32 m_uPendingKind = 0;
    u32 m_uResets = 0;
    std::vector<u32> m_auTestStances;
    bool m_bStartsTransition = false;
    // Transitions are allowed unless a test says otherwise, while move tests and started
    // transitions are off by default and must be switched on.
    bool m_bAllowTransition = true;
    std::vector<std::pair<u32, u32>> m_axRequests;
    std::vector<u32> m_auRefusals;
    u32 m_uFlinchStops = 0;
    std::vector<u32> m_auVocals;
};

// A body rig that keeps the aim it is given and says how far it twists.
class RigDouble : public Talmor_ClientActor_FrameServices
{
public:
    bool HasBodyRig() override { return true; }
    void GetRigAimDirection(Kelto_Vector_3& rxDirection) override { rxDirection = m_xAim; }
    void SetRigAimDirection(const Kelto_Vector_3& xDirection, f32 fBlendTime) override
    {
        // Takes over the aim immediately whatever the blend time, and notes the blend so a test
        // can see which value the actor passed.
        m_xAim = xDirection;
        m_afBlends.push_back(fBlendTime);
    }
    void SetRigAimDirectionAtOnce(const Kelto_Vector_3& xDirection) override
    {
        m_xAim = xDirection;
        // Kept apart from m_afBlends, so a test can tell an aim written at once from one sent with
        // a blend time.
        m_axAtOnce.push_back(xDirection);
    }
    f32 GetRigMaxTwist() override { return m_fMaxTwist; }
    void LeaveRigTurretPose() override { ++m_uTurretPosesLeft; }
    f32 GetRigAimPitchRange() override { return m_fPitchRange; }
    f32 GetRigAimBlend() override { return m_fAimBlend; }
    bool HasAnimationHandler() override { return true; }
    Kelto_Vector_3 m_xAim{0.0f, 0.0f, 1.0f};
    f32 m_fPitchRange = 0.0f;
    // Half is the middle of the aim blend: IsAimBelowMiddle answers true at 0.3 and false at
    // exactly 0.5.
    f32 m_fAimBlend = 0.5f;
    std::vector<f32> m_afBlends;
    std::vector<Kelto_Vector_3> m_axAtOnce;
    // A twist of pi lets the aim point anywhere without the body having to follow; tests lower it
    // to make a still body turn.
    f32 m_fMaxTwist = PI;
    u32 m_uTurretPosesLeft = 0;
};

// A turret whose weapon and heading are set by the test. It counts the releases of its user
// without looking at which user is named.
class TurretDouble : public Talmor_ClientActor_Turret
{
public:
    Talmor_Inventory_Item* GetCurrentWeapon() override { return m_pxWeapon; }
    f32 GetHeading() override { return m_fHeading; }
    void ClearUser(u32) override { ++m_uUserCleared; }
    Talmor_Inventory_Item* m_pxWeapon = nullptr;
    f32 m_fHeading = 0.0f;
    u32 m_uUserCleared = 0;
};

// Returns a reference to a static pointer, so the fixture can assign through the call. The lookup
// below is a plain function with no object to hold the turret, and this is where it finds the
// fixture's one.
TurretDouble*& Turret()
{
    static TurretDouble* s_pxTurret = nullptr;
    return s_pxTurret;
}
// Only GUID 7001 leads to a turret; any other GUID gives null, and so does 7001 itself outside a
// running fixture.
Talmor_ClientActor_Turret* FindTurret(u32 uGuid) { return uGuid == 7001 ? Turret() : nullptr; }

class PlainItemCliententityActorMotion : public Talmor_Inventory_Item
{
public:
    // The class defaults to a weapon, and a null group is accepted, which the turret test uses for
    // a weapon that belongs to no inventory.
    PlainItemCliententityActorMotion(Talmor_Inventory_Group* pxGroup, u32 uHash, s32 iClass = CLASS_WEAPON) : Talmor_Inventory_Item(iClass, pxGroup, uHash) {}
    void UpdateClientState() override {}
    void UpdateServerState() override {}
};

// A weapon whose drawing lasts until the test moves it on.
class DrawnItemCliententityActorMotion : public PlainItemCliententityActorMotion
{
public:
    DrawnItemCliententityActorMotion(Talmor_Inventory_Group* pxGroup, u32 uHash)
        : PlainItemCliententityActorMotion(pxGroup, uHash)
    {
        // The plain item does not add this state. With it the weapon is found in ACTIVATING after
        // Activate and one Update, which the busy test needs.
        AddValidState(ACTIVATING);
    }
};

// Builds a unit vector from angles in radians: yaw 0 points along +Z and yaw pi/2 along +X, so
// Direction(PI / 2, 0) is (1, 0, 0). YawOf and PitchUpOf undo it.
Kelto_Vector_3 Direction(f32 fYaw, f32 fPitchUp)
{
    // The engine's Y axis points down: pitching up makes Y negative.
    return Kelto_Vector_3(std::cos(fPitchUp) * std::sin(fYaw), -std::sin(fPitchUp), std::cos(fPitchUp) * std::cos(fYaw));
}

// A turn about the vertical axis. Its third column is (sin yaw, 0, cos yaw), the same vector as
// Direction(yaw, 0), which is why the tests read a body's heading from GetColumn2.
Kelto_Matrix_3x3 Heading(f32 fYaw)
{
    const f32 s = std::sin(fYaw), c = std::cos(fYaw);
    return Kelto_Matrix_3x3(c, 0.0f, s, 0.0f, 1.0f, 0.0f, -s, 0.0f, c);
}

// Reads the aim through the actor's public getter, so with frame services that have a rig it is
// the rig's aim, and otherwise the one the actor stores itself.
Kelto_Vector_3 Aim(Actor* pxActor)
{
    Kelto_AVector3 x;
    pxActor->GetAimDirection(x);
    return Kelto_Vector_3(x.x, x.y, x.z);
}

// Dividing by the length allows vectors that are not unit length, but a zero vector has no pitch
// and must not be passed.
f32 PitchUpOf(const Kelto_Vector_3& v) { return std::asin(-v.y / v.Magnitude()); }
// The result lies between -pi and pi and ignores height and length. Expected yaws therefore have
// to stay in that range.
f32 YawOf(const Kelto_Vector_3& v) { return std::atan2(v.x, v.z); }

// Holds the services and the turret for as long as the actors live, and owns the actors that Make
// returns. Tests that delete an actor themselves must take it out of m_apxActors first.
class ClientActorMotionTest : public NetworkFixture
{
protected:
    void SetUp() override
    {
        // The network fixture comes up first and goes down last, around everything set up here.
        NetworkFixture::SetUp();
        Kelto_Physics_System::Initialise();
        Kelto_Blueprint_System::Reset();
        // Fall types are static on the actor class, so they are cleared before and after a test to
        // keep one test's data out of the next.
        Actor::ClearFallTypes();
        // Must be installed before an actor is made: an actor created while the services are null
        // has no handler and no body, as the orientation test shows.
        Actor::SetPhysicsServices(&m_xServices);
        Actor::SetTurretLookup(&FindTurret);
        Turret() = &m_xTurret;
    }
    void TearDown() override
    {
        // Actors go first, while the physics services, the turret lookup and the physics system
        // are still there for their shutdown to use.
        for (Actor* pxActor : m_apxActors)
        {
            pxActor->PreDestructionShutdown();
            delete pxActor;
        }
        m_apxActors.clear();
        Actor::SetPhysicsServices(nullptr);
        // Set here for the tests that install a factory of their own: the factory is a local of
        // the test, while the pointer is static and would outlive it.
        Actor::SetMoveFactory(nullptr);
        Actor::SetTurretLookup(nullptr);
        Turret() = nullptr;
        // Comes after the actors are deleted and before the physics system shuts down, so no body
        // outlives the system.
        Kelto_Physics_Object::DestroyAll();
        Kelto_Physics_System::Shutdown();
        Kelto_Blueprint_System::Reset();
        Actor::ClearFallTypes();
        NetworkFixture::TearDown();
    }
    // Makes a living actor under the given GUID and hands it to the fixture. The same GUID may be
    // used again only after the earlier actor has been removed and deleted.
    Actor* Make(u32 uGuid)
    {
        // The GUID has to be pending before the constructor runs, because the constructor is not
        // given one.
        Kelto_Entity_System::SetPendingCreationGuid(uGuid);
        Actor* pxActor = new Actor(Actor::CLASS_ID);
        // Health above zero makes the actor count as alive; at zero its stance changes skip their
        // transition and it is no ray target.
        pxActor->SetHealth(100.0f, 0.0f);
        m_apxActors.push_back(pxActor);
        return pxActor;
    }
    // An actor with a movement system and a move of the given kind, state and permissions playing.
    GameMove* PlayMove(Actor* pxActor, u32 uKind, u32 uState = 0, u32 uPermissions = 0, u32 uHash = 0x5700A001)
    {
        if (!pxActor->GetMovementSystem())
            pxActor->CreateMovementSystem();
        // A move of the actor's own set plays as itself.
        if (Kelto_Move* pxOwn = pxActor->GetMovementSystem()->FindMove(uHash))
        {
            // When a move with this hash is already in the actor's system, that one is started,
            // the kind, state and permissions passed in are not used, and null is returned.
            // Callers that need the GameMove must pick a hash the system does not have yet.
            EXPECT_TRUE(pxActor->GetMovementSystem()->StartMove(pxOwn, nullptr));
            return nullptr;
        }
        // The new move belongs to this actor's system, so the system must exist before this line.
        GameMove* pxMove = new GameMove(pxActor->GetMovementSystem(), uHash, uKind, uState, uPermissions);
        EXPECT_TRUE(pxActor->GetMovementSystem()->StartMove(pxMove, nullptr));
        return pxMove;
    }
    // Sets the heading on the body itself, past the actor, so the actor has to notice the turn by
    // reading its body.
    void SetBodyHeading(Actor* pxActor, f32 fYaw) { pxActor->GetPhysicsObject()->SetOrientation(Heading(fYaw), false); }
    // One frame of the given length, so the game frame time is fSeconds.
    // A paused game (time scale 0) gives a zero game frame.
    void FrameOf(f32 fSeconds)
    {
        // For zero seconds the real frame still lasts 0.1 s but the time scale is 0, so the game
        // frame time is 0.1 * 0 = 0. Other lengths run at scale 1.
        Kelto_Timers::SetGameTimeScale(fSeconds == 0.0f ? 0.0f : 1.0f);
        Frame(fSeconds == 0.0f ? 0.1f : fSeconds);
        // The scale goes back to 1 at once, so a paused frame does not stop the frames after it.
        Kelto_Timers::SetGameTimeScale(1.0f);
        // A failed ASSERT in a helper leaves only the helper; the calling test goes on with the
        // wrong frame time.
        ASSERT_NEAR(Kelto_Timers::GetGameFrameTime(), fSeconds, 1e-5f);
    }

    BodyServices m_xServices;
    TurretDouble m_xTurret;
    // Owned by the fixture and deleted in TearDown, in the order the actors were made.
    std::vector<Actor*> m_apxActors;
};

// ---------------------------------------------------------------------------
// Aim requesters

TEST_F(ClientActorMotionTest, TheHighestActiveRequesterDecidesModeDirectionLimitsAndRate)
{
    Actor* pxActor = Make(5701);
    SetBodyHeading(pxActor, 0.0f);
    // Gives the requesters values that cannot be confused: requester 1, for example, has a yaw of
    // 0.2, limits of 0.2 with 0.1 downward, and a rate of 2.
    for (u32 eReq = 0; eReq < Actor::NUM_AIMDIRREQ; ++eReq)
    {
        pxActor->SetAimRequestDirection(eReq, Kelto_AVector3(Direction(0.1f * (eReq + 1), 0.0f)));
        // The call for all directions has to come first; made second, it would overwrite the
        // separate downward limit.
        pxActor->SetAimLimit(eReq, AIM_DIRECTION_ALL, 0.1f * (eReq + 1));
        pxActor->SetAimLimit(eReq, AIM_DIRECTION_DOWN, 0.05f * (eReq + 1));
        pxActor->SetAimRate(eReq, 1.0f + eReq);
    }
    // Modes per requester, then the mode expected to be active and the index of the requester
    // whose values should apply.
    struct Case
    {
        s32 aiModes[3];
        s32 iActiveMode;
        u32 uWinner; // 3: none
    };
    // The lowest index with a mode other than 0 wins, whatever the size of the modes: {0, 3, 4}
    // gives mode 3 from requester 1, and {1, 0, 2} gives mode 1 from requester 0.
    const Case axCases[] = {
        {{2, 3, 4}, 2, 0},
        {{0, 3, 4}, 3, 1},
        {{0, 0, 4}, 4, 2},
        {{1, 0, 2}, 1, 0},
        {{0, 0, 0}, 0, 3},
    };
    for (const Case& xCase : axCases)
    {
        SCOPED_TRACE(testing::Message() << "modes " << xCase.aiModes[0] << xCase.aiModes[1] << xCase.aiModes[2]);
        for (u32 eReq = 0; eReq < 3; ++eReq)
            pxActor->SetAimDirectionRequest(eReq, xCase.aiModes[eReq]);
        EXPECT_EQ(pxActor->GetActiveAimDirectionMode(), xCase.iActiveMode);
        Kelto_AVector3 xRequested;
        pxActor->GetAimRequestDirection(xRequested);
        if (xCase.uWinner < 3)
        {
            // Direction, limits and rate must all come from the same requester. Winner 1 gives a
            // scale of 2: yaw 0.2, left limit 0.2, down limit 0.1, rate 2.
            const f32 fScale = 1.0f + xCase.uWinner;
            EXPECT_NEAR(YawOf(Kelto_Vector_3(xRequested.x, xRequested.y, xRequested.z)), 0.1f * fScale, 1e-5f);
            EXPECT_FLOAT_EQ(pxActor->GetAimLimit(AIM_DIRECTION_LEFT), 0.1f * fScale);
            EXPECT_FLOAT_EQ(pxActor->GetAimLimit(AIM_DIRECTION_DOWN), 0.05f * fScale);
            EXPECT_FLOAT_EQ(pxActor->GetAimRate(), fScale);
        }
        else
        {
            // With no request active the defaults answer, pi for a limit and two pi for the rate,
            // although the requesters still hold their smaller values.
            EXPECT_FLOAT_EQ(pxActor->GetAimLimit(AIM_DIRECTION_UP), PI);
            EXPECT_FLOAT_EQ(pxActor->GetAimRate(), 2.0f * PI);
        }
    }
}

// Reads a requester's limits and rate through the getters, which answer for the active requester,
// so each one is made active in turn.
TEST_F(ClientActorMotionTest, ANewActorHasWideLimitsAndFullRatesAndOneRequesterChangesAlone)
{
    Actor* pxActor = Make(5702);
    for (u32 eReq = 0; eReq < Actor::NUM_AIMDIRREQ; ++eReq)
    {
        SCOPED_TRACE(eReq);
        // All three are cleared before one is set; otherwise a requester with a lower index left
        // active from the previous pass would answer instead.
        pxActor->SetAimDirectionRequest(0, 0);
        pxActor->SetAimDirectionRequest(1, 0);
        pxActor->SetAimDirectionRequest(2, 0);
        pxActor->SetAimDirectionRequest(eReq, AIMDIRMODE_EXTERNAL);
        EXPECT_FLOAT_EQ(pxActor->GetAimRate(), 2.0f * PI) << "a new actor turns at two pi";
        for (u32 eLimit = 0; eLimit < 4; ++eLimit)
            EXPECT_FLOAT_EQ(pxActor->GetAimLimit(eLimit), PI);
    }

    // All four limits of requester 1 change; those of 0 and 2 stay pi.
    pxActor->SetAimLimit(1, AIM_DIRECTION_ALL, 0.25f);
    // Indexed by requester: only the middle one, whose limits were set through AIM_DIRECTION_ALL,
    // is expected to differ from pi.
    const f32 afExpected[3] = {PI, 0.25f, PI};
    for (u32 eReq = 0; eReq < Actor::NUM_AIMDIRREQ; ++eReq)
    {
        pxActor->SetAimDirectionRequest(0, 0);
        pxActor->SetAimDirectionRequest(1, 0);
        pxActor->SetAimDirectionRequest(2, 0);
        pxActor->SetAimDirectionRequest(eReq, AIMDIRMODE_EXTERNAL);
        for (u32 eLimit = 0; eLimit < 4; ++eLimit)
            EXPECT_FLOAT_EQ(pxActor->GetAimLimit(eLimit), afExpected[eReq]) << "requester " << eReq;
    }
}

TEST_F(ClientActorMotionTest, BadRequestersAndLimitsAreReportedAndIgnored)
{
    Actor* pxActor = Make(5703);
    // Requester 2 is the last valid index and is made active, so the getters below show whether a
    // bad call damaged a neighbouring entry.
    pxActor->SetAimDirectionRequest(2, AIMDIRMODE_EXTERNAL);
    Kelto_TestAssertCapture xAsserts;
    pxActor->SetAimDirectionRequest(3, AIMDIRMODE_LIMITED);
    pxActor->SetAimRate(3, 1.0f);
    // An index well past the end is refused as well, not just the first one after the last
    // requester.
    pxActor->SetAimRequestDirection(7, Kelto_AVector3(1.0f, 0.0f, 0.0f));
    pxActor->SetAimLimit(3, AIM_DIRECTION_ALL, 0.5f);
    EXPECT_TRUE(xAsserts.Has("Invalid aim direction requester"));
    EXPECT_TRUE(xAsserts.Has("eReq < NUM_AIMDIRREQ"));
    // The requester is valid here and the direction is not, so the report comes from the direction
    // check.
    pxActor->SetAimLimit(2, 5, 0.5f);
    EXPECT_TRUE(xAsserts.Has("Invalid aim limit direction"));
    EXPECT_EQ(pxActor->GetActiveAimDirectionMode(), AIMDIRMODE_EXTERNAL);
    EXPECT_FLOAT_EQ(pxActor->GetAimRate(), 2.0f * PI);
    for (u32 eLimit = 0; eLimit < 4; ++eLimit)
        EXPECT_FLOAT_EQ(pxActor->GetAimLimit(eLimit), PI);
    // Setting accepts all directions at once, but a read needs a single one: asking for the limit
    // of all of them is reported and answers pi.
    EXPECT_FLOAT_EQ(pxActor->GetAimLimit(AIM_DIRECTION_ALL), PI);
    EXPECT_TRUE(xAsserts.Has("Invalid aim limit direction requested"));
}

// ---------------------------------------------------------------------------
// Steering

TEST_F(ClientActorMotionTest, TurnToDirectionMovesAtMostTheRateTimesTheFrameTime)
{
    // The rate of 1 rad/s and the 0.1 s frame allow 0.1 rad per update, applied to yaw and pitch
    // separately: after one update both are 0.1, although the targets are pi/2 and 0.4.
    Actor* pxActor = Make(5704);
    SetBodyHeading(pxActor, 0.0f);
    pxActor->SetAimDirection(Kelto_AVector3(Direction(0.0f, 0.0f)), -1.0f);
    pxActor->SetAimDirectionRequest(AIMDIRREQ_ITEM, AIMDIRMODE_TURN_TO_DIRECTION);
    pxActor->SetAimRequestDirection(AIMDIRREQ_ITEM, Kelto_AVector3(Direction(PI / 2.0f, 0.4f)));
    pxActor->SetAimRate(AIMDIRREQ_ITEM, 1.0f);
    FrameOf(0.1f);
    pxActor->UpdateAimDirection();
    EXPECT_NEAR(YawOf(Aim(pxActor)), 0.1f, 1e-4f);
    EXPECT_NEAR(PitchUpOf(Aim(pxActor)), 0.1f, 1e-4f);
    // No new frame is run, so the three updates reuse the 0.1 s frame. With the first they make
    // 0.4 rad, which is exactly the target pitch, while the yaw is still on its way to pi/2.
    for (int i = 0; i < 3; ++i)
        pxActor->UpdateAimDirection();
    EXPECT_NEAR(PitchUpOf(Aim(pxActor)), 0.4f, 1e-4f) << "stops at the target";
    EXPECT_NEAR(YawOf(Aim(pxActor)), 0.4f, 1e-4f);

    // The shorter way round: from 170 degrees to -170 turns through 180.
    pxActor->SetAimDirection(Kelto_AVector3(Direction(170.0f * DEG, 0.0f)), -1.0f);
    pxActor->SetAimRequestDirection(AIMDIRREQ_ITEM, Kelto_AVector3(Direction(-170.0f * DEG, 0.0f)));
    pxActor->UpdateAimDirection();
    // 170 degrees plus 0.1 rad is about 3.067, still below pi, so YawOf does not wrap. Turning the
    // long way would have given about 2.867.
    EXPECT_NEAR(YawOf(Aim(pxActor)), 170.0f * DEG + 0.1f, 1e-4f);
}

// A zero vector has no direction, so the body's heading stands in for it, both in the getter and
// in the two steering modes tried here.
TEST_F(ClientActorMotionTest, AZeroRequestedDirectionMeansTheBodysForwardAxis)
{
    Actor* pxActor = Make(5705);
    SetBodyHeading(pxActor, PI / 2.0f);
    pxActor->SetAimDirectionRequest(AIMDIRREQ_ACTOR, AIMDIRMODE_TURN_TO_DIRECTION);
    pxActor->SetAimRequestDirection(AIMDIRREQ_ACTOR, Kelto_AVector3(0.0f, 0.0f, 0.0f));
    Kelto_AVector3 xRequested;
    pxActor->GetAimRequestDirection(xRequested);
    // A body turned by pi/2 has its forward axis along +X, hence (1, 0, 0).
    EXPECT_NEAR(xRequested.x, 1.0f, 1e-5f);
    EXPECT_NEAR(xRequested.z, 0.0f, 1e-5f);

    pxActor->SetAimDirection(Kelto_AVector3(Direction(0.0f, 0.0f)), -1.0f);
    // 10 rad/s over 0.2 s allows 2 rad, more than the pi/2 to cover, so a single update arrives.
    pxActor->SetAimRate(AIMDIRREQ_ACTOR, 10.0f);
    FrameOf(0.2f);
    pxActor->UpdateAimDirection();
    EXPECT_NEAR(YawOf(Aim(pxActor)), PI / 2.0f, 1e-4f);

    // In limited mode too: the limits lie around the body's forward axis.
    pxActor->SetAimDirectionRequest(AIMDIRREQ_ACTOR, AIMDIRMODE_LIMITED);
    pxActor->SetAimLimit(AIMDIRREQ_ACTOR, AIM_DIRECTION_ALL, 10.0f * DEG);
    // The aim starts 40 degrees beyond the body's heading with a limit of 10, and the update
    // leaves it 10 degrees beyond, at 100 degrees.
    pxActor->SetAimDirection(Kelto_AVector3(Direction(PI / 2.0f + 40.0f * DEG, 0.0f)), -1.0f);
    pxActor->UpdateAimDirection();
    EXPECT_NEAR(YawOf(Aim(pxActor)), PI / 2.0f + 10.0f * DEG, 1e-4f);
}

// The limits are measured from the requested direction, yaw 0.3 and pitch 0. An aim beyond one is
// put on it by a single update, and an aim inside is left alone.
TEST_F(ClientActorMotionTest, LimitedModeKeepsTheAimWithinTheLimitsAroundTheRequestedDirection)
{
    Actor* pxActor = Make(5706);
    SetBodyHeading(pxActor, 0.3f);
    pxActor->SetAimDirectionRequest(AIMDIRREQ_ACTOR, AIMDIRMODE_LIMITED);
    pxActor->SetAimRequestDirection(AIMDIRREQ_ACTOR, Kelto_AVector3(Direction(0.3f, 0.0f)));
    pxActor->SetAimLimit(AIMDIRREQ_ACTOR, AIM_DIRECTION_LEFT, 165.0f * DEG);
    pxActor->SetAimLimit(AIMDIRREQ_ACTOR, AIM_DIRECTION_RIGHT, 180.0f * DEG);
    pxActor->SetAimLimit(AIMDIRREQ_ACTOR, AIM_DIRECTION_UP, 45.0f * DEG);
    pxActor->SetAimLimit(AIMDIRREQ_ACTOR, AIM_DIRECTION_DOWN, 45.0f * DEG);
    struct Case
    {
        f32 fPitchUp;
        f32 fExpectedPitchUp;
    };
    // Start and result for pitch: 60 degrees up is cut to 45, 70 down is cut to 45 down, and 30 up
    // is inside and stays.
    const Case axCases[] = {{60.0f * DEG, 45.0f * DEG}, {-70.0f * DEG, -45.0f * DEG}, {30.0f * DEG, 30.0f * DEG}};
    for (const Case& xCase : axCases)
    {
        SCOPED_TRACE(xCase.fPitchUp);
        pxActor->SetAimDirection(Kelto_AVector3(Direction(0.3f, xCase.fPitchUp)), -1.0f);
        pxActor->UpdateAimDirection();
        EXPECT_NEAR(PitchUpOf(Aim(pxActor)), xCase.fExpectedPitchUp, 1e-4f);
        // Cutting the pitch must not disturb the yaw.
        EXPECT_NEAR(YawOf(Aim(pxActor)), 0.3f, 1e-4f);
    }

    // A narrow left limit pulls a yaw to the left back onto it.
    pxActor->SetAimLimit(AIMDIRREQ_ACTOR, AIM_DIRECTION_LEFT, 10.0f * DEG);
    // Left is the side of smaller yaw: the aim starts 40 degrees to the left of 0.3 and comes back
    // to 10 degrees, about 0.125 rad.
    pxActor->SetAimDirection(Kelto_AVector3(Direction(0.3f - 40.0f * DEG, 0.0f)), -1.0f);
    pxActor->UpdateAimDirection();
    EXPECT_NEAR(YawOf(Aim(pxActor)), 0.3f - 10.0f * DEG, 1e-4f);
}

// An aim that became NaN would stay NaN through later steering, so an update that computes such an
// angle must keep the old aim and report it.
TEST_F(ClientActorMotionTest, ANaNAngleLeavesTheAimAsItWas)
{
    Actor* pxActor = Make(5707);
    SetBodyHeading(pxActor, 0.0f);
    const Kelto_Vector_3 xBefore = Direction(0.2f, 0.1f);
    pxActor->SetAimDirection(Kelto_AVector3(xBefore), -1.0f);
    pxActor->SetAimDirectionRequest(AIMDIRREQ_MOVE, AIMDIRMODE_TURN_TO_DIRECTION);
    const f32 fNaN = std::numeric_limits<f32>::quiet_NaN();
    pxActor->SetAimRequestDirection(AIMDIRREQ_MOVE, Kelto_AVector3(fNaN, 0.0f, 1.0f));
    FrameOf(0.1f);
    Kelto_TestAssertCapture xAsserts;
    pxActor->UpdateAimDirection();
    // Either report is accepted, since the test does not depend on which of the two angles is
    // checked first.
    EXPECT_TRUE(xAsserts.Has("Bad Theta") || xAsserts.Has("Bad Phi"));
    const Kelto_Vector_3 xAfter = Aim(pxActor);
    // A comparison with NaN fails in EXPECT_NEAR, so these checks also show that no NaN got into
    // the stored aim.
    EXPECT_NEAR(xAfter.x, xBefore.x, 1e-5f);
    EXPECT_NEAR(xAfter.y, xBefore.y, 1e-5f);
    EXPECT_NEAR(xAfter.z, xBefore.z, 1e-5f);
}

// Compares with EXPECT_EQ on purpose: turning the aim into angles and back would change the last
// bits, so an idle update must not touch it at all, even with the body facing elsewhere.
TEST_F(ClientActorMotionTest, WithoutARequestOrACameraTheAimStaysExactly)
{
    Actor* pxActor = Make(5708);
    SetBodyHeading(pxActor, 1.0f);
    const Kelto_Vector_3 xBefore = Direction(-0.7f, 0.3f);
    pxActor->SetAimDirection(Kelto_AVector3(xBefore), -1.0f);
    FrameOf(0.1f);
    pxActor->UpdateAimDirection();
    const Kelto_Vector_3 xAfter = Aim(pxActor);
    EXPECT_EQ(xAfter.x, xBefore.x);
    EXPECT_EQ(xAfter.y, xBefore.y);
    EXPECT_EQ(xAfter.z, xBefore.z);
}

// In this mode the aim gets the body's own turn added and is then pulled toward the body's heading
// by rate times frame time.
TEST_F(ClientActorMotionTest, FollowBodyPullsTheAimToTheBodyAndCarriesItAlong)
{
    Actor* pxActor = Make(5709);
    // An aim never set starts along the body.
    SetBodyHeading(pxActor, 0.7f);
    pxActor->SetAimDirectionRequest(AIMDIRREQ_ACTOR, AIMDIRMODE_FOLLOW_BODY);
    pxActor->UpdateAimDirection();
    EXPECT_NEAR(YawOf(Aim(pxActor)), 0.7f, 1e-4f);
    // A frame without the request ends the carrying along.
    pxActor->SetAimDirectionRequest(AIMDIRREQ_ACTOR, AIMDIRMODE_NONE);
    // This update with no request has to come before the heading is reset; otherwise the body's
    // turn from 0.7 to 0 would be added to the aim as well.
    pxActor->UpdateAimDirection();

    SetBodyHeading(pxActor, 0.0f);
    pxActor->SetAimDirection(Kelto_AVector3(Direction(1.0f, 0.0f)), -1.0f);
    pxActor->SetAimDirectionRequest(AIMDIRREQ_MOVE, AIMDIRMODE_FOLLOW_BODY);
    pxActor->SetAimRate(AIMDIRREQ_MOVE, 2.0f);
    FrameOf(0.1f);
    pxActor->UpdateAimDirection();
    // From 1.0 the aim moves 2.0 * 0.1 = 0.2 toward the body at 0, which leaves 0.8.
    EXPECT_NEAR(YawOf(Aim(pxActor)), 0.8f, 1e-4f) << "pulled by rate times frame time";
    // The body turns by 0.5: the aim is carried with it, then pulled 0.2 further toward it.
    SetBodyHeading(pxActor, 0.5f);
    pxActor->UpdateAimDirection();
    // 0.8 plus the body's turn of 0.5 is 1.3, and the pull of 0.2 toward the body at 0.5 gives
    // 1.1.
    EXPECT_NEAR(YawOf(Aim(pxActor)), 1.1f, 1e-4f);
}

// The turn is worked out as a speed, the angle divided by the frame time, limited to two pi per
// second and multiplied by the frame time again. The divisor has a floor of 0.001 s, which the
// short frames check.
TEST_F(ClientActorMotionTest, TheBodyTurnsTowardTheAimAtMost360DegreesPerSecond)
{
    Actor* pxActor = Make(5710);
    struct Case
    {
        s32 iMoveSpeed;
        f32 fFrameTime;
        f32 fAimYaw;
        f32 fExpectedYaw;
    };
    // In the first case pi/2 in 0.1 s would need 15.7 rad/s, so the limit gives 0.628. In the
    // last, 0.004 / 0.001 is 4 rad/s, under the limit, and over 0.0005 s that makes 0.002.
    const Case axCases[] = {
        {1, 0.1f, PI / 2.0f, 2.0f * PI * 0.1f}, // clamped to two pi per second
        {1, 0.1f, 0.05f, 0.05f},               // reached within the frame
        {0, 0.1f, PI / 2.0f, 0.0f},            // a still actor without a move or item keeps its heading
        {1, 0.0f, 0.3f, 0.0f},                 // a zero frame divides by 0.001 and turns by nothing
        {1, 0.0f, 0.0f, 0.0f},                 // nor does an aim straight ahead (no 0 / 0)
        {1, 0.0005f, 0.004f, 0.002f},          // a frame shorter than 0.001 s is divided by 0.001
    };
    for (const Case& xCase : axCases)
    {
        SCOPED_TRACE(testing::Message() << "speed " << xCase.iMoveSpeed << " dt " << xCase.fFrameTime);
        SetBodyHeading(pxActor, 0.0f);
        pxActor->SetMoveSpeed(xCase.iMoveSpeed);
        // The aim is pitched up as well, so the upright check below shows that only its yaw
        // reaches the body.
        pxActor->SetAimDirection(Kelto_AVector3(Direction(xCase.fAimYaw, 0.2f)), -1.0f);
        FrameOf(xCase.fFrameTime);
        Kelto_Quat xOrientation;
        pxActor->CalculateDesiredOrientation(xOrientation);
        Kelto_Matrix_3x3 xM;
        xOrientation.ToMatrix(xM);
        EXPECT_NEAR(YawOf(xM.GetColumn2()), xCase.fExpectedYaw, 1e-4f);
        EXPECT_NEAR(xM.GetColumn1().y, 1.0f, 1e-5f) << "stays upright";
    }

    // Without a physics handler the answer is the identity, reported.
    Actor* pxBare = Make(5711);
    // The services are taken away before the next actor is made, which is what leaves that actor
    // without a handler.
    Actor::SetPhysicsServices(nullptr);
    Kelto_TestAssertCapture xAsserts;
    Actor* pxNoBody = Make(5712);
    // Starts from something other than the identity, so an identity afterwards must have been
    // written by the call.
    Kelto_Quat xOrientation(0.1f, 0.2f, 0.3f, 0.4f);
    pxNoBody->CalculateDesiredOrientation(xOrientation);
    EXPECT_TRUE(xOrientation == Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_TRUE(xAsserts.Has("NULL Pointers, returning Identity."));
    (void)pxBare;
}

// With frame services that have a rig, the rig becomes the place where the aim is read and
// written; the aim the actor stored before, 0.4 here, is not used while they are set.
TEST_F(ClientActorMotionTest, TheBodyRigHoldsTheAimAndTheBodyTurnsToKeepItWithinTheTwist)
{
    Actor* pxActor = Make(5745);
    pxActor->SetAimDirection(Kelto_AVector3(Direction(0.4f, 0.0f)), -1.0f);
    RigDouble xRig;
    pxActor->SetFrameServices(&xRig);
    // The rig's aim answers, and a new aim goes to the rig with its blend time.
    EXPECT_NEAR(YawOf(Aim(pxActor)), 0.0f, 1e-6f);
    pxActor->SetAimDirection(Kelto_AVector3(Direction(0.2f, 0.0f)), 0.3f);
    EXPECT_NEAR(YawOf(xRig.m_xAim), 0.2f, 1e-6f);
    // The blend time given to SetAimDirection reaches the rig unchanged.
    EXPECT_EQ(xRig.m_afBlends, std::vector<f32>{0.3f});
    SetBodyHeading(pxActor, 0.0f);
    pxActor->SetAimDirectionRequest(AIMDIRREQ_ITEM, AIMDIRMODE_TURN_TO_DIRECTION);
    pxActor->SetAimRequestDirection(AIMDIRREQ_ITEM, Kelto_AVector3(Direction(1.0f, 0.0f)));
    pxActor->SetAimRate(AIMDIRREQ_ITEM, 1.0f);
    FrameOf(0.1f);
    pxActor->UpdateAimDirection();
    // 0.2 read from the rig plus one step of 1 rad/s * 0.1 s gives 0.3.
    EXPECT_NEAR(YawOf(xRig.m_xAim), 0.3f, 1e-4f) << "steered from the rig's aim";
    // Steering writes the aim with a blend time of -1.
    EXPECT_EQ(xRig.m_afBlends.back(), -1.0f);
    // The request is dropped so that the cases below depend only on the aim and the twist they
    // set.
    pxActor->SetAimDirectionRequest(AIMDIRREQ_ITEM, AIMDIRMODE_NONE);

    // A still body turns only as far as the aim lies beyond the rig's twist (at most pi).
    struct Case
    {
        f32 fMaxTwist;
        f32 fAimYaw;
        f32 fExpectedYaw;
    };
    // Aim 1.5 with twist 1.0 leaves 0.5 for the body to turn, and -1.3 leaves -0.3. An aim of 0.8
    // is within the twist, and 3.0 is within pi, the most that a twist of 5.0 can count for.
    const Case axCases[] = {{1.0f, 1.5f, 0.5f}, {1.0f, -1.3f, -0.3f}, {1.0f, 0.8f, 0.0f}, {5.0f, 3.0f, 0.0f}};
    for (const Case& xCase : axCases)
    {
        SCOPED_TRACE(testing::Message() << "twist " << xCase.fMaxTwist << " aim " << xCase.fAimYaw);
        SetBodyHeading(pxActor, 0.0f);
        xRig.m_fMaxTwist = xCase.fMaxTwist;
        xRig.m_xAim = Direction(xCase.fAimYaw, 0.3f);
        Kelto_Quat xOrientation;
        pxActor->CalculateDesiredOrientation(xOrientation);
        Kelto_Matrix_3x3 xM;
        xOrientation.ToMatrix(xM);
        EXPECT_NEAR(YawOf(xM.GetColumn2()), xCase.fExpectedYaw, 1e-4f);
        EXPECT_NEAR(xM.GetColumn1().y, 1.0f, 1e-5f);
    }
    // Without the rig the same aim leaves a still body where it is.
    pxActor->SetFrameServices(nullptr);
    // The actor holds the aim itself again. Its move speed was never set, so with no twist limit
    // to exceed, an aim of 1.5 does not turn the body.
    pxActor->SetAimDirection(Kelto_AVector3(Direction(1.5f, 0.0f)), -1.0f);
    Kelto_Quat xOrientation;
    pxActor->CalculateDesiredOrientation(xOrientation);
    Kelto_Matrix_3x3 xM;
    xOrientation.ToMatrix(xM);
    EXPECT_NEAR(YawOf(xM.GetColumn2()), 0.0f, 1e-5f);
}

// Repeats the twist rule with the real frame services and a real rig, to show that the yaw range
// set on the rig is what reaches the body's turn.
TEST_F(ClientActorMotionTest, ARealRigLetsTheUpperBodyTwistAsFarAsItsYawRangeAndNoFurther)
{
    Actor* pxActor = Make(13330);
    Kelto_Animation xAnimation(Kelto_TestAnimationSkin("motion_twist_skin", 2)->GetHashID());
    Talmor_Animation_BodyRig xRig(pxActor, &xAnimation);
    Talmor_ClientActor_FrameServices xServices;
    xServices.SetBodyRig(&xRig);
    pxActor->SetFrameServices(&xServices);
    // The default is checked before the cases overwrite it with SetYawRange.
    ASSERT_NEAR(xServices.GetRigMaxTwist(), PI / 3.0f, 1e-6f) << "the rig's own yaw range";
    struct Case
    {
        f32 fYawRange;
        f32 fAimYaw;
        f32 fExpectedYaw;
    };
    // A range of 0 leaves the upper body no twist at all, so the body has to turn the full 0.4.
    // The other cases are the aim beyond the range minus the range, or nothing when it is inside.
    const Case axCases[] = {{1.0f, 1.5f, 0.5f}, {1.0f, -1.3f, -0.3f}, {1.0f, 0.8f, 0.0f}, {0.0f, 0.4f, 0.4f}};
    for (const Case& xCase : axCases)
    {
        SCOPED_TRACE(testing::Message() << "yaw range " << xCase.fYawRange << " aim " << xCase.fAimYaw);
        SetBodyHeading(pxActor, 0.0f);
        xRig.SetYawRange(xCase.fYawRange);
        xRig.SetAimDirectionNow(Direction(xCase.fAimYaw, 0.3f));
        Kelto_Quat xOrientation;
        pxActor->CalculateDesiredOrientation(xOrientation);
        Kelto_Matrix_3x3 xM;
        xOrientation.ToMatrix(xM);
        EXPECT_NEAR(YawOf(xM.GetColumn2()), xCase.fExpectedYaw, 1e-4f);
    }
    // The rig and its services are locals that end with this test, before TearDown deletes the
    // actor, so the actor must let go of them here.
    pxActor->SetFrameServices(nullptr);
}

// Leaving the mode writes the rig's current aim back to it without a blend. This takes an AI actor
// and a real change of mode: asking for follow body again, or leaving it as a player, writes
// nothing.
TEST_F(ClientActorMotionTest, AnAILeavingFollowBodyKeepsTheRigsAimAtOnce)
{
    struct Case
    {
        bool bAI;
        s32 iNewMode;
        // How many times the aim is expected to be written back at once, 0 or 1.
        size_t uWrittenBack;
    };
    const Case axCases[] = {{true, AIMDIRMODE_NONE, 1}, {true, AIMDIRMODE_LIMITED, 1},
                            {true, AIMDIRMODE_FOLLOW_BODY, 0}, {false, AIMDIRMODE_NONE, 0}};
    u32 uGuid = 5746;
    for (const Case& xCase : axCases)
    {
        SCOPED_TRACE(testing::Message() << "AI " << xCase.bAI << " mode " << xCase.iNewMode);
        Actor* pxActor = Make(uGuid++);
        RigDouble xRig;
        xRig.m_xAim = Direction(0.6f, 0.1f);
        pxActor->SetFrameServices(&xRig);
        pxActor->SetActorFlag(Actor::FLAG_AI, xCase.bAI);
        pxActor->SetAimDirectionRequest(AIMDIRREQ_ACTOR, AIMDIRMODE_FOLLOW_BODY);
        // Entering the mode must not write the aim; that makes an entry found later the work of
        // the change that follows.
        EXPECT_TRUE(xRig.m_axAtOnce.empty());
        pxActor->SetAimDirectionRequest(AIMDIRREQ_ACTOR, xCase.iNewMode);
        // An ASSERT, because the element is read right after and must exist.
        ASSERT_EQ(xRig.m_axAtOnce.size(), xCase.uWrittenBack);
        if (xCase.uWrittenBack)
        {
            EXPECT_NEAR(YawOf(xRig.m_axAtOnce[0]), 0.6f, 1e-6f);
        }
        EXPECT_EQ(pxActor->GetActiveAimDirectionMode(), xCase.iNewMode);
        pxActor->SetFrameServices(nullptr);
    }
}

// ---------------------------------------------------------------------------
// Movement state and the current move

TEST_F(ClientActorMotionTest, AMovesMovementStateShowsOverTheActorsOwn)
{
    // The actor has a state of its own and a move may impose another. The getter's argument
    // chooses: false gives what shows, true gives the actor's own.
    Actor* pxActor = Make(5713);
    pxActor->SetMovementState(9);
    EXPECT_EQ(pxActor->GetMovementState(false), 9u) << "no move plays";
    GameMove* pxMove = PlayMove(pxActor, 13, 6);
    EXPECT_EQ(pxActor->GetMovementState(false), 6u);
    EXPECT_EQ(pxActor->GetMovementState(true), 9u);
    // The state is changed on the playing move, so the actor must ask the move each time rather
    // than remember the state from when it started.
    pxMove->m_uState = 4;
    EXPECT_TRUE(pxActor->IsInMovementState4());
    pxMove->m_uState = 0;
    EXPECT_EQ(pxActor->GetMovementState(false), 9u) << "a move imposing none lets the own state show";
}

// Runs one move through many kinds and permission words and checks all the actor's questions about
// it, so that a kind answering to the wrong test is caught too.
TEST_F(ClientActorMotionTest, TheKindTestsAndPermissionsFollowTheCurrentMove)
{
    // The tests share one signature, so pointers to them fit in a table and one loop can call them
    // all.
    typedef bool (Actor::*Test)() const;
    struct KindTest
    {
        const char* szName;
        Test pfnTest;
        std::vector<u32> auKinds;
    };
    // Maps each question to the kinds that should answer yes. All but the stance change have a
    // single kind; that one covers 8, 9 and 10.
    const KindTest axTests[] = {
        {"vault", &Actor::IsPlayingVaultMove, {1}},
        {"mantle", &Actor::IsPlayingMantleOnMove, {2}},
        {"climb", &Actor::IsPlayingClimbUpMove, {3}},
        {"enter cover", &Actor::IsPlayingEnterCoverMove, {4}},
        {"exit cover", &Actor::IsPlayingExitCoverMove, {5}},
        {"stance change", &Actor::IsPlayingStanceChangeMove, {8, 9, 10}},
        {"corner turn", &Actor::IsPlayingCoverCornerTurnMove, {12}},
        {"cover emerge", &Actor::IsPlayingCoverEmergeMove, {13}},
        {"kind 14", &Actor::IsPlayingKind14Move, {14}},
        {"fall", &Actor::IsPlayingFallOrImpactMove, {17}},
        {"mount", &Actor::IsPlayingTurretMountMove, {20}},
        {"dismount", &Actor::IsPlayingTurretDismountMove, {21}},
        {"turret turn", &Actor::IsPlayingTurretTurnMove, {31}},
    };
    Actor* pxActor = Make(5714);
    pxActor->CreateMovementSystem();
    // No move: every permission holds and no kind test answers.
    EXPECT_TRUE(pxActor->IsWeaponUseAllowedByMove());
    EXPECT_TRUE(pxActor->IsStanceChangeAllowedByMove());
    EXPECT_TRUE(pxActor->IsInteractionAllowedByMove());
    EXPECT_TRUE(pxActor->PermitsItemUse());
    for (const KindTest& xTest : axTests)
        EXPECT_FALSE((pxActor->*xTest.pfnTest)()) << xTest.szName;

    GameMove* pxMove = PlayMove(pxActor, 0, 0, 0);
    // Runs past the highest kind in the table and through the gaps, so kinds such as 6, 7 or 33
    // are shown to answer to none of the questions.
    for (u32 uKind = 0; uKind <= 33; ++uKind)
    {
        pxMove->m_uKind = uKind;
        for (const KindTest& xTest : axTests)
        {
            const bool bExpected =
                std::find(xTest.auKinds.begin(), xTest.auKinds.end(), uKind) != xTest.auKinds.end();
            EXPECT_EQ((pxActor->*xTest.pfnTest)(), bExpected) << xTest.szName << " kind " << uKind;
        }
    }

    struct Permission
    {
        u32 uWord;
        bool bWeapon, bStance, bInteraction;
    };
    // Bit 4 of the word allows weapon use, bit 5 a stance change and bit 6 interaction; 0x70 is
    // the three together. With a move playing, a clear bit refuses.
    const Permission axPermissions[] = {
        {0, false, false, false}, {1u << 4, true, false, false}, {1u << 5, false, true, false},
        {1u << 6, false, false, true}, {0x70, true, true, true}};
    for (const Permission& xCase : axPermissions)
    {
        SCOPED_TRACE(xCase.uWord);
        pxMove->m_uPermissions = xCase.uWord;
        EXPECT_EQ(pxActor->IsWeaponUseAllowedByMove(), xCase.bWeapon);
        // Item use goes by the weapon bit and has none of its own.
        EXPECT_EQ(pxActor->PermitsItemUse(), xCase.bWeapon);
        EXPECT_EQ(pxActor->IsStanceChangeAllowedByMove(), xCase.bStance);
        EXPECT_EQ(pxActor->IsInteractionAllowedByMove(), xCase.bInteraction);
    }
}

// The server actor takes the twin's turret unless the twin is still getting onto or off one; the server's
// world asks the twin's move only when the twin's turret is not the one the server already counts.
TEST_F(ClientActorMotionTest, TheServerTakesTheTwinsTurretOnceItsMountOrDismountIsOver)
{
    const u32 TURRET = 9451;
    const u32 NONE = KELTO_GUID_UNREGISTERED;
    // The kind is that of the twin's move, 20 for mounting and 21 for dismounting. The counted
    // turret is the one the server already has, and the last column says whether it takes over the
    // twin's.
    const struct
    {
        const char* szName;
        u32 uKind, uTwinTurret, uCounted;
        bool bTakes;
    } axCases[] = {
        {"seated, no move", 0, TURRET, NONE, true},
        {"still mounting", 20, TURRET, NONE, false},
        {"still dismounting", 21, NONE, TURRET, false},
        {"off the turret", 0, NONE, TURRET, true},
        {"turning the gun", 31, TURRET, NONE, true},
        {"mounting the one counted", 20, TURRET, TURRET, false},
        {"no turret either side", 21, NONE, NONE, false},
    };
    Talmor_ServerActor_World xServer;
    Actor* pxTwin = Make(5716);
    GameMove* pxMove = PlayMove(pxTwin, 0);
    ASSERT_NE(pxMove, nullptr);
    for (const auto& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        pxMove->m_uKind = x.uKind;
        // The second GUID is the one the frame reports. The first stays unregistered throughout,
        // so it cannot be mistaken for the answer.
        pxTwin->SetTurretGuids(NONE, x.uTwinTurret);
        Talmor_ServerActor_TwinFrame xFrame;
        // Filled in before the call, because the world compares the twin's turret with it to
        // decide whether to ask about the move.
        xFrame.m_uCountedTurretGuid = x.uCounted;
        ASSERT_TRUE(xServer.GetTwinFrame(5716, xFrame));
        EXPECT_EQ(xFrame.m_uTurretGuid, x.uTwinTurret);
        EXPECT_EQ(xFrame.m_uCountedTurretGuid, x.uCounted) << "the asker's turret is kept";
        // The server actor's rule, on this answer and on the twin itself.
        const bool bTakes = xFrame.m_uTurretGuid != x.uCounted && !xFrame.m_bTurretMove;
        // Works out the same decision from the twin directly, so the frame, the twin and the table
        // must all agree.
        const bool bTwinMoving = pxTwin->IsPlayingTurretMountMove() || pxTwin->IsPlayingTurretDismountMove();
        EXPECT_EQ(bTakes, x.uTwinTurret != x.uCounted && !bTwinMoving);
        EXPECT_EQ(bTakes, x.bTakes);
    }
}

// The server kills an AI body whose twin was asked to be killed: the twin frame carries the asker.
TEST_F(ClientActorMotionTest, TheTwinFrameCarriesTheTwinsKillRequest)
{
    Talmor_ServerActor_World xServer;
    Actor* pxTwin = Make(5717);
    // Goes from no asker to one and back to none, so a request that has been withdrawn must
    // disappear from the frame too.
    for (const u32 uAsker : {KELTO_GUID_UNREGISTERED, 4242u, KELTO_GUID_UNREGISTERED})
    {
        pxTwin->SetKillRequestGuid(uAsker);
        Talmor_ServerActor_TwinFrame xFrame;
        // Starts with a GUID that is never an expected answer, so a frame that left the field
        // untouched would fail.
        xFrame.m_uKillRequestGuid = 31;
        ASSERT_TRUE(xServer.GetTwinFrame(5717, xFrame));
        EXPECT_EQ(xFrame.m_uKillRequestGuid, uAsker);
    }
}

// These three questions go by the move's hash, not its kind: all the moves here have kind 0. Four
// different hashes count as a vehicle death, and the last row matches nothing.
TEST_F(ClientActorMotionTest, MovesAreKnownByTheirHashes)
{
    struct Case
    {
        u32 uHash;
        bool bStealthKilled, bStealthKill, bVehicleDeath;
    };
    const Case axCases[] = {{0x64B71AEE, true, false, false}, {0xB074560F, false, true, false},
                            {0xE725185A, false, false, true}, {603888430, false, false, true},
                            {543609696, false, false, true},  {0xDEE2EF1F, false, false, true},
                            {0x5700A0FF, false, false, false}};
    // The test's own moves take these identifiers: the factory leaves them out.
    MoveFactory xFactory;
    for (const Case& xCase : axCases)
        xFactory.m_xMissing.insert(xCase.uHash);
    // Must be set before PlayMove, which creates the movement system and with it the set of moves.
    // A hash the factory had made would be found there, and no GameMove would be created.
    Actor::SetMoveFactory(&xFactory);
    for (const Case& xCase : axCases)
    {
        SCOPED_TRACE(xCase.uHash);
        Actor* pxActor = Make(5715);
        // Asked before a movement system exists, the question answers no.
        EXPECT_FALSE(pxActor->IsPlayingVehicleDeathMove());
        PlayMove(pxActor, 0, 0, 0, xCase.uHash);
        EXPECT_EQ(pxActor->IsPlayingStealthKilledMove(), xCase.bStealthKilled);
        EXPECT_EQ(pxActor->IsPlayingStealthKillMove(), xCase.bStealthKill);
        EXPECT_EQ(pxActor->IsPlayingVehicleDeathMove(), xCase.bVehicleDeath);
        // The next pass uses GUID 5715 again, so the actor is deleted here. It is taken off the
        // list first, or TearDown would delete it a second time.
        m_apxActors.pop_back();
        pxActor->PreDestructionShutdown();
        delete pxActor;
    }
}

// A playing move answers first. Without one the move tests answer, provided there are some and the
// actor is in movement state 4. Otherwise the call returns false.
TEST_F(ClientActorMotionTest, TheDesiredVelocityComesFromTheMoveTestsOrTheMove)
{
    Actor* pxActor = Make(5716);
    HandlersDoubleCliententityActorMotion xHandlers;
    pxActor->SetHandlers(&xHandlers);
    // Odd starting values make it visible whether a call wrote its outputs; the failed one leaves
    // iMoving at 7.
    Kelto_Vector_3 xVelocity(9.0f, 9.0f, 9.0f);
    s32 iMoving = 7;
    EXPECT_FALSE(pxActor->GetMoveDesiredVelocity(xVelocity, iMoving)) << "no movement system";
    EXPECT_EQ(iMoving, 7);
    pxActor->CreateMovementSystem();
    EXPECT_FALSE(pxActor->GetMoveDesiredVelocity(xVelocity, iMoving)) << "no move";
    EXPECT_EQ(pxActor->GetCurrentMoveData(), nullptr);

    // In movement state 4 with move tests and no move, the move tests answer.
    xHandlers.m_bMoveTests = true;
    pxActor->SetMovementState(4);
    EXPECT_TRUE(pxActor->GetMoveDesiredVelocity(xVelocity, iMoving));
    EXPECT_EQ(iMoving, 0) << "the move tests' velocity is zero";

    // The move tests are still on and the actor's own state is still 4, so this shows that the
    // move comes before them.
    PlayMove(pxActor, 13);
    EXPECT_TRUE(pxActor->GetMoveDesiredVelocity(xVelocity, iMoving));
    EXPECT_EQ(xVelocity.z, 3.0f);
    EXPECT_EQ(iMoving, 1);
}

// Changing the move speed drives the breathing vocal and stops flinches. The vocal played on
// slowing down depends on how long the run lasted, which is why the second half needs real frames.
TEST_F(ClientActorMotionTest, RunningStartsAndStopsTheBreathingVocals)
{
    // The breathing vocals are the local player's own: a short run (under 3 s) ends with the breathing
    // stopped (type 18, none) rather than the breathing-stop vocal.
    Actor* pxActor = Make(5717);
    pxActor->SetActorFlag(Actor::FLAG_LOCAL_PLAYER, true);
    HandlersDoubleCliententityActorMotion xHandlers;
    pxActor->SetHandlers(&xHandlers);
    struct Step
    {
        s32 iSpeed;
        u32 uVocal;
        u32 uFlinchStops;
        s32 iPrev;
    };
    // Type 12 plays at speeds 2 and 3. Flinches are stopped on a change to a speed other than 0,
    // so the counter rises on the first three steps and on 3 to 1, but not on 1 to 0. The repeated
    // 3 changes nothing, and the previous speed stays 2.
    const Step axSteps[] = {
        {1, 18, 1, 0}, {2, 12, 2, 1}, {3, 12, 3, 2}, {3, 12, 3, 2}, {1, 18, 4, 3}, {0, 18, 4, 1},
    };
    for (const Step& xStep : axSteps)
    {
        SCOPED_TRACE(xStep.iSpeed);
        pxActor->SetMoveSpeed(xStep.iSpeed);
        EXPECT_EQ(pxActor->GetCurrentVocalType(), xStep.uVocal);
        EXPECT_EQ(xHandlers.m_uFlinchStops, xStep.uFlinchStops);
        EXPECT_EQ(pxActor->GetMoveSpeed(), xStep.iSpeed);
        EXPECT_EQ(pxActor->GetPrevMoveSpeed(), xStep.iPrev);
    }

    // After a run of more than 3 s, slowing from 2 to 1 plays the breathing stop.
    pxActor->SetMoveSpeed(1);
    FrameOf(0.1f);
    pxActor->SetMoveSpeed(2);
    EXPECT_EQ(pxActor->GetCurrentVocalType(), 12u);
    // 35 frames of 0.1 s make 3.5 s, past the 3 s mark. The vocals are updated after each frame so
    // that the running time can add up.
    for (int i = 0; i < 35; ++i)
    {
        FrameOf(0.1f);
        pxActor->UpdateVocals();
    }
    pxActor->SetMoveSpeed(1);
    EXPECT_EQ(pxActor->GetCurrentVocalType(), 13u);
}

TEST_F(ClientActorMotionTest, DestroyingTheMovementSystemStopsTheMoveAndClearsBit9)
{
    Actor* pxActor = Make(5718);
    PlayMove(pxActor, 13);
    // Two flags are set so that clearing more than the one that belongs to the movement system
    // would be noticed.
    pxActor->SetActorFlag(Actor::FLAG_RAGDOLLED_BY_ANIMATION | Actor::FLAG_SCOPED, true);
    pxActor->DestroyMovementSystem();
    EXPECT_EQ(pxActor->GetMovementSystem(), nullptr);
    // The question must still work once the system is gone, and answer no.
    EXPECT_FALSE(pxActor->IsPlayingMove());
    EXPECT_EQ(pxActor->GetActorFlags() & Actor::FLAG_RAGDOLLED_BY_ANIMATION, 0u);
    EXPECT_TRUE(pxActor->IsScoped()) << "only bit 9 is cleared";
}

// The conditions are switched on one at a time and off again before the next, so each refusal can
// be put down to a single cause.
TEST_F(ClientActorMotionTest, IdleAnimationsWaitForMovesCarryingAndTurrets)
{
    Actor* pxActor = Make(5719);
    EXPECT_TRUE(pxActor->CanPlayIdleAnimation());
    GameMove* pxMove = PlayMove(pxActor, 13, 0, 0);
    EXPECT_FALSE(pxActor->CanPlayIdleAnimation());
    // Bit 10 of the move's permissions lets idle animations play over it. It stays set from here
    // on, so the refusals that follow come from carrying, being carried and the turret.
    pxMove->m_uPermissions = 1u << 10;
    EXPECT_TRUE(pxActor->CanPlayIdleAnimation());
    pxActor->SetCarryingBody(true);
    EXPECT_FALSE(pxActor->CanPlayIdleAnimation());
    pxActor->SetCarryingBody(false);
    pxActor->SetCarriedState(TALMOR_ACTORCARRIED_CARRIED);
    EXPECT_FALSE(pxActor->CanPlayIdleAnimation());
    pxActor->SetCarriedState(TALMOR_ACTORCARRIED_NONE);
    pxActor->SetTurretGuids(7001, 7001);
    EXPECT_FALSE(pxActor->CanPlayIdleAnimation());
}

// ---------------------------------------------------------------------------
// Setting the movement state

TEST_F(ClientActorMotionTest, InCoverCrouchesAStandingActorWithoutATransitionAndFollowsTheBody)
{
    // The doubles are ready to start a transition, so its absence below is the actor's choice for
    // this state and not a lack of move tests.
    Actor* pxActor = Make(5720);
    HandlersDoubleCliententityActorMotion xHandlers;
    xHandlers.m_bMoveTests = true;
    xHandlers.m_bStartsTransition = true;
    pxActor->SetHandlers(&xHandlers);
    ASSERT_TRUE(pxActor->IsStanding());
    // State 11 makes the actor crouch at once: the new stance is crouching, the previous one
    // standing, and the move tests are told nothing.
    pxActor->SetMovementState(11);
    EXPECT_TRUE(pxActor->IsCrouching());
    EXPECT_TRUE(pxActor->WasStanding());
    EXPECT_TRUE(pxActor->IsStanceTransitionDone()) << "no transition move";
    EXPECT_TRUE(xHandlers.m_auTestStances.empty());
    EXPECT_EQ(pxActor->GetActiveAimDirectionMode(), AIMDIRMODE_FOLLOW_BODY);
    EXPECT_EQ(pxActor->GetOwnMovementState(), 11u);

    // Emerging releases the actor's aim; back in cover from an emerge follows the body again.
    struct Step
    {
        u32 uState;
        s32 iMode;
    };
    // The order matters, since state 2 keeps the mode it finds: after 1 it still follows the body,
    // but after 0 it has no request.
    const Step axSteps[] = {{5, AIMDIRMODE_NONE}, {1, AIMDIRMODE_FOLLOW_BODY}, {2, AIMDIRMODE_FOLLOW_BODY},
                            {0, AIMDIRMODE_NONE}, {2, AIMDIRMODE_NONE}, {9, AIMDIRMODE_NONE}};
    for (const Step& xStep : axSteps)
    {
        SCOPED_TRACE(xStep.uState);
        pxActor->SetMovementState(xStep.uState);
        EXPECT_EQ(pxActor->GetActiveAimDirectionMode(), xStep.iMode);
    }
}

// One trigger answers to leaving state 0 and the other to returning to it. A change between two
// other states belongs to neither.
TEST_F(ClientActorMotionTest, TheLocalPlayersMovementStateFiresTheLevelsActionTriggersOnce)
{
    // The triggers are server entities, so the server is started before they are made.
    ASSERT_TRUE(StartServer(false));
    auto MakeTrigger = [](u32 uGuid, u32 uHash) {
        Kelto_ServerEntity_ActionTrigger* pxTrigger =
            static_cast<Kelto_ServerEntity_ActionTrigger*>(Kelto_ServerEntity_ActionTrigger::Create(uGuid));
        pxTrigger->SetActionHash(uHash);
        pxTrigger->SetActive(true);
        return pxTrigger;
    };
    Kelto_ServerEntity_ActionTrigger* pxToNone = MakeTrigger(5721, 237663695);
    Kelto_ServerEntity_ActionTrigger* pxFromNone = MakeTrigger(5722, 1834197335);
    ASSERT_TRUE(pxToNone->IsActive());

    Actor* pxActor = Make(5723);
    pxActor->SetMovementState(9);
    EXPECT_FALSE(pxFromNone->IsPending()) << "only the local player's actor fires them";
    // Back to 0 while the actor is not yet the local player, so the next change starts from no
    // state and this step fires nothing.
    pxActor->SetMovementState(0);

    pxActor->SetActorFlag(Actor::FLAG_LOCAL_PLAYER, true);
    pxActor->SetMovementState(9);
    EXPECT_TRUE(pxFromNone->IsPending());
    EXPECT_FALSE(pxToNone->IsPending());
    // The update uses up the pending action. Without it the check after the next changes could not
    // tell a new firing from the old one.
    pxFromNone->Update();
    EXPECT_FALSE(pxFromNone->IsPending());
    pxActor->SetMovementState(9);
    pxActor->SetMovementState(11);
    EXPECT_FALSE(pxFromNone->IsPending()) << "the same state, and a change between two others, fire nothing";
    pxActor->SetMovementState(0);
    EXPECT_TRUE(pxToNone->IsPending());
}

// ---------------------------------------------------------------------------
// Stance

void AddIncapacitatedAimBlueprint(f32 fUp, f32 fDown, f32 fLeft, f32 fRight)
{
    // Puts a blueprint with the four aim limits, in degrees, where the actor looks for them on
    // incapacitation. It has to run before the stance change, and after a reset that removed any
    // earlier type.
    Kelto_Blueprint_Type* pxType = Kelto_Blueprint_System::CreateType(Actor::uBLUEPRINT_TYPE_PLAYER, 1);
    ASSERT_NE(pxType, nullptr);
    Kelto_Blueprint* pxBlueprint = new Kelto_Blueprint;
    pxBlueprint->SetHashes(0x786E82C3, 0);
    // The order here is up, down, left, right, while the expected values in the test are listed
    // left, right, up, down.
    const std::pair<u32, f32> axValues[] = {{3739, fUp}, {3089570, fDown}, {3317767, fLeft}, {108511772, fRight}};
    // Room for the four records is made before they are added.
    pxBlueprint->GetParameterTable().Preallocate(4);
    for (const auto& xValue : axValues)
    {
        Kelto_Blueprint_Parameter xRecord;
        xRecord.m_uHashID = xValue.first;
        xRecord.m_xValue.SetFloat(xValue.second);
        pxBlueprint->GetParameterTable().Add(xRecord);
    }
    pxType->GetBlueprints().Insert(0x786E82C3, pxBlueprint);
}

// On incapacitation the actor limits its aim around the body's heading, with limits from the
// blueprint or, without one, from built-in values. It also gives up its movement state and tells
// the physics handler.
TEST_F(ClientActorMotionTest, IncapacitationRestrictsTheAimAroundTheBodyAndClearsTheMovementState)
{
    struct Case
    {
        bool bBlueprint;
        f32 afDegrees[4]; // left, right, up, down
    };
    // Without a blueprint the limits are 165, 180, 45 and 45 degrees and the lack is reported.
    // With it they are the blueprint's 20, 30, 10 and 5.
    const Case axCases[] = {{false, {165.0f, 180.0f, 45.0f, 45.0f}}, {true, {20.0f, 30.0f, 10.0f, 5.0f}}};
    for (const Case& xCase : axCases)
    {
        SCOPED_TRACE(xCase.bBlueprint);
        // The blueprints are global, so each pass starts from an empty system and adds its own if
        // it needs one.
        Kelto_Blueprint_System::Reset();
        if (xCase.bBlueprint)
            AddIncapacitatedAimBlueprint(10.0f, 5.0f, 20.0f, 30.0f);
        Actor* pxActor = Make(xCase.bBlueprint ? 5725 : 5724);
        SetBodyHeading(pxActor, -0.6f);
        // A state other than 0, so that the clearing can be seen afterwards.
        pxActor->SetMovementState(9);
        Kelto_TestAssertCapture xAsserts;
        pxActor->ChangeStance(TALMOR_ACTORSTANCE_INCAPACITATED, true);
        EXPECT_EQ(xAsserts.Has("could not get incapacitated aiming restriction blueprint"), !xCase.bBlueprint);
        EXPECT_TRUE(pxActor->IsIncapacitated());
        EXPECT_EQ(pxActor->GetOwnMovementState(), 0u);
        EXPECT_EQ(pxActor->GetActiveAimDirectionMode(), AIMDIRMODE_LIMITED);
        for (u32 eLimit = 0; eLimit < 4; ++eLimit)
            EXPECT_NEAR(pxActor->GetAimLimit(eLimit), xCase.afDegrees[eLimit] * DEG, 1e-5f) << eLimit;
        Kelto_AVector3 xRequested;
        pxActor->GetAimRequestDirection(xRequested);
        EXPECT_NEAR(YawOf(Kelto_Vector_3(xRequested.x, xRequested.y, xRequested.z)), -0.6f, 1e-5f);
        // The cast is valid because BodyServices creates no other kind of handler.
        BodyHandler* pxHandler = static_cast<BodyHandler*>(pxActor->GetPhysicsObjectHandler());
        EXPECT_EQ(pxHandler->m_auStances, std::vector<u32>{TALMOR_ACTORSTANCE_INCAPACITATED});
    }
}

// Both calls must leave before any side effect. Going on would replace the previous stance and
// release the aim limits that incapacitation put in place.
TEST_F(ClientActorMotionTest, AStanceChangeToTheSameStanceOrAnInvalidOneChangesNothing)
{
    Actor* pxActor = Make(5726);
    pxActor->ChangeStance(TALMOR_ACTORSTANCE_INCAPACITATED, true);
    ASSERT_EQ(pxActor->GetActiveAimDirectionMode(), AIMDIRMODE_LIMITED);
    pxActor->ChangeStance(TALMOR_ACTORSTANCE_INCAPACITATED, false);
    EXPECT_EQ(pxActor->GetActiveAimDirectionMode(), AIMDIRMODE_LIMITED) << "not even the aim release";
    EXPECT_TRUE(pxActor->WasStanding());

    Kelto_TestAssertCapture xAsserts;
    pxActor->ChangeStance(TALMOR_ACTORSTANCE_NONE, false);
    EXPECT_TRUE(xAsserts.Has("Invalid stance to change to"));
    EXPECT_TRUE(pxActor->IsIncapacitated());
    EXPECT_TRUE(pxActor->WasStanding());
    EXPECT_EQ(pxActor->GetActiveAimDirectionMode(), AIMDIRMODE_LIMITED) << "the aim restriction holds";

    // Leaving incapacitation releases the actor's aim.
    pxActor->ChangeStance(TALMOR_ACTORSTANCE_PRONE, true);
    EXPECT_EQ(pxActor->GetActiveAimDirectionMode(), AIMDIRMODE_NONE);
    EXPECT_TRUE(pxActor->IsProne());
    EXPECT_TRUE(pxActor->WasIncapacitated());
}

// With the argument true the getter gives the stance to show, with false the one the actor has
// changed to. The two differ while a transition runs.
TEST_F(ClientActorMotionTest, TheShownStanceIsThePreviousOneUntilTheTransitionIsDone)
{
    Actor* pxActor = Make(5727);
    HandlersDoubleCliententityActorMotion xHandlers;
    xHandlers.m_bMoveTests = true;
    xHandlers.m_bStartsTransition = true;
    pxActor->SetHandlers(&xHandlers);
    // The second argument says whether to skip the transition. Here it is played, so the move
    // tests are reset and given the new stance.
    pxActor->ChangeStance(TALMOR_ACTORSTANCE_CROUCHING, false);
    EXPECT_EQ(xHandlers.m_uResets, 1u);
    EXPECT_EQ(xHandlers.m_auTestStances, std::vector<u32>{TALMOR_ACTORSTANCE_CROUCHING});
    EXPECT_FALSE(pxActor->IsStanceTransitionDone());
    EXPECT_EQ(pxActor->GetStance(true), static_cast<u32>(TALMOR_ACTORSTANCE_STANDING));
    EXPECT_EQ(pxActor->GetStance(false), static_cast<u32>(TALMOR_ACTORSTANCE_CROUCHING));
    pxActor->SetStanceTransitionDone(true);
    EXPECT_EQ(pxActor->GetStance(true), static_cast<u32>(TALMOR_ACTORSTANCE_CROUCHING));

    // With the stance's transition already pending, the move tests are not reset.
    xHandlers.m_uPendingKind = 8;
    // Kind 8 is the transition to prone, so with it pending the actor does not ask the move tests
    // again, and both the reset count and the stance list stay as they were.
    pxActor->ChangeStance(TALMOR_ACTORSTANCE_PRONE, false);
    EXPECT_EQ(xHandlers.m_uResets, 1u);
    EXPECT_EQ(xHandlers.m_auTestStances.size(), 1u);
    // Another stance's pending transition does not count; skipping the transition leaves the tests alone.
    pxActor->ChangeStance(TALMOR_ACTORSTANCE_STANDING, false);
    EXPECT_EQ(xHandlers.m_uResets, 2u);
    pxActor->ChangeStance(TALMOR_ACTORSTANCE_CROUCHING, true);
    EXPECT_EQ(xHandlers.m_uResets, 2u);
    // A dead actor's stance changes without its transition.
    pxActor->SetHealth(0.0f, 0.0f);
    pxActor->ChangeStance(TALMOR_ACTORSTANCE_STANDING, false);
    EXPECT_EQ(xHandlers.m_uResets, 2u);
    EXPECT_TRUE(pxActor->IsStanding());
}

// Falling and being on a turret refuse both toggles before the move tests are asked. The actor
// only shows a refusal code, which depends on the toggle and the stance it starts from.
TEST_F(ClientActorMotionTest, StanceTogglesAreRefusedWhileFallingOrOnATurret)
{
    struct Case
    {
        bool bFalling;
        bool bTurret;
        Talmor_ActorStance eStance;
        bool bCrouchAllowed;
        u32 uCrouchRefusal;
        bool bProneAllowed;
        u32 uProneRefusal;
    };
    // A refused crouch toggle shows 0 when it would crouch and 2 when it would stand. A refused
    // prone toggle shows 1 from standing or crouching and 2 from prone. 99 is no code: it marks
    // the case where nothing is refused.
    const Case axCases[] = {
        {true, false, TALMOR_ACTORSTANCE_STANDING, false, 0, false, 1},
        {false, true, TALMOR_ACTORSTANCE_CROUCHING, false, 2, false, 1},
        {true, false, TALMOR_ACTORSTANCE_PRONE, false, 0, false, 2},
        {false, false, TALMOR_ACTORSTANCE_STANDING, true, 99, true, 99},
    };
    for (const Case& xCase : axCases)
    {
        SCOPED_TRACE(testing::Message() << "falling " << xCase.bFalling << " turret " << xCase.bTurret << " stance "
                                        << xCase.eStance);
        Actor* pxActor = Make(5728);
        HandlersDoubleCliententityActorMotion xHandlers;
        xHandlers.m_bMoveTests = true;
        pxActor->SetHandlers(&xHandlers);
        pxActor->ChangeStance(xCase.eStance, true);
        pxActor->SetFalling(xCase.bFalling);
        if (xCase.bTurret)
            pxActor->SetTurretGuids(7001, 7001);
        EXPECT_EQ(pxActor->RequestCrouchToggle(), xCase.bCrouchAllowed);
        EXPECT_EQ(pxActor->RequestProneToggle(), xCase.bProneAllowed);
        if (xCase.uCrouchRefusal != 99)
            EXPECT_EQ(xHandlers.m_auRefusals, (std::vector<u32>{xCase.uCrouchRefusal, xCase.uProneRefusal}));
        else
            EXPECT_TRUE(xHandlers.m_auRefusals.empty());
        // An empty request list proves that the refusal came before the move tests; in the allowed
        // case there must be requests.
        EXPECT_EQ(xHandlers.m_axRequests.empty(), !xCase.bCrouchAllowed);
        pxActor->SetHandlers(nullptr);
        // GUID 5728 is used again in the next pass, so the actor leaves the fixture's list and is
        // deleted here.
        m_apxActors.pop_back();
        pxActor->PreDestructionShutdown();
        delete pxActor;
    }
}

// When neither falling nor a turret stands in the way, the move tests decide. The actor passes
// them the stance it is in and the one it wants, and shows a refusal code if they say no.
TEST_F(ClientActorMotionTest, TheToggleAsksTheMoveTestsForTheTransitionAndShowsTheirRefusal)
{
    Actor* pxActor = Make(5729);
    HandlersDoubleCliententityActorMotion xHandlers;
    xHandlers.m_bMoveTests = true;
    pxActor->SetHandlers(&xHandlers);
    struct Case
    {
        Talmor_ActorStance eStance;
        bool bCrouch; // else prone
        u32 uTo;
        u32 uRefusal;
    };
    // The crouch toggle goes to crouching, or to standing when already crouching. The prone toggle
    // goes to prone, and from prone up to crouching rather than to standing.
    const Case axCases[] = {
        {TALMOR_ACTORSTANCE_PRONE, true, TALMOR_ACTORSTANCE_CROUCHING, 0},
        {TALMOR_ACTORSTANCE_CROUCHING, true, TALMOR_ACTORSTANCE_STANDING, 2},
        {TALMOR_ACTORSTANCE_STANDING, true, TALMOR_ACTORSTANCE_CROUCHING, 0},
        {TALMOR_ACTORSTANCE_PRONE, false, TALMOR_ACTORSTANCE_CROUCHING, 2},
        {TALMOR_ACTORSTANCE_STANDING, false, TALMOR_ACTORSTANCE_PRONE, 1},
    };
    // Refusing every transition leaves the actor's stance alone and makes the refusal code appear
    // after the request.
    xHandlers.m_bAllowTransition = false;
    for (const Case& xCase : axCases)
    {
        SCOPED_TRACE(testing::Message() << xCase.eStance << (xCase.bCrouch ? " crouch" : " prone"));
        pxActor->ChangeStance(xCase.eStance, true);
        // Cleared for each case, so the checks below see one request and one code.
        xHandlers.m_axRequests.clear();
        xHandlers.m_auRefusals.clear();
        EXPECT_FALSE(xCase.bCrouch ? pxActor->RequestCrouchToggle() : pxActor->RequestProneToggle());
        ASSERT_EQ(xHandlers.m_axRequests.size(), 1u);
        EXPECT_EQ(xHandlers.m_axRequests[0].first, static_cast<u32>(xCase.eStance));
        EXPECT_EQ(xHandlers.m_axRequests[0].second, xCase.uTo);
        EXPECT_EQ(xHandlers.m_auRefusals, std::vector<u32>{xCase.uRefusal});
    }
    // A prone transition under way refuses the prone toggle outright.
    pxActor->SetTransitionStance(TALMOR_ACTORSTANCE_PRONE);
    // Transitions are allowed again, so the refusal of the prone toggle can only come from the
    // transition stance. The crouch toggle is not affected by it.
    xHandlers.m_bAllowTransition = true;
    EXPECT_FALSE(pxActor->RequestProneToggle());
    EXPECT_TRUE(pxActor->RequestCrouchToggle());
}

// ---------------------------------------------------------------------------
// Carrying, resuscitation and turrets

TEST_F(ClientActorMotionTest, DroppingABodyClearsTheCarrierEvenWhenTheBodyIsGone)
{
    Actor* pxCarrier = Make(5730);
    pxCarrier->SetCarryingBody(true);
    // No actor has GUID 5799, so the carrier has to clean up its own side without a body to talk
    // to.
    pxCarrier->SetCarriedBodyGuid(5799);
    pxCarrier->DropCarriedBody();
    EXPECT_FALSE(pxCarrier->IsCarryingBody());
    EXPECT_EQ(pxCarrier->GetCarriedBodyGuid(), KELTO_GUID_UNREGISTERED);

    // A body that exists stops its move and is no longer carried.
    Actor* pxBody = Make(5731);
    // The body plays a move so that the drop can be seen to stop it.
    PlayMove(pxBody, 26);
    pxBody->SetCarrierGuid(5730);
    pxBody->SetCarriedState(TALMOR_ACTORCARRIED_CARRIED);
    pxCarrier->SetCarryingBody(true);
    pxCarrier->SetCarriedBodyGuid(5731);
    pxCarrier->DropCarriedBody();
    EXPECT_FALSE(pxBody->IsPlayingMove());
    EXPECT_EQ(pxBody->GetCarrierGuid(), KELTO_GUID_UNREGISTERED);
    EXPECT_EQ(pxBody->GetCarriedState(), TALMOR_ACTORCARRIED_NONE);
    EXPECT_FALSE(pxCarrier->IsCarryingBody());

    // Incapacitation drops what the actor carries.
    pxCarrier->SetCarryingBody(true);
    pxCarrier->SetCarriedBodyGuid(5731);
    // No drop is asked for here; the stance change alone must make the carrier let go.
    pxCarrier->ChangeStance(TALMOR_ACTORSTANCE_INCAPACITATED, true);
    EXPECT_FALSE(pxCarrier->IsCarryingBody());
}

// A dead body goes through the carried states one after the other. None of them may be refused or
// replaced because of its health, nor put it among the ragdolls.
TEST_F(ClientActorMotionTest, ADeadCarriedBodyKeepsItsCarriedState)
{
    Actor* pxCarrier = Make(5732);
    Actor* pxBody = Make(5733);
    pxBody->SetHealth(0.0f, 0.0f);
    pxBody->SetCarrierGuid(pxCarrier->GetGuid());
    for (u32 eState : {TALMOR_ACTORCARRIED_GRABBED, TALMOR_ACTORCARRIED_PICKEDUP, TALMOR_ACTORCARRIED_CARRIED,
                       TALMOR_ACTORCARRIED_DROPPED, TALMOR_ACTORCARRIED_NONE})
    {
        pxBody->SetCarriedState(eState);
        EXPECT_EQ(pxBody->GetCarriedState(), eState);
        EXPECT_FALSE(Actor::IsInRagdollList(pxBody)) << "stays an animated body";
    }
}

// Only the change from not resuscitating to resuscitating starts the move and sets the time to 10
// seconds; asking again while it runs does neither.
TEST_F(ClientActorMotionTest, AResuscitationStartsItsMoveOnceAndRestartsTheTime)
{
    ASSERT_TRUE(StartServer(false));
    Actor* pxActor = Make(5734);
    MoveFactory xFactory;
    // The test's own resuscitation-start move below stands in for the set's.
    xFactory.m_xMissing.insert(0x514A0B6F);
    // The factory is set before the movement system is created, because creating the system makes
    // the move set. With this hash left out, the test's own move can take its place.
    Actor::SetMoveFactory(&xFactory);
    pxActor->CreateMovementSystem();
    // A resuscitation-start move of the actor's own, registered under its hash.
    GameMove* pxStart = new GameMove(pxActor->GetMovementSystem(), 0x514A0B6F, 19);
    (void)pxStart;
    pxActor->SetResuscitating(true);
    EXPECT_TRUE(pxActor->IsResuscitating());
    EXPECT_FLOAT_EQ(pxActor->GetResuscitationTimeLeft(), 10.0f);
    ASSERT_TRUE(pxActor->IsPlayingMove());
    EXPECT_EQ(pxActor->GetMovementSystem()->GetCurrentMove()->GetHash(), 0x514A0B6Fu);

    // The move is stopped first, so that a second start, if there were one, would show as a
    // playing move.
    pxActor->GetMovementSystem()->StopCurrentMove(true, true);
    pxActor->SetResuscitating(true);
    EXPECT_FALSE(pxActor->IsPlayingMove()) << "a running resuscitation sends nothing";
    pxActor->SetResuscitating(false);
    EXPECT_FALSE(pxActor->IsResuscitating());
}

// SetTurretGuids takes the turret's GUID and then the mounted turret's. A release clears both when
// the actor is seated, and needs a playing mount move when only the first is set.
TEST_F(ClientActorMotionTest, ReleasingATurretPutsItsWeaponAwayAndClearsItsUser)
{
    Actor* pxActor = Make(5735);
    RigDouble xRig;
    pxActor->SetFrameServices(&xRig);
    pxActor->SetTurretGuids(7001, 7001);
    ASSERT_TRUE(pxActor->IsOnTurret());
    pxActor->ReleaseTurret();
    EXPECT_EQ(m_xTurret.m_uUserCleared, 1u);
    EXPECT_EQ(xRig.m_uTurretPosesLeft, 1u) << "the rig leaves its turret pose";
    pxActor->SetFrameServices(nullptr);
    EXPECT_EQ(pxActor->GetTurretGuid(), KELTO_GUID_UNREGISTERED);
    EXPECT_EQ(pxActor->GetMountedTurretGuid(), KELTO_GUID_UNREGISTERED);

    // While mounting, only the turret being mounted is let go.
    pxActor->SetTurretGuids(7001, KELTO_GUID_UNREGISTERED);
    pxActor->ReleaseTurret();
    // With no mounted turret and no mount move the release does nothing, and the GUID stays.
    EXPECT_EQ(pxActor->GetTurretGuid(), 7001u) << "no mount move plays";
    PlayMove(pxActor, 20);
    pxActor->ReleaseTurret();
    // The second count is from this release; the one before it, without a move, added nothing.
    EXPECT_EQ(m_xTurret.m_uUserCleared, 2u);
    EXPECT_EQ(pxActor->GetTurretGuid(), KELTO_GUID_UNREGISTERED);
}

// ---------------------------------------------------------------------------
// Inventory, move set and rays

TEST_F(ClientActorMotionTest, OnATurretTheCurrentWeaponIsTheTurrets)
{
    Actor* pxActor = Make(5736);
    // The inventory is made by hand; a second call is reported and keeps the first one, so
    // pointers to it stay valid.
    pxActor->CreateInventorySystem();
    Talmor_Inventory_System* pxInventory = pxActor->GetInventorySystem();
    ASSERT_NE(pxInventory, nullptr);
    {
        Kelto_TestAssertCapture xAsserts;
        pxActor->CreateInventorySystem();
        EXPECT_TRUE(xAsserts.Has("Inventory-system already exists for this client-side actor."));
        EXPECT_EQ(pxActor->GetInventorySystem(), pxInventory);
    }
    // Groups and items join their owner as they are made.
    Talmor_Inventory_Group* pxGroup = new Talmor_Inventory_Group(pxInventory, Talmor_Inventory_System::uGROUP_WEAPON, 0);
    PlainItemCliententityActorMotion* pxOwn = new PlainItemCliententityActorMotion(pxGroup, 0x57000001);
    // An item being in the group does not make it current; the weapon is chosen here before the
    // actor is asked for it.
    ASSERT_TRUE(pxGroup->SetCurrentItem(0x57000001, true, false, false));
    EXPECT_EQ(pxActor->GetCurrentWeapon(), pxOwn);
    EXPECT_EQ(pxActor->GetWeaponItem(0x57000001), pxOwn);
    EXPECT_EQ(pxActor->GetCurrentItem(), nullptr) << "no items group";

    // This weapon belongs to no group. The actor can only get it through the turret, so finding it
    // proves that the turret is asked before the inventory.
    PlainItemCliententityActorMotion xTurretWeapon(nullptr, 0x57000002);
    m_xTurret.m_pxWeapon = &xTurretWeapon;
    pxActor->SetTurretGuids(7001, 7001);
    EXPECT_EQ(pxActor->GetCurrentWeapon(), &xTurretWeapon);
    EXPECT_EQ(pxActor->GetAimWeapon(), &xTurretWeapon);
    // The weapon is a local that ends with this test, while the turret lives on in the fixture
    // until after TearDown, so the pointer is taken back.
    m_xTurret.m_pxWeapon = nullptr;
}

// Two ways lead to yes: a weapons group with nothing under way, even if its weapons are empty, or
// a weapon in it that still has a quantity.
TEST_F(ClientActorMotionTest, AUsableWeaponIsASettledGroupOrAWeaponReadyToUse)
{
    Actor* pxActor = Make(5752);
    EXPECT_FALSE(pxActor->HasUsableWeapon()) << "no inventory";
    pxActor->CreateInventorySystem();
    EXPECT_FALSE(pxActor->HasUsableWeapon()) << "no weapons group";
    Talmor_Inventory_Group* pxGroup =
        new Talmor_Inventory_Group(pxActor->GetInventorySystem(), Talmor_Inventory_System::uGROUP_WEAPON, 0);
    PlainItemCliententityActorMotion* pxFirst = new PlainItemCliententityActorMotion(pxGroup, 0x57000030);
    PlainItemCliententityActorMotion* pxSecond = new PlainItemCliententityActorMotion(pxGroup, 0x57000031);
    // Taking away the single unit empties both weapons, so that the later answer can depend on the
    // group's state alone.
    pxFirst->RemoveQuantity(1);
    pxSecond->RemoveQuantity(1);
    EXPECT_TRUE(pxActor->HasUsableWeapon()) << "a group with nothing under way";
    pxGroup->SetState(Talmor_Inventory_Group::GROUP_SWITCHING);
    // SetState only asks for the change; the update carries it out. The ASSERT after it makes sure
    // the group really is switching.
    pxGroup->Update();
    ASSERT_EQ(pxGroup->GetState(), static_cast<u32>(Talmor_Inventory_Group::GROUP_SWITCHING));
    EXPECT_FALSE(pxActor->HasUsableWeapon()) << "switching, and every weapon empty";
    // One unit in one weapon is enough, even though the group is still switching and that weapon
    // was never made current.
    pxSecond->AddQuantity(1);
    EXPECT_TRUE(pxActor->HasUsableWeapon());
}

// Busy can come from the group, by a change that is pending or under way, or from a weapon that is
// itself changing state. Without an inventory or a weapons group the answer is no.
TEST_F(ClientActorMotionTest, TheWeaponsGroupIsBusyWhileSwitchingOrWhileAWeaponIsDrawnOrPutAway)
{
    Actor* pxActor = Make(5753);
    EXPECT_FALSE(pxActor->WeaponsGroupTest()) << "no inventory";
    pxActor->CreateInventorySystem();
    EXPECT_FALSE(pxActor->WeaponsGroupTest()) << "no weapons group";
    Talmor_Inventory_Group* pxGroup =
        new Talmor_Inventory_Group(pxActor->GetInventorySystem(), Talmor_Inventory_System::uGROUP_WEAPON, 0);
    new PlainItemCliententityActorMotion(pxGroup, 0x57000040);
    EXPECT_FALSE(pxActor->WeaponsGroupTest()) << "a group at rest with nothing asked for";
    pxGroup->SetState(Talmor_Inventory_Group::GROUP_SWITCHING);
    // Busy already before the update, so there is no moment between asking for a switch and its
    // start in which the group looks free.
    EXPECT_TRUE(pxActor->WeaponsGroupTest()) << "a change of state pending";
    pxGroup->Update();
    ASSERT_EQ(pxGroup->GetState(), static_cast<u32>(Talmor_Inventory_Group::GROUP_SWITCHING));
    EXPECT_TRUE(pxActor->WeaponsGroupTest()) << "switching";

    // A group at rest whose weapon is still being drawn.
    Actor* pxDrawing = Make(5754);
    pxDrawing->CreateInventorySystem();
    Talmor_Inventory_Group* pxOther =
        new Talmor_Inventory_Group(pxDrawing->GetInventorySystem(), Talmor_Inventory_System::uGROUP_WEAPON, 0);
    DrawnItemCliententityActorMotion* pxWeapon = new DrawnItemCliententityActorMotion(pxOther, 0x57000041);
    EXPECT_FALSE(pxDrawing->WeaponsGroupTest()) << "at rest, the weapon put away";
    ASSERT_TRUE(pxWeapon->Activate(false, 0));
    pxWeapon->Update();
    ASSERT_EQ(pxWeapon->GetCurrentState(), static_cast<u32>(Talmor_Inventory_Item::ACTIVATING));
    // The group itself is at rest, so the busy answer that follows can only come from the weapon's
    // state.
    ASSERT_TRUE(pxOther->IsSettled());
    EXPECT_TRUE(pxDrawing->WeaponsGroupTest()) << "at rest, the weapon being drawn";
}

// Creating the movement system asks the factory for the classes of the set in a fixed order and
// then links moves to their successors by hash. A class the factory cannot make is left out, and a
// link to it is refused with a report.
TEST_F(ClientActorMotionTest, TheMoveSetIsMadeInOrderAndChained)
{
    const u32 IDLE = Kelto_GetHashID("Talmor_Move_TankCommanderIdle");
    const u32 EMERGE = Kelto_GetHashID("Talmor_Move_TankCommanderEmerge");
    const u32 EMERGED_IDLE = Kelto_GetHashID("Talmor_Move_TankCommanderEmergedIdle");
    const u32 UNEMERGE = Kelto_GetHashID("Talmor_Move_TankCommanderUnemerge");
    // The fall keeps the identifier its data was authored with.
    const u32 FALL = Talmor_GetMoveID("Talmor_Move_Fall");
    const u32 IMPACT = Kelto_GetHashID("Talmor_Move_Impact");
    MoveFactory xFactory;
    // Left out to show both effects of a missing class: one move fewer, and a fall without its
    // successor.
    xFactory.m_xMissing.insert(IMPACT);
    Actor::SetMoveFactory(&xFactory);
    Actor* pxActor = Make(5737);
    Kelto_TestAssertCapture xAsserts;
    ASSERT_TRUE(pxActor->CreateMovementSystem());
    ASSERT_NE(pxActor->GetTalmorMovementSystem(), nullptr);

    // Every class of the set was asked for, in creation order; the missing one was skipped.
    ASSERT_EQ(Actor::GetNumMoveSetClasses(), 64u);
    std::vector<u32> auExpected;
    // Rebuilds the expected list from the class table itself, so the order is checked without
    // writing out 64 names.
    for (u32 u = 0; u < Actor::GetNumMoveSetClasses(); ++u)
        if (Actor::GetMoveSetClassHash(u) != IMPACT)
            auExpected.push_back(Actor::GetMoveSetClassHash(u));
    EXPECT_EQ(xFactory.m_auMade, auExpected);
    EXPECT_EQ(Actor::GetMoveSetClassHash(0), Kelto_GetHashID("Talmor_Move_AnimTemplateAnim"));
    // 64 classes less the missing impact.
    EXPECT_EQ(pxActor->GetMovementSystem()->GetNumMoves(), 63u);

    Kelto_Movement_System* pxSystem = pxActor->GetMovementSystem();
    Kelto_Move* pxIdle = pxSystem->FindMove(IDLE);
    ASSERT_NE(pxIdle, nullptr);
    ASSERT_TRUE(pxSystem->StartMove(pxIdle, nullptr));
    // The four commander moves form a ring: idle, emerge, emerged idle, unemerge and idle again.
    // The links go one way, as the check from emerge back to idle shows.
    EXPECT_TRUE(pxSystem->GetCurrentMove()->HasNextMove(EMERGE));
    EXPECT_TRUE(pxSystem->FindMove(EMERGE)->HasNextMove(EMERGED_IDLE));
    EXPECT_TRUE(pxSystem->FindMove(EMERGED_IDLE)->HasNextMove(UNEMERGE));
    EXPECT_TRUE(pxSystem->FindMove(UNEMERGE)->HasNextMove(IDLE));
    EXPECT_FALSE(pxSystem->FindMove(EMERGE)->HasNextMove(IDLE));

    // The fall's next move is missing: the chain step is refused.
    EXPECT_FALSE(pxSystem->FindMove(FALL)->HasNextMove(IMPACT));
    EXPECT_TRUE(xAsserts.Has("pxMove"));

    // Without a factory set the game's own makes the moves built so far: the template move over the
    // game move, the targeted AI move, the six cover moves, the six turn and reaction moves, the five
    // stance moves, the movement-state transition, the prone edge turn, the five player cover moves, the
    // fall and its impact, the climb, the mantle, the vault, the fourteen paired and interaction moves, the
    // three turret moves and the sixteen passenger, commander and vehicle death moves.
    Actor::SetMoveFactory(nullptr);
    Actor* pxBare = Make(5738);
    ASSERT_TRUE(pxBare->CreateMovementSystem());
    EXPECT_EQ(pxBare->GetMovementSystem()->GetNumMoves(), 64u);
    EXPECT_TRUE(pxBare->GetMovementSystem()->FindMove(FALL)->HasNextMove(IMPACT));
    EXPECT_TRUE(pxBare->GetMovementSystem()->FindMove(Talmor_GetMoveID("Talmor_Move_ToIncapacitated"))->HasNextMove(
        Talmor_GetMoveID("Talmor_Move_ToPlayerIncapacitated")));
    // The template move must be the game's version of it, so it has to convert to Talmor_Move; the
    // engine's plain move would give null here.
    EXPECT_NE(dynamic_cast<Talmor_Move*>(
                  pxBare->GetMovementSystem()->FindMove(KELTO_MOVE_ANIMTEMPLATEANIM_HASH)),
              nullptr);
    EXPECT_TRUE(pxBare->GetMovementSystem()->FindMove(Talmor_GetMoveID("Talmor_Move_AICover_Enter"))->HasNextMove(
        Talmor_GetMoveID("Talmor_Move_AICover_In")));

    // A second movement system is refused and the first kept.
    EXPECT_FALSE(pxActor->CreateMovementSystem());
    EXPECT_TRUE(xAsserts.Has("Movement-system already exists for this client-side actor."));
    EXPECT_EQ(pxActor->GetMovementSystem(), pxSystem);
}

// The search takes the head as the target and goes by distance along the ray and distance from it.
// Up to the inner radius of 0.25 the weight is 0, and it grows toward the outer radius of 0.75.
TEST_F(ClientActorMotionTest, TheActorNearARayIsTheNearestAlongItWithinItsRadius)
{
    // Actors need a current weapon to be targets.
    auto Arm = [](Actor* pxActor) {
        // Target actors need the whole chain of inventory, weapons group, item and current item;
        // making the item alone leaves no current weapon.
        pxActor->CreateInventorySystem();
        Talmor_Inventory_System* pxInventory = pxActor->GetInventorySystem();
        Talmor_Inventory_Group* pxGroup =
            new Talmor_Inventory_Group(pxInventory, Talmor_Inventory_System::uGROUP_WEAPON, 0);
        new PlainItemCliententityActorMotion(pxGroup, 0x57000010);
        pxGroup->SetCurrentItem(0x57000010, true, false, false);
    };
    // Positions at the feet; without an animation the head is 1 above them (the Y axis points down).
    auto Place = [&](u32 uGuid, const Kelto_Vector_3& xFeet) {
        Actor* pxActor = Make(uGuid);
        Arm(pxActor);
        // Placed by its body rather than by network samples.
        pxActor->SetInterpolator(nullptr);
        pxActor->GetPhysicsObject()->TeleportPosition(xFeet);
        return pxActor;
    };
    // The origin is 1 above the feet, level with the heads, so the sideways offset of an actor is
    // its full distance from the ray.
    const Kelto_Vector_3 xOrigin(0.0f, -1.0f, 0.0f);
    const Kelto_Vector_3 xForward(0.0f, 0.0f, 1.0f);
    Actor* pxBehind = Place(5740, Kelto_Vector_3(0.0f, 0.0f, -3.0f));
    // 20.9 lies just past the search distance of 20 plus the outer radius, 20.75.
    Actor* pxFar = Place(5741, Kelto_Vector_3(0.0f, 0.0f, 20.9f));
    u32 uGuid = 0;
    // Starts with values no hit would give; a failed search still sets the GUID, to the
    // unregistered one.
    f32 fDistance = -1.0f, fWeight = -1.0f;
    // The fourth argument is an actor to leave out. No actor here has GUID 999, so nobody is.
    EXPECT_FALSE(Actor::FindActorNearRay(xOrigin, xForward, 20.0f, 999, uGuid, fDistance, fWeight))
        << "one behind the origin, one beyond the distance plus its outer radius";
    EXPECT_EQ(uGuid, KELTO_GUID_UNREGISTERED);

    Actor* pxThrough = Place(5742, Kelto_Vector_3(0.0f, 0.0f, 10.0f));
    Actor* pxBeside = Place(5743, Kelto_Vector_3(0.5f, 0.0f, 5.0f));
    EXPECT_TRUE(Actor::FindActorNearRay(xOrigin, xForward, 20.0f, 999, uGuid, fDistance, fWeight));
    EXPECT_EQ(uGuid, pxBeside->GetGuid()) << "the nearer along the ray";
    EXPECT_NEAR(fDistance, 5.0f, 1e-5f);
    EXPECT_NEAR(fWeight, 0.5f, 1e-5f) << "(0.5 - 0.25) / (0.75 - 0.25)";

    // Leaving out the nearer actor makes the one behind it the answer, as it would be for the
    // actor that casts the ray.
    EXPECT_TRUE(Actor::FindActorNearRay(xOrigin, xForward, 20.0f, pxBeside->GetGuid(), uGuid, fDistance, fWeight));
    EXPECT_EQ(uGuid, pxThrough->GetGuid());
    EXPECT_FLOAT_EQ(fWeight, 0.0f) << "through the head's centre";
    EXPECT_NEAR(fDistance, 10.0f, 1e-5f);

    // Dead and incapacitated actors are no targets.
    pxThrough->SetHealth(0.0f, 0.0f);
    pxBeside->ChangeStance(TALMOR_ACTORSTANCE_INCAPACITATED, true);
    EXPECT_FALSE(Actor::FindActorNearRay(xOrigin, xForward, 20.0f, 999, uGuid, fDistance, fWeight));
    (void)pxBehind;
    (void)pxFar;
}

// The answer needs a current weapon, a rig, the input flag and a stance other than prone. Then the
// rig's blend decides, below 0.5 counting as below the middle, except for the local player during
// a cover emerge.
TEST_F(ClientActorMotionTest, TheAimIsBelowTheMiddleByTheRigsBlendOrTheLocalPlayersViewPitch)
{
    Actor* pxActor = Make(5750);
    pxActor->CreateInventorySystem();
    Talmor_Inventory_Group* pxGroup =
        new Talmor_Inventory_Group(pxActor->GetInventorySystem(), Talmor_Inventory_System::uGROUP_WEAPON, 0);
    new PlainItemCliententityActorMotion(pxGroup, 0x57000020);
    RigDouble xRig;
    xRig.m_fAimBlend = 0.3f;
    pxActor->SetActorFlag(Actor::FLAG_INPUT, true);
    pxActor->SetFrameServices(&xRig);
    EXPECT_FALSE(pxActor->IsAimBelowMiddle()) << "no current weapon";
    // Until this line the item is in the group but not current, which is why the check before it
    // says no.
    ASSERT_TRUE(pxGroup->SetCurrentItem(0x57000020, true, false, false));
    EXPECT_TRUE(pxActor->IsAimBelowMiddle());
    pxActor->SetActorFlag(Actor::FLAG_INPUT, false);
    EXPECT_FALSE(pxActor->IsAimBelowMiddle()) << "state bit 22 clear";
    pxActor->SetActorFlag(Actor::FLAG_INPUT, true);
    xRig.m_fAimBlend = 0.5f;
    EXPECT_FALSE(pxActor->IsAimBelowMiddle());
    // The blend goes back below the middle first, so the refusal that follows is due to the
    // stance.
    xRig.m_fAimBlend = 0.3f;
    pxActor->ChangeStance(TALMOR_ACTORSTANCE_PRONE, true);
    EXPECT_FALSE(pxActor->IsAimBelowMiddle()) << "prone";
    pxActor->ChangeStance(TALMOR_ACTORSTANCE_CROUCHING, true);
    EXPECT_TRUE(pxActor->IsAimBelowMiddle());

    // The local player emerging from cover goes by its view's pitch within the rig's range instead.
    pxActor->SetActorFlag(Actor::FLAG_LOCAL_PLAYER, true);
    PlayMove(pxActor, 13);
    // A blend of 0.9 would mean above the middle, so a yes in the cases below can only come from
    // the pitch.
    xRig.m_fAimBlend = 0.9f;
    xRig.m_fPitchRange = 0.5f;
    struct Case
    {
        f32 fPitchUp;
        f32 fRange;
        bool bBelow;
    };
    // With a range of 0.5 the view's pitch decides, down for yes and up for no. With a range of 0
    // there is nothing to measure the pitch against, and the answer is no even for a view turned
    // down.
    const Case axCases[] = {{-0.3f, 0.5f, true}, {0.3f, 0.5f, false}, {-0.3f, 0.0f, false}};
    for (const Case& xCase : axCases)
    {
        SCOPED_TRACE(testing::Message() << "pitch " << xCase.fPitchUp << " range " << xCase.fRange);
        xRig.m_fPitchRange = xCase.fRange;
        xRig.m_xAim = Direction(0.0f, xCase.fPitchUp);
        EXPECT_EQ(pxActor->IsAimBelowMiddle(), xCase.bBelow);
    }
    pxActor->SetFrameServices(nullptr);
    EXPECT_FALSE(pxActor->IsAimBelowMiddle()) << "no rig";
}

// Checks the values an actor starts with, which other code and tests build on: a zero direction,
// the turn rates in radians and the two ray target radii.
TEST_F(ClientActorMotionTest, MovementDirectionAndTurnRatesAreTheActorsOwn)
{
    Actor* pxActor = Make(5744);
    Kelto_Vector_3 xDirection(9.0f, 9.0f, 9.0f);
    pxActor->GetMovementDirection(xDirection);
    // The vector held 9s before the call, so zero means that the getter wrote it.
    EXPECT_EQ(xDirection.MagnitudeSquared(), 0.0f);
    pxActor->SetMovementDirection(Kelto_Vector_3(1.0f, 0.0f, 0.0f), 123.0f);
    pxActor->GetMovementDirection(xDirection);
    EXPECT_EQ(xDirection.x, 1.0f);
    f32 fSlow, fFast, fStart, fEnd;
    pxActor->GetMovementTurnRates(fSlow, fFast, fStart, fEnd);
    EXPECT_FLOAT_EQ(fSlow, 2.0f * PI);
    EXPECT_FLOAT_EQ(fFast, 4.0f * PI);
    EXPECT_FLOAT_EQ(fStart, PI / 2.0f);
    EXPECT_FLOAT_EQ(fEnd, PI);
    // The same 0.25 and 0.75 that give the weight of 0.5 for an actor 0.5 beside the ray.
    EXPECT_FLOAT_EQ(pxActor->GetRayTargetInnerRadius(), 0.25f);
    EXPECT_FLOAT_EQ(pxActor->GetRayTargetOuterRadius(), 0.75f);
}
} // namespace
