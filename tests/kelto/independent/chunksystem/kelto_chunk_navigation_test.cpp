#include "kelto/independent/chunksystem/kelto_chunk_navigation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "kelto/independent/core/maths/kelto_staticbvh.h"
#include "kelto/independent/fileaccess/kelto_fileaccess.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_bytes.h"
#include "tests/kelto/independent/chunksystem/chunk_written_file.h"
#include "tools/leveldata/talmor_leveldata_navigation_materials.h"

namespace
{

// The navigation system as far as the readers reach it.
class NavigationDouble : public Kelto_Chunk_NavigationSystem
{
public:
    bool HasNavigationData() const override { return m_bHasData; }
    Kelto_StaticBVH& GetWaypointBVH() override { return m_xBVH; }
    void PublishStorage(Kelto_Chunk_NavigationStorage&& rxStorage) override
    {
        // Waypoints hold pointers into the connection array, and the tests compare them with the
        // elements of this member, so the connections must keep their addresses through the move.
        m_xStorage = std::move(rxStorage);
        // A count rather than a flag, so that a graph published twice fails as clearly as one not
        // published.
        ++m_iPublished;
    }
    // Builds nothing on purpose: any nodes found in m_xBVH afterwards must have come from the
    // chunk itself, which is how the tests tell a loaded tree from a requested rebuild.
    void BuildWaypointBVH() override { ++m_iBuilt; }
    void SetWaypointingDistance(f32 fDistance) override { m_fDistance = fDistance; }

    // Setting this before a load makes the reader meet a system that already holds a graph, the
    // case it refuses.
    bool m_bHasData = false;
    Kelto_StaticBVH m_xBVH;
    Kelto_Chunk_NavigationStorage m_xStorage;
    int m_iPublished = 0;
    int m_iBuilt = 0;
    // No test writes a negative distance, so -1 still standing after a load means that the setter
    // was not called.
    f32 m_fDistance = -1.0f;
};

class NavigationChunkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Kelto_FileAccess::Initialise();
        // The system is installed by address. A test that installs its own replaces this one for
        // the rest of the test, and m_xSystem then stays untouched.
        Kelto_Chunk_NavigationSystem::Install(&m_xSystem);
    }
    void TearDown() override
    {
        // Clears whichever double was installed last, since both the fixture's and a test's local
        // one are about to be gone or already are.
        Kelto_Chunk_NavigationSystem::Install(nullptr);
        Kelto_FileAccess::Shutdown();
    }
    // Returns the loader's own result, which says that the file was walked to its end and not that
    // the graph was accepted.
    bool Load(const Talmor_LevelData_Navigation& rxNavigation)
    {
        return LoadWrittenChunkFile(m_xFolder, [&](Kelto_Chunk_Stream& s) { Talmor_LevelData_WriteNavigationChunk(s, rxNavigation); });
    }

    ScratchFolder m_xFolder;
    NavigationDouble m_xSystem;
};

} // namespace

