/*
 * Converts the lobby's message records to and from fixed-size byte layouts that do not depend on
 * the compiler's padding or the machine's byte order. Each Write clears its whole record and then
 * places fields at literal offsets, and the matching Read takes them from the same offsets, so the
 * two must change together. Neither is told the buffer's length, so a received payload needs its
 * size checked before Read and, where the record has an IsValid, its values checked after.
 * Passwords are additionally enciphered in their byte form.
 */
#include "kelto/independent/network/online/kelto_lobbymessages.h"

#include <cstring>

#include "kelto/independent/core/kelto_encrypt.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/network/kelto_reliablesocket.h"

namespace
{
// Little-endian field writers and readers over a fixed-size record.
class Writer
{
public:
    // Clearing the record first means that gaps between fields go out as zeros and not as leftover
    // memory. The buffer must hold at least uSize bytes, since the setters do no bounds checks of
    // their own.
    Writer(u8* pucOut, u32 uSize) : m_pucOut(pucOut) { std::memset(pucOut, 0, uSize); }
    Writer& U8(u32 uOffset, u8 u)
    {
        m_pucOut[uOffset] = u;
        return *this;
    }
    Writer& U16(u32 uOffset, u16 u)
    {
        m_pucOut[uOffset] = static_cast<u8>(u);
        m_pucOut[uOffset + 1] = static_cast<u8>(u >> 8);
        return *this;
    }
    Writer& U32(u32 uOffset, u32 u)
    {
        // The lowest byte goes first: 0x12345678 is stored as 78 56 34 12.
        for (u32 b = 0; b < 4; ++b)
            m_pucOut[uOffset + b] = static_cast<u8>(u >> (8 * b));
        return *this;
    }
    Writer& Bytes(u32 uOffset, const u8* puc, u32 uSize)
    {
        std::memcpy(m_pucOut + uOffset, puc, uSize);
        return *this;
    }
    Writer& Text(u32 uOffset, const char16_t* pwc, u32 uUnits)
    {
        // Copies all uUnits units without stopping at a terminator, so the source array must be at
        // least that long.
        for (u32 u = 0; u < uUnits; ++u)
            U16(uOffset + 2 * u, static_cast<u16>(pwc[u]));
        return *this;
    }

private:
    u8* m_pucOut;
};

u16 ReadU16(const u8* puc, u32 uOffset) { return static_cast<u16>(puc[uOffset] | (puc[uOffset + 1] << 8)); }
u32 ReadU32(const u8* puc, u32 uOffset)
{
    u32 u = 0;
    // Each byte is widened to u32 before the shift; a byte of 0x80 or more shifted by 24 as a
    // plain int would not fit in its positive range.
    for (u32 b = 0; b < 4; ++b)
        u |= static_cast<u32>(puc[uOffset + b]) << (8 * b);
    return u;
}
void ReadText(const u8* puc, u32 uOffset, char16_t* pwc, u32 uUnits)
{
    for (u32 u = 0; u < uUnits; ++u)
        pwc[u] = static_cast<char16_t>(ReadU16(puc, uOffset + 2 * u));
    // The last unit is forced to zero so that received text without a terminator cannot run on
    // past the array. uUnits must therefore be at least 1, and at most uUnits - 1 characters
    // survive.
    pwc[uUnits - 1] = 0;
}
} // namespace

// ---------------------------------------------------------------------------

void Kelto_Lobby_Attributes::SetBlock(const u8* pucBlock) { std::memcpy(aucBlock, pucBlock, sizeof(aucBlock)); }

void Kelto_Lobby_Attributes::Write(u8* pucOut) const
{
    Writer x(pucOut, kuSize);
    for (u32 u = 0; u < 5; ++u)
        x.U32(4 * u, auValues[u]);
    // The five 4-byte values occupy bytes 0 to 19, so the block starts at 20.
    x.Bytes(20, aucBlock, sizeof(aucBlock));
}

void Kelto_Lobby_Attributes::Read(const u8* pucIn)
{
    for (u32 u = 0; u < 5; ++u)
        auValues[u] = ReadU32(pucIn, 4 * u);
    std::memcpy(aucBlock, pucIn + 20, sizeof(aucBlock));
}

