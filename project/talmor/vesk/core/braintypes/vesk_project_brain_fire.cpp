// The actor brain's fire decisions: where the next shot goes (a sniper's first shots and
// every shot while shooting blind miss, close to something the players can see where
// possible), the pauses between bursts, the sniper's shot counts and its scope glint.

#include <cmath>
#include <vector>

#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/core/maths/kelto_graph.h"
#include "kelto/independent/core/maths/kelto_los.h"
#include "kelto/independent/core/maths/kelto_los_records.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/core/maths/kelto_obb.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/container/kelto_cliententity_container.h"
#include "kelto/independent/entity/container/kelto_serverentity_container.h"
#include "kelto/independent/physics/kelto_physics_broadphase.h"
#include "kelto/independent/physics/kelto_physics_rigidbody.h"
#include "kelto/independent/physics/kelto_physics_environment.h"
#include "kelto/independent/physics/kelto_physics_environmentcache.h"
#include "kelto/pc/core/kelto_platformmaths.h"
#include "project/talmor/game/independent/core/talmor_los.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/entity/container/talmor_serverentity_container.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/physicsobject/talmor_serverentity_physicsobject.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo.h"
#include "project/talmor/game/independent/inventory/items/weapons/talmor_inventoryweapon_rangedweapon.h"
#include "project/talmor/game/independent/inventory/items/weapons/talmor_rangedweapon_clienteffectshandler.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_system.h"
#include "project/talmor/vesk/core/braintypes/vesk_project_brain.h"

namespace
{
// Two meanings share this value: a brain without a threat, and a cast line that met the static
// world instead of an entity.
const u32 uNO_GUID = KELTO_GUID_UNREGISTERED;
const u32 uPROPERTY_POSITION = 0x02A6AF24;
const f32 fPI = 3.14159265f;
// Static-world polygons a miss may land on.
const u16 uSURFACE_NEAR_MISS_FLAG = 0x1000;

// The default world is built on first use and shared by all actor brains.
Vesk_Project_Brain::NearMissWorld& ServerNearMissWorld()
{
    static Vesk_Project_Brain::NearMissWorld s_xWorld;
    return s_xWorld;
}

// The pointer itself is returned by reference, so SetNearMissWorld can assign through the call.
// Null means that nothing is installed.
Vesk_Project_Brain::NearMissWorld*& InstalledNearMissWorld()
{
    static Vesk_Project_Brain::NearMissWorld* s_pxWorld = nullptr;
    return s_pxWorld;
}

// Near-miss queries go through here, so an installed world replaces the server's for every brain
// at once.
Vesk_Project_Brain::NearMissWorld& NearMisses()
{
    return InstalledNearMissWorld() ? *InstalledNearMissWorld() : ServerNearMissWorld();
}

// A static object that cannot be damaged is reported once: it stays so for the level.
bool FirstReportOfObject(u32 uGuid)
{
    // The list outlives the call, so the first call for a guid answers true and later ones false.
    // It keeps a repeated search near the same object from asserting on each shot.
    static std::vector<u32> s_xReported;
    for (u32 u = 0; u < s_xReported.size(); ++u)
        if (s_xReported[u] == uGuid)
            return false;
    s_xReported.push_back(uGuid);
    return true;
}

f32 Clamp(f32 f, f32 fMin, f32 fMax) { return f < fMin ? fMin : (f > fMax ? fMax : f); }

// The two values of a burst-pause curve of the "Actor" blueprints at the distance's fraction.
void CurvePause(u32 uCurve, f32 fRange, f32 fDistance, f32 fMin, f32 fMax, f32& rfMinimum, f32& rfMaximum)
{
    // The fixed pauses are stored first, so both early returns, for no curve set and for a curve
    // that is not found, leave usable values behind.
    rfMinimum = fMin;
    rfMaximum = fMax;
    if (uCurve == 0)
        return;
    static const u32 s_uACTOR_TYPE = Kelto_GetHashID("Actor");
    const Kelto_Graph<Kelto_Vector_2>* pxCurve = Kelto_Blueprint_System::GetVector2Graph(s_uACTOR_TYPE, uCurve);
    if (!pxCurve)
        return;
    // With a range of 40, a distance of 10 gives 0.25, and 60 is clamped to 1. A range of 0 or
    // less also gives 1, which avoids the division and uses the far end of the curve.
    const f32 fT = fRange > 0.0f ? Clamp(fDistance / fRange, 0.0f, 1.0f) : 1.0f;
    const Kelto_Vector_2 xPause = pxCurve->Evaluate(fT);
    rfMinimum = xPause.x;
    rfMaximum = xPause.y;
}
} // namespace

