/*
 * Checks how walls between a voice and the listeners turn into an occlusion value, and how the ray
 * work is spread over frames. Rays run through real collision walls made by BuildWalls, and each
 * hit is rated by RateWorldHit from the wall's material. Voices made directly in a test are
 * updated by hand through Frame, while those created through FakePlatform are updated and
 * committed by the audio system. Time comes from an injected clock, which has to be stepped before
 * each audio update. Since the audio state is static, the fixture resets it before and after each
 * test.
 */
#include "kelto/independent/sound/kelto_audio_occlusion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelto/independent/core/maths/kelto_los_records.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/physics/kelto_physics_environment.h"
#include "kelto/independent/sound/kelto_audio_voice.h"
#include "kelto/independent/sound/kelto_reverbvolume.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_clock.h"
#include "support/kelto_test_physicsenvironment.h"
#include "tests/kelto/independent/sound/kelto_audio_fakevoice.h"
#include "tests/kelto/independent/sound/kelto_reverbvolume_testdata.h"

using kelto_audio_test::FakePlatform;
using kelto_audio_test::FakeVoice;
using kelto_audio_test::ReverbVolumeData;

namespace
{
// Identity axes: the listeners are never turned, so only their positions matter.
const Kelto_Matrix_3x3 xOCCLUSION_AXES(1, 0, 0, 0, 1, 0, 0, 0, 1);

// Materials of the test walls and how much of a sound each stops.
const u32 uHALF = 0x51A7B034u;
const u32 uFULL = 0x51A7B035u;
// Has no case of its own in RateWorldHit and so gets 1.5 from the default branch, outside the
// valid range of 0 to 1.
const u32 uBROKEN = 0x51A7B036u;
const u32 uCLEAR = 0x51A7B03Au;

struct Wall
{
    f32 fZ;
    u32 uMaterial;
    f32 fX = 0.0f;
};

// Square walls of side 2 across the z axis, centred on x.
void BuildWalls(const std::vector<Wall>& axWalls)
{
    std::vector<Kelto_Vector_3> axVertices;
    std::vector<Kelto_TestEnvironmentPolygon> axPolys;
    for (const Wall& w : axWalls)
    {
        // Index of this wall's first corner; the quad below names its four corners relative to it,
        // so it must be taken before they are pushed.
        const u32 u = static_cast<u32>(axVertices.size());
        axVertices.push_back(Kelto_Vector_3(w.fX - 1, -1, w.fZ));
        axVertices.push_back(Kelto_Vector_3(w.fX + 1, -1, w.fZ));
        axVertices.push_back(Kelto_Vector_3(w.fX + 1, 1, w.fZ));
        axVertices.push_back(Kelto_Vector_3(w.fX - 1, 1, w.fZ));
        axPolys.push_back(
            Kelto_TestQuad(u, u + 1, u + 2, u + 3, Kelto_Physics_Environment::POLYGON_FLAG_TWO_SIDED, w.uMaterial));
    }
    // Resetting first also makes the empty list useful: it leaves a world without walls. A failed
    // ASSERT below ends only this helper, and the calling test goes on.
    Kelto_Physics_Environment::Reset();
    if (!axPolys.empty())
    {
        ASSERT_TRUE(Kelto_TestEnvironment_Load(Kelto_TestEnvironment_Write(axPolys, axVertices)));
    }
}

struct HitLog
{
    u32 uWorldCalls = 0;
    u32 uOtherCalls = 0;
    // Each rating takes this long on the injected clock.
    f64 dCostMs = 0.0;
    // When set, a rating moves this clock forward, which makes it look as if the ray work had
    // taken real time. Null means that ratings cost nothing.
    Kelto_TestStepClock* pxClock = nullptr;
};
// The rating functions are handed over as plain function pointers without a context, so they can
// reach their log only through a static.
HitLog& Hits()
{
    static HitLog s_x;
    return s_x;
}

// Gives the fraction of sound that a surface stops, 0 for none and 1 for all of it. The clock is
// advanced inside the call, so the cost falls within the time measured for the voice being
// updated.
f32 RateWorldHit(const Kelto_LOS_Result* pxHit)
{
    ++Hits().uWorldCalls;
    if (Hits().pxClock)
        Hits().pxClock->AdvanceMs(Hits().dCostMs);
    switch (pxHit->m_uMaterialHash)
    {
    case uHALF:
        return 0.5f;
    case uFULL:
        return 1.0f;
    case uCLEAR:
        return 0.0f;
    default:
        return 1.5f;
    }
}
f32 RateOtherHit(const Kelto_LOS_Result*)
{
    ++Hits().uOtherCalls;
    return 0.0f;
}

class AudioOcclusionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Kelto_Audio_System::ResetModule();
        // The filter's hit counts are what the last occlusion update of the process set: none yet.
        Kelto_Audio_OcclusionFilter::Get().SetKinds(0, 0);
        // Also drops the clock pointer of an earlier test, whose clock was a member of a fixture
        // that no longer exists.
        Hits() = HitLog();
        // Comes after ResetModule, so that the reset cannot undo it.
        Kelto_Audio_System::SetGetOcclusionFunctions(&RateWorldHit, &RateOtherHit);
        PlaceListener(Kelto_Vector_3(0, 0, 0));
        m_xClock.StepFrames(1, 0.02f);
    }
    void TearDown() override
    {
        Kelto_Physics_Environment::Reset();
        Kelto_ReverbVolume_System::Shutdown();
        FakePlatform::Uninstall();
        // The module is static and outlives the fixture, so listeners, hooks and rating functions
        // set by a test must not reach the next one.
        Kelto_Audio_System::ResetModule();
    }
    static void PlaceListener(const Kelto_Vector_3& x, u32 uIndex = 0)
    {
        Kelto_Audio_System::SetListenerTransform(x, xOCCLUSION_AXES, uIndex);
    }
    // Gives the voice what occlusion needs: a position marked as valid and the flag that asks for
    // it. The default place, 10 along z, is behind the walls, which the tests put between it and a
    // listener at the origin.
    static void Occluded(FakeVoice& v, const Kelto_Vector_3& x = Kelto_Vector_3(0, 0, 10))
    {
        v.SetHasPosition(true);
        v.SetPosition(x);
        v.SetUseOcclusion(true);
    }
    // One audio frame with the voice updated after the audio system.
    void Frame(FakeVoice& v, f32 fSeconds = 0.02f)
    {
        // The order matters: the clock gives the frame its length, the system update starts the
        // frame, and only then does the voice use both. These voices are not known to the
        // platform, so nobody else updates them.
        m_xClock.StepFrames(1, fSeconds);
        Kelto_Audio_System::Update();
        v.Update();
    }

    Kelto_TestClock m_xClock;
};
} // namespace

