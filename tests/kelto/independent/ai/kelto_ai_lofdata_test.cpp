/*
 * Pins how line-of-fire records sort directions into eight 45-degree sectors, decide whether fire
 * between two waypoints is blocked, and survive being written and read back. The helpers build a
 * navigation block byte by byte and pass it through a memory stream into the data. The fixture's
 * tests share the singleton behind Data(), and records are indexed by waypoint id, so a graph is
 * installed before a block is read: reading checks the record count against it. A refused block
 * leaves the earlier records in place, whereas a block marked as not valid empties them.
 */
#include "kelto/independent/ai/kelto_ai_lofdata.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_bytes.h"
#include "tests/kelto/independent/ai/kelto_ai_test_graph.h"

using kelto_ai_test::NavigationGraphTest;
using kelto_ai_test::WaypointDesc;

namespace
{
// One waypoint's sixteen bytes, eight per set, indexed by sector. The defaults match a record
// after Initialise(), so {} in a list stands for a reset waypoint, and its second set of 0 blocks
// fire at any distance that rounds to 1 m or more.
struct LOFRecordDesc
{
    std::vector<u8> aucFirst = std::vector<u8>(8, 255);
    std::vector<u8> aucSecond = std::vector<u8>(8, 0);
};

// The navigation chunk's line-of-fire block: version, valid and, when valid, the count and the
// records (iStoredCount in place of the count when not -1).
std::vector<u8> LOFBlock(const std::vector<LOFRecordDesc>& axRecords, bool bValid = true, u32 uVersion = 1001,
                         s64 iStoredCount = -1)
{
    // The header takes 4 + 1 + 4 bytes and each record 16, so two records make 9 + 32 = 41 bytes.
    // The byte counts in the refusal reports follow from these sizes.
    Kelto_TestBytes b;
    b.U32(uVersion).U8(bValid ? 1 : 0);
    if (!bValid)
        return b.Get();
    // The parameter is an s64 so that -1 can mean "use the real size" while a full u32 such as
    // 0x10000001 still fits. Passing a count makes a header that disagrees with the bytes behind
    // it.
    b.U32(iStoredCount >= 0 ? (u32)iStoredCount : (u32)axRecords.size());
    for (const LOFRecordDesc& r : axRecords)
    {
        for (u8 uc : r.aucFirst)
            b.U8(uc);
        for (u8 uc : r.aucSecond)
            b.U8(uc);
    }
    return b.Get();
}

// Takes the target by reference so that a block can go into the singleton or into a separate
// instance. False means that the block was refused.
bool ReadLOFBlock(Kelto_AI_LOFData& rxData, const std::vector<u8>& aucBlock)
{
    Kelto_Chunk_Memory_Stream xStream((u32)aucBlock.size(), (const void*)aucBlock.data());
    return rxData.ReadFromChunkStream(xStream);
}

// SecondSet(2, 10) limits fire to 10 m through sector 2 and leaves the other seven at 255, while
// SecondSet(6, 255, 0) opens sector 6 alone. The first set keeps its default.
LOFRecordDesc SecondSet(u32 uSector, u8 ucValue, u8 ucOthers = 255)
{
    LOFRecordDesc r;
    r.aucSecond.assign(8, ucOthers);
    r.aucSecond[uSector] = ucValue;
    return r;
}

Kelto_Vector_3 LOFUnitXZ(f32 fX, f32 fZ)
{
    return Kelto_Vector_3(fX, 0.0f, fZ);
}

// Compares each component within 1e-5, since sector directions are rounded unit vectors and exact
// equality would be too strict.
bool LOFNear(const Kelto_Vector_3& a, const Kelto_Vector_3& b)
{
    return std::fabs(a.x - b.x) < 1e-5f && std::fabs(a.y - b.y) < 1e-5f && std::fabs(a.z - b.z) < 1e-5f;
}

class LOFDataTest : public NavigationGraphTest
{
protected:
    // Waypoints at the origin and at the given places, all facing up.
    static void InstallAt(const std::vector<Kelto_Vector_3>& axPlaces)
    {
        std::vector<WaypointDesc> ax(axPlaces.size());
        for (size_t i = 0; i < axPlaces.size(); ++i)
            ax[i].xPosition = axPlaces[i];
        // Ids stay equal to positions in the list here. The tests depend on that, because record i
        // of a block belongs to waypoint i.
        Install(ax, false);
    }
    static Kelto_AI_LOFData& Data() { return *Kelto_AI_LOFData::GetInstance(); }
};
} // namespace

