#ifndef TALMOR_FRONTEND_LOBBY_INTERNAL_H
#define TALMOR_FRONTEND_LOBBY_INTERNAL_H

// The lobby frontend's module state, shared by its source files (the lobby itself,
// its event handlers and matchmaking log, and its menu pages' console items).
// Main thread only.

#include "project/talmor/game/independent/frontend/talmor_frontend_lobby.h"

struct Talmor_FrontEnd_LobbyModule
{
    bool bInitialised = false;
    bool bFailed = false;
    bool bMatchStarted = false;
    bool bPublishNeeded = false;
    f32 fLastPublishTime = 0.0f;
    f32 fCountdownDeadline = 0.0f;
    u32 uPendingMap = 0;
    u8 ucDefaultGameType = 0;
    bool bAllowJoinInProgress = true;
    u32* puGotPingTime = nullptr;
    s32 aiSearchFilter[TALMOR_LOBBY_NUM_ATTRIBUTES] = {-1, -1, -1, -1, -1};
    Talmor_FrontEnd_LobbyHostSettings xHost;

    // Matchmaking progress: the ring of output lines and what the events told.
    Kelto_UnicodeChar (*pawcOutput)[Talmor_FrontEnd_Lobby::MATCHMAKING_OUTPUT_LENGTH] = nullptr;
    u32 uOutputHead = 0;
    u32 uOutputCount = 0;
    s32 iMatchmakingState = 0;
    s32 iMatchmakingPreviousState = 0;
    f32 fMatchmakingDelay = 0.0f;
    u32 uConnectionAttempts = 0;
    u32 uReportedCount = 0;
    u32 uThresholdsRelaxed = 0;
    bool bFilterMismatch = false;
    char acErrorName[20] = {};

    // The lobby page's and the game-create filter page's variables.
    s32 iLobbyMapIndex = 0;
    bool bLobbyMapIndexModified = false;
    s32 iLobbyGameTypeIndex = 0;
    bool bLobbyGameTypeIndexModified = false;
    s32 iFilterMapIndex = 0;
    bool bFilterMapIndexModified = false;
    s32 iFilterGameTypeIndex = 0;
    bool bFilterGameTypeIndexModified = false;
    Kelto_UnicodeChar awcScoreLimitText[Talmor_FrontEnd_Lobby::SCORE_LIMIT_TEXT_LENGTH + 1] = {u'0'};
    // The browse page.
    s32 iServerType = 0;
    s32 iSelectedGame = 0;
    bool bBrowseFilterOpen = false;
};

extern Talmor_FrontEnd_LobbyModule g_xTalmorFrontEndLobby;

// The maps of a game type in the level list (a negative type: every co-op map; a type
// past the known ones has none) and the map ID at a 0-based index, 0 when there is none.
u32 Talmor_FrontEnd_Lobby_NumMapsOfGameType(s32 iGameType);
u32 Talmor_FrontEnd_Lobby_MapOfGameType(s32 iIndex, s32 iGameType);

#endif
