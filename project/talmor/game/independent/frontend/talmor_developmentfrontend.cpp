/*
 * Runs the developer launcher: a text menu that picks a mode, level, difficulty and server, writes
 * the choice into the game settings and then reports that it is done. Update is called once a
 * frame and drives one of four screens (main list, connection chooser, link status, lobby), all
 * working on one static state. Entering a network mode without a full link leads through the
 * chooser and the status screen back to the list; accepting with a lobby connection leads to the
 * lobby screen, which ends the launcher when the game starts. Level lists are built on first need
 * and freed in Shutdown, and the caller polls IsDone and then the two request flags.
 */
#include "project/talmor/game/independent/frontend/talmor_developmentfrontend.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/core/kelto_stringutil.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_debugtext.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/independent/fileaccess/kelto_fileaccess.h"
#include "kelto/independent/input/kelto_input.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/network/kelto_langamefinder.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/network/kelto_network_session.h"
#include "kelto/independent/network/online/kelto_lobby.h"
#include "kelto/independent/network/online/kelto_lobby_searchresults.h"
#include "kelto/independent/network/online/kelto_lobbysystem.h"
#include "kelto/independent/network/online/kelto_netlinkmanager.h"
#include "kelto/independent/rendering/kelto_render.h"
#include "kelto/independent/sound/kelto_dynamic_music_system.h"
#include "kelto/pc-cli/core/kelto_platform_enginehooks.h"
#include "project/talmor/game/independent/core/profile/talmor_playerprofileloadandsave.h"
#include "project/talmor/game/independent/core/talmor_core.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/frontend/talmor_frontend_lobby.h"
#include "project/talmor/game/independent/multiplayer/talmor_multiplayer_gamerules.h"
#include "project/talmor/game/pc/talmor_project_platformhooks.h"

