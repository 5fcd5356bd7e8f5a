/*
 * Saves and loads the parameters of three debugging decorators that keep one entry per moment in
 * fixed arrays of four. The newest layouts hold a version, the base block, a count and then that
 * many entries, so a reader can take a count other than four: surplus entries are read and
 * dropped, and slots the stream does not reach keep their values. A shared function checks the
 * count against the bytes left before any loop starts. Version 0 of the breakpoint and log blocks
 * has no count and takes its own path.
 */
#include "project/vesk/behaviour/behaviourparamstypes/bt/decorators/vesk_behaviourparams_btd_debug.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/debugging/kelto_assert.h"

namespace
{
// The shortest stored string: its length word.
const u32 uMIN_STRING_BYTES = 4;
} // namespace

bool Vesk_BTD_ReadMomentCount(Kelto_Chunk_Stream& xStream, u32 uMinEntryBytes, const char* szClass, u32& ruCount)
{
    ruCount = 0;
    xStream >> ruCount;
    // The product is taken in 64 bits so that a huge count cannot wrap and pass: with 4-byte
    // entries, 0x40000001 would come to 4 in 32 bits. The test is a lower bound, since a text can
    // be longer than its length word.
    if (static_cast<u64>(ruCount) * uMinEntryBytes > xStream.GetBytesLeft())
    {
        KELTO_ASSERTF(false, "%s::ReadFromChunkStream - %u entries do not fit in the %u bytes left", szClass, ruCount,
                      xStream.GetBytesLeft());
        return false;
    }
    return true;
}

bool Vesk_BTD_ReadMomentTexts(Kelto_Chunk_Stream& xStream, const char* szClass, Kelto_String* pxTexts)
{
    u32 uCount = 0;
    if (!Vesk_BTD_ReadMomentCount(xStream, uMIN_STRING_BYTES, szClass, uCount))
        return false;
    for (u32 u = 0; u < uCount; ++u)
    {
        // The array has room for the first four texts only, but later ones must still be passed
        // over to reach the end of the block: a count of 6 stores texts 0 to 3 and skips 4 and 5.
        if (u < VESK_BTD_DBG_MOMENTS)
            xStream.ReadStringObject(&pxTexts[u]);
        else
            xStream.SkipStringObject();
    }
    return true;
}

void Vesk_BTD_WriteMomentTexts(Kelto_Chunk_Stream& xStream, const Kelto_String* pxTexts)
{
    xStream << VESK_BTD_DBG_MOMENTS;
    for (u32 u = 0; u < VESK_BTD_DBG_MOMENTS; ++u)
        xStream.WriteStringObject(pxTexts[u]);
}

// ---------------------------------------------------------------------------

bool Vesk_BehaviourParams_BTD_Dbg_Breakpoint::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTD_DBG_BREAKPOINT || Vesk_BehaviourParams_BTD_Base::IsBaseOrDerivativeOf(uType);
}

bool Vesk_BehaviourParams_BTD_Dbg_Breakpoint::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    if (!Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_BehaviourParams_BTD_Dbg_Breakpoint", uVersion) ||
        !Vesk_BehaviourParams_BTD_Base::ReadFromChunkStream(xStream))
        return false;
    // Version 0 stored one 32-bit value that is not kept; it is read only to move past it, and the
    // flags stay as they are.
    if (uVersion == 0)
    {
        u32 uDropped = 0;
        xStream >> uDropped;
        return true;
    }
    u32 uCount = 0;
    if (!Vesk_BTD_ReadMomentCount(xStream, 1, "Vesk_BehaviourParams_BTD_Dbg_Breakpoint", uCount))
        return false;
    for (u32 u = 0; u < uCount; ++u)
    {
        bool bBreak = false;
        xStream >> bBreak;
        // A flag past the fourth has been taken off the stream but has no slot.
        if (u < VESK_BTD_DBG_MOMENTS)
            m_abBreakOn[u] = bBreak;
    }
    return true;
}

void Vesk_BehaviourParams_BTD_Dbg_Breakpoint::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_BehaviourParams_BTD_Base::WriteToChunkStream(xStream);
    xStream << VESK_BTD_DBG_MOMENTS;
    for (bool bBreak : m_abBreakOn)
        xStream << bBreak;
}

// ---------------------------------------------------------------------------

bool Vesk_BehaviourParams_BTD_Dbg_OutputToActor::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTD_DBG_OUTPUT_TO_ACTOR || Vesk_BehaviourParams_BTD_Base::IsBaseOrDerivativeOf(uType);
}

bool Vesk_BehaviourParams_BTD_Dbg_OutputToActor::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    if (!Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_BehaviourParams_BTD_Dbg_OutputToActor", uVersion) ||
        !Vesk_BehaviourParams_BTD_Base::ReadFromChunkStream(xStream))
        return false;
    u32 uCount = 0;
    // An entry takes at least 12 bytes, 4 for the text's length word and 4 for each float. With 40
    // bytes left a count of 3 passes (36) and a count of 4 is refused (48).
    if (!Vesk_BTD_ReadMomentCount(xStream, uMIN_STRING_BYTES + 8, "Vesk_BehaviourParams_BTD_Dbg_OutputToActor", uCount))
        return false;
    for (u32 u = 0; u < uCount; ++u)
    {
        Kelto_String xText;
        f32 fTime = 0.0f, fRange = 0.0f;
        xStream.ReadStringObject(&xText);
        xStream >> fTime;
        xStream >> fRange;
        // The whole entry has been read by now, so dropping a surplus one does not shift the next.
        if (u >= VESK_BTD_DBG_MOMENTS)
            continue;
        m_axText[u] = xText;
        m_afDisplayTime[u] = fTime;
        m_afRange[u] = fRange;
    }
    return true;
}

void Vesk_BehaviourParams_BTD_Dbg_OutputToActor::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_BehaviourParams_BTD_Base::WriteToChunkStream(xStream);
    xStream << VESK_BTD_DBG_MOMENTS;
    for (u32 u = 0; u < VESK_BTD_DBG_MOMENTS; ++u)
    {
        xStream.WriteStringObject(m_axText[u]);
        xStream << m_afDisplayTime[u];
        xStream << m_afRange[u];
    }
}

// ---------------------------------------------------------------------------

bool Vesk_BehaviourParams_BTD_Dbg_OutputToLog::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTD_DBG_OUTPUT_TO_LOG || Vesk_BehaviourParams_BTD_Base::IsBaseOrDerivativeOf(uType);
}

bool Vesk_BehaviourParams_BTD_Dbg_OutputToLog::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    if (!Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_BehaviourParams_BTD_Dbg_OutputToLog", uVersion) ||
        !Vesk_BehaviourParams_BTD_Base::ReadFromChunkStream(xStream))
        return false;
    if (uVersion == 0)
    {
        // Version 0 held a single text, which becomes the entry of the first moment; the other
        // three keep what they had.
        xStream.ReadStringObject(&m_axText[0]);
        return true;
    }
    return Vesk_BTD_ReadMomentTexts(xStream, "Vesk_BehaviourParams_BTD_Dbg_OutputToLog", m_axText);
}

void Vesk_BehaviourParams_BTD_Dbg_OutputToLog::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_BehaviourParams_BTD_Base::WriteToChunkStream(xStream);
    Vesk_BTD_WriteMomentTexts(xStream, m_axText);
}
