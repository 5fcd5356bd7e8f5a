// The frontend's 3D menu handler and its entry pages, over the real menu system, cutscene
// system, blueprints and camera, with the core in its frontend state.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelto/independent/camera/kelto_camera.h"
#include "kelto/independent/cutscene/kelto_cutscene.h"
#include "kelto/independent/cutscene/kelto_cutscene_system.h"
#include "kelto/independent/fileaccess/kelto_asyncloader.h"
#include "kelto/independent/network/online/kelto_lobbysystem.h"
#include "kelto/independent/network/online/kelto_netlinkmanager.h"
#include "project/talmor/game/independent/core/talmor_core.h"
#include "project/talmor/game/independent/frontend/talmor_frontend.h"
#include "project/talmor/game/independent/frontend/talmor_frontend_3dmenuhandler.h"
#include "project/talmor/game/independent/guimenu/talmor_guimenu_messagebox_network.h"
#include "tests/kelto/independent/blueprint/blueprint_test_data.h"
#include "tests/kelto/independent/guimenu/kelto_guimenu_listboxtestsupport.h"
#include "tests/kelto/independent/guimenu/kelto_guimenu_pagetestsupport.h"

namespace
{

using Handler = Talmor_FrontEnd_3DMenuHandler;
using Lines = std::vector<std::string>;

class FrontEndMenusTest : public GUIMenuSystemTest
{
protected:
    void SetUp() override
    {
        GUIMenuSystemTest::SetUp();
        Talmor_Core::ResetState();
        Talmor_FrontEnd::ResetState();
        Kelto_AsyncLoader::Initialise(true);
        Handler::Reset();
        Handler::RegisterConsoleItems();
        Kelto_Blueprint_System::Reset();
        Kelto_Camera::SetAspectRatio(4.0f / 3.0f);
        Kelto_Camera::SetCurrentCamera(0);
        Kelto_Camera::SetOrientation(Kelto_Maths::IdentityMatrix3x3, true);
    }
    void TearDown() override
    {
        if (Talmor_Core::GetState() == TALMOR_CORESTATE_FRONTEND)
            Talmor_FrontEnd::Exit();
        Handler::Reset();
        Kelto_Cutscene_System::Shutdown();
        Kelto_Blueprint_System::Reset();
        Kelto_Camera::SetAspectRatio(4.0f / 3.0f);
        Talmor_Core::ShutdownNetwork();
        Talmor_Core::ResetState();
        Talmor_FrontEnd::ResetState();
        Kelto_AsyncLoader::ResetQueue();
        Kelto_AsyncLoader::Shutdown();
        GUIMenuSystemTest::TearDown();
    }
    static void EnterFrontEnd()
    {
        Talmor_Core::SetPendingState(TALMOR_CORESTATE_FRONTEND);
        Talmor_Core::Update();
        ASSERT_EQ(TALMOR_CORESTATE_FRONTEND, Talmor_Core::GetState());
    }
    // A page current in the menu system, so that requests need not wait.
    void ShowPage()
    {
        LoadPage("Menu3DTest");
        ASSERT_TRUE(Kelto_GUIMenu_System::OpenMenuPage(Hash("Menu3DTest"), true, false));
        for (int i = 0; i < 3 && Kelto_GUIMenu_System::GetFocusedMenuPageID() == 0; ++i)
            Frame(0.0f);
        ASSERT_NE(0u, Kelto_GUIMenu_System::GetFocusedMenuPageID());
    }
    // A loaded cutscene of that name, playing unless told otherwise.
    static Kelto_Cutscene* AddCutscene(const char* szName, f32 fDuration, u32 uFlags = Kelto_Cutscene::DEFAULT_FLAGS,
                                       bool bPlaying = true)
    {
        Kelto_Cutscene* pxCutscene = KELTO_NEW Kelto_Cutscene(Kelto_String(szName));
        pxCutscene->EndTime = fDuration;
        pxCutscene->Flags = uFlags;
        pxCutscene->Playing = bPlaying;
        EXPECT_TRUE(Kelto_Cutscene_System::AddCutscene(pxCutscene)) << szName;
        return pxCutscene;
    }
    // The "3DMenu" blueprint with these location offsets.
    static void LoadOffsets(const std::vector<TestParam>& axOffsets)
    {
        const TestBlueprint xMenu{Handler::BLUEPRINT_3DMENU, Handler::BLUEPRINT_3DMENU, 0, axOffsets};
        ASSERT_EQ(0u, LoadTestBody(WriteTestBody(3, false, {TestType{Handler::BLUEPRINT_3DMENU, {xMenu}}}), false));
    }
    static f32 CameraShiftOfOneUpdate()
    {
        Kelto_Camera::SetPosition(Kelto_Vector_3(0.0f, 0.0f, 0.0f), true);
        Handler::UpdateCamera();
        return Kelto_Camera::GetPosition().x;
    }
    static bool Activate(const char* szName) { return Handler::ActivateCutscene(szName, false, false); }
};

TEST_F(FrontEndMenusTest, RequestsOutsideTheFrontendAreDroppedAndHelpAnswersFalse)
{
    // The core starts in its start-up state.
    EXPECT_TRUE(Activate("mainmenu"));
    EXPECT_STREQ("", Handler::GetCurrentLocation());
    EXPECT_STREQ("", Handler::GetPendingRequest());

    EXPECT_EQ((Lines{"> FrontEnd.ActivateCutscene", "Selects Difficulty Type"}), Type("FrontEnd.ActivateCutscene"));
    EXPECT_FALSE(Handler::ActivateCutscene("mainmenu", false, true));
    EXPECT_FALSE(Handler::IsTransitionCutscene());
}

TEST_F(FrontEndMenusTest, RequestsWaitForAPageExceptTheWayBackToTheMultiplayerMenu)
{
    EnterFrontEnd();
    // No page is current: only "pregame-multiplayer" goes through.
    EXPECT_TRUE(Activate("mainmenu"));
    EXPECT_STREQ("", Handler::GetCurrentLocation());
    EXPECT_STREQ("mainmenu", Handler::GetPendingRequest());
    Handler::Update();
    EXPECT_STREQ("mainmenu", Handler::GetPendingRequest());

    EXPECT_TRUE(Activate("PREGAME-multiplayer"));
    EXPECT_STREQ("PREGAME-multiplayer", Handler::GetCurrentLocation());
    EXPECT_STREQ("multiplayer", Handler::GetTransitionTarget());
    EXPECT_TRUE(Handler::IsTransitionCutscene());
    EXPECT_STREQ("", Handler::GetPendingRequest());

    // A later request waits for the page and goes through in the update after it shows.
    Handler::Reset();
    EXPECT_TRUE(Activate("options"));
    ShowPage();
    Handler::Update();
    EXPECT_STREQ("options", Handler::GetCurrentLocation());
    EXPECT_STREQ("", Handler::GetPendingRequest());

    // Leaving the frontend drops a request and what it remembered.
    Talmor_Core::SetPendingState(TALMOR_CORESTATE_DEVFRONTEND);
    Talmor_Core::Update();
    EXPECT_TRUE(Activate("mainmenu"));
    EXPECT_STREQ("", Handler::GetPendingRequest());
    EXPECT_STREQ("", Handler::GetCurrentLocation());
}

TEST_F(FrontEndMenusTest, NamesAndTheirTransitionTargets)
{
    EnterFrontEnd();
    ShowPage();
    struct Case
    {
        const char* szName;
        const char* szTarget;
    };
    const Case axCases[] = {{"a-b-c", "b"}, {"a-", ""}, {"plain", ""}, {"x-y", "y"}, {"-z", "z"}};
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        Handler::Reset();
        EXPECT_TRUE(Activate(c.szName));
        EXPECT_STREQ(c.szName, Handler::GetCurrentLocation());
        EXPECT_STREQ(c.szTarget, Handler::GetTransitionTarget());
        EXPECT_EQ(c.szTarget[0] != '\0', Handler::IsTransitionCutscene());
    }
}

