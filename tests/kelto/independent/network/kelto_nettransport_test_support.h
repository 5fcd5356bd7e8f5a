#ifndef KELTO_NETTRANSPORT_TEST_SUPPORT_H
#define KELTO_NETTRANSPORT_TEST_SUPPORT_H

// A raw UDP peer on 127.0.0.1 that speaks the datagram format byte by byte,
// the datagrams it sends, and a fixture that runs a real network with the
// platform's own transport hooks on a test-chosen port of 127.0.0.1.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/network/kelto_netsocket.h"
#include "kelto/independent/network/kelto_nettransport_system.h"
#include "kelto/independent/network/online/kelto_lan_netutilities.h"
#include "kelto/pc-cli/main/kelto_pc-cli_main.h"
#include "kelto/independent/interface/kelto_console_testsupport.h"
#include "kelto_network_test_support.h"

namespace kelto_transport_test
{
typedef std::vector<u8> Bytes;

inline void PutU16(Bytes& ruc, u16 us)
{
    ruc.push_back((u8)us);
    ruc.push_back((u8)(us >> 8));
}
inline void PutU32(Bytes& ruc, u32 u)
{
    PutU16(ruc, (u16)u);
    PutU16(ruc, (u16)(u >> 16));
}
inline u16 GetU16(const Bytes& ruc, size_t uAt) { return (u16)(ruc[uAt] | (ruc[uAt + 1] << 8)); }
inline u32 GetU32(const Bytes& ruc, size_t uAt) { return GetU16(ruc, uAt) | ((u32)GetU16(ruc, uAt + 2) << 16); }

// The checksum of a datagram's payload, written out from the format.
inline u16 Checksum(const u8* puc, size_t uSize)
{
    const u32 uHash = Kelto_GetHashID_Bytes(puc, uSize);
    return (u16)((uHash >> 16) ^ (uHash & 0xFFFF));
}

inline Bytes Datagram(u16 usSerial, const Bytes& aucPayload)
{
    Bytes auc;
    PutU16(auc, usSerial);
    PutU16(auc, Checksum(aucPayload.data(), aucPayload.size()));
    auc.insert(auc.end(), aucPayload.begin(), aucPayload.end());
    return auc;
}

inline bool HasValidChecksum(const Bytes& auc)
{
    return auc.size() >= 4 && GetU16(auc, 2) == Checksum(auc.data() + 4, auc.size() - 4);
}

inline u32 ChallengeAnswer(u32 uChallenge)
{
    Bytes auc;
    PutU32(auc, uChallenge);
    return Kelto_GetHashID_Bytes(auc.data(), 4);
}

inline Bytes ChallengeRequest(u16 usGameID)
{
    Bytes auc;
    PutU16(auc, 0xF00A);
    PutU16(auc, usGameID);
    PutU32(auc, 0);
    PutU32(auc, 0);
    return Datagram(2, auc);
}

// A search for hosts on the local network (the game value is the tag the request carries;
// a requester that has a lobby of its own says so).
inline Bytes EnumRequest(u16 usGameID = 54, u32 uTag = 513500075u, u8 ucLobby = 0)
{
    Bytes auc;
    PutU16(auc, 0xF000);
    PutU16(auc, usGameID);
    auc.push_back(ucLobby);
    auc.resize(auc.size() + 3, 0);
    PutU32(auc, 0);
    PutU32(auc, uTag);
    return Datagram(0, auc);
}

inline Bytes ConnectionRequest(u16 usSerial, u32 uAnswer, u32 uPasswordHash = 0, u16 usPlayers = 1)
{
    Bytes auc;
    PutU16(auc, 0xF002);
    PutU16(auc, 54);
    PutU16(auc, 54);
    PutU16(auc, usPlayers);
    PutU32(auc, uPasswordHash);
    PutU32(auc, 0);
    PutU32(auc, uAnswer);
    PutU32(auc, 4242);
    PutU32(auc, 77);
    auc.resize(auc.size() + 32, 0);
    PutU32(auc, 0);
    PutU32(auc, 0);
    return Datagram(usSerial, auc);
}

// A UDP socket of its own on 127.0.0.1 and an ephemeral port.
class RawPeer
{
public:
    RawPeer()
    {
        m_iSocket = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in x = Loopback(0);
        ::bind(m_iSocket, reinterpret_cast<sockaddr*>(&x), sizeof(x));
        socklen_t uLength = sizeof(x);
        ::getsockname(m_iSocket, reinterpret_cast<sockaddr*>(&x), &uLength);
        m_usPort = ntohs(x.sin_port);
    }
    ~RawPeer() { ::close(m_iSocket); }
    RawPeer(const RawPeer&) = delete;
    RawPeer& operator=(const RawPeer&) = delete;

