#ifndef TALMOR_ACTOR_HUDHANDLER_H
#define TALMOR_ACTOR_HUDHANDLER_H

// The local player's HUD state. The HUD is made of menu pages whose scripts read console
// variables and run console commands; this handler fills those variables every frame from the
// local player's actor (reticule, ammo, items, stance icons, damage directions, near misses,
// wind, buddy, health effect, heart rate), keeps the few timed HUD states, reads the HUD's
// tuning blueprint and switches the HUD pages off and on around camera cutscenes.
//
// At most one instance exists: the local player's client actor makes it when it becomes the
// local player's, runs Update from its own update and deletes it with itself. A dedicated
// server has no local player once it hosts, so no instance exists there and every static
// entry point that needs one does nothing. The HUD values live in file statics (Vars) that the
// console binds by address when the HUD's variables are registered; nothing here registers
// them. The same file keeps the objective render list (filled by the client objectives' two
// hooks, which work without an instance), the objective line and marker element choices and
// the shot-score popup. The game is read through Talmor_Actor_HUD_World. Main thread only.

#include <memory>
#include <vector>

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_vector.h"

class Kelto_ClientEntity_Objective;

// The console-variable companions of the HUD state, with their values before any handler exists.
struct Talmor_HUD_Vars
{
    // Aiming and reticule.
    bool bInScope = false;
    bool bLookingThroughBinoculars = false;
    bool bEnable = false;
    bool bIsAiming = false;
    bool bShowAimReticule = false;
    bool bFadeReticuleOnWeaponUse = false;
    f32 fReticuleScalar = 0.0f;
    bool bReticuleOnlyInADS = true;
    s32 iScopeIndex = -1;
    bool bRifleShotFired = false;
    bool bRifleZoomToggled = false;
    bool bUsePerTargetAimHelper = false;
    bool bShowBulletDropMarker = false;
    f32 fAimingAidAlpha = 0.0f;
    f32 fHelperIncludeRadius = 0.35f;
    f32 fHelperExcludeRadius = 0.45f;
    f32 fHelperFadeInTime = 2.0f;
    // Stance: indexed by stance (0 crouch, 1 prone, 2 stand, 3 unnamed).
    bool bShowNoStanceChangeIcon = false;
    bool abCanNot[4] = {false, false, false, false};
    bool abPlayerIs[4] = {false, false, false, false};
    // Weapons and items.
    u32 uRemainingAmmoInClip = 0;
    u32 uRemainingAmmo = 0;
    u32 uRemainingItemCount = 0;
    const Kelto_UnicodeChar* wszItemName = nullptr;
    u32 uItemImage = 0;
    bool bDisplayWeaponsAndAmmo = false;
    bool bDisplayPetalGraph = false;
    bool bRiflePressedModifier = false;
    bool bNextWeaponPressedModifier = false;
    bool bNextItemPressedModifier = false;
    bool bPreviousItemPressedModifier = false;
    u32 uShowGrenadeIndicator = 0;
    bool bShowExplosiveTimer = false;
    // Health, heart rate and breath.
    f32 fRemainingHealth = 0.0f;
    bool bDisplayFSFXForHealth = true;
    f32 fFullHealthRechargeRate = 0.0f;
    f32 fLowHealthRechargeRate = 0.0f;
    bool bIsHealthRecharging = false;
    bool bHeartBeat = false;
    bool bHeartBeatOn = true;
    s32 iHeartRate = 0;
    f32 fHeartRateAnimTimer = 0.0f;
    bool bEmptyLungPossible = false;
    bool bCanEmptyLung = false;
    bool bCanTargetAssist = false;
    bool bCanFocusTime = false;
    f32 fEmptyLungSaturateAtDuration = 6.0f;
    f32 fEmptyLungDurationParametric = 0.0f;
    bool bHeartbeatFlash = false;
    // Hits and awareness.
    bool bIsPlayerHit = false;
    bool bIsPlayerHitScope = false;
    bool bNearMissIndicatorActive = false;
    bool bDisplayAwarenessMeter = true;
    bool bAwarenessRenderOverride = true;
    bool bIconRenderOverride = true;
    bool bRotateAwarenessMeterWithCamera = true;
    f32 fPlayerDirection = 0.0f;
    f32 fDeathFadeTimer = 0.0f;
    // Wind.
    bool bDisplayWindMeter = true;
    f32 fWindStrength = 0.0f;
    f32 fWindDirection = 0.0f;
    // Objectives, popups and progress.
    f32 fObjectiveOffset = 0.0f;
    bool bPlaceBreadcrumbsOnAToggle = true;
    f32 fRewardPopupTime = 10.0f;
    bool bDisplayShotScore = false;
    bool bDisplaySearchProgressBar = false;
    bool bSearchProgressCompanion = false;
    bool bCarryingPart = false;
    f32 fSearchProgress = 0.0f;
    bool bBuddyIsIncap = false;
    bool bDisplayResusitationProgress = false;
    bool bDisplayBleedoutTimer = false;
    f32 fResuscitationProgress = 0.0f;
    f32 fBleedoutTimeLeft = 0.0f;
    // Co-op rounds.
    bool bDisplayWaveDescription = false;
    bool bDisplayRoundStats = false;
    bool bDisplayRemainingEnemies = false;
    s32 iWaveNumber = 0;
    f32 fWaveCountdownTimer = 0.0f;
    bool bWaveComplete = false;
    bool bLocalPlayerKillsChanged = false;
    f32 fMaskSound = 0.0f;
    bool bPulseCurrentNoise = false;
    // Noise.
    f32 fAllowedNoiseLevel = 1.0f;
    f32 fCurrentNoiseLevel = 0.0f;
    bool bAllowNoise = true;
    bool bDisplayAllowedNoiseForTagsOnly = false;
    bool bNoiseLevelBreached = false;
};

