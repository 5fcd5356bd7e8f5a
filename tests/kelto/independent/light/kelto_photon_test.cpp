/*
 * Examines single photons: the light they give at a point, their bounds, projector volume,
 * visibility, defaults and debug text. The usual pattern is to set a light up through its setters
 * and then read back what is derived from them; a projector's corners and planes are built by
 * UpdateProjectorVolume, which is called after the values it depends on. The answers also hang on
 * state outside the photon, namely the type toggles, the camera, the frame number and the random
 * generator, so the tests control or restore these.
 */
#include "kelto/independent/light/kelto_photon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/light/light_test_support.h"
#include "tests/kelto/independent/rendering/font_fixture.h"

namespace
{
const f32 fPHOTON_PI = 3.14159265f;

class PhotonTest : public ::testing::Test
{
protected:
    LightTestWorld m_xWorld;
};

// One row of the falloff table. fnSetup receives a light that already stands at P with a range of
// 0 to 10, and changes only what the row is about.
struct LightAtPointCase
{
    const char* szName;
    std::function<void(Kelto_Photon&)> fnSetup;
    Kelto_Vector_3 xPoint;
    // Expected return value, which tells whether the light reaches the point and not whether it is
    // bright there: at exactly the radius, or behind a segment, it is true with strength 0.
    // fStrength is compared only when this is set.
    bool bLit;
    f32 fStrength;
};
} // namespace

