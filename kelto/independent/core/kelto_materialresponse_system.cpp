/*
 * Keeps material responses in a table keyed by hash and answers lookups through a second, compact
 * index holding each response's address and polygon flags. Chunk readers reach the system through
 * two small adapter objects that Initialise installs and Shutdown withdraws. A lookup may first
 * pass the hash through the current override map, then searches the index, then falls back to the
 * default response. Update refreshes the flags of animated responses from a set it rebuilds when
 * marked dirty. All of this shares one State object, so the response table, index, animated set
 * and default pointer must change together whenever responses are removed.
 */
#include "kelto/independent/core/kelto_materialresponse_system.h"

#include "kelto/independent/chunksystem/kelto_chunk_texture.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_texture_streaming.h"
#include "kelto/independent/core/kelto_textureanimation_frames.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/pc-cli/rendering/kelto_platform_renderhooks.h"

namespace
{
// These are bits of the animation frame flags, not of the polygon flags. ComputePolygonFlags
// translates them; the last two are named after the polygon bits they produce, 0x04 and 0x28.
const u32 ANIMATION_FLAG_HIDDEN = 0x80000;
const u32 ANIMATION_FLAG_POLYGON_04 = 0x200000;
const u32 ANIMATION_FLAG_POLYGON_28 = 0x400000;
// Covers bits 14 and 15 of a shader hash, which are tested and cleared as one field.
const u64 SHADER_FIELD_MASK = 0xC000ull;

typedef Kelto_Collection_HashTable<u32, Kelto_MaterialResponse> ResponseTable;

// What a lookup reads: each material's response and polygon flags side by side in one open
// array (linear probing, at most half full). Every collision query, shot and effect asks for a
// material, so a lookup reads one small slot instead of walking a chain of whole responses and
// then another chain for the flags. The response table keeps the responses themselves, whose
// addresses the callers hold.
class LookupIndex
{
public:
    struct Slot
    {
        // Zero is a usable key here, because emptiness is judged by the response pointer alone.
        // Storing a null response would therefore cut a probe chain and hide the entries behind
        // it.
        u32 uHash;
        u16 uFlags;
        // Null in an empty slot.
        Kelto_MaterialResponse* pxResponse;
    };

    LookupIndex() = default;
    // The index owns a raw slot array, so a copy would free it twice. The responses its slots
    // point at belong to the response table.
    LookupIndex(const LookupIndex&) = delete;
    LookupIndex& operator=(const LookupIndex&) = delete;
    ~LookupIndex() { delete[] m_pxSlots; }

    // The walk ends only at a match or an empty slot, so it depends on the array never filling up.
    // The returned slot is valid until the next Grow, which moves every entry to a new array.
    const Slot* Find(u32 uHash) const
    {
        if (!m_pxSlots)
            return nullptr;
        for (u32 u = Home(uHash);; u = (u + 1) & m_uMask)
        {
            const Slot& rxSlot = m_pxSlots[u];
            if (!rxSlot.pxResponse)
                return nullptr;
            if (rxSlot.uHash == uHash)
                return &rxSlot;
        }
    }
    Slot* Find(u32 uHash) { return const_cast<Slot*>(static_cast<const LookupIndex*>(this)->Find(uHash)); }

    void Insert(u32 uHash, Kelto_MaterialResponse* pxResponse, u16 uFlags)
    {
        // A known hash is overwritten in place, so a key occupies one slot and the count stays
        // right.
        if (Slot* pxSlot = Find(uHash))
        {
            pxSlot->pxResponse = pxResponse;
            pxSlot->uFlags = uFlags;
            return;
        }
        // With 2048 slots the 1024th entry still fits, since 2 * 1024 is not above 2048; the
        // 1025th doubles the array first. Before any allocation the mask and count are 0, so 2 > 1
        // makes the first insert allocate.
        if (2 * (m_uCount + 1) > m_uMask + 1)
            Grow();
        Place(Slot{uHash, uFlags, pxResponse});
        ++m_uCount;
    }

