/*
 * Tests the table that maps a waypoint to the GUIDs of the game-scene nodes standing on it. It is
 * filled in two ways: generated from placed nodes and the navigation graph, or read from a saved
 * block. Blocks are built in memory by one helper, read by a second, and a third turns a lookup
 * into a vector that can be compared. Some tests use the navigation system's own table, which is
 * shared state, while the reading test keeps a local one.
 */
#include "kelto/independent/ai/kelto_ai_gs2lookupdata.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_classifiedlist_system.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/locations/gs2/kelto_servernode_gs2node.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_bytes.h"
#include "tests/kelto/independent/ai/kelto_ai_test_graph.h"

using kelto_ai_test::NavigationGraphTest;
using kelto_ai_test::WaypointDesc;

namespace
{
struct LookupEntryDesc
{
    u16 usWaypoint;
    std::vector<u32> auGuids;
    // At -1 the real number of GUIDs is written; any other value is stored in its place, to make
    // an entry whose count does not match its contents.
    s32 iStoredNodes = -1;
};

// Layout: u32 version, s32 entry count, then for each entry a u16 waypoint, a u16 node count and
// the u32 GUIDs. Entry {3, {11, 12}} takes 2 + 2 + 8 = 12 bytes. As -1 means the real count, a
// test of negative counts needs another number, such as -3.
std::vector<u8> LookupBlock(const std::vector<LookupEntryDesc>& axEntries, u32 uVersion = 1, s32 iStoredCount = -1)
{
    Kelto_TestBytes b;
    b.U32(uVersion).S32(iStoredCount != -1 ? iStoredCount : (s32)axEntries.size());
    for (const LookupEntryDesc& e : axEntries)
    {
        b.U16(e.usWaypoint).U16(e.iStoredNodes != -1 ? (u16)e.iStoredNodes : (u16)e.auGuids.size());
        for (u32 u : e.auGuids)
            b.U32(u);
    }
    return b.Get();
}

bool ReadLookupBlock(Kelto_AI_GS2LookupData& rxData, const std::vector<u8>& auc)
{
    Kelto_Chunk_Memory_Stream xStream((u32)auc.size(), (const void*)auc.data());
    return rxData.ReadFromChunkStream(xStream);
}

// The marker 0xDEAD stands for a waypoint without an entry, which keeps it apart from an entry
// with no nodes, returned as an empty vector. No test may use it as a GUID.
std::vector<u32> NodesOf(const Kelto_AI_GS2LookupData& rxData, u16 usWaypoint)
{
    const u32* puGuids = nullptr;
    u32 uCount = 0;
    if (!rxData.GetNodesForWaypoint(usWaypoint, puGuids, uCount))
        return {0xDEADu};
    return std::vector<u32>(puGuids, puGuids + uCount);
}

Kelto_Quat LookupTurnAboutX(f32 fDegrees)
{
    Kelto_Quat q;
    // The angle is given in degrees and passed on in radians.
    q.FromAxisAngle(fDegrees * 3.14159265f / 180.0f, Kelto_Vector_3(1, 0, 0));
    return q;
}

// The navigation system with the entity system, so that game-scene nodes can be placed.
class GS2LookupTest : public NavigationGraphTest
{
protected:
    void SetUp() override
    {
        NavigationGraphTest::SetUp();
        // The teardown here does not shut this system down, so it may still be running from an
        // earlier test.
        if (!Kelto_ClassifiedList_System::IsInitialised())
            Kelto_ClassifiedList_System::Initialise();
        Kelto_Entity_System::Initialise();
    }
    void TearDown() override
    {
        // Entities go before the navigation system is torn down, the reverse of the order in which
        // the two were set up.
        Kelto_Entity_System::DestroyAllEntities();
        Kelto_Entity_System::ResetRecentlyDestroyed();
        NavigationGraphTest::TearDown();
    }
    static Kelto_ServerNode_GS2Node* Place(u32 uGuid, const Kelto_Vector_3& xPosition, const Kelto_Quat& xOrientation)
    {
        Kelto_ServerNode_GS2Node* pxNode = static_cast<Kelto_ServerNode_GS2Node*>(Kelto_ServerNode_GS2Node::Create(uGuid));
        pxNode->SetPosition(xPosition);
        pxNode->SetOrientation(xOrientation);
        return pxNode;
    }
    static Kelto_AI_GS2LookupData& Table() { return Kelto_AI_Navigation_System::GetGS2LookupData(); }
};
} // namespace

