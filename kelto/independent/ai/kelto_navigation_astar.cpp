/*
 * Runs an A* search in slices and owns the pool of workspaces that searches borrow. Start takes a
 * workspace and pushes the start node; Step pops the node with the lowest g + h, relaxes its
 * connections and keeps its progress in the workspace until the next call. Once the goal is
 * popped, BuildPath follows the parent pointers and Finish adds connection indices and the start
 * position. End then returns the workspace to the pool, so parent chains must be read before it.
 * Freeing the pool raises a generation number, by which a running search learns that its workspace
 * is gone.
 */
#include "kelto/independent/ai/kelto_navigation_astar.h"

#include <cmath>

#include "kelto/independent/ai/kelto_ai_navigation_system.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"

namespace
{
Kelto_LinkList<Kelto_Navigation::SearchWorkspace*> s_xWorkspacePool;
u32 s_uWorkspaceGeneration = 1;
} // namespace

// ---------------------------------------------------------------------------
// Workspaces

Kelto_Navigation::SearchWorkspace::SearchWorkspace()
    : m_pxNodes(nullptr), m_pxOpenList(nullptr), m_uOpenCount(0), m_uCapacity(0), m_bInUse(false)
{
}

Kelto_Navigation::SearchWorkspace::~SearchWorkspace()
{
    FreeArrays();
}

void Kelto_Navigation::SearchWorkspace::FreeArrays()
{
    delete[] m_pxNodes;
    m_pxNodes = nullptr;
    delete[] m_pxOpenList;
    m_pxOpenList = nullptr;
    m_xVisited.Destroy();
    m_uOpenCount = 0;
    m_uCapacity = 0;
}

bool Kelto_Navigation::SearchWorkspace::Resize(u32 uCapacity)
{
    if (uCapacity == m_uCapacity)
        return true;
    FreeArrays();
    if (uCapacity == 0)
        return true;
    // The open list needs uCapacity + 1 entries, a sum that would wrap to 0 here.
    if (uCapacity == 0xFFFFFFFFu)
        return false;
    m_pxNodes = KELTO_NEW SearchNode[uCapacity];
    m_pxOpenList = KELTO_NEW SearchHeapEntry[uCapacity + 1];
    if (!m_pxNodes || !m_pxOpenList || !m_xVisited.Resize(uCapacity, false, true))
    {
        FreeArrays();
        return false;
    }
    // Set after all three allocations succeeded, so a non-zero capacity means usable arrays. The
    // ids are written once here, and Push, Pop and BuildPath rely on them in every later search.
    m_uCapacity = uCapacity;
    for (u32 u = 0; u < uCapacity; ++u)
        m_pxNodes[u].m_uWaypointID = u;
    return true;
}

// Moves a hole down from uPosition, lifting the smaller of its children (2n and 2n + 1) into it
// until xEntry fits, and writes xEntry once at the end.
void Kelto_Navigation::SearchWorkspace::SiftDown(u32 uPosition, SearchHeapEntry xEntry)
{
    for (;;)
    {
        u32 uChild = uPosition * 2;
        if (uChild > m_uOpenCount)
            break;
        if (uChild + 1 <= m_uOpenCount && m_pxOpenList[uChild + 1].m_uSortKey < m_pxOpenList[uChild].m_uSortKey)
            ++uChild;
        if (m_pxOpenList[uChild].m_uSortKey >= xEntry.m_uSortKey)
            break;
        Place(uPosition, m_pxOpenList[uChild]);
        uPosition = uChild;
    }
    Place(uPosition, xEntry);
}

void Kelto_Navigation::SearchWorkspace::Push(SearchNode& rxNode)
{
    // Every waypoint is in the list at most once, so capacity entries always suffice.
    if (m_uOpenCount >= m_uCapacity)
    {
        KELTO_ASSERT(m_uOpenCount < m_uCapacity, "Kelto_Navigation::SearchWorkspace::Push - the open list is full");
        return;
    }
    const SearchHeapEntry xEntry = {MakeSortKey(rxNode.m_fG + rxNode.m_fH), rxNode.m_uWaypointID};
    u32 uPosition = ++m_uOpenCount;
    // An entry rises above every ancestor whose key is not smaller: of equal totals the newest
    // is taken first.
    while (uPosition > 1 && m_pxOpenList[uPosition / 2].m_uSortKey >= xEntry.m_uSortKey)
    {
        Place(uPosition, m_pxOpenList[uPosition / 2]);
        uPosition /= 2;
    }
    Place(uPosition, xEntry);
}

