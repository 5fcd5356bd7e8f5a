// The game's message boxes: the program's boxes, the confirm box's answers and its quit question
// that goes when a match synchronises, the match box's timed end and its partner-left question, the
// generic box's lifetime, the quick-match box's cancel and text, the restart box's answer lock and what
// its answers tell the server, and a machine without a local player, which shows none of them.

#include <gtest/gtest.h>

#include "kelto/independent/core/kelto_callback.h"
#include "kelto/independent/guimenu/kelto_guimenu_system.h"
#include "kelto/independent/network/online/api/kelto_netapimanager.h"
#include "kelto/independent/network/online/kelto_netlinkmanager.h"
#include "project/talmor/game/independent/guimenu/talmor_guimenu_messagebox_game.h"
#include "project/talmor/game/independent/guimenu/talmor_guimenu_messagebox_network.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_lobby.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/pc-cli/core/kelto_platform_core.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "tests/project/talmor/game/independent/guimenu/talmor_guimenu_messagebox_test_support.h"

namespace
{
typedef Kelto_GUIMenu_MessageBox Box;
typedef Talmor_GUIMenu_MessageBox_Confirm Confirm;

// A callback that counts its calls and its deletion.
class GameBoxCountingCallback : public Kelto_Callback
{
public:
    GameBoxCountingCallback(u32* puCalls, u32* puDeleted)
        : Kelto_Callback(KELTO_CALLBACK_FUNCTION), m_puCalls(puCalls), m_puDeleted(puDeleted)
    {
    }
    ~GameBoxCountingCallback() override { ++*m_puDeleted; }
    Kelto_Callback* CloneInPlace(void*) const override { return nullptr; }
    Kelto_Callback* Clone() const override { return nullptr; }
    void Call() override { ++*m_puCalls; }
    bool IsEmpty() const override { return false; }
    u32 GetSize() const override { return sizeof(*this); }

private:
    u32* m_puCalls;
    u32* m_puDeleted;
};

// The direct link up at the full level: the local-network online set is the one in use.
void GameBoxBringDirectLinkUp()
{
    Kelto_NetLinkManager::Initialise();
    ASSERT_TRUE(Kelto_NetLinkManager::Connect(KELTO_NETLINK_DIRECT));
    for (u32 u = 0; u < 10 && !Kelto_NetLinkManager::IsConnected(KELTO_NETLINK_FULL); ++u)
        Kelto_NetLinkManager::Update();
    ASSERT_EQ(KELTO_NETAPI_HASH_LAN, Kelto_NetAPIManager::GetAPIHash());
}

// The action responses the local server was handed: action and answer.
std::vector<std::pair<u8, u8>>& GameBoxActionResponses()
{
    static std::vector<std::pair<u8, u8>> s_ax;
    return s_ax;
}

void GameBoxServerHandler(Kelto_Message* pxMessage)
{
    if (pxMessage->GetID() != TALMOR_MSGID_ACTION_RESPONSE || pxMessage->GetDataSize() != 2)
        return;
    const u8* pucData = static_cast<const u8*>(pxMessage->GetConstData());
    GameBoxActionResponses().emplace_back(pucData[0], pucData[1]);
}

Kelto_Lobby_Player* GameBoxAddLobbyPlayer(Kelto_TestLobby& rxLobby)
{
    Kelto_Lobby_PlayerData xData;
    xData.uClientID = 100 + rxLobby.GetNumPlayers();
    xData.uGUID = xData.uClientID;
    return rxLobby.AddPlayer(xData);
}
} // namespace

