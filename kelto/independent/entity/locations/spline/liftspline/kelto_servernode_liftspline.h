#ifndef KELTO_SERVERNODE_LIFTSPLINE_H
#define KELTO_SERVERNODE_LIFTSPLINE_H

// A spline node that a lift rides from one lift node to another, with the ride's
// timing: a speed graph over normalised time and two times that turn the time since
// the lift left the start node into a place on the curve.

#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/core/maths/kelto_graph.h"
#include "kelto/independent/entity/locations/spline/kelto_servernode_spline.h"

class Kelto_ServerNode_LiftSpline : public Kelto_ServerNode_Spline
{
public:
    static const s32 CURRENT_CHUNK_VERSION = 2;
    static const u32 REGISTRY_LOG2_BINS = 6;
    static const u32 DEFAULT_GRAPH_SAMPLES = 16;
    static constexpr float DEFAULT_SPEED = 1.75f;

    enum : u32
    {
        // Bits 0 and 1 and 5 to 31 belong to the editor: kept and written back.
        // The ride lasts the override time and the speeds are scaled to fit it.
        LIFT_SPLINE_FLAG_STRETCHED = 1u << 2,
        // The graph's value is the distance covered, not a speed to integrate.
        LIFT_SPLINE_FLAG_SAMPLED_DISTANCE = 1u << 3,
        // The graph gives the fraction of the curve directly over t / override time.
        LIFT_SPLINE_FLAG_POSITION_GRAPH = 1u << 4,
    };

    Kelto_ServerNode_LiftSpline(u32 uGuid, u16 usClassification = 64);
    ~Kelto_ServerNode_LiftSpline() override;

    bool IsClassification(u16 usClassification) override;
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    using Kelto_ServerNode_Spline::WriteToChunkStream;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    void InitialiseFromChunkStream(Kelto_Chunk_Stream& xStream);

    // How long the ride lasts.
    float GetDuration() const;
    // The curve parameter reached fTime seconds after leaving the start node.
    float GetFractionAtTime(float fTime) const;
    // Places the rider; returns the time left over past the end of the ride (0 before it).
    float SampleAtTime(float fTime, Kelto_Vector_3& rxPosition, Kelto_Quat& rxOrientation);

    u32 GetLiftSplineFlags() const { return m_uLiftSplineFlags; }
    float GetTraverseTime() const { return m_fTraverseTime; }
    float GetOverrideTime() const { return m_fOverrideTime; }
    const Kelto_Graph<float>* GetSpeedGraph() const { return m_pxSpeedGraph; }

    static Kelto_Entity_Server* Create(u32 uGuid);
    static Kelto_ServerNode_LiftSpline* FindByGUID(u32 uGuid);
    static Kelto_HashedList<Kelto_ServerNode_LiftSpline>& GetList();

protected:
    u32 m_uLiftSplineFlags;
    Kelto_Graph<float>* m_pxSpeedGraph;
    float m_fTraverseTime;
    float m_fOverrideTime;
};

#endif
