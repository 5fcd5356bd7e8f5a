/*
 * Runs a client actor from its create message to its destruction: body, animation, aim, stance,
 * moves, carried bodies, turrets and weapons. Tables, services and console values shared by the
 * actors sit in one ActorStatics object, while each actor owns its handlers.
 * CreateFromCreateMessage builds the actor, PostCreateInitialise settles it as carried, carrying,
 * dead or ordinary, and MakeIntoPlayer turns it into a player's actor with player physics. In play
 * the aim requesters feed UpdateAimDirection, CalculateDesiredOrientation turns the body after
 * that aim, and ChangeStance ties stance, collision shape, movement state and move tests together.
 */
#include <cmath>
#include <cstring>

#include "project/talmor/game/independent/frontend/ingame/talmor_frontend_ingame_mp.h"
#include "project/talmor/game/independent/frontend/ingame/talmor_hud_scope.h"
#include "project/talmor/game/independent/camera/talmor_actor_camera.h"
#include "project/talmor/game/independent/actor/talmor_actor_heartrate.h"
#include "project/talmor/game/independent/actor/talmor_actor_hudhandler.h"
#include "project/talmor/game/independent/actor/talmor_actor_movetestshandler.h"
#include "project/talmor/game/independent/actor/vertebrates/talmor_vertebrate_animationhandler.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"

#include "kelto/independent/sound/kelto_audio_system.h"
#include "kelto/independent/sound/kelto_sound_mixer.h"
#include "kelto/independent/sound/kelto_soundevent_system.h"
#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_animationcontroller_group.h"
#include "kelto/independent/animation/kelto_animationattachment_ragdoll.h"
#include "kelto/independent/entity/physicalobject/kelto_ragdoll_wrapper.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_clientactor_frameservices.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_clientactor_reactionservices.h"

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/kelto_exactcast.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/dynamics/kelto_collisionobject.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/kelto_posandoriinterpolator.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_move.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_move_animtemplateanim.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_movement_system.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_actiontrigger.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_focushistory.h"
#include "project/talmor/game/independent/core/talmor_game_core.h"
#include "project/talmor/game/independent/actor/talmor_actor_inputhandler.h"
#include "project/talmor/game/independent/network/talmor_player.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_serverentity_physicalobject.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo_stats.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_movement_system.h"
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_move_ids.h"
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_movestartdata.h"
#include "project/vesk/animtemplates/vesk_gs2_animsequencedata_handler.h"
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_moves_factory.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_group.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_item.h"
#include "project/talmor/game/independent/inventory/items/talmor_inventoryitem_weapon.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_system.h"

static_assert(Talmor_ClientEntity_Actor::CLASS_ID == TALMOR_ENTITYCLASS_ACTOR, "the actor's class ID");

namespace
{
const f32 PI = 3.14159265358979f;
const f32 COUNTDOWN_TIME = 0.3f;
// Four physics steps of 1/90 s: the local player's actor follows its samples this far behind.
const f32 LOCAL_PLAYER_LAG_TIME = 4.0f / 90.0f;

// Fall blueprint parameters.
const u32 FALL_PARAM_TYPE = 0x7E73E57E;
const u32 FALL_PARAM_DAMAGE = 0x946F60B3;
const u32 FALL_PARAM_HEIGHT = 0xB893D8A7;
const u32 FALL_PARAM_THIRD = 0x9C0717B4;
const u32 FALL_PARAM_SHAKE = 0x4FF2C142;
const u32 FALL_PARAM_FALL_TIME = 0xEE5AC79E;

// Hit-location blueprint and its parameters.
const u32 HITLOCATION_BLUEPRINT_TYPE = 0xF6388455;
const u32 HITLOCATION_BLUEPRINT = 0xD163BBC0;
const u32 HITLOCATION_EFFECT_SOFT = 0x53C86ABA;
const u32 HITLOCATION_EFFECT_OTHER = 0x5C760B34;
const u32 HITLOCATION_SOUND_LIMB = 0x27857ECE;
const u32 HITLOCATION_SOUND_SOFT = 0x2AE8D68E;
const u32 HITLOCATION_SOUND_OTHER = 0x2A80FCC2;

// State shared by the actors on this machine. The three pointers are set from outside through
// static setters, are not deleted here and may be null, so each use tests them first. The console
// values below carry the defaults that hold until somebody changes them.
struct ActorStatics
{
    Kelto_HashedList<Talmor_ClientEntity_Actor> xList{5};
    Kelto_HashedList<Talmor_ClientEntity_Actor> xRagdolls{2};
    Talmor_ClientActor_PhysicsServices* pxPhysics = nullptr;
    Talmor_ClientActor_MoveFactory* pxMoveFactory = nullptr;
    Talmor_ClientEntity_Actor::TurretLookup pfnTurretLookup = nullptr;

    f32 afFallDamage[TALMOR_NUM_FALL_TYPES] = {};
    f32 afFallHeight[TALMOR_NUM_FALL_TYPES] = {};
    // One entry longer than its neighbours: the last slot holds the fall time read from the parent
    // blueprint and belongs to no fall type.
    f32 afFallThird[TALMOR_NUM_FALL_TYPES + 1] = {};
    u32 auFallShake[TALMOR_NUM_FALL_TYPES] = {};

    // Console variables.
    bool bRenderClientPosAndOri = false;
    bool bRagdollWhenCarried = false;
    bool bRenderPickupBBs = false;
    f32 fPickupSearchBoxWidth = 1.1f;
    f32 fPickupSearchBoxHeight = 1.2f;
    f32 fPickupSearchBoxDepth = 1.2f;
    f32 fPickupSearchBoxOffsetX = 0.1f;
    f32 fPickupSearchBoxOffsetY = 0.1f;
    f32 fPickupSearchCorpseWidth = 0.3f;
    f32 fPickupSearchCorpseHeight = 0.5f;
    f32 fPickupSearchCorpseDepth = 0.4f;
    bool bAdjustWeaponAim = false;
    f32 fAdjustWeaponAimLimit = 20.0f;
    f32 fWeaponDropDelay = 0.2f;
    bool bDebugPlayerInventory = false;
    bool bRenderServerPosAndOri = false;
    bool bDoGhostImage = true;
    f32 fPickupKick = 1.0f;
    f32 fPickupSpin = 2.0f;
    f32 fFootstepSoundTimer = 0.5f;
};

ActorStatics& S()
{
    // Built on the first call, so it can already be used by code that runs during static
    // initialisation. It lives until the program ends, which is what allows the console to keep
    // the addresses of its members.
    static ActorStatics s_xStatics;
    return s_xStatics;
}

// Shared by every actor's externally placed body.
Kelto_CollisionObject_Box& DefaultCollisionBox()
{
    // The numbers are pairs of minimum and maximum for x, y and z. With Y pointing down, -1.8 to 0
    // reaches from 1.8 above the actor's origin down to the origin itself. GetDefaultCollisionBox
    // spells out the same extents, so the two have to be changed together.
    static Kelto_CollisionObject_Box s_xBox(-0.3f, 0.3f, -1.8f, 0.0f, -0.3f, 0.3f);
    return s_xBox;
}

bool InRange(u32 u, u32 uLow, u32 uHigh) { return u >= uLow && u <= uHigh; }

// The hit locations whose effect and sound are the soft-tissue ones.
bool IsSoftHitLocation(u32 u)
{
    // A number outside the known locations matches none of these ranges and counts as not soft; a
    // location of -1 arrives here as 4294967295.
    return u == 8 || u == 14 || InRange(u, 30, 32) || InRange(u, 35, 49) || InRange(u, 51, 60);
}

// A player GUID's slot in the per-player fields (0 or 1); -1 for anyone else. The
// dedicated server's players are 1001 and up, so the slot, not the GUID, picks the field.
s32 PlayerSlotOf(u32 uPlayerGuid)
{
    // A GUID without player statistics gives -1, and so does a player whose slot is neither 0 nor
    // 1, since an actor has just two vision timers and two awareness flags. Callers switch on the
    // result and let -1 fall to their default case.
    const Talmor_PlayerInfo_Stats* pxStats = Talmor_PlayerInfo_Stats::Find(uPlayerGuid);
    if (!pxStats)
        return -1;
    const s32 iSlot = pxStats->GetPlayerSlot();
    return (iSlot == 0 || iSlot == 1) ? iSlot : -1;
}
} // namespace

// ---------------------------------------------------------------------------
// Construction and destruction

Talmor_ClientEntity_Actor::Talmor_ClientEntity_Actor(u16 usClassification)
    : Kelto_Entity(usClassification, KELTO_GUID_UNREGISTERED), Kelto_ClientEntity_PhysicalObject(usClassification),
      Talmor_ClientEntity_PhysicalObject(usClassification, false),
      m_uPlayerInfoGuid(KELTO_GUID_UNREGISTERED), m_uLastPlayerInfoGuid(KELTO_GUID_UNREGISTERED), m_uActorFlags(0),
      m_uVehiclePassengerFlags(0), m_uPolygonFlagsToIgnore(0x104), m_uDeadPoseAnimHash(KELTO_GUID_UNREGISTERED),
      m_uForcedFidgetTemplateOverride(0xFFFFFFFFu), m_uTurretGuid(KELTO_GUID_UNREGISTERED),
      m_uMountedTurretGuid(KELTO_GUID_UNREGISTERED), m_uVehicleGuid(KELTO_GUID_UNREGISTERED),
      m_uDismountVehicleGuid(KELTO_GUID_UNREGISTERED), m_bDismountRequested(false), m_uLootBlueprintHash(0),
      m_eStance(TALMOR_ACTORSTANCE_STANDING), m_ePrevStance(TALMOR_ACTORSTANCE_NONE),
      m_eIdleMixStance(TALMOR_ACTORSTANCE_NONE), m_eTransitionStance(TALMOR_ACTORSTANCE_NONE), m_eMovementState(0),
      m_iMoveSpeed(0), m_iPrevMoveSpeed(0), m_bStanceTransitionDone(true), m_xPrevBodyForward(0.0f, 0.0f, 0.0f),
      m_bFollowedBodyLastFrame(false), m_afAimLimitsA{2.0f * PI, 4.0f * PI, PI / 2.0f, PI},
      m_afAimLimitsB{2.0f * PI, 4.0f * PI, PI / 2.0f, PI}, m_xFallbackAimDirection(0.0f, 0.0f, 0.0f),
      m_fFallTime(0.0f), m_fFallStartHeight(1e30f), m_fPickupCooldown(0.0f), m_bSearchingCorpse(false),
      m_uCorpseGuid(KELTO_GUID_UNREGISTERED), m_bUsingCrate(false), m_uCrateGuid(KELTO_GUID_UNREGISTERED),
      m_bIsCarryingBody(false), m_uCarriedBodyGuid(KELTO_GUID_UNREGISTERED), m_bInteractionStanceChange(false),
      m_uCarrierGuid(KELTO_GUID_UNREGISTERED), m_eCarriedState(TALMOR_ACTORCARRIED_NONE), m_uCorpseSearchSoundHash(0),
      m_uPickupSoundHash(0), m_bWeaponDropped(false), m_fWeaponDropTimer(0.0f), m_uCurrentAlertState(0),
      m_uCurrentAITarget(KELTO_GUID_UNREGISTERED), m_fVisionTimer_Player1(NO_VISION_TIMER),
      m_fVisionTimer_Player2(NO_VISION_TIMER), m_xVisionTimer1(NO_VISION_TIMER, -1.0f),
      m_xVisionTimer2(NO_VISION_TIMER, -1.0f), m_fIncapacitationTimeLeft(0.0f), m_bResuscitating(false),
      m_bResuscitationBlocked(false), m_bBeingResuscitated(false), m_fResuscitationTimeLeft(10.0f),
      m_fResuscitationTime(10.0f), m_iVocalSoundHandle(-1), m_uCurrentVocalType(18), m_auVocalSoundHashes{},
      m_bVocalsMuted(false), m_fBreathTimer(0.0f), m_fBreathThreshold(3.0f), m_fFallVocalTime(0.55f),
      m_iLoopingSoundHandle(-1), m_bIdleMixerPresetOn(false), m_fIdleMixerPresetTimer(0.0f),
      m_fIdleMixerPresetDelay(10.0f), m_iLowHealthShakeHandle(-1), m_iRunShakeHandle(-1),
      m_xRagdollImpulse(0.0f, 0.0f, 0.0f), m_xRagdollImpulsePosition(0.0f, 0.0f, 0.0f),
      m_xLastHitImpulse(0.0f, 0.0f, 0.0f), m_iNoCollisionHandle(-1), m_uDamageSkinHash(0), m_fDeathCountdown(0.0f),
      m_uAttachmentBlueprintHash(0), m_bRagdollOnCreation(false), m_fHealthScale(100.0f),
      m_fLowHealthThreshold(20.0f), m_fSecondHealthValue(20.0f), m_fCountdown(0.0f), m_fPlayerTuningA(10.0f),
      m_fRayTargetInnerRadius(0.25f), m_fRayTargetOuterRadius(0.75f), m_fFocusLow(0.0f), m_fFocusHigh(0.0f), m_fCreationTime(0.0f),
      m_auCreationValues{}, m_uSearcherGuid(KELTO_GUID_UNREGISTERED), m_abCreationBools{false, false},
      m_pxAnimationHandler(nullptr), m_pxCamera(nullptr), m_pxHUDHandler(nullptr), m_pxInventorySystem(nullptr),
      m_pxPhysicsObjectHandler(nullptr), m_pxMoveTestsHandler(nullptr),
      m_pxHeartRateHandler(nullptr), m_pxHandlers(nullptr), m_xMovementDirection(0.0f, 0.0f, 0.0f),
      m_auTrooperDismountValues{}, m_bTrooperDismountBack(false), m_bTrooperDismountSide(false),
      m_auTankCommanderAnims{}, m_bCommanderEmergeRequested(false), m_bCommanderUnemergeRequested(false),
      m_bEndLevelSent(false), m_fRemoteBlend(1.0f), m_fIncapacitationTime(20.0f),
      m_iLowHealthSoundHandle(-1), m_pxFocusHistory(new Talmor_FocusHistory), m_pxFrameServices(nullptr)
{
    // Every requester starts without a mode, so none of them is active. Limits of pi allow half a
    // turn each way and the rate of 2 pi is 360 degrees per second, the same values GetAimLimit
    // and GetAimRate answer when nobody makes a request.
    for (AimRequester& rxRequester : m_axAimRequesters)
    {
        rxRequester.m_iMode = 0;
        rxRequester.m_xDirection = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
        for (f32& rfLimit : rxRequester.m_afLimits)
            rfLimit = PI;
        rxRequester.m_fTurnRate = 2.0f * PI;
    }
    SetBlueprintTypeHash(uBLUEPRINT_TYPE_ACTOR);
    // The masked bits are cleared before 1 is put into them, so the ground type starts at 1 and
    // the other flags stay as they are.
    m_uActorFlags = (m_uActorFlags & ~FLAG_GROUND_TYPE_MASK) | 1u;

    // Positions of an actor always count as movement, and the actor applies the replicated
    // animation and parent link itself.
    SetAlwaysMoving();
    SetFlagBits(FLAG_ANIMATION_LOCAL, true);
    // Bullets meet an actor bone by bone wherever its skin carries per-bone shapes: that gives a hit its zone.
    GiveSkinBoneLOSBody();

    // The first actor loads the tables for all. A damage of 0 for fall type 0 is the sign that
    // they are empty, and it is also what ClearFallTypes leaves behind, so the next actor made
    // after a clear reads the blueprints again.
    if (S().afFallDamage[0] == 0.0f)
        LoadFallTypes();

    // The network server's actors get a body only once a side takes control of them.
    if (!Kelto_Network::IsServer() && S().pxPhysics)
    {
        // The body starts under external control with the shared box; SetUpPlayerPhysics later
        // gives a player's actor the default proxy instead. Without physics services no handler is
        // made and the actor lives with a null body, which the rest of the class has to allow for.
        m_pxPhysicsObjectHandler =
            S().pxPhysics->CreateHandler(GetGuid(), Talmor_ClientActor_PhysicsHandler::MODE_EXTERNAL_CONTROL,
                                         &DefaultCollisionBox(), 0, m_uPolygonFlagsToIgnore);
        Kelto_Physics_Object* pxBody = m_pxPhysicsObjectHandler ? m_pxPhysicsObjectHandler->GetPhysicsObject() : nullptr;
        SetPhysicsObject(pxBody);
        if (pxBody)
        {
            pxBody->SetGravityScale(2.0f);
            pxBody->SetActorMoveObstacle(true);
            pxBody->SetActorMoveTestsBodies(true);
            pxBody->SetCollisionCategory(2);
            // -9 is 0xFFFFFFF7, every bit except bit 3.
            pxBody->SetCollideWithMask(static_cast<u32>(-9));
            // An inverse mass of 0.0125 is a mass of 80.
            pxBody->SetInverseMass(0.0125f);
        }
    }

    m_fCreationTime = Kelto_Timers::GetSyncedTime();
    // From here on FindByGUID and the ray search can meet this actor; the destructor takes it out
    // of the same list.
    S().xList.AddToList(this, true);
    AddToUpdatableList();

    m_xVisionTimer1.Reset(NO_VISION_TIMER, -1.0f);
    m_xVisionTimer2.Reset(NO_VISION_TIMER, -1.0f);
}

