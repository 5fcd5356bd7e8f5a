// The shot IDs that tie a player's shot to its score, kill message and bullet camera.
#include "project/talmor/game/independent/network/talmor_player.h"

namespace
{
u32 s_uLastShotID = 1;
} // namespace

u32 Talmor_Player::GetNextShotID()
{
    ++s_uLastShotID;
    // A wrapped counter skips 0, which means "no shot".
    if (s_uLastShotID == 0)
        ++s_uLastShotID;
    return s_uLastShotID;
}
