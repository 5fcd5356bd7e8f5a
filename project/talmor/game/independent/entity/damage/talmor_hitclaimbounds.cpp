#include "project/talmor/game/independent/entity/damage/talmor_hitclaimbounds.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <utility>
#include <vector>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_los.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_refusalnote.h"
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
#include "project/talmor/game/independent/entity/physicalobject/projectile/talmor_serverentity_projectile.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_serverentity_physicalobject.h"
#include "project/talmor/game/independent/entity/physicalobject/turret/talmor_serverentity_turret.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/talmor_serverentity_vehicle.h"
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
    return xReach;
}

// The actors the claimant's players play.
template <class F> void ForEachActor(const Talmor_HitClaimBounds::Claimant& xClaimant, F&& fnVisit)
{
    for (u32 u = 0; u < xClaimant.uNumPlayers; ++u)
        if (xClaimant.apxActors[u])
            fnVisit(*xClaimant.apxActors[u]);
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

bool IsWithin(f32 fValue, f32 fBound) { return std::isfinite(fValue) && fValue >= 0.0f && fValue <= fBound; }

// Whether the server knows the type of the gun's rounds: then a hit of that gun names that type, another its
// shot names (the scope's, a weak point's), as the game's shot does, or none, which no response multiplies.
bool KnowsRoundsType(const Talmor_InventoryWeapon_RangedWeapon& xGun)
{
    const Talmor_AmmoType* pxAmmo = xGun.GetAmmoRecord();
    return pxAmmo && Talmor_HitClaimBounds::IsKnownDamageType(pxAmmo->GetImpactDamageType());
}

// Whether the victim's response names multipliers by damage type, so that its damage reads the claim's.
bool ReadsDamageTypes(u32 uVictimGuid)
{
    return Kelto_Blueprint_System::GetBlueprint(Talmor_EntityDamage::uRESPONSE_BLUEPRINT_TYPE,
                                                Talmor_EntityDamage_RequestVictim::GetVictimResponseHash(uVictimGuid)) !=
           nullptr;
}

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

// Visits every gun (a ranged weapon that fires bullets) the actor, or the turret or vehicle it mans,
// holds, until the visit answers false.
template <class F> void WalkHeldGuns(const Talmor_ServerEntity_Actor& xActor, F&& fnVisit)
{
    bool bGoOn = true;
    ForEachInventory(xActor, [&](const Talmor_Inventory_System* pxInventory) {
        if (!pxInventory || !bGoOn)
            return;
        pxInventory->ForEachGroup([&](Talmor_Inventory_Group* pxGroup) {
            pxGroup->ForEachItem([&](Talmor_Inventory_Item* pxItem) {
                auto* pxRanged = dynamic_cast<Talmor_InventoryWeapon_RangedWeapon*>(pxItem);
                if (pxRanged && pxRanged->GetItemType() != iITEM_TYPE_LAUNCHER)
                    bGoOn = fnVisit(pxRanged);
                return bGoOn;
            });
            return bGoOn;
        });
    });
}

// Whether the actor's server copy holds the gun in hand: the current item of its group, or the one
// the group is switching to (its machine tells the switch as it starts, and shoots only once the new
// gun is out, while the server's copy may still be putting the old one away). While the actor mans a
// turret only the turret's gun is in its hands; a vehicle's guns are those its groups hold out.
bool IsInHand(const Talmor_ServerEntity_Actor& xActor, const Talmor_InventoryWeapon_RangedWeapon& xGun)
{
    const Talmor_Inventory_Group* pxGroup = xGun.GetGroup();
    if (!pxGroup || (pxGroup->GetCurrentItem() != &xGun && pxGroup->GetItem(pxGroup->GetPendingItemHash()) != &xGun))
        return false;
    const Talmor_Inventory_System* pxSystem = xGun.GetParentSystem();
    if (pxSystem != xActor.GetInventory())
        return true;
    return !xActor.IsMounted() && pxGroup->GetGroupHash() == Talmor_Inventory_System::uGROUP_WEAPON;
}

// The gun (as above) a hit claim names, and whether the actor holds it in hand. The game's shot
// carries the gun's blueprint as its item token and its muzzle marker in the weapon field, so the
// token's gun first, then a gun whose blueprint the weapon field names, then one whose shot names
// that muzzle marker; of two a name finds alike, the one in hand. A token that names a gun the actor
// carries names that gun, though another in hand shares its marker. None: the actor holds none of them.
struct NamedGun
{
    Talmor_InventoryWeapon_RangedWeapon* pxGun = nullptr;
    bool bInHand = false;
};
NamedGun FindNamedWeapon(const Talmor_ServerEntity_Actor& xActor, const Talmor_EntityDamage_Request& xRequest)
{
    NamedGun xNamed;
    s32 iBest = 0;
    constexpr s32 iBY_TOKEN_IN_HAND = 7;
    WalkHeldGuns(xActor, [&](Talmor_InventoryWeapon_RangedWeapon* pxGun) {
        const s32 iName = xRequest.m_uItemToken != 0 && pxGun->GetBlueprint() == xRequest.m_uItemToken ? 3
                          : pxGun->GetBlueprint() == xRequest.m_uWeaponHash                          ? 2
                          : pxGun->MayNameMuzzleMarker(xRequest.m_uWeaponHash)                      ? 1
                                                                                                     : 0;
        if (iName == 0)
            return true;
        const bool bInHand = IsInHand(xActor, *pxGun);
        const s32 iRank = iName * 2 + (bInHand ? 1 : 0);
        if (iRank > iBest)
        {
            iBest = iRank;
            xNamed = {pxGun, bInHand};
        }
        return iBest < iBY_TOKEN_IN_HAND;
    });
    return xNamed;
}

// One claimant actor's time of fire it may still claim now, whichever of its guns fires it: a hit
// costs its gun's time for one, and the budget holds at most a burst of the gun charged. One actor
// fires one gun at a time, so a rider claiming with its rifle and its turret's gun at once claims
// at one gun's rate, not at the sum of both.
struct Budget
{
    // By the server's clock, which a sender cannot move: a forwarded claim carries the time the
    // server forwarded it, not the one its sender made it at.
    f32 fSecondsLeft = 0.0f;
    f32 fTime = 0.0f;
    // Refilled for the time since the last charge; a clock that went back gives nothing.
    void Refill(f32 fNow, f32 fMostSeconds)
    {
        const f32 fElapsed = fNow - fTime;
        if (std::isfinite(fElapsed) && fElapsed > 0.0f)
            fSecondsLeft += fElapsed;
        fSecondsLeft = std::min(fSecondsLeft, fMostSeconds);
        if (std::isfinite(fNow))
            fTime = fNow;
    }
};

// One claimant actor's rounds of one weapon.
struct Ledger
{
    u32 uRoundsCounted = 0;  // the weapon copy's spent rounds already turned into hits
    u32 uHitsBacked = 0;     // hits those rounds may still give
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

std::map<u32, Budget>& Budgets()
{
    static std::map<u32, Budget> s_xBudgets;
    return s_xBudgets;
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
    if (rxLedgers.size() >= uLEDGERS_KEPT)
        for (auto it = rxLedgers.begin(); it != rxLedgers.end();)
            it = Talmor_ServerEntity_Actor::FindByGUID(it->first.first) ? std::next(it) : rxLedgers.erase(it);
    std::map<u32, Budget>& rxBudgets = Budgets();
    if (rxBudgets.size() >= uLEDGERS_KEPT)
        for (auto it = rxBudgets.begin(); it != rxBudgets.end();)
            it = Talmor_ServerEntity_Actor::FindByGUID(it->first) ? std::next(it) : rxBudgets.erase(it);
}

// What one explosive the claimant holds may burst with.
struct Explosive
{
    f32 fDamage = 0.0f;
    f32 fInner = 0.0f;
    f32 fOuter = 0.0f;
};

// The explosive a radial claim is the burst of: the first the server knows of whose blueprint
// allows its damage and radii, or the nearest miss.
struct Blast
{
    Talmor_HitClaimBounds::Verdict eVerdict = Talmor_HitClaimBounds::Verdict::NO_EXPLOSIVE;
    f32 fMeasure = 0.0f;
    const Talmor_InventoryWeapon_RangedWeapon* pxRoundWeapon = nullptr;

    // Whether the claim is a burst of the explosive; a refusal keeps the nearest miss, one only
    // too strong before one too wide.
    bool Judge(const Explosive& xExplosive, const Talmor_EntityDamage_RequestRadial& xRequest)
    {
        using Verdict = Talmor_HitClaimBounds::Verdict;
        const f32 fSlack = Talmor_HitClaimBounds::fDAMAGE_SLACK;
        Verdict eJudged = Verdict::TAKEN;
        f32 fJudged = 0.0f;
        if (!IsWithin(xRequest.m_fRadiusFor100PercentDamage, std::max(xExplosive.fInner, 0.0f) * fSlack) ||
            !IsWithin(xRequest.m_fRadiusFor0PercentDamage, std::max(xExplosive.fOuter, 0.0f) * fSlack))
        {
            eJudged = Verdict::RADIUS_TOO_LARGE;
            fJudged = std::max(xRequest.m_fRadiusFor0PercentDamage, xRequest.m_fRadiusFor100PercentDamage);
        }
        else if (!IsWithin(xRequest.m_fDamage, std::max(xExplosive.fDamage, 0.0f) * fSlack))
        {
            eJudged = Verdict::BLAST_TOO_STRONG;
            fJudged = xRequest.m_fDamage;
        }
        auto Rank = [](Verdict e) {
            return e == Verdict::TAKEN ? 3 : e == Verdict::BLAST_TOO_STRONG ? 2 : e == Verdict::RADIUS_TOO_LARGE ? 1 : 0;
        };
        if (Rank(eJudged) > Rank(eVerdict))
        {
            eVerdict = eJudged;
            fMeasure = fJudged;
        }
        return eJudged == Verdict::TAKEN;
    }
};

// An explosion as the projectile data of the item's blueprint reads it: an item that names no
// outer radius bursts within the data's default one; none names no damage.
bool ReadExplosive(const Talmor_Inventory_Item& xItem, Explosive& rxExplosive)
{
    const Kelto_Blueprint* pxBlueprint =
        Kelto_Blueprint_System::GetBlueprint(Talmor_GenericProjectileData::uBLUEPRINT_TYPE, xItem.GetBlueprint());
    if (!pxBlueprint)
        return false;
    rxExplosive.fDamage = pxBlueprint->GetBlueprintValueFloat(uKEY_EXPLOSION_DAMAGE, 0.0f);
    rxExplosive.fInner = pxBlueprint->GetBlueprintValueFloat(uKEY_EXPLOSION_INNER_RADIUS, 0.0f);
    rxExplosive.fOuter = pxBlueprint->GetBlueprintValueFloat(uKEY_EXPLOSION_OUTER_RADIUS, fDEFAULT_EXPLOSION_OUTER_RADIUS);
    return std::isfinite(rxExplosive.fDamage) && std::isfinite(rxExplosive.fInner) && std::isfinite(rxExplosive.fOuter);
}

// A ranged weapon's explosive rounds burst with the weapon's own projectile values.
bool ReadExplosiveRounds(const Talmor_InventoryWeapon_RangedWeapon& xWeapon, Explosive& rxExplosive)
{
    if (xWeapon.GetItemType() == iITEM_TYPE_LAUNCHER)
        return false;
    rxExplosive.fDamage = xWeapon.GetProjectileValue(0);
    rxExplosive.fInner = xWeapon.GetProjectileValue(1);
    rxExplosive.fOuter = xWeapon.GetProjectileValue(2);
    return std::isfinite(rxExplosive.fDamage) && rxExplosive.fDamage > 0.0f;
}

// The explosive rounds of a gun the actor holds or mans: the claim's blast is one such round's.
const Talmor_InventoryWeapon_RangedWeapon* FindExplosiveRounds(const Talmor_ServerEntity_Actor& xActor,
                                                               const Talmor_EntityDamage_RequestRadial& xRequest,
                                                               Blast& rxBlast)
{
    WalkHeldGuns(xActor, [&](Talmor_InventoryWeapon_RangedWeapon* pxGun) {
        Explosive xExplosive;
        if (ReadExplosiveRounds(*pxGun, xExplosive) && rxBlast.Judge(xExplosive, xRequest))
            rxBlast.pxRoundWeapon = pxGun;
        return !rxBlast.pxRoundWeapon;
    });
    return rxBlast.pxRoundWeapon;
}

// The server's own detonations of its actors' projectiles, oldest first.
struct Detonation
{
    u32 uOwnerGuid = 0;
    Kelto_Vector_3 xAt = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    f32 fTime = 0.0f;
    Explosive xExplosive;
};
// More than a match's players' projectiles go off in fDETONATION_SECONDS.
constexpr size_t uDETONATIONS_KEPT = 256;
std::deque<Detonation>& Detonations()
{
    static std::deque<Detonation> s_x;
    return s_x;
}

f32 ClaimClock() { return static_cast<f32>(Kelto_Timers::GetMSecsSinceStart()) * 0.001f; }

void DropOldDetonations(f32 fNow)
{
    std::deque<Detonation>& rx = Detonations();
    while (!rx.empty() && (rx.size() > uDETONATIONS_KEPT || !(fNow - rx.front().fTime <= Talmor_HitClaimBounds::fDETONATION_SECONDS)))
        rx.pop_front();
}

// A detonation of a projectile of one of the machine's actors, there and then, that the claim is
// the burst of; it backs this claim alone.
bool TakeDetonation(const Talmor_HitClaimBounds::Claimant& xClaimant, const Talmor_EntityDamage_RequestRadial& xRequest,
                    Blast& rxBlast)
{
    DropOldDetonations(ClaimClock());
    std::deque<Detonation>& rx = Detonations();
    for (auto it = rx.begin(); it != rx.end(); ++it)
    {
        if (!xClaimant.PlaysActor(it->uOwnerGuid) ||
            !((it->xAt - xRequest.m_xCentre).Magnitude() <= Talmor_HitClaimBounds::fDETONATION_SLACK) ||
            !rxBlast.Judge(it->xExplosive, xRequest))
            continue;
        rx.erase(it);
        return true;
    }
    return false;
}

// The notes of zone claims taken as plain hits, counted afresh each match.
Kelto_ReportLimiter& PlainHitReports()
{
    static Kelto_ReportLimiter s_x;
    return s_x;
}

// The hits the server took from its claimants, oldest first: the backing of a carried explosive's blast.
struct TakenHit
{
    u32 uShooterGuid = 0;
    u32 uVictimGuid = 0;
    Kelto_Vector_3 xAt = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    f32 fTime = 0.0f;
    // The victim's part the hit struck, as the server's twin shows it (-1: none).
    s32 iStruckPart = -1;
};
// More than a match's players land in fCARRIED_BLAST_SECONDS.
constexpr size_t uTAKEN_HITS_KEPT = 64;
std::deque<TakenHit>& TakenHits()
{
    static std::deque<TakenHit> s_x;
    return s_x;
}

void DropOldTakenHits(f32 fNow)
{
    std::deque<TakenHit>& rx = TakenHits();
    while (!rx.empty() &&
           (rx.size() > uTAKEN_HITS_KEPT || !(fNow - rx.front().fTime <= Talmor_HitClaimBounds::fCARRIED_BLAST_SECONDS)))
        rx.pop_front();
}

// The blast of an explosive another live actor carries, struck a moment ago near the blast's centre
// by a hit of the claimant's that the server took on the part that carries it: that hit spent its
// round and met every bound of a hit, and backs this one blast. A hit elsewhere on the carrier is a
// hit and nothing more. The explosive goes with its blast. A refusal names what the claimant's own
// explosives missed by unless a struck explosive matched.
Talmor_HitClaimBounds::Verdict TakeCarriedExplosive(const Talmor_ServerEntity_Actor& xShooter,
                                                    const Talmor_EntityDamage_RequestRadial& xRequest, f32& rfMeasure)
{
    using Verdict = Talmor_HitClaimBounds::Verdict;
    DropOldTakenHits(ClaimClock());
    std::deque<TakenHit>& rxHits = TakenHits();
    Verdict eVerdict = Verdict::NO_EXPLOSIVE;
    for (auto it = rxHits.begin(); it != rxHits.end(); ++it)
    {
        Talmor_ServerEntity_Actor* pxVictim = Talmor_ServerEntity_Actor::FindByGUID(it->uVictimGuid);
        if (it->uShooterGuid != xShooter.GetGuid() || !pxVictim || pxVictim == &xShooter || pxVictim->IsDead() ||
            pxVictim->IsIncapacitated() || !pxVictim->GetInventory() || it->iStruckPart == -1 ||
            !((it->xAt - xRequest.m_xCentre).Magnitude() <= Talmor_HitClaimBounds::fCARRIED_BLAST_REACH))
            continue;
        // The item the struck part carries, found as the shot finds it.
        Talmor_Inventory_Item* pxCarried = nullptr;
        Blast xCarried;
        Explosive xExplosive;
        Talmor_Inventory_Item* pxStruck = pxVictim->GetInventory()->FindMatchingItem(static_cast<u32>(it->iStruckPart));
        if (pxStruck && pxStruck->GetQuantity() > 0 && ReadExplosive(*pxStruck, xExplosive) &&
            xCarried.Judge(xExplosive, xRequest))
            pxCarried = pxStruck;
        if (!pxCarried)
        {
            if (xCarried.eVerdict != Verdict::NO_EXPLOSIVE)
            {
                eVerdict = xCarried.eVerdict;
                rfMeasure = xCarried.fMeasure;
            }
            continue;
        }
        pxCarried->SetQuantity(0);
        rxHits.erase(it);
        return Verdict::TAKEN;
    }
    return eVerdict;
}

// The shots' blasts waiting for the hit right behind them, oldest first.
struct HeldBlast
{
    s32 iMachine = -1;
    u32 uShooterGuid = 0;
    f32 fTime = 0.0f;
    Talmor_EntityDamage_RequestRadial xRequest;
    // What a hit that came missed by (NO_HIT_CAME: none came near).
    Talmor_HitClaimBounds::Verdict eMiss = Talmor_HitClaimBounds::Verdict::NO_HIT_CAME;
    f32 fMissMeasure = Talmor_HitClaimBounds::fHELD_BLAST_SECONDS;
};
std::deque<HeldBlast>& HeldBlasts()
{
    static std::deque<HeldBlast> s_x;
    return s_x;
}

void RefuseHeldBlast(const HeldBlast& xHeld)
{
    KELTO_LIMITED_DEBUGPRINTF(Talmor_HitClaimBounds::Reports(),
                              "Radial damage request from machine %d of %g damage within %g m: %s (%g); refused.\n",
                              (int)xHeld.iMachine, (double)xHeld.xRequest.m_fDamage,
                              (double)xHeld.xRequest.m_fRadiusFor0PercentDamage,
                              Talmor_HitClaimBounds::Describe(xHeld.eMiss), (double)xHeld.fMissMeasure);
}

void DropOldHeldBlasts(f32 fNow)
{
    std::deque<HeldBlast>& rx = HeldBlasts();
    while (!rx.empty() && !(fNow - rx.front().fTime <= Talmor_HitClaimBounds::fHELD_BLAST_SECONDS))
    {
        RefuseHeldBlast(rx.front());
        rx.pop_front();
    }
}

// Holds a blast; past its machine's bound that machine's oldest held blast is refused.
void HoldBlast(const HeldBlast& xHeld)
{
    std::deque<HeldBlast>& rx = HeldBlasts();
    rx.push_back(xHeld);
    const auto fnSameMachine = [&](const HeldBlast& x) { return x.iMachine == xHeld.iMachine; };
    if (std::count_if(rx.begin(), rx.end(), fnSameMachine) >
        static_cast<std::ptrdiff_t>(Talmor_HitClaimBounds::uHELD_BLASTS_PER_MACHINE))
    {
        const auto itOldest = std::find_if(rx.begin(), rx.end(), fnSameMachine);
        RefuseHeldBlast(*itOldest);
        rx.erase(itOldest);
    }
}
}  // namespace

void Talmor_HitClaimBounds::ForEachHeldGun(const Talmor_ServerEntity_Actor& xActor,
                                           const std::function<bool(Talmor_InventoryWeapon_RangedWeapon&)>& fnVisit)
{
    WalkHeldGuns(xActor, [&](Talmor_InventoryWeapon_RangedWeapon* pxGun) { return fnVisit(*pxGun); });
}

Talmor_HitClaimBounds::Verdict Talmor_HitClaimBounds::ChargeHit(const Talmor_ServerEntity_Actor& xActor, u32 uWeaponHash,
                                                                 f32& rfRoundsPerSecond)
{
    rfRoundsPerSecond = 0.0f;
    Talmor_InventoryWeapon_RangedWeapon* pxNamed = nullptr;
    Talmor_InventoryWeapon_RangedWeapon* pxFastest = nullptr;
    WalkHeldGuns(xActor, [&](Talmor_InventoryWeapon_RangedWeapon* pxRanged) {
        if (!pxNamed && pxRanged->GetBlueprint() == uWeaponHash)
            pxNamed = pxRanged;
        if (!pxFastest || RoundsPerSecond(*pxRanged) * HitsPerRound(*pxRanged) >
                              RoundsPerSecond(*pxFastest) * HitsPerRound(*pxFastest))
            pxFastest = pxRanged;
        return true;
    });
    Talmor_InventoryWeapon_RangedWeapon* pxWeapon = pxNamed ? pxNamed : pxFastest;
    if (!pxWeapon)
        return Verdict::NO_ROUNDS;
    return ChargeGun(xActor, *pxWeapon, rfRoundsPerSecond);
}

Talmor_HitClaimBounds::Verdict Talmor_HitClaimBounds::ChargeGun(const Talmor_ServerEntity_Actor& xActor,
                                                                 Talmor_InventoryWeapon_RangedWeapon& rxGun,
                                                                 f32& rfRoundsPerSecond)
{
    Talmor_InventoryWeapon_RangedWeapon* pxWeapon = &rxGun;
    const u32 uHitsPerRound = HitsPerRound(*pxWeapon);
    rfRoundsPerSecond = RoundsPerSecond(*pxWeapon);
    const f32 fRate = RoundsPerSecond(*pxWeapon) * fRATE_SLACK * static_cast<f32>(uHitsPerRound);
    const f32 fCapacity =
        static_cast<f32>((std::clamp(pxWeapon->GetBurstMax(), 1u, uMAX_BURST) + uJITTER_ROUNDS) * uHitsPerRound);
    // The frame's unclamped clock: the real time stops counting during a long frame.
    const f32 fNow = static_cast<f32>(Kelto_Timers::GetMSecsSinceStart()) * 0.001f;
    DropLedgersOfGoneActors();
    Ledger& rxLedger = Ledgers()[{xActor.GetGuid(), pxWeapon->GetBlueprint()}];
    const f32 fHitSeconds = 1.0f / fRate;
    const f32 fMostSeconds = fCapacity * fHitSeconds;
    const auto [itBudget, bNew] = Budgets().try_emplace(xActor.GetGuid());
    Budget& rxBudget = itBudget->second;
    if (bNew)
        rxBudget = {fMostSeconds, fNow};
    rxBudget.Refill(fNow, fMostSeconds);
    // Each round the server's copy fired, or was told its owner fired, backs its hits once; a
    // copy made afresh (a new match's actor of the same GUID) starts its count again.
    const u32 uSpent = pxWeapon->GetRoundsSpent();
    if (uSpent < rxLedger.uRoundsCounted)
        rxLedger.uRoundsCounted = uSpent;
    const u64 uBacked = static_cast<u64>(rxLedger.uHitsBacked) +
                        static_cast<u64>(uSpent - rxLedger.uRoundsCounted) * uHitsPerRound;
    rxLedger.uHitsBacked = static_cast<u32>(std::min<u64>(uBacked, 0xFFFFFFFFu));
    rxLedger.uRoundsCounted = uSpent;
    // A gun the actor mans on a turret or a vehicle spends no rounds when it fires: the rate
    // alone bounds its hits.
    const bool bMounted = pxWeapon->GetParentSystem() != xActor.GetInventory();
    if (!bMounted && rxLedger.uHitsBacked == 0 && pxWeapon->GetRoundsInClip() == 0)
        return Verdict::NO_ROUNDS;
    // The budget holds seconds, a hit costs its share of one: a whole burst still fits after rounding.
    if (rxBudget.fSecondsLeft * fRate + 1e-3f < 1.0f)
        return Verdict::TOO_FAST;
    rxBudget.fSecondsLeft = std::max(rxBudget.fSecondsLeft - fHitSeconds, 0.0f);
    if (bMounted)
        return Verdict::TAKEN;
    // A hit no round the copy heard of backs fires the copy's next round: the claim is the
    // client's word that it fired, and the magazine bounds it as it bounds the shots.
    if (rxLedger.uHitsBacked == 0)
    {
        if (!pxWeapon->SpendRoundForHit())
            return Verdict::NO_ROUNDS;
        ++rxLedger.uRoundsCounted;
        rxLedger.uHitsBacked = uHitsPerRound;
    }
    --rxLedger.uHitsBacked;
    return Verdict::TAKEN;
}

namespace
{
void ForgetHeldClaims();
}  // namespace

void Talmor_HitClaimBounds::DropHeldBlasts() { DropOldHeldBlasts(ClaimClock()); }

void Talmor_HitClaimBounds::ForgetClaims()
{
    Ledgers().clear();
    Budgets().clear();
    Detonations().clear();
    TakenHits().clear();
    HeldBlasts().clear();
    ForgetHeldClaims();
    PlainHitReports().Reset();
}

f32 Talmor_HitClaimBounds::HitPointMargin(f32 fVictimSpeed)
{
    const f32 fSpeed = std::isfinite(fVictimSpeed) ? std::max(fVictimSpeed, Talmor_ServerEntity_Actor::fFASTEST_ON_FOOT)
                                                   : Talmor_ServerEntity_Actor::fFASTEST_ON_FOOT;
    return fSpeed * fHIT_LAG_SECONDS + fHIT_BODY_SLACK;
}

f32 Talmor_HitClaimBounds::HitPointRoom(u32 uVictimGuid)
{
    const Talmor_ServerEntity_PhysicalObject* pxObject =
        dynamic_cast<const Talmor_ServerEntity_PhysicalObject*>(Kelto_Entity_System::FindServerEntity(uVictimGuid, true));
    const f32 fSpeed = pxObject ? pxObject->GetVelocity().Magnitude() : 0.0f;
    const Talmor_ServerEntity_Actor* pxActor = dynamic_cast<const Talmor_ServerEntity_Actor*>(pxObject);
    const f32 fStep = pxActor ? pxActor->GetRecentReportStep(Talmor_ServerEntity_Actor::fMOVE_CATCH_UP_SECONDS +
                                                             fHIT_LAG_SECONDS)
                              : 0.0f;
    return HitPointMargin(fSpeed) + (std::isfinite(fStep) ? fStep : 0.0f);
}

Talmor_HitClaimBounds::Verdict Talmor_HitClaimBounds::JudgeVictim(const Kelto_Message& xMessage,
                                                                  const Claimant& xClaimant,
                                                                  Talmor_EntityDamage_RequestVictim& rxRequest,
                                                                  f32& rfMeasure)
{
    rfMeasure = 0.0f;
    if (!xMessage.IsReceived())
        return Verdict::TAKEN;
    // A damage type the server does not know has no multiplier where the victim's response reads types;
    // elsewhere it is taken only where the game's own claims name it: none (0) for a fall or the shot of
    // rounds that name none, and the types the named gun's shot names (below). A type the server knows is
    // one of those too, where it knows the named gun's rounds' type.
    const u32 uType = rxRequest.m_uDamageTypeHash;
    const bool bKnownType = IsKnownDamageType(uType);
    if (!bKnownType && ReadsDamageTypes(rxRequest.m_uVictimGuid))
        return Verdict::UNKNOWN_DAMAGE_TYPE;
    // A claim on its own actor harms nobody else.
    if (xClaimant.PlaysActor(rxRequest.m_uVictimGuid))
        return bKnownType || uType == 0 ? Verdict::TAKEN : Verdict::UNKNOWN_DAMAGE_TYPE;
    DropHeldBlasts();
    Kelto_Vector_3 xVictim;
    f32 fVictimRadius = 0.0f;
    // A hit on nothing the server has is no hit it saw: it backs nothing, not even a bullet camera.
    if (!FindVictim(rxRequest.m_uVictimGuid, xVictim, fVictimRadius))
        return Verdict::NO_VICTIM;

    // An actor is judged on its bones where the claimant's machine drew it, at the claim's stamp; any
    // other victim on its bounds grown by how far it can have moved. The point, its zone and its
    // line are all judged on that one body.
    const Kelto_Vector_3& xHit = rxRequest.m_xPosition;
    Kelto_Vector_3 xBodyOffset(0.0f, 0.0f, 0.0f);
    const bool bOnBones = FindDrawnBody(rxRequest.m_uVictimGuid, xMessage.GetTime(), xHit, xBodyOffset);
    const f32 fOffVictim = bOnBones ? MeasureDistanceToBones(rxRequest.m_uVictimGuid, xHit - xBodyOffset)
                                    : (xHit - xVictim).Magnitude();
    const f32 fHitRoom = bOnBones ? fHIT_LIMB_ROOM + fHIT_RECORD_ROOM
                                  : fVictimRadius + HitPointRoom(rxRequest.m_uVictimGuid);

    // The best any of the machine's actors could have done; the refusal names the nearest miss.
    Verdict eBest = Verdict::NO_ACTOR;
    f32 fBestMeasure = 0.0f;
    bool bBestPlain = false;
    f32 fBestPlainDamage = 0.0f;
    const Talmor_ServerEntity_Actor* pxShooter = nullptr;
    Talmor_InventoryWeapon_RangedWeapon* pxShooterWeapon = nullptr;
    const f32 fFactor = PlayerOnAIFactor();
    const f32 fScale = fFactor * fDAMAGE_SLACK;
    ForEachActor(xClaimant, [&](const Talmor_ServerEntity_Actor& xActor) {
        if (eBest == Verdict::TAKEN)
            return;
        // Range, damage and sight are all of the one weapon the claim names, which is in the actor's hands.
        const NamedGun xNamed = FindNamedWeapon(xActor, rxRequest);
        Talmor_InventoryWeapon_RangedWeapon* pxWeapon = xNamed.bInHand ? xNamed.pxGun : nullptr;
        const bool bCarried = xNamed.pxGun && !xNamed.bInHand;
        const Reach xReach = pxWeapon ? MeasureWeapon(*pxWeapon) : Reach();
        Verdict eVerdict = Verdict::TAKEN;
        f32 fMeasure = 0.0f;
        bool bPlain = false;
        const f32 fDistance = (xVictim - xActor.GetPosition()).Magnitude();
        if (bCarried)
            eVerdict = Verdict::NOT_IN_HAND;
        else if (!xReach.bArmed)
            eVerdict = Verdict::NO_WEAPON;
        else if (!bKnownType && uType != 0 && !pxWeapon->MayNameDamageType(uType))
            eVerdict = Verdict::UNKNOWN_DAMAGE_TYPE;
        else if (uType != 0 && !pxWeapon->MayNameDamageType(uType) && KnowsRoundsType(*pxWeapon))
            eVerdict = Verdict::NOT_ITS_DAMAGE_TYPE;
        else if (!(fDistance <= xReach.fRange + fVictimRadius + fMOVE_SLACK))
        {
            eVerdict = Verdict::BEYOND_RANGE;
            fMeasure = fDistance;
        }
        else if (!(fOffVictim <= fHitRoom))
        {
            eVerdict = Verdict::OFF_VICTIM;
            fMeasure = fOffVictim;
        }
        else if (!IsWithin(rxRequest.m_fDamage, xReach.fHitDamage * fScale) &&
                 !IsZoneHit(*pxWeapon, rxRequest, EyesOf(xActor), xReach.fHitDamage * fScale, xBodyOffset))
        {
            // A claim a zone could make, whose zone the bones do not show, is still the plain hit it also is;
            // a kill of a critical sphere carries the kill's damage, and only the second sphere's flags it.
            const bool bZoneClaim = std::isfinite(rxRequest.m_fDamage) && rxRequest.m_fDamage >= 0.0f &&
                                    (rxRequest.m_abHitFlags[Talmor_EntityDamage_RequestVictim::uHIT_FLAG_ZONE_KILL] ||
                                     rxRequest.m_abHitFlags[Talmor_EntityDamage_RequestVictim::uHIT_FLAG_SPHERE_B] ||
                                     rxRequest.m_fDamage == Talmor_InventoryWeapon_RangedWeapon::fKILL_DAMAGE ||
                                     rxRequest.m_fDamage <= xReach.fHitDamage * fScale *
                                                                MostZoneMultiplier(rxRequest.m_uDamageTypeHash));
            bPlain = bZoneClaim;
            if (!bZoneClaim)
            {
                eVerdict = Verdict::DAMAGE_TOO_HIGH;
                fMeasure = rxRequest.m_fDamage;
            }
        }
        if (eVerdict == Verdict::TAKEN && !xReach.bPassesThrough)
        {
            // The line of fire reaches the hit point; a point off the bounds of a victim judged by
            // them (it moved while the claim travelled) needs the victim in sight too, or a point
            // just short of a wall would stand for a victim close behind it.
            const Kelto_Vector_3 xEyes = EyesOf(xActor);
            if (IsHidden(xEyes, xHit, xActor.GetGuid()) ||
                (!bOnBones && fOffVictim > fVictimRadius + fSIGHT_SLACK && IsHidden(xEyes, xVictim, xActor.GetGuid())))
            {
                eVerdict = Verdict::NO_SIGHT;
                fMeasure = fDistance;
            }
        }
        if (eBest == Verdict::NO_ACTOR || eVerdict == Verdict::TAKEN || eVerdict > eBest)
        {
            eBest = eVerdict;
            fBestMeasure = fMeasure;
            bBestPlain = bPlain;
            fBestPlainDamage = xReach.fHitDamage * fFactor;
            pxShooter = &xActor;
            pxShooterWeapon = pxWeapon;
        }
    });
    rfMeasure = fBestMeasure;
    if (eBest != Verdict::TAKEN || !pxShooter || !pxShooterWeapon)
        return eBest;
    if (bBestPlain)
    {
        KELTO_LIMITED_DEBUGPRINTF(PlainHitReports(),
                                  "Victim damage request from machine %d on %u of %g damage: the victim's bones where "
                                  "its machine drew them do not show its zone; taken as a plain hit of %g.",
                                  (int)xMessage.GetSourceMachine(), rxRequest.m_uVictimGuid,
                                  (double)rxRequest.m_fDamage, (double)fBestPlainDamage);
        rxRequest.m_fDamage = std::min(rxRequest.m_fDamage, fBestPlainDamage);
        rxRequest.m_abHitFlags[Talmor_EntityDamage_RequestVictim::uHIT_FLAG_ZONE_KILL] = false;
        rxRequest.m_abHitFlags[Talmor_EntityDamage_RequestVictim::uHIT_FLAG_SPHERE_B] = false;
    }
    return ChargeGun(*pxShooter, *pxShooterWeapon, rfMeasure);
}

Talmor_HitClaimBounds::Verdict Talmor_HitClaimBounds::JudgeRadial(const Kelto_Message& xMessage,
                                                                  const Claimant& xClaimant,
                                                                  const Talmor_EntityDamage_RequestRadial& xRequest,
                                                                  f32& rfMeasure)
{
    rfMeasure = 0.0f;
    if (!xMessage.IsReceived())
        return Verdict::TAKEN;
    DropHeldBlasts();
    // The claimant's actor nearest the centre makes every check below.
    const Talmor_ServerEntity_Actor* pxShooter = nullptr;
    f32 fNearest = 0.0f;
    ForEachActor(xClaimant, [&](const Talmor_ServerEntity_Actor& xActor) {
        const f32 fDistance = (xRequest.m_xCentre - xActor.GetPosition()).Magnitude();
        if (!pxShooter || fDistance < fNearest)
        {
            pxShooter = &xActor;
            fNearest = fDistance;
        }
    });
    if (!pxShooter)
        return Verdict::NO_ACTOR;
    // Every explosive the server knows of bursts with a type its blueprints define (a round's is the one they
    // mark explosive) or with none; a blast of none that reaches a victim whose response reads types is
    // refused there.
    if (xRequest.m_uDamageTypeHash != 0 && !IsKnownDamageType(xRequest.m_uDamageTypeHash))
        return Verdict::UNKNOWN_DAMAGE_TYPE;
    // The client says where its blast burst, but nothing it fires or throws goes farther than
    // the longest path a ranged weapon's bullet takes.
    if (!(fNearest <= fMOVE_SLACK + Talmor_InventoryWeapon_RangedWeapon::GetLongestShotPath()))
    {
        rfMeasure = fNearest;
        return Verdict::CENTRE_TOO_FAR;
    }
    // A blast is the burst of an explosive the server knows of: a round of a weapon that fires
    // explosive rounds (one it fired), a projectile of the claimant's it set off there, or an
    // explosive a taken hit of the claimant's struck. Its damage and radii are that explosive's own.
    // A thrown explosive the actor still holds has not gone off: only its detonation backs a blast.
    Blast xBlast;
    if (const Talmor_InventoryWeapon_RangedWeapon* pxRounds = FindExplosiveRounds(*pxShooter, xRequest, xBlast))
        return ChargeHit(*pxShooter, pxRounds->GetBlueprint(), rfMeasure);
    // The server's detonation applied its blast to everyone in reach when it went off.
    if (TakeDetonation(xClaimant, xRequest, xBlast))
        return Verdict::DEALT_AT_DETONATION;
    f32 fCarriedMeasure = 0.0f;
    const Verdict eCarried = TakeCarriedExplosive(*pxShooter, xRequest, fCarriedMeasure);
    if (eCarried == Verdict::TAKEN)
        return eCarried;
    // The shot sends a carried explosive's blast before the hit that struck it.
    if (eCarried == Verdict::NO_EXPLOSIVE && xRequest.m_uSequenceId != 0)
    {
        const f32 fNow = ClaimClock();
        HeldBlast xHeld;
        xHeld.iMachine = xClaimant.iMachine;
        xHeld.uShooterGuid = pxShooter->GetGuid();
        xHeld.fTime = fNow;
        xHeld.xRequest = xRequest;
        // Whether the world shields a body from the blast is the server's test, never the sender's choice.
        xHeld.xRequest.m_bRequireLineOfSight = true;
        DropOldHeldBlasts(fNow);
        HoldBlast(xHeld);
        return Verdict::HELD;
    }
    rfMeasure = eCarried != Verdict::NO_EXPLOSIVE ? fCarriedMeasure : xBlast.fMeasure;
    return eCarried != Verdict::NO_EXPLOSIVE ? eCarried : xBlast.eVerdict;
}

void Talmor_HitClaimBounds::NoteDetonation(u32 uOwnerGuid, const Kelto_Vector_3& xAt, f32 fDamage, f32 fInnerRadius,
                                           f32 fOuterRadius)
{
    if (uOwnerGuid == KELTO_GUID_UNREGISTERED)
        return;
    const f32 fNow = ClaimClock();
    Detonation xDetonation;
    xDetonation.uOwnerGuid = uOwnerGuid;
    xDetonation.xAt = xAt;
    xDetonation.fTime = fNow;
    xDetonation.xExplosive = {fDamage, fInnerRadius, fOuterRadius};
    Detonations().push_back(xDetonation);
    DropOldDetonations(fNow);
}

s32 Talmor_HitClaimBounds::MeasureStruckPart(const Talmor_ServerEntity_Actor& xShooter,
                                             const Talmor_EntityDamage_RequestVictim& xRequest, f32 fClaimTime)
{
    if (!xRequest.m_abHitFlags[Talmor_EntityDamage_RequestVictim::uHIT_FLAG_SCOPED])
        return -1;
    const Talmor_ServerEntity_Actor* pxVictim = Talmor_ServerEntity_Actor::FindByGUID(xRequest.m_uVictimGuid);
    bool bCarries = false;
    if (pxVictim && pxVictim->GetInventory())
        pxVictim->GetInventory()->ForEachGroup([&](Talmor_Inventory_Group* pxGroup) {
            pxGroup->ForEachItem([&](Talmor_Inventory_Item* pxItem) {
                Explosive xExplosive;
                bCarries = pxItem->GetQuantity() > 0 && ReadExplosive(*pxItem, xExplosive);
                return !bCarries;
            });
            return !bCarries;
        });
    // Only a carrier's hit needs its bones tested once more.
    if (!bCarries)
        return -1;
    Kelto_Vector_3 xBodyOffset(0.0f, 0.0f, 0.0f);
    FindDrawnBody(xRequest.m_uVictimGuid, fClaimTime, xRequest.m_xPosition, xBodyOffset);
    return Talmor_EntityDamage_World::Get().FindStruckPart(xRequest.m_uVictimGuid, EyesOf(xShooter),
                                                           xRequest.m_xPosition, xBodyOffset);
}

void Talmor_HitClaimBounds::NoteTakenHit(u32 uShooterGuid, u32 uVictimGuid, const Kelto_Vector_3& xAt, s32 iStruckPart)
{
    const f32 fNow = ClaimClock();
    TakenHit xHit;
    xHit.uShooterGuid = uShooterGuid;
    xHit.uVictimGuid = uVictimGuid;
    xHit.xAt = xAt;
    xHit.fTime = fNow;
    xHit.iStruckPart = iStruckPart;
    TakenHits().push_back(xHit);
    DropOldTakenHits(fNow);
    DropOldHeldBlasts(fNow);
    std::deque<HeldBlast>& rxHeld = HeldBlasts();
    for (auto it = rxHeld.begin(); it != rxHeld.end(); ++it)
    {
        const Talmor_ServerEntity_Actor* pxShooter = Talmor_ServerEntity_Actor::FindByGUID(it->uShooterGuid);
        if (it->uShooterGuid != uShooterGuid || !pxShooter)
            continue;
        f32 fMeasure = 0.0f;
        const Verdict eVerdict = TakeCarriedExplosive(*pxShooter, it->xRequest, fMeasure);
        if (eVerdict != Verdict::TAKEN)
        {
            if (eVerdict != Verdict::NO_EXPLOSIVE)
            {
                it->eMiss = eVerdict;
                it->fMissMeasure = fMeasure;
            }
            continue;
        }
        Talmor_EntityDamage_RequestRadial xBlast = it->xRequest;
        rxHeld.erase(it);
        xBlast.Apply();
        return;
    }
}

Talmor_HitClaimBounds::Claimant Talmor_HitClaimBounds::ResolveClaimant(const Kelto_Message& xMessage)
{
    Claimant xClaimant;
    xClaimant.iMachine = xMessage.GetSourceMachine();
    const Talmor_Server_PlayerInfos* pxInfos = Talmor_Server::GetPlayerInfos();
    if (xClaimant.iMachine <= 0)
        return xClaimant;
    for (u32 u = 0; u < Kelto_Network::GetNumPlayersOnMachine(xClaimant.iMachine) && u < Claimant::uMAX_PLAYERS; ++u)
    {
        const u32 uPlayer = Kelto_Network::GetPlayerOnMachine(xClaimant.iMachine, u);
        xClaimant.auPlayers[xClaimant.uNumPlayers] = uPlayer;
        xClaimant.apxActors[xClaimant.uNumPlayers] =
            pxInfos && pxInfos->Exists(uPlayer) ? Talmor_ServerEntity_Actor::FindByGUID(pxInfos->GetActorGuid(uPlayer))
                                                : nullptr;
        ++xClaimant.uNumPlayers;
    }
    return xClaimant;
}

bool Talmor_HitClaimBounds::Claimant::Names(u32 uGuid) const
{
    if (uGuid == KELTO_GUID_UNREGISTERED)
        return false;
    const Talmor_ServerEntity_Projectile* pxProjectile = nullptr;
    for (u32 u = 0; u < uNumPlayers; ++u)
    {
        // A gun its actor mans on a turret or a vehicle fires in its name.
        if (auPlayers[u] == uGuid ||
            (apxActors[u] && (apxActors[u]->GetGuid() == uGuid || apxActors[u]->GetMountedTurretGuid() == uGuid ||
                              apxActors[u]->GetVehicleGuid() == uGuid)))
            return true;
        if (!pxProjectile && apxActors[u])
            pxProjectile = dynamic_cast<const Talmor_ServerEntity_Projectile*>(Kelto_Entity_System::FindServerEntity(uGuid, true));
        if (pxProjectile && apxActors[u] && pxProjectile->GetOwnerGuid() == apxActors[u]->GetGuid())
            return true;
    }
    return false;
}

bool Talmor_HitClaimBounds::Claimant::NamesOnlyItself(u32 uAttackerGuid, u32 uInstigatorGuid) const
{
    const bool bAttacker = Names(uAttackerGuid);
    const bool bInstigator = Names(uInstigatorGuid);
    return (bAttacker || bInstigator) && (bAttacker || uAttackerGuid == KELTO_GUID_UNREGISTERED) &&
           (bInstigator || uInstigatorGuid == KELTO_GUID_UNREGISTERED);
}

bool Talmor_HitClaimBounds::Claimant::NamesOnlyItselfOnceMounted(u32 uAttackerGuid, u32 uInstigatorGuid) const
{
    const auto Counts = [this](u32 uGuid) {
        if (Names(uGuid))
            return true;
        if (uGuid == KELTO_GUID_UNREGISTERED || !GetActor())
            return false;
        Kelto_Entity_Server* pxEntity = Kelto_Entity_System::FindServerEntity(uGuid, true);
        return dynamic_cast<Talmor_ServerEntity_Turret*>(pxEntity) || dynamic_cast<Talmor_ServerEntity_Vehicle*>(pxEntity);
    };
    const bool bAttacker = Counts(uAttackerGuid);
    const bool bInstigator = Counts(uInstigatorGuid);
    return (bAttacker || bInstigator) && (bAttacker || uAttackerGuid == KELTO_GUID_UNREGISTERED) &&
           (bInstigator || uInstigatorGuid == KELTO_GUID_UNREGISTERED);
}

bool Talmor_HitClaimBounds::Claimant::PlaysActor(u32 uGuid) const
{
    for (u32 u = 0; u < uNumPlayers; ++u)
        if (apxActors[u] && apxActors[u]->GetGuid() == uGuid)
            return true;
    return false;
}

const Talmor_ServerEntity_Actor* Talmor_HitClaimBounds::Claimant::GetActor() const
{
    for (u32 u = 0; u < uNumPlayers; ++u)
        if (apxActors[u])
            return apxActors[u];
    return nullptr;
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
    case Verdict::NO_VICTIM:
        return "the victim is no entity";
    case Verdict::NO_WEAPON:
        return "it names no gun its actor holds";
    case Verdict::NOT_IN_HAND:
        return "the gun it names is not the one its actor holds in hand";
    case Verdict::UNKNOWN_DAMAGE_TYPE:
        return "it names a damage type the server does not know";
    case Verdict::NOT_ITS_DAMAGE_TYPE:
        return "it names a damage type the shot of its gun does not deal";
    case Verdict::BEYOND_RANGE:
        return "the victim is beyond the range of the weapon it names";
    case Verdict::CENTRE_TOO_FAR:
        return "centred beyond any shot's reach of its actor";
    case Verdict::NO_SIGHT:
        return "the world hides the victim from its actor and no weapon it holds passes through";
    case Verdict::OFF_VICTIM:
        return "the hit point lies off the victim";
    case Verdict::DAMAGE_TOO_HIGH:
        return "more damage than one hit of the weapon it names deals";
    case Verdict::RADIUS_TOO_LARGE:
        return "a blast wider than any explosive its actor holds makes";
    case Verdict::NO_EXPLOSIVE:
        return "its actor holds no explosive the blast could come from, and no projectile of its, nor an explosive it "
               "struck, went off there";
    case Verdict::BLAST_TOO_STRONG:
        return "more damage than any explosive its actor holds deals";
    case Verdict::TOO_FAST:
        return "more hits than its weapon fires in the time";
    case Verdict::NO_ROUNDS:
        return "its weapon holds no round the hit could come from";
    case Verdict::DEALT_AT_DETONATION:
        return "the server dealt that blast when its projectile went off";
    case Verdict::HELD:
        return "held for the hit of its shot";
    case Verdict::NO_HIT_CAME:
        return "no hit of its shot that the server took struck an explosive there within the hold (s)";
    case Verdict::NOT_MANNED:
        return "it names as its attacker or instigator a turret or vehicle its actor does not man";
    }
    return "unknown";
}

