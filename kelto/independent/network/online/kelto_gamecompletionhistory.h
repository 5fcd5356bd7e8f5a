#ifndef KELTO_GAMECOMPLETIONHISTORY_H
#define KELTO_GAMECOMPLETIONHISTORY_H

// The online API base of the game completion history; its operations come with the history.

#include "kelto/independent/network/online/api/kelto_onlineapi.h"

class Kelto_GameCompletionHistory : public Kelto_OnlineAPI<Kelto_GameCompletionHistory>
{
};

#endif
