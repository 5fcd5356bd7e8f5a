#ifndef TALMOR_ACTOR_INPUTHANDLER_H
#define TALMOR_ACTOR_INPUTHANDLER_H

// Turns the local player's controls into what the client actor he controls does: looking
// and aiming, zoom, movement, stance, weapon selection and resuscitation, and the menus
// reachable from play. One belongs to each network player; it reads 64 numbered controls
// from its player's stack of control maps and owns the four maps of that stack. A machine
// without a local player (the dedicated server) makes none, and with nothing bound every
// control reads 0.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/input/kelto_controlmap.h"

class Kelto_Chunk_Stream;
class Kelto_Message;
class Kelto_VolumeGroup;
struct Talmor_Message_PlayerCommands;

// A client airlock as the movement step reads it: its volumes, its direction, whether it is a
// wall that keeps players out, and whether it has been used (which reverses it).
struct Talmor_Actor_InputHandler_Airlock
{
    Kelto_VolumeGroup* pxVolumes = nullptr;
    Kelto_Vector_3 xDirection{0.0f, 0.0f, 1.0f};
    bool bWall = false;
    bool bReversed = false;
};

// What the handler asks of the client actor it drives. An operation left at its default
// answers as "absent" (no camera, no weapons, no breath state).
class Talmor_Actor_InputHandler_Actor
{
public:
    virtual ~Talmor_Actor_InputHandler_Actor() {}

    virtual u32 GetGuid() = 0;
    virtual bool IsAlive() { return true; }
    virtual bool IsIncapacitated() { return false; }
    virtual bool IsExternallyControlled() { return false; }
    virtual bool IsCarryingBody() { return false; }
    virtual bool IsOnTurret() { return false; }
    virtual bool IsStanding() { return true; }
    virtual bool IsCrouching() { return false; }
    virtual bool IsProne() { return false; }
    virtual void SetStance(u32 /*uStance*/) {}
    virtual bool CanToggleCrouch() { return true; }
    virtual bool CanToggleProne() { return true; }
    // Movement state 1 or 2.
    virtual bool IsInCover() { return false; }
    virtual bool HasMovementState() { return false; }
    // Movement states 4 to 6.
    virtual bool IsEmergingFromCover() { return false; }
    // Movement state 4: up over the top of the cover.
    virtual bool IsEmergingOverCover() { return false; }
    // Falling for at least the player's fall threshold.
    virtual bool HasFallenPastThreshold() { return false; }
    virtual void RequestCoverStance(u32 /*uStance*/) {}
    // In cover, leaving it or entering it: the move tests' cover movement takes the stick (zeroed where the
    // actor must not move) with the fire, cover and fast controls. False when it did not run.
    virtual bool UpdateCoverMovement(Kelto_Vector_3& /*rxMove*/, bool /*bFire*/, bool /*bCover*/, bool /*bFast*/,
                                     f32 /*fFrameTime*/)
    {
        return false;
    }
    // While prone: the move tests zero the parts of the stick that would crawl the body where it may not lie.
    virtual void UpdateProneMovement(Kelto_Vector_3& /*rxMove*/) {}
    // While prone or on a turret: the move tests keep the aim asked for where the body may turn.
    virtual void LimitTurn(Kelto_Vector_3& /*rxDirection*/) {}
    // No move plays, or the one that plays allows it.
    virtual bool IsWeaponUseAllowedByMove() { return true; }
    virtual bool IsInteractionAllowedByMove() { return true; }
    virtual bool IsStanceChangeAllowedByMove() { return true; }
    // The direction and speed level that the move the actor plays steers it by; false (and both left as
    // they were) when no move plays or the one that plays does not steer.
    virtual bool GetMoveSteering(Kelto_Vector_3& /*rxDirection*/, s32& /*riSpeedLevel*/) { return false; }
    // Raised by a thrown item while a throw from cover is being prepared.
    virtual bool IsCoverThrowPending() { return false; }
    virtual f32 GetCreationTime() { return 0.0f; }

