/*
 * Keeps a lobby's players, teams and shared data in step, with the same code running on the host
 * and on clients. The host merges each client's status with ApplyClientStatus and
 * BuildPlayerStatus packs the result, while a client takes such records through ApplyPlayerStatus,
 * ApplyLobbyData and ApplyTeamsChanged. Player objects form a fixed pool in which the first
 * m_uNumPlayers entries are in use. Team lists hold indices into that pool, so any step that
 * shifts the pool must also renumber the lists. InitialisePlayers has to run before players are
 * added, and PreDestruction before the lobby is destroyed.
 */
#include "kelto/independent/network/online/kelto_lobby.h"

#include <cstdio>
#include <cstring>

#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/kelto_timesystem.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/independent/network/kelto_netreport.h"
#include "kelto/independent/network/kelto_nettransport_system.h"
#include "kelto/independent/network/kelto_netutilities.h"
#include "kelto/independent/network/online/kelto_chat.h"
#include "kelto/independent/network/online/kelto_lobbysystem.h"
#include "kelto/independent/network/online/kelto_lobbysystem_internal.h"
#include "kelto/independent/debugging/kelto_debugtext.h"

namespace
{
// Stands in where there is no name, so that GetPlayerName can return a terminated string for a bad
// index.
const char16_t s_wcEmpty[1] = {0};

// KELTO_LOBBY_MAX_TEAMS itself passes SetTeam's check but is not a real team. A player with that
// value is on no team list, and so this test guards each direct use of a player's team as an index
// into m_axTeams.
bool IsRealTeam(u8 ucTeam) { return ucTeam < KELTO_LOBBY_MAX_TEAMS; }

// The network player ID at the start of a player's connect identity.
Kelto_NetPlayerID NetPlayerIDOf(const Kelto_Lobby_PlayerData& xData)
{
    Kelto_NetPlayerID xID;
    // The first byte of each group of four is the lowest, whatever the machine's byte order: bytes
    // 01 02 00 00 give 0x00000201. The OR gives the right value only on words that start at zero.
    for (u32 w = 0; w < Kelto_Lobby_PlayerData::kuConnectIdentitySize / 4; ++w)
        for (u32 b = 0; b < 4; ++b)
            xID.m_auWords[w] |= static_cast<u32>(xData.aucConnectIdentity[4 * w + b]) << (8 * b);
    return xID;
}
} // namespace

// ---------------------------------------------------------------------------
// Teams

Kelto_Lobby_Team::Kelto_Lobby_Team(u32 uMaxPlayers)
    : m_pwcName(s_wcEmpty), m_uMaxPlayers(uMaxPlayers), m_puPlayerIndices(new u32[uMaxPlayers]())
{
}

Kelto_Lobby_Team::~Kelto_Lobby_Team() { delete[] m_puPlayerIndices; }

// Returns 0 for a position outside the team, which is also the index of a real player, so callers
// must check the range first, as GetTeamPlayer does.
u32 Kelto_Lobby_Team::GetPlayerIndex(u32 uTeamPlayerIndex) const
{
    KELTO_ASSERT(uTeamPlayerIndex < m_uNumPlayersInTeam, "invalid player");
    return uTeamPlayerIndex < m_uNumPlayersInTeam ? m_puPlayerIndices[uTeamPlayerIndex] : 0;
}

// The index is the player's place in the lobby's pool. A full list drops it rather than writing
// past the array.
void Kelto_Lobby_Team::AddPlayerIndex(u32 uIndex)
{
    KELTO_ASSERT(m_uNumPlayersInTeam < m_uMaxPlayers, "too many players on team");
    if (m_uNumPlayersInTeam < m_uMaxPlayers)
        m_puPlayerIndices[m_uNumPlayersInTeam++] = uIndex;
}

// Closes the gap and keeps the order of the others: taking 2 from {0, 2, 5} leaves {0, 5}. Returns
// false, with the list untouched, when the index is not there.
bool Kelto_Lobby_Team::RemovePlayerIndex(u32 uIndex)
{
    KELTO_ASSERT(m_uNumPlayersInTeam > 0, "invalid team count");
    u32 uTeamMappingIndex = 0;
    while (uTeamMappingIndex < m_uNumPlayersInTeam && m_puPlayerIndices[uTeamMappingIndex] != uIndex)
        ++uTeamMappingIndex;
    KELTO_ASSERT(uTeamMappingIndex < m_uNumPlayersInTeam, "didn't find team mapping for player");
    if (uTeamMappingIndex >= m_uNumPlayersInTeam)
        return false;
    for (u32 u = uTeamMappingIndex + 1; u < m_uNumPlayersInTeam; ++u)
        m_puPlayerIndices[u - 1] = m_puPlayerIndices[u];
    --m_uNumPlayersInTeam;
    return true;
}

// Follows the lobby's pool when it closes up after a removal. With player 2 gone, {0, 3, 4}
// becomes {0, 2, 3}. Only larger indices change, so the removed index itself must be taken out
// with RemovePlayerIndex.
void Kelto_Lobby_Team::OnPlayerIndexRemoved(u32 uIndex)
{
    for (u32 u = 0; u < m_uNumPlayersInTeam; ++u)
        if (m_puPlayerIndices[u] > uIndex)
            --m_puPlayerIndices[u];
}

// ---------------------------------------------------------------------------
// Players

