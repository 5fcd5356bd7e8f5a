/*
 * Keeps the targets that a vehicle's AI works from, choosing them again at each update. Update
 * finds the owner vehicle if needed, runs the base update and then UpdateTargets, which resets the
 * target entries and copies the chosen records into them. An armed vehicle follows the brain's
 * shoot-at GUIDs where set and its vision records otherwise; an unarmed one takes the nearest seen
 * record. Entries come from the knowledge pool and are held until ReleaseTargets. A shoot-at
 * entry, once used, is the same object as the target it serves, so reset and release must allow
 * for the shared pointer.
 */
#include "project/talmor/vesk/knowledge/talmor_knowledge_system_vehicle.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "project/talmor/game/independent/entity/locations/shootat/talmor_serverentity_shootat.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/talmor_serverentity_vehicle.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo.h"
#include "project/talmor/vesk/core/braintypes/talmor_brain_vehicle.h"
#include "project/talmor/vesk/knowledge/sensetypes/talmor_sense_touch.h"
#include "project/talmor/vesk/knowledge/sensetypes/talmor_sense_vision_vehicle.h"
#include "project/talmor/vesk/knowledge/talmor_vehicleperception_world.h"
#include "project/vesk/knowledge/vesk_sensetypes.h"

namespace
{
const u32 uVK_NO_GUID = Vesk_Knowledge::uNO_GUID;
// A record with this classification is treated as an actor: it competes for the main target, and
// PassesFilter puts it through a state test that other classes skip.
const u16 usVK_ACTOR_CLASS = 0x8001;

Kelto_Vector_3 VehicleTargetPoint(Kelto_ServerEntity_PhysicalObject& rxObject)
{
    if (const Talmor_ServerEntity_Actor* pxActor = dynamic_cast<const Talmor_ServerEntity_Actor*>(&rxObject))
    {
        Kelto_Vector_3 xPoint;
        pxActor->GetTargetPoint(xPoint);
        return xPoint;
    }
    return rxObject.GetPosition();
}
} // namespace

Talmor_Knowledge_System_Vehicle::Talmor_Knowledge_System_Vehicle(Talmor_Brain_Vehicle* pxBrain)
    : Talmor_Knowledge_System(nullptr),
      m_pxVehicleBrain(pxBrain),
      // Looked up quietly: a brain may be made before its vehicle is listed, and the update looks again.
      m_pxOwnerVehicle(pxBrain ? Talmor_ServerEntity_Vehicle::FindByGUID(pxBrain->GetOwnerGUID()) : nullptr),
      m_pxMainTarget(nullptr),
      m_pxSecondaryTarget(nullptr),
      m_pxNearestTarget(nullptr),
      m_pxShootAtSecondaryKnowledge(nullptr),
      m_pxShootAtMainKnowledge(nullptr),
      m_bNewSecondaryTarget(false),
      m_uLastSecondaryTargetGUID(uVK_NO_GUID),
      m_bNearestTargetEventFired(false),
      m_bViewpointMarkerReady(false)
{
}

// A system deleted without its brain's shutdown must not keep pool entries out.
Talmor_Knowledge_System_Vehicle::~Talmor_Knowledge_System_Vehicle() { ReleaseTargets(); }

Talmor_Sense_Vision_Vehicle* Talmor_Knowledge_System_Vehicle::GetVehicleVisionSense() const
{
    // The cast is unchecked and holds because CreateVisionSense builds this type; another sense
    // there would break the callers. A null sense stays null, so callers test the result.
    return static_cast<Talmor_Sense_Vision_Vehicle*>(m_pxVisionSense);
}

bool Talmor_Knowledge_System_Vehicle::IsArmed() const
{
    const u16 usClass = m_pxOwnerVehicle ? m_pxOwnerVehicle->GetClassification() : 0;
    return usClass == TALMOR_ENTITYCLASS_TANK || usClass == TALMOR_ENTITYCLASS_ARMOUREDCAR;
}

