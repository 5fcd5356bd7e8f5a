#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <utility>
#include <vector>

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/maths/kelto_obb.h"
#include "kelto/independent/dynamics/kelto_collisionobject.h"
#include "kelto/independent/physics/kelto_physics_broadphase.h"
#include "kelto/independent/physics/kelto_physics_rigidbody.h"
#include "kelto_physics_test_support.h"
#include "support/kelto_test_asserts.h"

namespace
{
std::vector<std::pair<int, int>> g_axPairs;

void RecordPair(Kelto_Physics_RigidBodyInstance* pxA, Kelto_Physics_RigidBodyInstance* pxB)
{
    g_axPairs.emplace_back(pxA->GetHandle(), pxB->GetHandle());
}

Kelto_Bounding_Box Box(float fMinX, float fMinY, float fMinZ, float fMaxX, float fMaxY, float fMaxZ)
{
    return Kelto_Bounding_Box(fMinX, fMaxX, fMinY, fMaxY, fMinZ, fMaxZ);
}

class KeltoPhysicsBroadphase : public KeltoPhysicsTest
{
protected:
    void SetUp() override
    {
        KeltoPhysicsTest::SetUp();
        g_axPairs.clear();
        Kelto_Physics_SpatialHash::SetPairReportFunction(&RecordPair);
        m_pxHash = new Kelto_Physics_SpatialHash;
    }
    void TearDown() override
    {
        delete m_pxHash;
        Kelto_Physics_SpatialHash::SetPairReportFunction(nullptr);
        s_bDynamicSpatialHashValid = false;
        KeltoPhysicsTest::TearDown();
    }
    static Kelto_Physics_RigidBodyInstance* Body(const Kelto_Bounding_Box& xBounds,
                                                 int (*pfnCreate)() = &Kelto_Physics_RigidBodyInstance::CreateDynamic)
    {
        static Kelto_CollisionObject_Box s_xShape(-0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f);
        Kelto_Physics_RigidBodyInstance* pxBody = Kelto_Physics_RigidBodyInstance::FromHandle(pfnCreate());
        pxBody->m_pxDefinition = KELTO_NEW Kelto_Physics_RigidBodyDefinition(&s_xShape);
        pxBody->SetDefinition();
        pxBody->m_xBounds = xBounds;
        return pxBody;
    }
    Kelto_Physics_SpatialHash* m_pxHash = nullptr;
};
} // namespace

TEST(KeltoPhysicsSpatialHashCells, RangesRoundHalfToEvenAndSizeDecidesSmallOrLarge)
{
    struct Case
    {
        Kelto_Bounding_Box xBox;
        s32 aiMin[3];
        s32 aiMax[3];
        u32 uCells;
    };
    const Case axCases[] = {
        {Box(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f), {0, 0, 0}, {0, 0, 0}, 1},
        {Box(3.9f, 0.0f, 0.0f, 4.1f, 0.0f, 0.0f), {0, 0, 0}, {1, 0, 0}, 2},
        // 4.0 m is 0.5 cells and 12.0 m 1.5 cells: both round to the even neighbour.
        {Box(4.0f, 12.0f, 0.0f, 4.0f, 12.0f, 0.0f), {0, 2, 0}, {0, 2, 0}, 1},
        {Box(-4.0f, -12.0f, 0.0f, -4.0f, -12.0f, 0.0f), {0, -2, 0}, {0, -2, 0}, 1},
        {Box(0.0f, 0.0f, 0.0f, 8.0f, 8.0f, 24.0f), {0, 0, 0}, {1, 1, 3}, 16},
        {Box(0.0f, 0.0f, 0.0f, 8.0f, 16.0f, 16.0f), {0, 0, 0}, {1, 2, 2}, 18},
    };
    for (const Case& c : axCases)
    {
        Kelto_Physics_CellRange xRange;
        ASSERT_TRUE(Kelto_Physics_SpatialHash::ComputeCellRange(c.xBox, 0.125f, xRange));
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(xRange.m_aiMin[i], c.aiMin[i]) << "axis " << i << " cells " << c.uCells;
            EXPECT_EQ(xRange.m_aiMax[i], c.aiMax[i]) << "axis " << i << " cells " << c.uCells;
        }
        EXPECT_EQ(xRange.GetNumCells(), c.uCells);
    }
    EXPECT_EQ(Kelto_Physics_SpatialHash::CellHash(1, 1, 1), 7u + 503u + 24847u);
    EXPECT_EQ(Kelto_Physics_SpatialHash::CellHash(-1, 0, 0), static_cast<u32>(-7));
}

