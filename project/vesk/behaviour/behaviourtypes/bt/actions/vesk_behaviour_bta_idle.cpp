/*
 * Registers an action that defines no start, update or stop code here, and supplies only its type
 * test, debug label and chunk block on top of the base class.
 */
#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_behaviour_bta_idle.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_idle.h"

VESK_BT_REGISTER_NODE(VESK_BT_TYPE_BTA_IDLE, Vesk_Behaviour_BTA_Idle, Vesk_BehaviourParams_BTA_Idle)

bool Vesk_Behaviour_BTA_Idle::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTA_IDLE || Vesk_Behaviour_BTA_Base::IsBaseOrDerivativeOf(uType);
}

bool Vesk_Behaviour_BTA_Idle::GetDebugText(Kelto_String& rsText)
{
    rsText = "A: ";
    rsText += GetName();
    return true;
}

bool Vesk_Behaviour_BTA_Idle::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    // The base block must be read before the old timings are skipped, since they follow it in the
    // stream.
    if (!Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_Behaviour_BTA_Idle", uVersion) ||
        !Vesk_Behaviour_BTA_Base::ReadFromChunkStream(xStream))
        return false;
    // The first blocks held two timings the node no longer keeps.
    if (uVersion == 0)
        xStream.SkipBytes(8);
    return true;
}

void Vesk_Behaviour_BTA_Idle::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    // The version goes first because the reader needs it to decide whether extra bytes follow the
    // base block.
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BTA_Base::WriteToChunkStream(xStream);
}
