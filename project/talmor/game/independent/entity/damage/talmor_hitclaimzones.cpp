// Where a claimed bullet hit met its victim. The server's twin of an actor has the body's bones; the claimant's
// machine drew that body a moment behind where the server holds it now, so every test runs on the twin's bones
// moved to where the claimant's machine drew them (the body's recent places, by the claim's time).
// The claimant's own bone test puts a player's hit in a zone, which lets the hit do more than a plain hit's
// damage: the zone's multiplier, or a kill in a critical zone. The server takes that only where the twin's
// bones, tested one by one along the claimed line, show the zone; the test runs only for a claim above a plain
// hit, so ordinary claims cost nothing more.

#include "project/talmor/game/independent/entity/damage/talmor_hitclaimbounds.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/core/maths/kelto_rayintersection.h"
#include "kelto/independent/entity/kelto_posandoriinterpolator.h"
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
// The critical spheres a gun of the first two slots kills in: each about a marker of the victim's skin, met by
// the bullet's way on from where it struck a zone that sphere guards (the first: zones 3 and 4; the second,
// which the claim flags: zones 2 and 1).
const u32 uMARKER_SPHERE_A = 0x888689A5;
const u32 uMARKER_SPHERE_B = 0x888689A4;
const u32 auSPHERE_A_ZONES[2] = {3, 4};
const u32 auSPHERE_B_ZONES[2] = {2, 1};
} // namespace

namespace
{
// The bones of the server's twin of an actor; null when it has none to test.
Talmor_BoneLOSBody* FindBones(u32 uVictimGuid, Talmor_ClientEntity_Actor*& rpxTwin)
{
    rpxTwin = Talmor_ClientEntity_Actor::FindByGUID(uVictimGuid);
    Talmor_BoneLOSBody* pxBody = rpxTwin ? rpxTwin->GetBoneLOSBody() : nullptr;
    return pxBody && pxBody->HasBodyPartData() ? pxBody : nullptr;
}

bool HasEither(const Talmor_HitClaimBounds::Zones& xZones, const u32 (&auZones)[2])
{
    for (u32 u = 0; u < xZones.uNum; ++u)
        if (xZones.auZones[u] == auZones[0] || xZones.auZones[u] == auZones[1])
            return true;
    return false;
}

// Whether the line from the eyes, on from the point it struck, meets the sphere about the twin's marker moved by
// xBodyOffset; false when the twin has no such marker.
bool IsSphereOnLine(u32 uVictimGuid, u32 uMarkerHash, f32 fRadius, const Kelto_Vector_3& xEyes, const Kelto_Vector_3& xAt,
                    const Kelto_Vector_3& xBodyOffset)
{
    Talmor_ClientEntity_Actor* pxTwin = Talmor_ClientEntity_Actor::FindByGUID(uVictimGuid);
    Kelto_Animation* pxAnimation = pxTwin ? pxTwin->GetAnimation() : nullptr;
    Kelto_Vector_3 xMarker;
    if (!pxAnimation || !pxAnimation->GetMarkerPointTransform(uMarkerHash, &xMarker, nullptr, true))
        return false;
    Kelto_Vector_3 xDirection = xAt - xEyes;
    const f32 fDistance = xDirection.Magnitude();
    if (!(fDistance > 0.0f) || !std::isfinite(fDistance) || !(fRadius > 0.0f) || !std::isfinite(fRadius))
        return false;
    xDirection = xDirection * (1.0f / fDistance);
    // The sphere grows by the room the records' places leave; the point struck may lie within it.
    f32 fAlong = 0.0f;
    return Kelto_Maths::RayIntersectsSphere(xAt, xDirection, xMarker + xBodyOffset,
                                            fRadius + Talmor_HitClaimBounds::fHIT_RECORD_ROOM, &fAlong, true);
}

// How far a point lies outside a box (0 within it).
f32 DistanceOutside(const Kelto_Vector_3& xPoint, const Kelto_Bounding_Box& xBox)
{
    const Kelto_Vector_3 xMin = xBox.GetMin();
    const Kelto_Vector_3 xMax = xBox.GetMax();
    auto Beyond = [](f32 f, f32 fMin, f32 fMax) { return f < fMin ? fMin - f : (f > fMax ? f - fMax : 0.0f); };
    return Kelto_Vector_3(Beyond(xPoint.x, xMin.x, xMax.x), Beyond(xPoint.y, xMin.y, xMax.y),
                          Beyond(xPoint.z, xMin.z, xMax.z))
        .Magnitude();
}
} // namespace

