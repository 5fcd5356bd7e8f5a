/*
 * Serialises small spline records in memory, reads them into spline nodes and checks how the nodes
 * time a traversal, track occupiers, relay messages and write themselves back. SplineRecord holds
 * the default field values, a test alters the few it needs, and SplineChunk turns the result into
 * bytes for ReadInto. Expected fractions, overruns and positions are worked out by hand from the
 * curve, the two durations and the length. Nodes share a registry keyed by guid and a count of
 * live behaviour trees, so the scopes that destroy a node before the next check are part of the
 * tests.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelto/independent/core/kelto_anytype.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/entity/locations/gs2/kelto_servernode_gs2spline.h"
#include "tests/kelto/independent/entity/locations/gs2/kelto_gs2_test_support.h"
#include "tests/kelto/independent/entity/locations/spline/kelto_spline_test_support.h"
#include "tests/support/kelto_test_asserts.h"

using namespace kelto_gs2_test;
using kelto_node_test::ReadInto;
using kelto_node_test::Written;

namespace
{
typedef GS2Fixture GS2SplineTest;

// The curve runs in a straight line from fStart to fEnd over the inputs 0 to 1, so its value at
// 0.25 for (0, 1) is 0.25. Equal ends give a constant.
std::vector<u8> GraphRecord(float fStart, float fEnd, u32 uSamples = 32)
{
    Kelto_Graph<float> xGraph(uSamples, fStart, fEnd, 0.0f, 1.0f);
    Kelto_Chunk_Memory_Stream xOut(0, true);
    xGraph.WriteToChunkStream(xOut);
    return Bytes(xOut);
}

// The defaults agree with each other: a constant 1.75 over T1 = 4 covers 1.75 * 4 = 7, exactly
// fLength. A test that changes one of the three changes the expected fractions too.
struct SplineRecord
{
    u32 uVersion = 5;
    u32 uFlags = 1u << 5;
    float fLength = 7.0f;
    std::vector<u8> aucGraph = GraphRecord(1.75f, 1.75f);
    float T1 = 4.0f;
    float T2 = 0.0f;
    std::vector<u32> auOccupiers;
    std::vector<u8> aucTree = Key(0);
};

// Field order is the format: version, curve base, flags, graph, T1, T2, occupier count, occupiers,
// tree, then a 16-bit zero. The tree bytes must suit the version and flags, since nothing here
// checks that they do.
std::vector<u8> SplineChunk(const SplineRecord& r)
{
    Kelto_TestBytes b;
    b.U32(r.uVersion);
    kelto_spline_test::SplinePart(b, 7, kelto_spline_test::Straight({{0, 0, 0}, {r.fLength, 0, 0}}));
    b.U32(r.uFlags).Bytes(r.aucGraph).F32(r.T1).F32(r.T2).U32((u32)r.auOccupiers.size());
    for (u32 u : r.auOccupiers)
        b.U32(u);
    // Only version 4 has this extra 32-bit field. Writing it for version 5 would shift the tree by
    // four bytes.
    if (r.uVersion == 4)
        b.S32(-1);
    b.Bytes(r.aucTree).U16(0);
    return b.Get();
}

TEST_F(GS2SplineTest, TraversalFollowsTheSpeedCurveAndTheDurations)
{
    Kelto_ServerNode_GS2Spline xSpline(5340);
    ASSERT_EQ(ReadInto(xSpline, SplineChunk(SplineRecord())), 0u);
    ASSERT_NEAR(xSpline.GetTotalLength(), 7.0f, 1e-5f);
    // The default reading: 1.75 m/s over T1 = 4 s on 7 m.
    EXPECT_NEAR(xSpline.GetFractionAtTime(2.0f), 0.5f, 1e-5f);
    // At 2 s the distance is 1.75 * 2 = 3.5 of 7, and at 4 s it is the whole 7.
    EXPECT_NEAR(xSpline.GetFractionAtTime(4.0f), 1.0f, 1e-5f);
    EXPECT_EQ(xSpline.GetDuration(), 4.0f);
    Kelto_Vector_3 xPosition;
    Kelto_Quat xOrientation;
    // The return value is the time left over past the end, 5 - 4 = 1, while the position stays at
    // the end point. Inside the duration it is 0 and x is 1.75 * 3 = 5.25.
    EXPECT_NEAR(xSpline.SampleAtTime(5.0f, xPosition, xOrientation), 1.0f, 1e-6f);
    EXPECT_NEAR(xPosition.x, 7.0f, 1e-4f);
    EXPECT_EQ(xSpline.SampleAtTime(3.0f, xPosition, xOrientation), 0.0f);
    EXPECT_NEAR(xPosition.x, 5.25f, 1e-4f);
    Kelto_Vector_3 xTangent;
    // The tangent call reports the same overrun: 4.5 - 4 = 0.5.
    EXPECT_NEAR(xSpline.GetTangentAtTime(4.5f, xTangent), 0.5f, 1e-6f);

    // Stretched over T2 = 8 s.
    SplineRecord r;
    // Bit 4 is added to the default bit 5, so the same speed curve is spread over T2: 4 s of 8 is
    // the halfway point that took 2 s before.
    r.uFlags |= 1u << 4;
    r.T2 = 8.0f;
    Kelto_ServerNode_GS2Spline xStretched(5341);
    ReadInto(xStretched, SplineChunk(r));
    EXPECT_NEAR(xStretched.GetFractionAtTime(4.0f), 0.5f, 1e-5f);
    EXPECT_EQ(xStretched.GetDuration(), 8.0f);
    // The end itself does not count as overrun; it starts just after, 8.5 - 8 = 0.5.
    EXPECT_EQ(xStretched.SampleAtTime(8.0f, xPosition, xOrientation), 0.0f);
    EXPECT_NEAR(xStretched.SampleAtTime(8.5f, xPosition, xOrientation), 0.5f, 1e-6f);

    // Position curve: the curve's value at t / T2, whatever the length.
    r.uFlags = 1u << 3;
    // T2 is still 8 from the stretched case, so 2 s reads the curve at 2 / 8 = 0.25 and 20 s is
    // held at the curve's end. A length of 50 would show up if it entered the result.
    r.fLength = 50.0f;
    r.aucGraph = GraphRecord(0.0f, 1.0f);
    Kelto_ServerNode_GS2Spline xPositionCurve(5342);
    ReadInto(xPositionCurve, SplineChunk(r));
    EXPECT_NEAR(xPositionCurve.GetFractionAtTime(2.0f), 0.25f, 1e-5f);
    EXPECT_NEAR(xPositionCurve.GetFractionAtTime(20.0f), 1.0f, 1e-5f);

    // Sampled distances: the curve's value taken as it is.
    r.uFlags = 1u << 8;
    r.fLength = 4.0f;
    r.aucGraph = GraphRecord(0.0f, 1.0f);
    Kelto_ServerNode_GS2Spline xSampled(5343);
    ReadInto(xSampled, SplineChunk(r));
    EXPECT_NEAR(xSampled.GetFractionAtTime(2.0f), 0.5f, 1e-5f); // 0.5 * 4 / 4
}

TEST_F(GS2SplineTest, DurationsOfZeroAndCurvesOfNoLength)
{
    // Each row is read at 2 s. With no usable duration the whole 2 s is overrun; the last row has
    // T1 = 4, so it reports no overrun although its fraction is already 1.
    struct Case
    {
        u32 uFlags;
        float T1, T2;
        float fLength;
        float fFractionAt2;
        float fOverrunAt2;
    } axCases[] = {
        {0, 0.0f, 0.0f, 7.0f, 0.0f, 2.0f},          // no traversal time: no advance, over at once
        {0, -1.0f, 0.0f, 7.0f, 0.0f, 2.0f},
        {1u << 4, 4.0f, 0.0f, 7.0f, 0.0f, 2.0f},    // stretched without T2
        {1u << 3, 4.0f, -2.0f, 7.0f, 0.0f, 2.0f},   // position curve without T2
        {0, 4.0f, 0.0f, 0.0f, 1.0f, 0.0f},          // no length: at the end, no division by 0
    };
    for (const Case& c : axCases)
    {
        SplineRecord r;
        r.uFlags = c.uFlags;
        r.T1 = c.T1;
        r.T2 = c.T2;
        r.fLength = c.fLength;
        Kelto_ServerNode_GS2Spline xSpline(5344);
        ReadInto(xSpline, SplineChunk(r));
        EXPECT_EQ(xSpline.GetFractionAtTime(2.0f), c.fFractionAt2) << c.uFlags << " " << c.T1;
        Kelto_Vector_3 xPosition;
        Kelto_Quat xOrientation;
        EXPECT_EQ(xSpline.SampleAtTime(2.0f, xPosition, xOrientation), c.fOverrunAt2) << c.uFlags << " " << c.T1;
    }
}

TEST_F(GS2SplineTest, CommandsGoToTheActorsOnItButLeaveNodeDoesNot)
{
    // A lambda stored as a plain function pointer cannot capture, so the spline reaches it through
    // a static. It must be set before a message is delivered.
    static Kelto_ServerNode_GS2Spline* s_pxSpline = nullptr;
    Kelto_ServerNode_GS2Spline xSpline(5345);
    s_pxSpline = &xSpline;
    for (u32 uGuid : {5346u, 5347u})
    {
        kelto_network_test::TestServerEntity* pxActor = NewActor(uGuid);
        pxActor->m_pfnOnMessage = [](kelto_network_test::TestServerEntity* pxWho, Kelto_Message* pxMessage) {
            Record(pxWho, pxMessage);
            // Leaving from inside the handler removes an occupier while the spline is still
            // relaying to its occupiers.
            if (pxMessage->GetID() == KELTO_MSG_VESK_GS2_EXIT_GAMESCENE)
                s_pxSpline->ExitSpline(pxWho->GetGuid());
        };
        xSpline.EnterSpline(uGuid);
    }
    const u16 ausRelayed[] = {58, 66, 99, 103, 105, 106, 110, 120, 122, 123, 124, 125, 126, 127, 128, 150};
    for (u16 usID : ausRelayed)
    {
        // The log is shared between deliveries, so it is emptied to make the count of two belong
        // to this id alone.
        SeenLog().clear();
        EXPECT_TRUE(Deliver(xSpline, usID));
        ASSERT_EQ(SeenLog().size(), 2u) << usID;
        // 5347 entered last and is served first: the relay runs from the newest occupier to the
        // oldest.
        EXPECT_EQ(SeenLog()[0].uWho, 5347u);
        EXPECT_EQ(SeenLog()[0].uFrom, 5345u);
        EXPECT_TRUE(SeenLog()[0].bGuaranteed);
    }
    // Leave-node and link weights are the node's business, not the spline's.
    SeenLog().clear();
    Deliver(xSpline, KELTO_MSG_VESK_GS2_LEAVE_NODE);
    Deliver(xSpline, KELTO_MSG_VESK_GS2_SET_LINK_WEIGHT, {1, 0, 0, 0});
    EXPECT_TRUE(SeenLog().empty());
    // Everybody leaves while handling the exit, and everybody gets it.
    EXPECT_TRUE(Deliver(xSpline, KELTO_MSG_VESK_GS2_EXIT_GAMESCENE));
    EXPECT_EQ(SeenLog().size(), 2u);
    EXPECT_FALSE(xSpline.IsOccupied());
}

TEST_F(GS2SplineTest, OccupiersPropertyAndReports)
{
    // Allocated on the heap so that the test can delete it and then see the guid lookup fail.
    Kelto_ServerNode_GS2Spline* pxSpline =
        static_cast<Kelto_ServerNode_GS2Spline*>(Kelto_ServerNode_GS2Spline::Create(5348));
    EXPECT_TRUE(pxSpline->IsClassification(KeltoEntityClass_GS2Spline));
    EXPECT_TRUE(pxSpline->IsClassification(KeltoEntityClass_Spline));
    EXPECT_EQ(Kelto_ServerNode_GS2Spline::FindByGUID(5348), pxSpline);
    pxSpline->EnterSpline(41);
    pxSpline->EnterSpline(42);
    {
        Kelto_TestAssertCapture xCapture;
        // Both calls are reported and change nothing. Had the second 42 been added, the single
        // exit below would leave one behind, and the property would not give 41.
        pxSpline->EnterSpline(42);
        pxSpline->ExitSpline(43);
        EXPECT_TRUE(xCapture.Has("Kelto_ServerNode_GS2Spline::EnterSpline - guid already registered"));
        EXPECT_TRUE(xCapture.Has("Kelto_ServerNode_GS2Spline::ExitSpline - guid not registered"));
        pxSpline->ExitSpline(42);
    }
    Kelto_Any_Type xValue;
    Kelto_Any_Object xObject;
    ASSERT_TRUE(pxSpline->GetProperty(Kelto_ServerNode_GS2Spline::PROPERTY_OCCUPIER_GUID, xValue, Kelto_Any_Type()));
    ASSERT_TRUE(xValue.GetValue(xObject));
    EXPECT_EQ(xObject.m_uGuid, 41u);
    EXPECT_EQ(xObject.m_uClassification, 2u);
    // Enumeration offers properties one by one; the sink keeps just the one under test.
    struct Sink : Kelto_PropertySink
    {
        void AddProperty(u32 uID, const Kelto_Any_Type&, u32, u32, const char* szName, const char* szDescription) override
        {
            if (uID == Kelto_ServerNode_GS2Spline::PROPERTY_OCCUPIER_GUID)
                s = std::string(szName) + "|" + szDescription;
        }
        std::string s;
    } xSink;
    pxSpline->EnumerateProperties(xSink);
    EXPECT_EQ(xSink.s, "Occupier Guid|The first guid to occupy this node.");
    delete pxSpline;
    EXPECT_EQ(Kelto_ServerNode_GS2Spline::FindByGUID(5348), nullptr);
}

TEST_F(GS2SplineTest, RecordsOfBothVersionsThroughEitherBase)
{
    // The key comes from the guid in the name, so both nodes numbered 5349 share it. Each lives in
    // its own block, so they do not exist together.
    const u32 uNameKey = Kelto_GetHashID("GS2 Spline 5349 BT");
    // Version 4: the old bare tree, owned under the spline's name.
    {
        SplineRecord r;
        r.uVersion = 4;
        r.auOccupiers = {61, 62};
        r.aucTree = OldFormTree();
        Kelto_ServerNode_GS2Spline xSpline(5349);
        ASSERT_EQ(ReadInto(xSpline, SplineChunk(r)), 0u);
        EXPECT_TRUE(xSpline.OwnsBehaviourTree());
        EXPECT_EQ(xSpline.GetBehaviourTreeKey(), uNameKey);
        EXPECT_NE(xSpline.GetOwnBehaviourTreeRoot(), nullptr);
        // Reading keeps the record's order, with 61 at the head, unlike entering, which puts the
        // newest first.
        EXPECT_EQ(xSpline.m_xOccupierGuids.GetCount(), 2u);
        EXPECT_EQ(xSpline.m_xOccupierGuids.GetHead()->GetValue(), 61u);
    }
    // Destroying the owner releases its tree; a tree left over here would also spoil the later
    // count.
    EXPECT_EQ(Vesk_BehaviourTree_System::GetNumTrees(), 0u);
    // Version 5 with an owned tree, written and read through the curve base.
    {
        SplineRecord r;
        // With bit 9 set the record carries a whole tree where the default holds a bare key.
        r.uFlags = (1u << 9) | (1u << 4) | (1u << 2);
        r.T2 = 8.0f;
        r.aucTree = TreeRecord(0x77);
        Kelto_ServerNode_GS2Spline xSpline(5349);
        ASSERT_EQ(ReadInto(xSpline, SplineChunk(r)), 0u);
        EXPECT_EQ(xSpline.GetBehaviourTreeKey(), uNameKey);
        Kelto_Chunk_Memory_Stream xOut(0, true);
        // Writing through the base reference must reach the derived writer, or the bytes would
        // lack the fields after the curve part.
        static_cast<const Kelto_Spline&>(xSpline).WriteToChunkStream(xOut);
        const std::vector<u8> auc = Bytes(xOut);
        EXPECT_EQ(auc, Written(xSpline));
        // The copy needs its own guid, as both owners are alive at once. Its tree key follows from
        // that guid, not from the record.
        Kelto_ServerNode_GS2Spline xCopy(5350);
        Kelto_Chunk_Memory_Stream xIn((u32)auc.size(), (const void*)auc.data());
        static_cast<Kelto_Spline&>(xCopy).ReadFromChunkStream(xIn);
        EXPECT_EQ(xIn.GetPosition(), auc.size());
        EXPECT_EQ(xCopy.GetGS2SplineFlags(), r.uFlags);
        EXPECT_EQ(xCopy.GetOverrideTime(), 8.0f);
        EXPECT_EQ(xCopy.GetBehaviourTreeKey(), Kelto_GetHashID("GS2 Spline 5350 BT"));
        EXPECT_NEAR(xCopy.GetFractionAtTime(4.0f), 0.5f, 1e-5f);
    }
    EXPECT_EQ(Vesk_BehaviourTree_System::GetNumTrees(), 0u);
    {
        SplineRecord r;
        r.uVersion = 6;
        Kelto_ServerNode_GS2Spline xSpline(5351);
        Kelto_TestAssertCapture xCapture;
        ReadInto(xSpline, SplineChunk(r));
        EXPECT_TRUE(xCapture.Has("Kelto_ServerNode_GS2Spline::ReadFromChunkStream - unhandled chunk version (6)"));
        EXPECT_EQ(xSpline.GetGS2SplineFlags(), 1u << 5);
        // The record says 4, so 0 shows that its fields were not applied. The flags alone could
        // not tell, since 1 << 5 is also the record's default.
        EXPECT_EQ(xSpline.GetTraverseTime(), 0.0f);
    }
    {
        // An owned tree that is gone when written: reported, and an empty record.
        SplineRecord r;
        r.uFlags = 1u << 9;
        r.aucTree = BadTreeRecord();
        Kelto_ServerNode_GS2Spline xSpline(5352);
        Kelto_TestAssertCapture xCapture;
        ReadInto(xSpline, SplineChunk(r));
        // Bit 9 promises a tree, but the tree bytes do not load, so the node ends up owning none
        // and its key is 0.
        EXPECT_FALSE(xSpline.OwnsBehaviourTree());
        EXPECT_EQ(xSpline.GetBehaviourTreeKey(), 0u);
    }
}
} // namespace
