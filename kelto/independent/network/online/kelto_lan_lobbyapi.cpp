/*
 * Makes a lobby findable on the local network and finds those of others. The host's transport
 * answers searchers under a session ID that is also the lobby's platform handle; a search gathers
 * such sessions, filters them and fills the lobby system's result list. Clients look for the same
 * handle again to reach the game or a new host after migration. The game uses the transport too,
 * so one flag records whether the lobby holds its own reference, and the steps that start, hand
 * over, migrate or destroy a lobby must keep that flag in line with it.
 */
#include "kelto/independent/network/online/kelto_lan_lobbyapi.h"

#include <cstdio>
#include <cstring>

#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_debugtext.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/network/kelto_langamefinder.h"
#include "kelto/independent/network/kelto_netreport.h"
#include "kelto/independent/network/kelto_nettransport_system.h"
#include "kelto/independent/network/kelto_netutilities.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/network/kelto_network_session.h"
#include "kelto/independent/network/online/api/kelto_netapimanager.h"
#include "kelto/independent/network/online/kelto_chat.h"
#include "kelto/independent/network/online/kelto_lobby_searchresults.h"
#include "kelto/independent/network/online/kelto_lobbysystem.h"
#include "kelto/independent/network/online/kelto_matchmaking.h"
#include "kelto/independent/network/online/kelto_lobbysystem_internal.h"
#include "kelto/pc/network/kelto_platform_networkutilities.h"

namespace
{
const Kelto_OnlineAPI_Registrar<Kelto_LobbyAPI, Kelto_LAN_LobbyAPI> s_xLANLobbyRegistrar(KELTO_NETAPI_HASH_LAN);

// True while the lobby holds its one reference to the transport; it keeps the reference from being
// taken or dropped twice.
bool s_bNetTransportInitialisedByLobby = false;
// A hosted lobby whose transport has no UDP socket: nobody could find it, so it never becomes ready.
bool s_bHostWithoutSocket = false;
u32 s_eEndGameState = 0;
u64 s_uSearchStartTicks = 0;

// Offsets into the connect identity. Bytes 0 to 7 come from the player ID, 8 to 11 hold the
// assigned slot type, 12 to 15 the address, and 16 and 17 the port; the numbers from byte 8 on are
// stored low byte first.
constexpr u32 IDENTITY_SLOT_TYPE = 8;
constexpr u32 IDENTITY_ADDRESS = 12;
constexpr u32 IDENTITY_PORT = 16;

// The top byte is made unsigned before the shift, because 0xFF shifted by 24 does not fit an int.
// Four bytes of 0xFF give -1, the mark of a player without a slot.
s32 ReadS32(const u8* puc) { return static_cast<s32>(puc[0] | (puc[1] << 8) | (puc[2] << 16) | (static_cast<u32>(puc[3]) << 24)); }
void WriteU32(u8* puc, u32 u)
{
    for (u32 b = 0; b < 4; ++b)
        puc[b] = static_cast<u8>(u >> (8 * b));
}

// The slot the host granted: 0 private, 1 public, -1 none. It can differ from iSlotType, which is
// what the player asked for.
s32 AssignedSlotType(const Kelto_Lobby_PlayerData& xData) { return ReadS32(xData.aucConnectIdentity + IDENTITY_SLOT_TYPE); }

void TakeTransportReference()
{
    if (s_bNetTransportInitialisedByLobby)
        return;
    Kelto_NetTransport_System::Initialise();
    s_bNetTransportInitialisedByLobby = true;
}

// Does nothing unless the lobby took the transport itself. The chat's own Initialise and Shutdown
// calls are not covered by the flag.
void DropTransportReference()
{
    if (!s_bNetTransportInitialisedByLobby)
        return;
    Kelto_NetTransport_System::Shutdown();
    s_bNetTransportInitialisedByLobby = false;
}

// The session of the current lobby's host: searches until it is found.
bool FindHostSession(Kelto_NetAddress& rxAddress, u16& rusPort)
{
    Kelto_Lobby* pxLobby = Kelto_Lobby_System::GetLobby();
    KELTO_ASSERT(pxLobby, "no lobby");
    // The handle stays with the lobby when the host changes, since SetMigrationHost gives it to
    // the new host's transport, so one lookup serves joining and migration alike.
    const u32 uWanted = pxLobby ? pxLobby->GetData().uPlatformHandle : 0;
    // The first call opens the session search; later calls keep polling the same one until the
    // host is found.
    if (!Kelto_Network_Session_System::IsInitialised())
    {
        Kelto_Network_Session_System::Initialise(true);
        Kelto_NetTransport_System::SetAnswerEnumHosts(false);
    }
    Kelto_LanGameFinder::SetRequestedSessionID(uWanted);
    Kelto_Network_Session_System::Update();
    for (u32 u = 0; u < Kelto_Network_Session_System::GetNumberOfSessions(); ++u)
    {
        const Kelto_Network_Session* pxSession = Kelto_Network_Session_System::GetSession(u);
        if (!pxSession || pxSession->m_uHostSessionValue != uWanted)
            continue;
        // Everything needed is copied out first, so that pxSession is not read after the session
        // system has shut down.
        rxAddress = Kelto_NetAddress(pxSession->m_uHostAddress);
        rxAddress.m_uSteamID = pxSession->m_uHostUserID;
        rusPort = pxSession->m_usPort;
        if (Kelto_Network_Session_System::IsInitialised())
            Kelto_Network_Session_System::Shutdown();
        Kelto_LanGameFinder::SetRequestedSessionID(0);
        return true;
    }
    return false;
}

// A criterion's test of one attribute; an unknown operator passes.
bool PassesCriterion(const Kelto_Lobby_SearchCriterion& xCriterion, const Kelto_Lobby_Attributes& xAttributes)
{
    // A key outside the five attributes asserts and then passes, so a bad criterion does not hide
    // lobbies.
    if (xCriterion.uKey >= 5)
    {
        KELTO_ASSERT(xCriterion.uKey < 5, "Kelto_FixedArray:: const [] illegal index");
        return true;
    }
    // Attributes are compared as signed numbers: a stored 0xFFFFFFFF counts as -1 and fails a test
    // for at least 0.
    const s32 iAttribute = static_cast<s32>(xAttributes.auValues[xCriterion.uKey]);
    switch (xCriterion.uComparison)
    {
    case 0: return iAttribute == xCriterion.iValue;
    case 1: return iAttribute >= xCriterion.iValue;
    case 2: return iAttribute <= xCriterion.iValue;
    default: KELTO_ASSERT(false, "unhandled search operator"); return true;
    }
}
} // namespace

