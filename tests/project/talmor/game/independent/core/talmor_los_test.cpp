/*
 * Checks line-of-sight queries that combine the world's polygons with a tree of entity boxes and
 * return the nearest hit. Boxes record their GUID when the ray is tested against them, which lets
 * the tests tell an entity that was filtered out from one that was tested and missed. Boxes are
 * placed first, UpdateBVH then makes them visible to the queries, and the record is cleared before
 * a query whose filtering is checked. An entity hit of 0 means that no entity was hit.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "kelto/independent/core/maths/kelto_los.h"
#include "project/talmor/game/independent/core/talmor_los.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_physicsenvironment.h"
#include "tests/kelto/independent/entity/kelto_los_test_support.h"

using namespace kelto_los_test;

namespace
{
// A two-sided wall of side 2 across the z axis at depth z.
void LoadWall(float z)
{
    std::vector<Kelto_Vector_3> axVertices = {Kelto_Vector_3(-1, -1, z), Kelto_Vector_3(1, -1, z),
                                              Kelto_Vector_3(1, 1, z), Kelto_Vector_3(-1, 1, z)};
    std::vector<Kelto_TestEnvironmentPolygon> axPolys = {
        Kelto_TestQuad(0, 1, 2, 3, Kelto_Physics_Environment::POLYGON_FLAG_TWO_SIDED)};
    // ASSERT_TRUE needs a function returning void, and a failure leaves LoadWall alone: the
    // calling test carries on.
    ASSERT_TRUE(Kelto_TestEnvironment_Load(Kelto_TestEnvironment_Write(axPolys, axVertices)));
}

// The record accumulates across queries, so a stale entry from an earlier query counts as tested
// unless Order() is cleared first.
bool WasTested(u32 uGuid)
{
    const std::vector<u32>& au = BoxRenderable::Order();
    return std::find(au.begin(), au.end(), uGuid) != au.end();
}

class TalmorLOSTest : public LOSFixture
{
protected:
    void TearDown() override
    {
        // The ragdoll test is set through a static function and outlives the fixture, so it is
        // removed here to keep it from filtering entities in later tests.
        Talmor_LOS_NoRagdollFunctor::SetRagdollTest(nullptr);
        Kelto_Physics_Environment::Reset();
        LOSFixture::TearDown();
    }
    // The ray starts at the origin and runs towards positive z, so a box's z decides the order in
    // which boxes are met.
    static Kelto_LOS_InputData AlongZ(u32 uIgnore = Kelto_LOS::uNO_ENTITY)
    {
        return Kelto_LOS_InputData(Kelto_Vector_3(0, 0, 0), Kelto_Vector_3(0, 0, 1), uIgnore);
    }
    // Boxes reach half a unit from their centre, so one placed at z = 3 is hit at distance 2.5.
    static BoxRenderable* Box(u32 uGuid, float z, u16 usClassification)
    {
        return new BoxRenderable(uGuid, BoxAround(0, 0, z), usClassification);
    }
};

TEST_F(TalmorLOSTest, WallAndPhysicsObjectWhicheverIsNearer)
{
    // In the first case the object's front face is at 7.5, behind the wall at 5. In the second it
    // is at 2.5, in front of it.
    struct Case
    {
        const char* szName;
        float fObjectDepth;
        u32 uEntityHit;
        bool bHitWorld;
        float fDistance;
    } axCases[] = {
        {"the wall before the object", 8.0f, 0, true, 5.0f},
        {"the object before the wall", 3.0f, 30001, false, 2.5f},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        LoadWall(5.0f);
        Box(30001, c.fObjectDepth, KeltoEntityClass_PhysicsObject);
        UpdateBVH();
        const Kelto_LOS_Result* pxResult = Talmor_LOS::QueryWorldAndPhysicsObjects(AlongZ(), 0, nullptr);
        EXPECT_EQ(pxResult, &Talmor_LOS::GetSharedResult());
        // QueryWorld runs while pxResult is still in use. The checks below rely on it writing to a
        // different result object.
        EXPECT_NE(pxResult, Kelto_LOS::QueryWorld(AlongZ())) << "the game keeps a result of its own";
        EXPECT_EQ(pxResult->m_uEntityHit, c.uEntityHit);
        EXPECT_EQ(pxResult->m_bHitWorld, c.bHitWorld);
        EXPECT_FLOAT_EQ(pxResult->m_fDistanceToIntersection, c.fDistance);
        // Both cases use GUID 30001 and load a wall of their own, so the box and the environment
        // are removed before the next round.
        Kelto_Entity_System::DestroyAllEntities();
        Kelto_Physics_Environment::Reset();
    }
}

TEST_F(TalmorLOSTest, PhysicsObjectQueriesTestOnlyPhysicsObjectsAndLifts)
{
    // The objective and the ragdoll stand in front of the permitted classes, so either would be
    // the nearest hit if the class filter let it through.
    Box(30001, 2.0f, KeltoEntityClass_Objective);
    Box(30002, 3.0f, KeltoEntityClass_Ragdoll);
    Box(30003, 6.0f, KeltoEntityClass_PhysicsObject);
    Box(30004, 8.0f, KeltoEntityClass_Lift);
    UpdateBVH();
    // Excepting the physics object exposes the lift behind it, and excepting both leaves nothing
    // to hit. The last list is in descending order, so a match must not depend on sorted GUIDs.
    struct Case
    {
        std::vector<u32> auExceptions;
        u32 uEntityHit;
    } axCases[] = {
        {{}, 30003},
        {{30003}, 30004},
        {{30004, 30003}, 0},
    };
    for (const Case& c : axCases)
    {
        BoxRenderable::Order().clear();
        const u32 uCount = static_cast<u32>(c.auExceptions.size());
        // An empty list is passed as a null pointer with a count of 0, which is a valid way to ask
        // for no exceptions.
        const u32* auGuid = uCount ? c.auExceptions.data() : nullptr;
        EXPECT_EQ(Talmor_LOS::QueryWorldAndPhysicsObjects(AlongZ(), uCount, auGuid)->m_uEntityHit, c.uEntityHit);
        EXPECT_FALSE(WasTested(30001) || WasTested(30002)) << "other classes are never tested";
        for (u32 uGuid : c.auExceptions)
            EXPECT_FALSE(WasTested(uGuid));
        // Without the world query the result starts from the input's range.
        const Kelto_LOS_InputData xShort(Kelto_Vector_3(0, 0, 0), Kelto_Vector_3(0, 0, 1), 0, 7.0f);
        const Kelto_LOS_Result* pxShort = Talmor_LOS::QueryPhysicsObjects(xShort, uCount, auGuid);
        // With a range of 7 the physics object's face at 5.5 is reachable but the lift's at 7.5 is
        // not, so excepting the physics object gives 0 here although the longer query finds the
        // lift.
        EXPECT_EQ(pxShort->m_uEntityHit, c.uEntityHit == 30003 ? 30003u : 0u);
        EXPECT_FALSE(pxShort->m_bHitWorld);
    }
}

TEST_F(TalmorLOSTest, ExceptionListsAndTheIgnoredEntity)
{
    Box(30001, 2.0f, KeltoEntityClass_Objective);
    Box(30002, 4.0f, KeltoEntityClass_Ragdoll);
    Box(30003, 6.0f, KeltoEntityClass_PhysicsObject);
    UpdateBVH();
    const u16 ausObjective[] = {KeltoEntityClass_Objective};
    const u16 ausBoth[] = {KeltoEntityClass_Objective, KeltoEntityClass_Ragdoll};
    const u32 auFirstTwo[] = {30001, 30002};
    // Each row removes the nearest boxes by class, by GUID, through the input's ignored entity or
    // by a mix of these, and expects the next box along the ray. In the last row ignoring 30002
    // and excepting objectives leaves 30003.
    struct Case
    {
        const char* szName;
        u32 uIgnore;
        u32 uNumClasses;
        const u16* ausClasses;
        u32 uNumGuids;
        const u32* auGuids;
        u32 uEntityHit;
        std::vector<u32> auNeverTested;
    } axCases[] = {
        {"nothing excepted", 0, 0, nullptr, 0, nullptr, 30001, {}},
        {"one class", 0, 1, ausObjective, 0, nullptr, 30002, {30001}},
        {"two classes", 0, 2, ausBoth, 0, nullptr, 30003, {30001, 30002}},
        {"two GUIDs", 0, 0, nullptr, 2, auFirstTwo, 30003, {30001, 30002}},
        {"the ignored entity", 30001, 0, nullptr, 0, nullptr, 30002, {30001}},
        {"the ignored entity and a class", 30002, 1, ausObjective, 0, nullptr, 30003, {30001, 30002}},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        // Without this, boxes tested in an earlier row would still be on record and fail the
        // checks for skipped ones.
        BoxRenderable::Order().clear();
        const Kelto_LOS_Result* pxResult =
            Talmor_LOS::QueryWorldAndEntities(AlongZ(c.uIgnore), c.uNumClasses, c.ausClasses, c.uNumGuids, c.auGuids);
        EXPECT_EQ(pxResult->m_uEntityHit, c.uEntityHit);
        for (u32 uGuid : c.auNeverTested)
            EXPECT_FALSE(WasTested(uGuid)) << uGuid;
    }
    // The ignored entity is skipped whatever the filter lets through.
    BoxRenderable::Order().clear();
    // 30003 is the one physics object present, so ignoring it leaves no entity that this query may
    // hit.
    EXPECT_EQ(Talmor_LOS::QueryWorldAndPhysicsObjects(AlongZ(30003), 0, nullptr)->m_uEntityHit, 0u);
    EXPECT_FALSE(WasTested(30003));
}

TEST_F(TalmorLOSTest, ImproperListsAreReportedAndIgnored)
{
    Box(30001, 2.0f, KeltoEntityClass_PhysicsObject);
    UpdateBVH();
    Kelto_TestAssertCapture xAsserts;
    // A non-zero count with a null list is reported and then treated as no exceptions, so the box
    // is still found.
    EXPECT_EQ(Talmor_LOS::QueryWorldAndPhysicsObjects(AlongZ(), 3, nullptr)->m_uEntityHit, 30001u);
    EXPECT_EQ(Talmor_LOS::QueryWorldAndEntities(AlongZ(), 2, nullptr, 0, nullptr)->m_uEntityHit, 30001u);
    EXPECT_TRUE(xAsserts.Has("Improper usage"));
    Kelto_LOS_Result xResult;
    // EntityPass is called directly here and records hits through the functor's pointer, so the
    // caller prepares the result with its starting distance.
    xResult.Initialise(KELTO_LOS_MAX_DISTANCE);
    Talmor_LOS::EntityPass(Kelto_Entity_Renderable::GetRawRenderableBVH(), nullptr,
                           Talmor_LOS_ExceptionFunctor(&xResult, 0, nullptr, 0, nullptr));
    EXPECT_TRUE(xAsserts.Has("LOS, input data is null"));
    EXPECT_EQ(xResult.m_uEntityHit, 0u);
}

// Two components of each direction are zero, which is where a box test that divides by the
// direction needs care.
TEST_F(TalmorLOSTest, AxisParallelRaysStillTestTheBoxes)
{
    new BoxRenderable(30001, BoxAround(6, 0, 0), KeltoEntityClass_Objective);
    // This box spans y from 1.5 to 2.5 and has the same x range as 30001. The ray along x must
    // miss it because its origin lies outside that y range.
    new BoxRenderable(30002, BoxAround(6, 2, 0), KeltoEntityClass_Objective);
    new BoxRenderable(30003, BoxAround(0, -4, 0), KeltoEntityClass_Objective);
    UpdateBVH();
    struct Case
    {
        Kelto_Vector_3 xDirection;
        u32 uEntityHit;
        float fDistance;
    } axCases[] = {
        {Kelto_Vector_3(1, 0, 0), 30001, 5.5f},
        {Kelto_Vector_3(0, -1, 0), 30003, 3.5f},
        {Kelto_Vector_3(0, 0, 1), 0, KELTO_LOS_MAX_DISTANCE},
    };
    for (const Case& c : axCases)
    {
        const Kelto_LOS_InputData xInput(Kelto_Vector_3(0, 0, 0), c.xDirection, 0);
        const Kelto_LOS_Result* pxResult = Talmor_LOS::QueryWorldAndEntities(xInput, 0, nullptr, 0, nullptr);
        EXPECT_EQ(pxResult->m_uEntityHit, c.uEntityHit);
        // No box lies on the z ray, so its distance stays at the starting maximum.
        EXPECT_FLOAT_EQ(pxResult->m_fDistanceToIntersection, c.fDistance);
    }
}

TEST_F(TalmorLOSTest, RagdolledActorsAreSkipped)
{
    Box(30001, 2.0f, KeltoEntityClass_Objective);
    Box(30002, 4.0f, KeltoEntityClass_Objective);
    UpdateBVH();
    // With no ragdoll test set, nothing is skipped and the nearer box is hit.
    EXPECT_EQ(Talmor_LOS::QueryWorldAndEntitiesExceptRagdolls(AlongZ())->m_uEntityHit, 30001u);
    Talmor_LOS_NoRagdollFunctor::SetRagdollTest([](Kelto_Entity_Renderable* px) { return px->GetGuid() == 30001; });
    BoxRenderable::Order().clear();
    EXPECT_EQ(Talmor_LOS::QueryWorldAndEntitiesExceptRagdolls(AlongZ())->m_uEntityHit, 30002u);
    EXPECT_FALSE(WasTested(30001));
}

// A chain 40 levels deep whose continuation is always walked first, so each
// level leaves its sibling leaf pending; only the deepest leaf is hit.
TEST_F(TalmorLOSTest, TreesDeeperThanThirtyTwoLevelsAreWalkedWhole)
{
    const u32 uDepth = 40;
    const u32 uNumNodes = 2 * uDepth + 1;
    BoxRenderable* pxTarget = Box(31000, 5.0f, KeltoEntityClass_Objective);
    std::vector<BoxRenderable*> apxDecoys;
    // The decoys sit well off the ray, while their tree nodes below get bounds that lie on it. The
    // walk therefore reaches each decoy and tests it, but the test misses.
    for (u32 k = 0; k < uDepth; ++k)
        apxDecoys.push_back(new BoxRenderable(30000 + k, BoxAround(50, 50, 5), KeltoEntityClass_Objective));
    Kelto_DynamicBVH_Node* pxNodes = KELTO_NEW Kelto_DynamicBVH_Node[uNumNodes];
    for (u32 k = 0; k < uDepth; ++k)
    {
        // Node 2k is a branch whose children are the adjacent nodes 2k + 1, a decoy leaf, and 2k +
        // 2, the next branch. A leaf has child index 0 and an entity. With a depth of 40 this
        // makes 81 nodes, the last being the target leaf.
        pxNodes[2 * k] = Kelto_DynamicBVH_Node{BoxAround(0, 0, 5), 2 * k + 1, nullptr, 0};
        pxNodes[2 * k + 1] = Kelto_DynamicBVH_Node{BoxAround(0, 0, 5), 0, apxDecoys[k], 0};
    }
    pxNodes[2 * uDepth] = Kelto_DynamicBVH_Node{BoxAround(0, 0, 5), 0, pxTarget, 0};
    Kelto_DynamicBVH xTree;
    xTree.AdoptNodes(pxNodes, uNumNodes, uDepth + 1);

    Kelto_TestAssertCapture xAsserts;
    BoxRenderable::Order().clear();
    Kelto_LOS_Result xResult;
    xResult.Initialise(KELTO_LOS_MAX_DISTANCE);
    const Kelto_LOS_InputData xInput = AlongZ();
    Talmor_LOS::EntityPass(xTree, &xInput, Talmor_LOS_ExceptionFunctor(&xResult, 0, nullptr, 0, nullptr));
    EXPECT_EQ(xResult.m_uEntityHit, 31000u);
    // The 40 decoys and the target make 41 tests. A smaller count would mean that pending siblings
    // were dropped, a larger one that a leaf was visited twice.
    EXPECT_EQ(BoxRenderable::Order().size(), uDepth + 1) << "every leaf tested once";
    EXPECT_EQ(xAsserts.Count(), 0u);
}

TEST_F(TalmorLOSTest, TheSharedResultBelongsToTheMainThread)
{
    Kelto_TestAssertCapture xAsserts;
    // The call from the main thread comes first to show that it raises no report, so the one found
    // later must come from the other thread.
    Talmor_LOS::GetSharedResult();
    EXPECT_EQ(xAsserts.Count(), 0u);
    std::thread xOther([] { Talmor_LOS::GetSharedResult(); });
    // Joining before the check ensures that the other thread's call has finished and its report
    // has been captured.
    xOther.join();
    EXPECT_TRUE(xAsserts.Has("off the main thread"));
}

TEST_F(TalmorLOSTest, WithoutTheClientSideOnlyTheWorldRuns)
{
    // The fixture's network is shut down first so that the server can be started with different
    // settings.
    Kelto_Network::Shutdown();
    ASSERT_TRUE(StartServer(false, 1, 4, false));
    LoadWall(5.0f);
    // The box is nearer than the wall and would win if entities were tested, so a world hit shows
    // that the entity pass was left out.
    Box(30001, 2.0f, KeltoEntityClass_PhysicsObject);
    UpdateBVH();
    Kelto_TestAssertCapture xAsserts;
    const Kelto_LOS_Result* pxResult = Talmor_LOS::QueryWorldAndPhysicsObjects(AlongZ(), 0, nullptr);
    EXPECT_TRUE(pxResult->m_bHitWorld);
    EXPECT_EQ(pxResult->m_uEntityHit, 0u);
    EXPECT_TRUE(xAsserts.Has("Only valid to test LOS with Functor on clients"));
}
} // namespace
