/*
 * Keeps no state, so these steps may be called in any order or repeatedly.
 */
#include "kelto/pc/network/kelto_platform_lan_netlinkmanager.h"

bool Platform_LAN_NetLink_Initialise() { return true; }
void Platform_LAN_NetLink_Shutdown() {}
bool Platform_LAN_NetLink_Connect() { return true; }
bool Platform_LAN_NetLink_Disconnect() { return true; }
void Platform_LAN_NetLink_Update() {}
