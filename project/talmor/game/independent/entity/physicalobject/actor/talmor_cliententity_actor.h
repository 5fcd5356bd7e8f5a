#ifndef TALMOR_CLIENTENTITY_ACTOR_H
#define TALMOR_CLIENTENTITY_ACTOR_H

// The client half of every soldier, player-driven or AI (same GUID as the
// server actor). Every machine that runs client entities has one per actor,
// the dedicated server included, where no actor is the local player's: players'
// actors there are driven by interpolating the replicated state, like AI ones.
//
// The actor's handler objects (animation, physics, camera, HUD, move tests,
// heart rate) come from later systems; a pointer is null while its object is
// absent, and every user checks it. Main thread only.

#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/entity/physicalobject/kelto_cliententity_physicalobject.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_cliententity_physicalobject.h"
#include "project/talmor/game/independent/core/talmor_interpolator.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_owner.h"

class Kelto_CollisionObject;
class Kelto_Message;
class Kelto_Move;
class Kelto_Quat;
class Talmor_Inventory_Item;
class Talmor_MoveData;
class Talmor_Movement_System;
class Kelto_Physics_Object;
class Kelto_ReportLimiter;
class Talmor_Actor_Camera;
class Talmor_Actor_HeartRateHandler;
class Talmor_Actor_HUDHandler;
class Talmor_Actor_MoveTestsHandler;
class Talmor_Inventory_System;
class Talmor_Vertebrate_AnimationHandler;

static const u32 TALMOR_NUM_FALL_TYPES = 5;

enum Talmor_ActorStance : u32
{
    TALMOR_ACTORSTANCE_CROUCHING = 0,
    TALMOR_ACTORSTANCE_PRONE = 1,
    TALMOR_ACTORSTANCE_STANDING = 2,
    TALMOR_ACTORSTANCE_INCAPACITATED = 3,
    TALMOR_ACTORSTANCE_NONE = 4,
};

// Who asks for the aim; the order is also the priority, 0 highest.
enum Talmor_AimDirectionRequester : u32
{
    AIMDIRREQ_MOVE = 0,
    AIMDIRREQ_ITEM = 1,
    AIMDIRREQ_ACTOR = 2,
};

enum Talmor_AimDirectionMode : s32
{
    AIMDIRMODE_NONE = 0,
    AIMDIRMODE_FOLLOW_BODY = 1,
    AIMDIRMODE_TURN_TO_DIRECTION = 2,
    AIMDIRMODE_EXTERNAL = 3,
    AIMDIRMODE_LIMITED = 4,
};

enum Talmor_AimLimitDirection : u32
{
    AIM_DIRECTION_LEFT = 0,
    AIM_DIRECTION_RIGHT = 1,
    AIM_DIRECTION_UP = 2,
    AIM_DIRECTION_DOWN = 3,
    AIM_DIRECTION_ALL = 4, // a command value for SetAimLimit, never a stored index
    NUM_AIM_LIMITS = 5,
};

// The movement states the actor's own queries test; the cover moves and the move tests assign them.
enum Talmor_Actor_MovementState : u32
{
    TALMOR_MOVEMENTSTATE_NONE = 0,
    TALMOR_MOVEMENTSTATE_COVER_1 = 1,
    TALMOR_MOVEMENTSTATE_COVER_2 = 2,
    TALMOR_MOVEMENTSTATE_EMERGE_1 = 4,
    TALMOR_MOVEMENTSTATE_EMERGE_2 = 5,
    TALMOR_MOVEMENTSTATE_EMERGE_3 = 6,
    TALMOR_MOVEMENTSTATE_ENTERING_COVER = 9,
    TALMOR_MOVEMENTSTATE_IN_COVER = 11,
    TALMOR_MOVEMENTSTATE_COVER_SIDE_1 = 12,
    TALMOR_MOVEMENTSTATE_COVER_SIDE_2 = 13,
};

enum Talmor_ActorCarriedState : u32
{
    TALMOR_ACTORCARRIED_GRABBED = 0,
    TALMOR_ACTORCARRIED_PICKEDUP = 1,
    TALMOR_ACTORCARRIED_CARRIED = 2,
    TALMOR_ACTORCARRIED_DROPPED = 3,
    TALMOR_ACTORCARRIED_NONE = 4,
};

