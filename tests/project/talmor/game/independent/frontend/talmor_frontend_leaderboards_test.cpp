// The leaderboards page typed as its menu data types it: stepping through the 31
// leaderboards both ways, leaving when the link goes, and the column names.

#include "project/talmor/game/independent/frontend/talmor_frontend_leaderboards.h"
#include "project/talmor/game/independent/frontend/talmor_frontend_mainmenu.h"

#include <string>
#include <vector>

#include "kelto/independent/core/kelto_stringutil.h"
#include "kelto/independent/fileaccess/kelto_asyncloader.h"
#include "kelto/independent/network/online/kelto_leaderboards.h"
#include "kelto/independent/network/online/kelto_netlinkmanager.h"
#include "project/talmor/game/independent/core/profile/talmor_playerprofile.h"
#include "project/talmor/game/independent/core/profile/talmor_playerprofileloadandsave.h"
#include "project/talmor/game/independent/core/talmor_core.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/frontend/talmor_frontend.h"
#include "project/talmor/game/independent/frontend/talmor_frontend_3dmenuhandler.h"
#include "project/talmor/game/independent/network/talmor_message_compression.h"
#include "project/talmor/game/independent/network/talmor_stats.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/guimenu/kelto_guimenu_widgettestsupport.h"

namespace
{
typedef std::vector<std::string> Lines;

// Starts with the leaderboard service down, the page's state cleared and the link manager running
// but unconnected. Tests that need a link call LinkUp; the page's commands are typed as console
// lines.
class FrontEndLeaderboardsTest : public GUIMenuWidgetTest
{
protected:
    void SetUp() override
    {
        GUIMenuWidgetTest::SetUp();
        Talmor_Leaderboards::InstallProjectHooks();
        Kelto_Leaderboards::ResetForTest();
        Talmor_FrontEnd_Leaderboards::ResetState();
        Talmor_FrontEnd_Leaderboards::RegisterConsoleVariables();
        Talmor_FrontEnd_Leaderboards::RegisterConsoleCommands();
        Kelto_NetLinkManager::Initialise();
    }
    void TearDown() override
    {
        // The service and the page are cleared while the link manager is still up, and the base
        // class goes last, the reverse of SetUp.
        Kelto_Leaderboards::ResetForTest();
        Talmor_FrontEnd_Leaderboards::ResetState();
        Kelto_NetLinkManager::Shutdown();
        GUIMenuWidgetTest::TearDown();
    }
    static void LinkUp()
    {
        // Connect only starts the link, and the updates that follow complete it. Ten are allowed,
        // so a link that does not come up fails the assertion below instead of hanging.
        ASSERT_TRUE(Kelto_NetLinkManager::Connect(KELTO_NETLINK_DIRECT));
        for (u32 u = 0; u < 10 && !Kelto_NetLinkManager::IsConnected(KELTO_NETLINK_BASIC); ++u)
            Kelto_NetLinkManager::Update();
        ASSERT_TRUE(Kelto_NetLinkManager::IsConnected(KELTO_NETLINK_BASIC));
    }
    // Runs one console line and returns what it printed. Lines waiting from before are dropped
    // first, and pbResult, when given, receives whether the command succeeded.
    Lines Type(const std::string& sLine, bool* pbResult = nullptr)
    {
        IO().TakeLines();
        // The wide text is kept in a named variable because ExecuteLine is given a pointer into
        // it.
        const std::u16string sWide = Kelto_ToWide(sLine);
        Kelto_CommandConsole::ExecuteLine(sWide.c_str(), false, false, pbResult, nullptr, KELTO_CONSOLE_ACCESS_CONSOLE);
        return IO().TakeLines();
    }
};

TEST_F(FrontEndLeaderboardsTest, TheLeaderboardsWrapBothWaysWhileThePageKeepsTheServiceUpAndItsWaysMoveTheCamera)
{
    LinkUp();
    Type("FrontEnd.Leaderboards.OnInit leaderboards-in");
    ASSERT_TRUE(Kelto_Leaderboards::IsInitialised());
    EXPECT_TRUE(Talmor_FrontEnd_Leaderboards::IsActive());
    // The main menu counts the page's service as a wait, so the net-link box stays up for it.
    EXPECT_TRUE(Talmor_FrontEnd_MainMenu::IsWaitingForLeaderboards());
    const struct
    {
        const char* szCommand;
        // The indices run from 0 to 30. Back from 0 wraps to 30 and then gives 29; forward gives
        // 30, wraps to 0 and gives 1.
        u32 uExpected;
    } axSteps[] = {{"FrontEnd.Leaderboards.ToggleLeaderboardsBack", 30}, {"FrontEnd.Leaderboards.ToggleLeaderboardsBack", 29},
                   {"FrontEnd.Leaderboards.ToggleLeaderboards", 30},     {"FrontEnd.Leaderboards.ToggleLeaderboards", 0},
                   {"FrontEnd.Leaderboards.ToggleLeaderboards", 1}};
    for (const auto& c : axSteps)
    {
        Type(c.szCommand);
        EXPECT_EQ(c.uExpected, Kelto_Leaderboards::GetCurrentIndex()) << c.szCommand;
    }
    // With the link up the page's update must leave the service running. The test without a link
    // shows the other outcome.
    Type("FrontEnd.Leaderboards.OnUpdate");
    EXPECT_TRUE(Kelto_Leaderboards::IsInitialised());
    Type("FrontEnd.Leaderboards.OnDeInit");
    EXPECT_FALSE(Kelto_Leaderboards::IsInitialised());
    EXPECT_FALSE(Talmor_FrontEnd_Leaderboards::IsActive());
    EXPECT_FALSE(Talmor_FrontEnd_MainMenu::IsWaitingForLeaderboards());

    // In the frontend the page's way in, and its way back to the menu of the kind of game, move
    // the 3D menu's camera.
    const Talmor_PlayerProfile xSavedProfile = g_xPlayerProfile;
    Kelto_AsyncLoader::Initialise(true);
    Talmor_Core::ResetState();
    // The requested state becomes the current one in Update, so the check must come after it.
    Talmor_Core::SetPendingState(TALMOR_CORESTATE_FRONTEND);
    Talmor_Core::Update();
    ASSERT_EQ(TALMOR_CORESTATE_FRONTEND, Talmor_Core::GetState());
    // A camera move may already have been taken up or may still be waiting, so the name is
    // accepted as either the current location or the pending request.
    const auto Requested = [](const std::string& sName) {
        return sName == Talmor_FrontEnd_3DMenuHandler::GetCurrentLocation() ||
               sName == Talmor_FrontEnd_3DMenuHandler::GetPendingRequest();
    };
    Type("FrontEnd.Leaderboards.OnInit mainmenu-leaderboards");
    EXPECT_TRUE(Requested("mainmenu-leaderboards"));
    const struct
    {
        // The same Back command chooses its camera move by the kind of game, read from the
        // settings when it runs.
        bool bSinglePlayer;
        const char* szBack;
    } axCases[] = {{true, "leaderboards-mainmenu"}, {false, "leaderboards-multiplayer"}};
    for (const auto& c : axCases)
    {
        Talmor_Settings::SetIsSinglePlayer(c.bSinglePlayer);
        Type("FrontEnd.Leaderboards.OnBack");
        EXPECT_TRUE(Requested(c.szBack)) << c.szBack;
    }

    // The last case left the game set to multiplayer, so the setting is put back before the
    // frontend is left.
    Talmor_Settings::SetIsSinglePlayer(true);
    Talmor_FrontEnd_3DMenuHandler::Reset();
    Talmor_FrontEnd::Exit();
    Kelto_AsyncLoader::ResetQueue();
    Kelto_AsyncLoader::Shutdown();
    // The core's start-up step built the damage types' table.
    Talmor_MessageCompression::ShutdownDamageTypes();
    Talmor_Core::ResetState();
    Talmor_FrontEnd::ResetState();
    Talmor_PlayerProfileLoadAndSave::ResetState();
    g_xPlayerProfile = xSavedProfile;
}

TEST_F(FrontEndLeaderboardsTest, WithoutALinkThePageNeitherStartsTheServiceNorStays)
{
    Kelto_GUIMenu_Menu_Page* pxPage = NewPage("Leaderboards");
    // The page gets the ID the leaderboards code uses for its own page, both as name and as path,
    // so that the code can recognise it in the menu system.
    pxPage->SetNameHashID(Talmor_FrontEnd_Leaderboards::PAGE_LEADERBOARDS);
    pxPage->SetPathHashID(Talmor_FrontEnd_Leaderboards::PAGE_LEADERBOARDS);
    ASSERT_TRUE(Kelto_GUIMenu_System::AddToMenuList(pxPage));
    Kelto_GUIMenu_Menu_Page* pxOther = LoadPage("Other");
    ASSERT_TRUE(Kelto_GUIMenu_System::OpenMenuPage(pxOther->GetID(), true, false));
    ASSERT_TRUE(Kelto_GUIMenu_System::OpenMenuPage(pxPage->GetID(), true, false));
    // A frame lets both openings take effect. The checks below then prove that the pages were
    // open, or finding them closed later would mean nothing.
    Frame(0.1f);
    ASSERT_TRUE(Kelto_GUIMenu_System::IsMenuPageOpen(pxOther->GetID()));
    ASSERT_TRUE(Kelto_GUIMenu_System::IsMenuPageOpen(pxPage->GetID()));

    // No LinkUp was called, so OnInit must refuse to start the service and must not mark the page
    // as active.
    Type("FrontEnd.Leaderboards.OnInit leaderboards-in");
    EXPECT_FALSE(Kelto_Leaderboards::IsInitialised());
    EXPECT_FALSE(Talmor_FrontEnd_Leaderboards::IsActive());
    Type("FrontEnd.Leaderboards.OnUpdate");
    // The other page has to go as well as the leaderboards page. A page may still be closing, so
    // being closed or on its way there both count.
    for (u32 uPage : {pxPage->GetID(), pxOther->GetID()})
        EXPECT_TRUE(!Kelto_GUIMenu_System::IsMenuPageOpen(uPage) || Kelto_GUIMenu_System::IsMenuPageClosing(uPage))
            << std::hex << uPage;
}

TEST_F(FrontEndLeaderboardsTest, AColumnsStatisticWithoutANameIsShownByColumnAndID)
{
    const u32 uColumns = Talmor_Leaderboards::GetNumLeaderboardColumns(0);
    // Column 1 is used below, so the leaderboard needs at least two columns.
    ASSERT_GT(uColumns, 1u);
    const u32 uStat = Talmor_Leaderboards::GetColumnStatID(0, 1);
    bool bResult = false;
    // The text joins the column number and the statistic's ID: column 1 with an ID of 57 would
    // read "Stat 1 (ID: 57)".
    EXPECT_EQ(Lines{"Stat 1 (ID: " + std::to_string(uStat) + ")"},
              Type("FrontEnd.Leaderboards.PopulateStatName 1", &bResult));
    EXPECT_TRUE(bResult);
    // A column number equal to the count is the first one out of range. It prints nothing, and
    // since bResult was true before, the false must come from this command.
    EXPECT_EQ(Lines{}, Type("FrontEnd.Leaderboards.PopulateStatName " + std::to_string(uColumns), &bResult));
    EXPECT_FALSE(bResult);
    Type("FrontEnd.Leaderboards.PopulateLeaderboardTitle 7", &bResult);
    EXPECT_TRUE(bResult);
}
} // namespace
