/*
 * Decides which enemies an AI vehicle sees and keeps a timed record of them. Initialise turns
 * blueprint angles into tangents, and SensorSees loads one sensor's cone into the base class
 * before testing a point against it. Update takes the viewpoint from the knowledge system, ages
 * the records, then passes actors and vehicles through Consider, which adds, refreshes or
 * downgrades an entity's record. The notice timer links the two steps: AgeRecords counts it down,
 * and Consider waits for exactly zero before marking a sighting Current.
 */
#include "project/talmor/vesk/knowledge/sensetypes/talmor_sense_vision_vehicle.h"

#include <cmath>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_hashedlist.h"
#include "project/talmor/game/independent/core/talmor_los.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/talmor_serverentity_vehicle.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/tank/talmor_servervehicle_tank.h"
#include "project/talmor/vesk/core/braintypes/talmor_brain_vehicle.h"
#include "project/talmor/vesk/knowledge/talmor_knowledge_system_vehicle.h"
#include "project/talmor/vesk/knowledge/talmor_vehicleperception_world.h"
#include "project/vesk/knowledge/vesk_sensetypes.h"

namespace
{
// Degrees, three per sensor in the order horizontal, above, below, so sensor n starts at index n *
// 3: sensor 1 owns entries 3 to 5.
const f32 afSVV_DEFAULT_CONES[Talmor_Sense_Vision_Vehicle::uNUM_SENSORS * 3] = {45.0f, 22.5f, 22.5f, 45.0f, 22.5f,
                                                                                22.5f, 89.9f, 22.5f, 22.5f};
// Per sensor: marker, range, then the horizontal, above and below angles (0: the fixed 89 degrees).
const u32 auSVV_SENSOR_KEYS[Talmor_Sense_Vision_Vehicle::uNUM_SENSORS][5] = {
    {0x49877048, 0x7D039A7E, 0x1EC87C3E, 0x0AD211C0, 0x3217AB39},
    {0xECA47996, 0x2D016670, 0xA2BC250C, 0x6ABB0E32, 0x2C991C2B},
    {0xCBC68DCC, 0x6BCF5E7A, 0, 0x50492CBC, 0xDF515535},
};

// A vehicle fails the cast and so is not excluded here; the test concerns corpses of actors.
bool SvvIsExcludedFromPerception(Talmor_ServerEntity_PhysicalObject& rxEntity)
{
    const Talmor_ServerEntity_Actor* pxActor = dynamic_cast<const Talmor_ServerEntity_Actor*>(&rxEntity);
    return pxActor && pxActor->IsCorpse();
}

bool SvvIsInvisiblePlayer(Talmor_ServerEntity_PhysicalObject& rxEntity)
{
    const Talmor_ServerEntity_Actor* pxActor = dynamic_cast<const Talmor_ServerEntity_Actor*>(&rxEntity);
    return pxActor && pxActor->IsPlayer() && Talmor_Brain_Vehicle::IsPlayerInvisibleCheatOn();
}

// An actor is aimed at through its own target point, another physical object through its position.
// An entity that is neither yields the world origin.
Kelto_Vector_3 SvvTargetPoint(Kelto_Entity_Server& rxEntity)
{
    if (const Talmor_ServerEntity_Actor* pxActor = dynamic_cast<const Talmor_ServerEntity_Actor*>(&rxEntity))
    {
        Kelto_Vector_3 xPoint;
        pxActor->GetTargetPoint(xPoint);
        return xPoint;
    }
    if (const Kelto_ServerEntity_PhysicalObject* pxObject = dynamic_cast<const Kelto_ServerEntity_PhysicalObject*>(&rxEntity))
        return pxObject->GetPosition();
    return Kelto_Vector_3(0.0f, 0.0f, 0.0f);
}

// Records hold a GUID rather than a pointer, so the entity is looked up afresh, first among the
// actors and then among the vehicles.
Talmor_ServerEntity_PhysicalObject* SvvFindSeenEntity(u32 uGuid)
{
    if (Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(uGuid))
        return pxActor;
    return Talmor_ServerEntity_Vehicle::FindByGUID(uGuid);
}
} // namespace