// ---------------------------------------------------------------------------
// Lobby and player

Kelto_Lobby_Player* Kelto_LAN_Lobby::CreatePlayer() { return new Kelto_LAN_LobbyPlayer; }

// Only the host turns players away, and only those left at -1 by OnDataUpdated, which must
// therefore have run on the player's data first. A null player passes.
bool Kelto_LAN_Lobby::AcceptPlayer(Kelto_Lobby_Player* pxPlayer)
{
    return !Kelto_Lobby_System::IsHost() || !pxPlayer || AssignedSlotType(pxPlayer->GetData()) != -1;
}

// Reads the transport's session ID back as the lobby's handle, which is why StartLobby calls it
// last, after hosting has been started.
void Kelto_LAN_Lobby::OnLobbyCreated() { SetPlatformHandle(Kelto_NetTransport_System::GetSessionID()); }

// Without network utilities the bytes come from a default player ID.
Kelto_LAN_LobbyPlayer::Kelto_LAN_LobbyPlayer()
{
    Kelto_NetPlayerID xID;
    if (Kelto_NetUtilities::HasInstance())
        Kelto_NetUtilities::GetInstance()->InitialisePlayerID(&xID);
    std::memcpy(GetMutableData().aucConnectIdentity, &xID.m_auWords[0], 8);
}

