// The fire cycle between a held trigger and the damage requests: rate of fire,
// magazine, bursts and dry-fire clicks, the spread and pellet pattern, the aim,
// and the trace of each bullet through penetration and ricochet.
#include "project/talmor/game/independent/inventory/items/weapons/talmor_inventoryweapon_rangedweapon.h"
#include "project/talmor/game/independent/actor/talmor_actor_hudhandler.h"
#include "project/talmor/game/independent/actor/talmor_actor_taggingsystem.h"

#include <cmath>
#include <memory>

#include "kelto/independent/core/kelto_materialresponse_system.h"
#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_los_records.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_rayintersection.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_debuglinerender.h"
#include "kelto/pc/core/kelto_platformmaths.h"
#include "project/talmor/vesk/core/vesk_project_system.h"
#include "project/talmor/game/independent/camera/talmor_bulletpathentry.h"
#include "project/talmor/game/independent/inventory/items/weapons/talmor_bulletcamvictimrecord.h"
#include "project/talmor/game/independent/core/talmor_playerstats.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/inventory/items/weapons/talmor_shotscore.h"
#include "project/talmor/game/independent/network/talmor_messagebuffer.h"
#include "project/talmor/game/independent/network/talmor_player.h"
#include "project/talmor/game/independent/entity/container/talmor_cliententity_container.h"
#include "project/talmor/game/independent/entity/damage/talmor_entitydamage.h"
#include "project/talmor/game/independent/inventory/items/weapons/talmor_rangedweapon_clienteffectshandler.h"
#include "project/talmor/game/independent/inventory/items/weapons/talmor_rangedweapon_shotworld.h"
#include "project/talmor/game/independent/inventory/talmor_ammostore.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_owner.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_system.h"
#include "project/talmor/game/independent/multiplayer/talmor_multiplayer_game.h"
#include "project/talmor/vesk/core/braintypes/vesk_project_brain.h"

namespace
{
// As m_uMuzzleMarker the value 0 means none was given, so GetMuzzleMarker can only return 0
// through its scoped branch.
const u32 uCAMERA_MUZZLE_MARKER = 0;
const u32 uDEFAULT_MUZZLE_MARKER = 0xF650EB61;
const u32 uTURRET_MUZZLE_MARKER = 0x0001A7D2;
const u32 uAIMING_MODE_SCOPED = 3;
const u32 uCAMERA_MODE_NO_SPREAD = 1;
const u32 uCAMERA_MODE_SCOPE = 2;
const u32 uWEAPON_ANIMATION_FIRE = 9;
const u32 uWEAPON_ANIMATION_LAST_ROUND = 11;

const u32 uKEY_AI_DIFFICULTY_FACTOR = 0x95651C1B;
const f32 fHIT_NOISE_RADIUS = 10.0f;
const u32 uKEY_AI_ON_PLAYER_DAMAGE = 0x71E27A9F;
const u32 uKEY_PLAYER_ON_AI_DAMAGE = 0x65B3B5D0;
const u32 uKEY_EXPLOSIVE_DAMAGE_TYPE = 0xE2AF55FB;
const u32 uSCOPED_DAMAGE_TYPE = 0x9C83BF41;
const u32 uBODY_IMPACT_EFFECT = 0x002E39A2;
const u32 uDEFAULT_IMPACT_EFFECT = 0x062FAB07;
const f32 fENVIRONMENT_DAMAGE = 100.0f;
// Added along the bullet's direction wherever a trace starts again at a surface, so that the next
// ray does not begin on the surface it has just met.
const f32 fSURFACE_NUDGE = 0.01f;
// Stands for no limit. As a step it is cut to the path that is left; as a bullet camera's default
// distance it lies beyond what a shot can travel, so a victim without a camera blueprint brings no
// limit of its own.
const f32 fUNLIMITED_STEP = 1e30f;
// The cosine of 5 degrees: the AI's aim replaces the muzzle's only when the two are closer than
// that.
const f32 fAI_AIM_COSINE = 0.996194f;
// The kinds of kill the HUD's kill record tells apart.
const u32 uKILL_KIND_ZONE = 1;
const u32 uKILL_KIND_SPHERE_A = 2;
const u32 uKILL_KIND_CARRIED_EXPLOSIVE = 3;
// The debug drawing of a shot's path.
const u32 uBULLET_PATH_LINES = 2048;
const f32 fBULLET_PATH_FADE = 0.5f;
const f32 fBULLET_PATH_SPHERE_RADIUS = 0.1f;
// cos 10 degrees, compared in the horizontal plane.
const f32 fIGNORED_AIM_COSINE = 0.984807f;
// An exit entry is added only while the hit's index is below this, so the highest index an exit
// can take is 19.
const u32 uLAST_EXIT_ENTRY = 19;
const u32 uSTAT_SCOPED_SHOTS = 3;
// The zones of the hit record that kill outright, and the two critical spheres' markers.
const u32 uZONE_CRITICAL_A = 10;
const u32 uZONE_CRITICAL_B = 9;
const u32 uMARKER_SPHERE_A = 0x888689A5;
const u32 uMARKER_SPHERE_B = 0x888689A4;
const u32 uWEAK_POINT_DAMAGE_TYPE = 0x3B20F7B1;
const u32 uWEAK_POINT_SCOPED_DAMAGE_TYPE = 0x6B9A27BA;
const u32 uFUEL_CAP_PART = 0x5841BB6B;
const u32 uBULLETCAM_BLUEPRINT_TYPE = 0x4B4DE38D;
const u32 uKEY_BULLETCAM_MIN_DISTANCE = 0x6512250D;
const u32 uKEY_BULLETCAM_SYNCHRONISE = 0xB93A8DA4;
const u32 uSTAT_SCOPED_MOVING_KILLS = 24;
const u32 uSTAT_TAG_ASSIST_KILLS = 25;
const u32 uSTAT_OWN_TAG_KILLS = 33;

// With these defaults a body 0.25 deep costs 20 + 0.25 * 100 = 45 of the bullet's energy.
const f32 fDEFAULT_ENTRY_COST = 20.0f;
const f32 fDEFAULT_COST_PER_DEPTH = 100.0f;
const f32 fDEFAULT_RICOCHET_COST_FACTOR = 1.0f;
// Both ricochet angles are in radians from a head-on hit, so 0 is square to the surface and larger
// values graze it. The defaults are about 29 and 57 degrees.
const f32 fDEFAULT_LOWER_RICOCHET_ANGLE = 0.5f;
const f32 fDEFAULT_UPPER_RICOCHET_ANGLE = 1.0f;
const f32 fDEFAULT_SCATTER = 0.3f;

// A missing blueprint gives the default, so callers need not test the pointer they were handed.
f32 BlueprintFloat(const Kelto_Blueprint* pxBlueprint, u32 uKey, f32 fDefault)
{
    return pxBlueprint ? pxBlueprint->GetBlueprintValueFloat(uKey, fDefault) : fDefault;
}
} // namespace

// One bullet's trace.
struct Talmor_InventoryWeapon_RangedWeapon::ShotState
{
    // Stays where the bullet left, while xPosition moves with each step and hit. JudgeEntityHit
    // needs it to rebuild the line to the first hit, because path entry 0 holds the muzzle flash
    // and not this point.
    Kelto_Vector_3 xStart = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    Kelto_Vector_3 xPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    Kelto_Vector_3 xDirection = Kelto_Vector_3(0.0f, 0.0f, 1.0f);
    // Only a player's bullet hands this to StepBullet. A hit that costs energy lowers it in the
    // same proportion as the energy, down to the minimum velocity.
    f32 fSpeed = 0.0f;
    // Starts at the full penetration power and falls by fCost at each hit. It scales the damage of
    // later hits, and the trace ends once it is zero or less.
    f32 fEnergy = 0.0f;
    // The length of the path so far, including the thickness of what was passed through. It is
    // measured against the maximum path, the critical range and the bullet camera's distance.
    f32 fTravelled = 0.0f;
    Kelto_LOS_Result xResult;
    // The far side found behind the present hit. It is filled by the search for an exit or, for a
    // surface without depth, copied from the entry.
    Kelto_LOS_Result xExit;

    // These six describe the surface being hit and are set anew by each call of HandleHit.
    f32 fEntryCost = fDEFAULT_ENTRY_COST;
    f32 fCostPerDepth = fDEFAULT_COST_PER_DEPTH;
    f32 fRicochetCostFactor = fDEFAULT_RICOCHET_COST_FACTOR;
    f32 fLowerAngle = fDEFAULT_LOWER_RICOCHET_ANGLE;
    f32 fUpperAngle = fDEFAULT_UPPER_RICOCHET_ANGLE;
    f32 fScatter = fDEFAULT_SCATTER;

    bool bPlayerShooter = false;
    bool bScoped = false;
    bool bExplosive = false;
    // True until the first hit of a player's slot-0 bullet. Only that hit can ricochet by its
    // angle.
    bool bFirstSurfaceTest = false;
    bool bEntityHit = false;
    // 999 is the GUID that stands for nobody. For a turret this becomes the occupier, not the
    // turret.
    u32 uShooterGuid = 999;
    // Stays 0 for a shooter that is not a player; only players' shots draw a number.
    u32 uShotId = 0;
    u32 uMuzzleMarker = 0;
    const Talmor_AmmoType* pxAmmo = nullptr;
    u32 uDamageType = 0;
    f32 fDamageModifier = 1.0f;
    f32 fImpulse = 0.0f;
    f32 fAIOnPlayerFactor = 1.0f;
    f32 fPlayerOnAIFactor = 1.0f;
    // The shooter's owner actor and its team.
    bool bShooterActor = false;
    u32 uShooterTeam = 0;
    bool bHoldingBreath = false;
    // The shooter is the local player's actor, whose HUD keeps a record of its kills.
    bool bLocalShooter = false;

    // What the shot has killed so far.
    u32 uKills = 0;
    // The actors among uKills. It also tells when the first one falls, which is then kept in
    // uFirstKilledActor.
    u32 uActorKills = 0;
    u32 uTargetKills = 0;
    u32 uFirstKilledActor = 999;
    // Set by the kill of an actor and also by setting off a carried explosive, even though that
    // hit's own damage is 0.
    bool bStreakKill = false;

    // The bullet camera: the chosen camera blueprint (0 none), the distance a victim must be beyond,
    // the kills after the choice and whether the camera plays on every machine.
    u32 uCameraChoice = 0;
    // Falls to the chosen camera's distance when a camera is chosen, so that later victims of the
    // same bullet are held to no stricter limit than the first.
    f32 fCameraLimit = 1e30f;
    // JudgeEntityHit counts a kill before ChooseBulletCamCandidate picks a camera, so the kill
    // that wins the camera is not in this number.
    u32 uKillsAfterChoice = 0;
    bool bSynchronised = false;

    // The present hit.
    bool bRicochet = false;
    bool bPenetrated = false;
    // The energy this hit takes. Setting it to the full penetration power stops the bullet,
    // because the energy never rises above that power.
    f32 fCost = 0.0f;
    // Sent along with the damage so that it can be timed to the bullet's arrival. It is 0 for
    // instant hits and for shooters that are not players.
    f32 fFlightTime = 0.0f;
    // Where and in what direction the trace goes on after the hit. When the bullet stops, this
    // stays the point of impact.
    Kelto_Vector_3 xExitPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    Kelto_Vector_3 xExitNormal = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    Kelto_Vector_3 xExitDirection = Kelto_Vector_3(0.0f, 0.0f, 1.0f);
};

// What an entity hit came to, for its damage request.
struct Talmor_InventoryWeapon_RangedWeapon::HitOutcome
{
    // Starts as the shot's type; a weak point replaces it with a type of its own.
    u32 uDamageType = 0;
    bool bKill = false;
    bool bCarriedExplosive = false;
    bool bZoneKill = false;
    bool bSphereA = false;
    bool bSphereB = false;
    bool bFuelCap = false;
    // Keeps HandleHit from registering the hit's sound with the AI.
    bool bNoAlert = false;
    bool bBulletCam = false;
    // The camera the hit asks for instead of the victim's own (0 none).
    u32 uCameraOverride = 0;
};