Talmor_ClientEntity_Actor::~Talmor_ClientEntity_Actor()
{
    // Each owned part is deleted and its pointer nulled at once, so a member called by a later
    // step finds null and not a deleted object.
    delete m_pxInventorySystem;
    m_pxInventorySystem = nullptr;
    delete m_pxCamera;
    m_pxCamera = nullptr;
    delete m_pxFocusHistory;
    m_pxFocusHistory = nullptr;
    // A handler not shut down before (an actor destroyed without its pre-destruction step) is shut down here.
    if (m_pxAnimationHandler)
    {
        // Everything that points at the animation handler lets go before it is deleted: the
        // actor's own frame services, and m_pxAnimHandler where it names the same object. Shutdown
        // is called only while there is still an animation to shut down.
        if (m_pxOwnFrameServices)
            m_pxOwnFrameServices->SetAnimationHandler(nullptr);
        if (m_pxAnimationHandler->GetAnimation())
            m_pxAnimationHandler->Shutdown();
        if (m_pxAnimHandler == m_pxAnimationHandler)
            m_pxAnimHandler = nullptr;
        delete m_pxAnimationHandler;
        m_pxAnimationHandler = nullptr;
    }
    // Whatever serves the actor must not keep asking a handler that is gone.
    if (m_pxMoveTestsHandler)
    {
        // Handlers and frame services can be supplied from outside and then outlive the actor, so
        // they are told to forget this move tests handler. One that has since been given a
        // different handler is left alone.
        if (m_pxHandlers && m_pxHandlers->GetMoveTestsHandler() == m_pxMoveTestsHandler)
            m_pxHandlers->SetMoveTestsHandler(nullptr);
        if (m_pxFrameServices && m_pxFrameServices->GetMoveTestsHandler() == m_pxMoveTestsHandler)
            m_pxFrameServices->SetMoveTestsHandler(nullptr);
    }
    // m_pxHandlers and m_pxFrameServices are what the actor uses; the two m_pxOwn pointers are
    // what it has to delete. Where both name one object the working pointer is nulled first, and
    // where they differ the outside object is not deleted here.
    if (m_pxHandlers == m_pxOwnHandlers)
        m_pxHandlers = nullptr;
    if (m_pxFrameServices == m_pxOwnFrameServices)
        m_pxFrameServices = nullptr;
    delete m_pxOwnHandlers;
    m_pxOwnHandlers = nullptr;
    delete m_pxOwnFrameServices;
    m_pxOwnFrameServices = nullptr;
    delete m_pxMoveTestsHandler;
    m_pxMoveTestsHandler = nullptr;
    // The HUD reads the heart rate, so it goes first.
    delete m_pxHUDHandler;
    m_pxHUDHandler = nullptr;
    delete m_pxHeartRateHandler;
    m_pxHeartRateHandler = nullptr;
    DeletePhysicsObjectHandler();

    // The handles are members and go with the actor, so this is the last chance to stop the two
    // sounds through them. -1 means that none is playing.
    if (m_iVocalSoundHandle != -1)
        Kelto_SoundEvent_System::StopEvent(&m_iVocalSoundHandle, -1.0f, true);
    if (m_iLoopingSoundHandle != -1)
        Kelto_SoundEvent_System::StopEvent(&m_iLoopingSoundHandle, -1.0f, true);
    // The local player's death and low-health presets go with the actor ("Death" and the low-health one).
    if (IsLocalPlayersActor() && Kelto_Sound_Mixer_System::s_pxInstance)
        for (u32 uPreset : {0x05B09274u, 0xFAF8B5A7u})
            if (Kelto_Sound_Mixer_System::IsPresetQueued(uPreset))
                Kelto_Sound_Mixer_System::UnqueuePreset(uPreset, -1.0f);

    // The movement system goes with the engine physical object; the ragdoll bit goes with it.
    SetMovementSystem(nullptr);
    m_uActorFlags &= ~FLAG_RAGDOLLED_BY_ANIMATION;

    S().xList.RemoveFromList(this);
    LeaveRagdollList();
    RemoveFromUpdatableList();
}

void Talmor_ClientEntity_Actor::DeletePhysicsObjectHandler()
{
    // The body comes from the handler, so the actor's pointer to it is dropped together with the
    // handler. It may be called with no handler at all, as delete accepts null.
    delete m_pxPhysicsObjectHandler;
    m_pxPhysicsObjectHandler = nullptr;
    SetPhysicsObject(nullptr);
}

void Talmor_ClientEntity_Actor::LeaveRagdollList()
{
    // The GUID finds the entry and the pointer decides: an actor that was not listed, or another
    // one listed under the same GUID, leaves the list unchanged.
    if (S().xRagdolls.FindEntity(GetGuid(), false) == this)
        S().xRagdolls.RemoveFromList(this);
}

void Talmor_ClientEntity_Actor::PreDestructionShutdown()
{
    // The inventory holds nothing to release before it is deleted with the actor.
    if (m_pxAnimationHandler)
        m_pxAnimationHandler->Shutdown();
    Talmor_ClientEntity_PhysicalObject::PreDestructionShutdown();
}

// ---------------------------------------------------------------------------
// Creation

Kelto_Entity_Client* Talmor_ClientEntity_Actor::CreateFromCreateMessage(Kelto_Message* pxMessage)
{
    if (!pxMessage)
        return nullptr;
    // The constructor already calls GetGuid for its physics handler, so the message's GUID is made
    // pending before the actor is built. The create data itself is read afterwards, when the same
    // message goes through HandleMessage.
    Kelto_Entity_System::SetPendingCreationGuid(pxMessage->GetFromGuid());
    Talmor_ClientEntity_Actor* pxActor = new Talmor_ClientEntity_Actor(CLASS_ID);
    pxActor->HandleMessage(pxMessage);
    if (pxActor->IsLocalPlayersActor())
        Talmor_FrontEnd_MP::ClosePlayerStatusPage(false);
    return pxActor;
}

bool Talmor_ClientEntity_Actor::HandleMessage(Kelto_Message* pxMessage)
{
    if (!pxMessage)
        return false;
    // The create message goes to the game physical object, which reads the create data through
    // ReadClientCreateData.
    if (pxMessage->GetID() != KELTO_MSG_CLIENTCREATE)
    {
        // HandleActorMessage says through bHandled whether the message was one of its own, and its
        // result counts only then. Anything it does not take goes on to the base class.
        bool bHandled = false;
        const bool bResult = HandleActorMessage(pxMessage, bHandled);
        if (bHandled)
            return bResult;
    }
    return Talmor_ClientEntity_PhysicalObject::HandleMessage(pxMessage);
}

void Talmor_ClientEntity_Actor::RunJoiningAnimation(Kelto_Animation& rxAnimation, u32 uStatesGroupHash, f32 fTime)
{
    // The states group is made empty and is freed once it runs out of animations; an update
    // before the handler's first frame fills it would free it at once and, with it, every state
    // animation the handler plays there (a walk would then carry no one).
    Kelto_AnimationController_Group* pxStates = uStatesGroupHash ? rxAnimation.GetControllerGroup(uStatesGroupHash)
                                                                 : nullptr;
    // Only an empty group that frees itself needs the guard. Its flag is taken away for this one
    // update and put back afterwards, so the group still frees itself once its animations have run
    // out. A group with children, or without the flag, is not touched.
    const bool bHoldEmptyStates = pxStates && pxStates->GetChildCount() == 0 &&
                                  (pxStates->GetFlags() & KAC_FLAG_DESTROY_WHEN_FINISHED);
    if (bHoldEmptyStates)
        pxStates->SetFlags(pxStates->GetFlags() & ~KAC_FLAG_DESTROY_WHEN_FINISHED);
    rxAnimation.UpdateAndPlaySounds(fTime, true);
    if (bHoldEmptyStates)
        pxStates->SetFlags(pxStates->GetFlags() | KAC_FLAG_DESTROY_WHEN_FINISHED);
}

void Talmor_ClientEntity_Actor::PostCreateInitialise()
{
    // Runs before the base class's step, and only where a blueprint is known and nothing has made
    // the animations yet.
    if (!m_pxAnimHandler && GetBlueprintHash() != 0)
        CreateAnimations();
    Talmor_ClientEntity_PhysicalObject::PostCreateInitialise();
    if (m_pxInventorySystem)
        m_pxInventorySystem->PostCreateInitialise();

    // The order counts: the dead pose is started, the animation is put at the actor's placement,
    // and only then is it run forward by GetAnimationTime in a single update. Run first, it would
    // be advanced at whatever placement it had before.
    if (IsActive())
        PlayDeadPoseAnimation();
    if (IsActive() && m_pxAnimationHandler)
        if (Kelto_Animation* pxAnimation = m_pxAnimationHandler->GetAnimation())
        {
            pxAnimation->SetPositionAndOrientation(GetPosition(), GetOrientation());
            RunJoiningAnimation(*pxAnimation, m_pxAnimationHandler->GetStatesGroupHash(), GetAnimationTime());
        }
    if (IsActive() && !IsInVehicle())
    {
        // A carried body's move and a dead body's pose take the place of its state animations.
        const bool bDead = IsDeadAtCreation() || GetHealth() == 0.0f;
        if (m_uCarrierGuid != KELTO_GUID_UNREGISTERED && GetMovementSystem())
        {
            // A body that joins while it is carried goes straight to its carried loop; the start is this
            // machine's own and is not sent.
            SetCarriedState(TALMOR_ACTORCARRIED_CARRIED);
            // The zeroed payload takes the move's hash, travels in a message from the actor to
            // itself and is handed straight to the movement system. The message is freed here
            // whatever came of the move. If none can be allocated the actor still has its carried
            // state, but no move.
            u8 aucPayload[Talmor_MoveStartData::uSIZE] = {};
            Kelto_Message_MoveStart xStart;
            xStart.SetMoveHash(Talmor_GetMoveID("Talmor_Move_Carried"));
            xStart.Write(aucPayload);
            if (Kelto_Message* pxMessage =
                    Kelto_Network::AllocateMessage(KELTO_MSG_MOVE_START, sizeof(aucPayload), GetClassification(), aucPayload))
            {
                pxMessage->SetFromGuid(GetGuid());
                pxMessage->SetToGuid(GetGuid());
                GetMovementSystem()->HandleMessage(pxMessage);
                Kelto_Network::FreeMessage(pxMessage);
            }
        }
        else if (m_uCarriedBodyGuid != KELTO_GUID_UNREGISTERED)
        {
            // SetCarryingBody passes m_uCarriedBodyGuid on to the server's actor, and the test
            // above has just shown that it is set.
            SetCarryingBody(true);
            StowWeaponInstantly();
        }
        else if (bDead)
        {
            // An actor created dead without a ragdoll request stays in its pose: it leaves the
            // update list and joins the ragdoll list although no ragdoll is made. One that asks
            // for a ragdoll, or whose health is 0 without being marked dead at creation, gets one
            // at rest.
            if (IsDeadAtCreation() && !m_bRagdollOnCreation)
            {
                RemoveFromUpdatableList();
                if (!S().xRagdolls.FindEntity(GetGuid(), false))
                    S().xRagdolls.AddToList(this, true);
            }
            else
                MakeRagdollAtRest();
        }
    }
    if (IsLocalPlayer())
    {
        // Unsampled, the ring reads as 100 metres.
        const Kelto_Blueprint* pxScope = Kelto_Blueprint_System::GetBlueprint(
            uBLUEPRINT_TYPE_PLAYER, Talmor_FocusHistory::uSCOPE_CAMERA_BLUEPRINT);
        // Without the blueprint the history has one entry and a sample rate of 10. A length of 0
        // or less is passed on as 0 below, since the cast to u32 would turn -1 into 4294967295.
        const s32 iLength = pxScope ? pxScope->GetBlueprintValueInt(Talmor_FocusHistory::uPARAM_LENGTH, 1) : 1;
        const f32 fRate = pxScope ? pxScope->GetBlueprintValueFloat(Talmor_FocusHistory::uPARAM_SAMPLE_RATE, 10.0f)
                                  : 10.0f;
        m_pxFocusHistory->Initialise(iLength > 0 ? static_cast<u32>(iLength) : 0u, 100.0f, fRate);
    }
    // The local player's actor has its camera; no actor is the local player's on the dedicated server.
    if (IsLocalPlayer() && !m_pxCamera)
        m_pxCamera = KELTO_NEW Talmor_Actor_Camera(GetGuid());
    // A new actor of the local player: its own camera again, not the last death view.
    // The player may not have taken this actor as his yet.
    if (IsLocalPlayer())
        if (const Talmor_Player* pxPlayer = Talmor_Game_Core::GetPlayer())
            if (Talmor_Actor_InputHandler* pxInput = pxPlayer->GetInputHandler())
                pxInput->SetSpectatorView(false);
}

// ---------------------------------------------------------------------------
// Class lists and services

bool Talmor_ClientEntity_Actor::IsRenderClientPosAndOriOn() { return S().bRenderClientPosAndOri; }
bool Talmor_ClientEntity_Actor::IsDebugPlayerInventoryOn() { return S().bDebugPlayerInventory; }

Talmor_ClientEntity_Actor* Talmor_ClientEntity_Actor::FindByGUID(u32 uGuid) { return S().xList.FindEntity(uGuid, true); }

Kelto_HashedList<Talmor_ClientEntity_Actor>& Talmor_ClientEntity_Actor::GetList() { return S().xList; }

Kelto_HashedList<Talmor_ClientEntity_Actor>& Talmor_ClientEntity_Actor::GetRagdollList() { return S().xRagdolls; }

bool Talmor_ClientEntity_Actor::IsInRagdollList(const Kelto_Entity_Renderable* pxEntity)
{
    if (!pxEntity)
        return false;
    // The GUID alone would not do: an entity that merely shares it with a listed actor is told
    // apart by the pointer.
    const Kelto_Entity_Renderable* pxListed = S().xRagdolls.FindEntity(pxEntity->GetGuid(), false);
    return pxListed && pxListed == pxEntity;
}

void Talmor_ClientEntity_Actor::SetPhysicsServices(Talmor_ClientActor_PhysicsServices* pxServices)
{
    // Has to be set before the first actor is made, as the constructor creates a body only if the
    // services are there. An actor built earlier stays without one until MakeIntoPlayer sets up
    // its player physics.
    S().pxPhysics = pxServices;
}

Talmor_ClientActor_PhysicsServices* Talmor_ClientEntity_Actor::GetPhysicsServices() { return S().pxPhysics; }

Kelto_ReportLimiter& Talmor_ClientEntity_Actor::GetNoBodyReportLimiter()
{
    // One limiter serves the whole class, so reports from many actors are counted together.
    static Kelto_ReportLimiter s_xNoBody;
    return s_xNoBody;
}

Kelto_ReportLimiter& Talmor_ClientEntity_Actor::GetNoProxyReportLimiter()
{
    static Kelto_ReportLimiter s_xNoProxy;
    return s_xNoProxy;
}

void Talmor_ClientEntity_Actor::GetDefaultCollisionBox(Kelto_Vector_3& rxMin, Kelto_Vector_3& rxMax)
{
    rxMin = Kelto_Vector_3(-0.3f, -1.8f, -0.3f);
    rxMax = Kelto_Vector_3(0.3f, 0.0f, 0.3f);
}

// ---------------------------------------------------------------------------
// Console variables

void Talmor_ClientEntity_Actor::RegisterConsoleVariables()
{
    // The console gets the addresses of the shared values, with the allowed range for each float.
    // A change made there reaches every actor at once, and code that reads through the static
    // getters sees it on its next call.
    ActorStatics& s = S();
    Kelto_CommandConsole::AddVar_Bool(u"Talmor.Actor.RenderClientPosAndOri", &s.bRenderClientPosAndOri);
    Kelto_CommandConsole::AddVar_Bool(u"Talmor.Actor.RagdollWhenCarried", &s.bRagdollWhenCarried);
    Kelto_CommandConsole::AddVar_Bool(u"Talmor.Actor.Pickup.RenderPickupBBs", &s.bRenderPickupBBs);
    Kelto_CommandConsole::AddVar_Float(u"Talmor.Actor.Pickup.PickupSearchBoxWidth", &s.fPickupSearchBoxWidth, 0.0f, 5.0f);
    Kelto_CommandConsole::AddVar_Float(u"Talmor.Actor.Pickup.PickupSearchBoxHeight", &s.fPickupSearchBoxHeight, 0.0f,
                                       5.0f);
    Kelto_CommandConsole::AddVar_Float(u"Talmor.Actor.Pickup.PickupSearchBoxDepth", &s.fPickupSearchBoxDepth, 0.0f, 5.0f);
    Kelto_CommandConsole::AddVar_Float(u"Talmor.Actor.Pickup.PickupSearchBoxOffsetX", &s.fPickupSearchBoxOffsetX, -5.0f,
                                       5.0f);
    Kelto_CommandConsole::AddVar_Float(u"Talmor.Actor.Pickup.PickupSearchBoxOffsetY", &s.fPickupSearchBoxOffsetY, -5.0f,
                                       5.0f);
    Kelto_CommandConsole::AddVar_Float(u"Talmor.Actor.Pickup.PickupSearchCorpseWidth", &s.fPickupSearchCorpseWidth, 0.0f,
                                       5.0f);
    Kelto_CommandConsole::AddVar_Float(u"Talmor.Actor.Pickup.PickupSearchCorpseHeight", &s.fPickupSearchCorpseHeight,
                                       0.0f, 5.0f);
    Kelto_CommandConsole::AddVar_Float(u"Talmor.Actor.Pickup.PickupSearchCorpseDepth", &s.fPickupSearchCorpseDepth, 0.0f,
                                       5.0f);
    Kelto_CommandConsole::AddVar_Bool(u"Talmor.Actor.AdjustWeaponAim", &s.bAdjustWeaponAim);
    Kelto_CommandConsole::AddVar_Float(u"Talmor.Actor.AdjustWeaponAimLimit", &s.fAdjustWeaponAimLimit, 1.0f, 180.0f);
    Kelto_CommandConsole::AddVar_Float(u"Talmor.Actor.WeaponDropDelay", &s.fWeaponDropDelay, 0.0f, 10.0f);
    Kelto_CommandConsole::AddVar_Bool(u"Talmor.Actor.DebugPlayerInventory", &s.bDebugPlayerInventory);
}

void Talmor_ClientEntity_Actor::RegisterServerConsoleVariables()
{
    // These live in the same shared object as the client's, so a client and a server in one
    // process read one set of values.
    ActorStatics& s = S();
    Kelto_CommandConsole::AddVar_Bool(u"Talmor.Actor.RenderServerPosAndOri", &s.bRenderServerPosAndOri);
    Kelto_CommandConsole::AddVar_Bool(u"Talmor.Do Ghost Image", &s.bDoGhostImage);
    Kelto_CommandConsole::AddVar_Float(u"Talmor.Actor.PickupKick", &s.fPickupKick, -50.0f, 50.0f);
    Kelto_CommandConsole::AddVar_Float(u"Talmor.Actor.PickupSpin", &s.fPickupSpin, -50.0f, 50.0f);
    Kelto_CommandConsole::AddVar_Float(u"AI.Actor.Foostep.Soundtimer", &s.fFootstepSoundTimer, 0.1f, 2.0f);
}