bool Talmor_Knowledge_System_Vehicle::IsUnarmed() const
{
    const u16 usClass = m_pxOwnerVehicle ? m_pxOwnerVehicle->GetClassification() : 0;
    return usClass == TALMOR_ENTITYCLASS_TRUCK || usClass == TALMOR_ENTITYCLASS_PASSENGERCAR;
}

Talmor_Sense_Vision* Talmor_Knowledge_System_Vehicle::CreateVisionSense() { return new Talmor_Sense_Vision_Vehicle(this); }
Talmor_Sense_Touch* Talmor_Knowledge_System_Vehicle::CreateTouchSense() { return new Talmor_Sense_Touch(this); }

bool Talmor_Knowledge_System_Vehicle::AllocateTargets()
{
    if (IsUnarmed() && !m_pxNearestTarget)
        m_pxNearestTarget = AllocateKnowledge();
    if (IsArmed())
    {
        if (!m_pxMainTarget)
            m_pxMainTarget = AllocateKnowledge();
        if (!m_pxSecondaryTarget)
            m_pxSecondaryTarget = AllocateKnowledge();
    }
    // A vehicle of neither kind needs no entries and so counts as supplied. An armed one needs
    // both: with a main entry but no secondary the result is false, yet the main entry is kept and
    // the next call asks just for the other.
    return IsUnarmed() ? m_pxNearestTarget != nullptr : !IsArmed() || (m_pxMainTarget && m_pxSecondaryTarget);
}

void Talmor_Knowledge_System_Vehicle::CreateSenses()
{
    Talmor_Knowledge_System::CreateSenses();
    // A pool that cannot supply them now is asked again at the next update.
    AllocateTargets();
}

void Talmor_Knowledge_System_Vehicle::ReleaseTargets()
{
    // The shoot-at entries are the targets once used; one not yet used is still owned here.
    if (m_pxShootAtMainKnowledge && m_pxShootAtMainKnowledge != m_pxMainTarget)
        ReleaseKnowledge(m_pxShootAtMainKnowledge);
    if (m_pxShootAtSecondaryKnowledge && m_pxShootAtSecondaryKnowledge != m_pxSecondaryTarget)
        ReleaseKnowledge(m_pxShootAtSecondaryKnowledge);
    // When a shoot-at entry is also the target, the tests above skip it and the target's release
    // below returns it once. Without this clearing, the pointer would still name an entry that is
    // back in the pool.
    m_pxShootAtMainKnowledge = nullptr;
    m_pxShootAtSecondaryKnowledge = nullptr;
    ReleaseKnowledge(m_pxMainTarget);
    ReleaseKnowledge(m_pxSecondaryTarget);
    ReleaseKnowledge(m_pxNearestTarget);
}

void Talmor_Knowledge_System_Vehicle::DestroySenses()
{
    ReleaseTargets();
    Talmor_Knowledge_System::DestroySenses();
}

Vesk_Knowledge* Talmor_Knowledge_System_Vehicle::FindVisionKnowledge(u32 uGuid)
{
    return m_pxVisionSense ? m_pxVisionSense->FindSeen(uGuid) : nullptr;
}

Vesk_Knowledge* Talmor_Knowledge_System_Vehicle::FindKnowledge(u32 uGuid)
{
    if (Vesk_Knowledge* pxSeen = FindVisionKnowledge(uGuid))
        return pxSeen;
    return m_pxTouchSense ? m_pxTouchSense->FindTouch(uGuid) : nullptr;
}

void Talmor_Knowledge_System_Vehicle::NewTouchData(u32 uGuid, u32 uClassification, f32 fValue, const Kelto_Vector_3& xPosition,
                                                   const Kelto_Vector_3& xDirection, u32 uTouchType, f32 fDistance)
{
    if (m_pxTouchSense)
        m_pxTouchSense->NewTouchData(uGuid, uClassification, fValue, xPosition, xDirection, uTouchType, fDistance);
}