// One entry of the objective render list.
struct Talmor_HUD_ObjectiveEntry
{
    u32 ObjectiveGUID = 999;
    u32 ObjectiveNumber = 0;
    u32 ObjectiveState = 0;
    u32 Count = 0;
    f32 ShownTime = 0.0f;
    bool IsTimed = false;
    bool BecameReady = false;
    bool CountChanged = false;
    bool Expired = false;
};

// An aim-helper marker on a target.
struct Talmor_HUD_AimHelper
{
    Kelto_Vector_2 xScreenPosition{0.0f, 0.0f};
    u32 uTargetGuid = 999;
    f32 fFade = 0.0f;
    bool bClosest = false;
};

class Talmor_Actor_GUIElement;

// What a scoring shot leaves for the popup.
struct Talmor_HUDShotScore
{
    f32 fScore = 0.0f;
    f32 fDistance = 0.0f;
    f32 fSecondMeasure = 0.0f;
    u32 uShotKind = 0;
    u32 uCount = 0;
};

// One record of a wave description: what comes and how many.
struct Talmor_HUD_WaveRecord
{
    u32 uBlueprintHash = 0;
    u32 uBlueprintTypeHash = 0;
    u32 uCount = 0;
};

class Talmor_Actor_HeartRate;
class Kelto_ClientEntity_ObjectiveMarker;
class Kelto_Skin_Instance;

class Talmor_Actor_HUDHandler
{
public:
    static constexpr u32 HUD_BLUEPRINT_TYPE = 0x000194F7u; // "HUD"
    static constexpr u32 HUD_BLUEPRINT = 0x94FD5E8Fu;
    static constexpr u32 MAX_DAMAGE_INDICATORS = 16;
    static constexpr u32 MAX_WAVE_RECORDS = 15;
    static constexpr u32 WAVE_DESCRIPTION_HEADER = 8;
    static constexpr u32 WAVE_RECORD_SIZE = 12;
    static constexpr f32 DEFAULT_MAX_CROSSHAIR_SPREAD = 0.3491f;
    static constexpr u32 TEXT_PAGE_MENU = 0x0033155Fu;
    // HUD pages by number.
    static constexpr u32 PAGE_MAIN = 0;
    static constexpr u32 PAGE_SCOPE = 2;
    static constexpr u32 PAGE_BINOCULARS = 6;
    // The page of the screen markers, and its element whose colour gives the objective markers their alpha.
    static constexpr u32 PAGE_MARKERS = 8;
    static constexpr u32 SLOT_OBJECTIVE_INDICATOR = 27;
    static constexpr u32 PAGE_DISABLED = 11;
    enum Stance : u32
    {
        STANCE_CROUCHED = 0,
        STANCE_PRONE = 1,
        STANCE_STANDING = 2,
        STANCE_INCAPACITATED = 3,
    };

