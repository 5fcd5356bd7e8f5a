/*
 * Routes messages between the server, the client machines and the entities on this machine, and
 * keeps the server's table of machines, players and GUIDs. SendMessage picks a local handler or
 * the machine buffers by the destination GUID. Received messages enter through AddMessage and wait
 * in a queue until Update passes them to SendMessage as well. EndOfFrameUpdate flushes the machine
 * buffers when a send tick is due. The shared state sits in the static record s, which Initialise
 * fills and DestroyEverything takes down, and most calls need the network to be initialised.
 */
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/debugging/kelto_cpuprofile.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "kelto/independent/core/kelto_core.h"
#include "kelto/independent/core/kelto_handle.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_mempool.h"
#include "kelto/independent/core/kelto_stringutil.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/network/online/kelto_lobbysystem.h"
#include "kelto/independent/network/kelto_client.h"
#include "kelto/independent/network/kelto_message_header.h"
#include "kelto/independent/network/kelto_msgbuff.h"
#include "kelto/independent/network/kelto_server.h"
#include "kelto/pc/network/kelto_platform_network_ants.h"
#include "kelto/independent/network/kelto_netmsg.h"
#include "kelto/independent/network/kelto_netmsg_system.h"
#include "kelto/independent/specialfx/kelto_collisionfx_system.h"

namespace
{
// One row of the machine table; a machine's handle is its index. On a server row 0 is the server
// itself, which Initialise adds before any other machine can join, and the routing code delivers
// to it locally. Rows are cleared with memset, so the struct must stay plain data.
struct Machine
{
    u32 m_uMaxNumberOfPlayers;
    u32 m_uNumberOfPlayers;
    u32 m_auPlayerGuids[Kelto_Network::uKELTO_MAX_PLAYERS_PER_MACHINE];
};

// A GUID whose player has left, with the time in milliseconds at which it was given back.
struct RecyclerEntry
{
    u32 m_uGuid;
    u32 m_uTime;
};

// A list in the order of freeing: RecycleGuid appends at the end and TakeRecycledGuid takes from
// the front. Entry 0 is therefore the oldest, and if it is too young to be reused, so are the
// others.
struct GuidRecycler
{
    RecyclerEntry m_axEntries[Kelto_Network::RECYCLER_CAPACITY];
    u32 m_uNumEntries;
};

// A link of the received queue or of the held queue. The node owns its message until Update hands
// the message to SendMessage or the queue is freed.
struct QueueNode
{
    Kelto_Message* m_pxMessage;
    QueueNode* m_pxNext;
};

const u32 MAX_HOST_NAME = 16;
// Seconds of frame time after which a send tick is due, 0.09. At 60 frames a second five frames
// add up to 0.083 and six to 0.1, so the sixth frame sends. With a limit of exactly 0.1, rounding
// in the sum could push the tick to the seventh.
const f32 SEND_TICK_INTERVAL = 0.1f - 0.01f;
const f32 REMOVE_PLAYER_GRACE_SECONDS = 5.0f;
const u32 MISSING_MACHINE_REPORT_INTERVAL_MSECS = 300000;
// A message flag beside the message's own: made on this machine from a received message. It
// keeps the received mark and its machine, so that whoever takes the copy knows whose word it
// carries, but its destination and sender were chosen here.
const u32 FLAG_COPY_OF_RECEIVED = 16;
static_assert((FLAG_COPY_OF_RECEIVED & (Kelto_Message::FLAG_GUARANTEED_DELIVERY | Kelto_Message::FLAG_FORWARDED |
                                        Kelto_Message::FLAG_OWNS_DATA | Kelto_Message::FLAG_RECEIVED)) == 0,
              "a flag of its own");

// Initialise and DestroyEverything reset these fields one by one rather than assigning a fresh
// record. Fields that neither touches, such as the host name and the last message time, carry over
// from one session to the next, so a new field that must start clean needs its own reset there.
struct NetworkState
{
    bool bExternalNetworkActive = false;
    bool bServer = false;
    bool bDedicated = false;
    Kelto_Network_MessageHandler pfnServerHandler = nullptr;
    Kelto_Network_MessageHandler pfnClientHandler = nullptr;

    u32* puPlayers = nullptr;
    u32 uNumberOfPlayers = 0;
    u32 uMaxNumberOfPlayers = 0;
    u32 uPeakNumberOfPlayers = 0;

    Kelto_TrackingHandleList* pxMachineHandles = nullptr;
    Machine* pxMachines = nullptr;
    u32 uMaxNumberOfMachines = 0;
    u32 uNumberOfMachines = 0;

    // The first GUID of this machine's players, the next one for a local player object, and on a
    // server the next one for a player on another machine. A client starts with them unregistered,
    // and SetClientGuidsReceived fills the first two.
    u32 uInitialClientGuid = KELTO_GUID_UNREGISTERED;
    u32 uNextClientGuid = KELTO_GUID_UNREGISTERED;
    u32 uNextGuidForNewClients = KELTO_GUID_UNREGISTERED;
    GuidRecycler* pxRecycler = nullptr;

    bool bClientGuidsReceived = false;
    bool bGameStarted = false;
    bool bConnected = false;
    bool bConnecting = false;
    bool bGameMigration = false;
    bool bInternet = false;
    bool bSendTickDue = false;
    f32 fSendTickAccumulator = 0.0f;
    u32 uLastMessageTime = 0;
    u32 uLastDisconnectReason = KELTO_NDR_NOTDISCONNECTED;
    u32 uRedirectGuid = KELTO_GUID_UNREGISTERED;
    u32 uLastMissingMachineReport = 0;

    QueueNode* pxQueueHead = nullptr;
    QueueNode* pxQueueTail = nullptr;

    Kelto_FixedMemPool* pxMessagePool = nullptr;
    u8* pucMessageStorage = nullptr;
    // One flag per pool slot, found through MessageIndex. DestroyEverything walks the flags to
    // name the messages that were never freed.
    bool* pbMessageAllocated = nullptr;
    // One payload buffer of MESSAGE_DATA_BUFFER_SIZE bytes, lent to one message at a time to save
    // a heap allocation. The flag after it says whether it is lent out.
    void* pMessageDataBuffer = nullptr;
    bool bMessageDataBufferInUse = false;

    Kelto_UnicodeChar acHostName[MAX_HOST_NAME + 1] = {u'h', u'o', u's', u't', 0};
    // One limiter for each engine message ID, and a last one that the IDs beyond them share.
    Kelto_ReportLimiter axDataSizeReports[KELTO_MSG_NUM_ENGINE_MESSAGES + 1];
    Kelto_ReportLimiter axPeerReports[Kelto_Network::PEER_REPORT_NUM_SITES];
    Kelto_MsgBuffManager* pxMsgBuffManager = nullptr;

    // The client machine whose received message is being dispatched (-1: none), the bytes each
    // machine's messages queued for each remote machine since the last send tick (by source
    // times uMaxNumberOfMachines plus destination), and the received messages held for a later
    // frame with their number per source.
    s32 iDispatchSource = -1;
    // With 4 machines, what machine 2 made the server queue for machine 3 is counted in element 2
    // * 4 + 3 = 11.
    std::vector<u32> auQueuedBySource;
    std::vector<u32> auHeldBySource;
    // The players of machines that left lately, with the machine they were on: a slow frame can
    // still hold their last messages, which are dropped without a report.
    struct LeftPlayer
    {
        s32 iMachine;
        u32 uGuid;
    };
    // Used as a ring: uNextLeftPlayer keeps counting and its remainder by 16 picks the slot, so
    // the seventeenth player to leave overwrites the first.
    std::array<LeftPlayer, 16> axLeftPlayers{};
    u32 uNextLeftPlayer = 0;
    QueueNode* pxHeldHead = nullptr;
    QueueNode* pxHeldTail = nullptr;
};

NetworkState s;

// Turns a message's address back into its pool slot. The message must come from the pool: the byte
// offset is divided by the record size on the footing that the records lie back to back from the
// start of the storage, which the leak walk in DestroyEverything relies on too.
u32 MessageIndex(const Kelto_Message* pxMessage)
{
    return (u32)((reinterpret_cast<const u8*>(pxMessage) - s.pucMessageStorage) / sizeof(Kelto_Message));
}

bool IsPlayerGuid(u32 uGuid)
{
    return uGuid >= KELTO_GUID_CLIENT_START && uGuid < KELTO_GUID_CLIENT_END;
}

// Whether a GUID of the players' range is, or was, a player's on this server: a level numbers its
// entities in that range too, and those are no player.
bool IsGuidOfAPlayer(u32 uGuid)
{
    if (!IsPlayerGuid(uGuid))
        return false;
    // Every GUID handed to a player lies below the next one to hand out, those of machines that
    // left long ago and those waiting in the recycler included.
    if (uGuid < s.uNextGuidForNewClients || Kelto_Network::GetMachineOfPlayer(uGuid, true) != KELTO_INVALID_HANDLE)
        return true;
    for (const NetworkState::LeftPlayer& rxLeft : s.axLeftPlayers)
        if (rxLeft.uGuid == uGuid)
            return true;
    return false;
}

// The client machine a received message is metered for; -1 for anything else.
s32 MeteredSource(const Kelto_Message* pxMessage)
{
    if (!s.bServer || !pxMessage->IsReceived())
        return -1;
    const s32 iMachine = pxMessage->GetSourceMachine();
    // Handle 0 is the server's own row, so metering starts at 1. The upper bound is the size that
    // Initialise gives the budget arrays, which makes the result a valid index into them.
    return iMachine > 0 && (u32)iMachine < s.uMaxNumberOfMachines ? iMachine : -1;
}

// Frees each node together with its message and leaves both ends null. FreeMessage needs the
// message pool, so the queues have to be emptied before the pool is deleted.
void FreeQueue(QueueNode*& rpxHead, QueueNode*& rpxTail)
{
    while (rpxHead)
    {
        QueueNode* pxNode = rpxHead;
        rpxHead = pxNode->m_pxNext;
        Kelto_Network::FreeMessage(pxNode->m_pxMessage);
        delete pxNode;
    }
    rpxTail = nullptr;
}
} // namespace

// ---------------------------------------------------------------------------
// Queries

