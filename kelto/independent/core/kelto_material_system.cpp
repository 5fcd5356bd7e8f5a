/*
 * Manages a fixed table of materials, handed out as IDs that are a slot number plus
 * KELTO_MATERIAL_FIRSTID. A handle list picks the slots, and a parallel array of load groups tells
 * which are live, so the two must change together. While a file is read, SetConversionArraySize
 * clears the conversion array, CreateMaterialForOriginalIndex fills it, and ConvertOriginalIndex
 * reads it to turn the file's own indices into material IDs. Initialise comes before all of this
 * and also installs the adapter through which the chunk loaders reach the table.
 */
#include "kelto/independent/core/kelto_material_system.h"

#include <cstdio>

#include "kelto/independent/chunksystem/kelto_chunk_texture.h"
#include "kelto/independent/core/kelto_handle.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_textureanimation_frames.h"
#include "kelto/independent/debugging/kelto_assert.h"

// Size is the number of entries valid for the current file, capacity the allocated length. A
// smaller file lowers only the size, so the allocation is reused.
s32 Kelto_Material_System::s_iConversionArraySize = 0;
s32 Kelto_Material_System::s_iConversionArrayCapacity = 0;

namespace
{
// Doubles as the sign that the system is initialised: most methods test it before touching the
// table.
Kelto_Material* s_pxMaterials = nullptr;
Kelto_HandleList* s_pxHandleList = nullptr;
// Indexed by slot like s_pxMaterials. KELTO_TEXTURE_NOT_LOADED marks a free slot; another value is
// the group the material was created in.
s32* s_piLoadGroups = nullptr;
// Indexed by the file's own material index; holds a material ID, or -1 where none has been
// created.
s32* s_piConversionArray = nullptr;

s32 CurrentTextureGroup()
{
    return Kelto_Texture_Management::GetCurrentGroup();
}

// The slot of a live material, -1 for anything else (no report).
s32 LiveSlot(s32 iMaterialID)
{
    // The range check has to come before the load group is read, since any number may be passed in
    // as an ID.
    const s32 iSlot = iMaterialID - KELTO_MATERIAL_FIRSTID;
    if (!s_pxMaterials || iSlot < 0 || iSlot >= KELTO_MAX_NO_OF_MATERIALS)
        return -1;
    return s_piLoadGroups[iSlot] != KELTO_TEXTURE_NOT_LOADED ? iSlot : -1;
}

const Kelto_Material* Find(s32 iMaterialID)
{
    return Kelto_Material_System::GetMaterial(iMaterialID);
}

// The loaders' view of the table and of the texture conversion of the file being read.
class ChunkMaterials : public Kelto_Chunk_MaterialSystem
{
public:
    void SetConversionListSize(s32 iLength) override { Kelto_Material_System::SetConversionArraySize(iLength); }
    u32 GetFreeMaterialCount() override { return (u32)Kelto_Material_System::GetFreeMaterialCount(); }
    u32 GetUsedMaterialCount() override { return (u32)Kelto_Material_System::GetUsedMaterialCount(); }
    s32 CreateMaterialForOriginalIndex(s32 iOriginalIndex) override
    {
        return Kelto_Material_System::CreateMaterialForOriginalIndex(iOriginalIndex);
    }
    Kelto_Material* GetMaterial(s32 iMaterialID) override { return Kelto_Material_System::GetMaterial(iMaterialID); }
    // Converts a material index of the file. The similarly named ConvertOriginalIndex below
    // converts a texture index and asks the texture table instead.
    s32 GetMaterialIDForOriginalIndex(s32 iOriginalIndex) override
    {
        return Kelto_Material_System::ConvertOriginalIndex(iOriginalIndex);
    }
    s32 ConvertOriginalIndex(s32 iTextureIndex) override
    {
        // Without the texture table no file texture has an ID.
        Kelto_Chunk_TextureTarget* pxTextures = Kelto_Chunk_TextureTarget::GetInstance();
        return pxTextures ? pxTextures->ConvertOriginalIndex(iTextureIndex) : -1;
    }
};
ChunkMaterials s_xChunkMaterials;

bool IsTextureSlot(s32 iTextureIndex)
{
    return iTextureIndex >= 0 && iTextureIndex < (s32)KELTO_MATERIAL_MAXTEXTURES;
}
} // namespace

