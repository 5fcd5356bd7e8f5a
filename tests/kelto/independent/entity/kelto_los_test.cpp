/*
 * Tests line-of-sight queries against walls, entities and both at once, and penetration queries
 * that carry on through several surfaces. Rays mostly start at the origin and run along +z, so a
 * hit distance equals the depth of the wall or box face and can be checked by eye. Walls are
 * written to a test environment and loaded, and boxes count only after UpdateBVH has run. Query
 * results live in shared storage that the next query overwrites, so they have to be read before
 * another query is made.
 */
#include <gtest/gtest.h>

#include <vector>

#include "kelto/independent/core/kelto_materialresponse_system.h"
#include "kelto/independent/core/maths/kelto_los.h"
#include "kelto/independent/core/maths/kelto_los_penetration.h"
#include "support/kelto_test_physicsenvironment.h"
#include "tests/kelto/independent/entity/kelto_los_test_support.h"

using namespace kelto_network_test;
using namespace kelto_los_test;

namespace
{
// Walls across the z axis at the given depths (square quads of side 2 around the axis).
void LoadWalls(const std::vector<float>& afDepths)
{
    std::vector<Kelto_Vector_3> axVertices;
    std::vector<Kelto_TestEnvironmentPolygon> axPolys;
    for (float z : afDepths)
    {
        // Index of this wall's first vertex, read before its four corners are added: 0 for the
        // first wall, 4 for the second. The quad's other corners follow from it.
        const u32 u = static_cast<u32>(axVertices.size());
        axVertices.push_back(Kelto_Vector_3(-1, -1, z));
        axVertices.push_back(Kelto_Vector_3(1, -1, z));
        axVertices.push_back(Kelto_Vector_3(1, 1, z));
        axVertices.push_back(Kelto_Vector_3(-1, 1, z));
        axPolys.push_back(Kelto_TestQuad(u, u + 1, u + 2, u + 3, Kelto_Physics_Environment::POLYGON_FLAG_TWO_SIDED));
    }
    // An ASSERT leaves only this helper, so after a failed load the calling test is marked as
    // failed but still runs on.
    ASSERT_TRUE(Kelto_TestEnvironment_Load(Kelto_TestEnvironment_Write(axPolys, axVertices)));
}

class LOSTest : public LOSFixture
{
protected:
    void TearDown() override
    {
        Kelto_Physics_Environment::Reset();
        LOSFixture::TearDown();
    }
    static Kelto_LOS_InputData AlongZ(u32 uIgnore = Kelto_LOS::uNO_ENTITY, float fRange = KELTO_LOS_MAX_DISTANCE)
    {
        return Kelto_LOS_InputData(Kelto_Vector_3(0, 0, 0), Kelto_Vector_3(0, 0, 1), uIgnore, fRange);
    }
};

// Stop fractions and limits as a caller sets them.
class Penetration : public Kelto_LOS_PenetrationInterface
{
public:
    Penetration(float fWorld, float fEntity, int iMaxWorld, int iMaxEntity)
        : m_fWorld(fWorld), m_fEntity(fEntity), m_iMaxWorld(iMaxWorld), m_iMaxEntity(iMaxEntity)
    {
    }
    float GetEntityStopFraction(const Kelto_LOS_Result&, u16) override { return m_fEntity; }
    float GetWorldStopFraction(const void*) override { return m_fWorld; }
    int GetMaxWorldHits() override { return m_iMaxWorld; }
    int GetMaxEntityHits() override { return m_iMaxEntity; }
    float m_fWorld;
    float m_fEntity;
    int m_iMaxWorld;
    int m_iMaxEntity;
};

// Copies the distances out of the penetration query's static hit list, which the next Query
// replaces.
std::vector<float> HitDistances()
{
    std::vector<float> af;
    for (int i = 0; i < Kelto_LOS_Penetration::GetNumHits(); ++i)
        af.push_back(Kelto_LOS_Penetration::GetHit(i)->m_fDistanceToIntersection);
    return af;
}

TEST_F(LOSTest, InputRecordsSetOnlyWhatTheyAreGiven)
{
    const Kelto_LOS_InputData xDefault(Kelto_Vector_3(1, 2, 3), Kelto_Vector_3(0, 1, 0), Kelto_LOS::uNO_ENTITY);
    EXPECT_EQ(xDefault.m_uEntityToIgnore, 0u);
    EXPECT_EQ(xDefault.m_fInitialMaximumRange, 1e30f);
    EXPECT_EQ(xDefault.m_uPolyFlagsToIgnore, 8u);
    EXPECT_EQ(xDefault.m_uPolyFlagsToTestFor, 0xFFFFFFFFu);
    EXPECT_EQ(xDefault.m_xBoxScale, Kelto_Vector_3(0, 0, 0));
    Kelto_LOS_InputData xFlags = xDefault;
    // Set by hand so that the sum further down shows Initialise clearing a flag left over from
    // earlier use.
    xFlags.m_bDoubleSidedPolys = 1;
    xFlags.Initialise(Kelto_Vector_3(0, 0, 0), Kelto_Vector_3(1, 0, 0), 5, true);
    EXPECT_EQ(xFlags.m_bBoundingBoxOnly, 1u);
    EXPECT_EQ(xFlags.m_bBoundingSphereOnly + xFlags.m_bScaleBoneBoxes + xFlags.m_bDoubleSidedPolys +
                  xFlags.m_bRootContainerPartsOnly + xFlags.m_bRefreshAnimationBounds,
              0u);
    Kelto_TestAssertCapture xAsserts;
    // Passing 999 is reported, yet the value is stored unchanged.
    const Kelto_LOS_InputData xUnregistered(Kelto_Vector_3(0, 0, 0), Kelto_Vector_3(1, 0, 0), 999);
    EXPECT_TRUE(xAsserts.Has("KELTO_GUID_UNREGISTERED passed into Kelto_LOS_InputData::Initialise"));
    EXPECT_EQ(xUnregistered.m_uEntityToIgnore, 999u);
}

TEST_F(LOSTest, TheCombinedQueryLetsANearerEntityReplaceTheWorldHit)
{
    // The miss values are checked at once, because later queries return this same object with new
    // contents.
    const Kelto_LOS_Result* pxMiss = Kelto_LOS::QueryWorldAndEntities(AlongZ());
    EXPECT_EQ(pxMiss->m_fDistanceToIntersection, 1e30f);
    EXPECT_EQ(pxMiss->m_uEntityHit, 0u);
    EXPECT_FALSE(pxMiss->m_bHitWorld);

    LoadWalls({10.0f});
    // The front box is entered at 4.5 and the other at 14.5, on either side of the wall at 10.
    // When the entity wins, the world flag has to be cleared again, not merely joined by an entity
    // GUID.
    BoxRenderable* pxFront = new BoxRenderable(21001, BoxAround(0, 0, 5));
    BoxRenderable* pxBehind = new BoxRenderable(21002, BoxAround(0, 0, 15));
    UpdateBVH();
    const Kelto_LOS_Result* pxResult = Kelto_LOS::QueryWorldAndEntities(AlongZ());
    EXPECT_EQ(pxResult, pxMiss) << "one shared result";
    EXPECT_EQ(pxResult->m_uEntityHit, 21001u);
    EXPECT_FALSE(pxResult->m_bHitWorld);
    EXPECT_EQ(pxResult->m_fDistanceToIntersection, 4.5f);

    pxFront->SetHidden(true);
    // Hiding the front box takes effect on queries once the tree has been updated.
    UpdateBVH();
    // Zeroed here because the first combined query might have tested this box; the count below
    // must belong to the second query alone.
    pxBehind->m_uTests = 0;
    pxResult = Kelto_LOS::QueryWorldAndEntities(AlongZ());
    EXPECT_TRUE(pxResult->m_bHitWorld);
    EXPECT_EQ(pxResult->m_uEntityHit, 0u);
    EXPECT_EQ(pxResult->m_fDistanceToIntersection, 10.0f);
    EXPECT_EQ(pxBehind->m_uTests, 0u) << "the shortened range culls the entity behind the wall";

    // The world alone, and entities alone with the caller's own entity ignored.
    EXPECT_TRUE(Kelto_LOS::QueryWorld(AlongZ())->m_bHitWorld);
    // Without the world query nothing shortens the ray, so the box behind the wall is found at
    // last. The front box is still hidden, so ignoring 21002 as well leaves no hit.
    EXPECT_EQ(Kelto_LOS::QueryEntities(AlongZ())->m_uEntityHit, 21002u);
    EXPECT_EQ(Kelto_LOS::QueryEntities(AlongZ(21002))->m_uEntityHit, 0u);
}

TEST_F(LOSTest, PenetrationCutsWhereTheStopFractionsReachOne)
{
    struct Case
    {
        const char* szName;
        std::vector<float> afWalls;
        std::vector<float> afEntities;
        float fWorldStop;
        float fEntityStop;
        int iMaxWorld;
        int iMaxEntity;
        std::vector<float> afHits;
        float fMaxDistance;
    };
    const std::vector<float> afFive = {2, 4, 6, 8, 10};
    const std::vector<float> afEleven = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
    // Stops add up along the ray, and the hit that brings the sum to 1 is the last one kept. In
    // the row with 0.5 for both kinds, the walls at 2 and 4 would reach 1, but the entity at 3
    // gets there first, so the wall at 4 is dropped and the ray ends at 3. With stops of 0 the sum
    // never grows, so the ray keeps its full range of 50 unless the eleventh world hit ends it.
    const Case axCases[] = {
        {"stops of 1: the nearest surface only", afFive, {5.5f}, 1.0f, 1.0f, 12, 12, {2}, 2},
        {"an entity nearer than every wall", afFive, {0.5f}, 1.0f, 1.0f, 12, 12, {0.5f}, 0.5f},
        {"stops of 0 keep four of each over the range", afFive, {1, 3, 5, 7, 9}, 0.0f, 0.0f, 4, 4,
         {1, 2, 3, 4, 5, 6, 7, 8}, 50},
        {"hits 0.005 apart count once", {2, 2.005f, 4}, {}, 0.0f, 0.0f, 12, 12, {2, 4}, 50},
        {"hits 0.02 apart count twice", {2, 2.02f, 4}, {}, 0.0f, 0.0f, 12, 12, {2, 2.02f, 4}, 50},
        {"the eleventh world hit stops the ray", afEleven, {12.5f}, 0.0f, 0.0f, 12, 12,
         {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 12},
        {"an inserted entity re-cuts the list", afFive, {3.0f}, 0.5f, 0.5f, 12, 12, {2, 3}, 3},
        {"a negative world limit counts as 0", afFive, {5.5f}, 0.0f, 1.0f, -1, 12, {5.5f}, 5.5f},
    };
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        LoadWalls(x.afWalls);
        std::vector<BoxRenderable*> apx;
        u32 uGuid = 22000;
        for (float z : x.afEntities)
            apx.push_back(new BoxRenderable(++uGuid, BoxAround(0, 0, z + 0.5f, 0.5f)));
        UpdateBVH();
        Penetration xInterface(x.fWorldStop, x.fEntityStop, x.iMaxWorld, x.iMaxEntity);
        const Kelto_LOS_InputData xInput = AlongZ(Kelto_LOS::uNO_ENTITY, 50.0f);
        Kelto_LOS_Penetration::Query(&xInput, xInterface);
        const std::vector<float> afHits = HitDistances();
        ASSERT_EQ(afHits.size(), x.afHits.size());
        for (u32 u = 0; u < afHits.size(); ++u)
            EXPECT_NEAR(afHits[u], x.afHits[u], 1e-4f) << u;
        EXPECT_NEAR(Kelto_LOS_Penetration::GetMaxDistance(), x.fMaxDistance, 1e-4f);
        // Boxes and walls are both removed, so the next row's hits come from its own scene only.
        for (BoxRenderable* px : apx)
        {
            px->PreDestructionShutdown();
            delete px;
        }
        Kelto_Physics_Environment::Reset();
    }
    // The last row's hit list is still in place. Its valid index is 0, so -1 and the count itself
    // are the nearest indices outside.
    Kelto_TestAssertCapture xAsserts;
    EXPECT_EQ(Kelto_LOS_Penetration::GetHit(-1), nullptr);
    EXPECT_EQ(Kelto_LOS_Penetration::GetHit(Kelto_LOS_Penetration::GetNumHits()), nullptr);
    EXPECT_TRUE(xAsserts.Has("Invalid LOS hit index"));
}

TEST_F(LOSTest, WorldHitsCarryTheirMaterialsResponseThroughTheCurrentMap)
{
    // The responses are created before the walls are queried, and the first query runs before any
    // override map is current, so it shows the plain default.
    Kelto_MaterialResponse_System::Initialise();
    Kelto_MaterialResponse* pxExisting = nullptr;
    Kelto_MaterialResponse* pxDefault =
        Kelto_MaterialResponse_System::CreateMaterialResponse(KELTO_MATERIAL_RESPONSE_DEFAULT, &pxExisting);
    Kelto_MaterialResponse* pxOther = Kelto_MaterialResponse_System::CreateMaterialResponse(0x51A79DE9u, &pxExisting);
    LoadWalls({4});
    // The walls carry no material: hash 0 is the default's.
    const Kelto_LOS_Result* pxResult = Kelto_LOS::QueryWorld(AlongZ());
    ASSERT_TRUE(pxResult->m_bHitWorld);
    EXPECT_EQ(pxResult->m_pxMaterial, pxDefault);
    // The map's default override names 0x51A79DE9 as the replacement. Once the map is current, the
    // unchanged wall answers with pxOther, in the plain world query and in the penetration query
    // alike.
    Kelto_MaterialResponse_System::CreateOverrideMap(0x51A79DEAu, 1)->CreateDefaultOverride()->m_uReplacementHash =
        0x51A79DE9u;
    Kelto_MaterialResponse_System::SetCurrentOverrideMap(0x51A79DEAu);
    EXPECT_EQ(Kelto_LOS::QueryWorld(AlongZ())->m_pxMaterial, pxOther);
    Penetration xInterface(0.25f, 0.5f, 12, 12);
    const Kelto_LOS_InputData xInput = AlongZ(Kelto_LOS::uNO_ENTITY, 50.0f);
    Kelto_LOS_Penetration::Query(&xInput, xInterface);
    ASSERT_EQ(Kelto_LOS_Penetration::GetNumHits(), 1);
    EXPECT_EQ(Kelto_LOS_Penetration::GetHit(0)->m_pxMaterial, pxOther);
    // Shut down in mid-test while the wall is still loaded, so the query below still hits but
    // finds no response to attach. The two response pointers must not be used from here on.
    Kelto_MaterialResponse_System::Shutdown();
    // Without responses a hit has no material.
    EXPECT_EQ(Kelto_LOS::QueryWorld(AlongZ())->m_pxMaterial, nullptr);
}

TEST_F(LOSTest, PenetrationHitsReportTheirKindAndStops)
{
    LoadWalls({3});
    // The box is entered at 1.5, ahead of the wall at 3, so the entity is hit 0 and the wall hit
    // 1.
    new BoxRenderable(22001, BoxAround(0, 0, 2));
    UpdateBVH();
    Penetration xInterface(0.25f, 0.5f, 12, 12);
    const Kelto_LOS_InputData xInput = AlongZ(Kelto_LOS::uNO_ENTITY, 50.0f);
    Kelto_LOS_Penetration::Query(&xInput, xInterface);
    ASSERT_EQ(Kelto_LOS_Penetration::GetNumHits(), 2);
    EXPECT_EQ(Kelto_LOS_Penetration::GetHit(0)->m_uEntityHit, 22001u);
    EXPECT_TRUE(Kelto_LOS_Penetration::GetHit(1)->m_bHitWorld);
    EXPECT_EQ(Kelto_LOS_Penetration::GetHit(1)->m_xNormal, Kelto_Vector_3(0, 0, -1)) << "turned towards the ray";
    // The running sum is 0.5 after the entity and 0.5 + 0.25 = 0.75 after the wall. Index 5 lies
    // past the two hits and counts as fully stopped.
    EXPECT_EQ(Kelto_LOS_Penetration::GetCumulativeStop(0), 0.5f);
    EXPECT_EQ(Kelto_LOS_Penetration::GetCumulativeStop(1), 0.75f);
    EXPECT_EQ(Kelto_LOS_Penetration::GetCumulativeStop(5), 1.0f);
    EXPECT_TRUE(Kelto_LOS_Penetration::HasHitEntity(22001));
    EXPECT_FALSE(Kelto_LOS_Penetration::HasHitEntity(22002));
}
} // namespace
