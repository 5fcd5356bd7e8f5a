// A bullet's flight: steps bent by wind and gravity, the longest path, the AI's
// drop compensation and the notices to actors a bullet passed.
#include "project/talmor/game/independent/inventory/items/weapons/talmor_inventoryweapon_rangedweapon.h"

#include <cstring>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/core/maths/kelto_los_records.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "project/talmor/game/independent/camera/talmor_bulletpathentry.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/inventory/items/weapons/talmor_rangedweapon_clienteffectshandler.h"
#include "project/talmor/game/independent/inventory/items/weapons/talmor_rangedweapon_shotworld.h"
#include "project/talmor/game/independent/inventory/items/weapons/talmor_rangefinder.h"
#include "project/talmor/game/independent/inventory/talmor_ammostore.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_system.h"

namespace
{
const u32 uKEY_DIFFICULTY_WIND = 0x8837EEB1;
const u32 uKEY_DIFFICULTY_GRAVITY = 0xA5344705;
// The path limit for a weapon in a slot other than 0. Slot 0 instead derives its limit from its
// step length and the number of path entries.
const f32 fNON_SLOT0_MAX_PATH = 500.0f;
const f32 fDEFAULT_WIND_DRIFT = 1.0f;
const f32 fDEFAULT_GRAVITY = 10.0f;
const f32 fAI_NEAR_MISS_SHIFT = 0.33f;
const f32 fAI_NEAR_MISS_SQUARED = 0.25f;
const u32 uAIMING_MODE_SCOPED = 3;
const u32 uAIMING_MODE_BINOCULARS = 4;

void WriteU32(u8* puc, u32 u) { std::memcpy(puc, &u, 4); }
void WriteF32(u8* puc, f32 f) { std::memcpy(puc, &f, 4); }
} // namespace

// Gives 999 when the weapon has no inventory system. Code that builds a line-of-sight query must
// turn that value into 0, as StepBullet and PredictScopeImpact do.
u32 Talmor_InventoryWeapon_RangedWeapon::GetOwnerGuid() const
{
    const Talmor_Inventory_System* pxSystem = GetParentSystem();
    return pxSystem ? pxSystem->GetOwnerGuid() : 999;
}

// Null when the weapon has no inventory system or the system has no ammunition store. StepBullet
// then falls back on the default drift and gravity, so a null here is not an error.
Talmor_AmmoType* Talmor_InventoryWeapon_RangedWeapon::GetAmmoRecord() const
{
    Talmor_Inventory_System* pxSystem = GetParentSystem();
    Talmor_AmmoStore* pxStore = pxSystem ? pxSystem->GetAmmoStore() : nullptr;
    return pxStore ? pxStore->GetOrCreateAmmoType(m_uAmmoType) : nullptr;
}

// Takes the larger of the two limits GetMaxPathLength chooses between, whatever slot this weapon
// is in. If the slot 0 product came to 800 the result would be 800; if it came to 300 it would be
// 500.
f32 Talmor_InventoryWeapon_RangedWeapon::GetLongestShotPath()
{
    const f32 fSlot0 = GetShotLOSStep() * static_cast<f32>(uMAX_PATH_ENTRIES);
    return fSlot0 > fNON_SLOT0_MAX_PATH ? fSlot0 : fNON_SLOT0_MAX_PATH;
}

f32 Talmor_InventoryWeapon_RangedWeapon::GetMaxPathLength() const
{
    return GetSlot() != 0 ? fNON_SLOT0_MAX_PATH : GetShotLOSStep() * static_cast<f32>(uMAX_PATH_ENTRIES);
}

