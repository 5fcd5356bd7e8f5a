/*
 * Resolves a target position, an angle tolerance and a wait flag, and turns them into a look
 * request on the brain, at activation and again in each frame update. Each getter prefers a value
 * held by the node and falls back to the parameters when that value is unset. Only the wait flag
 * is stored after its first read; the other two are resolved afresh, which is what lets the look
 * follow a moving target. An activation that cannot resolve them just answers false, while a frame
 * update that cannot marks the node failed and finished.
 */
#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_behaviour_bta_lookat.h"

#include <cmath>
#include <cstdio>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_lookat.h"
#include "project/vesk/behaviour/vesk_metavalue.h"
#include "project/vesk/core/vesk_brain.h"

VESK_BT_REGISTER_NODE(VESK_BT_TYPE_BTA_LOOK_AT, Vesk_Behaviour_BTA_LookAt, Vesk_BehaviourParams_BTA_LookAt)

Vesk_Behaviour_BTA_LookAt::Vesk_Behaviour_BTA_LookAt(u32 uType, Vesk_Brain* pxBrain)
    : Vesk_Behaviour_BTA_Base(uType, pxBrain), m_xFixedTarget(fUNSET, 0.0f, 0.0f), m_fFixedAngleTolerance(fUNSET),
      m_iWaitUntilFacing(-1)
{
}

bool Vesk_Behaviour_BTA_LookAt::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTA_LOOK_AT || Vesk_Behaviour_BTA_Base::IsBaseOrDerivativeOf(uType);
}

bool Vesk_Behaviour_BTA_LookAt::GetTargetPosition(Kelto_Vector_3& rxPosition)
{
    // The x component alone tells whether a fixed target is held. The exact comparison works
    // because the marker value is assigned and copied, not computed.
    if (m_xFixedTarget.x != fUNSET)
    {
        rxPosition = m_xFixedTarget;
        return true;
    }
    const Vesk_BehaviourParams* pxParams = GetParams();
    if (!pxParams->IsBaseOrDerivativeOf(VESK_BT_TYPE_BTA_LOOK_AT))
        return false;
    const Vesk_BehaviourParams_BTA_LookAt* pxLook = static_cast<const Vesk_BehaviourParams_BTA_LookAt*>(pxParams);
    // An entity's position property answers with the marker's position.
    return pxLook->m_xTarget.GetValueAs(this, rxPosition, Kelto_Any_Type(Kelto_Any_HashID(pxLook->m_uTargetMarkerHash)));
}

bool Vesk_Behaviour_BTA_LookAt::GetAngleTolerance(f32& rfDegrees)
{
    if (m_fFixedAngleTolerance != fUNSET)
    {
        rfDegrees = m_fFixedAngleTolerance;
        return true;
    }
    const Vesk_BehaviourParams* pxParams = GetParams();
    return pxParams->IsBaseOrDerivativeOf(VESK_BT_TYPE_BTA_LOOK_AT) &&
           static_cast<const Vesk_BehaviourParams_BTA_LookAt*>(pxParams)->m_xAngleTolerance.GetValueAs(this, rfDegrees);
}

bool Vesk_Behaviour_BTA_LookAt::GetWaitUntilFacing(bool& rbWait)
{
    // -1 means not read yet. After the first read the field holds 0 or 1 and is written to the
    // stream, so a later change in the parameters does not reach this node.
    if (m_iWaitUntilFacing == -1)
    {
        const Vesk_BehaviourParams* pxParams = GetParams();
        if (!pxParams->IsBaseOrDerivativeOf(VESK_BT_TYPE_BTA_LOOK_AT))
            return false;
        rbWait = static_cast<const Vesk_BehaviourParams_BTA_LookAt*>(pxParams)->m_bWaitUntilFacing;
        m_iWaitUntilFacing = rbWait ? 1 : 0;
        return true;
    }
    rbWait = m_iWaitUntilFacing > 0;
    return true;
}

