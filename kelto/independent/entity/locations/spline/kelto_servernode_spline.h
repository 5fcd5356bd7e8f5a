#ifndef KELTO_SERVERNODE_SPLINE_H
#define KELTO_SERVERNODE_SPLINE_H

// A location node that is also a curve: an authored path from its start node to its
// end node that lifts ride and AI actors walk. The curve is the node's second base, so
// code that holds only the curve still reads, writes and destroys the whole node. Events
// placed at distances along the curve send static messages when a traveller passes them.

#include "kelto/independent/core/kelto_spline.h"
#include "kelto/independent/entity/kelto_staticmessageblock.h"
#include "kelto/independent/entity/locations/kelto_serverentity_node.h"

struct Kelto_SplineEvent
{
    enum : u32
    {
        // The event belongs to travel from the end towards the start.
        FLAG_REVERSE = 1u << 0,
    };
    float m_fDistance = 0.0f;
    Kelto_StaticMessageBlockRef m_xMessageBlock;
    u32 m_uFlags = 0;
};

class Kelto_ServerNode_Spline : public Kelto_ServerEntity_Node, public Kelto_OrientedSpline
{
public:
    static const s32 CURRENT_CHUNK_VERSION = 7;

    Kelto_ServerNode_Spline(u32 uGuid, u16 usClassification = 59);
    ~Kelto_ServerNode_Spline() override;

    bool IsClassification(u16 usClassification) override;
    // Both bases' readers and writers land here: the whole node chunk.
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    // Position (and orientation, when asked) at t from 0 (start node) to 1 (end node).
    virtual void SampleAtParameter(float fParameter, Kelto_Vector_3& rxPosition, Kelto_Quat* pxOrientation);

    // Position (and orientation) at a distance along the curve. Returns the distance
    // clamped to the curve when an orientation was asked for, else the distance given.
    float SampleAtDistance(float fDistance, Kelto_Vector_3& rxPosition, Kelto_Quat* pxOrientation);
    void SampleTangentAtDistance(float fDistance, Kelto_Vector_3& rxTangent) const;
    void GetTangentAtParameter(float fParameter, Kelto_Vector_3& rxTangent) const;

    u32 GetStartNodeGuid() const { return m_uStartNodeGuid; }
    u32 GetEndNodeGuid() const { return m_uEndNodeGuid; }
    u32 GetNumberOfEvents() const { return m_uNumEvents; }
    float GetEventDistance(u32 uIndex) const;
    bool IsReverseEvent(u32 uIndex) const;
    const Kelto_StaticMessageBlockRef& GetEventMessageBlock(u32 uIndex) const;
    void SendEvent(u32 uIndex) const;

    static Kelto_Entity_Server* Create(u32 uGuid);

protected:
    // The orientation a fraction along a segment, checked: one that is not a number is
    // reported and the segment's first end-point orientation is used in its place.
    Kelto_Quat GetOrientationOnSegment(u32 uSegment, float fFraction);
    const Kelto_SplineEvent* GetEvent(u32 uIndex) const;

    u32 m_uStartNodeGuid;
    u32 m_uEndNodeGuid;
    Kelto_SplineEvent* m_pxEvents;
    u32 m_uNumEvents;

private:
    void ReleaseEvents();
};

#endif