f32 Talmor_ClientEntity_Actor::GetWeaponDropDelay() { return S().fWeaponDropDelay; }
bool Talmor_ClientEntity_Actor::GetRenderServerPosAndOri() { return S().bRenderServerPosAndOri; }
f32 Talmor_ClientEntity_Actor::GetPickupKick() { return S().fPickupKick; }
f32 Talmor_ClientEntity_Actor::GetPickupSpin() { return S().fPickupSpin; }
f32 Talmor_ClientEntity_Actor::GetFootstepSoundTimer() { return S().fFootstepSoundTimer; }
f32 Talmor_ClientEntity_Actor::GetPickupSearchBoxWidth() { return S().fPickupSearchBoxWidth; }
f32 Talmor_ClientEntity_Actor::GetPickupSearchBoxHeight() { return S().fPickupSearchBoxHeight; }
f32 Talmor_ClientEntity_Actor::GetPickupSearchBoxDepth() { return S().fPickupSearchBoxDepth; }
f32 Talmor_ClientEntity_Actor::GetPickupSearchBoxOffsetX() { return S().fPickupSearchBoxOffsetX; }
f32 Talmor_ClientEntity_Actor::GetPickupSearchBoxOffsetY() { return S().fPickupSearchBoxOffsetY; }
f32 Talmor_ClientEntity_Actor::GetPickupSearchCorpseWidth() { return S().fPickupSearchCorpseWidth; }
f32 Talmor_ClientEntity_Actor::GetPickupSearchCorpseHeight() { return S().fPickupSearchCorpseHeight; }
f32 Talmor_ClientEntity_Actor::GetPickupSearchCorpseDepth() { return S().fPickupSearchCorpseDepth; }

// ---------------------------------------------------------------------------
// Fall tables

void Talmor_ClientEntity_Actor::LoadFallTypes()
{
    // Stores each child blueprint under the fall type it names, so the order of the children does
    // not matter. The loop runs over the number of types known to the code: with one child too few
    // the last round finds null and is skipped, and children beyond that number are not read. A
    // type that no child names keeps what its entries held.
    ActorStatics& s = S();
    const u32 uNumFallBlueprints =
        Kelto_Blueprint_System::GetNumChildBlueprints(uBLUEPRINT_TYPE_PLAYER, uFALL_BLUEPRINT_PARENT, true);
    KELTO_ASSERTF(uNumFallBlueprints == TALMOR_NUM_FALL_TYPES,
                  "Number of fall type in blueprints different from number defined in code enum");

    for (u32 uChild = 0; uChild < TALMOR_NUM_FALL_TYPES; ++uChild)
    {
        const Kelto_Blueprint* pxFall =
            uChild < uNumFallBlueprints
                ? Kelto_Blueprint_System::GetChildBlueprint(uBLUEPRINT_TYPE_PLAYER, uFALL_BLUEPRINT_PARENT, true, uChild)
                : nullptr;
        if (!pxFall)
            continue;
        // A type outside the tables is reported and skipped, which keeps the four writes below
        // within their arrays. Where two children name the same type, the later one replaces the
        // earlier.
        const s32 iFallType = pxFall->GetBlueprintValueInt(FALL_PARAM_TYPE, static_cast<s32>(FALL_TYPE_UNDEFINED));
        if (iFallType < 0 || iFallType >= static_cast<s32>(TALMOR_NUM_FALL_TYPES))
        {
            KELTO_ASSERTF(false, "Fall blueprint has %d = UNDEFINED as fall type", iFallType);
            continue;
        }
        s.afFallDamage[iFallType] = pxFall->GetBlueprintValueFloat(FALL_PARAM_DAMAGE, 0.0f);
        s.afFallHeight[iFallType] = pxFall->GetBlueprintValueFloat(FALL_PARAM_HEIGHT, 0.0f);
        s.afFallThird[iFallType] = pxFall->GetBlueprintValueFloat(FALL_PARAM_THIRD, 0.0f);
        s.auFallShake[iFallType] = pxFall->GetBlueprintValueHash(FALL_PARAM_SHAKE, 0);
    }

    // 0.2 is used when the parent blueprint lacks the value; without a parent blueprint the extra
    // slot is left as it was.
    if (const Kelto_Blueprint* pxParent =
            Kelto_Blueprint_System::GetBlueprint(uBLUEPRINT_TYPE_PLAYER, uFALL_BLUEPRINT_PARENT))
        s.afFallThird[TALMOR_NUM_FALL_TYPES] = pxParent->GetBlueprintValueFloat(FALL_PARAM_FALL_TIME, 0.2f);
}

void Talmor_ClientEntity_Actor::ClearFallTypes()
{
    ActorStatics& s = S();
    for (u32 u = 0; u < TALMOR_NUM_FALL_TYPES; ++u)
    {
        s.afFallDamage[u] = 0.0f;
        s.afFallHeight[u] = 0.0f;
        s.afFallThird[u] = 0.0f;
        s.auFallShake[u] = 0;
    }
    s.afFallThird[TALMOR_NUM_FALL_TYPES] = 0.0f;
}

f32 Talmor_ClientEntity_Actor::GetFallDamagePercentage(u32 uFallType)
{
    return uFallType < TALMOR_NUM_FALL_TYPES ? S().afFallDamage[uFallType] : 0.0f;
}

f32 Talmor_ClientEntity_Actor::GetFallHeightThreshold(u32 uFallType)
{
    return uFallType < TALMOR_NUM_FALL_TYPES ? S().afFallHeight[uFallType] : 0.0f;
}

f32 Talmor_ClientEntity_Actor::GetFallThirdValue(u32 uIndex)
{
    // The bound is <= here and < in the other getters, because the extra last slot is a valid
    // index of this table.
    return uIndex <= TALMOR_NUM_FALL_TYPES ? S().afFallThird[uIndex] : 0.0f;
}

u32 Talmor_ClientEntity_Actor::GetFallCameraShakeHash(u32 uFallType)
{
    return uFallType < TALMOR_NUM_FALL_TYPES ? S().auFallShake[uFallType] : 0;
}

// ---------------------------------------------------------------------------
// Hit locations

u32 Talmor_ClientEntity_Actor::GetBodyPartNameHash(u32 u)
{
    // The hashes are worked out once, on the first call. Torso, head and legs are tested by number
    // and whatever remains of 0 to 77 is arms: 36 gives Torso, 70 Head and 33 Legs, while 12 is in
    // none of the ranges and gives Arms. Numbers above 77 give 0.
    static const u32 s_uTorso = Kelto_GetHashID("Torso");
    static const u32 s_uArms = Kelto_GetHashID("Arms");
    static const u32 s_uHead = Kelto_GetHashID("Head");
    static const u32 s_uLegs = Kelto_GetHashID("Legs");
    if (u > 77)
        return 0;
    if (InRange(u, 0, 5) || u == 11 || InRange(u, 30, 32) || InRange(u, 35, 39))
        return s_uTorso;
    if (InRange(u, 9, 10) || u == 26 || InRange(u, 64, 77))
        return s_uHead;
    if (InRange(u, 15, 20) || InRange(u, 33, 34) || InRange(u, 62, 63))
        return s_uLegs;
    return s_uArms;
}

u32 Talmor_ClientEntity_Actor::GetHitRegion(u32 u)
{
    // A split of its own and not a finer cut of the body part names: 33 and 34 are named Legs but
    // share region 12 with 35 to 39, which are named Torso. Every location from 0 to 77 is
    // covered, so 13 marks a number above 77. Region 10 is never returned.
    if (InRange(u, 18, 19))
        return 0;
    if (u == 20 || u == 63)
        return 1;
    if (InRange(u, 15, 16))
        return 2;
    if (u == 17 || u == 62)
        return 3;
    if (InRange(u, 11, 12) || u == 29)
        return 4;
    if (InRange(u, 13, 14) || u == 22 || InRange(u, 27, 28) || InRange(u, 51, 60))
        return 5;
    if (InRange(u, 5, 6) || u == 25)
        return 6;
    if (InRange(u, 7, 8) || u == 21 || InRange(u, 23, 24) || InRange(u, 40, 50) || u == 61)
        return 7;
    if (InRange(u, 9, 10) || u == 26 || InRange(u, 64, 77))
        return 8;
    if (InRange(u, 3, 4) || InRange(u, 30, 31))
        return 9;
    if (u == 1 || u == 32)
        return 11;
    if (u == 0 || u == 2 || InRange(u, 33, 39))
        return 12;
    return 13;
}

s32 Talmor_ClientEntity_Actor::GetRegionHitLocation(u32 uRegion)
{
    // One location stands for each region, and it leads back to that region: region 8 gives 10,
    // and GetHitRegion puts 10 in region 8. Regions 10 and 11 give -1, as does anything past the
    // table's 13 entries. A change of the numbering in GetHitRegion has to be repeated here.
    static const s32 s_aiLocations[] = {18, 20, 15, 17, 12, 13, 6, 7, 10, 4, -1, -1, 2};
    return uRegion < sizeof(s_aiLocations) / sizeof(s_aiLocations[0]) ? s_aiLocations[uRegion] : -1;
}

u32 Talmor_ClientEntity_Actor::GetHitLocationEffectHash(s32 iHitLocation)
{
    // The cast turns a negative location into a very large number, which is not soft, so -1 gets
    // the other effect. A missing blueprint or a missing value gives 0.
    const u32 uHitLocation = static_cast<u32>(iHitLocation);
    const Kelto_Blueprint* pxBlueprint = Kelto_Blueprint_System::GetBlueprint(HITLOCATION_BLUEPRINT_TYPE, HITLOCATION_BLUEPRINT);
    if (!pxBlueprint)
        return 0;
    return pxBlueprint->GetBlueprintValueHash(
        IsSoftHitLocation(uHitLocation) ? HITLOCATION_EFFECT_SOFT : HITLOCATION_EFFECT_OTHER, 0);
}

u32 Talmor_ClientEntity_Actor::GetHitLocationSoundHash(s32 iHitLocation)
{
    const u32 u = static_cast<u32>(iHitLocation);
    const Kelto_Blueprint* pxBlueprint = Kelto_Blueprint_System::GetBlueprint(HITLOCATION_BLUEPRINT_TYPE, HITLOCATION_BLUEPRINT);
    if (!pxBlueprint)
        return 0;
    // There are three sounds but only two effects, so location 7 plays the limb sound while its
    // effect is the other one. No limb number is also a soft one, so the order of the two tests
    // does not change the result.
    u32 uParameter = HITLOCATION_SOUND_OTHER;
    if (u == 6 || u == 7 || u == 12 || u == 13 || u == 23 || u == 24 || u == 27 || u == 28)
        uParameter = HITLOCATION_SOUND_LIMB;
    else if (IsSoftHitLocation(u))
        uParameter = HITLOCATION_SOUND_SOFT;
    return pxBlueprint->GetBlueprintValueHash(uParameter, 0);
}

// ---------------------------------------------------------------------------
// Queries

bool Talmor_ClientEntity_Actor::IsAlive() { return GetHealth() > 0.0f || m_fIncapacitationTimeLeft > 0.0f; }

bool Talmor_ClientEntity_Actor::IsDeadRemotePlayer()
{
    // IsAlive also counts an actor without health whose incapacitation time is still running, so a
    // remote player lying incapacitated is not yet dead here.
    return Talmor_Game_Core::IsMultiplayerGame() && !IsAlive() && IsPlayer() && !IsLocalPlayer();
}

f32 Talmor_ClientEntity_Actor::GetVisionTimer(u32 uPlayerGuid)
{
    // The default is also the value both timers start with, so a caller cannot tell a GUID that is
    // no player's from a timer that has not been set.
    switch (PlayerSlotOf(uPlayerGuid))
    {
    case 0: return m_xVisionTimer1.GetValue();
    case 1: return m_xVisionTimer2.GetValue();
    default: return NO_VISION_TIMER;
    }
}

bool Talmor_ClientEntity_Actor::IsAwareOfPlayer(u32 uPlayerGuid) const
{
    // Unlike GetVisionTimer, this asserts on a GUID that is no player's, so callers are expected
    // to pass a player.
    switch (PlayerSlotOf(uPlayerGuid))
    {
    case 0: return (m_uActorFlags & FLAG_AWARE_OF_PLAYER_1) != 0;
    case 1: return (m_uActorFlags & FLAG_AWARE_OF_PLAYER_2) != 0;
    default:
        KELTO_ASSERT(false, "IsAwareOfPlayer: guid provided is not a player guid");
        return false;
    }
}

void Talmor_ClientEntity_Actor::SetCarryingBody(bool bCarrying)
{
    // With bCarrying true the server's actor is given m_uCarriedBodyGuid, so that member has to be
    // set before the call. With false it is told of no body, whatever the member holds. The copy
    // is made only in a process that runs the server, and only if the server's actor is there.
    m_bIsCarryingBody = bCarrying;
    if (Talmor_Settings::IsServer())
        if (Talmor_ServerEntity_Actor* pxServer = Talmor_ServerEntity_Actor::FindByGUID(GetGuid()))
            pxServer->SetCarryingBodyGuid(bCarrying ? m_uCarriedBodyGuid : KELTO_GUID_UNREGISTERED);
}

void Talmor_ClientEntity_Actor::SetCarrierGuid(u32 uGuid)
{
    m_uCarrierGuid = uGuid;
    if (Talmor_Settings::IsServer())
        if (Talmor_ServerEntity_Actor* pxServer = Talmor_ServerEntity_Actor::FindByGUID(GetGuid()))
            pxServer->SetCarrierGuid(uGuid);
}

void Talmor_ClientEntity_Actor::StartCountdown() { m_fCountdown = COUNTDOWN_TIME; }

bool Talmor_ClientEntity_Actor::IsPlayingMove() const
{
    const Kelto_Movement_System* pxMovement = GetMovementSystem();
    return pxMovement && pxMovement->GetCurrentMove() != nullptr;
}

Talmor_Actor_InputHandler* Talmor_ClientEntity_Actor::GetInputHandler() const
{
    // The dedicated server has no local player, so there is none there.
    const Talmor_Player* pxPlayer = Talmor_Game_Core::GetPlayer();
    // The handler belongs to the player and not to the actor. It is answered only while the
    // player's own actor GUID is this one, so every caller has to expect null.
    if (!pxPlayer || pxPlayer->GetActorGuid() != GetGuid())
        return nullptr;
    return pxPlayer->GetInputHandler();
}

void Talmor_ClientEntity_Actor::ClearPlayerInfoGuid()
{
    // m_uLastPlayerInfoGuid is left alone, so the actor still knows whose it was last. An active
    // actor goes back on the update list, and the test keeps it from being added twice.
    m_uPlayerInfoGuid = KELTO_GUID_UNREGISTERED;
    if (IsActive() && !IsInUpdateList())
        AddToUpdatableList();
}

// ---------------------------------------------------------------------------
// Conversion into a player's actor

void Talmor_ClientEntity_Actor::MakeIntoPlayer(u32 uPlayerInfoGuid)
{
    // A repeated call for the same player ends here, so the body and the interpolator are not
    // rebuilt.
    if (uPlayerInfoGuid == m_uPlayerInfoGuid)
        return;

    const bool bLocal = Talmor_Game_Core::IsLocalPlayerGuid(GetGuid());
    // The placement is taken before the body can be replaced, so that the new body and the new
    // interpolator start where the actor stands. For the local player the orientation comes from
    // the interpolator, if there is one.
    const Kelto_Vector_3 xPosition = GetPosition();
    Kelto_Matrix_3x3 xOrientation = GetOrientation();
    if (bLocal && GetInterpolator())
        GetInterpolator()->GetOrientation(xOrientation);

    m_uActorFlags = (m_uActorFlags | FLAG_PLAYER) & ~FLAG_AI;
    m_uPlayerInfoGuid = uPlayerInfoGuid;
    m_uLastPlayerInfoGuid = uPlayerInfoGuid;

    // The inventory asks its owner whether it is the local player's (IsInventoryOwnerLocalPlayer), so it
    // follows this change by itself.

    const bool bHandedToServer = (m_uActorFlags & FLAG_PHYSICS_HANDED_TO_SERVER) != 0;
    // Where client and server share a process and the body has been handed over, keeping a client
    // handler would leave two owners for one actor. In all other cases, remote players included,
    // the player physics are set up.
    if (bLocal && bHandedToServer && Talmor_Settings::IsServer())
        DeletePhysicsObjectHandler(); // the server actor owns the body
    else
        SetUpPlayerPhysics(bLocal, xPosition, xOrientation);

    // Only an actor that already has an interpolator gets a new one. The local player's runs 4/90
    // s, about 44 ms, behind; its five entries span just those four steps if one is taken per
    // physics step. A remote player's uses velocities and three entries. ResetTo comes before
    // SetInterpolator, so it is filled before the actor uses it.
    if (GetInterpolator())
    {
        Kelto_PosAndOriInterpolator* pxInterpolator = new Kelto_PosAndOriInterpolator;
        pxInterpolator->SetOwnerGuid(GetGuid());
        if (bLocal)
        {
            pxInterpolator->SetTimeLagType(0);
            pxInterpolator->SetTimeOffset(LOCAL_PLAYER_LAG_TIME);
            pxInterpolator->SetNumEntries(5);
        }
        else
        {
            pxInterpolator->SetUseVelocities(true);
            pxInterpolator->SetNumEntries(3);
        }
        pxInterpolator->ResetTo(xPosition, xOrientation);
        SetInterpolator(pxInterpolator);
    }

    ApplyOwnBlueprint();

    // The body is put back at the placement taken on entry, now that the blueprint has been
    // applied. Having no body is reported unless it was handed to the server, where that is
    // expected.
    if (GetPhysicsObject())
    {
        GetPhysicsObject()->TeleportPosition(xPosition);
        GetPhysicsObject()->SetOrientation(xOrientation, false);
    }
    else if (!bHandedToServer)
    {
        KELTO_LIMITED_ASSERTF(GetNoBodyReportLimiter(), "Dynamic object not created when trying to make actor into a player.");
    }

    // Flags and GUID are set a second time, so they hold whatever ApplyOwnBlueprint did to them in
    // between.
    m_uActorFlags = (m_uActorFlags | FLAG_PLAYER) & ~FLAG_AI;
    m_uPlayerInfoGuid = uPlayerInfoGuid;

    // The handler takes the body's handle as it is now, so it comes after the physics set-up.
    EnsureMoveTestsHandler();
    // The dedicated server has no local player, so it never makes these.
    if (bLocal)
    {
        // The HUD handler is given the heart rate handler, so the heart rate is made first.
        // Handlers that exist already are kept when the actor passes to another player.
        if (!m_pxHeartRateHandler)
            m_pxHeartRateHandler = KELTO_NEW Talmor_Actor_HeartRate(GetGuid());
        if (!m_pxHUDHandler)
            m_pxHUDHandler = KELTO_NEW Talmor_Actor_HUDHandler(GetGuid(), m_pxHeartRateHandler);
        // The first listener's sound rays pass through the local player's own body.
        Kelto_Audio_System::SetListenerIgnoreGUID(GetGuid(), 0);
    }
}