    virtual s32 GetMoveSpeed() { return 0; }
    virtual void SetMoveSpeed(s32 /*iSpeed*/) {}
    virtual void SetMoveDirection(const Kelto_Vector_3& /*xDirection*/) {}
    virtual bool CanSprint() { return true; }
    // Walking into a wall: the move tests, refreshed, sweep the body along the world direction at the level
    // asked; the level they allow, and the direction they deflect the body along when they give one (zero when
    // not). False when the actor has no move tests.
    virtual bool TestMovement(const Kelto_Vector_3& /*xDirection*/, s32 /*iLevel*/, s32& /*riLevel*/,
                              Kelto_Vector_3& /*rxDeflected*/)
    {
        return false;
    }
    virtual void SetIdle(bool /*bIdle*/) {}
    virtual void SetBreathState(u32 /*uState*/) {}
    // The mode of the first aim-direction requester that asks for one; a requester's mode and limits.
    virtual s32 GetActiveAimMode() { return 0; }
    virtual void SetAimRequest(u32 /*uRequester*/, s32 /*iMode*/) {}
    virtual void SetAimRequestLimit(u32 /*uRequester*/, u32 /*uLimit*/, f32 /*fValue*/) {}

    virtual Kelto_Vector_3 GetViewDirection() { return Kelto_Vector_3(0.0f, 0.0f, 1.0f); }
    virtual void SetViewDirection(const Kelto_Vector_3& /*xDirection*/) {}
    // The heading of the actor's body: atan2 of its forward's x and z.
    virtual f32 GetHeading() { return 0.0f; }
    // How far the body's physics object has turned from the orientation its handler stored: the physics
    // object's heading less the stored one, 0 to 2 pi; 0 without a physics object or while the current move
    // drives the orientation (orientation control 1).
    virtual f32 GetPhysicsHeadingChange() { return 0.0f; }
    virtual bool GetPosition(Kelto_Vector_3& /*rxPosition*/) { return false; }
    // The body's velocity in world space.
    virtual Kelto_Vector_3 GetVelocity() { return Kelto_Vector_3(0.0f, 0.0f, 0.0f); }
    virtual f32 GetHealth() { return 100.0f; }
    // The best target within the range along the view from the current camera, whose aim point the
    // camera sees past the static world: its distance along the view and its off-centre fraction
    // (0 inside its inner radius, 1 at its outer). False when there is none.
    virtual bool FindAimAssistTarget(f32 /*fRange*/, f32& /*rfDistance*/, f32& /*rfOffCentre*/) { return false; }

    // The actor camera: modes 0 normal, 1 scope view, 2 sights, 3 item aim.
    virtual bool HasCamera() { return false; }
    virtual u32 GetCameraMode() { return 0; }
    virtual void SetCameraMode(u32 /*uMode*/, bool /*bBlend*/) {}
    virtual u32 GetCameraPreviousMode() { return 0; }
    virtual bool IsCameraInTransition() { return false; }
    virtual f32 GetCameraBlend() { return 1.0f; }
    virtual void SetCameraZoom(f32 /*fZoom*/, bool /*bAtOnce*/) {}
    virtual void ToggleCameraSide() {}
    virtual void SetAimingFlag(bool /*bAiming*/) {}
    virtual void SetBinocularsFlag(bool /*bBinoculars*/) {}
    // Set while the player aims a thrown item (the camera frames the throw by it).
    virtual void SetAimingThrowFlag(bool /*bAiming*/) {}
    // Set while the player aims over the top of low cover (the camera rises to clear it).
    virtual void SetAimingLowInCoverFlag(bool /*bAiming*/) {}

    // Breath and heart rate of the scope.
    virtual bool HasBreathState() { return false; }
    virtual bool IsBreathHeld() { return false; }
    virtual void SetBreathHeld(bool /*bHeld*/) {}
    virtual f32 GetRaisedHeartRate() { return 0.0f; }