void Kelto_Lobby_Player::SetData(const Kelto_Lobby_PlayerData* pxData)
{
    KELTO_ASSERT(pxData, "pxData");
    if (!pxData)
        return;
    m_xData = *pxData;
    // The record may fill the whole name buffer, so the last unit is forced to zero to keep the
    // name terminated.
    m_xData.awcName[KELTO_LOBBY_NAME_LENGTH - 1] = 0;
    m_uLastUpdateTime = Kelto_Timers::GetMSecsSinceStart();
    m_uFlags &= ~FLAG_LOCAL;
    // Worked out afresh from the identity just copied, so an object reused for another player does
    // not keep the old flag. A dedicated host marks no player as local.
    if (!Kelto_Lobby_System::IsDedicatedHost() && Kelto_NetUtilities::HasInstance() &&
        Kelto_NetPlayerID::IsLocal(NetPlayerIDOf(m_xData)))
        m_uFlags |= FLAG_LOCAL;
    // This test needs FLAG_LOCAL, so it has to come after the flag is set. The host's own player
    // is put in slot type 0, which FormatLine shows as "PRI".
    if (Kelto_Lobby_System::IsHost() && IsLocal())
        m_xData.iSlotType = 0;
    OnDataUpdated();
    // Cleared after OnDataUpdated, so a freshly loaded record starts out unchanged even if that
    // call marked it.
    ClearStatusChanged();
    if (Kelto_Lobby_System::IsHost())
        m_uFlags |= FLAG_NEW;
    else
        m_uFlags &= ~FLAG_NEW;
}

// Takes a client's report about itself. The setters mark the status as changed, and that mark is
// left standing here, unlike in ApplyPlayerStatus. The team comes last, so a refused team request
// still lets the other fields through.
void Kelto_Lobby_Player::ApplyClientStatus(const Kelto_Lobby_ClientStatus* pxStatus)
{
    KELTO_ASSERT(Kelto_Lobby_System::IsHost(), "Should only be called on host");
    KELTO_ASSERT(pxStatus, "pxData");
    if (!pxStatus)
        return;
    SetReady(pxStatus->ucReady);
    SetInGame(pxStatus->ucInGame);
    SetRegistered(pxStatus->ucRegistered);
    SetChatStatus(pxStatus->xChatStatus);
    SetProjectClientData(pxStatus->aucProjectClientData);
    SetHostScore(pxStatus->cHostScore);

    // A request equal to KELTO_LOBBY_MAX_TEAMS asks for no team, and the player stays where they
    // are.
    const u8 ucTeam = pxStatus->ucRequestedTeam;
    if (ucTeam == KELTO_LOBBY_MAX_TEAMS)
        return;
    if (Kelto_Lobby_System::IsUsingRankedLobbies())
    {
        // The condition is already known to be false here, so the assert serves only to report the
        // ignored request.
        KELTO_ASSERT(!Kelto_Lobby_System::IsUsingRankedLobbies(),
                     "shouldn't allow players to choose their team in ranked games - ignoring request");
        return;
    }
    // A client asks only for a team the lobby has; a free-for-all lobby has one.
    const u8 ucNumTeams = m_pxLobby && m_pxLobby->GetNumTeams() > 1 ? m_pxLobby->GetNumTeams() : 1;
    // With two teams, requests 0 and 1 pass and 2 is dropped. With no teams or one, only 0 passes.
    if (ucTeam >= ucNumTeams)
        return;
    if (Kelto_Lobby_System::ProjectAllowsTeam(ucTeam))
        SetTeam(ucTeam);
}

// Overwrites the client's copy with the host's record. The team goes through SetTeam, so the
// lobby's team lists move along with the field.
void Kelto_Lobby_Player::ApplyPlayerStatus(const Kelto_Lobby_PlayerStatus* pxStatus)
{
    KELTO_ASSERT(!Kelto_Lobby_System::IsHost(), "Should not be called on host");
    KELTO_ASSERT(pxStatus, "pxData");
    if (!pxStatus)
        return;
    SetGUID(pxStatus->uGUID);
    SetGUIDAssigned(pxStatus->ucGUIDAssigned);
    SetInGame(pxStatus->ucInGame);
    SetReady(pxStatus->ucReady);
    SetRegistered(pxStatus->ucRegistered);
    SetTeam(pxStatus->ucTeam);
    SetChatStatus(pxStatus->xChatStatus);
    SetProjectClientData(pxStatus->aucProjectClientData);
    SetProjectServerData(&pxStatus->ucProjectServerData);
    SetHostScore(pxStatus->cHostScore);
    SetReservedSlots(pxStatus->ucReservedSlots);
    // Must stay last: the setters above mark the status as changed, and data that came from the
    // host must not count as a change made here.
    ClearStatusChanged();
}

void Kelto_Lobby_Player::BuildPlayerStatus(Kelto_Lobby_PlayerStatus* pxStatus) const
{
    *pxStatus = Kelto_Lobby_PlayerStatus();
    pxStatus->uGUID = m_xData.uGUID;
    pxStatus->ucGUIDAssigned = m_xData.ucGUIDAssigned;
    // Goes through IsReady because the local player's ready state is not read from m_xData.
    pxStatus->ucReady = IsReady() ? 1 : 0;
    pxStatus->ucInGame = m_xData.ucInGame;
    pxStatus->ucRegistered = m_xData.ucRegistered;
    pxStatus->ucTeam = m_xData.ucTeam;
    std::memcpy(pxStatus->aucProjectClientData, m_xData.aucProjectClientData, sizeof(m_xData.aucProjectClientData));
    pxStatus->ucProjectServerData = m_xData.ucProjectServerData;
    pxStatus->xChatStatus = m_xData.xChatStatus;
    pxStatus->uClientID = m_xData.uClientID;
    pxStatus->cHostScore = m_xData.cHostScore;
    pxStatus->ucReservedSlots = m_xData.ucReservedSlots;
    // The party is the player plus the slots held for others: 2 reserved slots give a party of 3.
    pxStatus->ucPartySize = static_cast<u8>(m_xData.ucReservedSlots + 1);
}

// For the local player the answer comes from Kelto_Lobby_System, so the ready value stored by
// SetReady counts only for players on other machines.
bool Kelto_Lobby_Player::IsReady() const
{
    return IsLocal() ? Kelto_Lobby_System::IsLocalReady() : m_xData.ucReady != 0;
}

