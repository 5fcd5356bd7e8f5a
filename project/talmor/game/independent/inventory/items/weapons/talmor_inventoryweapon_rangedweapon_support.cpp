// The ranged weapon's operations around the fire cycle: controls, reloading and
// ammunition bookkeeping, its saved fields, the bullet start point, material
// penetration values, the AI accuracy factors and the launcher's projectile.
#include "project/talmor/game/independent/inventory/items/weapons/talmor_inventoryweapon_rangedweapon.h"
#include "project/talmor/game/independent/actor/talmor_actor_hudprompthandler.h"

#include "kelto/independent/core/kelto_materialresponse_system.h"
#include "kelto/independent/core/maths/kelto_los_records.h"
#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/maths/kelto_graph.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_quat.h"

#include <cstring>
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "project/talmor/game/independent/inventory/items/weapons/talmor_rangedweapon_clienteffectshandler.h"
#include "project/talmor/game/independent/inventory/items/weapons/talmor_rangedweapon_shotworld.h"
#include "project/talmor/game/independent/inventory/talmor_ammostore.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_group.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_owner.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_system.h"

namespace
{
// The version written to saved chunks. ReadFromChunkStream accepts 4 to 6, so a new field needs a
// higher number here and a version test around its read.
const u32 uCHUNK_VERSION = 6;
const u32 uOLDEST_CHUNK_VERSION = 4;
const u32 uMATERIAL_BLUEPRINT_TYPE = 0xAC705D67;
const u32 uKEY_ENTRY_COST = 0xD47D6827;
const u32 uKEY_COST_PER_DEPTH = 0x85137739;
const u32 uKEY_RICOCHET_COST_FACTOR = 0x0AA831F4;
const u32 uKEY_LOWER_RICOCHET_ANGLE = 0xB17780DF;
const u32 uKEY_UPPER_RICOCHET_ANGLE = 0x1B561D0D;
const u32 uKEY_SCATTER = 0xB7FB44E1;
const u32 uUSAGE_RELOAD = 1;
// A reload of its own waits this long in the state it starts from.
const f32 fAUTO_RELOAD_DELAY = 0.1f;
const u32 uEFFECT_LOCAL_SOUND_ON = 13;
const u32 uEFFECT_LOCAL_SOUND_OFF = 14;
// The movement states of an actor emerging from cover, who is no harder to hit.
const u32 uMOVEMENT_STATE_EMERGE_FIRST = 4;
const u32 uMOVEMENT_STATE_EMERGE_LAST = 6;
const f32 fDEGREES_TO_RADIANS = 3.14159265358979f / 180.0f;
const u32 uWEAPON_ANIMATION_LAST_ROUND = 11;
const u32 uITEM_TYPE_LAUNCHER = 5;

// Leaves the output as it was when the pointer is null or the blueprint lacks the key. Callers can
// therefore fill in defaults first and ask only for the values they want.
void ReadFloat(const Kelto_Blueprint& xBlueprint, u32 uKey, f32* pfOut, f32 fScale)
{
    if (pfOut && xBlueprint.FindParameter(uKey, true))
        *pfOut = xBlueprint.GetBlueprintValueFloat(uKey, 0.0f) * fScale;
}
} // namespace

// ---------------------------------------------------------------------------
// Saved state