    // The weapons group; weapons are named by their item hash, 0 for none.
    virtual bool HasInventory() { return false; }
    virtual bool HasWeaponsGroup() { return false; }
    virtual bool IsWeaponsGroupBusy() { return false; }
    virtual u32 GetCurrentWeapon() { return 0; }
    virtual u32 GetWeaponInSlot(u32 /*uSlot*/) { return 0; }
    // The next (or previous) selectable weapon after the one given, wrapping.
    virtual u32 GetNextWeapon(u32 /*uFrom*/, bool /*bForward*/, bool /*bDirect*/) { return 0; }
    virtual void RequestWeapon(u32 /*uWeapon*/) {}
    virtual void ReturnToPreviousWeapon() {}
    virtual u32 GetWeaponItemType(u32 /*uWeapon*/) { return 0; }
    // The weapon the current one replaced in the hand (the binoculars' rifle), 0 for none.
    virtual u32 GetReplacedWeapon() { return 0; }
    virtual bool HasNoScope(u32 /*uWeapon*/) { return false; }
    // The controls the current weapon reads for itself this frame: reload, fire held and fire
    // pressed (controls 32, 33 and 34), and whether the handler blocks firing input this frame.
    struct WeaponControls
    {
        bool bReload = false;
        bool bFireHeld = false;
        bool bFirePressed = false;
        bool bFiringBlocked = false;
    };
    virtual void HandleWeaponInput(const WeaponControls& /*xControls*/) {}
    virtual bool IsWeaponIdle() { return true; }
    // The current weapon in use, and with which usage type (1 fires).
    virtual bool GetWeaponUsage(u32& /*ruUsageType*/) { return false; }
    // It has a clip and nothing is loaded.
    virtual bool IsWeaponClipEmpty() { return false; }
    virtual bool IsPlayingStanceMove() { return false; }

    // The item group; items by hash, 0 for none. Next and previous wrap; 0 from 0 is the first.
    virtual u32 GetCurrentItem() { return 0; }
    virtual u32 GetNextItem(u32 /*uFrom*/, bool /*bForward*/) { return 0; }
    virtual void RequestItem(u32 /*uItem*/) {}
    virtual u32 GetItemType(u32 /*uItem*/) { return 0; }
    virtual bool IsItemEmpty(u32 /*uItem*/) { return true; }
    virtual bool IsItemIdle(u32 /*uItem*/) { return false; }
    // The strict test is the in-use state itself; the loose one takes its neighbours too.
    virtual bool IsItemUsing(u32 /*uItem*/, bool /*bStrict*/) { return false; }
    virtual void BeginItemUsage(u32 /*uItem*/) {}
    virtual bool CanEndItemUsage(u32 /*uItem*/, u32 /*uType*/) { return true; }
    virtual void EndItemUsage(u32 /*uItem*/, u32 /*uType*/) {}
    virtual bool HasItemThirdAction(u32 /*uItem*/) { return false; }
    virtual bool IsItemInUse() { return false; }
    // The zoom of the current weapon, 0 to 1, its middle step and its number of levels.
    virtual f32 GetWeaponZoom() { return 0.0f; }
    virtual void SetWeaponZoom(f32 /*fZoom*/) {}
    virtual f32 GetWeaponMiddleZoom() { return 0.5f; }
    virtual u32 GetWeaponZoomLevels() { return 3; }
    virtual void ResetWeaponZoom() {}
    virtual void PlayWeaponZoomSound(bool /*bIn*/) {}

    // Resuscitation of the partner: his GUID when he is incapacitated and the move tests
    // let this actor reach him (999 = none).
    virtual u32 FindResuscitationTarget(bool /*bAlreadyResuscitating*/) { return 999; }
    virtual bool IsResuscitating() { return false; }
    virtual void SetResuscitating(bool /*bOn*/) {}
    virtual void SetResuscitationTarget(u32 /*uGuid*/) {}

    virtual void FillPlayerCommands(Talmor_Message_PlayerCommands& /*rxCommands*/) {}
};

// The systems the handler reaches beyond its actor: cutscenes, frontend pages, HUD, sound,
// action triggers, clocks and the network. Tests replace it.
class Talmor_Actor_InputHandler_Services
{
public:
    virtual ~Talmor_Actor_InputHandler_Services() {}

    virtual Talmor_Actor_InputHandler_Actor* FindActor(u32 uGuid);
    // The position of a client physical object not marked for destruction.
    virtual bool GetObjectPosition(u32 uGuid, Kelto_Vector_3& rxPosition);
    virtual f32 GetGameFrameTime();
    virtual f32 GetRealFrameTime();
    virtual f32 GetSyncedTime();
    // 0 to 1.
    virtual f32 Random();
    virtual bool IsSendTickDue();
    virtual bool IsMultiplayerClient();
    virtual void FireActionTrigger(u32 uHash);
    virtual void SendMessage(Kelto_Message* pxMessage);
    // The interaction triggers that are not search triggers, then the search triggers, in list
    // order: true once one is available to the local player (an interaction trigger is
    // activated while interact is held).
    virtual bool UpdateInteractionTriggers(bool bInteract, bool bSearch);
    // The client airlocks, at most uMax of them; their count.
    virtual u32 GetAirlocks(Talmor_Actor_InputHandler_Airlock* axAirlocks, u32 uMax);

