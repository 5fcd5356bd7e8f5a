#ifndef KELTO_SERVERENTITY_NODE_H
#define KELTO_SERVERENTITY_NODE_H

// A place in a level that AI actors walk to, guard, take cover at, ride lifts
// between or spawn from: the base of every location node kind. It holds the
// position, the occupied and enabled state that "is free" tests, the splines that
// leave the node, the registry of all nodes by GUID and the spatial index that finds
// the nodes near a point. Nodes are passive: they are off the per-frame update and
// client-update lists and have no client half; AI code reads and changes them
// directly.

#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/entity/kelto_entity_server.h"
#include "kelto/independent/entity/locations/kelto_kdtree.h"

class Kelto_ServerEntity_Node : public Kelto_Entity_Server
{
public:
    static const s32 CURRENT_CHUNK_VERSION = 3;
    static const u32 REGISTRY_LOG2_BINS = 9;

    enum : u32
    {
        NODE_FLAG_INITIALLY_ACTIVE = 1u << 0,
        NODE_FLAG_OCCUPIED = 1u << 1,
        NODE_SPLINE_COUNT_SHIFT = 4,
        NODE_SPLINE_COUNT_MASK = 0xFFu << NODE_SPLINE_COUNT_SHIFT,
        NODE_FLAG_ENABLED = 1u << 13,
        NODE_DEFAULT_FLAGS = NODE_FLAG_INITIALLY_ACTIVE | NODE_FLAG_ENABLED,
    };
    enum : u32
    {
        PROPERTY_IS_OCCUPIED = 0x8EDA9A38u,
        PROPERTY_POSITION = 0x02A6AF24u,
    };
    // Location-node events fired by the kinds that keep occupants.
    enum : u16
    {
        EVENT_ENTERED = 11,
        EVENT_LEFT = 115,
    };

    typedef Kelto_KDTree<Kelto_ServerEntity_Node*> SpatialIndex;

    Kelto_ServerEntity_Node(u32 uGuid, u16 usClassification = 53);
    ~Kelto_ServerEntity_Node() override;

    bool HandleMessage(Kelto_Message* pxMessage) override;
    bool IsClassification(u16 usClassification) override;
    bool GetProperty(u32 uPropertyID, Kelto_Any_Type& rxOut, const Kelto_Any_Type& xArgument) override;
    void EnumerateProperties(Kelto_PropertySink& rxSink) override;
    void RenderDebugInfo() override;
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool SendsActivationToClients() override { return false; }
    // Nodes go into save data as entity chunks.
    bool IsWrittenToEntityChunk() override { return true; }
    bool GetPosition(Kelto_Vector_3& rxPosition) override
    {
        rxPosition = m_xPosition;
        return true;
    }

    // Enabled, active and not occupied. Kinds that keep occupants extend it.
    virtual bool IsFree();
    virtual void SetOccupied(bool bOccupied);

    // The node part of an entity chunk.
    void InitialiseFromChunkStream(Kelto_Chunk_Stream& xStream);

    const Kelto_Vector_3& GetPosition() const { return m_xPosition; }
    void SetPosition(const Kelto_Vector_3& xPosition) { m_xPosition = xPosition; }
    bool IsOccupied() const { return (m_uNodeFlags & NODE_FLAG_OCCUPIED) != 0; }
    bool IsEnabled() const { return (m_uNodeFlags & NODE_FLAG_ENABLED) != 0; }
    u32 GetNodeFlags() const { return m_uNodeFlags; }
    u32 GetNumberLinks() const { return (m_uNodeFlags & NODE_SPLINE_COUNT_MASK) >> NODE_SPLINE_COUNT_SHIFT; }
    // The GUID of the index-th spline leaving the node; 999 (reported) beyond the count.
    u32 GetSplineGuid(u32 uIndex) const;
    const Kelto_Vector_3& GetScreenPosition() const { return m_xScreenPosition; }
    bool IsOnScreen() const { return m_bOnScreen; }

    static Kelto_Entity_Server* Create(u32 uGuid);
    // The node of that GUID, not marked for destruction; null for 999 or none.
    static Kelto_ServerEntity_Node* FindByGUID(u32 uGuid);
    static Kelto_HashedList<Kelto_ServerEntity_Node>& GetList();

    // The node spatial index: built once when a level starts, cleared at the entity
    // system's reset.
    static void BuildKDTree();
    static void ClearKDTree();
    static SpatialIndex& GetKDTree();
    // Calls fnEach (Kelto_ServerEntity_Node* const&) with every enabled node of the index
    // within the radius; the caller's functor decides what to keep.
    template <class Each> static void FindAllInRange(const Kelto_Vector_3& xPosition, float fRadius, Each&& fnEach)
    {
        GetKDTree().FindAllInRange(xPosition, fRadius, fnEach);
    }

protected:
    u32 m_uNodeFlags;
    Kelto_Vector_3 m_xPosition;
    u32* m_puSplineGuids;
    Kelto_Vector_3 m_xScreenPosition;
    bool m_bOnScreen;

private:
    void ReleaseSplineGuids();
};

#endif
