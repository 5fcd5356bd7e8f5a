#ifndef FUZZ_NETWORK_SUPPORT_H
#define FUZZ_NETWORK_SUPPORT_H

// The network platform of the fuzz targets that run a server.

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

} // namespace kelto_fuzz

#endif
