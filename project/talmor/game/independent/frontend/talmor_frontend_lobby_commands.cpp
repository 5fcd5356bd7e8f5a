// The console items through which the lobby page ("Frontend.Lobby."), the
// game-create filter page ("Frontend.Filter.") and the browse page
// ("Frontend.Browse.") reach the lobby frontend. Menu data calls them by name and
// shows what they print; a population command prints one row and answers whether
// the row exists. On the dedicated server the operator can type them.

#include <cmath>
#include <cstring>

#include "kelto/independent/core/kelto_hashedlocalisedtext.h"
#include "kelto/independent/core/kelto_printf.h"
#include "kelto/independent/core/kelto_stringutil.h"
#include "kelto/independent/core/kelto_texture_management.h"
#include "kelto/independent/guimenu/kelto_guimenu_widget_listbox.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/guimenu/kelto_guimenu_root.h"
#include "kelto/independent/guimenu/kelto_guimenu_system.h"
#include "kelto/independent/guimenu/kelto_guimenu_widget_base.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/online/kelto_chat.h"
#include "kelto/independent/network/online/kelto_lobby.h"
#include "kelto/independent/network/online/kelto_lobby_searchresults.h"
#include "kelto/independent/network/online/kelto_lobbysystem.h"
#include "kelto/independent/network/online/kelto_netlinkmanager.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworks.h"
#include "project/talmor/game/independent/core/profile/talmor_playerprofile.h"
#include "project/talmor/game/independent/core/talmor_core.h"
#include "project/talmor/game/independent/core/talmor_maprotation.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/dlc/dlc_assets/talmor_asset_metadata_level.h"
#include "project/talmor/game/independent/dlc/dlc_assets/talmor_levellist.h"
#include "project/talmor/game/independent/frontend/talmor_frontend.h"
#include "project/talmor/game/independent/frontend/talmor_frontend_3dmenuhandler.h"
#include "project/talmor/game/independent/frontend/talmor_frontend_lobby_internal.h"
#include "project/talmor/game/independent/multiplayer/talmor_multiplayer_gamerules.h"
#include "project/talmor/game/independent/guimenu/talmor_guimenu_messagebox_game.h"