// ---------------------------------------------------------------------------
// The server's near-miss world

void Vesk_Project_Brain::NearMissWorld::FindObjects(const Kelto_Bounding_Box& xBox, u32,
                                                   std::vector<NearMissObject>& rxOut)
{
    // The main object grid and the dynamic bodies, without the actors.
    Kelto_Physics_BroadphaseResults xResults;
    xResults.Query(xBox, true, false, false, true);
    for (const Kelto_Physics_BroadphaseResultNode* pxNode = xResults.GetFirst(); pxNode; pxNode = pxNode->GetNext())
    {
        const Kelto_Physics_RigidBodyInstance* pxBody = pxNode->GetObject();
        const u32 uGuid = pxBody->GetOwnerGuid();
        // A body without an owning entity could not be matched against the guid a cast line
        // reports, so it is passed over.
        if (uGuid == uNO_GUID)
            continue;
        const Kelto_Entity_Server* pxEntity = Kelto_Entity_System::FindServerEntity(uGuid, true);
        if (!pxEntity || !pxEntity->IsActive() || pxEntity->IsMarkedForDestruction())
            continue;
        if (const Talmor_ServerEntity_PhysicsObject* pxObject = Talmor_ServerEntity_PhysicsObject::FindByGUID(uGuid))
        {
            // An object that is static and cannot be damaged is handed out too, with its flag set.
            // ChooseObjectNearMiss rejects it there and reports it.
            if (pxObject->IsUseForNearMiss())
                rxOut.push_back({uGuid, pxObject->GetNearMissPoint(), pxObject->IsStaticAndUndamageable()});
            // A physics object is settled here whether or not it was added; it must not go on to
            // the container test.
            continue;
        }
        // The cast gives null both when no container has this guid and when it is of another kind,
        // so one test below covers both.
        const Talmor_ServerEntity_Container* pxContainer =
            dynamic_cast<const Talmor_ServerEntity_Container*>(Kelto_ServerEntity_Container::FindByGUID(uGuid, true));
        if (!pxContainer || !pxContainer->IsUsedForNearMiss())
            continue;
        // The part of the container whose body this is; a body no part owns is no candidate.
        Kelto_ClientEntity_Container* pxClient = Kelto_ClientEntity_Container::FindByGUID(uGuid);
        if (!pxClient || !pxClient->GetInterface().FindMeshByPhysicsHandle(pxBody->GetHandle()))
            continue;
        // The point is the position of this body, not of the container, so a container with
        // several matching bodies can be listed once for each. The static flag is always false for
        // containers.
        rxOut.push_back({uGuid, Kelto_Vector_3(pxBody->m_xPosition.x, pxBody->m_xPosition.y, pxBody->m_xPosition.z), false});
    }
}