TEST_F(KeltoPhysicsBroadphase, SixteenCellsGoInTheCellsAndEighteenOnTheLargeList)
{
    Kelto_Physics_RigidBodyInstance* pxSmall = Body(Box(0.0f, 0.0f, 0.0f, 8.0f, 8.0f, 24.0f));
    Kelto_Physics_RigidBodyInstance* pxLarge = Body(Box(0.0f, 0.0f, 0.0f, 8.0f, 16.0f, 16.0f));
    m_pxHash->AddRigidBody(pxSmall, pxSmall->GetBoundingBox(), false, true);
    EXPECT_EQ(m_pxHash->GetNumEntries(), 17u); // 16 cells and the small-object list
    m_pxHash->AddRigidBody(pxLarge, pxLarge->GetBoundingBox(), true, true);
    EXPECT_EQ(m_pxHash->GetNumEntries(), 18u);
    // A large box meets every small object once, through the small-object list.
    EXPECT_EQ(g_axPairs.size(), 1u);
}

TEST_F(KeltoPhysicsBroadphase, EdgesUpTo257MetresAreTakenLongerOrNotANumberRefusedWithTheOwner)
{
    struct Case
    {
        float fEdge;
        bool bTaken;
    };
    const Case axCases[] = {{257.0f, true}, {257.1f, false}, {std::numeric_limits<float>::quiet_NaN(), false},
                            {std::numeric_limits<float>::infinity(), false}};
    for (const Case& c : axCases)
    {
        m_pxHash->Clear();
        Kelto_Physics_RigidBodyInstance* pxBody = Body(Box(0.0f, 0.0f, 0.0f, c.fEdge, 1.0f, 1.0f));
        pxBody->SetOwnerGuid(4242);
        Kelto_TestAssertCapture xCapture;
        m_pxHash->AddRigidBody(pxBody, pxBody->GetBoundingBox(), false, true);
        EXPECT_EQ(m_pxHash->Holds(pxBody), c.bTaken) << c.fEdge;
        EXPECT_EQ(xCapture.Has("Entity guid is 4242."), !c.bTaken) << c.fEdge;
        Kelto_Physics_RigidBodyInstance::Destroy(pxBody->GetHandle());
    }
}

TEST_F(KeltoPhysicsBroadphase, OverrunAfter10922EntriesUntilClear)
{
    Kelto_Physics_RigidBodyInstance* pxBody = Body(Box(0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f));
    // A large box takes one entry: the list entry.
    const Kelto_Bounding_Box xLarge = Box(0.0f, 0.0f, 0.0f, 100.0f, 100.0f, 100.0f);
    for (u32 i = 0; i < Kelto_Physics_SpatialHash::s_uMaxEntries; ++i)
        m_pxHash->AddRigidBody(pxBody, xLarge, false, true);
    EXPECT_EQ(m_pxHash->GetNumEntries(), 10922u);
    Kelto_Physics_RigidBodyInstance* pxLate = Body(Box(0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f));
    {
        Kelto_TestAssertCapture xCapture;
        m_pxHash->AddRigidBody(pxLate, pxLate->GetBoundingBox(), false, true);
        EXPECT_TRUE(xCapture.Has("spatial hash memory overrun"));
    }
    EXPECT_FALSE(m_pxHash->Holds(pxLate));
    m_pxHash->Clear();
    Kelto_TestAssertCapture xCapture;
    m_pxHash->AddRigidBody(pxLate, pxLate->GetBoundingBox(), false, true);
    EXPECT_TRUE(m_pxHash->Holds(pxLate));
    EXPECT_EQ(xCapture.Count(), 0u);
}

