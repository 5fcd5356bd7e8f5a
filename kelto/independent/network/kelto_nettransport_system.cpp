/*
 * Runs the network transport from one record of state, `s`, that the methods below share: the
 * datagram socket, one record per machine, the hosting and connecting state and the list of found
 * hosts. Initialise and Shutdown count references around the socket, and the game networking pair
 * builds on them by adding and removing the machine records. An outgoing message is laid out in a
 * shared packet buffer and given to its machine's connection, while the Handle methods take in
 * what the connections and the socket report. Update drives each frame in a fixed order: challenge
 * renewal, pings, a pending connect, the socket, then statistics. Record 0 stands for the server
 * on a client; on a server it is the server's own machine.
 */
#include "kelto/independent/network/kelto_nettransport_system.h"
#include "kelto/independent/network/online/kelto_lobby.h"
#include "kelto/independent/network/online/kelto_lobbysystem.h"
#include "kelto/independent/network/kelto_message_header.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_debugtext.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/interface/kelto_commandconsole_scope.h"
#include "kelto/independent/network/kelto_internetsimulation.h"
#include "kelto/independent/network/kelto_langamefinder.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_netconnection.h"
#include "kelto/independent/network/kelto_netreport.h"
#include "kelto/independent/network/kelto_netsocket.h"
#include "kelto/independent/network/kelto_netutilities.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/network/kelto_network_session.h"
#include "kelto/independent/network/online/kelto_netlinkmanager.h"
#include "kelto/pc/core/kelto_platformmaths.h"
#include "kelto/pc/network/kelto_platform_nettransport_system.h"
#include "kelto/independent/unittest/kelto_unittest_netmsg.h"

namespace
{
// Everything the transport remembers between calls. Some of it outlives a Shutdown on purpose,
// such as a kept port, the game port, the password hash and the time-out settings, so a restart
// picks them up again.
struct TransportState
{
    // Initialise calls not yet matched by a Shutdown. The work of starting and ending happens on
    // the steps from 0 to 1 and from 1 to 0.
    u32 uReferenceCount = 0;
    Kelto_NetSocket* pxSocket = nullptr;
    // True when Initialise made the socket, so that Shutdown destroys it. A socket that was there
    // before Initialise stays open through Shutdown and goes by way of RemoveSocket.
    bool bCreatedSocket = false;
    // A socket that failed while receiving; destroyed when the transport shuts down.
    Kelto_NetSocket* pxFailedSocket = nullptr;
    // The port to bind, or 0 to let the socket choose. CreateSocket replaces 0 with the port it
    // was given.
    u16 usLocalPort = 0;
    // Keeps usLocalPort through Shutdown and RemoveSocket, so the next socket asks for the same
    // port.
    bool bKeepPort = false;
    // The default port the socket found taken when it fell back to another (0: it did not).
    u16 usFallbackFromPort = 0;
    // The port Connect dials on the server, which is separate from the local port bound here.
    u16 usGamePort = 0;
    // Array of uMaxNumberOfMachines records, owned here. Being non-null is also the sign that game
    // networking is up, which is why loops over it test the pointer first.
    Kelto_NetTransport_MachineInfo* pxMachineInfo = nullptr;
    u32 uMaxNumberOfMachines = 0;
    // The two challenges whose hashed answers are accepted. A client has its server's challenge in
    // the current one when it fills its request.
    u32 uCurrentChallenge = 0;
    u32 uPreviousChallenge = 0;
    // Time in milliseconds after which Update draws a new challenge.
    u32 uNextRenewal = 0;
    u32 uSessionID = 0;
    // Hash of the game's password, 0 when there is none.
    u32 uPasswordHash = 0;
    // Progress of a client's connect: 0 idle, 2 asked for by ConnectToServer, 3 under way after
    // Update called Connect, 4 accepted by the server. A failure, a rejection or a close puts it
    // back to 0.
    u32 uConnectState = 0;
    Kelto_NetAddress xServerAddress;
    bool bAnswerEnumHosts = false;
    // Room for the latency list, 8 bytes a player: the GUID, then the latency. It is allocated
    // when there is more than one machine record and is null otherwise.
    u8* pcLatencyScratch = nullptr;
    u32 uLastLatencySend = 0;
    // The machine that got the latest latency list; the next one goes to a machine after it.
    u32 uLastLatencySendMachine = 0;
    u32 uPerPacketOverhead = 0;
    // Bytes that belong to no machine record, counted with their packet overhead where
    // SendRawMessage adds them. MeasureBandwidth folds them into the totals and starts them again
    // from 0.
    u32 uOutsideBytesIn = 0;
    u32 uOutsideBytesOut = 0;
    // Bytes per second over the latest measured interval, and the peaks since the last reset.
    unsigned uBpsIn = 0;
    unsigned uBpsOut = 0;
    unsigned uBpsInMax = 0;
    unsigned uBpsOutMax = 0;
    f32 fLastMeasurement = 0.0f;
    // Seconds that must pass between two measurements.
    f32 fMeasureInterval = 5.0f;
    bool bGatherStatistics = false;
    bool bDoTimeouts = false;
    // Silence after which a connection counts as timed out. A value of 0 turns time-outs off even
    // while bDoTimeouts is set.
    unsigned uTimeoutMSecs = 20000;
    bool bShowSummaryOnScreen = false;
    // The game's description of its session, filled by the project's hook in BuildSessionData and
    // freed by FreeSessionData.
    u8* pcSessionData = nullptr;
    u32 uSessionDataSize = 0;
    // The found hosts while a session search runs (null otherwise).
    Kelto_NetTransport_SessionInfo** ppxSessions = nullptr;
    // Records in use at the front of ppxSessions. They stay packed without gaps, and the slots
    // behind them hold null.
    u32 uNumSessions = 0;
    f32 fLastEnumHostsBroadcast = 0.0f;
    // The one buffer in which engine datagrams are built. Its content lasts until the next
    // BuildEngineDatagram, so it must be handed to the connections before another message is
    // built.
    u8 acPacket[Kelto_NetTransport_System::KELTO_NETTRANSPORT_SYSTEM_BUFFERSIZE];
};

// The single instance behind all the methods. Nothing here locks it, so calls must not overlap
// between threads.
TransportState s;

// Milliseconds as a u32, which wraps after about 49.7 days. Times are therefore compared by
// subtracting them, not by comparing the two values directly.
u32 Now() { return Kelto_Timers::GetMSecsSinceStartNow(); }

void FreeSessionData()
{
    if (s.pcSessionData)
        KELTO_DEALLOCATE(s.pcSessionData);
    s.pcSessionData = nullptr;
    s.uSessionDataSize = 0;
}

// The hash runs over the bytes Kelto_Net_WriteU32 lays down, not over the variable's own memory.
// Both the filling of a request and the check of an answer come through here, so the two sides
// hash the same form.
u32 HashOfChallenge(u32 uChallenge)
{
    u8 ac[4];
    Kelto_Net_WriteU32(ac, uChallenge);
    return Kelto_GetHashID_Bytes(ac, sizeof(ac));
}

// Turns a connection's close code into the reason shown to the player. Code 0 gives "not
// disconnected", which HandleServerConnectionClosed takes as nothing to record;
// CloseAllConnections gets that code when this side shuts its game network. A code missing from
// the list becomes the unknown reason.
u32 DisconnectReasonForClose(u32 uCloseReason)
{
    switch (uCloseReason)
    {
    case 0:
        return KELTO_NDR_NOTDISCONNECTED;
    case 1:
    case 6:
        return KELTO_NDR_SERVERQUIT;
    case 2:
        return KELTO_NDR_TIMEOUT;
    case 8:
        return KELTO_NDR_VERSION;
    case 9:
        return KELTO_NDR_CHECKSUM;
    case 3:
    case 4:
    case 5:
    case 7:
        return KELTO_NDR_NETWORKING_ERROR;
    default:
        return KELTO_NDR_UNKNOWN;
    }
}

// A machine silent this long when a server's game network shuts stalled after its match's end
// (its peers send a keep-alive every second): its connection's own time-out would come only after
// the network had gone, and its lobby would wait for it.
const u32 SILENT_AT_SHUTDOWN_MSECS = 5000;
} // namespace

// ---------------------------------------------------------------------------
// Machine records

void Kelto_NetTransport_MachineInfo::Reset()
{
    // The connection is dropped without being told, unlike in Clear, so a record that is still
    // attached must go through Clear instead or its connection keeps pointing here.
    m_pxConnection = nullptr;
    m_uLatency = NO_LATENCY;
    std::memset(m_auSamples, 0, sizeof(m_auSamples));
    m_uSampleIndex = 0;
    m_uLastPingTime = 0;
    m_fLastMeasurement = 0.0f;
    m_uBytesOut = m_uBytesIn = 0;
    m_uRateOut = m_uRateIn = 0;
    m_uMaxRateOut = m_uMaxRateIn = 0;
    m_uResends = m_uAcknowledged = 0;
}

// Links the record and the connection in both directions; GetMachineInfo by connection checks that
// the two agree. The record has to be free beforehand. The latency is not touched, so the Handle
// method that attaches a connection sets it and the samples right after.
void Kelto_NetTransport_MachineInfo::SetConnection(Kelto_NetConnection* pxConnection)
{
    KELTO_ASSERT(!m_pxConnection, "overwriting valid connection");
    m_pxConnection = pxConnection;
    if (pxConnection)
        pxConnection->SetMachineInfo(this);
    // A machine's first rate spans its own connection, not the time before it came.
    m_fLastMeasurement = (f32)Now() / 1000.0f;
}

// Detaches the record so that another connection can take it. The connection itself is not closed
// or destroyed. Its back pointer is reset when it still names this record, so a link that has
// moved to another record is left alone.
void Kelto_NetTransport_MachineInfo::Clear()
{
    if (m_pxConnection && m_pxConnection->GetMachineInfo() == this)
        m_pxConnection->SetMachineInfo(nullptr);
    m_pxConnection = nullptr;
    m_uLatency = NO_LATENCY;
    m_uBytesOut = m_uBytesIn = 0;
    m_uResends = 0;
}

// Keeps the latest NUM_SAMPLES times in a ring and publishes their mean. The sum is always divided
// by the full NUM_SAMPLES, so the array must be filled with a starting value first; slots left at
// zero would pull the mean down until the ring has gone round once.
void Kelto_NetTransport_MachineInfo::AddLatencySample(u32 uMSecs)
{
    m_auSamples[m_uSampleIndex] = uMSecs;
    m_uSampleIndex = (m_uSampleIndex + 1) % NUM_SAMPLES;
    // Summed in 64 bits so that several large samples cannot overflow.
    u64 uSum = 0;
    for (u32 u : m_auSamples)
        uSum += u;
    m_uLatency = (u32)(uSum / NUM_SAMPLES);
}

