/*
 * Streams the Can Choose Object parameters by leaving most of the work to the choice code shared
 * with the Choose Object action. This class supplies the condition base part and its own name for
 * reports.
 */
#include "project/vesk/behaviour/behaviourparamstypes/bt/conditions/vesk_behaviourparams_btc_canchoosenode.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"

namespace
{
const u32 uCAN_CHOOSE_NODE_TYPE = 919;
}

Vesk_BehaviourParams_BTC_CanChooseNode::Vesk_BehaviourParams_BTC_CanChooseNode(u32 uParamsType, u32 uBehaviourType)
    : Vesk_BehaviourParams_BTC_Base(uParamsType, uBehaviourType), m_xChoice("Vesk_BehaviourParams_BTC_CanChooseNode")
{
    // Replaces the base default of -1, so a new node does not start with the "never kept"
    // interval.
    m_xTestInterval.SetConstant(0.0f);
}

bool Vesk_BehaviourParams_BTC_CanChooseNode::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == uCAN_CHOOSE_NODE_TYPE || Vesk_BehaviourParams_BTC_Base::IsBaseOrDerivativeOf(uType);
}

bool Vesk_BehaviourParams_BTC_CanChooseNode::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    // The lambda captures nothing, so the object reaches it through the void pointer.
    return Vesk_ChooseNode_ReadChoiceBlock(
        xStream, m_xChoice,
        [](Kelto_Chunk_Stream& xIn, void* pThis) {
            // The qualified name bypasses virtual dispatch; a plain call would come back into this
            // override and recurse.
            return static_cast<Vesk_BehaviourParams_BTC_CanChooseNode*>(pThis)
                ->Vesk_BehaviourParams_BTC_Base::ReadFromChunkStream(xIn);
        },
        this, "Vesk_BehaviourParams_BTC_CanChooseNode");
}

void Vesk_BehaviourParams_BTC_CanChooseNode::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_BehaviourParams_BTC_Base::WriteToChunkStream(xStream);
    m_xChoice.WriteFields(xStream);
}
