#ifndef TALMOR_MULTIPLAYER_GAMERULES_H
#define TALMOR_MULTIPLAYER_GAMERULES_H

// The co-op game types and the rules a match obeys (limits and respawning).

#include "kelto/independent/core/kelto_types.h"

enum Talmor_GameType : s32
{
    TALMOR_GAMETYPE_CAMPAIGN_COOP = 0,
    TALMOR_GAMETYPE_KILL_TALLY = 1,
    TALMOR_GAMETYPE_BOMBING_RUN = 2,
    TALMOR_GAMETYPE_OVERWATCH = 3,
    // No game type: the single-player campaign.
    TALMOR_NUM_GAMETYPES = 4,
};

class Talmor_Multiplayer_GameRules
{
public:
    // The display name of types 0 to 3; null (reported) for any other value.
    static const Kelto_UnicodeChar* GetGameTypeName(s32 iGameType);

    // The players a match of the type needs: 2 for each of the four types, 0 otherwise.
    static u32 GetMinPlayers(s32 iGameType);

    // 0: no time limit.
    static u32 GetTimeLimitSecs();
    static void SetTimeLimitSecs(u32 uSecs);
    // 0: no score limit.
    static u32 GetScoreLimit();
    static void SetScoreLimit(u32 uScore);
    static u32 GetRespawnTimeSecs();
    static void SetRespawnTimeSecs(u32 uSecs);
    static bool IsAutoRespawn();
};

#endif
