/*
 * Samples a smooth path by distance or parameter, and loads, saves and sends the events placed
 * along it. A parameter becomes a distance through the total length, the distance becomes a
 * segment and a fraction, and these give a position and, on request, a checked orientation. N
 * points make N - 3 segments, since the first and last points only shape the ends. The event array
 * is owned here, and its accessors share one bounds check and answer with a neutral value when it
 * fails.
 */
#include "kelto/independent/entity/locations/spline/kelto_servernode_spline.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/network/kelto_message.h"

namespace
{
const s32 iFIRST_HANDLED_VERSION = 3;
const s32 iFIRST_ALIGNED_VERSION = 4;
const s32 iFIRST_VERSION_WITH_EVENTS = 5;
const s32 iFIRST_VERSION_WITH_EVENT_FLAGS = 6;
const s32 iFIRST_VERSION_WITH_MESSAGE_BLOCKS = 7;
// Distance, block index and the shortest name string (its zero padded to 4 bytes).
const u32 uMIN_EVENT_BYTES = 4 + 2 + 4;
const u32 uEVENT_FLAGS_BYTES = 4;

// NaN is the one value that differs from itself, so a single NaN component makes this false;
// infinities still pass. A floating-point mode that assumes no NaN would defeat the test.
bool IsNumber(const Kelto_Quat& q)
{
    return q.x == q.x && q.y == q.y && q.z == q.z && q.w == q.w;
}
} // namespace

Kelto_ServerNode_Spline::Kelto_ServerNode_Spline(u32 uGuid, u16 usClassification)
    : Kelto_ServerEntity_Node(uGuid, usClassification), Kelto_OrientedSpline(),
      m_uStartNodeGuid(KELTO_GUID_UNREGISTERED), m_uEndNodeGuid(KELTO_GUID_UNREGISTERED), m_pxEvents(nullptr),
      m_uNumEvents(0)
{
}

Kelto_ServerNode_Spline::~Kelto_ServerNode_Spline()
{
    ReleaseEvents();
}

Kelto_Entity_Server* Kelto_ServerNode_Spline::Create(u32 uGuid)
{
    return KELTO_NEW Kelto_ServerNode_Spline(uGuid, KeltoEntityClass_Spline);
}

// Count and pointer are cleared together, so GetEvent refuses every index until a load fills the
// array again.
void Kelto_ServerNode_Spline::ReleaseEvents()
{
    delete[] m_pxEvents;
    m_pxEvents = nullptr;
    m_uNumEvents = 0;
}

bool Kelto_ServerNode_Spline::IsClassification(u16 usClassification)
{
    return usClassification == KeltoEntityClass_Spline || Kelto_ServerEntity_Node::IsClassification(usClassification);
}

const Kelto_SplineEvent* Kelto_ServerNode_Spline::GetEvent(u32 uIndex) const
{
    if (uIndex >= m_uNumEvents || !m_pxEvents)
    {
        KELTO_ASSERTF(false, "Spline event %u asked of spline %u, which has %u", uIndex, GetGuid(), m_uNumEvents);
        return nullptr;
    }
    return &m_pxEvents[uIndex];
}

float Kelto_ServerNode_Spline::GetEventDistance(u32 uIndex) const
{
    const Kelto_SplineEvent* pxEvent = GetEvent(uIndex);
    return pxEvent ? pxEvent->m_fDistance : 0.0f;
}

bool Kelto_ServerNode_Spline::IsReverseEvent(u32 uIndex) const
{
    const Kelto_SplineEvent* pxEvent = GetEvent(uIndex);
    return pxEvent && (pxEvent->m_uFlags & Kelto_SplineEvent::FLAG_REVERSE) != 0;
}

const Kelto_StaticMessageBlockRef& Kelto_ServerNode_Spline::GetEventMessageBlock(u32 uIndex) const
{
    // Static because the method returns a reference, which must outlive the call when the index is
    // out of range.
    static const Kelto_StaticMessageBlockRef s_xNone;
    const Kelto_SplineEvent* pxEvent = GetEvent(uIndex);
    return pxEvent ? pxEvent->m_xMessageBlock : s_xNone;
}

// Neither the event's distance nor its reverse flag is looked at here; the caller decides when the
// event is due.
void Kelto_ServerNode_Spline::SendEvent(u32 uIndex) const
{
    if (const Kelto_SplineEvent* pxEvent = GetEvent(uIndex))
        pxEvent->m_xMessageBlock.Send(GetGuid(), 0.0f);
}

