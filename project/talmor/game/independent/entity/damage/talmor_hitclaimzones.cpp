// The zones of a claimed bullet hit. The claimant's own bone test puts a player's hit in a zone, which lets the
// hit do more than a plain hit's damage: the zone's multiplier, or a kill in a critical zone. The server takes
// that only where its own twin of the victim, tested bone by bone along the claimed line, shows the zone; the
// test runs only for a claim above a plain hit, so ordinary claims cost nothing more.

#include "project/talmor/game/independent/entity/damage/talmor_hitclaimbounds.h"

#include <cmath>

#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_los_records.h"
#include "project/talmor/game/independent/entity/damage/talmor_entitydamage.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_bonesurfaceintersectionlist.h"
#include "project/talmor/game/independent/inventory/items/weapons/talmor_inventoryweapon_rangedweapon.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_system.h"

namespace
{
// The critical zones a bullet kills in (the head's and the neck's).
const u32 uZONE_CRITICAL_A = 10;
const u32 uZONE_CRITICAL_B = 9;
// How far past the claimed point the line runs: the claimed point lies on the body's surface.
const f32 fZONE_LINE_BEYOND = 1.0f;
const u32 uMAX_ZONES = 16;
} // namespace

Talmor_HitClaimBounds::Zones Talmor_HitClaimBounds::MeasureZones(u32 uVictimGuid, const Kelto_Vector_3& xFrom,
                                                                   const Kelto_Vector_3& xAt)
{
    Zones xZones;
    Talmor_ClientEntity_Actor* pxVictim = Talmor_ClientEntity_Actor::FindByGUID(uVictimGuid);
    Kelto_Vector_3 xDirection = xAt - xFrom;
    const f32 fDistance = xDirection.Magnitude();
    if (!pxVictim || !(fDistance > 0.0f) || !std::isfinite(fDistance))
        return xZones;
    xDirection = xDirection * (1.0f / fDistance);
    const f32 fLength = fDistance + fZONE_LINE_BEYOND;
    // Where the server's copies stand now: no lead for a bullet's flight.
    Talmor_ClientEntity_PhysicalObject::BeginBulletLOSTest(xFrom, 0.0f, false);
    const Kelto_LOS_InputData xInput(xFrom, xDirection, 0, fLength);
    Kelto_LOS_Result xResult;
    xResult.Initialise(fLength);
    const bool bHit = pxVictim->TestLineOfSight(xInput, xResult);
    Talmor_ClientEntity_PhysicalObject::EndBulletLOSTest();
    const Talmor_BoneSurfaceIntersectionList* pxList = pxVictim->GetBoneIntersectionList();
    if (!bHit || !pxList || pxList->GetFrame() != Kelto_Timers::GetFrameNumber())
        return xZones;
    xZones.iNearestBone = xResult.m_iPartID;
    for (u32 uBone = 0; uBone < pxList->GetNumBones() && xZones.uNum < uMAX_ZONES; ++uBone)
    {
        if (!pxList->IsBoneHit(uBone))
            continue;
        const u32 uZone = Talmor_ClientEntity_Actor::GetHitRegion(uBone);
        bool bKnown = false;
        for (u32 u = 0; u < xZones.uNum; ++u)
            bKnown = bKnown || xZones.auZones[u] == uZone;
        if (!bKnown)
            xZones.auZones[xZones.uNum++] = uZone;
        xZones.bCritical = xZones.bCritical || uZone == uZONE_CRITICAL_A || uZone == uZONE_CRITICAL_B;
    }
    return xZones;
}

bool Talmor_HitClaimBounds::IsZoneHit(const Talmor_ServerEntity_Actor& xShooter,
                                      const Talmor_EntityDamage_RequestVictim& xRequest, const Kelto_Vector_3& xEyes,
                                      f32 fPlainMax)
{
    const Zones xZones = MeasureZones(xRequest.m_uVictimGuid, xEyes, xRequest.m_xPosition);
    if (xZones.uNum == 0)
        return false;
    const Talmor_Inventory_System* pxInventory = xShooter.GetInventory();
    const Talmor_InventoryWeapon_RangedWeapon* pxWeapon =
        pxInventory ? dynamic_cast<const Talmor_InventoryWeapon_RangedWeapon*>(pxInventory->FindItem(xRequest.m_uWeaponHash))
                    : nullptr;
    // A kill in a critical zone, within the weapon's critical range (none: any range).
    if (xRequest.m_abHitFlags[Talmor_EntityDamage_RequestVictim::uHIT_FLAG_ZONE_KILL] && xZones.bCritical && pxWeapon)
    {
        const f32 fRange = pxWeapon->GetCriticalRange();
        if (fRange < 0.0f || (xRequest.m_xPosition - xEyes).Magnitude() <= fRange + fMOVE_SLACK)
            return std::isfinite(xRequest.m_fDamage) && xRequest.m_fDamage >= 0.0f;
    }
    const f32 fMultiplier = Talmor_InventoryWeapon_RangedWeapon::ComputeZoneDamageMultiplier(
        xZones.auZones, xZones.uNum, xRequest.m_uDamageTypeHash);
    return fMultiplier > 1.0f && std::isfinite(xRequest.m_fDamage) && xRequest.m_fDamage >= 0.0f &&
           xRequest.m_fDamage <= fPlainMax * fMultiplier;
}
