/*
 * Runs a sniper soldier as behaviour tree actions: two finish inside Activate and only set or
 * clear the brain's sniper point in use, and two keep running and snipe from that point. The
 * sniping actions copy the point's GUID from the brain in Activate, so a point must have been set
 * before either starts, and they check every frame that the brain still agrees. The passive one
 * looks about its sectors and takes the shots the brain allows. The alert one tracks the current
 * threat, aims, fires through a child action and walks to a linked point when it needs another
 * view.
 */
#include "project/talmor/vesk/behaviour/behaviourtypes/bt/actions/talmor_behaviour_bta_sniping.h"
#include "project/talmor/game/independent/cheat/talmor_cheat_system.h"

#include <cstdio>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/pc/core/kelto_platformmaths.h"
#include "project/talmor/game/independent/entity/locations/sniperpoint/talmor_servernode_sniperpoint.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serveractor_world.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/vesk/behaviour/behaviourparamstypes/bt/actions/talmor_behaviourparams_bta_sniping.h"
#include "project/talmor/vesk/core/braintypes/vesk_project_brain.h"
#include "project/vesk/behaviour/behaviourtypes/vesk_behaviour_movement.h"

TALMOR_BT_REGISTER_ACTOR_BEHAVIOUR(TALMOR_BT_TYPE_BTA_SET_AT_SNIPER_POINT, Talmor_Behaviour_BTA_SetAtSniperPoint)
TALMOR_BT_REGISTER_ACTOR_BEHAVIOUR(TALMOR_BT_TYPE_BTA_LEAVE_SNIPER_POINT, Talmor_Behaviour_BTA_LeaveSniperPoint)
TALMOR_BT_REGISTER_ACTOR_BEHAVIOUR(TALMOR_BT_TYPE_BTA_PASSIVE_SNIPING, Talmor_Behaviour_BTA_PassiveSniping)
TALMOR_BT_REGISTER_ACTOR_BEHAVIOUR(TALMOR_BT_TYPE_BTA_ALERT_SNIPING, Talmor_Behaviour_BTA_AlertSniping)

namespace
{
typedef Talmor_ServerNode_SniperPoint SniperPoint;
// Stands for no sniper point, and in the alert action also for no linked point and no tracked
// target.
const u32 uNO_SNIPER_GUID = KELTO_GUID_UNREGISTERED;
const s32 iNO_SECTOR = static_cast<s32>(SniperPoint::NO_SECTOR);
// Doubles as the exclusive upper bound of the valid postures, so the checks for 0 <= posture <
// iNO_POSTURE also turn away the "none" value.
const s32 iNO_POSTURE = static_cast<s32>(TALMOR_SNIPERPOINT_NO_POSTURE);
// "Current Sniper Point" of the brain's blackboard.
const u32 uCURRENT_SNIPER_POINT = 0x9C9A3590;

Kelto_Vector_3 SnipingUnit(const Kelto_Vector_3& xVector)
{
    Kelto_Vector_3 xUnit = xVector;
    xUnit.Normalise();
    return xUnit;
}

f32 SnipingDot(const Kelto_Vector_3& xA, const Kelto_Vector_3& xB) { return xA.x * xB.x + xA.y * xB.y + xA.z * xB.z; }

// The line is cut to fit: 96 bytes hold "A: ", at most 92 characters of the name and the
// terminator. Without parameters the name is left blank.
bool SnipingDebugText(const Vesk_Behaviour& xNode, Kelto_String& rsText)
{
    const Vesk_BehaviourParams* pxParams = xNode.GetParams();
    char acLine[96];
    std::snprintf(acLine, sizeof(acLine), "A: %s", pxParams ? pxParams->GetName() : "");
    rsText = acLine;
    return true;
}

// Reads in the order the write functions use, version first. The base reader is called by its
// qualified name because the actions' own overrides call this helper, and a virtual call would
// come straight back here. A refused version stops before any base data is read.
template <class T> bool ReadSnipingHead(Kelto_Chunk_Stream& xStream, u32 uNewest, const char* szClass, T& rxAction)
{
    Kelto_Chunk_VersionedReader<> xReader(xStream);
    return Talmor_BT_ReadVersion(xReader, uNewest, szClass) && rxAction.Vesk_Behaviour_BTA_Base::ReadFromChunkStream(xStream);
}
} // namespace

// ---------------------------------------------------------------- Set At Sniper Point

Talmor_Behaviour_BTA_SetAtSniperPoint::Talmor_Behaviour_BTA_SetAtSniperPoint(Vesk_Project_Brain* pxBrain)
    : Vesk_Behaviour_BTA_Base(TALMOR_BT_TYPE_BTA_SET_AT_SNIPER_POINT, pxBrain), m_pxProjectBrain(pxBrain),
      m_uSniperPointGUID(uNO_SNIPER_GUID)
{
}

bool Talmor_Behaviour_BTA_SetAtSniperPoint::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == TALMOR_BT_TYPE_BTA_SET_AT_SNIPER_POINT || Vesk_Behaviour_BTA_Base::IsBaseOrDerivativeOf(uType);
}

// The result only says whether the base started; a GUID that could not be read from the parameters
// is reported through SetFailed. In either case the action is finished when this returns, so it
// needs no per-frame work.
bool Talmor_Behaviour_BTA_SetAtSniperPoint::Activate()
{
    const bool bStarted = Vesk_Behaviour_BTA_Base::Activate();
    bool bOk = bStarted;
    const Vesk_BehaviourParams* pxBase = GetParams();
    if (bOk && pxBase && pxBase->IsBaseOrDerivativeOf(TALMOR_BT_TYPE_BTA_SET_AT_SNIPER_POINT))
    {
        const Talmor_BehaviourParams_BTA_SetAtSniperPoint& xParams =
            *static_cast<const Talmor_BehaviourParams_BTA_SetAtSniperPoint*>(pxBase);
        // An Object naming the point is no Guid: the tree must hand the point's GUID itself.
        Kelto_Any_Guid xGuid;
        bOk = xParams.m_xSniperPoint.GetValueAs(this, xGuid);
        if (bOk)
        {
            m_uSniperPointGUID = xGuid.m_uGuid;
            m_pxProjectBrain->SetSniperPointInUse(m_uSniperPointGUID);
        }
    }
    SetFailed(!bOk);
    SetFinished(true);
    return bStarted;
}