// On the host, turns the slot type a player asks for into the one granted. A private request
// becomes public when no private slot is free; a public request with no free public slot gets -1,
// and AcceptPlayer then refuses the player.
void Kelto_LAN_LobbyPlayer::OnDataUpdated()
{
    if (!Kelto_Lobby_System::IsHost())
        return;
    Kelto_Lobby_PlayerData& rxData = GetMutableData();
    // Unassigned while the free slots are counted, so that it does not hold one itself.
    WriteU32(rxData.aucConnectIdentity + IDENTITY_SLOT_TYPE, static_cast<u32>(-1));
    s32 iAssigned = -1;
    switch (rxData.iSlotType)
    {
    case 0: iAssigned = Kelto_LAN_Lobby_GetFreeSlots(GetLobby(), 0) > 0 ? 0 : 1; break;
    case 1: iAssigned = Kelto_LAN_Lobby_GetFreeSlots(GetLobby(), 1) > 0 ? 1 : -1; break;
    // An unknown type keeps the -1 set above, which refuses the player.
    default:
        KELTO_NET_REPORT("Invalid slot type (%d) in connecting player. Refusing connection.", (int)rxData.iSlotType);
        break;
    }
    WriteU32(rxData.aucConnectIdentity + IDENTITY_SLOT_TYPE, static_cast<u32>(iAssigned));
}

// Starts from the slots of the kind asked for and takes off one for each player who holds such a
// slot. With 8 places, 2 of them private, and three players in public slots, kind 1 gives 8 - 2 -
// 3 = 3.
u32 Kelto_LAN_Lobby_GetFreeSlots(const Kelto_Lobby* pxLobby, s32 iKind)
{
    if (!pxLobby || iKind == -1)
    {
        KELTO_ASSERT(false, "Invalid call to GetFreeSlots");
        return 0;
    }
    u32 uFree = iKind == 0 ? pxLobby->GetPrivateSlots()
                           : (iKind == 1 ? static_cast<u32>(pxLobby->GetMaxPlayers() - pxLobby->GetPrivateSlots())
                                         : pxLobby->GetMaxPlayers());
    for (u32 u = 0; u < pxLobby->GetNumPlayers(); ++u)
    {
        const Kelto_Lobby_Player* pxPlayer = pxLobby->GetPlayer(u);
        // Players with client ID 0 take no slot in this count, nor do those still marked -1.
        if (pxPlayer && pxPlayer->GetClientID() != 0 && AssignedSlotType(pxPlayer->GetData()) == iKind)
            --uFree;
    }
    // The count is unsigned, so going below zero wraps to a huge number, which this comparison
    // catches.
    KELTO_ASSERTF(uFree <= pxLobby->GetMaxPlayers(), "Error calculating free slots (%d < %d)", (int)uFree,
                  (int)pxLobby->GetMaxPlayers());
    return uFree;
}

// ---------------------------------------------------------------------------
// The platform lobby

u32 Kelto_LAN_LobbyAPI::GetClassHash() const { return KELTO_NETAPI_HASH_LAN; }

void Kelto_LAN_LobbyAPI::Initialise()
{
    // The operating system picks the listen port; host replies carry it to searchers.
    Kelto_Lobby_System::SetHostPort(0);
    s_eEndGameState = 0;
}

void Kelto_LAN_LobbyAPI::DestroyLobby()
{
    // A running search still needs the session system, so destroying a lobby leaves it up in that
    // case.
    if (Kelto_Network_Session_System::IsInitialised() &&
        Kelto_Lobby_System::GetSearchState() != KELTO_LOBBY_SEARCHSTATE_SEARCHING)
        Kelto_Network_Session_System::Shutdown();
    // Answering is switched off while the reference is still held. If the lobby holds none, the
    // answer setting is left alone.
    if (s_bNetTransportInitialisedByLobby)
    {
        Kelto_NetTransport_System::SetAnswerEnumHosts(false);
        DropTransportReference();
    }
    Kelto_NetTransport_System::SetSessionID(0);
    Kelto_LanGameFinder::SetRequestedSessionID(0);
    s_eEndGameState = 0;
    s_bHostWithoutSocket = false;
}

bool Kelto_LAN_LobbyAPI::IsLobbyReady() { return !s_bHostWithoutSocket; }

