/*
 * Activate resolves the node and both flags, after which the action takes one of two paths.
 * Normally it posts a use-node message to the brain at once, and the first update finishes the
 * action without waiting for the actor. Run as a child, it delivers the message to an actor
 * created in its first update, then copies that actor's finished and failed flags on each update
 * until OnStop destroys it. On both paths the code that allocated the message frees it after
 * delivery.
 */
#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_behaviour_bta_usegs2.h"

#include <cstdio>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_usegs2.h"
#include "project/vesk/behaviour/vesk_behaviourparams.h"
#include "project/vesk/behaviour/vesk_metavalue.h"
#include "project/vesk/core/vesk_brain.h"

VESK_BT_REGISTER_NODE(VESK_BT_TYPE_BTA_USE_GS2, Vesk_Behaviour_BTA_UseGS2, Vesk_BehaviourParams_BTA_UseGS2)

bool Vesk_Behaviour_BTA_UseGS2::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTA_USE_GS2 || Vesk_Behaviour_BTA_Base::IsBaseOrDerivativeOf(uType);
}

bool Vesk_Behaviour_BTA_UseGS2::ResolveParams()
{
    const Vesk_BehaviourParams* pxBase = GetParams();
    if (!pxBase->IsBaseOrDerivativeOf(VESK_BT_TYPE_BTA_USE_GS2))
        return false;
    const Vesk_BehaviourParams_BTA_UseGS2* pxParams = static_cast<const Vesk_BehaviourParams_BTA_UseGS2*>(pxBase);
    Kelto_Any_Object xNode;
    if (!pxParams->m_xNode.GetValueAs(this, xNode))
        return false;
    m_uNodeGUID = xNode.m_uGuid;
    m_bRunAsChild = pxParams->m_bRunAsChild;
    m_bTeleportToNode = pxParams->m_bTeleportToNode;
    return true;
}

// Returns null when no message can be allocated; otherwise the caller must free the result. The
// GUID is stored lowest byte first whatever the machine's byte order: 0x01020304 becomes 04 03 02
// 01.
Kelto_Message* Vesk_Behaviour_BTA_UseGS2::AllocateUseNodeMessage(bool bForce) const
{
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_VESK_GS2_USE_NODE, uUSE_NODE_MESSAGE_SIZE, 0);
    if (!pxMessage)
        return nullptr;
    u8* pucData = static_cast<u8*>(pxMessage->GetData());
    pucData[0] = static_cast<u8>(m_uNodeGUID);
    pucData[1] = static_cast<u8>(m_uNodeGUID >> 8);
    pucData[2] = static_cast<u8>(m_uNodeGUID >> 16);
    pucData[3] = static_cast<u8>(m_uNodeGUID >> 24);
    pucData[4] = m_bTeleportToNode ? 1 : 0;
    pucData[5] = bForce ? 1 : 0;
    pucData[6] = pucData[7] = 0;
    return pxMessage;
}

bool Vesk_Behaviour_BTA_UseGS2::Activate()
{
    if (!Vesk_Behaviour_BTA_Base::Activate() || !ResolveParams())
        return false;
    Vesk_Brain* pxBrain = GetBrain();
    // This refusal applies to both paths, because it comes before the run-as-child test.
    if (pxBrain->IsUsingGS2Node(m_uNodeGUID))
        return false;
    // Run as a child, the game-scene actor is made at the first update.
    if (m_bRunAsChild)
        return true;
    Kelto_Message* pxMessage = AllocateUseNodeMessage(true);
    if (!pxMessage)
        return false;
    pxBrain->PostMessage(pxMessage);
    Kelto_Network::FreeMessage(pxMessage);
    return true;
}

void Vesk_Behaviour_BTA_UseGS2::PerFrameUpdate(f32 fSeconds)
{
    Vesk_Behaviour_BTA_Base::PerFrameUpdate(fSeconds);
    if (!m_bRunAsChild)
    {
        // The message went out in Activate, so finishing here means the node was handed over, not
        // that the actor is done with it.
        SetFinished(true);
        return;
    }
    Vesk_Behaviour* pxChild = FindChildWithType(VESK_BEHAVIOUR_TYPE_GS2_ACTOR, false);
    if (!pxChild)
    {
        // Happens once per run: later updates find the child by its type and skip both the
        // creation and the message.
        pxChild = CreateChildWithType(VESK_BEHAVIOUR_TYPE_GS2_ACTOR, nullptr, true);
        if (pxChild)
            if (Kelto_Message* pxMessage = AllocateUseNodeMessage(false))
            {
                pxChild->DoHandleMessage(pxMessage);
                Kelto_Network::FreeMessage(pxMessage);
            }
    }
    if (pxChild)
    {
        // Also runs in the update that created the child, so a result it reached while handling
        // the message shows at once.
        SetFinished(pxChild->IsFinished());
        SetFailed(pxChild->HasFailed());
        return;
    }
    // Reached only when the child could not be created.
    SetFinished(true);
    SetFailed(true);
}

bool Vesk_Behaviour_BTA_UseGS2::OnStop()
{
    // The stop walk has already stopped the child.
    Vesk_Behaviour* pxChild = FindChildWithType(VESK_BEHAVIOUR_TYPE_GS2_ACTOR, false);
    // The child is detached before it is destroyed, so this node does not keep a pointer to a dead
    // behaviour.
    if (pxChild && RemoveChild(pxChild))
        GetBrain()->DestroyBehaviour(pxChild);
    return Vesk_Behaviour_BTA_Base::OnStop();
}

bool Vesk_Behaviour_BTA_UseGS2::GetDebugText(Kelto_String& rsText)
{
    // Resolved afresh from the parameters instead of taken from m_uNodeGUID, so the text can name
    // the node before activation. A node that does not resolve shows as KELTO_GUID_UNREGISTERED.
    u32 uGuid = KELTO_GUID_UNREGISTERED;
    const Vesk_BehaviourParams* pxBase = GetParams();
    Kelto_Any_Object xNode;
    if (pxBase->IsBaseOrDerivativeOf(VESK_BT_TYPE_BTA_USE_GS2) &&
        static_cast<const Vesk_BehaviourParams_BTA_UseGS2*>(pxBase)->m_xNode.GetValueAs(this, xNode))
        uGuid = xNode.m_uGuid;
    char acLine[128];
    std::snprintf(acLine, sizeof(acLine), "A: %s: %u", GetName(), uGuid);
    rsText = acLine;
    return true;
}

bool Vesk_Behaviour_BTA_UseGS2::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    if (!Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_Behaviour_BTA_UseGS2", uVersion) ||
        !Vesk_Behaviour_BTA_Base::ReadFromChunkStream(xStream))
        return false;
    // The first blocks held state the node no longer keeps.
    switch (uVersion)
    {
    // Each skip must equal the old block's size, or whatever is read next starts at the wrong
    // byte: version 1 drops 23 bytes and version 2 drops 27. Versions 3 and 5 have nothing to read
    // here.
    case 0: xStream.SkipBytes(4); break;
    case 1: xStream.SkipBytes(1 + 4 + 4 + 4 + 1 + 4 + 1 + 4); break;
    case 2: xStream.SkipBytes(1 + 4 + 4 + 4 + 4 + 1 + 4 + 1 + 4); break;
    case 4: xStream >> m_uNodeGUID >> m_bRunAsChild; break;
    default: break;
    }
    return true;
}

// Writes none of this node's own members; ResolveParams fills them from the parameters on
// activation.
void Vesk_Behaviour_BTA_UseGS2::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BTA_Base::WriteToChunkStream(xStream);
}
