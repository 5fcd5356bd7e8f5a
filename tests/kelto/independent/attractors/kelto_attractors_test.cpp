/*
 * Exercises attractors, which are capsules around a two-node axis, from single shapes up to the
 * system that holds them. The first tests probe point, ray and box checks on one capsule; the next
 * follow attractors whose nodes come from a parent's position and orientation. The system tests
 * then fill a server's attractor system, build its tree and ID index, and drive it with queries
 * and raw network messages. The order matters there: nodes and IDs must be set before the tree is
 * built, and the system must be destroyed before the network it runs on.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "kelto/independent/attractors/kelto_attractor_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/network/kelto_message.h"
#include "tests/kelto/independent/network/kelto_network_test_support.h"

using namespace kelto_network_test;

namespace
{
typedef Kelto_Vector_3 V;

// A capsule along x from (0, 0, 0) to (10, 0, 0), radius 2.
void MakeCapsule(Kelto_Attractor_Compiled& rx, const V& xFrom = V(0, 0, 0), const V& xTo = V(10, 0, 0), f32 fRadius = 2)
{
    rx.SetNode(0, xFrom);
    rx.SetNode(1, xTo);
    rx.SetRadius(fRadius);
}

TEST(CompiledAttractor, PointsAreWithinTheRadiusAndTheMarginBeyondTheNodes)
{
    Kelto_Attractor_Compiled x;
    MakeCapsule(x);
    struct Case
    {
        V xPoint;
        f32 fMargin;
        f32 fOverride;
        bool bWithin;
    };
    // The margin lengthens the axis at both ends, and a point past it is out whatever the radius:
    // (11.5, 0, 0) is just 0.5 from the lengthened end at 11, well inside radius 2, and still
    // fails.
    const Case axCases[] = {
        {V(5, 2, 0), 0, 0, true},       // exactly at the radius
        {V(5, 2.01f, 0), 0, 0, false},  // just outside
        {V(10.5f, 1, 0), 1, 0, true},   // beyond node 1 by less than the margin
        {V(11.5f, 0, 0), 1, 0, false},  // by more than the margin
        {V(-0.5f, 0, 0), 1, 0, true},   // before node 0 within the margin
        {V(5, 2.5f, 0), 0, 0, false},   // an override of 0 uses the radius
        {V(5, 2.5f, 0), 0, -1, false},  // so does a negative one
        {V(5, 2.5f, 0), 0, 3, true},    // a positive override replaces it
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.xPoint.x * 1000 + c.xPoint.y);
        EXPECT_EQ(x.IsPointWithin(c.xPoint, c.fMargin, c.fOverride), c.bWithin);
    }
    f32 t = 0;
    V xClosest;
    f32 fDistance = 0;
    // The position along the axis is in world units from node 0 and stops at length plus margin,
    // 10 + 1 = 11. From (11, 0, 0) to (14, 4, 0) is 3 across and 4 up, so the distance is 5.
    x.GetClosestPoint(V(14, 4, 0), 1, &t, &xClosest, &fDistance, nullptr, true);
    EXPECT_EQ(t, 11.0f);
    EXPECT_EQ(xClosest, V(11, 0, 0));
    EXPECT_FLOAT_EQ(fDistance, 5.0f);
    EXPECT_FLOAT_EQ(x.GetAxisLength(), 10.0f);
}

TEST(CompiledAttractor, RaySegmentsHitTheBodyTheEndsOrTheirOwnStart)
{
    Kelto_Attractor_Compiled x;
    MakeCapsule(x);
    struct Case
    {
        const char* szName;
        V xStart;
        V xDirection;
        f32 fLength;
        bool bHit;
    };
    // The ray is a segment of the given length. From y = 10, a length of 7 ends at y = 3, short of
    // the surface at y = 2. From x = 14, a length of 2.5 ends at 11.5, inside the end sphere that
    // reaches x = 12. A length of 0 tests the start point alone.
    const Case axCases[] = {
        {"across the body", V(5, 10, 0), V(0, -1, 0), 20, true},
        {"stops short of the body", V(5, 10, 0), V(0, -1, 0), 7, false},
        {"passes beside it", V(5, 10, 5), V(0, -1, 0), 20, false},
        {"into the end sphere", V(14, 0, 0), V(-1, 0, 0), 2.5f, true},
        {"inside, pointing away", V(5, 1, 0), V(0, 1, 0), 0.5f, true},
        {"length 0 inside", V(5, 1, 0), V(0, 1, 0), 0, true},
        {"length 0 outside", V(5, 3, 0), V(0, 1, 0), 0, false},
        {"length 0 in an end sphere", V(11, 0, 0), V(0, 1, 0), 0, true},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        EXPECT_EQ(x.IntersectsRay(c.xStart, c.xDirection, c.fLength), c.bHit);
    }
    // With no radius nothing is hit, not even by a ray that starts on the axis itself.
    x.SetRadius(0);
    EXPECT_FALSE(x.IntersectsRay(V(5, 0, 0), V(0, 1, 0), 10));
    EXPECT_FALSE(x.IntersectsRay(V(5, 10, 0), V(0, -1, 0), 20));
}

TEST(CompiledAttractor, BoxesTouchingTheGrownBoundsIntersectAndBadNodeIndicesAreReported)
{
    Kelto_Attractor_Compiled x;
    MakeCapsule(x);
    // The arguments are minimum and maximum for x, y and z in turn. The bounds grow by the radius
    // to x = 12, and a box that merely touches them counts.
    EXPECT_TRUE(x.IntersectsBox(Kelto_Bounding_Box(12, 13, 0, 1, 0, 1)));
    EXPECT_FALSE(x.IntersectsBox(Kelto_Bounding_Box(12.01f, 13, 0, 1, 0, 1)));
    Kelto_TestAssertCapture xAsserts;
    x.GetNode(2);
    EXPECT_TRUE(xAsserts.Has("GetNode index out of range 0-1"));
    // The nodes are left at their defaults, so there is no usable axis. The check reports this
    // with the attractor's ID and still gives an answer.
    Kelto_Attractor_Compiled xShort;
    xShort.SetID(77);
    EXPECT_TRUE(xShort.IsPointWithin(V(0, 0.5f, 0), 0, 0));
    EXPECT_TRUE(xAsserts.Has("Ridiculously short attractor? (ID: 77)"));
}

// A parent lookup that counts its calls; the parent sits at (100, 0, 0) turned a quarter
// around z when present.
u32 s_uLookups = 0;
bool s_bParentThere = true;
bool CountingLookup(u32, V& rxPosition, Kelto_Matrix_3x3& rxOrientation)
{
    ++s_uLookups;
    // Returns before writing to either output, as a missing parent has no position to give.
    if (!s_bParentThere)
        return false;
    rxPosition = V(100, 0, 0);
    // Turns local x onto world y, so a local node (10, 0, 0) ends up at (100, 10, 0).
    rxOrientation = Kelto_Matrix_3x3(0, -1, 0, 1, 0, 0, 0, 0, 1);
    return true;
}

// The lookup is shared by all relative attractors, so it is installed for each test and removed
// afterwards; the counter and the parent switch are reset with it.
class RelativeAttractorTest : public NetworkFixture
{
protected:
    void SetUp() override
    {
        NetworkFixture::SetUp();
        Kelto_Attractor_Relative::SetParentLookup(&CountingLookup);
        s_uLookups = 0;
        s_bParentThere = true;
    }
    void TearDown() override
    {
        Kelto_Attractor_Relative::SetParentLookup(nullptr);
        NetworkFixture::TearDown();
    }
};

TEST_F(RelativeAttractorTest, RefreshLooksTheParentUpOnceAFrameAndFollowsIt)
{
    Kelto_Attractor_Relative x;
    x.SetLocalNode(0, V(0, 0, 0));
    x.SetLocalNode(1, V(10, 0, 0));
    x.SetDirection(V(1, 0, 0));
    Frame(0.1);
    EXPECT_TRUE(x.Refresh());
    EXPECT_TRUE(x.Refresh());
    // The second Refresh in the same frame succeeds without asking again.
    EXPECT_EQ(s_uLookups, 1u);
    EXPECT_EQ(x.GetNode(0), V(100, 0, 0));
    EXPECT_EQ(x.GetNode(1), V(100, 10, 0));
    V xDirection;
    x.GetDirection(xDirection);
    // The direction is turned with the parent but not moved by its position.
    EXPECT_EQ(xDirection, V(0, 1, 0));

    s_bParentThere = false;
    Frame(0.1);
    EXPECT_FALSE(x.Refresh());
    EXPECT_FALSE(x.Refresh());
    // A failed lookup is not remembered: both calls in this frame ask, which makes 1 + 2 = 3.
    EXPECT_EQ(s_uLookups, 3u);
    // The nodes of the last refresh stay.
    EXPECT_EQ(x.GetNode(1), V(100, 10, 0));
}

struct Found
{
    std::vector<u32> auIDs;
};

// Query callback that gathers IDs through the user pointer, which has to be a Found. It returns
// true each time, and queries using it go on to report several attractors.
bool Collect(void* pUser, Kelto_Attractor_Compiled* pxAttractor)
{
    static_cast<Found*>(pUser)->auIDs.push_back(pxAttractor->GetID());
    return true;
}

class AttractorSystemTest : public NetworkFixture
{
protected:
    void SetUp() override
    {
        NetworkFixture::SetUp();
        // Deliver allocates its messages from the network, so a server must be running before the
        // tests send any.
        ASSERT_TRUE(StartServer(false, 1));
        Kelto_Attractor_System::Create();
        m_px = Kelto_Attractor_System::GetInstance();
        ASSERT_NE(m_px, nullptr);
    }
    void TearDown() override
    {
        Kelto_Attractor_System::Destroy();
        NetworkFixture::TearDown();
    }
    // Four capsules along x at y = 0, 10, 20, 30 with IDs 100, 101, 102, 103; flags 0b101.
    void Fill(s32 iCount = 4)
    {
        ASSERT_TRUE(m_px->AllocateCompiledAttractors(iCount));
        for (s32 i = 0; i < iCount; ++i)
        {
            Kelto_Attractor_Compiled* pxAttractor = m_px->GetCompiledAttractor(i);
            MakeCapsule(*pxAttractor, V(0, 10.0f * i, 0), V(10, 10.0f * i, 0), 1);
            pxAttractor->SetID(100 + i);
            pxAttractor->SetFlags(0b101);
        }
        // Built last, because the tree is made from the nodes and the index from the IDs set
        // above; FindAttractor relies on the latter.
        m_px->BuildTree();
    }
    // Near and far are distances from the origin along the direction. The IDs are sorted so that
    // the results do not depend on the order in which the tree is walked.
    std::vector<u32> Ray(const V& xOrigin, const V& xDirection, f32 fNear, f32 fFar, bool bIncludeDisabled)
    {
        Found x;
        m_px->QueryRay(xOrigin, xDirection, fNear, fFar, &Collect, &x, bIncludeDisabled);
        std::sort(x.auIDs.begin(), x.auIDs.end());
        return x.auIDs;
    }
    std::vector<u32> Box(const Kelto_Bounding_Box& xBox)
    {
        Found x;
        m_px->QueryBox(xBox, &Collect, &x);
        std::sort(x.auIDs.begin(), x.auIDs.end());
        return x.auIDs;
    }
    // Sends 32-bit words in a message of uSize bytes. The size is given separately so that a test
    // can promise more in the words than the message holds.
    static void Deliver(u16 usID, const std::vector<u32>& auWords, u32 uSize)
    {
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, uSize, 0);
        ASSERT_NE(pxMessage, nullptr);
        // Words that would not fit completely within the message are left out.
        for (u32 u = 0; u < auWords.size() && u * 4 + 4 <= uSize; ++u)
            pxMessage->WriteU32(u * 4, auWords[u]);
        Kelto_Attractor_System::HandleMessage(pxMessage);
        Kelto_Network::FreeMessage(pxMessage);
    }
    // The ID has to belong to an attractor in the index, since FindAttractor returns null for
    // others.
    u32 Flags(u32 uID) { return m_px->FindAttractor(uID)->GetFlags(); }

    Kelto_Attractor_System* m_px = nullptr;
};

TEST_F(AttractorSystemTest, FlagMessagesChangeOnlyTheMaskedBitsOfTheListedAttractors)
{
    Fill();
    // The words are mask, value, count and then the IDs. Mask 1 with value 0 clears bit 0, so
    // 0b101 becomes 0b100. Naming 101 twice changes nothing further, and the unknown 555 is passed
    // over.
    Deliver(KELTO_MSG_ATTRACTOR_FLAGS, {1, 0, 3, 101, 101, 555}, 24);
    EXPECT_EQ(Flags(100), 0b101u);
    EXPECT_EQ(Flags(101), 0b100u);
    // Bits outside the mask survive: 0b101 without 0b011 leaves 0b100, and adding 0b010 gives
    // 0b110.
    Deliver(KELTO_MSG_ATTRACTOR_FLAGS, {0b011, 0b010, 1, 100}, 16);
    EXPECT_EQ(Flags(100), 0b110u);
    Deliver(KELTO_MSG_ATTRACTOR_FLAGS, {1, 0, 0}, 12);
    EXPECT_EQ(Flags(102), 0b101u);

    Kelto_TestAssertCapture xAsserts;
    // Three IDs promised, two sent; then a count that wraps the size.
    Deliver(KELTO_MSG_ATTRACTOR_FLAGS, {1, 0, 3, 102, 103}, 20);
    // 0x40000000 IDs of 4 bytes come to 2^32, which is 0 in 32 bits, so a plain size check would
    // accept this message. Both bad messages must leave even the IDs they do contain untouched.
    Deliver(KELTO_MSG_ATTRACTOR_FLAGS, {1, 0, 0x40000000u, 102}, 16);
    EXPECT_EQ(Flags(102), 0b101u);
    EXPECT_EQ(Flags(103), 0b101u);
    EXPECT_GE(xAsserts.Count(), 2u);
    Deliver(KELTO_MSG_ACTIVATE, {}, 0);
    EXPECT_TRUE(xAsserts.Has("Unexpected message."));
}

TEST_F(AttractorSystemTest, LinkMessagesReplaceLinksAndCountZeroLeavesNone)
{
    Fill();
    u32* puTable = new u32[3]{7, 8, 9};
    // The system owns the table from here on, so the test does not delete it. Attractor 100 then
    // points into that shared memory and not at an array of its own.
    m_px->SetLinkTable(3, puTable);
    m_px->FindAttractor(100)->SetLinks(3, puTable);

    // The words are ID, count and then the links. The attractor gets an array of its own, and the
    // shared table it pointed at must be neither freed nor altered, which the check on its first
    // entry confirms later.
    Deliver(KELTO_MSG_SET_ATTRACTOR_LINKS, {100, 2, 41, 42}, 16);
    Kelto_Attractor* pxAttractor = m_px->FindAttractor(100);
    ASSERT_EQ(pxAttractor->GetNumLinks(), 2u);
    EXPECT_EQ(pxAttractor->GetLinks()[1], 42u);
    // Replacing its own array again frees the first (the leak checker would see it).
    Deliver(KELTO_MSG_SET_ATTRACTOR_LINKS, {100, 1, 43}, 12);
    EXPECT_EQ(pxAttractor->GetLinks()[0], 43u);
    Deliver(KELTO_MSG_SET_ATTRACTOR_LINKS, {100, 0}, 8);
    EXPECT_EQ(pxAttractor->GetNumLinks(), 0u);
    EXPECT_EQ(pxAttractor->GetLinks(), nullptr);
    EXPECT_EQ(m_px->GetLinkTable()[0], 7u);

    Kelto_TestAssertCapture xAsserts;
    // Three links need 20 bytes and 16 are sent, so the attractor keeps its 0 links instead of
    // taking the two that arrived.
    Deliver(KELTO_MSG_SET_ATTRACTOR_LINKS, {101, 3, 1, 2}, 16);
    EXPECT_EQ(m_px->FindAttractor(101)->GetNumLinks(), 0u);
    EXPECT_EQ(xAsserts.Count(), 1u);
    // An unknown ID has nothing to change; the call simply has to return.
    Deliver(KELTO_MSG_SET_ATTRACTOR_LINKS, {999, 1, 5}, 12);
}

TEST_F(AttractorSystemTest, QueriesFindEnabledAttractorsThroughTheTree)
{
    Fill();
    // Bit 0 is the one that enables an attractor; with 0b100 it is off, and 102 shows up only when
    // disabled ones are asked for.
    m_px->FindAttractor(102)->SetFlags(0b100);
    // A vertical segment through all four at x = 5.
    EXPECT_EQ(Ray(V(5, -5, 0), V(0, 1, 0), 0, 40, false), (std::vector<u32>{100, 101, 103}));
    EXPECT_EQ(Ray(V(5, -5, 0), V(0, 1, 0), 0, 40, true), (std::vector<u32>{100, 101, 102, 103}));
    // Near and far cut the segment: from y = 9 to y = 21.
    EXPECT_EQ(Ray(V(5, -5, 0), V(0, 1, 0), 14, 26, true), (std::vector<u32>{101, 102}));
    // Near = far: a point, inside attractor 101 only.
    EXPECT_EQ(Ray(V(5, -5, 0), V(0, 1, 0), 15, 15, true), (std::vector<u32>{101}));
    // Distance 10 is y = 5, between two capsules. An empty result shows that equal near and far
    // are not taken as an unlimited ray.
    EXPECT_EQ(Ray(V(5, -5, 0), V(0, 1, 0), 10, 10, true), (std::vector<u32>{}));
    // This overload takes its direction from an orientation, along local z. The matrix turns z
    // onto world y, so the ray is the same as the vertical one above.
    Kelto_Matrix_3x3 xFacingY(1, 0, 0, 0, 0, 1, 0, -1, 0);
    Found xFound;
    m_px->QueryRay(V(5, -5, 0), xFacingY, 0, 40, &Collect, &xFound, true);
    EXPECT_EQ(xFound.auIDs.size(), 4u);
    EXPECT_EQ(Box(Kelto_Bounding_Box(0, 10, 0, 30, -1, 1)), (std::vector<u32>{100, 101, 103}));
    // Attractor 102 alone lies between y = 15 and 25, and a box query leaves disabled attractors
    // out.
    EXPECT_EQ(Box(Kelto_Bounding_Box(0, 10, 15, 25, -1, 1)), (std::vector<u32>{}));
}

TEST_F(AttractorSystemTest, RelativeAttractorsAreQueriedAfterTheTreeWhenTheirParentIsFound)
{
    Kelto_Attractor_Relative::SetParentLookup(&CountingLookup);
    s_bParentThere = true;
    ASSERT_TRUE(m_px->AllocateRelativeAttractors(2));
    for (s32 i = 0; i < 2; ++i)
    {
        Kelto_Attractor_Relative* px = m_px->GetRelativeAttractor(i);
        px->SetLocalNode(0, V(0, 0, 0));
        px->SetLocalNode(1, V(10, 0, 0));
        px->SetRadius(1);
        px->SetID(200 + i);
        // Relative attractors are put into the index one by one; BuildTree is not called for them
        // here, and the queries find them all the same.
        EXPECT_TRUE(m_px->AddToIndex(px));
    }
    m_px->GetRelativeAttractor(1)->SetFlags(0);
    // The parent turns the axis onto y from (100, 0, 0).
    EXPECT_EQ(Ray(V(95, 5, 0), V(1, 0, 0), 0, 10, false), (std::vector<u32>{200}));
    EXPECT_EQ(Ray(V(95, 5, 0), V(1, 0, 0), 0, 10, true), (std::vector<u32>{200, 201}));
    EXPECT_EQ(Box(Kelto_Bounding_Box(99, 101, 0, 1, 0, 1)), (std::vector<u32>{200}));
    // This fixture does not remove the lookup itself, and later tests must not find it installed.
    Kelto_Attractor_Relative::SetParentLookup(nullptr);
}

TEST_F(AttractorSystemTest, LeavesBeyondTheAttractorsNameNothing)
{
    Fill(4);
    Kelto_Chunk_Memory_Stream xStream(256, true);
    m_px->GetTree().WriteToChunkStream(xStream, V(0, 0, 0));
    // Level data whose tree has a leaf more than its attractors.
    m_px->Clear();
    Fill(3);
    // Back to the start of what was just written. Reading then replaces the tree Fill(3) built
    // with the saved one of four leaves.
    xStream.SetPosition(0);
    ASSERT_TRUE(m_px->GetTree().ReadFromChunkStream(xStream));
    std::vector<u32> auFound = Box(Kelto_Bounding_Box(-100, 100, -100, 100, -100, 100));
    // The box covers everything, so the fourth leaf is reached too; it matches no attractor and
    // has to be skipped.
    EXPECT_EQ(auFound.size(), 3u);
}

TEST_F(AttractorSystemTest, ClearKeepsALinkTableWithoutAttractorsAndDropsEverythingOtherwise)
{
    m_px->SetLinkTable(2, new u32[2]{1, 2});
    // With no attractors allocated, Clear leaves the link table in place. Once Fill has added
    // some, the same call drops the table along with them, the index and the tree.
    m_px->Clear();
    EXPECT_EQ(m_px->GetNumLinks(), 2u);
    Fill();
    m_px->Clear();
    EXPECT_EQ(m_px->GetNumLinks(), 0u);
    EXPECT_EQ(m_px->GetNumCompiledAttractors(), 0);
    EXPECT_EQ(m_px->FindAttractor(100), nullptr);
    EXPECT_EQ(Ray(V(5, -5, 0), V(0, 1, 0), 0, 40, true), (std::vector<u32>{}));
    // Refilled for the next level.
    Fill(2);
    EXPECT_NE(m_px->FindAttractor(101), nullptr);
}

TEST_F(AttractorSystemTest, ARepeatedIDIsRefusedByTheIndexButKeptByIndex)
{
    Fill(2);
    Kelto_TestAssertCapture xAsserts;
    m_px->GetCompiledAttractor(1)->SetID(100);
    // Rebuilding fills the index again and meets ID 100 twice. The second entry is refused there,
    // but the attractor keeps its place in the array.
    m_px->BuildTree();
    EXPECT_TRUE(xAsserts.Has("Object (GUID 100) already exists in hashed list"));
    EXPECT_EQ(m_px->GetNumCompiledAttractors(), 2);
}

// Runs without a fixture, so no system exists; the system tests destroy theirs on the way out.
TEST(AttractorSystemLifecycle, MessagesWithoutTheSystemAreReported)
{
    Kelto_TestAssertCapture xAsserts;
    // The missing system is reported before the message is looked at, which is why a null one will
    // do here.
    Kelto_Attractor_System::HandleMessage(nullptr);
    EXPECT_TRUE(xAsserts.Has("Failed to get attractor (env hook) handler"));
    EXPECT_EQ(Kelto_Attractor_System::GetInstance(), nullptr);
    EXPECT_TRUE(xAsserts.Has("Kelto_Attractor_System not created"));
    // Reset must also return quietly when there is nothing to reset.
    Kelto_Attractor_System::Reset();
}
} // namespace
