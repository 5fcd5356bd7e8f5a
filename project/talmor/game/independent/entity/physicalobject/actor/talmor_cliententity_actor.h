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
class Talmor_MoveData_Animation;
using Talmor_MoveData = Talmor_MoveData_Animation;
class Talmor_Movement_System;
class Kelto_Physics_Object;
class Kelto_PosAndOriInterpolator;
class Kelto_LOS_InputData;
class Kelto_LOS_Result;
class Talmor_ClientActor_FrameServices;
class Talmor_ClientActor_Pickup;
class Kelto_ReportLimiter;
class Talmor_Actor_Camera;
class Talmor_Actor_HeartRate;
class Talmor_Actor_HUDHandler;
class Talmor_Actor_MoveTestsHandler;
class Talmor_Inventory_System;
class Talmor_Vertebrate_AnimationHandler;
class Kelto_Blueprint;
class Kelto_Ragdoll_Wrapper;
class Kelto_Value;
class Talmor_ClientActor_AnimationHandler;
struct Talmor_ClientActor_AnimStateData;
class Talmor_ClientActor_Sounds;
class Talmor_ClientActor_Vehicle;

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
    virtual void SetupPhysics(u32 uMode, Kelto_CollisionObject* pxProxyData, s32 iProxyKind,
                              u16 usPolygonFlagsToIgnore) = 0;
    virtual Kelto_Physics_Object* GetPhysicsObject() = 0;
    // The orientation the handler keeps for its owner; false when it keeps none.
    virtual bool GetStoredOrientation(Kelto_Quat& /*rxOrientation*/) { return false; }
    // The orientation the body was last given from outside.
    virtual void SetOrientation(const Kelto_Matrix_3x3& /*xOrientation*/) {}
    virtual void EnableExternalControlPhysics(u32 uRequester) = 0;
    // Physics update and hand-over: what the actor passes to the handler each frame.
    virtual void DisableExternalControlPhysics(u32 /*uRequester*/, bool /*bKeepPosition*/) {}
    virtual void ApplyInterpolatedState(Kelto_PosAndOriInterpolator& /*rxInterpolator*/) {}
    virtual void RecordInterpolatorSample(Kelto_PosAndOriInterpolator& /*rxInterpolator*/, bool /*bReset*/) {}
    // bHold keeps the body's gathered velocity change.
    virtual void CalculateMovementUsingOrientationAndVelocity(f32 /*fTimeStep*/, const Kelto_Quat& /*xOrientation*/,
                                                              const Kelto_Vector_3& /*xVelocity*/, bool /*bHold*/) {}
    virtual void CalculateMovementUsingAngularVelocity(f32 /*fTimeStep*/, const Kelto_Vector_3& /*xAxis*/,
                                                       f32 /*fAngularSpeed*/, const Kelto_Vector_3& /*xVelocity*/,
                                                       bool /*bHold*/, bool /*bLocalVelocity*/) {}
    virtual void CalculateMovementUsingOrientationAndPosition(f32 /*fTimeStep*/, const Kelto_Quat& /*xOrientation*/,
                                                              const Kelto_Vector_3& /*xPosition*/, bool /*bHold*/) {}
    // 0 not supported, 1 supported, 2 supported on ground where lying prone is not allowed.
    virtual u32 GetGroundContact() { return 1; }
    // Seconds the body is still held after a hand-over; above 0 the body rig starts no turn.
    virtual f32 GetHoldCountdown() { return 0.0f; }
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
    // Frees the seat if that actor holds it: another actor's seat stays as it is.
    virtual void ClearUser(u32 uUserGuid) = 0;
    // The animation the user plays to turn with the turret towards positive or negative angles; 0 for none.
    virtual u32 GetTurnAnimation(bool /*bPositiveSide*/) { return 0; }
};

// What the actor asks of the handlers and the parts of itself that later systems build: the
// move-tests handler, the HUD, the animation handler and the vocals. The dedicated server has no
// local player, so the move tests and the HUD are absent on it; each call answers as "absent" in
// the defaults.
class Talmor_ClientActor_Handlers
{
public:
    virtual ~Talmor_ClientActor_Handlers() {}
    // Move tests. The calls go to the move-tests handler set here (the local player's actor's); without one
    // they answer as "absent".
    void SetMoveTestsHandler(Talmor_Actor_MoveTestsHandler* pxHandler) { m_pxMoveTests = pxHandler; }
    Talmor_Actor_MoveTestsHandler* GetMoveTestsHandler() const { return m_pxMoveTests; }
    virtual bool HasMoveTests() { return m_pxMoveTests != nullptr; }
    // The offered context move.
    virtual u32 GetPendingMoveKind();
    virtual void ResetMoveTests();
    // Makes the stance's transition move kind pending.
    virtual void SetMoveTestsStance(u32 uStance);
    // Starts the pending transition move; whether it started.
    virtual bool StartPendingTransition();
    // Asks for one transition (kind 8, 9 or 10 and the toggles' own); whether it may go ahead.
    virtual bool RequestStanceTransition(u32 uFromStance, u32 uToStance);
    // The slide along cover.
    virtual bool GetMoveTestsVelocity(Kelto_Vector_3& rxVelocity);
    // The HUD.
    virtual void ShowStanceRefusal(u32 /*uCode*/) {}
    // The animation handler.
    virtual bool HasStanceTweenPending() { return false; }
    virtual void SetStanceTweenTime(f32 /*fSeconds*/) {}
    virtual bool IsVehicleDeathAnimationPlaying() { return false; }
    virtual void StopFlinchesInGroup() {}
    // The vocals.
    virtual void PlayVocal(u32 /*uType*/) {}

private:
    Talmor_Actor_MoveTestsHandler* m_pxMoveTests = nullptr;
};

// Makes the moves of the actor's move set by their move identifier (Talmor_GetMoveID of the class
// name); null for a class it lacks.
class Talmor_ClientActor_MoveFactory
{
public:
    virtual ~Talmor_ClientActor_MoveFactory() {}
    virtual Kelto_Move* CreateMove(u32 uMoveID, Talmor_Movement_System* pxSystem) = 0;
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
        // A thrown item is being readied from cover.
        FLAG_COVER_THROW_PENDING = 1u << 19,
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
    // The reports of an actor left without a body, or without a default collision object.
    static Kelto_ReportLimiter& GetNoBodyReportLimiter();
    static Kelto_ReportLimiter& GetNoProxyReportLimiter();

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
    u32 GetHitLocationEffectHash(s32 iHitLocation) override;
    u32 GetHitLocationSoundHash(s32 iHitLocation) override;