// Makes the handler on the first call and returns at once on later ones. Handlers and frame
// services set from outside are used where they exist; otherwise the actor makes its own, which
// its destructor deletes. Both are told of the new handler, so stance changes and movement ask the
// same tests.
void Talmor_ClientEntity_Actor::EnsureMoveTestsHandler()
{
    if (m_pxMoveTestsHandler)
        return;
    m_pxMoveTestsHandler = KELTO_NEW Talmor_Actor_MoveTestsHandler(this);
    // The actor asks its move tests through its handlers and frame services: without any, its own answer.
    if (!m_pxHandlers)
        m_pxHandlers = m_pxOwnHandlers = KELTO_NEW Talmor_ClientActor_Handlers;
    if (!m_pxOwnFrameServices)
        m_pxOwnFrameServices = KELTO_NEW Talmor_ClientActor_FrameServices;
    if (!m_pxFrameServices)
        m_pxFrameServices = m_pxOwnFrameServices;
    m_pxHandlers->SetMoveTestsHandler(m_pxMoveTestsHandler);
    m_pxFrameServices->SetMoveTestsHandler(m_pxMoveTestsHandler);
}

void Talmor_ClientEntity_Actor::SetUpPlayerPhysics(bool bLocal, const Kelto_Vector_3& xPosition,
                                                   const Kelto_Matrix_3x3& xOrientation)
{
    Talmor_ClientActor_PhysicsServices* pxServices = S().pxPhysics;
    // Having no physics services ends in the same way as having no default proxy: the method
    // returns before anything has changed, and whatever body the actor had stays.
    Kelto_CollisionObject* pxProxyData = pxServices ? pxServices->GetDefaultCollisionProxy(GetGuid()) : nullptr;
    if (!pxProxyData)
    {
        KELTO_LIMITED_ASSERTF(GetNoProxyReportLimiter(), "No default collision object for actor, physics won't be set up");
        return;
    }
    // The constructor's 0x104 becomes 0x904. Or-ing the bit in makes it harmless to come here
    // twice.
    m_uPolygonFlagsToIgnore = static_cast<u16>(m_uPolygonFlagsToIgnore | 0x800);
    const s32 iProxyKind = pxServices->GetProxyKind(GetClassification(), true);
    const u32 uMode = bLocal ? Talmor_ClientActor_PhysicsHandler::MODE_LOCAL_CONTROL
                             : Talmor_ClientActor_PhysicsHandler::MODE_EXTERNAL_CONTROL;
    // A body is only ever taken from the handler, so a body that is present means a handler that
    // is present, and SetupPhysics is called on it without a test. A handler that gave no body is
    // deleted below and made anew.
    const bool bExisting = GetPhysicsObject() != nullptr;
    if (bExisting)
        m_pxPhysicsObjectHandler->SetupPhysics(uMode, pxProxyData, iProxyKind, m_uPolygonFlagsToIgnore);
    else
    {
        DeletePhysicsObjectHandler();
        m_pxPhysicsObjectHandler =
            pxServices->CreateHandler(GetGuid(), uMode, pxProxyData, iProxyKind, m_uPolygonFlagsToIgnore);
        SetPhysicsObject(m_pxPhysicsObjectHandler ? m_pxPhysicsObjectHandler->GetPhysicsObject() : nullptr);
    }
    Kelto_Physics_Object* pxBody = GetPhysicsObject();
    if (!pxBody)
        return;

    if (bLocal)
    {
        // A reused body still has its old flags; a new one was given them by CreateHandler.
        if (bExisting)
            pxBody->SetPolygonFlagsToIgnore(m_uPolygonFlagsToIgnore);
        pxBody->SetGravityScale(2.0f);
        pxBody->SetActorMoveObstacle(true);
        pxBody->SetActorMoveTestsBodies(true);
        pxBody->TeleportPosition(xPosition);
        pxBody->SetOrientation(xOrientation, false);
        m_pxPhysicsObjectHandler->SetOrientation(xOrientation);
        pxBody->SetReportEnvironmentCollisions(true);
        pxBody->SetCollisionCategory(2);
        // -25 is 0xFFFFFFE7: bits 3 and 4 are left out, where the constructor's -9 leaves out bit
        // 3 alone.
        pxBody->SetCollideWithMask(static_cast<u32>(-25));
        if (bExisting)
            pxBody->SetInverseMass(0.0125f);
        // uMode chose local control above. For a body that the server moves, the handler is
        // switched back to external control as the last step.
        if (m_uActorFlags & FLAG_PHYSICS_HANDED_TO_SERVER)
            m_pxPhysicsObjectHandler->EnableExternalControlPhysics(0);
        return;
    }
    // A remote player's existing body keeps the gravity scale, move flags and mass it was given
    // when it was made, so only the polygon flags, category and mask are set. A new body needs the
    // whole set, which follows below.
    if (bExisting)
    {
        pxBody->SetPolygonFlagsToIgnore(m_uPolygonFlagsToIgnore);
        pxBody->SetCollisionCategory(2);
        pxBody->SetCollideWithMask(static_cast<u32>(-25));
        return;
    }
    pxBody->SetGravityScale(2.0f);
    pxBody->SetActorMoveObstacle(true);
    pxBody->SetActorMoveTestsBodies(true);
    pxBody->SetCollisionCategory(2);
    pxBody->SetCollideWithMask(static_cast<u32>(-25));
    pxBody->SetInverseMass(0.0125f);
}

// ---------------------------------------------------------------------------
// Aim

namespace
{
const f32 TWO_PI = 2.0f * PI;
const f32 DEG_TO_RAD = 0.017453292f;
// The fastest the body turns toward the aim: 360 degrees per second.
const f32 MAX_BODY_TURN_SPEED = TWO_PI;
// How much of the animation's root turn the body takes while the rig plays its turn animation.
const f32 TURN_ANIMATION_SCALE = 1.0f;

// Axes are the orientation's columns here: 0 right, 1 up, 2 forward.
Kelto_Vector_3 ForwardOf(const Kelto_Matrix_3x3& xM) { return xM.GetColumn2(); }

// The yaw-only frame with the given heading: its forward axis is (sin h, 0, cos h).
Kelto_Matrix_3x3 YawFrame(f32 fHeading)
{
    // For a heading of 90 degrees s is 1 and c is 0: the forward column is (1, 0, 0) and the right
    // column (0, 0, -1). A heading of 0 gives the identity.
    const f32 s = Kelto_Maths::Sin(fHeading);
    const f32 c = Kelto_Maths::Cos(fHeading);
    return Kelto_Matrix_3x3(c, 0.0f, s, 0.0f, 1.0f, 0.0f, -s, 0.0f, c);
}

f32 HeadingOf(const Kelto_Matrix_3x3& xM)
{
    // A forward axis that points straight up or down has no heading, and 0 is answered for it.
    const Kelto_Vector_3 xForward = ForwardOf(xM);
    if (xForward.x == 0.0f && xForward.z == 0.0f)
        return 0.0f;
    return Kelto_Maths::ATan2(xForward.x, xForward.z);
}

// Into the frame's local coordinates (Mᵀ·v) and back out (M·v).
Kelto_Vector_3 ToLocal(const Kelto_Matrix_3x3& xM, const Kelto_Vector_3& v) { return xM * v; }
Kelto_Vector_3 ToWorld(const Kelto_Matrix_3x3& xM, const Kelto_Vector_3& v) { return v * xM; }

// Yaw (phi) and pitch (theta) of a unit local vector; the engine's Y axis points down.
void ToAngles(const Kelto_Vector_3& v, f32& rfPhi, f32& rfTheta)
{
    // Straight up is (0, -1, 0), which gives a theta of +90 degrees, so a positive pitch looks up.
    // The clamp is there for rounding: a unit vector whose y comes out as -1.0000001 would
    // otherwise make ASin return NaN.
    rfPhi = Kelto_Maths::ATan2(v.x, v.z);
    const f32 fSinTheta = -v.y;
    rfTheta = Kelto_Maths::ASin(fSinTheta > 1.0f ? 1.0f : (fSinTheta < -1.0f ? -1.0f : fSinTheta));
}

Kelto_Vector_3 FromAngles(f32 fPhi, f32 fTheta)
{
    // The inverse of ToAngles: a phi of 0 and a theta of 30 degrees give (0, -0.5, 0.866), and
    // ToAngles turns that back into the same angles.
    const f32 fCosTheta = Kelto_Maths::Cos(fTheta);
    return Kelto_Vector_3(fCosTheta * Kelto_Maths::Sin(fPhi), -Kelto_Maths::Sin(fTheta),
                          fCosTheta * Kelto_Maths::Cos(fPhi));
}

// Into [-pi, pi).
f32 WrapAngle(f32 fAngle)
{
    // fmod keeps the sign of its input and leaves a value between -2 pi and 2 pi, so one
    // correction is enough: 350 degrees becomes -10, -190 becomes 170, and 180 becomes -180.
    f32 f = std::fmod(fAngle, TWO_PI);
    if (f < -PI)
        f += TWO_PI;
    else if (f >= PI)
        f -= TWO_PI;
    return f;
}

// A NaN difference stays NaN, so a bad angle shows instead of being clamped into a number.
f32 ClampStep(f32 fDelta, f32 fMaxStep)
{
    if (fDelta > fMaxStep)
        return fMaxStep;
    if (fDelta < -fMaxStep)
        return -fMaxStep;
    return fDelta;
}

Kelto_Vector_3 Normalised(Kelto_Vector_3 v)
{
    v.Normalise();
    return v;
}

} // namespace

// The check holds a return, so it ends the method that uses it and fits only methods that return
// nothing. The assert reports a bad requester; the test after it keeps the array access in bounds
// where asserts are compiled out.
#define TALMOR_CHECK_AIM_REQUESTER(eReq)                                                            \
    do                                                                                              \
    {                                                                                               \
        KELTO_ASSERT(eReq < NUM_AIMDIRREQ, "Invalid aim direction requester");                      \
        if (eReq >= NUM_AIMDIRREQ)                                                                  \
            return;                                                                                 \
    } while (0)

void Talmor_ClientEntity_Actor::SetAimDirectionRequest(u32 eReq, s32 iMode)
{
    TALMOR_CHECK_AIM_REQUESTER(eReq);
    // The rig keeps its own aim while following the body; written back at once, the aim leaves follow-body mode
    // where it is instead of blending from an older one.
    if (IsAI() && GetActiveAimDirectionMode() == AIMDIRMODE_FOLLOW_BODY && iMode != AIMDIRMODE_FOLLOW_BODY &&
        HasBodyRig())
    {
        Kelto_Vector_3 xRigAim(0.0f, 0.0f, 0.0f);
        m_pxFrameServices->GetRigAimDirection(xRigAim);
        m_pxFrameServices->SetRigAimDirectionAtOnce(xRigAim);
    }
    // Only the mode changes. Direction, limits and turn rate stay as earlier calls left them, so
    // they can be set before the mode or after it, and going to NONE does not reset them.
    m_axAimRequesters[eReq].m_iMode = iMode;
}

void Talmor_ClientEntity_Actor::SetAimRequestDirection(u32 eReq, const Kelto_AVector3& xDirection)
{
    TALMOR_CHECK_AIM_REQUESTER(eReq);
    m_axAimRequesters[eReq].m_xDirection = Kelto_Vector_3(xDirection.x, xDirection.y, xDirection.z);
}

void Talmor_ClientEntity_Actor::SetAimLimit(u32 eReq, u32 eLimit, f32 fValue)
{
    TALMOR_CHECK_AIM_REQUESTER(eReq);
    KELTO_ASSERT(eLimit < NUM_AIM_LIMITS, "Invalid aim limit direction");
    if (eLimit >= NUM_AIM_LIMITS)
        return;
    // AIM_DIRECTION_ALL passes the range check but has no slot of its own; it writes the value to
    // every limit of the requester.
    if (eLimit == AIM_DIRECTION_ALL)
    {
        for (f32& rfLimit : m_axAimRequesters[eReq].m_afLimits)
            rfLimit = fValue;
        return;
    }
    m_axAimRequesters[eReq].m_afLimits[eLimit] = fValue;
}

void Talmor_ClientEntity_Actor::SetAimRate(u32 eReq, f32 fRate)
{
    TALMOR_CHECK_AIM_REQUESTER(eReq);
    m_axAimRequesters[eReq].m_fTurnRate = fRate;
}

#undef TALMOR_CHECK_AIM_REQUESTER

s32 Talmor_ClientEntity_Actor::GetActiveAimDirectionMode() const
{
    // The order in the array is the priority: a later requester counts only while all before it
    // are at NONE. Direction, limits and rate are found by the same walk, so they all come from
    // the requester whose mode is active.
    for (const AimRequester& rxRequester : m_axAimRequesters)
        if (rxRequester.m_iMode != AIMDIRMODE_NONE)
            return rxRequester.m_iMode;
    return AIMDIRMODE_NONE;
}

Kelto_AVector3& Talmor_ClientEntity_Actor::GetAimRequestDirection(Kelto_AVector3& rxDirection)
{
    for (const AimRequester& rxRequester : m_axAimRequesters)
    {
        if (rxRequester.m_iMode == AIMDIRMODE_NONE)
            continue;
        // The distance is given squared, so 1e-6 means a direction shorter than 0.001. That is how
        // a requester that never set a direction looks, and it gets the body's forward axis
        // instead of a vector that cannot be normalised. Without any request the present aim is
        // returned.
        if (rxRequester.m_xDirection.IsWithinDistanceSquared(Kelto_Vector_3(0.0f, 0.0f, 0.0f), 1e-6f))
            rxDirection = ForwardOf(GetBodyOrientation());
        else
            rxDirection = rxRequester.m_xDirection;
        return rxDirection;
    }
    GetAimDirection(rxDirection);
    return rxDirection;
}

f32 Talmor_ClientEntity_Actor::GetAimLimit(u32 eLimit) const
{
    // AIM_DIRECTION_ALL can be set but not read, since the single limits may differ. In builds
    // without asserts it gives pi.
    KELTO_ASSERT(eLimit < AIM_DIRECTION_ALL, "Invalid aim limit direction requested");
    if (eLimit >= AIM_DIRECTION_ALL)
        return PI;
    for (const AimRequester& rxRequester : m_axAimRequesters)
        if (rxRequester.m_iMode != AIMDIRMODE_NONE)
            return rxRequester.m_afLimits[eLimit];
    return PI;
}

f32 Talmor_ClientEntity_Actor::GetAimRate() const
{
    for (const AimRequester& rxRequester : m_axAimRequesters)
        if (rxRequester.m_iMode != AIMDIRMODE_NONE)
            return rxRequester.m_fTurnRate;
    return TWO_PI;
}

// True also means that m_pxFrameServices is not null: the methods that talk to the rig test this
// and then use the pointer directly.
bool Talmor_ClientEntity_Actor::HasBodyRig() const { return m_pxFrameServices && m_pxFrameServices->HasBodyRig(); }

void Talmor_ClientEntity_Actor::GetAimDirection(Kelto_AVector3& rxDirection)
{
    // The aim is kept in one place at a time. With a rig both this method and SetAimDirection go
    // to the rig; without one they share m_xFallbackAimDirection, which is no longer read or
    // written once a rig is there.
    if (HasBodyRig())
    {
        Kelto_Vector_3 xRigAim(0.0f, 0.0f, 0.0f);
        m_pxFrameServices->GetRigAimDirection(xRigAim);
        rxDirection = xRigAim;
        return;
    }
    rxDirection = m_xFallbackAimDirection;
}

void Talmor_ClientEntity_Actor::SetAimDirection(const Kelto_AVector3& xDirection, f32 fBlendTime)
{
    const Kelto_Vector_3 xAim(xDirection.x, xDirection.y, xDirection.z);
    if (HasBodyRig())
    {
        // The rig refuses a NaN direction; such an aim is not passed on.
        if (xAim.x == xAim.x && xAim.y == xAim.y && xAim.z == xAim.z)
            m_pxFrameServices->SetRigAimDirection(xAim, fBlendTime);
        return;
    }
    m_xFallbackAimDirection = xAim;
}

void Talmor_ClientEntity_Actor::GetViewDirection(Kelto_Vector_3& rxDirection)
{
    // Only the local player's actor has a camera, whose view direction would answer here; the server's never do.
    Kelto_AVector3 xAim;
    GetAimDirection(xAim);
    rxDirection = Kelto_Vector_3(xAim.x, xAim.y, xAim.z);
}

void Talmor_ClientEntity_Actor::SetViewDirection(const Kelto_Vector_3& xDirection, f32 fBlendTime)
{
    // Only the local player's actor has a camera, which would take the view direction instead.
    SetAimDirection(Kelto_AVector3(xDirection), fBlendTime);
}

void Talmor_ClientEntity_Actor::GetFlatViewDirection(Kelto_AVector3& rxDirection)
{
    // Dropping y and normalising again keeps just the compass direction: (0.6, -0.8, 0) becomes
    // (1, 0, 0). CalculateDesiredOrientation uses it to find the yaw the body has to make up.
    Kelto_Vector_3 xView;
    GetViewDirection(xView);
    xView.y = 0.0f;
    xView.Normalise();
    rxDirection = xView;
}

const Kelto_Matrix_3x3& Talmor_ClientEntity_Actor::GetBodyOrientation()
{
    // The physics body is asked first; the entity's own orientation answers for an actor without
    // one. The result is a reference, so a caller that needs the value after a turn has to copy
    // it.
    if (Kelto_Physics_Object* pxBody = GetPhysicsObject())
        return pxBody->GetOrientation();
    return GetOrientation();
}

