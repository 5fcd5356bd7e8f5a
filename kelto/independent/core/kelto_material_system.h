#ifndef KELTO_MATERIAL_SYSTEM_H
#define KELTO_MATERIAL_SYSTEM_H

// The fixed table of materials. Files number their materials 0, 1, 2, ... (original
// indices); the table hands out its own IDs (slot + 1000) and keeps a conversion array from
// the file being read to those IDs, which that file's other readers consult. The conversion
// array keeps a logical size: numbers from it on belong to no material of the current file,
// even where the storage still holds an earlier file's IDs.

#include "kelto/independent/chunksystem/kelto_chunk_material.h"
#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/core/kelto_texture_management.h"
#include "kelto/independent/core/kelto_types.h"

class Kelto_TextureAnimation_PlayState;
using Kelto_TextureAnimation_OwnerState = Kelto_TextureAnimation_PlayState;

static const s32 KELTO_MATERIAL_FIRSTID = 1000;
static const s32 KELTO_MAX_NO_OF_MATERIALS = 1500;
static const s32 KELTO_MATERIAL_CONVERSION_ARRAY_INITIAL_SIZE = 1024;

class Kelto_Material_System
{
public:
    static void Initialise();
    static void Shutdown();
    static void Reset();

    static s32 CreateMaterial();
    static s32 CreateMaterialForOriginalIndex(s32 iOriginalIndex);
    static void DestroyMaterial(s32 iMaterialID);
    static void DestroyMaterialsInGroup(s32 iLoadGroup);

    static Kelto_Material* GetMaterial(s32 iMaterialID);
    static void SetMaterial(s32 iMaterialID, const Kelto_Material& rxMaterial);

    static s32 GetTextureID(s32 iMaterialID, s32 iTextureIndex);
    static s32 GetNormalMapID(s32 iMaterialID, s32 iTextureIndex);
    static s32 GetSpecularMapID(s32 iMaterialID, s32 iTextureIndex);
    static bool HasNormalMap(s32 iMaterialID);
    static bool HasSecondNormalMap(s32 iMaterialID);
    static bool HasSecondTexture(s32 iMaterialID);
    static bool HasSpecularMap(s32 iMaterialID);
    static bool HasSecondSpecularMap(s32 iMaterialID);

    static u32 GetFlags(s32 iMaterialID);
    static u32 GetCurrentFlags(s32 iMaterialID);
    // Bits 15 and 16 of the current flags; bits 1, 12 and 17 of the stored word.
    static bool IsFlag15Set(s32 iMaterialID);
    static bool IsFlag16Set(s32 iMaterialID);
    static bool IsFlag1Set(s32 iMaterialID);
    static bool IsFlag12Set(s32 iMaterialID);
    static bool IsFlag17Set(s32 iMaterialID);

    static bool GetAnimatedTextures(s32 iMaterialID, const Kelto_TextureAnimation_OwnerState* pxOwner,
                                    s32 aiTextures[2]);
    static s32 CompareMaterials(s32 iMaterialA, s32 iMaterialB);

    static void SetConversionArraySize(s32 iSize);
    static s32 GetConversionArraySize() { return s_iConversionArraySize; }
    static s32 GetConversionArrayCapacity() { return s_iConversionArrayCapacity; }
    static s32 ConvertOriginalIndex(s32 iOriginalIndex);

    static s32 FindOrCreateMaterialForTexture(s32 iTextureID, bool bCreate);
    static s32 GetUsedMaterialCount();
    static s32 GetFreeMaterialCount();
    static void ReportGroup(s32 iLoadGroup, Kelto_String& rxText);
    static s32 GetLoadGroup(s32 iMaterialID);

private:
    static s32 s_iConversionArraySize;
    static s32 s_iConversionArrayCapacity;
};

#endif
