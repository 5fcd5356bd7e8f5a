#ifndef KELTO_CHAT_H
#define KELTO_CHAT_H

// The online API base of the chat transport; its operations come with the chat system.

#include "kelto/independent/network/online/api/kelto_onlineapi.h"

class Kelto_Chat : public Kelto_OnlineAPI<Kelto_Chat>
{
};

#endif
