#ifndef KELTO_MATERIALRESPONSE_SYSTEM_H
#define KELTO_MATERIALRESPONSE_SYSTEM_H

// One material response per surface material, keyed by the hash of the material's name,
// with the response of "default" standing in for unknown materials. Bullets, damage and
// collision effects read a response's link (a blueprint hash); collision, line of sight and
// AI OR the polygon flags of a material into each polygon's own. Override maps swap one
// material for another while a map is current. Responses made before Mark are permanent;
// a level reset removes the later ones.
//
// No locks: the chunk readers fill the tables on the loader thread while the frame
// sequences are stopped; everything else runs on the main thread.

#include "kelto/independent/chunksystem/kelto_chunk_materialresponse.h"
#include "kelto/independent/chunksystem/kelto_chunk_overrides.h"
#include "kelto/independent/collections/kelto_collection_binarytree.h"
#include "kelto/independent/collections/kelto_collection_hashtable.h"

static const u32 KELTO_MATERIAL_RESPONSE_DEFAULT = KELTO_MATERIALRESPONSE_DEFAULT_HASH;
static const u32 KELTO_MATERIAL_RESPONSE_TABLE_BINS = 1024;

struct Kelto_MaterialResponseOverride
{
    u32 m_uReplacementHash = 0;
};

class Kelto_MaterialResponseOverrideMap : public Kelto_Chunk_OverrideMap
{
public:
    explicit Kelto_MaterialResponseOverrideMap(u32 uBins);
    ~Kelto_MaterialResponseOverrideMap() override;
    Kelto_MaterialResponseOverrideMap(const Kelto_MaterialResponseOverrideMap&) = delete;
    Kelto_MaterialResponseOverrideMap& operator=(const Kelto_MaterialResponseOverrideMap&) = delete;

    Kelto_MaterialResponseOverride* AddOverride(u32 uSourceHash);
    Kelto_MaterialResponseOverride* FindOverride(u32 uSourceHash) const;
    bool RemoveOverride(u32 uSourceHash);
    Kelto_MaterialResponseOverride* CreateDefaultOverride();
    bool RemoveDefaultOverride();
    Kelto_MaterialResponseOverride* GetDefaultOverride() const { return m_pxDefaultOverride; }
    // The replacement of the hash: its entry's, else the default override's, else the hash.
    u32 Convert(u32 uHash) const;
    u32 GetBinCount() const { return m_pxOverrides.GetBucketCount(); }

private:
    Kelto_Collection_HashTable<u32, Kelto_MaterialResponseOverride> m_pxOverrides;
    Kelto_MaterialResponseOverride* m_pxDefaultOverride;
};

class Kelto_MaterialResponse_System
{
public:
    // (owner object, tint index, colour in and out)
    typedef void (*TintCallback)(const void* pxOwner, u32 uTintIndex, Kelto_RGBA& rxColour);

    static void Initialise();
    static void Shutdown();
    static void Reset(bool bAll);
    // The level reset's form.
    static void ResetLevel() { Reset(false); }
    static void Update();

    static Kelto_MaterialResponse* GetMaterialResponse(u32 uMaterialHash, bool bConvert);
    static u16 GetPolygonFlags(u32 uMaterialHash);
    static Kelto_MaterialResponse* CreateMaterialResponse(u32 uMaterialHash, Kelto_MaterialResponse** ppxExisting);
    static u16 ComputePolygonFlags(const Kelto_MaterialResponse& rxResponse);
    // A response the loader finished: the animated set is rebuilt at the next Update.
    static void NotifyResponseChanged(Kelto_MaterialResponse* pxResponse);
    // The first response index of the responses being loaded: 0 before the mark, the count
    // at the mark after it.
    static s32 GetIndexBase();

    static void Mark();
    static bool IsMarked();
    static u32 GetNumResponsesAtMark();
    static u32 GetNumResponses();

    static Kelto_MaterialResponseOverrideMap* CreateOverrideMap(u32 uMapHash, u32 uExpectedEntries);
    static Kelto_MaterialResponseOverrideMap* FindOverrideMap(u32 uMapHash);
    static bool DeleteOverrideMap(u32 uMapHash);
    static void SetCurrentOverrideMap(u32 uMapHash);
    static void ResetCurrentOverrideMap();
    static u32 GetCurrentOverrideMapHash();
    static Kelto_MaterialResponseOverrideMap* GetCurrentOverrideMap();

    static void SetTintCallback(TintCallback pfnCallback);
    static TintCallback GetTintCallback();

    static u64 CombineShaderHashes(const Kelto_MaterialResponse* pxResponse1, const Kelto_MaterialResponse* pxResponse2,
                                   bool bFlag);
    static bool IsShaderFieldSet(u64 uShaderHash);
    static u64 ClearShaderField(u64 uShaderHash);

    // For tests: whether the next Update rebuilds the animated set, and its size.
    static bool IsAnimatedSetDirty();
    static u32 GetNumAnimated();
};

// The response's link: the blueprint of its gameplay values, 0 for none.
u32 Talmor_GetMaterialResponseLink(const Kelto_MaterialResponse* pxResponse);

#endif
