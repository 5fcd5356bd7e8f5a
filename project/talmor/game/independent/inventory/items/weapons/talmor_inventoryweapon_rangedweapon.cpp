/*
 * Sets up a ranged weapon item from blueprint data and looks after its magazine, the settings
 * shared between weapons and the console tuning variables. Create constructs the weapon with
 * built-in defaults and then runs InitialiseFromBlueprint, which brings in the shared settings if
 * they are not yet read, then the base class, then the weapon's own values, and ends by filling
 * the magazine. Camera values are not stored in the weapon but looked up in the blueprint at each
 * request. Shared settings and console variables are statics of this source, so a change to them
 * reaches every weapon.
 */
#include "project/talmor/game/independent/inventory/items/weapons/talmor_inventoryweapon_rangedweapon.h"

#include <cmath>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/physicalobject/kelto_physicalobject_attachmentmanager.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "project/talmor/game/independent/camera/talmor_bulletpathentry.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/inventory/items/weapons/talmor_rangedweapon_clienteffectshandler.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_owner.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_system.h"

namespace
{
// Shared settings.
const u32 uKEY_CARRIED_EXPLOSIVE_SCORE = 0x4BB7649E;
const u32 uKEY_MOVE_SCORE_SCALE = 0xE96BC77E;
const u32 uKEY_GAME_CORE_SETTING = 0x5E67CC59;
const u32 uKEY_LUNG_BONUS = 0xBE4BC22C;
// The first of a run of consecutive keys, as is the range value key below. ReadSharedSettings adds
// the index, so threshold 1 is read from 0x3A4AE9B0.
const u32 uKEY_RANGE_THRESHOLD_0 = 0x3A4AE9AF;
const u32 uKEY_RANGE_VALUE_0 = 0xDBE7F8F5;
// The position in this array is the index into afLocationScore, so reordering the keys would swap
// the scores.
const u32 auKEY_LOCATION_SCORE[Talmor_RangedWeapon_SharedSettings::NUM_LOCATION_SCORES] = {
    0x0801FC92, 0x9E4B8784, 0x8AF39980, 0x06AD31BF, 0x90858374};
const u32 uKEY_MULTIKILL_STEP = 0x3B4A62E9;
const u32 uKEY_STREAK_CAP = 0xB8B23523;
const u32 uKEY_STREAK_STEP = 0xB5C88922;
const u32 uKEY_RANGE_DISPLAY_EXPONENT = 0x024C350E;
// These keys are not consecutive and are therefore listed one by one; their order decides the
// index in afPlayerValues.
const u32 auKEY_PLAYER_FLOATS[Talmor_RangedWeapon_SharedSettings::NUM_PLAYER_FLOATS] = {
    0xEE233D95, 0xFB638604, 0x61E274E0, 0xF528432B, 0xC325F69A, 0x480AB8D8,
    0xCE0FC2D5, 0x322E5BF1, 0xB94A789E, 0xC6CF031B, 0x2AED9C37};
const u32 uKEY_PLAYER_FLAG = 0x55F8D301;

// Weapon difficulty.
const u32 uKEY_DIFFICULTY_NO_SINGLE_ROUND_RELOAD = 0xF5ECE2B5;
const u32 uKEY_DIFFICULTY_CRITICAL_RADIUS_A = 0x8C4E4E5D;
const u32 uKEY_DIFFICULTY_CRITICAL_RADIUS_B = 0x8464A3D0;

// The weapon's own blueprint.
const u32 uKEY_SINGLE_ROUND_RELOAD = 0xC1447763;
const u32 uKEY_MUZZLE_MARKER = 0x3A2380F6;
const u32 uKEY_MANUAL_RELOAD_ALLOWED = 0x3600E569;
const u32 uKEY_SPREAD_MIN = 0x42091245;
const u32 uKEY_SPREAD_MAX = 0x13FDFBD7;
const u32 uKEY_SPREAD_BASE = 0x05A4D784;
const u32 uKEY_SPREAD_PER_SHOT = 0xCEF714D6;
const u32 uKEY_SPREAD_GROW_RATE = 0x9E05EFBE;
const u32 uKEY_SPREAD_RECOVER_RATE = 0x554CD5DE;
const u32 uKEY_SPREAD_RECOVER_DELAY_TIME = 0x12F4DE65;
const u32 uKEY_PRONE_SPREAD_SCALE = 0xA434E780;
const u32 uKEY_CROUCH_SPREAD_SCALE = 0xCC3922DE;
const u32 uKEY_STAND_SPREAD_SCALE = 0xA45FE232;
const u32 uKEY_WALK_SPREAD_SCALE = 0x265737ED;
const u32 uKEY_RUN_SPREAD_SCALE = 0x1A02BFE7;
const u32 uKEY_SCOPE_MODE_SPREAD_SCALE = 0x1A027E0C;
const u32 uKEY_STANCE_SCALES_SPREAD_PER_SHOT = 0xA858679C;
const u32 uKEY_AUTOMATIC = 0x1C3963E8;
const u32 uKEY_AUTO_RELOAD = 0x8CB0C66D;
const u32 uKEY_SILENT_FOR_AI = 0xE780E30D;
const u32 uKEY_RATE_OF_FIRE = 0xAAB7656D;
const u32 uKEY_REFIRE_FROM_ANIMATION = 0xDA7B9D28;
const u32 uKEY_AUTO_RELOAD_ROUNDS = 0x50FA6128;
const u32 uKEY_PELLETS_PER_SHOT = 0xBDF7C4B3;
const u32 uKEY_DRY_FIRE_SOUND = 0x8AE88296;
const u32 uKEY_DRY_FIRE_SOUND_LOCAL = 0x48D1CA41;
const u32 uKEY_SCOPE_CURVE = 0x01B978A2;
const u32 uKEY_BURST_MIN = 0x38928185;
const u32 uKEY_BURST_MAX = 0x0A876B17;
const u32 uKEY_CLIP_SIZE = 0x1DFDA195;
const u32 uKEY_AMMO_TYPE = 0xA2AC3708;
const u32 uKEY_MUZZLE_SPEED = 0xDA28923E;
// Read index for index into m_afProjectileValues, with 0 for a key the blueprint lacks.
const u32 auKEY_PROJECTILE_VALUES[4] = {0x3E470834, 0x66D5678C, 0xEAE512D6, 0x5C3EDFA5};
const u32 uKEY_CRITICAL_RANGE = 0x475035BF;
const u32 uKEY_SCORE_MULTIPLIER = 0x97E32DD3;
const u32 uKEY_PROJECTILE_HASH = 0x3E123CA3;
const u32 uKEY_ATTACHMENT_HASH = 0xA3C6D6C1;
const u32 uKEY_ATTACHMENT_HOME_MARKER = 0x0E875596;
const u32 uKEY_SECOND_ATTACHMENT_HASH = 0xBDA2FCA3;
const u32 uKEY_THIRD_ATTACHMENT_HASH = 0xC80FBE77;
const u32 uKEY_HANDLING_HASH = 0x5E55B5FB;
const u32 uKEY_ACCURACY_SCALE = 0xC2CF3763;
const u32 uKEY_ACCURACY_RANGE = 0x46E3066E;
const u32 uKEY_ACCURACY_CURVE = 0x2AF0EE4E;
const u32 uKEY_RECOIL_KICK = 0xE9CB929E;
const u32 uKEY_STORED_HASH = 0x2D39C978;

// One degree becomes about 0.01745 radians. It is applied to the four spread angles when the
// blueprint is read.
const f32 fDEGREES_TO_RADIANS = 3.14159265358979f / 180.0f;

// One set of settings for all weapons. The flag below tells whether it was filled from the
// blueprint since it was last cleared; while the flag is false the set can still hold defaults or
// the values of an earlier read.
Talmor_RangedWeapon_SharedSettings s_xShared;
bool s_bSharedRead = false;

// The console variables; they live for the process.
struct WeaponVariables
{
    // These values apply until the console changes them. The limits of the numeric ones are given
    // in RegisterConsoleItems, and the defaults here lie within them.
    int iShowBulletPath = 0;
    f32 fBulletPathLifetime = 30.0f;
    bool bEnableBulletCam = true;
    f32 fClickCycleTime = 0.3f;
    f32 fShotLOSStep = 50.0f;
    bool bRubberBullets = false;
    f32 fDeflectionUpDamp = 0.1f;
    f32 fMinBulletVel = 25.0f;
    bool bNoSpread = false;
    bool bInstantHit = false;
    bool bShowScoreBreakdowns = false;
    bool bMultiplayerAlwaysSyncs = false;
    f32 fPlayerShotFromCameraParametric = 1.0f;
    f32 fAimBehindThreshold = 0.7f;
    f32 fHeadAimCheckRadius = 0.1f;
    f32 fMaxClipVelocity = 2.0f;
};
WeaponVariables s_xVariables;

// The blueprint names a curve by hash, and the hash is then looked up among the float graphs of
// the weapon blueprint type. A missing key or a hash of 0 gives null, so users of the scope and
// accuracy curves must expect null. The destructor does not delete these curves: the weapon just
// borrows them. pxBlueprint must not be null.
const Kelto_Graph<f32>* FindCurve(const Kelto_Blueprint* pxBlueprint, u32 uKey)
{
    const u32 uCurve = pxBlueprint->GetBlueprintValueHash(uKey, 0);
    if (uCurve == 0)
        return nullptr;
    return Kelto_Blueprint_System::GetFloatGraph(Talmor_InventoryWeapon_RangedWeapon::uWEAPON_BLUEPRINT_TYPE, uCurve);
}
} // namespace

