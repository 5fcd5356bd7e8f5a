#ifndef KELTO_PC_STEAMWORKS_NETADDRESS_H
#define KELTO_PC_STEAMWORKS_NETADDRESS_H

// The game-platform layer uses the engine's one network address type.
#include "kelto/independent/network/kelto_netaddress.h"

#endif