    // Binds physical inputs to the control slots; nothing is bound on this platform.
    virtual void BindControls(Kelto_ControlMap& /*rxMap*/) {}
    virtual bool IsGUICapturingInput() { return false; }
    virtual bool IsBulletCameraRunning() { return false; }
    virtual bool IsCameraCutscenePlaying() { return false; }
    virtual bool CanSkipCutscene() { return false; }
    virtual void SkipCutscene() {}
    virtual bool IsAnyKeyPressed() { return false; }
    virtual f32 GetTimeScale() { return 1.0f; }
    virtual bool IsInGameMenuOpen() { return false; }
    virtual void OpenPauseMenu() {}
    virtual void OpenObjectives() {}
    virtual void OpenChat(bool /*bTeamOnly*/) {}
    virtual void UpdateInGamePages() {}
    virtual void ShowScopePage(bool /*bBinoculars*/) {}
    virtual void PlaySound(u32 /*uSoundHash*/) {}
    virtual void ShowObjectiveMarkers() {}
    virtual void ShowSkipPrompt() {}
    virtual void ShowResuscitationPrompt() {}
    virtual void ShowWeaponSelection(u32 /*uWeapon*/) {}
    virtual void ClearWeaponSelection() {}
    virtual void ShowItemSelection(bool /*bNext*/) {}
    virtual void ClearItemSelection() {}
    virtual void ShowTutorialPrompt(u32 /*uPrompt*/) {}
    virtual void ShowItemActionPrompt() {}
    virtual void SetZoomChanged(bool /*bChanged*/) {}
    // Look inversion and the two sensitivities of the player profile.
    virtual bool IsLookInverted() { return false; }
    virtual f32 GetLookSensitivityX() { return 1.0f; }
    virtual f32 GetLookSensitivityY() { return 1.0f; }
    virtual f32 GetAspectRatio() { return 16.0f / 9.0f; }
};

class Talmor_Actor_InputHandler
{
public:
    static constexpr u32 NUM_CONTROLS = 64;
    static constexpr u32 NO_GUID = 999;

    enum Control : u32
    {
        LOOK_RL = 0,
        LOOK_UD = 1,
        LOOK_RL_ADS = 2,
        LOOK_UD_ADS = 3,
        LOOK_RL_SCOPED = 4,
        LOOK_UD_SCOPED = 5,
        LOOK_RL_TURRET = 6,
        LOOK_UD_TURRET = 7,
        LOOK_RL_EMPTYLUNG = 8,
        LOOK_UD_EMPTYLUNG = 9,
        MOVE_FB = 10,
        MOVE_RL = 11,
        ZOOM_IO = 12,
        ADS_OR_SCOPE = 13,
        ADS_ONLY = 14,
        BINOCULARS = 15,
        PAUSE = 16,
        SKIP_CUTSCENE = 20,
        WEAPON_LAST = 21,
        WEAPON_NEXT = 22,
        WEAPON_RIFLE = 23,
        WEAPON_PISTOL = 24,
        WEAPON_OTHER = 25,
        ITEM_LAST = 26,
        ITEM_NEXT = 27,
        SLOW = 28,
        FAST = 29,
        CROUCH = 30,
        PRONE = 31,
        RELOAD = 32,
        FIRE = 33,
        ITEM_ACTION = 34,
        USE_ITEM = 35,
        ITEM_READY = 36,
        OBJECTIVES = 38,
        COMPASS = 39,
        MP_CHAT = 40,
        EMPTY_LUNG = 44,
        INTERACT = 45,
        CAMERA_SWAP_SIDE = 47,
        MP_TEAM_CHAT = 48,
        ZOOM_IN_TAP = 51,
        ZOOM_OUT_TAP = 52,
        SCOPE_ADS_TOGGLE = 53,
        WEAPON_DIRECT_LAST = 54,
        WEAPON_DIRECT_NEXT = 55,
        ZOOM_IN = 56,
        ZOOM_OUT = 57,
        SCOPE_TOGGLE = 59,
        ADS_TOGGLE = 60,
        SELECT_GRENADE = 61,
        SEARCH = 62,
        BINOCULARS_TOGGLE = 63,
    };