    void Clear()
    {
        // The pointer test matters before the first Grow: the mask is 0 then, and the loop would
        // otherwise write slot 0 of a null array.
        for (u32 u = 0; m_pxSlots && u <= m_uMask; ++u)
            m_pxSlots[u] = Slot{0, 0, nullptr};
        m_uCount = 0;
    }

private:
    // Multiplying spreads the hash into the high bits, and the shift keeps as many of them as the
    // slot count needs. It must not run before Grow, because shifting a 32-bit value by the
    // initial 32 is undefined.
    u32 Home(u32 uHash) const { return (uHash * 0x9E3779B1u) >> m_uShift; }

    // The caller makes sure that the hash is absent and a free slot exists; neither is checked
    // here.
    void Place(const Slot& rxSlot)
    {
        u32 u = Home(rxSlot.uHash);
        while (m_pxSlots[u].pxResponse)
            u = (u + 1) & m_uMask;
        m_pxSlots[u] = rxSlot;
    }

    void Grow()
    {
        const u32 uOldSize = m_pxSlots ? m_uMask + 1 : 0;
        Slot* pxOld = m_pxSlots;
        // Sizes must stay powers of two, as the probe wraps with a mask. The first size is twice
        // the table's bin count, 2048.
        const u32 uSize = uOldSize ? 2 * uOldSize : 2 * KELTO_MATERIAL_RESPONSE_TABLE_BINS;
        m_pxSlots = KELTO_NEW Slot[uSize];
        m_uMask = uSize - 1;
        m_uShift = 32;
        // Takes log2 of the size off 32: for 2048 slots eleven halvings leave a shift of 21, so
        // Home yields 11 bits, 0 to 2047.
        for (u32 u = uSize; u > 1; u /= 2)
            --m_uShift;
        // The new slots hold indeterminate values until this runs, and Place needs null pointers
        // to recognise free ones. It also zeroes the count, which is why the loop below counts the
        // moved entries again.
        Clear();
        for (u32 u = 0; u < uOldSize; ++u)
            if (pxOld[u].pxResponse)
            {
                // Each entry is placed afresh rather than copied to its old position, because its
                // home slot depends on the new shift.
                Place(pxOld[u]);
                ++m_uCount;
            }
        delete[] pxOld;
    }

