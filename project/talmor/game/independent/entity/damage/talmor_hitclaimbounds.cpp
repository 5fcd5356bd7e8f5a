#include "project/talmor/game/independent/entity/damage/talmor_hitclaimbounds.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_los.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/entity/kelto_entity_server.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/entity/damage/talmor_entitydamage.h"
#include "project/talmor/game/independent/entity/damage/talmor_entitydamage_world.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/projectile/talmor_genericprojectiledata.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_serverentity_physicalobject.h"
#include "project/talmor/game/independent/inventory/items/talmor_inventoryitem_weapon.h"
#include "project/talmor/game/independent/inventory/items/weapons/talmor_inventoryweapon_rangedweapon.h"
#include "project/talmor/game/independent/inventory/talmor_ammostore.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_group.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_system.h"
#include "project/talmor/game/independent/network/talmor_clientmessages.h"
#include "project/talmor/game/independent/network/talmor_server.h"

namespace
{
// The AI difficulty's factor on a player's damage to the AI, which the shot applies before sending.
const u32 uKEY_PLAYER_ON_AI_DAMAGE = 0x65B3B5D0;
// A ranged weapon of this item type launches a projectile, whose damage the server applies itself.
const s32 iITEM_TYPE_LAUNCHER = 5;
// A thrown item's explosion, as its projectile data reads it.
const u32 uKEY_EXPLOSION_DAMAGE = 0x3E470834;
const u32 uKEY_EXPLOSION_INNER_RADIUS = 0xEAE512D6;
const u32 uKEY_EXPLOSION_OUTER_RADIUS = 0x5C3EDFA5;
const f32 fDEFAULT_EXPLOSION_OUTER_RADIUS = 10.0f;

f32 PlayerOnAIFactor()
{
    const Kelto_Blueprint* pxDifficulty = Talmor_Settings::GetAIDifficultyBlueprint();
    const f32 fFactor = pxDifficulty ? pxDifficulty->GetBlueprintValueFloat(uKEY_PLAYER_ON_AI_DAMAGE, 1.0f) : 1.0f;
    return std::isfinite(fFactor) ? std::max(fFactor, 1.0f) : 1.0f;
}

Talmor_HitClaimBounds::Reach MeasureWeapon(const Talmor_Inventory_Item& xItem)
{
    Talmor_HitClaimBounds::Reach xReach;
    const Talmor_InventoryItem_Weapon* pxWeapon = dynamic_cast<const Talmor_InventoryItem_Weapon*>(&xItem);
    if (!pxWeapon)
        return xReach;
    const Talmor_InventoryWeapon_RangedWeapon* pxRanged = dynamic_cast<const Talmor_InventoryWeapon_RangedWeapon*>(pxWeapon);
    if (!pxRanged || pxRanged->GetItemType() == iITEM_TYPE_LAUNCHER)
        return xReach;
    xReach.bArmed = true;
    xReach.fRange = pxRanged->GetMaxPathLength();
    const Talmor_AmmoType* pxAmmo = pxRanged->GetAmmoRecord();
    const f32 fModifier = pxAmmo ? std::max(pxAmmo->GetDamageModifier(), 1.0f) : 1.0f;
    xReach.fHitDamage = pxWeapon->GetDamage() * fModifier;
    xReach.bPassesThrough = pxWeapon->GetPenetrationPower() > 0.0f;
    // An explosive round bursts with the weapon's own projectile values.
    xReach.fBlastDamage = pxRanged->GetProjectileValue(0);
    xReach.fBlastRadius = std::max(pxRanged->GetProjectileValue(1), pxRanged->GetProjectileValue(2));
    return xReach;
}

// The actors the players of the message's machine play.
template <class F> void ForEachOwnActor(const Kelto_Message& xMessage, F&& fnVisit)
{
    const s32 iMachine = xMessage.GetSourceMachine();
    const Talmor_Server_PlayerInfos* pxInfos = Talmor_Server::GetPlayerInfos();
    for (u32 u = 0; pxInfos && u < Kelto_Network::GetNumPlayersOnMachine(iMachine); ++u)
    {
        const u32 uPlayer = Kelto_Network::GetPlayerOnMachine(iMachine, u);
        if (const Talmor_ServerEntity_Actor* pxActor =
                pxInfos->Exists(uPlayer) ? Talmor_ServerEntity_Actor::FindByGUID(pxInfos->GetActorGuid(uPlayer)) : nullptr)
            fnVisit(*pxActor);
    }
}

// Where the victim stands and how far its body reaches from there; false when it is no entity.
bool FindVictim(u32 uGuid, Kelto_Vector_3& rxCentre, f32& rfRadius)
{
    rfRadius = 0.0f;
    Kelto_Entity_Server* pxEntity = Kelto_Entity_System::FindServerEntity(uGuid, true);
    if (!pxEntity)
        return false;
    if (Talmor_ServerEntity_PhysicalObject* pxObject = dynamic_cast<Talmor_ServerEntity_PhysicalObject*>(pxEntity))
    {
        f32 fRadius = 0.0f;
        if (pxObject->GetBoundingSphere(rxCentre, fRadius) && std::isfinite(fRadius))
        {
            rfRadius = std::max(fRadius, 0.0f);
            return true;
        }
        rxCentre = pxObject->GetPosition();
        return true;
    }
    return pxEntity->GetPosition(rxCentre);
}

// Whether a ray from the eyes meets the world before it comes within the slack of the point.
bool IsHidden(const Kelto_Vector_3& xEyes, const Kelto_Vector_3& xPoint, u32 uIgnoreGuid)
{
    Kelto_Vector_3 xDirection = xPoint - xEyes;
    const f32 fLength = xDirection.Magnitude();
    if (!(fLength > Talmor_HitClaimBounds::fSIGHT_SLACK))
        return false;
    xDirection = xDirection * (1.0f / fLength);
    const Kelto_LOS_InputData xRay(xEyes, xDirection, uIgnoreGuid, fLength);
    Kelto_LOS_Result xResult;
    xResult.Initialise(fLength);
    Talmor_EntityDamage_World::Get().QueryWorld(xRay, xResult);
    return xResult.m_bHitWorld && xResult.m_fDistanceToIntersection < fLength - Talmor_HitClaimBounds::fSIGHT_SLACK;
}

Kelto_Vector_3 EyesOf(const Talmor_ServerEntity_Actor& xActor)
{
    Kelto_Vector_3 xEyes = xActor.GetPosition();
    Kelto_Vector_3 xTarget;
    if (Talmor_EntityDamage_World::Get().GetTargetPoint(xActor.GetGuid(), xTarget))
        xEyes = xTarget;
    return xEyes;
}

bool IsOwnActor(const Kelto_Message& xMessage, u32 uGuid)
{
    bool bOwn = false;
    ForEachOwnActor(xMessage, [&](const Talmor_ServerEntity_Actor& xActor) { bOwn = bOwn || xActor.GetGuid() == uGuid; });
    return bOwn;
}

bool IsWithin(f32 fValue, f32 fBound) { return std::isfinite(fValue) && fValue >= 0.0f && fValue <= fBound; }

// The actor's own inventory and those of the turret it mans and the vehicle it rides: a gun it
// mans fires in its name.
template <class F> void ForEachInventory(const Talmor_ServerEntity_Actor& xActor, F&& fnVisit)
{
    fnVisit(xActor.GetInventory());
    for (u32 uCarrier : {xActor.GetMountedTurretGuid(), xActor.GetVehicleGuid()})
        if (uCarrier != KELTO_GUID_UNREGISTERED)
            if (Talmor_ServerEntity_PhysicalObject* pxCarrier = dynamic_cast<Talmor_ServerEntity_PhysicalObject*>(
                    Kelto_Entity_System::FindServerEntity(uCarrier, true)))
                fnVisit(pxCarrier->GetInventorySystem());
}

// One claimant actor's hits with one weapon.
// Hits a claimant may still claim now, refilled at its weapon's rate as a clock runs.
struct Bucket
{
    f32 fHitsLeft = 0.0f;
    f32 fTime = 0.0f;
    // Refilled for the time since the last charge; a clock that went back gives nothing.
    void Refill(f32 fNow, f32 fRate, f32 fCapacity)
    {
        const f32 fElapsed = fNow - fTime;
        if (std::isfinite(fElapsed) && fElapsed > 0.0f)
            fHitsLeft = std::min(fCapacity, fHitsLeft + fElapsed * fRate);
        if (std::isfinite(fNow))
            fTime = fNow;
    }
};

struct Ledger
{
    // By the server's clock, which a sender cannot move: a forwarded claim carries the time the
    // server forwarded it, not the one its sender made it at.
    Bucket xHits;
    u32 uRounds = 0;     // rounds the weapon's server copy held at the last charge
    u32 uEmptyHits = 0;  // hits claimed since the copy ran empty
};

// Past this many ledgers, those of actors that are gone are dropped.
const size_t uLEDGERS_KEPT = 64;
// Pellets counted at most per round: a blueprint's count is data, not a licence.
const u32 uMAX_PELLETS = 32;
// The longest burst counted.
const u32 uMAX_BURST = 100;

std::map<std::pair<u32, u32>, Ledger>& Ledgers()
{
    static std::map<std::pair<u32, u32>, Ledger> s_xLedgers;
    return s_xLedgers;
}

f32 RoundsPerSecond(const Talmor_InventoryWeapon_RangedWeapon& xWeapon)
{
    const f32 fGap = xWeapon.GetTimeBetweenShots();
    return std::isfinite(fGap) && fGap > 0.0f ? 1.0f / fGap : Talmor_HitClaimBounds::fDEFAULT_ROUNDS_PER_SECOND;
}

u32 HitsPerRound(const Talmor_InventoryWeapon_RangedWeapon& xWeapon)
{
    const u32 uPellets = std::clamp(xWeapon.GetPelletsPerShot(), 1u, uMAX_PELLETS);
    return uPellets * (xWeapon.GetPenetrationPower() > 0.0f ? Talmor_HitClaimBounds::uHITS_PER_PIERCING_BULLET : 1u);
}

void DropLedgersOfGoneActors()
{
    std::map<std::pair<u32, u32>, Ledger>& rxLedgers = Ledgers();
    if (rxLedgers.size() < uLEDGERS_KEPT)
        return;
    for (auto it = rxLedgers.begin(); it != rxLedgers.end();)
        it = Talmor_ServerEntity_Actor::FindByGUID(it->first.first) ? std::next(it) : rxLedgers.erase(it);
}
}  // namespace