// The plain field setters, this one included, mark the status as changed even when the value is
// the same. SetTeam and the two project data setters mark it only when the value differs.
void Kelto_Lobby_Player::SetGUID(u32 uGUID)
{
    m_xData.uGUID = uGUID;
    MarkStatusChanged();
}
void Kelto_Lobby_Player::SetGUIDAssigned(u8 ucAssigned)
{
    m_xData.ucGUIDAssigned = ucAssigned;
    MarkStatusChanged();
}
void Kelto_Lobby_Player::SetReady(u8 ucReady)
{
    m_xData.ucReady = ucReady;
    MarkStatusChanged();
}
void Kelto_Lobby_Player::SetInGame(u8 ucInGame)
{
    m_xData.ucInGame = ucInGame;
    MarkStatusChanged();
}
void Kelto_Lobby_Player::SetRegistered(u8 ucRegistered)
{
    m_xData.ucRegistered = ucRegistered;
    MarkStatusChanged();
}

void Kelto_Lobby_Player::SetTeam(u8 ucTeam)
{
    // A team above the last would index past the team lists.
    KELTO_ASSERT(ucTeam <= KELTO_LOBBY_MAX_TEAMS, "invalid team");
    if (ucTeam > KELTO_LOBBY_MAX_TEAMS)
        return;
    const u8 ucOldTeam = m_xData.ucTeam;
    m_xData.ucTeam = ucTeam;
    // An unchanged team must stop here, or the index would be taken out of its list and added
    // again at the end, changing the order within the team.
    if (ucOldTeam == ucTeam)
        return;
    u32 uIndex = 0;
    // The player must already be in the lobby. The index is looked up by client ID and then
    // checked against this object, because cleared IDs are all 0 and the first match could be
    // another player, whose index would then be moved.
    if (m_pxLobby && m_pxLobby->FindPlayerIndexByClientID(m_xData.uClientID, &uIndex) &&
        uIndex < m_pxLobby->GetNumPlayers() && m_pxLobby->GetPlayer(uIndex) == this)
        m_pxLobby->MovePlayerTeam(uIndex, ucOldTeam, ucTeam);
    else
        KELTO_ASSERT(false, "Couldn't change lobby players teams");
    MarkStatusChanged();
}

void Kelto_Lobby_Player::SetChatStatus(const Kelto_Chat_Status& xStatus)
{
    m_xData.xChatStatus = xStatus;
    MarkStatusChanged();
}
void Kelto_Lobby_Player::SetHostScore(s8 cScore)
{
    m_xData.cHostScore = cScore;
    MarkStatusChanged();
}
void Kelto_Lobby_Player::SetReservedSlots(u8 ucSlots)
{
    m_xData.ucReservedSlots = ucSlots;
    MarkStatusChanged();
}

// Reads the full size of aucProjectClientData, so the caller's buffer must be at least that long.
// Null or identical data changes nothing and leaves the changed mark alone.
void Kelto_Lobby_Player::SetProjectClientData(const u8* pucData)
{
    if (!pucData || std::memcmp(pucData, m_xData.aucProjectClientData, sizeof(m_xData.aucProjectClientData)) == 0)
        return;
    std::memcpy(m_xData.aucProjectClientData, pucData, sizeof(m_xData.aucProjectClientData));
    MarkStatusChanged();
}

// Takes a pointer but reads a single byte, which is why ApplyPlayerStatus passes the address of
// one field.
void Kelto_Lobby_Player::SetProjectServerData(const u8* pucData)
{
    if (!pucData || *pucData == m_xData.ucProjectServerData)
        return;
    m_xData.ucProjectServerData = *pucData;
    MarkStatusChanged();
}

// An ID of 0 means the player has none. Only the host flags a player as new, and only for a real
// ID, so ClearClientIDs also removes the flag.
void Kelto_Lobby_Player::SetClientID(u32 uClientID)
{
    m_xData.uClientID = uClientID;
    if (uClientID != 0 && Kelto_Lobby_System::IsHost())
        m_uFlags |= FLAG_NEW;
    else
        m_uFlags &= ~FLAG_NEW;
}

u32 Kelto_Lobby_Player::GetNATType()
{
    // Zero means not known yet, so the query is repeated on each call until it gives something
    // else. After that the stored value is kept.
    if (m_uNATType == 0)
        m_uNATType = QueryNATType();
    return m_uNATType;
}

void Kelto_Lobby_Player::SetMuted(bool bMuted)
{
    if (bMuted)
        m_uFlags |= FLAG_MUTED;
    else
        m_uFlags &= ~FLAG_MUTED;
}

// The higher score wins, and a tie goes to the lower client ID: with equal scores, client 2 beats
// client 7. With distinct IDs exactly one of two players is better, so machines holding the same
// records choose the same one.
bool Kelto_Lobby_Player::IsBetterHost(const Kelto_Lobby_Player* pxOther) const
{
    KELTO_ASSERT(pxOther, "No player to compare host score with");
    if (!pxOther)
        return false;
    if (GetHostScore() != pxOther->GetHostScore())
        return GetHostScore() > pxOther->GetHostScore();
    return GetClientID() < pxOther->GetClientID();
}

bool Kelto_Lobby_Player::HasBestHostScore() const
{
    // Starts at the lowest value an s8 score can have. Ties count as best, so several players can
    // get true at once, and so does a player without a lobby.
    s32 iBest = -128;
    if (m_pxLobby)
        for (u32 u = 0; u < m_pxLobby->GetNumPlayers(); ++u)
            if (m_pxLobby->GetPlayer(u)->GetHostScore() > iBest)
                iBest = m_pxLobby->GetPlayer(u)->GetHostScore();
    return GetHostScore() >= iBest;
}

