/*
 * Keeps the blueprint types in one static table keyed by type hash, fills it from chunk streams
 * and answers lookups by hash or by position. Loading has two stages: records are first read into
 * a private ReadTypes, then EnterTypes puts them in the table on the main thread and links
 * children to parents. Linking needs its type already in the table, and it cuts parent cycles and
 * overlong chains so that later walks up the parents end. The table owns the types, and a type
 * owns its blueprints and graph store, so replacing or destroying a type invalidates pointers
 * handed out for it.
 */
#include "kelto/independent/blueprint/kelto_blueprint_system.h"

#include <memory>
#include <vector>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/chunksystem/kelto_chunk_loader.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_graph_store.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_printf.h"
#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/debugging/kelto_assert.h"

const Kelto_Any_Blueprint Kelto_Blueprint_System::s_xEmptyBlueprint(0, 0);
const Kelto_Any_BlueprintParam Kelto_Blueprint_System::s_xEmptyBlueprintParam(0, 0, 0);

namespace
{
typedef Kelto_Collection_HashTable<u32, Kelto_Blueprint_Type*> TypeTable;

TypeTable& GetTypes()
{
    // Built on the first call, so code that runs during static initialisation can already use the
    // table.
    static TypeTable s_xTypes(Kelto_Blueprint_System::NUM_TYPE_BUCKETS);
    return s_xTypes;
}

// Types in the table's walk order: buckets ascending, newest first.
template <class F>
bool WalkTypes(F&& xVisit)
{
    const TypeTable& xTypes = GetTypes();
    for (u32 uBucket = 0; uBucket < xTypes.GetBucketCount(); ++uBucket)
        for (const TypeTable::Node* pxNode = xTypes.GetBucketHead(uBucket); pxNode; pxNode = pxNode->m_pxNext)
            if (!xVisit(pxNode->m_xPair.m_tKey, *pxNode->m_xPair.m_tValue))
                return false;
    return true;
}

// The blueprints of one type, or of every type for type hash 0.
template <class F>
void WalkBlueprints(u32 uTypeHashID, F&& xVisit)
{
    // An unknown type hash visits nothing. For type hash 0 the result of each type's walk is
    // handed on to WalkTypes, so a visitor that returns false ends the walk over the remaining
    // types too.
    if (uTypeHashID != 0)
    {
        Kelto_Blueprint_Type* const* ppxType = GetTypes().Find(uTypeHashID);
        if (ppxType)
            (*ppxType)->Walk(xVisit);
        return;
    }
    WalkTypes([&](u32, const Kelto_Blueprint_Type& xType) { return xType.Walk(xVisit); });
}

// The n-th blueprint of the walk that passes the filter.
template <class F>
Kelto_Blueprint* FindNth(u32 uTypeHashID, u32 uIndex, F&& xFilter)
{
    Kelto_Blueprint* pxFound = nullptr;
    u32 uSeen = 0;
    WalkBlueprints(uTypeHashID, [&](Kelto_Blueprint* pxBlueprint) {
        if (!xFilter(*pxBlueprint))
            return true;
        // Counts only blueprints that passed the filter. If the second and fourth of a walk pass,
        // index 0 gives the second and index 1 the fourth; index 2 runs out and leaves the result
        // null.
        if (uSeen++ == uIndex)
        {
            pxFound = pxBlueprint;
            return false;
        }
        return true;
    });
    return pxFound;
}

template <class F>
u32 CountMatching(u32 uTypeHashID, F&& xFilter)
{
    u32 uCount = 0;
    WalkBlueprints(uTypeHashID, [&](Kelto_Blueprint* pxBlueprint) {
        if (xFilter(*pxBlueprint))
            ++uCount;
        return true;
    });
    return uCount;
}

// The fewest bytes a stored record takes: a type record (hash and count) and a
// blueprint record (version, hash, parent hash, count).
const u32 MIN_TYPE_BYTES = 8;
const u32 MIN_BLUEPRINT_BYTES = 16;

// Rejects a count the remaining data cannot hold, before buckets are allocated or records read for
// it. With 100 bytes left, 12 types of at least 8 bytes pass (96) and 13 do not (104).
bool CheckCount(u64 uCount, u32 uMinBytes, Kelto_Chunk_Stream& xStream, const char* szWhat)
{
    const u32 uBytesLeft = xStream.GetBytesLeft();
    // The product is formed in 64 bits. In 32 bits a count of 0x20000000 times 8 would wrap to 0
    // and pass.
    if (uCount * uMinBytes <= uBytesLeft)
        return true;
    KELTO_ASSERTF(false, "Kelto_Blueprint_System::ReadFromChunkStream - %u %s but %u bytes left",
                  static_cast<u32>(uCount), szWhat, uBytesLeft);
    return false;
}
} // namespace