    Slot* m_pxSlots = nullptr;
    u32 m_uMask = 0;
    u32 m_uShift = 32;
    u32 m_uCount = 0;
};
typedef Kelto_Collection_HashTable<u32, Kelto_MaterialResponse*> AnimatedTable;
typedef Kelto_Collection_BinaryTree<u32, Kelto_MaterialResponseOverrideMap*> OverrideMapTree;

struct State
{
    ResponseTable* pxResponses = nullptr;
    LookupIndex* pxIndex = nullptr;
    // Responses with a texture animation, by material hash. It borrows pointers from the response
    // table, so it must be emptied when responses are removed.
    AnimatedTable* pxAnimated = nullptr;
    OverrideMapTree* pxOverrideMaps = nullptr;
    // Set when the animated set may no longer match the responses; the next Update rebuilds it and
    // clears this.
    bool bAnimatedDirty = false;
    // Borrowed from the response table; null until the default response is created and again once
    // it is removed.
    Kelto_MaterialResponse* pxDefault = nullptr;
    // The hash last asked for, kept even when no map with that hash was found, in which case the
    // map pointer below is null.
    u32 uCurrentMapHash = 0;
    Kelto_MaterialResponseOverrideMap* pxCurrentMap = nullptr;
    // Stays set through both kinds of Reset, so responses created after a level reset are again
    // level specific. Only Shutdown clears it.
    bool bMarked = false;
    u32 uResponsesAtMark = 0;
    Kelto_MaterialResponse_System::TintCallback pfnTint = nullptr;
};
State s;

// The readers' view of the responses and their override maps.
class ChunkResponses : public Kelto_Chunk_MaterialResponseSystem
{
public:
    Kelto_MaterialResponse* CreateMaterialResponse(u32 uMaterialHash, Kelto_MaterialResponse** ppxExisting) override
    {
        return Kelto_MaterialResponse_System::CreateMaterialResponse(uMaterialHash, ppxExisting);
    }
    void ResolveTextureIndices(Kelto_MaterialResponse& rxResponse) override { rxResponse.ResolveTextures(); }
    void NotifyResponseChanged(Kelto_MaterialResponse* pxResponse) override
    {
        Kelto_MaterialResponse_System::NotifyResponseChanged(pxResponse);
    }
    s32 GetIndexBase() override { return Kelto_MaterialResponse_System::GetIndexBase(); }
    Kelto_MaterialResponse* GetMaterialResponse(u32 uMaterialHash, bool bConvert) override
    {
        return Kelto_MaterialResponse_System::GetMaterialResponse(uMaterialHash, bConvert);
    }
};
ChunkResponses s_xChunkResponses;

class ChunkOverrides : public Kelto_Chunk_MaterialResponseOverrideSystem
{
public:
    Kelto_Chunk_OverrideMap* GetOverrideMap(u32 uMapHash) override
    {
        return Kelto_MaterialResponse_System::FindOverrideMap(uMapHash);
    }
    // The reader hands a power of two, which makes a table of that many bins.
    Kelto_Chunk_OverrideMap* CreateOverrideMap(u32 uMapHash, u32 uBuckets) override
    {
        return Kelto_MaterialResponse_System::CreateOverrideMap(uMapHash, uBuckets);
    }
    bool FindOverride(Kelto_Chunk_OverrideMap* pxMap, u32 uSource) override
    {
        // The cast is unchecked: the map must be one that this system created, handed out by
        // GetOverrideMap or CreateOverrideMap above.
        return static_cast<Kelto_MaterialResponseOverrideMap*>(pxMap)->FindOverride(uSource) != nullptr;
    }
    bool CreateOverride(Kelto_Chunk_OverrideMap* pxMap, u32 uSource, u32 uReplacement) override
    {
        // A source that already has an entry gives null here, so its earlier replacement is kept
        // and the reader is told of the failure.
        Kelto_MaterialResponseOverride* pxEntry = static_cast<Kelto_MaterialResponseOverrideMap*>(pxMap)->AddOverride(uSource);
        if (!pxEntry)
            return false;
        pxEntry->m_uReplacementHash = uReplacement;
        return true;
    }
};
ChunkOverrides s_xChunkOverrides;

// Returns 1 for 0 or 1, and 4 for 6: the bins go 1, 2, 4 and stop, as 4 is above 6 / 2. Comparing
// with half the count keeps the doubling from overflowing, even for the largest u32.
u32 LargestPowerOfTwoNotAbove(u32 uCount)
{
    u32 uBins = 1;
    while (uBins <= uCount / 2)
        uBins *= 2;
    return uBins;
}

// Searches for exactly this hash, with no override and no default fallback, so
// CreateMaterialResponse can use it to detect duplicates. Gives null before Initialise.
Kelto_MaterialResponse* FindResponse(u32 uHash)
{
    const LookupIndex::Slot* pxSlot = s.pxIndex ? s.pxIndex->Find(uHash) : nullptr;
    return pxSlot ? pxSlot->pxResponse : nullptr;
}

// Zero passes as no shader at all; a non-zero hash must have a terminator bit. CombineShaderHashes
// ignores the result, so there a bad hash is reported but still used.
bool CheckShaderHash(u64 uHash)
{
    if (uHash != 0 && (uHash & uKELTO_MRPS_HASH_BITMASK_TERMINATOR) == 0)
    {
        KELTO_ASSERT(false, "Invalid 64bit shader HashID");
        return false;
    }
    return true;
}
} // namespace

// ---------------------------------------------------------------------------
// Override maps

Kelto_MaterialResponseOverrideMap::Kelto_MaterialResponseOverrideMap(u32 uBins)
    : m_pxOverrides(uBins), m_pxDefaultOverride(nullptr)
{
}

Kelto_MaterialResponseOverrideMap::~Kelto_MaterialResponseOverrideMap()
{
    delete m_pxDefaultOverride;
}

// The new entry's replacement is 0 until the caller fills it in, and GetMaterialResponse turns 0
// into the default response.
Kelto_MaterialResponseOverride* Kelto_MaterialResponseOverrideMap::AddOverride(u32 uSourceHash)
{
    if (m_pxOverrides.Find(uSourceHash))
    {
        KELTO_ASSERTF(false, "Attemping to create duplicate material response override (hash ID 0x%08X)", uSourceHash);
        return nullptr;
    }
    if (!m_pxOverrides.Insert(uSourceHash, Kelto_MaterialResponseOverride()))
        return nullptr;
    return m_pxOverrides.Find(uSourceHash);
}