namespace
{
// The handlers below share this one record with the rest of the lobby frontend. The console
// variables are registered with the addresses of its fields, so a menu or operator can change a
// host setting without passing through any setter. Where such a change needs follow-up work, a
// modified flag beside the field records it, and UpdateCreateSettings acts on the filter page's
// flags later.
Talmor_FrontEnd_LobbyModule& s = g_xTalmorFrontEndLobby;

const char NAME_MISSING[] = "NAME MISSING";
// Hashes of the two role names, looked up on Talmor_FrontEnd_Lobby::TEXT_PAGE by
// Cmd_GetPlayerSlot.
constexpr u32 TEXT_ROLE_0 = 0xD5ECC9F1;
constexpr u32 TEXT_ROLE_1 = 0xEB6CBB1D;
// Both the clamp for the typed score and the point where ParseScoreLimitText stops adding digits.
// One further digit on this value gives at most 10000009, which is far inside a u32.
constexpr u32 MAX_SCORE_LIMIT_TEXT_VALUE = 1000000;
// The ID of the lobby page's score-limit text box, which is editing while its state is 1024.
constexpr u32 SCORE_LIMIT_TEXT_WIDGET = 0x8CD9811F;
// Keeps the conversion to int in PrintCountdown defined when the start time is enormous or
// infinite.
constexpr f32 MAX_COUNTDOWN_SECONDS = 999999.0f;
// Ping thresholds of the browse list's bars, in milliseconds.
constexpr s32 PING_ONE_BAR = 400;
constexpr s32 PING_THREE_BARS = 150;
constexpr s32 PING_FOUR_BARS = 80;
constexpr s32 PING_FIVE_BARS = 40;
// One step serves both ping animations: the light that runs across while a ping is awaited and the
// delay between bars as a measured ping fills in.
constexpr u32 PING_BAR_STEP_MS = 50;
constexpr u32 NUM_PING_BARS = 5;
// Room for the filter's criteria and one more.
constexpr u32 MAX_BROWSE_CRITERIA = TALMOR_LOBBY_NUM_ATTRIBUTES + 1;

// ---------------------------------------------------------------------------
// Helpers.

// Prints the help text (a command without one prints nothing); true when asked for help.
bool Help(bool bHelp, const char* szHelp)
{
    // The text goes through "%s" and not as the format itself, so a percent sign in a help text is
    // printed as it stands.
    if (bHelp && szHelp)
        Kelto_CommandConsole::Printf("%s", szHelp);
    // The answer depends on the request alone, not on whether there was a text. A command with
    // null help must still skip its action when asked for help.
    return bHelp;
}

// A row command called without a number has no row to answer for, so it shows its help as if that
// had been asked for.
bool RowHelp(bool bNoParameter, bool bHelp, const char* szHelp) { return Help(bHelp || bNoParameter, szHelp); }

void PrintFlag(bool bValue) { Kelto_CommandConsole::Printf("%s", bValue ? "1" : "0"); }

void PrintEmpty() { Kelto_CommandConsole::Printf("%s", ""); }

// Null becomes an empty text, so callers can hand over the result of a lookup without checking it
// first.
void PrintWide(const Kelto_UnicodeChar* wszText) { Kelto_CommandConsole::Printf_Wide(u"%s", wszText ? wszText : u""); }

// The localised name of a map, "NAME MISSING" when the map has no header.
void PrintMapName(u32 uMap)
{
    if (const Talmor_Asset_Metadata_Level* pxLevel = Talmor_LevelList::FindLevel(uMap))
        PrintWide(pxLevel->GetPrintableName());
    else
        Kelto_CommandConsole::Printf("%s", NAME_MISSING);
}

// The display name of game types 0 to 3; "NAME MISSING" (false) for any other.
bool PrintGameTypeName(u32 uGameType)
{
    // The range is checked before the name is looked up, so NO_GAMETYPE (4) and numbers received
    // from elsewhere never reach the name table.
    if (uGameType >= Talmor_Settings::NUM_GAMETYPES)
    {
        Kelto_CommandConsole::Printf("%s", NAME_MISSING);
        // The list commands pass this false on as "no such row", which ends their list. The row
        // that ends it has still printed the placeholder name.
        return false;
    }
    PrintWide(Talmor_Multiplayer_GameRules::GetGameTypeName(static_cast<s32>(uGameType)));
    return true;
}

void PrintPreviewImage(u32 uMap)
{
    // The image goes to the list entry being populated; typed at the console it has none.
    if (!Kelto_GUIMenu_Widget_ListBox::GetPopulationEntry())
        return;
    // A negative index means "no texture yet". It covers both an unknown map and a level whose own
    // preview is absent, and the two cases share the placeholder below.
    int iTexture = -1;
    if (const Talmor_Asset_Metadata_Level* pxLevel = Talmor_LevelList::FindLevel(uMap))
    {
        iTexture = pxLevel->GetPreviewTextureIndex();
        KELTO_ASSERTF(iTexture > -1, "Map Header for %S is missing preview image", pxLevel->GetPrintableName());
    }
    if (iTexture < 0)
    {
        iTexture = Kelto_TextureManager::FindTextureByName("\\MapHeader\\MH_Placeholder.tga");
        KELTO_ASSERT(iTexture > -1, "Placeholder Map Header preview image is missing");
    }
    // Without even the placeholder the entry is left untouched, so a negative index is not handed
    // to the list box as a map's picture.
    if (iTexture < 0)
    {
        KELTO_ASSERT(false, "Map header preview image could not be found");
        return;
    }
    Kelto_GUIMenu_ImagePopulationData xImage(iTexture, 0.0f, 0.0f, 1.0f, 1.0f);
    xImage.bSetUVs = false;
    Kelto_GUIMenu_Widget_ListBox::SetPopulationImage(xImage);
}

bool IsSingleRow(unsigned uRow) { return uRow == 0; }

// May be null when there is no lobby, so callers test the result before they use it.
Kelto_Lobby* Lobby() { return Kelto_Lobby_System::GetLobby(); }

// The player's role as the lobby page shows it: 0 while roles cannot be chosen.
u8 RoleOf(const Kelto_Lobby_Player& rxPlayer)
{
    // The stored role byte may hold ROLE_NONE or an earlier choice. While CanSelectRole is false
    // it is hidden, and the role commands all see role 0.
    if (!Talmor_FrontEnd_Lobby::CanSelectRole())
        return 0;
    return rxPlayer.GetData().aucProjectClientData[Talmor_FrontEnd_Lobby::CLIENTDATA_ROLE];
}

// The further of the profile's current single-player and co-op levels in campaign order.
u8 LocalCampaignProgress()
{
    // The result is published as one byte of the local player's lobby data by Cmd_EnterLobby, and
    // other machines read it in HighestCampaignProgress. With a single-player index of 3 and a
    // co-op index of 5 it is 5.
    const Talmor_GeneralGameSettings& rxGeneral = g_xPlayerProfile.GetGeneralGameSettings();
    int iProgress = Talmor_LevelList::GetCampaignLevelIndex(rxGeneral.m_uLastSinglePlayerLevel, false);
    const int iCoop = Talmor_LevelList::GetCampaignLevelIndex(rxGeneral.m_uLastCoopLevel, true);
    if (iCoop > iProgress)
        iProgress = iCoop;
    // A negative index, from a level with no place in the campaign order, counts as no progress.
    if (iProgress < 0)
        return 0;
    // Held at 255 because the lobby data has one byte for it: an index of 300 cast directly would
    // wrap to 44 and lock maps the player has reached.
    return iProgress > 255 ? 255 : static_cast<u8>(iProgress);
}

// The furthest campaign progress of the lobby's players, at least 1.
int HighestCampaignProgress()
{
    // Starting from 1 keeps campaign positions 0 and 1 open in Cmd_PopulateMapList even with no
    // lobby, no players or players without progress.
    int iHighest = 1;
    if (!Kelto_Lobby_System::IsInitialised())
        return iHighest;
    if (const Kelto_Lobby* pxLobby = Lobby())
        for (u32 u = 0; u < pxLobby->GetNumPlayers(); ++u)
            if (const Kelto_Lobby_Player* pxPlayer = pxLobby->GetPlayer(u))
            {
                // This byte is what each player's machine wrote on entering the lobby page, so
                // progress made after that does not show until it is written again.
                const int iProgress = pxPlayer->GetData().aucProjectClientData[Talmor_FrontEnd_Lobby::CLIENTDATA_CAMPAIGN];
                if (iProgress > iHighest)
                    iHighest = iProgress;
            }
    return iHighest;
}

bool AreLevelsUnlocked()
{
    // The frontend's cheat variable, when the frontend registered it.
    const Kelto_CommandConsole::Var* pxVar = Kelto_CommandConsole::FindVar(u"Frontend.Cheat.UnlockLevels");
    // The type is tested before the value is read, because the value is a union and its bool
    // pointer means something only for a boolean variable. An absent variable, another type or a
    // null pointer all count as locked.
    return pxVar && pxVar->GetType() == Kelto_CommandConsole_VarRepository::TYPE_BOOLEAN && pxVar->m_xData.uPtrVal.pb &&
           *pxVar->m_xData.uPtrVal.pb;
}

void SetScoreLimitMaximum(u32 uMaximum)
{
    // The variable is registered with a limit of 99, and ResetCreateSettings replaces that with
    // the limit of the game type. Before registration there is no variable to find and the call
    // does nothing.
    if (Kelto_CommandConsole::Var* pxVar = Kelto_CommandConsole::FindVar(u"Frontend.Lobby.ScoreLimit"))
        pxVar->m_xData.xUpperLimit.i = static_cast<int>(uMaximum);
}

// The score typed into the filter page: optional blanks and sign, then decimal digits;
// no digits gives 0; the value is held within 0 to 1000000 however long the text is.
u32 ParseScoreLimitText(const Kelto_UnicodeChar* wszText, u32 uLength)
{
    // Every loop here is bounded by uLength, so a text that fills the buffer is not overrun. A
    // terminator before that ends the number, since it is neither a blank nor a digit.
    u32 u = 0;
    while (u < uLength && (wszText[u] == u' ' || wszText[u] == u'\t'))
        ++u;
    bool bNegative = false;
    // A plus sign is consumed as well as a minus sign, but only the minus is remembered. It makes
    // the final result 0, so "-5" gives 0 and "+5" gives 5.
    if (u < uLength && (wszText[u] == u'-' || wszText[u] == u'+'))
        bNegative = wszText[u++] == u'-';
    u32 uValue = 0;
    bool bDigits = false;
    for (; u < uLength && wszText[u] >= u'0' && wszText[u] <= u'9'; ++u)
    {
        // Set apart from the value so that later digits can be skipped once the value is past the
        // maximum. "99999999" stops growing at 9999999, the remaining digit is read and ignored,
        // and the result is clamped to 1000000.
        bDigits = true;
        if (uValue <= MAX_SCORE_LIMIT_TEXT_VALUE)
            uValue = uValue * 10 + static_cast<u32>(wszText[u] - u'0');
    }
    if (!bDigits || bNegative)
        return 0;
    return uValue > MAX_SCORE_LIMIT_TEXT_VALUE ? MAX_SCORE_LIMIT_TEXT_VALUE : uValue;
}

// Reads byte 1 of the data block the host published, straight from the search result. A non-zero
// value hides the game's details in the list columns and makes Cmd_ListJoinGame refuse it.
bool IsChallengeLocked(const Kelto_Lobby_SearchResult& rxResult) { return rxResult.xAttributes.aucBlock[1] != 0; }

// The browse page's server type, 0 to 2, goes straight through as the lobby type. The code that
// leaves browsing sets it back to 0 so that a later lobby operation does not inherit the filter.
void SetSearchType(s32 iType) { Kelto_Lobby_System::SetLobbyType(static_cast<u32>(iType)); }

// A population command of one row (row 0), printed by PRINT.
template <const char* HELP, void (*PRINT)()> bool Cmd_SingleRow(unsigned uRow, bool bNoParameter, bool bHelp)
{
    // Help answers true, like a row that exists, so false keeps its one meaning of "no such row".
    if (RowHelp(bNoParameter, bHelp, HELP))
        return true;
    // Row 1 and beyond answer false without printing, which stops the list box after its single
    // entry.
    if (!IsSingleRow(uRow))
        return false;
    PRINT();
    return true;
}

// A query that prints "1" or "0".
template <const char* HELP, bool (*QUERY)()> bool Cmd_Query(bool bHelp)
{
    if (!Help(bHelp, HELP))
        PrintFlag(QUERY());
    return true;
}

// The help texts are named arrays because a string literal cannot be a template argument.
// Cmd_SingleRow and Cmd_Query take their texts that way, since the console calls a plain function
// with no room for extra data.
constexpr char HELP_IS_READY[] = "Checks if local player is ready.";
constexpr char HELP_CAN_START_GAME[] = "Checks if lobby is in a state for host to begin a match.";
constexpr char HELP_LIST_SCORE_LIMIT[] = "Display score limit set for lobby";
constexpr char HELP_LIST_TIME_LIMIT[] = "Display time limit in seconds set for lobby";
constexpr char HELP_LIST_RESPAWN_TIME[] = "Display respawn time in seconds set for lobby";
constexpr char HELP_MAP_NAME[] = "Populate listbox with current map localised name.";
constexpr char HELP_MAP_GAMETYPE[] = "Populate listbox with current map gametype.";
constexpr char HELP_MAP_PREVIEW[] = "Populates a list box with the preview image of a map";
constexpr char HELP_IS_MATCH_LAUNCHING[] = "Returns true if the match launch countdown has begun.";
constexpr char HELP_COUNTDOWN[] = "Populate listbox with current countdown time.";
constexpr char HELP_CAN_SELECT_ROLE[] = "Return if player can select role.";
constexpr char HELP_INVALID_ROLES[] = "Return if both players have selected the same role, which is invalid";
constexpr char HELP_IS_EDITING_SCORE_LIMIT[] = "Returns true if the score limit text widget is in edit mode.";
constexpr char HELP_SCORE_LIMIT_TEXT[] = "Returns the score limit in a format a listbox can render.";

void PrintNumber(u32 uValue) { Kelto_CommandConsole::Printf("%d", static_cast<int>(uValue)); }
void PrintScoreLimit() { PrintNumber(s.xHost.xRules.uScoreLimit); }
// Seconds, whatever the command's name says.
void PrintTimeLimit() { PrintNumber(s.xHost.xRules.uTimeLimitSeconds); }
void PrintRespawnTime() { PrintNumber(s.xHost.xRules.uRespawnTimeSeconds); }
void PrintCurrentMapName() { PrintMapName(s.xHost.uMap); }
void PrintCurrentGameType() { PrintGameTypeName(s.xHost.ucGameType); }
void PrintCurrentPreviewImage() { PrintPreviewImage(s.xHost.uMap); }
void PrintScoreLimitText() { PrintWide(s.awcScoreLimitText); }

void PrintCountdown()
{
    // With no countdown running (start time 0) the full length is shown, so the page prints "05"
    // before the countdown begins.
    f32 fSeconds = Talmor_FrontEnd_Lobby::START_COUNTDOWN_SECONDS;
    const f32 fStart = s.xHost.xRules.fMatchStartTime;
    if (fStart != 0.0f)
    {
        // The start time comes from the host: a time long past, far off or not a number
        // still gives a number of seconds that can be printed.
        const f32 fLeft = std::ceil(fStart - Kelto_Timers::GetSyncedTime());
        // With a start time of 103.0 and a network time of 100.4, the 2.6 seconds left round up to
        // 3 and print as "03". A value that is not a number fails the comparison and becomes 0; an
        // infinite one is cut to the maximum.
        fSeconds = fLeft > 0.0f ? std::fmin(fLeft, MAX_COUNTDOWN_SECONDS) : 0.0f;
    }
    Kelto_CommandConsole::Printf("%02d", static_cast<int>(fSeconds));
}

bool IsMatchLaunching()
{
    // In a lobby whose match is already running, a start time alone does not mean that this player
    // is about to enter. There the local player must also be ready before the page shows a launch.
    return s.xHost.xRules.fMatchStartTime != 0.0f &&
           (!Kelto_Lobby_System::IsJoiningGameInProgress() || Talmor_FrontEnd_Lobby::IsLocalPlayerReady());
}

// The menu item asks for the invalid case, so the answer is turned round here to fit Cmd_Query.
bool AreRolesInvalid() { return !Talmor_FrontEnd_Lobby::AreRolesValid(); }

bool IsEditingScoreLimitText()
{
    // The cast gives null both for an ID that is not found and for a widget of an unrelated type,
    // so one test covers the two.
    const Kelto_GUIMenu_Widget_Base* pxWidget =
        dynamic_cast<const Kelto_GUIMenu_Widget_Base*>(Kelto_GUIMenu_System::FindWidgetByID(SCORE_LIMIT_TEXT_WIDGET));
    return pxWidget && pxWidget->GetCurrentState() == KELTO_GUIMENU_WIDGET_STATE_EDITING;
}

bool IsRefreshing() { return Kelto_Lobby_System::GetSearchState() == KELTO_LOBBY_SEARCHSTATE_SEARCHING; }

bool HasNoResults()
{
    // False while a search is running, so the page does not claim an empty list before the answers
    // are in. Before a first search it can be true.
    return Kelto_Lobby_System::GetSearchState() != KELTO_LOBBY_SEARCHSTATE_SEARCHING &&
           Kelto_Lobby_System::GetNumSearchResults() == 0;
}

bool CanRefresh()
{
    // The state that processes results also blocks a new search, because the list is still being
    // filled. Refresh applies this same test, so the menu's enabled state and the action agree.
    const u32 uState = Kelto_Lobby_System::GetSearchState();
    return Kelto_Lobby_System::IsInitialised() && uState != KELTO_LOBBY_SEARCHSTATE_SEARCHING &&
           uState != KELTO_LOBBY_SEARCHSTATE_PROCESSING_RESULTS;
}

// ---------------------------------------------------------------------------
// The lobby page.

bool Cmd_Initialise(bool bHelp)
{
    // No help text exists, so nothing is printed, but the return still keeps a help request from
    // bringing the lobby up.
    if (Help(bHelp, nullptr))
        return true;
    // The lobby system needs the link that only a local player's pages bring up.
    if (!Talmor_FrontEnd_Lobby::IsInitialised() && Talmor_FrontEnd_Lobby::HasLocalPlayer())
        Talmor_FrontEnd_Lobby::Initialise();
    return true;
}

// What a hosting dedicated server's operator loses by a lobby command: its waiting players,
// and the lobby's TCP port (the new lobby listens on another).
void SayWhatLeavingDoesToADedicatedLobby(const char* szCommand, const char* szWhen)
{
    // Silent unless this machine is a dedicated server, hosts the lobby and that lobby exists. For
    // a player at the menu there is nothing to say.
    if (!Kelto_Lobby_System::IsHostingDedicatedServer() || !Kelto_Lobby_System::IsHost() ||
        Kelto_Lobby_System::GetState() == KELTO_LOBBY_STATE_INVALID)
        return;
    // Count and port are read from the live lobby, so callers must print this before they leave or
    // shut down.
    const u32 uPlayers = Kelto_Lobby_System::GetNumPlayers();
    Kelto_CommandConsole::Printf("%s: the lobby on TCP port %u is closed, its %u waiting player%s dropped.", szCommand,
                                 static_cast<u32>(Kelto_Lobby_System::GetHostPort()), uPlayers, uPlayers == 1 ? "" : "s");
    Kelto_CommandConsole::Printf("A new lobby is hosted %s, on another TCP port; the game's UDP port stays.", szWhen);
}

bool Cmd_Shutdown(bool bHelp)
{
    if (Help(bHelp, nullptr))
        return true;
    if (Talmor_FrontEnd_Lobby::IsInitialised())
    {
        SayWhatLeavingDoesToADedicatedLobby("Frontend.Lobby.Shutdown", "once the link is back");
        // Records a failed lobby, one of the two reasons for which Update tells the hosting state
        // to leave. It is set before the module goes down, while the record still describes the
        // lobby being given up.
        s.bFailed = true;
        // The argument keeps the lobby system itself out of this shutdown. The link is dropped
        // afterwards, once the frontend has let go of the lobby.
        Talmor_FrontEnd_Lobby::Shutdown(false);
        Kelto_NetLinkManager::Disconnect();
    }
    return true;
}

bool Cmd_ShutdownAndOnBackCutscene(const char* szCutscene, bool bNoParameter, bool bHelp)
{
    // Each of the two calls deals with a help request by itself. A missing cutscene name does not
    // stop the shutdown; it is passed on for the cutscene command to answer.
    Cmd_Shutdown(bHelp);
    Talmor_FrontEnd_3DMenuHandler::ActivateCutscene(szCutscene, bNoParameter, bHelp);
    return true;
}

bool Cmd_EnterLobby(bool bHelp)
{
    if (Help(bHelp, "Called when entering a lobby menu."))
        return true;
    // The lobby talks on channel 0 alone, so channels 1, 2 and 6 are removed first. Channel 0 is
    // then added before it is made the active one of every chat type.
    for (u8 ucChannel : {1, 2, 6})
        Kelto_Chat::RemoveChannel(KELTO_CHAT_BOTH_TYPES, ucChannel);
    Kelto_Chat::AddChannel(KELTO_CHAT_BOTH_TYPES, 0);
    for (u32 uType = 0; uType < KELTO_CHAT_NUM_TYPES; ++uType)
        Kelto_Chat::SetActiveChannel(uType, 0);
    // The local data is replaced as one block, so it is copied, changed in one byte and written
    // back. Building a fresh block here would wipe the player's role and lobby state.
    u8 aucData[sizeof(Kelto_Lobby_PlayerData::aucProjectClientData)];
    std::memcpy(aucData, Kelto_Lobby_System::GetLocalProjectClientData(), sizeof(aucData));
    aucData[Talmor_FrontEnd_Lobby::CLIENTDATA_CAMPAIGN] = LocalCampaignProgress();
    Kelto_Lobby_System::SetLocalProjectClientData(aucData);
    return true;
}

bool Cmd_UpdateLobby(bool bHelp)
{
    if (Help(bHelp, "Called when in the lobby menu."))
        return true;
    // The pregame pages of one to four teams close at once.
    for (u32 uPage = 0x2C356652u; uPage <= 0x2C356655u; ++uPage)
        if (Kelto_GUIMenu_System::IsMenuPageOpen(uPage))
            Kelto_GUIMenu_System::CloseMenuPage(uPage, true);
    return true;
}

bool Cmd_LeaveLobby(bool bHelp)
{
    if (Help(bHelp, "Called when leaving a lobby menu."))
        return true;
    Kelto_Chat::RemoveChannel(KELTO_CHAT_BOTH_TYPES, 0);
    // The page of the game settings' team count: 1 to 4 teams have a page each.
    const u32 uTeams = Talmor_Settings::GetNumOfTeams();
    // The four pages have consecutive IDs, so the team count selects one: 1 team gives 0x2C356652
    // and 4 teams give 0x2C356655. A count outside 1 to 4 has no page and closes nothing.
    if (uTeams >= 1 && uTeams <= 4)
        Kelto_GUIMenu_System::CloseMenuPage(0x2C356652u + uTeams - 1, false);
    Talmor_FrontEnd::ClearPregamePageOpened();
    return true;
}

bool Cmd_CreateGame(bool bHelp)
{
    if (Help(bHelp, "Create Lobby from hosts settings."))
        return true;
    // On a dedicated server the command does nothing, because its own hosting creates the lobby
    // and a second request would interfere.
    if (Talmor_FrontEnd_Lobby::HasLocalPlayer())
        Talmor_FrontEnd_Lobby::CreateLobbyFromHostSettings();
    return true;
}

bool Cmd_LeaveGameLobby(bool bHelp)
{
    if (Help(bHelp, nullptr))
        return true;
    // Printed before leaving, while the lobby still has its players and port. Unlike Cmd_Shutdown
    // this command keeps the link up, hence the different wording for when a new lobby follows.
    SayWhatLeavingDoesToADedicatedLobby("Frontend.Lobby.LeaveGameLobby", "at once");
    Kelto_Lobby_System::LeaveLobby(KELTO_NDR_CLIENTQUIT);
    Talmor_FrontEnd_3DMenuHandler::ActivateCutscene("pregame-multiplayer", false, false);
    return true;
}

bool Cmd_OnBackKeypress(bool bHelp)
{
    if (Help(bHelp, "Responds to the user pressing back to get out of the lobby"))
        return true;
    // Only asks the question. Nothing is left or closed here, so the lobby stays as it is while
    // the box is open.
    Talmor_GUIMenu_MessageBox_Confirm::Get().ActivateGoBack(Kelto_GUIMenu_MessageBox::FLAG_YES_NO);
    return true;
}

bool Cmd_PopulateMapList(unsigned uRow, bool bNoParameter, bool bHelp)
{
    if (RowHelp(bNoParameter, bHelp, "Populates a list box with a list of available maps to play"))
        return true;
    // This index is the game type itself. The filter page's index is different: there 0 stands for
    // "any" and the game types start at 1.
    const s32 iGameType = s.iLobbyGameTypeIndex;
    if (uRow >= Talmor_FrontEnd_Lobby_NumMapsOfGameType(iGameType))
        return false;
    const u32 uMap = Talmor_FrontEnd_Lobby_MapOfGameType(static_cast<s32>(uRow), iGameType);
    // The position decides how far the list runs. With a highest progress of 3, positions 0 to 3
    // are listed and the first map at 4 ends the list, so maps behind it are not offered either. A
    // map with a negative position passes the test.
    const int iPosition = Talmor_LevelList::GetCampaignLevelIndex(uMap, true);
    // The list ends at the first map no player of the lobby has reached.
    if (HighestCampaignProgress() < iPosition && !AreLevelsUnlocked())
        return false;
    PrintMapName(uMap);
    return true;
}

bool Cmd_PopulateGameTypeList(unsigned uRow, bool bNoParameter, bool bHelp)
{
    if (RowHelp(bNoParameter, bHelp, "Prints the name of the currently selected game type lobby index"))
        return true;
    // Rows and game types are the same numbers here, so the name lookup's own range check also
    // ends the list.
    return PrintGameTypeName(uRow);
}

bool Cmd_ToggleBulletDrop(bool bHelp)
{
    // Changes the local host settings and publishes nothing by itself. The friendly fire toggle
    // works the same way.
    if (!Help(bHelp, "Toggle bullet drop on/off"))
        s.xHost.xRules.bBulletDrop = !s.xHost.xRules.bBulletDrop;
    return true;
}

bool Cmd_ToggleFriendlyFire(bool bHelp)
{
    if (!Help(bHelp, "Toggle Friendly Fire on/off"))
        s.xHost.xRules.bFriendlyFire = !s.xHost.xRules.bFriendlyFire;
    return true;
}

bool Cmd_GetPlayerSlot(unsigned uRow, bool bNoParameter, bool bHelp)
{
    if (RowHelp(bNoParameter, bHelp, "Populate list box with player slot"))
        return true;
    const Kelto_Lobby* pxLobby = Lobby();
    const Kelto_Lobby_Player* pxPlayer = pxLobby && uRow < pxLobby->GetNumPlayers() ? pxLobby->GetPlayer(uRow) : nullptr;
    // A row without a player counts as handled and prints nothing. Cmd_GetPlayerRole answers false
    // for the same row, so the two cannot be swapped in menu data that relies on the end of the
    // list.
    if (!pxPlayer)
        return true;
    const u8 ucRole = RoleOf(*pxPlayer);
    // Zero marks "no text", so a player with ROLE_NONE gets an empty line. The text page is asked
    // whether it has the string before the string is fetched.
    const u32 uText = ucRole == 0 ? TEXT_ROLE_0 : (ucRole == 1 ? TEXT_ROLE_1 : 0);
    const u32 uPage = Talmor_FrontEnd_Lobby::TEXT_PAGE;
    PrintWide(uText && Kelto_HashedLocalisedText::HasString(uPage, uText) ? Kelto_HashedLocalisedText::GetString(uPage, uText)
                                                                          : nullptr);
    return true;
}

bool Cmd_GetPlayerRole(unsigned uRow, bool bNoParameter, bool bHelp)
{
    if (RowHelp(bNoParameter, bHelp, "Returns player role, Sniper=0, Spotter=1"))
        return true;
    const Kelto_Lobby* pxLobby = Lobby();
    const Kelto_Lobby_Player* pxPlayer = pxLobby && uRow < pxLobby->GetNumPlayers() ? pxLobby->GetPlayer(uRow) : nullptr;
    if (!pxPlayer)
        return false;
    // Prints the stored number as it is, so a player who has chosen no role shows as 2 while roles
    // can be selected.
    Kelto_CommandConsole::Printf("%d", static_cast<int>(RoleOf(*pxPlayer)));
    return true;
}

bool Cmd_ToggleLocalPlayerSlot(bool bHelp)
{
    if (Help(bHelp, "Toggle player slot"))
        return true;
    u8 aucData[sizeof(Kelto_Lobby_PlayerData::aucProjectClientData)];
    std::memcpy(aucData, Kelto_Lobby_System::GetLocalProjectClientData(), sizeof(aucData));
    u8& rucRole = aucData[Talmor_FrontEnd_Lobby::CLIENTDATA_ROLE];
    // Flips the lowest bit and drops the rest: 0 becomes 1 and 1 becomes 0. ROLE_NONE (2) has a
    // clear lowest bit, so the first toggle of an undecided player gives role 1.
    rucRole = static_cast<u8>(~rucRole & 1);
    Kelto_Lobby_System::SetLocalProjectClientData(aucData);
    return true;
}

// The team commands, one set per team 1 to 4 (team index TEAM).
const Kelto_Lobby_Player* TeamPlayer(u8 ucTeam, unsigned uRow)
{
    const Kelto_Lobby* pxLobby = Lobby();
    // The row counts within the team, not within the lobby, and is checked against that team's
    // size. Null covers both no lobby and no such player, which lets the commands below end their
    // lists with one test.
    if (!pxLobby || uRow >= pxLobby->GetNumPlayersForTeam(ucTeam))
        return nullptr;
    return pxLobby->GetTeamPlayer(ucTeam, uRow);
}

// The team is a template parameter because the console passes a handler only the row and two
// flags; each team therefore needs functions of its own.
template <u8 TEAM> bool Cmd_TeamGetTeamName(unsigned uRow, bool bNoParameter, bool bHelp)
{
    if (RowHelp(bNoParameter, bHelp, "Populate listbox with players name."))
        return true;
    const Kelto_Lobby* pxLobby = Lobby();
    if (!pxLobby || !IsSingleRow(uRow))
        return false;
    PrintWide(pxLobby->GetTeamName(TEAM));
    return true;
}

template <u8 TEAM> bool Cmd_TeamGetPlayerName(unsigned uRow, bool bNoParameter, bool bHelp)
{
    if (RowHelp(bNoParameter, bHelp, "Populate listbox with players name."))
        return true;
    const Kelto_Lobby_Player* pxPlayer = TeamPlayer(TEAM, uRow);
    if (!pxPlayer)
        return false;
    PrintWide(pxPlayer->GetName());
    return true;
}

template <u8 TEAM> bool Cmd_TeamGetPlayerLatency(unsigned uRow, bool bNoParameter, bool bHelp)
{
    if (RowHelp(bNoParameter, bHelp, "Populate listbox with players latency."))
        return true;
    const Kelto_Lobby_Player* pxPlayer = TeamPlayer(TEAM, uRow);
    // A ping of 0 means no figure to show. The line is blank but the row still exists, so the
    // answer is true and the latency column stays level with the names. Only an absent player ends
    // the list.
    if (!pxPlayer || pxPlayer->GetPing() == 0)
    {
        PrintEmpty();
        return pxPlayer != nullptr;
    }
    Kelto_CommandConsole::Printf("%d ms", static_cast<int>(pxPlayer->GetPing()));
    return true;
}

template <u8 TEAM> bool Cmd_TeamIsPlayerHost(unsigned uRow, bool bNoParameter, bool bHelp)
{
    if (RowHelp(bNoParameter, bHelp, "Return if player is host."))
        return true;
    const Kelto_Lobby_Player* pxPlayer = TeamPlayer(TEAM, uRow);
    if (!pxPlayer)
        return false;
    // The lobby needs no null test here: TeamPlayer returns a player only after it found the
    // lobby.
    PrintFlag(pxPlayer->GetClientID() == Lobby()->GetHostClientID());
    return true;
}

template <u8 TEAM> bool Cmd_TeamIsPlayerReady(unsigned uRow, bool bNoParameter, bool bHelp)
{
    if (RowHelp(bNoParameter, bHelp, "Return if player is ready."))
        return true;
    const Kelto_Lobby_Player* pxPlayer = TeamPlayer(TEAM, uRow);
    if (!pxPlayer)
        return false;
    PrintFlag(pxPlayer->IsReady());
    return true;
}

// The arguments are the row, whether the number was left out, and whether help was asked for.
typedef bool (*RowHandler)(unsigned, bool, bool);

template <u8 TEAM> struct TeamHandlers
{
    // The order must match the columns of s_apwcNames in RegisterTeamCommands. The two tables are
    // paired by index alone, so swapping entries in one would put a command's name on another's
    // handler.
    static constexpr RowHandler apfn[5] = {&Cmd_TeamGetTeamName<TEAM>, &Cmd_TeamGetPlayerName<TEAM>,
                                           &Cmd_TeamGetPlayerLatency<TEAM>, &Cmd_TeamIsPlayerHost<TEAM>,
                                           &Cmd_TeamIsPlayerReady<TEAM>};
};

void RegisterTeamCommands()
{
    static const Kelto_UnicodeChar* const s_apwcNames[4][5] = {
        {u"Frontend.Lobby.Team1.GetTeamName", u"Frontend.Lobby.Team1.GetPlayerName",
         u"Frontend.Lobby.Team1.GetPlayerLatency", u"Frontend.Lobby.Team1.IsPlayerHost",
         u"Frontend.Lobby.Team1.IsPlayerReady"},
        {u"Frontend.Lobby.Team2.GetTeamName", u"Frontend.Lobby.Team2.GetPlayerName",
         u"Frontend.Lobby.Team2.GetPlayerLatency", u"Frontend.Lobby.Team2.IsPlayerHost",
         u"Frontend.Lobby.Team2.IsPlayerReady"},
        {u"Frontend.Lobby.Team3.GetTeamName", u"Frontend.Lobby.Team3.GetPlayerName",
         u"Frontend.Lobby.Team3.GetPlayerLatency", u"Frontend.Lobby.Team3.IsPlayerHost",
         u"Frontend.Lobby.Team3.IsPlayerReady"},
        {u"Frontend.Lobby.Team4.GetTeamName", u"Frontend.Lobby.Team4.GetPlayerName",
         u"Frontend.Lobby.Team4.GetPlayerLatency", u"Frontend.Lobby.Team4.IsPlayerHost",
         u"Frontend.Lobby.Team4.IsPlayerReady"},
    };
    // The teams are written out because a template argument must be a constant; the loop variable
    // below could not select the handlers directly. Entry N holds the functions for team index N,
    // named Team N+1.
    static const RowHandler* const s_apfnTeams[4] = {TeamHandlers<0>::apfn, TeamHandlers<1>::apfn,
                                                     TeamHandlers<2>::apfn, TeamHandlers<3>::apfn};
    for (u32 uTeam = 0; uTeam < 4; ++uTeam)
        for (u32 u = 0; u < 5; ++u)
            Kelto_CommandConsole::AddCmd_UInt(s_apwcNames[uTeam][u], s_apfnTeams[uTeam][u]);
}

bool Cmd_GetPlayerName(unsigned uRow, bool bNoParameter, bool bHelp)
{
    if (RowHelp(bNoParameter, bHelp, "Project version of GetPlayerName, updating always"))
        return true;
    const Kelto_Lobby* pxLobby = Lobby();
    const Kelto_Lobby_Player* pxPlayer = pxLobby && uRow < pxLobby->GetNumPlayers() ? pxLobby->GetPlayer(uRow) : nullptr;
    // Answers true whether or not the row has a player, so a page with fixed rows gets a blank
    // line when someone leaves instead of an old name.
    if (pxPlayer)
        PrintWide(pxPlayer->GetName());
    else
        PrintEmpty();
    return true;
}

bool Cmd_GetLocalPlayerIndex(bool bHelp)
{
    if (Help(bHelp, "Get local player index"))
        return true;
    const Kelto_Lobby* pxLobby = Lobby();
    if (!pxLobby)
        return false;
    // Stays 0 when no player in the lobby is local, which cannot be told apart from a local player
    // in the first place. No lobby at all answers false.
    u32 uIndex = 0;
    for (u32 u = 0; u < pxLobby->GetNumPlayers(); ++u)
        if (const Kelto_Lobby_Player* pxPlayer = pxLobby->GetPlayer(u); pxPlayer && pxPlayer->IsLocal())
        {
            uIndex = u;
            break;
        }
    Kelto_CommandConsole::Printf("%d", static_cast<int>(uIndex));
    return true;
}

// ---------------------------------------------------------------------------
// The game-create filter page.

bool Cmd_FilterInit(bool bHelp)
{
    // ResetCreateSettings finishes by applying the new values, so the page needs no separate
    // update after this.
    if (!Help(bHelp, "Called on entry to game create filter menu"))
        Talmor_FrontEnd_Lobby::ResetCreateSettings();
    return true;
}

bool Cmd_FilterUpdate(bool bHelp)
{
    // Cheap to call on every update of the page: work is done only for an index whose modified
    // flag is set.
    if (!Help(bHelp, "Called on update of game create filter menu"))
        Talmor_FrontEnd_Lobby::UpdateCreateSettings();
    return true;
}

bool Cmd_FilterDeInit(bool bHelp)
{
    // There is nothing to undo on closing. The command exists so that the page's call finds a
    // handler and its help.
    Help(bHelp, "Called on closing of game create filter menu");
    return true;
}

bool Cmd_AddMapToRotation(bool bHelp)
{
    if (Help(bHelp, "Add selected map and parameters to map rotation"))
        return true;
    // A page with no level chosen yet (or an operator typing it) is answered, not reported.
    if (!Talmor_LevelList::FindLevel(s.xHost.uMap))
    {
        Kelto_CommandConsole::Printf("%s", "No map selected to add to the rotation.");
        return false;
    }
    // The rotation keeps a team count of 1 for games that are not team games.
    Talmor_MapRotation::AddMapToRotation(s.xHost.uMap, Talmor_Settings::GetGameType(),
                                         static_cast<s32>(s.xHost.xRules.uTimeLimitSeconds),
                                         static_cast<s32>(s.xHost.xRules.uScoreLimit), 2);
    return true;
}

bool Cmd_RemoveMapFromRotation(unsigned uEntry, bool bNoParameter, bool bHelp)
{
    if (RowHelp(bNoParameter, bHelp, "Remove selected map and parameters from map rotation"))
        return true;
    // An entry past the end is ignored and still answered with true, so a stale list selection
    // leaves the rotation as it was.
    if (uEntry < Talmor_MapRotation::GetNumMapsInRotation())
        Talmor_MapRotation::RemoveMapFromRotation(uEntry);
    return true;
}

bool Cmd_ClearMapRotation(bool bHelp)
{
    if (!Help(bHelp, "Clear map rotation"))
        Talmor_MapRotation::ClearMapRotation();
    return true;
}

// The map of a row of the display-name and preview lists: over every map, with an
// empty "any" row first while the browse filter is open. False past the last map;
// bAny for the "any" row.
bool MapOfFilterRow(unsigned uRow, u32& ruMap, bool& rbAny)
{
    // Cleared first so that the caller's value is right on every return. ruMap is written only for
    // a real map and must not be used when rbAny is true.
    rbAny = false;
    if (s.bBrowseFilterOpen)
    {
        if (uRow == 0)
        {
            rbAny = true;
            return true;
        }
        // Takes the "any" row out of the count: while the browse filter is open, row 1 is map 0.
        // Row 0 has already returned, so this cannot wrap.
        --uRow;
    }
    // Game type -1 selects the list over all game types. Count and lookup must use the same value,
    // or a row could pass the check and fall outside the list.
    if (uRow >= Talmor_FrontEnd_Lobby_NumMapsOfGameType(-1))
        return false;
    ruMap = Talmor_FrontEnd_Lobby_MapOfGameType(static_cast<s32>(uRow), -1);
    return true;
}

bool Cmd_PopulateMapDisplayName(unsigned uRow, bool bNoParameter, bool bHelp)
{
    if (RowHelp(bNoParameter, bHelp, "Populates a list box with the localised name of a map"))
        return true;
    u32 uMap = 0;
    bool bAny = false;
    if (!MapOfFilterRow(uRow, uMap, bAny))
        return false;
    if (bAny)
        PrintEmpty();
    else
        PrintMapName(uMap);
    return true;
}

bool Cmd_FilterPopulateMapPreviewImage(unsigned uRow, bool bNoParameter, bool bHelp)
{
    if (RowHelp(bNoParameter, bHelp, HELP_MAP_PREVIEW))
        return true;
    u32 uMap = 0;
    bool bAny = false;
    if (!MapOfFilterRow(uRow, uMap, bAny))
        return false;
    if (bAny)
    {
        if (!Kelto_GUIMenu_Widget_ListBox::GetPopulationEntry())
            return true;
        // The "any" row stands for no particular map, so the entry is given texture -1 in place of
        // a preview.
        Kelto_GUIMenu_ImagePopulationData xImage(-1, 0.0f, 0.0f, 0.0f, 0.0f);
        xImage.bSetUVs = false;
        Kelto_GUIMenu_Widget_ListBox::SetPopulationImage(xImage);
    }
    else
    {
        PrintPreviewImage(uMap);
    }
    return true;
}

bool Cmd_ConsumeScoreLimitText(bool bHelp)
{
    if (Help(bHelp, "Coverts the score limit text into numerical score value. Also range checks."))
        return true;
    // The typed text and the number are kept apart until this command runs. A text of " 0250x"
    // gives 250, and the cleaned number is then written back so that the box shows what was
    // accepted.
    const u32 uScore = ParseScoreLimitText(s.awcScoreLimitText, Talmor_FrontEnd_Lobby::SCORE_LIMIT_TEXT_LENGTH);
    s.xHost.xRules.uScoreLimit = uScore;
    // The buffer holds the text length plus a terminator, 11 characters. The largest accepted
    // value, 1000000, needs 7 digits and a terminator.
    Kelto_PrintfToBfr_Wide(s.awcScoreLimitText, u"%d", Talmor_FrontEnd_Lobby::SCORE_LIMIT_TEXT_LENGTH + 1, true,
                           static_cast<int>(uScore));
    return true;
}

bool Cmd_PopulateMapFilterName(unsigned uRow, bool bNoParameter, bool bHelp)
{
    if (RowHelp(bNoParameter, bHelp, "Prints the name of the currently selected map filter index"))
        return true;
    if (uRow == 0)
    {
        Kelto_CommandConsole::Printf("%s", "ANY");
        return true;
    }
    // Turns the page's index into a game type: 0 ("any") becomes -1, which lists the maps of all
    // types, and 1 becomes game type 0.
    const s32 iGameType = s.iFilterGameTypeIndex - 1;
    // Row 0 was answered above, so uRow - 1 cannot wrap round to a huge number here.
    if (uRow - 1 >= Talmor_FrontEnd_Lobby_NumMapsOfGameType(iGameType))
        return false;
    PrintMapName(Talmor_FrontEnd_Lobby_MapOfGameType(static_cast<s32>(uRow - 1), iGameType));
    return true;
}

bool Cmd_PopulateGameTypeFilterName(unsigned uRow, bool bNoParameter, bool bHelp)
{
    if (RowHelp(bNoParameter, bHelp, "Prints the name of the currently selected game type filter index"))
        return true;
    if (uRow == 0)
    {
        Kelto_CommandConsole::Printf("%s", "ANY");
        return true;
    }
    // The "ANY" row shifts the game types by one, so row 1 names game type 0. The first row past
    // the last type gets false and ends the list.
    return PrintGameTypeName(uRow - 1);
}

// ---------------------------------------------------------------------------
// The browse page.

bool Cmd_BrowseInit(bool bHelp)
{
    if (Help(bHelp, "Called on initialise of browse filter menu"))
        return true;
    // From now on MapOfFilterRow puts the "any" row first, so the map lists of this page and the
    // create page differ by one row.
    s.bBrowseFilterOpen = true;
    s.iFilterMapIndex = 0;
    // The next UpdateCreateSettings sees the index 0 and removes the map from the search. Setting
    // the index alone would leave the earlier map filter in force.
    s.bFilterMapIndexModified = true;
    // The host settings and the game settings each hold a game type, so both get "none" together.
    s.xHost.ucGameType = Talmor_FrontEnd_Lobby::NO_GAMETYPE;
    Talmor_Settings::SetGameType(Talmor_FrontEnd_Lobby::NO_GAMETYPE);
    SetSearchType(0);
    return true;
}

bool Cmd_BrowseDeInit(bool bHelp)
{
    if (!Help(bHelp, "Called on closing of browse filter menu"))
        s.bBrowseFilterOpen = false;
    return true;
}

bool Cmd_EnterBrowse(bool bHelp)
{
    if (Help(bHelp, "Called on initialise of browse menu"))
        return true;
    // Must come before Refresh: the search should run with the type chosen on the page. On a
    // server without a local player the type is set but no search starts.
    SetSearchType(s.iServerType);
    if (Talmor_FrontEnd_Lobby::HasLocalPlayer())
        Talmor_FrontEnd_Lobby::Refresh();
    return true;
}

bool Cmd_Refresh(bool bHelp)
{
    if (!Help(bHelp, nullptr) && Talmor_FrontEnd_Lobby::HasLocalPlayer())
        Talmor_FrontEnd_Lobby::Refresh();
    return true;
}

bool Cmd_ExitBrowse(bool bHelp)
{
    if (Help(bHelp, "Called on exit of browse menu"))
        return true;
    // The search is cancelled before the type goes back to 0, so the list is not left filling
    // under a different type. The stored server type is cleared too and the next visit starts from
    // the default.
    Kelto_Lobby_System::CancelSearch();
    s.iServerType = 0;
    SetSearchType(0);
    return true;
}

bool Cmd_FindQuickmatch(bool bHelp)
{
    if (Help(bHelp, "Begin searching for a quickmatch"))
        return true;
    // The search runs for a player who watches it; the dedicated server has none.
    if (Talmor_GUIMenu_MessageBox_CanShow())
        Talmor_GUIMenu_MessageBox_QuickMatch::Get().Activate(false);
    return true;
}

bool Cmd_DoListAction(bool bHelp)
{
    if (Help(bHelp, nullptr))
        return true;
    // The console variable accepts any int, so a negative selection is ruled out before the cast
    // to unsigned. GetBrowseResult then refuses a row past the results or a list that is no longer
    // valid.
    if (s.iSelectedGame >= 0)
        if (const Kelto_Lobby_SearchResult* pxResult =
                Talmor_FrontEnd_Lobby::GetBrowseResult(static_cast<u32>(s.iSelectedGame)))
            Kelto_Lobby_System::DoSearchResultAction(*pxResult);
    return true;
}

bool Cmd_ListJoinGame(unsigned uRow, bool bNoParameter, bool bHelp)
{
    // The row commands of the browse page answer help with false, whereas those of the lobby and
    // filter pages answer true.
    if (RowHelp(bNoParameter, bHelp,
                "Allows user to join a lobby game in the list if valid. Challenge mode games locked."))
        return false;
    const Kelto_Lobby_SearchResult* pxResult = Talmor_FrontEnd_Lobby::GetBrowseResult(uRow);
    // A row that is gone or locked is not joined, yet the command still counts as handled.
    if (!pxResult || IsChallengeLocked(*pxResult))
        return true;
    // The row is the index of the search result itself, so the list must show results in their own
    // order. The type is put back to 0 after the join has been requested, as on leaving the page.
    Kelto_Lobby_System::JoinLobby(uRow, false);
    s.iServerType = 0;
    SetSearchType(0);
    return true;
}

// The list columns of a result: a missing result prints an empty line (false); a
// locked one shows only its description.
const Kelto_Lobby_SearchResult* ColumnResult(unsigned uRow, bool& rbResult)
{
    const Kelto_Lobby_SearchResult* pxResult = Talmor_FrontEnd_Lobby::GetBrowseResult(uRow);
    // Kept apart from the returned pointer, because a locked result gives null too. The callers
    // return this flag, so a locked game has blank columns without ending the list.
    rbResult = pxResult != nullptr;
    if (!pxResult || IsChallengeLocked(*pxResult))
    {
        PrintEmpty();
        return nullptr;
    }
    return pxResult;
}

bool Cmd_ListDesc(unsigned uRow, bool bNoParameter, bool bHelp)
{
    if (RowHelp(bNoParameter, bHelp, "Return the game description."))
        return false;
    const Kelto_Lobby_SearchResult* pxResult = Talmor_FrontEnd_Lobby::GetBrowseResult(uRow);
    if (!pxResult)
    {
        PrintEmpty();
        return false;
    }
    if (IsChallengeLocked(*pxResult))
    {
        Kelto_CommandConsole::Printf("%s", "Challenge Game - Locked");
        return true;
    }
    // Worked on as a copy because the text is cut in place below, and the search result must keep
    // its full name.
    Kelto_UnicodeChar awcDesc[KELTO_LOBBY_SEARCH_NAME_LENGTH];
    Kelto_StringUtil::Copy_Wide(awcDesc, pxResult->GetName(), KELTO_LOBBY_SEARCH_NAME_LENGTH);
    if (!Kelto_PC_Steamworks::IsClientInitialised())
    {
        // The host's address in brackets is left out, and the blank before it.
        u32 uEnd = 0;
        // For "Base (host)" the bracket is at index 5, and the terminator goes to index 4, over
        // the blank. A name that starts with the bracket becomes empty. Without a bracket the loop
        // stops at the terminator and the name stays whole.
        while (awcDesc[uEnd] && awcDesc[uEnd] != u'(')
            ++uEnd;
        if (awcDesc[uEnd] == u'(')
            awcDesc[uEnd > 0 ? uEnd - 1 : 0] = 0;
    }
    PrintWide(awcDesc);
    return true;
}

bool Cmd_ListMapName(unsigned uRow, bool bNoParameter, bool bHelp)
{
    if (RowHelp(bNoParameter, bHelp, "Return the map name."))
        return false;
    bool bResult = false;
    if (const Kelto_Lobby_SearchResult* pxResult = ColumnResult(uRow, bResult))
    {
        // Value 4 is the map ID, the same slot that UpdateCreateSettings filters on. A map this
        // machine does not have leaves the column blank, but the row still counts.
        if (const Talmor_Asset_Metadata_Level* pxLevel = Talmor_LevelList::FindLevel(pxResult->xAttributes.auValues[4]))
            PrintWide(pxLevel->GetPrintableName());
        else
            PrintEmpty();
    }
    return bResult;
}

bool Cmd_ListGameType(unsigned uRow, bool bNoParameter, bool bHelp)
{
    if (RowHelp(bNoParameter, bHelp, "Return the gametype abbreviated name."))
        return false;
    bool bResult = false;
    if (const Kelto_Lobby_SearchResult* pxResult = ColumnResult(uRow, bResult))
    {
        // The game type comes from another machine: one this game does not know shows nothing.
        const u32 uGameType = pxResult->xAttributes.auValues[1];
        // Tested before the two lookups that take the type, so a number from another machine
        // cannot reach them out of range. Team games get the team count in front of the name,
        // fixed at 2.
        if (uGameType >= Talmor_Settings::NUM_GAMETYPES)
            PrintEmpty();
        else if (Talmor_Settings::IsTeamGameType(uGameType))
            Kelto_CommandConsole::Printf_Wide(u"%d %s", 2, Talmor_MapRotation::GetGameTypeName(uGameType));
        else
            PrintWide(Talmor_MapRotation::GetGameTypeName(uGameType));
    }
    return bResult;
}

bool Cmd_ListNumPlayers(unsigned uRow, bool bNoParameter, bool bHelp)
{
    if (RowHelp(bNoParameter, bHelp, "Return the number of players and max players."))
        return false;
    bool bResult = false;
    if (const Kelto_Lobby_SearchResult* pxResult = ColumnResult(uRow, bResult))
        Kelto_CommandConsole::Printf("%d/%d", static_cast<int>(pxResult->uNumPlayers),
                                     static_cast<int>(pxResult->uMaxPlayers));
    return bResult;
}

bool PrintInProgress(unsigned uRow, bool bInProgress)
{
    const Kelto_Lobby_SearchResult* pxResult = Talmor_FrontEnd_Lobby::GetBrowseResult(uRow);
    // Both queries print "0" for an absent or locked result, so such a row shows as neither in the
    // lobby nor in progress.
    if (!pxResult || IsChallengeLocked(*pxResult))
    {
        PrintFlag(false);
        return false;
    }
    // The published value is reduced to true or false before the comparison, so any non-zero
    // number counts as in progress.
    PrintFlag((pxResult->uInProgress != 0) == bInProgress);
    return true;
}

bool Cmd_InLobby(unsigned uRow, bool bNoParameter, bool bHelp)
{
    if (RowHelp(bNoParameter, bHelp, "Return true if the game is currently in the lobby."))
        return false;
    return PrintInProgress(uRow, false);
}

bool Cmd_InProgress(unsigned uRow, bool bNoParameter, bool bHelp)
{
    if (RowHelp(bNoParameter, bHelp, "Return true if the game is currently in the lobby."))
        return false;
    return PrintInProgress(uRow, true);
}

template <u32 LEVEL> bool Cmd_ListPing(unsigned uRow, bool bNoParameter, bool bHelp)
{
    if (RowHelp(bNoParameter, bHelp, "Returns if ping level should be displayed."))
        return false;
    bool bLit = false;
    // Without a result nothing is printed and false ends the column. An unlit bar of a real result
    // prints "0" and goes on.
    if (!Talmor_FrontEnd_Lobby::GetPingBar(uRow, LEVEL, bLit))
        return false;
    PrintFlag(bLit);
    return true;
}

// One console command: a handler without a value, with a row, or with a text.
struct Command
{
    const Kelto_UnicodeChar* pwcName;
    // A table row sets exactly one of the three handlers and leaves the others null. The choice of
    // handler also chooses how the console reads the command's argument.
    bool (*pfnVoid)(bool) = nullptr;
    RowHandler pfnRow = nullptr;
    bool (*pfnText)(const char*, bool, bool) = nullptr;
};

template <size_t N> void Register(const Command (&axCommands)[N])
{
    for (const Command& rx : axCommands)
    {
        // The handlers are tried in order, and a row with neither of the first two is registered
        // as a text command. A new row that needs a row or text handler must put nullptr in the
        // places before it.
        if (rx.pfnVoid)
            Kelto_CommandConsole::AddCmd_Void(rx.pwcName, rx.pfnVoid);
        else if (rx.pfnRow)
            Kelto_CommandConsole::AddCmd_UInt(rx.pwcName, rx.pfnRow);
        else
            Kelto_CommandConsole::AddCmd_String(rx.pwcName, rx.pfnText);
    }
}

void RegisterLobbyPage()
{
    // The variables point straight into the host settings, so the limits given here are the range
    // check for values entered through the console or the menu. Code that writes the fields
    // directly does not pass them.
    Kelto_CommandConsole::AddVar_UInt(u"Frontend.Lobby.MaxPlayers", &s.xHost.uMaxPlayers, TALMOR_LOBBY_MIN_PLAYERS,
                                      TALMOR_LOBBY_MAX_PLAYERS);
    Kelto_CommandConsole::AddVar_UInt(u"Frontend.Lobby.PrivateSlots", &s.xHost.uPrivateSlots, 0,
                                      TALMOR_LOBBY_MAX_PLAYERS);
    // The limit of 99 is a starting value that SetScoreLimitMaximum changes to suit the game type.
    // It finds this variable by its name, so the two spellings must stay alike.
    Kelto_CommandConsole::AddVar_UInt(u"Frontend.Lobby.ScoreLimit", &s.xHost.xRules.uScoreLimit, 0, 99);
    Kelto_CommandConsole::AddVar_UInt(u"Frontend.Lobby.TimeLimitSeconds", &s.xHost.xRules.uTimeLimitSeconds, 0, 36000);
    Kelto_CommandConsole::AddVar_UInt(u"Frontend.Lobby.RespawnTimeSeconds", &s.xHost.xRules.uRespawnTimeSeconds, 1, 30);
    Kelto_CommandConsole::AddVar_Float(u"Frontend.Lobby.MatchStartTime", &s.xHost.xRules.fMatchStartTime, 0.0f, 1e30f);
    Kelto_CommandConsole::AddVar_UInt(u"Frontend.Lobby.WindSpeedStrength", &s.xHost.xRules.uWindSpeedStrength, 0, 3);
    Kelto_CommandConsole::AddVar_Bool(u"Frontend.Lobby.BulletDrop", &s.xHost.xRules.bBulletDrop);
    Kelto_CommandConsole::AddVar_Bool(u"Frontend.Lobby.FriendlyFire", &s.xHost.xRules.bFriendlyFire);
    // Registration can give null, so the flag is attached only to a real variable. The flag tells
    // later code that the index was set, which comparing values would miss when the same index is
    // chosen again.
    if (Kelto_CommandConsole::Var* pxVar =
            Kelto_CommandConsole::AddVar_Int(u"Frontend.Lobby.MapIndex", &s.iLobbyMapIndex, 0, 100))
        pxVar->SetModifiedFlag(&s.bLobbyMapIndexModified);
    if (Kelto_CommandConsole::Var* pxVar =
            Kelto_CommandConsole::AddVar_Int(u"Frontend.Lobby.GameTypeIndex", &s.iLobbyGameTypeIndex, 0, 100))
        pxVar->SetModifiedFlag(&s.bLobbyGameTypeIndexModified);

    // In the page's order; the team commands stand between the slot toggle and the role queries.
    static const Command s_axBeforeTeams[] = {
        {u"Frontend.Lobby.Initialise", &Cmd_Initialise},
        {u"Frontend.Lobby.Shutdown", &Cmd_Shutdown},
        {u"Frontend.Lobby.ShutdownAndOnBackCutscene", nullptr, nullptr, &Cmd_ShutdownAndOnBackCutscene},
        {u"Frontend.Lobby.EnterLobby", &Cmd_EnterLobby},
        {u"Frontend.Lobby.UpdateLobby", &Cmd_UpdateLobby},
        {u"Frontend.Lobby.LeaveLobby", &Cmd_LeaveLobby},
        {u"Frontend.Lobby.CreateGame", &Cmd_CreateGame},
        {u"Frontend.Lobby.LeaveGameLobby", &Cmd_LeaveGameLobby},
        {u"Frontend.Lobby.IsReady", &Cmd_Query<HELP_IS_READY, &Talmor_FrontEnd_Lobby::IsLocalPlayerReady>},
        {u"Frontend.Lobby.CanStartGame", &Cmd_Query<HELP_CAN_START_GAME, &Talmor_FrontEnd_Lobby::CanStartGame>},
        {u"Frontend.Lobby.ListScoreLimit", nullptr, &Cmd_SingleRow<HELP_LIST_SCORE_LIMIT, &PrintScoreLimit>},
        {u"Frontend.Lobby.ListTimeLimitMinutes", nullptr, &Cmd_SingleRow<HELP_LIST_TIME_LIMIT, &PrintTimeLimit>},
        {u"Frontend.Lobby.ListRespawnTimeSeconds", nullptr, &Cmd_SingleRow<HELP_LIST_RESPAWN_TIME, &PrintRespawnTime>},
        {u"Frontend.Lobby.OnBackKeypress", &Cmd_OnBackKeypress},
        {u"Frontend.Lobby.PopulateMapName", nullptr, &Cmd_SingleRow<HELP_MAP_NAME, &PrintCurrentMapName>},
        {u"Frontend.Lobby.PopulateMapGametype", nullptr, &Cmd_SingleRow<HELP_MAP_GAMETYPE, &PrintCurrentGameType>},
        {u"Frontend.Lobby.PopulateMapPreviewImage", nullptr,
         &Cmd_SingleRow<HELP_MAP_PREVIEW, &PrintCurrentPreviewImage>},
        {u"Frontend.Lobby.PopulateMapList", nullptr, &Cmd_PopulateMapList},
        {u"Frontend.Lobby.PopulateGameTypeList", nullptr, &Cmd_PopulateGameTypeList},
        {u"Frontend.Lobby.IsMatchLaunching", &Cmd_Query<HELP_IS_MATCH_LAUNCHING, &IsMatchLaunching>},
        {u"Frontend.Lobby.PopulateCountdownTime", nullptr, &Cmd_SingleRow<HELP_COUNTDOWN, &PrintCountdown>},
        {u"Frontend.Lobby.ToggleBulletDrop", &Cmd_ToggleBulletDrop},
        {u"Frontend.Lobby.ToggleFriendlyFire", &Cmd_ToggleFriendlyFire},
        {u"Frontend.Lobby.GetPlayerSlot", nullptr, &Cmd_GetPlayerSlot},
        {u"Frontend.Lobby.GetPlayerRole", nullptr, &Cmd_GetPlayerRole},
        {u"Frontend.Lobby.ToggleLocalPlayerSlot", &Cmd_ToggleLocalPlayerSlot},
    };
    static const Command s_axAfterTeams[] = {
        {u"Frontend.Lobby.CanSelectRole", &Cmd_Query<HELP_CAN_SELECT_ROLE, &Talmor_FrontEnd_Lobby::CanSelectRole>},
        {u"Frontend.Lobby.InvalidRoleSelection", &Cmd_Query<HELP_INVALID_ROLES, &AreRolesInvalid>},
        {u"Frontend.Lobby.GetPlayerName", nullptr, &Cmd_GetPlayerName},
        {u"Frontend.Lobby.GetLocalPlayerIndex", &Cmd_GetLocalPlayerIndex},
    };
    Register(s_axBeforeTeams);
    // Kept between the two tables because the team commands are built from their own arrays of
    // names and handlers.
    RegisterTeamCommands();
    Register(s_axAfterTeams);
}

void RegisterFilterPage()
{
    if (Kelto_CommandConsole::Var* pxVar =
            Kelto_CommandConsole::AddVar_Int(u"Frontend.Filter.MapIndex", &s.iFilterMapIndex, 0, 100))
        pxVar->SetModifiedFlag(&s.bFilterMapIndexModified);
    if (Kelto_CommandConsole::Var* pxVar =
            Kelto_CommandConsole::AddVar_Int(u"Frontend.Filter.GameTypeIndex", &s.iFilterGameTypeIndex, 0, 100))
        pxVar->SetModifiedFlag(&s.bFilterGameTypeIndexModified);
    // The size includes the terminator: ten characters can be typed. Typing changes this text
    // alone; the score limit follows when ConsumeScoreLimitText runs.
    Kelto_CommandConsole::AddVar_String(u"Frontend.Filter.ScoreLimitText", s.awcScoreLimitText,
                                        Talmor_FrontEnd_Lobby::SCORE_LIMIT_TEXT_LENGTH + 1);
    static const Command s_axCommands[] = {
        {u"Frontend.Filter.Init", &Cmd_FilterInit},
        {u"Frontend.Filter.Update", &Cmd_FilterUpdate},
        {u"Frontend.Filter.DeInit", &Cmd_FilterDeInit},
        {u"Frontend.Filter.AddMapToRotation", &Cmd_AddMapToRotation},
        {u"Frontend.Filter.RemoveMapFromRotation", nullptr, &Cmd_RemoveMapFromRotation},
        {u"Frontend.Filter.ClearMapRotation", &Cmd_ClearMapRotation},
        {u"Frontend.Filter.PopulateMapDisplayName", nullptr, &Cmd_PopulateMapDisplayName},
        {u"Frontend.Filter.PopulateMapPreviewImage", nullptr, &Cmd_FilterPopulateMapPreviewImage},
        {u"Frontend.Filter.IsEditingScoreLimitText", &Cmd_Query<HELP_IS_EDITING_SCORE_LIMIT, &IsEditingScoreLimitText>},
        {u"Frontend.Filter.ConsumeScoreLimitText", &Cmd_ConsumeScoreLimitText},
        {u"Frontend.Filter.PopulateScoreLimitText", nullptr,
         &Cmd_SingleRow<HELP_SCORE_LIMIT_TEXT, &PrintScoreLimitText>},
        {u"Frontend.Filter.PopulateMapFilterName", nullptr, &Cmd_PopulateMapFilterName},
        {u"Frontend.Filter.PopulateGameTypeFilterName", nullptr, &Cmd_PopulateGameTypeFilterName},
    };
    Register(s_axCommands);
}

void RegisterBrowsePage()
{
    Kelto_CommandConsole::AddVar_Int(u"Frontend.Browse.ServerType", &s.iServerType, 0, 2);
    // The full range of an int is allowed and the value is checked where it is used. The lower
    // limit is written as a subtraction because 2147483648 does not fit an int literal.
    Kelto_CommandConsole::AddVar_Int(u"Frontend.Browse.SelectedGame", &s.iSelectedGame, -2147483647 - 1, 2147483647);
    static const Command s_axCommands[] = {
        {u"Frontend.Browse.Init", &Cmd_BrowseInit},
        {u"Frontend.Browse.DeInit", &Cmd_BrowseDeInit},
        {u"Frontend.Browse.EnterBrowse", &Cmd_EnterBrowse},
        {u"Frontend.Browse.Refresh", &Cmd_Refresh},
        {u"Frontend.Browse.CanRefresh", &Cmd_Query<nullptr, &CanRefresh>},
        {u"Frontend.Browse.IsRefreshing", &Cmd_Query<nullptr, &IsRefreshing>},
        {u"Frontend.Browse.NoResults", &Cmd_Query<nullptr, &HasNoResults>},
        {u"Frontend.Browse.ExitBrowse", &Cmd_ExitBrowse},
        {u"Frontend.Browse.FindQuickmatch", &Cmd_FindQuickmatch},
        {u"Frontend.Browse.DoListAction", &Cmd_DoListAction},
        {u"Frontend.Browse.ListJoinGame", nullptr, &Cmd_ListJoinGame},
        {u"Frontend.Browse.ListDesc", nullptr, &Cmd_ListDesc},
        {u"Frontend.Browse.ListMapName", nullptr, &Cmd_ListMapName},
        {u"Frontend.Browse.ListGameType", nullptr, &Cmd_ListGameType},
        {u"Frontend.Browse.ListNumPlayers", nullptr, &Cmd_ListNumPlayers},
        {u"Frontend.Browse.InLobby", nullptr, &Cmd_InLobby},
        {u"Frontend.Browse.InProgress", nullptr, &Cmd_InProgress},
        {u"Frontend.Browse.ListPingA", nullptr, &Cmd_ListPing<0>},
        {u"Frontend.Browse.ListPingB", nullptr, &Cmd_ListPing<1>},
        {u"Frontend.Browse.ListPingC", nullptr, &Cmd_ListPing<2>},
        {u"Frontend.Browse.ListPingD", nullptr, &Cmd_ListPing<3>},
        {u"Frontend.Browse.ListPingE", nullptr, &Cmd_ListPing<4>},
    };
    // The five ping commands in this table, A to E, are one template with bars 0 to 4. The level
    // is part of the function, since the row argument already carries the search result.
    Register(s_axCommands);
}
} // namespace