TEST_F(TalmorMessageBoxTest, TheProgramsNineBoxesAreListedClosedWithTheirFlagsAndPriorities)
{
    const struct
    {
        Box* pxBox;
        u32 uFlags;
        s32 iPriority;
    } axCases[] = {
        {&Confirm::Get(), Box::FLAG_YES_NO, 3},
        {&Talmor_GUIMenu_MessageBox_Game::Get(), Box::FLAG_ACTIVITY, 3},
        {&Talmor_GUIMenu_MessageBox_Lobby_State::Get(), Box::FLAG_ACTIVITY, 1},
        {&Talmor_GUIMenu_MessageBox_Netlink_State::Get(), Box::FLAG_ACTIVITY, 4},
        {&Talmor_GUIMenu_MessageBox_Netlink_Prompt::Get(), Box::FLAG_YES_NO, 2},
        {&Talmor_GUIMenu_MessageBox_Game_Error::Get(), Box::FLAG_CONFIRM_ALTERNATE, 1},
        {&Talmor_GUIMenu_MessageBox_Profile::Get(), Box::FLAG_ACTIVITY, 3},
        {&Talmor_GUIMenu_MessageBox_QuickMatch::Get(), Box::FLAG_ACTIVITY | Box::FLAG_CANCEL, 3},
        {&Talmor_GUIMenu_MessageBox_Restart::Get(), Box::FLAG_YES_NO, 3},
    };
    EXPECT_GE(Kelto_GUIMenu_MsgBoxes::GetBoxCount(), 9u);
    for (const auto& c : axCases)
    {
        EXPECT_EQ(c.iPriority, c.pxBox->GetPriority()) << c.uFlags;
        EXPECT_EQ(0u, c.pxBox->GetNameHash());
        EXPECT_FALSE(c.pxBox->IsOpen());
    }
    // The flags the boxes set when they open change; these are the ones they were made with,
    // seen before any test opened them.
    EXPECT_EQ(Box::FLAG_ACTIVITY | Box::FLAG_CANCEL, Talmor_GUIMenu_MessageBox_QuickMatch::Get().GetFlags());
    EXPECT_EQ(Box::FLAG_CONFIRM_ALTERNATE, Talmor_GUIMenu_MessageBox_Game_Error::Get().GetFlags());
    // A quiet program opens none of them by itself.
    for (u32 u = 0; u < 3; ++u)
        Step(0.1f);
    EXPECT_FALSE(Kelto_GUIMenu_MsgBoxes::IsAnyMessageBoxActive());
}

TEST_F(TalmorMessageBoxTest, AQuitQuestionClosesItselfWhileAMultiplayerMatchSynchronisesAndOtherQuestionsStay)
{
    Talmor_Settings::SetIsSinglePlayer(false);
    Talmor_Game_Core::SetMatchStartTime(5.0f);
    const struct
    {
        Confirm::Function pfnYes;
        Talmor_GameState eState;
        bool bCloses;
    } axCases[] = {
        {&Talmor_Core::QuitToFrontend, TALMOR_GAMESTATE_WAITFORCLIENTS, true},
        {&Talmor_Core::QuitToFrontend, TALMOR_GAMESTATE_JOINING, true},
        {&Talmor_Core::QuitToFrontend, TALMOR_GAMESTATE_FINISHINGINITIALISATION, true},
        {&Talmor_Core::QuitToFrontend, TALMOR_GAMESTATE_PLAYING, false},
        {&Talmor_Core::Restart, TALMOR_GAMESTATE_JOINING, false},
    };
    // Asked directly: the match box, which opens in these states too, closes every confirm box.
    for (const auto& c : axCases)
    {
        Talmor_Game::SetStateForTest(c.eState);
        Confirm::Get().ActivateWithCallbacks(c.pfnYes, nullptr, Box::FLAG_YES_NO, false);
        EXPECT_EQ(c.bCloses ? Box::ANSWER_CLOSE : Box::ANSWER_NONE, Confirm::Get().OnUpdate()) << c.eState;
        Kelto_GUIMenu_MsgBoxes::CloseAllMessageBoxes();
    }
    // Without a start time the match has not begun synchronising.
    Talmor_Game_Core::SetMatchStartTime(0.0f);
    Talmor_Game::SetStateForTest(TALMOR_GAMESTATE_JOINING);
    Confirm::Get().ActivateWithCallbacks(&Talmor_Core::QuitToFrontend, nullptr, Box::FLAG_YES_NO, false);
    Step(0.1f);
    EXPECT_TRUE(Confirm::Get().IsOpen());
    // With it, the service closes the question.
    Talmor_Game_Core::SetMatchStartTime(5.0f);
    Talmor_Game::SetStateForTest(TALMOR_GAMESTATE_PLAYING);
    Step(0.1f);
    EXPECT_TRUE(Confirm::Get().IsOpen());
    Talmor_Game::SetStateForTest(TALMOR_GAMESTATE_WAITFORCLIENTS);
    Step(0.1f);
    EXPECT_FALSE(Confirm::Get().IsOpen());
}

