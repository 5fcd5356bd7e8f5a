#ifndef FUZZ_STEAMPEER_SUPPORT_H
#define FUZZ_STEAMPEER_SUPPORT_H

// Shared by the targets of the sockets over game-platform peer messages: the
// platform layer in client mode on the process's stand-in, four other users
// with peer connections to the local one, a clock the targets step, and a
// drain that empties whatever the local user sent them so nothing piles up
// from one input to the next. Inputs are steps: a control byte, a u16 length,
// then that many bytes (cut at the input's end).

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz_support.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworks.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworks_standin.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworksclient.h"

namespace kelto_fuzz
{

struct SteamPeers
{
    u64 uLocal = 0;
    u64 auPeers[4] = {};
    Clock xClock;

    bool Start()
    {
        Kelto_Assert_IgnoreAll(true);
        Kelto_Timers::SetClock(&xClock);
        Kelto_Timers::SetMaxFrameRate(0.0f);
        Kelto_Timers::Initialise();
        Kelto_PC_SteamStandIn& rxStandIn = Kelto_PC_SteamStandIn::Get();
        uLocal = rxStandIn.CreateUser("local");
        for (u64& ruPeer : auPeers)
            ruPeer = rxStandIn.CreateUser("peer");
        rxStandIn.SetLocalUser(uLocal);
        if (!Kelto_PC_Steamworks::InitialiseClient())
            return false;
        std::atexit([] { Kelto_PC_Steamworks::Shutdown(); });
        for (u64 uPeer : auPeers)
            Kelto_PC_SteamworksClient::AddPeerConnection(uPeer, false);
        return true;
    }
    // One frame of the platform layer after the milliseconds given.
    void Frame(u32 uMSecs)
    {
        xClock.m_iNow += (s64)uMSecs * 1000000;
        Platform_Update();
        Kelto_PC_Steamworks::Update();
    }
    void Drain()
    {
        Kelto_PC_SteamStandIn& rxStandIn = Kelto_PC_SteamStandIn::Get();
        std::vector<u8> auc(4096);
        Kelto_PC_SteamStandIn::Notice axNotices[8];
        for (u64 uPeer : auPeers)
        {
            Kelto_PC_SteamNetworkingAPI* pxNet = rxStandIn.NetworkingOf(uPeer);
            pxNet->AcceptP2PSessionWithUser(uLocal);
            u32 uSize = 0;
            u64 uFrom = 0;
            while (pxNet->IsP2PPacketAvailable(&uSize, 0))
            {
                auc.resize(uSize ? uSize : 1);
                pxNet->ReadP2PPacket(auc.data(), uSize, &uSize, &uFrom, 0);
            }
            while (rxStandIn.TakeNotices(uPeer, axNotices, 8) > 0)
            {
            }
        }
    }
};

// Reads every byte of a body handed to an owner's callback, so that one shorter
// than its size is caught.
inline void TouchBytes(const void* pvBody, u32 uSize)
{
    volatile u8 ucSum = 0;
    for (u32 u = 0; u < uSize; ++u)
        ucSum = ucSum + static_cast<const u8*>(pvBody)[u];
}

// Walks the steps of an input: pfStep(control, bytes, size) for each.
template <class F> void ForEachStep(const uint8_t* pucData, size_t uSize, F&& xStep)
{
    size_t uAt = 0;
    while (uAt + 3 <= uSize)
    {
        const u8 ucControl = pucData[uAt];
        size_t uLength = (size_t)pucData[uAt + 1] | ((size_t)pucData[uAt + 2] << 8);
        uAt += 3;
        if (uLength > uSize - uAt)
            uLength = uSize - uAt;
        xStep(ucControl, pucData + uAt, (u32)uLength);
        uAt += uLength;
    }
}

} // namespace kelto_fuzz

#endif
