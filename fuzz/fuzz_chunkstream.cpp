// Walks arbitrary bytes as a chunk sequence the way chunk readers do: headers of several
// declared sizes, typed fields, strings, versioned fields and child sequences inside chunks.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_chunkbuffer_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_versionedreader.h"
#include "kelto/independent/debugging/kelto_assert.h"

namespace
{

// Reads one chunk sequence and calls itself for the data of parent chunks. The type word drives
// everything: bits 0 to 2 pick how the data is read, bit 3 how the chunk is ended, and the higher
// bytes give sizes.
void WalkSequence(const u8* pucData, u32 uSize, int iDepth)
{
    Kelto_Chunk_Memory_Stream xStream(uSize, (const void*)pucData);
    alignas(4) u32 auHeader[16];
    int iChunks = 0;
    // The cap of 64 chunks per sequence, together with the depth limit, bounds the work one input
    // can cause.
    while (iChunks++ < 64 && xStream.GetNewChunkID(auHeader))
    {
        const u32 uType = auHeader[0];
        // Gives 16 to 64 bytes in steps of 4, so the largest header just fills auHeader. Type
        // 0x0E00 gives 14 % 13 = 1, hence 20 bytes.
        const u32 uHeaderSize = 16 + 4 * ((uType >> 8) % 13);
        if (!xStream.GetNewChunkHeader(auHeader, uHeaderSize))
            break;
        const s32 iSize = (s32)auHeader[1];
        switch (uType & 7)
        {
        case 0:
        {
            // A parent: its data is a child sequence, read through a stream of its own.
            const s64 iData = (s64)iSize - uHeaderSize;
            // The signed 64-bit difference keeps a declared size below the header size negative:
            // 16 - 20 is -4, not a huge length. The check against the remaining bytes must precede
            // the allocation, which the input would otherwise size.
            if (iDepth < 4 && iData > 0 && iData <= (s64)(uSize - xStream.GetPosition()))
            {
                std::vector<u8> aucChild((size_t)iData);
                if (xStream.Read((u32)iData, aucChild.data()) == (u32)iData)
                {
                    WalkSequence(aucChild.data(), (u32)iData, iDepth + 1);
                    // Checked chunk data may be re-read without bounds through a cursor.
                    const u8* pucCursor = aucChild.data();
                    Kelto_Chunk_ChunkBuffer_Stream xCursor(&pucCursor);
                    u8 aucScratch[16];
                    // The cursor is given no length, so the caller limits the read to the smaller
                    // of the child's data and the scratch buffer.
                    xCursor.Read((u32)iData < sizeof(aucScratch) ? (u32)iData : sizeof(aucScratch), aucScratch);
                }
            }
            break;
        }
        case 1:
        {
            char acText[64];
            // The length is 0 to 63, so it stays below the buffer size and includes zero.
            xStream.ReadString(acText, (uType >> 16) % 64);
            xStream.SkipStringObject();
            break;
        }
        case 2:
        {
            Kelto_Chunk_VersionedReader<> xReader(xStream);
            if (xReader.ReadVersion(8, 0xFFFFFFFF))
            {
                u32 u = 0;
                float f = 0;
                bool b = false;
                xReader.ReadU32IfVersion(1, u);
                xReader.ReadFloatIfVersionOrDefault(3, f, 1.0f);
                xReader.ReadBoolIfVersionInRange(2, 5, b);
                // The skip length comes from the field read above, masked to at most 255.
                xReader.SkipIfVersion(4, u & 0xFF);
                xReader.SkipStringIfVersion(6);
            }
            break;
        }
        case 3:
        {
            u32 uCount = 0;
            xStream >> uCount;
            u32 auValues[8];
            // The count is 0 to 8, the capacity of auValues.
            xStream >> Kelto_Chunk_ArrayRef((s32)(uCount % 9), auValues);
            break;
        }
        case 4:
            xStream.PeekInt();
            xStream.SkipBytes(auHeader[2] & 0xFFFF);
            xStream.SkipToAlignment();
            break;
        default:
        {
            s64 i64;
            u16 u16v;
            bool b;
            xStream >> i64 >> u16v >> b;
            break;
        }
        }
        // Type 0x0A runs case 2 and passes true here, while 0x02 runs the same case and passes
        // false.
        if (!xStream.EndChunkRead((uType & 8) != 0))
            break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    // The limit of 1 MiB also keeps the cast to u32 below from losing bits.
    if (uSize > (1u << 20))
        return 0;
    Kelto_Assert_IgnoreAll(true);
    WalkSequence(pucData, (u32)uSize, 0);
    return 0;
}
