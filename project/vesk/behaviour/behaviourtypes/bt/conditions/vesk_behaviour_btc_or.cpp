/*
 * Holds as soon as one of its child conditions holds. Activation starts the children once the base
 * class has activated, and a test walks the sibling list in order, handing its own reason to the
 * conditions it tries.
 */
#include "project/vesk/behaviour/behaviourtypes/bt/conditions/vesk_behaviour_btc_or.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/conditions/vesk_behaviourparams_btc_or.h"

VESK_BT_REGISTER_NODE(VESK_BT_TYPE_BTC_OR, Vesk_Behaviour_BTC_OR, Vesk_BehaviourParams_BTC_OR)

bool Vesk_Behaviour_BTC_OR::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTC_OR || Vesk_Behaviour_BTC_Base::IsBaseOrDerivativeOf(uType);
}

bool Vesk_Behaviour_BTC_OR::Activate()
{
    return Vesk_Behaviour_BTC_Base::Activate() && StartChildren();
}

bool Vesk_Behaviour_BTC_OR::DoTest(s32 iReason)
{
    // Children that are not conditions are skipped, and the first true one ends the walk, so later
    // siblings go untested in that pass. Without a condition among the children the result is
    // false.
    for (Vesk_Behaviour* pxChild = GetFirstChild(); pxChild; pxChild = pxChild->GetSibling())
        if (pxChild->IsBaseOrDerivativeOf(VESK_BT_CATEGORY_CONDITION) &&
            static_cast<Vesk_Behaviour_BTC_Base*>(pxChild)->Test(iReason))
            return true;
    return false;
}

bool Vesk_Behaviour_BTC_OR::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    return Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_Behaviour_BTC_OR", uVersion) &&
           Vesk_Behaviour_BTC_Base::ReadFromChunkStream(xStream);
}

void Vesk_Behaviour_BTC_OR::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BTC_Base::WriteToChunkStream(xStream);
}