// Share of resends among resends and acknowledgements together: 5 resends and 95 acknowledged give
// 500 / 100 = 5 percent. With no resends the answer is 0, which also keeps a record without any
// traffic from dividing by zero.
u32 Kelto_NetTransport_MachineInfo::GetResendPercentage() const
{
    if (m_uResends == 0)
        return 0;
    if (m_uAcknowledged == 0)
        return 100;
    // The product is taken in 64 bits, since 100 times the count would pass the u32 range from
    // about 43 million resends on.
    return (u32)((u64)m_uResends * 100 / ((u64)m_uAcknowledged + m_uResends));
}

// ---------------------------------------------------------------------------
// Start and end

void Kelto_NetTransport_System::RegisterConsoleItems()
{
    // The variables are bound by address to the fields of `s`, so a typed value acts at once
    // without passing through SetTimeoutsEnabled or SetTimeout and their log lines.
    Kelto_CommandConsole::AddVar_Bool(u"Network.DoTimeouts", &s.bDoTimeouts);
    {
        // The operator's setting of how soon a silent player is dropped: typed as well as in a file.
        Kelto_CommandConsole_AccessScope xOperator(KELTO_CONSOLE_ACCESS_ALL);
        Kelto_CommandConsole::AddVar_UInt(u"Network.TimeoutMilliseconds", &s.uTimeoutMSecs, 0, 0x7FFFFFFFu);
    }
    // The live values are results of MeasureBandwidth and are overwritten by it, hence read-only.
    // The pointer is tested because adding the variable may yield none.
    if (auto* pxVar = Kelto_CommandConsole::AddVar_UInt(u"Network.Stats.LiveValues.BpsIn", &s.uBpsIn, 0, 0x7FFFFFFFu))
        pxVar->SetReadOnly();
    if (auto* pxVar = Kelto_CommandConsole::AddVar_UInt(u"Network.Stats.LiveValues.BpsOut", &s.uBpsOut, 0, 0x7FFFFFFFu))
        pxVar->SetReadOnly();
    if (auto* pxVar =
            Kelto_CommandConsole::AddVar_UInt(u"Network.Stats.LiveValues.BpsInMax", &s.uBpsInMax, 0, 0x7FFFFFFFu))
        pxVar->SetReadOnly();
    if (auto* pxVar =
            Kelto_CommandConsole::AddVar_UInt(u"Network.Stats.LiveValues.BpsOutMax", &s.uBpsOutMax, 0, 0x7FFFFFFFu))
        pxVar->SetReadOnly();
    Kelto_CommandConsole::AddVar_Bool(u"Network.Stats.ShowSummmaryOnScreen", &s.bShowSummaryOnScreen);
}

// Counts a reference and, for the first one, prepares the socket and clears the counters. Later
// callers just share what is there. The result says whether a socket exists; the reference is
// taken even when it is false, so each call still needs its Shutdown.
bool Kelto_NetTransport_System::Initialise()
{
    ++s.uReferenceCount;
    Kelto_DebugPrintf("Kelto_NetTransport_System reference count = %d\n", (int)s.uReferenceCount);
    if (s.uReferenceCount > 1)
        return s.pxSocket != nullptr;
    // A game port set before the start is respected; 0 means that nobody chose one.
    if (s.usGamePort == 0)
        s.usGamePort = Kelto_NetUtilities::GetDefaultPort();
    Platform_NetTransport_Initialise();
    // A socket opened earlier through CreateSocket is adopted as it is. Marking it as not created
    // here keeps Shutdown from closing it under the code that opened it.
    if (s.pxSocket)
    {
        s.bCreatedSocket = false;
    }
    else
    {
        CreateSocket();
        s.bCreatedSocket = true;
    }
    s.uPerPacketOverhead = Kelto_NetUtilities::GetPacketOverhead();
    FreeSessionData();
    s.fLastEnumHostsBroadcast = 0.0f;
    s.fLastMeasurement = 0.0f;
    s.uOutsideBytesIn = s.uOutsideBytesOut = 0;
    s.uBpsIn = s.uBpsOut = 0;
    s.uBpsInMax = s.uBpsOutMax = 0;
    Kelto_DebugPrintf("Kelto_NetTransport_System :: Initialised\n");
    return s.pxSocket != nullptr;
}

void Kelto_NetTransport_System::Shutdown()
{
    // Without this stop the unsigned count would wrap from 0 to its largest value, and no later
    // Initialise would take the first-call path.
    if (s.uReferenceCount == 0)
    {
        KELTO_ASSERT(false, "not initialised, must be mismatched Initialise()/Shutdown() calls");
        return;
    }
    --s.uReferenceCount;
    Kelto_DebugPrintf("Kelto_NetTransport_System reference count = %d\n", (int)s.uReferenceCount);
    if (s.uReferenceCount != 0)
        return;
    // An adopted socket is left open here; RemoveSocket is the way to end it.
    if (s.pxSocket && s.bCreatedSocket)
    {
        s.pxSocket->Destroy();
        s.pxSocket = nullptr;
    }
    // The failed socket was parked by HandleSocketError, which had already cleared pxSocket, so
    // the branch above does not reach it.
    if (s.pxFailedSocket)
    {
        s.pxFailedSocket->Destroy();
        s.pxFailedSocket = nullptr;
    }
    // Back to 0, the next CreateSocket lets the socket choose its port again.
    if (!s.bKeepPort)
        s.usLocalPort = 0;
    FreeSessionData();
    // Without a socket no search can go on; its records go with it.
    StopSessionSearch();
    s.uPerPacketOverhead = 0;
    Platform_NetTransport_Shutdown();
    Kelto_DebugPrintf("Kelto_NetTransport_System :: Shutdown\n");
}

// Opens the shared socket, or returns the one already open. All of the state is written after the
// open has succeeded, so a failure returns null and leaves the wanted port as it was for another
// try.
Kelto_NetSocket* Kelto_NetTransport_System::CreateSocket()
{
    if (s.pxSocket)
        return s.pxSocket;
    Kelto_NetSocket* pxSocket = Kelto_NetUtilities::CreateNetSocket();
    // A copy, because Open writes the port it bound back into it, while s.usLocalPort must still
    // tell whether a port had been asked for.
    u16 usPort = s.usLocalPort;
    if (!pxSocket || !pxSocket->Open(Kelto_NetAddress(0), usPort) || !pxSocket->IsConnected())
    {
        // A port another program holds is the operator's to fix: the hosting's refusal names it.
        Kelto_DebugPrintf("Kelto_NetTransport_System :: could not open a socket on UDP port %u\n",
                          static_cast<u32>(usPort));
        if (pxSocket)
            pxSocket->Destroy();
        return nullptr;
    }
    // Read before usLocalPort is filled in below; afterwards a chosen port and a requested one
    // look the same.
    const bool bChosePort = s.usLocalPort == 0;
    if (bChosePort)
        s.usLocalPort = pxSocket->GetPort();
    // Holds in both cases: a requested port must come back unchanged from Open, and a chosen one
    // was just copied from the socket.
    KELTO_ASSERT(s.usLocalPort == usPort, "local port mismatch");
    const u16 usDefaultPort = Kelto_NetUtilities::GetDefaultPort();
    // Say the default is 5000 and the socket came up on 5001: 5000 is stored as the port found
    // taken. If 5001 had been asked for explicitly, nothing was fallen back from and 0 is stored.
    s.usFallbackFromPort = bChosePort && pxSocket->GetPort() != usDefaultPort ? usDefaultPort : 0;
    s.pxSocket = pxSocket;
    return pxSocket;
}

bool Kelto_NetTransport_System::HasSocket() { return s.pxSocket != nullptr; }
Kelto_NetSocket* Kelto_NetTransport_System::GetSocket() { return s.pxSocket; }
u16 Kelto_NetTransport_System::GetPort() { return s.usLocalPort; }
// Answers 0 without a socket, because the stored value is not cleared when the socket goes.
u16 Kelto_NetTransport_System::GetFallbackFromPort() { return s.pxSocket ? s.usFallbackFromPort : 0; }
// Takes effect at the next CreateSocket; a socket already open keeps its port. Unless the port is
// kept, the last Shutdown clears it again.
void Kelto_NetTransport_System::SetLocalPort(u16 usPort) { s.usLocalPort = usPort; }
// Like SetLocalPort, but a port other than 0 is also kept through Shutdown. Passing 0 leaves the
// keep flag as it stands; SetKeepPort is what turns it off.
void Kelto_NetTransport_System::SetPort(u16 usPort)
{
    s.usLocalPort = usPort;
    if (usPort != 0)
        s.bKeepPort = true;
}
// Turning the keeping off does not change the port at once. It stays until the next Shutdown or
// RemoveSocket that clears it.
void Kelto_NetTransport_System::SetKeepPort(bool bKeep, u16 usPort)
{
    s.bKeepPort = bKeep;
    if (bKeep)
        s.usLocalPort = usPort;
}
void Kelto_NetTransport_System::SetGamePort(u16 usPort) { s.usGamePort = usPort; }
u16 Kelto_NetTransport_System::GetGamePort() { return s.usGamePort; }

u32 Kelto_NetTransport_System::GetLocalAddress(u32 uAdapter) { return Platform_NetTransport_GetLocalIPAddress(uAdapter); }

// The text lies in one static buffer that the next call overwrites, so copy it to keep it. The
// first number of the address is in the low byte: 0x04030201 prints 1, 2, 3 and 4 in that order.
// The port is the local one, and 0 when no socket has chosen any.
const char* Kelto_NetTransport_System::GetLocalAddressString(u32 uAdapter)
{
    static char s_szText[32];
    const u32 uAddress = GetLocalAddress(uAdapter);
    std::snprintf(s_szText, sizeof(s_szText), "%u.%u.%u.%u:%d", uAddress & 0xFF, (uAddress >> 8) & 0xFF,
                  (uAddress >> 16) & 0xFF, uAddress >> 24, (int)s.usLocalPort);
    return s_szText;
}

// Ends a socket that Initialise adopted or that was opened without it. One made by Initialise is
// left for Shutdown. While machine records exist the call is refused, since their connections
// belong to this socket.
void Kelto_NetTransport_System::RemoveSocket()
{
    if (s.pxMachineInfo)
    {
        KELTO_ASSERT(false, "Can't remove socket when ANTS initialised");
        return;
    }
    if (s.pxSocket && !s.bCreatedSocket)
    {
        s.pxSocket->Destroy();
        s.pxSocket = nullptr;
        if (!s.bKeepPort)
            s.usLocalPort = 0;
    }
}

