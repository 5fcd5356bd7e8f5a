/*
 * Three decorators around the first child's run. Two act at its start, stop, success or failure:
 * one asks the brain to pause, the other adds debug text. The third mirrors the child and carries
 * its texts through params and chunks. In each, Activate covers a child that finishes at once and
 * Update one that finishes later; OnStop serves the two that act on a stop. The moment numbers
 * index the per-moment arrays in the params.
 */
#include "project/vesk/behaviour/behaviourtypes/bt/decorators/vesk_behaviour_btd_debug.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "project/vesk/core/vesk_brain.h"

VESK_BT_REGISTER_NODE(VESK_BT_TYPE_BTD_DBG_BREAKPOINT, Vesk_Behaviour_BTD_Dbg_Breakpoint, Vesk_BehaviourParams_BTD_Dbg_Breakpoint)
VESK_BT_REGISTER_NODE(VESK_BT_TYPE_BTD_DBG_OUTPUT_TO_ACTOR, Vesk_Behaviour_BTD_Dbg_OutputToActor,
                      Vesk_BehaviourParams_BTD_Dbg_OutputToActor)
VESK_BT_REGISTER_NODE(VESK_BT_TYPE_BTD_DBG_OUTPUT_TO_LOG, Vesk_Behaviour_BTD_Dbg_OutputToLog,
                      Vesk_BehaviourParams_BTD_Dbg_OutputToLog)

namespace
{
// Used directly as array indices, so the numbers must stay below VESK_BTD_DBG_MOMENTS and in step
// with how the params fill those arrays.
enum : u32
{
    uMOMENT_START = 0,
    uMOMENT_STOP = 1,
    uMOMENT_SUCCESS = 2,
    uMOMENT_FAILURE = 3,
};
const u32 uPAUSE_PAYLOAD_BYTES = 8;
// Index of the one byte Break sets: the payload goes out as 00 00 00 00 01 00 00 00.
const u32 uPAUSE_FLAG_BYTE = 4;
} // namespace

// ---------------------------------------------------------------------------
// Dbg - Breakpoint

bool Vesk_Behaviour_BTD_Dbg_Breakpoint::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTD_DBG_BREAKPOINT || Vesk_Behaviour_BTD_Base::IsBaseOrDerivativeOf(uType);
}

bool Vesk_Behaviour_BTD_Dbg_Breakpoint::IsBreakAsked(u32 uMoment) const
{
    const Vesk_BehaviourParams* pxParams = GetParams();
    // The order of the tests matters: the index is checked before the array is read, the params'
    // type before the cast, and the brain before it is asked whether breakpoints are off.
    return uMoment < VESK_BTD_DBG_MOMENTS && pxParams && pxParams->IsBaseOrDerivativeOf(VESK_BT_TYPE_BTD_DBG_BREAKPOINT) &&
           static_cast<const Vesk_BehaviourParams_BTD_Dbg_Breakpoint*>(pxParams)->m_abBreakOn[uMoment] && GetBrain() &&
           !GetBrain()->AreBreakpointsDisabled();
}

void Vesk_Behaviour_BTD_Dbg_Breakpoint::Break()
{
    Vesk_Brain* pxBrain = GetBrain();
    if (!pxBrain)
        return;
    u8 aucPayload[uPAUSE_PAYLOAD_BYTES] = {};
    aucPayload[uPAUSE_FLAG_BYTE] = 1;
    // A failed allocation skips just the pause; the debug text below is still added.
    if (Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_VESK_SET_PAUSED, uPAUSE_PAYLOAD_BYTES, 0, aucPayload))
    {
        pxBrain->PostMessage(pxMessage);
        // Allocated here, so released here once the brain has been given it.
        Kelto_Network::FreeMessage(pxMessage);
    }
    // In the argument order ShowText uses: a display time of 0.5 and a range of 999.
    pxBrain->AddDebugText("Hit breakpoint", 0.5f, 999.0f, 0xFFFFFFFFu, 0);
}

