/*
 * Turns the state of the game into the values a player's HUD displays: reticule, ammunition, heart
 * rate, wind, damage directions, objectives, stance icons, and the partner and wave information of
 * multiplayer games. Update reads the world through Talmor_Actor_HUD_World each frame and writes
 * its results to Vars(). Timers and remembered states that must last between frames sit in members
 * or in Talmor_HUD_S(). Events such as damage or a new wave arrive through their own methods,
 * which set flags and timers that Update later runs down. Vars() and Talmor_HUD_S() are shared by
 * the process, so the constructor resets the parts a new handler relies on.
 */
#include "project/talmor/game/independent/actor/talmor_actor_hudhandler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "kelto/independent/rendering/kelto_skininstance.h"
#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/kelto_stringutil.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/entity/objective/kelto_cliententity_objectivemarker.h"
#include "kelto/independent/entity/physicalobject/kelto_cliententity_physicalobject.h"
#include "project/talmor/game/independent/actor/talmor_actor_awarenessmeter.h"
#include "project/talmor/game/independent/actor/talmor_actor_heartrate.h"
#include "project/talmor/game/independent/actor/talmor_actor_hudhandler_internal.h"
#include "project/talmor/game/independent/actor/talmor_actor_hudhandler_world.h"
#include "project/talmor/game/independent/actor/talmor_actor_taggingsystem.h"
#include "project/talmor/game/independent/actor/talmor_actor_hudprompthandler.h"

namespace
{
// Player blueprint with the full-screen effect kept on outside the scope and binoculars.
constexpr u32 uPLAYER_BLUEPRINT_TYPE = 0xC53E9AE1u;
constexpr u32 uPLAYER_BLUEPRINT = 0xAE79C325u;
constexpr u32 uPLAYER_FSFX_KEY = 0x7A1617D9u;
constexpr u32 uAWARENESS_METER_MODEL = 0x081EFD14u;
constexpr u32 uAI_BLUEPRINT_TYPE = 0x00000C28u;
constexpr u32 uAI_AWARENESS_LIMIT_KEY = 0x2666301Au;
constexpr f32 fSTANCE_ICON_TIME = 2.0f;
constexpr f32 fITEM_SELECTION_DISPLAY_TIME = 2.0f;
constexpr u32 uITEM_TYPE_RIFLE = 1;
constexpr u32 uITEM_TYPE_NO_READOUT = 11;
constexpr u32 uITEM_CLASS_WEAPON = 0;
constexpr u32 uITEM_CLASS_GRENADE = 2;
constexpr u32 uITEM_CLASS_CHARGE = 4;
constexpr u32 uUSAGE_FIRING = 3;
constexpr u32 uAIMING_TYPE_AIMING = 2;
constexpr u32 uAIMING_TYPE_SCOPED = 3;
constexpr u32 uGAME_TYPE_WAVES = 1;
constexpr f32 fTWO_PI = 6.28318530718f;

Talmor_Actor_HUD_World& HUDW() { return Talmor_Actor_HUD_World::Get(); }

// Widens byte by byte and cuts the text to the capacity less one, so the terminator has room. The
// capacity must be at least 1. The step through unsigned char stops bytes above 127 from turning
// into large values by sign extension.
void HUDCopyWide(Kelto_UnicodeChar* pwcOut, u32 uCapacity, const char* szText)
{
    u32 u = 0;
    for (; szText[u] && u + 1 < uCapacity; ++u)
        pwcOut[u] = static_cast<Kelto_UnicodeChar>(static_cast<unsigned char>(szText[u]));
    pwcOut[u] = 0;
}

// Builds the value from single bytes, lowest first, so neither the alignment of the payload nor
// the byte order of the machine matters: 2C 01 00 00 gives 300.
u32 HUDReadU32(const u8* puc)
{
    return static_cast<u32>(puc[0]) | (static_cast<u32>(puc[1]) << 8) | (static_cast<u32>(puc[2]) << 16) |
           (static_cast<u32>(puc[3]) << 24);
}
} // namespace

// Outlives each handler: what one handler leaves here is what the next one finds, unless its
// constructor resets it.
Talmor_HUD_State& Talmor_HUD_S()
{
    static Talmor_HUD_State s_xState;
    return s_xState;
}

Talmor_HUD_Vars& Talmor_Actor_HUDHandler::Vars()
{
    static Talmor_HUD_Vars s_xVars;
    return s_xVars;
}

// Also forgets the registered instance without destroying it. Get() then returns null although a
// handler may still exist, and the destructor therefore accepts a null instance as its own.
void Talmor_Actor_HUDHandler::ResetStatics()
{
    Vars() = Talmor_HUD_Vars();
    Talmor_HUD_S() = Talmor_HUD_State();
}

Talmor_Actor_HUDHandler* Talmor_Actor_HUDHandler::Get() { return Talmor_HUD_S().pxInstance; }

// The heart rate object is borrowed and may be null. The handler never deletes it but reads it in
// each Update, so it has to outlive the handler.
Talmor_Actor_HUDHandler::Talmor_Actor_HUDHandler(u32 uActorGuid, Talmor_Actor_HeartRate* pxHeartRate)
    : m_uActorGuid(uActorGuid), m_pxHeartRate(pxHeartRate)
{
    Talmor_HUD_Vars& v = Vars();
    Talmor_HUD_State& s = Talmor_HUD_S();
    v.bIsAiming = v.bShowAimReticule = v.bFadeReticuleOnWeaponUse = false;
    v.uShowGrenadeIndicator = 0;
    v.bHeartbeatFlash = false;
    // Room for the full number is taken once, so adding an indicator during play does not
    // allocate.
    m_axDamageIndicators.reserve(MAX_DAMAGE_INDICATORS);
    if (const Kelto_Blueprint* pxPlayer = Kelto_Blueprint_System::GetBlueprint(uPLAYER_BLUEPRINT_TYPE, uPLAYER_BLUEPRINT))
        m_uFullScreenEffect = pxPlayer->GetBlueprintValueHash(uPLAYER_FSFX_KEY, 0);
    ReadBlueprint();
    s.fTiltTimer = 0.0f;
    s.fWeaponsAndAmmoTimer = 0.0f;
    v.bDisplayWeaponsAndAmmo = false;
    v.bDisplayAwarenessMeter = true;
    m_pxAwarenessModel = std::make_unique<Kelto_Skin_Instance>();
    m_pxAwarenessModel->SetSkinAndAnimID(uAWARENESS_METER_MODEL, 0, 0, 0.0f);
    // A newer handler takes over the registration here. The older one's destructor then sees a
    // foreign instance and leaves the meter, the prompts, the hook and the pages alone.
    s.pxInstance = this;
    Kelto_ClientEntity_ObjectiveMarker::SetPositionHook(&Talmor_Actor_HUDHandler::GetObjectiveMarkerPosition);
    Talmor_Actor_AwarenessMeter::Create(uActorGuid);
    Talmor_Actor_HUDPromptHandler::Create();
    m_awcRewardProgress[0] = 0;
    SetHUDEnabled(true, PAGE_MAIN);
    v.fObjectiveOffset = 0.0f;
    v.fDeathFadeTimer = 0.0f;
    v.bCarryingPart = false;
    v.bDisplaySearchProgressBar = v.bSearchProgressCompanion = false;
    v.bDisplayRemainingEnemies = v.bDisplayRoundStats = v.bDisplayWaveDescription = false;
    v.bDisplayBleedoutTimer = v.bDisplayResusitationProgress = false;
    v.bRifleZoomToggled = v.bDisplayShotScore = v.bDisplayPetalGraph = false;
    v.bWaveComplete = false;
    v.iWaveNumber = 0;
    s.uLastKillCount = 0;
    v.bLocalPlayerKillsChanged = false;
    v.bDisplayWindMeter = true;
    HUDW().ResetScopeAmmo();
    // Keeps the alpha the indicator element has at this moment; without the element the stored
    // value stays as it was.
    if (const Talmor_Actor_GUIElement* pxIndicator = HUDW().GetHUDElement(SLOT_OBJECTIVE_INDICATOR, PAGE_MARKERS))
        s.fObjectiveIndicatorAlpha = pxIndicator->GetColourAlpha();
}

