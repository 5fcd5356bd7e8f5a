/*
 * Supplies the in-game multiplayer pages with match status as printed text, and opens and closes
 * those pages. The commands read the match, the player statistics and the lobby afresh on each
 * call; a yes-or-no command prints 1 or 0 and returns false when the question does not apply, such
 * as a team question in a game without teams. The page operations first test whether the page is
 * open, so repeating a call does no harm. Opening the chat page also picks the chat channel, and
 * closing it puts the channel back.
 */
#include "project/talmor/game/independent/frontend/ingame/talmor_frontend_ingame_mp.h"
#include "project/talmor/game/independent/frontend/talmor_frontend_mainmenu.h"

#include <cmath>

#include "kelto/independent/guimenu/kelto_guimenu_system.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/interface/kelto_commandconsole_scope.h"
#include "kelto/independent/network/online/kelto_chat.h"
#include "kelto/independent/network/online/kelto_lobby.h"
#include "kelto/independent/network/online/kelto_lobbysystem.h"
#include "project/talmor/game/independent/core/talmor_game_core.h"
#include "project/talmor/game/independent/core/talmor_playerstats.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo.h"
#include "project/talmor/game/independent/frontend/ingame/talmor_frontend_ingame.h"
#include "project/talmor/game/independent/multiplayer/talmor_multiplayer_game.h"
#include "project/talmor/game/independent/multiplayer/talmor_multiplayer_gamerules.h"

