/*
 * Turns one activation into at most two messages posted to the owner's brain: first the link to
 * take, when the parameter resolves to a registered guid, then the order to leave. There is no
 * per-frame step, so nothing is sent again while the node runs. The stream methods carry only a
 * version and the base's data, because the node has no fields of its own.
 */
#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_behaviour_bta_leavegs2node.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_leavegs2node.h"
#include "project/vesk/behaviour/vesk_metavalue.h"
#include "project/vesk/core/vesk_brain.h"

VESK_BT_REGISTER_NODE(VESK_BT_TYPE_BTA_LEAVE_GS2_NODE, Vesk_Behaviour_BTA_LeaveGS2Node, Vesk_BehaviourParams_BTA_LeaveGS2Node)

bool Vesk_Behaviour_BTA_LeaveGS2Node::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTA_LEAVE_GS2_NODE || Vesk_Behaviour_BTA_Base::IsBaseOrDerivativeOf(uType);
}

bool Vesk_Behaviour_BTA_LeaveGS2Node::Activate()
{
    if (!Vesk_Behaviour_BTA_Base::Activate())
        return false;
    const Vesk_BehaviourParams* pxParams = GetParams();
    // The type test guards the cast below; parameters of another type end the activation before
    // any message is posted.
    if (!pxParams->IsBaseOrDerivativeOf(VESK_BT_TYPE_BTA_LEAVE_GS2_NODE))
        return false;
    bool bResult = true;
    Vesk_Brain* pxBrain = GetBrain();
    Kelto_Any_Object xLink;
    // A link that does not resolve is no failure: the actor leaves by a link of its choice.
    if (static_cast<const Vesk_BehaviourParams_BTA_LeaveGS2Node*>(pxParams)->m_xLink.GetValueAs(this, xLink) &&
        xLink.m_uGuid != KELTO_GUID_UNREGISTERED)
    {
        // The guid is split by shifts, lowest byte first, so the payload does not depend on the
        // machine's byte order: 0x11223344 is sent as 44 33 22 11.
        const u8 aucGuid[4] = {static_cast<u8>(xLink.m_uGuid), static_cast<u8>(xLink.m_uGuid >> 8),
                               static_cast<u8>(xLink.m_uGuid >> 16), static_cast<u8>(xLink.m_uGuid >> 24)};
        Kelto_Message* pxLink = Kelto_Network::AllocateMessage(KELTO_MSG_VESK_GS2_TAKE_LINK, 4, 0, aucGuid);
        // A failed allocation is only remembered, so the leave message below is still tried and
        // may be posted although the method then answers false.
        if (pxLink)
        {
            pxBrain->PostMessage(pxLink);
            Kelto_Network::FreeMessage(pxLink);
        }
        else
            bResult = false;
    }
    Kelto_Message* pxLeave = Kelto_Network::AllocateMessage(KELTO_MSG_VESK_GS2_LEAVE_NODE, 0, 0);
    if (!pxLeave)
        return false;
    pxBrain->PostMessage(pxLeave);
    Kelto_Network::FreeMessage(pxLeave);
    return bResult;
}

bool Vesk_Behaviour_BTA_LeaveGS2Node::GetDebugText(Kelto_String& rsText)
{
    rsText = "A: ";
    rsText += GetName();
    return true;
}

bool Vesk_Behaviour_BTA_LeaveGS2Node::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    return Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_Behaviour_BTA_LeaveGS2Node", uVersion) &&
           Vesk_Behaviour_BTA_Base::ReadFromChunkStream(xStream);
}

void Vesk_Behaviour_BTA_LeaveGS2Node::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BTA_Base::WriteToChunkStream(xStream);
}