// Puts the marker half a unit below the centre of the attached object's line-of-sight box. If the
// object cannot be found, the marker stays where it is.
void Talmor_Actor_HUDHandler::GetObjectiveMarkerPosition(Kelto_ClientEntity_ObjectiveMarker& rxMarker)
{
    Kelto_ClientEntity_PhysicalObject* pxObject =
        Kelto_ClientEntity_PhysicalObject::FindByGUID(rxMarker.GetAttachedEntityGuid());
    if (!pxObject)
        return;
    Kelto_Bounding_Box xBox;
    pxObject->GetLineOfSightAABB(xBox);
    Kelto_Vector_3 xCentre = xBox.GetCentre();
    xCentre.y -= 0.5f;
    rxMarker.SetPosition(xCentre);
}

// Some values go to members and some to the shared state. Without the blueprint nothing is read,
// and m_bHasHUDBlueprint stays false, which also keeps UpdateHealthEffect from touching the
// low-health override.
void Talmor_Actor_HUDHandler::ReadBlueprint()
{
    const Kelto_Blueprint* pxHUDBP = Kelto_Blueprint_System::GetBlueprint(HUD_BLUEPRINT_TYPE, HUD_BLUEPRINT);
    if (!pxHUDBP)
    {
        KELTO_ASSERTF(pxHUDBP, "Cannot access HUD BP when HUDHandler is contructed.");
        return;
    }
    m_bHasHUDBlueprint = true;
    Talmor_HUD_State& s = Talmor_HUD_S();
    m_fWeaponsAndAmmoDisplayTime = pxHUDBP->GetBlueprintValueFloat(0xF5B380F4u, 6.0f);
    m_fLowHealthThreshold = pxHUDBP->GetBlueprintValueFloat(0xA2490FC9u, 0.0f);
    m_fLowHealthAtThreshold = pxHUDBP->GetBlueprintValueFloat(0x598A663Bu, 0.0f);
    m_fLowHealthAtZero = pxHUDBP->GetBlueprintValueFloat(0x81EB334Du, 0.0f);
    s.fObjectiveDisplayTime = pxHUDBP->GetBlueprintValueFloat(0xBD04B588u, 5.0f);
    s.fObjectiveLineStaggerDelay = pxHUDBP->GetBlueprintValueFloat(0xC877DA1Eu, 1.0f);
    m_fMaxCrosshairSpread = pxHUDBP->GetBlueprintValueFloat(0xF3F55DABu, DEFAULT_MAX_CROSSHAIR_SPREAD);
    // UpdateReticule divides by this value, so a zero is replaced by the default.
    if (m_fMaxCrosshairSpread == 0.0f)
    {
        m_fMaxCrosshairSpread = DEFAULT_MAX_CROSSHAIR_SPREAD;
        KELTO_ASSERTF(false, "Max crosshair spread is set to zero in BP, defaulting to 0.3491");
    }
    m_uSearchProgressImage = pxHUDBP->GetBlueprintValueHash(0xBFBF2A34u, 0);
    m_uResuscitationProgressImage = pxHUDBP->GetBlueprintValueHash(0x0DC612B8u, 0);
    m_fWaveDescriptionDisplayTime = pxHUDBP->GetBlueprintValueFloat(0x23AF7613u, 5.0f);
    m_fRoundStatsDisplayTime = pxHUDBP->GetBlueprintValueFloat(0x7A375A1Bu, 2.0f);
    m_iRemainingEnemiesThreshold = pxHUDBP->GetBlueprintValueInt(0xD78104CDu, 10);
    m_uBuddyDownSound = pxHUDBP->GetBlueprintValueHash(0x5F6BC6C3u, 0);
    m_uBuddyDownLoop = pxHUDBP->GetBlueprintValueHash(0x3F109080u, 0);
    m_uBuddyRevivedSound = pxHUDBP->GetBlueprintValueHash(0x4AEB9736u, 0);
    s.fShotScoreDistanceThreshold = pxHUDBP->GetBlueprintValueFloat(0xAC6B6D13u, 100.0f);
    s.fShotScoreSecondThreshold = pxHUDBP->GetBlueprintValueFloat(0x1C34C14Du, 2.0f);
    s.fMeterHeightStanding = pxHUDBP->GetBlueprintValueFloat(0x426FD8F2u, 1.0f);
    s.fMeterHeightCrouched = pxHUDBP->GetBlueprintValueFloat(0x72D6987Fu, 0.5f);
    s.fMeterHeightProne = pxHUDBP->GetBlueprintValueFloat(0x99A4DE3Eu, 0.3f);
    s.fTiltMaximum = pxHUDBP->GetBlueprintValueFloat(0x98CF8DEDu, 10.0f);
    s.fTiltTime = pxHUDBP->GetBlueprintValueFloat(0x8B2BD88Bu, 1.0f);
    s.fTiltStart = pxHUDBP->GetBlueprintValueFloat(0x0C55E575u, 14.0f);
    s.fTiltRelease = pxHUDBP->GetBlueprintValueFloat(0x7CC011E3u, 12.5f);
    s.fCoopAmmoRange = pxHUDBP->GetBlueprintValueFloat(0xB72C1B68u, 20.0f);
    s.fCoopAmmoFade = pxHUDBP->GetBlueprintValueFloat(0x2E5B01F7u, 5.0f);
    s.fObjectiveMarkerRange = pxHUDBP->GetBlueprintValueFloat(0xFD5B1B87u, 100.0f);
}

Talmor_Actor_HUDHandler::~Talmor_Actor_HUDHandler()
{
    Talmor_HUD_State& s = Talmor_HUD_S();
    // The shared parts are taken down only by the registered handler, or when the registration was
    // cleared by ResetStatics. Otherwise a late destructor would shut down the HUD of its
    // successor.
    if (!s.pxInstance || s.pxInstance == this)
    {
        Talmor_Actor_AwarenessMeter::Destroy();
        Talmor_Actor_HUDPromptHandler::Destroy();
        s.pxInstance = nullptr;
        // Cleared only when it is still this class's hook, so a hook installed by other code since
        // then survives.
        if (Kelto_ClientEntity_ObjectiveMarker::GetPositionHook() == &Talmor_Actor_HUDHandler::GetObjectiveMarkerPosition)
            Kelto_ClientEntity_ObjectiveMarker::SetPositionHook(nullptr);
        SetHUDEnabled(false, PAGE_DISABLED);
    }
    // A handle of -1 means that no loop is playing.
    if (s.iBuddyLoopHandle != -1)
        HUDW().StopLoop(s.iBuddyLoopHandle);
    s.iBuddyLoopHandle = -1;
    s.bPartnerDown = false;
    s.bPartnerRevived = false;
    ClearRenderList();
    s.axAimHelpers.clear();
}

