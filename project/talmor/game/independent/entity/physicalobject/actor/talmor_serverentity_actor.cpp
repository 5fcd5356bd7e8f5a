/*
 * Builds and runs the server's side of an actor: its physics body, brain, inventory, saved place
 * and the hand-over between AI and player control. The constructor makes the body and inventory
 * and enters the actor in a list keyed by guid; Create then adds the brain, and PostLoadInitialise
 * settles loaded state such as corpses and carried bodies. Other systems hold guids and reach an
 * actor through that list, either directly or through two small adapters, one for damage and one
 * for location nodes. The physics handler owns the body, so replacing or deleting the handler must
 * go together with updating the base class's body pointer. Brain, body and inventory can each be
 * absent during an actor's life, which is why the methods test for them before use.
 */
#include "project/talmor/game/independent/actor/talmor_actor_movetestshandler.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"

#include "project/talmor/game/independent/actor/talmor_actor_ghostimagecontroller.h"

#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_msg_actor_clientupdate.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serveractor_world.h"
#include "project/talmor/game/independent/actor/talmor_actor_physicsobjecthandler.h"
#include "project/talmor/game/independent/physics/talmor_collision_descriptor.h"

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/kelto_exactcast.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/dynamics/kelto_collisionobject.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/physics/kelto_physics_environmentcache.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "kelto/independent/physics/kelto_physics_placement.h"
#include "project/talmor/game/independent/entity/anchorpoint/talmor_servernode_anchorpoint.h"
#include "project/talmor/game/independent/entity/locations/talmor_node_actoraccess.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_physicalobject_brainowner.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo.h"
#include "project/talmor/game/independent/core/talmor_game_core.h"
#include "project/talmor/game/independent/network/talmor_player.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_group.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_system.h"
#include "project/talmor/game/independent/multiplayer/talmor_multiplayer_gamerules.h"
#include "project/talmor/vesk/core/braintypes/vesk_project_brain.h"

namespace
{
// Raised by the constructor and the destructor and lowered only by ClearActorSetChanged, so
// several arrivals and departures between two looks read as one change.
bool s_bActorSetChanged = false;

// The damage road's questions, answered by one actor.
class ActorDamageView : public Talmor_PhysicalObject_DamageActor
{
public:
    explicit ActorDamageView(Talmor_ServerEntity_Actor& rxActor) : m_rxActor(rxActor) {}
    bool IsPlayer() const override { return m_rxActor.IsPlayer(); }
    bool IsIncapacitated() const override { return m_rxActor.IsIncapacitated(); }
    bool IsProtected() const override { return m_rxActor.IsImmuneToDamage(); }
    bool IsIgnoredByAI() const override { return m_rxActor.IsAIIgnored(); }
    f32 GetIncapacitationChance() const override { return m_rxActor.GetIncapacitationChance(); }
    // The cooldown is served from the actor's general tuning value, so changing that value also
    // changes how the damage code times incapacitation.
    f32 GetIncapacitationCooldown() const override { return m_rxActor.GetTuningValue(); }
    u32 GetLinkedGuid() const override { return m_rxActor.GetSecondGuid(); }
    // An actor without a brain view never refuses; only a view that says it cannot be
    // incapacitated does.
    bool BrainRefusesIncapacitation() override
    {
        const Talmor_Actor_BrainView* pxView = m_rxActor.GetBrainView();
        return pxView && !pxView->CanBeIncapacitated();
    }
    bool FindFallPosition(Kelto_Vector_3& rxPosition) override
    {
        // Without a place to fall an AI actor dies rather than falls.
        rxPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
        return Talmor_Actor_MoveTestsHandler::TestIncapacitatedPlacement(&m_rxActor, rxPosition);
    }
    // The stance changes first, taking the fall position if there is one, then the bleed-out
    // starts and the collision is changed to suit. The pointer is handed on as it comes, so
    // ChangeStance receives null when the caller has no position.
    void Incapacitate(const Kelto_Vector_3* pxFallPosition) override
    {
        m_rxActor.ChangeStance(Talmor_ServerEntity_Actor::STANCE_INCAPACITATED, pxFallPosition, false);
        m_rxActor.StartBleedOut();
        m_rxActor.SetIncapacitatedCollision();
    }

private:
    Talmor_ServerEntity_Actor& m_rxActor;
};

// The caller owns the returned view; the actor's destructor deletes it.
Talmor_PhysicalObject_DamageActor* CreateDamageView(Talmor_ServerEntity_Actor& rxActor)
{
    return KELTO_NEW ActorDamageView(rxActor);
}

// This is the function the physical object class calls to turn a guid into a damage view. An
// unknown guid gives null.
Talmor_PhysicalObject_DamageActor* FindDamageView(u32 uGuid)
{
    Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(uGuid);
    return pxActor ? pxActor->GetDamageView() : nullptr;
}

// Limits one component to the range -1 to 1. Both comparisons are false for a NaN, so a NaN comes
// back unchanged.
f32 Clamp1(f32 f) { return f < -1.0f ? -1.0f : (f > 1.0f ? 1.0f : f); }

// The box object of a collision descriptor; null when the descriptor could not be made.
Kelto_CollisionObject* DescriptorProxy(u32 uDescriptorHash)
{
    const Talmor_CollisionDescriptor* pxDescriptor = Talmor_CollisionDescriptor::Get(uDescriptorHash);
    return pxDescriptor ? pxDescriptor->GetProxyData() : nullptr;
}

// What every actor body shares: it falls twice as fast, is an obstacle to the actors' moves and is tested
// by them, and belongs to category 2.
void SetUpActorBody(Kelto_Physics_Object& rxBody)
{
    rxBody.SetGravityScale(2.0f);
    rxBody.SetActorMoveObstacle(true);
    rxBody.SetActorMoveTestsBodies(true);
    rxBody.SetCollisionCategory(2);
}

// The saved-position test's box: the lower body, lifted off the floor by the caller.
const Kelto_CollisionObject_Box& PlacementBox()
{
    // With up as minus y this is a low slab 0.3 high, 0.6 wide and 1.2 long, the room a lying body
    // takes rather than a standing one. After the caller's lift of 0.1 it covers heights from 0.1
    // to 0.4 above the saved position.
    static const Kelto_CollisionObject_Box s_xBox(-0.3f, 0.3f, -0.3f, 0.0f, -0.6f, 0.6f);
    return s_xBox;
}
} // namespace

