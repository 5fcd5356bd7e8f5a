#ifndef KELTO_LOBBYMESSAGES_H
#define KELTO_LOBBYMESSAGES_H

// The records a lobby keeps and replicates, and the payloads of the lobby's
// framed messages. Every record has a fixed wire size and is written and read
// field by field (little-endian) so that the in-memory layout never reaches
// the wire.

#include "kelto/independent/core/kelto_types.h"

enum
{
    KELTO_MSG_LOBBY_UPDATE = 0,
    KELTO_MSG_LOBBY_CLIENTSTATUS = 1,
    KELTO_MSG_LOBBY_PLAYER_DATA = 2,
    KELTO_MSG_LOBBY_PLAYER_STATUS = 3,
    KELTO_MSG_LOBBY_REMOVE_PLAYER = 4,
    KELTO_MSG_LOBBY_TEAMS_CHANGED = 5,
    KELTO_MSG_LOBBY_TIMER_UPDATE = 6,
    KELTO_MSG_LOBBY_PASSWORD = 7,
    KELTO_MSG_LOBBY_CHAT_TEXT = 8,
    KELTO_MSG_LOBBY_FIRST_PROJECT_SPECIFIC = 9,
    KELTO_MSG_LOBBY_FIRST_PLATFORM_SPECIFIC = 3840,
};

constexpr u32 KELTO_LOBBY_MAX_PLAYERS = 12;
constexpr u32 KELTO_LOBBY_MAX_TEAMS = 4; // also the "no team" value
#ifndef KELTO_GUID_UNREGISTERED
#define KELTO_GUID_UNREGISTERED 999u
#endif
constexpr u32 KELTO_LOBBY_NAME_LENGTH = 32;
constexpr u32 KELTO_LOBBY_PASSWORD_LENGTH = 32;
// The network player ID (process ID and host-name hash) that a connect identity starts with.
constexpr u32 KELTO_LOBBY_PLAYER_ID_SIZE = 8;

struct Kelto_Lobby_Attributes
{
    static constexpr u32 kuSize = 52;
    u32 auValues[5] = {};
    u8 aucBlock[32] = {};

    void SetBlock(const u8* pucBlock);
    void Write(u8* pucOut) const;
    void Read(const u8* pucIn);
    bool operator==(const Kelto_Lobby_Attributes& xOther) const;
};

struct Kelto_Lobby_Data
{
    static constexpr u32 kuSize = 72;
    u32 uPlatformHandle = 0;
    u32 uHostClientID = 0;
    u8 ucGameState = 0;
    u8 m_ucMaxPlayers = 0;
    u8 ucPrivateSlots = 0;
    u8 ucNumTeams = 0;
    u8 ucAutomatch = 0; // bit 7 automatch lobby, bits 0-6 open slots
    u8 ucRound = 0;
    u16 usGamePort = 0;
    u8 ucAllowJoinInProgress = 0;
    Kelto_Lobby_Attributes xAttributes;

    void Write(u8* pucOut) const;
    void Read(const u8* pucIn);
    // What a client may take from a host: at most 12 slots and 4 teams.
    bool IsValid() const;
};

struct Kelto_Chat_Status
{
    static constexpr u32 kuSize = 12;
    u8 ucVoiceChannelMask = 0;
    u8 ucTextChannelMask = 0;
    u32 uMuteFlags = 0;
    u8 ucMicrophoneAttached = 0;

    void Write(u8* pucOut) const;
    void Read(const u8* pucIn);
    bool operator==(const Kelto_Chat_Status&) const = default;
};

struct Kelto_Lobby_PlayerData
{
    static constexpr u32 kuSize = 152;
    static constexpr u32 kuConnectIdentitySize = 24;
    u8 aucConnectIdentity[kuConnectIdentitySize] = {}; // begins with the 8-byte network player ID
    // That player ID as one number (what its join line, a ban and a held seat name).
    u64 GetPlayerID() const
    {
        u64 uPlayerID = 0;
        for (u32 b = 0; b < KELTO_LOBBY_PLAYER_ID_SIZE; ++b)
            uPlayerID |= static_cast<u64>(aucConnectIdentity[b]) << (8 * b);
        return uPlayerID;
    }
    u32 uGUID = KELTO_GUID_UNREGISTERED;
    char16_t awcName[KELTO_LOBBY_NAME_LENGTH] = {};
    u8 ucReady = 0;
    u8 ucInGame = 0;
    u8 ucRegistered = 0;
    u8 ucGUIDAssigned = 0;
    u8 ucTeam = KELTO_LOBBY_MAX_TEAMS;
    u8 aucProjectClientData[16] = {};
    u8 ucProjectServerData = 0;
    Kelto_Chat_Status xChatStatus;
    s8 cHostScore = 0;
    u8 ucReservedSlots = 0;
    u8 ucPartySize = 0;
    u32 uClientID = 0;
    u32 uConnectValue1 = 0;
    u32 uConnectValue2 = 0;
    s32 iSlotType = -1;

    void Write(u8* pucOut) const;
    // The name read from a peer always ends in a terminator, since it is printed.
    void Read(const u8* pucIn);
    // A team 0..3 or 4 (none); anything above would index past the team lists.
    bool IsValid() const { return ucTeam <= KELTO_LOBBY_MAX_TEAMS; }
};