bool Talmor_InventoryWeapon_RangedWeapon::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    // Reads in the order WriteToChunkStream writes: version, base class, burst length, ammunition
    // type, rounds. Older chunks simply end sooner, so each later field is read only from the
    // version that brought it in.
    u32 uVersion = 0;
    xStream >> uVersion;
    if (uVersion < uOLDEST_CHUNK_VERSION)
    {
        KELTO_ASSERTF(false, "This chunk version (%d) is no longer supported outside tools", static_cast<int>(uVersion));
        return false;
    }
    if (uVersion > uCHUNK_VERSION)
    {
        KELTO_ASSERTF(false, "Unknown chunk version (%d), max version recognised is %d", static_cast<int>(uVersion),
                      static_cast<int>(uCHUNK_VERSION));
        return false;
    }
    if (!Talmor_InventoryItem_Weapon::ReadFromChunkStream(xStream))
        return false;
    // The fields go into locals first. A version 4 chunk sets the ammunition type to 0 but keeps
    // the rounds the weapon already has; a version 5 chunk supplies the type and also keeps the
    // rounds.
    u32 uBurstLength = m_uBurstLength;
    u32 uAmmoType = 0;
    u32 uRounds = m_uRoundsInClip;
    xStream >> uBurstLength;
    if (uVersion >= 5)
        xStream >> uAmmoType;
    if (uVersion >= 6)
        xStream >> uRounds;
    m_uBurstLength = uBurstLength;
    m_uAmmoType = uAmmoType;
    m_uRoundsInClip = uRounds;
    return true;
}

void Talmor_InventoryWeapon_RangedWeapon::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    // The version must come first, because the reader decides from it what follows.
    xStream << uCHUNK_VERSION;
    Talmor_InventoryItem_Weapon::WriteToChunkStream(xStream);
    xStream << m_uBurstLength << m_uAmmoType << m_uRoundsInClip;
}

void Talmor_InventoryWeapon_RangedWeapon::ReadFromClientCreateStream(Kelto_Chunk_Stream& xStream)
{
    // This stream carries no version, so reader and writer must handle the same fields in the same
    // order. A change to one has to be made in the other as well.
    Talmor_InventoryItem_Weapon::ReadFromClientCreateStream(xStream);
    xStream >> m_uBurstLength >> m_uAmmoType >> m_uRoundsInClip;
}

void Talmor_InventoryWeapon_RangedWeapon::WriteToClientCreateStream(Kelto_Chunk_Stream& xStream) const
{
    Talmor_InventoryItem_Weapon::WriteToClientCreateStream(xStream);
    xStream << m_uBurstLength << m_uAmmoType << m_uRoundsInClip;
}

// ---------------------------------------------------------------------------
// Ammunition

u32 Talmor_InventoryWeapon_RangedWeapon::CollectQuantity(u32 uCount, bool bFillMagazine)
{
    // Adds rounds to the store and, if asked, puts the surplus in the magazine. Returns how many
    // found room, which may be fewer than uCount; without a store it is 0.
    Talmor_Inventory_System* pxSystem = GetParentSystem();
    Talmor_AmmoStore* pxStore = pxSystem ? pxSystem->GetAmmoStore() : nullptr;
    if (!pxStore)
        return 0;
    const Talmor_AmmoType* pxBefore = pxStore->GetOrCreateAmmoType(m_uAmmoType);
    const u32 uBefore = pxBefore ? pxBefore->GetQuantity() : 0;
    pxStore->AddAmmo(uCount, m_uAmmoType);
    const Talmor_AmmoType* pxAfter = pxStore->GetOrCreateAmmoType(m_uAmmoType);
    const u32 uAfter = pxAfter ? pxAfter->GetQuantity() : 0;
    // The number taken is measured as the difference in quantity, so whatever limit the store
    // applies is accounted for.
    u32 uFitted = uAfter > uBefore ? uAfter - uBefore : 0;
    if (bFillMagazine && uFitted < uCount)
    {
        // With 30 rounds offered, 20 taken by the store and 5 of 12 in the magazine, 15 are
        // wanted, the magazine is filled to 12 and the result is 20 + 7 = 27. The 64-bit sum can't
        // wrap for large counts.
        const u64 uWanted = static_cast<u64>(m_uRoundsInClip) + (uCount - uFitted);
        const u32 uNew = static_cast<u32>(uWanted < m_uClipSize ? uWanted : m_uClipSize);
        if (uNew > m_uRoundsInClip)
            uFitted += uNew - m_uRoundsInClip;
        // A magazine already holding more than the clip size keeps its rounds, because the larger
        // of the two counts is set.
        SetSyncAmmo(uNew > m_uRoundsInClip ? uNew : m_uRoundsInClip);
    }
    return uFitted;
}