Kelto_MaterialResponseOverride* Kelto_MaterialResponseOverrideMap::FindOverride(u32 uSourceHash) const
{
    return m_pxOverrides.Find(uSourceHash);
}

bool Kelto_MaterialResponseOverrideMap::RemoveOverride(u32 uSourceHash)
{
    if (!m_pxOverrides.Remove(uSourceHash))
    {
        KELTO_ASSERTF(false, "No material response override with hash ID 0x%08X", uSourceHash);
        return false;
    }
    return true;
}

// The map keeps ownership of the returned object. Until the caller sets its replacement, every
// source without its own entry converts to 0, which leads to the default response.
Kelto_MaterialResponseOverride* Kelto_MaterialResponseOverrideMap::CreateDefaultOverride()
{
    if (m_pxDefaultOverride)
    {
        KELTO_ASSERT(false, "Already have a default material-response override for this override-map, cannot create a "
                            "second one.");
        return nullptr;
    }
    m_pxDefaultOverride = KELTO_NEW Kelto_MaterialResponseOverride;
    return m_pxDefaultOverride;
}

bool Kelto_MaterialResponseOverrideMap::RemoveDefaultOverride()
{
    if (!m_pxDefaultOverride)
        return false;
    delete m_pxDefaultOverride;
    m_pxDefaultOverride = nullptr;
    return true;
}

// Converts one step only: with entries A to B and B to C, A gives B. An entry of its own wins over
// the default override, even if its replacement is 0.
u32 Kelto_MaterialResponseOverrideMap::Convert(u32 uHash) const
{
    if (const Kelto_MaterialResponseOverride* pxEntry = m_pxOverrides.Find(uHash))
        return pxEntry->m_uReplacementHash;
    if (m_pxDefaultOverride)
        return m_pxDefaultOverride->m_uReplacementHash;
    return uHash;
}

// ---------------------------------------------------------------------------
// Responses

void Kelto_MaterialResponse::ResolveTextures()
{
    // The texture table is reached through its loaders' interface; without it no name has
    // an ID.
    Kelto_Chunk_TextureTarget* pxTextures = Kelto_Chunk_TextureTarget::GetInstance();
    // Each slot is written on every call, so a name that has gone leaves -1 rather than an old
    // index.
    for (u32 u = 0; u < KELTO_MATERIALRESPONSE_TEXTURES; ++u)
        m_aiTextureIndex[u] = (pxTextures && m_auTextureHash[u] != 0) ? pxTextures->GetTextureIndex(m_auTextureHash[u]) : -1;
}

// Leaves the output untouched when the material has no animation, so callers set it to 0
// beforehand. No owner is passed, so the flags are for the material as a whole and not for one
// object's play state.
bool Kelto_MaterialResponse::GetAnimationFlags(u32& ruFlags) const
{
    if (m_uTextureAnimationHash == 0)
        return false;
    ruFlags = Kelto_TextureAnimation_Frames::ApplyFrameFlags(m_uTextureAnimationHash, nullptr, 0);
    return true;
}

bool Kelto_MaterialResponse::TestAnimationFlags(u32 uMask) const
{
    u32 uFlags = 0;
    return GetAnimationFlags(uFlags) && (uFlags & uMask) != 0;
}

bool Kelto_MaterialResponse::IsHidden() const
{
    return m_uPolygonMode == 2 || TestAnimationFlags(ANIMATION_FLAG_HIDDEN);
}

bool Kelto_MaterialResponse::IsModeOne() const
{
    return m_uPolygonMode == 1 || TestAnimationFlags(ANIMATION_FLAG_HIDDEN);
}

void Kelto_MaterialResponse::GetSurfaceParams(const Kelto_TextureAnimation_OwnerState* pxOwner, f32& rfValue1,
                                              f32& rfValue2, Kelto_RGBA& rxColour) const
{
    if (const Kelto_TextureAnimation_SurfaceOverride* pxOverride = Kelto_TextureAnimation_Frames::SurfaceOverride(pxOwner))
    {
        // An enabled override of the owner replaces all three values and returns at once, so the
        // animation's clear mask below has no say over it.
        if (pxOverride->m_ucEnabled)
        {
            rfValue1 = pxOverride->m_fValue1;
            rfValue2 = pxOverride->m_fValue2;
            rxColour = pxOverride->m_xColour;
            return;
        }
    }
    rfValue1 = m_fScalar0;
    rfValue2 = m_fScalar1;
    rxColour = m_xColour0;
    u32 uSet = 0;
    u32 uClear = 0;
    // Bit 0 of the frame's clear mask forces the first value to zero; the second value and the
    // colour keep what the response holds.
    if (m_uTextureAnimationHash != 0 &&
        Kelto_TextureAnimation_Frames::FrameFlagMasks(m_uTextureAnimationHash, pxOwner, uSet, uClear) && (uClear & 1u))
        rfValue1 = 0.0f;
}

