/*
 * Checks the storage side of navigation paths: how a point is written to and read from a chunk
 * stream, how a path keeps its head and tail right while nodes come and go, and how the nodes live
 * in a shared pool. A path takes its nodes from that pool and gives them back when it is
 * destroyed, so several tests end a path on purpose before they look at the pool. The fixture
 * starts and stops the navigation system around a test, and the last test shuts it down early
 * while a path still holds nodes.
 */
#include "kelto/independent/ai/kelto_navigation_path.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_mempool.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/ai/kelto_ai_test_path.h"

using Kelto_Navigation::Path;
using Kelto_Navigation::PathPoint;
using Kelto_Navigation::PathPointNode;
using kelto_ai_test::FreePoint;
using kelto_ai_test::PathPoolTest;

namespace
{
class PathPointTest : public PathPoolTest
{
};

// Compares the floats exactly, which holds because the values used are stored and copied without
// arithmetic.
bool PathPointEqual(const PathPoint& a, const PathPoint& b)
{
    return a.m_usWaypointID == b.m_usWaypointID && a.m_ucLinkIndex == b.m_ucLinkIndex && a.m_ucFlags == b.m_ucFlags &&
           a.m_xPosition == b.m_xPosition;
}
} // namespace

TEST_F(PathPointTest, ConfigBlockIsTwentyBytesAndReadsBackEveryMember)
{
    PathPoint xWritten(0x1234, 7, Kelto_Navigation::PATHPOINT_FLAG_WAYPOINT, Kelto_Vector_3(1.5f, -2.0f, 1.0e6f));
    Kelto_Chunk_Memory_Stream xStream(0u, true);
    xWritten.WriteConfigToChunkStream(xStream);
    // 4 bytes of version, 2 of waypoint ID, 1 of link index, 1 of flags and 3 floats of 4 bytes.
    ASSERT_EQ(xStream.GetPosition(), 20u);
    const u8* puc = xStream.GetBuffer();
    // Version 0, then 0x1234 with its low byte first, link 7 and the waypoint flag, whose value is
    // 1.
    const u8 aucHead[] = {0, 0, 0, 0, 0x34, 0x12, 7, 1};
    EXPECT_EQ(std::memcmp(puc, aucHead, sizeof(aucHead)), 0);
    f32 af[3];
    std::memcpy(af, puc + 8, sizeof(af));
    EXPECT_EQ(af[0], 1.5f);
    EXPECT_EQ(af[1], -2.0f);
    EXPECT_EQ(af[2], 1.0e6f);

    Kelto_Chunk_Memory_Stream xRead(20u, static_cast<const void*>(puc));
    PathPoint xBack;
    // The reset values differ from the written ones in every member, so a member the read skipped
    // could not pass as read.
    xBack.Reset();
    ASSERT_TRUE(xBack.ReadConfigFromChunkStream(xRead));
    EXPECT_TRUE(PathPointEqual(xBack, xWritten));
    EXPECT_EQ(xRead.GetPosition(), 20u);

    PathPoint xReset(1, 2, 3, Kelto_Vector_3(4.0f, 5.0f, 6.0f));
    xReset.Reset();
    EXPECT_TRUE(PathPointEqual(xReset, PathPoint(0xFFFF, 255, 0, Kelto_Vector_3(0.0f, 0.0f, 0.0f))));
}

TEST_F(PathPointTest, ABlockOfAnotherVersionOrCutShortReadsNothingAndAnswersFalse)
{
    PathPoint xSource(3, 4, 1, Kelto_Vector_3(7.0f, 8.0f, 9.0f));
    Kelto_Chunk_Memory_Stream xStream(0u, true);
    xSource.WriteConfigToChunkStream(xStream);
    u8 aucBlock[20];
    std::memcpy(aucBlock, xStream.GetBuffer(), sizeof(aucBlock));
    // Differs from xSource in every member, so even a partly applied read would be seen.
    const PathPoint xBefore(9, 9, 0, Kelto_Vector_3(-1.0f, -1.0f, -1.0f));

    {
        aucBlock[0] = 1; // version 1
        Kelto_TestAssertCapture xAsserts;
        Kelto_Chunk_Memory_Stream xRead(sizeof(aucBlock), static_cast<const void*>(aucBlock));
        PathPoint xPoint = xBefore;
        EXPECT_FALSE(xPoint.ReadConfigFromChunkStream(xRead));
        EXPECT_TRUE(
            xAsserts.Has("Kelto_Navigation::PathPoint::ReadConfigFromChunkStream - unhanded chunk version (1)"));
        EXPECT_TRUE(PathPointEqual(xPoint, xBefore));
        // Only the version word went: the caller stops its own block here.
        EXPECT_EQ(xRead.GetPosition(), 4u);
        // Back to the good version, so that the reads below fail for their length alone.
        aucBlock[0] = 0;
    }
    // 0 and 3 end inside the version, 4 right after it, 8 before the position and 19 one byte
    // short of the end. Even then the point must be unchanged, so members may be assigned only
    // once the whole block has been read.
    for (u32 uSize : {0u, 3u, 4u, 8u, 19u})
    {
        Kelto_TestAssertCapture xAsserts;
        Kelto_Chunk_Memory_Stream xRead(uSize, static_cast<const void*>(aucBlock));
        PathPoint xPoint = xBefore;
        EXPECT_FALSE(xPoint.ReadConfigFromChunkStream(xRead)) << uSize;
        EXPECT_TRUE(PathPointEqual(xPoint, xBefore)) << uSize;
    }
}