// For a sphere the strength is 1 - distance / radius, times the falloff scale and capped at 1,
// then raised to the falloff exponent. With scale 2, a distance of 4 gives 0.6 x 2, capped to 1,
// and 7.5 gives 0.25 x 2 = 0.5. Cone and projector intensity multiply the result.
TEST_F(PhotonTest, LightAtPointFollowsEachTypesFalloff)
{
    // Each light at (0, 0, 10) shines along +z (identity orientation); colour 1.
    const Kelto_Vector_3 P(0.0f, 0.0f, 10.0f);
    auto Sphere = [](Kelto_Photon&) {};
    // A projector fades with depth between its near and far distance: at depth 6 in a range of 1
    // to 11 that is 1 - 5/10 = 0.5. The volume is built last because it is made from the field of
    // view and the range.
    auto Projector = [](Kelto_Photon& p) {
        p.SetProjector(true);
        p.SetFieldOfView(fPHOTON_PI / 2.0f);
        p.SetRange(1.0f, 11.0f);
        p.UpdateProjectorVolume();
    };
    // Cone angles are given as full angles, so 60 and 90 degrees mean 30 and 45 off the axis. The
    // fade is linear in the cosine: at 40 degrees (0.766 - 0.707) / (0.866 - 0.707) = 0.371, and
    // half way out that makes 0.185.
    const f32 fCos40 = std::cos(40.0f * fPHOTON_PI / 180.0f);
    const f32 fCos45 = std::cos(fPHOTON_PI / 4.0f);
    const f32 fCos30 = std::cos(fPHOTON_PI / 6.0f);
    // The projector's planes are tested with a little slack: with the near plane at depth 1, a
    // point at 0.9995 still counts as inside while 0.99 does not.
    const LightAtPointCase axCases[] = {
        {"sphere at exactly its radius", Sphere, P + Kelto_Vector_3(10.0f, 0.0f, 0.0f), true, 0.0f},
        {"sphere beyond its radius", Sphere, P + Kelto_Vector_3(10.01f, 0.0f, 0.0f), false, 0.0f},
        {"sphere half way", Sphere, P + Kelto_Vector_3(0.0f, 5.0f, 0.0f), true, 0.5f},
        {"sphere at its own position", Sphere, P, true, 1.0f},
        {"falloff scale keeps full strength to the inner fraction",
         [](Kelto_Photon& p) { p.SetFalloffScale(1.0f / (1.0f - 0.5f)); }, P + Kelto_Vector_3(4.0f, 0.0f, 0.0f), true,
         1.0f},
        {"falloff scale beyond the inner fraction", [](Kelto_Photon& p) { p.SetFalloffScale(2.0f); },
         P + Kelto_Vector_3(7.5f, 0.0f, 0.0f), true, 0.5f},
        {"falloff exponent", [](Kelto_Photon& p) { p.SetFalloffExponent(2.0f); }, P + Kelto_Vector_3(5.0f, 0.0f, 0.0f),
         true, 0.25f},
        {"segment on its axis",
         [](Kelto_Photon& p) {
             // On the axis the cone term would come to (1 - 0.707) / (0.866 - 0.707) = 1.84; the
             // expected 0.5 is the distance falloff alone, so the term must be capped at 1.
             p.SetSphereSegment(true);
             p.SetConeAngles(fPHOTON_PI / 3.0f, fPHOTON_PI / 2.0f);
         },
         P + Kelto_Vector_3(0.0f, 0.0f, 5.0f), true, 0.5f},
        {"segment 40 degrees off its axis",
         [](Kelto_Photon& p) {
             p.SetSphereSegment(true);
             p.SetConeAngles(fPHOTON_PI / 3.0f, fPHOTON_PI / 2.0f);
         },
         P + Kelto_Vector_3(5.0f * std::sin(40.0f * fPHOTON_PI / 180.0f), 0.0f, 5.0f * fCos40), true,
         0.5f * (fCos40 - fCos45) / (fCos30 - fCos45)},
        {"segment behind it",
         [](Kelto_Photon& p) {
             // Straight behind, the cosine is -1 and the cone term negative. It has to be held at
             // 0, or the light would take brightness away.
             p.SetSphereSegment(true);
             p.SetConeAngles(fPHOTON_PI / 3.0f, fPHOTON_PI / 2.0f);
         },
         P + Kelto_Vector_3(0.0f, 0.0f, -5.0f), true, 0.0f},
        {"spotlight whose inner angle equals its outer",
         [&](Kelto_Photon& p) {
             // A spotlight uses the projector's volume and adds a cone to it. With equal angles
             // the width of the fade is 0, so its scale is held at 100 instead of dividing by
             // zero: 0.00123 x 100 x 0.5 is about 0.062.
             Projector(p);
             p.SetSpotlight(true);
             p.SetConeAngles(fPHOTON_PI / 2.0f, fPHOTON_PI / 2.0f);
         },
         // 44.9 degrees off the axis: (cos 44.9 - cos 45) x 100.
         P + Kelto_Vector_3(6.0f * std::tan(44.9f * fPHOTON_PI / 180.0f), 0.0f, 6.0f), true,
         0.5f * (std::cos(44.9f * fPHOTON_PI / 180.0f) - fCos45) * 100.0f},
        {"projector inside its volume", Projector, P + Kelto_Vector_3(0.0f, 0.0f, 6.0f), true, 0.5f},
        {"projector just outside its near plane, within the tolerance", Projector, P + Kelto_Vector_3(0.0f, 0.0f, 0.9995f),
         true, 1.0f},
        {"projector outside its near plane", Projector, P + Kelto_Vector_3(0.0f, 0.0f, 0.99f), false, 0.0f},
        {"projector beside its volume", Projector, P + Kelto_Vector_3(8.0f, 0.0f, 6.0f), false, 0.0f},
        {"projector intensity",
         [&](Kelto_Photon& p) {
             Projector(p);
             // Multiplies the finished strength: 0.5 x 1.5 = 0.75.
             p.m_fProjectorIntensity = 1.5f;
         },
         P + Kelto_Vector_3(0.0f, 0.0f, 6.0f), true, 0.75f},
        {"inactive light", [](Kelto_Photon& p) { p.SetAsActive(false); }, P, false, 0.0f},
        {"sphere toggled off",
         [](Kelto_Photon&) { Kelto_Photon_System::SetLightTypeToggle(Kelto_Photon_System::LIGHT_TYPE_SPHERE, false); },
         P, false, 0.0f},
        {"projector toggled off",
         [&](Kelto_Photon& p) {
             Projector(p);
             // The same point gets 0.5 with the toggle on, so the toggle alone makes the
             // difference.
             Kelto_Photon_System::SetLightTypeToggle(Kelto_Photon_System::LIGHT_TYPE_PROJECTOR, false);
         },
         P + Kelto_Vector_3(0.0f, 0.0f, 6.0f), false, 0.0f},
        {"sunlight", [](Kelto_Photon& p) { p.SetSunlight(true); }, P, false, 0.0f},
    };
    for (const LightAtPointCase& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        // A new light for each row, so that no setting carries over from the row before.
        Kelto_Photon* pxPhoton = Kelto_Photon_System::CreatePhoton();
        ASSERT_NE(pxPhoton, nullptr);
        pxPhoton->SetPosition(P);
        pxPhoton->SetRange(0.0f, 10.0f);
        // Comes after the common settings so that a row can override them, as the projector does
        // when it replaces the range of 0 to 10 with 1 to 11.
        c.fnSetup(*pxPhoton);
        // No row expects -1, so a lit answer that leaves its outputs unwritten fails the strength
        // check.
        f32 r = -1.0f, g = -1.0f, b = -1.0f;
        // Without the camera's view tests, as the lighting at a point asks.
        ASSERT_EQ(pxPhoton->GetLightAtPoint(c.xPoint, r, g, b, false), c.bLit);
        if (c.bLit)
        {
            EXPECT_NEAR(r, c.fStrength, 1e-4f);
            EXPECT_FALSE(std::isnan(g));
            EXPECT_EQ(r, b);
        }
        // Toggles outlive the photon. Left off by one row, they would turn the following rows of
        // that type dark.
        for (u32 u = 0; u < Kelto_Photon_System::LIGHT_TYPE_COUNT; ++u)
            Kelto_Photon_System::SetLightTypeToggle(static_cast<Kelto_Photon_System::LightType>(u), true);
        Kelto_Photon_System::DestroyPhoton(pxPhoton);
    }
}