// An ammunition type without an entry counts as collectable. When the store is full, the answer
// depends on room in the magazine, and then only if the caller counts it.
bool Talmor_InventoryWeapon_RangedWeapon::CanCollect(bool bCountMagazine) const
{
    const Talmor_AmmoType* pxEntry = GetAmmoEntry();
    if (!pxEntry || pxEntry->GetQuantity() < pxEntry->GetMaxQuantity())
        return true;
    return bCountMagazine && !IsFull();
}

// The threshold is a number of rounds: at 0 only an empty magazine qualifies, at 3 a magazine with
// 3 or fewer does.
bool Talmor_InventoryWeapon_RangedWeapon::NeedsAutoReload() const
{
    return IsAutoReload() && m_fAutoReloadRounds >= static_cast<f32>(m_uRoundsInClip);
}

// A full magazine refuses before anything else is asked. AI owners and infinite ammunition then
// skip the store's count; everyone else needs at least one round in it.
bool Talmor_InventoryWeapon_RangedWeapon::CanReload() const
{
    if (IsFull())
        return false;
    const Talmor_Inventory_System* pxSystem = GetParentSystem();
    // A player's infinite-ammunition cheat holds for every player of the match: on this server
    // the players are remote.
    if (pxSystem && (pxSystem->IsAIControlled() || pxSystem->HasInfiniteAmmo()))
        return true;
    const Talmor_AmmoType* pxEntry = GetAmmoEntry();
    return pxEntry && pxEntry->GetQuantity() >= 1;
}

// ---------------------------------------------------------------------------
// Controls

void Talmor_InventoryWeapon_RangedWeapon::HandleControls(const Controls& xControls)
{
    // Handles one update of the controls in a fixed order: fire permission, a running reload,
    // ending a blocked use, a new reload, then a new shot. A reload that starts returns at once,
    // so the same update can't also begin firing.
    m_bCanFire = xControls.bFireHeld && !xControls.bFiringBlocked;
    const bool bFirePressed = xControls.bFirePressed && !xControls.bFiringBlocked;
    const Talmor_RangedWeapon_OwnerView xOwner = Talmor_RangedWeapon_ShotWorld::Get().GetOwnerView(GetOwnerGuid());
    bool bBlocked = xControls.bOwnerBlocked;
    // A launcher fires only with its owner's camera in mode 2. This sets bBlocked but not
    // bOwnerBlocked, so the launcher may still be reloaded outside that mode.
    if (GetItemType() == static_cast<s32>(uITEM_TYPE_LAUNCHER) && !(xOwner.bHasCamera && xOwner.uCameraMode == 2))
        bBlocked = true;
    if (bBlocked)
        m_bCanFire = false;

    if (m_bReloadStarted)
    {
        // The flag is cleared once the usage is no longer the reload, for instance when it ended
        // by itself or another usage took over.
        if (GetCurrentUsageType() != 1)
            m_bReloadStarted = false;
        else if (m_bCanFire && m_bSingleRoundReload && m_uRoundsInClip != 0)
        {
            // Fire held with a round loaded cuts a round-by-round reload short.
            RequestEndUsage(false, 0);
            ClearLastUsageType();
        }
    }
    // Blocking ends every usage but the reload, type 1, which is allowed to run on.
    if (bBlocked && IsUsing(false) && GetCurrentUsageType() != 1)
    {
        OnUsageStateChange(GetCurrentUsageType(), 0);
        if (GetSlot() == 0 && xOwner.uStance == 1 && m_pxClientEffectsHandler && GetAttachmentPoint() != GetHandMarker())
            MoveAttachment(GetHandMarker());
    }
    // Nothing new begins in the update in which a state was entered. The fire permission and the
    // ending of a blocked use above have been dealt with by then.
    if (GetTimeInState() == 0.0f)
        return;

    bool bReloadAllowed = CanReload() && !xControls.bOwnerBlocked && !xOwner.bOnTurret;
    if (GetCurrentState() != IDLING)
    {
        const f32 fLastRound = m_pxClientEffectsHandler
                                   ? m_pxClientEffectsHandler->GetWeaponAnimationLength(uWEAPON_ANIMATION_LAST_ROUND)
                                   : 0.0f;
        // Outside the idle state a reload may only interrupt usage 3, and only while the fire
        // timer is below the length of the last-round animation. Without an effects handler that
        // length is 0, so a timer at or above 0 refuses the reload.
        bReloadAllowed = bReloadAllowed && IsUsing(false) && GetCurrentUsageType() == 3 && fLastRound > m_fFireTimer;
    }
    if (xControls.bReload && bReloadAllowed && m_bManualReloadAllowed && !IsFull())
    {
        BeginUsing(1, 0);
        m_bReloadStarted = true;
        return;
    }
    if (GetCurrentState() == IDLING && !bBlocked)
    {
        // A weapon that is not automatic needs a fresh press for each shot. An automatic one also
        // starts while fire is held, but then only with rounds loaded; a fresh press starts it
        // even when empty.
        if (!IsAutomatic())
        {
            if (bFirePressed)
                BeginUsing(3, 0);
        }
        else if (bFirePressed || (m_bCanFire && m_uRoundsInClip != 0))
            BeginUsing(2, 0);
    }
}

