/*
 * Passes network calls to a replaceable hook object and supplies the default one, which forwards
 * to the transport system. The free functions mostly just call through the current hook pointer.
 * The internet flag is stored here until hosting starts, and the message-log flag is read by the
 * default hooks' send methods. The game port and the three session functions go straight to the
 * transport, so an installed replacement does not see those calls.
 */
#include "kelto/pc/network/kelto_platform_network_ants.h"

#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_netutilities.h"
#include "kelto/independent/network/kelto_nettransport_system.h"
#include "kelto/independent/network/kelto_network.h"

namespace
{
// Read at the moment hosting starts; changing it later has no effect until the next start.
bool s_bInternet = false;
bool s_bMessageLog = false;

// Called by the default hooks before a send. A replacement hook set gets no logging from here.
void LogMessage(const Kelto_Message* pxMessage)
{
    if (!s_bMessageLog || !pxMessage)
        return;
    // Preset and tested again when printed, so a lookup that leaves the name alone or sets it to
    // null still prints "?".
    const char* szName = "?";
    Kelto_Network::GetMsgIDDesc(pxMessage->GetID(), szName);
    Kelto_DebugPrintf("ID: %i (%s)\tSize: %i\tTo: %6i\tFrom: %6i\n", (int)pxMessage->GetID(), szName ? szName : "?",
                      (int)pxMessage->GetDataSize(), (int)pxMessage->GetToGuid(), (int)pxMessage->GetFromGuid());
}

// The platform's own hooks: each forwards to the UDP transport.
class TransportHooks : public Kelto_PlatformNetworkHooks
{
public:
    void Initialise() override { Kelto_NetTransport_System::InitialiseGameNetworking(); }
    void Shutdown() override { Kelto_NetTransport_System::ShutdownGameNetworking(); }
    void Update() override { Kelto_NetTransport_System::Update(); }
    void EndOfFrameUpdate() override { Kelto_NetTransport_System::EndOfFrameUpdate(); }
    void StartGame() override { Kelto_NetTransport_System::OnStartGame(); }
    bool StartServer(bool bInternet) override { return Kelto_NetTransport_System::StartHosting(bInternet); }
    void StopServer() override { Kelto_NetTransport_System::StopHosting(); }
    void ConnectToServer(const char* szAddress) override
    {
        // The address and the port take separate routes: the connect call receives just the
        // address, so the port has to be stored in the transport first.
        Kelto_NetAddress xAddress;
        u16 usPort = 0;
        Kelto_NetUtilities::ParseAddress(szAddress, &xAddress, &usPort);
        // Zero means the parse produced no port, and the game port set earlier stays in force.
        if (usPort != 0)
            Platform_Network_SetGamePort(usPort);
        Kelto_NetTransport_System::ConnectToServer(xAddress);
    }
    void DisconnectFromServer() override { Kelto_NetTransport_System::Disconnect(); }
    void SendMessageToServer(Kelto_Message* pxMessage) override
    {
        LogMessage(pxMessage);
        Kelto_NetTransport_System::SendMessageToServer(pxMessage);
    }
    void SendMessageToMachine(Kelto_Message* pxMessage, s32 iMachine) override
    {
        // The assert reports a bad index and the test below then drops the message. With a maximum
        // of 4 machines, 0 to 3 pass and 4 is dropped.
        KELTO_ASSERT(iMachine >= 0 && iMachine < (int)Kelto_Network::GetMaxNumberOfMachines(), "invalid machine");
        // A machine outside the table has no connection to send on.
        if (iMachine < 0 || iMachine >= (int)Kelto_Network::GetMaxNumberOfMachines())
            return;
        // Logged after the range test, so a dropped message leaves no line claiming it was sent.
        LogMessage(pxMessage);
        Kelto_NetTransport_System::SendMessageToMachine(iMachine, pxMessage);
    }
    void SendMessageToAllClients(Kelto_Message* pxMessage) override
    {
        // One log line covers the whole broadcast, however many clients it goes to.
        LogMessage(pxMessage);
        Kelto_NetTransport_System::SendMessageToAllClients(pxMessage);
    }
    void BeginMessageDispatch() override {}
    void EndMessageDispatch() override {}
    // The default set inspects no incoming message and answers false for client and server alike.
    bool HandleClientMessage(Kelto_Message*) override { return false; }
    bool HandleServerMessage(Kelto_Message*) override { return false; }
    f32 GetLatencyToServer() override
    {
        // The server has no connection to itself to measure, so its latency is zero.
        if (Kelto_Network::IsServer())
            return 0.0f;
        // Scales the transport's figure down by 1000: 50 becomes 0.05. GetMachineLatency below
        // returns its figure unscaled, so the two results can't be compared directly.
        return (f32)Kelto_NetTransport_System::GetServerLatency() / 1000.0f;
    }
    s32 GetMachineLatency(u32 uPlayerGuid) override
    {
        KELTO_ASSERT(Kelto_Network::IsServer(), "not a server, don't know other machine's pings");
        const s32 iMachine = Kelto_Network::GetMachineOfPlayer(uPlayerGuid, false);
        // Machine 0, a negative index and one past the table all give 0. A result of 0 therefore
        // does not prove a fast connection; the player may have no remote machine.
        if (iMachine <= 0 || iMachine >= (s32)Kelto_Network::GetMaxNumberOfMachines())
            return 0;
        return (s32)Kelto_NetTransport_System::GetMachineLatency((u32)iMachine);
    }
    bool IsMachineReadyForCreation(u32 uPlayerGuid) override
    {
        return Kelto_NetTransport_System::CanSendToPlayer(uPlayerGuid);
    }
    void GetBandwidth(f32& rfSent, f32& rfReceived) override
    {
        // The transport fills whole numbers, outgoing before incoming, so they pass through locals
        // before becoming floats.
        u32 uOut = 0, uIn = 0;
        Kelto_NetTransport_System::GetBandwidth(uOut, uIn);
        rfSent = (f32)uOut;
        rfReceived = (f32)uIn;
    }
    void GetMaxBandwidth(f32& rfSent, f32& rfReceived) override
    {
        u32 uOut = 0, uIn = 0;
        Kelto_NetTransport_System::GetMaxBandwidth(uOut, uIn);
        rfSent = (f32)uOut;
        rfReceived = (f32)uIn;
    }
    // The loss figure is the transport's resend percentage for the server connection, so it is a
    // percentage and not a fraction of one.
    f32 GetPacketLoss() override { return (f32)Kelto_NetTransport_System::GetServerResendPercentage(); }
    void ResetStats() override { Kelto_NetTransport_System::ResetStats(); }
    void SetHostName(const Kelto_UnicodeChar* szName) override { Kelto_NetTransport_System::SetHostName(szName); }
    void DisconnectMachine(s32 iMachine, f32 fSeconds) override
    {
        Kelto_NetTransport_System::SetMachineClosed(iMachine, fSeconds);
    }
};

TransportHooks s_xTransportHooks;
// Never null: it starts at the default set and InstallHooks turns null back into that set. The
// wrappers below rely on this and call through it untested.
Kelto_PlatformNetworkHooks* s_pxHooks = &s_xTransportHooks;
} // namespace