    enum AimingType : u32
    {
        AIM_NONE = 1,
        AIM_SIGHTS = 2,
        AIM_SCOPE = 3,
        AIM_BINOCULARS = 4,
        AIM_ITEM = 5,
    };

    // Bit n is 1 << n, as the client actor reads them.
    enum StatusBit : u32
    {
        STATUS_RUN_AT_WALL_SPEED = 0xE,
        STATUS_RUN_AT_WALL_LIMITED = 0x10,
        STATUS_PRONE_LATCH = 0x20,
        STATUS_INTERACTION_AVAILABLE = 0x40,
        STATUS_FIRE_BLOCKED = 0x80,
    };

    // Shared by every handler, and kept by the console while it is registered.
    struct ConsoleValues
    {
        bool bContextMovePrompted = true;
        bool bScopeUseDefaultZoom = true;
        bool bUseRunAtWallTests = true;
        f32 fFirstPersonTurnSpeedX = 0.0f;
        f32 fFirstPersonTurnSpeedY = 0.0f;
        f32 fTimeInLockedAirlock = 0.0f;
        f32 fScopeRecoilVelScale = 0.01f;
        bool bScopeThreeStepZoom = true;
        bool bScopeUseMomentum = false;
        f32 fScopeMomentumTurn = -0.1f;
        f32 fScopeMomentumDecay = 0.5f;
        f32 fFastTurnSpeedValue = 15.0f;
        f32 fWeaponCycleDelay = 0.3f;
    };

    // The tuning of the scope and the aim assistance, one copy for every handler.
    struct Tuning
    {
        f32 fTurnThreshold = 0.1f;
        f32 fSwaySuppressionTurn = 0.5f;
        f32 fSwaySuppressionTime = 0.1f;
        f32 fStandingRecoilBonus = 0.2f;
        f32 fHeartRateRecoilFactor = 0.01f;
        f32 fHitKickMin = 0.05f;
        f32 fHitKickMax = 0.15f;
        f32 fSpring = 5.0f;
        f32 fDamp = 2.5f;
        f32 fXFreq = 0.98f;
        f32 fXFreqHeartRate = 0.001f;
        f32 fXFreqStand = 0.5f;
        f32 fYFreq = 2.21f;
        f32 fYFreqHeartRate = 0.001f;
        f32 fYFreqStand = 0.5f;
        f32 fXAmp = 0.0025f;
        f32 fXAmpHeartRate = 0.0001f;
        f32 fYAmp = 0.01f;
        f32 fAimAssistRange = 30.0f;
        f32 fAimAssistNearRange = 2.0f;
        f32 fAimAssistFarFactor = 2.0f;
        f32 fAimAssistNearFactor = 1.0f;
    };

    // Null services: the game's own systems.
    explicit Talmor_Actor_InputHandler(u32 uPlayerGuid, Talmor_Actor_InputHandler_Services* pxServices = nullptr);
    ~Talmor_Actor_InputHandler();
    Talmor_Actor_InputHandler(const Talmor_Actor_InputHandler&) = delete;
    Talmor_Actor_InputHandler& operator=(const Talmor_Actor_InputHandler&) = delete;

    static const char* GetControlName(u32 uControl);
    // 0 above slot 63.
    static u32 GetControlHash(u32 uControl);
    static ConsoleValues& GetConsoleValues();
    static Tuning& GetTuning();
    static void RegisterConsoleVariables();
    // How near the aim-assist target is, 0 (at the range) to 1 (within the near range).
    static f32 GetAimAssistCloseness(f32 fRange, f32 fNearRange, f32 fDistance);
    // The next zoom of a weapon's three steps.
    static f32 StepZoom(f32 fZoom, f32 fMiddle, u32 uLevels, bool bIn);

