/*
 * Reads chunk payloads from a Kelto_Chunk_Stream, checking each size the data gives against the
 * bytes left before it allocates or skips by it. Failure comes back as null or false and does not
 * rewind the stream, so after one the caller cannot take the position to be the chunk's end.
 */
#include "kelto/pc/chunksystem/kelto_platform_chunk_loaders.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/network/dlc/kelto_dlc_namedobject.h"

void* Platform_AllocChunkBuffer(u32 uBytes)
{
    return KELTO_NEW u8[uBytes];
}

// The cast restores the u8 type the array was allocated with, which delete[] needs; null is
// accepted.
void Platform_FreeChunkBuffer(void* pBuffer)
{
    delete[] static_cast<u8*>(pBuffer);
}

void* Platform_ReadEntityChunkPayload(Kelto_Chunk_Stream& rxStream, s32 iChunkSize, u32* puPayloadBytes)
{
    // Cleared first, so every refusal below leaves a count of 0.
    if (puPayloadBytes)
        *puPayloadBytes = 0;
    // A size below its own header would wrap into a huge allocation.
    if (iChunkSize < (s32)KELTO_ENTITY_CHUNK_HEADER_SIZE)
    {
        KELTO_ASSERTF(false, "ENTI chunk size %d is smaller than its %u-byte header", iChunkSize,
                      KELTO_ENTITY_CHUNK_HEADER_SIZE);
        return nullptr;
    }
    // A size of 100 gives 76; exactly 24 gives 0, which passes both checks and still requests a
    // buffer.
    const u32 uPayload = (u32)iChunkSize - KELTO_ENTITY_CHUNK_HEADER_SIZE;
    if (uPayload > rxStream.GetBytesLeft())
    {
        KELTO_ASSERTF(false, "ENTI chunk payload of %u bytes runs past the data", uPayload);
        return nullptr;
    }
    void* pBuffer = Platform_AllocChunkBuffer(uPayload);
    if (pBuffer && rxStream.Read(uPayload, pBuffer) != uPayload)
    {
        // The caller gets null and so has nothing to free.
        Platform_FreeChunkBuffer(pBuffer);
        return nullptr;
    }
    if (puPayloadBytes)
        *puPayloadBytes = uPayload;
    return pBuffer;
}

bool Platform_ReadVolumeTextureChunk(Kelto_Chunk_Stream& rxStream)
{
    s32 iCount = 0;
    if (rxStream.Read(4, &iCount) != 4)
        return false;
    for (s32 i = 0; i < iCount; ++i)
    {
        u32 auValues[4];
        if (rxStream.Read(sizeof(auValues), auValues) != sizeof(auValues))
            return false;
        // Width x height x depth x 4 overflows 32 bits for large textures: the size is
        // taken in 64 bits and must lie inside what the chunk still holds.
        u64 uTexelBytes = (u64)auValues[1] * auValues[2];
        // The first product of two 32-bit values always fits 64 bits, so only this one is checked.
        // 64 x 64 x 4 gives 4096 * 16 = 65536 bytes.
        const bool bWraps = __builtin_mul_overflow(uTexelBytes, (u64)auValues[3] * 4u, &uTexelBytes);
        if (bWraps || uTexelBytes > rxStream.GetBytesLeft())
        {
            KELTO_ASSERTF(false, "VTEX texture %d of %u x %u x %u runs past the chunk", i, auValues[1],
                          auValues[2], auValues[3]);
            return false;
        }
        if (uTexelBytes && rxStream.Skip((u32)uTexelBytes) != (u32)uTexelBytes)
            return false;
    }
    return true;
}

void Platform_ReadNamedObjectData(void* pxObject, Kelto_Chunk_Stream& rxStream)
{
    // The qualified name calls this class's own reader even if a derived class overrides it. A
    // null object consumes nothing from the stream.
    if (pxObject)
        static_cast<Kelto_DLC_NamedObject*>(pxObject)->Kelto_DLC_NamedObject::ReadFromChunkStream(rxStream);
}
