/*
 * Manages the pool behind path points, saves and loads single points, and answers questions about
 * a path: nearest position, length and soundness of its links. Initialise creates the pool and
 * installs the node hooks that Path uses, so it has to run before a path gets its first point, and
 * Shutdown has to wait until the points are released. The four nearest-position calls share one
 * routine that projects the position onto the path and then slides the result forward by an
 * advance. They differ in whether the caller's node is moved and whether facing counts.
 */
#include "kelto/independent/ai/kelto_navigation_path.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_mempool.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_rayintersection.h"
#include "kelto/independent/debugging/kelto_assert.h"

namespace
{
const u32 uPATH_POINTS_PER_BLOCK = 500;
// The nearest-position search looks this far along the path past the best segment so far.
const f32 fLOOK_AHEAD = 5.0f;
// Squared, so it stands for a distance of 0.001.
const f32 fAT_END_DISTANCE_SQUARED = 1.0e-6f;

Kelto_MemPool* s_pxPathPointsMempool = nullptr;

void* AllocatePathPointNode()
{
    // Reads the pool without a test: Initialise installs this hook only once the pool exists.
    return s_pxPathPointsMempool->Allocate();
}

void ReleasePathPointNode(void* pxNode)
{
    s_pxPathPointsMempool->Deallocate(pxNode);
}

// Null for null, otherwise the last node reached from pxNode. It walks the rest of the list, so it
// needs one without a loop.
Kelto_Navigation::PathPointNode* FindTail(Kelto_Navigation::PathPointNode* pxNode)
{
    while (pxNode && pxNode->GetNext())
        pxNode = pxNode->GetNext();
    return pxNode;
}

// The nearest search of both forms; bFacing stops at the first segment past the look-ahead
// that is not the nearest.
void FindNearestSegment(Kelto_Navigation::PathPointNode*& rpxCurrent, const Kelto_Vector_3& xPosition,
                        Kelto_Vector_3& rxOutPosition, bool bFacing)
{
    // Large enough that the first segment is taken as the best to begin with, which also sets
    // rxOutPosition. The caller must pass a node that has a successor, or the loop body would not
    // run.
    f32 fBest = 1.0e30f;
    f32 fLookAhead = 0.0f;
    // Taken before the loop, because rpxCurrent moves on with each better segment. Like fDistance
    // it is squared, so the two compare directly.
    const f32 fStartDistance = (xPosition - rpxCurrent->GetValue().m_xPosition).MagnitudeSquared();
    for (Kelto_Navigation::PathPointNode* pxNode = rpxCurrent; pxNode && pxNode->GetNext(); pxNode = pxNode->GetNext())
    {
        const Kelto_Vector_3& xStart = pxNode->GetValue().m_xPosition;
        const Kelto_Vector_3& xEnd = pxNode->GetNext()->GetValue().m_xPosition;
        const Kelto_Vector_3 xNearest = Kelto_Navigation::NearestPointOnLineSegment(xStart, xEnd, xPosition);
        const f32 fDistance = (xPosition - xNearest).MagnitudeSquared();
        if (fBest >= fDistance)
        {
            // Ties go to the later segment: a mover on a corner has passed the earlier one.
            fBest = fDistance;
            rxOutPosition = xNearest;
            rpxCurrent = pxNode;
            // The look-ahead restarts at each new best, so a long path can be followed as long as
            // it keeps getting nearer.
            fLookAhead = 0.0f;
        }
        else if (fLookAhead < fLOOK_AHEAD)
        {
            // Whole segments are charged after the test, so the limit can be overshot: with worse
            // segments of length 3 the sum goes 0, 3, 6, and the third such segment is the first
            // that can end the search.
            fLookAhead += (xEnd - xStart).Magnitude();
        }
        else if (bFacing || fDistance > fStartDistance)
        {
            break;
        }
    }
}

void FinishNearestPosition(Kelto_Navigation::PathPointNode* pxStartElt, const Kelto_Vector_3& xOutPosition,
                           bool& rbAtEnd, Kelto_Navigation::PathPointNode** ppxOutPoint)
{
    if (ppxOutPoint)
        *ppxOutPoint = pxStartElt;
    Kelto_Navigation::PathPointNode* pxTail = FindTail(pxStartElt);
    KELTO_ASSERT(pxStartElt, "Kelto_Navigation::UpdateNearestPositionOnPath - algorithm error");
    // Judged by position rather than by node: an advance that stops exactly on the last point is
    // at the end although pxStartElt is still the segment before it.
    rbAtEnd = !pxTail ||
              (xOutPosition - pxTail->GetValue().m_xPosition).MagnitudeSquared() < fAT_END_DISTANCE_SQUARED;
}

// Works on a reference to the node: the Update forms pass the caller's own pointer through, the
// Get forms their by-value copy. An empty path gives back xPosition and a single point gives that
// point, both reported as the end.
void NearestPosition(Kelto_Navigation::PathPointNode*& rpxCurrent, const Kelto_Vector_3& xPosition,
                     const Kelto_Matrix_3x3* pxOrientation, f32 fAdvance, Kelto_Vector_3& rxOutPosition,
                     bool& rbAtEnd, Kelto_Navigation::PathPointNode** ppxOutPoint)
{
    if (!rpxCurrent)
    {
        rxOutPosition = xPosition;
        rbAtEnd = true;
        return;
    }
    if (!rpxCurrent->GetNext())
    {
        rxOutPosition = rpxCurrent->GetValue().m_xPosition;
        rbAtEnd = true;
        return;
    }
    // Guaranteed a node with a successor by the two tests above. Passing an orientation also makes
    // this search stop sooner.
    FindNearestSegment(rpxCurrent, xPosition, rxOutPosition, pxOrientation != nullptr);

    // The advance runs on a separate cursor: rpxCurrent stays on the nearest segment, so the next
    // update starts from where the mover is and not from the point ahead of it.
    Kelto_Navigation::PathPointNode* pxStartElt = rpxCurrent;
    f32 fRemaining = fAdvance;
    // An advance of zero skips the loop and leaves the plain projection. Otherwise, with 5 to go
    // and 3 left on the segment, the position moves 3 to its end, and the remaining 2 are spent on
    // the next segment.
    while (pxStartElt->GetNext() && fRemaining > 0.0f)
    {
        const Kelto_Vector_3& xEnd = pxStartElt->GetNext()->GetValue().m_xPosition;
        Kelto_Vector_3 xDirection = xEnd - pxStartElt->GetValue().m_xPosition;
        xDirection.Normalise();
        // Measured from the projected position, so only the untravelled part of the first segment
        // counts; on later segments the position is already at their start.
        const f32 fLeft = (xEnd - rxOutPosition).Magnitude();
        if (pxOrientation)
        {
            Kelto_Vector_3 xToEnd = xEnd - xPosition;
            xToEnd.Normalise();
            // With unit vectors the cost runs from 1, when the third column points at the
            // segment's end, to 3, when it points away. At right angles it is 2: 3 units left
            // would use up 6, so an advance of 4 moves only 4 / 2 = 2. It does not fall below 1,
            // so the division is defined.
            const f32 fCost = 2.0f - pxOrientation->GetColumn2().Dot(xToEnd);
            const f32 fSpend = fLeft * fCost;
            rxOutPosition += xDirection * ((fRemaining < fSpend ? fRemaining : fSpend) / fCost);
            fRemaining -= fSpend;
        }
        else
        {
            rxOutPosition += xDirection * (fRemaining < fLeft ? fRemaining : fLeft);
            fRemaining -= fLeft;
        }
        // Moves on only with advance to spare, so one that ends exactly on a corner stays with the
        // earlier segment. When the path runs out first, the cursor comes to rest on the last node
        // and the loop ends.
        if (fRemaining > 0.0f)
            pxStartElt = pxStartElt->GetNext();
    }
    FinishNearestPosition(pxStartElt, rxOutPosition, rbAtEnd, ppxOutPoint);
}

// Points are walked one by one while a second cursor moves two at a time: a loop in the
// links makes them meet instead of walking for ever.
bool CheckLinks(const Kelto_Navigation::Path& rxPath)
{
    using Kelto_Navigation::IsPathPointFromPool;
    using Kelto_Navigation::PathPointNode;
    PathPointNode* pxHead = rxPath.GetHead();
    PathPointNode* pxTail = rxPath.GetTail();
    // An empty path is valid; its tail is not looked at.
    if (!pxHead)
        return true;
    if (!pxTail)
    {
        KELTO_ASSERT(pxTail, "Path Validation Error: Path has valid first point, but last point is missing.\n");
        return false;
    }
    if (pxHead->GetPrev())
    {
        KELTO_ASSERT(!pxHead->GetPrev(), "Path Validation Error: First path point has a valid previous pointer!\n");
        return false;
    }
    if (pxTail->GetNext())
    {
        KELTO_ASSERT(!pxTail->GetNext(), "Path Validation Error: Last path point has a valid next pointer.\n");
        return false;
    }
    // Starts one node ahead, or the two cursors would be equal at the first comparison. On a sound
    // list it is at index 2i + 1, or past the end, when p is at i, so they do not meet.
    const PathPointNode* pxFast = pxHead->GetNext();
    for (const PathPointNode* p = pxHead; p; p = p->GetNext())
    {
        // Comes before the node's links are followed; the neighbours below are tested in the same
        // order. Without a pool no node passes, so a path with points is then reported as invalid.
        if (!IsPathPointFromPool(p))
        {
            KELTO_ASSERT(false, "Path Validation Error: Path point not allocated from mempool.\n");
            return false;
        }
        if (const PathPointNode* pxPrev = p->GetPrev())
        {
            if (!IsPathPointFromPool(pxPrev))
            {
                KELTO_ASSERT(false, "Path Validation Error: Previous node not allocated from mempool.\n");
                return false;
            }
            if (pxPrev->GetNext() != p)
            {
                KELTO_ASSERT(false, "Path Validation Error: Prev->Next doesn't point to this node.\n");
                return false;
            }
        }
        else if (p != pxHead)
        {
            KELTO_ASSERT(false, "Path Validation Error: NULL previous pointer in mid-path pathpoint.\n");
            return false;
        }
        if (const PathPointNode* pxNext = p->GetNext())
        {
            if (!IsPathPointFromPool(pxNext))
            {
                KELTO_ASSERT(false, "Path Validation Error: Next node not allocated from mempool.\n ");
                return false;
            }
            if (pxNext->GetPrev() != p)
            {
                KELTO_ASSERT(false, "Path Validation Error: Next->Prev doesn't point to this node.\n");
                return false;
            }
        }
        else if (p != pxTail)
        {
            KELTO_ASSERT(false, "Path Validation Error: NULL next pointer in mid-path pathpoint.\n");
            return false;
        }
        if (pxFast == p)
        {
            KELTO_ASSERT(false, "Path Validation Error: Cycle in path.\n");
            return false;
        }
        // Each of the two steps has its own null test, because this cursor runs off the end well
        // before p does.
        if (pxFast)
            pxFast = pxFast->GetNext();
        if (pxFast)
            pxFast = pxFast->GetNext();
    }
    return true;
}
} // namespace