// A type record read from a chunk, not yet in the table: linked once it is entered, unless its
// reading stopped before its blueprints were all there.
struct Kelto_Blueprint_System::ReadTypes
{
    struct Type
    {
        u32 uTypeHashID;
        // Owns the type until EnterTypes has inserted it in the table, so a type that is never
        // entered is freed together with this list.
        std::unique_ptr<Kelto_Blueprint_Type> pxType;
        bool bLink;
    };
    std::vector<Type> axTypes;
};

// ---------------------------------------------------------------------------
// Type

Kelto_Blueprint_Type::Kelto_Blueprint_Type() : m_xBlueprints(0), m_pxGraphStore(KELTO_NEW Kelto_GraphStore) {}

Kelto_Blueprint_Type::~Kelto_Blueprint_Type()
{
    // The hash table holds plain pointers, so the blueprints are deleted one by one before the
    // table that lists them is destroyed.
    Walk([](Kelto_Blueprint* pxBlueprint) {
        delete pxBlueprint;
        return true;
    });
    m_xBlueprints.Destroy();
    delete m_pxGraphStore;
}

// Rounds up to a power of two, about one bucket per blueprint: 5 gives 8, 8 stays 8, and 0 and 1
// are returned as they are.
u32 Kelto_Blueprint_Type::GetBucketCountFor(u32 uNumBlueprints)
{
    if (uNumBlueprints <= 1)
        return uNumBlueprints;
    u32 uBuckets = 1;
    // The second condition stops at the highest power of two a u32 can hold. One more shift would
    // give 0, and the loop would never end.
    while (uBuckets < uNumBlueprints && uBuckets < 0x80000000u)
        uBuckets <<= 1;
    return uBuckets;
}

void Kelto_Blueprint_Type::SetBucketCount(u32 uBucketCount)
{
    m_xBlueprints.Initialise(uBucketCount);
}

Kelto_Blueprint* Kelto_Blueprint_Type::Find(Kelto_Hash_ID uKey) const
{
    // A type that is empty, or whose reading stopped before its bucket count was set, has no
    // buckets. It is answered here, before the hash table is searched.
    if (m_xBlueprints.GetBucketCount() == 0)
        return nullptr;
    Kelto_Blueprint* const* ppxBlueprint = m_xBlueprints.Find(uKey);
    return ppxBlueprint ? *ppxBlueprint : nullptr;
}

// ---------------------------------------------------------------------------
// System

void Kelto_Blueprint_System::DestroyAllTypes()
{
    TypeTable& xTypes = GetTypes();
    // Deletes the types but leaves the table's nodes in place, so the walk can go on. Until the
    // Clear below, the nodes hold dangling pointers and nothing may look up a type.
    WalkTypes([](u32, Kelto_Blueprint_Type& xType) {
        delete &xType;
        return true;
    });
    xTypes.Clear();
}

// Also empties the table, so calling it again without a Shutdown in between drops all loaded
// types.
void Kelto_Blueprint_System::Initialise()
{
    DestroyAllTypes();
}

void Kelto_Blueprint_System::Shutdown()
{
    DestroyAllTypes();
}

void Kelto_Blueprint_System::Reset()
{
    Shutdown();
    Initialise();
}

// Type hash 0 makes the walk cover every type. Afterwards lookups see the stored records and
// inherited values again.
void Kelto_Blueprint_System::ClearRuntimeOverrides()
{
    WalkBlueprints(0, [](Kelto_Blueprint* pxBlueprint) {
        pxBlueprint->ClearRuntimeFloats();
        return true;
    });
}

Kelto_Blueprint_Type* Kelto_Blueprint_System::FindType(u32 uTypeHashID)
{
    Kelto_Blueprint_Type* const* ppxType = GetTypes().Find(uTypeHashID);
    return ppxType ? *ppxType : nullptr;
}