bool Kelto_Network::IsNetworkInitialised() { return s.pxMessagePool != nullptr; }
bool Kelto_Network::IsServer() { return s.bServer; }
// A server that was given a client handler is a client as well, so IsServer and IsClient can both
// be true on one machine.
bool Kelto_Network::IsClient() { return s.pfnClientHandler != nullptr; }
bool Kelto_Network::IsExternalNetworkActive() { return s.bExternalNetworkActive; }
bool Kelto_Network::IsInternetGame() { return s.bInternet; }
bool Kelto_Network::IsDedicatedServer() { return s.bDedicated; }
bool Kelto_Network::IsGameStarted() { return s.bGameStarted; }
void Kelto_Network::SetGameRunning(bool bRunning) { s.bGameStarted = bRunning; }
bool Kelto_Network::IsSendTickDue() { return s.bSendTickDue; }
u32 Kelto_Network::GetNumberOfPlayers() { return s.uNumberOfPlayers; }
u32 Kelto_Network::GetMaxNumberOfPlayers() { return s.uMaxNumberOfPlayers; }
u32 Kelto_Network::GetNumberOfMachines() { return s.uNumberOfMachines; }
u32 Kelto_Network::GetMaxNumberOfMachines() { return s.uMaxNumberOfMachines; }
u32 Kelto_Network::GetPeakNumberOfPlayers() { return s.uPeakNumberOfPlayers; }
bool Kelto_Network::IsConnected() { return s.bConnected; }
bool Kelto_Network::IsConnecting() { return s.bConnecting; }
u32 Kelto_Network::GetLastDisconnectReason() { return s.uLastDisconnectReason; }
void Kelto_Network::SetConnected(bool bConnected) { s.bConnected = bConnected; }
void Kelto_Network::SetConnecting(bool bConnecting) { s.bConnecting = bConnecting; }
void Kelto_Network::SetDisconnectReason(u32 uReason) { s.uLastDisconnectReason = uReason; }
void Kelto_Network::SetRedirectGuid(u32 uPlayerGuid) { s.uRedirectGuid = uPlayerGuid; }
u32 Kelto_Network::GetRedirectGuid() { return s.uRedirectGuid; }
Kelto_Network_MessageHandler Kelto_Network::GetProjectServerMessageHandler() { return s.pfnServerHandler; }
Kelto_Network_MessageHandler Kelto_Network::GetProjectClientMessageHandler() { return s.pfnClientHandler; }

namespace
{
// Kept apart from the network state: it outlives network restarts.
Kelto_Network_MessageHandler s_pfnReceivedObserver = nullptr;
} // namespace

// AddMessage calls the observer for a received message as it enters the queue, before
// AcceptsRemoteMessage has judged it. Null turns the observer off.
void Kelto_Network::SetReceivedMessageObserver(Kelto_Network_MessageHandler pfnObserver)
{
    s_pfnReceivedObserver = pfnObserver;
}

// Ends a client's wait: IsWaitingForClientGuid answers false from here on, and the GUIDs that
// AllocatePlayerGuid gives to local players count up from this one.
void Kelto_Network::SetClientGuidsReceived(u32 uGuid)
{
    s.uNextClientGuid = uGuid;
    s.uInitialClientGuid = uGuid;
    s.bClientGuidsReceived = true;
}
u32 Kelto_Network::GetNumMessagesAllocated() { return s.pxMessagePool ? s.pxMessagePool->GetNumAllocated() : 0; }

bool Kelto_Network::IsWaitingForClientGuid()
{
    KELTO_ASSERT(IsNetworkInitialised(), "network not initialised");
    return !s.bServer && !s.bClientGuidsReceived;
}

u32 Kelto_Network::GetInitialClientGuid()
{
    KELTO_ASSERT(IsClient(), "no client");
    KELTO_ASSERT(s.bServer || s.bClientGuidsReceived, "client guid not yet received");
    KELTO_ASSERT(s.uInitialClientGuid != KELTO_GUID_UNREGISTERED, "invalid client guid");
    return s.uInitialClientGuid;
}

// Meant for use after Shutdown. DestroyEverything leaves uInitialClientGuid alone, so the value of
// the last session can be read until the next Initialise overwrites it; while the network runs,
// GetInitialClientGuid is the call to use.
u32 Kelto_Network::GetLastClientGuid()
{
    if (s.bDedicated)
        return KELTO_GUID_UNREGISTERED;
    KELTO_ASSERT(!IsNetworkInitialised(), "Use GetClientID to retrive ClientID while network is still active");
    KELTO_ASSERT(s.uInitialClientGuid != KELTO_GUID_UNREGISTERED, "invalid client guid");
    return s.uInitialClientGuid;
}

// Starts the numbering of local players again, so that the next AllocatePlayerGuid for this
// machine returns the first local GUID once more.
void Kelto_Network::ResetNextClientGuid() { s.uNextClientGuid = s.uInitialClientGuid; }

f32 Kelto_Network::GetServerLatency()
{
    return IsNetworkInitialised() ? Platform_Network_GetLatencyToServer() : 0.0f;
}

f32 Kelto_Network::GetPlayerLatency(u32 uPlayerGuid)
{
    // Latencies per player exist only on a server with an external network. The 0 returned
    // otherwise can't be told from a measured 0.
    if (!IsNetworkInitialised() || !s.bExternalNetworkActive || !s.bServer)
        return 0.0f;
    return (f32)Platform_Network_GetMachineLatency(uPlayerGuid);
}

void Kelto_Network::GetBandwidth(f32& rfSent, f32& rfReceived)
{
    // Zeroed first, so the caller gets defined figures while the network is down.
    rfSent = rfReceived = 0.0f;
    if (IsNetworkInitialised())
        Platform_Network_GetBandwidth(rfSent, rfReceived);
}

void Kelto_Network::GetMaxBandwidth(f32& rfSent, f32& rfReceived)
{
    rfSent = rfReceived = 0.0f;
    if (IsNetworkInitialised())
        Platform_Network_GetMaxBandwidth(rfSent, rfReceived);
}

f32 Kelto_Network::GetPacketLoss() { return IsNetworkInitialised() ? Platform_Network_GetPacketLoss() : 0.0f; }

// The stored time is that of the last Update that dispatched something, not of a message's
// arrival. The subtraction is unsigned, so the result stays right when the millisecond clock
// wraps.
u32 Kelto_Network::GetTimeSinceLastMessage() { return Kelto_Timers::GetMSecsSinceStart() - s.uLastMessageTime; }

void Kelto_Network::SetHostName(const Kelto_UnicodeChar* szName)
{
    u32 u = 0;
    // Copies at most MAX_HOST_NAME characters, which leaves the last element of the array for the
    // closing 0. A longer name is cut, and a null pointer gives an empty name.
    for (; szName && szName[u] && u < MAX_HOST_NAME; ++u)
        s.acHostName[u] = szName[u];
    s.acHostName[u] = 0;
    Platform_Network_SetHostName(s.acHostName);
}

const Kelto_UnicodeChar* Kelto_Network::GetHostName() { return s.acHostName; }

u32 Kelto_Network::FindPlayerGuidByName(const Kelto_UnicodeChar* szName, bool bFlag)
{
    return IsNetworkInitialised() ? Project_FindPlayerByName(szName, bFlag) : KELTO_GUID_UNREGISTERED;
}

const Kelto_UnicodeChar* Kelto_Network::GetPlayerName(u32 uPlayerGuid)
{
    return IsNetworkInitialised() ? Project_GetPlayerName(uPlayerGuid) : nullptr;
}

// To be asked before a payload is read: true means at least uNeeded bytes and, if any are needed,
// a data pointer. On false the message has been reported but not freed, so it stays with whoever
// held it.
bool Kelto_Network::CheckDataSize(const Kelto_Message* pxMessage, u32 uNeeded)
{
    if (pxMessage->GetDataSize() >= uNeeded && (uNeeded == 0 || pxMessage->GetConstData()))
        return true;
    const u16 usID = pxMessage->GetID();
    Kelto_ReportLimiter& rxReports =
        s.axDataSizeReports[usID < KELTO_MSG_NUM_ENGINE_MESSAGES ? (u32)usID : (u32)KELTO_MSG_NUM_ENGINE_MESSAGES];
    KELTO_LIMITED_ASSERTF(rxReports, "Message %s from %u carries %u bytes of data, %u needed; dropped.",
                          GetMsgIDName(usID), pxMessage->GetFromGuid(), pxMessage->GetDataSize(), uNeeded);
    return false;
}

// ---------------------------------------------------------------------------
// Messages

Kelto_Message* Kelto_Network::AllocateMessage(u16 usID, u32 uDataSize, u16 usClassification, const void* pData)
{
    // The pool and the shared data buffer take no lock.
    KELTO_ASSERT(Kelto_Core::IsMainThread(), "network messages are allocated on the main thread only");
    if (!s.pxMessagePool)
        return nullptr;
    void* pRecord = s.pxMessagePool->Allocate();
    if (!pRecord)
    {
        KELTO_ASSERT(false, "failed to allocate network message");
        return nullptr;
    }
    // The pool hands out raw storage and no constructor runs, so the fields are set by hand. A
    // record keeps the values of its last use in those that aren't.
    Kelto_Message* pxMessage = static_cast<Kelto_Message*>(pRecord);
    pxMessage->m_uToGuid = KELTO_GUID_UNREGISTERED;
    pxMessage->m_uFromGuid = KELTO_GUID_UNREGISTERED;
    pxMessage->m_usID = usID;
    pxMessage->m_usClassification = usClassification;
    pxMessage->m_uDataSize = uDataSize;
    pxMessage->m_uFlags = 0;
    pxMessage->m_iSourceMachine = -1;
    pxMessage->m_pData = nullptr;
    // The payload has three sources. A pointer from the caller is only borrowed: its bytes are not
    // copied and must outlive the message. Without one the message gets the shared buffer, if that
    // is free and large enough, or else a heap block, and both of these set FLAG_OWNS_DATA so that
    // FreeMessage gives them back. The caller has to fill such a block. With size 0 the pointer
    // stays null, whatever was passed.
    if (uDataSize != 0)
    {
        if (pData)
        {
            pxMessage->m_pData = const_cast<void*>(pData);
        }
        else
        {
            if (!s.bMessageDataBufferInUse && uDataSize <= MESSAGE_DATA_BUFFER_SIZE)
            {
                pxMessage->m_pData = s.pMessageDataBuffer;
                s.bMessageDataBufferInUse = true;
            }
            else
            {
                // A message allocated while another still holds the shared buffer lands here,
                // however small its payload is.
                pxMessage->m_pData = KELTO_MEM_ALLOCATE(uDataSize, 16);
            }
            if (!pxMessage->m_pData)
            {
                // Without its payload the message is of no use, so the slot goes straight back.
                // Its allocated flag has not been set yet and needs no clearing.
                s.pxMessagePool->Deallocate(pxMessage);
                return nullptr;
            }
            pxMessage->m_uFlags |= Kelto_Message::FLAG_OWNS_DATA;
        }
    }
    // The time of creation. SendMessage overwrites it when asked to stamp, and CopyMessage puts
    // the source's time in its place.
    pxMessage->m_fTime = Kelto_Timers::GetSyncedTime();
    s.pbMessageAllocated[MessageIndex(pxMessage)] = true;
    return pxMessage;
}