    static sockaddr_in Loopback(u16 usPort)
    {
        sockaddr_in x;
        std::memset(&x, 0, sizeof(x));
        x.sin_family = AF_INET;
        x.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        x.sin_port = htons(usPort);
        return x;
    }
    void SendTo(u16 usPort, const Bytes& auc) const
    {
        const sockaddr_in x = Loopback(usPort);
        ::sendto(m_iSocket, auc.data(), auc.size(), 0, reinterpret_cast<const sockaddr*>(&x), sizeof(x));
    }
    // Everything that has arrived, in order.
    std::vector<Bytes> Take() const
    {
        std::vector<Bytes> aax;
        u8 auc[9000];
        for (;;)
        {
            const ssize_t i = ::recv(m_iSocket, auc, sizeof(auc), MSG_DONTWAIT);
            if (i < 0)
                return aax;
            aax.emplace_back(auc, auc + i);
        }
    }
    u16 Port() const { return m_usPort; }
    // The socket, for a poll that waits for what comes.
    int Handle() const { return m_iSocket; }
    void SetReceiveBuffer(int iBytes) const
    {
        ::setsockopt(m_iSocket, SOL_SOCKET, SO_RCVBUF, &iBytes, sizeof(iBytes));
    }

private:
    int m_iSocket = -1;
    u16 m_usPort = 0;
};

// A port of 127.0.0.1 that was free a moment ago.
inline u16 FreeUdpPort()
{
    RawPeer x;
    return x.Port();
}

inline u16 IdOf(const Bytes& auc) { return auc.size() >= 6 ? GetU16(auc, 4) : 0; }

// The network system with the platform's own hooks over the real transport,
// bound to 127.0.0.1 and a port chosen by the test.
class TransportFixture : public kelto_network_test::NetworkFixture
{
protected:
    void SetUp() override
    {
        NetworkFixture::SetUp();
        Platform_Network_InstallHooks(nullptr);
        Kelto_CommandConsole::SetIOFactory(Kelto_TestConsoleIO::Create);
        Kelto_CommandConsole::Initialise();
        Kelto_NetTransport_System::RegisterConsoleItems();
        m_pxUtilities = new Kelto_LAN_NetUtilities;
        Kelto_PCCLI_IPCommand(u"127.0.0.1", false, false);
        m_usPort = FreeUdpPort();
        // A lobby of an earlier test keeps its port across shutdowns; here every start chooses it anew.
        Kelto_NetTransport_System::SetKeepPort(false, 0);
        Kelto_NetTransport_System::SetLocalPort(m_usPort);
    }
    void TearDown() override
    {
        NetworkFixture::TearDown();
        Kelto_NetTransport_System::SetTimeoutsEnabled(false);
        Kelto_NetTransport_System::SetTimeout(20000);
        Kelto_NetTransport_System::SetPassword("");
        Kelto_NetTransport_System::SetLocalPort(0);
        delete m_pxUtilities;
        Kelto_PCCLI_ClearBindAddress();
        Kelto_CommandConsole::Shutdown();
        Kelto_CommandConsole::SetIOFactory(nullptr);
    }

    // One frame of the server: receive and dispatch, then the end-of-frame socket pass.
    void Pump(f64 dSeconds = 0.02)
    {
        Frame(dSeconds);
        Kelto_Network::Update();
        Kelto_Network::EndOfFrameUpdate();
    }

    // A raw peer that has joined; the datagrams of its acceptance are taken.
    std::vector<Bytes> Join(const RawPeer& rxPeer)
    {
        rxPeer.SendTo(m_usPort, ChallengeRequest(54));
        Pump();
        const std::vector<Bytes> axResponse = rxPeer.Take();
        EXPECT_EQ(axResponse.size(), 1u);
        if (axResponse.empty())
            return {};
        rxPeer.SendTo(m_usPort, ConnectionRequest(3, ChallengeAnswer(GetU32(axResponse[0], 8))));
        // The client's GUID leaves with the packed buffers, at the next send tick.
        Pump(0.1);
        return rxPeer.Take();
    }

    Kelto_LAN_NetUtilities* m_pxUtilities = nullptr;
    u16 m_usPort = 0;
};
} // namespace kelto_transport_test

#endif