namespace
{

// Indexed by the number of teams less one, so the order of the entries matters.
constexpr u32 s_auMPTeamPages[4] = {0x34DCC046u, 0x34DCC047u, 0x34DCC048u, 0x34DCC049u};
// The kill count's byte in a lobby member's data record.
constexpr u32 MP_LOBBY_KILLS_BYTE = 3;
// Lies outside the team channels, which OpenChatPage numbers 1 to 4.
constexpr u8 MP_CHAT_EVERYONE = 6;

bool IsCurrentTeamGameType()
{
    return Talmor_Settings::IsTeamGameType(4);
}

// Commands whose value must be 0 print their help without one and fail on any other.
bool HelpOrNonZero(unsigned uValue, bool bNoValue, bool bHelp, const Kelto_UnicodeChar* wszHelp, bool* pbResult)
{
    // A true return means that the command is finished and the caller must pass on *pbResult. Help
    // succeeds; a value such as 3 fails without printing.
    if (bHelp || bNoValue)
    {
        Kelto_CommandConsole::Printf_Wide(u"%s", wszHelp);
        *pbResult = true;
        return true;
    }
    if (uValue != 0)
    {
        *pbResult = false;
        return true;
    }
    // The caller carries on with its own work, and *pbResult has not been written.
    return false;
}

bool MPGameTimeRemaining(unsigned uValue, bool bNoValue, bool bHelp)
{
    bool bResult = false;
    if (HelpOrNonZero(uValue, bNoValue, bHelp, u"List time remaining in match", &bResult))
        return bResult;
    // A match without a time limit shows an empty text rather than a clock, and this is tested
    // first so that the remaining time is not asked for.
    if (Talmor_Multiplayer_GameRules::GetTimeLimitSecs() == 0)
    {
        Kelto_CommandConsole::Printf("");
        return true;
    }
    const f32 fRemaining = Talmor_Multiplayer_Game::GetTimeRemaining();
    // Time that has run out is held at zero, so the division below never sees a negative number.
    if (fRemaining <= 0.0f)
    {
        Kelto_CommandConsole::Printf("00:00");
        return true;
    }
    // Both parts are cut down to whole numbers: 125.9 seconds give 2 minutes, then 5.9 seconds,
    // printed as 02:05. Minutes are not wrapped into hours, so 6000 seconds print as 100:00.
    const int iMinutes = static_cast<int>(fRemaining / 60.0f);
    const int iSeconds = static_cast<int>(fRemaining - static_cast<f32>(iMinutes) * 60.0f);
    Kelto_CommandConsole::Printf("%02d:%02d", iMinutes, iSeconds);
    return true;
}

// The local count comes from the game's own statistics, while the commands for other players read
// one byte of the lobby record.
bool MPLocalPlayerKills(unsigned uValue, bool bNoValue, bool bHelp)
{
    bool bResult = false;
    if (HelpOrNonZero(uValue, bNoValue, bHelp, u"Return local players kill count in current game", &bResult))
        return bResult;
    Kelto_CommandConsole::Printf("%d", static_cast<int>(Talmor_PlayerStats::GetGameStats().GetStat(0)));
    return true;
}

// Walks the lobby in order and skips empty slots; null means that no member has this GUID. The
// caller checks that there is a lobby first.
const Kelto_Lobby_Player* LobbyMemberByGuid(u32 uGuid)
{
    for (u32 u = 0; u < Kelto_Lobby_System::GetNumPlayers(); ++u)
        if (const Kelto_Lobby_Player* pxPlayer = Kelto_Lobby_System::GetPlayer(u))
            if (pxPlayer->GetGUID() == uGuid)
                return pxPlayer;
    return nullptr;
}

bool MPRemotePlayerKills(unsigned, bool bNoValue, bool bHelp)
{
    if (bHelp || bNoValue)
    {
        Kelto_CommandConsole::Printf_Wide(u"%s", u"Return remote players kill count in current game");
        return true;
    }
    if (!Kelto_Lobby_System::GetLobby())
        return false;
    const Kelto_Lobby_Player* pxMember = LobbyMemberByGuid(Talmor_Game_Core::GetOtherPlayerGuid());
    if (!pxMember)
        return false;
    // The count is a single byte of the record, so what is printed lies between 0 and 255.
    Kelto_CommandConsole::Printf("%d", static_cast<int>(pxMember->GetData().aucProjectClientData[MP_LOBBY_KILLS_BYTE]));
    return true;
}

bool MPPlayerKills(unsigned uIndex, bool bNoValue, bool bHelp)
{
    if (bHelp || bNoValue)
    {
        Kelto_CommandConsole::Printf_Wide(u"%s", u"Return remote players kill count in current game");
        return true;
    }
    // A row with no member prints nothing but still succeeds, whereas MPRemotePlayerKills fails
    // when its player is not in the lobby.
    if (!Kelto_Lobby_System::GetLobby() || uIndex >= Kelto_Lobby_System::GetNumPlayers())
        return true;
    if (const Kelto_Lobby_Player* pxMember = Kelto_Lobby_System::GetPlayer(uIndex))
        Kelto_CommandConsole::Printf("%d", static_cast<int>(pxMember->GetData().aucProjectClientData[MP_LOBBY_KILLS_BYTE]));
    return true;
}

// Seconds left before the return to the lobby; it goes below 0 once the countdown is over, so
// callers test for 0 or less, not for equality.
f32 EndCountdownLeft()
{
    return Talmor_FrontEnd_MP::END_MATCH_COUNTDOWN - Talmor_Multiplayer_Game::GetTimeSinceMatchEnd();
}

bool MPEndMatchCountdownZero(bool bHelp)
{
    if (bHelp)
    {
        Kelto_CommandConsole::Printf_Wide(u"%s", u"Return true if time to return to lobby.");
        return true;
    }
    Kelto_CommandConsole::Printf(EndCountdownLeft() <= 0.0f ? "1" : "0");
    return true;
}

bool MPPopulateMatchEndTimer(unsigned uValue, bool bNoValue, bool bHelp)
{
    bool bResult = false;
    if (HelpOrNonZero(uValue, bNoValue, bHelp, u"Populate listbox with end game time.", &bResult))
        return bResult;
    // Rounding up keeps the display in step with MPEndMatchCountdownZero: 14.2 seconds after the
    // end, 0.8 is left and 1 is shown, so 0 does not appear before that command answers 1.
    Kelto_CommandConsole::Printf("%d", static_cast<int>(std::ceil(EndCountdownLeft())));
    return true;
}

bool MPIsTeamVictorious(bool bHelp)
{
    if (bHelp)
    {
        Kelto_CommandConsole::Printf_Wide(u"%s", u"Return true if local players team is victorious.");
        return true;
    }
    // Failure is kept apart from the answer 0: the command fails in a game without teams or when
    // the local player has no info, and prints 0 when the team has not won.
    if (!IsCurrentTeamGameType())
        return false;
    const Talmor_ClientEntity_PlayerInfo* pxInfo = Talmor_FrontEnd_MP::FindPlayerInfo(Talmor_Game_Core::GetPlayerGuid());
    if (!pxInfo)
        return false;
    // Both sides are widened to 64 bits so that they compare by value. At 32 bits, a team of -1
    // would equal an unsigned 4294967295.
    Kelto_CommandConsole::Printf(static_cast<s64>(pxInfo->GetTeam()) == static_cast<s64>(Talmor_Multiplayer_Game::GetWinningTeam())
                                     ? "1"
                                     : "0");
    return true;
}

bool MPIsTeamMatchADraw(bool bHelp)
{
    if (bHelp)
    {
        Kelto_CommandConsole::Printf_Wide(u"%s", u"Return true if team match is a draw.");
        return true;
    }
    if (!IsCurrentTeamGameType())
        return false;
    // A draw is a special value of the winning team, so during a draw this prints 1 and
    // MPIsTeamVictorious prints 0 for a player in a real team.
    Kelto_CommandConsole::Printf(Talmor_Multiplayer_Game::GetWinningTeam() == Talmor_Multiplayer_Game::WINNER_DRAW ? "1" : "0");
    return true;
}

// The team lists are kept in rank order: team 0's is the ranking of a game without teams.
bool MPMatchEndPosition(bool bHelp)
{
    if (bHelp)
    {
        Kelto_CommandConsole::Printf_Wide(u"%s", u"Return local players match position if a non-team game.");
        return true;
    }
    if (IsCurrentTeamGameType())
        return false;
    const u32 uLocal = Talmor_Game_Core::GetPlayerGuid();
    // The place is the index plus one, so the player at index 2 prints 3. A player who is not in
    // the list makes the command fail instead of printing a place.
    for (u32 u = 0; u < Talmor_Multiplayer_Game::GetNumPlayersInTeam(0); ++u)
        if (Talmor_Multiplayer_Game::GetTeamPlayerGuid(0, u) == uLocal)
        {
            Kelto_CommandConsole::Printf("%d", static_cast<int>(u + 1));
            return true;
        }
    return false;
}

} // namespace