void Kelto_LAN_LobbyAPI::Update()
{
    // The lobby drives the transport itself only while the game network is not initialised.
    if (!Kelto_Network::IsNetworkInitialised())
        Kelto_NetTransport_System::Update();
    Kelto_Lobby* pxLobby = Kelto_Lobby_System::GetLobby();
    // Clients look for the lobby by its handle, so the host brings the transport's session ID back
    // to it whenever the two differ. A handle of 0 means that none has been set yet.
    if (Kelto_Lobby_System::IsHost() && pxLobby && pxLobby->GetData().uPlatformHandle != 0 &&
        pxLobby->GetData().uPlatformHandle != Kelto_NetTransport_System::GetSessionID())
        Kelto_NetTransport_System::SetSessionID(pxLobby->GetData().uPlatformHandle);
}

Kelto_Lobby* Kelto_LAN_LobbyAPI::CreateLobbyObject(u32 uMaxPlayers, u32 uPrivateSlots,
                                                   const Kelto_Lobby_Attributes* pxAttributes,
                                                   Kelto_Lobby_HostScoreItem* const* ppxHostScoreItems,
                                                   u8 ucAllowJoinInProgress)
{
    // A null pointer stands for default attributes.
    const Kelto_Lobby_Attributes xNone;
    return new Kelto_LAN_Lobby(uMaxPlayers, uPrivateSlots, pxAttributes ? *pxAttributes : xNone, ucAllowJoinInProgress,
                               ppxHostScoreItems);
}

// Only a host has work to do here. The transport comes up first, then hosting, and the lobby takes
// its handle last.
void Kelto_LAN_LobbyAPI::StartLobby(bool bHost)
{
    Kelto_Lobby* pxLobby = Kelto_Lobby_System::GetLobby();
    KELTO_ASSERT(pxLobby, "platform independent lobby must have been created first");
    if (!bHost || !pxLobby)
        return;
    // The lobby may already hold the transport, in which case it must not be initialised a second
    // time.
    if (!s_bNetTransportInitialisedByLobby)
    {
        TakeTransportReference();
        Kelto_NetTransport_System::SetAnswerEnumHosts(true);
    }
    // Drops the session ID of an earlier lobby before OnLobbyCreated reads the ID as the new
    // handle.
    Kelto_NetTransport_System::SetSessionID(0);
    // Without a socket the hosting is skipped, but the lobby still gets its name and handle below;
    // IsLobbyReady then answers false until DestroyLobby or a later StartLobby resets the flag.
    s_bHostWithoutSocket = !Kelto_NetTransport_System::HasSocket();
    if (s_bHostWithoutSocket)
        Kelto_CommandConsole::Printf("%s", "The LAN lobby could not bind a UDP port: it cannot be found or joined");
    else
    {
        Kelto_NetTransport_System::StartHosting(false);
        // Hosting leaves the answers to an initialised lobby system: this lobby gives them.
        Kelto_NetTransport_System::SetAnswerEnumHosts(true);
    }
    Kelto_Network::SetHostName(Kelto_Lobby_System::GetLocalName());
    pxLobby->OnLobbyCreated();
}

// Takes three calls to report the end: the state goes 0 to 1, 1 to 2, and then back to 0 with
// true, ready for the next game. An unexpected state also ends the game, so the caller does not
// wait forever.
bool Kelto_LAN_LobbyAPI::IsGameEnded()
{
    switch (s_eEndGameState)
    {
    case 0: s_eEndGameState = 1; return false;
    case 1: s_eEndGameState = 2; return false;
    case 2: s_eEndGameState = 0; return true;
    default:
        KELTO_ASSERTF(false, "Unexpected KELTO_PC_LOBBY_ENDGAMESTATE value (%u)", s_eEndGameState);
        s_eEndGameState = 0;
        return true;
    }
}

// Makes the next IsGameEnded call start its count from the beginning, even if an earlier count
// stopped midway.
void Kelto_LAN_LobbyAPI::EndGame() { s_eEndGameState = 0; }
u32 Kelto_LAN_LobbyAPI::GetEndGameState() { return s_eEndGameState; }

// The search type is ignored. The tick count starts the two-second window that UpdateSearch waits
// out.
void Kelto_LAN_LobbyAPI::StartSearch(u32)
{
    Kelto_Network_Session_System::Initialise(true);
    s_uSearchStartTicks = Kelto_Timers::GetPerformanceTicks();
}

