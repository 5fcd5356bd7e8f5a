/*
 * Checks two kinds of location node by writing records into them, reading them back and looking up
 * what they report. Byte records are built by hand or taken from a node's own save, loaded through
 * ReadInto, and compared with the bytes from Written, so loading and saving are tested against
 * each other. The tactical node tests cover GUID lists, record versions, an oversized count and
 * lookup by GUID. The cover point tests cover the properties a node shows and the record it wraps
 * around the engine's. Nodes are created with new under distinct GUIDs and none is deleted
 * directly here, so a GUID may be reused only after deletions have been processed.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kelto/independent/core/kelto_anytype.h"
#include "project/talmor/game/independent/entity/locations/coverpoint/talmor_servernode_coverpointnode.h"
#include "project/talmor/game/independent/entity/locations/tacticalnode/talmor_serverentity_tacticalnode.h"
#include "tests/project/talmor/game/independent/entity/locations/talmor_locationnode_test_support.h"
#include "tests/support/kelto_test_asserts.h"

using namespace talmor_node_test;

namespace
{
// Both names stand for one fixture class. TEST_F takes the suite name from the name as written, so
// the tests report as two suites while sharing the same set-up.
typedef NodeFixture TacticalNodeTest;
typedef NodeFixture GameCoverpointTest;

// Lays out a version, the common node part at position (1, 2, 3), then for each list a count
// followed by that many GUIDs. The version isn't checked against the number of lists, so the
// caller must pair them: {{4, 5}} goes with version 1.
std::vector<u8> TacticalRecord(s32 iVersion, const std::vector<std::vector<u32>>& aauLists)
{
    Kelto_TestBytes b;
    b.S32(iVersion);
    NodePart(b, 3, 0x2001, {1, 2, 3});
    for (const std::vector<u32>& auList : aauLists)
    {
        b.U32((u32)auList.size());
        for (u32 u : auList)
            b.U32(u);
    }
    return b.Get();
}

// Walks by index from the front of the node's list, so the result shows the stored order, not just
// the membership.
std::vector<u32> Linked(const Talmor_ServerEntity_TacticalNode& rxNode)
{
    std::vector<u32> au;
    for (u32 u = 0; u < rxNode.GetNumLinkedNodes(); ++u)
        au.push_back(rxNode.GetLinkedNodeGuid(u));
    return au;
}

std::vector<u32> Secondary(const Talmor_ServerEntity_TacticalNode& rxNode)
{
    std::vector<u32> au;
    for (u32 u = 0; u < rxNode.GetNumSecondaryNodes(); ++u)
        au.push_back(rxNode.GetSecondaryNodeGuid(u));
    return au;
}

TEST_F(TacticalNodeTest, ListsLoadReversedAndSaveInListOrder)
{
    Talmor_ServerEntity_TacticalNode* pxNode = new Talmor_ServerEntity_TacticalNode(8001);
    EXPECT_EQ(ReadInto(*pxNode, TacticalRecord(2, {{5, 6, 7}, {9, 8}})), 0u);
    // The record holds 5, 6, 7 and the node lists 7, 6, 5: the last GUID read stands at the front.
    EXPECT_EQ(Linked(*pxNode), (std::vector<u32>{7, 6, 5}));
    EXPECT_EQ(Secondary(*pxNode), (std::vector<u32>{8, 9}));
    EXPECT_EQ(pxNode->GetPosition(), Kelto_Vector_3(1, 2, 3));
    // Index 3 is one past the three entries. The getter answers 999, a GUID under which FindByGUID
    // finds no node, instead of reading beyond the list.
    EXPECT_EQ(pxNode->GetLinkedNodeGuid(3), 999u);

    // Saved from the front of the list, so the next load restores the file's order.
    const std::vector<u8> auSaved = Written(*pxNode);
    Talmor_ServerEntity_TacticalNode* pxCopy = new Talmor_ServerEntity_TacticalNode(8002);
    EXPECT_EQ(ReadInto(*pxCopy, auSaved), 0u);
    EXPECT_EQ(Linked(*pxCopy), (std::vector<u32>{5, 6, 7}));
    EXPECT_EQ(Secondary(*pxCopy), (std::vector<u32>{9, 8}));
}

TEST_F(TacticalNodeTest, OlderVersionsHoldFewerLists)
{
    struct Case
    {
        s32 iVersion;
        std::vector<std::vector<u32>> aauLists;
        std::vector<u32> auLinked;
        std::vector<u32> auSecondary;
        bool bReported;
    };
    // Version 0 has no list, version 1 only the linked one, and version 2 both. Version 3 is newer
    // than the known ones: it is reported, yet its two lists are still read as in version 2.
    const std::vector<Case> axCases = {
        {0, {}, {}, {}, false},
        {1, {{4, 5}}, {5, 4}, {}, false},
        {3, {{4}, {6}}, {4}, {6}, true},
    };
    u32 uGuid = 8100;
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.iVersion);
        // Made anew for each case, so the report expected from version 3 can't be mistaken for one
        // from another case.
        Kelto_TestAssertCapture xCapture;
        Talmor_ServerEntity_TacticalNode* pxNode = new Talmor_ServerEntity_TacticalNode(++uGuid);
        EXPECT_EQ(ReadInto(*pxNode, TacticalRecord(x.iVersion, x.aauLists)), 0u);
        EXPECT_EQ(Linked(*pxNode), x.auLinked);
        EXPECT_EQ(Secondary(*pxNode), x.auSecondary);
        EXPECT_EQ(xCapture.Has("Unknown chunk buffer version for view point.\n"), x.bReported);
    }
}

TEST_F(TacticalNodeTest, ACountBeyondTheRecordIsRefused)
{
    Kelto_TestBytes b;
    b.S32(2);
    NodePart(b, 3, 0x2001);
    // The count claims 0x40000000 GUIDs with only one behind it. At 4 bytes each that is 2 to the
    // power 32, which wraps to 0 in 32 bits, so a size check that multiplies in u32 would let it
    // through.
    b.U32(0x40000000u).U32(5);
    Talmor_ServerEntity_TacticalNode* pxNode = new Talmor_ServerEntity_TacticalNode(8201);
    Kelto_TestAssertCapture xCapture;
    ReadInto(*pxNode, b.Get());
    EXPECT_TRUE(xCapture.Has("GUIDs but 4 bytes left"));
    EXPECT_EQ(pxNode->GetNumLinkedNodes(), 0u);
    EXPECT_EQ(pxNode->GetNumSecondaryNodes(), 0u);
}

TEST_F(TacticalNodeTest, FindByGUIDFollowsTheRegistry)
{
    typedef Talmor_ServerEntity_TacticalNode Tactical;
    Tactical* pxFirst = new Tactical(8301);
    // 8301 and 9325 both leave 109 when divided by 1024, so the two nodes meet in one bucket of
    // the lookup and must be told apart by the full GUID.
    Tactical* pxSecond = new Tactical(8301 + 1024);
    EXPECT_EQ(Tactical::FindByGUID(8301), pxFirst);
    EXPECT_EQ(Tactical::FindByGUID(8301 + 1024), pxSecond) << "two GUIDs of one bucket";
    EXPECT_EQ(Tactical::FindByGUID(8302), nullptr);
    EXPECT_EQ(Tactical::FindByGUID(999), nullptr);
    // Marked for destruction, a node is passed over; once it is gone its GUID may be taken again.
    pxFirst->MarkForDestruction();
    EXPECT_EQ(Tactical::FindByGUID(8301), nullptr);
    Kelto_Entity_System::ProcessDeletions();
    EXPECT_EQ(Tactical::FindByGUID(8301), nullptr);
    // The GUID is taken again only after ProcessDeletions has run; the mark alone hides the node
    // from lookup. The neighbour in the same bucket must survive both the removal and the new
    // entry.
    Tactical* pxSuccessor = new Tactical(8301);
    EXPECT_EQ(Tactical::FindByGUID(8301), pxSuccessor);
    EXPECT_EQ(Tactical::FindByGUID(8301 + 1024), pxSecond);
}

// Collects what a listing says, in order.
class Listing : public Kelto_PropertySink
{
public:
    void AddProperty(u32 uID, const Kelto_Any_Type& xValue, u32, u32, const char* szName, const char*) override
    {
        m_auIDs.push_back(uID);
        m_asNames.push_back(szName);
        m_axValues.push_back(xValue);
    }
    // The three lists grow together, one entry per call, so the same index, or back() on each,
    // speaks of the same property.
    std::vector<u32> m_auIDs;
    std::vector<std::string> m_asNames;
    std::vector<Kelto_Any_Type> m_axValues;
};

// A game cover point whose cover flags the test sets.
class FlaggedCoverpoint : public Talmor_ServerNode_CoverpointNode
{
public:
    using Talmor_ServerNode_CoverpointNode::Talmor_ServerNode_CoverpointNode;
    void SetCoverFlags(u32 u) { m_uCoverFlags = u; }
};

TEST_F(GameCoverpointTest, ShowsLowCoverAndFacesOutOfCover)
{
    for (bool bLow : {false, true})
    {
        SCOPED_TRACE(bLow);
        FlaggedCoverpoint* pxNode = new FlaggedCoverpoint(8300 + (bLow ? 1u : 0u));
        pxNode->SetCoverFlags(Kelto_ServerNode_Coverpoint::COVER_DEFAULT_FLAGS |
                              (bLow ? (u32)Kelto_ServerNode_Coverpoint::COVER_FLAG_LOW_COVER : 0u));
        Kelto_Any_Type xValue;
        ASSERT_TRUE(pxNode->GetProperty(0x5588B123u, xValue, Kelto_Any_Type()));
        // Starts as the opposite of the expected value, so a GetValue that succeeds without
        // writing anything fails the comparison.
        bool bValue = !bLow;
        ASSERT_TRUE(xValue.GetValue(bValue));
        EXPECT_EQ(bValue, bLow);

        // Listed last, after the engine's properties, with its value.
        Listing xListing;
        pxNode->EnumerateProperties(xListing);
        ASSERT_FALSE(xListing.m_asNames.empty());
        EXPECT_EQ(xListing.m_asNames.back(), "is Low Cover");
        EXPECT_EQ(xListing.m_auIDs.back(), 0x5588B123u);
        bool bListed = !bLow;
        ASSERT_TRUE(xListing.m_axValues.back().GetValue(bListed));
        EXPECT_EQ(bListed, bLow);
    }

    // The node faces +z; the shown orientation faces -z, upright.
    Talmor_ServerNode_CoverpointNode* pxNode = new Talmor_ServerNode_CoverpointNode(8310);
    Kelto_Any_Type xOrientation;
    ASSERT_TRUE(pxNode->GetProperty(0x359CD9F5u, xOrientation, Kelto_Any_Type()));
    // The identity turn has its forward axis at +z. If GetValue left it unchanged, the check for
    // -1 below would fail.
    Kelto_Quat xQuat(0.0f, 0.0f, 0.0f, 1.0f);
    ASSERT_TRUE(xOrientation.GetValue(xQuat));
    Kelto_Matrix_3x3 xMatrix;
    xQuat.ToMatrix(xMatrix);
    // Column 2 is taken as the forward axis and column 1 as up; a y of 1 in the latter shows that
    // the turn to -z didn't tip the node over.
    const Kelto_Vector_3 xForward = xMatrix.GetColumn2();
    EXPECT_NEAR(xForward.x, 0.0f, 1e-5f);
    EXPECT_NEAR(xForward.y, 0.0f, 1e-5f);
    EXPECT_NEAR(xForward.z, -1.0f, 1e-5f);
    EXPECT_NEAR(xMatrix.GetColumn1().y, 1.0f, 1e-5f);
    EXPECT_TRUE(pxNode->IsClassification(TALMOR_ENTITYCLASS_COVERPOINTNODE));
    EXPECT_TRUE(pxNode->IsClassification(KeltoEntityClass_CoverpointNode));
}

TEST_F(GameCoverpointTest, RecordWrapsTheEngineRecordInVersionZero)
{
    // The engine node supplies the inner bytes, so the test needn't know their layout. The game
    // node has another GUID, and the bytes still have to match.
    Kelto_ServerNode_Coverpoint* pxEngine = new Kelto_ServerNode_Coverpoint(8320);
    pxEngine->SetPosition(Kelto_Vector_3(3, 4, 5));
    const std::vector<u8> auEngine = Written(*pxEngine);
    Talmor_ServerNode_CoverpointNode* pxNode = new Talmor_ServerNode_CoverpointNode(8321);
    Kelto_TestBytes xRecord;
    // Any game version is read.
    xRecord.U32(12345).Bytes(auEngine);
    EXPECT_EQ(ReadInto(*pxNode, xRecord.Get()), 0u);
    EXPECT_EQ(pxNode->GetPosition(), Kelto_Vector_3(3, 4, 5));
    const std::vector<u8> auWritten = Written(*pxNode);
    Kelto_TestBytes xExpected;
    // 12345 was accepted on reading but isn't kept: the node writes version 0 in front of the
    // unchanged engine record.
    xExpected.S32(0).Bytes(auEngine);
    EXPECT_EQ(auWritten, xExpected.Get());
}
} // namespace