void Kelto_Network::FreeMessage(Kelto_Message* pxMessage)
{
    KELTO_ASSERT(Kelto_Core::IsMainThread(), "network messages are freed on the main thread only");
    KELTO_ASSERT(IsNetworkInitialised(), "network not initialised");
    if (!pxMessage || !IsNetworkInitialised())
        return;
    // Borrowed data is left to its owner. Of the data the message owns, the shared buffer is only
    // marked as free again, while a heap block is released.
    if (pxMessage->OwnsData())
    {
        if (pxMessage->m_pData == s.pMessageDataBuffer)
        {
            KELTO_ASSERT(s.bMessageDataBufferInUse, "g_pMessageDataBuffer == pData");
            s.bMessageDataBufferInUse = false;
        }
        else
        {
            KELTO_MEM_DEALLOCATE(pxMessage->m_pData);
        }
    }
    pxMessage->m_pData = nullptr;
    pxMessage->m_uFlags = 0;
    s.pbMessageAllocated[MessageIndex(pxMessage)] = false;
    s.pxMessagePool->Deallocate(pxMessage);
}

// With bShareData the copy borrows the source's payload pointer and must be gone before that
// payload is freed; otherwise it gets memory of its own and the bytes are copied. A null source or
// a failed allocation gives null.
Kelto_Message* Kelto_Network::CopyMessage(const Kelto_Message* pxSource, bool bShareData)
{
    if (!pxSource)
        return nullptr;
    Kelto_Message* pxCopy = AllocateMessage(pxSource->GetID(), pxSource->GetDataSize(),
                                            pxSource->GetEntityClassification(),
                                            bShareData ? pxSource->GetConstData() : nullptr);
    if (!pxCopy)
        return nullptr;
    if (!bShareData && pxSource->GetDataSize() != 0 && pxSource->GetConstData())
        std::memcpy(pxCopy->m_pData, pxSource->GetConstData(), pxSource->GetDataSize());
    // AllocateMessage left both GUIDs unregistered and stamped the current time. The copy takes
    // over the source's addresses, time and delivery mode instead.
    pxCopy->m_uToGuid = pxSource->m_uToGuid;
    pxCopy->m_uFromGuid = pxSource->m_uFromGuid;
    pxCopy->m_fTime = pxSource->m_fTime;
    pxCopy->SetGuaranteedDelivery(pxSource->IsUsingGuaranteedDelivery());
    // A client's message passed on by an entity is still the client's: the gates of whatever
    // takes the copy apply to it as they would to the message itself.
    if (pxSource->IsReceived())
    {
        pxCopy->SetReceivedFrom(pxSource->GetSourceMachine());
        pxCopy->m_uFlags |= FLAG_COPY_OF_RECEIVED;
    }
    return pxCopy;
}

// Sends a copy with its own payload to another destination and leaves the caller's message
// unchanged and unfreed. An unregistered uFromGuid keeps the original sender. bGuaranteed can only
// switch guaranteed delivery on: with false the copy keeps the source's mode. SendMessage takes
// over the copy and frees it.
void Kelto_Network::ForwardMessage(const Kelto_Message* pxMessage, u32 uToGuid, u32 uFromGuid, bool bGuaranteed,
                                   bool bStampTime)
{
    if (!pxMessage)
    {
        KELTO_ASSERT(false, "ERROR - message pointer is invalid");
        return;
    }
    Kelto_Message* pxCopy = CopyMessage(pxMessage, false);
    if (!pxCopy)
        return;
    pxCopy->m_uToGuid = uToGuid;
    pxCopy->m_uFlags |= Kelto_Message::FLAG_FORWARDED;
    if (uFromGuid != KELTO_GUID_UNREGISTERED)
        pxCopy->m_uFromGuid = uFromGuid;
    if (bGuaranteed)
        pxCopy->SetGuaranteedDelivery(true);
    SendMessage(pxCopy, true, bStampTime);
}

// ---------------------------------------------------------------------------
// Life cycle

bool Kelto_Network::Initialise(const Kelto_Network_InitParams& xParams)
{
    KELTO_ASSERT(!IsNetworkInitialised(), "network already initialised");
    if (IsNetworkInitialised())
        return false;
    KELTO_ASSERT(xParams.uNumberOfLocalPlayers <= xParams.uMaxNumberOfPlayers, "too many players");
    // The larger of the two counts wins, so the player array has room for the local players in any
    // case: 4 local players with a maximum of 2 give a maximum of 4.
    const u32 uMaxPlayers = xParams.uMaxNumberOfPlayers > xParams.uNumberOfLocalPlayers
                                ? xParams.uMaxNumberOfPlayers
                                : xParams.uNumberOfLocalPlayers;
    KELTO_ASSERT(xParams.uMaxNumberOfMachines != 0, "can't have no machines in Kelto_Network::Initialise");
    u32 uMaxMachines = xParams.uMaxNumberOfMachines ? xParams.uMaxNumberOfMachines : 1;

    s.fSendTickAccumulator = 0.0f;
    s.bSendTickDue = false;
    s.bGameStarted = false;
    s.bClientGuidsReceived = false;
    s.pxQueueHead = s.pxQueueTail = nullptr;
    s.uNumberOfMachines = 0;
    s.uLastDisconnectReason = KELTO_NDR_NOTDISCONNECTED;
    s.bGameMigration = false;
    s.uNumberOfPlayers = xParams.uNumberOfLocalPlayers;
    for (Kelto_ReportLimiter& rxReports : s.axDataSizeReports)
        rxReports.Reset();
    for (Kelto_ReportLimiter& rxReports : s.axPeerReports)
        rxReports.Reset();

    // A client can't number its own players. Its GUIDs stay unregistered until the server's choice
    // arrives through SetClientGuidsReceived.
    if (!xParams.bServer)
    {
        s.uInitialClientGuid = s.uNextClientGuid = s.uNextGuidForNewClients = KELTO_GUID_UNREGISTERED;
    }
    else
    {
        if (Kelto_Lobby_System::GetLobby() && Kelto_Lobby_System::IsHostMigrating())
        {
            // This server takes over a running game: its players keep the GUIDs they had.
            KELTO_ASSERT(xParams.uNumberOfLocalPlayers == 1,
                         "Game migration only supported for player hosted games with one person per machine");
            const u32 uHighest = Kelto_Lobby_System::GetHighestPlayerGUID();
            KELTO_ASSERT(uHighest >= KELTO_GUID_CLIENT_START && uHighest <= 99998, "uHighest");
            s.uInitialClientGuid = s.uNextClientGuid = Kelto_Lobby_System::GetLocalPlayerGUID();
            // With 1007 as the highest GUID in the lobby, the next joiner gets 1008. Lower numbers
            // that nobody holds are put into the recycler by StartGame.
            s.uNextGuidForNewClients = uHighest + 1;
            s.bGameMigration = true;
        }
        else
        {
            // With no local player or with one, the first joiner gets 1001; with two local players
            // it gets 1002.
            s.uInitialClientGuid = s.uNextClientGuid = KELTO_GUID_CLIENT_START;
            // 1000 belongs to the server machine even when it has no local player.
            s.uNextGuidForNewClients =
                KELTO_GUID_CLIENT_START + (xParams.uNumberOfLocalPlayers > 1 ? xParams.uNumberOfLocalPlayers : 1);
        }
    }

    s.uRedirectGuid = KELTO_GUID_UNREGISTERED;
    s.bExternalNetworkActive = xParams.bExternalNetwork;
    s.bServer = xParams.bServer;
    // No local players is what makes a server dedicated. It can still run client entities, since
    // that depends on the client handler alone.
    s.bDedicated = xParams.uNumberOfLocalPlayers == 0;
    if (s.bDedicated)
        Kelto_DebugPrintf("Kelto_Network INFO: dedicated %s client entities\n",
                          xParams.pfnProjectClientMessageHandler ? "has" : "does not have");

    if (xParams.bExternalNetwork)
    {
        // Row 0 is taken by the dedicated server itself, so one row is added: a maximum of 8
        // leaves room for 8 machines beside the server.
        if (s.bDedicated)
            ++uMaxMachines;
        // Without a lobby no game is an internet game.
        s.bInternet = Kelto_Lobby_System::IsInternetGame();
    }
    else
    {
        // Nobody can join without an external network, so row 0 is the whole table whatever number
        // was asked for.
        uMaxMachines = 1;
        s.bInternet = false;
    }
    s.uMaxNumberOfMachines = uMaxMachines;
    s.uPeakNumberOfPlayers = 0;
    s.uMaxNumberOfPlayers = uMaxPlayers;

    s.puPlayers = uMaxPlayers ? static_cast<u32*>(KELTO_ALLOCATE(sizeof(u32) * uMaxPlayers)) : nullptr;
    s.pucMessageStorage = static_cast<u8*>(KELTO_MEM_ALLOCATE(sizeof(Kelto_Message) * MESSAGE_POOL_SIZE, 16));
    s.pbMessageAllocated = static_cast<bool*>(KELTO_ALLOCATE(MESSAGE_POOL_SIZE));
    std::memset(s.pbMessageAllocated, 0, MESSAGE_POOL_SIZE);
    // IsNetworkInitialised tests this pointer and answers true from here on. AddPlayerToMachine,
    // StartServer and ConnectToServer assert on it, so the pool has to exist before they are
    // called below.
    s.pxMessagePool = KELTO_NEW Kelto_FixedMemPool(sizeof(Kelto_Message), MESSAGE_POOL_SIZE, s.pucMessageStorage);
    s.auQueuedBySource.assign(static_cast<size_t>(uMaxMachines) * uMaxMachines, 0);
    s.auHeldBySource.assign(uMaxMachines, 0);
    s.axLeftPlayers.fill({0, KELTO_GUID_UNREGISTERED});
    s.uNextLeftPlayer = 0;
    s.iDispatchSource = -1;
    s.pxMachines = static_cast<Machine*>(KELTO_ALLOCATE(sizeof(Machine) * uMaxMachines));
    std::memset(s.pxMachines, 0, sizeof(Machine) * uMaxMachines);
    s.pxMachineHandles = KELTO_NEW Kelto_TrackingHandleList((int)uMaxMachines);
    s.pMessageDataBuffer = KELTO_MEM_ALLOCATE(MESSAGE_DATA_BUFFER_SIZE, 16);
    s.bMessageDataBufferInUse = false;
    // Takes the first handle. The code below and the routing count on this machine being row 0.
    AddMachine(xParams.uNumberOfLocalPlayers);

    if (s.bServer)
    {
        // Listed as players 0, 1, ...; the local player objects take these GUIDs later
        // through AllocatePlayerGuid, so the counter is not advanced here.
        s.uNumberOfPlayers = 0;
        // The count was put back to 0 just before, because AddPlayerToMachine counts each player
        // up again. Left at the number from the parameters, the local players would count twice
        // and could be refused as too many.
        for (u32 i = 0; i < xParams.uNumberOfLocalPlayers; ++i)
        {
            const u32 uGuid = s.uNextClientGuid + i;
            KELTO_ASSERT(IsPlayerGuid(uGuid), "invalid client guid");
            AddPlayerToMachine(uGuid, 0);
        }
    }

    s.pfnServerHandler = xParams.pfnProjectServerMessageHandler;
    s.pfnClientHandler = xParams.pfnProjectClientMessageHandler;
    KELTO_ASSERT((s.pfnServerHandler != nullptr) == s.bServer, "(s_pfnProject_ServerMessageHandler != NULL) == s_bServer");

    if (s.bExternalNetworkActive)
    {
        Kelto_NetMsg_System::Initialise();
        // A server buffers for each machine of its table. A client sends to the server alone and
        // gets by with one.
        s.pxMsgBuffManager = KELTO_NEW Kelto_MsgBuffManager(s.bServer ? (s32)s.uMaxNumberOfMachines : 1);
        Platform_Network_Initialise();
        if (s.bServer)
        {
            if (!StartServer())
            {
                // Nothing half-made stays behind, so the caller can take its failure path
                // and try again.
                Kelto_CommandConsole::Printf("Network initialisation failed: the server could not start hosting.");
                Platform_Network_Shutdown();
                Kelto_NetMsg_System::Shutdown();
                DestroyEverything();
                return false;
            }
            // Made only for a hosting server; without it RecycleGuid does nothing and
            // AllocatePlayerGuid keeps counting up. The entries are left unset, since
            // m_uNumEntries says how many of them hold a value.
            s.pxRecycler = KELTO_NEW GuidRecycler;
            s.pxRecycler->m_uNumEntries = 0;
        }
        else
        {
            ConnectToServer(xParams.szIPAddressToConnectTo);
        }
    }
    if (s.bServer)
    {
        // A server has no handshake to wait for and counts as connected at once. A client stays as
        // ConnectToServer left it until SetConnected is called.
        s.bConnecting = false;
        s.bConnected = true;
    }
    Kelto_DebugPrintf("Network initialised. External network = %d, Internet = %d, Server = %d.\n",
                      (int)s.bExternalNetworkActive, (int)s.bInternet, (int)s.bServer);
    return true;
}