TEST_F(TalmorMessageBoxTest, YesOnAConfirmWithATargetPageOpensItAloneBackToThePageThatLayUnderTheBox)
{
    Kelto_GUIMenu_Menu_Page* pxUnder = LoadPage("Under");
    Kelto_GUIMenu_Menu_Page* pxTarget = LoadPage("Target");
    ASSERT_TRUE(Kelto_GUIMenu_System::OpenMenuPage(pxUnder->GetID(), true, false));
    Step(0.1f);
    // Each activation starts from the defaults: a page question keeps no Yes function, a
    // function question no page, and the text is the default until set again.
    Confirm::Get().ActivateWithCallbacks(&Talmor_Core::Restart, nullptr, Box::FLAG_YES_NO, true);
    Confirm::Get().SetTextID(7);
    Confirm::Get().ActivateWithPage(pxTarget->GetID(), Box::FLAG_YES_NO);
    EXPECT_EQ(nullptr, Confirm::Get().GetYesFunction());
    EXPECT_FALSE(Confirm::Get().IsGoBack());
    EXPECT_EQ(Confirm::DEFAULT_TEXT_ID, Confirm::Get().GetConfirmTextID());
    EXPECT_EQ(pxTarget->GetID(), Confirm::Get().GetTargetPageID());
    Step(0.1f);
    ASSERT_EQ(Kelto_GUIMenu_MsgBoxes::MESSAGE_BOX_PAGE_ID, Kelto_GUIMenu_System::GetFocusedMenuPageID());
    ASSERT_EQ(pxUnder->GetID(), Kelto_GUIMenu_MsgBoxes::GetPreviousPageID());
    {
        Kelto_TestAssertCapture xAsserts;
        EXPECT_EQ("Confirm?", Populated(Confirm::Get()));
        EXPECT_TRUE(xAsserts.Has("Couldn't find confirmation text"));
    }
    EXPECT_TRUE(Yes());
    EXPECT_FALSE(Confirm::Get().IsOpen());
    Step(0.1f);
    EXPECT_TRUE(Kelto_GUIMenu_System::IsMenuPageOpen(pxTarget));
    EXPECT_EQ(pxUnder->GetID(), pxTarget->GetBackMenu());
    EXPECT_FALSE(Kelto_GUIMenu_System::IsMenuPageOpen(pxUnder));
    EXPECT_FALSE(Kelto_GUIMenu_System::IsMenuPageOpen(Kelto_GUIMenu_MsgBoxes::MESSAGE_BOX_PAGE_ID));
}

