/*
 * Holds the bookkeeping shared by the reliable sockets, and a self-test for them. Connections and
 * bytes are counted in one process-wide registry, sorted by address for binary search, and
 * UpdateStats turns the gathered bytes into rates and peaks. A machine has to be registered before
 * bytes are added to it, and each registration is matched by an unregistration. RunUnitTest drives
 * a client and a listener through numbered stages; its callbacks and stages communicate through
 * file-level globals, and a flag in the registry keeps the test's traffic out of the statistics.
 */
#include "kelto/independent/network/kelto_reliablesocket.h"

#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/network/kelto_netdebug.h"
#include "kelto/independent/network/kelto_netreport.h"
#include "kelto/independent/network/kelto_netutilities.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworks.h"

namespace
{
const u32 uMAX_MACHINES = 32;

struct Registry
{
    // Reserving the full capacity means that inserting up to 32 machines never reallocates, though
    // an insert or erase still shifts the records behind it.
    Registry() { axMachines.reserve(uMAX_MACHINES); }
    // Sorted by address with one record per address; LowerBound and Find depend on both.
    std::vector<std::pair<Kelto_NetAddress, Kelto_ReliableSocket::Machine>> axMachines;
    Kelto_ReliableSocket::ByteCounter axTotals[Kelto_ReliableSocket::NUM_DIRECTIONS];
    u32 uStatsInterval = 1000;
    u32 uLastStatsUpdate = 0;
    bool bUnitTestRunning = false;
};

Registry& GetRegistry()
{
    static Registry s_xRegistry;
    return s_xRegistry;
}

// Index of the first record not below the address.
u32 LowerBound(const Kelto_NetAddress& xAddress)
{
    Registry& r = GetRegistry();
    u32 uLow = 0, uHigh = (u32)r.axMachines.size();
    // For records A < B < C and address C, the range 0 to 3 tests B first, which is below C, so
    // uLow becomes 2; C is not below itself, so uHigh becomes 2 and the result is 2. An address
    // above all records gives the size, which is not a valid index.
    while (uLow < uHigh)
    {
        const u32 uMid = (uLow + uHigh) / 2;
        if (r.axMachines[uMid].first < xAddress)
            uLow = uMid + 1;
        else
            uHigh = uMid;
    }
    return uLow;
}

// The pointer goes into the vector, so use it before the next insert or erase, after which it may
// refer to another machine's record.
Kelto_ReliableSocket::Machine* Find(const Kelto_NetAddress& xAddress)
{
    Registry& r = GetRegistry();
    const u32 u = LowerBound(xAddress);
    // The lower bound of an absent address is merely where it would be inserted, hence the
    // equality test.
    if (u < r.axMachines.size() && r.axMachines[u].first == xAddress)
        return &r.axMachines[u].second;
    return nullptr;
}

bool DirectionIsValid(s32 eDirection)
{
    // The direction indexes two-element arrays, so callers that write through it check it here
    // first.
    const bool bValid = eDirection == Kelto_ReliableSocket::DIRECTION_SENT ||
                        eDirection == Kelto_ReliableSocket::DIRECTION_RECEIVED;
    KELTO_ASSERTF(bValid, "Invalid Direction %d", (int)eDirection);
    return bValid;
}

u32 RoundedRate(u32 uBytes, u32 uElapsedMs)
{
    // Bytes per second, rounded to nearest by adding half the divisor: 1500 bytes in 1001 ms is
    // (1500000 + 500) / 1001 = 1499, where plain division would give 1498. The 64-bit product
    // avoids overflow above about 4.29 million bytes. The elapsed time must not be zero, which the
    // interval test in UpdateStats ensures.
    return (u32)(((u64)uBytes * 1000u + uElapsedMs / 2) / uElapsedMs);
}

void UpdateCounter(Kelto_ReliableSocket::ByteCounter& rxCounter, u32 uElapsedMs)
{
    rxCounter.m_uRate = RoundedRate(rxCounter.m_uBytes, uElapsedMs);
    if (rxCounter.m_uRate > rxCounter.m_uPeak)
        rxCounter.m_uPeak = rxCounter.m_uRate;
    // Starting again from zero makes the next rate cover only its own interval, while the peak is
    // kept.
    rxCounter.m_uBytes = 0;
}
} // namespace

