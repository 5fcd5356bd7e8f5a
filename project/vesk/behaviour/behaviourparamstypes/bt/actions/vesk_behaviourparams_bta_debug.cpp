/*
 * Loads and saves the params of the three debug actions. Each block nests in the same way: the
 * class's own version word, then the action base block with its own version, then the class's
 * fields. Reading stops with false as soon as the version or the base block fails, leaving the
 * fields as they were.
 */
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_debug.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"

// Matches its own type first, then the action category and whatever the general tree class
// accepts, through the base call.
bool Vesk_BehaviourParams_BTA_Dbg_Breakpoint::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTA_DBG_BREAKPOINT || Vesk_BehaviourParams_BTA_Base::IsBaseOrDerivativeOf(uType);
}

bool Vesk_BehaviourParams_BTA_Dbg_Breakpoint::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    // The breakpoint has no fields, so the base block is also the end of its own.
    return Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_BehaviourParams_BTA_Dbg_Breakpoint", uVersion) &&
           Vesk_BehaviourParams_BTA_Base::ReadFromChunkStream(xStream);
}

void Vesk_BehaviourParams_BTA_Dbg_Breakpoint::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_BehaviourParams_BTA_Base::WriteToChunkStream(xStream);
}

bool Vesk_BehaviourParams_BTA_Dbg_OutputToActor::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTA_DBG_OUTPUT_TO_ACTOR || Vesk_BehaviourParams_BTA_Base::IsBaseOrDerivativeOf(uType);
}

bool Vesk_BehaviourParams_BTA_Dbg_OutputToActor::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    if (!Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_BehaviourParams_BTA_Dbg_OutputToActor", uVersion) ||
        !Vesk_BehaviourParams_BTA_Base::ReadFromChunkStream(xStream))
        return false;
    // Version 0 holds only the text, version 1 the distance and the text, version 2 the duration,
    // the distance and the text. A value that an older block lacks keeps its present setting, on a
    // new object 0 for the duration and 100 for the distance.
    if (uVersion >= 2)
        xStream >> m_fDuration;
    if (uVersion >= 1)
        xStream >> m_fMaxDistance;
    xStream.ReadStringObject(&m_xText);
    return true;
}

void Vesk_BehaviourParams_BTA_Dbg_OutputToActor::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_BehaviourParams_BTA_Base::WriteToChunkStream(xStream);
    // Must keep the order in which ReadFromChunkStream takes them: duration, distance, text.
    xStream << m_fDuration;
    xStream << m_fMaxDistance;
    xStream.WriteStringObject(m_xText);
}

bool Vesk_BehaviourParams_BTA_Dbg_OutputToLog::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTA_DBG_OUTPUT_TO_LOG || Vesk_BehaviourParams_BTA_Base::IsBaseOrDerivativeOf(uType);
}

bool Vesk_BehaviourParams_BTA_Dbg_OutputToLog::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    if (!Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_BehaviourParams_BTA_Dbg_OutputToLog", uVersion) ||
        !Vesk_BehaviourParams_BTA_Base::ReadFromChunkStream(xStream))
        return false;
    // There is one layout so far, so the version is not tested before the text.
    xStream.ReadStringObject(&m_xText);
    return true;
}

void Vesk_BehaviourParams_BTA_Dbg_OutputToLog::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_BehaviourParams_BTA_Base::WriteToChunkStream(xStream);
    xStream.WriteStringObject(m_xText);
}
