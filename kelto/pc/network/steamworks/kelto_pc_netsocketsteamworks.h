#ifndef KELTO_PC_NETSOCKETSTEAMWORKS_H
#define KELTO_PC_NETSOCKETSTEAMWORKS_H

// The transport's datagram socket carried over game-platform peer messages
// instead of UDP. Peers are addressed by platform user ID; datagrams that
// arrive as peer messages are queued here until the transport's next receive
// pass hands them on. At most one instance exists; the client's peer receive
// loop finds it through QueueMessage. Main thread only.

#include "kelto/independent/network/kelto_netsocket.h"

static const u32 uKELTO_PC_NETSOCKET_STEAMWORKS_MAX_MSG_SIZE = 1192;
static const u32 uKELTO_PC_NETSOCKET_STEAMWORKS_BUFFER_SIZE = 0x40000;

class Kelto_PC_NetSocketSteamworks final : public Kelto_NetSocket
{
public:
    // The transport's code for a send the peer layer refused.
    static constexpr int kiErrorNotSupported = 10045;
    // A queued datagram: u32 payload size, u64 sender, then the payload.
    static constexpr u32 kuRecordHeaderSize = 12;

    Kelto_PC_NetSocketSteamworks();
    ~Kelto_PC_NetSocketSteamworks() override;

    int GetLastError() override { return (int)m_uLastError; }
    bool Open(const Kelto_NetAddress& rxAddress, u16& rusPort) override;
    void Close() override {}
    // Delivers the queued datagrams.
    bool Receive() override;
    bool Send(const Kelto_NetSocket_MessageInfo& rxInfo) override;
    void SetBroadcast(bool bOn) override { (void)bOn; }

    static bool QueueMessage(const void* pvData, u32 uSize, u64 uSenderSteamID);
    static Kelto_PC_NetSocketSteamworks* GetInstance() { return s_pxThis; }
    u32 GetNumQueued() const { return m_uNumQueued; }

private:
    static Kelto_PC_NetSocketSteamworks* s_pxThis;

    u32 m_uLastError = 0;
    u8* m_pcBuffer = nullptr;
    u8* m_pcBufferPos = nullptr;
    u32 m_uNumQueued = 0;
};

#endif