void Kelto_MaterialResponse::GetTintColour(const void* pxOwner, Kelto_RGBA& rxColour) const
{
    // The stored colour is set first because the callback receives it as input and may leave it
    // alone; without a callback it is the result.
    rxColour = m_xColour5;
    if (s.pfnTint)
        s.pfnTint(pxOwner, m_uColourCallbackID, rxColour);
}

// Counts only streamed textures: two streamed with one loaded give 0.5. With none streamed the
// answer is 1, which also avoids dividing by zero.
f32 Kelto_MaterialResponse::GetStreamedFraction() const
{
    u32 uStreamed = 0, uLoaded = 0;
    for (const s32 iTexture : m_aiTextureIndex)
        if (Kelto_Texture_Streaming_System::IsTextureStreamed(iTexture))
        {
            ++uStreamed;
            if (Kelto_Texture_Streaming_System::IsTextureLoaded(iTexture))
                ++uLoaded;
        }
    return uStreamed ? (f32)uLoaded / (f32)uStreamed : 1.0f;
}

u32 Talmor_GetMaterialResponseLink(const Kelto_MaterialResponse* pxResponse)
{
    return pxResponse ? pxResponse->m_uBlueprintHash : 0;
}

// ---------------------------------------------------------------------------
// The system

void Kelto_MaterialResponse_System::Initialise()
{
    Platform_MaterialResponseInitialiseHook();
    // Each table is made only if missing, so a second call keeps the responses and maps already
    // loaded.
    if (!s.pxResponses)
        s.pxResponses = KELTO_NEW ResponseTable(KELTO_MATERIAL_RESPONSE_TABLE_BINS);
    if (!s.pxIndex)
        s.pxIndex = KELTO_NEW LookupIndex;
    if (!s.pxAnimated)
        s.pxAnimated = KELTO_NEW AnimatedTable(KELTO_MATERIAL_RESPONSE_TABLE_BINS);
    if (!s.pxOverrideMaps)
        s.pxOverrideMaps = KELTO_NEW OverrideMapTree();
    Kelto_Chunk_MaterialResponseSystem::Install(&s_xChunkResponses);
    Kelto_Chunk_MaterialResponseOverrideSystem::Install(&s_xChunkOverrides);
}

void Kelto_MaterialResponse_System::Shutdown()
{
    // Withdraws the adapter only if it is still the installed one, so another implementation put
    // in its place is left alone.
    if (Kelto_Chunk_MaterialResponseSystem::GetInstance() == &s_xChunkResponses)
        Kelto_Chunk_MaterialResponseSystem::Install(nullptr);
    if (Kelto_Chunk_MaterialResponseOverrideSystem::GetInstance() == &s_xChunkOverrides)
        Kelto_Chunk_MaterialResponseOverrideSystem::Install(nullptr);
    // Must come before the deletes: it walks the tables and frees the override maps, which the
    // tree holds only as pointers.
    Reset(true);
    delete s.pxResponses;
    delete s.pxIndex;
    delete s.pxAnimated;
    delete s.pxOverrideMaps;
    // Nulls the deleted pointers, which the other methods test before use, and also drops the mark
    // and the tint callback.
    s = State();
}