bool Kelto_NetTransport_System::InitialiseGameNetworking()
{
    // Takes a reference that ShutdownGameNetworking gives back with its closing call of Shutdown.
    Initialise();
    if (s.pxMachineInfo)
    {
        KELTO_ASSERT(false, "Kelto Network Transport System already initialised");
        return false;
    }
    // A networked server needs a record for each possible machine. A client, or a game without an
    // outside network, gets a single one: on a client it holds the connection to the server.
    const bool bNetworkedServer = Kelto_Network::IsServer() && Kelto_Network::IsExternalNetworkActive();
    s.uMaxNumberOfMachines = bNetworkedServer ? Kelto_Network::GetMaxNumberOfMachines() : 1;
    // At least one record must exist, because SendMessageToServer and the server queries use
    // record 0 without checking the count.
    if (s.uMaxNumberOfMachines == 0)
        s.uMaxNumberOfMachines = 1;
    s.pxMachineInfo = KELTO_NEW Kelto_NetTransport_MachineInfo[s.uMaxNumberOfMachines];
    // The connection pool is sized to match the records, one connection for each machine.
    KELTO_ASSERT(s.pxSocket, "no socket, Initialise() was supposed to create it");
    if (s.pxSocket)
        s.pxSocket->AllocateConnections(s.uMaxNumberOfMachines);
    s.fLastMeasurement = 0.0f;
    s.uBpsInMax = s.uBpsOutMax = 0;
    s.uOutsideBytesIn = s.uOutsideBytesOut = 0;
    Kelto_DebugPrintf("Kelto_NetTransport_System :: Game Networking Initialised\n");
    // The settings are written back unchanged; the use of these calls is the log, which shows the
    // values the game starts with.
    SetTimeoutsEnabled(s.bDoTimeouts);
    SetTimeout(s.uTimeoutMSecs);
    Kelto_InternetSimulation::Initialise();
    // A single record means there is no client to send latencies to, so no list buffer is needed.
    // The buffer has room for one entry more than the largest number of players.
    if (s.uMaxNumberOfMachines > 1)
    {
        KELTO_ASSERT(Kelto_Network::GetMaxNumberOfPlayers() > 1, "expecting more than one player");
        s.pcLatencyScratch = static_cast<u8*>(KELTO_ALLOCATE(8 * (Kelto_Network::GetMaxNumberOfPlayers() + 1)));
    }
    s.uLastLatencySend = 0;
    s.uLastLatencySendMachine = 0;
    if (bNetworkedServer && Kelto_Network::GetNumberOfPlayers() > 0)
    {
        // A listen server's own player joins as if it had connected.
        u8* pcRequest = static_cast<u8*>(KELTO_ALLOCATE(GetConnectionRequestSize()));
        FillConnectionRequest(pcRequest);
        KELTO_DEALLOCATE(pcRequest);
        Project_OnPlayerConnecting(Kelto_NetAddress(), 0, Kelto_Network::GetPlayerGuid(0));
        // The lobby has to know the local player by the same GUID as the game does, as it matches
        // members to players by GUID.
        if (Kelto_Lobby_System::GetLobby())
        {
            KELTO_ASSERT(Kelto_Network::GetNumberOfPlayers() == 1,
                         "Kelto_Lobby does not currently support mutiple local players");
            Kelto_Lobby_System::SetLocalPlayerGUID(Kelto_Network::GetPlayerGuid(0));
        }
    }
    return s.pxSocket != nullptr;
}

namespace
{
// Whether a player of the machine is still in the game by its lobby's record, which only that
// machine clears: one that left the game and stays in the lobby is silent here, not stalled.
bool IsInLobbyGame(s32 iMachine)
{
    // Lobby records count on the lobby's host alone. Elsewhere, or without a lobby, the answer is
    // false, and DropSilentMachines then drops nobody.
    const Kelto_Lobby* pxLobby = Kelto_Lobby_System::IsHost() ? Kelto_Lobby_System::GetLobby() : nullptr;
    // Excludes the server's own machine, 0, and the -1 that GetMachineIndex gives for an unknown
    // record.
    if (!pxLobby || iMachine <= 0)
        return false;
    // Goes from the machine to its players and from each player's GUID to the lobby member that
    // holds it. One remote member marked as in the game is enough.
    for (u32 uPlayer = 0; uPlayer < Kelto_Network::GetNumberOfPlayers(); ++uPlayer)
    {
        const u32 uGuid = Kelto_Network::GetPlayerGuid(uPlayer);
        if (Kelto_Network::GetMachineOfPlayer(uGuid, false) != iMachine)
            continue;
        for (u32 u = 0; u < pxLobby->GetNumPlayers(); ++u)
        {
            const Kelto_Lobby_Player* pxMember = pxLobby->GetPlayer(u);
            if (pxMember->HoldsGUID(uGuid) && !pxMember->IsLocal() && pxMember->GetData().ucInGame)
                return true;
        }
    }
    return false;
}
} // namespace

// Closes connections that have gone silent, shortly before the game network ends. It respects the
// time-out settings, so nobody is dropped while time-outs are off.
void Kelto_NetTransport_System::DropSilentMachines()
{
    if (!s.pxSocket || !AreTimeoutsActive())
        return;
    bool bDropped = false;
    for (u32 u = 0; u < s.pxSocket->GetNumConnections(); ++u)
    {
        Kelto_NetConnection* pxConnection = s.pxSocket->GetConnection(u);
        // Passed over are connections this side opened, those already closed, those heard from
        // within the last 5000 ms and machines whose players have left the game. A client silent
        // for 6000 ms is dropped if its lobby record still has it in the game; one silent for 4900
        // ms is not.
        if (pxConnection->IsInitiated() || pxConnection->GetState() == KELTO_CONNECTION_CLOSED ||
            pxConnection->GetTimeSinceLastReceive() < SILENT_AT_SHUTDOWN_MSECS ||
            !IsInLobbyGame(GetMachineIndex(pxConnection->GetMachineInfo())))
            continue;
        pxConnection->Printf("Silent for %u ms as the game network shuts: dropped as timed out.",
                             pxConnection->GetTimeSinceLastReceive());
        pxConnection->Close(KELTO_NETCONNECTION_TIMED_OUT_CLOSE_REASON);
        bDropped = true;
    }
    // Closed as timed out, each is dropped from the game and its lobby and is remembered, so that
    // the machine is told when it sends again, after the network has gone.
    if (bDropped)
        s.pxSocket->UpdateConnections();
}

void Kelto_NetTransport_System::ShutdownGameNetworking()
{
    // Cleared so that the next StartHosting draws a new session ID, unless SetSessionID gives one
    // first.
    s.uSessionID = 0;
    Kelto_InternetSimulation::Shutdown();
    s.uConnectState = 0;
    s.xServerAddress = Kelto_NetAddress();
    if (s.pxSocket)
    {
        // Has to come before CloseAllConnections, which closes with reason 0: after that a stalled
        // machine could no longer be closed as timed out.
        if (Kelto_Network::IsServer())
            DropSilentMachines();
        s.pxSocket->CloseAllConnections(0);
        s.pxSocket->FreeConnections();
    }
    // The counterpart of the join in InitialiseGameNetworking: the server's own player has no
    // connection whose closing would report it as dropped. It applies when player 0 sits on
    // machine 0.
    if (Kelto_Network::IsServer() && Kelto_Network::GetNumberOfPlayers() > 0 &&
        Kelto_Network::GetMachineOfPlayer(Kelto_Network::GetPlayerGuid(0), false) == 0)
        Project_OnPlayerDropped(Kelto_Network::GetPlayerGuid(0));
    // Deleted after the connections are closed and freed, because they point at these records and
    // their closing hooks use them.
    delete[] s.pxMachineInfo;
    s.pxMachineInfo = nullptr;
    s.uMaxNumberOfMachines = 0;
    Kelto_DebugPrintf("Kelto_NetTransport_System :: Game Networking Shutdown\n");
    if (s.pcLatencyScratch)
        KELTO_DEALLOCATE(s.pcLatencyScratch);
    s.pcLatencyScratch = nullptr;
    // Comes last, since it may destroy the socket whose connections were taken down above.
    Shutdown();
}

// ---------------------------------------------------------------------------
// Per frame

void Kelto_NetTransport_System::Update()
{
    // One reading of the clock serves the renewal and the pings of this frame.
    const u32 uNow = Now();
    if (Kelto_Network::IsServer() && Kelto_Network::IsExternalNetworkActive())
    {
        // The signed difference keeps this right when the clock wraps: with the renewal due at
        // 0xFFFFFFF0 and the time now 0x10, the difference is 32, so the renewal is due.
        if ((s32)(uNow - s.uNextRenewal) > 0)
        {
            // The old challenge stays acceptable for one more period, so a client that was given
            // it just before the change can still answer.
            s.uPreviousChallenge = s.uCurrentChallenge;
            s.uCurrentChallenge = Kelto_Random::GetIntU();
            s.uNextRenewal = uNow + CHALLENGE_RENEWAL_MSECS;
            // Clients take the simulation's settings; three zeros switch theirs off.
            u8 acSettings[12] = {};
            if (Kelto_InternetSimulation::IsEnabled())
            {
                const Kelto_InternetSimulation_Settings& rxSettings = Kelto_InternetSimulation::GetSettings();
                Kelto_Net_WriteU32(acSettings, rxSettings.m_uMeanLatency);
                Kelto_Net_WriteU32(acSettings + 4, rxSettings.m_uLatencyStdDev);
                // The drop percentage travels as the bit pattern of its float, not as a rounded
                // number: 5.0 is sent as 0x40A00000. Copying the bytes avoids reading the float
                // through a pointer of another type.
                u32 uLoss = 0;
                std::memcpy(&uLoss, &rxSettings.m_fDropPercent, sizeof(uLoss));
                Kelto_Net_WriteU32(acSettings + 8, uLoss);
            }
            // Sent without guaranteed delivery: the message goes out again at each renewal, so a
            // lost one is made good by the next.
            for (u32 u = 0; s.pxMachineInfo && u < s.uMaxNumberOfMachines; ++u)
                if (s.pxMachineInfo[u].m_pxConnection)
                    s.pxMachineInfo[u].m_pxConnection->SendSimpleMessage(KELTO_NETTRANSPORT_MSG_NETSIM_SETTINGS, false,
                                                                         acSettings, sizeof(acSettings));
        }
        UpdateLatencyList();
    }
    for (u32 u = 0; s.pxMachineInfo && u < s.uMaxNumberOfMachines; ++u)
    {
        Kelto_NetTransport_MachineInfo& rxInfo = s.pxMachineInfo[u];
        // A new record has a last ping time of 0, so its first ping does not wait for an interval
        // counted from the connection's start. The unsigned difference stays right across a wrap
        // of the clock.
        if (rxInfo.m_pxConnection && uNow - rxInfo.m_uLastPingTime > PING_INTERVAL_MSECS)
        {
            rxInfo.m_pxConnection->SendPing();
            rxInfo.m_uLastPingTime = uNow;
        }
    }
    // Carries out what ConnectToServer asked for.
    if (s.uConnectState == 2)
    {
        Connect(s.xServerAddress, s.usGamePort);
        // Connect sets the state to 0 when it fails. Testing for 2 again keeps that failure from
        // being overwritten with "under way".
        if (s.uConnectState == 2)
            s.uConnectState = 3;
    }
    if (s.pxSocket)
        s.pxSocket->Update();
    Platform_NetTransport_Update();
    Project_Update();
    if (s.bGatherStatistics)
        MeasureBandwidth();
}