bool Kelto_ReliableSocket::GetPeerAddress(Kelto_NetAddress&, u16&) const { return false; }
bool Kelto_ReliableSocket::GetSilence(u32&) const { return false; }
bool Kelto_ReliableSocket_Listener::GetConnectionInfo(const Kelto_ReliableSocket_ConnectionID&, Kelto_NetAddress&,
                                                      u16&) const
{
    return false;
}

bool Kelto_ReliableSocket_Listener::GetConnectionSilence(const Kelto_ReliableSocket_ConnectionID&, u32&) const
{
    return false;
}

void Kelto_ReliableSocket::RegisterMachine(const Kelto_NetAddress& xAddress)
{
    Registry& r = GetRegistry();
    if (r.bUnitTestRunning)
        return;
    // Several connections to one address share a record, and the count tells UnregisterMachine
    // when the last has gone.
    if (Machine* pxMachine = Find(xAddress))
    {
        ++pxMachine->m_cReferenceCount;
        return;
    }
    if (r.axMachines.size() >= uMAX_MACHINES)
    {
        // One entry per peer address: as many machines as care to connect can fill it.
        KELTO_NET_NOTE("Array size has reached capacity: %u machines are counted, %s is not\n", uMAX_MACHINES,
                       Kelto_NetUtilities::GetAddressString(xAddress, 0));
        return;
    }
    Machine xMachine;
    xMachine.m_cReferenceCount = 1;
    // Inserting at the lower bound keeps the order; appending would break the binary search.
    r.axMachines.insert(r.axMachines.begin() + LowerBound(xAddress), std::make_pair(xAddress, xMachine));
    KELTO_ASSERT(Find(xAddress) && Find(xAddress)->m_cReferenceCount == 1, "xMachine.m_cReferenceCount == 1");
}

void Kelto_ReliableSocket::UnregisterMachine(const Kelto_NetAddress& xAddress)
{
    Registry& r = GetRegistry();
    if (r.bUnitTestRunning)
        return;
    Machine* pxMachine = Find(xAddress);
    KELTO_ASSERT(pxMachine, "Trying to unregister machine which is not registered");
    if (!pxMachine)
        return;
    --pxMachine->m_cReferenceCount;
    KELTO_ASSERTF(pxMachine->m_cReferenceCount >= 0, "Reference count became negative (%d)",
                  (int)pxMachine->m_cReferenceCount);
    // The counters go with the record, so a machine that comes back later starts with a fresh
    // peak.
    if (pxMachine->m_cReferenceCount <= 0)
    {
        const u32 u = LowerBound(xAddress);
        const bool bResult = u < r.axMachines.size() && r.axMachines[u].first == xAddress;
        KELTO_ASSERT(bResult, "Couldn't erase machine");
        if (bResult)
            r.axMachines.erase(r.axMachines.begin() + u);
    }
}

void Kelto_ReliableSocket::AddMachineBytes(const Kelto_NetAddress& xAddress, u32 uBytes, s32 eDirection)
{
    Registry& r = GetRegistry();
    if (r.bUnitTestRunning || !DirectionIsValid(eDirection))
        return;
    // Totals are raised before the lookup, so they also include bytes for an address that has no
    // record.
    r.axTotals[eDirection].m_uBytes += uBytes;
    Machine* pxMachine = Find(xAddress);
    KELTO_ASSERT(pxMachine, "Machine receiving data without being registered");
    if (pxMachine)
        pxMachine->m_axCounters[eDirection].m_uBytes += uBytes;
}

void Kelto_ReliableSocket::RecordMessage(u16 usMsgID, u16 usSize, s32 eDirection)
{
    if (GetRegistry().bUnitTestRunning || !DirectionIsValid(eDirection))
        return;
    Kelto_NetDebug::RecordMessage(usMsgID, 0, usSize, false, true, KELTO_NETDEBUG_TRANSPORT_TCP, eDirection);
}

