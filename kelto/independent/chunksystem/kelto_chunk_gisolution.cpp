/*
 * Loads the global-illumination samples into one buffer that lives in this file and is handed out
 * through static getters. Process() checks version, generation and size before it touches the
 * samples already held, then frees those and reads the new ones. The buffer and its count are set
 * and cleared together. A pointer from GetSamples() is valid only until FreeSamples() or the next
 * load that gets past the checks.
 */
#include "kelto/independent/chunksystem/kelto_chunk_gisolution.h"

#include <cstring>
#include <memory>
#include <new>

#include "kelto/independent/chunksystem/kelto_chunk_body_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_loader.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_logfile.h"

namespace
{
// Freed before a second load and at exit.
std::unique_ptr<u8[]> s_pucSamples;
u32 s_uNumberOfSamples = 0;

bool ReadGISolutionChunk(u32* puHeader, s32 iFileHandle)
{
    Kelto_Chunk_GI_Solution xRecord;
    std::memcpy(&xRecord, puHeader, sizeof(xRecord));
    return xRecord.Process(iFileHandle);
}
const Kelto_Chunk_ReaderRegistrar g_xGISolution(KELTO_CHUNK_ID('G', 'I', 'S', 'N'), &ReadGISolutionChunk);
} // namespace

const u8* Kelto_Chunk_GI_Solution::GetSamples()
{
    return s_pucSamples.get();
}

u32 Kelto_Chunk_GI_Solution::GetNumberOfSamples()
{
    return s_uNumberOfSamples;
}

void Kelto_Chunk_GI_Solution::FreeSamples()
{
    s_pucSamples.reset();
    s_uNumberOfSamples = 0;
}

bool Kelto_Chunk_GI_Solution::Process(s32 iFileHandle) const
{
    const u32 v = m_xHeader.m_uVersion;
    if (v > VERSION)
    {
        KELTO_ASSERT(false, "Chunk version is too new. You need a new executable.");
        return false;
    }
    if (v < 2)
        Kelto_DebugPrintf("INFO: Loading chunk v%i (current version is v%i.)\n", (int)v, (int)VERSION);
    if (!(m_xHeader.m_uFlags & FLAG_CURRENT_GENERATION))
    {
        KELTO_ASSERT(false, "Mixing current-gen and next-gen GI solution chunks. Recalc and resave.");
        return false;
    }
    const u32 uCount = m_uNumberOfSamples;
    if (uCount == 0)
        return false;
    Kelto_Chunk_Body_Stream xBody(iFileHandle, &m_xHeader.m_uType, RECORD_SIZE);
    const u64 uBytes = (u64)uCount * SAMPLE_BYTES;
    // Version 3 has 4 extra bytes ahead of the samples: 100 samples need 6000 bytes, or 6004 in
    // version 3.
    if ((v == 3 ? 4u : 0u) + uBytes > xBody.GetBytesLeft())
    {
        KELTO_ASSERTF(false, "GI solution chunk: %u samples do not fit the %u bytes left", uCount, xBody.GetBytesLeft());
        return false;
    }
    if (v == 3)
        xBody.SkipBytes(4);
    // The old samples go before the new buffer is allocated, so the two never take up memory
    // together. If the allocation or the read then fails, no samples are left.
    if (s_pucSamples)
    {
        KELTO_ASSERT(false, "Samples already loaded?");
        FreeSamples();
    }
    std::unique_ptr<u8[]> pucSamples(new (std::nothrow) u8[uBytes]);
    if (!pucSamples)
        return false;
    // Read into the local buffer first, so a short read never shows up in GetSamples(). The casts
    // lose nothing, since uBytes was checked against the bytes left.
    if (xBody.Read((u32)uBytes, pucSamples.get()) != (u32)uBytes)
        return false;
    s_pucSamples = std::move(pucSamples);
    s_uNumberOfSamples = uCount;
    return true;
}