TEST_F(AudioOcclusionTest, TheFilterLetsEverySurfaceThroughAndKeepsItsKinds)
{
    Kelto_LOS_PenetrationInterface xBase;
    Kelto_Audio_OcclusionFilter xFilter;
    Kelto_LOS_Result xHit;
    xHit.Initialise(1.0f);
    // The base interface stops a ray fully at a surface, whereas the filter answers 0 so that the
    // ray goes on and can collect the surfaces behind the first one.
    const float afBase[] = {xBase.GetEntityStopFraction(xHit, 0), xBase.GetWorldStopFraction(nullptr),
                            xBase.GetReservedFraction(), xBase.GetReservedDistance()};
    const float afFilter[] = {xFilter.GetEntityStopFraction(xHit, 0), xFilter.GetWorldStopFraction(nullptr),
                              xFilter.GetReservedFraction(), xFilter.GetReservedDistance()};
    const float afBaseExpected[] = {1.0f, 1.0f, 1.0f, 1e9f};
    const float afFilterExpected[] = {0.0f, 0.0f, 1.0f, 1e9f};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(afBase[i], afBaseExpected[i]) << i;
        EXPECT_EQ(afFilter[i], afFilterExpected[i]) << i;
    }
    EXPECT_EQ(xBase.GetMaxWorldHits(), 12);
    EXPECT_EQ(xBase.GetMaxEntityHits(), 12);
    // A limit of 0 until SetKinds is called, so whoever casts a ray with the filter must set the
    // counts first.
    EXPECT_EQ(xFilter.GetMaxWorldHits(), 0);
    EXPECT_EQ(xFilter.GetMaxEntityHits(), 0);

    // Every occlusion update sets both kinds to 4: only the four nearest walls are rated.
    BuildWalls({{2, uHALF}, {3, uHALF}, {4, uHALF}, {5, uHALF}, {6, uHALF}, {7, uHALF}});
    FakeVoice v;
    Occluded(v);
    v.UpdateOcclusion();
    EXPECT_EQ(Kelto_Audio_OcclusionFilter::Get().GetMaxWorldHits(), 4);
    EXPECT_EQ(Kelto_Audio_OcclusionFilter::Get().GetMaxEntityHits(), 4);
    EXPECT_EQ(Hits().uWorldCalls, 4u);
    // Four surfaces that each let half through leave 0.0625, so 0.9375 is stopped. All six walls
    // would have given 0.984.
    EXPECT_NEAR(v.GetTargetOcclusion(), 1.0f - 0.5f * 0.5f * 0.5f * 0.5f, 1e-6f);
}