    // Kelto_Entity
    void PreDestructionShutdown() override;
    bool HandleMessage(Kelto_Message* pxMessage) override;
    void PostCreateInitialise() override;
    // A joining actor's animation run forward by its animation time, its handler's empty states group kept.
    static void RunJoiningAnimation(Kelto_Animation& rxAnimation, u32 uStatesGroupHash, f32 fTime);

    // Kelto_ClientEntity_PhysicalObject: alive while health is left or incapacitation time.
    bool IsAlive() override;

    // The game physical-object interface.
    virtual bool IsLocalPlayer() const { return (m_uActorFlags & FLAG_LOCAL_PLAYER) != 0; }
    bool IsDeadRemotePlayer() override;
    virtual bool IsDeadAtCreation() const { return (m_uActorFlags & FLAG_DEAD_AT_CREATION) != 0; }
    virtual u32 GetPlayerInfoGuid() const { return m_uPlayerInfoGuid; }
    virtual bool IsPlayer() const { return (m_uActorFlags & FLAG_PLAYER) != 0; }
    virtual bool IsAI() const { return (m_uActorFlags & FLAG_AI) != 0; }
    f32 GetVisionTimer(u32 uPlayerGuid) override;
    virtual u32 GetCurrentAlertState() const { return m_uCurrentAlertState; }
    virtual Talmor_Inventory_System* GetInventorySystem() const { return m_pxInventorySystem; }
    virtual bool IsTaggable() const { return IsAI(); }
    virtual bool CanBeDamaged() const { return (m_uActorFlags & FLAG_CANNOT_BE_DAMAGED) == 0; }
    // The game physical object asks through its own forms of these.
    bool IsLocalPlayer() override { return static_cast<const Talmor_ClientEntity_Actor*>(this)->IsLocalPlayer(); }
    bool IsDeadAtCreation() override { return static_cast<const Talmor_ClientEntity_Actor*>(this)->IsDeadAtCreation(); }
    u32 GetPlayerInfoGuid() override { return static_cast<const Talmor_ClientEntity_Actor*>(this)->GetPlayerInfoGuid(); }
    bool IsPlayer() override { return static_cast<const Talmor_ClientEntity_Actor*>(this)->IsPlayer(); }
    bool IsAI() override { return static_cast<const Talmor_ClientEntity_Actor*>(this)->IsAI(); }
    u32 GetCurrentAlertState() override { return static_cast<const Talmor_ClientEntity_Actor*>(this)->GetCurrentAlertState(); }
    Talmor_Inventory_System* GetInventorySystem() override { return m_pxInventorySystem; }
    bool IsTaggable() override { return IsAI(); }
    bool IsTagBlocked() override { return (m_uActorFlags & FLAG_DEAD_AT_CREATION) != 0; }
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
    // Whether the server may give this actor's player a new actor in its place. Once the actor
    // is dead or out of play (a ragdoll, or inactive) the answer stays yes, however its state
    // changes after, until a replacement has begun.
    virtual bool CanBeReplaced();
    // The server's spawn has begun giving the player a new actor in this one's place.
    void BeginReplacement() { m_bBeingReplaced = true; }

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
    // Whether the weapons group is busy: not at rest, a weapon asked for, or one of its weapons
    // being drawn or put away (states 1 and 8).
    virtual bool WeaponsGroupTest();
    // The current weapon's special mode is on.
    bool IsWeaponSpecialMode();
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
    // The creation order of the move set, as move identifiers.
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
    // The current anim state's speed; 1 without one.
    virtual f32 GetAnimSpeedScale();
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
    // The current game move is a vault (move kind 1).
    bool IsVaulting() const { return IsPlayingMoveOfKind(1); }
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
    // "Talmor_Move_AICover_In", the soldier's hold in cover.
    bool IsPlayingAICoverInMove() const { return GetCurrentMoveHash() == 0x7DA488E7; }
    bool IsPlayingTurretDismountMove() const { return IsPlayingMoveOfKind(21); }
    bool IsPlayingTurretTurnMove() const { return IsPlayingMoveOfKind(31); }
    virtual bool IsWeaponUseAllowedByMove() const { return IsAllowedByMove(1u << 4); }
    bool IsStanceChangeAllowedByMove() const { return IsAllowedByMove(1u << 5); }
    bool IsInteractionAllowedByMove() const { return IsAllowedByMove(1u << 6); }
    // Busy as the player's interactions count it: carrying a body, in a movement state (cover and
    // its moves), or playing a move that does not allow interaction.
    bool IsBusy() { return IsCarryingBody() || GetMovementState(false) != 0 || !IsInteractionAllowedByMove(); }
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
    // The actor crouched to reach an interaction and stays crouched until it is done.
    bool IsCrouchedForInteraction() const { return m_bInteractionStanceChange; }
    void SetCrouchedForInteraction(bool bSet) { m_bInteractionStanceChange = bSet; }
    bool RequestCrouchToggle();
    bool RequestProneToggle();
    void SetCarriedState(u32 eState);
    void SetResuscitating(bool bResuscitating);
    void ReleaseTurret();
    // Leaves the turret as a move ends or is aborted: released as above, then the body rig's IK chains are
    // rebuilt for the pose off the turret.
    void LeaveTurret();
    void DropCarriedBody();
    void SetTurretGuids(u32 uTurretGuid, u32 uMountedTurretGuid)
    {
        m_uTurretGuid = uTurretGuid;
        m_uMountedTurretGuid = uMountedTurretGuid;
    }
    u32 GetTurretGuid() const { return m_uTurretGuid; }
    u32 GetMountedTurretGuid() const { return m_uMountedTurretGuid; }
    f32 GetResuscitationTimeLeft() const { return m_fResuscitationTimeLeft; }

