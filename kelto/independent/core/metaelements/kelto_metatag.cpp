/*
 * Loads tags that name their parents by hash, flattens each parent chain into a run-time ancestors
 * table, and merges or filters tag lists by how their tags are related. Reading adds to m_xTags
 * and then rebuilds the table, which is a snapshot: later tag changes need another rebuild. The
 * table is shared by the whole process, so rebuilding it for one library discards another's
 * entries. The list methods do not use it; they follow parent hashes through m_xTags, where hash 0
 * ends a chain.
 */
#include "kelto/independent/core/metaelements/kelto_metatag.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_versionedreader.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"

namespace
{
// Frees its entries at exit.
struct AncestorsTableHolder
{
    AncestorsTableHolder() : m_xTable(Kelto_MetaTag_Library::NUM_ANCESTOR_BUCKETS) {}
    ~AncestorsTableHolder() { Clear(); }
    // The table holds raw pointers to entries allocated by the build, so they are deleted before
    // it forgets them. Pointers obtained earlier from FindAncestors are dangling afterwards.
    void Clear()
    {
        for (u32 uBucket = 0; uBucket < m_xTable.GetBucketCount(); ++uBucket)
            for (auto* pxNode = m_xTable.GetBucketHead(uBucket); pxNode; pxNode = pxNode->m_pxNext)
                delete pxNode->m_xPair.m_tValue;
        m_xTable.Clear();
    }
    Kelto_MetaTag_AncestorsTable m_xTable;
};

AncestorsTableHolder& GetAncestorsHolder()
{
    // Created on first use, so it is ready even for callers that run during static initialisation.
    static AncestorsTableHolder s_xHolder;
    return s_xHolder;
}

// The fewest bytes one stored tag entry takes: key, record version, an empty
// name and the parent hash.
const u32 MIN_TAG_ENTRY_BYTES = 16;
} // namespace

// ---------------------------------------------------------------------------
// Tag

Kelto_MetaTag::Kelto_MetaTag(const char* szName, u32 uParentHashID, u32 uSortKey)
    : m_xName(szName), m_uHashID(Kelto_GetHashID(szName)), m_uParentHashID(uParentHashID), m_uSortKey(uSortKey)
{
}

bool Kelto_MetaTag::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    if (uVersion != 1 && uVersion != 2)
    {
        KELTO_ASSERTF(false,
                      "Unexpected chunk-version found in \"Kelto_MetaTag::ReadFromChunkStream()\" (found %u expecting %u)",
                      uVersion, 2u);
        return false;
    }
    xStream.ReadStringObject(&m_xName);
    xStream >> m_uParentHashID;
    // Version 1 records end at the parent hash; reading a key from one would consume bytes of the
    // next entry.
    if (uVersion == 2)
        xStream >> m_uSortKey;
    else
        m_uSortKey = NO_SORT_KEY;
    // The tag's own hash is not stored but derived from the name, so the two agree after loading.
    // The parent is stored only as a hash.
    m_uHashID = Kelto_GetHashID(m_xName.GetString());
    return true;
}

bool Kelto_MetaTag::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    const u32 uVersion = 2;
    xStream << uVersion;
    // A null name still goes out as a zero-length string, because the reader expects a name before
    // the parent hash.
    if (m_xName.IsNull())
        xStream.WriteChunkString(nullptr, 0);
    else
        xStream.WriteStringObject(m_xName);
    xStream << m_uParentHashID << m_uSortKey;
    return true;
}

// ---------------------------------------------------------------------------
// Library

Kelto_MetaTag_Library::Kelto_MetaTag_Library() : m_xTags(NUM_BUCKETS) {}

Kelto_MetaTag_Library& Kelto_MetaTag_Library::GetGlobal()
{
    static Kelto_MetaTag_Library s_xLibrary;
    return s_xLibrary;
}

Kelto_MetaTag_AncestorsTable& Kelto_MetaTag_Library::GetMetaTagsTable()
{
    return GetAncestorsHolder().m_xTable;
}