bool Talmor_HitClaimBounds::FindDrawnBody(u32 uVictimGuid, f32 fClaimTime, const Kelto_Vector_3& xHit,
                                          Kelto_Vector_3& rxOffset)
{
    rxOffset = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    const Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(uVictimGuid);
    Talmor_ClientEntity_Actor* pxTwin = nullptr;
    Talmor_BoneLOSBody* pxBody = FindBones(uVictimGuid, pxTwin);
    Kelto_Vector_3 xCentre;
    f32 fRadius = 0.0f;
    if (!pxActor || pxActor->GetPlaceHistory().IsEmpty() || !pxBody || !pxBody->GetBoundingSphere(xCentre, fRadius))
        return false;
    // A bullet test places the twin's bones where the twin stands.
    const Kelto_Vector_3 xTwinPlace = pxTwin->GetPosition();
    // A time from the server's future counts as now.
    const f32 fNow = Kelto_Timers::GetSyncedTime();
    const f32 fTime = std::isfinite(fClaimTime) ? std::min(fClaimTime, fNow) : fNow;
    const f32 fOffset = Kelto_PosAndOriInterpolator::DEFAULT_TIME_OFFSET;
    // Older than its ring a victim's path is only its oldest place.
    static_assert(Talmor_PlaceHistory::fLEAST_SPAN >= Kelto_PosAndOriInterpolator::DEFAULT_TIME_OFFSET + fHIT_LINK_SECONDS,
                  "the place history spans the judged span");
    // A stamp the sender made old reaches no older place than an honest stamp can: the span is judged back from
    // now at most, whatever the stamp says.
    const f32 fOldest = fNow - fOffset - fHIT_LINK_SECONDS;
    const f32 fFrom = std::max(fTime - fOffset - fHIT_LINK_SECONDS, fOldest);
    const f32 fTo = std::max(fTime, fFrom);
    Kelto_Vector_3 xPlace;
    if (!pxActor->GetPlaceHistory().NearestPlace(fFrom, fTo, xHit - (xCentre - xTwinPlace), xPlace))
        return false;
    rxOffset = xPlace - xTwinPlace;
    return true;
}

f32 Talmor_HitClaimBounds::MeasureDistanceToBones(u32 uVictimGuid, const Kelto_Vector_3& xPoint)
{
    Talmor_ClientEntity_Actor* pxTwin = nullptr;
    Talmor_BoneLOSBody* pxBody = FindBones(uVictimGuid, pxTwin);
    f32 fNearest = std::numeric_limits<f32>::infinity();
    if (!pxBody)
        return fNearest;
    pxBody->PrepareBones(false);
    const u32 uSkins = std::min(pxBody->GetNumSkins(), 3u);
    for (u32 k = 0; k < uSkins; ++k)
        for (u32 b = 0; b < pxBody->GetNumCollisionBones(k); ++b)
        {
            if (pxBody->IsBoneDisabled(b))
                continue;
            Kelto_Vector_3 xBone(0.0f, 0.0f, 0.0f);
            Kelto_Matrix_3x3 xOrientation;
            pxBody->GetBoneWorldTransform(b, false, xBone, xOrientation);
            Kelto_Bounding_Box xBox;
            if (pxBody->GetBoneTestBox(k, b, xBox))
                fNearest = std::min(fNearest, DistanceOutside(xOrientation * (xPoint - xBone), xBox));
            else if (pxBody->HasBoneShape(k, b))
            {
                // Towards the bone: where that ray meets its shape, or the bone itself.
                Kelto_Vector_3 xTowards = xBone - xPoint;
                const f32 fLength = xTowards.Magnitude();
                Talmor_BoneLOSBody::Hit xHit;
                if (!(fLength > 1e-4f))
                    fNearest = 0.0f;
                else if (pxBody->RayTestBoneShape(k, b, xBone, xOrientation, xPoint, xTowards * (1.0f / fLength), fLength,
                                                  xHit))
                    fNearest = std::min(fNearest, xHit.m_fDistance);
                else
                    fNearest = std::min(fNearest, fLength);
            }
        }
    return fNearest;
}

