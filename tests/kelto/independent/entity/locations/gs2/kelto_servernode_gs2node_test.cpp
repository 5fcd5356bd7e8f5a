/*
 * Checks the server's game-scene node: its occupiers and pending actors, link weights, relayed
 * commands and the behaviour tree it may own. Most tests fill a node from a record built byte by
 * byte, act on it through messages or direct calls, and often write it out and read it into a
 * second node to show that the state travels. Relays are observed through the shared log the
 * fixture clears for every test. Owned trees live in the global tree system, not in the node, so
 * several tests count them there and rely on a node's destruction to remove its tree.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kelto/independent/core/kelto_anytype.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/entity/locations/gs2/kelto_servernode_gs2node.h"
#include "tests/kelto/independent/entity/locations/gs2/kelto_gs2_test_support.h"
#include "tests/support/kelto_test_asserts.h"

using namespace kelto_gs2_test;
using kelto_node_test::ReadInto;
using kelto_node_test::Written;

namespace
{
// Gives the shared fixture its own name, so these tests form a suite of their own without adding
// any set-up.
typedef GS2Fixture GS2NodeTest;

// Reads the occupier the way outside code does, through the property interface: the value is
// unwrapped to an object holding a guid and a classification. The classification is handed out
// only when the caller asks for it.
u32 OccupierProperty(Kelto_Entity& rxEntity, u32* puClassification = nullptr)
{
    Kelto_Any_Type xValue;
    EXPECT_TRUE(rxEntity.GetProperty(Kelto_ServerNode_GS2Node::PROPERTY_OCCUPIER, xValue, Kelto_Any_Type()));
    Kelto_Any_Object xObject;
    EXPECT_TRUE(xValue.GetValue(xObject));
    if (puClassification)
        *puClassification = xObject.m_uClassification;
    return xObject.m_uGuid;
}

// Lists the guids from the head of the list to its tail, which is newest to oldest because
// entering adds at the front.
std::vector<u32> Occupiers(const Kelto_ServerNode_GS2Node& rxNode)
{
    std::vector<u32> au;
    for (auto* p = rxNode.m_xOccupierGuids.GetHead(); p; p = p->GetNext())
        au.push_back(p->GetValue());
    return au;
}

// The data of KELTO_MSG_VESK_GS2_SET_LINK_WEIGHT: a count, then the items as given.
struct Item
{
    u32 uSpline;
    u8 ucApply;
    float fWeight;
};
// The count is passed separately from the items so that a test can state a wrong one. An item
// takes 12 bytes: a 4-byte link guid, the apply flag, three filler bytes and the float weight; a
// message with one item is 16 bytes long.
std::vector<u8> LinkWeights(u32 uCount, const std::vector<Item>& axItems)
{
    Kelto_TestBytes b;
    b.U32(uCount);
    for (const Item& x : axItems)
        b.U32(x.uSpline).U8(x.ucApply).U8(0).U8(0).U8(0).F32(x.fWeight);
    return b.Get();
}

// Follows one node from empty to empty again. It is free only when nobody is on it and nobody is
// on the way, so occupiers and the pending count are checked separately.
TEST_F(GS2NodeTest, OccupiersEnterAndLeaveWithReports)
{
    Kelto_ServerNode_GS2Node xNode(5300);
    u32 uClassification = 0;
    // An empty node still answers the property request, with 999 as the guid for nobody.
    EXPECT_EQ(OccupierProperty(xNode, &uClassification), 999u);
    EXPECT_EQ(uClassification, 2u);
    EXPECT_TRUE(xNode.IsFree());

    xNode.EnterNode(11); // A
    xNode.EnterNode(12); // B
    EXPECT_EQ(Occupiers(xNode), (std::vector<u32>{12, 11}));
    EXPECT_TRUE(xNode.IsOccupied());
    // The property names the longest-standing occupier, 11, although 12 is at the head of the
    // list.
    EXPECT_EQ(OccupierProperty(xNode), 11u);
    {
        // Twice: reported, and the actor is on the list twice.
        Kelto_TestAssertCapture xCapture;
        xNode.EnterNode(12);
        EXPECT_TRUE(xCapture.Has("Kelto_ServerNode_GS2Node::EnterNode - guid already registered"));
        EXPECT_EQ(Occupiers(xNode), (std::vector<u32>{12, 12, 11}));
        // Removes only one of the two entries for 12, as the unchanged list {12, 11} in the next
        // block shows.
        xNode.ExitNode(12);
    }
    {
        // A stranger: reported, nobody removed.
        Kelto_TestAssertCapture xCapture;
        xNode.ExitNode(77);
        EXPECT_TRUE(xCapture.Has("Kelto_ServerNode_GS2Node::ExitNode - guid not registered"));
        EXPECT_EQ(Occupiers(xNode), (std::vector<u32>{12, 11}));
    }
    xNode.ExitNode(11);
    // With the oldest gone, the property moves on to the next oldest.
    EXPECT_EQ(OccupierProperty(xNode), 12u);
    EXPECT_TRUE(xNode.IsOccupied());
    xNode.ExitNode(12);
    EXPECT_EQ(OccupierProperty(xNode), 999u);
    EXPECT_FALSE(xNode.IsOccupied());
    EXPECT_TRUE(xNode.IsFree());

    // Actors on their way but nobody on it: not free.
    xNode.IncPendingCount();
    xNode.IncPendingCount();
    EXPECT_EQ(xNode.GetPendingCount(), 2u);
    EXPECT_FALSE(xNode.IsFree());
    xNode.DecPendingCount();
    xNode.DecPendingCount();
    EXPECT_TRUE(xNode.IsFree());
    {
        Kelto_TestAssertCapture xCapture;
        xNode.DecPendingCount();
        EXPECT_TRUE(xCapture.Has("Kelto_ServerNode_GS2Node::DecPendingCount - pending count going negative"));
        // The unsigned count stays at 0 rather than wrapping round to a huge value that would keep
        // the node from ever being free.
        EXPECT_EQ(xNode.GetPendingCount(), 0u);
        // Bit 0 aside, all flag bits must be clear: neither occupation nor pending actors may
        // leave one behind.
        EXPECT_EQ(xNode.GetGS2NodeFlags() & ~1u, 0u);
    }
}

TEST_F(GS2NodeTest, PropertyListingAndClassification)
{
    // Create returns a less derived pointer, hence the cast. The node is on the heap so that the
    // test can destroy it midway and see the guid lookup fail afterwards.
    Kelto_ServerNode_GS2Node* pxNode = static_cast<Kelto_ServerNode_GS2Node*>(Kelto_ServerNode_GS2Node::Create(5301));
    EXPECT_TRUE(pxNode->IsClassification(KeltoEntityClass_GS2Node));
    EXPECT_TRUE(pxNode->IsClassification(KeltoEntityClass_OrientedNode));
    EXPECT_TRUE(pxNode->IsClassification(KeltoEntityClass_Node));
    EXPECT_FALSE(pxNode->IsClassification(KeltoEntityClass_GS2Attractor));
    EXPECT_EQ(Kelto_ServerNode_GS2Node::FindByGUID(5301), pxNode);
    EXPECT_EQ(Kelto_ServerNode_GS2Node::FindByGUID(999), nullptr);
    struct Sink : Kelto_PropertySink
    {
        void AddProperty(u32 uID, const Kelto_Any_Type&, u32, u32, const char* szName, const char* szDescription) override
        {
            // Only the occupier's entry is kept; if the node did not list it, the text would stay
            // empty and the comparison would fail.
            if (uID == Kelto_ServerNode_GS2Node::PROPERTY_OCCUPIER)
                s = std::string(szName) + "|" + szDescription;
            ++iCount;
        }
        std::string s;
        int iCount = 0;
    } xSink;
    pxNode->EnumerateProperties(xSink);
    EXPECT_EQ(xSink.s, "Occupier|The first object to occupy this node.");
    delete pxNode;
    EXPECT_EQ(Kelto_ServerNode_GS2Node::FindByGUID(5301), nullptr);
}

// Links 601, 602 and 603 start with weights 1, 2 and 3, so every later value shows which items
// were applied. The steps build on each other: 603 drops to 0.5, then 601 rises to 4.
TEST_F(GS2NodeTest, LinkWeightsChangeOnlyFlaggedItemsOfTheNodesLinks)
{
    Kelto_ServerNode_GS2Node xNode(5302);
    NodeRecord r;
    r.auLinks = {601, 602, 603};
    r.aucTree = Key(0);
    r.afWeights = {1.0f, 2.0f, 3.0f};
    ASSERT_EQ(ReadInto(xNode, NodeChunk(r)), 0u);
    ASSERT_EQ(xNode.GetNumberLinks(), 3u);

    // A link the node does not have: no weight changes, bit 3 alone is set.
    EXPECT_TRUE(Deliver(xNode, KELTO_MSG_VESK_GS2_SET_LINK_WEIGHT, LinkWeights(1, {{999, 1, 9.0f}})));
    // Bit 3 records that a weight message was processed, not that a weight changed.
    EXPECT_EQ(xNode.GetGS2NodeFlags(), 1u | 8u);
    for (u32 u = 0; u < 3; ++u)
        EXPECT_EQ(xNode.GetLinkWeight(u), (float)(u + 1));

    // Only items with their apply flag set change a weight.
    Deliver(xNode, KELTO_MSG_VESK_GS2_SET_LINK_WEIGHT, LinkWeights(2, {{602, 0, 7.0f}, {603, 1, 0.5f}}));
    EXPECT_EQ(xNode.GetLinkWeight(1), 2.0f);
    EXPECT_EQ(xNode.GetLinkWeight(2), 0.5f);
    {
        // A count beyond the data: only the whole items present apply, reported.
        Kelto_TestAssertCapture xCapture;
        // The data behind the count is 12 bytes, room for one item, so the stated million is cut
        // down to 1 before the loop.
        Deliver(xNode, KELTO_MSG_VESK_GS2_SET_LINK_WEIGHT, LinkWeights(1000000, {{601, 1, 4.0f}}));
        EXPECT_TRUE(xCapture.Has("states 1000000 items but holds 1"));
        EXPECT_EQ(xNode.GetLinkWeight(0), 4.0f);
        // Under 4 bytes: nothing at all changes.
        Kelto_ServerNode_GS2Node xFresh(5303);
        ReadInto(xFresh, NodeChunk(r));
        // Three bytes cannot hold the count. The message still counts as handled, but bit 3 stays
        // clear.
        EXPECT_TRUE(Deliver(xFresh, KELTO_MSG_VESK_GS2_SET_LINK_WEIGHT, {1, 0, 0}));
        EXPECT_EQ(xFresh.GetGS2NodeFlags(), 1u);
        // A stated count below the items held applies the stated count.
        Deliver(xFresh, KELTO_MSG_VESK_GS2_SET_LINK_WEIGHT, LinkWeights(1, {{601, 1, 6.0f}, {602, 1, 6.0f}}));
        // Both items have their apply flag set, so only the count of 1 keeps 602 at its old weight
        // of 2.
        EXPECT_EQ(xFresh.GetLinkWeight(0), 6.0f);
        EXPECT_EQ(xFresh.GetLinkWeight(1), 2.0f);
    }
    {
        // Past the array: reported, and 0.
        Kelto_TestAssertCapture xCapture;
        EXPECT_EQ(xNode.GetLinkWeight(3), 0.0f);
        EXPECT_TRUE(xCapture.Has("Kelto_ServerNode_GS2Node::GetLinkWeight - bad link index"));
    }
    // The bit and the weights travel with the chunk.
    Kelto_ServerNode_GS2Node xCopy(5304);
    // Reads into a node with another guid, so the values can only come from the written bytes.
    ASSERT_EQ(ReadInto(xCopy, Written(xNode)), 0u);
    EXPECT_EQ(xCopy.GetGS2NodeFlags(), 1u | 8u);
    EXPECT_EQ(xCopy.GetLinkWeight(0), 4.0f);
    EXPECT_EQ(xCopy.GetLinkWeight(2), 0.5f);
}

// The number of weights in a record is not stored; it follows from the number of links. Without
// links the waypoint part therefore comes directly after the tree key.
TEST_F(GS2NodeTest, ANodeWithoutLinksReadsAndWritesNoWeights)
{
    Kelto_ServerNode_GS2Node xNode(5305);
    NodeRecord r;
    r.aucTree = Key(0xABCD);
    r.usWaypoint = 17;
    const std::vector<u8> auc = NodeChunk(r);
    ASSERT_EQ(ReadInto(xNode, auc), 0u);
    EXPECT_EQ(xNode.GetNumberLinks(), 0u);
    // Bit 13 of the flags is clear, so the field is read as a plain key and the node owns no tree.
    EXPECT_EQ(xNode.GetBehaviourTreeKey(), 0xABCDu);
    EXPECT_EQ(xNode.GetWaypointID(), 17);
    {
        Kelto_TestAssertCapture xCapture;
        EXPECT_EQ(xNode.GetLinkWeight(0), 0.0f);
        EXPECT_EQ(xCapture.Count(), 1u);
    }
    // The written record is exactly the record read: no weights on either side.
    EXPECT_EQ(Written(xNode), auc);
    // Needs both bytes of the 16-bit field, unlike the 17 above.
    xNode.SetWaypointID(0x1234);
    Kelto_ServerNode_GS2Node xCopy(5306);
    ReadInto(xCopy, Written(xNode));
    EXPECT_EQ(xCopy.GetWaypointID(), 0x1234);
}

// Two occupiers suffice to show that a command reaches each one once and in list order. Sender 5
// from Deliver must be replaced by the node, and delivery must be guaranteed.
TEST_F(GS2NodeTest, RelayedCommandsReachEveryOccupierGuaranteedFromTheNode)
{
    Kelto_ServerNode_GS2Node xNode(5307);
    NewActor(5331);
    NewActor(5332);
    xNode.EnterNode(5331);
    xNode.EnterNode(5332);
    const u16 ausRelayed[] = {58, 66, 99, 100, 103, 105, 106, 110, 120, 122, 123, 124, 125, 126, 127, 128, 150};
    for (u16 usID : ausRelayed)
    {
        SeenLog().clear();
        EXPECT_TRUE(Deliver(xNode, usID, {1, 2, 3, 4}));
        ASSERT_EQ(SeenLog().size(), 2u) << usID;
        // Front to back: the newest first.
        EXPECT_EQ(SeenLog()[0].uWho, 5332u);
        EXPECT_EQ(SeenLog()[1].uWho, 5331u);
        for (const Seen& s : SeenLog())
        {
            EXPECT_EQ(s.usID, usID);
            EXPECT_EQ(s.uFrom, 5307u);
            EXPECT_TRUE(s.bGuaranteed);
            // The data bytes 1, 2, 3, 4 read back as one little-endian word, so the relay passes
            // the data on unchanged.
            EXPECT_EQ(s.uWord, 0x04030201u);
        }
    }
    // Anything else goes to the node base, not to the occupiers.
    SeenLog().clear();
    Deliver(xNode, KELTO_MSG_VESK_GS2_ATTRACTOR_PULSE);
    Deliver(xNode, 104);
    EXPECT_TRUE(SeenLog().empty());
}

// Each actor takes itself off the occupier list while the node is still walking it. The walk must
// not depend on the entry it has just served, or an actor would be skipped or reached through a
// removed entry.
TEST_F(GS2NodeTest, ExitGameSceneReachesOccupiersThatLeaveWhileHandlingIt)
{
    // Static because the handler below is stored as a plain function pointer: a lambda converts to
    // one only without captures, and a static local can be used without capturing it.
    static Kelto_ServerNode_GS2Node* s_pxNode = nullptr;
    Kelto_ServerNode_GS2Node xNode(5308);
    s_pxNode = &xNode;
    for (u32 uGuid : {21u, 22u, 23u})
    {
        kelto_network_test::TestServerEntity* pxActor = NewActor(uGuid);
        pxActor->m_pfnOnMessage = [](kelto_network_test::TestServerEntity* pxWho, Kelto_Message* pxMessage) {
            Record(pxWho, pxMessage);
            if (pxMessage->GetID() == KELTO_MSG_VESK_GS2_EXIT_GAMESCENE)
                s_pxNode->ExitNode(pxWho->GetGuid());
        };
        xNode.EnterNode(uGuid);
    }
    EXPECT_TRUE(Deliver(xNode, KELTO_MSG_VESK_GS2_EXIT_GAMESCENE));
    EXPECT_EQ(IDsSeenBy(21).size(), 1u);
    EXPECT_EQ(IDsSeenBy(22).size(), 1u);
    EXPECT_EQ(IDsSeenBy(23).size(), 1u);
    EXPECT_EQ(xNode.m_xOccupierGuids.GetCount(), 0u);
    EXPECT_FALSE(xNode.IsOccupied());
}

// Takes the three record versions in turn with the same node guid, which works because each node
// is destroyed at the end of its block. Versions 7 and 9 derive the key from the node's name;
// version 8 keeps the stored one.
TEST_F(GS2NodeTest, EmbeddedTreesOfEveryVersion)
{
    const u32 uGuid = 5310;
    const u32 uNameKey = Kelto_GetHashID("GS2 Node 5310 BT");
    // Version 7: the old bare tree becomes an owned tree under the node's name; the key
    // moves on by one while the name's key is taken.
    {
        Vesk_BehaviourTree* pxTaken = new Vesk_BehaviourTree();
        pxTaken->SetKey(uNameKey);
        // Occupies the name's key before the node is read, which forces the node on to uNameKey +
        // 1.
        ASSERT_TRUE(Vesk_BehaviourTree_System::AddTree(pxTaken));
        Kelto_ServerNode_GS2Node xNode(uGuid);
        NodeRecord r;
        r.uVersion = 7;
        r.uFlags = 1; // bit 13 clear: the outcome decides
        r.aucTree = OldFormTree();
        r.uBlueprint = 0xB1B1;
        ASSERT_EQ(ReadInto(xNode, NodeChunk(r)), 0u);
        EXPECT_TRUE(xNode.OwnsBehaviourTree());
        EXPECT_EQ(xNode.GetBehaviourTreeKey(), uNameKey + 1);
        EXPECT_NE(xNode.GetOwnBehaviourTreeRoot(), nullptr);
        // The old record holds just one blueprint word, so the type hash is supplied by the reader
        // and only the blueprint hash comes from the data.
        EXPECT_EQ(xNode.GetBlueprintTypeHash(), 0xCE7C09B1u);
        EXPECT_EQ(xNode.GetBlueprintHash(), 0xB1B1u);
        // Clears the test's own tree out, so that the later counts of 0 hold and version 9 finds
        // the name's key free.
        Vesk_BehaviourTree_System::RemoveTree(uNameKey);
    }
    // Destroying the node removed its tree.
    EXPECT_EQ(Vesk_BehaviourTree_System::FindTree(uNameKey + 1), nullptr);
    // Version 8 keeps the key stored in the record.
    {
        Kelto_ServerNode_GS2Node xNode(uGuid);
        NodeRecord r;
        r.uVersion = 8;
        r.uFlags = 1 | (1u << 13);
        r.aucTree = TreeRecord(0x5151);
        ASSERT_EQ(ReadInto(xNode, NodeChunk(r)), 0u);
        EXPECT_TRUE(xNode.OwnsBehaviourTree());
        EXPECT_EQ(xNode.GetBehaviourTreeKey(), 0x5151u);
        EXPECT_NE(xNode.GetBehaviourTree(), nullptr);
    }
    EXPECT_EQ(Vesk_BehaviourTree_System::GetNumTrees(), 0u);
    // Version 9 takes a fresh key of the name; written and read again, it keeps the
    // tree and gets the name's key again.
    {
        Kelto_ServerNode_GS2Node xNode(uGuid);
        NodeRecord r;
        r.uFlags = 1 | (1u << 13);
        r.aucTree = TreeRecord(0x5151);
        r.auLinks = {700};
        r.afWeights = {0.25f};
        ASSERT_EQ(ReadInto(xNode, NodeChunk(r)), 0u);
        EXPECT_EQ(xNode.GetBehaviourTreeKey(), uNameKey);
        // The record's key must not be registered as well, or the tree would be reachable under
        // two keys.
        EXPECT_EQ(Vesk_BehaviourTree_System::FindTree(0x5151), nullptr);
        const std::vector<u8> aucWritten = Written(xNode);
        Kelto_ServerNode_GS2Node xCopy(5311);
        ASSERT_EQ(ReadInto(xCopy, aucWritten), 0u);
        EXPECT_TRUE(xCopy.OwnsBehaviourTree());
        // Both nodes are alive here, so the copy needs a key from its own guid, 5311.
        EXPECT_EQ(xCopy.GetBehaviourTreeKey(), Kelto_GetHashID("GS2 Node 5311 BT"));
        // The weight comes after the tree in the record, so a correct value shows that the tree
        // was read to its exact end.
        EXPECT_EQ(xCopy.GetLinkWeight(0), 0.25f);
    }
    EXPECT_EQ(Vesk_BehaviourTree_System::GetNumTrees(), 0u);
}

// In each case bit 13 in the record claims an owned tree. The node must not keep that claim when
// no tree was registered, since destroying it would then remove a tree under a key that is not its
// own.
TEST_F(GS2NodeTest, ATreeThatCannotBeReadIsDropped)
{
    struct Case
    {
        u32 uVersion;
        u32 uKeyBefore;
        u32 uKeyAfter;
    } axCases[] = {{8, 0, 0}, {9, 0, 0}};
    for (const Case& c : axCases)
    {
        Kelto_ServerNode_GS2Node xNode(5312);
        NodeRecord r;
        r.uVersion = c.uVersion;
        r.uFlags = 1 | (1u << 13);
        r.aucTree = BadTreeRecord();
        Kelto_TestAssertCapture xCapture;
        ReadInto(xNode, NodeChunk(r));
        EXPECT_FALSE(xNode.OwnsBehaviourTree()) << c.uVersion;
        EXPECT_EQ(xNode.GetBehaviourTreeKey(), c.uKeyAfter) << c.uVersion;
        EXPECT_EQ(Vesk_BehaviourTree_System::GetNumTrees(), 0u);
    }
    // Version 8 whose stored key is taken: the tree is not registered and is dropped.
    {
        Vesk_BehaviourTree* pxTaken = new Vesk_BehaviourTree();
        pxTaken->SetKey(0x5151);
        ASSERT_TRUE(Vesk_BehaviourTree_System::AddTree(pxTaken));
        Kelto_ServerNode_GS2Node xNode(5313);
        NodeRecord r;
        r.uVersion = 8;
        r.uFlags = 1 | (1u << 13);
        r.aucTree = TreeRecord(0x5151);
        r.usWaypoint = 9;
        // The tree itself is readable and only its registration fails, so reading goes on to the
        // end and the waypoint 9 still arrives.
        EXPECT_EQ(ReadInto(xNode, NodeChunk(r)), 0u);
        EXPECT_FALSE(xNode.OwnsBehaviourTree());
        EXPECT_EQ(xNode.GetWaypointID(), 9);
        // The one tree left is the test's own.
        EXPECT_EQ(Vesk_BehaviourTree_System::GetNumTrees(), 1u);
    }
    // The node owned nothing: the other tree stays.
    EXPECT_NE(Vesk_BehaviourTree_System::FindTree(0x5151), nullptr);
    // Version 7 with bit 13 stored but an unreadable bare tree: the node owns nothing.
    {
        Kelto_ServerNode_GS2Node xNode(5314);
        NodeRecord r;
        r.uVersion = 7;
        r.uFlags = 1 | (1u << 13);
        Kelto_TestBytes b;
        b.S32(5); // a parameter-tree version nobody knows
        r.aucTree = b.Get();
        Kelto_TestAssertCapture xCapture;
        ReadInto(xNode, NodeChunk(r));
        // Together with the version 7 case of the previous test this shows that the stored bit has
        // no say in version 7: there it was clear and the tree was owned, here it is set and
        // nothing is.
        EXPECT_FALSE(xNode.OwnsBehaviourTree());
    }
    EXPECT_NE(Vesk_BehaviourTree_System::FindTree(0x5151), nullptr);
}

TEST_F(GS2NodeTest, WritingAnOwnedTreeThatIsGoneReportsAndKeepsTheChunkReadable)
{
    Kelto_ServerNode_GS2Node xNode(5315);
    NodeRecord r;
    r.uFlags = 1 | (1u << 13);
    r.aucTree = TreeRecord(1);
    r.auLinks = {801, 802};
    r.afWeights = {1.5f, 2.5f};
    r.usWaypoint = 44;
    ReadInto(xNode, NodeChunk(r));
    ASSERT_TRUE(xNode.OwnsBehaviourTree());
    // Takes the tree away behind the node's back: the node still counts as owner, so writing has
    // to put some tree record in its place.
    Vesk_BehaviourTree_System::RemoveTree(xNode.GetBehaviourTreeKey());
    std::vector<u8> auc;
    {
        Kelto_TestAssertCapture xCapture;
        auc = Written(xNode);
        EXPECT_TRUE(xCapture.Has(
            "Kelto_ServerNode_GS2Node::WriteToChunkStream - we must have a BT to write or the chunk data will be wrong"));
    }
    // The empty record reads back as a tree without nodes, and everything after it is in step.
    Kelto_ServerNode_GS2Node xCopy(5316);
    EXPECT_EQ(ReadInto(xCopy, auc), 0u);
    // Weights and waypoint lie behind the tree, so they come out right only if the substitute
    // record has a form the reader can step over.
    EXPECT_EQ(xCopy.GetWaypointID(), 44);
    EXPECT_EQ(xCopy.GetLinkWeight(1), 2.5f);
}

TEST_F(GS2NodeTest, TheOwnedTreeSeesMessagesFirst)
{
    Kelto_ServerNode_GS2Node xNode(5317);
    NodeRecord r;
    r.uFlags = 1 | (1u << 13);
    // The record is written with ordinary parameters; the factory installed by the fixture turns
    // the root into ClaimingParams when the behaviour type 4242 is read back.
    r.aucTree = TreeRecord(1, uCLAIMING_BEHAVIOUR);
    ReadInto(xNode, NodeChunk(r));
    NewActor(31);
    xNode.EnterNode(31);
    // Claimed by the tree: the occupier gets nothing.
    EXPECT_TRUE(Deliver(xNode, KELTO_MSG_VESK_GS2_USE_NODE));
    EXPECT_TRUE(IDsSeenBy(31).empty());
    EXPECT_EQ(ClaimingParams::Claims(), 1);
    // Not claimed: relayed.
    EXPECT_TRUE(Deliver(xNode, KELTO_MSG_VESK_GS2_TAKE_LINK));
    EXPECT_EQ(IDsSeenBy(31), (std::vector<u16>{KELTO_MSG_VESK_GS2_TAKE_LINK}));
}

TEST_F(GS2NodeTest, DamagedAndUnknownRecords)
{
    {
        Kelto_ServerNode_GS2Node xNode(5318);
        NodeRecord r;
        r.uVersion = 6;
        Kelto_TestAssertCapture xCapture;
        // The oriented-node part is read before the unknown version stops the rest; a case further
        // down relies on this to change the links alone.
        ReadInto(xNode, NodeChunk(r));
        EXPECT_TRUE(xCapture.Has("Kelto_ServerNode_GS2Node::ReadFromChunkStream - unhandled chunk version (6)"));
        EXPECT_EQ(xNode.GetGS2NodeFlags(), 1u);
        EXPECT_EQ(xNode.GetWaypointID(), 0xFFFF);
    }
    {
        // An occupier count beyond the bytes: reported, nothing read past it.
        Kelto_ServerNode_GS2Node xNode(5319);
        Kelto_TestBytes b;
        b.U32(9);
        OrientedPart(b, {});
        // At 4 bytes a guid, 0x40000000 occupiers make 2 to the power of 32 bytes, which is 0 in
        // 32-bit arithmetic. The limit must therefore be checked without that product wrapping;
        // only one guid really follows.
        b.U32(1 | (1u << 13)).U32(0x40000000).U32(5);
        Kelto_TestAssertCapture xCapture;
        ReadInto(xNode, b.Get());
        EXPECT_TRUE(xCapture.Has("occupiers of 5319"));
        EXPECT_EQ(xNode.m_xOccupierGuids.GetCount(), 0u);
        // Reading ends before the tree field, so bit 13 from the record must not leave the node
        // owning anything.
        EXPECT_FALSE(xNode.OwnsBehaviourTree());
    }
    {
        // A later record whose node part alone is read (its own version unknown) brings more
        // links than there are weights: the weights past the array are none, and writing
        // stays inside it.
        Kelto_ServerNode_GS2Node xNode(5321);
        NodeRecord r;
        r.auLinks = {1};
        r.aucTree = Key(0);
        r.afWeights = {0.75f};
        ReadInto(xNode, NodeChunk(r));
        NodeRecord xLater;
        xLater.uVersion = 6;
        xLater.auLinks = {1, 2, 3};
        Kelto_TestAssertCapture xCapture;
        ReadInto(xNode, NodeChunk(xLater));
        ASSERT_EQ(xNode.GetNumberLinks(), 3u);
        EXPECT_EQ(xNode.GetLinkWeight(0), 0.75f);
        EXPECT_EQ(xNode.GetLinkWeight(2), 0.0f);
        // Link 3 exists at index 2, but the weight array still has one entry, so the message finds
        // the link and has nowhere to store 5.
        Deliver(xNode, KELTO_MSG_VESK_GS2_SET_LINK_WEIGHT, LinkWeights(1, {{3, 1, 5.0f}}));
        Kelto_ServerNode_GS2Node xCopy(5322);
        // The written record holds three links and so needs three weights: the stored 0.75, then 0
        // for the two without an entry.
        EXPECT_EQ(ReadInto(xCopy, Written(xNode)), 0u);
        EXPECT_EQ(xCopy.GetLinkWeight(0), 0.75f);
        EXPECT_EQ(xCopy.GetLinkWeight(2), 0.0f);
    }
    {
        // Weights cut short.
        Kelto_ServerNode_GS2Node xNode(5320);
        NodeRecord r;
        r.auLinks = {1, 2, 3, 4};
        r.aucTree = Key(0);
        std::vector<u8> auc = NodeChunk(r);
        // The two 16-bit fields at the end make up these 4 bytes, so the data stops right after
        // the tree key, where four links call for 16 bytes of weights.
        auc.resize(auc.size() - 4); // no weights, cut into the reserved word
        Kelto_TestAssertCapture xCapture;
        ReadInto(xNode, auc);
        EXPECT_TRUE(xCapture.Has("link weights of 5320"));
        EXPECT_EQ(xNode.GetLinkWeight(0), 0.0f);
    }
}
} // namespace
