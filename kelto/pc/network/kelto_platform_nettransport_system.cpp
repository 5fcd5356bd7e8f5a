/*
 * Answers the UDP transport's platform hooks from the host system. Start-up settles which socket
 * type the transport will use, and shutdown puts it back to type 1. Datagrams reaching the
 * custom-message hook go to the LAN chat receiver, while the update, server, connection and
 * game-start hooks are empty. Two queries ask the host itself: one for an IPv4 address by adapter
 * index, one for a pair of numbers identifying this process and computer.
 */
#include "kelto/independent/network/online/kelto_lan_apis.h"
#include "kelto/pc/network/kelto_platform_nettransport_system.h"

#include <arpa/inet.h>
#include <cerrno>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/pc/network/kelto_platform_netsocket.h"
#include "kelto/pc/network/kelto_platform_networkutilities.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworks.h"
#include "kelto/independent/network/online/api/kelto_netapimanager.h"
#include "kelto/independent/network/online/kelto_lobbysystem.h"

void Platform_NetTransport_Initialise()
{
    // The platform's peer-to-peer socket only between players of the platform's own lobbies; a
    // dedicated server and those who join it speak plain UDP.
    const bool bPeerToPeer = Kelto_NetAPIManager::GetAPIHash() == KELTO_NETAPI_HASH_STEAM &&
                             !Kelto_Lobby_System::IsHostingDedicatedServer() &&
                             !Kelto_Lobby_System::IsConnectedToDedicatedServer();
    // This setter refuses to change the type while the transport has a socket, so the choice has
    // to be made before one is created.
    Kelto_PC_Steamworks::SetSocketType(bPeerToPeer ? 1 : 0);
}

// Calls the socket layer directly, without the live-socket check on the route Initialise takes.
void Platform_NetTransport_Shutdown() { Platform_NetSocket_SetSocketType(1); }
void Platform_NetTransport_Update() {}
void Platform_NetTransport_StartServer(bool) {}
void Platform_NetTransport_StopServer() {}
void Platform_NetTransport_OnConnected() {}
void Platform_NetTransport_OnDisconnected() {}
void Platform_NetTransport_StartGame() {}

bool Platform_NetTransport_HandleCustomMessage(const Kelto_NetAddress& rxAddress, u16 usPort, const u8* pcData,
                                               u32 uSize)
{
    return Kelto_LAN_Chat::ReceiveDatagram(rxAddress, usPort, pcData, uSize);
}

u32 Platform_NetTransport_GetLocalIPAddress(u32 uAdapter)
{
    // Zeroed, with one byte kept back from gethostname, so even a cut-off name ends in a null.
    char szHostName[80] = {};
    if (::gethostname(szHostName, sizeof(szHostName) - 1) != 0)
    {
        KELTO_ASSERTF(false, "WINSOCK : Error (%d) retriving the Local Host Name", errno);
        return 0;
    }
    Kelto_DebugPrintf("WINSOCK : Local Host Name : \"%s\"\n", szHostName);
    ifaddrs* pxList = nullptr;
    if (::getifaddrs(&pxList) != 0)
    {
        KELTO_ASSERTF(false, "WINSOCK : Error (%d) in Host Name Lookup", errno);
        return 0;
    }
    // The IPv4 addresses of the interfaces that are up; loopback ones last, so that
    // adapter 0 is the one other machines reach whenever there is one.
    u32 auAddresses[32];
    u32 uNumAddresses = 0;
    for (int iPass = 0; iPass < 2; ++iPass)
    {
        for (const ifaddrs* px = pxList; px && uNumAddresses < KELTO_ARRAY_SIZE(auAddresses); px = px->ifa_next)
        {
            // getifaddrs can list an interface without an address, so the pointer is tested before
            // the family is read.
            if (!px->ifa_addr || px->ifa_addr->sa_family != AF_INET || !(px->ifa_flags & IFF_UP))
                continue;
            const bool bLoopback = (px->ifa_flags & IFF_LOOPBACK) != 0;
            if (bLoopback != (iPass == 1))
                continue;
            // Kept in network byte order, the form inet_ntop reads below.
            auAddresses[uNumAddresses++] = reinterpret_cast<const sockaddr_in*>(px->ifa_addr)->sin_addr.s_addr;
        }
    }
    ::freeifaddrs(pxList);
    Kelto_DebugPrintf("WINSOCK : Known IP Addresses :\n");
    char szText[INET_ADDRSTRLEN];
    for (u32 u = 0; u < uNumAddresses; ++u)
    {
        in_addr xAddress;
        xAddress.s_addr = auAddresses[u];
        Kelto_DebugPrintf("- Adapter [%d] : IP %s\n", (int)u, inet_ntop(AF_INET, &xAddress, szText, sizeof(szText)));
    }
    // An index past the end of the list yields 0, logged as 0.0.0.0.
    const u32 uChosen = uAdapter < uNumAddresses ? auAddresses[uAdapter] : 0;
    in_addr xChosen;
    xChosen.s_addr = uChosen;
    Kelto_DebugPrintf("WINSOCK : Using Adapter [%d] : IP %s\n", (int)uAdapter,
                      inet_ntop(AF_INET, &xChosen, szText, sizeof(szText)));
    return uChosen;
}

bool Platform_NetUtilities_GetMachineIdentity(u32& ruProcessID, u32& ruMachine)
{
    // Processes on one computer share the second value, so the process ID is what separates them.
    ruProcessID = (u32)::getpid();
    ruMachine = Platform_NetworkUtilities_GetComputerNameHash();
    return true;
}
