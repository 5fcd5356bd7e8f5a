#ifndef KELTO_CLIENT_H
#define KELTO_CLIENT_H

// The handler of messages addressed to this machine as a client; every machine
// has one, the dedicated server included.

class Kelto_Message;

class Kelto_Client
{
public:
    static void HandleMessage(Kelto_Message* pxMessage);
};

#endif
