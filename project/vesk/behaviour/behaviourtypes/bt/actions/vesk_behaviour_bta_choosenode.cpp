/*
 * Runs the choice held in the parameters as soon as the node is activated, and reads saves of
 * three versions. Activate calls ChooseNode and turns its answer into the finished and failed
 * flags, so no per-frame work follows. The current save holds no state of its own; what older
 * versions stored is read and thrown away to keep the stream in step.
 */
#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_behaviour_bta_choosenode.h"

#include <memory>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_choosenode.h"

namespace
{
// One number serves the registration and the type tests of both the behaviour and its parameters.
const u32 uCHOOSE_NODE_BEHAVIOUR_TYPE = 109;
}

VESK_BT_REGISTER_NODE(uCHOOSE_NODE_BEHAVIOUR_TYPE, Vesk_Behaviour_BTA_ChooseNode, Vesk_BehaviourParams_BTA_ChooseNode)

bool Vesk_ChooseNode_SkipOldScoreItems(Kelto_Chunk_Stream& xStream, const char* szClass)
{
    u32 uCount = 0;
    xStream >> uCount;
    // An item takes at least its 4-byte type and the smallest item block, so a count beyond that
    // limit is bad data and is refused before the loop.
    if (uCount > xStream.GetBytesLeft() / (4 + Vesk_ChooseNode_ScoreItem::uMIN_BLOCK_BYTES))
    {
        KELTO_ASSERTF(false, "%s::ReadFromChunkStream - bad chunk data", szClass);
        return false;
    }
    for (u32 u = 0; u < uCount; ++u)
    {
        u32 uType = 0;
        xStream >> uType;
        // The factory reports a type it does not know; its block cannot be stepped over.
        std::unique_ptr<Vesk_ChooseNode_ScoreItem> pxItem(Vesk_ChooseNode_ScoreItem::Create(uType));
        // The item exists just to step the stream over its block; the unique_ptr frees it on each
        // turn and on the early return.
        if (!pxItem || !pxItem->ReadFromChunkStream(xStream))
            return false;
    }
    // Two more words follow the list in a version 1 block and are dropped too.
    u32 auDropped[2] = {};
    xStream >> auDropped[0] >> auDropped[1];
    return true;
}

bool Vesk_Behaviour_BTA_ChooseNode::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == uCHOOSE_NODE_BEHAVIOUR_TYPE || Vesk_Behaviour_BTA_Base::IsBaseOrDerivativeOf(uType);
}

bool Vesk_Behaviour_BTA_ChooseNode::Activate()
{
    if (!Vesk_Behaviour_BTA_Base::Activate())
        return false;
    const bool bChosen = ChooseNode();
    // The node is finished whether or not a choice was made. Without one it is also marked failed
    // and Activate returns false.
    SetFinished(true);
    SetFailed(!bChosen);
    return bChosen;
}

bool Vesk_Behaviour_BTA_ChooseNode::ChooseNode()
{
    const Vesk_BehaviourParams* pxParams = GetParams();
    // The type is tested before the cast below; missing or foreign parameters count as no choice.
    if (!pxParams || !pxParams->IsBaseOrDerivativeOf(uCHOOSE_NODE_BEHAVIOUR_TYPE))
        return false;
    u32 uGuid = 999;
    return static_cast<const Vesk_BehaviourParams_BTA_ChooseNode*>(pxParams)->m_xChoice.Choose(this, true, uGuid);
}

bool Vesk_Behaviour_BTA_ChooseNode::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    if (!Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_Behaviour_BTA_ChooseNode", uVersion) ||
        !Vesk_Behaviour_BTA_Base::ReadFromChunkStream(xStream))
        return false;
    u32 auDropped[2] = {};
    switch (uVersion)
    {
    // Version 0 stored two words after the base's block, version 1 a list of score items, version
    // 2 nothing.
    case 0: xStream >> auDropped[0] >> auDropped[1]; return true;
    case 1: return Vesk_ChooseNode_SkipOldScoreItems(xStream, "Vesk_Behaviour_BTA_ChooseNode");
    default: return true;
    }
}

void Vesk_Behaviour_BTA_ChooseNode::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BTA_Base::WriteToChunkStream(xStream);
}