TEST_F(PhotonTest, ALightOutsideTheCamerasViewStillLightsAPointBesideIt)
{
    // Behind the camera, which looks along +z from the origin.
    Kelto_Photon* pxPhoton = MakeSphereLight(Kelto_Vector_3(0.0f, 0.0f, -100.0f), 5.0f);
    ASSERT_NE(pxPhoton, nullptr);
    // About 1.41 from the light and well within its radius of 5, so the outcome hangs on the last
    // argument alone.
    const Kelto_Vector_3 xBeside(0.0f, 1.0f, -101.0f);
    f32 r = 0.0f, g = 0.0f, b = 0.0f;
    EXPECT_FALSE(pxPhoton->IsVisible());
    EXPECT_FALSE(pxPhoton->GetLightAtPoint(xBeside, r, g, b, true)) << "the view's test, as deferred shading asks";
    EXPECT_TRUE(pxPhoton->GetLightAtPoint(xBeside, r, g, b, false));
    EXPECT_GT(r, 0.0f);
    // In front of the camera the view test passes.
    pxPhoton->SetPosition(Kelto_Vector_3(0.0f, 0.0f, 100.0f));
    EXPECT_TRUE(pxPhoton->IsVisible());
}

TEST_F(PhotonTest, BoundsFollowEachType)
{
    // Sunlight: around the camera, recomputed on every call.
    Kelto_Photon* pxSun = Kelto_Photon_System::CreatePhoton();
    ASSERT_NE(pxSun, nullptr);
    pxSun->SetSunlight(true);
    EXPECT_EQ(pxSun->GetBoundingBox(), Kelto_Bounding_Box(-0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f));
    LightTestWorld::LookFrom(Kelto_Vector_3(100.0f, 2.0f, -3.0f));
    EXPECT_EQ(pxSun->GetBoundingBox(), Kelto_Bounding_Box(99.5f, 100.5f, 1.5f, 2.5f, -3.5f, -2.5f));
    // The camera can move without the light being told, so a sun's box is never marked as valid; a
    // kept one would stay behind at the old camera position.
    EXPECT_FALSE(pxSun->IsBoundsValid());

    // A sphere: a cube of half size radius.
    Kelto_Photon* pxSphere = MakeSphereLight(Kelto_Vector_3(1.0f, 2.0f, 3.0f), 4.0f);
    EXPECT_EQ(pxSphere->GetBoundingBox(), Kelto_Bounding_Box(-3.0f, 5.0f, -2.0f, 6.0f, -1.0f, 7.0f));
    // Asking for the box computed it and marked it valid; the setter below has to clear that mark,
    // or the old cube would be returned for the new position.
    EXPECT_TRUE(pxSphere->IsBoundsValid());
    pxSphere->SetPosition(Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    EXPECT_FALSE(pxSphere->IsBoundsValid()) << "a move invalidates the bounds";

    // A segment of outer angle 90 degrees: its cone's half width, from its position forwards.
    struct SegmentCase
    {
        f32 fOuter;
        Kelto_Bounding_Box xExpected;
    };
    // Half of the 90 degree outer angle is 45 degrees, so the rim of the cone lies 10 x sin 45 =
    // 7.07 from the axis. For 270 degrees the half angle is 135, and the same number gives the
    // reach backwards.
    const f32 w = 10.0f * std::sqrt(0.5f);
    const SegmentCase axSegments[] = {
        {fPHOTON_PI / 2.0f, Kelto_Bounding_Box(-w, w, -w, w, 0.0f, 10.0f)},
        // Wider than a half sphere: the full width, and back to -cos(45) x radius.
        {fPHOTON_PI * 1.5f, Kelto_Bounding_Box(-10.0f, 10.0f, -10.0f, 10.0f, -w, 10.0f)},
    };
    for (const SegmentCase& c : axSegments)
    {
        Kelto_Photon* pxSegment = MakeSphereLight(Kelto_Vector_3(0.0f, 0.0f, 0.0f), 10.0f);
        pxSegment->SetSphereSegment(true);
        pxSegment->SetConeAngles(0.1f, c.fOuter);
        const Kelto_Bounding_Box x = pxSegment->GetBoundingBox();
        // The light stands at the origin and its shape is symmetric in x and y, so one side of
        // each is enough; z differs front and back and needs both.
        EXPECT_NEAR(x.MinX, c.xExpected.MinX, 1e-4f);
        EXPECT_NEAR(x.MaxY, c.xExpected.MaxY, 1e-4f);
        EXPECT_NEAR(x.MinZ, c.xExpected.MinZ, 1e-4f);
        EXPECT_NEAR(x.MaxZ, c.xExpected.MaxZ, 1e-4f);
    }
    // Turned to shine along +x, the segment's box turns with it.
    Kelto_Photon* pxTurned = MakeSphereLight(Kelto_Vector_3(0.0f, 0.0f, 0.0f), 10.0f);
    pxTurned->SetSphereSegment(true);
    pxTurned->SetConeAngles(0.1f, fPHOTON_PI / 2.0f);
    // The third column is where the light's own +z goes, here +x. The range of 0 to 10 that lay
    // along z must therefore show up along x.
    pxTurned->SetOrientation(Kelto_Matrix_3x3(0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, -1.0f, 0.0f, 0.0f));
    EXPECT_NEAR(pxTurned->GetBoundingBox().MinX, 0.0f, 1e-4f);
    EXPECT_NEAR(pxTurned->GetBoundingBox().MaxX, 10.0f, 1e-4f);

    // A custom volume cuts the cube; one that misses it leaves the point at the cube's corner.
    Kelto_Photon* pxCuboid = MakeSphereLight(Kelto_Vector_3(0.0f, 0.0f, 0.0f), 10.0f);
    pxCuboid->SetCustomLightVolumeEnable(true);
    pxCuboid->SetCustomLightVolumeBox(Kelto_Bounding_Box(-2.0f, 2.0f, -30.0f, 30.0f, -1.0f, 1.0f));
    // The identity rotation, so the volume's box stays aligned with the world axes.
    pxCuboid->SetCustomLightVolumeOrientation(Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f));
    // The overlap is taken axis by axis: x and z come from the narrower volume, while its -30 to
    // 30 in y is cut back to the radius.
    EXPECT_EQ(pxCuboid->GetBoundingBox(), Kelto_Bounding_Box(-2.0f, 2.0f, -10.0f, 10.0f, -1.0f, 1.0f));
    pxCuboid->SetCustomLightVolumeBox(Kelto_Bounding_Box(50.0f, 60.0f, -1.0f, 1.0f, -1.0f, 1.0f));
    // 50 to 60 does not meet -10 to 10 in x. The result is a box without size at the lowest corner
    // of the cube, not one whose minimum exceeds its maximum.
    EXPECT_EQ(pxCuboid->GetBoundingBox(), Kelto_Bounding_Box(Kelto_Vector_3(-10.0f, -10.0f, -10.0f)));
}

