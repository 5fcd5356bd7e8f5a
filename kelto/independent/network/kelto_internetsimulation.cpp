/*
 * Delays and drops incoming datagrams. AddToBuffer() decides what happens to each one: a random
 * roll may drop it, otherwise SampleLatency() draws a delay and a copy goes into a list sorted by
 * due time. Update() later takes the due copies from the head and passes them to the delivery
 * callback; nothing else delivers them, so it has to be called regularly. Everything shares the
 * one static state s, which the console commands change through the public setters. Nothing can be
 * held before Initialise() has run.
 */
#include "kelto/independent/network/kelto_internetsimulation.h"

#include <cmath>
#include <cstring>
#include <new>

#include "kelto/independent/core/kelto_memheap.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/pc/core/kelto_platformmaths.h"

namespace
{
// One held datagram: this header, then the datagram's bytes, in one heap block.
struct HeldDatagram
{
    u32 uDue;
    u32 uLength;
    Kelto_NetAddress xAddress;
    u16 usPort;
    HeldDatagram* pxNext;
    HeldDatagram* pxPrevious;
    u8* Data() { return reinterpret_cast<u8*>(this + 1); }
};

// pBuffer and pxHeap are set and cleared together; without a heap nothing can be held. The list
// from pxHead stays in ascending order of uDue, so Update() can stop at the first entry not yet
// due.
struct SimulationState
{
    Kelto_InternetSimulation_Settings xSettings;
    bool bEnabled = false;
    void* pBuffer = nullptr;
    Kelto_Memheap* pxHeap = nullptr;
    HeldDatagram* pxHead = nullptr;
    bool bUpdating = false;
};

SimulationState s;

// Due times are milliseconds on a clock that wraps: compared by their signed distance.
bool IsLater(u32 uA, u32 uB) { return (s32)(uA - uB) > 0; }

bool IsValidPercentage(f32 fPercent) { return fPercent >= 0.0f && fPercent <= 100.0f; }

// Help takes precedence over a missing parameter, and only a call with neither changes the state.
// The other commands below follow the same order.
bool Command_Enable(bool bOn, bool bNoParameter, bool bHelp)
{
    if (bHelp)
    {
        Kelto_CommandConsole::Printf_Wide(u"%s", u"Network.NetSim.Enable: turns network packet simulator on/off. Also "
                                                 u"see other commands with Network.NetSim.Enableprefix.");
        return true;
    }
    if (bNoParameter)
    {
        Kelto_CommandConsole::Printf_Wide(u"NetSim currently: %s", Kelto_InternetSimulation::IsEnabled() ? u"on" : u"off");
        return true;
    }
    Kelto_InternetSimulation::SetEnabled(bOn);
    Kelto_CommandConsole::Printf_Wide(u"NetSim now: %s", bOn ? u"on" : u"off");
    if (bOn)
        Kelto_CommandConsole::Printf_Wide(u"  PacketLoss: %.1f%%, Latency Mean %u, Latency StdDev %u",
                                          (f64)Kelto_InternetSimulation::GetDropPercent(),
                                          Kelto_InternetSimulation::GetMeanLatency(),
                                          Kelto_InternetSimulation::GetLatencyStdDev());
    return true;
}

bool Command_Latency(unsigned uMSecs, bool bNoParameter, bool bHelp)
{
    if (bHelp)
        Kelto_CommandConsole::Printf_Wide(u"%s", u"Network.NetSim.Latency: sets mean latency.");
    else if (bNoParameter)
        Kelto_CommandConsole::Printf_Wide(u"Mean Latency currently: %u", Kelto_InternetSimulation::GetMeanLatency());
    else
        Kelto_InternetSimulation::SetMeanLatency(uMSecs);
    return true;
}

bool Command_LatencyStdDev(unsigned uMSecs, bool bNoParameter, bool bHelp)
{
    if (bHelp)
        Kelto_CommandConsole::Printf_Wide(u"%s", u"Network.NetSim.LatencyStdDev: sets standard deviation of latency.");
    else if (bNoParameter)
        Kelto_CommandConsole::Printf_Wide(u"Latency standard deviation currently: %u",
                                          Kelto_InternetSimulation::GetLatencyStdDev());
    else
        Kelto_InternetSimulation::SetLatencyStdDev(uMSecs);
    return true;
}

bool Command_PacketLoss(float fPercent, bool bNoParameter, bool bHelp)
{
    if (bHelp)
        Kelto_CommandConsole::Printf_Wide(u"%s", u"Network.NetSim.PacketLoss: sets percentage of packets dropped.");
    else if (bNoParameter)
        Kelto_CommandConsole::Printf_Wide(u"Packet loss currently: %.1f%%", (f64)Kelto_InternetSimulation::GetDropPercent());
    else
        Kelto_InternetSimulation::SetDropPercent(fPercent);
    return true;
}
} // namespace

