/*
 * Tests whether a choice would yield an object, and writes that object out when the test is more
 * than an evaluation. DoTest makes the choice and remembers its GUID; Test wraps the base's cache
 * and notices whether DoTest ran. This matters when an evaluation is followed by a start within
 * the re-test interval: the evaluation wrote nothing and the start gets a cached result, so Test
 * itself must do the write.
 */
#include "project/vesk/behaviour/behaviourtypes/bt/conditions/vesk_behaviour_btc_canchoosenode.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/conditions/vesk_behaviourparams_btc_canchoosenode.h"
#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_behaviour_bta_choosenode.h"

namespace
{
const u32 uCAN_CHOOSE_NODE_BEHAVIOUR_TYPE = 919;
}

VESK_BT_REGISTER_NODE(uCAN_CHOOSE_NODE_BEHAVIOUR_TYPE, Vesk_Behaviour_BTC_CanChooseNode,
                      Vesk_BehaviourParams_BTC_CanChooseNode)

bool Vesk_Behaviour_BTC_CanChooseNode::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == uCAN_CHOOSE_NODE_BEHAVIOUR_TYPE || Vesk_Behaviour_BTC_Base::IsBaseOrDerivativeOf(uType);
}

bool Vesk_Behaviour_BTC_CanChooseNode::GetDebugText(Kelto_String& rsText)
{
    rsText = "A: ";
    rsText += GetName();
    return true;
}

bool Vesk_Behaviour_BTC_CanChooseNode::Test(s32 iReason)
{
    // Cleared before the base call and set by DoTest, so afterwards it tells a real test from a
    // cached answer. Without the reset, one real test would make later cached answers skip the
    // write.
    m_bRealTest = false;
    const bool bResult = Vesk_Behaviour_BTC_Base::Test(iReason);
    if (m_bRealTest || iReason == VESK_TEST_REASON_EVALUATE)
        return bResult;
    // Served from the cache for a start or a scheduled update: the remembered object again.
    if (!bResult)
        return false;
    const Vesk_BehaviourParams* pxParams = GetParams();
    if (!pxParams || !pxParams->IsBaseOrDerivativeOf(uCAN_CHOOSE_NODE_BEHAVIOUR_TYPE))
        return false;
    const Vesk_ChooseNode_Choice& rxChoice = static_cast<const Vesk_BehaviourParams_BTC_CanChooseNode*>(pxParams)->m_xChoice;
    // A cached answer is written only for a choice with a score item of the object type; otherwise
    // the test is false even though the kept result is true.
    if (!rxChoice.m_pxObjectTypeScoreItem || rxChoice.m_pxObjectTypeScoreItem->GetType() != VESK_CHOOSENODE_SCOREITEM_OBJECTTYPE)
        return false;
    // The write's answer becomes this call's result, but the base's kept result does not change.
    return rxChoice.WriteChosen(this, m_uChosenObjectGUID);
}

bool Vesk_Behaviour_BTC_CanChooseNode::DoTest(s32 iReason)
{
    m_bRealTest = true;
    // Reset first, so a test that chooses nothing does not leave the previous GUID behind.
    m_uChosenObjectGUID = 999;
    const Vesk_BehaviourParams* pxParams = GetParams();
    if (!pxParams || !pxParams->IsBaseOrDerivativeOf(uCAN_CHOOSE_NODE_BEHAVIOUR_TYPE))
        return false;
    const Vesk_ChooseNode_Choice& rxChoice = static_cast<const Vesk_BehaviourParams_BTC_CanChooseNode*>(pxParams)->m_xChoice;
    u32 uGuid = 999;
    // Choose writes nothing: the GUID is remembered first, whatever the write answers.
    if (!rxChoice.Choose(this, false, uGuid))
        return false;
    m_uChosenObjectGUID = uGuid;
    // An evaluation succeeds on the choice alone. For other reasons a failed write makes the test
    // false, and the base caches that false for the interval.
    return iReason == VESK_TEST_REASON_EVALUATE || rxChoice.WriteChosen(this, uGuid);
}

bool Vesk_Behaviour_BTC_CanChooseNode::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    if (!Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_Behaviour_BTC_CanChooseNode", uVersion) ||
        !Vesk_Behaviour_BTC_Base::ReadFromChunkStream(xStream))
        return false;
    m_uChosenObjectGUID = 999;
    u32 auDropped[2] = {};
    // Older versions carry data after the base block that is read only to move the stream past it:
    // two u32 values in version 0, score items in version 1.
    switch (uVersion)
    {
    case 0: xStream >> auDropped[0] >> auDropped[1]; return true;
    case 1: return Vesk_ChooseNode_SkipOldScoreItems(xStream, "Vesk_Behaviour_BTC_CanChooseNode");
    default: return true;
    }
}

void Vesk_Behaviour_BTC_CanChooseNode::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BTC_Base::WriteToChunkStream(xStream);
}
