/*
 * Maps a query plus an extra key to a heap-allocated list of resource pointers. Lists get into the
 * table in three ways: read from a chunk, handed in through Insert, or made by GetResults when the
 * key is missing. Whatever the way, the cache owns the list but not the resources in it, and
 * Clear, which the destructor also runs, frees the lists. Pointers returned by Find and GetResults
 * therefore stay valid only until then. Key equality and key hash both depend on tag order, so the
 * same tags in another order make another entry.
 */
#include "kelto/independent/core/metaelements/kelto_metataggedresource_querycache.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_versionedreader.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/debugging/kelto_assert.h"

namespace
{
// The smallest stored entry: query version and count, extra key and resource count.
const u32 MIN_ENTRY_BYTES = 16;
} // namespace

bool Kelto_MetaTaggedResource_QueryCacheKey::operator==(const Kelto_MetaTaggedResource_QueryCacheKey& xOther) const
{
    if (m_uExtraKey != xOther.m_uExtraKey || m_xQuery.uNumElements != xOther.m_xQuery.uNumElements)
        return false;
    // The second bound stops the walk at the largest query size even if both counts are higher, as
    // GetQueryHash does.
    for (u32 u = 0; u < m_xQuery.uNumElements && u < KELTO_METATAG_QUERY_MAX_SIZE; ++u)
        if (!(m_xQuery.axElements[u] == xOther.m_xQuery.axElements[u]))
            return false;
    return true;
}

// For tags A and B, each tag's hash first seeds a hash of its kind byte, giving vA and vB; the
// result is the hash of vA continued over vB. Swapping the tags changes the input order, which
// matches operator==.
u32 Kelto_MetaTaggedResource_QueryCacheKey::GetQueryHash(const Kelto_MetaTag_Query& xQuery)
{
    const u32 uCount = xQuery.uNumElements < KELTO_METATAG_QUERY_MAX_SIZE ? xQuery.uNumElements
                                                                           : KELTO_METATAG_QUERY_MAX_SIZE;
    if (uCount == 0)
        return 0;
    u32 uHash = 0;
    for (u32 u = 0; u < uCount; ++u)
    {
        const Kelto_MetaTag_QueryElement& xElement = xQuery.axElements[u];
        // Only the low byte counts: a mode of 0x102 hashes like 0x02.
        const u8 ucKind = (u8)(xElement.uFallbackMode & 0xFF);
        const u32 uTagValue = Kelto_GetHashID_BytesFromSeed(xElement.uTagHash, &ucKind, 1);
        uHash = u == 0 ? Kelto_GetHashID_Bytes(&uTagValue, 4) : Kelto_GetHashID_BytesFromSeed(uHash, &uTagValue, 4);
    }
    return uHash;
}

u32 Kelto_MetaTaggedResource_QueryCacheKey::GetHash() const
{
    const u32 uHash = GetQueryHash(m_xQuery);
    // An extra key of 0 leaves the query's hash as it is, so an empty query with key 0 hashes to
    // 0.
    return m_uExtraKey != 0 ? Kelto_GetHashID_BytesFromSeed(uHash, &m_uExtraKey, 4) : uHash;
}

Kelto_MetaTaggedResource_QueryCache::Kelto_MetaTaggedResource_QueryCache(u32 uBuckets) : m_xTable(uBuckets) {}

Kelto_MetaTaggedResource_QueryCache::~Kelto_MetaTaggedResource_QueryCache()
{
    Clear();
}

void Kelto_MetaTaggedResource_QueryCache::Clear()
{
    if (m_xTable.IsEmpty())
        return;
    // The lists go before the nodes, because the nodes hold the cache's only pointers to them.
    for (u32 uBucket = 0; uBucket < m_xTable.GetBucketCount(); ++uBucket)
        for (auto* pxNode = m_xTable.GetBucketHead(uBucket); pxNode; pxNode = pxNode->m_pxNext)
            delete pxNode->m_xPair.m_tValue;
    m_xTable.Clear();
}

// The list must come from new, since Clear deletes it.
bool Kelto_MetaTaggedResource_QueryCache::Insert(const Kelto_MetaTaggedResource_QueryCacheKey& xKey,
                                                 ResourceList* pxList)
{
    return m_xTable.Insert(xKey, pxList);
}

const Kelto_MetaTaggedResource_QueryCache::ResourceList*
Kelto_MetaTaggedResource_QueryCache::Find(const Kelto_MetaTaggedResource_QueryCacheKey& xKey) const
{
    // A miss neither searches nor stores, unlike GetResults. A stored empty list comes back as a
    // list, not as null.
    ResourceList* const* ppxList = m_xTable.Find(xKey);
    return ppxList ? *ppxList : nullptr;
}