// Leaves a point that names no waypoint and no link, at the origin; the ids are set to their
// invalid markers because 0 could be a real index.
void Kelto_Navigation::PathPoint::Reset()
{
    m_usWaypointID = KELTO_INVALID_WAYPOINT_ID;
    m_ucLinkIndex = PATHPOINT_NO_LINK;
    m_ucFlags = 0;
    m_xPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
}

bool Kelto_Navigation::PathPoint::ReadConfigFromChunkStream(Kelto_Chunk_Stream& rxStream)
{
    u32 uVersion = 0;
    // Uses the counted Read, so a short stream shows in the return value. The version's bytes stay
    // consumed even when it is refused.
    if (rxStream.Read(sizeof(uVersion), &uVersion) != sizeof(uVersion))
        return false;
    if (uVersion != 0)
    {
        KELTO_ASSERTF(false, "Kelto_Navigation::PathPoint::ReadConfigFromChunkStream - unhanded chunk version (%u)",
                      uVersion);
        return false;
    }
    // Read whole before anything is taken: a short block leaves the point as it was.
    PathPoint xRead;
    f32 afPosition[3];
    // Read member by member, so padding in PathPoint does not matter. After the version come 2 + 1
    // + 1 + 12 bytes, 20 in all, and the && chain stops at the first short read.
    const bool bRead = rxStream.Read(2, &xRead.m_usWaypointID) == 2 && rxStream.Read(1, &xRead.m_ucLinkIndex) == 1 &&
                       rxStream.Read(1, &xRead.m_ucFlags) == 1 && rxStream.Read(4, &afPosition[0]) == 4 &&
                       rxStream.Read(4, &afPosition[1]) == 4 && rxStream.Read(4, &afPosition[2]) == 4;
    if (!bRead)
        return false;
    xRead.m_xPosition = Kelto_Vector_3(afPosition);
    *this = xRead;
    return true;
}

