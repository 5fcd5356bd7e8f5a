// The network status boxes: the lobby-state box's linger after the lobby settles (longer after a
// client quit), its error with Confirm and the debug code, Confirm sending the pre-game page back, its
// silence while the net link has an error or an invitation waits; the net-link box's texts by status and
// error, its close after a connection came up, and the error for which it never shows; the prompt box's
// answers to the platform's sign-in question.

#include <gtest/gtest.h>

#include "kelto/independent/guimenu/kelto_guimenu_system.h"
#include "kelto/independent/network/online/api/kelto_netapimanager.h"
#include "kelto/independent/network/online/api/kelto_onlineapi.h"
#include "kelto/independent/network/online/kelto_lan_netlinkmanager.h"
#include "kelto/independent/network/online/kelto_netlinkmanager.h"
#include "project/talmor/game/independent/frontend/talmor_frontend.h"
#include "project/talmor/game/independent/guimenu/talmor_guimenu_messagebox_network.h"
#include "support/kelto_test_asserts.h"
#include "tests/project/talmor/game/independent/frontend/talmor_frontend_menupage_testsupport.h"
#include "tests/project/talmor/game/independent/guimenu/talmor_guimenu_messagebox_test_support.h"

namespace
{
typedef Kelto_GUIMenu_MessageBox Box;
typedef Talmor_GUIMenu_MessageBox_Lobby_State LobbyBox;
typedef Talmor_GUIMenu_MessageBox_Netlink_State LinkBox;

// A local-network link whose connection waits on the platform's sign-in question while asked to.
constexpr u32 PROMPTING_LINK_HASH = 0x7E570021u;
bool g_bNetworkBoxLinkPrompts = false;

class NetworkBoxPromptingLink : public Kelto_LAN_NetLinkManager
{
public:
    u32 GetClassHash() const override { return PROMPTING_LINK_HASH; }
    void UpdateConnecting() override
    {
        if (!g_bNetworkBoxLinkPrompts)
            Kelto_LAN_NetLinkManager::UpdateConnecting();
    }
    bool IsExpectingReplyImpl() override { return g_bNetworkBoxLinkPrompts; }
};
const Kelto_OnlineAPI_Registrar<Kelto_NetLinkManager, NetworkBoxPromptingLink> s_xNetworkBoxPromptingLink(
    PROMPTING_LINK_HASH);

class TalmorNetworkMessageBoxTest : public TalmorMessageBoxTest
{
protected:
    void SetUp() override
    {
        TalmorMessageBoxTest::SetUp();
        // The boxes show over a page that has the focus.
        m_pxMenus = LoadPage("Menus");
        ASSERT_TRUE(Kelto_GUIMenu_System::OpenMenuPage(m_pxMenus->GetID(), true, false));
        Step(0.1f);
        Step(0.1f);
        Kelto_NetLinkManager::Initialise();
    }
    void TearDown() override
    {
        Kelto_GUIMenu_MsgBoxes::CloseAllMessageBoxes();
        Kelto_NetLinkManager::Shutdown();
        TalmorMessageBoxTest::TearDown();
    }
    // Steps of 100 ms until the box closes; the number of steps taken (limit + 1 when it stays).
    u32 StepsUntilClosed(Box& rxBox, u32 uLimit)
    {
        u32 u = 0;
        for (; u < uLimit && rxBox.IsOpen(); ++u)
            Step(0.1f);
        return rxBox.IsOpen() ? uLimit + 1 : u;
    }
    // The page under a box that closed takes the focus back (the menus' own page flow does that).
    void FocusMenus() { Kelto_GUIMenu_System::SetFocusedMenuPage(m_pxMenus->GetID()); }

    Kelto_GUIMenu_Menu_Page* m_pxMenus = nullptr;
};
} // namespace

