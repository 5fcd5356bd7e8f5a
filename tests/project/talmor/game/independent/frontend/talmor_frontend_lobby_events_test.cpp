// The lobby frontend's answers to the lobby and matchmaking events, its matchmaking
// progress log and the lobby error texts, with a text page of progress lines of the
// test's own wording.

#include "project/talmor/game/independent/frontend/talmor_frontend_lobby_fixture.h"

#include <algorithm>
#include <string>

#include "kelto/independent/core/kelto_hashedlocalisedtext.h"
#include "kelto/independent/core/kelto_stringutil.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network_test_support.h"
#include "project/talmor/game/independent/network/talmor_server.h"
#include "support/kelto_test_asserts.h"

namespace
{
struct Text
{
    u32 uHash;
    const char16_t* pwcText;
};

const Text TEXTS[] = {
    {0xE22F8EDE, u"Searching"},
    {0xDDEFC933, u"Hosting"},
    {0xC41F1554, u"%s joined"},
    {0x464474D2, u"%s left"},
    {0x22B84F43, u"Connecting to game %d of %d"},
    {0x06DD563E, u"Found %d game"},
    {0x81FA5C17, u"Found %d games"},
    {0x5686D48F, u"Creating"},
    {Kelto_GetHashID("Lobby_NDR_1"), u"Lost the lobby"},
    {Kelto_GetHashID("Lobby_NDR_11"), u"The lobby timed out"},
};

u32 StateWord(u32 uNew, u32 uPrevious) { return uNew | (uPrevious << 16); }

class FrontEndLobbyEventsTest : public FrontEndLobbyTest
{
protected:
    void SetUp() override
    {
        FrontEndLobbyTest::SetUp();
        AddTexts(true);
    }
    static void AddTexts(bool bWithDefaultError)
    {
        Kelto_HashedLocalisedText::ReleaseAll();
        Kelto_HashedLocalisedText_Page* pxPage =
            Kelto_HashedLocalisedText::AddPage(Talmor_FrontEnd_Lobby::TEXT_PAGE, std::size(TEXTS), 4096);
        for (const Text& rx : TEXTS)
            if (bWithDefaultError || rx.uHash != Kelto_GetHashID("Lobby_NDR_1"))
                pxPage->AddString(rx.uHash, rx.pwcText);
    }
    // Every line of the log, oldest first, as the console prints them.
    std::vector<std::string> Log()
    {
        std::vector<std::string> asLines;
        IO().TakeLines();
        for (u32 u = 0; Talmor_FrontEnd_Lobby::PrintMatchmakingOutput(u); ++u)
        {
            std::vector<std::string> asRow = IO().TakeLines();
            asLines.push_back(asRow.empty() ? std::string("<nothing>") : asRow[0]);
        }
        // The newest line's cycling dots are not part of the line.
        if (!asLines.empty())
            while (!asLines.back().empty() && asLines.back().back() == '.')
                asLines.back().pop_back();
        return asLines;
    }
    void Matchmaking(u32 uEvent, u32 uData) { Talmor_FrontEnd_Lobby::OnMatchmakingEvent(uEvent, &uData); }
    void ChangeMatchmakingState(u32 uNew, u32 uPrevious) { Matchmaking(0, StateWord(uNew, uPrevious)); }
    // The game network as the server, its handler the game's, with player 1001 on the machine it
    // adds (riMachine, as AddMachine gave it); false when the network does not start.
    static bool StartServerNetwork(bool bExternal, s32& riMachine)
    {
        Kelto_Network_InitParams xParams;
        xParams.bExternalNetwork = bExternal;
        xParams.bServer = true;
        xParams.pfnProjectServerMessageHandler = &kelto_network_test::GameServerHandler;
        xParams.uMaxNumberOfPlayers = 16;
        xParams.uMaxNumberOfMachines = 4;
        if (!Kelto_Network::Initialise(xParams))
            return false;
        riMachine = Kelto_Network::AddMachine(1);
        Kelto_Network::AddPlayerToMachine(1001, riMachine);
        return true;
    }
    Kelto_Lobby_Player* AddNamedPlayer(const char16_t* pwcName)
    {
        Kelto_Lobby_PlayerData xData;
        xData.uClientID = 200 + m_pxLobby->GetNumPlayers();
        xData.uGUID = 1001 + m_pxLobby->GetNumPlayers();
        Kelto_StringUtil::Copy_Wide(xData.awcName, pwcName, std::size(xData.awcName));
        return m_pxLobby->AddPlayer(xData);
    }
};
} // namespace