void Talmor_HitClaimBounds::Reach::Take(const Reach& xOther)
{
    fRange = std::max(fRange, xOther.fRange);
    fHitDamage = std::max(fHitDamage, xOther.fHitDamage);
    fBlastDamage = std::max(fBlastDamage, xOther.fBlastDamage);
    fBlastRadius = std::max(fBlastRadius, xOther.fBlastRadius);
    bPassesThrough = bPassesThrough || xOther.bPassesThrough;
    bArmed = bArmed || xOther.bArmed;
}

Talmor_HitClaimBounds::Reach Talmor_HitClaimBounds::MeasureInventory(const Talmor_Inventory_System* pxInventory)
{
    Reach xReach;
    if (!pxInventory)
        return xReach;
    pxInventory->ForEachGroup([&](Talmor_Inventory_Group* pxGroup) {
        pxGroup->ForEachItem([&](Talmor_Inventory_Item* pxItem) {
            xReach.Take(MeasureWeapon(*pxItem));
            return true;
        });
        return true;
    });
    return xReach;
}

Talmor_HitClaimBounds::Reach Talmor_HitClaimBounds::MeasureActor(const Talmor_ServerEntity_Actor& xActor)
{
    Reach xReach;
    ForEachInventory(xActor, [&](const Talmor_Inventory_System* pxInventory) { xReach.Take(MeasureInventory(pxInventory)); });
    return xReach;
}