// Gates only the opening of the HUD; SetHUDEnabled can close it at any time.
bool Talmor_Actor_HUDHandler::IsHUDAllowed()
{
    return !HUDW().IsBulletCameraActive() && !HUDW().IsCameraCutscenePlaying() && !HUDW().IsGameEnding();
}

// Returns whether the HUD was switched on. A refused request changes nothing, neither the flag nor
// the pages. When disabling, iPage is not used and the main, scope and binocular pages are all
// closed.
bool Talmor_Actor_HUDHandler::SetHUDEnabled(bool bEnable, s32 iPage)
{
    Talmor_HUD_Vars& v = Vars();
    if (bEnable)
    {
        if (!IsHUDAllowed())
            return false;
        v.bEnable = true;
        // A page number above 10 switches the HUD on without opening a page.
        if (iPage <= 10)
            HUDW().OpenHUDPage(static_cast<u32>(iPage));
        return true;
    }
    v.bEnable = false;
    HUDW().CloseHUDPage(PAGE_MAIN, false);
    HUDW().CloseHUDPage(PAGE_SCOPE, false);
    HUDW().CloseHUDPage(PAGE_BINOCULARS, false);
    return false;
}

// Entering the scope closes the two other views. Leaving it only clears the flag; no page is
// opened again here.
void Talmor_Actor_HUDHandler::SetInScope(bool bInScope)
{
    Vars().bInScope = bInScope;
    if (bInScope)
    {
        HUDW().CloseHUDPage(PAGE_MAIN, false);
        HUDW().CloseHUDPage(PAGE_BINOCULARS, false);
    }
}

// Entering the binoculars closes the main and scope pages; leaving them, as with the scope, only
// clears the flag.
void Talmor_Actor_HUDHandler::SetLookingThroughBinoculars(bool bLooking)
{
    Vars().bLookingThroughBinoculars = bLooking;
    if (bLooking)
    {
        HUDW().CloseHUDPage(PAGE_MAIN, true);
        HUDW().CloseHUDPage(PAGE_SCOPE, false);
    }
}

void Talmor_Actor_HUDHandler::SetRifleZoomToggled(bool bToggled)
{
    // The flag follows both directions, but the blur is reset only when the zoom is switched on.
    Vars().bRifleZoomToggled = bToggled;
    if (bToggled)
        HUDW().ResetScopeBlur();
}

// A count of -1 is below 1, so in the wave game type the next UpdateMultiplayer takes the
// remaining-enemies display down.
void Talmor_Actor_HUDHandler::ResetRemainingTargets() { HUDW().SetRemainingTargetCount(-1); }

void Talmor_Actor_HUDHandler::SetMaskSound(bool bMask)
{
    Talmor_Actor_HUDHandler* pxHUD = Get();
    if (!pxHUD)
        return;
    // The mask state is kept twice, as a bool on the handler and as 0 or 1 in Vars(); both have to
    // change together.
    pxHUD->m_bMaskSound = bMask;
    Vars().fMaskSound = bMask ? 1.0f : 0.0f;
    if (bMask)
        Talmor_Actor_HUDPromptHandler::ShowTutorialPrompt(4, Talmor_Actor_HUDPromptHandler::OWNER_NONE);
}

void Talmor_Actor_HUDHandler::ShowContextMovePrompts(u32 uMoveTypeA, u32 uMoveTypeB)
{
    // Only the first move type is remembered as the last context prompt, though prompts for both
    // are added.
    Talmor_HUD_S().uLastContextPrompt = Talmor_Actor_HUDPromptHandler::GetPromptIDForMoveType(uMoveTypeA);
    Talmor_Actor_HUDPromptHandler::AddMovePrompt(uMoveTypeA, nullptr, Talmor_Actor_HUDPromptHandler::OWNER_NONE);
    Talmor_Actor_HUDPromptHandler::AddMovePrompt(uMoveTypeB, nullptr, Talmor_Actor_HUDPromptHandler::OWNER_NONE);
}

u32 Talmor_Actor_HUDHandler::GetLastContextPrompt() { return Talmor_HUD_S().uLastContextPrompt; }

// Input may arrive while no handler exists. The change is then dropped, so a later handler does
// not inherit it through the shared variables; the two functions after this one follow the same
// rule.
void Talmor_Actor_HUDHandler::SetRiflePressed(bool bPressed)
{
    if (Get())
        Vars().bRiflePressedModifier = bPressed;
}

void Talmor_Actor_HUDHandler::SetNextWeaponPressed(bool bPressed)
{
    if (Get())
        Vars().bNextWeaponPressedModifier = bPressed;
}

void Talmor_Actor_HUDHandler::PulseNoise()
{
    // Only raises the flag; nothing in this function lowers it again.
    if (Get())
        Vars().bPulseCurrentNoise = true;
}

// Works in two steps: the actor's kind picks a key, the actor's blueprint gives under that key the
// hash of an AI blueprint, and that one holds the limit. A missing blueprint at either step gives
// 0, while an AI blueprint without the value gives 2.
f32 Talmor_Actor_HUDHandler::GetAwarenessBlueprintValue(u32 uGuid)
{
    static const u32 s_auKindKeys[] = {0xCDB1A9A7u, 0xA847B0DDu, 0xCFFD63DCu, 0xE4B09184u};
    const s32 iKind = HUDW().GetActorKind(uGuid);
    // A kind outside 0 to 3 would read past the table, so it uses key 0 instead.
    const u32 uKey = iKind >= 0 && iKind < 4 ? s_auKindKeys[iKind] : 0;
    bool bHasBlueprint = false;
    const u32 uAIHash = HUDW().GetActorBlueprintHash(uGuid, uKey, bHasBlueprint);
    if (!bHasBlueprint)
        return 0.0f;
    const Kelto_Blueprint* pxAI = Kelto_Blueprint_System::GetBlueprint(uAI_BLUEPRINT_TYPE, uAIHash);
    return pxAI ? pxAI->GetBlueprintValueFloat(uAI_AWARENESS_LIMIT_KEY, 2.0f) : 0.0f;
}

// Shows at most one blocked-stance icon and hides the current-stance icons meanwhile. An iStance
// outside 0 to 3 shows no icon but can still start the timer.
void Talmor_Actor_HUDHandler::ShowStanceBlocked(s32 iStance)
{
    Talmor_HUD_Vars& v = Vars();
    std::fill(std::begin(v.abCanNot), std::end(v.abCanNot), false);
    std::fill(std::begin(v.abPlayerIs), std::end(v.abPlayerIs), false);
    if (iStance >= 0 && iStance < 4)
        v.abCanNot[iStance] = true;
    // A running timer is not extended, so repeated attempts change the icon but not the moment it
    // disappears. The exact comparison with 0 works because UpdateEnabledHUD clamps the timer to
    // exactly 0.
    if (m_fStanceIconTimer == 0.0f)
        m_fStanceIconTimer = fSTANCE_ICON_TIME;
}