bool Talmor_Behaviour_BTA_SetAtSniperPoint::GetDebugText(Kelto_String& rsText) { return SnipingDebugText(*this, rsText); }

bool Talmor_Behaviour_BTA_SetAtSniperPoint::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    return ReadSnipingHead(xStream, uCHUNK_VERSION, "Talmor_Behaviour_BTA_SetAtSniperPoint", *this);
}

void Talmor_Behaviour_BTA_SetAtSniperPoint::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BTA_Base::WriteToChunkStream(xStream);
}

// ---------------------------------------------------------------- Leave Sniper Point

Talmor_Behaviour_BTA_LeaveSniperPoint::Talmor_Behaviour_BTA_LeaveSniperPoint(Vesk_Project_Brain* pxBrain)
    : Vesk_Behaviour_BTA_Base(TALMOR_BT_TYPE_BTA_LEAVE_SNIPER_POINT, pxBrain), m_pxProjectBrain(pxBrain)
{
}

bool Talmor_Behaviour_BTA_LeaveSniperPoint::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == TALMOR_BT_TYPE_BTA_LEAVE_SNIPER_POINT || Vesk_Behaviour_BTA_Base::IsBaseOrDerivativeOf(uType);
}

// The brain's point is cleared even when the base did not start. A sniping action still holding
// the old GUID sees the mismatch at its next CheckSniperPoint.
bool Talmor_Behaviour_BTA_LeaveSniperPoint::Activate()
{
    const bool bStarted = Vesk_Behaviour_BTA_Base::Activate();
    SetFailed(!bStarted);
    m_pxProjectBrain->SetSniperPointInUse(uNO_SNIPER_GUID);
    SetFinished(true);
    return bStarted;
}

bool Talmor_Behaviour_BTA_LeaveSniperPoint::GetDebugText(Kelto_String& rsText) { return SnipingDebugText(*this, rsText); }

bool Talmor_Behaviour_BTA_LeaveSniperPoint::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    return ReadSnipingHead(xStream, uCHUNK_VERSION, "Talmor_Behaviour_BTA_LeaveSniperPoint", *this);
}

void Talmor_Behaviour_BTA_LeaveSniperPoint::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BTA_Base::WriteToChunkStream(xStream);
}

// ---------------------------------------------------------------- shared sniping

Talmor_Behaviour_BTA_SnipingBase::Talmor_Behaviour_BTA_SnipingBase(u32 uType, Vesk_Project_Brain* pxBrain)
    : Vesk_Behaviour_BTA_Base(uType, pxBrain), m_iCurrentSector(iNO_SECTOR), m_iDesiredSector(iNO_SECTOR),
      m_iCurrentPosture(iNO_POSTURE), m_iDesiredPosture(iNO_POSTURE), m_uSniperPointGUID(uNO_SNIPER_GUID),
      m_fLookAroundTimer(0.0f), m_xLookDirection(0.0f, 0.0f, 0.0f), m_pxProjectBrain(pxBrain)
{
}

// Looks the point up by GUID on each call, so no pointer is kept from one frame to the next. The
// result is null without a GUID or when the lookup finds nothing, and callers have to test it.
Talmor_ServerNode_SniperPoint* Talmor_Behaviour_BTA_SnipingBase::FindSniperPoint() const
{
    return m_uSniperPointGUID == uNO_SNIPER_GUID ? nullptr : SniperPoint::FindByGUID(m_uSniperPointGUID);
}

Talmor_ServerEntity_Actor* Talmor_Behaviour_BTA_SnipingBase::GetOwnerActor() const { return m_pxProjectBrain->GetServerActor(); }

// Without an actor this gives iNO_POSTURE, which ApplyPosture ignores and LookAround refuses, and
// which makes FindInitialSector skip the actor's facing.
s32 Talmor_Behaviour_BTA_SnipingBase::GetActorPosture() const
{
    const Talmor_ServerEntity_Actor* pxActor = GetOwnerActor();
    return pxActor ? static_cast<s32>(SniperPoint::GetSniperPointPostureFromActorStanceEnum(static_cast<u32>(pxActor->GetStance())))
                   : iNO_POSTURE;
}

void Talmor_Behaviour_BTA_SnipingBase::ApplyPosture(s32 iPosture)
{
    if (iPosture < 0 || iPosture >= iNO_POSTURE)
        return;
    if (Talmor_ServerEntity_Actor* pxActor = GetOwnerActor())
        pxActor->ChangeStance(static_cast<s32>(SniperPoint::GetActorStanceEnumFromSniperPointPosture(static_cast<u32>(iPosture))));
    m_iCurrentPosture = iPosture;
}

// Tracking a target asks for an immediate turn; taking up a sector or looking around does not.
void Talmor_Behaviour_BTA_SnipingBase::Look(const Kelto_Vector_3& xDirection, bool bImmediate)
{
    m_pxProjectBrain->SetLookDirection(xDirection, Vesk_Brain_FacingRequest(bImmediate ? 1u : 0u, 1u));
}