void Kelto_LAN_LobbyAPI::CancelSearch()
{
    if (Kelto_Network_Session_System::IsInitialised())
        Kelto_Network_Session_System::Shutdown();
}

// Called repeatedly until it returns true. Replies gather for two seconds, and the results are
// then filled in a single pass.
bool Kelto_LAN_LobbyAPI::UpdateSearch()
{
    Kelto_Network_Session_System::Update();
    if (Kelto_Timers::PerformanceTicksToSeconds(Kelto_Timers::GetPerformanceTicksSince(s_uSearchStartTicks)) <= 2.0f)
        return false;
    const Kelto_Network_Session* apxSessions[uKELTO_NETWORK_MAX_NUMBER_OF_SESSIONS];
    u32 uNumSessions = 0;
    for (u32 u = 0; u < Kelto_Network_Session_System::GetNumberOfSessions() && u < uKELTO_NETWORK_MAX_NUMBER_OF_SESSIONS;
         ++u)
        apxSessions[uNumSessions++] = Kelto_Network_Session_System::GetSession(u);
    CollectResults(apxSessions, uNumSessions, Kelto_Lobby_System::GetSearchCriteria(),
                   Kelto_Lobby_System::GetNumSearchCriteria());
    // Comes after CollectResults, which reads through the session pointers gathered above.
    if (Kelto_Network_Session_System::IsInitialised())
        Kelto_Network_Session_System::Shutdown();
    return true;
}

// Writes the sessions that pass to the result list without gaps and returns their number: if the
// second of three fails, the first and third become results 0 and 1. Null and invalid sessions are
// skipped.
u32 Kelto_LAN_LobbyAPI::CollectResults(const Kelto_Network_Session* const* apxSessions, u32 uNumSessions,
                                       const Kelto_Lobby_SearchCriterion* pxCriteria, u32 uNumCriteria)
{
    u32 n = 0;
    for (u32 u = 0; u < uNumSessions; ++u)
    {
        const Kelto_Network_Session* pxSession = apxSessions[u];
        if (!pxSession || !pxSession->m_bValid)
            continue;
        // Block 2 carries the lobby attributes. Its size is checked here because Read is given
        // only the pointer.
        if (pxSession->m_auBlockSizes[2] != Kelto_Lobby_Attributes::kuSize || !pxSession->m_apucBlocks[2])
        {
            KELTO_ASSERT(false, "incorrect size for platform data");
            continue;
        }
        Kelto_Lobby_Attributes xAttributes;
        xAttributes.Read(pxSession->m_apucBlocks[2]);
        bool bPasses = true;
        // All criteria must hold, and the first failure ends the test. With no criteria every
        // session passes.
        for (u32 c = 0; c < uNumCriteria && pxCriteria && bPasses; ++c)
            bPasses = PassesCriterion(pxCriteria[c], xAttributes);
        if (!bPasses)
            continue;
        // Sessions beyond the list's capacity are dropped; the results already written are kept.
        if (n >= KELTO_LOBBY_MAX_SEARCH_RESULTS)
        {
            KELTO_ASSERT(false, "too many search results");
            break;
        }
        Kelto_Lobby_SearchResult* pxResult = Kelto_Lobby_System::GetWritableSearchResult(n);
        if (!pxResult)
            break;
        pxResult->xAddress = Kelto_NetAddress(pxSession->m_uHostAddress);
        pxResult->xAddress.m_uSteamID = pxSession->m_uHostUserID;
        pxResult->usPort = pxSession->m_usPort;
        pxResult->usSecondPort = pxSession->m_usExtra;
        pxResult->uNumPlayers = pxSession->m_ucPlayers;
        pxResult->uMaxPlayers = pxSession->m_ucMaxPlayers;
        pxResult->xAttributes = xAttributes;
        // Clamped before it is narrowed to 16 bits: a ping of 40000 is stored as 32767 and
        // asserts.
        const u32 uPing = pxSession->m_uPing > 0x7FFF ? 0x7FFF : pxSession->m_uPing;
        KELTO_ASSERT(uPing == pxSession->m_uPing, "Ping out of range");
        pxResult->usPing = static_cast<u16>(uPing);
        // Builds the displayed name as the session name followed by the address in brackets. Each
        // step stops one unit short of the field's length to leave room for the terminator, so a
        // long name cuts into the address or the closing bracket.
        char16_t awcName[KELTO_LOBBY_SEARCH_NAME_LENGTH + 64] = {};
        const char* szAddress = Kelto_NetUtilities::GetAddressString(pxResult->xAddress, pxResult->usPort);
        u32 uOut = 0;
        for (u32 c = 0; pxSession->m_acName[c] && uOut < KELTO_LOBBY_SEARCH_NAME_LENGTH - 1; ++c)
            awcName[uOut++] = pxSession->m_acName[c];
        const char szOpen[] = " (";
        for (u32 c = 0; szOpen[c] && uOut < KELTO_LOBBY_SEARCH_NAME_LENGTH - 1; ++c)
            awcName[uOut++] = static_cast<char16_t>(szOpen[c]);
        // The cast to u8 stops a negative char from being sign-extended: 0xE9 becomes 0x00E9, not
        // 0xFFE9.
        for (u32 c = 0; szAddress && szAddress[c] && uOut < KELTO_LOBBY_SEARCH_NAME_LENGTH - 1; ++c)
            awcName[uOut++] = static_cast<char16_t>(static_cast<u8>(szAddress[c]));
        if (uOut < KELTO_LOBBY_SEARCH_NAME_LENGTH - 1)
            awcName[uOut++] = u')';
        // Copies the whole field, so the zeroed tail also wipes what an earlier result left there.
        std::memcpy(pxResult->awcName, awcName, sizeof(pxResult->awcName));
        pxResult->awcName[KELTO_LOBBY_SEARCH_NAME_LENGTH - 1] = 0;
        ++n;
    }
    Kelto_Lobby_System::SetNumSearchResults(n);
    return n;
}