// Steps the aim toward the target in the body's frame, yaw and pitch each by fMaxStep at most.
// With a step of 6 degrees, an aim at yaw 0 and pitch 0 and a target at yaw 20 and pitch -4 end at
// yaw 6 and pitch -4. The yaw difference is wrapped, so 170 to -170 turns 20 degrees and not 340.
// If an angle comes out as NaN the result is false and rxAim is unchanged.
bool Talmor_ClientEntity_Actor::TurnAimToward(const Kelto_Matrix_3x3& xBody, const Kelto_Vector_3& xTarget,
                                              f32 fMaxStep, Kelto_Vector_3& rxAim) const
{
    f32 fTargetPhi, fTargetTheta, fCurPhi, fCurTheta;
    ToAngles(Normalised(ToLocal(xBody, xTarget)), fTargetPhi, fTargetTheta);
    ToAngles(Normalised(ToLocal(xBody, rxAim)), fCurPhi, fCurTheta);
    fCurTheta += ClampStep(fTargetTheta - fCurTheta, fMaxStep);
    fCurPhi += ClampStep(WrapAngle(fTargetPhi - fCurPhi), fMaxStep);
    KELTO_ASSERT(fCurTheta == fCurTheta, "Bad Theta");
    KELTO_ASSERT(fCurPhi == fCurPhi, "Bad Phi");
    if (fCurTheta != fCurTheta || fCurPhi != fCurPhi)
        return false;
    rxAim = ToWorld(xBody, FromAngles(fCurPhi, fCurTheta));
    return true;
}

Talmor_ClientActor_Turret* Talmor_ClientEntity_Actor::FindMountedTurret() const
{
    if (m_uMountedTurretGuid == KELTO_GUID_UNREGISTERED || !S().pfnTurretLookup)
        return nullptr;
    return S().pfnTurretLookup(m_uMountedTurretGuid);
}

void Talmor_ClientEntity_Actor::UpdateAimDirection()
{
    // Works out this frame's aim from the active mode. The modes measure in an upright frame that
    // has only a heading, so a tilted body does not tip the aim. An actor mounted on a turret uses
    // the turret's heading, and falls back to its own if the turret is not found.
    f32 fHeading = HeadingOf(GetBodyOrientation());
    if (Talmor_ClientActor_Turret* pxTurret = FindMountedTurret())
        fHeading = pxTurret->GetHeading();
    const Kelto_Matrix_3x3 xBody = YawFrame(fHeading);

    Kelto_AVector3 xAimAligned;
    GetAimDirection(xAimAligned);
    Kelto_Vector_3 xAim(xAimAligned.x, xAimAligned.y, xAimAligned.z);
    // An aim never set yet starts along the body.
    if (xAim.MagnitudeSquared() == 0.0f)
        xAim = ForwardOf(xBody);
    // The furthest the aim may turn this frame, in radians: 2 pi per second at 1/60 s is 6
    // degrees. The modes NONE and LIMITED make no use of it.
    const f32 fMaxStep = Kelto_Timers::GetGameFrameTime() * GetAimRate();

    switch (GetActiveAimDirectionMode())
    {
    case AIMDIRMODE_NONE:
        // An aim that was never set has been replaced by the body's forward axis above, and
        // writing it back below stores that start value.
        m_bFollowedBodyLastFrame = false;
        // Only an actor with a camera (the local player's) is steered toward its view; none has one here.
        SetAimDirection(Kelto_AVector3(xAim), -1.0f);
        break;

    case AIMDIRMODE_FOLLOW_BODY:
    {
        const Kelto_Vector_3 xForward = ForwardOf(xBody);
        // m_xPrevBodyForward is up to date only if this mode also ran last frame. All other modes
        // clear the flag, so the first frame of following starts from the aim as it is and does
        // not carry it along by an old turn.
        if (m_bFollowedBodyLastFrame)
        {
            // Carry the aim along with the body's turn since the last frame.
            Kelto_Quat xCarry;
            xCarry.RotationFromAToB(m_xPrevBodyForward, xForward);
            xAim = xCarry.RotateVector(xAim);
        }
        m_xPrevBodyForward = xForward;
        m_bFollowedBodyLastFrame = true;
        // What still separates the aim from the body's forward axis is closed by fMaxStep at most:
        // 20 degrees with a step of 6 leaves 14. Because the body's own turn was carried over
        // first, a body that turns faster than the aim rate does not leave the aim behind.
        Kelto_Quat xPull;
        xPull.RotationFromAToB(Normalised(xAim), xForward);
        Kelto_Vector_3 xAxis;
        const f32 fAngle = Kelto_Maths::ClampToRange(xPull.ToRotation(xAxis), -fMaxStep, fMaxStep);
        Kelto_Quat xStep;
        xStep.FromAxisAngle(fAngle, xAxis);
        xAim = Normalised(xStep.RotateVector(xAim));
        SetAimDirection(Kelto_AVector3(xAim), -1.0f);
        break;
    }

    case AIMDIRMODE_TURN_TO_DIRECTION:
    {
        m_bFollowedBodyLastFrame = false;
        Kelto_AVector3 xRequested;
        GetAimRequestDirection(xRequested);
        Kelto_Vector_3 xTurned = xAim;
        // A false result means an angle was NaN, and the aim then keeps its last value.
        if (TurnAimToward(xBody, Kelto_Vector_3(xRequested.x, xRequested.y, xRequested.z), fMaxStep, xTurned))
            xAim = xTurned;
        SetAimDirection(Kelto_AVector3(Normalised(xAim)), -1.0f);
        break;
    }

    case AIMDIRMODE_LIMITED:
    {
        m_bFollowedBodyLastFrame = false;
        // Only an actor with a camera (the local player's) is steered toward its view; none has one here.
        Kelto_AVector3 xRequested;
        GetAimRequestDirection(xRequested);
        // Takes the present aim as an offset from the requested direction, cuts the offset's
        // angles to the limits and applies what is left to the requested direction. With limits of
        // 45 degrees up and down, an x offset of 60 becomes 45 and one of 30 is kept. The cut
        // takes effect in one frame.
        const Kelto_Vector_3 xP = Normalised(ToLocal(xBody, xAim));
        const Kelto_Vector_3 xQ = Normalised(ToLocal(xBody, Kelto_Vector_3(xRequested.x, xRequested.y, xRequested.z)));
        Kelto_Quat xOffset;
        xOffset.RotationFromAToB(xQ, xP);
        Kelto_Euler_3 xEuler;
        xOffset.ToEuler(xEuler);
        xEuler.x = Kelto_Maths::ClampToRange(xEuler.x, -GetAimLimit(AIM_DIRECTION_DOWN), GetAimLimit(AIM_DIRECTION_UP));
        xEuler.y = Kelto_Maths::ClampToRange(xEuler.y, -GetAimLimit(AIM_DIRECTION_LEFT), GetAimLimit(AIM_DIRECTION_RIGHT));
        xOffset.FromEuler(xEuler);
        SetAimDirection(Kelto_AVector3(Normalised(ToWorld(xBody, xOffset.RotateVector(xQ)))), -1.0f);
        break;
    }

    default:
        m_bFollowedBodyLastFrame = false;
        break;
    }
}

Kelto_Quat& Talmor_ClientEntity_Actor::CalculateDesiredOrientation(Kelto_Quat& rxOrientation)
{
    Kelto_Physics_Object* pxBody = m_pxPhysicsObjectHandler ? m_pxPhysicsObjectHandler->GetPhysicsObject() : nullptr;
    if (!pxBody)
    {
        KELTO_ASSERT(false, "NULL Pointers, returning Identity.");
        rxOrientation.SetIdentity();
        return rxOrientation;
    }
    // Builds the orientation in steps, each on the result of the one before: the animation's own
    // turn, the turn toward the view, squaring up the axes, and a last turn for what the rig
    // cannot twist. The result is only returned, not applied to the body.
    Kelto_Matrix_3x3 xM = pxBody->GetOrientation();
    const f32 fFrameTime = Kelto_Timers::GetGameFrameTime();

    // The animation's own turn this frame, given as a rate about an axis.
    Kelto_Vector_3 xRootAxis(0.0f, 1.0f, 0.0f);
    f32 fRootAngle = 0.0f;
    if (m_pxAnimHandler && m_pxAnimHandler->GetRootRotation(xRootAxis, fRootAngle))
    {
        if (HasBodyRig() && m_pxFrameServices->IsRigPlayingTurnAnimation())
            fRootAngle *= TURN_ANIMATION_SCALE;
        // The rate becomes this frame's angle: 90 degrees per second at 1/60 s is 1.5 degrees. The
        // test below skips a turn of nothing and an axis without length, which could not be
        // normalised.
        fRootAngle *= fFrameTime;
        if (Kelto_Maths::Abs(fRootAngle) > 0.0f && xRootAxis.MagnitudeSquared() > 0.0f)
        {
            Kelto_Quat xRoot;
            xRoot.FromAxisAngle(fRootAngle, Normalised(xRootAxis));
            xM.SetColumns(xRoot.RotateVector(xM.GetColumn0()), xRoot.RotateVector(xM.GetColumn1()),
                          xRoot.RotateVector(xM.GetColumn2()));
        }
    }

    // An actor standing still keeps its heading and lets the aim move alone. It turns while
    // moving, while a stance change is played and it is prone, or when its current item idles and
    // allows turning. The item is asked only if the first test fails.
    bool bTurnToAim = m_iMoveSpeed > 0 || (IsPlayingStanceChangeMove() && IsProne());
    if (!bTurnToAim)
        if (Talmor_Inventory_Item* pxItem = GetCurrentItem())
            bTurnToAim = pxItem->IsIdling(false) && pxItem->AllowsTurnWhileUsing();
    if (bTurnToAim)
    {
        const Kelto_Matrix_3x3 xHeading = YawFrame(HeadingOf(xM));
        Kelto_AVector3 xFlat;
        GetFlatViewDirection(xFlat);
        f32 fYaw, fPitch;
        ToAngles(ToLocal(xHeading, Kelto_Vector_3(xFlat.x, xFlat.y, xFlat.z)), fYaw, fPitch);
        // The yaw is made up in one frame if the speed limit allows it. At 1/60 s a yaw of 3
        // degrees asks for 180 degrees per second and is taken whole; a yaw of 90 asks for 5400,
        // is cut to 360, and turns the body by 6 degrees. The floor of 0.001 prevents a division
        // by zero, and a frame time of 0 then gives no turn.
        const f32 fTurnSpeed = Kelto_Maths::ClampToRange(fYaw / Kelto_Maths::Max(0.001f, fFrameTime),
                                                         -MAX_BODY_TURN_SPEED, MAX_BODY_TURN_SPEED);
        xM = YawFrame(fTurnSpeed * fFrameTime) * xM;
    }

    // Re-orthonormalise about the up axis.
    Kelto_Vector_3 xUp = Normalised(xM.GetColumn1());
    // The part of forward that lies along up is taken out, and the right axis is the cross product
    // of the two, so the three are at right angles again after the rotations above. Up keeps its
    // direction and forward gives way.
    Kelto_Vector_3 xForward = xM.GetColumn2();
    xForward = Normalised(xForward - xUp * xUp.Dot(xForward));
    xM.SetColumns(xUp ^ xForward, xUp, xForward);

    // The rig twists the upper body only so far: beyond that the body turns just enough to keep the aim in reach.
    if (HasBodyRig())
    {
        Kelto_AVector3 xAimAligned;
        GetAimDirection(xAimAligned);
        const Kelto_Vector_3 xAim(xAimAligned.x, xAimAligned.y, xAimAligned.z);
        if (xAim.MagnitudeSquared() > 0.0f)
        {
            f32 fTwist, fPitch;
            ToAngles(Normalised(ToLocal(YawFrame(HeadingOf(xM)), xAim)), fTwist, fPitch);
            // With 90 degrees allowed, an aim 120 degrees to one side turns the body by the 30
            // that are left over, and -120 turns it by -30. This turn is taken whole in the frame,
            // without the speed limit above. fTwist cannot exceed pi, so capping the allowance
            // there changes no result.
            const f32 fAllowed = Kelto_Maths::Min(m_pxFrameServices->GetRigMaxTwist(), PI);
            const f32 fExcess = Kelto_Maths::Abs(fTwist) - fAllowed;
            if (fExcess > 0.0f)
                xM = YawFrame(fTwist > 0.0f ? fExcess : -fExcess) * xM;
        }
    }

    rxOrientation.FromMatrix(xM);
    return rxOrientation;
}

// ---------------------------------------------------------------------------
// Movement state and the current move

namespace
{
// Action triggers of the level that the local player's movement state fires.
const u32 ACTION_MOVEMENT_STATE_NONE = 237663695;
const u32 ACTION_MOVEMENT_STATE_SOME = 1834197335;

const u32 MOVE_STEALTH_KILLED = 0x64B71AEE;
const u32 MOVE_STEALTH_KILL = 0xB074560F;
const u32 MOVE_RESUSCITATION_START = 0x514A0B6F;
// The start payload of the actor's moves.
const u32 MOVE_START_SIZE = 60;
const u32 aVEHICLE_DEATH_MOVES[] = {0xE725185A, 603888430, 543609696, 0xDEE2EF1F};

const u32 PERMISSION_IDLE_ANIMATION = 1u << 10;

// Vocal types of the actor's breathing.
const u32 VOCAL_BREATHING_START = 12;
const u32 VOCAL_BREATHING_STOP = 13;
} // namespace

Talmor_Movement_System* Talmor_ClientEntity_Actor::GetTalmorMovementSystem() const
{
    return Kelto_ExactCast<Talmor_Movement_System>(GetMovementSystem());
}

u32 Talmor_ClientEntity_Actor::GetCurrentMoveHash() const
{
    const Kelto_Movement_System* pxSystem = GetMovementSystem();
    const Kelto_Move* pxMove = pxSystem ? pxSystem->GetCurrentMove() : nullptr;
    return pxMove ? pxMove->GetHash() : 0;
}

bool Talmor_ClientEntity_Actor::IsPlayingMoveOfKind(u32 uKind) const
{
    const Talmor_Movement_System* pxSystem = GetTalmorMovementSystem();
    const Talmor_Move_GameOperations* pxMove = pxSystem ? pxSystem->GetCurrentGameMove() : nullptr;
    return pxMove && pxMove->GetMoveKind() == uKind;
}

bool Talmor_ClientEntity_Actor::IsPlayingStanceChangeMove() const
{
    // These are the transition kinds that aSTANCES names for prone, standing and crouching. Its
    // fourth kind, 18 for incapacitated, does not count as a stance change here.
    return IsPlayingMoveOfKind(8) || IsPlayingMoveOfKind(9) || IsPlayingMoveOfKind(10);
}

bool Talmor_ClientEntity_Actor::IsAllowedByMove(u32 uBits) const
{
    // An actor without a move may do anything. A move has to grant all the bits asked for, not
    // just one of them, and a current move that the game's own system cannot name grants nothing.
    if (!IsPlayingMove())
        return true;
    const Talmor_Movement_System* pxSystem = GetTalmorMovementSystem();
    const Talmor_Move_GameOperations* pxMove = pxSystem ? pxSystem->GetCurrentGameMove() : nullptr;
    return pxMove && (pxMove->GetPermissions() & uBits) == uBits;
}

bool Talmor_ClientEntity_Actor::IsPlayingStealthKilledMove() const { return GetCurrentMoveHash() == MOVE_STEALTH_KILLED; }

bool Talmor_ClientEntity_Actor::IsPlayingStealthKillMove() const { return GetCurrentMoveHash() == MOVE_STEALTH_KILL; }

bool Talmor_ClientEntity_Actor::IsPlayingVehicleDeathMove()
{
    // A ragdoll no longer follows its animation, so it answers false even if one of these moves is
    // still current.
    if (IsRagdoll())
        return false;
    if (m_pxHandlers && m_pxHandlers->IsVehicleDeathAnimationPlaying())
        return true;
    const u32 uHash = GetCurrentMoveHash();
    for (u32 uDeath : aVEHICLE_DEATH_MOVES)
        if (uHash != 0 && uHash == uDeath)
            return true;
    return false;
}

u32 Talmor_ClientEntity_Actor::GetMovementState(bool bOwnOnly)
{
    // A move may impose a movement state for as long as it plays, with 0 meaning that it imposes
    // none. With IN_COVER stored and a move that imposes EMERGE_1 the answer is EMERGE_1, and
    // IN_COVER again once the move has gone. bOwnOnly asks past the move.
    if (bOwnOnly)
        return m_eMovementState;
    const Talmor_Movement_System* pxSystem = GetTalmorMovementSystem();
    const Talmor_Move_GameOperations* pxMove = pxSystem ? pxSystem->GetCurrentGameMove() : nullptr;
    const u32 uImposed = pxMove ? pxMove->GetMovementState() : 0;
    return uImposed != 0 ? uImposed : m_eMovementState;
}

void Talmor_ClientEntity_Actor::SetMovementState(u32 uState)
{
    if (uState == m_eMovementState)
        return;
    if (IsLocalPlayer())
    {
        // The triggers fire on the way into NONE and on the way out of it. A change between two
        // other states, such as from cover to emerging, fires nothing.
        if (uState == TALMOR_MOVEMENTSTATE_NONE)
            Kelto_ServerEntity_ActionTrigger::TriggerAction(ACTION_MOVEMENT_STATE_NONE);
        else if (m_eMovementState == TALMOR_MOVEMENTSTATE_NONE)
            Kelto_ServerEntity_ActionTrigger::TriggerAction(ACTION_MOVEMENT_STATE_SOME);
    }
    // Read before m_eMovementState is overwritten at the end, because the cover cases need to know
    // which state is being left.
    const bool bWasEmerging = m_eMovementState == TALMOR_MOVEMENTSTATE_EMERGE_1 ||
                              m_eMovementState == TALMOR_MOVEMENTSTATE_EMERGE_2 ||
                              m_eMovementState == TALMOR_MOVEMENTSTATE_EMERGE_3;
    switch (uState)
    {
    case TALMOR_MOVEMENTSTATE_NONE:
    case TALMOR_MOVEMENTSTATE_EMERGE_1:
    case TALMOR_MOVEMENTSTATE_EMERGE_2:
    case TALMOR_MOVEMENTSTATE_EMERGE_3:
        SetAimDirectionRequest(AIMDIRREQ_ACTOR, AIMDIRMODE_NONE);
        break;
    case TALMOR_MOVEMENTSTATE_COVER_1:
    case TALMOR_MOVEMENTSTATE_COVER_2:
        // Emerging released the actor's aim request, so coming back from it into cover has to make
        // the request again. An actor that enters these states from anywhere else keeps the
        // request it has.
        if (bWasEmerging)
            SetAimDirectionRequest(AIMDIRREQ_ACTOR, AIMDIRMODE_FOLLOW_BODY);
        break;
    case TALMOR_MOVEMENTSTATE_IN_COVER:
        // Cover is taken crouching, and the transition is skipped so that the stance holds at
        // once. ChangeStance calls back into this method only for the incapacitated stance, so the
        // two do not run in a circle.
        if (!IsCrouching())
            ChangeStance(TALMOR_ACTORSTANCE_CROUCHING, true);
        SetAimDirectionRequest(AIMDIRREQ_ACTOR, AIMDIRMODE_FOLLOW_BODY);
        break;
    default:
        break;
    }
    m_eMovementState = uState;
}

