// The platform client's peer receive loop on arbitrary packets from another user
// of the stand-in: each input is a run of packets (a size byte pair, then that many
// bytes, cut at the input's end), all sent to the local user and read in one update.
// Nothing may be left unread, and the peer record must survive whatever arrives.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworks.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworks_standin.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworksclient.h"

namespace
{
u64 g_uLocal = 0;
u64 g_uPeer = 0;

bool Start()
{
    Kelto_Assert_IgnoreAll(true);
    Kelto_PC_SteamStandIn& rxStandIn = Kelto_PC_SteamStandIn::Get();
    g_uLocal = rxStandIn.CreateUser("local");
    g_uPeer = rxStandIn.CreateUser("peer");
    rxStandIn.SetLocalUser(g_uLocal);
    if (!Kelto_PC_Steamworks::InitialiseClient())
        return false;
    // The client lets its peers go before the lists holding them are destroyed.
    std::atexit([] { Kelto_PC_Steamworks::Shutdown(); });
    Kelto_PC_SteamworksClient::AddPeerConnection(g_uPeer, false);
    // The first packet opens the session; the local side accepts it in the pump.
    const u8 aucHello[8] = {0x37, 0x1D, 0x9D, 0x45, 2, 0, 0, 0};
    rxStandIn.NetworkingOf(g_uPeer)->SendP2PPacket(g_uLocal, aucHello, sizeof(aucHello), 2, 0);
    Kelto_PC_SteamAPI().RunCallbacks();
    Kelto_PC_SteamworksClient::Update();
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    static const bool s_bStarted = Start();
    if (!s_bStarted || uSize > (1u << 16))
        return 0;
    Kelto_PC_SteamNetworkingAPI* pxPeerNet = Kelto_PC_SteamStandIn::Get().NetworkingOf(g_uPeer);
    size_t uAt = 0;
    while (uAt + 2 <= uSize)
    {
        size_t uLength = (size_t)pucData[uAt] | ((size_t)pucData[uAt + 1] << 8);
        uAt += 2;
        if (uLength > uSize - uAt)
            uLength = uSize - uAt;
        pxPeerNet->SendP2PPacket(g_uLocal, pucData + uAt, (u32)uLength, 2, 0);
        uAt += uLength;
    }
    Kelto_PC_SteamworksClient::Update();
    u32 uWaiting = 0;
    if (Kelto_PC_SteamAPI().SteamNetworking()->IsP2PPacketAvailable(&uWaiting, 0))
        __builtin_trap();
    if (!Kelto_PC_SteamworksClient::FindPeerConnection(g_uPeer))
        __builtin_trap();
    return 0;
}