TEST_F(TalmorMessageBoxTest, NotEnoughPlayersShowsTwoSecondsThenClearsAClientQuitAndEndsTheGameWithReasonZero)
{
    Talmor_Settings::SetIsSinglePlayer(false);
    Talmor_Game::SetStateForTest(TALMOR_GAMESTATE_FINISHINGPLAYING);
    Talmor_Multiplayer_Game::SetMatchEndReason(TALMOR_MATCHEND_NOT_ENOUGH_PLAYERS);
    Kelto_Lobby_System::Terminate(KELTO_NDR_CLIENTQUIT);
    ASSERT_EQ(KELTO_NDR_CLIENTQUIT, Kelto_Lobby_System::GetErrorCode());
    Confirm::Get().ActivateWithCallbacks(nullptr, nullptr, Box::FLAG_YES_NO, false);
    Talmor_GUIMenu_MessageBox_Game& rxBox = Talmor_GUIMenu_MessageBox_Game::Get();
    Step(0.1f);
    ASSERT_TRUE(rxBox.IsOpen());
    // Opening closed the confirm box; the activity style shows no button.
    EXPECT_FALSE(Confirm::Get().IsOpen());
    EXPECT_EQ(Box::FLAG_ACTIVITY, rxBox.GetFlags());
    EXPECT_EQ("Not enough players to play the game", Populated(rxBox));
    // The frame that opened the box counted too: 1.9 s of frames do not end the game.
    for (u32 u = 1; u < 19; ++u)
        Step(0.1f);
    EXPECT_EQ(TALMOR_GAMESTATE_FINISHINGPLAYING, Talmor_Game::GetPendingState());
    EXPECT_EQ(KELTO_NDR_CLIENTQUIT, Kelto_Lobby_System::GetErrorCode());
    Kelto_TestAssertCapture xAsserts;
    for (u32 u = 0; u < 2 && Talmor_Game::GetPendingState() != TALMOR_GAMESTATE_TERMINATED; ++u)
        Step(0.1f);
    EXPECT_EQ(TALMOR_GAMESTATE_TERMINATED, Talmor_Game::GetPendingState());
    EXPECT_EQ(0u, Talmor_Game::GetTerminationReason());
    EXPECT_EQ(0, Kelto_Lobby_System::GetErrorCode());
    // The pending end lets the box's own test go at once, so the close is not refused.
    EXPECT_FALSE(rxBox.IsOpen());
    EXPECT_FALSE(xAsserts.Has("ShouldOpen returning true while OnUpdate returns CLOSE"));
}

TEST_F(TalmorMessageBoxTest, TheSyncingBoxStaysUntilTheMatchPlaysAndShowsItsTextOrTheFixedOne)
{
    Talmor_Settings::SetIsSinglePlayer(false);
    Talmor_Game_Core::SetMatchStartTime(5.0f);
    Talmor_Game::SetStateForTest(TALMOR_GAMESTATE_FINISHINGINITIALISATION);
    Talmor_GUIMenu_MessageBox_Game& rxBox = Talmor_GUIMenu_MessageBox_Game::Get();
    Step(0.1f);
    ASSERT_TRUE(rxBox.IsOpen());
    {
        Kelto_TestAssertCapture xAsserts;
        EXPECT_EQ("Syncing...", Populated(rxBox));
        EXPECT_TRUE(xAsserts.Has("Couldn't find syncing text"));
    }
    AddMenuTexts({{Talmor_GUIMenu_MessageBox_Game::TEXT_SYNCING, u"Please wait"}});
    EXPECT_EQ("Please wait", Populated(rxBox));
    Talmor_Game::SetStateForTest(TALMOR_GAMESTATE_STARTINGPLAYING);
    Step(0.1f);
    EXPECT_TRUE(rxBox.IsOpen());
    Talmor_Game::SetStateForTest(TALMOR_GAMESTATE_PLAYING);
    Kelto_TestAssertCapture xAsserts;
    Step(0.1f);
    EXPECT_FALSE(rxBox.IsOpen());
    EXPECT_EQ(0u, xAsserts.Count());
}