void Kelto_ReliableSocket::UpdateStats()
{
    Registry& r = GetRegistry();
    if (r.bUnitTestRunning)
        return;
    const u32 uNow = Kelto_Timers::GetMSecsSinceStart();
    const u32 uElapsed = uNow - r.uLastStatsUpdate;
    // The first test catches a clock reading behind the last update, for which the unsigned
    // difference would wrap to a huge value. The second is strict: with an interval of 1000, 1000
    // ms does nothing and 1001 ms updates.
    if (uNow < r.uLastStatsUpdate || uElapsed <= r.uStatsInterval)
        return;
    // Machines and totals use the same elapsed time, so their rates describe the same period.
    for (auto& rxEntry : r.axMachines)
        for (ByteCounter& rxCounter : rxEntry.second.m_axCounters)
            UpdateCounter(rxCounter, uElapsed);
    for (ByteCounter& rxCounter : r.axTotals)
        UpdateCounter(rxCounter, uElapsed);
    r.uLastStatsUpdate = uNow;
}

void Kelto_ReliableSocket::SetStatsInterval(u32 uMsecs)
{
    // Zero is ignored and the previous interval stays in force.
    if (uMsecs != 0)
        GetRegistry().uStatsInterval = uMsecs;
}

u32 Kelto_ReliableSocket::GetStatsInterval() { return GetRegistry().uStatsInterval; }

const Kelto_ReliableSocket::ByteCounter& Kelto_ReliableSocket::GetTotal(s32 eDirection)
{
    // Any value other than sent is read as received, so an invalid direction cannot index outside
    // the array.
    return GetRegistry().axTotals[eDirection == DIRECTION_SENT ? DIRECTION_SENT : DIRECTION_RECEIVED];
}

u32 Kelto_ReliableSocket::GetNumMachines() { return (u32)GetRegistry().axMachines.size(); }
// An index out of range makes at() throw. The reference lasts only until the registry next
// changes, and indices shift when machines come or go.
const Kelto_NetAddress& Kelto_ReliableSocket::GetMachineAddress(u32 uIndex)
{
    return GetRegistry().axMachines.at(uIndex).first;
}
const Kelto_ReliableSocket::Machine& Kelto_ReliableSocket::GetMachine(u32 uIndex)
{
    return GetRegistry().axMachines.at(uIndex).second;
}
const Kelto_ReliableSocket::Machine* Kelto_ReliableSocket::FindMachine(const Kelto_NetAddress& xAddress)
{
    return Find(xAddress);
}

void Kelto_ReliableSocket::ResetRegistry()
{
    Registry& r = GetRegistry();
    r.axMachines.clear();
    for (ByteCounter& rxCounter : r.axTotals)
        rxCounter = ByteCounter();
    r.uStatsInterval = 1000;
    // Counting restarts from now; otherwise the first rate after a reset would be spread over the
    // time before it. The self-test flag is left as it is.
    r.uLastStatsUpdate = Kelto_Timers::GetMSecsSinceStart();
}

namespace
{
Kelto_ReportLimiter s_xWrongSizes;
}

const void* Kelto_ReliableSocket::CheckPayloadSize(u32 uSize, u32 uExpected, const void* pBody)
{
    // A null body is refused even when the sizes agree. An accepted body comes back as the same
    // pointer, not a copy, so the typed view lives no longer than the caller's buffer.
    const bool bSizeOK = uSize == uExpected && pBody;
    // The payload is a peer's: a wrong size is its fault, noted, and the message is dropped.
    if (!bSizeOK)
        KELTO_LIMITED_DEBUGPRINTF(s_xWrongSizes,
                                  "Invalid message payload. Size of data (%d) does not match type (%d); dropped.\n",
                                  (int)uSize, (int)uExpected);
    return bSizeOK ? pBody : nullptr;
}

u32 Kelto_ReliableSocket::GetNumWrongSizedPayloads() { return s_xWrongSizes.GetCount(); }

bool Kelto_ReliableSocket::IsUnitTestRunning() { return GetRegistry().bUnitTestRunning; }