// These defaults remain when InitialiseFromBlueprint finds no blueprint, because it returns before
// replacing them. They are not the same as the fallbacks used for a missing key: the rate of fire
// is 1 here but 0 there, and the pellet count is 1 here but 0 there. The spread angles here are
// already in radians.
Talmor_InventoryWeapon_RangedWeapon::Talmor_InventoryWeapon_RangedWeapon(Talmor_Inventory_Group* pxGroup, u32 uItemHash)
    : Talmor_InventoryItem_Weapon(CLASS_WEAPON, pxGroup, uItemHash), m_pxClientEffectsHandler(nullptr),
      m_pxShellEjector(nullptr), m_pxClipEjector(nullptr), m_bCanFire(true), m_uBurstShotsLeft(0), m_uBurstLength(1),
      m_fAimAnimTimer(0.0f), m_bFiredThisFrame(false), m_bFireAnimStarted(false), m_abEffectFlags{false, false},
      m_uProjectileHash(3), m_uAttachmentHash(0), m_uAttachmentMarker(0), m_uSecondAttachmentHash(0),
      m_uThirdAttachmentHash(0), m_uSavedAttachmentMarker(0), m_xEjectPosition(0.0f, 0.0f, 0.0f),
      m_xWeaponNodePosition(0.0f, 0.0f, 0.0f), m_uHandlingHash(0), m_fSpreadMin(0.0f), m_fSpreadMax(0.3f),
      m_fSpreadBase(0.1f), m_fSpread(0.1f), m_fSpreadPerShot(0.03f), m_fSpreadGrowRate(0.3f), m_fSpreadRecoverRate(0.3f),
      m_fSpreadRecoverDelay(0.0f), m_fSpreadRecoverDelayTime(0.25f), m_fProneSpreadScale(0.3f),
      m_fCrouchSpreadScale(0.6f), m_fStandSpreadScale(1.0f), m_fWalkSpreadScale(2.0f), m_fRunSpreadScale(4.0f),
      m_fScopeModeSpreadScale(0.5f), m_bStanceScalesSpreadPerShot(false), m_fRateOfFire(1.0f),
      m_bRefireFromAnimation(false), m_fAutoReloadRounds(0.0f), m_uRoundsInClip(10), m_uClipSize(10),
      m_uPelletsPerShot(1), m_uDryFireSound(0), m_uDryFireSoundLocal(0), m_pxScopeCurve(nullptr), m_uAmmoType(0),
      m_fFireTimer(0.0f), m_fMuzzleSpeed(300.0f), m_fCriticalRange(0.0f), m_fScoreMultiplier(1.0f),
      m_bSingleRoundReload(false), m_uBurstMin(1), m_uBurstMax(1), m_uMuzzleMarker(0), m_afProjectileValues{},
      m_pxAccuracyCurve(nullptr), m_fAccuracyRange(200.0f), m_fAccuracyScale(1.0f), m_fRecoilKick(1.0f),
      m_fCriticalRadiusA(0.15f), m_fCriticalRadiusB(0.15f), m_uWeaponFlags(0), m_bReloadStarted(false),
      m_bManualReloadAllowed(true), m_xPredictedImpact(0.0f, 0.0f, 0.0f), m_xAimPoint(0.0f, 0.0f, 0.0f),
      m_xPreviousAimPoint(0.0f, 0.0f, 0.0f), m_axPath(nullptr), m_uPathCount(0), m_fLastBulletSpeed(0.0f),
      m_uMessageGroup(0)
{
}