// ---------------------------------------------------------------------------
// Spread

f32 Talmor_InventoryWeapon_RangedWeapon::GetStanceSpreadFactor() const
{
    // A weapon without a group has no stance scales to look up, so its spread is left as it is.
    if (!GetGroup())
        return 1.0f;
    // Every frame of every gun: the narrow lookup, not the whole owner view.
    const Talmor_RangedWeapon_OwnerStance xOwner = Talmor_RangedWeapon_ShotWorld::Get().GetOwnerStance(GetOwnerGuid());
    // The scales multiply: a stance scale of 0.8 with a walk scale of 1.5 gives 1.2, and the
    // scope's scale comes on top of that.
    f32 fFactor = GetStanceSpreadScale(xOwner.uStance);
    // State 0 leaves the stance's factor alone, 1 is walking, and the states above 1 share the run
    // scale.
    if (xOwner.uMovementState == 1)
        fFactor *= m_fWalkSpreadScale;
    else if (xOwner.uMovementState > 1)
        fFactor *= m_fRunSpreadScale;
    if (xOwner.bPlayerControlled && xOwner.bHasCamera && xOwner.uCameraMode == uCAMERA_MODE_SCOPE)
        fFactor *= m_fScopeModeSpreadScale;
    return fFactor;
}

// The spread the weapon settles at for its owner's present stance and movement, held between the
// weapon's minimum and maximum. UpdateSpread moves m_fSpread towards it from either side.
f32 Talmor_InventoryWeapon_RangedWeapon::GetSpreadBase() const
{
    const f32 fBase = m_fSpreadBase * GetStanceSpreadFactor();
    return fBase < m_fSpreadMin ? m_fSpreadMin : (fBase > m_fSpreadMax ? m_fSpreadMax : fBase);
}

// Moves m_fSpread towards the base over time. Shots push it above the base and it falls back after
// a delay; a worse stance raises the base and the spread grows up to it. Both moves stop at the
// base, so they cannot overshoot.
void Talmor_InventoryWeapon_RangedWeapon::UpdateSpread(f32 fFrameTime)
{
    const f32 fBase = GetSpreadBase();
    // The delay holds back only the recovery. The frame in which it runs out still does no
    // recovering, which begins with the next one.
    if (m_fSpreadRecoverDelay > 0.0f)
        m_fSpreadRecoverDelay -= fFrameTime;
    else if (m_fSpread > fBase)
        m_fSpread = Kelto_Maths::Max(fBase, m_fSpread - fFrameTime * m_fSpreadRecoverRate);
    // Growth does not wait for the delay. With a spread of 0.02, a base of 0.05, a rate of 0.5 and
    // a frame of 0.02 the spread becomes 0.03.
    if (m_fSpread < fBase)
        m_fSpread = Kelto_Maths::Min(fBase, m_fSpread + fFrameTime * m_fSpreadGrowRate);
    m_fSpread = m_fSpread < m_fSpreadMin ? m_fSpreadMin : (m_fSpread > m_fSpreadMax ? m_fSpreadMax : m_fSpread);
}

// Fills axPoints with uCount points in the unit disc, no two closer than the separation in force
// when the later one was accepted. Random points are drawn and those too near an earlier one are
// thrown away. The caller's array must hold uCount entries, and ApplySpread later scales the
// points by the spread.
u32 Talmor_InventoryWeapon_RangedWeapon::MakePelletPattern(Kelto_Vector_2* axPoints, u32 uCount)
{
    Kelto_RandomGenerator& rxRandom = Talmor_RangedWeapon_ShotWorld::GetEffectsRandom();
    f32 fSeparation = fPELLET_FIRST_SEPARATION;
    u32 uRejections = 0;
    for (u32 uAccepted = 0; uAccepted < uCount;)
    {
        // After too many rejections in a row of tries the demanded separation shrinks. Without
        // this a count that cannot fit into the disc at the first separation would keep the loop
        // running for ever. Points already accepted stay.
        if (uRejections > uPELLET_TRIES)
        {
            fSeparation -= fPELLET_SHRINK_STEP;
            uRejections = 0;
        }
        Kelto_Vector_2 xPoint;
        xPoint.SetRandomInUnitDisc(rxRandom);
        bool bTooClose = false;
        // The first point has nothing to be compared with and is taken at once. Squared distances
        // are compared, which saves the root.
        for (u32 u = 0; u < uAccepted && !bTooClose; ++u)
        {
            const Kelto_Vector_2 d = xPoint - axPoints[u];
            bTooClose = d.Dot(d) < fSeparation * fSeparation;
        }
        // Only an accepted point advances the count, so a rejected one is simply drawn again for
        // the same slot.
        if (bTooClose)
            ++uRejections;
        else
            axPoints[uAccepted++] = xPoint;
    }
    return uCount;
}

// Tilts a direction by a point of the unit disc: the point is laid into the plane across the
// direction and scaled by the spread angle. xDirection must have length 1, or the tilt would not
// match the angle. A spread of 0 gives the direction back unchanged.
Kelto_Vector_3 Talmor_InventoryWeapon_RangedWeapon::ApplySpread(const Kelto_Vector_3& xDirection,
                                                                const Kelto_Vector_2& xPoint, f32 fSpread)
{
    Kelto_Matrix_3x3 xFrame;
    Kelto_Matrix_3x3::FromDirection(xFrame, xDirection);
    const Kelto_Vector_3 u = xFrame.GetColumn0();
    const Kelto_Vector_3 v = xFrame.GetColumn1();
    // sin times cos is half the sine of the doubled angle. For a spread of 0.1 it is about 0.0993,
    // so a point on the disc's rim turns the direction by about 0.099 radians, and a point halfway
    // out by about half of that.
    Kelto_Vector_3 xResult = xDirection + (u * xPoint.x + v * xPoint.y) * (std::sin(fSpread) * std::cos(fSpread));
    xResult.Normalise();
    return xResult;
}

// ---------------------------------------------------------------------------
// Fire cycle

u32 Talmor_InventoryWeapon_RangedWeapon::GetMuzzleMarker() const
{
    const Talmor_RangedWeapon_OwnerView xOwner = Talmor_RangedWeapon_ShotWorld::Get().GetOwnerView(GetOwnerGuid());
    const Talmor_Inventory_System* pxSystem = GetParentSystem();
    const Talmor_Inventory_Owner* pxOwner = pxSystem ? pxSystem->GetOwner() : nullptr;
    // The turret's marker is used only when no client actor stands for the owner, so this test
    // comes before the ones that read a player's aim.
    if (!xOwner.bClientActor && pxOwner && pxOwner->IsInventoryOwnerTurret())
        return uTURRET_MUZZLE_MARKER;
    // Scoped shots of the local player are named by the camera marker, even when the weapon has a
    // muzzle marker of its own.
    if (xOwner.bLocalPlayer && xOwner.bHasInputHandler && xOwner.uAimingMode == uAIMING_MODE_SCOPED)
        return uCAMERA_MUZZLE_MARKER;
    return m_uMuzzleMarker != 0 ? m_uMuzzleMarker : uDEFAULT_MUZZLE_MARKER;
}

// Whether a marker is one that this weapon can put into a damage request. Beyond the present
// marker it accepts the camera's, which GetMuzzleMarker returns only on the machine of the scoped
// player himself, and the turret's when the owner is a turret.
bool Talmor_InventoryWeapon_RangedWeapon::MayNameMuzzleMarker(u32 uMarker) const
{
    const Talmor_Inventory_System* pxSystem = GetParentSystem();
    const Talmor_Inventory_Owner* pxOwner = pxSystem ? pxSystem->GetOwner() : nullptr;
    return uMarker == GetMuzzleMarker() ||
           uMarker == uCAMERA_MUZZLE_MARKER || (uMarker == uTURRET_MUZZLE_MARKER && pxOwner && pxOwner->IsInventoryOwnerTurret());
}

// Whether a damage type is one that this weapon's bullets can ask for: the ammunition's, the
// scoped type, or in slot 0 the two weak point types that JudgeEntityHit sets. A new type set
// there or in FireBullet has to be added here as well.
bool Talmor_InventoryWeapon_RangedWeapon::MayNameDamageType(u32 uDamageTypeHash) const
{
    const Talmor_AmmoType* pxAmmo = GetAmmoRecord();
    // Without an ammunition record the shot's type stays 0, as in ShotState.
    const u32 uRounds = pxAmmo ? pxAmmo->GetImpactDamageType() : 0u;
    return uDamageTypeHash == uRounds || uDamageTypeHash == uSCOPED_DAMAGE_TYPE ||
           (GetSlot() == 0 && (uDamageTypeHash == uWEAK_POINT_DAMAGE_TYPE || uDamageTypeHash == uWEAK_POINT_SCOPED_DAMAGE_TYPE));
}

// Fires for one frame of game time; the other overload takes the time from its caller.
void Talmor_InventoryWeapon_RangedWeapon::FireShots(u32 uUsageType) { FireShots(uUsageType, Kelto_Timers::GetGameFrameTime()); }

