#ifndef KELTO_METATAG_H
#define KELTO_METATAG_H

// Meta tags label animation resources and AI animation templates. Tags form a
// forest (a tag may name a parent), shipped in the META chunk; the library
// keeps the tags, and the run-time ancestors table gives every tag its chain of
// ancestors up to its root, followed by a terminal node that stands for no tag.

#include "kelto/independent/collections/kelto_collection_hashtable.h"
#include "kelto/independent/collections/kelto_collection_vector.h"
#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/core/kelto_types.h"

class Kelto_Chunk_Stream;

typedef Kelto_Collection_Vector<u32> Kelto_MetaTag_List;

class Kelto_MetaTag
{
public:
    static constexpr u32 NO_SORT_KEY = 0xFFFFFFFFu;

    Kelto_MetaTag() : m_uHashID(0), m_uParentHashID(0), m_uSortKey(NO_SORT_KEY) {}
    // Tool and test form; the hash is computed from the name.
    Kelto_MetaTag(const char* szName, u32 uParentHashID, u32 uSortKey);

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream);
    bool WriteToChunkStream(Kelto_Chunk_Stream& xStream) const;

    const Kelto_String& GetName() const { return m_xName; }
    u32 GetHashID() const { return m_uHashID; }
    u32 GetParentHashID() const { return m_uParentHashID; }
    u32 GetSortKey() const { return m_uSortKey; }

private:
    Kelto_String m_xName;
    u32 m_uHashID;
    u32 m_uParentHashID;
    u32 m_uSortKey;
};

struct Kelto_MetaTag_Node
{
    u32 m_uTagHashID;
    // How many registered resources carry this tag; the resource libraries keep it.
    u32 m_uNumberOfRegistersAnimations;
};

// [tag, parent, ..., root, terminal (tag hash 0)].
struct Kelto_MetaTag_AncestorsEntry
{
    Kelto_Collection_Vector<Kelto_MetaTag_Node> m_xNodes;
    u32 m_uSortKey;
};

typedef Kelto_Collection_HashTable<u32, Kelto_MetaTag_AncestorsEntry*> Kelto_MetaTag_AncestorsTable;

class Kelto_MetaTag_Library
{
public:
    typedef Kelto_Collection_HashTable<u32, Kelto_MetaTag> TagTable;
    static constexpr u32 NUM_BUCKETS = 128;
    static constexpr u32 NUM_ANCESTOR_BUCKETS = 1024;
    // Every ancestors entry copies its whole chain, so a chain as long as the
    // library would cost time and memory in the square of its length; tags
    // deeper than this (a root is at depth 1) get no entry.
    static constexpr u32 MAX_TAG_DEPTH = 64;

    Kelto_MetaTag_Library();

    // The META chunk body; rebuilds the ancestors table in any case.
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream);
    void Clear() { m_xTags.Clear(); }
    // Files a copy of the tag under the key; false when the key is taken.
    bool AddTag(u32 uKey, const Kelto_MetaTag& xTag) { return m_xTags.Insert(uKey, xTag); }
    const Kelto_MetaTag* FindTag(u32 uKey) const { return m_xTags.Find(uKey); }
    u32 GetSize() const { return m_xTags.GetSize(); }
    const TagTable& GetTags() const { return m_xTags; }

    // Empties the ancestors table and builds it from this library.
    void RebuildAncestorsTable() const;

    bool IsSameOrAncestor(const Kelto_MetaTag& xAncestor, const Kelto_MetaTag& xTag) const;
    bool ContainsRelatedTag(u32 uTagHash, const Kelto_MetaTag_List& xList, bool bRelated) const;
    bool AddTagIfCompatible(u32 uTagHash, const Kelto_MetaTag_List& xOther, bool bStrict, Kelto_MetaTag_List& rxOut) const;
    bool MergeTagLists(Kelto_MetaTag_List& rxA, const Kelto_MetaTag_List& xB) const;
    bool RemoveCoveredTags(Kelto_MetaTag_List& rxA, const Kelto_MetaTag_List& xB) const;

    // The one library the META chunk fills.
    static Kelto_MetaTag_Library& GetGlobal();
    // The run-time ancestors table (s_xMetaTagsTable).
    static Kelto_MetaTag_AncestorsTable& GetMetaTagsTable();
    static Kelto_MetaTag_AncestorsEntry* FindAncestors(u32 uTagHash);
    static void ClearMetaTagsTable();

private:
    TagTable m_xTags;
};

void BuildMetaTagsAncestorsTable(const Kelto_MetaTag_Library& xMetaTagLibrary);

#endif