Talmor_InventoryWeapon_RangedWeapon::~Talmor_InventoryWeapon_RangedWeapon()
{
    // The weapon owns the handler, both ejectors and the path. All four start as null and deleting
    // null does nothing, so parts that were not created need no check. m_axPath is an array and
    // needs the array form of delete.
    delete m_pxClientEffectsHandler;
    delete m_pxShellEjector;
    delete m_pxClipEjector;
    delete[] m_axPath;
}

Talmor_InventoryWeapon_RangedWeapon* Talmor_InventoryWeapon_RangedWeapon::Create(Talmor_Inventory_Group* pxGroup,
                                                                                 u32 uItemHash)
{
    Talmor_InventoryWeapon_RangedWeapon* pxWeapon = KELTO_NEW Talmor_InventoryWeapon_RangedWeapon(pxGroup, uItemHash);
    // The weapon is returned whether or not its blueprint was found; the result of this call does
    // not reach the caller.
    pxWeapon->InitialiseFromBlueprint();
    return pxWeapon;
}

// ---------------------------------------------------------------------------
// Shared settings and effect records

const Talmor_RangedWeapon_SharedSettings& Talmor_InventoryWeapon_RangedWeapon::GetSharedSettings() { return s_xShared; }

// Raises a distance to the shared exponent: with an exponent of 0.5, a distance of 100 becomes 10.
// Distances should not be negative, as a fractional exponent would then give NaN.
f32 Talmor_InventoryWeapon_RangedWeapon::ApplyDistanceExponent(f32 fDistance)
{
    return std::pow(fDistance, s_xShared.fRangeDisplayExponent);
}

// Also false after an attempt that found no settings blueprint, so true means the values were read
// from data.
bool Talmor_InventoryWeapon_RangedWeapon::AreSharedSettingsRead() { return s_bSharedRead; }

// Puts the built-in defaults back as well as clearing the flag, so nothing of an earlier blueprint
// remains. The next weapon to be initialised reads the settings again.
void Talmor_InventoryWeapon_RangedWeapon::ResetSharedSettings()
{
    s_xShared = Talmor_RangedWeapon_SharedSettings();
    s_bSharedRead = false;
}

void Talmor_InventoryWeapon_RangedWeapon::ClearEffects()
{
    // The flag alone is cleared: the present settings stay in use until the next weapon is
    // initialised and reads them again.
    s_bSharedRead = false;
    Talmor_RangedWeapon_EffectSet::DeleteAll();
    // The pool is created again at once, so trails can be used after clearing. The effect sets are
    // just deleted.
    Talmor_RangedWeapon_TrailPool::Create();
}

// Unlike ClearEffects, this destroys the trail pool without a new one and releases the bullet path
// drawing too. The shared settings and their flag are left as they are.
void Talmor_InventoryWeapon_RangedWeapon::FreeEffects()
{
    Talmor_RangedWeapon_EffectSet::DeleteAll();
    Talmor_RangedWeapon_TrailPool::Destroy();
    ReleaseBulletPathDrawing();
}

