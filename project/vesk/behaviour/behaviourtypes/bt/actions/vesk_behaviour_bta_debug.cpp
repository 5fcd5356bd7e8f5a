/*
 * Three debug actions: one pauses the brain, one shows text at the actor for a time, and one takes
 * a text from its parameters and finishes at its start. Each starts through the action base's
 * Activate and ends by setting the finished flag, either there or in a later PerFrameUpdate. All
 * three answer a manager's question about their start with a pass, where the action base would
 * turn a pass into a run. The two output nodes save state of their own behind the base's block;
 * the breakpoint saves none.
 */
#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_behaviour_bta_debug.h"

#include <cmath>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_debug.h"
#include "project/vesk/core/vesk_brain.h"

// These tie each type number to its behaviour class and its parameter class; the type tests below
// use the same numbers for the behaviours.
VESK_BT_REGISTER_NODE(VESK_BT_TYPE_BTA_DBG_BREAKPOINT, Vesk_Behaviour_BTA_Dbg_Breakpoint, Vesk_BehaviourParams_BTA_Dbg_Breakpoint)
VESK_BT_REGISTER_NODE(VESK_BT_TYPE_BTA_DBG_OUTPUT_TO_ACTOR, Vesk_Behaviour_BTA_Dbg_OutputToActor,
                      Vesk_BehaviourParams_BTA_Dbg_OutputToActor)
VESK_BT_REGISTER_NODE(VESK_BT_TYPE_BTA_DBG_OUTPUT_TO_LOG, Vesk_Behaviour_BTA_Dbg_OutputToLog,
                      Vesk_BehaviourParams_BTA_Dbg_OutputToLog)

namespace
{
// The payload is eight bytes, all zero but the flag at byte 4. The two constants have to agree
// with what the receiver of the pause message reads.
const u32 uACTION_PAUSE_BYTES = 8;
const u32 uACTION_PAUSE_FLAG_BYTE = 4;
// Shorter times than this are not worth a run of their own.
const f32 fOUTPUT_MIN_DURATION = 0.1f;
} // namespace

// ---------------------------------------------------------------------------
// Dbg - Breakpoint

bool Vesk_Behaviour_BTA_Dbg_Breakpoint::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTA_DBG_BREAKPOINT || Vesk_Behaviour_BTA_Base::IsBaseOrDerivativeOf(uType);
}

// Answers without asking the base, so a breakpoint does not look like an action that would run.
int Vesk_Behaviour_BTA_Dbg_Breakpoint::GetStartOutcome() { return VESK_EVAL_PASS; }

bool Vesk_Behaviour_BTA_Dbg_Breakpoint::Activate()
{
    if (!Vesk_Behaviour_BTA_Base::Activate())
        return false;
    Vesk_Brain* pxBrain = GetBrain();
    // With no brain to pause, or with breakpoints turned off, the node finishes at once and counts
    // as started, so the tree goes on past it.
    if (!pxBrain || pxBrain->AreBreakpointsDisabled())
    {
        SetFinished(true);
        return true;
    }
    u8 aucPayload[uACTION_PAUSE_BYTES] = {};
    aucPayload[uACTION_PAUSE_FLAG_BYTE] = 1;
    // The message is allocated here and freed here once posted. If none can be had, the pause is
    // skipped but the text is still added and the node still ends at its next update.
    if (Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_VESK_SET_PAUSED, uACTION_PAUSE_BYTES, 0, aucPayload))
    {
        pxBrain->PostMessage(pxMessage);
        Kelto_Network::FreeMessage(pxMessage);
    }
    // The finished flag is left unset here, which keeps the node current through the pause;
    // PerFrameUpdate sets it.
    pxBrain->AddDebugText("Hit breakpoint", 0.5f, 999.0f, 0xFFFFFFFFu, 0);
    return true;
}

void Vesk_Behaviour_BTA_Dbg_Breakpoint::PerFrameUpdate(f32 fSeconds)
{
    // A paused brain runs no per-frame updates: this is the first one after the resume.
    Vesk_Behaviour_BTA_Base::PerFrameUpdate(fSeconds);
    SetFinished(true);
}

bool Vesk_Behaviour_BTA_Dbg_Breakpoint::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    return Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_Behaviour_BTA_Dbg_Breakpoint", uVersion) &&
           Vesk_Behaviour_BTA_Base::ReadFromChunkStream(xStream);
}

void Vesk_Behaviour_BTA_Dbg_Breakpoint::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BTA_Base::WriteToChunkStream(xStream);
}

// ---------------------------------------------------------------------------
// Dbg - Output To Actor

bool Vesk_Behaviour_BTA_Dbg_OutputToActor::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTA_DBG_OUTPUT_TO_ACTOR || Vesk_Behaviour_BTA_Base::IsBaseOrDerivativeOf(uType);
}

int Vesk_Behaviour_BTA_Dbg_OutputToActor::GetStartOutcome() { return VESK_EVAL_PASS; }

