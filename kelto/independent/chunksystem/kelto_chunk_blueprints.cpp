/*
 * Connects the blueprint system to the chunk loader. The static registrar enters ReadChunk under
 * "BLUE", and that forwards to Process, which accepts version 0 alone and hands the body on.
 */
#include "kelto/independent/chunksystem/kelto_chunk_blueprints.h"

#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_loader.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/debugging/kelto_assert.h"

bool Kelto_Chunk_Blueprints::Process(const u32* puHeader, Kelto_Chunk_Stream& xStream)
{
    // Word 2 of the header is the version and word 3 the flags; an unknown version is refused
    // before any of the body is read.
    const u32 uVersion = puHeader[2];
    if (uVersion != 0)
    {
        KELTO_ASSERTF(false, "Kelto_Chunk_Blueprints::Process - unhandled chunk version (%d)", static_cast<int>(uVersion));
        return false;
    }
    Kelto_Blueprint_System::ReadFromChunkStream(xStream, (puHeader[3] & 1u) != 0);
    return true;
}

namespace
{
bool ReadChunk(u32* puHeader, Kelto_Chunk_Stream& xStream)
{
    return Kelto_Chunk_Blueprints::Process(puHeader, xStream);
}
const Kelto_Chunk_ReaderRegistrar g_xRegistrar(KELTO_CHUNK_ID('B', 'L', 'U', 'E'), &ReadChunk);
} // namespace