// Spends fFrameTime on waits and rounds and counts the shots that fall into it, then lets the
// master copy trace them. Other copies run the same timer and magazine but trace nothing. Time
// left on m_fFireTimer carries over to the next call, so the rate of fire does not depend on the
// length of a frame.
void Talmor_InventoryWeapon_RangedWeapon::FireShots(u32 uUsageType, f32 fFrameTime)
{
    Talmor_RangedWeapon_ShotWorld& rxWorld = Talmor_RangedWeapon_ShotWorld::Get();
    const Talmor_RangedWeapon_OwnerView xOwner = rxWorld.GetOwnerView(GetOwnerGuid());
    // A vehicle's or turret's gun has no actor: the owner's client copy stands for it.
    if (!xOwner.bClientActor && !xOwner.bClientObject)
    {
        KELTO_ASSERT(false, "No client actor found");
        return;
    }
    // The other usage types fire nothing and leave the timer as it stands.
    if (uUsageType != 2 && uUsageType != 3)
        return;
    // A burst begun before the level ended fires no round after it: the end has told the result.
    if (IsMasterCopy() && Talmor_Multiplayer_Game::IsMatchEnding())
    {
        RequestEndUsage(false, 0);
        return;
    }
    UpdateFireEffects(uUsageType);

    // The loop turns between waiting and firing. An automatic weapon with 50 rounds a second and a
    // frame of 0.05 s fires at once, waits 0.02, fires, waits 0.02 and fires a third time; 0.01 s
    // of the frame is left, so the last wait keeps 0.01 for the next frame.
    f32 fRemaining = fFrameTime;
    u32 uShots = 0;
    while (fRemaining > 0.0f)
    {
        if (m_fFireTimer > 0.0f)
        {
            // A wait longer than the rest of the frame uses that rest up and keeps the difference
            // for the next call.
            if (m_fFireTimer > fRemaining)
            {
                m_fFireTimer -= fRemaining;
                fRemaining = 0.0f;
            }
            else
            {
                // A wait too short to lower the frame's time (an absurd rate of fire) takes the rest
                // of the frame, or the loop would never end.
                const f32 fLeft = fRemaining - m_fFireTimer;
                fRemaining = fLeft < fRemaining ? fLeft : 0.0f;
                m_fFireTimer = 0.0f;
            }
            continue;
        }
        if (m_uRoundsInClip != 0)
        {
            // When the animation sets the pace, an automatic weapon waits for the length of its
            // fire animation. Any other such weapon leaves the timer alone here and fires once in
            // this frame unless a burst is running.
            if (m_bRefireFromAnimation && IsAutomatic())
                m_fFireTimer = m_pxClientEffectsHandler
                                   ? m_pxClientEffectsHandler->GetWeaponAnimationLength(uWEAPON_ANIMATION_FIRE)
                                   : 0.0f;
            // A gun whose blueprint gives no rate of fire waits for nothing before its next shot:
            // 1 / 0 would be an endless wait that never lets its burst end.
            else if (!m_bRefireFromAnimation)
                m_fFireTimer = m_fRateOfFire > 0.0f ? 1.0f / m_fRateOfFire : 0.0f;
            // A gun fired from a turret does not use up its magazine, so it does not come to the
            // dry click this way. The rounds spent are counted all the same.
            if (!xOwner.bOnTurret)
                --m_uRoundsInClip;
            ++m_uRoundsSpent;
            // The last round's own animation shortens the wait that follows it. The timer may fall
            // below zero, which the loop reads as no wait.
            if (m_uRoundsInClip == 0 && m_pxClientEffectsHandler && !m_bRefireFromAnimation)
                m_fFireTimer -= m_pxClientEffectsHandler->GetWeaponAnimationLength(uWEAPON_ANIMATION_LAST_ROUND);
            ++uShots;
            // A burst's last shot ends the frame's firing too: a frame longer than the gap between
            // shots (a loaded server's) would otherwise go on firing an automatic weapon past it.
            bool bBurstDone = false;
            // A burst keeps a weapon that is not automatic firing while shots are left in it. The
            // count goes down here, before the test below that decides whether the frame goes on.
            if (m_uBurstShotsLeft > 0)
            {
                --m_uBurstShotsLeft;
                bBurstDone = m_uBurstShotsLeft == 0;
            }
            // A shot that leaves no time before the next (no rate, no animation) would fire the
            // whole magazine, or forever on a turret, within one frame: it ends the frame instead.
            if (bBurstDone || !(IsAutomatic() || m_uBurstShotsLeft > 0) || !(m_fFireTimer > 0.0f))
                fRemaining = 0.0f;
            continue;
        }
        // The magazine is empty. The click sets the timer too, so a trigger that stays held clicks
        // at its own pace and not once a frame.
        m_fFireTimer = GetClickCycleTime();
        if (IsClientSideCopy())
        {
            const Talmor_Inventory_System* pxSystem = GetParentSystem();
            const Talmor_Inventory_Owner* pxOwner = pxSystem ? pxSystem->GetOwner() : nullptr;
            // A turret's gun is heard as the player's own by the one who sits at it, so the
            // occupier is asked whether he is the local player. The sound itself still comes from
            // the owner.
            u32 uListener = GetOwnerGuid();
            if (pxOwner && pxOwner->IsInventoryOwnerTurret())
                uListener = pxOwner->GetInventoryTurretOccupierGuid();
            const bool bLocal = Talmor_RangedWeapon_ShotWorld::Get().GetOwnerView(uListener).bLocalPlayer;
            Talmor_RangedWeapon_ShotWorld::Get().PlayOwnerSound(bLocal ? m_uDryFireSoundLocal : m_uDryFireSound,
                                                                GetOwnerGuid(), uTURRET_MUZZLE_MARKER);
        }
        // Only the master copy ends the usage; the others click until that reaches them.
        if (IsMasterCopy())
            RequestEndUsage(false, 0);
        // A click ends this frame's firing, but rounds fired earlier in the same frame are still
        // traced below.
        fRemaining = 0.0f;
    }
    if (uShots == 0)
        return;

    m_bFiredThisFrame = true;
    // From here on only the master copy aims and traces. The other copies go straight to
    // OnShotsFired.
    if (IsMasterCopy())
    {
        // The shooter's brain's current threat; without one (999) every factor is 1.
        const Vesk_Project_Brain* pxBrain = Vesk_Project_Brain::FindByOwnerGUID(GetOwnerGuid());
        const u32 uBrainTarget = pxBrain ? pxBrain->GetCurrentThreatGUID() : 999;
        const bool bTargeted = uBrainTarget != 999;
        // These factors widen or narrow the spread only for shooters that are not players. A
        // spread of 0.04 with factors of 1.5, 0.5 and 1 becomes 0.03.
        const f32 fDistanceFactor = bTargeted ? GetTargetDistanceFactor(uBrainTarget, xOwner.xPosition) : 1.0f;
        const f32 fTargetFactor = bTargeted ? GetTargetCoverFactor(uBrainTarget) : 1.0f;
        const f32 fDifficultyFactor =
            BlueprintFloat(Talmor_Settings::GetAIDifficultyBlueprint(), uKEY_AI_DIFFICULTY_FACTOR, 1.0f);
        Kelto_Vector_3 xStart;
        Kelto_Vector_3 xDirection;
        f32 fDistance = 0.0f;
        u32 uTarget = 999;
        // The aim is taken once, so all the shots of a long frame leave along the same line and
        // differ only by their spread.
        ComputeAim(xStart, xDirection, fDistance, uTarget);
        const bool bPlayer = xOwner.bPlayerControlled;
        // An actor the AI ignores fires its first weapon true.
        const bool bIgnoredMainWeapon = xOwner.bIgnoredByAI && GetSlot() == 0;
        Kelto_Vector_2 axPoints[64];
        // The pattern array holds 64 points, so a higher pellet count is cut to that.
        const u32 uPellets = m_uPelletsPerShot < 64 ? m_uPelletsPerShot : 64;
        for (u32 uShot = 0; uShot < uShots; ++uShot)
        {
            // Each shot gets a new pattern, while the pellets of one shot share it and so keep
            // their distance from one another.
            MakePelletPattern(axPoints, uPellets);
            for (u32 uPellet = 0; uPellet < uPellets; ++uPellet)
            {
                f32 fSpread = m_fSpread;
                if (bPlayer)
                {
                    // The camera's mode is meaningful only when there is a camera, so a player
                    // without one keeps the normal spread.
                    if (xOwner.bHasCamera && (xOwner.uCameraMode == uCAMERA_MODE_NO_SPREAD || IsNoSpread()))
                        fSpread = 0.0f;
                }
                else if (bIgnoredMainWeapon)
                    fSpread = 0.0f;
                else
                    fSpread *= fDistanceFactor * fTargetFactor * fDifficultyFactor;
                FireBullet(ApplySpread(xDirection, axPoints[uPellet], fSpread));
            }
            // The spread grows after the shot's pellets have left, so the first shot still has the
            // spread from before it and a second shot in the same frame has the wider one.
            m_fSpread += m_fSpreadPerShot * (m_bStanceScalesSpreadPerShot ? GetStanceSpreadFactor() : 1.0f);
            if (m_fSpread > m_fSpreadMax)
                m_fSpread = m_fSpreadMax;
            // Each shot starts the delay again, so sustained fire does not recover between its
            // rounds when the delay is longer than their gap.
            m_fSpreadRecoverDelay = m_fSpreadRecoverDelayTime;
        }
    }
    // Runs on the master and on the other copies alike, but only in frames that fired a shot.
    OnShotsFired();
}

// Gives the point a ray meets and the distance to it. A ray that meets nothing gives the point at
// fMaxPath, so the caller has something to aim at either way. xForward must have length 1 for the
// distance to be right.
f32 Talmor_InventoryWeapon_RangedWeapon::CastCameraRay(f32 fMaxPath, const Kelto_Vector_3& xOrigin,
                                                       const Kelto_Vector_3& xForward, Kelto_Vector_3& rxPoint) const
{
    Kelto_LOS_Result xResult;
    xResult.Initialise(fMaxPath);
    Talmor_RangedWeapon_ShotWorld::Get().QueryWorldAndEntities(Kelto_LOS_InputData(xOrigin, xForward, GetOwnerGuid(), fMaxPath),
                                                               xResult);
    const f32 fDistance = Kelto_Maths::Min(xResult.m_fDistanceToIntersection, fMaxPath);
    rxPoint = xOrigin + xForward * fDistance;
    return fDistance;
}

// Aims the bullet from the muzzle at what the camera looks at, and then perhaps at an aim assist
// target. rxOrientation begins as the muzzle's own and is replaced as better aims are found, so
// each early return leaves the best one so far. The result is the distance to the point aimed at,
// or fMaxPath when there is none.
f32 Talmor_InventoryWeapon_RangedWeapon::AimFromCamera(f32 fMaxPath, Kelto_Vector_3& rxStart,
                                                       Kelto_Matrix_3x3& rxOrientation) const
{
    const Talmor_RangedWeapon_OwnerView xOwner = Talmor_RangedWeapon_ShotWorld::Get().GetOwnerView(GetOwnerGuid());
    // Two starting points are needed. FireBullet sends its bullets from the first, so the aim is
    // measured from there; the raw one serves the test for points behind the muzzle and the second
    // cast.
    GetBulletStart(rxStart, &rxOrientation, false);
    Kelto_Vector_3 xRawMuzzle;
    GetBulletStart(xRawMuzzle, nullptr, true);
    // Without a camera the muzzle's own orientation stands.
    if (!xOwner.bClientActor || !xOwner.bHasCamera)
        return fMaxPath;
    Kelto_Vector_3 xForward = xOwner.xCameraForward;
    xForward.Normalise();
    Kelto_Vector_3 xPoint;
    CastCameraRay(fMaxPath, xOwner.xCameraPosition, xForward, xPoint);
    // A ray that meets something behind the muzzle (the camera looks past a wall the gun is beyond) is
    // cast again from the muzzle.
    Kelto_Vector_3 xFromMuzzle = xPoint - xRawMuzzle;
    // Normalise gives the former length. A point exactly at the muzzle has no direction to compare
    // and is kept.
    if (xFromMuzzle.Normalise() > 0.0f && xFromMuzzle.Dot(xForward) < GetAimBehindThreshold())
        CastCameraRay(fMaxPath, xRawMuzzle, xForward, xPoint);
    // The line runs from the bullet's start to the point and not along the camera's view, so that
    // the bullet arrives at the point although the muzzle lies beside the camera.
    Kelto_Vector_3 xAim = xPoint - rxStart;
    const f32 fDistance = xAim.Magnitude();
    // No direction can be made from a point that coincides with the start, so the muzzle's
    // orientation is kept.
    if (fDistance <= 0.0f)
        return fMaxPath;
    Kelto_Matrix_3x3::FromDirection(rxOrientation, xAim);
    // Scoped aim goes exactly where the scope points, without aim assist.
    if (xOwner.uAimingMode == uAIMING_MODE_SCOPED)
        return fDistance;
    Talmor_RangedWeapon_ShotWorld& rxWorld = Talmor_RangedWeapon_ShotWorld::Get();
    u32 uTarget = 999;
    if (!rxWorld.FindAimAssistTarget(xOwner.xCameraPosition, xForward, GetAimAssistValue(), GetOwnerGuid(), uTarget))
        return fDistance;
    // A ray that passes by the target's head already aims where the player wants.
    Kelto_Vector_3 xHead;
    if (rxWorld.GetTargetHeadCentre(uTarget, xHead))
    {
        const Kelto_Vector_3 xToHead = xHead - xOwner.xCameraPosition;
        // Taking away the part along the ray leaves the distance from ray to head. With the ray
        // along z and the head at (0.3, 0, 10) from the camera, (0.3, 0, 0) remains: the ray
        // passes 0.3 beside its centre.
        const Kelto_Vector_3 xOffRay = xToHead - xForward * xToHead.Dot(xForward);
        if (xOffRay.Magnitude() <= GetHeadAimCheckRadius())
            return fDistance;
    }
    Kelto_Vector_3 xAimPoint;
    if (!rxWorld.GetTargetAimPoint(uTarget, xAimPoint))
        return fDistance;
    Kelto_Vector_3 xToTarget = xAimPoint - rxStart;
    const f32 fTargetDistance = xToTarget.Normalise();
    // The cone is a cosine: the target must lie closer to the camera's forward direction than its
    // edge, or the plain camera aim stays.
    if (fTargetDistance <= 0.0f || xForward.Dot(xToTarget) <= GetAimAssistCone())
        return fDistance;
    Kelto_Matrix_3x3::FromDirection(rxOrientation, xToTarget);
    return fTargetDistance;
}

