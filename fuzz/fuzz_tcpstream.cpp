// Arbitrary bytes as the stream of one accepted connection of a reliable
// stream listener on 127.0.0.1: frames, connect requests and disconnect bodies
// all come from the input. When the first byte is odd a well-formed connect
// request goes first, so the rest reaches the connected state; the listener's
// connection callback accepts or refuses on the connect data's first byte.
// Every connection must be gone and no machine registered afterwards.
#include <arpa/inet.h>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/network/kelto_reliablesocket_tcp.h"

namespace
{
u32 OnConnection(const Kelto_ReliableSocket_ConnectionID&, u16 usSize, const void* pData)
{
    const u8* pucData = static_cast<const u8*>(pData);
    return usSize == 0 || (pucData[0] & 1) == 0 ? 0u : (u32)(pucData[0] % 14);
}
// Touches every body byte, so that a body read past its end shows.
u32 g_uBodySum = 0;
void OnMessage(const Kelto_ReliableSocket_ConnectionID&, u16, u16 usSize, const void* pBody)
{
    for (u16 u = 0; u < usSize; ++u)
        g_uBodySum += static_cast<const u8*>(pBody)[u];
}
void OnDisconnect(const Kelto_ReliableSocket_ConnectionID&, u32) {}

void Frame(std::vector<u8>& raucOut, u16 usID, const u8* pucBody, u16 usSize)
{
    const u32 uCheckSum = Kelto_GetHashID_Bytes(pucBody, usSize);
    const u8 aucHeader[8] = {(u8)usID, (u8)(usID >> 8), (u8)usSize, (u8)(usSize >> 8),
                             (u8)uCheckSum, (u8)(uCheckSum >> 8), (u8)(uCheckSum >> 16), (u8)(uCheckSum >> 24)};
    raucOut.insert(raucOut.end(), aucHeader, aucHeader + 8);
    raucOut.insert(raucOut.end(), pucBody, pucBody + usSize);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Kelto_Assert_IgnoreAll(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    if (uSize == 0 || uSize > 8192)
        return 0;
    // A listener per input: strikes from one input must not ban the next.
    Kelto_ReliableSocket_TCP_Listener xListener(SOCK_STREAM, IPPROTO_TCP);
    xListener.SetConnectionCallback(&OnConnection);
    xListener.SetMessageCallback(&OnMessage);
    xListener.SetDisconnectCallback(&OnDisconnect);
    Kelto_NetAddress xLoopback(htonl(INADDR_LOOPBACK));
    if (!xListener.Listen(xLoopback, 0))
        abort();

    std::vector<u8> aucStream;
    if (pucData[0] & 1)
    {
        const u8 aucRequest[6] = {54, 0, 0, 0, 0, 0};
        Frame(aucStream, KELTO_TCP_MESSAGE_CONNECT_REQUEST, aucRequest, sizeof(aucRequest));
    }
    aucStream.insert(aucStream.end(), pucData + 1, pucData + uSize);

    const int iClient = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in xTarget = {};
    xTarget.sin_family = AF_INET;
    xTarget.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    xTarget.sin_port = htons(xListener.GetLocalPort());
    if (iClient < 0 || connect(iClient, (const sockaddr*)&xTarget, sizeof(xTarget)) != 0)
        abort();
    // Reset on close, so no TIME_WAIT piles up over millions of inputs.
    const linger xLinger = {1, 0};
    setsockopt(iClient, SOL_SOCKET, SO_LINGER, &xLinger, sizeof(xLinger));
    if (!aucStream.empty())
        send(iClient, aucStream.data(), aucStream.size(), MSG_NOSIGNAL);

    // Let the connection take everything it will; then the peer goes away.
    for (int i = 0; i < 64; ++i)
        xListener.Update();
    close(iClient);
    for (int i = 0; i < 64 && xListener.GetNumConnections() > 0; ++i)
        xListener.Update();
    xListener.Close();
    if (Kelto_ReliableSocket::GetNumMachines() != 0)
        abort();
    return 0;
}
