// The lobby frontend's answers to the lobby and matchmaking systems: their event
// handlers, the matchmaking step of the frontend's update, the rolling log of
// matchmaking progress lines the menus show, and the lobby error texts.

#include <cstdarg>
#include <cstring>

#include "kelto/independent/core/kelto_hashedlocalisedtext.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_printf.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/network/kelto_nettransport_system.h"
#include "kelto/independent/network/online/kelto_lobby.h"
#include "kelto/independent/network/online/kelto_lobbysystem.h"
#include "kelto/independent/network/online/kelto_matchmaking.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworksserver.h"
#include "project/talmor/game/independent/core/talmor_core.h"
#include "project/talmor/game/independent/network/talmor_server.h"
#include "project/talmor/game/independent/frontend/talmor_frontend_lobby_internal.h"

namespace
{
Talmor_FrontEnd_LobbyModule& s = g_xTalmorFrontEndLobby;

// The progress lines of the text page.
constexpr u32 TEXT_SEARCHING = 0xE22F8EDE;
constexpr u32 TEXT_HOSTING = 0xDDEFC933;
constexpr u32 TEXT_PLAYER_JOINED = 0xC41F1554;
constexpr u32 TEXT_PLAYER_LEFT = 0x464474D2;
constexpr u32 TEXT_CONNECTING = 0x22B84F43;
constexpr u32 TEXT_FOUND_ONE_GAME = 0x06DD563E;
constexpr u32 TEXT_FOUND_GAMES = 0x81FA5C17;
constexpr u32 TEXT_CREATING = 0x5686D48F;

constexpr u32 ENTRIES = Talmor_FrontEnd_Lobby::MATCHMAKING_OUTPUT_ENTRIES;
// Keep-alives come every second: a game connection this long silent has stopped.
constexpr u32 LOBBY_LEAVE_SILENCE_MSECS = 5000;

// A text of the module's page, or null when the page lacks it (reported by the caller).
const Kelto_UnicodeChar* LocalText(u32 uHash)
{
    const u32 uPage = Talmor_FrontEnd_Lobby::TEXT_PAGE;
    return Kelto_HashedLocalisedText::HasString(uPage, uHash) ? Kelto_HashedLocalisedText::GetString(uPage, uHash)
                                                               : nullptr;
}

u32 SlotOfRow(u32 uRow)
{
    s32 iOutput = static_cast<s32>(s.uOutputHead) + static_cast<s32>(uRow) - static_cast<s32>(s.uOutputCount) + 1;
    while (iOutput < 0)
        iOutput += static_cast<s32>(ENTRIES);
    iOutput %= static_cast<s32>(ENTRIES);
    KELTO_ASSERT(iOutput >= 0 && iOutput < static_cast<int>(ENTRIES), "Invalid index");
    return static_cast<u32>(iOutput);
}

void ClearOutput()
{
    s.uOutputCount = 0;
}

// States in which the lobby has a live connection.
bool IsLobbyLive()
{
    switch (Kelto_Lobby_System::GetState())
    {
    case KELTO_LOBBY_STATE_INVALID:
    case KELTO_LOBBY_STATE_CREATING:
    case KELTO_LOBBY_STATE_WAIT_FOR_PASSWORD:
    case KELTO_LOBBY_STATE_PLATFORM_EARLY_INIT:
    case KELTO_LOBBY_STATE_WAIT_FOR_CONNECTION:
    case KELTO_LOBBY_STATE_PLATFORM_LATE_INIT:
    case KELTO_LOBBY_STATE_TERMINATING: return false;
    default: return true;
    }
}

// Whether the lobby a client joined through matchmaking differs from its search filter
// in an attribute the filter names.
bool DiffersFromFilter()
{
    if (Kelto_Lobby_System::IsHost())
        return false;
    if (!IsLobbyLive())
    {
        KELTO_ASSERT(false, "Lobby not connected!");
        return false;
    }
    const Kelto_Lobby* pxLobby = Kelto_Lobby_System::GetLobby();
    if (!pxLobby)
    {
        KELTO_ASSERT(false, "need a valid lobby pointer!");
        return false;
    }
    const Kelto_Lobby_Attributes& rxAttributes = pxLobby->GetAttributes();
    for (u32 u = 0; u < TALMOR_LOBBY_NUM_ATTRIBUTES; ++u)
        if (s.aiSearchFilter[u] != -1 && rxAttributes.auValues[u] != static_cast<u32>(s.aiSearchFilter[u]))
            return true;
    return false;
}

// The dedicated server's published player count follows its lobby.
void PublishPlayerCount(u32 uNumPlayers)
{
    if (Kelto_Lobby_System::IsHostingDedicatedServer() && Kelto_PC_SteamworksServer::IsServerRunning())
        Kelto_PC_SteamworksServer::SetNumPlayers(static_cast<u16>(uNumPlayers));
}

// Why a member that holds a game player left the lobby: the lobby's own time-out and
// removal say so, whatever the game connection still hears (forged keep-alives from a
// stalled machine's address keep it going); a connection that ends after the game
// connection has long been silent ended by its silence too; one that ends while the game
// still heard from it was closed by its player.
Talmor_Server::LostReason LostReasonForLobbyLeave(const Kelto_Lobby_Player& rxPlayer)
{
    const Kelto_Lobby* pxLobby = Kelto_Lobby_System::GetLobby();
    const u32 uReason = pxLobby ? pxLobby->GetRemovalReason() : KELTO_RSDR_NONE;
    if (uReason == KELTO_RSDR_TIMEOUT)
        return Talmor_Server::LOST_TIMEOUT;
    if (uReason == KELTO_RSDR_KICKED || uReason == KELTO_RSDR_USER_BLOCKED)
        return Talmor_Server::LOST_REMOVED;
    const s32 iMachine = Kelto_Network::GetMachineOfPlayer(rxPlayer.GetGUID(), false);
    const bool bSilent = iMachine > 0 && Kelto_NetTransport_System::GetMachineTimeSinceLastReceive(
                                             static_cast<u32>(iMachine)) > LOBBY_LEAVE_SILENCE_MSECS;
    return bSilent ? Talmor_Server::LOST_TIMEOUT : Talmor_Server::LOST_QUIT;
}

// Counts down the delay of a progress line and writes it once when the delay ran out.
void WriteDelayedLine(u32 uTextHash)
{
    s.fMatchmakingDelay -= Kelto_Timers::GetGameFrameTime();
    if (s.fMatchmakingDelay > 0.0f)
        return;
    Talmor_FrontEnd_Lobby::AddMatchmakingOutput(uTextHash);
    s.fMatchmakingDelay = -1.0f;
}
} // namespace