// The cones start out in degrees and become tangents in Initialise, which therefore has to run
// before the sensors are used.
Talmor_Sense_Vision_Vehicle::Talmor_Sense_Vision_Vehicle(Talmor_Knowledge_System_Vehicle* pxKnowledgeSystem)
    : Talmor_Sense_Vision(pxKnowledgeSystem),
      m_pxVehicleKnowledgeSystem(pxKnowledgeSystem),
      m_auSensorMarkers{0, 0, 0},
      m_afSensorRanges{0.0f, 0.0f, 0.0f},
      m_fNoticeTime(2.0f),
      m_fMemoryTime(10.0f)
{
    for (u32 u = 0; u < uNUM_SENSORS * 3; ++u)
        m_afSensorCones[u] = afSVV_DEFAULT_CONES[u];
}

void Talmor_Sense_Vision_Vehicle::Initialise(Kelto_Blueprint* pxBlueprint)
{
    Talmor_Sense_Vision::Initialise(pxBlueprint);
    // The brain applies its blueprint more than once: each time starts from the constructed degrees,
    // so that tangents are never taken of tangents.
    for (u32 u = 0; u < uNUM_SENSORS; ++u)
    {
        m_auSensorMarkers[u] = 0;
        m_afSensorRanges[u] = 0.0f;
    }
    for (u32 u = 0; u < uNUM_SENSORS * 3; ++u)
        m_afSensorCones[u] = afSVV_DEFAULT_CONES[u];
    m_fNoticeTime = 2.0f;
    m_fMemoryTime = 10.0f;
    // Without an owner blueprint or a sensor blueprint the markers stay 0, and SensorSees then
    // answers false for the three sensors: the vehicle sees nothing, whatever the default cones
    // are.
    const Kelto_Blueprint* pxSensors =
        pxBlueprint ? Kelto_Blueprint_System::GetBlueprint(uSENSOR_BLUEPRINT_TYPE,
                                                           pxBlueprint->GetBlueprintValueHash(uBP_SENSOR_BLUEPRINT, 0))
                    : nullptr;
    if (pxSensors)
    {
        for (u32 u = 0; u < uNUM_SENSORS; ++u)
        {
            const u32* auKeys = auSVV_SENSOR_KEYS[u];
            m_auSensorMarkers[u] = pxSensors->GetBlueprintValueHash(auKeys[0], 0);
            m_afSensorRanges[u] = pxSensors->GetBlueprintValueFloat(auKeys[1], 0.0f);
            // A key of 0 marks an angle that is not read from the blueprint. For the others a
            // missing value gives 0 degrees, whose tangent is 0, and not the default cone.
            m_afSensorCones[u * 3] = auKeys[2] ? pxSensors->GetBlueprintValueFloat(auKeys[2], 0.0f) : fTHIRD_SENSOR_HORIZONTAL;
            m_afSensorCones[u * 3 + 1] = pxSensors->GetBlueprintValueFloat(auKeys[3], 0.0f);
            m_afSensorCones[u * 3 + 2] = pxSensors->GetBlueprintValueFloat(auKeys[4], 0.0f);
        }
        m_fNoticeTime = pxSensors->GetBlueprintValueFloat(uBP_NOTICE_TIME, 2.0f);
        m_fMemoryTime = pxSensors->GetBlueprintValueFloat(uBP_MEMORY_TIME, 10.0f);
    }
    // Runs after both the defaults and the blueprint values are in place, so the array leaves here
    // in one unit. 45 degrees becomes 1.0, 22.5 becomes about 0.414 and the fixed 89 becomes about
    // 57.3.
    for (f32& rfCone : m_afSensorCones)
        rfCone = std::tan(rfCone * 3.14159265358979f / 180.0f);
}

