/*
 * Turns a ride time into a place on the curve, using a graph over normalised time and two
 * durations. SampleAtTime gets a parameter from GetFractionAtTime, hands it to the spline's
 * sampling and reports the time left past the end. The flags decide what the graph holds and which
 * duration counts, so GetDuration and GetFractionAtTime must read them alike. A node owns its
 * graph, a default until a chunk replaces it, and is listed for lookup by GUID from construction
 * to destruction.
 */
#include "kelto/independent/entity/locations/spline/liftspline/kelto_servernode_liftspline.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/network/kelto_message.h"

namespace
{
const s32 iFIRST_VERSION_WITH_OVERRIDE_TIME = 1;
const s32 iFIRST_VERSION_WITH_POSITION_GRAPH = 2;
const u32 uOLD_KEY_BYTES = 8;
const float fMAX_SPEED = 1.0e30f;
const u32 uCLAMP_BOTH = 3;

// Gives the same speed over the whole ride, with values limited to 0 up to fMAX_SPEED. The caller
// owns the graph.
Kelto_Graph<float>* NewDefaultGraph()
{
    Kelto_Graph<float>* pxGraph =
        KELTO_NEW Kelto_Graph<float>(Kelto_ServerNode_LiftSpline::DEFAULT_GRAPH_SAMPLES,
                                     Kelto_ServerNode_LiftSpline::DEFAULT_SPEED,
                                     Kelto_ServerNode_LiftSpline::DEFAULT_SPEED, 0.0f, 1.0f);
    pxGraph->SetClamping(uCLAMP_BOTH, 0.0f, fMAX_SPEED);
    return pxGraph;
}
} // namespace

Kelto_ServerNode_LiftSpline::Kelto_ServerNode_LiftSpline(u32 uGuid, u16 usClassification)
    : Kelto_ServerNode_Spline(uGuid, usClassification), m_uLiftSplineFlags(0), m_pxSpeedGraph(nullptr),
      m_fTraverseTime(0.0f), m_fOverrideTime(0.0f)
{
    m_pxSpeedGraph = NewDefaultGraph();
    GetList().AddToList(this, true);
}

Kelto_ServerNode_LiftSpline::~Kelto_ServerNode_LiftSpline()
{
    delete m_pxSpeedGraph;
    m_pxSpeedGraph = nullptr;
    GetList().RemoveFromList(this);
}

Kelto_Entity_Server* Kelto_ServerNode_LiftSpline::Create(u32 uGuid)
{
    return KELTO_NEW Kelto_ServerNode_LiftSpline(uGuid, KeltoEntityClass_LiftSpline);
}

Kelto_HashedList<Kelto_ServerNode_LiftSpline>& Kelto_ServerNode_LiftSpline::GetList()
{
    static Kelto_HashedList<Kelto_ServerNode_LiftSpline> s_xList(REGISTRY_LOG2_BINS);
    return s_xList;
}

Kelto_ServerNode_LiftSpline* Kelto_ServerNode_LiftSpline::FindByGUID(u32 uGuid)
{
    return GetList().FindEntity(uGuid, true);
}

bool Kelto_ServerNode_LiftSpline::IsClassification(u16 usClassification)
{
    return usClassification == KeltoEntityClass_LiftSpline || Kelto_ServerNode_Spline::IsClassification(usClassification);
}

float Kelto_ServerNode_LiftSpline::GetDuration() const
{
    return (m_uLiftSplineFlags & (LIFT_SPLINE_FLAG_STRETCHED | LIFT_SPLINE_FLAG_POSITION_GRAPH)) ? m_fOverrideTime
                                                                                               : m_fTraverseTime;
}

