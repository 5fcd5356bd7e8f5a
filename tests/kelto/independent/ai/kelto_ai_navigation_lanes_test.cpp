/*
 * Feeds hand-built byte blocks of user-defined waypoints and traffic-lane records to the
 * navigation system's readers and compares the records that come out. Small builders append one
 * record each, and the tests put the block version and the counts in front. A successful read only
 * queues records; AddPendingRecords then passes them to the system's Add methods, where a derived
 * test system keeps them for inspection. A failed read must leave the queue empty. The next ids
 * are static and carry over from test to test, so several checks give a lower bound only.
 */
#include "kelto/independent/ai/kelto_ai_navigation_system.h"

#include <gtest/gtest.h>

#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_bytes.h"
#include "tests/kelto/independent/ai/kelto_ai_test_graph.h"

using kelto_ai_test::NavigationGraphTest;

namespace
{
typedef Kelto_AI_Navigation_System Nav;

// Ten words, 40 bytes: a zero, the id, a position, an orientation and the value. The orientation
// has unit length, as 0.6 squared plus 0.8 squared is 1.
Kelto_TestBytes& UserWaypointRecord(Kelto_TestBytes& b, u32 uID, f32 fX, u32 uValue)
{
    return b.U32(0).U32(uID).F32(fX).F32(2.0f).F32(3.0f).F32(0.0f).F32(0.6f).F32(0.0f).F32(0.8f).U32(uValue);
}

// Nine words, 36 bytes: version, id, a second word, position and direction. The two vectors
// differ, so a reader that swapped them would be noticed.
Kelto_TestBytes& LanePointRecord(Kelto_TestBytes& b, u32 uID)
{
    return b.U32(0).U32(uID).U32(0xAB).F32(1.0f).F32(2.0f).F32(3.0f).F32(0.0f).F32(0.0f).F32(1.0f);
}

// A lane link whose spline is written by the engine's own writer.
Kelto_TestBytes& LaneLinkRecord(Kelto_TestBytes& b, u32 uID)
{
    Kelto_Spline xShape;
    const Kelto_Vector_3 axPoints[3] = {{0, 0, 0}, {2, 0, 1}, {4, 0, 0}};
    xShape.SetControlPoints(3, axPoints);
    // Opened for writing; GetPosition then gives the number of bytes the spline took.
    Kelto_Chunk_Memory_Stream xOut(0, true);
    xShape.WriteToChunkStream(xOut);
    // The last two words are the ids of the points the link joins. They are fixed at 7 and 8
    // whatever id the link itself has.
    b.U32(0).U32(uID).U32(0).U32(7).U32(8);
    return b.Bytes(std::vector<u8>(xOut.GetBuffer(), xOut.GetBuffer() + xOut.GetPosition()));
}

// Version 1 takes 19 bytes (4+4+1+4+1+4+1) and version 0 takes 14, lacking the second flag and
// value. The last flag is written as 0 although its default is true, so reading false proves that
// the byte was consumed.
Kelto_TestBytes& LaneStructureRecord(Kelto_TestBytes& b, u32 uVersion, u32 uID)
{
    b.U32(uVersion).U32(uID).U8(1).F32(3.5f);
    if (uVersion >= 1)
        b.U8(1).F32(0.25f);
    return b.U8(0);
}

// The records a system that keeps them was given, in the order they were added.
class KeepingNavigationSystem : public Kelto_AI_Navigation_System
{
public:
    ~KeepingNavigationSystem() override
    {
        for (NavigationRecord* p : m_apxKept)
            delete p;
    }
    void AddUserDefinedWaypoint(UserDefinedWaypoint* p) override { m_apxKept.push_back(p); }
    void AddWaypointLanePoint(WaypointLanePoint* p) override { m_apxKept.push_back(p); }
    void AddWaypointLaneLink(WaypointLaneLink* p) override { m_apxKept.push_back(p); }
    void AddWaypointLaneStructure(WaypointLaneStructure* p) override { m_apxKept.push_back(p); }
    std::vector<NavigationRecord*> m_apxKept;
};

// Wraps the bytes in a reading stream whose size is exactly that of the block, so a record that
// runs over the end is detected.
bool ReadUserWaypointsBlock(Nav& rxSystem, const std::vector<u8>& auc)
{
    Kelto_Chunk_Memory_Stream xStream((u32)auc.size(), (const void*)auc.data());
    return rxSystem.ReadUserDefinedWaypointsFromChunkStream(xStream);
}

bool ReadLaneBlock(Nav& rxSystem, const std::vector<u8>& auc)
{
    Kelto_Chunk_Memory_Stream xStream((u32)auc.size(), (const void*)auc.data());
    return rxSystem.ReadLanesFromChunkStream(xStream);
}

class NavigationLanesTest : public NavigationGraphTest
{
};
} // namespace