void Kelto_Navigation::PathPoint::WriteConfigToChunkStream(Kelto_Chunk_Stream& rxStream) const
{
    // The order and widths must match the reader: 0u goes out as the four-byte version it expects
    // first.
    rxStream << 0u << m_usWaypointID << m_ucLinkIndex << m_ucFlags << m_xPosition;
}

void Kelto_Navigation::Initialise()
{
    // A repeated call keeps the existing pool, and with it the points already handed out, and
    // merely installs the same hooks again.
    if (!s_pxPathPointsMempool)
        s_pxPathPointsMempool =
            KELTO_NEW Kelto_MemPool(uPATH_POINTS_PER_BLOCK, static_cast<u32>(sizeof(PathPointNode)), __FILE__, __LINE__);
    if (!s_pxPathPointsMempool)
        return;
    Path::SetNodeAllocator(AllocatePathPointNode);
    Path::SetNodeReleaser(ReleasePathPointNode);
}

void Kelto_Navigation::Shutdown()
{
    if (!s_pxPathPointsMempool)
        return;
    // With points still in use the pool and the hooks both stay, so the remaining paths can
    // release their nodes and a later call can finish the job.
    const bool bEmpty = s_pxPathPointsMempool->IsEmpty();
    KELTO_ASSERT(s_pxPathPointsMempool->IsEmpty(), "Kelto_Navigation::Shutdown - s_pxPathPointsMempool not empty");
    if (!bEmpty)
        return;
    // The hooks go before the pool because both of them dereference it.
    Path::SetNodeAllocator(nullptr);
    Path::SetNodeReleaser(nullptr);
    delete s_pxPathPointsMempool;
    s_pxPathPointsMempool = nullptr;
}

