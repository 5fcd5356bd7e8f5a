#ifndef KELTO_NETWORK_H
#define KELTO_NETWORK_H

// The centre of all messaging. One static system per game: it owns the
// message pool, the machines with their players and the player GUIDs, and the
// incoming queue; it routes every message by its destination GUID to the
// machine handlers, the entity system (entities and players) or other
// machines; and it runs the frame steps "Network Update" (receive and
// dispatch) and "Network End Of Frame Update" (the send tick).
//
// Machine 0 is always this machine. On the server every other machine is a
// connected client machine; on a client everything that leaves goes to the
// server. Main thread only, no locks.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/network/kelto_message.h"

struct Kelto_Message_RawHeader;
class Kelto_MsgBuffManager;
typedef void (*Kelto_Network_CreationCompleteCallback)(u32 uPlayerGuid);

typedef void (*Kelto_Network_MessageHandler)(Kelto_Message* pxMessage);

// How much of each message crossing the wire the message log writes.
enum Kelto_MsgLogLevel
{
    MSG_LOG_LEVEL_NONE = 0,
    MSG_LOG_LEVEL_HEADER_ONLY = 1,
    MSG_LOG_LEVEL_EXPAND_PACKED_MESSAGES = 2,
    MSG_LOG_LEVEL_EXPAND_NETMSG_CONTENTS = 3,
    MSG_LOG_LEVEL_NUM_LEVELS = 4,
};

struct Kelto_Network_InitParams
{
    bool bExternalNetwork = false;
    bool bServer = false;
    // Given exactly when bServer is set.
    Kelto_Network_MessageHandler pfnProjectServerMessageHandler = nullptr;
    Kelto_Network_MessageHandler pfnProjectClientMessageHandler = nullptr;
    // 0: a dedicated server.
    u32 uNumberOfLocalPlayers = 0;
    u32 uMaxNumberOfPlayers = 0;
    u32 uMaxNumberOfMachines = 0;
    const char* szIPAddressToConnectTo = nullptr;
};

class Kelto_Network
{
public:
    static const u32 MESSAGE_POOL_SIZE = 1000;
    static const u32 MESSAGE_DATA_BUFFER_SIZE = 1024;
    static const u32 uKELTO_MAX_PLAYERS_PER_MACHINE = 4;
    static const u32 RECYCLER_CAPACITY = 32;
    // GUIDs 1000 to 1031 are the ones the recycler hands out again.
    static const u32 RECYCLER_HIGHEST_GUID = 1031;
    static const u32 RECYCLER_DELAY_MSECS = 30000;
    // Nested deliveries beyond this depth are refused by the entity system.
    static const u32 MAX_DELIVERY_DEPTH = 20;

    // Life cycle. Initialise answers false, with everything it made undone,
    // when hosting or connecting cannot start.
    static bool Initialise(const Kelto_Network_InitParams& xParams);
    static void Shutdown();
    static void StartGame();
    // The game marks its networked game stopped while a level loads or restarts, and
    // running again once its players are being brought in.
    static void SetGameRunning(bool bRunning);
    static void Update();
    static void EndOfFrameUpdate();

    // Queries; safe in any state.
    static bool IsNetworkInitialised();
    static bool IsServer();
    static bool IsClient();
    static bool IsExternalNetworkActive();
    // The game runs over the internet (not the local network).
    static bool IsInternetGame();
    static bool IsDedicatedServer();
    static bool IsWaitingForClientGuid();
    static bool IsGameStarted();
    static bool IsSendTickDue();
    static u32 GetNumberOfPlayers();
    static u32 GetMaxNumberOfPlayers();
    static u32 GetNumberOfMachines();
    static u32 GetMaxNumberOfMachines();
    static u32 GetPeakNumberOfPlayers();
    static bool IsConnected();
    static bool IsConnecting();
    static u32 GetLastDisconnectReason();
    static u32 GetInitialClientGuid();
    static u32 GetLastClientGuid();
    static void ResetNextClientGuid();
    static void SetConnected(bool bConnected);
    static void SetConnecting(bool bConnecting);
    static void SetDisconnectReason(u32 uReason);
    // Set while one player's machine alone must get what is sent; 999 clears it.
    static void SetRedirectGuid(u32 uPlayerGuid);
    static u32 GetRedirectGuid();
    // The GUID the server gave this client machine; a later one replaces an earlier one.
    static void SetClientGuidsReceived(u32 uGuid);
    static Kelto_Network_MessageHandler GetProjectServerMessageHandler();
    static Kelto_Network_MessageHandler GetProjectClientMessageHandler();
    // Sees every message that arrived from another machine as it is queued, before anything
    // routes it; for tests and tools that stand in for a machine. Null removes it.
    static void SetReceivedMessageObserver(Kelto_Network_MessageHandler pfnObserver);

