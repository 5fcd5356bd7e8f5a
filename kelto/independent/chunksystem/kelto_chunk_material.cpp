/*
 * Turns a chunk of numbered material records into materials of the installed system. Static
 * registrars hand two functions to the loader, which calls them with its header buffer; they copy
 * that into a typed record and call its Process. For materials, Process checks the count against
 * the chunk, creates one material per position, reads the file's words straight into it and then
 * converts the texture words in place. Install sets one file-wide pointer, so it has to run before
 * a load whose materials are to be kept.
 */
#include "kelto/independent/chunksystem/kelto_chunk_material.h"

#include <cstring>

#include "kelto/independent/chunksystem/kelto_chunk_body_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_loader.h"
#include "kelto/independent/debugging/kelto_assert.h"

// FromHeader copies sizeof(Kelto_Chunk_Material) bytes out of the loader's header buffer, so a
// record larger than that buffer would be read past its end.
static_assert(sizeof(Kelto_Chunk_Material) <= uKELTO_MAX_CHUNKHEADER_SIZE,
              "sizeof(Kelto_Chunk_Material) <= uKELTO_MAX_CHUNKHEADER_SIZE");
static_assert(sizeof(Kelto_Chunk_MaterialNames) <= uKELTO_MAX_CHUNKHEADER_SIZE,
              "sizeof(Kelto_Chunk_MaterialNames) <= uKELTO_MAX_CHUNKHEADER_SIZE");

namespace
{
Kelto_Chunk_MaterialSystem* s_pxMaterialSystem = nullptr;

bool ReadMaterialChunk(u32* puHeader, s32 iFileHandle)
{
    return Kelto_Chunk_Material::FromHeader(puHeader).Process(iFileHandle);
}
bool ReadMaterialNamesChunk(u32* puHeader, s32 iFileHandle)
{
    Kelto_Chunk_MaterialNames xRecord;
    std::memcpy(&xRecord, puHeader, sizeof(xRecord));
    return xRecord.Process(iFileHandle);
}
// The function's second parameter, a file handle instead of a stream, selects the registrar's
// handle constructor.
const Kelto_Chunk_ReaderRegistrar g_xMaterialRegistrar(KELTO_CHUNK_ID('M', 'T', 'R', 'L'), &ReadMaterialChunk);
const Kelto_Chunk_ReaderRegistrar g_xNamesRegistrar(KELTO_CHUNK_ID('M', 'T', 'N', 'M'), &ReadMaterialNamesChunk);

// One material's words in file order (the two texture slots interleaved), into the record
// grouped by kind.
void ReadRecord(Kelto_Chunk_Body_Stream& xBody, u32 uVersion, Kelto_Material& rxMaterial)
{
    for (u32 uSlot = 0; uSlot < KELTO_MATERIAL_MAXTEXTURES; ++uSlot)
    {
        // Versions 0 and 1 store a single texture, so the flags word follows slot 0 directly.
        // Version 5 stores texture, normal map and specular map of slot 0, then the same three of
        // slot 1.
        if (uSlot == 1 && uVersion < 2)
            break;
        xBody >> rxMaterial.m_aiTextures[uSlot];
        if (uVersion >= 3)
            xBody >> rxMaterial.m_aiNormalMaps[uSlot];
        if (uVersion >= 5)
            xBody >> rxMaterial.m_aiSpecularMaps[uSlot];
    }
    // Words that a version lacks are not touched and keep what the record held before. A layout
    // change here needs the same change in GetRecordBytes, which the size check in Process relies
    // on.
    xBody >> rxMaterial.m_uFlags;
    if (uVersion >= 1)
        xBody >> rxMaterial.m_uAuxiliary;
    if (uVersion >= 4)
        xBody >> rxMaterial.m_uTextureAnimationHash;
    if (uVersion >= 6)
        xBody >> rxMaterial.m_iAuxiliaryIndex;
}

void ConvertTexture(Kelto_Chunk_MaterialSystem& rxSystem, s32& riTexture)
{
    // -1 means no texture and stays -1; it is not an index to look up.
    if (riTexture != -1)
        riTexture = rxSystem.ConvertOriginalIndex(riTexture);
}
} // namespace

void Kelto_Chunk_MaterialSystem::Install(Kelto_Chunk_MaterialSystem* pxSystem)
{
    s_pxMaterialSystem = pxSystem;
}

Kelto_Chunk_MaterialSystem* Kelto_Chunk_MaterialSystem::GetInstance()
{
    return s_pxMaterialSystem;
}