TEST_F(GS2LookupTest, GenerationMatchesNodesStandingUprightOnFlaggedWaypoints)
{
    // Waypoints 0 and 2 are game-scene waypoints, 1 is not; all face up, (0, -1, 0).
    std::vector<WaypointDesc> ax(3);
    ax[0].xPosition = Kelto_Vector_3(0, 0, 0);
    ax[0].usFlags = Kelto_AI_NavVertex::FLAG_GAMESCENE;
    ax[1].xPosition = Kelto_Vector_3(10, 0, 0);
    ax[2].xPosition = Kelto_Vector_3(20, 0, 0);
    ax[2].usFlags = Kelto_AI_NavVertex::FLAG_GAMESCENE;
    Install(ax, false);
    const Kelto_Quat xUpright(0, 0, 0, 1);
    // These nodes bracket the tolerances: an offset of 0.0009 matches and 0.002 does not, a tilt
    // of 14.9 degrees matches and 20 does not. The unflagged case is exact in place and upright,
    // so only the missing flag rules it out.
    Kelto_ServerNode_GS2Node* pxNear = Place(6001, Kelto_Vector_3(0.0009f, 0, 0), xUpright);
    Kelto_ServerNode_GS2Node* pxTilted = Place(6002, Kelto_Vector_3(0, 0, 0), LookupTurnAboutX(14.9f));
    Kelto_ServerNode_GS2Node* pxFar = Place(6003, Kelto_Vector_3(0.002f, 0, 0), xUpright);
    Kelto_ServerNode_GS2Node* pxTurned = Place(6004, Kelto_Vector_3(0, 0, 0), LookupTurnAboutX(20.0f));
    Kelto_ServerNode_GS2Node* pxUnflagged = Place(6005, Kelto_Vector_3(10, 0, 0), xUpright);
    // A node standing on nothing keeps no waypoint, whatever it held.
    pxFar->SetWaypointID(1);

    Kelto_TestAssertCapture xReports;
    EXPECT_TRUE(Table().GenerateGS2LookupData());
    EXPECT_EQ(xReports.Count(), 0u) << xReports.Text();
    // Sorted because the order of the nodes within an entry is not part of what is tested.
    std::vector<u32> auOnZero = NodesOf(Table(), 0);
    std::sort(auOnZero.begin(), auOnZero.end());
    EXPECT_EQ(auOnZero, (std::vector<u32>{6001, 6002}));
    // A flagged waypoint without a node still has its entry; an unflagged one has none.
    EXPECT_EQ(NodesOf(Table(), 2), std::vector<u32>());
    EXPECT_EQ(NodesOf(Table(), 1), std::vector<u32>{0xDEADu});
    EXPECT_EQ(Table().GetNumEntries(), 2u);
    EXPECT_EQ(pxNear->GetWaypointID(), 0);
    EXPECT_EQ(pxTilted->GetWaypointID(), 0);
    EXPECT_EQ(pxFar->GetWaypointID(), KELTO_INVALID_WAYPOINT_ID);
    EXPECT_EQ(pxTurned->GetWaypointID(), KELTO_INVALID_WAYPOINT_ID);
    EXPECT_EQ(pxUnflagged->GetWaypointID(), KELTO_INVALID_WAYPOINT_ID);

    // A waypoint holds at most 128 nodes: the 129th is reported and left out.
    for (u32 u = 0; u < 127; ++u)
        Place(7000 + u, Kelto_Vector_3(20, 0, 0), xUpright);
    Place(7127, Kelto_Vector_3(20, 0, 0), xUpright);
    Place(7128, Kelto_Vector_3(20, 0, 0), xUpright);
    Kelto_TestAssertCapture xFull;
    // The table still holds the first run's entries, with an empty one for waypoint 2. The 128
    // nodes found afterwards show that generating again replaces them.
    EXPECT_TRUE(Table().GenerateGS2LookupData());
    EXPECT_TRUE(xFull.Has("GenerateGS2LookupData - too many matching nodes for waypoint 2")) << xFull.Text();
    EXPECT_EQ(NodesOf(Table(), 2).size(), 128u);
    // Counts over all 129 nodes, since which one is left out does not matter. The one left out
    // must not carry the waypoint's id either, or node and table would disagree.
    u32 uOnTwo = 0;
    for (u32 u = 7000; u <= 7128; ++u)
        uOnTwo += Kelto_ServerNode_GS2Node::FindByGUID(u)->GetWaypointID() == 2 ? 1 : 0;
    EXPECT_EQ(uOnTwo, 128u);
}