void Kelto_Material_System::Initialise()
{
    // Allocating again would lose the existing arrays and every material in them.
    if (s_pxMaterials)
    {
        KELTO_ASSERT(false, "Already initialised");
        return;
    }
    s_pxMaterials = KELTO_NEW Kelto_Material[KELTO_MAX_NO_OF_MATERIALS];
    s_pxHandleList = KELTO_NEW Kelto_HandleList(KELTO_MAX_NO_OF_MATERIALS);
    s_piLoadGroups = KELTO_NEW s32[KELTO_MAX_NO_OF_MATERIALS];
    s_piConversionArray = KELTO_NEW s32[KELTO_MATERIAL_CONVERSION_ARRAY_INITIAL_SIZE];
    if (!s_pxMaterials || !s_pxHandleList || !s_piLoadGroups || !s_piConversionArray)
    {
        KELTO_ASSERT(false, "Failed to allocated materials");
        // Shutdown copes with a partial allocation, because deleting a null pointer does nothing.
        Shutdown();
        return;
    }
    // The new array holds no defined values, and CreateMaterial expects the slots it receives to
    // be marked free.
    for (s32 i = 0; i < KELTO_MAX_NO_OF_MATERIALS; ++i)
        s_piLoadGroups[i] = KELTO_TEXTURE_NOT_LOADED;
    for (s32 i = 0; i < KELTO_MATERIAL_CONVERSION_ARRAY_INITIAL_SIZE; ++i)
        s_piConversionArray[i] = -1;
    s_iConversionArraySize = KELTO_MATERIAL_CONVERSION_ARRAY_INITIAL_SIZE;
    s_iConversionArrayCapacity = KELTO_MATERIAL_CONVERSION_ARRAY_INITIAL_SIZE;
    // Installed last, so loaders cannot reach the table before it is ready.
    Kelto_Chunk_MaterialSystem::Install(&s_xChunkMaterials);
}

void Kelto_Material_System::Shutdown()
{
    // Removes the adapter only if it is still the installed one, leaving any other material system
    // in place.
    if (Kelto_Chunk_MaterialSystem::GetInstance() == &s_xChunkMaterials)
        Kelto_Chunk_MaterialSystem::Install(nullptr);
    delete[] s_pxMaterials;
    // The null pointers make later calls return their empty results and allow Initialise to run
    // again.
    s_pxMaterials = nullptr;
    delete s_pxHandleList;
    s_pxHandleList = nullptr;
    delete[] s_piLoadGroups;
    s_piLoadGroups = nullptr;
    delete[] s_piConversionArray;
    s_piConversionArray = nullptr;
    s_iConversionArraySize = 0;
    s_iConversionArrayCapacity = 0;
}

void Kelto_Material_System::Reset()
{
    // The material data itself is left alone: GetMaterial returns null for a free slot, and
    // CreateMaterial overwrites the contents on reuse.
    if (!s_pxMaterials)
        return;
    // A fresh list hands the slots out from 0 again.
    delete s_pxHandleList;
    s_pxHandleList = KELTO_NEW Kelto_HandleList(KELTO_MAX_NO_OF_MATERIALS);
    // Must accompany the new handle list, otherwise slots that the list hands out would still be
    // marked live.
    for (s32 i = 0; i < KELTO_MAX_NO_OF_MATERIALS; ++i)
        s_piLoadGroups[i] = KELTO_TEXTURE_NOT_LOADED;
}

s32 Kelto_Material_System::CreateMaterial()
{
    if (!s_pxMaterials || !s_pxHandleList)
        return -1;
    int iHandle = KELTO_INVALID_HANDLE;
    // The handle is used directly as an array index, so it is range-checked even after a
    // successful allocation.
    if (!s_pxHandleList->AllocateHandle(iHandle) || iHandle < 0 || iHandle >= KELTO_MAX_NO_OF_MATERIALS)
    {
        KELTO_ASSERTF(false, "Unable to create another material. %d materials used already", s_pxHandleList->GetCount());
        return -1;
    }
    KELTO_ASSERT(s_piLoadGroups[iHandle] == KELTO_TEXTURE_NOT_LOADED,
                 "s_piLoadGroups[iHandle] == KELTO_TEXTURE_NOT_LOADED");
    // Taking the texture system's current group lets DestroyMaterialsInGroup later drop everything
    // created under that group.
    s_piLoadGroups[iHandle] = CurrentTextureGroup();
    // Clears what the slot's previous material left behind.
    s_pxMaterials[iHandle] = Kelto_Material();
    return iHandle + KELTO_MATERIAL_FIRSTID;
}