TEST_F(NavigationChunkTest, EveryLoadingVersionKeepsTheGraphAndReadsItsTreeByVersion)
{
    for (u32 uVersion = 17; uVersion <= 21; ++uVersion)
    {
        SCOPED_TRACE(uVersion);
        // A new double for each version starts its counts at zero; with a shared one the second
        // version would show two publications.
        NavigationDouble xSystem;
        Kelto_Chunk_NavigationSystem::Install(&xSystem);
        Kelto_TestAssertCapture xReports;
        // Every optional block: tools data, user waypoints, both skipped lists, line of fire
        // and the scene-node lookup; any byte read out of step would be reported.
        EXPECT_TRUE(Load(Talmor_LevelData_DefaultNavigation(uVersion)));
        EXPECT_EQ(xReports.Count(), 0u) << xReports.Text();
        // Stops the test here if nothing was published, since the checks below index into the
        // storage.
        ASSERT_EQ(xSystem.m_iPublished, 1);
        const Kelto_Chunk_NavigationStorage& x = xSystem.m_xStorage;
        ASSERT_EQ(x.m_axWaypoints.size(), 3u);
        ASSERT_EQ(x.m_axConnections.size(), 4u);
        EXPECT_TRUE(x.m_bLoaded);
        EXPECT_EQ(x.m_aucWeights, std::vector<u8>(3, 0));
        for (u32 u = 0; u < 3; ++u)
        {
            const Kelto_AI_NavVertex& w = x.m_axWaypoints[u];
            EXPECT_EQ(w.m_xPosition.x, 4.0f * (f32)u);
            // 1.239 m is kept as 123 cm.
            EXPECT_EQ(w.m_usRadius, 123);
            EXPECT_EQ(w.m_usGroupID, 0x100 + u);
            EXPECT_EQ(w.m_usFlags, 0x20 + u);
            EXPECT_EQ(w.m_ucNormalIndex, 7 + u);
        }
        // Each waypoint's connections follow the counts 1, 2, 1.
        EXPECT_EQ(x.m_axWaypoints[0].m_pxFirstConnection, &x.m_axConnections[0]);
        EXPECT_EQ(x.m_axWaypoints[1].m_pxFirstConnection, &x.m_axConnections[1]);
        // First connections are the running sum of the counts before them: 0, then 0 + 1 = 1, then
        // 1 + 2 = 3, which leaves one of the four for the last waypoint.
        EXPECT_EQ(x.m_axWaypoints[2].m_pxFirstConnection, &x.m_axConnections[3]);
        for (const Kelto_AI_NavConnection& c : x.m_axConnections)
        {
            // Stored flags 0x3: the blocked bit is cleared.
            EXPECT_EQ(c.m_usFlags, 0x2);
            // Lengths are kept in hundredths of a metre, so 400 is 4 m, the x distance between
            // neighbouring waypoints.
            EXPECT_EQ(c.m_usLength, 400);
            EXPECT_EQ(c.m_usBlockCount, 0);
        }
        EXPECT_EQ(x.m_axConnections[2].m_usTarget, 2);
        // Version 21 carries its tree; the older ones (a box and two nodes at 17 to 19, an
        // LBAABB tree at 20) are dropped and the system rebuilds it.
        EXPECT_EQ(xSystem.m_iBuilt, uVersion < 21 ? 1 : 0);
        // Compares two truths, so it fails both when version 21 loses its tree and when an older
        // version leaves nodes behind.
        EXPECT_EQ(xSystem.m_xBVH.GetNumberOfNodes() > 0, uVersion == 21);
    }
}

