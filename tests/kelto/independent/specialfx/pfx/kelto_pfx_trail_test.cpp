/*
 * Checks how a trail gathers elements, ages, and turns into a strip of vertices for drawing. A
 * trail is a bounded list whose newest element follows the moving point until a segment or time
 * slice is full; then it is pinned and a new head starts, with the oldest element dropped when
 * there is no room. The release timer holds the share of the slice already used. Trail sources
 * drive trails through Move and Update, and BuildStrip hands the result to callbacks, which a
 * recorder stands in for. Expected numbers rest on a fixed frame of 1/8 s, set up by the fixture.
 */
#include <gtest/gtest.h>

#include <vector>

#include "kelto/independent/camera/kelto_camera.h"
#include "kelto/independent/core/kelto_spline.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_effect.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_effect_template.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_system.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_templatestorage.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_trail.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_trail_template.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_clock.h"

namespace pfx_trail_test
{
using Trail = Kelto_PFX_Trail;

const u32 uEFFECT = 0x51A7B1B8u;
const u32 uTRAIL = 0x51A7B1B9u;
const Kelto_Matrix_3x3 xIDENTITY(1, 0, 0, 0, 1, 0, 0, 0, 1);

Kelto_Vector_3 X(float f)
{
    return Kelto_Vector_3(f, 0.0f, 0.0f);
}

// Index 0 is the oldest element and the last index the head, so the result can be compared with a
// list in order of travel.
std::vector<float> Xs(const Trail& rxTrail)
{
    std::vector<float> afX;
    for (u32 u = 0; u < rxTrail.GetElements().GetSize(); ++u)
        afX.push_back(rxTrail.GetElements()[u].m_xPosition.x);
    return afX;
}

class PFXTrailTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Kelto_PFX_System::Initialise();
        // Sets the frame time that time-based trails and ageing read. An eighth is exact in
        // binary, which lets some tests compare sums of it for equality.
        m_xClock.StepFrames(1, 0.125f);
        // Drops reports raised during set-up, so a test sees just its own.
        m_xAsserts.Clear();
    }
    void TearDown() override
    {
        // Running effects go before the templates they were made from, and the system itself is
        // shut down after both.
        Kelto_PFX_System::ClearAll();
        Kelto_PFX_System::UnloadTemplates();
        Kelto_PFX_System::Shutdown();
        Kelto_PFX_Effect::SetSourceFactory(nullptr);
    }

    Kelto_TestClock m_xClock;
    Kelto_TestAssertCapture m_xAsserts;
    Kelto_PFX_Trail_Template m_xTemplate;
};

class TestEffect : public Kelto_PFX_Effect
{
public:
    TestEffect() : Kelto_PFX_Effect(uEFFECT, 0, 12401) {}
};
} // namespace pfx_trail_test

