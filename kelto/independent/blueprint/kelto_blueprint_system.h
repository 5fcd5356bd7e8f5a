#ifndef KELTO_BLUEPRINT_SYSTEM_H
#define KELTO_BLUEPRINT_SYSTEM_H

// The process-wide store of every blueprint: types keyed by type hash, and
// inside each type the blueprints keyed by their hash. Filled from the body of
// the blueprint chunk; every subsystem reads its tuning through GetBlueprint.

#include "kelto/independent/collections/kelto_collection_hashtable.h"
#include "kelto/independent/core/kelto_anytype.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_types.h"

class Kelto_Blueprint;
class Kelto_Chunk_Stream;
class Kelto_GraphStore;
class Kelto_RGBA;
class Kelto_String;
class Kelto_Vector_2;
class Kelto_Vector_3;
template <class T>
class Kelto_Graph;

// One blueprint type: its blueprints (owned) in a table sized once from the
// declared count, and the type's curves in its graph store.
class Kelto_Blueprint_Type
{
public:
    Kelto_Blueprint_Type();
    ~Kelto_Blueprint_Type();
    Kelto_Blueprint_Type(const Kelto_Blueprint_Type&) = delete;
    Kelto_Blueprint_Type& operator=(const Kelto_Blueprint_Type&) = delete;

    // The smallest power of two not below the count (0 and 1 stay).
    static u32 GetBucketCountFor(u32 uNumBlueprints);
    void SetBucketCount(u32 uBucketCount);

    typedef Kelto_Collection_HashTable<Kelto_Hash_ID, Kelto_Blueprint*> BlueprintTable;
    BlueprintTable& GetBlueprints() { return m_xBlueprints; }
    const BlueprintTable& GetBlueprints() const { return m_xBlueprints; }
    Kelto_Blueprint* Find(Kelto_Hash_ID uKey) const;
    Kelto_GraphStore* GetGraphStore() const { return m_pxGraphStore; }

    // Walk order: buckets ascending, inside a bucket the newest entry first.
    template <class F>
    bool Walk(F&& xVisit) const
    {
        for (u32 uBucket = 0; uBucket < m_xBlueprints.GetBucketCount(); ++uBucket)
            for (const BlueprintTable::Node* pxNode = m_xBlueprints.GetBucketHead(uBucket); pxNode;
                 pxNode = pxNode->m_pxNext)
                if (!xVisit(pxNode->m_xPair.m_tValue))
                    return false;
        return true;
    }

private:
    BlueprintTable m_xBlueprints;
    Kelto_GraphStore* m_pxGraphStore;
};

class Kelto_Blueprint_System
{
public:
    static constexpr u32 NUM_TYPE_BUCKETS = 128;
    // The lookups recurse up the chain of parents, so stored data may not make it
    // as long as the type: a blueprint this many parents up has its link cut.
    static constexpr u32 MAX_PARENT_DEPTH = 256;

    static void Initialise();
    static void Shutdown();
    static void Reset();

    // One chunk body; bToolData is bit 0 of the chunk's flags. The types it holds are read apart and
    // entered into the table together on the main thread (Kelto_Chunk_RunOnMainThread): a load on the
    // loader's worker waits there for the main thread's loader update.
    static void ReadFromChunkStream(Kelto_Chunk_Stream& xStream, bool bToolData);

    static Kelto_Blueprint* GetBlueprint(u32 uTypeHashID, Kelto_Hash_ID uBlueprintHashID);
    static bool HasType(u32 uTypeHashID);
    static u32 GetNumTypes();
    static u32 GetTypeHashByIndex(u32 uIndex);
    static u32 GetNumBlueprintsInType(u32 uTypeHashID);
    static Kelto_Blueprint* GetBlueprintByIndex(u32 uTypeHashID, u32 uIndex);
    static u32 GetNumRootBlueprints(u32 uTypeHashID);
    static Kelto_Blueprint* GetRootBlueprint(u32 uTypeHashID, u32 uIndex);
    static u32 GetNumChildBlueprints(u32 uTypeHashID, Kelto_Hash_ID uParentHashID, bool bDirectOnly);
    static Kelto_Blueprint* GetChildBlueprint(u32 uTypeHashID, Kelto_Hash_ID uParentHashID, bool bDirectOnly,
                                              u32 uIndex);
    // Links every blueprint of the type to its parent, then cuts any link that
    // closes a cycle of parents or makes a chain deeper than MAX_PARENT_DEPTH.
    static void EstablishLinkage(u32 uTypeHashID);
    // Removes every run-time override of every blueprint (Kelto_Blueprint::SetRuntimeFloat).
    static void ClearRuntimeOverrides();

    // The kind of a curve stored with the type, 0 when the type or the curve is missing.
    static u32 GetGraphType(u32 uTypeHashID, u32 uGraphHashID);
    // A curve of the type: null without a report for a type that does not
    // exist, null with the store's report for an absent curve or another kind.
    static Kelto_Graph<f32>* GetFloatGraph(u32 uTypeHashID, u32 uGraphHashID);
    static Kelto_Graph<Kelto_Vector_2>* GetVector2Graph(u32 uTypeHashID, u32 uGraphHashID);
    static Kelto_Graph<Kelto_Vector_3>* GetVector3Graph(u32 uTypeHashID, u32 uGraphHashID);
    static Kelto_Graph<Kelto_RGBA>* GetRGBAGraph(u32 uTypeHashID, u32 uGraphHashID);

    static bool AppendTypeToString(Kelto_String& rxOut, u32 uTypeHashID);
    static bool AppendBlueprintToString(Kelto_String& rxOut, u32 uTypeHashID, Kelto_Hash_ID uBlueprintHashID,
                                        bool bWithParents);

    // The variant's default blueprint references.
    static const Kelto_Any_Blueprint s_xEmptyBlueprint;
    static const Kelto_Any_BlueprintParam s_xEmptyBlueprintParam;

    // Test access: adds an empty type (replacing one of the same hash) sized for
    // the given number of blueprints; null when it cannot be inserted.
    static Kelto_Blueprint_Type* CreateType(u32 uTypeHashID, u32 uNumBlueprints);
    // Test access: the type of that hash, null when there is none.
    static Kelto_Blueprint_Type* FindType(u32 uTypeHashID);

private:
    static void DestroyAllTypes();
    // The types one chunk body holds, read and owned apart from the table until they are entered.
    struct ReadTypes;
    // Appends the type it reads to rxRead; false when the rest of the chunk must not be read.
    static bool ReadTypeRecord(Kelto_Chunk_Stream& xStream, u32 uVersion, bool bToolData, ReadTypes& rxRead);
    // Main thread: enters the read types in their order, each replacing a type of its hash.
    static void EnterTypes(ReadTypes& rxRead);
    static bool ReadGraphStore(Kelto_Chunk_Stream& xStream, Kelto_Blueprint_Type& rxType);
};

#endif
