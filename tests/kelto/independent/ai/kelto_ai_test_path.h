#ifndef KELTO_AI_TEST_PATH_H
#define KELTO_AI_TEST_PATH_H

// Paths built in tests, and the fixture that checks every path node went back to the pool.

#include <gtest/gtest.h>

#include <vector>

#include "kelto/independent/ai/kelto_navigation_astar.h"
#include "kelto/independent/ai/kelto_navigation_path.h"
#include "kelto/independent/core/kelto_mempool.h"
#include "tests/kelto/independent/ai/kelto_ai_test_graph.h"

namespace kelto_ai_test
{
inline Kelto_Navigation::PathPoint FreePoint(f32 x, f32 y, f32 z)
{
    return Kelto_Navigation::PathPoint(KELTO_INVALID_WAYPOINT_ID, Kelto_Navigation::PATHPOINT_NO_LINK, 0,
                                       Kelto_Vector_3(x, y, z));
}

inline void AddPoints(Kelto_Navigation::Path& rxPath, const std::vector<Kelto_Vector_3>& axPoints)
{
    for (const Kelto_Vector_3& x : axPoints)
        ASSERT_NE(rxPath.AddTail(FreePoint(x.x, x.y, x.z)), nullptr);
}

// The waypoint ids of a path's points, head to tail.
inline std::vector<u16> PathWaypoints(const Kelto_Navigation::Path& rxPath)
{
    std::vector<u16> aus;
    for (const Kelto_Navigation::PathPointNode* p = rxPath.GetHead(); p; p = p->GetNext())
        aus.push_back(p->GetValue().m_usWaypointID);
    return aus;
}

// Paths of the test body are gone by TearDown: every node must be back in the pool, and
// every workspace free.
class PathPoolTest : public NavigationGraphTest
{
protected:
    void TearDown() override
    {
        Kelto_MemPool* pxPool = Kelto_Navigation::GetPathPointPool();
        ASSERT_NE(pxPool, nullptr);
        EXPECT_TRUE(pxPool->IsEmpty()) << pxPool->GetNumAllocated() << " path points still out";
        Kelto_Navigation::FreeSearchWorkspaces();
        NavigationGraphTest::TearDown();
        EXPECT_EQ(Kelto_Navigation::GetPathPointPool(), nullptr);
    }
};
} // namespace kelto_ai_test

#endif