void Vesk_Project_Brain::NearMissWorld::FindSurfacePoints(const Kelto_Bounding_Box& xBox, const Kelto_Vector_3& xTarget,
                                                         std::vector<Kelto_Vector_3>& rxPoints,
                                                         std::vector<Kelto_Vector_3>& rxNormals)
{
    // The cache collects the static faces touching the box. It is local to the call and cleared
    // again at the end.
    Kelto_Physics_EnvironmentCache xCache;
    xCache.Update(xBox, 0.0f);
    for (const Kelto_Physics_EnvironmentCache_Face* pxFace = xCache.GetFirst(); pxFace; pxFace = pxFace->m_pxNext)
    {
        if (!(Kelto_Physics_Environment::GetFaceFlags(pxFace->m_uFaceID) & uSURFACE_NEAR_MISS_FLAG))
            continue;
        const Kelto_AVector3& xA = Kelto_Physics_Environment::GetFaceVertex(pxFace->m_uFaceID, 0);
        const Kelto_AVector3& xB = Kelto_Physics_Environment::GetFaceVertex(pxFace->m_uFaceID, 1);
        const Kelto_AVector3& xC = Kelto_Physics_Environment::GetFaceVertex(pxFace->m_uFaceID, 2);
        const Kelto_Vector_3 xVa(xA.x, xA.y, xA.z), xVb(xB.x, xB.y, xB.z), xVc(xC.x, xC.y, xC.z);
        // The cross product of two edges is twice the triangle's area in length. A sliver with
        // almost no area has no usable normal and is dropped before Normalise would divide by
        // nearly zero.
        Kelto_Vector_3 xNormal = (xVb - xVa) ^ (xVc - xVa);
        if (xNormal.MagnitudeSquared() < 1e-12f)
            continue;
        xNormal.Normalise();
        Kelto_Vector_3 xNearest;
        // The point of the triangle nearest the target is taken, so each face offers one
        // candidate. A large face may touch the box and still have its nearest point beyond the
        // radius, which the caller checks.
        Kelto_Maths::ClosestPointOnTriangle(xTarget, xVa, xVb, xVc, xNearest);
        // Points and normals are pushed together, so the same index in both lists belongs to the
        // same face.
        rxPoints.push_back(xNearest);
        rxNormals.push_back(xNormal);
    }
    xCache.Clear();
}

bool Vesk_Project_Brain::NearMissWorld::CastLine(const Kelto_Vector_3& xStart, const Kelto_Vector_3& xDirection, f32 fLength,
                                                  u32 uIgnoreGuid, u32& ruHitGuid, f32& rfHitDistance)
{
    const Kelto_LOS_InputData xInput(xStart, xDirection, Kelto_LOS::uNO_ENTITY, fLength);
    // The shooter is left out of the query, as a line starting at its own muzzle could otherwise
    // end on its own body.
    const u32 auIgnore[1] = {uIgnoreGuid};
    const Kelto_LOS_Result* pxResult = Talmor_LOS::QueryWorldAndEntities(xInput, 0, nullptr, 1, auIgnore);
    // The outputs are left unchanged when nothing is hit, so callers must look at the return value
    // first.
    if (!pxResult || !(pxResult->m_bHitWorld || pxResult->m_uEntityHit != 0))
        return false;
    // The line-of-sight result uses 0 for "no entity", while callers expect uNO_GUID. The world
    // hit is translated here, and ChooseSurfaceNearMiss relies on it.
    ruHitGuid = pxResult->m_uEntityHit != 0 ? pxResult->m_uEntityHit : uNO_GUID;
    rfHitDistance = pxResult->m_fDistanceToIntersection;
    return true;
}

// The brain code does not take ownership: the installed world has to live until it is replaced.
// Passing null goes back to the server's world.
void Vesk_Project_Brain::SetNearMissWorld(NearMissWorld* pxWorld) { InstalledNearMissWorld() = pxWorld; }

// ---------------------------------------------------------------------------
// Bursts, counts and the forced target

void Vesk_Project_Brain::GetBurstPause(f32& rfMinimum, f32& rfMaximum, f32 fDistance) const
{
    CurvePause(m_xBurstFire.m_uPauseCurve, m_xBurstFire.m_fMaxDistance, fDistance, m_xBurstFire.m_fMinPause,
               m_xBurstFire.m_fMaxPause, rfMinimum, rfMaximum);
}

