// Client details of the authenticating TCP listener on arbitrary bytes: what the
// reader accepts is exactly 56 bytes plus the announced blob (at most 2048) with
// a user ID, and every accepted body is handed to a running game server on the
// platform stand-in (authentication level 1) and taken back out again.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "kelto/independent/debugging/kelto_assert.h"

#include "kelto/pc/network/steamworks/kelto_pc_steamworks.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworksserver.h"
#include "kelto/pc/network/steamworks/kelto_steamreliabletcpsocket.h"

namespace
{
s32 Rejected(u32, u32, u32, void*)
{
    return 0;
}

bool StartServer()
{
    Kelto_Assert_IgnoreAll(true);
    // The start reads the ban list from the application-data folder: keep it away from the user's.
    static char s_acDataHome[64];
    std::snprintf(s_acDataHome, sizeof(s_acDataHome), "/dev/shm/kelto_fuzz_details_%d", (int)getpid());
    setenv("XDG_DATA_HOME", s_acDataHome, 1);
    Kelto_PC_Steamworks::Initialise(0);
    Kelto_PC_SteamworksServerConfig xConfig;
    xConfig.usMaxPlayers = 8;
    xConfig.eAuthLevel = KELTO_PC_STEAMWORKS_AUTHENTICATE;
    Kelto_PC_SteamworksServer::Start(&xConfig);
    Kelto_PC_SteamworksServer::SetClientRejectedCallback(&Rejected, nullptr);
    return Kelto_PC_SteamworksServer::IsServerRunning();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    static const bool s_bRunning = StartServer();
    Kelto_SteamReliableTCPSocket_ClientDetails xDetails;
    if (!Kelto_SteamReliableTCPSocket_Listener::ReadClientDetails(pucData, uSize, xDetails))
        return 0;
    if (xDetails.m_uBlobSize > KELTO_STEAM_TCP_MAX_AUTH_BLOB_SIZE ||
        uSize != KELTO_STEAM_TCP_CLIENT_DETAILS_HEADER_SIZE + xDetails.m_uBlobSize || xDetails.m_uSteamID == 0 ||
        xDetails.m_pucBlob != pucData + KELTO_STEAM_TCP_CLIENT_DETAILS_HEADER_SIZE)
        __builtin_trap();
    if (!s_bRunning)
        return 0;
    Kelto_PC_SteamworksServer::HandleUserConnection(xDetails.m_uSteamID, 0x7F000001u, 40000, xDetails.m_pucBlob,
                                                    xDetails.m_uBlobSize);
    Kelto_PC_SteamworksServer::Update();
    Kelto_PC_SteamworksServer::HandleUserDisconnection(xDetails.m_uSteamID);
    if (Kelto_PC_SteamworksServer::GetNumClients() != 0)
        __builtin_trap();
    return 0;
}
