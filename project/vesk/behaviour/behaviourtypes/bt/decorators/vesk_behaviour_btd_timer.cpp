/*
 * Runs a child against a countdown. Activate starts the child and reads the duration, Update takes
 * the seconds off, and both hand over to EndChild once nothing is left. A child that finishes
 * first passes its own success or failure on to the Timer.
 */
#include "project/vesk/behaviour/behaviourtypes/bt/decorators/vesk_behaviour_btd_timer.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_anytype.h"
#include "kelto/independent/core/kelto_printf.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/decorators/vesk_behaviourparams_btd_timer.h"

VESK_BT_REGISTER_NODE(VESK_BT_TYPE_BTD_TIMER, Vesk_Behaviour_BTD_Timer, Vesk_BehaviourParams_BTD_Timer)

bool Vesk_Behaviour_BTD_Timer::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTD_TIMER || Vesk_Behaviour_BTD_Base::IsBaseOrDerivativeOf(uType);
}

// Needs a child, which both callers have checked. While the time stays at or below zero each
// Update comes back here, so a child that becomes interruptible later ends the Timer at the next
// one.
void Vesk_Behaviour_BTD_Timer::EndChild()
{
    Vesk_Behaviour* pxChild = GetFirstChild();
    if (pxChild->IsInterruptible())
    {
        // A success: the parent stops the child with the Timer.
        SetFinished(true);
        return;
    }
    if (m_bInterruptRequested)
        return;
    pxChild->RequestInterrupt();
    m_bInterruptRequested = true;
}

bool Vesk_Behaviour_BTD_Timer::Activate()
{
    // A request left over from an earlier run would keep EndChild from asking the child in this
    // one.
    m_bInterruptRequested = false;
    Vesk_Behaviour_BTD_Base::Activate();
    Vesk_Behaviour* pxChild = GetFirstChild();
    if (!pxChild)
    {
        SetFinished(true);
        return true;
    }
    if (!pxChild->Activate())
    {
        SetFinished(true);
        SetFailed(true);
        return false;
    }
    // A child that ends within its own start settles the result before the duration is looked at.
    if (pxChild->IsFinished())
    {
        SetFailed(pxChild->HasFailed());
        SetFinished(true);
        return true;
    }
    const Vesk_BehaviourParams* pxParams = GetParams();
    Kelto_Any_Type xValue;
    f32 fDuration = 0.0f;
    if (!pxParams->IsBaseOrDerivativeOf(VESK_BT_TYPE_BTD_TIMER) ||
        !static_cast<const Vesk_BehaviourParams_BTD_Timer*>(pxParams)->m_xDuration.GetValue(this, xValue, Kelto_Any_Type()) ||
        !xValue.GetValue(fDuration))
    {
        // No duration: finished, not failed; the child runs on until the parent stops the Timer.
        SetFinished(true);
        return false;
    }
    // Read once per activation, so a duration that changes later does not affect the running
    // countdown. Zero or less ends the child's time within this same call.
    m_fTimeRemaining = fDuration;
    if (m_fTimeRemaining <= 0.0f)
        EndChild();
    return true;
}

void Vesk_Behaviour_BTD_Timer::Update(f32 fSeconds)
{
    Vesk_Behaviour_BTD_Base::Update(fSeconds);
    if (IsFinished())
        return;
    m_fTimeRemaining -= fSeconds;
    Vesk_Behaviour* pxChild = GetFirstChild();
    // The child's own result is tested before the time. With 0.1 left and a step of 0.25 the time
    // falls to -0.15, but a child that failed in that update still makes the Timer fail.
    if (!pxChild || pxChild->IsFinished())
    {
        SetFailed(pxChild && pxChild->HasFailed());
        SetFinished(true);
    }
    else if (m_fTimeRemaining <= 0.0f)
    {
        EndChild();
    }
}

bool Vesk_Behaviour_BTD_Timer::GetDebugText(Kelto_String& rsText)
{
    char acText[128];
    if (m_fTimeRemaining > 0.0f || !IsActive())
        Kelto_PrintfToBfr(acText, "D: %s: at most %0.2f remaining", sizeof(acText), true, GetName(), m_fTimeRemaining);
    else
        Kelto_PrintfToBfr(acText, "D: %s: waiting for child to allow termination", sizeof(acText), true, GetName());
    rsText = acText;
    return true;
}

bool Vesk_Behaviour_BTD_Timer::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    if (!Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_Behaviour_BTD_Timer", uVersion) ||
        !Vesk_Behaviour_BTD_Base::ReadFromChunkStream(xStream))
        return false;
    // Each case consumes exactly the fields its version stored, so that the stream ends up behind
    // the block. Versions 0 and 1 leave both members as they were; version 2 has the time but no
    // request flag.
    switch (uVersion)
    {
    // The oldest blocks kept fields of their own that nothing reads.
    case 0: xStream.Skip(8); break;
    case 1: xStream.Skip(17); break;
    case 2: xStream >> m_fTimeRemaining; break;
    default:
        xStream >> m_fTimeRemaining;
        xStream >> m_bInterruptRequested;
        break;
    }
    return true;
}

void Vesk_Behaviour_BTD_Timer::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BTD_Base::WriteToChunkStream(xStream);
    xStream << m_fTimeRemaining;
    xStream << m_bInterruptRequested;
}