void Talmor_Knowledge_System_Vehicle::ResetKnowledge(Vesk_Knowledge& rxEntry) { rxEntry.Reset(); }

bool Talmor_Knowledge_System_Vehicle::UpdateOwnerVehicle()
{
    // Looks the owner up afresh even when one is held, so a vehicle that cannot be found leaves
    // the pointer null. Unlike the quiet lookups in the constructor and Update, a miss here
    // asserts.
    m_pxOwnerVehicle = Talmor_ServerEntity_Vehicle::FindByGUID(m_pxVehicleBrain ? m_pxVehicleBrain->GetOwnerGUID() : 0);
    KELTO_ASSERTF(m_pxOwnerVehicle, "UpdateOwnerVehicle() - Can not find our OwnerVehicle from Owner Guid: %u",
                  m_pxVehicleBrain ? m_pxVehicleBrain->GetOwnerGUID() : 0);
    return m_pxOwnerVehicle != nullptr;
}

bool Talmor_Knowledge_System_Vehicle::IsMainTargetInView()
{
    Talmor_Sense_Vision_Vehicle* pxVision = GetVehicleVisionSense();
    return pxVision && m_pxMainTarget && pxVision->IsPositionInFieldOfView(m_pxMainTarget->m_xPosition);
}

void Talmor_Knowledge_System_Vehicle::AddVisionKnowledge(const Vesk_Knowledge& xEntry)
{
    if (Talmor_Sense_Vision_Vehicle* pxVision = GetVehicleVisionSense())
        pxVision->AddExternalKnowledge(xEntry);
}

void Talmor_Knowledge_System_Vehicle::FireOwnerEvent(u16 usEventID)
{
    if (m_pxOwnerVehicle)
        m_pxOwnerVehicle->FireEvent(usEventID);
}

void Talmor_Knowledge_System_Vehicle::GetVisionOriginAndDirection(Kelto_Vector_3& rxPosition, Kelto_Vector_3& rxDirection)
{
    // Without an owner the caller's values stay as they were.
    if (!m_pxOwnerVehicle)
        return;
    Kelto_Vector_3 xPosition = m_pxOwnerVehicle->GetPosition();
    Kelto_Matrix_3x3 xOrientation = m_pxOwnerVehicle->GetOrientation();
    Talmor_VehiclePerception_World& rxWorld = Talmor_VehiclePerception_World::Get();
    // The flag latches: once a pose has been found it is not asked for again. Until then no marker
    // is read.
    if (!m_bViewpointMarkerReady && rxWorld.HasAnimationPose(m_pxOwnerVehicle->GetGuid(), false))
        m_bViewpointMarkerReady = true;
    const Talmor_Sense_Vision_Vehicle* pxVision = GetVehicleVisionSense();
    u32 uMarker = 0;
    // Armed vehicles look from a sensor marker that the vision sense names, trucks from a fixed
    // one. A passenger car uses its own position, without the offset below.
    if (IsArmed() && pxVision)
        uMarker = pxVision->GetSensorMarker(2);
    else if (m_pxOwnerVehicle->GetClassification() == TALMOR_ENTITYCLASS_TRUCK)
        uMarker = uTRUCK_VIEWPOINT_MARKER;
    // Worked out apart from uMarker, so an armed vehicle whose sensor marker is 0 still gets the
    // offset rather than the bare position.
    const bool bMarkerViewpoint = (IsArmed() && pxVision) || m_pxOwnerVehicle->GetClassification() == TALMOR_ENTITYCLASS_TRUCK;
    if (bMarkerViewpoint)
    {
        // The marker is read into copies, so a failed read cannot disturb the fallback. That
        // fallback keeps the vehicle's orientation and shifts its position: a y of 10.0 becomes
        // 8.0.
        Kelto_Vector_3 xMarker = xPosition;
        Kelto_Matrix_3x3 xMarkerOrientation = xOrientation;
        if (m_bViewpointMarkerReady && uMarker &&
            rxWorld.GetMarkerTransform(*m_pxOwnerVehicle, uMarker, xMarker, xMarkerOrientation))
        {
            xPosition = xMarker;
            xOrientation = xMarkerOrientation;
        }
        else
            xPosition.y -= fVIEWPOINT_DROP;
    }
    rxPosition = xPosition;
    rxDirection = xOrientation.GetColumn2();
}