TEST_F(FrontEndLobbyEventsTest, LobbyErrorTextFallsBackToReasonOne)
{
    Host(0);
    const Kelto_UnicodeChar* wszText = nullptr;
    EXPECT_EQ(Kelto_GetHashID("Lobby_NDR_11"), Talmor_FrontEnd_Lobby::GetLobbyErrorText(KELTO_NDR_TIMEOUT, &wszText));
    EXPECT_EQ(std::u16string(u"The lobby timed out"), wszText);
    EXPECT_EQ(Kelto_GetHashID("Lobby_NDR_1"), Talmor_FrontEnd_Lobby::GetLobbyErrorText(KELTO_NDR_SERVERFULL, &wszText));
    EXPECT_EQ(std::u16string(u"Lost the lobby"), wszText);
    EXPECT_EQ(Kelto_GetHashID("Lobby_NDR_1"), Talmor_FrontEnd_Lobby::GetLobbyErrorText(-5000000, nullptr));

    // Without the default text the lookup reports it by name and gives no text.
    AddTexts(false);
    Kelto_TestAssertCapture xCapture;
    wszText = u"kept";
    EXPECT_EQ(Kelto_GetHashID("Lobby_NDR_1"), Talmor_FrontEnd_Lobby::GetLobbyErrorText(KELTO_NDR_SERVERFULL, &wszText));
    EXPECT_EQ(nullptr, wszText);
    EXPECT_TRUE(xCapture.Has("expecting it to be called 'Lobby_NDR_1'")) << xCapture.Text();
}

// Eleven lines keep the newest ten, oldest first; only the newest row cycles 0 to 3
// dots; a text the page lacks adds nothing; long lines are cut at 99 characters.
TEST_F(FrontEndLobbyEventsTest, LogRingKeepsTheNewestTen)
{
    EXPECT_EQ(std::u16string(u""), Talmor_FrontEnd_Lobby::GetLatestMatchmakingOutput()) << "no log yet";
    Host(0);
    for (u32 u = 1; u <= 11; ++u)
        Talmor_FrontEnd_Lobby::AddMatchmakingOutput(0x81FA5C17, (int)u);
    std::vector<std::string> asExpected;
    for (u32 u = 2; u <= 11; ++u)
        asExpected.push_back("Found " + std::to_string(u) + " games");
    EXPECT_EQ(asExpected, Log());
    EXPECT_EQ(std::u16string(u"Found 11 games"), Talmor_FrontEnd_Lobby::GetLatestMatchmakingOutput());
    EXPECT_FALSE(Talmor_FrontEnd_Lobby::PrintMatchmakingOutput(10));

    {
        Kelto_TestAssertCapture xCapture;
        Talmor_FrontEnd_Lobby::AddMatchmakingOutput(0x12345678);
        EXPECT_TRUE(xCapture.Has("Couldn't get output text 0x12345678")) << xCapture.Text();
    }
    EXPECT_EQ(std::u16string(u"Found 11 games"), Talmor_FrontEnd_Lobby::GetLatestMatchmakingOutput());

    std::u16string sLong(150, u'x');
    Talmor_FrontEnd_Lobby::AddMatchmakingOutput(0xC41F1554, sLong.c_str());
    EXPECT_EQ(99u, std::u16string(Talmor_FrontEnd_Lobby::GetLatestMatchmakingOutput()).size());

    // The dots follow the milliseconds since start: 0 to 254 none, then one a step up to three.
    Kelto_TestClock xClock;
    std::vector<size_t> auDots;
    for (u32 u = 0; u < 8; ++u)
    {
        const u32 uMs = Kelto_Timers::GetMSecsSinceStart();
        IO().TakeLines();
        ASSERT_TRUE(Talmor_FrontEnd_Lobby::PrintMatchmakingOutput(9));
        const std::string sLine = IO().TakeLines().at(0);
        const size_t uDots = sLine.size() - sLine.find_last_not_of('.') - 1;
        const u32 uExpected = std::min<u32>((uMs & 1023) / 255, 3);
        EXPECT_EQ(uExpected, uDots) << uMs;
        xClock.StepFrames(1, 0.128f);
    }
    IO().TakeLines();
    ASSERT_TRUE(Talmor_FrontEnd_Lobby::PrintMatchmakingOutput(8));
    EXPECT_EQ("Found 11 games", IO().TakeLines().at(0)) << "an older row has no dots";
}

