/*
 * Sends IPv4 datagrams through a caller's socket and switches such a socket to non-blocking mode.
 * A socket type and a last errno, both shared by all sockets, steer and describe the sends. A
 * false send is explained by that errno, so read it before the next send replaces it.
 */
#include "kelto/pc/network/kelto_platform_netsocket.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworks.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "kelto/independent/network/kelto_netreport.h"
#include "kelto/independent/network/kelto_netsocket.h"

namespace
{
// Starts at the game platform's socket; the transport's initialise chooses.
u32 s_uSocketType = 1;
int s_iLastErrno = 0;
} // namespace

bool Platform_NetSocket_IsSocketType(u32 uType) { return s_uSocketType == uType; }
void Platform_NetSocket_SetSocketType(u32 uType) { s_uSocketType = uType; }
int Platform_NetSocket_GetLastErrno() { return s_iLastErrno; }

bool Platform_NetSocket_Send(Kelto_NetSocket* pxSocket, const Kelto_NetSocket_MessageInfo& rxInfo)
{
    // Refused before the errno is touched, which therefore still describes an earlier send.
    if (Kelto_PC_Steamworks::IsClientInitialised() && s_uSocketType == 1)
    {
        KELTO_ASSERT(false, "Unexpected call");
        return false;
    }
    sockaddr_in xTo;
    std::memset(&xTo, 0, sizeof(xTo));
    xTo.sin_family = AF_INET;
    // Copied unswapped, so the address must already be in network byte order; the port is in host
    // order.
    xTo.sin_addr.s_addr = rxInfo.m_xAddress.m_uAddress;
    xTo.sin_port = htons(rxInfo.m_usPort);
    // MSG_DONTWAIT keeps this call from waiting even on a blocking socket.
    const ssize_t iSent = ::sendto(pxSocket->GetHandle(), rxInfo.m_pData, rxInfo.m_uLength, MSG_NOSIGNAL | MSG_DONTWAIT,
                                   reinterpret_cast<const sockaddr*>(&xTo), sizeof(xTo));
    if (iSent < 0)
    {
        // Saved first, since the report's own calls may change errno.
        s_iLastErrno = errno;
        // A full send buffer is no fault: the caller keeps reliable datagrams for their resend.
        if (s_iLastErrno != EAGAIN && s_iLastErrno != EWOULDBLOCK)
            KELTO_NET_REPORT("wsa =  %d", Kelto_NetSocket_BSD::TranslateError(s_iLastErrno));
        return false;
    }
    s_iLastErrno = 0;
    return true;
}

bool Platform_NetSocket_SetNonBlocking(Kelto_NetSocket* pxSocket)
{
    // Existing flags are read so that F_SETFL keeps them.
    const int iFlags = ::fcntl(pxSocket->GetHandle(), F_GETFL, 0);
    const int iResult = iFlags < 0 ? -1 : ::fcntl(pxSocket->GetHandle(), F_SETFL, iFlags | O_NONBLOCK);
    KELTO_ASSERT(iResult != -1, "Error setting socket to non blocking");
    return iResult != -1;
}

bool Platform_NetSocket_RetrieveMessageData(Kelto_NetSocket*, const u8*, u32) { return true; }

void Platform_NetSocket_EndOfFrame(Kelto_NetSocket*) {}