// The list is a function-local static, so it exists from the first call on, whichever actor or
// lookup comes first.
Kelto_HashedList<Talmor_ServerEntity_Actor>& Talmor_ServerEntity_Actor::GetList()
{
    static Kelto_HashedList<Talmor_ServerEntity_Actor> s_xList(4);
    return s_xList;
}

// The unregistered guid is answered before the list is searched. Guid fields start out with that
// value, so callers can pass them in without a test of their own and get null.
Talmor_ServerEntity_Actor* Talmor_ServerEntity_Actor::FindByGUID(u32 uGuid)
{
    if (uGuid == KELTO_GUID_UNREGISTERED)
        return nullptr;
    return GetList().FindEntity(uGuid, true);
}

namespace
{
// The location nodes' view of the server actors.
class ActorNodeAccess : public Talmor_NodeActorAccess
{
public:
    bool ActorExists(u32 uActorGuid) override { return Talmor_ServerEntity_Actor::FindByGUID(uActorGuid) != nullptr; }
    void SetAnchorPointGuid(u32 uActorGuid, u32 uAnchorGuid) override
    {
        if (Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(uActorGuid))
            pxActor->SetAnchorPointGuid(uAnchorGuid);
    }
    void ClearAnchorPointGuidIf(u32 uActorGuid, u32 uAnchorGuid) override
    {
        if (Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(uActorGuid))
            pxActor->ClearAnchorPointGuidIf(uAnchorGuid);
    }
    bool GetTargetPoint(u32 uActorGuid, Kelto_Vector_3& rxPoint) override
    {
        const Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(uActorGuid);
        // The point is left untouched when the actor is gone, so the caller must check the result
        // before reading it.
        if (!pxActor)
            return false;
        pxActor->GetTargetPoint(rxPoint);
        return true;
    }
};
} // namespace

// Stores the same function pointer each time, so calling it again from each actor's constructor
// changes nothing.
void Talmor_ServerEntity_Actor::InstallDamageActorLookup()
{
    Talmor_ServerEntity_PhysicalObject::SetDamageActorLookup(&FindDamageView);
}

void Talmor_ServerEntity_Actor::InstallNodeActorAccess()
{
    // Static because only its address is handed over: the object must outlive this call. It has no
    // state, so one serves all nodes.
    static ActorNodeAccess s_xAccess;
    Talmor_NodeActorAccess::Set(&s_xAccess);
}

// Clears the link only if it still names the given anchor. If an actor has moved from anchor 5 to
// anchor 9, a late clear from 5 finds 9 stored and leaves it alone.
void Talmor_ServerEntity_Actor::ClearAnchorPointGuidIf(u32 uAnchorGuid)
{
    if (m_uAnchorGuid == uAnchorGuid)
        m_uAnchorGuid = KELTO_GUID_UNREGISTERED;
}

Talmor_Inventory_Item* Talmor_ServerEntity_Actor::GetCurrentWeapon()
{
    // A mounted actor uses the turret's weapon, whatever its own inventory has in hand. Off the
    // turret the answer is null once the inventory has been deleted, so callers must expect null.
    if (IsMounted())
        return Talmor_ServerActor_World::Get().GetTurretWeapon(m_uMountedTurretGuid);
    return m_pxInventory ? m_pxInventory->GetCurrentItem(Talmor_Inventory_System::uGROUP_WEAPON) : nullptr;
}

bool Talmor_ServerEntity_Actor::HasActorSetChanged() { return s_bActorSetChanged; }
void Talmor_ServerEntity_Actor::ClearActorSetChanged() { s_bActorSetChanged = false; }

const Kelto_CollisionObject_Box& Talmor_ServerEntity_Actor::GetDefaultCollisionBox()
{
    // Up is minus y, so the box reaches from the origin at the feet to 1.8 above it and is 0.6
    // across both ways.
    static const Kelto_CollisionObject_Box s_xBox(-0.3f, 0.3f, 0.0f, -1.8f, -0.3f, 0.3f);
    return s_xBox;
}