TEST_F(TalmorNetworkMessageBoxTest, TheLobbyBoxStaysHalfASecondAfterTheLobbySettlesAndThreeSecondsAfterAClientQuit)
{
    LobbyBox& rxBox = LobbyBox::Get();
    Kelto_Lobby_System::SetLobbyState(KELTO_LOBBY_STATE_CREATING);
    Step(0.1f);
    ASSERT_TRUE(rxBox.IsOpen());
    EXPECT_EQ(Box::FLAG_ACTIVITY, rxBox.GetFlags());
    Kelto_Lobby_System::SetLobbyState(KELTO_LOBBY_STATE_PRE_GAME);
    // Captured when it opened: more than 500 ms from then.
    EXPECT_EQ(6u, StepsUntilClosed(rxBox, 40));

    // A client quit: the lobby ends with reason 27, and the box follows it to the invalid state.
    FocusMenus();
    Kelto_TestAssertCapture xAsserts;
    Kelto_Lobby_System::Terminate(KELTO_NDR_CLIENTQUIT);
    Kelto_Lobby_System::SetLobbyState(KELTO_LOBBY_STATE_TERMINATING);
    ASSERT_EQ(KELTO_NDR_CLIENTQUIT, Kelto_Lobby_System::GetErrorCode());
    Step(0.1f);
    ASSERT_TRUE(rxBox.IsOpen());
    EXPECT_TRUE(rxBox.IsClientQuitPending());
    Kelto_Lobby_System::SetLobbyState(KELTO_LOBBY_STATE_INVALID);
    Step(0.1f);
    EXPECT_EQ(static_cast<u32>(KELTO_LOBBY_STATE_INVALID), rxBox.GetCapturedState());
    EXPECT_EQ(static_cast<u32>(KELTO_NDR_CLIENTQUIT), rxBox.GetCapturedReason());
    // Once the reason is cleared it lingers three seconds from the last capture.
    Kelto_Lobby_System::ClearError();
    EXPECT_EQ(31u, StepsUntilClosed(rxBox, 80));
    EXPECT_FALSE(xAsserts.Has("ShouldOpen returning true while OnUpdate returns CLOSE"));
}

// The operator's page on a machine without a player (the dedicated server) holds the focus while the
// lobby and the link change: neither box opens there.
TEST_F(TalmorNetworkMessageBoxTest, NeitherBoxOpensOverAPageOnAMachineWithoutALocalPlayer)
{
    Talmor_Core::SetNumLocalPlayers(0);
    Kelto_TestAssertCapture xAsserts;
    Kelto_Lobby_System::SetLobbyState(KELTO_LOBBY_STATE_CREATING);
    ASSERT_TRUE(Kelto_NetLinkManager::Connect(KELTO_NETLINK_DIRECT));
    Step(0.1f);
    Kelto_Lobby_System::Terminate(KELTO_NDR_CLIENTQUIT);
    Kelto_Lobby_System::SetLobbyState(KELTO_LOBBY_STATE_TERMINATING);
    Step(0.1f);
    EXPECT_FALSE(LobbyBox::Get().IsOpen());
    EXPECT_FALSE(LinkBox::Get().IsOpen());
    EXPECT_FALSE(Kelto_GUIMenu_MsgBoxes::IsAnyMessageBoxActive());
    EXPECT_EQ(0u, xAsserts.Count()) << xAsserts.Text();
}

TEST_F(TalmorNetworkMessageBoxTest, TheLobbyBoxKeepsShutForAClientQuitWithAnInvitationAndWhileTheNetLinkHasAnError)
{
    LobbyBox& rxBox = LobbyBox::Get();
    Kelto_TestAssertCapture xAsserts;
    Kelto_Lobby_System::Terminate(KELTO_NDR_CLIENTQUIT);
    Kelto_Lobby_System::SetInvitationPending(true);
    Step(0.1f);
    EXPECT_FALSE(rxBox.IsOpen());
    EXPECT_FALSE(rxBox.IsClientQuitPending());
    Kelto_Lobby_System::SetInvitationPending(false);
    EXPECT_TRUE(rxBox.IsClientQuitPending());
    // A failed link speaks through its own box.
    ASSERT_TRUE(Kelto_NetLinkManager::Connect(KELTO_NETLINK_DIRECT));
    Kelto_NetLinkManager::ConnectionFinished(false, KELTO_NETLINK_ERROR_FAILED_GENERIC);
    ASSERT_NE(0u, Kelto_NetLinkManager::GetError());
    Step(0.1f);
    EXPECT_FALSE(rxBox.IsOpen());
}

