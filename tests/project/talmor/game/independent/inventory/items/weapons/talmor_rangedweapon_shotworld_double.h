/*
 * Stands in for the shot world in tests: its overrides answer from public fields that a test fills
 * before firing, and append or count what the firing code asks for and sends. Ray queries run
 * against axWalls, owner lookups go through FindOwner, and victims, markers and explosives come
 * from their own fields. Nothing here clears the records, so two shots through the same object
 * leave both sets of entries behind. Calls that arrive through different methods can be set in
 * order by asSent and by the query counts kept in axCurrentShot.
 */
#ifndef TALMOR_RANGEDWEAPON_SHOTWORLD_DOUBLE_H
#define TALMOR_RANGEDWEAPON_SHOTWORLD_DOUBLE_H

// The world a ranged weapon's shot meets, as a test sets it: planes across the z axis that a ray
// meets (the world's, or an entity's), the owner and victim views, markers and carried explosives
// a test names; and every record the shot sends, kept in order for the test to read or hand on.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "kelto/independent/core/maths/kelto_los_records.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "project/talmor/game/independent/entity/damage/talmor_entitydamage.h"
#include "project/talmor/game/independent/inventory/items/weapons/talmor_rangedweapon_shotworld.h"

namespace talmor_shotworld_test
{
// A plane across the z axis, hit from either side.
struct Wall
{
    f32 fZ;
    // 0 makes the plane part of the world; any other value is the entity a hit on it reports.
    u32 uGuid;
    u16 usFlags = 0;
    Kelto_Vector_3 xNormal = Kelto_Vector_3(0.0f, 0.0f, -1.0f);
    s32 iPartID = -1;
    u32 uMaterialHash = 0;
};

class ShotWorldDouble : public Talmor_RangedWeapon_ShotWorld
{
public:
    // The nearest plane wins whatever the order of axWalls: with planes at z 10 and then 5, a ray
    // from 0 along +z takes 10 first and replaces it with 5. Planes have no edges, so x and y play
    // no part, and of two at the same distance the first listed stays.
    void QueryWorldAndEntities(const Kelto_LOS_InputData& xInput, Kelto_LOS_Result& rxResult) override
    {
        // Recorded before the walls are tried, so a ray that meets nothing is counted too.
        axQueries.push_back(xInput);
        rxResult.Initialise(xInput.m_fInitialMaximumRange);
        for (const Wall& x : axWalls)
        {
            // A ray with no z component runs parallel to each plane and would divide by zero
            // below. The test for a GUID other than 0 keeps world planes solid when the ray names
            // 0 as the entity to ignore.
            if (xInput.m_xDirection.z == 0.0f || (x.uGuid == xInput.m_uEntityToIgnore && x.uGuid != 0))
                continue;
            // The distance is counted in lengths of the direction vector: from z 10 with a z
            // component of 0.5, a plane at 30 gives (30 - 10) / 0.5 = 40.
            const f32 t = (x.fZ - xInput.m_xStart.z) / xInput.m_xDirection.z;
            // The small lower bound drops planes behind the start, whose value is negative, and
            // the plane the start lies on, so a ray continued from a hit point does not meet the
            // same plane again.
            if (t > 1e-5f && t < rxResult.m_fDistanceToIntersection)
            {
                rxResult.m_fDistanceToIntersection = t;
                rxResult.m_uEntityHit = x.uGuid;
                rxResult.m_bHitWorld = x.uGuid == 0;
                rxResult.m_uSurfaceFlags = x.usFlags;
                rxResult.m_xNormal = x.xNormal;
                rxResult.m_iPartID = x.iPartID;
                rxResult.m_uMaterialHash = x.uMaterialHash;
            }
        }
    }
    void QueryWorld(const Kelto_LOS_InputData& xInput, Kelto_LOS_Result& rxResult) override
    {
        // Planes that belong to entities are met here as well, and the ray joins the same
        // axQueries list.
        QueryWorldAndEntities(xInput, rxResult);
    }
    Kelto_Vector_3 GetWorldWind() override { return xWind; }
    // The recoil kicks given, with the actor each went to.
    std::vector<std::pair<u32, f32>> axRecoils;
    void AddRecoil(u32 uActorGuid, f32 fKick) override { axRecoils.push_back({uActorGuid, fKick}); }
    // The aim assist's target, its head and its aim point; the query it was found by.
    bool bAssistTarget = false, bAssistHead = false;
    Kelto_Vector_3 xAssistHead, xAssistAimPoint;
    Kelto_Vector_3 xAssistOrigin;
    f32 fAssistDistance = 0.0f;
    u32 uAssistIgnored = 0;
    bool FindAimAssistTarget(const Kelto_Vector_3& xOrigin, const Kelto_Vector_3&, f32 fMaxDistance, u32 uIgnore,
                             u32& ruTarget) override
    {
        xAssistOrigin = xOrigin;
        fAssistDistance = fMaxDistance;
        uAssistIgnored = uIgnore;
        // The target's GUID is written even when bAssistTarget is false; only the return value
        // tells whether there is a target.
        ruTarget = 6100;
        return bAssistTarget;
    }
    bool GetTargetHeadCentre(u32, Kelto_Vector_3& rxCentre) override
    {
        rxCentre = xAssistHead;
        return bAssistHead;
    }
    bool GetTargetAimPoint(u32, Kelto_Vector_3& rxPoint) override
    {
        rxPoint = xAssistAimPoint;
        return true;
    }
    Talmor_RangedWeapon_OwnerView GetOwnerView(u32 uGuid) override
    {
        ++uOwnerViewsBuilt;
        return FindOwner(uGuid);
    }
    // Looks the owner up through FindOwner and not GetOwnerView, so asking for the stance leaves
    // uOwnerViewsBuilt as it was.
    Talmor_RangedWeapon_OwnerStance GetOwnerStance(u32 uGuid) override
    {
        return Talmor_RangedWeapon_OwnerStance::FromView(FindOwner(uGuid));
    }
    // A GUID missing from axOtherActors gets xOwner, so a test with a single shooter need not
    // register it. The reference points into this object's own fields.
    const Talmor_RangedWeapon_OwnerView& FindOwner(u32 uGuid) const
    {
        const auto it = axOtherActors.find(uGuid);
        return it != axOtherActors.end() ? it->second : xOwner;
    }
    // Whole owner views asked for, which a gun's every frame should not need.
    u32 uOwnerViewsBuilt = 0;
    bool GetEntityPosition(u32, Kelto_Vector_3&) override { return false; }
    // The owner's skin carries every marker at the owner's own transform unless a test says otherwise.
    bool GetOwnerMarkerTransform(u32, u32 uMarker, Kelto_Vector_3& rxPosition, Kelto_Matrix_3x3& rxOrientation,
                                 u32& ruSkin) override
    {
        // The marker is noted and the skin written before the early return, so a refused request
        // still shows in axMarkersAsked.
        axMarkersAsked.push_back(uMarker);
        ruSkin = uOwnerSkin;
        if (!bOwnerHasMarkers)
            return false;
        const auto it = axOwnerMarkers.find(uMarker);
        rxPosition = it != axOwnerMarkers.end() ? it->second : xOwner.xPosition;
        // Markers listed in axOwnerMarkers share the one direction xOwnerMarkerForward; the others
        // face the way the owner does.
        Kelto_Matrix_3x3::FromDirection(rxOrientation, it != axOwnerMarkers.end() ? xOwnerMarkerForward : xOwner.xForward);
        return true;
    }
    bool GetOwnerFallbackMuzzle(u32, u32, Kelto_Vector_3& rxPosition, Kelto_Matrix_3x3& rxOrientation) override
    {
        if (!bOwnerHasEyes)
            return false;
        rxPosition = xOwnerEyes;
        Kelto_Matrix_3x3::FromDirection(rxOrientation, xOwner.xForward);
        return true;
    }
    bool bOwnerHasMarkers = true;
    std::map<u32, Kelto_Vector_3> axOwnerMarkers;
    Kelto_Vector_3 xOwnerMarkerForward = Kelto_Vector_3(0.0f, 0.0f, 1.0f);
    std::vector<u32> axMarkersAsked;
    u32 uOwnerSkin = 0;
    bool bOwnerHasEyes = false;
    Kelto_Vector_3 xOwnerEyes = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    bool CanPlaceCollisionProxy(u32, const Kelto_Vector_3&) override { return bProxyFits; }
    bool bProxyFits = false;
    void PlayOwnerSound(u32 uSound, u32 uOwner, u32 uMarker) override { axSounds.push_back({uSound, uOwner, uMarker}); }
    std::vector<std::vector<u32>> axSounds;
    // Actors other than the owner, by GUID.
    std::map<u32, Talmor_RangedWeapon_OwnerView> axOtherActors;
    // Indexing the map adds a default view for a GUID that the test did not list, so a mere lookup
    // can grow axVictims.
    Talmor_RangedWeapon_VictimView GetVictimView(u32 uGuid) override { return axVictims[uGuid]; }
    // Writes at most uMax actors and returns how many it wrote; those beyond that are left out
    // without a sign.
    u32 CollectNearMissActors(Talmor_RangedWeapon_NearMissActor* axOut, u32 uMax) override
    {
        u32 u = 0;
        for (; u < axNearMissActors.size() && u < uMax; ++u)
            axOut[u] = axNearMissActors[u];
        return u;
    }
    void SendVictimDamage(const Talmor_EntityDamage_RequestVictim& x, u32 uFrom, f32, u32) override
    {
        axVictimDamage.push_back(x);
        // The two request kinds are stored in separate vectors, so only this shared list shows
        // which of them went first.
        asSent.push_back("victim");
        uSentFrom = uFrom;
    }
    void SendRadialDamage(const Talmor_EntityDamage_RequestRadial& x, u32 uFrom, f32, u32) override
    {
        axRadial.push_back(x);
        asSent.push_back("radial");
        uSentFrom = uFrom;
    }
    // The victim and radial requests in the order the shot sent them, and whom they were sent from.
    std::vector<std::string> asSent;
    // Holds the sender of the latest victim or radial request only; each one overwrites it.
    u32 uSentFrom = 0;
    void SendEnvironmentRecord(const Talmor_EntityDamage_ApplyToEnvironment& x, u32, f32, u32) override
    {
        axEnvironment.push_back(x);
    }
    void SendEntityRecord(const Talmor_EntityDamage_ApplyToEntity&, u32, u32) override { ++uEntityRecords; }
    void SendTrail(const Talmor_EntityDamage_Trail&, u32) override { ++uTrails; }
    void SendNearMiss(u32, u32 uTo, const u8 (&auc)[uNEAR_MISS_PAYLOAD_SIZE]) override
    {
        // The bytes are copied into a vector so that they outlast the caller's array.
        axNearMiss.push_back({uTo, std::vector<u8>(auc, auc + uNEAR_MISS_PAYLOAD_SIZE)});
    }