// Replaces a type that already has this hash, which deletes its blueprints and graph store. The
// new type starts empty, sized for the expected number of blueprints, and belongs to the table, so
// the caller must not delete it.
Kelto_Blueprint_Type* Kelto_Blueprint_System::CreateType(u32 uTypeHashID, u32 uNumBlueprints)
{
    TypeTable& xTypes = GetTypes();
    if (Kelto_Blueprint_Type* pxOld = FindType(uTypeHashID))
    {
        xTypes.Remove(uTypeHashID);
        delete pxOld;
    }
    Kelto_Blueprint_Type* pxType = KELTO_NEW Kelto_Blueprint_Type;
    if (!pxType)
        return nullptr;
    if (!xTypes.Insert(uTypeHashID, pxType))
    {
        delete pxType;
        return nullptr;
    }
    pxType->SetBucketCount(Kelto_Blueprint_Type::GetBucketCountFor(uNumBlueprints));
    return pxType;
}

void Kelto_Blueprint_System::ReadFromChunkStream(Kelto_Chunk_Stream& xStream, bool bToolData)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    if (uVersion > 3)
    {
        KELTO_ASSERTF(false, "Kelto_Blueprint_System::ReadFromChunkStream - unhandled chunk version (%u)", uVersion);
        return;
    }
    s32 iNumTypes = 0;
    xStream >> iNumTypes;
    if (iNumTypes <= 0 || !CheckCount(static_cast<u32>(iNumTypes), MIN_TYPE_BYTES, xStream, "types"))
        return;
    // The types are read apart and entered together on the main thread: the frame looks types up
    // while the loader's worker reads them.
    ReadTypes xRead;
    // Records carry no length to skip by, so after a failed one the start of the next is unknown
    // and reading stops. Types read up to then are still entered.
    for (s32 i = 0; i < iNumTypes; ++i)
        if (!ReadTypeRecord(xStream, uVersion, bToolData, xRead))
            break;
    // The lambda holds a reference to the local xRead, so this relies on the call not returning
    // before the lambda has run.
    Kelto_Chunk_RunOnMainThread([&xRead] { EnterTypes(xRead); });
}

void Kelto_Blueprint_System::EnterTypes(ReadTypes& rxRead)
{
    TypeTable& xTypes = GetTypes();
    for (ReadTypes::Type& xRead : rxRead.axTypes)
    {
        // A later chunk replaces the whole type and does not merge with it. The same holds for a
        // type hash that occurs twice in one chunk: the last record wins.
        if (Kelto_Blueprint_Type* pxOld = FindType(xRead.uTypeHashID))
        {
            xTypes.Remove(xRead.uTypeHashID);
            delete pxOld;
        }
        if (!xTypes.Insert(xRead.uTypeHashID, xRead.pxType.get()))
            return;
        // Released only after the insert succeeded. If the insert is refused, the pointer still
        // owns the type, and it is freed along with the types not yet entered.
        xRead.pxType.release();
        if (xRead.bLink)
            EstablishLinkage(xRead.uTypeHashID);
    }
}

// Reads one type in the layout of its version. Version 0 stores the count before the name and no
// keys; from version 1 the count follows the name and a key precedes each blueprint; from version
// 2 a graph store ends the record. Version 3 has the name only in tool data. False tells the
// caller to stop reading.
bool Kelto_Blueprint_System::ReadTypeRecord(Kelto_Chunk_Stream& xStream, u32 uVersion, bool bToolData,
                                            ReadTypes& rxRead)
{
    u32 uTypeHashID = 0;
    s32 iNumBlueprints = 0;
    xStream >> uTypeHashID;
    if (uVersion == 0)
    {
        xStream >> iNumBlueprints;
        xStream.SkipStringObject();
    }
    else if (uVersion < 3 || bToolData)
    {
        xStream.SkipStringObject();
    }

    Kelto_Blueprint_Type* pxType = KELTO_NEW Kelto_Blueprint_Type;
    if (!pxType)
        return false;
    // Entered even when the reading stops inside it, with the blueprints read so far and unlinked.
    rxRead.axTypes.push_back({uTypeHashID, std::unique_ptr<Kelto_Blueprint_Type>(pxType), false});
    if (uVersion >= 1)
        xStream >> iNumBlueprints;
    // A negative count is taken as 0, which gives an empty type and not a huge unsigned number.
    const u32 uNumBlueprints = iNumBlueprints > 0 ? static_cast<u32>(iNumBlueprints) : 0;
    // The key adds 4 bytes per blueprint from version 1, so 5 blueprints need at least 100 bytes
    // there and 80 in version 0.
    const u32 uMinBytes = MIN_BLUEPRINT_BYTES + (uVersion >= 1 ? 4 : 0);
    if (!CheckCount(uNumBlueprints, uMinBytes, xStream, "blueprints"))
        return false;
    pxType->SetBucketCount(Kelto_Blueprint_Type::GetBucketCountFor(uNumBlueprints));

    const bool bBlueprintToolData = uVersion < 3 || bToolData;
    for (u32 u = 0; u < uNumBlueprints; ++u)
    {
        u32 uKey = 0;
        if (uVersion >= 1)
            xStream >> uKey;
        Kelto_Blueprint* pxBlueprint = KELTO_NEW Kelto_Blueprint;
        if (!pxBlueprint)
            return false;
        if (!pxBlueprint->ReadFromChunkStream(xStream, bBlueprintToolData))
        {
            delete pxBlueprint;
            return false;
        }
        // Version 0 has no separate key, so the blueprint's own hash serves, and it is known only
        // once the record has been read.
        if (uVersion == 0)
            uKey = pxBlueprint->GetHashID();
        if (!pxType->GetBlueprints().Insert(uKey, pxBlueprint))
        {
            delete pxBlueprint;
            return false;
        }
    }

    bool bGoOn = true;
    if (uVersion >= 2)
        bGoOn = ReadGraphStore(xStream, *pxType);
    // Set even if the graph store failed, because the blueprints are complete by now and can be
    // linked. The failure only stops the reading of further types.
    rxRead.axTypes.back().bLink = true;
    return bGoOn;
}