u32 Talmor_FrontEnd_Lobby::GetLobbyErrorText(s32 iReason, const Kelto_UnicodeChar** ppwszText)
{
    if (iReason < 0)
        iReason = Kelto_Lobby_System::GetErrorCode();
    Kelto_PrintfToBfr(s.acErrorName, "Lobby_NDR_%d", sizeof(s.acErrorName), true, iReason);
    const u32 uHash = Kelto_GetHashID(s.acErrorName);
    const Kelto_UnicodeChar* wszLocalText = LocalText(uHash);
    if (wszLocalText)
    {
        if (ppwszText)
            *ppwszText = wszLocalText;
        return uHash;
    }
    if (iReason != KELTO_NDR_UNKNOWN)
        return GetLobbyErrorText(KELTO_NDR_UNKNOWN, ppwszText);
    KELTO_ASSERTF(wszLocalText, "Couldn't find default lobby error text, expecting it to be called '%s'",
                  s.acErrorName);
    if (ppwszText)
        *ppwszText = nullptr;
    return uHash;
}

void Talmor_FrontEnd_Lobby::AddMatchmakingOutput(u32 uTextHash, ...)
{
    if (!s.pawcOutput)
        return;
    const Kelto_UnicodeChar* wszOutput = LocalText(uTextHash);
    if (!wszOutput)
    {
        KELTO_ASSERTF(wszOutput, "Couldn't get output text 0x%08x", uTextHash);
        return;
    }
    s.uOutputHead = (s.uOutputHead + 1) % ENTRIES;
    // The format is the game's own text; the arguments (player names among them) only fill it.
    va_list xArgs;
    va_start(xArgs, uTextHash);
    Kelto_PrintfToBfr_Wide_VaList(s.pawcOutput[s.uOutputHead], wszOutput, xArgs, MATCHMAKING_OUTPUT_LENGTH, true);
    va_end(xArgs);
    if (s.uOutputCount < ENTRIES)
        ++s.uOutputCount;
}

const Kelto_UnicodeChar* Talmor_FrontEnd_Lobby::GetLatestMatchmakingOutput()
{
    if (!s.pawcOutput || s.uOutputCount == 0)
        return u"";
    return s.pawcOutput[s.uOutputHead];
}

u32 Talmor_FrontEnd_Lobby::GetNumMatchmakingOutputLines() { return s.pawcOutput ? s.uOutputCount : 0; }