// The same two records are stored under both block versions, so any difference in the result would
// come from the version handling.
TEST_F(NavigationLanesTest, UserDefinedWaypointBlocksOfBothVersionsGiveTheSameRecords)
{
    std::vector<std::vector<f32>> aafSeen;
    for (u32 uVersion : {0u, 1u})
    {
        SCOPED_TRACE(uVersion);
        Kelto_TestBytes b;
        b.U32(uVersion).U32(2);
        UserWaypointRecord(b, 40, 1.5f, 9);
        UserWaypointRecord(b, 12, -4.0f, 10);
        KeepingNavigationSystem xSystem;
        ASSERT_TRUE(ReadUserWaypointsBlock(xSystem, b.Get()));
        // Held until the chunk is published.
        EXPECT_TRUE(xSystem.m_apxKept.empty());
        EXPECT_EQ(xSystem.GetNumPendingRecords(), 2u);
        // Hands the queued records to the overridden Add methods; until this call the derived
        // system has seen none.
        xSystem.AddPendingRecords();
        ASSERT_EQ(xSystem.m_apxKept.size(), 2u);
        std::vector<f32> afSeen;
        // The cast holds because the block contains user-defined waypoints and nothing else.
        for (Nav::NavigationRecord* p : xSystem.m_apxKept)
        {
            const Nav::UserDefinedWaypoint& w = *static_cast<Nav::UserDefinedWaypoint*>(p);
            afSeen.insert(afSeen.end(), {(f32)w.m_uID, w.m_xPosition.x, w.m_xPosition.y, w.m_xPosition.z,
                                         w.m_xOrientation.x, w.m_xOrientation.y, w.m_xOrientation.z,
                                         w.m_xOrientation.w, (f32)w.m_uValue});
        }
        aafSeen.push_back(afSeen);
        // The highest id read.
        EXPECT_GE(Nav::UserDefinedWaypoint::GetNextID(), 40u);
    }
    // Equal results alone could be equally wrong, so the next line also compares them with the
    // written values. Id 40 stays ahead of 12: block order is kept, not sorted.
    EXPECT_EQ(aafSeen[0], aafSeen[1]);
    EXPECT_EQ(aafSeen[0], (std::vector<f32>{40, 1.5f, 2, 3, 0, 0.6f, 0, 0.8f, 9, 12, -4, 2, 3, 0, 0.6f, 0, 0.8f, 10}));
}