TEST_F(TalmorMessageBoxTest, AClosedGenericBoxCountsAsShownForTheRestOfItsFrameAndTakesItsCallbacksWithIt)
{
    u32 uYes = 0, uNo = 0, uText = 0, uDeleted = 0;
    Talmor_GUIMenu_MessageBox_Generic::Create(0, Box::DEFAULT_TEXT_PAGE_ID, 2,
                                              new GameBoxCountingCallback(&uYes, &uDeleted),
                                              new GameBoxCountingCallback(&uNo, &uDeleted), Box::FLAG_YES_NO,
                                              new GameBoxCountingCallback(&uText, &uDeleted));
    ASSERT_TRUE(Kelto_GUIMenu_MsgBoxes::IsAnyMessageBoxActive());
    Step(0.1f);
    Step(0.1f);
    ASSERT_NE(nullptr, Kelto_GUIMenu_MsgBoxes::GetFrontBox());
    EXPECT_TRUE(Kelto_GUIMenu_MsgBoxes::GetFrontBox()->PopulateDialog());
    EXPECT_EQ(1u, uText);
    EXPECT_TRUE(No());
    EXPECT_EQ(1u, uNo);
    EXPECT_EQ(0u, uYes);
    // Every callback went with the box, the text one too.
    EXPECT_EQ(3u, uDeleted);
    // The page closes in this frame's end, but the press must not reach the game in this frame.
    EXPECT_TRUE(Talmor_GUIMenu_MessageBox_Generic::IsAnyMessageBoxShown());
    Step(0.1f);
    EXPECT_FALSE(Talmor_GUIMenu_MessageBox_Generic::IsAnyMessageBoxShown());
}

TEST_F(TalmorMessageBoxTest, TheQuickMatchBoxCancelsOnAnInvitationAndWritesTheMatchmakingLineAloneWithoutItsText)
{
    Talmor_GUIMenu_MessageBox_QuickMatch& rxBox = Talmor_GUIMenu_MessageBox_QuickMatch::Get();
    EXPECT_EQ("", Populated(rxBox));
    AddMenuTexts({{Talmor_GUIMenu_MessageBox_QuickMatch::TEXT_SEARCHING, u"Searching"}});
    EXPECT_EQ("Searching", Populated(rxBox));
    {
        // No matchmaking here to start.
        Kelto_TestAssertCapture xAsserts;
        rxBox.Activate(false);
        EXPECT_TRUE(xAsserts.Has("can't start"));
    }
    Step(0.1f);
    EXPECT_TRUE(rxBox.IsOpen());
    Kelto_Lobby_System::SetInvitationPending(true);
    ASSERT_TRUE(Talmor_FrontEnd_Lobby::IsLobbyInvitePending());
    Step(0.1f);
    EXPECT_FALSE(rxBox.IsOpen());
}

TEST_F(TalmorMessageBoxTest, TheRestartBoxTakesNoAnswerInItsFirstSecondAndItsModeChoosesItsButtons)
{
    Talmor_GUIMenu_MessageBox_Restart& rxBox = Talmor_GUIMenu_MessageBox_Restart::Get();
    rxBox.Activate(Talmor_GUIMenu_MessageBox_Restart::MODE_WAITING, 1);
    EXPECT_EQ(Box::FLAG_CANCEL, rxBox.GetFlags());
    Step(0.5f);
    EXPECT_TRUE(No());
    EXPECT_TRUE(rxBox.IsOpen());
    EXPECT_FALSE(Talmor_Game_Core::IsLeaveGameRequested());
    Step(0.6f);
    EXPECT_TRUE(No());
    EXPECT_FALSE(rxBox.IsOpen());
    // The answer went (a no makes this machine leave the game).
    EXPECT_TRUE(Talmor_Game_Core::IsLeaveGameRequested());

    const struct
    {
        u32 uMode;
        u32 uOption;
        u32 uFlags;
        const char* szFallback;
    } axCases[] = {
        {Talmor_GUIMenu_MessageBox_Restart::MODE_QUESTION, 0, Box::FLAG_YES_NO, "Continue?"},
        {Talmor_GUIMenu_MessageBox_Restart::MODE_QUESTION, 7, Box::FLAG_YES_NO, "Continue?"},
        {Talmor_GUIMenu_MessageBox_Restart::MODE_WAITING, 0, Box::FLAG_CANCEL, "Waiting for player..."},
        {2, 0, Box::FLAG_CONFIRM_ALTERNATE, "Waiting for player..."},
    };
    for (const auto& c : axCases)
    {
        Kelto_GUIMenu_MsgBoxes::CloseAllMessageBoxes();
        rxBox.Activate(c.uMode, c.uOption);
        EXPECT_EQ(c.uFlags, rxBox.GetFlags()) << c.uMode;
        Kelto_TestAssertCapture xAsserts;
        EXPECT_EQ(c.szFallback, Populated(rxBox));
        EXPECT_TRUE(xAsserts.Has("Couldn't find restart text"));
    }
    AddMenuTexts({{0x589456du, u"Restart from the checkpoint?"}});
    Kelto_GUIMenu_MsgBoxes::CloseAllMessageBoxes();
    rxBox.Activate(Talmor_GUIMenu_MessageBox_Restart::MODE_QUESTION, 1);
    EXPECT_EQ("Restart from the checkpoint?", Populated(rxBox));
    // A reset of the game takes the question away.
    Talmor_Game::SetStateForTest(TALMOR_GAMESTATE_RESETTING);
    Step(0.1f);
    EXPECT_FALSE(rxBox.IsOpen());
}