void Talmor_InventoryWeapon_RangedWeapon::ReadSharedSettings()
{
    const Kelto_Blueprint* pxSettings = Kelto_Blueprint_System::GetBlueprint(uSETTINGS_BLUEPRINT_TYPE, uSETTINGS_BLUEPRINT);
    // Without the blueprint the flag stays clear: each later weapon tries again.
    if (!pxSettings)
        return;
    Talmor_RangedWeapon_SharedSettings& s = s_xShared;
    // Each read passes the present value as its fallback, so a key missing from the blueprint
    // changes nothing. After ClearEffects that fallback is the value of the earlier read; after
    // ResetSharedSettings it is the built-in default.
    s.fCarriedExplosiveScore = pxSettings->GetBlueprintValueFloat(uKEY_CARRIED_EXPLOSIVE_SCORE, s.fCarriedExplosiveScore);
    s.fMoveScoreScale = pxSettings->GetBlueprintValueFloat(uKEY_MOVE_SCORE_SCALE, s.fMoveScoreScale);
    s.fGameCoreSetting = pxSettings->GetBlueprintValueFloat(uKEY_GAME_CORE_SETTING, s.fGameCoreSetting);
    s.fLungBonus = pxSettings->GetBlueprintValueFloat(uKEY_LUNG_BONUS, s.fLungBonus);
    for (u32 u = 0; u < Talmor_RangedWeapon_SharedSettings::NUM_RANGE_THRESHOLDS; ++u)
    {
        s.afRangeThreshold[u] = pxSettings->GetBlueprintValueFloat(uKEY_RANGE_THRESHOLD_0 + u, s.afRangeThreshold[u]);
        s.afRangeValue[u] = pxSettings->GetBlueprintValueFloat(uKEY_RANGE_VALUE_0 + u, s.afRangeValue[u]);
    }
    // The loop above runs to the number of thresholds, while the index of the last range value
    // comes from NUM_RANGE_VALUES, so that value is read on its own.
    const u32 uLast = Talmor_RangedWeapon_SharedSettings::NUM_RANGE_VALUES - 1;
    s.afRangeValue[uLast] = pxSettings->GetBlueprintValueFloat(uKEY_RANGE_VALUE_0 + uLast, s.afRangeValue[uLast]);
    for (u32 u = 0; u < Talmor_RangedWeapon_SharedSettings::NUM_LOCATION_SCORES; ++u)
        s.afLocationScore[u] = pxSettings->GetBlueprintValueFloat(auKEY_LOCATION_SCORE[u], s.afLocationScore[u]);
    s.fMultiKillStep = pxSettings->GetBlueprintValueFloat(uKEY_MULTIKILL_STEP, s.fMultiKillStep);
    s.uStreakCap = pxSettings->GetBlueprintValueUInt(uKEY_STREAK_CAP, s.uStreakCap);
    s.fStreakStep = pxSettings->GetBlueprintValueFloat(uKEY_STREAK_STEP, s.fStreakStep);
    s.fRangeDisplayExponent = pxSettings->GetBlueprintValueFloat(uKEY_RANGE_DISPLAY_EXPONENT, s.fRangeDisplayExponent);
    for (u32 u = 0; u < Talmor_RangedWeapon_SharedSettings::NUM_PLAYER_FLOATS; ++u)
        s.afPlayerValues[u] = pxSettings->GetBlueprintValueFloat(auKEY_PLAYER_FLOATS[u], s.afPlayerValues[u]);
    s.bPlayerFlag = pxSettings->GetBlueprintValueBool(uKEY_PLAYER_FLAG, s.bPlayerFlag);
    // Set after all values are in place; later weapons then skip the read until
    // ResetSharedSettings or ClearEffects clears the flag.
    s_bSharedRead = true;
}

// ---------------------------------------------------------------------------
// Blueprint

const Kelto_Blueprint* Talmor_InventoryWeapon_RangedWeapon::FindBlueprint() const
{
    // GetBlueprint gives the number that names the blueprint, not a pointer. The lookup is made on
    // each call and may find nothing, so the result has to be checked before use.
    return Kelto_Blueprint_System::GetBlueprint(uWEAPON_BLUEPRINT_TYPE, GetBlueprint());
}

bool Talmor_InventoryWeapon_RangedWeapon::HasAlternativeUsage() const
{
    const Kelto_Blueprint* pxBlueprint = FindBlueprint();
    // No blueprint and no such key both give false.
    return pxBlueprint && pxBlueprint->GetBlueprintValueBool(uKEY_ALTERNATIVE_USAGE, false);
}

namespace
{
// Named rather than numbered: no data of this kind existed before.
const char* const aszCAMERA_FOV_KEYS[] = {"Camera.Scope.FieldOfView.Zoomed", "Camera.Scope.FieldOfView.Unzoomed",
                                          "Camera.Aim.FieldOfView"};
// The first index is the stance number given to GetCameraAimOffset, the second the axis. This
// numbering is not that of GetStanceSpreadScale: 1 is emerging here but prone there, and prone is
// 4 here.
const char* const aszCAMERA_AIM_OFFSET_KEYS[Talmor_InventoryWeapon_RangedWeapon::NUM_CAMERA_AIM_OFFSETS][3] = {
    {"Camera.Aim.Offset.Crouching.X", "Camera.Aim.Offset.Crouching.Y", "Camera.Aim.Offset.Crouching.Z"},
    {"Camera.Aim.Offset.Emerging.X", "Camera.Aim.Offset.Emerging.Y", "Camera.Aim.Offset.Emerging.Z"},
    {"Camera.Aim.Offset.CrouchMoving.X", "Camera.Aim.Offset.CrouchMoving.Y", "Camera.Aim.Offset.CrouchMoving.Z"},
    {"Camera.Aim.Offset.Standing.X", "Camera.Aim.Offset.Standing.Y", "Camera.Aim.Offset.Standing.Z"},
    {"Camera.Aim.Offset.Prone.X", "Camera.Aim.Offset.Prone.Y", "Camera.Aim.Offset.Prone.Z"}};

// Tells a value given in the data from one that is absent, which the float read alone cannot do
// because it returns its fallback. On false rfValue is untouched, so a caller can put its own
// default there first.
bool ReadGivenCameraFloat(const Kelto_Blueprint* pxBlueprint, const char* szKey, f32& rfValue)
{
    const Kelto_Hash_ID uKey = Kelto_GetHashID(szKey);
    if (!pxBlueprint || !pxBlueprint->FindParameter(uKey, true))
        return false;
    rfValue = pxBlueprint->GetBlueprintValueFloat(uKey, rfValue);
    return true;
}
} // namespace