void Kelto_InternetSimulation::Initialise()
{
    s.xSettings = Kelto_InternetSimulation_Settings();
    s.bEnabled = false;
    if (s.pBuffer)
    {
        KELTO_ASSERT(false, "already initialised");
        return;
    }
    s.pBuffer = KELTO_ALLOCATE(BUFFER_SIZE);
    s.pxHeap = KELTO_NEW Kelto_Memheap(s.pBuffer, BUFFER_SIZE);
    s.pxHead = nullptr;
    s.bUpdating = false;
}

void Kelto_InternetSimulation::Shutdown()
{
    // Held datagrams live in the block and go with it.
    s.pxHead = nullptr;
    // The heap manages memory inside pBuffer, so it goes before the block is released. Deleting a
    // null heap does nothing, which lets Shutdown() run without an Initialise().
    delete s.pxHeap;
    s.pxHeap = nullptr;
    if (s.pBuffer)
        KELTO_DEALLOCATE(s.pBuffer);
    s.pBuffer = nullptr;
}

void Kelto_InternetSimulation::RegisterConsoleItems()
{
    Kelto_CommandConsole::AddCmd_Bool(u"Network.NetSim.Enable", Command_Enable);
    Kelto_CommandConsole::AddCmd_UInt(u"Network.NetSim.Latency", Command_Latency);
    Kelto_CommandConsole::AddCmd_UInt(u"Network.NetSim.LatencyStdDev", Command_LatencyStdDev);
    Kelto_CommandConsole::AddCmd_Float(u"Network.NetSim.PacketLoss", Command_PacketLoss);
}

// Returns a delay in milliseconds, from 0 to 0x7FFFFFFF. With the defaults of 30 and 3, a point fU
// = 0.5, fV = 0 gives fS = 0.25 and fC = 3.33, so the delay is 30 + 3 * 1.665, rounded to 35.
s32 Kelto_InternetSimulation::SampleLatency()
{
    // Polar form of the Box-Muller method; a point at the very centre has no direction and is drawn again.
    f32 fU = 0.0f;
    f32 fS = 0.0f;
    do
    {
        fU = Kelto_Random::GetFloatInRange(-1.0f, 1.0f);
        const f32 fV = Kelto_Random::GetFloatInRange(-1.0f, 1.0f);
        // Points outside the unit circle are drawn again too: above 1 the logarithm turns positive
        // and the square root would get a negative argument.
        fS = fU * fU + fV * fV;
    } while (fS > 1.0f || fS == 0.0f);
    const f32 fC = std::sqrt(-2.0f * std::log(fS) / fS);
    const f64 dDelay = (f64)s.xSettings.m_uMeanLatency + (f64)s.xSettings.m_uLatencyStdDev * (f64)(fC * fU);
    // A delay beyond half the clock's range could not be told from one in the past.
    if (!(dDelay < 2147483647.0))
        return 0x7FFFFFFF;
    const long lDelay = std::lrint(dDelay);
    return lDelay < 0 ? 0 : (s32)lDelay;
}

bool Kelto_InternetSimulation::AddToBuffer(const u8* pcDatagram, u32 uLength, const Kelto_NetAddress& rxAddress,
                                           u16 usPort)
{
    if (!s.bEnabled)
        return false;
    const f32 fRandom = Kelto_Random::GetFloat();
    // For rolls from 0 to 1 the right side reaches at most 99.9999, so 100 percent drops every
    // datagram; the strict comparison makes 0 percent drop none.
    if (s.xSettings.m_fDropPercent > fRandom * 99.9999f)
        return true;
    if (!s.pxHeap)
        return false;
    if (s.bUpdating)
    {
        KELTO_ASSERT(false, "unexpected: AddToBuffer() called while doing Update()");
        return false;
    }
    const s32 iDelay = SampleLatency();
    // Without a delay there is nothing to hold, so the caller processes the datagram at once,
    // ahead of those already waiting.
    if (iDelay == 0)
        return false;
    void* pBlock = s.pxHeap->Malloc(sizeof(HeldDatagram) + uLength);
    if (!pBlock)
        return false;
    HeldDatagram* pxEntry = new (pBlock) HeldDatagram;
    if (uLength)
        std::memcpy(pxEntry->Data(), pcDatagram, uLength);
    // The sum may wrap past zero. IsLater() copes because a delay stays within half the range: a
    // due time of 5 is still later than a present of 0xFFFFFFFB, at a distance of 10.
    pxEntry->uDue = (u32)iDelay + Kelto_Timers::GetMSecsSinceStartNow();
    pxEntry->uLength = uLength;
    pxEntry->xAddress = rxAddress;
    pxEntry->usPort = usPort;
    // After every entry due at the same time or earlier, so equal times keep their order of arrival.
    HeldDatagram* pxPrevious = nullptr;
    HeldDatagram* pxNext = s.pxHead;
    // With 100, 120 and 150 waiting, a new entry due at 120 passes the first two and goes in
    // before 150.
    while (pxNext && !IsLater(pxNext->uDue, pxEntry->uDue))
    {
        pxPrevious = pxNext;
        pxNext = pxNext->pxNext;
    }
    pxEntry->pxPrevious = pxPrevious;
    pxEntry->pxNext = pxNext;
    if (pxNext)
        pxNext->pxPrevious = pxEntry;
    if (pxPrevious)
        pxPrevious->pxNext = pxEntry;
    else
        s.pxHead = pxEntry;
    return true;
}

