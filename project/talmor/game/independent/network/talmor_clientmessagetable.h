#ifndef TALMOR_CLIENTMESSAGETABLE_H
#define TALMOR_CLIENTMESSAGETABLE_H

// Every message a player's machine can send the server, one row each: who on the server takes it
// from a client (the server's handler, the sender's own actor, another entity kind, or nobody),
// what the server saw that backs it and which test shows it. This table is the first gate: the
// server's handler and every entity ask it before their own checks, and a message that no row lets
// the receiver take is dropped and noted. The rows are mirrored in docs/server.md ("Every message a
// client can send"), and a test holds the two to the same ids and takers.
//
// A message the server makes itself (not received from a machine) never meets this gate.
// Main thread only, like message delivery.

#include "kelto/independent/core/kelto_types.h"

class Kelto_Entity_Server;
class Kelto_Message;

class Talmor_ClientMessageTable
{
public:
    // Who takes a row's message from a client; a row may name several.
    enum Taker : u32
    {
        TAKER_NONE = 0,
        // The server's own handler (messages sent to the server's GUID).
        TAKER_SERVER = 1u << 0,
        // The sender's own actor, and only from the machine that plays it.
        TAKER_OWN_ACTOR = 1u << 1,
        // Any actor, from a machine whose own actor the message names inside.
        TAKER_ACTOR = 1u << 2,
        // The sender's own player info, from the machine that holds the player.
        TAKER_PLAYER_INFO = 1u << 3,
        // A turret, from the machine of the player sitting on it.
        TAKER_TURRET = 1u << 4,
        // A trigger (interaction, search, airlock, look-at).
        TAKER_TRIGGER = 1u << 5,
        // A cutscene controller.
        TAKER_CUTSCENE = 1u << 6,
        // A film controller.
        TAKER_FILM = 1u << 7,
        // Any entity that has a client half.
        TAKER_ANY_ENTITY = 1u << 8,
    };

    struct Row
    {
        u16 usID;
        const char* szName;
        u32 uTakers;
        // What the server itself saw that backs the message (a dash when nothing needs backing).
        const char* szBacking;
        // The test that shows the row's bounds.
        const char* szTest;
    };

    // The rows in id order.
    static const Row* GetRows(u32& ruCount);
    // The row of the id; null when it has none.
    static const Row* Find(u16 usID);
    // Whether a row lets one of the given takers take the id from a client.
    static bool IsTakenBy(u16 usID, u32 uTakers);
    // The takers a row may name for the entity (its kind, and any entity).
    static u32 GetTakersOf(const Kelto_Entity_Server& rxEntity);
    // The takers' names as the document writes them, in the order of the enum ("not taken" for none).
    // Written into the caller's buffer, which it returns.
    static const char* DescribeTakers(u32 uTakers, char* szOut, u32 uSize);

    // Whether a row's message is still taken from a client once the level has ended (END_LEVEL sent):
    // what the end's own screens and the next level need (the lobby's records, a film's end, a dead
    // player's new actor, the players' question and answer, a pause that its handler refuses with a
    // line, a loadout the server holds for the next level). Every other is dropped unnoted at both gates, as an honest client
    // sends it until it hears of the end.
    static bool IsTakenAfterTheEnd(const Kelto_Message& rxMessage);
    // The ids IsTakenAfterTheEnd may take (the loadout only while the server holds loadouts), in id order.
    static const u16* GetIdsTakenAfterTheEnd(u32& ruCount);

    // The entities' gate: true for a message not received from a machine, or one whose row lets the
    // entity's kind take it (a create request only from the sending machine's own player, whom the
    // answer goes to; after the level's end only what IsTakenAfterTheEnd takes, the rest unnoted); otherwise the message is noted through a limiter and false is returned, for the
    // caller to drop it. The server's handler reads its rows through IsTakenBy (Talmor_ClientMessages).
    static bool AdmitsToEntity(const Kelto_Message& rxMessage, const Kelto_Entity_Server& rxEntity);
    // Counted over the whole run.
    static u32 GetNumRefused();
};

#endif