void Kelto_NetTransport_System::EndOfFrameUpdate()
{
    // A second pass over the socket in the same frame, after the one in Update.
    if (s.pxSocket)
        s.pxSocket->Update();
    if (s.bShowSummaryOnScreen)
    {
        Kelto_DebugText_SkipLines(1);
        Kelto_DebugText_PrintLine(0xFFFFFFFFu, 0, "BPS In:  %d (Max: %d)", (int)s.uBpsIn, (int)s.uBpsInMax);
        Kelto_DebugText_PrintLine(0xFFFFFFFFu, 0, "BPS Out: %d (Max: %d)", (int)s.uBpsOut, (int)s.uBpsOutMax);
        // A value exists only with a connection in record 0, so a server shows no latency line.
        const u32 uLatency = GetServerLatency();
        if (uLatency != Kelto_NetTransport_MachineInfo::NO_LATENCY)
            Kelto_DebugText_PrintLine(0xFFFFFFFFu, 0, "Latency: %d", (int)uLatency);
        Kelto_DebugText_PrintLine(0xFFFFFFFFu, 0, "Bandwidth up/down: %d/%d", (int)Kelto_NetLinkManager::GetUploadSpeed(),
                                  (int)Kelto_NetLinkManager::GetDownloadSpeed());
        Kelto_DebugText_SkipLines(1);
    }
}

// ---------------------------------------------------------------------------
// Hosting and joining

bool Kelto_NetTransport_System::StartHosting(bool bOnline)
{
    // An ID that is already set, for instance through SetSessionID, is kept. Since 0 stands for
    // "no session", a drawn 0 is thrown away and drawn again.
    if (s.uSessionID == 0)
    {
        do
            s.uSessionID = Kelto_Random::GetIntU();
        while (s.uSessionID == 0);
    }
    // Both are drawn afresh, because IsChallengeAnswerValid accepts an answer to either one. A
    // previous challenge left over from before would count as valid for the whole first period.
    s.uCurrentChallenge = Kelto_Random::GetIntU();
    s.uPreviousChallenge = Kelto_Random::GetIntU();
    s.uNextRenewal = Now() + CHALLENGE_RENEWAL_MSECS;
    Platform_NetTransport_StartServer(bOnline);
    if (!s.pxSocket)
    {
        KELTO_ASSERT(false, "no socket");
        return false;
    }
    // From here on new clients are let in; StopHosting takes this back.
    s.pxSocket->SetAcceptingConnections(true);
    if (!bOnline)
    {
        // A game that is not online is found by broadcasts on the local network, which the socket
        // must be allowed to send.
        s.pxSocket->SetBroadcast(true);
        // Without a lobby nothing else turns the answers on; a lobby's own choice stands, so
        // a host whose game starts is still found by the players looking for its game.
        if (!Kelto_Lobby_System::IsInitialised())
            s.bAnswerEnumHosts = true;
    }
    return true;
}

// Stops new connections and the answers to searching players. Connections already made are not
// closed here, and the session ID stays.
void Kelto_NetTransport_System::StopHosting()
{
    Platform_NetTransport_StopServer();
    if (s.pxSocket)
        s.pxSocket->SetAcceptingConnections(false);
    s.bAnswerEnumHosts = false;
}

void Kelto_NetTransport_System::SetAnswerEnumHosts(bool bOn) { s.bAnswerEnumHosts = bOn; }
bool Kelto_NetTransport_System::IsAnsweringEnumHosts() { return s.bAnswerEnumHosts; }

// Just notes the request. The connection is created in the next Update, so the result comes
// through the connect state and not from this call.
void Kelto_NetTransport_System::ConnectToServer(const Kelto_NetAddress& rxAddress)
{
    KELTO_ASSERT(s.pxSocket, "no socket");
    s.xServerAddress = rxAddress;
    s.uConnectState = 2;
}

// Creates the outgoing connection. True means that the attempt has started, not that the server
// has accepted; HandleConnectResult reports that.
bool Kelto_NetTransport_System::Connect(const Kelto_NetAddress& rxAddress, u16 usPort)
{
    Kelto_NetConnection* pxConnection = s.pxSocket ? s.pxSocket->CreateConnection(rxAddress, usPort, true) : nullptr;
    // An activation result of 0 is success. A missing socket or a connection that could not be
    // created counts as failure 1.
    const u32 uResult = pxConnection ? pxConnection->GetActivationResult() : 1;
    if (uResult == 0)
        return true;
    KELTO_ASSERTF(false, "connection failed, reason = %d.\n", (int)uResult);
    Kelto_Network::SetConnecting(false);
    Kelto_Network::SetConnected(false);
    s.uConnectState = 0;
    return false;
}

void Kelto_NetTransport_System::SetPassword(const char* szPassword)
{
    KELTO_ASSERT(szPassword, "no password");
    // Only the hash is kept, and it is never written anywhere.
    s.uPasswordHash = szPassword && szPassword[0] ? Kelto_GetHashID(szPassword) : 0;
}

// Acts on a connected machine alone; a connection in another state is left as it is.
void Kelto_NetTransport_System::SetMachineClosed(s32 iMachine, f32 fSeconds)
{
    if (iMachine < 0 || (u32)iMachine >= s.uMaxNumberOfMachines || !s.pxMachineInfo)
    {
        KELTO_ASSERT(false, "invalid machine index");
        return;
    }
    Kelto_NetConnection* pxConnection = s.pxMachineInfo[iMachine].m_pxConnection;
    KELTO_ASSERT(pxConnection, "no connection");
    if (pxConnection && pxConnection->GetState() == KELTO_CONNECTION_CONNECTED)
        pxConnection->SetClosed(fSeconds);
}

u32 Kelto_NetTransport_System::GetSessionID() { return s.uSessionID; }
void Kelto_NetTransport_System::SetSessionID(u32 uSessionID) { s.uSessionID = uSessionID; }
u32 Kelto_NetTransport_System::GetConnectState() { return s.uConnectState; }

// ---------------------------------------------------------------------------
// Sending

u32 Kelto_NetTransport_System::BuildEngineDatagram(const Kelto_Message* pxMessage)
{
    // Lays the raw header and the message's data into s.acPacket and returns the length, or 0 when
    // the message does not fit. Callers take 0 as "do not send".
    const u32 uDataSize = pxMessage->GetDataSize();
    // Data that would fill the buffer exactly is refused as well. For a buffer of 1000 bytes and a
    // header of 10, the largest data size would be 989.
    if (uDataSize >= KELTO_NETTRANSPORT_SYSTEM_BUFFERSIZE - KELTO_NETTRANSPORT_RAW_HEADER_SIZE)
    {
        KELTO_ASSERTF(false, "Packet buffer size too small for message %s - message will not be sent",
                      Kelto_Network::GetMsgIDName(pxMessage->GetID()));
        return 0;
    }
    u8* pc = s.acPacket;
    Kelto_Message_RawHeader::FromMessage(*pxMessage).Write(pc);
    // A message may have a size but no data pointer; the length still counts those bytes, but
    // nothing is copied for them.
    if (uDataSize != 0 && pxMessage->GetConstData())
        std::memcpy(pc + KELTO_NETTRANSPORT_RAW_HEADER_SIZE, pxMessage->GetConstData(), uDataSize);
    return KELTO_NETTRANSPORT_RAW_HEADER_SIZE + uDataSize;
}

// Does not check iMachine or the records, so its callers must have done so. A machine without a
// connection is passed over silently, since it may have left while the message was on its way
// here.
void Kelto_NetTransport_System::SendEngineMessage(const Kelto_Message* pxMessage, s32 iMachine)
{
    Kelto_NetConnection* pxConnection = s.pxMachineInfo[iMachine].m_pxConnection;
    if (!pxConnection || !pxMessage)
        return;
    const u32 uLength = BuildEngineDatagram(pxMessage);
    if (uLength == 0)
        return;
    pxConnection->Send(s.acPacket, (s32)uLength, pxMessage->IsUsingGuaranteedDelivery());
    // Checks the connection's outgoing buffer straight after adding to it, so damage shows up at
    // the send that caused it.
    pxConnection->GetOutgoingBuffer().Validate();
}

void Kelto_NetTransport_System::SendMessageToServer(const Kelto_Message* pxMessage)
{
    if (!s.pxMachineInfo)
    {
        KELTO_ASSERT(false,
                     "Kelto_NetTransport_System::SendMessageToServer, Kelto Network Transport System not initialised");
        return;
    }
    SendEngineMessage(pxMessage, 0);
}

void Kelto_NetTransport_System::SendMessageToMachine(s32 iMachine, const Kelto_Message* pxMessage)
{
    if (!s.pxMachineInfo || iMachine < 0 || (u32)iMachine >= s.uMaxNumberOfMachines)
    {
        KELTO_ASSERT(false, "invalid machine index");
        return;
    }
    SendEngineMessage(pxMessage, iMachine);
}

// The datagram is built once and the same bytes go to every connected machine, so its content
// cannot depend on the receiver.
void Kelto_NetTransport_System::SendMessageToAllClients(const Kelto_Message* pxMessage)
{
    if (!s.pxMachineInfo || !pxMessage)
        return;
    const u32 uLength = BuildEngineDatagram(pxMessage);
    if (uLength == 0)
        return;
    for (u32 u = 0; u < s.uMaxNumberOfMachines; ++u)
    {
        Kelto_NetConnection* pxConnection = s.pxMachineInfo[u].m_pxConnection;
        if (!pxConnection)
            continue;
        pxConnection->Send(s.acPacket, (s32)uLength, pxMessage->IsUsingGuaranteedDelivery());
        pxConnection->GetOutgoingBuffer().Validate();
    }
}

