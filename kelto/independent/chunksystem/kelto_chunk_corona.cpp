/*
 * Reads the static coronas of a level into the store behind the installed target. Process checks
 * that the claimed number of records can fit the chunk, asks the target for that many consecutive
 * records, and fills them one by one through ReadRecord. Each filled record gets its texture index
 * converted and is then applied. Without a target, or for a record that cannot be had, a scratch
 * corona takes the data so that the stream still advances.
 */
#include "kelto/independent/chunksystem/kelto_chunk_corona.h"

#include <cstring>

#include "kelto/independent/chunksystem/kelto_chunk_body_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_loader.h"
#include "kelto/independent/debugging/kelto_assert.h"

namespace
{
Kelto_Chunk_CoronaTarget* s_pxCoronaTarget = nullptr;

bool ReadCoronaChunk(u32* puHeader, s32 iFileHandle)
{
    Kelto_Chunk_Corona xRecord;
    std::memcpy(&xRecord, puHeader, sizeof(xRecord));
    return xRecord.Process(iFileHandle);
}
const Kelto_Chunk_ReaderRegistrar g_xCorona(KELTO_CHUNK_ID('C', 'R', 'N', 'A'), &ReadCoronaChunk);

// The dropped string is held in a buffer of this size.
const u32 DROPPED_STRING_BUFFER = 512;

// Later versions add fields around the common ones, so the steps have to stay in file order.
void ReadRecord(Kelto_Chunk_Body_Stream& rxBody, u32 v, Kelto_StaticCorona& rx)
{
    if (v >= 1)
        rxBody.SkipBytes(12);
    rxBody >> rx.m_afColour[0] >> rx.m_afColour[1] >> rx.m_afColour[2] >> rx.m_fSize >> rx.m_iTexture >>
        rx.m_xPosition >> rx.m_xDirection >> rx.m_uFlags;
    if (v >= 2)
    {
        char acDropped[DROPPED_STRING_BUFFER];
        rxBody.ReadString(acDropped, sizeof(acDropped));
    }
    if (v >= 3)
        rxBody.SkipBytes(4);
    if (v >= 4)
        rxBody >> rx.m_fValue;
    else
        rx.m_fValue = 0.0f;
}
} // namespace

void Kelto_Chunk_CoronaTarget::Install(Kelto_Chunk_CoronaTarget* pxTarget)
{
    s_pxCoronaTarget = pxTarget;
}

Kelto_Chunk_CoronaTarget* Kelto_Chunk_CoronaTarget::GetInstance()
{
    return s_pxCoronaTarget;
}

u32 Kelto_Chunk_Corona::GetMinimumRecordBytes(u32 uVersion)
{
    // Version 0 has 12 bytes of colour, 4 of size, 4 of texture, 12 of position, 12 of direction
    // and 4 of flags, 48 in all. The later versions add 12, then 4 for an empty string, 4 and 4.
    static const u32 s_auBytes[KELTO_CHUNK_CORONA_VERSION + 1] = {48, 60, 64, 68, 72};
    return s_auBytes[uVersion > KELTO_CHUNK_CORONA_VERSION ? KELTO_CHUNK_CORONA_VERSION : uVersion];
}

bool Kelto_Chunk_Corona::Process(s32 iFileHandle) const
{
    u32 uVersion = m_xHeader.m_uVersion;
    KELTO_ASSERT(uVersion <= KELTO_CHUNK_CORONA_VERSION, "Unknown chunk version");
    if (uVersion > KELTO_CHUNK_CORONA_VERSION)
        uVersion = KELTO_CHUNK_CORONA_VERSION;
    const u32 uCount = m_uNumberOfCoronas;
    if (uCount == 0)
        return false;
    Kelto_Chunk_Body_Stream xBody(iFileHandle, &m_xHeader.m_uType, RECORD_SIZE);
    // The store is sized by the count before a record is read.
    const u64 uNeeded = (uVersion >= 1 ? 4u : 0u) + (u64)uCount * GetMinimumRecordBytes(uVersion);
    // Ten version-4 coronas need 4 + 10 * 72 = 724 bytes. The product is 64-bit because 0x10000000
    // * 48 would wrap to 0 in 32 bits and pass.
    if (uNeeded > xBody.GetBytesLeft())
    {
        KELTO_ASSERTF(false, "Corona chunk: %u coronas do not fit the %u bytes left", uCount, xBody.GetBytesLeft());
        return false;
    }
    // Kelto_StaticCorona_System::AddCoronas(), GetCorona() and Kelto_StaticCorona::Apply()
    // through the installed target; without one each record is read and dropped.
    Kelto_Chunk_CoronaTarget* pxTarget = s_pxCoronaTarget;
    const s32 iFirst = pxTarget ? pxTarget->AllocateCoronas(uCount) : -1;
    if (uVersion >= 1)
        xBody.SkipBytes(4);
    for (u32 u = 0; u < uCount; ++u)
    {
        Kelto_StaticCorona xScratch;
        Kelto_StaticCorona* pxCorona = &xScratch;
        if (pxTarget)
        {
            pxCorona = iFirst >= 0 ? pxTarget->GetCorona(iFirst + (s32)u) : nullptr;
            KELTO_ASSERT(pxCorona, "pxCorona");
            if (!pxCorona)
                pxCorona = &xScratch;
        }
        ReadRecord(xBody, uVersion, *pxCorona);
        // Strings can make records longer than the minimum, so the data can still run out here.
        // Coronas applied earlier stay; this one is not applied.
        if (xBody.HasOverrun())
            return false;
        if (pxCorona == &xScratch)
            continue;
        // An index of -1 is kept as it is. Conversion has to come before ApplyCorona, which works
        // from the record.
        if (pxCorona->m_iTexture != -1)
            pxCorona->m_iTexture = pxTarget->ConvertOriginalIndex(pxCorona->m_iTexture);
        pxTarget->ApplyCorona(*pxCorona);
    }
    return true;
}