TEST_F(FrontEndMenusTest, TheCurrentLocationAndTransitionsDuringATransitionAreDropped)
{
    EnterFrontEnd();
    ShowPage();
    Kelto_Cutscene* pxMain = AddCutscene("mainmenu", 4.0f, Kelto_Cutscene::DEFAULT_FLAGS | Kelto_Cutscene::FLAG_LOOP);
    ASSERT_TRUE(Activate("mainmenu"));
    // Again, and a transition that ends there: the location's cutscene goes on.
    EXPECT_TRUE(Activate("MainMenu"));
    EXPECT_TRUE(Activate("multiplayer-mainmenu"));
    EXPECT_STREQ("mainmenu", Handler::GetCurrentLocation());
    EXPECT_TRUE(pxMain->IsPlaying());

    // A new request finishes the location's cutscene and starts the transition.
    Kelto_Cutscene* pxTransition = AddCutscene("mainmenu-multiplayer", 2.0f);
    ASSERT_TRUE(Activate("mainmenu-multiplayer"));
    EXPECT_FALSE(pxMain->IsPlaying());
    EXPECT_STREQ("mainmenu-multiplayer", Handler::GetCurrentLocation());

    // While it plays, its target and another transition are dropped.
    EXPECT_TRUE(Activate("multiplayer"));
    EXPECT_TRUE(Activate("mainmenu-options"));
    EXPECT_STREQ("mainmenu-multiplayer", Handler::GetCurrentLocation());
    EXPECT_TRUE(pxTransition->IsPlaying());
    // Stopped but still current: another transition is still dropped.
    pxTransition->Playing = false;
    EXPECT_TRUE(Activate("mainmenu-options"));
    EXPECT_STREQ("mainmenu-multiplayer", Handler::GetCurrentLocation());

    // The next update moves on to the target, a plain location.
    Handler::Update();
    EXPECT_STREQ("multiplayer", Handler::GetCurrentLocation());
    EXPECT_FALSE(Handler::IsTransitionCutscene());
    EXPECT_STREQ("", Handler::GetTransitionTarget());
}