// Gives null for a hash without an entry. The entry stays owned by the table and lasts until the
// table is next cleared.
Kelto_MetaTag_AncestorsEntry* Kelto_MetaTag_Library::FindAncestors(u32 uTagHash)
{
    Kelto_MetaTag_AncestorsEntry** ppxEntry = GetMetaTagsTable().Find(uTagHash);
    return ppxEntry ? *ppxEntry : nullptr;
}

void Kelto_MetaTag_Library::ClearMetaTagsTable()
{
    GetAncestorsHolder().Clear();
}

bool Kelto_MetaTag_Library::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_Chunk_VersionedReader<> xReader(xStream);
    // An unknown version does not stop the read; it only makes the final result false.
    const bool bVersionKnown = xReader.ReadVersion(2, 0xFFFFFFFFu);

    bool bCollectionRead = false;
    u32 uCollectionVersion = 0;
    xStream >> uCollectionVersion;
    if (uCollectionVersion != 1)
    {
        KELTO_ASSERT(false, "Unexpected chunk-version found when reading collection");
    }
    else
    {
        u32 uCount = 0;
        xStream >> uCount;
        const u32 uBytesLeft = xStream.GetBytesLeft();
        // Multiplied in 64 bits because 32 would wrap: 0x10000001 entries times 16 would become 16
        // and pass the test.
        if (static_cast<u64>(uCount) * MIN_TAG_ENTRY_BYTES > uBytesLeft)
        {
            KELTO_ASSERTF(false, "Kelto_MetaTag_Library::ReadFromChunkStream - %u tags but %u bytes left", uCount,
                          uBytesLeft);
        }
        else
        {
            bCollectionRead = true;
            for (u32 u = 0; u < uCount; ++u)
            {
                Kelto_MetaTag xTag;
                u32 uKey = 0;
                xStream >> uKey;
                xTag.ReadFromChunkStream(xStream);
                if (!m_xTags.Insert(uKey, xTag))
                {
                    // Tags inserted before the refusal stay in the library.
                    bCollectionRead = false;
                    break;
                }
            }
        }
    }
    // Runs after a failed read too, so the table matches whatever tags the library now holds.
    RebuildAncestorsTable();
    return bVersionKnown && bCollectionRead;
}

void Kelto_MetaTag_Library::RebuildAncestorsTable() const
{
    // Must come first: the build skips hashes already in the table, so old entries would survive
    // with outdated ancestors.
    ClearMetaTagsTable();
    BuildMetaTagsAncestorsTable(*this);
}

