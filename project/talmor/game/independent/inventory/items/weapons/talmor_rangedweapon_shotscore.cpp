// The ranged weapon's shot score, its kill message and kill streak, and the
// developer's breakdown report of the last scored shot.

#include <cmath>
#include "kelto/independent/rendering/kelto_primitiverender.h"
#include <cstdio>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "project/talmor/game/independent/camera/talmor_bullet_camera.h"
#include "project/talmor/game/independent/core/talmor_game_core.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/network/talmor_player.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/entity/damage/talmor_entitydamage.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_cliententity_physicalobject.h"
#include "project/talmor/game/independent/inventory/items/weapons/talmor_inventoryweapon_rangedweapon.h"
#include "project/talmor/game/independent/inventory/items/weapons/talmor_shotscore.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_system.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"

namespace
{
// Read from the AI, weapon and tactical difficulty blueprints alike; the values found are
// multiplied together.
const u32 uKEY_SCORE_FACTOR = 0x97E32DD3;
// The weapon difficulty's damage response per zone class group (up to 3, 4 to 7, 8, 9, other).
const u32 auKEY_ZONE_RESPONSE[5] = {0xBFC56AF6, 0xC8D6E744, 0x3596B2C8, 0xF19D69E9, 0x1D2FEA2E};
// Four 4-byte fields at offsets 0, 4, 8 and 12; a field added to SendKillScore has to raise this
// too.
const u32 uKILL_SCORE_SIZE = 16;
const u32 uGAME_TYPE_TARGETS = 1;

// The live score is cleared by each BeginShotScore and filled while the bullet is traced. The
// display copy is separate so that a report stays on screen while later shots overwrite the live
// one.
Talmor_ShotScore s_xLive;
Talmor_ShotScore s_xDisplay;
// The running total of the bullet being traced, and whether it is a player's (scored) shot.
f32 s_fShotTotal = 0.0f;
// True only between BeginShotScore for a player's shot and FinishShotScore; outside that span
// ScoreShotHit does nothing and returns 0.
bool s_bScoring = false;
// Optional second receiver of the report's lines. It is not owned here, so it must outlive its
// installation or be replaced with null first.
Talmor_ShotScore_TextSink* s_pxSink = nullptr;

// Index of the zone class group: up to 3, 4 to 7, 8, 9, anything else.
u32 ZoneGroup(u32 uZoneClass)
{
    // The returned index selects from both auKEY_ZONE_RESPONSE and the settings' location scores,
    // so the grouping and the order of those two tables must change together.
    if (uZoneClass <= 3)
        return 0;
    if (uZoneClass <= 7)
        return 1;
    if (uZoneClass == 8)
        return 2;
    if (uZoneClass == 9)
        return 3;
    return 4;
}

// Tells the shooter's side the result of one shot. The score goes out without the multi-kill
// factor, with the kill count beside it.
void SendKillScore(u32 uShooterGuid, u32 uShotID, f32 fFinal, u32 uKills, bool bScoped)
{
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(TALMOR_MSGID_KILLSCORE, uKILL_SCORE_SIZE, 0);
    // Without a message the kill score is dropped; the caller carries on and still updates the
    // streak.
    if (!pxMessage)
        return;
    pxMessage->WriteU32(0, uShotID);
    pxMessage->WriteF32(4, fFinal);
    pxMessage->WriteU32(8, uKills);
    // The scoped byte and three bytes of padding.
    pxMessage->WriteU32(12, bScoped ? 1u : 0u);
    pxMessage->SetToGuid(uShooterGuid);
    pxMessage->SetFromGuid(uShooterGuid);
    pxMessage->SetGuaranteedDelivery(true);
    Kelto_Network::SendMessage(pxMessage, true, true);
}
} // namespace

// ---------------------------------------------------------------------------
// Factors

