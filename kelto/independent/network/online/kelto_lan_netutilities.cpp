/*
 * Supplies the LAN versions of the network helpers: the local player's ID, TCP reliable sockets,
 * BSD datagram sockets and address conversion. The ID comes from the kept player ID, taken once on
 * demand, or from the machine identity when that was chosen or no kept ID is held.
 */
#include "kelto/independent/network/online/kelto_lan_netutilities.h"

#include <arpa/inet.h>
#include <cstring>

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/independent/network/online/api/kelto_onlineapi.h"
#include "kelto/independent/network/kelto_netsocket.h"
#include "kelto/independent/network/kelto_reliablesocket_tcp.h"
#include "kelto/pc/network/kelto_platform_keptplayerid.h"
#include "kelto/pc/network/kelto_platform_nettransport_system.h"

namespace
{
const Kelto_OnlineAPI_Registrar<Kelto_NetUtilities, Kelto_LAN_NetUtilities> s_xLANNetUtilitiesRegistrar(
    KELTO_LAN_API_CLASS_HASH);
bool s_bMachineIdentity = false;
} // namespace

// Both are defaulted here because the header only declares Kelto_KeptPlayerID, and the unique_ptr
// member needs the full type to delete it.
Kelto_LAN_NetUtilities::Kelto_LAN_NetUtilities() = default;
Kelto_LAN_NetUtilities::~Kelto_LAN_NetUtilities() = default;

// There is no way back, and it must run before the first FillLocalPlayerID, or a kept ID is
// already taken.
void Kelto_LAN_NetUtilities::UseMachineIdentity() { s_bMachineIdentity = true; }

Kelto_NetAddress* Kelto_LAN_NetUtilities::GetLoopbackAddress()
{
    // One shared object, rewritten on each call, so a caller's changes to it do not last.
    static Kelto_NetAddress s_xLoopback;
    s_xLoopback = Kelto_NetAddress((u32)inet_addr("127.0.0.1"));
    return &s_xLoopback;
}

void Kelto_LAN_NetUtilities::InitialisePlayerID(Kelto_NetPlayerID* pxID)
{
    if (pxID)
        *pxID = Kelto_NetPlayerID();
}

bool Kelto_LAN_NetUtilities::FillLocalPlayerID(Kelto_NetPlayerID* pxID)
{
    if (!pxID)
        return false;
    *pxID = Kelto_NetPlayerID();
    if (s_bMachineIdentity)
        return Platform_NetUtilities_GetMachineIdentity(pxID->m_auWords[0], pxID->m_auWords[1]);
    if (!m_bKeptIDTried)
    {
        // Set before the attempt, so a failed Take is not repeated on later calls.
        m_bKeptIDTried = true;
        m_pxKeptID = std::make_unique<Kelto_KeptPlayerID>();
        if (!m_pxKeptID->Take())
            Kelto_DebugPrintf("No kept player ID in this user's data folder: this run plays as the machine and "
                              "its process, a stranger to its bans and seats after a restart.\n");
    }
    if (m_pxKeptID->IsHeld())
    {
        // Low half first: 0x1122334455667788 gives word 0 0x55667788 and word 1 0x11223344.
        pxID->m_auWords[0] = (u32)m_pxKeptID->GetID();
        pxID->m_auWords[1] = (u32)(m_pxKeptID->GetID() >> 32);
        return true;
    }
    return Platform_NetUtilities_GetMachineIdentity(pxID->m_auWords[0], pxID->m_auWords[1]);
}

bool Kelto_LAN_NetUtilities::ComparePlayerIDs(const Kelto_NetPlayerID* pxA, const Kelto_NetPlayerID* pxB)
{
    // A null on either side compares as different, even when both are null.
    return pxA && pxB && pxA->m_auWords[0] == pxB->m_auWords[0] && pxA->m_auWords[1] == pxB->m_auWords[1];
}

Kelto_ReliableSocket_Listener* Kelto_LAN_NetUtilities::NewReliableSocketListener(bool)
{
    return Kelto_ReliableSocket_TCP_CreateListener();
}

Kelto_ReliableSocket* Kelto_LAN_NetUtilities::NewReliableSocket(bool) { return Kelto_ReliableSocket_TCP_CreateSocket(); }

Kelto_NetSocket* Kelto_LAN_NetUtilities::NewNetSocket() { return KELTO_NEW Kelto_NetSocket_BSD; }

const char* Kelto_LAN_NetUtilities::AddressToString(Kelto_NetAddress xAddress, u16 usPort)
{
    return Kelto_NetSocket_BSD::FormatAddress(xAddress.m_uAddress, usPort);
}

void Kelto_LAN_NetUtilities::StringToAddress(const char* szText, Kelto_NetAddress* pxAddress, u16* pusPort)
{
    u32 uAddress = 0;
    u16 usPort = 0;
    Kelto_NetSocket_BSD::ParseAddress(szText, uAddress, usPort);
    if (pxAddress)
        *pxAddress = Kelto_NetAddress(uAddress);
    if (pusPort)
        *pusPort = usPort;
}