// Sends to an address that needs no connection. The datagram is a serial number of 0, a checksum
// of the payload, then the payload itself. False means that there was no socket or data, that the
// payload was too long, or that the socket did not send.
bool Kelto_NetTransport_System::SendRawMessage(const void* pData, u32 uSize, const Kelto_NetAddress& rxAddress,
                                               u16 usPort, bool bReliable)
{
    KELTO_ASSERT(s.pxSocket, "No socket or not initialised yet?");
    KELTO_ASSERT(pData, "No message");
    // The length limit protects the fixed array below and is also the most that CalculateChecksum
    // covers.
    if (!s.pxSocket || !pData || uSize > KELTO_NETTRANSPORT_MAX_CHECKSUMMED_PAYLOAD)
        return false;
    u8 acDatagram[KELTO_NETTRANSPORT_PACKET_HEADER_SIZE + KELTO_NETTRANSPORT_MAX_CHECKSUMMED_PAYLOAD];
    Kelto_Net_WriteU16(acDatagram, 0);
    std::memcpy(acDatagram + KELTO_NETTRANSPORT_PACKET_HEADER_SIZE, pData, uSize);
    // Taken over the payload alone, without the header it is stored in.
    Kelto_Net_WriteU16(acDatagram + 2, CalculateChecksum(static_cast<const u8*>(pData), uSize));
    const bool bSent = s.pxSocket->SendRawMessage(rxAddress, usPort, acDatagram,
                                                  uSize + KELTO_NETTRANSPORT_PACKET_HEADER_SIZE, bReliable);
    // Counted whether or not the socket reported success, and with the lower layers' overhead, so
    // that the measured rate reflects the load on the line.
    s.uOutsideBytesOut += uSize + KELTO_NETTRANSPORT_PACKET_HEADER_SIZE + s.uPerPacketOverhead;
    return bSent;
}

// ---------------------------------------------------------------------------
// Queries and settings

Kelto_NetTransport_MachineInfo* Kelto_NetTransport_System::GetMachineInfo(u32 uIndex)
{
    if (!s.pxMachineInfo || uIndex >= s.uMaxNumberOfMachines)
    {
        KELTO_ASSERT(false, "invalid machine handle");
        return nullptr;
    }
    return &s.pxMachineInfo[uIndex];
}

// Null is a normal answer: a connection has no record until it has been accepted, and none after
// its record was cleared.
Kelto_NetTransport_MachineInfo* Kelto_NetTransport_System::GetMachineInfo(const Kelto_NetConnection* pxConnection)
{
    Kelto_NetTransport_MachineInfo* pxInfo = pxConnection ? pxConnection->GetMachineInfo() : nullptr;
    KELTO_ASSERT(!pxInfo || pxInfo->m_pxConnection == pxConnection, "machine/connection mismatch");
    return pxInfo;
}

// Works out the index from the pointer's place in the array. Null or a pointer from elsewhere
// fails the range test and gives -1, which callers must check before indexing.
s32 Kelto_NetTransport_System::GetMachineIndex(const Kelto_NetTransport_MachineInfo* pxInfo)
{
    if (!s.pxMachineInfo || pxInfo < s.pxMachineInfo || pxInfo >= s.pxMachineInfo + s.uMaxNumberOfMachines)
    {
        KELTO_ASSERT(false, "Invalid machine.");
        return -1;
    }
    return (s32)(pxInfo - s.pxMachineInfo);
}

u32 Kelto_NetTransport_System::GetMaxNumberOfMachines() { return s.uMaxNumberOfMachines; }

// The mean of the latest samples, or NO_LATENCY for an index out of range.
u32 Kelto_NetTransport_System::GetMachineLatency(u32 uMachine)
{
    if (!s.pxMachineInfo || uMachine >= s.uMaxNumberOfMachines)
    {
        KELTO_ASSERT(false, "invalid machine index");
        return Kelto_NetTransport_MachineInfo::NO_LATENCY;
    }
    KELTO_ASSERT(s.pxMachineInfo[uMachine].m_pxConnection, "ping of invalid connection requested");
    return s.pxMachineInfo[uMachine].m_uLatency;
}

u32 Kelto_NetTransport_System::GetMachineResendPercentage(u32 uMachine)
{
    if (!s.pxMachineInfo || uMachine >= s.uMaxNumberOfMachines)
    {
        KELTO_ASSERT(false, "invalid machine index");
        return 0;
    }
    return s.pxMachineInfo[uMachine].GetResendPercentage();
}

// A machine without a connection gives 0, the same as one heard from this very moment, so 0 does
// not prove that a machine is there.
u32 Kelto_NetTransport_System::GetMachineTimeSinceLastReceive(u32 uMachine)
{
    if (!s.pxMachineInfo || uMachine >= s.uMaxNumberOfMachines)
    {
        KELTO_ASSERT(false, "invalid machine index");
        return 0;
    }
    const Kelto_NetConnection* pxConnection = s.pxMachineInfo[uMachine].m_pxConnection;
    return pxConnection ? pxConnection->GetTimeSinceLastReceive() : 0;
}

// How long ago anything at all was heard. With a single record that is the server's silence; with
// more, record 0 is left out as the server's own machine and the smallest silence of the others
// counts. Clients silent for 300 and 1200 ms give 300; with no client connected the result is 0.
u32 Kelto_NetTransport_System::GetShortestTimeSinceLastReceive()
{
    if (s.uMaxNumberOfMachines <= 1)
        return s.uMaxNumberOfMachines ? GetMachineTimeSinceLastReceive(0) : 0;
    bool bFound = false;
    u32 uShortest = 0;
    for (u32 u = 1; u < s.uMaxNumberOfMachines; ++u)
    {
        const Kelto_NetConnection* pxConnection = s.pxMachineInfo[u].m_pxConnection;
        if (!pxConnection)
            continue;
        const u32 uTime = pxConnection->GetTimeSinceLastReceive();
        // The flag is needed because 0 is a real time here and cannot also mean "none yet".
        if (!bFound || uTime < uShortest)
            uShortest = uTime;
        bFound = true;
    }
    return uShortest;
}

u32 Kelto_NetTransport_System::GetServerLatency()
{
    if (!s.pxMachineInfo || !s.pxMachineInfo[0].m_pxConnection)
        return Kelto_NetTransport_MachineInfo::NO_LATENCY;
    return s.pxMachineInfo[0].m_uLatency;
}

u32 Kelto_NetTransport_System::GetServerResendPercentage()
{
    if (!s.pxMachineInfo || !s.pxMachineInfo[0].m_pxConnection)
        return 0;
    return s.pxMachineInfo[0].GetResendPercentage();
}

void Kelto_NetTransport_System::GetBandwidth(u32& ruOut, u32& ruIn)
{
    ruOut = s.uBpsOut;
    ruIn = s.uBpsIn;
}

void Kelto_NetTransport_System::GetMaxBandwidth(u32& ruOut, u32& ruIn)
{
    ruOut = s.uBpsOutMax;
    ruIn = s.uBpsInMax;
}

// Clears the overall peaks and the resend counts of record 0, which GetServerResendPercentage
// reads. The current rates stay until the next measurement.
void Kelto_NetTransport_System::ResetStats()
{
    s.uBpsInMax = s.uBpsOutMax = 0;
    if (s.pxMachineInfo)
        s.pxMachineInfo[0].m_uResends = s.pxMachineInfo[0].m_uAcknowledged = 0;
}

// Zero and negative intervals are ignored and the old one stays, so an elapsed time that passes
// the test in MeasureBandwidth is above zero and can be divided by.
void Kelto_NetTransport_System::SetBandwidthMeasureInterval(f32 fSeconds)
{
    if (fSeconds > 0.0f)
        s.fMeasureInterval = fSeconds;
}

f32 Kelto_NetTransport_System::GetBandwidthMeasureInterval() { return s.fMeasureInterval; }

void Kelto_NetTransport_System::SetStatisticsGathering(bool bOn)
{
    // Switching on what is already on must not restart the running interval, so the counters are
    // reset on the change from off to on alone.
    if (bOn && !s.bGatherStatistics)
    {
        // What was counted while nothing measured belongs to no interval of the gathering.
        const f32 fNow = (f32)Now() / 1000.0f;
        s.fLastMeasurement = fNow;
        s.uOutsideBytesIn = s.uOutsideBytesOut = 0;
        for (u32 u = 0; s.pxMachineInfo && u < s.uMaxNumberOfMachines; ++u)
        {
            s.pxMachineInfo[u].m_uBytesOut = s.pxMachineInfo[u].m_uBytesIn = 0;
            s.pxMachineInfo[u].m_fLastMeasurement = fNow;
        }
    }
    s.bGatherStatistics = bOn;
}

bool Kelto_NetTransport_System::IsGatheringStatistics() { return s.bGatherStatistics; }
f32 Kelto_NetTransport_System::GetLastMeasurementTime() { return s.fLastMeasurement; }

// Tells whether less than half of the player's outgoing buffer is filled, so a caller can hold
// back before it runs full. A player without a machine or connection gives true, as there is no
// queue to wait for.
bool Kelto_NetTransport_System::CanSendToPlayer(u32 uPlayerGuid)
{
    const s32 iMachine = Kelto_Network::GetMachineOfPlayer(uPlayerGuid, false);
    if (!s.pxMachineInfo || iMachine < 0 || (u32)iMachine >= s.uMaxNumberOfMachines)
        return true;
    Kelto_NetConnection* pxConnection = s.pxMachineInfo[iMachine].m_pxConnection;
    if (!pxConnection)
        return true;
    return pxConnection->GetOutgoingBuffer().GetFillLevel() < 0.5f;
}

// The log shows whole seconds rounded down, so 1500 ms reads as 1; the exact value is what is
// stored.
void Kelto_NetTransport_System::SetTimeout(u32 uMSecs)
{
    Kelto_DebugPrintf("Kelto_NetTransport_System : Connection Timeout limit set to %d secs.\n", (int)(uMSecs / 1000));
    s.uTimeoutMSecs = uMSecs;
}

u32 Kelto_NetTransport_System::GetTimeout() { return s.uTimeoutMSecs; }

void Kelto_NetTransport_System::SetTimeoutsEnabled(bool bOn)
{
    Kelto_DebugPrintf("Kelto_NetTransport_System : Connection Timeout enabled : (%s).\n", bOn ? "true" : "false");
    s.bDoTimeouts = bOn;
}

bool Kelto_NetTransport_System::AreTimeoutsActive() { return s.bDoTimeouts && s.uTimeoutMSecs != 0; }
bool Kelto_NetTransport_System::IsInitialised() { return s.uReferenceCount != 0; }