TEST_F(PhotonTest, AProjectorsVolumeHasItsNearPlaneAtLeastAtATenth)
{
    Kelto_Photon* pxPhoton = Kelto_Photon_System::CreatePhoton();
    ASSERT_NE(pxPhoton, nullptr);
    pxPhoton->SetProjector(true);
    pxPhoton->SetPosition(Kelto_Vector_3(1.0f, 2.0f, 3.0f));
    pxPhoton->SetFieldOfView(fPHOTON_PI / 2.0f);
    // Closer than the nearest plane allowed, so the near distance reads back as 0.1 once the
    // volume has been built.
    pxPhoton->SetRange(0.05f, 10.0f);
    pxPhoton->m_fAspectRatio = 2.0f;
    pxPhoton->UpdateProjectorVolume();
    EXPECT_FLOAT_EQ(pxPhoton->GetNearDistance(), 0.1f);
    const Kelto_Vector_3 o(1.0f, 2.0f, 3.0f);
    // The near face comes first and then the far face, with the corners in the same order. At a
    // field of view of 90 degrees the half height equals the depth, and the aspect ratio of 2
    // doubles the width: 0.2 by 0.1 at depth 0.1, and 20 by 10 at depth 10.
    const Kelto_Vector_3 axExpected[8] = {
        o + Kelto_Vector_3(-0.2f, -0.1f, 0.1f),   o + Kelto_Vector_3(0.2f, -0.1f, 0.1f),
        o + Kelto_Vector_3(0.2f, 0.1f, 0.1f),     o + Kelto_Vector_3(-0.2f, 0.1f, 0.1f),
        o + Kelto_Vector_3(-20.0f, -10.0f, 10.0f), o + Kelto_Vector_3(20.0f, -10.0f, 10.0f),
        o + Kelto_Vector_3(20.0f, 10.0f, 10.0f),   o + Kelto_Vector_3(-20.0f, 10.0f, 10.0f)};
    for (u32 u = 0; u < 8; ++u)
    {
        SCOPED_TRACE(u);
        EXPECT_NEAR((pxPhoton->GetVolumeCorner(u) - axExpected[u]).Magnitude(), 0.0f, 1e-4f);
    }
    // Each plane holds its three corners, points outwards and leaves the axis inside.
    static const u32 s_auTriple[6][3] = {{0, 1, 3}, {0, 4, 5}, {1, 5, 6}, {3, 6, 7}, {0, 7, 4}, {4, 7, 5}};
    for (u32 k = 0; k < 6; ++k)
    {
        SCOPED_TRACE(k);
        const Kelto_Vector_3& n = pxPhoton->GetVolumePlaneNormal(k);
        EXPECT_NEAR(n.Magnitude(), 1.0f, 1e-5f);
        for (u32 t = 0; t < 3; ++t)
            EXPECT_NEAR(n.Dot(axExpected[s_auTriple[k][t]]) + pxPhoton->GetVolumePlaneDistance(k), 0.0f, 1e-3f);
        // Inside means a negative n.p + d for each plane. For the near plane, n = (0, 0, -1) and d
        // = 3.1, so the axis point at z = 8 gives -4.9.
        EXPECT_LT(n.Dot(o + Kelto_Vector_3(0.0f, 0.0f, 5.0f)) + pxPhoton->GetVolumePlaneDistance(k), 0.0f);
    }
    EXPECT_NEAR(pxPhoton->GetVolumePlaneNormal(0).z, -1.0f, 1e-5f) << "the near plane faces back";
    // The far face is the wider one and sets x and y, 1 +- 20 and 2 +- 10; z runs from the near
    // plane at 3.1 to the far plane at 13.
    EXPECT_EQ(pxPhoton->GetBoundingBox(), Kelto_Bounding_Box(-19.0f, 21.0f, -8.0f, 12.0f, 3.1f, 13.0f));
    EXPECT_TRUE(pxPhoton->IsPointInsideVolume(o + Kelto_Vector_3(0.0f, 0.0f, 5.0f), 0.001f));
    // Half a unit past the far plane, far more than the slack of 0.001 passed in.
    EXPECT_FALSE(pxPhoton->IsPointInsideVolume(o + Kelto_Vector_3(0.0f, 0.0f, 10.5f), 0.001f));
}

