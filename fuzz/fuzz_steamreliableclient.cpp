// The client socket of the reliable socket over game-platform peer messages,
// fed arbitrary socket messages. Each input makes a new client socket that
// connects to the first of four users on port 7 (its challenge goes out at
// once) and is a list of steps: a control byte (low two bits: the sender; bit
// 2: to another port; bit 3: let 6 s pass; bit 4: run the platform pump first,
// which delivers ticket verdicts; bit 5: send a data message of the step's
// length instead), a u16 length and the message bytes. The socket is updated
// after every step and destroyed at the end.

#include "fuzz_steampeer_support.h"
#include "kelto/pc/network/steamworks/kelto_steamreliablesocket.h"

namespace
{
kelto_fuzz::SteamPeers g_xPeers;

void OnDisconnect(u32) {}
void OnMessage(u16, u16 usSize, const void* pBody)
{
    kelto_fuzz::TouchBytes(pBody, usSize);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    static const bool s_bStarted = g_xPeers.Start();
    if (!s_bStarted || uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    {
        Kelto_SteamReliableSocket xSocket;
        xSocket.SetDisconnectCallback(&OnDisconnect);
        xSocket.SetMessageCallback(&OnMessage);
        Kelto_NetAddress xPeer;
        xPeer.m_uSteamID = g_xPeers.auPeers[0];
        xSocket.Connect(xPeer, 7, pucData, (u16)(uSize < 16 ? uSize : 16));
        kelto_fuzz::ForEachStep(pucData, uSize, [&](u8 ucControl, const u8* pucBytes, u32 uLength) {
            if (ucControl & 0x10)
                g_xPeers.Frame(16);
            if (ucControl & 0x08)
                g_xPeers.Frame(6000);
            if (ucControl & 0x20)
                xSocket.Send(ucControl, (u16)uLength, pucBytes);
            else
                Kelto_SteamReliableSocket::DispatchIncoming(pucBytes, uLength, g_xPeers.auPeers[ucControl & 3],
                                                            (ucControl & 0x04) ? 8 : 7);
            xSocket.Update();
        });
        g_xPeers.Frame(16);
        xSocket.Update();
    }
    g_xPeers.Frame(16);
    g_xPeers.Drain();
    return 0;
}