// The output size must be at least 1, since the last loop walks the text up to its terminator.
void Kelto_Lobby_Player::FormatLine(char* szOut, u32 uSize) const
{
    const s32 iSlot = m_xData.iSlotType;
    const char* szSlot = iSlot == 0 ? "PRI" : iSlot == 1 ? "PUB" : "INV";
    char szName[KELTO_LOBBY_NAME_LENGTH * 3 + 1] = {};
    // Names are shown as text; units outside ASCII show as '?'.
    for (u32 u = 0; u < KELTO_LOBBY_NAME_LENGTH && m_xData.awcName[u]; ++u)
        szName[u] = m_xData.awcName[u] < 0x80 ? static_cast<char>(m_xData.awcName[u]) : '?';
    const bool bHost = m_pxLobby && GetClientID() == m_pxLobby->GetHostClientID();
    int iLength = std::snprintf(szOut, uSize, "%d-%s: %s, Team %d, GUID %s%d, %dms, HostScore %d%s%s%s%s%s",
                                static_cast<int>(GetClientID()), szSlot, szName, m_xData.ucTeam,
                                m_xData.ucGUIDAssigned ? "+" : "-", static_cast<int>(m_xData.uGUID), m_usPing,
                                m_xData.cHostScore, IsLocal() ? ", Local" : "", bHost ? ", Host" : "",
                                m_xData.xChatStatus.ucMicrophoneAttached ? ", (mic)" : "",
                                m_xData.ucRegistered ? ", (reg'd)" : "", m_xData.ucInGame ? ", (InGame)" : "");
    // snprintf returns the length it wanted, not the length it wrote. A result of 300 for a
    // 256-byte buffer means the line was cut, and appending at that offset would write past the
    // end, so the suffix is skipped.
    if (iLength >= 0 && static_cast<u32>(iLength) < uSize && m_fJoinTimer != 0.0f)
        iLength += std::snprintf(szOut + iLength, uSize - iLength, " - %.2fs", m_fJoinTimer);
    if (iLength >= 0 && static_cast<u32>(iLength) < uSize && m_xData.xChatStatus.uMuteFlags != 0)
        std::snprintf(szOut + iLength, uSize - iLength, " - Mute 0x%x", m_xData.xChatStatus.uMuteFlags);
    // Leaves no conversion in the line for a printf-style call that takes it as its format. A name
    // such as "50%" shows as "50_".
    for (char* pc = szOut; *pc; ++pc)
        if (*pc == '%')
            *pc = '_';
}

// Moves iLine on by one through the reference, so successive calls print below each other.
void Kelto_Lobby_Player::Print(s32 iX, s32& iLine) const
{
    char szLine[256];
    FormatLine(szLine, sizeof(szLine));
    Kelto_DebugText_Printf(iX, iLine++, 0xFFFFFFFF, 0, "%s", szLine);
}

// ---------------------------------------------------------------------------
// Lobby

Kelto_Lobby::Kelto_Lobby(u32 uMaxPlayers, u32 uPrivateSlots, const Kelto_Lobby_Attributes& xAttributes,
                         u8 ucAllowJoinInProgress, Kelto_Lobby_HostScoreItem* const* ppxHostScoreItems)
    : m_xHostScore(ppxHostScoreItems)
{
    // Zero asks for the largest lobby.
    if (uMaxPlayers == 0)
        uMaxPlayers = KELTO_LOBBY_MAX_PLAYERS;
    KELTO_ASSERT(uMaxPlayers <= KELTO_LOBBY_MAX_PLAYERS, "too many players");
    // More slots than player objects would let AddPlayer run past them.
    if (uMaxPlayers > KELTO_LOBBY_MAX_PLAYERS)
        uMaxPlayers = KELTO_LOBBY_MAX_PLAYERS;
    KELTO_ASSERT(uPrivateSlots <= uMaxPlayers, "Invalid number of private slots");
    m_xData.ucGameState = 0;
    m_xData.m_ucMaxPlayers = static_cast<u8>(uMaxPlayers);
    // Private slots are part of the total and not added to it, so they are capped: 10 private
    // slots in a lobby of 8 become 8.
    m_xData.ucPrivateSlots = static_cast<u8>(uPrivateSlots < uMaxPlayers ? uPrivateSlots : uMaxPlayers);
    m_xData.ucAllowJoinInProgress = ucAllowJoinInProgress;
    m_xData.ucRound = 1;
    u16 usPort = Kelto_NetTransport_System::GetPort();
    if (usPort == 0)
    {
        usPort = Kelto_NetUtilities::HasInstance() ? Kelto_NetUtilities::GetDefaultPort() : 0;
        // Only a host's game port is advertised and so must stay where it is. A joining machine
        // that pinned the default port as well could not join at all while anything else on it
        // (a second client) held that port; left unset, its socket falls back to a free one.
        if (Kelto_Lobby_System::IsHost())
            Kelto_NetTransport_System::SetPort(usPort);
    }
    m_xData.usGamePort = usPort;
    m_xData.xAttributes = xAttributes;
    // Chat holds this pointer from here on, and PreDestruction takes it back.
    Kelto_Chat::SetLobby(this);
}

Kelto_Lobby::~Kelto_Lobby()
{
    // All objects in the pool are deleted, in use or spare. Chat and OnPlayerRemoved are not told
    // here, which is why PreDestruction must have emptied the lobby.
    KELTO_ASSERT(m_uNumPlayers == 0, "Should have called PreDestruction()");
    for (Kelto_Lobby_Player*& pxPlayer : m_apxPlayers)
    {
        delete pxPlayer;
        pxPlayer = nullptr;
    }
    Kelto_LobbySystem_GetStatics().uConsoleNumTeams = 0;
}

void Kelto_Lobby::InitialisePlayers()
{
    KELTO_ASSERT(m_uNumPlayers == 0, "Shouldn't have any players");
    // Fills the whole pool and not just the current number of slots, because SetMaxPlayers can
    // raise the limit later without creating objects.
    for (u32 u = 0; u < KELTO_LOBBY_MAX_PLAYERS; ++u)
    {
        KELTO_ASSERT(m_apxPlayers[u] == nullptr, "Player already initialised");
        if (m_apxPlayers[u])
            continue;
        m_apxPlayers[u] = CreatePlayer();
        if (m_apxPlayers[u])
            m_apxPlayers[u]->SetLobby(this);
    }
}