// ---------------------------------------------------------------------------
// Bullet start, materials, accuracy

void Talmor_InventoryWeapon_RangedWeapon::GetBulletStart(Kelto_Vector_3& rxPosition, Kelto_Matrix_3x3* pxOrientation,
                                                         bool bNoCameraBlend) const
{
    // Tries sources in order: the camera when the weapon has no muzzle marker, the marker on the
    // owner, the world's fallback muzzle, and last the owner's own position and forward direction.
    // So a position is written in each case.
    Talmor_RangedWeapon_ShotWorld& rxWorld = Talmor_RangedWeapon_ShotWorld::Get();
    const u32 uMarker = GetMuzzleMarker();
    Kelto_Matrix_3x3 xOrientation;
    u32 uSkinHash = 0;
    // Only the local player's owner has a camera; the dedicated server has none.
    const Talmor_RangedWeapon_OwnerView xCameraOwner = rxWorld.GetOwnerView(GetOwnerGuid());
    const bool bCamera = xCameraOwner.bLocalPlayer && xCameraOwner.bHasCamera;
    if (uMarker == 0 && bCamera)
    {
        rxPosition = xCameraOwner.xCameraPosition;
        xOrientation = xCameraOwner.xCameraOrientation;
    }
    else if (uMarker == 0 ||
             !rxWorld.GetOwnerMarkerTransform(GetOwnerGuid(), uMarker, rxPosition, xOrientation, uSkinHash))
    {
        // An owner without a model (a skinless vehicle) is reported where its model is missing;
        // a model without the marker is reported here.
        if (uMarker != 0 && uSkinHash != 0)
        {
            // The limiter is static and so shared by all ranged weapons, not kept per weapon.
            static Kelto_ReportLimiter s_xMissingMarker;
            KELTO_LIMITED_ASSERTF(s_xMissingMarker, "Unable to get marker point 0x%08X in skin 0x%08X for damage request",
                                  uMarker, uSkinHash);
        }
        // Without a muzzle the shot leaves from the point the brain aims it from, so that the two agree.
        if (!rxWorld.GetOwnerFallbackMuzzle(GetOwnerGuid(), GetGroup() ? GetGroup()->GetGroupHash() : 0, rxPosition, xOrientation))
        {
            const Talmor_RangedWeapon_OwnerView xOwner = rxWorld.GetOwnerView(GetOwnerGuid());
            rxPosition = xOwner.xPosition;
            Kelto_Matrix_3x3::FromDirection(xOrientation, xOwner.xForward);
        }
    }
    // A player's shot leaves towards the camera's axis, at the muzzle's depth (a thrown or launched item
    // leaves from the hand).
    if (!bNoCameraBlend && bCamera && GetItemType() != 4 && GetItemType() != 5)
    {
        const Kelto_Matrix_3x3& M = xCameraOwner.xCameraOrientation;
        // The start point is brought into camera space, where x and y are the offsets from the
        // view axis and z the depth. With a parametric of 0.75, (0.4, -0.2, 0.6) becomes (0.1,
        // -0.05, 0.6). At 1 the shot starts on the axis itself.
        Kelto_Vector_3 xLocal = M * (rxPosition - xCameraOwner.xCameraPosition);
        const f32 fKeep = 1.0f - GetPlayerShotFromCameraParametric();
        xLocal.x *= fKeep;
        xLocal.y *= fKeep;
        // Multiplying with the vector on the left undoes the earlier M * vector, which returns the
        // point to world space.
        rxPosition = xCameraOwner.xCameraPosition + xLocal * M;
        xOrientation = M;
    }
    if (pxOrientation)
        *pxOrientation = xOrientation;
}

