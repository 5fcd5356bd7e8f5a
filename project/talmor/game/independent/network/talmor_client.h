#ifndef TALMOR_CLIENT_H
#define TALMOR_CLIENT_H

// The game's side of the messages addressed to this machine's client: match start and
// end, checkpoint requests and the effects other machines ask it to show.

#include "kelto/independent/core/kelto_types.h"

class Kelto_Message;

class Talmor_Client
{
public:
    static const u32 END_LEVEL_DATA_SIZE = 16;
    static const u32 START_MATCH_DATA_SIZE = 12;

    static void HandleMessage(Kelto_Message* pxMessage);

    // The last END_LEVEL record, kept for the game state machine.
    static void SetEndLevelData(const u8* pucData);
    static const u8* GetEndLevelData();
    // The reason the co-op match ended.
    static void SetEndLevelReason(u32 uReason);

    // Back to the values of a process that received nothing (tests).
    static void ResetState();
};

#endif
