/*
 * Brings the local-network link up and down in steps driven by the link manager's start and update
 * calls. StartConnecting starts the platform's socket layer and sets the shared phase to 1;
 * UpdateConnecting then polls the platform and puts the phase back to 0 once it is connected. At
 * the basic level these steps finish without touching the platform.
 */
#include "kelto/independent/network/online/kelto_lan_netlinkmanager.h"

#include "kelto/independent/network/online/api/kelto_netapimanager.h"
#include "kelto/pc/network/kelto_platform_lan_netlinkmanager.h"

namespace
{
u32 s_uConnectionPhase = 0;
const Kelto_OnlineAPI_Registrar<Kelto_NetLinkManager, Kelto_LAN_NetLinkManager> s_xLANNetLinkRegistrar(
    KELTO_NETAPI_HASH_LAN);
} // namespace

u32 Kelto_LAN_NetLinkManager::GetClassHash() const { return KELTO_NETAPI_HASH_LAN; }

u32 Kelto_LAN_NetLinkManager::GetConnectionPhase() { return s_uConnectionPhase; }

void Kelto_LAN_NetLinkManager::UpdateConnecting()
{
    // The basic level never sets the phase to 1, so it has to leave before the phase is tested.
    if (GetLevel() == KELTO_NETLINK_BASIC)
    {
        ConnectionFinished(true, KELTO_NETLINK_ERROR_FAILED_GENERIC);
        return;
    }
    if (s_uConnectionPhase == 1)
    {
        if (Platform_LAN_NetLink_Connect())
        {
            s_uConnectionPhase = 0;
            ConnectionFinished(true, KELTO_NETLINK_ERROR_FAILED_GENERIC);
        }
        // Not connected yet is no failure: the phase stays 1 and the next update asks again.
        return;
    }
    KELTO_ASSERT(false, "unexpected connection phase");
    s_uConnectionPhase = 0;
    ConnectionFinished(false, KELTO_NETLINK_ERROR_FAILED_GENERIC);
}

void Kelto_LAN_NetLinkManager::UpdateDisconnecting()
{
    if (GetLevel() == KELTO_NETLINK_BASIC || Platform_LAN_NetLink_Disconnect())
        DisconnectionFinished();
}

void Kelto_LAN_NetLinkManager::UpdateConnected()
{
    if (GetLevel() == KELTO_NETLINK_FULL)
        Platform_LAN_NetLink_Update();
}

u32 Kelto_LAN_NetLinkManager::StartConnecting()
{
    if (GetLevel() == KELTO_NETLINK_BASIC)
        return 0;
    s_uConnectionPhase = 1;
    return Platform_LAN_NetLink_Initialise() ? 0 : KELTO_NETLINK_ERROR_FAILED_GENERIC;
}

void Kelto_LAN_NetLinkManager::StartDisconnecting()
{
    if (GetLevel() == KELTO_NETLINK_FULL)
        Platform_LAN_NetLink_Shutdown();
}