bool Vesk_Behaviour_BTD_Dbg_Breakpoint::Activate()
{
    Vesk_Behaviour_BTD_Base::Activate();
    // Clears what an earlier run left; otherwise the next Update would release that run's result
    // at once.
    m_bFinishPending = m_bFailPending = m_bBreakOnStopSuccess = m_bBreakOnStopFailure = false;
    Vesk_Behaviour* pxChild = GetFirstChild();
    // With a start break the child is still started in this call, but its outcome goes to the
    // pending flags. A child that finishes at once here causes no second break for its success or
    // failure.
    if (IsBreakAsked(uMOMENT_START))
    {
        // The result waits for the first update after the resume.
        Break();
        if (!pxChild)
        {
            m_bFinishPending = true;
            return true;
        }
        if (!pxChild->Activate())
        {
            // The refusal is returned at once, while the finished and failed flags are raised by
            // the next Update.
            m_bFinishPending = m_bFailPending = true;
            return false;
        }
        // A child still running leaves both pending flags false, and Update then follows it the
        // usual way.
        if (pxChild->IsFinished())
        {
            m_bFinishPending = true;
            m_bFailPending = pxChild->HasFailed();
        }
        return true;
    }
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
    if (!pxChild->IsFinished())
        return true;
    const bool bOnFailure = IsBreakAsked(uMOMENT_FAILURE);
    const bool bOnSuccess = IsBreakAsked(uMOMENT_SUCCESS);
    if (pxChild->HasFailed())
    {
        if (bOnFailure)
        {
            // When the failure break is asked for, the failure is held along with the finish, and
            // the next Update raises both together.
            m_bFailPending = true;
            Break();
        }
        else
            SetFailed(true);
    }
    else if (bOnSuccess)
        Break();
    if (bOnFailure || bOnSuccess)
        m_bFinishPending = true;
    else
        SetFinished(true);
    return true;
}

void Vesk_Behaviour_BTD_Dbg_Breakpoint::Update(f32 fSeconds)
{
    Vesk_Behaviour_BTD_Base::Update(fSeconds);
    // Tested before the child is looked at: a result held since Activate goes out here. The
    // pending flags stay set until the next Activate, so further updates repeat the same result.
    if (m_bFinishPending || m_bFailPending)
    {
        SetFinished(m_bFinishPending);
        SetFailed(m_bFailPending);
        return;
    }
    if (IsFinished())
        return;
    Vesk_Behaviour* pxChild = GetFirstChild();
    // Activate finishes a childless start as a success; a child missing here counts as a failure
    // instead.
    if (!pxChild)
    {
        SetFailed(true);
        SetFinished(true);
        return;
    }
    if (!pxChild->IsFinished())
        return;
    // The break owed for the result waits for the stop.
    if (pxChild->HasFailed())
    {
        // Asked now rather than at the stop: once set, the break happens in OnStop even if
        // breakpoints are switched off in between.
        m_bBreakOnStopFailure = IsBreakAsked(uMOMENT_FAILURE);
        SetFailed(true);
    }
    else
        m_bBreakOnStopSuccess = IsBreakAsked(uMOMENT_SUCCESS);
    SetFinished(true);
}

bool Vesk_Behaviour_BTD_Dbg_Breakpoint::OnStop()
{
    // One Break covers every reason: a run with a failure break owed and a stop break asked for
    // pauses once.
    if (m_bBreakOnStopSuccess || m_bBreakOnStopFailure || IsBreakAsked(uMOMENT_STOP))
        Break();
    return Vesk_Behaviour_BTD_Base::OnStop();
}

bool Vesk_Behaviour_BTD_Dbg_Breakpoint::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    if (!Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_Behaviour_BTD_Dbg_Breakpoint", uVersion) ||
        !Vesk_Behaviour_BTD_Base::ReadFromChunkStream(xStream))
        return false;
    // Saved so that a run finished but not yet stopped still breaks after loading.
    xStream >> m_bBreakOnStopSuccess;
    xStream >> m_bBreakOnStopFailure;
    return true;
}

void Vesk_Behaviour_BTD_Dbg_Breakpoint::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BTD_Base::WriteToChunkStream(xStream);
    xStream << m_bBreakOnStopSuccess;
    xStream << m_bBreakOnStopFailure;
}

// ---------------------------------------------------------------------------
// Dbg - Output To Actor

bool Vesk_Behaviour_BTD_Dbg_OutputToActor::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTD_DBG_OUTPUT_TO_ACTOR || Vesk_Behaviour_BTD_Base::IsBaseOrDerivativeOf(uType);
}

void Vesk_Behaviour_BTD_Dbg_OutputToActor::ShowText(u32 uMoment)
{
    const Vesk_BehaviourParams* pxParams = GetParams();
    if (uMoment >= VESK_BTD_DBG_MOMENTS || !GetBrain() || !pxParams ||
        !pxParams->IsBaseOrDerivativeOf(VESK_BT_TYPE_BTD_DBG_OUTPUT_TO_ACTOR))
        return;
    const Vesk_BehaviourParams_BTD_Dbg_OutputToActor* pxOutput =
        static_cast<const Vesk_BehaviourParams_BTD_Dbg_OutputToActor*>(pxParams);
    // An empty text means nothing is shown for that moment.
    if (pxOutput->m_axText[uMoment].GetLength() == 0)
        return;
    GetBrain()->AddDebugText(pxOutput->m_axText[uMoment].GetString(), pxOutput->m_afDisplayTime[uMoment],
                             pxOutput->m_afRange[uMoment], 0xFFFFFFFFu, 0);
}