// Leaves the actor with damage view, body and inventory but no brain, and with the full health of
// 100 that holds until a blueprint sets another maximum. It joins the list as its last step, so a
// lookup by guid does not find it half built.
Talmor_ServerEntity_Actor::Talmor_ServerEntity_Actor(u16 usClassification, u32 uGuid)
    : Kelto_Entity_Server(usClassification, uGuid),
      Kelto_ServerEntity_PhysicalObject(usClassification, uGuid, true),
      Talmor_ServerEntity_PhysicalObject(usClassification, uGuid, true),
      m_pxPhysicsObjectHandler(nullptr),
      m_pxInventory(nullptr),
      m_pxBrainView(nullptr),
      m_fTurnRate(0.0f),
      m_xTurnAxis(0.0f, 1.0f, 0.0f),
      m_usCollisionFlags(usCOLLISION_FLAGS_INITIAL),
      m_fCommandTime(0.0f),
      m_ucPlayerInitialised(0),
      m_iMoveSpeed(0),
      m_iStance(STANCE_STANDING),
      m_iMovementState(0),
      m_uSquadGuid(KELTO_GUID_UNREGISTERED),
      m_uSecondGuid(KELTO_GUID_UNREGISTERED),
      m_uCarrierGuid(KELTO_GUID_UNREGISTERED),
      m_xMovementDirection(0.0f, 0.0f, 1.0f),
      m_xAimDirection(0.0f, 0.0f, 1.0f),
      m_xSavedPosition(0.0f, 0.0f, 0.0f),
      m_uPlayerInfoGuid(KELTO_GUID_UNREGISTERED),
      m_uFlagsA(FLAGA_INITIAL),
      m_uFlagsB(FLAGB_INITIAL),
      m_uControlModeFlags(0),
      m_fFootstepTimer(0.0f),
      m_fFootstepLinger(0.0f),
      m_uAppearanceHash(uAPPEARANCE_DEFAULT),
      m_auSkins{0, 0, 0, 0},
      m_fLastHealth(100.0f),
      m_fRegenerationTimer(0.0f),
      m_fRegenerationDelay(5.0f),
      m_fRegenerationRate(1.0f),
      m_fInvulnerabilityLeft(0.0f),
      m_fBulletCamInvulnerability(1.0f),
      m_fIncapacitationChance(0.0f),
      m_fAIBleedOutTime(15.0f),
      m_fTuningValue(0.0f),
      m_fBrainChance(0.0f),
      m_fBleedOutLeft(20.0f),
      m_fPlayerBleedOutTime(20.0f),
      m_uReviveTargetGuid(KELTO_GUID_UNREGISTERED),
      m_uReviverGuid(KELTO_GUID_UNREGISTERED),
      m_fReviveTimeLeft(0.0f),
      m_fPostReviveTimer(0.0f),
      m_fReviveTimeByAI(0.0f),
      m_fReviveTimeByPlayer(0.0f),
      m_fPostReviveInvulnerability(1.0f),
      m_uPlayerGameSceneNodeGuid(KELTO_GUID_UNREGISTERED),
      m_bAIIgnored(false),
      m_bPlayerGS2Finished(false),
      m_bForceNextDamageReaction(false),
      m_fDuckWindow(4.0f),
      m_fDuckWindowLeft(0.0f),
      m_fDuckDelay(0.5f),
      m_fDuckDelayLeft(0.0f),
      m_fDuckDuration(7.5f),
      m_fDuckTimeLeft(0.0f),
      m_ucDucking(0),
      m_fLastForcedStateTime(-1.0f),
      m_fRespawnTimer(0.0f),
      m_uLoudestNoiseType(0),
      m_ucFootstepNoiseEnabled(1),
      m_uAnchorGuid(KELTO_GUID_UNREGISTERED),
      m_uMountedTurretGuid(KELTO_GUID_UNREGISTERED),
      m_uVehicleGuid(KELTO_GUID_UNREGISTERED),
      m_uMarkupVolumeGuid(KELTO_GUID_UNREGISTERED),
      m_uDialogueBlueprintHash(0),
      m_uSpawnControllerGuid(KELTO_GUID_UNREGISTERED),
      m_iLastDialogueType(iNO_DIALOGUE),
      m_uSearchingCorpseGuid(KELTO_GUID_UNREGISTERED),
      m_ucFollowBody(0),
      m_ucBodyHeld(0),
      m_ucSavedTransformValid(0),
      m_ucOneShotDamage(0),
      m_ucDeathDialogueDone(0),
      m_ucRestoreRunning(0),
      m_ucRestoreFirstStep(0),
      m_uRestoreMode(0),
      m_fRestoreAmount(0.0f),
      m_fRestoreDuration(0.0f),
      m_fRestoreElapsed(0.0f),
      m_fRestoreStartHealth(0.0f),
      m_xSweptStart(0.0f, 0.0f, 0.0f),
      m_xSweptEnd(0.0f, 0.0f, 0.0f),
      m_xSweptBox(0.0f),
      m_fSweptLengthValue(0.0f),
      m_afLightSamples{0.0f, 0.0f, 0.0f},
      m_fLightAverage(0.0f),
      m_pxDamageView(nullptr)
{
    m_pxDamageView = CreateDamageView(*this);
    InstallDamageActorLookup();
    m_xSavedOrientation.SetIdentity();
    m_xSecondOrientation.SetIdentity();

    SetFlags(GetFlags() | 1u);
    // An actor made at run time, as a player's is, can be hurt like any other: bit 0 of the
    // physical object's state word. A level's actor takes its own from its record.
    SetDestructible(true);
    SetMaxHealth(100.0f);
    m_fHealth = 100.0f;

    const s32 iProxyKind = Talmor_Actor_PhysicsObjectHandler::GetCollisionProxyForClassification(GetClassification(), IsPlayer());
    // The handler starts on the default standing box, and the box from the actor's collision
    // descriptor is set up further down if that descriptor can be found. The body pointer in the
    // base class is borrowed from the handler and is null if the handler could not be allocated.
    m_pxPhysicsObjectHandler = KELTO_NEW Talmor_Actor_PhysicsObjectHandler(
        GetGuid(), Talmor_Actor_PhysicsObjectHandler::MODE_AI,
        const_cast<Kelto_CollisionObject_Box*>(&GetDefaultCollisionBox()), iProxyKind, m_usCollisionFlags);
    SetPhysicsObject(m_pxPhysicsObjectHandler ? m_pxPhysicsObjectHandler->GetPhysicsObject() : nullptr);
    if (Kelto_Physics_Object* pxBody = GetPhysicsObject())
    {
        SetUpActorBody(*pxBody);
        // The mask has every bit set but bit 3, so an AI body does not collide with that one
        // category.
        pxBody->SetCollideWithMask(0xFFFFFFF7u);
        // An inverse mass of 0.0125 is 1 / 80, a mass of 80.
        pxBody->SetInverseMass(0.0125f);
        pxBody->SetReportEnvironmentCollisions(true);
    }
    if (m_pxPhysicsObjectHandler)
    {
        if (Kelto_CollisionObject* pxProxy = DescriptorProxy(GetCollisionDescriptorHash()))
            m_pxPhysicsObjectHandler->SetupPhysics(Talmor_Actor_PhysicsObjectHandler::MODE_AI, pxProxy, iProxyKind,
                                                   m_usCollisionFlags);
        else
            KELTO_ASSERT(false, "Actor has no default collision object, physics won't be set up");
    }

    m_pxInventory = KELTO_NEW Talmor_Inventory_System(this);

    SetBlueprintTypeHash(uBLUEPRINT_TYPE_ACTOR);
    m_uFlagsB |= FLAGB_VISIBLE;
    m_fRespawnTimer = static_cast<f32>(Talmor_Multiplayer_GameRules::GetRespawnTimeSecs());
    m_auSkins[0] = m_auSkins[1] = m_auSkins[2] = 0;
    s_bActorSetChanged = true;
    GetList().AddToList(this, true);
}

