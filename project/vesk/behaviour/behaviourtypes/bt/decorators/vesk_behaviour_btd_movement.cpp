/*
 * Runs three decorators that hand their start and update to the base's MirroredStart and
 * MirroredUpdate. The speed and path-find ones add no step of their own to a run, and GetSpeed
 * resolves its number from the params at the call, so neither has state of its own to save. The
 * node lock does: ResolveNode stores a GUID at the start, SetNodeLocked uses it to set and later
 * clear the occupied mark, and the chunk carries it so that a reloaded run still knows its node.
 * The writers put the version first, then the base's block, and the readers take them in that
 * order.
 */
#include "project/vesk/behaviour/behaviourtypes/bt/decorators/vesk_behaviour_btd_movement.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_printf.h"
#include "kelto/independent/entity/locations/kelto_serverentity_node.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/decorators/vesk_behaviourparams_btd_movement.h"

// Each entry ties a type value to a behaviour and a params class. GetSpeed and ResolveNode test
// for the same type value before they cast the params, so a changed pairing has to be followed
// there.
VESK_BT_REGISTER_NODE(VESK_BT_TYPE_BTD_SPEED, Vesk_Behaviour_BTD_Speed, Vesk_BehaviourParams_BTD_Speed)
VESK_BT_REGISTER_NODE(VESK_BT_TYPE_BTD_MODIFY_PATH_FIND, Vesk_Behaviour_BTD_ModifyPathFind,
                      Vesk_BehaviourParams_BTD_ModifyPathFind)
VESK_BT_REGISTER_NODE(VESK_BT_TYPE_BTD_LOCK_NODE, Vesk_Behaviour_BTD_LockNode, Vesk_BehaviourParams_BTD_LockNode)

// ---------------------------------------------------------------------------
// Movement Speed

bool Vesk_Behaviour_BTD_Speed::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTD_SPEED || Vesk_Behaviour_BTD_Base::IsBaseOrDerivativeOf(uType);
}

bool Vesk_Behaviour_BTD_Speed::Activate()
{
    Vesk_Behaviour_BTD_Base::Activate();
    return MirroredStart();
}

void Vesk_Behaviour_BTD_Speed::Update(f32 fSeconds)
{
    Vesk_Behaviour_BTD_Base::Update(fSeconds);
    MirroredUpdate();
}

// Succeeds only when three steps do: the params are of the speed type, their value resolves for
// this node, and it converts to a float. A stored 2.0 gives 2.0; a value that will not convert
// gives 0.5.
f32 Vesk_Behaviour_BTD_Speed::GetSpeed()
{
    const Vesk_BehaviourParams* pxParams = GetParams();
    Kelto_Any_Type xValue;
    f32 fSpeed = 0.5f;
    if (pxParams && pxParams->IsBaseOrDerivativeOf(VESK_BT_TYPE_BTD_SPEED) &&
        static_cast<const Vesk_BehaviourParams_BTD_Speed*>(pxParams)->m_xSpeed.GetValue(this, xValue, Kelto_Any_Type()) &&
        xValue.GetValue(fSpeed))
        return fSpeed;
    // Returns the literal, not fSpeed, so the fallback does not depend on what a failed conversion
    // left in the variable.
    return 0.5f;
}

bool Vesk_Behaviour_BTD_Speed::GetDebugText(Kelto_String& rsText)
{
    char acText[128];
    Kelto_PrintfToBfr(acText, "D: %s: %0.2f", sizeof(acText), true, GetName(), GetSpeed());
    rsText = acText;
    return true;
}

bool Vesk_Behaviour_BTD_Speed::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    if (!Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_Behaviour_BTD_Speed", uVersion) ||
        !Vesk_Behaviour_BTD_Base::ReadFromChunkStream(xStream))
        return false;
    // Version 0 blocks end with one more float. It is read and thrown away so that the stream
    // stands at the end of this block for whoever reads next.
    if (uVersion == 0)
    {
        f32 fDropped = 0.0f;
        xStream >> fDropped;
    }
    return true;
}

void Vesk_Behaviour_BTD_Speed::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BTD_Base::WriteToChunkStream(xStream);
}

// ---------------------------------------------------------------------------
// Modify Path Find

bool Vesk_Behaviour_BTD_ModifyPathFind::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTD_MODIFY_PATH_FIND || Vesk_Behaviour_BTD_Base::IsBaseOrDerivativeOf(uType);
}

bool Vesk_Behaviour_BTD_ModifyPathFind::Activate()
{
    Vesk_Behaviour_BTD_Base::Activate();
    return MirroredStart();
}