// Null before Initialise and after a Shutdown that went through.
Kelto_MemPool* Kelto_Navigation::GetPathPointPool()
{
    return s_pxPathPointsMempool;
}

bool Kelto_Navigation::IsPathPointFromPool(const PathPointNode* pxNode)
{
    // False for a null node and while there is no pool, so callers need no test of their own.
    return s_pxPathPointsMempool && pxNode && s_pxPathPointsMempool->Owns(pxNode);
}

Kelto_Vector_3 Kelto_Navigation::NearestPointOnLineSegment(const Kelto_Vector_3& a, const Kelto_Vector_3& b,
                                                           const Kelto_Vector_3& q)
{
    Kelto_Vector_3 xNearest;
    Kelto_Maths::NearestPointOnLineSegment(a, b, q, xNearest);
    return xNearest;
}

// Moves rpxCurrent to the nearest segment. The search only goes forward from that node, so
// repeated calls do not fall back to parts already passed.
void Kelto_Navigation::UpdateNearestPositionOnPath(PathPointNode*& rpxCurrent, const Kelto_Vector_3& xPosition,
                                                   f32 fAdvance, Kelto_Vector_3& rxOutPosition, bool& rbAtEnd,
                                                   PathPointNode** ppxOutPoint)
{
    NearestPosition(rpxCurrent, xPosition, nullptr, fAdvance, rxOutPosition, rbAtEnd, ppxOutPoint);
}

