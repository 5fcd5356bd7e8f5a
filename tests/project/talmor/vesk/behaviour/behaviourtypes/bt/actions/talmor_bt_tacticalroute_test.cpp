/*
 * Plans tactical routes over small hand-built node graphs and checks what the brain's route holds
 * after each success or refusal. A test lays down nodes, then starts a creation behaviour that
 * writes its plan into that route; increment behaviours afterwards move the route's index. Since
 * the route belongs to the brain and not to a behaviour, each step sees what the earlier ones left
 * behind. Behaviours and nodes stay listed in the fixture until teardown releases them in a fixed
 * order. The last test does no planning and sends fields through chunk streams instead.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_sortandsearch.h"
#include "project/talmor/game/independent/entity/locations/tacticalnode/talmor_serverentity_tacticalnode.h"
#include "project/talmor/vesk/behaviour/behaviourparamstypes/bt/actions/talmor_behaviourparams_bta_tacticalroute.h"
#include "project/talmor/vesk/behaviour/behaviourtypes/bt/actions/talmor_behaviour_bta_tacticalroute.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_bytes.h"
#include "tests/kelto/independent/entity/locations/kelto_node_test_support.h"
#include "tests/project/talmor/vesk/behaviour/talmor_bt_test_support.h"

namespace
{
// A constant source carries its own value, which is why BlocksKeepTheirFields can resolve one with
// nullptr as the first argument.
Vesk_MetaValue RouteConstant(const Kelto_Vector_3& x) { return Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(x)); }

class TacticalRouteActionTest : public talmor_bt_test::GameNodeFixture
{
protected:
    void SetUp() override
    {
        GameNodeFixture::SetUp();
        m_pxBrain.reset(new talmor_bt_test::ActorBrain(&m_xOwner));
        m_pxBrain->Initialise();
    }
    void TearDown() override
    {
        // Behaviours go first because they are destroyed through the brain, which must still
        // exist; the nodes they may have planned over are deleted after both.
        for (Vesk_Behaviour* px : m_apxNodes)
        {
            px->Stop();
            m_pxBrain->DestroyBehaviour(px);
        }
        m_pxBrain.reset();
        for (Kelto_Entity_Server* px : m_apxEntities)
        {
            px->PreDestructionShutdown();
            delete px;
        }
        // The tree is reached through the class, not a node, so it is shared between tests and has
        // to be emptied before the next one lays down its own nodes.
        Kelto_ServerEntity_Node::ClearKDTree();
        // With every behaviour stopped and destroyed, a search still allocated is a leak, and it
        // is reported in the test that caused it.
        EXPECT_EQ(Kelto_GraphSearchPool::GetNumAllocated(), 0u);
        GameNodeFixture::TearDown();
    }
    // A tactical node at a position linking to the GUIDs.
    void Node(u32 uGuid, Kelto_Vector_3 xAt, const std::vector<u32>& auLinks)
    {
        // The node is not filled in field by field: its saved form is composed as bytes and read
        // back by the node itself.
        Kelto_TestBytes b;
        b.S32(2);
        kelto_node_test::NodePart(b, 3, 0, {xAt.x, xAt.y, xAt.z});
        b.U32(static_cast<u32>(auLinks.size()));
        // Links are written last to first after their count, so {1, 2} goes out as 2, 2, 1.
        for (auto it = auLinks.rbegin(); it != auLinks.rend(); ++it)
            b.U32(*it);
        b.U32(0);
        Talmor_ServerEntity_TacticalNode* pxNode = new Talmor_ServerEntity_TacticalNode(uGuid);
        EXPECT_EQ(kelto_node_test::ReadInto(*pxNode, b.Get()), 0u);
        m_apxEntities.push_back(pxNode);
    }
    // Three nodes on the way from the origin to (0, 0, 10), linked in that order.
    void ThreeNodeCourse()
    {
        Node(9101, Kelto_Vector_3(1.0f, 0.0f, 2.0f), {9102});
        Node(9102, Kelto_Vector_3(1.0f, 0.0f, 5.0f), {9103});
        Node(9103, Kelto_Vector_3(0.0f, 0.0f, 8.0f), {});
    }
    // Runs one creation to its end. Start has to finish the work by itself, with no update, even
    // when the plan is refused, so callers look at HasFailed for the outcome. The returned
    // behaviour stays owned by the fixture.
    Vesk_Behaviour* Create(const Kelto_Vector_3& xFrom, const Kelto_Vector_3& xTo, s32 iType)
    {
        m_xCreate.m_xStartPosition = RouteConstant(xFrom);
        m_xCreate.m_xDestination = RouteConstant(xTo);
        m_xCreate.m_iRouteType = iType;
        Vesk_Behaviour* pxNode = m_pxBrain->CreateBehaviour(TALMOR_BT_TYPE_BTA_CREATE_TACTICAL_ROUTE);
        EXPECT_NE(pxNode, nullptr);
        pxNode->HandleParams(&m_xCreate);
        m_apxNodes.push_back(pxNode);
        EXPECT_TRUE(pxNode->Start());
        EXPECT_TRUE(pxNode->IsFinished());
        return pxNode;
    }
    // Uses a new behaviour for each step and returns whether it succeeded instead of expecting it,
    // since stepping past the end is meant to fail.
    bool Increment()
    {
        Vesk_Behaviour* pxNode = m_pxBrain->CreateBehaviour(TALMOR_BT_TYPE_BTA_INCREMENT_TACTICAL_ROUTE_INDEX);
        EXPECT_NE(pxNode, nullptr);
        pxNode->HandleParams(&m_xIncrement);
        m_apxNodes.push_back(pxNode);
        EXPECT_TRUE(pxNode->Start());
        EXPECT_TRUE(pxNode->IsFinished());
        return !pxNode->HasFailed();
    }
    Talmor_TacticalRoute& Route() { return m_pxBrain->GetTacticalRoute(); }
    // A cleared route, with a null pointer and a count of 0, gives an empty list.
    std::vector<u32> Nodes() { return std::vector<u32>(Route().m_puNodes, Route().m_puNodes + Route().m_uNumNodes); }
    // Asks the brain for its property instead of indexing the route, so that lookup is tested too.
    // The tests expect 999 when the index has no node behind it.
    u32 CurrentTacticalNode()
    {
        Kelto_Any_Type xValue;
        Kelto_Any_Object xNode;
        EXPECT_TRUE(m_pxBrain->GetProperty(0xD8E16D2Du, xValue, Kelto_Any_Type()));
        EXPECT_TRUE(xValue.GetValue(xNode));
        return xNode.m_uGuid;
    }

    std::unique_ptr<talmor_bt_test::ActorBrain> m_pxBrain;
    Talmor_BehaviourParams_BTA_CreateTacticalRoute m_xCreate{1009, 1009};
    Talmor_BehaviourParams_BTA_IncrementTacticalRouteIndex m_xIncrement{1010, 1010};
    std::vector<Vesk_Behaviour*> m_apxNodes;
    std::vector<Kelto_Entity_Server*> m_apxEntities;
};

TEST_F(TacticalRouteActionTest, ADirectRouteIsWalkedNodeByNodeUntilItIsUsedUp)
{
    ThreeNodeCourse();
    // 9101 is the node nearest the start, about 2.24 away, and 9103 the nearest to the
    // destination, 2 away, so the plan runs through all three.
    EXPECT_FALSE(Create(Kelto_Vector_3(0, 0, 0), Kelto_Vector_3(0, 0, 10), 0)->HasFailed());
    EXPECT_EQ(Nodes(), (std::vector<u32>{9101, 9102, 9103}));
    EXPECT_EQ(Route().m_uCurrentIndex, 0u);
    EXPECT_EQ(CurrentTacticalNode(), 9101u);
    EXPECT_TRUE(Increment());
    EXPECT_EQ(CurrentTacticalNode(), 9102u);
    EXPECT_TRUE(Increment());
    EXPECT_EQ(CurrentTacticalNode(), 9103u);
    // Past the end the index keeps counting and every step fails; the nodes stay.
    EXPECT_FALSE(Increment());
    EXPECT_EQ(Route().m_uCurrentIndex, 3u);
    EXPECT_EQ(CurrentTacticalNode(), 999u);
    EXPECT_FALSE(Increment());
    EXPECT_EQ(Route().m_uCurrentIndex, 4u);
    EXPECT_EQ(Route().m_uNumNodes, 3u);
}

TEST_F(TacticalRouteActionTest, RefusedCreationsLeaveTheRouteAsFarAsTheyGot)
{
    ThreeNodeCourse();
    ASSERT_FALSE(Create(Kelto_Vector_3(0, 0, 0), Kelto_Vector_3(0, 0, 10), 0)->HasFailed());
    // Moves the index off 0, so that a refusal which reset it would be noticed.
    ASSERT_TRUE(Increment());

    // Route type 2 is no route: nothing of the route changes.
    EXPECT_TRUE(Create(Kelto_Vector_3(0, 0, 0), Kelto_Vector_3(0, 0, 10), 2)->HasFailed());
    EXPECT_EQ(Nodes(), (std::vector<u32>{9101, 9102, 9103}));
    EXPECT_EQ(Route().m_uCurrentIndex, 1u);
    EXPECT_EQ(Route().m_uStartNode, 9101u);
    EXPECT_EQ(Route().m_uEndNode, 9103u);

    // A destination nearer than the first node: the end nodes are chosen again, the rest stays.
    EXPECT_TRUE(Create(Kelto_Vector_3(0, 0, 0), Kelto_Vector_3(0, 0, 1), 0)->HasFailed());
    EXPECT_EQ(Nodes(), (std::vector<u32>{9101, 9102, 9103}));
    EXPECT_EQ(Route().m_uCurrentIndex, 1u);
    EXPECT_EQ(Route().m_uStartNode, 9101u);
    EXPECT_EQ(Route().m_uEndNode, 9101u);

    // A start position that resolves to nothing fails before any planning.
    m_xCreate.m_xStartPosition = Vesk_MetaValue(VESK_METAVALUE_SOURCE_BLACKBOARD, Kelto_Any_Type());
    // Built by hand because Create would overwrite the unresolvable start position and expects
    // Start to return true.
    Vesk_Behaviour* pxUnresolved = m_pxBrain->CreateBehaviour(TALMOR_BT_TYPE_BTA_CREATE_TACTICAL_ROUTE);
    pxUnresolved->HandleParams(&m_xCreate);
    m_apxNodes.push_back(pxUnresolved);
    pxUnresolved->Start();
    EXPECT_TRUE(pxUnresolved->HasFailed());
    EXPECT_EQ(Route().m_uEndNode, 9101u);
}

TEST_F(TacticalRouteActionTest, AFailedPlanClearsTheRoute)
{
    ThreeNodeCourse();
    ASSERT_FALSE(Create(Kelto_Vector_3(0, 0, 0), Kelto_Vector_3(0, 0, 10), 0)->HasFailed());
    // A fourth node near the destination that no link reaches.
    Node(9104, Kelto_Vector_3(0.0f, 0.0f, 30.0f), {});
    // 9104 is 1 from this destination and 9103 is 23 away, so 9104 becomes the end node. The
    // refusal then comes from the search itself, and unlike the earlier refusals it wipes the old
    // route.
    EXPECT_TRUE(Create(Kelto_Vector_3(0, 0, 0), Kelto_Vector_3(0, 0, 31), 0)->HasFailed());
    EXPECT_EQ(Route().m_uNumNodes, 0u);
    EXPECT_EQ(Route().m_puNodes, nullptr);
    EXPECT_EQ(Route().m_uCurrentIndex, 0u);
    EXPECT_EQ(Route().m_uStartNode, 999u);
    EXPECT_EQ(Route().m_uEndNode, 999u);
    EXPECT_EQ(CurrentTacticalNode(), 999u);
}

TEST_F(TacticalRouteActionTest, AFlankingRouteStartsOnEitherSideAboutHalfTheTime)
{
    // Both nodes are about 5.83 from the start and from the destination, so distance favours
    // neither side. The links run both ways, so a plan can begin at either one.
    Node(9110, Kelto_Vector_3(-3.0f, 0.0f, 5.0f), {9111});
    Node(9111, Kelto_Vector_3(3.0f, 0.0f, 5.0f), {9110});
    u32 uLeft = 0;
    u32 uRight = 0;
    for (u32 u = 0; u < 200; ++u)
    {
        ASSERT_FALSE(Create(Kelto_Vector_3(0, 0, 0), Kelto_Vector_3(0, 0, 10), 1)->HasFailed());
        // The far end lies on the other side.
        if (Route().m_uStartNode == 9110u)
        {
            ++uLeft;
            EXPECT_EQ(Nodes(), (std::vector<u32>{9110, 9111}));
        }
        else
        {
            ++uRight;
            EXPECT_EQ(Nodes(), (std::vector<u32>{9111, 9110}));
        }
    }
    // With even odds 200 runs give about 100 per side with a standard deviation near 7, so a count
    // of 70 or less is over four deviations off.
    EXPECT_GT(uLeft, 70u);
    EXPECT_GT(uRight, 70u);
}

TEST_F(TacticalRouteActionTest, BlocksKeepTheirFields)
{
    Talmor_BehaviourParams_BTA_CreateTacticalRoute xParams(1009, 1009);
    xParams.m_xStartPosition = RouteConstant(Kelto_Vector_3(1, 2, 3));
    xParams.m_iRouteType = 1;
    const std::vector<u8> au = Kelto_TestWrite([&](Kelto_Chunk_Stream& x) { xParams.WriteToChunkStream(x); });
    Talmor_BehaviourParams_BTA_CreateTacticalRoute xCopy(1009, 1009);
    Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(au.size()), static_cast<const void*>(au.data()));
    ASSERT_TRUE(xCopy.ReadFromChunkStream(xIn));
    // The reader must consume exactly what was written; stopping short or running over would
    // misplace whatever follows in a larger stream.
    EXPECT_EQ(xIn.GetPosition(), au.size());
    EXPECT_EQ(xCopy.m_iRouteType, 1);
    Kelto_Vector_3 xStart;
    EXPECT_TRUE(xCopy.m_xStartPosition.GetValueAs(nullptr, xStart));
    EXPECT_EQ(xStart, Kelto_Vector_3(1, 2, 3));

    // Constructed directly and not through CreateBehaviour, so it must stay out of m_apxNodes; it
    // is destroyed at the end of the test, while the brain still exists.
    Talmor_Behaviour_BTA_CreateTacticalRoute xNode(m_pxBrain.get());
    xNode.m_xDestination = Kelto_Vector_3(4, 5, 6);
    xNode.m_xStartPosition = Kelto_Vector_3(7, 8, 9);
    xNode.m_iRouteType = 1;
    const std::vector<u8> auSaved = Kelto_TestWrite([&](Kelto_Chunk_Stream& x) { xNode.WriteToChunkStream(x); });
    Talmor_Behaviour_BTA_CreateTacticalRoute xRestored(m_pxBrain.get());
    Kelto_Chunk_Memory_Stream xSavedIn(static_cast<u32>(auSaved.size()), static_cast<const void*>(auSaved.data()));
    ASSERT_TRUE(xRestored.ReadFromChunkStream(xSavedIn));
    EXPECT_EQ(xSavedIn.GetPosition(), auSaved.size());
    EXPECT_EQ(xRestored.m_xDestination, Kelto_Vector_3(4, 5, 6));
    EXPECT_EQ(xRestored.m_xStartPosition, Kelto_Vector_3(7, 8, 9));
    EXPECT_EQ(xRestored.m_iRouteType, 1);
}
} // namespace