// Works in either direction: a lower g usually raises the entry, but the heuristic is asked again
// too, so the total may also grow. After a rise, SiftDown finds no smaller child and just places
// the entry.
void Kelto_Navigation::SearchWorkspace::Update(SearchNode& rxNode)
{
    const SearchHeapEntry xEntry = {MakeSortKey(rxNode.m_fG + rxNode.m_fH), rxNode.m_uWaypointID};
    u32 uPosition = rxNode.m_uHeapPosition;
    while (uPosition > 1 && xEntry.m_uSortKey < m_pxOpenList[uPosition / 2].m_uSortKey)
    {
        Place(uPosition, m_pxOpenList[uPosition / 2]);
        uPosition /= 2;
    }
    SiftDown(uPosition, xEntry);
}

Kelto_Navigation::SearchNode* Kelto_Navigation::SearchWorkspace::Pop()
{
    if (m_uOpenCount == 0)
        return nullptr;
    const SearchHeapEntry xTop = m_pxOpenList[1];
    const SearchHeapEntry xLast = m_pxOpenList[m_uOpenCount];
    // Lowered first so that SiftDown does not take the vacated last slot for a child.
    --m_uOpenCount;
    if (m_uOpenCount > 0)
        SiftDown(1, xLast);
    SearchNode& rxNode = m_pxNodes[xTop.m_uWaypointID];
    // Position 0 tells Step that the node is closed, so a cheaper route pushes it again instead of
    // updating it.
    rxNode.m_uHeapPosition = 0;
    return &rxNode;
}

// Best fit over the free workspaces: with 300 and 500 free, a request for 200 gets the 300 one,
// and a request for 600 makes a new one. Those that are too small are left as they are, not grown.
Kelto_Navigation::SearchWorkspace* Kelto_Navigation::AcquireSearchWorkspace(u32 uCapacity)
{
    SearchWorkspace* pxBest = nullptr;
    for (Kelto_LinkList_Node<SearchWorkspace*>* pxNode = s_xWorkspacePool.GetHead(); pxNode; pxNode = pxNode->GetNext())
    {
        SearchWorkspace* pxWorkspace = pxNode->GetValue();
        if (pxWorkspace->m_bInUse || pxWorkspace->m_uCapacity < uCapacity)
            continue;
        if (!pxBest || pxWorkspace->m_uCapacity < pxBest->m_uCapacity)
            pxBest = pxWorkspace;
    }
    if (!pxBest)
    {
        pxBest = KELTO_NEW SearchWorkspace();
        if (!pxBest)
            return nullptr;
        Kelto_LinkList_Node<SearchWorkspace*>* pxNode = s_xWorkspacePool.AddTail(pxBest);
        if (!pxNode || !pxBest->Resize(uCapacity))
        {
            if (pxNode)
                s_xWorkspacePool.RemoveNode(pxNode);
            delete pxBest;
            return nullptr;
        }
    }
    pxBest->m_bInUse = true;
    // The nodes still hold the previous search's values. These count only once the visited bit is
    // set, so clearing the bits is enough and the nodes need no reset.
    pxBest->m_xVisited.SetAll(false);
    pxBest->m_uOpenCount = 0;
    return pxBest;
}

void Kelto_Navigation::ReleaseSearchWorkspace(SearchWorkspace* pxWorkspace)
{
    if (pxWorkspace)
        pxWorkspace->m_bInUse = false;
}

// Deletes workspaces even while searches hold them. The new generation number tells the holders;
// comparing addresses would not do, since a later workspace may be allocated at the same one.
void Kelto_Navigation::FreeSearchWorkspaces()
{
    for (Kelto_LinkList_Node<SearchWorkspace*>* pxNode = s_xWorkspacePool.GetHead(); pxNode; pxNode = pxNode->GetNext())
        delete pxNode->GetValue();
    s_xWorkspacePool.RemoveAll();
    ++s_uWorkspaceGeneration;
}

u32 Kelto_Navigation::GetNumSearchWorkspaces()
{
    return s_xWorkspacePool.GetCount();
}

u32 Kelto_Navigation::GetSearchWorkspaceGeneration()
{
    return s_uWorkspaceGeneration;
}

// ---------------------------------------------------------------------------
// A*

Kelto_Navigation::AStarFunctor::AStarFunctor()
    : m_usStartWaypointID(KELTO_INVALID_WAYPOINT_ID),
      m_pxPath(nullptr),
      m_uChangeStamp(0)
{
}