// The actor's physics-object handler as the actor drives it.
class Talmor_ClientActor_PhysicsHandler
{
public:
    // The stance decides the body's upright handling and collision category; a descriptor's proxy
    // replaces the collision proxy.
    virtual void SetStance(u32 /*uStance*/) {}
    virtual void SetCollisionProxy(Kelto_CollisionObject* /*pxProxyData*/, s32 /*iProxyKind*/) {}
    enum : u32
    {
        MODE_LOCAL_CONTROL = 1,    // a dynamic body this machine moves
        MODE_EXTERNAL_CONTROL = 2, // a body placed from outside (the network)
    };
    virtual ~Talmor_ClientActor_PhysicsHandler() {}
    virtual void Reinitialise(u32 uMode, Kelto_CollisionObject* pxProxyData, s32 iProxyKind,
                              u16 usPolygonFlagsToIgnore) = 0;
    virtual Kelto_Physics_Object* GetPhysicsObject() = 0;
    virtual void SetDesiredOrientation(const Kelto_Matrix_3x3& xOrientation) = 0;
    virtual void EnableExternalControlPhysics(u32 uRequester) = 0;
};

// What the actor needs of the actor handlers and collision descriptors, which
// later systems provide; with none installed actors get no physics handler.
class Talmor_ClientActor_PhysicsServices
{
public:
    virtual ~Talmor_ClientActor_PhysicsServices() {}
    virtual Talmor_ClientActor_PhysicsHandler* CreateHandler(u32 uGuid, u32 uMode, Kelto_CollisionObject* pxProxyData,
                                                             s32 iProxyKind, u16 usPolygonFlagsToIgnore) = 0;
    // The proxy data of the actor's default collision descriptor; null when it has none.
    virtual Kelto_CollisionObject* GetDefaultCollisionProxy(u32 uActorGuid) = 0;
    // The proxy kind the handler uses for a classification.
    virtual s32 GetProxyKind(u16 usClassification, bool bPlayer) = 0;
    // The collision-proxy data of the collision descriptor with that hash; null without one.
    virtual Kelto_CollisionObject* GetCollisionDescriptorProxy(u32 /*uDescriptorHash*/) { return nullptr; }
};

// What the actor asks of a client turret it sits at.
class Talmor_ClientActor_Turret
{
public:
    virtual ~Talmor_ClientActor_Turret() {}
    virtual Talmor_Inventory_Item* GetCurrentWeapon() = 0;
    // The yaw of the turret's facing, radians.
    virtual f32 GetHeading() = 0;
    virtual void ClearUser() = 0;
};

// What the actor asks of the handlers and the parts of itself that later systems build: the
// move-tests handler, the HUD, the animation handler and the vocals. The dedicated server has no
// local player, so the move tests and the HUD are absent on it; each call answers as "absent" in
// the defaults.
class Talmor_ClientActor_Handlers
{
public:
    virtual ~Talmor_ClientActor_Handlers() {}
    // Move tests.
    virtual bool HasMoveTests() { return false; }
    virtual u32 GetPendingMoveKind() { return 0; }
    virtual void ResetMoveTests() {}
    // Makes the stance's transition move kind pending.
    virtual void SetMoveTestsStance(u32 /*uStance*/) {}
    // Starts the pending transition move; whether it started.
    virtual bool StartPendingTransition() { return false; }
    // Asks for one transition (kind 8, 9 or 10 and the toggles' own); whether it may go ahead.
    virtual bool RequestStanceTransition(u32 /*uFromStance*/, u32 /*uToStance*/) { return true; }
    virtual bool GetMoveTestsVelocity(Kelto_Vector_3& /*rxVelocity*/) { return false; }
    // The HUD.
    virtual void ShowStanceRefusal(u32 /*uCode*/) {}
    // The animation handler.
    virtual bool HasStanceTweenPending() { return false; }
    virtual void SetStanceTweenTime(f32 /*fSeconds*/) {}
    virtual bool IsVehicleDeathAnimationPlaying() { return false; }
    virtual void StopFlinchesInGroup() {}
    // The vocals.
    virtual void PlayVocal(u32 /*uType*/) {}
};

// Makes the moves of the actor's move set by their class-name hash; null for a class it lacks.
class Talmor_ClientActor_MoveFactory
{
public:
    virtual ~Talmor_ClientActor_MoveFactory() {}
    virtual Kelto_Move* CreateMove(u32 uClassNameHash, Talmor_Movement_System* pxSystem) = 0;
};