bool Talmor_Sense_Vision_Vehicle::IsVisibleClassification(u32 uClassification)
{
    return uClassification == 0x8001 || uClassification == TALMOR_ENTITYCLASS_TRUCK ||
           uClassification == TALMOR_ENTITYCLASS_TANK;
}

// ---------------------------------------------------------------------------
// Sensors

void Talmor_Sense_Vision_Vehicle::SetSensor(u32 uSensor)
{
    // The horizontal tangent bounds each side whole; the second angle is above, the third below.
    SetCone(m_afSensorRanges[uSensor], m_afSensorCones[uSensor * 3], m_afSensorCones[uSensor * 3 + 2],
            m_afSensorCones[uSensor * 3 + 1]);
}

// Builds axes around the forward vector and hands the base class the position as sideways,
// vertical and forward distances. A forward of (0, 0, 1) gives a right of (1, 0, 0) and a vertical
// axis of (0, 1, 0). The cone tested is the one last set by SetSensor, so that call must come
// first.
bool Talmor_Sense_Vision_Vehicle::InFrame(const Kelto_Vector_3& xRelative, const Kelto_Vector_3& xForward) const
{
    Kelto_Vector_3 xRight(xForward.z, 0.0f, -xForward.x);
    xRight.Normalise();
    const Kelto_Vector_3 xUp = (-xRight) ^ xForward;
    return IsInFieldOfView(Kelto_Vector_3(xRight.Dot(xRelative), xUp.Dot(xRelative), xForward.Dot(xRelative)));
}

bool Talmor_Sense_Vision_Vehicle::SensorSees(u32 uSensor, const Kelto_Vector_3& xPosition, bool bTestRange)
{
    Talmor_ServerEntity_Vehicle* pxVehicle = m_pxVehicleKnowledgeSystem ? m_pxVehicleKnowledgeSystem->GetOwnerVehicle() : nullptr;
    // A marker of 0 means the sensor is not fitted.
    if (!pxVehicle || m_auSensorMarkers[uSensor] == 0)
        return false;
    Kelto_Vector_3 xMarker(0.0f, 0.0f, 0.0f);
    Kelto_Matrix_3x3 xOrientation;
    if (!Talmor_VehiclePerception_World::Get().GetMarkerTransform(*pxVehicle, m_auSensorMarkers[uSensor], xMarker, xOrientation))
        return false;
    const Kelto_Vector_3 xRelative = xPosition - xMarker;
    const f32 fRange = m_afSensorRanges[uSensor];
    // Squared lengths are compared to spare a square root. The test is strict: a position exactly
    // at the range is out, and a sensor with range 0 sees nothing when the range is tested.
    if (bTestRange && !(xRelative.MagnitudeSquared() < fRange * fRange))
        return false;
    SetSensor(uSensor);
    Kelto_Vector_3 xForward = xOrientation.GetColumn2();
    if (InFrame(xRelative, xForward))
        return true;
    // The third sensor looks both ways.
    return uSensor == 2 && InFrame(xRelative, -xForward);
}

bool Talmor_Sense_Vision_Vehicle::IsOutsideSensors(f32, const Kelto_Vector_3& xPosition)
{
    for (u32 u = 0; u < uNUM_SENSORS; ++u)
        if (SensorSees(u, xPosition, true))
            return false;
    return true;
}

bool Talmor_Sense_Vision_Vehicle::IsPositionInFieldOfView(const Kelto_Vector_3& xPosition)
{
    return SensorSees(0, xPosition, false);
}

