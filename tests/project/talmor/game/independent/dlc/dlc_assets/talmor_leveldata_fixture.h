#ifndef TALMOR_LEVELDATA_FIXTURE_H
#define TALMOR_LEVELDATA_FIXTURE_H

// Loads level data written by the project's level-data writer through the chunk loader,
// with the console and the file layer up, and empties the registries again after each test.

#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_loader.h"
#include "kelto/independent/core/kelto_hashedlocalisedtext.h"
#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/fileaccess/kelto_fileaccess.h"
#include "project/talmor/game/independent/core/talmor_playerstats.h"
#include "kelto/independent/interface/kelto_console_testsupport.h"
#include "project/talmor/game/independent/core/talmor_maprotation.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/dlc/dlc_assets/talmor_levellist.h"
#include "project/talmor/game/independent/frontend/talmor_frontend_lobby.h"
#include "project/talmor/game/independent/multiplayer/talmor_multiplayer_gamerules.h"
#include "tools/leveldata/talmor_leveldata_levels.h"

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
        Kelto_FileAccess::Initialise();
        Kelto_Chunk_SetProjectChunkHandler(&Talmor_Chunk_ProcessProjectChunk);
        Clean();
    }
    void TearDown() override
    {
        Clean();
        Kelto_FileAccess::Shutdown();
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
    // Runs every chunk of a data file, written to a file of its own for the time of the load:
    // the server loads its files through file handles, which some readers read straight from.
    static void LoadFile(const std::vector<u8>& aucFile)
    {
        char acPath[] = "/tmp/talmor_leveldata_XXXXXX";
        const int iFile = mkstemp(acPath);
        ASSERT_GE(iFile, 0);
        const bool bWritten = write(iFile, aucFile.data(), aucFile.size()) == (ssize_t)aucFile.size();
        close(iFile);
        if (bWritten)
            Kelto_Chunk_LoadFile(acPath);
        unlink(acPath);
        ASSERT_TRUE(bWritten);
    }
    // The levels' metadata and their display names, then the level lists.
    static void LoadLevels(const std::vector<Talmor_LevelData_Level>& axLevels)
    {
        LoadFile(Talmor_LevelData_BuildMetadataFile(axLevels));
        Talmor_LevelList::Rebuild();
    }
};

#endif