void Kelto_MaterialResponse_System::Reset(bool bAll)
{
    if (!s.pxResponses)
        return;
    for (ResponseTable::Iterator xIt = s.pxResponses->Begin(); xIt.IsValid();)
    {
        Kelto_MaterialResponse* pxResponse = xIt.GetData();
        if (!bAll && !pxResponse->m_bLevelSpecific)
        {
            ++xIt;
            continue;
        }
        // The default pointer must go before its response is erased, or later lookups would return
        // freed memory.
        if (s.pxDefault == pxResponse)
            s.pxDefault = nullptr;
        // The loop steps forward by itself only for responses that stay; here it relies on Erase
        // to move the iterator on.
        s.pxResponses->Erase(xIt);
    }
    // Removals are rare (a level reset), so the index is rebuilt from the responses that stay,
    // with their polygon flags, rather than carrying removal marks every lookup would step over.
    LookupIndex* pxKept = KELTO_NEW LookupIndex;
    for (ResponseTable::Iterator xIt = s.pxResponses->Begin(); xIt.IsValid(); ++xIt)
    {
        // Flags are carried over from the old index, which must therefore live until this loop
        // ends. They are computed only for a response that had no slot.
        const LookupIndex::Slot* pxSlot = s.pxIndex->Find(*xIt.GetKey());
        pxKept->Insert(*xIt.GetKey(), xIt.GetData(), pxSlot ? pxSlot->uFlags : ComputePolygonFlags(*xIt.GetData()));
    }
    delete s.pxIndex;
    s.pxIndex = pxKept;
    // A level reset keeps the maps but deselects the current one. In a full reset this must
    // precede the deletion below, so that no lookup converts through a freed map.
    ResetCurrentOverrideMap();
    if (bAll)
    {
        KELTO_ASSERT(s.pxResponses->IsEmpty(), "s_xMaterialResponses.IsEmpty()");
        for (OverrideMapTree::Iterator xIt = s.pxOverrideMaps->Begin(); xIt.IsValid(); xIt.Next())
            delete xIt.GetValue();
        s.pxOverrideMaps->Clear();
    }
    // The animated table may point at removed responses; the permanent animated ones must
    // go on refreshing their polygon flags, so the next Update rebuilds the set.
    s.pxAnimated->Clear();
    s.bAnimatedDirty = true;
}

void Kelto_MaterialResponse_System::Update()
{
    if (!s.pxResponses)
        return;
    // The rebuild comes before the refresh, so responses reported since the last Update get their
    // flags in this same call.
    if (s.bAnimatedDirty)
    {
        s.pxAnimated->Clear();
        for (ResponseTable::Iterator xIt = s.pxResponses->Begin(); xIt.IsValid(); ++xIt)
            if (xIt.GetData()->m_uTextureAnimationHash != 0)
                s.pxAnimated->Insert(*xIt.GetKey(), xIt.GetData());
        s.bAnimatedDirty = false;
    }
    for (AnimatedTable::Iterator xIt = s.pxAnimated->Begin(); xIt.IsValid(); ++xIt)
    {
        LookupIndex::Slot* pxSlot = s.pxIndex->Find(*xIt.GetKey());
        if (!pxSlot)
        {
            KELTO_ASSERTF(false, "Cannot find polygon-flags for material %08X", *xIt.GetKey());
            continue;
        }
        // Recomputed on each Update because the flags come from the animation's frames. Writing
        // into the slot lets GetPolygonFlags stay a plain lookup.
        pxSlot->uFlags = ComputePolygonFlags(**xIt.GetData());
    }
}

// An unknown hash quietly yields the default response, so a caller that must tell the two apart
// has to compare the response's own hash. Null comes back only before Initialise or when no
// default exists.
Kelto_MaterialResponse* Kelto_MaterialResponse_System::GetMaterialResponse(u32 uMaterialHash, bool bConvert)
{
    // Before Initialise (tools, tests) there are no responses to find.
    if (!s.pxResponses)
        return nullptr;
    // Conversion precedes the zero test so that a replacement of 0 also selects the default
    // response.
    if (bConvert && s.pxCurrentMap)
        uMaterialHash = s.pxCurrentMap->Convert(uMaterialHash);
    if (uMaterialHash == 0)
    {
        if (s.pxDefault)
            return s.pxDefault;
        uMaterialHash = KELTO_MATERIAL_RESPONSE_DEFAULT;
    }
    if (Kelto_MaterialResponse* pxResponse = FindResponse(uMaterialHash))
        return pxResponse;
    if (s.pxDefault)
        return s.pxDefault;
    KELTO_ASSERT(false, "Cannot find either specified material OR default-material");
    return nullptr;
}