// Prefers what the soldier is already doing: its present posture and facing, if they fall in one
// of the point's sectors. Otherwise it tries the point's own facing in each posture. The desired
// sector, posture and look direction are written only on success, and TakeAim then acts on them.
bool Talmor_Behaviour_BTA_SnipingBase::FindInitialSector(const Talmor_ServerNode_SniperPoint& xPoint, bool bTryFacing)
{
    u32 uSector = SniperPoint::NO_SECTOR;
    const Talmor_ServerEntity_Actor* pxActor = GetOwnerActor();
    if (bTryFacing && pxActor && m_iCurrentPosture >= 0 && m_iCurrentPosture < iNO_POSTURE)
    {
        const Kelto_Vector_3 xFacing = pxActor->GetOrientation().GetColumn2();
        if (xPoint.FindSectorContainingDirection(static_cast<u32>(m_iCurrentPosture), xFacing, uSector))
        {
            m_iDesiredSector = static_cast<s32>(uSector);
            m_iDesiredPosture = m_iCurrentPosture;
            m_xLookDirection = xFacing;
            return true;
        }
    }
    const Kelto_Vector_3 xPointFacing = xPoint.GetOrientation().GetColumn2();
    // Starts at prone and counts down, so the highest-numbered posture with a fitting sector wins.
    // The counter has to be signed, since the loop ends when it reaches -1.
    for (s32 iPosture = TALMOR_SNIPERPOINT_POSTURE_PRONE; iPosture >= 0; --iPosture)
        if (xPoint.FindSectorContainingDirection(static_cast<u32>(iPosture), xPointFacing, uSector))
        {
            m_iDesiredSector = static_cast<s32>(uSector);
            m_iDesiredPosture = iPosture;
            m_xLookDirection = xPointFacing;
            return true;
        }
    return false;
}

// Expects the desired sector, desired posture and look direction to have been set first, by
// FindInitialSector or AimAtTarget. The stance is changed only if the posture differs.
void Talmor_Behaviour_BTA_SnipingBase::TakeAim()
{
    Look(m_xLookDirection, false);
    m_iCurrentSector = m_iDesiredSector;
    if (m_iDesiredPosture != m_iCurrentPosture)
        ApplyPosture(m_iDesiredPosture);
}

// Picks a sector of the current posture, starting from where the brain looks now, and a random
// direction inside it. The timer is redrawn only on success; on false it stays expired, and both
// callers then fail the action.
bool Talmor_Behaviour_BTA_SnipingBase::LookAround(const Talmor_ServerNode_SniperPoint& xPoint)
{
    if (m_iCurrentPosture < 0 || m_iCurrentPosture >= iNO_POSTURE)
        return false;
    Kelto_Vector_3 xFacing;
    m_pxProjectBrain->GetLookDirection(xFacing);
    const u32 uPosture = static_cast<u32>(m_iCurrentPosture);
    const u32 uSector = xPoint.ChooseSector(uPosture, xFacing);
    Kelto_Vector_3 xDirection;
    if (uSector == SniperPoint::NO_SECTOR || !xPoint.GetRandomDirectionInSector(uPosture, uSector, xDirection))
        return false;
    m_iCurrentSector = static_cast<s32>(uSector);
    m_iDesiredSector = m_iCurrentSector;
    m_xLookDirection = xDirection;
    Look(xDirection, false);
    m_fLookAroundTimer = DrawLookAroundTime();
    return true;
}

f32 Talmor_Behaviour_BTA_SnipingBase::DrawLookAroundTime()
{
    return Kelto_Random::GetFloatInRange(fLOOK_AROUND_MIN, fLOOK_AROUND_MAX);
}

// ---------------------------------------------------------------- Passive Sniping

Talmor_Behaviour_BTA_PassiveSniping::Talmor_Behaviour_BTA_PassiveSniping(Vesk_Project_Brain* pxBrain)
    : Talmor_Behaviour_BTA_SnipingBase(TALMOR_BT_TYPE_BTA_PASSIVE_SNIPING, pxBrain)
{
}

bool Talmor_Behaviour_BTA_PassiveSniping::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == TALMOR_BT_TYPE_BTA_PASSIVE_SNIPING || Vesk_Behaviour_BTA_Base::IsBaseOrDerivativeOf(uType);
}

// Gives two kinds of false. A point changed by another node marks the action failed; a point that
// is gone or inactive only clears the brain's point, so PerFrameUpdate then finishes the action
// without marking it failed. Activate marks it failed in both cases.
bool Talmor_Behaviour_BTA_PassiveSniping::CheckSniperPoint()
{
    if (m_pxProjectBrain->GetSniperPointInUse() != m_uSniperPointGUID)
    {
        // Another node moved the sniper on.
        SetFailed(true);
        return false;
    }
    const SniperPoint* pxPoint = FindSniperPoint();
    if (!pxPoint || !pxPoint->IsActive())
    {
        m_pxProjectBrain->SetSniperPointInUse(uNO_SNIPER_GUID);
        return false;
    }
    return true;
}

bool Talmor_Behaviour_BTA_PassiveSniping::Activate()
{
    bool bOk = Vesk_Behaviour_BTA_Base::Activate();
    m_uSniperPointGUID = m_pxProjectBrain->GetSniperPointInUse();
    bOk = bOk && m_uSniperPointGUID != uNO_SNIPER_GUID && CheckSniperPoint();
    const SniperPoint* pxPoint = bOk ? FindSniperPoint() : nullptr;
    if (pxPoint)
    {
        // Has to come before FindInitialSector, which tries the soldier's own facing only with a
        // valid current posture.
        m_iCurrentPosture = GetActorPosture();
        bOk = FindInitialSector(*pxPoint, true);
        if (bOk)
            TakeAim();
    }
    else
        bOk = false;
    if (bOk)
        m_fLookAroundTimer = DrawLookAroundTime();
    else
    {
        SetFailed(true);
        SetFinished(true);
    }
    return bOk;
}

void Talmor_Behaviour_BTA_PassiveSniping::PerFrameUpdate(f32 fSeconds)
{
    if (!IsFinished())
    {
        if (!CheckSniperPoint())
            SetFinished(true);
        else
        {
            m_fLookAroundTimer -= fSeconds;
            const SniperPoint* pxPoint = FindSniperPoint();
            // Only a look around that was due and failed ends the action. If the timer is still
            // running, or the new look succeeded, control goes on to the shot test in the same
            // frame. With 0.01 seconds left and a frame of 0.03 the timer drops to -0.02, a new
            // direction is taken and a shot may follow at once.
            if (m_fLookAroundTimer < 0.0f && pxPoint && !LookAround(*pxPoint))
            {
                SetFailed(true);
                SetFinished(true);
            }
            else if (m_pxProjectBrain->IsSniperShotAllowed())
                m_pxProjectBrain->TakeSniperShot();
        }
    }
    Vesk_Behaviour_BTA_Base::PerFrameUpdate(fSeconds);
}