// Frees what Initialise made. It also serves the failure path of Initialise, where the recycler
// does not exist yet, and a game without an external network, which has no buffer manager;
// deleting a null pointer does nothing. The platform network and the net message system, where in
// use, are shut down by the caller first.
void Kelto_Network::DestroyEverything()
{
    // The queues go first, for two reasons: FreeMessage needs the pool, and messages that were
    // merely waiting at shutdown must not show up as leaks below.
    FreeQueue(s.pxQueueHead, s.pxQueueTail);
    FreeQueue(s.pxHeldHead, s.pxHeldTail);
    s.auQueuedBySource.clear();
    s.auHeldBySource.clear();

    if (s.pxMessagePool && s.pxMessagePool->GetNumAllocated() != 0)
    {
        KELTO_ASSERTF(false, "Leaked %d network messages. Possible memory leak.", (int)s.pxMessagePool->GetNumAllocated());
        for (u32 u = 0; u < MESSAGE_POOL_SIZE; ++u)
        {
            if (!s.pbMessageAllocated[u])
                continue;
            const Kelto_Message* pxMessage =
                reinterpret_cast<const Kelto_Message*>(s.pucMessageStorage + u * sizeof(Kelto_Message));
            KELTO_ASSERTF(false, "Leaked message from %u to %u, ID %s", pxMessage->GetFromGuid(),
                          pxMessage->GetToGuid(), GetMsgIDName(pxMessage->GetID()));
            // Data a message allocated for itself goes with the pool.
            if (pxMessage->OwnsData() && pxMessage->m_pData != s.pMessageDataBuffer)
                KELTO_MEM_DEALLOCATE(pxMessage->m_pData);
        }
    }
    // The pool is deleted before the storage it was given. From here on IsNetworkInitialised
    // answers false.
    delete s.pxMessagePool;
    s.pxMessagePool = nullptr;
    KELTO_MEM_DEALLOCATE(s.pucMessageStorage);
    s.pucMessageStorage = nullptr;
    KELTO_DEALLOCATE(s.pbMessageAllocated);
    s.pbMessageAllocated = nullptr;
    if (s.puPlayers)
        KELTO_DEALLOCATE(s.puPlayers);
    s.puPlayers = nullptr;
    KELTO_DEALLOCATE(s.pxMachines);
    s.pxMachines = nullptr;
    delete s.pxMachineHandles;
    s.pxMachineHandles = nullptr;
    delete s.pxMsgBuffManager;
    s.pxMsgBuffManager = nullptr;
    delete s.pxRecycler;
    s.pxRecycler = nullptr;
    KELTO_MEM_DEALLOCATE(s.pMessageDataBuffer);
    s.pMessageDataBuffer = nullptr;
    s.bMessageDataBufferInUse = false;
    s.pfnServerHandler = nullptr;
    s.pfnClientHandler = nullptr;
    ClearCreationLists();
    s.bExternalNetworkActive = false;
    s.bInternet = false;
    s.bGameMigration = false;
    s.bServer = false;
    s.bDedicated = false;
    s.uNumberOfPlayers = 0;
    s.uNumberOfMachines = 0;
    s.uMaxNumberOfMachines = 0;
    s.uMaxNumberOfPlayers = 0;
    s.uRedirectGuid = KELTO_GUID_UNREGISTERED;
}

void Kelto_Network::Shutdown()
{
    if (!IsNetworkInitialised())
        return;
    s.bGameStarted = false;
    s.bSendTickDue = false;
    s.fSendTickAccumulator = 0.0f;
    if (s.bExternalNetworkActive)
    {
        // The order matters: what is still buffered is flushed while the buffer manager and the
        // connections exist, then hosting or the connection ends, and only then does the platform
        // network go. DestroyEverything frees the tables after all of them.
        FlushMessageBuffers();
        Kelto_NetMsg_System::Shutdown();
        if (s.bServer)
            StopServer();
        else
            DisconnectFromServer();
        Platform_Network_Shutdown();
    }
    else
    {
        // Without an external network Kelto_NetMsg_System was never initialised, so the net
        // message objects are destroyed directly here.
        Kelto_NetMsg::DestroyAll();
    }
    DestroyEverything();
    Kelto_DebugPrintf("Network shut down.\n");
}

void Kelto_Network::StartGame()
{
    KELTO_ASSERT(IsNetworkInitialised(), "network not initialised");
    if (!IsNetworkInitialised())
        return;
    // The first frame of the game sends.
    s.fSendTickAccumulator = 0.1f;
    s.bSendTickDue = true;
    KELTO_ASSERT(!IsWaitingForClientGuid(), "client guids not recieved; will block");
    // Blocks a client until its GUID has come from the server. No frame loop turns meanwhile, so
    // the network and the platform are updated by hand; without that the message could not arrive.
    // The first test ends the loop if the network is shut down from within.
    while (IsNetworkInitialised() && IsWaitingForClientGuid())
    {
        Update();
        Platform_Update();
    }
    s.bGameStarted = true;
    Platform_Network_StartGame();
    if (s.bServer && !s.bExternalNetworkActive)
        ServeWaitingLocalClients();
    // After a host migration the numbers below the next new GUID can have gaps, left by players
    // who did not come along. With 1000, 1002 and 1003 held and 1004 next, 1001 goes into the
    // recycler and can be given to a later joiner. Numbers already in the recycler are skipped,
    // because RecycleGuid reports duplicates. 1000 is left out of the search.
    if (s.bGameMigration && s.pxRecycler)
    {
        for (u32 uGuid = KELTO_GUID_CLIENT_START + 1; uGuid < s.uNextGuidForNewClients; ++uGuid)
        {
            bool bHeld = FindMachineHolding(uGuid) >= 0;
            for (u32 u = 0; !bHeld && u < s.pxRecycler->m_uNumEntries; ++u)
                bHeld = s.pxRecycler->m_axEntries[u].m_uGuid == uGuid;
            if (!bHeld)
                RecycleGuid(uGuid);
        }
    }
    s.bGameMigration = false;
}

bool Kelto_Network::StartServer()
{
    KELTO_ASSERT(IsNetworkInitialised(), "network not initialised");
    // With no external network there is nothing to host, and that counts as success.
    if (!s.bExternalNetworkActive)
        return true;
    Platform_Network_SetInternet(s.bInternet);
    return Platform_Network_StartServer();
}

void Kelto_Network::StopServer()
{
    KELTO_ASSERT(IsNetworkInitialised(), "network not initialised");
    if (s.bExternalNetworkActive)
        Platform_Network_StopServer();
}

void Kelto_Network::ConnectToServer(const char* szAddress)
{
    KELTO_ASSERT(IsNetworkInitialised(), "network not initialised");
    if (!s.bExternalNetworkActive)
        return;
    KELTO_ASSERT(szAddress, "must specific server address");
    if (!szAddress)
        return;
    // Set before the platform call, so that a result reported from within that call through
    // SetConnected or SetConnecting is not overwritten afterwards.
    s.bConnecting = true;
    s.bConnected = false;
    Platform_Network_ConnectToServer(szAddress);
}

void Kelto_Network::DisconnectFromServer()
{
    KELTO_ASSERT(IsNetworkInitialised(), "network not initialised");
    if (s.bExternalNetworkActive)
        Platform_Network_DisconnectFromServer();
}

// ---------------------------------------------------------------------------
// Frame steps