// Lets go of the players without deleting them. Unlike RemovePlayerByIndex it raises no removal
// event and does no team balancing, as the whole lobby is going.
void Kelto_Lobby::PreDestruction()
{
    Kelto_Chat::SetLobby(nullptr);
    for (u32 u = 0; u < m_uNumPlayers; ++u)
    {
        Kelto_Chat::RemoveLobbyPlayer(m_apxPlayers[u]);
        OnPlayerRemoved(m_apxPlayers[u], 2);
    }
    m_uNumPlayers = 0;
}

Kelto_Lobby_Player* Kelto_Lobby::AddPlayer(const Kelto_Lobby_PlayerData& xData)
{
    // Only players are counted here, not reserved slots; GetNumFreeSlots takes both into account.
    const bool bRoom = m_uNumPlayers < m_xData.m_ucMaxPlayers && m_uNumPlayers < KELTO_LOBBY_MAX_PLAYERS;
    KELTO_ASSERT(bRoom, "not enough room");
    if (!bRoom)
        return nullptr;
    const bool bPlayerExists = FindPlayerByClientID(xData.uClientID) != nullptr;
    if (bPlayerExists)
    {
        // The host numbers its own connections; a client takes the numbers from the host's records.
        if (Kelto_Lobby_System::IsHost())
            KELTO_ASSERT(!bPlayerExists, "player already added");
        else
            KELTO_NET_NOTE("player already added (client ID %u); the host's record is dropped\n",
                           (unsigned)xData.uClientID);
        return nullptr;
    }
    // A second machine claiming a present player's ID would be taken for that player
    // wherever players are found by ID (chat, reconnection): the host refuses it. A cleared
    // ID (all zero) names nobody.
    static const u8 s_aucCleared[KELTO_LOBBY_PLAYER_ID_SIZE] = {};
    if (Kelto_Lobby_System::IsHost() &&
        std::memcmp(xData.aucConnectIdentity, s_aucCleared, KELTO_LOBBY_PLAYER_ID_SIZE) != 0 &&
        FindPlayerByPlayerID(xData.aucConnectIdentity))
    {
        KELTO_NET_NOTE("player ID already in lobby\n");
        return nullptr;
    }
    // The first spare object is reused. It is null if InitialisePlayers has not run or could not
    // create it.
    Kelto_Lobby_Player* pxPlayer = m_apxPlayers[m_uNumPlayers];
    if (!pxPlayer)
        return nullptr;
    // Counted before SetData and AcceptPlayer run, so that lookups made from them can already find
    // the new player.
    const u32 uIndex = m_uNumPlayers++;
    pxPlayer->SetData(&xData);
    // AcceptPlayer is called on both sides, but its refusal binds only the host. Lowering the
    // count is enough to undo the step, because chat and the team lists have not been touched yet.
    if (!AcceptPlayer(pxPlayer) && Kelto_Lobby_System::IsHost())
    {
        --m_uNumPlayers;
        return nullptr;
    }
    Kelto_Chat::AddLobbyPlayer(pxPlayer);
    const u32 uState = Kelto_Lobby_System::GetLobbyState();
    // Only a player who arrives while a game is starting or running gets a join timer; FormatLine
    // leaves out a timer of zero.
    pxPlayer->SetJoinTimer(uState == KELTO_LOBBY_STATE_STARTING_GAME || uState == KELTO_LOBBY_STATE_PLAYING_GAME
                               ? KELTO_LOBBY_JOIN_TIMER_SECONDS
                               : 0.0f);
    const u8 ucTeam = pxPlayer->GetTeam();
    KELTO_ASSERT(ucTeam <= KELTO_LOBBY_MAX_TEAMS, "invalid team");
    // SetData copies the team without going through SetTeam, so the list entry has to be made
    // here.
    if (IsRealTeam(ucTeam))
        m_axTeams[ucTeam].AddPlayerIndex(uIndex);
    Kelto_Chat::UpdateMuteFlags();
    // Raised last, so handlers find the player already in chat and on a team list.
    Kelto_Lobby_System::RaiseProjectEvent(KELTO_LOBBY_EVENT_PLAYER_ADDED, pxPlayer);
    return pxPlayer;
}

bool Kelto_Lobby::RemovePlayer(u32 uClientID, u32 uReason)
{
    u32 uIndex = 0;
    if (!FindPlayerIndexByClientID(uClientID, &uIndex))
    {
        // Not finding the player is reported only on a client; the host just gets false.
        if (!Kelto_Lobby_System::IsHost())
            KELTO_ASSERT(Kelto_Lobby_System::IsHost(), "Client couldn't find lobby player to remove");
        return false;
    }
    return RemovePlayerByIndex(uIndex, uReason);
}

bool Kelto_Lobby::RemovePlayerByIndex(u32 uIndex, u32 uReason)
{
    KELTO_ASSERT(uIndex < m_uNumPlayers, "invalid player index");
    if (uIndex >= m_uNumPlayers)
        return false;
    Kelto_Lobby_Player* pxPlayer = m_apxPlayers[uIndex];
    // OnPlayerRemoved and chat are told while the player is still in the pool under the old index.
    OnPlayerRemoved(pxPlayer, uReason);
    Kelto_Chat::RemoveLobbyPlayer(pxPlayer);
    const u8 ucTeam = pxPlayer->GetTeam();
    if (IsRealTeam(ucTeam))
        m_axTeams[ucTeam].RemovePlayerIndex(uIndex);
    // Each team is renumbered, not only the player's own. Removing index 1 from teams {0, 2} and
    // {1, 3} leaves {0, 1} and {2}.
    for (Kelto_Lobby_Team& xTeam : m_axTeams)
        xTeam.OnPlayerIndexRemoved(uIndex);
    // The reason is readable only while the event runs. The player is still in the pool and in the
    // count at that point, so lookups by client ID succeed, but is no longer on a team list.
    m_uRemovalReason = uReason;
    Kelto_Lobby_System::RaiseProjectEvent(KELTO_LOBBY_EVENT_PLAYER_REMOVED, pxPlayer);
    m_uRemovalReason = 0;
    for (u32 u = uIndex + 1; u < m_uNumPlayers; ++u)
        m_apxPlayers[u - 1] = m_apxPlayers[u];
    // The object goes back as the first spare: removing B from A B C D gives A C D B with a count
    // of 3. The next AddPlayer reuses it, so a pointer kept after the removal may come to describe
    // someone else.
    m_apxPlayers[m_uNumPlayers - 1] = pxPlayer;
    --m_uNumPlayers;
    Kelto_Chat::UpdateMuteFlags();
    // Runs once the pool, the count and the team lists agree again, since balancing may move
    // players by index.
    Kelto_Lobby_System::BalanceTeams();
    return true;
}

