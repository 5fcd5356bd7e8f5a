#ifndef KELTO_LOBBY_SEARCHRESULTS_H
#define KELTO_LOBBY_SEARCHRESULTS_H

// The results of a lobby search, read by index, optionally through a table
// of indices sorted by the project's comparator (the results never move).

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/network/kelto_netaddress.h"
#include "kelto/independent/network/online/kelto_lobbymessages.h"

constexpr u32 KELTO_LOBBY_MAX_SEARCH_RESULTS = 100;
constexpr u32 KELTO_LOBBY_SEARCH_NAME_LENGTH = 40;

struct Kelto_Lobby_SearchResult
{
    Kelto_NetAddress xAddress;
    u16 usPort = 0;
    u16 usSecondPort = 0;
    char16_t awcName[KELTO_LOBBY_SEARCH_NAME_LENGTH] = {};
    u32 uNumPlayers = 0;
    u32 uMaxPlayers = 0;
    u32 uPrivateSlots = 0;
    bool m_bIsRanked = false;
    u16 usPing = 0;
    bool bPasswordRequired = false;
    bool bBlacklisted = false;
    u32 uInProgress = 0; // non-zero while the lobby's game runs, when the platform's search tells
    u32 uPasswordHash = 0; // private-slot password hash a joiner presents, 0 when unset
    Kelto_Lobby_Attributes xAttributes;

    // -1 unknown, -2 failed, -3 error.
    s16 GetPing() const { return static_cast<s16>(usPing); }
    const char16_t* GetName() const { return awcName; }
};

// The search-result operations are statics of Kelto_Lobby_System
// (kelto_lobbysystem.h); this file defines them.
typedef int (*Kelto_Lobby_SearchSortComparator)(const Kelto_Lobby_SearchResult* pxA,
                                                const Kelto_Lobby_SearchResult* pxB);

#endif
