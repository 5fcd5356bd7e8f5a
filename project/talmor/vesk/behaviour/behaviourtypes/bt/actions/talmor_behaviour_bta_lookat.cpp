/*
 * Resolves the look target at the start and again on each frame, passes it through the
 * redirection, and hands the resulting point to the inherited look. The redirection is remembered
 * between frames: a moved-out point is kept while the requested target stays the same and is
 * worked out again or dropped when it changes. Any input that cannot be resolved ends the action
 * as failed. Starting pushes a physics type on the brain and stopping pops it, so the two have to
 * stay paired.
 */
#include "project/talmor/vesk/behaviour/behaviourtypes/bt/actions/talmor_behaviour_bta_lookat.h"

#include <cmath>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "project/talmor/vesk/core/braintypes/vesk_project_brain.h"

TALMOR_BT_REGISTER_ACTOR_BEHAVIOUR(TALMOR_BT_TYPE_BTA_LOOK_AT, Talmor_Behaviour_BTA_LookAt)

namespace
{
// Serves both as the per-axis tolerance for calling two targets equal and as the length below
// which a horizontal offset gives no direction.
const f32 fSAME = 0.000001f;

bool Differs(const Kelto_Vector_3& a, const Kelto_Vector_3& b)
{
    return std::fabs(a.x - b.x) > fSAME || std::fabs(a.y - b.y) > fSAME || std::fabs(a.z - b.z) > fSAME;
}
} // namespace

Talmor_Behaviour_BTA_LookAt::Talmor_Behaviour_BTA_LookAt(Vesk_Project_Brain* pxBrain)
    : Vesk_Behaviour_BTA_LookAt(TALMOR_BT_TYPE_BTA_LOOK_AT, pxBrain), m_bRedirected(false),
      m_xRequestedTarget(0.0f, 0.0f, 0.0f), m_xRedirectedTarget(0.0f, 0.0f, 0.0f)
{
}

void Talmor_Behaviour_BTA_LookAt::ClearRedirection()
{
    m_bRedirected = false;
    m_xRequestedTarget = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    m_xRedirectedTarget = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
}

bool Talmor_Behaviour_BTA_LookAt::MoveOut(const Kelto_Vector_3& xTarget, const Kelto_Vector_3& xEyes)
{
    Kelto_Vector_3 xOut(xTarget.x - xEyes.x, 0.0f, xTarget.z - xEyes.z);
    // A zero offset cannot be normalised, so nothing is stored and the caller gets false.
    if (std::fabs(xOut.x) <= fSAME && std::fabs(xOut.z) <= fSAME)
        return false;
    xOut.Normalise();
    // The height is kept and only x and z move. With the eyes at x 0 and the target at x 0.3, z
    // equal, the direction is (1, 0, 0) and the point lands at x 2.3.
    m_xRedirectedTarget = Kelto_Vector_3(xTarget.x + fMOVED_OUT_BY * xOut.x, xTarget.y, xTarget.z + fMOVED_OUT_BY * xOut.z);
    m_bRedirected = true;
    return true;
}

bool Talmor_Behaviour_BTA_LookAt::Redirect(const Kelto_Vector_3& xTarget, Kelto_Vector_3& rxLookAt)
{
    Kelto_Vector_3 xEyes(0.0f, 0.0f, 0.0f);
    GetBrain()->GetPosition(xEyes, uEYES_MARKER);
    // Lifting the target to eye height leaves only the horizontal offset to measure: 0.3 across
    // gives 0.09, below 0.25 and so near vertical, however high the target is.
    const Kelto_Vector_3 xLevel(xTarget.x, xEyes.y, xTarget.z);
    const bool bNearVertical = (xLevel - xEyes).MagnitudeSquared() < fNEAR_VERTICAL_SQUARED;
    if (!m_bRedirected)
    {
        rxLookAt = xTarget;
        if (!bNearVertical)
            return true;
        m_xRequestedTarget = xTarget;
        if (!MoveOut(xTarget, xEyes))
            return false;
    }
    else if (Differs(xTarget, m_xRequestedTarget))
    {
        // The request is remembered, not the moved point, because the next call compares the
        // incoming target with it.
        m_xRequestedTarget = xTarget;
        if (!bNearVertical)
        {
            ClearRedirection();
            rxLookAt = xTarget;
            return true;
        }
        if (!MoveOut(xTarget, xEyes))
            return false;
    }
    // An unchanged request arrives here with no new calculation, so the look point holds still
    // even if the eyes move in the meantime.
    rxLookAt = m_xRedirectedTarget;
    return true;
}

bool Talmor_Behaviour_BTA_LookAt::LookTowardsTarget()
{
    Kelto_Vector_3 xTarget(0.0f, 0.0f, 0.0f);
    f32 fDegrees = 0.0f;
    bool bWait = false;
    Kelto_Vector_3 xLookAt(0.0f, 0.0f, 0.0f);
    // The inputs are resolved in turn and the first failure skips the rest, so no look is applied
    // with a half-read set.
    if (!GetTargetPosition(xTarget) || !GetAngleTolerance(fDegrees) || !GetWaitUntilFacing(bWait) ||
        !Redirect(xTarget, xLookAt))
        return false;
    ApplyLook(xLookAt, fDegrees, bWait);
    return true;
}

bool Talmor_Behaviour_BTA_LookAt::Activate()
{
    // The framework look-at's own start would look before the redirection is applied.
    const bool bStarted = Vesk_Behaviour_BTA_Base::Activate();
    // Pushed before the start result is tested, so a failed start has pushed as well; OnStop pops
    // without a condition.
    GetBrain()->PushPhysicsType(iLOOKING_OWNER_STATE);
    if (!bStarted)
        return false;
    ClearRedirection();
    return LookTowardsTarget();
}

void Talmor_Behaviour_BTA_LookAt::PerFrameUpdate(f32 fSeconds)
{
    Vesk_Behaviour_BTA_Base::PerFrameUpdate(fSeconds);
    if (LookTowardsTarget())
        return;
    SetFailed(true);
    SetFinished(true);
}

bool Talmor_Behaviour_BTA_LookAt::OnStop()
{
    GetBrain()->PopPhysicsType();
    return Vesk_Behaviour_BTA_LookAt::OnStop();
}

bool Talmor_Behaviour_BTA_LookAt::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    // A block of the framework's own versions holds nothing of the redirection.
    if (xStream.PeekU32() < uCHUNK_VERSION)
    {
        // The version was only peeked, so the framework's reader still finds it at the head of its
        // own block.
        ClearRedirection();
        return Vesk_Behaviour_BTA_LookAt::ReadFromChunkStream(xStream);
    }
    u32 uVersion = 0;
    xStream >> uVersion;
    if (uVersion != uCHUNK_VERSION)
    {
        KELTO_ASSERTF(false, "Talmor_Behaviour_BTA_LookAt::ReadFromChunkStream - unhandled chunk version (%u)", uVersion);
        return false;
    }
    if (!Vesk_Behaviour_BTA_LookAt::ReadFromChunkStream(xStream))
        return false;
    xStream >> m_bRedirected >> m_xRequestedTarget >> m_xRedirectedTarget;
    return true;
}

void Talmor_Behaviour_BTA_LookAt::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    // The order is this version, the framework's whole block, then the three redirection fields;
    // the reader follows the same order.
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BTA_LookAt::WriteToChunkStream(xStream);
    xStream << m_bRedirected << m_xRequestedTarget << m_xRedirectedTarget;
}