void Vesk_Project_Brain::GetTurretBurstPause(f32& rfMinimum, f32& rfMaximum, f32 fDistance) const
{
    CurvePause(m_xBurstFire.m_uTurretPauseCurve, m_xBurstFire.m_fTurretMaxDistance, fDistance,
               m_xBurstFire.m_fTurretMinPause, m_xBurstFire.m_fTurretMaxPause, rfMinimum, rfMaximum);
}

void Vesk_Project_Brain::UseInitialMiss()
{
    // The count is unsigned, so taking one from 0 would wrap to a huge number of misses.
    if (m_xSniper.m_uInitialMisses > 0)
        --m_xSniper.m_uInitialMisses;
}

void Vesk_Project_Brain::DrawSniperShotCount()
{
    const s32 iMin = static_cast<s32>(m_xSniper.m_uShotCountMin);
    const s32 iMax = static_cast<s32>(m_xSniper.m_uShotCountMax);
    // A maximum below the minimum is raised to it, so limits of 5 and 3 always draw 5 rather than
    // passing a reversed range.
    m_xSniper.m_uShotCount = static_cast<u32>(Kelto_Random::GetIntInRange(iMin, iMax < iMin ? iMin : iMax));
}

void Vesk_Project_Brain::UseSniperShot()
{
    // The count stops at 0 for the same reason as the initial misses.
    if (m_xSniper.m_uShotCount > 0)
        --m_xSniper.m_uShotCount;
}

bool Vesk_Project_Brain::IsSniperShotAllowed() const
{
    // Both conditions are needed: the time between shots has run out, and there is a threat to
    // shoot at. The remaining shot count is not consulted.
    return m_xSniper.m_fShotTimerLeft <= 0.0f && GetCurrentThreatGUID() != uNO_GUID;
}

void Vesk_Project_Brain::TakeSniperShot()
{
    // Spending the shot and restarting the timer belong together, since IsSniperShotAllowed
    // answers from that timer.
    UseSniperShot();
    m_xSniper.m_fShotTimerLeft = m_xSniper.m_fTimeBetweenShots;
}

bool Vesk_Project_Brain::IsForcedTargetAnActor() const
{
    // A forced target may be any entity, so having one is not enough; its guid must also resolve
    // to an actor.
    return HasForcedTarget() && Talmor_ServerEntity_Actor::FindByGUID(m_xForcedTarget.m_uGuid) != nullptr;
}

// ---------------------------------------------------------------------------
// Shot direction