bool Talmor_FrontEnd_Lobby::PrintMatchmakingOutput(u32 uRow)
{
    if (!s.pawcOutput || uRow >= s.uOutputCount)
        return false;
    const Kelto_UnicodeChar* wszLine = s.pawcOutput[SlotOfRow(uRow)];
    if (uRow + 1 == s.uOutputCount)
    {
        // The newest line ends in 0 to 3 dots that cycle about once a second.
        u32 uDots = (Kelto_Timers::GetMSecsSinceStart() & 1023) / 255;
        if (uDots > 3)
            uDots = 3;
        static const Kelto_UnicodeChar s_awcDots[] = u"...";
        Kelto_CommandConsole::Printf_Wide(u"%s%s", wszLine, s_awcDots + (3 - uDots));
    }
    else
    {
        Kelto_CommandConsole::Printf_Wide(u"%s", wszLine);
    }
    return true;
}

bool Talmor_FrontEnd_Lobby::UpdateMatchmaking()
{
    if (Kelto_Matchmaking_System::IsPromptingToCreate())
        Kelto_Matchmaking_System::AcceptCreateGame();
    Kelto_Matchmaking_System::Update();
    if (Kelto_Matchmaking_System::IsError())
    {
        s.bFailed = true;
        return true;
    }
    if (s.fMatchmakingDelay >= 0.0f && s.iMatchmakingState != s.iMatchmakingPreviousState)
    {
        const bool bSearching =
            s.iMatchmakingState == KELTO_MATCHMAKING_STATE_WAITING_TO_SEARCH ||
            (s.iMatchmakingState == KELTO_MATCHMAKING_STATE_SEARCHING &&
             s.iMatchmakingPreviousState != KELTO_MATCHMAKING_STATE_WAITING_TO_SEARCH);
        if (bSearching)
            WriteDelayedLine(TEXT_SEARCHING);
        else if (s.iMatchmakingState == KELTO_MATCHMAKING_STATE_HOSTING)
            WriteDelayedLine(TEXT_HOSTING);
    }
    return Kelto_Matchmaking_System::GetState() == KELTO_MATCHMAKING_STATE_FINISHED;
}

void Talmor_FrontEnd_Lobby::OnLobbyEvent(int iEvent, const void* pData)
{
    switch (iEvent)
    {
    case KELTO_LOBBY_EVENT_LOBBY_STATE:
    {
        // The lobby page's line for its end; a dedicated server shows no page and has none of
        // its texts (the console says what ended the lobby).
        if (Kelto_Lobby_System::GetState() == KELTO_LOBBY_STATE_TERMINATING && Kelto_Lobby_System::GetErrorCode() != 0 &&
            !Kelto_Lobby_System::IsHostingDedicatedServer())
            AddMatchmakingOutput(GetLobbyErrorText(Kelto_Lobby_System::GetErrorCode(), nullptr));
        u8 aucData[sizeof(Kelto_Lobby_PlayerData::aucProjectClientData)];
        std::memcpy(aucData, Kelto_Lobby_System::GetLocalProjectClientData(), sizeof(aucData));
        aucData[CLIENTDATA_LOBBY_STATE] = static_cast<u8>(Kelto_Lobby_System::GetState());
        Kelto_Lobby_System::SetLocalProjectClientData(aucData);
        break;
    }
    case KELTO_LOBBY_EVENT_GAME_STATE:
        // The players connect to the game the moment they hear of it, so a dedicated host's
        // game network is up before its lobby tells them; the match starts on it later.
        if (Kelto_Lobby_System::IsHost() && Kelto_Lobby_System::IsHostingDedicatedServer() &&
            Kelto_Lobby_System::GetLobby() &&
            Kelto_Lobby_System::GetLobby()->GetGameState() == KELTO_LOBBY_GAMESTATE_INITIALISING &&
            !Kelto_Network::IsNetworkInitialised())
        {
            OnMatchStarting();
            Talmor_Core::InitialiseNetwork();
        }
        break;
    case KELTO_LOBBY_EVENT_SEARCH_STATE:
    case KELTO_LOBBY_EVENT_AUTOMATCH_SLOTS: break;
    case KELTO_LOBBY_EVENT_PLAYER_ADDED:
    {
        const Kelto_Lobby_Player* pxPlayer = static_cast<const Kelto_Lobby_Player*>(pData);
        if (pxPlayer && Kelto_Matchmaking_System::IsActive() && !pxPlayer->IsLocal())
            AddMatchmakingOutput(TEXT_PLAYER_JOINED, pxPlayer->GetName());
        if (const Kelto_Lobby* pxLobby = Kelto_Lobby_System::GetLobby())
            PublishPlayerCount(pxLobby->GetNumPlayers());
        break;
    }
    case KELTO_LOBBY_EVENT_PLAYER_REMOVED:
    {
        const Kelto_Lobby_Player* pxPlayer = static_cast<const Kelto_Lobby_Player*>(pData);
        if (!pxPlayer)
            break;
        if (Kelto_Matchmaking_System::IsActive() && !pxPlayer->IsLocal())
            AddMatchmakingOutput(TEXT_PLAYER_LEFT, pxPlayer->GetName());
        // The lobby tells before the player leaves its list.
        if (const Kelto_Lobby* pxLobby = Kelto_Lobby_System::GetLobby())
            PublishPlayerCount(pxLobby->GetNumPlayers() > 0 ? pxLobby->GetNumPlayers() - 1 : 0);
        // A player who left the lobby leaves the game too, when it holds a game player in this
        // match: a member left over from an earlier match holds nobody, whoever has its old GUID
        // now. This machine's own players are not dropped from its own game.
        const u32 uGuid = pxPlayer->GetGUID();
        if (!pxPlayer->IsLocal() && pxPlayer->HoldsGUID(uGuid) && Kelto_Network::IsNetworkInitialised() &&
            Kelto_Network::IsServer() && Kelto_Network::IsExternalNetworkActive() &&
            Kelto_Network::GetMachineOfPlayer(uGuid, false) > 0)
        {
            Talmor_Server::ReportPlayerLost(uGuid, LostReasonForLobbyLeave(*pxPlayer));
            Kelto_Network::RemovePlayer(uGuid, KELTO_NDR_UNKNOWN);
        }
        break;
    }
    default: KELTO_ASSERTF(false, "Unhandled lobby event %d", iEvent); break;
    }
}

