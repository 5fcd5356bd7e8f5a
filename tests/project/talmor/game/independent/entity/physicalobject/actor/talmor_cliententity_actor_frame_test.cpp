/*
 * Drives a client actor through replicated records, messages, frame updates, physics hand-over,
 * pickups, sounds and line-of-sight tests, then checks the state it ends in. Doubles answer the
 * actor's questions from plain fields and record what it asks of them, so a test sets a field,
 * runs a message or a frame, and reads the record back. The fixture installs the physics double on
 * the class before any actor is made, hands its frame-services double to the actors it makes, and
 * destroys those actors before withdrawing the physics double. Skins and handlers that live on a
 * test's stack are taken off the actor at the end of that test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <set>
#include <vector>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_los_records.h"
#include "kelto/independent/core/maths/kelto_obb.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/dynamics/kelto_collisionobject.h"
#include "kelto/independent/entity/kelto_posandoriinterpolator.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_move.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_movement_system.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "project/talmor/game/independent/core/talmor_game_core.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_clientactor_frameservices.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_msg_actor_clientupdate.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serveractor_world.h"
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_move_ids.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/talmor_serverentity_vehicle.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/truck/talmor_clientvehicle_truck.h"
#include "kelto/independent/animation/kelto_animation.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_group.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_item.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_system.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "kelto/independent/debugging/kelto_debugtext.h"
#include "project/talmor/game/independent/inventory/talmor_ammostore.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_markerskin.h"
#include "tests/kelto/independent/blueprint/blueprint_test_data.h"
#include "tests/kelto/independent/entity/physicalobject/kelto_physicalobject_attachment_doubles.h"
#include "tests/kelto/independent/network/kelto_network_test_support.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_clientactor_reactionservices.h"

using namespace kelto_network_test;

namespace
{
typedef Talmor_ClientEntity_Actor Actor;
// Hashes AddGroup takes to find or make the actor's two inventory groups. They have to match the
// values the actor itself looks its groups up by, or the pickup and force-state tests would fill
// groups it does not read.
const u32 WEAPONS = 0xD0CDC21C;
const u32 ITEMS = 0x00317B13;

// Owns a real physics object, which lives exactly as long as the handler, but records placements
// instead of carrying them out. One more entry in m_axPlacements therefore means the actor
// followed its interpolator, and an unchanged count means it was left alone.
class HandlerDouble : public Talmor_ClientActor_PhysicsHandler
{
public:
    HandlerDouble() : m_pxBody(Kelto_Physics_Object::Create(KELTO_PHYSICS_OBJECT_EXTERNALCONTROL)) {}
    ~HandlerDouble() override { Kelto_Physics_Object::Destroy(m_pxBody); }
    void SetupPhysics(u32, Kelto_CollisionObject*, s32, u16) override {}
    Kelto_Physics_Object* GetPhysicsObject() override { return m_pxBody; }
    void SetOrientation(const Kelto_Matrix_3x3&) override {}
    // The two external-control calls are counted, not latched, so that a repeated switch shows up
    // as a 2.
    void EnableExternalControlPhysics(u32) override { ++m_uEnabled; }
    void DisableExternalControlPhysics(u32, bool) override { ++m_uDisabled; }
    void ApplyInterpolatedState(Kelto_PosAndOriInterpolator& rxInterpolator) override
    {
        // GetPosition fills a velocity as well; it is needed for the call and then dropped, as the
        // tests compare positions alone.
        Kelto_Vector_3 xPosition, xVelocity;
        rxInterpolator.GetPosition(xPosition, xVelocity);
        m_axPlacements.push_back(xPosition);
    }
    // Keeps the full-reset argument of the call, which is how a test tells a full reset from a
    // single recorded sample.
    void RecordInterpolatorSample(Kelto_PosAndOriInterpolator&, bool bFull) override { m_abResets.push_back(bFull); }

    Kelto_Physics_Object* m_pxBody;
    u32 m_uEnabled = 0;
    u32 m_uDisabled = 0;
    std::vector<Kelto_Vector_3> m_axPlacements;
    std::vector<bool> m_abResets;
};

// Stands behind the class-wide services pointer, so it has to be installed before an actor is
// made. Because the handlers it makes are all HandlerDouble, the tests can cast an actor's handler
// down to that type.
class PhysicsServicesDouble : public Talmor_ClientActor_PhysicsServices
{
public:
    // Hands out a new handler per call and keeps no pointer to it, so releasing it is left to the
    // caller.
    Talmor_ClientActor_PhysicsHandler* CreateHandler(u32, u32, Kelto_CollisionObject*, s32, u16) override
    {
        return new HandlerDouble;
    }
    Kelto_CollisionObject* GetDefaultCollisionProxy(u32) override { return &m_xBox; }
    s32 GetProxyKind(u16, bool) override { return 0; }
    Kelto_CollisionObject* GetCollisionDescriptorProxy(u32) override { return &m_xBox; }
    // One box answers for both proxies. It is 0.6 across in x and z and reaches from -1.8 to 0 in
    // y, so the origin lies on one end face and not at the centre.
    Kelto_CollisionObject_Box m_xBox{-0.3f, 0.3f, -1.8f, 0.0f, -0.3f, 0.3f};
};

// Says it has move tests so that a stance change with its transition arrives at
// SetMoveTestsStance. An empty m_auTransitions then means that the transition was skipped.
class HandlersDouble : public Talmor_ClientActor_Handlers
{
public:
    bool HasMoveTests() override { return true; }
    void SetMoveTestsStance(u32 uStance) override { m_auTransitions.push_back(uStance); }
    std::vector<u32> m_auTransitions;
};

// The arguments of one ShowPrompt call, kept in call order so that tests can check which prompt
// came and how many there were.
struct Prompt
{
    u32 uPrompt;
    u32 uCount;
    u32 uBlueprint;
};

// The actors of a test share this one object, so a field changed for one case still holds for the
// next until it is set again. A new fixture is constructed per test, so the defaults below are
// back at the start of the next test.
class ServicesDouble : public Talmor_ClientActor_FrameServices
{
public:
    bool HasBodyRig() override { return m_bRig; }
    bool HasBoneBounds() override { return m_bRig; }
    f32 GetRigBlendFactor() override { return 0.5f; }
    bool IsSweptBodyBlocked(const Kelto_Vector_3&, u32, s32) override { return m_bBlocked; }
    bool HasInputHandler() override { return m_bInput; }
    // Control 50 alone follows m_fInteract. The others read as released, so pressing the pickup
    // control in a test cannot set off anything else.
    f32 GetControl(u32 uControl) override { return uControl == 50 ? m_fInteract : 0.0f; }
    void ShowPrompt(u32 uPrompt, u32 uCount, u32 uBlueprint) override { m_axPrompts.push_back({uPrompt, uCount, uBlueprint}); }
    bool HasMoveTests() override { return m_bMoveTests; }
    bool CanStandFromIncapacitation() override { return m_bCanStand; }
    void RequestMoveTest(u32 uTest, const Kelto_Vector_3&, bool) override { m_auMoveTests.push_back(uTest); }
    // A linear search by GUID over the test's own list; null when no listed pickup has it.
    Talmor_ClientActor_Pickup* FindPickup(u32 uGuid) override
    {
        for (Talmor_ClientActor_Pickup* pxPickup : m_apxPickups)
            if (pxPickup->GetPickupGuid() == uGuid)
                return pxPickup;
        return nullptr;
    }
    // The search box is ignored and the whole list goes to the visitor in list order. Which pickup
    // wins is then decided by the actor's own ranking and not by the query.
    void QueryPickupTree(const Kelto_OBB&, Talmor_ClientActor_PickupVisitor& rxVisitor) override
    {
        for (Talmor_ClientActor_Pickup* pxPickup : m_apxPickups)
            rxVisitor.Consider(*pxPickup);
    }
    bool HasPrompt(u32 uPrompt) const
    {
        for (const Prompt& x : m_axPrompts)
            if (x.uPrompt == uPrompt)
                return true;
        return false;
    }

    bool m_bRig = false;
    bool m_bBlocked = false;
    bool m_bInput = false;
    bool m_bMoveTests = false;
    bool m_bCanStand = true;
    f32 m_fInteract = 0.0f;
    std::vector<Prompt> m_axPrompts;
    std::vector<u32> m_auMoveTests;
    std::vector<Talmor_ClientActor_Pickup*> m_apxPickups;
};

// A pickup whose overlap test always succeeds, so distance and kind are what tell two of them
// apart. Its collected flag goes from false to true and not back, which is why the tests make a
// new one per case.
class PickupDouble : public Talmor_ClientActor_Pickup
{
public:
    PickupDouble(u32 uGuid, u32 uKind, const Kelto_Vector_3& xPosition) : m_uGuid(uGuid), m_uKind(uKind), m_xPosition(xPosition) {}
    u32 GetPickupGuid() override { return m_uGuid; }
    u32 GetKind() override { return m_uKind; }
    u32 GetWeaponHash() override { return m_uWeapon; }
    s32 GetCrateItemType() override { return 0; }
    bool IsCollected() override { return m_bCollected; }
    void SetCollected() override { m_bCollected = true; }
    bool OverlapsBox(const Kelto_OBB&) override { return true; }
    Kelto_Vector_3 GetPickupPosition() override { return m_xPosition; }
    u32 m_uGuid;
    u32 m_uKind;
    Kelto_Vector_3 m_xPosition;
    u32 m_uWeapon = 0x7E000001;
    bool m_bCollected = false;
};

// Client and server state updates do nothing here, so any state change a test sees comes from the
// base item and its group.
class PlainItem : public Talmor_Inventory_Item
{
public:
    PlainItem(Talmor_Inventory_Group* pxGroup, u32 uHash) : Talmor_Inventory_Item(CLASS_WEAPON, pxGroup, uHash) {}
    void UpdateClientState() override {}
    void UpdateServerState() override {}
};

// A game move that places its object (position control 2) or not, and runs until stopped.
class PlacingMove : public Kelto_Move
{
public:
    // The position control is packed into the move's flags at uPOSITION_CONTROL_SHIFT. With 0 the
    // shifted value is 0, so no bit is set and the move plays without placing anything; with 2 the
    // actor is placed by the movement system.
    PlacingMove(Kelto_Movement_System* pxSystem, u32 uHash, u32 uPositionControl) : Kelto_Move(pxSystem, uHash)
    {
        SetFlags(uPositionControl << uPOSITION_CONTROL_SHIFT, true);
    }
    bool IsFinished() override { return false; }
};

// Makes no move: the tests' own moves then take the identifiers of the game's moves.
class FrameNoMovesFactory : public Talmor_ClientActor_MoveFactory
{
public:
    Kelto_Move* CreateMove(u32, Talmor_Movement_System*) override { return nullptr; }
};

// Owns the actors it makes and the doubles they point at. The doubles are members, so they outlive
// the test body and are still there while TearDown destroys the actors.
class ClientActorFrameTest : public NetworkFixture
{
protected:
    // Blueprints, fall types, the server flag and the time scale are shared by the whole process,
    // so they are put into a known state here; otherwise one test's leftovers would decide
    // another's result. The physics services must be in place before Make runs, as the actor gets
    // its handler through them.
    void SetUp() override
    {
        NetworkFixture::SetUp();
        Kelto_Physics_System::Initialise();
        Kelto_Blueprint_System::Reset();
        Actor::ClearFallTypes();
        Actor::SetPhysicsServices(&m_xPhysics);
        Talmor_Settings::SetIsServer(false);
        Kelto_Timers::SetGameTimeScale(1.0f);
    }
    // Order matters. Actors go first, while the physics system and the services they were built
    // with still exist; next the class-wide pointers are cleared, because the doubles behind them
    // are about to go; then the remaining physics objects are destroyed before the physics system
    // shuts down, and the network fixture closes last.
    void TearDown() override
    {
        for (Actor* pxActor : m_apxActors)
        {
            pxActor->PreDestructionShutdown();
            delete pxActor;
        }
        m_apxActors.clear();
        Actor::SetTaggingLOSQuery(false);
        Actor::SetPhysicsServices(nullptr);
        Actor::SetMoveFactory(nullptr);
        Talmor_Settings::SetIsServer(false);
        Kelto_Physics_Object::DestroyAll();
        Kelto_Physics_System::Shutdown();
        Kelto_Blueprint_System::Reset();
        Actor::ClearFallTypes();
        NetworkFixture::TearDown();
    }
    // Makes a living actor of 100 health under the given GUID. The fixture keeps and deletes it,
    // so a test must not delete it itself; a test that needs a corpse lowers the health
    // afterwards.
    Actor* Make(u32 uGuid)
    {
        Kelto_Entity_System::SetPendingCreationGuid(uGuid);
        Actor* pxActor = new Actor(Actor::CLASS_ID);
        pxActor->SetHealth(100.0f, 0.0f);
        pxActor->SetFrameServices(&m_xServices);
        m_apxActors.push_back(pxActor);
        return pxActor;
    }
    // Starts the network at most once per test, so both a test and Deliver can call it. A failed
    // ASSERT leaves just this helper and not the calling test, which goes on with the failure
    // recorded.
    void EnsureNetwork()
    {
        if (!m_bNetwork)
            m_bNetwork = StartServer(false);
        ASSERT_TRUE(m_bNetwork);
    }
    // Builds a message, runs it through the actor's handler and returns the handler's answer. The
    // message is addressed to and from the actor itself. It is freed as soon as the handler
    // returns, so whatever the actor wants of the payload it must have copied by then.
    bool Deliver(Actor* pxActor, u16 usID, const void* pData, u32 uSize, f32 fTime = 0.0f)
    {
        EnsureNetwork();
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, uSize, Actor::CLASS_ID, pData);
        EXPECT_NE(pxMessage, nullptr);
        // The check above does not stop the function, so a failed allocation has to leave here
        // before the pointer is used.
        if (!pxMessage)
            return false;
        pxMessage->SetToGuid(pxActor->GetGuid());
        pxMessage->SetFromGuid(pxActor->GetGuid());
        pxMessage->SetTime(fTime);
        const bool bResult = pxActor->HandleMessage(pxMessage);
        Kelto_Network::FreeMessage(pxMessage);
        return bResult;
    }
    // Advances one frame and confirms that the game's frame time is the asked length. The expected
    // numbers of the timing tests are multiples of it, so a scaled or clamped frame would
    // otherwise show up as an error in the actor.
    void FrameOf(f32 fSeconds)
    {
        Frame(fSeconds);
        ASSERT_NEAR(Kelto_Timers::GetGameFrameTime(), fSeconds, 1e-5f);
    }
    // The plainest valid record: identity orientation, no parent, visible. The player bit is left
    // out, so an actor that takes this record becomes an AI one unless the test adds the bit.
    static Talmor_Msg_Actor_ClientUpdate Record(f32 fHealth)
    {
        Talmor_Msg_Actor_ClientUpdate xRecord;
        xRecord.m_xPhysicalObject.m_fHealth = fHealth;
        xRecord.m_xPhysicalObject.m_xOrientation = Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f);
        xRecord.m_xPhysicalObject.m_uParentGuid = KELTO_GUID_UNREGISTERED;
        xRecord.m_uActorFlags = TALMOR_ACTORFLAG_VISIBLE;
        return xRecord;
    }
    // Finds or makes a group, creating the actor's inventory first if there is none. Asking twice
    // for one hash gives the same group, so tests can call it freely.
    Talmor_Inventory_Group* AddGroup(Actor* pxActor, u32 uHash)
    {
        if (!pxActor->GetInventorySystem())
            pxActor->CreateInventorySystem();
        pxActor->GetInventorySystem()->SetMaster();
        if (Talmor_Inventory_Group* pxGroup = pxActor->GetInventorySystem()->GetGroup(uHash))
            return pxGroup;
        // A group joins its system as it is made.
        new Talmor_Inventory_Group(pxActor->GetInventorySystem(), uHash, 0);
        // The new expression's result is not kept: the group is read back through the system,
        // which also shows that it really registered under this hash.
        return pxActor->GetInventorySystem()->GetGroup(uHash);
    }

    PhysicsServicesDouble m_xPhysics;
    ServicesDouble m_xServices;
    std::vector<Actor*> m_apxActors;
    bool m_bNetwork = false;
};

// ---------------------------------------------------------------------------
// The replicated record

TEST_F(ClientActorFrameTest, ADeadActorTakesOnlyPlacementVisibilityPassengersAndAIState)
{
    // The record carries 0 health, and the other fields it sets are given values that differ from
    // the actor's initial ones. Whatever is applied beyond the allowed few therefore shows in the
    // second half of the checks.
    Actor* pxActor = Make(31001);
    pxActor->MakeIntoAI(KELTO_GUID_UNREGISTERED);
    Talmor_Msg_Actor_ClientUpdate xRecord = Record(0.0f);
    xRecord.m_xPhysicalObject.m_xPosition = Kelto_Vector_3(5.0f, -1.0f, 2.0f);
    // The visible bit is missing from this assignment, which replaces the one from Record, so the
    // actor is expected to be hidden.
    xRecord.m_uActorFlags = TALMOR_ACTORFLAG_CROUCHING | TALMOR_ACTORFLAG_INCAPACITATED | TALMOR_ACTORFLAG_BEING_REVIVED |
                            TALMOR_ACTORFLAG_SCOPED;
    // Bits above the passenger range are set on purpose: masked to bits 0 to 12, 0xFFFF0005 leaves
    // 0x0005.
    xRecord.m_uVehiclePassengerFlags = 0xFFFF0005;
    xRecord.m_uCurrentAlertState = 2;
    xRecord.m_uCurrentAITarget = 1001;
    xRecord.m_eMovementSpeed = 3;
    xRecord.m_fIncapacitationEndTime = 50.0f;
    xRecord.m_fResuscitationEndTime = 50.0f;
    pxActor->ApplyReplicatedState(xRecord, 1.0f, true);

    EXPECT_EQ(pxActor->GetLastReportedPosition(), Kelto_Vector_3(5.0f, -1.0f, 2.0f));
    EXPECT_TRUE(pxActor->IsHidden());
    EXPECT_EQ(pxActor->GetVehiclePassengerFlags(), 0x5u) << "passenger bits 0 to 12 only";
    EXPECT_EQ(pxActor->GetCurrentAlertState(), 2u);
    EXPECT_EQ(pxActor->GetCurrentAITarget(), 1001u);
    // Nothing past the death test.
    EXPECT_TRUE(pxActor->IsStanding());
    EXPECT_FALSE(pxActor->IsScoped());
    EXPECT_EQ(pxActor->GetMoveSpeed(), 0);
    EXPECT_EQ(pxActor->GetIncapacitationTimeLeft(), 0.0f);
    EXPECT_FALSE(pxActor->IsBeingResuscitated());
    // A record of a living actor creates the inventory, as the message test further down shows; a
    // dead one must stop before that step.
    EXPECT_EQ(pxActor->GetInventorySystem(), nullptr);
}

// Systems that hold any game physical object (the tagging's alert state, the orientation query) ask
// it through the physical object's interface: an actor answers there as it does itself.
TEST_F(ClientActorFrameTest, AnActorGivesItsOwnAnswersThroughThePhysicalObjectsInterface)
{
    Actor* pxActor = Make(31002);
    pxActor->MakeIntoAI(1001);
    Talmor_Msg_Actor_ClientUpdate xRecord = Record(100.0f);
    xRecord.m_uCurrentAlertState = 2;
    pxActor->ApplyReplicatedState(xRecord, 1.0f, true);
    // The same object is seen through its own type and through the base. Were one of these queries
    // not virtual, the base reference would run the base's version and the two would disagree.
    const Actor& rxActor = *pxActor;
    Talmor_ClientEntity_PhysicalObject& rxObject = *pxActor;
    // Both roles are tried on one actor by turning the flags over, so the second pass also proves
    // that the answers follow the flags and are not stored. The GUID 1001 given to MakeIntoAI and
    // the alert state 2 must survive the change.
    for (const bool bPlayer : {false, true})
    {
        SCOPED_TRACE(bPlayer ? "the local player's actor" : "an AI");
        pxActor->SetActorFlag(Actor::FLAG_AI, !bPlayer);
        pxActor->SetActorFlag(Actor::FLAG_PLAYER | Actor::FLAG_LOCAL_PLAYER, bPlayer);
        ASSERT_EQ(rxActor.IsAI(), !bPlayer);
        ASSERT_EQ(rxActor.IsPlayer(), bPlayer);
        EXPECT_EQ(rxObject.IsAI(), !bPlayer);
        EXPECT_EQ(rxObject.IsPlayer(), bPlayer);
        EXPECT_EQ(rxObject.IsLocalPlayer(), bPlayer);
        EXPECT_EQ(rxObject.GetPlayerInfoGuid(), 1001u);
        EXPECT_EQ(rxObject.GetCurrentAlertState(), 2u);
    }
}

// Each row makes a new actor, gives it a starting stance and applies one record. Whether the
// transition ran is read from the handlers double: an empty list means the stance was set directly
// or not at all.
TEST_F(ClientActorFrameTest, StanceBitsSkipTheTransitionForAIButNotForARemotePlayer)
{
    struct Case
    {
        bool bPlayer;
        bool bLocal;
        u32 uBits;
        bool bStartCrouched;
        bool bExpectStanding;
        bool bTransition;
    };
    // The hand-over bit is the one difference between the last two rows: without it the local
    // player ignores the crouch bit and stays standing, with it the same record makes it crouch.
    const u32 uHandedOver = TALMOR_ACTORFLAG_PHYSICS_HANDED_OVER;
    const Case axCases[] = {
        {false, false, 0, true, true, false},                          // AI, no stance bits: standing, skipped
        {true, false, TALMOR_ACTORFLAG_CROUCHING, false, false, true}, // remote player: crouching, with the transition
        // The local player's own record steers its stance only once its physics is handed over.
        {true, true, TALMOR_ACTORFLAG_CROUCHING, false, true, false},
        {true, true, TALMOR_ACTORFLAG_CROUCHING | uHandedOver, false, false, true},
    };
    u32 uGuid = 31010;
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(testing::Message() << x.bPlayer << x.bLocal << " " << x.uBits);
        Actor* pxActor = Make(uGuid++);
        HandlersDouble xHandlers;
        // The handlers are installed before the starting stance is set. The first row still
        // expects an empty list afterwards, so the true passed to ChangeStance below must keep
        // that change from being recorded as a transition.
        pxActor->SetHandlers(&xHandlers);
        if (x.bPlayer)
            pxActor->SetActorFlag(Actor::FLAG_PLAYER, true);
        else
            pxActor->MakeIntoAI(KELTO_GUID_UNREGISTERED);
        pxActor->SetActorFlag(Actor::FLAG_LOCAL_PLAYER, x.bLocal);
        if (x.bStartCrouched)
            pxActor->ChangeStance(TALMOR_ACTORSTANCE_CROUCHING, true);
        Talmor_Msg_Actor_ClientUpdate xRecord = Record(100.0f);
        // The record has to carry the player bit for a player, because a record without it turns
        // the actor into an AI one and the row would test the wrong branch.
        xRecord.m_uActorFlags |= x.uBits | (x.bPlayer ? TALMOR_ACTORFLAG_PLAYER : 0u);
        pxActor->ApplyReplicatedState(xRecord, 1.0f, true);
        EXPECT_EQ(pxActor->IsStanding(), x.bExpectStanding);
        EXPECT_EQ(pxActor->IsCrouching(), !x.bExpectStanding);
        EXPECT_EQ(!xHandlers.m_auTransitions.empty(), x.bTransition);
        // xHandlers lives for one pass of the loop while the actor lives until TearDown, so the
        // pointer is withdrawn here.
        pxActor->SetHandlers(nullptr);
    }
}

// Records carry vision timers as fractions and the interpolator holds percentages: 0.25 becomes
// 25. A full 1.0 is the exception and is stored as 1e30, not as 100.
TEST_F(ClientActorFrameTest, AVisionTimerOfAHundredPercentReadsAsNotSeen)
{
    Actor* pxActor = Make(31020);
    pxActor->MakeIntoAI(KELTO_GUID_UNREGISTERED);
    Talmor_Msg_Actor_ClientUpdate xRecord = Record(100.0f);
    xRecord.m_fVisionTimer_Player1 = 1.0f;
    xRecord.m_fVisionTimer_Player2 = 0.25f;
    pxActor->ApplyReplicatedState(xRecord, 2.0f, true);
    struct Case
    {
        u32 uSlot;
        f32 fExpected;
    };
    for (const Case& x : {Case{0, 1e30f}, Case{1, 25.0f}})
    {
        Actor::VisionTimerInterpolator& rx = pxActor->GetVisionTimerInterpolator(x.uSlot);
        // The newest sample sits just before the slot to be written next. When that slot is 0 the
        // search wraps to slot 1, so the ring is taken to hold two samples.
        const u32 uNewest = rx.GetNextSlot() == 0 ? 1 : rx.GetNextSlot() - 1;
        EXPECT_EQ(rx.GetSampleValue(uNewest), x.fExpected) << x.uSlot;
        // The sample is stamped with the time passed to ApplyReplicatedState, not with the current
        // clock.
        EXPECT_EQ(rx.GetSampleTime(uNewest), 2.0f);
    }
}

// The same record is applied on a server and on a client machine. On the server the player's
// hand-over bit must be ignored; on the client it must set the actor's own flag. The server
// setting is process-wide and TearDown puts it back.
TEST_F(ClientActorFrameTest, OnlyAClientMachineTakesAPlayersHandOverBit)
{
    for (bool bServer : {true, false})
    {
        SCOPED_TRACE(bServer);
        Talmor_Settings::SetIsServer(bServer);
        Actor* pxActor = Make(bServer ? 31030 : 31031);
        pxActor->SetActorFlag(Actor::FLAG_PLAYER, true);
        Talmor_Msg_Actor_ClientUpdate xRecord = Record(100.0f);
        xRecord.m_uActorFlags |= TALMOR_ACTORFLAG_PLAYER | TALMOR_ACTORFLAG_PHYSICS_HANDED_OVER;
        pxActor->ApplyReplicatedState(xRecord, 1.0f, true);
        EXPECT_EQ((pxActor->GetActorFlags() & Actor::FLAG_PHYSICS_HANDED_TO_SERVER) != 0, !bServer);
    }
}

TEST_F(ClientActorFrameTest, EndTimesBecomeTimeLeftOnThisMachinesClock)
{
    Actor* pxActor = Make(31040);
    pxActor->MakeIntoAI(KELTO_GUID_UNREGISTERED);
    // A frame is run first so that the end times below are measured from a clock that has been
    // advanced.
    FrameOf(0.1f);
    const f32 fNow = Kelto_Timers::GetSyncedTime();
    Talmor_Msg_Actor_ClientUpdate xRecord = Record(100.0f);
    xRecord.m_uActorFlags |= TALMOR_ACTORFLAG_INCAPACITATED | TALMOR_ACTORFLAG_BEING_REVIVED;
    // Records give end times on the shared clock, and the actor keeps what is left: an end at fNow
    // + 7 reads back as 7 seconds. A time passed through without the subtraction would be off by
    // fNow.
    xRecord.m_fIncapacitationEndTime = fNow + 7.0f;
    xRecord.m_fResuscitationEndTime = fNow + 3.0f;
    pxActor->ApplyReplicatedState(xRecord, fNow, true);
    EXPECT_NEAR(pxActor->GetIncapacitationTimeLeft(), 7.0f, 1e-4f);
    EXPECT_NEAR(pxActor->GetResuscitationTimeLeft(), 3.0f, 1e-4f);
    EXPECT_TRUE(pxActor->IsBeingResuscitated());
    EXPECT_TRUE(pxActor->IsIncapacitated());

    // Within the tolerance the local countdown is kept; without the bit the resuscitation ends.
    pxActor->SetIncapacitationTimeLeft(6.95f);
    xRecord.m_uActorFlags &= ~static_cast<u32>(TALMOR_ACTORFLAG_BEING_REVIVED);
    pxActor->ApplyReplicatedState(xRecord, fNow, true);
    // The record still says 7.0 while the local countdown stands at 6.95, a gap of 0.05. The exact
    // comparison shows that the local value was left as it was and not merely moved close to it,
    // so small differences between the clocks do not make the countdown jump.
    EXPECT_EQ(pxActor->GetIncapacitationTimeLeft(), 6.95f);
    // Dropping the revive bit ends the resuscitation even though the record's end time still lies
    // 3 seconds ahead: the bit decides, not the time.
    EXPECT_EQ(pxActor->GetResuscitationTimeLeft(), 0.0f);
    EXPECT_FALSE(pxActor->IsBeingResuscitated());
}

// First a payload one byte too short, then a whole one, on the same actor. The short one must
// leave no trace, or the second half would prove nothing.
TEST_F(ClientActorFrameTest, AClientUpdateMessageShorterThanTheRecordIsRefused)
{
    Actor* pxActor = Make(31050);
    std::vector<u8> aucShort(Talmor_Msg_Actor_ClientUpdate::uSIZE - 1, 0);
    Kelto_TestAssertCapture xAsserts;
    // Refused still counts as handled: the answer is true, and the refusal shows in the report of
    // its size, 172 - 1 = 171 bytes, and in the actor not having become an AI.
    EXPECT_TRUE(Deliver(pxActor, KELTO_MSG_CLIENTUPDATE, aucShort.data(), static_cast<u32>(aucShort.size())));
    EXPECT_TRUE(xAsserts.Has("Actor client update of 171 bytes"));
    EXPECT_FALSE(pxActor->IsAI());

    Talmor_Msg_Actor_ClientUpdate xRecord = Record(100.0f);
    xRecord.m_uCurrentAlertState = 3;
    u8 aucRecord[Talmor_Msg_Actor_ClientUpdate::uSIZE];
    // The payload is the record's raw bytes, so its layout in memory is its layout in the message.
    std::memcpy(aucRecord, &xRecord, sizeof(aucRecord));
    EXPECT_TRUE(Deliver(pxActor, KELTO_MSG_CLIENTUPDATE, aucRecord, sizeof(aucRecord)));
    EXPECT_TRUE(pxActor->IsAI()) << "a record without the player bit makes an AI actor";
    EXPECT_FALSE(pxActor->IsHidden());
    EXPECT_NE(pxActor->GetInventorySystem(), nullptr);
}

// ---------------------------------------------------------------------------
// Messages

TEST_F(ClientActorFrameTest, PayloadsThatAreMissingOrShortAreHandledWithoutEffect)
{
    // Names a message, the full size of its payload and a predicate that tells whether the message
    // had its effect on an actor.
    struct Case
    {
        u16 usID;
        u32 uSize;
        std::function<bool(Actor*)> fnChanged;
    };
    const Case axCases[] = {
        {TALMOR_MSGID_PASSENGER_DISMOUNT, 4,
         [](Actor* p) { return p->IsDismountRequested() && p->GetDismountVehicleGuid() == 0x04030201u; }},
        {TALMOR_MSGID_TROOPER_DISMOUNT_BACK, 24,
         [](Actor* p) {
             // The last two words are crossed: value 7 comes from offset 16 and value 6 from
             // offset 20, while value 5 comes from offset 12 and value 0 from the start.
             return p->IsTrooperDismountBack() && p->GetTrooperDismountValue(0) == 0x04030201u &&
                    p->GetTrooperDismountValue(5) == 0x100F0E0Du && p->GetTrooperDismountValue(7) == 0x14131211u &&
                    p->GetTrooperDismountValue(6) == 0x18171615u;
         }},
        {TALMOR_MSGID_TROOPER_DISMOUNT_SIDE, 12,
         [](Actor* p) {
             // Values 3 and 7 come from offsets 0 and 8 of this shorter payload, so the two
             // dismount messages share their value slots but not their layout.
             return p->IsTrooperDismountSide() && p->GetTrooperDismountValue(3) == 0x04030201u &&
                    p->GetTrooperDismountValue(7) == 0x0C0B0A09u;
         }},
        {TALMOR_MSGID_SET_TANK_COMMANDER_ANIMS, 16,
         [](Actor* p) { return p->GetTankCommanderAnim(3) == 0x100F0E0Du; }},
        {TALMOR_MSGID_SEARCHING_CORPSE, 4, [](Actor* p) { return p->GetSearcherGuid() == 0x04030201u; }},
        {TALMOR_MSGID_FORCE_STATE, 16, [](Actor* p) { return p->IsForcedStateSet(); }},
        {TALMOR_MSGID_TELEPORT_FROMSTATICMESSAGE, 28,
         [](Actor* p) { return p->GetPosition() != Kelto_Vector_3(0.0f, 0.0f, 0.0f); }},
    };
    u8 aucPayload[32];
    // Bytes count up from 1, so each little-endian word names its own offset: bytes 0 to 3 read
    // 0x04030201 and bytes 12 to 15 read 0x100F0E0D. A field read from the wrong place gives a
    // recognisable wrong value. Read as floats the same bytes are tiny but not zero, which is
    // enough for the teleport row to see the actor leave the origin.
    for (u32 u = 0; u < sizeof(aucPayload); ++u)
        aucPayload[u] = static_cast<u8>(u + 1);
    u32 uGuid = 31100;
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.usID);
        // Three sizes are tried: nothing at all, one byte short, and the whole payload. The
        // handler answers true for all three, so the predicate alone tells a message that was
        // applied from one that was dropped.
        for (u32 uSize : {0u, x.uSize - 1, x.uSize})
        {
            SCOPED_TRACE(uSize);
            // A new actor per size, since an effect left by one delivery would satisfy the
            // predicate of the next.
            Actor* pxActor = Make(uGuid++);
            EXPECT_TRUE(Deliver(pxActor, x.usID, uSize ? aucPayload : nullptr, uSize));
            EXPECT_EQ(x.fnChanged(pxActor), uSize == x.uSize);
        }
    }
    // Messages without payloads.
    Actor* pxActor = Make(uGuid++);
    EXPECT_TRUE(Deliver(pxActor, TALMOR_MSGID_COMMANDER_EMERGE, nullptr, 0));
    EXPECT_TRUE(Deliver(pxActor, TALMOR_MSGID_IS_INSIDE_EXPLODING_VEHICLE, nullptr, 0));
    EXPECT_TRUE(pxActor->IsCommanderEmergeRequested());
    // Emerge and unemerge are separate requests, and asking for the first must not set the second.
    EXPECT_FALSE(pxActor->IsCommanderUnemergeRequested());
    EXPECT_NE(pxActor->GetActorFlags() & Actor::FLAG_INSIDE_EXPLODING_VEHICLE, 0u);
    // Reload without an inventory answers false; the base takes what the actor does not.
    EXPECT_FALSE(Deliver(pxActor, TALMOR_MSGID_INVENTORY_ITEM_RELOAD, nullptr, 0));
}

TEST_F(ClientActorFrameTest, ForceStateWithStanceOrWeaponFourLeavesThemUnchanged)
{
    Actor* pxActor = Make(31200);
    Talmor_Inventory_Group* pxWeapons = AddGroup(pxActor, WEAPONS);
    PlainItem* pxFirst = new PlainItem(pxWeapons, 0x7E000001);
    PlainItem* pxSecond = new PlainItem(pxWeapons, 0x7E000002);
    // The message picks a weapon by slot number and not by hash, so the slots are fixed here:
    // weapon 1 means the item 0x7E000002.
    pxFirst->SetSlot(0);
    pxSecond->SetSlot(1);
    ASSERT_EQ(pxWeapons->GetItem(0x7E000001), pxFirst) << "an item joins its group as it is made";
    ASSERT_EQ(pxWeapons->GetItem(0x7E000002), pxSecond);
    pxWeapons->SetCurrentItem(0x7E000001, true, false, false);

    // One row of the forced state. The first asks for 4 in both fields and expects the first
    // weapon and the standing actor untouched; the second asks for slot 1 and stance 0 and expects
    // the second weapon and a crouching actor.
    struct Case
    {
        u32 uWeapon;
        u32 uStance;
        bool bScoped;
        u32 uExpectWeapon;
        bool bExpectCrouching;
    };
    const Case axCases[] = {
        {4, 4, false, 0x7E000001, false},
        {1, 0, true, 0x7E000002, true},
    };
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.uStance);
        u8 auc[16] = {};
        // Payload layout: the weapon at offset 0, the stance at offset 4, the scoped byte at 8,
        // three bytes at 9 to 11 that say which parts to apply, and the instant byte at 12.
        std::memcpy(auc, &x.uWeapon, 4);
        std::memcpy(auc + 4, &x.uStance, 4);
        auc[8] = x.bScoped ? 1 : 0;
        // All three apply bytes are set in both rows, so it is the value 4 itself and not a
        // missing request that keeps the weapon and the stance.
        auc[9] = auc[10] = auc[11] = 1; // apply stance, scoped, weapon
        auc[12] = 1;                    // instant
        EXPECT_TRUE(Deliver(pxActor, TALMOR_MSGID_FORCE_STATE, auc, sizeof(auc)));
        EXPECT_TRUE(pxActor->IsForcedStateSet());
        EXPECT_EQ(pxActor->IsCrouching(), x.bExpectCrouching);
        EXPECT_EQ(pxActor->IsScoped(), x.bScoped);
        // The new weapon may be current already or still waiting to become so; either is accepted,
        // as the test is about which weapon was chosen and not about how far the change has got.
        EXPECT_EQ(pxWeapons->GetCurrentItemHash() == x.uExpectWeapon || pxWeapons->GetPendingItemHash() == x.uExpectWeapon,
                  true);
    }
}

// SetUp emptied the blueprint system, so the hash in this message names nothing. The message still
// counts as handled, neither group gains an item, and nothing is reported.
TEST_F(ClientActorFrameTest, GiveWeaponNamingNoBlueprintDoesNothing)
{
    Actor* pxActor = Make(31210);
    Talmor_Inventory_Group* pxWeapons = AddGroup(pxActor, WEAPONS);
    Talmor_Inventory_Group* pxItems = AddGroup(pxActor, ITEMS);
    u8 auc[12] = {};
    const u32 uHash = 0x12345678;
    const s32 iAmount = 5;
    std::memcpy(auc, &uHash, 4);
    std::memcpy(auc + 4, &iAmount, 4);
    Kelto_TestAssertCapture xAsserts;
    EXPECT_TRUE(Deliver(pxActor, TALMOR_MSGID_GIVEWEAPON, auc, sizeof(auc)));
    EXPECT_EQ(pxWeapons->GetItemCount(), 0u);
    EXPECT_EQ(pxItems->GetItemCount(), 0u);
    EXPECT_EQ(xAsserts.Count(), 0u) << xAsserts.Text();
}

TEST_F(ClientActorFrameTest, ATeleportLeavesMovesStatesAndIncapacitationBehind)
{
    // Both made before the network starts, so each has a body of its own.
    Actor* apxActors[2] = {Make(31220), Make(31221)};
    // The two passes differ in whether there is room to stand. An incapacitated actor comes out of
    // the teleport crouching when there is and prone when there is not.
    for (bool bCanStand : {true, false})
    {
        SCOPED_TRACE(bCanStand);
        Actor* pxActor = apxActors[bCanStand ? 0 : 1];
        ASSERT_NE(pxActor->GetPhysicsObject(), nullptr);
        pxActor->SetActorFlag(Actor::FLAG_PLAYER, true);
        m_xServices.m_bMoveTests = true;
        m_xServices.m_bCanStand = bCanStand;
        pxActor->CreateMovementSystem();
        // Position control 0 lets the move play without placing the actor, so the position checked
        // below can be put down to the teleport.
        ASSERT_TRUE(pxActor->GetMovementSystem()->StartMove(new PlacingMove(pxActor->GetMovementSystem(), 0x5700B001, 0), nullptr));
        pxActor->ChangeStance(TALMOR_ACTORSTANCE_INCAPACITATED, true);
        pxActor->SetFalling(true);
        // A category other than the expected 2, so that the later check proves the teleport set it
        // back.
        pxActor->GetPhysicsObject()->SetCollisionCategory(16);

        // Seven floats, 28 bytes: the position and then the identity quaternion with its w last.
        f32 af[7] = {3.0f, -2.0f, 8.0f, 0.0f, 0.0f, 0.0f, 1.0f};
        EXPECT_TRUE(Deliver(pxActor, TALMOR_MSGID_TELEPORT_FROMSTATICMESSAGE, af, sizeof(af)));
        EXPECT_FALSE(pxActor->IsPlayingMove());
        EXPECT_EQ(pxActor->IsCrouching(), bCanStand);
        EXPECT_EQ(pxActor->IsProne(), !bCanStand);
        EXPECT_EQ(pxActor->GetPhysicsObject()->GetCollisionCategory(), 2u);
        EXPECT_EQ(pxActor->GetPosition(), Kelto_Vector_3(3.0f, -2.0f, 8.0f));
        EXPECT_FALSE(pxActor->IsFalling());
    }
    m_xServices.m_bMoveTests = false;
}

// An item counts as held ready once it reaches IDLING. The teleport must send such an item to
// INACTIVE and must not touch the state of one that was never made current.
TEST_F(ClientActorFrameTest, ATeleportPutsDownTheItemHeldReadyButLeavesAnUnreadyOneAlone)
{
    for (bool bReady : {true, false})
    {
        SCOPED_TRACE(bReady);
        Actor* pxActor = Make(bReady ? 31225 : 31226);
        Talmor_Inventory_Group* pxItems = AddGroup(pxActor, ITEMS);
        PlainItem* pxItem = new PlainItem(pxItems, 0x7E000020);
        if (bReady)
        {
            ASSERT_TRUE(pxItems->SetCurrentItem(0x7E000020, true, false, false));
            // A handful of updates brings the item to IDLING. The limit of ten turns an item that
            // gets stuck into a failed assertion instead of an endless loop.
            for (int i = 0; i < 10 && pxItem->GetCurrentState() != Talmor_Inventory_Item::IDLING; ++i)
                pxItems->Update();
            ASSERT_EQ(pxItem->GetCurrentState(), static_cast<u32>(Talmor_Inventory_Item::IDLING));
        }
        const u32 uStateBefore = pxItem->GetCurrentState();

        f32 af[7] = {1.0f, 0.0f, 2.0f, 0.0f, 0.0f, 0.0f, 1.0f};
        EXPECT_TRUE(Deliver(pxActor, TALMOR_MSGID_TELEPORT_FROMSTATICMESSAGE, af, sizeof(af)));
        if (bReady)
        {
            // The teleport itself sets just the destination. The item gets there over the
            // following group updates, which is why the current state is checked after them.
            EXPECT_EQ(pxItem->GetDestinationState(), static_cast<u32>(Talmor_Inventory_Item::INACTIVE));
            for (int i = 0; i < 10; ++i)
                pxItems->Update();
            EXPECT_EQ(pxItem->GetCurrentState(), static_cast<u32>(Talmor_Inventory_Item::INACTIVE)) << "put down";
        }
        else
            EXPECT_EQ(pxItem->GetCurrentState(), uStateBefore);
    }
}

TEST_F(ClientActorFrameTest, EveryClientActorIsASkeletonCandidateWithItsLifeAndAnimation)
{
    Actor* pxLiving = Make(31227);
    Actor* pxDead = Make(31228);
    pxDead->SetHealth(0.0f, 0.0f);
    // The candidates are copies taken at this moment, so the dead actor's health has to be set
    // before the call.
    const std::vector<Talmor_SkeletonCandidate> axCandidates = Talmor_Game_Core::GatherSkeletonCandidates();
    for (const Actor* pxActor : {pxLiving, pxDead})
    {
        SCOPED_TRACE(pxActor->GetGuid());
        const auto it = std::find_if(axCandidates.begin(), axCandidates.end(),
                                     [&](const Talmor_SkeletonCandidate& c) {
                                         // The actor is cast to the base type before the
                                         // comparison, since a base part need not share the
                                         // address of the whole object.
                                         return c.pEntity == static_cast<const Kelto_ClientEntity_PhysicalObject*>(pxActor);
                                     });
        ASSERT_NE(it, axCandidates.end());
        EXPECT_EQ(it->uGuid, pxActor->GetGuid());
        EXPECT_EQ(it->bActive, pxActor->IsActive());
        // Life is read per actor: the one with 0 health is listed as dead but is still listed.
        EXPECT_EQ(it->bDead, pxActor == pxDead);
        EXPECT_FALSE(it->bHasAnimation) << "no skin, so nothing to refresh";
    }
}

TEST_F(ClientActorFrameTest, TheNoCollisionPartnerIsReleasedOnceTheBodiesPart)
{
    // Both made before the network starts, so each has a body of its own.
    Actor* pxActor = Make(31229);
    Actor* pxPartner = Make(31230);
    Kelto_Physics_Object* pxBody = pxActor->GetPhysicsObject();
    Kelto_Physics_Object* pxOther = pxPartner->GetPhysicsObject();
    ASSERT_NE(pxBody, nullptr);
    ASSERT_NE(pxOther, nullptr);
    ASSERT_NE(pxOther->GetRigidBodyInstance(), nullptr);
    // The box is 0.6 wide, so two of them 0.1 apart overlap and two of them 10 apart do not. The
    // third row takes the proxy away from the actor's body: with no shape to test, the partner is
    // released even at 0.1.
    Kelto_CollisionObject_Box xBox(-0.3f, 0.3f, -1.8f, 0.0f, -0.3f, 0.3f);
    struct Case
    {
        bool bProxy;
        f32 fPartnerX;
        bool bKept;
    };
    const Case axCases[] = {
        {true, 0.1f, true},
        {true, 10.0f, false},
        {false, 0.1f, false},
    };
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(testing::Message() << "proxy " << x.bProxy << " at " << x.fPartnerX);
        pxBody->SetCollisionProxyData(x.bProxy ? &xBox : nullptr);
        pxBody->SetPosition(Kelto_Vector_3(0.0f, 0.0f, 0.0f));
        pxOther->SetCollisionProxyData(&xBox);
        pxOther->SetPosition(Kelto_Vector_3(x.fPartnerX, 0.0f, 0.0f));
        // Set again for every row, because a row that releases the partner leaves the handle at
        // -1.
        pxActor->SetNoCollisionHandle(pxOther->GetHandle());
        FrameOf(0.1f);
        pxActor->Update();
        EXPECT_EQ(pxActor->GetNoCollisionHandle(), x.bKept ? pxOther->GetHandle() : -1);
        // The actor and its body hold the handle separately, and they must agree after the update
        // whether it was kept or released.
        EXPECT_EQ(pxBody->GetNoCollisionHandle(), pxActor->GetNoCollisionHandle());
    }
    // Both bodies point at a box on this test's stack, so the pointers are cleared before it goes.
    pxBody->SetCollisionProxyData(nullptr);
    pxOther->SetCollisionProxyData(nullptr);
}

// While the actor is on the ragdoll list, a move start is taken and dropped unless its identifier
// is one of the three let through.
TEST_F(ClientActorFrameTest, ARagdollSwallowsMoveStartsButTheThreeListed)
{
    Actor* pxActor = Make(31230);
    pxActor->CreateMovementSystem();
    Actor::GetRagdollList().AddToList(pxActor, true);
    struct Case
    {
        u32 uMove;
        bool bSwallowed;
    };
    const Case axCases[] = {
        {Talmor_GetMoveID("Talmor_Move_Grabbed"), false},
        {Talmor_GetMoveID("Talmor_Move_Dropped"), false},
        {0xD4B8F6B7u, false},
        {Talmor_GetMoveID("Talmor_Move_SearchCorpse"), true},
        {Talmor_GetMoveID("Talmor_Move_StealthKilled"), true},
    };
    // A ragdoll's own movement system would take a passed-on start: here it has none to start, so only a swallowed
    // message is handled without a report.
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.uMove);
        u8 auc[8] = {};
        // The move identifier is the first word of the payload; the rest stays zero.
        std::memcpy(auc, &x.uMove, 4);
        Kelto_TestAssertCapture xAsserts;
        Deliver(pxActor, KELTO_MSG_MOVE_START, auc, sizeof(auc));
        // Reports are the signal here: a start that is passed on finds no such move and reports
        // it, so a count of zero means the message was swallowed.
        EXPECT_EQ(xAsserts.Count() == 0u, x.bSwallowed) << xAsserts.Text();
    }
    // The ragdoll list belongs to the class and not to the actor, so the test takes its actor off
    // before TearDown deletes it.
    Actor::GetRagdollList().RemoveFromList(pxActor);
}

// ---------------------------------------------------------------------------
// The frame update

TEST_F(ClientActorFrameTest, AFinishedCorpseLeavesTheUpdateListOnEveryMachine)
{
    for (bool bServer : {false, true})
    {
        SCOPED_TRACE(bServer);
        Talmor_Settings::SetIsServer(bServer);
        Actor* pxActor = Make(bServer ? 31300 : 31301);
        Actor::GetRagdollList().AddToList(pxActor, true);
        pxActor->SetHealth(0.0f, 0.0f);
        ASSERT_TRUE(pxActor->IsInUpdateList());
        // The weapon goes after "Talmor.Actor.WeaponDropDelay" (0.2 s) as a ragdoll.
        FrameOf(0.15f);
        // The first frame brings the corpse to 0.15 s, short of the 0.2 s delay, so it keeps its
        // weapon and its place in the list. The next adds 0.1 and passes the delay at 0.25 s; the
        // weapon goes and the actor leaves the list within that same update.
        pxActor->Update();
        EXPECT_FALSE(pxActor->IsWeaponDropped());
        EXPECT_TRUE(pxActor->IsInUpdateList());
        FrameOf(0.1f);
        pxActor->Update();
        EXPECT_TRUE(pxActor->IsWeaponDropped());
        EXPECT_FALSE(pxActor->IsInUpdateList()) << "the frame it dropped its weapon";
        Actor::GetRagdollList().RemoveFromList(pxActor);
    }

    // A move keeps a corpse updating.
    Actor* pxActor = Make(31302);
    Actor::GetRagdollList().AddToList(pxActor, true);
    pxActor->SetHealth(0.0f, 0.0f);
    pxActor->CreateMovementSystem();
    // This move does not finish on its own, so it is still playing when the weapon drops after 0.3
    // s in total. The weapon goes as before, but the actor must stay in the list so that its move
    // keeps being updated.
    ASSERT_TRUE(pxActor->GetMovementSystem()->StartMove(new PlacingMove(pxActor->GetMovementSystem(), 0x5700B002, 0), nullptr));
    FrameOf(0.2f);
    pxActor->Update();
    FrameOf(0.1f);
    pxActor->Update();
    EXPECT_TRUE(pxActor->IsWeaponDropped());
    EXPECT_TRUE(pxActor->IsInUpdateList());
    Actor::GetRagdollList().RemoveFromList(pxActor);
}

// With a frame of 0.1 a countdown of 0.3 falls to 0.2, and one of 0.05 stops at 0 instead of going
// to -0.05. For a dead actor it is cleared at once, so its 0.3 reads 0 after one frame.
TEST_F(ClientActorFrameTest, TheCountdownRunsDownAndIsClearedForTheDead)
{
    struct Case
    {
        f32 fHealth;
        f32 fStart;
        f32 fExpected;
    };
    const Case axCases[] = {{100.0f, 0.3f, 0.2f}, {100.0f, 0.05f, 0.0f}, {0.0f, 0.3f, 0.0f}};
    u32 uGuid = 31310;
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(testing::Message() << x.fHealth << " " << x.fStart);
        Actor* pxActor = Make(uGuid++);
        pxActor->SetHealth(x.fHealth, 0.0f);
        pxActor->SetCountdown(x.fStart);
        FrameOf(0.1f);
        pxActor->Update();
        EXPECT_NEAR(pxActor->GetCountdown(), x.fExpected, 1e-5f);
    }
}

// Being at 0 health is not what sets this countdown: OnKilled puts it at 2 seconds. It is not
// clamped at zero, so the frame that crosses zero leaves it negative, and that is the value it
// keeps.
TEST_F(ClientActorFrameTest, TheDeathCountdownFallsByTheFrameTimeUntilItPassesZero)
{
    Actor* pxActor = Make(31320);
    pxActor->SetHealth(0.0f, 0.0f);
    pxActor->OnKilled(Talmor_ClientPhysicalObject_Hit());
    EXPECT_EQ(pxActor->GetDeathCountdown(), 2.0f);
    // Fourteen frames of 0.15 take it from 0.05 to -0.1; after that it stays.
    for (u32 uFrame = 1; uFrame <= 16; ++uFrame)
    {
        FrameOf(0.15f);
        pxActor->Update();
        // After 13 frames 2 - 1.95 = 0.05 is left, which is still above zero, so frame 14 takes
        // off another 0.15. Frames 15 and 16 check that the value stays at -0.1.
        EXPECT_NEAR(pxActor->GetDeathCountdown(), uFrame <= 14 ? 2.0f - 0.15f * uFrame : -0.1f, 1e-4f) << uFrame;
    }
}

// The rows share one frame length. A zero impulse stays zero, a free body's impulse falls from (2,
// 0, -4) to half of that, and a blocked body loses all of it in the same frame.
TEST_F(ClientActorFrameTest, AStoredRagdollImpulseDecaysUnlessZeroAndIsSpentWhenTheBodyIsBlocked)
{
    // The rig switch answers both HasBodyRig and HasBoneBounds, and it is turned off again at the
    // end together with the blocked flag.
    m_xServices.m_bRig = true;
    struct Case
    {
        Kelto_Vector_3 xImpulse;
        bool bBlocked;
        Kelto_Vector_3 xExpected;
    };
    const Case axCases[] = {
        {Kelto_Vector_3(0.0f, 0.0f, 0.0f), false, Kelto_Vector_3(0.0f, 0.0f, 0.0f)},
        {Kelto_Vector_3(2.0f, 0.0f, -4.0f), false, Kelto_Vector_3(1.0f, 0.0f, -2.0f)},
        {Kelto_Vector_3(2.0f, 0.0f, -4.0f), true, Kelto_Vector_3(0.0f, 0.0f, 0.0f)},
    };
    u32 uGuid = 31320;
    for (const Case& x : axCases)
    {
        Actor* pxActor = Make(uGuid++);
        m_xServices.m_bBlocked = x.bBlocked;
        pxActor->SetRagdollImpulse(x.xImpulse, Kelto_Vector_3(1.0f, 1.0f, 1.0f));
        FrameOf(0.05f);
        pxActor->Update();
        EXPECT_EQ(pxActor->GetRagdollImpulse(), x.xExpected);
    }
    m_xServices.m_bRig = false;
    m_xServices.m_bBlocked = false;
}

// ---------------------------------------------------------------------------
// Physics

class LinkDouble : public Kelto_PhysicalObject_LinkAttachment
{
public:
    // Attaching succeeds without a marker being looked up, so an actor can be linked to a parent
    // whose skin is just a double.
    bool AttachAtMarker(Kelto_PhysicalObject_Skin&, u32) override { return true; }
    void SetHiddenFlag(bool) override {}
    void ClearLineOfSightFlag() override {}
};

class LinkableSkin : public kelto_attachment_test::AnimationDouble
{
public:
    // The base animation double is extended by this one call so that LinkToParent gets a link. The
    // link is new on each call and passes to the caller.
    Kelto_PhysicalObject_LinkAttachment* CreateLinkAttachment(bool, u16, const Kelto_Vector_3&) override
    {
        return new LinkDouble;
    }
};

// A single handler counts placements through three situations. The free actor adds the first
// entry; as a ragdoll and then as a linked child it must add none, so the count stays at 1 to the
// end.
TEST_F(ClientActorFrameTest, LinkedActorsAndRagdollsAreLeftToTheirParentAndRagdoll)
{
    Actor* pxActor = Make(31400);
    pxActor->MakeIntoAI(KELTO_GUID_UNREGISTERED);
    // The cast holds because the physics services double makes no other type of handler.
    HandlerDouble* pxHandler = static_cast<HandlerDouble*>(pxActor->GetPhysicsObjectHandler());
    ASSERT_NE(pxHandler, nullptr);
    pxActor->UpdatePhysics();
    EXPECT_EQ(pxHandler->m_axPlacements.size(), 1u) << "a followed actor follows its interpolator";

    Actor::GetRagdollList().AddToList(pxActor, true);
    pxActor->UpdatePhysics();
    EXPECT_EQ(pxHandler->m_axPlacements.size(), 1u);
    // The actor leaves the ragdoll list before it is linked, so in the last part the link alone
    // can be what holds the placement back.
    Actor::GetRagdollList().RemoveFromList(pxActor);

    Actor* pxVehicle = Make(31401);
    LinkableSkin xChild, xParent;
    pxActor->SetSkin(&xChild);
    pxVehicle->SetSkin(&xParent);
    ASSERT_TRUE(pxActor->LinkToParent(pxVehicle->GetGuid(), 0, 1.0f, false));
    pxActor->UpdatePhysics();
    EXPECT_EQ(pxHandler->m_axPlacements.size(), 1u);
    pxActor->SetSkin(nullptr);
    pxVehicle->SetSkin(nullptr);
}

namespace
{
// A link that has been placed on its parent's marker.
class WorldTwinLink : public LinkDouble
{
public:
    // Gives one fixed transform wherever the parent stands and returns true, as a link that has a
    // place to report does.
    bool GetWorldTransform(Kelto_Vector_3& rxPosition, Kelto_Matrix_3x3& rxOrientation) override
    {
        rxPosition = Kelto_Vector_3(4.0f, 5.0f, 6.0f);
        rxOrientation = Kelto_Maths::IdentityMatrix3x3;
        return true;
    }
};

class WorldTwinSkin : public kelto_attachment_test::AnimationDouble
{
public:
    Kelto_PhysicalObject_LinkAttachment* CreateLinkAttachment(bool, u16, const Kelto_Vector_3&) override
    {
        return new WorldTwinLink;
    }
};
} // namespace

// The server actor moves its body as its twin's current move says: the move's control bits, and
// what the movement system carried the twin this frame.
TEST_F(ClientActorFrameTest, TheServerWorldReadsTheTwinsMove)
{
    // With this factory the movement system starts without the game's own moves, so the
    // identifiers used below are free for PlacingMove.
    FrameNoMovesFactory xNoMoves;
    Actor::SetMoveFactory(&xNoMoves);
    Actor* pxActor = Make(31408);
    Talmor_ServerActor_World& rxWorld = Talmor_ServerActor_World::Get();
    Talmor_ServerActor_Move xMove;
    // The queries are made in the order in which the twin gains its parts: no movement system,
    // then a system without a move, then a playing move. The first two must answer false.
    EXPECT_FALSE(rxWorld.GetTwinMove(pxActor->GetGuid(), xMove)) << "no movement system";
    ASSERT_TRUE(pxActor->CreateMovementSystem());
    Kelto_Movement_System* pxSystem = pxActor->GetMovementSystem();
    EXPECT_FALSE(rxWorld.GetTwinMove(pxActor->GetGuid(), xMove)) << "no move";

    Kelto_Move* pxMove = new PlacingMove(pxSystem, Talmor_GetMoveID("Talmor_Move_AICover_Enter"), 2);
    // Orientation control and the upright flag are set apart from the position control, so the
    // three answers read from xMove below can be checked one by one.
    pxMove->SetOrientationControl(1);
    pxMove->SetNotUpright(true);
    ASSERT_TRUE(pxSystem->StartMove(pxMove, nullptr));
    // Two positions are given so that there is a movement to report. The delta is the second minus
    // the first: (1.5 - 1, 2 - 2, 2 - 3) = (0.5, 0, -1), while the position is simply the last
    // one.
    pxSystem->SetPosition(Kelto_AVector3(1.0f, 2.0f, 3.0f));
    pxSystem->SetPosition(Kelto_AVector3(1.5f, 2.0f, 2.0f));
    Kelto_Quat xHalfTurn;
    // A half turn about y turns x and z around, so the first and third diagonal elements are
    // cos(pi) = -1. An orientation left at identity would give +1 in both.
    xHalfTurn.FromAxisAngle(3.14159265f, Kelto_Vector_3(0.0f, 1.0f, 0.0f));
    pxSystem->SetOrientation(xHalfTurn);

    ASSERT_TRUE(rxWorld.GetTwinMove(pxActor->GetGuid(), xMove));
    EXPECT_EQ(xMove.GetPositionMethod(), 2u);
    EXPECT_TRUE(xMove.GivesOrientation());
    EXPECT_FALSE(xMove.KeepsUpright());
    EXPECT_EQ(xMove.m_xPositionDelta, Kelto_Vector_3(0.5f, 0.0f, -1.0f));
    EXPECT_EQ(xMove.m_xPosition, Kelto_Vector_3(1.5f, 2.0f, 2.0f));
    EXPECT_NEAR(xMove.m_xOrientation.e11, -1.0f, 1e-5f);
    EXPECT_NEAR(xMove.m_xOrientation.e33, -1.0f, 1e-5f);
    EXPECT_FALSE(rxWorld.GetTwinMove(99999, xMove)) << "no twin";
    // Once the move stops, the twin has nothing to say about its movement, although its movement
    // system is still there.
    pxSystem->StopCurrentMove(true, true);
    EXPECT_FALSE(rxWorld.GetTwinMove(pxActor->GetGuid(), xMove));
    Actor::SetMoveFactory(nullptr);
}

// The server actor counts as in cover while its twin holds a low or high cover point, and only then.
TEST_F(ClientActorFrameTest, TheServerWorldSeesATwinHoldingCover)
{
    FrameNoMovesFactory xNoMoves;
    Actor::SetMoveFactory(&xNoMoves);
    Actor* pxActor = Make(31407);
    Talmor_ServerActor_World& rxWorld = Talmor_ServerActor_World::Get();
    EXPECT_FALSE(rxWorld.IsTwinInAICover(pxActor->GetGuid())) << "no movement system";
    ASSERT_TRUE(pxActor->CreateMovementSystem());
    Kelto_Movement_System* pxSystem = pxActor->GetMovementSystem();
    EXPECT_FALSE(rxWorld.IsTwinInAICover(pxActor->GetGuid())) << "no move";
    // The answer depends on which move is playing, so each row starts a move that differs in its
    // identifier alone: the low and the high holding moves count, and entering or returning does
    // not.
    const struct
    {
        const char* szMove;
        bool bInCover;
    } axCases[] = {
        {"Talmor_Move_AICover_In", true},
        {"Talmor_Move_AICover_InHigh", true},
        // On the way to cover is not in it.
        {"Talmor_Move_AICover_Enter", false},
        {"Talmor_Move_AICover_ReturnHigh", false},
    };
    for (const auto& rxCase : axCases)
    {
        SCOPED_TRACE(rxCase.szMove);
        // The system owns the move once it registers itself.
        Kelto_Move* pxMove = new PlacingMove(pxSystem, Talmor_GetMoveID(rxCase.szMove), 0);
        ASSERT_TRUE(pxSystem->StartMove(pxMove, nullptr));
        EXPECT_EQ(rxWorld.IsTwinInAICover(pxActor->GetGuid()), rxCase.bInCover);
        // Stopping between rows checks that the answer falls back to false with the move and lets
        // the next row start from no move.
        pxSystem->StopCurrentMove(true, true);
        EXPECT_FALSE(rxWorld.IsTwinInAICover(pxActor->GetGuid()));
    }
    EXPECT_FALSE(rxWorld.IsTwinInAICover(99999)) << "no twin";
    Actor::SetMoveFactory(nullptr);
}

// The server twin of a linked actor stands where the client actor's link attachment hangs.
TEST_F(ClientActorFrameTest, TheServerWorldAnswersWhereALinkedTwinHangs)
{
    Actor* pxActor = Make(31405);
    Actor* pxVehicle = Make(31406);
    Talmor_ServerActor_World& rxWorld = Talmor_ServerActor_World::Get();
    // The starting value differs from the link's (4, 5, 6), so the check after linking shows that
    // the call wrote the position.
    Kelto_Vector_3 xPosition(7.0f, 7.0f, 7.0f);
    Kelto_Matrix_3x3 xOrientation;
    // An actor without a link and a GUID without an actor both answer false, which is how the
    // caller learns that there is no transform to use.
    EXPECT_FALSE(rxWorld.GetTwinAttachmentTransform(pxActor->GetGuid(), xPosition, xOrientation)) << "not linked";
    EXPECT_FALSE(rxWorld.GetTwinAttachmentTransform(99999, xPosition, xOrientation)) << "no twin";
    WorldTwinSkin xChild, xParent;
    pxActor->SetSkin(&xChild);
    pxVehicle->SetSkin(&xParent);
    ASSERT_TRUE(pxActor->LinkToParent(pxVehicle->GetGuid(), 0, 1.0f, false));
    ASSERT_TRUE(rxWorld.GetTwinAttachmentTransform(pxActor->GetGuid(), xPosition, xOrientation));
    EXPECT_EQ(xPosition, Kelto_Vector_3(4.0f, 5.0f, 6.0f));
    pxActor->SetSkin(nullptr);
    pxVehicle->SetSkin(nullptr);
}

// A bullet-camera victim seated in a client vehicle takes the vehicle along: the vehicle goes where
// its seat (the link's world transform) meets the shot, and registers with the camera there.
TEST_F(ClientActorFrameTest, ASeatedBulletCameraVictimPlacesItsVehicleSoTheSeatMeetsTheShot)
{
    Actor* pxActor = Make(31450);
    // The truck is not made through Make, so its GUID is set by hand here and cleared right after,
    // so that an entity created later does not pick up 31451.
    Kelto_Entity_System::SetPendingCreationGuid(31451);
    Talmor_ClientVehicle_Truck* pxTruck = new Talmor_ClientVehicle_Truck(TALMOR_ENTITYCLASS_TRUCK, true);
    Kelto_Entity_System::SetPendingCreationGuid(KELTO_GUID_UNREGISTERED);
    // The link double gives (4, 5, 6) whatever the truck does, so that point is the seat's offset
    // from the truck just while the truck stands unrotated at the origin.
    pxTruck->SetTransform(Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Maths::IdentityMatrix3x3);
    WorldTwinSkin xChild, xParent;
    pxActor->SetSkin(&xChild);
    pxTruck->SetSkin(&xParent);
    ASSERT_TRUE(pxActor->LinkToParent(pxTruck->GetGuid(), 0, 1.0f, false));
    // Without a model the vehicle has no seat to place.
    pxActor->RegisterBulletCam(Kelto_Vector_3(10.0f, 5.0f, 6.0f), Kelto_Maths::IdentityMatrix3x3, false, false, false);
    // The registration passes over a vehicle without an animation: its count stays at 0, although
    // the seated actor itself was registered.
    EXPECT_EQ(pxTruck->GetBulletCamRegistrationCount(), 0u);
    pxActor->UnregisterBulletCam();
    // The seat stands at (4, 5, 6) of the vehicle at the origin: the shot at (10, 5, 6) puts it at (6, 0, 0).
    pxTruck->SetSkinAnimation(new Kelto_Animation(0));
    pxActor->RegisterBulletCam(Kelto_Vector_3(10.0f, 5.0f, 6.0f), Kelto_Maths::IdentityMatrix3x3, false, false, false);
    // The vehicle is moved by the difference between the shot and the seat: (10 - 4, 5 - 5, 6 - 6)
    // = (6, 0, 0). It is not put at the shot itself.
    EXPECT_EQ(pxTruck->GetBulletCamRegistrationCount(), 1u);
    const Kelto_Vector_3 xAt = pxTruck->GetPosition();
    EXPECT_NEAR(xAt.x, 6.0f, 1e-5f);
    EXPECT_NEAR(xAt.y, 0.0f, 1e-5f);
    EXPECT_NEAR(xAt.z, 0.0f, 1e-5f);
    pxActor->SetSkin(nullptr);
    pxTruck->SetSkin(nullptr);
}

// While a placing move plays, the actor stands exactly where the move puts it and its blend is
// held at 0. After the move the blend climbs by 1/12 per fixed step, and the interpolator's lag
// grows with it up to six steps.
TEST_F(ClientActorFrameTest, APlacingMoveResetsTheFollowedActorThenTheLagRegrowsOverTwelveSteps)
{
    Actor* pxActor = Make(31410);
    pxActor->MakeIntoAI(KELTO_GUID_UNREGISTERED);
    HandlerDouble* pxHandler = static_cast<HandlerDouble*>(pxActor->GetPhysicsObjectHandler());
    Kelto_PosAndOriInterpolator* pxInterpolator = pxActor->GetInterpolator();
    ASSERT_NE(pxInterpolator, nullptr);
    pxActor->CreateMovementSystem();
    Kelto_Movement_System* pxMovement = pxActor->GetMovementSystem();
    // Position control 2 is what makes this a placing move; with 0 the actor would go on following
    // its interpolator.
    ASSERT_TRUE(pxMovement->StartMove(new PlacingMove(pxMovement, 0x5700B003, 2), nullptr));

    const f32 fStep = Kelto_Physics_System::GetFixedTimeStep();
    for (u32 uFrame = 0; uFrame < 3; ++uFrame)
    {
        FrameOf(fStep);
        // PlacingMove has no positions of its own, so the test feeds them in: x is 1, 2 and 3 over
        // the three frames, and each must be the latest placement after that frame's physics
        // update.
        pxMovement->SetPosition(Kelto_AVector3(Kelto_Vector_3(1.0f + uFrame, 0.0f, 0.0f)));
        pxActor->UpdatePhysics();
        pxActor->UpdateRemoteBlend();
        ASSERT_FALSE(pxHandler->m_axPlacements.empty());
        EXPECT_EQ(pxHandler->m_axPlacements.back(), Kelto_Vector_3(1.0f + uFrame, 0.0f, 0.0f)) << "onto the move";
        EXPECT_EQ(pxActor->GetRemoteBlend(), 0.0f);
    }
    EXPECT_TRUE(pxHandler->m_abResets.back()) << "a full reset while the move places the actor";

    pxMovement->StopCurrentMove(true, true);
    for (u32 uStep = 1; uStep <= 12; ++uStep)
    {
        FrameOf(fStep);
        pxActor->UpdateRemoteBlend();
        // Each frame lasts one fixed step, so the frame number over 12 is the expected blend: step
        // 3 gives 0.25, step 12 gives 1.
        EXPECT_NEAR(pxActor->GetRemoteBlend(), uStep / 12.0f, 1e-4f);
        // The lag set this frame follows the blend of the frame before.
        EXPECT_NEAR(pxInterpolator->GetTimeOffset(), 6.0f * fStep * (uStep - 1) / 12.0f, 1e-5f);
    }
    // The lag is one frame behind the blend: at step 12 the blend reaches 1 but the lag is still 6
    // * 11/12 = 5.5 steps. One more frame brings it to the full 6, and the blend must stay at 1
    // rather than grow past it.
    FrameOf(fStep);
    pxActor->UpdateRemoteBlend();
    EXPECT_EQ(pxActor->GetRemoteBlend(), 1.0f);
    EXPECT_NEAR(pxInterpolator->GetTimeOffset(), 6.0f * fStep, 1e-6f);
}

TEST_F(ClientActorFrameTest, ASecondHandOverChangesNothing)
{
    Actor* pxActor = Make(31420);
    HandlerDouble* pxOwn = static_cast<HandlerDouble*>(pxActor->GetPhysicsObjectHandler());
    ASSERT_NE(pxOwn, nullptr);
    Kelto_Physics_Object* pxBody = pxActor->GetPhysicsObject();

    Talmor_ClientActor_PhysicsHandler* pxHandler = nullptr;
    Kelto_Physics_Object* pxTaken = nullptr;
    // The hand-over moves both pointers out through the references: the caller now holds the
    // handler and the body, and the actor holds neither and remembers it by its flag.
    pxActor->HandOverPhysics(pxHandler, pxTaken);
    EXPECT_EQ(pxHandler, pxOwn);
    EXPECT_EQ(pxTaken, pxBody);
    EXPECT_EQ(pxActor->GetPhysicsObjectHandler(), nullptr);
    EXPECT_EQ(pxActor->GetPhysicsObject(), nullptr);
    EXPECT_NE(pxActor->GetActorFlags() & Actor::FLAG_PHYSICS_HANDED_TO_SERVER, 0u);

    Talmor_ClientActor_PhysicsHandler* pxSecond = nullptr;
    Kelto_Physics_Object* pxSecondBody = nullptr;
    // The actor has nothing left to give, so both pointers must stay null. A stale pointer here
    // would give the handler two holders.
    pxActor->HandOverPhysics(pxSecond, pxSecondBody);
    EXPECT_EQ(pxSecond, nullptr);
    EXPECT_EQ(pxSecondBody, nullptr);

    // The way back clears the caller's pointers too, so there is one holder at a time in either
    // direction.
    pxActor->TakeBackPhysics(pxHandler, pxTaken);
    EXPECT_EQ(pxHandler, nullptr);
    EXPECT_EQ(pxTaken, nullptr);
    EXPECT_EQ(pxActor->GetPhysicsObjectHandler(), pxOwn);
    EXPECT_EQ(pxActor->GetPhysicsObject(), pxBody);
    EXPECT_EQ(pxActor->GetActorFlags() & Actor::FLAG_PHYSICS_HANDED_TO_SERVER, 0u);

    // The flag setter switches external control once per change.
    pxActor->SetPhysicsHandedOver(true);
    // Asking for the state the actor is already in must not reach the handler. Three calls with
    // two real changes give one enable and one disable.
    pxActor->SetPhysicsHandedOver(true);
    pxActor->SetPhysicsHandedOver(false);
    EXPECT_EQ(pxOwn->m_uEnabled, 1u);
    EXPECT_EQ(pxOwn->m_uDisabled, 1u);
}

TEST_F(ClientActorFrameTest, TheActorBlueprintSetsItsTuningWithDefaults)
{
    // The helpers build blueprint parameters from a name hash, a type tag and one 32-bit word.
    // Floats go in under tag 1 with their bits copied, because converting the value would store a
    // different word.
    auto Param = [](u32 uHash, s32 iTag, u32 uWord) { return TestParam{uHash, 0, iTag, uWord, ""}; };
    auto Float = [&](u32 uHash, f32 f) {
        u32 u;
        std::memcpy(&u, &f, 4);
        return Param(uHash, 1, u);
    };
    // The first blueprint has no parameters, so every value read from it is a default. The second
    // sets each of its parameters to something other than that default, so a parameter that was
    // skipped is noticed.
    const std::vector<TestBlueprint> axActors = {
        TestBlueprint{0xAC000001, 0xAC000001, 0, {}},
        TestBlueprint{0xAC000002, 0xAC000002, 0,
                      {Float(0x4DB5A07C, 150.0f), Param(0x1410F8A8, 3, 0x1007), Param(0xA61A6641, 2, 1),
                       Param(0x51A8C01C, 3, 0x2008), Float(0x972806B9, 30.0f), Float(0x19D5C472, 5.0f),
                       Param(0x0AA2EC13, 3, 0x3009), Param(0x98322A24, 3, 0x400A), Param(0x4CB25225, 3, 0x500B)}},
    };
    const std::vector<TestBlueprint> axPlayer = {
        TestBlueprint{0xE845FEA3, 0xE845FEA3, 0, {Float(0xA272B457, 0.5f)}},
    };
    // The first load has no player blueprint, so the plain actor must keep its default ray radii,
    // 0.25 and 0.75.
    ASSERT_EQ(LoadTestBody(WriteTestBody(3, false, {TestType{Actor::uBLUEPRINT_TYPE_ACTOR, axActors}}), false), 0u);

    Actor* pxPlain = Make(31430);
    pxPlain->ApplyBlueprint(Kelto_Blueprint_System::GetBlueprint(Actor::uBLUEPRINT_TYPE_ACTOR, 0xAC000001));
    EXPECT_EQ(pxPlain->GetHealthScale(), 100.0f);
    EXPECT_EQ(pxPlain->GetIncapacitationTime(), 20.0f);
    EXPECT_EQ(pxPlain->GetResuscitationTime(), 10.0f);
    EXPECT_EQ(pxPlain->GetRayTargetInnerRadius(), 0.25f);
    EXPECT_EQ(pxPlain->GetRayTargetOuterRadius(), 0.75f);
    EXPECT_EQ(pxPlain->GetLootBlueprintHash(), 0u);
    EXPECT_EQ(pxPlain->GetDetailedLOSSkinHash(), 0u);
    EXPECT_EQ(pxPlain->GetInternalsSkin(), 0u);
    EXPECT_FALSE(pxPlain->CanShowInternals());
    EXPECT_EQ(pxPlain->GetPickupSoundHash(), 0u);
    EXPECT_EQ(pxPlain->GetCorpseSearchSoundHash(), 0u);
    EXPECT_FALSE(pxPlain->IsStateBit25Set());

    // The second load adds the player blueprint, which carries one of the two radii. The actor
    // takes 0.5 for the inner one and keeps 0.75 for the outer, although neither value is in its
    // own blueprint.
    ASSERT_EQ(LoadTestBody(WriteTestBody(3, false, {TestType{Actor::uBLUEPRINT_TYPE_ACTOR, axActors},
                                                    TestType{Actor::uBLUEPRINT_TYPE_PLAYER, axPlayer}}),
                           false),
              0u);
    Actor* pxTuned = Make(31431);
    pxTuned->ApplyBlueprint(Kelto_Blueprint_System::GetBlueprint(Actor::uBLUEPRINT_TYPE_ACTOR, 0xAC000002));
    EXPECT_EQ(pxTuned->GetHealthScale(), 150.0f);
    EXPECT_EQ(pxTuned->GetLootBlueprintHash(), 0x1007u);
    EXPECT_TRUE(pxTuned->IsStateBit25Set());
    EXPECT_EQ(pxTuned->GetDetailedLOSSkinHash(), 0x2008u);
    EXPECT_EQ(pxTuned->GetInternalsSkin(), 0x500Bu) << "the internals skin the server actor also reads";
    EXPECT_TRUE(pxTuned->CanShowInternals());
    EXPECT_EQ(pxTuned->GetIncapacitationTime(), 30.0f);
    EXPECT_EQ(pxTuned->GetResuscitationTime(), 5.0f);
    EXPECT_EQ(pxTuned->GetPickupSoundHash(), 0x3009u);
    EXPECT_EQ(pxTuned->GetCorpseSearchSoundHash(), 0x400Au);
    EXPECT_EQ(pxTuned->GetRayTargetInnerRadius(), 0.5f);
    EXPECT_EQ(pxTuned->GetRayTargetOuterRadius(), 0.75f) << "a radius the blueprint lacks keeps its value";
}

// The two passes are alike but for the death reaction. With it the stored impulse is used up on
// release and reads zero; without it the impulse is still there for later. The two kill flags are
// cleared either way.
TEST_F(ClientActorFrameTest, AReleasedBulletCameraVictimSpendsTheStoredImpulseOnlyWithTheDeathReaction)
{
    for (bool bDeathReaction : {true, false})
    {
        SCOPED_TRACE(bDeathReaction);
        Actor* pxActor = Make(bDeathReaction ? 31440 : 31441);
        Kelto_Matrix_3x3 xIdentity(1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f);
        pxActor->RegisterBulletCam(Kelto_Vector_3(4.0f, 0.0f, 4.0f), xIdentity, false, false, false);
        EXPECT_TRUE(pxActor->IsRegisteredWithBulletCam());
        // Registering places the victim at the shot straight away, without waiting for an update.
        EXPECT_EQ(pxActor->GetPosition(), Kelto_Vector_3(4.0f, 0.0f, 4.0f));
        if (bDeathReaction)
            pxActor->BulletCamDeathReaction(Talmor_ClientPhysicalObject_Hit());
        // The impulse is stored after the reaction and before the release, so its disappearance
        // can be put down to UnregisterBulletCam.
        pxActor->SetRagdollImpulse(Kelto_Vector_3(0.0f, -3.0f, 9.0f), Kelto_Vector_3(4.0f, -1.0f, 4.0f));
        pxActor->SetActorFlag(Actor::FLAG_CANNOT_BE_DAMAGED | Actor::FLAG_BULLETCAM_KILL, true);
        pxActor->UnregisterBulletCam();
        EXPECT_FALSE(pxActor->IsRegisteredWithBulletCam());
        EXPECT_EQ(pxActor->GetActorFlags() & (Actor::FLAG_CANNOT_BE_DAMAGED | Actor::FLAG_BULLETCAM_KILL), 0u);
        EXPECT_EQ(pxActor->GetRagdollImpulse() == Kelto_Vector_3(0.0f, 0.0f, 0.0f), bDeathReaction);
    }
}

// ---------------------------------------------------------------------------
// Pickups

TEST_F(ClientActorFrameTest, AWeaponPickupNeedsTheControlAndTheCooldown)
{
    EnsureNetwork();
    Actor* pxActor = Make(31500);
    pxActor->SetActorFlag(Actor::FLAG_LOCAL_PLAYER, true);
    AddGroup(pxActor, WEAPONS);
    m_xServices.m_bInput = true;
    struct Case
    {
        f32 fControl;
        f32 fCooldown;
        bool bCollected;
    };
    // Without the control nothing is collected, and with the control a remaining cooldown of 0.5
    // still blocks. A cooldown of 0 or below, such as -0.2, lets the pickup through. A refused try
    // shows prompt 22 and leaves the cooldown as it was, while a successful one shows no prompt
    // and sets it to 1.
    const Case axCases[] = {{0.0f, 0.0f, false}, {1.0f, 0.5f, false}, {1.0f, 0.0f, true}, {1.0f, -0.2f, true}};
    u32 uGuid = 40000;
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(testing::Message() << x.fControl << " " << x.fCooldown);
        PickupDouble xPickup(uGuid++, Talmor_ClientActor_Pickup::KIND_WEAPON, Kelto_Vector_3(0.0f, 0.0f, 1.0f));
        m_xServices.m_fInteract = x.fControl;
        m_xServices.m_axPrompts.clear();
        // Set per row, since a row that collects leaves a full second of cooldown behind.
        pxActor->SetPickupCooldown(x.fCooldown);
        EXPECT_EQ(pxActor->TryPickUp(&xPickup, false), x.bCollected);
        EXPECT_EQ(xPickup.IsCollected(), x.bCollected);
        EXPECT_EQ(m_xServices.HasPrompt(22), !x.bCollected);
        EXPECT_EQ(pxActor->GetPickupCooldown(), x.bCollected ? 1.0f : x.fCooldown);
    }
    // Found automatically by the search box, an unowned weapon waits for the control.
    PickupDouble xPickup(uGuid++, Talmor_ClientActor_Pickup::KIND_WEAPON, Kelto_Vector_3(0.0f, 0.0f, 1.0f));
    EXPECT_FALSE(pxActor->TryPickUp(&xPickup, true));
    EXPECT_FALSE(pxActor->TryPickUp(nullptr, false));
    m_xServices.m_bInput = false;
}

TEST_F(ClientActorFrameTest, ACrateBeatsANearerPickup)
{
    EnsureNetwork();
    Actor* pxActor = Make(31510);
    pxActor->SetActorFlag(Actor::FLAG_LOCAL_PLAYER, true);
    Talmor_Inventory_Group* pxWeapons = AddGroup(pxActor, WEAPONS);
    PlainItem* pxRifle = new PlainItem(pxWeapons, 0x7E000010);
    // The rifle has room for 100 and has been given none, so the crate has something to offer. Its
    // hash is the blueprint expected with the prompt.
    pxRifle->SetMaxQuantity(100);
    ASSERT_EQ(pxWeapons->GetItem(0x7E000010), pxRifle);
    m_xServices.m_bInput = true;
    m_xServices.m_fInteract = 0.0f;
    // From an actor at the origin the crate is about 1.2 away and the weapon about 0.8, so a
    // choice by distance alone would take the weapon.
    PickupDouble xCrate(41000, Talmor_ClientActor_Pickup::KIND_CRATE, Kelto_Vector_3(0.0f, -0.5f, 1.1f));
    PickupDouble xWeapon(41001, Talmor_ClientActor_Pickup::KIND_WEAPON, Kelto_Vector_3(0.1f, -0.5f, 0.6f));
    m_xServices.m_apxPickups = {&xCrate, &xWeapon};
    pxActor->UpdatePickupsAndBodies();
    // A single prompt is expected for two candidates: the search settles on one pickup and the
    // other stays silent.
    ASSERT_EQ(m_xServices.m_axPrompts.size(), 1u);
    EXPECT_EQ(m_xServices.m_axPrompts[0].uPrompt, 25u) << "the crate's prompt, not the weapon's";
    EXPECT_EQ(m_xServices.m_axPrompts[0].uBlueprint, 0x7E000010u);

    // Pressing the control starts the crate move.
    m_xServices.m_fInteract = 1.0f;
    pxActor->UpdatePickupsAndBodies();
    // The crate is not emptied on the key press. What the actor does at this point is ask for move
    // test 33, once; collecting waits for the move itself.
    EXPECT_EQ(m_xServices.m_auMoveTests, std::vector<u32>{33});
    m_xServices.m_apxPickups.clear();
    m_xServices.m_axPrompts.clear();
    m_xServices.m_bInput = false;
}

TEST_F(ClientActorFrameTest, AnItemOfTheBusyTypesHeldReadyOffersNoPickup)
{
    EnsureNetwork();
    // Three items that differ in the value of one parameter. Values 7 and 12 are the ones that
    // hold pickups back and 11 is the control case. The last row uses the 7 again without holding
    // it, so the value alone must not be enough.
    const std::vector<TestBlueprint> axItems = {
        TestBlueprint{0x7E000030, 0x7E000030, 0, {TestParam{0x51DDE356, 0, 0, 7, ""}}},
        TestBlueprint{0x7E000031, 0x7E000031, 0, {TestParam{0x51DDE356, 0, 0, 12, ""}}},
        TestBlueprint{0x7E000032, 0x7E000032, 0, {TestParam{0x51DDE356, 0, 0, 11, ""}}},
    };
    ASSERT_EQ(LoadTestBody(WriteTestBody(3, false, {TestType{Talmor_Inventory_Item::uITEM_BLUEPRINT_TYPE, axItems}}), false), 0u);
    struct Case
    {
        u32 uItem;
        bool bHeld;
        bool bOffered;
    };
    const Case axCases[] = {
        {0x7E000030, true, false},
        {0x7E000031, true, false},
        {0x7E000032, true, true},
        {0x7E000030, false, true},
    };
    u32 uGuid = 31520;
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << x.uItem << " held " << x.bHeld);
        Actor* pxActor = Make(uGuid++);
        pxActor->SetActorFlag(Actor::FLAG_LOCAL_PLAYER, true);
        Talmor_Inventory_Group* pxWeapons = AddGroup(pxActor, WEAPONS);
        PlainItem* pxRifle = new PlainItem(pxWeapons, 0x7E000010);
        // Room in the rifle is what gives the crate something to offer, so a missing prompt can be
        // put down to the held item.
        pxRifle->SetMaxQuantity(100);
        Talmor_Inventory_Group* pxItems = AddGroup(pxActor, ITEMS);
        PlainItem* pxItem = new PlainItem(pxItems, x.uItem);
        // The blueprint has to be read into the item, as the constructor was given nothing but the
        // hash.
        ASSERT_TRUE(pxItem->InitialiseFromBlueprint());
        if (x.bHeld)
        {
            // Being current is not yet being held ready: the updates below must take the item to
            // IDLING before the pickup search runs.
            ASSERT_TRUE(pxItems->SetCurrentItem(x.uItem, true, false, false));
            for (int i = 0; i < 10 && pxItem->GetCurrentState() != Talmor_Inventory_Item::IDLING; ++i)
                pxItems->Update();
            ASSERT_EQ(pxItem->GetCurrentState(), static_cast<u32>(Talmor_Inventory_Item::IDLING));
        }
        m_xServices.m_bInput = true;
        m_xServices.m_fInteract = 0.0f;
        PickupDouble xCrate(41100, Talmor_ClientActor_Pickup::KIND_CRATE, Kelto_Vector_3(0.0f, -0.5f, 1.1f));
        // The list is replaced in every row because it points at a crate that lives for one pass
        // of the loop.
        m_xServices.m_apxPickups = {&xCrate};
        m_xServices.m_axPrompts.clear();
        pxActor->UpdatePickupsAndBodies();
        EXPECT_EQ(m_xServices.m_axPrompts.size(), x.bOffered ? 1u : 0u);
    }
    m_xServices.m_apxPickups.clear();
    m_xServices.m_axPrompts.clear();
    m_xServices.m_bInput = false;
}

// The animation's combined flags as the test sets them; nothing else of a handler.
class CrateFlagsHandler : public Talmor_ClientActor_AnimationHandler
{
public:
    bool IsRagdoll() override { return false; }
    bool MakeRagdoll(const Kelto_Vector_3&, const Kelto_Matrix_3x3&) override { return false; }
    s32 GetRagdollID() override { return -1; }
    void SetNotRagdoll() override {}
    bool IsRagdollActive() override { return false; }
    bool IsRagdollBodyActive() override { return false; }
    void SetRagdollActive(bool) override {}
    bool StartRecoveryAnimation(u32, const Kelto_Vector_3&, const Kelto_Matrix_3x3&, const void*) override { return false; }
    bool HasAnimation() override { return true; }
    // Returns the word the test has set, so the collect moment can be given or withheld frame by
    // frame without an animation playing.
    u32 GetControllerFlags() override { return m_uFlags; }
    u32 GetEventFlags() override { return 0; }
    void ClearRootGroupTween() override {}
    bool GetRootMotion(Kelto_Vector_3&) override { return false; }
    bool GetRootDeltaRotation(Kelto_Quat&) override { return false; }
    bool IsSkinSlotUsed(u32) override { return false; }
    void SetSkin(u32, u32) override {}
    void ClearSkin(u32) override {}
    void ResetTextureAnimation() override {}
    void CreateDeadPoseAnimation(u32) override {}
    u32 GetStateIndex() override { return 0; }
    bool GetAnimStateData(Talmor_ClientActor_AnimStateData&) override { return false; }
    void PlayDeathPair(u32, u32) override {}
    bool PlayFlinch(s32, f32, const Kelto_Vector_3&, bool, bool, bool) override { return false; }
    void StartDeathAnimation(u32) override {}
    void PlayVehicleHitReaction(u32, u32) override {}
    void StartHitBlend(s32, f32) override {}
    void SetFirstSkinHitWeight(f32) override {}
    u32 m_uFlags = 0;
};

// Using a crate takes three steps: the key press marks the actor as using it, the crate move
// starts, and the move's flag then gives the moment to collect. UpdateCrateUse has to see the
// right move and the right flag together before it fills the weapon.
TEST_F(ClientActorFrameTest, ACrateFillsTheWeaponAtTheCrateMovesCollectMoment)
{
    EnsureNetwork();
    FrameNoMovesFactory xNoMoves;
    Actor::SetMoveFactory(&xNoMoves);
    Actor* pxActor = Make(31511);
    pxActor->SetActorFlag(Actor::FLAG_LOCAL_PLAYER, true);
    CrateFlagsHandler xHandler;
    pxActor->SetAnimHandler(&xHandler);
    Talmor_Inventory_Group* pxWeapons = AddGroup(pxActor, WEAPONS);
    PlainItem* pxRifle = new PlainItem(pxWeapons, 0x7E000010);
    pxRifle->SetMaxQuantity(100);
    m_xServices.m_bInput = true;
    m_xServices.m_fInteract = 1.0f;
    PickupDouble xCrate(41010, Talmor_ClientActor_Pickup::KIND_CRATE, Kelto_Vector_3(0.0f, -0.5f, 1.1f));
    m_xServices.m_apxPickups = {&xCrate};
    pxActor->UpdatePickupsAndBodies();
    ASSERT_TRUE(pxActor->IsUsingCrate());
    ASSERT_TRUE(pxActor->CreateMovementSystem());
    Kelto_Movement_System* pxSystem = pxActor->GetMovementSystem();
    const u32 uCrateMove = Talmor_GetMoveID("Talmor_Move_UseCrate");
    // The services double records the request for a move test and does nothing with it, so the
    // move that would follow is started by hand.
    ASSERT_TRUE(pxSystem->StartMove(new PlacingMove(pxSystem, uCrateMove, 0), nullptr));
    m_xServices.m_axPrompts.clear();
    m_xServices.m_auMoveTests.clear();
    // The flag under another move is no collect moment (that move is not the crate's: the crate move is
    // asked for again); the crate move without its flag is waited for.
    struct Case
    {
        u32 uMove, uFlags;
        bool bCollected;
        std::vector<u32> auMoveTests;
    };
    // Flag 0x200 under a foreign move collects nothing and asks for test 33 again. The crate move
    // with 0x100 collects nothing and asks for nothing, as it is merely waiting. The crate move
    // with 0x200 collects, shows prompt 55 and ends the use.
    const Case axCases[] = {{0x5700B011, 0x200, false, {33}}, {uCrateMove, 0x100, false, {}}, {uCrateMove, 0x200, true, {}}};
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << x.uMove << " " << x.uFlags);
        if (pxSystem->GetCurrentMove()->GetHash() != x.uMove)
        {
            // A move that the system already holds is looked up and started again, so the crate
            // move from before the loop is reused and a new one is made just for an identifier not
            // seen yet.
            Kelto_Move* pxMove = pxSystem->FindMove(x.uMove);
            ASSERT_TRUE(pxSystem->StartMove(pxMove ? pxMove : new PlacingMove(pxSystem, x.uMove, 0), nullptr));
        }
        xHandler.m_uFlags = x.uFlags;
        pxActor->UpdateCrateUse();
        EXPECT_EQ(pxActor->IsUsingCrate(), !x.bCollected);
        EXPECT_EQ(m_xServices.HasPrompt(55), x.bCollected);
        EXPECT_EQ(m_xServices.m_auMoveTests, x.auMoveTests);
        // Cleared per row so that the request of the first row is not counted in the next. Prompts
        // need no clearing here, as the one looked for comes in the last row.
        m_xServices.m_auMoveTests.clear();
    }
    EXPECT_EQ(pxRifle->GetQuantity(), 100u) << "filled as far as it takes";
    pxActor->SetAnimHandler(nullptr);
    m_xServices.m_apxPickups.clear();
    m_xServices.m_axPrompts.clear();
    m_xServices.m_bInput = false;
}

// The roll runs over the sum of the weights, here 4. Candidate 0 takes rolls up to and including
// 1, candidate 1 the rest up to 4, so 2 and 3.9999 both give 1. The third has weight 0 and is not
// reached.
TEST_F(ClientActorFrameTest, LootIsDrawnByWeight)
{
    const f32 afWeights[] = {1.0f, 3.0f, 0.0f};
    struct Case
    {
        f32 fRoll;
        s32 iChosen;
    };
    const Case axCases[] = {{0.0f, 0}, {0.5f, 0}, {1.0f, 0}, {2.0f, 1}, {3.9999f, 1}};
    for (const Case& x : axCases)
        EXPECT_EQ(Actor::ChooseWeightedCandidate(afWeights, 3, x.fRoll), x.iChosen) << x.fRoll;
    const f32 afNone[] = {0.0f, 0.0f};
    // When no candidate has any weight the answer is -1, so a caller has to check it before using
    // it as an index.
    EXPECT_EQ(Actor::ChooseWeightedCandidate(afNone, 2, 0.0f), -1);
}

TEST_F(ClientActorFrameTest, ASearchThatFindsNothingShowsPrompt47AndTheCorpseStaysSearched)
{
    EnsureNetwork();
    // The loot blueprint exists but is empty, so the search runs its full course and comes back
    // with nothing, which is not the same as a corpse without a loot blueprint.
    const std::vector<TestBlueprint> axLoot = {TestBlueprint{0x10070001, 0x10070001, 0, {}}};
    ASSERT_EQ(LoadTestBody(WriteTestBody(3, false, {TestType{0x1410F8A8, axLoot}}), false), 0u);
    Actor* pxPlayer = Make(31520);
    pxPlayer->SetActorFlag(Actor::FLAG_LOCAL_PLAYER, true);
    AddGroup(pxPlayer, WEAPONS);
    AddGroup(pxPlayer, ITEMS);
    Actor* pxCorpse = Make(31521);
    pxCorpse->SetLootBlueprintHash(0x10070001);
    // The player refers to the corpse by GUID, and SearchCorpse looks it up from there; the corpse
    // must therefore still exist when the search runs.
    pxPlayer->SetCorpseGuid(pxCorpse->GetGuid());
    pxPlayer->SearchCorpse();
    // Finding nothing still uses the corpse up: it is marked as searched, and the player is
    // released from searching.
    EXPECT_TRUE(pxCorpse->IsCorpseSearched());
    EXPECT_FALSE(pxPlayer->IsSearchingCorpse());
    ASSERT_EQ(m_xServices.m_axPrompts.size(), 1u);
    EXPECT_EQ(m_xServices.m_axPrompts[0].uPrompt, 47u);
    m_xServices.m_axPrompts.clear();
}

TEST_F(ClientActorFrameTest, TheMultikillBlueprintComesFromTheActorBlueprint)
{
    auto Hash = [](u32 uParameter, u32 uValue) { return TestParam{uParameter, 0, 3, uValue, ""}; };
    const std::vector<TestBlueprint> axActors = {TestBlueprint{
        0xAC000010, 0xAC000010, 0, {Hash(0x3713292B, 0x222), Hash(0x38C801CA, 0x333), Hash(0xA8031C76, 0x555)}}};
    ASSERT_EQ(LoadTestBody(WriteTestBody(3, false, {TestType{Actor::uBLUEPRINT_TYPE_ACTOR, axActors}}), false), 0u);
    Actor* pxActor = Make(31530);
    // Without an actor blueprint the answer is 0, even for a number of kills that the blueprint
    // below does have.
    EXPECT_EQ(pxActor->GetMultikillBlueprintHash(5), 0u) << "no blueprint";
    pxActor->SetBlueprintHash(0xAC000010);
    struct Case
    {
        u32 uKills;
        u32 uHash;
        bool bReported;
    };
    // Two, three and five kills each have a hash of their own. One kill is reported as pointless
    // and still gets an answer, the same 0x555 that five kills get.
    const Case axCases[] = {{2, 0x222, false}, {3, 0x333, false}, {5, 0x555, false}, {1, 0x555, true}};
    for (const Case& x : axCases)
    {
        // A new capture per row, so that the report of one row cannot be counted against another.
        Kelto_TestAssertCapture xAsserts;
        EXPECT_EQ(pxActor->GetMultikillBlueprintHash(x.uKills), x.uHash) << x.uKills;
        EXPECT_EQ(xAsserts.Has("No point in trying to get a multikill blueprint with one or fewer kills."), x.bReported);
    }
}

// ---------------------------------------------------------------------------
// Line of sight

class RecordingSkin : public kelto_attachment_test::AnimationDouble
{
public:
    // Hits whatever the ray is and notes how it was asked, so the test can see the input as it
    // arrived at the skin.
    bool RayTest(const Kelto_Vector_3&, const Kelto_Matrix_3x3&, const Kelto_LOS_InputData& xInput,
                 Kelto_LOS_Result&) override
    {
        m_abBoxOnly.push_back(xInput.m_bBoundingBoxOnly != 0);
        return true;
    }
    std::vector<bool> m_abBoxOnly;
};

// With the tagging switch on, the skin is asked for its bounding box alone; with it off, for the
// full test. The switch is shared by the class, and TearDown turns it off.
TEST_F(ClientActorFrameTest, TheTaggingQueryTestsACopyAndANullInputMisses)
{
    Actor* pxActor = Make(31600);
    RecordingSkin xSkin;
    pxActor->SetSkin(&xSkin);
    Kelto_LOS_InputData xInput(Kelto_Vector_3(0.0f, -1.0f, -5.0f), Kelto_Vector_3(0.0f, 0.0f, 10.0f), 0u, 20.0f);
    Kelto_LOS_Result xResult;
    xResult.Initialise(20.0f);
    for (bool bTagging : {true, false})
    {
        Actor::SetTaggingLOSQuery(bTagging);
        EXPECT_TRUE(pxActor->TestLineOfSight(xInput, xResult));
        ASSERT_FALSE(xSkin.m_abBoxOnly.empty());
        EXPECT_EQ(xSkin.m_abBoxOnly.back(), bTagging);
        // The skin saw the box-only flag set while the caller's input still has it at 0, so the
        // actor must have changed a copy. The same input can therefore be used for further
        // objects.
        EXPECT_EQ(xInput.m_bBoundingBoxOnly, 0u) << "the caller's input is not touched";
    }
    Kelto_TestAssertCapture xAsserts;
    // A missing input or a missing result gives a miss and a report that names the actor, rather
    // than a read through the null pointer.
    EXPECT_FALSE(pxActor->LOSTest(nullptr, &xResult));
    EXPECT_FALSE(pxActor->LOSTest(&xInput, nullptr));
    EXPECT_TRUE(xAsserts.Has("Talmor_ClientEntity_Actor::LOSTest. Null pointer. Guid 31600, ParentGuid 999"));
    pxActor->SetSkin(nullptr);
}
} // namespace

// Plays and stops sounds on handles that stay active until stopped.
class LoopingSoundsDouble : public Kelto_PhysicalObject_Effects
{
public:
    void PlayOneShotPFX(u32, const Kelto_Vector_3&, const Kelto_Matrix_3x3&, u32) override {}
    bool HasDialogueEvent(u32) override { return false; }
    bool IsLinePlaying(s32) override { return false; }
    u32 GetPlayingLineHash(s32) override { return 0; }
    bool HasLineOfSpeaker(u32) override { return false; }
    s32 PlayDialogue(u32, u32) override { return -1; }
    void StopLinesOfSpeaker(u32) override {}
    void ReleaseDialogueHandle(s32& riHandle) override { riHandle = -1; }
    void SetLinePosition(s32, const Kelto_Vector_3&) override {}
    bool HasSoundEvent(u32 uHash) override { return uHash != 0; }
    bool IsSoundLooping(s32) override { return true; }
    // The range check makes -1, the handle for no sound, read as inactive instead of indexing the
    // vector.
    bool IsSoundActive(s32 iHandle) override { return iHandle >= 0 && iHandle < (s32)m_abActive.size() && m_abActive[iHandle]; }
    u32 GetSoundEventHash(s32) override { return 0; }
    s32 PlaySound(u32, const Kelto_Vector_3&, f32, u32, f32) override
    {
        // The handle is the index of the new entry, and entries are not removed. The vector's size
        // is therefore the number of sounds ever started, and old handles stay valid.
        m_abActive.push_back(true);
        return (s32)m_abActive.size() - 1;
    }
    // Keeps the fade so that a test can see how the sound was ended. The handle is used as an
    // index unchecked, so it has to be one that PlaySound returned.
    void StopSound(s32 iHandle, f32 fFade, u32) override
    {
        m_afStopFades.push_back(fFade);
        m_abActive[iHandle] = false;
    }
    void FinishSound(s32& riHandle) override { riHandle = -1; }
    void SetSoundPosition(s32, const Kelto_Vector_3&) override {}
    std::vector<bool> m_abActive;
    std::vector<f32> m_afStopFades;
};

TEST_F(ClientActorFrameTest, APlayerBelowTheSecondHealthValueKeepsOneLowHealthLoopGoing)
{
    LoopingSoundsDouble xSounds;
    // The effects pointer is shared by all physical objects and xSounds lives on the stack, so the
    // last line of the test takes it back.
    Kelto_ClientEntity_PhysicalObject::SetEffects(&xSounds);
    Actor* pxPlayer = Make(31400);
    pxPlayer->SetActorFlag(Actor::FLAG_PLAYER, true);
    pxPlayer->SetLowHealthSound(0x51A70001u, 20.0f);
    Actor* pxAI = Make(31401);
    pxAI->SetLowHealthSound(0x51A70001u, 20.0f);
    // The AI's 5 health is well under its limit of 20, so its silence cannot come from being
    // healthy.
    pxAI->SetHealth(5.0f, 0.0f);

    // Healthy: nothing; hurt: one loop, kept over frames; healed: stopped with the sound's own fade.
    pxPlayer->UpdateLowHealthSound();
    EXPECT_TRUE(xSounds.m_abActive.empty());
    pxPlayer->SetHealth(10.0f, 0.0f);
    pxPlayer->UpdateLowHealthSound();
    pxPlayer->UpdateLowHealthSound();
    // Two updates at 10 health, one loop: the second finds the handle still active and starts
    // nothing.
    ASSERT_EQ(xSounds.m_abActive.size(), 1u);
    EXPECT_EQ(pxPlayer->GetLowHealthSoundHandle(), 0);
    pxPlayer->SetHealth(50.0f, 0.0f);
    pxPlayer->UpdateLowHealthSound();
    // One stop for one loop, with a fade of -1. The handle goes back to -1, so the next wound
    // starts a new loop.
    EXPECT_EQ(xSounds.m_afStopFades, std::vector<f32>{-1.0f});
    EXPECT_EQ(pxPlayer->GetLowHealthSoundHandle(), -1);
    // A loop that ended on its own is started again while the player is still hurt.
    pxPlayer->SetHealth(10.0f, 0.0f);
    pxPlayer->UpdateLowHealthSound();
    // Ends the second loop, handle 1, behind the player's back. The next update must notice that
    // the handle is no longer active and start a third.
    xSounds.m_abActive[1] = false;
    pxPlayer->UpdateLowHealthSound();
    EXPECT_EQ(xSounds.m_abActive.size(), 3u);
    // An AI actor never plays it.
    const size_t uBefore = xSounds.m_abActive.size();
    pxAI->UpdateLowHealthSound();
    EXPECT_EQ(xSounds.m_abActive.size(), uBefore);
    Kelto_ClientEntity_PhysicalObject::SetEffects(nullptr);
}

// A player's marked bones show its wounds: each takes 1 - health / 100, and unmarked bones stay unmarked.
TEST_F(ClientActorFrameTest, APlayersMarkedBonesTakeItsWoundsAndUnmarkedOnesStayClear)
{
    const Kelto_Hierarchy* pxSkin = Kelto_TestMarkerSkin("caf_wound_skin", 0x10u, Kelto_Vector_3(0.0f, 0.0f, 1.0f));
    ASSERT_NE(pxSkin, nullptr);
    Actor* pxPlayer = Make(31410);
    pxPlayer->SetActorFlag(Actor::FLAG_PLAYER, true);
    // The first pass leaves bone 0 at weight 0, which is unmarked; the second marks it with 0.2.
    // Any weight above zero serves as a mark, and its size has no part in the result.
    for (f32 fMark : {0.0f, 0.2f})
    {
        SCOPED_TRACE(fMark);
        Kelto_Animation xBody(pxSkin->GetHashID());
        if (fMark > 0.0f)
            xBody.SetBoneWeight(0, fMark);
        pxPlayer->SetHealth(30.0f, 0.0f);
        pxPlayer->UpdateWoundBoneWeights(xBody);
        // At 30 health the marked bone takes 1 - 0.3 = 0.7, whatever it held before.
        EXPECT_NEAR(xBody.GetBoneWeight(0), fMark > 0.0f ? 0.7f : 0.0f, 1e-5f);
        pxPlayer->SetHealth(60.0f, 0.0f);
        pxPlayer->UpdateWoundBoneWeights(xBody);
        // Healing to 60 brings the same bone down to 1 - 0.6 = 0.4. The weight is worked out anew
        // each time and neither added up nor kept at its highest.
        EXPECT_NEAR(xBody.GetBoneWeight(0), fMark > 0.0f ? 0.4f : 0.0f, 1e-5f);
    }
}

// The debug print lists the client's ammunition, then the server actor's where this machine holds it.
TEST_F(ClientActorFrameTest, TheInventoryPrintListsTheClientsAmmunitionThenTheServers)
{
    const u32 uAMMO = 0x6301A0F1u;
    kelto_attachment_test::AddBlueprint(Talmor_Inventory_Item::uITEM_BLUEPRINT_TYPE, uAMMO,
                                        {kelto_attachment_test::Param::FloatKey(0x28B065EF, 300.0f)});
    Actor* pxPlayer = Make(31411);
    pxPlayer->CreateInventorySystem();
    ASSERT_TRUE(pxPlayer->GetInventorySystem()->GetAmmoStore()->AddAmmo(40, uAMMO));
    // Debug text gathers over calls, so it is emptied first, and the blocks counted below come
    // from this one print.
    Kelto_DebugText_Reset();
    pxPlayer->PrintDebugInventory();
    std::vector<std::string> asLines;
    for (u32 u = 0; u < Kelto_DebugText_GetNumBlocks(); ++u)
    {
        // Each block becomes its column, row and text in one string, so a single comparison covers
        // the wording, the layout and the order.
        const Kelto_DebugText_Block* pxBlock = Kelto_DebugText_GetBlock(u);
        asLines.push_back(std::to_string(pxBlock->iColumn) + "," + std::to_string(pxBlock->iRow) + " " + pxBlock->szText);
    }
    // No server actor of the GUID here: the client's side alone.
    EXPECT_EQ(asLines, (std::vector<std::string>{"2,2 Client", "3,3 Ammo", "4,4 40 of 0x6301a0f1"}));
    Kelto_DebugText_Reset();
}