// Casts from m_xPosition, which Update refreshes, so a call between updates uses the viewpoint of
// the last one.
bool Talmor_Sense_Vision_Vehicle::IsLineOfSightBlocked(Kelto_Entity_Server& rxEntity)
{
    Talmor_ServerEntity_Vehicle* pxVehicle = m_pxVehicleKnowledgeSystem ? m_pxVehicleKnowledgeSystem->GetOwnerVehicle() : nullptr;
    Kelto_Vector_3 xDirection = SvvTargetPoint(rxEntity) - m_xPosition;
    // Normalise returns the length and leaves a unit direction, so this is the distance to the
    // target point, used both as the ray's length and in the comparison at the end.
    const f32 fLength = xDirection.Normalise();
    const Kelto_LOS_InputData xInput(m_xPosition, xDirection, pxVehicle ? pxVehicle->GetGuid() : 0, fLength, true,
                                     uLOS_COLLISION_FLAGS);
    // The vehicle's own crew never hides what the vehicle looks at.
    u32 auPassengers[Talmor_ServerEntity_Vehicle::uNUM_SEATS];
    u32 uNumPassengers = 0;
    // A tank contributes its commander alone, another vehicle the GUIDs of its seats. Without a
    // vehicle the count stays 0 and the array is not filled.
    if (const Talmor_ServerVehicle_Tank* pxTank = dynamic_cast<const Talmor_ServerVehicle_Tank*>(pxVehicle))
        auPassengers[uNumPassengers++] = pxTank->GetCommanderGuid();
    else if (pxVehicle)
        for (u32 u = 0; u < Talmor_ServerEntity_Vehicle::uNUM_SEATS; ++u)
            auPassengers[uNumPassengers++] = pxVehicle->GetPassengerGuid(u);
    const Kelto_LOS_Result* pxResult = nullptr;
    {
        // The inner block ends the scope object's life right after the query, so it covers no
        // later work.
        const Talmor_LOS_AIQueryScope xScope;
        pxResult = Talmor_VehiclePerception_World::Get().QueryLineOfSight(xInput, uNumPassengers, auPassengers);
    }
    // No result counts as blocked, so a failed query cannot produce a sighting.
    if (!pxResult || pxResult->m_bHitWorld)
        return true;
    // The view is clear if the ray stopped on the target itself, or on something within 0.01 of
    // the target point. With the target at 50, a hit on another entity at 49.995 still counts as
    // seen, while one at 49.9 blocks the view.
    return !(pxResult->m_uEntityHit == rxEntity.GetGuid() ||
             std::fabs(pxResult->m_fDistanceToIntersection - fLength) < fSAME_DISTANCE);
}

// ---------------------------------------------------------------------------
// Update

void Talmor_Sense_Vision_Vehicle::AgeRecords(f32 fSeconds)
{
    for (Vesk_Knowledge* pxRecord : GetSeenRecords())
    {
        Talmor_ServerEntity_PhysicalObject* pxEntity = SvvFindSeenEntity(pxRecord->m_uGUID);
        // A record goes at once, whatever its age, when its entity no longer exists, has died, or
        // is a player hidden by the cheat.
        if (!pxEntity || pxEntity->IsDead() || SvvIsInvisiblePlayer(*pxEntity))
        {
            RemoveSeen(pxRecord);
            continue;
        }
        pxRecord->m_fTimeSinceUpdate += fSeconds;
        pxRecord->m_fNoticeTimer -= fSeconds;
        // Clamping to exactly 0 matters because Consider compares the timer with 0.0f: a timer of
        // 0.05 less a step of 0.1 would otherwise become -0.05 and hold the record back.
        if (pxRecord->m_fNoticeTimer < 0.0f)
            pxRecord->m_fNoticeTimer = 0.0f;
        if (pxRecord->m_fTimeSinceUpdate >= m_fMemoryTime)
            RemoveSeen(pxRecord);
    }
}

