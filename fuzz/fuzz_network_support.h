#ifndef FUZZ_NETWORK_SUPPORT_H
#define FUZZ_NETWORK_SUPPORT_H

// Shared by the fuzz targets that run a server network: a platform layer that
// lets nothing leave the process.

#include "fuzz/fuzz_support.h"
#include "kelto/independent/core/kelto_classifiedlist_system.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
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
} // namespace kelto_fuzz

#endif