class Talmor_ClientEntity_Actor : public Talmor_ClientEntity_PhysicalObject, public Talmor_Inventory_Owner
{
public:
    // Actor state bits (m_uActorFlags).
    enum : u32
    {
        FLAG_GROUND_TYPE_MASK = 0x3,
        FLAG_PLAYER = 1u << 2,
        FLAG_LOCAL_PLAYER = 1u << 3,
        FLAG_AI = 1u << 4,
        FLAG_SCOPED = 1u << 5,
        FLAG_FALLING = 1u << 6,
        FLAG_BINOCULARS = 1u << 7,
        FLAG_DEAD_AT_CREATION = 1u << 8,
        FLAG_RAGDOLLED_BY_ANIMATION = 1u << 9,
        FLAG_STATE_BIT_10 = 1u << 10,
        FLAG_FALL_DAMAGE_PENDING = 1u << 11,
        FLAG_ANIMATION = 1u << 12,
        FLAG_SERVER_ONE_SHOT = 1u << 13,
        FLAG_FORCED_STATE = 1u << 14,
        FLAG_BULLETCAM_KILL = 1u << 15,
        FLAG_BULLETCAM_STATE = 1u << 16,
        FLAG_BULLETCAM_DEATH_REACTION = 1u << 17,
        FLAG_PHYSICS_HANDED_TO_SERVER = 1u << 18,
        FLAG_AWARE_OF_PLAYER_1 = 1u << 20,
        FLAG_AWARE_OF_PLAYER_2 = 1u << 21,
        FLAG_INPUT = 1u << 22,
        FLAG_CORPSE_SEARCHED = 1u << 23,
        FLAG_LOW_HEALTH = 1u << 24,
        FLAG_BLUEPRINT = 1u << 25,
        FLAG_CREATION_BOOL = 1u << 26,
        FLAG_BEHAVIOUR = 1u << 27,
        FLAG_INSIDE_EXPLODING_VEHICLE = 1u << 28,
        FLAG_CANNOT_BE_DAMAGED = 1u << 29,
    };
    static const u16 CLASS_ID = 0x8001; // TALMOR_ENTITYCLASS_ACTOR
    static const u32 NUM_AIMDIRREQ = 3;
    static const u32 NUM_PASSENGER_BITS = 13;
    static const u32 NUM_VOCAL_SOUNDS = 18;
    static const u32 FALL_TYPE_UNDEFINED = 5;
    static const u32 uPLAYER_1_GUID = 1000;
    static const u32 uPLAYER_2_GUID = 1001;
    static const u32 uBLUEPRINT_TYPE_ACTOR = 0x0585A9F5;  // "actor"
    static const u32 uBLUEPRINT_TYPE_PLAYER = 0xC53E9AE1; // "Player"
    static const u32 uFALL_BLUEPRINT_PARENT = 0x996C0DCC;
    static constexpr f32 NO_VISION_TIMER = 1e30f;

    typedef Talmor_Interpolator<f32, 2> VisionTimerInterpolator;

    explicit Talmor_ClientEntity_Actor(u16 usClassification);
    ~Talmor_ClientEntity_Actor() override;

    // Creation and the class lists.
    static Kelto_Entity_Client* CreateFromCreateMessage(Kelto_Message* pxMessage);
    static Talmor_ClientEntity_Actor* FindByGUID(u32 uGuid);
    static Kelto_HashedList<Talmor_ClientEntity_Actor>& GetList();
    static Kelto_HashedList<Talmor_ClientEntity_Actor>& GetRagdollList();
    static bool IsInRagdollList(const Kelto_Entity_Renderable* pxEntity);
    static void SetPhysicsServices(Talmor_ClientActor_PhysicsServices* pxServices);
    static Talmor_ClientActor_PhysicsServices* GetPhysicsServices();

    // Console variables: the actor's own, and those the server actor reads.
    static void RegisterConsoleVariables();
    static void RegisterServerConsoleVariables();
    static f32 GetWeaponDropDelay();
    static bool GetRenderServerPosAndOri();
    static f32 GetPickupKick();
    static f32 GetPickupSpin();
    static f32 GetFootstepSoundTimer();

    // Fall tables, filled from the fall blueprints.
    static void LoadFallTypes();
    static void ClearFallTypes();
    static f32 GetFallDamagePercentage(u32 uFallType);
    static f32 GetFallHeightThreshold(u32 uFallType);
    // Index 5 holds the fall time the input handler compares with.
    static f32 GetFallThirdValue(u32 uIndex);
    static u32 GetFallCameraShakeHash(u32 uFallType);

    // Hit locations of the body's collision proxies.
    static u32 GetBodyPartNameHash(u32 uHitLocation);
    static u32 GetHitRegion(u32 uHitLocation);
    static s32 GetRegionHitLocation(u32 uRegion);
    u32 GetHitLocationEffectHash(u32 uHitLocation);
    u32 GetHitLocationSoundHash(u32 uHitLocation);

    // Kelto_Entity
    void PreDestructionShutdown() override;
    bool HandleMessage(Kelto_Message* pxMessage) override;
    void PostCreateInitialise() override;

    // Kelto_ClientEntity_PhysicalObject: alive while health is left or incapacitation time.
    bool IsAlive() override;