bool Kelto_LAN_LobbyAPI::IsSearchComplete()
{
    // LAN pings are measured, so a result without one is not worse than the others.
    Kelto_Matchmaking_System::SetPingScaleUnknown(1.0f);
    return true;
}

void Kelto_LAN_LobbyAPI::GetLocalPlayerName(char16_t* pwcBuffer, u32 uLength)
{
    Platform_Lobby_GetLocalPlayerName(pwcBuffer, uLength);
}

bool Kelto_LAN_LobbyAPI::GetHostAddress(u32 uResultIndex, Kelto_NetAddress& rxAddress, u16& rusPort, s32&)
{
    const Kelto_Lobby_SearchResult* pxResult = Kelto_Lobby_System::GetWritableSearchResult(uResultIndex);
    // A writable slot can exist beyond the number of valid results, so the index is checked
    // against that number too.
    if (!pxResult || uResultIndex >= Kelto_Lobby_System::GetNumSearchResults())
        return false;
    rxAddress = pxResult->xAddress;
    rusPort = pxResult->usPort;
    return true;
}

void Kelto_LAN_LobbyAPI::DoPlayerListAction(u32 uPlayerIndex)
{
    KELTO_ASSERT(Kelto_Lobby_System::GetLobby() && uPlayerIndex < Kelto_Lobby_System::GetLobby()->GetNumPlayers(),
                 "should be checked by calling code");
}

// Passes the transport from the lobby to the game. The host gives up the lobby's reference and is
// ready at once; a client returns false until the host's session has been found, then stores its
// address as the game address.
bool Kelto_LAN_LobbyAPI::IsGameAddressReady()
{
    if (Kelto_Lobby_System::IsHost())
    {
        if (s_bNetTransportInitialisedByLobby)
        {
            // Read before the shutdown and set again after it, so that clients searching for this
            // ID can still find the host.
            const u32 uSessionID = Kelto_NetTransport_System::GetSessionID();
            Kelto_NetTransport_System::Shutdown();
            Kelto_NetTransport_System::SetSessionID(uSessionID);
            s_bNetTransportInitialisedByLobby = false;
        }
        return true;
    }
    Kelto_NetAddress xAddress;
    u16 usPort = 0;
    if (!FindHostSession(xAddress, usPort))
        return false;
    Kelto_Lobby_System::SetGameAddress(Kelto_NetUtilities::GetAddressString(xAddress, usPort));
    return true;
}

