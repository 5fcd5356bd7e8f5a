#ifndef KELTO_METATAGGEDRESOURCE_LIBRARY_H
#define KELTO_METATAGGEDRESOURCE_LIBRARY_H

// Files resources under the hash of their tag list (ordered by the tags' sort
// keys) and answers meta-tag queries, letting the query's elements fall back
// along their ancestors like the digits of a counter, the last fastest. A
// resource type provides `const Kelto_MetaTag_List& GetMetaTagList() const`.

#include "kelto/independent/collections/kelto_collection_hashtable.h"
#include "kelto/independent/collections/kelto_collection_vector.h"
#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/metaelements/kelto_metatag.h"

class Kelto_MetaTag_Query;

// The part shared by every resource type.
class Kelto_MetaTaggedResource_LibraryBase
{
public:
    static constexpr u32 NUM_BUCKETS = 128;

    Kelto_MetaTaggedResource_LibraryBase();
    virtual ~Kelto_MetaTaggedResource_LibraryBase();
    Kelto_MetaTaggedResource_LibraryBase(const Kelto_MetaTaggedResource_LibraryBase&) = delete;
    Kelto_MetaTaggedResource_LibraryBase& operator=(const Kelto_MetaTaggedResource_LibraryBase&) = delete;

    // True when no tag list, or an equal one, is filed under the hash.
    bool CheckListHashCollision(const char* szName, u32 uListHash, const Kelto_MetaTag_List& xList) const;

    // Hash of the list's words as stored, 0 for an empty list.
    static u32 GetListHash(const u32* puTags, u32 uCount);
    static u32 GetListHash(const Kelto_MetaTag_List& xList) { return GetListHash(xList.GetArray(), xList.GetSize()); }
    // Orders by the tags' sort keys (equal keys keep their order); false and the
    // given order when a tag has no ancestors entry.
    static bool SortTagList(Kelto_MetaTag_List& rxList, bool bReportUnknown);
    // Raises (or lowers) the registration count of the tag in its own ancestors record and in
    // the record of every descendant. The counts are shared by every library.
    static void UpdateAnimationRegisterForTag(u32 uTag, bool bAdd);

protected:
    // The resource list a query finds (the derived library's), or null.
    const void* FindList(const Kelto_MetaTag_Query& xQuery);
    virtual const void* FindResourceList(u32 uListHash) const = 0;

    // Tag-list side of registering: true when the list may be filed (every tag
    // known); rxSorted gets the ordered list and ruHash its hash.
    bool PrepareRegister(const Kelto_MetaTag_List& xTags, Kelto_MetaTag_List& rxSorted, u32& ruHash) const;
    void FileTagList(u32 uListHash, const Kelto_MetaTag_List& xSorted);
    void UnfileTagList(const Kelto_MetaTag_List& xTags);
    static void UpdateRegisterCounts(const Kelto_MetaTag_List& xTags, bool bAdd);

private:
    Kelto_Collection_HashTable<u32, Kelto_MetaTag_List*> m_xTagLists;
    // Scratch of the search, reserved once so that a search does not allocate.
    Kelto_MetaTag_List m_xCandidate;
};

template <class TResource>
class Kelto_MetaTaggedResource_Library : public Kelto_MetaTaggedResource_LibraryBase
{
public:
    typedef Kelto_Collection_Vector<TResource*> ResourceList;

    explicit Kelto_MetaTaggedResource_Library(u32 uNumBuckets = NUM_BUCKETS) : m_xResources(uNumBuckets) {}
    ~Kelto_MetaTaggedResource_Library() override { Clear(); }

    // Files the resource under its tag list; a resource without tags, or with a tag the tag
    // library does not hold, is not filed. False when nothing was filed.
    bool Register(u32 uResourceID, TResource* pxResource)
    {
        Kelto_MetaTag_List xSorted;
        u32 uHash = 0;
        if (!pxResource || !PrepareRegister(pxResource->GetMetaTagList(), xSorted, uHash))
            return false;
        EntryList** ppxList = m_xResources.Find(uHash);
        if (ppxList)
        {
            EntryList& xList = **ppxList;
            for (u32 u = 0; u < xList.GetSize(); ++u)
            {
                if (xList[u].m_uID == uResourceID)
                {
                    KELTO_ASSERTF(false,
                                  "Kelto_MetaTaggedResource_Library::Register - registering Resource that twice 0x%x",
                                  uResourceID);
                    return false;
                }
            }
            if (xList.IsFull() && !xList.Reserve(xList.GetCapacity() * 2))
                return false;
            xList.PushBack(Entry{uResourceID, pxResource});
        }
        else
        {
            EntryList* pxList = KELTO_NEW EntryList;
            if (!pxList || !pxList->Reserve(1) || !m_xResources.Insert(uHash, pxList))
            {
                delete pxList;
                return false;
            }
            pxList->PushBack(Entry{uResourceID, pxResource});
            if (CheckListHashCollision("Register", uHash, xSorted))
                FileTagList(uHash, xSorted);
        }
        UpdateRegisterCounts(xSorted, true);
        return true;
    }

