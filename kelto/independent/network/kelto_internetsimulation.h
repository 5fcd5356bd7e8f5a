#ifndef KELTO_INTERNETSIMULATION_H
#define KELTO_INTERNETSIMULATION_H

// Degrades what this machine receives, for testing over a fast local network:
// a percentage of datagrams is dropped and the others are held back by a
// latency drawn from a normal distribution. Held datagrams live in one fixed
// 128 KiB block with a heap of its own; a full heap lets datagrams through.
// Off by default; main thread only (the socket's receive pass).

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/network/kelto_netaddress.h"

class Kelto_NetSocket;

// Also the body of the transport's settings message after the game id.
struct Kelto_InternetSimulation_Settings
{
    u32 m_uMeanLatency = 30;
    u32 m_uLatencyStdDev = 3;
    f32 m_fDropPercent = 5.0f;
};

class Kelto_InternetSimulation
{
public:
    static const u32 BUFFER_SIZE = 0x20000;

    typedef void (*DeliverFunction)(Kelto_NetSocket* pxSocket, const u8* pcDatagram, u32 uLength,
                                    const Kelto_NetAddress& rxAddress, u16 usPort);

    static void Initialise();
    static void Shutdown();
    static void RegisterConsoleItems();

    // True when the simulation took the datagram (held or dropped); false: the caller processes it now.
    static bool AddToBuffer(const u8* pcDatagram, u32 uLength, const Kelto_NetAddress& rxAddress, u16 usPort);
    // Hands every held datagram whose time has come to the delivery function.
    static void Update(Kelto_NetSocket* pxSocket, DeliverFunction pfnDeliver);

    static bool IsEnabled();
    static void SetEnabled(bool bOn);
    static const Kelto_InternetSimulation_Settings& GetSettings();
    static void SetSettings(const Kelto_InternetSimulation_Settings& rxSettings);
    static void SetMeanLatency(u32 uMSecs);
    static void SetLatencyStdDev(u32 uMSecs);
    static void SetDropPercent(f32 fPercent);
    static u32 GetMeanLatency();
    static u32 GetLatencyStdDev();
    static f32 GetDropPercent();
    static void SetThreadSafe(bool bOn);

    // Datagrams held now.
    static u32 GetNumHeld();

private:
    static s32 SampleLatency();
};

#endif