bool Talmor_ClientEntity_Actor::GetMoveDesiredVelocity(Kelto_Vector_3& rxVelocity, s32& riMoving)
{
    if (GetMovementState(false) == TALMOR_MOVEMENTSTATE_EMERGE_1 && m_pxHandlers && m_pxHandlers->HasMoveTests() &&
        !IsPlayingMove())
    {
        // While the actor emerges without a move, the velocity is the one the move tests hold.
        // xStored starts at zero, so if they have none to give the actor is reported as not
        // moving.
        Kelto_Vector_3 xStored(0.0f, 0.0f, 0.0f);
        m_pxHandlers->GetMoveTestsVelocity(xStored);
        rxVelocity = xStored;
        riMoving = xStored.MagnitudeSquared() != 0.0f ? 1 : 0;
        return true;
    }
    Talmor_Movement_System* pxSystem = GetTalmorMovementSystem();
    u32 uMoving = 0;
    if (!pxSystem || !pxSystem->GetMoveDesiredVelocity(rxVelocity, uMoving))
        return false;
    riMoving = static_cast<s32>(uMoving);
    return true;
}

Talmor_MoveData* Talmor_ClientEntity_Actor::GetCurrentMoveData() const
{
    Talmor_Movement_System* pxSystem = GetTalmorMovementSystem();
    return pxSystem ? pxSystem->GetCurrentMoveData() : nullptr;
}

void Talmor_ClientEntity_Actor::SetMoveSpeed(s32 iSpeed)
{
    if (iSpeed == m_iMoveSpeed)
        return;
    // Speed 2 is where breathing starts to be heard. Going from 1 to 2 starts it, 2 to 3 plays
    // nothing, and 3 to 1 stops it. The old speed is compared before it is replaced, so the
    // assignments have to stay at the end.
    if (m_iMoveSpeed < 2 && iSpeed >= 2)
        PlayVocal(VOCAL_BREATHING_START);
    else if (m_iMoveSpeed >= 2 && iSpeed < 2)
        PlayVocal(VOCAL_BREATHING_STOP);
    if (iSpeed > 0 && m_pxHandlers)
        m_pxHandlers->StopFlinchesInGroup();
    m_iPrevMoveSpeed = m_iMoveSpeed;
    m_iMoveSpeed = iSpeed;
}

void Talmor_ClientEntity_Actor::DestroyMovementSystem()
{
    // The move is stopped while the system that runs it still exists; after SetMovementSystem
    // there would be nothing left to stop it through.
    if (Kelto_Movement_System* pxSystem = GetMovementSystem())
        pxSystem->StopCurrentMove(true, true);
    SetMovementSystem(nullptr);
    m_uActorFlags &= ~FLAG_RAGDOLLED_BY_ANIMATION;
}

bool Talmor_ClientEntity_Actor::CanPlayIdleAnimation() const
{
    // A move in progress has to allow idling expressly. Carrying, being carried, a turret or a
    // parent entity rule it out in any case.
    if (IsPlayingMove() && !IsAllowedByMove(PERMISSION_IDLE_ANIMATION))
        return false;
    return !m_bIsCarryingBody && m_eCarriedState != TALMOR_ACTORCARRIED_CARRIED && !IsOnTurret() &&
           GetParentGuid() == KELTO_GUID_UNREGISTERED;
}

// ---------------------------------------------------------------------------
// Stance, carrying and incapacitation

namespace
{
struct StanceEntry
{
    u32 uDescriptorHash;
    u32 uTransitionMoveKind;
    s32 iProxyKind;
};
// Indexed directly by the stance value, so the rows have to stay in the order of the stance
// constants. Prone and incapacitated share one collision descriptor and differ in the transition
// kind.
const StanceEntry aSTANCES[] = {
    {0x49FB7D25, 10, 2}, // crouching
    {0xF159DCE1, 8, 0},  // prone
    {0xD1FC336F, 9, 2},  // standing
    {0xF159DCE1, 18, 0}, // incapacitated
};

// The incapacitated actor's aiming restriction, in degrees.
const u32 INCAPACITATED_AIM_BLUEPRINT = 0x786E82C3;
const u32 INCAPACITATED_AIM_UP = 3739;
const u32 INCAPACITATED_AIM_DOWN = 3089570;
const u32 INCAPACITATED_AIM_LEFT = 3317767;
const u32 INCAPACITATED_AIM_RIGHT = 108511772;

// The carry node of a carrier's animation.
const u32 NODE_CARRY = 0x888689A5;

// Item classes whose idle state blocks the stance toggles.
const s32 ITEM_CLASS_TOGGLE_STRICT = 4;
const s32 ITEM_CLASS_TOGGLE_IDLE = 2;
} // namespace

void Talmor_ClientEntity_Actor::ChangeStance(u32 eNewStance, bool bSkipTransition)
{
    if (eNewStance == static_cast<u32>(m_eStance))
        return;
    // An invalid stance changes nothing, so it is refused before the aim restriction is let go.
    if (eNewStance > TALMOR_ACTORSTANCE_INCAPACITATED)
    {
        KELTO_ASSERT(false, "Invalid stance to change to");
        return;
    }
    // Asked while m_eStance is still the old one: an actor that leaves incapacitation gives up the
    // restricted aim it was given on the way in.
    if (IsIncapacitated())
        SetAimDirectionRequest(AIMDIRREQ_ACTOR, AIMDIRMODE_NONE);
    const StanceEntry& xEntry = aSTANCES[eNewStance];
    // Without physics services or without a matching descriptor this is null; the stance then
    // changes below and the collision shape stays as it was.
    Kelto_CollisionObject* pxProxy =
        S().pxPhysics ? S().pxPhysics->GetCollisionDescriptorProxy(xEntry.uDescriptorHash) : nullptr;
    const bool bHasMoveTests = m_pxHandlers && m_pxHandlers->HasMoveTests();
    // If the move tests already hold this very transition, resetting them would throw it away, so
    // the reset further down is skipped and the transition is started as it stands.
    const bool bAlreadyPending =
        !bSkipTransition && bHasMoveTests && m_pxHandlers->GetPendingMoveKind() == xEntry.uTransitionMoveKind;

    if (eNewStance == TALMOR_ACTORSTANCE_INCAPACITATED)
    {
        // These angles serve only if the blueprint is missing as a whole. In a blueprint that is
        // there, a missing value reads as 0 and leaves no room in that direction. They are in
        // degrees and are turned into radians for SetAimLimit below: 45 becomes about 0.785.
        f32 fUp = 45.0f, fDown = 45.0f, fLeft = 165.0f, fRight = 180.0f;
        const Kelto_Blueprint* pxRestriction =
            Kelto_Blueprint_System::GetBlueprint(uBLUEPRINT_TYPE_PLAYER, INCAPACITATED_AIM_BLUEPRINT);
        KELTO_ASSERT(pxRestriction, "could not get incapacitated aiming restriction blueprint, hardcoded default will be used");
        if (pxRestriction)
        {
            fUp = pxRestriction->GetBlueprintValueFloat(INCAPACITATED_AIM_UP, 0.0f);
            fDown = pxRestriction->GetBlueprintValueFloat(INCAPACITATED_AIM_DOWN, 0.0f);
            fLeft = pxRestriction->GetBlueprintValueFloat(INCAPACITATED_AIM_LEFT, 0.0f);
            fRight = pxRestriction->GetBlueprintValueFloat(INCAPACITATED_AIM_RIGHT, 0.0f);
        }
        // Leaving the movement state releases the actor's aim request, so it goes first: otherwise an actor
        // incapacitated in cover would lose its aiming restriction at once.
        if (m_eMovementState != TALMOR_MOVEMENTSTATE_NONE)
            SetMovementState(TALMOR_MOVEMENTSTATE_NONE);
        SetAimDirectionRequest(AIMDIRREQ_ACTOR, AIMDIRMODE_LIMITED);
        SetAimRequestDirection(AIMDIRREQ_ACTOR, Kelto_AVector3(ForwardOf(GetBodyOrientation())));
        SetAimLimit(AIMDIRREQ_ACTOR, AIM_DIRECTION_UP, fUp * DEG_TO_RAD);
        SetAimLimit(AIMDIRREQ_ACTOR, AIM_DIRECTION_DOWN, fDown * DEG_TO_RAD);
        SetAimLimit(AIMDIRREQ_ACTOR, AIM_DIRECTION_LEFT, fLeft * DEG_TO_RAD);
        SetAimLimit(AIMDIRREQ_ACTOR, AIM_DIRECTION_RIGHT, fRight * DEG_TO_RAD);
        // An incapacitated actor lets go of what it uses: the turret, an idling item and a body on
        // its shoulders. Each of these steps does nothing if there is nothing to let go.
        ReleaseTurret();
        Talmor_Inventory_Item* pxItem = GetCurrentItem();
        if (pxItem && pxItem->IsIdling(false))
            pxItem->Deactivate(false, Talmor_Inventory_Item::TRANSITION_CANCELLED);
        DropCarriedBody();
    }

    if (m_pxPhysicsObjectHandler)
    {
        m_pxPhysicsObjectHandler->SetStance(eNewStance);
        if (pxProxy)
            m_pxPhysicsObjectHandler->SetCollisionProxy(pxProxy, xEntry.iProxyKind);
    }
    m_ePrevStance = m_eStance;
    m_eStance = static_cast<Talmor_ActorStance>(eNewStance);

    // The dedicated server has no local player, so no handler aims there.
    if (const Talmor_Actor_InputHandler* pxInput = GetInputHandler())
        if (pxInput->IsScoped())
            Talmor_HUD_Scope::ShowStanceIcons();

    // The new stance already holds at this point. Without move tests, with the transition skipped
    // or without health there is nothing to play, so m_bStanceTransitionDone is not touched
    // either.
    if (!bHasMoveTests || bSkipTransition || GetHealth() <= 0.0f)
        return;
    if (!bAlreadyPending)
    {
        m_pxHandlers->ResetMoveTests();
        m_pxHandlers->SetMoveTestsStance(eNewStance);
    }
    // While the flag is false GetStance(true) goes on answering the stance the actor is leaving,
    // although m_eStance has already changed.
    if (m_pxHandlers->StartPendingTransition())
    {
        m_bStanceTransitionDone = false;
        return;
    }
    // No transition was started, but a move that allows stance changes can still blend into the
    // new stance; a pending tween gets 0.5 as its time.
    if (IsPlayingMove() && IsStanceChangeAllowedByMove() && m_pxHandlers->HasStanceTweenPending())
        m_pxHandlers->SetStanceTweenTime(0.5f);
}

u32 Talmor_ClientEntity_Actor::GetStance(bool bShown)
{
    // A stance forced by the current item wins over everything else. After that bShown decides
    // whether a transition in progress is answered with the stance being left or the one being
    // entered.
    if (Talmor_Inventory_Item* pxItem = GetCurrentItem())
    {
        const u32 uForced = pxItem->GetForcedStance();
        if (uForced != TALMOR_ACTORSTANCE_NONE)
            return uForced;
    }
    if (bShown && !m_bStanceTransitionDone)
        return m_ePrevStance;
    return m_eStance;
}

bool Talmor_ClientEntity_Actor::RequestCrouchToggle()
{
    // Each item class puts its own argument to IsIdling, so the two tests cannot be folded into
    // one. Falling and sitting at a turret block the toggle whatever the item is.
    const bool bBlocked = [&] {
        if (Talmor_Inventory_Item* pxItem = GetCurrentItem())
        {
            if (pxItem->GetItemClass() == ITEM_CLASS_TOGGLE_STRICT && pxItem->IsIdling(true))
                return true;
            if (pxItem->GetItemClass() == ITEM_CLASS_TOGGLE_IDLE && pxItem->IsIdling(false))
                return true;
        }
        return IsFalling() || IsOnTurret();
    }();
    if (bBlocked)
    {
        if (m_pxHandlers)
            m_pxHandlers->ShowStanceRefusal(IsCrouching() ? 2 : 0);
        return false;
    }
    if (!m_pxHandlers || !m_pxHandlers->HasMoveTests())
        return true;
    // Prone and standing both go to crouching and use refusal code 0; crouching goes to standing
    // with code 2. In any other stance no target is found and the answer is true without asking
    // the move tests.
    u32 uTo = TALMOR_ACTORSTANCE_NONE;
    u32 uCode = 0;
    if (IsProne())
        uTo = TALMOR_ACTORSTANCE_CROUCHING;
    else if (IsCrouching())
    {
        uTo = TALMOR_ACTORSTANCE_STANDING;
        uCode = 2;
    }
    else if (IsStanding())
        uTo = TALMOR_ACTORSTANCE_CROUCHING;
    if (uTo == TALMOR_ACTORSTANCE_NONE)
        return true;
    const bool bAllowed = m_pxHandlers->RequestStanceTransition(m_eStance, uTo);
    if (!bAllowed)
        m_pxHandlers->ShowStanceRefusal(uCode);
    return bAllowed;
}

bool Talmor_ClientEntity_Actor::RequestProneToggle()
{
    // Already on the way to prone, the request is turned down without a refusal being shown.
    if (m_eTransitionStance == TALMOR_ACTORSTANCE_PRONE)
        return false;
    const bool bBlocked = [&] {
        if (Talmor_Inventory_Item* pxItem = GetCurrentItem())
        {
            if (pxItem->GetItemClass() == ITEM_CLASS_TOGGLE_STRICT && pxItem->IsIdling(true))
                return true;
            if (pxItem->GetItemClass() == ITEM_CLASS_TOGGLE_IDLE && pxItem->IsIdling(false))
                return true;
        }
        return IsFalling() || IsOnTurret();
    }();
    if (bBlocked)
    {
        if (m_pxHandlers)
            m_pxHandlers->ShowStanceRefusal(IsProne() ? 2 : 1);
        return false;
    }
    if (!m_pxHandlers || !m_pxHandlers->HasMoveTests())
        return true;
    const bool bFromProne = IsProne();
    // From prone the toggle leads to crouching and from any other stance to prone. The refusal
    // codes follow the target: 2 for getting up and 1 for lying down.
    const bool bAllowed = m_pxHandlers->RequestStanceTransition(
        m_eStance, bFromProne ? TALMOR_ACTORSTANCE_CROUCHING : TALMOR_ACTORSTANCE_PRONE);
    if (!bAllowed)
        m_pxHandlers->ShowStanceRefusal(bFromProne ? 2 : 1);
    return bAllowed;
}

void Talmor_ClientEntity_Actor::GetNodeOrOwnPlacement(Kelto_Vector_3& rxPosition, Kelto_Matrix_3x3& rxOrientation)
{
    // Answers where a carried body hangs, or where this actor itself stands if its skin has no
    // carry node. Callers thus get a usable placement either way.
    if (GetSkinInstance().GetTransform(NODE_CARRY, &rxPosition, &rxOrientation, true, -1, false))
        return;
    rxPosition = GetPosition();
    rxOrientation = GetOrientation();
}

bool Talmor_ClientEntity_Actor::GetCarriedPlacement()
{
    // Two actors naming each other as carrier would otherwise ask each other without end.
    if (m_eCarriedState != TALMOR_ACTORCARRIED_CARRIED || m_uCarrierGuid == KELTO_GUID_UNREGISTERED ||
        m_uCarrierGuid == GetGuid() || m_bPlacingCarried)
        return false;
    Talmor_ClientEntity_Actor* pxCarrier = FindByGUID(m_uCarrierGuid);
    if (!pxCarrier)
        return false;
    // Asking the carrier's skin may lead to the carrier's own position and from there back to this
    // actor. With the mark set, that second call returns false and is answered with the ordinary
    // placement, which ends the round. The results go into members because GetPosition and
    // GetOrientation return references.
    m_bPlacingCarried = true;
    const bool bFound =
        pxCarrier->GetSkinInstance().GetTransform(NODE_CARRY, &m_xCarriedPosition, &m_xCarriedOrientation, true, -1, false);
    m_bPlacingCarried = false;
    return bFound;
}

const Kelto_Vector_3& Talmor_ClientEntity_Actor::GetPosition()
{
    return GetCarriedPlacement() ? m_xCarriedPosition : Talmor_ClientEntity_PhysicalObject::GetPosition();
}

const Kelto_Matrix_3x3& Talmor_ClientEntity_Actor::GetOrientation()
{
    return GetCarriedPlacement() ? m_xCarriedOrientation : Talmor_ClientEntity_PhysicalObject::GetOrientation();
}

void Talmor_ClientEntity_Actor::PinRagdollToCarrier(Talmor_ClientEntity_Actor& rxCarrier)
{
    Kelto_Ragdoll_Wrapper* pxWrapper = GetRagdollWrapper();
    Kelto_Animation* pxCarrierAnimation =
        rxCarrier.GetAnimationHandler() ? rxCarrier.GetAnimationHandler()->GetAnimation() : nullptr;
    if (!pxWrapper || !pxCarrierAnimation)
        return;
    // Ties the dead body's ragdoll to a node of the carrier's animation. The attachment is given
    // to that animation on linking, and a failed link destroys it, so pxPin must not be used after
    // a failure. The ID is what SetCarriedState later uses to find and remove it.
    Kelto_AnimationAttachment_Ragdoll* pxPin = KELTO_NEW Kelto_AnimationAttachment_Ragdoll(
        pxWrapper->GetRagdollHandle(), CARRIED_RAGDOLL_MARKER, false);
    if (!pxPin)
        return;
    pxPin->SetID(static_cast<s32>(CARRIED_RAGDOLL_ATTACHMENT_ID));
    // A carrier without the carry node keeps no pin: the failed link destroys it.
    if (!pxPin->LinkToAnimation(pxCarrierAnimation, CARRIER_RAGDOLL_NODE, true))
        return;
    if (Kelto_AnimationAttachment_RagdollSystem::Constraint* pxConstraint = pxPin->GetConstraint())
    {
        // The pinned point may turn only a little about the carrier's node.
        Kelto_Physics_Constraint_OneBody& rxConstraint = pxConstraint->m_xConstraint;
        // The limits only take effect together with the option bits below, which are added to
        // those already set.
        rxConstraint.m_fSwingLimit1 = 0.1f;
        rxConstraint.m_fSwingLimit2 = 0.1f;
        rxConstraint.m_fTwistLimit = 0.1f;
        rxConstraint.m_uOptions |= Kelto_Physics_Constraint::OPTION_SWING_LIMIT_1 |
                                   Kelto_Physics_Constraint::OPTION_SWING_LIMIT_2 |
                                   Kelto_Physics_Constraint::OPTION_TWIST_LIMIT;
    }
}