// Sets a printable name in every case and returns whether the ID is one of the transport's own. An
// unknown ID gets its number as text in a static buffer, which the next call overwrites.
bool Kelto_NetTransport_System::GetMsgIDName(u16 usID, const char*& rszName)
{
    static char s_szMisc[32];
    std::snprintf(s_szMisc, sizeof(s_szMisc), "[misc (%d)]", (int)usID);
    rszName = s_szMisc;
    static const char* const s_aszNames[] = {
        "KELTO_NETTRANSPORT_MSG_ENUMHOSTS",          "KELTO_NETTRANSPORT_MSG_HOSTREPLY",
        "KELTO_NETTRANSPORT_MSG_CONNECTION_REQUEST", "KELTO_NETTRANSPORT_MSG_CONNECTION_ACCEPT",
        "KELTO_NETTRANSPORT_MSG_CONNECTION_REJECT",  "KELTO_NETTRANSPORT_MSG_CONNECTION_CLOSE",
        "KELTO_NETTRANSPORT_MSG_KEEPALIVE",          "KELTO_NETTRANSPORT_MSG_PING",
        "KELTO_NETTRANSPORT_MSG_PONG",               "KELTO_NETTRANSPORT_MSG_ACK",
        "KELTO_NETTRANSPORT_MSG_CHALLENGE_REQUEST",  "KELTO_NETTRANSPORT_MSG_CHALLENGE_RESPONSE",
        "KELTO_NETTRANSPORT_MSG_NETSIM_SETTINGS",
    };
    if (usID == KELTO_MSG_INITIALISE)
    {
        rszName = "KELTO_MSG_INITIALISE";
        return true;
    }
    // The table follows the IDs from 0xF000 to 0xF00C one by one, so its 13 entries must keep that
    // order: 0xF007 gives entry 7, the ping. A new ID needs its entry and a new upper limit
    // together.
    if (usID >= 0xF000 && usID <= 0xF00C)
    {
        rszName = s_aszNames[usID - 0xF000];
        return true;
    }
    if (usID == KELTO_NETTRANSPORT_MSG_CLIENTLIST)
    {
        rszName = "KELTO_NETTRANSPORT_MSG_CLIENTLIST";
        return true;
    }
    return false;
}

void Kelto_NetTransport_System::SetHostName(const Kelto_UnicodeChar*) {}
void Kelto_NetTransport_System::Disconnect() {}
void Kelto_NetTransport_System::OnStartGame() { Platform_NetTransport_StartGame(); }

void Kelto_NetTransport_System::AddLatencySample(Kelto_NetConnection* pxConnection, u32 uMSecs)
{
    Kelto_NetTransport_MachineInfo* pxInfo = GetMachineInfo(pxConnection);
    if (pxInfo)
        pxInfo->AddLatencySample(uMSecs);
}

// Until the game has started, the one message let through is the GUID that HandleClientAccepted
// sends. After that the project decides.
bool Kelto_NetTransport_System::IsMessageAllowed(u16 usID)
{
    return Kelto_Network::IsGameStarted() ? Project_IsMessageAllowed(usID) : usID == KELTO_MSG_VALIDCLIENTGUID;
}

u32 Kelto_NetTransport_System::GetCurrentChallenge() { return s.uCurrentChallenge; }
u32 Kelto_NetTransport_System::GetPreviousChallenge() { return s.uPreviousChallenge; }
// FillConnectionRequest hashes this value, so it has to be set before the request is filled.
void Kelto_NetTransport_System::SetCurrentChallenge(u32 uChallenge) { s.uCurrentChallenge = uChallenge; }
// Answers to the current and the previous challenge both count. A challenge therefore stays good
// for its own period and the one after it.
bool Kelto_NetTransport_System::IsChallengeAnswerValid(u32 uAnswer)
{
    return uAnswer == HashOfChallenge(s.uCurrentChallenge) || uAnswer == HashOfChallenge(s.uPreviousChallenge);
}
u32 Kelto_NetTransport_System::GetPasswordHash() { return s.uPasswordHash; }
u32 Kelto_NetTransport_System::GetPerPacketOverhead() { return s.uPerPacketOverhead; }
void Kelto_NetTransport_System::CountOutsideBytesIn(u32 uBytes) { s.uOutsideBytesIn += uBytes; }
void Kelto_NetTransport_System::CountOutsideBytesOut(u32 uBytes) { s.uOutsideBytesOut += uBytes; }

// ---------------------------------------------------------------------------
// Latency list and bandwidth

void Kelto_NetTransport_System::UpdateLatencyList()
{
    // The buffer exists only when game networking was set up for several machines, so past this
    // point the records exist too.
    if (!s.pcLatencyScratch)
    {
        KELTO_NET_REPORT("No data scratchpad, can't send latencies");
        return;
    }
    const u32 uNow = Now();
    const u32 uMachines = Kelto_Network::GetNumberOfMachines();
    // Each turn serves one client, so the interval is divided by their number to give each client
    // the same rate. With 5 machines, one of them the server, and an interval of 4000 ms, a list
    // goes out every 1000 ms and each client gets one every 4000 ms.
    const u32 uInterval = LATENCY_LIST_INTERVAL_MSECS / (uMachines > 2 ? uMachines - 1 : 1);
    if (uNow - s.uLastLatencySend <= uInterval)
        return;
    u32 uPlayers = Kelto_Network::GetNumberOfPlayers();
    KELTO_ASSERT(uPlayers <= Kelto_Network::GetMaxNumberOfPlayers(), "too many players to send pings");
    // The buffer was sized for the maximum number of players; cutting the count keeps the writes
    // inside it.
    if (uPlayers > Kelto_Network::GetMaxNumberOfPlayers())
        uPlayers = Kelto_Network::GetMaxNumberOfPlayers();
    if (uPlayers == 0)
        return;
    for (u32 u = 0; u < uPlayers; ++u)
    {
        const u32 uGuid = Kelto_Network::GetPlayerGuid(u);
        const s32 iMachine = Kelto_Network::GetMachineOfPlayer(uGuid, false);
        u32 uLatency = 0;
        // Players on the server's own machine, and those without a machine, are listed with a
        // latency of 0.
        if (iMachine > 0 && (u32)iMachine < s.uMaxNumberOfMachines)
            uLatency = s.pxMachineInfo[iMachine].m_uLatency;
        Kelto_Net_WriteU32(s.pcLatencyScratch + 8 * u, uGuid);
        Kelto_Net_WriteU32(s.pcLatencyScratch + 8 * u + 4, uLatency);
    }
    // The server's own lobby gets the same values that the clients receive in the list.
    for (u32 u = 0; u < uPlayers; ++u)
        Kelto_Lobby_System::SetPlayerPing(Kelto_Net_ReadU32(s.pcLatencyScratch + 8 * u),
                                          Kelto_Net_ReadU32(s.pcLatencyScratch + 8 * u + 4));
    if (uMachines > 1)
    {
        bool bSent = false;
        // Starts behind the machine served last and goes round the records once, ending on that
        // machine itself, so a lone client is found again each time. With 4 records and machine 2
        // served last, the order is 3, 0, 1, 2. Records without a connection are passed over.
        for (u32 uStep = 1; uStep <= s.uMaxNumberOfMachines && !bSent; ++uStep)
        {
            const u32 uMachine = (s.uLastLatencySendMachine + uStep) % s.uMaxNumberOfMachines;
            Kelto_NetConnection* pxConnection = s.pxMachineInfo[uMachine].m_pxConnection;
            if (!pxConnection)
                continue;
            KELTO_ASSERT(uMachine != s.uLastLatencySendMachine || uMachines <= 2, "Not enough machines?");
            pxConnection->SendSimpleMessage(KELTO_NETTRANSPORT_MSG_LATENCIES, false, s.pcLatencyScratch, 8 * uPlayers);
            s.uLastLatencySendMachine = uMachine;
            bSent = true;
        }
        KELTO_ASSERT(bSent, "No valid machines?");
    }
    // Set even when there was no other machine to send to, so the lobby's values are refreshed at
    // the same pace.
    s.uLastLatencySend = uNow;
}

void Kelto_NetTransport_System::MeasureBandwidth()
{
    // Once an interval has passed, turns the byte counts into rates, for each machine and for all
    // traffic together, and starts the counts again. With an interval of 5 s, 30000 bytes over 6 s
    // make 5000 bytes per second.
    const f32 fNow = (f32)Now() / 1000.0f;
    const f32 fElapsed = fNow - s.fLastMeasurement;
    if (fElapsed <= s.fMeasureInterval)
        return;
    u64 uBytesOut = s.uOutsideBytesOut;
    u64 uBytesIn = s.uOutsideBytesIn;
    for (u32 u = 0; s.pxMachineInfo && u < s.uMaxNumberOfMachines; ++u)
    {
        Kelto_NetTransport_MachineInfo& rxInfo = s.pxMachineInfo[u];
        // A machine that left during the interval adds nothing to the totals, since Clear has
        // already set its counts to 0.
        if (!rxInfo.m_pxConnection)
            continue;
        // Each machine is measured over its own span, because it may have joined in the middle of
        // the interval. The test below avoids a division by zero for one that joined at this same
        // clock reading; its rates stay as they were.
        const f32 fSpan = fNow - rxInfo.m_fLastMeasurement;
        if (fSpan > 0.0f)
        {
            rxInfo.m_uRateOut = (u32)std::lround((f64)rxInfo.m_uBytesOut / fSpan);
            rxInfo.m_uRateIn = (u32)std::lround((f64)rxInfo.m_uBytesIn / fSpan);
        }
        if (rxInfo.m_uRateOut > rxInfo.m_uMaxRateOut)
            rxInfo.m_uMaxRateOut = rxInfo.m_uRateOut;
        if (rxInfo.m_uRateIn > rxInfo.m_uMaxRateIn)
            rxInfo.m_uMaxRateIn = rxInfo.m_uRateIn;
        uBytesOut += rxInfo.m_uBytesOut;
        uBytesIn += rxInfo.m_uBytesIn;
        // The statistics display reads the rates and peaks from here; the counts start again.
        rxInfo.m_uBytesOut = rxInfo.m_uBytesIn = 0;
        rxInfo.m_fLastMeasurement = fNow;
    }
    s.uBpsOut = (unsigned)std::lround((f64)uBytesOut / fElapsed);
    s.uBpsIn = (unsigned)std::lround((f64)uBytesIn / fElapsed);
    s.uOutsideBytesIn = s.uOutsideBytesOut = 0;
    if (s.uBpsOut > s.uBpsOutMax)
        s.uBpsOutMax = s.uBpsOut;
    if (s.uBpsIn > s.uBpsInMax)
        s.uBpsInMax = s.uBpsIn;
    s.fLastMeasurement = fNow;
}

// ---------------------------------------------------------------------------
// Hooks of the connections and the socket

