#ifndef KELTO_LEADERBOARDS_H
#define KELTO_LEADERBOARDS_H

// The online API bases of the leaderboards and their statistics; their operations come with the
// leaderboards themselves.

#include "kelto/independent/network/online/api/kelto_onlineapi.h"

class Kelto_Leaderboards : public Kelto_OnlineAPI<Kelto_Leaderboards>
{
};

class Kelto_LeaderboardStats : public Kelto_OnlineAPI<Kelto_LeaderboardStats>
{
};

#endif