void Talmor_ClientEntity_Actor::SetCarriedState(u32 eState)
{
    if (eState == static_cast<u32>(m_eCarriedState))
        return;
    // A dead body becomes a ragdoll on being carried only if the console variable asks for it;
    // otherwise just the state changes. The carrier is looked up through m_uCarrierGuid, so
    // SetCarrierGuid has to come before this call.
    if (eState == TALMOR_ACTORCARRIED_CARRIED && GetHealth() <= 0.0f && S().bRagdollWhenCarried)
    {
        if (Talmor_ClientEntity_Actor* pxCarrier = FindByGUID(m_uCarrierGuid))
        {
            Kelto_Vector_3 xPosition;
            Kelto_Matrix_3x3 xOrientation;
            pxCarrier->GetNodeOrOwnPlacement(xPosition, xOrientation);
            const Kelto_Vector_3 xZero(0.0f, 0.0f, 0.0f);
            MakeRagdoll(xZero, xZero, &xPosition, &xOrientation);
            PinRagdollToCarrier(*pxCarrier);
        }
    }
    else if (eState == TALMOR_ACTORCARRIED_DROPPED)
    {
        // The carrier's GUID is still needed to take the attachment off its animation, so it must
        // not be cleared before the state goes to DROPPED.
        if (IsRagdoll())
            if (Talmor_ClientEntity_Actor* pxCarrier = FindByGUID(m_uCarrierGuid))
                if (Kelto_Animation* pxCarrierAnimation = pxCarrier->GetAnimationHandler()
                                                               ? pxCarrier->GetAnimationHandler()->GetAnimation()
                                                               : nullptr)
                    pxCarrierAnimation->RemoveRagdollAttachment(static_cast<s32>(CARRIED_RAGDOLL_ATTACHMENT_ID));
    }
    // Stored last: while the ragdoll is made above, the actor does not yet count as carried, and
    // GetPosition still answers its own place.
    m_eCarriedState = static_cast<Talmor_ActorCarriedState>(eState);
}

void Talmor_ClientEntity_Actor::SetResuscitating(bool bResuscitating)
{
    // Only the change from not resuscitating to resuscitating starts the move and fills the timer.
    // Repeating true leaves the running time alone, and false merely clears the flag.
    if (bResuscitating && !m_bResuscitating)
    {
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_MOVE_START, MOVE_START_SIZE, 0);
        if (pxMessage)
        {
            Kelto_Message_MoveStart xStart;
            xStart.Clear();
            xStart.SetMoveHash(MOVE_RESUSCITATION_START);
            u8* pucData = static_cast<u8*>(pxMessage->GetData());
            // The payload is cleared before Write, so bytes that Write does not set go out as 0.
            // The message passes through the actor's own HandleMessage like one from the network
            // and is freed here afterwards.
            std::memset(pucData, 0, MOVE_START_SIZE);
            xStart.Write(pucData);
            pxMessage->SetFromGuid(GetGuid());
            pxMessage->SetToGuid(GetGuid());
            HandleMessage(pxMessage);
            Kelto_Network::FreeMessage(pxMessage);
        }
        // Set even if no message could be allocated, so the countdown does not depend on the move.
        m_fResuscitationTimeLeft = m_fResuscitationTime;
    }
    m_bResuscitating = bResuscitating;
}

void Talmor_ClientEntity_Actor::DropCarriedBody()
{
    if (!IsCarryingBody())
        return;
    if (Talmor_ClientEntity_Actor* pxBody = FindByGUID(m_uCarriedBodyGuid))
    {
        // The body's move is stopped before its link to the carrier is cut, as it is the move that
        // holds it in the carried pose. IsPlayingMove implies a movement system, so the pointer
        // needs no test.
        if (pxBody->IsPlayingMove())
            pxBody->GetMovementSystem()->StopCurrentMove(false, false);
        pxBody->SetCarrierGuid(KELTO_GUID_UNREGISTERED);
        pxBody->SetCarriedState(TALMOR_ACTORCARRIED_NONE);
        Kelto_Vector_3 xPosition;
        Kelto_Matrix_3x3 xOrientation;
        // The ragdoll starts where the body hung, at this actor's carry node. By now the body is
        // no longer carried, so its own GetPosition would answer its old ordinary place.
        GetNodeOrOwnPlacement(xPosition, xOrientation);
        const Kelto_Vector_3 xZero(0.0f, 0.0f, 0.0f);
        pxBody->MakeRagdoll(xZero, xZero, &xPosition, &xOrientation);
    }
    // Done even if the body was not found, so the actor does not stay marked as carrying a body
    // that has gone.
    m_uCarriedBodyGuid = KELTO_GUID_UNREGISTERED;
    SetCarryingBody(false);
}

void Talmor_ClientEntity_Actor::ReleaseTurret()
{
    // A mounted actor holds both turret GUIDs and the rig's turret pose. The turret's idling
    // weapon is put away and its user cleared if the turret can be found; the actor's own side is
    // cleared in any case.
    if (IsOnTurret())
    {
        if (Talmor_ClientActor_Turret* pxTurret = FindMountedTurret())
        {
            Talmor_Inventory_Item* pxWeapon = pxTurret->GetCurrentWeapon();
            if (pxWeapon && pxWeapon->IsIdling(false))
                pxWeapon->Deactivate(false, Talmor_Inventory_Item::TRANSITION_ORDINARY);
            pxTurret->ClearUser(GetGuid());
        }
        m_uTurretGuid = KELTO_GUID_UNREGISTERED;
        m_uMountedTurretGuid = KELTO_GUID_UNREGISTERED;
        if (HasBodyRig())
            m_pxFrameServices->LeaveRigTurretPose();
        return;
    }
    // Halfway through mounting or dismounting the actor is not on the turret yet or any more, but
    // the turret may already name it as its user. Only that claim is given back.
    if (IsPlayingTurretMountMove() || IsPlayingTurretDismountMove())
    {
        if (m_uTurretGuid != KELTO_GUID_UNREGISTERED && S().pfnTurretLookup)
            if (Talmor_ClientActor_Turret* pxTurret = S().pfnTurretLookup(m_uTurretGuid))
                pxTurret->ClearUser(GetGuid());
        m_uTurretGuid = KELTO_GUID_UNREGISTERED;
    }
}

void Talmor_ClientEntity_Actor::LeaveTurret()
{
    ReleaseTurret();
    if (m_pxAnimationHandler)
        m_pxAnimationHandler->ForceIKRefresh();
}

void Talmor_ClientEntity_Actor::SetTurretLookup(TurretLookup pfnLookup) { S().pfnTurretLookup = pfnLookup; }

Talmor_ClientActor_Turret* Talmor_ClientEntity_Actor::FindTurret(u32 uGuid)
{
    if (uGuid == KELTO_GUID_UNREGISTERED || !S().pfnTurretLookup)
        return nullptr;
    return S().pfnTurretLookup(uGuid);
}

// ---------------------------------------------------------------------------
// Inventory and weapons

namespace
{
const s32 ITEM_TYPE_AIM_REPLACED = 11;
} // namespace

// Each actor has at most one inventory; a second call asserts and keeps the first. Until this has
// run, the weapon and item getters below answer null.
void Talmor_ClientEntity_Actor::CreateInventorySystem()
{
    if (m_pxInventorySystem)
    {
        KELTO_ASSERT(false, "Inventory-system already exists for this client-side actor.");
        return;
    }
    m_pxInventorySystem = KELTO_NEW Talmor_Inventory_System(this);
    if (!m_pxInventorySystem)
    {
        KELTO_ASSERT(false, "Failed to create inventory-system for this client-side actor.");
        return;
    }
    // The local player's mark is the owner's own answer (IsInventoryOwnerLocalPlayer); the loot blueprint is
    // read where the corpse is searched.
}

Talmor_Inventory_Item* Talmor_ClientEntity_Actor::GetCurrentWeapon()
{
    // On a turret the turret's weapon takes the place of the actor's own. If the turret is not
    // found the answer is null, without falling back to what the actor carries.
    if (IsOnTurret())
    {
        Talmor_ClientActor_Turret* pxTurret = FindMountedTurret();
        return pxTurret ? pxTurret->GetCurrentWeapon() : nullptr;
    }
    return m_pxInventorySystem ? m_pxInventorySystem->GetCurrentItem(Talmor_Inventory_System::uGROUP_WEAPON) : nullptr;
}

Talmor_Inventory_Item* Talmor_ClientEntity_Actor::GetAimWeapon()
{
    Talmor_Inventory_Item* pxWeapon = GetCurrentWeapon();
    // An item of type 11 is not aimed itself; the weapon group's item stored under the key
    // uGROUP_WEAPON answers for it, and that may be null.
    if (pxWeapon && pxWeapon->GetItemType() == ITEM_TYPE_AIM_REPLACED)
        return GetWeaponItem(Talmor_Inventory_System::uGROUP_WEAPON);
    return pxWeapon;
}

Talmor_Inventory_Item* Talmor_ClientEntity_Actor::GetCurrentItem()
{
    return m_pxInventorySystem ? m_pxInventorySystem->GetCurrentItem(Talmor_Inventory_System::uGROUP_ITEM) : nullptr;
}

Talmor_Inventory_Item* Talmor_ClientEntity_Actor::GetWeaponItem(u32 uKey)
{
    Talmor_Inventory_Group* pxGroup =
        m_pxInventorySystem ? m_pxInventorySystem->GetGroup(Talmor_Inventory_System::uGROUP_WEAPON) : nullptr;
    return pxGroup ? pxGroup->GetItem(uKey) : nullptr;
}

bool Talmor_ClientEntity_Actor::HasUsableWeapon()
{
    Talmor_Inventory_Group* pxGroup =
        m_pxInventorySystem ? m_pxInventorySystem->GetGroup(Talmor_Inventory_System::uGROUP_WEAPON) : nullptr;
    if (!pxGroup)
        return false;
    // An idle group always has a weapon to draw: no group is ever locked against selection as a whole.
    if (pxGroup->GetState() == 0 || pxGroup->GetState() == 4)
        return true;
    // bUsable is overwritten for each item, so the result depends on the walk ending with the
    // first usable one. The callback returns false for that; if the walk went on, a later useless
    // item would hide the find.
    bool bUsable = false;
    pxGroup->ForEachItem([&](Talmor_Inventory_Item* pxItem) {
        bUsable = pxItem->CanUse() || pxItem->IsAvailable();
        return !bUsable;
    });
    return bUsable;
}

bool Talmor_ClientEntity_Actor::IsWeaponSpecialMode()
{
    const Talmor_Inventory_Item* pxWeapon = GetCurrentWeapon();
    return pxWeapon && pxWeapon->IsSpecialModeOn();
}

bool Talmor_ClientEntity_Actor::WeaponsGroupTest()
{
    Talmor_Inventory_Group* pxGroup =
        m_pxInventorySystem ? m_pxInventorySystem->GetGroup(Talmor_Inventory_System::uGROUP_WEAPON) : nullptr;
    if (!pxGroup)
        return false;
    // A group that is still changing, or that has an item waiting to be selected, answers true
    // before any item is looked at. A settled one answers true if some item is in state 1 or 8.
    if (!pxGroup->IsSettled() || pxGroup->GetPendingItemHash() != KELTO_HASH_ID_UNSET)
        return true;
    bool bFound = false;
    pxGroup->ForEachItem([&](Talmor_Inventory_Item* pxItem) {
        bFound = pxItem->GetCurrentState() == 1 || pxItem->GetCurrentState() == 8;
        return !bFound;
    });
    return bFound;
}

void Talmor_ClientEntity_Actor::StowWeaponInstantly()
{
    Talmor_InventoryItem_Weapon* pxWeapon = dynamic_cast<Talmor_InventoryItem_Weapon*>(GetCurrentWeapon());
    if (!pxWeapon)
        return;
    // An item that is not a weapon is left as it is here, while StowWeapon also deactivates such
    // an item.
    pxWeapon->SetHolstered(true);
    pxWeapon->Deactivate(true, Talmor_Inventory_Item::TRANSITION_ORDINARY);
}

void Talmor_ClientEntity_Actor::StowWeapon(bool bInstant)
{
    Talmor_Inventory_Item* pxItem = GetCurrentWeapon();
    if (!pxItem)
        return;
    // Without bInstant the weapon is only deactivated and its holstered mark stays as it was.
    pxItem->Deactivate(bInstant, Talmor_Inventory_Item::TRANSITION_ORDINARY);
    if (bInstant)
        if (Talmor_InventoryItem_Weapon* pxWeapon = dynamic_cast<Talmor_InventoryItem_Weapon*>(pxItem))
            pxWeapon->SetHolstered(true);
}

void Talmor_ClientEntity_Actor::DrawWeapon(bool bInstant)
{
    Talmor_Inventory_Item* pxItem = GetCurrentWeapon();
    if (!pxItem)
        return;
    // Any item is activated, but what follows is for weapons. An instant draw clears the holstered
    // mark here; a normal one leaves it alone and plays the draw animation.
    pxItem->Activate(bInstant, Talmor_Inventory_Item::TRANSITION_ORDINARY);
    Talmor_InventoryItem_Weapon* pxWeapon = dynamic_cast<Talmor_InventoryItem_Weapon*>(pxItem);
    if (!pxWeapon)
        return;
    if (bInstant)
    {
        pxWeapon->SetHolstered(false);
        return;
    }
    // GetDrawAnimation has to be given this variable, but its value is not needed here. A hash of
    // 0 means no draw animation, and then nothing is played.
    u32 uDelta = 0;
    if (const u32 uDraw = pxWeapon->GetDrawAnimation(uDelta))
        PlayReaction(false, uDraw, 0.0f);
}

bool Talmor_ClientEntity_Actor::IsWeaponStowed()
{
    Talmor_InventoryItem_Weapon* pxWeapon = dynamic_cast<Talmor_InventoryItem_Weapon*>(GetCurrentWeapon());
    return pxWeapon && pxWeapon->IsHolstered();
}

void Talmor_ClientEntity_Actor::DropWeapon()
{
    if (m_pxInventorySystem)
    {
        // The inventory is asked directly, so an actor at a turret drops its own weapon and not
        // the turret's. The dropped mark is set below even without an inventory.
        if (Talmor_Inventory_Item* pxItem = m_pxInventorySystem->GetCurrentItem(Talmor_Inventory_System::uGROUP_WEAPON))
            pxItem->Deactivate(true, Talmor_Inventory_Item::TRANSITION_ORDINARY);
    }
    m_bWeaponDropped = true;
}

void Talmor_ClientEntity_Actor::Activate()
{
    // The base class goes first here and last in Deactivate, so the weapon is switched on and off
    // while the actor itself is active. Both take the weapon from the inventory and leave a
    // turret's weapon alone.
    Talmor_ClientEntity_PhysicalObject::Activate();
    if (Talmor_Inventory_Item* pxWeapon =
            m_pxInventorySystem ? m_pxInventorySystem->GetCurrentItem(Talmor_Inventory_System::uGROUP_WEAPON) : nullptr)
        pxWeapon->Activate(false, Talmor_Inventory_Item::TRANSITION_ORDINARY);
}

void Talmor_ClientEntity_Actor::Deactivate()
{
    if (Talmor_Inventory_Item* pxWeapon =
            m_pxInventorySystem ? m_pxInventorySystem->GetCurrentItem(Talmor_Inventory_System::uGROUP_WEAPON) : nullptr)
        pxWeapon->Deactivate(false, Talmor_Inventory_Item::TRANSITION_ORDINARY);
    Talmor_ClientEntity_PhysicalObject::Deactivate();
}

bool Talmor_ClientEntity_Actor::PlayReaction(bool bFlag, u32 uReactionHash, f32 fBlendTime)
{
    if (!m_pxAnimationHandler)
        return false;
    // An actor that takes part in a game scene has a sequence handler, and its reactions are then
    // played through it. Without an animation handler the answer is false.
    if (Vesk_GS2_AnimSequenceData_Handler* pxSequence = GetAnimSequenceHandler())
        return m_pxAnimationHandler->PlayGameSceneReaction(bFlag, uReactionHash, fBlendTime, *pxSequence);
    return m_pxAnimationHandler->PlayReaction(bFlag, uReactionHash, fBlendTime);
}

bool Talmor_ClientEntity_Actor::CanPlayMove(u32 uAnimationHash, f32 /*fTime*/, bool bFlag)
{
    // For anyone but a player this is more than a question: the answer is the result of
    // PlayOneShotPair, which is asked to play the animation. It should therefore not be called
    // just to find out.
    if (IsPlayer())
        return true;
    return m_pxAnimationHandler && m_pxAnimationHandler->PlayOneShotPair(uAnimationHash, 0, bFlag);
}

bool Talmor_ClientEntity_Actor::IsValidTarget(bool bRequireAlive)
{
    // A target has to be active and to have a weapon in hand, or at its turret. An actor that is
    // incapacitated still passes with bRequireAlive, because IsAlive counts it; FindActorNearRay
    // sorts such actors out itself.
    if (IsPlayer())
        return false;
    // The local player's side would also be refused; the dedicated server has no local player.
    return GetCurrentWeapon() && (!bRequireAlive || IsAlive()) && IsActive();
}

// ---------------------------------------------------------------------------
// The movement system and the move set

