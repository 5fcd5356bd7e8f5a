/*
 * Reads three kinds of override-map chunk and feeds their pairs to the systems installed for them.
 * Each registered callback copies the header into a typed record, whose Process tests the version,
 * copies the body into memory and measures its map lists. Only then are the same bytes read a
 * second time to create maps and pairs, so a count that does not fit leaves no half-filled map
 * behind. The systems are held as plain pointers and looked up while a chunk is processed.
 */
#include "kelto/independent/chunksystem/kelto_chunk_overrides.h"

#include <cstring>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_body_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_loader.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/debugging/kelto_assert.h"

namespace
{
// One slot for each kind, null until Install sets it; KIND_COUNT only sizes the array and is no
// valid index.
Kelto_Chunk_OverrideTemplateSet* s_apxSets[Kelto_Chunk_OverrideTemplateSet::KIND_COUNT] = {};
Kelto_Chunk_MaterialResponseOverrideSystem* s_pxResponseSystem = nullptr;

// The header arrives as loose words; copying them gives a typed record without casting the
// pointer.
template <class TRecord> TRecord FromHeader(const u32* puHeader)
{
    TRecord xRecord;
    std::memcpy(&xRecord, puHeader, sizeof(xRecord));
    return xRecord;
}
bool ReadFSFXOverrides(u32* puHeader, s32 iFileHandle)
{
    return FromHeader<Kelto_Chunk_FSFXOverrides>(puHeader).Process(iFileHandle);
}
bool ReadPFXOverrides(u32* puHeader, s32 iFileHandle)
{
    return FromHeader<Kelto_Chunk_PFXOverrides>(puHeader).Process(iFileHandle);
}
bool ReadMaterialResponseOverrides(u32* puHeader, s32 iFileHandle)
{
    return FromHeader<Kelto_Chunk_MaterialResponseOverrides>(puHeader).Process(iFileHandle);
}
const Kelto_Chunk_ReaderRegistrar g_xFSFX(KELTO_CHUNK_ID('A', 'F', 'S', 'O'), &ReadFSFXOverrides);
const Kelto_Chunk_ReaderRegistrar g_xPFX(KELTO_CHUNK_ID('A', 'P', 'F', 'O'), &ReadPFXOverrides);
const Kelto_Chunk_ReaderRegistrar g_xResponses(KELTO_CHUNK_ID('A', 'M', 'R', 'O'), &ReadMaterialResponseOverrides);

// The caller must have checked that four bytes exist at the offset.
u32 WordAt(const std::vector<u8>& auc, u64 uOffset)
{
    u32 u = 0;
    std::memcpy(&u, auc.data() + uOffset, 4);
    return u;
}

// The offset after the map list at ruOffset, false when a count in it cannot fit the body:
// a map takes 8 bytes at least, a pair 8.
bool WalkMapList(const std::vector<u8>& auc, u64& ruOffset)
{
    if (ruOffset + 4 > auc.size())
        return false;
    const u32 uMaps = WordAt(auc, ruOffset);
    ruOffset += 4;
    // The product is taken in 64 bits: a count of 0x20000000 times 8 would wrap to 0 in 32 bits
    // and pass.
    if ((u64)uMaps * 8 > auc.size() - ruOffset)
        return false;
    for (u32 u = 0; u < uMaps; ++u)
    {
        // The pairs of earlier maps may have used up the space the first test counted on, so each
        // map's 8 bytes are tested again.
        if (ruOffset + 8 > auc.size())
            return false;
        const u32 uPairs = WordAt(auc, ruOffset + 4);
        ruOffset += 8;
        // The offset is never past the end here, so the subtraction cannot wrap. A list of one map
        // with two pairs ends at 4 + 8 + 16 = 28.
        if ((u64)uPairs * 8 > auc.size() - ruOffset)
            return false;
        ruOffset += (u64)uPairs * 8;
    }
    return true;
}

bool VersionKnown(u32 uVersion, u32 uNewest)
{
    if (uVersion <= uNewest)
        return true;
    KELTO_ASSERT(false, "Unexpected chunk version found.");
    return false;
}

// The chunk's body, once its uLists map lists are known to fit it; nothing is made before.
bool ReadCheckedBody(const Kelto_Chunk_Header& rxHeader, s32 iFileHandle, u32 uLists, std::vector<u8>& rauc)
{
    Kelto_Chunk_Body_Stream xBody(iFileHandle, Kelto_Chunk_Body_Stream::GetBodyBytes(&rxHeader.m_uType, 16));
    rauc.resize(xBody.GetBytesLeft());
    // An empty body skips the read but is still refused below, since even a list without maps
    // needs its 4-byte count.
    if (!rauc.empty())
        xBody.Read((u32)rauc.size(), rauc.data());
    u64 uOffset = 0;
    // The offset carries over from list to list because they lie back to back. Bytes after the
    // last list do not cause a refusal.
    for (u32 u = 0; u < uLists; ++u)
        if (xBody.HasOverrun() || !WalkMapList(rauc, uOffset))
        {
            // The fifth byte stays zero and ends the four id characters for the message.
            char acCode[5] = {};
            std::memcpy(acCode, &rxHeader.m_uType, 4);
            KELTO_ASSERTF(false, "Override chunk %s: map list %u does not fit the %u bytes of the chunk", acCode, u,
                          (u32)rauc.size());
            return false;
        }
    return true;
}
} // namespace