bool Kelto_Lobby_Attributes::operator==(const Kelto_Lobby_Attributes& xOther) const
{
    // Compares the two arrays separately and not the whole object, so only the data that is sent
    // decides equality.
    return std::memcmp(auValues, xOther.auValues, sizeof(auValues)) == 0 &&
           std::memcmp(aucBlock, xOther.aucBlock, sizeof(aucBlock)) == 0;
}

void Kelto_Lobby_Data::Write(u8* pucOut) const
{
    Writer(pucOut, kuSize)
        .U32(0, uPlatformHandle)
        .U32(4, uHostClientID)
        .U8(8, ucGameState)
        .U8(9, m_ucMaxPlayers)
        .U8(10, ucPrivateSlots)
        .U8(11, ucNumTeams)
        .U8(12, ucAutomatch)
        .U8(13, ucRound)
        .U16(14, usGamePort)
        .U8(16, ucAllowJoinInProgress);
    // Nested records are written last because the Writer above clears the whole outer record; in
    // the opposite order the attributes would be wiped.
    xAttributes.Write(pucOut + 20);
}

void Kelto_Lobby_Data::Read(const u8* pucIn)
{
    uPlatformHandle = ReadU32(pucIn, 0);
    uHostClientID = ReadU32(pucIn, 4);
    ucGameState = pucIn[8];
    m_ucMaxPlayers = pucIn[9];
    ucPrivateSlots = pucIn[10];
    ucNumTeams = pucIn[11];
    ucAutomatch = pucIn[12];
    ucRound = pucIn[13];
    usGamePort = ReadU16(pucIn, 14);
    ucAllowJoinInProgress = pucIn[16];
    xAttributes.Read(pucIn + 20);
}

// Read stores whatever bytes arrive, so this must be asked afterwards, before the counts are
// relied on. Both limits are inclusive.
bool Kelto_Lobby_Data::IsValid() const
{
    return m_ucMaxPlayers <= KELTO_LOBBY_MAX_PLAYERS && ucNumTeams <= KELTO_LOBBY_MAX_TEAMS;
}

void Kelto_Chat_Status::Write(u8* pucOut) const
{
    // Bytes 2, 3 and 9 onwards carry no field and stay zero; the gap puts the mute flags on a
    // 4-byte boundary.
    Writer(pucOut, kuSize).U8(0, ucVoiceChannelMask).U8(1, ucTextChannelMask).U32(4, uMuteFlags).U8(8, ucMicrophoneAttached);
}

void Kelto_Chat_Status::Read(const u8* pucIn)
{
    ucVoiceChannelMask = pucIn[0];
    ucTextChannelMask = pucIn[1];
    uMuteFlags = ReadU32(pucIn, 4);
    ucMicrophoneAttached = pucIn[8];
}

void Kelto_Lobby_PlayerData::Write(u8* pucOut) const
{
    // The name has bytes 28 to 91, room for 32 UTF-16 units, and the project's client data has 97
    // to 112. A longer array would be partly overwritten by the fields written after it, so
    // growing one means moving the offsets in both Write and Read.
    Writer(pucOut, kuSize)
        .Bytes(0, aucConnectIdentity, kuConnectIdentitySize)
        .U32(24, uGUID)
        .Text(28, awcName, KELTO_LOBBY_NAME_LENGTH)
        .U8(92, ucReady)
        .U8(93, ucInGame)
        .U8(94, ucRegistered)
        .U8(95, ucGUIDAssigned)
        .U8(96, ucTeam)
        .Bytes(97, aucProjectClientData, sizeof(aucProjectClientData))
        .U8(113, ucProjectServerData)
        .U8(128, static_cast<u8>(cHostScore))
        .U8(129, ucReservedSlots)
        .U8(130, ucPartySize)
        .U32(132, uClientID)
        .U32(136, uConnectValue1)
        .U32(140, uConnectValue2)
        .U32(144, static_cast<u32>(iSlotType));
    // This clears and fills bytes 116 to 127, ending just before the host score already written at
    // 128.
    xChatStatus.Write(pucOut + 116);
}