Kelto_Navigation::AStarFunctor::~AStarFunctor()
{
    ReleaseWorkspace();
}

bool Kelto_Navigation::AStarFunctor::IsOfType(u32 uTypeID) const
{
    return uTypeID == FUNCTOR_TYPE_ASTAR || WaypointSearchFunctor::IsOfType(uTypeID);
}

// BuildPath adds at the path's head, so leftover points would end up behind the new goal; a caller
// reusing a path must empty it first.
bool Kelto_Navigation::AStarFunctor::CanStart()
{
    return WaypointSearchFunctor::CanStart() && m_usStartWaypointID != KELTO_INVALID_WAYPOINT_ID && m_pxPath &&
           m_pxPath->GetCount() == 0;
}

u32 Kelto_Navigation::AStarFunctor::End(u32 uStatus)
{
    ReleaseWorkspace();
    m_uStatus = uStatus;
    return uStatus;
}

namespace
{
// A heuristic of a hook's own arithmetic that is not finite would make the totals of the
// open list meaningless.
f32 FiniteHeuristic(Kelto_Navigation::AStarFunctor& rxFunctor, const Kelto_Navigation::SearchData& rxSearchData)
{
    const f32 fHeuristic = rxFunctor.CalculateHeuristic(rxSearchData);
    return std::isfinite(fHeuristic) ? fHeuristic : 0.0f;
}
} // namespace

u32 Kelto_Navigation::AStarFunctor::Start()
{
    // A restart without a Stop must not keep the workspace of the search before.
    ReleaseWorkspace();
    m_uStatus = STATUS_WORKING;
    if (!CanStart())
        return End(STATUS_FAILED);
    m_uChangeStamp = static_cast<u32>(Kelto_AI_Navigation_System::GetNavigationChangeCounter());
    SearchData xSearchData;
    xSearchData.m_usCurrentWaypointID = m_usStartWaypointID;
    xSearchData.m_pxCurrentWP = FindWaypoint(m_usStartWaypointID);
    if (!xSearchData.m_pxCurrentWP)
        return End(STATUS_FAILED);
    // No workspace has been taken yet, so IsGoal must cope with a null m_pxCurrentNode in this
    // call.
    if (IsGoal(xSearchData))
    {
        if (!m_pxPath->AddHead(PathPoint(m_usStartWaypointID, PATHPOINT_NO_LINK, PATHPOINT_FLAG_WAYPOINT,
                                         xSearchData.m_pxCurrentWP->GetPosition())))
            return End(STATUS_FAILED);
        return End(Finish() ? STATUS_COMPLETE : STATUS_FAILED);
    }
    SearchWorkspace* pxWorkspace = m_xWorkspace.Acquire(m_usNumWaypoints);
    if (!pxWorkspace)
        return End(STATUS_FAILED);
    SearchNode& rxStart = pxWorkspace->m_pxNodes[m_usStartWaypointID];
    pxWorkspace->m_xVisited.Set(m_usStartWaypointID, true);
    rxStart.m_fG = 0.0f;
    rxStart.m_pxParent = nullptr;
    xSearchData.m_pxCurrentNode = &rxStart;
    rxStart.m_fH = FiniteHeuristic(*this, xSearchData);
    pxWorkspace->Push(rxStart);
    return m_uStatus;
}