void Talmor_InventoryWeapon_RangedWeapon::GetPenetrationParameters(u32 uMaterialHash, f32* pfEntryCost,
                                                                   f32* pfCostPerDepth, f32* pfRicochetCostFactor,
                                                                   f32* pfLowerAngle, f32* pfUpperAngle, f32* pfScatter)
{
    // A material without a blueprint leaves all outputs untouched, as does any single missing
    // value, so the caller's defaults must be set before the call.
    const Kelto_Blueprint* pxMaterial = Kelto_Blueprint_System::GetBlueprint(uMATERIAL_BLUEPRINT_TYPE, uMaterialHash);
    if (!pxMaterial)
        return;
    ReadFloat(*pxMaterial, uKEY_ENTRY_COST, pfEntryCost, 1.0f);
    ReadFloat(*pxMaterial, uKEY_COST_PER_DEPTH, pfCostPerDepth, 1.0f);
    ReadFloat(*pxMaterial, uKEY_RICOCHET_COST_FACTOR, pfRicochetCostFactor, 1.0f);
    // The data holds angles in degrees and callers receive radians: 30 becomes about 0.524.
    ReadFloat(*pxMaterial, uKEY_LOWER_RICOCHET_ANGLE, pfLowerAngle, fDEGREES_TO_RADIANS);
    ReadFloat(*pxMaterial, uKEY_UPPER_RICOCHET_ANGLE, pfUpperAngle, fDEGREES_TO_RADIANS);
    ReadFloat(*pxMaterial, uKEY_SCATTER, pfScatter, 1.0f);
}

void Talmor_InventoryWeapon_RangedWeapon::GetPenetrationParameters(const Kelto_MaterialResponse* pxResponse,
                                                                   f32* pfEntryCost, f32* pfCostPerDepth,
                                                                   f32* pfRicochetCostFactor, f32* pfLowerAngle,
                                                                   f32* pfUpperAngle, f32* pfScatter)
{
    // Follows the response's link to the penetration blueprint. A link of 0 means there is none,
    // and the outputs keep the caller's values.
    const u32 uLink = Talmor_GetMaterialResponseLink(pxResponse);
    if (uLink == 0)
        return;
    GetPenetrationParameters(uLink, pfEntryCost, pfCostPerDepth, pfRicochetCostFactor, pfLowerAngle, pfUpperAngle,
                             pfScatter);
}

const Kelto_MaterialResponse* Talmor_InventoryWeapon_RangedWeapon::GetStruckResponse(const Kelto_LOS_Result& rxResult)
{
    // An entity hit's material is its collision object's owner, not a surface response.
    if (rxResult.m_uEntityHit != 0 || !rxResult.m_bHitWorld)
        return nullptr;
    return Kelto_MaterialResponse_System::GetMaterialResponse(rxResult.m_uMaterialHash, true);
}