TEST_F(KeltoPhysicsBroadphase, PairsAreReportedOnceLowerHandleFirst)
{
    // A spans x cells 0..2 and B 0..2, C 1..3 and y cells 0..1: they share several cells,
    // and each pair is reported from one of them only. D shares a cell with A and B but
    // its bounds are apart from theirs: it is never reported.
    Kelto_Physics_RigidBodyInstance* pxA = Body(Box(0.0f, 0.0f, 0.0f, 16.0f, 1.0f, 1.0f));
    Kelto_Physics_RigidBodyInstance* pxB = Body(Box(0.0f, 0.0f, 0.0f, 16.0f, 1.0f, 1.0f));
    Kelto_Physics_RigidBodyInstance* pxC = Body(Box(8.0f, 0.0f, 0.0f, 24.0f, 8.0f, 1.0f));
    Kelto_Physics_RigidBodyInstance* pxD = Body(Box(2.0f, 2.0f, 0.0f, 3.0f, 3.0f, 1.0f));
    ASSERT_GT(pxB->GetHandle(), pxA->GetHandle());
    ASSERT_GT(pxC->GetHandle(), pxB->GetHandle());
    m_pxHash->AddRigidBody(pxB, pxB->GetBoundingBox(), true, true);
    m_pxHash->AddRigidBody(pxD, pxD->GetBoundingBox(), true, true);
    m_pxHash->AddRigidBody(pxA, pxA->GetBoundingBox(), true, true);
    m_pxHash->AddRigidBody(pxC, pxC->GetBoundingBox(), true, true);
    std::sort(g_axPairs.begin(), g_axPairs.end());
    const std::vector<std::pair<int, int>> axExpected = {{pxA->GetHandle(), pxB->GetHandle()},
                                                         {pxA->GetHandle(), pxC->GetHandle()},
                                                         {pxB->GetHandle(), pxC->GetHandle()}};
    EXPECT_EQ(g_axPairs, axExpected);
    // Walking a body against a hash that holds it already reports nothing for its own cells.
    g_axPairs.clear();
    m_pxHash->Clear();
    m_pxHash->AddRigidBody(pxA, pxA->GetBoundingBox(), false, true);
    m_pxHash->AddRigidBody(pxA, pxA->GetBoundingBox(), true, false);
    EXPECT_TRUE(g_axPairs.empty());
}