// Unlike GetMaterialResponse, this applies neither the override map nor the default response. An
// unknown material gives 0, which adds nothing when ORed into a polygon's flags.
u16 Kelto_MaterialResponse_System::GetPolygonFlags(u32 uMaterialHash)
{
    const LookupIndex::Slot* pxSlot = s.pxIndex ? s.pxIndex->Find(uMaterialHash) : nullptr;
    return pxSlot ? pxSlot->uFlags : 0;
}

// Returns null both for a duplicate and for a failure; ppxExisting tells them apart, as it is set
// only for a duplicate. The new response has just its hash and level mark filled in, and the
// caller supplies the rest.
Kelto_MaterialResponse* Kelto_MaterialResponse_System::CreateMaterialResponse(u32 uMaterialHash,
                                                                              Kelto_MaterialResponse** ppxExisting)
{
    if (ppxExisting)
        *ppxExisting = nullptr;
    if (!s.pxResponses)
        return nullptr;
    if (Kelto_MaterialResponse* pxExisting = FindResponse(uMaterialHash))
    {
        if (ppxExisting)
            *ppxExisting = pxExisting;
        return nullptr;
    }
    Kelto_MaterialResponse xNew;
    xNew.m_uMaterialHash = uMaterialHash;
    xNew.m_bLevelSpecific = s.bMarked;
    if (!s.pxResponses->Insert(uMaterialHash, xNew))
        return nullptr;
    // The table stores its own copy of xNew, so the address must be fetched from the table before
    // the index and the default pointer can use it.
    Kelto_MaterialResponse* pxStored = s.pxResponses->Find(uMaterialHash);
    if (uMaterialHash == KELTO_MATERIAL_RESPONSE_DEFAULT)
        s.pxDefault = pxStored;
    s.pxIndex->Insert(uMaterialHash, pxStored, ComputePolygonFlags(*pxStored));
    return pxStored;
}

// Animation flags of 0x480000, for example, give 0x02 | 0x28 = 0x2A. The flags start at 0 because
// GetAnimationFlags writes nothing for a material without animation.
u16 Kelto_MaterialResponse_System::ComputePolygonFlags(const Kelto_MaterialResponse& rxResponse)
{
    u32 uFlags = 0;
    rxResponse.GetAnimationFlags(uFlags);
    u16 uResult = 0;
    if (rxResponse.m_uPolygonMode == 2 || (uFlags & ANIMATION_FLAG_HIDDEN))
        uResult |= 0x02;
    if (uFlags & ANIMATION_FLAG_POLYGON_04)
        uResult |= 0x04;
    if (uFlags & ANIMATION_FLAG_POLYGON_28)
        uResult |= 0x28;
    return uResult;
}

void Kelto_MaterialResponse_System::NotifyResponseChanged(Kelto_MaterialResponse*)
{
    // The response is not looked at: the whole set is rebuilt later, so many notifications during
    // a load cost one pass over the table.
    s.bAnimatedDirty = true;
    Platform_MaterialResponseUpdateHook(true);
}

s32 Kelto_MaterialResponse_System::GetIndexBase()
{
    return s.bMarked ? (s32)s.uResponsesAtMark : 0;
}

void Kelto_MaterialResponse_System::Mark()
{
    s.bMarked = true;
    // Counts the responses existing now; GetIndexBase then numbers later ones from here. With 300
    // responses at the mark, the base becomes 300.
    s.uResponsesAtMark = GetNumResponses();
}

bool Kelto_MaterialResponse_System::IsMarked()
{
    return s.bMarked;
}

u32 Kelto_MaterialResponse_System::GetNumResponsesAtMark()
{
    return s.uResponsesAtMark;
}

u32 Kelto_MaterialResponse_System::GetNumResponses()
{
    return s.pxResponses ? s.pxResponses->GetSize() : 0;
}

Kelto_MaterialResponseOverrideMap* Kelto_MaterialResponse_System::CreateOverrideMap(u32 uMapHash, u32 uExpectedEntries)
{
    if (!s.pxOverrideMaps)
        return nullptr;
    // Checked before allocating, so an existing map, perhaps the current one, is never replaced.
    if (s.pxOverrideMaps->Find(uMapHash).IsValid())
    {
        KELTO_ASSERTF(false, "Failed to create material-response override-map for hash ID 0x%08X. Duplicate?", uMapHash);
        return nullptr;
    }
    // The expected count is rounded down to a power of two for the bins: 100 entries get 64.
    Kelto_MaterialResponseOverrideMap* pxMap =
        KELTO_NEW Kelto_MaterialResponseOverrideMap(LargestPowerOfTwoNotAbove(uExpectedEntries));
    if (!s.pxOverrideMaps->Insert(uMapHash, pxMap))
    {
        // The tree did not take the map, so it is still owned here and must be freed.
        delete pxMap;
        return nullptr;
    }
    return pxMap;
}

