/*
 * Streams a block that holds only a version word and the decorator base block, as the Lock Rescue
 * decorator has no values to add.
 */
#include "project/talmor/vesk/behaviour/behaviourparamstypes/bt/decorators/talmor_behaviourparams_btd_lockrescue.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"

TALMOR_BT_REGISTER_PARAMS(TALMOR_BT_TYPE_BTD_LOCK_RESCUE, Talmor_BehaviourParams_BTD_LockRescue)

Talmor_BehaviourParams_BTD_LockRescue::Talmor_BehaviourParams_BTD_LockRescue(u32, u32 uBehaviourType)
    : Vesk_BehaviourParams_BTD_Base(TALMOR_BT_TYPE_BTD_LOCK_RESCUE, uBehaviourType)
{
}

bool Talmor_BehaviourParams_BTD_LockRescue::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == TALMOR_BT_TYPE_BTD_LOCK_RESCUE || Vesk_BehaviourParams_BTD_Base::IsBaseOrDerivativeOf(uType);
}

bool Talmor_BehaviourParams_BTD_LockRescue::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_Chunk_VersionedReader<> xReader(xStream);
    // The block is read even though it fills no field of this class, because the stream must end
    // up past it for whatever follows. The && keeps the base from reading when the version is
    // refused.
    return Talmor_BT_ReadVersion(xReader, uCHUNK_VERSION, "Talmor_BehaviourParams_BTD_LockRescue") &&
           Vesk_BehaviourParams_BTD_Base::ReadFromChunkStream(xStream);
}

void Talmor_BehaviourParams_BTD_LockRescue::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_BehaviourParams_BTD_Base::WriteToChunkStream(xStream);
}
