/*
 * Checks the game settings: what choosing a level path changes, how the settings are packed into
 * and taken from a network session block, and how console commands reach them. The tests load
 * level metadata first where a path has to be recognised, because a known level brings its own
 * game type. The settings are static, so each test starts from the state that the fixture resets.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "project/talmor/game/independent/dlc/dlc_assets/talmor_leveldata_fixture.h"
#include "support/kelto_test_asserts.h"

namespace
{
class SettingsTest : public LevelDataTest
{
};
} // namespace

TEST_F(SettingsTest, LevelPathsAndGameTypes)
{
    LoadLevels({TestLevel("Watch", 3), TestLevel("Coop", 0)});
    // Set to 2 first, so the 3 read after the level change can only have come from the level's
    // metadata.
    Talmor_Settings::SetGameType(2);
    Talmor_Settings::SetLevel("envs\\EnvWatch\\Watch.pc");
    EXPECT_EQ(3u, Talmor_Settings::GetGameType());
    EXPECT_FALSE(Talmor_Settings::IsStandardCoopLevel());
    // The name Watch has no underscore and so no short name, which gives hash 0. Un_known below
    // has the short name known.
    EXPECT_EQ(0u, Talmor_Settings::GetLevelShortNameHash());
    // A level not in the metadata keeps the current game type (3 here, so not standard).
    Talmor_Settings::SetLevel("envs/x/Un_known.pc");
    EXPECT_EQ(3u, Talmor_Settings::GetGameType());
    EXPECT_FALSE(Talmor_Settings::IsStandardCoopLevel());
    Talmor_Settings::SetLevel("envs\\EnvCoop\\Coop.pc");
    EXPECT_EQ(0u, Talmor_Settings::GetGameType());
    EXPECT_TRUE(Talmor_Settings::IsStandardCoopLevel());
    Talmor_Settings::SetLevel("envs/x/Un_known.pc");
    EXPECT_EQ(Kelto_GetHashID("known"), Talmor_Settings::GetLevelShortNameHash());
    // The ID is the hash of the file name without folders and extension, and it is set for a level
    // without metadata too.
    EXPECT_EQ(Kelto_GetHashID("Un_known"), Talmor_Settings::GetLevelID());
    EXPECT_STREQ("\\hud\\briefing_screens\\Un_known_brief.tga", Talmor_PlayerStats::GetBriefingImageName());

    Kelto_TestAssertCapture xAsserts;
    // 0x103 has the low byte 3, a game type in use, and is taken without a report, whereas the
    // plain value 5 is reported.
    EXPECT_FALSE(Talmor_Settings::IsTeamGameType(0x103));
    EXPECT_EQ(0u, xAsserts.Count());
    EXPECT_FALSE(Talmor_Settings::IsTeamGameType(5));
    EXPECT_TRUE(xAsserts.Has("Invalid game type argument in Talmor_Settings::IsTeamGameType"));

    // A difficulty without a matching blueprint is still stored; the blueprint lookup then gives
    // null.
    Talmor_Settings::SetDifficulty(0x1234u);
    EXPECT_EQ(0x1234u, Talmor_Settings::GetDifficulty());
    EXPECT_EQ(nullptr, Talmor_Settings::GetWeaponDifficultyBlueprint());
    // A strength of 4 is not taken over, so the value stays 0.
    Talmor_Settings::SetWindSpeedStrength(4);
    EXPECT_EQ(0u, Talmor_Settings::GetWindSpeedStrength());
}

TEST_F(SettingsTest, SessionBlock)
{
    LoadLevels({TestLevel("Coop", 0)});
    // Longer than the 96-byte path field, as the 40 characters below are longer than the 32-byte
    // text field. Both are cut to leave room for a terminator, at 95 and 31 characters.
    const std::string sLong(120, 'p');
    Talmor_Settings::SetLevel(sLong.c_str());
    Talmor_Settings::SetSessionText(std::string(40, 't').c_str());
    Talmor_Settings::SetDifficulty(0xA1B2C3D4u);
    Talmor_Settings_NetworkSession xBlock;
    Talmor_Settings::FillNetworkSession(xBlock);
    // The block starts with its own size as a little-endian word: 4 bytes of size, 96 of path, 32
    // of text and 4 of difficulty make 136.
    EXPECT_EQ(136, xBlock.aucBytes[0]);
    EXPECT_EQ(0, xBlock.aucBytes[1] | xBlock.aucBytes[2] | xBlock.aucBytes[3]);
    EXPECT_EQ(std::string(95, 'p'), std::string((const char*)xBlock.aucBytes + 4));
    EXPECT_EQ(std::string(31, 't'), std::string((const char*)xBlock.aucBytes + 100));
    // The difficulty 0xA1B2C3D4 is stored low byte first, so D4 is at byte 132 and A1 at byte 135.
    EXPECT_EQ(0xD4, xBlock.aucBytes[132]);
    EXPECT_EQ(0xA1, xBlock.aucBytes[135]);

    Kelto_TestAssertCapture xAsserts;
    // A known level's file path is applied; an unknown path or a wrong size is refused whole.
    std::memset(xBlock.aucBytes + 4, 0, 96);
    std::strcpy((char*)xBlock.aucBytes + 4, "Envs/EnvCoop/COOP.pc");
    EXPECT_TRUE(Talmor_Settings::ApplyNetworkSession(xBlock));
    // The path matched although its case and slashes differ from the level's own, and the sender's
    // spelling is what is kept.
    EXPECT_STREQ("Envs/EnvCoop/COOP.pc", Talmor_Settings::GetLevel());
    std::strcpy((char*)xBlock.aucBytes + 4, "../../etc/passwd");
    EXPECT_FALSE(Talmor_Settings::ApplyNetworkSession(xBlock));
    // A refused block leaves the level that was applied before it.
    EXPECT_STREQ("Envs/EnvCoop/COOP.pc", Talmor_Settings::GetLevel());
    // The good path is put back so that the size, one less than 136, is the sole reason for the
    // refusal.
    std::strcpy((char*)xBlock.aucBytes + 4, "Envs/EnvCoop/COOP.pc");
    xBlock.aucBytes[0] = 135;
    EXPECT_FALSE(Talmor_Settings::ApplyNetworkSession(xBlock));
    EXPECT_TRUE(xAsserts.Has("invalid network session"));
    char acText[32];
    // The getters check the block as well: they answer with the text invalid and difficulty 0
    // although the bytes still hold the old values.
    Talmor_Settings::GetSessionLevelPath(xBlock, acText, sizeof(acText));
    EXPECT_STREQ("invalid", acText);
    EXPECT_EQ(0u, Talmor_Settings::GetSessionDifficulty(xBlock));
}

TEST_F(SettingsTest, ConsoleItems)
{
    Talmor_Settings::RegisterConsoleItems();
    // After the reset the game counts as a campaign and not as a team game; game type 2 below ends
    // the campaign answer.
    EXPECT_EQ(std::vector<std::string>{"0"}, Run("Talmor.Settings.IsTeamGame"));
    EXPECT_EQ(std::vector<std::string>{"1"}, Run("Talmor.Settings.IsCampaign"));
    Run("Talmor.Settings.GameType 2");
    EXPECT_EQ(std::vector<std::string>{"0"}, Run("Talmor.Settings.IsCampaign"));
    Run("Talmor.Settings.WindSpeedStrength 4");
    // The console command keeps the same limit as the direct call, so 4 leaves the strength at 0.
    EXPECT_EQ(0u, Talmor_Settings::GetWindSpeedStrength());
    Run("Talmor.Settings.SetChallengeMode 1");
    EXPECT_TRUE(Talmor_Settings::IsChallengeMode());
}