// Each case starts from a graph that loads and spoils one thing, so that the refusal can be put
// down to that thing alone. A refused chunk must leave the system exactly as it was, with neither
// a publication nor a rebuild.
TEST_F(NavigationChunkTest, RefusedChunksPublishNothing)
{
    struct Case
    {
        const char* szName;
        Talmor_LevelData_Navigation xNavigation;
        bool bAlreadyLoaded;
        const char* szReport; // null: refused silently
    };
    Talmor_LevelData_Navigation xSumBeyond = Talmor_LevelData_DefaultNavigation(21);
    xSumBeyond.axWaypoints[2].ucConnections = 2; // 1 + 2 + 2 of 4 connections
    Talmor_LevelData_Navigation xTargetBeyond = Talmor_LevelData_DefaultNavigation(21);
    // With three waypoints the valid targets are 0 to 2, so 3 is the first one out of range.
    xTargetBeyond.axConnections[3].usTarget = 3;
    Talmor_LevelData_Navigation xTooManyWaypoints = Talmor_LevelData_DefaultNavigation(21);
    // 65536 is 0x10000, whose low 16 bits are zero: a count narrowed before the check would pass
    // for an empty graph.
    xTooManyWaypoints.uStoredWaypoints = 65536;
    Talmor_LevelData_Navigation xWaypointsBeyond = Talmor_LevelData_DefaultNavigation(21);
    // Well under the limit of 65534, so it gets past the count check and has to be caught by
    // comparing the records with the bytes in the chunk.
    xWaypointsBeyond.uStoredWaypoints = 5000;
    Talmor_LevelData_Navigation xConnectionsBeyond = Talmor_LevelData_DefaultNavigation(21);
    xConnectionsBeyond.uStoredConnections = 1000;
    Talmor_LevelData_Navigation xTooManyConnections = Talmor_LevelData_DefaultNavigation(21);
    // One more than the largest count that TheLargestConnectionCountIsAccepted loads.
    xTooManyConnections.uStoredConnections = 2097152;
    Talmor_LevelData_Navigation xOwnLists = Talmor_LevelData_DefaultNavigation(21);
    // Added to the default flags, so the other optional blocks stay as they were. This is the one
    // case that is refused without a report.
    xOwnLists.uFlags |= Kelto_Chunk_Navigation::FLAG_NAVIGATION_LISTS;
    Talmor_LevelData_Navigation xBadLookup = Talmor_LevelData_DefaultNavigation(19);
    xBadLookup.iStoredLookupEntries = 50;
    // 0xFFFF names no waypoint, so a graph holds at most 65534.
    Talmor_LevelData_Navigation xInvalidIDWaypoints = Talmor_LevelData_DefaultNavigation(21);
    xInvalidIDWaypoints.uStoredWaypoints = 65535;
    // Every distance to such a waypoint, and every search cost through it, would be NaN.
    Talmor_LevelData_Navigation xNaNPosition = Talmor_LevelData_DefaultNavigation(20);
    // One component of the middle waypoint is spoiled, so a check of just x, or of just the first
    // record, would miss it.
    xNaNPosition.axWaypoints[1].xPosition.y = std::numeric_limits<f32>::quiet_NaN();
    Talmor_LevelData_Navigation xInfiniteRadius = Talmor_LevelData_DefaultNavigation(21);
    xInfiniteRadius.axWaypoints[2].fRadius = std::numeric_limits<f32>::infinity();
    const Case axCases[] = {
        {"version 22", Talmor_LevelData_DefaultNavigation(22), false,
         "Kelto_Chunk_Navigation::Process - navigation chunk version is too new. You need a new executable."},
        {"version 16", Talmor_LevelData_DefaultNavigation(16), false,
         "Unsupported version 16. Must be greater than or equal to 17."},
        {"a second graph", Talmor_LevelData_DefaultNavigation(21), true,
         "Kelto_Chunk_Navigation::Process - already loaded navigation data"},
        {"2097152 connections", xTooManyConnections, false, "num connections looks too big, aborting"},
        {"waypoints owning more connections than stored", xSumBeyond, false,
         "the waypoints own 5 connections, the chunk holds 4"},
        {"a connection to a waypoint that does not exist", xTargetBeyond, false, "connection 3 leads to waypoint 3 of 3"},
        {"more waypoints than a 16-bit count keeps", xTooManyWaypoints, false, "65536 waypoints, at most 65534 can be kept"},
        {"waypoints beyond the chunk", xWaypointsBeyond, false, "5000 waypoint records do not fit"},
        {"connections beyond the chunk", xConnectionsBeyond, false, "1000 connection records do not fit"},
        {"the navigation system's own lists", xOwnLists, false, nullptr},
        {"a scene-node lookup beyond the chunk", xBadLookup, false, "the chunk ends inside its scene-node lookup"},
        {"65535 waypoints", xInvalidIDWaypoints, false, "65535 waypoints, at most 65534 can be kept"},
        {"a position that is not a number", xNaNPosition, false,
         "waypoint 1 has a position or radius that is not a finite number"},
        {"an infinite radius", xInfiniteRadius, false, "waypoint 2 has a position or radius that is not a finite number"},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        NavigationDouble xSystem;
        xSystem.m_bHasData = c.bAlreadyLoaded;
        Kelto_Chunk_NavigationSystem::Install(&xSystem);
        Kelto_TestAssertCapture xReports;
        // The load still succeeds: a refused navigation chunk does not fail the file around it.
        EXPECT_TRUE(Load(c.xNavigation));
        EXPECT_EQ(xSystem.m_iPublished, 0);
        EXPECT_EQ(xSystem.m_iBuilt, 0);
        if (c.szReport)
        {
            EXPECT_TRUE(xReports.Has(c.szReport)) << xReports.Text();
            // Exactly one report: after a refusal no second message, about leftover bytes for
            // instance, may follow.
            EXPECT_EQ(xReports.Count(), 1u) << xReports.Text();
        }
        else
            EXPECT_EQ(xReports.Count(), 0u) << xReports.Text();
    }
}

TEST_F(NavigationChunkTest, ATreeBeyondTheChunkIsRefusedAndTheNextChunkIsRead)
{
    Talmor_LevelData_Navigation x = Talmor_LevelData_DefaultNavigation(21);
    // The stored node count is raised without adding nodes, so the tree claims more than the chunk
    // holds. The graph before it is intact, yet it must not be published either.
    x.uStoredTreeNodes = 1000;
    Kelto_TestAssertCapture xReports;
    EXPECT_TRUE(LoadWrittenChunkFile(m_xFolder, [&](Kelto_Chunk_Stream& s) {
        Talmor_LevelData_WriteNavigationChunk(s, x);
        Talmor_LevelData_WriteWaypointingSettingsChunk(s, 3, 8.0f);
    }));
    EXPECT_EQ(m_xSystem.m_iPublished, 0);
    // The distance comes from the second chunk, so 8.0 shows that the loader found the next
    // chunk's start after the refusal.
    EXPECT_EQ(m_xSystem.m_fDistance, 8.0f);
    EXPECT_FALSE(xReports.Has("past end of chunk")) << xReports.Text();
}

