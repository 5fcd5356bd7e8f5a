#ifndef TALMOR_SERVERENTITY_SHOOTAT_H
#define TALMOR_SERVERENTITY_SHOOTAT_H

// A node that tells an AI gunner what to fire at: the node itself, the object
// it names, or the player. The brains that read it decide how.

#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/entity/locations/kelto_serverentity_node.h"

static const u16 TALMOR_ENTITYCLASS_SHOOTAT = 32796;

class Talmor_ServerEntity_ShootAt : public Kelto_ServerEntity_Node
{
public:
    static const s32 CURRENT_GAME_VERSION = 1;
    static const u32 REGISTRY_LOG2_BINS = 2;

    Talmor_ServerEntity_ShootAt(u32 uGuid, u16 usClassification = TALMOR_ENTITYCLASS_SHOOTAT);
    ~Talmor_ServerEntity_ShootAt() override;

    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;

    // A shoot-at point never stands for an actor of its own.
    virtual bool IsActorTarget() { return false; }

    bool GetShootAtPlayer() const { return m_bShootAtPlayer; }
    bool GetShootAtTarget() const { return m_bShootAtTarget; }
    u32 GetTargetGuid() const { return m_uTargetGuid; }

    static Kelto_Entity_Server* Create(u32 uGuid);
    static Talmor_ServerEntity_ShootAt* FindByGUID(u32 uGuid);
    static Kelto_HashedList<Talmor_ServerEntity_ShootAt>& GetList();

    bool m_bShootAtPlayer;
    bool m_bShootAtTarget;
    u32 m_uTargetGuid;
};

#endif
