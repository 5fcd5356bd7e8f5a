/*
 * Lights a point or an object from three sources: static samples loaded into the test world, a sun
 * that a ray against the static environment can hide, and the dynamic lights found through the
 * photon tree. The tests create their lights first and update the tree afterwards, since the
 * lookups rely on that update; a new frame must start before the set of lights may change again.
 * Expected coefficients are a light's strength at the point times one of two shared scales.
 */
#include "kelto/independent/light/kelto_objectlighting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/kelto_test_asserts.h"
#include "support/kelto_test_physicsenvironment.h"
#include "tests/kelto/independent/light/light_test_support.h"

namespace
{
// Part of a light's strength that goes into the constant term, whatever its direction: strength 3
// gives 12/17, about 0.706.
const f32 fCONSTANT_SCALE = 4.0f / 17.0f;
// Part that goes into an axis term, multiplied by that axis of the unit direction towards the
// light: strength 3 from +z gives 24/17 in TERM_Z, and a light from -z makes the term negative.
const f32 fTERM_SCALE = 8.0f / 17.0f;

// Three samples of one value, around the origin.
std::vector<Kelto_GI_Sample> FlatSamples(f32 fValue)
{
    // The leading entry has value 0 and sits at the origin. The tests expect exactly 2 or 7 near
    // it, so it must not dilute the blend of the three that follow.
    return {MakeSample(0.0f, 0.0f, 0.0f, 0, 0.0f), MakeSample(0.0f, 0.0f, 0.0f, 0, fValue),
            MakeSample(-5.0f, 0.0f, 0.0f, 0, fValue), MakeSample(5.0f, 0.0f, 0.0f, 0, fValue)};
}

class ObjectLightingTest : public ::testing::Test
{
protected:
    // Removes the roof that one test loads, so that it cannot shade the sun in another. It runs
    // while m_xWorld still exists, because fixture members are destroyed after TearDown.
    void TearDown() override { Kelto_Physics_Environment::Shutdown(); }

    void UpdateTree()
    {
        // The frame has to advance first, as a second tree update within one frame has no effect.
        m_xWorld.NextFrame();
        Kelto_Photon_System::UpdatePhotonBVH();
    }

    // A sun shining straight down.
    Kelto_Photon* MakeSun(f32 fColour)
    {
        Kelto_Photon* pxSun = Kelto_Photon_System::CreatePhoton();
        pxSun->SetSunlight(true);
        pxSun->SetColour(fColour, fColour, fColour);
        // Half a turn about x: y and z change sign, so the axis the light shines along, its own
        // +z, points down. The direction towards the sun is therefore +z.
        pxSun->SetOrientation(Kelto_Matrix_3x3(1.0f, 0.0f, 0.0f, 0.0f, -1.0f, 0.0f, 0.0f, 0.0f, -1.0f));
        return pxSun;
    }

    LightTestWorld m_xWorld;
};
} // namespace

