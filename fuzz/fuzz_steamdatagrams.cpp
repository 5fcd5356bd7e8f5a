// The datagram socket over game-platform peer messages: arbitrary datagrams
// queued from four senders, then delivered to the transport's received-datagram
// entry in one pass. The input is a list of steps: a control byte (low two bits:
// the sender; bit 2: deliver the queue after this step; bit 3: the internet
// simulation is on for the delivery), a u16 length and the datagram bytes. The
// queue is delivered at the end of every input and must then be empty.

#include "fuzz_steampeer_support.h"
#include "kelto/independent/network/kelto_internetsimulation.h"
#include "kelto/pc/network/steamworks/kelto_pc_netsocketsteamworks.h"

namespace
{
kelto_fuzz::SteamPeers g_xPeers;
Kelto_PC_NetSocketSteamworks* g_pxSocket = nullptr;

bool Start()
{
    if (!g_xPeers.Start())
        return false;
    Kelto_InternetSimulation::Initialise();
    g_pxSocket = new Kelto_PC_NetSocketSteamworks;
    u16 usPort = 0;
    g_pxSocket->Open(Kelto_NetAddress(), usPort);
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    static const bool s_bStarted = Start();
    if (!s_bStarted || uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    kelto_fuzz::ForEachStep(pucData, uSize, [&](u8 ucControl, const u8* pucBytes, u32 uLength) {
        Kelto_PC_NetSocketSteamworks::QueueMessage(pucBytes, uLength, g_xPeers.auPeers[ucControl & 3]);
        if (ucControl & 0x04)
        {
            Kelto_InternetSimulation::SetEnabled((ucControl & 0x08) != 0);
            g_pxSocket->Receive();
        }
    });
    Kelto_InternetSimulation::SetEnabled(false);
    g_pxSocket->Receive();
    if (g_pxSocket->GetNumQueued() != 0)
        __builtin_trap();
    g_xPeers.Frame(16);
    return 0;
}