Talmor_ServerEntity_Actor::~Talmor_ServerEntity_Actor()
{
    // The anchor keeps the guids of its actors, so it has to be told before this guid stops
    // leading anywhere.
    if (Talmor_ServerNode_AnchorPoint* pxAnchor = Talmor_ServerNode_AnchorPoint::FindByGUID(m_uAnchorGuid))
        pxAnchor->RemoveActorGuid(GetGuid());
    s_bActorSetChanged = true;
    // Removes the entry only if it is this very object. Should another actor be listed under the
    // same guid, that one must stay.
    if (GetList().FindEntity(GetGuid(), false) == this)
        GetList().RemoveFromList(this);
    // Shutdown normally released these; an actor destroyed without it must not leak them.
    DeletePhysicsHandler();
    delete m_pxInventory;
    m_pxInventory = nullptr;
    // The view goes only here and not in PreDestructionShutdown, so an actor that has been shut
    // down but not yet deleted can still answer the damage code.
    delete m_pxDamageView;
    m_pxDamageView = nullptr;
}

Kelto_Entity_Server* Talmor_ServerEntity_Actor::Create(u32 uGuid)
{
    Talmor_ServerEntity_Actor* pxActor = KELTO_NEW Talmor_ServerEntity_Actor(TALMOR_ENTITYCLASS_ACTOR, uGuid);
    if (!pxActor)
        return nullptr;
    // The brain is made after the constructor has returned, when the object is complete and
    // virtual calls reach its final overrides.
    pxActor->CreateAndInitialiseBrain();
    return pxActor;
}

// May be called at any time and more than once: without a handler it does nothing. The base
// class's body pointer must be cleared here too, or it would go on pointing at the body deleted
// with the handler.
void Talmor_ServerEntity_Actor::DeletePhysicsHandler()
{
    if (!m_pxPhysicsObjectHandler)
        return;
    // The handler owns the body.
    delete m_pxPhysicsObjectHandler;
    m_pxPhysicsObjectHandler = nullptr;
    SetPhysicsObject(nullptr);
}

void Talmor_ServerEntity_Actor::PreDestructionShutdown()
{
    DeletePhysicsHandler();
    delete m_pxInventory;
    m_pxInventory = nullptr;
    delete m_pxGhostImageController;
    m_pxGhostImageController = nullptr;
    Talmor_ServerEntity_PhysicalObject::PreDestructionShutdown();
}

// Builds a chain of three: the owner object that ties the brain to this actor, the Vesk brain
// working on that owner, and the view through which the base class sees the brain. The actor keeps
// the owner itself and returns only the view. The previous owner is deleted first, so a brain
// built on it must no longer be in use when this is called.
Kelto_PhysicalObject_Brain* Talmor_ServerEntity_Actor::CreateBrain()
{
    delete m_pxBrainOwner;
    m_pxBrainOwner = KELTO_NEW Talmor_PhysicalObject_BrainOwner(this);
    if (!m_pxBrainOwner)
        return nullptr;
    Vesk_Project_Brain* pxBrain = KELTO_NEW Vesk_Project_Brain(m_pxBrainOwner);
    if (!pxBrain)
        return nullptr;
    Kelto_PhysicalObject_Brain* pxView = KELTO_NEW Kelto_PhysicalObject_VeskBrain(pxBrain);
    // Without a view nothing would hold the new brain, so it is deleted here. The owner object
    // stays in its member and is replaced by the next call.
    if (!pxView)
        delete pxBrain;
    return pxView;
}

// Unwraps what CreateBrain built, from the view to the Vesk brain to the project's own type. The
// result is null for an actor whose brain is gone or of another type, so test it before use.
Vesk_Project_Brain* Talmor_ServerEntity_Actor::GetProjectBrain() const
{
    const Kelto_PhysicalObject_VeskBrain* pxView = Kelto_ExactCast<const Kelto_PhysicalObject_VeskBrain>(GetBrain());
    return pxView ? Kelto_ExactCast<Vesk_Project_Brain>(pxView->GetVeskBrain()) : nullptr;
}

// Only an active actor that has a brain and is not under player control can be hostile. There is
// no neutral side: any allegiance other than the local player's counts as hostile, and so does
// every such actor while there is no local player actor to compare with.
bool Talmor_ServerEntity_Actor::IsHostileTarget() const
{
    if (IsPlayerControlled() || !GetBrain() || !IsActive())
        return false;
    const Talmor_Player* pxPlayer = Talmor_Game_Core::GetPlayer();
    const Talmor_ServerEntity_Actor* pxLocal = pxPlayer ? FindByGUID(pxPlayer->GetActorGuid()) : nullptr;
    return !pxLocal || pxLocal->GetAllegiance() != GetAllegiance();
}

