/*
 * Reads versioned material-response records into the installed response system, or checks and
 * drops them when there is none. Process refuses unsupported versions and counts that cannot fit,
 * then asks the system for a response per hash: ReadBody fills a new one, while the body of a
 * known one is skipped by the length in GetRecordBodyBytes. Each new response also needs an index,
 * which is stored, counted up or borrowed from another response depending on the version. Borrowed
 * indices are filled in after the last record, so the steps of Process cannot be merged into one
 * pass.
 */
#include "kelto/independent/chunksystem/kelto_chunk_materialresponse.h"

#include <cstring>
#include <utility>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_body_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_loader.h"
#include "kelto/independent/debugging/kelto_assert.h"

static_assert(sizeof(Kelto_Chunk_MaterialResponse) <= uKELTO_MAX_CHUNKHEADER_SIZE,
              "sizeof(Kelto_Chunk_MaterialResponse) <= uKELTO_MAX_CHUNKHEADER_SIZE");

namespace
{
Kelto_Chunk_MaterialResponseSystem* s_pxResponseSystem = nullptr;

bool ReadMaterialResponseChunk(u32* puHeader, s32 iFileHandle)
{
    return Kelto_Chunk_MaterialResponse::FromHeader(puHeader).Process(iFileHandle);
}
const Kelto_Chunk_ReaderRegistrar g_xRegistrar(KELTO_CHUNK_ID('M', 'A', 'R', 'E'), &ReadMaterialResponseChunk);

void ReadColour(Kelto_Chunk_Stream& xBody, Kelto_RGBA& rxColour)
{
    xBody >> rxColour.r >> rxColour.g >> rxColour.b >> rxColour.a;
}

void ReadVectorPair(Kelto_Chunk_Stream& xBody, Kelto_Vector_3* pxVectors)
{
    for (int i = 0; i < 2; ++i)
        xBody >> pxVectors[i].x >> pxVectors[i].y >> pxVectors[i].z;
}

// A texture hash slot; the oldest versions pad each to 8 bytes.
void ReadTextureHash(Kelto_Chunk_Stream& xBody, u32 uVersion, Kelto_MaterialResponse& rxResponse, u32 uSlot)
{
    // Slots 0 to 6 come through here, so the padding rule must agree with the lengths in
    // GetRecordBodyBytes: dropping the pads is part of why version 10 is shorter than version 9.
    xBody >> rxResponse.m_auTextureHash[uSlot];
    if (uVersion <= 9)
        xBody.SkipBytes(4);
}

// The flags and polygon-mode block, packed ever tighter the older the version.
void ReadFlagsBlock(Kelto_Chunk_Stream& xBody, u32 uVersion, Kelto_MaterialResponse& rxResponse)
{
    // The block takes 8 bytes from version 17, 4 in versions 14 to 16, 3 in versions 12 and 13,
    // and 1 in version 11. Versions 8 to 10 store nothing: the flag is derived from m_uModeA, so
    // ReadBody must have read that word before it calls this.
    if (uVersion >= 17)
    {
        xBody >> rxResponse.m_uFlags >> rxResponse.m_uPolygonMode;
    }
    else if (uVersion >= 14)
    {
        u32 uPacked = 0;
        xBody >> uPacked;
        // Bit 2 is the flag, and the polygon mode is 2 only when bits 0 and 1 are both set: 7
        // gives flag 1 and mode 2, 5 gives flag 1 and mode 0.
        rxResponse.m_uFlags = (uPacked >> 2) & 1u;
        rxResponse.m_uPolygonMode = (uPacked & 3u) == 3u ? 2u : 0u;
    }
    else if (uVersion >= 11)
    {
        u8 ucFlags = 0;
        xBody >> ucFlags;
        rxResponse.m_uFlags = ucFlags & 1u;
        if (uVersion >= 12)
        {
            u8 ucC = 0;
            u8 ucD = 0;
            xBody >> ucC >> ucD;
            // The same rule as the packed form, with a byte in place of each bit; version 11 lacks
            // both bytes and leaves the mode as it was.
            rxResponse.m_uPolygonMode = (ucC != 0 && ucD != 0) ? 2u : 0u;
        }
    }
    else
        rxResponse.m_uFlags = rxResponse.m_uModeA != 0 ? 1u : 0u;
}

// One record's body into a new response. Field 1 is returned as stored: the index (versions
// up to 28) or the link (version 29).
u32 ReadBody(Kelto_Chunk_Stream& xBody, u32 uVersion, Kelto_MaterialResponse& rxResponse)
{
    // The reads and skips below must add up to GetRecordBodyBytes for every version, or the next
    // record starts at the wrong byte. Fields that a version lacks mostly keep the defaults of a
    // new response.
    u32 uField1 = 0;
    xBody >> uField1;
    for (u32 uSlot = 0; uSlot < 5; ++uSlot)
        ReadTextureHash(xBody, uVersion, rxResponse, uSlot);
    if (uVersion <= 23)
        xBody.SkipBytes(24);
    xBody >> rxResponse.m_uTextureAnimationHash;
    if (uVersion <= 9)
        xBody.SkipBytes(4);
    xBody >> rxResponse.m_uModeA;
    ReadTextureHash(xBody, uVersion, rxResponse, 5);
    xBody >> rxResponse.m_fScalar0;
    ReadColour(xBody, rxResponse.m_xColour0);
    xBody >> rxResponse.m_fScalar1 >> rxResponse.m_uModeB;
    ReadColour(xBody, rxResponse.m_xColour1);
    ReadColour(xBody, rxResponse.m_xColour2);
    ReadColour(xBody, rxResponse.m_xColour3);
    xBody >> rxResponse.m_fScalar2;
    ReadVectorPair(xBody, rxResponse.m_axVectorA);
    xBody >> rxResponse.m_fScalar3;
    if (uVersion >= 13)
        xBody >> rxResponse.m_fScalar4;
    xBody >> rxResponse.m_fScalar5;
    ReadVectorPair(xBody, rxResponse.m_axVectorB);
    xBody >> rxResponse.m_uBlueprintHash;
    ReadTextureHash(xBody, uVersion, rxResponse, 6);
    xBody >> rxResponse.m_fScalar6;
    if (uVersion >= 9)
    {
        // Slot 7 arrived in version 9, so it is padded in that version alone; slots 8 and 9
        // arrived later and have no padding.
        xBody >> rxResponse.m_auTextureHash[7];
        if (uVersion == 9)
            xBody.SkipBytes(4);
        xBody >> rxResponse.m_fScalar7;
    }
    if (uVersion >= 16)
    {
        xBody >> rxResponse.m_auTextureHash[8] >> rxResponse.m_auTextureHash[9];
        xBody >> rxResponse.m_fScalar8 >> rxResponse.m_fScalar9 >> rxResponse.m_fScalar10 >> rxResponse.m_fScalar11;
    }
    rxResponse.m_uColourCallbackID = 0;
    if (uVersion >= 18)
        xBody >> rxResponse.m_uColourCallbackID;
    ReadFlagsBlock(xBody, uVersion, rxResponse);
    if (uVersion >= 15)
    {
        xBody >> rxResponse.m_fScalar12;
        if (uVersion <= 26)
            xBody.SkipBytes(4);
    }
    if (uVersion >= 22)
    {
        xBody >> rxResponse.m_uPartialShaderHash;
        // Bit 63 must be set in a stored 64-bit hash; a hash without it is reported but kept.
        KELTO_ASSERT((rxResponse.m_uPartialShaderHash & uKELTO_MRPS_HASH_BITMASK_TERMINATOR) != 0,
                     "Invalid 64bit shader HashID");
    }
    else if (uVersion >= 19)
    {
        u32 uLow = 0;
        xBody >> uLow;
        // Versions 19 to 21 store only the low 32 bits, so the top bit is added here: 0x1234
        // becomes 0x8000000000001234. Older versions leave the hash alone.
        rxResponse.m_uPartialShaderHash = uKELTO_MRPS_HASH_BITMASK_TERMINATOR | uLow;
    }
    if (uVersion >= 20)
        xBody >> rxResponse.m_fScalar13;
    if (uVersion >= 21)
    {
        // Version 21 adds 36 bytes: 16 skipped, a 16-byte colour and 4 more skipped, which takes
        // the body from 272 to 308.
        if (uVersion <= 22)
            xBody.SkipBytes(16);
        ReadColour(xBody, rxResponse.m_xColour4);
        if (uVersion <= 24)
            xBody.SkipBytes(4);
    }
    // File order is not version order: the scalars of version 28 lie before the colour of version
    // 23 and the scalar of version 26. Sorting these tests by version would misread the newest
    // chunks.
    if (uVersion >= 28)
        xBody >> rxResponse.m_fScalar14 >> rxResponse.m_fScalar15;
    if (uVersion >= 23)
        ReadColour(xBody, rxResponse.m_xColour5);
    if (uVersion >= 26)
        xBody >> rxResponse.m_fScalar16;
    return uField1;
}

} // namespace