bool Kelto_Blueprint_System::ReadGraphStore(Kelto_Chunk_Stream& xStream, Kelto_Blueprint_Type& rxType)
{
    Kelto_GraphStore* pxStore = rxType.GetGraphStore();
    return pxStore && pxStore->ReadFromChunkStream(xStream);
}

void Kelto_Blueprint_System::EstablishLinkage(u32 uTypeHashID)
{
    Kelto_Blueprint_Type* pxType = FindType(uTypeHashID);
    if (!pxType)
        return;
    pxType->Walk([&](Kelto_Blueprint* pxBlueprint) {
        pxBlueprint->EstablishLinkage(uTypeHashID);
        // Mark 0 means not yet visited. Clearing all marks here lets the linkage run again on the
        // same type, and the stamps below therefore start at 1.
        pxBlueprint->m_uLinkCheckMark = 0;
        return true;
    });

    // Every lookup walks the parent chain without a limit, so damaged data
    // whose parents form a cycle must not stay linked. Each walk stamps the
    // blueprints it passes; meeting the own stamp again closes a cycle (that
    // link is cut), meeting an older stamp joins a chain already checked.
    u32 uStamp = 0;
    pxType->Walk([&](Kelto_Blueprint* pxStart) {
        ++uStamp;
        Kelto_Blueprint* pxBlueprint = pxStart;
        while (pxBlueprint && pxBlueprint->m_uLinkCheckMark == 0)
        {
            pxBlueprint->m_uLinkCheckMark = uStamp;
            Kelto_Blueprint* pxParent = const_cast<Kelto_Blueprint*>(pxBlueprint->m_pxParent);
            // With A's parent B, B's parent C and C's parent A, the walk from A stamps all three
            // with 1, then finds A's stamp equal at C and cuts the link from C to A. A blueprint
            // that is its own parent is caught on the first step.
            if (pxParent && pxParent->m_uLinkCheckMark == uStamp)
            {
                KELTO_ASSERTF(false,
                              "Kelto_Blueprint_System::EstablishLinkage - blueprints of type 0x%08X form a parent "
                              "cycle; the link of 0x%08X to its parent 0x%08X is removed",
                              uTypeHashID, pxBlueprint->GetHashID(), pxBlueprint->GetParentHashID());
                pxBlueprint->Unlink();
                break;
            }
            pxBlueprint = pxParent;
        }
        return true;
    });

    // With no cycle left every walk ends at a root. A walk cut short of one leaves
    // the chain below the cut at most the allowed depth, so each walk is bounded and
    // no chain is too deep at the end.
    bool bReported = false;
    pxType->Walk([&](Kelto_Blueprint* pxStart) {
        Kelto_Blueprint* pxBlueprint = pxStart;
        for (u32 uDepth = 0; pxBlueprint->m_pxParent; ++uDepth)
        {
            // The depth counts the links followed so far, so a chain of exactly MAX_PARENT_DEPTH
            // links stays whole. If the limit were 2, a chain A, B, C, D would be cut between C
            // and D.
            if (uDepth == MAX_PARENT_DEPTH)
            {
                // The assert fires only for the first cut, while bReported is still false. Further
                // cuts in the same call are made silently.
                KELTO_ASSERTF(bReported,
                              "Kelto_Blueprint_System::EstablishLinkage - blueprints of type 0x%08X chain more than %u "
                              "parents; the link of 0x%08X to its parent 0x%08X is removed",
                              uTypeHashID, MAX_PARENT_DEPTH, pxBlueprint->GetHashID(), pxBlueprint->GetParentHashID());
                bReported = true;
                pxBlueprint->Unlink();
                break;
            }
            pxBlueprint = const_cast<Kelto_Blueprint*>(pxBlueprint->m_pxParent);
        }
        return true;
    });
}