const Talmor_Actor_BrainView* Talmor_ServerEntity_Actor::GetBrainView() const
{
    // A view set directly on the actor takes precedence over the one its project brain offers.
    if (m_pxBrainView)
        return m_pxBrainView;
    const Vesk_Project_Brain* pxBrain = GetProjectBrain();
    return pxBrain ? pxBrain->GetActorView() : nullptr;
}

bool Talmor_ServerEntity_Actor::IsClassification(u16 usClassification)
{
    return usClassification == TALMOR_ENTITYCLASS_ACTOR || Talmor_ServerEntity_PhysicalObject::IsClassification(usClassification);
}

void Talmor_ServerEntity_Actor::SendClientUpdate() { SendClientUpdate(false); }

// Takes a snapshot of the actor into a record, writes the record into a network message and sends
// it to the client entities. If no message can be had, it returns with the flags unchanged.
void Talmor_ServerEntity_Actor::SendClientUpdate(bool bGuaranteed)
{
    Talmor_Msg_Actor_ClientUpdate xRecord;
    xRecord.SetFromObject(*this);
    // The message owns its bytes: it may outlive this frame on its way out.
    Kelto_Message* pxMessage =
        Kelto_Network::AllocateMessage(KELTO_MSG_CLIENTUPDATE, Talmor_Msg_Actor_ClientUpdate::uSIZE, GetClassification());
    if (!pxMessage || !pxMessage->GetData())
    {
        // A message may have been allocated without its data buffer; it still has to be given
        // back.
        if (pxMessage)
            Kelto_Network::FreeMessage(pxMessage);
        return;
    }
    xRecord.Serialise(static_cast<u8*>(pxMessage->GetData()));
    pxMessage->SetGuaranteedDelivery(bGuaranteed);
    SendMessage(pxMessage, KELTO_GUID_MY_CLIENT_ENTITIES);
    // The one-shot flags are cleared only after the record that carries them has been sent. When
    // allocation fails they stay set, and the next successful update delivers them.
    m_uFlagsB = (m_uFlagsB | FLAGB_CLIENT_UPDATE_SENT) & ~static_cast<u32>(FLAGB_ONE_SHOT);
}

// The handler is told separately because it keeps its own orientation; with only the base call,
// entity and handler would disagree.
void Talmor_ServerEntity_Actor::SetOrientation(const Kelto_Matrix_3x3& xOrientation)
{
    Talmor_ServerEntity_PhysicalObject::SetOrientation(xOrientation);
    if (m_pxPhysicsObjectHandler)
        m_pxPhysicsObjectHandler->SetOrientation(xOrientation);
}

void Talmor_ServerEntity_Actor::Teleport(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation,
                                         bool bTellClients)
{
    Talmor_ServerEntity_PhysicalObject::Teleport(xPosition, xOrientation, bTellClients);
    if (m_pxPhysicsObjectHandler)
        m_pxPhysicsObjectHandler->SetOrientation(xOrientation);
    // The brain takes its movement direction anew from the facing just set; otherwise it would go
    // on with the heading from before the teleport.
    if (Vesk_Project_Brain* pxBrain = GetProjectBrain())
        pxBrain->SetMovementDirectionFromFacing();
}

void Talmor_ServerEntity_Actor::OnSpawned(u32 uSpawner, u32 uFlags)
{
    Talmor_ServerEntity_PhysicalObject::OnSpawned(uSpawner, uFlags);
    m_uSpawnControllerGuid = uSpawner;
}

// Each component is clamped by itself and the vector is not normalised: (3, 0.5, -2) becomes (1,
// 0.5, -1). The direction can therefore change, and the length can reach the square root of 3,
// about 1.73.
void Talmor_ServerEntity_Actor::SetCommandedMovementDirection(const Kelto_Vector_3& xDirection)
{
    m_xMovementDirection = Kelto_Vector_3(Clamp1(xDirection.x), Clamp1(xDirection.y), Clamp1(xDirection.z));
}

void Talmor_ServerEntity_Actor::SetFacingDirection(const Kelto_Vector_3& xDirection)
{
    m_xAimDirection = Kelto_Vector_3(Clamp1(xDirection.x), Clamp1(xDirection.y), Clamp1(xDirection.z));
}

void Talmor_ServerEntity_Actor::SetSavedTransform(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation)
{
    m_xSavedPosition = xPosition;
    m_xSavedOrientation = xOrientation;
}