// No lookup is made while the old game is still stopping. After that it is polled until a host
// answers under the lobby's handle.
bool Kelto_LAN_LobbyAPI::GetNewHostAddress(Kelto_NetAddress& rxAddress, u16& rusPort)
{
    if (Kelto_Lobby_System::GetHostMigrationState() == KELTO_LOBBY_HOSTMIGRATIONSTATE_STOPPING)
        return false;
    return FindHostSession(rxAddress, rusPort);
}

// Both outcomes set the session ID to the lobby's handle; the new host then answers searches under
// it, and the others stop hosting.
void Kelto_LAN_LobbyAPI::SetMigrationHost(bool bNewHost)
{
    Kelto_Lobby* pxLobby = Kelto_Lobby_System::GetLobby();
    if (pxLobby)
        Kelto_NetTransport_System::SetSessionID(pxLobby->GetData().uPlatformHandle);
    if (bNewHost)
    {
        TakeTransportReference();
        Kelto_NetTransport_System::SetAnswerEnumHosts(true);
        Kelto_NetTransport_System::StartHosting(false);
    }
    else
    {
        // Answering and hosting are stopped before the reference is dropped, while the transport
        // is still held.
        Kelto_NetTransport_System::SetAnswerEnumHosts(false);
        Kelto_NetTransport_System::StopHosting();
        DropTransportReference();
    }
}

// A client has no more use for the lobby's transport once migration is over, while the host keeps
// it to go on answering.
bool Kelto_LAN_LobbyAPI::IsClientMigrationComplete()
{
    if (!Kelto_Lobby_System::IsHost())
        DropTransportReference();
    return true;
}

void Kelto_LAN_LobbyAPI::PrintDebug(s32 iX, s32& riLine)
{
    const Kelto_Lobby* pxLobby = Kelto_Lobby_System::GetLobby();
    Kelto_DebugText_Printf(iX, riLine++, 0xFFFFFFFF, 0, "Free Slots (Public/Private): %d/%d",
                           pxLobby ? (int)Kelto_LAN_Lobby_GetFreeSlots(pxLobby, 1) : 0,
                           pxLobby ? (int)Kelto_LAN_Lobby_GetFreeSlots(pxLobby, 0) : 0);
    Kelto_DebugText_Printf(iX, riLine++, 0xFFFFFFFF, 0, "NetTransport: Port %d %s%s",
                           (int)Kelto_NetTransport_System::GetPort(),
                           Kelto_NetTransport_System::IsInitialised() ? "[Initialised]" : "",
                           s_bNetTransportInitialisedByLobby ? "[InitialisedByLobby]" : "");
    if (Kelto_Lobby_System::IsHost())
        Kelto_DebugText_Printf(iX, riLine++, 0xFFFFFFFF, 0, "NetTransport Server Session ID: 0x%08x",
                               Kelto_NetTransport_System::GetSessionID());
}

// True means that the message was a chat text and has been dealt with, even when it was dropped
// for want of a dedicated server.
bool Kelto_LAN_LobbyAPI::HandleClientMessage(u16 usMsgID, u16 usSize, const void* pData)
{
    if (usMsgID != KELTO_MSG_LOBBY_CHAT_TEXT)
        return false;
    if (Kelto_Lobby_System::IsConnectedToDedicatedServer())
        Kelto_Chat::ReceiveData(static_cast<const u8*>(pData), usSize, true, nullptr);
    else
        KELTO_NET_NOTE("Invalid text chat message\n");
    return true;
}