void Kelto_Lobby_PlayerData::Read(const u8* pucIn)
{
    std::memcpy(aucConnectIdentity, pucIn, kuConnectIdentitySize);
    uGUID = ReadU32(pucIn, 24);
    ReadText(pucIn, 28, awcName, KELTO_LOBBY_NAME_LENGTH);
    ucReady = pucIn[92];
    ucInGame = pucIn[93];
    ucRegistered = pucIn[94];
    ucGUIDAssigned = pucIn[95];
    ucTeam = pucIn[96];
    std::memcpy(aucProjectClientData, pucIn + 97, sizeof(aucProjectClientData));
    ucProjectServerData = pucIn[113];
    xChatStatus.Read(pucIn + 116);
    // The score travels as an unsigned byte and gets its sign back here: -1 is sent as 255 and
    // read as -1.
    cHostScore = static_cast<s8>(pucIn[128]);
    ucReservedSlots = pucIn[129];
    ucPartySize = pucIn[130];
    uClientID = ReadU32(pucIn, 132);
    uConnectValue1 = ReadU32(pucIn, 136);
    uConnectValue2 = ReadU32(pucIn, 140);
    iSlotType = static_cast<s32>(ReadU32(pucIn, 144));
}

// Carries a requested team where the player records carry a team, and has no client ID or GUID
// field.
void Kelto_Lobby_ClientStatus::Write(u8* pucOut) const
{
    Writer(pucOut, kuSize)
        .U8(0, ucReady)
        .U8(1, ucInGame)
        .U8(2, ucRequestedTeam)
        .U8(3, ucRegistered)
        .Bytes(4, aucProjectClientData, sizeof(aucProjectClientData))
        .U8(32, static_cast<u8>(cHostScore));
    xChatStatus.Write(pucOut + 20);
}

void Kelto_Lobby_ClientStatus::Read(const u8* pucIn)
{
    ucReady = pucIn[0];
    ucInGame = pucIn[1];
    ucRequestedTeam = pucIn[2];
    ucRegistered = pucIn[3];
    std::memcpy(aucProjectClientData, pucIn + 4, sizeof(aucProjectClientData));
    xChatStatus.Read(pucIn + 20);
    cHostScore = static_cast<s8>(pucIn[32]);
}

void Kelto_Lobby_PlayerStatus::Write(u8* pucOut) const
{
    // Repeats the changeable part of the player data, without the name and connect identity, at
    // offsets of its own; a field added to both records needs a place in each layout.
    Writer(pucOut, kuSize)
        .U32(0, uGUID)
        .U8(4, ucGUIDAssigned)
        .U8(5, ucReady)
        .U8(6, ucInGame)
        .U8(7, ucRegistered)
        .U8(8, ucTeam)
        .Bytes(9, aucProjectClientData, sizeof(aucProjectClientData))
        .U8(25, ucProjectServerData)
        .U32(40, uClientID)
        .U8(44, static_cast<u8>(cHostScore))
        .U8(45, ucReservedSlots)
        .U8(46, ucPartySize);
    xChatStatus.Write(pucOut + 28);
}

void Kelto_Lobby_PlayerStatus::Read(const u8* pucIn)
{
    uGUID = ReadU32(pucIn, 0);
    ucGUIDAssigned = pucIn[4];
    ucReady = pucIn[5];
    ucInGame = pucIn[6];
    ucRegistered = pucIn[7];
    ucTeam = pucIn[8];
    std::memcpy(aucProjectClientData, pucIn + 9, sizeof(aucProjectClientData));
    ucProjectServerData = pucIn[25];
    xChatStatus.Read(pucIn + 28);
    uClientID = ReadU32(pucIn, 40);
    cHostScore = static_cast<s8>(pucIn[44]);
    ucReservedSlots = pucIn[45];
    ucPartySize = pucIn[46];
}

void Kelto_Lobby_TeamsChanged::Write(u8* pucOut) const
{
    Writer x(pucOut, kuSize);
    x.U8(0, ucNumTeams);
    // Every entry is written, used or not, which keeps the record's size constant. Entry 2, for
    // example, has its team at byte 20, three zero bytes, and its client ID at byte 24.
    for (u32 k = 0; k < KELTO_LOBBY_MAX_PLAYERS; ++k)
        x.U8(4 + 8 * k, axEntries[k].ucTeam).U32(8 + 8 * k, axEntries[k].uClientID);
}

void Kelto_Lobby_TeamsChanged::Read(const u8* pucIn)
{
    ucNumTeams = pucIn[0];
    for (u32 k = 0; k < KELTO_LOBBY_MAX_PLAYERS; ++k)
    {
        axEntries[k].ucTeam = pucIn[4 + 8 * k];
        axEntries[k].uClientID = ReadU32(pucIn, 8 + 8 * k);
    }
}

