#ifndef KELTO_SINGLEPLAYERSTATS_H
#define KELTO_SINGLEPLAYERSTATS_H

// The online API base of the single-player statistics; its operations come with the statistics.

#include "kelto/independent/network/online/api/kelto_onlineapi.h"

class Kelto_SinglePlayerStats : public Kelto_OnlineAPI<Kelto_SinglePlayerStats>
{
};

#endif