// Expects both the knowledge system and its owner vehicle to exist; Update checks them before
// calling.
void Talmor_Sense_Vision_Vehicle::Consider(Talmor_ServerEntity_PhysicalObject& rxEntity, bool bActor)
{
    Talmor_ServerEntity_Vehicle* pxVehicle = m_pxVehicleKnowledgeSystem->GetOwnerVehicle();
    // Returning here leaves an existing record as it is, to run out through AgeRecords. The
    // qualified call runs Kelto_Entity's own IsActive, not an override.
    if (SvvIsExcludedFromPerception(rxEntity) || rxEntity.IsDead() || !rxEntity.Kelto_Entity::IsActive() ||
        rxEntity.GetGuid() == pxVehicle->GetGuid() || rxEntity.GetAllegiance() == pxVehicle->GetAllegiance())
        return;
    Vesk_Knowledge* pxRecord = FindSeen(rxEntity.GetGuid());
    if (SvvIsInvisiblePlayer(rxEntity))
    {
        RemoveSeen(pxRecord);
        return;
    }
    // Without a pose the entity is skipped before the sight test, so an existing record is neither
    // refreshed nor turned Historical.
    if (!Talmor_VehiclePerception_World::Get().HasAnimationPose(rxEntity.GetGuid(), true))
        return;
    const Kelto_Vector_3 xPoint = bActor ? SvvTargetPoint(rxEntity) : rxEntity.GetPosition();
    Kelto_Vector_3 xDirection = xPoint - pxVehicle->GetPosition();
    const f32 fDistance = xDirection.Normalise();
    // The sensors are tested first so that a ray is cast only for points that one of them covers.
    if (IsOutsideSensors(fDistance, xPoint) || IsLineOfSightBlocked(rxEntity))
    {
        if (!pxRecord)
            return;
        if (pxRecord->m_eState == Vesk_Knowledge::STATE_UNKNOWN && pxRecord->m_uClassification == 0x8001)
            RemoveSeen(pxRecord);
        else
        {
            pxRecord->m_eState = Vesk_Knowledge::STATE_HISTORICAL;
            // The timer is set anew on each update without sight, so the countdown runs only while
            // the target stays visible. With the defaults, regaining it takes 2.1 seconds.
            pxRecord->m_fNoticeTimer = m_fNoticeTime + fHISTORICAL_NOTICE_EXTRA;
        }
        return;
    }
    if (pxRecord)
    {
        // While the timer runs, even a visible target does not reset m_fTimeSinceUpdate. The
        // notice time must therefore stay below the memory time, as 2 and 10 do, or the record is
        // forgotten before it can become Current.
        if (pxRecord->m_fNoticeTimer != 0.0f)
            return;
        pxRecord->m_fTimeSinceUpdate = 0.0f;
        pxRecord->m_xPosition = xPoint;
        pxRecord->m_xEntityPosition = rxEntity.GetPosition();
        pxRecord->m_xDirection = xDirection;
        pxRecord->m_eState = Vesk_Knowledge::STATE_CURRENT;
        return;
    }
    pxRecord = Talmor_Knowledge_System::AllocateKnowledge();
    if (!pxRecord)
        return;
    pxRecord->m_uID = Talmor_Knowledge_System::NewKnowledgeID();
    pxRecord->m_uGUID = rxEntity.GetGuid();
    pxRecord->m_uClassification = rxEntity.GetClassification();
    pxRecord->m_eSenseType = VESK_SENSE_TYPE_VISION;
    pxRecord->m_uSenseSubType = Vesk_Knowledge::VISION_ENEMY;
    pxRecord->m_fTimeSinceUpdate = 0.0f;
    pxRecord->m_xPosition = xPoint;
    pxRecord->m_xEntityPosition = rxEntity.GetPosition();
    pxRecord->m_xDirection = xDirection;
    pxRecord->m_fDistance = fDistance;
    pxRecord->m_eState = Vesk_Knowledge::STATE_UNKNOWN;
    // With a notice time of 2.0 and steps of 0.5, the timer reaches 0 in the fourth update after
    // this one, and that same update can make the record Current.
    pxRecord->m_fNoticeTimer = m_fNoticeTime;
    // A record that was not inserted still belongs to this method and has to be given back.
    if (!InsertSeen(pxRecord))
        Talmor_Knowledge_System::ReleaseKnowledge(pxRecord);
}