// ---------------------------------------------------------------------------
// Self-test

namespace
{
const u16 dbg_usUnittestMessageID = 0xD0D0;
const u32 uRS_UNITTEST_NUM_MESSAGES = 8;
// This limits each stage separately, not the whole run.
const u32 uRS_UNITTEST_STAGE_TIMEOUT_MS = 10000;
const u32 uUNITTEST_CONNECT_VALUE = 0x7E57C0DEu;
// The first entry has to stay 1024: the single-message stages send 1024 bytes after resetting the
// count, and CheckMessage compares them with entry 0. No entry may exceed the size of
// g_acRandomBuffer.
const u32 g_auBurstSizes[uRS_UNITTEST_NUM_MESSAGES] = {1024, 512, 1024, 341, 1, 511, 512, 512};

u8 g_acRandomBuffer[1024];
// Also the index of the expected size in g_auBurstSizes, so a stage resets it before sending.
u32 g_uNumMessagesReceived = 0;
bool g_bConnectionRefused = false;
bool g_bFailed = false;
Kelto_ReliableSocket_ConnectionID g_xConnectionID;

// Shared by both directions. A wrong ID or a message beyond the eighth fails the run and returns
// before the size table is indexed.
void CheckMessage(u16 usMsgID, u16 usMsgSize, const void* pBody)
{
    const bool bIDOK = dbg_usUnittestMessageID == usMsgID;
    KELTO_ASSERT(dbg_usUnittestMessageID == usMsgID, "Unexpected message ID");
    const bool bCountOK = g_uNumMessagesReceived < uRS_UNITTEST_NUM_MESSAGES;
    KELTO_ASSERT(g_uNumMessagesReceived < uRS_UNITTEST_NUM_MESSAGES, "broken unit test");
    if (!bIDOK || !bCountOK)
    {
        g_bFailed = true;
        return;
    }
    const u32 uBufferSize = g_auBurstSizes[g_uNumMessagesReceived];
    KELTO_ASSERT(usMsgSize == uBufferSize, "Unexpected message size");
    if (usMsgSize != uBufferSize)
        g_bFailed = true;
    const u8* pcMsgBody = static_cast<const u8*>(pBody);
    // A wrong size only sets the failure flag above, so the loop needs both bounds to stay inside
    // the received body and the reference buffer.
    for (u32 u = 0; u < usMsgSize && u < uBufferSize; ++u)
    {
        KELTO_ASSERT(g_acRandomBuffer[u] == pcMsgBody[u], "Data has changed in transmission");
        if (g_acRandomBuffer[u] != pcMsgBody[u])
        {
            g_bFailed = true;
            break;
        }
    }
    ++g_uNumMessagesReceived;
}

void ClientMessage(u16 usMsgID, u16 usSize, const void* pBody) { CheckMessage(usMsgID, usSize, pBody); }

void ListenerMessage(const Kelto_ReliableSocket_ConnectionID&, u16 usMsgID, u16 usSize, const void* pBody)
{
    CheckMessage(usMsgID, usSize, pBody);
}

// The return value decides the connection: REASON_NONE accepts it, another reason turns it down.
// Data of the wrong size leaves uValue at 0 and so ends in refusal.
u32 ListenerConnection(const Kelto_ReliableSocket_ConnectionID& xID, u16 usConnectDataSize, const void* pConnectData)
{
    KELTO_ASSERT(usConnectDataSize == sizeof(u32), "Unexpected message size");
    u32 uValue = 0;
    // Copied rather than read through a cast, because the data may not be aligned for a u32.
    if (usConnectDataSize == sizeof(u32))
        std::memcpy(&uValue, pConnectData, sizeof(u32));
    if (uValue == uUNITTEST_CONNECT_VALUE)
    {
        KELTO_ASSERT(!g_xConnectionID.IsValid() && xID.IsValid(), "unexpected connection ID");
        g_xConnectionID = xID;
        return KELTO_RS_REASON_NONE;
    }
    g_bConnectionRefused = true;
    return KELTO_RS_REASON_REFUSED;
}

void ListenerDisconnect(const Kelto_ReliableSocket_ConnectionID& xID, u32)
{
    // The comparison keeps the end of some other connection from clearing the accepted one.
    if (g_xConnectionID == xID)
        g_xConnectionID.Clear();
}

// Returns true once the stage has taken its action, and the loop moves on. False means the
// condition is not met yet: the loop updates both sockets and calls again, so a waiting stage must
// change nothing before it returns.
bool StageDone(u32 uStage, Kelto_ReliableSocket& xClient, Kelto_ReliableSocket_Listener& xListener, u16 usPort,
               const Kelto_NetAddress& xLocal)
{
    const bool bBothConnected = xClient.IsConnected() && g_xConnectionID.IsValid();
    const bool bBothIdle = !xClient.IsActive() && xListener.GetNumConnections() == 0;
    u32 uValue = uUNITTEST_CONNECT_VALUE;
    switch (uStage)
    {
    // The assignment in the second operand is deliberate: a failed Connect sets g_bFailed, and
    // that ends the loop.
    case 0: return xClient.Connect(xLocal, usPort, &uValue, sizeof(uValue)) || (g_bFailed = true);
    case 1:
        if (!bBothConnected)
            return false;
        // Reset before sending, so the reply check in the next stage counts only this message.
        g_uNumMessagesReceived = 0;
        xClient.Send(dbg_usUnittestMessageID, 1024, g_acRandomBuffer);
        return true;
    case 2:
        if (g_uNumMessagesReceived < 1)
            return false;
        g_uNumMessagesReceived = 0;
        xListener.SendTo(g_xConnectionID, dbg_usUnittestMessageID, 1024, g_acRandomBuffer);
        return true;
    case 3:
        if (g_uNumMessagesReceived < 1)
            return false;
        g_uNumMessagesReceived = 0;
        // All eight go out with no Update between them. Since each arrival is checked against the
        // size at its own position, a lost or reordered message of another size shows up.
        for (u32 u = 0; u < uRS_UNITTEST_NUM_MESSAGES; ++u)
            xListener.SendToAll(dbg_usUnittestMessageID, (u16)g_auBurstSizes[u], g_acRandomBuffer);
        return true;
    case 4:
        if (g_uNumMessagesReceived < uRS_UNITTEST_NUM_MESSAGES)
            return false;
        g_uNumMessagesReceived = 0;
        xListener.SendToAll(dbg_usUnittestMessageID, 1024, g_acRandomBuffer);
        return true;
    case 5:
        if (g_uNumMessagesReceived < 1)
            return false;
        // Here the listener ends the connection; in stages 7 and 9 the client does.
        xListener.Disconnect(g_xConnectionID, KELTO_RS_REASON_UNSPECIFIED);
        return true;
    case 6:
    case 8:
        // Reconnecting waits until both sides are idle, because ListenerConnection expects the
        // previous connection ID to have been cleared.
        return bBothIdle && (xClient.Connect(xLocal, usPort, &uValue, sizeof(uValue)) || (g_bFailed = true));
    case 7:
    case 9:
        if (!bBothConnected)
            return false;
        xClient.Disconnect(false, KELTO_RS_REASON_UNSPECIFIED);
        return true;
    case 10:
        // One more than the value ListenerConnection accepts, so this attempt has to be refused,
        // which stage 11 waits to see.
        ++uValue;
        return bBothIdle && (xClient.Connect(xLocal, usPort, &uValue, sizeof(uValue)) || (g_bFailed = true));
    case 11: return g_bConnectionRefused && xListener.GetNumConnections() == 0 && !xClient.IsConnected();
    default: return true;
    }
}
} // namespace