bool Talmor_Behaviour_BTA_PassiveSniping::GetDebugText(Kelto_String& rsText) { return SnipingDebugText(*this, rsText); }

bool Talmor_Behaviour_BTA_PassiveSniping::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    return ReadSnipingHead(xStream, uCHUNK_VERSION, "Talmor_Behaviour_BTA_PassiveSniping", *this);
}

void Talmor_Behaviour_BTA_PassiveSniping::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    // The point, sector, posture and timer are not saved; Activate takes them afresh from the
    // brain, the actor and the point.
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BTA_Base::WriteToChunkStream(xStream);
}

// ---------------------------------------------------------------- Alert Sniping

Talmor_Behaviour_BTA_AlertSniping::Talmor_Behaviour_BTA_AlertSniping(Vesk_Project_Brain* pxBrain)
    : Talmor_Behaviour_BTA_SnipingBase(TALMOR_BT_TYPE_BTA_ALERT_SNIPING, pxBrain), m_iAlertSnipingState(ALERTSNIPINGSTATE_SNIPING),
      m_uLinkedSniperPointGUID(uNO_SNIPER_GUID), m_uTrackedTargetGUID(uNO_SNIPER_GUID), m_fTargetMemoryTimer(0.0f),
      m_fPostureCooldown(0.0f), m_fRelocationSearchTimer(0.0f)
{
}

bool Talmor_Behaviour_BTA_AlertSniping::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == TALMOR_BT_TYPE_BTA_ALERT_SNIPING || Vesk_Behaviour_BTA_Base::IsBaseOrDerivativeOf(uType);
}

// MoveToLinkedPoint changes this action's GUID and the brain's together, so the check also holds
// during the walk, when both already name the destination. A lost or inactive point returns false
// without marking failure; a brain that names another point marks it.
bool Talmor_Behaviour_BTA_AlertSniping::CheckSniperPoint()
{
    const SniperPoint* pxPoint = FindSniperPoint();
    if (!pxPoint || !pxPoint->IsActive())
    {
        m_pxProjectBrain->SetSniperPointInUse(uNO_SNIPER_GUID);
        return false;
    }
    if (pxPoint->GetGuid() != m_pxProjectBrain->GetSniperPointInUse())
    {
        SetFailed(true);
        return false;
    }
    return true;
}

Kelto_Vector_3 Talmor_Behaviour_BTA_AlertSniping::GetViewPosition() const
{
    Kelto_Vector_3 xView(0.0f, 0.0f, 0.0f);
    m_pxProjectBrain->GetPosition(xView, uVIEW_MARKER);
    return xView;
}

// Actors give their own target point; for other entities the Position property is read. On false
// rxPoint may be unset, so callers must not use it.
bool Talmor_Behaviour_BTA_AlertSniping::GetTargetAimPoint(u32 uGuid, Kelto_Vector_3& rxPoint) const
{
    if (const Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(uGuid))
    {
        pxActor->GetTargetPoint(rxPoint);
        return true;
    }
    Kelto_Entity_Server* pxEntity = uGuid == uNO_SNIPER_GUID ? nullptr : Kelto_Entity_System::FindServerEntity(uGuid, true);
    static const u32 s_uPOSITION = Kelto_GetHashID("Position");
    Kelto_Any_Type xValue;
    return pxEntity && pxEntity->GetProperty(s_uPOSITION, xValue, Kelto_Any_Type()) && xValue.GetValue(rxPoint);
}

bool Talmor_Behaviour_BTA_AlertSniping::Activate()
{
    bool bOk = Vesk_Behaviour_BTA_Base::Activate();
    // A sniper restored on its way to a linked point has no path to follow any more.
    bOk = bOk && m_iAlertSnipingState == ALERTSNIPINGSTATE_SNIPING;
    // Reset even when this activation is about to fail. An action restored in the moving state is
    // refused once, and the next Activate finds the sniping state and can go on.
    m_iAlertSnipingState = ALERTSNIPINGSTATE_SNIPING;
    m_uSniperPointGUID = m_pxProjectBrain->GetSniperPointInUse();
    // Cleared before AimAtTarget, because DecidePosture does nothing while the cooldown is above
    // zero and one left from an earlier run would block the first choice of posture.
    m_fPostureCooldown = 0.0f;
    bOk = bOk && CheckSniperPoint() && AimAtTarget();
    if (bOk)
    {
        m_pxProjectBrain->DrawSniperShotCount();
        m_fLookAroundTimer = DrawLookAroundTime();
        // Searches for a linked point wait for a value below zero, so the first update with a
        // positive frame time already allows one.
        m_fRelocationSearchTimer = 0.0f;
        m_uTrackedTargetGUID = uNO_SNIPER_GUID;
        m_fTargetMemoryTimer = 0.0f;
    }
    else
    {
        SetFailed(true);
        SetFinished(true);
    }
    return bOk;
}

// Aims at the current threat if it is an actor visible from the point. Otherwise a sector chosen
// earlier, such as the one stored for a linked point before the walk, is kept, and
// FindInitialSector runs only when there is none. Both Activate and the arrival at a linked point
// go through here.
bool Talmor_Behaviour_BTA_AlertSniping::AimAtTarget()
{
    const SniperPoint* pxPoint = FindSniperPoint();
    if (!pxPoint)
        return false;
    m_iCurrentPosture = GetActorPosture();
    const u32 uThreat = m_pxProjectBrain->GetCurrentThreatGUID();
    u32 uSector = SniperPoint::NO_SECTOR;
    u32 uPosture = TALMOR_SNIPERPOINT_NO_POSTURE;
    Kelto_Vector_3 xAim;
    if (Talmor_ServerEntity_Actor::FindByGUID(uThreat) &&
        pxPoint->CanSeeActor(uThreat, m_pxProjectBrain->GetOwnerGUID(), uSector, uPosture) && GetTargetAimPoint(uThreat, xAim))
    {
        m_iDesiredSector = static_cast<s32>(uSector);
        m_iDesiredPosture = static_cast<s32>(uPosture);
        // Must be set before DecidePosture, which tests each posture's sectors against
        // m_xLookDirection.
        m_xLookDirection = SnipingUnit(xAim - GetViewPosition());
        DecidePosture(uThreat, m_iDesiredPosture);
    }
    if (m_iDesiredSector == iNO_SECTOR && !FindInitialSector(*pxPoint, true))
        return false;
    TakeAim();
    return true;
}