void Kelto_NetTransport_System::HandleClientAccepted(Kelto_NetConnection* pxConnection, const u8* pcRequest,
                                                     u32 uLatency)
{
    // The offsets read here are those FillConnectionRequest writes: the number of players at 2 and
    // the words of the player ID from 16 on. They must be changed in both places together.
    const u32 uPlayers = Kelto_Net_ReadU16(pcRequest + 2);
    const s32 iMachine = Kelto_Network::AddMachine(uPlayers);
    if (iMachine < 0)
    {
        KELTO_ASSERT(false, "Too many machines! Should have been stopped before now!");
        pxConnection->Close(0);
        return;
    }
    // AddMachine has already booked the index, so it is given back before the connection is
    // closed.
    if ((u32)iMachine >= s.uMaxNumberOfMachines)
    {
        KELTO_ASSERT(false, "too many machines");
        Kelto_Network::RemoveMachine(iMachine);
        pxConnection->Close(0);
        return;
    }
    Kelto_NetTransport_MachineInfo& rxInfo = s.pxMachineInfo[iMachine];
    rxInfo.SetConnection(pxConnection);
    // The latency known at the join fills the whole ring, so the mean starts there and moves
    // gradually with later samples.
    rxInfo.m_uLatency = uLatency;
    for (u32& ruSample : rxInfo.m_auSamples)
        ruSample = uLatency;
    Kelto_NetPlayerID xRequestID;
    for (u32 w = 0; w < Kelto_NetPlayerID::NUM_WORDS; ++w)
        xRequestID.m_auWords[w] = Kelto_Net_ReadU32(pcRequest + 16 + 4 * w);
    for (u32 u = 0; u < uPlayers; ++u)
    {
        // A game carried over from a lost host gives each player back the GUID it had.
        u32 uGuid = KELTO_GUID_UNREGISTERED;
        if (Kelto_Lobby_System::GetLobby() && Kelto_Lobby_System::IsHostMigrating())
        {
            uGuid = Kelto_Lobby_System::GetPlayerGUIDFromConnectData(xRequestID, pxConnection->GetAddress().m_uAddress);
            // The joiner chose what it sent, so its reports are counted rather than all written.
            static Kelto_ReportLimiter s_xNotMigrating;
            if (uGuid == KELTO_GUID_UNREGISTERED && s_xNotMigrating.Allow())
                KELTO_ASSERT(uGuid != KELTO_GUID_UNREGISTERED, "Connecting player not migrating?");
        }
        // Covers the ordinary join as well as a migrating game in which no earlier GUID was found.
        if (uGuid == KELTO_GUID_UNREGISTERED)
            uGuid = Kelto_Network::AllocatePlayerGuid(true);
        Kelto_Network::AddPlayerToMachine(uGuid, iMachine);
        // Tells the client which GUID it plays under. Delivery is guaranteed because
        // IsMessageAllowed lets no other message through before the game starts.
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_VALIDCLIENTGUID, 4, 0);
        if (pxMessage)
        {
            pxMessage->WriteU32(0, uGuid);
            pxMessage->SetToGuid(KELTO_GUID_PLAYERS_CLIENTMACHINE);
            pxMessage->SetFromGuid(uGuid);
            pxMessage->SetGuaranteedDelivery(true);
            Kelto_Network::SendMessage(pxMessage, true, true);
        }
        Project_OnPlayerConnecting(pxConnection->GetAddress(), pxConnection->GetPort(), uGuid);
        // The lobby's host notes the GUID beside the connecting player's ID and address, which
        // ties the lobby member to the player in the game.
        if (Kelto_Lobby_System::GetLobby() && Kelto_Lobby_System::IsHost())
            Kelto_Lobby_System::SetPlayerGUIDFromConnectData(xRequestID, pxConnection->GetAddress().m_uAddress, uGuid);
    }
}

void Kelto_NetTransport_System::HandleConnectResult(Kelto_NetConnection* pxConnection, bool bRejected,
                                                    const u8* pcReason, u32 uSize)
{
    Kelto_Network::SetConnecting(false);
    if (bRejected)
    {
        // A reject normally carries a reason of four bytes. One of another size cannot be read
        // that way and is reported as a version mismatch.
        Kelto_Network::SetDisconnectReason(uSize == 4 && pcReason ? Kelto_Net_ReadU32(pcReason) : (u32)KELTO_NDR_VERSION);
        s.uConnectState = 0;
    }
    else if (s.pxMachineInfo && s.pxMachineInfo[0].m_pxConnection != pxConnection)
    {
        Kelto_Network::SetConnected(true);
        // Reached when record 0 does not hold this connection yet, so a repeated accept does not
        // attach it a second time and trip the assertion in SetConnection.
        s.pxMachineInfo[0].SetConnection(pxConnection);
        // Unlike on the server, no latency is known yet. The samples start at 0, and the mean
        // climbs to the real value as the ring fills.
        s.pxMachineInfo[0].m_uLatency = 0;
        for (u32& ruSample : s.pxMachineInfo[0].m_auSamples)
            ruSample = 0;
        s.uConnectState = 4;
    }
    Platform_NetTransport_OnConnected();
}

// The client's side of losing its server. Record 0 is cleared when it holds this connection; an
// attempt that was never accepted has no record, but its connecting state is still reset below.
void Kelto_NetTransport_System::HandleServerConnectionClosed(Kelto_NetConnection* pxConnection)
{
    if (s.pxMachineInfo)
    {
        KELTO_ASSERT(!s.pxMachineInfo[0].m_pxConnection || s.pxMachineInfo[0].m_pxConnection == pxConnection,
                     "unexpected connection ptr");
        if (s.pxMachineInfo[0].m_pxConnection == pxConnection)
            s.pxMachineInfo[0].Clear();
    }
    // The first reason recorded stands: a more exact one, such as that of a reject, is not
    // replaced by the close that follows it.
    if (Kelto_Network::GetLastDisconnectReason() == KELTO_NDR_NOTDISCONNECTED)
    {
        const u32 uReason = DisconnectReasonForClose(pxConnection->GetCloseReason());
        if (uReason != KELTO_NDR_NOTDISCONNECTED)
            Kelto_Network::SetDisconnectReason(uReason);
    }
    s.uConnectState = 0;
    Kelto_Network::SetConnected(false);
    Kelto_Network::SetConnecting(false);
    Platform_NetTransport_OnDisconnected();
}

// The server's side of losing a client. A connection without a record has no players to drop, and
// as Clear cuts the link at the end, a second call for the same connection does nothing.
void Kelto_NetTransport_System::HandleClientConnectionClosed(Kelto_NetConnection* pxConnection)
{
    Kelto_NetTransport_MachineInfo* pxInfo = pxConnection->GetMachineInfo();
    if (!pxInfo)
        return;
    const s32 iMachine = GetMachineIndex(pxInfo);
    if (iMachine < 0)
        return;
    // The project hears of each dropped player before RemoveMachine, while the players can still
    // be found by their machine.
    for (u32 u = 0; u < Kelto_Network::GetNumberOfPlayers(); ++u)
    {
        const u32 uGuid = Kelto_Network::GetPlayerGuid(u);
        if (Kelto_Network::GetMachineOfPlayer(uGuid, false) == iMachine)
            Project_OnPlayerDropped(uGuid);
    }
    Kelto_Network::RemoveMachine(iMachine);
    pxInfo->Clear();
}

// Takes the socket out of use: with pxSocket null, sends are refused and Update passes the socket
// over. The object is parked for Shutdown rather than destroyed, because the caller still holds
// the pointer. No replacement is opened here.
void Kelto_NetTransport_System::HandleSocketError(Kelto_NetSocket* pxSocket)
{
    KELTO_ASSERT(false, "fatal error on network socket");
    KELTO_ASSERT(pxSocket == s.pxSocket, "unexpected socket ptr");
    if (pxSocket == s.pxSocket && s.bCreatedSocket)
        s.pxFailedSocket = s.pxSocket;
    s.pxSocket = nullptr;
    Kelto_Network::SetConnected(false);
    Kelto_Network::SetConnecting(false);
}

// Takes the latency list and passes the rest to the platform. The result tells whether the message
// was recognised; a latency list counts as recognised even when it is ignored for coming from
// someone other than this client's server.
bool Kelto_NetTransport_System::HandleOtherTransportMessage(const Kelto_NetAddress& rxAddress, u16 usPort,
                                                            const u8* pcPayload, u32 uSize)
{
    if (uSize >= 2 && Kelto_Net_ReadU16(pcPayload) == KELTO_NETTRANSPORT_MSG_LATENCIES)
    {
        // Pings for the lobby's list only; a client takes them from its own server.
        if (!Kelto_Network::IsServer() && Kelto_Lobby_System::GetLobby() && s.pxMachineInfo &&
            s.pxMachineInfo[0].m_pxConnection && s.pxMachineInfo[0].m_pxConnection->GetAddress() == rxAddress &&
            s.pxMachineInfo[0].m_pxConnection->GetPort() == usPort)
            for (u32 uAt = 4; uAt + 8 <= uSize; uAt += 8)
                Kelto_Lobby_System::SetPlayerPing(Kelto_Net_ReadU32(pcPayload + uAt), Kelto_Net_ReadU32(pcPayload + uAt + 4));
        return true;
    }
    return Platform_NetTransport_HandleCustomMessage(rxAddress, usPort, pcPayload, uSize);
}

// The request counts as handled whatever the game finder makes of it; HandleHostReply does the
// same for replies.
bool Kelto_NetTransport_System::HandleEnumHostsRequest(const Kelto_NetAddress& rxAddress, u16 usPort,
                                                       const u8* pcDatagram, u32 uSize)
{
    Kelto_LanGameFinder::HandleEnumHostsRequest(rxAddress, usPort, pcDatagram, uSize);
    return true;
}

bool Kelto_NetTransport_System::HandleHostReply(const Kelto_NetAddress& rxAddress, u16 usPort, const u8* pcDatagram,
                                                u32 uSize)
{
    Kelto_LanGameFinder::HandleHostReply(rxAddress, usPort, pcDatagram, uSize);
    return true;
}

// ---------------------------------------------------------------------------
// Session search

bool Kelto_NetTransport_System::StartSessionSearch(bool bNoBroadcast)
{
    if (!bNoBroadcast)
    {
        KELTO_ASSERT(s.pxSocket, "no socket");
        if (!s.pxSocket)
            return false;
        s.pxSocket->SetBroadcast(true);
    }
    // Frees the records of an earlier search before its array is replaced; otherwise they would be
    // lost.
    StopSessionSearch();
    s.uNumSessions = 0;
    // The trailing parentheses set all the slots to null. The array's existence is also what marks
    // the search as running, even if the first broadcast below fails.
    s.ppxSessions = KELTO_NEW Kelto_NetTransport_SessionInfo*[uKELTO_NETWORK_MAX_NUMBER_OF_SESSIONS]();
    return SendEnumHostsBroadcast();
}

// Deletes the found hosts and ends the search; harmless when none is running. Pointers given out
// by GetSessionInfo are invalid afterwards.
void Kelto_NetTransport_System::StopSessionSearch()
{
    if (!s.ppxSessions)
        return;
    for (u32 u = 0; u < s.uNumSessions; ++u)
        delete s.ppxSessions[u];
    delete[] s.ppxSessions;
    s.ppxSessions = nullptr;
    s.uNumSessions = 0;
}