namespace
{
// Decides whether a client machine's next message must wait. It does if an earlier one of that
// machine waits already, if the machine has made the server queue DISPATCH_BUDGET_BYTES or more
// for one destination since the last send tick, or if it has made the server queue anything at all
// while some machine can't take more. A client that has caused no such traffic and has nothing
// waiting is not held, even when another machine is stalled.
bool IsSourceOverBudget(s32 iSource)
{
    // Once one of its messages waits, the later ones wait behind it.
    if (s.auHeldBySource[(size_t)iSource] != 0)
        return true;
    bool bQueuedAny = false;
    const u32* puQueued = &s.auQueuedBySource[(size_t)iSource * s.uMaxNumberOfMachines];
    // Destination 0 would be the server itself, for which nothing is counted, so the loop starts
    // at machine 1.
    for (u32 u = 1; u < s.uMaxNumberOfMachines; ++u)
    {
        if (puQueued[u] >= Kelto_Network::DISPATCH_BUDGET_BYTES)
            return true;
        bQueuedAny = bQueuedAny || puQueued[u] != 0;
    }
    if (!bQueuedAny)
        return false;
    // A connection whose reliable buffer is half full takes no more of this machine's surplus.
    Kelto_HandleList_Iterator xIt;
    s.pxMachineHandles->GetIterator(xIt);
    for (xIt.StartAtEnd(); !xIt.IsFinished(); xIt.Previous())
    {
        const s32 iMachine = xIt.GetCurrent();
        if (iMachine > 0 && s.pxMachines[iMachine].m_uNumberOfPlayers != 0 &&
            !Platform_Network_IsMachineReadyForCreation(s.pxMachines[iMachine].m_auPlayerGuids[0]))
            return true;
    }
    return false;
}

// Takes over the node and its message. Both are appended to the held queue, or freed when
// MAX_HELD_PER_MACHINE messages of this source wait already. Appending at the tail keeps the
// messages in the order they came, which Update relies on when it puts the list back in front.
void HoldMessage(QueueNode* pxNode, s32 iSource)
{
    Kelto_Message* pxMessage = pxNode->m_pxMessage;
    const u32 uPlayer = Kelto_Network::GetPlayerOnMachine(iSource, 0);
    u32& ruHeld = s.auHeldBySource[(size_t)iSource];
    if (ruHeld >= Kelto_Network::MAX_HELD_PER_MACHINE)
    {
        KELTO_LIMITED_ASSERTF(s.axPeerReports[Kelto_Network::PEER_REPORT_HELD_REFUSED],
                              "Refused %s from machine %d (player %u): %u of its messages wait already.",
                              Kelto_Network::GetMsgIDName(pxMessage->GetID()), (int)iSource, uPlayer, ruHeld);
        Kelto_Network::FreeMessage(pxMessage);
        delete pxNode;
        return;
    }
    // A line, not a report: the budget holds back what is to go to a stalled machine too, so an
    // ordinary stall of another player brings it.
    if (ruHeld == 0)
        KELTO_LIMITED_DEBUGPRINTF(s.axPeerReports[Kelto_Network::PEER_REPORT_HELD],
                                  "Messages from machine %d (player %u) wait for a later frame: what they made this "
                                  "server send since the last send tick is past its budget of %u bytes.\n",
                                  (int)iSource, uPlayer, Kelto_Network::DISPATCH_BUDGET_BYTES);
    ++ruHeld;
    pxNode->m_pxNext = nullptr;
    if (s.pxHeldTail)
        s.pxHeldTail->m_pxNext = pxNode;
    else
        s.pxHeldHead = pxNode;
    s.pxHeldTail = pxNode;
}
} // namespace

void Kelto_Network::Update()
{
    if (!IsNetworkInitialised())
        return;
    Kelto_CPUProfile_Scope xProfile(KELTO_CPU_PROFILE__NETWORK_MESSAGES, "Network Messages");
    s.fSendTickAccumulator += Kelto_Timers::GetFrameTime();
    // Only marks the tick. EndOfFrameUpdate does the sending, then clears the mark and the
    // accumulator.
    if (s.fSendTickAccumulator >= SEND_TICK_INTERVAL)
        s.bSendTickDue = true;

    if (s.bExternalNetworkActive)
    {
        Platform_Network_Update();
        if (s.bServer)
            SendCreateMessages();
    }

    // A client sets its clock by the server's from the times of the waiting messages, before it
    // dispatches any of them. The earliest time counts: of 12.30, 12.35 and a guaranteed 12.10,
    // the clock gets 12.30 once it runs and 12.10 before that. If each waiting message is
    // guaranteed and the clock runs, it is left alone.
    if (!s.bServer && s.pxQueueHead)
    {
        // Guaranteed messages may have been resent, so once the clock runs they say
        // nothing about the server's time.
        const bool bSkipGuaranteed = Kelto_Timers::IsSyncedTimeValid();
        bool bFound = false;
        f32 fEarliest = 0.0f;
        for (QueueNode* pxNode = s.pxQueueHead; pxNode; pxNode = pxNode->m_pxNext)
        {
            const Kelto_Message* pxMessage = pxNode->m_pxMessage;
            if (bSkipGuaranteed && pxMessage->IsUsingGuaranteedDelivery())
                continue;
            if (!bFound || pxMessage->GetTime() < fEarliest)
                fEarliest = pxMessage->GetTime();
            bFound = true;
        }
        if (bFound)
            Kelto_Timers::UpdateSyncedTime(fEarliest, GetServerLatency(), false);
    }

    // Messages held back came before any received since: they go first.
    if (s.pxHeldHead)
    {
        // Splices the held list in front of the queue; if the queue was empty, the held tail
        // becomes its tail. The counts per source must go back to 0 here, since IsSourceOverBudget
        // holds any message of a source whose count is not 0, and these would be held again in
        // each frame.
        s.pxHeldTail->m_pxNext = s.pxQueueHead;
        if (!s.pxQueueHead)
            s.pxQueueTail = s.pxHeldTail;
        s.pxQueueHead = s.pxHeldHead;
        s.pxHeldHead = s.pxHeldTail = nullptr;
        std::fill(s.auHeldBySource.begin(), s.auHeldBySource.end(), 0u);
    }
    bool bDrained = false;
    Platform_Network_BeginMessageDispatch();
    // The node is unlinked before its message is dispatched, so a handler may add messages to the
    // queue, and these are still handled in this loop. The network is tested again at each turn
    // because a handler can shut it down.
    while (s.pxQueueHead && IsNetworkInitialised())
    {
        QueueNode* pxNode = s.pxQueueHead;
        s.pxQueueHead = pxNode->m_pxNext;
        if (!s.pxQueueHead)
            s.pxQueueTail = nullptr;
        Kelto_Message* pxMessage = pxNode->m_pxMessage;
        const s32 iSource = MeteredSource(pxMessage);
        if (iSource > 0 && IsSourceOverBudget(iSource))
        {
            // A held message moves to the other list and is not seen again in this frame, so the
            // loop comes to an end.
            HoldMessage(pxNode, iSource);
            continue;
        }
        delete pxNode;
        bDrained = true;
        // While this is set, AddToMachineBuffers charges the guaranteed bytes it queues to that
        // client machine. It goes back to -1 after the dispatch, so that what the server sends of
        // its own accord is charged to nobody.
        s.iDispatchSource = iSource;
        SendMessage(pxMessage, true, false);
        s.iDispatchSource = -1;
    }
    Platform_Network_EndMessageDispatch();
    // Held messages don't count here: the time moves on only when at least one message was
    // dispatched.
    if (bDrained)
        s.uLastMessageTime = Kelto_Timers::GetMSecsSinceStart();

    if (s.uNumberOfPlayers > s.uPeakNumberOfPlayers)
        s.uPeakNumberOfPlayers = s.uNumberOfPlayers;
}

void Kelto_Network::EndOfFrameUpdate()
{
    if (!IsNetworkInitialised())
        return;
    Kelto_CPUProfile_Scope xProfile(KELTO_CPU_PROFILE__NETWORK_MESSAGES, "Network Messages");
    if (s.bSendTickDue)
    {
        // The surplus is dropped, not carried, which bounds the packet rate.
        s.fSendTickAccumulator = 0.0f;
        if (s.bServer)
        {
            // The packages are prepared before the entities update and sent after it, because
            // state messages sent in between can be taken into them on the way through
            // ServerStepForEntityState.
            if (s.bExternalNetworkActive)
                Kelto_NetMsg_System::PrepareUpdatePackages();
            Kelto_Entity_System::UpdateClients(true);
            if (s.bExternalNetworkActive)
            {
                Kelto_NetMsg_System::SendUpdatePackages();
                Kelto_CollisionFX_System::SendClientUpdateMessage();
            }
        }
        // Comes after the entity updates, so that what they put into the machine buffers leaves in
        // this tick.
        FlushMessageBuffers();
        s.bSendTickDue = false;
        // What was queued has gone to the transport: the budgets start again.
        std::fill(s.auQueuedBySource.begin(), s.auQueuedBySource.end(), 0u);
    }
    else if (s.bServer)
    {
        // Between send ticks the entities are updated too, but nothing is flushed: what they queue
        // stays in the machine buffers until the next tick.
        if (s.bExternalNetworkActive)
            Kelto_NetMsg_System::PrepareUpdatePackages();
        Kelto_Entity_System::UpdateClients(false);
    }
    Platform_Network_EndOfFrameUpdate();
}

// ---------------------------------------------------------------------------
// Machines and players

s32 Kelto_Network::AddMachine(u32 uMaxPlayers)
{
    KELTO_ASSERT(uMaxPlayers <= uKELTO_MAX_PLAYERS_PER_MACHINE, "max players too big");
    if (!s.pxMachineHandles)
        return KELTO_INVALID_HANDLE;
    int iHandle = KELTO_INVALID_HANDLE;
    if (!s.pxMachineHandles->AllocateHandle(iHandle))
        return KELTO_INVALID_HANDLE;
    // The handle is used as the row index, which holds because Initialise sizes the handle list
    // and the table by the same number. The row is cleared before use, so a new machine starts
    // without players.
    Machine& rxMachine = s.pxMachines[iHandle];
    std::memset(&rxMachine, 0, sizeof(rxMachine));
    rxMachine.m_uMaxNumberOfPlayers = uMaxPlayers < uKELTO_MAX_PLAYERS_PER_MACHINE ? uMaxPlayers
                                                                                  : uKELTO_MAX_PLAYERS_PER_MACHINE;
    ++s.uNumberOfMachines;
    return iHandle;
}

// Lists a player twice: in the row of its machine and in puPlayers, the list of the whole server.
// RemoveMachine takes it out of both. KELTO_GUID_UNREGISTERED takes a place on the machine only,
// so it passes the test against the maximum and does not count as a player.
void Kelto_Network::AddPlayerToMachine(u32 uPlayerGuid, s32 iMachine)
{
    KELTO_ASSERT(s.bServer, "Shouldn't be called on a client machine");
    if (!s.bServer)
        return;
    if (iMachine < 0 || (u32)iMachine >= s.uMaxNumberOfMachines)
    {
        KELTO_ASSERT(false, "Machine number too high");
        return;
    }
    if (s.uNumberOfPlayers >= s.uMaxNumberOfPlayers && uPlayerGuid != KELTO_GUID_UNREGISTERED)
    {
        KELTO_ASSERT(false, "Too many players");
        return;
    }
    KELTO_ASSERT(IsNetworkInitialised(), "Network not initialised");
    Machine& rxMachine = s.pxMachines[iMachine];
    if (rxMachine.m_uNumberOfPlayers >= uKELTO_MAX_PLAYERS_PER_MACHINE)
    {
        Kelto_CommandConsole::Printf(" ERROR: cannot add player %d to machine: too many players (%d) ", (int)uPlayerGuid,
                                     (int)rxMachine.m_uNumberOfPlayers);
        KELTO_ASSERT(false, "too many players");
        return;
    }
    rxMachine.m_auPlayerGuids[rxMachine.m_uNumberOfPlayers++] = uPlayerGuid;
    if (uPlayerGuid != KELTO_GUID_UNREGISTERED)
        s.puPlayers[s.uNumberOfPlayers++] = uPlayerGuid;
}

// The index is used unchecked and must be within the table. The row of a removed machine is zeroed
// and matches nobody.
bool Kelto_Network::MachineHoldsPlayer(s32 iMachine, u32 uPlayerGuid)
{
    const Machine& rxMachine = s.pxMachines[iMachine];
    for (u32 u = 0; u < rxMachine.m_uNumberOfPlayers; ++u)
        if (rxMachine.m_auPlayerGuids[u] == uPlayerGuid)
            return true;
    return false;
}