// While the lobby box tells of a client that quit, requests wait; they go through in the
// update after the reason is cleared.
TEST_F(FrontEndMenusTest, RequestsWaitWhileTheLobbyBoxTellsOfAClientThatQuit)
{
    EnterFrontEnd();
    ShowPage();
    Kelto_Lobby_System::ResetState();
    Kelto_Lobby_System::Terminate(KELTO_NDR_CLIENTQUIT);
    Kelto_Lobby_System::SetLobbyState(KELTO_LOBBY_STATE_TERMINATING);
    ASSERT_EQ(KELTO_NDR_CLIENTQUIT, Kelto_Lobby_System::GetErrorCode());
    EXPECT_TRUE(Activate("options"));
    EXPECT_STREQ("", Handler::GetCurrentLocation());
    EXPECT_STREQ("options", Handler::GetPendingRequest());
    Handler::Update();
    EXPECT_STREQ("options", Handler::GetPendingRequest());

    Kelto_Lobby_System::SetLobbyState(KELTO_LOBBY_STATE_INVALID);
    Kelto_Lobby_System::ClearError();
    ASSERT_FALSE(Talmor_GUIMenu_MessageBox_Lobby_State::Get().IsClientQuitPending());
    Handler::Update();
    EXPECT_STREQ("options", Handler::GetCurrentLocation());
    EXPECT_STREQ("", Handler::GetPendingRequest());
    Kelto_Lobby_System::ResetState();
}

// Menu control 14 cuts a skippable transition short; during any transition the pages get no
// controller input until the menus' next update has run.
TEST_F(FrontEndMenusTest, ControlFourteenSkipsASkippableTransitionAndTheSlideHoldsTheMenusInput)
{
    EnterFrontEnd();
    ShowPage();
    Kelto_TestGUISetMenuControl(14, 1.0f);
    ASSERT_TRUE(Kelto_GUIMenu_System::IsControlActive(14));

    // Not skippable: the transition plays on, and the control reads as off for the frame.
    Kelto_Cutscene* pxFixed = AddCutscene("mainmenu-options", 2.0f, Kelto_Cutscene::DEFAULT_FLAGS & ~Kelto_Cutscene::FLAG_SKIPPABLE);
    ASSERT_TRUE(Activate("mainmenu-options"));
    Handler::Update();
    EXPECT_STREQ("mainmenu-options", Handler::GetCurrentLocation());
    EXPECT_TRUE(pxFixed->IsPlaying());
    EXPECT_FALSE(Kelto_GUIMenu_System::IsControlActive(14));
    Kelto_GUIMenu_System::Update(0.0f);
    EXPECT_EQ(0u, Kelto_GUIMenu_System::GetInputMask());
    EXPECT_TRUE(Kelto_GUIMenu_System::IsControlActive(14));

    // Skippable: the cutscene is finished and its target taken in the same update.
    Handler::Reset();
    Kelto_Cutscene* pxSkippable = AddCutscene("mainmenu-multiplayer", 2.0f);
    ASSERT_TRUE(Activate("mainmenu-multiplayer"));
    Handler::Update();
    EXPECT_FALSE(pxSkippable->IsPlaying());
    EXPECT_STREQ("multiplayer", Handler::GetCurrentLocation());
    EXPECT_FALSE(Handler::IsTransitionCutscene());

    // Without the control the skippable transition plays on.
    Kelto_GUIMenu_System::Update(0.0f);
    Kelto_TestGUISetMenuControl(14, 0.0f);
    Kelto_Cutscene* pxBack = AddCutscene("multiplayer-mainmenu", 2.0f);
    ASSERT_TRUE(Activate("multiplayer-mainmenu"));
    Handler::Update();
    EXPECT_TRUE(pxBack->IsPlaying());
    EXPECT_STREQ("multiplayer-mainmenu", Handler::GetCurrentLocation());
    Kelto_GUIMenu_System::Update(0.0f);
}