TEST_F(NavigationLanesTest, LaneBlockReadsEveryRecordKindAndRaisesTheNextIDs)
{
    Kelto_TestBytes b;
    // Block version 1, then three groups, each led by its own count: two points, one link and two
    // structures.
    b.U32(1).U32(2);
    LanePointRecord(b, 7);
    LanePointRecord(b, 3);
    b.U32(1);
    LaneLinkRecord(b, 20);
    b.U32(2);
    LaneStructureRecord(b, 1, 30);
    LaneStructureRecord(b, 0, 31);
    KeepingNavigationSystem xSystem;
    Kelto_TestAssertCapture xReports;
    ASSERT_TRUE(ReadLaneBlock(xSystem, b.Get()));
    xSystem.AddPendingRecords();
    EXPECT_EQ(xReports.Count(), 0u) << xReports.Text();
    // The groups arrive in block order: points at 0 and 1, the link at 2 and the structures at 3
    // and 4. The casts below rely on these positions.
    ASSERT_EQ(xSystem.m_apxKept.size(), 5u);
    // 7 then 3: the lower id read later does not lower it.
    EXPECT_EQ(Nav::WaypointLanePoint::GetNextID(), 8u);
    EXPECT_GE(Nav::WaypointLaneLink::GetNextID(), 21u);
    EXPECT_GE(Nav::WaypointLaneStructure::GetNextID(), 32u);

    const Nav::WaypointLanePoint& rxPoint = *static_cast<Nav::WaypointLanePoint*>(xSystem.m_apxKept[0]);
    EXPECT_EQ(rxPoint.m_uID, 7u);
    EXPECT_EQ(rxPoint.m_uSecondWord, 0xABu);
    EXPECT_EQ(rxPoint.m_xDirection, Kelto_Vector_3(0, 0, 1));
    const Nav::WaypointLaneLink& rxLink = *static_cast<Nav::WaypointLaneLink*>(xSystem.m_apxKept[2]);
    EXPECT_EQ(rxLink.m_uPointID1, 7u);
    EXPECT_EQ(rxLink.m_uPointID2, 8u);
    // The three control points given to the spline come back as five, with the middle one, (2, 0,
    // 1), at index 2.
    EXPECT_EQ(rxLink.m_xShape.GetNumberOfPoints(), 5u);
    EXPECT_EQ(rxLink.m_xShape.GetPoint(2), Kelto_Vector_3(2, 0, 1));
    // Version 1 holds the second flag and value; version 0 leaves them at their defaults.
    const Nav::WaypointLaneStructure& rxNew = *static_cast<Nav::WaypointLaneStructure*>(xSystem.m_apxKept[3]);
    EXPECT_TRUE(rxNew.m_bFlag1);
    EXPECT_EQ(rxNew.m_fValue1, 3.5f);
    EXPECT_TRUE(rxNew.m_bFlag2);
    EXPECT_EQ(rxNew.m_fValue2, 0.25f);
    EXPECT_FALSE(rxNew.m_bFlag3);
    const Nav::WaypointLaneStructure& rxOld = *static_cast<Nav::WaypointLaneStructure*>(xSystem.m_apxKept[4]);
    EXPECT_TRUE(rxOld.m_bFlag1);
    EXPECT_EQ(rxOld.m_fValue1, 3.5f);
    EXPECT_FALSE(rxOld.m_bFlag2);
    EXPECT_EQ(rxOld.m_fValue2, 0.5f);
    EXPECT_FALSE(rxOld.m_bFlag3);

    // The base system keeps nothing, and a clear does not lower the next ids.
    Kelto_AI_Navigation_System::Clear();
    EXPECT_GE(Nav::WaypointLanePoint::GetNextID(), 8u);
    ASSERT_TRUE(ReadLaneBlock(*Kelto_AI_Navigation_System::GetInstance(), b.Get()));
    // Adding empties the queue in the base system too, even though its Add methods store nothing.
    Kelto_AI_Navigation_System::GetInstance()->AddPendingRecords();
    EXPECT_EQ(Kelto_AI_Navigation_System::GetInstance()->GetNumPendingRecords(), 0u);
}

TEST_F(NavigationLanesTest, RecordsWrittenAreReadBackAsTheyWere)
{
    Nav::WaypointLaneStructure xStructure;
    xStructure.m_uID = 4;
    // Both values differ from the defaults, false and 0.5, so a reader that skipped them could not
    // pass. The fields left alone check the defaults on the way back.
    xStructure.m_bFlag2 = true;
    xStructure.m_fValue2 = 9.0f;
    Kelto_Chunk_Memory_Stream xOut(0, true);
    xStructure.WriteToChunkStream(xOut);
    // Written as version 1: 19 bytes.
    ASSERT_EQ(xOut.GetPosition(), 19u);
    Kelto_Chunk_Memory_Stream xIn(xOut.GetPosition(), (const void*)xOut.GetBuffer());
    Nav::WaypointLaneStructure xRead;
    ASSERT_TRUE(xRead.ReadFromChunkStream(xIn));
    EXPECT_EQ(xRead.m_uID, 4u);
    EXPECT_TRUE(xRead.m_bFlag2);
    EXPECT_EQ(xRead.m_fValue2, 9.0f);
    EXPECT_TRUE(xRead.m_bFlag3);
    EXPECT_EQ(xRead.m_fValue1, 2.0f);
}