    void Reset();
    void ResetMovement();
    void ReadBlueprintSettings();
    void RebuildControlMaps();
    void WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const;
    // False when the body was refused or cut short; what it held is kept either way.
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream);

    void SelectControlMap();
    void PushControlMap(Kelto_ControlMap* pxMap);
    void PopControlMap();
    Kelto_Message* Update(u32 uActorGuid);

    f32 GetControlValue(u32 uControl) const;
    void SetControlDisabled(u32 uControl, bool bDisabled);
    bool GetIsControlDisabled(u32 uControl) const;
    // The current map's controller index, and the key shown for the slot.
    bool GetControlMapping(u32 uControl, bool bSecondKey, u32& ruController, s32& riKey) const;

    void LockCamera(u32 uTargetGuid, f32 fCone);
    void LockZoom(u32 uTargetGuid, f32 fCone);
    void Unlock();
    bool HasNoLookInput() const;
    bool IsIdle() const;

    bool IsAimingDownSights() const { return m_uAimingType == AIM_SIGHTS; }
    bool IsScoped() const { return m_uAimingType == AIM_SCOPE; }
    bool IsUsingBinoculars() const { return m_uAimingType == AIM_BINOCULARS; }
    u32 GetAimingType() const { return m_uAimingType; }
    u32 GetRequestedAimingType() const { return m_uRequestedAimingType; }
    void SetRequestedAimingType(u32 uType) { m_uRequestedAimingType = uType; }
    void SetAimingType(u32 uType);
    void AddRecoil(f32 fAmount);
    f32 GetZoomFactor() const { return 1.0f; }
    f32 GetCurrentZoom() const { return m_fCurrentZoom; }
    f32 GetSwayWeight() const { return m_fSwayWeight; }
    f32 GetTimeInAimingType() const { return m_fTimeInAimingType; }
    void ClearPendingWeapon();
    u32 GetPendingWeapon() const { return m_uPendingWeapon; }
    f32 GetWeaponChangeTimer() const { return m_fWeaponChangeTimer; }

    u32 GetPlayerGuid() const { return m_uPlayerGuid; }
    u32 GetActorGuid() const { return m_uActorGuid; }
    void SetActorGuid(u32 uGuid);
    bool IsActorDead() const { return m_bActorDead; }
    void SetActorDead(bool bDead) { m_bActorDead = bDead; }
    // The player looks through his spectator camera although his actor is still there (its death view);
    // his next actor's arrival clears it.
    bool IsSpectatorView() const { return m_bSpectatorView; }
    void SetSpectatorView(bool bOn) { m_bSpectatorView = bOn; }
    bool IsCameraLocked() const { return m_bCameraLock; }
    bool IsZoomLocked() const { return m_bZoomLock; }
    u32 GetLockTarget() const { return m_uLockTarget; }
    f32 GetLockCone() const { return m_fLockCone; }
    u32 GetStatusBits() const { return m_uStatusBits; }
    void SetFireBlocked() { m_uStatusBits |= STATUS_FIRE_BLOCKED; }
    f32 GetSprintTime() const { return m_fSprintTime; }
    // This frame's stick, (move_rl, 0, move_fb), as the movement step read it.
    const Kelto_Vector_3& GetMovementInput() const { return m_xMoveInput; }
    // The run-at-wall test slowed or turned this frame's movement; the level the step had asked it for.
    bool IsMovementDeflected() const { return (m_uStatusBits & STATUS_RUN_AT_WALL_LIMITED) != 0; }
    u32 GetDeflectedSpeedLevel() const { return (m_uStatusBits & STATUS_RUN_AT_WALL_SPEED) >> 1; }
    bool IsExhausted() const { return m_bExhausted; }
    Kelto_ControlMap* GetCurrentControlMap() const { return m_pxCurrentControlMap; }
    Kelto_ControlMap& GetFirstPersonMap() { return m_xMapFirstPerson; }
    Kelto_ControlMap& GetCutsceneMap() { return m_xMapCutscene; }
    Kelto_ControlMap& GetDeathMap() { return m_xMapDeath; }
    Kelto_ControlMap& GetBulletCameraMap() { return m_xMapBulletCamera; }

    // The frame's steps, in the order Update runs them.
    void UpdateLook(Talmor_Actor_InputHandler_Actor& rxActor);
    void UpdateMovement(Talmor_Actor_InputHandler_Actor& rxActor);
    void UpdateStanceControls(Talmor_Actor_InputHandler_Actor& rxActor);
    void UpdateAimingType(Talmor_Actor_InputHandler_Actor& rxActor);
    void UpdateWeaponSelection(Talmor_Actor_InputHandler_Actor& rxActor);
    void UpdateItems(Talmor_Actor_InputHandler_Actor& rxActor);
    void UpdateInteraction(Talmor_Actor_InputHandler_Actor& rxActor);
    void UpdateZoom(Talmor_Actor_InputHandler_Actor& rxActor);
    // Pitch and yaw, radians.
    void UpdateScopeSway(f32& rfPitch, f32& rfYaw, Talmor_Actor_InputHandler_Actor& rxActor);
    void ResetScopeSway();
    Kelto_Message* BuildPlayerCommandsMessage(Talmor_Actor_InputHandler_Actor& rxActor);