s32 Kelto_Material_System::CreateMaterialForOriginalIndex(s32 iOriginalIndex)
{
    if (!s_piConversionArray)
    {
        KELTO_ASSERT(false, "s_piConversionArray");
        return -1;
    }
    // An index outside the file's numbering has no entry to keep its material.
    if (iOriginalIndex < 0 || iOriginalIndex >= s_iConversionArraySize)
    {
        KELTO_ASSERTF(false, "Original index %d outside the conversion array of %d entries", iOriginalIndex,
                      s_iConversionArraySize);
        return -1;
    }
    const s32 iMaterialID = CreateMaterial();
    // Stored even when creation failed, so the index then converts to -1. Repeating an index
    // replaces the entry, but the earlier material stays live under its own ID.
    s_piConversionArray[iOriginalIndex] = iMaterialID;
    return iMaterialID;
}

void Kelto_Material_System::DestroyMaterial(s32 iMaterialID)
{
    const s32 iSlot = iMaterialID - KELTO_MATERIAL_FIRSTID;
    if (!s_pxMaterials || iSlot < 0 || iSlot >= KELTO_MAX_NO_OF_MATERIALS)
    {
        KELTO_ASSERT(false, "Invalid material index");
        return;
    }
    // A free slot's handle is in the free part already: handing it back again would give it
    // to two later materials.
    if (s_piLoadGroups[iSlot] == KELTO_TEXTURE_NOT_LOADED)
    {
        KELTO_ASSERT(false, "Material destroyed twice?");
        return;
    }
    // Returning the handle and marking the slot free belong together; the double-destroy check
    // above depends on the mark.
    s_pxHandleList->FreeHandle(iSlot);
    s_piLoadGroups[iSlot] = KELTO_TEXTURE_NOT_LOADED;
}

void Kelto_Material_System::DestroyMaterialsInGroup(s32 iLoadGroup)
{
    // KELTO_TEXTURE_NOT_LOADED would match every free slot, and each would be reported as
    // destroyed twice.
    if (!s_pxMaterials || iLoadGroup == KELTO_TEXTURE_NOT_LOADED)
        return;
    for (s32 i = 0; i < KELTO_MAX_NO_OF_MATERIALS; ++i)
        if (s_piLoadGroups[i] == iLoadGroup)
            DestroyMaterial(i + KELTO_MATERIAL_FIRSTID);
}

Kelto_Material* Kelto_Material_System::GetMaterial(s32 iMaterialID)
{
    // -1 is the usual "no material" value and gives null without a report; other IDs outside the
    // table are reported.
    if (iMaterialID == -1 || !s_pxMaterials)
        return nullptr;
    const s32 iSlot = iMaterialID - KELTO_MATERIAL_FIRSTID;
    if (iSlot < 0 || iSlot >= KELTO_MAX_NO_OF_MATERIALS)
    {
        KELTO_ASSERTF(false, "Invalid material index: 0x%08X", (u32)iMaterialID);
        KELTO_ASSERTF(false, "Invalid material index: %i", iSlot);
        return nullptr;
    }
    if (s_piLoadGroups[iSlot] == KELTO_TEXTURE_NOT_LOADED)
        return nullptr;
    // Points into the table itself. After the material is destroyed, the same address may serve a
    // different one, so keep the ID rather than the pointer.
    return &s_pxMaterials[iSlot];
}

void Kelto_Material_System::SetMaterial(s32 iMaterialID, const Kelto_Material& rxMaterial)
{
    // Replaces the whole material, but its load group is kept in a separate array and does not
    // change.
    if (Kelto_Material* pxMaterial = GetMaterial(iMaterialID))
        *pxMaterial = rxMaterial;
}

