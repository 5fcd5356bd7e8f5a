/*
 * Keeps the tag lists behind a resource library's hashes and searches them for a query.
 * Registering and searching both put tags in sort-key order before hashing, so that one set of
 * tags leads to one key; the recorded lists then show whether two different lists share a hash. A
 * search tries combinations of tags and their ancestors until the derived library has resources
 * under the hash. Registration counts in the global ancestors table, shared by every library, tell
 * the search which tags to skip, so each registration must be matched by one unregistration.
 */
#include "kelto/independent/core/metaelements/kelto_metataggedresource_library.h"

#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/core/metaelements/kelto_metatag_query.h"
#include "kelto/independent/debugging/kelto_assert.h"

namespace
{
// A tag's ordering key: the sort key of its ancestors entry; equal keys keep
// their list order.
struct SortItem
{
    u32 uSortKey;
    u32 uTag;
    // Position before sorting; FindList uses it to get from a sorted slot back to the element's
    // cursor.
    u32 uIndex;
};

bool ComesBefore(const SortItem& a, const SortItem& b)
{
    // The comparison must stay strict: accepting equal keys would make the sort swap them and
    // change the list's hash.
    return a.uSortKey < b.uSortKey;
}

// Lists hold at most a few tags: insertion sort, stable.
void SortItems(SortItem* pxItems, u32 uCount)
{
    // Keys 5, 3, 5 become 3, 5, 5: the 3 moves past the first 5, and the last 5 stops behind its
    // equal. Counts of 0 and 1 skip the loop.
    for (u32 u = 1; u < uCount; ++u)
    {
        const SortItem xItem = pxItems[u];
        u32 v = u;
        for (; v > 0 && ComesBefore(xItem, pxItems[v - 1]); --v)
            pxItems[v] = pxItems[v - 1];
        pxItems[v] = xItem;
    }
}
} // namespace

Kelto_MetaTaggedResource_LibraryBase::Kelto_MetaTaggedResource_LibraryBase() : m_xTagLists(1024)
{
    // A query gives at most 16 tags, so this room is enough for any search. FindList reserves
    // again and gives up if the room cannot be had.
    m_xCandidate.Reserve(32);
}

Kelto_MetaTaggedResource_LibraryBase::~Kelto_MetaTaggedResource_LibraryBase()
{
    // The table holds bare pointers, so the lists are deleted here. Only the values go, which
    // leaves the nodes intact for the walk.
    for (u32 uBucket = 0; uBucket < m_xTagLists.GetBucketCount(); ++uBucket)
        for (auto* pxNode = m_xTagLists.GetBucketHead(uBucket); pxNode; pxNode = pxNode->m_pxNext)
            delete pxNode->m_xPair.m_tValue;
}

u32 Kelto_MetaTaggedResource_LibraryBase::GetListHash(const u32* puTags, u32 uCount)
{
    if (uCount == 0)
        return 0;
    // The bytes are hashed in order, so callers must sort the list first or the same tags would
    // generally give another key.
    return Kelto_GetHashID_Bytes(puTags, static_cast<std::size_t>(uCount) * sizeof(u32));
}

bool Kelto_MetaTaggedResource_LibraryBase::SortTagList(Kelto_MetaTag_List& rxList, bool bReportUnknown)
{
    const u32 uCount = rxList.GetSize();
    SortItem* pxItems = KELTO_NEW SortItem[uCount ? uCount : 1];
    if (!pxItems)
        return false;
    bool bAllKnown = true;
    for (u32 u = 0; u < uCount; ++u)
    {
        const Kelto_MetaTag_AncestorsEntry* pxEntry = Kelto_MetaTag_Library::FindAncestors(rxList[u]);
        if (!pxEntry)
        {
            KELTO_ASSERTF(!bReportUnknown, "Register with unkown tag 0x%x", rxList[u]);
            bAllKnown = false;
            break;
        }
        pxItems[u] = SortItem{pxEntry->m_uSortKey, rxList[u], u};
    }
    // The list is written back only when every tag was found, so a failure never leaves it half
    // sorted.
    if (bAllKnown)
    {
        SortItems(pxItems, uCount);
        for (u32 u = 0; u < uCount; ++u)
            rxList[u] = pxItems[u].uTag;
    }
    delete[] pxItems;
    return bAllKnown;
}