// Makes repeated passes, because bucket order may present a child before its parent. A tag gets
// its entry once it has no parent or its parent's entry exists, and then copies the parent's nodes
// behind its own. For hand under limb under root, the nodes are hand, limb, root and the 0
// terminal.
void BuildMetaTagsAncestorsTable(const Kelto_MetaTag_Library& xMetaTagLibrary)
{
    Kelto_MetaTag_AncestorsTable& s_xMetaTagsTable = Kelto_MetaTag_Library::GetMetaTagsTable();
    const Kelto_MetaTag_Library::TagTable& xTags = xMetaTagLibrary.GetTags();
    bool bTooDeep = false;
    for (;;)
    {
        bool bWorkRequired = false;
        bool bWorkInProgress = false;
        for (u32 uBucket = 0; uBucket < xTags.GetBucketCount(); ++uBucket)
        {
            for (auto* pxNode = xTags.GetBucketHead(uBucket); pxNode; pxNode = pxNode->m_pxNext)
            {
                const Kelto_MetaTag& xTag = pxNode->m_xPair.m_tValue;
                // Built in an earlier pass, or already built for another tag with the same hash.
                if (s_xMetaTagsTable.Contains(xTag.GetHashID()))
                    continue;
                const Kelto_MetaTag_AncestorsEntry* pxParentEntry = nullptr;
                if (xTag.GetParentHashID() != 0)
                {
                    pxParentEntry = Kelto_MetaTag_Library::FindAncestors(xTag.GetParentHashID());
                    // A parent that comes later and one that does not exist look the same here;
                    // only a pass without progress tells them apart.
                    if (!pxParentEntry)
                    {
                        bWorkRequired = true;
                        continue;
                    }
                    // The parent's nodes end with the terminal, so they count the parent's depth plus one.
                    if (pxParentEntry->m_xNodes.GetSize() > Kelto_MetaTag_Library::MAX_TAG_DEPTH)
                    {
                        // The flag is the condition: false for the first deep tag and true after
                        // it, so one build reports this once.
                        KELTO_ASSERTF(bTooDeep, "BuildMetaTagsAncestorsTable - tags deeper than %u levels get no entry",
                                      Kelto_MetaTag_Library::MAX_TAG_DEPTH);
                        bTooDeep = true;
                        // Tags below this one then wait for a parent entry that is not made, and
                        // the build ends at the no-progress exit.
                        continue;
                    }
                }
                Kelto_MetaTag_AncestorsEntry* pxEntry = KELTO_NEW Kelto_MetaTag_AncestorsEntry;
                if (!pxEntry)
                    return;
                pxEntry->m_uSortKey = xTag.GetSortKey();
                // A root inherits nothing, so the 1 is room for its terminal; the tag's own node
                // is the extra one reserved below.
                const u32 uNumInherited = pxParentEntry ? pxParentEntry->m_xNodes.GetSize() : 1;
                pxEntry->m_xNodes.Reserve(uNumInherited + 1);
                pxEntry->m_xNodes.PushBack(Kelto_MetaTag_Node{xTag.GetHashID(), 0});
                if (pxParentEntry)
                {
                    for (u32 u = 0; u < pxParentEntry->m_xNodes.GetSize(); ++u)
                        pxEntry->m_xNodes.PushBack(pxParentEntry->m_xNodes[u]);
                }
                else
                {
                    pxEntry->m_xNodes.PushBack(Kelto_MetaTag_Node{0, 0});
                }
                if (!s_xMetaTagsTable.Insert(xTag.GetHashID(), pxEntry))
                {
                    // The table did not take the entry, so it is freed here.
                    delete pxEntry;
                    continue;
                }
                bWorkInProgress = true;
            }
        }
        // Another pass would see the same table and stall again: the awaited parents are missing,
        // too deep or chained in a circle. Entries already built remain.
        if (bWorkRequired && !bWorkInProgress)
        {
            KELTO_ASSERT(!bWorkRequired || bWorkInProgress,
                         "BuildMetaTagsAncestorsTable - could not advance there must be some bug");
            return;
        }
        // A pass that added something is followed by another, so even a library of roots alone
        // takes two passes.
        if (!bWorkInProgress)
            break;
    }
    KELTO_ASSERT(xMetaTagLibrary.GetSize() == s_xMetaTagsTable.GetSize(),
                 "BuildMetaTagsAncestorsTable - Not all tags were copied to run time library");
}

// Walks upward from xTag, so the argument order matters: root is an ancestor of hand, but not the
// reverse. A parent hash with no tag in the library ends the walk as unrelated.
bool Kelto_MetaTag_Library::IsSameOrAncestor(const Kelto_MetaTag& xAncestor, const Kelto_MetaTag& xTag) const
{
    // Damaged data may chain parents in a circle: no true chain is longer than
    // the library, so a longer walk ends as not found.
    u32 uSteps = m_xTags.GetSize() + 1;
    for (u32 h = xTag.GetHashID(); h != 0 && uSteps != 0; --uSteps)
    {
        if (h == xAncestor.GetHashID())
            return true;
        const Kelto_MetaTag* pxTag = FindTag(h);
        if (!pxTag)
            return false;
        h = pxTag->GetParentHashID();
    }
    return false;
}