void Vesk_Project_Brain::GetShotDirection(const Kelto_Vector_3& xMuzzle, Kelto_Vector_3& rxDirection)
{
    const Talmor_ServerEntity_Actor* pxOwner = GetServerActor();
    const u32 uThreat = GetCurrentThreatGUID();
    bool bHasPoint = false;
    Kelto_Vector_3 xPoint(0.0f, 0.0f, 0.0f);
    // There are three outcomes: an actor is aimed at with the hit and miss rules, another entity
    // is aimed at by its position property, and without either the shot follows the facing.
    if (const Talmor_ServerEntity_Actor* pxTarget = uThreat == uNO_GUID ? nullptr : Talmor_ServerEntity_Actor::FindByGUID(uThreat))
    {
        const f32 fDistance = (pxTarget->GetPosition() - xMuzzle).Magnitude();
        // Initial misses apply only beyond the set distance, while blind fire misses at any range.
        // The count is only read here; UseInitialMiss lowers it.
        bool bMiss = (fDistance > m_xSniper.m_fInitialMissDistance && m_xSniper.m_uInitialMisses > 0) || m_bShootingBlind;
        if (!bMiss)
        {
            // The first shot that is not forced to miss ends the initial misses for good. With 2
            // left, a target that comes inside the distance clears them, and moving away again
            // does not bring them back.
            m_xSniper.m_uInitialMisses = 0;
            f32 fHitFactor = 1.0f;
            if (m_xSniper.m_uHitChanceCurve != 0)
                if (const Kelto_Graph<f32>* pxCurve =
                        Kelto_Blueprint_System::GetFloatGraph(uBLUEPRINT_TYPE_AI, m_xSniper.m_uHitChanceCurve))
                    fHitFactor = pxCurve->Evaluate(
                        m_xSniper.m_fHitCurveRange > 0.0f ? Clamp(fDistance / m_xSniper.m_fHitCurveRange, 0.0f, 1.0f) : 1.0f);
            // The chance is a percentage. A curve value of 0.5 and a factor of 80 give 40, so a
            // draw of 25 hits and a draw of 70 misses. Without a curve the factor alone decides.
            const f32 fChance = Clamp(fHitFactor * m_xSniper.m_fHitChanceFactor, 0.0f, 100.0f);
            // The comparison is strict, so a chance of 0 can never hit, even on a draw of exactly
            // 0.
            bMiss = !(Kelto_Random::GetFloatInRange(0.0f, 100.0f) < fChance);
        }
        // The true target point must be fetched before the miss is chosen: ChooseMissPoint
        // searches around the value it finds in xPoint and then overwrites it.
        pxTarget->GetTargetPoint(xPoint);
        if (bMiss)
            ChooseMissPoint(*pxTarget, xMuzzle, xPoint);
        bHasPoint = true;
    }
    else if (Kelto_Entity_Server* pxEntity = uThreat == uNO_GUID ? nullptr : Kelto_Entity_System::FindServerEntity(uThreat, true))
    {
        Kelto_Any_Type xPosition;
        // Both the property lookup and the conversion to a vector must succeed. If either fails,
        // the shot falls back to the facing.
        bHasPoint = pxEntity->GetProperty(uPROPERTY_POSITION, xPosition, Kelto_Any_Type()) && xPosition.GetValue(xPoint);
    }
    if (bHasPoint && pxOwner)
    {
        // The shot is traced from the muzzle (the eyes when the skin gives none), so it is aimed
        // from there: aimed from the eyes, a muzzle at the hip sends it under the target.
        Kelto_Vector_3 xAim = xPoint - xMuzzle;
        // A target point lying on the muzzle gives no direction to normalise, so this case drops
        // through to the facing as well.
        if (xAim.MagnitudeSquared() > 1e-12f)
        {
            xAim.Normalise();
            rxDirection = xAim;
            // The actor is fetched again because pxOwner is a const pointer and the aim has to be
            // changed. The hold time starts together with the new aim.
            if (Talmor_ServerEntity_Actor* pxAimer = GetServerActor())
            {
                pxAimer->SetAimDirection(xAim);
                m_fShotAimHoldLeft = fSHOT_AIM_HOLD;
            }
            return;
        }
    }
    // No target to aim at: the shot follows the actor's facing.
    rxDirection = pxOwner ? pxOwner->GetOrientation().GetColumn2() : m_xCurrentFacing;
}