// Moves a bullet by one step and updates position, direction and speed in place, so a caller flies
// a whole path by calling it repeatedly with the same variables. The return value is the distance
// really covered, which is shorter than the step when the line-of-sight test hits. A null pfSpeed
// gives a straight ray.
f32 Talmor_InventoryWeapon_RangedWeapon::StepBullet(Kelto_Vector_3& rxPosition, Kelto_Vector_3& rxDirection,
                                                    f32 fStepLength, f32* pfSpeed, Kelto_LOS_Result* pxResult,
                                                    bool bTestLineOfSight) const
{
    Kelto_Vector_3 xStartVelocity(0.0f, 0.0f, 0.0f);
    Kelto_Vector_3 xEndVelocity(0.0f, 0.0f, 0.0f);
    Kelto_Vector_3 xPath = rxDirection;
    // Time is the step over the speed: without a speed above 0 (a muzzle speed of 0 in data, or a
    // minimum speed of 0 after a penetration) the bullet steps straight, as a ray does.
    const bool bWithSpeed = pfSpeed && *pfSpeed > 0.0f && fStepLength > 0.0f;
    if (bWithSpeed)
    {
        // A step of 10 at speed 500 lasts 0.02. With the default gravity of 10 the end velocity's
        // y then changes by 0.2 and the average velocity's y by 0.1.
        const f32 fTime = fStepLength / *pfSpeed;
        xStartVelocity = rxDirection * *pfSpeed;
        xEndVelocity = xStartVelocity;
        const Talmor_AmmoType* pxAmmo = GetAmmoRecord();
        const Kelto_Blueprint* pxDifficulty = Talmor_Settings::GetWeaponDifficultyBlueprint();
        // Without a difficulty blueprint wind applies. With one, wind applies only if the
        // blueprint switches it on, since a missing key reads as false. Gravity below follows the
        // same rule.
        if (!pxDifficulty || pxDifficulty->GetBlueprintValueBool(uKEY_DIFFICULTY_WIND, false))
        {
            Kelto_Vector_3 xWind = Talmor_RangedWeapon_ShotWorld::Get().GetWorldWind();
            const f32 fStrength = xWind.Magnitude();
            if (fStrength > 0.0f)
            {
                // The strength is taken out here and multiplied back in below, so the dot product
                // measures only how far the wind points sideways: 1 for a full crosswind, 0 for
                // wind along the path.
                xWind = xWind * (1.0f / fStrength);
                const f32 fDrift = pxAmmo ? pxAmmo->GetBulletWindDrift() : fDEFAULT_WIND_DRIFT;
                Kelto_Matrix_3x3 xOrientation;
                Kelto_Matrix_3x3::FromDirection(xOrientation, rxDirection);
                // Only the wind across the bullet's path acts on it.
                const Kelto_Vector_3 xSideways = xOrientation.GetColumn0();
                xEndVelocity += xSideways * (fStrength * fDrift) * xSideways.Dot(xWind) * fTime;
            }
        }
        if (!pxDifficulty || pxDifficulty->GetBlueprintValueBool(uKEY_DIFFICULTY_GRAVITY, false))
        {
            // Added as data gives it: the sign of the ammunition's value decides the drop.
            xEndVelocity.y += (pxAmmo ? pxAmmo->GetBulletGravity() : fDEFAULT_GRAVITY) * fTime;
        }
        // The mean of start and end velocity is the straight chord of the curved step, which is
        // what a constant acceleration gives. Only its direction is needed, because the distance
        // comes from the step length.
        xPath = (xStartVelocity + xEndVelocity) * 0.5f;
        xPath.Normalise();
    }

    f32 fDistance = fStepLength;
    if (bTestLineOfSight)
    {
        const u32 uOwner = GetOwnerGuid();
        const Kelto_LOS_InputData xInput(rxPosition, xPath, uOwner == 999 ? 0u : uOwner, fStepLength);
        Kelto_LOS_Result xResult;
        // The result starts out at the full step length, so a query that finds nothing leaves the
        // bullet covering the whole step.
        xResult.Initialise(fStepLength);
        Talmor_RangedWeapon_ShotWorld::Get().QueryWorldAndEntities(xInput, xResult);
        fDistance = xResult.m_fDistanceToIntersection;
        if (pxResult)
            *pxResult = xResult;
    }
    else if (pxResult)
    {
        // Without a test the caller's result is still reset, so it can't carry a hit over from an
        // earlier step.
        pxResult->Initialise(fStepLength);
    }

    if (bWithSpeed)
    {
        // A hit ends the step early, so the velocity is taken at that fraction: stopped at 4 of
        // 10, it is 0.4 of the end velocity plus 0.6 of the start velocity. The division holds
        // because bWithSpeed requires a step above 0.
        const f32 f = fDistance / fStepLength;
        Kelto_Vector_3 xVelocity = xEndVelocity * f + xStartVelocity * (1.0f - f);
        const f32 fSpeed = xVelocity.Magnitude();
        *pfSpeed = fSpeed;
        // At speed 0 there is no direction to derive, so the old one stays. The zero speed is
        // still written back and makes the next step a straight one.
        if (fSpeed > 0.0f)
            rxDirection = xVelocity * (1.0f / fSpeed);
    }
    rxPosition += xPath * fDistance;
    return fDistance;
}

