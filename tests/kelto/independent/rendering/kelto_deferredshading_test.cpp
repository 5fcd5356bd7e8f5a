/*
 * Tests deferred shading from photon to draw call, then the geometry helpers it rests on. A frame
 * runs in a fixed order: the world steps, the photon tree is updated, Update builds the linked
 * lists of shadow lights and Render ends the frame; the tests read the lists between the last two.
 * A platform double counts the task calls and the draws. Intersection, cube face masks, caster
 * lists, volume meshes and view projections are tested on their own, without that frame loop. The
 * projector switch and the installed platform are global, so whoever changes them puts them back.
 */
#include "kelto/independent/rendering/kelto_deferredshading.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "kelto/independent/debugging/kelto_debugtext.h"
#include "kelto/independent/rendering/kelto_render.h"
#include "kelto/pc/core/kelto_pc_vectormaths.h"
#include "kelto/pc/core/kelto_platform_multithread.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/light/light_test_support.h"

namespace
{

// Counts what reaches the platform: the tasks' calls (from any thread) and the render's.
class DeferredPlatformDouble : public Kelto_DeferredShading_Platform
{
public:
    // The task function is a plain function pointer with no context argument, so the live double
    // is reached through this static. Only one may exist at a time: a second would take over the
    // counts, and its end would leave the pointer null.
    DeferredPlatformDouble() { Current() = this; }
    ~DeferredPlatformDouble() override { Current() = nullptr; }

    bool AreShadowsSupported() override { return m_bShadows; }
    Kelto_ShadowTask_Function GetSphereLightTaskFunction() override { return &Prepared; }
    Kelto_ShadowTask_Function GetProjectorTaskFunction() override { return &Prepared; }
    // Only the address is kept. The tests compare the number of entries and never follow these
    // pointers once Render has run.
    void AddSphereLight(const Kelto_ShadowLight& xLight) override { m_apxDrawn.push_back(&xLight); }
    void AddProjector(const Kelto_ShadowLight& xLight) override { m_apxDrawn.push_back(&xLight); }

    // May run on several threads at once, hence the lock around the map. A record seen for the
    // first time starts at zero, so one call reads 1 and a repeated preparation shows as 2.
    static void Prepared(const Kelto_ShadowLight* pxLight)
    {
        DeferredPlatformDouble* px = Current();
        std::lock_guard<std::mutex> xLock(px->m_xLock);
        ++px->m_xPrepared[pxLight];
    }
    static DeferredPlatformDouble*& Current()
    {
        static DeferredPlatformDouble* s_px = nullptr;
        return s_px;
    }

    // Off unless a test asks for it; without support a light's shadow strength comes out as zero.
    bool m_bShadows = false;
    std::mutex m_xLock;
    std::map<const Kelto_ShadowLight*, int> m_xPrepared;
    std::vector<const Kelto_ShadowLight*> m_apxDrawn;
};

// Counts calls without looking at the photon, enough to tell whether a light's listener was told
// and how often.
class RecordingListener : public Kelto_PhotonListener
{
public:
    void OnPhotonUsed(Kelto_Photon*) override { ++m_iCalls; }
    int m_iCalls = 0;
};

class DeferredShadingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Projectors are off on the console server; their logic is tested with the switch on.
        m_bProjectorFlag = *Kelto_Render::GetStaticFlagStorage(12);
        *Kelto_Render::GetStaticFlagStorage(12) = true;
        // The double goes in before Initialise and comes out after Shutdown, so it is in place for
        // as long as the shading system is up.
        Kelto_DeferredShading_Platform::Install(&m_xPlatform);
        Kelto_DeferredShading::Initialise();
        Kelto_DeferredShading::SetShadowFades(0.25f, 0.125f);
        Kelto_DebugText_Reset();
    }
    void TearDown() override
    {
        // A static setting that would outlive the test: the statistics test finishes with it
        // switched on.
        Kelto_DeferredShading::SetLightingStats(false);
        Kelto_DeferredShading::Shutdown();
        Kelto_DeferredShading_Platform::Install(nullptr);
        Kelto_DebugText_Render();
        *Kelto_Render::GetStaticFlagStorage(12) = m_bProjectorFlag;
    }

    // One frame up to the lists: the tree updated, then the deferred update.
    void UpdateFrame()
    {
        m_xWorld.NextFrame();
        Kelto_Photon_System::UpdatePhotonBVH();
        Kelto_DeferredShading::Update();
    }
    // Copies a linked list into a vector so tests can index and count it. The entries still point
    // at the system's own records, and a null head gives an empty vector.
    static std::vector<const Kelto_ShadowLight*> List(const Kelto_ShadowLight* pxHead)
    {
        std::vector<const Kelto_ShadowLight*> ax;
        for (; pxHead; pxHead = pxHead->GetNext())
            ax.push_back(pxHead);
        return ax;
    }
    // With the identity orientation the projector looks along +z, the way the test camera faces.
    // The aspect ratio of 2 makes the projection twice as wide as it is high, so a mix-up of width
    // and height would show.
    static Kelto_Photon* MakeProjector(const Kelto_Vector_3& xPosition, f32 fNear, f32 fRadius, f32 fFov)
    {
        Kelto_Photon* px = Kelto_Photon_System::CreatePhoton();
        px->SetProjector(true);
        px->SetPosition(xPosition);
        Kelto_Matrix_3x3 xIdentity;
        xIdentity.SetIdentity();
        px->SetOrientation(xIdentity);
        px->SetRange(fNear, fRadius);
        px->SetFieldOfView(fFov);
        px->m_fAspectRatio = 2.0f;
        px->m_fProjectorIntensity = 1.0f;
        px->SetColour(1.0f, 1.0f, 1.0f);
        // A projector's fade always applies: owners give every projector its fade range.
        px->SetDistanceFade(false, 100.0f, 10.0f);
        // Called last, once position, orientation, range, angle and aspect ratio have their final
        // values.
        px->UpdateProjectorVolume();
        return px;
    }

    // As members, the world and the double are built before SetUp and destroyed after TearDown, so
    // both outlast the shading system that uses them.
    LightTestWorld m_xWorld;
    DeferredPlatformDouble m_xPlatform;
    bool m_bProjectorFlag = false;
};

} // namespace

