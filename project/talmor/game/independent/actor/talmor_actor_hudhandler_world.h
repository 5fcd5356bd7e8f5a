#ifndef TALMOR_ACTOR_HUDHANDLER_WORLD_H
#define TALMOR_ACTOR_HUDHANDLER_WORLD_H

// What the local player's HUD state (the HUD handler, its objective list and shot score, the
// awareness meter and the heart rate) reads and drives beyond itself. Entities are named by
// GUID; every question about a missing one has a stated answer, so the HUD code never holds
// a pointer into the entity lists across a frame. The default answers come from the game's
// own systems (the client entities, the in-game frontend's pages, the effects, the profile);
// the HUD's menu elements and the few facts no system keeps yet answer as absent. Tests install
// a world of their own (Set) and put the default back with Set (nullptr). Main thread only.

#include <vector>

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_vector.h"

class Talmor_Actor_GUIElement;

// The current weapon or inventory item of an actor, as the HUD reads it.
struct Talmor_HUD_ItemFacts
{
    bool bExists = false;
    u32 uItemType = 0;
    u32 uItemClass = 0;
    bool bPrimary = false;
    u32 uRoundsInClip = 0;
    bool bHasAmmoStore = false;
    bool bUnlimitedAmmo = false;
    u32 uRoundsInStore = 0;
    // Idle in the strict sense (nothing at all under way) and in the loose one.
    bool bIdleStrict = false;
    bool bIdleLoose = false;
    u32 uUsageType = 0;
    bool bReloading = false;
    f32 fSpread = 0.0f;
    // The weapon blueprint's scope index, -1 without one.
    s32 iScopeIndex = -1;
    // The grenade's countdown value and the placed charge's countdown query, in seconds.
    f32 fCountdown = 0.0f;
    u32 uCount = 0;
    const Kelto_UnicodeChar* wszName = nullptr;
    u32 uImageHash = 0;
};

// A client objective as the HUD's objective list reads it.
struct Talmor_HUD_ObjectiveFacts
{
    u32 uGuid = 999;
    u32 uNumber = 0;
    u32 uState = 0;
    u32 uCurrentValue = 0;
    u32 uTargetValue = 0;
    bool bActive = false;
    bool bReady = false;
    bool bTimed = false;
    // The objective's time value in seconds.
    f32 fTimeValue = 0.0f;
    bool bFirstDisplay = false;
    bool bSecondDisplay = false;
    bool bCurrent = false;
    u32 uTrackingWord = 0;
    bool bMarkerFlag = false;
    u32 uActiveMarkerGuid = 999;
    // The localised name; null when absent.
    const Kelto_UnicodeChar* wszName = nullptr;

    bool IsHUDVisible() const { return bFirstDisplay || bSecondDisplay; }
};

// A client pickup, co-op ammo marker, projectile or other player as the screen markers read them.
struct Talmor_HUD_PickupFacts
{
    Kelto_Vector_3 xBoxCentre{0.0f, 0.0f, 0.0f};
    f32 fBoxHeight = 0.0f;
    u32 uPickupKind = 0;
    u32 uClassValue = 0;
    bool bActive = true;
    bool bHiddenOrTaken = false;
    bool bInViewFrustum = true;
};

struct Talmor_HUD_AmmoMarkerFacts
{
    Kelto_Vector_3 xPosition{0.0f, 0.0f, 0.0f};
    bool bActive = true;
    bool bInViewFrustum = true;
};

struct Talmor_HUD_ProjectileFacts
{
    Kelto_Vector_3 xPosition{0.0f, 0.0f, 0.0f};
    bool bArmed = false;
    u32 uKindHash = 0;
    bool bBoxInViewFrustum = false;
    f32 fInnerRadius = 0.0f;
    f32 fOuterRadius = 0.0f;
};

struct Talmor_HUD_BuddyFacts
{
    u32 uActorGuid = 999;
    u32 uState = 0;
    bool bHasPhysicalObject = false;
    Kelto_Vector_3 xBoxCentre{0.0f, 0.0f, 0.0f};
    f32 fBoxHeight = 0.0f;
};

class Talmor_Actor_HUD_World
{
public:
    virtual ~Talmor_Actor_HUD_World() {}

    // The installed world; the default one when none is.
    static Talmor_Actor_HUD_World& Get();
    // Borrowed until replaced; null puts the default back.
    static void Set(Talmor_Actor_HUD_World* pxWorld);

    // Time.
    virtual f32 GetGameFrameTime();
    virtual f32 GetRealFrameTime();
    virtual f32 GetGameTimeScale();
    virtual f32 GetGameTime();