void Talmor_FrontEnd_Lobby::RegisterConsoleItems()
{
    // The menu pages run them, and on a server the operator can type them.
    Kelto_CommandConsole_AccessScope xScope(KELTO_CONSOLE_ACCESS_CONSOLE | KELTO_CONSOLE_ACCESS_DVS |
                                            KELTO_CONSOLE_ACCESS_GUIMENU);
    // The three calls must stay below the scope object and inside its lifetime, so that the items
    // are registered with the access it names.
    RegisterLobbyPage();
    RegisterFilterPage();
    RegisterBrowsePage();
}

void Talmor_FrontEnd_Lobby::ResetCreateSettings()
{
    // Outside the frontend the flags are not raised here, so the update at the end leaves the
    // search filters alone unless an index had already been changed.
    if (Talmor_Core::IsFrontendMode())
    {
        s.bFilterMapIndexModified = true;
        s.bLobbyMapIndexModified = true;
        s.bFilterGameTypeIndexModified = true;
    }
    // Both indices go back to "any" before the update below reads them. The host's map is not
    // cleared, since index 0 removes the search filter and leaves uMap as it was.
    s.iFilterMapIndex = 0;
    s.iFilterGameTypeIndex = 0;
    // Default rules also mean a start time of 0, so a countdown held in these settings is gone,
    // and a score limit of 0, which the text "0" below repeats for the edit box.
    s.xHost.xRules = Talmor_FrontEnd_LobbyGameRules();
    s.xHost.uMaxPlayers = TALMOR_LOBBY_MAX_PLAYERS;
    s.xHost.uPrivateSlots = 0;
    s.xHost.ucGameType = 0;
    Talmor_Settings::SetGameType(0);
    Kelto_StringUtil::Copy_Wide(s.awcScoreLimitText, u"0", SCORE_LIMIT_TEXT_LENGTH + 1);
    // Must follow the change of game type, because the maximum is taken from the type now set.
    SetScoreLimitMaximum(GetMaxScoreLimit(Talmor_Settings::GetGameType()));
    s.xHost.xRules.uWindSpeedStrength = 0;
    s.xHost.xRules.bBulletDrop = true;
    Talmor_Settings::SetNumOfTeams(2);
    // Runs last so that the reset values take effect at once. In the frontend, with the flags
    // raised above, it removes both the map and the game type from the search.
    UpdateCreateSettings();
}