void Kelto_Chunk_Loaders::MaterialReadHook(Kelto_Material*) {}

u32 Kelto_Chunk_Material::GetRecordBytes(u32 uVersion)
{
    // Indexed by version: version 0 is one texture and the flags, 8 bytes; version 2 has two
    // textures, flags and auxiliary word, 16 bytes; version 6 fills the whole 40-byte record.
    static const u32 s_auBytes[KELTO_CHUNK_MATERIAL_VERSION + 1] = {8, 12, 16, 24, 28, 36, 40};
    return s_auBytes[uVersion > KELTO_CHUNK_MATERIAL_VERSION ? KELTO_CHUNK_MATERIAL_VERSION : uVersion];
}

Kelto_Chunk_Material Kelto_Chunk_Material::FromHeader(const u32* puHeader)
{
    Kelto_Chunk_Material xRecord;
    std::memcpy(&xRecord, puHeader, sizeof(xRecord));
    return xRecord;
}

bool Kelto_Chunk_Material::Process(s32 iFileHandle) const
{
    u32 uVersion = m_xHeader.m_uVersion;
    KELTO_ASSERT(uVersion <= KELTO_CHUNK_MATERIAL_VERSION, "Unknown chunk version");
    // A newer version is reported, then read with the newest known layout: version 9 is taken as
    // version 6, 40 bytes a record.
    if (uVersion > KELTO_CHUNK_MATERIAL_VERSION)
        uVersion = KELTO_CHUNK_MATERIAL_VERSION;
    const s32 iCount = m_iNumberOfMaterials;
    Kelto_Chunk_Body_Stream xBody(iFileHandle, Kelto_Chunk_Body_Stream::GetBodyBytes(&m_xHeader.m_uType, RECORD_SIZE));
    // The conversion list is sized by the count before a record is read.
    if (iCount > 0 && (u64)iCount * GetRecordBytes(uVersion) > xBody.GetBytesLeft())
    {
        // The product is formed in 64 bits because it can pass 32: 536870912 records of 8 bytes
        // make 2^32, which would wrap to 0 and seem to fit.
        KELTO_ASSERTF(false, "Material chunk: %d materials of %u bytes do not fit the %u bytes left of the chunk", iCount,
                      GetRecordBytes(uVersion), xBody.GetBytesLeft());
        return false;
    }

    // Without a material table (tools, tests) each record is read and dropped.
    Kelto_Chunk_MaterialSystem* pxSystem = s_pxMaterialSystem;
    if (!pxSystem)
    {
        for (s32 i = 0; i < iCount; ++i)
        {
            Kelto_Material xMaterial;
            ReadRecord(xBody, uVersion, xMaterial);
        }
        return !xBody.HasOverrun();
    }

    pxSystem->SetConversionListSize(iCount);
    KELTO_ASSERTF(static_cast<u_int>(iCount) <= pxSystem->GetFreeMaterialCount(),
                  "Not enough Material Slots. %d needed. %d free. %d used", iCount, (int)pxSystem->GetFreeMaterialCount(),
                  (int)pxSystem->GetUsedMaterialCount());
    for (s32 i = 0; i < iCount; ++i)
    {
        const s32 iMaterialID = pxSystem->CreateMaterialForOriginalIndex(i);
        // Materials created before the slots ran out stay in the system; nothing here takes them
        // back.
        if (iMaterialID == -1)
            return false;
        Kelto_Material* pxMaterial = pxSystem->GetMaterial(iMaterialID);
        KELTO_ASSERT(pxMaterial, "");
        if (!pxMaterial)
            return false;
        ReadRecord(xBody, uVersion, *pxMaterial);
        for (u32 uSlot = 0; uSlot < KELTO_MATERIAL_MAXTEXTURES; ++uSlot)
        {
            // Each word is converted just once: the ID overwrites the original index, so a second
            // pass would look up an ID as if it were an index.
            ConvertTexture(*pxSystem, pxMaterial->m_aiTextures[uSlot]);
            ConvertTexture(*pxSystem, pxMaterial->m_aiNormalMaps[uSlot]);
            ConvertTexture(*pxSystem, pxMaterial->m_aiSpecularMaps[uSlot]);
        }
        Kelto_Chunk_Loaders::MaterialReadHook(pxMaterial);
    }
    return !xBody.HasOverrun();
}

bool Kelto_Chunk_MaterialNames::Process(s32) const
{
    // False tells the loader that the chunk was not read, which does not fail the file as long as
    // the chunk can be skipped.
    return false;
}