namespace
{
// A victim request waiting for what its machine sent before it, kept as it came.
struct HeldClaim
{
    s32 iMachine = -1;
    f32 fHeldAt = 0.0f;
    u16 usID = 0;
    u32 uFromGuid = 0;
    u32 uToGuid = 0;
    f32 fStamp = 0.0f;
    std::vector<u8> aucData;
    std::function<bool(const Kelto_Message&)> fnJudge;
    u32 uVictimGuid = 0;
    f32 fDamage = 0.0f;
    Talmor_HitClaimBounds::Verdict eVerdict = Talmor_HitClaimBounds::Verdict::NO_ROUNDS;
    f32 fMeasure = 0.0f;
};
std::deque<HeldClaim>& HeldClaims()
{
    static std::deque<HeldClaim> s_x;
    return s_x;
}
// The claim JudgeHeldClaims hands to its judge, and whether that judge held it again.
HeldClaim* s_pxJudgedAgain = nullptr;
bool s_bHeldAgain = false;

void ForgetHeldClaims() { HeldClaims().clear(); }

void RefuseHeldClaim(const HeldClaim& xHeld)
{
    // Where the gate's own refusal of a victim request goes.
    KELTO_LIMITED_NOTEF(Talmor_HitClaimBounds::Reports(),
                        "Victim damage request from machine %d on %u of %g damage: %s (%g), and nothing its "
                        "machine sent within %g s backed it; refused.",
                        (int)xHeld.iMachine, xHeld.uVictimGuid, (double)xHeld.fDamage,
                        Talmor_HitClaimBounds::Describe(xHeld.eVerdict), (double)xHeld.fMeasure,
                        (double)Talmor_HitClaimBounds::fHELD_CLAIM_SECONDS);
}
}  // namespace