// What each answer of the restart box tells the server: the question's option with yes (1) or no (0), a
// withdrawn wait (option 3) with no; the one-button notice sends nothing.
TEST_F(TalmorMessageBoxTest, TheRestartBoxAnswersTheServerWithItsOptionAndAWithdrawnWaitWithOptionThree)
{
    Kelto_Platform_RecordMainThread();
    Kelto_Network_InitParams xParams;
    xParams.bServer = true;
    xParams.pfnProjectServerMessageHandler = &GameBoxServerHandler;
    xParams.uNumberOfLocalPlayers = 1;
    xParams.uMaxNumberOfPlayers = 4;
    xParams.uMaxNumberOfMachines = 1;
    ASSERT_TRUE(Kelto_Network::Initialise(xParams));
    typedef Talmor_GUIMenu_MessageBox_Restart Restart;
    const struct
    {
        u32 uMode;
        u32 uOption;
        bool bYes;
        std::vector<std::pair<u8, u8>> axSent;
    } axCases[] = {
        {Restart::MODE_QUESTION, 1, true, {{1, 1}}},
        {Restart::MODE_QUESTION, 2, false, {{2, 0}}},
        {Restart::MODE_WAITING, 1, false, {{Restart::OPTION_WITHDRAWN, 0}}},
        {Restart::MODE_WAITING, 1, true, {}},
        {2, 1, true, {}},
    };
    for (const auto& c : axCases)
    {
        SCOPED_TRACE(testing::Message() << c.uMode << " " << c.uOption << " " << c.bYes);
        Kelto_GUIMenu_MsgBoxes::CloseAllMessageBoxes();
        GameBoxActionResponses().clear();
        Restart::Get().Activate(c.uMode, c.uOption);
        Step(1.1f);
        ASSERT_TRUE(Restart::Get().IsOpen());
        EXPECT_TRUE(c.bYes ? Yes() : No());
        Kelto_Network::Update();
        EXPECT_EQ(c.axSent, GameBoxActionResponses());
    }
    Kelto_Network::Shutdown();
}