bool Talmor_FrontEnd_Lobby::OnMatchmakingEvent(u32 uEvent, const void* pData)
{
    KELTO_ASSERT(Kelto_Matchmaking_System::IsInitialised(), "Should not happen");
    switch (uEvent)
    {
    case KELTO_MATCHMAKING_EVENT_STATE_CHANGED:
    {
        if (!pData)
            break;
        u32 uWord;
        std::memcpy(&uWord, pData, sizeof(uWord));
        s.iMatchmakingState = static_cast<s16>(uWord & 0xFFFF);
        s.iMatchmakingPreviousState = static_cast<s16>(uWord >> 16);
        s.fMatchmakingDelay = 0.0f;
        switch (s.iMatchmakingState)
        {
        case KELTO_MATCHMAKING_STATE_NONE:
            ClearOutput();
            s.uConnectionAttempts = 0;
            s.uReportedCount = 0;
            s.uThresholdsRelaxed = 0;
            break;
        case KELTO_MATCHMAKING_STATE_SEARCHING:
        case KELTO_MATCHMAKING_STATE_HOSTING:
        case KELTO_MATCHMAKING_STATE_WAITING_TO_SEARCH: s.fMatchmakingDelay = MATCHMAKING_MESSAGE_DELAY_SECONDS; break;
        case KELTO_MATCHMAKING_STATE_CONNECTING:
            ++s.uConnectionAttempts;
            AddMatchmakingOutput(TEXT_CONNECTING, s.uConnectionAttempts, s.uReportedCount);
            break;
        case KELTO_MATCHMAKING_STATE_CHOOSING:
            if (s.iMatchmakingPreviousState != KELTO_MATCHMAKING_STATE_CONNECTING)
            {
                s.uConnectionAttempts = 0;
                AddMatchmakingOutput(s.uReportedCount == 1 ? TEXT_FOUND_ONE_GAME : TEXT_FOUND_GAMES, s.uReportedCount);
            }
            break;
        case KELTO_MATCHMAKING_STATE_CREATING: AddMatchmakingOutput(TEXT_CREATING); break;
        case KELTO_MATCHMAKING_STATE_FINISHED:
            s.uConnectionAttempts = 0;
            s.uReportedCount = 0;
            if (!Kelto_Lobby_System::IsHost())
            {
                ClearOutput();
                s.uThresholdsRelaxed = 0;
                s.bFilterMismatch = DiffersFromFilter();
            }
            break;
        default: break;
        }
        break;
    }
    case KELTO_MATCHMAKING_EVENT_THRESHOLDS_RELAXED: ++s.uThresholdsRelaxed; break;
    case KELTO_MATCHMAKING_EVENT_SEARCH_RESULTS:
        if (pData)
            std::memcpy(&s.uReportedCount, pData, sizeof(s.uReportedCount));
        break;
    case KELTO_MATCHMAKING_EVENT_STARTED: ClearOutput(); break;
    default: KELTO_ASSERTF(false, "Unhandled matchmaking event %d", (int)uEvent); return false;
    }
    return true;
}

bool Talmor_FrontEnd_Lobby::IsFilterMismatch() { return s.bFilterMismatch; }