    // The game physical-object interface.
    virtual bool IsLocalPlayer() const { return (m_uActorFlags & FLAG_LOCAL_PLAYER) != 0; }
    virtual bool IsDeadRemotePlayer();
    virtual bool IsDeadAtCreation() const { return (m_uActorFlags & FLAG_DEAD_AT_CREATION) != 0; }
    virtual u32 GetPlayerInfoGuid() const { return m_uPlayerInfoGuid; }
    virtual bool IsPlayer() const { return (m_uActorFlags & FLAG_PLAYER) != 0; }
    virtual bool IsAI() const { return (m_uActorFlags & FLAG_AI) != 0; }
    virtual f32 GetVisionTimer(u32 uPlayerGuid);
    virtual u32 GetCurrentAlertState() const { return m_uCurrentAlertState; }
    virtual Talmor_Inventory_System* GetInventorySystem() const { return m_pxInventorySystem; }
    virtual bool IsTaggable() const { return IsAI(); }
    virtual bool CanBeDamaged() const { return (m_uActorFlags & FLAG_CANNOT_BE_DAMAGED) == 0; }
    // The game physical object asks through its own forms of these.
    bool IsDeadAtCreation() override { return static_cast<const Talmor_ClientEntity_Actor*>(this)->IsDeadAtCreation(); }
    Talmor_Inventory_System* GetInventorySystem() override { return m_pxInventorySystem; }
    bool IsTaggable() override { return IsAI(); }
    bool CanBeDamaged(const Talmor_ClientPhysicalObject_Hit&) override { return CanBeDamaged(); }

    // The actor's own table.
    virtual void MakeIntoPlayer(u32 uPlayerInfoGuid);
    virtual void ClearPlayerInfoGuid();
    virtual u32 GetLastPlayerInfoGuid() const { return m_uLastPlayerInfoGuid; }
    virtual s32 GetMoveSpeed() const { return m_iMoveSpeed; }
    virtual bool WasCrouching() const { return m_ePrevStance == TALMOR_ACTORSTANCE_CROUCHING; }
    virtual bool WasProne() const { return m_ePrevStance == TALMOR_ACTORSTANCE_PRONE; }
    virtual bool WasStanding() const { return m_ePrevStance == TALMOR_ACTORSTANCE_STANDING; }
    virtual bool WasIncapacitated() const { return m_ePrevStance == TALMOR_ACTORSTANCE_INCAPACITATED; }
    virtual bool IsCrouching() const { return m_eStance == TALMOR_ACTORSTANCE_CROUCHING; }
    virtual bool IsProne() const { return m_eStance == TALMOR_ACTORSTANCE_PRONE; }
    virtual bool IsStanding() const { return m_eStance == TALMOR_ACTORSTANCE_STANDING; }
    virtual bool IsIncapacitated() const { return m_eStance == TALMOR_ACTORSTANCE_INCAPACITATED; }
    virtual bool IsScoped() const { return (m_uActorFlags & FLAG_SCOPED) != 0; }
    virtual bool IsFalling() const { return (m_uActorFlags & FLAG_FALLING) != 0; }
    virtual bool IsUsingBinoculars() const { return (m_uActorFlags & FLAG_BINOCULARS) != 0; }
    virtual void StartCountdown();
    virtual bool IsPlayingMove() const;

    // Aim: three requesters steer the aim within their limits and at their rates.
    void SetAimDirectionRequest(u32 eReq, s32 iMode);
    void SetAimRequestDirection(u32 eReq, const Kelto_AVector3& xDirection);
    void SetAimLimit(u32 eReq, u32 eLimit, f32 fValue);
    void SetAimRate(u32 eReq, f32 fRate);
    s32 GetActiveAimDirectionMode() const;
    Kelto_AVector3& GetAimRequestDirection(Kelto_AVector3& rxDirection);
    f32 GetAimLimit(u32 eLimit) const;
    f32 GetAimRate() const;
    virtual void GetAimDirection(Kelto_AVector3& rxDirection);
    // fBlendTime -1: the body rig's default blend.
    virtual void SetAimDirection(const Kelto_AVector3& xDirection, f32 fBlendTime);
    void GetViewDirection(Kelto_Vector_3& rxDirection);
    void SetViewDirection(const Kelto_Vector_3& xDirection, f32 fBlendTime);
    virtual void GetFlatViewDirection(Kelto_AVector3& rxDirection);
    virtual void UpdateAimDirection();
    virtual Kelto_Quat& CalculateDesiredOrientation(Kelto_Quat& rxOrientation);

    // Inventory and weapons.
    void CreateInventorySystem();
    virtual Talmor_Inventory_Item* GetCurrentWeapon();
    Talmor_Inventory_Item* GetAimWeapon();
    Talmor_Inventory_Item* GetCurrentItem();
    Talmor_Inventory_Item* GetWeaponItem(u32 uKey);
    bool HasUsableWeapon();
    virtual void StowWeaponInstantly();
    virtual void StowWeapon(bool bInstant);
    virtual void DrawWeapon(bool bInstant);
    virtual bool IsWeaponStowed();
    // The weapons group's own road for putting the current weapon away at once, and for its draw animation.
    void HolsterCurrentWeapon() { StowWeaponInstantly(); }
    bool PlayWeaponAnimation(bool bFlag, u32 uAnimationHash, f32 fBlend) { return PlayReaction(bFlag, uAnimationHash, fBlend); }
    void DropWeapon();
    bool PlayReaction(bool bFlag, u32 uReactionHash, f32 fBlendTime) override;
    virtual bool CanPlayMove(u32 uAnimationHash, f32 fTime, bool bFlag);
    bool IsValidTarget(bool bRequireAlive) override;

