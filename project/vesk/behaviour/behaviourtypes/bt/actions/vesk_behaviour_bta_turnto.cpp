/*
 * Turns the owner towards a point by asking the brain for a new orientation, on activation and
 * again on each per-frame update. The getters prefer a value held in the node, which may come from
 * a save, and otherwise go to the parameters. Turn does the work: it sends the request through
 * TurnToPosition and TurnToDirection, then compares the cosine they return with the tolerance. A
 * setting that can't be read refuses an activation but fails a node that is already running.
 */
#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_behaviour_bta_turnto.h"

#include <cmath>
#include <cstdio>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_turnto.h"
#include "project/vesk/behaviour/vesk_metavalue.h"
#include "project/vesk/core/vesk_brain.h"

VESK_BT_REGISTER_NODE(VESK_BT_TYPE_BTA_TURN_TO, Vesk_Behaviour_BTA_TurnTo, Vesk_BehaviourParams_BTA_TurnTo)

namespace
{
// A checked cast that gives null for parameters of another kind. The pointer passed in must not be
// null, since it is used for the check.
const Vesk_BehaviourParams_BTA_TurnTo* TurnToParams(const Vesk_BehaviourParams* pxParams)
{
    return pxParams->IsBaseOrDerivativeOf(VESK_BT_TYPE_BTA_TURN_TO)
               ? static_cast<const Vesk_BehaviourParams_BTA_TurnTo*>(pxParams)
               : nullptr;
}
} // namespace

// fUNSET and -1 mean that the node holds no value and the getters have to ask the parameters. For
// the target only x carries the marker, so y and z can start at 0.
Vesk_Behaviour_BTA_TurnTo::Vesk_Behaviour_BTA_TurnTo(u32 uType, Vesk_Brain* pxBrain)
    : Vesk_Behaviour_BTA_Base(uType, pxBrain), m_xFixedTarget(fUNSET, 0.0f, 0.0f), m_fFixedAngleTolerance(fUNSET),
      m_iWaitUntilFacing(-1), m_iKeepUpAxis(-1)
{
}

bool Vesk_Behaviour_BTA_TurnTo::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTA_TURN_TO || Vesk_Behaviour_BTA_Base::IsBaseOrDerivativeOf(uType);
}

bool Vesk_Behaviour_BTA_TurnTo::GetTargetPosition(Kelto_Vector_3& rxPosition)
{
    if (m_xFixedTarget.x != fUNSET)
    {
        rxPosition = m_xFixedTarget;
        return true;
    }
    // Resolved on each call and not stored, so a target whose value changes is followed from frame
    // to frame.
    const Vesk_BehaviourParams_BTA_TurnTo* pxTurn = TurnToParams(GetParams());
    return pxTurn &&
           pxTurn->m_xTarget.GetValueAs(this, rxPosition, Kelto_Any_Type(Kelto_Any_HashID(pxTurn->m_uTargetMarkerHash)));
}

bool Vesk_Behaviour_BTA_TurnTo::GetAngleTolerance(f32& rfDegrees)
{
    f32 fDegrees = m_fFixedAngleTolerance;
    if (fDegrees == fUNSET)
    {
        const Vesk_BehaviourParams_BTA_TurnTo* pxTurn = TurnToParams(GetParams());
        if (!pxTurn || !pxTurn->m_xAngleTolerance.GetValueAs(this, fDegrees))
            return false;
    }
    // Applies to held and parameter values alike: 200 becomes 180 and -5 becomes 0. Within this
    // range the cosine only falls as the angle grows, so a larger tolerance gives a lower
    // threshold in Turn.
    rfDegrees = Kelto_Maths::ClampToRange<f32>(fDegrees, 0.0f, 180.0f);
    return true;
}

bool Vesk_Behaviour_BTA_TurnTo::GetWaitUntilFacing(bool& rbWait)
{
    if (m_iWaitUntilFacing == -1)
    {
        const Vesk_BehaviourParams_BTA_TurnTo* pxTurn = TurnToParams(GetParams());
        if (!pxTurn)
            return false;
        rbWait = pxTurn->m_bWaitUntilFacing;
        // The first answer is kept as 1 or 0, so later calls no longer look at the parameters, and
        // the answer is saved with the node.
        m_iWaitUntilFacing = rbWait ? 1 : 0;
        return true;
    }
    rbWait = m_iWaitUntilFacing > 0;
    return true;
}

bool Vesk_Behaviour_BTA_TurnTo::GetKeepUpAxis()
{
    if (m_iKeepUpAxis != -1)
        return m_iKeepUpAxis > 0;
    const Vesk_BehaviourParams_BTA_TurnTo* pxTurn = TurnToParams(GetParams());
    // m_iKeepUpAxis stays at -1 here, so the next call asks the parameters again.
    if (!pxTurn)
        return false;
    m_iKeepUpAxis = pxTurn->m_bKeepUpAxis ? 1 : 0;
    return pxTurn->m_bKeepUpAxis;
}

f32 Vesk_Behaviour_BTA_TurnTo::TurnToPosition(const Kelto_Vector_3& xPosition)
{
    Kelto_Vector_3 xRoot(0.0f, 0.0f, 0.0f);
    GetBrain()->GetPosition(xRoot, 0);
    Kelto_Vector_3 xDirection = xPosition - xRoot;
    // Reduced to unit length, so that only the direction to the target matters and not its
    // distance.
    xDirection.Normalise();
    return TurnToDirection(xDirection);
}

