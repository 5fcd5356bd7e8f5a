/*
 * Adds the tree-node category to the type test and puts this class's own version in front of the
 * base's block when loading and saving.
 */
#include "project/vesk/behaviour/behaviourparamstypes/bt/vesk_behaviourparams_bt_base.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/debugging/kelto_assert.h"

bool Vesk_BehaviourParams_BT_Base::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_CATEGORY_TREE_NODE || Vesk_BehaviourParams::IsBaseOrDerivativeOf(uType);
}

bool Vesk_BehaviourParams_BT_Base::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    // The version comes first in the stream, and when it is refused the base's block is not read.
    return Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_BehaviourParams_BT_Base", uVersion) &&
           Vesk_BehaviourParams::ReadFromChunkStream(xStream);
}

void Vesk_BehaviourParams_BT_Base::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_BehaviourParams::WriteToChunkStream(xStream);
}