struct Kelto_Lobby_ClientStatus
{
    static constexpr u32 kuSize = 36;
    u8 ucReady = 0;
    u8 ucInGame = 0;
    u8 ucRequestedTeam = KELTO_LOBBY_MAX_TEAMS; // 4 = no request
    u8 ucRegistered = 0;
    u8 aucProjectClientData[16] = {};
    Kelto_Chat_Status xChatStatus;
    s8 cHostScore = 0;

    void Write(u8* pucOut) const;
    void Read(const u8* pucIn);
};

struct Kelto_Lobby_PlayerStatus
{
    static constexpr u32 kuSize = 56;
    u32 uGUID = 0;
    u8 ucGUIDAssigned = 0;
    u8 ucReady = 0;
    u8 ucInGame = 0;
    u8 ucRegistered = 0;
    u8 ucTeam = 0;
    u8 aucProjectClientData[16] = {};
    u8 ucProjectServerData = 0;
    Kelto_Chat_Status xChatStatus;
    u32 uClientID = 0;
    s8 cHostScore = 0;
    u8 ucReservedSlots = 0;
    u8 ucPartySize = 0;

    void Write(u8* pucOut) const;
    void Read(const u8* pucIn);
    bool IsValid() const { return ucTeam <= KELTO_LOBBY_MAX_TEAMS; }
};

struct Kelto_Lobby_TeamsChanged
{
    static constexpr u32 kuSize = 100;
    struct Entry
    {
        u8 ucTeam = 0;
        u32 uClientID = 0; // 0 = no entry
    };
    u8 ucNumTeams = 0;
    Entry axEntries[KELTO_LOBBY_MAX_PLAYERS];

    void Write(u8* pucOut) const;
    void Read(const u8* pucIn);
    // At most 4 teams, and no entry naming a team above 4.
    bool IsValid() const;
};

// The lobby password as it travels: 32 UTF-16 units enciphered in place.
struct Kelto_Lobby_Password
{
    static constexpr u32 kuSize = 64;
    char16_t awcPassword[KELTO_LOBBY_PASSWORD_LENGTH] = {};

    void Write(u8* pucOut) const;
    // The password read always ends in a terminator.
    void Read(const u8* pucIn);
};

struct Kelto_Lobby_RemovePlayer
{
    static constexpr u32 kuSize = 4;
    u32 uClientID = 0;
    void Write(u8* pucOut) const;
    void Read(const u8* pucIn);
};

struct Kelto_Lobby_TimerUpdate
{
    static constexpr u32 kuSize = 4;
    f32 fSyncedTime = 0.0f;
    void Write(u8* pucOut) const;
    void Read(const u8* pucIn);
};

// What a joining machine presents with its connection request. The password
// travels as 64 bytes enciphered under the shared key: whoever holds the key
// reads it, so it keeps out the casual joiner only.
struct Kelto_Lobby_ConnectData
{
    static constexpr u32 kuSize = 200;
    u8 aucConnectIdentity[Kelto_Lobby_PlayerData::kuConnectIdentitySize] = {};
    char16_t awcName[KELTO_LOBBY_NAME_LENGTH] = {};
    s8 cHostScore = 0;
    u32 uPassword = 0; // private-slot password hash, 0 when unset
    u8 ucAdditionalPlayers = 0;
    Kelto_Chat_Status xChatStatus;
    u8 aucProjectData[16] = {};
    u32 auPlatform[2] = {};
    u8 aucEncipheredPassword[2 * KELTO_LOBBY_PASSWORD_LENGTH] = {};

    void Write(u8* pucOut) const;
    // The name read always ends in a terminator.
    void Read(const u8* pucIn);
};

// What a machine presents when it reconnects to a new host.
struct Kelto_Lobby_ReconnectData
{
    static constexpr u32 kuSize = 48;
    static constexpr u32 kuPlayerIDSize = 40;
    u8 aucPlayerID[kuPlayerIDSize] = {};
    u8 ucInGame = 0;

    void Write(u8* pucOut) const;
    void Read(const u8* pucIn);
};

// The password as its 64 wire bytes, enciphered under the shared key, and back;
// the password read back always ends in a terminator.
void Kelto_Lobby_EncipherPassword(const char16_t* pwcPassword, u8* pucOut);
void Kelto_Lobby_DecipherPassword(const u8* pucIn, char16_t* pwcOut);

// Reads a message body into a record when its size is exactly the record's
// wire size; otherwise reports both sizes and leaves the record alone.
template <typename T> bool Kelto_Lobby_ReadPayload(u32 uSize, const void* pBody, T& xOut);
bool Kelto_Lobby_CheckPayloadSize(u32 uSize, u32 uExpected, const void* pBody);

template <typename T> bool Kelto_Lobby_ReadPayload(u32 uSize, const void* pBody, T& xOut)
{
    if (!Kelto_Lobby_CheckPayloadSize(uSize, T::kuSize, pBody))
        return false;
    xOut.Read(static_cast<const u8*>(pBody));
    return true;
}

// The lobby's own name of a message ID 0..8, else null (the project and the
// platform lobby name the others).
const char* Kelto_Lobby_GetOwnMessageName(s32 iMessageID);

#endif
