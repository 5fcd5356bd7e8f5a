#ifndef KELTO_CLIENTRELAYGATE_H
#define KELTO_CLIENTRELAYGATE_H

// Asked before a server entity passes a client machine's message on to other machines, or fires
// a level event for it: the game installs its relay budget, so that one client repeating a
// message cannot repeat it to everyone. Main thread only.

class Kelto_Message;

class Kelto_ClientRelayGate
{
public:
    typedef bool (*Gate)(const Kelto_Message& rxMessage);

    // Null: nothing limits those relays.
    static void Install(Gate pfnGate);
    // True for this machine's own messages; for a client's, what the installed gate answers.
    static bool Allow(const Kelto_Message& rxMessage);
};

#endif
