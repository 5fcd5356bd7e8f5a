/*
 * Moves a chain by simulation instead of aiming it. ExtraIteration lets the links sag and springs
 * them back towards the animated rotations; PostSolve then adds momentum from the previous frame
 * and records the state the next frame starts from.
 */
#include "kelto/independent/animation/ik/kelto_animation_ik_chain_tail.h"

#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/interface/kelto_commandconsole.h"

namespace
{
bool s_bIKTailRenderDebugInfo = false;

Kelto_Quat IKTailConjugate(const Kelto_Quat& q)
{
    return Kelto_Quat(-q.x, -q.y, -q.z, q.w);
}

void IKTailRegisterDebugSwitch()
{
    // Runs from each constructor, so it must register only once; with no console yet, a later tail
    // tries again.
    if (!Kelto_CommandConsole::IsInitialised() || Kelto_CommandConsole::VarExists(u"Animation.IK.Tail.RenderDebugInfo"))
        return;
    Kelto_CommandConsole::Var* pxVar =
        Kelto_CommandConsole::AddVar_Bool(u"Animation.IK.Tail.RenderDebugInfo", &s_bIKTailRenderDebugInfo);
    if (pxVar)
        pxVar->SetAccessFlags(1);
}
} // namespace

Kelto_Animation_IK_Chain_Tail::Kelto_Animation_IK_Chain_Tail(const s32* piBoneIDs, const s32* piSecondBoneIDs)
    : Kelto_Animation_IK_Chain(piBoneIDs, piSecondBoneIDs), m_fVelocityGain(0.5f), m_fDamping(0.65f),
      m_fGravityStep(0.01f), m_fStiffness(0.2f), m_fParentCounterRotation(0.5f)
{
    IKTailRegisterDebugSwitch();
}

void Kelto_Animation_IK_Chain_Tail::CalculateBendAxes(const Kelto_Hierarchy_RestPose*)
{
}

bool Kelto_Animation_IK_Chain_Tail::ExtraIteration()
{
    bool bChanged = false;
    for (Kelto_Animation_IK_Link* pxLink = m_pxFirstLink; pxLink; pxLink = pxLink->m_pxNext)
    {
        // Positive Y is down. The first link has no predecessor to swing and stays as the anchor.
        if (pxLink->m_pxPrevious)
            pxLink->SetPosition(pxLink->m_xPosition + Kelto_Vector_3(0.0f, m_fGravityStep, 0.0f), true);
        ResolveEnvironment();
        if (!pxLink->m_pxNext || pxLink->m_xRotation.ApproximatelyEquals(pxLink->m_xAnimatedRotation, 1.0e-6f))
            continue;
        const Kelto_Quat& P = pxLink->m_pxPrevious ? pxLink->m_pxPrevious->m_xRotation : m_xRootParentRotation;
        Kelto_Quat xDelta = pxLink->m_xAnimatedRotation * IKTailConjugate(pxLink->m_xRotation);
        // The correction is moved into the parent's frame, weakened there by the stiffness, and
        // moved back before it is applied.
        Kelto_Quat xLocal = IKTailConjugate(P) * xDelta * P;
        xLocal = xLocal.Scale(m_fStiffness);
        xDelta = P * xLocal * IKTailConjugate(P);
        xDelta.Normalise();
        pxLink->RotateBy(xDelta, true);
        if (pxLink->m_pxPrevious)
        {
            // Turning the previous link partly the other way spreads the bend over both joints.
            Kelto_Quat xBack = IKTailConjugate(xDelta).Scale(m_fParentCounterRotation);
            xBack.Normalise();
            pxLink->m_pxPrevious->RotateBy(xBack, true);
        }
        bChanged = true;
    }
    return bChanged;
}

bool Kelto_Animation_IK_Chain_Tail::PostSolve()
{
    // Above 1 the factor below would reverse the velocity; below 0 it would feed it.
    const f32 fDamping = m_fDamping < 0.0f ? 0.0f : (m_fDamping > 1.0f ? 1.0f : m_fDamping);
    for (Kelto_Animation_IK_Link* pxLink = m_pxFirstLink ? m_pxFirstLink->m_pxNext : nullptr; pxLink;
         pxLink = pxLink->m_pxNext)
    {
        // Without a stored previous frame there is no movement to measure.
        if (!(pxLink->m_xPreviousPosition.x < 1.0e20f))
            continue;
        // With the default gain and damping at 50 frames per second, a link at rest that moved
        // 0.02 gains 0.02 * 25 = 0.5, damped to 0.175, and ends 0.0035 from its previous position.
        pxLink->m_xVelocity += (pxLink->m_xPosition - pxLink->m_xPreviousPosition) *
                               (m_fVelocityGain * Kelto_Animation_IK_Clock::GetFrameRate());
        pxLink->m_xVelocity = pxLink->m_xVelocity * (1.0f - fDamping);
        pxLink->SetPosition(
            pxLink->m_xPreviousPosition + pxLink->m_xVelocity * Kelto_Animation_IK_Clock::GetGameFrameTime(), true);
    }
    // Needs its own pass: each SetPosition above also carries the later links along, so positions
    // are final only now.
    for (Kelto_Animation_IK_Link* pxLink = m_pxFirstLink; pxLink; pxLink = pxLink->m_pxNext)
    {
        pxLink->m_xPreviousPosition = pxLink->m_xPosition;
        pxLink->m_xPreviousAnimatedPosition = pxLink->m_xAnimatedPosition;
        pxLink->m_xPreviousRotation = pxLink->m_xRotation;
        pxLink->m_xPreviousAnimatedRotation = pxLink->m_xAnimatedRotation;
    }
    return true;
}
