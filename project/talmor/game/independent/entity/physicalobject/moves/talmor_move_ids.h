#ifndef TALMOR_MOVE_IDS_H
#define TALMOR_MOVE_IDS_H

// The identifiers the actor moves are started, chained and reported by. Most are the hash of
// the move's class name; those below were authored before classes were renamed, and data files
// and peers carry them as they are, so every side looks a move up here rather than hashing.

#include "kelto/independent/core/kelto_types.h"

struct Talmor_MoveID_Row
{
    const char* m_szClassName;
    u32 m_uMoveID;
};

// The moves whose identifier is not the hash of their class name.
extern const Talmor_MoveID_Row g_axTalmorFixedMoveIDs[];
extern const u32 g_uTalmorNumFixedMoveIDs;

// The identifier of the move class of that name.
u32 Talmor_GetMoveID(const char* szClassName);

// Whether a player's machine starts the move of that identifier for its own actor and tells the
// server: the context moves its move tests offer, its fall, and the moves those hand over to. The
// others (the AI's moves, hit and death reactions, vehicle moves, the passive sides of paired moves,
// the body grab the server starts once it has checked the body) are only ever started by the server.
bool Talmor_IsMoveStartedByPlayersMachine(u32 uMoveID);

#endif