    // How the body turns (1: through its animation, at the turn rate in radians per second);
    // the AI brain limits its facing to it.
    s32 GetTurnMode() const { return m_iTurnMode; }
    void SetTurnMode(s32 iMode) { m_iTurnMode = iMode; }
    f32 GetBodyTurnRate() const { return m_fBodyTurnRate; }
    void SetBodyTurnRate(f32 fRate) { m_fBodyTurnRate = fRate; }
    // The rescue the AI brain runs: the rescuer's target and whether it is rescuing; the
    // rescued actor's rescuer and its rescue state (4 once released).
    static constexpr s32 iRESCUE_STATE_RELEASED = 4;
    u32 GetRescueTargetGuid() const { return m_uRescueTargetGuid; }
    void SetRescueTargetGuid(u32 uGuid) { m_uRescueTargetGuid = uGuid; }
    bool IsRescuing() const { return m_bRescuing; }
    void SetRescuing(bool bRescuing) { m_bRescuing = bRescuing; }
    u32 GetRescuerGuid() const { return m_uRescuerGuid; }
    void SetRescuerGuid(u32 uGuid) { m_uRescuerGuid = uGuid; }
    s32 GetRescueState() const { return m_iRescueState; }
    void SetRescueState(s32 iState) { m_iRescueState = iState; }

    // The services later systems provide; null while absent.
    typedef Talmor_ClientActor_Turret* (*TurretLookup)(u32 uGuid);
    static void SetTurretLookup(TurretLookup pfnLookup);
    // The client turret with that GUID; null without one or without a lookup.
    static Talmor_ClientActor_Turret* FindTurret(u32 uGuid);
    // The factor the body rig sets on the actor's turning speed while it plays a turn.
    void SetTurnRateFactor(f32 fFactor) { m_fTurnRateFactor = fFactor; }
    f32 GetTurnRateFactor() const { return m_fTurnRateFactor; }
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
    // The actor's thirteen status flags are its passenger bits (0 to 12): any set means it rides a vehicle.
    bool HasStatusFlags() const { return IsInVehicle(); }
    void SetVehiclePassengerFlags(u32 uFlags) { m_uVehiclePassengerFlags = uFlags; }
    // Truck seat i (0 to 7) is bit 1 + i of the replicated seat bits.
    bool IsInTruckSeat(u32 uSeat) const { return uSeat < 8 && (m_uVehiclePassengerFlags & (1u << (1u + uSeat))) != 0; }
    Talmor_ActorStance GetTransitionStance() const { return m_eTransitionStance; }
    u32 GetOwnMovementState() const { return m_eMovementState; }
    u16 GetPolygonFlagsToIgnore() const { return m_uPolygonFlagsToIgnore; }
    bool IsCorpseSearched() const { return (m_uActorFlags & FLAG_CORPSE_SEARCHED) != 0; }
    void SetCorpseSearched(bool bSet) { SetActorFlag(FLAG_CORPSE_SEARCHED, bSet); }
    bool IsCoverThrowPending() const { return (m_uActorFlags & FLAG_COVER_THROW_PENDING) != 0; }
    void SetCoverThrowPending(bool bSet) { SetActorFlag(FLAG_COVER_THROW_PENDING, bSet); }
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
    // What the animation handler's locomotion and states read of the actor: a lock that holds
    // both, the state bits (0 switches the leg IK off; 2 lets a still crouch stay high), the
    // high crouch, and a cap that keeps the target speed at Slow.
    bool IsAnimationLocked() const { return m_ucAnimationLocked != 0; }
    void SetAnimationLocked(bool bLocked) { m_ucAnimationLocked = bLocked ? 1 : 0; }
    // The ground contact the frame stores in the low state bits: the local player's actor takes it
    // from its physics handler, every other actor from its replicated record.
    u32 GetStateBits() const { return GetGroundType(); }
    // A still crouch stays high while the move tests find an obstacle to rest on (state bit 22).
    bool IsHighCrouch() const { return (m_uActorFlags & FLAG_INPUT) != 0; }
    f32 GetSpeedCap() const { return m_fSpeedCap; }
    void SetSpeedCap(f32 fCap) { m_fSpeedCap = fCap; }
    // The tween of the last stance change the animation handler made.
    f32 GetStanceTweenTime() const { return m_fStanceTweenTime; }
    void SetStanceTweenTime(f32 fSeconds) { m_fStanceTweenTime = fSeconds; }
    f32 GetCountdown() const { return m_fCountdown; }
    f32 GetCreationTime() const { return m_fCreationTime; }
    // Null on a machine without a local player.
    Talmor_Actor_HUDHandler* GetHUDHandler() const { return m_pxHUDHandler; }
    Talmor_Actor_HeartRate* GetHeartRate() const { return m_pxHeartRateHandler; }
    Talmor_Actor_Camera* GetCamera() const { return m_pxCamera; }
    Talmor_Vertebrate_AnimationHandler* GetAnimationHandler() const { return m_pxAnimationHandler; }
    // The handler's animation, which the object's per-frame update advances; null without a handler.
    Kelto_Animation* GetAnimation() override;
    // The local player's input handler when the local player controls this actor; null otherwise.
    class Talmor_Actor_InputHandler* GetInputHandler() const;
    VisionTimerInterpolator& GetVisionTimerInterpolator(u32 uSlot) { return uSlot == 0 ? m_xVisionTimer1 : m_xVisionTimer2; }