TEST_F(PhotonTest, ConeAnglesAtOrBelowZeroAndEqualAnglesAreKeptFinite)
{
    Kelto_Photon* pxPhoton = Kelto_Photon_System::CreatePhoton();
    ASSERT_NE(pxPhoton, nullptr);
    // The cone term is (cosine + offset) x scale. The scale is the inverse of the gap between the
    // two half-angle cosines; with equal angles that gap is 0, and the limit of 100 takes its
    // place.
    pxPhoton->SetConeAngles(1.0f, 1.0f);
    EXPECT_FLOAT_EQ(pxPhoton->GetConeScale(), 100.0f);
    EXPECT_FLOAT_EQ(pxPhoton->GetConeOffset(), -std::cos(0.5f));
    // Angles of zero or less are raised to 0.01 before halving, as the offset of -cos(0.005)
    // shows. Both end up equal, so the limit on the scale applies again.
    pxPhoton->SetConeAngles(0.0f, -1.0f);
    EXPECT_FLOAT_EQ(pxPhoton->GetConeScale(), 100.0f);
    EXPECT_FLOAT_EQ(pxPhoton->GetConeOffset(), -std::cos(0.005f));
}

// A yes from IsVisible is kept until a frame number drawn at random 10 to 20 frames ahead: one
// given in frame 100 holds through a frame between 110 and 120. The random spread means that
// lights first seen together do not all need a new test in the same frame.
TEST_F(PhotonTest, APositiveVisibilityAnswerIsTrustedForTenToTwentyFrames)
{
    Kelto_Photon* pxPhoton = MakeSphereLight(Kelto_Vector_3(0.0f, 0.0f, 50.0f), 5.0f);
    ASSERT_NE(pxPhoton, nullptr);
    m_xWorld.NextFrame();
    for (u32 uRound = 0; uRound < 5; ++uRound)
    {
        const u32 uFrame = Kelto_Timers::GetFrameNumber();
        ASSERT_TRUE(pxPhoton->IsVisible());
        const u32 uStamp = pxPhoton->GetVisibilityStamp();
        EXPECT_GE(uStamp, uFrame + 10);
        EXPECT_LE(uStamp, uFrame + 20);
        // Trusted up to the stamp: no new draw.
        int iLow = 0, iHigh = 0;
        // The generator's state serves as a witness: a new test would draw a new stamp and move
        // it, even if the answer stayed the same.
        Kelto_Random::GetState(iLow, iHigh);
        // Runs until the frame number equals the stamp, so the stamped frame itself still counts
        // as covered.
        while (Kelto_Timers::GetFrameNumber() < uStamp)
        {
            m_xWorld.NextFrame();
            EXPECT_TRUE(pxPhoton->IsVisible());
            EXPECT_EQ(pxPhoton->GetVisibilityStamp(), uStamp);
        }
        int iLowAfter = 0, iHighAfter = 0;
        Kelto_Random::GetState(iLowAfter, iHighAfter);
        EXPECT_TRUE(iLow == iLowAfter && iHigh == iHighAfter);
        // Steps one frame past the stamp, which makes the next round test the view again and draw
        // anew.
        m_xWorld.NextFrame();
    }
    // Outside the view the stamp does not help.
    pxPhoton->SetPosition(Kelto_Vector_3(0.0f, 0.0f, -50.0f));
    EXPECT_FALSE(pxPhoton->IsVisible());
}