TEST_F(FrontEndLobbyEventsTest, LobbyEventTable)
{
    Host(0);
    Kelto_Lobby_Player* pxBob = AddNamedPlayer(u"Bob");
    const u8 aucBefore[16] = {7, 0, 9};
    Kelto_Lobby_System::SetLocalProjectClientData(aucBefore);

    struct Case
    {
        const char* szName;
        int iEvent;
        const void* pData;
        bool bMatchmaking;
        std::vector<std::string> asLines;
    };
    // Rows without matchmaking first: it is begun once and left running. The lobby
    // search it would start is taken as already running, so nothing goes out.
    Kelto_Lobby_System::SetSearchState(KELTO_LOBBY_SEARCHSTATE_PROCESSING_RESULTS);
    const Case axCases[] = {
        {"added without matchmaking", 3, pxBob, false, {}},
        {"removed without matchmaking", 4, pxBob, false, {}},
        {"game state", 1, nullptr, true, {}},
        {"search state", 2, nullptr, true, {}},
        {"setting", 5, nullptr, true, {}},
        {"added while matchmaking", 3, pxBob, true, {"Bob joined"}},
        {"removed while matchmaking", 4, pxBob, true, {"Bob left"}},
        {"no player", 4, nullptr, true, {}},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        if (c.bMatchmaking && !Kelto_Matchmaking_System::IsActive())
        {
            ASSERT_TRUE(Kelto_Matchmaking_System::BeginAutomatch());
        }
        EXPECT_EQ(c.bMatchmaking, Kelto_Matchmaking_System::IsActive());
        Talmor_FrontEnd_Lobby::OnMatchmakingEvent(3, nullptr);
        Talmor_FrontEnd_Lobby::OnLobbyEvent(c.iEvent, c.pData);
        EXPECT_EQ(c.asLines, Log());
        EXPECT_EQ(0, std::memcmp(aucBefore, Kelto_Lobby_System::GetLocalProjectClientData(), 16));
    }

    // A state change hands the state back in byte 1 of the local lobby data.
    Talmor_FrontEnd_Lobby::OnMatchmakingEvent(3, nullptr);
    Kelto_Lobby_System::SetLobbyState(KELTO_LOBBY_STATE_WAITING_FOR_PLAYERS);
    Talmor_FrontEnd_Lobby::OnLobbyEvent(0, nullptr);
    const u8* pucData = Kelto_Lobby_System::GetLocalProjectClientData();
    EXPECT_EQ((std::vector<u8>{7, KELTO_LOBBY_STATE_WAITING_FOR_PLAYERS, 9}), std::vector<u8>(pucData, pucData + 3));
    EXPECT_TRUE(Log().empty()) << "no line without a terminating lobby";

    // A terminating lobby with a recorded reason adds that reason's text once, on the lobby page
    // of a game; a dedicated server, which shows no page and has none of its texts, adds none.
    for (const bool bDedicated : {true, false})
    {
        SCOPED_TRACE(bDedicated);
        Kelto_Lobby_System::SetHostingDedicatedServer(bDedicated);
        Kelto_TestAssertCapture xCapture;
        Kelto_Lobby_System::Terminate(KELTO_NDR_TIMEOUT);
        Talmor_FrontEnd_Lobby::OnLobbyEvent(KELTO_LOBBY_EVENT_LOBBY_STATE, nullptr);
        Talmor_FrontEnd_Lobby::OnLobbyEvent(6, nullptr);
        EXPECT_TRUE(xCapture.Has("Unhandled lobby event 6")) << xCapture.Text();
        EXPECT_EQ(bDedicated ? std::vector<std::string>() : std::vector<std::string>{"The lobby timed out"}, Log());
    }
    EXPECT_EQ(KELTO_LOBBY_STATE_TERMINATING, Kelto_Lobby_System::GetLocalProjectClientData()[1]);
}

