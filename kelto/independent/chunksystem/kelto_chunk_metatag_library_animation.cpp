/*
 * Registers a reader for "META" chunks that refills the global tag library from the stream.
 */
#include "kelto/independent/chunksystem/kelto_chunk_metatag_library_animation.h"

#include "kelto/independent/chunksystem/kelto_chunk_loader.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/metaelements/kelto_metatag.h"
#include "kelto/independent/debugging/kelto_assert.h"

bool Kelto_Chunk_MetaTag_Library_Animation::Process(const u32* puHeader, Kelto_Chunk_Stream& xStream)
{
    // Only the low half of the version word is the version.
    const u32 uVersion = puHeader[2] & 0xFFFF;
    // A version word of 0x00050001 passes as 1. Refusal comes before the library is touched, so
    // its current tags survive.
    if (uVersion != 1)
    {
        KELTO_ASSERTF(false, "Kelto_Chunk_MetaTag_Library_Animation::Process - unhandled chunk version (%d)",
                      static_cast<int>(uVersion));
        return false;
    }
    Kelto_MetaTag_Library& xLibrary = Kelto_MetaTag_Library::GetGlobal();
    // Emptied before the read, so a failed read does not bring the previous tags back.
    xLibrary.Clear();
    return xLibrary.ReadFromChunkStream(xStream);
}

namespace
{
bool ReadChunk(u32* puHeader, Kelto_Chunk_Stream& xStream)
{
    return Kelto_Chunk_MetaTag_Library_Animation::Process(puHeader, xStream);
}
// Registration happens as this static object is constructed, without an explicit call.
const Kelto_Chunk_ReaderRegistrar g_xRegistrar(KELTO_CHUNK_ID('M', 'E', 'T', 'A'), &ReadChunk);
} // namespace