u32 Kelto_Navigation::AStarFunctor::Step(u32 uIterations)
{
    if (m_uStatus != STATUS_WORKING)
        return m_uStatus;
    SearchWorkspace* pxWorkspace = HeldWorkspace();
    // The level's navigation data went (or were replaced) since the search started.
    const bool bTableCurrent = m_usNumWaypoints == Kelto_AI_Navigation_System::GetNumberOfWaypoints() &&
                               m_pxWaypoints == Kelto_AI_Navigation_System::GetWaypoint(0);
    if (!pxWorkspace || !bTableCurrent)
        return End(STATUS_FAILED);

    u32 uBudget = uIterations > 1 ? uIterations : 1;
    SearchNode* pxGoal = nullptr;
    while (uBudget > 0)
    {
        --uBudget;
        SearchNode* pxCurrent = pxWorkspace->Pop();
        // An empty open list means that everything reachable was expanded without meeting the
        // goal.
        if (!pxCurrent)
            return End(STATUS_FAILED);
        const u16 usCurrent = static_cast<u16>(pxCurrent->m_uWaypointID);
        const Kelto_AI_NavVertex* pxCurrentWP = m_pxWaypoints + usCurrent;
        SearchData xSearchData;
        xSearchData.m_usCurrentWaypointID = usCurrent;
        xSearchData.m_pxCurrentWP = pxCurrentWP;
        xSearchData.m_pxCurrentNode = pxCurrent;
        // The goal is tested when popped, not when first reached, because a cheaper route to it
        // may still be open. With a heuristic that never overestimates, the popped total is the
        // lowest possible.
        if (IsGoal(xSearchData))
        {
            pxGoal = pxCurrent;
            break;
        }
        const u32 uNumConnections = pxCurrentWP->GetNumConnections();
        for (u32 uLink = 0; uLink < uNumConnections; ++uLink)
        {
            const Kelto_AI_NavConnection* pxLink = pxCurrentWP->GetConnection(uLink);
            const u16 usTarget = pxLink ? pxLink->GetTarget() : KELTO_INVALID_WAYPOINT_ID;
            const Kelto_AI_NavVertex* pxTargetWP = FindWaypoint(usTarget);
            if (!pxTargetWP)
                continue;
            // Set again for every connection, since the heuristic call further down leaves the
            // current fields describing the previous connection's target.
            xSearchData.m_usCurrentWaypointID = usCurrent;
            xSearchData.m_pxCurrentWP = pxCurrentWP;
            xSearchData.m_pxCurrentNode = pxCurrent;
            xSearchData.m_pxLink = pxLink;
            xSearchData.m_usNextWaypointID = usTarget;
            xSearchData.m_pxNextWP = pxTargetWP;
            if (ShouldIgnoreLink(xSearchData))
                continue;
            SearchNode& rxTarget = pxWorkspace->m_pxNodes[usTarget];
            const bool bSeen = pxWorkspace->m_xVisited.Get(usTarget);
            if (bSeen && pxCurrent->m_fG >= rxTarget.m_fG)
                continue;
            const f32 fCost = CalculateTraversalCost(xSearchData);
            // Negative, NaN and infinite costs alike: a NaN would make every later comparison
            // false and reopen nodes for ever.
            if (!(fCost >= 0.0f) || !std::isfinite(fCost))
                continue;
            // With g 10 here and a cost of 3, a target held at 15 is rerouted at 13, while one
            // held at 13 is left alone. Refusing equal costs also stops zero-cost loops from
            // reopening nodes without end.
            const f32 fG = pxCurrent->m_fG + fCost;
            if (bSeen && fG >= rxTarget.m_fG)
                continue;
            // The heuristic is asked about the target.
            xSearchData.m_usCurrentWaypointID = usTarget;
            xSearchData.m_pxCurrentWP = pxTargetWP;
            xSearchData.m_pxCurrentNode = &rxTarget;
            rxTarget.m_pxParent = pxCurrent;
            rxTarget.m_fG = fG;
            rxTarget.m_fH = FiniteHeuristic(*this, xSearchData);
            if (!bSeen)
            {
                pxWorkspace->m_xVisited.Set(usTarget, true);
                pxWorkspace->Push(rxTarget);
            }
            else if (rxTarget.m_uHeapPosition != 0)
            {
                // Still open, so its entry moves within the list; a second push would break the
                // once-per-waypoint rule on which the list's size rests.
                pxWorkspace->Update(rxTarget);
            }
            else
            {
                // Already expanded, then reached more cheaply, as can happen when the heuristic
                // drops by more than a connection's cost. It is expanded again so that the saving
                // reaches the nodes behind it.
                pxWorkspace->Push(rxTarget);
            }
        }
    }
    if (!pxGoal)
        return m_uStatus;
    // Must run before End: the parent chain lies in the workspace, which another search may take
    // once it is released.
    if (!BuildPath(*pxGoal))
        return End(STATUS_FAILED);
    return End(Finish() ? STATUS_COMPLETE : STATUS_FAILED);
}

bool Kelto_Navigation::AStarFunctor::BuildPath(const SearchNode& rxGoal)
{
    // Parents form a tree under non-negative costs; the bound only guards against a chain
    // that is not one.
    u32 uLeft = m_usNumWaypoints;
    // For goal 9 with parent 4 and start 2, the points go in as 9, 4, 2, each at the head, and the
    // path reads 2, 4, 9. A failure empties the path, so no partial route remains.
    for (const SearchNode* pxNode = &rxGoal; pxNode; pxNode = pxNode->m_pxParent)
    {
        const u16 usWaypoint = static_cast<u16>(pxNode->m_uWaypointID);
        if (uLeft-- == 0 || !m_pxPath->AddHead(PathPoint(usWaypoint, PATHPOINT_NO_LINK, PATHPOINT_FLAG_WAYPOINT,
                                                         m_pxWaypoints[usWaypoint].GetPosition())))
        {
            m_pxPath->RemoveAll();
            return false;
        }
    }
    return true;
}