void Talmor_Sense_Vision_Vehicle::Update(f32 fSeconds)
{
    if (!m_pxVehicleKnowledgeSystem)
        return;
    m_pxVehicleKnowledgeSystem->GetVisionOriginAndDirection(m_xPosition, m_xFacing);
    Talmor_Sense_Vision::Update(fSeconds);
    // Ageing comes before the sightings, so a new record starts with its full notice time and a
    // refreshed one ends the update with an age of 0.
    AgeRecords(fSeconds);
    if (!m_pxVehicleKnowledgeSystem->GetOwnerVehicle())
        return;
    for (Kelto_HashedList_It<Talmor_ServerEntity_Actor> xIt(&Talmor_ServerEntity_Actor::GetList(), true); !xIt.IsFinished();
         xIt.Next())
        Consider(*xIt.GetCurrent(), true);
    for (Kelto_HashedList_It<Talmor_ServerEntity_Vehicle> xIt(&Talmor_ServerEntity_Vehicle::GetList(), true);
         !xIt.IsFinished(); xIt.Next())
        Consider(*xIt.GetCurrent(), false);
}

// Merges knowledge from elsewhere into the seen records, keyed by GUID. An existing record keeps
// its state; a new one enters as Historical.
void Talmor_Sense_Vision_Vehicle::AddExternalKnowledge(const Vesk_Knowledge& xRecord)
{
    const Talmor_ServerEntity_Vehicle* pxVehicle =
        m_pxVehicleKnowledgeSystem ? m_pxVehicleKnowledgeSystem->GetOwnerVehicle() : nullptr;
    Vesk_Knowledge* pxRecord = FindSeen(xRecord.m_uGUID);
    const bool bNew = pxRecord == nullptr;
    if (bNew)
    {
        pxRecord = Talmor_Knowledge_System::AllocateKnowledge();
        if (!pxRecord)
            return;
        pxRecord->m_uID = Talmor_Knowledge_System::NewKnowledgeID();
    }
    pxRecord->m_uGUID = xRecord.m_uGUID;
    pxRecord->m_uClassification = xRecord.m_uClassification;
    pxRecord->m_eSenseType = xRecord.m_eSenseType;
    pxRecord->m_uSenseSubType = xRecord.m_uSenseSubType;
    // The age is carried over, so a report already 9 seconds old lasts one more second under the
    // default memory time unless the target is seen.
    pxRecord->m_fTimeSinceUpdate = xRecord.m_fTimeSinceUpdate;
    pxRecord->m_xPosition = xRecord.m_xPosition;
    pxRecord->m_xEntityPosition = xRecord.m_xEntityPosition;
    pxRecord->m_fScore = 0.0f;
    // With no notice time left, the next clear sighting makes the record Current at once.
    pxRecord->m_fNoticeTimer = 0.0f;
    if (bNew)
    {
        pxRecord->m_xDirection = xRecord.m_xDirection;
        pxRecord->m_fDistance = xRecord.m_fDistance;
        pxRecord->m_eState = Vesk_Knowledge::STATE_HISTORICAL;
        if (!InsertSeen(pxRecord))
            Talmor_Knowledge_System::ReleaseKnowledge(pxRecord);
        return;
    }
    // Direction and distance are worked out again from this vehicle; without one, the record keeps
    // its earlier values.
    if (pxVehicle)
    {
        pxRecord->m_xDirection = xRecord.m_xPosition - pxVehicle->GetPosition();
        pxRecord->m_fDistance = pxRecord->m_xDirection.Normalise();
    }
}

// ---------------------------------------------------------------------------
// Save block

bool Talmor_Sense_Vision_Vehicle::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    // The version word is consumed without being checked. It must be read before the base class
    // data because WriteToChunkStream puts it first.
    u32 uIgnored = 0;
    xStream >> uIgnored;
    return Talmor_Sense_Vision::ReadFromChunkStream(xStream);
}

void Talmor_Sense_Vision_Vehicle::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << iVEHICLE_CHUNK_VERSION;
    Talmor_Sense_Vision::WriteToChunkStream(xStream);
}