// Hash 0 means unset here and gives null. It does not stand for every type, as it does in the
// counting methods.
Kelto_Blueprint* Kelto_Blueprint_System::GetBlueprint(u32 uTypeHashID, Kelto_Hash_ID uBlueprintHashID)
{
    if (uTypeHashID == 0 || uBlueprintHashID == 0)
        return nullptr;
    const Kelto_Blueprint_Type* pxType = FindType(uTypeHashID);
    return pxType ? pxType->Find(uBlueprintHashID) : nullptr;
}

bool Kelto_Blueprint_System::HasType(u32 uTypeHashID)
{
    return FindType(uTypeHashID) != nullptr;
}

u32 Kelto_Blueprint_System::GetNumTypes()
{
    return GetTypes().GetSize();
}

// Walks from the start on each call and returns 0 for an index past the end. An index is only a
// position in the walk, so adding or removing a type can shift it.
u32 Kelto_Blueprint_System::GetTypeHashByIndex(u32 uIndex)
{
    u32 uSeen = 0;
    u32 uFound = 0;
    WalkTypes([&](u32 uTypeHashID, const Kelto_Blueprint_Type&) {
        if (uSeen++ != uIndex)
            return true;
        uFound = uTypeHashID;
        return false;
    });
    return uFound;
}

u32 Kelto_Blueprint_System::GetNumBlueprintsInType(u32 uTypeHashID)
{
    const Kelto_Blueprint_Type* pxType = FindType(uTypeHashID);
    if (!pxType)
    {
        KELTO_ASSERT(false, "Kelto_Blueprint_System::GetNumBlueprintsInType - bad type hash ID");
        return 0;
    }
    return pxType->GetBlueprints().GetSize();
}

Kelto_Blueprint* Kelto_Blueprint_System::GetBlueprintByIndex(u32 uTypeHashID, u32 uIndex)
{
    if (uTypeHashID == 0)
        return nullptr;
    return FindNth(uTypeHashID, uIndex, [](const Kelto_Blueprint&) { return true; });
}

// Goes by the stored parent hash, not by the link. A blueprint whose link was cut keeps its parent
// hash and is therefore not counted as a root.
u32 Kelto_Blueprint_System::GetNumRootBlueprints(u32 uTypeHashID)
{
    return CountMatching(uTypeHashID, [](const Kelto_Blueprint& x) { return x.GetParentHashID() == 0; });
}

Kelto_Blueprint* Kelto_Blueprint_System::GetRootBlueprint(u32 uTypeHashID, u32 uIndex)
{
    // The bound is the number of all blueprints in the type, not of its roots. With 10 blueprints
    // and 3 roots, index 5 passes the check and the result is null.
    KELTO_ASSERT(uIndex < GetNumBlueprintsInType( uTypeHashID ), "Kelto_Blueprint_System::GetRootBlueprint - bad index");
    return FindNth(uTypeHashID, uIndex, [](const Kelto_Blueprint& x) { return x.GetParentHashID() == 0; });
}

// Uses the same filter and walk order as GetChildBlueprint, so while the table is unchanged every
// index below this count yields a blueprint there.
u32 Kelto_Blueprint_System::GetNumChildBlueprints(u32 uTypeHashID, Kelto_Hash_ID uParentHashID, bool bDirectOnly)
{
    return CountMatching(uTypeHashID, [&](const Kelto_Blueprint& x) {
        return x.IsChildOf(uTypeHashID, uParentHashID, bDirectOnly);
    });
}