void Kelto_InternetSimulation::Update(Kelto_NetSocket* pxSocket, DeliverFunction pfnDeliver)
{
    // While disabled, held datagrams stay in the list; the overdue ones go out at the first call
    // after enabling.
    if (!s.bEnabled || !s.pxHeap)
        return;
    s.bUpdating = true;
    // Read once, so a datagram that falls due during the deliveries waits for the next call.
    const u32 uNow = Kelto_Timers::GetMSecsSinceStartNow();
    while (s.pxHead && !IsLater(s.pxHead->uDue, uNow))
    {
        // The entry stays at the head during its delivery and its block is freed afterwards, so
        // the callback must copy any bytes it wants to keep.
        HeldDatagram* pxEntry = s.pxHead;
        if (pfnDeliver)
            pfnDeliver(pxSocket, pxEntry->Data(), pxEntry->uLength, pxEntry->xAddress, pxEntry->usPort);
        s.pxHead = pxEntry->pxNext;
        pxEntry->~HeldDatagram();
        s.pxHeap->Free(pxEntry);
        // A delivery may have shut the simulation down.
        if (!s.pxHeap)
            break;
    }
    // The new head still points back at a freed entry. Clearing that once after the loop is
    // enough, as nothing reads it in between.
    if (s.pxHead)
        s.pxHead->pxPrevious = nullptr;
    s.bUpdating = false;
}

bool Kelto_InternetSimulation::IsEnabled() { return s.bEnabled; }
void Kelto_InternetSimulation::SetEnabled(bool bOn) { s.bEnabled = bOn; }
const Kelto_InternetSimulation_Settings& Kelto_InternetSimulation::GetSettings() { return s.xSettings; }

void Kelto_InternetSimulation::SetSettings(const Kelto_InternetSimulation_Settings& rxSettings)
{
    KELTO_ASSERT(IsValidPercentage(rxSettings.m_fDropPercent), "invalid percentage");
    s.xSettings = rxSettings;
}

// Affects datagrams added from now on; those already held keep the due time computed on arrival.
void Kelto_InternetSimulation::SetMeanLatency(u32 uMSecs) { s.xSettings.m_uMeanLatency = uMSecs; }
void Kelto_InternetSimulation::SetLatencyStdDev(u32 uMSecs) { s.xSettings.m_uLatencyStdDev = uMSecs; }

void Kelto_InternetSimulation::SetDropPercent(f32 fPercent)
{
    KELTO_ASSERT(IsValidPercentage(fPercent), "invalid percentage");
    s.xSettings.m_fDropPercent = fPercent;
}

u32 Kelto_InternetSimulation::GetMeanLatency() { return s.xSettings.m_uMeanLatency; }
u32 Kelto_InternetSimulation::GetLatencyStdDev() { return s.xSettings.m_uLatencyStdDev; }
f32 Kelto_InternetSimulation::GetDropPercent() { return s.xSettings.m_fDropPercent; }

// Acts on the heap alone and does nothing while there is none, so it has to be called after
// Initialise().
void Kelto_InternetSimulation::SetThreadSafe(bool bOn)
{
    if (!s.pxHeap)
        return;
    if (bOn)
        s.pxHeap->EnableThreadSafety();
    else
        s.pxHeap->DisableThreadSafety();
}

u32 Kelto_InternetSimulation::GetNumHeld()
{
    u32 uCount = 0;
    for (const HeldDatagram* px = s.pxHead; px; px = px->pxNext)
        ++uCount;
    return uCount;
}