// Keeps the search alive by asking again, drops hosts that no longer answer and passes the rest to
// the session system. It does nothing unless a search is running.
void Kelto_NetTransport_System::UpdateSessionSearch()
{
    KELTO_ASSERT(IsInitialised(), "Kelto Network Transport System not initialised");
    KELTO_ASSERT(Kelto_Network_Session_System::IsInitialised(), "Kelto Network Session System not initialised");
    if (!IsInitialised() || !Kelto_Network_Session_System::IsInitialised() || !s.ppxSessions)
        return;
    const f32 fNow = Kelto_Timers::GetRealTime();
    // Hosts are asked every 1.5 s and a record lives for 2 s, so each round must be answered. A
    // host heard at 0.1 s and asked again at 1.5 s has until 2.1 s to reply before it leaves the
    // list.
    if (fNow - s.fLastEnumHostsBroadcast > 1.5f)
        SendEnumHostsBroadcast();
    for (u32 u = 0; u < s.uNumSessions;)
    {
        Kelto_NetTransport_SessionInfo* pxSession = s.ppxSessions[u];
        if (fNow - pxSession->GetTimeReceived() > 2.0f)
        {
            delete pxSession;
            // The last record fills the gap, and u is not advanced, so the moved record is
            // examined next. With 4 records and number 1 expired, record 3 moves to 1, the count
            // becomes 3 and slot 3 is set to null. The order of the hosts can change this way.
            s.ppxSessions[u] = s.ppxSessions[--s.uNumSessions];
            s.ppxSessions[s.uNumSessions] = nullptr;
            continue;
        }
        // Holds pointers into the record's own buffers, so the record has to stay alive for as
        // long as xSource is used.
        Kelto_Network_SessionSource xSource;
        xSource.m_uHostAddress = pxSession->m_xAddress.m_uAddress;
        xSource.m_uHostUserID = pxSession->m_xAddress.m_uSteamID;
        xSource.m_usPort = pxSession->m_usPort;
        xSource.m_usExtra = pxSession->m_usExtra;
        xSource.m_ucPlayers = pxSession->m_ucPlayers;
        xSource.m_ucMaxPlayers = pxSession->m_ucMaxPlayers;
        xSource.m_uPing = pxSession->m_uPing;
        xSource.m_uHostSessionValue = pxSession->m_uSessionID;
        xSource.m_szName = pxSession->m_acHostName;
        xSource.m_apBlocks[0] = pxSession->m_pcPlatformData;
        xSource.m_auBlockSizes[0] = pxSession->m_uPlatformDataSize;
        xSource.m_apBlocks[1] = pxSession->m_pcSessionData;
        xSource.m_auBlockSizes[1] = pxSession->m_uSessionDataSize;
        xSource.m_apBlocks[2] = pxSession->m_pcLobbyData;
        xSource.m_auBlockSizes[2] = pxSession->m_uLobbyDataSize;
        Kelto_Network_Session_System::SetSession(u, xSource);
        ++u;
    }
    // Slots behind the found hosts may still show sessions from an earlier update and are emptied.
    for (u32 u = s.uNumSessions; u < uKELTO_NETWORK_MAX_NUMBER_OF_SESSIONS; ++u)
        Kelto_Network_Session_System::ClearSession(u);
    Kelto_Network_Session_System::SetNumberOfSessions(s.uNumSessions);
}

bool Kelto_NetTransport_System::SendEnumHostsBroadcast()
{
    Kelto_DebugPrintf("Sending an enum hosts broadcast.\n");
    return Kelto_LanGameFinder::BroadcastEnumHosts();
}

bool Kelto_NetTransport_System::IsSessionSearchRunning() { return s.ppxSessions != nullptr; }
u32 Kelto_NetTransport_System::GetNumSessionInfos() { return s.uNumSessions; }

Kelto_NetTransport_SessionInfo* Kelto_NetTransport_System::GetSessionInfo(u32 uIndex)
{
    return s.ppxSessions && uIndex < s.uNumSessions ? s.ppxSessions[uIndex] : nullptr;
}

// Takes ownership of the record in every case: it is stored, or deleted when it has no place. The
// caller must not use the pointer afterwards. A new reply from a known host replaces the old
// record, which is how its time of receipt stays fresh; when the list is full, new hosts are
// dropped.
void Kelto_NetTransport_System::StoreSession(Kelto_NetTransport_SessionInfo* pxSession)
{
    if (!pxSession)
        return;
    if (!s.ppxSessions)
    {
        delete pxSession;
        return;
    }
    for (u32 u = 0; u < s.uNumSessions; ++u)
    {
        if (s.ppxSessions[u]->IsSameHost(*pxSession))
        {
            delete s.ppxSessions[u];
            s.ppxSessions[u] = pxSession;
            return;
        }
    }
    if (s.uNumSessions < uKELTO_NETWORK_MAX_NUMBER_OF_SESSIONS)
        s.ppxSessions[s.uNumSessions++] = pxSession;
    else
        delete pxSession;
}

// SendEnumHostsBroadcast does not note the time itself. It has to be set here after a broadcast,
// or UpdateSessionSearch would send again at each call once 1.5 s have passed.
void Kelto_NetTransport_System::SetLastEnumHostsBroadcastTime(f32 fSeconds) { s.fLastEnumHostsBroadcast = fSeconds; }
f32 Kelto_NetTransport_System::GetLastEnumHostsBroadcastTime() { return s.fLastEnumHostsBroadcast; }

// Asks the project for its current session data. The buffer stays the transport's, so the caller
// must not free it, and the next build or Shutdown may replace or free it. Without data the result
// is null and the size 0.
const u8* Kelto_NetTransport_System::BuildSessionData(u32& ruSize)
{
    Project_GetSessionData(s.pcSessionData, s.uSessionDataSize);
    ruSize = s.pcSessionData ? s.uSessionDataSize : 0;
    return s.pcSessionData;
}

void Kelto_NetTransport_System::HandleTestNetMsgBroadcast(const Kelto_NetAddress& rxAddress, u16 usPort,
                                                          const u8* pcDatagram, u32 uSize)
{
    // The datagram carries no checksum and its sender is easily forged: only the local network
    // may send one, and a flood of them costs a handful of lines.
    if (!pcDatagram || !Kelto_LanGameFinder::IsLocalNetworkAddress(rxAddress))
        return;
    // One count for all of them: a datagram's lines are written together or not at all.
    static Kelto_ReportLimiter s_xReceived;
    u32 uUnwritten = 0;
    const bool bReport = s_xReceived.Allow(&uUnwritten);
    if (bReport)
        Kelto_DebugPrintLimited(uUnwritten, "Received a test net msg broadcast from %s.\n",
                                Kelto_NetUtilities::GetAddressString(rxAddress, usPort));
    const char* szIgnored = nullptr;
    // The length is tested first, so the reads at 2, 4 and 6 stay inside the datagram. One shorter
    // than 8 bytes is reported under the sequence number's message.
    if (uSize < 8 || Kelto_Net_ReadU16(pcDatagram) != 0)
        szIgnored = "ignoring test net msg broadcast - bad sequence number.\n";
    else if (Kelto_Net_ReadU16(pcDatagram + 2) != (u16)(Project_GetGameValue() & 0xFFFF))
        szIgnored = "ignoring test net msg broadcast - wrong game.\n";
    else if (Kelto_Net_ReadU16(pcDatagram + 4) != KELTO_NETTRANSPORT_MSG_TEST_BROADCAST)
        szIgnored = "ignoring test net msg broadcast - wrong msg ID.\n";
    else if (Kelto_Net_ReadU16(pcDatagram + 6) != Project_GetGameID())
        szIgnored = "ignoring test net msg broadcast - wrong game version.\n";
    if (szIgnored)
    {
        if (bReport)
            Kelto_DebugPrintf("%s", szIgnored);
        return;
    }
    // The payload behind the 8 header bytes is compared in each case; bReport limits just the
    // reporting of a mismatch.
    if (!Kelto_UnitTest_NetMsg_MatchesReceivedTestData(pcDatagram + 8, uSize - 8) && bReport &&
        Kelto_Assert_ReportLimited(__FILE__, __LINE__, 0, "netmsg data sent over network doesn't match"))
        Kelto_Debug_Break();
}

// Folds the 32-bit hash into 16 bits by combining its halves with exclusive or, so that all its
// bits count: 0x12345678 gives 0x1234 ^ 0x5678 = 0x444C. A payload over the limit gives 0, which
// callers must not take for a real checksum.
u16 Kelto_NetTransport_System::CalculateChecksum(const u8* pcPayload, u32 uLength)
{
    if (uLength > KELTO_NETTRANSPORT_MAX_CHECKSUMMED_PAYLOAD)
    {
        KELTO_ASSERT(false, "packet too long");
        return 0;
    }
    const u32 uHash = Kelto_GetHashID_Bytes(pcPayload, uLength);
    return (u16)((uHash >> 16) ^ (uHash & 0xFFFFu));
}

// Writes the request with which a machine asks to join. The buffer must hold
// GetConnectionRequestSize bytes. The player count is fixed at 1, and the answer to the challenge
// is made from the current one, so that must be set first.
void Kelto_NetTransport_System::FillConnectionRequest(u8* pcRequest)
{
    // Leaves no stray memory in bytes that the writes below may not cover, such as space between
    // the ID's words and offset 56.
    std::memset(pcRequest, 0, GetConnectionRequestSize());
    Kelto_Net_WriteU16(pcRequest, Project_GetGameID());
    Kelto_Net_WriteU16(pcRequest + 2, 1);
    Kelto_Net_WriteU32(pcRequest + 4, s.uPasswordHash);
    Kelto_Net_WriteU32(pcRequest + 8, s.uSessionID);
    Kelto_Net_WriteU32(pcRequest + 12, HashOfChallenge(s.uCurrentChallenge));
    Kelto_NetPlayerID xID;
    Kelto_NetUtilities::GetLocalPlayerID(&xID);
    // The words have to end by offset 56, where the size of the connect data follows, which leaves
    // room for ten of them.
    for (u32 u = 0; u < Kelto_NetPlayerID::NUM_WORDS; ++u)
        Kelto_Net_WriteU32(pcRequest + 16 + 4 * u, xID.m_auWords[u]);
    Kelto_Net_WriteU32(pcRequest + 56, Project_GetConnectDataSize());
    Kelto_Net_WriteU32(pcRequest + 60, 0);
    // The project's own data follows the fixed part and has to keep to the size it reported, for
    // which the buffer was allocated.
    Project_WriteConnectData(pcRequest + KELTO_NETTRANSPORT_CONNECTION_REQUEST_SIZE);
}

u32 Kelto_NetTransport_System::GetConnectionRequestSize()
{
    return Project_GetConnectDataSize() + KELTO_NETTRANSPORT_CONNECTION_REQUEST_SIZE;
}