Kelto_Blueprint* Kelto_Blueprint_System::GetChildBlueprint(u32 uTypeHashID, Kelto_Hash_ID uParentHashID,
                                                           bool bDirectOnly, u32 uIndex)
{
    KELTO_ASSERT(uIndex < GetNumBlueprintsInType( uTypeHashID ), "Kelto_Blueprint_System::GetChildBlueprint - bad index");
    return FindNth(uTypeHashID, uIndex, [&](const Kelto_Blueprint& x) {
        return x.IsChildOf(uTypeHashID, uParentHashID, bDirectOnly);
    });
}

// Returns 0 if the type, its store or the graph is not found, so a caller cannot tell these cases
// apart.
u32 Kelto_Blueprint_System::GetGraphType(u32 uTypeHashID, u32 uGraphHashID)
{
    const Kelto_Blueprint_Type* pxType = FindType(uTypeHashID);
    const Kelto_GraphStore* pxStore = pxType ? pxType->GetGraphStore() : nullptr;
    const Kelto_GraphStoreNode* pxNode = pxStore ? pxStore->FindNode(uGraphHashID) : nullptr;
    return pxNode ? pxNode->GetType() : 0;
}

Kelto_Graph<f32>* Kelto_Blueprint_System::GetFloatGraph(u32 uTypeHashID, u32 uGraphHashID)
{
    const Kelto_Blueprint_Type* pxType = FindType(uTypeHashID);
    const Kelto_GraphStore* pxStore = pxType ? pxType->GetGraphStore() : nullptr;
    return pxStore ? pxStore->GetFloatGraph(uGraphHashID) : nullptr;
}

Kelto_Graph<Kelto_Vector_2>* Kelto_Blueprint_System::GetVector2Graph(u32 uTypeHashID, u32 uGraphHashID)
{
    const Kelto_Blueprint_Type* pxType = FindType(uTypeHashID);
    const Kelto_GraphStore* pxStore = pxType ? pxType->GetGraphStore() : nullptr;
    return pxStore ? pxStore->GetVector2Graph(uGraphHashID) : nullptr;
}

Kelto_Graph<Kelto_Vector_3>* Kelto_Blueprint_System::GetVector3Graph(u32 uTypeHashID, u32 uGraphHashID)
{
    const Kelto_Blueprint_Type* pxType = FindType(uTypeHashID);
    const Kelto_GraphStore* pxStore = pxType ? pxType->GetGraphStore() : nullptr;
    return pxStore ? pxStore->GetVector3Graph(uGraphHashID) : nullptr;
}

Kelto_Graph<Kelto_RGBA>* Kelto_Blueprint_System::GetRGBAGraph(u32 uTypeHashID, u32 uGraphHashID)
{
    const Kelto_Blueprint_Type* pxType = FindType(uTypeHashID);
    const Kelto_GraphStore* pxStore = pxType ? pxType->GetGraphStore() : nullptr;
    return pxStore ? pxStore->GetRGBAGraph(uGraphHashID) : nullptr;
}

// Hash 0 counts as a valid unset reference and returns true. Only a nonzero hash without a type
// returns false, so the result can serve as a check for broken references.
bool Kelto_Blueprint_System::AppendTypeToString(Kelto_String& rxOut, u32 uTypeHashID)
{
    if (uTypeHashID == 0)
    {
        rxOut += "*unset*";
        return true;
    }
    if (!HasType(uTypeHashID))
    {
        rxOut += "NOT FOUND";
        return false;
    }
    // The text takes 10 characters and a terminator, for example 0x0000BEEF for 0xBEEF, so 16
    // bytes are enough.
    char acText[16];
    Kelto_PrintfToBfr(acText, "0x%08X", sizeof(acText), true, uTypeHashID);
    rxOut += acText;
    return true;
}

bool Kelto_Blueprint_System::AppendBlueprintToString(Kelto_String& rxOut, u32 uTypeHashID,
                                                     Kelto_Hash_ID uBlueprintHashID, bool bWithParents)
{
    // One zero hash is enough for the reference to count as unset, even if the other hash names
    // something that does not exist.
    if (uTypeHashID == 0 || uBlueprintHashID == 0)
    {
        rxOut += "*unset*";
        return true;
    }
    const Kelto_Blueprint* pxBlueprint = GetBlueprint(uTypeHashID, uBlueprintHashID);
    if (!pxBlueprint)
    {
        rxOut += "NOT FOUND";
        return false;
    }
    pxBlueprint->AppendFullName(rxOut, bWithParents);
    return true;
}