// Reads the tuning values and then refills health to the new maximum, so any damage taken before
// this call is lost. The defaults are not always the constructor's: the incapacitation chance
// starts at 0, but becomes 100 here if the blueprint is absent or does not set it.
void Talmor_ServerEntity_Actor::ApplyBlueprint(Kelto_Blueprint* pxBlueprint)
{
    Talmor_ServerEntity_PhysicalObject::ApplyBlueprint(pxBlueprint);
    // An absent blueprint gives every default.
    auto Float = [pxBlueprint](u32 uHash, f32 fDefault) {
        return pxBlueprint ? pxBlueprint->GetBlueprintValueFloat(uHash, fDefault) : fDefault;
    };
    m_fBulletCamInvulnerability = Float(uBP_BULLETCAM_INVULNERABILITY, 1.0f);
    m_fPlayerBleedOutTime = Float(uBP_PLAYER_BLEEDOUT, 20.0f);
    m_fIncapacitationChance = Float(uBP_INCAPACITATION_CHANCE, 100.0f);
    m_fAIBleedOutTime = Float(uBP_AI_BLEEDOUT, 15.0f);
    m_fTuningValue = Float(uBP_TUNING, 30.0f);
    m_fBrainChance = Float(uBP_BRAIN_CHANCE, 40.0f);
    m_fReviveTimeByAI = Float(uBP_REVIVE_BY_AI, 8.0f);
    m_fReviveTimeByPlayer = Float(uBP_REVIVE_BY_PLAYER, 10.0f);
    m_fPostReviveInvulnerability = Float(uBP_POST_REVIVE_INVULNERABILITY, 2.0f);

    SetMaxHealth(Float(uBP_MAX_HEALTH, 100.0f));
    m_fHealth = GetMaxHealth();
    // Kept equal to the health just set, so the jump to a new maximum does not look like a change
    // since the last reading.
    m_fLastHealth = m_fHealth;

    // An appearance that is already set wins over the blueprint; only a hash of 0 is filled in.
    if (m_uAppearanceHash == 0)
        m_uAppearanceHash = pxBlueprint ? pxBlueprint->GetBlueprintValueUInt(uBP_APPEARANCE, 0) : 0;
    m_bAIIgnored = pxBlueprint ? pxBlueprint->GetBlueprintValueBool(uBP_AI_IGNORED, false) : false;

    m_fDuckWindow = Float(uBP_DUCK_WINDOW, 4.0f);
    m_fDuckDelay = Float(uBP_DUCK_DELAY, 0.5f);
    m_fDuckDuration = Float(uBP_DUCK_DURATION, 7.5f);

    static const u32 s_uHEALTH = Kelto_GetHashID("Health");
    // Regeneration comes from a separate blueprint named Health and not from the actor's own. If
    // it is not found, the delay and rate keep the values they had, 5 and 1 from the constructor.
    if (const Kelto_Blueprint* pxHealth = Kelto_Blueprint_System::GetBlueprint(uBP_HEALTH_TYPE, s_uHEALTH))
    {
        m_fRegenerationDelay = pxHealth->GetBlueprintValueFloat(uBP_REGEN_DELAY, 5.0f);
        m_fRegenerationRate = pxHealth->GetBlueprintValueFloat(uBP_REGEN_RATE, 1.0f);
    }

    const bool bFlag = pxBlueprint ? pxBlueprint->GetBlueprintValueBool(uBP_BLUEPRINT_FLAG, false) : false;
    // The bit is both set and cleared here, so a second blueprint without the flag undoes the
    // first one's.
    m_uFlagsA = bFlag ? (m_uFlagsA | FLAGA_BLUEPRINT_FLAG) : (m_uFlagsA & ~static_cast<u32>(FLAGA_BLUEPRINT_FLAG));

    ApplyLoadoutBlueprint(pxBlueprint);
}

void Talmor_ServerEntity_Actor::ApplyLoadoutBlueprint(Kelto_Blueprint* pxBlueprint)
{
    m_xLoadout.SetBlueprintHash(pxBlueprint ? pxBlueprint->GetBlueprintValueHash(uBP_LOADOUT, 0) : 0);
}

// Tells whether a body fits at the saved transform, without moving anything. The skip flag answers
// yes with no test at all. Otherwise a saved y of 2.0 is tested at 1.9, which is 0.1 higher.
bool Talmor_ServerEntity_Actor::CanPlaceAtSavedPosition() const
{
    if (m_uFlagsA & FLAGA_SKIP_POSITION_CHECK)
        return true;
    // Lifted 0.1 (up is minus y) so that the floor under the feet does not count.
    const Kelto_Vector_3 xPosition(m_xSavedPosition.x, m_xSavedPosition.y - 0.1f, m_xSavedPosition.z);
    Kelto_Physics_EnvironmentCache xCache;
    Kelto_Physics_EnvironmentCacheFeatures xFeatures(xCache);
    // The actor's own body would need leaving out; it has none while no handler exists.
    return Kelto_Physics_Placement::CanPlaceAt(xPosition, m_xSavedOrientation, PlacementBox(), 4, 0xFFFFFFFFu, 0xFFFF,
                                               true, true, xFeatures);
}

void Talmor_ServerEntity_Actor::Activate()
{
    Talmor_ServerEntity_PhysicalObject::Activate();
    if (m_pxInventory)
        m_pxInventory->ActivateCurrentItems();
    // Living actors are done at this point; what follows only puts dead bodies back in place.
    if (!IsCorpse() && GetHealth() != 0.0f)
        return;
    // A carried body is not placed at its saved position while it has a carrier.
    if (m_uCarrierGuid != KELTO_GUID_UNREGISTERED)
        return;
    if (CanPlaceAtSavedPosition())
    {
        Teleport(m_xSavedPosition, m_xSavedOrientation, true);
        // A body lying in its place needs no updates of its own and no periodic messages. The
        // teleport comes first and tells the clients where it is.
        SetUpdatesDisabled(true);
        RemoveFromPeriodicClientUpdateList();
        return;
    }
    // The body cannot be put back: its next update removes it.
    m_uFlagsB |= FLAGB_POSITION_INVALID;
    // Updates must be on for this body, since its removal happens in an update. It also joins the
    // periodic client updates.
    SetUpdatesDisabled(false);
    AddToPeriodicClientUpdateList(true);
}

void Talmor_ServerEntity_Actor::Deactivate()
{
    if (m_pxInventory)
    {
        m_pxInventory->DeactivateCurrentItems();
        // The inventory gets one update of its own between putting its items away and the base
        // class's deactivation.
        m_pxInventory->Update();
    }
    Talmor_ServerEntity_PhysicalObject::Deactivate();
}