    f32 GetDamageMultiplier(u32, u32) override { return 1.0f; }
    bool FindCarriedExplosive(u32 uVictim, s32 iPartId, Talmor_RangedWeapon_CarriedExplosive& rxOut) override
    {
        if (uVictim != uExplosiveCarrier || iPartId != iExplosivePart)
            return false;
        rxOut = xExplosive;
        return true;
    }
    bool IsWeakPoint(u32, s32 iPartId) override { return iPartId == iWeakPart; }
    bool IsIntactVehicle(u32 uGuid) override { return uGuid == uIntactVehicle; }
    void BeginCurrentShot(const Kelto_Vector_3& xStart, f32 fSpeed, bool bDetailed) override
    {
        // Keeps the number of queries made so far. With 3 here and 5 in the matching "end" entry,
        // the shot's own rays are axQueries[3] and axQueries[4].
        axCurrentShot.push_back({"begin", xStart.z, fSpeed, bDetailed, axQueries.size()});
    }
    void SetCurrentShotOccupant(u32 uGuid) override { axCurrentShot.push_back({"occupant", 0.0f, 0.0f, false, uGuid}); }
    void EndCurrentShot() override { axCurrentShot.push_back({"end", 0.0f, 0.0f, false, axQueries.size()}); }
    struct CurrentShotCall
    {
        std::string sWhat;
        f32 fStartZ;
        f32 fSpeed;
        bool bDetailed;
        // A query count in "begin" and "end" entries, but the occupant's GUID in "occupant"
        // entries.
        size_t uValue;
    };
    std::vector<CurrentShotCall> axCurrentShot;
    u32 uIntactVehicle = 0;
    // The victim's GUID is not looked at: axMarkers serves every victim alike.
    bool GetVictimMarker(u32, u32 uMarker, Kelto_Vector_3& rxPosition) override
    {
        const auto it = axMarkers.find(uMarker);
        if (it == axMarkers.end())
            return false;
        rxPosition = it->second;
        return true;
    }
    void SendRemoveItem(u32 uFrom, u32 uTo, u32 uGroup, u32 uItem, f32, u32) override
    {
        // Each entry reads sender, receiver, group, item.
        axRemoved.push_back({uFrom, uTo, uGroup, uItem});
    }