TEST(LOFDataSectors, DirectionsFallInTheirSectorsAtTheEdges)
{
    // These straddle cos 45 degrees, about 0.707107, so a direction with one of them as its z lies
    // a hair to either side of a diagonal sector edge.
    const f32 fAbove = 0.70712f;
    const f32 fBelow = 0.70710f;
    // Gives the x that makes (x, z) a unit vector, so normalising does not move the direction
    // across the edge under test.
    auto Side = [](f32 z) { return std::sqrt(1.0f - z * z); };
    struct Case
    {
        Kelto_Vector_3 xDirection;
        u32 uSector;
    } axCases[] = {
        {LOFUnitXZ(1, 0), 2},
        {LOFUnitXZ(-1, 0), 6},
        {LOFUnitXZ(0, 1), 0},
        {LOFUnitXZ(0, -1), 4},
        // Flattened and normalised first: height and length do not count.
        {Kelto_Vector_3(5.0f, 100.0f, 0.0f), 2},
        {Kelto_Vector_3(0.0f, 3.0f, 0.0f), 0},
        {LOFUnitXZ(Side(fAbove), fAbove), 0},
        {LOFUnitXZ(Side(fBelow), fBelow), 1},
        {LOFUnitXZ(Side(fBelow), -fBelow), 2},
        {LOFUnitXZ(Side(fAbove), -fAbove), 3},
        {LOFUnitXZ(-Side(fAbove), -fAbove), 4},
        {LOFUnitXZ(-Side(fBelow), -fBelow), 5},
        {LOFUnitXZ(-Side(fBelow), fBelow), 6},
        {LOFUnitXZ(-Side(fAbove), fAbove), 7},
    };
    for (const Case& c : axCases)
        EXPECT_EQ(Kelto_AI_LOFData::GetSectorOfDirection(c.xDirection), c.uSector)
            << c.xDirection.x << ", " << c.xDirection.z;
    for (u32 u = 0; u < 8; ++u)
    {
        // Adding 4 turns by half a circle and wraps: sector 6 faces sector 2.
        EXPECT_EQ(Kelto_AI_LOFData::GetOppositeSector(u), (u + 4) % 8);
        // Each centre lies in its own sector, between its two boundaries.
        const Kelto_Vector_3 xCentre = Kelto_AI_LOFData::GetSectorCentreDirection(u);
        EXPECT_EQ(Kelto_AI_LOFData::GetSectorOfDirection(xCentre), u);
        Kelto_Vector_3 xFirst, xSecond;
        Kelto_AI_LOFData::GetSectorBoundaryDirections(u, xFirst, xSecond);
        // A sector spans 45 degrees, so each boundary lies 22.5 degrees from the centre, and the
        // dot product of the unit vectors is cos 22.5 = 0.92388. This holds for the two boundaries
        // in either order.
        EXPECT_NEAR(xFirst.Dot(xCentre), std::cos(22.5f * 3.14159265f / 180.0f), 1e-4f) << u;
        EXPECT_NEAR(xSecond.Dot(xCentre), std::cos(22.5f * 3.14159265f / 180.0f), 1e-4f) << u;
    }
    // Fixes where the numbering starts: sector 0 runs from +z towards +x, so its centre is (sin
    // 22.5, 0, cos 22.5).
    EXPECT_TRUE(LOFNear(Kelto_AI_LOFData::GetSectorCentreDirection(0), Kelto_Vector_3(0.38268f, 0.0f, 0.92388f)));
}

