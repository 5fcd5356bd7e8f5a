// The game's matchmaking hooks: lobbies are rated by the automatch wishes the lobby
// frontend's search filter holds, and the search filters and the automatch lobby come
// from the frontend only while it runs; the frontend installs them when it starts.

#include <gtest/gtest.h>

#include "kelto/independent/network/online/kelto_matchmaking.h"
#include "project/talmor/game/independent/frontend/talmor_frontend_lobby_fixture.h"
#include "project/talmor/game/independent/network/kelto_project_matchmaking.h"
#include "support/kelto_test_asserts.h"

namespace
{
// Takes the five values in attribute order: index 1 is the game type, 2 the skill and 4 the map.
Kelto_Lobby_Attributes Attributes(u32 uA0, u32 uGameType, u32 uSkill, u32 uMaxPlayers, u32 uMap)
{
    Kelto_Lobby_Attributes xAttributes;
    const u32 auValues[5] = {uA0, uGameType, uSkill, uMaxPlayers, uMap};
    for (u32 u = 0; u < 5; ++u)
        xAttributes.auValues[u] = auValues[u];
    return xAttributes;
}
} // namespace

class ProjectMatchmakingTest : public FrontEndLobbyTest
{
protected:
    void SetUp() override
    {
        FrontEndLobbyTest::SetUp();
        m_xSavedHooks = Kelto_Matchmaking_System::GetProjectHooks();
        // Starts from empty hooks, so that the calls in the tests are known to reach what
        // InstallProjectHooks puts in and not hooks left from before.
        Kelto_Matchmaking_System::SetProjectHooks(Kelto_Matchmaking_ProjectHooks());
        Talmor_Matchmaking::InstallProjectHooks();
    }
    void TearDown() override
    {
        // The hooks are global to the matchmaking system, so the saved set goes back before the
        // base fixture is taken down.
        Kelto_Matchmaking_System::SetProjectHooks(m_xSavedHooks);
        Talmor_Matchmaking::ResetState();
        FrontEndLobbyTest::TearDown();
    }
    Kelto_Matchmaking_ProjectHooks m_xSavedHooks;
};

TEST_F(ProjectMatchmakingTest, ALobbySuitsWhenEveryWishedAttributeMatches)
{
    struct Case
    {
        const char* szName;
        s32 aiWishes[5];
        f32 fExpected;
    };
    const Kelto_Lobby_Attributes xLobby = Attributes(0x20036, 1, 7, 2, COOP_MAP);
    // -1 means no wish for that attribute; the others must equal the lobby's value, and one
    // mismatch is enough for 0. The last case differs only in the map, so a comparison that
    // stopped early would miss it.
    const Case axCases[] = {
        {"no wishes", {-1, -1, -1, -1, -1}, 1.0f},
        {"every attribute wished as it is", {0x20036, 1, 7, 2, (s32)COOP_MAP}, 1.0f},
        {"another game type", {-1, 0, -1, -1, -1}, 0.0f},
        {"another map", {-1, -1, -1, -1, (s32)ROLES_MAP}, 0.0f},
        {"a private lobby wished", {0x10036, -1, -1, -1, -1}, 0.0f},
        {"only the last attribute differs", {0x20036, 1, 7, 2, 5}, 0.0f},
    };
    for (const Case& rxCase : axCases)
    {
        // Sets all five wishes on every pass, -1 included, so none is left over from the previous
        // case.
        for (u32 u = 0; u < 5; ++u)
            Talmor_Matchmaking::SetAutomatchAttribute(u, rxCase.aiWishes[u]);
        EXPECT_EQ(rxCase.fExpected, Kelto_Matchmaking_System::Project_GetFilterMatchQuality(xLobby)) << rxCase.szName;
    }
    EXPECT_EQ(7, Kelto_Matchmaking_System::Project_GetLobbySkill(xLobby)) << "attribute 2";
}

TEST_F(ProjectMatchmakingTest, FiltersAndTheAutomatchLobbyComeFromTheRunningFrontend)
{
    Kelto_Lobby_SearchCriterion axCriteria[KELTO_LOBBY_MAX_SEARCH_CRITERIA] = {};
    // Starts at a nonzero value to show that the refused call still writes 0.
    u32 uCount = 99;
    {
        Kelto_TestAssertCapture xCapture;
        Kelto_Matchmaking_System::Project_SetAutomatchSearchFilters(0, axCriteria, uCount);
        EXPECT_EQ(0u, uCount);
        EXPECT_TRUE(xCapture.Has("Cannot set automatch search filters"));
        Kelto_Matchmaking_System::Project_CreateLobbyForAutomatch();
        EXPECT_TRUE(xCapture.Has("Cannot create lobby for automatch"));
        EXPECT_EQ(nullptr, Kelto_Lobby_System::GetLobby()) << "no lobby made without the frontend";
    }

    // The frontend puts the game's hooks in place when it starts matchmaking.
    Kelto_Matchmaking_System::SetProjectHooks(Kelto_Matchmaking_ProjectHooks());
    Host(0);
    Talmor_FrontEnd_Lobby::SetSearchFilter(1, 0);
    Talmor_FrontEnd_Lobby::SetSearchFilter(4, (s32)COOP_MAP);
    Kelto_Matchmaking_System::Project_SetAutomatchSearchFilters(0, axCriteria, uCount);
    // The two wishes set here plus attribute 0, which the frontend supplies itself, make three
    // criteria, with key 0 first and key 4 last. A game type of 0 counts as a wish, unlike -1.
    ASSERT_EQ(3u, uCount);
    EXPECT_EQ(0u, axCriteria[0].uKey);
    EXPECT_EQ(0x20036, axCriteria[0].iValue);
    EXPECT_EQ(4u, axCriteria[2].uKey);
    // The lobbies found are rated by the same wishes, attribute 0 included.
    EXPECT_EQ(1.0f, Kelto_Matchmaking_System::Project_GetFilterMatchQuality(Attributes(0x20036, 0, 3, 2, COOP_MAP)));
    EXPECT_EQ(0.0f, Kelto_Matchmaking_System::Project_GetFilterMatchQuality(Attributes(0x20036, 1, 3, 2, COOP_MAP)));
    // Differs from the first lobby only in attribute 0.
    EXPECT_EQ(0.0f, Kelto_Matchmaking_System::Project_GetFilterMatchQuality(Attributes(0x36, 0, 3, 2, COOP_MAP)));
    // Dropping the game type wish takes effect without setting the search filters again: a lobby
    // of type 1, which rated 0 above, now rates 1.
    Talmor_FrontEnd_Lobby::SetSearchFilter(1, -1);
    EXPECT_EQ(1.0f, Kelto_Matchmaking_System::Project_GetFilterMatchQuality(Attributes(0x20036, 1, 3, 2, COOP_MAP)));
}