    struct DamageIndicator
    {
        u32 uAttackerGuid;
        f32 fAngle;
        f32 fTimeLeft;
    };

    // The local player's actor by GUID; its heart-rate object, when it has one, is read each update.
    explicit Talmor_Actor_HUDHandler(u32 uActorGuid, Talmor_Actor_HeartRate* pxHeartRate = nullptr);
    virtual ~Talmor_Actor_HUDHandler();
    Talmor_Actor_HUDHandler(const Talmor_Actor_HUDHandler&) = delete;
    Talmor_Actor_HUDHandler& operator=(const Talmor_Actor_HUDHandler&) = delete;

    void Update();
    void ShowStanceBlocked(s32 iStance);
    void OnPlayerDamaged(u32 uAttackerGuid);
    void OnNearMiss(const Kelto_Vector_3& xPosition);
    // The payload of a wave-description message; the count is held to the records present and to 15.
    void SetWaveDescriptions(const u8* pucPayload, u32 uSize);
    void ShowRoundStats();
    // False while the shot score is shown.
    bool ShowRewardPopup(const Kelto_UnicodeChar* wszName, f32 fValue, f32 fTarget);
    bool ShowRewardPopup(const Kelto_UnicodeChar* wszName, u32 uValue, u32 uTarget);
    void SetHeartRate(Talmor_Actor_HeartRate* pxHeartRate) { m_pxHeartRate = pxHeartRate; }
    Kelto_Skin_Instance* GetAwarenessModel() const { return m_pxAwarenessModel.get(); }

    u32 GetActorGuid() const { return m_uActorGuid; }
    f32 GetStanceIconTimer() const { return m_fStanceIconTimer; }
    const std::vector<DamageIndicator>& GetDamageIndicators() const { return m_axDamageIndicators; }
    const std::vector<Talmor_HUD_WaveRecord>& GetWaveDescriptions() const { return m_axWaveRecords; }
    f32 GetMaxCrosshairSpread() const { return m_fMaxCrosshairSpread; }
    f32 GetRewardPopupTimer() const { return m_fRewardPopupTimer; }
    const Kelto_UnicodeChar* GetRewardProgress() const { return m_awcRewardProgress; }
    const Kelto_UnicodeChar* GetRewardName() const { return m_wszRewardName; }
    u32 GetSearchProgressImage() const { return m_uSearchProgressImage; }
    u32 GetResuscitationProgressImage() const { return m_uResuscitationProgressImage; }
    // What the actor camera multiplies its scope field of view by; 1 unless the HUD narrows or widens it.
    f32 GetScopeFOVFactor() const { return m_fScopeFOVFactor; }
    void SetScopeFOVFactor(f32 fFactor) { m_fScopeFOVFactor = fFactor; }

    // The HUD's menu vocabulary: its commands (then the prompt handler's) and its variables
    // (then the awareness meter's and the prompt handler's). The frontend's in-game registration
    // groups call them, after the heart rate's variables; nothing on the dedicated server does.
    static void RegisterMenuCommands();
    static void RegisterMenuVariables();