TEST_F(FrontEndMenusTest, TheCameraSlidesToTheLocationsOffsetOnANarrowScreenOnly)
{
    EnterFrontEnd();
    ShowPage();
    LoadOffsets({TestParam::Float("mainmenu", 0.2f), TestParam::Float("multiplayer", 0.6f)});
    AddCutscene("mainmenu", 0.0f, Kelto_Cutscene::DEFAULT_FLAGS | Kelto_Cutscene::FLAG_LOOP);
    Kelto_Cutscene* pxTransition = AddCutscene("mainmenu-multiplayer", 2.0f);

    // Arriving at the main menu by a transition (here one without a cutscene) starts the next
    // transition from the main menu's offset.
    ASSERT_TRUE(Activate("options-mainmenu"));
    ASSERT_TRUE(Activate("mainmenu"));
    EXPECT_EQ((Lines{"> FrontEnd.3DMenuOffset", "FrontEnd.3DMenuOffset: 0.200000"}), Type("FrontEnd.3DMenuOffset"));
    // A looping location stands at its offset.
    EXPECT_FLOAT_EQ(0.2f, CameraShiftOfOneUpdate());

    // The transition starts from the location it leaves and is halfway at half its time.
    ASSERT_TRUE(Activate("mainmenu-multiplayer"));
    EXPECT_EQ((Lines{"> FrontEnd.3DMenuOffset", "FrontEnd.3DMenuOffset: 0.600000"}), Type("FrontEnd.3DMenuOffset"));
    pxTransition->Playing = true;
    pxTransition->Timer = 0.0f;
    EXPECT_FLOAT_EQ(0.2f, CameraShiftOfOneUpdate());
    pxTransition->Timer = 1.0f;
    EXPECT_FLOAT_EQ(0.4f, CameraShiftOfOneUpdate());
    pxTransition->Timer = 2.0f;
    EXPECT_FLOAT_EQ(0.6f, CameraShiftOfOneUpdate());

    // A screen wider than 4:3 has room beside the menu: the offset is kept but never applied.
    Kelto_Camera::SetAspectRatio(16.0f / 9.0f);
    EXPECT_FLOAT_EQ(0.0f, Handler::GetMenuOffset());
    EXPECT_FLOAT_EQ(0.0f, CameraShiftOfOneUpdate());
    EXPECT_EQ((Lines{"> FrontEnd.3DMenuOffset", "FrontEnd.3DMenuOffset: 0.600000"}), Type("FrontEnd.3DMenuOffset"));

    // A location without a cutscene moves nothing; without the blueprint every offset is 0.
    Kelto_Camera::SetAspectRatio(4.0f / 3.0f);
    Handler::Reset();
    ASSERT_TRUE(Activate("options"));
    EXPECT_FLOAT_EQ(0.0f, CameraShiftOfOneUpdate());
    Kelto_Blueprint_System::Reset();
    EXPECT_FLOAT_EQ(0.0f, Handler::GetLocationOffset(Kelto_String("multiplayer")));
}

// The net link acts on an invitation only from the frontend's pre-game menus.
TEST_F(FrontEndMenusTest, InvitationsAreProcessedInThePregameMenusOnly)
{
    EXPECT_FALSE(Kelto_NetLinkManager::Project_IsProcessingInvitation());
    EnterFrontEnd();
    EXPECT_FALSE(Kelto_NetLinkManager::Project_IsProcessingInvitation());
    Talmor_FrontEnd::SetState(TALMOR_FRONTENDSTATE_PREGAME);
    Talmor_FrontEnd::Update();
    ASSERT_EQ(TALMOR_FRONTENDSTATE_PREGAME, Talmor_FrontEnd::GetState());
    EXPECT_TRUE(Kelto_NetLinkManager::Project_IsProcessingInvitation());
}

} // namespace