// Takes chat texts only while hosting a dedicated server and only from a connection that belongs
// to a lobby player. Other texts are dropped but still reported as handled.
bool Kelto_LAN_LobbyAPI::HandleHostMessage(const Kelto_ReliableSocket_ConnectionID& xID, u16 usMsgID, u16 usSize,
                                           const void* pData)
{
    if (usMsgID != KELTO_MSG_LOBBY_CHAT_TEXT)
        return false;
    Kelto_Lobby* pxLobby = Kelto_Lobby_System::GetLobby();
    const Kelto_Lobby_Player* pxSender = pxLobby ? pxLobby->FindPlayerByClientID(xID.m_uID) : nullptr;
    // A text counts only as the player whose connection it came on.
    if (Kelto_Lobby_System::IsHostingDedicatedServer() && pxSender)
        Kelto_Chat::ReceiveData(static_cast<const u8*>(pData), usSize, false, pxSender);
    else
        KELTO_NET_NOTE("Invalid text chat message\n");
    return true;
}

bool Kelto_LAN_LobbyAPI::QueryPlatformValue(s32& riValue)
{
    riValue = -1;
    return true;
}

// Uses an address and a port, the same two parts from which GetServerID makes the ID of a search
// result, so the two IDs can be compared.
u64 Kelto_LAN_LobbyAPI::GetOwnServerID()
{
    KELTO_ASSERT(Kelto_Lobby_System::IsHost(), "only expected on host");
    return Kelto_Lobby_MakeServerID(Kelto_NetTransport_System::GetLocalAddress(0), Kelto_Lobby_System::GetHostPort());
}

// Takes back the reference that IsGameAddressReady gave up on the host, and turns the answers to
// searchers on again.
bool Kelto_LAN_LobbyAPI::IsReturnedToLobby()
{
    if (Kelto_Lobby_System::IsHost())
    {
        TakeTransportReference();
        Kelto_NetTransport_System::SetAnswerEnumHosts(true);
    }
    return true;
}

// Reads the text as an address with a port and presents it as a search that found one lobby, with
// a pending invitation to join it.
bool Kelto_LAN_LobbyAPI::JoinLobbyByName(const char16_t* pwcText)
{
    if (!pwcText)
        return false;
    char szText[64] = {};
    // Takes at most 63 characters, which leaves the last zero as terminator. Units outside ASCII
    // become question marks.
    for (u32 u = 0; u < sizeof(szText) - 1 && pwcText[u]; ++u)
        szText[u] = pwcText[u] < 0x80 ? static_cast<char>(pwcText[u]) : '?';
    Kelto_Lobby_SearchResult* pxResult = Kelto_Lobby_System::GetWritableSearchResult(0);
    if (!pxResult)
        return false;
    Kelto_NetUtilities::ParseAddress(szText, &pxResult->xAddress, &pxResult->usPort);
    // The invitation is raised only after both parts are known to be non-zero.
    if (pxResult->xAddress.m_uAddress == 0 || pxResult->usPort == 0)
        return false;
    Kelto_Lobby_System::SetInvitationPending(true);
    Kelto_Lobby_System::SetNumSearchResults(1);
    return true;
}

// Stores where this machine's transport can be reached. The chat sends its datagrams to this
// address and port and recognises senders by them. Port 12345 is stored as 0x39, 0x30.
void Kelto_LAN_LobbyAPI::FillConnectData(Kelto_Lobby_ConnectData& xData)
{
    WriteU32(xData.aucConnectIdentity + IDENTITY_ADDRESS, Kelto_NetTransport_System::GetLocalAddress(0));
    const u16 usPort = Kelto_NetTransport_System::GetPort();
    xData.aucConnectIdentity[IDENTITY_PORT] = static_cast<u8>(usPort);
    xData.aucConnectIdentity[IDENTITY_PORT + 1] = static_cast<u8>(usPort >> 8);
}

u64 Kelto_LAN_LobbyAPI::GetServerID(const Kelto_Lobby_SearchResult& xResult)
{
    return Kelto_Lobby_MakeServerID(xResult.xAddress.m_uAddress, xResult.usPort);
}

bool Kelto_LAN_LobbyAPI::IsTransportHeldByLobby() { return s_bNetTransportInitialisedByLobby; }

// There is nothing to wait for on a local network, so the player counts as registered at the first
// call.
bool Kelto_LAN_LobbyAPI::UpdateRegistration()
{
    Kelto_Lobby_System::SetLocalPlayerRegistered(true);
    return true;
}
