#include <gtest/gtest.h>

#include "kelto/independent/visibility/kelto_occlusionmap.h"
#include "tests/kelto/independent/visibility/occlusion_test_support.h"

namespace
{
class OcclusionMapTest : public ::testing::Test
{
protected:
    OcclusionMapTest() : m_xMap(256, 144) { m_xMap.Begin(Kelto_OcclusionCameraSnapshot()); }

    // Level 0 filled with one depth, levels built.
    void FillAll(f32 fInvZ)
    {
        m_xMap.RasteriseTriangle(PixelVertex(0, 0, fInvZ), PixelVertex(0, 143, fInvZ), PixelVertex(255, 143, fInvZ));
        m_xMap.RasteriseTriangle(PixelVertex(0, 0, fInvZ), PixelVertex(255, 143, fInvZ), PixelVertex(255, 0, fInvZ));
        m_xMap.BuildLevels();
    }
    u32 CountNonZero() const
    {
        u32 u = 0;
        for (s32 i = 0; i < 256 * 144; ++i)
            u += m_xMap.GetLevel(0)[i] != 0.0f;
        return u;
    }

    Kelto_OcclusionMap m_xMap;
};

TEST_F(OcclusionMapTest, TriangleCoversItsEdgesAndInterpolatesInverseDepth)
{
    // P0 (0,0), P1 (0,4), P2 (4,0): the edge values at (1,1) are E12 8, E20 4, E01 4.
    m_xMap.RasteriseTriangle(PixelVertex(0, 0, 1.0f), PixelVertex(0, 4, 2.0f), PixelVertex(4, 0, 3.0f));
    EXPECT_FALSE(m_xMap.IsEmpty());
    EXPECT_FLOAT_EQ(m_xMap.GetValue(0, 0, 0), 1.0f);
    EXPECT_FLOAT_EQ(m_xMap.GetValue(0, 0, 4), 2.0f);
    EXPECT_FLOAT_EQ(m_xMap.GetValue(0, 4, 0), 3.0f);
    EXPECT_FLOAT_EQ(m_xMap.GetValue(0, 2, 2), 2.5f) << "on the long edge";
    EXPECT_FLOAT_EQ(m_xMap.GetValue(0, 1, 1), 28.0f / 16.0f);
    EXPECT_EQ(m_xMap.GetValue(0, 3, 2), 0.0f) << "just outside the long edge";
    EXPECT_EQ(m_xMap.GetValue(0, 5, 0), 0.0f);
    EXPECT_EQ(CountNonZero(), 15u) << "5 + 4 + 3 + 2 + 1 pixels";
}

TEST_F(OcclusionMapTest, RejectedTrianglesKeepTheEmptyFlagAndAPassingOneClearsIt)
{
    struct Case
    {
        const char* szName;
        Kelto_OcclusionVertex axV[3];
        bool bEmptyAfter;
    };
    const Case axCases[] = {
        {"back face", {PixelVertex(0, 0, 1), PixelVertex(4, 0, 1), PixelVertex(0, 4, 1)}, true},
        {"degenerate", {PixelVertex(0, 0, 1), PixelVertex(2, 2, 1), PixelVertex(4, 4, 1)}, true},
        {"left of the map", {PixelVertex(-10, 0, 1), PixelVertex(-10, 4, 1), PixelVertex(-6, 0, 1)}, true},
        {"below the map", {PixelVertex(0, 150, 1), PixelVertex(0, 154, 1), PixelVertex(4, 150, 1)}, true},
        // Its box reaches column 0, yet no pixel of the map lies inside it.
        {"box but no pixel", {PixelVertex(-8, 0, 1), PixelVertex(-8, 8, 1), PixelVertex(-1, 0, 1)}, false},
    };
    for (const Case& x : axCases)
    {
        m_xMap.Begin(Kelto_OcclusionCameraSnapshot());
        m_xMap.RasteriseTriangle(x.axV[0], x.axV[1], x.axV[2]);
        EXPECT_EQ(m_xMap.IsEmpty(), x.bEmptyAfter) << x.szName;
        EXPECT_EQ(CountNonZero(), 0u) << x.szName;
    }
}

TEST_F(OcclusionMapTest, ASharedEdgeTakesTheLargerDepthInEitherOrder)
{
    for (int iOrder = 0; iOrder < 2; ++iOrder)
    {
        m_xMap.Begin(Kelto_OcclusionCameraSnapshot());
        const Kelto_OcclusionVertex axA[3] = {PixelVertex(0, 0, 1), PixelVertex(0, 4, 1), PixelVertex(4, 4, 1)};
        const Kelto_OcclusionVertex axB[3] = {PixelVertex(0, 0, 2), PixelVertex(4, 4, 2), PixelVertex(4, 0, 2)};
        const Kelto_OcclusionVertex* apx[2] = {axA, axB};
        for (int i = 0; i < 2; ++i)
        {
            const Kelto_OcclusionVertex* px = apx[iOrder ? 1 - i : i];
            m_xMap.RasteriseTriangle(px[0], px[1], px[2]);
        }
        EXPECT_FLOAT_EQ(m_xMap.GetValue(0, 2, 2), 2.0f);
        EXPECT_FLOAT_EQ(m_xMap.GetValue(0, 1, 3), 1.0f);
        EXPECT_FLOAT_EQ(m_xMap.GetValue(0, 3, 1), 2.0f);
    }
}

TEST_F(OcclusionMapTest, CoarseLevelsHoldTwoByTwoMinimaAndDropAnOddLastRow)
{
    Kelto_OcclusionMap xOdd(256, 18); // level 2 has 4 rows of level 1's 9
    xOdd.Begin(Kelto_OcclusionCameraSnapshot());
    xOdd.RasteriseTriangle(PixelVertex(0, 0, 2), PixelVertex(0, 17, 2), PixelVertex(255, 17, 2));
    xOdd.RasteriseTriangle(PixelVertex(0, 0, 2), PixelVertex(255, 17, 2), PixelVertex(255, 0, 2));
    xOdd.GetLevel(0)[0] = 5.0f;
    xOdd.GetLevel(0)[1 * 256 + 1] = 1.0f;
    xOdd.GetLevel(0)[2] = 7.0f;
    xOdd.GetLevel(0)[3] = 7.0f;
    xOdd.GetLevel(0)[256 + 2] = 7.0f;
    xOdd.GetLevel(0)[256 + 3] = 7.0f;
    xOdd.BuildLevels();
    EXPECT_FLOAT_EQ(xOdd.GetValue(1, 0, 0), 1.0f);
    EXPECT_FLOAT_EQ(xOdd.GetValue(1, 1, 0), 7.0f);
    EXPECT_FLOAT_EQ(xOdd.GetValue(1, 2, 0), 2.0f);
    EXPECT_FLOAT_EQ(xOdd.GetValue(2, 0, 0), 1.0f);
    EXPECT_EQ(xOdd.GetLevelHeight(1), 9);
    EXPECT_EQ(xOdd.GetLevelHeight(2), 4);
    EXPECT_EQ(xOdd.GetLevelWidth(3), 32);
}

TEST_F(OcclusionMapTest, BoxTestAgainstAFullOccluder)
{
    EXPECT_TRUE(m_xMap.IsBoxVisible(Kelto_Bounding_Box(-1, 1, -1, 1, 5, 6), true)) << "empty map";
    FillAll(0.5f); // an occluder 2 ahead everywhere
    struct Case
    {
        const char* szName;
        Kelto_Bounding_Box xBox;
        bool bVisible;
    };
    const Case axCases[] = {
        {"behind", Kelto_Bounding_Box(-1, 1, -1, 1, 5, 6), false},
        {"small, behind", Kelto_Bounding_Box(0, 0.1f, 0, 0.1f, 5, 5.1f), false},
        {"in front", Kelto_Bounding_Box(-0.2f, 0.2f, -0.2f, 0.2f, 1.0f, 1.5f), true},
        {"reaching through", Kelto_Bounding_Box(-0.2f, 0.2f, -0.2f, 0.2f, 1.0f, 6.0f), true},
    };
    for (const Case& x : axCases)
        for (bool bFine : {false, true})
            EXPECT_EQ(m_xMap.IsBoxVisible(x.xBox, bFine), x.bVisible) << x.szName << " fine " << bFine;
}

TEST_F(OcclusionMapTest, ABoxReachingThePlaneAtThreeTenthsIsVisibleWhateverTheMap)
{
    FillAll(1.0f / 0.2f); // an occluder 0.2 ahead
    // Grown by 0.1, the nearest corner lies 0.2 ahead: visible without looking at the map.
    EXPECT_TRUE(m_xMap.IsBoxVisible(Kelto_Bounding_Box(-0.1f, 0.1f, -0.1f, 0.1f, 0.3f, 4.0f), true));
    // 0.35 ahead: the map's occluder hides it.
    EXPECT_FALSE(m_xMap.IsBoxVisible(Kelto_Bounding_Box(-0.1f, 0.1f, -0.1f, 0.1f, 0.45f, 4.0f), true));
}

TEST_F(OcclusionMapTest, FineTestFindsTheFaceThatShowsBesideAnOccluder)
{
    // The left half of the map covered 2 ahead; the right half open.
    m_xMap.RasteriseTriangle(PixelVertex(0, 0, 0.5f), PixelVertex(0, 143, 0.5f), PixelVertex(127, 143, 0.5f));
    m_xMap.RasteriseTriangle(PixelVertex(0, 0, 0.5f), PixelVertex(127, 143, 0.5f), PixelVertex(127, 0, 0.5f));
    m_xMap.BuildLevels();
    // Spanning both halves far behind: the open half shows one of its faces.
    EXPECT_TRUE(m_xMap.IsBoxVisible(Kelto_Bounding_Box(-2, 2, -1, 1, 5, 6), true));
    // Only over the covered half: hidden at once and by the faces.
    for (bool bFine : {false, true})
        EXPECT_FALSE(m_xMap.IsBoxVisible(Kelto_Bounding_Box(-4, -2, -1, 1, 5, 6), bFine));
    // Only over the open half.
    EXPECT_TRUE(m_xMap.IsBoxVisible(Kelto_Bounding_Box(2, 4, -1, 1, 5, 6), true));
}

TEST_F(OcclusionMapTest, FineTestShowsABoxThroughEachOfItsSixFaces)
{
    // A box of half-size 1 at the origin seen from 5 away along each axis: only the face turned
    // to the camera is wound towards it. With a wall through the box's middle, nothing but
    // that face's near half lies ahead of the map, so the box shows only if that face is tested
    // with the right corners in the right order.
    struct Case
    {
        const char* szName;
        f32 afRight[3], afUp[3], afForward[3];
    };
    const Case axCases[] = {
        {"looking along +z", {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {"looking along -z", {-1, 0, 0}, {0, 1, 0}, {0, 0, -1}},
        {"looking along +x", {0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
        {"looking along -x", {0, 0, 1}, {0, 1, 0}, {-1, 0, 0}},
        {"looking along +y", {1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {"looking along -y", {1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
    };
    const Kelto_Bounding_Box xBox(-1, 1, -1, 1, -1, 1);
    for (const Case& x : axCases)
    {
        Kelto_OcclusionCameraSnapshot xCamera;
        for (int r = 0; r < 3; ++r)
        {
            xCamera.m_afOrientation[r][0] = x.afRight[r];
            xCamera.m_afOrientation[r][1] = x.afUp[r];
            xCamera.m_afOrientation[r][2] = x.afForward[r];
        }
        xCamera.m_xForward = Kelto_Vector_3(x.afForward[0], x.afForward[1], x.afForward[2]);
        xCamera.m_xPosition = Kelto_Vector_3(-5 * x.afForward[0], -5 * x.afForward[1], -5 * x.afForward[2]);
        m_xMap.Begin(xCamera);
        FillAll(1.0f / 5.0f);
        EXPECT_TRUE(m_xMap.IsBoxVisible(xBox, true)) << x.szName << ", wall through the middle";
        m_xMap.Begin(xCamera);
        FillAll(1.0f / 3.0f);
        EXPECT_FALSE(m_xMap.IsBoxVisible(xBox, true)) << x.szName << ", wall in front";
    }
}

TEST_F(OcclusionMapTest, NarrowBoxesStayAtLevelZeroAndLargeOnesGoToLevelThree)
{
    // One open pixel in a full occluder shows through exactly the coarse pixels above it.
    struct Case
    {
        const char* szName;
        Kelto_Bounding_Box xBox;
        s32 iHoleColumn, iHoleRow;
        bool bVisible;
    };
    // The narrow box covers columns 141 and 142, rows 53 to 90 at level 0; the large one
    // columns 47 to 208, rows 41 to 102, that is columns 5 to 26, rows 5 to 12 at level 3.
    const Kelto_Bounding_Box xNarrow(2.2f, 2.2f, -5, 5, 20, 20);
    const Kelto_Bounding_Box xLarge(-3, 3, -2, 2, 5, 5);
    const Case axCases[] = {
        {"narrow, hole beside it", xNarrow, 140, 70, false},
        {"narrow, hole under it", xNarrow, 141, 70, true},
        {"large, hole under its level-3 pixel only", xLarge, 41, 42, true},
        {"large, hole outside its level-3 pixels", xLarge, 39, 42, false},
    };
    for (const Case& x : axCases)
    {
        m_xMap.Begin(Kelto_OcclusionCameraSnapshot());
        m_xMap.RasteriseTriangle(PixelVertex(0, 0, 0.5f), PixelVertex(0, 143, 0.5f), PixelVertex(255, 143, 0.5f));
        m_xMap.RasteriseTriangle(PixelVertex(0, 0, 0.5f), PixelVertex(255, 143, 0.5f), PixelVertex(255, 0, 0.5f));
        m_xMap.GetLevel(0)[x.iHoleRow * 256 + x.iHoleColumn] = 0.0f;
        m_xMap.BuildLevels();
        EXPECT_EQ(m_xMap.IsBoxVisible(x.xBox, false), x.bVisible) << x.szName;
    }
}

TEST_F(OcclusionMapTest, QuadTestSeesDepthAboveTheMap)
{
    FillAll(0.5f);
    const Kelto_OcclusionVertex xQ0 = PixelVertex(10, 10, 0.4f), xQ1 = PixelVertex(10, 20, 0.4f),
                                xQ2 = PixelVertex(20, 20, 0.4f), xQ3 = PixelVertex(20, 10, 0.4f);
    EXPECT_FALSE(m_xMap.IsQuadVisible(xQ0, xQ1, xQ2, xQ3, 0)) << "behind the occluder";
    const Kelto_OcclusionVertex xN0 = PixelVertex(10, 10, 0.6f), xN1 = PixelVertex(10, 20, 0.6f),
                                xN2 = PixelVertex(20, 20, 0.6f), xN3 = PixelVertex(20, 10, 0.6f);
    EXPECT_TRUE(m_xMap.IsQuadVisible(xN0, xN1, xN2, xN3, 0)) << "in front of it";
    EXPECT_FALSE(m_xMap.IsQuadVisible(PixelVertex(-9, 0, 1), PixelVertex(-9, 5, 1), PixelVertex(-5, 5, 1),
                                      PixelVertex(-5, 0, 1), 0))
        << "an empty box";
}

TEST(OcclusionMapDebug, AlphaIsTwentySixPerStepUpTo255)
{
    EXPECT_EQ(Kelto_OcclusionMap::GetDebugAlpha(0), 0u);
    EXPECT_EQ(Kelto_OcclusionMap::GetDebugAlpha(1), 26u);
    EXPECT_EQ(Kelto_OcclusionMap::GetDebugAlpha(10), 255u);
}

TEST(OcclusionMapPixels, FarOffAndNaNValuesStayWithinThePixelRange)
{
    EXPECT_EQ(Kelto_OcclusionMap::ToPixel(12.9f), 12);
    EXPECT_EQ(Kelto_OcclusionMap::ToPixel(-12.9f), -12);
    EXPECT_EQ(Kelto_OcclusionMap::ToPixel(1e20f), 268435456);
    EXPECT_EQ(Kelto_OcclusionMap::ToPixel(-1e20f), -268435456);
    EXPECT_EQ(Kelto_OcclusionMap::ToPixel(__builtin_nanf("")), -268435456);
}
} // namespace
