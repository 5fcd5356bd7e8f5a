/*
 * Runs the weather system frame by frame on a test clock, with two recorded cameras and a real
 * particle system, and checks the effect it keeps for each camera. Presets arrive through the
 * chunk target in SetUp, the first becoming the current weather. Render settles which effects are
 * wanted and the particle system then carries this out, so several results need two frames. The
 * last test covers the cylinder geometry alone: counts, rows, strip order and fading.
 */
#include <gtest/gtest.h>

#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_weather.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/resources/kelto_resourcesystem.h"
#include "kelto/independent/specialfx/kelto_weather_system.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_effect.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_effect_template.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_system.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_templatestorage.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_trail_template.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_clock.h"
#include "tests/kelto/independent/specialfx/kelto_specialfx_test_hooks.h"

namespace
{
const u32 uWEATHER_BANK = 0x51A7B13Au;
const u32 uRAIN_EFFECT = 0x51A7B13Bu;
const u32 uSNOW_EFFECT = 0x51A7B13Cu;
const u32 uTRAIL = 0x51A7B13Du;

class WeatherSystemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Kelto_Timers::SetClock(&m_xClock);
        Kelto_Timers::Initialise();
        Kelto_Timers::Reset();
        m_xClock.StepFrames(1, 0.5f);
        Kelto_Resource_System::CreateResourceBank(uWEATHER_BANK, "TestLevel59", 0);
        Kelto_Resource_System::SetCurrentResourceBank(uWEATHER_BANK);
        Kelto_PFX_System::Initialise();
        // A trail that ends within one frame, so a stopped effect has nothing left to show.
        Kelto_PFX_Trail_Template* pxTrail = new Kelto_PFX_Trail_Template();
        pxTrail->m_fLifetime = 0.25f;
        Kelto_PFX_TrailTemplateStorage::Get().Add(uTRAIL, pxTrail, "weathertest_trail");
        AddTemplate(uRAIN_EFFECT, "weathertest_rain");
        AddTemplate(uSNOW_EFFECT, "weathertest_snow");
        // The heights 10 and 20 are the input to positions tested later: each effect sits 2 below
        // its camera, at 8 and 18.
        m_xHooks.m_axCameras = {{true, Kelto_Vector_3(1.0f, 10.0f, 0.0f)}, {true, Kelto_Vector_3(5.0f, 20.0f, 0.0f)}};
        Kelto_Weather_System::Initialise();
        std::vector<Kelto_Weather_Properties> axPresets(3);
        SetPreset(axPresets[0], "Rain", uRAIN_EFFECT);
        SetPreset(axPresets[1], "Snow", uSNOW_EFFECT);
        // Hash 0 stands for no effect template, so this preset shows nothing.
        SetPreset(axPresets[2], "Calm", 0);
        ASSERT_NE(Kelto_Chunk_WeatherTarget::GetInstance(), nullptr);
        Kelto_Chunk_WeatherTarget::GetInstance()->TakePresets(axPresets);
        // Drops asserts raised while setting up, so a count of 0 in a test speaks of that test
        // alone.
        m_xAsserts.Clear();
    }
    void TearDown() override
    {
        // The weather goes first because it holds effect IDs, and effects are cleared before the
        // templates they point to are unloaded.
        Kelto_Weather_System::Shutdown();
        Kelto_PFX_System::ClearAll();
        Kelto_PFX_System::UnloadTemplates();
        Kelto_PFX_System::Shutdown();
        Kelto_Resource_System::DestroyResourceBank(uWEATHER_BANK);
        Kelto_Timers::Shutdown();
        // The clock is a member of the fixture and dies with it, so the timers must let go of it
        // here.
        Kelto_Timers::SetClock(nullptr);
        Kelto_Timers::Reset();
    }
    static void AddTemplate(u32 uHash, const char* szName)
    {
        Kelto_PFX_Effect_Template* pxTemplate = new Kelto_PFX_Effect_Template();
        pxTemplate->m_uNumSources = 1;
        pxTemplate->m_pxSources.reset(new Kelto_PFX_SourceEntry[1]);
        // A trail entry: the effect is usable and its one source is a trail.
        pxTemplate->m_pxSources[0].m_bIsTrail = true;
        pxTemplate->m_pxSources[0].m_uTemplateHash = uTRAIL;
        pxTemplate->m_fDuration = 1.0f;
        pxTemplate->m_uFlags = 0x2;
        pxTemplate->m_uSoundEventHash = 0;
        Kelto_PFX_EffectTemplateStorage::Get().Add(uHash, pxTemplate, szName);
    }
    static void SetPreset(Kelto_Weather_Properties& rxPreset, const char* szName, u32 uEffect)
    {
        rxPreset.m_xName = szName;
        rxPreset.m_uKey = Kelto_GetHashID(szName);
        rxPreset.m_uEffectTemplateHash = uEffect;
        rxPreset.m_fIntensity = 1.0f;
    }
    // One frame: the weather's render, then the particle system's main-thread work and update.
    void Frame()
    {
        // Time moves first so that the render and the updates see the new step. Effects are
        // updated only while running or stopping; a parked, destroyed or absent one is passed
        // over.
        m_xClock.StepFrames(1, 0.5f);
        Kelto_Weather_System::Render();
        Kelto_PFX_System::UpdateDependencies();
        for (u32 u = 0; u < 2; ++u)
            if (Kelto_PFX_Effect* pxEffect = Kelto_PFX_System::GetEffect(Kelto_Weather_System::GetEffectID(u)))
                if (pxEffect->GetState() == KELTO_PFX_EFFECT_RUNNING || pxEffect->GetState() == KELTO_PFX_EFFECT_STOPPING)
                    pxEffect->Update();
    }
    static s32 State(u32 uCamera) { return Kelto_PFX_System::GetEffectState(Kelto_Weather_System::GetEffectID(uCamera)); }

    Kelto_TestClock m_xClock;
    SpecialFXRecordingHooks m_xHooks;
    Kelto_TestAssertCapture m_xAsserts;
};
} // namespace