void Kelto_Chunk_MaterialResponseSystem::Install(Kelto_Chunk_MaterialResponseSystem* pxSystem)
{
    s_pxResponseSystem = pxSystem;
}

Kelto_Chunk_MaterialResponseSystem* Kelto_Chunk_MaterialResponseSystem::GetInstance()
{
    return s_pxResponseSystem;
}

u32 Kelto_Chunk_MaterialResponse::GetRecordBodyBytes(u32 uVersion)
{
    // The skip of a known or failed record uses these too, version 8 included: one table for
    // both paths keeps every later record in step.
    static const u32 s_auBytes[] = {240, 252, 216, 217, 219, 223, 224, 232, 256, 260, 264,
                                    268, 272, 308, 312, 312, 288, 284, 288, 284, 292, 292};
    static_assert(sizeof(s_auBytes) / sizeof(s_auBytes[0]) ==
                      KELTO_CHUNK_MATERIALRESPONSE_VERSION - KELTO_CHUNK_MATERIALRESPONSE_OLDEST_VERSION + 1,
                  "a length per loading version");
    // Entry 0 is version 8 and entry 21 is version 29. Process has turned away versions outside
    // that range before it uses a length, so the 0 does not reach its arithmetic.
    if (uVersion < KELTO_CHUNK_MATERIALRESPONSE_OLDEST_VERSION || uVersion > KELTO_CHUNK_MATERIALRESPONSE_VERSION)
        return 0;
    return s_auBytes[uVersion - KELTO_CHUNK_MATERIALRESPONSE_OLDEST_VERSION];
}

