#ifndef KELTO_METATAGGEDRESOURCE_QUERYCACHE_H
#define KELTO_METATAGGEDRESOURCE_QUERYCACHE_H

// Precomputed answers to meta-tag queries: a query and an extra key map to the resources that
// answer them, in the order the data gave. One cache serves hierarchy animations, another
// compound animations; both are filled from chunks that name resources by hash.

#include "kelto/independent/collections/kelto_collection_hashtable.h"
#include "kelto/independent/collections/kelto_collection_vector.h"
#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/metaelements/kelto_metatag_query.h"

class Kelto_Chunk_Stream;

struct Kelto_MetaTaggedResource_QueryCacheKey
{
    Kelto_MetaTaggedResource_QueryCacheKey() : m_uExtraKey(0) {}
    Kelto_MetaTaggedResource_QueryCacheKey(const Kelto_MetaTag_Query& xQuery, u32 uExtraKey)
        : m_xQuery(xQuery), m_uExtraKey(uExtraKey)
    {
    }
    // Equal extra keys, tag counts and tags (hash and kind) in order.
    bool operator==(const Kelto_MetaTaggedResource_QueryCacheKey& xOther) const;

    // 0 for an empty query; otherwise the byte hash over each tag's value (its kind's low byte
    // hashed on from the tag hash), continued over a non-zero extra key.
    static u32 GetQueryHash(const Kelto_MetaTag_Query& xQuery);
    u32 GetHash() const;

    Kelto_MetaTag_Query m_xQuery;
    u32 m_uExtraKey;
};

struct Kelto_MetaTaggedResource_QueryCacheKeyHash
{
    u32 operator()(const Kelto_MetaTaggedResource_QueryCacheKey& xKey, u32) const { return xKey.GetHash(); }
};

class Kelto_MetaTaggedResource_QueryCache
{
public:
    typedef Kelto_Collection_Vector<void*> ResourceList;
    // The resource under a hash, or null.
    typedef void* (*ResourceLookup)(u32 uResourceHash, void* pContext);
    static const u32 DEFAULT_BUCKETS = 1024;

    explicit Kelto_MetaTaggedResource_QueryCache(u32 uBuckets = DEFAULT_BUCKETS);
    ~Kelto_MetaTaggedResource_QueryCache();
    Kelto_MetaTaggedResource_QueryCache(const Kelto_MetaTaggedResource_QueryCache&) = delete;
    Kelto_MetaTaggedResource_QueryCache& operator=(const Kelto_MetaTaggedResource_QueryCache&) = delete;

    // The cache body of a query-cache chunk. Each resource hash is resolved with the lookup
    // (a hash without a resource is reported and left out); an entry whose key is already
    // cached is read and dropped. Without a lookup the entries are read, checked and dropped.
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream, ResourceLookup pfnLookup, void* pContext);

    // The cache takes the list; false (the list is the caller's again) when the key is taken.
    bool Insert(const Kelto_MetaTaggedResource_QueryCacheKey& xKey, ResourceList* pxList);
    const ResourceList* Find(const Kelto_MetaTaggedResource_QueryCacheKey& xKey) const;

    // Searches the cache's library for a query the cache has not seen (false: nothing found).
    typedef bool (*ResourceFinder)(const Kelto_MetaTag_Query& xQuery, ResourceList& rxOut, void* pContext);
    // Null removes it; without a finder a miss finds nothing and is stored empty.
    void SetFinder(ResourceFinder pfnFinder, void* pContext);
    // The stored answer; a miss searches the library and stores what it found, an empty
    // answer too. Null only when the answer cannot be stored.
    const ResourceList* GetResults(const Kelto_MetaTag_Query& xQuery, u32 uContext = 0);
    // The game's name for asking a query (qualifier 0): GetResults.
    const ResourceList* Find(const Kelto_MetaTag_Query& xQuery) { return GetResults(xQuery, 0); }
    u32 GetSize() const { return m_xTable.GetSize(); }
    void Clear();

    static Kelto_MetaTaggedResource_QueryCache& GetHierarchyAnimCache();
    static Kelto_MetaTaggedResource_QueryCache& GetCompoundAnimationCache();

private:
    Kelto_Collection_HashTable<Kelto_MetaTaggedResource_QueryCacheKey, ResourceList*,
                               Kelto_MetaTaggedResource_QueryCacheKeyHash>
        m_xTable;
    ResourceFinder m_pfnFinder = nullptr;
    void* m_pFinderContext = nullptr;
};

#endif