TEST_F(PathPointTest, EndsOfOnePointPathsAndInsertionAtTheEnds)
{
    Path xPath;
    PathPointNode* pxOnly = xPath.AddTail(FreePoint(1, 0, 0));
    ASSERT_NE(pxOnly, nullptr);
    EXPECT_EQ(xPath.GetHead(), pxOnly);
    EXPECT_EQ(xPath.GetTail(), pxOnly);
    // Removing the only node has to clear both ends; a stale tail would make the next insertion
    // link to a freed node.
    EXPECT_TRUE(xPath.RemoveNode(pxOnly));
    EXPECT_EQ(xPath.GetHead(), nullptr);
    EXPECT_EQ(xPath.GetTail(), nullptr);
    EXPECT_EQ(xPath.GetCount(), 0u);

    PathPointNode* pxHead = xPath.AddHead(FreePoint(2, 0, 0));
    EXPECT_EQ(xPath.GetTail(), pxHead);
    PathPointNode* pxBefore = xPath.InsertBefore(pxHead, FreePoint(1, 0, 0));
    EXPECT_EQ(xPath.GetHead(), pxBefore);
    EXPECT_EQ(pxBefore->GetNext(), pxHead);
    PathPointNode* pxAfter = xPath.InsertAfter(xPath.GetTail(), FreePoint(3, 0, 0));
    EXPECT_EQ(xPath.GetTail(), pxAfter);
    // A null node means the head or the tail.
    PathPointNode* pxNewHead = xPath.InsertBefore(nullptr, FreePoint(0, 0, 0));
    EXPECT_EQ(pxNewHead, xPath.GetHead());
    PathPointNode* pxNewTail = xPath.InsertAfter(nullptr, FreePoint(4, 0, 0));
    EXPECT_EQ(pxNewTail, xPath.GetTail());
    // The points went in as 2, 1, 3, 0, 4; walking the next pointers must give them in order of x.
    std::vector<f32> afX;
    for (const PathPointNode* p = xPath.GetHead(); p; p = p->GetNext())
        afX.push_back(p->GetValue().m_xPosition.x);
    EXPECT_EQ(afX, (std::vector<f32>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(Kelto_Navigation::ValidatePath(xPath));
}

TEST_F(PathPointTest, FiveHundredPointsFillOneBlockAndTheNextOpensASecond)
{
    Kelto_MemPool* pxPool = Kelto_Navigation::GetPathPointPool();
    ASSERT_NE(pxPool, nullptr);
    EXPECT_EQ(pxPool->GetElementSize(), sizeof(PathPointNode));
    EXPECT_EQ(pxPool->GetElementsPerBlock(), 500u);
    {
        // The inner scope destroys the path, and so returns its nodes, before the pool is checked
        // for being empty.
        Path xPath;
        for (int i = 0; i < 500; ++i)
            ASSERT_NE(xPath.AddTail(FreePoint(f32(i), 0, 0)), nullptr);
        EXPECT_EQ(pxPool->GetNumBlocks(), 1u);
        PathPointNode* pxLast = xPath.AddTail(FreePoint(500, 0, 0));
        EXPECT_EQ(pxPool->GetNumBlocks(), 2u);
        // Counts the nodes in use, not the room in the two blocks, which is 1000.
        EXPECT_EQ(pxPool->GetNumAllocated(), 501u);
        EXPECT_TRUE(Kelto_Navigation::IsPathPointFromPool(pxLast));
        EXPECT_TRUE(Kelto_Navigation::ValidatePath(xPath));
    }
    EXPECT_TRUE(pxPool->IsEmpty());
    // Emptied blocks are released too, not kept for later paths.
    EXPECT_EQ(pxPool->GetNumBlocks(), 0u);
}

TEST_F(PathPointTest, ShutdownWithAPathAliveReportsAndKeepsThePoolForItsLaterFrees)
{
    // Held by pointer so that the test can destroy the path after the shutdown.
    auto pxPath = std::make_unique<Path>();
    ASSERT_NE(pxPath->AddTail(FreePoint(1, 0, 0)), nullptr);
    ASSERT_NE(pxPath->AddTail(FreePoint(2, 0, 0)), nullptr);
    Kelto_MemPool* pxPool = Kelto_Navigation::GetPathPointPool();
    {
        Kelto_TestAssertCapture xAsserts;
        Kelto_Navigation::Shutdown();
        EXPECT_TRUE(xAsserts.Has("Kelto_Navigation::Shutdown - s_pxPathPointsMempool not empty"));
        EXPECT_TRUE(xAsserts.Has("s_pxPathPointsMempool->IsEmpty()"));
    }
    // The pool and its hooks stay: these go back into it, not into freed memory.
    EXPECT_EQ(Kelto_Navigation::GetPathPointPool(), pxPool);
    EXPECT_TRUE(Kelto_Navigation::IsPathPointFromPool(pxPath->GetHead()));
    // The pool still hands out nodes after the refused shutdown: two from before plus this one
    // make three.
    ASSERT_NE(pxPath->AddTail(FreePoint(3, 0, 0)), nullptr);
    EXPECT_EQ(pxPool->GetNumAllocated(), 3u);
    pxPath.reset();
    EXPECT_TRUE(pxPool->IsEmpty());
    // Taken up again by the next start; the fixture's shutdown then destroys it.
    Kelto_Navigation::Initialise();
    EXPECT_EQ(Kelto_Navigation::GetPathPointPool(), pxPool);
}