TEST_F(WeatherSystemTest, EachActiveCameraOwnsAnEffectThatStopsAndRestartsWithTheIntensity)
{
    // The first render after the weathers arrived releases what it made.
    Frame();
    EXPECT_EQ(Kelto_Weather_System::GetEffectID(0), KELTO_PFX_INVALID_EFFECT_ID);
    Frame();
    u32 auIDs[2];
    for (u32 u = 0; u < 2; ++u)
    {
        auIDs[u] = Kelto_Weather_System::GetEffectID(u);
        const Kelto_PFX_Effect* pxEffect = Kelto_PFX_System::GetEffect(auIDs[u]);
        ASSERT_NE(pxEffect, nullptr) << u;
        // Camera u gets bit u, 1 for camera 0 and 2 for camera 1, which ties each effect to its
        // own camera. The standby flag is what lets the same ID survive a stop.
        EXPECT_EQ(pxEffect->GetCreationFlags(), (1u << u) | Kelto_PFX_Effect::CREATE_STANDBY_ON_KILL);
        EXPECT_EQ(pxEffect->GetTemplate(), Kelto_PFX_EffectTemplateStorage::Get().Find(uRAIN_EFFECT, true));
        EXPECT_EQ(pxEffect->GetPosition().y, u == 0 ? 8.0f : 18.0f);
        EXPECT_EQ(State(u), KELTO_PFX_EFFECT_RUNNING);
    }
    EXPECT_NE(auIDs[0], auIDs[1]);
    // Cameras move: the effects follow.
    m_xHooks.m_axCameras[1].xPosition = Kelto_Vector_3(7.0f, 30.0f, 0.0f);
    Frame();
    EXPECT_EQ(Kelto_PFX_System::GetEffect(auIDs[1])->GetPosition(), Kelto_Vector_3(7.0f, 28.0f, 0.0f));

    Kelto_Weather_System::SetIntensity(0.0f);
    // Two frames give the stop time to reach the effects and their trails time to end, 0.25 s of
    // life against frames of 0.5 s.
    Frame();
    Frame();
    for (u32 u = 0; u < 2; ++u)
    {
        EXPECT_EQ(State(u), KELTO_PFX_EFFECT_STANDBY) << u;
        EXPECT_EQ(Kelto_Weather_System::GetEffectID(u), auIDs[u]);
    }
    Kelto_Weather_System::SetIntensity(0.5f);
    Frame();
    for (u32 u = 0; u < 2; ++u)
    {
        EXPECT_EQ(State(u), KELTO_PFX_EFFECT_RUNNING) << u;
        EXPECT_EQ(Kelto_Weather_System::GetEffectID(u), auIDs[u]);
    }
    EXPECT_EQ(m_xAsserts.Count(), 0u);
}