bool Talmor_InventoryWeapon_RangedWeapon::GetCameraFOV(CameraFOV eWhich, f32& rfDegrees) const
{
    // The comparison comes first so that a value past the last enumerator returns false before the
    // key table is indexed.
    return eWhich <= CAMERA_FOV_AIM && ReadGivenCameraFloat(FindBlueprint(), aszCAMERA_FOV_KEYS[eWhich], rfDegrees);
}

bool Talmor_InventoryWeapon_RangedWeapon::GetCameraStartZoom(f32& rfZoom) const
{
    return ReadGivenCameraFloat(FindBlueprint(), "Camera.Scope.StartZoom", rfZoom);
}

bool Talmor_InventoryWeapon_RangedWeapon::GetCameraAimOffset(u32 uStance, Kelto_Vector_3& rxOffset) const
{
    if (uStance >= NUM_CAMERA_AIM_OFFSETS)
        return false;
    const Kelto_Blueprint* pxBlueprint = FindBlueprint();
    f32 afComponents[3] = {0.0f, 0.0f, 0.0f};
    bool bGiven = false;
    // All three axes are read even after one was found, because |= does not stop early. An axis
    // that is not given stays 0: with just Y given as 0.2 the offset becomes 0, 0.2, 0. With none
    // given, rxOffset keeps the caller's value.
    for (u32 u = 0; u < 3; ++u)
        bGiven |= ReadGivenCameraFloat(pxBlueprint, aszCAMERA_AIM_OFFSET_KEYS[uStance][u], afComponents[u]);
    if (bGiven)
        rxOffset = Kelto_Vector_3(afComponents[0], afComponents[1], afComponents[2]);
    return bGiven;
}