// ---------------------------------------------------------------------------
// Targets

void Talmor_Knowledge_System_Vehicle::Update(f32 fSeconds)
{
    if (!m_pxOwnerVehicle && m_pxVehicleBrain)
        m_pxOwnerVehicle = Talmor_ServerEntity_Vehicle::FindByGUID(m_pxVehicleBrain->GetOwnerGUID());
    Talmor_Knowledge_System::Update(fSeconds);
    UpdateTargets();
}

void Talmor_Knowledge_System_Vehicle::UpdateTargets()
{
    if (!m_pxOwnerVehicle)
        return;
    // Entries the pool could not supply at creation are asked for again; without them there is no target.
    if (!AllocateTargets())
        return;
    if (IsUnarmed())
    {
        ResetKnowledge(*m_pxNearestTarget);
        SelectNearestTarget();
        return;
    }
    if (!IsArmed())
        return;
    // Must be read before the resets below wipe the GUID, as the new-target check compares with
    // it. If target 7 is lost for one update, this holds uVK_NO_GUID on the following one, so
    // finding 7 again counts as new.
    m_uLastSecondaryTargetGUID = m_pxSecondaryTarget->m_uGUID;
    ResetKnowledge(*m_pxMainTarget);
    ResetKnowledge(*m_pxSecondaryTarget);
    // One GUID is enough to take the shoot-at path; there, the gun without a GUID still falls back
    // to sight.
    const bool bShootAt = m_pxVehicleBrain && (m_pxVehicleBrain->GetTurretShootAtGUID() != uVK_NO_GUID ||
                                               m_pxVehicleBrain->GetMachineGunShootAtGUID() != uVK_NO_GUID);
    if (bShootAt)
        UpdateShootAtTargets();
    else
        SelectTargetsFromVision();
}

f32 Talmor_Knowledge_System_Vehicle::DistanceSquared(const Vesk_Knowledge& xEntry) const
{
    // Squared distances sort in the same order as plain ones and spare a square root. The owner is
    // used untested here, so UpdateTargets has to check it first.
    return (xEntry.m_xPosition - m_pxOwnerVehicle->GetPosition()).MagnitudeSquared();
}

bool Talmor_Knowledge_System_Vehicle::PassesFilter(const Vesk_Knowledge& xEntry, bool bHistoricalActors) const
{
    // Exclusion applies whatever the class. After that a non-actor passes in any state, while an
    // actor must be current, or historical if the caller allows it: SelectMainTarget does not, the
    // other filtered selections do.
    if (IsExcludedByTargetingPriority(xEntry.m_uGUID))
        return false;
    if (xEntry.m_uClassification != usVK_ACTOR_CLASS)
        return true;
    return xEntry.m_eState == Vesk_Knowledge::STATE_CURRENT ||
           (bHistoricalActors && xEntry.m_eState == Vesk_Knowledge::STATE_HISTORICAL);
}

void Talmor_Knowledge_System_Vehicle::Take(Vesk_Knowledge* pxTarget, const Vesk_Knowledge& xFrom)
{
    // Copies the whole record, so the target does not follow later changes to the sense's record
    // until an update copies it again. The address test skips copying an entry onto itself.
    if (pxTarget && pxTarget != &xFrom)
        *pxTarget = xFrom;
}