TEST_F(TalmorNetworkMessageBoxTest, ALobbyErrorInAStableStateShowsItsTextWithConfirmAndTheDebugCodeAndConfirmClearsIt)
{
    LobbyBox& rxBox = LobbyBox::Get();
    AddMenuTexts({{Kelto_GetHashID("Lobby_NDR_12"), u"The host left (%s)"},
                  {LobbyBox::GetStateTextID(KELTO_LOBBY_STATE_CREATING), u"Creating"}});
    Kelto_TestAssertCapture xAsserts;
    Kelto_Lobby_System::Terminate(12);
    Step(0.1f);
    ASSERT_TRUE(rxBox.IsOpen());
    EXPECT_EQ(Box::FLAG_CONFIRM_ALTERNATE, rxBox.GetFlags());
    // The data's text is shown as it is, never used as a format.
    EXPECT_EQ("The host left (%s)\n Debug Code 0x00c", Populated(rxBox));
    Talmor_Game::Terminate(5);
    EXPECT_TRUE(Yes());
    EXPECT_FALSE(rxBox.IsOpen());
    EXPECT_EQ(0, Kelto_Lobby_System::GetErrorCode());
    EXPECT_EQ(0u, Talmor_Game::GetTerminationReason());
    // A state of its own shows its text alone with the activity style.
    FocusMenus();
    Kelto_Lobby_System::SetLobbyState(KELTO_LOBBY_STATE_CREATING);
    Step(0.1f);
    ASSERT_TRUE(rxBox.IsOpen());
    EXPECT_EQ("Creating", Populated(rxBox));
}

// Confirm on a lobby error sends an open pre-game lobby page back, to the multiplayer menu whatever its
// own back link was; with the page closed Confirm opens nothing.
TEST_F(TalmorNetworkMessageBoxTest, ConfirmOnALobbyErrorSendsTheOpenPregamePageBackToTheMultiplayerMenu)
{
    LobbyBox& rxBox = LobbyBox::Get();
    Talmor_TestLoadMenuPageWithID("Pregame", Talmor_FrontEnd::PAGE_PREGAME);
    Talmor_TestLoadMenuPageWithID("Multiplayer", Talmor_FrontEnd::PAGE_MULTIPLAYER);
    Kelto_GUIMenu_Menu_Page* pxPregame = Kelto_GUIMenu_System::GetMenuPageByID(Talmor_FrontEnd::PAGE_PREGAME);
    ASSERT_TRUE(pxPregame);
    Kelto_TestAssertCapture xAsserts;
    const auto ConfirmALobbyError = [&] {
        Kelto_Lobby_System::Terminate(12);
        Step(0.1f);
        ASSERT_TRUE(rxBox.IsOpen());
        EXPECT_TRUE(Yes());
        EXPECT_FALSE(rxBox.IsOpen());
        EXPECT_EQ(0, Kelto_Lobby_System::GetErrorCode());
    };
    // Under the menus' page the closed pre-game page stays shut.
    ConfirmALobbyError();
    EXPECT_FALSE(Kelto_GUIMenu_System::IsMenuPageOpen(Talmor_FrontEnd::PAGE_MULTIPLAYER));
    EXPECT_FALSE(Kelto_GUIMenu_System::IsMenuPageOpen(Talmor_FrontEnd::PAGE_PREGAME));

    ASSERT_TRUE(Kelto_GUIMenu_System::OpenMenuPage(Talmor_FrontEnd::PAGE_PREGAME, true, false));
    pxPregame->SetBackLink(m_pxMenus->GetID(), 0);
    Step(0.1f);
    Step(0.1f);
    ASSERT_EQ(Kelto_GUIMenu_Menu_Page::STATE_OPEN, pxPregame->GetPageState());
    ConfirmALobbyError();
    EXPECT_TRUE(Kelto_GUIMenu_System::IsMenuPageOpen(Talmor_FrontEnd::PAGE_MULTIPLAYER));
    EXPECT_TRUE(Kelto_GUIMenu_System::IsMenuPageClosing(Talmor_FrontEnd::PAGE_PREGAME) ||
                !Kelto_GUIMenu_System::IsMenuPageOpen(Talmor_FrontEnd::PAGE_PREGAME));
}