    // The movement system and the move set.
    bool CreateMovementSystem() override;
    void DestroyMovementSystem();
    Talmor_Movement_System* GetTalmorMovementSystem() const;
    static void SetMoveFactory(Talmor_ClientActor_MoveFactory* pxFactory);
    // The creation order of the move set, as class-name hashes.
    static u32 GetNumMoveSetClasses();
    static u32 GetMoveSetClassHash(u32 uIndex);

    // Body points and rays.
    bool GetEyesPosition(Kelto_Vector_3& rxPosition, bool bFlag);
    bool GetHeadPosition(Kelto_Vector_3& rxPosition, bool bFlag);
    void GetCameraPlacement(Kelto_Vector_3& rxPosition, Kelto_Matrix_3x3& rxOrientation);
    void GetMovementDirection(Kelto_Vector_3& rxDirection) const { rxDirection = m_xMovementDirection; }
    void SetMovementDirection(const Kelto_Vector_3& xDirection, f32 /*fTimeStamp*/) { m_xMovementDirection = xDirection; }
    void GetMovementTurnRates(f32& rfSlowRate, f32& rfFastRate, f32& rfStartAngle, f32& rfEndAngle) const;
    bool IsAimBelowMiddle();
    static bool FindActorNearRay(const Kelto_Vector_3& xOrigin, const Kelto_Vector_3& xDirection, f32 fMaxDistance,
                                 u32 uIgnoreGuid, u32& ruGuid, f32& rfDistance, f32& rfWeight);
    f32 GetRayTargetInnerRadius() const { return m_fRayTargetInnerRadius; }
    f32 GetRayTargetOuterRadius() const { return m_fRayTargetOuterRadius; }
    void SetRayTargetRadii(f32 fInner, f32 fOuter)
    {
        m_fRayTargetInnerRadius = fInner;
        m_fRayTargetOuterRadius = fOuter;
    }

    // Movement state and the current move.
    u32 GetMovementState(bool bOwnOnly);
    void SetMovementState(u32 uState);
    bool IsInMovementState4() { return GetMovementState(false) == TALMOR_MOVEMENTSTATE_EMERGE_1; }
    bool IsPlayingVaultMove() const { return IsPlayingMoveOfKind(1); }
    bool IsPlayingMantleOnMove() const { return IsPlayingMoveOfKind(2); }
    bool IsPlayingClimbUpMove() const { return IsPlayingMoveOfKind(3); }
    bool IsPlayingEnterCoverMove() const { return IsPlayingMoveOfKind(4); }
    bool IsPlayingExitCoverMove() const { return IsPlayingMoveOfKind(5); }
    bool IsPlayingStanceChangeMove() const;
    bool IsPlayingCoverCornerTurnMove() const { return IsPlayingMoveOfKind(12); }
    bool IsPlayingCoverEmergeMove() const { return IsPlayingMoveOfKind(13); }
    bool IsPlayingKind14Move() const { return IsPlayingMoveOfKind(14); }
    bool IsPlayingFallOrImpactMove() const { return IsPlayingMoveOfKind(17); }
    bool IsPlayingTurretMountMove() const { return IsPlayingMoveOfKind(20); }
    bool IsPlayingTurretDismountMove() const { return IsPlayingMoveOfKind(21); }
    bool IsPlayingTurretTurnMove() const { return IsPlayingMoveOfKind(31); }
    virtual bool IsWeaponUseAllowedByMove() const { return IsAllowedByMove(1u << 4); }
    bool IsStanceChangeAllowedByMove() const { return IsAllowedByMove(1u << 5); }
    bool IsInteractionAllowedByMove() const { return IsAllowedByMove(1u << 6); }
    bool IsPlayingStealthKilledMove() const;
    bool IsPlayingStealthKillMove() const;
    bool IsPlayingVehicleDeathMove();
    bool GetMoveDesiredVelocity(Kelto_Vector_3& rxVelocity, s32& riMoving);
    Talmor_MoveData* GetCurrentMoveData() const;
    void SetMoveSpeed(s32 iSpeed);
    s32 GetPrevMoveSpeed() const { return m_iPrevMoveSpeed; }
    bool CanPlayIdleAnimation() const;