bool Vesk_Behaviour_BTD_Dbg_OutputToActor::Activate()
{
    Vesk_Behaviour_BTD_Base::Activate();
    // Added before the child starts, so it appears even when there is no child or the child
    // refuses; a refusal adds no failure text.
    ShowText(uMOMENT_START);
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
    if (!pxChild->IsFinished())
        return true;
    if (pxChild->HasFailed())
    {
        ShowText(uMOMENT_FAILURE);
        SetFailed(true);
    }
    else
        ShowText(uMOMENT_SUCCESS);
    SetFinished(true);
    return true;
}

void Vesk_Behaviour_BTD_Dbg_OutputToActor::Update(f32 fSeconds)
{
    Vesk_Behaviour_BTD_Base::Update(fSeconds);
    // Keeps the success or failure text to one per run; a child that finished in Activate has had
    // its text already.
    if (IsFinished())
        return;
    Vesk_Behaviour* pxChild = GetFirstChild();
    if (!pxChild)
    {
        SetFailed(true);
        SetFinished(true);
        return;
    }
    if (!pxChild->IsFinished())
        return;
    if (pxChild->HasFailed())
    {
        ShowText(uMOMENT_FAILURE);
        SetFailed(true);
    }
    else
        ShowText(uMOMENT_SUCCESS);
    SetFinished(true);
}

bool Vesk_Behaviour_BTD_Dbg_OutputToActor::OnStop()
{
    // Added on a stop after a finish too: a failing run gives the start, failure and stop texts in
    // that order.
    ShowText(uMOMENT_STOP);
    return Vesk_Behaviour_BTD_Base::OnStop();
}

bool Vesk_Behaviour_BTD_Dbg_OutputToActor::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    // The texts stay in the params, so the chunk needs none of them.
    return Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_Behaviour_BTD_Dbg_OutputToActor", uVersion) &&
           Vesk_Behaviour_BTD_Base::ReadFromChunkStream(xStream);
}

void Vesk_Behaviour_BTD_Dbg_OutputToActor::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BTD_Base::WriteToChunkStream(xStream);
}

// ---------------------------------------------------------------------------
// Dbg - Output To Log

bool Vesk_Behaviour_BTD_Dbg_OutputToLog::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTD_DBG_OUTPUT_TO_LOG || Vesk_Behaviour_BTD_Base::IsBaseOrDerivativeOf(uType);
}

void Vesk_Behaviour_BTD_Dbg_OutputToLog::HandleParams(const Vesk_BehaviourParams* pxParams)
{
    Vesk_Behaviour_BTD_Base::HandleParams(pxParams);
    if (!pxParams)
        return;
    KELTO_ASSERTF(pxParams->IsBaseOrDerivativeOf( VESK_BP_TYPE_BTD_DBG_OUTPUT_TO_LOG ),
                  "Vesk_Behaviour_BTD_Dbg_OutputToLog::HandleParams - bad params type");
    if (!pxParams->IsBaseOrDerivativeOf(VESK_BP_TYPE_BTD_DBG_OUTPUT_TO_LOG))
        return;
    const Vesk_BehaviourParams_BTD_Dbg_OutputToLog* pxLog = static_cast<const Vesk_BehaviourParams_BTD_Dbg_OutputToLog*>(pxParams);
    for (u32 u = 0; u < VESK_BTD_DBG_MOMENTS; ++u)
        m_axText[u] = pxLog->m_axText[u];
}

bool Vesk_Behaviour_BTD_Dbg_OutputToLog::Activate()
{
    Vesk_Behaviour_BTD_Base::Activate();
    return MirroredStart();
}

void Vesk_Behaviour_BTD_Dbg_OutputToLog::Update(f32 fSeconds)
{
    Vesk_Behaviour_BTD_Base::Update(fSeconds);
    // A result settled by MirroredStart or an earlier update is not worked out again.
    if (IsFinished())
        return;
    Vesk_Behaviour* pxChild = GetFirstChild();
    if (!pxChild)
    {
        SetFailed(true);
        SetFinished(true);
        return;
    }
    if (!pxChild->IsFinished())
        return;
    SetFailed(pxChild->HasFailed());
    SetFinished(true);
}

bool Vesk_Behaviour_BTD_Dbg_OutputToLog::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    if (!Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_Behaviour_BTD_Dbg_OutputToLog", uVersion) ||
        !Vesk_Behaviour_BTD_Base::ReadFromChunkStream(xStream))
        return false;
    // Version 0 held one string; it goes to index 0, the start moment, and the other texts stay as
    // they were.
    if (uVersion == 0)
    {
        xStream.ReadStringObject(&m_axText[0]);
        return true;
    }
    return Vesk_BTD_ReadMomentTexts(xStream, "Vesk_Behaviour_BTD_Dbg_OutputToLog", m_axText);
}

void Vesk_Behaviour_BTD_Dbg_OutputToLog::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BTD_Base::WriteToChunkStream(xStream);
    Vesk_BTD_WriteMomentTexts(xStream, m_axText);
}
