// Reads arbitrary bytes as a statistics record and as a whole player profile (the
// records the profile load-and-save module reads back), then writes the profile and
// reads it again.
#include <cstddef>
#include <cstdint>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "project/talmor/game/independent/core/profile/talmor_playerprofile.h"
#include "project/talmor/game/independent/core/talmor_playerstats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    if (uSize > (1u << 16))
        return 0;
    Kelto_Assert_IgnoreAll(true);
    {
        Talmor_PlayerStats_Table xTable;
        Kelto_Chunk_Memory_Stream xStream((u32)uSize, (const void*)pucData);
        Talmor_PlayerStats::ReadFromChunkStream(xTable, xStream);
    }
    Talmor_PlayerProfile xProfile;
    {
        Kelto_Chunk_Memory_Stream xStream((u32)uSize, (const void*)pucData);
        xProfile.ReadFromChunkStream(xStream);
    }
    Kelto_Chunk_Memory_Stream xOut(256, true);
    xProfile.WriteToChunkStream(xOut);
    Talmor_PlayerProfile xAgain;
    Kelto_Chunk_Memory_Stream xIn(xOut.GetPosition(), (const void*)xOut.GetBuffer());
    xAgain.ReadFromChunkStream(xIn);
    return 0;
}
