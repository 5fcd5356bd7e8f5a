// Decal data and decal infos from arbitrary bytes. A first byte with its low bit clear makes the
// rest a "DCAL" chunk (the next byte's low three bits its version, the rest its body) in a data
// file loaded through the chunk loader: the reader hands the records to the decal manager, which
// builds its tables; then every set's decals, random decals and rotations are looked up and
// placed, and every template and material slot read. A set of 0 decals must give template 0;
// every template a set gives must lie in the table. With the low bit set the rest is a bit
// stream that decal infos are unpacked from, in the set form and the template form, until it is
// used up; an unpacked scale must lie in [0, 10] and a rotation in [0, 2π]. The manager is shut
// down after every input.
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "kelto/independent/chunksystem/kelto_chunk_loader.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_bitpacker.h"
#include "kelto/independent/decals/kelto_decal_manager.h"
#include "kelto/independent/decals/kelto_decal_system.h"
#include "kelto/independent/fileaccess/kelto_fileaccess.h"
#include "kelto/pc/core/kelto_platformmaths.h"
#include "tools/leveldata/talmor_leveldata_renderchunks.h"

namespace
{
char s_acPath[64];

void LoadDecalChunk(u32 uVersion, const u8* pucBody, size_t uSize)
{
    Kelto_Chunk_Memory_Stream xFile(64, true);
    xFile.Write(8, "Kelto   ");
    xFile.BeginChunk(KELTO_CHUNK_ID('D', 'C', 'A', 'L'), uVersion, 0);
    if (uSize)
        xFile.Write((u32)uSize, pucBody);
    xFile.EndChunk();
    xFile << (u32)0;
    FILE* pxFile = std::fopen(s_acPath, "wb");
    if (!pxFile)
        return;
    std::fwrite(xFile.GetBuffer(), 1, xFile.GetPosition(), pxFile);
    std::fclose(pxFile);
    Kelto_Chunk_LoadFile(s_acPath);
}

void UseTables()
{
    const s32 iTemplates = Kelto_Decal_Manager::GetNumTemplates();
    for (const Kelto_Decal_Set& rxSet : Kelto_Decal_Manager::GetSets())
    {
        const s32 iCount = rxSet.GetNumDecals();
        for (s32 i = -1; i <= iCount && i < 140; ++i)
        {
            const s32 iTemplate = rxSet.GetTemplateIndex(i);
            if (iCount == 0 ? iTemplate != 0 : (iTemplate < 1 || iTemplate >= iTemplates))
                std::abort();
        }
        const s32 iRandom = Kelto_Decal_Manager::GetRandomTemplateOfSet(rxSet.m_uSetID);
        if (iRandom < 0 || iRandom >= (iTemplates > 0 ? iTemplates : 1))
            std::abort();
        const float fRotation = rxSet.ChooseRotation(0.5f);
        if (!(fRotation >= 0.0f && fRotation < 6.284f))
            std::abort();
        const Kelto_Decal_Info xInfo(rxSet.m_uSetID, 0xFFFFFFFFu, 1.0f, 0.0f, 0u);
        const Kelto_Decal xDecal(Kelto_Decal::SOURCE_SET, Kelto_Vector_3(0.0f, 0.0f, 0.0f),
                                 Kelto_Vector_3(0.0f, 1.0f, 0.0f), xInfo);
        Kelto_Decal_System::AddDecal(xDecal, true);
        Kelto_Decal_Manager::FindMaterialData(rxSet.m_uMaterialID);
    }
    for (s32 i = 0; i <= iTemplates; ++i)
        Kelto_Decal_Manager::GetTemplate((u32)i);
    for (s32 i = 0; i <= Kelto_Decal_Manager::GetNumMaterials(); ++i)
        Kelto_Decal_Manager::GetMaterial((u32)i);
    Kelto_Decal_Manager::RefreshTextureHashes();
}

void CheckInfo(const Kelto_Decal_Info& x)
{
    if (!(x.m_fScale >= 0.0f && x.m_fScale <= 10.0f) || !(x.m_fRotation >= 0.0f && x.m_fRotation <= 6.2831855f) ||
        x.m_uIndex > 127)
        std::abort();
}

void WriteDecalSeeds()
{
    for (u32 v = 0; v <= 5; ++v)
    {
        std::vector<u8> auc = kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { Talmor_LevelData_WriteDecalsChunk(s, v); });
        // The generator's chunk with its 16-byte header: the seed is its body.
        std::vector<u8> aucSeed = {0, (u8)v};
        aucSeed.insert(aucSeed.end(), auc.begin() + 16, auc.end());
        char acName[32];
        std::snprintf(acName, sizeof(acName), "dcal_v%u", v);
        kelto_fuzz::WriteSeed(acName, aucSeed);
    }
    Kelto_BitPacker xPacker(64);
    Kelto_Decal_Info(0x51A7B07Bu, 3u, 2.5f, -0.5f, 0u).Pack(xPacker);
    Kelto_Decal_Info(0x51A7B07Cu, 1.0f, 1.0f, 0u).PackTemplate(xPacker);
    u32 uLength = 0;
    const u8* puc = xPacker.GetPackedData(uLength);
    std::vector<u8> aucInfo = {1};
    aucInfo.insert(aucInfo.end(), puc, puc + uLength);
    kelto_fuzz::WriteSeed("infos", aucInfo);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Kelto_FileAccess::Initialise();
    Kelto_Random::Seed(240);
    std::snprintf(s_acPath, sizeof(s_acPath), "/dev/shm/kelto_fuzz_decals_%d.klt", (int)getpid());
    kelto_fuzz::StartTarget(&WriteDecalSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    if (uSize < 1 || uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    if ((pucData[0] & 1) == 0)
    {
        if (uSize < 2)
            return 0;
        LoadDecalChunk(pucData[1] & 7u, pucData + 2, uSize - 2);
        UseTables();
        Kelto_Decal_System::Reset();
        Kelto_Decal_Manager::Shutdown();
        return 0;
    }
    Kelto_BitUnpacker xUnpacker(pucData + 1, (u32)(uSize - 1));
    bool bSetForm = true;
    while (xUnpacker.GetNumBitsRemaining() >= 41)
    {
        Kelto_Decal_Info xInfo;
        if (bSetForm)
            xInfo.Unpack(xUnpacker);
        else
            xInfo.UnpackTemplate(xUnpacker);
        CheckInfo(xInfo);
        bSetForm = !bSetForm;
    }
    return 0;
}