private:
    bool Pressed(u32 uControl) const { return GetControlValue(uControl) != 0.0f; }
    bool Above0(u32 uControl) const { return GetControlValue(uControl) > 0.0f; }
    bool IsChangeTooSoon(Talmor_Actor_InputHandler_Actor& rxActor) const;
    // Keeps the feet out of wall volumes and turns a move back from a locked airlock's exit side.
    void SteerByAirlocks(Talmor_Actor_InputHandler_Actor& rxActor, const Kelto_Vector_3& xWorldMove, bool bReversed,
                         Kelto_Vector_3& rxMove, f32& rfSprint, s32& riMaximum);
    // Slows, stops or turns along the wall a move that runs into one.
    void RunAtWall(Talmor_Actor_InputHandler_Actor& rxActor, Kelto_Vector_3& rxMove, f32 fSlow, s32& riMaximum);
    bool CanUseScope(Talmor_Actor_InputHandler_Actor& rxActor);
    void ResetDefaultZoom(Talmor_Actor_InputHandler_Actor& rxActor);
    void CreateMaps(bool bDeathMapToo);
    Talmor_Actor_InputHandler_Actor* FindActor(u32 uGuid);

    Talmor_Actor_InputHandler_Services* m_pxServices;
    u32 m_uPlayerGuid;
    u32 m_uActorGuid;
    Kelto_Vector_3 m_xLastMoveDirection;
    Kelto_Vector_3 m_xMoveInput;
    Kelto_ControlMap m_xMapFirstPerson;
    Kelto_ControlMap m_xMapCutscene;
    Kelto_ControlMap m_xMapDeath;
    Kelto_ControlMap m_xMapBulletCamera;
    Kelto_ControlMap* m_pxCurrentControlMap;
    bool m_abControlDisabled[NUM_CONTROLS];
    f32 m_fAccumulatedTurn;
    Kelto_Vector_2 m_xSwayOffset;
    f32 m_fSwayPhaseYaw;
    f32 m_fSwayPhasePitch;
    f32 m_fSwayWeight;
    f32 m_fSwaySuppressionTimer;
    f32 m_fPendingRecoil;
    Kelto_Vector_2 m_xRecoilOffset;
    Kelto_Vector_2 m_xRecoilVelocity;
    f32 m_fLastHealth;
    Kelto_Vector_2 m_xScopeMomentum;
    u32 m_uAimingType;
    f32 m_fTimeInAimingType;
    u32 m_uRequestedAimingType;
    bool m_bScopeToSightsSwitch;
    bool m_bScopeToggle;
    bool m_bSightsToggle;
    bool m_bBinocularsToggle;
    f32 m_fCurrentZoom;
    u32 m_uPendingWeapon;
    f32 m_fWeaponChangeTimer;
    bool m_bCameraLock;
    bool m_bZoomLock;
    u32 m_uLockTarget;
    f32 m_fLockCone;
    bool m_bActorDead;
    bool m_bSpectatorView = false;
    f32 m_fSprintTime;
    f32 m_fSprintLimit;
    f32 m_fRestTime;
    f32 m_fRestTimer;
    f32 m_fSprintTurnScale;
    bool m_bExhausted;
    u32 m_uStatusBits;
    Talmor_Actor_InputHandler_Actor* m_pxFrameActor;
};

#endif
