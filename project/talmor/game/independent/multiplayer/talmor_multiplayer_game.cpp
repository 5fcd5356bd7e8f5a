/*
 * Runs a multiplayer match from one file-wide state: the two team records, the end-of-match rules,
 * the result line and the console commands that expose the teams. The server polls CheckMatchEnd,
 * which asks ChooseMatchEndReason for a reason and sends it in an end-level message;
 * AnnounceMatchResult then prints the result once. Update re-scores and sorts the teams, marks
 * team mates on the local player's screen and publishes a 16-byte status block through the lobby.
 * Initialise must run before the team operations have any effect, and Shutdown must run before the
 * state is overwritten, as ResetState does.
 */
#include "project/talmor/game/independent/multiplayer/talmor_multiplayer_game.h"
#include "kelto/independent/core/kelto_hashid.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/camera/kelto_camera.h"
#include "kelto/independent/core/kelto_texture_management.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/physicalobject/kelto_cliententity_physicalobject.h"
#include "kelto/independent/guimenu/kelto_guimenu_system.h"
#include "kelto/independent/guimenu/kelto_guimenu_widget_listbox.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/interface/kelto_commandconsole_iteminfo.h"
#include "kelto/independent/interface/kelto_commandconsole_scope.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/network/online/api/kelto_netapimanager.h"
#include "kelto/independent/network/online/kelto_lobby.h"
#include "kelto/independent/network/online/kelto_lobbysystem.h"
#include "kelto/independent/network/online/kelto_netlinkmanager.h"
#include "kelto/independent/specialfx/kelto_fullscreensfx_system.h"
#include "project/talmor/game/independent/core/talmor_core.h"
#include "project/talmor/game/independent/core/talmor_game.h"
#include "project/talmor/game/independent/core/talmor_game_core.h"
#include "project/talmor/game/independent/core/talmor_playerstats.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo.h"
#include "project/talmor/game/independent/frontend/ingame/talmor_frontend_ingame.h"
#include "project/talmor/game/independent/multiplayer/talmor_multiplayer_gamerules.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_cliententity_physicalobject.h"
#include "project/talmor/game/independent/network/talmor_client.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "project/talmor/game/independent/network/talmor_server.h"
#include "project/talmor/game/independent/network/talmor_stats.h"