// Returns false when the weapon has no blueprint, and in that case neither the values below nor
// the magazine are set by this method.
bool Talmor_InventoryWeapon_RangedWeapon::InitialiseFromBlueprint()
{
    // The first weapon to be set up fetches the shared settings for the others.
    if (!s_bSharedRead)
        ReadSharedSettings();
    // Runs before the blueprint check, so the base class part is done even when this method goes
    // on to return false.
    Talmor_InventoryItem_Weapon::InitialiseFromBlueprint();
    const Kelto_Blueprint* pxBlueprint = FindBlueprint();
    if (!pxBlueprint)
    {
        KELTO_ASSERTF(false,
                      "Talmor_InventoryWeapon_RangedWeapon::InitialiseFromBlueprint - cannot find blueprint %u to initialise from.",
                      GetBlueprint());
        return false;
    }

    // Difficulty-dependent values first.
    const Kelto_Blueprint* pxDifficulty = Talmor_Settings::GetWeaponDifficultyBlueprint();
    m_bSingleRoundReload = pxBlueprint->GetBlueprintValueBool(uKEY_SINGLE_ROUND_RELOAD, false);
    // Difficulty can take single round reloading away but cannot grant it to a weapon whose own
    // blueprint lacks it.
    if (pxDifficulty && pxDifficulty->GetBlueprintValueBool(uKEY_DIFFICULTY_NO_SINGLE_ROUND_RELOAD, false))
        m_bSingleRoundReload = false;
    // Both radii come from the difficulty blueprint alone, and 0.15 stands in when either that
    // blueprint or the key is missing.
    m_fCriticalRadiusA = pxDifficulty ? pxDifficulty->GetBlueprintValueFloat(uKEY_DIFFICULTY_CRITICAL_RADIUS_A, 0.15f) : 0.15f;
    m_fCriticalRadiusB = pxDifficulty ? pxDifficulty->GetBlueprintValueFloat(uKEY_DIFFICULTY_CRITICAL_RADIUS_B, 0.15f) : 0.15f;

    m_uMuzzleMarker = pxBlueprint->GetBlueprintValueHash(uKEY_MUZZLE_MARKER, 0);
    m_bManualReloadAllowed = pxBlueprint->GetBlueprintValueBool(uKEY_MANUAL_RELOAD_ALLOWED, true);
    // Angles are degrees in data and radians here.
    m_fSpreadMin = pxBlueprint->GetBlueprintValueFloat(uKEY_SPREAD_MIN, 0.0f) * fDEGREES_TO_RADIANS;
    // The fallback is in degrees too: without the key the maximum is 1 degree, about 0.0175
    // radians, and not the 0.3 radians of the constructor.
    m_fSpreadMax = pxBlueprint->GetBlueprintValueFloat(uKEY_SPREAD_MAX, 1.0f) * fDEGREES_TO_RADIANS;
    m_fSpreadBase = pxBlueprint->GetBlueprintValueFloat(uKEY_SPREAD_BASE, 1.0f) * fDEGREES_TO_RADIANS;
    m_fSpreadPerShot = pxBlueprint->GetBlueprintValueFloat(uKEY_SPREAD_PER_SHOT, 1.0f) * fDEGREES_TO_RADIANS;
    // From here to the scope mode scale the values are stored as read, without conversion to
    // radians. A missing scale is 1 and so has no effect as a factor.
    m_fSpreadGrowRate = pxBlueprint->GetBlueprintValueFloat(uKEY_SPREAD_GROW_RATE, 1.0f);
    m_fSpreadRecoverRate = pxBlueprint->GetBlueprintValueFloat(uKEY_SPREAD_RECOVER_RATE, 1.0f);
    m_fSpreadRecoverDelayTime = pxBlueprint->GetBlueprintValueFloat(uKEY_SPREAD_RECOVER_DELAY_TIME, 1.0f);
    m_fProneSpreadScale = pxBlueprint->GetBlueprintValueFloat(uKEY_PRONE_SPREAD_SCALE, 1.0f);
    m_fCrouchSpreadScale = pxBlueprint->GetBlueprintValueFloat(uKEY_CROUCH_SPREAD_SCALE, 1.0f);
    m_fStandSpreadScale = pxBlueprint->GetBlueprintValueFloat(uKEY_STAND_SPREAD_SCALE, 1.0f);
    m_fWalkSpreadScale = pxBlueprint->GetBlueprintValueFloat(uKEY_WALK_SPREAD_SCALE, 1.0f);
    m_fRunSpreadScale = pxBlueprint->GetBlueprintValueFloat(uKEY_RUN_SPREAD_SCALE, 1.0f);
    m_fScopeModeSpreadScale = pxBlueprint->GetBlueprintValueFloat(uKEY_SCOPE_MODE_SPREAD_SCALE, 1.0f);
    m_bStanceScalesSpreadPerShot = pxBlueprint->GetBlueprintValueBool(uKEY_STANCE_SCALES_SPREAD_PER_SHOT, false);
    // Starts from zero so that initialising again drops old flags. The bits are 1 for automatic, 2
    // for auto reload and 4 for silent to AI: an automatic weapon that is silent to AI holds 5.
    m_uWeaponFlags = 0;
    if (pxBlueprint->GetBlueprintValueBool(uKEY_AUTOMATIC, false))
        m_uWeaponFlags |= 1u;
    if (pxBlueprint->GetBlueprintValueBool(uKEY_AUTO_RELOAD, false))
        m_uWeaponFlags |= 2u;
    if (pxBlueprint->GetBlueprintValueBool(uKEY_SILENT_FOR_AI, false))
        m_uWeaponFlags |= 4u;
    // No rate means no second shot: the time between shots is 1 / 0.
    m_fRateOfFire = pxBlueprint->GetBlueprintValueFloat(uKEY_RATE_OF_FIRE, 0.0f);
    m_bRefireFromAnimation = pxBlueprint->GetBlueprintValueBool(uKEY_REFIRE_FROM_ANIMATION, false);
    m_fAutoReloadRounds = pxBlueprint->GetBlueprintValueFloat(uKEY_AUTO_RELOAD_ROUNDS, 0.0f);
    // No pellet count means shots that use ammunition and fire nothing.
    m_uPelletsPerShot = pxBlueprint->GetBlueprintValueUInt(uKEY_PELLETS_PER_SHOT, 0);
    m_uDryFireSound = pxBlueprint->GetBlueprintValueHash(uKEY_DRY_FIRE_SOUND, 0);
    m_uDryFireSoundLocal = pxBlueprint->GetBlueprintValueHash(uKEY_DRY_FIRE_SOUND_LOCAL, 0);
    m_pxScopeCurve = FindCurve(pxBlueprint, uKEY_SCOPE_CURVE);
    // Without burst data both bounds become 0, not the 1 the constructor gives them.
    m_uBurstMin = pxBlueprint->GetBlueprintValueUInt(uKEY_BURST_MIN, 0);
    m_uBurstMax = pxBlueprint->GetBlueprintValueUInt(uKEY_BURST_MAX, 0);
    // Has to be read before the SetSyncAmmo call at the end, which fills the magazine from it. A
    // weapon without this key holds 10 rounds.
    m_uClipSize = pxBlueprint->GetBlueprintValueUInt(uKEY_CLIP_SIZE, 10);
    m_uAmmoType = pxBlueprint->GetBlueprintValueHash(uKEY_AMMO_TYPE, 0);
    m_fMuzzleSpeed = pxBlueprint->GetBlueprintValueFloat(uKEY_MUZZLE_SPEED, 300.0f);
    for (u32 u = 0; u < 4; ++u)
        m_afProjectileValues[u] = pxBlueprint->GetBlueprintValueFloat(auKEY_PROJECTILE_VALUES[u], 0.0f);
    m_fCriticalRange = pxBlueprint->GetBlueprintValueFloat(uKEY_CRITICAL_RANGE, 0.0f);
    m_fScoreMultiplier = pxBlueprint->GetBlueprintValueFloat(uKEY_SCORE_MULTIPLIER, 1.0f);
    // The fallback is 3, as in the constructor, and not 0. Unnamed20 hands this value out for
    // items of type 5.
    m_uProjectileHash = pxBlueprint->GetBlueprintValueHash(uKEY_PROJECTILE_HASH, 3);
    m_uAttachmentHash = pxBlueprint->GetBlueprintValueHash(uKEY_ATTACHMENT_HASH, 0);
    // The marker is stored in the attachment's blueprint, not the weapon's, hence the second
    // lookup. If that blueprint is not found the marker keeps its former value, which is 0 in a
    // new weapon.
    if (const Kelto_Blueprint* pxAttachment =
            Kelto_Blueprint_System::GetBlueprint(uATTACHMENT_BLUEPRINT_TYPE, m_uAttachmentHash))
        m_uAttachmentMarker = pxAttachment->GetBlueprintValueHash(uKEY_ATTACHMENT_HOME_MARKER, 0);
    m_uSecondAttachmentHash = pxBlueprint->GetBlueprintValueHash(uKEY_SECOND_ATTACHMENT_HASH, 0);
    m_uThirdAttachmentHash = pxBlueprint->GetBlueprintValueHash(uKEY_THIRD_ATTACHMENT_HASH, 0);
    m_uHandlingHash = pxBlueprint->GetBlueprintValueHash(uKEY_HANDLING_HASH, 0);
    m_fAccuracyScale = pxBlueprint->GetBlueprintValueFloat(uKEY_ACCURACY_SCALE, 1.0f);
    m_fAccuracyRange = pxBlueprint->GetBlueprintValueFloat(uKEY_ACCURACY_RANGE, 200.0f);
    m_pxAccuracyCurve = FindCurve(pxBlueprint, uKEY_ACCURACY_CURVE);
    // Falls back to the member's own value, so a weapon without this key keeps the 1.0 set by the
    // constructor.
    m_fRecoilKick = pxBlueprint->GetBlueprintValueFloat(uKEY_RECOIL_KICK, m_fRecoilKick);
    SetHashParameter(pxBlueprint->GetBlueprintValueHash(uKEY_STORED_HASH, 0));

    // A new weapon starts with a full magazine.
    SetSyncAmmo(m_uClipSize);
    return true;
}