TEST_F(DeferredShadingTest, UpdateKeepsTheFadeEndBelowTheStart)
{
    // The pair is given the wrong way round on purpose. After one Update the end reads 0.099, just
    // under the start of 0.1, and the start itself is unchanged.
    Kelto_DeferredShading::SetShadowFades(0.1f, 0.5f);
    UpdateFrame();
    EXPECT_FLOAT_EQ(Kelto_DeferredShading::GetShadowFadeEnd(), 0.099f);
    EXPECT_FLOAT_EQ(Kelto_DeferredShading::GetShadowFadeStart(), 0.1f);
}

TEST_F(DeferredShadingTest, LightsDroppedForRadiusFadeAndVisibility)
{
    // The smallest radius is an exclusive limit: 0.001 is dropped while 0.0011 is kept.
    Kelto_Photon* pxTiny = MakeSphereLight(Kelto_Vector_3(0.0f, 0.0f, 10.0f), 0.001f);
    Kelto_Photon* pxSmall = MakeSphereLight(Kelto_Vector_3(0.0f, 0.0f, 10.0f), 0.0011f);
    Kelto_Photon* pxBehind = MakeSphereLight(Kelto_Vector_3(0.0f, 0.0f, -50.0f), 1.0f);
    Kelto_Photon* pxFadedOut = MakeSphereLight(Kelto_Vector_3(0.0f, 0.0f, 30.0f), 2.0f);
    // The fade takes a start and a length, not an end. Here it is over at 10 + 15 = 25, and the
    // light is 30 away, so nothing is left of it.
    pxFadedOut->SetDistanceFade(true, 10.0f, 15.0f);
    Kelto_Photon* pxHalfFaded = MakeSphereLight(Kelto_Vector_3(0.0f, 0.0f, 20.0f), 2.0f);
    // At distance 20 the light is 10 into a fade of length 20, which gives 1 - 10 / 20 = 0.5.
    pxHalfFaded->SetDistanceFade(true, 10.0f, 20.0f);
    // A projector's own fade flag is not asked: its fade always applies.
    Kelto_Photon* pxProjectorNoLength = MakeProjector(Kelto_Vector_3(0.0f, 0.0f, 20.0f), 0.5f, 10.0f, 1.0f);
    // With a length of zero the fade is a hard cut at distance 5, and the projector at 20 lies
    // beyond it.
    pxProjectorNoLength->SetDistanceFade(false, 5.0f, 0.0f);
    Kelto_Photon* pxProjector = MakeProjector(Kelto_Vector_3(0.0f, 0.0f, 20.0f), 0.5f, 10.0f, 1.0f);
    UpdateFrame();

    std::map<const Kelto_Photon*, f32> xFades;
    for (const Kelto_ShadowLight* px : List(Kelto_DeferredShading::GetSphereLights()))
        xFades[px->GetPhoton()] = px->GetDistanceFade();
    for (const Kelto_ShadowLight* px : List(Kelto_DeferredShading::GetProjectors()))
        xFades[px->GetPhoton()] = px->GetDistanceFade();
    // Looked up with count, because operator[] would add an entry for a missing photon and spoil
    // the size check below. The one operator[] lookup follows an assert that its entry exists.
    EXPECT_EQ(xFades.count(pxTiny), 0u);
    EXPECT_EQ(xFades.count(pxSmall), 1u);
    EXPECT_EQ(xFades.count(pxBehind), 0u);
    EXPECT_EQ(xFades.count(pxFadedOut), 0u);
    ASSERT_EQ(xFades.count(pxHalfFaded), 1u);
    EXPECT_NEAR(xFades[pxHalfFaded], 0.5f, 0.001f);
    EXPECT_EQ(xFades.count(pxProjectorNoLength), 0u);
    EXPECT_EQ(xFades.count(pxProjector), 1u);
    EXPECT_EQ(xFades.size(), 2u + 1u);
    Kelto_DeferredShading::Render();
}

TEST_F(DeferredShadingTest, ListenerIsToldBeforeATooDarkLightIsDropped)
{
    RecordingListener xDark, xBright;
    Kelto_Photon* pxDark = MakeSphereLight(Kelto_Vector_3(0.0f, 0.0f, 10.0f), 2.0f, 0.0f);
    pxDark->SetListener(&xDark);
    Kelto_Photon* pxBright = MakeSphereLight(Kelto_Vector_3(1.0f, 0.0f, 10.0f), 2.0f);
    pxBright->SetListener(&xBright);
    UpdateFrame();
    // The dark light is missing from the list checked below, yet its listener was called once: the
    // call does not depend on the light being kept.
    EXPECT_EQ(xDark.m_iCalls, 1);
    EXPECT_EQ(xBright.m_iCalls, 1);
    const std::vector<const Kelto_ShadowLight*> ax = List(Kelto_DeferredShading::GetSphereLights());
    ASSERT_EQ(ax.size(), 1u);
    EXPECT_EQ(ax[0]->GetPhoton(), pxBright);
    Kelto_DeferredShading::Render();
}

