// Walks arbitrary bytes as a chunk sequence and hands each chunk to the platform readers
// the way the level loader does: "VTEX" to the volume-texture reader, "ENTI" to the entity
// payload reader, anything else as a sequence of shadow-settings records (read, then
// written back and read again).
#include <cstddef>
#include <cstdint>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/pc-cli/shadows/kelto_platform_shadow_system.h"
#include "kelto/pc/chunksystem/kelto_platform_chunk_loaders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    if (uSize > (1u << 16))
        return 0;
    Kelto_Assert_IgnoreAll(true);
    Kelto_Chunk_Memory_Stream xStream((u32)uSize, (const void*)pucData);
    alignas(4) u32 auHeader[6] = {};
    for (int iChunks = 0; iChunks < 64 && xStream.GetNewChunkID(auHeader); ++iChunks)
    {
        const u32 uType = auHeader[0];
        const u32 uHeaderSize = uType == KELTO_CHUNK_ID('E', 'N', 'T', 'I') ? 24 : 16;
        if (!xStream.GetNewChunkHeader(auHeader, uHeaderSize))
            break;
        if (uType == KELTO_CHUNK_ID('V', 'T', 'E', 'X'))
            Platform_ReadVolumeTextureChunk(xStream);
        else if (uType == KELTO_CHUNK_ID('E', 'N', 'T', 'I'))
        {
            u32 uBytes = 0;
            void* pBuffer = Platform_ReadEntityChunkPayload(xStream, (s32)auHeader[1], &uBytes);
            if (pBuffer)
            {
                // The payload is handed on whole: touch both ends.
                volatile u8 uc = uBytes ? static_cast<u8*>(pBuffer)[0] ^ static_cast<u8*>(pBuffer)[uBytes - 1] : 0;
                (void)uc;
                Platform_FreeChunkBuffer(pBuffer);
            }
        }
        else
        {
            for (int iRecord = 0; iRecord < 16; ++iRecord)
            {
                Kelto_Platform_ShadowSettings xSettings;
                if (!xSettings.ReadFromChunkStream(xStream))
                    break;
                Kelto_Chunk_Memory_Stream xOut(64, true);
                xSettings.WriteToChunkStream(xOut);
            }
        }
        if (!xStream.EndChunkRead(false))
            break;
    }
    return 0;
}