void Talmor_ServerEntity_Actor::OnDeactivated()
{
    // Leaving the turret is a request to the brain, so an actor without one is not dismounted
    // here.
    if (IsMounted())
        if (Vesk_Project_Brain* pxBrain = GetProjectBrain())
            pxBrain->RequestTurretDismount();
    Kelto_Entity_Server::OnDeactivated();
}

// Brings a loaded actor into a consistent state. The order matters: the carrier is settled first,
// because a body whose carrier link is dropped must then pass through the corpse handling below,
// and the movement direction is read only after a possible teleport.
void Talmor_ServerEntity_Actor::PostLoadInitialise()
{
    if (const Kelto_Blueprint* pxBlueprint = GetBlueprint())
        ChooseSkins(pxBlueprint);
    SetupLoadout();

    if (m_uCarrierGuid != KELTO_GUID_UNREGISTERED)
    {
        Talmor_ServerEntity_Actor* pxCarrier = FindByGUID(m_uCarrierGuid);
        if (pxCarrier && pxCarrier->IsPlayer())
        {
            // A body carried by a player stays held and needs neither brain nor physics of its
            // own.
            m_ucBodyHeld = 1;
            DestroyBrain();
            DeletePhysicsHandler();
        }
        else
        {
            // Without a player to carry it, the actor is dealt damage equal to its remaining
            // health, for example 60 when 60 is left. It takes over the carrier's transform if the
            // carrier exists, or else keeps its own saved one. Clearing the carrier guid is what
            // lets the corpse handling below accept it.
            if (GetHealth() > 0.0f)
                Damage(GetHealth());
            if (pxCarrier)
                SetSavedTransform(pxCarrier->GetPosition(), pxCarrier->GetOrientation());
            m_uCarrierGuid = KELTO_GUID_UNREGISTERED;
        }
    }
    // Only a player keeps this link after loading.
    if (m_uSecondGuid != KELTO_GUID_UNREGISTERED && !IsPlayer())
        m_uSecondGuid = KELTO_GUID_UNREGISTERED;

    // Handles bodies that are dead, not carried and have no control mode bit set. Each is either
    // laid down at its saved transform and stripped of its physics, or destroyed if it does not
    // fit there.
    if ((m_uControlModeFlags & uCONTROL_MODE_MASK) == 0 && m_uCarrierGuid == KELTO_GUID_UNREGISTERED &&
        (IsCorpse() || GetHealth() == 0.0f))
    {
        m_fHealth = 0.0f;
        DestroyBrain();
        // The handler still exists during the placement test and is deleted only once the body has
        // been put back, so the body is disabled beforehand.
        if (Kelto_Physics_Object* pxBody = GetPhysicsObject())
            pxBody->SetDisabled(true);
        if (CanPlaceAtSavedPosition())
        {
            Teleport(m_xSavedPosition, m_xSavedOrientation, true);
            DeletePhysicsHandler();
        }
        else
        {
            Destroy();
        }
    }

    Talmor_ServerEntity_PhysicalObject::PostLoadInitialise();
    SetMovementDirection(GetOrientation().GetColumn2());

    if (m_pxInventory)
    {
        // The items must be set up before the weapon group is asked to select its default one.
        m_pxInventory->SetupItems();
        if (Talmor_Inventory_Group* pxWeapons = m_pxInventory->GetGroup(Talmor_Inventory_System::uGROUP_WEAPON))
            pxWeapons->RequestDefaultItem(true);
    }
    ChooseDialogueBlueprint();
}

// Needs the link to hold in both directions: this actor names a player info, and that player info
// names this actor as its puppet. A guid left over after the player has moved to another puppet
// therefore does not count.
bool Talmor_ServerEntity_Actor::IsControlledByPlayerInfo() const
{
    if (m_uPlayerInfoGuid == KELTO_GUID_UNREGISTERED)
        return false;
    const Talmor_ServerEntity_PlayerInfo* pxInfo = Talmor_ServerEntity_PlayerInfo::FindByGUID(m_uPlayerInfoGuid);
    return pxInfo && pxInfo->GetPuppetGUID() == GetGuid();
}

// Gives the actor to a player. Usually its server body is removed; only an actor flagged as a
// player converted to AI, and without a body, gets a new one in player mode. Calling it again with
// the player info already stored returns at once and changes nothing.
void Talmor_ServerEntity_Actor::BecomePlayer(u32 uPlayerInfoGuid)
{
    if (uPlayerInfoGuid == m_uPlayerInfoGuid)
        return;
    // A converted player keeps its brain; any other actor loses it when a player takes over.
    if (GetBrain() && !(m_uFlagsA & FLAGA_PLAYER_CONVERTED_TO_AI))
        DestroyBrain();
    if (m_pxInventory)
        m_pxInventory->SetSlave();
    if ((m_uFlagsA & FLAGA_PLAYER_CONVERTED_TO_AI) && !GetPhysicsObject())
    {
        Kelto_CollisionObject* pxProxy = DescriptorProxy(uCOLLISION_DESCRIPTOR_PLAYER);
        if (!pxProxy)
            KELTO_ASSERT(false, "No default collision object for actor, physics won't be set up");
        else
        {
            m_usCollisionFlags = static_cast<u16>(m_usCollisionFlags | usCOLLISION_FLAG_PLAYER_PHYSICS);
            // There is no body on this path, but a handler may still be left, and it would leak if
            // it were simply overwritten.
            DeletePhysicsHandler();
            m_pxPhysicsObjectHandler = KELTO_NEW Talmor_Actor_PhysicsObjectHandler(
                GetGuid(), Talmor_Actor_PhysicsObjectHandler::MODE_PLAYER, pxProxy,
                Talmor_Actor_PhysicsObjectHandler::GetCollisionProxyForClassification(GetClassification(), true),
                m_usCollisionFlags);
            SetPhysicsObject(m_pxPhysicsObjectHandler ? m_pxPhysicsObjectHandler->GetPhysicsObject() : nullptr);
            if (Kelto_Physics_Object* pxBody = GetPhysicsObject())
            {
                SetUpActorBody(*pxBody);
                // A new body knows nothing of where the actor stands, so position and orientation
                // are copied to it, and the orientation to the handler as well.
                pxBody->TeleportPosition(GetPosition());
                pxBody->SetOrientation(GetOrientation(), false);
                m_pxPhysicsObjectHandler->SetOrientation(GetOrientation());
                // Bits 3 and 4 are clear in this mask, so a player body ignores one category more
                // than an AI body, whose mask clears bit 3 alone.
                pxBody->SetCollideWithMask(0xFFFFFFE7u);
            }
        }
    }
    else
    {
        // A player's physics lives in its client actor.
        DeletePhysicsHandler();
    }
    SetActive(true);
    m_uFlagsA |= FLAGA_PLAYER;
    // The guid is stored before the initialise message goes out, and that message is sent only
    // while the actor has not been initialised as a player.
    m_uPlayerInfoGuid = uPlayerInfoGuid;
    if (!m_ucPlayerInitialised)
        SendPlayerInitialise();
}