    u32 uExplosiveCarrier = 0;
    s32 iExplosivePart = -1;
    Talmor_RangedWeapon_CarriedExplosive xExplosive;
    // Differs from a Wall's default part of -1, so a plain wall is no weak point until a test
    // makes it one.
    s32 iWeakPart = -2;
    std::map<u32, Kelto_Vector_3> axMarkers;
    std::vector<std::vector<u32>> axRemoved;

    std::vector<Wall> axWalls;
    Kelto_Vector_3 xWind = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    Talmor_RangedWeapon_OwnerView xOwner;
    std::map<u32, Talmor_RangedWeapon_VictimView> axVictims;
    std::vector<Talmor_RangedWeapon_NearMissActor> axNearMissActors;
    std::vector<Kelto_LOS_InputData> axQueries;
    std::vector<Talmor_EntityDamage_RequestVictim> axVictimDamage;
    std::vector<Talmor_EntityDamage_RequestRadial> axRadial;
    std::vector<Talmor_EntityDamage_ApplyToEnvironment> axEnvironment;
    u32 uEntityRecords = 0;
    u32 uTrails = 0;
    struct NearMiss
    {
        u32 uTo;
        std::vector<u8> aucPayload;
    };
    std::vector<NearMiss> axNearMiss;
    bool SendCreateProjectile(u32, const u8 (&auc)[uCREATE_PROJECTILE_SIZE]) override
    {
        axProjectiles.emplace_back(auc, auc + uCREATE_PROJECTILE_SIZE);
        // Reports success each time, so a test cannot see the path of a refused projectile through
        // this class.
        return true;
    }
    std::vector<std::vector<u8>> axProjectiles;
};

} // namespace talmor_shotworld_test

#endif