void Kelto_Lobby::UpdatePlayerStatus(const Kelto_Lobby_PlayerStatus* pxStatus)
{
    KELTO_ASSERT(pxStatus, "No player status to update with");
    if (!pxStatus)
        return;
    Kelto_Lobby_Player* pxPlayer = FindPlayerByClientID(pxStatus->uClientID);
    KELTO_ASSERT(pxPlayer, "Could not find player to update");
    if (pxPlayer)
        pxPlayer->ApplyPlayerStatus(pxStatus);
}

Kelto_Lobby_Player* Kelto_Lobby::GetPlayer(u32 uIndex) const
{
    KELTO_ASSERT(uIndex < GetNumPlayers() && uIndex < GetMaxPlayers(), "invalid player index");
    // A player in use is returned even when a host's update shrank the slots below the players.
    return uIndex < GetNumPlayers() ? m_apxPlayers[uIndex] : nullptr;
}

const char16_t* Kelto_Lobby::GetPlayerName(u32 uIndex) const
{
    const Kelto_Lobby_Player* pxPlayer = GetPlayer(uIndex);
    return pxPlayer ? pxPlayer->GetName() : s_wcEmpty;
}

Kelto_Lobby_Player* Kelto_Lobby::FindPlayerByClientID(u32 uClientID) const
{
    u32 uIndex = 0;
    return FindPlayerIndexByClientID(uClientID, &uIndex) ? m_apxPlayers[uIndex] : nullptr;
}

// Writes the index only on success. An ID of 0 finds the first player whose ID was cleared.
bool Kelto_Lobby::FindPlayerIndexByClientID(u32 uClientID, u32* puIndex) const
{
    for (u32 u = 0; u < m_uNumPlayers; ++u)
        if (m_apxPlayers[u]->GetClientID() == uClientID)
        {
            *puIndex = u;
            return true;
        }
    return false;
}

// Compares the number alone and does not test here whether the GUID has been assigned.
Kelto_Lobby_Player* Kelto_Lobby::FindPlayerByGUID(u32 uGUID) const
{
    for (u32 u = 0; u < m_uNumPlayers; ++u)
        if (m_apxPlayers[u]->GetGUID() == uGUID)
            return m_apxPlayers[u];
    return nullptr;
}

// Compares just the first KELTO_LOBBY_PLAYER_ID_SIZE bytes of the identity, so the caller must
// supply at least that many.
Kelto_Lobby_Player* Kelto_Lobby::FindPlayerByPlayerID(const u8* pucIdentity) const
{
    for (u32 u = 0; u < m_uNumPlayers; ++u)
        if (std::memcmp(m_apxPlayers[u]->GetData().aucConnectIdentity, pucIdentity, KELTO_LOBBY_PLAYER_ID_SIZE) == 0)
            return m_apxPlayers[u];
    return nullptr;
}

Kelto_Lobby_Player* Kelto_Lobby::FindLocalPlayer() const
{
    for (u32 u = 0; u < m_uNumPlayers; ++u)
        if (m_apxPlayers[u]->IsLocal())
            return m_apxPlayers[u];
    return nullptr;
}

Kelto_Lobby_Player* Kelto_Lobby::FindHostPlayer() const { return FindPlayerByClientID(m_xData.uHostClientID); }

// Keeps the winner of each comparison in a single pass, with ties settled by IsBetterHost. An
// empty lobby gives null.
Kelto_Lobby_Player* Kelto_Lobby::GetBestHostCandidate() const
{
    Kelto_Lobby_Player* pxBest = m_uNumPlayers > 0 ? m_apxPlayers[0] : nullptr;
    for (u32 u = 1; u < m_uNumPlayers; ++u)
        if (m_apxPlayers[u]->IsBetterHost(pxBest))
            pxBest = m_apxPlayers[u];
    return pxBest;
}

u32 Kelto_Lobby::GetNumReservedSlots() const
{
    u32 uSlots = 0;
    for (u32 u = 0; u < m_uNumPlayers; ++u)
        uSlots += m_apxPlayers[u]->GetData().ucReservedSlots;
    return uSlots;
}

u32 Kelto_Lobby::GetNumFreeSlots() const
{
    const u32 uMaxPlayers = GetMaxPlayers();
    const u32 uSlotsTaken = m_uNumPlayers + GetNumReservedSlots();
    KELTO_ASSERT(uMaxPlayers >= uSlotsTaken, "invalid num players/reserved slots");
    // With 8 slots, 3 players and 2 reserved slots, 3 are free. If more are taken than exist the
    // answer is 0, as the unsigned subtraction would otherwise wrap to a huge number.
    return uMaxPlayers > uSlotsTaken ? uMaxPlayers - uSlotsTaken : 0;
}

void Kelto_Lobby::ClearClientIDs()
{
    for (u32 u = 0; u < m_uNumPlayers; ++u)
        m_apxPlayers[u]->SetClientID(0);
}

void Kelto_Lobby::RemovePlayersWithoutClientID()
{
    // Goes from the end because a removal shifts later players down. Going up, with players 1 and
    // 2 both lacking an ID, the second would move into place 1 and be skipped. Removal is by index
    // since an ID of 0 does not single out one player.
    for (u32 u = m_uNumPlayers; u-- > 0;)
        if (m_apxPlayers[u]->GetClientID() == 0)
            RemovePlayerByIndex(u, 4);
}