TEST_F(AudioOcclusionTest, HitsCombineIntoTheListenersOcclusion)
{
    struct Case
    {
        const char* szWhat;
        std::vector<Wall> axWalls;
        bool bFunctions;
        // Raw result for one listener. 2.0 is no occlusion but the mark for a ray without any
        // rated hit, and it becomes 0 in the target.
        f32 fListener;
        f32 fTarget;
    };
    const Case axCases[] = {
        {"two surfaces of 0.5", {{3, uHALF}, {6, uHALF}}, true, 0.75f, 0.75f},
        {"one full surface", {{5, uFULL}}, true, 1.0f, 1.0f},
        {"nothing on the way counts as clear", {}, true, 2.0f, 0.0f},
        {"no rating function: every hit is ignored", {{3, uHALF}, {6, uHALF}}, false, 2.0f, 0.0f},
        // The ray stops 0.1 short of the voice, past its own geometry.
        {"a surface at the voice", {{9.95f, uFULL}}, true, 2.0f, 0.0f},
        // Reported and used: 1 - (1 - 1.5) is no occlusion a listener can have.
        {"a rating out of range", {{5, uBROKEN}}, true, 1.5f, 0.0f},
    };
    // A listener's occlusion asked directly rays with the hit counts an occlusion update sets first.
    Kelto_Audio_OcclusionFilter::Get().SetKinds(Kelto_Audio_OcclusionFilter::OCCLUSION_HITS_PER_KIND,
                                                Kelto_Audio_OcclusionFilter::OCCLUSION_HITS_PER_KIND);
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szWhat);
        BuildWalls(c.axWalls);
        Kelto_Audio_System::SetGetOcclusionFunctions(c.bFunctions ? &RateWorldHit : nullptr,
                                                     c.bFunctions ? &RateOtherHit : nullptr);
        Kelto_TestAssertCapture xAsserts;
        FakeVoice v;
        Occluded(v);
        // For two surfaces of 0.5 the parts let through are multiplied, not the stopped parts
        // added: 1 - 0.5 * 0.5 = 0.75.
        EXPECT_NEAR(v.GetListenerOcclusion(0), c.fListener, 1e-6f);
        // Compares two booleans: the report must appear for the rating out of range and must be
        // absent in all other cases.
        EXPECT_EQ(xAsserts.Has("Invalid occlusiton factor returned from project 'get occlusion' function"),
                  c.fListener == 1.5f);
        EXPECT_EQ(v.GetOcclusion(), 0.0f) << "nothing known yet";
        Frame(v);
        EXPECT_NEAR(v.GetTargetOcclusion(), c.fTarget, 1e-6f);
        // The first update takes the target at once.
        EXPECT_TRUE(v.IsOcclusionInitialised());
        EXPECT_NEAR(v.GetOcclusion(), c.fTarget, 1e-6f);
    }
    // World hits go to the first function only.
    EXPECT_EQ(Hits().uOtherCalls, 0u);
}