f32 Talmor_InventoryWeapon_RangedWeapon::ComputeRangeFactor(f32 fDistance)
{
    // Interpolates linearly between thresholds, starting from factor 1 at distance 0. With
    // thresholds 100 and 200 and values 1.5 and 2.0, a distance of 150 gives 1.5 + 50 / 100 * 0.5
    // = 1.75.
    const Talmor_RangedWeapon_SharedSettings& s = GetSharedSettings();
    for (u32 u = 0; u < Talmor_RangedWeapon_SharedSettings::NUM_RANGE_THRESHOLDS; ++u)
    {
        // A distance equal to a threshold belongs to the next band, which starts at the same
        // value, so the factor does not jump there. This test also keeps the division below from
        // zero: a later band is entered only when its upper threshold lies above its lower one. A
        // NaN distance fails every comparison and ends at the last value.
        if (!(fDistance < s.afRangeThreshold[u]))
            continue;
        const f32 fLower = u == 0 ? 0.0f : s.afRangeThreshold[u - 1];
        const f32 fStart = u == 0 ? 1.0f : s.afRangeValue[u - 1];
        return fStart + (fDistance - fLower) / (s.afRangeThreshold[u] - fLower) * (s.afRangeValue[u] - fStart);
    }
    // From the last threshold on the factor no longer grows or falls with distance.
    return s.afRangeValue[Talmor_RangedWeapon_SharedSettings::NUM_RANGE_VALUES - 1];
}

f32 Talmor_InventoryWeapon_RangedWeapon::ComputeLocationFactor(const u32* puZoneClasses, u32 uNumZones)
{
    // The best zone hit decides; scores are not added up. Starting at 1 means that a zone scoring
    // below 1, or a null or empty list, never reduces the shot's score.
    const Talmor_RangedWeapon_SharedSettings& s = GetSharedSettings();
    f32 fFactor = 1.0f;
    for (u32 u = 0; puZoneClasses && u < uNumZones; ++u)
    {
        const f32 fScore = s.afLocationScore[ZoneGroup(puZoneClasses[u])];
        if (fScore > fFactor)
            fFactor = fScore;
    }
    return fFactor;
}

f32 Talmor_InventoryWeapon_RangedWeapon::ComputeZoneDamageMultiplier(const u32* puZoneClasses, u32 uNumZones,
                                                                     u32 uDamageType)
{
    const Kelto_Blueprint* pxDifficulty = Talmor_Settings::GetWeaponDifficultyBlueprint();
    // Starts at 0, unlike the location factor: zones that all reduce damage keep their reduction,
    // so 0.5 and 0.8 give 0.8. A null or empty zone list gives 0, not 1.
    f32 fMultiplier = 0.0f;
    for (u32 u = 0; puZoneClasses && u < uNumZones; ++u)
    {
        const u32 uKey = auKEY_ZONE_RESPONSE[ZoneGroup(puZoneClasses[u])];
        const u32 uResponse = pxDifficulty ? pxDifficulty->GetBlueprintValueHash(uKey, 0) : 0;
        // A zone group without a response, or no difficulty blueprint at all, counts as unchanged
        // damage.
        const f32 fEach = uResponse == 0 ? 1.0f : Talmor_EntityDamage::GetDamageMultiplier(uResponse, uDamageType);
        if (fEach > fMultiplier)
            fMultiplier = fEach;
    }
    return fMultiplier;
}

f32 Talmor_InventoryWeapon_RangedWeapon::ComputeMultiKillFactor(u32 uKills)
{
    // The count is unsigned, so 0 - 1 below would wrap to 4294967295 and give a huge factor.
    if (uKills == 0)
        return 1.0f;
    // The first kill adds nothing: with a step of 0.5, one kill gives 1.0 and three give 2.0.
    return 1.0f + GetSharedSettings().fMultiKillStep * static_cast<f32>(uKills - 1);
}

