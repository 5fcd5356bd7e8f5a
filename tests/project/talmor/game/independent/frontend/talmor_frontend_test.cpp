// The frontend's state machine, its environment name, its 3D menu update step and its console
// items, over the real lobby system and net link of the lobby frontend's fixture.

#include "project/talmor/game/independent/frontend/talmor_frontend.h"

#include <string>

#include "kelto/independent/core/kelto_callback.h"
#include "kelto/independent/core/kelto_core.h"
#include "kelto/independent/core/kelto_functionsequencer.h"
#include "kelto/independent/core/kelto_stringutil.h"
#include "kelto/independent/fileaccess/kelto_asyncloader.h"
#include "project/talmor/game/independent/core/profile/talmor_playerprofileloadandsave.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/frontend/talmor_frontend_lobby_fixture.h"
#include "support/kelto_test_asserts.h"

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
    Talmor_FrontEnd::SetState(TALMOR_FRONTENDSTATE_MENUS);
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

} // namespace