namespace
{
typedef Talmor_DevelopmentFrontEnd Dev;

// One entry of the mode row, indexed by the mode value. The player limits bound the players row
// and the maximum becomes the player count on a mode change; modes that do not choose a count have
// 0 for both.
struct DevMode
{
    const char* szName;
    bool bEnabled;
    u32 uMinPlayers;
    u32 uMaxPlayers;
};
const DevMode DEV_MODES[Dev::NUM_MODES] = {
    {"SP - Load level", true, 1, 1},        {"Load level in tools", false, 1, 1}, {"MP - Host network game", true, 2, 2},
    {"MP - Join network game", true, 0, 0}, {"Load front end", true, 0, 0},
};

// One entry of the game type row. A type of -1 has no counterpart in the game settings: the entry
// is disabled so that stepping passes over it, and DevAccept asserts instead of storing it.
struct DevGameType
{
    const char* szName;
    bool bEnabled;
    s32 iGameType;
};
const DevGameType DEV_GAMETYPES[Dev::NUM_GAMETYPES] = {
    {"Coop", true, 0}, {"Adversarial", false, -1}, {"Kill Tally", true, 1}, {"Bombing Run", true, 2}, {"Overwatch", true, 3},
};

// A named level filter. A pattern that starts with '!' keeps the paths that do not match the rest
// of it, as MatchesPattern implements.
struct DevWildcard
{
    const char* szName;
    const char* szPattern;
};
// The order matters in two places: the hash lookup uses entry 1, which has to match everything,
// and the command line level is searched for from the last entry up to the first.
const DevWildcard DEV_WILDCARDS[Dev::NUM_WILDCARDS] = {
    {"Production levels", "!*\\Tests\\*"}, {"Everything", "*"},  {"SP missions", "*\\M*_*.*"},
    {"Coop missions", "*\\C*_*.*"},        {"Tests", "*\\Tests\\*"}, {"JustAPlane", "*JustAPlane*"},
};
constexpr u32 DEV_LOOKUP_WILDCARD = 1;
// The link manager's reply that answers its question yes.
constexpr u32 DEV_REPLY_YES = 1;
constexpr char DEV_ENVIRONMENT_FOLDER[] = "Envs/";
constexpr char DEV_DATA_SUFFIX[] = ".pc";

// Everything the launcher remembers between frames. Initialise resets only a part of it, so mode,
// game type, wildcard and connection survive leaving the launcher and coming back.
struct DevState
{
    u32 uMode = 0;
    u32 uGameType = 0;
    u32 uDifficulty = 0;
    u32 uWildcard = 0;
    // One selection for each wildcard, so switching the filter and back returns to the same map.
    u32 auSelectedFile[Dev::NUM_WILDCARDS] = {};
    std::vector<std::string> asLevels[Dev::NUM_WILDCARDS];
    bool bListsBuilt = false;
    u32 uRow = Dev::ROW_MAP;
    u32 uConnection = Dev::CONNECTION_LOBBY;
    u32 uPlayers = 1;
    s32 iServer = -1;
    // The LAN game whose record last set the level.
    s32 iAppliedServer = -1;
    u32 uScreen = Dev::SCREEN_MAIN;
    bool bConnectionAccepted = false;
    f32 fConnectionTimer = 0.0f;
    bool bLANSearchRunning = false;
    bool bQuitConfirm = false;
    bool bQuitConfirmYes = false;
    f32 fInputDelay = 0.0f;
    bool bDone = false;
    bool bQuit = false;
    bool bLoadFrontEnd = false;
    bool bAccepting = false;
    // Set once the developer lobby was created, joined or taken over. It keeps DevCreateLobby from
    // doing so twice and tells DevLeaveLobby that there is a lobby to let go.
    bool bLobbyCreated = false;
    u32 uLobbySelection = Dev::LOBBY_BUTTON_NONE;
    bool bLobbyMovedDown = true;
};
DevState s_xDev;

u32 DevPulseColour();
const char* DevProgressDots();

// The walk's callback takes no context: the walk fills this list.
std::vector<std::string>* s_pasDevWalk = nullptr;

void DevCollectFile(const char* szPath)
{
    // Without a list to fill, the callback does nothing; the pointer is set only while
    // BuildLevelLists walks the folder.
    if (!s_pasDevWalk || !szPath)
        return;
    std::string sPath(szPath);
    // Slashes are unified in a copy used for the folder test alone. The list receives the path
    // exactly as the walk gave it.
    std::replace(sPath.begin(), sPath.end(), '\\', '/');
    if (sPath.find("/Backup/") != std::string::npos || sPath.find("/logfiles/") != std::string::npos)
        return;
    s_pasDevWalk->push_back(szPath);
}

std::string DevLower(std::string s)
{
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char can hold for characters outside ASCII.
    for (char& c : s)
        c = (char)std::tolower((unsigned char)c);
    return s;
}

// The file name without folder and extension.
std::string DevFileName(const std::string& sPath)
{
    const size_t uSlash = sPath.find_last_of("/\\");
    std::string sName = uSlash == std::string::npos ? sPath : sPath.substr(uSlash + 1);
    const size_t uDot = sName.rfind('.');
    return uDot == std::string::npos ? sName : sName.substr(0, uDot);
}

std::string DevExtension(const std::string& sPath)
{
    // The folder is cut off first, so that a dot in a folder name is not taken for the extension.
    // The result keeps its dot and is lower case: "Envs/v1.2/Docks.PC" gives ".pc", and a name
    // without a dot gives an empty text.
    const std::string sName = sPath.substr(sPath.find_last_of("/\\") == std::string::npos ? 0 : sPath.find_last_of("/\\") + 1);
    const size_t uDot = sName.rfind('.');
    return uDot == std::string::npos ? std::string() : DevLower(sName.substr(uDot));
}

bool DevEndsWith(const std::string& sText, const std::string& sTail)
{
    // The length test comes first, because with a tail longer than the text the unsigned
    // subtraction would wrap. The comparison ignores case.
    return sText.size() >= sTail.size() && DevLower(sText.substr(sText.size() - sTail.size())) == DevLower(sTail);
}

// The session name as printable text: characters outside ASCII show as '?'.
void DevNarrow(const Kelto_UnicodeChar* wszText, char* pcBuffer, u32 uSize)
{
    u32 u = 0;
    // The bound u + 1 < uSize keeps one place for the terminator, so a buffer of 4 takes 3
    // characters. Null text gives an empty string; the buffer must have at least one byte, as the
    // terminator is written in every case.
    for (; wszText && wszText[u] && u + 1 < uSize; ++u)
        pcBuffer[u] = wszText[u] < 0x80 ? (char)wszText[u] : '?';
    pcBuffer[u] = 0;
}

u32 DevNumDifficulties()
{
    // The type is asked for first, so a game without difficulty blueprints counts 0. DevStep then
    // leaves the selection alone and DevDifficulty returns null.
    return Kelto_Blueprint_System::HasType(Dev::DIFFICULTY_TYPE)
               ? Kelto_Blueprint_System::GetNumBlueprintsInType(Dev::DIFFICULTY_TYPE)
               : 0;
}

const Kelto_Blueprint* DevDifficulty()
{
    return DevNumDifficulties() ? Kelto_Blueprint_System::GetBlueprintByIndex(Dev::DIFFICULTY_TYPE, s_xDev.uDifficulty)
                                : nullptr;
}

u32 DevServerCount()
{
    // The server index refers to a different list for each connection: LAN sessions for a direct
    // one, lobby search results otherwise. A change of connection therefore gives the same index
    // another meaning, which is why DevEnterMode sets it back to -1.
    return s_xDev.uConnection == Dev::CONNECTION_DIRECT ? Kelto_Network_Session_System::GetNumberOfSessions()
                                                        : Kelto_Lobby_System::GetNumSearchResults();
}

bool DevIsNetworkMode(u32 uMode) { return uMode == Dev::MODE_HOST || uMode == Dev::MODE_JOIN; }

void DevStopLobbySearch()
{
    if (Kelto_Lobby_System::IsInitialised())
        Kelto_Lobby_System::CancelSearch();
    if (Talmor_FrontEnd_Lobby::IsInitialised())
        Talmor_FrontEnd_Lobby::Shutdown(false);
}

void DevStartLobbySearch()
{
    if (!Talmor_FrontEnd_Lobby::IsInitialised())
        Talmor_FrontEnd_Lobby::Initialise();
    Talmor_FrontEnd_Lobby::Refresh();
}

void DevStopLANSearch()
{
    if (Kelto_Network_Session_System::IsInitialised())
        Kelto_Network_Session_System::Shutdown();
    s_xDev.bLANSearchRunning = false;
}

// Mode 3 lists the games of the connection in use: the other kind of search is stopped.
void DevRefreshServerList()
{
    DevState& s = s_xDev;
    if (s.uConnection == Dev::CONNECTION_DIRECT)
    {
        if (Kelto_Lobby_System::IsInitialised() &&
            Kelto_Lobby_System::GetSearchState() == KELTO_LOBBY_SEARCHSTATE_SEARCHING)
            DevStopLobbySearch();
        // The session system is started again if something else shut it down, even though the flag
        // still says that a search is running.
        if (!s.bLANSearchRunning || !Kelto_Network_Session_System::IsInitialised())
        {
            Kelto_Network_Session_System::Initialise(true);
            s.bLANSearchRunning = true;
        }
        Kelto_Network_Session_System::Update();
    }
    else if (s.bLANSearchRunning)
    {
        // The flag shows that the LAN search was left over from a direct connection. Stopping it
        // clears the flag, so the lobby search is started once here and not on every frame.
        DevStopLANSearch();
        DevStartLobbySearch();
    }
}

// Takes the mode being left as a parameter and must run while uConnection still names the
// connection it used, since that decides which search is stopped. Only the join mode has a search
// to stop; the music stops for every mode.
void DevLeaveMode(u32 uMode)
{
    if (Kelto_Dynamic_Music_System::IsInitialised())
        Kelto_Dynamic_Music_System::Stop();
    if (uMode != Dev::MODE_JOIN)
        return;
    if (s_xDev.uConnection == Dev::CONNECTION_LOBBY)
        DevStopLobbySearch();
    else if (s_xDev.bLANSearchRunning)
        DevStopLANSearch();
}

// Modes without a network return at once. The others need a full link: without one the screen
// changes to the chooser, and the status screen calls this again once the link is up, which is
// when the lobby search gets started.
void DevEnterMode(u32 uMode)
{
    if (!DevIsNetworkMode(uMode))
        return;
    s_xDev.iServer = -1;
    if (!Kelto_NetLinkManager::IsConnected(KELTO_NETLINK_FULL))
    {
        s_xDev.bConnectionAccepted = false;
        s_xDev.uScreen = Dev::SCREEN_CHOOSER;
    }
    else if (s_xDev.uConnection == Dev::CONNECTION_LOBBY && uMode == Dev::MODE_JOIN)
        DevStartLobbySearch();
}

// Takes a connected link down first. The link manager advances only in its own update, so
// the wait pumps it, and gives up (reported) after a bounded time rather than hang.
void DevRequestConnection()
{
    // Seconds the status screen grants a link that is neither connecting nor fully connected
    // before it falls back to single player. Update counts it down.
    s_xDev.fConnectionTimer = 3.0f;
    if (!Kelto_NetLinkManager::IsDisconnected())
    {
        Kelto_NetLinkManager::Disconnect();
        // The limit is divided into polls of 10 ms, so a limit of 10 s makes 1000 polls. The time
        // spent inside the link manager's update comes on top.
        const u32 uPolls = (u32)(Dev::DISCONNECT_WAIT_LIMIT / 0.01f);
        u32 u = 0;
        for (; u < uPolls && Kelto_NetLinkManager::IsDisconnecting(); ++u)
        {
            Kelto_NetLinkManager::Update();
            if (Kelto_NetLinkManager::IsDisconnecting())
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (Kelto_NetLinkManager::IsDisconnecting())
            KELTO_ASSERT(false, "The net link did not finish disconnecting within 10 s");
    }
    Kelto_NetLinkManager::Connect(s_xDev.uConnection == Dev::CONNECTION_LOBBY ? KELTO_NETLINK_INTERNET
                                                                           : KELTO_NETLINK_DIRECT);
}

// Steps to the next enabled mode, wrapping at both ends. The old mode is left before the new one
// is stored and entered, so a running search is stopped before another can start.
void DevChangeMode(bool bForward)
{
    const u32 uOld = s_xDev.uMode;
    u32 uMode = uOld;
    // Disabled entries are skipped: forward from entry 0 passes entry 1 and stops at 2. The loop
    // ends because the table has enabled entries.
    do
        uMode = bForward ? (uMode + 1) % Dev::NUM_MODES : (uMode + Dev::NUM_MODES - 1) % Dev::NUM_MODES;
    while (!DEV_MODES[uMode].bEnabled);
    s_xDev.uPlayers = DEV_MODES[uMode].uMaxPlayers;
    DevLeaveMode(uOld);
    s_xDev.uMode = uMode;
    DevEnterMode(uMode);
}

void DevStep(u32& ruValue, u32 uCount, bool bForward, u32 uSteps = 1)
{
    // An empty list has nothing to step through, and the remainder by 0 below would be undefined.
    if (uCount == 0)
        return;
    // Adding uCount before subtracting 1 keeps the unsigned value from wrapping: back from 0 in a
    // list of 5 gives 4. Single steps also let ten steps wrap correctly in a list shorter than
    // ten.
    for (u32 u = 0; u < uSteps; ++u)
        ruValue = bForward ? (ruValue + 1) % uCount : (ruValue + uCount - 1) % uCount;
}

void DevChangeValue(bool bForward)
{
    DevState& s = s_xDev;
    switch (s.uRow)
    {
    case Dev::ROW_MODE:
        DevChangeMode(bForward);
        break;
    case Dev::ROW_GAMETYPE:
        do
            DevStep(s.uGameType, Dev::NUM_GAMETYPES, bForward);
        while (!DEV_GAMETYPES[s.uGameType].bEnabled);
        break;
    case Dev::ROW_DIFFICULTY:
        DevStep(s.uDifficulty, DevNumDifficulties(), bForward);
        break;
    case Dev::ROW_WILDCARD:
        DevStep(s.uWildcard, Dev::NUM_WILDCARDS, bForward);
        break;
    case Dev::ROW_MAP:
        // The list may be empty for this wildcard; DevStep then leaves the selection at 0, and
        // readers compare it with the list size before they use it.
        DevStep(s.auSelectedFile[s.uWildcard], (u32)s.asLevels[s.uWildcard].size(), bForward,
                Kelto_Input::AreModifiersPressed(Dev::MODIFIER_TEN_FILES, 0) ? 10 : 1);
        break;
    case Dev::ROW_PLAYERS:
    {
        const DevMode& rxMode = DEV_MODES[s.uMode];
        // The count is stepped as an offset from the mode's minimum, so it wraps between the
        // limits. With 2 as both minimum and maximum there is one value, and the offset stays 0.
        u32 uOffset = s.uPlayers - rxMode.uMinPlayers;
        DevStep(uOffset, rxMode.uMaxPlayers - rxMode.uMinPlayers + 1, bForward);
        s.uPlayers = rxMode.uMinPlayers + uOffset;
        break;
    }
    case Dev::ROW_SERVER:
    {
        // Shifted by one so that -1, no server, becomes position 0 of an unsigned range: with 3
        // servers the positions are 0 to 3 for the indices -1 to 2.
        u32 uIndex = (u32)(s.iServer + 1);
        DevStep(uIndex, DevServerCount() + 1, bForward);
        s.iServer = (s32)uIndex - 1;
        break;
    }
    default:
        break;
    }
}

// Hosts a lobby from the lobby frontend's host settings (iServer -1) or joins that lobby
// search result, once; true when the developer lobby stands.
bool DevCreateLobby(s32 iServer)
{
    DevState& s = s_xDev;
    if (s.bLobbyCreated)
        return true;
    if (!Talmor_FrontEnd_Lobby::IsInitialised())
        Talmor_FrontEnd_Lobby::Initialise();
    // A lobby the lobby system already holds (an accepted invitation) is the developer lobby:
    // a second create or join would end it.
    if (!Kelto_Lobby_System::GetLobby() && iServer < 0)
    {
        // The host settings must be complete by now: DevAccept sets the player limit and the game
        // type before it calls here.
        Talmor_FrontEnd_Lobby::CreateLobbyFromHostSettings();
        // The map is passed on as the hash of the level's file name without folder and extension,
        // the same form that FindLevelByHash searches for. DevAccept has to store the level before
        // this point.
        const char* szLevel = Talmor_Settings::GetLevel();
        Talmor_FrontEnd_Lobby::SetMap(Kelto_GetHashID(DevFileName(szLevel ? szLevel : "").c_str()));
    }
    else if (!Kelto_Lobby_System::GetLobby() && !Kelto_Lobby_System::JoinLobby((u32)iServer, false))
    {
        // The created flag stays false after a failed join, so a later accept can try again.
        return false;
    }
    s.bLobbyCreated = true;
    return true;
}

// The launcher lets its lobby go; a lobby whose game is starting is the game's now and stays.
void DevLeaveLobby()
{
    DevState& s = s_xDev;
    // Only a lobby this launcher counts as its own is left. The flag and the selection are cleared
    // below in either case, so the next lobby starts afresh.
    if (s.bLobbyCreated && Kelto_Lobby_System::GetLobby() && !Kelto_Lobby_System::IsStartingGame() &&
        !Kelto_Lobby_System::HasGameStarted())
        Kelto_Lobby_System::LeaveLobby(KELTO_NDR_CLIENTQUIT);
    s.bLobbyCreated = false;
    s.uLobbySelection = Dev::LOBBY_BUTTON_NONE;
}

// The first usable button from uFrom on in that direction (uFrom itself included).
u32 DevLobbyFindButton(u32 uFrom, bool bDown)
{
    for (u32 u = 0; u < Dev::NUM_LOBBY_BUTTONS; ++u)
    {
        // Goes round the buttons once from uFrom. With four buttons, upwards from 2 the order is
        // 2, 1, 0, 3; adding the number of buttons keeps the unsigned value from wrapping.
        const u32 uButton = bDown ? (uFrom + u) % Dev::NUM_LOBBY_BUTTONS
                                  : (uFrom + Dev::NUM_LOBBY_BUTTONS - u) % Dev::NUM_LOBBY_BUTTONS;
        if (Dev::IsLobbyButtonUsable(uButton))
            return uButton;
    }
    return Dev::LOBBY_BUTTON_NONE;
}

void DevLobbyRunButton(u32 uButton)
{
    switch (uButton)
    {
    case Dev::LOBBY_BUTTON_INVITE:
        Kelto_Lobby_System::InviteFriends();
        break;
    case Dev::LOBBY_BUTTON_START:
        Kelto_Lobby_System::RequestStartGame();
        break;
    case Dev::LOBBY_BUTTON_LEAVE:
        // The reason can be cleared only once the lobby has ended.
        if (Kelto_Lobby_System::GetErrorCode() != 0 && Kelto_Lobby_System::GetState() == KELTO_LOBBY_STATE_INVALID)
            Kelto_Lobby_System::ClearError();
        if (Kelto_Lobby_System::GetLobby())
            Kelto_Lobby_System::LeaveLobby(KELTO_NDR_CLIENTQUIT);
        break;
    default:
        break;
    }
}

void DevDrawLobby()
{
    const u32 uLines = Dev::GetNumLobbyLines();
    for (u32 u = 0; u < uLines; ++u)
    {
        char acLine[256];
        Dev::GetLobbyLine(u, acLine, sizeof(acLine));
        Kelto_DebugText_Printf(2, 2 + (int)u, 0xFFFFFFFFu, 0, "%s", acLine);
    }
    // The buttons start two free rows below the last text line: three lines fill rows 2 to 4 and
    // the first button is on row 7. Unusable buttons are drawn with a lower alpha, but keep their
    // place.
    for (u32 u = 0; u < Dev::NUM_LOBBY_BUTTONS; ++u)
    {
        u32 uColour = Dev::IsLobbyButtonUsable(u) ? 0xFF606060u : 0x40606060u;
        if (u == s_xDev.uLobbySelection)
            uColour = DevPulseColour();
        Kelto_DebugText_Printf(2, 4 + (int)(uLines + u), uColour, 0, "%s", Dev::GetLobbyButtonName(u));
    }
}

// Turns the launcher's choices into game settings. The front end mode only raises its request
// flag. A lobby connection switches to the lobby screen and returns without setting bDone, since
// the game starts from there later; the remaining cases store their settings and finish the
// launcher.
void DevAccept()
{
    DevState& s = s_xDev;
    s.bAccepting = true;
    // The key can arrive while there is no level or server to use, and then no setting may change.
    if (!Dev::IsAcceptAvailable())
        return;
    if (s.uMode == Dev::MODE_FRONTEND)
    {
        s.bLoadFrontEnd = true;
        s.bDone = true;
        s.bAccepting = false;
        return;
    }
    const std::vector<std::string>& rasFiles = s.asLevels[s.uWildcard];
    if (s.auSelectedFile[s.uWildcard] < rasFiles.size())
        Talmor_Settings::SetLevel(rasFiles[s.auSelectedFile[s.uWildcard]].c_str());
    const bool bMultiplayer = DevIsNetworkMode(s.uMode);
    if (bMultiplayer)
    {
        const DevGameType& rxType = DEV_GAMETYPES[s.uGameType];
        if (rxType.iGameType < 0)
            KELTO_ASSERT(false, "Invalid Current Game Type!");
        else
            Talmor_Settings::SetGameType((u32)rxType.iGameType);
        if (s.uConnection == Dev::CONNECTION_LOBBY)
        {
            // Player limit and game type go into the host settings before DevCreateLobby, which
            // builds the lobby from them.
            Talmor_FrontEnd_Lobby::SetMaxPlayers(s.uPlayers);
            if (rxType.iGameType >= 0)
                Talmor_FrontEnd_Lobby::SetDefaultGameType((u8)rxType.iGameType);
            if (DevCreateLobby(s.iServer))
                s.uScreen = Dev::SCREEN_LOBBY;
            Talmor_Settings::SetIsSinglePlayer(false);
            Talmor_Settings::SetIsServer(s.uMode != Dev::MODE_JOIN);
            Talmor_Core::SetExternalNetwork(true);
            return;
        }
    }
    Talmor_Settings::SetIsServer(s.uMode != Dev::MODE_JOIN);
    Talmor_Core::SetExternalNetwork(bMultiplayer);
    if (const Kelto_Blueprint* pxDifficulty = DevDifficulty())
    {
        Talmor_Settings::SetDifficulty(pxDifficulty->GetHashID());
        Talmor_FrontEnd_Lobby::SetDifficulty(pxDifficulty->GetHashID());
    }
    Talmor_Settings::SetIsSinglePlayer(!bMultiplayer);
    if (s.uMode == Dev::MODE_JOIN)
    {
        KELTO_ASSERT(s.iServer >= 0 && s.iServer < static_cast<int>(Kelto_Network_Session_System::GetNumberOfSessions()),
                     "invalid session index");
        // The negative index and the null result are tested here separately from the assert, so
        // the address is written only for a session that was found.
        if (const Kelto_Network_Session* pxSession =
                s.iServer >= 0 ? Kelto_Network_Session_System::GetSession((u32)s.iServer) : nullptr)
        {
            // The address is one number with its first part in the top byte, so the shifts go from
            // 24 down to 0. The port follows after a colon.
            const u32 uAddress = pxSession->m_uHostAddress;
            char acAddress[32];
            std::snprintf(acAddress, sizeof(acAddress), "%u.%u.%u.%u:%u", (uAddress >> 24) & 0xFF, (uAddress >> 16) & 0xFF,
                          (uAddress >> 8) & 0xFF, uAddress & 0xFF, (unsigned)pxSession->m_usPort);
            Talmor_Settings::SetServerAddressText(acAddress);
            // Enumerations from now on ask for this host alone: it answers them for its own
            // session even once its game has left the pre-game lobby.
            Kelto_LanGameFinder::SetRequestedSessionID(pxSession->m_uHostSessionValue);
        }
    }
    s.bDone = true;
    s.bQuit = false;
}

// Once per process: the level named on the command line, looked for in the lists from the last
// wildcard down, is played at once when found.
bool s_bDevCommandLineTried = false;

void DevTryCommandLineLevel()
{
    DevState& s = s_xDev;
    const std::string sLevel = Kelto_FileAccess::GetCommandLineLevel();
    // Testing and decrementing in the condition lets an unsigned counter run down to 0 and stop:
    // it takes the values NUM_WILDCARDS - 1 to 0.
    for (u32 uWildcard = Dev::NUM_WILDCARDS; uWildcard-- > 0;)
    {
        const std::vector<std::string>& rasFiles = s.asLevels[uWildcard];
        // The path is compared by its end, ignoring case, so the command line may leave out the
        // leading folders. The first match in the sorted list wins.
        const auto itFound = std::find_if(rasFiles.begin(), rasFiles.end(),
                                          [&](const std::string& sPath) { return DevEndsWith(sPath, sLevel); });
        if (itFound != rasFiles.end())
        {
            s.uWildcard = uWildcard;
            s.auSelectedFile[uWildcard] = (u32)(itFound - rasFiles.begin());
            break;
        }
    }
    const std::vector<std::string>& rasCurrent = s.asLevels[s.uWildcard];
    const u32 uSelected = s.auSelectedFile[s.uWildcard];
    // Checked again from the selection, because the loop can end without a match; the wildcard and
    // map chosen before are then unchanged and this test fails.
    if (uSelected < rasCurrent.size() && DevEndsWith(rasCurrent[uSelected], sLevel))
    {
        Kelto_FileAccess::LockCommandLineLevel();
        DevAccept();
    }
    else
    {
        Kelto_CommandConsole::Printf("%s", "Incorrect path entered on command line. Dropping back to Dev Front End.\n");
    }
}

// The server row with a Lobby connection: the search under way, or the chosen result's name
// over its ping, players and map.
void DevLobbyServerText(char* pcBuffer, u32 uSize)
{
    const s32 iServer = s_xDev.iServer;
    const u32 uResults = Kelto_Lobby_System::GetNumSearchResults();
    // A running search is tested first, so its dots are shown even when results are already
    // present.
    if (Kelto_Lobby_System::IsInitialised() &&
        Kelto_Lobby_System::GetSearchState() == KELTO_LOBBY_SEARCHSTATE_SEARCHING)
    {
        std::snprintf(pcBuffer, uSize, "Refreshing%s", DevProgressDots());
        return;
    }
    if (uResults == 0)
    {
        std::snprintf(pcBuffer, uSize, "%s", "No Results");
        return;
    }
    // This text is also built for frames where the index is -1 or past the results, so the range
    // is tested before the result is fetched.
    const Kelto_Lobby_SearchResult* pxResult =
        iServer >= 0 && (u32)iServer < uResults ? Kelto_Lobby_System::GetSearchResult((u32)iServer, false) : nullptr;
    if (!pxResult)
    {
        std::snprintf(pcBuffer, uSize, "%s", "Invalid Result");
        return;
    }
    char acName[KELTO_LOBBY_SEARCH_NAME_LENGTH + 1];
    DevNarrow(pxResult->GetName(), acName, sizeof(acName));
    std::snprintf(pcBuffer, uSize, "%s\n%dms - %d/%d - %s", acName, (int)pxResult->GetPing(), (int)pxResult->uNumPlayers,
                  (int)pxResult->uMaxPlayers, "TODO:MAP");
}

// The server index stays within the list; a chosen LAN game's record names the level to load.
void DevClampServer()
{
    DevState& s = s_xDev;
    const u32 uCount = DevServerCount();
    // Handles a list that shrank as well as an index of -1: with 3 servers left, index 5 becomes
    // 2, and an empty list gives -1. The applied index is forgotten, so the newly chosen game's
    // record is read on the next call.
    if (s.iServer < 0 || s.iServer >= (s32)uCount)
    {
        s.iServer = (s32)uCount - 1;
        s.iAppliedServer = -1;
        return;
    }
    if (s.uMode != Dev::MODE_JOIN || s.uConnection != Dev::CONNECTION_DIRECT || s.iAppliedServer == s.iServer)
        return;
    // Once per choice: a record that names no level this machine knows is reported once, not every frame.
    s.iAppliedServer = s.iServer;
    const Kelto_Network_Session* pxSession = Kelto_Network_Session_System::GetSession((u32)s.iServer);
    // The size must match before the copy below, which takes a whole record. A session with a
    // missing or different block is ignored.
    if (!pxSession || pxSession->m_auBlockSizes[1] != Talmor_Settings_NetworkSession::SIZE || !pxSession->m_apucBlocks[1])
        return;
    Talmor_Settings_NetworkSession xBlock;
    std::memcpy(xBlock.aucBytes, pxSession->m_apucBlocks[1], sizeof(xBlock.aucBytes));
    Talmor_Settings::ApplyNetworkSession(xBlock);
}

void DevHandleChooserInput(u32 uKeys)
{
    DevState& s = s_xDev;
    // Adding 2 within three entries is one step back without going below 0: entry 0 becomes 2.
    if (uKeys & Dev::KEY_LEFT)
        s.uConnection = (s.uConnection + 2) % 3;
    if (uKeys & Dev::KEY_RIGHT)
        s.uConnection = (s.uConnection + 1) % 3;
    if (uKeys & Dev::KEY_ACCEPT)
        s.bConnectionAccepted = true;
}

// The progress dots of a screen that waits: one more every 0.2 s, four steps.
const char* DevProgressDots()
{
    static const char* const s_aszDevDots[4] = {"    ", ".  ", ".. ", "..."};
    // The time is divided into steps of 200 ms: at 500 ms the step is 2 and two dots show. The
    // texts are static, so the pointer stays valid after the call.
    return s_aszDevDots[(Kelto_Timers::GetMSecsSinceStart() / 200) % 4];
}

// The selected line's colour: the normal grey pulsing towards white.
u32 DevPulseColour()
{
    // The sine is moved into 0 to 1 and then weighted into 0.4 to 1, so the grey runs from 159 to
    // 255 and stays brighter than the normal 96. One pulse takes about 1.4 s.
    const f32 fPulse = std::sin(Kelto_Timers::GetRealTime() * 1.4f * 3.14159265f) * 0.5f + 0.5f;
    const f32 fWeight = 0.4f + 0.6f * fPulse;
    const u32 uGrey = (u32)(0x60 * (1.0f - fWeight) + 0xFF * fWeight);
    return 0xFF000000u | (uGrey << 16) | (uGrey << 8) | uGrey;
}

// One frame of a screen: the platform's frame around the debug text and the console.
void DevDrawScreen(void (*pfnDraw)())
{
    Platform_BeginRender();
    // The order is fixed: clear, draw the screen, then the console so that it lies on top, and
    // close the 2D pass before the platform's frame ends.
    Platform_ClearScreenHook(0xFF000000u);
    pfnDraw();
    Kelto_CommandConsole::Render();
    Kelto_Render::End2D();
    Platform_EndRender();
}

void DevDrawChooser()
{
    static const char* const s_aszDevConnections[3] = {"Direct", "Lobby", "Cancel"};
    Kelto_DebugText_Printf(2, 2, 0xFFFFFFFFu, 0, "%s", "NETWORK CONNECTION STATUS");
    Kelto_DebugText_Printf(2, 4, 0xFFFFFFFFu, 0, "%s", "Choose connection type");
    for (u32 u = 0; u < 3; ++u)
        Kelto_DebugText_Printf(4, 6 + (int)u, u == s_xDev.uConnection ? DevPulseColour() : 0xFF606060u, 0, "%s",
                               s_aszDevConnections[u]);
}

void DevDrawStatus()
{
    Kelto_DebugText_Printf(2, 2, 0xFFFFFFFFu, 0, "%s", "NETWORK CONNECTION STATUS");
    if (Kelto_NetLinkManager::GetError() != KELTO_NETLINK_ERROR_NONE)
        Kelto_DebugText_Printf(2, 4, 0xFFFFFFFFu, 0, "%s", Kelto_NetLinkManager::GetErrorName());
    else
        Kelto_DebugText_Printf(2, 4, 0xFFFFFFFFu, 0, "%s%s", Kelto_NetLinkManager::GetStatusName(),
                               Kelto_NetLinkManager::IsConnecting() ? DevProgressDots() : "");
}

void DevDrawMainList()
{
    // A row of two lines (a lobby search result) moves the rows below it down.
    int iExtraLines = 0;
    for (u32 u = 0; u < Dev::NUM_ROWS; ++u)
    {
        char acLine[256];
        Dev::GetRowText(u, acLine, sizeof(acLine));
        const int iRow = 4 + (int)u + iExtraLines;
        // Added after this row's own position was taken, so a line break moves only the rows after
        // it.
        iExtraLines += (int)std::count(acLine, acLine + std::strlen(acLine), '\n');
        u32 uColour = 0xFF606060u;
        // Rows that are not available are drawn with alpha 0 but keep their line, so the list does
        // not jump when the mode changes.
        if (!Dev::IsRowAvailable(u) || (u == Dev::ROW_ACCEPT && !Dev::IsAcceptAvailable()))
            uColour = 0x00000000u;
        else if (u == s_xDev.uRow)
            uColour = DevPulseColour();
        Kelto_DebugText_Printf(2, iRow, uColour, KELTO_DEBUGTEXT_MULTILINE, "%s", acLine);
    }
    Kelto_DebugText_Printf(60, 1, 0xFFFFFFFFu, 0, "%s", "Dev front end");
}
} // namespace

void Talmor_DevelopmentFrontEnd::Initialise()
{
    DevState& s = s_xDev;
    s.bLANSearchRunning = false;
    s.bDone = false;
    s.bQuit = false;
    s.bLoadFrontEnd = false;
    s.fInputDelay = INPUT_DELAY;
    s.uRow = ROW_MAP;
    s.uScreen = SCREEN_MAIN;
    // A lobby already exists on this path, so DevCreateLobby only takes it over; the index 0 is
    // not used for a join.
    if (Kelto_Lobby_System::GetLobby() && DevCreateLobby(0))
        s.uScreen = SCREEN_LOBBY;
    // Without a difficulty in the settings, medium is preselected. If no blueprint has the hash,
    // the selection stays at the first one.
    const u32 uCurrent = Talmor_Settings::GetDifficulty() ? Talmor_Settings::GetDifficulty() : Kelto_GetHashID("medium");
    s.uDifficulty = 0;
    for (u32 u = 0; u < DevNumDifficulties(); ++u)
    {
        const Kelto_Blueprint* pxBlueprint = Kelto_Blueprint_System::GetBlueprintByIndex(DIFFICULTY_TYPE, u);
        if (pxBlueprint && pxBlueprint->GetHashID() == uCurrent)
        {
            s.uDifficulty = u;
            break;
        }
    }
    // Comes after uScreen was set, because a network mode kept from the last visit may switch the
    // screen to the chooser.
    DevEnterMode(s.uMode);
    Project_DevFrontendHook1();
}

void Talmor_DevelopmentFrontEnd::Update()
{
    DevState& s = s_xDev;
    if (Kelto_NetLinkManager::HasInvitationPending() && Kelto_NetLinkManager::IsDisconnected() &&
        !Kelto_NetLinkManager::IsConnecting())
    {
        // An invitation is answered by joining through the lobby connection without the chooser.
        // The connection must be set before DevRequestConnection, which picks the kind of link
        // from it, and an old error is cleared so that the status screen does not show it.
        s.uMode = MODE_JOIN;
        s.uConnection = CONNECTION_LOBBY;
        s.bConnectionAccepted = true;
        s.uScreen = SCREEN_STATUS;
        Kelto_NetLinkManager::ResetError();
        DevRequestConnection();
    }
    // A lobby joined from elsewhere (an invitation) is shown on the developer lobby screen.
    if (Kelto_Lobby_System::GetLobby() && s.uScreen != SCREEN_LOBBY)
    {
        s.uMode = MODE_JOIN;
        if (IsAcceptAvailable())
        {
            s.iServer = 0;
            DevAccept();
        }
        s.uScreen = SCREEN_LOBBY;
    }
    if (!s.bListsBuilt)
    {
        BuildLevelLists();
        // Has to follow the building of the lists, as the level is looked up in them. The flag is
        // set before the attempt, so a wrong path is reported once.
        if (!s_bDevCommandLineTried && Kelto_FileAccess::HasCommandLineLevel())
        {
            s_bDevCommandLineTried = true;
            DevTryCommandLineLevel();
        }
    }
    const f32 fFrameTime = Kelto_Timers::GetFrameTime();
    switch (s.uScreen)
    {
    case SCREEN_MAIN:
        if (s.uMode == MODE_JOIN)
            DevRefreshServerList();
        if (!Kelto_CommandConsole::IsDown())
            HandleInput(ReadKeys(), fFrameTime);
        // Runs between input and drawing: the search may have changed the list and a key may have
        // moved the index, and the drawn row should show the corrected one.
        DevClampServer();
        DevDrawScreen(&DevDrawMainList);
        break;
    case SCREEN_CHOOSER:
        HandleInput(ReadKeys(), fFrameTime);
        if (s.bConnectionAccepted)
        {
            if (s.uConnection == CONNECTION_CANCEL)
            {
                s.uMode = MODE_SINGLEPLAYER;
                s.uScreen = SCREEN_MAIN;
            }
            else
            {
                DevRequestConnection();
                s.uScreen = SCREEN_STATUS;
            }
        }
        DevDrawScreen(&DevDrawChooser);
        break;
    case SCREEN_STATUS:
    {
        const bool bFull = Kelto_NetLinkManager::IsConnected(KELTO_NETLINK_FULL);
        const bool bConnecting = Kelto_NetLinkManager::IsConnecting();
        // Time counts only while the link is idle, so a slow connection attempt is not cut off.
        if (!bConnecting && !bFull)
            s.fConnectionTimer -= fFrameTime;
        // The launcher asks nobody: a sign-in question of the platform's link is answered yes.
        if (Kelto_NetLinkManager::IsExpectingReply() && Kelto_NetLinkManager::GetReply() == 0)
            Kelto_NetLinkManager::SetReply(DEV_REPLY_YES);
        if ((bFull && !bConnecting) || (!bConnecting && s.fConnectionTimer <= 0.0f))
        {
            s.uScreen = SCREEN_MAIN;
            if (!bFull)
            {
                Kelto_NetLinkManager::ResetError();
                s.uMode = MODE_SINGLEPLAYER;
            }
            else
            {
                // Entering the mode a second time, now with the link up, starts the lobby search
                // if it is needed and goes back to the list.
                DevEnterMode(s.uMode);
            }
        }
        DevDrawScreen(&DevDrawStatus);
        break;
    }
    case SCREEN_LOBBY:
        DevDrawScreen(&DevDrawLobby);
        if (!Kelto_CommandConsole::IsDown())
            HandleLobbyInput(ReadKeys());
        // The lobby screen is over either because the game starts, which finishes the launcher, or
        // because the lobby is gone. In the second case the launcher goes back to the list in
        // single player mode.
        if (UpdateLobby())
        {
            if (Kelto_Lobby_System::IsStartingGame() || Kelto_Lobby_System::HasGameStarted())
            {
                s.bDone = true;
                s.bQuit = false;
            }
            else
            {
                DevLeaveLobby();
                s.uScreen = SCREEN_MAIN;
                s.uMode = MODE_SINGLEPLAYER;
                s.iServer = -1;
                DevEnterMode(MODE_SINGLEPLAYER);
            }
        }
        break;
    default:
        KELTO_ASSERT(false, "invalid mode");
        break;
    }
    Talmor_PlayerProfileLoadAndSave::Update();
}

void Talmor_DevelopmentFrontEnd::Shutdown()
{
    DevState& s = s_xDev;
    DevLeaveMode(s.uMode);
    FreeLevelLists();
    DevLeaveLobby();
    // The link is kept for the network modes, whose game still needs it, and taken down for the
    // others.
    if (!DevIsNetworkMode(s.uMode) && !Kelto_NetLinkManager::IsDisconnected())
    {
        Kelto_NetLinkManager::Disconnect();
        // The disconnect advances only in the link manager's update, so it is pumped here: at most
        // 1000 polls of 10 ms, about 10 s, before the assert reports it.
        for (u32 u = 0; u < 1000 && !Kelto_NetLinkManager::IsDisconnected(); ++u)
        {
            Kelto_NetLinkManager::Update();
            if (!Kelto_NetLinkManager::IsDisconnected())
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!Kelto_NetLinkManager::IsDisconnected())
            KELTO_ASSERT(false, "The net link did not finish disconnecting within 10 s");
    }
    Project_DevFrontendHook2();
}

bool Talmor_DevelopmentFrontEnd::IsDone() { return s_xDev.bDone; }
bool Talmor_DevelopmentFrontEnd::IsQuitRequested() { return s_xDev.bQuit; }
bool Talmor_DevelopmentFrontEnd::IsLoadFrontEndRequested() { return s_xDev.bLoadFrontEnd; }

void Talmor_DevelopmentFrontEnd::FindLevelByHash(u32 uHash, Kelto_String& rxPath)
{
    // A server never runs the launcher: its lists are built on the first lookup.
    if (!s_xDev.bListsBuilt)
        BuildLevelLists();
    // The list with the pattern "*" is used, so the wildcard selected in the menu has no influence
    // on the lookup.
    const std::vector<std::string>& rasFiles = s_xDev.asLevels[DEV_LOOKUP_WILDCARD];
    if (rasFiles.empty())
    {
        KELTO_ASSERT(false, "No levels in the env folder?");
        return;
    }
    // The hash is made from the file name without folder and last extension. The first match is
    // taken, and without one rxPath keeps what the caller put in.
    for (const std::string& sPath : rasFiles)
        if (Kelto_GetHashID(DevFileName(sPath).c_str()) == uHash)
        {
            rxPath = sPath.c_str();
            return;
        }
}

void Talmor_DevelopmentFrontEnd::HandleInput(u32 uKeys, f32 fFrameTime)
{
    DevState& s = s_xDev;
    // Input is ignored until the delay set in Initialise has run below zero. This includes the
    // quit key, which is tested after it.
    if (s.fInputDelay >= 0.0f)
    {
        s.fInputDelay -= fFrameTime;
        return;
    }
    if (Kelto_Input::IsCharacterPressed(QUIT_KEY, QUIT_KEY_MODIFIERS, QUIT_KEY_MODIFIERS))
    {
        s.bDone = true;
        s.bQuit = true;
        return;
    }
    if (s.uScreen == SCREEN_CHOOSER)
    {
        DevHandleChooserInput(uKeys);
        return;
    }
    if (s.uRow == ROW_QUIT)
    {
        if (uKeys & (s.bQuitConfirm ? (KEY_LEFT | KEY_RIGHT) : KEY_RIGHT))
            s.bQuitConfirmYes = !s.bQuitConfirmYes;
        // The first accept opens the question with No selected, the second answers it, so a single
        // press cannot quit.
        if (uKeys & KEY_ACCEPT)
        {
            if (!s.bQuitConfirm)
            {
                s.bQuitConfirm = true;
                s.bQuitConfirmYes = false;
            }
            else
            {
                if (s.bQuitConfirmYes)
                {
                    s.bDone = true;
                    s.bQuit = true;
                }
                s.bQuitConfirm = false;
            }
        }
        // While the question is open, the arrow keys do not reach the row selection below.
        if (s.bQuitConfirm)
            return;
    }
    if (s.uRow == ROW_ACCEPT && (uKeys & KEY_ACCEPT))
    {
        DevAccept();
        return;
    }
    // Accepting on the server row starts a new lobby search unless one is running. The lobby
    // system is checked for being initialised before its search state is read.
    if (s.uRow == ROW_SERVER && (uKeys & KEY_ACCEPT) && s.uConnection == CONNECTION_LOBBY &&
        !(Kelto_Lobby_System::IsInitialised() &&
          Kelto_Lobby_System::GetSearchState() == KELTO_LOBBY_SEARCHSTATE_SEARCHING))
    {
        DevStartLobbySearch();
        return;
    }
    if (uKeys & (KEY_UP | KEY_DOWN))
    {
        const bool bDown = (uKeys & KEY_DOWN) != 0;
        // Steps over the rows the mode does not use. The bound is one full round, so the loop also
        // ends if no other row is available, with the selection back where it began.
        for (u32 u = 0; u < NUM_ROWS; ++u)
        {
            DevStep(s.uRow, NUM_ROWS, bDown);
            if (IsRowAvailable(s.uRow))
                break;
        }
        return;
    }
    // Right wins if both keys arrive in one frame, as down does over up above.
    if (uKeys & (KEY_LEFT | KEY_RIGHT))
        DevChangeValue((uKeys & KEY_RIGHT) != 0);
}

u32 Talmor_DevelopmentFrontEnd::ReadKeys()
{
    // The platform's launcher key table is empty here: every code is 0, so no key is pressed.
    return 0;
}

u32 Talmor_DevelopmentFrontEnd::GetMode() { return s_xDev.uMode; }
u32 Talmor_DevelopmentFrontEnd::GetSelectedRow() { return s_xDev.uRow; }
u32 Talmor_DevelopmentFrontEnd::GetScreen() { return s_xDev.uScreen; }
bool Talmor_DevelopmentFrontEnd::IsQuitConfirming() { return s_xDev.bQuitConfirm; }

bool Talmor_DevelopmentFrontEnd::IsRowAvailable(u32 uRow)
{
    switch (s_xDev.uMode)
    {
    case MODE_SINGLEPLAYER:
    case MODE_TOOLS:
        return uRow != ROW_GAMETYPE && uRow != ROW_PLAYERS && uRow != ROW_SERVER;
    case MODE_HOST:
        return uRow != ROW_SERVER;
    case MODE_JOIN:
        return uRow != ROW_GAMETYPE && uRow != ROW_WILDCARD && uRow != ROW_MAP && uRow != ROW_PLAYERS;
    case MODE_FRONTEND:
        return uRow == ROW_MODE || uRow == ROW_ACCEPT || uRow == ROW_QUIT;
    default:
        return false;
    }
}

bool Talmor_DevelopmentFrontEnd::IsAcceptAvailable()
{
    const DevState& s = s_xDev;
    switch (s.uMode)
    {
    case MODE_JOIN:
        // Joining depends on a server that is in the list at this moment, since the index may be
        // older than the last refresh. The hosting and level modes need a non-empty list for the
        // selected wildcard instead.
        return s.iServer >= 0 && s.iServer < (s32)DevServerCount();
    case MODE_FRONTEND:
        return true;
    default:
        return !s.asLevels[s.uWildcard].empty();
    }
}

void Talmor_DevelopmentFrontEnd::GetRowText(u32 uRow, char* pcBuffer, u32 uSize)
{
    const DevState& s = s_xDev;
    if (!pcBuffer || uSize == 0)
        return;
    // Emptied first, so that a row without a case below gives an empty text and not the old
    // content of the buffer.
    pcBuffer[0] = 0;
    switch (uRow)
    {
    case ROW_MODE:
        std::snprintf(pcBuffer, uSize, "Game mode: %s", DEV_MODES[s.uMode].szName);
        break;
    case ROW_GAMETYPE:
        std::snprintf(pcBuffer, uSize, "MP game type : %s", DEV_GAMETYPES[s.uGameType].szName);
        break;
    case ROW_DIFFICULTY:
    {
        const Kelto_Blueprint* pxDifficulty = DevDifficulty();
        const u32 uHash = pxDifficulty ? pxDifficulty->GetHashID() : 0;
        const char* szName = "?";
        // A hash cannot be turned back into a name, so the known names are hashed and compared. A
        // blueprint with another name, or no blueprint at all, shows as "?".
        for (const char* szKnown : {"easy", "medium", "hard", "dev"})
            if (uHash == Kelto_GetHashID(szKnown))
                szName = szKnown;
        std::snprintf(pcBuffer, uSize, "Difficulty : %s", szName);
        break;
    }
    case ROW_WILDCARD:
        std::snprintf(pcBuffer, uSize, "Search levels with wildcard: %s", DEV_WILDCARDS[s.uWildcard].szName);
        break;
    case ROW_MAP:
    {
        const std::vector<std::string>& rasFiles = s.asLevels[s.uWildcard];
        if (s.auSelectedFile[s.uWildcard] < rasFiles.size())
            std::snprintf(pcBuffer, uSize, "Map: %s", rasFiles[s.auSelectedFile[s.uWildcard]].c_str());
        else
            std::snprintf(pcBuffer, uSize, "Map: %s", "<none found matching wildcard>");
        break;
    }
    case ROW_PLAYERS:
        std::snprintf(pcBuffer, uSize, "Players: %d", (int)s.uPlayers);
        break;
    case ROW_SERVER:
    {
        // This text stays if a direct connection has no server selected or the session cannot be
        // fetched.
        char acServer[200] = "-No Servers Available-";
        if (s.uConnection == CONNECTION_LOBBY)
            DevLobbyServerText(acServer, sizeof(acServer));
        else if (s.iServer >= 0)
            if (const Kelto_Network_Session* pxSession = Kelto_Network_Session_System::GetSession((u32)s.iServer))
            {
                char acName[uKELTO_NETWORK_SESSION_NAME_LENGTH + 1];
                DevNarrow(pxSession->m_acName, acName, sizeof(acName));
                const u32 uAddress = pxSession->m_uHostAddress;
                char acAddress[32];
                std::snprintf(acAddress, sizeof(acAddress), "%u.%u.%u.%u", (uAddress >> 24) & 0xFF,
                              (uAddress >> 16) & 0xFF, (uAddress >> 8) & 0xFF, uAddress & 0xFF);
                GetLANServerText(acName, acAddress, pxSession->m_uPing, pxSession->m_ucPlayers,
                                 pxSession->m_ucMaxPlayers, pxSession->m_apucBlocks[1], pxSession->m_auBlockSizes[1],
                                 acServer, sizeof(acServer));
            }
        std::snprintf(pcBuffer, uSize, "Server: %s", acServer);
        break;
    }
    case ROW_ACCEPT:
        std::snprintf(pcBuffer, uSize, "%s", "Accept");
        break;
    case ROW_QUIT:
        if (s.bQuitConfirm)
            std::snprintf(pcBuffer, uSize, "Quit - Are you sure? %s", s.bQuitConfirmYes ? "Yes" : "      No");
        else
            std::snprintf(pcBuffer, uSize, "%s", "Quit");
        break;
    default:
        break;
    }
}

void Talmor_DevelopmentFrontEnd::GetLANServerText(const char* szName, const char* szAddress, u32 uPing, u32 uPlayers,
                                                  u32 uMaxPlayers, const u8* pucInfo, u32 uInfoSize, char* pcBuffer,
                                                  u32 uSize)
{
    if (!pcBuffer || uSize == 0)
        return;
    // The record is used only if its size is exactly right. Otherwise the line is still written
    // from the session's own values, without game type text and level.
    if (!pucInfo || uInfoSize != Talmor_Settings_NetworkSession::SIZE)
    {
        KELTO_ASSERT(false, "Invalid session data");
        std::snprintf(pcBuffer, uSize, "%s %s (%d ms) - %d/%d", szName ? szName : "", szAddress ? szAddress : "",
                      (int)uPing, (int)uPlayers, (int)uMaxPlayers);
        return;
    }
    // The record comes from another machine: each text is read bounded to its field.
    Talmor_Settings_NetworkSession xBlock;
    std::memcpy(xBlock.aucBytes, pucInfo, sizeof(xBlock.aucBytes));
    char acPath[Talmor_Settings_NetworkSession::LEVEL_PATH_SIZE + 1];
    char acText[Talmor_Settings_NetworkSession::TEXT_SIZE + 1];
    Talmor_Settings::GetSessionLevelPath(xBlock, acPath, sizeof(acPath));
    Talmor_Settings::GetSessionTextOf(xBlock, acText, sizeof(acText));
    // Putting name and extension together again drops the folder, so "Envs/SP/Docks.PC" shows as
    // "Docks.pc".
    const std::string sFile = DevFileName(acPath) + DevExtension(acPath);
    std::snprintf(pcBuffer, uSize, "%s %s (%d ms) - %d/%d - %s - \"%s\"", szName ? szName : "",
                  szAddress ? szAddress : "", (int)uPing, (int)uPlayers, (int)uMaxPlayers, acText, sFile.c_str());
}

void Talmor_DevelopmentFrontEnd::BuildLevelLists()
{
    DevState& s = s_xDev;
    std::vector<std::string> asWalk;
    // The callback finds the list through this pointer. It is cleared directly after the walk
    // because the list is local and ends with this function.
    s_pasDevWalk = &asWalk;
    Kelto_FileAccess::Platform_FindFiles(DEV_ENVIRONMENT_FOLDER, DEV_DATA_SUFFIX, &DevCollectFile, true, false);
    s_pasDevWalk = nullptr;
    for (u32 uWildcard = 0; uWildcard < NUM_WILDCARDS; ++uWildcard)
    {
        std::vector<std::string> asMatched;
        for (const std::string& sPath : asWalk)
            if (MatchesPattern(sPath.c_str(), DEV_WILDCARDS[uWildcard].szPattern))
                asMatched.push_back(sPath);
        // Sorted by file name without case, so the folder does not count. The stable sort leaves
        // files of equal name in the order the walk found them.
        std::stable_sort(asMatched.begin(), asMatched.end(), [](const std::string& a, const std::string& b) {
            return DevLower(DevFileName(a)) < DevLower(DevFileName(b));
        });
        // A file whose name is the tail of a longer name of the same extension is left out.
        std::vector<std::string>& rasKept = s.asLevels[uWildcard];
        rasKept.clear();
        for (const std::string& sPath : asMatched)
        {
            const std::string sName = DevFileName(sPath);
            bool bTail = false;
            for (const std::string& sOther : asMatched)
            {
                const std::string sOtherName = DevFileName(sOther);
                // The other name must be longer, so a file does not exclude itself or a file of
                // the same name in another folder. With "Docks" and "M01_Docks" of one extension,
                // only "M01_Docks" stays.
                if (sOtherName.size() > sName.size() && DevExtension(sOther) == DevExtension(sPath) &&
                    DevEndsWith(sOtherName, sName))
                    bTail = true;
            }
            if (!bTail)
                rasKept.push_back(sPath);
        }
        // A selection still inside the rebuilt list is kept; one past its end goes back to the
        // first file.
        if (s.auSelectedFile[uWildcard] >= rasKept.size())
            s.auSelectedFile[uWildcard] = 0;
    }
    s.bListsBuilt = true;
}

void Talmor_DevelopmentFrontEnd::FreeLevelLists()
{
    DevState& s = s_xDev;
    for (u32 u = 0; u < NUM_WILDCARDS; ++u)
    {
        s.asLevels[u].clear();
        // Clearing alone keeps the allocated memory, so the vector is also asked to release it.
        s.asLevels[u].shrink_to_fit();
        s.auSelectedFile[u] = 0;
    }
    // Makes the next Update or FindLevelByHash build the lists again.
    s.bListsBuilt = false;
}

u32 Talmor_DevelopmentFrontEnd::GetNumLevels(u32 uWildcard)
{
    return uWildcard < NUM_WILDCARDS ? (u32)s_xDev.asLevels[uWildcard].size() : 0;
}

const char* Talmor_DevelopmentFrontEnd::GetLevel(u32 uWildcard, u32 uIndex)
{
    // The text belongs to the list, so the pointer is valid until the lists are freed or built
    // again. GetNumLevels gives 0 for an unknown wildcard, which makes that case return null too.
    return uIndex < GetNumLevels(uWildcard) ? s_xDev.asLevels[uWildcard][uIndex].c_str() : nullptr;
}

// Compares one path with one wildcard pattern. Both get forward slashes first, so either spelling
// works in the table and in the path.
bool Talmor_DevelopmentFrontEnd::MatchesPattern(const char* szPath, const char* szPattern)
{
    if (!szPath || !szPattern)
        return false;
    std::string sPath(szPath);
    std::string sPattern(szPattern);
    std::replace(sPath.begin(), sPath.end(), '\\', '/');
    std::replace(sPattern.begin(), sPattern.end(), '\\', '/');
    // From inside the environment folder on, so that the folders above it match nothing.
    const size_t uFolder = DevLower(sPath).find(DevLower(std::string(DEV_ENVIRONMENT_FOLDER)));
    const bool bFoundSlash = uFolder != std::string::npos;
    KELTO_ASSERTF(bFoundSlash, "%s", "Given filename not under level dir?");
    // The cut keeps the folder's closing slash, so a pattern can name a top folder:
    // "Envs/Tests/a.pc" becomes "/Tests/a.pc". "!*\Tests\*" then matches after its '!' is removed,
    // and the negation leaves the file out.
    if (bFoundSlash)
        sPath = sPath.substr(uFolder + std::strlen(DEV_ENVIRONMENT_FOLDER) - 1);
    if (sPath.empty() || sPath[0] != '/')
        sPath = "/" + sPath;
    const bool bNegate = !sPattern.empty() && sPattern[0] == '!';
    if (bNegate)
        sPattern.erase(0, 1);
    const bool bMatch = Kelto_StringUtil::MatchesWildcard(sPath.c_str(), sPattern.c_str(), true);
    return bNegate ? !bMatch : bMatch;
}

bool Talmor_DevelopmentFrontEnd::IsLobbyCreated() { return s_xDev.bLobbyCreated; }
u32 Talmor_DevelopmentFrontEnd::GetLobbySelection() { return s_xDev.uLobbySelection; }

const char* Talmor_DevelopmentFrontEnd::GetLobbyButtonName(u32 uButton)
{
    static const char* const s_aszDevLobbyButtons[NUM_LOBBY_BUTTONS] = {"Send Invite", "Start Game", "Toggle Ready",
                                                                       "Leave"};
    return uButton < NUM_LOBBY_BUTTONS ? s_aszDevLobbyButtons[uButton] : "";
}

bool Talmor_DevelopmentFrontEnd::IsLobbyButtonUsable(u32 uButton)
{
    // While the lobby is between two states no button works, so a press cannot interrupt a change
    // under way. A button without a case below is not usable, and the selection passes over it.
    if (!Kelto_Lobby_System::IsSettledState())
        return false;
    switch (uButton)
    {
    case LOBBY_BUTTON_INVITE:
    case LOBBY_BUTTON_LEAVE:
        return true;
    case LOBBY_BUTTON_START:
        // Every team has a player.
        return Kelto_Lobby_System::CanStartGame();
    default:
        return false;
    }
}

u32 Talmor_DevelopmentFrontEnd::GetNumLobbyLines()
{
    const Kelto_Lobby* pxLobby = Kelto_Lobby_System::GetLobby();
    // Title and state, the error line if there is one, and a line for each player. This must agree
    // with the way GetLobbyLine divides the line number.
    return 2 + (Kelto_Lobby_System::GetErrorCode() != 0 ? 1 : 0) + (pxLobby ? pxLobby->GetNumPlayers() : 0);
}

void Talmor_DevelopmentFrontEnd::GetLobbyLine(u32 uLine, char* pcBuffer, u32 uSize)
{
    if (!pcBuffer || uSize == 0)
        return;
    pcBuffer[0] = 0;
    if (uLine == 0)
    {
        std::snprintf(pcBuffer, uSize, "%s", "DEVELOPER LOBBY");
        return;
    }
    if (uLine == 1)
    {
        const u32 uState = Kelto_Lobby_System::GetState();
        std::snprintf(pcBuffer, uSize, "State: (%d) %s %s", (int)uState, Kelto_Lobby_System::GetStateName(),
                      Kelto_Lobby_System::IsSettledState() ? "" : DevProgressDots());
        return;
    }
    uLine -= 2;
    const s32 iReason = Kelto_Lobby_System::GetErrorCode();
    if (iReason != 0)
    {
        if (uLine == 0)
        {
            std::snprintf(pcBuffer, uSize, "Error: (%d) %s", (int)iReason, Kelto_Network::GetNDRName((u32)iReason));
            return;
        }
        // The error took one line, so the players start one later.
        --uLine;
    }
    const Kelto_Lobby* pxLobby = Kelto_Lobby_System::GetLobby();
    if (!pxLobby || uLine >= pxLobby->GetNumPlayers())
        return;
    const Kelto_Lobby_Player* pxPlayer = pxLobby->GetPlayer(uLine);
    char acName[64];
    DevNarrow(pxPlayer ? pxPlayer->GetName() : nullptr, acName, sizeof(acName));
    std::snprintf(pcBuffer, uSize, "%d: %-20s %s", (int)uLine, acName,
                  pxPlayer && pxPlayer == pxLobby->FindHostPlayer() ? "Host" : "Client");
}

void Talmor_DevelopmentFrontEnd::HandleLobbyInput(u32 uKeys)
{
    DevState& s = s_xDev;
    // A selection that can no longer be used moves on to one that can (or none).
    if (s.uLobbySelection == LOBBY_BUTTON_NONE || !IsLobbyButtonUsable(s.uLobbySelection))
        s.uLobbySelection = DevLobbyFindButton(s.uLobbySelection == LOBBY_BUTTON_NONE ? 0 : s.uLobbySelection,
                                               s.bLobbyMovedDown);
    // The back key leaves the lobby whichever button is selected, but only while leaving is
    // possible.
    if ((uKeys & KEY_BACK) && IsLobbyButtonUsable(LOBBY_BUTTON_LEAVE))
    {
        DevLobbyRunButton(LOBBY_BUTTON_LEAVE);
        return;
    }
    if ((uKeys & (KEY_UP | KEY_DOWN)) && s.uLobbySelection != LOBBY_BUTTON_NONE)
    {
        s.bLobbyMovedDown = (uKeys & KEY_DOWN) != 0;
        // Adding one less than the number of buttons is a step up modulo that number: from 0 among
        // four it gives 3. The search then starts at that button and goes on in the same
        // direction.
        const u32 uNext = s.bLobbyMovedDown ? s.uLobbySelection + 1 : s.uLobbySelection + NUM_LOBBY_BUTTONS - 1;
        s.uLobbySelection = DevLobbyFindButton(uNext % NUM_LOBBY_BUTTONS, s.bLobbyMovedDown);
        return;
    }
    if ((uKeys & KEY_ACCEPT) && s.uLobbySelection != LOBBY_BUTTON_NONE)
        DevLobbyRunButton(s.uLobbySelection);
}

// True means that the lobby screen is finished; Update decides from the lobby system whether a
// game starts or the list comes back.
bool Talmor_DevelopmentFrontEnd::UpdateLobby()
{
    if (!s_xDev.bLobbyCreated)
        return true;
    if (Talmor_FrontEnd_Lobby::IsInitialised() && Talmor_FrontEnd_Lobby::Update())
        return true;
    // A lobby that ended with an error keeps the screen open, so its reason stays readable until
    // the leave button clears it.
    return !Kelto_Lobby_System::GetLobby() && Kelto_Lobby_System::GetErrorCode() == 0;
}

void Talmor_DevelopmentFrontEnd::ResetState()
{
    // The command line level is tried again after a reset.
    s_bDevCommandLineTried = false;
    FreeLevelLists();
    // The state is destroyed and built anew in the same place, which gives every field its initial
    // value and keeps the object's address.
    s_xDev.~DevState();
    new (&s_xDev) DevState();
}
