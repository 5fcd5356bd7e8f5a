/*
 * Adds six values to the engine's oriented node, saves and loads them behind the engine's record,
 * and keeps the node findable by GUID from construction to destruction. The version word at the
 * front of the chunk selects the layout of the values.
 */
#include "project/talmor/game/independent/entity/locations/talmor_servernode_orientednode.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/debugging/kelto_assert.h"

// These defaults remain in force on a node that is never loaded, or whose chunk has a version the
// reader does not handle.
Talmor_ServerNode_OrientedNode::Talmor_ServerNode_OrientedNode(u32 uGuid, u16 usClassification)
    : Kelto_ServerNode_OrientedNode(uGuid, usClassification), m_uUserValue1(1), m_uPatrolIndex(1),
      m_fUserValue1(10.0f), m_fUserValue2(5.0f), m_uUserValue2(0), m_uUserFlags(0)
{
    GetList().AddToList(this, true);
}

Talmor_ServerNode_OrientedNode::~Talmor_ServerNode_OrientedNode()
{
    // A node refused as a duplicate GUID was never listed.
    if (GetList().FindEntity(GetGuid(), false) == this)
        GetList().RemoveFromList(this);
}

Kelto_Entity_Server* Talmor_ServerNode_OrientedNode::Create(u32 uGuid)
{
    return KELTO_NEW Talmor_ServerNode_OrientedNode(uGuid, TALMOR_ENTITYCLASS_ORIENTEDNODE);
}

Kelto_HashedList<Talmor_ServerNode_OrientedNode>& Talmor_ServerNode_OrientedNode::GetList()
{
    static Kelto_HashedList<Talmor_ServerNode_OrientedNode> s_xList(REGISTRY_LOG2_BINS);
    return s_xList;
}

Talmor_ServerNode_OrientedNode* Talmor_ServerNode_OrientedNode::FindByGUID(u32 uGuid)
{
    return GetList().FindEntity(uGuid, true);
}

void Talmor_ServerNode_OrientedNode::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    Kelto_ServerNode_OrientedNode::ReadFromChunkStream(xStream);
    switch (uVersion)
    {
    case 2:
        // The flags come before m_uUserValue2 in the stream, which is not the order the
        // constructor sets them in.
        xStream >> m_uUserValue1 >> m_uPatrolIndex >> m_fUserValue1 >> m_fUserValue2 >> m_uUserFlags >> m_uUserValue2;
        break;
    case 1:
    {
        // The first records kept one more word after the flags, which nothing uses now.
        u32 uDropped = 0;
        // The dropped word lies between the flags and m_uUserValue2, so it has to be consumed or
        // m_uUserValue2 would receive it.
        xStream >> m_uUserValue1 >> m_uPatrolIndex >> m_fUserValue1 >> m_fUserValue2 >> m_uUserFlags >> uDropped >>
            m_uUserValue2;
        break;
    }
    default:
        KELTO_ASSERTF(false, "Talmor_ServerNode_OrientedNode::ReadFromChunkStream - unhandled chunk version (%u)",
                      uVersion);
        break;
    }
}

// The values go out in the order case 2 reads them; changing one side alone would put values in
// the wrong members.
void Talmor_ServerNode_OrientedNode::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    const u32 uVersion = CURRENT_GAME_VERSION;
    xStream << uVersion;
    Kelto_ServerNode_OrientedNode::WriteToChunkStream(xStream);
    xStream << m_uUserValue1 << m_uPatrolIndex << m_fUserValue1 << m_fUserValue2 << m_uUserFlags << m_uUserValue2;
}