void Vesk_Project_Brain::ChooseMissPoint(const Talmor_ServerEntity_Actor& xTarget, const Kelto_Vector_3& xMuzzle,
                                         Kelto_Vector_3& rxPoint)
{
    // One draw decides between the kinds of miss. With an object chance of 30 and a surface chance
    // of 50, a draw of 20 tries an object, 40 tries a surface and 70 tries neither. While the
    // object cooldown runs, 20 tries a surface instead.
    const f32 fDraw = Kelto_Random::GetFloatInRange(0.0f, 100.0f);
    const f32 fRadius = m_xSniper.m_fNearMissRadius;
    const Kelto_Bounding_Box xBox(rxPoint.x - fRadius, rxPoint.x + fRadius, rxPoint.y - fRadius, rxPoint.y + fRadius,
                                  rxPoint.z - fRadius, rxPoint.z + fRadius);
    const f32 fObjectChance = m_bShootingBlind ? m_xSniper.m_fBlindObjectNearMissChance : m_xSniper.m_fObjectNearMissChance;
    if (fDraw < fObjectChance && m_xSniper.m_fNearMissCooldownLeft <= 0.0f)
    {
        // A failed object search does not move on to surfaces, since those sit in the else branch;
        // it goes straight to the plain miss below. A failed search leaves rxPoint at the target,
        // which the code below depends on.
        if (ChooseObjectNearMiss(xMuzzle, xBox, fRadius, rxPoint))
            return;
    }
    else if (fDraw < m_xSniper.m_fSurfaceNearMissChance)
    {
        if (ChooseSurfaceNearMiss(xMuzzle, xBox, fRadius, rxPoint))
            return;
    }
    if (xTarget.GetActorKind() == 1)
    {
        // For this kind of actor the point is lowered by 0.8 and shifted by up to 0.4 along each
        // horizontal axis, with no regard to the line of fire.
        rxPoint.y -= 0.8f;
        rxPoint.x += Kelto_Random::GetFloatInRange(-0.4f, 0.4f);
        rxPoint.z += Kelto_Random::GetFloatInRange(-0.4f, 0.4f);
        return;
    }
    // A point on the lower half of a unit circle round the target, across the line of fire.
    Kelto_Vector_3 xCentre;
    xTarget.GetTargetPoint(xCentre);
    // Between pi and 2 pi the sine is zero or negative, which keeps the offset out of the upper
    // half. An angle of 1.5 pi gives (0, -1, 0), straight down before the turn.
    const f32 fAngle = Kelto_Random::GetFloatInRange(fPI, 2.0f * fPI);
    Kelto_Vector_3 xLine = xCentre - xMuzzle;
    // With the muzzle on the target there is no line to turn the circle by, so a fixed axis takes
    // its place.
    if (xLine.MagnitudeSquared() < 1e-12f)
        xLine = Kelto_Vector_3(0.0f, 0.0f, 1.0f);
    xLine.Normalise();
    Kelto_Matrix_3x3 xLook;
    Kelto_Matrix_3x3::FromDirection(xLook, xLine);
    const Kelto_Quat xTurn(xLook);
    // The circle is built in the XY plane and turned so that its Z axis follows the line of fire.
    // The offset is therefore sideways or down as the shooter sees it, and always one unit long.
    rxPoint = xCentre + xTurn.RotateVector(Kelto_Vector_3(std::cos(fAngle), std::sin(fAngle), 0.0f));
}

