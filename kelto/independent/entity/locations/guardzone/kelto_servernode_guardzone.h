#ifndef KELTO_SERVERNODE_GUARDZONE_H
#define KELTO_SERVERNODE_GUARDZONE_H

// A node grouping guard points: other nodes, by GUID, between which AI actors
// patrol or at which they stand guard, optionally with oriented boxes outlining
// the zone. It hands the AI a random guard point that is free right now; the game
// derives its own zone with further queries.

#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/entity/locations/kelto_serverentity_node.h"

struct Kelto_GuardZone_Box
{
    Kelto_Bounding_Box m_xBox;
    Kelto_Quat m_xOrientation;
};

class Kelto_ServerNode_GuardZone : public Kelto_ServerEntity_Node
{
public:
    static const s32 CURRENT_CHUNK_VERSION = 2;

    Kelto_ServerNode_GuardZone(u32 uGuid, u16 usClassification = 57);
    ~Kelto_ServerNode_GuardZone() override;

    bool IsClassification(u16 usClassification) override;
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;

    // A free guard point, uniformly at random among the free ones; null when none is.
    Kelto_ServerEntity_Node* GetRandomUnoccupiedGuardPoint();

    s32 GetNumGuardPoints() const { return m_iNumGuardPoints; }
    const u32* GetGuardPointGuids() const { return m_puGuardPointGuids; }
    float GetZoneValue() const { return m_fZoneValue; }
    bool HasBoxes() const { return m_bHasBoxes; }
    s32 GetNumBoxes() const { return m_iNumBoxes; }
    const Kelto_GuardZone_Box* GetBoxes() const { return m_pxBoxes; }

    static Kelto_Entity_Server* Create(u32 uGuid);

protected:
    s32 m_iNumGuardPoints;
    u32* m_puGuardPointGuids;
    float m_fZoneValue;
    bool m_bHasBoxes;
    s32 m_iNumBoxes;
    Kelto_GuardZone_Box* m_pxBoxes;

private:
    void ReleaseGuardPoints();
    void ReleaseBoxes();
};

#endif
