/*
 * Holds two flags and a target GUID for whoever aims at the node, and makes such nodes findable by
 * GUID through one shared list. A new node has both flags off and no target until a record is read
 * or the public fields are set. The game's fields come after the engine node's data in the record.
 */
#include "project/talmor/game/independent/entity/locations/shootat/talmor_serverentity_shootat.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"

Talmor_ServerEntity_ShootAt::Talmor_ServerEntity_ShootAt(u32 uGuid, u16 usClassification)
    : Kelto_ServerEntity_Node(uGuid, usClassification), m_bShootAtPlayer(false), m_bShootAtTarget(false),
      m_uTargetGuid(KELTO_GUID_UNREGISTERED)
{
    GetList().AddToList(this, true);
}

Talmor_ServerEntity_ShootAt::~Talmor_ServerEntity_ShootAt()
{
    // A node refused as a duplicate GUID was never listed.
    if (GetList().FindEntity(GetGuid(), false) == this)
        GetList().RemoveFromList(this);
}

Kelto_Entity_Server* Talmor_ServerEntity_ShootAt::Create(u32 uGuid)
{
    return KELTO_NEW Talmor_ServerEntity_ShootAt(uGuid, TALMOR_ENTITYCLASS_SHOOTAT);
}

Kelto_HashedList<Talmor_ServerEntity_ShootAt>& Talmor_ServerEntity_ShootAt::GetList()
{
    // Built on the first call, so the first node to be constructed already finds a list to join.
    static Kelto_HashedList<Talmor_ServerEntity_ShootAt> s_xList(REGISTRY_LOG2_BINS);
    return s_xList;
}

Talmor_ServerEntity_ShootAt* Talmor_ServerEntity_ShootAt::FindByGUID(u32 uGuid)
{
    return GetList().FindEntity(uGuid, true);
}

void Talmor_ServerEntity_ShootAt::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    // Every record carries the game version; no value is refused.
    u32 uVersion = 0;
    xStream >> uVersion;
    Kelto_ServerEntity_Node::ReadFromChunkStream(xStream);
    // Same order as the writer. The target stays a GUID and is not looked up here, so the object
    // it names may be loaded later.
    xStream >> m_bShootAtPlayer >> m_bShootAtTarget >> m_uTargetGuid;
}

void Talmor_ServerEntity_ShootAt::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    const s32 iVersion = CURRENT_GAME_VERSION;
    xStream << iVersion;
    Kelto_ServerEntity_Node::WriteToChunkStream(xStream);
    xStream << m_bShootAtPlayer << m_bShootAtTarget << m_uTargetGuid;
}
