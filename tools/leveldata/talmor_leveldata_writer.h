#ifndef TALMOR_LEVELDATA_WRITER_H
#define TALMOR_LEVELDATA_WRITER_H

// Writes level data in the forms the server reads: the level-metadata file (".mdat": a
// blueprint chunk with each level's metadata blueprint, a text chunk with the display
// names and one enciphered "dlcl" asset chunk per level) and a level file. Used by the
// build's level-data generator and by the tests.

#include <cstring>
#include <string>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_encrypt.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/network/kelto_nettransport_system.h"
#include "project/talmor/game/independent/chunksystem/talmor_chunk_projectchunks.h"
#include "project/talmor/game/independent/dlc/dlc_assets/talmor_asset_metadata_level.h"

struct Talmor_LevelData_Level
{
    std::string sMission;
    std::string sEnvironment;
    std::string sDisplayName;
    int iGameMode = 0;
    int iNumPlayers = 2;
    bool bDefault = false;
};

// The blueprint type of the level-metadata blueprints, the page of the display names.
static const u32 TALMOR_LEVELDATA_BLUEPRINT_TYPE = 0x4C564D44u;
static const u32 TALMOR_LEVELDATA_TEXT_PAGE = 0x4C564E4Du;

inline u32 Talmor_LevelData_AssetID(const Talmor_LevelData_Level& rxLevel)
{
    return Kelto_GetHashID(rxLevel.sDisplayName.c_str());
}

inline std::vector<u8> Talmor_LevelData_Bytes(const Kelto_Chunk_Memory_Stream& rxStream)
{
    return std::vector<u8>(rxStream.GetBuffer(), rxStream.GetBuffer() + rxStream.GetPosition());
}

// A "dlcl" chunk: u16 checksum, u32 size, the payload enciphered under the default key.
// The payload is padded with zeros to whole cipher blocks.
inline void Talmor_LevelData_WriteAssetChunk(Kelto_Chunk_Stream& rxStream, u32 uID, u32 uTextPage, u32 uBlueprintType,
                                             u32 uBlueprintHash, bool bDefault, s32 iAssetVersion = 2)
{
    Kelto_Chunk_Memory_Stream xPayload(64, true);
    xPayload << (s32)1 << iAssetVersion << uID << uTextPage << uBlueprintType << uBlueprintHash;
    if (iAssetVersion >= 2)
        xPayload << bDefault;
    std::vector<u8> aucPlain = Talmor_LevelData_Bytes(xPayload);
    aucPlain.resize((aucPlain.size() + 7) / 8 * 8, 0);
    const u16 usChecksum = Kelto_NetTransport_System::CalculateChecksum(aucPlain.data(), (u32)aucPlain.size());
    {
        Kelto_TEA_KeyScope xKey(nullptr);
        Kelto_TEA_Encrypt(aucPlain.data(), (u32)aucPlain.size(), false);
    }
    rxStream.BeginChunk(TALMOR_CHUNK_DLCL, 0, 0);
    rxStream << usChecksum << (u32)aucPlain.size();
    rxStream.Write((u32)aucPlain.size(), aucPlain.data());
    rxStream.EndChunk();
}

// A string in the blueprint parameter layout: length, text, zeros to a multiple of 4 of the body.
inline void Talmor_LevelData_WriteBlueprintString(Kelto_Chunk_Stream& rxStream, const std::string& sText)
{
    rxStream << (u32)sText.size();
    rxStream.Write((u32)sText.size(), sText.data());
    while (!sText.empty() && rxStream.GetByteCount() % 4)
        rxStream << (u8)0;
}

// A "BLUE" chunk (body version 3, blueprint records of version 10) holding one metadata
// blueprint per level, named by the hash of its mission name.
inline void Talmor_LevelData_WriteBlueprintChunk(Kelto_Chunk_Stream& rxStream,
                                                 const std::vector<Talmor_LevelData_Level>& axLevels)
{
    rxStream.BeginChunk(KELTO_CHUNK_ID('B', 'L', 'U', 'E'), 0, 0);
    rxStream << (u32)3 << (s32)1 << TALMOR_LEVELDATA_BLUEPRINT_TYPE << (s32)axLevels.size();
    for (const Talmor_LevelData_Level& rxLevel : axLevels)
    {
        const u32 uHash = Kelto_GetHashID(rxLevel.sMission.c_str());
        rxStream << uHash << (u32)10 << uHash << (u32)0 << (s32)4;
        const u32 auStringParams[2] = {Talmor_Asset_Metadata_Level::PARAM_MISSION,
                                       Talmor_Asset_Metadata_Level::PARAM_ENVIRONMENT};
        const std::string* apsStrings[2] = {&rxLevel.sMission, &rxLevel.sEnvironment};
        for (u32 u = 0; u < 2; ++u)
        {
            rxStream << auStringParams[u] << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)4;
            Talmor_LevelData_WriteBlueprintString(rxStream, *apsStrings[u]);
        }
        const u32 auIntParams[2] = {Talmor_Asset_Metadata_Level::PARAM_GAMEMODE, Talmor_Asset_Metadata_Level::PARAM_NUMPLAYERS};
        const s32 aiValues[2] = {rxLevel.iGameMode, rxLevel.iNumPlayers};
        for (u32 u = 0; u < 2; ++u)
            rxStream << auIntParams[u] << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)0 << aiValues[u];
    }
    rxStream << (u32)0;
    rxStream.EndChunk();
}