Kelto_MaterialResponseOverrideMap* Kelto_MaterialResponse_System::FindOverrideMap(u32 uMapHash)
{
    if (!s.pxOverrideMaps)
        return nullptr;
    OverrideMapTree::Iterator xIt = s.pxOverrideMaps->Find(uMapHash);
    return xIt.IsValid() ? xIt.GetValue() : nullptr;
}

bool Kelto_MaterialResponse_System::DeleteOverrideMap(u32 uMapHash)
{
    Kelto_MaterialResponseOverrideMap* pxMap = FindOverrideMap(uMapHash);
    if (!pxMap)
    {
        KELTO_ASSERTF(false, "Failed to delete material-response override-map for hash-ID %08X", uMapHash);
        return false;
    }
    // The current map is deselected before it is freed, since GetMaterialResponse uses the stored
    // pointer without searching again.
    if (s.pxCurrentMap == pxMap)
        ResetCurrentOverrideMap();
    s.pxOverrideMaps->Remove(uMapHash);
    delete pxMap;
    return true;
}

// The map is looked up once, now. If it does not exist, lookups go unconverted, and a map created
// later under this hash takes effect only when this is called again.
void Kelto_MaterialResponse_System::SetCurrentOverrideMap(u32 uMapHash)
{
    s.uCurrentMapHash = uMapHash;
    s.pxCurrentMap = FindOverrideMap(uMapHash);
}

void Kelto_MaterialResponse_System::ResetCurrentOverrideMap()
{
    s.uCurrentMapHash = 0;
    s.pxCurrentMap = nullptr;
}

u32 Kelto_MaterialResponse_System::GetCurrentOverrideMapHash()
{
    return s.uCurrentMapHash;
}

Kelto_MaterialResponseOverrideMap* Kelto_MaterialResponse_System::GetCurrentOverrideMap()
{
    return s.pxCurrentMap;
}

void Kelto_MaterialResponse_System::SetTintCallback(TintCallback pfnCallback)
{
    s.pfnTint = pfnCallback;
}

Kelto_MaterialResponse_System::TintCallback Kelto_MaterialResponse_System::GetTintCallback()
{
    return s.pfnTint;
}

// A missing response counts as 0. The second hash gives its low 20 bits, moved up by one, and the
// flag adds bit 28: a second hash with low bits 0x5 and the flag set contributes 0x1000000A. The
// parts are ORed, so overlapping bits merge rather than add.
u64 Kelto_MaterialResponse_System::CombineShaderHashes(const Kelto_MaterialResponse* pxResponse1,
                                                       const Kelto_MaterialResponse* pxResponse2, bool bFlag)
{
    const u64 uHash1 = pxResponse1 ? pxResponse1->m_uPartialShaderHash : 0;
    const u64 uHash2 = pxResponse2 ? pxResponse2->m_uPartialShaderHash : 0;
    CheckShaderHash(uHash1);
    CheckShaderHash(uHash2);
    const u64 uResult = uHash1 | ((uHash2 & 0xFFFFFull) << 1) | (bFlag ? 0x10000000ull : 0);
    CheckShaderHash(uResult);
    return uResult;
}

bool Kelto_MaterialResponse_System::IsShaderFieldSet(u64 uShaderHash)
{
    return (uShaderHash & SHADER_FIELD_MASK) != 0;
}

u64 Kelto_MaterialResponse_System::ClearShaderField(u64 uShaderHash)
{
    return uShaderHash & ~SHADER_FIELD_MASK;
}

bool Kelto_MaterialResponse_System::IsAnimatedSetDirty()
{
    return s.bAnimatedDirty;
}

// The size as of the last rebuild: after a Reset it is 0 until Update runs, even if animated
// responses remain.
u32 Kelto_MaterialResponse_System::GetNumAnimated()
{
    return s.pxAnimated ? s.pxAnimated->GetSize() : 0;
}