f32 Talmor_InventoryWeapon_RangedWeapon::ComputeStreakFactor(u32 uStreak)
{
    const Talmor_RangedWeapon_SharedSettings& s = GetSharedSettings();
    // Only the factor is capped, not the stored streak. With a cap of 10 and a step of 0.1, a
    // streak of 14 gives 1 + 0.1 * 10 = 2.0.
    const u32 uCapped = uStreak < s.uStreakCap ? uStreak : s.uStreakCap;
    return 1.0f + s.fStreakStep * static_cast<f32>(uCapped);
}

f32 Talmor_InventoryWeapon_RangedWeapon::ComputeDifficultyScoreFactor()
{
    const Kelto_Blueprint* apxDifficulty[] = {Talmor_Settings::GetAIDifficultyBlueprint(),
                                              Talmor_Settings::GetWeaponDifficultyBlueprint(),
                                              Talmor_Settings::GetTacticalDifficultyBlueprint()};
    // A missing blueprint or a missing value counts as 1, so the remaining difficulties still
    // apply.
    f32 fFactor = 1.0f;
    for (const Kelto_Blueprint* pxDifficulty : apxDifficulty)
        if (pxDifficulty)
            fFactor *= pxDifficulty->GetBlueprintValueFloat(uKEY_SCORE_FACTOR, 1.0f);
    return fFactor;
}

f32 Talmor_InventoryWeapon_RangedWeapon::ApplyRecentSequenceFactor(f32 fScore)
{
    // Only a local player lowers the score after a recent bullet-camera sequence, and the
    // dedicated server has none: the score stays as it is.
    return fScore;
}

// ---------------------------------------------------------------------------
// Scoring a bullet

const Talmor_ShotScore& Talmor_InventoryWeapon_RangedWeapon::GetShotScore() { return s_xLive; }
const Talmor_ShotScore& Talmor_InventoryWeapon_RangedWeapon::GetDisplayShotScore() { return s_xDisplay; }
// Replaces only the live record; the running total and the scoring flag stay as they are, and
// FinishShotScore takes its total from those.
void Talmor_InventoryWeapon_RangedWeapon::SetShotScore(const Talmor_ShotScore& xScore) { s_xLive = xScore; }

// Must come before the shot's ScoreShotHit calls, which add to the total cleared here;
// FinishShotScore then closes the shot.
void Talmor_InventoryWeapon_RangedWeapon::BeginShotScore(u32 uShotID, bool bPlayerControlled)
{
    s_xLive = Talmor_ShotScore();
    // An ID of 0 marks a shot that is not a player's; RenderScoreBreakdown draws nothing for it.
    s_xLive.uShotID = bPlayerControlled ? uShotID : 0;
    s_fShotTotal = 0.0f;
    s_bScoring = bPlayerControlled;
}

