#ifndef KELTO_NETTRANSPORT_SYSTEM_H
#define KELTO_NETTRANSPORT_SYSTEM_H

// The UDP transport under the network system: the one datagram socket, the
// table of machines (each with its connection), the challenge values and
// session id of the join handshake, the client's connect state, latency
// pings and the server's latency list, and bandwidth figures. The network
// system reaches it through the platform network hooks. Static; main thread.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/network/kelto_netaddress.h"

class Kelto_Message;
class Kelto_NetConnection;
class Kelto_NetSocket;
class Kelto_NetTransport_SessionInfo;
struct Kelto_NetPlayerID;

struct Kelto_NetTransport_MachineInfo
{
    static const u32 NO_LATENCY = 999;
    static const u32 NUM_SAMPLES = 4;

    Kelto_NetTransport_MachineInfo() { Reset(); }
    void Reset();
    bool IsValid() const { return m_pxConnection != nullptr; }
    void SetConnection(Kelto_NetConnection* pxConnection);
    void Clear();
    void AddLatencySample(u32 uMSecs);
    u32 GetResendPercentage() const;

    Kelto_NetConnection* m_pxConnection;
    u32 m_uLatency;
    u32 m_auSamples[NUM_SAMPLES];
    u32 m_uSampleIndex;
    u32 m_uLastPingTime;
    f32 m_fLastMeasurement;
    u32 m_uBytesOut;
    u32 m_uBytesIn;
    u32 m_uRateOut;
    u32 m_uRateIn;
    u32 m_uMaxRateOut;
    u32 m_uMaxRateIn;
    u32 m_uResends;
    u32 m_uAcknowledged;
};

class Kelto_NetTransport_System
{
public:
    static const u32 KELTO_NETTRANSPORT_SYSTEM_BUFFERSIZE = 2048;
    static const u32 CHALLENGE_RENEWAL_MSECS = 5000;
    static const u32 PING_INTERVAL_MSECS = 2000;
    static const u32 LATENCY_LIST_INTERVAL_MSECS = 2000;

    static void RegisterConsoleItems();

    static bool Initialise();
    static void Shutdown();
    static bool InitialiseGameNetworking();
    static void ShutdownGameNetworking();
    // On a server, drops as timed out every machine that has been silent for seconds while its
    // lobby player is still in the game: a machine that stalled in a match's last seconds, which
    // the lobby's post-game would otherwise wait for.
    static void DropSilentMachines();
    static Kelto_NetSocket* CreateSocket();
    static bool HasSocket();
    static Kelto_NetSocket* GetSocket();
    static u16 GetPort();
    // The default port that the open socket found in use (another server on this machine) before
    // it fell back to its port; 0 when it took the port it wanted.
    static u16 GetFallbackFromPort();
    // The port to bind at the next Initialise (0: the default port with its fallback).
    static void SetLocalPort(u16 usPort);
    // The UDP port to use from now on; a port other than 0 is kept when the socket goes.
    static void SetPort(u16 usPort);
    static void SetKeepPort(bool bKeep, u16 usPort);
    static void SetGamePort(u16 usPort);
    static u16 GetGamePort();
    static u32 GetLocalAddress(u32 uAdapter);
    static const char* GetLocalAddressString(u32 uAdapter);
    static void RemoveSocket();

    static void Update();
    static void EndOfFrameUpdate();

    static bool StartHosting(bool bOnline);
    static void StopHosting();
    static void SetAnswerEnumHosts(bool bOn);
    static bool IsAnsweringEnumHosts();
    static void ConnectToServer(const Kelto_NetAddress& rxAddress);
    static void SetPassword(const char* szPassword);
    static void SetMachineClosed(s32 iMachine, f32 fSeconds);
    static u32 GetSessionID();
    static void SetSessionID(u32 uSessionID);
    static u32 GetConnectState();

    static void SendMessageToServer(const Kelto_Message* pxMessage);
    static void SendMessageToMachine(s32 iMachine, const Kelto_Message* pxMessage);
    static void SendMessageToAllClients(const Kelto_Message* pxMessage);
    static bool SendRawMessage(const void* pData, u32 uSize, const Kelto_NetAddress& rxAddress, u16 usPort,
                               bool bReliable);