    // Stance, carrying and incapacitation.
    virtual void ChangeStance(u32 eNewStance, bool bSkipTransition);
    u32 GetStance(bool bShown);
    void SetStanceTransitionDone(bool bDone) { m_bStanceTransitionDone = bDone; }
    bool IsStanceTransitionDone() const { return m_bStanceTransitionDone; }
    void SetTransitionStance(Talmor_ActorStance eStance) { m_eTransitionStance = eStance; }
    bool RequestCrouchToggle();
    bool RequestProneToggle();
    void SetCarriedState(u32 eState);
    void SetResuscitating(bool bResuscitating);
    void ReleaseTurret();
    void DropCarriedBody();
    void SetTurretGuids(u32 uTurretGuid, u32 uMountedTurretGuid)
    {
        m_uTurretGuid = uTurretGuid;
        m_uMountedTurretGuid = uMountedTurretGuid;
    }
    u32 GetTurretGuid() const { return m_uTurretGuid; }
    u32 GetMountedTurretGuid() const { return m_uMountedTurretGuid; }
    f32 GetResuscitationTimeLeft() const { return m_fResuscitationTimeLeft; }

    // The services later systems provide; null while absent.
    typedef Talmor_ClientActor_Turret* (*TurretLookup)(u32 uGuid);
    static void SetTurretLookup(TurretLookup pfnLookup);
    void SetHandlers(Talmor_ClientActor_Handlers* pxHandlers) { m_pxHandlers = pxHandlers; }
    Talmor_ClientActor_Handlers* GetHandlers() const { return m_pxHandlers; }

    // Inventory owner.
    u32 GetInventoryOwnerGuid() const override { return GetGuid(); }
    Kelto_Entity_Client* GetInventoryClientEntity() override { return this; }
    bool IsInventoryOwnerActor() const override { return true; }
    bool IsInventoryOwnerPlayerControlled() const override { return IsPlayer(); }
    bool IsInventoryOwnerAIControlled() const override { return !IsPlayer(); }
    bool PermitsItemUse() const override { return IsWeaponUseAllowedByMove(); }
    Kelto_PhysicalObject_AttachmentManager* GetInventoryAttachmentManager() override { return GetAttachmentManager(); }

    // Activation carries the current weapon with it.
    void Activate() override;
    void Deactivate() override;

    // Queries and setters.
    bool IsAwareOfPlayer(u32 uPlayerGuid) const;
    bool IsCarryingBody() const { return m_bIsCarryingBody; }
    void SetCarryingBody(bool bCarrying);
    u32 GetCarriedBodyGuid() const { return m_uCarriedBodyGuid; }
    void SetCarriedBodyGuid(u32 uGuid) { m_uCarriedBodyGuid = uGuid; }
    void SetCarrierGuid(u32 uGuid);
    u32 GetCarrierGuid() const { return m_uCarrierGuid; }
    bool IsCarriedStateCarried() const { return m_eCarriedState == TALMOR_ACTORCARRIED_CARRIED; }
    Talmor_ActorCarriedState GetCarriedState() const { return m_eCarriedState; }
    bool IsInVehicle() const { return (m_uVehiclePassengerFlags & ((1u << NUM_PASSENGER_BITS) - 1)) != 0; }
    void SetVehiclePassengerFlags(u32 uFlags) { m_uVehiclePassengerFlags = uFlags; }
    Talmor_ActorStance GetTransitionStance() const { return m_eTransitionStance; }
    u32 GetOwnMovementState() const { return m_eMovementState; }
    u16 GetPolygonFlagsToIgnore() const { return m_uPolygonFlagsToIgnore; }
    bool IsCorpseSearched() const { return (m_uActorFlags & FLAG_CORPSE_SEARCHED) != 0; }
    void SetCorpseSearched(bool bSet) { SetActorFlag(FLAG_CORPSE_SEARCHED, bSet); }
    bool IsForcedStateSet() const { return (m_uActorFlags & FLAG_FORCED_STATE) != 0; }
    void SetForcedStateFlag(bool bSet) { SetActorFlag(FLAG_FORCED_STATE, bSet); }
    void SetScoped(bool bSet) { SetActorFlag(FLAG_SCOPED, bSet); }
    void SetFalling(bool bSet) { SetActorFlag(FLAG_FALLING, bSet); }
    void SetUsingBinoculars(bool bSet) { SetActorFlag(FLAG_BINOCULARS, bSet); }
    void SetStateBit10(bool bSet) { SetActorFlag(FLAG_STATE_BIT_10, bSet); }
    bool IsStateBit10Set() const { return (m_uActorFlags & FLAG_STATE_BIT_10) != 0; }
    bool IsStateBit25Set() const { return (m_uActorFlags & FLAG_BLUEPRINT) != 0; }
    bool IsResuscitating() const { return m_bResuscitating; }
    u32 GetGroundType() const { return m_uActorFlags & FLAG_GROUND_TYPE_MASK; }
    u32 GetActorFlags() const { return m_uActorFlags; }
    void SetActorFlag(u32 uBits, bool bSet) { m_uActorFlags = bSet ? (m_uActorFlags | uBits) : (m_uActorFlags & ~uBits); }
    bool IsOnTurret() const { return m_uMountedTurretGuid != KELTO_GUID_UNREGISTERED; }
    f32 GetCountdown() const { return m_fCountdown; }
    f32 GetCreationTime() const { return m_fCreationTime; }
    // Null on a machine without a local player.
    Talmor_Actor_HUDHandler* GetHUDHandler() const { return m_pxHUDHandler; }
    Talmor_Actor_Camera* GetCamera() const { return m_pxCamera; }
    Talmor_Vertebrate_AnimationHandler* GetAnimationHandler() const { return m_pxAnimationHandler; }
    Talmor_ClientActor_PhysicsHandler* GetPhysicsObjectHandler() const { return m_pxPhysicsObjectHandler; }
    // The local player's input handler when the local player controls this actor; null otherwise.
    class Talmor_Actor_InputHandler* GetInputHandler() const;
    VisionTimerInterpolator& GetVisionTimerInterpolator(u32 uSlot) { return uSlot == 0 ? m_xVisionTimer1 : m_xVisionTimer2; }

