/*
 * Checks how a guard zone picks a free guard point and how it reads and writes its record
 * versions. Small helpers append the parts of a record to a byte buffer, which ReadInto feeds to a
 * zone. The selection test compares the shared random generator with a copy taken just before each
 * call, so it proves both the chosen node and the number of draws. The format test reuses one zone
 * throughout, so each read must also replace what the previous one left.
 */
#include <gtest/gtest.h>

#include <vector>

#include "kelto/independent/entity/locations/guardzone/kelto_servernode_guardzone.h"
#include "tests/kelto/independent/entity/locations/kelto_node_test_support.h"
#include "tests/support/kelto_test_asserts.h"

using namespace kelto_node_test;

namespace
{
typedef NodeFixture GuardZoneTest;

// The count is a signed 32-bit value ahead of the guids; an empty list still writes its zero.
void GuardPoints(Kelto_TestBytes& b, const std::vector<u32>& auGuids)
{
    b.S32((s32)auGuids.size());
    for (u32 u : auGuids)
        b.U32(u);
}

// Ten floats, 40 bytes: six rising values from f, then 0, 0, 0, 1. The rising values make a
// swapped field visible.
void Box(Kelto_TestBytes& b, float f)
{
    for (int i = 0; i < 6; ++i)
        b.F32(f + (float)i);
    b.F32(0).F32(0).F32(0).F32(1);
}

std::vector<u8> ZoneChunk(const std::vector<u32>& auGuids)
{
    Kelto_TestBytes b;
    b.S32(2);
    NodePart(b, 3, 0x2001);
    GuardPoints(b, auGuids);
    b.F32(5.0f).U32(0).S32(0);
    return b.Get();
}

// Generator state, to tell whether (and how far) it was drawn from.
struct ZoneState
{
    int iLow, iHigh;
    bool operator==(const ZoneState& o) const { return iLow == o.iLow && iHigh == o.iHigh; }
};
// Reading the state draws nothing, so two equal results mean that no number was taken in between.
ZoneState Now()
{
    ZoneState x;
    Kelto_Random::GetState(x.iLow, x.iHigh);
    return x;
}

TEST_F(GuardZoneTest, ItHandsOutAFreeGuardPointAtRandom)
{
    // 7101 occupied, 7102 disabled, 7103 inactive, 7104 missing, 7105 free.
    Kelto_ServerEntity_Node* pxOccupied = new Kelto_ServerEntity_Node(7101);
    pxOccupied->SetOccupied(true);
    Kelto_ServerEntity_Node* pxDisabled = new Kelto_ServerEntity_Node(7102);
    Kelto_TestBytes xDisabled;
    NodePart(xDisabled, 3, 0x0001);
    // The disabled state comes from the record's flags, so this node has to be read rather than
    // set up by a call.
    ReadInto(*pxDisabled, xDisabled.Get());
    Kelto_ServerEntity_Node* pxInactive = new Kelto_ServerEntity_Node(7103);
    pxInactive->SetActive(false);
    Kelto_ServerEntity_Node* pxFree = new Kelto_ServerEntity_Node(7105);

    Kelto_ServerNode_GuardZone xZone(7100);
    // A fixed seed makes the draws below repeat from run to run.
    Kelto_Random::Seed(1234);
    // No guard points: none, and no number drawn.
    ZoneState xBefore = Now();
    EXPECT_EQ(xZone.GetRandomUnoccupiedGuardPoint(), nullptr);
    EXPECT_TRUE(Now() == xBefore);
    // None free: the same.
    EXPECT_EQ(ReadInto(xZone, ZoneChunk({7101, 7102, 7103, 7104})), 0u);
    EXPECT_EQ(xZone.GetRandomUnoccupiedGuardPoint(), nullptr);
    EXPECT_TRUE(Now() == xBefore);
    // One free among several: it, every time, drawing GetInt(0, 0) once each.
    ReadInto(xZone, ZoneChunk({7101, 7102, 7103, 7104, 7105}));
    for (int i = 0; i < 5; ++i)
    {
        // The copy must be taken before the call. Drawing from it leaves the shared generator
        // alone, and equal end states then show that the zone made the same single draw.
        Kelto_RandomGenerator xCopy = Kelto_Random::GetGenerator();
        EXPECT_EQ(xCopy.GetInt(0, 0), 0);
        EXPECT_EQ(xZone.GetRandomUnoccupiedGuardPoint(), pxFree);
        ZoneState xCopyState;
        xCopy.GetState(xCopyState.iLow, xCopyState.iHigh);
        EXPECT_TRUE(Now() == xCopyState);
    }

    // Three free: the draw over three picks the free point it skips to.
    new Kelto_ServerEntity_Node(7106);
    new Kelto_ServerEntity_Node(7107);
    // The occupied 7101 and the missing 7104 sit between the free points, so a draw indexes the
    // free ones only: 1 gives 7105, although that is third in the list.
    ReadInto(xZone, ZoneChunk({7106, 7101, 7105, 7104, 7107}));
    const u32 auFree[] = {7106, 7105, 7107};
    bool abSeen[3] = {false, false, false};
    for (int i = 0; i < 40; ++i)
    {
        Kelto_RandomGenerator xCopy = Kelto_Random::GetGenerator();
        // Both bounds are inclusive, so three free points need 0 to 2.
        const int iDraw = xCopy.GetInt(0, 2);
        Kelto_ServerEntity_Node* px = xZone.GetRandomUnoccupiedGuardPoint();
        ASSERT_NE(px, nullptr);
        EXPECT_EQ(px->GetGuid(), auFree[iDraw]);
        abSeen[iDraw] = true;
    }
    // Without this, a run that kept drawing the same index would pass the loop.
    EXPECT_TRUE(abSeen[0] && abSeen[1] && abSeen[2]);
}

TEST_F(GuardZoneTest, ChunkVersionsAndBoxes)
{
    Kelto_ServerNode_GuardZone xZone(7200);
    // This is the value of a new zone, before any record is read.
    EXPECT_EQ(xZone.GetZoneValue(), 5.0f);
    EXPECT_TRUE(xZone.IsClassification(57));
    EXPECT_TRUE(xZone.IsClassification(53));
    EXPECT_FALSE(xZone.IsClassification(54));

    // Version 0: guard points and value, no boxes.
    Kelto_TestBytes xV0;
    xV0.S32(0);
    NodePart(xV0, 3, 0x2001);
    GuardPoints(xV0, {11, 12});
    // A version 0 record ends here, with no box flag or count.
    xV0.F32(7.5f);
    EXPECT_EQ(ReadInto(xZone, xV0.Get()), 0u);
    EXPECT_EQ(xZone.GetNumGuardPoints(), 2);
    EXPECT_EQ(xZone.GetGuardPointGuids()[1], 12u);
    EXPECT_EQ(xZone.GetZoneValue(), 7.5f);
    EXPECT_EQ(xZone.GetNumBoxes(), 0);

    // Version 1 with has-boxes false and two boxes: kept in memory, written as none.
    Kelto_TestBytes xV1;
    xV1.S32(1);
    NodePart(xV1, 3, 0x2001);
    GuardPoints(xV1, {13});
    // The has-boxes flag is one byte in version 1 and four bytes in version 2. The box count
    // follows it even when the flag is 0.
    xV1.F32(2.0f).U8(0).S32(2);
    Box(xV1, 10.0f);
    Box(xV1, 20.0f);
    EXPECT_EQ(ReadInto(xZone, xV1.Get()), 0u);
    EXPECT_FALSE(xZone.HasBoxes());
    ASSERT_EQ(xZone.GetNumBoxes(), 2);
    // The second box starts at 20 and its second float, 21, is MaxX.
    EXPECT_EQ(xZone.GetBoxes()[1].m_xBox.MaxX, 21.0f);
    Kelto_TestBytes xWritten;
    // Writing always uses version 2, whatever was read, and a false flag forces the count to 0, so
    // the two boxes in memory are dropped.
    xWritten.S32(2);
    NodePart(xWritten, 3, 0x2001);
    GuardPoints(xWritten, {13});
    xWritten.F32(2.0f).U32(0).S32(0);
    EXPECT_EQ(Written(xZone), xWritten.Get());

    // Version 2 with boxes: a byte-for-byte round trip.
    Kelto_TestBytes xV2;
    xV2.S32(2);
    // The node part has filled lists here, so the zone's own fields start at a different offset
    // than in the other records.
    NodePart(xV2, 3, Flags(0x2001, 1), {1, 2, 3}, {99});
    GuardPoints(xV2, {14, 15, 16});
    xV2.F32(3.0f).U32(1).S32(1);
    Box(xV2, 30.0f);
    EXPECT_EQ(ReadInto(xZone, xV2.Get()), 0u);
    EXPECT_EQ(Written(xZone), xV2.Get());

    // Counts beyond the bytes left are refused.
    Kelto_TestAssertCapture xCapture;
    Kelto_TestBytes xHuge;
    xHuge.S32(2);
    NodePart(xHuge, 3, 0x2001);
    // Only the four bytes of the U32 follow the count. The zone held three guard points until now,
    // and the refused count leaves it with none.
    xHuge.S32(0x7FFFFFFF).U32(1);
    ReadInto(xZone, xHuge.Get());
    EXPECT_TRUE(xCapture.Has("2147483647 guard points but 4 bytes left"));
    EXPECT_EQ(xZone.GetNumGuardPoints(), 0);
    Kelto_TestBytes xBoxes;
    xBoxes.S32(2);
    NodePart(xBoxes, 3, 0x2001);
    GuardPoints(xBoxes, {});
    // Three boxes would need 120 bytes and one box of 40 follows. The complete one is not kept
    // either: it is all or nothing.
    xBoxes.F32(1.0f).U32(1).S32(3);
    Box(xBoxes, 0.0f);
    ReadInto(xZone, xBoxes.Get());
    EXPECT_TRUE(xCapture.Has("3 boxes but 40 bytes left"));
    EXPECT_EQ(xZone.GetNumBoxes(), 0);

    // The node part is valid, so the version number is the only thing to report.
    Kelto_TestBytes xV3;
    xV3.S32(3);
    NodePart(xV3, 3, 0x2001);
    ReadInto(xZone, xV3.Get());
    EXPECT_TRUE(xCapture.Has("Kelto_ServerNode_GuardZone::ReadFromChunkStream - unhandled chunk version (3)"));
}
} // namespace
