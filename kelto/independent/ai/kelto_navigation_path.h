#ifndef KELTO_NAVIGATION_PATH_H
#define KELTO_NAVIGATION_PATH_H

// Paths: what every navigation search hands a mover. A path is a doubly linked list of path
// points from the mover's start over a chain of waypoints to the goal; a mover keeps its
// current point as a list node. Every path node in the program comes from one pool while the
// navigation module is initialised, so that paths built and torn down every frame never
// reach the general heap. Game thread only.

#include "kelto/independent/ai/kelto_ai_navvertex.h"
#include "kelto/independent/collections/deprecated/kelto_linklist.h"
#include "kelto/independent/core/maths/kelto_vector.h"

class Kelto_Chunk_Stream;
class Kelto_Matrix_3x3;
class Kelto_MemPool;

namespace Kelto_Navigation
{
enum : u8
{
    // The point is a node of the searched waypoint chain and stands on its waypoint's centre.
    PATHPOINT_FLAG_WAYPOINT = 0x01,
};
static const u8 PATHPOINT_NO_LINK = 255;

struct PathPoint
{
    // Leaves the members unset: paths copy points in and out all the time.
    PathPoint() {}
    PathPoint(u16 usWaypointID, u8 ucLinkIndex, u8 ucFlags, const Kelto_Vector_3& xPosition)
        : m_usWaypointID(usWaypointID), m_ucLinkIndex(ucLinkIndex), m_ucFlags(ucFlags), m_xPosition(xPosition)
    {
    }

    void Reset();
    // The saved block of one point (a movement's current target, say): u32 version 0, the
    // waypoint id, link index and flags, the position. False, with the point unchanged, when
    // the block is of another version (after a report; its bytes are left unread) or runs
    // short: the caller must stop reading its own block there.
    bool ReadConfigFromChunkStream(Kelto_Chunk_Stream& rxStream);
    void WriteConfigToChunkStream(Kelto_Chunk_Stream& rxStream) const;

    // KELTO_INVALID_WAYPOINT_ID for a free position.
    u16 m_usWaypointID;
    // Index, among this waypoint's connections, of the one that leads to the next point's
    // waypoint; PATHPOINT_NO_LINK for none.
    u8 m_ucLinkIndex;
    u8 m_ucFlags;
    Kelto_Vector_3 m_xPosition;
};

typedef Kelto_LinkList<PathPoint> Path;
typedef Kelto_LinkList_Node<PathPoint> PathPointNode;

// Makes the path-point pool and routes every path node through it. Once, before any path
// exists; a pool kept by an earlier Shutdown is taken up again.
void Initialise();
// Destroys the pool. Paths still alive are reported and the pool stays, with the list's
// hooks, for as long as the program runs: those paths free their nodes into it later.
void Shutdown();
// Null before Initialise.
Kelto_MemPool* GetPathPointPool();
// Whether the node lies in the pool's blocks.
bool IsPathPointFromPool(const PathPointNode* pxNode);

// The point of segment [a, b] nearest q; a zero-length segment gives a.
Kelto_Vector_3 NearestPointOnLineSegment(const Kelto_Vector_3& a, const Kelto_Vector_3& b, const Kelto_Vector_3& q);

// Where on the path, searched forward from the current point, the position is nearest; moves
// the current point to the start of that segment, then advances the found position along the
// path by fAdvance. rbAtEnd tells whether it stops on the tail. ppxOutPoint (optional) gets
// the start of the segment where the advance ended. Without a current point, or on the tail,
// the answer is the given position or the tail's, at the end, and nothing else is written.
void UpdateNearestPositionOnPath(PathPointNode*& rpxCurrent, const Kelto_Vector_3& xPosition, f32 fAdvance,
                                 Kelto_Vector_3& rxOutPosition, bool& rbAtEnd, PathPointNode** ppxOutPoint = nullptr);
// The same, leaving the caller's current point as it is.
void GetNearestPositionOnPath(PathPointNode* pxCurrent, const Kelto_Vector_3& xPosition, f32 fAdvance,
                              Kelto_Vector_3& rxOutPosition, bool& rbAtEnd, PathPointNode** ppxOutPoint = nullptr);
// A mover facing away from the path advances less along it: as little as a third.
void UpdateNearestPositionOnPathFacing(PathPointNode*& rpxCurrent, const Kelto_Vector_3& xPosition,
                                       const Kelto_Matrix_3x3& xOrientation, f32 fAdvance,
                                       Kelto_Vector_3& rxOutPosition, bool& rbAtEnd,
                                       PathPointNode** ppxOutPoint = nullptr);
void GetNearestPositionOnPathFacing(PathPointNode* pxCurrent, const Kelto_Vector_3& xPosition,
                                    const Kelto_Matrix_3x3& xOrientation, f32 fAdvance, Kelto_Vector_3& rxOutPosition,
                                    bool& rbAtEnd, PathPointNode** ppxOutPoint = nullptr);

f32 GetPathLength(const Path& rxPath);
// From the point to the tail.
f32 GetPathLength(const PathPointNode* pxFrom);
// From the position's projection on the point's segment to the tail; 0 on the tail.
f32 GetRemainingPathLength(PathPointNode* pxPoint, const Kelto_Vector_3& xPosition);

// Checks the list's links, that its nodes come from the pool and that it has no cycle; the
// first fault is reported and answers false. The path is never changed.
bool ValidatePath(const Path& rxPath);
// Whether the point is one of the path's; a point not from the pool is reported.
bool IsPointInPath(const Path& rxPath, const PathPointNode* pxPoint);
// Nothing is drawn on the dedicated server.
void DrawPath(const Path& rxPath, bool bFlag);
} // namespace Kelto_Navigation

#endif
