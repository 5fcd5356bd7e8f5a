#ifndef KELTO_FRIENDSLIST_H
#define KELTO_FRIENDSLIST_H

// The online API base of the friends list; its operations come with the friends list itself.

#include "kelto/independent/network/online/api/kelto_onlineapi.h"

class Kelto_FriendsList : public Kelto_OnlineAPI<Kelto_FriendsList>
{
};

#endif