// ---------------------------------------------------------------------------
// Item operations

bool Talmor_InventoryWeapon_RangedWeapon::MatchesKey(u32 uKey) const
{
    // Items of another type match no key, even one equal to their second attachment hash.
    return GetItemType() == 5 && m_uSecondAttachmentHash == uKey;
}

// For type 5 the result can be 3 when the blueprint names no projectile; 0 is the answer for the
// other types.
u32 Talmor_InventoryWeapon_RangedWeapon::Unnamed20() const { return GetItemType() == 5 ? m_uProjectileHash : 0; }

// Returns the rounds now in the clip, not the number added. With 8 of 10 rounds loaded, adding 5
// finds room for 2 and returns 10; a caller that wants to know how many went in must compare with
// the count before.
u32 Talmor_InventoryWeapon_RangedWeapon::AddSyncAmmo(u32 uAmmo)
{
    // The comparison keeps the unsigned subtraction from wrapping: 12 rounds in a clip of 10 give
    // a room of 0, and the count stays at 12.
    const u32 uRoom = m_uClipSize > m_uRoundsInClip ? m_uClipSize - m_uRoundsInClip : 0;
    m_uRoundsInClip += uAmmo < uRoom ? uAmmo : uRoom;
    return m_uRoundsInClip;
}

// A copy that is not on the server side takes the quantity it is told. The server-side copy
// accepts a decrease alone and books the difference as spent: from 10 rounds, a quantity of 7 adds
// 3 to m_uRoundsSpent and leaves 7, while 10 or 12 changes nothing.
void Talmor_InventoryWeapon_RangedWeapon::SetSyncQuantity(u32 uQuantity)
{
    if (!IsServerSideCopy())
    {
        SetSyncAmmo(uQuantity);
        return;
    }
    // This return also protects the subtraction below, which is unsigned and needs a quantity
    // smaller than the clip's count.
    if (uQuantity >= m_uRoundsInClip)
        return;
    m_uRoundsSpent += m_uRoundsInClip - uQuantity;
    m_uRoundsInClip = uQuantity;
}

// Takes one round for a hit, or returns false and changes no counter when the clip is empty. The
// round counts in both the total and the claims counter, so the claims are a part of the total. If
// a hit lowers 10 to 9 and SetSyncQuantity on the server-side copy then gets 9, nothing more is
// booked and the round is counted once.
bool Talmor_InventoryWeapon_RangedWeapon::SpendRoundForHit()
{
    if (m_uRoundsInClip == 0)
        return false;
    --m_uRoundsInClip;
    ++m_uRoundsSpent;
    ++m_uRoundsSpentByClaims;
    return true;
}

u32 Talmor_InventoryWeapon_RangedWeapon::RemoveSyncAmmo(u32 uAmmo)
{
    // Removing more than the clip holds stops at 0: 3 rounds less 5 give 0. The rounds removed
    // here are not booked as spent, unlike in SpendRoundForHit.
    m_uRoundsInClip = uAmmo < m_uRoundsInClip ? m_uRoundsInClip - uAmmo : 0;
    return m_uRoundsInClip;
}

void Talmor_InventoryWeapon_RangedWeapon::CreateClientEffectsHandler()
{
    // Each link from system to owner to attachment manager may be null, and the null is carried
    // along instead of ending the method.
    Talmor_Inventory_System* pxSystem = GetParentSystem();
    Talmor_Inventory_Owner* pxOwner = pxSystem ? pxSystem->GetOwner() : nullptr;
    Kelto_PhysicalObject_AttachmentManager* pxManager = pxOwner ? pxOwner->GetInventoryAttachmentManager() : nullptr;
    // An attachment ID of 0 means there is nothing to look up. The handler is then still created,
    // with null for the weapon object.
    Kelto_PhysicalObject_AnimationAttachment* pxWeaponObject =
        pxManager && GetAttachmentID() != 0 ? pxManager->GetAttachmentObject(GetAttachmentID()) : nullptr;
    // Deleting the former handler first lets this method be called again, for instance once the
    // weapon has an attachment, without leaking the old one.
    delete m_pxClientEffectsHandler;
    m_pxClientEffectsHandler = KELTO_NEW Talmor_RangedWeapon_ClientEffectsHandler(this, GetBlueprint(), pxWeaponObject);
}

// Stance 0 is crouching and 1 is prone; every other number counts as standing, so there is no
// invalid input. The walk, run and scope mode scales are not included in the result.
f32 Talmor_InventoryWeapon_RangedWeapon::GetStanceSpreadScale(u32 uStance) const
{
    switch (uStance)
    {
    case 0:
        return m_fCrouchSpreadScale;
    case 1:
        return m_fProneSpreadScale;
    default:
        return m_fStandSpreadScale;
    }
}


