#ifndef FUZZ_NETWORK_SUPPORT_H
#define FUZZ_NETWORK_SUPPORT_H

// Shared by the fuzz targets that run a server network: a platform layer that
// lets nothing leave the process.

#include <vector>

#include "fuzz/fuzz_support.h"
#include "kelto/independent/core/kelto_classifiedlist_system.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/pc-cli/core/kelto_platform_core.h"
#include "kelto/pc/network/kelto_platform_network_ants.h"

namespace kelto_fuzz
{
// Nothing leaves the process; every machine can always take more.
class SilentPlatform : public Kelto_PlatformNetworkHooks
{
public:
    void Initialise() override {}
    void Shutdown() override {}
    void Update() override {}
    void EndOfFrameUpdate() override {}
    void StartGame() override {}
    bool StartServer(bool) override { return true; }
    void StopServer() override {}
    void ConnectToServer(const char*) override {}
    void DisconnectFromServer() override {}
    void SendMessageToServer(Kelto_Message*) override {}
    void SendMessageToMachine(Kelto_Message*, s32) override {}
    void SendMessageToAllClients(Kelto_Message*) override {}
    void BeginMessageDispatch() override {}
    void EndMessageDispatch() override {}
    bool HandleClientMessage(Kelto_Message*) override { return false; }
    bool HandleServerMessage(Kelto_Message*) override { return false; }
    f32 GetLatencyToServer() override { return 0.0f; }
    s32 GetMachineLatency(u32) override { return 0; }
    bool IsMachineReadyForCreation(u32) override { return true; }
    void GetBandwidth(f32& rfSent, f32& rfReceived) override { rfSent = rfReceived = 0.0f; }
    void GetMaxBandwidth(f32& rfSent, f32& rfReceived) override { rfSent = rfReceived = 0.0f; }
    f32 GetPacketLoss() override { return 0.0f; }
    void ResetStats() override {}
    void SetHostName(const Kelto_UnicodeChar*) override {}
    void DisconnectMachine(s32, f32) override {}
};

// What every target running entities on a server network sets up once: reports
// silenced, the console, the lists, the injected clock, the entity system and, when
// given, the silent platform.
inline void StartEntityServices(Clock& rxClock, SilentPlatform* pxPlatform)
{
    Kelto_Assert_IgnoreAll(true);
    Kelto_Platform_RecordMainThread();
    Kelto_CommandConsole::Initialise();
    if (!Kelto_ClassifiedList_System::IsInitialised())
        Kelto_ClassifiedList_System::Initialise();
    Kelto_Timers::SetClock(&rxClock);
    Kelto_Timers::SetMaxFrameRate(0.0f);
    Kelto_Timers::Initialise();
    if (pxPlatform)
        Platform_Network_InstallHooks(pxPlatform);
    Kelto_Entity_System::Initialise();
}

// Ends one input's run on a server network: its entities gone, every message buffer
// flushed (a message still allocated then is a leak and traps), the network shut down.
inline void EndServerRun()
{
    Kelto_Entity_System::DestroyAllEntities();
    Kelto_Entity_System::ResetRecentlyDestroyed();
    Kelto_Network::FlushMessageBuffers();
    if (Kelto_Network::GetNumMessagesAllocated() != 0)
        __builtin_trap();
    Kelto_Network::Shutdown();
}
// What a target that hands raw messages to the handlers sets up once: reports
// silenced, the fake clock (stepped by the TimeSetup returned) and a network of this
// process alone, as a server or a client.
inline TimeSetup& StartMessageNetwork(bool bServer, u32 uMaxNumberOfMachines)
{
    StartTarget(nullptr);
    static TimeSetup s_xTime;
    Kelto_Network_InitParams xParams;
    xParams.bExternalNetwork = false;
    xParams.bServer = bServer;
    xParams.uMaxNumberOfPlayers = 16;
    xParams.uMaxNumberOfMachines = uMaxNumberOfMachines;
    Kelto_Network::Initialise(xParams);
    return s_xTime;
}

// The bytes as a message of the ID, handed to the handler and freed after it.
template <class F> void DeliverMessage(u16 usID, const uint8_t* pucData, u32 uLength, F&& xHandle)
{
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, uLength, 0, uLength ? pucData : nullptr);
    if (!pxMessage)
        return;
    xHandle(pxMessage);
    Kelto_Network::FreeMessage(pxMessage);
}

// One frame of a server's loop, as long as a send tick: what the frame queued goes out at its
// end and every machine's dispatch budget starts again, so no input inherits the last one's.
inline void RunServerFrame(Clock& rxClock)
{
    rxClock.m_iNow += 100000000;
    Platform_Update();
    Kelto_Network::Update();
    Kelto_Network::EndOfFrameUpdate();
    Kelto_Entity_System::ProcessDeletions();
}

// Messages held for a later frame (their machine past its budget) get the frames they need;
// one still allocated after those is a leak and traps.
inline void DrainMessages(Clock& rxClock)
{
    const u32 MAX_FRAMES = 2 * Kelto_Network::MAX_HELD_PER_MACHINE;
    for (u32 u = 0; u < MAX_FRAMES && Kelto_Network::GetNumMessagesAllocated() != 0; ++u)
        RunServerFrame(rxClock);
    if (Kelto_Network::GetNumMessagesAllocated() != 0)
        __builtin_trap();
}

// The machines and their players, as a target that keeps its network for the whole process
// started it: an input that changed them leaves a network to be started again.
class NetworkLayout
{
public:
    void Take() { m_auLayout = Current(); }
    bool Matches() const { return Current() == m_auLayout; }

private:
    static std::vector<u32> Current()
    {
        std::vector<u32> auLayout = {Kelto_Network::GetNumberOfMachines(), Kelto_Network::GetNumberOfPlayers()};
        for (u32 uMachine = 0; uMachine < Kelto_Network::GetMaxNumberOfMachines(); ++uMachine)
        {
            const u32 uPlayers = Kelto_Network::GetNumPlayersOnMachine((s32)uMachine);
            auLayout.push_back(uPlayers);
            for (u32 u = 0; u < uPlayers; ++u)
                auLayout.push_back(Kelto_Network::GetPlayerOnMachine((s32)uMachine, u));
        }
        return auLayout;
    }
    std::vector<u32> m_auLayout;
};

// A message still allocated after an input's run is a leak and traps.
class MessageLeakCheck
{
public:
    MessageLeakCheck() : m_uBefore(Kelto_Network::GetNumMessagesAllocated()) {}
    void Check() const
    {
        if (Kelto_Network::GetNumMessagesAllocated() != m_uBefore)
            __builtin_trap();
    }

private:
    u32 m_uBefore;
};
} // namespace kelto_fuzz

#endif