// Finds the start and direction of a shot. The first source that applies wins: a player's camera,
// then an AI's brain, then the AI's aim direction where it nearly agrees with the muzzle, and
// otherwise the muzzle itself.
void Talmor_InventoryWeapon_RangedWeapon::ComputeAim(Kelto_Vector_3& rxStart, Kelto_Vector_3& rxDirection,
                                                     f32& rfDistance, u32& ruTargetGuid) const
{
    ruTargetGuid = 999;
    const Talmor_RangedWeapon_OwnerView xOwner = Talmor_RangedWeapon_ShotWorld::Get().GetOwnerView(GetOwnerGuid());
    Kelto_Matrix_3x3 xMuzzle;
    GetBulletStart(rxStart, &xMuzzle, true);
    // The third column of the muzzle's orientation is its forward direction.
    rxDirection = xMuzzle.GetColumn2();
    rxDirection.Normalise();
    rfDistance = GetMaxPathLength();
    if (xOwner.bPlayerControlled)
    {
        // Only this machine's own player aims through a camera; the dedicated server has none.
        KELTO_ASSERT(xOwner.bLocalPlayer, "non local player trying to use local camera for weapon");
        // This writes rxStart again, so a player's start is the one AimFromCamera measured from
        // and not the one read above.
        rfDistance = AimFromCamera(GetMaxPathLength(), rxStart, xMuzzle);
        rxDirection = xMuzzle.GetColumn2();
        return;
    }
    // An AI soldier's brain decides where its shot goes (hits, misses and near misses).
    if (Vesk_Project_Brain* pxBrain = Vesk_Project_Brain::FindByOwnerGUID(GetOwnerGuid()))
    {
        pxBrain->GetShotDirection(rxStart, rxDirection);
        return;
    }
    // The AI's own aim replaces the muzzle's when the two nearly agree.
    if (xOwner.bHasAimDirection)
    {
        Kelto_Vector_3 xAim = xOwner.xAimDirection;
        // An aim without length gives no direction, so the muzzle's is kept.
        if (xAim.Normalise() <= 0.0f)
            return;
        // An actor the AI ignores aims its first weapon by the heading alone, within 10 degrees.
        // (One with a brain took the brain's shot direction above.)
        if (xOwner.bIgnoredByAI && GetSlot() == 0)
        {
            // Dropping the height compares the headings alone. A muzzle 8 degrees off in heading
            // takes over the whole aim, its pitch included, however far the pitches differ. An aim
            // straight up or down has no heading and leaves the muzzle's direction.
            Kelto_Vector_3 xAimFlat(xAim.x, 0.0f, xAim.z);
            Kelto_Vector_3 xMuzzleFlat(rxDirection.x, 0.0f, rxDirection.z);
            if (xAimFlat.Normalise() > 0.0f && xMuzzleFlat.Normalise() > 0.0f &&
                xAimFlat.Dot(xMuzzleFlat) > fIGNORED_AIM_COSINE)
                rxDirection = xAim;
        }
        else if (xAim.Dot(rxDirection) > fAI_AIM_COSINE)
            rxDirection = xAim;
    }
}

// ---------------------------------------------------------------------------
// Tracing one bullet

const Talmor_BulletPathEntry* Talmor_InventoryWeapon_RangedWeapon::GetLastPath(u32& ruCount) const
{
    // The array belongs to the weapon and is written over by the next bullet. It does not exist
    // until the first traced bullet, when the pointer is null and the count says how much may be
    // read.
    ruCount = m_uPathCount;
    return m_axPath;
}

// Traces one pellet from the muzzle to its end and reports what it did. First the shot's state is
// gathered, then the loop moves the bullet step by step and hands each hit to HandleHit, and at
// the end come the score, the recoil, the trail and the near misses. xDirection already has the
// spread in it.
void Talmor_InventoryWeapon_RangedWeapon::FireBullet(const Kelto_Vector_3& xDirection)
{
    // Item type 5 launches a projectile instead. It leaves the last path untouched and skips the
    // scoring here.
    if (GetItemType() == 5)
    {
        LaunchProjectile(xDirection);
        return;
    }
    Talmor_RangedWeapon_ShotWorld& rxWorld = Talmor_RangedWeapon_ShotWorld::Get();
    // The path is allocated at the first bullet and used again afterwards, so each bullet must
    // clear the entries of the one before.
    if (!m_axPath)
        m_axPath = KELTO_NEW Talmor_BulletPathEntry[uMAX_PATH_ENTRIES];
    for (u32 u = 0; u < uMAX_PATH_ENTRIES; ++u)
        m_axPath[u].Clear();
    ShotState s;
    s.fEnergy = GetPenetrationPower();
    s.uMuzzleMarker = GetMuzzleMarker();
    GetBulletStart(s.xStart, nullptr, false);
    Kelto_Matrix_3x3 xMuzzle;
    Kelto_Vector_3 xFlash = s.xStart;
    // The path is to begin at the visible flash. Without a muzzle transform it begins at the
    // bullet's start.
    if (m_pxClientEffectsHandler && !m_pxClientEffectsHandler->GetMuzzleTransform(xFlash, xMuzzle))
        xFlash = s.xStart;
    m_axPath[0].m_xPosition = xFlash;
    m_axPath[0].SetKind(TALMOR_BULLETPATH_START);
    // From here on this is the index of the entry being written. Entry 0 is the start, which is
    // why the searches for earlier hits begin at 1.
    m_uPathCount = 1;
    s.xPosition = s.xStart;
    s.xDirection = xDirection;
    s.fTravelled = 0.0f;
    const f32 fMaxPath = GetMaxPathLength();
    s.xResult.Initialise(fMaxPath);
    s.fSpeed = m_fMuzzleSpeed;

    const Talmor_Inventory_System* pxSystem = GetParentSystem();
    const Talmor_Inventory_Owner* pxOwner = pxSystem ? pxSystem->GetOwner() : nullptr;
    s.bPlayerShooter = pxSystem && pxSystem->IsPlayerControlled();
    s.uShooterGuid = GetOwnerGuid();
    if (s.bPlayerShooter)
    {
        const Talmor_RangedWeapon_OwnerView xOwner = rxWorld.GetOwnerView(s.uShooterGuid);
        // Only the local player's aim can count as scoped, since the aiming mode is read from his
        // input handler.
        s.bScoped = xOwner.bLocalPlayer && xOwner.bHasInputHandler && xOwner.uAimingMode == uAIMING_MODE_SCOPED;
        s.bHoldingBreath = xOwner.bHoldingBreath;
        s.bLocalShooter = xOwner.bLocalPlayer;
        // While the shot is traced, moving bodies are met where the bullet will find them, bone by bone.
        rxWorld.BeginCurrentShot(s.xStart, m_fMuzzleSpeed, GetSlot() == 0 && s.bScoped);
    }
    if (pxOwner && pxOwner->IsInventoryOwnerTurret())
    {
        // A turret's shots are credited to whoever sits at it. GetOwnerGuid still names the
        // turret, and the radial damage carries it as the instigator beside the shooter.
        s.uShooterGuid = pxOwner->GetInventoryTurretOccupierGuid();
        rxWorld.SetCurrentShotOccupant(s.uShooterGuid);
    }

    s.pxAmmo = GetAmmoRecord();
    KELTO_ASSERT(s.pxAmmo, "weapon has no ammo type - won't work properly");
    // A weapon without ammunition still traces, with damage type 0 and a modifier of 1, but leaves
    // no trail and sends no near-miss notices.
    if (s.pxAmmo)
    {
        s.uDamageType = s.pxAmmo->GetImpactDamageType();
        s.fDamageModifier = s.pxAmmo->GetDamageModifier();
        s.fImpulse = s.pxAmmo->GetImpulseStrength();
    }
    // This has to come before the damage type's blueprint is read below, because whether the shot
    // explodes is taken from the final type.
    if (s.bScoped)
        s.uDamageType = uSCOPED_DAMAGE_TYPE;

    const Kelto_Blueprint* pxAIDifficulty = Talmor_Settings::GetAIDifficultyBlueprint();
    // Both are 1 without a difficulty blueprint, which leaves the damage as it is.
    s.fAIOnPlayerFactor = BlueprintFloat(pxAIDifficulty, uKEY_AI_ON_PLAYER_DAMAGE, 1.0f);
    s.fPlayerOnAIFactor = BlueprintFloat(pxAIDifficulty, uKEY_PLAYER_ON_AI_DAMAGE, 1.0f);
    const Kelto_Blueprint* pxDamageType =
        Kelto_Blueprint_System::GetBlueprint(Talmor_EntityDamage::uDAMAGETYPE_BLUEPRINT_TYPE, s.uDamageType);
    s.bExplosive = pxDamageType && pxDamageType->GetBlueprintValueBool(uKEY_EXPLOSIVE_DAMAGE_TYPE, false);
    s.bFirstSurfaceTest = s.bPlayerShooter && GetSlot() == 0;
    {
        // The view is read anew because the shooter may have become the turret's occupier. His
        // team decides in JudgeEntityHit whether a victim counts as a kill.
        const Talmor_RangedWeapon_OwnerView xShooter = rxWorld.GetOwnerView(s.uShooterGuid);
        s.bShooterActor = xShooter.bClientActor;
        s.uShooterTeam = xShooter.uTeam;
    }
    if (s.bPlayerShooter)
        s.uShotId = Talmor_Player::GetNextShotID();
    // Each bullet's messages form a group of their own, tagged by path entry, so that a bullet
    // camera following this bullet can let them out as it passes each entry.
    m_uMessageGroup = Talmor_MessageBuffer::NewGroup();
    // Opens the score that JudgeEntityHit adds hits to and that FinishShotScore closes below.
    // There is no return between the two.
    BeginShotScore(s.uShotId, s.bPlayerShooter);
    s.bSynchronised = Talmor_Settings::IsMultiplayer() && DoesMultiplayerBulletCamAlwaysSync();

    // One turn moves the bullet one step and writes one path entry, whether something was hit or
    // not. HandleHit may add a second entry for the exit.
    for (;;)
    {
        // A player's bullet goes in short steps, with its speed handed to StepBullet each time.
        // Other shooters' bullets cover the whole path in one step. With a step of 50 and 30 left
        // of the path, the step is 30.
        f32 fStep = s.bPlayerShooter ? GetShotLOSStep() : fUNLIMITED_STEP;
        fStep = Kelto_Maths::Min(fStep, fMaxPath - s.fTravelled);
        s.fTravelled += StepBullet(s.xPosition, s.xDirection, fStep, s.bPlayerShooter ? &s.fSpeed : nullptr,
                                   &s.xResult, true);
        m_axPath[m_uPathCount].m_xPosition = s.xPosition;
        const bool bHit = s.xResult.m_uEntityHit != 0 || s.xResult.m_bHitWorld;
        // An explosive round does its damage around the point it met and ends there. HandleHit is
        // not called, so no request for the victim itself is sent.
        if (bHit && s.bExplosive)
        {
            Talmor_EntityDamage_RequestRadial xRadial{};
            xRadial.m_uDamageTypeHash = s.uDamageType;
            xRadial.m_pxItemBlueprint = FindBlueprint();
            xRadial.m_uAttackerGuid = s.uShooterGuid;
            xRadial.m_uInstigatorGuid = GetOwnerGuid();
            xRadial.m_uSequenceId = s.uShotId;
            xRadial.m_fTime = Kelto_Timers::GetSyncedTime();
            xRadial.m_fDamage = m_afProjectileValues[0];
            xRadial.m_fRadiusFor100PercentDamage = m_afProjectileValues[1];
            xRadial.m_fRadiusFor0PercentDamage = m_afProjectileValues[2];
            xRadial.m_fImpulse = m_afProjectileValues[3];
            xRadial.m_uIgnoreGuid = 0;
            xRadial.m_xCentre = s.xPosition;
            rxWorld.SendRadialDamage(xRadial, GetOwnerGuid(), 0.0f, 0);

            Talmor_EntityDamage_ApplyToEnvironment xEnvironment{};
            xEnvironment.m_fDamage = fENVIRONMENT_DAMAGE;
            xEnvironment.m_xPosition = s.xPosition;
            xEnvironment.m_xDirection = s.xDirection;
            xEnvironment.m_xNormal = s.xResult.m_xNormal;
            xEnvironment.m_uHitEntityGuid = s.xResult.m_uMaterialHash;
            xEnvironment.m_uSurfaceId = s.xResult.m_uSurfaceFlags;
            xEnvironment.m_uCollisionEffectHash = s.pxAmmo ? s.pxAmmo->GetCollisionType() : 0;
            rxWorld.SendEnvironmentRecord(xEnvironment, s.uShooterGuid,
                                          m_fMuzzleSpeed != 0.0f ? s.fTravelled / m_fMuzzleSpeed : 0.0f, m_uPathCount);
            // Having no energy left is what ends the loop below.
            s.fEnergy = 0.0f;
        }
        else if (bHit)
        {
            HandleHit(s);
        }
        // HandleHit may have moved the index on to an exit entry already; this steps past
        // whichever was written last. After the loop the value is therefore the number of entries.
        ++m_uPathCount;
        // The trace ends when the path array is full, at the first hit of a shooter who is not a
        // player, when the energy is used up, or at the full path length. The length test is
        // written as not less than, so that a distance that is not a number ends the loop as well.
        if (m_uPathCount >= uMAX_PATH_ENTRIES || (!s.bPlayerShooter && bHit) || s.fEnergy <= 0.0f ||
            !(s.fTravelled < fMaxPath))
            break;
    }

    m_fLastBulletSpeed = s.fSpeed;
    // Closes what BeginCurrentShot opened for a player. It is called for other shooters too, and
    // must stay after the loop, whose hits depend on it.
    rxWorld.EndCurrentShot();
    if (GetShowBulletPath() == 1)
        DrawBulletPath(s.uShooterGuid);
    if (s.bScoped && s.bPlayerShooter)
        Talmor_PlayerStats::AddToStat(uSTAT_SCOPED_SHOTS, 1);
    Talmor_ShotScore_Outcome xOutcome;
    xOutcome.uKills = s.uKills;
    xOutcome.uTargetKills = s.uTargetKills;
    xOutcome.bPlayerControlled = s.bPlayerShooter;
    xOutcome.uShooterGuid = s.uShooterGuid;
    xOutcome.bScoped = s.bScoped;
    xOutcome.bHitEntity = s.bEntityHit;
    xOutcome.bStreakKill = s.bStreakKill;
    xOutcome.bHoldingBreath = s.bHoldingBreath;
    xOutcome.uBulletCamBlueprint = s.uCameraChoice;
    xOutcome.uKillsAfterChoice = s.uKillsAfterChoice;
    xOutcome.uFirstKilledActor = s.uFirstKilledActor;
    xOutcome.bSynchronised = s.bSynchronised;
    FinishShotScore(xOutcome);
    // The kick goes to the aim of the shooter's actor (a turret's occupier's).
    if (m_fRecoilKick >= 0.0f)
        rxWorld.AddRecoil(s.uShooterGuid, m_fRecoilKick);
    if (!s.pxAmmo)
        return;
    if (s.pxAmmo->GetTrailPfx() != 0)
    {
        Talmor_EntityDamage_Trail xTrail{};
        // The trail message has a fixed number of points, so a longer path is cut off at its far
        // end.
        const u32 uPoints = m_uPathCount < TALMOR_DAMAGE_MAX_TRAIL_POINTS ? m_uPathCount : TALMOR_DAMAGE_MAX_TRAIL_POINTS;
        xTrail.m_uNumPoints = uPoints;
        xTrail.m_uSplitIndex = Talmor_RangedWeapon_TrailPool::CopyPathPoints(m_axPath, uPoints, xTrail.m_axPoints);
        xTrail.m_xOrigin = xDirection;
        xTrail.m_uFirstOwnerGuid = s.uShooterGuid;
        xTrail.m_uSecondOwnerGuid = GetOwnerGuid();
        // Only trails of shooters who are not players are created on the spot.
        if (!s.bPlayerShooter)
            Talmor_RangedWeapon_TrailPool::CreateTrail(xDirection, xTrail.m_axPoints, uPoints, xTrail.m_uSplitIndex,
                                                       s.pxAmmo->GetTrailPfx(), s.pxAmmo->GetRicochetTrailPfx());
        // A synchronised bullet camera plays the bullet on every machine itself.
        if (s.uCameraChoice == 0 || !s.bSynchronised)
            rxWorld.SendTrail(xTrail, s.uShooterGuid);
    }
    Talmor_RangedWeapon_NearMissActor axActors[32];
    const u32 uActors = rxWorld.CollectNearMissActors(axActors, 32);
    // Both limits are tested because the array holds 32 actors whatever count comes back. The
    // weapon's owner is left out, as his own shot does not pass him by.
    for (u32 u = 0; u < uActors && u < 32; ++u)
        if (axActors[u].uGuid != GetOwnerGuid())
            SendNearMissNotice(axActors[u], m_axPath, m_uPathCount);
}