// ---------------------------------------------------------------------------
// Console variables

void Talmor_InventoryWeapon_RangedWeapon::RegisterConsoleItems()
{
    // The console receives the address of each variable, and the getters below read the same
    // object, so a value written through that address is seen at the next call. The numeric
    // variables are registered with a lower and an upper limit.
    WeaponVariables& v = s_xVariables;
    Kelto_CommandConsole::AddVar_Int(u"Talmor.Weapon.ShowBulletPath", &v.iShowBulletPath, 0, 1);
    Kelto_CommandConsole::AddVar_Float(u"Talmor.Weapon.BulletPathLifetime", &v.fBulletPathLifetime, 0.0f, 500.0f);
    Kelto_CommandConsole::AddVar_Bool(u"Talmor.Weapon.EnableBulletCam", &v.bEnableBulletCam);
    Kelto_CommandConsole::AddVar_Float(u"Talmor.Weapon.ClickCycleTime", &v.fClickCycleTime, 0.0f, 10.0f);
    Kelto_CommandConsole::AddVar_Float(u"Talmor.Weapon.ShotLOSStep", &v.fShotLOSStep, 0.0f, 1000.0f);
    Kelto_CommandConsole::AddVar_Bool(u"Talmor.Weapon.RubberBullets", &v.bRubberBullets);
    Kelto_CommandConsole::AddVar_Float(u"Talmor.Weapon.DeflectionUpDamp", &v.fDeflectionUpDamp, 0.0f, 1.0f);
    Kelto_CommandConsole::AddVar_Float(u"Talmor.Weapon.MinBulletVel", &v.fMinBulletVel, 0.0f, 1000.0f);
    Kelto_CommandConsole::AddVar_Bool(u"Talmor.Weapon.NoSpread", &v.bNoSpread);
    Kelto_CommandConsole::AddVar_Bool(u"Talmor.Weapon.InstantHit", &v.bInstantHit);
    Kelto_CommandConsole::AddVar_Bool(u"Talmor.Weapon.ShowScoreBreakdowns", &v.bShowScoreBreakdowns);
    Kelto_CommandConsole::AddVar_Bool(u"Talmor.BulletCam.MultiplayerAlwaysSyncs", &v.bMultiplayerAlwaysSyncs);
    Kelto_CommandConsole::AddVar_Float(u"Talmor.Weapon.PlayerShotFromCameraParametric",
                                       &v.fPlayerShotFromCameraParametric, 0.0f, 1.0f);
    // The one variable here whose lower limit is below zero.
    Kelto_CommandConsole::AddVar_Float(u"Talmor.Weapon.AimBehindThreshold", &v.fAimBehindThreshold, -1.0f, 1.0f);
    Kelto_CommandConsole::AddVar_Float(u"Talmor.Weapon.HeadAimCheckRadius", &v.fHeadAimCheckRadius, 0.0f, 1.0f);
    Kelto_CommandConsole::AddVar_Float(u"Talmor.Weapon.MaxClipVelocity", &v.fMaxClipVelocity, 0.0f, 100.0f);
}

// s_xVariables is visible in this source alone, so other code reads the tuning through these
// getters. Each returns a copy of the present value: code that stores the result does not see
// later console changes.
s32 Talmor_InventoryWeapon_RangedWeapon::GetShowBulletPath() { return s_xVariables.iShowBulletPath; }
f32 Talmor_InventoryWeapon_RangedWeapon::GetBulletPathLifetime() { return s_xVariables.fBulletPathLifetime; }
bool Talmor_InventoryWeapon_RangedWeapon::IsBulletCamEnabled() { return s_xVariables.bEnableBulletCam; }
f32 Talmor_InventoryWeapon_RangedWeapon::GetClickCycleTime() { return s_xVariables.fClickCycleTime; }
f32 Talmor_InventoryWeapon_RangedWeapon::GetShotLOSStep() { return s_xVariables.fShotLOSStep; }
bool Talmor_InventoryWeapon_RangedWeapon::AreRubberBullets() { return s_xVariables.bRubberBullets; }
f32 Talmor_InventoryWeapon_RangedWeapon::GetDeflectionUpDamp() { return s_xVariables.fDeflectionUpDamp; }
f32 Talmor_InventoryWeapon_RangedWeapon::GetMinBulletVelocity() { return s_xVariables.fMinBulletVel; }
bool Talmor_InventoryWeapon_RangedWeapon::IsNoSpread() { return s_xVariables.bNoSpread; }
bool Talmor_InventoryWeapon_RangedWeapon::IsInstantHit() { return s_xVariables.bInstantHit; }
bool Talmor_InventoryWeapon_RangedWeapon::GetShowScoreBreakdowns() { return s_xVariables.bShowScoreBreakdowns; }
bool Talmor_InventoryWeapon_RangedWeapon::DoesMultiplayerBulletCamAlwaysSync() { return s_xVariables.bMultiplayerAlwaysSyncs; }
f32 Talmor_InventoryWeapon_RangedWeapon::GetPlayerShotFromCameraParametric()
{
    return s_xVariables.fPlayerShotFromCameraParametric;
}
f32 Talmor_InventoryWeapon_RangedWeapon::GetAimBehindThreshold() { return s_xVariables.fAimBehindThreshold; }
f32 Talmor_InventoryWeapon_RangedWeapon::GetHeadAimCheckRadius() { return s_xVariables.fHeadAimCheckRadius; }
f32 Talmor_InventoryWeapon_RangedWeapon::GetMaxClipVelocity() { return s_xVariables.fMaxClipVelocity; }
