#ifndef TALMOR_SERVERNODE_ANCHORPOINT_H
#define TALMOR_SERVERNODE_ANCHORPOINT_H

// A node that ties a set of actors to an area: a sphere around it, or a group
// of volumes. The AI keeps its actors inside, and the area may restrict their
// path finding. Actors join by spawning here or by message; the anchor hands
// itself to them while it is active and takes itself back when deactivated.

#include "kelto/independent/collections/deprecated/kelto_list.h"
#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/entity/locations/kelto_serverentity_node.h"

class Kelto_VolumeGroup;

static const u16 TALMOR_ENTITYCLASS_ANCHORPOINT = 32782;

class Talmor_ServerNode_AnchorPoint : public Kelto_ServerEntity_Node
{
public:
    static const s32 CURRENT_GAME_VERSION = 100;
    static const u32 REGISTRY_LOG2_BINS = 3;
    static const u16 NO_WAYPOINT = 0xFFFF;

    enum : u32
    {
        PROPERTY_RESTRICTS_PATHING = 0x8BAFF477u,
    };

    Talmor_ServerNode_AnchorPoint(u32 uGuid, u16 usClassification = TALMOR_ENTITYCLASS_ANCHORPOINT);
    ~Talmor_ServerNode_AnchorPoint() override;

    bool GetProperty(u32 uPropertyID, Kelto_Any_Type& rxOut, const Kelto_Any_Type& xArgument) override;
    void EnumerateProperties(Kelto_PropertySink& rxSink) override;
    void Activate() override;
    void Deactivate() override;
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;

    virtual bool ContainsPosition(const Kelto_Vector_3& xPosition);

    void AddActor(u32 uActorGuid);
    void RemoveActorGuid(u32 uActorGuid);
    // False when no such actor exists.
    bool RemoveActor(u32 uActorGuid);
    u16 GetNearestWaypoint();
    bool GetRestrictsPathing() const { return m_bRestrictsPathing; }

    u32 GetNumActors() const { return m_xActorGuids.GetCount(); }
    // In list order; 999 beyond the count.
    u32 GetActorGuid(u32 uIndex) const;
    Kelto_VolumeGroup& GetVolumeGroup() { return *m_pxVolumeGroup; }

    static Kelto_Entity_Server* Create(u32 uGuid);
    static Talmor_ServerNode_AnchorPoint* FindByGUID(u32 uGuid);
    static Kelto_HashedList<Talmor_ServerNode_AnchorPoint>& GetList();

    s32 m_iExtraValue;
    bool m_bUseVolumes;
    bool m_bRestrictsPathing;
    float m_fRadius;

private:
    Kelto_VolumeGroup* m_pxVolumeGroup;
    // Each GUID lives in a list node of its own, owned by the list.
    Kelto_List<u32> m_xActorGuids;
};

#endif