s32 Kelto_Material_System::GetTextureID(s32 iMaterialID, s32 iTextureIndex)
{
    if (!IsTextureSlot(iTextureIndex))
    {
        KELTO_ASSERT(false, "iTextureIndex>=0 && iTextureIndex<KELTO_MATERIAL_MAXTEXTURES");
        return -1;
    }
    const Kelto_Material* pxMaterial = Find(iMaterialID);
    // -1 covers both a missing material and a slot with no texture.
    return pxMaterial ? pxMaterial->m_aiTextures[iTextureIndex] : -1;
}

s32 Kelto_Material_System::GetNormalMapID(s32 iMaterialID, s32 iTextureIndex)
{
    if (!IsTextureSlot(iTextureIndex))
    {
        KELTO_ASSERT(false, "iNormalMapIndex>=0 && iNormalMapIndex<KELTO_MATERIAL_MAXTEXTURES");
        return -1;
    }
    const Kelto_Material* pxMaterial = Find(iMaterialID);
    return pxMaterial ? pxMaterial->m_aiNormalMaps[iTextureIndex] : -1;
}

s32 Kelto_Material_System::GetSpecularMapID(s32 iMaterialID, s32 iTextureIndex)
{
    if (!IsTextureSlot(iTextureIndex))
    {
        KELTO_ASSERT(false, "Invalid specular map index");
        return -1;
    }
    const Kelto_Material* pxMaterial = Find(iMaterialID);
    return pxMaterial ? pxMaterial->m_aiSpecularMaps[iTextureIndex] : -1;
}

bool Kelto_Material_System::HasNormalMap(s32 iMaterialID)
{
    // Only the first normal map slot counts here; HasSecondNormalMap looks at the second slot
    // without requiring the first.
    const Kelto_Material* pxMaterial = Find(iMaterialID);
    return pxMaterial && pxMaterial->m_aiNormalMaps[0] != -1;
}

bool Kelto_Material_System::HasSecondNormalMap(s32 iMaterialID)
{
    const Kelto_Material* pxMaterial = Find(iMaterialID);
    return pxMaterial && pxMaterial->m_aiNormalMaps[1] != -1;
}

bool Kelto_Material_System::HasSecondTexture(s32 iMaterialID)
{
    const Kelto_Material* pxMaterial = Find(iMaterialID);
    return pxMaterial && pxMaterial->m_aiTextures[1] != -1;
}

bool Kelto_Material_System::HasSpecularMap(s32 iMaterialID)
{
    const Kelto_Material* pxMaterial = Find(iMaterialID);
    if (!pxMaterial)
        return false;
    const u32 uCurrent = GetCurrentFlags(iMaterialID);
    // Needs both a map in the first slot and bit 15 or bit 16 in the current flags. With flags
    // 0x8000 or 0x10000 the map counts; with 0x2 it does not, even if a map ID is set.
    return (uCurrent & ((1u << 15) | (1u << 16))) != 0 && pxMaterial->m_aiSpecularMaps[0] != -1;
}

bool Kelto_Material_System::HasSecondSpecularMap(s32 iMaterialID)
{
    const Kelto_Material* pxMaterial = Find(iMaterialID);
    // The order matters: HasSpecularMap is false for a missing material, which keeps the null
    // pointer from being read.
    return HasSpecularMap(iMaterialID) && pxMaterial->m_aiSpecularMaps[1] != -1;
}

u32 Kelto_Material_System::GetFlags(s32 iMaterialID)
{
    const Kelto_Material* pxMaterial = Find(iMaterialID);
    return pxMaterial ? pxMaterial->m_uFlags : 0;
}

u32 Kelto_Material_System::GetCurrentFlags(s32 iMaterialID)
{
    const Kelto_Material* pxMaterial = Find(iMaterialID);
    if (!pxMaterial)
        return 0;
    // Hash 0 means no texture animation, so the stored flags are already the current ones.
    if (pxMaterial->m_uTextureAnimationHash == 0)
        return pxMaterial->m_uFlags;
    // No owner is passed, so unlike GetAnimatedTextures this cannot take an owner's state into
    // account.
    return Kelto_TextureAnimation_Frames::ApplyFrameFlags(pxMaterial->m_uTextureAnimationHash, nullptr,
                                                          pxMaterial->m_uFlags);
}

