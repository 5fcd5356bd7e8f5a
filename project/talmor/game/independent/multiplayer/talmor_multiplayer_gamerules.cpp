/*
 * Answers questions about a game type from its number, and keeps the match limits in file-level
 * variables behind static getters and setters. The setters store what they are given without a
 * range check. A limit stays until it is set again, so it carries over from one match to the next.
 */
#include "project/talmor/game/independent/multiplayer/talmor_multiplayer_gamerules.h"

#include "kelto/independent/debugging/kelto_assert.h"

namespace
{
// Indexed by Talmor_GameType, so the order must follow the enum.
const Kelto_UnicodeChar* const GAME_TYPE_NAMES[TALMOR_NUM_GAMETYPES] = {
    u"CAMPAIGN COOP",
    u"KILL TALLY",
    u"BOMBING RUN",
    u"OVERWATCH",
};

u32 g_uTimeLimitSecs = 0;
u32 g_uScoreLimit = 0;
u32 g_uRespawnTimeSecs = 0;
// Nothing sets it on this game; the local player still reads it.
bool g_bAutoRespawn = false;
} // namespace

const Kelto_UnicodeChar* Talmor_Multiplayer_GameRules::GetGameTypeName(s32 iGameType)
{
    if (iGameType < 0 || iGameType >= TALMOR_NUM_GAMETYPES)
    {
        KELTO_ASSERT(false, "Invalid game type index");
        return nullptr;
    }
    return GAME_TYPE_NAMES[iGameType];
}

u32 Talmor_Multiplayer_GameRules::GetMinPlayers(s32 iGameType)
{
    // TALMOR_NUM_GAMETYPES (4), the value for no game type, gives 0 here without the assert
    // GetGameTypeName raises.
    return iGameType >= 0 && iGameType < TALMOR_NUM_GAMETYPES ? 2u : 0u;
}

u32 Talmor_Multiplayer_GameRules::GetTimeLimitSecs() { return g_uTimeLimitSecs; }
void Talmor_Multiplayer_GameRules::SetTimeLimitSecs(u32 uSecs) { g_uTimeLimitSecs = uSecs; }
u32 Talmor_Multiplayer_GameRules::GetScoreLimit() { return g_uScoreLimit; }
void Talmor_Multiplayer_GameRules::SetScoreLimit(u32 uScore) { g_uScoreLimit = uScore; }
u32 Talmor_Multiplayer_GameRules::GetRespawnTimeSecs() { return g_uRespawnTimeSecs; }
void Talmor_Multiplayer_GameRules::SetRespawnTimeSecs(u32 uSecs) { g_uRespawnTimeSecs = uSecs; }
bool Talmor_Multiplayer_GameRules::IsAutoRespawn() { return g_bAutoRespawn; }