TEST_F(ObjectLightingTest, TheStaticPartAndTheSunRayAreRedoneOnlyAfterAMoveOfATenth)
{
    ASSERT_TRUE(m_xWorld.LoadSamples(FlatSamples(2.0f)));
    MakeSun(1.0f);
    UpdateTree();
    ASSERT_NE(Kelto_Photon_System::GetSunlightPhoton(), nullptr);
    // The counter may already be above zero here, so the checks compare differences from this
    // value.
    const u32 uRays = Kelto_Lighting::GetSunRayCount();

    Kelto_ObjectLighting xLighting;
    xLighting.SetPosition(Kelto_Vector_3(1.0f, 1.0f, 1.0f));
    Kelto_LightCoefficients x;
    // The flags ask for the static part and for the sun: 2 from the samples plus 1 x 4/17, about
    // 2.235.
    xLighting.GetLighting(x, true, true);
    EXPECT_FLOAT_EQ(x.At(0, 0), 2.0f + fCONSTANT_SCALE);
    EXPECT_EQ(Kelto_Lighting::GetSunRayCount(), uRays + 1);
    xLighting.GetLighting(x, true, true);
    EXPECT_EQ(Kelto_Lighting::GetSunRayCount(), uRays + 1) << "once per cache";

    // New samples: a cached object keeps its old static part.
    ASSERT_TRUE(m_xWorld.LoadSamples(FlatSamples(7.0f)));
    for (u32 u = 1; u <= 3; ++u)
        xLighting.SetPosition(Kelto_Vector_3(1.0f + 0.03f * static_cast<f32>(u), 1.0f, 1.0f));
    EXPECT_EQ(xLighting.GetPosition(), Kelto_Vector_3(1.0f, 1.0f, 1.0f));
    // x still holds 2 + 4/17 from the earlier call; getting exactly 2 back shows that the result
    // is overwritten and not added to.
    xLighting.GetLighting(x, true, false);
    EXPECT_FLOAT_EQ(x.At(0, 0), 2.0f);
    xLighting.SetPosition(Kelto_Vector_3(1.1f, 1.0f, 1.0f));
    EXPECT_EQ(xLighting.GetPosition(), Kelto_Vector_3(1.1f, 1.0f, 1.0f));
    xLighting.GetLighting(x, true, true);
    EXPECT_FLOAT_EQ(x.At(0, 0), 7.0f + fCONSTANT_SCALE);
    EXPECT_EQ(Kelto_Lighting::GetSunRayCount(), uRays + 2);

    // Without a sun no ray is cast.
    m_xWorld.NextFrame();
    // The frame step above lifts the freeze left by the last tree update; without it DestroyPhoton
    // would be refused and the sun would stay.
    Kelto_Photon_System::DestroyPhoton(Kelto_Photon_System::GetSunlightPhoton());
    UpdateTree();
    // A new object has nothing cached, so a ray would be due if there were a sun. The unchanged
    // count thus comes from the missing sun and not from a cache hit.
    Kelto_ObjectLighting xFresh;
    xFresh.SetPosition(Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    xFresh.GetLighting(x, true, true);
    EXPECT_FLOAT_EQ(x.At(0, 0), 7.0f);
    EXPECT_EQ(Kelto_Lighting::GetSunRayCount(), uRays + 2);
}

TEST_F(ObjectLightingTest, TheSunCountsOnlyWhereNoStaticEnvironmentHidesIt)
{
    // A roof over x < 0 at height 10.
    std::vector<Kelto_Vector_3> axVertices = {Kelto_Vector_3(-50.0f, -50.0f, 10.0f), Kelto_Vector_3(0.0f, -50.0f, 10.0f),
                                              Kelto_Vector_3(0.0f, 50.0f, 10.0f), Kelto_Vector_3(-50.0f, 50.0f, 10.0f)};
    // Both windings, so the roof blocks from either side.
    std::vector<Kelto_TestEnvironmentPolygon> axPolys = {Kelto_TestTriangle(0, 1, 2), Kelto_TestTriangle(0, 2, 3),
                                                         Kelto_TestTriangle(0, 2, 1), Kelto_TestTriangle(0, 3, 2)};
    ASSERT_TRUE(Kelto_TestEnvironment_Load(Kelto_TestEnvironment_Write(axPolys, axVertices)));
    ASSERT_TRUE(m_xWorld.LoadSamples(FlatSamples(0.0f)));
    MakeSun(3.0f);
    UpdateTree();
    struct Case
    {
        Kelto_Vector_3 xPoint;
        bool bSunlit;
    };
    // The ray runs from the point up towards +z: from (-10, 0, 0) it meets the roof at height 10,
    // at x = 10 it passes beside it, and from height 20 it starts above it.
    for (const Case& c : {Case{Kelto_Vector_3(-10.0f, 0.0f, 0.0f), false}, Case{Kelto_Vector_3(10.0f, 0.0f, 0.0f), true},
                          Case{Kelto_Vector_3(-10.0f, 0.0f, 20.0f), true}})
    {
        Kelto_ObjectLighting xLighting;
        xLighting.SetPosition(c.xPoint);
        Kelto_LightCoefficients x;
        // Without the static part the terms are the sun's alone: 0 when hidden, otherwise 12/17
        // constant and 24/17 along z for colour 3.
        xLighting.GetLighting(x, false, true);
        EXPECT_FLOAT_EQ(x.At(1, Kelto_LightCoefficients::TERM_CONSTANT), c.bSunlit ? 3.0f * fCONSTANT_SCALE : 0.0f);
        EXPECT_FLOAT_EQ(x.At(1, Kelto_LightCoefficients::TERM_Z), c.bSunlit ? 3.0f * fTERM_SCALE : 0.0f)
            << "towards the sun: up";
    }
}

TEST_F(ObjectLightingTest, TheDynamicPartAddsTheLightsAroundThePointScaled)
{
    Kelto_Photon* pxSphere = MakeSphereLight(Kelto_Vector_3(0.0f, 0.0f, 10.0f), 10.0f, 2.0f);
    Kelto_Photon* pxParallel = MakeSphereLight(Kelto_Vector_3(0.0f, 0.0f, 0.0f), 100.0f, 1.0f);
    // A parallel light still fades with distance from its position, but its direction is the same
    // at each point. It shines along +z, so its z term is negative even for a point above it.
    pxParallel->SetParallel(true);
    // Behind the camera: the view does not decide the light at a point.
    Kelto_Photon* pxBehind = MakeSphereLight(Kelto_Vector_3(0.0f, 0.0f, -100.0f), 10.0f, 1.0f);
    UpdateTree();
    {
        // Sphere: 2 x (1 - 5/10) from +z; parallel: 1 x (1 - 5/100) from -z (its axis negated).
        const Kelto_LightCoefficients x = Kelto_Lighting::AddDynamicLights(Kelto_Vector_3(0.0f, 0.0f, 5.0f));
        // The constant terms add up, 1.95 x 4/17 = 0.459, while the opposed directions nearly
        // cancel, 0.05 x 8/17 = 0.024.
        const f32 fSphere = 1.0f, fParallel = 0.95f;
        EXPECT_NEAR(x.At(2, Kelto_LightCoefficients::TERM_CONSTANT), (fSphere + fParallel) * fCONSTANT_SCALE, 1e-5f);
        EXPECT_NEAR(x.At(2, Kelto_LightCoefficients::TERM_Z), (fSphere - fParallel) * fTERM_SCALE, 1e-5f);
        EXPECT_EQ(x.At(2, Kelto_LightCoefficients::TERM_X), 0.0f);
    }
    {
        // Only the light behind the camera reaches this point: 5 away at radius 10 gives 0.5, and
        // the light lies towards -y. The parallel light is just over 100 away, past its radius.
        const Kelto_LightCoefficients x = Kelto_Lighting::AddDynamicLights(Kelto_Vector_3(0.0f, 5.0f, -100.0f));
        EXPECT_NEAR(x.At(0, Kelto_LightCoefficients::TERM_Y), -0.5f * fTERM_SCALE, 1e-5f);
    }
    {
        // At a light's own position: full strength, no direction, and no NaN.
        const Kelto_LightCoefficients x = Kelto_Lighting::AddDynamicLights(Kelto_Vector_3(0.0f, 0.0f, 10.0f));
        // The offset to the light has length 0 here, so normalising it without a check would
        // divide 0 by 0.
        for (f32 f : x.m_afValue)
            EXPECT_FALSE(std::isnan(f));
        // The sphere gives its full 2 to the constant term and nothing to the axes. The parallel
        // light is 10 away, 1 - 10/100 = 0.9, and is alone in TERM_Z.
        EXPECT_NEAR(x.At(0, Kelto_LightCoefficients::TERM_CONSTANT), (2.0f + 0.9f) * fCONSTANT_SCALE, 1e-5f);
        EXPECT_NEAR(x.At(0, Kelto_LightCoefficients::TERM_Z), -0.9f * fTERM_SCALE, 1e-5f);
    }

    // Switched off or filtered by a toggle: nothing.
    m_xWorld.NextFrame();
    pxParallel->SetAsActive(false);
    Kelto_Photon_System::SetLightTypeToggle(Kelto_Photon_System::LIGHT_TYPE_SPHERE, false);
    UpdateTree();
    const Kelto_LightCoefficients xNone = Kelto_Lighting::AddDynamicLights(Kelto_Vector_3(0.0f, 0.0f, 5.0f));
    for (f32 f : xNone.m_afValue)
        EXPECT_EQ(f, 0.0f);
    // The toggle belongs to the system and not to a light, so it has to be put back for whatever
    // follows.
    Kelto_Photon_System::SetLightTypeToggle(Kelto_Photon_System::LIGHT_TYPE_SPHERE, true);

    // A set change since the last update: no dynamic part, and nothing reported.
    m_xWorld.NextFrame();
    Kelto_TestAssertCapture xAsserts;
    // This light would reach the point, 1 away at radius 3, and so would the sphere at z = 10. The
    // zeros show that a stale tree is not consulted at all, not even for the lights it already
    // holds.
    MakeSphereLight(Kelto_Vector_3(0.0f, 0.0f, 4.0f), 3.0f);
    const Kelto_LightCoefficients xStale = Kelto_Lighting::AddDynamicLights(Kelto_Vector_3(0.0f, 0.0f, 5.0f));
    for (f32 f : xStale.m_afValue)
        EXPECT_EQ(f, 0.0f);
    // GetPhotonBVH reports a stale tree as a code bug, so the point lookup must get by without
    // triggering that report.
    EXPECT_EQ(xAsserts.Count(), 0u) << xAsserts.Text();
    (void)pxSphere;
    (void)pxBehind;
}