// Scores one victim as base * move * range * location and adds it to the shot's total. A base of
// 100 with factors 1.5, 1.2 and 2.0 adds 360.
f32 Talmor_InventoryWeapon_RangedWeapon::ScoreShotHit(const Talmor_ShotScore_Hit& xHit)
{
    if (!s_bScoring)
        return 0.0f;
    const Talmor_RangedWeapon_SharedSettings& s = GetSharedSettings();
    // The index advances only when a hit scores, so a hit worth nothing leaves its entry to be
    // reused by the next. Once the entries are full, further victims share the last one while the
    // count and the total keep growing.
    const u32 uEntry = s_xLive.uScoredVictims < Talmor_ShotScore::NUM_VICTIMS - 1 ? s_xLive.uScoredVictims
                                                                                : Talmor_ShotScore::NUM_VICTIMS - 1;
    Talmor_ShotScore_Victim& rxEntry = s_xLive.axVictims[uEntry];

    // A victim that was neither killed nor carrying an explosive keeps a base of 0: its factors
    // are still recorded, but it adds nothing.
    f32 fBase = 0.0f;
    if (xHit.bKilled)
        fBase = xHit.fVictimScore;
    else if (xHit.bCarriedExplosive)
        fBase = s.fCarriedExplosiveScore;
    rxEntry.fBase = fBase;

    // How fast the victim crossed the line of fire.
    rxEntry.fMove = 1.0f;
    if (xHit.bHasVictimObject)
    {
        const Kelto_Vector_3& d = xHit.xDirection;
        const Kelto_Vector_3& v = xHit.xVictimVelocity;
        // Length of the cross product of direction and velocity: for a unit direction, the speed
        // across the line of fire. A victim moving straight along the line gets factor 1; one
        // crossing at 5 with a scale of 0.1 gets 1.5.
        const f32 fX = d.y * v.z - d.z * v.y;
        const f32 fY = d.z * v.x - d.x * v.z;
        const f32 fZ = d.x * v.y - d.y * v.x;
        rxEntry.fMove = std::sqrt(fX * fX + fY * fY + fZ * fZ) * s.fMoveScoreScale + 1.0f;
        fBase *= rxEntry.fMove;
    }

    rxEntry.fRange = ComputeRangeFactor(xHit.fTravelled);
    fBase *= rxEntry.fRange;

    rxEntry.fLocation = 1.0f;
    // Zones count only for actors; any other victim keeps a location factor of 1.
    if (xHit.bVictimActor && xHit.puZoneClasses)
    {
        rxEntry.fLocation = ComputeLocationFactor(xHit.puZoneClasses, xHit.uNumZones);
        fBase *= rxEntry.fLocation;
    }

    if (fBase > 0.0f)
    {
        s_fShotTotal += fBase;
        rxEntry.fScored = fBase;
        ++s_xLive.uScoredVictims;
    }
    return fBase;
}

void Talmor_InventoryWeapon_RangedWeapon::StartBulletCameraFor(const Talmor_ShotScore_Outcome& xOutcome, f32 fScore,
                                                               bool bSynchronised)
{
    Talmor_Player* pxPlayer = Talmor_Game_Core::GetPlayer();
    if (xOutcome.uBulletCamBlueprint == 0 || !pxPlayer)
        return;
    const Kelto_Blueprint* pxCamera =
        Kelto_Blueprint_System::GetBlueprint(Talmor_Bullet_Camera::uBLUEPRINT_TYPE, xOutcome.uBulletCamBlueprint);
    // The forced flag comes from the camera chosen for the shot, even when a multi-kill camera
    // replaces it below.
    const bool bForced = pxCamera && pxCamera->GetBlueprintValueBool(uKEY_BULLETCAM_FORCED, false);
    if (!pxPlayer->PassesBulletCamTest(fScore, bForced))
        return;
    u32 uCamera = xOutcome.uBulletCamBlueprint;
    // Kills after the choice: the first killed actor may name a camera for that many kills.
    if (xOutcome.uKillsAfterChoice > 0)
        if (const Kelto_Entity* pxVictim = Talmor_ClientEntity_Actor::FindByGUID(xOutcome.uFirstKilledActor))
            if (const Kelto_Blueprint* pxVictimBlueprint = pxVictim->GetBlueprint())
            {
                // The choice itself stands for one kill, so one later kill makes 2 and picks the
                // first key, two make 3, and anything above uses the last key. A victim without a
                // value for the key leaves the chosen camera in place.
                const u32 uKills = xOutcome.uKillsAfterChoice + 1;
                const u32 uKey = uKills == 2 ? uKEY_MULTIKILL_CAMERA_2 : (uKills == 3 ? uKEY_MULTIKILL_CAMERA_3
                                                                                       : uKEY_MULTIKILL_CAMERA_MORE);
                if (const u32 uMultiKill = pxVictimBlueprint->GetBlueprintValueHash(uKey, 0))
                    uCamera = uMultiKill;
            }
    const Talmor_ClientEntity_Actor* pxShooter = Talmor_ClientEntity_Actor::FindByGUID(xOutcome.uShooterGuid);
    // The sequence starts from the shooter's own camera, which is dereferenced below, so a shooter
    // that is not local or has none ends here.
    if (!pxShooter || !pxShooter->IsLocalPlayer() || !pxShooter->GetCamera())
        return;
    u32 uCount = 0;
    const Talmor_BulletPathEntry* pxPath = GetLastPath(uCount);
    pxPlayer->StartBulletCamera(*pxShooter->GetCamera(), pxPath, uCount, xOutcome.uShooterGuid, GetLastMessageGroup(),
                                uCamera, fScore, bSynchronised);
}