// The curve runs over the distance as a share of the accuracy range: 25 at a range of 100 is read
// at 0.25, and anything beyond the range at 1. A range of 0 also reads the curve's end. Without a
// curve the factor is neutral.
f32 Talmor_InventoryWeapon_RangedWeapon::GetAccuracyDistanceFactor(f32 fDistance) const
{
    if (!m_pxAccuracyCurve)
        return 1.0f;
    const f32 fAt = m_fAccuracyRange > 0.0f ? Kelto_Maths::ClampToRange(fDistance / m_fAccuracyRange, 0.0f, 1.0f) : 1.0f;
    return m_pxAccuracyCurve->Evaluate(fAt);
}

// A target whose position can't be found gives the neutral factor 1, so a vanished target does not
// alter accuracy.
f32 Talmor_InventoryWeapon_RangedWeapon::GetTargetDistanceFactor(u32 uTargetGuid,
                                                                 const Kelto_Vector_3& xShooterPosition) const
{
    Kelto_Vector_3 xTarget;
    if (!Talmor_RangedWeapon_ShotWorld::Get().GetEntityPosition(uTargetGuid, xTarget))
        return 1.0f;
    return GetAccuracyDistanceFactor((xTarget - xShooterPosition).Magnitude());
}

f32 Talmor_InventoryWeapon_RangedWeapon::GetTargetCoverFactor(u32 uTargetGuid) const
{
    const Talmor_RangedWeapon_OwnerView xTarget = Talmor_RangedWeapon_ShotWorld::Get().GetOwnerView(uTargetGuid);
    const u32 uState = xTarget.uMovementState;
    const bool bEmerging = uState >= uMOVEMENT_STATE_EMERGE_FIRST && uState <= uMOVEMENT_STATE_EMERGE_LAST;
    // The scale applies only to a client actor in a movement state other than 0 and outside 4 to
    // 6. State 2 gives m_fAccuracyScale, state 5 gives 1.
    return xTarget.bClientActor && uState != 0 && !bEmerging ? m_fAccuracyScale : 1.0f;
}

// Starts a reload without a key press, for the master copy of a player's weapon only. True means
// that the reload began; each refusal leaves the weapon as it was.
bool Talmor_InventoryWeapon_RangedWeapon::TryAutoReload()
{
    const Talmor_Inventory_System* pxSystem = GetParentSystem();
    if (!IsMasterCopy() || !pxSystem || !pxSystem->IsPlayerControlled() || GetTimeInState() < fAUTO_RELOAD_DELAY ||
        !NeedsAutoReload())
        return false;
    // CanReload lets AI owners reload without stock, but they were turned away above. So only a
    // stored round or infinite ammunition counts here.
    const Talmor_AmmoType* pxEntry = GetAmmoEntry();
    if (!(pxEntry && pxEntry->GetQuantity() >= 1) && !pxSystem->HasInfiniteAmmo())
        return false;
    if (!BeginUsing(uUSAGE_RELOAD, 0))
        return false;
    // Set after BeginUsing has succeeded, so that HandleControls can cut this reload short just
    // like one the player asked for.
    m_bReloadStarted = true;
    Talmor_Actor_HUDPromptHandler::ShowTutorialPrompt(1, Talmor_Actor_HUDPromptHandler::OWNER_NONE);
    return true;
}

void Talmor_InventoryWeapon_RangedWeapon::PlayLocalSound(bool bFlag)
{
    if (!m_pxClientEffectsHandler)
        return;
    const Talmor_Inventory_System* pxSystem = GetParentSystem();
    const Talmor_Inventory_Owner* pxOwner = pxSystem ? pxSystem->GetOwner() : nullptr;
    // A weapon with effects but no owner is reported and then ignored, so the call does nothing
    // beyond the assertion.
    KELTO_ASSERT(pxOwner != nullptr, "No client owner");
    if (!pxOwner)
        return;
    m_pxClientEffectsHandler->PlayEffect(bFlag ? uEFFECT_LOCAL_SOUND_ON : uEFFECT_LOCAL_SOUND_OFF);
}