// Gives the direction to the attacker relative to the way the player faces, in radians. Height is
// dropped first, so an attacker on a roof points the same way as one below him on the street.
f32 Talmor_Actor_HUDHandler::GetDamageAngle(u32 uAttackerGuid)
{
    // The GUID 999 stands for no actor, for which there is no direction.
    if (uAttackerGuid == 999 || m_uActorGuid == 999)
        return 0.0f;
    Kelto_Vector_3 xOwn, xAttacker;
    if (HUDW().ActorExists(m_uActorGuid) && HUDW().ActorExists(uAttackerGuid) && HUDW().GetPosition(m_uActorGuid, xOwn) &&
        HUDW().GetPosition(uAttackerGuid, xAttacker))
    {
        Kelto_Vector_3 xDirection = xAttacker - xOwn;
        xDirection.y = 0.0f;
        xDirection.Normalise();
        Kelto_Vector_3 xFacing(0.0f, 0.0f, 1.0f);
        // The forward vector set just before stands in if GetFacing does not write one.
        HUDW().GetFacing(m_uActorGuid, xFacing);
        Kelto_Matrix_3x3 xOrientation;
        Kelto_Matrix_3x3::FromDirection(xOrientation, xFacing);
        m_xDirectionScratch = xOrientation * xDirection;
    }
    // Reads the angle in the ground plane: a turned direction of (1, 0, 0) gives 0, and (0, 0, 1)
    // gives minus a quarter turn.
    return std::atan2(-m_xDirectionScratch.z, m_xDirectionScratch.x);
}

void Talmor_Actor_HUDHandler::OnPlayerDamaged(u32 uAttackerGuid)
{
    if (!HUDW().ActorExists(m_uActorGuid))
        return;
    Talmor_HUD_Vars& v = Vars();
    // Damage a player does to himself counts as a hit but has no direction worth showing, so no
    // indicator is made.
    if (uAttackerGuid == m_uActorGuid)
    {
        v.bIsPlayerHit = true;
        return;
    }
    // One attacker has at most one indicator. A further hit restarts its time; the angle needs no
    // change here because UpdateDamageIndicators recomputes it.
    for (DamageIndicator& rxIndicator : m_axDamageIndicators)
        if (rxIndicator.uAttackerGuid == uAttackerGuid)
        {
            rxIndicator.fTimeLeft = m_fDamageIndicatorTime;
            return;
        }
    // A full vector drops new attackers silently.
    if (HUDW().ActorExists(uAttackerGuid) && m_axDamageIndicators.size() < MAX_DAMAGE_INDICATORS)
    {
        m_axDamageIndicators.push_back({uAttackerGuid, GetDamageAngle(uAttackerGuid), m_fDamageIndicatorTime});
        v.bIsPlayerHitScope = true;
    }
    // Reached also when the attacker no longer exists or the list is full: the hit then registers
    // without a direction.
    v.bIsPlayerHit = true;
}

void Talmor_Actor_HUDHandler::OnNearMiss(const Kelto_Vector_3& /*xPosition*/)
{
    Talmor_HUD_Vars& v = Vars();
    // A near miss is shown only at full health and with no hit displayed. The exact test holds
    // because Update divides health by its maximum, and equal values give exactly 1. Another near
    // miss restarts the time.
    if (v.fRemainingHealth == 1.0f && !v.bIsPlayerHit && !v.bIsPlayerHitScope)
    {
        v.bNearMissIndicatorActive = true;
        m_fNearMissTimer = m_fNearMissDuration;
    }
}

// The payload starts with two 32-bit numbers, the record count and the remaining targets, followed
// by records of which three 32-bit numbers each are read. A missing or short payload still opens
// the display, with no records and a count of -1.
void Talmor_Actor_HUDHandler::SetWaveDescriptions(const u8* pucPayload, u32 uSize)
{
    Talmor_HUD_Vars& v = Vars();
    u32 uCount = 0;
    s32 iRemaining = -1;
    if (pucPayload && uSize >= WAVE_DESCRIPTION_HEADER)
    {
        uCount = HUDReadU32(pucPayload);
        iRemaining = static_cast<s32>(HUDReadU32(pucPayload + 4));
    }
    // The sender's count is held to the records the payload holds and to the 15 the record has room for.
    const u32 uPresent = uSize >= WAVE_DESCRIPTION_HEADER ? (uSize - WAVE_DESCRIPTION_HEADER) / WAVE_RECORD_SIZE : 0;
    // The smallest limit wins: a count of 20 with bytes for only 4 records gives 4. Without this
    // the loop below would read past the end of the payload.
    uCount = std::min({uCount, uPresent, MAX_WAVE_RECORDS});
    std::vector<Talmor_HUD_WaveRecord> axRecords(uCount);
    for (u32 u = 0; u < uCount; ++u)
    {
        const u8* puc = pucPayload + WAVE_DESCRIPTION_HEADER + WAVE_RECORD_SIZE * u;
        axRecords[u] = {HUDReadU32(puc), HUDReadU32(puc + 4), HUDReadU32(puc + 8)};
    }
    // The new list is complete before it replaces the old one, so records of two waves are never
    // mixed.
    m_axWaveRecords = std::move(axRecords);
    v.bDisplayWaveDescription = true;
    // Restarts the display time, so a wave announced while the previous text is still up gets its
    // full showing.
    Talmor_HUD_S().fWaveDescriptionTimer = 0.0f;
    // The counter stays hidden until UpdateMultiplayer finds the new count at or below the
    // threshold.
    v.bDisplayRemainingEnemies = false;
    HUDW().SetRemainingTargetCount(-1);
    HUDW().SetRemainingTargetCount(iRemaining);
    HUDW().RequestTagRefresh();
}

void Talmor_Actor_HUDHandler::ShowRoundStats()
{
    Vars().bDisplayRoundStats = true;
    HUDW().RemoveAllTags();
}

bool Talmor_Actor_HUDHandler::ShowRewardPopup(const Kelto_UnicodeChar* wszName, f32 fValue, f32 fTarget)
{
    // A shot score on display has priority. False tells the caller that the popup was not shown,
    // and nothing has been changed.
    if (Vars().bDisplayShotScore)
        return false;
    m_fRewardPopupTimer = Vars().fRewardPopupTime;
    m_wszRewardName = wszName;
    char sz[32];
    // One decimal on both sides, such as "3.5 / 10.0". snprintf cuts the text to the buffer, which
    // is as large as the wide one it is copied to.
    std::snprintf(sz, sizeof(sz), "%.1f / %.1f", static_cast<double>(fValue), static_cast<double>(fTarget));
    HUDCopyWide(m_awcRewardProgress, 32, sz);
    return true;
}

