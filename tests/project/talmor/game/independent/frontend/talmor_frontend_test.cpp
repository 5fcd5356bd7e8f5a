// The frontend's state machine, its environment name, its 3D menu update step and its console
// items, over the real lobby system and net link of the lobby frontend's fixture.

#include "project/talmor/game/independent/frontend/talmor_frontend.h"

#include <cstring>
#include <string>

#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/kelto_callback.h"
#include "kelto/independent/core/kelto_hashedlocalisedtext.h"
#include "kelto/independent/core/kelto_core.h"
#include "kelto/independent/core/kelto_functionsequencer.h"
#include "kelto/independent/core/kelto_stringutil.h"
#include "kelto/independent/fileaccess/kelto_asyncloader.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworksconfig.h"
#include "project/talmor/game/independent/core/profile/talmor_playerprofileloadandsave.h"
#include "project/talmor/game/independent/core/talmor_game.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/frontend/talmor_frontend_lobby_fixture.h"
#include "project/talmor/game/independent/frontend/talmor_frontend_menupage_testsupport.h"
#include "project/talmor/game/independent/frontend/talmor_frontend_mainmenu.h"
#include "project/talmor/game/independent/frontend/talmor_frontend_pages.h"
#include "project/talmor/game/independent/frontend/talmor_frontend_3dmenuhandler.h"
#include "project/talmor/game/independent/guimenu/talmor_guimenu_messagebox_game.h"
#include "project/talmor/game/independent/network/talmor_stats.h"
#include "kelto/independent/chunksystem/kelto_chunk_guimenu.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/guimenu/kelto_guimenu_menupage.h"
#include "kelto/independent/guimenu/kelto_guimenu_system.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/network/online/kelto_lobbysystem.h"
#include "tests/kelto/independent/blueprint/blueprint_test_data.h"
#include "tests/kelto/independent/guimenu/kelto_guimenu_pagetestsupport.h"
#include "tools/leveldata/talmor_leveldata_menupages.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_clock.h"