Talmor_HitClaimBounds::Verdict Talmor_HitClaimBounds::ChargeHit(const Talmor_ServerEntity_Actor& xActor, u32 uWeaponHash,
                                                                 f32& rfRoundsPerSecond)
{
    rfRoundsPerSecond = 0.0f;
    const Talmor_InventoryWeapon_RangedWeapon* pxNamed = nullptr;
    const Talmor_InventoryWeapon_RangedWeapon* pxFastest = nullptr;
    ForEachInventory(xActor, [&](const Talmor_Inventory_System* pxInventory) {
        if (!pxInventory)
            return;
        pxInventory->ForEachGroup([&](Talmor_Inventory_Group* pxGroup) {
            pxGroup->ForEachItem([&](Talmor_Inventory_Item* pxItem) {
                const Talmor_InventoryWeapon_RangedWeapon* pxRanged =
                    dynamic_cast<const Talmor_InventoryWeapon_RangedWeapon*>(pxItem);
                if (!pxRanged || pxRanged->GetItemType() == iITEM_TYPE_LAUNCHER)
                    return true;
                if (!pxNamed && pxRanged->GetBlueprint() == uWeaponHash)
                    pxNamed = pxRanged;
                if (!pxFastest || RoundsPerSecond(*pxRanged) * HitsPerRound(*pxRanged) >
                                      RoundsPerSecond(*pxFastest) * HitsPerRound(*pxFastest))
                    pxFastest = pxRanged;
                return true;
            });
            return true;
        });
    });
    const Talmor_InventoryWeapon_RangedWeapon* pxWeapon = pxNamed ? pxNamed : pxFastest;
    if (!pxWeapon)
        return Verdict::TAKEN;

    const u32 uHitsPerRound = HitsPerRound(*pxWeapon);
    rfRoundsPerSecond = RoundsPerSecond(*pxWeapon);
    const f32 fRate = RoundsPerSecond(*pxWeapon) * fRATE_SLACK * static_cast<f32>(uHitsPerRound);
    const f32 fCapacity =
        static_cast<f32>((std::clamp(pxWeapon->GetBurstMax(), 1u, uMAX_BURST) + uJITTER_ROUNDS) * uHitsPerRound);
    // The frame's unclamped clock: the real time stops counting during a long frame.
    const f32 fNow = static_cast<f32>(Kelto_Timers::GetMSecsSinceStart()) * 0.001f;
    const u32 uRounds = pxWeapon->GetRoundsInClip();
    DropLedgersOfGoneActors();
    const auto [it, bNew] = Ledgers().try_emplace({xActor.GetGuid(), pxWeapon->GetBlueprint()});
    Ledger& rxLedger = it->second;
    if (bNew)
    {
        rxLedger.xHits = {fCapacity, fNow};
        rxLedger.uRounds = uRounds;
        rxLedger.uEmptyHits = uHitsPerRound;
    }
    rxLedger.xHits.Refill(fNow, fRate, fCapacity);
    // The last round's hits may come after the copy heard that it was fired.
    if (uRounds == 0 && rxLedger.uRounds > 0)
        rxLedger.uEmptyHits = 0;
    rxLedger.uRounds = uRounds;
    if (uRounds == 0 && rxLedger.uEmptyHits >= uHitsPerRound)
        return Verdict::NO_ROUNDS;
    if (rxLedger.xHits.fHitsLeft < 1.0f)
        return Verdict::TOO_FAST;
    rxLedger.xHits.fHitsLeft -= 1.0f;
    if (uRounds == 0)
        ++rxLedger.uEmptyHits;
    return Verdict::TAKEN;
}