    // The default collision box of an actor.
    static void GetDefaultCollisionBox(Kelto_Vector_3& rxMin, Kelto_Vector_3& rxMax);

private:
    struct AimRequester
    {
        s32 m_iMode;
        Kelto_Vector_3 m_xDirection;
        f32 m_afLimits[4];
        f32 m_fTurnRate;
    };

    // The physics object's orientation, or the actor's own without a body.
    const Kelto_Matrix_3x3& GetBodyOrientation();
    bool IsPlayingMoveOfKind(u32 uKind) const;
    // Bits of the current move's permission word; true while no move plays.
    bool IsAllowedByMove(u32 uBits) const;
    u32 GetCurrentMoveHash() const;
    Talmor_ClientActor_Turret* FindMountedTurret() const;
    // The turn from the current aim toward a target, both in the body frame, at most fMaxStep per angle.
    bool TurnAimToward(const Kelto_Matrix_3x3& xBody, const Kelto_Vector_3& xTarget, f32 fMaxStep,
                       Kelto_Vector_3& rxAim) const;
    void GetNodeOrOwnPlacement(Kelto_Vector_3& rxPosition, Kelto_Matrix_3x3& rxOrientation);
    void DeletePhysicsObjectHandler();
    // Sets up a physics handler for the control this machine has (player's actors).
    void SetUpPlayerPhysics(bool bLocal, const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation);
    void MakeRagdollAtRest();
    void LeaveRagdollList();

    // Identity and control.
    u32 m_uPlayerInfoGuid;
    u32 m_uLastPlayerInfoGuid;
    u32 m_uActorFlags;
    u32 m_uVehiclePassengerFlags;
    u16 m_uPolygonFlagsToIgnore;
    u32 m_uDeadPoseAnimHash;
    u32 m_uForcedFidgetTemplateOverride;
    u32 m_uTurretGuid;
    u32 m_uMountedTurretGuid;
    u32 m_uVehicleGuid;
    u32 m_uDismountVehicleGuid;
    bool m_bDismountRequested;
    u32 m_uLootBlueprintHash;

    // Stance and movement.
    Talmor_ActorStance m_eStance;
    Talmor_ActorStance m_ePrevStance;
    u32 m_eIdleMixStance;
    Talmor_ActorStance m_eTransitionStance;
    u32 m_eMovementState;
    s32 m_iMoveSpeed;
    s32 m_iPrevMoveSpeed;
    bool m_bStanceTransitionDone;

    // Aim.
    AimRequester m_axAimRequesters[NUM_AIMDIRREQ];
    Kelto_Vector_3 m_xPrevBodyForward;
    bool m_bFollowedBodyLastFrame;
    f32 m_afAimLimitsA[4];
    f32 m_afAimLimitsB[4];
    Kelto_Vector_3 m_xFallbackAimDirection;

    // Fall.
    f32 m_fFallTime;
    f32 m_fFallStartHeight;

    // Pickups, corpses and carrying.
    f32 m_fPickupCooldown;
    bool m_bSearchingCorpse;
    u32 m_uCorpseGuid;
    bool m_bUsingCrate;
    u32 m_uCrateGuid;
    bool m_bIsCarryingBody;
    u32 m_uCarriedBodyGuid;
    bool m_bInteractionStanceChange;
    u32 m_uCarrierGuid;
    Talmor_ActorCarriedState m_eCarriedState;
    u32 m_uCorpseSearchSoundHash;
    u32 m_uPickupSoundHash;
    bool m_bWeaponDropped;
    f32 m_fWeaponDropTimer;