TEST_F(TalmorNetworkMessageBoxTest, LobbyStatesWithoutTextOfTheirOwnAreReportedAndShowTheClassName)
{
    const struct
    {
        u32 uState;
        const char* szReport;
    } axCases[] = {
        {KELTO_LOBBY_STATE_WAIT_FOR_CONNECTION, "Couldn't get text for lobby state 5"},
        {KELTO_LOBBY_STATE_PLAYING_GAME, "Invalid lobby state 15"},
        {20, "Unhandled lobby state 20"},
    };
    LobbyBox& rxBox = LobbyBox::Get();
    for (const auto& c : axCases)
    {
        Kelto_Lobby_System::SetLobbyState(c.uState);
        rxBox.OnOpen();
        Kelto_TestAssertCapture xAsserts;
        EXPECT_EQ("Talmor_GUIMenu_MessageBox_Lobby_State", Populated(rxBox)) << c.uState;
        EXPECT_TRUE(xAsserts.Has(c.szReport)) << c.uState;
    }
}

// In the frontend, the platform's sign-in question shows the prompt box; Yes answers 1 and No 2, and the
// box stays until the link no longer asks.
TEST_F(TalmorNetworkMessageBoxTest, ThePromptBoxAnswersTheSignInQuestionAndStaysUntilTheLinkStopsAsking)
{
    Talmor_GUIMenu_MessageBox_Netlink_Prompt& rxBox = Talmor_GUIMenu_MessageBox_Netlink_Prompt::Get();
    Kelto_NetLinkManager::GetClassFactory().RegisterRedirect(KELTO_NETAPI_HASH_LAN, PROMPTING_LINK_HASH);
    g_bNetworkBoxLinkPrompts = true;
    ASSERT_TRUE(Kelto_NetLinkManager::Connect(KELTO_NETLINK_DIRECT));
    Kelto_NetLinkManager::Update();
    ASSERT_TRUE(Kelto_NetLinkManager::IsExpectingReply());
    Step(0.1f);
    // Outside the frontend nothing asks.
    Step(0.1f);
    EXPECT_FALSE(rxBox.IsOpen());
    Talmor_Core::SetPendingState(TALMOR_CORESTATE_FRONTEND);
    Talmor_Core::Update();
    ASSERT_EQ(TALMOR_CORESTATE_FRONTEND, Talmor_Core::GetState());
    ASSERT_FALSE(Talmor_FrontEnd::IsLoading());
    // The link's own box, with a page under it, stays shut while the link asks: in front of the
    // prompt it would take the answers.
    for (u32 u = 0; u < 3; ++u)
        Step(0.1f);
    EXPECT_FALSE(LinkBox::Get().IsOpen());
    ASSERT_TRUE(rxBox.IsOpen());
    ASSERT_NE(0u, Kelto_GUIMenu_System::GetFocusedMenuPageID());
    EXPECT_EQ(Box::FLAG_YES_NO, rxBox.GetFlags());
    {
        Kelto_TestAssertCapture xAsserts;
        EXPECT_EQ("Some features of this game are only available if you are signed into PLAYSTATION(R)Network. "
                  "Do you want to sign-in now?",
                  Populated(rxBox));
        EXPECT_TRUE(xAsserts.Has("Couldn't find net link prompt text"));
    }
    // Both answers are taken in the frame they come; the box stays while the link asks.
    EXPECT_TRUE(Yes());
    EXPECT_EQ(1u, Kelto_NetLinkManager::GetReply());
    EXPECT_TRUE(rxBox.IsOpen());
    EXPECT_TRUE(No());
    EXPECT_EQ(2u, Kelto_NetLinkManager::GetReply());
    Step(0.1f);
    EXPECT_TRUE(rxBox.IsOpen());
    g_bNetworkBoxLinkPrompts = false;
    Step(0.1f);
    EXPECT_FALSE(rxBox.IsOpen());
    Kelto_NetLinkManager::GetClassFactory().RemoveRedirect(KELTO_NETAPI_HASH_LAN);
    Talmor_FrontEnd::Exit();
    Talmor_FrontEnd::ResetState();
}

