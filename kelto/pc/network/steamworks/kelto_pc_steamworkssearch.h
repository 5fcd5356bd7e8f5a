#ifndef KELTO_PC_STEAMWORKSSEARCH_H
#define KELTO_PC_STEAMWORKSSEARCH_H

// What the platform client's searches find and take: game servers from the
// server browser, platform lobbies with chosen data entries, the filters of
// both, and the short list of lobbies this user was invited to.

#include <vector>

#include "kelto/independent/core/kelto_types.h"

enum KELTO_PC_STEAMWORKS_SEARCH_TYPE : s32
{
    KELTO_PC_STEAMWORKS_SEARCH_TYPE_NONE = 0,
    KELTO_PC_STEAMWORKS_SEARCH_TYPE_SERVERS = 1,
    KELTO_PC_STEAMWORKS_SEARCH_TYPE_LOBBIES = 2,
};

static const u32 uKELTO_PC_STEAMWORKS_MAX_SEARCH_RESULTS = 512;
static const u32 uKELTO_PC_STEAMWORKS_MAX_SERVER_FILTERS = 16;

struct Kelto_PC_SteamworksServerInfo
{
    u64 m_uSteamID = 0;
    u32 m_uIPv4 = 0; // first octet in the most significant byte
    u16 m_usConnectionPort = 0;
    u8 m_ucPlayers = 0;
    u8 m_ucMaxPlayers = 0;
    s32 m_iPing = 99999;
    char m_szName[64] = {};
    char m_szMap[32] = {};
    char m_szTags[128] = {};
};

// One lobby data entry: the key with its hash, and the value, each cut to fit.
struct Kelto_PC_SteamworksLobbyData
{
    u32 m_uKeyHash = 0;
    char m_szKey[32] = {};
    char m_szValue[128] = {};

    void SetKey(const char* szKey);
    void SetValue(const char* szValue);
};

struct Kelto_PC_SteamworksLobbyInfo
{
    u64 m_uLobbySteamID = 0;
    u64 m_uHostSteamID = 0;
    bool m_bDataReceived = false;
    std::vector<Kelto_PC_SteamworksLobbyData> m_axData;
    Kelto_UnicodeChar m_wszHostName[64] = {};
};

struct Kelto_PC_SteamworksLobbyFilter
{
    enum Operator : s32
    {
        EQUAL = 0,
        LESS_OR_EQUAL = 1,
        GREATER_OR_EQUAL = 2,
        NOT_EQUAL = 3,
    };
    char m_szKey[32] = {};
    s32 m_iValue = 0;
    s32 m_iOperator = EQUAL;
};

// The lobbies this user was invited to: a ring of the 12 newest.
class Kelto_PC_SteamworksInviteList
{
public:
    static constexpr u32 kuCapacity = 12;

    void Add(u64 uLobbySteamID);
    bool Contains(u64 uLobbySteamID) const;
    void Dump() const;
    u32 GetCount() const { return m_uCount; }
    void Clear();

private:
    u64 m_auIDs[kuCapacity] = {};
    u32 m_uNewest = kuCapacity - 1;
    u32 m_uCount = 0;
};

#endif