namespace
{

void NoStep() {}

s32 StepIndex(u32 uID)
{
    for (u32 u = 0; u < UpdateSequence.GetNumSteps(); ++u)
        if (UpdateSequence.GetStep(u)->m_uID == uID)
            return static_cast<s32>(u);
    return -1;
}

class FrontEndTest : public FrontEndLobbyTest
{
protected:
    void SetUp() override
    {
        FrontEndLobbyTest::SetUp();
        Talmor_FrontEnd::ResetState();
        Talmor_FrontEnd::RegisterConsoleVariables();
        Talmor_FrontEnd::RegisterConsoleCommands();
    }
    void TearDown() override
    {
        // The menus set the game's mode and the profile's readiness; later tests start from the defaults.
        Talmor_Settings::SetIsSinglePlayer(true);
        Talmor_PlayerProfileLoadAndSave::SetProfileReady(false);
        Talmor_FrontEnd::ResetState();
        FrontEndLobbyTest::TearDown();
    }
    std::vector<std::string> Type(const std::string& sLine, bool* pbResult)
    {
        IO().TakeLines();
        const std::u16string sWide = Kelto_ToWide(sLine);
        Kelto_CommandConsole::ExecuteLine(sWide.c_str(), false, false, pbResult, nullptr, KELTO_CONSOLE_ACCESS_CONSOLE);
        return IO().TakeLines();
    }
};

TEST_F(FrontEndTest, TheStartStateMovesToLoadingAndInvalidStatesAreReportedOnEnterUpdateAndExit)
{
    Talmor_FrontEnd::Update();
    EXPECT_EQ(TALMOR_FRONTENDSTATE_START, Talmor_FrontEnd::GetState());
    EXPECT_EQ(TALMOR_FRONTENDSTATE_LOADING, Talmor_FrontEnd::GetPendingState());

    Talmor_FrontEnd::ResetState();
    {
        Kelto_TestAssertCapture xCapture;
        Talmor_FrontEnd::SetState(2);
        Talmor_FrontEnd::Update();
        // Its enter and its update.
        EXPECT_EQ(2u, xCapture.Count("Invalid frontend state"));
        EXPECT_EQ(2, Talmor_FrontEnd::GetState());
    }
    {
        Kelto_TestAssertCapture xCapture;
        Talmor_FrontEnd::SetState(TALMOR_FRONTENDSTATE_START);
        Talmor_FrontEnd::Update();
        // The exit of the invalid state only; the start state then moves on.
        EXPECT_EQ(1u, xCapture.Count("Invalid frontend state"));
        EXPECT_EQ(TALMOR_FRONTENDSTATE_LOADING, Talmor_FrontEnd::GetPendingState());
    }
}

// The first visit of a run skips the load (the hand-over loaded the menus) and shows the start
// page once; the next visit leaves the start page, loads the menu data again and opens the menus.
TEST_F(FrontEndTest, TheFirstVisitShowsTheStartPageOnceAndTheNextLoadsTheMenusAgain)
{
    Kelto_AsyncLoader::Initialise(true);
    Talmor_PlayerProfileLoadAndSave::SetProfileReady(false);
    Talmor_FrontEnd::Enter();
    for (u32 u = 0; u < 3; ++u)
    {
        Talmor_FrontEnd::Update();
        if (Talmor_FrontEnd::GetState() == TALMOR_FRONTENDSTATE_LOADING)
        {
            EXPECT_EQ(0u, Kelto_AsyncLoader::GetQueueLength());
        }
    }
    EXPECT_EQ(TALMOR_FRONTENDSTATE_STARTPAGE, Talmor_FrontEnd::GetState());
    EXPECT_FALSE(Talmor_FrontEnd::GetHasRequestedIIS());
    EXPECT_FALSE(Talmor_FrontEnd::HasEnteredMainMenu());
    Talmor_FrontEnd::Exit();

    Talmor_FrontEnd::Enter();
    Talmor_FrontEnd::Update();
    EXPECT_EQ(TALMOR_FRONTENDSTATE_START, Talmor_FrontEnd::GetState());
    Talmor_FrontEnd::Update();
    EXPECT_EQ(TALMOR_FRONTENDSTATE_LOADING, Talmor_FrontEnd::GetState());
    const std::vector<std::string> asExpected = {"Envs\\3D_FrontEnd\\3D_FrontEnd.pc", "Envs\\3D_FrontEnd\\3D_FrontEnd.ts",
                                                 "GUIMenu\\Frontend.gui", "GUIMenu\\Options.gui",
                                                 "GUIMenu\\global.gui"};
    std::vector<std::string> asQueued;
    for (u32 u = 0; u < Kelto_AsyncLoader::GetQueueLength(); ++u)
        asQueued.push_back(Kelto_AsyncLoader::GetQueuedFileName(u) ? Kelto_AsyncLoader::GetQueuedFileName(u) : "");
    EXPECT_EQ(asExpected, asQueued);
    for (u32 u = 0; u < 10 && Talmor_FrontEnd::GetState() != TALMOR_FRONTENDSTATE_MENUS; ++u)
        Talmor_FrontEnd::Update();
    EXPECT_EQ(TALMOR_FRONTENDSTATE_MENUS, Talmor_FrontEnd::GetState());
    EXPECT_TRUE(Talmor_FrontEnd::HasEnteredMainMenu());
    EXPECT_TRUE(Talmor_Settings::IsSinglePlayer());
    Talmor_FrontEnd::Exit();
    Kelto_AsyncLoader::ResetQueue();
    Kelto_AsyncLoader::Shutdown();
}

// With the full link up and no message box the menus move to the pre-game menus, where the
// lobby frontend runs; the next visit's first update leaves them and shuts it down, and when
// the link drops the menus come back without it.
TEST_F(FrontEndTest, TheFullLinkMovesTheMenusToThePregameMenusAndLeavingThemEndsTheLobbyFrontEnd)
{
    Talmor_PlayerProfileLoadAndSave::SetProfileReady(true);
    // An open box (on a machine with a player to answer it) keeps the menus where they are.
    Talmor_Core::SetNumLocalPlayers(1);
    Talmor_GUIMenu_MessageBox_Confirm::Get().ActivateWithCallbacks(nullptr, nullptr, Kelto_GUIMenu_MessageBox::FLAG_YES_NO,
                                                                   false);
    ASSERT_TRUE(Kelto_GUIMenu_MsgBoxes::IsMessageBoxActive());
    Talmor_FrontEnd::SetState(TALMOR_FRONTENDSTATE_MENUS);
    Talmor_FrontEnd::Update();
    Talmor_FrontEnd::Update();
    EXPECT_EQ(TALMOR_FRONTENDSTATE_MENUS, Talmor_FrontEnd::GetState());
    EXPECT_EQ(TALMOR_FRONTENDSTATE_MENUS, Talmor_FrontEnd::GetPendingState());
    Kelto_GUIMenu_MsgBoxes::CloseAllMessageBoxes();
    Talmor_Core::SetNumLocalPlayers(0);
    Talmor_FrontEnd::Update();
    EXPECT_EQ(TALMOR_FRONTENDSTATE_MENUS, Talmor_FrontEnd::GetState());
    EXPECT_EQ(TALMOR_FRONTENDSTATE_PREGAME, Talmor_FrontEnd::GetPendingState());
    Talmor_FrontEnd::Update();
    EXPECT_EQ(TALMOR_FRONTENDSTATE_PREGAME, Talmor_FrontEnd::GetState());
    EXPECT_FALSE(Talmor_Settings::IsSinglePlayer());
    EXPECT_TRUE(Talmor_Core::IsExternalNetwork());
    EXPECT_TRUE(Talmor_FrontEnd_Lobby::IsInitialised());

    // Left from the pre-game menus, the next visit first leaves them.
    Talmor_FrontEnd::Exit();
    EXPECT_TRUE(Talmor_FrontEnd_Lobby::IsInitialised());
    Talmor_FrontEnd::Enter();
    Talmor_FrontEnd::Update();
    EXPECT_EQ(TALMOR_FRONTENDSTATE_START, Talmor_FrontEnd::GetState());
    EXPECT_FALSE(Talmor_FrontEnd_Lobby::IsInitialised());
    Talmor_FrontEnd::SetState(TALMOR_FRONTENDSTATE_PREGAME);
    Talmor_FrontEnd::Update();
    EXPECT_TRUE(Talmor_FrontEnd_Lobby::IsInitialised());

    Kelto_NetLinkManager::Disconnect();
    for (u32 u = 0; u < 10 && !Kelto_NetLinkManager::IsDisconnected(); ++u)
        Kelto_NetLinkManager::Update();
    ASSERT_TRUE(Kelto_NetLinkManager::IsDisconnected());
    Talmor_FrontEnd::Update();
    EXPECT_EQ(TALMOR_FRONTENDSTATE_MENUS, Talmor_FrontEnd::GetPendingState());
    Talmor_FrontEnd::Update();
    EXPECT_EQ(TALMOR_FRONTENDSTATE_MENUS, Talmor_FrontEnd::GetState());
    EXPECT_FALSE(Talmor_FrontEnd_Lobby::IsInitialised());
    Talmor_PlayerProfileLoadAndSave::SetProfileReady(false);
}

TEST_F(FrontEndTest, TheEnvironmentNameTakesThePlatformSuffixOnce)
{
    const std::string sExpected = "Envs\\3D_FrontEnd\\3D_FrontEnd.pc";
    EXPECT_EQ(sExpected, Talmor_FrontEnd::GetEnvironmentFileName());
    EXPECT_EQ(sExpected, Talmor_FrontEnd::GetEnvironmentFileName());
}

TEST_F(FrontEndTest, TheMenuUpdateStepSitsBeforeMenuUpdateAndGoesAtExit)
{
    const bool bOwnMenuUpdate = StepIndex(Talmor_FrontEnd::MENU_UPDATE_STEP) < 0;
    if (bOwnMenuUpdate)
    {
        UpdateSequence.PushBack(Kelto_GetHashID("Before"), &NoStep, "NoStep", "Before", 0);
        UpdateSequence.PushBack(Talmor_FrontEnd::MENU_UPDATE_STEP, &NoStep, "NoStep", "Menu Update", 0);
    }
    Talmor_FrontEnd::Register3DMenuUpdate(true);
    const s32 iMenu = StepIndex(Talmor_FrontEnd::MENU_UPDATE_STEP);
    EXPECT_EQ(iMenu - 1, StepIndex(Talmor_FrontEnd::UPDATE_3DMENU_STEP));
    EXPECT_EQ(Kelto_GetHashID("Update 3D Menu"), Talmor_FrontEnd::UPDATE_3DMENU_STEP);
    Talmor_FrontEnd::Register3DMenuUpdate(false);
    EXPECT_EQ(-1, StepIndex(Talmor_FrontEnd::UPDATE_3DMENU_STEP));
    if (bOwnMenuUpdate)
    {
        UpdateSequence.Remove(Talmor_FrontEnd::MENU_UPDATE_STEP);
        UpdateSequence.Remove(Kelto_GetHashID("Before"));
    }
}

TEST_F(FrontEndTest, TheConsoleItemsAnswerAsTheMenuDataExpects)
{
    struct Case
    {
        const char* szLine;
        std::vector<std::string> asLines;
        bool bResult;
    };
    const Case axCases[] = {
        {"FrontEnd.SetBackToMenu", {"Sets the menu to back to"}, false},
        {"FrontEnd.SetBackToMenu 2", {}, true},
        {"Frontend.BackToMenu", {"Frontend.BackToMenu: 2"}, true},
        // No page is current: nothing is printed.
        {"FrontEnd.GetMenuHeader 0", {}, true},
        {"FrontEnd.GetMenuHeader", {"Menu header"}, false},
    };
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.szLine);
        bool bResult = !x.bResult;
        EXPECT_EQ(x.asLines, Type(x.szLine, &bResult));
        EXPECT_EQ(x.bResult, bResult);
    }
}