namespace
{
// The last path drawn; the next drawn shot replaces it.
std::unique_ptr<Kelto_DebugLineRender_Timed>& BulletPathDrawing()
{
    static std::unique_ptr<Kelto_DebugLineRender_Timed> s_pxDrawing;
    return s_pxDrawing;
}
} // namespace

// Null until a path has been drawn. The drawing is owned here, so the pointer is good only until
// the next DrawBulletPath or ReleaseBulletPathDrawing.
const Kelto_DebugLineRender* Talmor_InventoryWeapon_RangedWeapon::GetBulletPathDrawing()
{
    return BulletPathDrawing().get();
}

// Destroys the drawing at once instead of leaving it to the end of the program; a later
// DrawBulletPath makes a new one.
void Talmor_InventoryWeapon_RangedWeapon::ReleaseBulletPathDrawing() { BulletPathDrawing().reset(); }

// Draws the last bullet's path as spheres at its entries joined by lines, with the axes of the
// shooter's marker where he has one.
void Talmor_InventoryWeapon_RangedWeapon::DrawBulletPath(u32 uShooterGuid) const
{
    std::unique_ptr<Kelto_DebugLineRender_Timed>& rpxDrawing = BulletPathDrawing();
    rpxDrawing = std::make_unique<Kelto_DebugLineRender_Timed>(uBULLET_PATH_LINES, 0.0f, GetBulletPathLifetime(),
                                                               fBULLET_PATH_FADE);
    // The colours come from the effects' generator, so that drawing a path leaves the game's sequence alone.
    Kelto_RandomGenerator& rxRandom = Talmor_RangedWeapon_ShotWorld::GetEffectsRandom();
    for (u32 u = 0; u < m_uPathCount && u < uMAX_PATH_ENTRIES; ++u)
    {
        // The top byte is forced to 0xFF and the other three are random, so neighbouring pieces of
        // the path can be told apart.
        const u32 uColour = 0xFF000000u | (rxRandom.GetRawValue() & 0x00FFFFFFu);
        // The line back to the entry before takes this entry's colour. Entry 0 has none before it
        // and gets only its sphere.
        if (u > 0)
            rpxDrawing->AddLine(m_axPath[u - 1].m_xPosition, m_axPath[u].m_xPosition, uColour);
        rpxDrawing->AddSphere(m_axPath[u].m_xPosition, fBULLET_PATH_SPHERE_RADIUS, uColour, 8, 4);
    }
    Kelto_Vector_3 xMarker(0.0f, 0.0f, 0.0f);
    Kelto_Matrix_3x3 xOrientation;
    u32 uSkin = 0;
    if (Talmor_RangedWeapon_ShotWorld::Get().GetOwnerMarkerTransform(uShooterGuid, uTURRET_MUZZLE_MARKER, xMarker,
                                                                      xOrientation, uSkin))
        rpxDrawing->AddAxes(xMarker, xOrientation, 1.0f, 1.0f);
    rpxDrawing->Render();
}