    // Physics, hand-over, focus, messages, frame update, pickups and line of sight.
    // The handlers, rig, input, HUD and sounds that these steps call, behind one narrow interface; null: absent.
    void SetFrameServices(Talmor_ClientActor_FrameServices* pxServices) { m_pxFrameServices = pxServices; }
    Talmor_ClientActor_FrameServices* GetFrameServices() const { return m_pxFrameServices; }
    void Update() override;
    // The local player's control of this actor once the frame's updates have run; the player calls it while
    // the actor lives.
    void UpdatePlayerControl();
    virtual void ApplyReplicatedState(const struct Talmor_Msg_Actor_ClientUpdate& xRecord, f32 fTime, bool bApplyPosition);
    virtual void MakeIntoAI(u32 uPlayerInfoGuid);
    void AttachToControllingPlayerInfo();
    virtual void UpdatePhysics();
    void HandOverPhysics(Talmor_ClientActor_PhysicsHandler*& rpxHandler, Kelto_Physics_Object*& rpxBody);
    void TakeBackPhysics(Talmor_ClientActor_PhysicsHandler*& rpxHandler, Kelto_Physics_Object*& rpxBody);
    void SetPhysicsHandedOver(bool bHandedOver);
    bool IsPhysicsHandedOver() const { return (m_uActorFlags & FLAG_PHYSICS_HANDED_TO_SERVER) != 0; }
    void UpdateRemoteBlend();
    void SetNoCollisionHandle(s32 iHandle);
    s32 GetNoCollisionHandle() const { return m_iNoCollisionHandle; }
    Talmor_ClientActor_PhysicsHandler* GetPhysicsObjectHandler() const;
    // Only the local player's actor has one.
    Talmor_Actor_MoveTestsHandler* GetMoveTestsHandler() const { return m_pxMoveTestsHandler; }
    void BulletCamKill();
    void BulletCamDeathReaction(const Talmor_ClientPhysicalObject_Hit& xHit);
    void SetTransform(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation) override;
    // A body carried by another actor is where its carrier's carry marker is.
    const Kelto_Vector_3& GetPosition() override;
    const Kelto_Matrix_3x3& GetOrientation() override;
    void RegisterBulletCam(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation, bool bStopMove,
                           bool bSkip, bool bThird) override;
    void UnregisterBulletCam() override;
    // Closes the registration of the vehicle the actor rides (or rode), when that vehicle has one open.
    void UnregisterVehicleBulletCam(u32 uVehicleGuid);
    bool UnlinkFromParent(f32 fTime) override;
    void ApplyBlueprint(Kelto_Blueprint* pxBlueprint) override;
    f32 GetRemoteBlend() const { return m_fRemoteBlend; }
    f32 GetHealthScale() const { return m_fHealthScale; }
    f32 GetIncapacitationTime() const { return m_fIncapacitationTime; }
    f32 GetResuscitationTime() const { return m_fResuscitationTime; }
    u32 GetLootBlueprintHash() const { return m_uLootBlueprintHash; }
    u32 GetDetailedLOSSkinHash() const { return m_uDetailedLOSSkinHash; }
    // The skin of what is under the actor's skin (the blueprint's, as the server actor's), which the bullet
    // camera's X-ray shows; 0 for none.
    u32 GetInternalsSkin() const { return m_uInternalsSkinHash; }
    // Only an actor with an internals skin has anything to show under its skin.
    bool CanShowInternals() override { return m_uInternalsSkinHash != 0; }
    u32 GetLowHealthSoundHash() const { return m_uLowHealthSoundHash; }
    // The low-health sound and the health below which it plays (the create data sets both).
    void SetLowHealthSound(u32 uSoundHash, f32 fBelowHealth)
    {
        m_uLowHealthSoundHash = uSoundHash;
        m_fSecondHealthValue = fBelowHealth;
    }
    u32 GetDeathHandlingHash() const { return m_uDeathHandlingHash; }
    s32 GetLowHealthSoundHandle() const { return m_iLowHealthSoundHandle; }
    u32 GetPickupSoundHash() const { return m_uPickupSoundHash; }
    u32 GetCorpseSearchSoundHash() const { return m_uCorpseSearchSoundHash; }
    void SetAttachmentBlueprintHash(u32 uHash) { m_uAttachmentBlueprintHash = uHash; }
    // Focus history.
    class Talmor_FocusHistory& GetFocusHistory() { return *m_pxFocusHistory; }
    void UpdateFocus();
    f32 GetFocusLow() const { return m_fFocusLow; }
    f32 GetFocusHigh() const { return m_fFocusHigh; }
    void SetFocus(f32 fLow, f32 fHigh)
    {
        m_fFocusLow = fLow;
        m_fFocusHigh = fHigh;
    }
    // What the actor views the world through. Its flag byte, while set, holds the view's overlay
    // blur where it is (the overlays' blur timer does not run); clear, the view is unobstructed.
    struct ViewObject
    {
        u8 ucFlags = 0;
    };
    virtual const ViewObject* GetViewObject() const { return &m_xViewObject; }
    void SetViewObjectFlag(bool bSet) { m_xViewObject.ucFlags = bSet ? 1 : 0; }
    // Replicated fields the vehicle crews' moves read.
    u32 GetTrooperDismountValue(u32 uIndex) const { return uIndex < 8 ? m_auTrooperDismountValues[uIndex] : 0; }
    bool IsTrooperDismountBack() const { return m_bTrooperDismountBack; }
    bool IsTrooperDismountSide() const { return m_bTrooperDismountSide; }
    u32 GetTankCommanderAnim(u32 uIndex) const { return uIndex < 4 ? m_auTankCommanderAnims[uIndex] : 0; }
    bool IsCommanderEmergeRequested() const { return m_bCommanderEmergeRequested; }
    bool IsCommanderUnemergeRequested() const { return m_bCommanderUnemergeRequested; }
    // The commander's emerge and unemerge moves take their request as they start.
    void SetCommanderEmergeRequested(bool bSet) { m_bCommanderEmergeRequested = bSet; }
    void SetCommanderUnemergeRequested(bool bSet) { m_bCommanderUnemergeRequested = bSet; }
    u32 GetSearcherGuid() const { return m_uSearcherGuid; }
    u32 GetDismountVehicleGuid() const { return m_uDismountVehicleGuid; }
    // The plain dismount's word is the animation the passenger leaves its seat with.
    u32 GetDismountAnimationHash() const { return m_uDismountVehicleGuid; }
    bool IsDismountRequested() const { return m_bDismountRequested; }
    u32 GetVehicleGuid() const { return m_uVehicleGuid; }
    u32 GetVehiclePassengerFlags() const { return m_uVehiclePassengerFlags; }
    u32 GetCurrentAITarget() const { return m_uCurrentAITarget; }
    f32 GetIncapacitationTimeLeft() const { return m_fIncapacitationTimeLeft; }
    void SetIncapacitationTimeLeft(f32 fSeconds) { m_fIncapacitationTimeLeft = fSeconds; }
    bool IsBeingResuscitated() const { return m_bBeingResuscitated; }
    bool IsResuscitationBlocked() const { return m_bResuscitationBlocked; }
    // The revival's end move takes the completed revival as it starts.
    void SetResuscitationBlocked(bool bSet) { m_bResuscitationBlocked = bSet; }
    // The stealth kill's victim: the enemy it is offered on, then its pairing while its moves run (999: none).
    u32 GetStealthKillVictimGuid() const { return m_uStealthKillVictimGuid; }
    void SetStealthKillVictimGuid(u32 uGuid) { m_uStealthKillVictimGuid = uGuid; }
    u32 GetStealthKillerGuid() const { return m_uStealthKillerGuid; }
    void SetStealthKillerGuid(u32 uGuid) { m_uStealthKillerGuid = uGuid; }
    // Who asked for this body to be killed (999: nobody); the server actor's update kills an AI
    // body that has a request, crediting the asker.
    u32 GetKillRequestGuid() const { return m_uKillRequestGuid; }
    void SetKillRequestGuid(u32 uGuid) { m_uKillRequestGuid = uGuid; }
    void SetCountdown(f32 fSeconds) { m_fCountdown = fSeconds; }
    bool IsEndLevelSent() const { return m_bEndLevelSent; }
    // Pickups, corpse search, crates and multikills.
    void UpdatePickupsAndBodies();
    // A player's actor below the second health value keeps its looping low-health sound going.
    void UpdateLowHealthSound();
    // A player's wounds show on its body: every bone of the first skin the game marked (a weight above 0) takes
    // 1 - health / 100.
    void UpdateWoundBoneWeights(Kelto_Animation& rxAnimation);
    // Every client actor owns a move-tests handler, made once its body is set up.
    void EnsureMoveTestsHandler();
    // While "Talmor.Actor.DebugPlayerInventory" is set: the client's ammunition and, where this machine holds the
    // server actor, the server's, as debug text from row 2 down.
    void PrintDebugInventory();
    void SearchCorpse();
    void UpdateCrateUse();
    bool IsUsingCrate() const { return m_bUsingCrate; }
    void SendPickupAcquired(u32 uGuid);
    u32 GetMultikillBlueprintHash(u32 uNumKills);
    f32 GetPickupCooldown() const { return m_fPickupCooldown; }
    void SetPickupCooldown(f32 fSeconds) { m_fPickupCooldown = fSeconds; }
    bool IsSearchingCorpse() const { return m_bSearchingCorpse; }
    u32 GetCorpseGuid() const { return m_uCorpseGuid; }
    void SetCorpseGuid(u32 uGuid) { m_uCorpseGuid = uGuid; }
    void SetLootBlueprintHash(u32 uHash) { m_uLootBlueprintHash = uHash; }
    bool TryPickUp(Talmor_ClientActor_Pickup* pxPickup, bool bAutomatic);
    // The weighted loot draw: the index chosen for the roll, -1 when none.
    static s32 ChooseWeightedCandidate(const f32* pfWeights, u32 uCount, f32 fRoll);
    static f32 GetPickupSearchBoxWidth();
    static f32 GetPickupSearchBoxHeight();
    static f32 GetPickupSearchBoxDepth();
    static f32 GetPickupSearchBoxOffsetX();
    static f32 GetPickupSearchBoxOffsetY();
    static f32 GetPickupSearchCorpseWidth();
    static f32 GetPickupSearchCorpseHeight();
    static f32 GetPickupSearchCorpseDepth();
    // Line of sight and drawing; set by the tagging system around its own query.
    static void SetTaggingLOSQuery(bool bOn);
    static bool IsTaggingLOSQuery();
    bool TestLineOfSight(const Kelto_LOS_InputData& xInput, Kelto_LOS_Result& rxResult) override;
    bool LOSTest(const Kelto_LOS_InputData* pxInput, Kelto_LOS_Result* pxResult);
    // An actor without a skin is met at its collision box (its stance's collision descriptor); the first
    // time, a report names it.
    const Kelto_CollisionObject* GetLineOfSightStandIn() override;
    void Render() override;
    void RenderSkin();
    void UpdateLateAnimation();