class FrontEndMainMenuTest : public FrontEndTest
{
protected:
    void SetUp() override
    {
        FrontEndTest::SetUp();
        Talmor_FrontEnd_MainMenu::ResetState();
        Talmor_FrontEnd_MainMenu::RegisterConsoleCommands();
        Talmor_FrontEnd_MainMenu::RegisterMultiplayerCommands();
        Talmor_FrontEnd_MainMenu::RegisterNetLinkCommands();
        Talmor_FrontEnd_Start::RegisterConsoleCommands();
        Talmor_FrontEnd_NetworkError::RegisterConsoleCommands();
        Talmor_FrontEnd_Preferences::RegisterConsoleCommands();
        Talmor_FrontEnd_Results::RegisterConsoleCommands();
        Talmor_FrontEnd_SearchingGame::RegisterConsoleCommands();
        Talmor_FrontEnd_CareerStats::RegisterConsoleCommands();
        Talmor_FrontEnd_Coop::RegisterConsoleCommands();
        Talmor_FrontEnd_CreatingGame::RegisterConsoleCommands();
        Talmor_FrontEnd_3DMenuHandler::Reset();
        Talmor_FrontEnd_3DMenuHandler::RegisterConsoleItems();
    }
    void TearDown() override
    {
        if (m_bMenus)
            Kelto_GUIMenu_System::Shutdown();
        Kelto_GUIMenu_FrameSource::Install(nullptr);
        Talmor_FrontEnd_MainMenu::ResetState();
        Talmor_FrontEnd_3DMenuHandler::Reset();
        Talmor_Core::SetExternalNetwork(false);
        FrontEndTest::TearDown();
    }
    // The menu system with the main menu's pages in its table.
    void StartMenus()
    {
        Kelto_GUIMenu_FrameSource::Install(&m_xFrames);
        Kelto_GUIMenu_System::SetLoadAudio(false);
        Kelto_GUIMenu_System::Initialise();
        m_bMenus = true;
        Talmor_TestLoadMenuPageWithID("Leaderboards", Talmor_FrontEnd_MainMenu::PAGE_LEADERBOARDS);
        Talmor_TestLoadMenuPageWithID("Multiplayer", Talmor_FrontEnd_MainMenu::PAGE_MULTIPLAYER);
        Talmor_TestLoadMenuPageWithID("MainMenu", Talmor_FrontEnd_MainMenu::PAGE_MAINMENU);
    }
    static void DropLink()
    {
        Kelto_NetLinkManager::Disconnect();
        for (u32 u = 0; u < 10 && !Kelto_NetLinkManager::IsDisconnected(); ++u)
            Kelto_NetLinkManager::Update();
        ASSERT_EQ(static_cast<u32>(KELTO_NETLINK_DISCONNECTED), Kelto_NetLinkManager::GetStatus());
    }
    static void BringDirectLinkUp()
    {
        ASSERT_TRUE(Kelto_NetLinkManager::Connect(KELTO_NETLINK_DIRECT));
        for (u32 u = 0; u < 10 && !Kelto_NetLinkManager::IsConnected(KELTO_NETLINK_FULL); ++u)
            Kelto_NetLinkManager::Update();
        ASSERT_TRUE(Kelto_NetLinkManager::IsConnected(KELTO_NETLINK_FULL));
    }
    static void CloseAllPages()
    {
        Kelto_GUIMenu_System::CloseAllMenuPages(false);
        ASSERT_FALSE(Showing(Talmor_FrontEnd_MainMenu::PAGE_LEADERBOARDS));
        ASSERT_FALSE(Showing(Talmor_FrontEnd_MainMenu::PAGE_MULTIPLAYER));
    }
    // Open and not on its way out.
    static bool Showing(u32 uPage)
    {
        return Kelto_GUIMenu_System::IsMenuPageOpen(uPage) && !Kelto_GUIMenu_System::IsMenuPageClosing(uPage);
    }
    static u32 BackPageOf(u32 uPage)
    {
        u32 uBackPage = 0;
        u32 uBackWidget = 0;
        if (Kelto_GUIMenu_Menu_Page* pxPage = Kelto_GUIMenu_System::GetMenuPageByID(uPage))
            pxPage->GetBackLink(uBackPage, uBackWidget, false);
        return uBackPage;
    }
    Kelto_TestGUIFrameSource m_xFrames;
    bool m_bMenus = false;
};

TEST_F(FrontEndMainMenuTest, TheNetLinkCommandsCheckTheTypeAndAlwaysGoOnline)
{
    // A player's machine: the menus go online for its player.
    Talmor_Core::SetNumLocalPlayers(1);
    struct Case
    {
        const char* szLine;
        std::vector<std::string> asLines;
        bool bResult;
    };
    const Case axCases[] = {
        {"Talmor.NetLink.IsConnected", {"1"}, true},
        {"Talmor.NetLink.IsConnectedFull", {"1"}, true},
        {"Talmor.NetLink.Connect 5", {"Invalid NetLink type"}, false},
        {"Talmor.NetLink.Connect -1", {"Invalid NetLink type"}, false},
        {"Talmor.NetLink.Connect", {"Initiate network startup with type (0 = Internet, 1 = LAN)"}, true},
    };
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.szLine);
        bool bResult = !x.bResult;
        EXPECT_EQ(x.asLines, Type(x.szLine, &bResult));
        EXPECT_EQ(x.bResult, bResult);
    }
    // None of those changed the link or the game's mode.
    EXPECT_EQ(KELTO_NETLINK_DIRECT, Kelto_NetLinkManager::GetType());
    EXPECT_FALSE(Talmor_Core::IsExternalNetwork());

    // A full link is kept as it is; the game goes into its multiplayer mode.
    bool bResult = false;
    EXPECT_TRUE(Type("Talmor.NetLink.Connect 1", &bResult).empty());
    EXPECT_TRUE(bResult);
    EXPECT_TRUE(Talmor_Core::IsExternalNetwork());
    EXPECT_EQ(KELTO_NETLINK_DIRECT, Kelto_NetLinkManager::GetType());

    // Without it, the type given is only checked: the full internet link is asked for (an API this
    // build has not stands in for it, so its chosen type is not read here).
    DropLink();
    EXPECT_EQ((std::vector<std::string>{"0"}), Type("Talmor.NetLink.IsConnected", &bResult));
    EXPECT_TRUE(Type("Talmor.NetLink.Connect 4", &bResult).empty());
    EXPECT_TRUE(bResult);
    EXPECT_TRUE(Kelto_NetLinkManager::IsConnecting());
    EXPECT_EQ(static_cast<u32>(KELTO_NETLINK_FULL), Kelto_NetLinkManager::GetTargetLevel());
}