// Shows the text and starts the countdown. Parameters that are missing or of another type fail the
// start before anything is shown.
bool Vesk_Behaviour_BTA_Dbg_OutputToActor::Activate()
{
    if (!Vesk_Behaviour_BTA_Base::Activate())
        return false;
    const Vesk_BehaviourParams* pxParams = GetParams();
    if (!pxParams || !pxParams->IsBaseOrDerivativeOf(VESK_BT_TYPE_BTA_DBG_OUTPUT_TO_ACTOR))
        return false;
    const Vesk_BehaviourParams_BTA_Dbg_OutputToActor* pxOutput =
        static_cast<const Vesk_BehaviourParams_BTA_Dbg_OutputToActor*>(pxParams);
    m_fTimeLeft = pxOutput->m_fDuration;
    if (GetBrain())
        GetBrain()->AddDebugText(pxOutput->m_xText.GetString(), pxOutput->m_fDuration, pxOutput->m_fMaxDistance,
                                 0xFFFFFFFFu, 0);
    // The size of the duration is tested, not its sign: 0.05 finishes at once, 3 runs for three
    // seconds, and -1 stays unfinished because its size is above 0.1.
    SetFinished(std::fabs(m_fTimeLeft) < fOUTPUT_MIN_DURATION);
    return true;
}

void Vesk_Behaviour_BTA_Dbg_OutputToActor::PerFrameUpdate(f32 fSeconds)
{
    Vesk_Behaviour_BTA_Base::PerFrameUpdate(fSeconds);
    // A negative duration never counts down: the node runs until it is stopped.
    if (m_fTimeLeft <= 0.0f)
        return;
    // With 0.25 left and steps of 0.1, the third update takes the time below zero and finishes the
    // node.
    m_fTimeLeft -= fSeconds;
    SetFinished(m_fTimeLeft <= 0.0f);
}

// Adds the text again for the time that is left, not the full duration: a node of 3 seconds with
// 1.2 to go shows it for 1.2. Nothing is added once the time has run out or when the duration was
// negative.
void Vesk_Behaviour_BTA_Dbg_OutputToActor::OnRefresh()
{
    Vesk_Behaviour_BTA_Base::OnRefresh();
    const Vesk_BehaviourParams* pxParams = GetParams();
    if (m_fTimeLeft <= 0.0f || !GetBrain() || !pxParams || !pxParams->IsBaseOrDerivativeOf(VESK_BT_TYPE_BTA_DBG_OUTPUT_TO_ACTOR))
        return;
    const Vesk_BehaviourParams_BTA_Dbg_OutputToActor* pxOutput =
        static_cast<const Vesk_BehaviourParams_BTA_Dbg_OutputToActor*>(pxParams);
    GetBrain()->AddDebugText(pxOutput->m_xText.GetString(), m_fTimeLeft, pxOutput->m_fMaxDistance, 0xFFFFFFFFu, 0);
}

bool Vesk_Behaviour_BTA_Dbg_OutputToActor::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    if (!Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_Behaviour_BTA_Dbg_OutputToActor", uVersion) ||
        !Vesk_Behaviour_BTA_Base::ReadFromChunkStream(xStream))
        return false;
    // Version 0 saves have no time left in them; the member then keeps its present value.
    if (uVersion >= 1)
        xStream >> m_fTimeLeft;
    return true;
}

void Vesk_Behaviour_BTA_Dbg_OutputToActor::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BTA_Base::WriteToChunkStream(xStream);
    xStream << m_fTimeLeft;
}

// ---------------------------------------------------------------------------
// Dbg - Output To Log

bool Vesk_Behaviour_BTA_Dbg_OutputToLog::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTA_DBG_OUTPUT_TO_LOG || Vesk_Behaviour_BTA_Base::IsBaseOrDerivativeOf(uType);
}

int Vesk_Behaviour_BTA_Dbg_OutputToLog::GetStartOutcome() { return VESK_EVAL_PASS; }

// Copies the text into the behaviour, so that it can be saved with it. Null parameters leave the
// present text in place.
void Vesk_Behaviour_BTA_Dbg_OutputToLog::HandleParams(const Vesk_BehaviourParams* pxParams)
{
    Vesk_Behaviour_BTA_Base::HandleParams(pxParams);
    if (!pxParams)
        return;
    KELTO_ASSERTF(pxParams->IsBaseOrDerivativeOf( VESK_BP_TYPE_BTA_DBG_OUTPUT_TO_LOG ),
                  "Vesk_Behaviour_BTA_Dbg_OutputToLog::HandleParams - bad params type");
    // Tested again apart from the assert, so the cast below does not depend on the assert stopping
    // the program.
    if (pxParams->IsBaseOrDerivativeOf(VESK_BP_TYPE_BTA_DBG_OUTPUT_TO_LOG))
        m_xText = static_cast<const Vesk_BehaviourParams_BTA_Dbg_OutputToLog*>(pxParams)->m_xText;
}

bool Vesk_Behaviour_BTA_Dbg_OutputToLog::Activate()
{
    if (!Vesk_Behaviour_BTA_Base::Activate())
        return false;
    // Nothing is left for later frames, so the node is done within its start.
    SetFinished(true);
    return true;
}

bool Vesk_Behaviour_BTA_Dbg_OutputToLog::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    if (!Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_Behaviour_BTA_Dbg_OutputToLog", uVersion) ||
        !Vesk_Behaviour_BTA_Base::ReadFromChunkStream(xStream))
        return false;
    // The text is part of the save, so a loaded node has it without HandleParams being called
    // first.
    xStream.ReadStringObject(&m_xText);
    return true;
}

void Vesk_Behaviour_BTA_Dbg_OutputToLog::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BTA_Base::WriteToChunkStream(xStream);
    xStream.WriteStringObject(m_xText);
}