    // Replicated AI state.
    u32 m_uCurrentAlertState;
    u32 m_uCurrentAITarget;
    f32 m_fVisionTimer_Player1;
    f32 m_fVisionTimer_Player2;
    VisionTimerInterpolator m_xVisionTimer1;
    VisionTimerInterpolator m_xVisionTimer2;

    // Incapacitation and resuscitation.
    f32 m_fIncapacitationTimeLeft;
    bool m_bResuscitating;
    bool m_bResuscitationBlocked;
    bool m_bBeingResuscitated;
    f32 m_fResuscitationTimeLeft;
    f32 m_fResuscitationTime;

    // Sound and effects.
    s32 m_iVocalSoundHandle;
    u32 m_uCurrentVocalType;
    u32 m_auVocalSoundHashes[NUM_VOCAL_SOUNDS];
    bool m_bVocalsMuted;
    f32 m_fBreathTimer;
    f32 m_fBreathThreshold;
    f32 m_fFallVocalTime;
    s32 m_iLoopingSoundHandle;
    bool m_bIdleMixerPresetOn;
    f32 m_fIdleMixerPresetTimer;
    f32 m_fIdleMixerPresetDelay;
    s32 m_iLowHealthShakeHandle;
    s32 m_iRunShakeHandle;

    // Damage and ragdoll.
    Kelto_Vector_3 m_xRagdollImpulse;
    Kelto_Vector_3 m_xRagdollImpulsePosition;
    Kelto_Vector_3 m_xLastHitImpulse;
    s32 m_iNoCollisionHandle;
    u32 m_uDamageSkinHash;
    u32 m_uDeathCounter;
    u32 m_uAttachmentBlueprintHash;
    bool m_bRagdollOnCreation;

    // Health and tuning.
    f32 m_fHealthScale;
    f32 m_fLowHealthThreshold;
    f32 m_fSecondHealthValue;
    f32 m_fCountdown;
    f32 m_fPlayerTuningA;
    f32 m_fRayTargetInnerRadius;
    f32 m_fRayTargetOuterRadius;

    // Focus history.
    f32 m_fFocusLow;
    f32 m_fFocusHigh;

    // Creation values.
    f32 m_fCreationTime;
    u32 m_auCreationValues[3];
    u32 m_uSearcherGuid;
    bool m_abCreationBools[2];

    // Owned handler objects (null while absent).
    Talmor_Vertebrate_AnimationHandler* m_pxAnimationHandler;
    Talmor_Actor_Camera* m_pxCamera;
    Talmor_Actor_HUDHandler* m_pxHUDHandler;
    Talmor_Inventory_System* m_pxInventorySystem;
    Talmor_ClientActor_PhysicsHandler* m_pxPhysicsObjectHandler;
    Talmor_Actor_MoveTestsHandler* m_pxMoveTestsHandler;
    Talmor_Actor_HeartRateHandler* m_pxHeartRateHandler;
    Talmor_ClientActor_Handlers* m_pxHandlers;
    Kelto_Vector_3 m_xMovementDirection;

    // Client-creation data.
public:
    static const u32 uBLUEPRINT_TYPE_ATTACHMENT = 0x843A3731;
    static const u32 uBLUEPRINT_TYPE_SKIN_SET = 0xD26329EF;
    // Reads the server actor's create data after the game physical object's: binding, stance,
    // inventory, vehicle, looks and carried body.
    bool ReadClientCreateData(Kelto_Chunk_Stream& xStream, f32 fTime) override;
    u32 GetCreationValue(u32 uIndex) const { return uIndex < 3 ? m_auCreationValues[uIndex] : 0; }
    u32 GetBodyValue() const { return m_uCreationBodyValue; }
    u32 GetAttachmentBlueprintHash() const { return m_uAttachmentBlueprintHash; }
    u32 GetAttachmentVariationHash() const { return m_uAttachmentVariationHash; }
    u32 GetDeadPoseAnimHash() const { return m_uDeadPoseAnimHash; }
    u32 GetForcedFidgetTemplateOverride() const { return m_uForcedFidgetTemplateOverride; }
    u32 GetVehicleGuid() const { return m_uVehicleGuid; }
    u32 GetSearcherGuid() const { return m_uSearcherGuid; }
    bool IsRagdollOnCreation() const { return m_bRagdollOnCreation; }
    bool IsWeaponDropped() const { return m_bWeaponDropped; }

private:
    // Attaches what fields 22 and 23 of the create data name.
    void AttachCreationAttachments();
    u32 m_uCreationBodyValue = 0;
    u32 m_uAttachmentVariationHash = 0;
};

#endif