void Talmor_FrontEnd_Lobby::UpdateCreateSettings()
{
    if (s.bFilterMapIndexModified)
    {
        // Index 0 is "any": -1 in slot 4 leaves the map out of the search criteria, and the host's
        // chosen map is kept.
        if (s.iFilterMapIndex < 1)
        {
            SetSearchFilter(4, -1);
        }
        else
        {
            // The map index is a position within the list of the chosen game type, so the two are
            // read together. Map index 3 with game type index 2 is the map at position 2 among
            // those of game type 1.
            s.xHost.uMap = Talmor_FrontEnd_Lobby_MapOfGameType(s.iFilterMapIndex - 1, s.iFilterGameTypeIndex - 1);
            SetSearchFilter(4, static_cast<s32>(s.xHost.uMap));
        }
        // Cleared after the work so that one change is applied once, however often the page
        // updates.
        s.bFilterMapIndexModified = false;
    }
    if (s.bFilterGameTypeIndexModified)
    {
        // The page's index is one above the game type: index 2 filters on type 1, and index 0
        // gives -1, which leaves the type out.
        SetSearchFilter(1, s.iFilterGameTypeIndex < 1 ? -1 : s.iFilterGameTypeIndex - 1);
        s.bFilterGameTypeIndexModified = false;
    }
}