    // The default collision box of an actor.
    static void GetDefaultCollisionBox(Kelto_Vector_3& rxMin, Kelto_Vector_3& rxMax);

    // Cover states, by the actor's own movement state.
    bool IsInCover();
    bool IsInCoverSide1();
    bool IsInCoverSide2();

private:
    // A node of the animation in world space, true when found; without it the point lies along the up
    // column at fBoundsScale times the animation's height, or at fFixedOffset without an animation.
    bool GetBodyPoint(u32 uNode, f32 fBoundsScale, f32 fFixedOffset, Kelto_Vector_3& rxPosition);
    struct AimRequester
    {
        s32 m_iMode;
        Kelto_Vector_3 m_xDirection;
        f32 m_afLimits[4];
        f32 m_fTurnRate;
    };

    // The physics object's orientation, or the actor's own without a body.
    const Kelto_Matrix_3x3& GetBodyOrientation();
    // The body rig comes with the actor's frame services; an actor without one keeps its aim itself.
    bool HasBodyRig() const;
    bool IsPlayingMoveOfKind(u32 uKind) const;
    // Bits of the current move's permission word; true while no move plays.
    bool IsAllowedByMove(u32 uBits) const;
    u32 GetCurrentMoveHash() const;
    Talmor_ClientActor_Turret* FindMountedTurret() const;
    // The turn from the current aim toward a target, both in the body frame, at most fMaxStep per angle.
    bool TurnAimToward(const Kelto_Matrix_3x3& xBody, const Kelto_Vector_3& xTarget, f32 fMaxStep,
                       Kelto_Vector_3& rxAim) const;
    void GetNodeOrOwnPlacement(Kelto_Vector_3& rxPosition, Kelto_Matrix_3x3& rxOrientation);
    bool GetCarriedPlacement();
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

    s32 m_iTurnMode = 0;
    f32 m_fBodyTurnRate = 0.0f;
    u32 m_uRescueTargetGuid = KELTO_GUID_UNREGISTERED;
    bool m_bRescuing = false;
    u32 m_uRescuerGuid = KELTO_GUID_UNREGISTERED;
    s32 m_iRescueState = iRESCUE_STATE_RELEASED;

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
    u8 m_ucAnimationLocked = 0;
    f32 m_fSpeedCap = 0.0f;
    f32 m_fStanceTweenTime = 0.0f;
    u32 m_uCarriedBodyGuid;
    bool m_bInteractionStanceChange;
    u32 m_uCarrierGuid;
    Talmor_ActorCarriedState m_eCarriedState;
    Kelto_Vector_3 m_xCarriedPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    Kelto_Matrix_3x3 m_xCarriedOrientation;
    bool m_bPlacingCarried = false;
    u32 m_uStealthKillVictimGuid = KELTO_GUID_UNREGISTERED;
    u32 m_uStealthKillerGuid = KELTO_GUID_UNREGISTERED;
    u32 m_uKillRequestGuid = KELTO_GUID_UNREGISTERED;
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
    f32 m_fDeathCountdown;
    u32 m_uAttachmentBlueprintHash;
    bool m_bRagdollOnCreation;

    // Health and tuning.
    f32 m_fHealthScale;
    f32 m_fLowHealthThreshold;
    f32 m_fSecondHealthValue;
    // From the "Health" blueprint: the looping low-health sound, and the hash kept for the death handling.
    u32 m_uLowHealthSoundHash = 0;
    u32 m_uDeathHandlingHash = 0;
    f32 m_fCountdown;
    f32 m_fPlayerTuningA;
    f32 m_fRayTargetInnerRadius;
    f32 m_fRayTargetOuterRadius;