bool Kelto_Lobby_TeamsChanged::IsValid() const
{
    if (ucNumTeams > KELTO_LOBBY_MAX_TEAMS)
        return false;
    // Checks all entries and not just those in use, so one bad team number rejects the whole
    // message.
    for (const Entry& xEntry : axEntries)
        if (xEntry.ucTeam > KELTO_LOBBY_MAX_TEAMS)
            return false;
    return true;
}

void Kelto_Lobby_Password::Write(u8* pucOut) const { Writer(pucOut, kuSize).Text(0, awcPassword, KELTO_LOBBY_PASSWORD_LENGTH); }

void Kelto_Lobby_Password::Read(const u8* pucIn) { ReadText(pucIn, 0, awcPassword, KELTO_LOBBY_PASSWORD_LENGTH); }

void Kelto_Lobby_RemovePlayer::Write(u8* pucOut) const { Writer(pucOut, kuSize).U32(0, uClientID); }
void Kelto_Lobby_RemovePlayer::Read(const u8* pucIn) { uClientID = ReadU32(pucIn, 0); }

void Kelto_Lobby_TimerUpdate::Write(u8* pucOut) const
{
    u32 uBits;
    // Copies the float's bits into an integer so that they pass through the same byte-order code,
    // with no rounding: 1.0f becomes 0x3F800000 and is sent as 00 00 80 3F. A pointer cast instead
    // would break the aliasing rules.
    std::memcpy(&uBits, &fSyncedTime, 4);
    Writer(pucOut, kuSize).U32(0, uBits);
}

void Kelto_Lobby_TimerUpdate::Read(const u8* pucIn)
{
    const u32 uBits = ReadU32(pucIn, 0);
    std::memcpy(&fSyncedTime, &uBits, 4);
}

void Kelto_Lobby_ConnectData::Write(u8* pucOut) const
{
    Writer x(pucOut, kuSize);
    x.Bytes(0, aucConnectIdentity, sizeof(aucConnectIdentity)).Text(24, awcName, KELTO_LOBBY_NAME_LENGTH);
    x.U8(88, static_cast<u8>(cHostScore)).U32(92, uPassword).U8(96, ucAdditionalPlayers);
    // Has to follow the first Writer call, which clears the record, and covers bytes 100 to 111,
    // just short of the project data at 112.
    xChatStatus.Write(pucOut + 100);
    x.Bytes(112, aucProjectData, sizeof(aucProjectData)).U32(128, auPlatform[0]).U32(132, auPlatform[1]);
    x.Bytes(136, aucEncipheredPassword, sizeof(aucEncipheredPassword));
}

void Kelto_Lobby_ConnectData::Read(const u8* pucIn)
{
    std::memcpy(aucConnectIdentity, pucIn, sizeof(aucConnectIdentity));
    ReadText(pucIn, 24, awcName, KELTO_LOBBY_NAME_LENGTH);
    cHostScore = static_cast<s8>(pucIn[88]);
    uPassword = ReadU32(pucIn, 92);
    ucAdditionalPlayers = pucIn[96];
    xChatStatus.Read(pucIn + 100);
    std::memcpy(aucProjectData, pucIn + 112, sizeof(aucProjectData));
    auPlatform[0] = ReadU32(pucIn, 128);
    auPlatform[1] = ReadU32(pucIn, 132);
    std::memcpy(aucEncipheredPassword, pucIn + 136, sizeof(aucEncipheredPassword));
}

void Kelto_Lobby_ReconnectData::Write(u8* pucOut) const
{
    // The flag sits at byte 40 whatever the ID's size, so an ID longer than 40 bytes would have
    // its byte 40 overwritten.
    Writer(pucOut, kuSize).Bytes(0, aucPlayerID, kuPlayerIDSize).U8(40, ucInGame);
}

void Kelto_Lobby_ReconnectData::Read(const u8* pucIn)
{
    std::memcpy(aucPlayerID, pucIn, kuPlayerIDSize);
    ucInGame = pucIn[40];
}

