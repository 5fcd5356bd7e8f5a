/*
 * Runs the special-effects system's initialise, update, reset and shutdown orders and its render
 * entries, and checks the outcome through two recordings. A step observer collects the names of
 * the steps that ran, and the fixture's recording hooks collect the calls that reached the
 * platform side. A test calls an entry, takes one or both lists, which empties them, and compares
 * them with the expected lines. The systems under test are reached through static functions, so
 * what one test leaves behind is there for the next unless the fixture or the test undoes it.
 */
#include <gtest/gtest.h>

#include "kelto/independent/chunksystem/kelto_chunk_weather.h"

#include <string>
#include <vector>

#include "kelto/independent/affectors/kelto_affector_system.h"
#include "kelto/independent/cutscene/kelto_cutscene.h"
#include "kelto/independent/cutscene/kelto_cutscene_system.h"
#include "kelto/independent/debugging/kelto_cpuprofile.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/specialfx/kelto_fullscreensfx_system.h"
#include "kelto/independent/specialfx/kelto_perlinnoise_system.h"
#include "kelto/independent/specialfx/kelto_simplexnoise_system.h"
#include "kelto/independent/specialfx/kelto_skybox.h"
#include "kelto/independent/specialfx/kelto_specialfx_system.h"
#include "tests/kelto/independent/specialfx/kelto_specialfx_test_hooks.h"
#include "tests/support/kelto_test_asserts.h"
#include "tests/support/kelto_test_clock.h"

namespace
{
typedef Kelto_SpecialFX_System SFX;

// The observer is a free function with no object to write into, so its list has to be reachable
// without one. The list outlives a single test, which is why SetUp empties it.
std::vector<std::string>& SpecialFXStepsSeen()
{
    static std::vector<std::string> s_as;
    return s_as;
}
// The name is copied into a std::string, so later comparisons do not depend on how long the
// caller's text lives.
void SeeSpecialFXStep(const char* szOperation) { SpecialFXStepsSeen().push_back(szOperation); }

// Reads the table of an order without running it. A row that is listed but does not run still
// shows up here, so this list can be longer than the one the observer collects.
std::vector<std::string> SpecialFXOrderNames(SFX::Order eOrder)
{
    u32 uCount = 0;
    const SFX::Step* pxSteps = SFX::GetOrder(eOrder, uCount);
    std::vector<std::string> as;
    for (u32 u = 0; u < uCount; ++u)
        as.push_back(pxSteps[u].szOperation);
    return as;
}

class SpecialFXSystemTest : public ::testing::Test
{
protected:
    // The hooks are already installed at this point, because m_xHooks is built with the fixture
    // object before SetUp is called. The noise tables are cleared because the shutdown order has
    // no step for them, so they would otherwise carry over from an earlier test.
    void SetUp() override
    {
        Kelto_CommandConsole::Initialise();
        Kelto_CPUProfile::Initialise();
        Kelto_PerlinNoise_System::ClearForTest();
        Kelto_SimplexNoise_System::ClearForTest();
        SpecialFXStepsSeen().clear();
        SFX::SetStepObserver(&SeeSpecialFXStep);
    }
    // Detailed profiling is switched off while the console is still up, since SetDetailed works
    // through a console line. The console goes last, the reverse of SetUp.
    void TearDown() override
    {
        SFX::SetStepObserver(nullptr);
        SetDetailed(false);
        Kelto_CPUProfile::Shutdown();
        Kelto_CommandConsole::Shutdown();
    }
    // Goes through the console variable as a user would, so the console must be initialised before
    // the call.
    static void SetDetailed(bool bOn)
    {
        bool bResult = false;
        Kelto_CommandConsole::ExecuteLineAllAccess(bOn ? u"Profiling.DetailedSpecialFX true"
                                                       : u"Profiling.DetailedSpecialFX false",
                                                   &bResult, nullptr);
    }
    // Swapping with an empty list hands over the steps and clears them in one go, so the next
    // comparison sees just the steps that ran after this call.
    static std::vector<std::string> TakeSteps()
    {
        std::vector<std::string> as;
        as.swap(SpecialFXStepsSeen());
        return as;
    }

