/*
 * Combines the tests of the child conditions into one answer, which the base class caches and
 * turns into this node's failed and finished state; starting the node also starts its children.
 */
#include "project/vesk/behaviour/behaviourtypes/bt/conditions/vesk_behaviour_btc_and.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/conditions/vesk_behaviourparams_btc_and.h"

VESK_BT_REGISTER_NODE(VESK_BT_TYPE_BTC_AND, Vesk_Behaviour_BTC_AND, Vesk_BehaviourParams_BTC_AND)

bool Vesk_Behaviour_BTC_AND::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTC_AND || Vesk_Behaviour_BTC_Base::IsBaseOrDerivativeOf(uType);
}

bool Vesk_Behaviour_BTC_AND::Activate()
{
    return Vesk_Behaviour_BTC_Base::Activate() && StartChildren();
}

bool Vesk_Behaviour_BTC_AND::DoTest(s32 iReason)
{
    // No children gives false, yet a list holding only children of other kinds gives true, since
    // none of them is tested.
    if (!GetFirstChild())
        return false;
    // This calls Test, not DoTest, so a child may answer from its own cache. Children after a
    // failing one are not asked and keep their old result and time.
    for (Vesk_Behaviour* pxChild = GetFirstChild(); pxChild; pxChild = pxChild->GetSibling())
        if (pxChild->IsBaseOrDerivativeOf(VESK_BT_CATEGORY_CONDITION) &&
            !static_cast<Vesk_Behaviour_BTC_Base*>(pxChild)->Test(iReason))
            return false;
    return true;
}

bool Vesk_Behaviour_BTC_AND::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    return Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_Behaviour_BTC_AND", uVersion) &&
           Vesk_Behaviour_BTC_Base::ReadFromChunkStream(xStream);
}

void Vesk_Behaviour_BTC_AND::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BTC_Base::WriteToChunkStream(xStream);
}
