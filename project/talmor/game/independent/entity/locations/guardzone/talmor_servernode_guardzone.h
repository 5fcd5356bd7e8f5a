#ifndef TALMOR_SERVERNODE_GUARDZONE_H
#define TALMOR_SERVERNODE_GUARDZONE_H

// The game's guard zone: the engine zone with the patrol queries the AI
// sentries use. Its guard points are game oriented nodes, ordered by their
// patrol index; a point is usable while it exists and nobody occupies it.

#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/entity/locations/guardzone/kelto_servernode_guardzone.h"

class Talmor_ServerNode_OrientedNode;

static const u16 TALMOR_ENTITYCLASS_GUARDZONE = 32772;

class Talmor_ServerNode_GuardZone : public Kelto_ServerNode_GuardZone
{
public:
    static const s32 CURRENT_GAME_VERSION = 1000;
    static const u32 REGISTRY_LOG2_BINS = 2;
    static const u32 NO_PATROL_INDEX = 0xFFFFFFFFu;

    Talmor_ServerNode_GuardZone(u32 uGuid, u16 usClassification = TALMOR_ENTITYCLASS_GUARDZONE);
    ~Talmor_ServerNode_GuardZone() override;

    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;

    Talmor_ServerNode_OrientedNode* GetNearestGuardPoint(const Kelto_Vector_3& xPosition);
    Talmor_ServerNode_OrientedNode* GetRandomGuardPoint();
    Talmor_ServerNode_OrientedNode* GetNextLoopingGuardPoint(u32 uCurrentGuid);
    Talmor_ServerNode_OrientedNode* GetNextPingPongGuardPoint(u32 uCurrentGuid);
    // 999 when no guard point has that order.
    u32 GetGuardPointGuidByPatrolIndex(u32 uPatrolIndex);

    // The next order after uIndex; NO_PATROL_INDEX when no point is usable.
    u32 GetNextLoopingIndex(u32 uIndex);
    // Turns the shared direction at the ends; uIndex itself when no point is usable.
    u32 GetNextPingPongIndex(u32 uIndex);

    u32 GetExtraSetting() const { return m_uExtraSetting; }
    void SetExtraSetting(u32 uValue) { m_uExtraSetting = uValue; }
    u32 GetPingPongDirection() const { return m_uPingPongDirection; }

    static Kelto_Entity_Server* Create(u32 uGuid);
    static Talmor_ServerNode_GuardZone* FindByGUID(u32 uGuid);
    static Kelto_HashedList<Talmor_ServerNode_GuardZone>& GetList();

private:
    // The guard point at list index i when it is usable, else null.
    Talmor_ServerNode_OrientedNode* GetUsablePoint(s32 i) const;

    u32 m_uExtraSetting;
    u32 m_uPingPongDirection;
};

#endif