TEST_F(PhotonTest, DefaultsAndDarkness)
{
    Kelto_Photon* pxPhoton = Kelto_Photon_System::CreatePhoton();
    ASSERT_NE(pxPhoton, nullptr);
    pxPhoton->SetColour(0.2f, 0.3f, 0.4f);
    pxPhoton->SetSunlight(true);
    pxPhoton->SetTexture(7);
    const s32 iHandle = pxPhoton->GetHandle();
    // Puts back the values changed above but keeps the handle, which ties the photon to its slot
    // in the system.
    pxPhoton->SetDefaults();
    EXPECT_EQ(pxPhoton->GetHandle(), iHandle);
    EXPECT_EQ(pxPhoton->GetFlags(), 1u);
    EXPECT_FLOAT_EQ(pxPhoton->GetRadius(), 20.0f);
    EXPECT_FLOAT_EQ(pxPhoton->GetNearDistance(), 1.0f);
    EXPECT_FLOAT_EQ(pxPhoton->GetFieldOfView(), 0.7855f);
    EXPECT_EQ(pxPhoton->GetTexture(), -1);
    EXPECT_FLOAT_EQ(pxPhoton->m_afProjectorValue[0], 4.0f);
    EXPECT_FALSE(pxPhoton->IsTooDark());
    // The limit for darkness lies between 0.003 and 0.004 for a grey light.
    pxPhoton->SetColour(0.003f, 0.003f, 0.003f);
    EXPECT_TRUE(pxPhoton->IsTooDark());
    pxPhoton->SetColour(0.004f, 0.004f, 0.004f);
    EXPECT_FALSE(pxPhoton->IsTooDark());
    pxPhoton->SetProjector(true);
    // 0.004 x 0.5 = 0.002, so a colour that passed just above now falls below the limit.
    pxPhoton->m_fProjectorIntensity = 0.5f;
    EXPECT_TRUE(pxPhoton->IsTooDark()) << "a projector's intensity counts";
}

