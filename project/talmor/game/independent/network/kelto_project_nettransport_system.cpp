// The game's answers to the transport. The game ID and game value are on the
// wire and must match on every machine of a match.

#include "kelto/independent/network/kelto_nettransport_system.h"

#include <cstring>

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/network/kelto_netconnection.h"
#include "kelto/independent/network/kelto_network.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/network/talmor_server.h"

u16 Kelto_NetTransport_System::Project_GetGameID() { return 54; }

u32 Kelto_NetTransport_System::Project_GetGameValue() { return 513500075u; }

// The settings' network-session record: u32 size, 96-character level path, 32-character session
// text, u32 difficulty hash ID.
static const u32 uSESSION_DATA_SIZE = Talmor_Settings_NetworkSession::SIZE;

void Kelto_NetTransport_System::Project_GetSessionData(u8*& rpcData, u32& ruSize)
{
    if (!rpcData)
    {
        rpcData = static_cast<u8*>(KELTO_ALLOCATE(uSESSION_DATA_SIZE));
        ruSize = uSESSION_DATA_SIZE;
        std::memset(rpcData, 0, uSESSION_DATA_SIZE);
    }
    KELTO_ASSERT(ruSize == uSESSION_DATA_SIZE, "wrong session data size");
    if (ruSize != uSESSION_DATA_SIZE)
        return;
    Talmor_Settings_NetworkSession xSession;
    Talmor_Settings::FillNetworkSession(xSession);
    std::memcpy(rpcData, xSession.aucBytes, uSESSION_DATA_SIZE);
}

u32 Kelto_NetTransport_System::Project_GetConnectDataSize() { return 0; }

void Kelto_NetTransport_System::Project_WriteConnectData(u8*) {}

bool Kelto_NetTransport_System::Project_CheckConnectData(const u8*, u32& ruRefusalReason)
{
    ruRefusalReason = 0;
    return true;
}

void Kelto_NetTransport_System::Project_OnPlayerConnecting(const Kelto_NetAddress&, u16, u32 uGuid)
{
    Talmor_Server::OnPlayerGivenGuid(uGuid);
}

// The player's connection is still on its machine record here: its close code says why it went.
// Code 0 is this server's own close (a removal, told when it was made, or the network's end).
void Kelto_NetTransport_System::Project_OnPlayerDropped(u32 uGuid)
{
    const s32 iMachine = Kelto_Network::GetMachineOfPlayer(uGuid, false);
    const Kelto_NetTransport_MachineInfo* pxInfo = iMachine > 0 ? GetMachineInfo(static_cast<u32>(iMachine)) : nullptr;
    const u32 uClose = pxInfo && pxInfo->m_pxConnection ? pxInfo->m_pxConnection->GetCloseReason() : 0;
    if (uClose == 0)
        return;
    const Talmor_Server::LostReason eReason = Talmor_Server::GetLostReasonForClose(uClose);
    Talmor_Server::ReportPlayerLost(uGuid, eReason);
    // A machine the server dropped is out of its lobby too; one that closed its game connection
    // leaves its lobby by itself.
    if (eReason == Talmor_Server::LOST_TIMEOUT || eReason == Talmor_Server::LOST_NETWORK_ERROR)
        Talmor_Server::DropFromLobby(uGuid, eReason == Talmor_Server::LOST_TIMEOUT ? KELTO_NDR_TIMEOUT
                                                                                 : KELTO_NDR_RELIABLESOCKET_ERROR);
}

void Kelto_NetTransport_System::Project_Update() {}

bool Kelto_NetTransport_System::Project_IsMessageAllowed(u16) { return true; }