TEST_F(DeferredShadingTest, ShadowStrengthNeedsPlatformSupportAndScreenSize)
{
    Kelto_Photon* px = MakeSphereLight(Kelto_Vector_3(0.0f, 0.0f, 10.0f), 2.0f);
    px->SetShadowSettings(Kelto_Photon::SHADOW_CASTS_OWN, 0.8f, 0.0f, 0.0f);
    struct Case
    {
        bool bSupported;
        f32 fStart, fEnd, fExpected;
    };
    // Radius over distance times the camera's projection scale.
    const f32 fSize = 0.2f * Kelto_Camera::GetCotHalfVerticalFOV();
    // The strength runs from zero at the end size to the light's 0.8 at the start size. In the
    // second row the size lies (1 - 0.5) / (2 - 0.5) = 1/3 of the way up, giving 0.8 / 3. In the
    // last row the fraction is 0.005 / 0.505, about 0.0099, so the unclamped strength would be
    // near 0.008, far enough from zero for the 0.001 tolerance to notice.
    const Case axCases[] = {
        {false, fSize * 0.5f, fSize * 0.25f, 0.0f},
        {true, fSize * 2.0f, fSize * 0.5f, 0.8f / 3.0f},
        {true, fSize * 0.5f, fSize * 0.25f, 0.8f},
        {true, fSize * 4.0f, fSize * 2.0f, 0.0f},
        // Below 0.01 after the fade: no shadow at all.
        {true, fSize * 1.5f, fSize * 0.995f, 0.0f},
    };
    for (const Case& c : axCases)
    {
        // Support and fades must be set before the frame is updated, as the strength is read from
        // the list that Update builds.
        m_xPlatform.m_bShadows = c.bSupported;
        Kelto_DeferredShading::SetShadowFades(c.fStart, c.fEnd);
        UpdateFrame();
        const std::vector<const Kelto_ShadowLight*> ax = List(Kelto_DeferredShading::GetSphereLights());
        // Losing its shadow must not cost a light its place: it stays listed in all the cases,
        // including those with zero strength.
        ASSERT_EQ(ax.size(), 1u);
        EXPECT_NEAR(ax[0]->GetShadowStrength(), c.fExpected, 0.001f) << c.bSupported << " " << c.fStart;
        Kelto_DeferredShading::Render();
    }
}

TEST_F(DeferredShadingTest, ShadowProjectionsOfBothKinds)
{
    MakeSphereLight(Kelto_Vector_3(0.0f, 0.0f, 10.0f), 4.0f);
    MakeProjector(Kelto_Vector_3(0.0f, 0.0f, 5.0f), 0.02f, 12.0f, 1.2f);
    UpdateFrame();
    const Kelto_ShadowLight* pxSphere = Kelto_DeferredShading::GetSphereLights();
    const Kelto_ShadowLight* pxProjector = Kelto_DeferredShading::GetProjectors();
    ASSERT_NE(pxSphere, nullptr);
    ASSERT_NE(pxProjector, nullptr);
    // The near distance follows the radius: 4 x 0.0015 = 0.006, with the radius itself as the far
    // distance.
    EXPECT_FLOAT_EQ(pxSphere->GetProjection().m_fNear, 4.0f * 0.0015f);
    EXPECT_EQ(pxSphere->GetProjection().m_fFar, 4.0f);
    EXPECT_EQ(pxSphere->GetProjection().m_fHalfWidth, 0.5f);
    EXPECT_EQ(pxSphere->GetProjection().m_fHalfHeight, 0.5f);
    // The projector was made with a near distance of 0.02, but its shadow projection starts at
    // 0.1.
    EXPECT_FLOAT_EQ(pxProjector->GetProjection().m_fNear, 0.1f);
    EXPECT_EQ(pxProjector->GetProjection().m_fFar, 12.0f);
    // The field of view is the full vertical angle, so half of 1.2 goes into the tangent: about
    // 0.684 high and, with the aspect ratio of 2, 1.368 wide.
    EXPECT_FLOAT_EQ(pxProjector->GetProjection().m_fHalfHeight, std::tan(0.6f));
    EXPECT_FLOAT_EQ(pxProjector->GetProjection().m_fHalfWidth, 2.0f * std::tan(0.6f));
    Kelto_DeferredShading::Render();
}

TEST_F(DeferredShadingTest, StatisticsAndTheMostComplexLight)
{
    for (bool bStats : {false, true})
    {
        // Drops the photons of the pass before; otherwise the second pass would list four lights
        // instead of two.
        Kelto_Photon_System::Reset();
        Kelto_DebugText_Render();
        Kelto_DeferredShading::SetLightingStats(bStats);
        Kelto_Photon* pxA = MakeSphereLight(Kelto_Vector_3(-1.0f, 0.0f, 10.0f), 2.0f);
        Kelto_Photon* pxB = MakeSphereLight(Kelto_Vector_3(1.0f, 0.0f, 10.0f), 2.0f);
        UpdateFrame();
        std::vector<const Kelto_ShadowLight*> ax = List(Kelto_DeferredShading::GetSphereLights());
        ASSERT_EQ(ax.size(), 2u);
        // Equal totals (one caster, one strip against two strips): the first one drawn stays.
        Kelto_ShadowLight& rxFirst = const_cast<Kelto_ShadowLight&>(*ax[0]);
        // The lists are handed out as const. The cast lets the test add casters and strips itself,
        // between Update and Render, so that the totals are known exactly.
        Kelto_ShadowLight& rxSecond = const_cast<Kelto_ShadowLight&>(*ax[1]);
        // The caster is identified by its address alone, so any distinct pointer will do, here the
        // record's own.
        rxFirst.AddObjectCaster(&rxFirst, Kelto_Bounding_Box(0, 1, 0, 1, 0, 1));
        rxFirst.AddStrip(3, 1);
        rxSecond.AddStrip(4, 1);
        rxSecond.AddStrip(5, 1);
        // Fetched before Render, so the comparison further down needs only the photon and not the
        // shadow light record.
        const Kelto_Photon* pxFirstPhoton = rxFirst.GetPhoton();
        Kelto_DeferredShading::Render();
        Kelto_DeferredShading::RenderDebugOutput();
        const Kelto_DeferredShading::Statistics& x = Kelto_DeferredShading::GetStatistics();
        std::vector<std::string> asLines;
        for (u32 u = 0; u < Kelto_DebugText_GetNumBlocks(); ++u)
            asLines.push_back(Kelto_DebugText_GetBlock(u)->szText);
        if (!bStats)
        {
            // The counters are unsigned, so a sum of zero over these small numbers means that none
            // of them moved, although casters and strips were added in this pass too.
            EXPECT_EQ(x.m_uVisibleLights + x.m_uObjectShadowsDrawn + x.m_uEnvironmentStripsDrawn, 0u);
            EXPECT_EQ(x.m_uLightsCastingObjectShadows + x.m_uLightsCastingEnvironmentShadows, 0u);
            EXPECT_TRUE(asLines.empty());
            EXPECT_EQ(Kelto_DeferredShading::GetMostComplexPhoton(), nullptr);
            continue;
        }
        EXPECT_EQ(x.m_uVisibleLights, 2u);
        // Lights and shadows are counted apart. One light has an object caster, both have strips,
        // and the strips add up to 1 + 2 = 3.
        EXPECT_EQ(x.m_uLightsCastingObjectShadows, 1u);
        EXPECT_EQ(x.m_uObjectShadowsDrawn, 1u);
        EXPECT_EQ(x.m_uLightsCastingEnvironmentShadows, 2u);
        EXPECT_EQ(x.m_uEnvironmentStripsDrawn, 3u);
        EXPECT_EQ(Kelto_DeferredShading::GetMostComplexPhoton(), pxFirstPhoton);
        // Which of the two lights is listed first is left open; the test only needs the winner to
        // be the first in the list.
        EXPECT_TRUE(pxFirstPhoton == pxA || pxFirstPhoton == pxB);
        const std::vector<std::string> asExpected = {
            "Visible Lights : 2", "Lights Casting Object Shadows : 1", "Object Shadows Drawn: 1",
            "Lights Casting Environment Shadows : 2", "Environment Shadow Strips Drawn: 3"};
        EXPECT_EQ(asLines, asExpected);
    }
}