u32 Talmor_FrontEnd_MP::GetTeamPageID()
{
    const u32 uTeams = Talmor_Settings::GetNumOfTeams();
    // Three teams give entry 2. The range is tested before the subtraction is used, so 0 teams
    // cannot wrap to a huge index.
    return uTeams >= 1 && uTeams <= 4 ? s_auMPTeamPages[uTeams - 1] : 0;
}

bool Talmor_FrontEnd_MP::IsTeamPageOpen()
{
    const u32 uPage = GetTeamPageID();
    // Page 0 stands for no page and is not asked about, so an unsupported number of teams answers
    // false.
    return uPage && Kelto_GUIMenu_System::IsMenuPageOpen(uPage);
}

void Talmor_FrontEnd_MP::OpenPlayerStatusPage()
{
    // Once the game is ending this page no longer opens; OpenResultsPage has the opposite
    // condition, so the same moment cannot open both.
    if (Talmor_Settings::IsGameEnding())
        return;
    // The pause page is closed even when the status page turns out to be open already.
    Talmor_FrontEnd_InGame::ClosePause(false);
    if (Kelto_GUIMenu_System::IsMenuPageOpen(PAGE_PLAYER_STATUS))
        return;
    // The second argument is the reverse of the kill camera variable, read at each opening, so a
    // change of the variable takes effect the next time.
    Kelto_GUIMenu_System::OpenMenuPage(PAGE_PLAYER_STATUS, !Kelto_CommandConsole::GetVar_Bool("Player.UseKillCamera"), false);
}

void Talmor_FrontEnd_MP::ClosePlayerStatusPage(bool bImmediate)
{
    if (Kelto_GUIMenu_System::IsMenuPageOpen(PAGE_PLAYER_STATUS))
        Kelto_GUIMenu_System::CloseMenuPage(PAGE_PLAYER_STATUS, bImmediate);
}

void Talmor_FrontEnd_MP::OpenResultsPage()
{
    if (Talmor_Settings::IsMultiplayer() && Talmor_Settings::IsGameEnding() &&
        !Kelto_GUIMenu_System::IsMenuPageOpen(PAGE_RESULTS))
        Kelto_GUIMenu_System::OpenMenuPage(PAGE_RESULTS, true, false);
}

void Talmor_FrontEnd_MP::OpenGameMessagePage()
{
    if (!Kelto_GUIMenu_System::IsMenuPageOpen(PAGE_GAME_MESSAGE))
        Kelto_GUIMenu_System::OpenMenuPage(PAGE_GAME_MESSAGE, false, false);
}