    // The game and the local player.
    virtual bool IsSinglePlayer();
    virtual bool IsMultiplayer();
    virtual u32 GetGameType();
    virtual bool IsGameEnding();
    virtual bool IsUseWind();
    virtual bool IsShowHeartRate();
    // The local player's GUID (999 without one), its actor's GUID (999), the partner's (999).
    virtual u32 GetLocalPlayerGuid();
    virtual u32 GetLocalActorGuid();
    virtual u32 GetOtherPlayerActorGuid();
    virtual u32 GetLocalPlayerKills();
    virtual bool IsBulletCameraActive();
    virtual bool IsCameraCutscenePlaying();
    virtual s32 GetRemainingTargetCount();
    virtual void SetRemainingTargetCount(s32 iCount);
    virtual void AddFloatStat(u32 uStat, f32 fValue);
    virtual void RequestTagRefresh();
    virtual void RemoveAllTags();

    // Client actors (not marked for destruction); every answer is false or 0 for a missing one.
    virtual void GetClientActors(std::vector<u32>& rauGuids);
    virtual bool ActorExists(u32 uGuid);
    virtual bool IsActive(u32 uGuid);
    virtual bool IsAI(u32 uGuid);
    virtual bool IsDead(u32 uGuid);
    virtual bool IsIncapacitated(u32 uGuid);
    virtual bool IsBeingRevived(u32 uGuid);
    virtual f32 GetReviveTimeLeft(u32 uGuid);
    virtual f32 GetReviveTime(u32 uGuid);
    virtual f32 GetBleedOutTimeLeft(u32 uGuid);
    // Whether any of the actor's thirteen status flags is set.
    virtual bool HasStatusFlags(u32 uGuid);
    // The vision timer of an actor or vehicle toward the player's GUID.
    virtual f32 GetVisionTimer(u32 uGuid, u32 uPlayerGuid);
    // The limit of the awareness meter for the actor (the HUD handler's blueprint rule by default).
    virtual s32 GetActorKind(u32 uGuid);
    virtual u32 GetActorBlueprintHash(u32 uGuid, u32 uKey, bool& rbHasBlueprint);
    virtual bool GetPosition(u32 uGuid, Kelto_Vector_3& rxPosition);
    virtual void GetFacing(u32 uGuid, Kelto_Vector_3& rxDirection);
    virtual void GetAimDirection(u32 uGuid, Kelto_Vector_3& rxDirection);
    virtual bool HasCamera(u32 uGuid);
    virtual f32 GetHealth(u32 uGuid);
    virtual f32 GetMaxHealth(u32 uGuid);
    // 0 crouched, 1 prone, 2 standing, 3 incapacitated.
    virtual u32 GetStance(u32 uGuid);
    virtual bool HasMovementState(u32 uGuid);
    virtual s32 GetMoveSpeed(u32 uGuid);
    virtual bool IsPlayingMove(u32 uGuid);
    // The type of the move playing (1 to 3 kick the heart), 0 without one.
    virtual u32 GetMoveType(u32 uGuid);
    virtual bool IsPlayingCoverEmergeMove(u32 uGuid);
    virtual bool IsOnTurret(u32 uGuid);
    virtual bool IsUsingBinoculars(u32 uGuid);
    virtual Talmor_HUD_ItemFacts GetCurrentWeapon(u32 uGuid);
    virtual Talmor_HUD_ItemFacts GetCurrentItem(u32 uGuid);
    virtual void PlayVocal(u32 uGuid, u32 uVocal);
    virtual bool HasInputHandler(u32 uGuid);
    virtual u32 GetAimingType(u32 uGuid);
    // A weapon range distance raised to the ranged weapons' distance exponent.
    virtual f32 ApplyDistanceExponent(f32 fDistance);

    // Client vehicles (not marked for destruction).
    virtual void GetClientVehicles(std::vector<u32>& rauGuids);
    virtual bool VehicleExists(u32 uGuid);
    virtual u32 GetVehicleClass(u32 uGuid);
    virtual bool IsVehicleDestroyed(u32 uGuid);

    // Objectives, in the client objective list's order, and their markers.
    virtual void GetObjectives(std::vector<u32>& rauGuids);
    virtual bool GetObjective(u32 uGuid, Talmor_HUD_ObjectiveFacts& rxFacts);
    // False for a missing marker.
    virtual bool GetMarker(u32 uGuid, u32& ruType, bool& rbHoldsVolume);

    // Localised text, null when the page does not hold the string.
    virtual const Kelto_UnicodeChar* GetString(u32 uPageHash, u32 uStringHash);
    // A line of console output: an element that ran a HUD command shows it.
    virtual void OutputLine(const Kelto_UnicodeChar* wszLine);

    // Sounds and shakes; false when the event is not found.
    virtual bool PlaySound(u32 uSoundHash, s32 iSourceGuid);
    // A looping event kept by handle; -1 when none was started.
    virtual s32 StartLoop(u32 uSoundHash);
    virtual void StopLoop(s32& riHandle);
    // A heartbeat: played with a handle, its factor set, the handle let go; false when nothing played.
    virtual bool PlayHeartbeat(u32 uSoundHash, s32 iSourceGuid, f32 fFactor);
    virtual void StartShake(u32 uShakeHash, u32 uActorGuid);