float Kelto_ServerNode_LiftSpline::GetFractionAtTime(float fTime) const
{
    const float T1 = m_fTraverseTime;
    const float T2 = m_fOverrideTime;
    const bool bStretched = (m_uLiftSplineFlags & LIFT_SPLINE_FLAG_STRETCHED) != 0;
    const bool bPositionGraph = (m_uLiftSplineFlags & LIFT_SPLINE_FLAG_POSITION_GRAPH) != 0;
    if (((bStretched || bPositionGraph) && !(T2 > 0.0f)) || !(T1 > 0.0f))
    {
        // A stretched ride with no traverse time has no scale for its graph, so it moves evenly: 1
        // second into an override time of 4 gives 0.25.
        if (bStretched && T2 > 0.0f && !(T1 > 0.0f))
            return Kelto_Maths::ClampToRange(fTime / T2, 0.0f, 1.0f);
        return 0.0f;
    }
    if (!m_pxSpeedGraph)
        return 0.0f;
    // Here the graph holds the fraction of the curve itself, so neither the traverse time nor the
    // length scales it.
    if (bPositionGraph)
        return m_pxSpeedGraph->EvaluateDiscreteSamples(fTime / T2);
    // A stretched ride covers the same distance over T2: the graph is read at fTime / T2 but still
    // scaled by T1. With a constant speed of 2, T1 = 5 and length 10, time 2.5 gives integral 1,
    // distance 5 and fraction 0.5; stretched to T2 = 10, time 5 gives the same.
    const float fNormalisedTime = bStretched ? fTime / T2 : fTime / T1;
    const float fValue = (m_uLiftSplineFlags & LIFT_SPLINE_FLAG_SAMPLED_DISTANCE)
                             ? m_pxSpeedGraph->EvaluateDiscreteSamples(fNormalisedTime)
                             : m_pxSpeedGraph->EvaluateIntegral(fNormalisedTime);
    // A curve of no length is ridden as soon as it is entered: the lift is at its end.
    const float fLength = GetTotalLength();
    if (!(fLength > 0.0f))
        return 1.0f;
    return fValue * T1 / fLength;
}

float Kelto_ServerNode_LiftSpline::SampleAtTime(float fTime, Kelto_Vector_3& rxPosition, Kelto_Quat& rxOrientation)
{
    SampleAtParameter(GetFractionAtTime(fTime), rxPosition, &rxOrientation);
    const float fDuration = GetDuration();
    // A time of 5.5 on a ride of 5 returns 0.5; a ride still under way returns 0.
    return fTime > fDuration ? fTime - fDuration : 0.0f;
}

void Kelto_ServerNode_LiftSpline::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    InitialiseFromChunkStream(xStream);
}

void Kelto_ServerNode_LiftSpline::InitialiseFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    s32 iVersion = 0;
    xStream >> iVersion;
    if (iVersion < 0)
        iVersion = 0;
    Kelto_ServerNode_Spline::ReadFromChunkStream(xStream);
    // The curve is already loaded here; a chunk that is too new leaves the flags, graph and times
    // as they were.
    if (iVersion > CURRENT_CHUNK_VERSION)
    {
        KELTO_ASSERTF(false, "Kelto_ServerNode_LiftSpline::InitialiseFromChunkStream - unhandled chunk version (%d)",
                      static_cast<int>(iVersion));
        return;
    }
    xStream >> m_uLiftSplineFlags;
    delete m_pxSpeedGraph;
    // The stored samples span normalised time 0 to 1.
    m_pxSpeedGraph = KELTO_NEW Kelto_Graph<float>(0, 0.0f, 0.0f, 0.0f, 1.0f);
    m_pxSpeedGraph->ReadFromChunkStream(xStream);
    xStream >> m_fTraverseTime;
    if (iVersion >= iFIRST_VERSION_WITH_OVERRIDE_TIME)
        xStream >> m_fOverrideTime;
    // Without this flag the graph of an older chunk is read as speed or distance, not as a
    // fraction.
    if (iVersion < iFIRST_VERSION_WITH_POSITION_GRAPH)
        m_uLiftSplineFlags &= ~LIFT_SPLINE_FLAG_POSITION_GRAPH;
    if (iVersion == 0)
    {
        u32 uNumKeys = 0;
        xStream >> uNumKeys;
        // Version 0 chunks end with 8-byte keys that are passed over, so 3 keys skip 24 bytes. In
        // 32 bits a count of 0x20000000 would wrap to 0 and pass the check.
        const u64 uBytes = static_cast<u64>(uNumKeys) * uOLD_KEY_BYTES;
        if (uBytes > xStream.GetBytesLeft())
        {
            KELTO_ASSERTF(false, "Lift spline %u holds %u old keys but only %u bytes are left", GetGuid(), uNumKeys,
                          xStream.GetBytesLeft());
            return;
        }
        xStream.Skip(static_cast<u32>(uBytes));
    }
}

void Kelto_ServerNode_LiftSpline::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    const s32 iVersion = CURRENT_CHUNK_VERSION;
    xStream << iVersion;
    Kelto_ServerNode_Spline::WriteToChunkStream(xStream);
    xStream << m_uLiftSplineFlags;
    // The reader takes a graph at this place whatever the flags say; the constructor and the
    // reader both leave one allocated.
    if (m_pxSpeedGraph)
        m_pxSpeedGraph->WriteToChunkStream(xStream);
    xStream << m_fTraverseTime << m_fOverrideTime;
}