// The dedicated server before "Dedicated.Host": its operator types the pages' items, but nobody
// plays there, so no item brings the link up, makes a lobby, searches or starts matchmaking (its
// own hosting does that later). A machine with a local player goes online from the same items.
TEST_F(FrontEndMainMenuTest, PagesGoOnlineOnlyForALocalPlayer)
{
    StartMenus();
    Talmor_FrontEnd_Lobby::RegisterConsoleItems();
    DropLink();
    const char* const aszLines[] = {
        "FrontEnd.CreatingGame.OnInit", "FrontEnd.SearchingGame.OnInit", "Frontend.Browse.FindQuickmatch",
        "Frontend.Lobby.Initialise",    "Frontend.Lobby.CreateGame",     "Frontend.Browse.EnterBrowse",
        "Frontend.Browse.Refresh",      "FrontEnd.Main.OnLeaderboardsPressed", "FrontEnd.Main.OnCoopPressed",
        "Talmor.NetLink.Connect 0",
    };
    Talmor_Core::SetNumLocalPlayers(0);
    {
        Kelto_TestAssertCapture xAsserts;
        for (const char* szLine : aszLines)
        {
            SCOPED_TRACE(szLine);
            bool bResult = false;
            Type(szLine, &bResult);
            EXPECT_TRUE(bResult);
        }
        for (u32 u = 0; u < 4; ++u)
            Kelto_NetLinkManager::Update();
        EXPECT_EQ(static_cast<u32>(KELTO_NETLINK_DISCONNECTED), Kelto_NetLinkManager::GetStatus());
        EXPECT_FALSE(Kelto_NetLinkManager::IsConnecting());
        EXPECT_EQ(KELTO_LOBBY_STATE_INVALID, Kelto_Lobby_System::GetState());
        EXPECT_FALSE(Talmor_FrontEnd_Lobby::IsInitialised());
        EXPECT_FALSE(Kelto_GUIMenu_MsgBoxes::IsAnyMessageBoxActive());
        EXPECT_FALSE(Kelto_Matchmaking_System::IsActive());
        EXPECT_FALSE(Talmor_Core::IsExternalNetwork());
        EXPECT_EQ(0u, xAsserts.Count()) << xAsserts.Text();
    }
    // The same press on a player's machine asks for the full link.
    Talmor_Core::SetNumLocalPlayers(1);
    bool bResult = false;
    Type("FrontEnd.Main.OnCoopPressed", &bResult);
    EXPECT_TRUE(Kelto_NetLinkManager::IsConnecting());
    EXPECT_EQ(static_cast<u32>(KELTO_NETLINK_FULL), Kelto_NetLinkManager::GetTargetLevel());
}

TEST_F(FrontEndMainMenuTest, TheLeaderboardsOpenAtOnceWithTheLinkUpOrLaterWithTheWayBackToTheMainMenu)
{
    // A player's machine: the menus go online for its player.
    Talmor_Core::SetNumLocalPlayers(1);
    StartMenus();
    bool bResult = false;
    // The full link is up: the page opens at once, without a back link.
    Type("FrontEnd.Main.OnLeaderboardsPressed", &bResult);
    EXPECT_TRUE(Showing(Talmor_FrontEnd_MainMenu::PAGE_LEADERBOARDS));
    EXPECT_EQ(0u, BackPageOf(Talmor_FrontEnd_MainMenu::PAGE_LEADERBOARDS));
    EXPECT_FALSE(Talmor_FrontEnd_MainMenu::IsWaitingForLeaderboards());

    // With the full link up and nothing waiting, every update moves on to the multiplayer menu.
    CloseAllPages();
    Type("FrontEnd.Main.OnUpdate", &bResult);
    EXPECT_TRUE(Showing(Talmor_FrontEnd_MainMenu::PAGE_MULTIPLAYER));

    // Idle: the press asks for the basic link and waits for it.
    DropLink();
    CloseAllPages();
    Type("FrontEnd.Main.OnLeaderboardsPressed", &bResult);
    EXPECT_TRUE(Talmor_FrontEnd_MainMenu::IsWaitingForLeaderboards());
    EXPECT_FALSE(Showing(Talmor_FrontEnd_MainMenu::PAGE_LEADERBOARDS));
    EXPECT_TRUE(Kelto_NetLinkManager::IsConnecting() || Kelto_NetLinkManager::HasFailedError());
    // A link that failed (this build has no internet API) cancels the wait.
    if (Kelto_NetLinkManager::HasFailedError())
    {
        Type("FrontEnd.Main.OnUpdate", &bResult);
        EXPECT_FALSE(Talmor_FrontEnd_MainMenu::IsWaitingForLeaderboards());
        Kelto_NetLinkManager::ResetError();
    }

    // A press while the link connects waits; once it is up the update opens the page with the
    // way back to the main menu.
    DropLink();
    ASSERT_TRUE(Kelto_NetLinkManager::Connect(KELTO_NETLINK_DIRECT));
    ASSERT_TRUE(Kelto_NetLinkManager::IsConnecting());
    Type("FrontEnd.Main.OnLeaderboardsPressed", &bResult);
    ASSERT_TRUE(Talmor_FrontEnd_MainMenu::IsWaitingForLeaderboards());
    for (u32 u = 0; u < 10 && !Kelto_NetLinkManager::IsConnected(KELTO_NETLINK_FULL); ++u)
        Kelto_NetLinkManager::Update();
    ASSERT_TRUE(Kelto_NetLinkManager::IsConnected(KELTO_NETLINK_FULL));
    Type("FrontEnd.Main.OnUpdate", &bResult);
    EXPECT_FALSE(Talmor_FrontEnd_MainMenu::IsWaitingForLeaderboards());
    // The page closed before is still on its way out here: the back link shows this path ran.
    EXPECT_TRUE(Kelto_GUIMenu_System::IsMenuPageOpen(Talmor_FrontEnd_MainMenu::PAGE_LEADERBOARDS));
    EXPECT_FALSE(Showing(Talmor_FrontEnd_MainMenu::PAGE_MULTIPLAYER));
    EXPECT_EQ(Talmor_FrontEnd_MainMenu::PAGE_MAINMENU, BackPageOf(Talmor_FrontEnd_MainMenu::PAGE_LEADERBOARDS));

}

