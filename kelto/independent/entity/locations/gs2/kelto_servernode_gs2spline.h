#ifndef KELTO_SERVERNODE_GS2SPLINE_H
#define KELTO_SERVERNODE_GS2SPLINE_H

// A game-scene spline: the link between two game-scene nodes along which an AI
// actor is moved on a timed path. For the time since the actor set off it answers
// where on the curve the actor is and which way it faces, shaped by a speed curve
// and two durations. It keeps the actors on it, the key of the behaviour tree they
// run there (optionally a tree it owns inside its chunk), and relays game-scene
// commands to those actors.

#include "kelto/independent/collections/deprecated/kelto_linklist.h"
#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/core/maths/kelto_graph.h"
#include "kelto/independent/entity/locations/spline/kelto_servernode_spline.h"

class Vesk_BehaviourTree;
class Vesk_BehaviourParams;

class Kelto_ServerNode_GS2Spline : public Kelto_ServerNode_Spline
{
public:
    static const u32 CURRENT_CHUNK_VERSION = 5;
    static const u32 REGISTRY_LOG2_BINS = 7;
    static const u32 DEFAULT_GRAPH_SAMPLES = 32;
    static constexpr float DEFAULT_SPEED = 1.75f;

    enum : u32
    {
        GS2_SPLINE_FLAG_ORIENTATION = 1u << 0,
        GS2_SPLINE_FLAG_BRAIN = 1u << 1,
        GS2_SPLINE_FLAG_RESERVED_2 = 1u << 2,
        GS2_SPLINE_FLAG_POSITION_CURVE = 1u << 3,
        GS2_SPLINE_FLAG_STRETCHED = 1u << 4,
        GS2_SPLINE_FLAG_COLLISION = 1u << 5,
        GS2_SPLINE_FLAG_SURFACE_TEST = 1u << 6,
        GS2_SPLINE_FLAG_SURFACE_TEST_ALT = 1u << 7,
        GS2_SPLINE_FLAG_SAMPLED_DISTANCE = 1u << 8,
        GS2_SPLINE_FLAG_OWNS_TREE = 1u << 9,
        GS2_SPLINE_DEFAULT_FLAGS = GS2_SPLINE_FLAG_COLLISION,
    };
    enum : u32
    {
        PROPERTY_OCCUPIER_GUID = 0x171B2721u,
    };

    Kelto_ServerNode_GS2Spline(u32 uGuid, u16 usClassification = 81);
    ~Kelto_ServerNode_GS2Spline() override;

    bool HandleMessage(Kelto_Message* pxMessage) override;
    bool IsClassification(u16 usClassification) override;
    bool GetProperty(u32 uPropertyID, Kelto_Any_Type& rxOut, const Kelto_Any_Type& xArgument) override;
    void EnumerateProperties(Kelto_PropertySink& rxSink) override;
    void RenderDebugInfo() override;
    // Both bases' readers and writers land here: the whole game-scene spline.
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    void EnterSpline(u32 uActorGuid);
    void ExitSpline(u32 uActorGuid);
    Vesk_BehaviourTree* GetBehaviourTree() const;
    Vesk_BehaviourParams* GetOwnBehaviourTreeRoot() const;
    float GetDuration() const;
    float GetFractionAtTime(float fTime) const;
    // Position and orientation at the time; returns how far the time runs past the duration.
    float SampleAtTime(float fTime, Kelto_Vector_3& rxPosition, Kelto_Quat& rxOrientation);
    float GetTangentAtTime(float fTime, Kelto_Vector_3& rxTangent) const;

    u32 GetGS2SplineFlags() const { return m_uGS2SplineFlags; }
    u32 GetBehaviourTreeKey() const { return m_uBehaviourTreeKey; }
    bool OwnsBehaviourTree() const { return (m_uGS2SplineFlags & GS2_SPLINE_FLAG_OWNS_TREE) != 0; }
    float GetTraverseTime() const { return m_fTraverseTime; }
    float GetOverrideTime() const { return m_fOverrideTime; }
    // Bit 7 when asked with true, bit 6 with false.
    bool GetSurfaceTest(bool bAlternative) const
    {
        return (m_uGS2SplineFlags & (bAlternative ? GS2_SPLINE_FLAG_SURFACE_TEST_ALT : GS2_SPLINE_FLAG_SURFACE_TEST)) !=
               0;
    }
    const Kelto_Graph<float>* GetSpeedGraph() const { return m_pxSpeedGraph; }
    const Kelto_LinkList<u32>& GetOccupierGuids() const { return m_xOccupierGuids; }

    static Kelto_Entity_Server* Create(u32 uGuid);
    static Kelto_ServerNode_GS2Spline* FindByGUID(u32 uGuid);
    static Kelto_HashedList<Kelto_ServerNode_GS2Spline>& GetList();

    Kelto_LinkList<u32> m_xOccupierGuids;

protected:
    void ReleaseOwnedTree();
    float GetOverrun(float fTime) const;

    u32 m_uGS2SplineFlags;
    Kelto_Graph<float>* m_pxSpeedGraph;
    float m_fTraverseTime;
    float m_fOverrideTime;
    u32 m_uBehaviourTreeKey;
};

#endif