TEST_F(NavigationChunkTest, NoWaypointsReadsNoGraphAndPublishesEmptyStorage)
{
    // Holds no waypoints or connections; the version is the one field set.
    Talmor_LevelData_Navigation x;
    x.uVersion = 21;
    Kelto_TestAssertCapture xReports;
    EXPECT_TRUE(Load(x));
    EXPECT_EQ(xReports.Count(), 0u) << xReports.Text();
    // Publication happens even without waypoints, and m_bLoaded stays false to tell this storage
    // from a real graph.
    ASSERT_EQ(m_xSystem.m_iPublished, 1);
    EXPECT_TRUE(m_xSystem.m_xStorage.m_axWaypoints.empty());
    EXPECT_TRUE(m_xSystem.m_xStorage.m_axConnections.empty());
    EXPECT_FALSE(m_xSystem.m_xStorage.m_bLoaded);
    EXPECT_EQ(m_xSystem.m_xBVH.GetNumberOfNodes(), 0u);
}

TEST_F(NavigationChunkTest, SkippedListsFollowTheirFlags)
{
    // Bit 2 a list of 8-byte records, bit 1 of 24-byte records; the line-of-fire block after
    // them is read by its stored form, so the scene-node lookup after it stays in step.
    for (u32 uFlags : {0u, 2u, 4u, 6u, 7u})
    {
        SCOPED_TRACE(uFlags);
        NavigationDouble xSystem;
        Kelto_Chunk_NavigationSystem::Install(&xSystem);
        Talmor_LevelData_Navigation x = Talmor_LevelData_DefaultNavigation(19);
        x.uFlags = uFlags;
        // Three records of 8 bytes take 24 bytes and two of 24 take 48. The sizes differ, so
        // mixing up the two flags puts the reader out of step instead of cancelling out.
        x.uEightByteRecords = 3;
        x.uTwentyFourByteRecords = 2;
        x.uLineOfFireEntries = 5;
        Kelto_TestAssertCapture xReports;
        EXPECT_TRUE(Load(x));
        EXPECT_EQ(xReports.Count(), 0u) << xReports.Text();
        EXPECT_EQ(xSystem.m_iPublished, 1);
    }
}

TEST_F(NavigationChunkTest, TheLargestConnectionCountIsAccepted)
{
    // Built byte by byte: 16 MB of connections, beyond what a memory stream grows to.
    Kelto_TestBytes xBody;
    // Both single bytes are zero, so the waypoints own no connections at all: a sum below the
    // stored count is accepted, while RefusedChunksPublishNothing shows that a sum above it is
    // not.
    for (u32 u = 0; u < 3; ++u)
        xBody.F32((f32)u).F32(0.0f).F32(0.0f).F32(1.0f).U8(0).U16(0).U16(0).U8(0);
    const u32 uConnections = 2097151;
    xBody.U32(uConnections);
    // Each record is 2 + 2 + 4 = 8 bytes, which makes 16,777,208 bytes in all.
    for (u32 u = 0; u < uConnections; ++u)
        xBody.U16(2).U16(0).F32(1.0f);
    // Version 19: a box and two tree nodes, no line-of-fire data, an empty scene-node lookup.
    for (int i = 0; i < 6; ++i)
        xBody.F32(0.0f);
    xBody.Bytes(std::vector<u8>(24, 0)).U32(0).U8(0).U32(1).S32(0);
    // The waypoint count, 3, travels in the chunk's header, apart from the body, and must match
    // the three records written above.
    const std::vector<u8> aucHeader = Kelto_TestBytes().U32(3).U32(0).Get();
    ChunkFileBuilder xFile;
    xFile.Chunk("NAV1", aucHeader, xBody.Get(), 19).End();
    Kelto_TestAssertCapture xReports;
    EXPECT_TRUE(Kelto_Chunk_LoadFile(m_xFolder.Write("large.klt", xFile.Bytes()).c_str()));
    EXPECT_EQ(xReports.Count(), 0u) << xReports.Text();
    ASSERT_EQ(m_xSystem.m_iPublished, 1);
    EXPECT_EQ(m_xSystem.m_xStorage.m_axConnections.size(), 2097151u);
    // The very last record has the right target, so no earlier one was read out of step.
    EXPECT_EQ(m_xSystem.m_xStorage.m_axConnections.back().m_usTarget, 2);
}

