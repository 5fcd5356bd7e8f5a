/*
 * Checks how a physical object works out which waypoint links its collision shape crosses, and how
 * it then raises and lowers the block counts of those links. A test adds waypoints to the
 * fixture's graph, connects them, builds the tree and then lets an object calculate. The result
 * lands in the object's own table, and blocking is a separate step that carries this table over to
 * the graph's counts. The last two tests leave that path: one fills the shared work lists to see
 * them grow, the other walks deliberately broken trees.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <utility>
#include <vector>

#include "kelto/independent/core/maths/kelto_staticbvh.h"
#include "kelto/independent/dynamics/kelto_collisionobject.h"
#include "kelto/independent/entity/physicalobject/kelto_serverentity_physicalobject.h"
#include "kelto/independent/entity/physicalobject/kelto_waypointlinkgraph.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "tests/kelto/independent/network/kelto_network_test_support.h"
#include "tests/support/kelto_test_asserts.h"

using namespace kelto_network_test;

namespace
{
typedef Kelto_ServerEntity_PhysicalObject PhysObj;
// A waypoint ID and the index of a link in that waypoint's own list, not the ID at the far end.
// One connection therefore has two keys, one per direction.
typedef std::pair<u16, u16> Link;

// A small waypoint graph: positions, normals and links, with one tree node whose leaf
// children hold every waypoint and whose boxes cover the world.
class GraphDouble : public Kelto_WaypointLinkGraph
{
public:
    struct Waypoint
    {
        Kelto_Vector_3 xPosition;
        Kelto_Vector_3 xNormal;
        std::vector<u16> ausLinks;
    };

    u16 Add(const Kelto_Vector_3& xPosition, const Kelto_Vector_3& xNormal = Kelto_Vector_3(0.0f, 1.0f, 0.0f))
    {
        m_axWaypoints.push_back({xPosition, xNormal, {}});
        return static_cast<u16>(m_axWaypoints.size() - 1);
    }
    // Both directions.
    void Connect(u16 a, u16 b)
    {
        m_axWaypoints[a].ausLinks.push_back(b);
        m_axWaypoints[b].ausLinks.push_back(a);
    }
    // Packs a run of waypoints as (first ID << 8) | count: 12 waypoints give the single child word
    // 12, while 300 give child 0 the word 255 and child 1 the word (255 << 8) | 45 = 65325. The
    // count has to fit the low byte, hence runs of at most 255, and four children hold up to 1020
    // waypoints. Call it after the last Add, as the counts are fixed here.
    void BuildTree()
    {
        const Kelto_Bounding_Box xAll(-1000.0f, 1000.0f, -1000.0f, 1000.0f, -1000.0f, 1000.0f);
        for (int j = 0; j < 4; ++j)
            m_xRoot.SetChildEmpty(j);
        const u32 uCount = (u32)m_axWaypoints.size();
        for (u32 j = 0, uFirst = 0; j < 4 && uFirst < uCount; ++j)
        {
            const u32 uRun = std::min<u32>(255, uCount - uFirst);
            m_xRoot.SetChild((int)j, xAll, (uFirst << 8) | uRun);
            uFirst += uRun;
        }
    }

    bool GetWaypoint(u16 usID, Kelto_Vector_3& rxPosition, Kelto_Vector_3& rxNormal, u32& ruNumLinks) const override
    {
        if (usID >= m_axWaypoints.size())
            return false;
        rxPosition = m_axWaypoints[usID].xPosition;
        rxNormal = m_axWaypoints[usID].xNormal;
        ruNumLinks = (u32)m_axWaypoints[usID].ausLinks.size();
        return true;
    }
    u16 GetLinkTarget(u16 usID, u32 uLink) const override { return m_axWaypoints[usID].ausLinks[uLink]; }
    bool IsLinkBlocked(u16 usID, u32 uLink) const override
    {
        // Looks up with find, since operator[] would add a key and the tests compare the whole
        // map. A key whose count is back at 0 reads as unblocked.
        const auto it = m_axCounts.find(Link(usID, (u16)uLink));
        return it != m_axCounts.end() && it->second > 0;
    }
    void ChangeConnectionBlockCount(u16 usID, u16 usLink, bool bAdd) override
    {
        // A link met for the first time starts from 0. Counting lets several blockers share a
        // link, and the key stays in the map at 0 after the last one lets go.
        m_axCounts[Link(usID, usLink)] += bAdd ? 1 : -1;
    }
    f32 GetClearance() const override { return 0.5f; }
    const Kelto_StaticBVH_Node* GetWaypointBVHNodes(u32& ruNumNodes) const override
    {
        ruNumNodes = 1;
        return &m_xRoot;
    }

    std::vector<Waypoint> m_axWaypoints;
    std::map<Link, int> m_axCounts;
    Kelto_StaticBVH_Node m_xRoot;
};

class LinkObject : public PhysObj
{
public:
    // Kelto_Entity_Server is a virtual base, so the most derived class has to construct it itself,
    // with the same class and guid as it hands to PhysObj.
    explicit LinkObject(u32 uGuid)
        : Kelto_Entity_Server(KeltoEntityClass_PhysicalObject, uGuid), PhysObj(KeltoEntityClass_PhysicalObject, uGuid)
    {
    }
    using PhysObj::SetLinksBlocked;

    std::set<Link> Table() const
    {
        std::set<Link> x;
        for (u32 i = 0; i < GetNumLinkBlocks(); ++i)
            x.insert(Link(GetLinkBlocks()[i].m_usWaypointID, GetLinkBlocks()[i].m_usLinkIndex));
        return x;
    }
};

// A 1 x 1 x 1 box about the body's position.
Kelto_CollisionObject_Box s_xUnitBox(-0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f);

class WaypointLinkBlockingTest : public NetworkFixture
{
protected:
    void SetUp() override
    {
        NetworkFixture::SetUp();
        ASSERT_TRUE(StartServer(false, 1));
        Kelto_Physics_System::Initialise();
        // The installed pointer refers to a fixture member, so TearDown has to take it out again
        // before the fixture is destroyed.
        Kelto_WaypointLinkGraph::Install(&m_xGraph);
    }
    void TearDown() override
    {
        PhysObj::ShutdownLinkBlockCalculations();
        Kelto_WaypointLinkGraph::Install(nullptr);
        NetworkFixture::TearDown();
        Kelto_Physics_Object::DestroyAll();
        Kelto_Physics_System::Shutdown();
    }

    LinkObject* MakeObject(const Kelto_Vector_3& xPosition, bool bBlocks = true)
    {
        LinkObject* pxObject = new LinkObject(m_uNextGuid++);
        Kelto_Physics_Object* pxBody = Kelto_Physics_Object::Create(KELTO_PHYSICS_OBJECT_DYNAMIC);
        pxBody->SetCollisionProxyData(&s_xUnitBox);
        pxBody->SetPosition(xPosition);
        pxObject->SetPhysicsObject(pxBody);
        pxObject->SetFlags(bBlocks ? (u32)PhysObj::FLAG_BLOCKS_WAYPOINT_LINKS : 0u);
        return pxObject;
    }

    // Sets the work lists up and shuts them down around a single calculation, so nothing in them
    // carries over to the next one; the table stays with the object. Returns whether that table
    // changed.
    bool Calculate(LinkObject* pxObject)
    {
        PhysObj::InitialiseLinkBlockCalculations();
        const bool bChanged = pxObject->CalculateWaypointLinkBlocks();
        PhysObj::ShutdownLinkBlockCalculations();
        return bChanged;
    }

    GraphDouble m_xGraph;
    u32 m_uNextGuid = 6900;
};

// The box reaches from -0.5 to 0.5 on each axis. A link is sampled at the waypoint's own height
// and half a unit up its normal, and one hit is enough: a-b lies at 0.2 and 0.7 and is blocked by
// the first, c-d at -0.8 and -0.3 by the second. e-f at 0.6 and 1.1 and k-l at -1.2 and -0.7 miss
// with both.
TEST_F(WaypointLinkBlockingTest, LinksThroughTheBoxAreFoundFromEitherSample)
{
    typedef Kelto_Vector_3 V;
    // Straight through the middle: blocked from both ends.
    const u16 a = m_xGraph.Add(V(-3, 0.2f, 0)), b = m_xGraph.Add(V(3, 0.2f, 0));
    // Below the box: only the sample half a unit up the normal meets it.
    const u16 c = m_xGraph.Add(V(-3, -0.8f, 0.2f)), d = m_xGraph.Add(V(3, -0.8f, 0.2f));
    // Above the box: neither sample meets it although the normal points at nothing.
    const u16 e = m_xGraph.Add(V(-3, 0.6f, 0)), f = m_xGraph.Add(V(3, 0.6f, 0));
    // Below the box, further down: the body stands across the waypoints' column higher than
    // both samples reach (the waypoint itself and half a unit up its normal).
    const u16 k = m_xGraph.Add(V(-3, -1.2f, -0.2f)), l = m_xGraph.Add(V(3, -1.2f, -0.2f));
    // The box lies on the link beyond the far waypoint: too short to reach it.
    const u16 g = m_xGraph.Add(V(-9, 0, 0)), h = m_xGraph.Add(V(-6, 0, 0));
    // Inside the box, but shorter than a tenth of a millimetre.
    const u16 i = m_xGraph.Add(V(0.1f, 0, 0)), j = m_xGraph.Add(V(0.1f, 0, 0.00005f));
    m_xGraph.Connect(a, b), m_xGraph.Connect(c, d), m_xGraph.Connect(e, f), m_xGraph.Connect(h, g),
        m_xGraph.Connect(i, j), m_xGraph.Connect(k, l);
    m_xGraph.BuildTree();

    LinkObject* pxObject = MakeObject(V(0, 0, 0));
    EXPECT_TRUE(Calculate(pxObject));
    EXPECT_EQ(pxObject->Table(), (std::set<Link>{{a, 0}, {b, 0}, {c, 0}, {d, 0}}));
    // The calculation leaves the links unblocked.
    EXPECT_TRUE(m_xGraph.m_axCounts.empty());
    EXPECT_FALSE(pxObject->GetStateBits() & PhysObj::STATE_LINKS_BLOCKED);
}

TEST_F(WaypointLinkBlockingTest, RecalculationAnswersWhetherTheTableChanged)
{
    typedef Kelto_Vector_3 V;
    const u16 a = m_xGraph.Add(V(-3, 0, 0)), b = m_xGraph.Add(V(3, 0, 0));
    const u16 c = m_xGraph.Add(V(-3, 0, 2)), d = m_xGraph.Add(V(3, 0, 2));
    m_xGraph.Connect(a, b), m_xGraph.Connect(c, d);
    m_xGraph.BuildTree();

    LinkObject* pxObject = MakeObject(V(0, 0, 0));
    EXPECT_TRUE(Calculate(pxObject));
    EXPECT_FALSE(Calculate(pxObject)) << "an unchanged scene";
    pxObject->GetPhysicsObject()->SetPosition(V(0, 0, 1.8f));
    pxObject->GetPhysicsObject()->SetOrientation(Kelto_Matrix_3x3(1, 0, 0, 0, 1, 0, 0, 0, 1), false);
    EXPECT_TRUE(Calculate(pxObject)) << "the body now crosses the second link instead";
    // The table has two entries before and after, so comparing sizes would miss this change.
    EXPECT_EQ(pxObject->Table(), (std::set<Link>{{c, 0}, {d, 0}}));
    // At z = 1 the unit box, from 0.5 to 1.5, would meet neither link; the long one reaches from
    // -0.5 to 2.5 and meets both.
    pxObject->GetPhysicsObject()->SetPosition(V(0, 0, 1.0f));
    pxObject->GetPhysicsObject()->SetOrientation(Kelto_Matrix_3x3(1, 0, 0, 0, 1, 0, 0, 0, 1), false);
    // Stretch the box over both links: one more link crossed.
    Kelto_CollisionObject_Box xLong(-0.5f, 0.5f, -0.5f, 0.5f, -1.5f, 1.5f);
    pxObject->GetPhysicsObject()->SetCollisionProxyData(&xLong);
    EXPECT_TRUE(Calculate(pxObject));
    EXPECT_EQ(pxObject->Table().size(), 4u);
    // xLong ends with this test but the body lives until TearDown, so the body must not keep a
    // pointer to it.
    pxObject->GetPhysicsObject()->SetCollisionProxyData(&s_xUnitBox);
}

TEST_F(WaypointLinkBlockingTest, BlockingCountsEachLinkOnceAndFlagClearEmptiesTheTable)
{
    typedef Kelto_Vector_3 V;
    const u16 a = m_xGraph.Add(V(-3, 0, 0)), b = m_xGraph.Add(V(3, 0, 0));
    m_xGraph.Connect(a, b);
    m_xGraph.BuildTree();
    LinkObject* pxObject = MakeObject(V(0, 0, 0));
    ASSERT_TRUE(Calculate(pxObject));

    pxObject->SetLinksBlocked(true);
    pxObject->SetLinksBlocked(true);
    EXPECT_EQ(m_xGraph.m_axCounts, (std::map<Link, int>{{{a, 0}, 1}, {{b, 0}, 1}}));
    // The argument works the opposite way to SetLinksBlocked: true takes this object's counts off,
    // false puts them back.
    pxObject->UpdateWaypointLinkBlocking(true);
    EXPECT_EQ(m_xGraph.m_axCounts, (std::map<Link, int>{{{a, 0}, 0}, {{b, 0}, 0}}));
    pxObject->UpdateWaypointLinkBlocking(false);
    EXPECT_EQ(m_xGraph.m_axCounts[Link(a, 0)], 1);

    // Without the blocking flag the recalculation unblocks, empties the table and says it had entries.
    pxObject->SetFlags(0);
    EXPECT_TRUE(Calculate(pxObject));
    EXPECT_EQ(pxObject->GetNumLinkBlocks(), 0u);
    // The table names the links to release, so the counts have to come down before it is emptied;
    // the other way round this would still be 1.
    EXPECT_EQ(m_xGraph.m_axCounts[Link(a, 0)], 0);
    EXPECT_FALSE(Calculate(pxObject)) << "an empty table stays empty";

    // Clearing drops the table without touching the counts.
    pxObject->SetFlags(PhysObj::FLAG_BLOCKS_WAYPOINT_LINKS);
    ASSERT_TRUE(Calculate(pxObject));
    pxObject->SetLinksBlocked(true);
    EXPECT_TRUE(pxObject->ClearWaypointLinkBlocks());
    EXPECT_FALSE(pxObject->ClearWaypointLinkBlocks());
    // Still blocked with no table left to release it from: whoever wants the counts lowered has to
    // unblock before clearing.
    EXPECT_EQ(m_xGraph.m_axCounts[Link(a, 0)], 1);
}

TEST_F(WaypointLinkBlockingTest, CalculationNeedsItsListsAndABody)
{
    LinkObject* pxObject = MakeObject(Kelto_Vector_3(0, 0, 0));
    LinkObject* pxBodiless = new LinkObject(m_uNextGuid++);
    Kelto_TestAssertCapture xAsserts;
    EXPECT_FALSE(pxObject->CalculateWaypointLinkBlocks());
    EXPECT_TRUE(xAsserts.Has("calculations not initialised yet. Guid 6900"));
    PhysObj::InitialiseLinkBlockCalculations();
    EXPECT_FALSE(pxBodiless->CalculateWaypointLinkBlocks());
    EXPECT_TRUE(xAsserts.Has("no physics object. This may leave links unblocked"));
}

// Both lists start at 512 entries and gain 256 when the next entry does not fit: the 513th takes
// them to 768, the 768th still fits, and the 769th takes them to 1024.
TEST_F(WaypointLinkBlockingTest, WorkListsGrowBy256)
{
    PhysObj::InitialiseLinkBlockCalculations();
    EXPECT_EQ(PhysObj::GetWaypointsToTestCapacity(), 512u);
    EXPECT_EQ(PhysObj::GetLinksToBlockCapacity(), 512u);
    const u32 auAfter[] = {512, 513, 768, 769};
    const u32 auCapacity[] = {512, 768, 768, 1024};
    u32 uAdded = 0;
    for (u32 k = 0; k < 4; ++k)
    {
        for (; uAdded < auAfter[k]; ++uAdded)
        {
            PhysObj::AddWaypointToTest(static_cast<u16>(uAdded));
            ASSERT_TRUE(PhysObj::AddLinkToBlock(static_cast<u16>(uAdded), 1));
        }
        EXPECT_EQ(PhysObj::GetWaypointsToTestCapacity(), auCapacity[k]) << uAdded;
        EXPECT_EQ(PhysObj::GetLinksToBlockCapacity(), auCapacity[k]) << uAdded;
    }
    PhysObj::ShutdownLinkBlockCalculations();
    EXPECT_FALSE(PhysObj::AreLinkBlockCalculationsInitialised());
    EXPECT_EQ(PhysObj::GetWaypointsToTestCapacity(), 0u);
}

// Damaged trees: every walk ends, reports and still finds the good leaves.
TEST(WaypointTreeWalk, DamagedTreesEndAndReport)
{
    // Serves as the box of the children and as the query, so bounds reject nothing and the walk
    // meets the damage.
    const Kelto_Bounding_Box xAll(-10, 10, -10, 10, -10, 10);
    struct Case
    {
        const char* szName;
        u32 uNodes;
        u32 uBadWord; // child 1 of node 0 (and of every node in the chain case)
        bool bChain;
        const char* szReport;
    } axCases[] = {
        {"index outside", 1, 5u << 8, false, "child node index outside the tree"},
        {"self loop", 1, 0, false, "visits a node twice"},
        {"deep chain", 600, 0, true, "too deep"},
    };
    for (const Case& c : axCases)
    {
        std::vector<Kelto_StaticBVH_Node> axNodes(c.uNodes);
        for (u32 n = 0; n < c.uNodes; ++n)
        {
            for (int j = 0; j < 4; ++j)
                axNodes[n].SetChildEmpty(j);
            axNodes[n].SetChild(0, xAll, (n << 8) | 1); // waypoint n
        }
        if (c.bChain)
        {
            // Node n has three inner children n+1 (pushed three times): the stack overflows.
            for (u32 n = 0; n + 1 < c.uNodes; ++n)
                for (int j = 1; j < 4; ++j)
                    axNodes[n].SetChild(j, xAll, (n + 1) << 8);
        }
        else
        {
            // Node 0 names itself (a 0 index would be "empty"): make it 0 through a second node.
            axNodes[0].SetChild(1, xAll, c.uBadWord == 0 ? (0u << 8) | 0 : c.uBadWord);
            // A word of 0 reads as empty and would give no loop, so a second node is added: node 0
            // leads to node 1, and node 1 to itself.
            if (c.uBadWord == 0)
            {
                axNodes.resize(2);
                for (int j = 0; j < 4; ++j)
                    axNodes[1].SetChildEmpty(j);
                axNodes[0].SetChild(1, xAll, 1u << 8);
                axNodes[1].SetChild(0, xAll, (1u << 8) | 1);
                axNodes[1].SetChild(1, xAll, 1u << 8); // back to itself
            }
        }
        std::vector<u16> ausFound;
        Kelto_TestAssertCapture xAsserts;
        Kelto_WaypointLinkGraph::QueryBVH(
            axNodes.data(), (u32)axNodes.size(), xAll,
            [](void* p, u16 us) { static_cast<std::vector<u16>*>(p)->push_back(us); }, &ausFound);
        EXPECT_FALSE(ausFound.empty()) << c.szName;
        EXPECT_EQ(ausFound.front(), 0u) << c.szName;
        // Each leaf here holds one waypoint, so four slots per node cap what a walk without
        // repeats can find.
        EXPECT_LE(ausFound.size(), (size_t)axNodes.size() * 4) << c.szName;
        EXPECT_TRUE(xAsserts.Has(c.szReport)) << c.szName;
    }
}
} // namespace
