/*
 * Checks the light shaft system: the bounds worked out from a shaft's fields, culling and
 * submission during a render, the handling of handles on destruction, and the vertices of the cone
 * mesh. Tests create shafts through the static system, change them through fields or setters, and
 * run a frame that steps the clock and then renders. What was submitted is read from the recording
 * hooks, and sightings come through an observer. The fixture starts the console and the profiler
 * before the clock and the system, and takes them down in the opposite order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "kelto/independent/debugging/kelto_cpuprofile.h"
#include "kelto/independent/entity/lightshaft/kelto_lightshaft_objects.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/specialfx/kelto_dynamicbvh_pooltree.h"
#include "kelto/independent/specialfx/kelto_lightshaft_system.h"
#include "tests/kelto/independent/specialfx/kelto_specialfx_test_hooks.h"
#include "tests/support/kelto_test_asserts.h"
#include "tests/support/kelto_test_clock.h"

namespace
{
typedef Kelto_LightShaft_System Shafts;

// Keeps the addresses of the shafts reported visible, in the order of the reports. It owns none of
// them, so the list must not be followed once a shaft has been destroyed.
struct ShaftSightings : public Kelto_LightShaft_Observer
{
    void OnLightShaftVisible(Kelto_LightShaft& rxShaft) override { m_apxSeen.push_back(&rxShaft); }
    std::vector<const Kelto_LightShaft*> m_apxSeen;
};

// Compares with a tolerance because boxes built from rotated corners carry rounding from the sine
// and cosine; the boxes that are not rotated are compared exactly.
void ExpectBoxNear(const Kelto_Bounding_Box& a, const Kelto_Bounding_Box& b)
{
    EXPECT_NEAR(a.MinX, b.MinX, 1e-4f);
    EXPECT_NEAR(a.MaxX, b.MaxX, 1e-4f);
    EXPECT_NEAR(a.MinY, b.MinY, 1e-4f);
    EXPECT_NEAR(a.MaxY, b.MaxY, 1e-4f);
    EXPECT_NEAR(a.MinZ, b.MinZ, 1e-4f);
    EXPECT_NEAR(a.MaxZ, b.MaxZ, 1e-4f);
}

class LightShaftSystemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Kelto_CommandConsole::Initialise();
        Kelto_CPUProfile::Initialise();
        m_pxClock.reset(new Kelto_TestClock);
        // Shafts at -50 and 50 lie inside this view, and one at -5000 lies outside it.
        m_xHooks.SetCubeView(1000.0f);
        Shafts::Initialise();
        // Taking the record here also empties it, so a test sees only its own calls.
        EXPECT_EQ(m_xHooks.Take(), std::vector<std::string>{"shaft initialise"});
    }
    void TearDown() override
    {
        Shafts::Shutdown();
        // The clock goes before the console because its timers registered variables there.
        m_pxClock.reset();
        Kelto_CPUProfile::Shutdown();
        Kelto_CommandConsole::Shutdown();
    }
    // Rendering also clears the system's changed flag, which creating a shaft sets. The hooks'
    // record is left for the caller to take.
    void NextFrame()
    {
        m_pxClock->StepFrames(1);
        Shafts::Render();
    }

    // Made once the console is there: the timers register their variables.
    std::unique_ptr<Kelto_TestClock> m_pxClock;
    SpecialFXRecordingHooks m_xHooks;
};
} // namespace

TEST_F(LightShaftSystemTest, BoundsHoldTheSourceMinimumsAndTheRotatedLocalBox)
{
    Kelto_LightShaft* pxShaft = Shafts::CreateLightShaft();
    ASSERT_NE(pxShaft, nullptr);
    EXPECT_EQ(pxShaft->m_iHandle, 0);
    EXPECT_TRUE(Shafts::HasChanged());
    EXPECT_EQ(pxShaft->m_fEndRadius, 2.5f);
    EXPECT_EQ(pxShaft->m_fEndDistance, 10.0f);
    EXPECT_EQ(pxShaft->m_xEndColour.a, 1.0f);
    EXPECT_EQ(pxShaft->m_aiTexture[1], -1);
    EXPECT_EQ(pxShaft->m_afTextureValues[1], 1.0f);
    EXPECT_EQ(pxShaft->m_afTextureValues[2], 0.0f);
    EXPECT_EQ(pxShaft->m_afRenderValues[0], 150.0f);
    EXPECT_EQ(pxShaft->m_afRenderValues[3], 10.0f);
    EXPECT_EQ(pxShaft->m_fSourceValue, 0.6f);
    EXPECT_TRUE(pxShaft->m_bEnabled);
    EXPECT_EQ(Shafts::GetLightShaft(0), pxShaft);

    // Every radius and distance 0: the source size and length still give a box.
    pxShaft->m_fStartRadius = pxShaft->m_fEndRadius = 0.0f;
    pxShaft->m_fStartDistance = pxShaft->m_fEndDistance = 0.0f;
    pxShaft->m_xPosition = Kelto_Vector_3(10.0f, 0.0f, 0.0f);
    pxShaft->UpdateBounds();
    // Both radii are 0, so the half width of 3 around x = 10 comes from the source size, giving 7
    // to 13. The z range of 0 to 2 likewise comes from the source length, since both distances are
    // 0.
    EXPECT_EQ(pxShaft->m_xBounds, Kelto_Bounding_Box(7.0f, 13.0f, -3.0f, 3.0f, 0.0f, 2.0f));

    // Rotated a quarter turn about x and then an eighth about the new z: the bounds are the
    // box around the rotated local box (wider than the rotated cone itself).
    pxShaft->m_fStartRadius = 1.0f;
    pxShaft->m_fEndRadius = 5.0f;
    pxShaft->m_fStartDistance = 1.0f;
    pxShaft->m_fEndDistance = 8.0f;
    pxShaft->m_xPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    // The angle is a quarter of pi, an eighth of a turn.
    const f32 c = std::cos(0.785398163f);
    const f32 s = std::sin(0.785398163f);
    const Kelto_Matrix_3x3 xAboutX(1, 0, 0, 0, 0, -1, 0, 1, 0);
    const Kelto_Matrix_3x3 xAboutZ(c, -s, 0, s, c, 0, 0, 0, 1);
    pxShaft->m_xOrientation = xAboutZ * xAboutX;
    pxShaft->UpdateBounds();
    Kelto_Bounding_Box xExpected;
    // The eight corners of the local box: its half width is the larger radius, 5, and it runs in z
    // from the start distance 1 to the end distance 8. Each corner goes through the shaft's own
    // orientation before the expected box encloses it.
    for (f32 x : {-5.0f, 5.0f})
        for (f32 y : {-5.0f, 5.0f})
            for (f32 z : {1.0f, 8.0f})
                xExpected.Enclose(Kelto_Vector_3(x, y, z) * pxShaft->m_xOrientation);
    ExpectBoxNear(pxShaft->m_xBounds, xExpected);
    // Turned an eighth about its axis, the end square's corner reaches 5 * sqrt 2 where the
    // cone's end circle of radius 5 would reach 5.
    pxShaft->m_xOrientation = xAboutZ;
    pxShaft->UpdateBounds();
    // The corner (5, 5) is turned onto an axis and lands at about 7.07.
    EXPECT_NEAR(pxShaft->m_xBounds.MaxX, 5.0f * std::sqrt(2.0f), 1e-4f);
    EXPECT_NEAR(pxShaft->m_xBounds.MinY, -5.0f * std::sqrt(2.0f), 1e-4f);

    // The entities' setters end by bounding the shaft again.
    pxShaft->SetPosition(Kelto_Vector_3(0.0f, 100.0f, 0.0f));
    // No call to UpdateBounds stands between the setter and this check. The shaft is still turned
    // by an eighth, so the lower edge is about 100 - 7.07 = 92.93.
    EXPECT_NEAR(pxShaft->m_xBounds.MinY, 100.0f - 5.0f * std::sqrt(2.0f), 1e-3f);
    pxShaft->SetOrientation(Kelto_Matrix_3x3(1, 0, 0, 0, 1, 0, 0, 0, 1));
    // The position set before is kept: y runs from 100 - 5 to 100 + 5. Without the rotation the
    // box is exact, so no tolerance is needed.
    EXPECT_EQ(pxShaft->m_xBounds, Kelto_Bounding_Box(-5.0f, 5.0f, 95.0f, 105.0f, 1.0f, 8.0f));
}

TEST_F(LightShaftSystemTest, DisabledShaftsAreCulledButNeitherReportedNorSubmitted)
{
    ShaftSightings xObserver;
    Kelto_LightShaft* pxOn = Shafts::CreateLightShaft();
    Kelto_LightShaft* pxOff = Shafts::CreateLightShaft();
    pxOn->SetPosition(Kelto_Vector_3(-50.0f, 0.0f, 0.0f));
    pxOff->SetPosition(Kelto_Vector_3(50.0f, 0.0f, 0.0f));
    pxOn->m_pxObserver = pxOff->m_pxObserver = &xObserver;
    // Hiding a shaft does not take it out of the tree: it still counts as a leaf and is still
    // asked about, but is then skipped.
    pxOff->SetVisible(false);
    NextFrame();
    EXPECT_EQ(m_xHooks.Take(), (std::vector<std::string>{"shafts begin", "shaft at -50 0 0", "shafts end"}));
    EXPECT_EQ(xObserver.m_apxSeen, std::vector<const Kelto_LightShaft*>{pxOn});
    EXPECT_EQ(Shafts::GetTree().GetNumLeaves(), 2u);
    EXPECT_EQ(m_xHooks.m_uVisibilityAsks, 3u) << "the root and both leaves";

    // Outside the view the enabled one is culled too; with flag 15 off nothing runs.
    pxOn->SetPosition(Kelto_Vector_3(-5000.0f, 0.0f, 0.0f));
    NextFrame();
    // The begin and end calls are made even when no shaft passes the culling.
    EXPECT_EQ(m_xHooks.Take(), (std::vector<std::string>{"shafts begin", "shafts end"}));
    // The flag needs no restoring, because the hooks belong to the fixture object and googletest
    // makes a new one for each test.
    m_xHooks.m_uStaticFlags &= ~(1u << 15);
    NextFrame();
    EXPECT_TRUE(m_xHooks.Take().empty());
}

TEST_F(LightShaftSystemTest, DestroyFreesOnlyTheRecordItWasGiven)
{
    Kelto_LightShaft* pxShaft = Shafts::CreateLightShaft();
    // This render clears the flag set by the creation, so the checks for false below show that a
    // refused destroy leaves it alone.
    NextFrame();
    ASSERT_FALSE(Shafts::HasChanged());
    Kelto_TestAssertCapture xAsserts;
    Shafts::DestroyLightShaft(nullptr);
    EXPECT_EQ(xAsserts.Count(), 0u);
    EXPECT_FALSE(Shafts::HasChanged());

    // A copy names the same handle: freeing it would free the shaft under its owner.
    Kelto_LightShaft xStranger = *pxShaft;
    // The handle is valid and names a live shaft, so only the comparison of addresses tells the
    // copy from the owner's record.
    Shafts::DestroyLightShaft(&xStranger);
    EXPECT_TRUE(xAsserts.Has("pointer mismatch")) << xAsserts.Text();
    EXPECT_EQ(Shafts::GetLightShaft(0), pxShaft);
    EXPECT_FALSE(Shafts::HasChanged());
    EXPECT_NE(Shafts::CreateLightShaft(), pxShaft) << "the owner's handle is still taken";

    // A shaft that the system did not create carries an invalid handle, and destroying it is
    // reported too.
    Kelto_LightShaft xUnowned;
    Shafts::DestroyLightShaft(&xUnowned);
    EXPECT_TRUE(xAsserts.Has("invalid handle"));
    EXPECT_EQ(Shafts::GetLightShaft(KELTO_INVALID_HANDLE), nullptr);
    EXPECT_TRUE(xAsserts.Has("Invalid handle!"));

    Shafts::DestroyLightShaft(pxShaft);
    EXPECT_TRUE(Shafts::HasChanged());
    EXPECT_EQ(Shafts::GetLightShaft(0), nullptr);

    // The light-shaft entities' objects are the system's shafts while it runs.
    Kelto_LightShaft_Objects* pxObjects = Kelto_LightShaft_Objects::Get();
    ASSERT_NE(pxObjects, nullptr);
    Kelto_LightShaft_Object* pxObject = pxObjects->CreateLightShaft();
    // Handle 0 was freed above and is given out again, so the object made through the interface is
    // the system's shaft 0.
    ASSERT_EQ(pxObject, Shafts::GetLightShaft(0));
    Kelto_LightShaft_Shape xShape;
    xShape.m_fNearHalfWidth = 0.5f;
    xShape.m_fFarHalfWidth = 4.0f;
    xShape.m_fFarDistance = 6.0f;
    xShape.m_afShaftValues[0] = 100.0f;
    xShape.m_afShaftValues[4] = 0.25f;
    xShape.m_fMinNearHalfWidth = 1.0f;
    // The shape's values are spread over the shaft's fields: value 0 becomes render value 0 and
    // value 4 the source value.
    pxObject->SetShape(xShape);
    const Kelto_LightShaft* pxAsShaft = Shafts::GetLightShaft(0);
    EXPECT_EQ(pxAsShaft->m_afRenderValues[0], 100.0f);
    EXPECT_EQ(pxAsShaft->m_fSourceValue, 0.25f);
    // SetShape bounds the shaft as well. The far half width of 4 exceeds both the near 0.5 and the
    // minimum 1, and the far distance gives z its end at 6.
    EXPECT_EQ(pxAsShaft->m_xBounds, Kelto_Bounding_Box(-4.0f, 4.0f, -4.0f, 4.0f, 0.0f, 6.0f));
    pxObjects->DestroyLightShaft(pxObject);
    EXPECT_EQ(Shafts::GetLightShaft(0), nullptr);

    // Stopped, the system takes its objects away; a reset then reports.
    Shafts::Shutdown();
    EXPECT_EQ(Kelto_LightShaft_Objects::Get(), nullptr);
    Shafts::Reset();
    EXPECT_TRUE(xAsserts.Has("Reset called when not Initialised - crash imminent."));
    // Starts the system again so that TearDown has a running one to shut down.
    Shafts::Initialise();
}

TEST_F(LightShaftSystemTest, TheConeMeshWritesTwoJoinVerticesPerRing)
{
    const u32 uSegments = 4;
    const u32 uRings = 2;
    // Five positions around the ring, the first one repeated to close it, with a lower and an
    // upper vertex each, plus the two join vertices: 2 * 5 + 2 = 12.
    const u32 uPerRing = 2 * (uSegments + 1) + 2;
    ASSERT_EQ(Shafts::GetConeMeshVertexCount(uSegments, uRings), uRings * uPerRing);
    // Seven floats more than the mesh needs, filled with a marker value, reveal a write past its
    // end.
    std::vector<f32> af(Shafts::GetConeMeshVertexCount(uSegments, uRings) * Shafts::CONE_VERTEX_FLOATS + 7, -9.0f);
    Shafts::BuildConeMesh(uSegments, uRings, af.data());
    EXPECT_EQ(af[af.size() - 7], -9.0f) << "nothing written past the mesh";
    auto Vertex = [&](u32 u) { return std::vector<f32>(af.begin() + u * 7, af.begin() + u * 7 + 7); };
    auto Near = [](const std::vector<f32>& a, const std::vector<f32>& b) {
        for (size_t u = 0; u < a.size(); ++u)
            if (std::fabs(a[u] - b[u]) > 1e-5f)
                return false;
        return true;
    };
    // Sine and cosine of 45 degrees, which is half a segment when four segments make a turn.
    const f32 r = std::sqrt(0.5f);
    struct Case
    {
        u32 uVertex;
        std::vector<f32> afExpected;
    };
    // The fourth float is the fraction of a turn, and the first two are its sine and cosine: 0.25
    // gives (1, 0), and 0.125 gives (r, r). At the end of a ring the fraction runs on to 1.125
    // while the position wraps. Drawn as one strip, the doubled vertices give triangles without
    // area, which lead from ring to ring.
    const std::vector<Case> axCases = {
        // The even ring: its lower vertex twice, then the upper half a segment on.
        {0, {0, 1, 0, 0, 0, 1, 0}},
        {1, {0, 1, 0, 0, 0, 1, 0}},
        {2, {r, r, 0, 0.125f, 0.5f, 0.5f, 0.5f}},
        {3, {1, 0, 0, 0.25f, 0, 1, 0}},
        // Its last upper vertex twice (the angle wraps to the first segment).
        {uPerRing - 2, {r, r, 0, 1.125f, 0.5f, 0.5f, 0.5f}},
        {uPerRing - 1, {r, r, 0, 1.125f, 0.5f, 0.5f, 0.5f}},
        // The odd ring: the lower vertex half a segment back, the upper on the segment.
        {uPerRing, {-r, r, 0, -0.125f, 0.5f, 0.5f, 0.5f}},
        {uPerRing + 1, {-r, r, 0, -0.125f, 0.5f, 0.5f, 0.5f}},
        {uPerRing + 2, {0, 1, 0, 0, 1, 0, 1}},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.uVertex);
        EXPECT_TRUE(Near(Vertex(c.uVertex), c.afExpected)) << ::testing::PrintToString(Vertex(c.uVertex));
    }
}