bool Talmor_HitClaimBounds::WaitsForEarlierMessages(Verdict eVerdict)
{
    switch (eVerdict)
    {
    // A reload fills the magazine; a switch puts the carried gun in hand; a pickup, a loadout, a turret's
    // or a vehicle's mount gives the actor the gun it names.
    case Verdict::NO_ROUNDS:
    case Verdict::NOT_IN_HAND:
    case Verdict::NO_WEAPON:
    case Verdict::NOT_MANNED:
        return true;
    default:
        return false;
    }
}

bool Talmor_HitClaimBounds::HoldVictimClaim(const Kelto_Message& xMessage, Verdict eVerdict, f32 fMeasure,
                                            u32 uVictimGuid, f32 fDamage,
                                            std::function<bool(const Kelto_Message&)> fnJudge)
{
    if (!xMessage.IsReceived() || !WaitsForEarlierMessages(eVerdict) || !fnJudge)
        return false;
    if (s_pxJudgedAgain)
    {
        s_pxJudgedAgain->eVerdict = eVerdict;
        s_pxJudgedAgain->fMeasure = fMeasure;
        s_bHeldAgain = true;
        return true;
    }
    std::deque<HeldClaim>& rxHeld = HeldClaims();
    const s32 iMachine = xMessage.GetSourceMachine();
    if (std::count_if(rxHeld.begin(), rxHeld.end(), [&](const HeldClaim& x) { return x.iMachine == iMachine; }) >=
        static_cast<std::ptrdiff_t>(uHELD_CLAIMS_PER_MACHINE))
        return false;
    HeldClaim xHeld;
    xHeld.iMachine = iMachine;
    xHeld.fHeldAt = ClaimClock();
    xHeld.usID = xMessage.GetID();
    xHeld.uFromGuid = xMessage.GetFromGuid();
    xHeld.uToGuid = xMessage.GetToGuid();
    xHeld.fStamp = xMessage.GetTime();
    const u8* pucData = static_cast<const u8*>(xMessage.GetConstData());
    if (pucData)
        xHeld.aucData.assign(pucData, pucData + xMessage.GetDataSize());
    xHeld.fnJudge = std::move(fnJudge);
    xHeld.uVictimGuid = uVictimGuid;
    xHeld.fDamage = fDamage;
    xHeld.eVerdict = eVerdict;
    xHeld.fMeasure = fMeasure;
    rxHeld.push_back(std::move(xHeld));
    return true;
}

