#ifndef KELTO_RELIABLESOCKET_H
#define KELTO_RELIABLESOCKET_H

// Reliable stream sockets: whole messages (a u16 ID and up to 1024 bytes of
// body) delivered in order or not at all. The lobby programs against these two
// abstract classes; the network-utilities API makes the implementation. The
// process-wide machine registry counts connections and bytes per remote machine
// for the traffic statistics.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/pc/network/steamworks/kelto_netaddress.h"

struct Kelto_ReliableSocket_ConnectionID
{
    u32 m_uID = 0;

    Kelto_ReliableSocket_ConnectionID() = default;
    explicit Kelto_ReliableSocket_ConnectionID(u32 uID) : m_uID(uID) {}
    bool IsValid() const { return m_uID != 0; }
    void Clear() { m_uID = 0; }
    bool operator==(const Kelto_ReliableSocket_ConnectionID& rxOther) const { return m_uID == rxOther.m_uID; }
};

enum Kelto_ReliableSocket_DisconnectReason : u32
{
    KELTO_RS_REASON_NONE = 0,
    KELTO_RS_REASON_UNSPECIFIED = 1,
    KELTO_RS_REASON_CLOSED = 2,
    KELTO_RS_REASON_REFUSED = 3,
    KELTO_RS_REASON_TIMED_OUT = 4,
    KELTO_RS_REASON_SOCKET_ERROR = 5,
    KELTO_RS_REASON_USER_6 = 6,
    KELTO_RS_REASON_WRONG_GAME = 7,
    KELTO_RS_REASON_USER_8 = 8,
    KELTO_RS_REASON_USER_12 = 12,
    KELTO_RS_REASON_COUNT = 13,
};

class Kelto_ReliableSocket
{
public:
    typedef void (*DisconnectCallback)(u32 uReason);
    typedef void (*MessageCallback)(u16 usMsgID, u16 usSize, const void* pBody);

    enum State
    {
        STATE_INACTIVE = 0,
        STATE_ACTIVE = 1,
        STATE_CONNECTED = 2,
    };
    enum Direction
    {
        DIRECTION_SENT = 0,
        DIRECTION_RECEIVED = 1,
        NUM_DIRECTIONS = 2,
    };

    // One direction of a machine's (or the totals') traffic.
    struct ByteCounter
    {
        u32 m_uBytes = 0;
        u32 m_uRate = 0;
        u32 m_uPeak = 0;
    };
    struct Machine
    {
        s8 m_cReferenceCount = 0;
        ByteCounter m_axCounters[NUM_DIRECTIONS];
    };

    Kelto_ReliableSocket() = default;
    virtual ~Kelto_ReliableSocket() {}
    Kelto_ReliableSocket(const Kelto_ReliableSocket&) = delete;
    Kelto_ReliableSocket& operator=(const Kelto_ReliableSocket&) = delete;

    virtual bool Connect(const Kelto_NetAddress& xAddress, u16 usPort, const void* pConnectData,
                         u16 usConnectDataSize) = 0;
    virtual void Disconnect(bool bImmediate, u32 uReason) = 0;
    virtual void Update() = 0;
    virtual bool Send(u16 usMsgID, u16 usSize, const void* pBody) = 0;
    virtual u32 GetState() const = 0;
    virtual bool GetPeerAddress(Kelto_NetAddress& rxAddress, u16& rusPort) const;
    // How long, in milliseconds, nothing has come from the peer. False (and no value) when the
    // socket has no connection or the implementation does not keep the time.
    virtual bool GetSilence(u32& ruMSecs) const;

    bool IsActive() const { return GetState() != STATE_INACTIVE; }
    bool IsConnected() const { return GetState() == STATE_CONNECTED; }

    void SetDisconnectCallback(DisconnectCallback pfn) { m_pfnDisconnectCallback = pfn; }
    void SetMessageCallback(MessageCallback pfn) { m_pfnMessageCallback = pfn; }

    // Machine registry and statistics; all four recording calls do nothing while the self-test runs.
    static void RegisterMachine(const Kelto_NetAddress& xAddress);
    static void UnregisterMachine(const Kelto_NetAddress& xAddress);
    static void AddMachineBytes(const Kelto_NetAddress& xAddress, u32 uBytes, s32 eDirection);
    static void RecordMessage(u16 usMsgID, u16 usSize, s32 eDirection);
    static void UpdateStats();
    static void SetStatsInterval(u32 uMsecs);
    static u32 GetStatsInterval();
    // Read access for the traffic statistics, machines in address order.
    static const ByteCounter& GetTotal(s32 eDirection);
    static u32 GetNumMachines();
    static const Kelto_NetAddress& GetMachineAddress(u32 uIndex);
    static const Machine& GetMachine(u32 uIndex);
    // The record of an address, or null.
    static const Machine* FindMachine(const Kelto_NetAddress& xAddress);
    // Forgets every machine and total (a new server run; tests).
    static void ResetRegistry();

