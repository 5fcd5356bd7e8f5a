/*
 * Stores the action layer of a params block as its own version word followed by the general tree
 * block, and answers type queries with the action category before asking the base class.
 */
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_base.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"

bool Vesk_BehaviourParams_BTA_Base::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_CATEGORY_ACTION || Vesk_BehaviourParams_BT_Base::IsBaseOrDerivativeOf(uType);
}

bool Vesk_BehaviourParams_BTA_Base::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    // The base block is read only once the version is accepted.
    return Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_BehaviourParams_BTA_Base", uVersion) &&
           Vesk_BehaviourParams_BT_Base::ReadFromChunkStream(xStream);
}

void Vesk_BehaviourParams_BTA_Base::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_BehaviourParams_BT_Base::WriteToChunkStream(xStream);
}