    // The screen-space indicators. UpdateAimHelpers is a step of Update; the draw calls come from
    // the HUD pages and the menu commands, and do nothing without an instance.
    void UpdateAimHelpers();
    static const std::vector<Talmor_HUD_AimHelper>& GetAimHelpers();
    static void SetElementPosition(Talmor_Actor_GUIElement* pxElement, f32 fX, f32 fY);
    // The off-screen arrow toward a projected point, clamped inside the frame (its min and max).
    static void DrawEdgeArrow(Talmor_Actor_GUIElement* pxArrow, const Kelto_Vector_2& xFrameMin,
                              const Kelto_Vector_2& xFrameMax, const Kelto_Vector_2& xPoint, u32 uDrawMode);
    static void DrawAimHelpers();
    static void DrawDamageIndicators();
    static void DrawAwarenessMeterModel();
    // The enemies' awareness meters over a full-screen view (the scope's), while the HUD shows them.
    static void RenderAwarenessMeters2D();
    static f32 GetAwarenessMeterTilt();
    static void DrawObjectiveMarkers();
    static void DrawBuddyMarker();
    static void DrawCoopAmmoMarkers();
    static void DrawGrenadeIndicators();

    // The instance, null when none.
    static Talmor_Actor_HUDHandler* Get();
    static Talmor_HUD_Vars& Vars();
    // Every file static back to its program-start value (tests).
    static void ResetStatics();

    // Static operations that do nothing without an instance.
    static void SetMaskSound(bool bMask);
    static void SetRiflePressed(bool bPressed);
    static void SetNextWeaponPressed(bool bPressed);
    // A footstep's pulse of the HUD's noise indicator.
    static void PulseNoise();
    static void ShowObjectives();
    static void RefreshObjectives(bool bResetFirst);

    // Static operations that work without an instance. True when the HUD was allowed (enable).
    static bool SetHUDEnabled(bool bEnable, s32 iPage);
    static bool IsHUDAllowed();
    static void SetInScope(bool bInScope);
    static void SetLookingThroughBinoculars(bool bLooking);
    static void SetRifleZoomToggled(bool bToggled);
    static void ResetRemainingTargets();
    static f32 GetAwarenessBlueprintValue(u32 uGuid);
    // The objective markers' position hook while a HUD exists: the centre of the attached entity's
    // box, half a metre lower; a marker whose entity is missing stays where it is.
    static void GetObjectiveMarkerPosition(Kelto_ClientEntity_ObjectiveMarker& rxMarker);
    // The move-tests handler's two current context moves: their prompts, and the first one's
    // prompt ID kept as the last context prompt.
    static void ShowContextMovePrompts(u32 uMoveTypeA, u32 uMoveTypeB);
    static u32 GetLastContextPrompt();

    // The objective render list (its hooks work without an instance).
    static void OnObjectiveStateChanged(Kelto_ClientEntity_Objective* pxObjective, bool bRevealed, u32 uNewState,
                                        u32 uOldState, u32 uNewValue, u32 uOldValue);
    static void OnObjectiveTimedChanged(Kelto_ClientEntity_Objective* pxObjective, bool bTimed);
    // The hooks' bodies, by the objective's GUID.
    static void ObjectiveStateChanged(u32 uObjectiveGuid, bool bRevealed, u32 uNewState, u32 uOldState, u32 uNewValue,
                                      u32 uOldValue);
    static void ObjectiveTimedChanged(u32 uObjectiveGuid, bool bTimed);
    static void InitialiseRenderList();
    static bool RemoveObjective(u32 uObjectiveGuid);
    static Talmor_HUD_ObjectiveEntry* FindEntry(u32 uObjectiveGuid);
    // Null for any index outside [0, size).
    static Talmor_HUD_ObjectiveEntry* GetEntry(s32 iIndex);
    static u32 GetRenderListSize();
    static u32 GetRenderListCapacity();
    static void ResetEntryTime(u32 uIndex);
    static void ShowObjectiveList(bool bLonger);
    static void ExpireEntries();
    static void ClearRenderList();
    static void FreeRenderList();
    static bool IsObjectiveListShown();
    static bool IsObjectiveDisplayShown();
    static f32 GetObjectiveDisplayTimer();

