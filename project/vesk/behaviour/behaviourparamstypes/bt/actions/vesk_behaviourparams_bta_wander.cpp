/*
 * Streams the Wander parameters after a version and the base block. The layout changed at both
 * ends over the versions, so reading tests the version before and after the radius, which is
 * common to all of them.
 */
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_wander.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"

bool Vesk_BehaviourParams_BTA_Wander::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTA_WANDER || Vesk_BehaviourParams_BTA_Base::IsBaseOrDerivativeOf(uType);
}

bool Vesk_BehaviourParams_BTA_Wander::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    if (!Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_BehaviourParams_BTA_Wander", uVersion) ||
        !Vesk_BehaviourParams_BTA_Base::ReadFromChunkStream(xStream))
        return false;
    // The home exists only in version 3; older blocks leave it unchanged.
    if (uVersion == 3 && !m_xHome.ReadFromChunkStream(xStream))
        return false;
    f32 fDropped = 0.0f;
    // Versions 0 and 1 have an extra float ahead of the radius, which must be consumed.
    if (uVersion <= 1)
        xStream >> fDropped;
    xStream >> m_fRadius;
    if (uVersion == 0)
    {
        // Version 0 has 12 other bytes where the waits would be, so the waits stay at their
        // present values.
        xStream.SkipBytes(12);
        return true;
    }
    xStream >> m_fMinWait;
    xStream >> m_fMaxWait;
    return true;
}

void Vesk_BehaviourParams_BTA_Wander::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_BehaviourParams_BTA_Base::WriteToChunkStream(xStream);
    m_xHome.WriteToChunkStream(xStream);
    xStream << m_fRadius;
    xStream << m_fMinWait;
    xStream << m_fMaxWait;
}
