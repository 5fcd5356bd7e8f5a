/*
 * Registers a reader that refuses versions above the known one and otherwise steps over the one
 * string in the body without keeping it. A refused chunk leaves that string unread, and no state
 * is held between chunks.
 */
#include "kelto/independent/chunksystem/kelto_chunk_rendersettings.h"

#include <cstring>

#include "kelto/independent/chunksystem/kelto_chunk_loader.h"
#include "kelto/independent/debugging/kelto_assert.h"

namespace
{
bool ReadRenderSettingsChunk(u32* puHeader, Kelto_Chunk_Stream& xStream)
{
    Kelto_Chunk_RenderSettings xRecord;
    std::memcpy(&xRecord, puHeader, sizeof(xRecord));
    return xRecord.Process(xStream);
}
const Kelto_Chunk_ReaderRegistrar g_xRenderSettings(KELTO_CHUNK_ID('R', 'E', 'N', 'D'), &ReadRenderSettingsChunk);
} // namespace

bool Kelto_Chunk_RenderSettings::Process(Kelto_Chunk_Stream& rxStream) const
{
    if (m_xHeader.m_uVersion > VERSION)
    {
        KELTO_ASSERTF(false, "Unknown chunk version %d for render settings", (int)m_xHeader.m_uVersion);
        return false;
    }
    rxStream.SkipStringObject();
    return true;
}