bool Kelto_ReliableSocket::RunUnitTest()
{
    // With Steamworks already up, the test is skipped and counts as passed.
    if (Kelto_PC_Steamworks::IsInitialised() || Kelto_PC_Steamworks::IsClientInitialised())
        return true;
    Registry& r = GetRegistry();
    // Set before the sockets are made and cleared only after they are deleted, so that registering
    // and unregistering are both ignored. Clearing it sooner could let a late unregistration
    // assert on a machine that was never recorded.
    r.bUnitTestRunning = true;
    Kelto_ReliableSocket* pxClientSocket = Kelto_NetUtilities::CreateReliableSocket();
    Kelto_ReliableSocket_Listener* pxListenerSocket = Kelto_NetUtilities::CreateReliableSocketListener();
    bool bPassed = pxClientSocket && pxListenerSocket;
    KELTO_ASSERT(pxClientSocket && pxListenerSocket, "Unit test failed: could not create socket(s)");
    // These globals outlive a run, so leftovers from an earlier one would upset the stages.
    g_uNumMessagesReceived = 0;
    g_bConnectionRefused = false;
    g_bFailed = false;
    g_xConnectionID.Clear();
    if (bPassed)
    {
        Kelto_ReliableSocket& xClient = *pxClientSocket;
        Kelto_ReliableSocket_Listener& xListener = *pxListenerSocket;
        xListener.SetConnectionCallback(&ListenerConnection);
        xListener.SetDisconnectCallback(&ListenerDisconnect);
        xListener.SetMessageCallback(&ListenerMessage);
        xClient.SetMessageCallback(&ClientMessage);
        KELTO_ASSERT(!xListener.IsActive(), "IsActive() test failed");
        bPassed = xListener.Listen(0);
        if (bPassed)
        {
            KELTO_ASSERT(xListener.IsActive(), "IsActive() test failed");
            // The test listens on port 0, so the port the client must connect to is read back from
            // the listener.
            const u16 usPort = xListener.GetLocalPort();
            // The pattern repeats every 256 bytes; index 300, for instance, holds 44.
            for (u32 u = 0; u < sizeof(g_acRandomBuffer); ++u)
                g_acRandomBuffer[u] = (u8)u;
            Kelto_NetAddress xLocal;
            // Without a local address, xLocal keeps its default value.
            if (const Kelto_NetAddress* pxLocal = Kelto_NetUtilities::GetLocalAddress())
                xLocal = *pxLocal;

            u32 uStage = 0;
            u32 uStageStart = Kelto_Timers::GetMSecsSinceStartNow();
            while (uStage < 12 && !g_bFailed)
            {
                if (StageDone(uStage, xClient, xListener, usPort, xLocal))
                {
                    ++uStage;
                    uStageStart = Kelto_Timers::GetMSecsSinceStartNow();
                    // The next stage is tried at once, without an update in between.
                    continue;
                }
                // The function returned early if the client was already initialised, so this
                // applies only when it came up during the test.
                if (Kelto_PC_Steamworks::IsClientInitialised())
                    Kelto_PC_Steamworks::Update();
                // Both ends run on this one thread, so each needs its turn here or the other would
                // wait until the timeout.
                xListener.Update();
                if (xClient.IsActive())
                    xClient.Update();
                if (Kelto_Timers::GetMSecsSinceStartNow() - uStageStart > uRS_UNITTEST_STAGE_TIMEOUT_MS)
                {
                    KELTO_ASSERT(false, "Unit Test failed: timed out waiting for it to complete");
                    g_bFailed = true;
                    break;
                }
                std::this_thread::yield();
            }
            bPassed = !g_bFailed;
            // The last accepted connection was closed in stage 9, so an ID still set means
            // ListenerDisconnect was not called for it.
            KELTO_ASSERT(!g_xConnectionID.IsValid(), "disconnection callback not called");
            if (g_xConnectionID.IsValid())
                bPassed = false;
            // A run that failed or timed out can leave the client active, so it is closed before
            // the listener.
            if (xClient.IsActive())
                xClient.Disconnect(true, KELTO_RS_REASON_UNSPECIFIED);
            KELTO_ASSERT(xListener.IsActive(), "IsActive() test failed");
            xListener.Close();
            KELTO_ASSERT(!xListener.IsActive(), "IsActive() test failed");
        }
    }
    // Either pointer may be null if creation failed, and delete accepts that.
    delete pxClientSocket;
    delete pxListenerSocket;
    r.bUnitTestRunning = false;
    return bPassed;
}