void Talmor_Knowledge_System_Vehicle::SelectNearestTarget()
{
    Talmor_Sense_Vision* pxVision = m_pxVisionSense;
    if (pxVision)
    {
        // Each nearer record overwrites the last, so the entry ends as the nearest; on a tie the
        // earlier record stays. PassesFilter is not used for an unarmed vehicle.
        f32 fBest = Vesk_Knowledge::fNEVER;
        for (const Vesk_Knowledge* pxEntry : pxVision->GetSeenRecords())
        {
            const f32 fDistance = DistanceSquared(*pxEntry);
            if (fDistance < fBest)
            {
                fBest = fDistance;
                Take(m_pxNearestTarget, *pxEntry);
            }
        }
    }
    // The flag is not cleared when the target goes, and it is saved with the system, so neither
    // losing the target nor loading a save made after the event fires it again.
    if (m_pxNearestTarget->m_uGUID != uVK_NO_GUID && !m_bNearestTargetEventFired)
    {
        m_bNearestTargetEventFired = true;
        FireOwnerEvent(usNEAREST_TARGET_EVENT);
    }
}

void Talmor_Knowledge_System_Vehicle::SelectTargetsFromVision()
{
    const std::vector<Vesk_Knowledge*> apxSeen = m_pxVisionSense ? m_pxVisionSense->GetSeenRecords() : std::vector<Vesk_Knowledge*>();
    f32 fMain = Vesk_Knowledge::fNEVER;
    f32 fSecondary = Vesk_Knowledge::fNEVER;
    for (const Vesk_Knowledge* pxEntry : apxSeen)
    {
        if (!PassesFilter(*pxEntry, true))
            continue;
        // A priority match beats distance: it replaces nearer records already taken, fills both
        // targets and ends the scan.
        if (MatchesTargetingPriority(pxEntry->m_uGUID))
        {
            Take(m_pxMainTarget, *pxEntry);
            Take(m_pxSecondaryTarget, *pxEntry);
            break;
        }
        const f32 fDistance = DistanceSquared(*pxEntry);
        // Actors compete for the main target, trucks and tanks for the secondary; other classes
        // are passed over in this pass. With actors at 5 and 9 and a tank at 20, the main target
        // is the actor at 5 (25 against 81) and the secondary is the tank, though both actors are
        // nearer.
        if (pxEntry->m_uClassification == usVK_ACTOR_CLASS)
        {
            if (fDistance < fMain)
            {
                fMain = fDistance;
                Take(m_pxMainTarget, *pxEntry);
            }
        }
        else if ((pxEntry->m_uClassification == TALMOR_ENTITYCLASS_TRUCK ||
                  pxEntry->m_uClassification == TALMOR_ENTITYCLASS_TANK) &&
                 fDistance < fSecondary)
        {
            fSecondary = fDistance;
            Take(m_pxSecondaryTarget, *pxEntry);
        }
    }
    // With no truck or tank taken, the secondary target is the nearest record of whatever class
    // passes the filter. It may then equal the main target: actors at 5 and 9 alone give the one
    // at 5 to both.
    if (m_pxSecondaryTarget->m_uGUID == uVK_NO_GUID)
    {
        fSecondary = Vesk_Knowledge::fNEVER;
        for (const Vesk_Knowledge* pxEntry : apxSeen)
        {
            if (!PassesFilter(*pxEntry, true))
                continue;
            if (MatchesTargetingPriority(pxEntry->m_uGUID))
            {
                Take(m_pxMainTarget, *pxEntry);
                Take(m_pxSecondaryTarget, *pxEntry);
                break;
            }
            const f32 fDistance = DistanceSquared(*pxEntry);
            if (fDistance < fSecondary)
            {
                fSecondary = fDistance;
                Take(m_pxSecondaryTarget, *pxEntry);
            }
        }
    }
    // Raises the flag but does not lower it; that is left to ClearNewSecondaryTarget or
    // SetNewSecondaryTarget. Losing the target is not news, hence the test against uVK_NO_GUID.
    if (m_pxSecondaryTarget->m_uGUID != m_uLastSecondaryTargetGUID && m_pxSecondaryTarget->m_uGUID != uVK_NO_GUID)
        m_bNewSecondaryTarget = true;
}