TEST_F(NavigationLanesTest, BadVersionsAndCountsRefuseTheWholeBlock)
{
    // Builds a block with one point and one structure, and a link count that may be false. A large
    // count is stored without any link bytes, as the block has to be refused on the count before a
    // link is read.
    auto Lanes = [](u32 uVersion, u32 uPointVersion, u32 uStructureVersion, u32 uStoredLinks) {
        Kelto_TestBytes b;
        b.U32(uVersion).U32(1);
        // Written out by hand because LanePointRecord always stores version 0.
        b.U32(uPointVersion).U32(1).U32(0).F32(0).F32(0).F32(0).F32(0).F32(-1).F32(0);
        b.U32(uStoredLinks);
        if (uStoredLinks == 1)
            LaneLinkRecord(b, 2);
        b.U32(1);
        LaneStructureRecord(b, uStructureVersion, 3);
        return b.Get();
    };
    std::vector<u8> aucCutLink = Lanes(1, 0, 1, 1);
    // The end of the block is the 19-byte structure and its 4-byte count, 23 bytes together.
    // Cutting 30 therefore removes 7 more from the end of the link, which is spline data.
    aucCutLink.resize(aucCutLink.size() - 30);
    struct Case
    {
        const char* szName;
        std::vector<u8> aucBlock;
        const char* szReport;
    } axCases[] = {
        {"a lane block of version 0", Lanes(0, 0, 1, 1), "Kelto_AI_Navigation_System::ReadFromChunkStream - bad chunk version (0)"},
        {"a lane point of version 1", Lanes(1, 1, 1, 1),
         "Kelto_AI_Navigation_System::WaypointLanePoint::ReadFromChunkStream - bad chunk version (1)"},
        {"a lane structure of version 2", Lanes(1, 0, 2, 1),
         "Kelto_AI_Navigation_System::WaypointLaneStructure::ReadFromChunkStream - bad chunk version (2)"},
        {"more links than the bytes hold", Lanes(1, 0, 1, 1000000),
         "Kelto_AI_Navigation_System::ReadFromChunkStream - 1000000 records do not fit the"},
        {"a link cut short inside its spline", aucCutLink, "needs more data than its chunk holds"},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        KeepingNavigationSystem xSystem;
        Kelto_TestAssertCapture xReports;
        // In the structure case a good point and a good link were already read when the fault
        // appears, so a failed read must also drop what it had gathered.
        EXPECT_FALSE(ReadLaneBlock(xSystem, c.aucBlock));
        EXPECT_TRUE(xReports.Has(c.szReport)) << xReports.Text();
        EXPECT_EQ(xReports.Count(), 1u) << xReports.Text();
        // Nothing of the block is handed on.
        EXPECT_EQ(xSystem.GetNumPendingRecords(), 0u);
        xSystem.AddPendingRecords();
        EXPECT_TRUE(xSystem.m_apxKept.empty());
    }
    {
        Kelto_TestBytes b;
        b.U32(1).U32(2);
        UserWaypointRecord(b, 1, 0, 0);
        // A stray word after the single record. With the count read, 40 + 4 = 44 bytes remain,
        // while the two promised records need 80.
        b.U32(5);
        KeepingNavigationSystem xSystem;
        Kelto_TestAssertCapture xReports;
        EXPECT_FALSE(ReadUserWaypointsBlock(xSystem, b.Get()));
        EXPECT_TRUE(xReports.Has("Kelto_AI_Navigation_System::ReadFromChunkStream - 2 records do not fit the 44 bytes left"))
            << xReports.Text();
        EXPECT_EQ(xSystem.GetNumPendingRecords(), 0u);
    }
    {
        Kelto_TestBytes b;
        // The count is zero, so the version alone has to cause the refusal.
        b.U32(2).U32(0);
        KeepingNavigationSystem xSystem;
        Kelto_TestAssertCapture xReports;
        EXPECT_FALSE(ReadUserWaypointsBlock(xSystem, b.Get()));
        EXPECT_TRUE(xReports.Has("Kelto_AI_Navigation_System::ReadFromChunkStream - bad chunk version (2)"))
            << xReports.Text();
    }
}

// Needs no graph, so it runs without a fixture.
TEST(NavigationLaneLink, SettingPointIDsTwiceIsReported)
{
    Nav::WaypointLaneLink xLink;
    {
        Kelto_TestAssertCapture xReports;
        xLink.SetPointIDs(4, 5);
        EXPECT_EQ(xReports.Count(), 0u) << xReports.Text();
    }
    Kelto_TestAssertCapture xReports;
    // The second call is reported but still takes effect: the ids end up as 6 and 7, not 4 and 5.
    xLink.SetPointIDs(6, 7);
    EXPECT_TRUE(xReports.Has("Setting Point ID twice is illegal")) << xReports.Text();
    EXPECT_EQ(xLink.m_uPointID1, 6u);
    EXPECT_EQ(xLink.m_uPointID2, 7u);
}
