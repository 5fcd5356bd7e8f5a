// The listener of the reliable socket over game-platform peer messages, fed
// arbitrary socket messages from four senders. Each input makes a new listener
// on port 7 (authorisation required when bit 0 of the first byte is set) and
// is a list of steps: a control byte (low two bits: the sender; bit 2: to
// another port; bit 3: let 6 s pass; bit 4: run the platform pump first, which
// delivers ticket verdicts), a u16 length and the message bytes. The connect
// callback accepts connect data that starts with 0 and refuses the rest with
// that byte. The listener is updated after every step and destroyed at the end.

#include "fuzz_steampeer_support.h"
#include "kelto/pc/network/steamworks/kelto_steamreliablesocket.h"

namespace
{
kelto_fuzz::SteamPeers g_xPeers;

u32 OnConnect(const Kelto_ReliableSocket_ConnectionID&, u16 usSize, const void* pData)
{
    return usSize == 0 ? 0u : (u32)static_cast<const u8*>(pData)[0];
}
void OnConnected(const Kelto_ReliableSocket_ConnectionID&) {}
void OnDisconnect(const Kelto_ReliableSocket_ConnectionID&, u32) {}
void OnMessage(const Kelto_ReliableSocket_ConnectionID&, u16, u16 usSize, const void* pBody)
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
        Kelto_SteamReliableSocket_Listener xListener;
        xListener.SetAuthorisationRequired(uSize > 0 && (pucData[0] & 1));
        xListener.SetConnectionCallback(&OnConnect);
        xListener.SetConnectedCallback(&OnConnected);
        xListener.SetDisconnectCallback(&OnDisconnect);
        xListener.SetMessageCallback(&OnMessage);
        xListener.Listen(7);
        kelto_fuzz::ForEachStep(pucData, uSize, [&](u8 ucControl, const u8* pucBytes, u32 uLength) {
            if (ucControl & 0x10)
                g_xPeers.Frame(16);
            if (ucControl & 0x08)
                g_xPeers.Frame(6000);
            Kelto_SteamReliableSocket_Listener::DispatchIncoming(pucBytes, uLength, g_xPeers.auPeers[ucControl & 3],
                                                                 (ucControl & 0x04) ? 8 : 7);
            xListener.Update();
        });
        g_xPeers.Frame(16);
        xListener.Update();
    }
    g_xPeers.Frame(16);
    g_xPeers.Drain();
    return 0;
}