    // Focus history.
    f32 m_fFocusLow;
    f32 m_fFocusHigh;
    ViewObject m_xViewObject;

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
    Talmor_Actor_HeartRate* m_pxHeartRateHandler;
    Talmor_ClientActor_Handlers* m_pxHandlers;
    Kelto_Vector_3 m_xMovementDirection;

    // Ragdolls, falls, animation flags, hit and passenger reactions, damage, death and vocals.
public:
    static constexpr u32 uHIT_REACTION_SET_TYPE = 699912331;
    static constexpr u32 uMOVE_FALL = 0x5765030D;
    static constexpr u32 uMOVE_VEHICLE_DEATH = 0xE725185A;
    static constexpr u32 uMOVE_VEHICLE_DEATH_IDLE_FROM_CHECKPOINT = 543609696;
    static constexpr u32 uMOVE_VEHICLE_DEATH_SPECIAL = 0xDEE2EF1F;
    static constexpr u16 usENTITYCLASS_TRUCK = 0x8016;
    static constexpr u16 usENTITYCLASS_TANK = 0x8017;
    static constexpr u16 usENTITYCLASS_PASSENGERCAR = 0x801D;
    static constexpr u32 uVOCAL_NONE = 18;
    static constexpr u32 uIDLE_MIX_PRESET = 0xB75BE0BB;
    // Up to four weighted meta tags that select an animation.
    struct AnimMetaTagQuery
    {
        static constexpr u32 uCAPACITY = 4;
        u32 m_auTags[uCAPACITY] = {};
        f32 m_afWeights[uCAPACITY] = {};
        u32 m_uCount = 0;
        bool Add(u32 uTag, f32 fWeight);
    };
    struct HitReactionPair
    {
        u32 m_uPrimary = 0;
        f32 m_fPrimaryWeight = 0.0f;
        u32 m_uSecondary = 0;
        f32 m_fSecondaryWeight = 0.0f;
    };
    typedef Talmor_ClientActor_Vehicle* (*VehicleLookup)(u32 uGuid);
    static void SetVehicleLookup(VehicleLookup pfnLookup);
    static void SetSounds(Talmor_ClientActor_Sounds* pxSounds);
    static Talmor_ClientActor_Sounds* GetSounds();
    // How a new ragdoll's impulses reach its bodies: the part at the hit point and the part over every
    // body. Null puts back the ragdoll's own impulses.
    typedef void (*RagdollImpulseSink)(Kelto_Ragdoll_Wrapper& rxWrapper, const Kelto_Vector_3& xAtPoint,
                                       const Kelto_Vector_3& xPoint, const Kelto_Vector_3& xToAll);
    static void SetRagdollImpulseSink(RagdollImpulseSink pfnSink);
    // The animation handler the actor drives (not owned); null while it has none.
    void SetAnimHandler(Talmor_ClientActor_AnimationHandler* pxHandler) { m_pxAnimHandler = pxHandler; }
    Talmor_ClientActor_AnimationHandler* GetAnimHandler() const { return m_pxAnimHandler; }
    bool HasAnimationHandler() const { return m_pxAnimHandler != nullptr; }

    virtual bool MakeRagdoll(const Kelto_Vector_3& xImpulse, const Kelto_Vector_3& xImpulsePosition,
                             const Kelto_Vector_3* pxPosition, const Kelto_Matrix_3x3* pxOrientation);
    virtual bool IsRagdoll();
    void ExitRagdoll(const void* pxPose);
    // Out of the ragdoll into its last pose, held and placed where the source puts the root (the
    // ground under the pose without one). The actor owns the source from here on: the pose is taken
    // at once, so it is deleted before this returns. Nothing but that without a ragdoll.
    void LeaveRagdoll(class Kelto_Animation_RootTransformSource* pxSource);
    Kelto_Ragdoll_Wrapper* GetRagdollWrapper();
    // A carried dead body's ragdoll, pinned by its marker to the carrier's carry node.
    static constexpr u32 CARRIED_RAGDOLL_MARKER = 0x888689A4u;
    static constexpr u32 CARRIER_RAGDOLL_NODE = 94440929u;
    static constexpr u32 CARRIED_RAGDOLL_ATTACHMENT_ID = 0x8174B13Fu;
    void PinRagdollToCarrier(Talmor_ClientEntity_Actor& rxCarrier);
    u32 GetSurfaceType() override;
    bool IsRagdollSettled() override;
    void ActivateRagdoll();
    virtual void DeactivateRagdoll();
    void GetAnimVelocity(Kelto_Vector_3& rxVelocity);
    virtual void StartFallMove();
    virtual void UpdateFall(Kelto_Move* pxCurrentMove);
    virtual void Land();
    virtual void ApplyFallDamage(f32 fDrop);
    virtual void OnFallHeight(f32 fDrop) { ApplyFallDamage(fDrop); }
    u32 GetFallHeightCategory();
    f32 GetFallTime() const { return m_fFallTime; }
    f32 GetFallStartHeight() const { return m_fFallStartHeight; }
    void ResetFall()
    {
        m_fFallTime = 0.0f;
        m_fFallStartHeight = 1e30f;
    }
    const Kelto_Vector_3& GetRagdollImpulse() const { return m_xRagdollImpulse; }
    const Kelto_Vector_3& GetRagdollImpulsePosition() const { return m_xRagdollImpulsePosition; }
    void SetRagdollImpulse(const Kelto_Vector_3& xImpulse, const Kelto_Vector_3& xPosition)
    {
        m_xRagdollImpulse = xImpulse;
        m_xRagdollImpulsePosition = xPosition;
    }
    bool IsWeaponDropped() const { return m_bWeaponDropped; }
    // While set the animation's root motion gives the actor no velocity.
    void SetSuppressAnimVelocity(bool bSuppress) { m_bSuppressAnimVelocity = bSuppress; }
    // No blood decals are placed while it names an entity (999: none).
    void SetDecalSuppressionGuid(u32 uGuid) { m_uDecalSuppressionGuid = uGuid; }