TEST_F(PhotonTest, TheDebugTextGivesRadiusIntensityShadowStrengthAndTheShadowKinds)
{
    // Text reaches the screen as one quad per character. The fixture records these quads, and the
    // test turns them back into strings to compare whole lines.
    FontSystemFixture xFonts;
    ASSERT_TRUE(xFonts.Load({AsciiFont("Debug")}));
    struct
    {
        u32 uShadowFlags;
        std::vector<std::string> asLines;
    } const axCases[] = {
        {0, {"R:4.00, I:1.00, S:0.500"}},
        {Kelto_Photon::SHADOW_CASTS_OWN | Kelto_Photon::SHADOW_ENVIRONMENT,
         {"R:4.00, I:1.00, S:0.500", "Casts Own Shadows", "Environment Shadow"}},
        {Kelto_Photon::SHADOW_ENVIRONMENT, {"R:4.00, I:1.00, S:0.500", "Environment Shadow"}},
    };
    Kelto_Photon* pxLight = MakeSphereLight(Kelto_Vector_3(0.0f, 0.0f, 10.0f), 4.0f);
    ASSERT_NE(nullptr, pxLight);
    for (const auto& r : axCases)
    {
        pxLight->SetShadowSettings(r.uShadowFlags, 0.5f, 0.0f, 0.0f);
        // The record is shared by all rows, so quads left from the previous one would be read as
        // part of this text.
        RecordedQuads().clear();
        pxLight->RenderDebugInfo(0xFF00FF00u, true);
        std::vector<std::string> asLines;
        float fY = -1.0f;
        for (const RecordedQuad& q : RecordedQuads())
        {
            // A change of the quad's top edge starts a new line. The test for an empty list covers
            // the first quad, whatever its height.
            if (asLines.empty() || q.fY0 != fY)
                asLines.emplace_back();
            fY = q.fY0;
            asLines.back() += static_cast<char>(QuadCharacter(q));
        }
        EXPECT_EQ(r.asLines, asLines) << r.uShadowFlags;
    }
    // Without the text, or behind the camera, nothing is printed.
    RecordedQuads().clear();
    // Each of the two calls has a different reason to stay silent: here the light is in view but
    // the text is off, below the text is on but the light is behind the camera.
    pxLight->RenderDebugInfo(0xFF00FF00u, false);
    pxLight->SetPosition(Kelto_Vector_3(0.0f, 0.0f, -10.0f));
    pxLight->RenderDebugInfo(0xFF00FF00u, true);
    EXPECT_TRUE(RecordedQuads().empty());
}