Talmor_HitClaimBounds::Zones Talmor_HitClaimBounds::MeasureZones(u32 uVictimGuid, const Kelto_Vector_3& xFrom,
                                                                   const Kelto_Vector_3& xAt,
                                                                   const Kelto_Vector_3& xBodyOffset)
{
    Zones xZones;
    Talmor_ClientEntity_Actor* pxVictim = Talmor_ClientEntity_Actor::FindByGUID(uVictimGuid);
    // The line against the bones moved by the offset is the line moved back against the bones as they stand.
    const Kelto_Vector_3 xStart = xFrom - xBodyOffset;
    Kelto_Vector_3 xDirection = xAt - xFrom;
    const f32 fDistance = xDirection.Magnitude();
    if (!pxVictim || !(fDistance > 0.0f) || !std::isfinite(fDistance))
        return xZones;
    xDirection = xDirection * (1.0f / fDistance);
    const f32 fLength = fDistance + fZONE_LINE_BEYOND;
    // No lead for a bullet's flight: the offset places the body.
    Talmor_ClientEntity_PhysicalObject::BeginBulletLOSTest(xStart, 0.0f, false);
    const Kelto_LOS_InputData xInput(xStart, xDirection, 0, fLength);
    Kelto_LOS_Result xResult;
    xResult.Initialise(fLength);
    const bool bHit = pxVictim->TestLineOfSight(xInput, xResult);
    Talmor_ClientEntity_PhysicalObject::EndBulletLOSTest();
    const Talmor_BoneSurfaceIntersectionList* pxList = pxVictim->GetBoneIntersectionList();
    if (!bHit || !pxList || pxList->GetFrame() != Kelto_Timers::GetFrameNumber())
        return xZones;
    xZones.iNearestBone = xResult.m_iPartID;
    xZones.iNearestAttachment = pxList->GetNearestAttachmentID();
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

bool Talmor_HitClaimBounds::IsZoneHit(const Talmor_InventoryWeapon_RangedWeapon& xWeapon,
                                      const Talmor_EntityDamage_RequestVictim& xRequest, const Kelto_Vector_3& xEyes,
                                      f32 fPlainMax, const Kelto_Vector_3& xBodyOffset)
{
    const Zones xZones = MeasureZones(xRequest.m_uVictimGuid, xEyes, xRequest.m_xPosition, xBodyOffset);
    if (xZones.uNum == 0)
        return false;
    // A kill in a critical zone, within the weapon's critical range (none: any range).
    if (xRequest.m_abHitFlags[Talmor_EntityDamage_RequestVictim::uHIT_FLAG_ZONE_KILL] && xZones.bCritical)
    {
        const f32 fRange = xWeapon.GetCriticalRange();
        if (fRange < 0.0f || (xRequest.m_xPosition - xEyes).Magnitude() <= fRange + fMOVE_SLACK)
            return std::isfinite(xRequest.m_fDamage) && xRequest.m_fDamage >= 0.0f;
    }
    // A kill of a critical sphere: the claimed line, on from the claimed point, meets the sphere about the twin's
    // marker where the claimant's machine drew it (the shot runs its ray to the bullet's exit from the body, on
    // the same line), after the bones showed the zone that sphere guards. A claim whose sphere the twin does
    // not show, or whose twin has no such marker, is not a kill.
    if (xRequest.m_fDamage == Talmor_InventoryWeapon_RangedWeapon::fKILL_DAMAGE &&
        !xRequest.m_abHitFlags[Talmor_EntityDamage_RequestVictim::uHIT_FLAG_ZONE_KILL] &&
        (xWeapon.GetSlot() == 0 || xWeapon.GetSlot() == 1))
    {
        const bool bSecond = xRequest.m_abHitFlags[Talmor_EntityDamage_RequestVictim::uHIT_FLAG_SPHERE_B];
        if (HasEither(xZones, bSecond ? auSPHERE_B_ZONES : auSPHERE_A_ZONES) &&
            IsSphereOnLine(xRequest.m_uVictimGuid, bSecond ? uMARKER_SPHERE_B : uMARKER_SPHERE_A,
                           bSecond ? xWeapon.GetCriticalRadiusB() : xWeapon.GetCriticalRadiusA(), xEyes,
                           xRequest.m_xPosition, xBodyOffset))
            return true;
    }
    if (!IsKnownDamageType(xRequest.m_uDamageTypeHash))
        return false;
    const f32 fMultiplier = Talmor_InventoryWeapon_RangedWeapon::ComputeZoneDamageMultiplier(
        xZones.auZones, xZones.uNum, xRequest.m_uDamageTypeHash);
    return fMultiplier > 1.0f && std::isfinite(xRequest.m_fDamage) && xRequest.m_fDamage >= 0.0f &&
           xRequest.m_fDamage <= fPlainMax * fMultiplier;
}

// A claim of a type the level does not name has no zone multiplier to read (its responses would zero it, and
// report so).
bool Talmor_HitClaimBounds::IsKnownDamageType(u32 uDamageTypeHash)
{
    return Kelto_Blueprint_System::GetBlueprint(Talmor_EntityDamage::uDAMAGETYPE_BLUEPRINT_TYPE, uDamageTypeHash) !=
           nullptr;
}

f32 Talmor_HitClaimBounds::MostZoneMultiplier(u32 uDamageTypeHash)
{
    // One zone of each group the zones' multipliers are read by.
    const u32 auZones[] = {0, 4, 8, 9, uZONE_CRITICAL_A};
    if (!IsKnownDamageType(uDamageTypeHash))
        return 1.0f;
    return std::max(Talmor_InventoryWeapon_RangedWeapon::ComputeZoneDamageMultiplier(auZones, 5, uDamageTypeHash), 1.0f);
}