// fCos is the cosine of the angle between the line to the target and the horizontal: near 1 for a
// level shot, smaller the steeper it is. Flat shots favour prone, the middle band crouching and
// steep ones standing, but a posture is proposed only if abAvailable allows it. When no rule
// applies, iBase comes back and the posture stays as it is.
s32 Talmor_Behaviour_BTA_AlertSniping::ChoosePosture(s32 iBase, f32 fCos, bool bMarkerAboveTarget, const bool abAvailable[3],
                                                     f32 fProneToCrouchCos)
{
    const bool bStanding = abAvailable[TALMOR_SNIPERPOINT_POSTURE_STANDING];
    const bool bCrouching = abAvailable[TALMOR_SNIPERPOINT_POSTURE_CROUCHING];
    const bool bProne = abAvailable[TALMOR_SNIPERPOINT_POSTURE_PRONE];
    // A value above fCOS_11 but not above fCOS_8 changes nothing from any posture. That gap keeps
    // a target near the limit from switching the sniper back and forth between prone and
    // crouching.
    const bool bMiddleBand = fCos >= fCOS_50 && fCos <= fCOS_11;
    switch (iBase)
    {
    case TALMOR_SNIPERPOINT_POSTURE_STANDING:
        if (bProne && fCos > fCOS_8)
            return TALMOR_SNIPERPOINT_POSTURE_PRONE;
        if (bCrouching && bMiddleBand)
            return TALMOR_SNIPERPOINT_POSTURE_CROUCHING;
        break;
    case TALMOR_SNIPERPOINT_POSTURE_CROUCHING:
        if (bProne && fCos > fCOS_8)
            return TALMOR_SNIPERPOINT_POSTURE_PRONE;
        if (bStanding && fCos <= fCOS_50)
            return TALMOR_SNIPERPOINT_POSTURE_STANDING;
        break;
    case TALMOR_SNIPERPOINT_POSTURE_PRONE:
        // Inside the band a prone sniper gets up only if the weapon is above the target or the
        // line is steep enough for the tuned limit. With the weapon below the target and an
        // in-band fCos of 0.9, a limit of 0.85 keeps it prone, while 0.95 makes it crouch, or
        // stand if crouching is not available.
        if (bMiddleBand && (bMarkerAboveTarget || fCos <= fProneToCrouchCos))
        {
            if (bCrouching)
                return TALMOR_SNIPERPOINT_POSTURE_CROUCHING;
            if (bStanding)
                return TALMOR_SNIPERPOINT_POSTURE_STANDING;
        }
        else if (fCos <= fCOS_50)
        {
            // For steep lines the preference is the reverse of the one above: standing first,
            // crouching second.
            if (bStanding)
                return TALMOR_SNIPERPOINT_POSTURE_STANDING;
            if (bCrouching)
                return TALMOR_SNIPERPOINT_POSTURE_CROUCHING;
        }
        break;
    default:
        break;
    }
    return iBase;
}

// Changes only the desired posture; TakeAim or Aim applies it later. If the cooldown is running,
// or the owner, target, point or weapon marker cannot be had, the earlier choice stands.
void Talmor_Behaviour_BTA_AlertSniping::DecidePosture(u32 uTargetGuid, s32 iBase)
{
    if (m_fPostureCooldown > 0.0f)
        return;
    Talmor_ServerEntity_Actor* pxOwner = GetOwnerActor();
    const Talmor_ServerEntity_Actor* pxTarget = Talmor_ServerEntity_Actor::FindByGUID(uTargetGuid);
    const SniperPoint* pxPoint = FindSniperPoint();
    Kelto_Vector_3 xMarker;
    Kelto_Matrix_3x3 xMarkerOrientation;
    if (!pxOwner || !pxTarget || !pxPoint ||
        !Talmor_ServerActor_World::Get().GetMarkerTransform(*pxOwner, uWEAPON_MARKER, xMarker, xMarkerOrientation))
        return;
    Kelto_Vector_3 xAim;
    pxTarget->GetTargetPoint(xAim);
    const Kelto_Vector_3 xTo = xAim - xMarker;
    // The line to the target is compared with its own horizontal part. A target 4 across and 3 up
    // or down gives 4 / 5 = 0.8, and a level one gives 1. Up and down give the same cosine, which
    // is why ChoosePosture is also told whether the marker is above the target.
    const f32 fCos = SnipingDot(SnipingUnit(xTo), SnipingUnit(Kelto_Vector_3(xTo.x, 0.0f, xTo.z)));
    bool abAvailable[TALMOR_SNIPERPOINT_NUM_POSTURES];
    for (u32 u = 0; u < TALMOR_SNIPERPOINT_NUM_POSTURES; ++u)
    {
        u32 uSector = SniperPoint::NO_SECTOR;
        // A posture counts as available if one of its sectors contains the direction the sniper is
        // looking in now.
        abAvailable[u] = pxPoint->FindSectorContainingDirection(u, m_xLookDirection, uSector);
    }
    // The world's y axis points down: a marker above the target has the smaller y.
    const s32 iPosture = ChoosePosture(iBase, fCos, xMarker.y < xAim.y, abAvailable,
                                       m_pxProjectBrain->GetSniperTuning().m_fElevationCosine);
    if (iPosture != m_iDesiredPosture)
    {
        m_iDesiredPosture = iPosture;
        // Started only when the choice changes, so the new posture is held for a while before
        // another can be chosen.
        m_fPostureCooldown = fPOSTURE_COOLDOWN;
    }
}

