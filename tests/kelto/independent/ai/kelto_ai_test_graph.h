#ifndef KELTO_AI_TEST_GRAPH_H
#define KELTO_AI_TEST_GRAPH_H

// Graphs built in the test and installed in the navigation system, no level file.

#include <gtest/gtest.h>

#include <vector>

#include "kelto/independent/ai/kelto_ai_navigation_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_navigation.h"

namespace kelto_ai_test
{
// Normal table entry 252: the world's up, (0, -1, 0).
static const u8 UP_NORMAL = 252;

struct WaypointDesc
{
    Kelto_Vector_3 xPosition;
    f32 fRadius = 1.0f;
    std::vector<u16> ausTargets;
    u16 usGroup = 0;
    u16 usFlags = 0;
    u8 ucNormal = UP_NORMAL;
    // Connection flags, one per target (0 when shorter).
    std::vector<u16> ausLinkFlags;
};

inline Kelto_Chunk_NavigationStorage MakeGraph(const std::vector<WaypointDesc>& axSpecs)
{
    Kelto_Chunk_NavigationStorage x;
    u32 uConnections = 0;
    for (const WaypointDesc& w : axSpecs)
        uConnections += (u32)w.ausTargets.size();
    x.m_axWaypoints.resize(axSpecs.size());
    x.m_axConnections.resize(uConnections);
    x.m_aucWeights.assign(axSpecs.size(), 0);
    u32 uNext = 0;
    for (size_t i = 0; i < axSpecs.size(); ++i)
    {
        const WaypointDesc& w = axSpecs[i];
        Kelto_AI_NavVertex& v = x.m_axWaypoints[i];
        v.m_xPosition = w.xPosition;
        v.SetRadius(w.fRadius);
        v.m_usGroupID = w.usGroup;
        v.m_usFlags = w.usFlags;
        v.m_ucNormalIndex = w.ucNormal;
        v.m_ucNumConnections = (u8)w.ausTargets.size();
        v.m_pxFirstConnection = w.ausTargets.empty() ? nullptr : &x.m_axConnections[uNext];
        for (size_t k = 0; k < w.ausTargets.size(); ++k)
        {
            Kelto_AI_NavConnection& c = x.m_axConnections[uNext++];
            c.m_usTarget = w.ausTargets[k];
            c.m_usFlags = k < w.ausLinkFlags.size() ? w.ausLinkFlags[k] : 0;
            c.SetLength((axSpecs[w.ausTargets[k]].xPosition - w.xPosition).Magnitude());
        }
    }
    x.m_bLoaded = !axSpecs.empty();
    return x;
}

// The navigation system running with a graph of the test's own.
class NavigationGraphTest : public ::testing::Test
{
protected:
    void SetUp() override { Kelto_AI_Navigation_System::Initialise(); }
    void TearDown() override
    {
        Kelto_AI_Navigation_System::SetBlockChangeCallback(nullptr);
        Kelto_AI_Navigation_System::SetWaypointingDistance(0.0f);
        Kelto_AI_Navigation_System::Shutdown();
    }
    // Installs the graph; with bTree, builds its BVH (renumbering it to the leaf order).
    static void Install(const std::vector<WaypointDesc>& axSpecs, bool bTree = true)
    {
        Kelto_AI_Navigation_System::Clear();
        ASSERT_TRUE(Kelto_AI_Navigation_System::InstallNavigationData(MakeGraph(axSpecs)));
        if (bTree)
            Kelto_AI_Navigation_System::GetInstance()->BuildWaypointTree();
    }
};
} // namespace kelto_ai_test

#endif