// Entries added before a failure stay in the cache, so false can mean a partly filled one.
bool Kelto_MetaTaggedResource_QueryCache::ReadFromChunkStream(Kelto_Chunk_Stream& xStream, ResourceLookup pfnLookup,
                                                              void* pContext)
{
    Kelto_Chunk_VersionedReader<1> xReader(xStream);
    if (!xReader.ReadVersion(2, 0xFFFFFFFFu))
        return false;
    const u32 uCacheVersion = xReader.GetVersion();

    u32 uEntries = 0;
    xStream >> uEntries;
    // The product is taken in 64 bits: 0x10000000 entries of 16 bytes would wrap to 0 in 32 bits
    // and pass.
    if ((u64)uEntries * MIN_ENTRY_BYTES > xStream.GetBytesLeft())
    {
        KELTO_ASSERTF(false, "Query cache of %u entries but only %u bytes left", uEntries, xStream.GetBytesLeft());
        return false;
    }
    // Words each entry has after its query's tags: the unused word of version 1, the extra key
    // and the resource count.
    const u32 uTailBytes = uCacheVersion == 1 ? 12 : 8;
    for (u32 uEntry = 0; uEntry < uEntries; ++uEntry)
    {
        // The 8 is the query's own version and count, so an entry needs at least 20 bytes in
        // version 1 and 16 in version 2. The tail is tested again after the query, whose tags take
        // a varying number of bytes.
        Kelto_MetaTaggedResource_QueryCacheKey xKey;
        // An earlier entry's tags may have used up what the count check left for this one.
        if (xStream.GetBytesLeft() < 8 + uTailBytes || !xKey.m_xQuery.ReadFromChunkStream(xStream) ||
            xStream.GetBytesLeft() < uTailBytes)
        {
            KELTO_ASSERTF(false, "Query cache entry %u of %u ends before its chunk's data does", uEntry, uEntries);
            return false;
        }
        if (uCacheVersion == 1)
        {
            u32 uUnused = 0;
            xStream >> uUnused;
        }
        u32 uResources = 0;
        xStream >> xKey.m_uExtraKey >> uResources;
        if ((u64)uResources * 4 > xStream.GetBytesLeft())
        {
            KELTO_ASSERTF(false, "Query cache entry of %u resources but only %u bytes left", uResources,
                          xStream.GetBytesLeft());
            return false;
        }
        // The hashes are skipped so that the stream stands at the next entry. For a repeated key
        // the first list stays; the 32-bit product cannot overflow after the check above.
        if (!pfnLookup || m_xTable.Contains(xKey))
        {
            xStream.SkipBytes(uResources * 4);
            continue;
        }
        ResourceList* pxList = new ResourceList(uResources, nullptr);
        for (u32 u = 0; u < uResources; ++u)
        {
            u32 uHash = 0;
            xStream >> uHash;
            void* pResource = pfnLookup(uHash, pContext);
            KELTO_ASSERTF(pResource, "Failed to find resource %08X when reading data for the mete-tag query-cache.",
                          uHash);
            if (pResource)
                pxList->PushBack(pResource);
        }
        // A refused list still belongs to this function.
        if (!m_xTable.Insert(xKey, pxList))
            delete pxList;
    }
    return true;
}

// Answers already stored are kept, including empty ones stored while no finder was set; only later
// misses use the new finder.
void Kelto_MetaTaggedResource_QueryCache::SetFinder(ResourceFinder pfnFinder, void* pContext)
{
    m_pfnFinder = pfnFinder;
    m_pFinderContext = pContext;
}

const Kelto_MetaTaggedResource_QueryCache::ResourceList*
Kelto_MetaTaggedResource_QueryCache::GetResults(const Kelto_MetaTag_Query& xQuery, u32 uContext)
{
    const Kelto_MetaTaggedResource_QueryCacheKey xKey(xQuery, uContext);
    if (ResourceList* const* ppxFound = m_xTable.Find(xKey))
        return *ppxFound;
    // The finder fills the list in place and its return value is not used, so an empty answer is
    // stored too and the next call does not search again. The context only separates entries: one
    // query under contexts 0 and 5 is searched twice.
    ResourceList* pxList = KELTO_NEW ResourceList;
    if (pxList && m_pfnFinder)
        m_pfnFinder(xQuery, *pxList, m_pFinderContext);
    if (!pxList || !m_xTable.Insert(xKey, pxList))
    {
        delete pxList;
        KELTO_ASSERT(false, "Failed to add results to meta-tagged resource query-cache.");
        return nullptr;
    }
    return pxList;
}

// Built on the first call and shared by all callers; answers stored here are not seen by the
// compound animation cache.
Kelto_MetaTaggedResource_QueryCache& Kelto_MetaTaggedResource_QueryCache::GetHierarchyAnimCache()
{
    static Kelto_MetaTaggedResource_QueryCache s_xCache;
    return s_xCache;
}

Kelto_MetaTaggedResource_QueryCache& Kelto_MetaTaggedResource_QueryCache::GetCompoundAnimationCache()
{
    static Kelto_MetaTaggedResource_QueryCache s_xCache;
    return s_xCache;
}