TEST_F(KeltoPhysicsBroadphase, QueriesSelectByKindAndListEachBodyOnce)
{
    Kelto_Physics_RigidBodyInstance* pxStatic =
        Body(Box(0.0f, 0.0f, 0.0f, 9.0f, 1.0f, 1.0f), &Kelto_Physics_RigidBodyInstance::CreateStatic);
    Kelto_Physics_RigidBodyInstance* pxExternal =
        Body(Box(1.0f, 0.0f, 0.0f, 2.0f, 1.0f, 1.0f), &Kelto_Physics_RigidBodyInstance::CreateExternallyControlled);
    Kelto_Physics_RigidBodyInstance* pxActor = Body(Box(2.0f, 0.0f, 0.0f, 3.0f, 1.0f, 1.0f));
    pxActor->SetFlag(KELTO_RB_ACTOR, true);
    Kelto_Physics_RigidBodyInstance* pxDynamic = Body(Box(3.0f, 0.0f, 0.0f, 4.0f, 1.0f, 1.0f));
    Kelto_Physics_RigidBodyInstance* pxDisabled = Body(Box(3.0f, 0.0f, 0.0f, 4.0f, 1.0f, 1.0f));
    pxDisabled->SetFlag(KELTO_RB_DISABLED, true);
    Kelto_Physics_RigidBodyInstance* pxFar = Body(Box(50.0f, 0.0f, 0.0f, 51.0f, 1.0f, 1.0f));
    (void)pxFar;
    for (Kelto_Physics_RigidBodyInstance* p : {pxExternal, pxDisabled})
        s_xExternalSpatialHash.AddRigidBody(p, p->GetBoundingBox(), false, true);
    s_xExternalSpatialHash.Clear();
    s_xExternalSpatialHash.AddRigidBody(pxExternal, pxExternal->GetBoundingBox(), false, true);
    s_xDynamicSpatialHash.Clear();
    for (Kelto_Physics_RigidBodyInstance* p : {pxActor, pxDynamic, pxDisabled, pxFar})
        s_xDynamicSpatialHash.AddRigidBody(p, p->GetBoundingBox(), false, true);
    Kelto_Physics_System::SetStaticBodiesChanged();

    typedef std::set<Kelto_Physics_RigidBodyInstance*> Set;
    struct Case
    {
        bool bStatic, bExternal, bType1, bOther;
        Set xExpected;
    };
    const Case axCases[] = {
        {false, false, false, false, {}},
        {true, false, false, false, {pxStatic}},
        {false, true, false, false, {pxExternal}},
        {false, false, true, false, {pxActor}},
        {false, false, false, true, {pxDynamic}},
        {true, true, true, true, {pxStatic, pxExternal, pxActor, pxDynamic}},
    };
    // A box over three cells on x (0..16 m): the static body spans two of them and is still listed once.
    const Kelto_Bounding_Box xQuery = Box(0.0f, 0.0f, 0.0f, 16.0f, 1.0f, 1.0f);
    for (bool bHashForm : {false, true})
    {
        s_bDynamicSpatialHashValid = bHashForm;
        for (const Case& c : axCases)
        {
            Kelto_Physics_BroadphaseResults xResults;
            xResults.Query(xQuery, c.bStatic, c.bExternal, c.bType1, c.bOther);
            Set xGot;
            for (Kelto_Physics_BroadphaseResultNode* n = xResults.GetFirst(); n; n = n->GetNext())
                xGot.insert(n->GetObject());
            EXPECT_EQ(xGot, c.xExpected) << c.bStatic << c.bExternal << c.bType1 << c.bOther << " hash " << bHashForm;
            EXPECT_EQ(xResults.GetCount(), xGot.size());
        }
    }
}

TEST_F(KeltoPhysicsBroadphase, SeventeenCellQueryMatchesTheCellByCellWalk)
{
    // Bodies scattered over a small grid; a query box over 17 cells walks the small-object
    // list and must give what the cells would.
    std::vector<Kelto_Physics_RigidBodyInstance*> apxBodies;
    for (int i = 0; i < 40; ++i)
    {
        const float x = static_cast<float>((i * 7) % 40);
        const float y = static_cast<float>((i * 3) % 10);
        apxBodies.push_back(Body(Box(x, y, 0.0f, x + 1.5f, y + 1.5f, 1.0f)));
        m_pxHash->AddRigidBody(apxBodies.back(), apxBodies.back()->GetBoundingBox(), false, true);
    }
    const Kelto_Bounding_Box xLarge = Box(0.0f, 0.0f, 0.0f, 128.0f, 0.0f, 0.0f); // 17 cells on x
    Kelto_Physics_CellRange xRange;
    ASSERT_TRUE(Kelto_Physics_SpatialHash::ComputeCellRange(xLarge, 0.125f, xRange));
    ASSERT_EQ(xRange.GetNumCells(), 17u);
    Kelto_Physics_BroadphaseResults xWhole;
    m_pxHash->BroadphaseQuery(Box(0.0f, 0.0f, 0.0f, 128.0f, 6.0f, 1.0f), xWhole);
    Kelto_Physics_BroadphaseResults xPieces;
    for (float x = 0.0f; x < 128.0f; x += 8.0f)
        m_pxHash->BroadphaseQuery(Box(x, 0.0f, 0.0f, std::min(x + 8.0f, 128.0f), 6.0f, 1.0f), xPieces);
    std::set<Kelto_Physics_RigidBodyInstance*> xA, xB;
    for (auto* n = xWhole.GetFirst(); n; n = n->GetNext())
        xA.insert(n->GetObject());
    for (auto* n = xPieces.GetFirst(); n; n = n->GetNext())
        xB.insert(n->GetObject());
    EXPECT_FALSE(xA.empty());
    EXPECT_EQ(xA, xB);
    EXPECT_EQ(xPieces.GetCount(), xB.size());
}

