#ifndef TALMOR_SERVERNODE_ORIENTEDNODE_H
#define TALMOR_SERVERNODE_ORIENTEDNODE_H

// The game's oriented node, which is also its guard point: the engine's
// oriented node with the level's values around it, among them the order in
// which guard zones patrol their points. Its record carries a game version in
// front of the engine's.

#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/entity/locations/orientednode/kelto_servernode_orientednode.h"

static const u16 TALMOR_ENTITYCLASS_ORIENTEDNODE = 32771;

class Talmor_ServerNode_OrientedNode : public Kelto_ServerNode_OrientedNode
{
public:
    static const u32 CURRENT_GAME_VERSION = 2;
    static const u32 REGISTRY_LOG2_BINS = 2;

    Talmor_ServerNode_OrientedNode(u32 uGuid, u16 usClassification = TALMOR_ENTITYCLASS_ORIENTEDNODE);
    ~Talmor_ServerNode_OrientedNode() override;

    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;

    u32 GetPatrolIndex() const { return m_uPatrolIndex; }
    void SetPatrolIndex(u32 uIndex) { m_uPatrolIndex = uIndex; }

    static Kelto_Entity_Server* Create(u32 uGuid);
    static Talmor_ServerNode_OrientedNode* FindByGUID(u32 uGuid);
    static Kelto_HashedList<Talmor_ServerNode_OrientedNode>& GetList();

    u32 m_uUserValue1;
    u32 m_uPatrolIndex;
    float m_fUserValue1;
    float m_fUserValue2;
    u32 m_uUserValue2;
    u32 m_uUserFlags;
};

#endif
