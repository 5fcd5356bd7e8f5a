#ifndef TALMOR_CLIENTMESSAGES_H
#define TALMOR_CLIENTMESSAGES_H

// What the server takes from a client machine. A client speaks to the server's handler and
// to a few entities; everything else it could send would steer the match for everyone (end
// it, force states on players, make the server speak for itself), so the server's handler
// takes only what a client sends it, and every message a client makes the server pass on
// to other machines counts against that machine's relay budget.

#include "kelto/independent/core/kelto_types.h"

class Kelto_Message;

class Talmor_ClientMessages
{
public:
    // Relays one client machine may cause in a second; more are dropped.
    static constexpr u32 RELAYS_PER_SECOND = 64;

    // Whether the server's handler takes the message: always for the server's own ones;
    // from a client only what a client sends the server. A refusal is reported (a few
    // lines, then every power of two).
    static bool IsTakenByServer(const Kelto_Message& rxMessage);
    // Whether the message's sender is a player held by the machine it came from (the
    // server's own messages always are).
    static bool IsFromOwnPlayer(const Kelto_Message& rxMessage);
    // Whether the message's sender is the current actor of a player held by the machine it
    // came from.
    static bool IsFromOwnActor(const Kelto_Message& rxMessage);
    // Whether a GUID named inside the message is a player held by the machine it came from, or
    // that player's current actor (the server's own messages always pass).
    static bool IsOwnPlayerOrActorGuid(const Kelto_Message& rxMessage, u32 uGuid);
    // Null when an environment hit is the sending machine's own shooter's, in its name and its
    // record's attacker; otherwise why not.
    static const char* WhyEnvironmentHitRefused(const Kelto_Message& rxMessage);
    // Counts a relay that the message makes the server send to other machines; false when
    // its machine has used up this second's budget (reported like a refusal).
    static bool AllowRelay(const Kelto_Message& rxMessage);
    // Forgets every machine's budget.
    static void ResetRelayBudgets();
    // Counted over the whole run.
    static u32 GetNumRefused();
    static u32 GetNumOverBudget();
};

#endif