TEST(DeferredShadingWorkers, EveryRecordReachesThePlatformOnceWithAnyNumberOfWorkers)
{
    // This test does not use the fixture, because it starts the task system anew for each worker
    // count, so it saves and restores the switch itself.
    const bool bProjectorFlag = *Kelto_Render::GetStaticFlagStorage(12);
    *Kelto_Render::GetStaticFlagStorage(12) = true;
    for (u32 uWorkers : {0u, 1u, 8u})
    {
        // The thread count includes the calling thread, hence the + 1: 1, 2 and 9 threads give 0,
        // 1 and 8 workers. It has to be set before the task system starts. With no workers the
        // tasks must still get done.
        Platform_SetNumHardwareThreadsForTest(uWorkers + 1);
        Kelto_Task_System::Initialise();
        ASSERT_EQ(Kelto_Task_System::GetNumWorkerThreads(), uWorkers);
        {
            // The inner block ends the world and the double before the task system is shut down.
            LightTestWorld xWorld;
            DeferredPlatformDouble xPlatform;
            Kelto_DeferredShading_Platform::Install(&xPlatform);
            Kelto_DeferredShading::Initialise();
            // A grid of 8 by 5 lights, x from -4 to 3 and y from -2 to 2, all at depth 20 and in
            // view, so none is dropped and the expected count is exact.
            for (int i = 0; i < 40; ++i)
                MakeSphereLight(Kelto_Vector_3((f32)(i % 8) - 4.0f, (f32)(i / 8) - 2.0f, 20.0f), 1.0f);
            for (int i = 0; i < 6; ++i)
            {
                Kelto_Photon* px = Kelto_Photon_System::CreatePhoton();
                px->SetProjector(true);
                px->SetPosition(Kelto_Vector_3((f32)i - 3.0f, 0.0f, 15.0f));
                Kelto_Matrix_3x3 xIdentity;
                xIdentity.SetIdentity();
                px->SetOrientation(xIdentity);
                px->SetRange(0.5f, 8.0f);
                px->SetFieldOfView(1.0f);
                px->m_fAspectRatio = 1.0f;
                px->m_fProjectorIntensity = 1.0f;
                px->SetDistanceFade(false, 100.0f, 10.0f);
                px->UpdateProjectorVolume();
            }
            // Several frames in a row, so that work left over from one frame, or done twice, shows
            // up in the counts of the next.
            for (int iFrame = 0; iFrame < 3; ++iFrame)
            {
                xWorld.NextFrame();
                Kelto_Photon_System::UpdatePhotonBVH();
                Kelto_DeferredShading::Update();
                // Counted before Render, while the lists built by Update are there to walk.
                const size_t uListed = [] {
                    size_t n = 0;
                    for (const Kelto_ShadowLight* p = Kelto_DeferredShading::GetSphereLights(); p; p = p->GetNext())
                        ++n;
                    for (const Kelto_ShadowLight* p = Kelto_DeferredShading::GetProjectors(); p; p = p->GetNext())
                        ++n;
                    return n;
                }();
                Kelto_DeferredShading::Render();
                EXPECT_EQ(uListed, 46u) << uWorkers;
                EXPECT_EQ(xPlatform.m_apxDrawn.size(), uListed) << uWorkers;
                {
                    std::lock_guard<std::mutex> xLock(xPlatform.m_xLock);
                    // The two checks work together: as many different records as were listed, and
                    // one call for each, so none was missed and none was prepared twice.
                    EXPECT_EQ(xPlatform.m_xPrepared.size(), uListed) << uWorkers << " workers, frame " << iFrame;
                    for (const auto& x : xPlatform.m_xPrepared)
                        EXPECT_EQ(x.second, 1) << uWorkers;
                    // Records may have the same addresses in the next frame, where old entries
                    // would push their counts to 2.
                    xPlatform.m_xPrepared.clear();
                }
                xPlatform.m_apxDrawn.clear();
            }
            Kelto_DeferredShading::Shutdown();
            Kelto_DeferredShading_Platform::Install(nullptr);
        }
        Kelto_Task_System::Shutdown();
    }
    Platform_SetNumHardwareThreadsForTest(0);
    *Kelto_Render::GetStaticFlagStorage(12) = bProjectorFlag;
}

