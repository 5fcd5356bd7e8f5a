/*
 * Wraps the framework's line-of-sight parameters in a game version word and adds one bool after
 * them, while still reading blocks that lack the wrapper.
 */
#include "project/talmor/vesk/behaviour/behaviourparamstypes/bt/conditions/talmor_behaviourparams_btc_loscheck.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/debugging/kelto_assert.h"

TALMOR_BT_REGISTER_PARAMS(TALMOR_BT_TYPE_BTC_LOS_CHECK, Talmor_BehaviourParams_BTC_LOSCheck)

Talmor_BehaviourParams_BTC_LOSCheck::Talmor_BehaviourParams_BTC_LOSCheck(u32, u32 uBehaviourType)
    : Vesk_BehaviourParams_BTC_LOSCheck(TALMOR_BT_TYPE_BTC_LOS_CHECK, uBehaviourType), m_bAILineOfSight(false)
{
}

bool Talmor_BehaviourParams_BTC_LOSCheck::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    // The word is only peeked at, because in the bare form it is the framework's own version and
    // its reader must still find it. A first word of 3 goes straight to the framework, 1000 is
    // taken as the wrapper, and 1001 is refused below.
    if (xStream.PeekU32() < uCHUNK_VERSION)
        return Vesk_BehaviourParams_BTC_LOSCheck::ReadFromChunkStream(xStream);
    u32 uVersion = 0;
    xStream >> uVersion;
    if (uVersion != uCHUNK_VERSION)
    {
        // The rest of the node's data cannot be found: the tree is discarded.
        KELTO_ASSERTF(false, "Talmor_BehaviourParams_BTC_LOSCheck::ReadFromChunkStream - Unhandled chunk version (%u)",
                      uVersion);
        return false;
    }
    if (!Vesk_BehaviourParams_BTC_LOSCheck::ReadFromChunkStream(xStream))
        return false;
    xStream >> m_bAILineOfSight;
    // A query class of 0x0003 becomes 0x8003; when the bool is false the class stays as the
    // framework's read left it.
    if (m_bAILineOfSight)
        m_uQueryClass |= uAI_LINE_OF_SIGHT_FLAG;
    return true;
}

void Talmor_BehaviourParams_BTC_LOSCheck::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_BehaviourParams_BTC_LOSCheck::WriteToChunkStream(xStream);
    xStream << m_bAILineOfSight;
}
