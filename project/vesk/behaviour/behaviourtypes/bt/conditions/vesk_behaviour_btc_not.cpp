/*
 * Inverts the result of its first child condition. Activation starts the children once the base
 * class has activated, and a test then runs that child's Test with the same reason and returns the
 * opposite; siblings after the first child are not consulted.
 */
#include "project/vesk/behaviour/behaviourtypes/bt/conditions/vesk_behaviour_btc_not.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/conditions/vesk_behaviourparams_btc_not.h"

VESK_BT_REGISTER_NODE(VESK_BT_TYPE_BTC_NOT, Vesk_Behaviour_BTC_NOT, Vesk_BehaviourParams_BTC_NOT)

bool Vesk_Behaviour_BTC_NOT::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTC_NOT || Vesk_Behaviour_BTC_Base::IsBaseOrDerivativeOf(uType);
}

bool Vesk_Behaviour_BTC_NOT::Activate()
{
    return Vesk_Behaviour_BTC_Base::Activate() && StartChildren();
}

bool Vesk_Behaviour_BTC_NOT::DoTest(s32 iReason)
{
    Vesk_Behaviour* pxChild = GetFirstChild();
    // A missing child, or one that is not a condition, gives false and not an inverted failure.
    // The category check must also come before the downcast below.
    if (!pxChild || !pxChild->IsBaseOrDerivativeOf(VESK_BT_CATEGORY_CONDITION))
        return false;
    return !static_cast<Vesk_Behaviour_BTC_Base*>(pxChild)->Test(iReason);
}

bool Vesk_Behaviour_BTC_NOT::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    return Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_Behaviour_BTC_NOT", uVersion) &&
           Vesk_Behaviour_BTC_Base::ReadFromChunkStream(xStream);
}

void Vesk_Behaviour_BTC_NOT::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BTC_Base::WriteToChunkStream(xStream);
}