// Shifts the aim point in two stages: first it leads the moving target, then it flies a simulated
// bullet to the led point and adds the miss. The aim point is left untouched for an owner that is
// not a client actor.
void Talmor_InventoryWeapon_RangedWeapon::CompensateBulletDrop(Kelto_Vector_3& rxAimPoint,
                                                               const Kelto_Vector_3& xTargetVelocity) const
{
    const Talmor_RangedWeapon_OwnerView xOwner = Talmor_RangedWeapon_ShotWorld::Get().GetOwnerView(GetOwnerGuid());
    if (!xOwner.bClientActor)
        return;
    Kelto_Vector_3 xStart;
    GetBulletStart(xStart, nullptr, false);
    // The flight time is estimated from the distance before the lead is applied. At distance 300
    // and muzzle speed 600 it is 0.5, so a target moving at 4 is led by 2. Without a muzzle speed
    // the lead is one full second of movement.
    const f32 fTime = m_fMuzzleSpeed > 0.0f ? (rxAimPoint - xStart).Magnitude() / m_fMuzzleSpeed : 1.0f;
    rxAimPoint += xTargetVelocity * fTime;

    Kelto_Vector_3 xDirection = rxAimPoint - xStart;
    const f32 fLength = xDirection.Magnitude();
    if (fLength <= 0.0f)
        return;
    xDirection = xDirection * (1.0f / fLength);
    Kelto_Vector_3 xSimulated = xStart;
    f32 fCovered = 0.0f;
    f32 fSpeed = m_fMuzzleSpeed;
    const f32 fStep = GetShotLOSStep();
    // A step of 0 would never cover the distance.
    while (fLength > fCovered && fStep > 0.0f)
    {
        // The last step is cut to what remains: a length of 25 with a step of 10 is flown as 10,
        // 10 and 5. No line of sight is tested, so each call covers exactly the step it was given.
        const f32 fThis = Kelto_Maths::Min(fStep, fLength - fCovered);
        fCovered += StepBullet(xSimulated, xDirection, fThis, &fSpeed, nullptr, false);
    }
    // Mirrors the error about the aim point. If the simulated bullet ends 0.4 below it, the aim
    // rises by 0.4; wind drift is cancelled in the same way. This is done once, so it is an
    // approximation and not an exact solution.
    rxAimPoint += rxAimPoint - xSimulated;
}

// Flies a bullet from the camera to find where a scoped shot would land, then feeds the
// rangefinder when one is due. fCovered links the two halves: it stays 0 unless the aiming mode is
// scoped.
void Talmor_InventoryWeapon_RangedWeapon::PredictScopeImpact()
{
    Talmor_RangedWeapon_ShotWorld& rxWorld = Talmor_RangedWeapon_ShotWorld::Get();
    const Talmor_RangedWeapon_OwnerView xOwner = rxWorld.GetOwnerView(GetOwnerGuid());
    if (!xOwner.bHasInputHandler)
        return;
    // The prediction follows the player's camera; an owner without one looks from itself.
    const Kelto_Vector_3 xCamera = xOwner.bHasCamera ? xOwner.xCameraPosition : xOwner.xPosition;
    const Kelto_Vector_3 xForward = xOwner.bHasCamera ? xOwner.xCameraForward : xOwner.xForward;
    const f32 fMaxPath = GetMaxPathLength();
    f32 fCovered = 0.0f;
    if (xOwner.uAimingMode == uAIMING_MODE_SCOPED)
    {
        Kelto_LOS_Result xResult;
        xResult.Initialise(fMaxPath);
        Kelto_Vector_3 xPosition = xCamera;
        Kelto_Vector_3 xDirection = xForward;
        f32 fSpeed = m_fMuzzleSpeed;
        const f32 fStep = GetShotLOSStep();
        while (fCovered < fMaxPath && !xResult.m_bHitWorld && xResult.m_uEntityHit == 0 && fStep > 0.0f)
            fCovered += StepBullet(xPosition, xDirection, Kelto_Maths::Min(fStep, fMaxPath - fCovered), &fSpeed,
                                   &xResult, true);
        // Holds the hit point, or the end of the longest path when nothing was hit.
        m_xPredictedImpact = xPosition;
    }
    Talmor_Rangefinder* pxRangefinder = xOwner.pxRangefinder;
    // Returning here also skips the toggle at the end, so the measuring mode changes only when a
    // measurement was due.
    if ((xOwner.uAimingMode != uAIMING_MODE_SCOPED && xOwner.uAimingMode != uAIMING_MODE_BINOCULARS) || !pxRangefinder ||
        !pxRangefinder->IsDue(xOwner.fSyncedTime))
        return;
    if (pxRangefinder->IsStraightMode())
    {
        const u32 uOwner = GetOwnerGuid();
        Kelto_LOS_InputData xInput(xCamera, xForward, uOwner == 999 ? 0u : uOwner, fMaxPath);
        xInput.m_bBoundingSphereOnly = 1;
        Kelto_LOS_Result xResult;
        xResult.Initialise(fMaxPath);
        rxWorld.QueryWorldAndEntities(xInput, xResult);
        // A distance equal to the full path means that nothing was hit, so no range is added. The
        // curved method below leaves out a full-length path for the same reason.
        if (xResult.m_fDistanceToIntersection < fMaxPath)
            pxRangefinder->AddRange(xResult.m_fDistanceToIntersection, xOwner.fSyncedTime);
    }
    else if (fCovered > 0.0f && fCovered < fMaxPath)
        pxRangefinder->AddRange(fCovered, xOwner.fSyncedTime);
    // The two measuring methods take turns.
    pxRangefinder->ToggleMode();
}