void Vesk_Behaviour_BTD_ModifyPathFind::Update(f32 fSeconds)
{
    Vesk_Behaviour_BTD_Base::Update(fSeconds);
    MirroredUpdate();
}

bool Vesk_Behaviour_BTD_ModifyPathFind::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    if (!Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_Behaviour_BTD_ModifyPathFind", uVersion) ||
        !Vesk_Behaviour_BTD_Base::ReadFromChunkStream(xStream))
        return false;
    // Older blocks kept a copy of the set-up; it comes from the params now.
    u32 auDropped[4] = {};
    // Version 0 carries two extra words, version 1 four, and the current version 2 none. The count
    // must match what was written, or later reads start at the wrong place.
    const u32 uWords = uVersion == 0 ? 2 : uVersion == 1 ? 4 : 0;
    for (u32 u = 0; u < uWords; ++u)
        xStream >> auDropped[u];
    return true;
}

void Vesk_Behaviour_BTD_ModifyPathFind::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BTD_Base::WriteToChunkStream(xStream);
}

// ---------------------------------------------------------------------------
// Lock Node

bool Vesk_Behaviour_BTD_LockNode::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTD_LOCK_NODE || Vesk_Behaviour_BTD_Base::IsBaseOrDerivativeOf(uType);
}

// Reads the node from the params and keeps only its GUID, so the entity is looked up again at each
// lock or unlock instead of being held by pointer. False means wrong or absent params, or a value
// that is not an object.
bool Vesk_Behaviour_BTD_LockNode::ResolveNode()
{
    const Vesk_BehaviourParams* pxParams = GetParams();
    if (!pxParams || !pxParams->IsBaseOrDerivativeOf(VESK_BT_TYPE_BTD_LOCK_NODE))
        return false;
    Kelto_Any_Type xValue;
    Kelto_Any_Object xNode;
    if (!static_cast<const Vesk_BehaviourParams_BTD_LockNode*>(pxParams)->m_xNode.GetValue(this, xValue, Kelto_Any_Type()) ||
        !xValue.GetValue(xNode))
        return false;
    m_uNodeGUID = xNode.m_uGuid;
    return true;
}

void Vesk_Behaviour_BTD_LockNode::SetNodeLocked(bool bLocked)
{
    // 999 is the constructor's value for no node resolved yet. A GUID that finds no node entity is
    // passed over quietly as well.
    if (m_uNodeGUID == 999)
        return;
    if (Kelto_ServerEntity_Node* pxNode = Kelto_ServerEntity_Node::FindByGUID(m_uNodeGUID))
        pxNode->SetOccupied(bLocked);
}

bool Vesk_Behaviour_BTD_LockNode::Activate()
{
    Vesk_Behaviour_BTD_Base::Activate();
    // Without a node the run ends here as finished and failed, and the child is never started.
    if (!ResolveNode())
    {
        SetFinished(true);
        SetFailed(true);
        return false;
    }
    // Locked before the child starts, so the child already finds the node occupied in its own
    // Activate.
    SetNodeLocked(true);
    // Held even when the child refuses its start: the stop frees it.
    return MirroredStart();
}

void Vesk_Behaviour_BTD_LockNode::Update(f32 fSeconds)
{
    Vesk_Behaviour_BTD_Base::Update(fSeconds);
    MirroredUpdate();
}

bool Vesk_Behaviour_BTD_LockNode::OnStop()
{
    // Uses the GUID stored at the start and does not resolve the params again, so the node freed
    // is the one that was locked even if the params' value has changed since.
    SetNodeLocked(false);
    return Vesk_Behaviour_BTD_Base::OnStop();
}

bool Vesk_Behaviour_BTD_LockNode::GetDebugText(Kelto_String& rsText)
{
    char acText[128];
    Kelto_PrintfToBfr(acText, "D: %s: %u", sizeof(acText), true, GetName(), m_uNodeGUID);
    rsText = acText;
    return true;
}

bool Vesk_Behaviour_BTD_LockNode::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    if (!Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_Behaviour_BTD_LockNode", uVersion) ||
        !Vesk_Behaviour_BTD_Base::ReadFromChunkStream(xStream))
        return false;
    // Restores the GUID alone and leaves the node's occupied mark untouched. OnStop needs the GUID
    // to free the node after a load.
    xStream >> m_uNodeGUID;
    return true;
}

void Vesk_Behaviour_BTD_LockNode::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BTD_Base::WriteToChunkStream(xStream);
    xStream << m_uNodeGUID;
}