void Talmor_Behaviour_BTA_AlertSniping::TrackTarget()
{
    // Cleared first, so that an early return leaves no target: Aim then looks around and Fire
    // removes its child.
    m_uTrackedTargetGUID = uNO_SNIPER_GUID;
    const u32 uThreat = m_pxProjectBrain->GetCurrentThreatGUID();
    const Talmor_ServerEntity_Actor* pxThreat = Talmor_ServerEntity_Actor::FindByGUID(uThreat);
    if (pxThreat && pxThreat->IsPlayerControlled() &&
        Talmor_Cheat_System::IsCheatOn(Talmor_Cheat_System::uCHEAT_PLAYER_INVISIBLE))
        return;
    const SniperPoint* pxPoint = FindSniperPoint();
    bool bSeen = false;
    // A threat that is not an actor gets no sight test and counts as seen for as long as its
    // entity exists.
    if (pxThreat && pxPoint)
    {
        if (m_pxProjectBrain->HasKnowledgeOf(uThreat, 1.0f))
        {
            DecidePosture(uThreat, m_iCurrentPosture);
            bSeen = true;
            // Only this branch refills the memory; a target seen by the sight test below does not.
            // With a hold of 3 seconds and frames of 0.5, a target then lost from view stays
            // tracked with 2.5 down to 0.5 seconds left and is dropped at 0, unless the sniper
            // relocates first.
            m_fTargetMemoryTimer = m_pxProjectBrain->GetSniperTuning().m_fEngagementHold;
        }
        else if (m_iAlertSnipingState != ALERTSNIPINGSTATE_MOVING_TO_LINKED_SNIPERPOINT)
        {
            // Skipped while moving, because TrackTarget also runs on arrival, before the state has
            // changed back, and a linked point found here would start another walk at that moment.
            u32 uSector = SniperPoint::NO_SECTOR;
            u32 uPosture = TALMOR_SNIPERPOINT_NO_POSTURE;
            u32 uLinked = uNO_SNIPER_GUID;
            if (pxPoint->CanSeeActor(uThreat, m_pxProjectBrain->GetOwnerGUID(), uSector, uPosture))
            {
                DecidePosture(uThreat, m_iCurrentPosture);
                bSeen = true;
            }
            else if (m_fRelocationSearchTimer < 0.0f && pxPoint->FindLinkedSniperPointWithView(uThreat, uLinked, uSector, uPosture))
            {
                m_uLinkedSniperPointGUID = uLinked;
                m_iDesiredSector = static_cast<s32>(uSector);
                m_iDesiredPosture = static_cast<s32>(uPosture);
                // When the walk starts, MoveToLinkedPoint zeroes the memory timer, so the test at
                // the end sets no tracked target.
                ChangeState(ALERTSNIPINGSTATE_MOVING_TO_LINKED_SNIPERPOINT);
            }
        }
    }
    else
        bSeen = uThreat != uNO_SNIPER_GUID && Kelto_Entity_System::FindServerEntity(uThreat, true) != nullptr;
    if (bSeen || m_fTargetMemoryTimer > 0.0f)
    {
        // Out of sight the sniper keeps the target in its sights for a while, but misses.
        m_pxProjectBrain->SetShotsMustMiss(!bSeen);
        m_uTrackedTargetGUID = uThreat;
    }
}

// The look-around timer keeps running while a target is tracked but is not redrawn then. Once the
// target is lost it has often expired already, and the sniper looks around at once.
void Talmor_Behaviour_BTA_AlertSniping::Aim()
{
    if (m_iDesiredPosture != m_iCurrentPosture)
        ApplyPosture(m_iDesiredPosture);
    Kelto_Vector_3 xAim;
    if (m_uTrackedTargetGUID != uNO_SNIPER_GUID && GetTargetAimPoint(m_uTrackedTargetGUID, xAim))
    {
        m_xLookDirection = SnipingUnit(xAim - GetViewPosition());
        Look(m_xLookDirection, true);
        return;
    }
    const SniperPoint* pxPoint = FindSniperPoint();
    if (pxPoint && m_fLookAroundTimer < 0.0f && !LookAround(*pxPoint))
    {
        SetFailed(true);
        SetFinished(true);
    }
}

void Talmor_Behaviour_BTA_AlertSniping::Fire()
{
    if (m_uTrackedTargetGUID == uNO_SNIPER_GUID)
    {
        DestroyChildWithType(TALMOR_BT_TYPE_BTA_FIRE_WEAPON, true, false);
        return;
    }
    // A running fire child is not tested against the aim again. It stays until the target is
    // dropped, the sniper leaves the sniping state or the action stops.
    if (FindChildWithType(TALMOR_BT_TYPE_BTA_FIRE_WEAPON, false))
        return;
    Talmor_ServerEntity_Actor* pxOwner = GetOwnerActor();
    Kelto_Vector_3 xWeapon;
    Kelto_Vector_3 xMarker;
    Kelto_Matrix_3x3 xMarkerOrientation;
    if (pxOwner && Talmor_ServerActor_World::Get().GetMarkerTransform(*pxOwner, uWEAPON_MARKER, xMarker, xMarkerOrientation))
        xWeapon = xMarkerOrientation.GetColumn2();
    else
        m_pxProjectBrain->GetLookDirection(xWeapon);
    Kelto_Vector_3 xLook = m_xLookDirection;
    if (pxOwner && pxOwner->GetStance() == Talmor_ServerEntity_Actor::STANCE_PRONE)
    {
        // Lying down the rifle cannot tilt far: only the heading has to agree.
        xWeapon = SnipingUnit(Kelto_Vector_3(xWeapon.x, 0.0f, xWeapon.z));
        xLook = SnipingUnit(Kelto_Vector_3(xLook.x, 0.0f, xLook.z));
    }
    // For unit vectors the dot product is the cosine of the angle between them, so firing waits
    // until the rifle has swung close enough to the look direction.
    if (SnipingDot(xWeapon, xLook) > fFIRE_DOT)
        CreateChildWithType(TALMOR_BT_TYPE_BTA_FIRE_WEAPON, nullptr, true);
}