void Talmor_FrontEnd_MP::CloseGameMessagePage(bool bImmediate)
{
    if (Kelto_GUIMenu_System::IsMenuPageOpen(PAGE_GAME_MESSAGE))
        Kelto_GUIMenu_System::CloseMenuPage(PAGE_GAME_MESSAGE, bImmediate);
}

void Talmor_FrontEnd_MP::OpenChatPage(bool bTeamChat)
{
    // An open chat page is left as it is, channel included: asking for team chat while general
    // chat is open changes nothing.
    if ((bTeamChat && !IsCurrentTeamGameType()) || Kelto_GUIMenu_System::IsMenuPageOpen(PAGE_CHAT))
        return;
    // Starts from the general channel, which also remains when the player's info is missing or the
    // team is outside 0 to 3. Otherwise team 2, for example, gets channel 3.
    u8 ucChannel = MP_CHAT_EVERYONE;
    if (bTeamChat)
        if (const Talmor_ClientEntity_PlayerInfo* pxInfo = FindPlayerInfo(Talmor_Game_Core::GetPlayerGuid()))
        {
            const s32 iTeam = pxInfo->GetTeam();
            ucChannel = iTeam >= 0 && iTeam <= 3 ? static_cast<u8>(iTeam + 1) : MP_CHAT_EVERYONE;
        }
    // Every chat type is switched before the page opens, so the page starts with the channel
    // already chosen.
    for (u32 uType = 0; uType < KELTO_CHAT_NUM_TYPES; ++uType)
        Kelto_Chat::SetActiveChannel(uType, ucChannel);
    Kelto_GUIMenu_System::OpenMenuPage(PAGE_CHAT, true, false);
}

void Talmor_FrontEnd_MP::CloseChatPage()
{
    // Without an open page the function leaves early, and the channels stay as they are.
    if (!Kelto_GUIMenu_System::IsMenuPageOpen(PAGE_CHAT))
        return;
    Kelto_GUIMenu_System::CloseMenuPage(PAGE_CHAT, false);
    // Undoes the choice made by OpenChatPage for the same set of types, so that a team channel
    // does not outlive the page.
    for (u32 uType = 0; uType < KELTO_CHAT_NUM_TYPES; ++uType)
        Kelto_Chat::SetActiveChannel(uType, MP_CHAT_EVERYONE);
}

Talmor_ClientEntity_PlayerInfo* Talmor_FrontEnd_MP::FindPlayerInfo(u32 uGuid)
{
    return Talmor_ClientEntity_PlayerInfo::FindByGUID(uGuid);
}

void Talmor_FrontEnd_MP::RegisterConsoleCommands()
{
    // The net-link commands come first, as the multiplayer pages have them.
    Talmor_FrontEnd_MainMenu::RegisterNetLinkCommands();
    // The results and HUD pages run them, and on a server the operator can type them.
    Kelto_CommandConsole_AccessScope xScope(KELTO_CONSOLE_ACCESS_CONSOLE | KELTO_CONSOLE_ACCESS_DVS |
                                            KELTO_CONSOLE_ACCESS_GUIMENU);
    // xScope lives to the end of the function, so the commands below are registered while it is in
    // force; the net-link commands were registered before it began.
    typedef Kelto_CommandConsole C;
    C::AddCmd_UInt(u"Frontend.MP.GameTimeRemaining", &MPGameTimeRemaining);
    C::AddCmd_UInt(u"Frontend.MP.LocalPlayerKills", &MPLocalPlayerKills);
    C::AddCmd_UInt(u"Frontend.MP.RemotePlayerKills", &MPRemotePlayerKills);
    C::AddCmd_UInt(u"Frontend.MP.PlayerKills", &MPPlayerKills);
    C::AddCmd_Void(u"Frontend.MP.EndMatchCountdownZero", &MPEndMatchCountdownZero);
    C::AddCmd_UInt(u"Frontend.MP.PopulateMatchEndTimer", &MPPopulateMatchEndTimer);
    C::AddCmd_Void(u"Frontend.MP.IsTeamVictorious", &MPIsTeamVictorious);
    C::AddCmd_Void(u"Frontend.MP.IsTeamMatchADraw", &MPIsTeamMatchADraw);
    C::AddCmd_Void(u"Frontend.MP.MatchEndPosition", &MPMatchEndPosition);
}
