/*
 * Saves and loads the target, the move hash and the expected test value, and answers type queries
 * for the node. The test value exists from version 1 on; an older block leaves it as it was, which
 * is 1 on a fresh object.
 */
#include "project/vesk/behaviour/behaviourparamstypes/bt/conditions/vesk_behaviourparams_btc_playingmove.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/debugging/kelto_assert.h"

bool Vesk_BehaviourParams_BTC_PlayingMove::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTC_PLAYING_MOVE || Vesk_BehaviourParams_BTC_Base::IsBaseOrDerivativeOf(uType);
}

bool Vesk_BehaviourParams_BTC_PlayingMove::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    // This block's version follows its base's block.
    u32 uVersion = 0;
    xStream >> uVersion;
    if (!Vesk_BehaviourParams_BTC_Base::ReadFromChunkStream(xStream))
        return false;
    // Checked after the base's block has been read, so the base may already hold new values when a
    // version such as 2 is refused.
    if (uVersion > uCHUNK_VERSION)
    {
        KELTO_ASSERTF(false, "Vesk_BehaviourParams_BTC_PlayingMove::ReadFromChunkStream - unhandled chunk version (%u)",
                      uVersion);
        return false;
    }
    if (!m_xTarget.ReadFromChunkStream(xStream))
        return false;
    xStream >> m_uMoveHash;
    if (uVersion >= 1)
    {
        xStream >> m_bTestValue;
        // Keeps only the lowest bit, so the field ends up 0 or 1: a stored 3 becomes 1 and a
        // stored 2 becomes 0.
        m_bTestValue &= 1u;
    }
    return true;
}

void Vesk_BehaviourParams_BTC_PlayingMove::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_BehaviourParams_BTC_Base::WriteToChunkStream(xStream);
    m_xTarget.WriteToChunkStream(xStream);
    xStream << m_uMoveHash << m_bTestValue;
}