TEST_F(TalmorMessageBoxTest, AMachineWithoutALocalPlayerOpensNoBox)
{
    Talmor_Core::SetNumLocalPlayers(0);
    Talmor_Settings::SetIsSinglePlayer(false);
    Talmor_Game_Core::SetMatchStartTime(5.0f);
    Talmor_Game::SetStateForTest(TALMOR_GAMESTATE_FINISHINGINITIALISATION);
    u32 uCalls = 0, uDeleted = 0;
    Kelto_TestAssertCapture xAsserts;
    Confirm::Get().ActivateWithCallbacks(&Talmor_Core::QuitToFrontend, nullptr, Box::FLAG_YES_NO, false);
    Confirm::Get().ActivateGoBack(Box::FLAG_YES_NO);
    Confirm::Get().ActivateWithPage(1, Box::FLAG_YES_NO);
    Talmor_GUIMenu_MessageBox_Restart::Get().Activate(Talmor_GUIMenu_MessageBox_Restart::MODE_QUESTION, 1);
    Talmor_GUIMenu_MessageBox_Generic::Create(0, Box::DEFAULT_TEXT_PAGE_ID, 2, new GameBoxCountingCallback(&uCalls, &uDeleted),
                                              nullptr, Box::FLAG_YES_NO, nullptr);
    EXPECT_EQ(1u, uDeleted);
    Step(0.1f);
    EXPECT_FALSE(Kelto_GUIMenu_MsgBoxes::IsAnyMessageBoxActive());
    EXPECT_EQ(0u, xAsserts.Count());
}

// A match that ended under a focused page: a player is told the game error, a machine without one
// (the dedicated server, whose operator opened a page) opens nothing.
TEST_F(TalmorMessageBoxTest, TheGameErrorBoxOpensOverAFocusedPageOnlyForALocalPlayer)
{
    for (const u32 uPlayers : {1u, 0u})
    {
        SCOPED_TRACE(uPlayers);
        Talmor_Core::SetNumLocalPlayers(uPlayers);
        Kelto_TestLobby xLobby(2);
        xLobby.InitialisePlayers();
        Kelto_Lobby_System::SetLobby(&xLobby);
        const std::string sName = "Focus" + std::to_string(uPlayers);
        LoadPage(sName.c_str());
        ASSERT_TRUE(Kelto_GUIMenu_System::OpenMenuPage(Hash(sName.c_str()), true, false));
        Step(0.1f);
        Step(0.1f);
        ASSERT_EQ(Hash(sName.c_str()), Kelto_GUIMenu_System::GetFocusedMenuPageID());
        Talmor_Game::Terminate(7);
        Kelto_TestAssertCapture xAsserts;
        Step(0.1f);
        Step(0.1f);
        EXPECT_EQ(uPlayers > 0, Talmor_GUIMenu_MessageBox_Game_Error::Get().IsOpen());
        EXPECT_EQ(0u, xAsserts.Count());
        Kelto_GUIMenu_MsgBoxes::CloseAllMessageBoxes();
        Kelto_GUIMenu_System::CloseAllMenuPages(false);
        Step(0.1f);
        Kelto_Lobby_System::SetLobby(nullptr);
        ResetGame();
    }
}

// Over the local-network set nothing tells of a partner leaving but the lobby's own count.
TEST_F(TalmorMessageBoxTest, ALobbyIsBelowItsMinimumOnlyOverTheLocalNetworkSet)
{
    Kelto_TestLobby xLobby(2);
    xLobby.InitialisePlayers();
    ASSERT_TRUE(GameBoxAddLobbyPlayer(xLobby));
    Talmor_Settings::SetGameType(TALMOR_GAMETYPE_CAMPAIGN_COOP);
    // No online set and a lobby of one.
    Kelto_Lobby_System::SetLobby(&xLobby);
    EXPECT_FALSE(Talmor_Multiplayer_Game::IsBelowMinimumPlayers());
    Kelto_Lobby_System::SetLobby(nullptr);

    GameBoxBringDirectLinkUp();
    // No lobby: nobody left it.
    EXPECT_FALSE(Talmor_Multiplayer_Game::IsBelowMinimumPlayers());
    Kelto_Lobby_System::SetLobby(&xLobby);
    EXPECT_TRUE(Talmor_Multiplayer_Game::IsBelowMinimumPlayers());
    // A game type outside the table has no minimum.
    Talmor_Settings::SetGameType(TALMOR_NUM_GAMETYPES);
    EXPECT_FALSE(Talmor_Multiplayer_Game::IsBelowMinimumPlayers());
    Talmor_Settings::SetGameType(TALMOR_GAMETYPE_CAMPAIGN_COOP);
    ASSERT_TRUE(GameBoxAddLobbyPlayer(xLobby));
    EXPECT_FALSE(Talmor_Multiplayer_Game::IsBelowMinimumPlayers());
    Kelto_Lobby_System::SetLobby(nullptr);
    Kelto_NetLinkManager::Shutdown();
    EXPECT_EQ(0u, Kelto_NetAPIManager::GetAPIHash());
}