// Moves on only when the brain's shot count is zero. A free linked point that sees the threat is
// picked at random; if none does but at least one is free, the nearest active linked point is
// taken. With no free point the sniper stays.
void Talmor_Behaviour_BTA_AlertSniping::Relocate()
{
    const SniperPoint* pxPoint = FindSniperPoint();
    const u32 uThreat = m_pxProjectBrain->GetCurrentThreatGUID();
    if (m_pxProjectBrain->GetSniperTuning().m_uShotCount != 0 || !pxPoint || uThreat == uNO_SNIPER_GUID)
        return;
    std::vector<u32> auSeeing;
    bool bAnyUsable = false;
    u32 uSector = SniperPoint::NO_SECTOR;
    u32 uPosture = TALMOR_SNIPERPOINT_NO_POSTURE;
    const u32 uNumLinked = pxPoint->GetNumLinkedSniperPoints();
    for (u32 u = 0; u < uNumLinked; ++u)
    {
        const u32 uLinked = pxPoint->GetLinkedSniperPointGuid(u);
        const SniperPoint* pxLinked = uLinked == uNO_SNIPER_GUID ? nullptr : SniperPoint::FindByGUID(uLinked);
        if (!pxLinked || !pxLinked->IsActive() || pxLinked->IsOccupied())
            continue;
        bAnyUsable = true;
        if (pxLinked->CanSeeActor(uThreat, uNO_SNIPER_GUID, uSector, uPosture))
            auSeeing.push_back(uLinked);
    }
    if (!auSeeing.empty())
    {
        // The list is not empty here, so the upper index is at least 0; three candidates give the
        // range 0 to 2.
        const u32 uPick = auSeeing[static_cast<u32>(Kelto_Random::GetIntInRange(0, static_cast<int>(auSeeing.size()) - 1))];
        const SniperPoint* pxPick = SniperPoint::FindByGUID(uPick);
        // Asked again because the loop reused uSector and uPosture for every candidate, so they
        // may describe another point than the one picked.
        if (!pxPick || !pxPick->CanSeeActor(uThreat, uNO_SNIPER_GUID, uSector, uPosture))
            return;
        m_uLinkedSniperPointGUID = uPick;
        m_iDesiredSector = static_cast<s32>(uSector);
        m_iDesiredPosture = static_cast<s32>(uPosture);
    }
    else if (bAnyUsable)
    {
        u32 uNearest = uNO_SNIPER_GUID;
        f32 fNearest = 0.0f;
        for (u32 u = 0; u < uNumLinked; ++u)
        {
            const u32 uLinked = pxPoint->GetLinkedSniperPointGuid(u);
            const SniperPoint* pxLinked = uLinked == uNO_SNIPER_GUID ? nullptr : SniperPoint::FindByGUID(uLinked);
            if (!pxLinked || !pxLinked->IsActive())
                continue;
            // Squared distances are enough to find the nearest: 3 and 4 away compare as 9 and 16.
            const f32 fDistance = (pxLinked->GetPosition() - pxPoint->GetPosition()).MagnitudeSquared();
            if (uNearest == uNO_SNIPER_GUID || fDistance < fNearest)
            {
                uNearest = uLinked;
                fNearest = fDistance;
            }
        }
        m_uLinkedSniperPointGUID = uNearest;
        // Clearing the sector makes AimAtTarget search for one on arrival if the threat is not
        // visible there.
        m_iDesiredSector = iNO_SECTOR;
        m_iDesiredPosture = iNO_POSTURE;
    }
    else
        return;
    // Counts down only in the sniping state, so the pause before TrackTarget may search for a
    // linked point again starts after the arrival.
    m_fRelocationSearchTimer = fRELOCATION_SEARCH_TIME;
    ChangeState(ALERTSNIPINGSTATE_MOVING_TO_LINKED_SNIPERPOINT);
}

// Removes the child of the state being left, then stores the new state, then starts the walk. The
// walk can fail and finish the action in here, so callers have to check IsFinished before doing
// more.
void Talmor_Behaviour_BTA_AlertSniping::ChangeState(s32 iState)
{
    if (m_iAlertSnipingState == ALERTSNIPINGSTATE_SNIPING && iState != ALERTSNIPINGSTATE_SNIPING)
        DestroyChildWithType(TALMOR_BT_TYPE_BTA_FIRE_WEAPON, true, false);
    if (m_iAlertSnipingState == ALERTSNIPINGSTATE_MOVING_TO_LINKED_SNIPERPOINT && iState != ALERTSNIPINGSTATE_MOVING_TO_LINKED_SNIPERPOINT)
        DestroyChildWithType(TALMOR_BT_TYPE_MOVEMENT, true, false);
    m_iAlertSnipingState = iState;
    if (iState == ALERTSNIPINGSTATE_MOVING_TO_LINKED_SNIPERPOINT)
        MoveToLinkedPoint();
}

// m_uLinkedSniperPointGUID must name the destination beforehand. The path is found before anything
// is handed over, so on failure the old point is still marked occupied and the brain still names
// it.
void Talmor_Behaviour_BTA_AlertSniping::MoveToLinkedPoint()
{
    Vesk_Behaviour* pxChild = CreateChildWithType(TALMOR_BT_TYPE_MOVEMENT, nullptr, true);
    SniperPoint* pxLinked = m_uLinkedSniperPointGUID == uNO_SNIPER_GUID ? nullptr : SniperPoint::FindByGUID(m_uLinkedSniperPointGUID);
    Vesk_Behaviour_Movement* pxMovement =
        pxChild && pxChild->IsBaseOrDerivativeOf(TALMOR_BT_TYPE_MOVEMENT) ? static_cast<Vesk_Behaviour_Movement*>(pxChild) : nullptr;
    if (!pxMovement || !pxLinked || !pxMovement->FindPathTo(pxLinked->GetPosition()))
    {
        SetFailed(true);
        SetFinished(true);
        return;
    }
    // The old point must be released before m_uSniperPointGUID changes, since FindSniperPoint
    // looks up that member.
    if (SniperPoint* pxOld = FindSniperPoint())
        pxOld->SetOccupied(false);
    m_uSniperPointGUID = pxLinked->GetGuid();
    pxLinked->SetOccupied(true);
    // Without this the next CheckSniperPoint would find the brain on another point and fail the
    // action.
    m_pxProjectBrain->SetSniperPointInUse(m_uSniperPointGUID);
    m_pxProjectBrain->SetProperty(uCURRENT_SNIPER_POINT,
                                  Kelto_Any_Type(Kelto_Any_Object(m_uSniperPointGUID, TALMOR_ENTITYCLASS_SNIPERPOINT)),
                                  Kelto_Any_Type());
    m_uLinkedSniperPointGUID = uNO_SNIPER_GUID;
    pxMovement->StartTraversingRoute();
    m_fTargetMemoryTimer = 0.0f;
}

