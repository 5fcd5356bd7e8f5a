/*
 * Checks the game type names and the match rules, which are held as static state and are set and
 * read through the rules class's static calls.
 */
#include <gtest/gtest.h>

#include <string>

#include "project/talmor/game/independent/multiplayer/talmor_multiplayer_gamerules.h"
#include "support/kelto_test_asserts.h"

namespace
{
// Turns a null name into text, because building a string from a null pointer is undefined and a
// failed comparison should still print something.
std::u16string NameMultiplayerGamerules(s32 iType)
{
    const Kelto_UnicodeChar* wsz = Talmor_Multiplayer_GameRules::GetGameTypeName(iType);
    return wsz ? std::u16string(wsz) : std::u16string(u"<null>");
}

TEST(TalmorGameRules, GameTypeNames)
{
    EXPECT_EQ(u"CAMPAIGN COOP", NameMultiplayerGamerules(TALMOR_GAMETYPE_CAMPAIGN_COOP));
    EXPECT_EQ(u"KILL TALLY", NameMultiplayerGamerules(TALMOR_GAMETYPE_KILL_TALLY));
    EXPECT_EQ(u"BOMBING RUN", NameMultiplayerGamerules(TALMOR_GAMETYPE_BOMBING_RUN));
    EXPECT_EQ(u"OVERWATCH", NameMultiplayerGamerules(TALMOR_GAMETYPE_OVERWATCH));
    // One past the last type and a negative index: both must give null as well as raise the
    // report.
    for (s32 iType : {static_cast<s32>(TALMOR_NUM_GAMETYPES), -1})
    {
        Kelto_TestAssertCapture xAsserts;
        EXPECT_EQ(u"<null>", NameMultiplayerGamerules(iType)) << iType;
        EXPECT_TRUE(xAsserts.Has("Invalid game type index")) << iType;
    }
}

TEST(TalmorGameRules, RulesStartAtZeroAndKeepWhatIsSet)
{
    EXPECT_EQ(0u, Talmor_Multiplayer_GameRules::GetTimeLimitSecs());
    EXPECT_EQ(0u, Talmor_Multiplayer_GameRules::GetScoreLimit());
    EXPECT_EQ(0u, Talmor_Multiplayer_GameRules::GetRespawnTimeSecs());
    EXPECT_FALSE(Talmor_Multiplayer_GameRules::IsAutoRespawn());

    Talmor_Multiplayer_GameRules::SetTimeLimitSecs(600);
    Talmor_Multiplayer_GameRules::SetScoreLimit(25);
    Talmor_Multiplayer_GameRules::SetRespawnTimeSecs(5);
    EXPECT_EQ(600u, Talmor_Multiplayer_GameRules::GetTimeLimitSecs());
    EXPECT_EQ(25u, Talmor_Multiplayer_GameRules::GetScoreLimit());
    EXPECT_EQ(5u, Talmor_Multiplayer_GameRules::GetRespawnTimeSecs());
    // The rules outlive the test, so zero is put back for the checks at the top of this test to
    // hold on a repeated run in the same process.
    Talmor_Multiplayer_GameRules::SetTimeLimitSecs(0);
    Talmor_Multiplayer_GameRules::SetScoreLimit(0);
    Talmor_Multiplayer_GameRules::SetRespawnTimeSecs(0);
}
} // namespace