// Event 4 drops the game player the member holds in this match only on a network server
// whose external network is up, with reason 1.
TEST_F(FrontEndLobbyEventsTest, PlayerWhoLeftTheLobbyLeavesTheServer)
{
    using namespace kelto_network_test;
    Host(0);
    Kelto_Lobby_Player* pxBob = AddNamedPlayer(u"Bob");
    ASSERT_EQ(1001u, pxBob->GetGUID());
    pxBob->SetGUIDAssigned(1);
    PlatformDouble xPlatform;
    if (!Kelto_ClassifiedList_System::IsInitialised())
        Kelto_ClassifiedList_System::Initialise();
    Platform_Network_InstallHooks(&xPlatform);
    Kelto_Entity_System::Initialise();

    for (bool bExternal : {false, true})
    {
        SCOPED_TRACE(bExternal);
        s32 iMachine = -1;
        ASSERT_TRUE(StartServerNetwork(bExternal, iMachine));
        ServerHandlerSeen().clear();
        Talmor_FrontEnd_Lobby::OnLobbyEvent(4, pxBob);
        if (bExternal)
        {
            ASSERT_EQ(1u, ServerHandlerSeen().size());
            EXPECT_EQ(KELTO_MSG_PLAYERDISCONNECTED, ServerHandlerSeen()[0].usID);
            EXPECT_EQ((std::vector<u32>{1001, KELTO_NDR_UNKNOWN}), ServerHandlerSeen()[0].auWords);
        }
        else
        {
            EXPECT_TRUE(ServerHandlerSeen().empty());
            EXPECT_EQ(iMachine, Kelto_Network::GetMachineOfPlayer(1001, false));
        }
        Kelto_Network::Shutdown();
    }
    // Without a game network nothing is removed and nothing is reported.
    Kelto_TestAssertCapture xCapture;
    Talmor_FrontEnd_Lobby::OnLobbyEvent(4, pxBob);
    EXPECT_EQ(0u, xCapture.Count()) << xCapture.Text();

    Kelto_Entity_System::DestroyAllEntities();
    Platform_Network_InstallHooks(nullptr);
    Events().clear();
    ServerHandlerSeen().clear();
}

