/*
 * Saves and loads a block that is just a version number followed by the base class's block, and
 * matches type queries against its own identifier first.
 */
#include "project/vesk/behaviour/behaviourparamstypes/bt/decorators/vesk_behaviourparams_btd_alwayssucceed.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"

bool Vesk_BehaviourParams_BTD_AlwaysSucceed::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTD_ALWAYS_SUCCEED || Vesk_BehaviourParams_BTD_Base::IsBaseOrDerivativeOf(uType);
}

bool Vesk_BehaviourParams_BTD_AlwaysSucceed::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    // The version comes off the stream before the base block, the order WriteToChunkStream uses.
    return Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_BehaviourParams_BTD_AlwaysSucceed", uVersion) &&
           Vesk_BehaviourParams_BTD_Base::ReadFromChunkStream(xStream);
}

void Vesk_BehaviourParams_BTD_AlwaysSucceed::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_BehaviourParams_BTD_Base::WriteToChunkStream(xStream);
}
