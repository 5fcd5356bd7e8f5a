// The navigation chunk's optional blocks through the chunk loader into the navigation system.

#include <gtest/gtest.h>

#include <vector>

#include "kelto/independent/ai/kelto_ai_gs2lookupdata.h"
#include "kelto/independent/ai/kelto_ai_lofdata.h"
#include "kelto/independent/ai/kelto_ai_navigation_system.h"
#include "kelto/independent/fileaccess/kelto_fileaccess.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/ai/kelto_ai_test_graph.h"
#include "tests/kelto/independent/chunksystem/chunk_written_file.h"
#include "tools/leveldata/talmor_leveldata_navigation_materials.h"

using kelto_ai_test::NavigationGraphTest;

namespace
{
// Writes a navigation chunk to a real file, loads it through the chunk loader and looks at what
// the navigation system then publishes. The file layer is brought up after the base fixture and
// shut down before it.
class NavigationBlocksTest : public NavigationGraphTest
{
protected:
    void SetUp() override
    {
        NavigationGraphTest::SetUp();
        Kelto_FileAccess::Initialise();
    }
    void TearDown() override
    {
        Kelto_FileAccess::Shutdown();
        NavigationGraphTest::TearDown();
    }
    // The chunk, then waypointing settings whose clearance shows that the loader went on.
    bool LoadNavigation(const Talmor_LevelData_Navigation& rxNavigation)
    {
        // The distance is cleared first, so a later 6.5 can only come from the settings chunk of
        // this load and not from an earlier one.
        Kelto_AI_Navigation_System::SetWaypointingDistance(0.0f);
        return LoadWrittenChunkFile(m_xFolder, [&](Kelto_Chunk_Stream& s) {
            Talmor_LevelData_WriteNavigationChunk(s, rxNavigation);
            Talmor_LevelData_WriteWaypointingSettingsChunk(s, 3, 6.5f);
        });
    }
    static std::vector<u32> LookupNodesOf(u16 usWaypoint)
    {
        const u32* puGuids = nullptr;
        u32 uCount = 0;
        // The marker value tells a waypoint without an entry from one whose entry is empty; the
        // latter gives an empty vector.
        if (!Kelto_AI_Navigation_System::GetGS2LookupData().GetNodesForWaypoint(usWaypoint, puGuids, uCount))
            return {0xDEADu};
        // Copies the nodes out, so the result does not depend on the lookup staying loaded.
        return std::vector<u32>(puGuids, puGuids + uCount);
    }
    // For use after a refused chunk: the graph, its tree, the line-of-fire records, the lookup and
    // the pending records must all be empty together.
    static void ExpectNothingPublished()
    {
        EXPECT_FALSE(Kelto_AI_Navigation_System::HasNavigationData());
        EXPECT_EQ(Kelto_AI_Navigation_System::GetNumberOfWaypoints(), 0);
        EXPECT_EQ(Kelto_AI_Navigation_System::GetWaypointBVH().GetNumberOfNodes(), 0u);
        EXPECT_EQ(Kelto_AI_LOFData::GetInstance()->GetNumRecords(), 0u);
        EXPECT_EQ(Kelto_AI_Navigation_System::GetGS2LookupData().GetNumEntries(), 0u);
        EXPECT_EQ(Kelto_AI_Navigation_System::GetInstance()->GetNumPendingRecords(), 0u);
        // The settings chunk follows the navigation chunk, so its value shows that refusing one
        // chunk did not stop the rest of the file.
        EXPECT_EQ(Kelto_AI_Navigation_System::GetWaypointingDistance(), 6.5f);
    }

    ScratchFolder m_xFolder;
};
} // namespace