namespace
{
// Brute force over every candidate separating axis (face normals of point triples of either
// set, cross products of an edge of each): the largest gap between the projections. Positive
// means apart, negative means the hulls overlap by at least that much along every axis.
f32 SeparationMargin(const std::vector<Kelto_Vector_3>& a, const std::vector<Kelto_Vector_3>& b)
{
    // For five points against eight this tries 10 + 56 plane normals and 10 x 28 edge products,
    // 346 axes. Triples that are not real faces do no harm: a gap along any axis proves the sets
    // apart.
    f32 fBest = -1e30f;
    std::vector<Kelto_Vector_3> axAxes;
    for (const auto* pp : {&a, &b})
    {
        const auto& p = *pp;
        for (size_t i = 0; i < p.size(); ++i)
            for (size_t j = i + 1; j < p.size(); ++j)
                for (size_t k = j + 1; k < p.size(); ++k)
                    axAxes.push_back((p[j] - p[i]) ^ (p[k] - p[i]));
    }
    for (size_t i = 0; i < a.size(); ++i)
        for (size_t j = i + 1; j < a.size(); ++j)
            for (size_t k = 0; k < b.size(); ++k)
                for (size_t l = k + 1; l < b.size(); ++l)
                    axAxes.push_back((a[j] - a[i]) ^ (b[l] - b[k]));
    for (const Kelto_Vector_3& n : axAxes)
    {
        const f32 fLength = std::sqrt(n.Dot(n));
        // Points in a line and parallel edges give a cross product of almost no length. Such an
        // axis has no direction, and dividing by its length would blow up the projections.
        if (fLength < 1.0e-6f)
            continue;
        f32 fMinA = 1e30f, fMaxA = -1e30f, fMinB = 1e30f, fMaxB = -1e30f;
        for (const Kelto_Vector_3& p : a)
        {
            // Divided by the axis length, the projections are true distances, so margins from
            // different axes can be compared with each other and with the caller's tolerance.
            fMinA = std::min(fMinA, p.Dot(n) / fLength);
            fMaxA = std::max(fMaxA, p.Dot(n) / fLength);
        }
        for (const Kelto_Vector_3& p : b)
        {
            fMinB = std::min(fMinB, p.Dot(n) / fLength);
            fMaxB = std::max(fMaxB, p.Dot(n) / fLength);
        }
        // One of the two differences is the gap, depending on which set lies lower. For 0..1 and
        // 3..4 they are 3 - 1 = 2 and 0 - 4 = -4, so the gap is 2; for 0..2 and 1..4 the result is
        // -1, an overlap.
        fBest = std::max(fBest, std::max(fMinB - fMaxA, fMinA - fMaxB));
    }
    return fBest;
}

// Expects exactly five volume points and eight box points. The factors 0.2 and 0.125 turn the sums
// into averages for those counts, and the function under test takes both centres from its caller.
bool Intersect(const std::vector<Kelto_Vector_3>& axVolume, const std::vector<Kelto_Vector_3>& axBox)
{
    Kelto_ViewVolume xVolume;
    Kelto_Vector_3 xSum(0.0f, 0.0f, 0.0f);
    for (u32 u = 0; u < 5; ++u)
    {
        xVolume.m_axPoints[u] = axVolume[u];
        xSum += axVolume[u];
    }
    xVolume.m_xCentre = xSum * 0.2f;
    Kelto_Vector_3 xCentre(0.0f, 0.0f, 0.0f);
    for (const Kelto_Vector_3& p : axBox)
        xCentre += p;
    return Kelto_ConvexPointSetsIntersect(xVolume, axBox.data(), xCentre * 0.125f);
}

// The four far corners come first and the apex last. The bits of i pick the signs, so i = 1 is the
// corner at -x, +y.
std::vector<Kelto_Vector_3> Pyramid(const Kelto_Vector_3& xApex, f32 fDepth, f32 fHalf)
{
    std::vector<Kelto_Vector_3> ax;
    for (u32 i = 0; i < 4; ++i)
        ax.push_back(xApex + Kelto_Vector_3((i & 1) ? -fHalf : fHalf, (i & 2) ? -fHalf : fHalf, fDepth));
    ax.push_back(xApex);
    return ax;
}

// Bit 0 of the index picks x, bit 1 y and bit 2 z, so corner 6 has the low x and the high y and z.
// Equal minimum and maximum still give eight points, which makes the flat and single-point cases
// possible.
std::vector<Kelto_Vector_3> Box(const Kelto_Vector_3& xMin, const Kelto_Vector_3& xMax)
{
    std::vector<Kelto_Vector_3> ax;
    for (u32 i = 0; i < 8; ++i)
        ax.push_back(Kelto_Vector_3((i & 1) ? xMax.x : xMin.x, (i & 2) ? xMax.y : xMin.y, (i & 4) ? xMax.z : xMin.z));
    return ax;
}
} // namespace