// The machines are searched from the last active handle to the first.
s32 Kelto_Network::FindMachineHolding(u32 uPlayerGuid)
{
    if (!s.pxMachineHandles)
        return KELTO_INVALID_HANDLE;
    Kelto_HandleList_Iterator xIt;
    s.pxMachineHandles->GetIterator(xIt);
    for (xIt.StartAtEnd(); !xIt.IsFinished(); xIt.Previous())
        if (MachineHoldsPlayer(xIt.GetCurrent(), uPlayerGuid))
            return xIt.GetCurrent();
    return KELTO_INVALID_HANDLE;
}

// Answers on a server only. A GUID that no row lists can still belong to machine 0: with
// bIncludeGamePlayers, when the game says it is local, and on a dedicated server, when it is the
// first GUID, which is reserved for the server although no player holds it.
s32 Kelto_Network::GetMachineOfPlayer(u32 uPlayerGuid, bool bIncludeGamePlayers)
{
    if (!IsNetworkInitialised() || !s.bServer)
        return KELTO_INVALID_HANDLE;
    const s32 iMachine = FindMachineHolding(uPlayerGuid);
    if (iMachine >= 0)
        return iMachine;
    if (bIncludeGamePlayers && Project_IsLocalGuid(uPlayerGuid))
        return 0;
    if (s.bDedicated && uPlayerGuid == s.uInitialClientGuid)
        return 0;
    return KELTO_INVALID_HANDLE;
}

bool Kelto_Network::IsPlayerOnAMachine(u32 uPlayerGuid, bool bIncludeGamePlayers)
{
    return GetMachineOfPlayer(uPlayerGuid, bIncludeGamePlayers) != KELTO_INVALID_HANDLE;
}

// An index is no lasting name for a player. RemoveMachine fills a gap with the last entry, so
// someone else's leaving can change it.
u32 Kelto_Network::GetPlayerGuid(u32 uIndex)
{
    KELTO_ASSERT(s.bServer, "Shouldn't be called on a client machine");
    if (!s.bServer || !s.puPlayers || uIndex >= s.uNumberOfPlayers)
        return KELTO_GUID_UNREGISTERED;
    return s.puPlayers[uIndex];
}

// Hands out GUIDs from two counters in one number range. Local players take uNextClientGuid;
// players of other machines take uNextGuidForNewClients or a recycled number. On a server the
// first must stay below the second: with 1000 and 1001, one local player can still be numbered
// before the two would clash. A client can number only its own players, and gets
// KELTO_GUID_UNREGISTERED until the server's GUID has come.
u32 Kelto_Network::AllocatePlayerGuid(bool bForAnotherMachine)
{
    KELTO_ASSERT(IsNetworkInitialised(), "network not initialised");
    KELTO_ASSERT(s.uNumberOfPlayers <= s.uMaxNumberOfPlayers, "too many players! should have been stopped by now!");
    u32 uGuid = KELTO_GUID_UNREGISTERED;
    if (!bForAnotherMachine)
    {
        if (s.bServer)
            KELTO_ASSERT(s.uNextGuidForNewClients > s.uNextClientGuid, "GUID clash with server/remote players");
        uGuid = s.uNextClientGuid;
        if (uGuid != KELTO_GUID_UNREGISTERED)
            ++s.uNextClientGuid;
        return uGuid;
    }
    if (s.bServer)
    {
        // Fresh numbers come first, and the recycler is asked only once the counter has passed
        // RECYCLER_HIGHEST_GUID. If it has nothing old enough, the counter simply goes on.
        if (s.uNextGuidForNewClients > RECYCLER_HIGHEST_GUID && s.pxRecycler)
            uGuid = TakeRecycledGuid();
        if (uGuid == KELTO_GUID_UNREGISTERED)
            uGuid = s.uNextGuidForNewClients++;
    }
    KELTO_ASSERT(uGuid != KELTO_GUID_UNREGISTERED, "Can't add players to other machines if we're not a server");
    return uGuid;
}

void Kelto_Network::RecycleGuid(u32 uGuid)
{
    // Higher GUIDs are not kept, so once given up they are never handed out again.
    if (!s.pxRecycler || uGuid > RECYCLER_HIGHEST_GUID)
        return;
    GuidRecycler& rxRecycler = *s.pxRecycler;
    for (u32 u = 0; u < rxRecycler.m_uNumEntries; ++u)
    {
        if (rxRecycler.m_axEntries[u].m_uGuid == uGuid)
        {
            // Holding a GUID twice would hand it to two joiners.
            KELTO_ASSERT(false, "duplicate guid in recycler");
            return;
        }
    }
    if (rxRecycler.m_uNumEntries >= RECYCLER_CAPACITY)
    {
        KELTO_ASSERT(false, "not enough storage to recycle guid");
        return;
    }
    rxRecycler.m_axEntries[rxRecycler.m_uNumEntries].m_uGuid = uGuid;
    rxRecycler.m_axEntries[rxRecycler.m_uNumEntries].m_uTime = Kelto_Timers::GetMSecsSinceStart();
    ++rxRecycler.m_uNumEntries;
}

// Returns the GUID that was freed longest ago, or KELTO_GUID_UNREGISTERED when there is none or
// even that one has not rested for RECYCLER_DELAY_MSECS. The wait keeps a number from reaching a
// new player right after the old one left. The recycler must exist; the caller tests for it.
u32 Kelto_Network::TakeRecycledGuid()
{
    GuidRecycler& rxRecycler = *s.pxRecycler;
    if (rxRecycler.m_uNumEntries == 0)
        return KELTO_GUID_UNREGISTERED;
    const u32 uNow = Kelto_Timers::GetMSecsSinceStart();
    const RecyclerEntry& rxOldest = rxRecycler.m_axEntries[0];
    KELTO_ASSERT(uNow >= rxOldest.m_uTime, "time went backwards?");
    // A clock that reads earlier than the stored time counts as too soon. The first test is needed
    // because the unsigned difference would wrap to a huge value and pass as a long rest.
    if (uNow < rxOldest.m_uTime || uNow - rxOldest.m_uTime < RECYCLER_DELAY_MSECS)
        return KELTO_GUID_UNREGISTERED;
    const u32 uGuid = rxOldest.m_uGuid;
    // The others move up one place, which keeps the oldest at the front.
    for (u32 u = 1; u < rxRecycler.m_uNumEntries; ++u)
        rxRecycler.m_axEntries[u - 1] = rxRecycler.m_axEntries[u];
    --rxRecycler.m_uNumEntries;
    return uGuid;
}

bool Kelto_Network::RemoveMachine(s32 iMachine)
{
    KELTO_ASSERT(IsNetworkInitialised(), "network not initialised");
    KELTO_ASSERT(s.bServer, "Shouldn't be called on a client machine");
    if (!s.bServer || !IsNetworkInitialised())
        return false;
    if (!s.pxMachineHandles->IsActiveHandle(iMachine))
        return false;
    Machine& rxMachine = s.pxMachines[iMachine];
    for (u32 u = 0; u < rxMachine.m_uNumberOfPlayers; ++u)
    {
        const u32 uGuid = rxMachine.m_auPlayerGuids[u];
        bool bFound = false;
        for (u32 v = 0; v < s.uNumberOfPlayers; ++v)
        {
            if (s.puPlayers[v] != uGuid)
                continue;
            // The last player fills the gap: removing 1001 from 1000, 1001, 1002, 1003 leaves
            // 1000, 1003, 1002.
            s.puPlayers[v] = s.puPlayers[s.uNumberOfPlayers - 1];
            --s.uNumberOfPlayers;
            bFound = true;
            break;
        }
        RemoveFromCreationLists(uGuid);
        KELTO_ASSERT(bFound, "failed to find player to remove");
    }
    if (s.pxRecycler)
        for (u32 u = 0; u < rxMachine.m_uNumberOfPlayers; ++u)
            RecycleGuid(rxMachine.m_auPlayerGuids[u]);

    if (rxMachine.m_uNumberOfPlayers != 0)
    {
        Kelto_Message* pxMessage = AllocateMessage(KELTO_MSG_PLAYERDISCONNECTED, 8, 0);
        if (pxMessage)
        {
            // One message record serves all players of the machine, so SendMessage is told not to
            // free it, and both addresses are written anew at each turn because routing may change
            // them. The row still lists the players here, but puPlayers no longer does.
            for (u32 u = 0; u < rxMachine.m_uNumberOfPlayers; ++u)
            {
                pxMessage->SetFromGuid(KELTO_GUID_SERVER);
                pxMessage->SetToGuid(KELTO_GUID_SERVER);
                pxMessage->WriteU32(0, rxMachine.m_auPlayerGuids[u]);
                pxMessage->WriteU32(4, KELTO_NDR_UNKNOWN);
                SendMessage(pxMessage, false, true);
            }
            FreeMessage(pxMessage);
        }
    }
    // Noted before the row is cleared. IsGuidOfAPlayer and AcceptsRemoteMessage use the ring to
    // recognise these players' late messages.
    for (u32 u = 0; u < rxMachine.m_uNumberOfPlayers; ++u)
        s.axLeftPlayers[s.uNextLeftPlayer++ % s.axLeftPlayers.size()] = {iMachine, rxMachine.m_auPlayerGuids[u]};
    std::memset(&rxMachine, 0, sizeof(rxMachine));
    s.pxMachineHandles->FreeHandle(iMachine);
    --s.uNumberOfMachines;
    return true;
}

// Tells a player's machine and this server why the player goes, then has the platform disconnect
// the whole machine. Players on the server's own machine are refused. A GUID that no row lists
// goes to the game if it is one of its local players, and otherwise the answer is false. The
// machine's row is not cleared here; that is the work of RemoveMachine.
bool Kelto_Network::RemovePlayer(u32 uPlayerGuid, u32 uReason)
{
    KELTO_ASSERT(s.bServer, "can only remove players from the server");
    if (!s.bServer || !IsNetworkInitialised())
        return false;
    const s32 iMachine = GetMachineOfPlayer(uPlayerGuid, false);
    if (iMachine == 0)
    {
        KELTO_ASSERT(false, "can't kick human from server with this call");
        return false;
    }
    if (iMachine < 0)
    {
        if (GetMachineOfPlayer(uPlayerGuid, true) != KELTO_INVALID_HANDLE)
            return Project_RemoveLocalPlayer(uPlayerGuid);
        return false;
    }
    // The notice goes out before the disconnect, and guaranteed, so that the player's machine can
    // still learn the reason. The router finds that machine by the sender GUID, which is why the
    // removed player is named as the sender.
    Kelto_Message* pxMessage = AllocateMessage(KELTO_MSG_PLAYERDISCONNECTED, 8, 0);
    if (pxMessage)
    {
        pxMessage->WriteU32(0, uPlayerGuid);
        pxMessage->WriteU32(4, uReason);
        pxMessage->SetGuaranteedDelivery(true);
        pxMessage->SetToGuid(KELTO_GUID_PLAYERS_CLIENTMACHINE);
        pxMessage->SetFromGuid(uPlayerGuid);
        SendMessage(pxMessage, false, true);
        // The first send left the destination changed to KELTO_GUID_CLIENT, so both addresses are
        // set again. This second send also frees the message.
        pxMessage->SetToGuid(KELTO_GUID_SERVER);
        pxMessage->SetFromGuid(KELTO_GUID_SERVER);
        SendMessage(pxMessage, true, true);
    }
    // Looked up again because the server's handler has just run and may have removed the machine.
    // The old handle could then be free or belong to someone else.
    const s32 iMachineNow = GetMachineOfPlayer(uPlayerGuid, false);
    KELTO_ASSERT(iMachineNow > 0, "invalid handle for connected player's machine");
    if (iMachineNow > 0)
        Platform_Network_DisconnectMachine(iMachineNow, REMOVE_PLAYER_GRACE_SECONDS);
    RemoveFromCreationLists(uPlayerGuid);
    return true;
}

