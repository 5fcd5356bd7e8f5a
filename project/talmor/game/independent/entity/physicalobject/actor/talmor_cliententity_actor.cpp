#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/dynamics/kelto_collisionobject.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/kelto_posandoriinterpolator.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_movement_system.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "project/talmor/game/independent/core/talmor_game_core.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_serverentity_physicalobject.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo_stats.h"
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

struct ActorStatics
{
    Kelto_HashedList<Talmor_ClientEntity_Actor> xList{5};
    Kelto_HashedList<Talmor_ClientEntity_Actor> xRagdolls{2};
    Talmor_ClientActor_PhysicsServices* pxPhysics = nullptr;

    f32 afFallDamage[TALMOR_NUM_FALL_TYPES] = {};
    f32 afFallHeight[TALMOR_NUM_FALL_TYPES] = {};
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
    static ActorStatics s_xStatics;
    return s_xStatics;
}

// Shared by every actor's externally placed body.
Kelto_CollisionObject_Box& DefaultCollisionBox()
{
    static Kelto_CollisionObject_Box s_xBox(-0.3f, 0.3f, -1.8f, 0.0f, -0.3f, 0.3f);
    return s_xBox;
}

bool InRange(u32 u, u32 uLow, u32 uHigh) { return u >= uLow && u <= uHigh; }

// The hit locations whose effect and sound are the soft-tissue ones.
bool IsSoftHitLocation(u32 u)
{
    return u == 8 || u == 14 || InRange(u, 30, 32) || InRange(u, 35, 49) || InRange(u, 51, 60);
}

// A player GUID's slot in the per-player fields (0 or 1); -1 for anyone else. The
// dedicated server's players are 1001 and up, so the slot, not the GUID, picks the field.
s32 PlayerSlotOf(u32 uPlayerGuid)
{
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
      m_xLastHitImpulse(0.0f, 0.0f, 0.0f), m_iNoCollisionHandle(-1), m_uDamageSkinHash(0), m_uDeathCounter(0),
      m_uAttachmentBlueprintHash(0), m_bRagdollOnCreation(false), m_fHealthScale(100.0f),
      m_fLowHealthThreshold(20.0f), m_fSecondHealthValue(20.0f), m_fCountdown(0.0f), m_fPlayerTuningA(10.0f),
      m_fPlayerTuningB(0.25f), m_fPlayerTuningC(0.75f), m_fFocusLow(0.0f), m_fFocusHigh(0.0f), m_fCreationTime(0.0f),
      m_auCreationValues{}, m_uSearcherGuid(KELTO_GUID_UNREGISTERED), m_abCreationBools{false, false},
      m_pxAnimationHandler(nullptr), m_pxCamera(nullptr), m_pxHUDHandler(nullptr), m_pxInventorySystem(nullptr),
      m_pxPhysicsObjectHandler(nullptr), m_pxMoveTestsHandler(nullptr),
      m_pxHeartRateHandler(nullptr)
{
    for (AimRequester& rxRequester : m_axAimRequesters)
    {
        rxRequester.m_iMode = 0;
        rxRequester.m_xDirection = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
        for (f32& rfLimit : rxRequester.m_afLimits)
            rfLimit = PI;
        rxRequester.m_fTurnRate = 2.0f * PI;
    }
    SetBlueprintTypeHash(uBLUEPRINT_TYPE_ACTOR);
    m_uActorFlags = (m_uActorFlags & ~FLAG_GROUND_TYPE_MASK) | 1u;

    // Positions of an actor always count as movement, and the actor applies the replicated
    // animation and parent link itself.
    SetAlwaysMoving();
    SetFlagBits(FLAG_ANIMATION_LOCAL, true);

    if (S().afFallDamage[0] == 0.0f)
        LoadFallTypes();

    // The network server's actors get a body only once a side takes control of them.
    if (!Kelto_Network::IsServer() && S().pxPhysics)
    {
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
            pxBody->SetCollideWithMask(static_cast<u32>(-9));
            pxBody->SetInverseMass(0.0125f);
        }
    }
    // Waiting for the engine physical object's default physics state: Kelto_PhysicalObject::SetDefaultPhysicsState().

    m_fCreationTime = Kelto_Timers::GetSyncedTime();
    S().xList.AddToList(this, true);
    AddToUpdatableList();

    m_xVisionTimer1.Reset(NO_VISION_TIMER, -1.0f);
    m_xVisionTimer2.Reset(NO_VISION_TIMER, -1.0f);
}