// A member's lobby leave ends only the game player it holds in this match, and the console
// says why at once: the lobby's own time-out or removal is named as such, though the game
// connection still hears the machine (forged keep-alives from a stalled machine's address). A
// member left over from an earlier match holds nobody, whoever has its old GUID now.
TEST_F(FrontEndLobbyEventsTest, ALobbyLeaveEndsOnlyThePlayerTheMemberHoldsInThisMatch)
{
    using namespace kelto_network_test;
    PlatformDouble xPlatform;
    if (!Kelto_ClassifiedList_System::IsInitialised())
        Kelto_ClassifiedList_System::Initialise();
    Platform_Network_InstallHooks(&xPlatform);
    Kelto_Entity_System::Initialise();
    struct Case
    {
        const char* szName;
        bool bHeldThisMatch;
        u32 uLobbyReason;
        const char* szLine; // null: nobody is dropped
    };
    const Case axCases[] = {
        {"the lobby's time-out", true, KELTO_RSDR_TIMEOUT, "Player 1001 lost (time-out)."},
        {"the lobby's removal", true, KELTO_RSDR_KICKED, "Player 1001 lost (removed by the server)."},
        {"a member of an earlier match times out", false, KELTO_RSDR_TIMEOUT, nullptr},
        {"a member of an earlier match quits", false, KELTO_RSDR_SERVERQUIT, nullptr},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        Host(0);
        Kelto_Lobby_Player* pxStale = AddNamedPlayer(u"Stale");
        ASSERT_EQ(1001u, pxStale->GetGUID());
        pxStale->SetGUIDAssigned(c.bHeldThisMatch ? 1 : 0);
        // The player of this match that has GUID 1001.
        s32 iMachine = -1;
        ASSERT_TRUE(StartServerNetwork(true, iMachine));
        ServerHandlerSeen().clear();
        IO().TakeLines();
        ASSERT_TRUE(m_pxLobby->RemovePlayer(200, c.uLobbyReason));
        const std::vector<std::string> asLines = IO().TakeLines();
        if (c.szLine)
        {
            ASSERT_EQ(1u, ServerHandlerSeen().size());
            EXPECT_EQ((std::vector<u32>{1001, KELTO_NDR_UNKNOWN}), ServerHandlerSeen()[0].auWords);
            EXPECT_NE(std::find(asLines.begin(), asLines.end(), c.szLine), asLines.end()) << testing::PrintToString(asLines);
        }
        else
        {
            EXPECT_TRUE(ServerHandlerSeen().empty()) << "the player who has the old GUID now was dropped";
            EXPECT_EQ(iMachine, Kelto_Network::GetMachineOfPlayer(1001, false));
            for (const std::string& sLine : asLines)
                EXPECT_EQ(sLine.find(" lost ("), std::string::npos) << sLine;
        }
        Kelto_Network::Shutdown();
        Talmor_Server::HoldLoadoutConfirmations(true); // the next case's network reports afresh
    }
    Kelto_Entity_System::DestroyAllEntities();
    Platform_Network_InstallHooks(nullptr);
    Events().clear();
    ServerHandlerSeen().clear();
}

TEST_F(FrontEndLobbyEventsTest, MatchmakingEventTable)
{
    Host(0);
    struct Case
    {
        const char* szName;
        u32 uEvent;
        u32 uData;
        std::vector<std::string> asLines; // the log afterwards
    };
    const Case axCases[] = {
        {"results reported", 2, 3, {}},
        {"choosing", 0, StateWord(KELTO_MATCHMAKING_STATE_CHOOSING, KELTO_MATCHMAKING_STATE_SEARCHING), {"Found 3 games"}},
        {"connecting", 0, StateWord(KELTO_MATCHMAKING_STATE_CONNECTING, KELTO_MATCHMAKING_STATE_CHOOSING),
         {"Found 3 games", "Connecting to game 1 of 3"}},
        {"choosing again after connecting", 0,
         StateWord(KELTO_MATCHMAKING_STATE_CHOOSING, KELTO_MATCHMAKING_STATE_CONNECTING),
         {"Found 3 games", "Connecting to game 1 of 3"}},
        {"connecting again", 0, StateWord(KELTO_MATCHMAKING_STATE_CONNECTING, KELTO_MATCHMAKING_STATE_CHOOSING),
         {"Found 3 games", "Connecting to game 1 of 3", "Connecting to game 2 of 3"}},
        {"one result", 2, 1, {"Found 3 games", "Connecting to game 1 of 3", "Connecting to game 2 of 3"}},
        {"choosing from one", 0, StateWord(KELTO_MATCHMAKING_STATE_CHOOSING, KELTO_MATCHMAKING_STATE_WAITING),
         {"Found 3 games", "Connecting to game 1 of 3", "Connecting to game 2 of 3", "Found 1 game"}},
        {"thresholds relaxed", 1, 0,
         {"Found 3 games", "Connecting to game 1 of 3", "Connecting to game 2 of 3", "Found 1 game"}},
        {"started", 3, 0, {}},
        {"creating", 0, StateWord(KELTO_MATCHMAKING_STATE_CREATING, KELTO_MATCHMAKING_STATE_PROMPTING_TO_CREATE),
         {"Creating"}},
        {"finished on the host keeps the log", 0,
         StateWord(KELTO_MATCHMAKING_STATE_FINISHED, KELTO_MATCHMAKING_STATE_HOSTING), {"Creating"}},
        {"none clears the log", 0, StateWord(KELTO_MATCHMAKING_STATE_NONE, KELTO_MATCHMAKING_STATE_FINISHED), {}},
        {"counts start again", 0, StateWord(KELTO_MATCHMAKING_STATE_CONNECTING, KELTO_MATCHMAKING_STATE_CHOOSING),
         {"Connecting to game 1 of 0"}},
        {"waiting writes nothing", 0, StateWord(KELTO_MATCHMAKING_STATE_WAITING, KELTO_MATCHMAKING_STATE_CONNECTING),
         {"Connecting to game 1 of 0"}},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        Matchmaking(c.uEvent, c.uData);
        EXPECT_EQ(c.asLines, Log());
    }
    Kelto_TestAssertCapture xCapture;
    EXPECT_FALSE(Talmor_FrontEnd_Lobby::OnMatchmakingEvent(4, nullptr));
    EXPECT_TRUE(xCapture.Has("Unhandled matchmaking event 4")) << xCapture.Text();
}