TEST_F(LOFDataTest, LineOfFireComparesTheRoundedDistanceWithBothEndsSectors)
{
    // 0 at the origin; 1 at 10.5 m and 2 at 11.5 m along +x (sector 2 out of 0, sector 6 back);
    // 3 at 300 m along +z.
    InstallAt({{0, 0, 0}, {10.5f, 0, 0}, {11.5f, 0, 0}, {0, 0, 300.0f}});
    // Fire is blocked when the rounded distance, clamped to 255, is greater than the base's second
    // set value towards the threat or the threat's value back towards the base. At 300 m the
    // clamped 255 is not greater than a stored 255, so that value never blocks, while 254 does.
    struct Case
    {
        const char* szName;
        std::vector<LOFRecordDesc> axRecords;
        u16 usBase;
        u16 usThreat;
        bool bBlocked;
    } axCases[] = {
        {"a waypoint against itself", {SecondSet(0, 0, 0), {}, {}, {}}, 0, 0, false},
        // 10.5 rounds to 10 (half to even): not beyond 10.
        {"10.5 m against 10", {SecondSet(2, 10), SecondSet(6, 255), {}, {}}, 0, 1, false},
        // 11.5 rounds to 12: beyond 11, though its truncation is not.
        {"11.5 m against 11", {SecondSet(2, 11), {}, SecondSet(6, 255), {}}, 0, 2, true},
        {"the threat's opposite sector", {SecondSet(2, 255), SecondSet(6, 5), {}, {}}, 0, 1, true},
        {"the threat's other sectors do not count", {SecondSet(2, 255), SecondSet(6, 255, 0), {}, {}}, 0, 1, false},
        {"the base's other sectors do not count", {SecondSet(2, 255, 0), SecondSet(6, 255), {}, {}}, 0, 1, false},
        {"300 m clamped to 255", {SecondSet(0, 255), {}, {}, SecondSet(4, 255)}, 0, 3, false},
        {"300 m against 254", {SecondSet(0, 254), {}, {}, SecondSet(4, 255)}, 0, 3, true},
        {"300 m against the threat's 254", {SecondSet(0, 255), {}, {}, SecondSet(4, 254)}, 0, 3, true},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        // Each case replaces the whole data with four records, one per waypoint, so nothing
        // carries over from the case before.
        ASSERT_TRUE(ReadLOFBlock(Data(), LOFBlock(c.axRecords)));
        EXPECT_EQ(Data().IsLineOfFireBlocked(c.usBase, c.usThreat), c.bBlocked);
    }
    // A waypoint that does not exist is never blocked.
    ASSERT_TRUE(ReadLOFBlock(Data(), LOFBlock({{}, {}, {}, {}})));
    // The reset records hold 0 throughout the second set, which would block any real pair of these
    // waypoints. A false here can therefore come from the invalid id alone.
    EXPECT_FALSE(Data().IsLineOfFireBlocked(KELTO_INVALID_WAYPOINT_ID, 1));
}

TEST_F(LOFDataTest, QueriesReadTheSectorOfTheDirectionAndTiesGoToTheLowerSector)
{
    InstallAt({{0, 0, 0}, {4, 0, 0}});
    LOFRecordDesc r;
    // The lowest value, 10, sits in sectors 3 and 5, and the highest of the second set, 200, in
    // sectors 2 and 6, so both searches meet a tie.
    r.aucFirst = {200, 90, 80, 10, 50, 10, 60, 70};
    r.aucSecond = {1, 2, 200, 3, 4, 5, 200, 6};
    ASSERT_TRUE(ReadLOFBlock(Data(), LOFBlock({r, {}})));
    // +x is sector 2, which holds 80 in the first set. The next line looks along -x, sector 6, and
    // finds 200 in the second.
    EXPECT_EQ(Data().GetFirstSetValue(0, LOFUnitXZ(1, 0)), 80.0f);
    EXPECT_EQ(Data().GetSecondSetValue(0, LOFUnitXZ(-1, 0)), 200.0f);
    EXPECT_EQ(Data().GetFirstSetValueBySector(0, 7), 70.0f);
    EXPECT_EQ(Data().GetSecondSetValueBySector(0, 5), 5.0f);
    EXPECT_EQ(Data().GetFirstSetValue(KELTO_INVALID_WAYPOINT_ID, LOFUnitXZ(1, 0)), 0.0f);
    Kelto_Vector_3 xDirection;
    Data().GetDirectionOfLowestFirstSetValue(0, xDirection);
    EXPECT_TRUE(LOFNear(xDirection, Kelto_AI_LOFData::GetSectorCentreDirection(3)));
    Data().GetDirectionOfHighestSecondSetValue(0, xDirection);
    EXPECT_TRUE(LOFNear(xDirection, Kelto_AI_LOFData::GetSectorCentreDirection(2)));
    // The reset record: the first set all 255, the second all 0; sector 0 wins both ties.
    Data().GetDirectionOfLowestFirstSetValue(1, xDirection);
    EXPECT_TRUE(LOFNear(xDirection, Kelto_AI_LOFData::GetSectorCentreDirection(0)));
    Data().GetDirectionOfHighestSecondSetValue(1, xDirection);
    EXPECT_TRUE(LOFNear(xDirection, Kelto_AI_LOFData::GetSectorCentreDirection(0)));
    // A non-zero start value shows that the call writes the zero vector for an invalid id instead
    // of leaving the argument alone.
    xDirection = Kelto_Vector_3(1, 2, 3);
    Data().GetDirectionOfHighestSecondSetValue(KELTO_INVALID_WAYPOINT_ID, xDirection);
    EXPECT_EQ(xDirection, Kelto_Vector_3(0, 0, 0));
}