namespace pfx_trail_test
{
TEST_F(PFXTrailTest, DefaultTemplatesHoldElevenElementsAndATwelfthDropsTheOldest)
{
    for (u32 uFlags : {0u, (u32)Trail::FLAG_DISTANCE_BASED})
    {
        m_xTemplate.m_uFlags = uFlags;
        EXPECT_EQ(Trail::GetCapacityFor(m_xTemplate), 11u) << uFlags;
    }

    m_xTemplate.m_uFlags = Trail::FLAG_DISTANCE_BASED;
    Trail xTrail(&m_xTemplate);
    // Reset leaves one element at the start point, so ten more points fill the eleven places
    // exactly.
    xTrail.Reset(X(0.0f), Kelto_Vector_3(0, 0, 0));
    for (int i = 1; i <= 10; ++i)
        xTrail.AddPoint(X((float)i), nullptr);
    EXPECT_EQ(Xs(xTrail), std::vector<float>({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    xTrail.AddPoint(X(11.0f), nullptr);
    EXPECT_EQ(Xs(xTrail), std::vector<float>({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
}

TEST_F(PFXTrailTest, DistanceTrailsPinAnElementEverySegmentAndKeepTheRemainder)
{
    m_xTemplate.m_uFlags = Trail::FLAG_DISTANCE_BASED;
    Trail xTrail(&m_xTemplate);
    xTrail.Reset(X(0.0f), Kelto_Vector_3(0, 0, 0));
    // One element and no move: nothing is added.
    xTrail.AddPoint(X(0.0f), nullptr);
    EXPECT_EQ(Xs(xTrail), std::vector<float>({0}));
    // Half a segment pins nothing: the head stands at 0.5 and the timer holds that half. The next
    // point moves this head on, which is why 0.5 is gone from the list afterwards.
    xTrail.AddPoint(X(0.5f), nullptr);
    EXPECT_EQ(Xs(xTrail), std::vector<float>({0, 0.5f}));
    EXPECT_FLOAT_EQ(xTrail.GetReleaseTimer(), 0.5f);
    // 2.5 segments from the last pinned element: two pinned, at 1 and 2.
    xTrail.AddPoint(X(2.5f), nullptr);
    const std::vector<float> afX = Xs(xTrail);
    ASSERT_EQ(afX.size(), 4u);
    EXPECT_FLOAT_EQ(afX[1], 1.0f);
    EXPECT_FLOAT_EQ(afX[2], 2.0f);
    EXPECT_FLOAT_EQ(afX[3], 2.5f);
    // 2.5 segments less the two pinned ones leaves 0.5, carried over so that spacing stays even
    // whatever the step size.
    EXPECT_FLOAT_EQ(xTrail.GetReleaseTimer(), 0.5f);
}

TEST_F(PFXTrailTest, TimeTrailsPinOnlyOnceTheTimerPassesOne)
{
    // Two elements a second over 1/8 s frames... four frames fill one slice exactly.
    m_xTemplate.m_fElementsPerSecond = 2.0f;
    Trail xTrail(&m_xTemplate);
    xTrail.Reset(X(0.0f), Kelto_Vector_3(0, 0, 0));
    // The clock is not stepped between these calls, so each adds the same frame: 0.125 s * 2
    // elements a second = 0.25.
    xTrail.AddPoint(X(1.0f), nullptr);
    EXPECT_FLOAT_EQ(xTrail.GetReleaseTimer(), 0.25f);
    for (int i = 2; i <= 4; ++i)
        xTrail.AddPoint(X((float)i), nullptr);
    // At exactly 1 the slice is full but nothing is pinned yet; the head has merely moved from 1
    // to 4. The fifth point takes the timer to 1.25, pins the element at 4 and leaves 0.25.
    EXPECT_EQ(xTrail.GetReleaseTimer(), 1.0f);
    EXPECT_EQ(Xs(xTrail), std::vector<float>({0, 4}));
    xTrail.AddPoint(X(5.0f), nullptr);
    EXPECT_FLOAT_EQ(xTrail.GetReleaseTimer(), 0.25f);
    EXPECT_EQ(xTrail.GetElements().GetSize(), 3u);
}

TEST_F(PFXTrailTest, SetPathKeepsWhatFitsWithZeroSidesAndAFullTimer)
{
    Trail xTrail(&m_xTemplate);
    // The start point and the side set here must both disappear: SetPath replaces the list, and
    // null sides become zero vectors and not the old side.
    xTrail.Reset(X(-1.0f), Kelto_Vector_3(0, 0, 1));
    std::vector<Kelto_Vector_3> axPath;
    // Four more points than the eleven places. The first eleven are kept and the rest dropped,
    // with a report.
    for (int i = 0; i < 15; ++i)
        axPath.push_back(X((float)i));
    xTrail.SetPath(axPath.data(), (u32)axPath.size(), nullptr);
    EXPECT_TRUE(m_xAsserts.Has("Too many positions passed to SetPath"));
    EXPECT_EQ(Xs(xTrail), std::vector<float>({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    for (u32 u = 0; u < xTrail.GetElements().GetSize(); ++u)
        EXPECT_EQ(xTrail.GetElements()[u].m_xSide, Kelto_Vector_3(0, 0, 0));
    EXPECT_EQ(xTrail.GetReleaseTimer(), 1.0f);
}

TEST_F(PFXTrailTest, TrailsAgeByTheirLifetimeAndNeverWithoutOne)
{
    struct Case
    {
        float fLifetime;
        bool bRun;
        float fAge;
    };
    // Age is a share of the lifetime: ten frames of 0.125 s over 1 s give 1.25. Without a positive
    // lifetime the age stays 0, so such a trail does not finish by itself.
    const Case axCases[] = {{1.0f, true, 1.25f}, {1.0f, false, 0.0f}, {0.0f, true, 0.0f}, {-1.0f, true, 0.0f}};
    for (const Case& xCase : axCases)
    {
        m_xTemplate.m_fLifetime = xCase.fLifetime;
        Trail xTrail(&m_xTemplate);
        for (int i = 0; i < 10; ++i)
            xTrail.UpdateAge(xCase.bRun);
        EXPECT_FLOAT_EQ(xTrail.GetAge(), xCase.fAge) << xCase.fLifetime << " " << xCase.bRun;
        // Finished means past 1; a trail whose age is exactly 1 still lives.
        EXPECT_EQ(xTrail.IsFinished(), xCase.fAge > 1.0f);
    }
}

TEST_F(PFXTrailTest, PathsBuiltFromSplinesAndRaysTakeASegmentPerElement)
{
    struct Case
    {
        float fLength;
        u32 uElements;
        float fTimer;
    };
    // Segment length 1: a short track gives its two ends and the share of a segment.
    const Case axCases[] = {{0.4f, 2, 0.4f}, {3.0f, 4, 0.0f}, {2.5f, 4, 0.0f}};
    for (const Case& xCase : axCases)
    {
        SCOPED_TRACE(xCase.fLength);
        const Kelto_Vector_3 axPoints[2] = {X(0.0f), X(xCase.fLength)};
        Kelto_Spline xSpline;
        xSpline.SetControlPoints(2, axPoints);
        Trail xFromSpline(&m_xTemplate);
        xFromSpline.BuildFromSpline(&xSpline);
        EXPECT_EQ(xFromSpline.GetElements().GetSize(), xCase.uElements);
        EXPECT_FLOAT_EQ(xFromSpline.GetReleaseTimer(), xCase.fTimer);
        // A wider tolerance than for the ray, as this point comes out of a spline evaluation.
        EXPECT_NEAR(xFromSpline.GetNewestElement()->m_xPosition.x, xCase.fLength, 1e-4f);

        Trail xFromRay(&m_xTemplate);
        xFromRay.BuildFromRay(X(0.0f), X(1.0f), xCase.fLength);
        EXPECT_EQ(xFromRay.GetElements().GetSize(), xCase.uElements);
        EXPECT_FLOAT_EQ(xFromRay.GetReleaseTimer(), xCase.fTimer);
        EXPECT_FLOAT_EQ(xFromRay.GetNewestElement()->m_xPosition.x, xCase.fLength);
    }
    Trail xNoSpline(&m_xTemplate);
    // A null spline is reported and the call returns, so the caller need not check first.
    xNoSpline.BuildFromSpline(nullptr);
    EXPECT_TRUE(m_xAsserts.Has("Missing spline"));
}

TEST_F(PFXTrailTest, CapacitiesFromTemplateDataAreHeldAndANonPositiveSegmentPinsNothing)
{
    struct Case
    {
        const char* szName;
        u32 uFlags;
        float fSegment;
        float fElementsPerSecond;
        u32 uCapacity;
    };
    // Capacity follows from template values, so extreme ones are held between the two limits: a
    // segment of 1.0e-6 would otherwise ask for a huge ring, and one of 0 would mean a division by
    // zero.
    const Case axCases[] = {
        {"no segment", Trail::FLAG_DISTANCE_BASED, 0.0f, 10.0f, Trail::MIN_CAPACITY},
        {"negative segment", Trail::FLAG_DISTANCE_BASED, -1.0f, 10.0f, Trail::MIN_CAPACITY},
        {"tiny segment", Trail::FLAG_DISTANCE_BASED, 1.0e-6f, 10.0f, Trail::MAX_CAPACITY},
        {"flood of elements", 0, 1.0f, 1.0e9f, Trail::MAX_CAPACITY},
    };
    for (const Case& xCase : axCases)
    {
        SCOPED_TRACE(xCase.szName);
        // A new template for each case, because reports are limited per template. It is named
        // after the case so that its report can be counted by that text.
        Kelto_PFX_Trail_Template xTemplate;
        xTemplate.m_xName = xCase.szName;
        xTemplate.m_uFlags = xCase.uFlags;
        xTemplate.m_fSegmentLength = xCase.fSegment;
        xTemplate.m_fElementsPerSecond = xCase.fElementsPerSecond;
        Kelto_TestAssertCapture xAsserts;
        Trail xFirst(&xTemplate);
        Trail xSecond(&xTemplate);
        EXPECT_EQ(xFirst.GetElements().GetCapacity(), xCase.uCapacity);
        // One report per template, however many trails it makes.
        EXPECT_EQ(xAsserts.Count(xCase.szName), 1u) << xAsserts.Text();
        if (xCase.fSegment <= 0.0f)
        {
            xFirst.Reset(X(0.0f), Kelto_Vector_3(0, 0, 0));
            xFirst.AddPoint(X(1.0f), nullptr);
            xFirst.AddPoint(X(50.0f), nullptr);
            // With no usable segment length there is nothing to measure pins by, so the head alone
            // moves, from 1 to 50.
            EXPECT_EQ(Xs(xFirst), std::vector<float>({0, 50}));
        }
    }
}

TEST_F(PFXTrailTest, RemovingATrailKeepsTheOrderAndStoresItBehindTheActiveOnes)
{
    Kelto_PFX_Effect_Template* pxEffect = new Kelto_PFX_Effect_Template();
    Kelto_PFX_EffectTemplateStorage::Get().Add(uEFFECT, pxEffect, "pfxtrail_effect");
    Kelto_PFX_Trail_Template* pxTemplate = new Kelto_PFX_Trail_Template();
    Kelto_PFX_TrailTemplateStorage::Get().Add(uTRAIL, pxTemplate, "pfxtrail_trail");
    TestEffect* pxOwner = new TestEffect();
    // The source gets just the hash of its trail template, so the template has to be in the store
    // by now. Construction already starts one trail.
    Kelto_PFX_TrailSource xSource(pxOwner, X(0.0f), xIDENTITY, uTRAIL);
    EXPECT_EQ(xSource.GetNumActiveTrails(), 1u);
    // Makes room for three trails. One more than fits is reported and not added, as the count of 2
    // after the removal confirms.
    xSource.CreateTrails(3);
    for (int i = 0; i < 3; ++i)
        xSource.AddTrail(X((float)i));
    xSource.AddTrail(X(9.0f));
    EXPECT_TRUE(m_xAsserts.Has("Too many trails"));
    Trail* pxA = xSource.GetTrail(0);
    Trail* pxB = xSource.GetTrail(1);
    Trail* pxC = xSource.GetTrail(2);
    xSource.RemoveTrail(1);
    EXPECT_EQ(xSource.GetNumActiveTrails(), 2u);
    EXPECT_EQ(xSource.GetTrail(0), pxA);
    EXPECT_EQ(xSource.GetTrail(1), pxC);
    // The removed trail is not destroyed: it moves behind the two active ones, where index 2 still
    // reaches it. The others close up in order, and pointers to them stay valid.
    EXPECT_EQ(xSource.GetTrail(2), pxB);
    EXPECT_TRUE(xSource.HasParticles());
    xSource.ClearTrails();
    EXPECT_FALSE(xSource.HasParticles());
}

TEST_F(PFXTrailTest, AStandaloneTrailFollowsItsSourceUntilItsLifetimeEndsAndAPathStopsTheFollowing)
{
    Kelto_PFX_Effect_Template* pxEffect = new Kelto_PFX_Effect_Template();
    Kelto_PFX_EffectTemplateStorage::Get().Add(uEFFECT, pxEffect, "pfxtrail_effect");
    Kelto_PFX_Trail_Template* pxTemplate = new Kelto_PFX_Trail_Template();
    pxTemplate->m_uFlags = Trail::FLAG_DISTANCE_BASED;
    // Half a second is four frames, so each Update adds 0.25 to the age.
    pxTemplate->m_fLifetime = 0.5f;
    Kelto_PFX_TrailTemplateStorage::Get().Add(uTRAIL, pxTemplate, "pfxtrail_trail");
    TestEffect* pxOwner = new TestEffect();
    Kelto_PFX_TrailSource xSource(pxOwner, X(0.0f), xIDENTITY, uTRAIL);
    for (int i = 1; i <= 3; ++i)
    {
        m_xClock.StepFrames(1, 0.125f);
        // Move just gives the source its new place; the point joins the trail in Update. Each step
        // is one segment long and therefore pins an element.
        xSource.Move(X((float)i), nullptr, false);
        xSource.Update(true, nullptr);
        ASSERT_TRUE(xSource.HasParticles());
    }
    EXPECT_EQ(Xs(*xSource.GetTrail(0)), std::vector<float>({0, 1, 2, 3}));
    // The side vector is the orientation's second column.
    EXPECT_EQ(xSource.GetTrail(0)->GetNewestElement()->m_xSide, Kelto_Vector_3(0, 1, 0));
    // Three updates brought the age to 0.75. The fourth makes it exactly 1, which is not yet
    // finished, and the fifth makes it 1.25. The source stands still meanwhile.
    m_xClock.StepFrames(1, 0.125f);
    xSource.Update(true, nullptr);
    m_xClock.StepFrames(1, 0.125f);
    xSource.Update(true, nullptr);
    EXPECT_FALSE(xSource.HasParticles());
    // Restarted, it follows again; given a path, it keeps the path.
    xSource.Restart();
    EXPECT_TRUE(xSource.HasParticles());
    const Kelto_Vector_3 axPath[3] = {X(10.0f), X(11.0f), X(12.0f)};
    xSource.SetPath(axPath, 3, nullptr);
    EXPECT_TRUE(xSource.IsPathSet());
    // Without the path, this move would add a point at 20 during the next Update.
    xSource.Move(X(20.0f), nullptr, false);
    m_xClock.StepFrames(1, 0.125f);
    xSource.Update(true, nullptr);
    EXPECT_EQ(Xs(*xSource.GetTrail(0)), std::vector<float>({10, 11, 12}));
}

// What a renderer would be handed: the room asked for and every drawn element.
struct StripRecorder
{
    struct Vertex
    {
        Kelto_Vector_3 xPosition;
        Kelto_Vector_3 xSide;
        float fParameter;
        float fAge;
    };
    // Static, with the recorder passed through pUser, because BuildStrip takes plain function
    // pointers. The request is noted before the answer, so a refusal is on record too.
    static uintptr_t Allocate(void* pUser, u32 uVertices, u32 uMask)
    {
        StripRecorder& rxThis = *static_cast<StripRecorder*>(pUser);
        rxThis.auAsked.push_back(uVertices);
        rxThis.auMasks.push_back(uMask);
        return rxThis.uHandle;
    }
    static void Emit(void* pUser, const Kelto_Vector_3& xPosition, const Kelto_Vector_3& xSide, float fParameter, float fAge)
    {
        static_cast<StripRecorder*>(pUser)->axVertices.push_back({xPosition, xSide, fParameter, fAge});
    }
    uintptr_t Build(const Trail& rxTrail, u32 uMask, u32 uFacing = 0)
    {
        return rxTrail.BuildStrip(uMask, uFacing, this, &Allocate, &Emit);
    }
    // What Allocate answers and Build passes back. Setting it to 0 plays a renderer that has no
    // room.
    uintptr_t uHandle = 0x5150;
    std::vector<u32> auAsked;
    std::vector<u32> auMasks;
    std::vector<Vertex> axVertices;
};

class PFXTrailStripTest : public PFXTrailTest
{
protected:
    void SetUp() override
    {
        PFXTrailTest::SetUp();
        // Saved before the count is changed, so that TearDown can put the old number back.
        m_iCameras = Kelto_Camera::GetNumberOfCameras();
        // Cameras 0 and 2 enabled at their places, camera 1 not.
        Kelto_Camera::SetNumberOfCameras(3);
        for (u32 u = 0; u < 3; ++u)
        {
            Kelto_Camera::SetCurrentCamera(u);
            Kelto_Camera::SetActive(u != 1);
            // Distinct depths of 100, 200 and 300 tell from a vertex's z which camera it was drawn
            // for.
            Kelto_Camera::SetPosition(Kelto_Vector_3(0.0f, 0.0f, 100.0f * (float)(u + 1)), true);
        }
    }
    void TearDown() override
    {
        // The cameras are reset while three still exist; lowering the count first could leave some
        // of them out of reach.
        for (u32 u = 0; u < 3; ++u)
        {
            Kelto_Camera::SetCurrentCamera(u);
            Kelto_Camera::SetActive(false);
            Kelto_Camera::SetPosition(Kelto_Vector_3(0.0f, 0.0f, 0.0f), true);
        }
        Kelto_Camera::SetCurrentCamera(0);
        Kelto_Camera::SetNumberOfCameras(m_iCameras);
        PFXTrailTest::TearDown();
    }
    s32 m_iCameras = 0;
};

TEST_F(PFXTrailStripTest, AFullTrailSlidesItsTailAndIsDrawnOncePerEnabledCameraOfTheMask)
{
    m_xTemplate.m_uFlags = Trail::FLAG_DISTANCE_BASED | Trail::FLAG_CAMERA_FACING;
    Trail xTrail(&m_xTemplate);
    StripRecorder xStrip;
    xTrail.Reset(X(0.0f), Kelto_Vector_3(0, 0, 0));
    // One element draws nothing and asks for no room.
    EXPECT_EQ(xStrip.Build(xTrail, 0x1), 0u);
    EXPECT_TRUE(xStrip.auAsked.empty());
    for (int i = 1; i <= 9; ++i)
        xTrail.AddPoint(X((float)i), nullptr);
    // Half a segment past a full ring: 1 to 10 pinned, the head at 10.5, the timer at 0.5.
    xTrail.AddPoint(X(10.5f), nullptr);
    ASSERT_EQ(Xs(xTrail), std::vector<float>({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10.5f}));
    ASSERT_FLOAT_EQ(xTrail.GetReleaseTimer(), 0.5f);

    // A refused room draws nothing.
    xStrip.uHandle = 0;
    EXPECT_EQ(xStrip.Build(xTrail, 0x1), 0u);
    EXPECT_TRUE(xStrip.axVertices.empty());
    xStrip.uHandle = 0x5150;
    // Camera 1 is not enabled and camera 3 does not exist: only 0 and 2 draw, each relative to
    // its own position with facing mode 2.
    EXPECT_EQ(xStrip.Build(xTrail, 0xF, Trail::STRIP_FACING_CAMERA_RELATIVE), 0x5150u);
    // Two enabled cameras with eleven elements each. The mask is passed on whole, including the
    // bits of cameras that do not draw.
    EXPECT_EQ(xStrip.auAsked.back(), 22u);
    EXPECT_EQ(xStrip.auMasks.back(), 0xFu);
    ASSERT_EQ(xStrip.axVertices.size(), 22u);
    // The tail has slid by the timer's half segment, from 1 to 1.5, so that it shrinks smoothly
    // instead of jumping when an element is dropped.
    const float afX[] = {1.5f, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10.5f};
    for (u32 uCamera = 0; uCamera < 2; ++uCamera)
        for (u32 i = 0; i < 11; ++i)
        {
            const StripRecorder::Vertex& rxVertex = xStrip.axVertices[uCamera * 11 + i];
            SCOPED_TRACE(testing::Message() << "camera pass " << uCamera << " element " << i);
            EXPECT_FLOAT_EQ(rxVertex.xPosition.x, afX[i]);
            // The trail lies at z = 0, so the result is the camera's own z: 100 for camera 0 and
            // 300 for camera 2.
            EXPECT_FLOAT_EQ(rxVertex.xPosition.z, uCamera ? 300.0f : 100.0f);
            // The tail is held at 1, the head at 0, the rest by their place along the ring.
            EXPECT_FLOAT_EQ(rxVertex.fParameter, i == 0 ? 1.0f : (i == 10 ? 0.0f : (9.5f - (float)i) / 9.0f));
            // Camera-facing sides run from the previous to the next drawn point.
            const float fSide = i == 0 ? 0.5f : (i == 10 ? 0.5f : afX[i + 1] - afX[i - 1]);
            EXPECT_NEAR(rxVertex.xSide.x, fSide, 1e-5f);
        }
    // Without facing mode 2 the points are the trail's own; a mask of the disabled camera only
    // still answers the room but draws nothing.
    xStrip.axVertices.clear();
    EXPECT_EQ(xStrip.Build(xTrail, 0x1), 0x5150u);
    ASSERT_EQ(xStrip.axVertices.size(), 11u);
    EXPECT_EQ(xStrip.axVertices[5].xPosition, X(6.0f));
    xStrip.axVertices.clear();
    EXPECT_EQ(xStrip.Build(xTrail, 0x2), 0x5150u);
    EXPECT_TRUE(xStrip.axVertices.empty());
}

TEST_F(PFXTrailStripTest, DriftIsTakenAlongTheStripByLengthOrByAgeAndStoredSidesAreKept)
{
    struct Case
    {
        const char* szName;
        u32 uFlags;
        u32 uPoints;
        std::vector<float> afDrift;
    };
    // A path of three points has a full timer: two segments, a = 0.5, b = 0.5 and nine places
    // along the ring of eleven. The trail is a quarter through its life.
    const Case axCases[] = {
        {"along the ring", 0, 3, {2.0f / 9.0f, 1.0f / 9.0f, 0.0f}},
        {"by length", Trail::FLAG_GRAPHS_BY_LENGTH, 3, {1.0f, 0.5f, 0.0f}},
        {"by age", Trail::FLAG_GRAPHS_BY_AGE, 3, {0.25f, 0.25f, 0.0f}},
        {"by age, two elements", Trail::FLAG_GRAPHS_BY_AGE, 2, {0.25f, 0.25f}},
        {"by length over age", Trail::FLAG_GRAPHS_BY_LENGTH | Trail::FLAG_GRAPHS_BY_AGE, 2, {1.0f, 0.0f}},
    };
    m_xTemplate.m_fLifetime = 0.5f;
    m_xTemplate.m_xDriftDirection = Kelto_Vector_3(0.0f, 2.0f, 0.0f);
    // A straight line from 0 to 1 returns its own input. With a drift direction of 2 along y, each
    // vertex's y is twice the place at which the graph was read.
    m_xTemplate.m_xDriftGraph.SetLinear(101, 0.0f, 1.0f, 0.0f, 1.0f);
    const Kelto_Vector_3 axPath[] = {X(0.0f), X(1.0f), X(2.0f)};
    const Kelto_Vector_3 axSides[] = {Kelto_Vector_3(0, 0, 1), Kelto_Vector_3(0, 1, 0), Kelto_Vector_3(1, 0, 0)};
    for (const Case& rxCase : axCases)
    {
        SCOPED_TRACE(rxCase.szName);
        m_xTemplate.m_uFlags = Trail::FLAG_DRIFT | rxCase.uFlags;
        // Made after the flags are set and anew for each case, so no age carries over from the
        // case before.
        Trail xTrail(&m_xTemplate);
        xTrail.SetPath(axPath, rxCase.uPoints, axSides);
        // One frame of 0.125 s out of a lifetime of 0.5 s gives the age of 0.25 that the cases by
        // age expect.
        xTrail.UpdateAge(true);
        ASSERT_FLOAT_EQ(xTrail.GetAge(), 0.25f);
        StripRecorder xStrip;
        EXPECT_EQ(xStrip.Build(xTrail, 0x1), 0x5150u);
        ASSERT_EQ(xStrip.axVertices.size(), rxCase.uPoints);
        for (u32 i = 0; i < rxCase.uPoints; ++i)
        {
            // By length, three points are read at 1, 0.5 and 0, so y is 2, 1 and 0. Along the ring
            // the same points cover just two of nine places, and y starts at 4 / 9. When both
            // flags are set, length wins.
            EXPECT_NEAR(xStrip.axVertices[i].xPosition.y, 2.0f * rxCase.afDrift[i], 1e-5f) << i;
            EXPECT_FLOAT_EQ(xStrip.axVertices[i].xPosition.x, (float)i);
            // Without the camera-facing flag the sides given to SetPath come through unchanged;
            // three different axes would show a mix-up between elements.
            EXPECT_EQ(xStrip.axVertices[i].xSide, axSides[i]);
            EXPECT_FLOAT_EQ(xStrip.axVertices[i].fAge, 0.25f);
        }
    }
}
} // namespace pfx_trail_test