void Kelto_Lobby::ResetGUIDAssigned(bool bForgetGUIDs)
{
    for (u32 u = 0; u < m_uNumPlayers; ++u)
    {
        if (bForgetGUIDs)
            m_apxPlayers[u]->ForgetGUID();
        else
            m_apxPlayers[u]->ResetGUIDAssigned();
    }
}

Kelto_Lobby_Player* Kelto_Lobby::FindPlayerHoldingGUID(u32 uGUID) const
{
    for (u32 u = 0; u < m_uNumPlayers; ++u)
        if (m_apxPlayers[u]->HoldsGUID(uGUID))
            return m_apxPlayers[u];
    return nullptr;
}

// The host is left out, so a lobby that is empty or holds only the host counts as ready.
bool Kelto_Lobby::AreClientsReady() const
{
    for (u32 u = 0; u < m_uNumPlayers; ++u)
        if (m_apxPlayers[u]->GetClientID() != m_xData.uHostClientID && !m_apxPlayers[u]->IsReady())
            return false;
    return true;
}

void Kelto_Lobby::SetNumTeams(u8 ucNumTeams)
{
    if (ucNumTeams == m_xData.ucNumTeams)
        return;
    // Four team lists exist; more teams would index past them.
    KELTO_ASSERT(ucNumTeams <= KELTO_LOBBY_MAX_TEAMS, "invalid num teams");
    if (ucNumTeams > KELTO_LOBBY_MAX_TEAMS)
        return;
    // Changes the count only. Players keep their teams, and a caller that wants them moved must do
    // so itself, as ApplyTeamsChanged does.
    m_xData.ucNumTeams = ucNumTeams;
    SetDataChanged();
    Kelto_LobbySystem_GetStatics().uConsoleNumTeams = ucNumTeams;
}

u32 Kelto_Lobby::GetNumPlayersForTeam(u8 ucTeam) const
{
    const bool bValid = ucTeam < GetNumTeams() && IsRealTeam(ucTeam);
    KELTO_ASSERT(bValid, "invalid team index");
    return bValid ? m_axTeams[ucTeam].GetNumPlayers() : 0;
}

u32 Kelto_Lobby::GetTeamPlayerIndex(u8 ucTeam, u32 uIndexInTeam) const
{
    const bool bValid = uIndexInTeam < GetNumPlayersForTeam(ucTeam);
    KELTO_ASSERT(bValid, "invalid team player index");
    return bValid ? m_axTeams[ucTeam].GetPlayerIndex(uIndexInTeam) : 0;
}

Kelto_Lobby_Player* Kelto_Lobby::GetTeamPlayer(u8 ucTeam, u32 uIndexInTeam) const
{
    // Checked first because GetTeamPlayerIndex answers 0 for a bad position, which would return
    // the lobby's first player.
    if (uIndexInTeam >= GetNumPlayersForTeam(ucTeam))
        return nullptr;
    return GetPlayer(GetTeamPlayerIndex(ucTeam, uIndexInTeam));
}

// An invalid team gives null, whereas GetPlayerName gives an empty string for a bad index, so
// callers must test the result.
const char16_t* Kelto_Lobby::GetTeamName(u8 ucTeam) const
{
    const bool bValid = ucTeam < GetNumTeams() && IsRealTeam(ucTeam);
    KELTO_ASSERT(bValid, "invalid team");
    return bValid ? m_axTeams[ucTeam].GetName() : nullptr;
}

void Kelto_Lobby::SetTeamName(u8 ucTeam, const char16_t* pwcName)
{
    if (ucTeam < GetNumTeams() && IsRealTeam(ucTeam))
        m_axTeams[ucTeam].SetName(pwcName);
}

u32 Kelto_Lobby::GetMaxTeamSize() const
{
    const u32 uTeams = GetNumTeams();
    // Rounds up so that all players fit: 10 players in 4 teams give (10 + 3) / 4 = 3.
    if (uTeams > 1)
        return (GetMaxPlayers() + uTeams - 1) / uTeams;
    KELTO_ASSERT(false, "only valid for team games");
    return GetMaxPlayers() + uTeams - 1;
}

// Updates the lists only; SetTeam has already stored the new team in the player. A side that is
// not a real team is skipped, so moving from no team simply adds the index.
bool Kelto_Lobby::MovePlayerTeam(u32 uPlayerIndex, u8 ucOldTeam, u8 ucNewTeam)
{
    if (IsRealTeam(ucOldTeam))
        m_axTeams[ucOldTeam].RemovePlayerIndex(uPlayerIndex);
    if (IsRealTeam(ucNewTeam))
        m_axTeams[ucNewTeam].AddPlayerIndex(uPlayerIndex);
    return true;
}

void Kelto_Lobby::SetGameState(u8 ucState)
{
    // Logged before the comparison, so setting the same state again still leaves a line in the
    // log.
    Kelto_LobbySystem_Log("Changed Gamestate to %s\n", Kelto_Lobby_System::GetGameStateName(ucState));
    if (ucState == m_xData.ucGameState)
        return;
    const u8 ucPrevious = m_xData.ucGameState;
    m_xData.ucGameState = ucState;
    SetDataChanged();
    // Handlers receive the previous state, as the lobby already holds the new one. The pointer is
    // to a local variable and is valid only during the call.
    Kelto_Lobby_System::RaiseProjectEvent(KELTO_LOBBY_EVENT_GAME_STATE, &ucPrevious);
}

void Kelto_Lobby::SetHostClientID(u32 uClientID)
{
    if (uClientID == m_xData.uHostClientID)
        return;
    m_xData.uHostClientID = uClientID;
    SetDataChanged();
}