// On a client, finishing clears the log and compares the joined lobby with the filter.
TEST_F(FrontEndLobbyEventsTest, FinishedOnAClientComparesTheFilter)
{
    Host(0);
    Talmor_FrontEnd_Lobby::ApplyMapAndTeams();
    Kelto_Lobby_System::SetHost(false);
    for (s32 iGameTypeFilter : {0, 2})
    {
        SCOPED_TRACE(iGameTypeFilter);
        Talmor_FrontEnd_Lobby::AddMatchmakingOutput(0xE22F8EDE);
        Talmor_FrontEnd_Lobby::SetSearchFilter(1, iGameTypeFilter);
        ChangeMatchmakingState(KELTO_MATCHMAKING_STATE_FINISHED, KELTO_MATCHMAKING_STATE_CONNECTING);
        EXPECT_TRUE(Log().empty());
        EXPECT_EQ(iGameTypeFilter != 0, Talmor_FrontEnd_Lobby::IsFilterMismatch());
    }
}

// "Searching" (not after "Waiting to Search") and "Hosting" write their line once, 2 s
// of frames after the state was entered.
TEST_F(FrontEndLobbyEventsTest, DelayedProgressLines)
{
    Host(0);
    Kelto_TestClock xClock;
    struct Case
    {
        u32 uState;
        u32 uPrevious;
        const char* szLine;
    };
    const Case axCases[] = {
        {KELTO_MATCHMAKING_STATE_SEARCHING, KELTO_MATCHMAKING_STATE_NONE, "Searching"},
        {KELTO_MATCHMAKING_STATE_WAITING_TO_SEARCH, KELTO_MATCHMAKING_STATE_HOSTING, "Searching"},
        {KELTO_MATCHMAKING_STATE_HOSTING, KELTO_MATCHMAKING_STATE_CREATING, "Hosting"},
        {KELTO_MATCHMAKING_STATE_SEARCHING, KELTO_MATCHMAKING_STATE_WAITING_TO_SEARCH, nullptr},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.uState);
        Matchmaking(3, 0);
        ChangeMatchmakingState(c.uState, c.uPrevious);
        for (u32 u = 0; u < 19; ++u)
        {
            xClock.StepFrames(1, 0.1f);
            EXPECT_FALSE(Talmor_FrontEnd_Lobby::UpdateMatchmaking());
        }
        EXPECT_TRUE(Log().empty()) << "before 2 s";
        for (u32 u = 0; u < 10; ++u)
        {
            xClock.StepFrames(1, 0.1f);
            Talmor_FrontEnd_Lobby::UpdateMatchmaking();
        }
        EXPECT_EQ(c.szLine ? std::vector<std::string>{c.szLine} : std::vector<std::string>{}, Log());
    }
}