bool Kelto_Material_System::IsFlag15Set(s32 iMaterialID)
{
    return (GetCurrentFlags(iMaterialID) & (1u << 15)) != 0;
}
bool Kelto_Material_System::IsFlag16Set(s32 iMaterialID)
{
    return (GetCurrentFlags(iMaterialID) & (1u << 16)) != 0;
}
bool Kelto_Material_System::IsFlag1Set(s32 iMaterialID)
{
    // Bits 1, 12 and 17 are read from the stored flags, while bits 15 and 16 above go through the
    // animation.
    return (GetFlags(iMaterialID) & (1u << 1)) != 0;
}
bool Kelto_Material_System::IsFlag12Set(s32 iMaterialID)
{
    return (GetFlags(iMaterialID) & (1u << 12)) != 0;
}
bool Kelto_Material_System::IsFlag17Set(s32 iMaterialID)
{
    return (GetFlags(iMaterialID) & (1u << 17)) != 0;
}

bool Kelto_Material_System::GetAnimatedTextures(s32 iMaterialID, const Kelto_TextureAnimation_OwnerState* pxOwner,
                                                s32 aiTextures[2])
{
    const Kelto_Material* pxMaterial = Find(iMaterialID);
    if (!pxMaterial || pxMaterial->m_uTextureAnimationHash == 0)
        return false;
    // Collected in a local array first, so aiTextures stays untouched whenever the result is
    // false.
    s32 aiFrame[2] = {-1, -1};
    if (!Kelto_TextureAnimation_Frames::FrameTextures(pxMaterial->m_uTextureAnimationHash, pxOwner, aiFrame))
        return false;
    aiTextures[0] = aiFrame[0];
    aiTextures[1] = aiFrame[1];
    return true;
}

s32 Kelto_Material_System::CompareMaterials(s32 iMaterialA, s32 iMaterialB)
{
    // Gives a full order for sorting: 0 only for equal IDs, and swapping the arguments flips the
    // sign. Stored flags are used, so an animation frame does not change the order. A missing
    // material counts as flags 0 with textures of -1.
    if (iMaterialA == iMaterialB)
        return 0;
    const u32 uFlagsA = GetFlags(iMaterialA);
    const u32 uFlagsB = GetFlags(iMaterialB);
    // Tested from left to right, and the first differing bit decides. Flags 0x20000 against 0x1002
    // return 1, because bit 17 outranks bits 12 and 1 together.
    static const u32 s_auOrderBits[] = {1u << 17, 1u << 12, 1u << 1};
    for (u32 uBit : s_auOrderBits)
    {
        const bool bA = (uFlagsA & uBit) != 0;
        const bool bB = (uFlagsB & uBit) != 0;
        if (bA != bB)
            return bA ? 1 : -1;
    }
    for (s32 iSlot = 0; iSlot < (s32)KELTO_MATERIAL_MAXTEXTURES; ++iSlot)
    {
        const s32 iTextureA = GetTextureID(iMaterialA, iSlot);
        const s32 iTextureB = GetTextureID(iMaterialB, iSlot);
        // The lower texture ID gives 1: 4 against 9 returns 1. The final comparison of material
        // IDs runs the same way.
        if (iTextureA != iTextureB)
            return iTextureA < iTextureB ? 1 : -1;
    }
    return iMaterialA < iMaterialB ? 1 : -1;
}