bool Kelto_Lobby::SetMaxPlayers(u32 uMaxPlayers)
{
    // A lobby never shrinks below what is taken: 5 players with 2 reserved slots refuse anything
    // under 7. The private slots must fit as well.
    if (uMaxPlayers > KELTO_LOBBY_MAX_PLAYERS || uMaxPlayers < m_uNumPlayers + GetNumReservedSlots() ||
        uMaxPlayers < m_xData.ucPrivateSlots)
        return false;
    // A ranked lobby must have room for each team at its minimum size: 2 teams of at least 3 need
    // 6 slots.
    if (Kelto_Lobby_System::IsUsingRankedLobbies() &&
        uMaxPlayers < static_cast<u32>(GetNumTeams()) * Kelto_Lobby_System::GetRankedMinTeamSize())
        return false;
    if (uMaxPlayers != m_xData.m_ucMaxPlayers)
    {
        char szTime[32] = {};
        const char16_t* pwcTime = Kelto_Time_System::GetCurrentTimeString(true);
        // Stops one short of the buffer, so at most 31 characters are copied and the zeroed last
        // byte ends the text.
        for (u32 u = 0; pwcTime && pwcTime[u] && u + 1 < sizeof(szTime); ++u)
            szTime[u] = static_cast<char>(pwcTime[u]);
        Kelto_DebugPrintf("%s LOBBYSYSTEM: ", szTime);
        Kelto_DebugPrintf("Changing Max Players from %u to %u\n", static_cast<unsigned>(m_xData.m_ucMaxPlayers),
                          uMaxPlayers);
        m_xData.m_ucMaxPlayers = static_cast<u8>(uMaxPlayers);
        SetDataChanged();
    }
    return true;
}

void Kelto_Lobby::SetAttributes(const Kelto_Lobby_Attributes& xAttributes)
{
    if (xAttributes == m_xData.xAttributes)
        return;
    m_xData.xAttributes = xAttributes;
    SetDataChanged();
    // A separate mark from the lobby data's own. It stays set until OnAttributesPushed clears it
    // and records the time.
    m_ucAttributesChanged = 1;
}

void Kelto_Lobby::OnAttributesPushed(u64 uTicks)
{
    m_ucAttributesChanged = 0;
    m_uAttributesPushTime = uTicks;
}

void Kelto_Lobby::SetAutomatch(bool bAutomatch)
{
    // One byte holds two values: the top bit is the automatch flag and the lower seven bits are
    // the open slots. 0x83 means automatch with 3 open slots, and switching it off leaves 0x03.
    const u8 ucNew = static_cast<u8>((m_xData.ucAutomatch & 0x7F) | (bAutomatch ? 0x80 : 0));
    if (ucNew == m_xData.ucAutomatch)
        return;
    m_xData.ucAutomatch = ucNew;
    SetDataChanged();
}

void Kelto_Lobby::SetAutomatchOpenSlots(u8 ucSlots)
{
    // Keeps the flag and replaces the slots. Only seven bits fit, so 130 would be stored as 2.
    const u8 ucNew = static_cast<u8>((m_xData.ucAutomatch & 0x80) | (ucSlots & 0x7F));
    if (ucNew == m_xData.ucAutomatch)
        return;
    m_xData.ucAutomatch = ucNew;
    SetDataChanged();
    const u8 ucValue = ucSlots & 0x7F;
    Kelto_Lobby_System::RaiseProjectEvent(KELTO_LOBBY_EVENT_AUTOMATCH_SLOTS, &ucValue);
}

void Kelto_Lobby::IncrementRound()
{
    ++m_xData.ucRound;
    SetDataChanged();
}

void Kelto_Lobby::SetPlatformHandle(u32 uHandle)
{
    if (uHandle == m_xData.uPlatformHandle)
        return;
    m_xData.uPlatformHandle = uHandle;
    SetDataChanged();
}

void Kelto_Lobby::ApplyLobbyData(const Kelto_Lobby_Data& xData)
{
    // The setters run before the copy because each compares with the old value. Copying first
    // would make them see no difference, and the game state and automatch events and the console's
    // team count would be missed.
    SetNumTeams(xData.ucNumTeams);
    SetAutomatchOpenSlots(xData.ucAutomatch & 0x7F);
    SetGameState(xData.ucGameState);
    // Brings over the rest, including the automatch flag. Handlers of the events above therefore
    // still see old values in the fields that have no setter call here.
    m_xData = xData;
}

void Kelto_Lobby::BuildTeamsChanged(Kelto_Lobby_TeamsChanged* pxOut) const
{
    *pxOut = Kelto_Lobby_TeamsChanged();
    pxOut->ucNumTeams = GetNumTeams();
    // One entry per player, packed from the start in pool order. ApplyTeamsChanged reads them
    // until it meets a client ID of 0.
    for (u32 k = 0; k < m_uNumPlayers; ++k)
    {
        pxOut->axEntries[k].ucTeam = m_apxPlayers[k]->GetTeam();
        pxOut->axEntries[k].uClientID = m_apxPlayers[k]->GetClientID();
    }
}

void Kelto_Lobby::ApplyTeamsChanged(const Kelto_Lobby_TeamsChanged* pxTeams)
{
    // Set before the players move, so the lobby already has the new number of teams when SetTeam
    // runs.
    SetNumTeams(pxTeams->ucNumTeams);
    u32 uNumPlayersToChange = m_uNumPlayers;
    // Players are matched by client ID, so their order may differ from the sender's. Entries for
    // unknown IDs are skipped.
    for (u32 k = 0; k < m_uNumPlayers && pxTeams->axEntries[k].uClientID != 0; ++k)
    {
        Kelto_Lobby_Player* pxPlayer = FindPlayerByClientID(pxTeams->axEntries[k].uClientID);
        if (!pxPlayer)
            continue;
        pxPlayer->SetTeam(pxTeams->axEntries[k].ucTeam);
        --uNumPlayersToChange;
    }
    // Counts players whom no entry matched: 4 players and 3 matching entries leave 1. A player
    // whose entry names their present team still counts as handled.
    KELTO_ASSERTF(uNumPlayersToChange == 0, "Could not change teams for all players (%d unchanged)",
                  static_cast<int>(uNumPlayersToChange));
    Kelto_Lobby_Player* pxPlayer = FindLocalPlayer();
    KELTO_ASSERT(pxPlayer, "Can't find local player to reset requested team with");
    if (pxPlayer)
        Kelto_Lobby_System::ResetRequestedTeam();
}