// An equal hash does not prove equal lists, so the tags themselves are compared. A mismatch is
// reported and gives false, and each caller decides whether to go on: FindList continues, while
// UnfileTagList stops.
bool Kelto_MetaTaggedResource_LibraryBase::CheckListHashCollision(const char* szName, u32 uListHash,
                                                                  const Kelto_MetaTag_List& xList) const
{
    Kelto_MetaTag_List* const* ppxFiled = m_xTagLists.Find(uListHash);
    if (!ppxFiled)
        return true;
    const Kelto_MetaTag_List& xFiled = **ppxFiled;
    u32 uNew = 0;
    u32 uOld = 0;
    bool bSame = true;
    while (uNew < xList.GetSize() && uOld < xFiled.GetSize())
    {
        // Zeros in the new list stand for no tag and are stepped over: [A, 0, B] matches a filed
        // [A, B].
        while (uNew < xList.GetSize() && xList[uNew] == 0)
            ++uNew;
        if (uNew >= xList.GetSize())
        {
            bSame = false;
            break;
        }
        if (xList[uNew] != xFiled[uOld])
        {
            bSame = false;
            break;
        }
        ++uNew;
        ++uOld;
    }
    if (bSame)
        return true;

    Kelto_StringBuffer<2048> xMessage;
    if (szName)
        xMessage.AppendFormat("%s", szName);
    xMessage.AppendFormat("%s", " : The Two meta tag lists <<");
    for (u32 u = 0; u < xList.GetSize(); ++u)
        xMessage.AppendFormat("< 0x%08X >", xList[u]);
    xMessage.AppendFormat("%s", ">> and <<");
    for (u32 u = 0; u < xFiled.GetSize(); ++u)
        xMessage.AppendFormat("0x%08X >", xFiled[u]);
    xMessage.AppendFormat("%s", "Have the same hash value. Change one of the tags names.");
    KELTO_ASSERTF(false, "%s", xMessage.GetString());
    return false;
}

// Gives up at once if any element's tag has no ancestors entry or its cursor no usable position,
// since no combination could then satisfy the query.
const void* Kelto_MetaTaggedResource_LibraryBase::FindList(const Kelto_MetaTag_Query& xQuery)
{
    const u32 uNumElements =
        xQuery.uNumElements < KELTO_METATAG_QUERY_MAX_SIZE ? xQuery.uNumElements : KELTO_METATAG_QUERY_MAX_SIZE;
    MetaTagQueryData axCursors[KELTO_METATAG_QUERY_MAX_SIZE];
    SortItem axOrder[KELTO_METATAG_QUERY_MAX_SIZE];
    for (u32 u = 0; u < uNumElements; ++u)
    {
        const Kelto_MetaTag_QueryElement& xElement = xQuery.axElements[u];
        const Kelto_MetaTag_AncestorsEntry* pxEntry = Kelto_MetaTag_Library::FindAncestors(xElement.uTagHash);
        if (!pxEntry || !axCursors[u].Initialise(*pxEntry, xElement.uFallbackMode))
            return nullptr;
        axOrder[u] = SortItem{pxEntry->m_uSortKey, xElement.uTagHash, u};
    }
    // Two orders are in use: axOrder gives the tag order for hashing, while the cursors stay in
    // query order, which decides what falls back first. The sorted order comes from the queried
    // tags and is kept while they fall back.
    SortItems(axOrder, uNumElements);

    // The scratch list belongs to the library, so two searches on the same library must not
    // overlap.
    Kelto_MetaTag_List& xCandidate = m_xCandidate;
    if (!xCandidate.Reserve(KELTO_METATAG_QUERY_MAX_SIZE))
        return nullptr;
    for (;;)
    {
        xCandidate.Clear();
        for (u32 u = 0; u < uNumElements; ++u)
        {
            // An element that has fallen back to no tag adds nothing, so the candidate may be
            // shorter than the query.
            const u32 uTag = axCursors[axOrder[u].uIndex].GetCurrentTag();
            if (uTag != 0)
                xCandidate.PushBack(uTag);
        }
        const u32 uHash = GetListHash(xCandidate);
        CheckListHashCollision("FindResource", uHash, xCandidate);
        if (const void* pxList = FindResourceList(uHash))
            return pxList;
        // The last element falls back first; the ones after an advancing
        // element start again from their own tags.
        u32 uAdvanced = uNumElements;
        // Take A, which may fall back to its parent P, and B, which may fall back to no tag. The
        // candidates are [A, B], [A], [P, B] and [P], and the first one with resources wins.
        while (uAdvanced > 0)
        {
            --uAdvanced;
            if (axCursors[uAdvanced].Advance())
            {
                for (u32 u = uAdvanced + 1; u < uNumElements; ++u)
                    axCursors[u].Reset();
                break;
            }
            if (uAdvanced == 0)
                return nullptr;
        }
        // An empty query has no cursor to advance, so without this exit the outer loop would never
        // end.
        if (uNumElements == 0)
            return nullptr;
    }
}