void Talmor_Knowledge_System_Vehicle::UseShootAtEntry(Vesk_Knowledge*& rpxTarget, Vesk_Knowledge* pxShootAt)
{
    // After the first swap the two pointers are equal and later updates stop here, which keeps the
    // shared entry from being released while in use. If the pool gave no shoot-at entry, the
    // target keeps its own.
    if (!pxShootAt || rpxTarget == pxShootAt)
        return;
    ReleaseKnowledge(rpxTarget);
    rpxTarget = pxShootAt;
}

void Talmor_Knowledge_System_Vehicle::UpdateShootAtTargets()
{
    for (Vesk_Knowledge** ppxEntry : {&m_pxShootAtSecondaryKnowledge, &m_pxShootAtMainKnowledge})
        if (!*ppxEntry)
        {
            *ppxEntry = AllocateKnowledge();
            if (*ppxEntry)
                (*ppxEntry)->m_uID = NewKnowledgeID();
        }

    // The turret's GUID drives the secondary target; the machine gun's, further down, drives the
    // main one.
    const u32 uFirst = m_pxVehicleBrain->GetTurretShootAtGUID();
    if (m_pxShootAtSecondaryKnowledge)
    {
        // The entry may still be a target from an earlier update: it starts afresh.
        if (m_pxShootAtSecondaryKnowledge != m_pxSecondaryTarget)
            ResetKnowledge(*m_pxShootAtSecondaryKnowledge);
        if (const Talmor_ServerEntity_ShootAt* pxShootAt = Talmor_ServerEntity_ShootAt::FindByGUID(uFirst))
            FillShootAtKnowledge(*m_pxShootAtSecondaryKnowledge, *pxShootAt);
    }
    UseShootAtEntry(m_pxSecondaryTarget, m_pxShootAtSecondaryKnowledge);
    // Must follow the swap, which makes m_pxSecondaryTarget the filled entry. Sight is consulted
    // just when the turret has no GUID: a GUID that finds no entity leaves the target empty.
    if (m_pxSecondaryTarget->m_uGUID != m_uLastSecondaryTargetGUID && m_pxSecondaryTarget->m_uGUID != uVK_NO_GUID)
        m_bNewSecondaryTarget = true;
    else if (uFirst == uVK_NO_GUID)
        SelectSecondaryTarget();

    const u32 uSecond = m_pxVehicleBrain->GetMachineGunShootAtGUID();
    if (m_pxShootAtMainKnowledge)
    {
        if (m_pxShootAtMainKnowledge != m_pxMainTarget)
            ResetKnowledge(*m_pxShootAtMainKnowledge);
        if (const Talmor_ServerEntity_ShootAt* pxShootAt = Talmor_ServerEntity_ShootAt::FindByGUID(uSecond))
            FillShootAtKnowledge(*m_pxShootAtMainKnowledge, *pxShootAt);
    }
    UseShootAtEntry(m_pxMainTarget, m_pxShootAtMainKnowledge);
    if (uSecond == uVK_NO_GUID)
        SelectMainTarget();
}