    virtual void CreateAnimations();
    virtual void PlayDeadPoseAnimation();
    virtual void UpdateAnimationFlags();
    // The handler's current anim state data; false (reported) without a handler.
    virtual bool GetCurrentAnimStateData(Talmor_ClientActor_AnimStateData& rxData);
    u32 GetAnimSetHash();
    void ResetHandlerTextureAnimation();
    virtual void BuildAnimationMetaTagQuery(AnimMetaTagQuery& rxQuery);
    // The animation meta tags of the actor's state, each falling back to no tag.
    void GetAnimSequenceContext(Kelto_AnimSequenceContext& rxContext) override;
    virtual bool GetAnimBlueprintValue(const Kelto_Blueprint* pxBlueprint, u32 uNameHash, Kelto_Value& rxValue,
                                       bool bMergeCoverStates);
    virtual bool GetAnimBlueprintValueForMove(const Kelto_Blueprint* pxBlueprint, u32 uNameHash, Kelto_Value& rxValue,
                                              bool bMergeCoverStates);
    bool GetAnimBlueprintDeltaValue(const Kelto_Blueprint* pxBlueprint, u32 uNameHash, Kelto_Value& rxValue,
                                    bool bMergeCoverStates);
    const Kelto_Blueprint* GetHitReactionBlueprint(bool bDeath);
    u32 ChooseHitReactionAnim(s32 iHitPart, const Kelto_Vector_3& xDirection, bool bDeath, bool bSelfInflicted,
                              bool bSilent, bool bDiagonalAllowed);
    // The handler's flinch form of the choice: front and back swapped, the side by the first axis.
    u32 ChooseFlinchReactionAnim(s32 iHitPart, const Kelto_Vector_3& xDirection, bool bDiagonalAllowed);
    void ChooseHitReactionPair(s32 iHitPart, const Kelto_Vector_3& xDirection, HitReactionPair& rxOut);
    u32 ChooseDeathAnim(bool bSecondPart);
    u32 ChooseFlinchSetAnim();
    void PlayFlinchOrDeath(const Talmor_ClientPhysicalObject_Hit& xHit, bool bDying);
    void PlayDeathAnimation(const Talmor_ClientPhysicalObject_Hit& xHit);
    bool IsWeaponInSecondAttachPoint();
    // "Stand", "Crouch", ... by index ("Invalid State" above 10).
    static const char* GetAnimStateName(u32 uIndex, bool bMergeCoverStates);
    // "Torso", "Head", "Legs" or "Arms"; null for a part without a group.
    static const char* GetBodyPartGroupName(s32 iHitPart);

    // The parent the actor is linked to (its vehicle while it rides in one).
    virtual u32 GetLinkedParentGuid() const { return GetParentGuid(); }
    bool PlayVehicleDeathReaction(const Talmor_ClientPhysicalObject_Hit& xHit);
    bool PlayVehicleHitReaction(const Talmor_ClientPhysicalObject_Hit& xHit);

