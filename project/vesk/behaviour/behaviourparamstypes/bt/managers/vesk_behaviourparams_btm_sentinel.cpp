/*
 * Loads and saves the three node IDs of a Sentinel as a counted list, which lets the reader accept
 * blocks with fewer or more IDs than it keeps.
 */
#include "project/vesk/behaviour/behaviourparamstypes/bt/managers/vesk_behaviourparams_btm_sentinel.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/debugging/kelto_assert.h"

bool Vesk_BehaviourParams_BTM_Sentinel::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTM_SENTINEL || Vesk_BehaviourParams_BTM_Base::IsBaseOrDerivativeOf(uType);
}

bool Vesk_BehaviourParams_BTM_Sentinel::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    if (!Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_BehaviourParams_BTM_Sentinel", uVersion) ||
        !Vesk_BehaviourParams_BTM_Base::ReadFromChunkStream(xStream))
        return false;
    u32 uCount = 0;
    xStream >> uCount;
    // A count that the remaining bytes cannot hold is refused before the loop: 10 bytes left allow
    // 2 IDs, so 3 fails.
    if (uCount > xStream.GetBytesLeft() / sizeof(u32))
    {
        KELTO_ASSERTF(false, "Vesk_BehaviourParams_BTM_Sentinel::ReadFromChunkStream - %u node IDs do not fit the data",
                      uCount);
        return false;
    }
    // The table's order is the stored order: main, success, final. A count of 2 sets the first two
    // and leaves the final ID as it was, 0 in a new object.
    u32* apuNodeIDs[uNUM_NODES] = {&m_uMainNodeID, &m_uSuccessNodeID, &m_uFinalNodeID};
    for (u32 u = 0; u < uCount; ++u)
    {
        u32 uNodeID = 0;
        xStream >> uNodeID;
        // IDs past the three parts are read and dropped, so the next block is found.
        if (u < uNUM_NODES)
            *apuNodeIDs[u] = uNodeID;
    }
    return true;
}

void Vesk_BehaviourParams_BTM_Sentinel::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_BehaviourParams_BTM_Base::WriteToChunkStream(xStream);
    // Written signed but read back as u32; the four bytes of 3 are the same either way.
    xStream << static_cast<s32>(uNUM_NODES);
    xStream << m_uMainNodeID;
    xStream << m_uSuccessNodeID;
    xStream << m_uFinalNodeID;
}