TEST_F(LOFDataTest, MissingDataLeavesEveryTestOpen)
{
    InstallAt({{0, 0, 0}, {40, 0, 0}, {0, 0, 40}});
    // A block without data.
    ASSERT_TRUE(ReadLOFBlock(Data(), LOFBlock({SecondSet(2, 0)})));
    // Replaces the record just read, so the checks below also show that a block without data
    // clears what was there.
    ASSERT_TRUE(ReadLOFBlock(Data(), LOFBlock({}, false)));
    EXPECT_FALSE(Data().IsValid());
    EXPECT_EQ(Data().GetNumRecords(), 0u);
    EXPECT_FALSE(Data().IsLineOfFireBlocked(0, 1));
    EXPECT_EQ(Data().GetSecondSetValueBySector(0, 2), 0.0f);
    Kelto_Vector_3 xDirection(1, 2, 3);
    // With no data at all this search leaves its argument untouched, while the highest-value
    // search below reports and writes zero. Callers cannot treat the two alike.
    Data().GetDirectionOfLowestFirstSetValue(0, xDirection);
    EXPECT_EQ(xDirection, Kelto_Vector_3(1, 2, 3));
    {
        Kelto_TestAssertCapture xReports;
        Data().GetDirectionOfHighestSecondSetValue(0, xDirection);
        EXPECT_TRUE(xReports.Has("Invalid waypoint line-of-fire data, please recalculate this mission's Extra "
                                 "Waypointing Data in Waypointing Mode in Tools, thank you."))
            << xReports.Text();
        EXPECT_EQ(xDirection, Kelto_Vector_3(0, 0, 0));
    }

    // Records for fewer waypoints than the graph: the ids beyond them have no data.
    ASSERT_TRUE(ReadLOFBlock(Data(), LOFBlock({SecondSet(2, 0, 0), SecondSet(6, 0, 0)})));
    // Both records hold 0, so 40 m is blocked. This proves the data is in use before the open
    // results below.
    EXPECT_TRUE(Data().IsLineOfFireBlocked(0, 1));
    {
        Kelto_TestAssertCapture xReports;
        // Waypoint 0's own value towards waypoint 2 is 0 and would block 40 m, so one end without
        // a record is enough to leave the line open. The swapped call covers the missing base.
        EXPECT_FALSE(Data().IsLineOfFireBlocked(0, 2));
        EXPECT_FALSE(Data().IsLineOfFireBlocked(2, 0));
        EXPECT_EQ(Data().GetFirstSetValueBySector(2, 0), 0.0f);
        EXPECT_EQ(Data().GetSecondSetValue(2, LOFUnitXZ(1, 0)), 0.0f);
        xDirection = Kelto_Vector_3(1, 2, 3);
        // Unlike the case without any data, an id beyond the records gets the zero vector from
        // this search too, and nothing is reported.
        Data().GetDirectionOfLowestFirstSetValue(2, xDirection);
        EXPECT_EQ(xDirection, Kelto_Vector_3(0, 0, 0));
        xDirection = Kelto_Vector_3(1, 2, 3);
        Data().GetDirectionOfHighestSecondSetValue(2, xDirection);
        EXPECT_EQ(xDirection, Kelto_Vector_3(0, 0, 0));
        EXPECT_EQ(xReports.Count(), 0u) << xReports.Text();
    }

    // The navigation clear empties the data.
    Kelto_AI_Navigation_System::Clear();
    EXPECT_EQ(Data().GetNumRecords(), 0u);
    EXPECT_FALSE(Data().IsValid());
}