TEST_F(FrontEndMainMenuTest, AnInvitationFromEitherSourceIsPendingAndTheMultiplayerMenuReopensThePregamePage)
{
    // The link takes an invitation only while it is not fully up.
    DropLink();
    bool bResult = false;
    EXPECT_EQ((std::vector<std::string>{"0"}), Type("Frontend.IsInvitationPending", &bResult));
    Kelto_NetLinkManager::SetInvitationPending(KELTO_NETLINK_INTERNET);
    EXPECT_EQ((std::vector<std::string>{"1"}), Type("Frontend.IsInvitationPending", &bResult));
    Kelto_NetLinkManager::ClearInvitationPending();
    Kelto_Lobby_System::SetInvitationPending(true);
    EXPECT_EQ((std::vector<std::string>{"1"}), Type("Frontend.IsInvitationPending", &bResult));
    Kelto_Lobby_System::SetInvitationPending(false);

    Talmor_FrontEnd::SetPregamePageOpened();
    EXPECT_TRUE(Type("Frontend.MainMenu.MultiplayerOnInit", &bResult).empty());
    EXPECT_FALSE(Talmor_FrontEnd::IsPregamePageOpened());
    EXPECT_TRUE(Type("Frontend.SplashScreenExit", &bResult).empty());
    EXPECT_TRUE(bResult);
}

// A lobby join waits when the platform's join request (the command line's or the overlay's) names a
// lobby; a server to connect to is no lobby join.
TEST_F(FrontEndMainMenuTest, ALobbyJoinWaitsForAJoinRequestThatNamesALobby)
{
    EXPECT_FALSE(Talmor_FrontEnd_MainMenu::HasPendingLobbyJoin());
    ASSERT_TRUE(Kelto_PC_SteamworksConfig::SetConnectLobbyTarget("109775241058543776"));
    EXPECT_TRUE(Talmor_FrontEnd_MainMenu::HasPendingLobbyJoin());
    Kelto_PC_SteamworksConfig::Reset();
    EXPECT_FALSE(Talmor_FrontEnd_MainMenu::HasPendingLobbyJoin());
    ASSERT_TRUE(Kelto_PC_SteamworksConfig::SetLobbyInviteTarget(109775241058543777ull));
    EXPECT_TRUE(Talmor_FrontEnd_MainMenu::HasPendingLobbyJoin());
    Kelto_PC_SteamworksConfig::Reset();
    ASSERT_TRUE(Kelto_PC_SteamworksConfig::SetConnectTarget("127.0.0.1:27015"));
    EXPECT_FALSE(Talmor_FrontEnd_MainMenu::HasPendingLobbyJoin());
    Kelto_PC_SteamworksConfig::Reset();
}

TEST_F(FrontEndMainMenuTest, TheStartPageMakesTheProfileReadyAndTheNetworkErrorPageGoesBackByTheLinksState)
{
    bool bResult = false;
    EXPECT_EQ((std::vector<std::string>{"Start menu init"}), Type("FrontEnd.Start.OnInit", &bResult));
    EXPECT_TRUE(Type("FrontEnd.Start.OnInit anything", &bResult).empty());
    EXPECT_TRUE(bResult);
    EXPECT_EQ((std::vector<std::string>{"Start menu shutdown"}), Type("FrontEnd.Start.OnDeInit", &bResult));
    Talmor_PlayerProfileLoadAndSave::SetProfileReady(false);
    EXPECT_TRUE(Type("FrontEnd.Start.OnUpdate", &bResult).empty());
    EXPECT_TRUE(Talmor_PlayerProfileLoadAndSave::IsProfileReady());

    StartMenus();
    Talmor_TestLoadMenuPageWithID("Start", Talmor_FrontEnd_NetworkError::PAGE_START);
    // The link is up: back to the multiplayer menu.
    Type("FrontEnd.NetworkError.OnContinuePressed", &bResult);
    EXPECT_TRUE(Showing(Talmor_FrontEnd_NetworkError::PAGE_MULTIPLAYER));
    EXPECT_FALSE(Showing(Talmor_FrontEnd_NetworkError::PAGE_START));
    // A dropped link starts over from the start page.
    ASSERT_TRUE(Kelto_NetLinkManager::DropConnection(KELTO_NETLINK_ERROR_DROPPED_GENERIC, KELTO_NETLINK_BASIC));
    Type("FrontEnd.NetworkError.OnContinuePressed", &bResult);
    EXPECT_TRUE(Showing(Talmor_FrontEnd_NetworkError::PAGE_START));
    EXPECT_FALSE(Showing(Talmor_FrontEnd_NetworkError::PAGE_MULTIPLAYER));
    EXPECT_TRUE(bResult);
}

TEST_F(FrontEndMainMenuTest, TheCareerStatisticsListNamesItsColumnsAndStopsAtTheLast)
{
    struct Case
    {
        const char* szLine;
        std::vector<std::string> asLines;
        bool bResult;
    };
    // No text page is loaded: every statistic shows its numeric name.
    const Case axCases[] = {
        {"FrontEnd.CareerStats.PopulateStatName 0", {"Stat 0 (ID: 1067)"}, true},
        {"FrontEnd.CareerStats.PopulateStatName 38", {"Stat 38 (ID: 1077)"}, true},
        {"FrontEnd.CareerStats.PopulateStatName 39", {}, false},
        {"FrontEnd.CareerStats.PopulateStatName", {"Print the stat name for the column index"}, false},
        {"FrontEnd.CareerStats.PopulateStatValue 39", {}, false},
        {"FrontEnd.CareerStats.PopulateStatValue 0",
         {std::to_string(Talmor_Leaderboards::GetStatValue(1067, 999))}, true},
    };
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.szLine);
        bool bResult = !x.bResult;
        EXPECT_EQ(x.asLines, Type(x.szLine, &bResult));
        EXPECT_EQ(x.bResult, bResult);
    }
}