TEST_F(AudioOcclusionTest, TheLeastOccludedListenerWinsAndSharedRoomsSoften)
{
    // Listener 1 stands beside the full wall; the one surface on its way stops nothing.
    BuildWalls({{5, uFULL}, {2, uCLEAR, 4.0f}});
    Kelto_Audio_System::SetNumberOfListeners(2);
    // From (5, 0, 0) to the voice at (0, 0, 10) the ray passes z 2 at x 4, inside the clear wall,
    // and z 5 at x 2.5, outside the full one, which ends at x 1. This listener therefore has a
    // real hit rated 0, not the mark for no hit.
    PlaceListener(Kelto_Vector_3(5, 0, 0), 1);
    FakeVoice v;
    Occluded(v);
    // Called directly, UpdateOcclusion does its work again even within one pass; the choice of who
    // is due lies with ShouldUpdateOcclusion.
    v.UpdateOcclusion();
    EXPECT_EQ(v.GetTargetOcclusion(), 0.0f);
    // An inactive listener no longer counts, which leaves listener 0 behind the full wall.
    Kelto_Audio_System::SetListenerActive(false, 1);
    v.UpdateOcclusion();
    EXPECT_EQ(v.GetTargetOcclusion(), 1.0f);
    Kelto_Audio_System::SetNumberOfListeners(1);

    // Listener and voice in one reverb volume: 0.5 becomes 0.3; in different ones it stays.
    BuildWalls({{5, uHALF}});
    // The volume system has to be running before volumes are loaded into it.
    Kelto_ReverbVolume_System::Initialise();
    struct Case
    {
        Kelto_Vector_3 xVoice;
        // The first volume holds the listener at the origin and the voice at z 10, so 0.5 * 0.6 =
        // 0.3. The voice at z 30 is in the second volume and keeps 0.5, although its ray crosses
        // the same wall.
        f32 fTarget;
    } axCases[] = {{Kelto_Vector_3(0, 0, 10), 0.5f * 0.6f}, {Kelto_Vector_3(0, 0.5f, 30), 0.5f}};
    ASSERT_TRUE(ReverbVolumeData::Load({
        {11158, 0, 1, 0x51A7B037u, 1.0f, {ReverbVolumeData::Cube(Kelto_Vector_3(0, 0, 5), 20.0f)}},
        {11159, 0, 1, 0x51A7B038u, 1.0f, {ReverbVolumeData::Cube(Kelto_Vector_3(0, 0, 30), 4.0f)}},
    }));
    for (const Case& c : axCases)
    {
        FakeVoice xRoom;
        Occluded(xRoom, c.xVoice);
        xRoom.UpdateOcclusion();
        EXPECT_NEAR(xRoom.GetTargetOcclusion(), c.fTarget, 1e-6f) << c.xVoice.z;
    }

    // Before the reverb volumes exist the search is reported and softens nothing.
    Kelto_ReverbVolume_System::Shutdown();
    Kelto_TestAssertCapture xAsserts;
    FakeVoice xNoRooms;
    Occluded(xNoRooms);
    xNoRooms.UpdateOcclusion();
    // Without volumes the ray result stands as it is; the factor 0.6 applies only when a shared
    // room has been found.
    EXPECT_NEAR(xNoRooms.GetTargetOcclusion(), 0.5f, 1e-6f);
    EXPECT_TRUE(xAsserts.Has("m_pxReverbVolumeController"));
}