void Talmor_FrontEnd_Lobby::Refresh()
{
    KELTO_ASSERT(s.puGotPingTime, "not initialised");
    KELTO_ASSERT(!Kelto_Lobby_System::IsUsingRankedLobbies(), "Can't browse ranked games");
    // Repeats the asserted conditions as a real test, so that the function returns before it
    // touches a null stamp array or searches in ranked mode. CanRefresh also turns away a call
    // during a running search.
    if (!s.puGotPingTime || Kelto_Lobby_System::IsUsingRankedLobbies() || !CanRefresh())
        return;
    Kelto_Lobby_SearchCriterion axCriteria[MAX_BROWSE_CRITERIA];
    const u32 uNumSearchCriteria = BuildSearchCriteria(axCriteria, MAX_BROWSE_CRITERIA);
    KELTO_ASSERT(uNumSearchCriteria <= TALMOR_LOBBY_NUM_ATTRIBUTES + 1, "array overwrite");
    // The stamps belong to rows, not to games. Clearing them before the new search makes every row
    // start as unmeasured, and an old stamp cannot make a new result's bars appear fully grown.
    std::memset(s.puGotPingTime, 0, NUM_PING_TIMES * sizeof(u32));
    s.iSelectedGame = 0;
    Kelto_Lobby_System::SearchForLobby(axCriteria, uNumSearchCriteria);
}