// The same for whole numbers, giving text such as "7 / 20".
bool Talmor_Actor_HUDHandler::ShowRewardPopup(const Kelto_UnicodeChar* wszName, u32 uValue, u32 uTarget)
{
    if (Vars().bDisplayShotScore)
        return false;
    m_fRewardPopupTimer = Vars().fRewardPopupTime;
    m_wszRewardName = wszName;
    char sz[32];
    std::snprintf(sz, sizeof(sz), "%u / %u", uValue, uTarget);
    HUDCopyWide(m_awcRewardProgress, 32, sz);
    return true;
}

// Runs the prompts and the multiplayer part first, then the part that needs an enabled HUD. The
// rest runs even with the HUD off, so its values and timers are current when the HUD comes back.
void Talmor_Actor_HUDHandler::Update()
{
    Talmor_Actor_HUD_World& w = HUDW();
    Talmor_HUD_Vars& v = Vars();
    Talmor_HUD_State& s = Talmor_HUD_S();
    const f32 fDt = w.GetGameFrameTime();
    Talmor_Actor_HUDPromptHandler::Update();
    if (w.IsMultiplayer())
        UpdateMultiplayer();
    if (v.bEnable)
        UpdateEnabledHUD(fDt);
    else if (!w.IsCameraCutscenePlaying() && s.bSuppressedByCutscene)
    {
        // Reopens the HUD only if a cutscene closed it. A HUD switched off for another reason has
        // this flag down and stays off.
        s.bSuppressedByCutscene = false;
        SetHUDEnabled(true, PAGE_MAIN);
    }
    UpdateReticule();
    UpdateGrenadeCountdown();
    UpdateHeartRate(fDt);
    UpdateWind();
    UpdateDamageIndicators(fDt);
    if (v.bNearMissIndicatorActive)
    {
        m_fNearMissTimer -= fDt;
        if (m_fNearMissTimer < 0.0f)
        {
            m_fNearMissTimer = 0.0f;
            v.bNearMissIndicatorActive = false;
        }
    }
    UpdateAimHelpers();
    // The popup counts real time, so slow motion does not stretch it, but a time scale of 0 stops
    // the count and the text is not lost during a pause.
    if (m_fRewardPopupTimer > 0.0f && w.GetGameTimeScale() > 0.0f)
        m_fRewardPopupTimer -= w.GetRealFrameTime();
    UpdateHealthEffect();
    const f32 fMaxHealth = w.GetMaxHealth(m_uActorGuid);
    // A maximum of 0 would divide by zero and counts as no health.
    v.fRemainingHealth = fMaxHealth > 0.0f ? w.GetHealth(m_uActorGuid) / fMaxHealth : 0.0f;
    UpdateWeaponReadouts(fDt);
    Kelto_Vector_3 xFacing(0.0f, 0.0f, 1.0f);
    w.GetFacing(m_uActorGuid, xFacing);
    xFacing.y = 0.0f;
    xFacing.Normalise();
    // The heading in radians, 0 when facing along +z and minus a quarter turn when facing along
    // +x. Height is removed first so that looking up or down does not alter it.
    v.fPlayerDirection = std::atan2(-xFacing.x, xFacing.z);
    UpdateObjectives(fDt);
    UpdateStanceIcons();
}

void Talmor_Actor_HUDHandler::UpdateMultiplayer()
{
    Talmor_Actor_HUD_World& w = HUDW();
    Talmor_HUD_Vars& v = Vars();
    Talmor_HUD_State& s = Talmor_HUD_S();
    if (w.GetGameType() == uGAME_TYPE_WAVES)
    {
        // A count above the threshold changes nothing. With a threshold of 10, the display stays
        // off at 12, comes on at 10 and remains on if the number goes back to 12, until it falls
        // below 1 or a new wave description hides it.
        const s32 iRemaining = w.GetRemainingTargetCount();
        if (iRemaining < 1)
            v.bDisplayRemainingEnemies = false;
        else if (iRemaining <= m_iRemainingEnemiesThreshold)
            v.bDisplayRemainingEnemies = true;
    }
    UpdateBuddy();
    const u32 uKills = w.GetLocalPlayerKills();
    // True only for the update in which the number differs from the last one. The test for
    // inequality also reports a count that was reset to a lower value.
    v.bLocalPlayerKillsChanged = uKills != s.uLastKillCount;
    s.uLastKillCount = uKills;
}

// Compares the partner's state with the one remembered in the shared state, so the down and
// revived sounds play once on the change and not in each frame. After that it picks which of the
// two progress displays applies.
void Talmor_Actor_HUDHandler::UpdateBuddy()
{
    Talmor_Actor_HUD_World& w = HUDW();
    Talmor_HUD_Vars& v = Vars();
    Talmor_HUD_State& s = Talmor_HUD_S();
    const bool bOwnDown = w.GetStance(m_uActorGuid) == STANCE_INCAPACITATED;
    const bool bOwnDead = w.IsDead(m_uActorGuid);
    const bool bOwnRevived = w.IsBeingRevived(m_uActorGuid);
    const u32 uPartner = w.GetOtherPlayerActorGuid();
    // Without a partner the facts below all come out false, so a single player in a multiplayer
    // game gets only his own state.
    const bool bPartner = uPartner != 999 && w.ActorExists(uPartner);
    const bool bPartnerDown = bPartner && w.GetStance(uPartner) == STANCE_INCAPACITATED;
    const bool bPartnerDead = bPartner && w.IsDead(uPartner);
    const bool bPartnerRevived = bPartner && w.IsBeingRevived(uPartner);

    if (bPartnerDown && !bPartnerDead && !s.bPartnerDown)
    {
        w.PlaySound(m_uBuddyDownSound, 999);
        // Checked so that a loop already playing is not started a second time, which would lose
        // the handle of the first.
        if (s.iBuddyLoopHandle == -1)
            s.iBuddyLoopHandle = w.StartLoop(m_uBuddyDownLoop);
        s.bPartnerDown = true;
        s.bPartnerRevived = false;
    }
    // A partner who died while down was not revived: only the loop stops then (below).
    if (!bPartnerDown && s.bPartnerDown && !bPartnerDead)
    {
        w.PlaySound(m_uBuddyRevivedSound, 999);
        w.StopLoop(s.iBuddyLoopHandle);
        s.bPartnerDown = false;
        s.bPartnerRevived = true;
    }
    if (bPartnerDead)
    {
        w.StopLoop(s.iBuddyLoopHandle);
        s.bPartnerDown = false;
    }

    // Both displays are decided anew each frame. Clearing them first means the return below also
    // hides them when either player is dead.
    v.bDisplayBleedoutTimer = false;
    v.bDisplayResusitationProgress = false;
    if (bOwnDead || bPartnerDead)
        return;
    if (bOwnRevived || bPartnerRevived)
    {
        // If both players are being revived, the partner's progress is the one shown.
        const u32 uRevived = bPartnerRevived ? uPartner : m_uActorGuid;
        const f32 fTime = w.GetReviveTime(uRevived);
        v.bDisplayResusitationProgress = true;
        // Progress from 0 to 1: with 2 of 5 seconds left it is 0.6. A time left below 0 counts as
        // finished, and so does a revive time of 0, which could not be divided by.
        v.fResuscitationProgress = fTime > 0.0f ? 1.0f - std::max(0.0f, w.GetReviveTimeLeft(uRevived)) / fTime : 1.0f;
    }
    else if (bOwnDown != bPartnerDown)
    {
        // The bleed-out time is shown when exactly one of the two is down; with both down there is
        // no display.
        v.bDisplayBleedoutTimer = true;
        v.fBleedoutTimeLeft = w.GetBleedOutTimeLeft(bOwnDown ? m_uActorGuid : uPartner);
    }
}

