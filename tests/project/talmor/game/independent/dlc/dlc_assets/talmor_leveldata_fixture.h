#ifndef TALMOR_LEVELDATA_FIXTURE_H
#define TALMOR_LEVELDATA_FIXTURE_H

// Loads level data written by the project's level-data writer through the chunk loader,
// with the console up, and empties the registries again after each test.

#include <string>
#include <vector>

#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_loader.h"
#include "kelto/independent/core/kelto_hashedlocalisedtext.h"
#include "kelto/independent/core/kelto_string.h"
#include "project/talmor/game/independent/core/talmor_playerstats.h"
#include "kelto/independent/interface/kelto_console_testsupport.h"
#include "project/talmor/game/independent/core/talmor_maprotation.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/dlc/dlc_assets/talmor_levellist.h"
#include "project/talmor/game/independent/frontend/talmor_frontend_lobby.h"
#include "project/talmor/game/independent/multiplayer/talmor_multiplayer_gamerules.h"
#include "tools/leveldata/talmor_leveldata_writer.h"

inline Talmor_LevelData_Level TestLevel(const std::string& sMission, int iGameMode, bool bDefault = false)
{
    Talmor_LevelData_Level x;
    x.sMission = sMission;
    x.sEnvironment = "Env" + sMission;
    x.sDisplayName = sMission + " Name";
    x.iGameMode = iGameMode;
    x.bDefault = bDefault;
    return x;
}

class LevelDataTest : public ConsoleTest
{
protected:
    void SetUp() override
    {
        ConsoleTest::SetUp();
        Kelto_Chunk_SetProjectChunkHandler(&Talmor_Chunk_ProcessProjectChunk);
        Clean();
    }
    void TearDown() override
    {
        Clean();
        ConsoleTest::TearDown();
    }
    static void Clean()
    {
        Talmor_LevelList::Clear();
        Talmor_Asset_Metadata_Level::DestroyAll();
        Kelto_HashedLocalisedText::ReleaseAll();
        Kelto_Blueprint_System::Reset();
        Talmor_MapRotation::ResetState();
        // The rotation hands its entries to the lobby's host settings and the match rules.
        Talmor_FrontEnd_Lobby::ResetState();
        Talmor_Multiplayer_GameRules::SetTimeLimitSecs(0);
        Talmor_Multiplayer_GameRules::SetScoreLimit(0);
        Talmor_Multiplayer_GameRules::SetRespawnTimeSecs(0);
        Talmor_Settings::ResetState();
    }
    // Runs every chunk of a data file held in memory (the magic skipped).
    static void LoadFile(const std::vector<u8>& aucFile)
    {
        Kelto_Chunk_Memory_Stream xStream((u32)aucFile.size() - 8, static_cast<const void*>(aucFile.data() + 8));
        while (Kelto_Chunk_ProcessNextChunk(xStream))
        {
        }
    }
    // The levels' metadata and their display names (a text page, as the text reader makes it).
    static void LoadLevels(const std::vector<Talmor_LevelData_Level>& axLevels)
    {
        LoadFile(Talmor_LevelData_BuildMetadataFile(axLevels));
        AddNames(axLevels);
        Talmor_LevelList::Rebuild();
    }
    static void AddNames(const std::vector<Talmor_LevelData_Level>& axLevels)
    {
        static std::vector<std::u16string> s_asNames;
        u32 uSize = 0;
        for (const Talmor_LevelData_Level& x : axLevels)
            uSize += (u32)(x.sDisplayName.size() + 1) * 2;
        Kelto_HashedLocalisedText_Page* pxPage =
            Kelto_HashedLocalisedText::AddPage(TALMOR_LEVELDATA_TEXT_PAGE, (u32)axLevels.size(), uSize);
        u8* pucBuffer = pxPage->GetStringBuffer();
        for (const Talmor_LevelData_Level& x : axLevels)
        {
            const std::u16string sName(x.sDisplayName.begin(), x.sDisplayName.end());
            std::memcpy(pucBuffer, sName.c_str(), (sName.size() + 1) * 2);
            pxPage->AddString(Talmor_LevelData_AssetID(x), reinterpret_cast<const Kelto_UnicodeChar*>(pucBuffer));
            pucBuffer += (sName.size() + 1) * 2;
        }
    }
};

#endif