TEST_F(AudioOcclusionTest, WhoIsUpdatedWithinTheQuotaAndThePass)
{
    BuildWalls({{5, uHALF}});
    FakeVoice xStamped;
    Occluded(xStamped);
    Frame(xStamped);
    ASSERT_TRUE(xStamped.IsOcclusionInitialised());
    // The stamp is how a voice knows that it had its turn: equal to the current pass means done.
    EXPECT_EQ(xStamped.GetOcclusionPassStamp(), Kelto_Audio_System::GetOcclusionPassNumber());
    // Already done in this pass, quota or not.
    EXPECT_FALSE(xStamped.ShouldUpdateOcclusion());
    m_xClock.StepFrames(1, 0.02f);
    Kelto_Audio_System::Update();
    EXPECT_TRUE(xStamped.ShouldUpdateOcclusion()) << "a new pass with the quota unused";

    // The quota of 1 ms used up in this frame.
    Kelto_Audio_System::AddOcclusionTimeSpent(2000000u);
    // The time is given in nanoseconds, so this is 2 ms. The same voice was due a moment ago, so
    // only the spent quota can be what holds it back.
    EXPECT_FALSE(xStamped.ShouldUpdateOcclusion());
    FakeVoice xNew;
    Occluded(xNew);
    // A voice without any value yet would be heard unoccluded, so its first update ignores the
    // quota.
    EXPECT_TRUE(xNew.ShouldUpdateOcclusion()) << "the first update is never deferred";
    FakeVoice xOff;
    // Has a position but never asks for occlusion, so it is not due even though it has no value
    // yet.
    xOff.SetHasPosition(true);
    EXPECT_FALSE(xOff.ShouldUpdateOcclusion());

    // A voice without position flagged for occlusion: reported, never occluded after its first.
    m_xClock.StepFrames(1, 0.02f);
    Kelto_Audio_System::Update();
    // SetPosition alone does not mark the position as valid; that takes SetHasPosition, which is
    // left out here on purpose of the check.
    FakeVoice xNowhere("Nowhere");
    xNowhere.SetPosition(Kelto_Vector_3(0, 0, 10));
    xNowhere.SetUseOcclusion(true);
    // Spends the first update, which comes before the check for a position can refuse the voice.
    xNowhere.Update();
    // Starts after that first update, so the report has to come from the later check.
    Kelto_TestAssertCapture xAsserts;
    m_xClock.StepFrames(1, 0.02f);
    Kelto_Audio_System::Update();
    EXPECT_FALSE(xNowhere.ShouldUpdateOcclusion());
    EXPECT_TRUE(xAsserts.Has("Sounds with no position should not be flagged to use occlusion 'Nowhere'."));
}

