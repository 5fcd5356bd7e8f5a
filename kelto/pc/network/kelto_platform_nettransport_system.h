#ifndef KELTO_PLATFORM_NETTRANSPORT_SYSTEM_H
#define KELTO_PLATFORM_NETTRANSPORT_SYSTEM_H

// The platform's hooks into the UDP transport. On this platform most of them
// do nothing; the custom-message hook would hand data to the chat system and
// the local address comes from the host's own name lookup.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/network/kelto_netaddress.h"

void Platform_NetTransport_Initialise();
void Platform_NetTransport_Shutdown();
void Platform_NetTransport_Update();
void Platform_NetTransport_StartServer(bool bInternet);
void Platform_NetTransport_StopServer();
void Platform_NetTransport_OnConnected();
void Platform_NetTransport_OnDisconnected();
void Platform_NetTransport_StartGame();
bool Platform_NetTransport_HandleCustomMessage(const Kelto_NetAddress& rxAddress, u16 usPort, const u8* pcData,
                                               u32 uSize);
u32 Platform_NetTransport_GetLocalIPAddress(u32 uAdapter);

// A process ID and a value naming this computer; true.
bool Platform_NetUtilities_GetMachineIdentity(u32& ruProcessID, u32& ruMachine);

#endif