void Talmor_HitClaimBounds::ForgetClaims() { Ledgers().clear(); }

Talmor_HitClaimBounds::Reach Talmor_HitClaimBounds::MeasureLevelBlasts()
{
    // Read as a thrown item's data and a trap read them, without making that data for every
    // item: a thrown item that names no radius bursts within the data's default one.
    Reach xReach;
    const u32 uType = Talmor_GenericProjectileData::uBLUEPRINT_TYPE;
    const u32 uCount = Kelto_Blueprint_System::HasType(uType) ? Kelto_Blueprint_System::GetNumBlueprintsInType(uType) : 0;
    if (uCount > 0)
        xReach.fBlastRadius = fDEFAULT_EXPLOSION_OUTER_RADIUS;
    for (u32 u = 0; u < uCount; ++u)
    {
        const Kelto_Blueprint* pxBlueprint = Kelto_Blueprint_System::GetBlueprintByIndex(uType, u);
        if (!pxBlueprint)
            continue;
        Reach xBlast;
        xBlast.fBlastDamage = pxBlueprint->GetBlueprintValueFloat(uKEY_EXPLOSION_DAMAGE, 0.0f);
        xBlast.fBlastRadius = std::max(pxBlueprint->GetBlueprintValueFloat(uKEY_EXPLOSION_INNER_RADIUS, 0.0f),
                                       pxBlueprint->GetBlueprintValueFloat(uKEY_EXPLOSION_OUTER_RADIUS, 0.0f));
        if (std::isfinite(xBlast.fBlastDamage) && std::isfinite(xBlast.fBlastRadius))
            xReach.Take(xBlast);
    }
    return xReach;
}

