#ifndef KELTO_NAVIGATION_ASTAR_H
#define KELTO_NAVIGATION_ASTAR_H

// A time-sliced A* over the waypoint graph. The concrete search kinds fill in the heuristic,
// the link filter, the traversal cost, the goal test and the start position; this layer keeps
// the open list, the visited set and the per-waypoint search nodes in a workspace taken from
// a pool shared by every search (the workspaces keep their arrays between searches), and
// turns the found chain of waypoints into a path of path points.

#include "kelto/independent/ai/kelto_navigation_functor.h"
#include "kelto/independent/ai/kelto_navigation_path.h"
#include "kelto/independent/collections/kelto_collection_bitset.h"

namespace Kelto_Navigation
{
struct SearchNode
{
    // Cost from the start.
    f32 m_fG;
    f32 m_fH;
    u32 m_uWaypointID;
    // Position in the open list; 0 while not in it.
    u32 m_uHeapPosition;
    SearchNode* m_pxParent;
};

struct SearchHeapEntry
{
    u32 m_uSortKey;
    u32 m_uWaypointID;
};

// Unsigned order of the keys is the numeric order of the floats, so the open list compares
// integers.
inline u32 MakeSortKey(f32 fValue)
{
    u32 uBits;
    static_assert(sizeof(uBits) == sizeof(fValue), "a float is 32 bits");
    __builtin_memcpy(&uBits, &fValue, sizeof(uBits));
    return (uBits & 0x80000000u) ? ~uBits : (uBits | 0x80000000u);
}

struct SearchWorkspace
{
    SearchWorkspace();
    ~SearchWorkspace();
    SearchWorkspace(const SearchWorkspace&) = delete;
    SearchWorkspace& operator=(const SearchWorkspace&) = delete;

    // Makes the arrays for uCapacity waypoints (nothing to do at the capacity held); false,
    // with none held, when they cannot be had.
    bool Resize(u32 uCapacity);
    void FreeArrays();

    // The open list: a binary min-heap from index 1 by sort key of g + h. Every operation
    // writes each moved entry's new position into its node.
    void Push(SearchNode& rxNode);
    // After the node's total changed while it is in the list.
    void Update(SearchNode& rxNode);
    // Null when the list is empty.
    SearchNode* Pop();

    // One per waypoint, by id.
    SearchNode* m_pxNodes;
    Kelto_Collection_BitSet_Dynamic m_xVisited;
    // Capacity + 1 entries.
    SearchHeapEntry* m_pxOpenList;
    u32 m_uOpenCount;
    u32 m_uCapacity;
    bool m_bInUse;

private:
    void SiftDown(u32 uPosition, SearchHeapEntry xEntry);
    void Place(u32 uPosition, const SearchHeapEntry& xEntry)
    {
        m_pxOpenList[uPosition] = xEntry;
        m_pxNodes[xEntry.m_uWaypointID].m_uHeapPosition = uPosition;
    }
};

// The unused workspace that fits uCapacity waypoints with the least to spare, or a new one;
// marked in use with its visited set and open list emptied. Null when no memory could be had.
SearchWorkspace* AcquireSearchWorkspace(u32 uCapacity);
// Back to the pool, its arrays kept.
void ReleaseSearchWorkspace(SearchWorkspace* pxWorkspace);
// Destroys every workspace (the level's navigation data go). A search that held one finds it
// gone and never touches it again.
void FreeSearchWorkspaces();
u32 GetNumSearchWorkspaces();
// Raised by FreeSearchWorkspaces: a workspace taken under another generation is gone.
u32 GetSearchWorkspaceGeneration();

// A workspace a search holds between its steps. It is forgotten, not touched, when the pool
// was freed since it was taken (the level's navigation data went).
class HeldSearchWorkspace
{
public:
    HeldSearchWorkspace() : m_pxWorkspace(nullptr), m_uGeneration(0) {}
    ~HeldSearchWorkspace() { Release(); }
    HeldSearchWorkspace(const HeldSearchWorkspace&) = delete;
    HeldSearchWorkspace& operator=(const HeldSearchWorkspace&) = delete;

    // Null when none is held.
    SearchWorkspace* Get()
    {
        if (m_pxWorkspace && m_uGeneration != GetSearchWorkspaceGeneration())
            m_pxWorkspace = nullptr;
        return m_pxWorkspace;
    }
    // Releases any held one first; null when none could be had.
    SearchWorkspace* Acquire(u32 uCapacity)
    {
        Release();
        m_pxWorkspace = AcquireSearchWorkspace(uCapacity);
        m_uGeneration = GetSearchWorkspaceGeneration();
        return m_pxWorkspace;
    }
    void Release()
    {
        ReleaseSearchWorkspace(Get());
        m_pxWorkspace = nullptr;
    }

private:
    SearchWorkspace* m_pxWorkspace;
    u32 m_uGeneration;
};

// What the search hands every hook.
struct SearchData
{
    u16 m_usCurrentWaypointID = KELTO_INVALID_WAYPOINT_ID;
    const Kelto_AI_NavVertex* m_pxCurrentWP = nullptr;
    // The connection being examined.
    const Kelto_AI_NavConnection* m_pxLink = nullptr;
    u16 m_usNextWaypointID = KELTO_INVALID_WAYPOINT_ID;
    const Kelto_AI_NavVertex* m_pxNextWP = nullptr;
    SearchNode* m_pxCurrentNode = nullptr;
};

class AStarFunctor : public WaypointSearchFunctor
{
public:
    AStarFunctor();
    ~AStarFunctor() override;

    bool IsOfType(u32 uTypeID) const override;
    // The waypoint search test, a start waypoint, and an empty path of the caller's.
    bool CanStart() override;
    u32 Start() override;
    // At most max(uIterations, 1) expansions.
    u32 Step(u32 uIterations) override;
    u32 Stop() override;
    bool NeedsRestart(const Kelto_Collection_LinkedList<u32>& rxChangedWaypoints) override;

    // A non-finite answer counts as 0.
    virtual f32 CalculateHeuristic(const SearchData& rxSearchData) = 0;
    virtual bool ShouldIgnoreLink(const SearchData& rxSearchData);
    // A negative or non-finite cost makes the connection impassable.
    virtual f32 CalculateTraversalCost(const SearchData& rxSearchData) = 0;
    virtual bool IsGoal(const SearchData& rxSearchData) = 0;
    // Stores each step's connection index and adds the start position at the head.
    virtual bool Finish();
    virtual Kelto_Vector_3 GetStartPosition() = 0;

    // Not owned; must be empty when the search starts.
    void SetPath(Path* pxPath) { m_pxPath = pxPath; }
    Path* GetPath() const { return m_pxPath; }
    u32 GetChangeStamp() const { return m_uChangeStamp; }

protected:
    // The waypoint's record in the table of this search; null for an id outside it.
    const Kelto_AI_NavVertex* FindWaypoint(u16 usWaypointID) const
    {
        return m_pxWaypoints && usWaypointID < m_usNumWaypoints ? m_pxWaypoints + usWaypointID : nullptr;
    }

    u16 m_usStartWaypointID;
    Path* m_pxPath;

private:
    SearchWorkspace* HeldWorkspace() { return m_xWorkspace.Get(); }
    void ReleaseWorkspace() { m_xWorkspace.Release(); }
    // Adds the waypoint chain from the start to the goal node at the path's head.
    bool BuildPath(const SearchNode& rxGoal);
    // The search ends; the workspace goes back.
    u32 End(u32 uStatus);

    HeldSearchWorkspace m_xWorkspace;
    u32 m_uChangeStamp;
};
} // namespace Kelto_Navigation

#endif
