#ifndef TALMOR_CLIENTLEVELACTIONS_H
#define TALMOR_CLIENTLEVELACTIONS_H

// Which level actions (KELTO_MSG_TRIGGER_ACTION) the server takes from a player's machine. A game
// client's own code names a fixed set of actions (its objectives button, its scope and binoculars,
// its item selections, its movement state, the traps it lays); a level that hangs logic on one of
// them gives every player's machine that action to fire. Any other action is the level's own: its
// data does not say whether a client's logic or only the server's may name it.
//
// Whatever its name, an action is refused from a client when the logic it sets off would hurt a
// player: a weapon's fire order, damage or a lowered health sent to a player (or to a GUID no single
// entity holds), a radial damage or a level radial force whose blueprint deals damage, or setting
// off an area, trap or blast that hurts what is near it. Damage to a soldier or an object, and a
// heal, are the level's own and taken. The check reads every block of the action's triggers and of
// every entity a block starts (activates, triggers, times, names an action of): the event tables;
// the outputs counted, splitter, logic, timeline and clock triggers, objectives and physical
// objects send from; what a proxy trigger forwards to every target it may hold; a template's
// inputs, outputs and members; the nodes of flow graphs and dialogue graphs; dialogue lines;
// splines' and lifts' route events; a cutscene's messages; as far as uMAX_ENTITIES entities. A
// chain longer than that, one that reaches a kind whose blocks it does not read (a proxy volume,
// which forwards to whatever stands in it), or one that sets an entity's property through an
// expression, is refused, as it cannot be read to its end. What
// the level decides at run time (a soldier's tree, a spawned entity) is the server's own logic and
// is not read. Main thread only.

#include "kelto/independent/core/kelto_types.h"

namespace Talmor_ClientLevelActions
{
// The entities one check reads at most.
constexpr u32 uMAX_ENTITIES = 64;

// Whether a player's machine's own code names that action.
bool IsNamedByPlayersMachine(u32 uActionHash);

// Why the server refuses that action from a client; null when it takes it. Reads the level's
// active action triggers of that hash and the logic their blocks set off.
const char* WhyRefused(u32 uActionHash);
} // namespace Talmor_ClientLevelActions

#endif