f32 Vesk_Behaviour_BTA_TurnTo::TurnToDirection(const Kelto_Vector_3& xDirection)
{
    Vesk_Brain* pxBrain = GetBrain();
    Kelto_Matrix_3x3 xCurrent = Kelto_Maths::IdentityMatrix3x3;
    pxBrain->GetOrientation(xCurrent);
    Kelto_Matrix_3x3 xNew = Kelto_Maths::IdentityMatrix3x3;
    if (GetKeepUpAxis())
        // Keeps the owner's up axis (column 1) and flattens the direction onto its plane.
        Kelto_Maths::OrientationFromDirection(xNew, -xCurrent.GetColumn1(), xDirection);
    else
        Kelto_Matrix_3x3::FromDirection(xNew, xDirection);
    // Compares the facing read before the request with the wanted one: 1 means already facing it,
    // 0 a quarter turn away and -1 the opposite way. When the up axis is kept, the wanted facing
    // is the flattened one, so a target's height doesn't count against it.
    const f32 fDot = xCurrent.GetColumn2().Dot(xNew.GetColumn2());
    pxBrain->SetOrientation(xNew, Vesk_Brain_FacingRequest(0, uTURN_PRIORITY));
    return fDot;
}

void Vesk_Behaviour_BTA_TurnTo::Turn(const Kelto_Vector_3& xTarget, f32 fDegrees, bool bWait)
{
    const f32 fCos = std::cos(fDegrees * Kelto_Maths::DegreesToRadians);
    const f32 fDot = TurnToPosition(xTarget);
    // At a tolerance of 60 degrees the threshold is 0.5, so an owner 30 degrees off, with a dot of
    // about 0.87, is finished. The turn has been requested by then in either case. Without bWait
    // the result is false each time, and the node goes on turning until something else ends it.
    SetFinished(bWait && fDot > fCos);
}

bool Vesk_Behaviour_BTA_TurnTo::Activate()
{
    if (!Vesk_Behaviour_BTA_Base::Activate())
        return false;
    Kelto_Vector_3 xTarget(0.0f, 0.0f, 0.0f);
    f32 fDegrees = 0.0f;
    bool bWait = false;
    // All three getters run before the results are combined, so the wait setting is read and kept
    // even when the target can't be resolved.
    const bool bTarget = GetTargetPosition(xTarget);
    const bool bTolerance = GetAngleTolerance(fDegrees);
    const bool bWaitRead = GetWaitUntilFacing(bWait);
    const bool bOk = bTarget && bTolerance && bWaitRead;
    if (bOk)
        Turn(xTarget, fDegrees, bWait);
    return bOk;
}

void Vesk_Behaviour_BTA_TurnTo::PerFrameUpdate(f32 fSeconds)
{
    Vesk_Behaviour_BTA_Base::PerFrameUpdate(fSeconds);
    Kelto_Vector_3 xTarget(0.0f, 0.0f, 0.0f);
    f32 fDegrees = 0.0f;
    bool bWait = false;
    // Everything is fetched again on each update, and the first setting that can't be read ends
    // the node as failed.
    if (GetTargetPosition(xTarget) && GetAngleTolerance(fDegrees) && GetWaitUntilFacing(bWait))
    {
        Turn(xTarget, fDegrees, bWait);
        return;
    }
    SetFailed(true);
    SetFinished(true);
}

bool Vesk_Behaviour_BTA_TurnTo::GetDebugText(Kelto_String& rsText)
{
    Kelto_Vector_3 xTarget(0.0f, 0.0f, 0.0f);
    if (!GetTargetPosition(xTarget))
        return false;
    // A held target needs no parameters of this kind, so the name falls back to a fixed text when
    // the cast gives null.
    const Vesk_BehaviourParams_BTA_TurnTo* pxTurn = TurnToParams(GetParams());
    char acLine[160];
    std::snprintf(acLine, sizeof(acLine), "A: %s: Position(%.2f, %.2f, %.2f)", pxTurn ? pxTurn->GetName() : "Turn To",
                  static_cast<double>(xTarget.x), static_cast<double>(xTarget.y), static_cast<double>(xTarget.z));
    rsText = acLine;
    // The line from the root to the target goes to the debug-drawing hook, which draws nothing here.
    return true;
}

bool Vesk_Behaviour_BTA_TurnTo::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    if (!Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_Behaviour_BTA_TurnTo", uVersion) ||
        !Vesk_Behaviour_BTA_Base::ReadFromChunkStream(xStream))
        return false;
    // Versions 0 and 1 hold older data that is skipped. From version 2 on each version adds one
    // field at the end: target, tolerance, wait, keep-up. Fields that an older block lacks are not
    // touched, so in a newly built node they stay unset and the getters turn to the parameters.
    switch (uVersion)
    {
    case 0: xStream.SkipBytes(4); return true;
    case 1:
    {
        Vesk_MetaValue xDropped;
        if (!xDropped.ReadFromChunkStream(xStream))
            return false;
        xStream.SkipBytes(4);
        return true;
    }
    case 2: xStream >> m_xFixedTarget; return true;
    case 3: xStream >> m_xFixedTarget >> m_fFixedAngleTolerance; return true;
    case 4: xStream >> m_xFixedTarget >> m_fFixedAngleTolerance >> m_iWaitUntilFacing; return true;
    default: xStream >> m_xFixedTarget >> m_fFixedAngleTolerance >> m_iWaitUntilFacing >> m_iKeepUpAxis; return true;
    }
}

void Vesk_Behaviour_BTA_TurnTo::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BTA_Base::WriteToChunkStream(xStream);
    // The order has to match the reader's last case. Unset markers are written as they are, so a
    // setting the node never held is still left to the parameters after loading.
    xStream << m_xFixedTarget << m_fFixedAngleTolerance << m_iWaitUntilFacing << m_iKeepUpAxis;
}
