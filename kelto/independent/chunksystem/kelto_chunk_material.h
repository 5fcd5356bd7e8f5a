#ifndef KELTO_CHUNK_MATERIAL_H
#define KELTO_CHUNK_MATERIAL_H

// "MTRL": the level's materials, a numbered list of records. Other chunks name a material by
// its position in this list (its original index), which the material system converts to a
// material ID; texture words are original texture indices, converted to texture IDs. The
// material system and the texture management are reached through Kelto_Chunk_MaterialSystem;
// until it is installed the records are checked and nothing is kept. "MTNM" (the materials'
// names, for tools) is not loaded.

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"

static const u32 KELTO_CHUNK_MATERIAL_VERSION = 6;
static const u32 KELTO_MATERIAL_MAXTEXTURES = 2;

// A material record of the material system: ten 32-bit words.
struct Kelto_Material
{
    s32 m_aiTextures[KELTO_MATERIAL_MAXTEXTURES] = {-1, -1};
    s32 m_aiNormalMaps[KELTO_MATERIAL_MAXTEXTURES] = {-1, -1};
    s32 m_aiSpecularMaps[KELTO_MATERIAL_MAXTEXTURES] = {-1, -1};
    u32 m_uFlags = 0;
    u32 m_uAuxiliary = 0;
    u32 m_uTextureAnimationHash = 0;
    s32 m_iAuxiliaryIndex = -1;
};
static_assert(sizeof(Kelto_Material) == 40, "a material record is ten words");

// What the reader needs of the material system (Kelto_Material_System) and the texture
// management. Kelto_Material_System installs it when it initialises.
class Kelto_Chunk_MaterialSystem
{
public:
    virtual ~Kelto_Chunk_MaterialSystem() {}
    virtual void SetConversionListSize(s32 iLength) = 0;
    virtual u32 GetFreeMaterialCount() = 0;
    virtual u32 GetUsedMaterialCount() = 0;
    // A new material's ID stored in the conversion entry, -1 when no slot is free.
    virtual s32 CreateMaterialForOriginalIndex(s32 iOriginalIndex) = 0;
    virtual Kelto_Material* GetMaterial(s32 iMaterialID) = 0;
    // The conversion entry of an original index: -1 when it has no material.
    virtual s32 GetMaterialIDForOriginalIndex(s32 iOriginalIndex) = 0;
    // Kelto_Texture_Management::ConvertOriginalIndex.
    virtual s32 ConvertOriginalIndex(s32 iTextureIndex) = 0;

    // Null for none; the caller keeps ownership.
    static void Install(Kelto_Chunk_MaterialSystem* pxSystem);
    static Kelto_Chunk_MaterialSystem* GetInstance();
};

namespace Kelto_Chunk_Loaders
{
// Called after each material is read; the server does nothing with it.
void MaterialReadHook(Kelto_Material* pxMaterial);
} // namespace Kelto_Chunk_Loaders

struct Kelto_Chunk_Material
{
    static const u32 RECORD_SIZE = 20;

    Kelto_Chunk_Header m_xHeader;
    s32 m_iNumberOfMaterials;

    // The bytes one material takes in a chunk of this version (versions above the newest
    // as the newest).
    static u32 GetRecordBytes(u32 uVersion);
    static Kelto_Chunk_Material FromHeader(const u32* puHeader);
    // False when the records do not fit the chunk or the material slots ran out.
    bool Process(s32 iFileHandle) const;
};
static_assert(sizeof(Kelto_Chunk_Material) == 20, "the material record is 20 bytes of the file");

struct Kelto_Chunk_MaterialNames
{
    static const u32 RECORD_SIZE = 20;

    Kelto_Chunk_Header m_xHeader;
    u32 m_uValue;

    // Reads nothing: the names are the tools'.
    bool Process(s32 iFileHandle) const;
};
static_assert(sizeof(Kelto_Chunk_MaterialNames) == 20, "the material-names record is 20 bytes of the file");

#endif