void Talmor_Actor_HUDHandler::UpdateEnabledHUD(f32 fDt)
{
    Talmor_Actor_HUD_World& w = HUDW();
    Talmor_HUD_Vars& v = Vars();
    Talmor_HUD_State& s = Talmor_HUD_S();
    UpdateShotScorePopup();
    if (w.IsCameraCutscenePlaying())
    {
        // Remembered before closing, because with bEnable false this function no longer runs and
        // Update needs the flag to reopen the HUD.
        s.bSuppressedByCutscene = true;
        SetHUDEnabled(false, PAGE_DISABLED);
    }
    // The flag is taken before the timer is reduced. The frame after the timer reaches 0 lowers it
    // and clears the blocked icons, which lets UpdateStanceIcons show the current stance again.
    v.bShowNoStanceChangeIcon = m_fStanceIconTimer != 0.0f;
    m_fStanceIconTimer = std::max(0.0f, m_fStanceIconTimer - fDt);
    if (!v.bShowNoStanceChangeIcon)
        std::fill(std::begin(v.abCanNot), std::end(v.abCanNot), false);

    Talmor_HUD_ObjectiveFacts xCurrent;
    // The remembered objective is used as long as it is active and in state 1; only when that
    // fails is the whole list searched.
    if (w.GetObjective(s.uCurrentObjectiveGuid, xCurrent) && xCurrent.bActive && xCurrent.uState == 1)
    {
        if (xCurrent.uTrackingWord != s.uSubObjectiveWord)
        {
            // The word is stored right after the refresh, so each change triggers one refresh and
            // not one per frame.
            RefreshObjectives(true);
            s.uSubObjectiveWord = xCurrent.uTrackingWord;
        }
    }
    else
    {
        std::vector<u32> auGuids;
        w.GetObjectives(auGuids);
        for (u32 uGuid : auGuids)
        {
            Talmor_HUD_ObjectiveFacts xFacts;
            // The search does not stop at the first match, so the last fitting objective wins.
            // With no match the old GUID stays and the search runs again next frame.
            if (w.GetObjective(uGuid, xFacts) && xFacts.bCurrent && xFacts.bActive && xFacts.uState == 1)
                s.uCurrentObjectiveGuid = uGuid;
        }
    }
    if (v.bDisplayWaveDescription)
    {
        s.fWaveDescriptionTimer += fDt;
        if (s.fWaveDescriptionTimer >= m_fWaveDescriptionDisplayTime)
            v.bDisplayWaveDescription = false;
    }
    if (v.bDisplayRoundStats)
    {
        s.fRoundStatsTimer += fDt;
        if (s.fRoundStatsTimer >= m_fRoundStatsDisplayTime)
        {
            v.bDisplayRoundStats = false;
            // Rewound here because ShowRoundStats only raises the flag; otherwise the next showing
            // would end at once.
            s.fRoundStatsTimer = 0.0f;
        }
    }
}

// Decides from scratch each frame whether the reticule is visible. The turret comes first, then
// the weapon rules, and an incapacitated player gets the reticule only if neither of those cases
// applied.
void Talmor_Actor_HUDHandler::UpdateReticule()
{
    Talmor_Actor_HUD_World& w = HUDW();
    Talmor_HUD_Vars& v = Vars();
    v.bShowAimReticule = false;
    v.bFadeReticuleOnWeaponUse = false;
    const Talmor_HUD_ItemFacts xWeapon = w.GetCurrentWeapon(m_uActorGuid);
    const s32 iSpeed = w.GetMoveSpeed(m_uActorGuid);
    // An actor without an input handler is treated as having aiming type 0, so it counts as
    // neither aiming nor scoped.
    const u32 uAiming = w.HasInputHandler(m_uActorGuid) ? w.GetAimingType(m_uActorGuid) : 0;
    if (w.IsOnTurret(m_uActorGuid))
        v.bShowAimReticule = true;
    else if ((!w.IsDead(m_uActorGuid) && w.HasMovementState(m_uActorGuid) && iSpeed == 0) ||
             uAiming == uAIMING_TYPE_AIMING || !v.bReticuleOnlyInADS)
    {
        if (xWeapon.bExists)
        {
            const u32 uType = xWeapon.uItemType;
            if (uType >= 1 && uType <= 5)
                v.bFadeReticuleOnWeaponUse = true;
            // A rifle shows the reticule below speed 2 and outside the scope, and type 5 only
            // while aiming. The other types show it when still, at speed 1 unless prone, or
            // whenever bIdleStrict is set.
            if (uType == uITEM_TYPE_RIFLE)
                v.bShowAimReticule = uAiming != uAIMING_TYPE_SCOPED && iSpeed < 2;
            else if (uType == 5)
                v.bShowAimReticule = uAiming == uAIMING_TYPE_AIMING;
            else
                v.bShowAimReticule = xWeapon.bIdleStrict || (iSpeed == 1 && w.GetStance(m_uActorGuid) != STANCE_PRONE) ||
                                     iSpeed == 0;
        }
    }
    else if (w.IsIncapacitated(m_uActorGuid))
        v.bShowAimReticule = true;
    // The variable's registered range is 0 to 1; the ratio is kept as computed.
    if (xWeapon.bExists)
        v.fReticuleScalar = xWeapon.fSpread / m_fMaxCrosshairSpread;
}

// The indicator is a whole number and 0 when no countdown applies. A grenade's time is cut down
// and a charge's is rounded up, so 2.7 seconds read 2 for a grenade and 3 for a charge. Negative
// times are raised to 0 first, because converting a negative float to an unsigned type is
// undefined.
void Talmor_Actor_HUDHandler::UpdateGrenadeCountdown()
{
    Talmor_Actor_HUD_World& w = HUDW();
    Talmor_HUD_Vars& v = Vars();
    const Talmor_HUD_ItemFacts xItem = w.GetCurrentItem(m_uActorGuid);
    v.uShowGrenadeIndicator = 0;
    if (xItem.bExists && xItem.uItemClass == uITEM_CLASS_GRENADE && xItem.bIdleStrict &&
        !w.IsPlayingCoverEmergeMove(m_uActorGuid))
        v.uShowGrenadeIndicator = static_cast<u32>(std::max(0.0f, xItem.fCountdown));
    else if (xItem.bExists && xItem.uItemClass == uITEM_CLASS_CHARGE && xItem.bIdleStrict)
        v.uShowGrenadeIndicator = static_cast<u32>(std::ceil(std::max(0.0f, xItem.fCountdown)));
    v.bShowExplosiveTimer = false;
}