TEST_F(FrontEndMainMenuTest, TheCoopPageWaitsForThePregameLobbyAndTheSceneAndTheCreatingPageForTheLobby)
{
    StartMenus();
    Talmor_TestLoadMenuPageWithID("Pregame", Talmor_FrontEnd_Coop::PAGE_PREGAME);
    Talmor_TestLoadMenuPageWithID("NetworkError", Talmor_FrontEnd_CreatingGame::PAGE_NETWORKERROR);
    ASSERT_TRUE(Kelto_GUIMenu_System::OpenMenuPage(Talmor_FrontEnd_Coop::PAGE_MULTIPLAYER, true, false));
    for (u32 u = 0; u < 4 && Kelto_GUIMenu_System::GetFocusedMenuPageID() != Talmor_FrontEnd_Coop::PAGE_MULTIPLAYER; ++u)
    {
        ++m_xFrames.m_uFrame;
        Kelto_GUIMenu_System::Update(0.0f);
    }
    ASSERT_EQ(Talmor_FrontEnd_Coop::PAGE_MULTIPLAYER, Kelto_GUIMenu_System::GetFocusedMenuPageID());
    bool bResult = false;
    // Not in the pre-game state yet.
    Kelto_Lobby_System::SetLobbyState(KELTO_LOBBY_STATE_CREATING);
    Type("FrontEnd.Coop.OnUpdate", &bResult);
    EXPECT_FALSE(Showing(Talmor_FrontEnd_Coop::PAGE_PREGAME));
    // In it, but the scene is still moving.
    Kelto_Lobby_System::SetLobbyState(KELTO_LOBBY_STATE_PRE_GAME);
    Type("FrontEnd.IsTransitionCutscene 1", &bResult);
    ASSERT_TRUE(Talmor_FrontEnd_3DMenuHandler::IsTransitionCutscene());
    Type("FrontEnd.Coop.OnUpdate", &bResult);
    EXPECT_FALSE(Showing(Talmor_FrontEnd_Coop::PAGE_PREGAME));
    EXPECT_TRUE(Showing(Talmor_FrontEnd_Coop::PAGE_MULTIPLAYER));
    Type("FrontEnd.IsTransitionCutscene 0", &bResult);
    Type("FrontEnd.Coop.OnUpdate", &bResult);
    EXPECT_TRUE(Showing(Talmor_FrontEnd_Coop::PAGE_PREGAME));
    EXPECT_FALSE(Showing(Talmor_FrontEnd_Coop::PAGE_MULTIPLAYER));

    EXPECT_TRUE(bResult);
}

TEST_F(FrontEndMainMenuTest, TheCreatingPageWaitsForItsLobbyToBeMade)
{
    StartMenus();
    Talmor_TestLoadMenuPageWithID("Pregame", Talmor_FrontEnd_CreatingGame::PAGE_PREGAME);
    Talmor_TestLoadMenuPageWithID("NetworkError", Talmor_FrontEnd_CreatingGame::PAGE_NETWORKERROR);
    bool bResult = false;
    // The creating page waits while its hosted lobby is still being made and no reason is set...
    Host(1);
    Kelto_Lobby_System::SetLobbyState(KELTO_LOBBY_STATE_CREATING);
    Type("FrontEnd.CreatingGame.OnUpdate", &bResult);
    EXPECT_FALSE(Showing(Talmor_FrontEnd_CreatingGame::PAGE_PREGAME));
    EXPECT_FALSE(Showing(Talmor_FrontEnd_CreatingGame::PAGE_NETWORKERROR));
    // ...and shows the lobby page once it is made.
    Kelto_Lobby_System::SetLobbyState(KELTO_LOBBY_STATE_PRE_GAME);
    Type("FrontEnd.CreatingGame.OnUpdate", &bResult);
    EXPECT_TRUE(Showing(Talmor_FrontEnd_CreatingGame::PAGE_PREGAME));
    EXPECT_FALSE(Showing(Talmor_FrontEnd_CreatingGame::PAGE_NETWORKERROR));
    EXPECT_TRUE(bResult);
}

} // namespace

// A wait for a started match gives up only once it is past its limit.
// A started match whose game never comes: the wait gives up only past 25 s, with its report, and
// ends as a lost game does: the flags cleared and the networking started afresh, the game not taken up.
TEST_F(FrontEndTest, TheGameWaitGivesUpPastTwentyFiveSecondsAndStartsTheNetworkingAfresh)
{
    Talmor_PlayerProfileLoadAndSave::SetProfileReady(true);
    Host(2);
    Kelto_TestClock xClock;
    Kelto_Lobby_System::ChangeState(KELTO_LOBBY_STATE_PLAYING_GAME);
    for (u32 u = 0; u < 9; ++u)
    {
        xClock.StepFrames(1, 0.125f);
        Kelto_Lobby_System::Update();
    }
    Talmor_FrontEnd::SetState(TALMOR_FRONTENDSTATE_PREGAME);
    Talmor_FrontEnd::Update();
    ASSERT_TRUE(Talmor_FrontEnd::IsWaitingForGame());
    const Talmor_Core_State eCoreState = Talmor_Core::GetPendingState();
    // The lobby goes back a step: nothing the wait takes up, and no reason to end it.
    Kelto_Lobby_System::ChangeState(KELTO_LOBBY_STATE_PRE_GAME);
    Talmor_FrontEnd::SetPregamePageOpened();
    Kelto_TestAssertCapture xAsserts;
    // Frames of an eighth of a second add up exactly.
    for (u32 u = 0; u < 400 && Talmor_FrontEnd::GetWaitTime() < 25.0f; ++u)
    {
        xClock.StepFrames(1, 0.125f);
        Talmor_FrontEnd::Update();
    }
    // 25.0 s is still waiting.
    EXPECT_EQ(25.0f, Talmor_FrontEnd::GetWaitTime());
    EXPECT_TRUE(Talmor_FrontEnd::IsWaitingForGame());
    EXPECT_FALSE(xAsserts.Has("Timeout waiting for game to load"));
    xClock.StepFrames(1, 0.125f);
    Talmor_FrontEnd::Update();
    EXPECT_EQ(1u, xAsserts.Count("Timeout waiting for game to load"));
    EXPECT_FALSE(Talmor_FrontEnd::IsWaitingForGame());
    EXPECT_FALSE(Talmor_FrontEnd::IsPregamePageOpened());
    EXPECT_EQ(0.0f, Talmor_FrontEnd::GetWaitTime());
    EXPECT_EQ(eCoreState, Talmor_Core::GetPendingState());
    EXPECT_TRUE(Kelto_Network::IsNetworkInitialised());
    Talmor_Core::ShutdownNetwork();
}