void Platform_Network_InstallHooks(Kelto_PlatformNetworkHooks* pxHooks)
{
    // The pointer is stored without taking ownership. The caller must keep its object alive until
    // another set, or null, is installed.
    s_pxHooks = pxHooks ? pxHooks : &s_xTransportHooks;
}

void Platform_Network_SetInternet(bool bInternet) { s_bInternet = bInternet; }
void Platform_Network_SetMessageLog(bool bOn) { s_bMessageLog = bOn; }
// Bypasses the hooks, so the port reaches the transport even while a replacement set is installed.
void Platform_Network_SetGamePort(u16 usPort) { Kelto_NetTransport_System::SetGamePort(usPort); }

void Platform_Network_Initialise() { s_pxHooks->Initialise(); }
void Platform_Network_Shutdown() { s_pxHooks->Shutdown(); }
void Platform_Network_Update() { s_pxHooks->Update(); }
void Platform_Network_EndOfFrameUpdate() { s_pxHooks->EndOfFrameUpdate(); }
void Platform_Network_StartGame() { s_pxHooks->StartGame(); }
// The hook takes the flag as an argument, so a replacement set can see which kind of hosting was
// asked for.
bool Platform_Network_StartServer() { return s_pxHooks->StartServer(s_bInternet); }
void Platform_Network_StopServer() { s_pxHooks->StopServer(); }
void Platform_Network_ConnectToServer(const char* szAddress) { s_pxHooks->ConnectToServer(szAddress); }
void Platform_Network_DisconnectFromServer() { s_pxHooks->DisconnectFromServer(); }
void Platform_Network_SendMessageToServer(Kelto_Message* pxMessage) { s_pxHooks->SendMessageToServer(pxMessage); }
void Platform_Network_SendMessageToMachine(Kelto_Message* pxMessage, s32 iMachine)
{
    s_pxHooks->SendMessageToMachine(pxMessage, iMachine);
}
void Platform_Network_SendMessageToAllClients(Kelto_Message* pxMessage)
{
    s_pxHooks->SendMessageToAllClients(pxMessage);
}
void Platform_Network_BeginMessageDispatch() { s_pxHooks->BeginMessageDispatch(); }
void Platform_Network_EndMessageDispatch() { s_pxHooks->EndMessageDispatch(); }
bool Platform_Network_HandleClientMessage(Kelto_Message* pxMessage) { return s_pxHooks->HandleClientMessage(pxMessage); }
bool Platform_Network_HandleServerMessage(Kelto_Message* pxMessage) { return s_pxHooks->HandleServerMessage(pxMessage); }
f32 Platform_Network_GetLatencyToServer() { return s_pxHooks->GetLatencyToServer(); }
s32 Platform_Network_GetMachineLatency(u32 uPlayerGuid) { return s_pxHooks->GetMachineLatency(uPlayerGuid); }
bool Platform_Network_IsMachineReadyForCreation(u32 uPlayerGuid)
{
    return s_pxHooks->IsMachineReadyForCreation(uPlayerGuid);
}
void Platform_Network_GetBandwidth(f32& rfSent, f32& rfReceived) { s_pxHooks->GetBandwidth(rfSent, rfReceived); }
void Platform_Network_GetMaxBandwidth(f32& rfSent, f32& rfReceived) { s_pxHooks->GetMaxBandwidth(rfSent, rfReceived); }
f32 Platform_Network_GetPacketLoss() { return s_pxHooks->GetPacketLoss(); }
void Platform_Network_ResetStats() { s_pxHooks->ResetStats(); }
void Platform_Network_SetHostName(const Kelto_UnicodeChar* szName) { s_pxHooks->SetHostName(szName); }
void Platform_Network_DisconnectMachine(s32 iMachine, f32 fSeconds) { s_pxHooks->DisconnectMachine(iMachine, fSeconds); }

void Platform_NetworkSession_Initialise()
{
    // The transport is initialised before the search that runs on it is started.
    Kelto_NetTransport_System::Initialise();
    // Only a game-platform client searches without broadcasting, and this server never is one.
    Kelto_NetTransport_System::StartSessionSearch(false);
}

void Platform_NetworkSession_Update()
{
    // The default Update hook reaches this same transport update, so a change there affects both
    // paths.
    Kelto_NetTransport_System::Update();
    Kelto_NetTransport_System::UpdateSessionSearch();
}

void Platform_NetworkSession_Shutdown()
{
    Kelto_NetTransport_System::Shutdown();
    Kelto_NetTransport_System::StopSessionSearch();
}