Talmor_HitClaimBounds::Verdict Talmor_HitClaimBounds::JudgeVictim(const Kelto_Message& xMessage,
                                                                  const Talmor_EntityDamage_RequestVictim& xRequest,
                                                                  f32& rfMeasure)
{
    rfMeasure = 0.0f;
    if (!xMessage.IsReceived() || IsOwnActor(xMessage, xRequest.m_uVictimGuid))
        return Verdict::TAKEN;
    Kelto_Vector_3 xVictim;
    f32 fVictimRadius = 0.0f;
    // Nothing to harm: the request does nothing either way.
    if (!FindVictim(xRequest.m_uVictimGuid, xVictim, fVictimRadius))
        return Verdict::TAKEN;

    // The best any of the machine's actors could have done; the refusal names the nearest miss.
    Verdict eBest = Verdict::NO_ACTOR;
    f32 fBestMeasure = 0.0f;
    const Talmor_ServerEntity_Actor* pxShooter = nullptr;
    const f32 fScale = PlayerOnAIFactor() * fDAMAGE_SLACK;
    ForEachOwnActor(xMessage, [&](const Talmor_ServerEntity_Actor& xActor) {
        if (eBest == Verdict::TAKEN)
            return;
        const Reach xReach = MeasureActor(xActor);
        Verdict eVerdict = Verdict::TAKEN;
        f32 fMeasure = 0.0f;
        const f32 fDistance = (xVictim - xActor.GetPosition()).Magnitude();
        if (!xReach.bArmed || !(fDistance <= xReach.fRange + fVictimRadius + fMOVE_SLACK))
        {
            eVerdict = Verdict::BEYOND_RANGE;
            fMeasure = fDistance;
        }
        else if (!IsWithin(xRequest.m_fDamage, xReach.fHitDamage * fScale) &&
                 !IsZoneHit(xActor, xRequest, EyesOf(xActor), xReach.fHitDamage * fScale))
        {
            eVerdict = Verdict::DAMAGE_TOO_HIGH;
            fMeasure = xRequest.m_fDamage;
        }
        else if (!xReach.bPassesThrough)
        {
            // Hidden when neither the victim's centre nor the point the claim hit can be seen.
            const Kelto_Vector_3 xEyes = EyesOf(xActor);
            if (IsHidden(xEyes, xVictim, xActor.GetGuid()) && IsHidden(xEyes, xRequest.m_xPosition, xActor.GetGuid()))
            {
                eVerdict = Verdict::NO_SIGHT;
                fMeasure = fDistance;
            }
        }
        if (eBest == Verdict::NO_ACTOR || eVerdict == Verdict::TAKEN || eVerdict > eBest)
        {
            eBest = eVerdict;
            fBestMeasure = fMeasure;
            pxShooter = &xActor;
        }
    });
    rfMeasure = fBestMeasure;
    if (eBest == Verdict::TAKEN && pxShooter)
        return ChargeHit(*pxShooter, xRequest.m_uWeaponHash, rfMeasure);
    return eBest;
}

