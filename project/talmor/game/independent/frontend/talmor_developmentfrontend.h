#ifndef TALMOR_DEVELOPMENTFRONTEND_H
#define TALMOR_DEVELOPMENTFRONTEND_H

// The developers' launcher: a text screen that picks a game mode, a multiplayer game type, a
// difficulty, a level file found under the environment folder (listed by six wildcards), a
// player count and, for network games, a connection, then starts the game, loads the real
// frontend or quits. The core runs it in its development-frontend state. Its level lists also
// turn a level's name hash into its path for the lobby frontend. Main thread only.

#include "kelto/independent/core/kelto_types.h"

class Kelto_String;

class Talmor_DevelopmentFrontEnd
{
public:
    static constexpr u32 NUM_MODES = 5;
    static constexpr u32 NUM_GAMETYPES = 5;
    static constexpr u32 NUM_WILDCARDS = 6;
    static constexpr u32 NUM_ROWS = 9;
    static constexpr u32 ROW_MODE = 0, ROW_GAMETYPE = 1, ROW_DIFFICULTY = 2, ROW_WILDCARD = 3, ROW_MAP = 4,
                         ROW_PLAYERS = 5, ROW_SERVER = 6, ROW_ACCEPT = 7, ROW_QUIT = 8;
    static constexpr u32 MODE_SINGLEPLAYER = 0, MODE_TOOLS = 1, MODE_HOST = 2, MODE_JOIN = 3, MODE_FRONTEND = 4;
    static constexpr u32 CONNECTION_DIRECT = 0, CONNECTION_LOBBY = 1, CONNECTION_CANCEL = 2;
    static constexpr u32 SCREEN_MAIN = 0, SCREEN_CHOOSER = 1, SCREEN_STATUS = 2, SCREEN_LOBBY = 3;
    static constexpr u32 DIFFICULTY_TYPE = 0x6D0BF7BBu;
    static constexpr f32 INPUT_DELAY = 0.75f;
    // The longest wait for the link manager to finish taking a link down.
    static constexpr f32 DISCONNECT_WAIT_LIMIT = 10.0f;
    // The typed key that quits at once with its modifiers, and the modifier that steps the map
    // row ten files at a time.
    static constexpr u16 QUIT_KEY = 0xE01E;
    static constexpr u32 QUIT_KEY_MODIFIERS = 0x40;
    static constexpr u32 MODIFIER_TEN_FILES = 8;
    // The developer lobby's buttons.
    static constexpr u32 NUM_LOBBY_BUTTONS = 4;
    static constexpr u32 LOBBY_BUTTON_INVITE = 0, LOBBY_BUTTON_START = 1, LOBBY_BUTTON_READY = 2,
                         LOBBY_BUTTON_LEAVE = 3, LOBBY_BUTTON_NONE = 4;

    // The launcher's keys, as the platform's key table maps them (empty here: nothing pressed).
    enum Key : u32
    {
        KEY_UP = 1,
        KEY_DOWN = 2,
        KEY_LEFT = 4,
        KEY_RIGHT = 8,
        KEY_ACCEPT = 16,
        KEY_BACK = 32,
    };

    static void Initialise();
    static void Update();
    static void Shutdown();
    static bool IsDone();
    static bool IsQuitRequested();
    static bool IsLoadFrontEndRequested();

    // The first level of the "Everything" list whose file name (no folder or extension) has that
    // hash; the path is left as it was when none has. The lists are built on the first need.
    static void FindLevelByHash(u32 uHash, Kelto_String& rxPath);

    // One frame of the main list's input with the keys held this frame and the frame's length.
    static void HandleInput(u32 uKeys, f32 fFrameTime);
    // The pressed keys of the platform's launcher key table.
    static u32 ReadKeys();

    // State the screen shows.
    static u32 GetMode();
    static u32 GetSelectedRow();
    static u32 GetScreen();
    static bool IsRowAvailable(u32 uRow);
    static bool IsAcceptAvailable();
    static bool IsQuitConfirming();
    // The text of a row of the main list.
    static void GetRowText(u32 uRow, char* pcBuffer, u32 uSize);
    // The server row's text of a LAN game's 136-byte game information record (or none).
    static void GetLANServerText(const char* szName, const char* szAddress, u32 uPing, u32 uPlayers,
                                 u32 uMaxPlayers, const u8* pucInfo, u32 uInfoSize, char* pcBuffer, u32 uSize);

    // The wildcard lists.
    static void BuildLevelLists();
    static void FreeLevelLists();
    static u32 GetNumLevels(u32 uWildcard);
    static const char* GetLevel(u32 uWildcard, u32 uIndex);
    static bool MatchesPattern(const char* szPath, const char* szPattern);

    // The developer lobby screen: its text lines above the buttons (title, state, the
    // disconnect reason when there is one, one per player), the buttons usable while the lobby
    // system is settled, one frame of its keys, and one frame of its update (true: it ended).
    static bool IsLobbyCreated();
    static u32 GetLobbySelection();
    static const char* GetLobbyButtonName(u32 uButton);
    static bool IsLobbyButtonUsable(u32 uButton);
    static u32 GetNumLobbyLines();
    static void GetLobbyLine(u32 uLine, char* pcBuffer, u32 uSize);
    static void HandleLobbyInput(u32 uKeys);
    static bool UpdateLobby();

    static void ResetState();
};

#endif