// Closes the shot. With a total of 200, weapon 1.5, streak 1.2 and difficulty 1.5 the message
// carries 540; a multi-kill factor of 1.5 makes the recorded final score 810.
void Talmor_InventoryWeapon_RangedWeapon::FinishShotScore(const Talmor_ShotScore_Outcome& xOutcome)
{
    const Talmor_RangedWeapon_SharedSettings& s = GetSharedSettings();
    Talmor_Inventory_System* pxSystem = GetParentSystem();

    f32 fTotal = s_bScoring ? s_fShotTotal : 0.0f;
    // Stored before the weapon multiplier is applied, because the report lists that multiplier as
    // a factor of its own.
    s_xLive.fTotal = fTotal;
    fTotal *= GetScoreMultiplier();

    // Read before the streak is updated below, so a kill is rewarded for the shots before it and
    // not for itself.
    const f32 fStreak = ComputeStreakFactor(pxSystem ? pxSystem->GetKillStreak() : 0);
    const f32 fDifficulty = ComputeDifficultyScoreFactor();
    const f32 fFinal = fTotal * fStreak * fDifficulty;
    const f32 fMultiKill = ComputeMultiKillFactor(xOutcome.uKills);
    s_xLive.fDifficultyFactor = fDifficulty;
    s_xLive.fWeaponFactor = GetScoreMultiplier();
    s_xLive.fStreakFactor = fStreak;
    s_xLive.fMultiKillFactor = fMultiKill;
    s_xLive.fFinalScore = fFinal * fMultiKill;

    // Killing the last targets synchronises the bullet camera.
    const s32 iRemaining = Talmor_GetRemainingTargetCount();
    // A negative remaining count is ruled out before the cast to unsigned, which would turn it
    // into a huge number.
    const bool bSynchronised = xOutcome.bSynchronised || (Talmor_Settings::GetGameType() == uGAME_TYPE_TARGETS &&
                                                          iRemaining >= 0 &&
                                                          xOutcome.uTargetKills >= static_cast<u32>(iRemaining));

    // Leaves out streak and difficulty, so neither affects whether the bullet camera plays. In the
    // example above this is 300 * 1.5 = 450.
    f32 fBulletCamScore = ApplyRecentSequenceFactor(fTotal * fMultiKill);
    const f32 fLung = xOutcome.bHoldingBreath ? s.fLungBonus : 1.0f;
    fBulletCamScore *= fLung;
    // The bullet camera plays only for a local player, which this server never has; the figures
    // from the bullet-camera base on stay as cleared there.
    StartBulletCameraFor(xOutcome, fBulletCamScore, bSynchronised);

    if (xOutcome.bPlayerControlled)
        SendKillScore(xOutcome.uShooterGuid, s_xLive.uShotID, fFinal, xOutcome.uKills, xOutcome.bScoped);

    if (pxSystem)
    {
        // Three outcomes: a streak kill extends the streak, a shot that hit no entity ends it, and
        // a hit without a streak kill leaves it unchanged.
        if (xOutcome.bStreakKill)
            pxSystem->IncrementKillStreak();
        else if (!xOutcome.bHitEntity)
            pxSystem->ResetKillStreak();
    }
    // Only scoring stops; the live record stays readable for CopyScoreForDisplay until the next
    // BeginShotScore.
    s_bScoring = false;
}

