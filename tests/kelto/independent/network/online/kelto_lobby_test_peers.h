#ifndef KELTO_LOBBY_TEST_PEERS_H
#define KELTO_LOBBY_TEST_PEERS_H

// Peers of a hosted lobby written from the wire formats: the lobby's TCP framing,
// the connect request with its connect data, and a plain TCP peer on 127.0.0.1.

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "kelto/independent/core/kelto_encrypt.h"
#include "kelto/independent/network/kelto_nettransport_test_support.h"

namespace kelto_lobby_test
{
using namespace kelto_transport_test;

inline Bytes TcpFrame(u16 usID, const Bytes& aucBody)
{
    const u32 uCheckSum = Kelto_GetHashID_Bytes(aucBody.data(), aucBody.size());
    Bytes auc;
    PutU16(auc, usID);
    PutU16(auc, (u16)aucBody.size());
    PutU32(auc, uCheckSum);
    auc.insert(auc.end(), aucBody.begin(), aucBody.end());
    return auc;
}

// The requester has a lobby.
inline Bytes LobbyEnumRequest() { return EnumRequest(54, 513500075u, 1); }

// The 200-byte connect data from its layout: player ID, name, password enciphered.
inline Bytes ConnectData(const std::u16string& sName, const std::u16string& sPassword, u8 ucAdditional = 0)
{
    Bytes auc(200, 0);
    for (u32 u = 0; u < 8; ++u)
        auc[u] = (u8)(0x40 + u);
    for (size_t u = 0; u < sName.size() && u < 31; ++u)
    {
        auc[24 + 2 * u] = (u8)sName[u];
        auc[24 + 2 * u + 1] = (u8)(sName[u] >> 8);
    }
    auc[96] = ucAdditional;
    for (size_t u = 0; u < sPassword.size() && u < 31; ++u)
    {
        auc[136 + 2 * u] = (u8)sPassword[u];
        auc[136 + 2 * u + 1] = (u8)(sPassword[u] >> 8);
    }
    Kelto_TEA_Encrypt(auc.data() + 136, 64, false);
    return auc;
}

inline Bytes ConnectRequest(const Bytes& aucData)
{
    Bytes auc;
    PutU32(auc, 54);
    auc.insert(auc.end(), aucData.begin(), aucData.end());
    return TcpFrame(0xF000, auc);
}

struct Message
{
    u16 usID;
    Bytes aucBody;
};

// A plain TCP peer on 127.0.0.1 that reads whole frames.
class TcpPeer
{
public:
    explicit TcpPeer(u16 usPort)
    {
        m_iSocket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in x = RawPeer::Loopback(usPort);
        m_bConnected = ::connect(m_iSocket, reinterpret_cast<sockaddr*>(&x), sizeof(x)) == 0;
    }
    ~TcpPeer() { ::close(m_iSocket); }
    TcpPeer(const TcpPeer&) = delete;
    TcpPeer& operator=(const TcpPeer&) = delete;
    void Send(const Bytes& auc) { ::send(m_iSocket, auc.data(), auc.size(), MSG_NOSIGNAL); }
    // Reads what arrived; false once the host closed.
    bool Drain()
    {
        u8 auc[4096];
        for (;;)
        {
            const ssize_t i = ::recv(m_iSocket, auc, sizeof(auc), MSG_DONTWAIT);
            if (i > 0)
                m_aucStream.insert(m_aucStream.end(), auc, auc + i);
            else
                return i < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        }
    }
    std::vector<Message> Messages() const
    {
        std::vector<Message> ax;
        size_t u = 0;
        while (u + 8 <= m_aucStream.size())
        {
            const u16 usSize = GetU16(m_aucStream, u + 2);
            if (u + 8 + usSize > m_aucStream.size())
                break;
            ax.push_back({GetU16(m_aucStream, u), Bytes(m_aucStream.begin() + u + 8, m_aucStream.begin() + u + 8 + usSize)});
            u += 8 + usSize;
        }
        return ax;
    }
    bool m_bConnected = false;
    Bytes m_aucStream;

private:
    int m_iSocket = -1;
};

} // namespace kelto_lobby_test

#endif