// An "HTXT" chunk of version 2 with the display names: string count, page ID, buffer size,
// per string its hash, its length in 16-bit characters (with its zero) and the text, then the
// name of the source the texts came from and an empty trailing block.
inline void Talmor_LevelData_WriteTextChunk(Kelto_Chunk_Stream& rxStream,
                                            const std::vector<Talmor_LevelData_Level>& axLevels)
{
    static const char s_szSource[] = "talmor_leveldata_writer";
    rxStream.BeginChunk(KELTO_CHUNK_ID('H', 'T', 'X', 'T'), 2, 0);
    u32 uBufferSize = 0;
    for (const Talmor_LevelData_Level& rxLevel : axLevels)
        uBufferSize += (u32)(rxLevel.sDisplayName.size() + 1) * 2;
    rxStream << (u32)axLevels.size() << TALMOR_LEVELDATA_TEXT_PAGE << uBufferSize;
    for (const Talmor_LevelData_Level& rxLevel : axLevels)
    {
        rxStream << Talmor_LevelData_AssetID(rxLevel) << (u32)(rxLevel.sDisplayName.size() + 1);
        for (char c : rxLevel.sDisplayName)
            rxStream << (u16)(u8)c;
        rxStream << (u16)0;
    }
    rxStream.WriteChunkString(s_szSource, (u32)sizeof(s_szSource) - 1);
    rxStream << (u32)0;
    rxStream.EndChunk();
}

inline void Talmor_LevelData_WriteMagic(Kelto_Chunk_Stream& rxStream)
{
    rxStream.Write(8, "Kelto   ");
}

inline void Talmor_LevelData_WriteEnd(Kelto_Chunk_Stream& rxStream)
{
    rxStream << (u32)0;
}

// The whole ".mdat" file of the levels.
inline std::vector<u8> Talmor_LevelData_BuildMetadataFile(const std::vector<Talmor_LevelData_Level>& axLevels)
{
    Kelto_Chunk_Memory_Stream xFile(1024, true);
    Talmor_LevelData_WriteMagic(xFile);
    Talmor_LevelData_WriteBlueprintChunk(xFile, axLevels);
    Talmor_LevelData_WriteTextChunk(xFile, axLevels);
    for (const Talmor_LevelData_Level& rxLevel : axLevels)
        Talmor_LevelData_WriteAssetChunk(xFile, Talmor_LevelData_AssetID(rxLevel), TALMOR_LEVELDATA_TEXT_PAGE,
                                         TALMOR_LEVELDATA_BLUEPRINT_TYPE, Kelto_GetHashID(rxLevel.sMission.c_str()),
                                         rxLevel.bDefault);
    Talmor_LevelData_WriteEnd(xFile);
    return Talmor_LevelData_Bytes(xFile);
}

// A level file with no content yet: the data-file magic and the end of the chunks.
inline std::vector<u8> Talmor_LevelData_BuildLevelFile()
{
    Kelto_Chunk_Memory_Stream xFile(64, true);
    Talmor_LevelData_WriteMagic(xFile);
    Talmor_LevelData_WriteEnd(xFile);
    return Talmor_LevelData_Bytes(xFile);
}

// The levels the build writes: the default level the server offers and two test levels.
inline std::vector<Talmor_LevelData_Level> Talmor_LevelData_DefaultLevels()
{
    std::vector<Talmor_LevelData_Level> ax(3);
    ax[0].sMission = "Quarry";
    ax[0].sEnvironment = "Quarry";
    ax[0].sDisplayName = "Quarry";
    ax[0].bDefault = true;
    ax[1].sMission = "TestLevel1";
    ax[1].sEnvironment = "TestGrounds";
    ax[1].sDisplayName = "Test Level One";
    ax[2].sMission = "TestLevel2";
    ax[2].sEnvironment = "TestGrounds";
    ax[2].sDisplayName = "Test Level Two";
    return ax;
}

#endif