    // Machines, players and GUIDs (server side unless stated).
    static s32 AddMachine(u32 uMaxPlayers);
    static bool RemoveMachine(s32 iMachine);
    static void AddPlayerToMachine(u32 uPlayerGuid, s32 iMachine);
    static u32 AllocatePlayerGuid(bool bForAnotherMachine);
    static u32 GetPlayerGuid(u32 uIndex);
    static s32 GetMachineOfPlayer(u32 uPlayerGuid, bool bIncludeGamePlayers);
    static bool IsPlayerOnAMachine(u32 uPlayerGuid, bool bIncludeGamePlayers);
    static bool RemovePlayer(u32 uPlayerGuid, u32 uReason);
    static f32 GetServerLatency();
    static f32 GetPlayerLatency(u32 uPlayerGuid);
    static void GetBandwidth(f32& rfSent, f32& rfReceived);
    static void GetMaxBandwidth(f32& rfSent, f32& rfReceived);
    static f32 GetPacketLoss();
    static u32 GetTimeSinceLastMessage();
    static void SetHostName(const Kelto_UnicodeChar* szName);
    static const Kelto_UnicodeChar* GetHostName();
    static u32 FindPlayerGuidByName(const Kelto_UnicodeChar* szName, bool bFlag);
    static const Kelto_UnicodeChar* GetPlayerName(u32 uPlayerGuid);

    // Starting and ending the connection.
    static bool StartServer();
    static void StopServer();
    static void ConnectToServer(const char* szAddress);
    static void DisconnectFromServer();

    // Messages. Pool exhaustion gives null: callers drop what they were about to send.
    static Kelto_Message* AllocateMessage(u16 usID, u32 uDataSize, u16 usClassification, const void* pData = nullptr);
    static void FreeMessage(Kelto_Message* pxMessage);
    static Kelto_Message* CopyMessage(const Kelto_Message* pxSource, bool bShareData);
    static void ForwardMessage(const Kelto_Message* pxMessage, u32 uToGuid, u32 uFromGuid, bool bGuaranteed,
                               bool bStampTime);
    static u32 GetNumMessagesAllocated();

    static void SendMessage(Kelto_Message* pxMessage, bool bFreeAfterSending, bool bStampTime);
    static void SendMessageToClient(Kelto_Message* pxMessage, u32 uPlayerGuid, bool bFreeAfterSending);
    static void SendToServer(Kelto_Message* pxMessage);
    static void SendToAllClientMachines(Kelto_Message* pxMessage);
    static void SendToMachine(Kelto_Message* pxMessage, s32 iMachine);
    static void SendToAllClientMachinesUnlessTaken(Kelto_Message* pxMessage);
    static void AddMessage(Kelto_Message* pxMessage);
    static void FlushMessageBuffers();
    static Kelto_MsgBuffManager* GetMsgBuffManager();
    static bool IsNetMsgUpdateMessage(u16 usID, u16 usClassification);

    // A datagram's message; guaranteed when the datagram was. The data holds the size the
    // header gives. The source machine is the sender's handle (-1 when unknown, which
    // fails every check that needs it).
    static void ReceiveRawMessage(const Kelto_Message_RawHeader& xHeader, const void* pData, bool bGuaranteed,
                                  s32 iSourceMachine = -1);
    // Hands every entry of a KELTO_MSG_PACKEDMESSAGES to AddMessage and frees it.
    static void UnpackMessages(Kelto_Message* pxPacked);

    // What a client may send: on the server a received message whose From is a player
    // that is not on the sending machine, whose To is a destination clients never send
    // over the wire, or which only the server itself may send is refused (reported, with
    // repeats counted).
    static bool AcceptsRemoteMessage(const Kelto_Message* pxMessage);

    // Players of one machine (server side).
    static u32 GetNumPlayersOnMachine(s32 iMachine);
    static u32 GetPlayerOnMachine(s32 iMachine, u32 uIndex);

    // Joining clients (server only): the create messages of every entity, a few clients
    // at a time and only as fast as each connection drains.
    static const u32 MAX_CLIENTS_IN_SERVICE = 4;
    static void QueueClientForCreateMessages(u32 uPlayerGuid);
    // The project's gate on the creations it asks for: until it is ready (its own entities are
    // loaded and set up) a machine's creations are held, and readiness queues the held ones in
    // their order. Creations are a server's to send: without a server network nothing is held.
    static void SetEntityCreationReady(bool bReady);
    static bool IsEntityCreationReady();
    static void QueueEntityCreations(u32 uPlayerGuid);
    static u32 GetNumHeldEntityCreations();
    static void IgnoreNetMsgUpdates(u32 uPlayerGuid);
    static void StopIgnoringNetMsgUpdates(u32 uPlayerGuid);
    static bool WantsMessage(const Kelto_Message* pxMessage, u32 uPlayerGuid);
    static void RemoveFromCreationLists(u32 uPlayerGuid);
    static void SendCreateMessages();
    static void SendCreateMessagesTo(u32 uPlayerGuid);
    static void SetClientCreationCompleteCallback(Kelto_Network_CreationCompleteCallback pfnCallback);
    static u32 GetNumClientsAwaitingCreateMessages();
    static u32 GetNumClientsInService();