// Once the lobby's match has started the pre-game menus wait for the game. A reason the lobby ended
// with is reported by its name, and a reason the network gave takes this machine out of the lobby
// with it; both end the wait before the game is taken up, and the networking starts afresh.
TEST_F(FrontEndTest, TheGameWaitEndsAtADisconnectReasonBeforeTheGameIsTakenUp)
{
    Talmor_PlayerProfileLoadAndSave::SetProfileReady(true);
    Host(2);
    Kelto_TestClock xClock;
    Kelto_Lobby_System::ChangeState(KELTO_LOBBY_STATE_PLAYING_GAME);
    for (u32 u = 0; u < 9; ++u)
    {
        xClock.StepFrames(1, 0.125f);
        Kelto_Lobby_System::Update();
    }
    Talmor_FrontEnd::SetState(TALMOR_FRONTENDSTATE_PREGAME);
    Talmor_FrontEnd::Update();
    ASSERT_EQ(TALMOR_FRONTENDSTATE_PREGAME, Talmor_FrontEnd::GetState());
    ASSERT_TRUE(Talmor_FrontEnd::IsWaitingForGame());
    const Talmor_Core_State eCoreState = Talmor_Core::GetPendingState();
    // Without a reason the game is taken up at once.
    Talmor_FrontEnd::Update();
    EXPECT_EQ(TALMOR_CORESTATE_INGAME, Talmor_Core::GetPendingState());
    EXPECT_FALSE(Talmor_FrontEnd::IsWaitingForGame());
    Talmor_Core::SetPendingState(eCoreState);

    // The started match waits again; the network then tells of a full server.
    Talmor_FrontEnd::Update();
    ASSERT_TRUE(Talmor_FrontEnd::IsWaitingForGame());
    Talmor_FrontEnd::SetPregamePageOpened();
    Kelto_Network::SetDisconnectReason(KELTO_NDR_SERVERFULL);
    {
        Kelto_TestAssertCapture xAsserts;
        Talmor_FrontEnd::Update();
        EXPECT_TRUE(xAsserts.Has("Kelto_Lobby_System terminated with KELTO_NDR_SERVERFULL"));
    }
    EXPECT_EQ(eCoreState, Talmor_Core::GetPendingState());
    EXPECT_FALSE(Talmor_FrontEnd::IsWaitingForGame());
    EXPECT_FALSE(Talmor_FrontEnd::IsPregamePageOpened());
    EXPECT_EQ(0.0f, Talmor_FrontEnd::GetWaitTime());
    EXPECT_EQ(KELTO_NDR_SERVERFULL, Kelto_Lobby_System::GetErrorCode());
    EXPECT_TRUE(Kelto_Network::IsNetworkInitialised());
    EXPECT_EQ(static_cast<u32>(KELTO_NDR_NOTDISCONNECTED), Kelto_Network::GetLastDisconnectReason());

    // The reason the lobby keeps ends the next wait with its name.
    Talmor_FrontEnd::Update();
    ASSERT_TRUE(Talmor_FrontEnd::IsWaitingForGame());
    Talmor_FrontEnd::SetPregamePageOpened();
    {
        Kelto_TestAssertCapture xAsserts;
        Talmor_FrontEnd::Update();
        EXPECT_TRUE(xAsserts.Has("KELTO_NDR_SERVERFULL"));
    }
    EXPECT_EQ(eCoreState, Talmor_Core::GetPendingState());
    EXPECT_FALSE(Talmor_FrontEnd::IsWaitingForGame());
    EXPECT_FALSE(Talmor_FrontEnd::IsPregamePageOpened());
    EXPECT_TRUE(Kelto_Network::IsNetworkInitialised());
    Talmor_Core::ShutdownNetwork();
}

// Leaving the menus for the game its lobby is starting keeps the lobby side up for the players'
// return to that lobby; before the game and once it has ended, leaving them ends the lobby side.
TEST_F(FrontEndTest, LeavingTheMenusKeepsTheLobbyFrontEndOnlyWhileTheLobbysGameStartsOrRuns)
{
    Talmor_PlayerProfileLoadAndSave::SetProfileReady(true);
    Host(2);
    struct Case
    {
        u32 eLobbyState;
        bool bKept;
    };
    const Case axCases[] = {
        {KELTO_LOBBY_STATE_PRE_GAME, false},
        {KELTO_LOBBY_STATE_STARTING_GAME, true},
        {KELTO_LOBBY_STATE_PLAYING_GAME, true},
        {KELTO_LOBBY_STATE_ENDING_GAME, false},
    };
    // Each visit to the menus brings the lobby side up itself.
    if (Talmor_FrontEnd_Lobby::IsInitialised())
        Talmor_FrontEnd_Lobby::Shutdown(false);
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.eLobbyState);
        ASSERT_FALSE(Talmor_FrontEnd_Lobby::IsInitialised());
        Talmor_FrontEnd::SetState(TALMOR_FRONTENDSTATE_MENUS);
        Talmor_FrontEnd::Update();
        ASSERT_EQ(TALMOR_FRONTENDSTATE_MENUS, Talmor_FrontEnd::GetState());
        ASSERT_TRUE(Talmor_FrontEnd_Lobby::IsInitialised());
        Kelto_Lobby_System::ChangeState(c.eLobbyState);
        EXPECT_EQ(c.bKept, Kelto_Lobby_System::GetKeepLobby());
        // The next visit first leaves the menus.
        Talmor_FrontEnd::Exit();
        Talmor_FrontEnd::Enter();
        Talmor_FrontEnd::Update();
        EXPECT_EQ(c.bKept, Talmor_FrontEnd_Lobby::IsInitialised());
        EXPECT_TRUE(Kelto_Lobby_System::IsInitialised());
        if (Talmor_FrontEnd_Lobby::IsInitialised())
            Talmor_FrontEnd_Lobby::Shutdown(false);
        Talmor_FrontEnd::ResetState();
    }
}

// Without a lobby system and with no game played, the menus open the main menu and ask the
// camera for the way from the start page to it (it waits for the page to show).
TEST_F(FrontEndMainMenuTest, TheMenusWithoutALobbyOpenTheMainMenuAndAskForTheStartToMainMenuScene)
{
    StartMenus();
    Kelto_AsyncLoader::Initialise(true);
    Talmor_Core::SetPendingState(TALMOR_CORESTATE_FRONTEND);
    Talmor_Core::Update();
    ASSERT_EQ(TALMOR_CORESTATE_FRONTEND, Talmor_Core::GetState());
    ASSERT_FALSE(Kelto_Lobby_System::IsInitialised());
    ASSERT_FALSE(Talmor_FrontEnd::HasGameBeenPlayed());
    // The first visit shows the start page; the next one loads and opens the menus.
    for (u32 u = 0; u < 5 && Talmor_FrontEnd::GetState() != TALMOR_FRONTENDSTATE_STARTPAGE; ++u)
        Talmor_FrontEnd::Update();
    Talmor_FrontEnd::Exit();
    Talmor_FrontEnd_3DMenuHandler::Reset();
    Talmor_FrontEnd::Enter();
    for (u32 u = 0; u < 10 && Talmor_FrontEnd::GetState() != TALMOR_FRONTENDSTATE_MENUS; ++u)
        Talmor_FrontEnd::Update();
    ASSERT_EQ(TALMOR_FRONTENDSTATE_MENUS, Talmor_FrontEnd::GetState());
    EXPECT_TRUE(Showing(Talmor_FrontEnd::PAGE_MAINMENU));
    EXPECT_FALSE(Kelto_GUIMenu_System::IsMenuPageOpen(Talmor_FrontEnd::PAGE_AFTERGAME));
    EXPECT_STREQ("start-mainmenu", Talmor_FrontEnd_3DMenuHandler::GetPendingRequest());
    Talmor_FrontEnd::Exit();
    Kelto_AsyncLoader::ResetQueue();
    Kelto_AsyncLoader::Shutdown();
}