void Talmor_Behaviour_BTA_AlertSniping::PerFrameUpdate(f32 fSeconds)
{
    if (!IsFinished())
    {
        if (!CheckSniperPoint())
            SetFinished(true);
        else if (m_iAlertSnipingState == ALERTSNIPINGSTATE_SNIPING)
        {
            m_fTargetMemoryTimer -= fSeconds;
            m_fPostureCooldown -= fSeconds;
            m_fRelocationSearchTimer -= fSeconds;
            m_fLookAroundTimer -= fSeconds;
            TrackTarget();
            // TrackTarget may have started a walk or ended the action. Aiming and firing must not
            // follow then, as ChangeState has just removed the fire child.
            if (m_iAlertSnipingState == ALERTSNIPINGSTATE_SNIPING && !IsFinished())
            {
                Aim();
                if (!IsFinished())
                    Fire();
                if (!IsFinished())
                    Relocate();
                if (!IsFinished() && m_pxProjectBrain->IsSniperShotAllowed())
                    m_pxProjectBrain->TakeSniperShot();
            }
        }
        else if (m_iAlertSnipingState == ALERTSNIPINGSTATE_MOVING_TO_LINKED_SNIPERPOINT)
        {
            const Vesk_Behaviour* pxMovement = FindChildWithType(TALMOR_BT_TYPE_MOVEMENT, false);
            if (!pxMovement || pxMovement->HasFailed())
            {
                SetFailed(true);
                SetFinished(true);
            }
            else if (pxMovement->IsFinished())
            {
                // Runs while the state is still moving, so it can pick up the threat but cannot
                // set off for another point. ChangeState below then removes the movement child.
                TrackTarget();
                if (AimAtTarget())
                {
                    m_pxProjectBrain->DrawSniperShotCount();
                    ChangeState(ALERTSNIPINGSTATE_SNIPING);
                }
                else
                {
                    SetFailed(true);
                    SetFinished(true);
                }
            }
        }
        else
        {
            KELTO_ASSERTF(false, "Talmor_Behaviour_BTA_AlertSniping: bad alert sniping state (%d)", m_iAlertSnipingState);
            SetFailed(true);
            SetFinished(true);
        }
    }
    // Also reached in the frame the action finishes. During a walk the soldier does not aim, even
    // if a target is tracked.
    if (Talmor_ServerEntity_Actor* pxOwner = GetOwnerActor())
        pxOwner->SetAiming(m_uTrackedTargetGUID != uNO_SNIPER_GUID && m_iAlertSnipingState == ALERTSNIPINGSTATE_SNIPING);
    Vesk_Behaviour_BTA_Base::PerFrameUpdate(fSeconds);
}

bool Talmor_Behaviour_BTA_AlertSniping::OnStop()
{
    // Stopped on the way, the sniper is not at the point the brain names, so the brain's entry is
    // cleared. The state goes back to sniping because Activate refuses any other. Stopped while
    // sniping, the brain keeps its point and a later activation can use it again.
    if (m_iAlertSnipingState == ALERTSNIPINGSTATE_MOVING_TO_LINKED_SNIPERPOINT)
    {
        m_pxProjectBrain->SetSniperPointInUse(uNO_SNIPER_GUID);
        m_iAlertSnipingState = ALERTSNIPINGSTATE_SNIPING;
    }
    // m_uSniperPointGUID still holds the point, or the destination of a broken-off walk, although
    // the brain's entry may just have been cleared, so the occupied mark is taken off either way.
    if (SniperPoint* pxPoint = FindSniperPoint())
        pxPoint->SetOccupied(false);
    if (Talmor_ServerEntity_Actor* pxOwner = GetOwnerActor())
        pxOwner->SetAiming(false);
    DestroyChildWithType(TALMOR_BT_TYPE_BTA_FIRE_WEAPON, true, false);
    DestroyChildWithType(TALMOR_BT_TYPE_MOVEMENT, true, false);
    return Vesk_Behaviour_BTA_Base::OnStop();
}

bool Talmor_Behaviour_BTA_AlertSniping::GetDebugText(Kelto_String& rsText)
{
    const Vesk_BehaviourParams* pxParams = GetParams();
    const char* szState = m_iAlertSnipingState == ALERTSNIPINGSTATE_SNIPING ? "ALERTSNIPINGSTATE_SNIPING"
                          : m_iAlertSnipingState == ALERTSNIPINGSTATE_MOVING_TO_LINKED_SNIPERPOINT
                              ? "ALERTSNIPINGSTATE_MOVING_TO_LINKED_SNIPERPOINT"
                              : "UNKNOWN";
    char acLine[128];
    std::snprintf(acLine, sizeof(acLine), "A: %s - State: %s", pxParams ? pxParams->GetName() : "", szState);
    rsText = acLine;
    return true;
}

bool Talmor_Behaviour_BTA_AlertSniping::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_Chunk_VersionedReader<> xReader(xStream);
    if (!Talmor_BT_ReadVersion(xReader, uCHUNK_VERSION, "Talmor_Behaviour_BTA_AlertSniping"))
        return false;
    s32 iState = 0;
    // The state lies between the version and the base data, as WriteToChunkStream puts it. It is
    // stored in the member only after the base has been read, so a failed read leaves the member
    // unchanged.
    xStream >> iState;
    if (!Vesk_Behaviour_BTA_Base::ReadFromChunkStream(xStream))
        return false;
    m_iAlertSnipingState = iState;
    return true;
}

void Talmor_Behaviour_BTA_AlertSniping::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCHUNK_VERSION << m_iAlertSnipingState;
    Vesk_Behaviour_BTA_Base::WriteToChunkStream(xStream);
}
