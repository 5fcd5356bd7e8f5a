#ifndef KELTO_PLATFORM_LAN_NETLINKMANAGER_H
#define KELTO_PLATFORM_LAN_NETLINKMANAGER_H

// The platform steps of the local-network link. BSD sockets need no start-up
// or clean-up, so the steps succeed at once.

bool Platform_LAN_NetLink_Initialise();
void Platform_LAN_NetLink_Shutdown();
bool Platform_LAN_NetLink_Connect();
bool Platform_LAN_NetLink_Disconnect();
void Platform_LAN_NetLink_Update();

#endif