const Kelto_Lobby_SearchResult* Talmor_FrontEnd_Lobby::GetBrowseResult(u32 uRow)
{
    const u32 uSearchState = Kelto_Lobby_System::GetSearchState();
    // Results are shown only while this machine is in no lobby and the search has reached its
    // processing or completed state. The row is checked last against the current count, so callers
    // may pass any number.
    if (Kelto_Lobby_System::GetState() != KELTO_LOBBY_STATE_INVALID ||
        (uSearchState != KELTO_LOBBY_SEARCHSTATE_PROCESSING_RESULTS &&
         uSearchState != KELTO_LOBBY_SEARCHSTATE_SEARCH_COMPLETE) ||
        uRow >= Kelto_Lobby_System::GetNumSearchResults())
        return nullptr;
    return Kelto_Lobby_System::GetSearchResult(uRow, false);
}

bool Talmor_FrontEnd_Lobby::GetPingBar(u32 uResult, u32 uLevel, bool& rbLit)
{
    rbLit = false;
    // With the Steam client running no ping is shown: the bar is reported unlit, and true keeps
    // the row in the list.
    if (Kelto_PC_Steamworks::IsClientInitialised())
        return true;
    const Kelto_Lobby_SearchResult* pxResult = GetBrowseResult(uResult);
    // There are stamps for 100 results and no more, so a later row has no ping display even though
    // the list can show the game itself.
    if (!pxResult || !s.puGotPingTime || uResult >= NUM_PING_TIMES || uLevel >= NUM_PING_BARS)
        return false;
    // A ping of -1 means the answer is still awaited. A blacklisted host gets -2 instead, which
    // ends the running light but, being negative, lights no bar afterwards.
    const s32 iPing = pxResult->bBlacklisted ? -2 : pxResult->GetPing();
    const u32 uNow = Kelto_Timers::GetMSecsSinceStart();
    u32& ruStamp = s.puGotPingTime[uResult];
    if (ruStamp == 0)
    {
        // Not measured yet: a light runs across the bars, one step every 50 ms; once
        // measured, the bars start from the first.
        const u32 uStep = uNow / PING_BAR_STEP_MS;
        // The subtraction wraps on purpose. At 550 ms the step is 11, and for bar 1 the difference
        // 4294967286 leaves remainder 1 when divided by 5, so bar 1 is lit; at step 12 it is bar
        // 2. A measured result waits for a step such as 10 or 15, when the light is back at the
        // first bar. Step 0 does not match, so the stamp is never 0, the mark for "not measured".
        if (iPing == -1)
            rbLit = (uLevel - uStep) % NUM_PING_BARS == 1;
        else if ((0u - uStep) % NUM_PING_BARS == 1)
            ruStamp = uNow;
        return true;
    }
    // After stamping, a negative ping leaves all five bars dark, while the row itself stays.
    if (iPing < 0)
        return true;
    // Lower pings light more bars: 400 ms and above light bar 0; 150 to 399 add bar 1, 80 to 149
    // bar 2, 40 to 79 bar 3 and below 40 bar 4. A ping of 100 therefore lights bars 0 to 2.
    const bool bBelongs = (uLevel == 0 && iPing >= PING_ONE_BAR) || (uLevel <= 1 && iPing < PING_ONE_BAR) ||
                          (uLevel <= 2 && iPing < PING_THREE_BARS) || (uLevel <= 3 && iPing < PING_FOUR_BARS) ||
                          (uLevel <= 4 && iPing < PING_FIVE_BARS);
    // The bars that belong come on one after another from the moment of the stamp: bar 0 in the
    // next millisecond, bar 3 once more than 150 ms have passed.
    rbLit = bBelongs && uNow > ruStamp + PING_BAR_STEP_MS * uLevel;
    return true;
}