// Describes what a shoot-at entity points to, trying in order its target entity, the player, and
// its own location. If the target or player cannot be found it returns early, with the GUID as
// ResetKnowledge left it and the state unknown.
void Talmor_Knowledge_System_Vehicle::FillShootAtKnowledge(Vesk_Knowledge& rxEntry, const Talmor_ServerEntity_ShootAt& xShootAt)
{
    const u32 uID = rxEntry.m_uID;
    ResetKnowledge(rxEntry);
    rxEntry.m_uID = uID;
    rxEntry.m_eSenseType = VESK_SENSE_TYPE_VISION;
    rxEntry.m_uSenseSubType = Vesk_Knowledge::VISION_ENEMY;
    rxEntry.m_fTimeSinceUpdate = 0.0f;
    rxEntry.m_fNoticeTimer = 0.0f;
    rxEntry.m_eState = Vesk_Knowledge::STATE_UNKNOWN;
    const Kelto_Vector_3 xFrom = m_pxOwnerVehicle->GetPosition();
    // Needs m_xPosition filled in first. Normalise leaves a unit direction and gives the former
    // length: from the origin to (3, 0, 4) the direction is (0.6, 0, 0.8) and the distance 5.
    auto fnAim = [&rxEntry, &xFrom]() {
        rxEntry.m_xDirection = rxEntry.m_xPosition - xFrom;
        rxEntry.m_fDistance = rxEntry.m_xDirection.Normalise();
    };
    Talmor_Sense_Vision_Vehicle* pxVision = GetVehicleVisionSense();
    // Blocked sight marks the entry historical rather than dropping it. With no vision sense the
    // state stays unknown.
    auto fnStateBySight = [&rxEntry, pxVision](Kelto_Entity_Server& rxSeen) {
        if (pxVision)
            rxEntry.m_eState = pxVision->IsLineOfSightBlocked(rxSeen) ? Vesk_Knowledge::STATE_HISTORICAL
                                                                       : Vesk_Knowledge::STATE_CURRENT;
    };

    if (xShootAt.GetShootAtTarget())
    {
        Kelto_ServerEntity_PhysicalObject* pxObject = Kelto_ServerEntity_PhysicalObject::FindByGUID(xShootAt.GetTargetGuid());
        Kelto_Entity_Server* pxServer = dynamic_cast<Kelto_Entity_Server*>(pxObject);
        if (!pxObject || !pxServer)
            return;
        rxEntry.m_uGUID = pxServer->GetGuid();
        rxEntry.m_uClassification = pxServer->GetClassification();
        rxEntry.m_xPosition = pxObject->GetPosition();
        rxEntry.m_xEntityPosition = rxEntry.m_xPosition;
        fnAim();
        fnStateBySight(*pxServer);
        // Direction and distance are already worked out from the entity's position; for an actor
        // this moves m_xPosition alone to its target point, and m_xEntityPosition stays put.
        if (dynamic_cast<Talmor_ServerEntity_Actor*>(pxObject))
            rxEntry.m_xPosition = VehicleTargetPoint(*pxObject);
        return;
    }
    if (xShootAt.GetShootAtPlayer())
    {
        // The player infos are 1001 and up; with more than one, the player whose actor is nearest.
        Kelto_HashedList<Talmor_ServerEntity_PlayerInfo>& rxInfos = Talmor_ServerEntity_PlayerInfo::GetList();
        Talmor_ServerEntity_Actor* pxBest = nullptr;
        f32 fBest = Vesk_Knowledge::fNEVER;
        const bool bOne = rxInfos.GetNumEntries() == 1;
        for (Kelto_HashedList_It<Talmor_ServerEntity_PlayerInfo> xIt(&rxInfos, false); !xIt.IsFinished(); xIt.Next())
        {
            Talmor_ServerEntity_Actor* pxActor = dynamic_cast<Talmor_ServerEntity_Actor*>(xIt.GetCurrent()->GetActor());
            // A lone player's actor is taken without a distance test, even if null; the check
            // after the loop covers that.
            if (bOne)
            {
                pxBest = pxActor;
                break;
            }
            if (!pxActor)
                continue;
            const f32 fDistance = (pxActor->GetPosition() - xFrom).MagnitudeSquared();
            if (fDistance < fBest)
            {
                fBest = fDistance;
                pxBest = pxActor;
            }
        }
        if (!pxBest)
            return;
        rxEntry.m_uGUID = pxBest->GetGuid();
        rxEntry.m_uClassification = pxBest->GetClassification();
        pxBest->GetTargetPoint(rxEntry.m_xPosition);
        rxEntry.m_xEntityPosition = pxBest->GetPosition();
        fnAim();
        fnStateBySight(*pxBest);
        return;
    }
    // With neither a target nor a player asked for, the shoot-at location itself is the target. No
    // sight test is made, so the state stays unknown.
    rxEntry.m_uGUID = xShootAt.GetGuid();
    rxEntry.m_uClassification = xShootAt.GetClassification();
    rxEntry.m_xPosition = xShootAt.GetPosition();
    rxEntry.m_xEntityPosition = rxEntry.m_xPosition;
    fnAim();
}