    // False when no filed resource has the ID. Given a resource, only its own registration goes:
    // a copy that carries a registered resource's ID leaves that registration alone.
    bool Unregister(u32 uResourceID, const TResource* pxOnly = nullptr)
    {
        // Resources unregister as they are deleted, most of them never filed.
        if (m_xResources.IsEmpty())
            return false;
        for (u32 uBucket = 0; uBucket < m_xResources.GetBucketCount(); ++uBucket)
        {
            for (auto* pxNode = m_xResources.GetBucketHead(uBucket); pxNode; pxNode = pxNode->m_pxNext)
            {
                EntryList& xList = *pxNode->m_xPair.m_tValue;
                for (u32 uIndex = 0; uIndex < xList.GetSize(); ++uIndex)
                {
                    if (xList[uIndex].m_uID != uResourceID || (pxOnly && xList[uIndex].m_pxResource != pxOnly))
                        continue;
                    const Kelto_MetaTag_List& xTags = xList[uIndex].m_pxResource->GetMetaTagList();
                    UpdateRegisterCounts(xTags, false);
                    if (xList.GetSize() == 1)
                    {
                        UnfileTagList(xTags);
                        const u32 uKey = pxNode->m_xPair.m_tKey;
                        delete &xList;
                        m_xResources.Remove(uKey);
                    }
                    else
                    {
                        xList.Erase(uIndex);
                    }
                    return true;
                }
            }
        }
        return false;
    }

    // Empties the resource table; the recorded tag lists and the registration counts stay.
    void Clear()
    {
        for (u32 uBucket = 0; uBucket < m_xResources.GetBucketCount(); ++uBucket)
            for (auto* pxNode = m_xResources.GetBucketHead(uBucket); pxNode; pxNode = pxNode->m_pxNext)
                delete pxNode->m_xPair.m_tValue;
        m_xResources.Clear();
    }

    // Apart from growing the result list, a search allocates nothing.
    bool FindResource(const Kelto_MetaTag_Query& xQuery, ResourceList& rxOut)
    {
        rxOut.Clear();
        const EntryList* pxFound = static_cast<const EntryList*>(FindList(xQuery));
        if (!pxFound)
            return false;
        const EntryList& xFound = *pxFound;
        if (!rxOut.Reserve(xFound.GetSize()))
            return false;
        for (u32 u = 0; u < xFound.GetSize(); ++u)
            rxOut.PushBack(xFound[u].m_pxResource);
        return true;
    }

    // The resources filed under a tag-list hash, in registration order, replacing the out list;
    // false with the out list untouched when nothing is filed there.
    bool FindResourcesForwarded(u32 uListHash, const Kelto_MetaTag_List& xList, ResourceList& rxOut)
    {
        CheckListHashCollision("FindResourcesForwarded", uListHash, xList);
        EntryList* const* ppxList = m_xResources.Find(uListHash);
        if (!ppxList)
            return false;
        const EntryList& xFound = **ppxList;
        rxOut.Clear();
        if (!rxOut.Reserve(xFound.GetSize()))
            return false;
        for (u32 u = 0; u < xFound.GetSize(); ++u)
            rxOut.PushBack(xFound[u].m_pxResource);
        return true;
    }

    // Whether this very resource is filed under the ID.
    bool IsRegistered(u32 uResourceID, const TResource* pxResource) const
    {
        for (u32 uBucket = 0; uBucket < m_xResources.GetBucketCount(); ++uBucket)
            for (auto* pxNode = m_xResources.GetBucketHead(uBucket); pxNode; pxNode = pxNode->m_pxNext)
            {
                const EntryList& xList = *pxNode->m_xPair.m_tValue;
                for (u32 u = 0; u < xList.GetSize(); ++u)
                    if (xList[u].m_uID == uResourceID && xList[u].m_pxResource == pxResource)
                        return true;
            }
        return false;
    }

    u32 GetNumTagLists() const { return m_xResources.GetSize(); }

private:
    struct Entry
    {
        u32 m_uID;
        TResource* m_pxResource;
        bool operator==(const Entry& x) const { return m_uID == x.m_uID && m_pxResource == x.m_pxResource; }
    };
    typedef Kelto_Collection_Vector<Entry> EntryList;

    const void* FindResourceList(u32 uListHash) const override
    {
        EntryList* const* ppxList = m_xResources.Find(uListHash);
        return ppxList ? *ppxList : nullptr;
    }

    Kelto_Collection_HashTable<u32, EntryList*> m_xResources;
};

#endif