// Takes the player flag away and gives the actor AI physics. If the given guid is registered and
// already stored, only the flag changes. The unregistered guid always goes on to the physics, even
// if it is the one stored.
void Talmor_ServerEntity_Actor::BecomeAI(u32 uPlayerInfoGuid)
{
    m_uFlagsA &= ~static_cast<u32>(FLAGA_PLAYER);
    if (uPlayerInfoGuid != KELTO_GUID_UNREGISTERED && uPlayerInfoGuid == m_uPlayerInfoGuid)
        return;
    m_uPlayerInfoGuid = uPlayerInfoGuid;
    const s32 iProxyKind = Talmor_Actor_PhysicsObjectHandler::GetCollisionProxyForClassification(GetClassification(), false);
    Kelto_CollisionObject* pxProxy = DescriptorProxy(uCOLLISION_DESCRIPTOR_AI);
    if (m_pxPhysicsObjectHandler)
    {
        if (!pxProxy)
            KELTO_ASSERT(false, "Actor has no default collision object, physics won't be set up");
        else
        {
            // The flags are passed to the handler by value, so the player bit has to be cleared
            // before the call. The existing handler is set up again rather than replaced, and the
            // base class's body pointer is not touched on this path.
            m_usCollisionFlags = static_cast<u16>(m_usCollisionFlags & ~usCOLLISION_FLAG_PLAYER_PHYSICS);
            m_pxPhysicsObjectHandler->SetupPhysics(Talmor_Actor_PhysicsObjectHandler::MODE_AI, pxProxy, iProxyKind,
                                                   m_usCollisionFlags);
        }
    }
    else if (!pxProxy)
        KELTO_ASSERT(false, "No default collision object for actor, physics won't be set up");
    else
    {
        m_usCollisionFlags = static_cast<u16>(m_usCollisionFlags & ~usCOLLISION_FLAG_PLAYER_PHYSICS);
        m_pxPhysicsObjectHandler = KELTO_NEW Talmor_Actor_PhysicsObjectHandler(
            GetGuid(), Talmor_Actor_PhysicsObjectHandler::MODE_AI, pxProxy, iProxyKind, m_usCollisionFlags);
        SetPhysicsObject(m_pxPhysicsObjectHandler ? m_pxPhysicsObjectHandler->GetPhysicsObject() : nullptr);
        if (Kelto_Physics_Object* pxBody = GetPhysicsObject())
        {
            SetUpActorBody(*pxBody);
            // A newly made body starts without the constructor's settings, so the mass of 80 and
            // the environment reports are set again.
            pxBody->SetInverseMass(0.0125f);
            pxBody->SetReportEnvironmentCollisions(true);
        }
    }
    if (m_pxInventory)
        m_pxInventory->SetSlave();
}

// Lets two actors move through each other, or ends that. Both must have a body with a rigid body
// instance; otherwise nothing changes and the result is false. The exemption is entered on both
// bodies, each naming the other's handle.
bool Talmor_ServerEntity_Actor::SetBodiesPassEachOther(Talmor_ServerEntity_Actor* pxA, Talmor_ServerEntity_Actor* pxB,
                                                       bool bPass)
{
    Kelto_Physics_Object* pxBodyA = pxA ? pxA->GetPhysicsObject() : nullptr;
    Kelto_Physics_Object* pxBodyB = pxB ? pxB->GetPhysicsObject() : nullptr;
    if (!pxBodyA || !pxBodyB || !pxBodyA->GetRigidBodyInstance() || !pxBodyB->GetRigidBodyInstance())
        return false;
    const int iHandleA = pxA->GetPhysicsObjectHandle();
    const int iHandleB = pxB->GetPhysicsObjectHandle();
    if (bPass)
    {
        // Setting a handle replaces the one the body had before, so a new partner ends the
        // exemption recorded for an earlier one.
        pxBodyA->SetNoCollisionHandle(iHandleB);
        pxBodyB->SetNoCollisionHandle(iHandleA);
        return true;
    }
    // Clears a handle only if it still names the other actor. If A was paired with B and later
    // with C, ending A and B clears B's entry but leaves A's, which now names C.
    if (pxBodyA->GetNoCollisionHandle() == iHandleB)
        pxBodyA->SetNoCollisionHandle(KELTO_INVALID_HANDLE);
    if (pxBodyB->GetNoCollisionHandle() == iHandleA)
        pxBodyB->SetNoCollisionHandle(KELTO_INVALID_HANDLE);
    return true;
}
