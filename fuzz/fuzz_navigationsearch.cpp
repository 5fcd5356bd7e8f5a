// The navigation search from arbitrary bytes: a path point's saved block, then a waypoint graph
// (waypoint count, positions, connections with their lengths and flags, weights) with a start
// and a goal, searched by A* at once or in slices of fuzzed sizes, stopped, restarted or
// robbed of its workspace on the way. Every search ends, a found path is valid and leads from
// the start position over connected waypoints to the goal, and afterwards no path point and
// no search workspace is left.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "fuzz/fuzz_navigation_support.h"
#include "fuzz/fuzz_support.h"
#include "kelto/independent/ai/kelto_ai_navigation_system.h"
#include "kelto/independent/ai/kelto_navigation_astar.h"
#include "kelto/independent/ai/kelto_navigation_path.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_navigation.h"
#include "kelto/independent/core/kelto_mempool.h"
#include "tests/kelto/independent/ai/kelto_ai_test_pathfind.h"

namespace
{
using kelto_fuzz::FuzzBytes;
using kelto_fuzz::InstallFuzzGraph;

// Connections flagged "blank" cost whatever a hook's arithmetic might give; the heuristic is
// scaled, which makes it inconsistent and the search reopen waypoints.
class FuzzPathFind : public kelto_ai_test::TestPathFind
{
public:
    f32 CalculateTraversalCost(const Kelto_Navigation::SearchData& rxData) override
    {
        if (rxData.m_pxLink->GetFlags() & Kelto_AI_NavConnection::FLAG_BLANK)
        {
            static const f32 afOdd[] = {std::numeric_limits<f32>::quiet_NaN(), -std::numeric_limits<f32>::quiet_NaN(),
                                        std::numeric_limits<f32>::infinity(), -1.0f, 0.0f, 3.0e38f};
            return afOdd[rxData.m_usNextWaypointID % (sizeof(afOdd) / sizeof(afOdd[0]))];
        }
        return TestPathFind::CalculateTraversalCost(rxData);
    }
    f32 CalculateHeuristic(const Kelto_Navigation::SearchData& rxData) override
    {
        if (m_ucHeuristic == 3)
            return std::numeric_limits<f32>::quiet_NaN();
        return TestPathFind::CalculateHeuristic(rxData) * static_cast<f32>(m_ucHeuristic);
    }
    u8 m_ucHeuristic = 1;
};

void FuzzPathPointBlock(const uint8_t* pucData, size_t uSize)
{
    const u32 uBlock = static_cast<u32>(uSize < 24 ? uSize : 24);
    Kelto_Chunk_Memory_Stream xStream(uBlock, static_cast<const void*>(pucData));
    Kelto_Navigation::PathPoint xPoint;
    xPoint.Reset();
    if (!xPoint.ReadConfigFromChunkStream(xStream))
    {
        // Nothing taken: the point keeps its defaults.
        if (xPoint.m_usWaypointID != KELTO_INVALID_WAYPOINT_ID || xPoint.m_ucLinkIndex != 255 || xPoint.m_ucFlags != 0 ||
            xPoint.m_xPosition != Kelto_Vector_3(0.0f, 0.0f, 0.0f))
            __builtin_trap();
        return;
    }
    // Read whole: the 20 bytes come back as they were.
    if (xStream.GetPosition() != 20)
        __builtin_trap();
    Kelto_Chunk_Memory_Stream xOut(32, true);
    xPoint.WriteConfigToChunkStream(xOut);
    if (xOut.GetPosition() != 20 || std::memcmp(xOut.GetBuffer(), pucData, 20) != 0)
        __builtin_trap();
}

// A found path: the start position, then waypoints each connected to the next by the
// connection its index names, the last one the goal.
void CheckFoundPath(const Kelto_Navigation::Path& rxPath, u16 usGoal)
{
    using Kelto_Navigation::PathPointNode;
    if (!Kelto_Navigation::ValidatePath(rxPath) || rxPath.GetCount() < 2)
        __builtin_trap();
    const PathPointNode* pxHead = rxPath.GetHead();
    if (pxHead->GetValue().m_ucFlags != 0 || rxPath.GetTail()->GetValue().m_usWaypointID != usGoal)
        __builtin_trap();
    for (const PathPointNode* p = pxHead->GetNext(); p; p = p->GetNext())
    {
        const Kelto_Navigation::PathPoint& rxPoint = p->GetValue();
        const Kelto_AI_NavVertex* pxWaypoint = Kelto_AI_Navigation_System::GetWaypoint(rxPoint.m_usWaypointID);
        if (!pxWaypoint || rxPoint.m_ucFlags != Kelto_Navigation::PATHPOINT_FLAG_WAYPOINT)
            __builtin_trap();
        if (!p->GetNext())
        {
            if (rxPoint.m_ucLinkIndex != 255)
                __builtin_trap();
            break;
        }
        const Kelto_AI_NavConnection* pxLink = pxWaypoint->GetConnection(rxPoint.m_ucLinkIndex);
        if (!pxLink || pxLink->GetTarget() != p->GetNext()->GetValue().m_usWaypointID)
            __builtin_trap();
    }
}

void FuzzSearch(FuzzBytes& rxBytes)
{
    if (!InstallFuzzGraph(rxBytes))
        return;
    const u16 usWaypoints = Kelto_AI_Navigation_System::GetNumberOfWaypoints();
    const u8 ucMode = rxBytes.U8();
    const u16 usStart = static_cast<u16>(rxBytes.U8() % (usWaypoints + 1));
    const u16 usGoal = static_cast<u16>(rxBytes.U8() % usWaypoints);
    {
        Kelto_Navigation::Path xPath;
        FuzzPathFind xSearch;
        xSearch.m_ucHeuristic = (ucMode >> 2) & 3;
        xSearch.SetStartAndGoalWaypoints(usStart == usWaypoints ? KELTO_INVALID_WAYPOINT_ID : usStart, usGoal);
        if (ucMode & 0x10)
            xSearch.SetStartPosition(Kelto_Vector_3(f32(rxBytes.U8()) * 0.5f, 0.0f, f32(rxBytes.U8()) * 0.5f));
        if (ucMode & 0x20)
        {
            Kelto_Navigation::TestParams xParams;
            xParams.m_uLinkFlagMask = rxBytes.U8() & 0x1F;
            xSearch.SetTestParams(xParams);
        }
        xSearch.SetPath(&xPath);
        bool bRobbed = false;
        u32 uStatus = Kelto_Navigation::STATUS_FAILED;
        if ((ucMode & 3) == 0)
        {
            uStatus = xSearch.Run();
        }
        else
        {
            uStatus = xSearch.Start();
            // Every waypoint expanded at most once per cheaper way to it: far below this.
            u32 uPasses = 0;
            while (uStatus == Kelto_Navigation::STATUS_WORKING)
            {
                if (++uPasses > 1000000)
                    __builtin_trap();
                const u8 ucSlice = rxBytes.U8();
                if ((ucMode & 3) == 2 && ucSlice == 0xFF)
                {
                    // A stop and a fresh start of the same search.
                    xSearch.Stop();
                    if (xSearch.GetStatus() != Kelto_Navigation::STATUS_COMPLETE || xPath.GetCount() != 0)
                        __builtin_trap();
                    uStatus = xSearch.Start();
                    continue;
                }
                if ((ucMode & 3) == 3 && ucSlice == 0xFE && !bRobbed)
                {
                    // The level's workspaces go while the search is under way.
                    Kelto_Navigation::FreeSearchWorkspaces();
                    bRobbed = true;
                    Kelto_Collection_LinkedList<u32> xChanged;
                    xChanged.PushBack(usStart);
                    xSearch.NeedsRestart(xChanged);
                    if (xSearch.Step(1) != Kelto_Navigation::STATUS_FAILED)
                        __builtin_trap();
                    uStatus = Kelto_Navigation::STATUS_FAILED;
                    break;
                }
                uStatus = xSearch.Step(ucSlice % 8);
            }
        }
        if (uStatus == Kelto_Navigation::STATUS_COMPLETE)
            CheckFoundPath(xPath, usGoal);
        else if (uStatus != Kelto_Navigation::STATUS_FAILED || xPath.GetCount() != 0)
            __builtin_trap();
    }
    // Both pools are empty once the search and its path are gone.
    if (Kelto_Navigation::GetPathPointPool() && !Kelto_Navigation::GetPathPointPool()->IsEmpty())
        __builtin_trap();
    // Every workspace can be taken again without a new one: none was left in use.
    const u32 uWorkspaces = Kelto_Navigation::GetNumSearchWorkspaces();
    for (u32 u = 0; u < uWorkspaces; ++u)
        if (!Kelto_Navigation::AcquireSearchWorkspace(0))
            __builtin_trap();
    if (Kelto_Navigation::GetNumSearchWorkspaces() != uWorkspaces)
        __builtin_trap();
    Kelto_Navigation::FreeSearchWorkspaces();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kelto_fuzz::StartTarget(nullptr);
    Kelto_AI_Navigation_System::Initialise();
    // Shut down before the memory manager's leak report at exit.
    std::atexit([] { Kelto_AI_Navigation_System::Shutdown(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    if (uSize > 4096)
        return 0;
    FuzzPathPointBlock(pucData, uSize);
    FuzzBytes xBytes(pucData, uSize);
    FuzzSearch(xBytes);
    Kelto_AI_Navigation_System::Clear();
    if (Kelto_Navigation::GetNumSearchWorkspaces() != 0)
        __builtin_trap();
    return 0;
}