void Kelto_Chunk_OverrideTemplateSet::Install(Kind eKind, Kelto_Chunk_OverrideTemplateSet* pxSet)
{
    s_apxSets[eKind] = pxSet;
}

Kelto_Chunk_OverrideTemplateSet* Kelto_Chunk_OverrideTemplateSet::GetInstance(Kind eKind)
{
    return s_apxSets[eKind];
}

// Pairs are consumed even when there is no set or a map could not be added, because the stream
// must stand at the next list on return; the particle reader calls this several times on one
// stream.
void Kelto_Chunk_OverrideTemplateSet::ReadOverrideMaps(Kelto_Chunk_Stream& rxStream, Kelto_Chunk_OverrideTemplateSet* pxSet)
{
    u32 uMaps = 0;
    rxStream >> uMaps;
    for (u32 uMap = 0; uMap < uMaps; ++uMap)
    {
        u32 uMapHash = 0;
        u32 uPairs = 0;
        rxStream >> uMapHash;
        Kelto_Chunk_OverrideMap* pxMap = nullptr;
        if (pxSet)
        {
            pxMap = pxSet->FindOverrideMap(uMapHash);
            if (!pxMap)
                pxMap = pxSet->AddOverrideMap(uMapHash);
        }
        rxStream >> uPairs;
        for (u32 u = 0; u < uPairs; ++u)
        {
            u32 uSource = 0;
            u32 uReplacement = 0;
            rxStream >> uSource >> uReplacement;
            // Source 0 means no template; the first pair for a source wins.
            if (pxMap && uSource != 0 && pxSet->Remap(pxMap, uSource) == uSource)
                pxSet->AddOverride(pxMap, uSource, uReplacement);
        }
    }
}

u32 Kelto_Chunk_MaterialResponseOverrideSystem::GetBucketCount(u32 uPairs)
{
    // Halving the pair count instead of doubling the buckets in the test keeps the loop clear of
    // overflow. For 5 pairs the limit is 2, so 1 and 2 are doubled and the result is 4; for 8 it
    // is 8.
    u32 uBuckets = 1;
    while (uBuckets <= uPairs / 2)
        uBuckets *= 2;
    return uBuckets;
}

void Kelto_Chunk_MaterialResponseOverrideSystem::Install(Kelto_Chunk_MaterialResponseOverrideSystem* pxSystem)
{
    s_pxResponseSystem = pxSystem;
}

Kelto_Chunk_MaterialResponseOverrideSystem* Kelto_Chunk_MaterialResponseOverrideSystem::GetInstance()
{
    return s_pxResponseSystem;
}