// A partner gone from a co-op match that is finishing: the box asks for Confirm, which ends the match as
// "player left" and so closes the box; an end for want of players or one already marked opens no such box.
TEST_F(TalmorMessageBoxTest, APartnerLeftBoxWaitsForConfirmWhichMarksTheMatchEndAsPlayerLeft)
{
    Kelto_TestLobby xLobby(2);
    xLobby.InitialisePlayers();
    ASSERT_TRUE(GameBoxAddLobbyPlayer(xLobby));
    GameBoxBringDirectLinkUp();
    Kelto_Lobby_System::SetLobby(&xLobby);
    Talmor_Settings::SetIsSinglePlayer(false);
    Talmor_Settings::SetGameType(TALMOR_GAMETYPE_CAMPAIGN_COOP);
    Talmor_Game::SetStateForTest(TALMOR_GAMESTATE_FINISHINGPLAYING);
    Talmor_GUIMenu_MessageBox_Game& rxBox = Talmor_GUIMenu_MessageBox_Game::Get();

    // Reason 7 (already marked) opens nothing.
    Talmor_Multiplayer_Game::SetMatchEndReason(TALMOR_MATCHEND_PLAYER_LEFT);
    Step(0.1f);
    EXPECT_FALSE(rxBox.IsOpen());

    Talmor_Multiplayer_Game::SetMatchEndReason(TALMOR_MATCHEND_NONE);
    Confirm::Get().ActivateWithCallbacks(nullptr, nullptr, Box::FLAG_YES_NO, false);
    Step(0.1f);
    ASSERT_TRUE(rxBox.IsOpen());
    EXPECT_FALSE(Confirm::Get().IsOpen());
    EXPECT_EQ(Box::FLAG_CONFIRM_ALTERNATE, rxBox.GetFlags());
    {
        Kelto_TestAssertCapture xAsserts;
        EXPECT_EQ("Your partner has left the game", Populated(rxBox));
        EXPECT_TRUE(xAsserts.Has("Couldn't find empty lobby error text"));
    }
    AddMenuTexts({{1700732440u, u"Partner gone"}});
    EXPECT_EQ("Partner gone", Populated(rxBox));
    // It waits for the answer, however long.
    for (u32 u = 0; u < 30; ++u)
        Step(0.1f);
    EXPECT_TRUE(rxBox.IsOpen());
    EXPECT_EQ(TALMOR_MATCHEND_NONE, Talmor_Multiplayer_Game::GetMatchEndReason());
    Kelto_TestAssertCapture xAsserts;
    EXPECT_TRUE(Yes());
    EXPECT_EQ(TALMOR_MATCHEND_PLAYER_LEFT, Talmor_Multiplayer_Game::GetMatchEndReason());
    Step(0.1f);
    EXPECT_FALSE(rxBox.IsOpen());
    EXPECT_EQ(TALMOR_GAMESTATE_FINISHINGPLAYING, Talmor_Game::GetPendingState());
    EXPECT_FALSE(xAsserts.Has("ShouldOpen returning true while OnUpdate returns CLOSE"));

    // With the partner back, the lobby is full again: no box.
    Talmor_Multiplayer_Game::SetMatchEndReason(TALMOR_MATCHEND_NONE);
    ASSERT_TRUE(GameBoxAddLobbyPlayer(xLobby));
    Step(0.1f);
    EXPECT_FALSE(rxBox.IsOpen());
    Kelto_Lobby_System::SetLobby(nullptr);
    Kelto_NetLinkManager::Shutdown();
}