bool Kelto_MetaTaggedResource_LibraryBase::PrepareRegister(const Kelto_MetaTag_List& xTags,
                                                           Kelto_MetaTag_List& rxSorted, u32& ruHash) const
{
    if (xTags.IsEmpty())
        return false;
    const Kelto_MetaTag_Library& xLibrary = Kelto_MetaTag_Library::GetGlobal();
    for (u32 u = 0; u < xTags.GetSize(); ++u)
        if (!xLibrary.FindTag(xTags[u]))
            return false;
    rxSorted = xTags;
    // A tag the library holds can still lack an ancestors entry if it is deeper than
    // MAX_TAG_DEPTH. The sort then reports it and the list is hashed in its given order.
    SortTagList(rxSorted, true);
    ruHash = GetListHash(rxSorted);
    CheckListHashCollision("Register", ruHash, rxSorted);
    return true;
}

void Kelto_MetaTaggedResource_LibraryBase::FileTagList(u32 uListHash, const Kelto_MetaTag_List& xSorted)
{
    // The first list filed under a hash stays. The table owns the copy made below, which is
    // deleted here only if the insert fails.
    if (m_xTagLists.Contains(uListHash))
        return;
    Kelto_MetaTag_List* pxCopy = KELTO_NEW Kelto_MetaTag_List(xSorted);
    if (pxCopy && !m_xTagLists.Insert(uListHash, pxCopy))
        delete pxCopy;
}

void Kelto_MetaTaggedResource_LibraryBase::UnfileTagList(const Kelto_MetaTag_List& xTags)
{
    // The tags come in the resource's own order and must be sorted again to reach the hash they
    // were filed under. This relies on the sort keys being the same as at registration.
    Kelto_MetaTag_List xSorted(xTags);
    SortTagList(xSorted, false);
    const u32 uHash = GetListHash(xSorted);
    if (!CheckListHashCollision("Unregister", uHash, xSorted))
        return;
    Kelto_MetaTag_List** ppxFiled = m_xTagLists.Find(uHash);
    if (!ppxFiled)
        return;
    // The pointer leads into the table, so the list has to be deleted before its entry is removed.
    delete *ppxFiled;
    m_xTagLists.Remove(uHash);
}

void Kelto_MetaTaggedResource_LibraryBase::UpdateRegisterCounts(const Kelto_MetaTag_List& xTags, bool bAdd)
{
    // A tag listed twice is counted twice, both up and down. A resource's tags must therefore not
    // change while it is registered, or the counts drift.
    for (u32 u = 0; u < xTags.GetSize(); ++u)
        UpdateAnimationRegisterForTag(xTags[u], bAdd);
}

void Kelto_MetaTaggedResource_LibraryBase::UpdateAnimationRegisterForTag(u32 uTag, bool bAdd)
{
    const Kelto_MetaTag_AncestorsTable& xTable = Kelto_MetaTag_Library::GetMetaTagsTable();
    // Chains lead only upwards, so descendants are found by scanning the whole table. Registering
    // a root raises node 0 in its own entry and node 1 in the entry of a direct child.
    for (u32 uBucket = 0; uBucket < xTable.GetBucketCount(); ++uBucket)
    {
        for (auto* pxNode = xTable.GetBucketHead(uBucket); pxNode; pxNode = pxNode->m_pxNext)
        {
            Kelto_Collection_Vector<Kelto_MetaTag_Node>& xNodes = pxNode->m_xPair.m_tValue->m_xNodes;
            for (u32 v = 0; v < xNodes.GetSize(); ++v)
            {
                Kelto_MetaTag_Node& xTagNode = xNodes[v];
                if (xTagNode.m_uTagHashID != uTag)
                    continue;
                if (bAdd)
                {
                    ++xTagNode.m_uNumberOfRegistersAnimations;
                }
                else
                {
                    KELTO_ASSERTF(xTagNode.m_uNumberOfRegistersAnimations > 0,
                                  "UpdateAnimationRegisterForTag mismatch for 0x%x", uTag);
                    // Without this guard a count of 0 would wrap to 0xFFFFFFFF, and searches would
                    // treat the tag as registered.
                    if (xTagNode.m_uNumberOfRegistersAnimations > 0)
                        --xTagNode.m_uNumberOfRegistersAnimations;
                }
                break;
            }
        }
    }
}