// Equal hashes match even when the library does not know the tag. Without bRelated the lookup is
// skipped and only equality counts.
bool Kelto_MetaTag_Library::ContainsRelatedTag(u32 uTagHash, const Kelto_MetaTag_List& xList, bool bRelated) const
{
    const Kelto_MetaTag* pxTag = bRelated ? FindTag(uTagHash) : nullptr;
    for (u32 u = 0; u < xList.GetSize(); ++u)
    {
        const u32 uOther = xList[u];
        if (uOther == uTagHash)
            return true;
        if (!pxTag)
            continue;
        const Kelto_MetaTag* pxOther = FindTag(uOther);
        if (pxOther && (IsSameOrAncestor(*pxTag, *pxOther) || IsSameOrAncestor(*pxOther, *pxTag)))
            return true;
    }
    return false;
}

// In strict mode a tag is dropped when xOther holds it or one of its ancestors. Otherwise the more
// specific tag is preferred: a descendant in xOther drops it and an ancestor there keeps it. Tags
// unknown to the library are not added, and unknown entries in xOther are ignored.
bool Kelto_MetaTag_Library::AddTagIfCompatible(u32 uTagHash, const Kelto_MetaTag_List& xOther, bool bStrict,
                                               Kelto_MetaTag_List& rxOut) const
{
    const Kelto_MetaTag* pxTag = FindTag(uTagHash);
    if (!pxTag)
        return false;
    for (u32 u = 0; u < xOther.GetSize(); ++u)
    {
        const Kelto_MetaTag* pxOther = FindTag(xOther[u]);
        if (!pxOther)
            continue;
        const bool bSame = pxOther == pxTag;
        if (bStrict)
        {
            if (bSame || IsSameOrAncestor(*pxOther, *pxTag))
                return false;
            continue;
        }
        // An equal tag settles nothing in this mode, as a later entry may still be a descendant.
        if (bSame)
            continue;
        // The first related entry decides, so the order of xOther can matter.
        if (IsSameOrAncestor(*pxOther, *pxTag))
            return rxOut.PushBack(uTagHash);
        if (IsSameOrAncestor(*pxTag, *pxOther))
            return false;
    }
    return rxOut.PushBack(uTagHash);
}

namespace
{
// Compares position by position, so a new order also counts as a change. This must precede the
// assignment, which overwrites the old list.
bool ReplaceIfChanged(Kelto_MetaTag_List& rxA, const Kelto_MetaTag_List& xOut)
{
    bool bChanged = xOut.GetSize() != rxA.GetSize();
    for (u32 u = 0; !bChanged && u < xOut.GetSize(); ++u)
        bChanged = xOut[u] != rxA[u];
    rxA = xOut;
    return bChanged;
}
} // namespace

// Both loops test against the original lists, since rxA is replaced only at the end. Merging
// [limb] with [hand] gives [hand]: limb gives way to its descendant, and hand is kept because limb
// is its ancestor.
bool Kelto_MetaTag_Library::MergeTagLists(Kelto_MetaTag_List& rxA, const Kelto_MetaTag_List& xB) const
{
    Kelto_MetaTag_List xOut;
    xOut.Reserve(rxA.GetSize() + xB.GetSize());
    for (u32 u = 0; u < rxA.GetSize(); ++u)
        AddTagIfCompatible(rxA[u], xB, false, xOut);
    for (u32 u = 0; u < xB.GetSize(); ++u)
        AddTagIfCompatible(xB[u], rxA, false, xOut);
    return ReplaceIfChanged(rxA, xOut);
}

// Removes from rxA what xB already covers: [hand, head] against [limb] leaves [head] when only
// hand lies under limb. Nothing from xB is added.
bool Kelto_MetaTag_Library::RemoveCoveredTags(Kelto_MetaTag_List& rxA, const Kelto_MetaTag_List& xB) const
{
    Kelto_MetaTag_List xOut;
    xOut.Reserve(rxA.GetSize() > xB.GetSize() ? rxA.GetSize() : xB.GetSize());
    for (u32 u = 0; u < rxA.GetSize(); ++u)
        AddTagIfCompatible(rxA[u], xB, true, xOut);
    return ReplaceIfChanged(rxA, xOut);
}
