#ifndef KELTO_PLATFORM_NETWORK_ANTS_H
#define KELTO_PLATFORM_NETWORK_ANTS_H

// The network system's only way to its transport. Each Platform_Network_ call
// goes to the installed hook set; the platform's own set forwards to the UDP
// transport, and tests install a double to see what would leave the machine.

#include "kelto/independent/core/kelto_types.h"

class Kelto_Message;

class Kelto_PlatformNetworkHooks
{
public:
    virtual ~Kelto_PlatformNetworkHooks() {}

    virtual void Initialise() = 0;
    virtual void Shutdown() = 0;
    virtual void Update() = 0;
    virtual void EndOfFrameUpdate() = 0;
    virtual void StartGame() = 0;
    virtual bool StartServer(bool bInternet) = 0;
    virtual void StopServer() = 0;
    virtual void ConnectToServer(const char* szAddress) = 0;
    virtual void DisconnectFromServer() = 0;
    virtual void SendMessageToServer(Kelto_Message* pxMessage) = 0;
    virtual void SendMessageToMachine(Kelto_Message* pxMessage, s32 iMachine) = 0;
    virtual void SendMessageToAllClients(Kelto_Message* pxMessage) = 0;
    virtual void BeginMessageDispatch() = 0;
    virtual void EndMessageDispatch() = 0;
    virtual bool HandleClientMessage(Kelto_Message* pxMessage) = 0;
    virtual bool HandleServerMessage(Kelto_Message* pxMessage) = 0;
    virtual f32 GetLatencyToServer() = 0;
    virtual s32 GetMachineLatency(u32 uPlayerGuid) = 0;
    virtual bool IsMachineReadyForCreation(u32 uPlayerGuid) = 0;
    virtual void GetBandwidth(f32& rfSent, f32& rfReceived) = 0;
    virtual void GetMaxBandwidth(f32& rfSent, f32& rfReceived) = 0;
    virtual f32 GetPacketLoss() = 0;
    virtual void ResetStats() = 0;
    virtual void SetHostName(const Kelto_UnicodeChar* szName) = 0;
    virtual void DisconnectMachine(s32 iMachine, f32 fSeconds) = 0;
};

// Null restores the platform's own hooks.
void Platform_Network_InstallHooks(Kelto_PlatformNetworkHooks* pxHooks);

void Platform_Network_Initialise();
void Platform_Network_Shutdown();
void Platform_Network_Update();
void Platform_Network_EndOfFrameUpdate();
void Platform_Network_StartGame();
bool Platform_Network_StartServer();
void Platform_Network_StopServer();
void Platform_Network_ConnectToServer(const char* szAddress);
void Platform_Network_DisconnectFromServer();
void Platform_Network_SendMessageToServer(Kelto_Message* pxMessage);
void Platform_Network_SendMessageToMachine(Kelto_Message* pxMessage, s32 iMachine);
void Platform_Network_SendMessageToAllClients(Kelto_Message* pxMessage);
void Platform_Network_BeginMessageDispatch();
void Platform_Network_EndMessageDispatch();
bool Platform_Network_HandleClientMessage(Kelto_Message* pxMessage);
bool Platform_Network_HandleServerMessage(Kelto_Message* pxMessage);
f32 Platform_Network_GetLatencyToServer();
s32 Platform_Network_GetMachineLatency(u32 uPlayerGuid);
bool Platform_Network_IsMachineReadyForCreation(u32 uPlayerGuid);
void Platform_Network_GetBandwidth(f32& rfSent, f32& rfReceived);
void Platform_Network_GetMaxBandwidth(f32& rfSent, f32& rfReceived);
f32 Platform_Network_GetPacketLoss();
void Platform_Network_ResetStats();
void Platform_Network_SetHostName(const Kelto_UnicodeChar* szName);
void Platform_Network_DisconnectMachine(s32 iMachine, f32 fSeconds);

// The process-wide internet flag handed to the transport when hosting starts.
void Platform_Network_SetInternet(bool bInternet);

// The transport's game port (the server's port a client connects to).
void Platform_Network_SetGamePort(u16 usPort);

// The session system's search on this platform: the transport's search of the local network.
void Platform_NetworkSession_Initialise();
void Platform_NetworkSession_Update();
void Platform_NetworkSession_Shutdown();

// The message-log switch: when on, every message sent through the hooks is
// written to the debug output. Off, with no console command.
void Platform_Network_SetMessageLog(bool bOn);

#endif