TEST_F(NavigationBlocksTest, EveryOptionalBlockIsReadInStepAndPublishedWithTheGraph)
{
    for (u32 uVersion : {19u, 21u})
    {
        SCOPED_TRACE(uVersion);
        // Without the clear, the second version could pass on data left by the first.
        Kelto_AI_Navigation_System::Clear();
        Talmor_LevelData_Navigation x = Talmor_LevelData_DefaultNavigation(uVersion);
        x.uFlags |= Kelto_Chunk_Navigation::FLAG_NAVIGATION_LISTS;
        // One record for each of the three waypoints, the most that is accepted; the next test
        // shows four being refused.
        x.uLineOfFireEntries = 3;
        // Waypoint 0 has an entry with no nodes and waypoint 2 has two, so an empty entry in front
        // must not shift the reading of the next.
        x.axLookupEntries = {{(u16)0, {}}, {(u16)2, {5300, 5301}}};
        Kelto_TestAssertCapture xReports;
        ASSERT_TRUE(LoadNavigation(x));
        EXPECT_EQ(xReports.Count(), 0u) << xReports.Text();
        EXPECT_EQ(Kelto_AI_Navigation_System::GetNumberOfWaypoints(), 3);
        EXPECT_EQ(Kelto_AI_Navigation_System::GetWaypointingDistance(), 6.5f);
        const Kelto_AI_LOFData& rxLOF = *Kelto_AI_LOFData::GetInstance();
        EXPECT_TRUE(rxLOF.IsValid());
        ASSERT_EQ(rxLOF.GetNumRecords(), 3u);
        // Every record byte is 0xEE.
        EXPECT_EQ(rxLOF.GetSecondSetValueBySector(2, 7), 238.0f);
        EXPECT_EQ(LookupNodesOf(0), std::vector<u32>());
        EXPECT_EQ(LookupNodesOf(2), (std::vector<u32>{5300, 5301}));
        EXPECT_EQ(Kelto_AI_Navigation_System::WaypointLanePoint::GetNextID(), 8u);
        // The next ids are static and are not lowered by a clear, so other tests may have raised
        // them further; these checks set a floor only.
        EXPECT_GE(Kelto_AI_Navigation_System::WaypointLaneLink::GetNextID(), 4u);
        EXPECT_GE(Kelto_AI_Navigation_System::WaypointLaneStructure::GetNextID(), 6u);
        EXPECT_GE(Kelto_AI_Navigation_System::UserDefinedWaypoint::GetNextID(), 100u);
        EXPECT_EQ(Kelto_AI_Navigation_System::GetInstance()->GetNumPendingRecords(), 0u);

        // The memory report counts 16 bytes a record.
        Kelto_TestAssertCapture xMemory;
        // Three records at 16 bytes make the 48 in the text, which arrives as debug output.
        Kelto_AI_Navigation_System::GetInstance()->ReportMemory();
        EXPECT_TRUE(xMemory.Has("Waypoint LOF data: 48 bytes\n")) << xMemory.DebugOutput();
    }
}

// Each case spoils one block of an otherwise good chunk and expects the same outcome, however much
// had been read before the fault was found.
TEST_F(NavigationBlocksTest, ARefusedBlockLeavesNoHalfLoadedGraph)
{
    Talmor_LevelData_Navigation xLaneV0 = Talmor_LevelData_DefaultNavigation(21);
    xLaneV0.uFlags |= Kelto_Chunk_Navigation::FLAG_NAVIGATION_LISTS;
    xLaneV0.uLaneBlockVersion = 0;
    Talmor_LevelData_Navigation xTooManyRecords = Talmor_LevelData_DefaultNavigation(21);
    xTooManyRecords.uLineOfFireEntries = 4;
    Talmor_LevelData_Navigation xLookupBeyond = Talmor_LevelData_DefaultNavigation(21);
    xLookupBeyond.uFlags |= Kelto_Chunk_Navigation::FLAG_NAVIGATION_LISTS;
    // The stored count claims 50 entries that were not written, so reading runs off the end of the
    // chunk. The other blocks have been read by then and must still not be published.
    xLookupBeyond.iStoredLookupEntries = 50;
    struct Case
    {
        const char* szName;
        Talmor_LevelData_Navigation xNavigation;
        const char* szReport;
    } axCases[] = {
        {"a lane block of version 0", xLaneV0, "Kelto_AI_Navigation_System::ReadFromChunkStream - bad chunk version (0)"},
        {"more line-of-fire records than waypoints", xTooManyRecords, "Kelto_AI_LOFData::ReadFromChunkStream - 4 records for 3 waypoints"},
        {"a lookup beyond the chunk after every other block", xLookupBeyond, "the chunk ends inside the game-scene lookup"},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        Kelto_AI_Navigation_System::Clear();
        Kelto_TestAssertCapture xReports;
        // A refused chunk does not fail the file: the load itself still returns true.
        EXPECT_TRUE(LoadNavigation(c.xNavigation));
        EXPECT_TRUE(xReports.Has(c.szReport)) << xReports.Text();
        // Exactly one report, so the first failure ends the reading and causes no further ones.
        EXPECT_EQ(xReports.Count(), 1u) << xReports.Text();
        ExpectNothingPublished();
    }
}

// Both levels use waypoint 0 as the key. If Clear left the old entry behind, the second load would
// collide with it, or the lookup would still answer 11.
TEST_F(NavigationBlocksTest, TheNextLevelsLookupOfTheSameWaypointsIsNotRefused)
{
    Talmor_LevelData_Navigation x = Talmor_LevelData_DefaultNavigation(21);
    x.axLookupEntries = {{(u16)0, {11}}};
    ASSERT_TRUE(LoadNavigation(x));
    EXPECT_EQ(LookupNodesOf(0), std::vector<u32>{11});
    // The level is unloaded, and the next one stands its own node on waypoint 0.
    Kelto_AI_Navigation_System::Clear();
    x.axLookupEntries = {{(u16)0, {12}}};
    Kelto_TestAssertCapture xReports;
    ASSERT_TRUE(LoadNavigation(x));
    // Checked apart from the nodes, because a collision could be reported while the load still
    // returns true.
    EXPECT_FALSE(xReports.Has("already exists in hashed list")) << xReports.Text();
    EXPECT_EQ(LookupNodesOf(0), std::vector<u32>{12});
}