Talmor_HitClaimBounds::Verdict Talmor_HitClaimBounds::JudgeRadial(const Kelto_Message& xMessage,
                                                                  const Talmor_EntityDamage_RequestRadial& xRequest,
                                                                  f32& rfMeasure)
{
    rfMeasure = 0.0f;
    if (!xMessage.IsReceived())
        return Verdict::TAKEN;
    // A bullet may set off an explosive any actor of the level carries, so the level's thrown
    // items bound every blast; the claimant's own explosive rounds may add to that.
    Reach xReach = MeasureLevelBlasts();
    const Talmor_ServerEntity_Actor* pxShooter = nullptr;
    ForEachOwnActor(xMessage, [&](const Talmor_ServerEntity_Actor& xActor) {
        if (!pxShooter)
            pxShooter = &xActor;
        xReach.Take(MeasureActor(xActor));
    });
    if (!pxShooter)
        return Verdict::NO_ACTOR;
    const f32 fRadius = std::max(xRequest.m_fRadiusFor0PercentDamage, xRequest.m_fRadiusFor100PercentDamage);
    if (!IsWithin(xRequest.m_fRadiusFor0PercentDamage, xReach.fBlastRadius * fDAMAGE_SLACK) ||
        !IsWithin(xRequest.m_fRadiusFor100PercentDamage, xReach.fBlastRadius * fDAMAGE_SLACK))
    {
        rfMeasure = fRadius;
        return Verdict::RADIUS_TOO_LARGE;
    }
    // A blast's damage stays the claimant's word: the levels' thrown items and traps name no damage
    // of their own, so a bound from them would refuse every blast a client reports. Its number is
    // not: each blast a client reports is one of its rounds bursting.
    return ChargeHit(*pxShooter, xRequest.m_uWeaponHash, rfMeasure);
}

Kelto_ReportLimiter& Talmor_HitClaimBounds::Reports()
{
    static Kelto_ReportLimiter s_xReports;
    return s_xReports;
}

const char* Talmor_HitClaimBounds::Describe(Verdict eVerdict)
{
    switch (eVerdict)
    {
    case Verdict::TAKEN:
        return "taken";
    case Verdict::NO_ACTOR:
        return "its machine plays no actor";
    case Verdict::BEYOND_RANGE:
        return "the victim is beyond the range of every weapon its actor holds";
    case Verdict::NO_SIGHT:
        return "the world hides the victim from its actor and no weapon it holds passes through";
    case Verdict::DAMAGE_TOO_HIGH:
        return "more damage than one hit of any weapon its actor holds deals";
    case Verdict::RADIUS_TOO_LARGE:
        return "a blast wider than any the level's items make";
    case Verdict::TOO_FAST:
        return "more hits than its weapon fires in the time";
    case Verdict::NO_ROUNDS:
        return "its weapon holds no round and has spent none";
    }
    return "unknown";
}
