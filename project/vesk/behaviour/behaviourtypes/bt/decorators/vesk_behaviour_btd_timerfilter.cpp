/*
 * Guards a child with a deadline in game time, m_fNextAllowedTime. Activate and GetStartOutcome
 * compare the clock with it, and RestartGate moves it when the child succeeds, fails or is
 * stopped, as the flags from the params select. Since the deadline is absolute, nothing has to be
 * counted down in Update.
 */
#include "project/vesk/behaviour/behaviourtypes/bt/decorators/vesk_behaviour_btd_timerfilter.h"

#include <algorithm>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_printf.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/decorators/vesk_behaviourparams_btd_timerfilter.h"

VESK_BT_REGISTER_NODE(VESK_BT_TYPE_BTD_TIMER_FILTER, Vesk_Behaviour_BTD_TimerFilter, Vesk_BehaviourParams_BTD_TimerFilter)

bool Vesk_Behaviour_BTD_TimerFilter::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTD_TIMER_FILTER || Vesk_Behaviour_BTD_Base::IsBaseOrDerivativeOf(uType);
}

void Vesk_Behaviour_BTD_TimerFilter::HandleParams(const Vesk_BehaviourParams* pxParams)
{
    Vesk_Behaviour_BTD_Base::HandleParams(pxParams);
    if (!pxParams || !pxParams->IsBaseOrDerivativeOf(VESK_BT_TYPE_BTD_TIMER_FILTER))
        return;
    const Vesk_BehaviourParams_BTD_TimerFilter* pxFilter = static_cast<const Vesk_BehaviourParams_BTD_TimerFilter*>(pxParams);
    // A new duration does not move a deadline already set; it applies from the next RestartGate.
    m_fFilterDuration = pxFilter->m_fFilterDuration;
    // FLAG_CHILD_STARTED is run state, not a setting, so it survives new params: flags of 9
    // (started, restart on success) become 10 when the params ask for restart on failure alone.
    m_uFilterFlags = static_cast<u16>((m_uFilterFlags & FLAG_CHILD_STARTED) |
                                      (pxFilter->m_bRestartOnSuccess ? FLAG_RESTART_ON_SUCCESS : 0) |
                                      (pxFilter->m_bRestartOnFailure ? FLAG_RESTART_ON_FAILURE : 0) |
                                      (pxFilter->m_bRestartOnStop ? FLAG_RESTART_ON_STOP : 0));
}

// Replaces the earlier deadline, counting from now: a duration of 5 at game time 20 gives 25. The
// gate is closed at 24.9 and open at exactly 25, as both tests are strict.
void Vesk_Behaviour_BTD_TimerFilter::RestartGate() { m_fNextAllowedTime = Kelto_Timers::GetGameTime() + m_fFilterDuration; }

int Vesk_Behaviour_BTD_TimerFilter::GetStartOutcome()
{
    if (Kelto_Timers::GetGameTime() < m_fNextAllowedTime)
        return VESK_EVAL_FAIL;
    return Vesk_Behaviour_BTD_Base::GetStartOutcome();
}

// Expects a finished child and leaves SetFinished to the caller. Without the matching restart flag
// the deadline stays as it is.
void Vesk_Behaviour_BTD_TimerFilter::TakeChildResult(const Vesk_Behaviour* pxChild)
{
    if (pxChild->HasFailed())
    {
        if (m_uFilterFlags & FLAG_RESTART_ON_FAILURE)
            RestartGate();
        SetFailed(true);
    }
    else if (m_uFilterFlags & FLAG_RESTART_ON_SUCCESS)
    {
        RestartGate();
    }
}

bool Vesk_Behaviour_BTD_TimerFilter::Activate()
{
    // Cleared at each start, so that stopping after a pass through a closed gate does not push the
    // deadline further out.
    m_uFilterFlags &= static_cast<u16>(~FLAG_CHILD_STARTED);
    Vesk_Behaviour_BTD_Base::Activate();
    Vesk_Behaviour* pxChild = GetFirstChild();
    // Without a child, or with the gate closed, it succeeds at once without running anything.
    if (!pxChild || m_fNextAllowedTime > Kelto_Timers::GetGameTime())
    {
        SetFinished(true);
        return true;
    }
    // Set before the child's Activate, so a child that refuses to start also counts as started
    // when OnStop looks.
    m_uFilterFlags |= FLAG_CHILD_STARTED;
    if (!pxChild->Activate())
    {
        SetFailed(true);
        SetFinished(true);
        return false;
    }
    if (!pxChild->IsFinished())
        return true;
    TakeChildResult(pxChild);
    SetFinished(true);
    return true;
}

void Vesk_Behaviour_BTD_TimerFilter::Update(f32 fSeconds)
{
    Vesk_Behaviour_BTD_Base::Update(fSeconds);
    if (IsFinished())
        return;
    Vesk_Behaviour* pxChild = GetFirstChild();
    if (pxChild && !pxChild->IsFinished())
        return;
    // A child that is gone by now ends the node without a failure and leaves the gate alone.
    if (pxChild)
        TakeChildResult(pxChild);
    SetFinished(true);
}

bool Vesk_Behaviour_BTD_TimerFilter::OnStop()
{
    // This also applies after a result has closed the gate, and the later time wins: with a
    // duration of 5, a finish at 10 sets 15 and a stop at 12 moves it to 17.
    if ((m_uFilterFlags & FLAG_RESTART_ON_STOP) && (m_uFilterFlags & FLAG_CHILD_STARTED))
        RestartGate();
    return Vesk_Behaviour_BTD_Base::OnStop();
}

bool Vesk_Behaviour_BTD_TimerFilter::GetDebugText(Kelto_String& rsText)
{
    char acText[160];
    Kelto_PrintfToBfr(acText, "D: %s: Filter Duration - %0.2f, Time Left - %0.2f", sizeof(acText), true, GetName(),
                      m_fFilterDuration, std::max(0.0f, m_fNextAllowedTime - Kelto_Timers::GetGameTime()));
    rsText = acText;
    return true;
}

bool Vesk_Behaviour_BTD_TimerFilter::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    // This block's version is checked after the base block.
    u32 uVersion = 0;
    xStream >> uVersion;
    if (!Vesk_Behaviour_BTD_Base::ReadFromChunkStream(xStream))
        return false;
    if (uVersion != uCHUNK_VERSION)
    {
        KELTO_ASSERTF(false, "Vesk_Behaviour_BTD_TimerFilter::ReadFromChunkStream - unhandled chunk version (%u)",
                      uVersion);
        return false;
    }
    f32 fTimeLeft = 0.0f;
    xStream >> m_fFilterDuration;
    xStream >> fTimeLeft;
    xStream >> m_uFilterFlags;
    // Kept as time left, so a gate closed at the save is closed as long after the load.
    m_fNextAllowedTime = Kelto_Timers::GetGameTime() + fTimeLeft;
    return true;
}

void Vesk_Behaviour_BTD_TimerFilter::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BTD_Base::WriteToChunkStream(xStream);
    xStream << m_fFilterDuration;
    // Negative once the gate is open, which loads as open again. A deadline of 103 saved at 100 is
    // written as 3, and loaded at game time 10 it becomes 13.
    xStream << (m_fNextAllowedTime - Kelto_Timers::GetGameTime());
    xStream << m_uFilterFlags;
}