    static Kelto_NetTransport_MachineInfo* GetMachineInfo(u32 uIndex);
    static Kelto_NetTransport_MachineInfo* GetMachineInfo(const Kelto_NetConnection* pxConnection);
    static s32 GetMachineIndex(const Kelto_NetTransport_MachineInfo* pxInfo);
    static u32 GetMaxNumberOfMachines();
    static u32 GetMachineLatency(u32 uMachine);
    static u32 GetMachineResendPercentage(u32 uMachine);
    static u32 GetMachineTimeSinceLastReceive(u32 uMachine);
    static u32 GetShortestTimeSinceLastReceive();
    static u32 GetServerLatency();
    static u32 GetServerResendPercentage();
    static void GetBandwidth(u32& ruOut, u32& ruIn);
    static void GetMaxBandwidth(u32& ruOut, u32& ruIn);
    static void ResetStats();
    static void SetBandwidthMeasureInterval(f32 fSeconds);
    static f32 GetBandwidthMeasureInterval();
    static bool CanSendToPlayer(u32 uPlayerGuid);
    static void SetTimeout(u32 uMSecs);
    static u32 GetTimeout();
    static void SetTimeoutsEnabled(bool bOn);
    static bool AreTimeoutsActive();
    static bool IsInitialised();
    static bool GetMsgIDName(u16 usID, const char*& rszName);
    static void SetHostName(const Kelto_UnicodeChar* szName);
    static void Disconnect();
    static void OnStartGame();
    static void AddLatencySample(Kelto_NetConnection* pxConnection, u32 uMSecs);
    static bool IsMessageAllowed(u16 usID);
    // While on, the bandwidth is measured every measurement interval; switching it on starts the
    // counts again, so that the first measurement spans only time spent gathering.
    static void SetStatisticsGathering(bool bOn);
    static bool IsGatheringStatistics();
    // When the last measurement was taken, in seconds since the start (0 before the first).
    static f32 GetLastMeasurementTime();

    // The search for games on the local network: the hosts that answer are kept
    // (at most 16) and published to the session table.
    static bool StartSessionSearch(bool bNoBroadcast);
    static void StopSessionSearch();
    static void UpdateSessionSearch();
    static bool SendEnumHostsBroadcast();
    static bool IsSessionSearchRunning();
    static u32 GetNumSessionInfos();
    static Kelto_NetTransport_SessionInfo* GetSessionInfo(u32 uIndex);
    // Takes the record: it replaces a record of the same host, else is appended while there is room,
    // else deleted.
    static void StoreSession(Kelto_NetTransport_SessionInfo* pxSession);
    static void SetLastEnumHostsBroadcastTime(f32 fSeconds);
    static f32 GetLastEnumHostsBroadcastTime();
    // The game's session data block for host replies, rebuilt by the game at each call.
    static const u8* BuildSessionData(u32& ruSize);

    // Challenge values of the handshake: the server's current and previous ones,
    // and on a client the one its server handed out.
    static u32 GetCurrentChallenge();
    static u32 GetPreviousChallenge();
    static void SetCurrentChallenge(u32 uChallenge);
    // Whether a connection request's answer matches the current or the previous challenge.
    static bool IsChallengeAnswerValid(u32 uAnswer);
    static u32 GetPasswordHash();
    static u32 GetPerPacketOverhead();
    static void CountOutsideBytesIn(u32 uBytes);
    static void CountOutsideBytesOut(u32 uBytes);

    // Hooks for the connections and the socket.
    static void HandleClientAccepted(Kelto_NetConnection* pxConnection, const u8* pcRequest, u32 uLatency);
    static void HandleConnectResult(Kelto_NetConnection* pxConnection, bool bRejected, const u8* pcReason,
                                    u32 uSize);
    static void HandleServerConnectionClosed(Kelto_NetConnection* pxConnection);
    static void HandleClientConnectionClosed(Kelto_NetConnection* pxConnection);
    static void HandleSocketError(Kelto_NetSocket* pxSocket);
    static bool HandleOtherTransportMessage(const Kelto_NetAddress& rxAddress, u16 usPort, const u8* pcPayload,
                                            u32 uSize);
    // Enumeration requests and host replies come as whole datagrams (serial and checksum included).
    static bool HandleEnumHostsRequest(const Kelto_NetAddress& rxAddress, u16 usPort, const u8* pcDatagram,
                                       u32 uSize);
    static bool HandleHostReply(const Kelto_NetAddress& rxAddress, u16 usPort, const u8* pcDatagram, u32 uSize);
    static void HandleTestNetMsgBroadcast(const Kelto_NetAddress& rxAddress, u16 usPort, const u8* pcDatagram,
                                          u32 uSize);
    static u16 CalculateChecksum(const u8* pcPayload, u32 uLength);
    // Writes the request (GetConnectionRequestSize bytes) for the local player.
    static void FillConnectionRequest(u8* pcRequest);
    static u32 GetConnectionRequestSize();

    // The game's answers.
    static u16 Project_GetGameID();
    static u32 Project_GetGameValue();
    // Creates the block on first use (null pointer) and fills it.
    static void Project_GetSessionData(u8*& rpcData, u32& ruSize);
    static u32 Project_GetConnectDataSize();
    static void Project_WriteConnectData(u8* pcBuffer);
    static bool Project_CheckConnectData(const u8* pcData, u32& ruRefusalReason);
    static void Project_OnPlayerConnecting(const Kelto_NetAddress& rxAddress, u16 usPort, u32 uPlayerGuid);
    static void Project_OnPlayerDropped(u32 uPlayerGuid);
    static void Project_Update();
    static bool Project_IsMessageAllowed(u16 usID);

private:
    static void UpdateLatencyList();
    static void MeasureBandwidth();
    static bool Connect(const Kelto_NetAddress& rxAddress, u16 usPort);
    static void SendEngineMessage(const Kelto_Message* pxMessage, s32 iMachine);
    static u32 BuildEngineDatagram(const Kelto_Message* pxMessage);
};

#endif