namespace
{
// Each name is turned into the hash the factory knows the move by, and its place here is its index
// in CreateMovementSystem. The chains below name moves by the same spelling, so a name changed
// here has to be changed there too.
const char* const aszMOVE_SET[] = {
    "Talmor_Move_AnimTemplateAnim", "Talmor_GenericMove_With_Pos_And_Ori",
    // Vehicle passenger.
    "Talmor_Move_VehiclePassengerIdle", "Talmor_Move_VehiclePassengerDismount",
    "Talmor_Move_VehiclePassengerDismountStand", "Talmor_Move_VehiclePassengerDismountWalk",
    "Talmor_Move_VehiclePassengerDismountJump", "Talmor_Move_VehiclePassengerDismountLand",
    "Talmor_Move_VehiclePassengerDismountLandSide", "Talmor_Move_VehiclePassengerDismountJumpSide",
    "Talmor_Move_VehicleDeathSpecial", "Talmor_Move_VehicleDeathIdleFromCheckPoint", "Talmor_Move_ShotReaction",
    "Talmor_Move_LookAround", "Talmor_Move_GrenadeReaction", "Talmor_Move_AITurn", "Talmor_Move_ReturnToPassive",
    "Talmor_Move_PointForward",
    // Tank commander.
    "Talmor_Move_TankCommanderIdle", "Talmor_Move_TankCommanderEmerge", "Talmor_Move_TankCommanderEmergedIdle",
    "Talmor_Move_TankCommanderUnemerge",
    "Talmor_Move_VehicleDeath", "Talmor_Move_VehicleDeathIdle",
    "Talmor_Move_Vault", "Talmor_Move_MantleOn", "Talmor_Move_ClimbUp", "Talmor_Move_EnterCover",
    "Talmor_Move_ExitCover", "Talmor_Move_Cover_CornerTurn", "Talmor_Move_CoverEmerge", "Talmor_Move_Cover_StopAtEnd",
    // AI cover.
    "Talmor_Move_AICover_Enter", "Talmor_Move_AICover_EnterHigh", "Talmor_Move_AICover_In",
    "Talmor_Move_AICover_InHigh", "Talmor_Move_AICover_Return", "Talmor_Move_AICover_ReturnHigh",
    // Stances.
    "Talmor_Move_ToProne", "Talmor_Move_ToCrouch", "Talmor_Move_ToStand", "Talmor_Move_ToIncapacitated",
    "Talmor_Move_ToPlayerIncapacitated",
    "Talmor_Move_Prone_EdgeTurn", "Talmor_Move_Turret_Turn", "Talmor_Move_ResuscitationEnd",
    "Talmor_Move_ResuscitationLoop", "Talmor_Move_ResuscitationStart", "Talmor_Move_SearchCorpse",
    "Talmor_Move_UseCrate", "Talmor_Move_Mount", "Talmor_Move_Dismount",
    "Talmor_Move_Fall", "Talmor_Move_Impact",
    "Talmor_Move_MovementStateTransition",
    // Carrying.
    "Talmor_Move_GrabBody", "Talmor_Move_PickupBody", "Talmor_Move_Grabbed", "Talmor_Move_Pickedup",
    "Talmor_Move_Carried", "Talmor_Move_DropBody", "Talmor_Move_Dropped", "Talmor_Move_StealthKill",
    "Talmor_Move_StealthKilled",
};
const u32 NUM_MOVE_SET = sizeof(aszMOVE_SET) / sizeof(aszMOVE_SET[0]);

// Each move hands over to the next named.
const char* const aszMOVE_CHAINS[][2] = {
    {"Talmor_Move_VehiclePassengerIdle", "Talmor_Move_VehiclePassengerDismount"},
    {"Talmor_Move_VehiclePassengerIdle", "Talmor_Move_VehiclePassengerDismountStand"},
    {"Talmor_Move_VehiclePassengerIdle", "Talmor_Move_VehiclePassengerDismountJumpSide"},
    {"Talmor_Move_VehiclePassengerDismountStand", "Talmor_Move_VehiclePassengerDismountWalk"},
    {"Talmor_Move_VehiclePassengerDismountJumpSide", "Talmor_Move_VehiclePassengerDismountLandSide"},
    {"Talmor_Move_VehiclePassengerDismountWalk", "Talmor_Move_VehiclePassengerDismountJump"},
    {"Talmor_Move_VehiclePassengerDismountJump", "Talmor_Move_VehiclePassengerDismountLand"},
    {"Talmor_Move_TankCommanderIdle", "Talmor_Move_TankCommanderEmerge"},
    {"Talmor_Move_TankCommanderEmerge", "Talmor_Move_TankCommanderEmergedIdle"},
    {"Talmor_Move_TankCommanderEmergedIdle", "Talmor_Move_TankCommanderUnemerge"},
    {"Talmor_Move_TankCommanderUnemerge", "Talmor_Move_TankCommanderIdle"},
    {"Talmor_Move_VehicleDeath", "Talmor_Move_VehicleDeathIdle"},
    {"Talmor_Move_AICover_Return", "Talmor_Move_AICover_In"},
    {"Talmor_Move_AICover_Enter", "Talmor_Move_AICover_In"},
    {"Talmor_Move_AICover_ReturnHigh", "Talmor_Move_AICover_InHigh"},
    {"Talmor_Move_AICover_EnterHigh", "Talmor_Move_AICover_InHigh"},
    {"Talmor_Move_ToIncapacitated", "Talmor_Move_ToPlayerIncapacitated"},
    {"Talmor_Move_Fall", "Talmor_Move_Impact"},
    {"Talmor_Move_GrabBody", "Talmor_Move_PickupBody"},
    {"Talmor_Move_Grabbed", "Talmor_Move_Pickedup"},
    {"Talmor_Move_Pickedup", "Talmor_Move_Carried"},
};

// A plain search, as it runs only while an actor's move set is being chained. -1 means the name is
// not in the set.
s32 MoveSetIndexOf(const char* szName)
{
    for (u32 u = 0; u < NUM_MOVE_SET; ++u)
        if (std::strcmp(aszMOVE_SET[u], szName) == 0)
            return static_cast<s32>(u);
    return -1;
}
} // namespace

u32 Talmor_ClientEntity_Actor::GetNumMoveSetClasses() { return NUM_MOVE_SET; }

u32 Talmor_ClientEntity_Actor::GetMoveSetClassHash(u32 uIndex)
{
    return uIndex < NUM_MOVE_SET ? Talmor_GetMoveID(aszMOVE_SET[uIndex]) : 0;
}

void Talmor_ClientEntity_Actor::SetMoveFactory(Talmor_ClientActor_MoveFactory* pxFactory) { S().pxMoveFactory = pxFactory; }

bool Talmor_ClientEntity_Actor::CreateMovementSystem()
{
    if (GetMovementSystem())
    {
        KELTO_ASSERT(false, "Movement-system already exists for this client-side actor.");
        return false;
    }
    // On success the actor has a system with its whole move set; false means one was there already
    // or could not be made, and nothing has changed then.
    Talmor_Movement_System* pxSystem = KELTO_NEW Talmor_Movement_System(this, this);
    if (!pxSystem)
    {
        KELTO_ASSERT(false, "Failed to create movement-system for this client-side actor.");
        return false;
    }
    SetMovementSystem(pxSystem);

    // The moves register themselves with the system as they are made; one the factory cannot make is skipped.
    // The game's own factory makes them unless another is set.
    Kelto_Move* apxMoves[NUM_MOVE_SET] = {};
    Talmor_ClientActor_MoveFactory* pxFactory = S().pxMoveFactory ? S().pxMoveFactory : &Talmor_Moves_Factory::Get();
    for (u32 u = 0; u < NUM_MOVE_SET; ++u)
        apxMoves[u] = pxFactory->CreateMove(Talmor_GetMoveID(aszMOVE_SET[u]), pxSystem);

    for (const auto& aszChain : aszMOVE_CHAINS)
    {
        // Chaining waits until all moves exist, because a move's successor can stand on either
        // side of it in the list: Talmor_Move_AICover_Return is followed by
        // Talmor_Move_AICover_In, which comes before it, and the tank commander's moves run in a
        // circle.
        const s32 iFrom = MoveSetIndexOf(aszChain[0]);
        const s32 iTo = MoveSetIndexOf(aszChain[1]);
        Kelto_Move* pxFrom = iFrom >= 0 ? apxMoves[iFrom] : nullptr;
        // A missing next move is refused by AddNextMove itself.
        if (pxFrom)
            pxFrom->AddNextMove(iTo >= 0 ? apxMoves[iTo] : nullptr);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Body points and rays

namespace
{
const u32 NODE_EYES = 3128418;
const u32 NODE_HEAD = 0xE5A85D03;
} // namespace

// Finds a point of the body in up to three ways and returns true only for the first, the skin's
// own node. Without that node the height of the animation's bounds is scaled, and without an
// animation or usable bounds a fixed offset is taken. rxPosition is filled in all cases, so false
// means an estimate.
bool Talmor_ClientEntity_Actor::GetBodyPoint(u32 uNode, f32 fBoundsScale, f32 fFixedOffset, Kelto_Vector_3& rxPosition)
{
    // The engine's Y axis points down: negative offsets along the second column lie above the feet.
    Kelto_Animation* pxAnimation = GetSkinInstance().GetAnimation();
    if (!pxAnimation)
    {
        rxPosition = GetPosition() + GetOrientation().GetColumn1() * fFixedOffset;
        return false;
    }
    Kelto_Matrix_3x3 xNodeOrientation;
    if (GetSkinInstance().GetTransform(uNode, &rxPosition, &xNodeOrientation, true, -1, false))
        return true;
    Kelto_Bounding_Box xBounds;
    pxAnimation->GetBoundingBox(xBounds);
    // For a height of 1.8 and the eyes' scale of -0.9 the offset is -1.62, a point 1.62 above the
    // feet. Infinite or reversed bounds, where MaxY lies below MinY, fail the test below and the
    // fixed offset is used.
    const f32 fHeight = xBounds.MaxY - xBounds.MinY;
    // A skin without bounds has no height to go by.
    const bool bBounded = std::isfinite(fHeight) && fHeight >= 0.0f;
    rxPosition = GetPosition() + GetOrientation().GetColumn1() * (bBounded ? fBoundsScale * fHeight : fFixedOffset);
    return false;
}

bool Talmor_ClientEntity_Actor::GetEyesPosition(Kelto_Vector_3& rxPosition, bool /*bFlag*/)
{
    // The eyes are estimated at 0.9 of the height, or 1.2 above the feet when there is no height
    // to go by; the head below uses 0.7 and 1.0.
    return GetBodyPoint(NODE_EYES, -0.9f, -1.2f, rxPosition);
}

bool Talmor_ClientEntity_Actor::GetHeadPosition(Kelto_Vector_3& rxPosition, bool /*bFlag*/)
{
    return GetBodyPoint(NODE_HEAD, -0.7f, -1.0f, rxPosition);
}

void Talmor_ClientEntity_Actor::GetCameraPlacement(Kelto_Vector_3& rxPosition, Kelto_Matrix_3x3& rxOrientation)
{
    // Only the local player's actor has a camera, whose placement would answer here.
    rxPosition = GetPosition();
    rxOrientation = GetOrientation();
}

void Talmor_ClientEntity_Actor::GetMovementTurnRates(f32& rfSlowRate, f32& rfFastRate, f32& rfStartAngle,
                                                     f32& rfEndAngle) const
{
    // With the constructor's values these are 360 and 720 degrees for the rates and 90 and 180
    // degrees for the angles, all given in radians.
    rfSlowRate = m_afAimLimitsA[0];
    rfFastRate = m_afAimLimitsA[1];
    rfStartAngle = m_afAimLimitsA[2];
    rfEndAngle = m_afAimLimitsA[3];
}

bool Talmor_ClientEntity_Actor::IsAimBelowMiddle()
{
    // False unless the actor has a rig with an animation handler, a weapon, and stands or
    // crouches. HasBodyRig is tested before m_pxFrameServices is used, so the order of the tests
    // has to stay.
    if ((m_uActorFlags & FLAG_INPUT) == 0 || !HasBodyRig() || !m_pxFrameServices->HasAnimationHandler() ||
        !GetCurrentWeapon() || !(IsStanding() || IsCrouching()))
        return false;
    // In cover the local player's aim is judged by the view and not by the rig's blend; everyone
    // else goes straight to the blend at the end.
    if ((IsPlayingCoverEmergeMove() || IsPlayingKind14Move() || GetMovementState(false) != 0) && IsLocalPlayer())
    {
        Kelto_Vector_3 xView;
        GetViewDirection(xView);
        const Kelto_Matrix_3x3& xM = GetOrientation();
        const Kelto_Vector_3 xTurned = xM[0] * xView.x + xM[1] * xView.y + xM[2] * xView.z;
        const f32 fPitch = Kelto_Maths::ASin(Kelto_Maths::ClampToRange(xTurned.y, -1.0f, 1.0f));
        const f32 fRange = m_pxFrameServices->GetRigAimPitchRange();
        // Maps the pitch onto 0 to 1 with 0.5 as the middle. For a range of 60 degrees a pitch of
        // 30 gives 0.25, which is below the middle, and -30 gives 0.75. The pitch is taken from y
        // itself and not from -y as in ToAngles, so its sign is the other way round. A range of 0
        // gives 0.5, which is not below.
        const f32 fWeight =
            fRange == 0.0f ? 0.5f : Kelto_Maths::ClampToRange(-fPitch / (2.0f * fRange) + 0.5f, 0.0f, 1.0f);
        return fWeight < 0.5f;
    }
    return m_pxFrameServices->GetRigAimBlend() < 0.5f;
}

f32 Talmor_ClientEntity_Actor::GetAnimSpeedScale()
{
    Talmor_ClientActor_AnimStateData xData;
    if (m_pxAnimHandler && m_pxAnimHandler->GetAnimStateData(xData))
        return xData.m_fSpeed;
    return 1.0f;
}

bool Talmor_ClientEntity_Actor::FindActorNearRay(const Kelto_Vector_3& xOrigin, const Kelto_Vector_3& xDirection,
                                                 f32 fMaxDistance, u32 uIgnoreGuid, u32& ruGuid, f32& rfDistance,
                                                 f32& rfWeight)
{
    f32 fBest = fMaxDistance;
    // The GUID is cleared at once, while rfDistance and rfWeight are written only for an actor
    // that was found, so they must not be read after false.
    ruGuid = KELTO_GUID_UNREGISTERED;
    bool bFound = false;
    for (Kelto_HashedList_It<Talmor_ClientEntity_Actor> it(&S().xList, true); !it.IsFinished(); it.Next())
    {
        Talmor_ClientEntity_Actor* pxActor = it.GetCurrent();
        // Dead and incapacitated actors, players, unarmed and inactive actors are passed over, as
        // is the one to ignore, which lets a shooter leave itself out.
        if (pxActor->GetGuid() == uIgnoreGuid || pxActor->GetHealth() <= 0.0f || !pxActor->IsValidTarget(true) ||
            pxActor->IsIncapacitated())
            continue;
        const Kelto_Vector_3 xToActor = pxActor->GetPosition() - xOrigin;
        const f32 fOuter = pxActor->m_fRayTargetOuterRadius;
        // A cheap test before the head is looked up. An actor further away than the best hit so
        // far plus its own outer radius cannot win, and one whose position lies behind the origin
        // is not on the ray.
        if (xToActor.Magnitude() > fBest + fOuter || xToActor.Dot(xDirection) < 0.0f)
            continue;
        Kelto_Vector_3 xHead;
        pxActor->GetHeadPosition(xHead, false);
        // The head's distance along the ray, which is right only for an xDirection of length 1.
        // The head's distance from that point on the ray is then held against the outer radius,
        // and fBest shrinks with each find, so the nearest actor along the ray remains.
        const f32 fAlong = (xHead - xOrigin).Dot(xDirection);
        const Kelto_Vector_3 xClosest = xOrigin + xDirection * fAlong;
        const f32 fPerpendicular = (xHead - xClosest).Magnitude();
        if (fPerpendicular < fOuter && fAlong < fBest)
        {
            const f32 fInner = pxActor->m_fRayTargetInnerRadius;
            fBest = fAlong;
            ruGuid = pxActor->GetGuid();
            rfDistance = fAlong;
            // 0 inside the inner radius, rising to 1 at the outer one. With the constructor's 0.25
            // and 0.75, a ray that passes 0.5 from the head gives 0.5 and one at 0.3 gives 0.1.
            // Radii that do not leave a gap give 0 and avoid the division.
            rfWeight = fOuter > fInner ? Kelto_Maths::ClampToRange((fPerpendicular - fInner) / (fOuter - fInner), 0.0f, 1.0f)
                                       : 0.0f;
            bFound = true;
        }
    }
    return bFound;
}

// ---------------------------------------------------------------------------
// The move tests as the actor's handlers answer for them

u32 Talmor_ClientActor_Handlers::GetPendingMoveKind() { return m_pxMoveTests ? m_pxMoveTests->GetContextMove() : 0; }

// The methods from here on pass the actor's questions to its move tests handler, which may not be
// set. A null handler makes this and the next one do nothing.
void Talmor_ClientActor_Handlers::ResetMoveTests()
{
    if (m_pxMoveTests)
        m_pxMoveTests->Refresh();
}

void Talmor_ClientActor_Handlers::SetMoveTestsStance(u32 uStance)
{
    if (m_pxMoveTests)
        m_pxMoveTests->ForceStanceMove(uStance);
}

bool Talmor_ClientActor_Handlers::StartPendingTransition()
{
    // Without move tests no transition can start, so ChangeStance takes the new stance without
    // one.
    return m_pxMoveTests && m_pxMoveTests->StartMove(false);
}

bool Talmor_ClientActor_Handlers::RequestStanceTransition(u32 uFromStance, u32 uToStance)
{
    // The other way round from StartPendingTransition: with nobody to object, the change of stance
    // is allowed.
    return !m_pxMoveTests || m_pxMoveTests->RequestStanceTransition(uFromStance, uToStance);
}

bool Talmor_ClientActor_Handlers::GetMoveTestsVelocity(Kelto_Vector_3& rxVelocity)
{
    // False leaves rxVelocity as the caller set it, which is why GetMoveDesiredVelocity starts its
    // own at zero.
    if (!m_pxMoveTests)
        return false;
    rxVelocity = m_pxMoveTests->GetCoverSlideDirection();
    return true;
}