void Talmor_Actor_HUDHandler::UpdateHeartRate(f32 fDt)
{
    Talmor_Actor_HUD_World& w = HUDW();
    // A held breath steadies and narrows the scope's view; the camera takes the factor only through the
    // scope, so it is 1 whenever the scope page is shut.
    m_fScopeFOVFactor =
        m_pxHeartRate && w.IsHUDPageOpen(PAGE_SCOPE) ? Talmor_Actor_HeartRate::GetFieldOfViewFactor() : 1.0f;
    // Without a heart rate object the heart values in Vars() keep what they had; only the scope
    // factor above is set.
    if (!m_pxHeartRate)
        return;
    Talmor_HUD_Vars& v = Vars();
    const Talmor_Actor_HeartRate& rxHeart = *m_pxHeartRate;
    v.bHeartBeat = rxHeart.IsBeatPulse();
    v.iHeartRate = static_cast<s32>(rxHeart.GetHeartRate());
    v.bEmptyLungPossible = rxHeart.IsBreathHoldPossible();
    const bool bHandler = w.HasInputHandler(m_uActorGuid);
    // Once raised, the flash stays on without further requests until the player leaves the scope
    // or the breath can be held again.
    if (!bHandler || w.GetAimingType(m_uActorGuid) != uAIMING_TYPE_SCOPED || rxHeart.IsBreathHoldPossible())
        v.bHeartbeatFlash = false;
    else if (rxHeart.IsFlashRequested())
        v.bHeartbeatFlash = true;
    if (w.IsHUDPageOpen(PAGE_SCOPE) && !w.IsDead(m_uActorGuid))
    {
        // Advances by the fraction of a beat that has passed: 0.1 seconds at 90 beats a minute add
        // 0.15. Subtracting 1 on overflow keeps the remainder, so the animation stays in step with
        // the rate.
        v.fHeartRateAnimTimer += fDt * rxHeart.GetHeartRate() / 60.0f;
        if (v.fHeartRateAnimTimer > 1.0f)
            v.fHeartRateAnimTimer -= 1.0f;
    }
    else
        v.fHeartRateAnimTimer = 0.0f;
    // The sine completes 1.5 cycles a second, so the flashing sign is on for a third of a second
    // and off for a third. Without a flash it is steadily on.
    v.bHeartBeatOn = v.bHeartbeatFlash ? std::sin(w.GetGameTime() * fTWO_PI * 1.5f) >= 0.0f : true;
    v.bCanEmptyLung = v.bCanTargetAssist = rxHeart.IsBreathHoldPossible();
    v.bCanFocusTime = rxHeart.IsFocusPossible();
    // Held time as a share of the saturation time, so 2 of 4 seconds give 0.5. The accumulated
    // time is zeroed only when the next hold starts, so the value stays up after a release. A
    // duration of 0 leaves the old value instead of dividing.
    if (v.fEmptyLungSaturateAtDuration > 0.0f)
        v.fEmptyLungDurationParametric =
            std::clamp(rxHeart.GetAccumulatedHoldTime() / v.fEmptyLungSaturateAtDuration, 0.0f, 1.0f);
}

// Reduces the wind to its part across the player's line of sight, so the meter changes as he turns
// even in a steady wind.
void Talmor_Actor_HUDHandler::UpdateWind()
{
    Talmor_Actor_HUD_World& w = HUDW();
    Talmor_HUD_Vars& v = Vars();
    Kelto_Vector_3 xWind;
    f32 fMax = 0.0f;
    if (!w.IsUseWind() || !w.GetWind(xWind, fMax))
    {
        v.bDisplayWindMeter = false;
        return;
    }
    v.bDisplayWindMeter = true;
    // Normalise returns the length and leaves a unit vector behind, which the dot product further
    // down needs.
    m_fWindMagnitude = xWind.Normalise();
    Kelto_Vector_3 xFacing(0.0f, 0.0f, 1.0f);
    w.GetFacing(m_uActorGuid, xFacing);
    xFacing.y = 0.0f;
    xFacing.Normalise();
    Kelto_Matrix_3x3 xOrientation;
    Kelto_Matrix_3x3::FromDirection(xOrientation, xFacing);
    m_fWindMagnitude *= xWind.Dot(xOrientation.GetColumn0());
    // Maps the signed crosswind to a scale with calm in the middle: with a maximum of 10, a
    // component of 5 gives 0.75 and -5 gives 0.25. Without a maximum it reads calm.
    v.fWindStrength = fMax > 0.0f ? 0.5f + 0.5f * m_fWindMagnitude / fMax : 0.5f;
    v.fWindDirection = v.fWindStrength > 0.5f ? 1.0f : v.fWindStrength < 0.5f ? -1.0f : 0.0f;
}

void Talmor_Actor_HUDHandler::UpdateDamageIndicators(f32 fDt)
{
    Talmor_HUD_Vars& v = Vars();
    // The flag is up while the list has entries, so the work is skipped when nobody has hit the
    // player lately.
    if (!v.bIsPlayerHitScope)
        return;
    for (DamageIndicator& rxIndicator : m_axDamageIndicators)
        if (rxIndicator.fTimeLeft > 0.0f)
        {
            rxIndicator.fTimeLeft -= fDt;
            // Recomputed each frame so that the indicator keeps pointing at the attacker while
            // either of them moves or turns.
            rxIndicator.fAngle = GetDamageAngle(rxIndicator.uAttackerGuid);
        }
    m_axDamageIndicators.erase(std::remove_if(m_axDamageIndicators.begin(), m_axDamageIndicators.end(),
                                              [](const DamageIndicator& rx) { return rx.fTimeLeft <= 0.0f; }),
                               m_axDamageIndicators.end());
    // Lowering the flag ends the updates until OnPlayerDamaged adds a new indicator and raises it
    // again.
    if (m_axDamageIndicators.empty())
        v.bIsPlayerHitScope = false;
}

// Handles two separate things: the strength of the full-screen effect, which depends on the view,
// and the low-health override, which depends on health alone.
void Talmor_Actor_HUDHandler::UpdateHealthEffect()
{
    Talmor_Actor_HUD_World& w = HUDW();
    f32 fIntensity = 0.0f;
    if (!w.IsBulletCameraActive() && !w.IsCameraCutscenePlaying())
    {
        const bool bHandler = w.HasInputHandler(m_uActorGuid);
        const bool bScoped = bHandler && w.GetAimingType(m_uActorGuid) == uAIMING_TYPE_SCOPED && w.IsHUDPageOpen(PAGE_SCOPE);
        const bool bBinoculars = bHandler && w.IsUsingBinoculars(m_uActorGuid) && w.IsHUDPageOpen(PAGE_BINOCULARS);
        // The effect is off only when the scope or binoculars are in use and their page is really
        // open. During a bullet camera or a cutscene it keeps the 0 it started with.
        fIntensity = bScoped || bBinoculars ? 0.0f : 1.0f;
    }
    if (Vars().bDisplayFSFXForHealth && m_bHasHUDBlueprint)
    {
        const f32 fMax = w.GetMaxHealth(m_uActorGuid);
        const f32 f = fMax > 0.0f ? w.GetHealth(m_uActorGuid) / fMax : 0.0f;
        if (f <= m_fLowHealthThreshold)
        {
            // A threshold of 0 is reached only at zero health, which is the far end of the effect.
            const f32 fWeight = m_fLowHealthThreshold > 0.0f ? std::clamp(1.0f - f / m_fLowHealthThreshold, 0.0f, 1.0f) : 1.0f;
            // The weight runs from 0 at the threshold to 1 at zero health. With a threshold of
            // 0.4, a health of 0.1 gives 0.75, three quarters of the way from the threshold value
            // to the zero value.
            w.SetLowHealthOverride(Kelto_Maths::Lerp(m_fLowHealthAtThreshold, m_fLowHealthAtZero, fWeight));
        }
        else
            w.ClearLowHealthOverride();
    }
    w.SetFullScreenEffect(m_uFullScreenEffect, fIntensity);
}