TEST_F(KeltoPhysicsBroadphase, OrientedBoxTestsFilterByCategorySkipTheExcludedAndDisabledBodies)
{
    Kelto_CollisionObject_Box xShape(-0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f);
    Kelto_Physics_RigidBodyInstance* pxBody =
        Kelto_Physics_RigidBodyInstance::FromHandle(Kelto_Physics_RigidBodyInstance::CreateStatic());
    pxBody->m_pxDefinition = KELTO_NEW Kelto_Physics_RigidBodyDefinition(&xShape);
    pxBody->SetDefinition();
    pxBody->SetPosition(Kelto_AVector3(0.0f, 0.0f, 0.0f));
    Kelto_Physics_System::SetStaticBodiesChanged();
    const Kelto_OBB xTouching(Kelto_AVector3(0.5f, 0.5f, 0.5f), Kelto_AVector3(0.9f, 0.0f, 0.0f),
                              Kelto_Maths::IdentityAMatrix3x3);
    const Kelto_OBB xApart(Kelto_AVector3(0.5f, 0.5f, 0.5f), Kelto_AVector3(1.1f, 0.0f, 0.0f),
                           Kelto_Maths::IdentityAMatrix3x3);
    EXPECT_TRUE(Kelto_Physics_System::DoesOBBIntersectStaticObjects(xTouching));
    EXPECT_FALSE(Kelto_Physics_System::DoesOBBIntersectStaticObjects(xApart));
    EXPECT_FALSE(Kelto_Physics_System::DoesOBBIntersectDynamicObjects(xTouching));
    // The mask selects bodies by category: one shared bit is enough, none leaves the body out.
    pxBody->m_uCollisionCategory = 0x4u;
    EXPECT_TRUE(Kelto_Physics_System::DoesOBBIntersectStaticObjects(xTouching, 0x6u));
    EXPECT_FALSE(Kelto_Physics_System::DoesOBBIntersectStaticObjects(xTouching, 0x3u));
    EXPECT_FALSE(Kelto_Physics_System::DoesOBBIntersectObjects(xTouching, 0x3u, true, false));
    // Only a handle passed as such leaves its body out.
    pxBody->m_uCollisionCategory = 0xFFFFFFFFu;
    EXPECT_FALSE(Kelto_Physics_System::DoesOBBIntersectObjects(xTouching, 0xFFFFFFFFu, true, false, pxBody->GetHandle()));
    EXPECT_TRUE(
        Kelto_Physics_System::DoesOBBIntersectObjects(xTouching, 0xFFFFFFFFu, true, false, pxBody->GetHandle() + 1));
    pxBody->SetFlag(KELTO_RB_DISABLED, true);
    EXPECT_FALSE(Kelto_Physics_System::DoesOBBIntersectStaticObjects(xTouching));
}

TEST_F(KeltoPhysicsBroadphase, OrientedBoxTestsFollowTheBodyAxes)
{
    // A plank turned 30 degrees about the vertical: a small box near the end its axis points to touches it, one
    // where the opposite turn would put that end does not.
    Kelto_CollisionObject_Box xShape(-2.0f, 2.0f, -0.1f, 0.1f, -0.1f, 0.1f);
    Kelto_Physics_RigidBodyInstance* pxBody =
        Kelto_Physics_RigidBodyInstance::FromHandle(Kelto_Physics_RigidBodyInstance::CreateStatic());
    pxBody->m_pxDefinition = KELTO_NEW Kelto_Physics_RigidBodyDefinition(&xShape);
    pxBody->SetDefinition();
    const float c = std::cos(0.5235988f), s = std::sin(0.5235988f);
    pxBody->SetOrientation(Kelto_AMatrix3x3(c, 0.0f, -s, 0.0f, 1.0f, 0.0f, s, 0.0f, c), true);
    pxBody->SetPosition(Kelto_AVector3(0.0f, 0.0f, 0.0f));
    Kelto_Physics_System::SetStaticBodiesChanged();
    const Kelto_AVector3 xHalf(0.05f, 0.05f, 0.05f);
    EXPECT_TRUE(Kelto_Physics_System::DoesOBBIntersectStaticObjects(
        Kelto_OBB(xHalf, Kelto_AVector3(1.8f * c, 0.0f, -1.8f * s), Kelto_Maths::IdentityAMatrix3x3)));
    EXPECT_FALSE(Kelto_Physics_System::DoesOBBIntersectStaticObjects(
        Kelto_OBB(xHalf, Kelto_AVector3(1.8f * c, 0.0f, 1.8f * s), Kelto_Maths::IdentityAMatrix3x3)));
}

