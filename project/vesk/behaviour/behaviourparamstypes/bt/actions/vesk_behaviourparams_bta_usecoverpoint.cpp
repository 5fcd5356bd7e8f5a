/*
 * Saves and loads the Use Coverpoint parameters as a version number, the base block and three meta
 * values, and answers type queries for this class and its bases. There is one layout, so reading
 * needs no branch on the version.
 */
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_usecoverpoint.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"

bool Vesk_BehaviourParams_BTA_UseCoverpoint::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTA_USE_COVERPOINT || Vesk_BehaviourParams_BTA_Base::IsBaseOrDerivativeOf(uType);
}

bool Vesk_BehaviourParams_BTA_UseCoverpoint::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    // The && chain fixes the stream order and stops at the first failure, leaving the later values
    // unread.
    return Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_BehaviourParams_BTA_UseCoverpoint", uVersion) &&
           Vesk_BehaviourParams_BTA_Base::ReadFromChunkStream(xStream) && m_xCoverpoint.ReadFromChunkStream(xStream) &&
           m_xInCoverTime.ReadFromChunkStream(xStream) && m_xPoppedUpTime.ReadFromChunkStream(xStream);
}

void Vesk_BehaviourParams_BTA_UseCoverpoint::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_BehaviourParams_BTA_Base::WriteToChunkStream(xStream);
    m_xCoverpoint.WriteToChunkStream(xStream);
    m_xInCoverTime.WriteToChunkStream(xStream);
    m_xPoppedUpTime.WriteToChunkStream(xStream);
}