Kelto_Chunk_MaterialResponse Kelto_Chunk_MaterialResponse::FromHeader(const u32* puHeader)
{
    Kelto_Chunk_MaterialResponse xRecord;
    std::memcpy(&xRecord, puHeader, sizeof(xRecord));
    return xRecord;
}

bool Kelto_Chunk_MaterialResponse::Process(s32 iFileHandle) const
{
    const u32 uVersion = m_xHeader.m_uVersion;
    // Unlike the material chunk, a newer version is refused outright and not read with the newest
    // layout.
    if (uVersion > KELTO_CHUNK_MATERIALRESPONSE_VERSION)
    {
        KELTO_ASSERTF(false, "Material response chunk is too new (version %d, should be %d.) You need a new build.",
                      (int)uVersion, (int)KELTO_CHUNK_MATERIALRESPONSE_VERSION);
        return false;
    }
    if (uVersion < KELTO_CHUNK_MATERIALRESPONSE_OLDEST_VERSION)
    {
        KELTO_ASSERTF(false, "Material response chunk is too old (version %d, should be %d.) Re-export the level.",
                      (int)uVersion, (int)KELTO_CHUNK_MATERIALRESPONSE_VERSION);
        return false;
    }
    Kelto_Chunk_Body_Stream xBody(iFileHandle, Kelto_Chunk_Body_Stream::GetBodyBytes(&m_xHeader.m_uType, RECORD_SIZE));
    s32 iCount = 0;
    xBody >> iCount;
    // The count is the first word of the body, not part of the header, so a chunk too short to
    // hold it has to be caught before the count is used.
    if (xBody.HasOverrun())
    {
        KELTO_ASSERT(false, "Material response chunk ends before its record count");
        return false;
    }
    // The patch list is reserved for the stored count: a count the chunk cannot hold is
    // refused before anything is made.
    const u32 uCount = iCount < 0 ? 0u : (u32)iCount;
    // The 4 is the material hash ahead of each body: version 29 takes 4 + 292 = 296 bytes a
    // record, so ten records need 2960 bytes. A negative count has become 0 and loads as an empty
    // chunk.
    const u32 uRecordBytes = 4 + GetRecordBodyBytes(uVersion);
    if ((u64)uCount * uRecordBytes > xBody.GetBytesLeft())
    {
        KELTO_ASSERTF(false, "Material response chunk: %u records of %u bytes do not fit the %u bytes left of the chunk",
                      uCount, uRecordBytes, xBody.GetBytesLeft());
        return false;
    }

    // Without a response system (tools, tests) each record is read and dropped.
    Kelto_Chunk_MaterialResponseSystem* pxSystem = s_pxResponseSystem;
    if (!pxSystem)
    {
        for (u32 u = 0; u < uCount; ++u)
        {
            u32 uHash = 0;
            xBody >> uHash;
            Kelto_MaterialResponse xScratch;
            ReadBody(xBody, uVersion, xScratch);
        }
        return !xBody.HasOverrun();
    }

    // Responses of version 29 that borrow their index, each with the hash of the response to take
    // it from. They wait until all records are read because that response may come later in the
    // chunk. The pointers are held across further CreateMaterialResponse calls, so the system must
    // not move its responses meanwhile.
    std::vector<std::pair<Kelto_MaterialResponse*, u32>> axPatches;
    axPatches.reserve(uCount);
    const s32 iBase = pxSystem->GetIndexBase();
    s32 iRunning = iBase;
    for (u32 u = 0; u < uCount; ++u)
    {
        u32 uHash = 0;
        xBody >> uHash;
        Kelto_MaterialResponse* pxExisting = nullptr;
        Kelto_MaterialResponse* pxNew = pxSystem->CreateMaterialResponse(uHash, &pxExisting);
        if (pxNew)
        {
            const u32 uField1 = ReadBody(xBody, uVersion, *pxNew);
            bool bPatched = false;
            // Up to version 28 the stored index counts from the chunk's own start and is shifted
            // by the base: stored 3 with base 100 gives 103. In version 29 a 0 takes the next
            // running index, and any other value is a hash to borrow from.
            if (uVersion < 29)
                pxNew->m_iResponseIndex = (s32)uField1 + iBase;
            else if (uField1 == 0)
                pxNew->m_iResponseIndex = iRunning++;
            else
            {
                axPatches.emplace_back(pxNew, uField1);
                bPatched = true;
            }
            // Needs the texture hashes, so it follows ReadBody. The change notice goes out only
            // once the index is set, which for a borrowed index is in the patch loop.
            pxSystem->ResolveTextureIndices(*pxNew);
            if (!bPatched)
                pxSystem->NotifyResponseChanged(pxNew);
            continue;
        }
        // The response already there keeps its values and only has its textures resolved again.
        // With neither a new nor an existing response, the default hash is the one case that is
        // not reported.
        if (pxExisting)
            pxSystem->ResolveTextureIndices(*pxExisting);
        else
            KELTO_ASSERT(uHash == KELTO_MATERIALRESPONSE_DEFAULT_HASH, "Code Bug: Allocation of new material unsuccessful!");
        // The body must be passed over even though it is unused, since the next hash follows it
        // directly.
        xBody.Skip(GetRecordBodyBytes(uVersion));
        if (uVersion == 29)
            ++iRunning;
    }

    for (const std::pair<Kelto_MaterialResponse*, u32>& rxPatch : axPatches)
    {
        Kelto_MaterialResponse* pxDestination = pxSystem->GetMaterialResponse(rxPatch.second, true);
        if (!pxDestination)
        {
            KELTO_ASSERTF(false, "Cannot find destination-material %08X to patch", rxPatch.second);
            // The response keeps the index it was created with and no notice is sent; the other
            // patches still run and the chunk's result is unaffected.
            continue;
        }
        rxPatch.first->m_iResponseIndex = pxDestination->m_iResponseIndex;
        pxSystem->NotifyResponseChanged(rxPatch.first);
    }
    return !xBody.HasOverrun();
}
