#ifndef KELTO_STEAMRELIABLETCPSOCKET_H
#define KELTO_STEAMRELIABLETCPSOCKET_H

// The TCP reliable socket listener with game-platform authentication in front of
// its owner: each new connection is sent the server details (the game server's
// user ID and authentication level), the client answers with its client details
// (its user ID and an authentication blob), and the game server approves it or
// rejects it, which ends the connection with the game server's reason. Messages
// 101 and 102 belong to this layer and never reach the owner.
//
// Client details are taken once per connection and only whole (56 bytes plus the
// blob the size field announces, at most 2048); a malformed body ends the
// connection as kicked. A connection sent the server details that has not
// answered within 10 seconds is kicked too, or it would stay unauthenticated.

#include <cstddef>

#include "kelto/independent/network/kelto_reliablesocket_tcp.h"

enum : u16
{
    KELTO_STEAM_TCP_MESSAGE_SERVER_DETAILS = 101,
    KELTO_STEAM_TCP_MESSAGE_CLIENT_DETAILS = 102,
};

static const u32 KELTO_STEAM_TCP_SERVER_DETAILS_SIZE = 16;
static const u32 KELTO_STEAM_TCP_CLIENT_DETAILS_HEADER_SIZE = 56;
static const u32 KELTO_STEAM_TCP_MAX_AUTH_BLOB_SIZE = 2048;

// A client details body as read from the wire; the blob points into the body.
struct Kelto_SteamReliableTCPSocket_ClientDetails
{
    u64 m_uSteamID = 0;
    u32 m_uBlobSize = 0;
    const u8* m_pucBlob = nullptr;
};

// The client side: answers the server details by opening a game connection to the
// server through the platform client and sending the client details with the
// authentication blob it produced; the game connection ends with the socket.
class Kelto_SteamReliableTCPSocket : public Kelto_ReliableSocket_TCP
{
public:
    Kelto_SteamReliableTCPSocket();
    ~Kelto_SteamReliableTCPSocket() override;

    bool HasStartedGameConnection() const { return m_bGameConnectionStarted; }

private:
    static void HandleMessage(u32 uConnectionID, u16 usMsgID, u16 usSize, const void* pvBody, void* pvUser);
    static void OnDisconnected(u32 uConnectionID, u32 uReason, void* pvUser);
    void HandleServerDetails(u16 usSize, const void* pvBody);

    bool m_bGameConnectionStarted = false;
};

class Kelto_SteamReliableTCPSocket_Listener : public Kelto_ReliableSocket_TCP_Listener
{
public:
    static constexpr f32 kfClientDetailsTimeout = 10.0f;

    Kelto_SteamReliableTCPSocket_Listener();
    ~Kelto_SteamReliableTCPSocket_Listener() override;

    void Update() override;

    // Whether new connections are sent the server details (and so authenticated).
    void SetSendServerDetails(bool bSend) { m_bSendServerDetails = bSend; }
    bool GetSendServerDetails() const { return m_bSendServerDetails; }

    // False for a body that is not 56 bytes plus the announced blob, a blob over
    // 2048 bytes, or an invalid user ID.
    static bool ReadClientDetails(const void* pvBody, std::size_t uSize,
                                  Kelto_SteamReliableTCPSocket_ClientDetails& rxDetails);
    static void WriteServerDetails(u64 uServerSteamID, u8 ucAuthLevel, u8 (&raucOut)[KELTO_STEAM_TCP_SERVER_DETAILS_SIZE]);

    // The game server's verdicts.
    static void OnClientApproved(u32 uSteamIDLow, u32 uSteamIDHigh, void* pvListener);
    static s32 OnClientRejected(u32 uSteamIDLow, u32 uSteamIDHigh, u32 uReason, void* pvListener);

private:
    struct Connection
    {
        u32 m_uConnectionID = 0;
        u64 m_uSteamID = 0;
        f32 m_fConnectedTime = 0.0f;
        bool m_bAwaitingDetails = false;
    };

    static void HandleMessage(u32 uConnectionID, u16 usMsgID, u16 usSize, const void* pvBody, void* pvUser);
    static void OnConnected(u32 uConnectionID, void* pvUser);
    static void OnConnectionClosed(u32 uConnectionID, u32 uReason, void* pvUser);
    void HandleClientDetails(u32 uConnectionID, u16 usSize, const void* pvBody);
    Connection* FindEntry(u32 uConnectionID);

    Connection m_axConnections[uKELTO_TCP_SOCKET_MAX_CONNECTIONS];
    bool m_bSendServerDetails = false;
};

#endif