bool Vesk_Project_Brain::ChooseObjectNearMiss(const Kelto_Vector_3& xMuzzle, const Kelto_Bounding_Box& xBox, f32 fRadius,
                                              Kelto_Vector_3& rxPoint)
{
    std::vector<NearMissObject> xFound;
    NearMisses().FindObjects(xBox, GetOwnerGUID(), xFound);
    std::vector<NearMissObject> xCandidates;
    // The search ends once the list is full, so with many objects around the first ones found are
    // kept, not the nearest ones.
    for (u32 u = 0; u < xFound.size() && xCandidates.size() < uMAX_NEAR_MISS_OBJECTS; ++u)
    {
        const NearMissObject& xObject = xFound[u];
        if (xObject.m_bStaticUndamageable)
        {
            if (FirstReportOfObject(xObject.m_uGuid))
                KELTO_ASSERTF(false, "Physics Object %u flagged as Use For Near Miss, but static and not damageable",
                              xObject.m_uGuid);
            continue;
        }
        // The box reaches further at its corners than the radius: with a radius of 3 a corner is
        // about 5.2 away. This test cuts the result down to a sphere round the target.
        if ((xObject.m_xPoint - rxPoint).MagnitudeSquared() < fRadius * fRadius)
            xCandidates.push_back(xObject);
    }
    if (xCandidates.size() == 0)
        return false;
    // The upper bound of the draw is inclusive, hence the size minus 1. The list must not be empty
    // at this point, which the return above ensures.
    const NearMissObject& xChosen =
        xCandidates[static_cast<u32>(Kelto_Random::GetIntInRange(0, static_cast<s32>(xCandidates.size()) - 1))];
    Kelto_Vector_3 xLine = xChosen.m_xPoint - xMuzzle;
    const f32 fLength = xLine.Magnitude();
    // An object exactly at the muzzle would otherwise cause a division by zero.
    if (fLength > 0.0f)
        xLine = xLine * (1.0f / fLength);
    u32 uHit = uNO_GUID;
    f32 fHit = 0.0f;
    // The line must end on the chosen object itself. A wall or another entity in front rejects it,
    // and so does a line that meets nothing; no second candidate is tried.
    if (!NearMisses().CastLine(xMuzzle, xLine, fLength, GetOwnerGUID(), uHit, fHit) || uHit != xChosen.m_uGuid)
        return false;
    rxPoint = xChosen.m_xPoint;
    // The cooldown starts only after a miss has really been placed on an object, so a blocked
    // attempt does not delay the next one. Blind fire has its own length.
    m_xSniper.m_fNearMissCooldownLeft = m_bShootingBlind ? m_xSniper.m_fBlindNearMissCooldown : m_xSniper.m_fNearMissCooldown;
    return true;
}

bool Vesk_Project_Brain::ChooseSurfaceNearMiss(const Kelto_Vector_3& xMuzzle, const Kelto_Bounding_Box& xBox, f32 fRadius,
                                               Kelto_Vector_3& rxPoint)
{
    std::vector<Kelto_Vector_3> xFound;
    std::vector<Kelto_Vector_3> xNormals;
    // Here rxPoint is still the target point. It serves as the centre of the search and is
    // replaced only once a surface point has passed every test.
    NearMisses().FindSurfacePoints(xBox, rxPoint, xFound, xNormals);
    Kelto_Vector_3 xMuzzleUnit = xMuzzle;
    if (xMuzzleUnit.MagnitudeSquared() > 1e-12f)
        xMuzzleUnit.Normalise();
    std::vector<Kelto_Vector_3> xCandidates;
    for (u32 u = 0; u < xFound.size() && u < xNormals.size() && xCandidates.size() < uMAX_NEAR_MISS_POINTS; ++u)
        if ((xFound[u] - rxPoint).MagnitudeSquared() < fRadius * fRadius && xNormals[u].Dot(xMuzzleUnit) > 0.0f)
            xCandidates.push_back(xFound[u]);
    if (xCandidates.size() == 0)
        return false;
    const Kelto_Vector_3 xChosen =
        xCandidates[static_cast<u32>(Kelto_Random::GetIntInRange(0, static_cast<s32>(xCandidates.size()) - 1))];
    // The distance is kept as well as the direction, because the cast below has to compare it with
    // where the line really ended.
    Kelto_Vector_3 xLine = xChosen - xMuzzle;
    const f32 fDistance = xLine.Magnitude();
    if (fDistance > 0.0f)
        xLine = xLine * (1.0f / fDistance);
    u32 uHit = uNO_GUID;
    f32 fHit = 0.0f;
    // The line runs 0.1 past the point so that it reaches the surface, and it must end on the
    // static world within 0.1 of it. For a point 20 away, a hit at 19.95 is accepted, while one at
    // 18 means that something stands in front.
    if (!NearMisses().CastLine(xMuzzle, xLine, fDistance + 0.1f, GetOwnerGUID(), uHit, fHit) || uHit != uNO_GUID ||
        std::fabs(fHit - fDistance) >= 0.1f)
        return false;
    rxPoint = xChosen;
    return true;
}