// Fills the turret's target by sight when the machine gun alone has a shoot-at GUID. Unlike the
// first pass of SelectTargetsFromVision, it takes the nearest record of whatever class passes the
// filter.
void Talmor_Knowledge_System_Vehicle::SelectSecondaryTarget()
{
    if (!m_pxVisionSense)
        return;
    f32 fBest = Vesk_Knowledge::fNEVER;
    for (const Vesk_Knowledge* pxEntry : m_pxVisionSense->GetSeenRecords())
    {
        if (!PassesFilter(*pxEntry, true))
            continue;
        if (MatchesTargetingPriority(pxEntry->m_uGUID))
        {
            Take(m_pxSecondaryTarget, *pxEntry);
            return;
        }
        const f32 fDistance = DistanceSquared(*pxEntry);
        if (fDistance < fBest)
        {
            fBest = fDistance;
            Take(m_pxSecondaryTarget, *pxEntry);
        }
    }
}

// The counterpart for the machine gun, stricter about actors: they must be current. With a
// historical actor at 3 and a current one at 8 it takes the one at 8, where
// SelectTargetsFromVision would take the one at 3.
void Talmor_Knowledge_System_Vehicle::SelectMainTarget()
{
    if (!m_pxVisionSense)
        return;
    f32 fBest = Vesk_Knowledge::fNEVER;
    for (const Vesk_Knowledge* pxEntry : m_pxVisionSense->GetSeenRecords())
    {
        if (!PassesFilter(*pxEntry, false))
            continue;
        if (MatchesTargetingPriority(pxEntry->m_uGUID))
        {
            Take(m_pxMainTarget, *pxEntry);
            return;
        }
        // Tested after the priority match, so a matching record of another class can still become
        // the main target.
        if (pxEntry->m_uClassification != usVK_ACTOR_CLASS)
            continue;
        const f32 fDistance = DistanceSquared(*pxEntry);
        if (fDistance < fBest)
        {
            fBest = fDistance;
            Take(m_pxMainTarget, *pxEntry);
        }
    }
}

// ---------------------------------------------------------------------------
// Save block

bool Talmor_Knowledge_System_Vehicle::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    // The version stands ahead of the base data but is judged after the base has read its part.
    // Another version still succeeds: the vehicle's own fields are left unread and keep their
    // present values.
    u32 uVersion = 0;
    xStream >> uVersion;
    if (!Talmor_Knowledge_System::ReadFromChunkStream(xStream))
        return false;
    if (uVersion != uVEHICLE_CHUNK_VERSION)
        return true;
    u8 ucNew = 0;
    u8 ucFired = 0;
    xStream >> ucNew >> m_uLastSecondaryTargetGUID >> ucFired;
    m_bNewSecondaryTarget = ucNew != 0;
    m_bNearestTargetEventFired = ucFired != 0;
    return true;
}

void Talmor_Knowledge_System_Vehicle::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    // The target entries are not saved; updates choose them again. A change to the fields written
    // below needs a new uVEHICLE_CHUNK_VERSION, or an older save would be read with the wrong
    // layout.
    xStream << uVEHICLE_CHUNK_VERSION;
    Talmor_Knowledge_System::WriteToChunkStream(xStream);
    xStream << static_cast<u8>(m_bNewSecondaryTarget ? 1 : 0) << m_uLastSecondaryTargetGUID
            << static_cast<u8>(m_bNearestTargetEventFired ? 1 : 0);
}