Talmor_ClientEntity_Actor::~Talmor_ClientEntity_Actor()
{
    delete m_pxInventorySystem;
    m_pxInventorySystem = nullptr;
    // Waiting for the actor handlers: the animation handler (Talmor_Vertebrate_AnimationHandler), camera
    // (Talmor_Actor_Camera), HUD (Talmor_Actor_HUDHandler), move-tests (Talmor_Actor_MoveTestsHandler) and
    // heart-rate (Talmor_Actor_HeartRateHandler) handlers are deleted here; no actor makes them yet.
    DeletePhysicsObjectHandler();

    // Waiting for the audio systems: Kelto_Audio_System::StopSoundEvent() of the vocal and the looping sound
    // events (fade -1, option 1) when their handles are set, and for the local player's actor
    // Kelto_Audio_System::UnqueueMixerPreset() of "Death" (0x05B09274) and 0xFAF8B5A7.

    // The movement system goes with the engine physical object; the ragdoll bit goes with it.
    SetMovementSystem(nullptr);
    m_uActorFlags &= ~FLAG_RAGDOLLED_BY_ANIMATION;

    S().xList.RemoveFromList(this);
    LeaveRagdollList();
    RemoveFromUpdatableList();
}

void Talmor_ClientEntity_Actor::DeletePhysicsObjectHandler()
{
    delete m_pxPhysicsObjectHandler;
    m_pxPhysicsObjectHandler = nullptr;
    SetPhysicsObject(nullptr);
}

void Talmor_ClientEntity_Actor::LeaveRagdollList()
{
    if (S().xRagdolls.FindEntity(GetGuid(), false) == this)
        S().xRagdolls.RemoveFromList(this);
}

void Talmor_ClientEntity_Actor::PreDestructionShutdown()
{
    // Waiting for the inventory system's shutdown: Talmor_Inventory_System::Shutdown(), then the animation
    // handler's, Talmor_Vertebrate_AnimationHandler::Shutdown().
    Talmor_ClientEntity_PhysicalObject::PreDestructionShutdown();
}

// ---------------------------------------------------------------------------
// Creation

Kelto_Entity_Client* Talmor_ClientEntity_Actor::CreateFromCreateMessage(Kelto_Message* pxMessage)
{
    if (!pxMessage)
        return nullptr;
    Kelto_Entity_System::SetPendingCreationGuid(pxMessage->GetFromGuid());
    Talmor_ClientEntity_Actor* pxActor = new Talmor_ClientEntity_Actor(CLASS_ID);
    pxActor->HandleMessage(pxMessage);
    // Waiting for the GUI menu system: for the local player's actor, Kelto_GUIMenu_System::ClosePage() of the
    // respawn screen (0xFEBA0F94) when it is open.
    return pxActor;
}

bool Talmor_ClientEntity_Actor::HandleMessage(Kelto_Message* pxMessage)
{
    if (pxMessage && pxMessage->GetID() == KELTO_MSG_CLIENTCREATE)
    {
        // Waiting for the client actor's creation data: Talmor_ClientEntity_Actor::ReadClientCreateData() of the
        // create message.
        return true;
    }
    // Waiting for the client actor's message handling: Talmor_ClientEntity_Actor::HandleActorMessage() of the
    // actor's own messages; until then the game physical object takes them all.
    return Talmor_ClientEntity_PhysicalObject::HandleMessage(pxMessage);
}

