/*
 * Exercises the server node entity through its chunk reader and writer, its GUID registry, its
 * spatial index and its property interface. Bytes from the support helpers go into a node, and the
 * outcome is read back through getters, a rewritten chunk or an index query. The registry and the
 * index are static and shared by all nodes, so GUIDs must differ between nodes that are alive
 * together. The index answers from the nodes gathered at the last BuildKDTree and leaves out those
 * destroyed since. A test that expects a report creates its assertion capture before the call that
 * raises it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kelto/independent/core/kelto_anytype.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/locations/guardzone/kelto_servernode_guardzone.h"
#include "kelto/independent/entity/locations/orientednode/coverpointnode/kelto_servernode_coverpoint.h"
#include "kelto/independent/network/kelto_message.h"
#include "tests/kelto/independent/entity/locations/kelto_node_test_support.h"
#include "tests/support/kelto_test_asserts.h"

using namespace kelto_node_test;

namespace
{
// TEST_F takes the suite name from the fixture name, so the alias gives these tests a suite of
// their own.
typedef NodeFixture NodeTest;

// Collects GUIDs through the functor that FindAllInRange calls per node found. The result is
// sorted so that expectations don't depend on the order in which the index visits nodes.
std::vector<u32> NodesNear(const Kelto_Vector_3& xAt, float fRadius)
{
    std::vector<u32> au;
    Kelto_ServerEntity_Node::FindAllInRange(xAt, fRadius,
                                            [&](Kelto_ServerEntity_Node* const& pxNode) { au.push_back(pxNode->GetGuid()); });
    std::sort(au.begin(), au.end());
    return au;
}

// Records what EnumerateProperties announces. The five vectors grow together, so one index
// describes one property in all of them. The unnamed u32 argument is not kept.
class Sink : public Kelto_PropertySink
{
public:
    void AddProperty(u32 uID, const Kelto_Any_Type& xValue, u32, u32 uAccess, const char* szName,
                     const char* szDescription) override
    {
        m_asNames.push_back(szName);
        m_asDescriptions.push_back(szDescription);
        m_auIDs.push_back(uID);
        m_auAccess.push_back(uAccess);
        m_axValues.push_back(xValue);
    }
    std::vector<std::string> m_asNames;
    std::vector<std::string> m_asDescriptions;
    std::vector<u32> m_auIDs;
    std::vector<u32> m_auAccess;
    std::vector<Kelto_Any_Type> m_axValues;
};

// Starts from a new node, where enabled, active and unoccupied together make it free, then breaks
// those conditions in the table below.
TEST_F(NodeTest, DefaultsAndWhenANodeIsFree)
{
    Kelto_ServerEntity_Node* pxNode = new Kelto_ServerEntity_Node(5300);
    EXPECT_EQ(pxNode->GetNodeFlags(), 0x2001u);
    EXPECT_TRUE(pxNode->IsEnabled());
    EXPECT_FALSE(pxNode->IsOccupied());
    EXPECT_EQ(pxNode->GetNumberLinks(), 0u);
    EXPECT_TRUE(pxNode->GetPosition() == Kelto_Vector_3(0, 0, 0));
    EXPECT_FALSE(pxNode->IsInUpdatableList());
    EXPECT_FALSE(pxNode->IsInClientUpdateLists());
    EXPECT_TRUE(pxNode->IsWrittenToEntityChunk());
    EXPECT_FALSE(pxNode->SendsActivationToClients());
    pxNode->SetActive(true);
    EXPECT_TRUE(pxNode->IsFree());
    pxNode->SetOccupied(true);
    EXPECT_FALSE(pxNode->IsFree());
    pxNode->SetOccupied(false);
    EXPECT_TRUE(pxNode->IsFree());

    // In the flags word 0x2000 means enabled and 0x0002 occupied: 0x2003 is an enabled, occupied
    // node and 0x0001 a disabled one. Activity and freezing come from the state byte instead.
    struct Case
    {
        const char* szName;
        u32 uFlags;
        bool bActive;
        bool bFrozen;
    } axCases[] = {
        {"disabled", 0x0001, true, false},
        {"disabled and occupied", 0x0003, true, false},
        {"inactive", 0x2001, false, false},
        {"inactive and occupied", 0x2003, false, false},
        {"frozen", 0x2001, true, true},
        {"occupied", 0x2003, true, false},
    };
    // The nodes of earlier rows are still registered while later rows run, so each row takes a
    // fresh GUID, from 5401 to 5406.
    u32 uGuid = 5400;
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        Kelto_ServerEntity_Node* px = new Kelto_ServerEntity_Node(++uGuid);
        Kelto_TestBytes b;
        // Version 2 matters here. All rows have bit 0 set, and in version 0 or 1 that bit would
        // make the inactive rows active.
        NodePart(b, 2, x.uFlags, {0, 0, 0}, {}, 0,
                 (u8)((x.bActive ? KELTO_ENTITY_STATE_ACTIVE : 0) | (x.bFrozen ? KELTO_ENTITY_STATE_FROZEN : 0)));
        EXPECT_EQ(ReadInto(*px, b.Get()), 0u);
        px->PostLoadInitialise();
        EXPECT_FALSE(px->IsFree());
    }
}

// Pairs flag bit 0 with a server part that says the opposite, so each row shows which of the two
// sources its version obeys.
TEST_F(NodeTest, ChunkVersionsDecideTheStartingState)
{
    struct Case
    {
        const char* szName;
        s32 iVersion;
        u32 uFlags;
        u8 ucServerState;
        bool bActive;
    } axCases[] = {
        // Versions 0 and 1 take it from bit 0 (version 0 has no server-entity part).
        {"v0, bit 0 set", 0, 0x2001, 1, true},
        {"v0, bit 0 clear", 0, 0x2000, 1, false},
        {"v1, bit 0 clear", 1, 0x2000, 1, false},
        {"v1, bit 0 set, server part inactive", 1, 0x2001, 0, true},
        // Versions 2 and 3 from the server-entity part; bit 0 has no effect.
        {"v2, bit 0 clear", 2, 0x2000, 1, true},
        {"v2, bit 0 set, server part inactive", 2, 0x2001, 0, false},
        {"v3, bit 0 clear", 3, 0x2000, 1, true},
    };
    u32 uGuid = 5500;
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        Kelto_ServerEntity_Node xNode(++uGuid);
        Kelto_TestBytes b;
        // For version 0 the server state argument has no effect, because NodePart writes no server
        // part there.
        NodePart(b, x.iVersion, x.uFlags, {1, 2, 3}, {}, 0, x.ucServerState);
        // Zero bytes left means the reader took exactly the layout of that version: without
        // splines, 20 bytes for version 0, 39 for versions 1 and 2, and 43 for version 3 with its
        // extra word.
        EXPECT_EQ(ReadInto(xNode, b.Get()), 0u);
        // The getter answers the state bit itself, not a bool, so the expectation is the bit or 0.
        EXPECT_EQ(xNode.GetActiveValue(), x.bActive ? KELTO_ENTITY_STATE_ACTIVE : 0);
        EXPECT_TRUE(xNode.GetPosition() == Kelto_Vector_3(1, 2, 3));
    }
}

TEST_F(NodeTest, SplinesReservedWordAndKeptBitsRoundTrip)
{
    Kelto_ServerEntity_Node xNode(5600);
    // Bits 2-3, 12 and 14-31 mean nothing to nodes and survive.
    const u32 uFlags = Flags(0xFFFFF00Fu, 2);
    Kelto_TestBytes b;
    NodePart(b, 3, uFlags, {4, 5, 6}, {7001, 7002}, 0xDEADBEEFu);
    EXPECT_EQ(ReadInto(xNode, b.Get()), 0u);
    EXPECT_EQ(xNode.GetNumberLinks(), 2u);
    EXPECT_EQ(xNode.GetSplineGuid(0), 7001u);
    EXPECT_EQ(xNode.GetSplineGuid(1), 7002u);
    EXPECT_TRUE(xNode.IsOccupied());

    Kelto_TestBytes xExpected;
    // The reserved word is consumed on reading but not kept: 0xDEADBEEF goes in and 0 is written
    // back, while the flags word returns unchanged.
    NodePart(xExpected, 3, uFlags, {4, 5, 6}, {7001, 7002}, 0);
    EXPECT_EQ(Written(xNode), xExpected.Get());

    // Beyond the count: reported, 999, nothing read.
    Kelto_TestAssertCapture xCapture;
    EXPECT_EQ(xNode.GetSplineGuid(2), 999u);
    EXPECT_TRUE(xCapture.Has("uIndex < m_uNumberOfSplines"));
    EXPECT_TRUE(xCapture.Has("Sanity check"));

    // A second read replaces the splines.
    Kelto_TestBytes xOne;
    NodePart(xOne, 2, Flags(0x2001, 1), {0, 0, 0}, {8001});
    ReadInto(xNode, xOne.Get());
    EXPECT_EQ(xNode.GetNumberLinks(), 1u);
    // Index 0 tells replacing from appending. Had the new GUID been added behind the old ones,
    // 7001 would still be here.
    EXPECT_EQ(xNode.GetSplineGuid(0), 8001u);
}

// Both reads leave bytes unread or refuse data, so the return value of ReadInto is not checked.
// The state of the node afterwards is what counts.
TEST_F(NodeTest, UnreadableChunksAreReportedAndLeaveDefaults)
{
    Kelto_TestAssertCapture xCapture;
    Kelto_ServerEntity_Node xNode(5700);
    Kelto_TestBytes b;
    // Flags and position differ from the defaults on purpose, so a value taken from the refused
    // chunk would show in the checks below.
    NodePart(b, 4, 0x3, {9, 9, 9});
    ReadInto(xNode, b.Get());
    EXPECT_TRUE(xCapture.Has("Kelto_ServerEntity_Node::InitialiseFromChunkStream - unhandled chunk version (4)"));
    EXPECT_EQ(xNode.GetNodeFlags(), 0x2001u);
    EXPECT_TRUE(xNode.GetPosition() == Kelto_Vector_3(0, 0, 0));

    // 255 splines claimed, two stored: refused, no splines kept.
    Kelto_TestBytes xShort;
    // 255 is the largest count that fits in bits 4-11, making the flags word 0x2FF1. It would need
    // 1020 bytes of GUIDs, and only 8 follow.
    NodePart(xShort, 2, Flags(0x2001, 255), {1, 1, 1}, {7001, 7002});
    ReadInto(xNode, xShort.Get());
    EXPECT_TRUE(xCapture.Has("255 spline GUIDs but 8 bytes left"));
    EXPECT_EQ(xNode.GetNumberLinks(), 0u);
    // With no splines even index 0 is beyond the count, so this call reports too and needs the
    // capture still in scope.
    EXPECT_EQ(xNode.GetSplineGuid(0), 999u);
}

TEST_F(NodeTest, RegistryLookUpsSkipDestroyedNodes)
{
    Kelto_ServerEntity_Node* pxNode = new Kelto_ServerEntity_Node(5800);
    EXPECT_EQ(Kelto_ServerEntity_Node::FindByGUID(5800), pxNode);
    EXPECT_EQ(Kelto_ServerEntity_Node::FindByGUID(999), nullptr);
    {
        Kelto_TestAssertCapture xCapture;
        Kelto_ServerEntity_Node xSecond(5800);
        // A duplicate GUID is reported and the first node keeps the entry, so the lookup below
        // still finds pxNode and not the newcomer.
        EXPECT_TRUE(xCapture.Has("Object (GUID 5800) already exists in hashed list"));
        EXPECT_EQ(Kelto_ServerEntity_Node::FindByGUID(5800), pxNode);
    }
    pxNode->MarkForDestruction();
    EXPECT_EQ(Kelto_ServerEntity_Node::FindByGUID(5800), nullptr);
    // Counted after the marking: a marked node is hidden from FindByGUID but stays in the list
    // until it is deleted, which is why the count drops by one only after DestroyAllEntities.
    const u32 uBefore = Kelto_ServerEntity_Node::GetList().GetNumEntries();
    Kelto_Entity_System::DestroyAllEntities();
    EXPECT_EQ(Kelto_ServerEntity_Node::GetList().GetNumEntries(), uBefore - 1);
}

// The steps build on each other: each destruction or rebuild changes the set that the following
// queries see, so their order matters.
TEST_F(NodeTest, TheIndexFindsNodesAndForgetsDestroyedOnes)
{
    Kelto_ServerEntity_Node* apxNodes[4];
    for (u32 u = 0; u < 4; ++u)
    {
        apxNodes[u] = new Kelto_ServerEntity_Node(5900 + u);
        apxNodes[u]->SetPosition(Kelto_Vector_3((float)u * 10.0f, 0.0f, 0.0f));
    }
    Kelto_ServerEntity_Node::BuildKDTree();
    // The nodes stand at x = 0, 10, 20 and 30. From x = 5 their distances are 5, 5, 15 and 25, so
    // radius 15 takes the first three and shows that the limit itself is included.
    EXPECT_EQ(NodesNear(Kelto_Vector_3(5, 0, 0), 15.0f), (std::vector<u32>{5900, 5901, 5902}));
    // Destroyed: not offered, even before it is deleted.
    kelto_network_test::Send(KELTO_MSG_DESTRUCT, 5901, 1000);
    EXPECT_TRUE(apxNodes[1]->IsMarkedForDestruction());
    EXPECT_EQ(NodesNear(Kelto_Vector_3(5, 0, 0), 15.0f), (std::vector<u32>{5900, 5902}));
    // Disabled nodes are offered; the caller's functor decides.
    Kelto_TestBytes b;
    // The position equals the one the node had when the index was built, so the existing entry
    // still fits without a rebuild. Only the enabled flag is gone.
    NodePart(b, 2, 0x0001, {30, 0, 0});
    ReadInto(*apxNodes[3], b.Get());
    EXPECT_EQ(NodesNear(Kelto_Vector_3(30, 0, 0), 1.0f), (std::vector<u32>{5903}));

    // A node already marked for destruction when the index is built is reported and left
    // out; the other nodes are still found.
    Kelto_TestAssertCapture xCapture;
    // Node 5901 is marked but not yet deleted, so it is still in the node list while the index
    // refuses it. That leaves three items out of four.
    Kelto_ServerEntity_Node::BuildKDTree();
    EXPECT_TRUE(xCapture.Has("Kelto_KDTree::Create - could not fetch all necessary items"));
    EXPECT_EQ(Kelto_ServerEntity_Node::GetKDTree().GetNumItems(), 3u);
    EXPECT_EQ(NodesNear(Kelto_Vector_3(0, 0, 0), 100.0f), (std::vector<u32>{5900, 5902, 5903}));

    // A node deleted without the message is not offered either.
    delete apxNodes[3];
    EXPECT_EQ(NodesNear(Kelto_Vector_3(0, 0, 0), 100.0f), (std::vector<u32>{5900, 5902}));

    // The entity system's reset clears it.
    Kelto_Entity_System::Reset();
    EXPECT_EQ(Kelto_ServerEntity_Node::GetKDTree().GetNumItems(), 0u);
    EXPECT_TRUE(NodesNear(Kelto_Vector_3(0, 0, 0), 100.0f).empty());
}

TEST_F(NodeTest, PropertiesOfANode)
{
    Kelto_ServerEntity_Node xNode(6000);
    xNode.SetPosition(Kelto_Vector_3(1, 2, 3));
    const Kelto_Any_Type xNoArgument;
    Kelto_Any_Type xValue;
    ASSERT_TRUE(xNode.GetProperty(Kelto_ServerEntity_Node::PROPERTY_IS_OCCUPIED, xValue, xNoArgument));
    // Preset to the opposite of the expected answer, so the check can pass only if GetValue really
    // wrote to it.
    bool bOccupied = true;
    ASSERT_TRUE(xValue.GetValue(bOccupied));
    EXPECT_FALSE(bOccupied);
    ASSERT_TRUE(xNode.GetProperty(Kelto_ServerEntity_Node::PROPERTY_POSITION, xValue, xNoArgument));
    Kelto_Vector_3 xPosition(0, 0, 0);
    ASSERT_TRUE(xValue.GetValue(xPosition));
    EXPECT_TRUE(xPosition == Kelto_Vector_3(1, 2, 3));
    ASSERT_TRUE(xNode.GetProperty(Kelto_Entity::PROPERTY_GUID, xValue, xNoArgument));
    // The position can be read as a property but not set: SetProperty answers false.
    EXPECT_FALSE(xNode.SetProperty(Kelto_ServerEntity_Node::PROPERTY_POSITION, Kelto_Any_Type(Kelto_Vector_3(0, 0, 0))));

    Sink xSink;
    xNode.EnumerateProperties(xSink);
    ASSERT_GE(xSink.m_asNames.size(), 2u);
    // The node's own properties come after those of its base class, so they are counted from the
    // end. Further base properties would not move them.
    const size_t n = xSink.m_asNames.size();
    EXPECT_EQ(xSink.m_asNames[n - 2], "Is Occupied");
    EXPECT_EQ(xSink.m_asDescriptions[n - 2], "Whether this object is occupied by an AI or not.");
    EXPECT_EQ(xSink.m_asNames[n - 1], "Position");
    EXPECT_EQ(xSink.m_asDescriptions[n - 1], "The position of this object.");
    EXPECT_EQ(xSink.m_auAccess[n - 1], 1u);
    EXPECT_EQ(xSink.m_asNames[0], "Guid");
}

TEST_F(NodeTest, TheRegistryCreatesTheFourNodeClasses)
{
    Kelto_EntityClass_Registry::RegisterAll();
    // 53 is the node class, 54 the oriented node, 56 the cover point and 57 the guard zone. An
    // entity answers to its own class and to those it builds on, so a cover point is also 54 and
    // 53, while a guard zone is 53 but not 54.
    struct Case
    {
        u16 usClass;
        std::vector<u16> ausIs;
        std::vector<u16> ausIsNot;
    } axCases[] = {
        {KeltoEntityClass_Node, {53}, {54, 56, 57}},
        {KeltoEntityClass_OrientedNode, {53, 54}, {56, 57}},
        {KeltoEntityClass_CoverpointNode, {53, 54, 56}, {57, 59}},
        {KeltoEntityClass_GuardZone, {53, 57}, {54, 56}},
    };
    u32 uGuid = 6100;
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.usClass);
        Kelto_Entity_Server* px = Kelto_EntityClass_Registry::CreateServerEntity(x.usClass, ++uGuid);
        ASSERT_NE(px, nullptr);
        EXPECT_EQ(px->GetClassification(), x.usClass);
        // Creation through the registry also enters the entity in the node list, so the GUID
        // lookup must give the same object.
        EXPECT_EQ(Kelto_ServerEntity_Node::FindByGUID(uGuid), px);
        for (u16 us : x.ausIs)
            EXPECT_TRUE(px->IsClassification(us)) << us;
        for (u16 us : x.ausIsNot)
            EXPECT_FALSE(px->IsClassification(us)) << us;
    }
    Kelto_Entity_System::DestroyAllEntities();
    Kelto_EntityClass_Registry::Shutdown();
}
} // namespace