TEST(ConvexPointSets, AgreesWithSeparatingAxesOnSeededRandomPairs)
{
    std::mt19937 xRandom(238);
    std::uniform_real_distribution<float> xPos(-10.0f, 10.0f);
    std::uniform_real_distribution<float> xSize(0.2f, 6.0f);
    int iChecked = 0, iMeeting = 0;
    for (int i = 0; i < 1000; ++i)
    {
        std::vector<Kelto_Vector_3> axVolume;
        for (int k = 0; k < 5; ++k)
            axVolume.push_back(Kelto_Vector_3(xPos(xRandom), xPos(xRandom), xPos(xRandom)) * 0.6f);
        // A projector's corners: a near and a far rectangle along a random frame.
        const Kelto_Vector_3 xOrigin(xPos(xRandom), xPos(xRandom), xPos(xRandom));
        // The near half size is at most 1.2 and the far one at least 0.2, so some shapes narrow
        // with depth instead of widening.
        const f32 fNear = xSize(xRandom) * 0.2f, fFar = xSize(xRandom), fDepth = xSize(xRandom);
        std::vector<Kelto_Vector_3> axCorners;
        for (u32 u = 0; u < 8; ++u)
        {
            const f32 fHalf = u < 4 ? fNear : fFar;
            axCorners.push_back(xOrigin + Kelto_Vector_3((u & 1) ? -fHalf : fHalf, (u & 2) ? -fHalf : fHalf,
                                                         u < 4 ? 0.0f : fDepth));
        }
        // Nearly touching pairs may go either way in floats; exact touching is tested below.
        const f32 fMargin = SeparationMargin(axVolume, axCorners);
        if (std::fabs(fMargin) < 0.01f)
            continue;
        const bool bExpected = fMargin < 0.0f;
        // An assert, so the run stops at the first pair that disagrees and names its index.
        ASSERT_EQ(Intersect(axVolume, axCorners), bExpected) << "pair " << i;
        ++iChecked;
        iMeeting += bExpected ? 1 : 0;
    }
    // Both answers were tested in numbers.
    EXPECT_GT(iChecked, 800);
    // Guards the test against proving nothing: with too many pairs skipped, or nearly all of them
    // on one side, a function with a constant answer could pass.
    EXPECT_GT(iMeeting, 100);
    EXPECT_GT(iChecked - iMeeting, 100);
}

TEST(ConvexPointSets, TouchingContainedAndDegenerateSets)
{
    // The apex is at the origin and the far face at depth 10, so the average of the five points
    // lies at depth 40 / 5 = 8. The "same centre" box is built around that very point, which
    // leaves no direction from one centre to the other.
    const std::vector<Kelto_Vector_3> axPyramid = Pyramid(Kelto_Vector_3(0.0f, 0.0f, 0.0f), 10.0f, 5.0f);
    const struct
    {
        const char* szName;
        std::vector<Kelto_Vector_3> axBox;
        bool bExpected;
    } axCases[] = {
        {"inside", Box(Kelto_Vector_3(-1, -1, 4), Kelto_Vector_3(1, 1, 6)), true},
        {"holding the pyramid", Box(Kelto_Vector_3(-20, -20, -20), Kelto_Vector_3(20, 20, 20)), true},
        {"same centre", Box(Kelto_Vector_3(-1, -1, 7), Kelto_Vector_3(1, 1, 9)), true},
        {"behind the apex", Box(Kelto_Vector_3(-1, -1, -3), Kelto_Vector_3(1, 1, -1)), false},
        {"far beside", Box(Kelto_Vector_3(30, 30, 0), Kelto_Vector_3(31, 31, 1)), false},
        // Sharing only the far face's plane counts as apart: nothing of the light is in view.
        {"touching the far face", Box(Kelto_Vector_3(-1, -1, 10), Kelto_Vector_3(1, 1, 12)), false},
        {"overlapping the far face", Box(Kelto_Vector_3(-1, -1, 9.9f), Kelto_Vector_3(1, 1, 12)), true},
        {"flat box through the middle", Box(Kelto_Vector_3(-3, -3, 5), Kelto_Vector_3(3, 3, 5)), true},
        {"all corners in one point inside", Box(Kelto_Vector_3(0, 0, 5), Kelto_Vector_3(0, 0, 5)), true},
        {"all corners in one point outside", Box(Kelto_Vector_3(0, 0, -5), Kelto_Vector_3(0, 0, -5)), false},
    };
    for (const auto& c : axCases)
        EXPECT_EQ(Intersect(axPyramid, c.axBox), c.bExpected) << c.szName;

    // A volume flattened to one point at the box's centre.
    const std::vector<Kelto_Vector_3> axPoint(5, Kelto_Vector_3(0.0f, 0.0f, 5.0f));
    // Both centres coincide at depth 5 and the volume has no extent, so neither offers a direction
    // to search along; the answer must still be a meeting.
    EXPECT_TRUE(Intersect(axPoint, Box(Kelto_Vector_3(-1, -1, 4), Kelto_Vector_3(1, 1, 6))));
    EXPECT_FALSE(Intersect(axPoint, Box(Kelto_Vector_3(3, 3, 4), Kelto_Vector_3(4, 4, 6))));
}

TEST(ShadowLight, CubeFaceMaskOfABox)
{
    LightTestWorld xWorld;
    Kelto_Photon* px = MakeSphereLight(Kelto_Vector_3(0.0f, 0.0f, 0.0f), 10.0f);
    // The light sits at the origin, so the box coordinates below are also the offsets from the
    // light.
    Kelto_ShadowLight xLight(px, 1.0f, 0.0f);
    const struct
    {
        Kelto_Bounding_Box xBox;
        // One bit per face, from the lowest: +x, -x, -y, +y, +z, -z. The y pair is the other way
        // round from x and z, so a box reaching both +x and +y gives 0x1 + 0x8 = 0x9.
        u32 uMask;
    } axCases[] = {
        // Straight along one axis: that face alone.
        {Kelto_Bounding_Box(4, 5, -0.5f, 0.5f, -0.5f, 0.5f), 0x1},
        {Kelto_Bounding_Box(-5, -4, -0.5f, 0.5f, -0.5f, 0.5f), 0x2},
        {Kelto_Bounding_Box(-0.5f, 0.5f, -5, -4, -0.5f, 0.5f), 0x4},
        {Kelto_Bounding_Box(-0.5f, 0.5f, 4, 5, -0.5f, 0.5f), 0x8},
        {Kelto_Bounding_Box(-0.5f, 0.5f, -0.5f, 0.5f, 4, 5), 0x10},
        {Kelto_Bounding_Box(-0.5f, 0.5f, -0.5f, 0.5f, -5, -4), 0x20},
        // Around the light: every face.
        {Kelto_Bounding_Box(-1, 1, -1, 1, -1, 1), 0x3F},
        // On the diagonal between +x and +y: both.
        {Kelto_Bounding_Box(4, 5, 4, 5, -0.5f, 0.5f), 0x9},
        // Mostly along +x, reaching over the +x/+z diagonal.
        {Kelto_Bounding_Box(4, 5, -0.5f, 0.5f, 3, 6), 0x11},
    };
    for (const auto& c : axCases)
        EXPECT_EQ(xLight.GetCubeFaceMask(c.xBox), c.uMask)
            << c.xBox.MinX << "," << c.xBox.MinY << "," << c.xBox.MinZ;
}