    // The frontend's HUD pages (0 main, 2 scope, 6 binoculars) and elements.
    virtual bool IsHUDPageOpen(u32 uPage);
    virtual void OpenHUDPage(u32 uPage);
    // bKeepListed leaves the page on the menu system's render-and-update list.
    virtual void CloseHUDPage(u32 uPage, bool bKeepListed);
    virtual Talmor_Actor_GUIElement* GetHUDElement(u32 uSlot, u32 uPage);
    virtual void ShowScopeAmmo(bool bLow);
    virtual void ResetScopeAmmo();
    virtual void ResetScopeBlur();

    // The image of the menu element that runs a HUD command (or of the list entry being filled).
    virtual void SetElementImage(u32 uTextureHash, bool bTiled);
    // The actor's weapon group: its slot count and the image hash of the weapon in a slot (0 for none).
    virtual u32 GetWeaponSlotCount(u32 uGuid);
    virtual u32 GetWeaponSlotImage(u32 uGuid, u32 uSlot);
    // The tagging system's indicators.
    virtual void RenderTagIndicators();

    // The camera and the screen. A world point projects to screen pixels with its depth in z
    // (negative when the point was behind the camera and was mirrored to the front).
    virtual void ProjectToScreen(Kelto_Vector_3& rxPoint);
    virtual void GetScreenSize(f32& rfWidth, f32& rfHeight);
    // The current camera's position, view direction and first orientation column; its mode.
    virtual void GetCameraView(Kelto_Vector_3& rxPosition, Kelto_Vector_3& rxDirection, Kelto_Vector_3& rxSide);
    virtual u32 GetCameraMode(u32 uActorGuid);
    // The distance to the first world hit along the segment, ignoring an entity; the length when clear.
    virtual f32 QueryLineOfSight(const Kelto_Vector_3& xFrom, const Kelto_Vector_3& xTo, u32 uIgnoreGuid);
    // The difficulty blueprints' bool keys (their defaults without a blueprint).
    virtual bool GetWeaponDifficultyFlag(u32 uKey, bool bDefault);
    virtual bool GetTacticalDifficultyFlag(u32 uKey, bool bDefault);
    virtual bool IsCoopGame();
    // An actor's target point, its tagged flag, and the local weapon's view of a target.
    virtual bool GetTargetPoint(u32 uGuid, Kelto_Vector_3& rxPoint);
    virtual bool IsTagged(u32 uGuid);
    virtual void ApplyAimCorrection(u32 uActorGuid, u32 uTargetGuid, Kelto_Vector_3& rxPoint);
    virtual bool GetPredictedImpact(u32 uActorGuid, Kelto_Vector_3& rxPoint);
    virtual f32 GetWeaponZoomFraction(u32 uActorGuid);
    // The things the screen markers point at.
    virtual void GetPickups(std::vector<Talmor_HUD_PickupFacts>& raxPickups);
    virtual void GetAmmoMarkers(std::vector<Talmor_HUD_AmmoMarkerFacts>& raxMarkers);
    virtual void GetProjectiles(std::vector<Talmor_HUD_ProjectileFacts>& raxProjectiles);
    virtual void GetOtherPlayers(std::vector<Talmor_HUD_BuddyFacts>& raxPlayers);
    // An objective's eight marker GUIDs (999 for none), and a marker's position; false for a missing
    // or inactive marker.
    virtual void GetObjectiveMarkers(u32 uObjectiveGuid, u32 (&rauMarkers)[8]);
    virtual bool GetMarkerPosition(u32 uMarkerGuid, Kelto_Vector_3& rxPosition);

    // The prompts' profile, frontend and input facts. The profile keeps a seen flag for each of
    // the nine profile tutorials; false without a local player's actor or input handler.
    virtual bool AreTutorialsEnabled();
    virtual bool IsTutorialSeen(u32 uID);
    virtual void SetTutorialSeen(u32 uID, bool bSeen);
    virtual bool IsCurrentMissionTutorial();
    virtual bool IsOverlayPageOpen(u32 uPage);
    virtual bool IsControlDisabled(u32 uControl);
    // The client actor's request to show the weapons and ammo display.
    virtual void ShowWeaponsAndAmmo();

    // Effects and the wind.
    virtual void SetFullScreenEffect(u32 uEffectHash, f32 fIntensity);
    virtual void SetLowHealthOverride(f32 fValue);
    virtual void ClearLowHealthOverride();
    // False without a wind entity.
    virtual bool GetWind(Kelto_Vector_3& rxWind, f32& rfMaxStrength);
};

#endif