// Works out one hit of the loop in FireBullet. It decides whether the bullet ricochets, goes
// through or stops, and at what cost; then sends the damage, scaled by the energy the bullet
// arrived with; and last moves the bullet to its exit and takes the cost. Only a player's bullet
// goes through the first part, since the others end at their first hit.
void Talmor_InventoryWeapon_RangedWeapon::HandleHit(ShotState& s)
{
    Talmor_RangedWeapon_ShotWorld& rxWorld = Talmor_RangedWeapon_ShotWorld::Get();
    // The reference stays on the entry of the hit even after m_uPathCount has moved on to an exit
    // entry.
    Talmor_BulletPathEntry& rxEntry = m_axPath[m_uPathCount];
    const Kelto_LOS_Result& r = s.xResult;
    // Reckoned with the muzzle speed for the whole way and not with the speed lost at earlier
    // hits: 400 units at a speed of 800 take 0.5 s.
    s.fFlightTime =
        s.bPlayerShooter && m_fMuzzleSpeed != 0.0f && !IsInstantHit() ? s.fTravelled / m_fMuzzleSpeed : 0.0f;
    // The hit begins as one that stops at the surface. Each case below changes only what differs
    // from that.
    s.xExitPosition = s.xPosition;
    s.xExitNormal = r.m_xNormal * -1.0f;
    s.xExitDirection = s.xDirection;
    s.bPenetrated = false;
    s.bRicochet = false;
    s.fCost = 0.0f;
    // Set back at each hit, so that a surface without values of its own gets the defaults and not
    // those of the surface before it.
    s.fEntryCost = fDEFAULT_ENTRY_COST;
    s.fCostPerDepth = fDEFAULT_COST_PER_DEPTH;
    s.fRicochetCostFactor = fDEFAULT_RICOCHET_COST_FACTOR;
    s.fLowerAngle = fDEFAULT_LOWER_RICOCHET_ANGLE;
    s.fUpperAngle = fDEFAULT_UPPER_RICOCHET_ANGLE;
    s.fScatter = fDEFAULT_SCATTER;
    const Kelto_MaterialResponse* pxStruck = GetStruckResponse(r);
    GetPenetrationParameters(pxStruck, &s.fEntryCost, &s.fCostPerDepth, &s.fRicochetCostFactor,
                             &s.fLowerAngle, &s.fUpperAngle, &s.fScatter);

    const bool bEntity = r.m_uEntityHit != 0;
    Talmor_RangedWeapon_VictimView xVictim;
    if (bEntity)
    {
        rxEntry.SetKind(TALMOR_BULLETPATH_ENTITY_HIT, r.m_iSectionIndex);
        rxEntry.m_uEntityGuid = r.m_uEntityHit;
        xVictim = rxWorld.GetVictimView(r.m_uEntityHit);
        // A client container of the GUID is the container victim; its camera is the camera component of
        // the hit part, else of the container.
        if (Talmor_ClientEntity_Container* pxContainer = Talmor_ClientEntity_Container::FindByGUID(r.m_uEntityHit))
        {
            xVictim.bContainer = true;
            const Kelto_Container_Blueprint* pxCamera =
                pxContainer->GetCameraComponent(r.m_iPartID < 0 ? uKELTO_CONTAINER_UNIQUE_ID_INVALID : (u32)r.m_iPartID);
            xVictim.uCameraHash = pxCamera ? pxCamera->GetBlueprintHash() : 0;
        }
    }
    else
    {
        rxEntry.SetKind(TALMOR_BULLETPATH_WORLD_HIT);
        // For a hit on the world the entry's GUID field holds the material's hash, so it must be
        // read together with the entry's kind.
        rxEntry.m_uEntityGuid = r.m_uMaterialHash;
    }
    const bool bHitRecord = bEntity && xVictim.bHitRecordThisFrame;
    s.xExit.Initialise(GetShotLOSStep());

    // Used below as the cost that surely stops the bullet, whatever energy it has left.
    const f32 fPower = GetPenetrationPower();
    // -1 for a head-on hit, near 0 for a grazing one, and above 0 when the struck face looks away
    // from the shooter.
    const f32 fCos = r.m_xNormal.Dot(s.xDirection);
    if (s.bPlayerShooter)
    {
        if (bHitRecord)
        {
            // Beyond the critical range a hit on a body part glances off. A negative range means
            // there is no limit.
            if (r.m_iPartID != -1 && m_fCriticalRange >= 0.0f && s.fTravelled > m_fCriticalRange)
                s.bRicochet = true;
            else
            {
                if (xVictim.bHasSurfaceData)
                    GetPenetrationParameters(
                        Kelto_MaterialResponse_System::GetMaterialResponse(xVictim.uRecordEntryMaterial, true),
                        &s.fEntryCost, &s.fCostPerDepth, &s.fRicochetCostFactor, &s.fLowerAngle, &s.fUpperAngle,
                        &s.fScatter);
                // The hit record already knows where the bullet leaves the body, so no search for
                // the far side is needed. At the default costs 0.25 of thickness costs 45: a
                // bullet with an energy of 100 goes on with 55, and one with 40 stops.
                const f32 fThickness = (xVictim.xRecordExitPoint - s.xPosition).Magnitude();
                s.fCost = fThickness * s.fCostPerDepth + s.fEntryCost;
                if (s.fCost < s.fEnergy)
                {
                    s.xExitPosition = xVictim.xRecordExitPoint + s.xDirection * fSURFACE_NUDGE;
                    s.bPenetrated = true;
                }
                else
                    s.fCost = fPower;
            }
        }
        else
        {
            // Below the lower angle the bullet does not ricochet, above the upper one it does, and
            // in between the chance rises evenly. At the default angles a hit at 0.75 has a chance
            // of 0.25 / 0.5, one half.
            if (s.bFirstSurfaceTest)
            {
                // Rounding can carry the cosine of a head-on hit just past 1, where acos gives no
                // number; the clamp prevents that.
                const f32 fAngle = std::acos(Kelto_Maths::ClampToRange(-fCos, -1.0f, 1.0f));
                if (AreRubberBullets())
                    s.bRicochet = true;
                else if (fCos < 0.0f && fAngle > s.fUpperAngle)
                    s.bRicochet = true;
                else if (fCos < 0.0f && fAngle > s.fLowerAngle)
                    s.bRicochet = Kelto_Random::GetFloat() < (fAngle - s.fLowerAngle) / (s.fUpperAngle - s.fLowerAngle);
            }
            if (!s.bRicochet)
            {
                // With the lowest flag bit set the surface is taken to have no depth: the bullet
                // pays only the entry cost, and the surface serves as its own exit with the normal
                // turned round.
                if ((r.m_uSurfaceFlags & 1u) != 0)
                {
                    s.xExitPosition = s.xPosition + s.xDirection * fSURFACE_NUDGE;
                    s.fCost = s.fEntryCost;
                    s.bPenetrated = true;
                    s.xExit = r;
                    s.xExit.m_xNormal = r.m_xNormal * -1.0f;
                }
                else if (s.fEntryCost * 0.5f > s.fEnergy)
                    s.fCost = fPower;
                else
                {
                    // The longest depth the bullet could pay for. The cost averages both sides'
                    // materials, so at the least it is half the entry cost plus half the depth
                    // cost. With an energy of 100 and the default costs that is (100 - 10) / 50 =
                    // 1.8. The test for values above zero keeps the division valid.
                    f32 fSearch = GetShotLOSStep();
                    if (s.fEntryCost > 0.0f && s.fCostPerDepth > 0.0f)
                        fSearch = Kelto_Maths::Min(fSearch, (s.fEnergy - s.fEntryCost * 0.5f) / (s.fCostPerDepth * 0.5f));
                    const u32 uOwner = GetOwnerGuid();
                    // The ray starts just inside the surface, or it could meet the entry again at
                    // distance 0 and take that for the exit.
                    Kelto_LOS_InputData xInput(s.xPosition + s.xDirection * fSURFACE_NUDGE, s.xDirection,
                                               uOwner == 999 ? 0u : uOwner, fSearch);
                    // From the inside the far wall shows its back, which a single-sided query
                    // would pass through.
                    xInput.m_bDoubleSidedPolys = 1;
                    s.xExit.Initialise(fSearch);
                    rxWorld.QueryWorldAndEntities(xInput, s.xExit);
                    const bool bExitHit = s.xExit.m_uEntityHit != 0 || s.xExit.m_bHitWorld;
                    const f32 fDistance = s.xExit.m_fDistanceToIntersection;
                    // The far side counts as an exit only if it belongs to the same entity (0 for
                    // the world on both sides) and faces along the bullet, or is a surface without
                    // depth.
                    if (bExitHit && s.xExit.m_uEntityHit == r.m_uEntityHit &&
                        ((s.xExit.m_uSurfaceFlags & 1u) != 0 || s.xExit.m_xNormal.Dot(s.xDirection) > 0.0f))
                    {
                        f32 fExitEntryCost = fDEFAULT_ENTRY_COST;
                        f32 fExitCostPerDepth = fDEFAULT_COST_PER_DEPTH;
                        GetPenetrationParameters(GetStruckResponse(s.xExit), &fExitEntryCost, &fExitCostPerDepth, nullptr,
                                                 nullptr, nullptr, nullptr);
                        // Half of each side's material. With costs of 20 and 100 at the entry, 40
                        // and 200 at the exit and a depth of 0.2 this is 30 + 150 * 0.2 = 60.
                        s.fCost = (s.fEntryCost + fExitEntryCost) * 0.5f +
                                  (s.fCostPerDepth + fExitCostPerDepth) * 0.5f * fDistance;
                        // When the bullet cannot pay, the cost stays at or above its energy, so it
                        // ends at the surface with no exit.
                        if (s.fCost < s.fEnergy)
                        {
                            s.xExitPosition = s.xPosition + s.xDirection * (fDistance + fSURFACE_NUDGE);
                            s.bPenetrated = true;
                        }
                    }
                    else if (bExitHit)
                    {
                        // Something else lies inside or behind before an exit is found. The bullet
                        // pays for the way there and stops just short of it, so the next step of
                        // the loop meets it as a hit of its own. This is not marked as penetrated,
                        // so no exit is recorded.
                        s.fCost = fDistance * s.fCostPerDepth + s.fEntryCost;
                        if (s.fCost < s.fEnergy)
                            s.xExitPosition = s.xPosition + s.xDirection * (fDistance - fSURFACE_NUDGE);
                    }
                    else
                        s.fCost = fPower;
                }
            }
        }
        if (s.bRicochet)
        {
            rxEntry.SetKind(TALMOR_BULLETPATH_RICOCHET);
            // The mirrored direction: twice the part along the normal is taken away. A bullet
            // flying (0.8, -0.6, 0) onto a floor with the normal (0, 1, 0) leaves along (0.8, 0.6,
            // 0).
            s.xExitDirection = s.xDirection - r.m_xNormal * (2.0f * s.xDirection.Dot(r.m_xNormal));
            s.xExitDirection.Normalise();
            // The squarer the hit, the more it costs: the bullet above pays 0.6 at a factor of 1,
            // and a grazing one almost nothing. A rubber bullet pays nothing and so is not
            // scattered either.
            s.fCost = AreRubberBullets() ? 0.0f : -fCos * s.fRicochetCostFactor;
            // Stepped back along the way it came, so that the next step starts in front of the
            // surface.
            s.xExitPosition = s.xPosition - s.xDirection * fSURFACE_NUDGE;
        }
        // Later surfaces on this bullet's way are judged by penetration alone, unless a hit
        // record's range test makes it glance off.
        s.bFirstSurfaceTest = false;
    }

    const u32 uCollision =
        s.pxAmmo ? (s.bRicochet ? s.pxAmmo->GetRicochetCollisionType() : s.pxAmmo->GetCollisionType()) : 0;
    const u32 uStruckLink = Talmor_GetMaterialResponseLink(pxStruck);
    const u32 uImpact = uStruckLink != 0                           ? uStruckLink
                        : r.m_iPartID == -1 && xVictim.bActor ? uBODY_IMPACT_EFFECT
                                                                   : uDEFAULT_IMPACT_EFFECT;
    if (bEntity)
    {
        s.bEntityHit = true;
        f32 fDamage = GetDamage() * s.fDamageModifier;
        // An actor takes no damage from a bullet that glances off, nor from a hit whose record has
        // no surface data.
        if (xVictim.bActor && (s.bRicochet || (bHitRecord && !xVictim.bHasSurfaceData)))
            fDamage = 0.0f;
        const Talmor_Inventory_System* pxSystem = GetParentSystem();
        const bool bAIShooter = pxSystem && pxSystem->IsAIControlled();
        // The difficulty scales only damage between players and the AI. Within either side the
        // factor is left out.
        if (xVictim.bPlayerControlled && bAIShooter)
            fDamage *= s.fAIOnPlayerFactor;
        else if (xVictim.bAIControlled && s.bPlayerShooter)
            fDamage *= s.fPlayerOnAIFactor;
        // A bullet that has spent part of its energy hurts less: with 55 of 100 left, 45 damage
        // becomes 24.75. The test avoids dividing by a power of 0.
        if (fPower != 0.0f)
            fDamage *= s.fEnergy / fPower;
        // A bullet crossing two zones of one body damages it once.
        for (u32 u = 1; u < m_uPathCount; ++u)
            if (m_axPath[u].GetType() == TALMOR_BULLETPATH_ENTITY_HIT && m_axPath[u].m_uEntityGuid == r.m_uEntityHit)
                fDamage = 0.0f;
        rxEntry.m_xNormal = r.m_xNormal;
        // This may change the damage, the cost and the exit, so it has to run before the request
        // is filled and before the bullet moves on. The camera's choice needs its verdict on the
        // kill and in turn sets the camera flag that goes into the request.
        HitOutcome xHit = JudgeEntityHit(s, xVictim, bHitRecord, fDamage);
        ChooseBulletCamCandidate(s, xVictim, bHitRecord, xHit);

        Talmor_EntityDamage_RequestVictim xRequest{};
        xRequest.m_uDamageTypeHash = xHit.uDamageType;
        xRequest.m_pxItemBlueprint = FindBlueprint();
        xRequest.m_fDamage = fDamage;
        xRequest.m_uAttackerGuid = s.uShooterGuid;
        xRequest.m_uInstigatorGuid = 999;
        xRequest.m_uSequenceId = s.uShotId;
        // The field carries the muzzle marker, of the kind that MayNameMuzzleMarker judges.
        xRequest.m_uWeaponHash = s.uMuzzleMarker;
        xRequest.m_fTime = Kelto_Timers::GetSyncedTime();
        xRequest.m_uVictimGuid = r.m_uEntityHit;
        xRequest.m_xPosition = s.xPosition;
        xRequest.m_xDirection = s.xDirection;
        xRequest.m_xNormal = r.m_xNormal;
        xRequest.m_fImpulse = s.fImpulse;
        xRequest.m_pxMaterialResponse = nullptr;
        xRequest.m_uCollisionEffectHash = uCollision;
        xRequest.m_iHitPart = r.m_iSectionIndex;
        xRequest.m_iSecondaryHitPart = r.m_iPartID;
        xRequest.m_iContainerPartId = -1;
        xRequest.m_abHitFlags[Talmor_EntityDamage_RequestVictim::uHIT_FLAG_BULLET_CAMERA] = xHit.bBulletCam;
        xRequest.m_abHitFlags[Talmor_EntityDamage_RequestVictim::uHIT_FLAG_SCOPED] = s.bScoped;
        xRequest.m_abHitFlags[Talmor_EntityDamage_RequestVictim::uHIT_FLAG_NO_ALERT] = xHit.bNoAlert;
        xRequest.m_abHitFlags[Talmor_EntityDamage_RequestVictim::uHIT_FLAG_ZONE_KILL] = xHit.bZoneKill;
        xRequest.m_abHitFlags[Talmor_EntityDamage_RequestVictim::uHIT_FLAG_SPHERE_B] = xHit.bSphereB;
        (void)uImpact;
        rxWorld.SendVictimDamage(xRequest, s.uShooterGuid, s.fFlightTime, m_uPathCount);

        // Read only now, because a carried explosive or a fuel cap has cancelled the penetration
        // in the meantime.
        if (s.bPenetrated)
        {
            Talmor_EntityDamage_ApplyToEntity xExit{};
            xExit.m_uDamageTypeHash = s.uDamageType;
            xExit.m_uVictimGuid = r.m_uEntityHit;
            xExit.m_uAttackerGuid = s.uShooterGuid;
            xExit.m_xPosition = s.xExitPosition;
            xExit.m_xDirection = s.xExitDirection;
            xExit.m_xNormal = s.xExitNormal;
            xExit.m_uCollisionEffectHash = s.pxAmmo ? s.pxAmmo->GetHitRecordHash() : 0;
            xExit.m_iHitPart = -1;
            xExit.m_iReactionPart = -1;
            xExit.m_iContainerPartId = -1;
            rxWorld.SendEntityRecord(xExit, s.uShooterGuid, r.m_uEntityHit);
            // The exit takes the next index, and the loop in FireBullet steps past it. With no
            // room left the exit is still sent above but is missing from the path.
            if (m_uPathCount < uLAST_EXIT_ENTRY)
            {
                Talmor_BulletPathEntry& rxExitEntry = m_axPath[++m_uPathCount];
                rxExitEntry.SetKind(TALMOR_BULLETPATH_ENTITY_EXIT, s.xExit.m_iSectionIndex);
                rxExitEntry.m_uEntityGuid = r.m_uEntityHit;
                rxExitEntry.m_xPosition = s.xExitPosition;
                rxExitEntry.m_xNormal = s.xExitNormal;
            }
        }
        if (!xHit.bNoAlert)
        {
            // The AI hears the hit: a sniper's ricochet for the slot-0 weapon, a plain ricochet otherwise.
            Vesk_Project_System::RegisterProjectSound(s.uShooterGuid, s.xPosition,
                                                      GetSlot() == 0 ? VESK_PROJECT_SOUND_SNIPER_RICOCHET
                                                                     : VESK_PROJECT_SOUND_RICOCHET,
                                                      fHIT_NOISE_RADIUS);
        }
    }
    else
    {
        Talmor_EntityDamage_ApplyToEnvironment xEnvironment{};
        xEnvironment.m_uDamageTypeHash = s.uDamageType;
        xEnvironment.m_uAttackerGuid = s.uShooterGuid;
        xEnvironment.m_fDamage = fENVIRONMENT_DAMAGE;
        xEnvironment.m_xPosition = s.xPosition;
        xEnvironment.m_xDirection = s.xDirection;
        // The normal goes into the path entry as well as into the message.
        xEnvironment.m_xNormal = rxEntry.m_xNormal = r.m_xNormal;
        xEnvironment.m_uHitEntityGuid = r.m_uMaterialHash;
        xEnvironment.m_uSurfaceId = r.m_uSurfaceFlags;
        xEnvironment.m_uCollisionEffectHash = uCollision;
        rxWorld.SendEnvironmentRecord(xEnvironment, s.uShooterGuid, s.fFlightTime, m_uPathCount);
        if (s.bPenetrated)
        {
            // The same message is filled again for the far side, so the entry must have been sent
            // before this. The direction is turned to look back along the shot.
            xEnvironment.m_xPosition = s.xExitPosition;
            xEnvironment.m_xDirection = s.xDirection * -1.0f;
            xEnvironment.m_xNormal = s.xExit.m_xNormal;
            xEnvironment.m_uHitEntityGuid = s.xExit.m_uMaterialHash;
            xEnvironment.m_uSurfaceId = s.xExit.m_uSurfaceFlags;
            xEnvironment.m_uCollisionEffectHash = s.pxAmmo ? s.pxAmmo->GetHitRecordHash() : 0;
            rxWorld.SendEnvironmentRecord(xEnvironment, s.uShooterGuid, s.fFlightTime, m_uPathCount);
            if (m_uPathCount < uLAST_EXIT_ENTRY)
            {
                Talmor_BulletPathEntry& rxExitEntry = m_axPath[++m_uPathCount];
                rxExitEntry.SetKind(TALMOR_BULLETPATH_WORLD_EXIT);
                rxExitEntry.m_uEntityGuid = s.xExit.m_uMaterialHash;
                rxExitEntry.m_xPosition = s.xExitPosition;
                rxExitEntry.m_xNormal = s.xExit.m_xNormal;
            }
        }
    }

    // The energy the hit took.
    s.fTravelled += (s.xExitPosition - s.xPosition).Magnitude();
    s.xPosition = s.xExitPosition;
    s.xDirection = s.xExitDirection;
    // A hit that costs nothing, such as a rubber bullet's bounce, leaves energy, speed and
    // direction as they are.
    if (s.fCost > 0.0f)
    {
        if (s.fScatter != 0.0f)
        {
            Kelto_Vector_3 xScatter;
            xScatter.SetRandomUnit();
            const Kelto_Vector_3& xAgainst = s.bRicochet ? r.m_xNormal : s.xDirection;
            // The scatter is turned to the side of the surface the bullet leaves on, or to the
            // bullet's forward side when it goes through, so that it cannot push the bullet back.
            if (xScatter.Dot(xAgainst) < 0.0f)
                xScatter = xScatter * -1.0f;
            if (xScatter.y < 0.0f)
                xScatter.y *= GetDeflectionUpDamp();
            // The old direction weighs as much as the energy before the hit and the scatter as
            // much as the cost. With an energy of 100, a cost of 50 and a scatter of 0.3 that is
            // 100 to 15, a turn of less than 9 degrees. The energy must therefore be lowered only
            // after this.
            s.xDirection = s.xDirection * s.fEnergy + xScatter * (s.fCost * s.fScatter);
        }
        s.xDirection.Normalise();
        // Speed falls in the same proportion as energy: 800 at an energy of 100 with a cost of 45
        // becomes 440.
        const f32 fSpeed = s.fEnergy > 0.0f ? s.fSpeed / s.fEnergy * (s.fEnergy - s.fCost) : 0.0f;
        // The minimum also catches a cost above the energy, for which the speed would come out
        // negative.
        s.fSpeed = Kelto_Maths::Max(GetMinBulletVelocity(), fSpeed);
        s.fEnergy -= s.fCost;
    }
}