// Fills the ammunition, scope and item values and runs the timer that hides the weapon display
// again after it was last needed.
void Talmor_Actor_HUDHandler::UpdateWeaponReadouts(f32 fDt)
{
    Talmor_Actor_HUD_World& w = HUDW();
    Talmor_HUD_Vars& v = Vars();
    Talmor_HUD_State& s = Talmor_HUD_S();
    // Stays -1 unless the current weapon is a rifle, so the index of an earlier rifle is not left
    // behind.
    v.iScopeIndex = -1;
    const Talmor_HUD_ItemFacts xWeapon = w.GetCurrentWeapon(m_uActorGuid);
    if (xWeapon.bExists && xWeapon.uItemType != uITEM_TYPE_NO_READOUT)
    {
        v.uRemainingAmmoInClip = xWeapon.uRoundsInClip;
        // 10000 is the fixed number shown for unlimited ammunition; a weapon without a store shows
        // 0.
        v.uRemainingAmmo = !xWeapon.bHasAmmoStore ? 0 : xWeapon.bUnlimitedAmmo ? 10000 : xWeapon.uRoundsInStore;
        if (xWeapon.uItemType == uITEM_TYPE_RIFLE)
        {
            v.iScopeIndex = xWeapon.iScopeIndex;
            v.bRifleShotFired = xWeapon.bIdleStrict && xWeapon.uUsageType == uUSAGE_FIRING;
            // The scope's ammunition appears after a shot and all the time with fewer than 3
            // rounds in the clip. The argument tells the two cases apart.
            if (v.bRifleShotFired || xWeapon.uRoundsInClip < 3)
                w.ShowScopeAmmo(xWeapon.uRoundsInClip < 3);
        }
    }
    if (xWeapon.bExists && xWeapon.uItemClass == uITEM_CLASS_WEAPON && xWeapon.bPrimary)
    {
        const bool bReadouts = v.uRemainingAmmo != 0 || v.uRemainingAmmoInClip != 0;
        // An empty clip keeps the display up only while ammunition remains somewhere. With none at
        // all the clip is permanently empty, and that test would never let the display go.
        const bool bShow = bReadouts ? xWeapon.bReloading || xWeapon.bIdleLoose || xWeapon.uRoundsInClip == 0
                                     : xWeapon.bIdleLoose;
        if (bShow)
        {
            // Rewound in each frame the reason lasts, so the display time is counted from the last
            // such frame.
            s.fWeaponsAndAmmoTimer = 0.0f;
            v.bDisplayWeaponsAndAmmo = true;
        }
    }
    const Talmor_HUD_ItemFacts xItem = w.GetCurrentItem(m_uActorGuid);
    if (xItem.bExists && xItem.uItemClass == uITEM_CLASS_GRENADE && xItem.bIdleLoose)
        v.bDisplayWeaponsAndAmmo = true;
    if (v.bDisplayWeaponsAndAmmo && s.fWeaponsAndAmmoTimer < m_fWeaponsAndAmmoDisplayTime)
    {
        s.fWeaponsAndAmmoTimer += fDt;
        if (s.fWeaponsAndAmmoTimer >= m_fWeaponsAndAmmoDisplayTime)
        {
            v.bDisplayWeaponsAndAmmo = false;
            // With ammunition left the timer is made ready for the next showing. With none it
            // stays at its end until the branch above rewinds it.
            if (v.uRemainingAmmo != 0 || v.uRemainingAmmoInClip != 0)
                s.fWeaponsAndAmmoTimer = 0.0f;
        }
    }
    if (v.bDisplayPetalGraph)
    {
        // The timer is only counted here, so code that raises the flag has to zero it to get the
        // full time.
        s.fPetalGraphTimer += fDt;
        if (s.fPetalGraphTimer >= fITEM_SELECTION_DISPLAY_TIME)
            v.bDisplayPetalGraph = false;
    }
    if (xItem.bExists)
    {
        v.uRemainingItemCount = xItem.uCount;
        v.wszItemName = xItem.wszName;
        v.uItemImage = xItem.uImageHash;
    }
    else
    {
        // The image keeps its last value, so the last item's image goes on being drawn.
        v.uRemainingItemCount = 0;
        v.wszItemName = nullptr;
    }
}

// Expires old entries first, then runs down the display time, and clears the render list when the
// time is over or the list has nothing unexpired left.
void Talmor_Actor_HUDHandler::UpdateObjectives(f32 fDt)
{
    Talmor_HUD_Vars& v = Vars();
    Talmor_HUD_State& s = Talmor_HUD_S();
    const f32 fOffset = v.fObjectiveOffset;
    ExpireEntries();
    // ExpireEntries can move the offset. The stagger starts over when it did, which is why the old
    // offset is saved before the call.
    if (v.fObjectiveOffset != fOffset)
        s.fObjectiveStaggerTimer = 0.0f;
    if (!s.bObjectiveList && !s.bObjectiveDisplay)
        return;
    // Only a timer within the display time is counted down. A value set above it is left alone, so
    // such a display does not run out by time.
    if (s.fObjectiveDisplayTimer > 0.0f && s.fObjectiveDisplayTimer <= s.fObjectiveDisplayTime)
        s.fObjectiveDisplayTimer -= fDt;
    if (s.fObjectiveDisplayTimer <= 0.0f || (s.bObjectiveList && !HasUnexpiredObjective()))
    {
        s.bObjectiveList = false;
        s.bObjectiveDisplay = false;
        ClearRenderList();
    }
}

// Marks exactly one current stance, unless a blocked-stance icon is showing, in which case none is
// marked.
void Talmor_Actor_HUDHandler::UpdateStanceIcons()
{
    Talmor_Actor_HUD_World& w = HUDW();
    Talmor_HUD_Vars& v = Vars();
    // Any stance other than prone and crouched is shown as standing, an incapacitated player
    // included.
    const u32 uStance = w.GetStance(m_uActorGuid) == STANCE_PRONE          ? STANCE_PRONE
                        : w.GetStance(m_uActorGuid) == STANCE_CROUCHED     ? STANCE_CROUCHED
                                                                            : STANCE_STANDING;
    std::fill(std::begin(v.abPlayerIs), std::end(v.abPlayerIs), false);
    // Pairs with ShowStanceBlocked: the current stance returns once UpdateEnabledHUD has cleared
    // the blocked icons.
    if (std::none_of(std::begin(v.abCanNot), std::end(v.abCanNot), [](bool b) { return b; }))
        v.abPlayerIs[uStance] = true;
}