// After a game, the next visit to the menus without a lobby system loads them, whatever hold the game
// left on the loader, and opens the played-game page instead of the main menu, asking for no scene from
// the start page.
TEST_F(FrontEndMainMenuTest, AfterAGameTheMenusWithoutALobbyOpenThePlayedGamePage)
{
    StartMenus();
    Kelto_AsyncLoader::Initialise(true);
    // The first visit shows the start page; a game follows.
    Talmor_Core::SetPendingState(TALMOR_CORESTATE_FRONTEND);
    Talmor_Core::Update();
    for (u32 u = 0; u < 5 && Talmor_FrontEnd::GetState() != TALMOR_FRONTENDSTATE_STARTPAGE; ++u)
        Talmor_FrontEnd::Update();
    ASSERT_EQ(TALMOR_FRONTENDSTATE_STARTPAGE, Talmor_FrontEnd::GetState());
    ASSERT_FALSE(Talmor_FrontEnd::HasGameBeenPlayed());
    Talmor_Core::SetPendingState(TALMOR_CORESTATE_INGAME);
    Talmor_Core::Update();
    ASSERT_TRUE(Talmor_FrontEnd::HasGameBeenPlayed());
    Talmor_FrontEnd_3DMenuHandler::Reset();
    // A hold the game left on the loader does not keep the menus' load from finishing.
    Kelto_AsyncLoader::SetReadyToContinue(false);
    Talmor_Core::SetPendingState(TALMOR_CORESTATE_FRONTEND);
    Talmor_Core::Update();
    ASSERT_EQ(TALMOR_CORESTATE_FRONTEND, Talmor_Core::GetState());
    ASSERT_FALSE(Kelto_Lobby_System::IsInitialised());
    // The game let the menu data go; the pages come back as the menus load.
    Talmor_TestLoadMenuPageWithID("MainMenu", Talmor_FrontEnd_MainMenu::PAGE_MAINMENU);
    Talmor_TestLoadMenuPageWithID("AfterGame", Talmor_FrontEnd::PAGE_AFTERGAME);
    for (u32 u = 0; u < 10 && Talmor_FrontEnd::GetState() != TALMOR_FRONTENDSTATE_MENUS; ++u)
        Talmor_FrontEnd::Update();
    ASSERT_EQ(TALMOR_FRONTENDSTATE_MENUS, Talmor_FrontEnd::GetState());
    EXPECT_TRUE(Showing(Talmor_FrontEnd::PAGE_AFTERGAME));
    EXPECT_FALSE(Kelto_GUIMenu_System::IsMenuPageOpen(Talmor_FrontEnd::PAGE_MAINMENU));
    const char* szRequest = Talmor_FrontEnd_3DMenuHandler::GetPendingRequest();
    EXPECT_STRNE("start-mainmenu", szRequest ? szRequest : "");
    Talmor_FrontEnd::Exit();
    Kelto_AsyncLoader::ResetQueue();
    Kelto_AsyncLoader::Shutdown();
    Talmor_Game::ResetState();
}

// The header of the focused page is the menu text that the "MenuHeaders" blueprint names for
// the page's ID; without any of the page, the blueprint, its entry or the text nothing prints.
TEST_F(FrontEndMainMenuTest, TheMenuHeaderIsTheTextTheHeadersBlueprintNamesForTheFocusedPage)
{
    constexpr u32 TYPE_3DMENU = 0x5CBB6B70u;
    constexpr u32 MENUHEADERS = 0x25126147u;
    constexpr u32 TEXTPAGE_MENU = 0x0033155Fu;
    const u32 uText = Kelto_GetHashID("MainMenuHeader");
    const auto LoadHeaders = [&](u32 uPageID) {
        Kelto_Blueprint_System::Reset();
        const TestBlueprint xHeaders{MENUHEADERS, MENUHEADERS, 0, {TestParam{uPageID, 0, 3, uText, ""}}};
        ASSERT_EQ(0u, LoadTestBody(WriteTestBody(3, false, {TestType{TYPE_3DMENU, {xHeaders}}}), false));
    };
    StartMenus();
    // No page has the focus.
    LoadHeaders(Talmor_FrontEnd_MainMenu::PAGE_MAINMENU);
    Kelto_HashedLocalisedText::ReleaseAll();
    Kelto_HashedLocalisedText::AddPage(TEXTPAGE_MENU, 1, 256)->AddString(uText, u"Main Menu");
    EXPECT_EQ(std::vector<std::string>{}, Type("FrontEnd.GetMenuHeader 0", nullptr));

    ASSERT_TRUE(Kelto_GUIMenu_System::OpenMenuPage(Talmor_FrontEnd_MainMenu::PAGE_MAINMENU, true, false));
    for (u32 u = 0; u < 4 && Kelto_GUIMenu_System::GetFocusedMenuPageID() == 0; ++u)
    {
        ++m_xFrames.m_uFrame;
        Kelto_GUIMenu_System::Update(0.0f);
    }
    ASSERT_EQ(Talmor_FrontEnd_MainMenu::PAGE_MAINMENU, Kelto_GUIMenu_System::GetFocusedMenuPageID());
    EXPECT_EQ(std::vector<std::string>{"Main Menu"}, Type("FrontEnd.GetMenuHeader 0", nullptr));

    // The blueprint names another page only.
    LoadHeaders(Talmor_FrontEnd_MainMenu::PAGE_LEADERBOARDS);
    EXPECT_EQ(std::vector<std::string>{}, Type("FrontEnd.GetMenuHeader 0", nullptr));
    // No blueprint.
    Kelto_Blueprint_System::Reset();
    EXPECT_EQ(std::vector<std::string>{}, Type("FrontEnd.GetMenuHeader 0", nullptr));
    // The entry, but no text of that name.
    LoadHeaders(Talmor_FrontEnd_MainMenu::PAGE_MAINMENU);
    Kelto_HashedLocalisedText::ReleaseAll();
    EXPECT_EQ(std::vector<std::string>{}, Type("FrontEnd.GetMenuHeader 0", nullptr));
    Kelto_Blueprint_System::Reset();
}
