/*
 * Keeps a running total of seconds in a blackboard variable, with that variable as the working
 * copy. Activate takes the variable's key from the params and proves it usable before the child is
 * started; each Update then reads the total back, adds its seconds and stores it, so a value
 * written by other code in between is carried on from. m_fElapsed merely mirrors the last sum for
 * the debug text and the getter.
 */
#include "project/vesk/behaviour/behaviourtypes/bt/decorators/vesk_behaviour_btd_stopwatch.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_printf.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/decorators/vesk_behaviourparams_btd_stopwatch.h"

VESK_BT_REGISTER_NODE(VESK_BT_TYPE_BTD_STOPWATCH, Vesk_Behaviour_BTD_Stopwatch, Vesk_BehaviourParams_BTD_Stopwatch)

bool Vesk_Behaviour_BTD_Stopwatch::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTD_STOPWATCH || Vesk_Behaviour_BTD_Base::IsBaseOrDerivativeOf(uType);
}

bool Vesk_Behaviour_BTD_Stopwatch::Activate()
{
    Vesk_Behaviour_BTD_Base::Activate();
    const Vesk_BehaviourParams* pxParams = GetParams();
    if (!pxParams->IsBaseOrDerivativeOf(VESK_BT_TYPE_BTD_STOPWATCH))
        return false;
    const Vesk_BehaviourParams_BTD_Stopwatch* pxStopwatch = static_cast<const Vesk_BehaviourParams_BTD_Stopwatch*>(pxParams);
    m_xVariable = pxStopwatch->m_xVariable;
    if (!m_xVariable.IsSet())
        return false;
    // Refused before the child starts: a variable the watch cannot count in.
    if (pxStopwatch->m_bResetOnStart)
    {
        if (!SetVariable(m_xVariable, Kelto_Any_Type(0.0f)))
            return false;
    }
    else
    {
        // Without a reset the count goes on from what the variable holds, so it must already exist
        // and read as a float: a stored 4.0 becomes 4.5 after an update of 0.5 seconds.
        Kelto_Any_Type xValue;
        f32 fValue = 0.0f;
        if (!GetVariable(m_xVariable, xValue) || !xValue.GetValue(fValue))
            return false;
    }
    return MirroredStart();
}

void Vesk_Behaviour_BTD_Stopwatch::Update(f32 fSeconds)
{
    Vesk_Behaviour_BTD_Base::Update(fSeconds);
    Kelto_Any_Type xValue;
    f32 fValue = 0.0f;
    // A variable lost or retyped during the run ends the node as failed, and the child's state is
    // not mirrored in that update.
    if (!GetVariable(m_xVariable, xValue) || !xValue.GetValue(fValue))
    {
        SetFinished(true);
        SetFailed(true);
        return;
    }
    fValue += fSeconds;
    m_fElapsed = fValue;
    if (!SetVariable(m_xVariable, Kelto_Any_Type(fValue)))
    {
        SetFinished(true);
        SetFailed(true);
        return;
    }
    // Comes last, so the seconds of the update in which the child ends are already in the total.
    MirroredUpdate();
}

bool Vesk_Behaviour_BTD_Stopwatch::OnStop()
{
    const Vesk_BehaviourParams* pxParams = GetParams();
    // A refused reset is of no consequence here: the watch stops either way.
    if (pxParams->IsBaseOrDerivativeOf(VESK_BT_TYPE_BTD_STOPWATCH) &&
        static_cast<const Vesk_BehaviourParams_BTD_Stopwatch*>(pxParams)->m_bResetOnStop)
        SetVariable(m_xVariable, Kelto_Any_Type(0.0f));
    return Vesk_Behaviour_BTD_Base::OnStop();
}

bool Vesk_Behaviour_BTD_Stopwatch::GetDebugText(Kelto_String& rsText)
{
    char acText[128];
    Kelto_PrintfToBfr(acText, "D: %s: %0.2f", sizeof(acText), true, GetName(), m_fElapsed);
    rsText = acText;
    return true;
}

bool Vesk_Behaviour_BTD_Stopwatch::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    if (!Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_Behaviour_BTD_Stopwatch", uVersion) ||
        !Vesk_Behaviour_BTD_Base::ReadFromChunkStream(xStream))
        return false;
    xStream >> m_xVariable.m_uBlackboardHashID;
    xStream >> m_xVariable.m_uVariableHashID;
    // Version 0 has one more float after the hashes; it is read and discarded to leave the stream
    // at the end of this block.
    if (uVersion == 0)
    {
        f32 fDropped = 0.0f;
        xStream >> fDropped;
    }
    return true;
}

void Vesk_Behaviour_BTD_Stopwatch::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BTD_Base::WriteToChunkStream(xStream);
    xStream << m_xVariable.m_uBlackboardHashID;
    xStream << m_xVariable.m_uVariableHashID;
}