TEST_F(GS2LookupTest, ReadingAddsEntriesDropsDuplicatesAndRefusesWhatRunsPastTheChunk)
{
    Kelto_AI_GS2LookupData xData;
    {
        Kelto_TestAssertCapture xReports;
        // The second entry for waypoint 3 is dropped, but its GUID must still be consumed, or the
        // entry for 40 behind it would be read from the wrong place. Three entries remain: 3, 999
        // and 40.
        ASSERT_TRUE(ReadLookupBlock(xData, LookupBlock({{3, {11, 12}}, {999, {13}}, {3, {14}}, {40, {}}})));
        EXPECT_TRUE(xReports.Has("Object (GUID 3) already exists in hashed list")) << xReports.Text();
        EXPECT_EQ(xReports.Count(), 1u) << xReports.Text();
    }
    EXPECT_EQ(NodesOf(xData, 3), (std::vector<u32>{11, 12}));
    // Waypoint 999 is an id like any other.
    EXPECT_EQ(NodesOf(xData, 999), std::vector<u32>{13});
    EXPECT_EQ(NodesOf(xData, 40), std::vector<u32>());
    EXPECT_EQ(NodesOf(xData, 4), std::vector<u32>{0xDEADu});
    // Any non-null address serves as a marker here and it is never read through. A failed lookup
    // must leave both outputs as they were.
    const u32* puUntouched = reinterpret_cast<const u32*>(&xData);
    u32 uUntouched = 77;
    EXPECT_FALSE(xData.GetNodesForWaypoint(4, puUntouched, uUntouched));
    EXPECT_EQ(uUntouched, 77u);
    EXPECT_EQ(puUntouched, reinterpret_cast<const u32*>(&xData));

    // An unknown version or a negative count still reads as success and adds nothing; only a block
    // that runs past its end fails. In the third case 60000 nodes would need 240000 bytes, while
    // one GUID of 4 bytes is left.
    struct Case
    {
        const char* szName;
        std::vector<u8> aucBlock;
        bool bRead;
        const char* szReport; // null: no report
    } axCases[] = {
        {"another version", LookupBlock({{5, {1}}}, 2), true, "ReadFromChunkStream() - unhandled chunk version."},
        {"a negative count", LookupBlock({{5, {1}}}, 1, -3), true, nullptr},
        {"a node count beyond the chunk", LookupBlock({{5, {1}}, {6, {2}, 60000}}), false,
         "60000 nodes of waypoint 6 do not fit the 4 bytes left of the chunk"},
        {"an entry count beyond the chunk", LookupBlock({{5, {1}}}, 1, 2), false,
         "the chunk ends inside the game-scene lookup"},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        Kelto_TestAssertCapture xReports;
        EXPECT_EQ(ReadLookupBlock(xData, c.aucBlock), c.bRead);
        if (c.szReport)
        {
            EXPECT_TRUE(xReports.Has(c.szReport)) << xReports.Text();
        }
        EXPECT_EQ(xReports.Count(), c.szReport ? 1u : 0u) << xReports.Text();
        // Nothing of these blocks is added; what was there stays.
        EXPECT_EQ(NodesOf(xData, 5), std::vector<u32>{0xDEADu});
        EXPECT_EQ(xData.GetNumEntries(), 3u);
    }
    xData.Clear();
    EXPECT_EQ(xData.GetNumEntries(), 0u);
    EXPECT_EQ(NodesOf(xData, 3), std::vector<u32>{0xDEADu});
}

TEST_F(GS2LookupTest, TheNavigationClearEmptiesTheTableForTheNextLevel)
{
    ASSERT_TRUE(ReadLookupBlock(Table(), LookupBlock({{0, {11}}, {1, {12}}})));
    Kelto_AI_Navigation_System::Clear();
    EXPECT_EQ(Table().GetNumEntries(), 0u);
    // The next level's entries of the same waypoints are its own.
    Kelto_TestAssertCapture xReports;
    // Had waypoint 0 kept its old entry, this one would be dropped as a duplicate with a report,
    // and the lookup would give 11 instead of 21.
    ASSERT_TRUE(ReadLookupBlock(Table(), LookupBlock({{0, {21}}})));
    EXPECT_EQ(xReports.Count(), 0u) << xReports.Text();
    EXPECT_EQ(NodesOf(Table(), 0), std::vector<u32>{21});
    // Shutting down must empty the table too, and the entry just read gives it something to
    // remove.
    Kelto_AI_Navigation_System::GetInstance()->DoShutdown();
    EXPECT_EQ(Table().GetNumEntries(), 0u);
}