// Takes the node by value, so the caller's place on the path does not change.
void Kelto_Navigation::GetNearestPositionOnPath(PathPointNode* pxCurrent, const Kelto_Vector_3& xPosition,
                                                f32 fAdvance, Kelto_Vector_3& rxOutPosition, bool& rbAtEnd,
                                                PathPointNode** ppxOutPoint)
{
    NearestPosition(pxCurrent, xPosition, nullptr, fAdvance, rxOutPosition, rbAtEnd, ppxOutPoint);
}

// Facing matters twice: the search ends at the first worse segment past the look-ahead, and the
// advance shrinks the further the orientation is turned from the path ahead.
void Kelto_Navigation::UpdateNearestPositionOnPathFacing(PathPointNode*& rpxCurrent, const Kelto_Vector_3& xPosition,
                                                         const Kelto_Matrix_3x3& xOrientation, f32 fAdvance,
                                                         Kelto_Vector_3& rxOutPosition, bool& rbAtEnd,
                                                         PathPointNode** ppxOutPoint)
{
    NearestPosition(rpxCurrent, xPosition, &xOrientation, fAdvance, rxOutPosition, rbAtEnd, ppxOutPoint);
}

void Kelto_Navigation::GetNearestPositionOnPathFacing(PathPointNode* pxCurrent, const Kelto_Vector_3& xPosition,
                                                      const Kelto_Matrix_3x3& xOrientation, f32 fAdvance,
                                                      Kelto_Vector_3& rxOutPosition, bool& rbAtEnd,
                                                      PathPointNode** ppxOutPoint)
{
    NearestPosition(pxCurrent, xPosition, &xOrientation, fAdvance, rxOutPosition, rbAtEnd, ppxOutPoint);
}

f32 Kelto_Navigation::GetPathLength(const Path& rxPath)
{
    return GetPathLength(rxPath.GetHead());
}

// Sums the straight distances between neighbours: with gaps of 3 and 4 it gives 7. Null or a last
// node gives 0.
f32 Kelto_Navigation::GetPathLength(const PathPointNode* pxFrom)
{
    f32 fLength = 0.0f;
    for (const PathPointNode* p = pxFrom; p && p->GetNext(); p = p->GetNext())
        fLength += (p->GetNext()->GetValue().m_xPosition - p->GetValue().m_xPosition).Magnitude();
    return fLength;
}

f32 Kelto_Navigation::GetRemainingPathLength(PathPointNode* pxPoint, const Kelto_Vector_3& xPosition)
{
    // With no segment ahead the answer is 0, however far xPosition is from the point.
    if (!pxPoint || !pxPoint->GetNext())
        return 0.0f;
    Kelto_Vector_3 xProjection;
    bool bAtEnd = false;
    GetNearestPositionOnPath(pxPoint, xPosition, 0.0f, xProjection, bAtEnd);
    const PathPointNode* pxNext = pxPoint->GetNext();
    return (pxNext->GetValue().m_xPosition - xProjection).Magnitude() + GetPathLength(pxNext);
}

bool Kelto_Navigation::ValidatePath(const Path& rxPath)
{
    return CheckLinks(rxPath);
}

// Compares node addresses and not positions, so a different point at the same place is not found.
bool Kelto_Navigation::IsPointInPath(const Path& rxPath, const PathPointNode* pxPoint)
{
    if (!pxPoint)
        return false;
    // A node from elsewhere cannot belong to a path, so it is reported and refused without a walk.
    if (!IsPathPointFromPool(pxPoint))
    {
        KELTO_ASSERT(false, "Path Validation Error: Point To Test is not allocated by pathpoint mempool.\n");
        return false;
    }
    // Bounded by the count: a broken list is not walked for ever.
    u32 uLeft = rxPath.GetCount();
    for (const PathPointNode* p = rxPath.GetHead(); p && uLeft > 0; p = p->GetNext(), --uLeft)
        if (p == pxPoint)
            return true;
    return false;
}

void Kelto_Navigation::DrawPath(const Path&, bool) {}