TEST_F(AudioOcclusionTest, RaysAreSpreadOverFramesByTheQuota)
{
    // Each rating costs 0.6 ms of a 1 ms quota, one rating per voice.
    BuildWalls({{5, uHALF}});
    // From here on each rating moves the clock by 0.6 ms, and the audio system measures this as
    // time spent.
    Hits().pxClock = &m_xClock;
    Hits().dCostMs = 0.6;
    FakePlatform::Install();
    for (u32 u = 0; u < 3; ++u)
    {
        // Created through the system, so its update reaches the voices by way of the platform, and
        // FakePlatform commits them as well.
        const s32 iHandle = Kelto_Audio_System::CreateSampleVoice(0x51A7B039u, false, false, 0.0f);
        Occluded(*FakePlatform::Voice(iHandle), Kelto_Vector_3(0, 0, 10.0f + (f32)u));
    }
    std::vector<u32> auCalls;
    // Pass numbers are 16 bits wide, and the casts below keep the comparison right when a number
    // wraps from 65535 to 0.
    std::vector<u16> ausPass;
    for (u32 uFrame = 0; uFrame < 6; ++uFrame)
    {
        const u32 uBefore = Hits().uWorldCalls;
        m_xClock.StepFrames(1, 0.02f);
        Kelto_Audio_System::Update();
        auCalls.push_back(Hits().uWorldCalls - uBefore);
        ausPass.push_back(Kelto_Audio_System::GetOcclusionPassNumber());
    }
    // All three start at once; then two fit the quota and the third waits a frame; the pass
    // moves on in the first frame in which no voice needed time.
    EXPECT_EQ(auCalls, (std::vector<u32>{3, 0, 2, 1, 0, 2}));
    EXPECT_EQ(ausPass[1], (u16)(ausPass[0] + 1));
    EXPECT_EQ(ausPass[3], ausPass[2]);
    EXPECT_EQ(ausPass[4], (u16)(ausPass[3] + 1));
    for (u32 u = 0; u < 3; ++u)
        EXPECT_NEAR(FakePlatform::Voice((s32)u)->m_axCommitted.back().fOcclusion, 0.5f, 1e-6f) << u;
}

TEST_F(AudioOcclusionTest, DisabledOcclusionMovesNothingAndSmoothingFollowsRealTime)
{
    // The console is started before the audio system and shut down after it, as the test switches
    // an audio variable by name.
    Kelto_CommandConsole::Initialise();
    Kelto_Audio_System::Initialise();
    BuildWalls({{3, uHALF}, {6, uHALF}});
    FakeVoice v;
    Occluded(v);
    Frame(v);
    ASSERT_NEAR(v.GetOcclusion(), 0.75f, 1e-6f);
    // With the walls gone a fresh ray would give 0, so any update that slips through while
    // occlusion is off shows as a move away from 0.75.
    BuildWalls({});

    struct Case
    {
        const char* szWhat;
        bool bConsole;
        bool bAllowed;
    } axCases[] = {{"\"Audio.Occlusion.Enable\" off", false, true}, {"an update without bit 0x40", true, false}};
    // One switch is off and the other on in each case, so either of them alone must be enough to
    // disable occlusion.
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szWhat);
        ASSERT_TRUE(Kelto_CommandConsole::SetVar_Bool("Audio.Occlusion.Enable", c.bConsole));
        m_xClock.StepFrames(1, 0.02f);
        Kelto_Audio_System::Update();
        Kelto_Audio_System::SetOcclusionAllowed(c.bAllowed);
        EXPECT_FALSE(Kelto_Audio_System::IsOcclusionEnabled());
        v.Update();
        EXPECT_NEAR(v.GetTargetOcclusion(), 0.75f, 1e-6f);
        EXPECT_NEAR(v.GetOcclusion(), 0.75f, 1e-6f);
    }
    ASSERT_TRUE(Kelto_CommandConsole::SetVar_Bool("Audio.Occlusion.Enable", true));
    Kelto_Audio_System::SetOcclusionAllowed(true);

    // Now clear: at most one real frame time per update toward the new target.
    const f32 afSteps[] = {0.02f, 0.1f, 0.2f};
    f32 fExpected = 0.75f;
    // The value moves by 1 per second of frame time: 0.75, 0.73, 0.63, 0.43. Only the very first
    // update jumps to its target, and this voice had that one above.
    for (f32 fStep : afSteps)
    {
        Frame(v, fStep);
        fExpected -= fStep;
        EXPECT_EQ(v.GetTargetOcclusion(), 0.0f);
        EXPECT_NEAR(v.GetOcclusion(), fExpected, 1e-5f) << fStep;
    }
    Frame(v, 0.2f);
    Frame(v, 0.2f);
    // Two more steps of 0.2 from 0.43 leave 0.03, less than the next step, which would otherwise
    // go below 0.
    EXPECT_NEAR(v.GetOcclusion(), 0.03f, 1e-5f);
    Frame(v, 0.2f);
    EXPECT_EQ(v.GetOcclusion(), 0.0f) << "lands on the target when closer than a step";
    Kelto_Audio_System::Shutdown();
    Kelto_CommandConsole::Shutdown();
}