void Talmor_HitClaimBounds::JudgeHeldClaims()
{
    // Every frame calls this: with nothing held it makes no queue (a new deque allocates).
    if (HeldClaims().empty())
        return;
    std::deque<HeldClaim> xWaiting;
    xWaiting.swap(HeldClaims());
    const f32 fNow = ClaimClock();
    for (HeldClaim& xHeld : xWaiting)
    {
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(
            xHeld.usID, static_cast<u32>(xHeld.aucData.size()), 0, xHeld.aucData.empty() ? nullptr : xHeld.aucData.data());
        bool bJudged = false;
        s_bHeldAgain = false;
        if (pxMessage)
        {
            pxMessage->SetFromGuid(xHeld.uFromGuid);
            pxMessage->SetToGuid(xHeld.uToGuid);
            pxMessage->SetReceivedFrom(xHeld.iMachine);
            pxMessage->SetTime(xHeld.fStamp);
            s_pxJudgedAgain = &xHeld;
            bJudged = xHeld.fnJudge(*pxMessage);
            s_pxJudgedAgain = nullptr;
            Kelto_Network::FreeMessage(pxMessage);
        }
        // Taken, or refused for what no later message changes: its judge has said so.
        if (bJudged && !s_bHeldAgain)
            continue;
        if (!(fNow - xHeld.fHeldAt <= fHELD_CLAIM_SECONDS))
        {
            RefuseHeldClaim(xHeld);
            continue;
        }
        HeldClaims().push_back(std::move(xHeld));
    }
    s_bHeldAgain = false;
}