// Finds the point of the path closest to the actor and sends one notice if it lies within the
// actor's radius. An actor the bullet hit gets none. The return value tells whether a notice went
// out.
bool Talmor_InventoryWeapon_RangedWeapon::SendNearMissNotice(const Talmor_RangedWeapon_NearMissActor& xActor,
                                                             const Talmor_BulletPathEntry* axPath, u32 uCount) const
{
    const Kelto_Vector_3& q = xActor.xReferencePoint;
    f32 fClosest = 1e30f;
    Kelto_Vector_3 xNotice(0.0f, 0.0f, 0.0f);
    // Each pass handles the segment from entry i - 1 to entry i, so a path of fewer than two
    // entries has no segment to measure.
    for (u32 i = 1; i < uCount; ++i)
    {
        if (axPath[i].GetType() == TALMOR_BULLETPATH_ENTITY_HIT && axPath[i].m_uEntityGuid == xActor.uGuid)
            return false;
        const Kelto_Vector_3& s = axPath[i - 1].m_xPosition;
        const Kelto_Vector_3 d = axPath[i].m_xPosition - s;
        const f32 fLengthSquared = d.Dot(d);
        // t is the closest point's place along the segment, 0 at its start and 1 at its end. Two
        // equal entries have no length, and the test avoids dividing by 0. Clamping keeps the
        // point on the segment.
        f32 t = fLengthSquared > 0.0f ? (q - s).Dot(d) / fLengthSquared : 0.0f;
        t = Kelto_Maths::ClampToRange(t, 0.0f, 1.0f);
        const Kelto_Vector_3 p = s + d * t;
        Kelto_Vector_3 xPoint = p;
        if (xActor.bAIControlled)
        {
            const f32 dx = p.x - q.x;
            const f32 dz = p.z - q.z;
            // Right beside an AI the notice moves along the path, so that it can tell the side.
            if (dx * dx + dz * dz < fAI_NEAR_MISS_SQUARED)
            {
                // On a segment of length 10, a closest point at t = 0.4 moves to 0.73, and one at
                // 0.6 moves back to 0.27. Shifting towards the farther end keeps t between 0 and
                // 1.
                t += t < 0.5f ? fAI_NEAR_MISS_SHIFT : -fAI_NEAR_MISS_SHIFT;
                xPoint = s + d * t;
            }
            xPoint.y = q.y;
        }
        // Measured from the unshifted point p, so moving the notice has no effect on which segment
        // wins or on the radius test.
        const f32 fDistance = (p - q).Magnitude();
        if (fDistance < fClosest)
        {
            fClosest = fDistance;
            xNotice = xPoint;
        }
    }
    const f32 fRadius = xActor.bAIControlled ? GetNearRadius() : GetFarRadius();
    if (!(fClosest < fRadius))
        return false;

    // The zeroed buffer leaves bytes 5 to 7 at 0. The fields sit at fixed offsets: entry 0, flag
    // 4, position 8 to 19, a float at 20 and the shooter at 24. Moving one changes the message's
    // layout.
    u8 aucPayload[Talmor_RangedWeapon_ShotWorld::uNEAR_MISS_PAYLOAD_SIZE] = {};
    WriteU32(aucPayload + 0, m_pxClientEffectsHandler ? m_pxClientEffectsHandler->GetNearMissEntry() : 0);
    aucPayload[4] = 1;
    WriteF32(aucPayload + 8, xNotice.x);
    WriteF32(aucPayload + 12, xNotice.y);
    WriteF32(aucPayload + 16, xNotice.z);
    WriteF32(aucPayload + 20, 1.0f);
    WriteU32(aucPayload + 24, GetOwnerGuid());
    Talmor_RangedWeapon_ShotWorld::Get().SendNearMiss(GetOwnerGuid(), xActor.uGuid, aucPayload);
    return true;
}