void Talmor_InventoryWeapon_RangedWeapon::PlayHandlerSound(u32 uType)
{
    // Plays the sound alone at full volume, without the animations PlayEffect would start for the
    // same type.
    if (m_pxClientEffectsHandler)
        m_pxClientEffectsHandler->PlaySound(uType, 1.0f);
}

// Sends a request to create the projectile instead of tracing a bullet. The start point comes from
// GetBulletStart, but the orientation is built from the given direction, so the projectile need
// not point the way the muzzle does.
void Talmor_InventoryWeapon_RangedWeapon::LaunchProjectile(const Kelto_Vector_3& xDirection)
{
    Kelto_Vector_3 xStart;
    GetBulletStart(xStart, nullptr, false);
    Kelto_Matrix_3x3 xOrientation;
    Kelto_Matrix_3x3::FromDirection(xOrientation, xDirection);
    const Kelto_Quat xQuat(xOrientation);
    u8 aucPayload[Talmor_RangedWeapon_ShotWorld::uCREATE_PROJECTILE_SIZE] = {};
    // Eleven floats take 44 bytes and the four words behind them 16, so the message fills 60 bytes
    // and the payload size must not be smaller. The order is position, three zeros, rotation and
    // 1.0, then the words with the projectile's hash first.
    const f32 afFloats[] = {xStart.x, xStart.y, xStart.z, 0.0f, 0.0f, 0.0f, xQuat.x, xQuat.y, xQuat.z, xQuat.w, 1.0f};
    std::memcpy(aucPayload, afFloats, sizeof(afFloats));
    const u32 auWords[] = {m_uProjectileHash, 1u, 999u, 0u};
    std::memcpy(aucPayload + sizeof(afFloats), auWords, sizeof(auWords));
    // If the request isn't sent, the loaded round stays on the model.
    if (!Talmor_RangedWeapon_ShotWorld::Get().SendCreateProjectile(GetOwnerGuid(), aucPayload))
        return;
    // The round shown loaded on the launcher leaves the owner's model with the shot.
    AttachExtra(1, false);
}

// ---------------------------------------------------------------------------
// The usage's body animation

u32 Talmor_InventoryWeapon_RangedWeapon::GetUsageAnimationKind() const
{
    // A finished usage reports no animation even though the handler still remembers the last type
    // it played.
    if (GetCurrentUsageType() == UT_NONE || !m_pxClientEffectsHandler)
        return uUSAGE_ANIMATION_NONE;
    return m_pxClientEffectsHandler->GetLastActorAnimationType();
}

u32 Talmor_InventoryWeapon_RangedWeapon::GetAnimationFlags() const
{
    return m_pxClientEffectsHandler ? m_pxClientEffectsHandler->GetWeaponAnimationFlags() : 0;
}

u32 Talmor_InventoryWeapon_RangedWeapon::GetUsageAnimation(u32 uKind, u32 /*uAimingState*/, u32 /*uMoveState*/) const
{
    // The owner resolves the animation for the situation it is in, which holds the new states.
    return m_pxClientEffectsHandler ? m_pxClientEffectsHandler->GetActorAnimationForType(uKind) : 0;
}

// The kind is checked because a stored one may be a marker for no animation. fPosition becomes the
// start time handed to the animation view, so the replay picks up partway through.
void Talmor_InventoryWeapon_RangedWeapon::ReplayUsageAnimation(u32 uKind, f32 fPosition)
{
    if (m_pxClientEffectsHandler && uKind < Talmor_RangedWeapon_ClientEffectsHandler::NUM_TYPES)
        m_pxClientEffectsHandler->PlayActorAnimation(uKind, fPosition);
}