// ---------------------------------------------------------------------------
// Routing

void Kelto_Network::DeliverToLocalClientHandler(Kelto_Message* pxMessage)
{
    // Nested, so that the message reaches this machine's client handler exactly as a
    // received one would; it frees the message.
    SendMessage(pxMessage, true, false);
}

// Follows the local delivery of a message about entity state. With an external network the message
// goes on to the client machines, alone or inside their state packages. Without one its kind is
// registered with the entity system, unless a net message object exists for it.
void Kelto_Network::ServerStepForEntityState(Kelto_Message* pxMessage)
{
    if (!s.bServer)
        return;
    if (s.bExternalNetworkActive)
    {
        SendToAllClientMachinesUnlessTaken(pxMessage);
        return;
    }
    if (!Kelto_NetMsg::FindNetMsgObject(pxMessage->GetID(), pxMessage->GetEntityClassification()))
        Kelto_Entity_System::RegisterUpdateMessage(pxMessage->GetID(), pxMessage->GetEntityClassification());
}

void Kelto_Network::ReportMissingClientMachine(u32 uPlayerGuid)
{
    KELTO_ASSERTF(false, "no machine found to send message to client machine with Guid %d", (int)uPlayerGuid);
    const u32 uNow = Kelto_Timers::GetMSecsSinceStart();
    // The listing of machines is printed at most once in 300000 ms, which is the five minutes
    // named in its last line. The assert before it is not limited by this.
    if (uNow - s.uLastMissingMachineReport <= MISSING_MACHINE_REPORT_INTERVAL_MSECS)
        return;
    s.uLastMissingMachineReport = uNow;
    Kelto_CommandConsole::Printf("client machine with Guid %d does not exist. Known machines (%d) have players:-",
                                 (int)uPlayerGuid, (int)s.uNumberOfMachines);
    Kelto_HandleList_Iterator xIt;
    s.pxMachineHandles->GetIterator(xIt);
    for (xIt.StartAtEnd(); !xIt.IsFinished(); xIt.Previous())
    {
        const Machine& rxMachine = s.pxMachines[xIt.GetCurrent()];
        if (rxMachine.m_uNumberOfPlayers != 0)
            Kelto_CommandConsole::Printf("%d: %d", xIt.GetCurrent(), (int)rxMachine.m_auPlayerGuids[0]);
    }
    Kelto_CommandConsole::Printf("This message will not be displayed again for at least 5 minutes");
}

// The router for messages made here and received ones alike. The destination GUID picks the
// branch, and group destinations are rewritten in the message itself before it goes on, so a
// caller that keeps the message must set its addresses again before sending it once more. With
// bFreeAfterSending the message is gone on return, even if it was refused.
void Kelto_Network::SendMessage(Kelto_Message* pxMessage, bool bFreeAfterSending, bool bStampTime)
{
    KELTO_ASSERT(IsNetworkInitialised(), "network not initialised");
    KELTO_ASSERT(s.bServer || s.bExternalNetworkActive, "No server OR external network!?");
    KELTO_ASSERT(pxMessage, "NULL message ptr");
    if (!pxMessage || !IsNetworkInitialised())
        return;
    // Tested before anything else, so a refused message reaches neither the redirect nor a
    // handler.
    if (!AcceptsRemoteMessage(pxMessage))
    {
        if (bFreeAfterSending)
            FreeMessage(pxMessage);
        return;
    }

    // While a redirect is set, a message goes to that one player's machine whatever its
    // destination says. The time needs no stamp here, since SendMessageToClient sets it.
    if (s.uRedirectGuid != KELTO_GUID_UNREGISTERED)
    {
        SendMessageToClient(pxMessage, s.uRedirectGuid, bFreeAfterSending);
        return;
    }
    if (bStampTime)
        pxMessage->SetTime(Kelto_Timers::GetSyncedTime());

    // Several destinations are relative to the sender, whose GUID then says which player's machine
    // is meant or left out.
    const u32 uFrom = pxMessage->GetFromGuid();
    switch (pxMessage->GetToGuid())
    {
    case KELTO_GUID_SERVER:
        if (s.bServer)
            Kelto_Server::HandleMessage(pxMessage);
        else if (s.bExternalNetworkActive)
            SendToServer(pxMessage);
        break;
    case KELTO_GUID_CLIENT:
        Kelto_Client::HandleMessage(pxMessage);
        break;
    case KELTO_GUID_MY_CLIENT_ENTITIES:
        if (IsClient())
            Kelto_Entity_System::DeliverToClientEntities(pxMessage);
        ServerStepForEntityState(pxMessage);
        break;
    // Stands for the player who is the sender. A client passes it to the server, which looks up
    // the machine of that GUID: on machine 0 the player gets it directly, otherwise the
    // destination is changed so that the remote machine delivers it to its own player. If no
    // machine holds the sender, the message goes nowhere.
    case KELTO_GUID_PLAYER:
        if (!s.bServer)
        {
            SendToServer(pxMessage);
            break;
        }
        {
            const s32 iMachine = FindMachineHolding(uFrom);
            if (iMachine == 0)
            {
                pxMessage->SetToGuid(uFrom);
                Kelto_Entity_System::DeliverToPlayer(pxMessage);
            }
            else if (iMachine > 0)
            {
                pxMessage->SetToGuid(KELTO_GUID_PLAYER_ONTHISMACHINE);
                SendToMachine(pxMessage, iMachine);
            }
        }
        break;
    case KELTO_GUID_PLAYER_ONTHISMACHINE:
        pxMessage->SetToGuid(uFrom);
        Kelto_Entity_System::DeliverToPlayer(pxMessage);
        break;
    // The players here get it first. On a server it then goes on with its destination unchanged,
    // so a client machine that receives it takes the same branch and serves its own players.
    case KELTO_GUID_ALL_PLAYERS:
        Kelto_Entity_System::DeliverToAllPlayers(pxMessage);
        ServerStepForEntityState(pxMessage);
        break;
    case KELTO_GUID_OTHER_PLAYERS:
        Kelto_Entity_System::DeliverToOtherPlayers(pxMessage);
        ServerStepForEntityState(pxMessage);
        break;
    case KELTO_GUID_SERVER_AND_ALL_CLIENTMACHINES:
    case KELTO_GUID_ALL_CLIENTMACHINES:
    {
        KELTO_ASSERT(s.bServer, "this isn't a server!");
        // The server's handler gets it first under its own address. After that the destination
        // becomes KELTO_GUID_CLIENT, because the receiving machines have to run their client
        // handlers.
        if (pxMessage->GetToGuid() == KELTO_GUID_SERVER_AND_ALL_CLIENTMACHINES)
        {
            pxMessage->SetToGuid(KELTO_GUID_SERVER);
            Kelto_Server::HandleMessage(pxMessage);
        }
        pxMessage->SetToGuid(KELTO_GUID_CLIENT);
        Kelto_HandleList_Iterator xIt;
        s.pxMachineHandles->GetIterator(xIt);
        for (xIt.StartAtEnd(); !xIt.IsFinished(); xIt.Previous())
            if (xIt.GetCurrent() != 0)
                SendToMachine(pxMessage, xIt.GetCurrent());
        if (IsClient())
        {
            // The local client comes last: the nested SendMessage frees the message, so the remote
            // machines must have been served before, and the return keeps the free at the end from
            // running a second time.
            DeliverToLocalClientHandler(pxMessage);
            return;
        }
        break;
    }
    // Serves remote machines only; the server's own client handler is left out.
    case KELTO_GUID_ALL_OTHER_CLIENTMACHINES:
        KELTO_ASSERT(s.bServer, "this isn't a server!");
        pxMessage->SetToGuid(KELTO_GUID_CLIENT);
        if (s.bExternalNetworkActive)
            SendToAllClientMachines(pxMessage);
        break;
    case KELTO_GUID_OTHER_PLAYERS_CLIENTMACHINES:
    {
        KELTO_ASSERT(s.bServer, "this isn't a server!");
        pxMessage->SetToGuid(KELTO_GUID_CLIENT);
        Kelto_HandleList_Iterator xIt;
        s.pxMachineHandles->GetIterator(xIt);
        // Leaves out the machine that holds the sender. The test after the loop does the same for
        // row 0, so a sender on the server's machine keeps its own client handler from being
        // called.
        for (xIt.StartAtEnd(); !xIt.IsFinished(); xIt.Previous())
            if (xIt.GetCurrent() != 0 && !MachineHoldsPlayer(xIt.GetCurrent(), uFrom))
                SendToMachine(pxMessage, xIt.GetCurrent());
        if (IsClient() && !MachineHoldsPlayer(0, uFrom))
        {
            DeliverToLocalClientHandler(pxMessage);
            return;
        }
        break;
    }
    // The machine meant is the one that holds the sender. RemovePlayer uses this by naming the
    // player as the sender of the notice.
    case KELTO_GUID_PLAYERS_CLIENTMACHINE:
    {
        KELTO_ASSERT(s.bServer, "this isn't a server!");
        pxMessage->SetToGuid(KELTO_GUID_CLIENT);
        const s32 iMachine = FindMachineHolding(uFrom);
        if (iMachine == 0)
        {
            DeliverToLocalClientHandler(pxMessage);
            return;
        }
        if (iMachine > 0)
            SendToMachine(pxMessage, iMachine);
        else
            ReportMissingClientMachine(uFrom);
        break;
    }
    // Any other value is the GUID of an entity. A client leaves the delivery to the server, which
    // looks after the entities.
    default:
        if (!s.bServer)
            SendToServer(pxMessage);
        else
            Kelto_Entity_System::DeliverToServerEntity(pxMessage);
        break;
    }
    if (bFreeAfterSending)
        FreeMessage(pxMessage);
}