    // gtest builds a new fixture object for each test, so the recorded lines and the answers set
    // on the hooks start fresh. Destroying it after TearDown uninstalls the hooks.
    SpecialFXRecordingHooks m_xHooks;
};

// Compares the four tables first, then performs one run of initialise, update, reset and shutdown,
// followed by a restart. The Talmor_SpecialFX_Hooks rows stand in the tables but not in the
// observed runs: initialise lists 14 rows and runs 13.
TEST_F(SpecialFXSystemTest, TheFourOrdersRunTheirModulesInTheirPlaces)
{
    EXPECT_EQ(SpecialFXOrderNames(SFX::ORDER_INITIALISE),
              (std::vector<std::string>{
                  "Kelto_Skybox::BuildDome", "Kelto_Decal_System::Initialise", "Kelto_Corona_System::Initialise",
                  "Kelto_Skybox::Initialise", "Kelto_Weather_System::Initialise", "Kelto_PFX_System::Initialise",
                  "Kelto_PerlinNoise_System::Initialise", "Kelto_SimplexNoise_System::Initialise",
                  "Kelto_FullScreenSFX_System::Initialise", "Kelto_Affector_System::Initialise",
                  "Kelto_Decal_System::InitialiseVertexBuffers", "Kelto_EffectVolume_Camera::Initialise",
                  "Platform_SpecialFXInitialiseHook", "Talmor_SpecialFX_Hooks::Initialise"}));
    // Not an exact mirror of initialise: particles go down after decals although they also come up
    // after them, and the noise systems have no row at all.
    EXPECT_EQ(SpecialFXOrderNames(SFX::ORDER_SHUTDOWN),
              (std::vector<std::string>{
                  "Talmor_SpecialFX_Hooks::Shutdown", "Platform_SpecialFXShutdownHook",
                  "Kelto_Decal_System::FreeVertexBuffers", "Kelto_Affector_System::Shutdown",
                  "Kelto_FullScreenSFX_System::Shutdown", "Kelto_Weather_System::Shutdown", "Kelto_Skybox::Shutdown",
                  "Kelto_Corona_System::Shutdown", "Kelto_Decal_System::Shutdown", "Kelto_PFX_System::Shutdown",
                  "Kelto_EffectVolume_Camera::Shutdown", "Kelto_PFX_Group::ShutdownAll"}));
    // The same sequence as shutdown up to the camera volumes; the group shutdown at its end has no
    // counterpart here.
    EXPECT_EQ(SpecialFXOrderNames(SFX::ORDER_RESET),
              (std::vector<std::string>{
                  "Talmor_SpecialFX_Hooks::Reset", "Platform_SpecialFXResetHook",
                  "Kelto_Decal_System::ResetVertexBuffers", "Kelto_Affector_System::Reset",
                  "Kelto_FullScreenSFX_System::Reset", "Kelto_Weather_System::Reset", "Kelto_Skybox::Reset",
                  "Kelto_Corona_System::Reset", "Kelto_Decal_System::Reset", "Kelto_PFX_System::Reset",
                  "Kelto_EffectVolume_Camera::Reset"}));
    EXPECT_EQ(SpecialFXOrderNames(SFX::ORDER_UPDATE),
              (std::vector<std::string>{
                  "Kelto_Weather_System::Update", "Kelto_FullScreenSFX_System::UpdateFade", "Kelto_FSFX_System::Update",
                  "Kelto_Affector_System::Update", "Kelto_TextureAnimation::Update",
                  "Kelto_EffectVolume_Camera::FrameUpdate", "Platform_SpecialFXUpdateHook",
                  "Talmor_SpecialFX_Hooks::Update"}));

    // What runs today, in that order, and what it does.
    Kelto_TestClock xClock;
    SFX::Initialise();
    // A step that finds no function behind its row is not reported, so a new row with a function
    // must be added both here and in the table above.
    EXPECT_EQ(TakeSteps(), (std::vector<std::string>{
                               "Kelto_Skybox::BuildDome", "Kelto_Decal_System::Initialise",
                               "Kelto_Corona_System::Initialise", "Kelto_Skybox::Initialise", "Kelto_Weather_System::Initialise", "Kelto_PFX_System::Initialise", "Kelto_PerlinNoise_System::Initialise", "Kelto_SimplexNoise_System::Initialise",
                               "Kelto_FullScreenSFX_System::Initialise", "Kelto_Affector_System::Initialise",
                               "Kelto_Decal_System::InitialiseVertexBuffers", "Kelto_EffectVolume_Camera::Initialise",
                               "Platform_SpecialFXInitialiseHook"}));
    // The whole list is compared, so a module that begins to call another hook during initialise
    // fails here, even if its step name stays the same.
    EXPECT_EQ(m_xHooks.Take(), (std::vector<std::string>{"corona initialise", "sky initialise", "platform initialise"}));
    EXPECT_TRUE(Kelto_Corona_System::IsInitialised());
    EXPECT_TRUE(Kelto_PerlinNoise_System::IsInitialised());
    EXPECT_TRUE(Kelto_SimplexNoise_System::IsInitialised());
    EXPECT_TRUE(Kelto_Affector_System::IsInitialised());
    // Both chunk targets exist only between initialise and shutdown; the same two calls give null
    // further down.
    EXPECT_NE(Kelto_Chunk_SkyboxTarget::GetInstance(), nullptr);
    EXPECT_NE(Kelto_Chunk_WeatherTarget::GetInstance(), nullptr);

    // The update counts the fade on and runs under "SpecialFX".
    Kelto_FullScreenSFX_System::RequestFade(Kelto_FullScreenSFX_System::FADE_TO_COLOUR, 0.1f, 0xFF000000u, 1, false);
    // One frame of 0.125 is longer than the fade's 0.1, so the single update below is enough to
    // complete it.
    xClock.StepFrames(1, 0.125f);
    SFX::Update();
    EXPECT_EQ(TakeSteps(), (std::vector<std::string>{"Kelto_Weather_System::Update", "Kelto_FullScreenSFX_System::UpdateFade", "Kelto_FSFX_System::Update",
                                                     "Kelto_Affector_System::Update", "Kelto_TextureAnimation::Update",
                                                     "Kelto_EffectVolume_Camera::FrameUpdate", "Platform_SpecialFXUpdateHook"}));
    // The platform update is the last step that runs, so its place between the two profile lines
    // shows that the profile is stopped after the steps, not before.
    EXPECT_EQ(m_xHooks.Take(), (std::vector<std::string>{"profile 2 SpecialFX", "platform update", "profile end 2"}));
    EXPECT_TRUE(Kelto_FullScreenSFX_System::IsFadeComplete());

    // A level reset ends the fade and empties the sky.
    Kelto_Skybox::SetTextureName("clouds", 1);
    SFX::Reset();
    EXPECT_EQ(TakeSteps(), (std::vector<std::string>{"Platform_SpecialFXResetHook", "Kelto_Decal_System::ResetVertexBuffers",
                                                     "Kelto_Affector_System::Reset", "Kelto_FullScreenSFX_System::Reset",
                                                     "Kelto_Weather_System::Reset", "Kelto_Skybox::Reset", "Kelto_Corona_System::Reset",
                                                     "Kelto_Decal_System::Reset", "Kelto_PFX_System::Reset",
                                                     "Kelto_EffectVolume_Camera::Reset"}));
    // Reset releases the sky but does not shut it down, so the system can be used on without
    // another initialise.
    EXPECT_EQ(m_xHooks.Take(), (std::vector<std::string>{"platform reset", "sky release"}));
    EXPECT_FALSE(Kelto_FullScreenSFX_System::IsFadeActive());
    EXPECT_STREQ(Kelto_Skybox::GetTextureName(1), "");

    SFX::Shutdown();
    EXPECT_EQ(TakeSteps(), (std::vector<std::string>{"Platform_SpecialFXShutdownHook", "Kelto_Decal_System::FreeVertexBuffers",
                                                     "Kelto_Affector_System::Shutdown", "Kelto_FullScreenSFX_System::Shutdown",
                                                     "Kelto_Weather_System::Shutdown", "Kelto_Skybox::Shutdown", "Kelto_Corona_System::Shutdown",
                                                     "Kelto_Decal_System::Shutdown", "Kelto_PFX_System::Shutdown",
                                                     "Kelto_EffectVolume_Camera::Shutdown", "Kelto_PFX_Group::ShutdownAll"}));
    // The hook lines come in the opposite order to initialise, which wrote corona, sky, platform.
    EXPECT_EQ(m_xHooks.Take(), (std::vector<std::string>{"platform shutdown", "sky shutdown", "corona shutdown"}));
    EXPECT_FALSE(Kelto_Corona_System::IsInitialised());
    EXPECT_FALSE(Kelto_Affector_System::IsInitialised());
    EXPECT_EQ(Kelto_Chunk_SkyboxTarget::GetInstance(), nullptr);
    EXPECT_EQ(Kelto_Chunk_WeatherTarget::GetInstance(), nullptr);

    // Started again, the engine keeps the noise tables of the run without a report.
    Kelto_TestAssertCapture xAsserts;
    // Taken between shutdown and the second initialise, so it already relies on the noise tables
    // outliving a shutdown.
    const f32 fNoise = Kelto_PerlinNoise_System::Noise3(0.5f, 0.25f, 0.125f);
    SFX::Initialise();
    // Exact equality is right here: the same table and the same point give the same bits, while a
    // table filled with other values would show up as a difference.
    EXPECT_EQ(Kelto_PerlinNoise_System::Noise3(0.5f, 0.25f, 0.125f), fNoise);
    EXPECT_EQ(xAsserts.Count(), 0u) << xAsserts.Text();
    SFX::Shutdown();
}

// A playing cutscene that asks for the bars and counts its caption draws.
class CaptionedCutscene : public Kelto_Cutscene
{
public:
    explicit CaptionedCutscene(const char* szName) : Kelto_Cutscene(Kelto_String(szName)) {}
    // With the wish for bars fixed to true, the camera-cutscene flag is the one thing that changes
    // between the two passes of the test below.
    bool WantsLetterbox() override { return true; }
    void DrawCaption() override { ++m_iCaptions; }
    s32 m_iCaptions = 0;
};
// The letterbox drawer is a free function, so its count lives outside the test, which sets it to
// zero before use.
s32 g_iLetterboxes = 0;
void CountLetterbox(s32) { ++g_iLetterboxes; }

// Draws the 2D pass twice with the same playing cutscene, once with the camera flag set and once
// without. The letterbox count goes 1, 1 and the caption count 1, 2, so the flag governs the bars
// and not the captions.
TEST_F(SpecialFXSystemTest, The2DPassDrawsTheLetterboxOfACameraCutsceneAndEveryPlayingCutscenesCaption)
{
    Kelto_Cutscene_System::Initialise();
    CaptionedCutscene* pxCutscene = new CaptionedCutscene("TestCaptions");
    ASSERT_TRUE(Kelto_Cutscene_System::AddCutscene(pxCutscene));
    Kelto_Cutscene_System::AddPlayingCutscene(pxCutscene);
    Kelto_Cutscene_System::SetLetterboxDrawer(&CountLetterbox);
    g_iLetterboxes = 0;

    Kelto_Cutscene::SetCameraCutscenePlaying(true);
    SFX::Render2DEffects();
    EXPECT_EQ(g_iLetterboxes, 1);
    EXPECT_EQ(pxCutscene->m_iCaptions, 1);

    // Without a camera cutscene there are no bars, but captions still show.
    Kelto_Cutscene::SetCameraCutscenePlaying(false);
    SFX::Render2DEffects();
    EXPECT_EQ(g_iLetterboxes, 1);
    EXPECT_EQ(pxCutscene->m_iCaptions, 2);

    // The drawer and the playing entry are taken out before the system is shut down, so no later
    // test draws through them.
    Kelto_Cutscene_System::SetLetterboxDrawer(nullptr);
    Kelto_Cutscene_System::RemovePlayingCutscene(pxCutscene);
    Kelto_Cutscene_System::Shutdown();
}

// Every entry must write the same frame around its own work: profile start, pass begin, the work,
// pass end, profile stop. The table gives the parts that differ, and the loop goes through it once
// with plain and once with detailed profiling.
TEST_F(SpecialFXSystemTest, RenderEntriesOpenTheirPassesUnderTheirProfileNames)
{
    struct Case
    {
        const char* szEntry;
        void (*pfnEntry)();
        u32 uPass;
        const char* szDetailedProfile;
        // Just the lines between pass begin and pass end; the loop adds the four around them.
        std::vector<std::string> asWork;
        // Under detailed profiling, when it differs.
        std::vector<std::string> asDetailedWork;
    };
    // Coronas and shafts show begin directly followed by end because the hooks have no view set,
    // so none is submitted. Detailed profiling wraps those two in profiles of their own, which is
    // why this row alone has a second list.
    const std::vector<Case> axCases = {
        {"decals", &SFX::RenderDecals, 2, "16 SpecialFX - Decals", {}, {}},
        {"skybox effects", &SFX::RenderSkyboxEffects, 3, "17 SpecialFX - SkyBox", {"queue 2"}, {}},
        {"pre-tone-map", &SFX::RenderPreToneMap, 0, "2 SpecialFX",
         {"coronas begin", "coronas end", "platform pre-tone-map", "shafts begin", "shafts end", "queue 0"},
         {"profile 23 SpecialFX - Coronas", "coronas begin", "coronas end", "profile end 23", "platform pre-tone-map",
          "profile 9 SpecialFX - Light Shafts", "shafts begin", "shafts end", "profile end 9", "queue 0"}},
        {"tone map", &SFX::ApplyToneMapping, 0, "2 SpecialFX", {"tone map"}, {}},
        {"post-tone-map", &SFX::RenderPostToneMap, 0, "2 SpecialFX", {"post-tone-map state off"}, {}},
        {"HUD effects", &SFX::RenderHUDEffects, 1, "20 SpecialFX - HUD Effects", {"queue 1"}, {}},
        {"2D effects", &SFX::Render2DEffects, 5, "21 SpecialFX - 2D Effects", {"quad ff000000"}, {}},
        {"project effects", &SFX::RenderProjectEffects, 4, "18 SpecialFX - Project Effects", {"queue 3"}, {}},
    };
    Kelto_Skybox::Initialise();
    // A fade of pass 0 for the 2D entry to draw.
    Kelto_FullScreenSFX_System::CancelFade();
    // No update runs in this test, so the fade does not move on and both rounds draw the same
    // quad, ff000000.
    Kelto_FullScreenSFX_System::RequestFade(Kelto_FullScreenSFX_System::FADE_FROM_COLOUR, 1.0f, 0xFF000000u, 0, true);
    for (bool bDetailed : {false, true})
    {
        SetDetailed(bDetailed);
        for (const Case& c : axCases)
        {
            SCOPED_TRACE(std::string(c.szEntry) + (bDetailed ? " detailed" : ""));
            // Drops the lines written by the setup above, or left from elsewhere, so that the
            // comparison covers this entry alone.
            m_xHooks.Take();
            // Set again for every case because the hook clears it when the state is switched off;
            // without this the detailed round would find it off and write no line.
            m_xHooks.m_bPostToneMapState = true;
            c.pfnEntry();
            const std::string sProfile = bDetailed ? c.szDetailedProfile : "2 SpecialFX";
            // The stop line carries only the number. "16 SpecialFX - Decals" gives "16", so the
            // decals are expected to end with "profile end 16".
            const std::string sType = sProfile.substr(0, sProfile.find(' '));
            std::vector<std::string> asExpected = {"profile " + sProfile, "pass begin " + std::to_string(c.uPass)};
            // An empty detailed list means "same as plain", so a row cannot use it to say that
            // detailed profiling does no work.
            const std::vector<std::string>& asWork =
                bDetailed && !c.asDetailedWork.empty() ? c.asDetailedWork : c.asWork;
            asExpected.insert(asExpected.end(), asWork.begin(), asWork.end());
            asExpected.push_back("pass end " + std::to_string(c.uPass));
            asExpected.push_back("profile end " + sType);
            EXPECT_EQ(m_xHooks.Take(), asExpected);
        }
    }
    // The post-tone-map state is only switched off when it is on.
    m_xHooks.m_bPostToneMapState = false;
    SFX::RenderPostToneMap();
    EXPECT_EQ(m_xHooks.CountPrefix("post-tone-map state off"), 0u);
    Kelto_FullScreenSFX_System::CancelFade();
    Kelto_Skybox::Shutdown();
}

int g_iProjectStepRuns = 0;
void CountProjectStep() { ++g_iProjectStepRuns; }

// Checks which names accept a project step, where the step runs within the pre-tone-map pass, and
// that setting and clearing it take effect at the next pass.
TEST_F(SpecialFXSystemTest, AProjectStepRunsInItsEmptyRowUntilTakenOut)
{
    Kelto_Skybox::Initialise();
    g_iProjectStepRuns = 0;
    // Only an empty row of that name takes one; an engine step is never replaced.
    EXPECT_FALSE(SFX::SetProjectStep("Kelto_Corona_System::Render", &CountProjectStep));
    // An unknown name and a null name are both refused with false.
    EXPECT_FALSE(SFX::SetProjectStep("No_Such::Step", &CountProjectStep));
    EXPECT_FALSE(SFX::SetProjectStep(nullptr, &CountProjectStep));
    ASSERT_TRUE(SFX::SetProjectStep("Talmor_SkinEffect::RenderAll", &CountProjectStep));
    // Starts from an empty list, so the last entries read below belong to this pass.
    TakeSteps();
    SFX::RenderPreToneMap();
    EXPECT_EQ(g_iProjectStepRuns, 1);
    // After the world's particles.
    const std::vector<std::string> asSteps = TakeSteps();
    // Stops the test before size() - 2 is used as an index; with fewer than two steps the unsigned
    // subtraction would wrap round.
    ASSERT_GE(asSteps.size(), 2u);
    EXPECT_EQ(asSteps[asSteps.size() - 2], "Kelto_SpecialFX_Hooks::RenderParticleQueue(0)");
    EXPECT_EQ(asSteps.back(), "Talmor_SkinEffect::RenderAll");
    // Installed twice it still runs once a pass; taken out it runs no more.
    ASSERT_TRUE(SFX::SetProjectStep("Talmor_SkinEffect::RenderAll", &CountProjectStep));
    SFX::RenderPreToneMap();
    EXPECT_EQ(g_iProjectStepRuns, 2);
    // The step is kept in static state, so it would go on running in later tests if it were not
    // taken out here.
    ASSERT_TRUE(SFX::SetProjectStep("Talmor_SkinEffect::RenderAll", nullptr));
    SFX::RenderPreToneMap();
    EXPECT_EQ(g_iProjectStepRuns, 2);
    Kelto_Skybox::Shutdown();
}

TEST_F(SpecialFXSystemTest, TheSkyboxQueueIsDrawnEveryFrameAndQueuesThreeAndFourNeverBySequenceEntries)
{
    Kelto_Skybox::Initialise();
    // Reset and shutdown set the skybox-effects flag again; nothing clears it.
    for (int iFrame = 0; iFrame < 3; ++iFrame)
    {
        SFX::RenderSkyboxEffects();
        Kelto_Skybox::Reset();
    }
    // The first frame draws after initialise alone and the other two after a reset, so all three
    // count.
    EXPECT_EQ(m_xHooks.CountPrefix("queue 2"), 3u);
    EXPECT_TRUE(Kelto_Skybox::IsSkyboxEffectsOn());
    // Without this the queue 2 count below would be 4, three from the loop above and one from the
    // sequence.
    m_xHooks.Take();

    // Every entry of the render sequence once: queues 0, 1 and 2, never 3 or 4.
    for (void (*pfnEntry)() : {&SFX::RenderDecals, &SFX::RenderSkyboxEffects, &SFX::RenderPreToneMap,
                               &SFX::ApplyToneMapping, &SFX::RenderPostToneMap, &SFX::RenderHUDEffects,
                               &SFX::Render2DEffects})
        pfnEntry();
    for (const char* szQueue : {"queue 0", "queue 1", "queue 2"})
        EXPECT_EQ(m_xHooks.CountPrefix(szQueue), 1u) << szQueue;
    // Queue 3 belongs to RenderProjectEffects, which is not in the sequence above; the render
    // entry test shows it drawing that queue.
    EXPECT_EQ(m_xHooks.CountPrefix("queue 3"), 0u);
    EXPECT_EQ(m_xHooks.CountPrefix("queue 4"), 0u);
    Kelto_Skybox::Shutdown();
}
} // namespace
