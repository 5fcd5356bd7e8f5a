/*
 * Loads and saves a block holding only a version word and the action base block, with one extra
 * float to drop from version 0.
 */
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_idle.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"

Vesk_BehaviourParams_BTA_Idle::Vesk_BehaviourParams_BTA_Idle(u32 uParamsType, u32 uBehaviourType)
    : Vesk_BehaviourParams_BTA_Base(uParamsType, uBehaviourType)
{
}

Vesk_BehaviourParams_BTA_Idle::~Vesk_BehaviourParams_BTA_Idle() {}

bool Vesk_BehaviourParams_BTA_Idle::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTA_IDLE || Vesk_BehaviourParams_BTA_Base::IsBaseOrDerivativeOf(uType);
}

bool Vesk_BehaviourParams_BTA_Idle::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    if (!Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_BehaviourParams_BTA_Idle", uVersion) ||
        !Vesk_BehaviourParams_BTA_Base::ReadFromChunkStream(xStream))
        return false;
    // The first blocks held a duration the node no longer has.
    if (uVersion == 0)
    {
        // Read and discarded to move the stream past it; otherwise whatever follows this block
        // would start at the old duration.
        f32 fDropped = 0.0f;
        xStream >> fDropped;
    }
    return true;
}

void Vesk_BehaviourParams_BTA_Idle::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    // No duration is written, which is why the version word must be at least 1.
    Vesk_BehaviourParams_BTA_Base::WriteToChunkStream(xStream);
}