TEST_F(NavigationChunkTest, RadiusAndLengthKeepTheirHundredthsUpTo650Metres)
{
    struct Case
    {
        f32 fValue;
        u16 usKept;
        bool bReported;
    };
    // Beyond 650 m the 16-bit field would wrap (700 m to 44.64 m): the most it holds is kept.
    const Case axCases[] = {
        {1.239f, 123, false},
        {650.0f, 65000, false},
        {700.0f, 65000, true},
        {1.0e30f, 65000, true},
        {std::numeric_limits<f32>::infinity(), 65000, true},
        {-1.5f, 0, false},
        {std::numeric_limits<f32>::quiet_NaN(), 0, true},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.fValue);
        Kelto_TestAssertCapture xReports;
        Kelto_AI_NavVertex xWaypoint;
        // One table serves both setters, since radius and length share the same scale, limit and
        // treatment of odd values.
        xWaypoint.SetRadius(c.fValue);
        Kelto_AI_NavConnection xConnection;
        xConnection.SetLength(c.fValue);
        EXPECT_EQ(xWaypoint.m_usRadius, c.usKept);
        EXPECT_EQ(xConnection.m_usLength, c.usKept);
        EXPECT_EQ(xReports.Has("Kelto_AI_NavVertex::SetRadius - radius is too large"), c.bReported);
        // A radius that is too large raises two texts, the message and the failed condition, while
        // a length is checked here for one.
        EXPECT_EQ(xReports.Has("fRadius <= KELTO_AI_MAX_WAYPOINT_RADIUS"), c.bReported);
        EXPECT_EQ(xReports.Has("Kelto_AI_NavConnection::SetLength - link length is too long"), c.bReported);
    }
}

TEST_F(NavigationChunkTest, WithoutTheNavigationSystemTheGraphIsRefused)
{
    Kelto_Chunk_NavigationSystem::Install(nullptr);
    Kelto_TestAssertCapture xReports;
    EXPECT_TRUE(LoadWrittenChunkFile(m_xFolder, [&](Kelto_Chunk_Stream& s) {
        Talmor_LevelData_WriteNavigationChunk(s, Talmor_LevelData_DefaultNavigation(21));
        Talmor_LevelData_WriteWaypointingSettingsChunk(s, 3, 8.0f);
    }));
    EXPECT_TRUE(xReports.Has("Navigation System Instance missing, this is bad.")) << xReports.Text();
    // Two chunks are loaded but one report is expected, so the settings chunk is passed over
    // silently when no system is installed.
    EXPECT_EQ(xReports.Count(), 1u) << xReports.Text();
    EXPECT_EQ(m_xSystem.m_iPublished, 0);
    EXPECT_EQ(m_xSystem.m_fDistance, -1.0f);
}

TEST_F(NavigationChunkTest, WaypointingSettingsKeepTheSecondFloat)
{
    // Versions 0 to 3 store the distance the same way as far as this test sees; 4 is the first one
    // refused, and it must leave the distance at its starting value.
    for (u32 uVersion = 0; uVersion <= 4; ++uVersion)
    {
        SCOPED_TRACE(uVersion);
        NavigationDouble xSystem;
        Kelto_Chunk_NavigationSystem::Install(&xSystem);
        Kelto_TestAssertCapture xReports;
        EXPECT_TRUE(LoadWrittenChunkFile(
            m_xFolder, [&](Kelto_Chunk_Stream& s) { Talmor_LevelData_WriteWaypointingSettingsChunk(s, uVersion, 12.5f); }));
        if (uVersion <= 3)
        {
            EXPECT_EQ(xSystem.m_fDistance, 12.5f);
            EXPECT_EQ(xReports.Count(), 0u) << xReports.Text();
        }
        else
        {
            EXPECT_EQ(xSystem.m_fDistance, -1.0f);
            EXPECT_TRUE(xReports.Has("Kelto_Chunk_WaypointingSettings::Process - unknown chunk version (4)"));
        }
    }
}
