/*
 * Declares two thin adapters that make the TCP connection and the TCP listener usable through the
 * engine's socket interfaces. Each holds its TCP object by value, so the two share one lifetime,
 * and each passes itself down as user data so that static functions can get back to it. The second
 * constructor of each class takes the callbacks from outside, for a variant that needs its own
 * routing.
 */
#ifndef KELTO_RELIABLESOCKET_TCP_H
#define KELTO_RELIABLESOCKET_TCP_H

// The reliable stream sockets over the TCP layer: each adapter holds one TCP
// object, forwards to it, routes its callbacks and translates disconnect
// reasons between the two layers.

#include "kelto/independent/network/kelto_reliablesocket.h"
#include "kelto/independent/network/kelto_tcpsocket.h"

// Interface reason to TCP reason and back; anything else is reported and becomes 1.
u32 Kelto_ReliableSocket_TCP_ToTCPReason(u32 uReason);
// Not a full inverse: a checksum failure comes back as a refusal, which has a number of its own on
// the way out.
u32 Kelto_ReliableSocket_TCP_FromTCPReason(u32 uTCPReason);

// The stream, TCP pair that the LAN network utilities hand out.
Kelto_ReliableSocket* Kelto_ReliableSocket_TCP_CreateSocket();
// Both functions allocate with new and leave the deleting to the caller.
Kelto_ReliableSocket_Listener* Kelto_ReliableSocket_TCP_CreateListener();

// The joining side, with one peer at a time. After a disconnect the same object can connect again.
class Kelto_ReliableSocket_TCP : public Kelto_ReliableSocket
{
public:
    Kelto_ReliableSocket_TCP(s32 iType, s32 iProtocol);
    // The callbacks given here receive this object as user data and have to cast it to this class.
    Kelto_ReliableSocket_TCP(s32 iType, s32 iProtocol, Kelto_TCPSocket_Connection::MessageCallback pfnMessage,
                             Kelto_TCPSocket_Connection::DisconnectCallback pfnDisconnect);
    ~Kelto_ReliableSocket_TCP() override;

    bool Connect(const Kelto_NetAddress& xAddress, u16 usPort, const void* pConnectData,
                 u16 usConnectDataSize) override;
    void Disconnect(bool bImmediate, u32 uReason) override;
    void Update() override;
    bool Send(u16 usMsgID, u16 usSize, const void* pBody) override;
    u32 GetState() const override;
    bool GetPeerAddress(Kelto_NetAddress& rxAddress, u16& rusPort) const override;
    bool GetSilence(u32& ruMSecs) const override;

protected:
    // Static because the TCP layer stores plain function pointers. The object comes in through the
    // last parameter.
    static void RouteMessage(u32 uConnectionID, u16 usMsgID, u16 usSize, const void* pBody, void* pUserData);
    static void RouteDisconnect(u32 uConnectionID, u32 uReason, void* pUserData);

    Kelto_TCPSocket_Connection m_xConnection;
    // Set by Connect and left alone by a disconnect, unlike the address inside the connection.
    Kelto_NetAddress m_xAddress;
    u16 m_usPort = 0;
};

// The hosting side. Its peers are told apart by connection ID, which the routes wrap for the game
// and the calls unwrap again.
class Kelto_ReliableSocket_TCP_Listener : public Kelto_ReliableSocket_Listener
{
public:
    Kelto_ReliableSocket_TCP_Listener(s32 iType, s32 iProtocol);
    Kelto_ReliableSocket_TCP_Listener(s32 iType, s32 iProtocol, Kelto_TCPSocket_Connection::MessageCallback pfnMessage,
                                      Kelto_TCPSocket_Connection::ConnectedCallback pfnConnected,
                                      Kelto_TCPSocket_Connection::ConnectionCallback pfnConnection,
                                      Kelto_TCPSocket_Connection::DisconnectCallback pfnDisconnect);
    ~Kelto_ReliableSocket_TCP_Listener() override;

    bool Listen(const Kelto_NetAddress& xAddress, u16 usPort) override;
    bool Listen(u16 usPort) override;
    void Close() override;
    void Disconnect(const Kelto_ReliableSocket_ConnectionID& xID, u32 uReason) override;
    void Update() override;
    bool SendTo(const Kelto_ReliableSocket_ConnectionID& xID, u16 usMsgID, u16 usSize, const void* pBody) override;
    bool SendToAll(u16 usMsgID, u16 usSize, const void* pBody) override;
    bool SendToAllExcept(u16 usMsgID, u16 usSize, const void* pBody,
                         const Kelto_ReliableSocket_ConnectionID& xExcluded) override;
    u16 GetLocalPort() override;
    u32 GetNumConnections() const override;
    bool IsActive() const override;
    bool GetConnectionInfo(const Kelto_ReliableSocket_ConnectionID& xID, Kelto_NetAddress& rxAddress,
                           u16& rusPort) const override;
    bool GetConnectionSilence(const Kelto_ReliableSocket_ConnectionID& xID, u32& ruMSecs) const override;

    // Gives direct access to the TCP layer. Reasons passed this way are TCP reasons and are not
    // translated.
    Kelto_TCPSocket_Listener& GetTCPListener() { return m_xListener; }

protected:
    static void RouteMessage(u32 uConnectionID, u16 usMsgID, u16 usSize, const void* pBody, void* pUserData);
    static void RouteConnected(u32 uConnectionID, void* pUserData);
    // The returned value is a TCP reason, where 0 accepts the peer.
    static u32 RouteConnection(u32 uConnectionID, u16 usSize, const void* pData, void* pUserData);
    static void RouteDisconnect(u32 uConnectionID, u32 uReason, void* pUserData);

    Kelto_TCPSocket_Listener m_xListener;
};

#endif