// ---------------------------------------------------------------------------
// Breakdown report

void Talmor_InventoryWeapon_RangedWeapon::SetScoreBreakdownSink(Talmor_ShotScore_TextSink* pxSink) { s_pxSink = pxSink; }

void Talmor_InventoryWeapon_RangedWeapon::CopyScoreForDisplay(u32 uStatsValue, u32 uShotID)
{
    // The ID must match because another shot may have begun since; its score must not be paired
    // with this stats value.
    if (!GetShowScoreBreakdowns() || s_xLive.uShotID != uShotID)
        return;
    s_xDisplay = s_xLive;
    s_xDisplay.uStatsValue = uStatsValue;
}

void Talmor_InventoryWeapon_RangedWeapon::RenderScoreBreakdown()
{
    const Talmor_ShotScore& r = s_xDisplay;
    if (!GetShowScoreBreakdowns() || r.uShotID == 0)
        return;
    Kelto_Primitive_Render::SetDrawParameters(0.0f, 0xDF420949u, true);
    const f32 fCharWidth = Kelto_Primitive_Render::GetDebugTextCharWidth();
    const f32 fLineHeight = Kelto_Primitive_Render::GetDebugTextLineHeight();
    u32 uColumn = 1;
    u32 uRow = 8;
    char szLine[256];
    // Captures by reference, so each call prints the current text at the current column and then
    // moves down a row. The sink receives the same position, colour and text as the screen.
    auto Print = [&]() {
        Kelto_Primitive_Render::DebugPrintf(
            Kelto_Vector_2(static_cast<f32>(uColumn) * fCharWidth, static_cast<f32>(uRow) * fLineHeight), 0xFFFFFFFFu,
            "%s", szLine);
        if (s_pxSink)
            s_pxSink->Print(static_cast<f32>(uColumn) * fCharWidth, static_cast<f32>(uRow) * fLineHeight, 0xFFFFFFFFu,
                            szLine);
        ++uRow;
    };

    std::snprintf(szLine, sizeof(szLine),
                  "Final score = %.2f = %.2f (base) * %.2f (diff) * %.2f (wpn) * %.2f (streak) * %.2f (mkill)",
                  r.fFinalScore, r.fTotal, r.fDifficultyFactor, r.fWeaponFactor, r.fStreakFactor, r.fMultiKillFactor);
    Print();
    std::snprintf(szLine, sizeof(szLine), "(stored in stats as %u)", r.uStatsValue);
    Print();
    // A bullet-camera score left at 0 omits both lines.
    if (r.fBulletCamScore > 0.0f)
    {
        std::snprintf(szLine, sizeof(szLine),
                      "Bullet cam score = %.2f = %.2f (base * wpn * mkill) * %.2f (lung) * %.2f (recent seq)",
                      r.fBulletCamScore, r.fBulletCamBase, r.fLungFactor, r.fRecentSequenceFactor);
        Print();
        std::snprintf(szLine, sizeof(szLine), "  Previous threshold = %.2f; New threshold = %.2f", r.fThresholdBefore,
                      r.fThresholdAfter);
        Print();
    }
    std::snprintf(szLine, sizeof(szLine), "Victim breakdown (%u total):", r.uScoredVictims);
    Print();
    // Indents the victim lines under their heading; Print picks up the new column.
    uColumn = 5;
    for (u32 u = 0; u < r.uScoredVictims; ++u)
    {
        // Only four entries exist; later victims overwrote the last one.
        const Talmor_ShotScore_Victim& v = r.axVictims[u < Talmor_ShotScore::NUM_VICTIMS ? u : Talmor_ShotScore::NUM_VICTIMS - 1];
        std::snprintf(szLine, sizeof(szLine), "%u.  %.1f = %.1f (base) * %.1f (move) * %.1f (range) * %.1f (loc)", u,
                      v.fScored, v.fBase, v.fMove, v.fRange, v.fLocation);
        Print();
    }
}