TEST(ShadowLight, CasterListsAreBoundedAndRead)
{
    LightTestWorld xWorld;
    Kelto_Photon* px = MakeSphereLight(Kelto_Vector_3(0.0f, 0.0f, 0.0f), 10.0f);
    std::unique_ptr<Kelto_ShadowLight> pxLight(new Kelto_ShadowLight(px, 1.0f, 0.0f));
    int aiAnimations[70];
    for (int& i : aiAnimations)
        pxLight->AddObjectCaster(&i, Kelto_Bounding_Box(4, 5, -0.5f, 0.5f, -0.5f, 0.5f));
    for (u32 u = 0; u < 300; ++u)
        pxLight->AddStrip((u16)u, 1);
    // Additions past the limit are dropped, and what was stored first stays: 70 casters leave 64,
    // and 300 strips leave 256.
    EXPECT_EQ(pxLight->GetNumberOfObjectCasters(), 64u);
    EXPECT_EQ(pxLight->GetNumberOfStrips(), 256u);
    pxLight->RemoveObjectCaster(&aiAnimations[0]);
    EXPECT_EQ(pxLight->GetNumberOfObjectCasters(), 63u);
    pxLight->ResetObjectCasterRead();
    // The last one took the removed one's place.
    ASSERT_NE(pxLight->GetObjectCaster(), nullptr);
    // Entries 0 to 63 were kept, so removing entry 0 moves number 63 into its slot. The list's
    // order does not survive a removal.
    EXPECT_EQ(pxLight->GetObjectCaster()->m_pxAnimation, &aiAnimations[63]);
    EXPECT_EQ(pxLight->GetObjectCaster()->m_uCubeFaceMask, 0x1u);
    Kelto_TestAssertCapture xAsserts;
    pxLight->RemoveObjectCaster(&aiAnimations[0]);
    EXPECT_TRUE(xAsserts.Has("Code bug: animation not found"));
    // The read position is kept in the light itself, so it must be reset before a pass; a null
    // strip marks the end, also when the list is full.
    pxLight->ResetStripRead();
    u32 uRead = 0;
    for (; pxLight->GetStrip(); pxLight->NextStrip())
        ++uRead;
    EXPECT_EQ(uRead, 256u);
}

TEST(LightVolumeMesh, CountsPolesAndBufferChecks)
{
    // The unit cube's triangles use each corner and stay inside the eight.
    const u16* puCube = Kelto_LightVolumeMesh::GetUnitCubeIndices();
    std::set<u16> xUsed(puCube, puCube + Kelto_LightVolumeMesh::UNIT_CUBE_INDICES);
    EXPECT_EQ(xUsed.size(), 8u);
    EXPECT_EQ(*xUsed.rbegin(), 7);
    EXPECT_EQ(Kelto_LightVolumeMesh::GetUnitCubeCorners()[6].x, 1.0f);

    // A strip sphere of 8 slices and 4 stacks: (4 x 8 + 2) x 4 points, each on the sphere,
    // the first of each strip at the top of its stack, the poles snapped.
    std::vector<Kelto_Vector_3> axStrip(Kelto_LightVolumeMesh::GetSphereStripCount(8, 4));
    // Four stacks of 4 x 8 + 2 = 34 points make 136.
    ASSERT_EQ(axStrip.size(), 136u);
    EXPECT_EQ(Kelto_LightVolumeMesh::BuildSphereStrip(axStrip.data(), (u32)axStrip.size(), 8, 4, 2.0f), 136u);
    for (const Kelto_Vector_3& p : axStrip)
        EXPECT_NEAR(p.Magnitude(), 2.0f, 1e-4f);
    // Compared exactly, unlike the radius above, because the poles must not carry rounding error
    // from sines and cosines.
    EXPECT_EQ(axStrip[0].y, 2.0f);
    EXPECT_EQ(axStrip[0].x, 0.0f);
    EXPECT_EQ(axStrip.back().y, -2.0f);

    std::vector<Kelto_Vector_2> axSphere(Kelto_LightVolumeMesh::GetIndexedSphereVertexCount(8, 4));
    std::vector<u16> auSphere(Kelto_LightVolumeMesh::GetIndexedSphereIndexCount(8, 4));
    // Four stacks have three rings of eight between them, plus two single points for the poles: 26
    // vertices.
    ASSERT_EQ(axSphere.size(), 8u * 3 + 2);
    ASSERT_EQ(auSphere.size(), (2u * 4 + 2) * 8);
    ASSERT_TRUE(Kelto_LightVolumeMesh::BuildIndexedSphere(axSphere.data(), (u32)axSphere.size(), auSphere.data(),
                                                         (u32)auSphere.size(), 8, 4));
    // These vertices hold angles, not positions, and y runs from pole to pole. Index 2 + 8 skips
    // the two poles and the first ring, so it starts the second ring at 2 x Pi / 4, the equator.
    EXPECT_FLOAT_EQ(axSphere[0].y, Kelto_Maths::Pi);
    EXPECT_FLOAT_EQ(axSphere[2 + 8].y, 2.0f * Kelto_Maths::Pi / 4.0f);
    for (u16 u : auSphere)
        EXPECT_LT(u, axSphere.size());

    std::vector<Kelto_Vector_3> axSegment(Kelto_LightVolumeMesh::GetSphereSegmentVertexCount(6, 3));
    std::vector<u16> auSegment(Kelto_LightVolumeMesh::GetSphereSegmentIndexCount(6, 3));
    ASSERT_EQ(axSegment.size(), 6u * 3 + 2);
    ASSERT_EQ(auSegment.size(), (2u * 3 + 4) * 6);
    ASSERT_TRUE(Kelto_LightVolumeMesh::BuildSphereSegment(axSegment.data(), (u32)axSegment.size(), auSegment.data(),
                                                         (u32)auSegment.size(), 6, 3));
    EXPECT_EQ(axSegment[1].z, 1.0f);
    EXPECT_FLOAT_EQ(axSegment.back().y, 1.0f);
    for (u16 u : auSegment)
        EXPECT_LT(u, axSegment.size());

    // A buffer short by one, or none, is refused and reported.
    const std::function<bool()> afnShort[] = {
        [&] { return Kelto_LightVolumeMesh::BuildSphereStrip(axStrip.data(), 135, 8, 4, 2.0f) != 0; },
        [&] { return Kelto_LightVolumeMesh::BuildIndexedSphere(nullptr, 0, auSphere.data(), (u32)auSphere.size(), 8, 4); },
        [&] {
            return Kelto_LightVolumeMesh::BuildSphereSegment(axSegment.data(), (u32)axSegment.size(), auSegment.data(),
                                                             (u32)auSegment.size() - 1, 6, 3);
        },
    };
    for (const auto& fnBuild : afnShort)
    {
        // A fresh capture for each builder, so a report from the one before cannot satisfy the
        // check.
        Kelto_TestAssertCapture xAsserts;
        EXPECT_FALSE(fnBuild());
        EXPECT_TRUE(xAsserts.Has("Vertex buffer null or too small - this shouldn't happen"));
    }
    // A sphere too fine for 16-bit indices is refused.
    EXPECT_FALSE(Kelto_LightVolumeMesh::BuildIndexedSphere(axSphere.data(), 0xFFFFFFFFu, auSphere.data(), 0xFFFFFFFFu,
                                                          400, 400));
}