bool Kelto_Navigation::AStarFunctor::Finish()
{
    m_uChangeStamp = static_cast<u32>(Kelto_AI_Navigation_System::GetNavigationChangeCounter());
    if (!m_pxPath)
        return false;
    bool bLinks = true;
    // Pairs each point with its successor; the last one keeps PATHPOINT_NO_LINK. This has to
    // precede the AddHead below, because the start position is not joined to the head by a
    // connection.
    for (PathPointNode* pxNode = m_pxPath->GetHead(); pxNode && pxNode->GetNext(); pxNode = pxNode->GetNext())
    {
        PathPoint& rxPoint = pxNode->GetValue();
        const u16 usNext = pxNode->GetNext()->GetValue().m_usWaypointID;
        const Kelto_AI_NavVertex* pxWaypoint = Kelto_AI_Navigation_System::GetWaypoint(rxPoint.m_usWaypointID);
        bool bFound = false;
        const u32 uNumConnections = pxWaypoint ? pxWaypoint->GetNumConnections() : 0;
        for (u8 ucLink = 0; ucLink < uNumConnections; ++ucLink)
        {
            // The first match is taken if several connections lead to the next waypoint. A pair
            // without one makes Finish fail, though the remaining pairs are still filled in.
            if (pxWaypoint->GetConnection(ucLink)->GetTarget() == usNext)
            {
                rxPoint.m_ucLinkIndex = ucLink;
                bFound = true;
                break;
            }
        }
        bLinks = bLinks && bFound;
    }
    bool bStart = true;
    if (PathPointNode* pxHead = m_pxPath->GetHead())
    {
        const u16 usHead = pxHead->GetValue().m_usWaypointID;
        const Kelto_AI_NavVertex* pxWaypoint = Kelto_AI_Navigation_System::GetWaypoint(usHead);
        const Kelto_Vector_3 xStart = GetStartPosition();
        // The extra point carries the head's id when the start lies within that waypoint,
        // otherwise the invalid id; its flags are 0, which tells it from the points BuildPath
        // added.
        const u16 usStart = pxWaypoint && pxWaypoint->ContainsPoint(xStart) ? usHead : KELTO_INVALID_WAYPOINT_ID;
        bStart = pxWaypoint && m_pxPath->AddHead(PathPoint(usStart, PATHPOINT_NO_LINK, 0, xStart));
    }
    return bLinks && bStart;
}

// Also reports STATUS_COMPLETE for a search cut short, so that status alone does not prove a
// route: points are added to the path once the goal is found.
u32 Kelto_Navigation::AStarFunctor::Stop()
{
    return End(STATUS_COMPLETE);
}

bool Kelto_Navigation::AStarFunctor::NeedsRestart(const Kelto_Collection_LinkedList<u32>& rxChangedWaypoints)
{
    if (static_cast<u32>(Kelto_AI_Navigation_System::GetNavigationChangeCounter()) == m_uChangeStamp ||
        m_uStatus != STATUS_WORKING)
        return false;
    const SearchWorkspace* pxWorkspace = HeldWorkspace();
    if (!pxWorkspace)
        return true;
    for (Kelto_Collection_LinkedList<u32>::Iterator xIt = rxChangedWaypoints.Begin(); xIt.IsValid(); xIt.Next())
    {
        const u32 uWaypoint = *xIt.GetData();
        // An unvisited waypoint has not been expanded, so its connections will be read in their
        // new state anyway. The capacity test keeps ids beyond the bit set from being looked up.
        if (uWaypoint < pxWorkspace->m_uCapacity && pxWorkspace->m_xVisited.Get(uWaypoint))
            return true;
    }
    return false;
}

// The default filter leaves the decision to the search's test parameters; a missing link counts as
// one to ignore.
bool Kelto_Navigation::AStarFunctor::ShouldIgnoreLink(const SearchData& rxSearchData)
{
    KELTO_ASSERT(rxSearchData.m_pxLink, "Kelto_Navigation::AStarFunctor::ShouldIgnoreLink - we must have a link");
    return !rxSearchData.m_pxLink || !GetTestParams().IsLinkValid(*rxSearchData.m_pxLink);
}