Kelto_Quat Kelto_ServerNode_Spline::GetOrientationOnSegment(u32 uSegment, float fFraction)
{
    const Kelto_Quat xFirst = GetOrientation(uSegment);
    Kelto_Quat xOrientation = xFirst;
    // The last orientation has no successor to blend with, so it is used unchanged.
    if (uSegment + 1 < m_uNumberOfOrientations)
        xOrientation.Slerp(xFirst, m_pxOrientations[uSegment + 1], fFraction);
    if (!IsNumber(xOrientation))
    {
        KELTO_ASSERTF(false, "Spline orientation check failed, this will cause a crash at some point. Spline guid is %u",
                      GetGuid());
        // Travellers keep a usable facing: the segment's start, or none at all.
        xOrientation = IsNumber(xFirst) ? xFirst : Kelto_Maths::IdentityQuat;
    }
    return xOrientation;
}

float Kelto_ServerNode_Spline::SampleAtDistance(float fDistance, Kelto_Vector_3& rxPosition, Kelto_Quat* pxOrientation)
{
    if (m_uNumberOfPoints < 4)
    {
        // No segment: the whole curve is its one real point, if it has one.
        rxPosition = m_uNumberOfPoints >= 3 ? m_pxPositions[1] : Kelto_Maths::ZeroVector3;
        if (!pxOrientation)
            return fDistance;
        *pxOrientation = m_uNumberOfOrientations ? m_pxOrientations[0] : Kelto_Maths::IdentityQuat;
        return 0.0f;
    }
    float fFraction = 0.0f;
    u32 uSegment = 0;
    const float fClamped = GetSegmentAtDistance(fDistance, fFraction, uSegment);
    GetSegmentPosition(uSegment, fFraction, rxPosition);
    if (!pxOrientation)
        return fDistance;
    *pxOrientation = GetOrientationOnSegment(uSegment, fFraction);
    return fClamped;
}

void Kelto_ServerNode_Spline::SampleAtParameter(float fParameter, Kelto_Vector_3& rxPosition, Kelto_Quat* pxOrientation)
{
    const float fDistance = GetTotalLength() * fParameter;
    if (fDistance == 0.0f && fParameter > 0.0f && pxOrientation && m_uNumberOfPoints > 3)
    {
        // A curve of no length: spread the parameter over its segments so that a
        // traveller still turns through the authored orientations.
        const u32 uLastSegment = m_uNumberOfPoints - 4;
        // With 5 points there are 2 segments: parameter 0.25 gives x = 0.5, halfway along segment
        // 0, and parameter 1 gives x = 2, which is held to segment 1 at fraction 1.
        const float fSegments = static_cast<float>(m_uNumberOfPoints - 3);
        const float x = fParameter * fSegments;
        u32 uSegment = 0;
        if (x >= static_cast<float>(uLastSegment))
            uSegment = uLastSegment;
        else if (x > 0.0f)
            uSegment = static_cast<u32>(x);
        const float fFraction = Kelto_Maths::ClampToRange(x - static_cast<float>(uSegment), 0.0f, 1.0f);
        GetSegmentPosition(uSegment, fFraction, rxPosition);
        *pxOrientation = GetOrientationOnSegment(uSegment, fFraction);
        return;
    }
    SampleAtDistance(fDistance, rxPosition, pxOrientation);
}

// The result is not normalised: it is the change in position per unit of segment fraction, not per
// unit of distance. A curve without segments gives zero.
void Kelto_ServerNode_Spline::SampleTangentAtDistance(float fDistance, Kelto_Vector_3& rxTangent) const
{
    rxTangent = Kelto_Maths::ZeroVector3;
    if (m_uNumberOfPoints < 4)
        return;
    float t = 0.0f;
    u32 uSegment = 0;
    GetSegmentAtDistance(fDistance, t, uSegment);
    KELTO_ASSERT(t >= 0.0f && t <= 1.0f, "CalcCatmullRomTangent - interpolation parameter out of range");
    t = Kelto_Maths::ClampToRange(t, 0.0f, 1.0f);
    const Kelto_Vector_3& p0 = m_pxPositions[uSegment];
    const Kelto_Vector_3& p1 = m_pxPositions[uSegment + 1];
    const Kelto_Vector_3& p2 = m_pxPositions[uSegment + 2];
    const Kelto_Vector_3& p3 = m_pxPositions[uSegment + 3];
    if (m_pucSegmentFlags[uSegment] & 1)
    {
        rxTangent = p2 - p1;
        return;
    }
    // The derivative of the curve GetSegmentPosition draws, with the same end tangents.
    const bool bPreviousStraight = uSegment > 0 && (m_pucSegmentFlags[uSegment - 1] & 1);
    // For the last segment this reads entry N - 3, one beyond that segment's own, so the flag
    // array must hold at least N - 2 entries.
    const bool bNextStraight = (m_pucSegmentFlags[uSegment + 1] & 1) != 0;
    // Beside a straight segment the tangent follows that segment's line alone, so the curve joins
    // it without a kink. On one axis with p0 = 0, p1 = 2 and p2 = 10, the tangent at p1 is 1 after
    // a straight segment and 5 otherwise.
    const Kelto_Vector_3 xTangent1 = (bPreviousStraight ? p1 - p0 : p2 - p0) * 0.5f;
    const Kelto_Vector_3 xTangent2 = (bNextStraight ? p3 - p2 : p3 - p1) * 0.5f;
    const float t2 = t * t;
    // At t = 0 only xTangent1 remains and at t = 1 only xTangent2, so neighbouring curved segments
    // agree where they meet.
    rxTangent = p1 * (6.0f * t2 - 6.0f * t) + xTangent1 * (3.0f * t2 - 4.0f * t + 1.0f) + p2 * (6.0f * t - 6.0f * t2) +
                xTangent2 * (3.0f * t2 - 2.0f * t);
}