TEST_F(KeltoPhysicsBroadphase, DestroyedExternalBodyLeavesTheExternalHashAtOnce)
{
    Kelto_Physics_RigidBodyInstance* pxExternal =
        Body(Box(0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f), &Kelto_Physics_RigidBodyInstance::CreateExternallyControlled);
    Kelto_Physics_RigidBodyInstance* pxKept =
        Body(Box(0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f), &Kelto_Physics_RigidBodyInstance::CreateExternallyControlled);
    s_xExternalSpatialHash.Clear();
    s_xExternalSpatialHash.AddRigidBody(pxExternal, pxExternal->GetBoundingBox(), false, true);
    s_xExternalSpatialHash.AddRigidBody(pxKept, pxKept->GetBoundingBox(), false, true);
    Kelto_Physics_RigidBodyInstance::Destroy(pxExternal->GetHandle());
    EXPECT_FALSE(s_xExternalSpatialHash.Holds(pxExternal));
    Kelto_Physics_BroadphaseResults xResults;
    xResults.Query(Box(0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f), false, true, false, false);
    ASSERT_EQ(xResults.GetCount(), 1u);
    EXPECT_EQ(xResults.GetFirst()->GetObject(), pxKept);
}

TEST_F(KeltoPhysicsBroadphase, ProxyQueryTakesStaticsAlwaysAndOnlyTheChosenDynamicKinds)
{
    const Kelto_Bounding_Box xHere = Box(0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f);
    Kelto_Physics_RigidBodyInstance* pxStatic = Body(xHere, &Kelto_Physics_RigidBodyInstance::CreateStatic);
    Kelto_Physics_RigidBodyInstance* pxExternal = Body(xHere, &Kelto_Physics_RigidBodyInstance::CreateExternallyControlled);
    Kelto_Physics_RigidBodyInstance* pxActor = Body(xHere);
    pxActor->SetFlag(KELTO_RB_ACTOR, true);
    Kelto_Physics_RigidBodyInstance* pxFlagged = Body(xHere);
    pxFlagged->SetFlag(KELTO_RB_ACTOR_MOVE_OBSTACLE, true);
    Kelto_Physics_RigidBodyInstance* pxHidden = Body(xHere);
    pxHidden->SetFlag(KELTO_RB_ACTOR_MOVE_OBSTACLE | KELTO_RB_EXCLUDED_FROM_BROADPHASE_C, true);
    Kelto_Physics_RigidBodyInstance* pxPlain = Body(xHere);
    (void)pxPlain;
    s_xExternalSpatialHash.Clear();
    s_xExternalSpatialHash.AddRigidBody(pxExternal, xHere, false, true);
    Kelto_Physics_System::SetStaticBodiesChanged();

    typedef std::set<Kelto_Physics_RigidBodyInstance*> Set;
    struct Case
    {
        bool bExternal, bType1, bFlagged;
        Set xExpected;
    };
    const Case axCases[] = {
        {false, false, false, {pxStatic}},
        {true, false, false, {pxStatic, pxExternal}},
        {false, true, false, {pxStatic, pxActor}},
        {false, false, true, {pxStatic, pxFlagged}},
        {true, true, true, {pxStatic, pxExternal, pxActor, pxFlagged}},
    };
    for (const Case& c : axCases)
    {
        Kelto_Physics_BroadphaseResults xResults;
        xResults.QueryForProxy(xHere, c.bExternal, c.bType1, c.bFlagged);
        Set xGot;
        for (Kelto_Physics_BroadphaseResultNode* n = xResults.GetFirst(); n; n = n->GetNext())
            xGot.insert(n->GetObject());
        EXPECT_EQ(xGot, c.xExpected) << c.bExternal << c.bType1 << c.bFlagged;
    }
}