namespace
{
struct PageLog
{
    std::vector<std::string> asText;
    std::vector<u32> auTextColours;
    std::vector<f32> afRectWidths;
};
// The page hooks below capture nothing, so what they record goes into a static.
PageLog& Page()
{
    static PageLog s_x;
    return s_x;
}
const Kelto_Audio_DebugPageHooks s_xPageHooks = {
    [](f32, f32, u32 uARGB, const char* sz) {
        Page().asText.push_back(sz);
        Page().auTextColours.push_back(uARGB);
    },
    [](f32 fX0, f32, f32 fX1, f32, u32) { Page().afRectWidths.push_back(fX1 - fX0); },
    10.0f,
    4.0f,
    0x80,
    []() { return 3u; },
};
} // namespace

TEST_F(AudioOcclusionTest, TheDebugPageShowsTheQuotaAndTheLargestRecentUse)
{
    // Without hooks nothing is drawn or kept.
    Kelto_Audio_System::AddOcclusionTimeSpent(900000u);
    // If the 0.9 ms added above were kept, the usage shown further down would be 90% and not 21%.
    Kelto_Audio_System::RenderOcclusionDebugPage(0.0f, 0.0f);
    Kelto_Audio_System::SetListenerIgnoreGUID(11161u, 0);
    Kelto_Audio_System::SetDebugPageHooks(&s_xPageHooks);
    Page() = PageLog();
    m_xClock.StepFrames(1, 0.02f);
    Kelto_Audio_System::Update();
    // 212000 ns of the 1 ms quota are 21.2%, printed as 0.21 ms and 21%.
    Kelto_Audio_System::AddOcclusionTimeSpent(212000u);
    Kelto_Audio_System::RenderOcclusionDebugPage(0.0f, 0.0f);
    // A later frame that spent nothing still shows the largest of the recent frames.
    m_xClock.StepFrames(1, 0.02f);
    Kelto_Audio_System::Update();
    Kelto_Audio_System::SetOcclusionAllowed(false);
    Kelto_Audio_System::RenderOcclusionDebugPage(0.0f, 0.0f);
    const std::vector<std::string> asExpected = {
        "Occlusion updates enabled",  "Ignored GUID: 11161", "Quota : 1.00 ms", "Usage : 0.21 ms (21%)",
        "Total occluded voices: 3",   "Occlusion updates DISABLED", "Ignored GUID: 11161", "Quota : 1.00 ms",
        "Usage : 0.21 ms (21%)",      "Total occluded voices: 3",
    };
    // Two renderings of five lines each. The first line follows the switch, while the usage is the
    // same in both although the second frame spent nothing.
    EXPECT_EQ(Page().asText, asExpected);
    // The top byte is the 0x80 given in the hooks, so the alpha comes from them and the colour
    // from the page.
    EXPECT_EQ(Page().auTextColours[0], 0x80FFE8D1u);
    EXPECT_EQ(Page().auTextColours[2], 0x80ADA9A1u);
    ASSERT_EQ(Page().afRectWidths.size(), 4u);
    // Each rendering draws two bars, the full quota at 64 wide and the usage at 64 * 0.212, about
    // 13.57.
    EXPECT_FLOAT_EQ(Page().afRectWidths[0], 64.0f);
    EXPECT_NEAR(Page().afRectWidths[1], 64.0f * 0.212f, 1e-3f);
    // The hooks are static state of the audio system, so they are taken out again before the test
    // ends.
    Kelto_Audio_System::SetDebugPageHooks(nullptr);
}
