#ifndef TALMOR_CLIENTLEVELACTIONS_H
#define TALMOR_CLIENTLEVELACTIONS_H

// Which level actions (KELTO_MSG_TRIGGER_ACTION) the server takes from a player's machine. A game
// client's own code names a fixed set of actions (its objectives button, its scope and binoculars,
// its item selections, its movement state, the traps it lays); a level that hangs logic on one of
// them gives every player's machine that action to fire. Any other action is the level's own: its
// data does not say whether a client's logic or only the server's may name it, except where the
// trigger it sets off orders a weapon to fire (a vehicle's fire order), which only the server's own
// logic gives. Such an action is refused from a client; the rest are taken as the data cannot tell.

#include "kelto/independent/core/kelto_types.h"

namespace Talmor_ClientLevelActions
{
// Whether a player's machine's own code names that action.
bool IsNamedByPlayersMachine(u32 uActionHash);

// Why the server refuses that action from a client; null when it takes it. Reads the level's
// active action triggers of that hash and the messages their triggering sends.
const char* WhyRefused(u32 uActionHash);
} // namespace Talmor_ClientLevelActions

#endif
