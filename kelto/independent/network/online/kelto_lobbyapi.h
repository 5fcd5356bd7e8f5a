#ifndef KELTO_LOBBYAPI_H
#define KELTO_LOBBYAPI_H

// The online API base of the platform lobby; its operations come with the lobby system.

#include "kelto/independent/network/online/api/kelto_onlineapi.h"

class Kelto_LobbyAPI : public Kelto_OnlineAPI<Kelto_LobbyAPI>
{
};

#endif