    // A typed view of a message body; null, reported, when the size differs.
    template <typename T> static const T* GetPayload(u16 usSize, const void* pBody)
    {
        return static_cast<const T*>(CheckPayloadSize(usSize, sizeof(T), pBody));
    }
    static const void* CheckPayloadSize(u32 uSize, u32 uExpected, const void* pBody);
    // Payloads refused by CheckPayloadSize (each noted through a limiter), since the start.
    static u32 GetNumWrongSizedPayloads();

    // Connects a socket and a listener made by the network-utilities API to
    // each other on this machine and exchanges messages in every pattern the
    // lobby uses; reports what fails. Answers whether it passed (or was skipped).
    static bool RunUnitTest();
    static bool IsUnitTestRunning();

protected:
    DisconnectCallback m_pfnDisconnectCallback = nullptr;
    MessageCallback m_pfnMessageCallback = nullptr;
};

class Kelto_ReliableSocket_Listener
{
public:
    typedef u32 (*ConnectionCallback)(const Kelto_ReliableSocket_ConnectionID& xID, u16 usConnectDataSize,
                                      const void* pConnectData);
    typedef void (*ConnectedCallback)(const Kelto_ReliableSocket_ConnectionID& xID);
    typedef void (*DisconnectCallback)(const Kelto_ReliableSocket_ConnectionID& xID, u32 uReason);
    typedef void (*MessageCallback)(const Kelto_ReliableSocket_ConnectionID& xID, u16 usMsgID, u16 usSize,
                                    const void* pBody);

    Kelto_ReliableSocket_Listener() = default;
    virtual ~Kelto_ReliableSocket_Listener() {}
    Kelto_ReliableSocket_Listener(const Kelto_ReliableSocket_Listener&) = delete;
    Kelto_ReliableSocket_Listener& operator=(const Kelto_ReliableSocket_Listener&) = delete;

    virtual bool Listen(const Kelto_NetAddress& xAddress, u16 usPort) = 0;
    virtual bool Listen(u16 usPort) = 0;
    virtual void Close() = 0;
    virtual void Disconnect(const Kelto_ReliableSocket_ConnectionID& xID, u32 uReason) = 0;
    virtual void Update() = 0;
    virtual bool SendTo(const Kelto_ReliableSocket_ConnectionID& xID, u16 usMsgID, u16 usSize, const void* pBody) = 0;
    virtual bool SendToAll(u16 usMsgID, u16 usSize, const void* pBody) = 0;
    virtual bool SendToAllExcept(u16 usMsgID, u16 usSize, const void* pBody,
                                 const Kelto_ReliableSocket_ConnectionID& xExcluded) = 0;
    virtual u16 GetLocalPort() = 0;
    virtual u32 GetNumConnections() const = 0;
    virtual bool IsActive() const = 0;
    virtual bool GetConnectionInfo(const Kelto_ReliableSocket_ConnectionID& xID, Kelto_NetAddress& rxAddress,
                                   u16& rusPort) const;
    // How long, in milliseconds, nothing has come from the connection's peer. False (and no
    // value) when the connection is not known or the implementation does not keep the time.
    virtual bool GetConnectionSilence(const Kelto_ReliableSocket_ConnectionID& xID, u32& ruMSecs) const;

    void SetConnectionCallback(ConnectionCallback pfn) { m_pfnCallback_Connection = pfn; }
    void SetConnectedCallback(ConnectedCallback pfn) { m_pfnCallback_Connected = pfn; }
    void SetDisconnectCallback(DisconnectCallback pfn) { m_pfnCallback_Disconnect = pfn; }
    void SetMessageCallback(MessageCallback pfn) { m_pfnCallback_Message = pfn; }

protected:
    ConnectionCallback m_pfnCallback_Connection = nullptr;
    ConnectedCallback m_pfnCallback_Connected = nullptr;
    DisconnectCallback m_pfnCallback_Disconnect = nullptr;
    MessageCallback m_pfnCallback_Message = nullptr;
};

#endif