void Talmor_ClientEntity_Actor::PostCreateInitialise()
{
    // Waiting for the actor's animations: Talmor_ClientEntity_Actor::CreateAnimations() when the actor has a
    // blueprint and no animation handler.
    Talmor_ClientEntity_PhysicalObject::PostCreateInitialise();
    // Waiting for the inventory system's post-creation step: Talmor_Inventory_System::PostCreateInitialise().

    if (IsActive() && !IsInVehicle())
    {
        // Waiting for the actor's animations: Talmor_ClientEntity_Actor::PlayDeadPoseAnimation(), the
        // animation placed and updated, the carried move (Talmor_Move_Carried) and carrying a body. Without an
        // animation handler only the dead pose without a ragdoll applies.
        const bool bDead = IsDeadAtCreation() || GetHealth() == 0.0f;
        if (bDead && !m_pxAnimationHandler && m_uCarrierGuid == KELTO_GUID_UNREGISTERED &&
            m_uCarriedBodyGuid == KELTO_GUID_UNREGISTERED)
        {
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
    // Waiting for the focus history and the actor camera: the local player's scope-camera focus history
    // (Talmor_ClientEntity_Actor::InitialiseFocusHistory) and Talmor_Actor_Camera. No actor is the local
    // player's on the dedicated server.
}

void Talmor_ClientEntity_Actor::MakeRagdollAtRest()
{
    // Waiting for the ragdolls: Talmor_ClientEntity_Actor::MakeRagdoll() with a zero impulse, for a dead actor
    // with an animation handler that has no ragdoll yet; it leaves the client updatable list first.
}

// ---------------------------------------------------------------------------
// Class lists and services

Talmor_ClientEntity_Actor* Talmor_ClientEntity_Actor::FindByGUID(u32 uGuid) { return S().xList.FindEntity(uGuid, true); }

Kelto_HashedList<Talmor_ClientEntity_Actor>& Talmor_ClientEntity_Actor::GetList() { return S().xList; }

Kelto_HashedList<Talmor_ClientEntity_Actor>& Talmor_ClientEntity_Actor::GetRagdollList() { return S().xRagdolls; }

bool Talmor_ClientEntity_Actor::IsInRagdollList(const Kelto_Entity_Renderable* pxEntity)
{
    if (!pxEntity)
        return false;
    const Kelto_Entity_Renderable* pxListed = S().xRagdolls.FindEntity(pxEntity->GetGuid(), false);
    return pxListed && pxListed == pxEntity;
}

void Talmor_ClientEntity_Actor::SetPhysicsServices(Talmor_ClientActor_PhysicsServices* pxServices)
{
    S().pxPhysics = pxServices;
}

Talmor_ClientActor_PhysicsServices* Talmor_ClientEntity_Actor::GetPhysicsServices() { return S().pxPhysics; }

void Talmor_ClientEntity_Actor::GetDefaultCollisionBox(Kelto_Vector_3& rxMin, Kelto_Vector_3& rxMax)
{
    rxMin = Kelto_Vector_3(-0.3f, -1.8f, -0.3f);
    rxMax = Kelto_Vector_3(0.3f, 0.0f, 0.3f);
}

// ---------------------------------------------------------------------------
// Console variables

void Talmor_ClientEntity_Actor::RegisterConsoleVariables()
{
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

// ---------------------------------------------------------------------------
// Fall tables

void Talmor_ClientEntity_Actor::LoadFallTypes()
{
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
    static const s32 s_aiLocations[] = {18, 20, 15, 17, 12, 13, 6, 7, 10, 4, -1, -1, 2};
    return uRegion < sizeof(s_aiLocations) / sizeof(s_aiLocations[0]) ? s_aiLocations[uRegion] : -1;
}

u32 Talmor_ClientEntity_Actor::GetHitLocationEffectHash(u32 uHitLocation)
{
    const Kelto_Blueprint* pxBlueprint = Kelto_Blueprint_System::GetBlueprint(HITLOCATION_BLUEPRINT_TYPE, HITLOCATION_BLUEPRINT);
    if (!pxBlueprint)
        return 0;
    return pxBlueprint->GetBlueprintValueHash(
        IsSoftHitLocation(uHitLocation) ? HITLOCATION_EFFECT_SOFT : HITLOCATION_EFFECT_OTHER, 0);
}

u32 Talmor_ClientEntity_Actor::GetHitLocationSoundHash(u32 u)
{
    const Kelto_Blueprint* pxBlueprint = Kelto_Blueprint_System::GetBlueprint(HITLOCATION_BLUEPRINT_TYPE, HITLOCATION_BLUEPRINT);
    if (!pxBlueprint)
        return 0;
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
    return Talmor_Game_Core::IsMultiplayerGame() && !IsAlive() && IsPlayer() && !IsLocalPlayer();
}

f32 Talmor_ClientEntity_Actor::GetVisionTimer(u32 uPlayerGuid)
{
    switch (PlayerSlotOf(uPlayerGuid))
    {
    case 0: return m_xVisionTimer1.GetValue();
    case 1: return m_xVisionTimer2.GetValue();
    default: return NO_VISION_TIMER;
    }
}

bool Talmor_ClientEntity_Actor::IsAwareOfPlayer(u32 uPlayerGuid) const
{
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
    m_bIsCarryingBody = bCarrying;
    // Waiting for the server actor's carrying: on the server, the server actor of the same GUID carries
    // m_uCarriedBodyGuid, or 999 when no longer carrying (Talmor_ServerEntity_Actor::SetCarryingBodyGuid()).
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
    // Waiting for the actor handlers: Talmor_Player::GetInputHandler() of the local player when it controls this
    // actor. The dedicated server has no local player, so there is none.
    return nullptr;
}

void Talmor_ClientEntity_Actor::ClearPlayerInfoGuid()
{
    m_uPlayerInfoGuid = KELTO_GUID_UNREGISTERED;
    if (IsActive() && !IsInUpdateList())
        AddToUpdatableList();
}

// ---------------------------------------------------------------------------
// Conversion into a player's actor

void Talmor_ClientEntity_Actor::MakeIntoPlayer(u32 uPlayerInfoGuid)
{
    if (uPlayerInfoGuid == m_uPlayerInfoGuid)
        return;

    const bool bLocal = Talmor_Game_Core::IsLocalPlayerGuid(GetGuid());
    const Kelto_Vector_3 xPosition = GetPosition();
    Kelto_Matrix_3x3 xOrientation = GetOrientation();
    if (bLocal && GetInterpolator())
        GetInterpolator()->GetOrientation(xOrientation);

    m_uActorFlags = (m_uActorFlags | FLAG_PLAYER) & ~FLAG_AI;
    m_uPlayerInfoGuid = uPlayerInfoGuid;
    m_uLastPlayerInfoGuid = uPlayerInfoGuid;

    // Waiting for the inventory system's local-player mark: Talmor_Inventory_System::SetLocalPlayer() (set for
    // the local player's actor, cleared otherwise), and the local player's current weapon moved to its hand.

    const bool bHandedToServer = (m_uActorFlags & FLAG_PHYSICS_HANDED_TO_SERVER) != 0;
    if (bLocal && bHandedToServer && Talmor_Settings::IsServer())
        DeletePhysicsObjectHandler(); // the server actor owns the body
    else
        SetUpPlayerPhysics(bLocal, xPosition, xOrientation);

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

    if (GetPhysicsObject())
    {
        GetPhysicsObject()->TeleportPosition(xPosition);
        GetPhysicsObject()->SetOrientation(xOrientation, false);
    }
    else if (!bHandedToServer)
    {
        static Kelto_ReportLimiter s_xNoBody;
        KELTO_LIMITED_ASSERTF(s_xNoBody, "Dynamic object not created when trying to make actor into a player.");
    }

    m_uActorFlags = (m_uActorFlags | FLAG_PLAYER) & ~FLAG_AI;
    m_uPlayerInfoGuid = uPlayerInfoGuid;

    // Waiting for the actor handlers: for the local player's actor, Talmor_Actor_HUDHandler,
    // Talmor_Actor_MoveTestsHandler and Talmor_Actor_HeartRateHandler made when missing, and the actor's GUID as
    // entry 0 of Kelto_Audio_System's local-player entities. The dedicated server has no local player.
}

void Talmor_ClientEntity_Actor::SetUpPlayerPhysics(bool bLocal, const Kelto_Vector_3& xPosition,
                                                   const Kelto_Matrix_3x3& xOrientation)
{
    Talmor_ClientActor_PhysicsServices* pxServices = S().pxPhysics;
    Kelto_CollisionObject* pxProxyData = pxServices ? pxServices->GetDefaultCollisionProxy(GetGuid()) : nullptr;
    if (!pxProxyData)
    {
        static Kelto_ReportLimiter s_xNoProxy;
        KELTO_LIMITED_ASSERTF(s_xNoProxy, "No default collision object for actor, physics won't be set up");
        return;
    }
    m_uPolygonFlagsToIgnore = static_cast<u16>(m_uPolygonFlagsToIgnore | 0x800);
    const s32 iProxyKind = pxServices->GetProxyKind(GetClassification(), true);
    const u32 uMode = bLocal ? Talmor_ClientActor_PhysicsHandler::MODE_LOCAL_CONTROL
                             : Talmor_ClientActor_PhysicsHandler::MODE_EXTERNAL_CONTROL;
    const bool bExisting = GetPhysicsObject() != nullptr;
    if (bExisting)
        m_pxPhysicsObjectHandler->Reinitialise(uMode, pxProxyData, iProxyKind, m_uPolygonFlagsToIgnore);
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
        if (bExisting)
            pxBody->SetPolygonFlagsToIgnore(m_uPolygonFlagsToIgnore);
        pxBody->SetGravityScale(2.0f);
        pxBody->SetActorMoveObstacle(true);
        pxBody->SetActorMoveTestsBodies(true);
        pxBody->TeleportPosition(xPosition);
        pxBody->SetOrientation(xOrientation, false);
        m_pxPhysicsObjectHandler->SetDesiredOrientation(xOrientation);
        pxBody->SetReportEnvironmentCollisions(true);
        pxBody->SetCollisionCategory(2);
        pxBody->SetCollideWithMask(static_cast<u32>(-25));
        if (bExisting)
            pxBody->SetInverseMass(0.0125f);
        if (m_uActorFlags & FLAG_PHYSICS_HANDED_TO_SERVER)
            m_pxPhysicsObjectHandler->EnableExternalControlPhysics(0);
        return;
    }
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