// ---------------------------------------------------------------------------
// Kills and the score of an entity hit

Talmor_InventoryWeapon_RangedWeapon::HitOutcome Talmor_InventoryWeapon_RangedWeapon::JudgeEntityHit(
    ShotState& s, const Talmor_RangedWeapon_VictimView& xVictim, bool bHitRecord, f32& rfDamage)
{
    Talmor_RangedWeapon_ShotWorld& rxWorld = Talmor_RangedWeapon_ShotWorld::Get();
    // The entry of the present hit, which HandleHit has already given its kind and normal.
    Talmor_BulletPathEntry& rxEntry = m_axPath[m_uPathCount];
    const Kelto_LOS_Result& r = s.xResult;
    const u32 uVictim = r.m_uEntityHit;
    const f32 fPower = GetPenetrationPower();
    HitOutcome xOut;
    xOut.uDamageType = s.uDamageType;

    // An explosive the victim carries, struck by a scoped shot, goes off where the bullet met it.
    Talmor_RangedWeapon_CarriedExplosive xExplosive;
    // The cheap tests come first; FindCarriedExplosive is asked only for a scoped slot-0 hit with
    // a known part, and fills in what the steps below need.
    if (xVictim.bActor && GetSlot() == 0 && s.bScoped && s.bPlayerShooter && bHitRecord && xVictim.iRecordPartId != -1 &&
        rxWorld.FindCarriedExplosive(uVictim, xVictim.iRecordPartId, xExplosive) && !xVictim.bDead &&
        !xVictim.bIncapacitated)
    {
        // The explosion takes the place of the bullet's own damage: the bullet does none, spends
        // all its energy and stays where it struck.
        xOut.bCarriedExplosive = true;
        s.bStreakKill = true;
        rfDamage = 0.0f;
        s.fCost = fPower;
        s.bPenetrated = false;
        s.xExitPosition = s.xPosition;
        Kelto_Vector_3 xPoint = s.xPosition;
        // When the ray met another part than the one the record names, the point is moved to the
        // recorded depth along the bullet's last stretch. The first stretch begins at xStart,
        // since path entry 0 is the flash. A depth of 12 puts the point 12 units along that line,
        // and the path entry moves with it.
        if (r.m_iPartID != xVictim.iRecordPartId && m_uPathCount > 0)
        {
            const Kelto_Vector_3 xFrom = m_uPathCount == 1 ? s.xStart : m_axPath[m_uPathCount - 1].m_xPosition;
            Kelto_Vector_3 xTowards = rxEntry.m_xPosition - xFrom;
            xTowards.Normalise();
            xPoint = xFrom + xTowards * xVictim.fRecordPartDepth;
            rxEntry.m_xPosition = xPoint;
        }
        Talmor_EntityDamage_RequestRadial xRadial{};
        xRadial.m_uDamageTypeHash = xExplosive.uDamageTypeHash;
        xRadial.m_uAttackerGuid = s.uShooterGuid;
        xRadial.m_uInstigatorGuid = GetOwnerGuid();
        xRadial.m_uSequenceId = s.uShotId;
        xRadial.m_fTime = Kelto_Timers::GetSyncedTime();
        xRadial.m_fDamage = xExplosive.fDamage;
        xRadial.m_fRadiusFor100PercentDamage = xExplosive.fInnerRadius;
        xRadial.m_fRadiusFor0PercentDamage = xExplosive.fOuterRadius;
        xRadial.m_fImpulse = xExplosive.fImpulse;
        xRadial.m_uIgnoreGuid = 0;
        xRadial.m_xCentre = xPoint;
        rxWorld.SendRadialDamage(xRadial, s.uShooterGuid, s.fFlightTime, m_uPathCount);
        Talmor_EntityDamage_ApplyToEnvironment xEnvironment{};
        xEnvironment.m_uDamageTypeHash = xExplosive.uDamageTypeHash;
        xEnvironment.m_uAttackerGuid = s.uShooterGuid;
        xEnvironment.m_fDamage = fENVIRONMENT_DAMAGE;
        xEnvironment.m_xPosition = xPoint;
        xEnvironment.m_xDirection = s.xDirection;
        xEnvironment.m_xNormal = r.m_xNormal;
        rxWorld.SendEnvironmentRecord(xEnvironment, s.uShooterGuid, s.fFlightTime, m_uPathCount);
        // The item leaves the victim with the same delay as the explosion, so both take effect
        // together.
        rxWorld.SendRemoveItem(s.uShooterGuid, uVictim, xExplosive.uGroupHash, xExplosive.uItemHash, s.fFlightTime,
                               m_uPathCount);
        xOut.uCameraOverride = xExplosive.uCameraOverride;
    }

    // Critical zones: the head within the critical range, or the spheres about the two critical markers.
    if (s.bPlayerShooter && bHitRecord && !s.bRicochet)
    {
        // Within the critical range a hit through either zone kills outright. A negative range
        // lets it do so at any distance.
        xOut.bZoneKill = (m_fCriticalRange < 0.0f || s.fTravelled <= m_fCriticalRange) &&
                         (xVictim.HasZone(uZONE_CRITICAL_A) || xVictim.HasZone(uZONE_CRITICAL_B));
        if (!xOut.bZoneKill && (GetSlot() == 0 || GetSlot() == 1))
        {
            // The spheres are tested along the way through the body, from the entry to the
            // recorded exit.
            Kelto_Vector_3 xRay = xVictim.xRecordExitPoint - s.xPosition;
            xRay.Normalise();
            // A victim without the marker cannot be hit in that sphere.
            const auto HitsSphere = [&](u32 uMarker, f32 fRadius) {
                Kelto_Vector_3 xCentre;
                f32 fDistance = 0.0f;
                return rxWorld.GetVictimMarker(uVictim, uMarker, xCentre) &&
                       Kelto_Maths::RayIntersectsSphere(s.xPosition, xRay, xCentre, fRadius, &fDistance);
            };
            // The zones say which sphere is worth testing. The second is tried only when the first
            // was missed, so at most one of the two is set.
            if (xVictim.HasZone(3) || xVictim.HasZone(4))
                xOut.bSphereA = HitsSphere(uMARKER_SPHERE_A, m_fCriticalRadiusA);
            if (!xOut.bSphereA && (xVictim.HasZone(2) || xVictim.HasZone(1)))
                xOut.bSphereB = HitsSphere(uMARKER_SPHERE_B, m_fCriticalRadiusB);
        }
        // A critical hit puts the killing damage in place of the reduced one, so the zones'
        // multiplier is not applied to it.
        if (xOut.bZoneKill || xOut.bSphereA || xOut.bSphereB)
            rfDamage = fKILL_DAMAGE;
        else if (xVictim.uNumZones > 0)
            // A record naming no zone (a vehicle's bones are no actor's zones) has nothing to multiply by: the
            // multiplier of no zones is 0, which would take the whole hit away.
            rfDamage *= ComputeZoneDamageMultiplier(xVictim.auZoneClasses, xVictim.uNumZones, xOut.uDamageType);
    }

    // A weak point gives way at once; a vehicle's fuel cap sets it alight.
    if (xVictim.bPhysicalObject && GetSlot() == 0 && s.bPlayerShooter && r.m_iPartID != -1)
    {
        // The damage type changes together with the damage, because the multiplier below is looked
        // up by type.
        if (rxWorld.IsWeakPoint(uVictim, r.m_iPartID))
        {
            s.fCost = fPower;
            rfDamage = fKILL_DAMAGE;
            xOut.uDamageType = s.bScoped ? uWEAK_POINT_SCOPED_DAMAGE_TYPE : uWEAK_POINT_DAMAGE_TYPE;
        }
        // A fuel cap counts as a kill of the vehicle without regard to its health, and the bullet
        // ends there.
        if (static_cast<u32>(r.m_iPartID) == uFUEL_CAP_PART && rxWorld.IsIntactVehicle(uVictim))
        {
            xOut.bFuelCap = true;
            xOut.uCameraOverride = xVictim.uFuelCapCamera;
            s.fCost = fPower;
            s.bPenetrated = false;
            s.xExitPosition = s.xPosition;
        }
    }

    // Used only to foresee the kill; the request carries the damage without this multiplier. With
    // a damage of 40 and a multiplier of 2, a victim with a health of 70 counts as killed, while
    // 40 is what is sent.
    const f32 fFinal = rfDamage * rxWorld.GetDamageMultiplier(uVictim, xOut.uDamageType);
    // The dead, the shooter's own team, actors already incapacitated and whatever does not count
    // for the score are no kills. A shooter without an actor scores none either.
    xOut.bKill = xVictim.bPhysicalObject && s.bShooterActor && !xVictim.bDead &&
                 (xOut.bFuelCap || xVictim.fHealth <= fFinal) && xVictim.bCountsForScore &&
                 xVictim.uTeam != s.uShooterTeam && !(xVictim.bActor && xVictim.bIncapacitated);
    f32 fVictimScore = 0.0f;
    if (xOut.bKill)
    {
        ++s.uKills;
        // Only kills after a camera was chosen by an earlier hit; this hit's own choice is made
        // later.
        if (s.uCameraChoice != 0)
            ++s.uKillsAfterChoice;
        if (xVictim.bTarget)
            ++s.uTargetKills;
        // Only a kill with a slot-1 weapon that is silent for the AI is kept from it. A hit that
        // leaves the victim alive is heard.
        xOut.bNoAlert = GetSlot() == 1 && IsSilentForAI();
        fVictimScore = xOut.bFuelCap ? xVictim.fFuelCapScore : xVictim.fScore;
        if (xVictim.bActor)
        {
            s.bStreakKill = true;
            // The first actor is kept because the count still stands at 0, so this has to come
            // before the increment.
            if (s.uActorKills == 0)
                s.uFirstKilledActor = uVictim;
            ++s.uActorKills;
            rxEntry.m_uTypeAndFlags |= Talmor_BulletPathEntry::FLAG_KILLED;
        }
        if (s.bScoped && s.bPlayerShooter && xVictim.bActor && xVictim.uMovementState >= 2)
            Talmor_PlayerStats::AddToStat(uSTAT_SCOPED_MOVING_KILLS, 1);
        // A kill of a target the partner tagged is an assist of his; one of the player's own tags is not.
        if (s.bScoped && s.bPlayerShooter)
            if (const Talmor_Tag* pxTag = FindTag(uVictim))
                Talmor_PlayerStats::AddToStat(pxTag->IsTaggedByOther() ? uSTAT_TAG_ASSIST_KILLS : uSTAT_OWN_TAG_KILLS, 1);
    }
    if (s.bLocalShooter)
    {
        // Reset at each entity hit of the local player, so the record describes the last one. The
        // order matters: a zone kill goes before an explosive, and that before the sphere.
        Talmor_HUDShotScore& rxKillRecord = Talmor_Actor_HUDHandler::ResetPendingShotScore();
        rxKillRecord.uShotKind = xOut.bZoneKill           ? uKILL_KIND_ZONE
                                 : xOut.bCarriedExplosive ? uKILL_KIND_CARRIED_EXPLOSIVE
                                 : xOut.bSphereA          ? uKILL_KIND_SPHERE_A
                                                          : 0;
    }

    // Every entity hit is scored, killed or not. The direction and the distance are those of the
    // bullet's arrival, since HandleHit changes them only afterwards.
    Talmor_ShotScore_Hit xScore;
    xScore.bKilled = xOut.bKill;
    xScore.bCarriedExplosive = xOut.bCarriedExplosive;
    xScore.fVictimScore = fVictimScore;
    xScore.bHasVictimObject = xVictim.bPhysicalObject;
    xScore.xVictimVelocity = xVictim.xVelocity;
    xScore.xDirection = s.xDirection;
    xScore.fTravelled = s.fTravelled;
    xScore.bVictimActor = xVictim.bActor;
    // Without a hit record there are no zones to pass on, so the pointer is null and the count 0.
    xScore.puZoneClasses = bHitRecord ? xVictim.auZoneClasses : nullptr;
    xScore.uNumZones = bHitRecord ? xVictim.uNumZones : 0;
    ScoreShotHit(xScore);
    return xOut;
}