TEST_F(WeatherSystemTest, AChangeOfWeatherReleasesTheEffectsAndTheNextRenderMakesTheNewOnes)
{
    Frame();
    Frame();
    const u32 uOld = Kelto_Weather_System::GetEffectID(0);
    ASSERT_NE(uOld, KELTO_PFX_INVALID_EFFECT_ID);
    // An unknown weather changes nothing.
    Kelto_Weather_System::SetCurrentWeather(Kelto_GetHashID("Fog"));
    Frame();
    EXPECT_EQ(Kelto_Weather_System::GetEffectID(0), uOld);

    Kelto_Weather_System::SetCurrentWeather(Kelto_GetHashID("Snow"));
    // The old effect is destroyed in this frame but can still be looked up by its ID; the ID turns
    // invalid with the next frame, whose dependency update deletes dead effects.
    Frame();
    EXPECT_EQ(Kelto_Weather_System::GetEffectID(0), KELTO_PFX_INVALID_EFFECT_ID);
    EXPECT_EQ(Kelto_PFX_System::GetEffectState(uOld), KELTO_PFX_EFFECT_DESTROYED);
    Frame();
    EXPECT_FALSE(Kelto_PFX_System::IsEffectValid(uOld));
    const Kelto_PFX_Effect* pxNew = Kelto_PFX_System::GetEffect(Kelto_Weather_System::GetEffectID(0));
    ASSERT_NE(pxNew, nullptr);
    EXPECT_EQ(pxNew->GetTemplate(), Kelto_PFX_EffectTemplateStorage::Get().Find(uSNOW_EFFECT, true));

    // A weather without an effect template makes none, whatever its intensity.
    Kelto_Weather_System::SetCurrentWeather(Kelto_GetHashID("Calm"));
    // One frame to release the snow effects, and one in which a new effect would have been made.
    Frame();
    Frame();
    EXPECT_EQ(Kelto_Weather_System::GetEffectID(0), KELTO_PFX_INVALID_EFFECT_ID);
    EXPECT_EQ(Kelto_Weather_System::GetEffectID(1), KELTO_PFX_INVALID_EFFECT_ID);
    EXPECT_EQ(Kelto_PFX_System::GetNumRegistered(KELTO_PFX_REGISTRY_EFFECTS), 0u);
    // Names match whatever their letter case, but in full: a longer name that begins the same is
    // no match.
    EXPECT_TRUE(Kelto_Weather_System::HasWeather("cALM"));
    EXPECT_FALSE(Kelto_Weather_System::HasWeather("Calmer"));
}

TEST_F(WeatherSystemTest, TheCylinderHasItsCountsRowsAndStrips)
{
    struct Case
    {
        u32 uSegments, uVertices, uIndices;
    };
    // Vertices are 4 rows times segments + 1 columns, the seam column being doubled: 4 * 5 = 20.
    // Indices are 3 strips of 2 * 5 plus 2 links of 2: 30 + 4 = 34. For 16 segments this gives 4 *
    // 17 = 68 and 3 * 34 + 4 = 106.
    for (const Case& rxCase : {Case{4, 20, 34}, Case{16, 68, 106}, Case{1, 8, 16}})
    {
        EXPECT_EQ(Kelto_Weather_System::GetCylinderVertexCount(rxCase.uSegments), rxCase.uVertices);
        EXPECT_EQ(Kelto_Weather_System::GetCylinderIndexCount(rxCase.uSegments), rxCase.uIndices);
    }
    Kelto_Weather_Properties* pxWeather = Kelto_Weather_System::GetCurrentWeather();
    pxWeather->m_uCountValue2 = 4;
    std::vector<Kelto_Weather_CylinderVertex> axVertices(Kelto_Weather_System::GetCylinderVertexCount(4));
    // One spare index catches a write past the count.
    std::vector<u16> ausIndices(Kelto_Weather_System::GetCylinderIndexCount(4) + 1, 0xBEEF);
    // The result is the number of columns, 4 segments + 1. Vertices run column by column from the
    // bottom up, so row r of column c is vertex 4 * c + r.
    EXPECT_EQ(Kelto_Weather_System::BuildCylinder(axVertices.data(), ausIndices.data()), 5u);
    EXPECT_EQ(ausIndices.back(), 0xBEEF);
    // Rows from the bottom (depth 10, bottom fade 5, top fade 1): -10, -5, -1, 0; radius 1.
    const float afY[4] = {-10.0f, -5.0f, -1.0f, 0.0f};
    for (u32 r = 0; r < 4; ++r)
    {
        EXPECT_FLOAT_EQ(axVertices[r].m_xPosition.y, afY[r]);
        EXPECT_FLOAT_EQ(axVertices[r].m_xColour.a, (r == 1 || r == 2) ? 1.0f : 0.0f);
    }
    // With 4 segments, column 1 stands a quarter turn on, at the full radius along x.
    EXPECT_NEAR(axVertices[4].m_xPosition.x, 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(axVertices[4].m_fU, 4.0f);
    EXPECT_FLOAT_EQ(axVertices[3].m_fV, 2.5f);
    // The first strip zigzags between rows 0 and 1 across 5 columns, 10 indices. Then 17 and 1 are
    // repeated, giving triangles without area that lead over to the strip between rows 1 and 2,
    // which starts 1, 2.
    const std::vector<u16> ausStart = {0, 1, 4, 5, 8, 9, 12, 13, 16, 17, 17, 1, 1, 2};
    EXPECT_EQ(std::vector<u16>(ausIndices.begin(), ausIndices.begin() + 14), ausStart);
    Kelto_Weather_System::SetCylinderIntensity(axVertices.data(), 0.5f, 4);
    // Opacity goes in steps of 1/255: 0.5 * 255 = 127.5 becomes 128. The bottom row, vertex 4,
    // keeps its 0.
    EXPECT_FLOAT_EQ(axVertices[5].m_xColour.a, 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(axVertices[4].m_xColour.a, 0.0f);
}