void Kelto_Material_System::SetConversionArraySize(s32 iSize)
{
    if (iSize < 0)
    {
        KELTO_ASSERT(false, "Kelto_Material_System: new Conversion List size should not be negative.");
        return;
    }
    if (iSize > s_iConversionArrayCapacity)
    {
        KELTO_ASSERTF(false,
                      "Kelto_Material_System: Conversion List size exceeds initial values. This will cause a memory "
                      "allocation which will appear in the memory checkpoint report. Consider increasing the size of "
                      "KELTO_MATERIAL_CONVERSION_ARRAY_INITIAL_SIZE to at least %d.",
                      iSize);
        // The old entries need no copying, since every entry in use is reset to -1 below.
        delete[] s_piConversionArray;
        s_piConversionArray = KELTO_NEW s32[iSize];
        // Capacity 0 after a failed allocation makes the next non-zero size try again.
        s_iConversionArrayCapacity = s_piConversionArray ? iSize : 0;
    }
    if (!s_piConversionArray)
    {
        s_iConversionArraySize = 0;
        return;
    }
    s_iConversionArraySize = iSize;
    // Forgets the previous file's mappings. Entries past iSize may keep old values, but the size
    // check in ConvertOriginalIndex keeps them out of reach.
    for (s32 i = 0; i < iSize; ++i)
        s_piConversionArray[i] = -1;
}

s32 Kelto_Material_System::ConvertOriginalIndex(s32 iOriginalIndex)
{
    // A file uses -1 for no material, so it passes through without a report.
    if (iOriginalIndex == -1)
        return -1;
    if (!s_piConversionArray || iOriginalIndex < 0 || iOriginalIndex >= s_iConversionArraySize)
    {
        KELTO_ASSERT(false, "Invalid original index");
        return -1;
    }
    return s_piConversionArray[iOriginalIndex];
}

s32 Kelto_Material_System::FindOrCreateMaterialForTexture(s32 iTextureID, bool bCreate)
{
    if (iTextureID == -1 || !s_pxMaterials)
        return -1;
    // A linear search over the whole table that compares only the first texture slot. If several
    // materials share the texture, the lowest slot wins.
    for (s32 i = 0; i < KELTO_MAX_NO_OF_MATERIALS; ++i)
        if (s_piLoadGroups[i] != KELTO_TEXTURE_NOT_LOADED && s_pxMaterials[i].m_aiTextures[0] == iTextureID)
            return i + KELTO_MATERIAL_FIRSTID;
    if (!bCreate)
        return -1;
    const s32 iMaterialID = CreateMaterial();
    // With no free slot, CreateMaterial returns -1, GetMaterial gives null, and the caller
    // receives -1.
    if (Kelto_Material* pxMaterial = GetMaterial(iMaterialID))
        pxMaterial->m_aiTextures[0] = iTextureID;
    return iMaterialID;
}

s32 Kelto_Material_System::GetUsedMaterialCount()
{
    return s_pxHandleList ? s_pxHandleList->GetCount() : 0;
}

s32 Kelto_Material_System::GetFreeMaterialCount()
{
    if (!s_pxHandleList)
    {
        KELTO_ASSERT(false, "Missing Material Handle List");
        return 0;
    }
    const s32 iUsed = s_pxHandleList->GetCount();
    // Keeps the result from going negative; the chunk adapter casts it to u32, where -1 would read
    // as 4294967295 free materials.
    if (iUsed > s_pxHandleList->GetCapacity())
    {
        KELTO_ASSERT(false, "Material Handle list size problem");
        return 0;
    }
    return s_pxHandleList->GetCapacity() - iUsed;
}

void Kelto_Material_System::ReportGroup(s32 iLoadGroup, Kelto_String& rxText)
{
    s32 iCount = 0;
    // Without a table the count stays 0 and the report says "None".
    if (s_piLoadGroups)
        for (s32 i = 0; i < KELTO_MAX_NO_OF_MATERIALS; ++i)
            if (s_piLoadGroups[i] == iLoadGroup)
                ++iCount;
    char acLine[96];
    if (iCount == 0)
        std::snprintf(acLine, sizeof(acLine), "Material:\t\t\tNone\n");
    else
        std::snprintf(acLine, sizeof(acLine), "Material:\t\t\t%d Materials\n", iCount);
    // Appends to rxText, so reports from several systems can be gathered in one string.
    rxText += acLine;
}

s32 Kelto_Material_System::GetLoadGroup(s32 iMaterialID)
{
    const s32 iSlot = LiveSlot(iMaterialID);
    // Unlike GetMaterial, this does not report an ID outside the table; free and invalid IDs give
    // the same answer.
    return iSlot >= 0 ? s_piLoadGroups[iSlot] : KELTO_TEXTURE_NOT_LOADED;
}
