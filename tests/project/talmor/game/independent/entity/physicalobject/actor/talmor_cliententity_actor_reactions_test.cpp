/*
 * Exercises how the client actor reacts to falls, hits, deaths, vehicle seats, bullet cameras and
 * ragdolls, by calling the actor directly and reading what a set of doubles recorded. Physics
 * services, sounds, vehicle lookup and impulse sink hang statically on the actor class, so the
 * fixture installs them before a test and takes them away after it; the animation handler is given
 * to each actor separately. Move starts travel as network messages, so they show up in a watched
 * actor only after a delivery step. Actors must be destroyed before the doubles and engine systems
 * they still point to.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <vector>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/blueprint/kelto_value.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/decals/kelto_decal_manager.h"
#include "kelto/independent/decals/kelto_decal_system.h"
#include "kelto/independent/entity/physicalobject/kelto_ragdoll_wrapper.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_move.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "support/kelto_test_physicsenvironment.h"
#include "project/talmor/game/independent/core/talmor_core.h"
#include "project/talmor/game/independent/core/talmor_playerstats.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/entity/damage/talmor_entitydamage.h"
#include "project/talmor/game/independent/entity/damage/talmor_entitydamage_world.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_clientactor_reactionservices.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_msg_actor_clientupdate.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_movement_system.h"
#include "project/talmor/game/independent/inventory/groups/talmor_inventorygroup_weapons.h"
#include "project/talmor/game/independent/inventory/items/talmor_inventoryitem_weapon.h"
#include "project/talmor/game/independent/inventory/items/weapons/talmor_inventoryweapon_rangedweapon.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_group.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_system.h"
#include "project/vesk/animtemplates/vesk_gs2_animsequencedata_handler.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/blueprint/blueprint_test_data.h"
#include "tests/kelto/independent/entity/physicalobject/kelto_physicalobject_attachment_doubles.h"
#include "tests/kelto/independent/network/kelto_network_test_support.h"
#include "tests/kelto/independent/physics/kelto_physics_ragdoll_test_support.h"
#include "tests/support/talmor_test_cheats.h"

using namespace kelto_network_test;
using kelto_attachment_test::AddBlueprint;
using kelto_attachment_test::Param;

namespace
{
typedef Talmor_ClientEntity_Actor Actor;
typedef Talmor_InventoryWeapon_RangedWeapon Weapon;
const Kelto_Vector_3 ZERO(0.0f, 0.0f, 0.0f);

// Carries a hash on through a dot and one more name. The tests take the result as the hash of the
// whole dotted string, so Dotted(hash of "Torso", "FrontHit") stands for "Torso.FrontHit".
u32 Dotted(u32 uHash, const char* sz) { return Kelto_GetHashID_FromSeed(Kelto_GetHashID_FromSeed(uHash, "."), sz); }
u32 Named(const char* szPrefix, const char* szSuffix) { return Dotted(Kelto_GetHashID(szPrefix), szSuffix); }
// The hash of "<prefix>.Anim<n>".
u32 AnimKey(const char* szPrefix, u32 n) { return Named(szPrefix, "Anim0") + n; }

// The animation handler as the actor drives it; it makes a real ragdoll wrapper when asked to.
class AnimHandlerDouble : public Talmor_ClientActor_AnimationHandler
{
public:
    // This and IsRagdollActive answer from the same flag. Whether the ragdoll's body is active is
    // a separate flag that only SetRagdollActive changes.
    bool IsRagdoll() override { return m_bRagdoll; }
    bool MakeRagdoll(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation) override
    {
        // Counted before the outcome is known, so a refused attempt counts as well.
        ++m_uRagdollsMade;
        if (!m_bRagdollSucceeds)
            return false;
        // From here the actor is a ragdoll even if no wrapper follows; the two are separate
        // states.
        m_bRagdoll = true;
        // Without a description no wrapper is created and the id stays at -1. That is the default,
        // so only a test that sets a description gets a real wrapper.
        if (m_pxDescription)
            m_iRagdollID = Kelto_Ragdoll_Wrapper::Create(m_uOwner, m_uOwner, 0, m_pxDescription, &m_xAnimation, xPosition,
                                                         xOrientation, ZERO, ZERO, ZERO, 0.0f);
        return true;
    }
    s32 GetRagdollID() override { return m_iRagdollID; }
    // Only the flag drops; m_iRagdollID keeps its last value.
    void SetNotRagdoll() override { m_bRagdoll = false; }
    bool IsRagdollActive() override { return m_bRagdoll; }
    bool IsRagdollBodyActive() override { return m_bActive; }
    void SetRagdollActive(bool bActive) override { m_bActive = bActive; }
    // Keeps the hash alone; position, orientation and the last argument are ignored, so a test can
    // check which recovery was asked for but not where it starts.
    bool StartRecoveryAnimation(u32 uHash, const Kelto_Vector_3&, const Kelto_Matrix_3x3&, const void*) override
    {
        m_auRecovery.push_back(uHash);
        return true;
    }
    bool HasAnimation() override { return m_bAnimation; }
    u32 GetControllerFlags() override { return m_uFlags; }
    u32 GetEventFlags() override { return 0; }
    void ClearRootGroupTween() override { ++m_uTweensCleared; }
    // Root motion and delta rotation are refused, which leaves GetRootRotation as the one root
    // source a test can feed to the actor.
    bool GetRootMotion(Kelto_Vector_3&) override { return false; }
    bool GetRootDeltaRotation(Kelto_Quat&) override { return false; }
    bool GetRootRotation(Kelto_Vector_3& rxAxis, f32& rfRate) override
    {
        // Axis and rate are written even when the answer is false, so a caller that used them
        // without looking at the result would turn the body and fail the root turn test.
        rxAxis = m_xRootAxis;
        rfRate = m_fRootRate;
        return m_bRootRotation;
    }
    bool IsSkinSlotUsed(u32 uSlot) override { return m_xSkins.count(uSlot) != 0; }
    // Remembers that the slot is taken, not by which skin.
    void SetSkin(u32 uSlot, u32) override { m_xSkins.insert(uSlot); }
    void ClearSkin(u32 uSlot) override { m_xSkins.erase(uSlot); }
    void ResetTextureAnimation() override {}
    void CreateDeadPoseAnimation(u32 uHash) override { m_auDeadPoses.push_back(uHash); }
    u32 GetStateIndex() override { return m_uState; }
    bool GetAnimStateData(Talmor_ClientActor_AnimStateData& rxData) override
    {
        // The data is filled in whether or not the answer is true, so a test can tell a caller
        // that respects a false answer from one that just reads the data.
        rxData = m_xStateData;
        return m_bStateData;
    }
    void PlayDeathPair(u32 uFirst, u32 uSecond) override { m_axDeathPairs.push_back({uFirst, uSecond}); }
    // Records only the part and whether the hit was a killing one. The answer is m_bFlinchPlays,
    // which no test here raises, so the actor is told that no flinch started.
    bool PlayFlinch(s32 iPart, f32, const Kelto_Vector_3&, bool, bool bDying, bool) override
    {
        m_axFlinches.push_back({iPart, bDying});
        return m_bFlinchPlays;
    }
    void StartDeathAnimation(u32 uHash) override { m_auDeathAnimations.push_back(uHash); }
    void PlayVehicleHitReaction(u32 uFirst, u32 uSecond) override { m_axVehicleHits.push_back({uFirst, uSecond}); }
    void StartHitBlend(s32 iPart, f32) override { m_aiHitBlends.push_back(iPart); }
    void SetFirstSkinHitWeight(f32) override {}

    // A placeholder until Make overwrites it with the actor's guid; MakeRagdoll passes it to the
    // wrapper as owner.
    u32 m_uOwner = 999;
    bool m_bRootRotation = false;
    Kelto_Vector_3 m_xRootAxis{0.0f, 1.0f, 0.0f};
    f32 m_fRootRate = 0.0f;
    const Kelto_Physics_Ragdoll_Description* m_pxDescription = nullptr;
    Kelto_TestRagdollAnimation m_xAnimation{3};
    bool m_bRagdoll = false;
    bool m_bRagdollSucceeds = true;
    bool m_bActive = false;
    bool m_bAnimation = true;
    bool m_bStateData = true;
    bool m_bFlinchPlays = false;
    // Stays at -1 until a wrapper has been created.
    s32 m_iRagdollID = -1;
    u32 m_uRagdollsMade = 0;
    u32 m_uTweensCleared = 0;
    u32 m_uFlags = 0;
    u32 m_uState = 0;
    Talmor_ClientActor_AnimStateData m_xStateData;
    std::set<u32> m_xSkins;
    std::vector<u32> m_auRecovery;
    std::vector<u32> m_auDeadPoses;
    std::vector<std::pair<u32, u32>> m_axDeathPairs;
    std::vector<std::pair<s32, bool>> m_axFlinches;
    std::vector<u32> m_auDeathAnimations;
    std::vector<std::pair<u32, u32>> m_axVehicleHits;
    std::vector<s32> m_aiHitBlends;
};

// Stands in for the sound system. Handles are handed out from 1 upwards, so tests can name them:
// the first event started in a test is 1, the second is 2. Stop records the handle and ends the
// event, while End ends it unrecorded, which lets a test tell a vocal that was cut off from one
// that ran out.
class SoundsDouble : public Talmor_ClientActor_Sounds
{
public:
    s32 StartEvent(u32 uHash, u32) override
    {
        m_auStarted.push_back(uHash);
        m_xPlaying.insert(m_iNext);
        return m_iNext++;
    }
    bool IsPlaying(s32 iHandle) override { return m_xPlaying.count(iHandle) != 0; }
    void SetPosition(s32, const Kelto_Vector_3&) override {}
    void Stop(s32 iHandle) override
    {
        m_aiStopped.push_back(iHandle);
        m_xPlaying.erase(iHandle);
    }
    void Release(s32) override {}
    // A set holds the presets active now, without counting: queued twice and unqueued once, a
    // preset is gone.
    void QueueMixerPreset(u32 uHash) override { m_xPresets.insert(uHash); }
    void UnqueueMixerPreset(u32 uHash) override { m_xPresets.erase(uHash); }
    // The event of the handle ends by itself.
    void End(s32 iHandle) { m_xPlaying.erase(iHandle); }

    s32 m_iNext = 1;
    std::set<s32> m_xPlaying;
    std::vector<u32> m_auStarted;
    std::vector<s32> m_aiStopped;
    std::set<u32> m_xPresets;
};

// Stands in for the vehicle an actor sits in. It reports a class and a blueprint a test chooses,
// and keeps the messages sent to it, such as the one that opens a door.
class VehicleDouble : public Talmor_ClientActor_Vehicle
{
public:
    u16 GetClassification() override { return m_usClass; }
    const Kelto_Blueprint* GetBlueprint() override
    {
        // Looked up afresh on each call, so a test may reset the blueprints and register new ones
        // under the same hash while the vehicle stays the same.
        return Kelto_Blueprint_System::GetBlueprint(uVEHICLE_TYPE, m_uBlueprint);
    }
    u32 GetPassengerReactionHash(u32) override { return m_uReactions; }
    bool HandleMessage(Kelto_Message* pxMessage) override
    {
        // Stored as a record of id and words, which the tests read long after the message was
        // handled.
        m_axMessages.push_back(See(pxMessage));
        return true;
    }
    static constexpr u32 uVEHICLE_TYPE = 0x5E110001;
    u16 m_usClass = Actor::usENTITYCLASS_TRUCK;
    u32 m_uBlueprint = 0;
    u32 m_uReactions = 0;
    std::vector<SeenMessage> m_axMessages;
};

// The lookup given to the actor class is a plain function without access to the fixture, so the
// fixture publishes its vehicle through this static pointer. It is null outside the span from
// SetUp to TearDown.
VehicleDouble*& Vehicle()
{
    static VehicleDouble* s_pxVehicle = nullptr;
    return s_pxVehicle;
}
// Guid 7100 is the one vehicle there is; PassengerTest makes it the linked parent of its actors.
// Other guids find nothing.
Talmor_ClientActor_Vehicle* FindVehicle(u32 uGuid) { return uGuid == 7100 ? Vehicle() : nullptr; }

// One call of the impulse sink: the share given at the hit point, that point, and the share spread
// over the whole ragdoll.
struct ImpulseCall
{
    Kelto_Vector_3 xAtPoint;
    Kelto_Vector_3 xPoint;
    Kelto_Vector_3 xToAll;
};
// Static because the sink is a plain function too. The contents outlive a test, so SetUp clears
// them.
std::vector<ImpulseCall>& Impulses()
{
    static std::vector<ImpulseCall> s_ax;
    return s_ax;
}
void RecordImpulses(Kelto_Ragdoll_Wrapper&, const Kelto_Vector_3& xAtPoint, const Kelto_Vector_3& xPoint,
                    const Kelto_Vector_3& xToAll)
{
    Impulses().push_back({xAtPoint, xPoint, xToAll});
}

// Each actor gets a real body, so it has a placement and a velocity.
class BodyHandlerCliententityActorReactions : public Talmor_ClientActor_PhysicsHandler
{
public:
    // The handler owns its body from construction to destruction. Actors, and with them their
    // handlers, therefore have to go before Kelto_Physics_Object::DestroyAll runs.
    BodyHandlerCliententityActorReactions() : m_pxBody(Kelto_Physics_Object::Create(KELTO_PHYSICS_OBJECT_DYNAMIC)) {}
    ~BodyHandlerCliententityActorReactions() override { Kelto_Physics_Object::Destroy(m_pxBody); }
    void SetupPhysics(u32, Kelto_CollisionObject*, s32, u16) override {}
    Kelto_Physics_Object* GetPhysicsObject() override { return m_pxBody; }
    void SetOrientation(const Kelto_Matrix_3x3&) override {}
    void EnableExternalControlPhysics(u32) override {}
    Kelto_Physics_Object* m_pxBody;
};

class BodyServicesCliententityActorReactions : public Talmor_ClientActor_PhysicsServices
{
public:
    Talmor_ClientActor_PhysicsHandler* CreateHandler(u32, u32, Kelto_CollisionObject*, s32, u16) override
    {
        // A new handler for each request; the services keep no pointer to it.
        return new BodyHandlerCliententityActorReactions;
    }
    Kelto_CollisionObject* GetDefaultCollisionProxy(u32) override { return nullptr; }
    s32 GetProxyKind(u16, bool) override { return 0; }
};

// A move that runs until stopped.
class PlainMove : public Kelto_Move, public Talmor_Move_GameOperations
{
public:
    PlainMove(Kelto_Movement_System* pxSystem, u32 uHash, u32 uKind = 0) : Kelto_Move(pxSystem, uHash), m_uKind(uKind) {}
    bool IsFinished() override { return false; }
    // Gives no velocity, and the other overrides give no data, flags or permissions. The actor can
    // tell only that some move is playing, and its kind.
    bool GetMoveDesiredVelocity(Kelto_Vector_3&, u32&) override { return false; }
    Talmor_MoveData* GetMoveData() override { return nullptr; }
    void PassAnimationFlags(u32) override {}
    u32 GetGameFlags() const override { return 0; }
    void SetGameFlags(u32) override {}
    u32 GetMoveKind() const override { return m_uKind; }
    u32 GetMovementState() const override { return 0; }
    u32 GetPermissions() const override { return 0; }
    u32 m_uKind;
};

// Records the move starts the actor hears of, and the fall damage it would take.
class WatchedActor : public Actor
{
public:
    // Kelto_Entity and Kelto_ClientEntity_PhysicalObject are virtual bases, so the most derived
    // class has to construct them itself; initialisers for them inside Actor are skipped when a
    // WatchedActor is built.
    WatchedActor() : Kelto_Entity(CLASS_ID, KELTO_GUID_UNREGISTERED), Kelto_ClientEntity_PhysicalObject(CLASS_ID), Actor(CLASS_ID) {}
    bool HandleMessage(Kelto_Message* pxMessage) override
    {
        // The null test protects the GetID call; a null message still goes on to the actor. The
        // record is taken before the actor acts on the message.
        if (pxMessage && pxMessage->GetID() == KELTO_MSG_MOVE_START)
            m_axMoveStarts.push_back(See(pxMessage));
        return Actor::HandleMessage(pxMessage);
    }
    void ApplyFallDamage(f32 fDrop) override
    {
        // Recorded whether or not the real damage follows. With m_bRealFallDamage off, a test can
        // watch a long fall without the actor being hurt by it.
        m_afDrops.push_back(fDrop);
        if (m_bRealFallDamage)
            Actor::ApplyFallDamage(fDrop);
    }
    // Lets a test seat the actor by setting a guid, without a real parent entity.
    u32 GetLinkedParentGuid() const override { return m_uParent; }
    // A body animation with the two hand markers of weapons.
    void UseSkin(kelto_attachment_test::AnimationDouble* pxSkin)
    {
        SetSkin(pxSkin);
        // Both markers are present because the weapon is moved from one hand to the other in the
        // attachment test.
        pxSkin->m_xMarkers = {Talmor_InventoryItem_Weapon::uDEFAULT_HAND_MARKER,
                              Talmor_InventoryItem_Weapon::uDEFAULT_ALTERNATIVE_HAND_MARKER};
    }
    ~WatchedActor() override
    {
        // Runs ahead of the base destructors, while the skin must still exist. An actor without an
        // attachment manager gets null here and skips the step.
        if (Kelto_PhysicalObject_AttachmentManager* pxManager = FindAttachmentManager())
            pxManager->RemoveAllAttachments();
    }
    std::vector<SeenMessage> m_axMoveStarts;
    std::vector<f32> m_afDrops;
    u32 m_uParent = KELTO_GUID_UNREGISTERED;
    bool m_bRealFallDamage = true;
};

// Gives each test its own physics, blueprints, doubles and random sequence, along with helpers
// that make, place, arm and destroy actors. Whatever Make creates is owned by m_apxActors and
// deleted in TearDown unless Destroy has taken it out first.
class ClientActorReactionsTest : public NetworkFixture
{
protected:
    void SetUp() override
    {
        NetworkFixture::SetUp();
        // Each actor gets a real physics body, so the physics system must be up before the first
        // Make.
        Kelto_Physics_System::Initialise();
        Kelto_Blueprint_System::Reset();
        // Fall types are static on the actor class and would otherwise carry over from the test
        // before.
        Actor::ClearFallTypes();
        Actor::SetPhysicsServices(&m_xServices);
        Actor::SetSounds(&m_xSounds);
        Actor::SetVehicleLookup(&FindVehicle);
        Actor::SetRagdollImpulseSink(&RecordImpulses);
        Impulses().clear();
        Vehicle() = &m_xVehicle;
        // Known shares for the impulse split, since the test that changes them leaves its last
        // values behind until TearDown.
        Talmor_Core::SetRagdollImpulseVariables(0.5f, 0.5f);
        Talmor_Settings::SetIsSinglePlayer(false);
        // A fixed seed makes the draws of animation variants repeat from run to run, so the tests
        // that collect all variants cannot fail by chance.
        Kelto_Random::Seed(1234);
        Weapon::ResetSharedSettings();
    }
    void TearDown() override
    {
        // Actors go first: their shutdown may still reach the services, the sounds and the vehicle
        // that are detached below.
        for (Actor* pxActor : m_apxActors)
        {
            pxActor->PreDestructionShutdown();
            delete pxActor;
        }
        m_apxActors.clear();
        // The wrappers go after their actors and before the physics objects.
        Kelto_Ragdoll_Wrapper::DestroyAll();
        Actor::SetPhysicsServices(nullptr);
        Actor::SetSounds(nullptr);
        Actor::SetVehicleLookup(nullptr);
        Actor::SetRagdollImpulseSink(nullptr);
        Vehicle() = nullptr;
        // Leaves the single-player setting and, on the next line, the impulse shares at fixed
        // values, whatever the test set them to.
        Talmor_Settings::SetIsSinglePlayer(true);
        Talmor_Core::SetRagdollImpulseVariables(0.5f, 0.5f);
        Weapon::ResetSharedSettings();
        Kelto_Physics_Object::DestroyAll();
        Kelto_Physics_System::Shutdown();
        Kelto_Blueprint_System::Reset();
        Actor::ClearFallTypes();
        NetworkFixture::TearDown();
    }
    WatchedActor* Make(u32 uGuid, bool bHandler = true, bool bPostCreated = true)
    {
        // The constructor passes an unregistered guid, so the wanted one has to be waiting before
        // the actor is built.
        Kelto_Entity_System::SetPendingCreationGuid(uGuid);
        WatchedActor* pxActor = new WatchedActor;
        // Full health of 100, which is also the scale for the fall damage percentages.
        pxActor->SetHealth(100.0f, 0.0f);
        m_apxActors.push_back(pxActor);
        if (bHandler)
        {
            // Held by unique_ptr so that the double keeps its address when the vector grows; the
            // actor has only a raw pointer to it.
            m_apxHandlers.push_back(std::make_unique<AnimHandlerDouble>());
            m_apxHandlers.back()->m_uOwner = uGuid;
            // Given before PostCreateInitialise, so the handler is in place when that runs.
            pxActor->SetAnimHandler(m_apxHandlers.back().get());
        }
        // Skipped for the test of an actor that is not yet ready to become a ragdoll.
        if (bPostCreated)
            pxActor->PostCreateInitialise();
        return pxActor;
    }
    // Ends an actor before the doubles of its test go.
    void Destroy(Actor* pxActor)
    {
        // Taken out of the list so that TearDown does not delete the actor again. The actor must
        // come from Make and be destroyed once: erasing the end iterator of a failed search is
        // undefined.
        m_apxActors.erase(std::find(m_apxActors.begin(), m_apxActors.end(), pxActor));
        pxActor->PreDestructionShutdown();
        delete pxActor;
    }
    // Null for an actor made without a handler. The cast holds because Make installs no other
    // handler type.
    AnimHandlerDouble* HandlerOf(Actor* pxActor) { return static_cast<AnimHandlerDouble*>(pxActor->GetAnimHandler()); }
    PlainMove* PlayMove(Actor* pxActor, u32 uHash, u32 uKind = 0)
    {
        // The movement system is created on first use, so a test needs no set-up of its own to
        // play a move.
        if (!pxActor->GetMovementSystem())
            pxActor->CreateMovementSystem();
        // A move of the actor's own set plays as itself.
        if (Kelto_Move* pxOwn = pxActor->GetMovementSystem()->FindMove(uHash))
        {
            // The return value is null on this path, as there is no PlainMove to hand back. The
            // passenger idle move is asked for by its hash in this way.
            EXPECT_TRUE(pxActor->GetMovementSystem()->StartMove(pxOwn, nullptr));
            return nullptr;
        }
        PlainMove* pxMove = new PlainMove(pxActor->GetMovementSystem(), uHash, uKind);
        EXPECT_TRUE(pxActor->GetMovementSystem()->StartMove(pxMove, nullptr));
        return pxMove;
    }
    // Advances the game clock by one frame and checks that it took the whole step. Frames are cut
    // at 0.2 s, so longer spans have to be run as several frames; asking for more fails here
    // instead of quietly giving less time. The ASSERT leaves only this helper, not the calling
    // test.
    void FrameOf(f32 fSeconds)
    {
        Frame(fSeconds);
        ASSERT_NEAR(Kelto_Timers::GetGameFrameTime(), fSeconds, 1e-5f);
    }
    void Place(Actor* pxActor, const Kelto_Vector_3& xPosition, f32 fYaw = 0.0f)
    {
        // A turn about Y. With the default yaw of 0 the matrix is the identity and the actor faces
        // +Z.
        const f32 s = std::sin(fYaw), c = std::cos(fYaw);
        Kelto_Vector_3 xLinear(0.0f, 0.0f, 0.0f);
        Kelto_Vector_3 xAngular(0.0f, 0.0f, 0.0f);
        // Velocities are read before the transform and written back after it, so placing an actor
        // leaves its speed as it was and the order of SetVelocities and Place does not matter.
        pxActor->GetPhysicsObject()->GetVelocities(xLinear, xAngular);
        pxActor->SetTransform(xPosition, Kelto_Matrix_3x3(c, 0.0f, s, 0.0f, 1.0f, 0.0f, -s, 0.0f, c));
        pxActor->GetPhysicsObject()->SetVelocities(xLinear, xAngular);
    }
    // Moves the actor the way its body does in flight: a teleport would restart the fall where it lands.
    void Carry(Actor* pxActor, f32 fY)
    {
        Kelto_Vector_3 xLinear(0.0f, 0.0f, 0.0f);
        Kelto_Vector_3 xAngular(0.0f, 0.0f, 0.0f);
        pxActor->GetPhysicsObject()->GetVelocities(xLinear, xAngular);
        // Only Y changes. Y grows downwards in these tests, so carrying an actor from 0 to 9 is a
        // drop of 9.
        const Kelto_Vector_3 xPosition(pxActor->GetPosition().x, fY, pxActor->GetPosition().z);
        const Kelto_Matrix_3x3 xOrientation = pxActor->GetOrientation();
        // The qualified call goes past the actor's own SetTransform to that of its base, which is
        // what keeps the running fall and its start height.
        pxActor->Talmor_ClientEntity_PhysicalObject::SetTransform(xPosition, xOrientation);
        pxActor->GetPhysicsObject()->SetVelocities(xLinear, xAngular);
    }
    // Five fall types: heights 2, 4, 6, 8 and 10, damage 10 % to 50 %.
    void LoadFallTypes()
    {
        const u32 uParent = Actor::uFALL_BLUEPRINT_PARENT;
        // The parent comes first with no parameters of its own; the five types name it as their
        // parent, which is how they belong together.
        std::vector<TestBlueprint> ax = {TestBlueprint{uParent, uParent, 0, {}}};
        for (u32 u = 0; u < TALMOR_NUM_FALL_TYPES; ++u)
        {
            // For u = 1 this gives a damage of 20 and a height of 4. The last parameter stores the
            // index u itself.
            std::vector<TestParam> axParams = {TestParam::Float("", 10.0f * (u + 1)), TestParam::Float("", 2.0f * (u + 1)),
                                               TestParam::Float("", 0.1f), TestParam{0x4FF2C142u, 0, 3, 0xA0 + u, ""},
                                               TestParam{0x7E73E57Eu, 0, 0, u, ""}};
            // TestParam::Float takes a name, but these parameters are known by hash, so the hashes
            // are put in afterwards.
            axParams[0].uHash = 0x946F60B3u;
            axParams[1].uHash = 0xB893D8A7u;
            axParams[2].uHash = 0x9C0717B4u;
            ax.push_back(TestBlueprint{0x101 + u, 0x101 + u, uParent, axParams});
        }
        // The body must load without error before the actor class can collect its fall types from
        // the blueprints, so the call below has to come last.
        ASSERT_EQ(LoadTestBody(WriteTestBody(3, false, {TestType{Actor::uBLUEPRINT_TYPE_PLAYER, ax}}), false), 0u);
        Actor::LoadFallTypes();
    }
    // Arms the actor with a ranged weapon whose reaction blueprint names the hit and death sets.
    Weapon* Arm(Actor* pxActor, u32 uHitSet, u32 uDeathSet, u32 uWeaponTag = 0, u32 uAttachment = 0)
    {
        // The hashes come from the number of live actors: the first gets 0x5B000101 and
        // 0x5B000201. Arming an actor right after making it keeps them apart; arming two actors at
        // the same count would reuse them.
        const u32 uWeaponHash = 0x5B000100 + static_cast<u32>(m_apxActors.size());
        const u32 uReactions = 0x5B000200 + static_cast<u32>(m_apxActors.size());
        // The chain runs from the weapon's blueprint to its reaction blueprint, and from there to
        // the hit and death sets. A hash of 0 leaves a link empty, as in tests that need only a
        // weapon in hand.
        AddBlueprint(Weapon::uWEAPON_BLUEPRINT_TYPE, uWeaponHash,
                     {Param{0x51DDE356, 'i', 0, 1, 0.0f}, Param::HashKey(0xB039C7AD, uReactions),
                      Param::HashKey(0xA6192844, uWeaponTag), Param::HashKey(0x8AF75923, uAttachment)});
        AddBlueprint(1672225410, uReactions, {Param::HashKey(1628804839, uHitSet), Param::HashKey(1599922811, uDeathSet)});
        if (!pxActor->GetInventorySystem())
            pxActor->CreateInventorySystem();
        Talmor_Inventory_System* pxSystem = pxActor->GetInventorySystem();
        Talmor_Inventory_Group* pxGroup = pxSystem->GetGroup(Talmor_Inventory_System::uGROUP_WEAPON);
        // An existing weapon group is reused, so a second weapon would join the first.
        if (!pxGroup)
            pxGroup = new Talmor_InventoryGroup_Weapons(pxSystem, Talmor_Inventory_System::uGROUP_WEAPON);
        Weapon* pxWeapon = Weapon::Create(pxGroup, uWeaponHash);
        // This only starts the change of item. The updates that follow carry the weapon through
        // its activation until it is the current, idle weapon.
        EXPECT_TRUE(pxGroup->SetCurrentItem(uWeaponHash, true, false, false));
        for (int i = 0; i < 10; ++i)
            pxGroup->Update();
        EXPECT_EQ(pxActor->GetCurrentWeapon(), pxWeapon);
        return pxWeapon;
    }
    // A hit-reaction set with one animation per name given, number of versions as given (<0: absent).
    static void AddSet(u32 uHash, const std::vector<std::pair<const char*, u32>>& axAnims,
                       std::vector<Param> axMore = {})
    {
        // Registers version 1 of each named animation. The key is the hash of "Anim0" plus the
        // version, which works for single digits as long as a step in the last character moves the
        // hash by one. Further versions and their counts come in through axMore.
        for (const auto& x : axAnims)
            axMore.push_back(Param::HashKey(AnimKey(x.first, 1), x.second));
        AddBlueprint(Actor::uHIT_REACTION_SET_TYPE, uHash, axMore);
    }
    // Delivers what the actors sent this frame.
    void Deliver()
    {
        // The clock moves first and then the network is pumped. Without this call the move starts
        // an actor has sent are not yet in m_axMoveStarts.
        Frame(0.01);
        Kelto_Network::Update();
    }

    BodyServicesCliententityActorReactions m_xServices;
    SoundsDouble m_xSounds;
    VehicleDouble m_xVehicle;
    std::vector<Actor*> m_apxActors;
    // Declared in the fixture, so the handlers outlive TearDown, where the actors that point to
    // them are deleted.
    std::vector<std::unique_ptr<AnimHandlerDouble>> m_apxHandlers;
};

// ---------------------------------------------------------------------------
// Ragdolls

TEST_F(ClientActorReactionsTest, MakeRagdollNeedsAHandlerAndPostCreationButAlwaysStopsARunningMove)
{
    // bResult and bRagdoll are separate because the call can answer true without making a ragdoll.
    struct Case
    {
        const char* szName;
        bool bHandler;
        bool bPostCreated;
        bool bSinglePlayerLocal;
        bool bResult;
        bool bRagdoll;
    };
    // The third row is the odd one: for the local player in single-player the call succeeds
    // although there is no handler and nothing goes limp. "Ready" has to stay last, since the
    // checks after the loop use the actor made last.
    const Case axCases[] = {
        {"no handler", false, true, false, false, false},
        {"not post-created", true, false, false, false, false},
        {"single-player local player without a handler", false, true, true, true, false},
        {"ready", true, true, false, true, true},
    };
    u32 uGuid = 6400;
    for (const Case& xCase : axCases)
    {
        SCOPED_TRACE(xCase.szName);
        // Set for each row, so the third row's single-player setting does not reach the fourth.
        Talmor_Settings::SetIsSinglePlayer(xCase.bSinglePlayerLocal);
        WatchedActor* pxActor = Make(uGuid++, xCase.bHandler, xCase.bPostCreated);
        pxActor->SetActorFlag(Actor::FLAG_LOCAL_PLAYER, xCase.bSinglePlayerLocal);
        // Raised beforehand so that the check below can show it cleared with a ragdoll and left
        // alone without one.
        pxActor->SetActorFlag(Actor::FLAG_BULLETCAM_DEATH_REACTION, true);
        PlayMove(pxActor, 0x5E000001);
        EXPECT_EQ(pxActor->MakeRagdoll(Kelto_Vector_3(1.0f, 0.0f, 0.0f), ZERO, nullptr, nullptr), xCase.bResult);
        EXPECT_FALSE(pxActor->IsPlayingMove()) << "the running move stops in every case";
        EXPECT_EQ(Actor::IsInRagdollList(pxActor), xCase.bRagdoll);
        EXPECT_EQ(pxActor->IsRagdoll(), xCase.bRagdoll);
        EXPECT_EQ((pxActor->GetActorFlags() & Actor::FLAG_BULLETCAM_DEATH_REACTION) == 0, xCase.bRagdoll)
            << "the pending-ragdoll bit clears only with a ragdoll";
        // Once the ragdoll stands, the actor's own body is disabled; on refusal it stays in use.
        EXPECT_EQ(pxActor->GetPhysicsObject()->IsDisabled(), xCase.bRagdoll);
    }

    // A second call reports and answers true without a second ragdoll.
    Actor* pxActor = m_apxActors.back();
    // The actor is the "ready" one from the table's last row and already a ragdoll. The capture
    // takes the assert, so its text can be checked.
    Kelto_TestAssertCapture xAsserts;
    EXPECT_TRUE(pxActor->MakeRagdoll(ZERO, ZERO, nullptr, nullptr));
    EXPECT_TRUE(xAsserts.Has("Calling MakeRagdoll on an actor who is already a ragdoll.")) << xAsserts.Text();
    // One is the attempt from the loop; the second call must return before it reaches the handler.
    EXPECT_EQ(HandlerOf(pxActor)->m_uRagdollsMade, 1u);
    // The radial damage takes ragdolls as bodies.
    EXPECT_TRUE(Talmor_EntityDamage_World::Get().IsRagdolled(pxActor->GetGuid()));
    // The front actor had no handler, never became a ragdoll and so was not registered with the
    // damage world.
    EXPECT_FALSE(Talmor_EntityDamage_World::Get().IsRagdolled(m_apxActors.front()->GetGuid()));

    // A carried body keeps its carry move.
    WatchedActor* pxCarried = Make(uGuid++);
    PlayMove(pxCarried, 0x5E000002);
    // Carried before the ragdoll is asked for: this state is the exception that keeps the move
    // running.
    pxCarried->SetCarriedState(TALMOR_ACTORCARRIED_CARRIED);
    pxCarried->MakeRagdoll(ZERO, ZERO, nullptr, nullptr);
    EXPECT_TRUE(pxCarried->IsPlayingMove());
}

TEST_F(ClientActorReactionsTest, TheImpulseIsSplitBetweenTheHitAndTheWholeRagdoll)
{
    // A real description makes the handler double create a real wrapper, without which the actor
    // has nothing to push.
    const Kelto_Physics_Ragdoll_Description* pxDescription =
        Kelto_TestRagdollDescription("ActorRagdoll", Kelto_TestRagdollSpec());
    struct Case
    {
        f32 fToAll;
        f32 fAtPoint;
        f32 fSpread;
    };
    // The impulse is 10 along Z. A share of 0.5 for the whole body gives 10 * 0.5 = 5 there and 10
    // * (1 - 0.5) = 5 at the hit point; 0 puts all 10 at the point and 1 puts all 10 on the body.
    const Case axCases[] = {{0.5f, 5.0f, 5.0f}, {0.0f, 10.0f, 0.0f}, {1.0f, 0.0f, 10.0f}};
    u32 uGuid = 6410;
    for (const Case& xCase : axCases)
    {
        SCOPED_TRACE(xCase.fToAll);
        Impulses().clear();
        // Only the first variable, the share for the whole ragdoll, changes; the second stays at
        // 0.5.
        Talmor_Core::SetRagdollImpulseVariables(xCase.fToAll, 0.5f);
        WatchedActor* pxActor = Make(uGuid++);
        HandlerOf(pxActor)->m_pxDescription = pxDescription;
        const Kelto_Vector_3 xHit(0.0f, -1.0f, 0.5f);
        ASSERT_TRUE(pxActor->MakeRagdoll(Kelto_Vector_3(0.0f, 0.0f, 10.0f), xHit, nullptr, nullptr));
        ASSERT_NE(pxActor->GetRagdollWrapper(), nullptr);
        // Both shares arrive in a single call of the sink, not one call each.
        ASSERT_EQ(Impulses().size(), 1u);
        EXPECT_FLOAT_EQ(Impulses()[0].xAtPoint.z, xCase.fAtPoint);
        EXPECT_FLOAT_EQ(Impulses()[0].xToAll.z, xCase.fSpread);
        // The point reaches the sink as it was passed in, not moved to another space.
        EXPECT_EQ(Impulses()[0].xPoint, xHit);
    }
    // Without a wrapper the impulses are skipped and the ragdoll still stands.
    Impulses().clear();
    // This actor's handler gets no description, so MakeRagdoll succeeds but leaves no wrapper.
    WatchedActor* pxActor = Make(uGuid++);
    EXPECT_TRUE(pxActor->MakeRagdoll(Kelto_Vector_3(0.0f, 0.0f, 10.0f), ZERO, nullptr, nullptr));
    EXPECT_EQ(pxActor->GetRagdollWrapper(), nullptr);
    EXPECT_TRUE(Impulses().empty());
}

TEST_F(ClientActorReactionsTest, ARagdollCarriesNoWeaponThatWasDroppedBefore)
{
    // The same steps run with and without an earlier drop, so the difference at the end can come
    // only from the drop.
    for (const bool bDropped : {false, true})
    {
        SCOPED_TRACE(bDropped);
        WatchedActor* pxActor = Make(bDropped ? 6421 : 6420);
        Weapon* pxWeapon = Arm(pxActor, 0, 0);
        ASSERT_EQ(pxWeapon->GetCurrentState(), Talmor_Inventory_Item::IDLING);
        if (bDropped)
        {
            // The drop is to be remembered even though the weapon is made idle again below. Both
            // runs reach MakeRagdoll with an idle weapon in hand.
            pxActor->DropWeapon();
            // Something brought the weapon back before the body went limp.
            pxWeapon->Activate(true, Talmor_Inventory_Item::TRANSITION_ORDINARY);
            // Ten frames of 0.2 s give transitions that need time 2 s to finish. Group updates
            // alone, as in Arm, do not move the clock.
            for (int i = 0; i < 10; ++i)
            {
                FrameOf(0.2f);
                pxWeapon->GetGroup()->Update();
            }
            ASSERT_EQ(pxWeapon->GetCurrentState(), Talmor_Inventory_Item::IDLING);
        }
        ASSERT_TRUE(pxActor->MakeRagdoll(ZERO, ZERO, nullptr, nullptr));
        // Another 2 s, enough for the weapon to be put away if the ragdoll asked for it.
        for (int i = 0; i < 10; ++i)
        {
            FrameOf(0.2f);
            pxWeapon->GetGroup()->Update();
        }
        // Inactive exactly in the dropped run; a weapon that was never dropped must not be put
        // away.
        EXPECT_EQ(pxWeapon->GetCurrentState() == Talmor_Inventory_Item::INACTIVE, bDropped);
    }
}

TEST_F(ClientActorReactionsTest, ExitingARagdollPlaysTheRecoveryAndLeavesTheList)
{
    WatchedActor* pxActor = Make(6425);
    ASSERT_TRUE(pxActor->MakeRagdoll(ZERO, ZERO, nullptr, nullptr));
    ASSERT_TRUE(Actor::IsInRagdollList(pxActor));
    // Exit is the reverse of the entry: the actor leaves the shared list, stops counting as a
    // ragdoll and asks the handler for one recovery animation.
    pxActor->ExitRagdoll(nullptr);
    EXPECT_FALSE(Actor::IsInRagdollList(pxActor));
    EXPECT_FALSE(pxActor->IsRagdoll());
    EXPECT_EQ(HandlerOf(pxActor)->m_auRecovery, std::vector<u32>{0xA7F301D4u});
}

// ---------------------------------------------------------------------------
// Falls

TEST_F(ClientActorReactionsTest, AFallMustExceedATypesHeightToReachIt)
{
    LoadFallTypes();
    struct Case
    {
        f32 fDrop;
        f32 fHealth;
        bool bPending;
    };
    // Type 0 (above 2) takes 10, type 1 (above 4) 20 of the health scale of 100.
    const Case axCases[] = {{4.0f, 20.0f, false}, {4.01f, 20.0f, true}, {2.0f, 5.0f, false}, {2.5f, 10.0f, true},
                            {50.0f, 51.0f, false}, {50.0f, 50.0f, true}};
    // Traced: a drop of 4 does not exceed 4, so type 0 takes 10 of 20 health and the fall is
    // survived. At 4.01 type 1 takes 20 of 20, which is fatal because damage equal to the health
    // is enough. A drop of 2 reaches no type. At 50 the last type takes 50, fatal with 50 health
    // and survived with 51.
    u32 uGuid = 6430;
    for (const Case& xCase : axCases)
    {
        SCOPED_TRACE(testing::Message() << xCase.fDrop << " with health " << xCase.fHealth);
        WatchedActor* pxActor = Make(uGuid++);
        pxActor->SetHealth(xCase.fHealth, 1.0f);
        // The sounds double is shared by all rows, so each starts from an empty list.
        m_xSounds.m_auStarted.clear();
        pxActor->ApplyFallDamage(xCase.fDrop);
        EXPECT_EQ((pxActor->GetActorFlags() & Actor::FLAG_FALL_DAMAGE_PENDING) != 0, xCase.bPending);
        // The sound goes with the fatal fall only; a survived one is silent here.
        EXPECT_EQ(m_xSounds.m_auStarted, (xCase.bPending ? std::vector<u32>{0x1D97E319u} : std::vector<u32>{}));
    }

    // The category is the highest height the drop exceeds.
    WatchedActor* pxActor = Make(uGuid++);
    struct Category
    {
        f32 fDrop;
        u32 uCategory;
    };
    // Heights count only when exceeded: 8.0 is above 6 but not above 8, so it gives 2. Category 0
    // covers both type 0 and a drop too small for a type, as with 1.0, and larger drops stop at 4.
    const Category axCategories[] = {{1.0f, 0}, {2.0f, 0}, {4.5f, 1}, {8.0f, 2}, {9.0f, 3}, {500.0f, 4}};
    for (const Category& x : axCategories)
    {
        Place(pxActor, Kelto_Vector_3(0.0f, 0.0f, 0.0f));
        // UpdateFall needs a downward speed and no ground flag to count a fall, so both are
        // arranged before the fall is reset.
        pxActor->GetPhysicsObject()->SetVelocities(Kelto_Vector_3(0.0f, 1.0f, 0.0f), ZERO);
        pxActor->SetActorFlag(Actor::FLAG_GROUND_TYPE_MASK, false);
        pxActor->ResetFall();
        FrameOf(0.05f);
        // One update starts the fall at height 0. Only after that may Carry move the actor,
        // otherwise the start height would be taken from the new position.
        pxActor->UpdateFall(nullptr);
        ASSERT_FLOAT_EQ(pxActor->GetFallStartHeight(), 0.0f);
        Carry(pxActor, x.fDrop);
        EXPECT_EQ(pxActor->GetFallHeightCategory(), x.uCategory) << x.fDrop;
    }
}

TEST_F(ClientActorReactionsTest, TheImmunityCheatOfAnActorsKindKeepsAFatalFallUnmarked)
{
    LoadFallTypes();
    struct Case
    {
        const char* szName;
        bool bPlayer;
        bool bPlayerCheat;
        bool bAICheat;
        bool bPending;
    };
    // Each kind of actor is tried with its own cheat and with the other's: only its own protects
    // it.
    const Case axCases[] = {
        {"a player with the players' cheat", true, true, false, false},
        {"a player with the AI's cheat", true, false, true, true},
        {"an AI actor with the AI's cheat", false, false, true, false},
        {"an AI actor with the players' cheat", false, true, false, true},
    };
    Talmor_TestCheats xCheats;
    u32 uGuid = 6470;
    for (const Case& xCase : axCases)
    {
        SCOPED_TRACE(xCase.szName);
        WatchedActor* pxActor = Make(uGuid++);
        pxActor->SetActorFlag(Actor::FLAG_PLAYER, xCase.bPlayer);
        pxActor->SetActorFlag(Actor::FLAG_AI, !xCase.bPlayer);
        // A drop of 50 takes 50 of 5 health, so without a matching cheat each of these falls is
        // fatal.
        pxActor->SetHealth(5.0f, 1.0f);
        // Both cheats are set on every row, on or off, so none lingers from the row before.
        Talmor_TestCheats::Set(Talmor_Cheat_System::uCHEAT_PLAYER_IMMUNITYTODAMAGE, xCase.bPlayerCheat);
        Talmor_TestCheats::Set(Talmor_Cheat_System::uCHEAT_AI_IMMUNITYTODAMAGE, xCase.bAICheat);
        pxActor->ApplyFallDamage(50.0f);
        EXPECT_EQ((pxActor->GetActorFlags() & Actor::FLAG_FALL_DAMAGE_PENDING) != 0, xCase.bPending);
    }
}

TEST_F(ClientActorReactionsTest, FallingNeedsDownwardSpeedAboveTheThresholdForMoreThanAFifthOfASecond)
{
    struct Case
    {
        bool bProne;
        f32 fSpeed;
        bool bCounts;
    };
    // The speed must be above the threshold, not equal to it: 0.1 for a prone actor and 0
    // otherwise. A negative speed means rising and does not count.
    const Case axCases[] = {{true, 0.1f, false}, {true, 0.11f, true}, {false, 0.0f, false}, {false, 0.01f, true},
                            {false, -3.0f, false}};
    u32 uGuid = 6440;
    for (const Case& xCase : axCases)
    {
        SCOPED_TRACE(testing::Message() << "prone " << xCase.bProne << ", speed " << xCase.fSpeed);
        WatchedActor* pxActor = Make(uGuid++);
        if (xCase.bProne)
            pxActor->ChangeStance(TALMOR_ACTORSTANCE_PRONE, true);
        // The stance changes the threshold, so the test stops here if the change did not take.
        ASSERT_EQ(pxActor->IsProne(), xCase.bProne);
        Place(pxActor, Kelto_Vector_3(0.0f, 3.0f, 0.0f));
        pxActor->GetPhysicsObject()->SetVelocities(Kelto_Vector_3(0.0f, xCase.fSpeed, 0.0f), ZERO);
        pxActor->SetActorFlag(Actor::FLAG_GROUND_TYPE_MASK, false);
        // Three frames bring the fall time to 0.1, 0.2 and 0.3 s. Only the last is above 0.2, so
        // the second frame must still answer false.
        const bool abFalling[] = {false, false, true};
        for (const bool bFalling : abFalling)
        {
            FrameOf(0.1f);
            pxActor->UpdateFall(nullptr);
            EXPECT_EQ(pxActor->IsFalling(), xCase.bCounts && bFalling);
        }
        // The time runs from the first frame that counts, not from the moment the fall is
        // recognised. Rows that do not count must not gather any time.
        EXPECT_FLOAT_EQ(pxActor->GetFallTime(), xCase.bCounts ? 0.3f : 0.0f);
        if (xCase.bCounts)
        {
            // The start height is where the actor was when the count began.
            EXPECT_FLOAT_EQ(pxActor->GetFallStartHeight(), 3.0f);
        }
        // Ground ends the fall.
        pxActor->SetActorFlag(1, true);
        // One update with a ground flag set clears both the falling state and the time, so the
        // next fall starts from nothing.
        pxActor->UpdateFall(nullptr);
        EXPECT_FALSE(pxActor->IsFalling());
        EXPECT_EQ(pxActor->GetFallTime(), 0.0f);
    }
}

TEST_F(ClientActorReactionsTest, ALocalPlayerDroppingBeyondAHundredIsDamagedEveryFrameOfTheFall)
{
    for (const bool bLocal : {true, false})
    {
        SCOPED_TRACE(bLocal);
        WatchedActor* pxActor = Make(bLocal ? 6445 : 6446);
        // Damage is recorded but not applied, so a first damaging frame cannot change the ones
        // after it.
        pxActor->m_bRealFallDamage = false;
        pxActor->SetActorFlag(Actor::FLAG_LOCAL_PLAYER, bLocal);
        pxActor->SetActorFlag(Actor::FLAG_GROUND_TYPE_MASK, false);
        Place(pxActor, Kelto_Vector_3(0.0f, 0.0f, 0.0f));
        pxActor->GetPhysicsObject()->SetVelocities(Kelto_Vector_3(0.0f, 50.0f, 0.0f), ZERO);
        // The fall starts at 0, so each height is also the drop. 99 is still within the limit;
        // 101, 140 and 190 are beyond it.
        const f32 afHeights[] = {0.0f, 60.0f, 99.0f, 101.0f, 140.0f, 190.0f};
        for (f32 fHeight : afHeights)
        {
            // The position is moved first, so the update in the same turn sees the new height.
            Carry(pxActor, fHeight);
            FrameOf(0.1f);
            pxActor->UpdateFall(nullptr);
        }
        // Each entry is the whole drop so far, not the distance since the last frame. An actor
        // that is not the local player gets no damage during the fall, however deep it is.
        EXPECT_EQ(pxActor->m_afDrops, (bLocal ? std::vector<f32>{101.0f, 140.0f, 190.0f} : std::vector<f32>{}));
        // A fall that lasts has its vocal, for every actor.
        EXPECT_EQ(pxActor->GetCurrentVocalType(), 6u);
    }
}

TEST_F(ClientActorReactionsTest, AnotherPlayersReplicatedFallEndsWithItsDrop)
{
    WatchedActor* pxActor = Make(6447);
    // The drop itself is the subject, so it is recorded without hurting the actor.
    pxActor->m_bRealFallDamage = false;
    pxActor->SetActorFlag(Actor::FLAG_PLAYER, true);
    Place(pxActor, Kelto_Vector_3(0.0f, 2.0f, 0.0f));
    // Besides the flags the record needs a valid rest of state: full health, an identity
    // orientation and no parent.
    Talmor_Msg_Actor_ClientUpdate xRecord;
    xRecord.m_xPhysicalObject.m_fHealth = 100.0f;
    xRecord.m_xPhysicalObject.m_xOrientation = Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f);
    xRecord.m_xPhysicalObject.m_uParentGuid = KELTO_GUID_UNREGISTERED;
    xRecord.m_uActorFlags = TALMOR_ACTORFLAG_VISIBLE | TALMOR_ACTORFLAG_PLAYER | TALMOR_ACTORFLAG_FALLING;
    // The falling flag appears for the first time, so the fall starts at the actor's present
    // height of 2.
    pxActor->ApplyReplicatedState(xRecord, 1.0f, false);
    EXPECT_TRUE(pxActor->IsFalling());
    EXPECT_TRUE(pxActor->m_afDrops.empty());
    EXPECT_TRUE(pxActor->m_axMoveStarts.empty()) << "only the local player announces its fall";
    // The same flag again must neither restart the fall nor end it.
    pxActor->ApplyReplicatedState(xRecord, 1.1f, false);
    EXPECT_TRUE(pxActor->m_afDrops.empty()) << "a fall still going on";
    Carry(pxActor, 9.5f);
    // Taking the flag away is what ends the fall. The drop is then 9.5 - 2 = 7.5, reported once.
    xRecord.m_uActorFlags &= ~TALMOR_ACTORFLAG_FALLING;
    pxActor->ApplyReplicatedState(xRecord, 1.2f, false);
    EXPECT_FALSE(pxActor->IsFalling());
    EXPECT_EQ(pxActor->m_afDrops, std::vector<f32>{7.5f});
}

// ---------------------------------------------------------------------------
// Hit reactions

TEST_F(ClientActorReactionsTest, TheHitDirectionPicksFrontBackOrSide)
{
    WatchedActor* pxActor = Make(6450);
    Place(pxActor, ZERO);
    const u32 SET = 0x5C000001;
    // The values are only labels for the answer. The head has a back hit and the legs a front hit,
    // with no counterparts, so a missing animation can be tested too.
    AddSet(SET, {{"Torso.FrontHit", 0xF1}, {"Torso.BackHit", 0xB1}, {"Torso.LeftHit", 0x11}, {"Torso.RightHit", 0x21},
                 {"Head.BackHit", 0xB2}, {"Legs.FrontHit", 0xF3}});
    // The weapon in hand supplies the set; without one there would be none to choose from.
    Arm(pxActor, SET, SET);
    const f32 c45 = std::sqrt(0.5f);
    struct Case
    {
        Kelto_Vector_3 xDirection;
        s32 iPart;
        u32 uHit;
        u32 uFlinch;
    };
    // The flinch takes the opposite side of the hit: travel along +Z gives BackHit for the hit and
    // FrontHit for the flinch. Head and legs lack the opposite animation, so their flinch is 0. At
    // exactly 45 degrees a side wins, while (0.6, 0.8) lies about 37 degrees off the axis and is
    // still the back.
    const Case axCases[] = {
        {Kelto_Vector_3(0.0f, 0.0f, 1.0f), 0, 0xB1, 0xF1},   // along the forward axis: into the back
        {Kelto_Vector_3(0.0f, 0.0f, -1.0f), 0, 0xF1, 0xB1},  // against it: into the front
        {Kelto_Vector_3(c45, 0.0f, c45), 0, 0x11, 0x21},     // exactly 45 degrees: a side
        {Kelto_Vector_3(-c45, 0.0f, c45), 0, 0x21, 0x11},
        {Kelto_Vector_3(0.6f, 0.0f, 0.8f), 0, 0xB1, 0xF1},
        {Kelto_Vector_3(0.0f, 0.0f, 1.0f), 10, 0xB2, 0},
        {Kelto_Vector_3(0.0f, 0.0f, -1.0f), 16, 0xF3, 0},
        {Kelto_Vector_3(0.0f, 0.0f, -1.0f), 78, 0, 0},        // no group
    };
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(testing::Message() << x.xDirection.x << ", " << x.xDirection.z << " part " << x.iPart);
        EXPECT_EQ(pxActor->ChooseHitReactionAnim(x.iPart, x.xDirection, false, false, false, false), x.uHit);
        EXPECT_EQ(pxActor->ChooseFlinchReactionAnim(x.iPart, x.xDirection, false), x.uFlinch);
    }
    // Without anim state data there is no choice.
    HandlerOf(pxActor)->m_bStateData = false;
    EXPECT_EQ(pxActor->ChooseHitReactionAnim(0, Kelto_Vector_3(0.0f, 0.0f, 1.0f), false, false, false, false), 0u);
}

TEST_F(ClientActorReactionsTest, VersionsZeroOrMissingGiveVersionOneAndTheSelfInflictedAnimationIsFixed)
{
    WatchedActor* pxActor = Make(6451);
    Place(pxActor, ZERO);
    // Three ways to state the number of versions: the front hit says 0, the back hit does not say,
    // and the head's back hit says 3.
    const u32 SET = 0x5C000002;
    std::vector<Param> axMore = {Param{Named("Torso", "FrontHit.NumberOfVersions"), 'i', 0, 0, 0.0f},
                                 Param::HashKey(AnimKey("Torso.FrontHit", 2), 0xF2),
                                 Param::HashKey(AnimKey("Torso.BackHit", 2), 0xB2),
                                 Param{Named("Head", "BackHit.NumberOfVersions"), 'i', 0, 3, 0.0f},
                                 Param::HashKey(AnimKey("Head.BackHit", 2), 0xC2),
                                 Param::HashKey(AnimKey("Head.BackHit", 3), 0xC3),
                                 Param::HashKey(3135355, 0x5E1F)};
    AddSet(SET, {{"Torso.FrontHit", 0xF1}, {"Torso.BackHit", 0xB1}, {"Head.BackHit", 0xC1}}, axMore);
    Arm(pxActor, SET, SET);
    // Sets collect the distinct answers, so the number of draws does not matter, only which
    // versions ever come up.
    std::set<u32> xFront, xBack, xHead;
    // Forty draws are ample to bring up each of three versions, and the fixed seed makes the
    // outcome repeat.
    for (int i = 0; i < 40; ++i)
    {
        xFront.insert(pxActor->ChooseHitReactionAnim(0, Kelto_Vector_3(0.0f, 0.0f, -1.0f), false, false, false, false));
        xBack.insert(pxActor->ChooseHitReactionAnim(0, Kelto_Vector_3(0.0f, 0.0f, 1.0f), false, false, false, false));
        xHead.insert(pxActor->ChooseHitReactionAnim(9, Kelto_Vector_3(0.0f, 0.0f, 1.0f), false, false, false, false));
    }
    // Version 2 is registered for front and back alike but must not be drawn, because the count
    // and not the presence of an animation decides.
    EXPECT_EQ(xFront, std::set<u32>{0xF1}) << "versions 0";
    EXPECT_EQ(xBack, std::set<u32>{0xB1}) << "versions missing";
    EXPECT_EQ(xHead, (std::set<u32>{0xC1, 0xC2, 0xC3}));
    // With both flags raised the direction and versions are passed over, and the one fixed key of
    // the set is taken.
    EXPECT_EQ(pxActor->ChooseHitReactionAnim(0, Kelto_Vector_3(0.0f, 0.0f, 1.0f), true, true, false, false), 0x5E1Fu);
}

TEST_F(ClientActorReactionsTest, TheMetaTagQueryFollowsAlertStanceSpeedAndWeapon)
{
    WatchedActor* pxActor = Make(6452);
    // Stance and speed are set before the query is built, since each contributes a tag.
    pxActor->ChangeStance(TALMOR_ACTORSTANCE_PRONE, true);
    pxActor->SetMoveSpeed(1);
    Actor::AnimMetaTagQuery xQuery;
    pxActor->BuildAnimationMetaTagQuery(xQuery);
    // The order counts as well as the contents. Without a weapon there are three tags and no gap
    // where the weapon's would be.
    EXPECT_EQ(std::vector<u32>(xQuery.m_auTags, xQuery.m_auTags + xQuery.m_uCount),
              (std::vector<u32>{0xD0CA6F27, 106940708, 3641801}));

    // The fourth argument is the weapon's tag; hit and death sets are not needed here.
    Arm(pxActor, 0, 0, 0x7A6);
    Actor::AnimMetaTagQuery xArmed;
    pxActor->BuildAnimationMetaTagQuery(xArmed);
    // The weapon's tag goes in second place and moves the other two back.
    EXPECT_EQ(std::vector<u32>(xArmed.m_auTags, xArmed.m_auTags + xArmed.m_uCount),
              (std::vector<u32>{0xD0CA6F27, 0x7A6, 106940708, 3641801}));
    for (u32 u = 0; u < xArmed.m_uCount; ++u)
        EXPECT_EQ(xArmed.m_afWeights[u], 1.0f);
    // The armed query already holds four tags, so one more is refused.
    EXPECT_FALSE(xArmed.Add(1, 1.0f)) << "four at most";
}

TEST_F(ClientActorReactionsTest, StateSuffixedParametersComeFirst)
{
    const u32 NAME = Kelto_GetHashID("Speed");
    const u32 BLUEPRINT_TYPE = 0x5C0000A0;
    struct Case
    {
        const char* szName;
        std::vector<const char*> aszParameters; // the names present; each value is its index + 1
        bool bAI;
        s32 iSpeed;
        u32 uState;
        bool bForMove;
        s32 iExpected;
    };
    // A value is the name's position in the list, counted from 1, so the expected number says
    // which name won. For a walking AI the order is Speed.Stand.Move.Slow, Speed.Stand.Move,
    // Speed.Stand, Speed.Move.Slow, Speed.Move and then Speed. Running leaves out the slow forms,
    // and a player gets no move forms.
    const Case axCases[] = {
        {"crouching: state first", {"Speed", "Speed.Crouch"}, false, 0, 1, false, 2},
        {"crouching: plain without it", {"Speed", "Speed.Stand"}, false, 0, 1, false, 1},
        {"walking AI: state, move and slow first",
         {"Speed", "Speed.Move", "Speed.Stand", "Speed.Stand.Move", "Speed.Stand.Move.Slow"}, true, 1, 0, true, 5},
        {"walking AI: state and move next", {"Speed", "Speed.Stand", "Speed.Stand.Move", "Speed.Move.Slow"}, true, 1, 0,
         true, 3},
        {"walking AI: then the state", {"Speed", "Speed.Move.Slow", "Speed.Stand"}, true, 1, 0, true, 3},
        {"walking AI: then the plain name's forms", {"Speed", "Speed.Move", "Speed.Move.Slow"}, true, 1, 0, true, 3},
        {"running AI skips slow", {"Speed", "Speed.Stand.Move.Slow", "Speed.Move"}, true, 2, 0, true, 3},
        {"a walking player has no move forms", {"Speed", "Speed.Move"}, false, 1, 0, true, 1},
        {"cover states merge", {"Speed", "Speed.Cover"}, false, 0, 5, false, 2},
    };
    // Counted up before each use, so each row has its own blueprint; the earlier ones stay
    // registered until the test ends.
    u32 uHash = 0x5C0000B0;
    u32 uGuid = 6453;
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        std::vector<Param> axParams;
        for (u32 u = 0; u < x.aszParameters.size(); ++u)
            axParams.push_back(Param{Kelto_GetHashID(x.aszParameters[u]), 'i', 0, static_cast<s32>(u + 1), 0.0f});
        const Kelto_Blueprint* pxBlueprint = AddBlueprint(BLUEPRINT_TYPE, ++uHash, axParams);
        WatchedActor* pxActor = Make(uGuid++);
        pxActor->SetActorFlag(Actor::FLAG_AI, x.bAI);
        pxActor->SetMoveSpeed(x.iSpeed);
        // The state comes from the handler's index and not from the actor's stance, so setting it
        // here is enough.
        HandlerOf(pxActor)->m_uState = x.uState;
        Kelto_Value xValue;
        ASSERT_TRUE(x.bForMove ? pxActor->GetAnimBlueprintValueForMove(pxBlueprint, NAME, xValue, true)
                               : pxActor->GetAnimBlueprintValue(pxBlueprint, NAME, xValue, true));
        EXPECT_EQ(xValue.GetInt(), x.iExpected);
    }
    // An index without a state gives a fixed text and not a null pointer.
    EXPECT_STREQ(Actor::GetAnimStateName(11, false), "Invalid State");
    // With the same flag false this state keeps its facing in the name, while the last row above
    // shows state 5 reading a plain Speed.Cover parameter.
    EXPECT_STREQ(Actor::GetAnimStateName(4, false), "Cover.FaceLeft");
}

TEST_F(ClientActorReactionsTest, AnimationFlagEighteenMovesTheWeaponToTheOtherHandAndBack)
{
    // These doubles live on the test's stack, so the actor using them has to be destroyed before
    // the test returns.
    kelto_attachment_test::SystemsDouble xSystems;
    kelto_attachment_test::AnimationDouble xSkin;
    const u32 ATTACHMENT = 0x5C0000C1;
    AddBlueprint(Talmor_InventoryItem_Weapon::uATTACHMENT_BLUEPRINT_TYPE, ATTACHMENT,
                 {Param::HashKey(0xE7814C81u, 0xC0C1), Param::Hash("MarkerPoint", Talmor_InventoryItem_Weapon::uDEFAULT_HAND_MARKER)});
    WatchedActor* pxActor = Make(6455);
    // The skin supplies the hand markers, so it must be set before a weapon is attached.
    pxActor->UseSkin(&xSkin);
    Weapon* pxWeapon = Arm(pxActor, 0, 0, 0, ATTACHMENT);
    // Attached by hand if arming has not already done so.
    if (!pxWeapon->HasAttachment())
    {
        ASSERT_TRUE(pxWeapon->AttachToOwner(Talmor_InventoryItem_Weapon::uATTACHMENT_BLUEPRINT_TYPE,
                                            pxActor->GetAttachmentManager()));
    }
    // Starts from the ordinary hand whatever the attachment did before, so the first flag is a
    // real change.
    pxWeapon->MoveAttachment(Talmor_InventoryItem_Weapon::uDEFAULT_HAND_MARKER);
    ASSERT_EQ(pxWeapon->GetAttachmentPoint(), Talmor_InventoryItem_Weapon::uDEFAULT_HAND_MARKER);
    // Set, still set, cleared, still cleared, set again: the hand follows the flag's present
    // value, and a repeated value must not switch hands once more.
    const u32 auFlags[] = {1u << 18, 1u << 18, 0, 0, 1u << 18};
    const u32 auPoints[] = {Talmor_InventoryItem_Weapon::uDEFAULT_ALTERNATIVE_HAND_MARKER,
                            Talmor_InventoryItem_Weapon::uDEFAULT_ALTERNATIVE_HAND_MARKER,
                            Talmor_InventoryItem_Weapon::uDEFAULT_HAND_MARKER, Talmor_InventoryItem_Weapon::uDEFAULT_HAND_MARKER,
                            Talmor_InventoryItem_Weapon::uDEFAULT_ALTERNATIVE_HAND_MARKER};
    for (u32 u = 0; u < 5; ++u)
    {
        HandlerOf(pxActor)->m_uFlags = auFlags[u];
        pxActor->UpdateAnimationFlags();
        EXPECT_EQ(pxWeapon->GetAttachmentPoint(), auPoints[u]) << u;
    }
    // Done here and not in TearDown, because removing the attachments needs the skin and systems
    // declared at the top.
    Destroy(pxActor);
}

// A held weapon whose model animation carries the flags a test gives it, and which keeps the events
// the holder raises on it.
class AnimatedWeapon : public Weapon
{
public:
    AnimatedWeapon(Talmor_Inventory_Group* pxGroup, u32 uHash) : Weapon(pxGroup, uHash) {}
    // Replaces the flags of the weapon's model animation, which are distinct from those of the
    // actor's handler.
    u32 GetAnimationFlags() const override { return uFlags; }
    // The event stops here and is not passed to Weapon, so it has no effect beyond the record.
    void OnAnimationEvent(u32 uEvent) override { auEvents.push_back(uEvent); }
    u32 uFlags = 0;
    std::vector<u32> auEvents;
};

TEST_F(ClientActorReactionsTest, TheHeldWeaponsOwnAnimationFlagsRaiseOneItemEventEachFrame)
{
    WatchedActor* pxActor = Make(6456);
    // The ordinary weapon provides the group now and serves at the end as the one to switch to.
    Weapon* pxPlain = Arm(pxActor, 0, 0);
    Talmor_Inventory_Group* pxGroup = pxPlain->GetGroup();
    // Well away from the hashes Arm derives from the actor count, so the two weapons do not share
    // a blueprint.
    const u32 HASH = 0x5B0001F0;
    AddBlueprint(Weapon::uWEAPON_BLUEPRINT_TYPE, HASH, {Param{0x51DDE356, 'i', 0, 1, 0.0f}});
    // Built directly, since Weapon::Create takes only a group and a hash and could not know this
    // test's class. The blueprint therefore has to be read by an explicit call.
    AnimatedWeapon* pxWeapon = new AnimatedWeapon(pxGroup, HASH);
    pxWeapon->InitialiseFromBlueprint();
    ASSERT_TRUE(pxGroup->SetCurrentItem(HASH, true, false, false));
    for (int i = 0; i < 10; ++i)
        pxGroup->Update();
    ASSERT_EQ(pxActor->GetCurrentWeapon(), pxWeapon);

    struct Case
    {
        const char* szName;
        u32 uWeaponFlags;
        u32 uActorFlags;
        std::vector<u32> auEvents;
    };
    // Flags 20, 21 and 26 map to events 15, 16 and 17. With several raised only the highest
    // counts: 26 before 21 before 20. The last row keeps the flags of the actor's own animation
    // out of it.
    const Case axCases[] = {
        {"no flag", 0, 0, {}},
        {"flag 20", 1u << 20, 0, {15}},
        {"flag 21", 1u << 21, 0, {16}},
        {"flag 26", 1u << 26, 0, {17}},
        {"26 before 21 and 20", (1u << 26) | (1u << 21) | (1u << 20), 0, {17}},
        {"21 before 20", (1u << 21) | (1u << 20), 0, {16}},
        {"other flags of the weapon", (1u << 16) | (1u << 17) | (1u << 27), 0, {}},
        {"the actor's own flags are not the weapon's", 0, (1u << 26) | (1u << 20), {}},
    };
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        pxWeapon->auEvents.clear();
        // Both sources are set on each row, so flags from the row before cannot give an event.
        pxWeapon->uFlags = x.uWeaponFlags;
        HandlerOf(pxActor)->m_uFlags = x.uActorFlags;
        pxActor->UpdateAnimationFlags();
        EXPECT_EQ(pxWeapon->auEvents, x.auEvents);
    }
    // A weapon that is no longer the current one hears nothing.
    pxWeapon->auEvents.clear();
    // The flag stays raised while the plain weapon takes over, so silence can only come from the
    // weapon no longer being the current one.
    pxWeapon->uFlags = 1u << 26;
    ASSERT_TRUE(pxGroup->SetCurrentItem(pxPlain->GetBlueprint(), true, false, false));
    for (int i = 0; i < 10; ++i)
        pxGroup->Update();
    ASSERT_EQ(pxActor->GetCurrentWeapon(), pxPlain);
    pxActor->UpdateAnimationFlags();
    EXPECT_TRUE(pxWeapon->auEvents.empty());
    Destroy(pxActor);
}

TEST_F(ClientActorReactionsTest, AnimationFlagsGiveTheSecondHandPointTheAlternativeSetAndTheRagdollMoment)
{
    WatchedActor* pxActor = Make(6454);
    EXPECT_FALSE(pxActor->IsWeaponInSecondAttachPoint());
    // Read straight from the handler: no UpdateAnimationFlags call is needed before this answer
    // changes.
    HandlerOf(pxActor)->m_uFlags = 1u << 18;
    EXPECT_TRUE(pxActor->IsWeaponInSecondAttachPoint());
    // The flag is still raised here, but without an animation it does not count.
    HandlerOf(pxActor)->m_bAnimation = false;
    EXPECT_FALSE(pxActor->IsWeaponInSecondAttachPoint()) << "no animation";
    HandlerOf(pxActor)->m_bAnimation = true;

    // Bit 10 is the alternative animation set; bit 31 makes the pending ragdoll of a dead actor.
    HandlerOf(pxActor)->m_xStateData.m_uAnimSetHash = 0xA5;
    // Two different hashes, so the answer shows which set is in use.
    HandlerOf(pxActor)->m_xStateData.m_uAlternativeAnimSetHash = 0xA6;
    HandlerOf(pxActor)->m_uFlags = 1u << 10;
    pxActor->UpdateAnimationFlags();
    EXPECT_EQ(pxActor->GetAnimSetHash(), 0xA6u);
    // This replaces the flags, so bit 10 falls at the same time. One update thus shows the
    // ordinary set coming back and a living actor ignoring bit 31.
    HandlerOf(pxActor)->m_uFlags = 1u << 31;
    pxActor->UpdateAnimationFlags();
    EXPECT_EQ(pxActor->GetAnimSetHash(), 0xA5u);
    EXPECT_FALSE(pxActor->IsRagdoll()) << "alive";
    // Stored before the death, as a killing hit would do; it waits for the moment the animation
    // gives.
    pxActor->SetRagdollImpulse(Kelto_Vector_3(0.0f, 0.0f, 4.0f), Kelto_Vector_3(1.0f, 2.0f, 3.0f));
    pxActor->SetHealth(0.0f, 1.0f);
    pxActor->UpdateAnimationFlags();
    EXPECT_TRUE(pxActor->IsRagdoll());
    // The impulse and its position are used up by the ragdoll, so a later one does not get the
    // same push.
    EXPECT_EQ(pxActor->GetRagdollImpulse(), ZERO);
    EXPECT_EQ(pxActor->GetRagdollImpulsePosition(), ZERO);
}

// ---------------------------------------------------------------------------
// Vehicle passengers

class PassengerTest : public ClientActorReactionsTest
{
protected:
    // One vehicle blueprint, one seat set and the type shared by the set and its seats are enough
    // for all passenger tests.
    static constexpr u32 VEHICLE_BP = 0x5D000001;
    static constexpr u32 SEAT_SET = 0x5D000002;
    static constexpr u32 SEAT_TYPE = 0x14638F2C;
    void SetUp() override
    {
        ClientActorReactionsTest::SetUp();
        // The reactions start moves by network message, which needs a running server.
        ASSERT_TRUE(StartServer(false));
    }
    // Seats 1 to 8 of a seat set, each with its fixed pair, four variants and a hit-reaction set.
    void AddVehicle(bool bWithSeatSet)
    {
        // The labels show up again in the expectations: 0xD009 in the door message, and values
        // from 0x7001 on as the tank commander's animations.
        std::vector<Param> axVehicle = {Param::HashKey(0x813015D9, 0xD009), Param::HashKey(0xEC18110A, 0xD010),
                                        Param::HashKey(0xFF357DE4, 0x7001), Param::HashKey(0x0F7B099E, 0x7002),
                                        Param::HashKey(0x4CCBA2DE, 0x7003), Param::HashKey(0xD0507A88, 0x7004),
                                        Param::HashKey(0xFBB8537A, 0x7005), Param::HashKey(0x3A1537BB, 0x7006),
                                        Param::HashKey(0xE768DE27, 0x7007)};
        // Without this link the seats below are registered but cannot be reached from the vehicle.
        if (bWithSeatSet)
            axVehicle.push_back(Param::HashKey(0x8C67E927, SEAT_SET));
        AddBlueprint(VehicleDouble::uVEHICLE_TYPE, VEHICLE_BP, axVehicle);
        std::vector<Param> axSet;
        for (u32 uSeat = 1; uSeat <= 8; ++uSeat)
        {
            const u32 uSeatHash = 0x5D000010 + uSeat;
            // Seat keys follow one another: seat 1 uses the base key and seat 5 the base plus 4.
            axSet.push_back(Param::HashKey(0x992C9C1B + uSeat - 1, uSeatHash));
            // Labels carry the seat number: seat 2 has 0xA02, 0xB02 and 0xC02. The variants added
            // below are the same for all seats, 0xA10 to 0xA13 and 0xB10 to 0xB13.
            std::vector<Param> axSeat = {Param::HashKey(0xBACDB057, 0xA00 + uSeat), Param::HashKey(0xE96F670B, 0xB00 + uSeat),
                                         Param::HashKey(0x401EBA22, 0xC00 + uSeat)};
            for (u32 n = 0; n < 4; ++n)
            {
                axSeat.push_back(Param::HashKey(0x9EE85ABA + n, 0xA10 + n));
                axSeat.push_back(Param::HashKey(0x447D7A86 + n, 0xB10 + n));
            }
            AddBlueprint(SEAT_TYPE, uSeatHash, axSeat);
        }
        AddBlueprint(SEAT_TYPE, SEAT_SET, axSet);
        m_xVehicle.m_uBlueprint = VEHICLE_BP;
    }
    WatchedActor* Passenger(u32 uGuid, u16 usClass, u32 uSeatBit)
    {
        // The class belongs to the one shared vehicle, so it changes for passengers made earlier
        // as well. Finish with one class before asking for another.
        m_xVehicle.m_usClass = usClass;
        WatchedActor* pxActor = Make(uGuid);
        // One bit for each seat: seat 5 is 1 << 5.
        pxActor->SetVehiclePassengerFlags(1u << uSeatBit);
        // The guid FindVehicle knows, which links the actor to the vehicle double.
        pxActor->m_uParent = 7100;
        return pxActor;
    }
    static Talmor_ClientPhysicalObject_Hit HitFrom(const Kelto_Vector_3& xDirection)
    {
        Talmor_ClientPhysicalObject_Hit xHit;
        xHit.m_xDirection = xDirection;
        return xHit;
    }
};

TEST_F(PassengerTest, ATruckPassengerOnSeatFiveDrawsOneOfFourVariants)
{
    AddVehicle(true);
    WatchedActor* pxActor = Passenger(6460, Actor::usENTITYCLASS_TRUCK, 5);
    std::set<u32> xFirst;
    for (int i = 0; i < 30; ++i)
    {
        // The reaction raises this flag, so it is lowered before each turn to show that every call
        // raises it anew.
        pxActor->SetActorFlag(Actor::FLAG_BULLETCAM_DEATH_REACTION, false);
        ASSERT_TRUE(pxActor->PlayVehicleDeathReaction(HitFrom(Kelto_Vector_3(0.0f, 0.0f, 1.0f))));
        EXPECT_TRUE(pxActor->GetActorFlags() & Actor::FLAG_BULLETCAM_DEATH_REACTION);
    }
    // One delivery brings all thirty messages at once.
    Deliver();
    ASSERT_EQ(pxActor->m_axMoveStarts.size(), 30u);
    for (const SeenMessage& x : pxActor->m_axMoveStarts)
    {
        // Seventeen words of four bytes. Word 0 is the move, and words 15 and 16 are the
        // animations A and B.
        ASSERT_EQ(x.auWords.size(), 17u) << "68 bytes";
        EXPECT_EQ(x.auWords[0], Actor::uMOVE_VEHICLE_DEATH);
        // Variant n has 0xA10 + n and 0xB10 + n, so the difference is 0x100 for a matching pair. A
        // mixed pair such as 0xA11 with 0xB13 would give 0x102.
        EXPECT_EQ(x.auWords[16] - x.auWords[15], 0x100u) << "A and B of the same variant";
        xFirst.insert(x.auWords[15]);
    }
    // All four variants turn up, and seat 5's own pair beginning with 0xA05 does not.
    EXPECT_EQ(xFirst, (std::set<u32>{0xA10, 0xA11, 0xA12, 0xA13}));

    // Seats 1 and 2 use the fixed pair.
    WatchedActor* pxFront = Passenger(6461, Actor::usENTITYCLASS_TRUCK, 2);
    // The result only says that a reaction was chosen; which one can be read after the delivery.
    ASSERT_TRUE(pxFront->PlayVehicleDeathReaction(HitFrom(Kelto_Vector_3(0.0f, 0.0f, 1.0f))));
    Deliver();
    ASSERT_EQ(pxFront->m_axMoveStarts.size(), 1u);
    EXPECT_EQ(pxFront->m_axMoveStarts[0].auWords[15], 0xA02u);
    EXPECT_EQ(pxFront->m_axMoveStarts[0].auWords[16], 0xB02u);
}

TEST_F(PassengerTest, ATankCommanderKilledFromBehindUsesTheSameKeyTwice)
{
    AddVehicle(true);
    struct Case
    {
        Kelto_Vector_3 xDirection; // the bullet's travel
        u32 uA;
        u32 uB;
    };
    // Travel along +Z comes from behind and gives the same animation for A and B. Against the
    // facing it gives 0x7001 with 0x7002, and along +X it gives 0x7006 with 0x7007.
    const Case axCases[] = {{Kelto_Vector_3(0.0f, 0.0f, 1.0f), 0x7003, 0x7003},
                            {Kelto_Vector_3(0.0f, 0.0f, -1.0f), 0x7001, 0x7002},
                            {Kelto_Vector_3(1.0f, 0.0f, 0.0f), 0x7006, 0x7007}};
    u32 uGuid = 6462;
    for (const Case& x : axCases)
    {
        // A new commander for each direction, so each has exactly one move start to look at.
        WatchedActor* pxActor = Passenger(uGuid++, Actor::usENTITYCLASS_TANK, 0);
        ASSERT_TRUE(pxActor->PlayVehicleDeathReaction(HitFrom(x.xDirection)));
        Deliver();
        ASSERT_EQ(pxActor->m_axMoveStarts.size(), 1u);
        EXPECT_EQ(pxActor->m_axMoveStarts[0].auWords[15], x.uA);
        EXPECT_EQ(pxActor->m_axMoveStarts[0].auWords[16], x.uB);
    }
    // Only the commander's seat reacts.
    EXPECT_FALSE(Passenger(uGuid++, Actor::usENTITYCLASS_TANK, 3)->PlayVehicleDeathReaction(HitFrom(ZERO)));
}

TEST_F(PassengerTest, ACarOccupantOnSeatNineOpensItsDoorUnlessTheCarExplodes)
{
    AddVehicle(true);
    for (const bool bExploding : {false, true})
    {
        SCOPED_TRACE(bExploding);
        // The vehicle is shared by both rounds, so the door message of the first must not be seen
        // in the second.
        m_xVehicle.m_axMessages.clear();
        WatchedActor* pxActor = Passenger(bExploding ? 6471 : 6470, Actor::usENTITYCLASS_PASSENGERCAR, 9);
        pxActor->SetActorFlag(Actor::FLAG_INSIDE_EXPLODING_VEHICLE, bExploding);
        ASSERT_TRUE(pxActor->PlayVehicleDeathReaction(HitFrom(Kelto_Vector_3(0.0f, 0.0f, 1.0f))));
        Deliver();
        ASSERT_EQ(pxActor->m_axMoveStarts.size(), 1u);
        const SeenMessage& xStart = pxActor->m_axMoveStarts[0];
        // One word less than a start with two animations: only word 15 names one here.
        ASSERT_EQ(xStart.auWords.size(), 16u) << "64 bytes";
        if (bExploding)
        {
            // In an exploding car the door stays shut: no message reaches the vehicle.
            EXPECT_TRUE(m_xVehicle.m_axMessages.empty());
            EXPECT_EQ(xStart.auWords[0], Actor::uMOVE_VEHICLE_DEATH_IDLE_FROM_CHECKPOINT);
            // The seat set ends at seat 8. Seat 9 is expected to play the animations of seat 1,
            // here 0xB01 and in the other branch 0xC01.
            EXPECT_EQ(xStart.auWords[15], 0xB01u) << "animation B of the seat";
        }
        else
        {
            ASSERT_EQ(m_xVehicle.m_axMessages.size(), 1u);
            EXPECT_EQ(m_xVehicle.m_axMessages[0].usID, TALMOR_MSGID_OPENDOOR);
            // The door's hash from the vehicle blueprint, followed by a 1.
            EXPECT_EQ(m_xVehicle.m_axMessages[0].auWords, (std::vector<u32>{0xD009, 1}));
            EXPECT_EQ(xStart.auWords[0], Actor::uMOVE_VEHICLE_DEATH_SPECIAL);
            EXPECT_EQ(xStart.auWords[15], 0xC01u);
        }
    }
}

TEST_F(PassengerTest, NoReactionWithoutASeatSetOrOutsideThePassengerIdleMove)
{
    // The seats exist but the vehicle does not name their set, so the reaction finds nothing and
    // no move starts.
    AddVehicle(false);
    WatchedActor* pxActor = Passenger(6480, Actor::usENTITYCLASS_TRUCK, 3);
    EXPECT_FALSE(pxActor->PlayVehicleDeathReaction(HitFrom(ZERO)));
    Deliver();
    EXPECT_TRUE(pxActor->m_axMoveStarts.empty());

    // Hit reactions: the tank commander's set comes from the vehicle blueprint.
    Kelto_Blueprint_System::Reset();
    // After the reset the same vehicle hash leads to a blueprint holding only a hit set; the
    // vehicle double needs no change because it looks the blueprint up each time.
    AddBlueprint(VehicleDouble::uVEHICLE_TYPE, VEHICLE_BP, {Param::HashKey(0x6E42665E, 0x5D0000F0)});
    AddBlueprint(0x29B7D08B, 0x5D0000F0, {Param::HashKey(0x43BE8063, 0x71), Param::HashKey(0xE13D9590, 0x72)});
    WatchedActor* pxCommander = Passenger(6481, Actor::usENTITYCLASS_TANK, 0);
    // False although the reaction plays, as the next line shows. The record in the handler is the
    // thing to check, not the result.
    EXPECT_FALSE(pxCommander->PlayVehicleHitReaction(HitFrom(Kelto_Vector_3(0.0f, 0.0f, 1.0f))));
    EXPECT_EQ(HandlerOf(pxCommander)->m_axVehicleHits, (std::vector<std::pair<u32, u32>>{{0x71, 0x72}}));
    // A move that is not the passenger idle blocks the reaction, so the count stays at 1.
    PlayMove(pxCommander, 0x5E0000AA);
    pxCommander->PlayVehicleHitReaction(HitFrom(Kelto_Vector_3(0.0f, 0.0f, 1.0f)));
    EXPECT_EQ(HandlerOf(pxCommander)->m_axVehicleHits.size(), 1u) << "another move plays";
    pxCommander->GetMovementSystem()->StopCurrentMove(true, true);
    // The idle move has to be the one the actor knows by this hash. With it playing, a second
    // reaction gets through.
    PlayMove(pxCommander, Kelto_GetHashID("Talmor_Move_VehiclePassengerIdle"));
    pxCommander->PlayVehicleHitReaction(HitFrom(Kelto_Vector_3(0.0f, 0.0f, 1.0f)));
    EXPECT_EQ(HandlerOf(pxCommander)->m_axVehicleHits.size(), 2u) << "the passenger idle move";
}

// ---------------------------------------------------------------------------
// Damage, death and vocals

TEST_F(ClientActorReactionsTest, VocalsFollowTheirPriorityAndFallSilentAfterADeathCry)
{
    // Labels name the vocal types: 2, 4, 12 and 13. The float of 3 is how many seconds of running
    // it takes before stopping has a vocal of its own.
    const u32 VOCALS = 0x5F000001;
    AddBlueprint(0x5F0000FF, VOCALS,
                 {Param::HashKey(0xF87FA081, 0xD2), Param::HashKey(0xAF18BD5F, 0xD4), Param::HashKey(0x900910BD, 0xD13),
                  Param::HashKey(1717947075, 0xD12), Param::FloatKey(352372554, 3.0f)});
    WatchedActor* pxActor = Make(6490);
    pxActor->LoadVocalSounds(0x5F0000FF, VOCALS);

    // A hurt vocal does not cut a death vocal; a death vocal cuts a hurt one.
    pxActor->PlayVocal(4);
    EXPECT_EQ(pxActor->GetCurrentVocalType(), 4u);
    pxActor->PlayVocal(2);
    EXPECT_EQ(pxActor->GetCurrentVocalType(), 2u);
    // Handle 1 is the hurt vocal, the first event started in this test.
    EXPECT_EQ(m_xSounds.m_aiStopped, std::vector<s32>{1});
    pxActor->PlayVocal(4);
    EXPECT_EQ(pxActor->GetCurrentVocalType(), 2u);
    // Only two events were started: the last request for a hurt vocal was turned away by the death
    // vocal.
    EXPECT_EQ(m_xSounds.m_auStarted, (std::vector<u32>{0xD4, 0xD2}));

    // Once the death vocal has ended nothing plays again.
    pxActor->UpdateVocals();
    EXPECT_FALSE(pxActor->AreVocalsMuted()) << "still playing";
    // Handle 2, the death vocal, runs out by itself; it is not stopped by the actor.
    m_xSounds.End(2);
    pxActor->UpdateVocals();
    EXPECT_TRUE(pxActor->AreVocalsMuted());
    // 18 is the answer when no vocal is current.
    EXPECT_EQ(pxActor->GetCurrentVocalType(), 18u);
    pxActor->PlayVocal(4);
    // Muting is lasting: the request for a hurt vocal starts no third event.
    EXPECT_EQ(m_xSounds.m_auStarted.size(), 2u);

    // Other actors than the local player's do not breathe.
    WatchedActor* pxRunner = Make(6491);
    pxRunner->LoadVocalSounds(0x5F0000FF, VOCALS);
    pxRunner->PlayVocal(12);
    // The request is refused outright while the actor is not the local player; the flag raised
    // next is the only difference.
    EXPECT_EQ(pxRunner->GetCurrentVocalType(), 18u);
    pxRunner->SetActorFlag(Actor::FLAG_LOCAL_PLAYER, true);
    struct Run
    {
        f32 fSeconds;
        u32 uAfterStop;
        u32 uStarted;
    };
    // Under 3 s of running the stop only ends the breathing; after it the stop vocal plays.
    const Run axRuns[] = {{2.5f, 18, 0}, {3.5f, 13, 0xD13}};
    for (const Run& x : axRuns)
    {
        SCOPED_TRACE(x.fSeconds);
        m_xSounds.m_auStarted.clear();
        // Gives the breathing a frame time of 0.1 s to start with.
        FrameOf(0.1f);
        pxRunner->PlayVocal(12);
        EXPECT_EQ(pxRunner->GetCurrentVocalType(), 12u);
        // Counts in steps of 0.1 s and stops half a step short, so rounding cannot add a frame.
        // After the vocal starts this runs about 2.4 s in the first case and 3.4 s in the second,
        // on either side of the limit of 3 s.
        for (f32 t = 0.1f; t < x.fSeconds - 0.05f; t += 0.1f)
        {
            FrameOf(0.1f);
            pxRunner->UpdateVocals();
        }
        pxRunner->PlayVocal(13);
        EXPECT_EQ(pxRunner->GetCurrentVocalType(), x.uAfterStop);
        // The timer is cleared in both cases, so the second run does not inherit time from the
        // first.
        EXPECT_EQ(pxRunner->GetBreathTimer(), 0.0f);
        // When the stop has no vocal, the last event started is still the breathing, 0xD12, and it
        // is the only one.
        EXPECT_EQ(m_xSounds.m_auStarted.back(), x.uStarted ? x.uStarted : 0xD12u);
        EXPECT_EQ(m_xSounds.m_auStarted.size(), x.uStarted ? 2u : 1u);
    }
}

TEST_F(ClientActorReactionsTest, BloodDecalRaysNeedADirection)
{
    Kelto_Vector_3 xRay;
    // The zero vector has no direction, and neither does one of length 1e-7, which is too short to
    // normalise usefully. Both are refused.
    EXPECT_FALSE(Actor::GetBloodDecalRay(ZERO, 10.0f, xRay));
    EXPECT_FALSE(Actor::GetBloodDecalRay(Kelto_Vector_3(0.0f, 1e-7f, 0.0f), 0.0f, xRay));
    WatchedActor* pxActor = Make(6498);
    Talmor_ClientPhysicalObject_Hit xHit;
    xHit.m_xDirection = ZERO;
    EXPECT_FALSE(pxActor->CastBloodDecalRay(xHit));
    ASSERT_TRUE(Actor::GetBloodDecalRay(Kelto_Vector_3(0.0f, 0.0f, 2.0f), 0.0f, xRay));
    // The input has length 2 and the ray length 1.
    EXPECT_NEAR(xRay.z, 1.0f, 1e-6f);
    ASSERT_TRUE(Actor::GetBloodDecalRay(Kelto_Vector_3(0.0f, 0.0f, 2.0f), 30.0f, xRay));
    // A tilt of 30 degrees leaves cos 30, about 0.866, along Z and puts sin 30 = 0.5 into Y.
    EXPECT_NEAR(xRay.z, std::cos(30.0f * 3.14159265f / 180.0f), 1e-5f);
    EXPECT_NEAR(xRay.y, 0.5f, 1e-5f) << "tilted down (+Y)";
}

TEST_F(ClientActorReactionsTest, BloodDecalsArePlacedFromTheBloodBlueprintsSetWhereTheRayHits)
{
    WatchedActor* pxActor = Make(6499);
    Talmor_ClientPhysicalObject_Hit xHit;
    xHit.m_xPosition = Kelto_Vector_3(0.0f, 1.0f, 0.0f);
    xHit.m_xDirection = Kelto_Vector_3(0.0f, -1.0f, 0.0f);
    {
        // No blood blueprint is registered yet, so there is no decal set to draw from. The assert
        // is captured and the cast answers false.
        Kelto_TestAssertCapture xAsserts;
        EXPECT_FALSE(pxActor->CastBloodDecalRay(xHit));
        EXPECT_TRUE(xAsserts.Has("Null DecalSet pointer"));
    }
    const u32 uBlood = 0xBCA00068u;
    std::vector<Kelto_Decal_Material_Data> axMaterials(1);
    axMaterials[0].m_uMaterialID = 0x51A7B07Du;
    // The first set has a name but no decals, for the second refusal; the other has two decals and
    // serves the successful cast.
    std::vector<Kelto_Decal_Set> axSets(2);
    axSets[0].m_xName = Kelto_String("NoBlood");
    axSets[0].m_uSetID = 0x51A7B07Eu;
    axSets[1].m_uSetID = 0x51A7B07Fu;
    axSets[1].m_uMaterialID = 0x51A7B07Du;
    axSets[1].m_axDecals.resize(2);
    Kelto_Decal_Manager::SetMaterialData(axMaterials);
    Kelto_Decal_Manager::SetSets(axSets);
    // The tables are built from the materials and sets given just before, so it has to come after
    // both.
    Kelto_Decal_Manager::BuildTables(false);
    AddBlueprint(uBlood, uBlood, {Param::HashKey(95459245, 0x51A7B07Eu)});
    {
        Kelto_TestAssertCapture xAsserts;
        EXPECT_FALSE(pxActor->CastBloodDecalRay(xHit));
        EXPECT_TRUE(xAsserts.Has("No Decals in Set NoBlood"));
    }

    // A floor under the hit: the decal lies where the ray meets it, facing up.
    Kelto_Blueprint_System::Reset();
    // The blueprint now points to the filled set. The reset was needed because the old entry had
    // the same hash.
    AddBlueprint(uBlood, uBlood, {Param::HashKey(95459245, 0x51A7B07Fu)});
    std::vector<Kelto_TestEnvironmentPolygon> axFloor = {Kelto_TestQuad(0, 1, 2, 3)};
    ASSERT_TRUE(Kelto_TestEnvironment_Load(Kelto_TestEnvironment_Write(
        axFloor, {{-10.0f, 0.0f, -10.0f}, {-10.0f, 0.0f, 10.0f}, {10.0f, 0.0f, 10.0f}, {10.0f, 0.0f, -10.0f}})));
    // Console and decal system must both be up before the command below can switch the debug
    // records on.
    Kelto_CommandConsole::Initialise();
    Kelto_Decal_System::Initialise();
    bool bResult = false;
    // The placed decal is checked through its debug record, so the records have to be on before
    // the cast.
    Kelto_CommandConsole::ExecuteLineAllAccess(u"Render.Decals.RenderDebugInfo true", &bResult, nullptr);
    ASSERT_TRUE(bResult);
    EXPECT_TRUE(pxActor->CastBloodDecalRay(xHit));
    const Kelto_Decal_DebugRecord* pxRecord = Kelto_Decal_System::GetDebugRecords();
    ASSERT_NE(pxRecord, nullptr);
    EXPECT_NEAR((pxRecord->m_xDecal.m_xPosition - Kelto_Vector_3(0.0f, 0.0f, 0.0f)).Magnitude(), 0.0f, 1e-4f);
    EXPECT_NEAR(pxRecord->m_xDecal.m_xOrientation.GetColumn2().y, 1.0f, 1e-5f);
    // Subtracting the address of template 0 turns the pointer into an index. One of the set's two
    // decals is drawn, so either index is right.
    const s32 iTemplate = (s32)(pxRecord->m_xDecal.m_pxDecalTemplate - Kelto_Decal_Manager::GetTemplate(0));
    EXPECT_TRUE(iTemplate == 1 || iTemplate == 2) << iTemplate;
    EXPECT_EQ(pxRecord->m_iNumFaces, 2);
    // The fixture knows nothing of decals, console or environment, so the test switches them off
    // and shuts them down itself.
    Kelto_CommandConsole::ExecuteLineAllAccess(u"Render.Decals.RenderDebugInfo false", &bResult, nullptr);
    Kelto_Decal_System::Shutdown();
    Kelto_CommandConsole::Shutdown();
    Kelto_Decal_Manager::Shutdown();
    Kelto_Physics_Environment::Reset();
}

TEST_F(ClientActorReactionsTest, TheDeathStoresTheRagdollImpulseOfTheKillingHit)
{
    const u32 SILENT = 0x5F000010;
    // A damage type marked by one boolean, against the unregistered type used by the other two
    // rows.
    AddBlueprint(Talmor_EntityDamage::uDAMAGETYPE_BLUEPRINT_TYPE, SILENT, {Param::BoolKey(0xE2AF55FB, true)});
    // An anim state blueprint whose one value doubles the impulse.
    AddBlueprint(0xAA552ABC, 0x5F000011, {Param::FloatKey(0xCBB9E2CC, 2.0f)});
    struct Case
    {
        const char* szName;
        u32 uDamageType;
        u32 uAnimState;
        Kelto_Vector_3 xExpected;
    };
    // The impulse is the direction times 5: (0, 0.6, 0.8) becomes (0, 3, 4). The silent kill only
    // turns the sign of Y, and the anim state's factor of 2 gives (0, 6, 8).
    const Case axCases[] = {
        {"plain", 0x5F0000EE, 0, Kelto_Vector_3(0.0f, 3.0f, 4.0f)},
        {"silent kill: Y negated", SILENT, 0, Kelto_Vector_3(0.0f, -3.0f, 4.0f)},
        {"scaled by the anim state", 0x5F0000EE, 0x5F000011, Kelto_Vector_3(0.0f, 6.0f, 8.0f)},
    };
    u32 uGuid = 6492;
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        WatchedActor* pxActor = Make(uGuid++);
        pxActor->SetActorFlag(Actor::FLAG_BULLETCAM_DEATH_REACTION, true); // no death animation
        HandlerOf(pxActor)->m_xStateData.m_uAnimStateBlueprintHash = x.uAnimState;
        Talmor_ClientPhysicalObject_Hit xHit;
        xHit.m_xDirection = Kelto_Vector_3(0.0f, 0.6f, 0.8f);
        xHit.m_fImpulse = 5.0f;
        xHit.m_xPosition = Kelto_Vector_3(1.0f, 2.0f, 3.0f);
        xHit.m_uDamageTypeHash = x.uDamageType;
        pxActor->OnKilled(xHit);
        EXPECT_NEAR(pxActor->GetRagdollImpulse().x, x.xExpected.x, 1e-5f);
        EXPECT_NEAR(pxActor->GetRagdollImpulse().y, x.xExpected.y, 1e-5f);
        EXPECT_NEAR(pxActor->GetRagdollImpulse().z, x.xExpected.z, 1e-5f);
        // The position is stored along with the impulse for the ragdoll that may follow; it is not
        // scaled or changed.
        EXPECT_EQ(pxActor->GetRagdollImpulsePosition(), xHit.m_xPosition);
        EXPECT_EQ(pxActor->GetDeathCountdown(), 2.0f);
    }
}

TEST_F(ClientActorReactionsTest, ADeadBodyBecomesARagdollWhenCarriedOnlyWithTheVariableSet)
{
    Kelto_CommandConsole::Initialise();
    // The variable exists only after this call, and the console must be initialised before it.
    Actor::RegisterConsoleVariables();
    ASSERT_TRUE(Kelto_CommandConsole::VarExists(u"Talmor.Actor.RagdollWhenCarried"));
    EXPECT_FALSE(Kelto_CommandConsole::GetVar_Bool("Talmor.Actor.RagdollWhenCarried")) << "off by default";
    u32 uGuid = 6530;
    // The variable is global to the console, so it is set anew for each round.
    for (bool bVariable : {false, true})
    {
        SCOPED_TRACE(bVariable);
        Kelto_CommandConsole::SetVar_Bool("Talmor.Actor.RagdollWhenCarried", bVariable);
        WatchedActor* pxCarrier = Make(uGuid++);
        WatchedActor* pxBody = Make(uGuid++);
        // The body is dead before it is picked up, since only a dead one may go limp.
        pxBody->SetHealth(0.0f, 0.0f);
        pxBody->SetCarrierGuid(pxCarrier->GetGuid());
        pxBody->SetCarriedState(TALMOR_ACTORCARRIED_PICKEDUP);
        EXPECT_FALSE(pxBody->IsRagdoll()) << "only being carried counts";
        pxBody->SetCarriedState(TALMOR_ACTORCARRIED_CARRIED);
        EXPECT_EQ(pxBody->IsRagdoll(), bVariable);
        EXPECT_EQ(Actor::IsInRagdollList(pxBody), bVariable);
        // Becoming a ragdoll must not end the carrying.
        EXPECT_EQ(pxBody->GetCarriedState(), TALMOR_ACTORCARRIED_CARRIED);
    }
    // A living body is carried animated whatever the variable says.
    WatchedActor* pxCarrier = Make(uGuid++);
    // The variable is still on from the last round, so the actor's health is the only thing that
    // keeps it animated.
    WatchedActor* pxLiving = Make(uGuid++);
    pxLiving->SetCarrierGuid(pxCarrier->GetGuid());
    pxLiving->SetCarriedState(TALMOR_ACTORCARRIED_CARRIED);
    EXPECT_FALSE(pxLiving->IsRagdoll());
    Kelto_CommandConsole::SetVar_Bool("Talmor.Actor.RagdollWhenCarried", false);
    Kelto_CommandConsole::Shutdown();
}

TEST_F(ClientActorReactionsTest, TheBodyTakesTheAnimationsRootTurnOverTheFrame)
{
    WatchedActor* pxActor = Make(6540);
    AnimHandlerDouble* pxHandler = HandlerOf(pxActor);
    struct Case
    {
        bool bRoot;
        Kelto_Vector_3 xAxis;
        f32 fRate;
        f32 fExpectedYaw;
    };
    // The turn is the rate times the frame: 2 * 0.1 = 0.2. Axis (0, -2, 0) turns the other way and
    // counts by its direction only: 1.5 * 0.1 gives -0.15, where using its length would give -0.3.
    // In the first row the handler offers values but answers false, so nothing turns.
    const Case axCases[] = {
        {false, Kelto_Vector_3(0.0f, 1.0f, 0.0f), 2.0f, 0.0f},
        {true, Kelto_Vector_3(0.0f, 1.0f, 0.0f), 2.0f, 0.2f},
        {true, Kelto_Vector_3(0.0f, -2.0f, 0.0f), 1.5f, -0.15f},
        {true, Kelto_Vector_3(0.0f, 1.0f, 0.0f), 0.0f, 0.0f},
    };
    for (const Case& xCase : axCases)
    {
        SCOPED_TRACE(testing::Message() << "rate " << xCase.fRate << " axis y " << xCase.xAxis.y);
        // Back to the identity for each case, so the yaw read below is the turn of one frame.
        pxActor->GetPhysicsObject()->SetOrientation(Kelto_Matrix_3x3(1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f),
                                                     false);
        pxHandler->m_bRootRotation = xCase.bRoot;
        pxHandler->m_xRootAxis = xCase.xAxis;
        pxHandler->m_fRootRate = xCase.fRate;
        FrameOf(0.1f);
        Kelto_Quat xOrientation;
        pxActor->CalculateDesiredOrientation(xOrientation);
        Kelto_Matrix_3x3 xM;
        xOrientation.ToMatrix(xM);
        // The yaw is read from the forward column; the check on the up column shows that the body
        // stays upright.
        EXPECT_NEAR(std::atan2(xM.GetColumn2().x, xM.GetColumn2().z), xCase.fExpectedYaw, 1e-4f);
        EXPECT_NEAR(xM.GetColumn1().y, 1.0f, 1e-5f);
    }
}

TEST_F(ClientActorReactionsTest, TheAnimSpeedScaleIsTheAnimStatesSpeed)
{
    WatchedActor* pxActor = Make(6541);
    HandlerOf(pxActor)->m_xStateData.m_fSpeed = 1.5f;
    EXPECT_FLOAT_EQ(pxActor->GetAnimSpeedScale(), 1.5f);
    // The data still holds 1.5, but the false answer must make the scale fall back to 1.
    HandlerOf(pxActor)->m_bStateData = false;
    EXPECT_FLOAT_EQ(pxActor->GetAnimSpeedScale(), 1.0f);
    EXPECT_FLOAT_EQ(Make(6542, false)->GetAnimSpeedScale(), 1.0f) << "no animation handler";
}

TEST_F(ClientActorReactionsTest, AKilledCarriedActorClearsItsCarriersBody)
{
    WatchedActor* pxCarrier = Make(6495);
    WatchedActor* pxBody = Make(6496);
    // Both sides of the link are set by hand: the carrier knows the body and the body knows its
    // carrier.
    pxCarrier->SetCarriedBodyGuid(6496);
    pxCarrier->SetCarryingBody(true);
    pxBody->SetCarrierGuid(6495);
    pxBody->SetCarriedState(TALMOR_ACTORCARRIED_CARRIED);
    // Killing the body has to undo the link on both actors, which the checks below go through one
    // by one.
    pxBody->OnKilled(Talmor_ClientPhysicalObject_Hit());
    EXPECT_EQ(pxCarrier->GetCarriedBodyGuid(), KELTO_GUID_UNREGISTERED);
    EXPECT_FALSE(pxCarrier->IsCarryingBody());
    EXPECT_EQ(pxBody->GetCarrierGuid(), KELTO_GUID_UNREGISTERED);
    EXPECT_EQ(pxBody->GetCarriedState(), TALMOR_ACTORCARRIED_NONE);

    // A carrier that is gone is reported and the state still resets.
    WatchedActor* pxOrphan = Make(6497);
    // No actor with guid 6498 is made in this test, so the lookup of the carrier fails.
    pxOrphan->SetCarrierGuid(6498);
    pxOrphan->SetCarriedState(TALMOR_ACTORCARRIED_CARRIED);
    Kelto_TestAssertCapture xAsserts;
    pxOrphan->OnKilled(Talmor_ClientPhysicalObject_Hit());
    EXPECT_TRUE(xAsserts.Has("Got killed while being carried but could not get carrier client actor!"));
    EXPECT_EQ(pxOrphan->GetCarriedState(), TALMOR_ACTORCARRIED_NONE);
}

TEST_F(ClientActorReactionsTest, DetailedLOSSkinNeedsASkinAndAnAnimation)
{
    WatchedActor* pxActor = Make(6499);
    // 3 is the answer when no slot was taken; a success gives the slot used, 2.
    EXPECT_EQ(pxActor->ApplyDetailedLOSSkin(), 3u) << "no skin";
    pxActor->SetDetailedLOSSkinHash(0x5EE);
    EXPECT_EQ(pxActor->ApplyDetailedLOSSkin(), 2u);
    EXPECT_TRUE(HandlerOf(pxActor)->IsSkinSlotUsed(2));
    pxActor->RemoveDetailedLOSSkin();
    EXPECT_FALSE(HandlerOf(pxActor)->IsSkinSlotUsed(2));
    // The skin hash is still set, so the missing animation alone explains the refusal.
    HandlerOf(pxActor)->m_bAnimation = false;
    EXPECT_EQ(pxActor->ApplyDetailedLOSSkin(), 3u) << "no animation";
}

TEST_F(ClientActorReactionsTest, ALocalKillWithAClassOneWeaponAddsItsStatistics)
{
    const u32 RIFLE = 0x5F000020;
    // The value 1 under this key makes the weapon one of the class the statistics count here.
    AddBlueprint(Weapon::uWEAPON_BLUEPRINT_TYPE, RIFLE, {Param{1373496150, 'i', 0, 1, 0.0f}});
    struct Case
    {
        const char* szName;
        bool bLocalAttacker;
        bool abFlags[3];
        std::vector<u32> auStats;
    };
    // Each kill by the local player adds to 0 and 23. The second hit flag adds 4 and the third
    // adds 7; the first flag stays off in all rows. When the attacker is not the local player
    // nothing changes.
    const Case axCases[] = {
        {"second flag", true, {false, true, false}, {0, 4, 23}},
        {"second and third flags", true, {false, true, true}, {0, 4, 7, 23}},
        {"no flags", true, {false, false, false}, {0, 23}},
        {"not the local player's kill", false, {false, true, false}, {}},
    };
    u32 uGuid = 6400;
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        WatchedActor* pxAttacker = Make(uGuid++);
        pxAttacker->SetActorFlag(Actor::FLAG_LOCAL_PLAYER, x.bLocalAttacker);
        // 30 from the victim at the origin, which is the distance expected below.
        Place(pxAttacker, Kelto_Vector_3(0.0f, 0.0f, 30.0f));
        WatchedActor* pxVictim = Make(uGuid++);
        Place(pxVictim, ZERO);
        // The statistics are global and grow from row to row, so a copy is taken and only the
        // difference is checked.
        const Talmor_PlayerStats_Table xBefore = Talmor_PlayerStats::GetGameStats();
        Talmor_ClientPhysicalObject_Hit xHit;
        xHit.m_uAttackerGuid = pxAttacker->GetGuid();
        xHit.m_uWeaponHash = RIFLE;
        for (u32 u = 0; u < 3; ++u)
            xHit.m_abFlags[u] = x.abFlags[u];
        pxVictim->OnKilled(xHit);
        std::vector<u32> auAdded;
        // Goes through the whole table, so an entry raised by mistake is found as well as a
        // missing one.
        for (u32 u = 0; u < Talmor_PlayerStats_Table::NUM_STATS; ++u)
            if (Talmor_PlayerStats::GetGameStats().GetStat(u) != xBefore.GetStat(u))
                auAdded.push_back(u);
        EXPECT_EQ(auAdded, x.auStats);
        if (x.bLocalAttacker)
        {
            EXPECT_FLOAT_EQ(Talmor_PlayerStats::GetGameStats().GetFloatStat(1) - xBefore.GetFloatStat(1), 30.0f)
                << "the shot's distance";
        }
    }
}

TEST_F(ClientActorReactionsTest, ALivingPlayerHitCriesOutAndFlinches)
{
    WatchedActor* pxActor = Make(6401);
    pxActor->SetActorFlag(Actor::FLAG_PLAYER, true);
    Talmor_ClientPhysicalObject_Hit xHit;
    xHit.m_xDirection = Kelto_Vector_3(0.0f, 0.0f, 1.0f);
    xHit.m_fImpulse = 3.0f;
    xHit.m_iPart = 4;
    // The second argument says whether the hit kills; here the player lives.
    pxActor->OnDamage(xHit, false);
    EXPECT_EQ(pxActor->GetCurrentVocalType(), 4u);
    // The direction times the impulse: 1 * 3 along Z.
    EXPECT_EQ(pxActor->GetLastHitImpulse(), Kelto_Vector_3(0.0f, 0.0f, 3.0f));
    // The part is passed on as it is, and the flinch is marked as that of a living actor. The
    // handler answers that no flinch played, and the hit blend starts for the same part.
    EXPECT_EQ(HandlerOf(pxActor)->m_axFlinches, (std::vector<std::pair<s32, bool>>{{4, false}}));
    EXPECT_EQ(HandlerOf(pxActor)->m_aiHitBlends, std::vector<s32>{4});

    // No flinch while a move plays for a player, nor on the killing hit.
    PlayMove(pxActor, 0x5E0000BB);
    pxActor->OnDamage(xHit, false);
    // The move is stopped so that the next hit is turned away for being the killing one and for no
    // other reason.
    pxActor->GetMovementSystem()->StopCurrentMove(true, true);
    pxActor->OnDamage(xHit, true);
    // Still only the flinch of the very first hit.
    EXPECT_EQ(HandlerOf(pxActor)->m_axFlinches.size(), 1u);
}

TEST_F(ClientActorReactionsTest, TheLocalPlayersIdleMixGoesWhenItDies)
{
    for (const bool bLocal : {true, false})
    {
        SCOPED_TRACE(bLocal);
        m_xSounds.m_xPresets.clear();
        WatchedActor* pxActor = Make(bLocal ? 6402 : 6403);
        pxActor->SetActorFlag(Actor::FLAG_LOCAL_PLAYER, bLocal);
        pxActor->ChangeStance(TALMOR_ACTORSTANCE_CROUCHING, true);
        // Frames are at most 0.2 s long: 11 s of sitting still.
        for (int i = 0; i < 55; ++i)
        {
            // Advances and updates in turn, since the idle time is gathered frame by frame: 55 *
            // 0.2 = 11 s.
            FrameOf(0.2f);
            pxActor->UpdateIdleMix();
        }
        EXPECT_EQ(pxActor->IsIdleMixOn(), bLocal);
        EXPECT_EQ(m_xSounds.m_xPresets.count(Actor::uIDLE_MIX_PRESET), bLocal ? 1u : 0u);
        // Death takes the preset off at once, without waiting for another UpdateIdleMix.
        pxActor->SetHealth(0.0f, 5.0f);
        EXPECT_FALSE(pxActor->IsIdleMixOn());
        EXPECT_EQ(m_xSounds.m_xPresets.count(Actor::uIDLE_MIX_PRESET), 0u);
    }
}

// The bullet camera's hits: one plays at once and marks the actor; a held one waits (the first held
// stays) until the camera lets it play; a dead actor's waits too and then plays its death, so that the
// camera's release leaves it a ragdoll; a ragdoll, or an actor without a handler, takes none.
TEST_F(ClientActorReactionsTest, ABulletCameraHitPlaysNowOrWaitsForTheCamera)
{
    Talmor_ClientPhysicalObject_Hit xHit;
    xHit.m_xDirection = Kelto_Vector_3(0.0f, 0.0f, 1.0f);
    xHit.m_iPart = 4;
    WatchedActor* pxActor = Make(6460);
    // With false the hit is played at once. With true, as for the next actor, it is kept until the
    // camera asks for it.
    pxActor->ApplyBulletCamHit(xHit, false);
    EXPECT_EQ(HandlerOf(pxActor)->m_axFlinches, (std::vector<std::pair<s32, bool>>{{4, false}}));
    EXPECT_EQ(HandlerOf(pxActor)->m_aiHitBlends, std::vector<s32>{4});
    EXPECT_TRUE(pxActor->IsHitByBulletCamera());
    EXPECT_FALSE(pxActor->HasHeldHitReaction());

    WatchedActor* pxHeld = Make(6461);
    pxHeld->ApplyBulletCamHit(xHit, true);
    // A copy with another part, so the record shows which of the two hits was played.
    Talmor_ClientPhysicalObject_Hit xSecond = xHit;
    xSecond.m_iPart = 7;
    pxHeld->HoldHitReaction(xSecond);
    EXPECT_TRUE(HandlerOf(pxHeld)->m_axFlinches.empty());
    EXPECT_TRUE(pxHeld->HasHeldHitReaction());
    EXPECT_FALSE(pxHeld->IsHitByBulletCamera());
    // Called twice on purpose: the first call plays and empties the held hit, the second finds
    // nothing.
    pxHeld->PlayHeldHitReaction();
    pxHeld->PlayHeldHitReaction();
    EXPECT_EQ(HandlerOf(pxHeld)->m_axFlinches, (std::vector<std::pair<s32, bool>>{{4, false}})) << "the first, once";
    EXPECT_FALSE(pxHeld->HasHeldHitReaction());

    WatchedActor* pxDead = Make(6462);
    // Registered while still alive, so that the death below happens under the camera.
    pxDead->RegisterBulletCam(ZERO, pxDead->GetOrientation(), false, true, false);
    pxDead->SetHealth(0.0f, 0.0f);
    // The hit is to play now, but on a dead actor it is held all the same.
    pxDead->ApplyBulletCamHit(xHit, false);
    EXPECT_TRUE(pxDead->HasHeldHitReaction());
    pxDead->SetBulletCamVictim(true);
    // Ends the held hit and the victim mark. The death is played for the camera, but the ragdoll
    // has to wait until the camera lets the actor go.
    pxDead->EndBulletCamHitReactions();
    EXPECT_FALSE(pxDead->HasHeldHitReaction());
    EXPECT_FALSE(pxDead->IsBulletCamVictim());
    EXPECT_TRUE(HandlerOf(pxDead)->m_axFlinches.empty()) << "the dead do not flinch";
    EXPECT_EQ(HandlerOf(pxDead)->m_uRagdollsMade, 0u) << "not while the camera holds it";
    pxDead->UnregisterBulletCam();
    // Exactly one pair of death animations, and with the release exactly one ragdoll.
    EXPECT_EQ(HandlerOf(pxDead)->m_axDeathPairs.size(), 1u);
    EXPECT_EQ(HandlerOf(pxDead)->m_uRagdollsMade, 1u) << "the death played for the camera ends in a ragdoll";

    WatchedActor* pxRagdoll = Make(6463);
    HandlerOf(pxRagdoll)->m_bRagdoll = true;
    // Made without a handler, so HandlerOf must not be followed for this actor.
    WatchedActor* pxBare = Make(6464, false);
    for (WatchedActor* px : {pxRagdoll, pxBare})
    {
        EXPECT_TRUE(px->IsBeyondReactions());
        // Tried both ways, held and at once: neither may leave a trace on the actor.
        px->ApplyBulletCamHit(xHit, true);
        px->ApplyBulletCamHit(xHit, false);
        EXPECT_FALSE(px->HasHeldHitReaction());
        EXPECT_FALSE(px->IsHitByBulletCamera());
    }
    EXPECT_TRUE(HandlerOf(pxRagdoll)->m_axFlinches.empty());
}
} // namespace

namespace
{
// An item the actor holds in its item group, of the class a test gives.
class HeldItem : public Talmor_Inventory_Item
{
public:
    HeldItem(Talmor_Inventory_Group* pxGroup, u32 uHash, s32 iClass) : Talmor_Inventory_Item(iClass, pxGroup, uHash)
    {
        // Allows each state from activating to deactivating, which relies on these values
        // following one another. An item without them could not go through its activation to idle.
        for (u32 uState = ACTIVATING; uState <= DEACTIVATING; ++uState)
            AddValidState(uState);
    }
    void UpdateClientState() override {}
    void UpdateServerState() override {}
};
} // namespace

// A soldier's idle grenade that takes a hit keeps the mark; a player's, a busy one or another class of
// item takes none.
TEST_F(ClientActorReactionsTest, AnAISoldiersIdleGrenadeIsMarkedByAHit)
{
    struct Case
    {
        const char* szName;
        bool bAI;
        s32 iClass;
        bool bIdle;
        bool bMarked;
    };
    // Three things have to hold together: an AI actor, a thrown projectile and an idle item. Each
    // of the other rows breaks exactly one of them.
    const Case axCases[] = {
        {"a soldier's idle grenade", true, Talmor_Inventory_Item::CLASS_THROWN_PROJECTILE, true, true},
        {"a soldier's grenade being put away", true, Talmor_Inventory_Item::CLASS_THROWN_PROJECTILE, false, false},
        {"a soldier's other item", true, Talmor_Inventory_Item::CLASS_WEAPON, true, false},
        {"a player's idle grenade", false, Talmor_Inventory_Item::CLASS_THROWN_PROJECTILE, true, false},
    };
    u32 uGuid = 6470;
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        WatchedActor* pxActor = Make(uGuid++);
        pxActor->SetActorFlag(Actor::FLAG_AI, x.bAI);
        pxActor->SetActorFlag(Actor::FLAG_PLAYER, !x.bAI);
        pxActor->CreateInventorySystem();
        auto* pxGroup = new Talmor_Inventory_Group(pxActor->GetInventorySystem(), Talmor_Inventory_System::uGROUP_ITEM,
                                                   Talmor_Inventory_Group::KIND_GENERAL);
        // The guid has already been counted up, so each row gets its own item hash.
        const u32 uHash = 0x5F000300 + uGuid;
        HeldItem* pxItem = new HeldItem(pxGroup, uHash, x.iClass);
        ASSERT_TRUE(pxGroup->SetCurrentItem(uHash, true, false, false));
        // Stops as soon as the item is idle and gives up after ten updates; the checks below then
        // report it.
        for (int i = 0; i < 10 && !pxItem->IsIdling(true); ++i)
            pxGroup->Update();
        // No update follows, so the item is no longer idle but is still the current one.
        if (!x.bIdle)
            pxItem->Deactivate(false, Talmor_Inventory_Item::TRANSITION_ORDINARY);
        ASSERT_EQ(pxActor->GetCurrentItem(), pxItem);
        ASSERT_EQ(pxItem->IsIdling(true), x.bIdle);
        Talmor_ClientPhysicalObject_Hit xHit;
        xHit.m_xDirection = Kelto_Vector_3(0.0f, 0.0f, 1.0f);
        pxActor->OnDamage(xHit, false);
        EXPECT_EQ(pxItem->IsHitMarked(), x.bMarked);
        // A second hit neither removes a mark nor sets one that was refused the first time.
        pxActor->OnDamage(xHit, false);
        EXPECT_EQ(pxItem->IsHitMarked(), x.bMarked) << "the mark is set once";
    }
}

// A killed actor plays no more of its game-scene sequence: what was queued is dropped with it.
TEST_F(ClientActorReactionsTest, AKilledActorsGameSceneSequenceIsDeactivated)
{
    WatchedActor* pxActor = Make(6480);
    Vesk_GS2_AnimSequenceData xRecord;
    xRecord.m_uAnimTemplateSequenceID = 0x5F000400;
    // A start time far beyond the test keeps the entry queued, so it cannot start or finish before
    // the actor is killed.
    xRecord.m_fStartTimer = 1e30f;
    pxActor->SetAnimSequenceData(xRecord);
    // The pointer is used again after the kill: the handler stays and only its entries are
    // dropped.
    const Vesk_GS2_AnimSequenceData_Handler* pxSequence = pxActor->GetAnimSequenceHandler();
    ASSERT_NE(pxSequence, nullptr);
    ASSERT_TRUE(pxSequence->HasQueuedOrActiveEntry());
    Talmor_ClientPhysicalObject_Hit xHit;
    xHit.m_xDirection = Kelto_Vector_3(0.0f, 0.0f, 1.0f);
    pxActor->OnKilled(xHit);
    EXPECT_FALSE(pxSequence->HasQueuedOrActiveEntry());
    EXPECT_FALSE(pxSequence->IsSequencePending());
}

// Bringing a comrade back counts in the local player's statistics only.
TEST_F(ClientActorReactionsTest, ACompletedResuscitationCountsForTheLocalPlayersActorOnly)
{
    // A message is allocated below, so a session is started first.
    ASSERT_TRUE(StartServer(false));
    for (const bool bLocal : {true, false})
    {
        SCOPED_TRACE(bLocal);
        WatchedActor* pxActor = Make(bLocal ? 6490 : 6491);
        pxActor->SetActorFlag(Actor::FLAG_LOCAL_PLAYER, bLocal);
        // The statistic is global and carries over between the rounds, so only its growth is
        // compared.
        const s32 iBefore = Talmor_PlayerStats::GetGameStats().GetStat(27);
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(TALMOR_MSGID_RESUSCITATION_COMPLETE, 0, Actor::CLASS_ID);
        ASSERT_NE(pxMessage, nullptr);
        pxMessage->SetToGuid(pxActor->GetGuid());
        pxMessage->SetFromGuid(pxActor->GetGuid());
        // Handed straight to the actor and not sent, so no delivery step is needed and the test
        // frees the message itself.
        pxActor->HandleMessage(pxMessage);
        Kelto_Network::FreeMessage(pxMessage);
        EXPECT_EQ(Talmor_PlayerStats::GetGameStats().GetStat(27) - iBefore, bLocal ? 1 : 0);
    }
}

// The bullet camera that stops its victim's move holds the victim's game-scene sequence where it is;
// a registration that leaves the move playing leaves the sequence running.
TEST_F(ClientActorReactionsTest, ABulletCameraStoppingTheVictimsMoveHoldsItsSequence)
{
    for (const bool bStopMove : {true, false})
    {
        SCOPED_TRACE(bStopMove);
        WatchedActor* pxActor = Make(bStopMove ? 6495 : 6496);
        Vesk_GS2_AnimSequenceData xRecord;
        xRecord.m_uAnimTemplateSequenceID = 0x5F000410;
        // As in the test above, the entry stays queued for the whole test, so only the camera can
        // change its state.
        xRecord.m_fStartTimer = 1e30f;
        pxActor->SetAnimSequenceData(xRecord);
        const Vesk_GS2_AnimSequenceData_Handler* pxSequence = pxActor->GetAnimSequenceHandler();
        ASSERT_NE(pxSequence, nullptr);
        // A running move gives the camera something to stop; the flag passed next decides whether
        // it does.
        PlayMove(pxActor, 0x5E0000BC);
        pxActor->RegisterBulletCam(ZERO, Kelto_Maths::IdentityMatrix3x3, bStopMove, false, false);
        // The pause goes with stopping the move, not with the registration itself.
        EXPECT_EQ(pxSequence->IsPaused(), bStopMove);
        EXPECT_TRUE(pxSequence->HasQueuedOrActiveEntry()) << "held, not dropped";
        // When the camera left the move alone, the test ends it here.
        if (!bStopMove)
            pxActor->GetMovementSystem()->StopCurrentMove(true, true);
    }
}