TEST(ShadowLight, ViewProjectionLooksDownTheLightsAxis)
{
    LightTestWorld xWorld;
    // Where a point lands on the shadow camera's screen: x and y after the divide, and depth.
    auto fnProject = [](const Kelto_ShadowLight& xLight, u32 uFace, const Kelto_Vector_3& p) {
        Kelto_AMatrix4x4 m;
        xLight.GetViewProjection(m, uFace);
        const Kelto_AVector4 v = m * Kelto_AVector4(p.x, p.y, p.z, 1.0f);
        return Kelto_Vector_3(v.x / v.w, v.y / v.w, v.z / v.w);
    };
    // Placed away from the origin, so the light's position has to be taken into account for the
    // points ahead to land in the middle.
    Kelto_Photon* pxSphere = MakeSphereLight(Kelto_Vector_3(1.0f, 2.0f, 3.0f), 10.0f);
    Kelto_ShadowLight xSphere(pxSphere, 1.0f, 0.0f);
    xSphere.SetSphereProjection();
    // Each face's third row is its view direction: a point along it is in the middle.
    for (u32 uFace = 0; uFace < 6; ++uFace)
    {
        const Kelto_Matrix_3x3& r = Kelto_ShadowLight::GetCubeFaceView(uFace);
        // Five units ahead is well within the radius of 10, so the depth must fall strictly
        // between 0 and 1.
        const Kelto_Vector_3 xAhead = pxSphere->GetPosition() + Kelto_Vector_3(r.e31, r.e32, r.e33) * 5.0f;
        const Kelto_Vector_3 s = fnProject(xSphere, uFace, xAhead);
        EXPECT_NEAR(s.x, 0.0f, 1e-5f) << uFace;
        EXPECT_NEAR(s.y, 0.0f, 1e-5f) << uFace;
        EXPECT_GT(s.z, 0.0f) << uFace;
        EXPECT_LT(s.z, 1.0f) << uFace;
    }
    // A projector of 90 degrees: the edge of its view at 45 degrees, its far distance at depth 1.
    Kelto_Photon* pxProjector = Kelto_Photon_System::CreatePhoton();
    pxProjector->SetProjector(true);
    Kelto_Matrix_3x3 xIdentity;
    xIdentity.SetIdentity();
    pxProjector->SetOrientation(xIdentity);
    pxProjector->SetRange(1.0f, 10.0f);
    pxProjector->SetFieldOfView(Kelto_Maths::HalfPi);
    pxProjector->m_fAspectRatio = 1.0f;
    Kelto_ShadowLight xProjector(pxProjector, 1.0f, 0.0f);
    xProjector.SetProjectorProjection();
    // Half of 90 degrees is 45, where x equals z: the point at x 5 and depth 5 lands exactly on
    // the edge, at 1.
    const Kelto_Vector_3 xEdge = fnProject(xProjector, 0, Kelto_Vector_3(5.0f, 0.0f, 5.0f));
    EXPECT_NEAR(xEdge.x, 1.0f, 1e-5f);
    EXPECT_NEAR(fnProject(xProjector, 0, Kelto_Vector_3(0.0f, 0.0f, 10.0f)).z, 1.0f, 1e-5f);
    // Parallel: an orthographic box of 2 x orthographic size.
    pxProjector->SetParallel(true);
    // The projection is not set again after this change, so the matrix must follow the photon's
    // present settings. The size is half the width: x = 4 lands on 4 / 4 = 1 at any depth, where a
    // perspective view would give 4 / 3 at depth 3.
    pxProjector->m_fOrthographicSize = 4.0f;
    EXPECT_NEAR(fnProject(xProjector, 0, Kelto_Vector_3(4.0f, 0.0f, 3.0f)).x, 1.0f, 1e-5f);
}