namespace
{
const u32 NO_PLAYER = KELTO_GUID_UNREGISTERED;
// Teams other than 0 and 1 keep this colour, and GetTeamColour answers the same value when there
// is no team.
const u32 NO_COLOUR = 0xFFFFFFFFu;
const u32 END_LEVEL_SIZE = 16;
// The status block each machine shares through the lobby. As used here, byte 1 is compared with
// the pre-game value, byte 3 carries a game stat, and bytes 4 to 15 carry three end-of-match
// words. Writers read the block first and change their own bytes, so the others survive.
const u32 STATUS_SIZE = 16;
// Used both when the blueprint is missing and as the fallback passed to its parameter lookup.
const s32 DEFAULT_KILL_TALLY_THRESHOLD = 5;
const u32 KILL_TALLY_BLUEPRINT_TYPE = 0xA3B4CCB5;
const u32 KILL_TALLY_BLUEPRINT = 0x002E06D1;
const u32 KILL_TALLY_THRESHOLD_PARAMETER = 0x2170E140;
const u8 LOBBY_PLAYER_PRE_GAME = 2;
// The menu scripts read the match through these items, and the operator may ask them too.
const u32 TALMOR_CONSOLE_ACCESS_ALL = KELTO_CONSOLE_ACCESS_CONSOLE | KELTO_CONSOLE_ACCESS_DVS | KELTO_CONSOLE_ACCESS_GUIMENU;

// Everything the match remembers, with its starting values as member initialisers, so that
// ResetState can restore them by assigning a fresh object. The team pointers are owning: they must
// be deleted before such an assignment.
struct MatchState
{
    // While this is false GetTeam answers null, so team operations do nothing and team queries
    // return their neutral values.
    bool bInitialised = false;
    bool bMatchInProgress = false;
    // Set once the game has as many human players as the lobby, and kept until Initialise or
    // ResetState. Until then a low player count means people are still arriving, not that they
    // left.
    bool bAllPlayersPresent = false;
    // Set when the rules send their end message, or from outside through SetMatchEnding.
    // CheckMatchEnd does nothing more while it is set.
    bool bEnding = false;
    bool bEndGameStatsCalculated = false;
    // Consumed by ChooseMatchEndReason, and put back by CheckMatchEnd if the end message could not
    // be allocated.
    bool bForcedEndRequested = false;
    u32 uEndReason = TALMOR_MATCHEND_NONE;
    // The player whose actor the rules found dead, for the console's result line.
    u32 uDeadPlayer = KELTO_GUID_UNREGISTERED;
    // The match's result line has been printed: the end message may come more than once.
    bool bResultAnnounced = false;
    // The announced result was a win (the level completed).
    bool bResultWon = false;
    // Counted from the client player infos in OnMatchStart and compared with the lobby's count by
    // HasPlayerLeftSinceStart.
    u32 uPlayersAtMatchStart = 0;
    s32 iKillTallyThreshold = DEFAULT_KILL_TALLY_THRESHOLD;
    Talmor_Multiplayer_Team* apxTeams[Talmor_Multiplayer_Game::MAX_TEAMS] = {nullptr, nullptr};
    // Nothing chooses a most valuable player: both stay empty.
    Kelto_UnicodeChar wszMVPName[32] = {};
    f32 fMVPScore = 0.0f;
};
MatchState s;

// The single way in to the team records for the public team functions. Callers must handle null,
// which comes back for a bad index and before Initialise has finished for the first time.
Talmor_Multiplayer_Team* GetTeam(s32 iTeam)
{
    if (iTeam < 0 || iTeam >= Talmor_Multiplayer_Game::MAX_TEAMS)
    {
        KELTO_ASSERT(false, "Invalid team.");
        return nullptr;
    }
    return s.bInitialised ? s.apxTeams[iTeam] : nullptr;
}

// Checks against a team's capacity, not its present size. The team's own getters check the size,
// so an index can pass here and still be refused there.
bool IsValidPlayerIndex(u32 uIndex)
{
    if (uIndex >= Talmor_Multiplayer_Game::MAX_PLAYERS_IN_TEAM)
    {
        KELTO_ASSERT(false, "Invalid team player index.");
        return false;
    }
    return true;
}

// Works on a copy: a change reaches the lobby only when the caller hands the block back with
// SetLocalProjectClientData.
void ReadStatus(u8* pucStatus) { std::memcpy(pucStatus, Kelto_Lobby_System::GetLocalProjectClientData(), STATUS_SIZE); }

// Stores the low byte first whatever the machine's byte order: 0x01020304 becomes 04 03 02 01. The
// destination needs no alignment.
void WriteWord(u8* puc, u32 uValue)
{
    for (u32 b = 0; b < 4; ++b)
        puc[b] = static_cast<u8>(uValue >> (8 * b));
}

// The per-player score the score limit and the team order use. The game keeps no
// per-player scoring, so every player scores 0.
u32 GetPlayerScore(u32 uGuid)
{
    (void)uGuid;
    return 0;
}

// Decides byte 0 of the end-level message. Everything outside these four reasons counts as
// completed, so a time limit, a score limit and a forced end do too.
bool IsLevelCompletedReason(u32 uReason)
{
    return uReason != TALMOR_MATCHEND_NOT_ENOUGH_PLAYERS && uReason != TALMOR_MATCHEND_PLAYER_DOWN &&
           uReason != TALMOR_MATCHEND_ALL_INCAPACITATED && uReason != TALMOR_MATCHEND_PLAYER_LEFT;
}

// Records the reason both here and in the client. The result is always true so that the rules can
// end with "return Choose(...)".
bool Choose(u32 uReason)
{
    s.uEndReason = uReason;
    Talmor_Client::SetEndLevelReason(uReason);
    return true;
}

u32 GetMinPlayers()
{
    // The count of game types doubles as the value for "no type chosen"; it has no rules of its
    // own, so the co-op campaign's minimum is used.
    u32 uGameType = Talmor_Settings::GetGameType();
    if (uGameType == TALMOR_NUM_GAMETYPES)
        uGameType = TALMOR_GAMETYPE_CAMPAIGN_COOP;
    return Talmor_Multiplayer_GameRules::GetMinPlayers(static_cast<s32>(uGameType));
}

bool IsLinkFullyConnected() { return Kelto_NetLinkManager::IsConnected(KELTO_NETLINK_FULL); }

// The completion status must be set before the lobby enters its ending state.
void EndLobbyGame(bool bCompleted)
{
    Kelto_Lobby_System::CompletedGame(bCompleted);
    Kelto_Lobby_System::EndGame();
}

// ---------------------------------------------------------------------------
// Console items.

bool Command_MVPName(unsigned uValue, bool bNoParameter, bool bHelp)
{
    if (bHelp || bNoParameter)
    {
        Kelto_CommandConsole::Printf("%s", "List most valuable players name.");
        return true;
    }
    // There is one value to show, so 0 is the only index accepted; false refuses the others.
    if (uValue != 0)
        return false;
    Kelto_CommandConsole::Printf_Wide(u"%s", s.wszMVPName);
    return true;
}

bool Command_MVPScore(unsigned uValue, bool bNoParameter, bool bHelp)
{
    if (bHelp || bNoParameter)
    {
        Kelto_CommandConsole::Printf("%s", "List most valuable players score.");
        return true;
    }
    if (uValue != 0)
        return false;
    Kelto_CommandConsole::Printf("%.2f", static_cast<double>(s.fMVPScore));
    return true;
}

// The scoreboard commands of a team, in their order of registration.
enum TeamCommandKind : u32
{
    // These values index TEAM_COMMANDS and the handler arrays, so all three must keep the same
    // order. A new command needs an entry in each.
    TEAM_SIZE,
    TEAM_POINTS,
    PLAYER_NAME,
    PLAYER_KILLS,
    PLAYER_ICON,
    PLAYER_MARKER_IN_SCREEN,
    LOOKING_AT_PLAYER,
};

// The suffix ends the command's name. The help text is in two halves because the team index is
// printed between them.
struct TeamCommand
{
    const char* szSuffix;
    const char* szHelp1;
    const char* szHelp2;
};

const TeamCommand TEAM_COMMANDS[] = {
    {".GetTeamSize", "List team", " size."},
    {".GetTeamPoints", "List team points", " size."},
    {".GetPlayerName", "List player name in team", " of current game"},
    {".GetPlayerKills", "List player kills in team", " of current game"},
    {".PopulatePlayerIcon", "Populate players icon in team", " of current game"},
    {".IsPlayerMarkerInScreen", "List if player is in local players view on team ", " of current game"},
    {".IsLocalPlayerLookingAtPlayer", "List if local player is in looking at the player on team ",
     " of current game"},
};

void PrintName(const Kelto_UnicodeChar* wszName)
{
    // Player names come from the players: printed as text, never as a format.
    char acName[128] = {};
    u32 uOut = 0;
    // A unit can take three bytes, and one more must stay for the terminator. The last unit may
    // therefore start at index 123 and fill up to 125; the zeroed buffer supplies the end. Longer
    // names are cut between units, never inside one's bytes.
    for (const Kelto_UnicodeChar* pw = wszName; pw && *pw && uOut + 4 < sizeof(acName); ++pw)
    {
        const u32 c = *pw;
        if (c < 0x80)
            acName[uOut++] = static_cast<char>(c);
        else if (c < 0x800)
        {
            // Two UTF-8 bytes, the upper five bits and then the lower six: 0xE9 gives C3 A9.
            acName[uOut++] = static_cast<char>(0xC0 | (c >> 6));
            acName[uOut++] = static_cast<char>(0x80 | (c & 0x3F));
        }
        else
        {
            // Three UTF-8 bytes, split four, six and six bits: 0x20AC gives E2 82 AC.
            acName[uOut++] = static_cast<char>(0xE0 | (c >> 12));
            acName[uOut++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            acName[uOut++] = static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    Kelto_CommandConsole::Printf("%s", acName);
}

// The shared body of all the scoreboard commands. It answers true when the command was handled,
// help included, and false to refuse the index. For the per-player commands uValue is an index
// into the team's current sorted order, so the same index may name someone else after the team
// changes.
bool RunTeamCommand(s32 iTeam, u32 uKind, unsigned uValue, bool bNoParameter, bool bHelp)
{
    if (bHelp || bNoParameter)
    {
        Kelto_CommandConsole::Printf("%s%d%s", TEAM_COMMANDS[uKind].szHelp1, static_cast<int>(iTeam),
                                     TEAM_COMMANDS[uKind].szHelp2);
        return true;
    }
    // These describe the whole team, so the only index they take is 0.
    if (uKind == TEAM_SIZE || uKind == TEAM_POINTS)
    {
        if (uValue != 0)
            return false;
        Kelto_CommandConsole::Printf("%d", uKind == TEAM_SIZE
                                               ? static_cast<int>(Talmor_Multiplayer_Game::GetNumPlayersInTeam(iTeam))
                                               : static_cast<int>(Talmor_Multiplayer_Game::GetTeamScore(iTeam)));
        return true;
    }
    // Checked before the player is fetched, so that a menu asking past the end is simply refused
    // instead of reaching the assertions in the getters. Without a team the size is 0 and every
    // index is refused.
    if (uValue >= Talmor_Multiplayer_Game::GetNumPlayersInTeam(iTeam))
        return false;
    const Talmor_Multiplayer_TeamPlayer* pxPlayer = Talmor_Multiplayer_Game::GetTeamPlayer(iTeam, uValue);
    if (!pxPlayer)
        return false;
    switch (uKind)
    {
    // The team holds only a GUID; the name comes from the client's player info, which may be
    // absent, and then a fixed name is printed.
    case PLAYER_NAME:
        if (const Talmor_ClientEntity_PlayerInfo* pxInfo = Talmor_ClientEntity_PlayerInfo::FindByGUID(pxPlayer->uGuid))
            PrintName(pxInfo->GetName());
        else
            Kelto_CommandConsole::Printf("%s", "Unknown Soldier");
        break;
    case PLAYER_KILLS:
        // The team data holds no per-player kill count: the index is only checked.
        break;
    case PLAYER_ICON:
        // This command prints nothing: it hands an image to the list box being filled. Without a
        // player info or a known texture no image is set, yet the command still succeeds.
        if (const Talmor_ClientEntity_PlayerInfo* pxInfo = Talmor_ClientEntity_PlayerInfo::FindByGUID(pxPlayer->uGuid))
        {
            const Talmor_IconRect& rxIcon = pxInfo->GetIcon();
            const s32 iTexture = Kelto_Texture_Management::GetTextureIndex(rxIcon.m_uTextureId);
            if (iTexture != KELTO_TEXTURE_NONE)
            {
                Kelto_GUIMenu_ImagePopulationData xImage;
                xImage.iTexture = iTexture;
                xImage.bSetRect = true;
                xImage.vPosition = Kelto_Vector_2(rxIcon.m_afRect[0], rxIcon.m_afRect[1]);
                // The rectangle holds two corners, while the widget wants a corner and a size:
                // corners (10, 20) and (42, 52) give position (10, 20) and size 32 by 32.
                xImage.vSize = Kelto_Vector_2(rxIcon.m_afRect[2] - rxIcon.m_afRect[0],
                                              rxIcon.m_afRect[3] - rxIcon.m_afRect[1]);
                Kelto_GUIMenu_Widget_ListBox::SetPopulationImage(xImage);
            }
        }
        break;
    case PLAYER_MARKER_IN_SCREEN:
        Kelto_CommandConsole::Printf("%s", pxPlayer->ucInLocalPlayersView ? "1" : "0");
        break;
    // Only LOOKING_AT_PLAYER reaches this, as size and points returned earlier.
    default:
        Kelto_CommandConsole::Printf("%s", pxPlayer->ucLookedAtByLocalPlayer ? "1" : "0");
        break;
    }
    return true;
}

// The console calls a plain function that is told neither the team nor the command. Making both
// template arguments gives each pair its own function address, which then calls the shared body.
template <s32 TEAM, u32 KIND> bool TeamCommandHandler(unsigned uValue, bool bNoParameter, bool bHelp)
{
    return RunTeamCommand(TEAM, KIND, uValue, bNoParameter, bHelp);
}

typedef bool (*TeamHandler)(unsigned, bool, bool);
// One array of handlers per team, in the order of TeamCommandKind, because registration pairs
// entry u here with entry u of TEAM_COMMANDS.
template <s32 TEAM> struct TeamHandlers
{
    static constexpr TeamHandler HANDLERS[] = {
        &TeamCommandHandler<TEAM, TEAM_SIZE>,    &TeamCommandHandler<TEAM, TEAM_POINTS>,
        &TeamCommandHandler<TEAM, PLAYER_NAME>,  &TeamCommandHandler<TEAM, PLAYER_KILLS>,
        &TeamCommandHandler<TEAM, PLAYER_ICON>,  &TeamCommandHandler<TEAM, PLAYER_MARKER_IN_SCREEN>,
        &TeamCommandHandler<TEAM, LOOKING_AT_PLAYER>,
    };
};
// Indexed by team, then by command. Raising MAX_TEAMS needs a further entry here, since entries
// left out would be null pointers.
const TeamHandler* const TEAM_HANDLERS[Talmor_Multiplayer_Game::MAX_TEAMS] = {TeamHandlers<0>::HANDLERS,
                                                                               TeamHandlers<1>::HANDLERS};
const u32 NUM_TEAM_COMMANDS = sizeof(TEAM_COMMANDS) / sizeof(TEAM_COMMANDS[0]);
// Counts characters, terminator included. The longest name at present, for the looking-at command,
// takes 44 characters plus the terminator.
const u32 TEAM_COMMAND_NAME_SIZE = 64;

// "Talmor.MP.Team<N><suffix>", N being the team index plus 1.
void BuildTeamCommandName(s32 iTeam, const char* szSuffix, Kelto_UnicodeChar* wszOut)
{
    u32 uOut = 0;
    for (const char* pc = "Talmor.MP.Team"; *pc; ++pc)
        wszOut[uOut++] = static_cast<Kelto_UnicodeChar>(*pc);
    // Adding the index to the digit works while the team number is a single digit. Team 0 with
    // ".GetTeamSize" gives "Talmor.MP.Team1.GetTeamSize".
    wszOut[uOut++] = static_cast<Kelto_UnicodeChar>(u'1' + iTeam);
    // Stops one place early to keep room for the terminator; a suffix that is too long would be
    // cut.
    for (const char* pc = szSuffix; *pc && uOut + 1 < TEAM_COMMAND_NAME_SIZE; ++pc)
        wszOut[uOut++] = static_cast<Kelto_UnicodeChar>(*pc);
    wszOut[uOut] = 0;
}

// Puts the higher score first and, between equal scores, the larger GUID: with scores 0 and 0,
// GUID 9 comes before GUID 7. Two equal records give -1 in both directions, so one call alone is
// not a strict ordering.
int ComparePlayers(const Talmor_Multiplayer_TeamPlayer* pxFirst, const Talmor_Multiplayer_TeamPlayer* pxSecond)
{
    if (!pxFirst || !pxSecond)
    {
        KELTO_ASSERT(pxFirst && pxSecond, "Null pointer from sort, should be impossible");
        return 0;
    }
    if (pxFirst->uScore > pxSecond->uScore || (pxFirst->uScore == pxSecond->uScore && pxFirst->uGuid >= pxSecond->uGuid))
        return -1;
    return 1;
}
} // namespace

// ---------------------------------------------------------------------------
// Team records.

Talmor_Multiplayer_Team::Talmor_Multiplayer_Team(s32 iTeam, u32 uMaxPlayers)
    : m_ucChanged(0), m_eTeam(iTeam), m_uMaxPlayers(uMaxPlayers), m_uNumPlayersInTeam(0), m_iScore(0),
      m_uColour(NO_COLOUR), m_pxPlayers(new (std::nothrow) Talmor_Multiplayer_TeamPlayer[uMaxPlayers])
{
    // A failed allocation leaves a team with room for nobody: AddPlayer then refuses every player
    // and the null array is never indexed.
    if (!m_pxPlayers)
        m_uMaxPlayers = 0;
    if (m_eTeam == 0)
        m_uColour = 0xFF0000FFu;
    else if (m_eTeam == 1)
        m_uColour = 0xFFFF0000u;
    KELTO_ASSERT(m_eTeam < 4, "Invalid team number, no console commands or variables will be created for team");
    // Constructing a team publishes its commands and destroying it withdraws them, so the
    // lifetimes of two teams with the same index must not overlap.
    Talmor_Multiplayer_Game::RegisterTeamCommands(m_eTeam);
}

Talmor_Multiplayer_Team::~Talmor_Multiplayer_Team()
{
    KELTO_ASSERT(m_eTeam < 4, "Invalid team number, no team console commands or variables will be removed.");
    Talmor_Multiplayer_Game::RemoveTeamCommands(m_eTeam);
    delete[] m_pxPlayers;
}

// Appends a player and prepares the on-screen marker of that slot. A full team refuses the player.
// The GUID is not compared with those already held, so adding it twice takes two slots.
void Talmor_Multiplayer_Team::AddPlayer(u32 uGuid)
{
    if (m_uNumPlayersInTeam >= m_uMaxPlayers)
    {
        KELTO_ASSERT(m_uNumPlayersInTeam < m_uMaxPlayers, "Too many players on team.");
        return;
    }
    Talmor_Multiplayer_TeamPlayer& rxPlayer = m_pxPlayers[m_uNumPlayersInTeam++];
    // The slot may still hold the data of a player who was removed, so it starts again from the
    // defaults.
    rxPlayer = Talmor_Multiplayer_TeamPlayer();
    rxPlayer.uGuid = uGuid;
    char acMarker[64];
    // The count has already been raised, so markers are numbered from 1: the second player of team
    // 0 gets "IDMarkers/IDMarker_Team1_Player2".
    std::snprintf(acMarker, sizeof(acMarker), "%s%d%s%u", "IDMarkers/IDMarker_Team", (int)m_eTeam + 1, "_Player",
                  m_uNumPlayersInTeam);
    if (Kelto_GUIMenu_Widget_ListBox* pxList = dynamic_cast<Kelto_GUIMenu_Widget_ListBox*>(
            Kelto_GUIMenu_System::FindRootObjectByID(Kelto_GetHashID(acMarker))))
    {
        // Marker n is given n entries with the last one selected, so its selected index, n - 1, is
        // the index of its slot in the team. If the marker is not found, or is not a list box, the
        // player is still added.
        pxList->SetMaxEntries(m_uNumPlayersInTeam);
        pxList->SetSelectedIndex(m_uNumPlayersInTeam - 1);
    }
    MarkChanged();
}

// Removes the first slot with this GUID; an unknown GUID changes nothing.
void Talmor_Multiplayer_Team::RemovePlayer(u32 uGuid)
{
    for (u32 u = 0; u < m_uNumPlayersInTeam; ++u)
    {
        if (m_pxPlayers[u].uGuid != uGuid)
            continue;
        // Closes the gap while keeping the order: 5, 7, 9 without 7 becomes 5, 9. Only the GUIDs
        // move, and marking the team changed makes the next Update fill in the scores again.
        for (u32 v = u + 1; v < m_uNumPlayersInTeam; ++v)
            m_pxPlayers[v - 1].uGuid = m_pxPlayers[v].uGuid;
        --m_uNumPlayersInTeam;
        MarkChanged();
        return;
    }
}

u32 Talmor_Multiplayer_Team::GetPlayerGuid(u32 uIndex) const
{
    if (uIndex >= m_uNumPlayersInTeam)
    {
        KELTO_ASSERT(uIndex < m_uNumPlayersInTeam, "Invalid player.");
        // The unregistered GUID stands for "nobody", so callers must test for it before looking
        // the player up.
        return NO_PLAYER;
    }
    return m_pxPlayers[uIndex].uGuid;
}

Talmor_Multiplayer_TeamPlayer* Talmor_Multiplayer_Team::GetPlayer(u32 uIndex)
{
    if (uIndex >= m_uNumPlayersInTeam)
    {
        KELTO_ASSERT(uIndex < m_uNumPlayersInTeam, "Invalid player.");
        return nullptr;
    }
    // Points into the team's own array. Update may sort another player into this slot, and the
    // array is freed with the team, so the pointer should be used at once and not kept.
    return &m_pxPlayers[uIndex];
}

// The amount may be negative, and the total is not clamped.
void Talmor_Multiplayer_Team::AddScore(s32 iAmount)
{
    m_iScore += iAmount;
    MarkChanged();
}

void Talmor_Multiplayer_Team::Update()
{
    // Scores and order are refreshed only after a change, so players keep their indices between
    // changes.
    if (m_ucChanged)
    {
        // The scores must be current before the sort reads them.
        for (u32 u = 0; u < m_uNumPlayersInTeam; ++u)
            m_pxPlayers[u].uScore = GetPlayerScore(m_pxPlayers[u].uGuid);
        // The sort needs a strict ordering, in which nothing comes before itself. Asking
        // ComparePlayers in both directions gives one: for equal records the first test passes,
        // the second fails, and neither goes first.
        std::stable_sort(m_pxPlayers, m_pxPlayers + m_uNumPlayersInTeam,
                         [](const Talmor_Multiplayer_TeamPlayer& a, const Talmor_Multiplayer_TeamPlayer& b)
                         { return ComparePlayers(&a, &b) < 0 && ComparePlayers(&b, &a) > 0; });
        m_ucChanged = 0;
    }
    // Outside team game types the view flags are not touched at all.
    if (Talmor_Settings::IsTeamGameType(Talmor_Settings::GetGameType()))
        UpdateLocalPlayersView();
}

void Talmor_Multiplayer_Team::UpdateLocalPlayersView()
{
    for (u32 u = 0; u < m_uNumPlayersInTeam; ++u)
    {
        // Cleared for everyone first, so every early return or skipped player below leaves the
        // flags at 0.
        m_pxPlayers[u].ucInLocalPlayersView = 0;
        m_pxPlayers[u].ucLookedAtByLocalPlayer = 0;
    }
    // Only a machine with a local player marks its team mates; the dedicated server has none.
    const u32 uLocalGuid = Talmor_Game_Core::GetPlayerGuid();
    const Talmor_ClientEntity_PlayerInfo* pxLocalInfo =
        Talmor_Game_Core::GetPlayer() ? Talmor_ClientEntity_PlayerInfo::FindByGUID(uLocalGuid) : nullptr;
    // Markers are for team mates only, so the team the local player is not on stops here with its
    // flags cleared.
    if (!pxLocalInfo || pxLocalInfo->GetTeam() != m_eTeam)
        return;
    // Hashed once, on the first call that gets this far, and kept for later frames.
    static const u32 uEyesHash = Kelto_GetHashID("Eyes");
    const Kelto_Vector_3 xMargin(0.25f, 0.25f, 0.25f);
    const s32 iScreenWidth = Kelto_GUIMenu_System::GetScreenWidth();
    // A fifth of the screen's width to either side of the centre: 256 pixels on a screen 1280
    // wide.
    const s32 iLookedAtRange = static_cast<s32>(0.2f * static_cast<f32>(iScreenWidth));
    for (u32 u = 0; u < m_uNumPlayersInTeam; ++u)
    {
        Talmor_Multiplayer_TeamPlayer& rxPlayer = m_pxPlayers[u];
        if (rxPlayer.uGuid == uLocalGuid)
            continue;
        const Talmor_ClientEntity_PlayerInfo* pxInfo = Talmor_ClientEntity_PlayerInfo::FindByGUID(rxPlayer.uGuid);
        Kelto_ClientEntity_PhysicalObject* pxActor =
            pxInfo ? dynamic_cast<Kelto_ClientEntity_PhysicalObject*>(pxInfo->GetActor()) : nullptr;
        // A player without an actor on this client, or with a dead one, gets no marker.
        if (!pxActor || !pxActor->IsAlive())
            continue;
        Kelto_Vector_3 xPoint(0.0f, 0.0f, 0.0f);
        Kelto_Matrix_3x3 xOrientation;
        // Without the eye position there is nothing to place the marker on, and xPoint would still
        // be the origin.
        if (!pxActor->GetSkinInstance().GetTransform(uEyesHash, &xPoint, &xOrientation, true, -1, false))
            continue;
        // Just under the eyes; y grows downwards.
        xPoint.y += 0.15f;
        // This test needs the world position, so it must come before ProjectToScreen replaces
        // xPoint with screen coordinates.
        if (Kelto_Camera::IsBoxOutsideCurrentFrustum(xPoint, xMargin))
            continue;
        // Set before the marker is looked up, so it holds even when there is no marker. The
        // looked-at flag is decided after the projection, and so also depends on the marker being
        // found.
        rxPlayer.ucInLocalPlayersView = 1;
        char acMarker[64];
        // The marker belongs to the slot, not to the player: after a sort the same marker may
        // follow someone else.
        std::snprintf(acMarker, sizeof(acMarker), "%s%d%s%u", "IDMarkers/IDMarker_Team", (int)m_eTeam + 1, "_Player",
                      u + 1);
        Kelto_GUIMenu_Root* pxMarker = Kelto_GUIMenu_System::FindRootObjectByID(Kelto_GetHashID(acMarker));
        if (!pxMarker)
            continue;
        Kelto_Camera::ProjectToScreen(xPoint, true);
        const Kelto_Rect& rxRect = pxMarker->GetRect();
        // Centres the marker over the point and rests its lower edge on it. For a point at (640,
        // 300) and a marker 64 by 32 the position is (608, 268).
        pxMarker->SetPosition(
            Kelto_Vector_2(xPoint.x - 0.5f * rxRect.GetWidth(), xPoint.y - rxRect.GetHeight()));
        // Only the horizontal distance counts. On a screen 1280 wide, x = 800 is 160 from the
        // centre and inside the range of 256; x = 1000 is 360 away and outside. A distance equal
        // to the range is outside.
        const s32 iFromCentre = static_cast<s32>(xPoint.x) - iScreenWidth / 2;
        if (iFromCentre > -iLookedAtRange && iFromCentre < iLookedAtRange)
            rxPlayer.ucLookedAtByLocalPlayer = 1;
    }
}

// ---------------------------------------------------------------------------
// The match.

void Talmor_Multiplayer_Game::Initialise()
{
    s.bMatchInProgress = false;
    s.bAllPlayersPresent = false;
    s.bEnding = false;
    s.bEndGameStatsCalculated = false;
    s.uEndReason = TALMOR_MATCHEND_NONE;
    for (s32 i = 0; i < MAX_TEAMS; ++i)
    {
        // The old team must go before the new one is made. Its destructor removes the console
        // commands by name, so deleting it afterwards would leave the new team without commands.
        delete s.apxTeams[i];
        s.apxTeams[i] = new (std::nothrow) Talmor_Multiplayer_Team(i, MAX_PLAYERS_IN_TEAM);
    }
    const Kelto_Blueprint* pxBlueprint =
        Kelto_Blueprint_System::GetBlueprint(KILL_TALLY_BLUEPRINT_TYPE, KILL_TALLY_BLUEPRINT);
    s.iKillTallyThreshold = pxBlueprint ? pxBlueprint->GetBlueprintValueInt(KILL_TALLY_THRESHOLD_PARAMETER,
                                                                             DEFAULT_KILL_TALLY_THRESHOLD)
                                        : DEFAULT_KILL_TALLY_THRESHOLD;
    Talmor_SetRemainingTargetCount(-1);
    u8 aucStatus[STATUS_SIZE];
    ReadStatus(aucStatus);
    // Keeps bytes 0 to 2 and clears the stat byte and the three end-of-match words, so that the
    // last match's figures are not shown for this one.
    std::memset(aucStatus + 3, 0, STATUS_SIZE - 3);
    Kelto_Lobby_System::SetLocalProjectClientData(aucStatus);
    s.bInitialised = true;
}

void Talmor_Multiplayer_Game::Shutdown()
{
    // A game still being played in the lobby is closed as not completed. The state is checked
    // first, so a lobby that has already left that state is not ended again.
    if (Kelto_Lobby_System::IsInitialised() && Kelto_Lobby_System::GetState() == KELTO_LOBBY_STATE_PLAYING_GAME &&
        IsLinkFullyConnected())
        EndLobbyGame(false);
    // The lobby's post-game step waits for this release before it can return to "Pre Game".
    Kelto_Lobby_System::LeavePostGameState(false);
    for (s32 i = 0; i < MAX_TEAMS; ++i)
    {
        delete s.apxTeams[i];
        // Nulled so that a second Shutdown, or a later Initialise, deletes nothing twice.
        s.apxTeams[i] = nullptr;
    }
    s.bInitialised = false;
}

bool Talmor_Multiplayer_Game::IsInitialised() { return s.bInitialised; }

void Talmor_Multiplayer_Game::Update()
{
    if (!Talmor_Settings::IsMultiplayer())
        return;
    if (s.bInitialised)
        for (Talmor_Multiplayer_Team* pxTeam : s.apxTeams)
            if (pxTeam)
                pxTeam->Update();
    u8 aucStatus[STATUS_SIZE];
    ReadStatus(aucStatus);
    // One byte carries the stat, so only its low eight bits are sent.
    aucStatus[3] = static_cast<u8>(Talmor_PlayerStats::GetGameStats().GetStat(0));
    Kelto_Lobby_System::SetLocalProjectClientData(aucStatus);
    // A pause outside full play brings the pause page up; only a local player drains the request.
    if (Talmor_Game_Core::GetPlayer() &&
        (Talmor_Game::GetState() != TALMOR_GAMESTATE_PLAYING || !Kelto_FullScreenSFX_System::IsFadeComplete()) &&
        Talmor_Game_Core::IsAnyPlayerPaused() && !Talmor_FrontEnd_InGame::IsPauseOpen(true))
        Talmor_FrontEnd_InGame::RequestPause();
    // GetTimeSinceMatchEnd answers 0 until an end time is recorded, so a chosen reason alone does
    // not start the wait. The flag set by WriteEndGameStats makes this happen once per match.
    if (s.uEndReason != TALMOR_MATCHEND_NONE && !s.bEndGameStatsCalculated && GetTimeSinceMatchEnd() > END_STATS_DELAY)
        WriteEndGameStats();
    if (!Kelto_Network::IsNetworkInitialised())
        return;
    // Moves to the lobby when the delay since the match's end has run out. A change to the front
    // end that is already pending takes precedence and is not overwritten.
    if (RETURN_TO_LOBBY_DELAY - GetTimeSinceMatchEnd() <= 0.0f && Talmor_Core::GetState() == TALMOR_CORESTATE_INGAME &&
        Talmor_Core::GetPendingState() != TALMOR_CORESTATE_FRONTEND)
        Talmor_Core::SetPendingState(TALMOR_CORESTATE_DEDICATEDLOBBY);
}

void Talmor_Multiplayer_Game::WriteEndGameStats()
{
    if (s.bEndGameStatsCalculated)
        return;
    // The stats to publish, one row per game type in the order of the type values. A 0 marks an
    // unused place, and a 0 is then written for it.
    static const u32 STATS[TALMOR_NUM_GAMETYPES][3] = {
        {1011, 1012, 1014},
        {1004, 1024, 1026},
        {1011, 1031, 0},
        {1011, 1020, 0},
    };
    const u32 uGameType = Talmor_Settings::GetGameType();
    // The value for "no type chosen" has no row. Nothing is published for it, but the flag below
    // is still set, so Update does not try again each frame.
    if (uGameType < TALMOR_NUM_GAMETYPES)
    {
        u8 aucStatus[STATUS_SIZE];
        ReadStatus(aucStatus);
        for (u32 u = 0; u < 3; ++u)
        {
            const u32 uStat = STATS[uGameType][u];
            // The words land at bytes 4, 8 and 12, and the last one ends exactly at the block's 16
            // bytes.
            WriteWord(aucStatus + 4 + 4 * u, uStat ? Talmor_Leaderboards::GetStatValue(uStat, 0) : 0);
        }
        Kelto_Lobby_System::SetLocalProjectClientData(aucStatus);
    }
    s.bEndGameStatsCalculated = true;
}

void Talmor_Multiplayer_Game::RegisterConsoleItems()
{
    // Sets who may use the items registered while it is in scope, so it must be declared before
    // them.
    Kelto_CommandConsole_AccessScope xScope(TALMOR_CONSOLE_ACCESS_ALL);
    // The console keeps the address of this member. ResetState assigns into the same object and so
    // leaves the address valid; moving the state elsewhere would not.
    Kelto_CommandConsole::AddVar_Bool(u"Talmor.Multiplayer.EndGameStatsCalculated", &s.bEndGameStatsCalculated);
    Kelto_CommandConsole::AddCmd_UInt(u"Talmor.Multiplayer.MVPName", &Command_MVPName);
    Kelto_CommandConsole::AddCmd_UInt(u"Talmor.Multiplayer.MVPScore", &Command_MVPScore);
}

void Talmor_Multiplayer_Game::OnMatchStart()
{
    s.bMatchInProgress = true;
    s.bResultAnnounced = false;
    s.bResultWon = false;
    s.uDeadPlayer = KELTO_GUID_UNREGISTERED;
    Talmor_ServerEntity_PlayerInfo::AllowAllActorRequests();
    s.bEnding = false;
    s.bEndGameStatsCalculated = false;
    // A request left over from before must not end the new match on its first check.
    s.bForcedEndRequested = false;
    s.uEndReason = TALMOR_MATCHEND_NONE;
    s.uPlayersAtMatchStart = Talmor_ClientEntity_PlayerInfo::GetList().GetNumEntries();
    // The page that holds the players' markers; OnMatchFinish closes it again.
    Kelto_GUIMenu_System::OpenMenuPage(Kelto_GetHashID("IDMarkers"), true, false);
}

// Restarts the running match: the result and the end reason are forgotten, while the player count
// taken at the start and the marker page stay as they were.
void Talmor_Multiplayer_Game::OnReset()
{
    s.bMatchInProgress = true;
    s.bResultAnnounced = false;
    s.bResultWon = false;
    s.uDeadPlayer = KELTO_GUID_UNREGISTERED;
    s.bEnding = false;
    s.bEndGameStatsCalculated = false;
    s.uEndReason = TALMOR_MATCHEND_NONE;
    Talmor_Settings::SetIsGameEnding(false);
    Talmor_SetRemainingTargetCount(-1);
}

void Talmor_Multiplayer_Game::OnMatchFinish()
{
    // Makes repeated calls harmless: the page is closed and the lobby told once per match.
    if (!s.bMatchInProgress)
        return;
    s.bMatchInProgress = false;
    Kelto_GUIMenu_System::CloseMenuPage(Kelto_GetHashID("IDMarkers"), false);
    // For the lobby, completed means that the match reached an end by some reason, lost ones
    // included. Only a match left without a reason counts as not completed.
    bool bCompleted = true;
    if (s.uEndReason == TALMOR_MATCHEND_NONE)
    {
        // A level left without an end takes the local player's entities with it; a machine
        // without a local player (the dedicated server) has nothing to send.
        const u32 uLocal = Talmor_Game_Core::GetPlayerGuid();
        if (uLocal != KELTO_GUID_UNREGISTERED)
            if (Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_DESTRUCT, 0, 0))
            {
                pxMessage->SetToGuid(uLocal);
                pxMessage->SetFromGuid(uLocal);
                pxMessage->SetGuaranteedDelivery(true);
                Kelto_Network::SendMessage(pxMessage, true, true);
            }
        bCompleted = false;
    }
    if (Kelto_Lobby_System::IsInitialised() && IsLinkFullyConnected())
        EndLobbyGame(bCompleted);
}

// Server only. Returns true in the one call that sends the end message; false means there is no
// end yet, it is already under way, or the message could not be allocated.
bool Talmor_Multiplayer_Game::CheckMatchEnd()
{
    if (!Kelto_Network::IsServer())
    {
        KELTO_ASSERT(false, "Only the server should be checking the status of a multiplayer match");
        return false;
    }
    if (s.bEnding)
        return false;
    if (!ChooseMatchEndReason())
        return false;
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(TALMOR_MSGID_END_LEVEL, END_LEVEL_SIZE, 0);
    if (!pxMessage)
    {
        // Without the message no machine records an end time, so nothing would ever take
        // the server back to its lobby: the end is announced on a later frame instead. The
        // reason chooser runs again then, and a forced end must still win.
        if (s.uEndReason == TALMOR_MATCHEND_FORCED)
            s.bForcedEndRequested = true;
        return false;
    }
    u8* puc = static_cast<u8*>(pxMessage->GetData());
    // The message is byte 0 for completed or not and the reason as a 32-bit value at offset 8. The
    // bytes between and after are sent as zero.
    std::memset(puc, 0, END_LEVEL_SIZE);
    puc[0] = IsLevelCompletedReason(s.uEndReason) ? 1 : 0;
    pxMessage->WriteU32(8, s.uEndReason);
    pxMessage->SetFromGuid(KELTO_GUID_SERVER);
    pxMessage->SetToGuid(KELTO_GUID_SERVER);
    pxMessage->SetGuaranteedDelivery(true);
    // Before the message: the server's own handling of it says the result, after this line.
    Kelto_CommandConsole::Printf("%s", "Match ending.");
    // Set before sending because AnnounceMatchResult prints its own "Match ending." while this is
    // false; handling the message first would print the line twice.
    s.bEnding = true;
    Kelto_Network::SendMessage(pxMessage, true, true);
    return true;
}

// Tests the ends in order of precedence, and the first that applies wins: forced, time, score, too
// few players, then the co-op rules. It may run every frame until the end is announced, so it
// starts again from no reason each time.
bool Talmor_Multiplayer_Game::ChooseMatchEndReason()
{
    Kelto_HashedList<Talmor_ServerEntity_PlayerInfo>& rxInfos = Talmor_ServerEntity_PlayerInfo::GetList();
    if (!s.bAllPlayersPresent && Kelto_Lobby_System::IsInitialised() && Talmor_Core::IsFrontendMode())
    {
        u32 uNumGamePlayers = 0;
        // Bots are left out because the count is compared with the lobby's players.
        for (Talmor_ServerEntity_PlayerInfo_It it(&rxInfos, false); !it.IsFinished(); it.Next())
            uNumGamePlayers += it.GetCurrent()->IsBot() ? 0 : 1;
        if (uNumGamePlayers >= Kelto_Lobby_System::GetNumPlayers())
        {
            KELTO_ASSERT(uNumGamePlayers == Kelto_Lobby_System::GetNumPlayers(),
                         "More game players than lobby players, should be impossible.");
            s.bAllPlayersPresent = true;
        }
    }
    // Also discards a reason set through SetMatchEndReason, unless the match is already marked as
    // ending, since CheckMatchEnd then returns before calling this.
    s.uEndReason = TALMOR_MATCHEND_NONE;
    if (!Kelto_Network::IsServer())
        return false;
    if (s.bForcedEndRequested)
    {
        // Taken once, so that one request ends one match.
        s.bForcedEndRequested = false;
        return Choose(TALMOR_MATCHEND_FORCED);
    }
    const u32 uTimeLimit = Talmor_Multiplayer_GameRules::GetTimeLimitSecs();
    // A limit of 0 means none. The limit itself already ends the match: with 600 seconds, an
    // elapsed time of 600.0 is enough.
    if (uTimeLimit > 0 && Talmor_Game_Core::GetMatchElapsedTime() >= static_cast<f32>(uTimeLimit))
        return Choose(TALMOR_MATCHEND_TIME_LIMIT);
    const u32 uScoreLimit = Talmor_Multiplayer_GameRules::GetScoreLimit();
    if (uScoreLimit > 0)
    {
        s32 iBest = 0;
        if (Talmor_Settings::IsTeamGameType(Talmor_Settings::GetGameType()))
            iBest = std::max(GetTeamScore(0), GetTeamScore(1));
        else
            for (Talmor_ServerEntity_PlayerInfo_It it(&rxInfos, false); !it.IsFinished(); it.Next())
                iBest = std::max(iBest, static_cast<s32>(GetPlayerScore(it.GetCurrent()->GetGuid())));
        if (iBest >= static_cast<s32>(uScoreLimit))
            return Choose(TALMOR_MATCHEND_SCORE_LIMIT);
    }
    // A dedicated server may run with few players, and elsewhere the minimum applies only after
    // everyone has arrived.
    if (!Kelto_Lobby_System::IsHostingDedicatedServer() && s.bAllPlayersPresent)
    {
        const u32 uMinPlayers = GetMinPlayers();
        // Either count is enough to end the match, so a player missing from just one of the two
        // lists is noticed.
        if (rxInfos.GetNumEntries() < uMinPlayers ||
            (Kelto_Lobby_System::IsInitialised() && Kelto_Lobby_System::GetNumPlayers() < uMinPlayers))
            return Choose(TALMOR_MATCHEND_NOT_ENOUGH_PLAYERS);
    }
    if (!Talmor_Settings::IsCoopGame())
        return false;
    // A player who is leaving is skipped: the actor lookup already misses their actor, which
    // goes in the same deletions as their player info, and a player who leaves is not down.
    u32 uStanding = 0;
    u32 uPresent = 0;
    for (Talmor_ServerEntity_PlayerInfo_It it(&rxInfos, true); !it.IsFinished(); it.Next())
    {
        ++uPresent;
        // A player joining the running match has its player info before its actor: not down.
        if (Talmor_Server::GetInitialisationState(it.GetCurrent()->GetGuid()) >= 0)
            continue;
        const Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(it.GetCurrent()->GetPuppetGUID());
        // One dead player loses a co-op match at once, whatever the others are doing. A player
        // past initialisation whose actor cannot be found is treated as dead.
        if (!pxActor || pxActor->IsDead())
        {
            // Remembered here because the end message comes from the server and carries no player.
            s.uDeadPlayer = it.GetCurrent()->GetGuid();
            return Choose(TALMOR_MATCHEND_PLAYER_DOWN);
        }
        // An incapacitated player does not lose the match while somebody stands: with one of two
        // down the count is 1 and play goes on.
        if (!pxActor->IsIncapacitated())
            ++uStanding;
    }
    // With every player gone the match was lost by their leaving, not by anyone going down.
    if (uPresent == 0)
        return Choose(TALMOR_MATCHEND_PLAYER_LEFT);
    if (uStanding == 0)
        return Choose(TALMOR_MATCHEND_ALL_INCAPACITATED);
    return false;
}

namespace
{
// The player whose actor is uActorGuid, or the GUID itself when no player has it.
u32 PlayerOfActor(u32 uActorGuid)
{
    Kelto_HashedList<Talmor_ServerEntity_PlayerInfo>& rxInfos = Talmor_ServerEntity_PlayerInfo::GetList();
    for (Talmor_ServerEntity_PlayerInfo_It it(&rxInfos, false); !it.IsFinished(); it.Next())
        if (it.GetCurrent()->GetPuppetGUID() == uActorGuid)
            return it.GetCurrent()->GetGuid();
    return uActorGuid;
}

// How a completed level ended, from the soldiers the server still has.
const char* CompletionInWords()
{
    u32 uSoldiers = 0;
    u32 uLiving = 0;
    u32 uStanding = 0;
    Kelto_HashedList<Talmor_ServerEntity_Actor>& rxActors = Talmor_ServerEntity_Actor::GetList();
    for (Kelto_HashedList_It<Talmor_ServerEntity_Actor> it(&rxActors, false); !it.IsFinished(); it.Next())
    {
        const Talmor_ServerEntity_Actor* pxActor = it.GetCurrent();
        if (pxActor->IsPlayer())
            continue;
        ++uSoldiers;
        uLiving += pxActor->IsDead() ? 0u : 1u;
        uStanding += pxActor->IsDownForMatch() ? 0u : 1u;
    }
    // Requiring at least one soldier keeps an empty list, where nobody is living either, from
    // reading as a victory over everyone. The test for dead comes before the one for down so that
    // the more definite wording wins.
    if (uSoldiers > 0 && uLiving == 0)
        return "completed: every soldier dead";
    if (uSoldiers > 0 && uStanding == 0)
        return "completed: every soldier down";
    return "completed: the level's objective met";
}
} // namespace

void Talmor_Multiplayer_Game::AnnounceMatchResult(bool bCompleted, u32 uReason, u32 uFromGuid)
{
    if (s.bResultAnnounced)
        return;
    // The first report decides the line; later ones, even with another reason, print nothing.
    s.bResultAnnounced = true;
    // An end the rules did not send themselves (the level's objective met) is announced as
    // theirs is: the line before the result.
    if (!s.bEnding)
        Kelto_CommandConsole::Printf("%s", "Match ending.");
    switch (uReason)
    {
    case TALMOR_MATCHEND_TIME_LIMIT:
        Kelto_CommandConsole::Printf("%s", "Match ended: time limit.");
        return;
    case TALMOR_MATCHEND_SCORE_LIMIT:
        Kelto_CommandConsole::Printf("%s", "Match ended: score limit.");
        return;
    case TALMOR_MATCHEND_NOT_ENOUGH_PLAYERS:
        Kelto_CommandConsole::Printf("%s", "Match ended: lost: not enough players.");
        return;
    case TALMOR_MATCHEND_FORCED:
        Kelto_CommandConsole::Printf("%s", "Match ended: ended by the operator.");
        return;
    case TALMOR_MATCHEND_PLAYER_DOWN:
    {
        // The rules name the player they found; a dying actor's own report names the actor.
        const u32 uPlayer = uFromGuid == KELTO_GUID_SERVER && s.uDeadPlayer != KELTO_GUID_UNREGISTERED
                                ? s.uDeadPlayer
                                : PlayerOfActor(uFromGuid);
        // When neither the rules nor the message lead to a real player, the line is printed
        // without a number.
        if (uPlayer == KELTO_GUID_SERVER || uPlayer == KELTO_GUID_UNREGISTERED)
            Kelto_CommandConsole::Printf("%s", "Match ended: lost: a player dead.");
        else
            Kelto_CommandConsole::Printf("Match ended: lost: player %u dead.", uPlayer);
        return;
    }
    case TALMOR_MATCHEND_ALL_INCAPACITATED:
        Kelto_CommandConsole::Printf("%s", "Match ended: lost: every player down.");
        return;
    case TALMOR_MATCHEND_PLAYER_LEFT:
        Kelto_CommandConsole::Printf("%s", "Match ended: lost: every player left.");
        return;
    default:
        // The won flag is set only here, for ends that come from the level itself. After a time
        // limit, score limit or forced end WasMatchWon stays false, although the end message marks
        // those as completed.
        s.bResultWon = bCompleted;
        if (bCompleted)
            Kelto_CommandConsole::Printf("Match ended: %s.", CompletionInWords());
        else
            Kelto_CommandConsole::Printf("Match ended: lost: the level's objective failed (reason %u).", uReason);
        return;
    }
}

u32 Talmor_Multiplayer_Game::GetMatchEndReason() { return s.uEndReason; }
void Talmor_Multiplayer_Game::SetMatchEndReason(u32 uReason) { s.uEndReason = uReason; }
void Talmor_Multiplayer_Game::RequestForcedEnd(bool bRequest) { s.bForcedEndRequested = bRequest; }
bool Talmor_Multiplayer_Game::IsForcedEndRequested() { return s.bForcedEndRequested; }
bool Talmor_Multiplayer_Game::IsMatchInProgress() { return s.bMatchInProgress; }
bool Talmor_Multiplayer_Game::IsMatchEnding() { return s.bEnding; }
// False until the result has been announced, so false alone does not mean that the match was lost.
bool Talmor_Multiplayer_Game::WasMatchWon() { return s.bResultAnnounced && s.bResultWon; }
// For an end that did not come from the rules: it keeps CheckMatchEnd from sending a second one.
void Talmor_Multiplayer_Game::SetMatchEnding() { s.bEnding = true; }
bool Talmor_Multiplayer_Game::AreEndGameStatsCalculated() { return s.bEndGameStatsCalculated; }
s32 Talmor_Multiplayer_Game::GetKillTallyRevealThreshold() { return s.iKillTallyThreshold; }

f32 Talmor_Multiplayer_Game::GetTimeRemaining()
{
    // Without a time limit this is 0 minus the elapsed time, which also comes out as 0, so callers
    // must check the limit to tell "none" from "run out".
    const f32 fRemaining =
        static_cast<f32>(Talmor_Multiplayer_GameRules::GetTimeLimitSecs()) - Talmor_Game_Core::GetMatchElapsedTime();
    return fRemaining > 0.0f ? fRemaining : 0.0f;
}

f32 Talmor_Multiplayer_Game::GetTimeSinceMatchEnd()
{
    const f32 fEnd = Talmor_Game_Core::GetMatchEndTime();
    // An end time of exactly 0 means that none is recorded. With an end at 100.0 and a synced time
    // of 103.5 the answer is 3.5.
    return fEnd == 0.0f ? 0.0f : Kelto_Timers::GetSyncedTime() - fEnd;
}

bool Talmor_Multiplayer_Game::IsBelowMinimumPlayers()
{
    // The minimum is applied only to LAN games that have a lobby; anything else is never below it.
    if (Kelto_NetAPIManager::GetAPIHash() != KELTO_NETAPI_HASH_LAN || !Kelto_Lobby_System::GetLobby())
        return false;
    const s32 iGameType = static_cast<s32>(Talmor_Settings::GetGameType());
    return Kelto_Lobby_System::GetNumPlayers() < Talmor_Multiplayer_GameRules::GetMinPlayers(iGameType);
}

bool Talmor_Multiplayer_Game::IsOtherLobbyPlayerInPreGame()
{
    if (!Kelto_Lobby_System::IsInitialised())
        return false;
    const u32 uLocal = Kelto_Lobby_System::GetLocalPlayerGUID();
    for (u32 u = 0; u < Kelto_Lobby_System::GetNumPlayers(); ++u)
    {
        const Kelto_Lobby_Player* pxPlayer = Kelto_Lobby_System::GetPlayer(u);
        // The local player is skipped, as the question is whether the others are still waiting.
        if (pxPlayer && pxPlayer->GetGUID() != uLocal &&
            pxPlayer->GetData().aucProjectClientData[1] == LOBBY_PLAYER_PRE_GAME)
            return true;
    }
    return false;
}

bool Talmor_Multiplayer_Game::HasPlayerLeftSinceStart()
{
    // Compares totals, not people: 4 at the start and 3 now is true, but one leaving and another
    // joining gives 4 again and false.
    return Kelto_Lobby_System::IsInitialised() && Kelto_Lobby_System::GetNumPlayers() < s.uPlayersAtMatchStart;
}

// ---------------------------------------------------------------------------
// Team operations.

void Talmor_Multiplayer_Game::AddPlayerToTeam(s32 iTeam, u32 uGuid)
{
    // Like the other team operations, does nothing when GetTeam has no team to give.
    if (Talmor_Multiplayer_Team* pxTeam = GetTeam(iTeam))
        pxTeam->AddPlayer(uGuid);
}

void Talmor_Multiplayer_Game::RemovePlayerFromTeam(s32 iTeam, u32 uGuid)
{
    if (Talmor_Multiplayer_Team* pxTeam = GetTeam(iTeam))
        pxTeam->RemovePlayer(uGuid);
}

void Talmor_Multiplayer_Game::AddTeamScore(s32 iTeam, s32 iAmount)
{
    if (Talmor_Multiplayer_Team* pxTeam = GetTeam(iTeam))
        pxTeam->AddScore(iAmount);
}

s32 Talmor_Multiplayer_Game::GetTeamScore(s32 iTeam)
{
    const Talmor_Multiplayer_Team* pxTeam = GetTeam(iTeam);
    return pxTeam ? pxTeam->GetScore() : 0;
}

u32 Talmor_Multiplayer_Game::GetWinningTeam()
{
    const s32 iFirst = GetTeamScore(0);
    const s32 iSecond = GetTeamScore(1);
    // Also the answer before Initialise, when both scores read as 0.
    if (iFirst == iSecond)
        return WINNER_DRAW;
    return iFirst > iSecond ? 0u : 1u;
}

u32 Talmor_Multiplayer_Game::GetNumPlayersInTeam(s32 iTeam)
{
    const Talmor_Multiplayer_Team* pxTeam = GetTeam(iTeam);
    return pxTeam ? pxTeam->GetNumPlayers() : 0;
}

u32 Talmor_Multiplayer_Game::GetTeamPlayerGuid(s32 iTeam, u32 uIndex)
{
    const Talmor_Multiplayer_Team* pxTeam = GetTeam(iTeam);
    if (!pxTeam)
        return NO_PLAYER;
    // Asserts on an index beyond the capacity but does not decide the result: GetPlayerGuid still
    // refuses an index past the current size.
    IsValidPlayerIndex(uIndex);
    return pxTeam->GetPlayerGuid(uIndex);
}

Talmor_Multiplayer_TeamPlayer* Talmor_Multiplayer_Game::GetTeamPlayer(s32 iTeam, u32 uIndex)
{
    Talmor_Multiplayer_Team* pxTeam = GetTeam(iTeam);
    if (!pxTeam)
        return nullptr;
    IsValidPlayerIndex(uIndex);
    return pxTeam->GetPlayer(uIndex);
}

u32 Talmor_Multiplayer_Game::GetTeamColour(s32 iTeam)
{
    const Talmor_Multiplayer_Team* pxTeam = GetTeam(iTeam);
    return pxTeam ? pxTeam->GetColour() : 0xFFFFFFFFu;
}

void Talmor_Multiplayer_Game::MarkTeamChanged(s32 iTeam)
{
    // Asks for a new scoring and sort, which happen in the team's next Update and not here.
    if (Talmor_Multiplayer_Team* pxTeam = GetTeam(iTeam))
        pxTeam->MarkChanged();
}

void Talmor_Multiplayer_Game::RegisterTeamCommands(s32 iTeam)
{
    if (iTeam < 0 || iTeam >= MAX_TEAMS)
        return;
    Kelto_UnicodeChar wszName[TEAM_COMMAND_NAME_SIZE];
    BuildTeamCommandName(iTeam, TEAM_COMMANDS[0].szSuffix, wszName);
    // The commands are added and removed as a set, so the first name stands for all of them and
    // none is registered twice.
    if (Kelto_CommandConsole::CmdExists(wszName))
        return;
    Kelto_CommandConsole_AccessScope xScope(TALMOR_CONSOLE_ACCESS_ALL);
    for (u32 u = 0; u < NUM_TEAM_COMMANDS; ++u)
    {
        BuildTeamCommandName(iTeam, TEAM_COMMANDS[u].szSuffix, wszName);
        Kelto_CommandConsole::AddCmd_UInt(wszName, TEAM_HANDLERS[iTeam][u]);
    }
}

void Talmor_Multiplayer_Game::RemoveTeamCommands(s32 iTeam)
{
    if (iTeam < 0 || iTeam >= MAX_TEAMS)
        return;
    Kelto_UnicodeChar wszName[TEAM_COMMAND_NAME_SIZE];
    for (u32 u = 0; u < NUM_TEAM_COMMANDS; ++u)
    {
        // Names are built by the same function as at registration, so each command is found under
        // exactly the name it was added with.
        BuildTeamCommandName(iTeam, TEAM_COMMANDS[u].szSuffix, wszName);
        Kelto_CommandConsole::RemoveCmd(wszName);
    }
}

void Talmor_Multiplayer_Game::ResetState()
{
    // Must come first: the assignment below would otherwise drop the team pointers without
    // deleting them, leaving their memory and console commands behind and the lobby still in its
    // game.
    Shutdown();
    s = MatchState();
}
