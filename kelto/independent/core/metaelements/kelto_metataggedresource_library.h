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
    // Orders by the tags' sort keys (equal keys by tag hash); false and the
    // given order when a tag has no ancestors entry.
    static bool SortTagList(Kelto_MetaTag_List& rxList, bool bReportUnknown);

protected:
    // The list hash a query finds, or false.
    bool FindListHash(const Kelto_MetaTag_Query& xQuery, u32& ruListHash) const;
    virtual bool HasResourceList(u32 uListHash) const = 0;

    // Tag-list side of registering: true when the list may be filed (every tag
    // known); rxSorted gets the ordered list and ruHash its hash.
    bool PrepareRegister(const Kelto_MetaTag_List& xTags, Kelto_MetaTag_List& rxSorted, u32& ruHash) const;
    void FileTagList(u32 uListHash, const Kelto_MetaTag_List& xSorted);
    void UnfileTagList(const Kelto_MetaTag_List& xTags);
    static void UpdateRegisterCounts(const Kelto_MetaTag_List& xTags, bool bAdd);

private:
    Kelto_Collection_HashTable<u32, Kelto_MetaTag_List*> m_xTagLists;
};

template <class TResource>
class Kelto_MetaTaggedResource_Library : public Kelto_MetaTaggedResource_LibraryBase
{
public:
    typedef Kelto_Collection_Vector<TResource*> ResourceList;

    Kelto_MetaTaggedResource_Library() : m_xResources(NUM_BUCKETS) {}
    ~Kelto_MetaTaggedResource_Library() override
    {
        for (u32 uBucket = 0; uBucket < m_xResources.GetBucketCount(); ++uBucket)
            for (auto* pxNode = m_xResources.GetBucketHead(uBucket); pxNode; pxNode = pxNode->m_pxNext)
                delete pxNode->m_xPair.m_tValue;
    }

    bool Register(TResource* pxResource)
    {
        Kelto_MetaTag_List xSorted;
        u32 uHash = 0;
        if (!PrepareRegister(pxResource->GetMetaTagList(), xSorted, uHash))
            return false;
        ResourceList** ppxList = m_xResources.Find(uHash);
        if (ppxList)
        {
            ResourceList& xList = **ppxList;
            u32 uIndex = 0;
            if (xList.FindIndex(pxResource, uIndex))
            {
                KELTO_ASSERTF(false, "Kelto_MetaTaggedResource_Library::Register - registering Resource that twice 0x%x",
                              uHash);
                return false;
            }
            if (xList.IsFull() && !xList.Reserve(xList.GetCapacity() * 2))
                return false;
            xList.PushBack(pxResource);
        }
        else
        {
            ResourceList* pxList = KELTO_NEW ResourceList;
            if (!pxList || !pxList->Reserve(4) || !m_xResources.Insert(uHash, pxList))
            {
                delete pxList;
                return false;
            }
            pxList->PushBack(pxResource);
            if (CheckListHashCollision("Register", uHash, xSorted))
                FileTagList(uHash, xSorted);
        }
        UpdateRegisterCounts(xSorted, true);
        return true;
    }

    bool Unregister(TResource* pxResource)
    {
        for (u32 uBucket = 0; uBucket < m_xResources.GetBucketCount(); ++uBucket)
        {
            for (auto* pxNode = m_xResources.GetBucketHead(uBucket); pxNode; pxNode = pxNode->m_pxNext)
            {
                ResourceList& xList = *pxNode->m_xPair.m_tValue;
                u32 uIndex = 0;
                if (!xList.FindIndex(pxResource, uIndex))
                    continue;
                UpdateRegisterCounts(pxResource->GetMetaTagList(), false);
                if (xList.GetSize() == 1)
                {
                    UnfileTagList(pxResource->GetMetaTagList());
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
        return false;
    }

    bool FindResource(const Kelto_MetaTag_Query& xQuery, ResourceList& rxOut) const
    {
        rxOut.Clear();
        u32 uHash = 0;
        if (!FindListHash(xQuery, uHash))
            return false;
        const ResourceList& xFound = **m_xResources.Find(uHash);
        if (!rxOut.Reserve(xFound.GetSize()))
            return false;
        for (u32 u = 0; u < xFound.GetSize(); ++u)
            rxOut.PushBack(xFound[u]);
        return true;
    }

private:
    bool HasResourceList(u32 uListHash) const override { return m_xResources.Contains(uListHash); }

    Kelto_Collection_HashTable<u32, ResourceList*> m_xResources;
};

#endif