// ---------------------------------------------------------------------------
// The bullet camera's candidate victims

void Talmor_InventoryWeapon_RangedWeapon::ChooseBulletCamCandidate(ShotState& s,
                                                                  const Talmor_RangedWeapon_VictimView& xVictim,
                                                                  bool bHitRecord, HitOutcome& rxHit)
{
    Talmor_BulletPathEntry& rxEntry = m_axPath[m_uPathCount];
    const Kelto_LOS_Result& r = s.xResult;
    const u32 uVictim = r.m_uEntityHit;
    // A container victim's camera hash is its camera component's, taken where the victim was found.
    const u32 uCamera = xVictim.uCameraHash;
    const Kelto_Blueprint* pxCamera =
        uCamera != 0 ? Kelto_Blueprint_System::GetBlueprint(uBULLETCAM_BLUEPRINT_TYPE, uCamera) : nullptr;
    // The lower of the victim's own distance and that of the camera already chosen. If the first
    // victim's camera asked for 30, a second one asking for 50 is also held to 30; before a choice
    // the limit is the victim's own.
    const f32 fVictimLimit =
        Kelto_Maths::Min(s.fCameraLimit, BlueprintFloat(pxCamera, uKEY_BULLETCAM_MIN_DISTANCE, fUNLIMITED_STEP));
    // Only a scoped slot-0 shot of a player is filmed, and only beyond the limit; a victim exactly
    // at the limit is not. A hit in the second sphere is left out.
    if (!IsBulletCamEnabled() || rxHit.bSphereB || GetSlot() != 0 || !s.bPlayerShooter || !s.bScoped ||
        !(s.fTravelled > fVictimLimit))
        return;

    // Made for each hit that gets this far, whether it kills or not, so the path keeps what the
    // camera may need of each victim it passes.
    Talmor_BulletCamVictimRecord* pxRecord = KELTO_NEW Talmor_BulletCamVictimRecord;
    pxRecord->m_xPosition = xVictim.bPhysicalObject ? xVictim.xPosition : rxEntry.m_xPosition;
    pxRecord->m_iPartId = r.m_iPartID;
    // Materials and intersections exist only where the hit record was made this frame.
    if (bHitRecord)
    {
        pxRecord->m_uEntryMaterial = xVictim.uRecordEntryMaterial;
        pxRecord->m_uExitMaterial = xVictim.uRecordExitMaterial;
        pxRecord->m_iExitPartId = xVictim.iRecordExitPartId;
        pxRecord->AddIntersections(xVictim.pxIntersections);
    }
    if (s.pxAmmo)
    {
        pxRecord->m_uCollisionType = s.bRicochet ? s.pxAmmo->GetRicochetCollisionType() : s.pxAmmo->GetCollisionType();
        pxRecord->m_uHitRecordHash = s.pxAmmo->GetHitRecordHash();
    }
    // The entry receives the record's pointer here, and the focus is still written through it
    // further down.
    rxEntry.SetCameraRecord(pxRecord);
    if (Talmor_Settings::IsMultiplayer() && pxCamera && pxCamera->GetBlueprintValueBool(uKEY_BULLETCAM_SYNCHRONISE, false))
        s.bSynchronised = true;

    // Only a kill, a carried explosive or a fuel cap may choose the camera. Other hits keep their
    // record but do not become candidates.
    if (!(rxHit.bKill || rxHit.bCarriedExplosive || rxHit.bFuelCap) || !xVictim.bPhysicalObject || uCamera == 0)
        return;
    rxEntry.m_uTypeAndFlags |= Talmor_BulletPathEntry::FLAG_BULLETCAM_CANDIDATE;
    if (rxHit.bCarriedExplosive)
    {
        // The explosion is the better picture: the same victim's earlier entries stop being candidates.
        for (u32 u = 1; u < m_uPathCount; ++u)
            if (m_axPath[u].m_uEntityGuid == uVictim)
                m_axPath[u].m_uTypeAndFlags &= ~static_cast<u32>(Talmor_BulletPathEntry::FLAG_BULLETCAM_CANDIDATE);
        // An earlier choice is withdrawn so that the explosion can take it below, unless another
        // kill has followed that choice.
        if (s.uKillsAfterChoice == 0)
            s.uCameraChoice = 0;
    }
    // The camera films the victim where the bullet meets it, when it can stand there.
    const Kelto_Vector_3 xFocus = xVictim.xPredictedPosition;
    // A victim who has moved less than about 0.001 is known to fit where he stands, so the
    // placement test is needed only for the others.
    if ((xFocus - xVictim.xPosition).MagnitudeSquared() <= 1e-6f ||
        Talmor_RangedWeapon_ShotWorld::Get().CanPlaceCollisionProxy(uVictim, xFocus))
    {
        // The first victim chosen keeps the camera; later ones only become candidates. The hit's
        // own camera, of an explosive or a fuel cap, goes before the victim's.
        if (s.uCameraChoice == 0)
        {
            s.uCameraChoice = rxHit.uCameraOverride != 0 ? rxHit.uCameraOverride : uCamera;
            s.fCameraLimit = fVictimLimit;
            s.uKillsAfterChoice = 0;
        }
        // The record is moved to where the victim will be when the bullet arrives, in place of the
        // position written above.
        pxRecord->m_xPosition = xFocus;
        rxHit.bBulletCam = true;
    }
    // The partner sees the shot of a target he has just tagged.
    if (Talmor_Settings::IsCoopGame() && Talmor_Settings::GetGameType() == 3 && xVictim.bTagged)
        if (const Talmor_Tag* pxTag = FindTag(uVictim))
            if (pxTag->IsTaggedByOther() && pxTag->IsTagRecent())
                s.bSynchronised = true;
}