// Sends to the machine of one player under a new time stamp and leaves the destination GUID as it
// is. An unregistered player GUID means nobody in particular and falls back to the router. A
// player on no machine gets nothing, and the message is still freed if asked.
void Kelto_Network::SendMessageToClient(Kelto_Message* pxMessage, u32 uPlayerGuid, bool bFreeAfterSending)
{
    KELTO_ASSERT(s.bServer, "not server");
    if (!pxMessage)
        return;
    if (uPlayerGuid == KELTO_GUID_UNREGISTERED)
    {
        SendMessage(pxMessage, true, true);
        return;
    }
    const s32 iMachine = GetMachineOfPlayer(uPlayerGuid, false);
    if (iMachine >= 0)
    {
        pxMessage->SetTime(Kelto_Timers::GetSyncedTime());
        if (iMachine == 0)
            Kelto_Entity_System::DeliverToClientEntities(pxMessage);
        else
            SendToMachine(pxMessage, iMachine);
    }
    if (bFreeAfterSending)
        FreeMessage(pxMessage);
}

void Kelto_Network::AddToMachineBuffers(Kelto_Message* pxMessage, s32 iMachine)
{
    // Charges guaranteed traffic to the client whose message is being dispatched, header included.
    // If a message from machine 2 makes the server send 40 bytes of data to machines 1 and 3, each
    // of the two counters grows by 40 plus the header size. What isn't guaranteed is not counted.
    if (s.iDispatchSource > 0 && iMachine > 0 && (u32)iMachine < s.uMaxNumberOfMachines &&
        pxMessage->IsUsingGuaranteedDelivery())
        s.auQueuedBySource[(size_t)s.iDispatchSource * s.uMaxNumberOfMachines + (size_t)iMachine] +=
            Kelto_Message_RawHeader::SIZE + pxMessage->GetDataSize();
    KELTO_ASSERT(s.pxMsgBuffManager, "no network buffer manager");
    // The message may be freed or sent to the next machine right after this call, so the buffer
    // manager can't hold on to the pointer.
    if (s.pxMsgBuffManager)
        s.pxMsgBuffManager->AddMessage(pxMessage, iMachine);
}

Kelto_MsgBuffManager* Kelto_Network::GetMsgBuffManager() { return s.pxMsgBuffManager; }

bool Kelto_Network::IsNetMsgUpdateMessage(u16 usID, u16 usClassification)
{
    if (usID == KELTO_MSG_NETMSGUPDATE)
        return true;
    // The game describes no update messages of its own.
    (void)usClassification;
    return false;
}

Kelto_ReportLimiter& Kelto_Network::GetPeerReportLimiter(PeerReportSite eSite) { return s.axPeerReports[eSite]; }

u32 Kelto_Network::GetNumHeldMessages(s32 iMachine)
{
    // Tested against the array itself, which is empty while the network is down, so the answer is
    // then 0.
    return iMachine >= 0 && (size_t)iMachine < s.auHeldBySource.size() ? s.auHeldBySource[(size_t)iMachine] : 0;
}


u32 Kelto_Network::GetNumPlayersOnMachine(s32 iMachine)
{
    // An inactive handle counts as a machine without players, so callers need not test the handle
    // first.
    if (!s.pxMachineHandles || !s.pxMachineHandles->IsActiveHandle(iMachine))
        return 0;
    return s.pxMachines[iMachine].m_uNumberOfPlayers;
}

u32 Kelto_Network::GetPlayerOnMachine(s32 iMachine, u32 uIndex)
{
    // Covers an inactive machine too, whose number of players is 0.
    if (uIndex >= GetNumPlayersOnMachine(iMachine))
        return KELTO_GUID_UNREGISTERED;
    return s.pxMachines[iMachine].m_auPlayerGuids[uIndex];
}

// The gate at the top of SendMessage: true lets the message through. Messages made on this machine
// pass. On a server a client's message is judged by its destination, then its ID, then its sender,
// and the first objection becomes the reason in the log. The caller frees what is refused.
bool Kelto_Network::AcceptsRemoteMessage(const Kelto_Message* pxMessage)
{
    // A copy's destination and sender were set here; the client's own ones were checked
    // when its message arrived.
    if (!s.bServer && pxMessage->IsReceived() &&
        (pxMessage->GetToGuid() == KELTO_GUID_SERVER || pxMessage->GetToGuid() == KELTO_GUID_PLAYER ||
         pxMessage->GetToGuid() >= KELTO_GUID_NUM_SPECIAL))
    {
        // Only the server sends a client anything, and never what is addressed to the server: sent
        // back, a forged sweep of such messages would pile up in the client's resend store.
        static Kelto_ReportLimiter s_xAddressedToServer;
        KELTO_LIMITED_DEBUGPRINTF(s_xAddressedToServer,
                                  "Dropped %s from the server (From %u, To %u): it is addressed to the server.\n",
                                  GetMsgIDName(pxMessage->GetID()), pxMessage->GetFromGuid(), pxMessage->GetToGuid());
        return false;
    }
    if (!s.bServer || !pxMessage->IsReceived() || (pxMessage->m_uFlags & FLAG_COPY_OF_RECEIVED))
        return true;
    const u32 uTo = pxMessage->GetToGuid();
    const u32 uFrom = pxMessage->GetFromGuid();
    const u16 usID = pxMessage->GetID();
    const s32 iMachine = pxMessage->GetSourceMachine();
    const char* szWhy = nullptr;
    // A client only addresses the server, a player or an entity; the other special
    // destinations are the server's own (a remote To 1 would run its client handler, and To 3
    // would echo any message to the sender's own machine, past every row of the game's table).
    if (uTo == KELTO_GUID_CLIENT || uTo == KELTO_GUID_MY_CLIENT_ENTITIES || uTo == KELTO_GUID_PLAYER ||
        (uTo >= KELTO_GUID_PLAYER_ONTHISMACHINE && uTo < KELTO_GUID_NUM_SPECIAL))
        szWhy = "a destination clients do not send to";
    else if (usID == KELTO_MSG_EXPRESSION || usID == KELTO_MSG_DESTRUCT || usID == KELTO_MSG_CHANGE_CONSOLEVAR)
        szWhy = "a message only the server sends";
    else if (IsGuidOfAPlayer(uFrom) && (iMachine <= 0 || !s.pxMachineHandles->IsActiveHandle(iMachine) ||
                                        !MachineHoldsPlayer(iMachine, uFrom)))
    {
        // A player's last commands after its machine left: nothing to tell the operator.
        if (iMachine > 0)
            for (const NetworkState::LeftPlayer& rxLeft : s.axLeftPlayers)
                if (rxLeft.iMachine == iMachine && rxLeft.uGuid == uFrom)
                    return false;
        // If machine 2 holds player 1002 alone, a message from it that names 1003 as sender is
        // refused when 1003 is a player. A number in the players' range that was never a player's,
        // such as that of a level entity, does not get here.
        szWhy = "a player that is not on the sending machine";
    }
    if (!szWhy)
        return true;
    // A client's machine chose what it sent: a counted note, not a report of this program's fault.
    KELTO_LIMITED_DEBUGPRINTF(s.axPeerReports[PEER_REPORT_SENDER], "Dropped %s from machine %d (From %u, To %u): %s.\n",
                              GetMsgIDName(usID), (int)iMachine, uFrom, uTo, szWhy);
    return false;
}

void Kelto_Network::SendToServer(Kelto_Message* pxMessage)
{
    KELTO_ASSERT(!s.bServer, "server shouldn't send messages to itself over external network");
    // A client never prepares packages, so nothing is taken here.
    if (!pxMessage->IsUsingGuaranteedDelivery() && Kelto_NetMsg_System::ProcessMessageOnServer(pxMessage))
        return;
    // Index 0 is the server as seen from a client, and the only buffer a client's manager was made
    // with.
    AddToMachineBuffers(pxMessage, 0);
}

// Gives the one message to the buffers of each remote machine and neither changes nor frees it.
// Row 0, the server itself, is skipped.
void Kelto_Network::SendToAllClientMachines(Kelto_Message* pxMessage)
{
    KELTO_ASSERT(s.bServer, "only server should send messages to clients");
    Kelto_HandleList_Iterator xIt;
    s.pxMachineHandles->GetIterator(xIt);
    for (xIt.StartAtEnd(); !xIt.IsFinished(); xIt.Previous())
        if (xIt.GetCurrent() != 0)
            AddToMachineBuffers(pxMessage, xIt.GetCurrent());
}

void Kelto_Network::SendToMachine(Kelto_Message* pxMessage, s32 iMachine)
{
    // As a destination for sending, machine 0 is the server seen from a client. The server's own
    // loops skip row 0 or deliver to it directly.
    if (iMachine == 0)
    {
        SendToServer(pxMessage);
        return;
    }
    KELTO_ASSERT(s.bServer, "only server should send messages to clients");
    AddToMachineBuffers(pxMessage, iMachine);
}

void Kelto_Network::SendToAllClientMachinesUnlessTaken(Kelto_Message* pxMessage)
{
    // A message taken into the per-player state packages is not sent on its own.
    if (!pxMessage->IsUsingGuaranteedDelivery() && Kelto_NetMsg_System::ProcessMessageOnServer(pxMessage))
        return;
    SendToAllClientMachines(pxMessage);
}

// Takes over a message and appends it to the queue. Update dispatches it in its next loop, or in
// the current one if a handler adds it meanwhile.
void Kelto_Network::AddMessage(Kelto_Message* pxMessage)
{
    KELTO_ASSERT(IsNetworkInitialised(), "network not initialised");
    KELTO_ASSERT((s.pxQueueHead == nullptr) == (s.pxQueueTail == nullptr), "last should be 0 iff head is 0");
    if (!pxMessage || !IsNetworkInitialised())
        return;
    // A packed message is only a container. It goes to UnpackMessages and is not queued itself,
    // and since this test comes first, the observer does not see it.
    if (pxMessage->GetID() == KELTO_MSG_PACKEDMESSAGES)
    {
        UnpackMessages(pxMessage);
        return;
    }
    if (s_pfnReceivedObserver && pxMessage->IsReceived())
        s_pfnReceivedObserver(pxMessage);
    QueueNode* pxNode = KELTO_NEW QueueNode;
    pxNode->m_pxMessage = pxMessage;
    pxNode->m_pxNext = nullptr;
    if (s.pxQueueTail)
        s.pxQueueTail->m_pxNext = pxNode;
    else
        s.pxQueueHead = pxNode;
    s.pxQueueTail = pxNode;
}

// Sends what AddToMachineBuffers has gathered. It runs at each send tick and once more in
// Shutdown, before the link is closed. Without an external network no buffer manager exists and
// there is nothing to send.
void Kelto_Network::FlushMessageBuffers()
{
    if (!s.bExternalNetworkActive)
        return;
    KELTO_ASSERT(s.pxMsgBuffManager, "no network buffer manager");
    if (s.pxMsgBuffManager)
        s.pxMsgBuffManager->FlushAll();
}
