/*
 * Provides a condition whose test is false whatever the reason or parameters, while still being
 * registered, typed and saved like the other conditions.
 */
#include "project/vesk/behaviour/behaviourtypes/bt/conditions/vesk_behaviour_btc_false.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/conditions/vesk_behaviourparams_btc_false.h"

VESK_BT_REGISTER_NODE(VESK_BT_TYPE_BTC_FALSE, Vesk_Behaviour_BTC_False, Vesk_BehaviourParams_BTC_False)

bool Vesk_Behaviour_BTC_False::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTC_FALSE || Vesk_Behaviour_BTC_Base::IsBaseOrDerivativeOf(uType);
}

bool Vesk_Behaviour_BTC_False::DoTest(s32)
{
    // SetFailed is not called, so this is an ordinary negative answer and not a failed node.
    return false;
}

bool Vesk_Behaviour_BTC_False::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    // The base block is read only once the version has been accepted.
    return Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_Behaviour_BTC_False", uVersion) &&
           Vesk_Behaviour_BTC_Base::ReadFromChunkStream(xStream);
}

void Vesk_Behaviour_BTC_False::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BTC_Base::WriteToChunkStream(xStream);
}