void Vesk_Behaviour_BTA_LookAt::ApplyLook(const Kelto_Vector_3& xTarget, f32 fDegrees, bool bWait)
{
    // Angles are compared by cosine, which grows as the angle shrinks. For a tolerance of 10
    // degrees fCos is about 0.985, so a dot product of 0.99 (about 8 degrees off) passes and 0.97
    // (about 14 degrees) does not.
    const f32 fCos = std::cos(fDegrees * Kelto_Maths::DegreesToRadians);
    Vesk_Brain* pxBrain = GetBrain();
    Kelto_Vector_3 xEyes(0.0f, 0.0f, 0.0f);
    pxBrain->GetPosition(xEyes, Kelto_GetHashID("eyes"));
    Kelto_Vector_3 xDirection = xTarget - xEyes;
    xDirection.Normalise();
    // A brain without a look direction leaves it at zero.
    Kelto_Vector_3 xCurrent(0.0f, 0.0f, 0.0f);
    pxBrain->GetLookDirection(xCurrent);
    // Measured before the new request is made, so it tells how well the direction the brain
    // already had fits the target. A zero current direction gives 0, which passes only for a
    // tolerance above 90 degrees.
    const f32 fDot = xDirection.Dot(xCurrent);
    pxBrain->SetLookDirection(xDirection, Vesk_Brain_FacingRequest(0, uLOOK_PRIORITY));
    // Without the wait flag this passes false on each call, so the node runs on however well it
    // faces the target.
    SetFinished(bWait && fDot > fCos);
}

bool Vesk_Behaviour_BTA_LookAt::Activate()
{
    if (!Vesk_Behaviour_BTA_Base::Activate())
        return false;
    Kelto_Vector_3 xTarget(0.0f, 0.0f, 0.0f);
    f32 fDegrees = 0.0f;
    bool bWait = false;
    // All three are asked, whichever fails.
    const bool bTarget = GetTargetPosition(xTarget);
    const bool bTolerance = GetAngleTolerance(fDegrees);
    const bool bWaitRead = GetWaitUntilFacing(bWait);
    const bool bOk = bTarget && bTolerance && bWaitRead;
    if (bOk)
        ApplyLook(xTarget, fDegrees, bWait);
    return bOk;
}

void Vesk_Behaviour_BTA_LookAt::PerFrameUpdate(f32 fSeconds)
{
    Vesk_Behaviour_BTA_Base::PerFrameUpdate(fSeconds);
    Kelto_Vector_3 xTarget(0.0f, 0.0f, 0.0f);
    f32 fDegrees = 0.0f;
    bool bWait = false;
    if (GetTargetPosition(xTarget) && GetAngleTolerance(fDegrees) && GetWaitUntilFacing(bWait))
    {
        ApplyLook(xTarget, fDegrees, bWait);
        return;
    }
    SetFailed(true);
    SetFinished(true);
}

bool Vesk_Behaviour_BTA_LookAt::GetDebugText(Kelto_String& rsText)
{
    Kelto_Vector_3 xTarget(0.0f, 0.0f, 0.0f);
    // An unresolved target leaves rsText untouched.
    if (!GetTargetPosition(xTarget))
        return false;
    const Vesk_BehaviourParams* pxParams = GetParams();
    const char* szName = pxParams->IsBaseOrDerivativeOf(VESK_BT_TYPE_BTA_LOOK_AT) ? pxParams->GetName() : "Look At";
    char acLine[160];
    std::snprintf(acLine, sizeof(acLine), "A: %s: Position(%.2f, %.2f, %.2f)", szName, static_cast<double>(xTarget.x),
                   static_cast<double>(xTarget.y), static_cast<double>(xTarget.z));
    rsText = acLine;
    // The line from the eyes to the target goes to the debug-drawing hook, which draws nothing here.
    return true;
}

bool Vesk_Behaviour_BTA_LookAt::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    if (!Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_Behaviour_BTA_LookAt", uVersion) ||
        !Vesk_Behaviour_BTA_Base::ReadFromChunkStream(xStream))
        return false;
    switch (uVersion)
    {
    // Version 0 data is stepped over, so the fields keep their unset values from construction and
    // the getters turn to the parameters.
    case 0: xStream.SkipBytes(12); return true;
    case 1:
    {
        // Read only to move the stream past a value whose length is not fixed here; the 8 bytes
        // after it are skipped as well.
        Vesk_MetaValue xDropped;
        if (!xDropped.ReadFromChunkStream(xStream))
            return false;
        xStream.SkipBytes(8);
        return true;
    }
    // Version 2 has no wait flag: it stays at -1 and is taken from the parameters on first use.
    case 2: xStream >> m_xFixedTarget >> m_fFixedAngleTolerance; return true;
    default: xStream >> m_xFixedTarget >> m_fFixedAngleTolerance >> m_iWaitUntilFacing; return true;
    }
}

void Vesk_Behaviour_BTA_LookAt::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BTA_Base::WriteToChunkStream(xStream);
    // The order must match the default case of the reader; a changed layout needs a new version
    // number and its own case there.
    xStream << m_xFixedTarget << m_fFixedAngleTolerance << m_iWaitUntilFacing;
}