    // Objective lines, marker elements and the shot-score popup.
    static bool HasUnexpiredObjective();
    static bool IsSameObjectiveEntry(const Talmor_HUD_ObjectiveEntry& rxEntry, const Talmor_HUD_ObjectiveEntry& rxOther);
    // Prints the line of an entry; false (and nothing printed) when its objective is gone.
    static bool RenderObjectiveLine(const Talmor_HUD_ObjectiveEntry* pxEntry);
    static u32 GetObjectiveMarkerElement(u32 uMarkerGuid, u32 uObjectiveGuid);
    static Talmor_HUDShotScore& ResetPendingShotScore();
    static void ShowShotScore(f32 fScore);
    static void UpdateShotScorePopup();
    static void SetDisplayShotScore(bool bDisplay);
    static const Talmor_HUDShotScore& GetShownShotScore();
    static constexpr u32 SHOT_SCORE_TEXT_SIZE = 256;
    static void FormatShotScoreText(Kelto_UnicodeChar* pwcDestination, const Talmor_HUDShotScore& rxRecord);
    static const Kelto_UnicodeChar* GetShotScoreCountFormat();
    static const Kelto_UnicodeChar* GetShotScoreSecondLabel(const Talmor_HUDShotScore& rxRecord);
    static const Kelto_UnicodeChar* GetShotKindLabel(const Talmor_HUDShotScore& rxRecord);

private:
    void ReadBlueprint();
    void UpdateMultiplayer();
    void UpdateBuddy();
    void UpdateEnabledHUD(f32 fDt);
    void UpdateReticule();
    void UpdateGrenadeCountdown();
    void UpdateHeartRate(f32 fDt);
    void UpdateWind();
    void UpdateDamageIndicators(f32 fDt);
    void UpdateHealthEffect();
    void UpdateWeaponReadouts(f32 fDt);
    void UpdateObjectives(f32 fDt);
    void UpdateStanceIcons();
    f32 GetDamageAngle(u32 uAttackerGuid);

    f32 m_fWindMagnitude = 0.0f;
    f32 m_fStanceIconTimer = 0.0f;
    f32 m_fScopeFOVFactor = 1.0f;
    u32 m_uActorGuid;
    Talmor_Actor_HeartRate* m_pxHeartRate;
    // The 3D awareness meter drawn around the player; without its model loaded it has no animation.
    std::unique_ptr<Kelto_Skin_Instance> m_pxAwarenessModel;
    f32 m_fRewardPopupTimer = 0.0f;
    const Kelto_UnicodeChar* m_wszRewardName = nullptr;
    Kelto_UnicodeChar m_awcRewardProgress[32] = {};
    f32 m_fLowHealthThreshold = 0.0f;
    f32 m_fLowHealthAtThreshold = 0.0f;
    f32 m_fLowHealthAtZero = 0.0f;
    f32 m_fDamageIndicatorTime = 1.0f;
    Kelto_Vector_3 m_xDirectionScratch{0.0f, 0.0f, 0.0f};
    f32 m_fNearMissTimer = 0.0f;
    f32 m_fNearMissDuration = 0.5f;
    u32 m_uSearchProgressImage = 0;
    u32 m_uResuscitationProgressImage = 0;
    std::vector<Talmor_HUD_WaveRecord> m_axWaveRecords;
    std::vector<DamageIndicator> m_axDamageIndicators;
    bool m_bMaskSound = false;
    u32 m_uFullScreenEffect = 0;
    bool m_bHasHUDBlueprint = false;
    // Blueprint values.
    f32 m_fWeaponsAndAmmoDisplayTime = 6.0f;
    f32 m_fMaxCrosshairSpread = DEFAULT_MAX_CROSSHAIR_SPREAD;
    f32 m_fWaveDescriptionDisplayTime = 5.0f;
    f32 m_fRoundStatsDisplayTime = 2.0f;
    s32 m_iRemainingEnemiesThreshold = 10;
    u32 m_uBuddyDownSound = 0;
    u32 m_uBuddyDownLoop = 0;
    u32 m_uBuddyRevivedSound = 0;
};

#endif