void Kelto_Lobby_EncipherPassword(const char16_t* pwcPassword, u8* pucOut)
{
    Kelto_Lobby_Password xPassword;
    // A null password copies nothing, and a long one is cut to KELTO_LOBBY_PASSWORD_LENGTH - 1
    // units, leaving the last unit untouched by the copy.
    for (u32 u = 0; pwcPassword && u + 1 < KELTO_LOBBY_PASSWORD_LENGTH && pwcPassword[u]; ++u)
        xPassword.awcPassword[u] = pwcPassword[u];
    // Enciphering works on the serialised bytes, so both ends process the same byte sequence.
    // pucOut must have room for kuSize bytes.
    xPassword.Write(pucOut);
    Kelto_TEA_Encrypt(pucOut, Kelto_Lobby_Password::kuSize, false);
}

void Kelto_Lobby_DecipherPassword(const u8* pucIn, char16_t* pwcOut)
{
    u8 aucPlain[Kelto_Lobby_Password::kuSize];
    // Decryption happens in place, so it runs on a local copy and the caller's input stays as
    // received.
    std::memcpy(aucPlain, pucIn, sizeof(aucPlain));
    Kelto_TEA_Decrypt(aucPlain, sizeof(aucPlain));
    // Bytes that were not enciphered with the same key decipher to arbitrary units, and ReadText
    // still ends the result with a zero. pwcOut needs room for KELTO_LOBBY_PASSWORD_LENGTH units.
    ReadText(aucPlain, 0, pwcOut, KELTO_LOBBY_PASSWORD_LENGTH);
    std::memset(aucPlain, 0, sizeof(aucPlain));
}

bool Kelto_Lobby_CheckPayloadSize(u32 uSize, u32 uExpected, const void* pBody)
{
    // The socket's check returns a pointer, and only whether it is null matters here.
    return Kelto_ReliableSocket::CheckPayloadSize(uSize, uExpected, pBody) != nullptr;
}

const char* Kelto_Lobby_GetOwnMessageName(s32 iMessageID)
{
    // Indexed directly by message ID, so the order must match the IDs: 4 gives
    // KELTO_MSG_LOBBY_REMOVE_PLAYER. A new ID below the project-specific range needs its name
    // inserted at the same position.
    static const char* const s_aszNames[] = {
        "KELTO_MSG_LOBBY_UPDATE",         "KELTO_MSG_LOBBY_CLIENTSTATUS",  "KELTO_MSG_LOBBY_PLAYER_DATA",
        "KELTO_MSG_LOBBY_PLAYER_STATUS",  "KELTO_MSG_LOBBY_REMOVE_PLAYER", "KELTO_MSG_LOBBY_TEAMS_CHANGED",
        "KELTO_MSG_LOBBY_TIMER_UPDATE",   "KELTO_MSG_LOBBY_PASSWORD",      "KELTO_MSG_LOBBY_CHAT_TEXT",
    };
    // Null tells the caller that the ID is not one of the lobby's own, so the name has to come
    // from elsewhere.
    if (iMessageID < 0 || iMessageID >= KELTO_MSG_LOBBY_FIRST_PROJECT_SPECIFIC)
        return nullptr;
    return s_aszNames[iMessageID];
}

// The nested records end where their containers say.
static_assert(Kelto_Lobby_Data::kuSize == 20 + Kelto_Lobby_Attributes::kuSize, "lobby data ends with its attributes");
// The chat status is written after the host score and clears its full size, so if it grew past 12
// bytes it would erase the score at 128. The next two checks guard bytes 32 and 40 in the same
// way.
static_assert(116 + Kelto_Chat_Status::kuSize == 128, "player data's chat status precedes its host score");
static_assert(20 + Kelto_Chat_Status::kuSize == 32, "client status's chat status precedes its host score");
static_assert(28 + Kelto_Chat_Status::kuSize == 40, "player status's chat status precedes its client ID");
static_assert(Kelto_Lobby_TeamsChanged::kuSize == 4 + 8 * KELTO_LOBBY_MAX_PLAYERS, "one 8-byte entry per player");
static_assert(Kelto_Lobby_Password::kuSize == 2 * KELTO_LOBBY_PASSWORD_LENGTH, "UTF-16 password");
// The text routines step two bytes per unit, which suits only a 16-bit char16_t.
static_assert(sizeof(char16_t) == 2, "names are UTF-16 units");
static_assert(136 + 2 * KELTO_LOBBY_PASSWORD_LENGTH == Kelto_Lobby_ConnectData::kuSize,
              "the enciphered password ends the connect data");
