/*
 * Checks emission volumes in two ways: random points must lie inside or on each shape, and
 * computed volumes and areas must match known figures. The point tests draw from generators with
 * fixed seeds, so a run is repeatable, and one generator is shared by the shapes within a test, so
 * extra draws shift the points that follow. The none type and an unknown type must yield zeros,
 * and the unknown one must also raise an assertion.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "kelto/independent/specialfx/pfx/kelto_pfx_volume.h"
#include "kelto/pc/core/kelto_platformmaths.h"
#include "support/kelto_test_asserts.h"

namespace
{
// Leaves m_xBox untouched, so box volumes are set up by hand in the tests. Parameters a shape
// doesn't need stay 0.
Kelto_PFX_EmissionVolume MakeVolume(u32 uType, u32 uFlags, float f0, float f1 = 0.0f, float f2 = 0.0f)
{
    Kelto_PFX_EmissionVolume xVolume;
    xVolume.m_uType = uType;
    xVolume.m_uFlags = uFlags;
    xVolume.m_afParameters[0] = f0;
    xVolume.m_afParameters[1] = f1;
    xVolume.m_afParameters[2] = f2;
    return xVolume;
}

float Length(const Kelto_Vector_3& x)
{
    return std::sqrt(x.x * x.x + x.y * x.y + x.z * x.z);
}
} // namespace

TEST(PFXEmissionVolume, SpherePointsStayInsideAndSurfacePointsLieOnIt)
{
    Kelto_RandomGenerator xGenerator(1234);
    Kelto_Random::Seed(99);
    const Kelto_PFX_EmissionVolume xFilled = MakeVolume(KELTO_PFX_VOLUME_SPHERE, 0, 2.0f);
    const Kelto_PFX_EmissionVolume xSurface = MakeVolume(KELTO_PFX_VOLUME_SPHERE, Kelto_PFX_Volume::FLAG_SURFACE, 2.0f);
    float fFarthest = 0.0f;
    for (int i = 0; i < 2000; ++i)
    {
        const float fFilled = Length(xFilled.RandomPoint(xGenerator));
        EXPECT_LE(fFilled, 2.0f + 1e-5f);
        fFarthest = std::max(fFarthest, fFilled);
        EXPECT_NEAR(Length(xSurface.RandomPoint(xGenerator)), 2.0f, 1e-5f);
    }
    // Guards against points bunched at the centre. With an even spread, 1 - 0.9^3, about 27% of
    // the points, lie beyond 1.8, so 2000 draws practically can't miss.
    EXPECT_GT(fFarthest, 1.8f) << "filled points reach out towards the surface";
}

TEST(PFXEmissionVolume, PointsOfEachShapeLieWhereTheShapeIs)
{
    Kelto_RandomGenerator xGenerator(77);
    Kelto_PFX_EmissionVolume xBox;
    xBox.m_uType = KELTO_PFX_VOLUME_BOX;
    xBox.m_uFlags = Kelto_PFX_Volume::FLAG_SURFACE;
    // The arguments run as a minimum and maximum for each axis in turn.
    xBox.m_xBox = Kelto_Bounding_Box(-1.0f, 2.0f, -3.0f, 4.0f, 0.5f, 1.5f);
    const Kelto_Bounding_Box& b = xBox.m_xBox;
    int aiFaces[6] = {};
    for (int i = 0; i < 600; ++i)
    {
        const Kelto_Vector_3 p = xBox.RandomPoint(xGenerator);
        EXPECT_TRUE(p.x >= b.MinX && p.x <= b.MaxX && p.y >= b.MinY && p.y <= b.MaxY && p.z >= b.MinZ && p.z <= b.MaxZ);
        // Exact comparison needs a surface point to carry the bound itself in one coordinate; a
        // value rounded on the way would count as off the face.
        const bool abOn[6] = {p.x == b.MinX, p.x == b.MaxX, p.y == b.MinY, p.y == b.MaxY, p.z == b.MinZ, p.z == b.MaxZ};
        bool bOnFace = false;
        for (int f = 0; f < 6; ++f)
        {
            bOnFace = bOnFace || abOn[f];
            aiFaces[f] += abOn[f] ? 1 : 0;
        }
        EXPECT_TRUE(bOnFace) << p.x << " " << p.y << " " << p.z;
    }
    for (int f = 0; f < 6; ++f)
        EXPECT_GT(aiFaces[f], 0) << "face " << f;

    // Tori: the distance from the ring's centre line is the tube radius (surface) or at most it.
    for (u32 uFlags : {0u, (u32)Kelto_PFX_Volume::FLAG_SURFACE})
    {
        const Kelto_PFX_EmissionVolume xTorus = MakeVolume(KELTO_PFX_VOLUME_TORUS, uFlags, 2.0f, 0.5f);
        for (int i = 0; i < 500; ++i)
        {
            const Kelto_Vector_3 p = xTorus.RandomPoint(xGenerator);
            // The ring lies in the XY plane around Z. For the point (2.5, 0, 0) fRing is 0.5 and
            // fTube is 0.5, which is on the surface.
            const float fRing = std::sqrt(p.x * p.x + p.y * p.y) - 2.0f;
            const float fTube = std::sqrt(fRing * fRing + p.z * p.z);
            if (uFlags)
                EXPECT_NEAR(fTube, 0.5f, 1e-4f);
            else
                EXPECT_LE(fTube, 0.5f + 1e-4f);
        }
    }
    const Kelto_PFX_EmissionVolume xEllipsoid = MakeVolume(KELTO_PFX_VOLUME_ELLIPSOID, Kelto_PFX_Volume::FLAG_SURFACE, 1.0f, 2.0f, 3.0f);
    for (int i = 0; i < 200; ++i)
    {
        const Kelto_Vector_3 p = xEllipsoid.RandomPoint(xGenerator);
        // The ellipsoid equation with squared radii 1, 4 and 9.
        EXPECT_NEAR(p.x * p.x + p.y * p.y / 4.0f + p.z * p.z / 9.0f, 1.0f, 1e-4f);
    }
    const Kelto_Vector_3 xNone = Kelto_PFX_EmissionVolume().RandomPoint(xGenerator);
    EXPECT_EQ(Length(xNone), 0.0f);
}

TEST(PFXEmissionVolume, MeasuresOfEachType)
{
    Kelto_PFX_EmissionVolume xBox;
    xBox.m_uType = KELTO_PFX_VOLUME_BOX;
    xBox.m_xBox = Kelto_Bounding_Box(0.0f, 1.0f, 0.0f, 2.0f, 0.0f, 3.0f);
    struct Case
    {
        const char* szName;
        Kelto_PFX_EmissionVolume xVolume;
        float fVolume;
        // The ellipsoid's 46.0767 is 4 pi times the mean of the radius products, (2 + 3 + 6) / 3,
        // so another area formula would fail that row. The elliptical torus has equal ring radii
        // and must match the plain torus.
        float fArea;
    } axCases[] = {
        {"none", Kelto_PFX_EmissionVolume(), 0.0f, 0.0f},
        {"box", xBox, 6.0f, 22.0f},
        {"sphere", MakeVolume(KELTO_PFX_VOLUME_SPHERE, 0, 2.0f), 33.5103f, 50.2655f},
        {"ellipsoid", MakeVolume(KELTO_PFX_VOLUME_ELLIPSOID, 0, 1.0f, 2.0f, 3.0f), 25.1327f, 46.0767f},
        {"torus", MakeVolume(KELTO_PFX_VOLUME_TORUS, 0, 2.0f, 0.5f), 9.8696f, 39.478f},
        {"elliptical torus", MakeVolume(KELTO_PFX_VOLUME_ELLIPTICAL_TORUS, 0, 2.0f, 2.0f, 0.5f), 9.8696f, 39.478f},
    };
    for (const Case& c : axCases)
    {
        EXPECT_NEAR(c.xVolume.GetVolume(), c.fVolume, 1e-3f) << c.szName;
        EXPECT_NEAR(c.xVolume.GetSurfaceArea(), c.fArea, 1e-3f) << c.szName;
    }

    Kelto_TestAssertCapture xAsserts;
    // Type 9 matches no shape; its nonzero parameters show that the zeros come from the type.
    const Kelto_PFX_EmissionVolume xUnknown = MakeVolume(9, 0, 1.0f, 1.0f, 1.0f);
    Kelto_RandomGenerator xGenerator(5);
    EXPECT_EQ(xUnknown.GetVolume(), 0.0f);
    EXPECT_EQ(xUnknown.GetSurfaceArea(), 0.0f);
    EXPECT_EQ(Length(xUnknown.RandomPoint(xGenerator)), 0.0f);
    EXPECT_TRUE(xAsserts.Has("Unknown volume type"));
}
