/*
 * Implements a lift stop that registers itself in a shared list, fires events as a lift comes and
 * goes, and lets a message switch its stop flag. The constructor and destructor keep the list in
 * step with the living nodes, and FindByGUID searches it. The flag word is saved after the
 * oriented node's data.
 */
#include "kelto/independent/entity/locations/orientednode/liftnode/kelto_servernode_liftnode.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/network/kelto_message.h"

Kelto_ServerNode_LiftNode::Kelto_ServerNode_LiftNode(u32 uGuid, u16 usClassification)
    : Kelto_ServerNode_OrientedNode(uGuid, usClassification), m_uLiftNodeFlags(0)
{
    GetList().AddToList(this, true);
}

Kelto_ServerNode_LiftNode::~Kelto_ServerNode_LiftNode()
{
    GetList().RemoveFromList(this);
}

Kelto_Entity_Server* Kelto_ServerNode_LiftNode::Create(u32 uGuid)
{
    return KELTO_NEW Kelto_ServerNode_LiftNode(uGuid, KeltoEntityClass_LiftNode);
}

Kelto_HashedList<Kelto_ServerNode_LiftNode>& Kelto_ServerNode_LiftNode::GetList()
{
    // Built on the first call, so the list exists by the time the first node registers.
    static Kelto_HashedList<Kelto_ServerNode_LiftNode> s_xList(REGISTRY_LOG2_BINS);
    return s_xList;
}

Kelto_ServerNode_LiftNode* Kelto_ServerNode_LiftNode::FindByGUID(u32 uGuid)
{
    return GetList().FindEntity(uGuid, true);
}

void Kelto_ServerNode_LiftNode::OnLiftArrived(bool bFlag)
{
    // The entered event goes out on every arrival; the flagged one follows it when bFlag is set.
    FireEvent(EVENT_ENTERED);
    if (bFlag)
        FireEvent(EVENT_LIFT_ARRIVED_FLAGGED);
}

void Kelto_ServerNode_LiftNode::OnLiftLeft()
{
    FireEvent(EVENT_LEFT);
}

bool Kelto_ServerNode_LiftNode::HandleMessage(Kelto_Message* pxMessage)
{
    // A null message and all other IDs go to the base node, whose answer is returned.
    if (!pxMessage || pxMessage->GetID() != KELTO_MSG_LIFT_NODE_SETFLAGS)
        return Kelto_ServerEntity_Node::HandleMessage(pxMessage);
    const void* pData = pxMessage->GetConstData();
    KELTO_ASSERT(pData && pxMessage->GetDataSize() >= sizeof(u32), "message has no data");
    // A short payload counts as handled but leaves the flags alone.
    if (!pData || pxMessage->GetDataSize() < sizeof(u32))
        return true;
    // The command word travels little-endian, like every message payload.
    const u8* puc = static_cast<const u8*>(pData);
    const u32 uCommand = u32(puc[0]) | (u32(puc[1]) << 8) | (u32(puc[2]) << 16) | (u32(puc[3]) << 24);
    // Clear wins over set: a command of 3 clears the stop, 1 sets it, and 0 or 4 changes nothing.
    // The masks touch the stop bit alone, so the other flag bits survive.
    if (uCommand & SETFLAGS_CLEAR_STOP)
        m_uLiftNodeFlags &= ~LIFT_NODE_FLAG_STOP;
    else if (uCommand & SETFLAGS_SET_STOP)
        m_uLiftNodeFlags |= LIFT_NODE_FLAG_STOP;
    return true;
}

bool Kelto_ServerNode_LiftNode::IsClassification(u16 usClassification)
{
    return usClassification == KeltoEntityClass_LiftNode ||
           Kelto_ServerNode_OrientedNode::IsClassification(usClassification);
}

void Kelto_ServerNode_LiftNode::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    s32 iVersion = 0;
    xStream >> iVersion;
    // A newer version is refused before the base data is read, so the node keeps the state it had.
    if (iVersion > CURRENT_CHUNK_VERSION)
    {
        KELTO_ASSERTF(false, "Kelto_ServerNode_LiftNode::ReadFromChunkStream - unhandled chunk version (%d)",
                      static_cast<int>(iVersion));
        return;
    }
    Kelto_ServerNode_OrientedNode::ReadFromChunkStream(xStream);
    xStream >> m_uLiftNodeFlags;
}

void Kelto_ServerNode_LiftNode::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    const s32 iVersion = CURRENT_CHUNK_VERSION;
    xStream << iVersion;
    Kelto_ServerNode_OrientedNode::WriteToChunkStream(xStream);
    xStream << m_uLiftNodeFlags;
}