    void OnDamage(const Talmor_ClientPhysicalObject_Hit& xHit, bool bKilled) override;
    void OnKilled(const Talmor_ClientPhysicalObject_Hit& xHit) override;
    void OnDeath() override;
    void RecordKillStatistics(const Talmor_ClientPhysicalObject_Hit& xHit);
    void PlayVocal(u32 uType);
    void UpdateVocals();
    void LoadVocalSounds(u32 uBlueprintType, u32 uBlueprintHash);
    void UpdateSoundMixes();
    void UpdateIdleMix();
    u32 ApplyDetailedLOSSkin() override;
    void RemoveDetailedLOSSkin() override;
    void SetDetailedLOSSkinHash(u32 uHash) { m_uDetailedLOSSkinHash = uHash; }
    u32 GetCurrentVocalType() const { return m_uCurrentVocalType; }
    bool AreVocalsMuted() const { return m_bVocalsMuted; }
    f32 GetBreathTimer() const { return m_fBreathTimer; }
    const Kelto_Vector_3& GetLastHitImpulse() const { return m_xLastHitImpulse; }
    // Seconds since death counted down from 2; it may end a little below 0.
    f32 GetDeathCountdown() const { return m_fDeathCountdown; }
    bool IsIdleMixOn() const { return m_bIdleMixerPresetOn; }
    // The ray of the blood decal behind a hit: false (no decal) for a zero direction.
    static bool GetBloodDecalRay(const Kelto_Vector_3& xDirection, f32 fSpreadDegrees, Kelto_Vector_3& rxRay);
    // Casts the blood ray of a hit; whether it met a surface (false for a zero direction).
    bool CastBloodDecalRay(const Talmor_ClientPhysicalObject_Hit& xHit);
    bool IsLocalBulletCameraRunning() const;
    // "Talmor.Actor.RenderClientPosAndOri".
    static bool IsRenderClientPosAndOriOn();
    // "Talmor.Actor.DebugPlayerInventory".
    static bool IsDebugPlayerInventoryOn();
    // Silent kill, silent hit, camera shake: the damage type's flags.
    static bool IsSilentKillDamageType(u32 uDamageTypeHash);
    static bool IsSilentDamageType(u32 uDamageTypeHash);

private:
    // The direction's reaction name of a hit seen by the actor, in the choice's or the flinch's form.
    const char* ChooseHitDirectionName(s32 iHitPart, const Kelto_Vector_3& xDirection, bool bDiagonalAllowed,
                                       bool bFlinchForm);
    u32 ChooseFromSet(const Kelto_Blueprint* pxSet, u32 uPrefixHash);
    bool IsListedAsRagdoll() const;
    static void ApplyRagdollImpulse(Kelto_Ragdoll_Wrapper& rxWrapper, const Kelto_Vector_3& xAtPoint,
                                    const Kelto_Vector_3& xPoint, const Kelto_Vector_3& xToAll);
    static Talmor_ClientActor_Vehicle* FindVehicle(u32 uGuid);
    // The hit's direction toward its source in the actor's forward and second axes.
    void GetPassengerDirection(const Kelto_Vector_3& xHitDirection, f32& rfForward, f32& rfSide);
    bool SendVehicleDeathMove(u32 uMoveHash, u32 uFirst, u32 uSecond, u32 uPayloadSize);
    Talmor_ClientActor_AnimationHandler* m_pxAnimHandler = nullptr;
    bool m_bIsRagdoll = false;
    bool m_bReplaceable = false;
    bool m_bBeingReplaced = false;
    u32 m_uDetailedLOSSkinHash = 0;
    u32 m_uInternalsSkinHash = 0;
    bool m_bSuppressAnimVelocity = false;
    u32 m_uDecalSuppressionGuid = KELTO_GUID_UNREGISTERED;
    bool m_bLowHealthMixOn = false;
    f32 m_fTurnRateFactor = 1.0f;
    bool m_bDeadMixOn = false;
    bool m_bScopedMixOn = false;
    // Physics, hand-over, focus, messages, frame update, pickups and line of sight.
    bool HandleActorMessage(Kelto_Message* pxMessage, bool& rbHandled);
    void HandleClientUpdate(Kelto_Message* pxMessage);
    void HandleMoveStart(Kelto_Message* pxMessage, bool& rbHandled);
    void HandleForceState(const u8* pucData);
    void HandleGiveWeapon(const u8* pucData);
    void HandlePlayerIncapacitated(Kelto_Message* pxMessage, const u8* pucData);
    void HandleResuscitationComplete();
    void HandleResuscitated();
    void HandleTeleportMessage(const u8* pucData);
    void HandlePickupAcquired(const u8* pucData);
    void PlayActorSound(u32 uSoundHash, f32 fValue, const Kelto_Vector_3* pxPosition);
    void ReleaseNoCollisionPartner();
    void UpdateRagdollImpulse(f32 fFrameTime);
    void SendEndLevel();
    void UpdateLocalPlayerPhysics();
    bool IsRagdollState();
    bool IsLocalPlayersActor() const;
    bool IsDeadForUpdate();
    Talmor_ClientEntity_Actor* FindOtherPlayersActor();
    class Talmor_Inventory_Group* GetInventoryGroup(u32 uGroupHash) const;
    void CollectPickup(Talmor_ClientActor_Pickup& rxPickup);
    void StartInteractionMove(u32 uTest, const Kelto_Vector_3& xDirection);
    void SendSearchingCorpse(u32 uCorpseGuid);
    u32 m_auTrooperDismountValues[8];
    bool m_bTrooperDismountBack;
    bool m_bTrooperDismountSide;
    u32 m_auTankCommanderAnims[4];
    bool m_bCommanderEmergeRequested;
    bool m_bCommanderUnemergeRequested;
    bool m_bEndLevelSent;
    f32 m_fRemoteBlend;
    f32 m_fIncapacitationTime;
    s32 m_iLowHealthSoundHandle;
    Talmor_FocusHistory* m_pxFocusHistory;
    Talmor_ClientActor_FrameServices* m_pxFrameServices;
    // Made with the local player's move-tests handler when nothing else serves the actor, and bound to it.
    Talmor_ClientActor_Handlers* m_pxOwnHandlers = nullptr;
    Talmor_ClientActor_FrameServices* m_pxOwnFrameServices = nullptr;
    // Client-creation data.
public:
    static const u32 uBLUEPRINT_TYPE_ATTACHMENT = 0x843A3731;
    static const u32 uBLUEPRINT_TYPE_SKIN_SET = 0xD26329EF;
    // Reads the server actor's create data after the game physical object's: binding, stance,
    // inventory, vehicle, looks and carried body.
    bool ReadClientCreateData(Kelto_Chunk_Stream& xStream, f32 fTime) override;
    u32 GetCreationValue(u32 uIndex) const { return uIndex < 3 ? m_auCreationValues[uIndex] : 0; }
    // The skins the server chose for slots 0 (body) and 1 (head): the first two of its create data's
    // three skin values; 0 before create data or for another slot.
    u32 GetSkinHash(u32 uSlot) const { return uSlot < 2 ? m_auCreationValues[uSlot] : 0; }
    // The face the server chose (its actor's face skin slot); 0 for none.
    u32 GetFaceHash() const { return m_uCreationFaceHash; }
    u32 GetAttachmentBlueprintHash() const { return m_uAttachmentBlueprintHash; }
    u32 GetAttachmentVariationHash() const { return m_uAttachmentVariationHash; }
    u32 GetDeadPoseAnimHash() const { return m_uDeadPoseAnimHash; }
    u32 GetForcedFidgetTemplateOverride() const { return m_uForcedFidgetTemplateOverride; }
    bool IsRagdollOnCreation() const { return m_bRagdollOnCreation; }

private:
    // Attaches what fields 22 and 23 of the create data name.
    void AttachCreationAttachments();
    u32 m_uAttachmentVariationHash = 0;
    bool m_bStandInReported = false;

protected:
    u32 m_uCreationFaceHash = 0;

    // The bullet camera's hit reactions.
public:
    // A hit played now, or held until the camera lets it play; an actor beyond reactions takes none.
    void ApplyBulletCamHit(const Talmor_ClientPhysicalObject_Hit& xHit, bool bHoldForLater);
    // Stores the hit unless one is held already.
    void HoldHitReaction(const Talmor_ClientPhysicalObject_Hit& xHit);
    void PlayHeldHitReaction();
    // A living actor flinches with the hit's blend; a dead one plays its death for the camera.
    void PlayHitReaction(const Talmor_ClientPhysicalObject_Hit& xHit);
    // No reaction reaches an actor without an animation handler or a ragdoll.
    virtual bool IsBeyondReactions();
    bool HasHeldHitReaction() const { return m_bHitReactionHeld; }
    bool IsHitByBulletCamera() const { return m_bHitByBulletCamera; }
    void SetBulletCamVictim(bool bVictim) { m_bBulletCamVictim = bVictim; }
    bool IsBulletCamVictim() const { return m_bBulletCamVictim; }
    // The camera lets go: the held reaction plays, both marks are cleared.
    void EndBulletCamHitReactions();

private:
    Talmor_ClientPhysicalObject_Hit m_xHeldHit;
    bool m_bHitReactionHeld = false;
    bool m_bHitByBulletCamera = false;
    bool m_bBulletCamVictim = false;

    // What the actor camera asks of the actor's movement and aim beyond the queries above.
public:
    // The effective movement state (the one the current move imposes, else the own) is not 0;
    // with the own-only flag only the actor's own state counts.
    bool HasMovementState(bool bOwnOnly = false);
    // Movement states 4, 5 and 6.
    bool IsEmergingFromCover();
    // Set while a thrown item is aimed.
    bool IsAimingThrow() const { return m_bAimingThrow; }
    void SetAimingThrow(bool bAiming) { m_bAimingThrow = bAiming; }
    bool IsAimingLowInCover() const { return m_bAimingLowInCover; }
    void SetAimingLowInCover(bool bAiming) { m_bAimingLowInCover = bAiming; }

private:
    bool m_bAimingThrow = false;
    bool m_bAimingLowInCover = false;
};

#endif