void Kelto_ServerNode_Spline::GetTangentAtParameter(float fParameter, Kelto_Vector_3& rxTangent) const
{
    SampleTangentAtDistance(fParameter * GetTotalLength(), rxTangent);
}

void Kelto_ServerNode_Spline::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    s32 iVersion = 0;
    xStream >> iVersion;
    Kelto_ServerEntity_Node::ReadFromChunkStream(xStream);
    // The node's own part is read before the version is judged, so an old chunk still sets up the
    // node while the path's data keeps its former values.
    if (iVersion < iFIRST_HANDLED_VERSION)
    {
        KELTO_ASSERTF(false, "Kelto_ServerNode_Spline::ReadFromChunkStream - unhandled chunk version (%d)",
                      static_cast<int>(iVersion));
        return;
    }
    xStream >> m_uStartNodeGuid >> m_uEndNodeGuid;
    Kelto_OrientedSpline::ReadFromChunkStream(xStream);
    if (iVersion >= iFIRST_VERSION_WITH_EVENTS)
    {
        ReleaseEvents();
        u32 uCount = 0;
        xStream >> uCount;
        const u32 uEventBytes = uMIN_EVENT_BYTES + (iVersion >= iFIRST_VERSION_WITH_EVENT_FLAGS ? uEVENT_FLAGS_BYTES : 0);
        // Checked before allocating, so a count the stream cannot hold is refused and the spline
        // is left with no events. The product needs 64 bits: in 32 bits, 0x80000000 events of 14
        // bytes would wrap to 0 and pass.
        if (static_cast<u64>(uCount) * uEventBytes > xStream.GetBytesLeft())
        {
            KELTO_ASSERTF(false, "Spline %u holds %u events but only %u bytes are left", GetGuid(), uCount,
                          xStream.GetBytesLeft());
            return;
        }
        if (uCount > 0)
        {
            m_pxEvents = KELTO_NEW Kelto_SplineEvent[uCount];
            m_uNumEvents = uCount;
        }
        for (u32 u = 0; u < uCount; ++u)
        {
            Kelto_SplineEvent& rxEvent = m_pxEvents[u];
            u16 usBlock = Kelto_StaticMessageBlockRef::NONE;
            // The block index is read even when it is dropped, because the fields after it must be
            // found at their place.
            xStream >> rxEvent.m_fDistance >> usBlock;
            // Older chunks hold the block in a form nothing reads any more.
            if (iVersion >= iFIRST_VERSION_WITH_MESSAGE_BLOCKS)
                rxEvent.m_xMessageBlock = Kelto_StaticMessageBlockRef(usBlock);
            if (iVersion >= iFIRST_VERSION_WITH_EVENT_FLAGS)
                xStream >> rxEvent.m_uFlags;
            xStream.SkipStringObject();
        }
    }
    // Pairs with WriteAlignmentPadding; a lift spline reads its own fields straight after this, so
    // both sides must end at the same offset.
    if (iVersion >= iFIRST_ALIGNED_VERSION)
        xStream.SkipToAlignment();
}

void Kelto_ServerNode_Spline::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    const s32 iVersion = CURRENT_CHUNK_VERSION;
    xStream << iVersion;
    Kelto_ServerEntity_Node::WriteToChunkStream(xStream);
    xStream << m_uStartNodeGuid << m_uEndNodeGuid;
    Kelto_OrientedSpline::WriteToChunkStream(xStream);
    xStream << m_uNumEvents;
    for (u32 u = 0; u < m_uNumEvents; ++u)
    {
        const Kelto_SplineEvent& rxEvent = m_pxEvents[u];
        xStream << rxEvent.m_fDistance << rxEvent.m_xMessageBlock.m_usIndex << rxEvent.m_uFlags;
        // Names are the editor's; the run time keeps none.
        xStream.WriteChunkString("", 0);
    }
    xStream.WriteAlignmentPadding();
}

// The non-const overload is virtual, so a derived class that overrides it is written in full even
// when reached through the curve base.
void Kelto_ServerNode_Spline::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    // Writing changes nothing; the entity interface just does not promise it.
    const_cast<Kelto_ServerNode_Spline*>(this)->WriteToChunkStream(xStream);
}
