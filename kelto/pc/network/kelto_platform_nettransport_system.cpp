#include "kelto/pc/network/kelto_platform_nettransport_system.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/pc/network/kelto_platform_netsocket.h"

void Platform_NetTransport_Initialise()
{
    // Without a game-platform online API set the transport always runs its UDP socket.
    // Waiting for the game-platform layer: type 1 when the Steam API set is in use, this
    // machine hosts no dedicated server and "Network.Lobby.IsConnectedToDedServer" is false.
    Platform_NetSocket_SetSocketType(0);
}

void Platform_NetTransport_Shutdown() { Platform_NetSocket_SetSocketType(1); }
void Platform_NetTransport_Update() {}
void Platform_NetTransport_StartServer(bool) {}
void Platform_NetTransport_StopServer() {}
void Platform_NetTransport_OnConnected() {}
void Platform_NetTransport_OnDisconnected() {}
void Platform_NetTransport_StartGame() {}

bool Platform_NetTransport_HandleCustomMessage(const Kelto_NetAddress&, u16, const u8*, u32)
{
    // Waiting for the chat system: return Kelto_Chat::ReceiveData (pcData, uSize).
    return false;
}

u32 Platform_NetTransport_GetLocalIPAddress(u32 uAdapter)
{
    char szHostName[80] = {};
    if (::gethostname(szHostName, sizeof(szHostName) - 1) != 0)
    {
        KELTO_ASSERTF(false, "WINSOCK : Error (%d) retriving the Local Host Name", errno);
        return 0;
    }
    Kelto_DebugPrintf("WINSOCK : Local Host Name : \"%s\"\n", szHostName);
    addrinfo xHints = {};
    xHints.ai_family = AF_INET;
    xHints.ai_socktype = SOCK_DGRAM;
    addrinfo* pxList = nullptr;
    const int iResult = ::getaddrinfo(szHostName, nullptr, &xHints, &pxList);
    if (iResult != 0 || !pxList)
    {
        KELTO_ASSERTF(false, "WINSOCK : Error (%d) in Host Name Lookup", iResult);
        return 0;
    }
    Kelto_DebugPrintf("WINSOCK : Known IP Addresses :\n");
    u32 uChosen = 0;
    u32 uIndex = 0;
    char szText[INET_ADDRSTRLEN];
    for (const addrinfo* px = pxList; px; px = px->ai_next, ++uIndex)
    {
        const u32 uAddress = reinterpret_cast<const sockaddr_in*>(px->ai_addr)->sin_addr.s_addr;
        in_addr xAddress;
        xAddress.s_addr = uAddress;
        Kelto_DebugPrintf("- Adapter [%d] : IP %s\n", (int)uIndex, inet_ntop(AF_INET, &xAddress, szText, sizeof(szText)));
        if (uIndex == uAdapter)
            uChosen = uAddress;
    }
    ::freeaddrinfo(pxList);
    in_addr xChosen;
    xChosen.s_addr = uChosen;
    Kelto_DebugPrintf("WINSOCK : Using Adapter [%d] : IP %s\n", (int)uAdapter,
                      inet_ntop(AF_INET, &xChosen, szText, sizeof(szText)));
    return uChosen;
}

bool Platform_NetUtilities_GetMachineIdentity(u32& ruProcessID, u32& ruMachine)
{
    ruProcessID = (u32)::getpid();
    char szName[256] = {};
    if (::gethostname(szName, sizeof(szName) - 1) != 0)
    {
        KELTO_ASSERT(false, "Failed to get computer name");
        ruMachine = 0;
        return true;
    }
    ruMachine = Kelto_GetHashID(szName);
    return true;
}