// ---------------------------------------------------------------------------
// Scope glint

bool Vesk_Project_Brain::CanShowScopeGlint() const
{
    // The timer is the one ShowScopeGlint starts, so no new glint is allowed until it has run out.
    if (m_xSniper.m_fGlintTimer > 0.0f || !Talmor_Settings::IsScopeGlintEnabled())
        return false;
    const Talmor_ServerEntity_Actor* pxOwner = GetServerActor();
    if (!pxOwner)
        return false;
    const Kelto_Vector_3 xOwnerAt = pxOwner->GetPosition();
    // The cone is given in degrees and turned into a cosine, so it can be compared directly with a
    // dot product of directions. An angle of 60 becomes 0.5, and a larger dot product means a
    // smaller angle.
    const f32 fOuterCosine = std::cos(Talmor_RangedWeapon_ClientEffectsHandler::GetOuterConeRadius() * fPI / 180.0f);
    // Every player with an actor must pass, and the first one who fails ends the search with
    // false. Players who are skipped do not count against the glint, so with no usable player the
    // answer is true.
    for (Kelto_HashedList_It<Talmor_ServerEntity_PlayerInfo> it(&Talmor_ServerEntity_PlayerInfo::GetList(), true);
         !it.IsFinished(); it.Next())
    {
        const Talmor_ServerEntity_Actor* pxActor = dynamic_cast<const Talmor_ServerEntity_Actor*>(it.GetCurrent()->GetActor());
        if (!pxActor)
            continue;
        // This vector runs from the player to the sniper. It is compared with the player's view as
        // it stands and reversed for the sniper's facing.
        Kelto_Vector_3 xToOwner = xOwnerAt - pxActor->GetPosition();
        Kelto_Vector_3 xForward = pxActor->GetOrientation().GetColumn2();
        // A player standing exactly at the sniper's position has no direction to compare and is
        // skipped before normalising.
        if (xToOwner.MagnitudeSquared() < 1e-12f || xForward.MagnitudeSquared() < 1e-12f)
            continue;
        xToOwner.Normalise();
        xForward.Normalise();
        // The player must look towards the sniper, and be inside the sniper's glint cone.
        if (xToOwner.Dot(xForward) < m_xSniper.m_fGlintConeCosine || m_xCurrentFacing.Dot(xToOwner * -1.0f) < fOuterCosine)
            return false;
    }
    return true;
}

void Vesk_Project_Brain::ShowScopeGlint()
{
    // With the setting off, nothing is marked and the timer is not restarted either.
    if (!Talmor_Settings::IsScopeGlintEnabled())
        return;
    static const u32 s_uMAIN_GROUP = Kelto_GetHashID("Item");
    Talmor_ServerEntity_Actor* pxActor = GetServerActor();
    // The actor is marked as glinting whatever it holds; the weapon effect below is a separate
    // step that needs a ranged weapon in hand.
    if (pxActor)
        pxActor->SetShowingScopeGlint(true);
    // Each lookup passes a null on to the next, so a missing actor, inventory or item simply ends
    // without the weapon effect.
    Talmor_Inventory_System* pxInventory = pxActor ? pxActor->GetInventory() : nullptr;
    Talmor_Inventory_Item* pxItem = pxInventory ? pxInventory->GetCurrentItem(s_uMAIN_GROUP) : nullptr;
    if (pxItem && pxItem->GetItemType() == 1)
        if (Talmor_InventoryWeapon_RangedWeapon* pxWeapon = dynamic_cast<Talmor_InventoryWeapon_RangedWeapon*>(pxItem))
            pxWeapon->PlayScopeGlint();
    // The interval starts even if no weapon could play the effect, which keeps CanShowScopeGlint
    // false until it has passed.
    m_xSniper.m_fGlintTimer = m_xSniper.m_fGlintInterval;
}
