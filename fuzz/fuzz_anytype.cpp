// Reads arbitrary bytes as a run of stored variant values, in the versioned record
// layout or in the oldest one (chosen by the first byte), and uses every value read:
// its text, a copy, and a write-read-write round trip that must give the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_anytype.h"
#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/debugging/kelto_assert.h"

namespace
{

void CheckRoundTrip(const Kelto_Any_Type& xValue)
{
    Kelto_Chunk_Memory_Stream xFirst(16, true);
    xValue.WriteToChunkStream(xFirst);
    Kelto_Chunk_Memory_Stream xReader(xFirst.GetPosition(), (const void*)xFirst.GetBuffer());
    Kelto_Any_Type xCopy;
    xCopy.ReadFromChunkStream(xReader);
    Kelto_Chunk_Memory_Stream xSecond(16, true);
    xCopy.WriteToChunkStream(xSecond);
    if (xReader.GetPosition() != xFirst.GetPosition() || xSecond.GetPosition() != xFirst.GetPosition() ||
        std::memcmp(xFirst.GetBuffer(), xSecond.GetBuffer(), xFirst.GetPosition()) != 0)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    if (uSize < 1 || uSize > (1u << 20))
        return 0;
    Kelto_Assert_IgnoreAll(true);
    const bool bOldLayout = (pucData[0] & 1) != 0;
    Kelto_Chunk_Memory_Stream xStream((u32)(uSize - 1), (const void*)(pucData + 1));
    for (int i = 0; i < 64 && xStream.GetBytesLeft() > 0; ++i)
    {
        const u32 uBefore = xStream.GetPosition();
        Kelto_Any_Type xValue;
        if (bOldLayout)
            xValue.OldReadFromChunkStream(xStream);
        else
            xStream >> xValue;
        Kelto_String xText;
        xValue.AppendToString(xText);
        Kelto_Any_Type xCopy(xValue);
        Kelto_Any_Type xAssigned;
        xAssigned = xCopy;
        xAssigned.ResetToDefault();
        CheckRoundTrip(xValue);
        if (xStream.GetPosition() == uBefore)
            break;
    }
    return 0;
}