bool Kelto_Chunk_FSFXOverrides::Process(s32 iFileHandle) const
{
    std::vector<u8> auc;
    // The version is tested first, and the short circuit then leaves the body of a refused version
    // unread.
    if (!VersionKnown(m_xHeader.m_uVersion, NEWEST_VERSION) || !ReadCheckedBody(m_xHeader, iFileHandle, 1, auc))
        return false;
    Kelto_Chunk_Memory_Stream xStream((u32)auc.size(), (const void*)auc.data());
    Kelto_Chunk_OverrideTemplateSet::ReadOverrideMaps(
        xStream, Kelto_Chunk_OverrideTemplateSet::GetInstance(Kelto_Chunk_OverrideTemplateSet::KIND_FSFX));
    // True says that the list was read, not that anything was stored: it is also the answer with
    // no set installed.
    return true;
}

bool Kelto_Chunk_PFXOverrides::Process(s32 iFileHandle) const
{
    const u32 uVersion = m_xHeader.m_uVersion;
    // The trail list comes last, so versions 0 and 1 simply stop after the first two entries of
    // aeKinds.
    const u32 uLists = uVersion >= 2 ? 3 : 2;
    std::vector<u8> auc;
    if (!VersionKnown(uVersion, NEWEST_VERSION) || !ReadCheckedBody(m_xHeader, iFileHandle, uLists, auc))
        return false;
    Kelto_Chunk_Memory_Stream xStream((u32)auc.size(), (const void*)auc.data());
    // The particle template stores install themselves as these kinds.
    const Kelto_Chunk_OverrideTemplateSet::Kind aeKinds[] = {Kelto_Chunk_OverrideTemplateSet::KIND_PFX_SOURCE,
                                                             Kelto_Chunk_OverrideTemplateSet::KIND_PFX_PARTICLE,
                                                             Kelto_Chunk_OverrideTemplateSet::KIND_PFX_TRAIL};
    for (u32 u = 0; u < uLists; ++u)
        Kelto_Chunk_OverrideTemplateSet::ReadOverrideMaps(xStream, Kelto_Chunk_OverrideTemplateSet::GetInstance(aeKinds[u]));
    return true;
}

// Has its own loop instead of calling ReadOverrideMaps because the pair count must be known before
// a map is created, to size its buckets, and because source 0 is stored here.
bool Kelto_Chunk_MaterialResponseOverrides::Process(s32 iFileHandle) const
{
    std::vector<u8> auc;
    if (!VersionKnown(m_xHeader.m_uVersion, NEWEST_VERSION) || !ReadCheckedBody(m_xHeader, iFileHandle, 1, auc))
        return false;
    Kelto_Chunk_Memory_Stream xStream((u32)auc.size(), (const void*)auc.data());
    // Without a response system (tools, tests) the list is read and dropped.
    Kelto_Chunk_MaterialResponseOverrideSystem* pxSystem = s_pxResponseSystem;
    u32 uMaps = 0;
    xStream >> uMaps;
    for (u32 uMap = 0; uMap < uMaps; ++uMap)
    {
        u32 uMapHash = 0;
        u32 uPairs = 0;
        xStream >> uMapHash >> uPairs;
        Kelto_Chunk_OverrideMap* pxMap = nullptr;
        if (pxSystem)
        {
            pxMap = pxSystem->GetOverrideMap(uMapHash);
            if (!pxMap)
                pxMap = pxSystem->CreateOverrideMap(uMapHash, Kelto_Chunk_MaterialResponseOverrideSystem::GetBucketCount(uPairs));
        }
        for (u32 u = 0; u < uPairs; ++u)
        {
            u32 uSource = 0;
            u32 uReplacement = 0;
            xStream >> uSource >> uReplacement;
            // A map exists only when a system does, so testing pxMap guards both pointers.
            if (pxMap && !pxSystem->FindOverride(pxMap, uSource))
                pxSystem->CreateOverride(pxMap, uSource, uReplacement);
        }
    }
    return true;
}