    // Reports a peer can cause are counted per site by the shared limiter: the first few are
    // written, then every power of two. The counts start again with every network start.
    enum PeerReportSite
    {
        PEER_REPORT_PACKED,
        PEER_REPORT_SENDER,
        PEER_REPORT_HELD,
        PEER_REPORT_HELD_REFUSED,
        PEER_REPORT_NUM_SITES
    };
    static Kelto_ReportLimiter& GetPeerReportLimiter(PeerReportSite eSite);

    // What the received messages of one client machine make the server queue with guaranteed
    // delivery for any one remote machine between two send ticks. Past it (or once a remote
    // machine's reliable buffer is half full) the rest of that machine's messages wait for a
    // later frame, in order, so that one client cannot overflow another's reliable buffer;
    // past MAX_HELD_PER_MACHINE waiting messages the newest are refused.
    static const u32 DISPATCH_BUDGET_BYTES = 2048;
    static const u32 MAX_HELD_PER_MACHINE = 256;
    // Messages of the machine waiting for a later frame.
    static u32 GetNumHeldMessages(s32 iMachine);

    // A message whose data is shorter than its handler reads is refused: the
    // first few per message ID are reported, as a peer can send them at will.
    static bool CheckDataSize(const Kelto_Message* pxMessage, u32 uNeeded);

    // Names for logs and reports; static text, never allocated.
    static void GetMsgIDDesc(u16 usID, const char*& rszResult);
    static const char* GetMsgIDName(u16 usID);
    static void GetGuidDesc(u32 uGuid, const char*& rszResult);
    static const char* GetGuidName(u32 uGuid);
    static const char* GetNDRDesc(u32 uReason);
    static const char* GetNDRName(u32 uReason);
    static bool GetEntityClassificationDesc(u16 usClassification, const char*& rszResult);
    static const char* GetEntityClassificationName(u16 usClassification);

    // The message log: "network_msgs.log" (sent) and "network_msgs_received.log",
    // each opened at most once per run; every logged message is also counted by
    // the traffic statistics. The machine is the destination handle, or -1.
    static void SetMsgLogLevel(u32 eLevel, bool bLogSent, bool bLogReceived);
    static u32 GetMsgLogLevel();
    static bool IsLoggingSentMessages();
    static bool IsLoggingReceivedMessages();
    static void LogMessage(const Kelto_Message_RawHeader& xHeader, const void* pData, bool bExpanded,
                           bool bReceived, s32 iMachine);
    // The message log's console items and the player list and removal commands.
    static void RegisterConsoleItems();
    static bool Command_ListPlayers(bool bHelp);
    static bool Command_RemovePlayer(const Kelto_UnicodeChar* wszText, bool bNoParameter, bool bHelp);

    // The game's answers (defined by the game).
    static void Project_GetMsgIDDesc(u16 usID, const char*& rszResult);
    static void Project_GetEntityClassName(u16 usClassification, const char*& rszResult);
    static bool Project_IsLocalGuid(u32 uGuid);
    static bool Project_RemoveLocalPlayer(u32 uGuid);
    static u32 Project_FindPlayerByName(const Kelto_UnicodeChar* szName, bool bFlag);
    static const Kelto_UnicodeChar* Project_GetPlayerName(u32 uGuid);
    static bool Project_ListServerPlayers();
    static bool Project_ListClientPlayers();
    static bool Project_ShouldSendToMachine(const Kelto_Message* pxMessage, s32 iMachine);
    // True when the guaranteed message carries state that a later message of the same key, sender
    // and destination replaces, so that a machine that must wait for it needs only the latest;
    // ruKey names the thing whose state it is.
    static bool Project_GetReplacedStateKey(const Kelto_Message* pxMessage, u64& ruKey);
    static const void* Project_GetNetMsgDescription(u16 usID, u16 usClassification);
    static bool Project_IsNetMsgCompressed(u16 usID, u16 usClassification);

private:
    static void DeliverToLocalClientHandler(Kelto_Message* pxMessage);
    static void ServerStepForEntityState(Kelto_Message* pxMessage);
    static s32 FindMachineHolding(u32 uPlayerGuid);
    static bool MachineHoldsPlayer(s32 iMachine, u32 uPlayerGuid);
    static void ReportMissingClientMachine(u32 uPlayerGuid);
    static void RecycleGuid(u32 uGuid);
    static u32 TakeRecycledGuid();
    static void AddToMachineBuffers(Kelto_Message* pxMessage, s32 iMachine);
    static void DestroyEverything();
    static void ServeEntity(class Kelto_Entity_Server* pxEntity, u32 uPlayerGuid);
    static void ClearCreationLists();
    static void ServeWaitingLocalClients();
};

#endif
