/*
 * Sends trigger events to the brain's owner around a child's run. HandleParams copies the four
 * event slots into the node, and SendEvent later reads them by index: 0 at the start, 1 at the
 * stop, 2 or 3 for the child's result. The result can come from Activate, when the child finishes
 * at once, or from a later Update; the finished flag keeps the two from both sending it. The
 * copied slots are saved with the node.
 */
#include "project/vesk/behaviour/behaviourtypes/bt/decorators/vesk_behaviour_btd_sendmessages.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "project/vesk/core/vesk_brain.h"

VESK_BT_REGISTER_NODE(VESK_BT_TYPE_BTD_SEND_MESSAGES, Vesk_Behaviour_BTD_SendMessages, Vesk_BehaviourParams_BTD_SendMessages)

namespace
{
// The order must match the indices passed to SendEvent: 0 entry, 1 exit, 2 success, 3 failure.
const char* const s_aszSendMessagesSlots[VESK_BTD_SENDMESSAGES_LASTEVENT] = {"On Entry", "On Exit", "On Success",
                                                                              "On Failure"};
// Size of the message payload, which is the single u32 event ID that SendEvent passes.
const u32 uTRIGGER_EVENT_BYTES = 4;
} // namespace

bool Vesk_Behaviour_BTD_SendMessages::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTD_SEND_MESSAGES || Vesk_Behaviour_BTD_Base::IsBaseOrDerivativeOf(uType);
}

void Vesk_Behaviour_BTD_SendMessages::HandleParams(const Vesk_BehaviourParams* pxParams)
{
    Vesk_Behaviour_BTD_Base::HandleParams(pxParams);
    // Params of another type leave the slots as they were.
    if (!pxParams || !pxParams->IsBaseOrDerivativeOf(VESK_BT_TYPE_BTD_SEND_MESSAGES))
        return;
    const Vesk_BehaviourParams_BTD_SendMessages* pxSend = static_cast<const Vesk_BehaviourParams_BTD_SendMessages*>(pxParams);
    for (u32 u = 0; u < VESK_BTD_SENDMESSAGES_LASTEVENT; ++u)
        m_axEvents[u] = pxSend->m_axEvents[u];
}

void Vesk_Behaviour_BTD_SendMessages::SendEvent(u32 uIndex)
{
    // An event ID of 0 marks an unused slot, so nothing is allocated for it.
    if (uIndex >= VESK_BTD_SENDMESSAGES_LASTEVENT || m_axEvents[uIndex].m_uEventID == 0)
        return;
    const u32 uEventID = m_axEvents[uIndex].m_uEventID;
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_TRIGGER_EVENT, uTRIGGER_EVENT_BYTES, 0, &uEventID);
    if (!pxMessage)
        return;
    // The owner is both sender and receiver. A node without a brain falls back to the unregistered
    // GUID.
    const u32 uOwner = GetBrain() ? GetBrain()->GetOwnerGUID() : KELTO_GUID_UNREGISTERED;
    pxMessage->SetToGuid(uOwner);
    pxMessage->SetFromGuid(uOwner);
    Kelto_Network::SendMessage(pxMessage, true, true);
}

// Needs a child that exists and has finished, which both callers check first. It copies a failure
// onto this node but leaves SetFinished to the caller.
void Vesk_Behaviour_BTD_SendMessages::SendChildResult()
{
    if (GetFirstChild()->HasFailed())
    {
        SendEvent(3);
        SetFailed(true);
    }
    else
        SendEvent(2);
}

bool Vesk_Behaviour_BTD_SendMessages::Activate()
{
    Vesk_Behaviour_BTD_Base::Activate();
    // Sent before the child is looked at, so the entry event goes out even when there is no child
    // or it refuses to start.
    SendEvent(0);
    Vesk_Behaviour* pxChild = GetFirstChild();
    if (!pxChild)
    {
        SetFinished(true);
        return true;
    }
    // A refused start sends no failure event: slot 3 is kept for a child that ran and failed.
    if (!pxChild->Activate())
    {
        SetFinished(true);
        SetFailed(true);
        return false;
    }
    if (!pxChild->IsFinished())
        return true;
    // A child that finished inside its own Activate is reported now. The start still returns true
    // if that child failed; the failure shows in the flag.
    SendChildResult();
    SetFinished(true);
    return true;
}

void Vesk_Behaviour_BTD_SendMessages::Update(f32 fSeconds)
{
    Vesk_Behaviour_BTD_Base::Update(fSeconds);
    // Stops a result already sent by Activate or an earlier Update from being sent again.
    if (IsFinished())
        return;
    Vesk_Behaviour* pxChild = GetFirstChild();
    if (pxChild && !pxChild->IsFinished())
        return;
    if (pxChild)
        SendChildResult();
    SetFinished(true);
}

bool Vesk_Behaviour_BTD_SendMessages::OnStop()
{
    // Goes out on each stop, whether or not the child finished, and before the base does its part.
    SendEvent(1);
    return Vesk_Behaviour_BTD_Base::OnStop();
}

// With entry and failure in use, a node named X gives "D: X: ( On Entry, On Failure, )"; with no
// slot in use it gives "D: X: ( )".
bool Vesk_Behaviour_BTD_SendMessages::GetDebugText(Kelto_String& rsText)
{
    rsText = "D: ";
    rsText += GetName();
    rsText += ": (";
    for (u32 u = 0; u < VESK_BTD_SENDMESSAGES_LASTEVENT; ++u)
    {
        if (m_axEvents[u].m_uEventID == 0)
            continue;
        rsText += " ";
        rsText += s_aszSendMessagesSlots[u];
        rsText += ",";
    }
    rsText += " )";
    return true;
}

bool Vesk_Behaviour_BTD_SendMessages::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    if (!Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_Behaviour_BTD_SendMessages", uVersion) ||
        !Vesk_Behaviour_BTD_Base::ReadFromChunkStream(xStream))
        return false;
    return Vesk_BTD_ReadSendMessagesEvents(xStream, m_axEvents);
}

void Vesk_Behaviour_BTD_SendMessages::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BTD_Base::WriteToChunkStream(xStream);
    Vesk_BTD_WriteSendMessagesEvents(xStream, m_axEvents);
}