TEST_F(LOFDataTest, BlocksThatDoNotFitTheGraphOrTheBytesAreRefused)
{
    InstallAt({{0, 0, 0}, {40, 0, 0}});
    const std::vector<u8> aucKept = LOFBlock({SecondSet(2, 7), SecondSet(6, 9)});
    std::vector<u8> aucCut = aucKept;
    // Leaves 40 of 41 bytes: after the 9 of the header 31 remain, one short of two records.
    aucCut.resize(aucCut.size() - 1);
    struct Case
    {
        const char* szName;
        std::vector<u8> aucBlock;
        // The graph has 2 waypoints, and that limit is checked before the bytes. It matters for
        // 0x10000001 records: times 16 that is 2^32 + 16, which would wrap to 16 in 32 bits.
        const char* szReport;
    } axCases[] = {
        {"more records than waypoints", LOFBlock({{}, {}, {}}), "3 records for 2 waypoints"},
        {"a count beyond the bytes", LOFBlock({{}}, true, 1001, 2), "2 records do not fit the 16 bytes left"},
        {"the last record cut short", aucCut, "2 records do not fit the 31 bytes left"},
        {"a count that wraps its size", LOFBlock({}, true, 1001, 0x10000001u), "268435457 records for 2 waypoints"},
        {"no count", Kelto_TestBytes().U32(1001).U8(1).U16(0).Get(), "the chunk ends inside the line-of-fire data"},
        {"no valid byte", Kelto_TestBytes().U32(1001).Get(), "the chunk ends inside the line-of-fire data"},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        // Reloads the good block for each case, so the final checks compare against known values
        // and not the remains of an earlier refusal.
        ASSERT_TRUE(ReadLOFBlock(Data(), aucKept));
        Kelto_TestAssertCapture xReports;
        EXPECT_FALSE(ReadLOFBlock(Data(), c.aucBlock));
        EXPECT_TRUE(xReports.Has(c.szReport)) << xReports.Text();
        EXPECT_EQ(xReports.Count(), 1u) << xReports.Text();
        // What was there stays.
        EXPECT_EQ(Data().GetNumRecords(), 2u);
        EXPECT_EQ(Data().GetSecondSetValueBySector(1, 6), 9.0f);
    }
}

TEST_F(LOFDataTest, InitialiseResetsOneRecordPerWaypointAndTheBlockRoundTrips)
{
    InstallAt({{0, 0, 0}, {40, 0, 0}, {0, 0, 40}});
    // Sizes the data from the installed graph, so the graph has to come first: three waypoints
    // give three records.
    Data().Initialise();
    ASSERT_TRUE(Data().IsValid());
    ASSERT_EQ(Data().GetNumRecords(), 3u);
    for (u32 u = 0; u < 8; ++u)
    {
        EXPECT_EQ(Data().GetFirstSetValueBySector(2, u), 255.0f);
        EXPECT_EQ(Data().GetSecondSetValueBySector(2, u), 0.0f);
    }
    // Marks one byte in each set, in different records and sectors, so swapped sets or shifted
    // records would show after the round trip.
    Data().GetRecordForWrite(1)->m_aucSecondSet[3] = 42;
    Data().GetRecordForWrite(2)->m_aucFirstSet[7] = 17;
    Kelto_Chunk_Memory_Stream xOut(0, true);
    Data().WriteToChunkStream(xOut);
    const std::vector<u8> aucWritten(xOut.GetBuffer(), xOut.GetBuffer() + xOut.GetPosition());
    ASSERT_EQ(aucWritten.size(), 4u + 1 + 4 + 3 * 16);
    // The low byte comes first: 1001 is 0x3E9, stored as 0xE9 and then 0x03.
    EXPECT_EQ(aucWritten[0] | aucWritten[1] << 8, 1001);
    // A separate instance, so the values checked below must come from the bytes and not from the
    // singleton that wrote them.
    Kelto_AI_LOFData xRead;
    ASSERT_TRUE(ReadLOFBlock(xRead, aucWritten));
    EXPECT_EQ(xRead.GetSecondSetValueBySector(1, 3), 42.0f);
    EXPECT_EQ(xRead.GetFirstSetValueBySector(2, 7), 17.0f);
    Kelto_Chunk_Memory_Stream xAgain(0, true);
    xRead.WriteToChunkStream(xAgain);
    EXPECT_EQ(std::vector<u8>(xAgain.GetBuffer(), xAgain.GetBuffer() + xAgain.GetPosition()), aucWritten);

    // Three records of 16 bytes make the 48 in the report.
    Kelto_TestAssertCapture xCapture;
    Kelto_AI_Navigation_System::GetInstance()->ReportMemory();
    EXPECT_TRUE(xCapture.Has("Waypoint LOF data: 48 bytes\n")) << xCapture.DebugOutput();
}