TEST_F(TalmorNetworkMessageBoxTest, NetLinkTextKeysHoldEveryDigitAndFetchingReadsAsConnecting)
{
    const struct
    {
        u32 uWord;
        const char* szKey;
    } axCases[] = {
        {KELTO_NETLINK_DISCONNECTED, "Netlink_0x000"},
        {KELTO_NETLINK_CONNECTING, "Netlink_0x001"},
        {KELTO_NETLINK_FETCHING_ONLINE_DATA, "Netlink_0x001"},
        {KELTO_NETLINK_CONNECTED, "Netlink_0x002"},
        {KELTO_NETLINK_DISCONNECTING, "Netlink_0x004"},
        {KELTO_NETLINK_ERROR_DROPPED_GENERIC, "Netlink_0x200"},
        {KELTO_NETLINK_ERROR_DROPPED_SIGNED_OUT, "Netlink_0x202"},
        {KELTO_NETLINK_ERROR_FAILED_GENERIC, "Netlink_0x400"},
        {KELTO_NETLINK_ERROR_FAILED_NOT_SIGNED_IN, "Netlink_0x402"},
    };
    for (const auto& c : axCases)
        EXPECT_EQ(Kelto_GetHashID(c.szKey), LinkBox::GetTextID(c.uWord)) << c.szKey;
}

TEST_F(TalmorNetworkMessageBoxTest, TheNetLinkBoxClosesMoreThanASecondAfterTheLinkCameUpAndNeverShowsError1028)
{
    LinkBox& rxBox = LinkBox::Get();
    static const Kelto_UnicodeChar s_wszConnecting[] = u"Connecting";
    AddMenuTexts({{LinkBox::GetTextID(KELTO_NETLINK_CONNECTING), s_wszConnecting}}, Kelto_GetHashID("Network"));
    ASSERT_TRUE(Kelto_NetLinkManager::Connect(KELTO_NETLINK_DIRECT));
    ASSERT_TRUE(Kelto_NetLinkManager::IsConnecting());
    Step(0.1f);
    ASSERT_TRUE(rxBox.IsOpen());
    EXPECT_EQ("Connecting", Populated(rxBox));
    for (u32 u = 0; u < 10 && !Kelto_NetLinkManager::IsConnected(KELTO_NETLINK_FULL); ++u)
        Kelto_NetLinkManager::Update();
    ASSERT_TRUE(Kelto_NetLinkManager::IsConnected(KELTO_NETLINK_FULL));
    // Opened 100 ms ago: 1000 ms are not enough, the step after is.
    const u32 uSteps = StepsUntilClosed(rxBox, 40);
    EXPECT_GE(uSteps, 10u);
    EXPECT_LE(uSteps, 11u);

    Kelto_NetLinkManager::Disconnect();
    for (u32 u = 0; u < 10 && !Kelto_NetLinkManager::IsDisconnected(); ++u)
        Kelto_NetLinkManager::Update();
    Kelto_TestAssertCapture xAsserts;
    ASSERT_TRUE(Kelto_NetLinkManager::Connect(KELTO_NETLINK_DIRECT));
    Kelto_NetLinkManager::ConnectionFinished(false, LinkBox::ERROR_NO_BOX);
    ASSERT_EQ(LinkBox::ERROR_NO_BOX, Kelto_NetLinkManager::GetError());
    for (u32 u = 0; u < 3; ++u)
        Step(0.1f);
    EXPECT_FALSE(rxBox.IsOpen());
}

TEST_F(TalmorNetworkMessageBoxTest, AFailedLinkShowsItsErrorWithConfirmUntilConfirmClearsIt)
{
    LinkBox& rxBox = LinkBox::Get();
    Kelto_TestAssertCapture xAsserts;
    ASSERT_TRUE(Kelto_NetLinkManager::Connect(KELTO_NETLINK_DIRECT));
    Kelto_NetLinkManager::ConnectionFinished(false, KELTO_NETLINK_ERROR_FAILED_PARENTAL_CONTROL);
    Step(0.1f);
    ASSERT_TRUE(rxBox.IsOpen());
    Step(0.1f);
    EXPECT_EQ(Box::FLAG_CONFIRM_ALTERNATE, rxBox.GetFlags());
    EXPECT_EQ(static_cast<u32>(KELTO_NETLINK_ERROR_FAILED_PARENTAL_CONTROL), rxBox.GetCapturedWord());
    // No text for it: reported, nothing written.
    EXPECT_EQ("", Populated(rxBox));
    EXPECT_TRUE(xAsserts.Has("Couldn't find netlink text for status 1025"));
    for (u32 u = 0; u < 15; ++u)
        Step(0.1f);
    EXPECT_TRUE(rxBox.IsOpen());
    EXPECT_TRUE(Yes());
    EXPECT_EQ(0u, Kelto_NetLinkManager::GetError());
    EXPECT_FALSE(rxBox.IsOpen());
}
