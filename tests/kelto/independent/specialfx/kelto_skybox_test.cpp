/*
 * Checks the static skybox: its start values, when it rebuilds, how sky objects are drawn around
 * each active camera, how fog is replaced meanwhile, and the geometry of the dome. Tests change
 * the state through setters, through the chunk target or through a console variable, then render
 * and compare the strings recorded by the hooks. The fixture needs a running server for the
 * entities and the console before the skybox, which registers its variable there. Setters mark the
 * sky dirty, and the next render that is not suppressed rebuilds it and clears the mark.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <utility>

#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/specialfx/kelto_skybox.h"
#include "tests/kelto/independent/network/kelto_network_test_support.h"
#include "tests/kelto/independent/specialfx/kelto_specialfx_test_hooks.h"
#include "tests/support/kelto_test_asserts.h"

namespace
{
// The smallest renderable entity with a position. Its Render is empty because the tests look at
// the hook's record of the draw, which holds the GUID, place and colour, and not at what the
// entity draws.
class SkyObjectDouble : public Kelto_Entity_Renderable
{
public:
    // Kelto_Entity is a virtual base, so the most derived class has to construct it itself.
    SkyObjectDouble(u32 uGuid, const Kelto_Vector_3& xPosition)
        : Kelto_Entity(KeltoEntityClass_Objective, uGuid), Kelto_Entity_Renderable(KeltoEntityClass_Objective)
    {
        SetTransform(xPosition, Kelto_Maths::IdentityMatrix3x3);
    }
    void Render() override {}
};

class SkyboxTest : public kelto_network_test::NetworkFixture
{
protected:
    void SetUp() override
    {
        NetworkFixture::SetUp();
        ASSERT_TRUE(StartServer(false, 1));
        Kelto_CommandConsole::Initialise();
        Kelto_Skybox::Initialise();
        // One active camera at x = 100, so an object at the origin is expected at 100 0 0 unless a
        // test sets other cameras.
        m_xHooks.m_axCameras = {{true, Kelto_Vector_3(100.0f, 0.0f, 0.0f)}};
        // Drops what the set-up recorded, so that a test starts with an empty record.
        m_xHooks.Take();
    }
    void TearDown() override
    {
        Kelto_Skybox::Shutdown();
        Kelto_CommandConsole::Shutdown();
        NetworkFixture::TearDown();
    }
    // True only if the console ran the line and the variable also accepted the value.
    static bool SetRenderObjects(bool bOn)
    {
        bool bResult = false;
        const bool bRan =
            Kelto_CommandConsole::ExecuteLineAllAccess(bOn ? u"Render.Skybox.RenderObjects true"
                                                           : u"Render.Skybox.RenderObjects false",
                                                       &bResult, nullptr);
        return bRan && bResult;
    }

    SpecialFXRecordingHooks m_xHooks;
};

TEST_F(SkyboxTest, InitialiseSetsTheStartValuesAndInstallsTheChunkTarget)
{
    // Moves the state away from its defaults first, so that the values read after the second
    // Initialise must have been set by it.
    Kelto_Skybox::SetBackgroundColour(1.0f, 2.0f, 3.0f);
    Kelto_Skybox::SetObjectTint(4.0f, 5.0f, 6.0f);
    Kelto_Skybox::SetSkyValue(7.0f);
    Kelto_Skybox::SetOption1(true);
    Kelto_Skybox::SetOption3(true);
    Kelto_Skybox::SetTextureName("clouds", 2);
    Kelto_Skybox::Shutdown();
    EXPECT_EQ(Kelto_Chunk_SkyboxTarget::GetInstance(), nullptr);
    EXPECT_EQ(m_xHooks.Take(), std::vector<std::string>{"sky shutdown"});

    Kelto_Skybox::Initialise();
    EXPECT_EQ(m_xHooks.Take(), std::vector<std::string>{"sky initialise"});
    f32 r, g, b;
    Kelto_Skybox::GetBackgroundColour(r, g, b);
    EXPECT_EQ(r, 40.0f);
    EXPECT_EQ(b, 40.0f);
    Kelto_Skybox::GetObjectTint(r, g, b);
    EXPECT_EQ(r, 255.0f);
    EXPECT_EQ(b, 255.0f);
    EXPECT_EQ(Kelto_Skybox::GetSkyValue(), 0.0f);
    for (u32 u = 0; u < 3; ++u)
        EXPECT_FALSE(Kelto_Skybox::GetOption(u)) << u;
    EXPECT_TRUE(Kelto_Skybox::GetExtraTextures());
    EXPECT_TRUE(Kelto_Skybox::IsSkyboxEffectsOn());
    // A fresh skybox is dirty, so the first render builds the sky.
    EXPECT_TRUE(Kelto_Skybox::IsDirty());
    EXPECT_STREQ(Kelto_Skybox::GetTextureName(2), "");
    EXPECT_EQ(Kelto_Skybox::GetNumTextureNames(), 8u);
    EXPECT_TRUE(Kelto_Skybox::IsRenderObjectsOn());
    EXPECT_TRUE(Kelto_CommandConsole::VarExists(u"Render.Skybox.RenderObjects"));

    // The level's chunks fill these statics.
    ASSERT_NE(Kelto_Chunk_SkyboxTarget::GetInstance(), nullptr);
    // The reference reaches the skybox's own state: what is written through it shows at once in
    // the getters, with no step to apply it.
    Kelto_Skybox_State& rxState = Kelto_Chunk_SkyboxTarget::GetInstance()->GetState();
    rxState.m_fSkyValue = 0.75f;
    rxState.m_axTextureNames[7] = "stars";
    EXPECT_EQ(Kelto_Skybox::GetSkyValue(), 0.75f);
    EXPECT_STREQ(Kelto_Skybox::GetTextureName(7), "stars");

    // A reset empties the names and releases the platform's sky; the parameters stay.
    Kelto_Skybox::Render();
    // The render before this has cleared the dirty mark, so finding it set below is the work of
    // Reset.
    m_xHooks.Take();
    Kelto_Skybox::Reset();
    EXPECT_EQ(m_xHooks.Take(), std::vector<std::string>{"sky release"});
    EXPECT_STREQ(Kelto_Skybox::GetTextureName(7), "");
    EXPECT_TRUE(Kelto_Skybox::IsDirty());
    EXPECT_EQ(Kelto_Skybox::GetSkyValue(), 0.75f);
}

TEST_F(SkyboxTest, EverySetterButTheTintAsksForOneRebuild)
{
    // Option 3 is set to the value it already has, so a setter marks the sky dirty without
    // comparing old and new.
    const std::vector<std::pair<const char*, std::function<void()>>> axSetters = {
        {"background", [] { Kelto_Skybox::SetBackgroundColour(1.0f, 2.0f, 3.0f); }},
        {"sky value", [] { Kelto_Skybox::SetSkyValue(0.5f); }},
        {"texture", [] { Kelto_Skybox::SetTextureName("clouds", 4); }},
        {"option 1", [] { Kelto_Skybox::SetOption1(true); }},
        {"option 2", [] { Kelto_Skybox::SetOption2(true); }},
        {"option 3", [] { Kelto_Skybox::SetOption3(false); }},
        {"mark", [] { Kelto_Skybox::MarkDirty(); }},
    };
    // The skybox starts dirty; this first render gives the loop the clean state that it checks at
    // the start of each entry.
    Kelto_Skybox::Render();
    m_xHooks.Take();
    for (const auto& rxSetter : axSetters)
    {
        SCOPED_TRACE(rxSetter.first);
        EXPECT_FALSE(Kelto_Skybox::IsDirty());
        rxSetter.second();
        EXPECT_TRUE(Kelto_Skybox::IsDirty());
        Kelto_Skybox::Render();
        // The second render finds the sky clean, so two renders make one rebuild but two draws.
        Kelto_Skybox::Render();
        EXPECT_EQ(m_xHooks.CountPrefix("sky rebuild"), 1u);
        EXPECT_EQ(m_xHooks.CountPrefix("sky draw"), 2u) << "the sky is drawn every render";
        // Empties the record, as the counts for the next setter start from 0.
        m_xHooks.Take();
    }
    Kelto_Skybox::SetObjectTint(1.0f, 2.0f, 3.0f);
    EXPECT_FALSE(Kelto_Skybox::IsDirty());
    EXPECT_STREQ(Kelto_Skybox::GetTextureName(4), "clouds");

    // A render-feature flag 0 cleared, the rigid-body debug flag or the x-ray view: nothing at all.
    Kelto_Skybox::MarkDirty();
    // Clears bit 0 alone and leaves the other feature flags set.
    m_xHooks.m_uStaticFlags = ~1u;
    Kelto_Skybox::Render();
    m_xHooks.m_uStaticFlags = ~0u;
    m_xHooks.m_bRigidBodyDebug = true;
    Kelto_Skybox::Render();
    m_xHooks.m_bRigidBodyDebug = false;
    EXPECT_TRUE(m_xHooks.Take().empty());
    // The suppressed renders did not use up the request, so the rebuild still happens at the next
    // render that runs.
    EXPECT_TRUE(Kelto_Skybox::IsDirty());
}

TEST_F(SkyboxTest, SkyObjectsAreDrawnTwicePerActiveCameraAroundIt)
{
    SkyObjectDouble* pxA = new SkyObjectDouble(9870, Kelto_Vector_3(1.0f, 2.0f, 3.0f));
    SkyObjectDouble* pxB = new SkyObjectDouble(9871, Kelto_Vector_3(-1.0f, 0.0f, 0.0f));
    SkyObjectDouble* pxMarked = new SkyObjectDouble(9872, Kelto_Vector_3(5.0f, 5.0f, 5.0f));
    Kelto_Skybox::AddObject(pxA);
    Kelto_Skybox::AddObject(pxB);
    Kelto_Skybox::AddObject(pxMarked);
    // The marked entity is still in the list when the sky is rendered, yet it does not appear
    // among the expected draws.
    pxMarked->MarkForDestruction();
    Kelto_Skybox::SetObjectTint(255.0f, 100.0f, 0.0f);
    // Camera 0 is inactive and placed at x = 50, so a draw around it would show up as an
    // unexpected position.
    m_xHooks.m_axCameras = {{false, Kelto_Vector_3(50.0f, 0.0f, 0.0f)},
                            {true, Kelto_Vector_3(100.0f, 0.0f, 0.0f)},
                            {true, Kelto_Vector_3(0.0f, 200.0f, 0.0f)}};
    Kelto_Skybox::Render();
    const std::vector<std::string> asCalls = m_xHooks.Take();
    std::map<std::string, int> xDraws;
    // The first 12 characters, including the 9 of the test GUIDs, leave out the bracketing calls
    // such as "sky objects begin".
    for (const std::string& s : asCalls)
        if (s.compare(0, 12, "sky object 9") == 0)
            ++xDraws[s];
    // Half the tint, rounded: 127.5 -> 0x80, 50 -> 0x32; alpha 255.
    const std::map<std::string, int> xExpected = {
        {"sky object 9870 at 101 2 3 colour ff803200", 2},
        {"sky object 9871 at 99 0 0 colour ff803200", 2},
        {"sky object 9870 at 1 202 3 colour ff803200", 2},
        {"sky object 9871 at -1 200 0 colour ff803200", 2},
    };
    // The camera's position is added to the object's: (1, 2, 3) around (100, 0, 0) gives 101 2 3.
    // Each line counts 2, one for each pass.
    EXPECT_EQ(xDraws, xExpected);
    // The inactive camera never becomes current; the sky objects' hooks bracket the passes.
    EXPECT_EQ(std::count(asCalls.begin(), asCalls.end(), "camera 0"), 0);
    // The camera becomes current once, so both passes over the objects happen within that one
    // turn.
    EXPECT_EQ(std::count(asCalls.begin(), asCalls.end(), "camera 1"), 1);
    // Guards the access to the first and last call.
    ASSERT_GE(asCalls.size(), 4u);
    EXPECT_EQ(asCalls.back(), "profile end 27");
    EXPECT_EQ(asCalls.front(), "profile 27 World Render");
    EXPECT_FALSE(Kelto_Skybox::IsSkyObjectPass());

    // Only inactive cameras: no object.
    m_xHooks.m_axCameras = {{false, Kelto_Vector_3(0.0f, 0.0f, 0.0f)}};
    Kelto_Skybox::Render();
    EXPECT_EQ(m_xHooks.CountPrefix("sky object 9"), 0u);
    // The bracketing calls are made even when no camera is active.
    EXPECT_EQ(m_xHooks.CountPrefix("sky objects begin"), 1u);
    m_xHooks.Take();

    // Leaving the list, and leaving twice (a reset emptied it), is quiet.
    Kelto_TestAssertCapture xAsserts;
    m_xHooks.m_axCameras = {{true, Kelto_Vector_3(0.0f, 0.0f, 0.0f)}};
    Kelto_Skybox::RemoveObject(pxA);
    Kelto_Skybox::Render();
    EXPECT_EQ(m_xHooks.CountPrefix("sky object 9870"), 0u);
    EXPECT_EQ(m_xHooks.CountPrefix("sky object 9871"), 2u);
    Kelto_Skybox::Reset();
    EXPECT_EQ(Kelto_Skybox::GetNumObjects(), 0u);
    // The reset has already emptied the list, so this removal finds nothing.
    Kelto_Skybox::RemoveObject(pxB);
    EXPECT_EQ(xAsserts.Count(), 0u) << xAsserts.Text();
}

TEST_F(SkyboxTest, RenderObjectsOffDrawsNoObjectAndLeavesTheFogAlone)
{
    Kelto_Skybox::AddObject(new SkyObjectDouble(9873, Kelto_Vector_3(0.0f, 0.0f, 0.0f)));
    // The start, end and mode set here must come back after the sky objects. While they are drawn,
    // the fog runs from 0 to 900, the further distance, in mode 0.
    m_xHooks.m_bFogSupported = true;
    m_xHooks.m_xFog.m_bEnabled = true;
    m_xHooks.m_xFog.m_uMode = 2;
    m_xHooks.m_xFog.m_fStart = 10.0f;
    m_xHooks.m_xFog.m_fEnd = 50.0f;
    m_xHooks.m_xFog.m_fFurther = 900.0f;
    Kelto_Skybox::Render();
    std::vector<std::string> asCalls = m_xHooks.Take();
    const std::vector<std::string> asExpected = {
        "profile 27 World Render", "sky rebuild", "sky draw", "fog saved", "fog set 1 mode 0 0 to 900",
        "sky objects begin", "camera 0", "sky object 9873 at 100 0 0 colour ff808080",
        "sky object 9873 at 100 0 0 colour ff808080", "sky objects end", "fog set 1 mode 2 10 to 50",
        "profile end 27"};
    // The whole order matters: the sky is drawn under the level's own fog, which is saved before
    // the objects and restored after them. The default tint of 255 halves to 127.5 and rounds to
    // 0x80 per channel.
    EXPECT_EQ(asCalls, asExpected);

    // Fog off, or a platform without fog: saved and restored, not switched on.
    m_xHooks.m_xFog.m_bEnabled = false;
    Kelto_Skybox::Render();
    EXPECT_EQ(m_xHooks.CountPrefix("fog set 1 mode 0"), 0u);
    // The single call left is the one that restores the saved state.
    EXPECT_EQ(m_xHooks.CountPrefix("fog set"), 1u);
    m_xHooks.Take();

    ASSERT_TRUE(SetRenderObjects(false));
    EXPECT_FALSE(Kelto_Skybox::IsRenderObjectsOn());
    Kelto_Skybox::MarkDirty();
    Kelto_Skybox::Render();
    // With the objects off, the fog is neither saved nor set and no camera is made current, but
    // the sky itself is still rebuilt and drawn.
    EXPECT_EQ(m_xHooks.Take(),
              (std::vector<std::string>{"profile 27 World Render", "sky rebuild", "sky draw", "profile end 27"}));
    ASSERT_TRUE(SetRenderObjects(true));
}

TEST_F(SkyboxTest, TheDomeIsAClosedUnitSphereOfOneHundredAndTwoVertices)
{
    Kelto_Skybox::BuildDome();
    const Kelto_Skybox_DomeVertex* pxVertices = Kelto_Skybox::GetDomeVertices();
    const u16* pusIndices = Kelto_Skybox::GetDomeIndices();
    EXPECT_EQ(Kelto_Skybox::DOME_NUM_INDICES, 600u);

    // The north pole, then the first ring at 18 degrees from it, starting on the x axis.
    EXPECT_EQ(pxVertices[0].m_afPosition[0], 0.0f);
    EXPECT_EQ(pxVertices[0].m_afPosition[1], 0.0f);
    EXPECT_EQ(pxVertices[0].m_afPosition[2], 1.0f);
    EXPECT_EQ(pxVertices[0].m_fConstant, 1.9999999f);
    // The pole's texture coordinates work out to 12: acos(0) is a quarter turn, and (0.25 + 0.5) *
    // 16 = 12. The v coordinate reaches the same value through atan2(1, 0).
    EXPECT_NEAR(pxVertices[0].m_fU, (std::acos(0.0) / (2.0 * M_PI) + 0.5) * 16.0, 1e-5);
    EXPECT_NEAR(pxVertices[0].m_fV, (std::atan2(1.0, 0.0) / (2.0 * M_PI) + 0.5) * 16.0, 1e-5);
    const f64 dRing = 18.0 * M_PI / 180.0;
    EXPECT_NEAR(pxVertices[1].m_afPosition[0], std::sin(dRing), 1e-6);
    EXPECT_EQ(pxVertices[1].m_afPosition[1], 0.0f);
    EXPECT_NEAR(pxVertices[1].m_afPosition[2], std::cos(dRing), 1e-6);
    // The second point of the first ring is at 90 degrees of azimuth; the equator's 41 to 60.
    EXPECT_EQ(pxVertices[2].m_afPosition[0], 0.0f);
    // The cosine of pi / 2 is not exactly 0 in floating point, so the expected value is computed
    // the same way. With the pole at 0 and the equator starting at 41, the rings between them
    // share 40 vertices, and 61 to 100 mirror them below.
    EXPECT_EQ(pxVertices[41].m_afPosition[2], static_cast<f32>(std::cos(M_PI / 2.0)));
    EXPECT_EQ(pxVertices[101].m_afPosition[2], -1.0f);
    // Rings mirror by the signs of x and y: each ring's point sum is 0.
    for (u32 u = 0; u < Kelto_Skybox::DOME_NUM_VERTICES; ++u)
    {
        const f32* p = pxVertices[u].m_afPosition;
        EXPECT_NEAR(p[0] * p[0] + p[1] * p[1] + p[2] * p[2], 1.0f, 1e-5f) << u;
    }
    // 200 triangles, no degenerate one, every edge shared by exactly two: a closed surface.
    std::map<std::pair<u16, u16>, int> xEdges;
    std::vector<int> aiUses(Kelto_Skybox::DOME_NUM_VERTICES, 0);
    for (u32 t = 0; t < Kelto_Skybox::DOME_NUM_TRIANGLES; ++t)
    {
        const u16* pus = pusIndices + 3 * t;
        for (u32 e = 0; e < 3; ++e)
        {
            // Checked with an assertion because the index is used to address the use counts right
            // after.
            ASSERT_LT(pus[e], Kelto_Skybox::DOME_NUM_VERTICES);
            ++aiUses[pus[e]];
            const u16 a = pus[e];
            const u16 b = pus[(e + 1) % 3];
            ASSERT_NE(a, b) << "triangle " << t;
            // The smaller index goes first, so an edge has the same key whichever direction its
            // two triangles run along it.
            ++xEdges[{std::min(a, b), std::max(a, b)}];
        }
    }
    // 200 triangles have 600 sides, and each edge takes two of them, which makes 300. With 102
    // vertices this satisfies Euler's formula for a sphere: 102 - 300 + 200 = 2.
    EXPECT_EQ(xEdges.size(), 300u);
    for (const auto& rxEdge : xEdges)
        EXPECT_EQ(rxEdge.second, 2) << rxEdge.first.first << "-" << rxEdge.first.second;
    // No vertex is left out of the triangles.
    for (u32 u = 0; u < Kelto_Skybox::DOME_NUM_VERTICES; ++u)
        EXPECT_GT(aiUses[u], 0) << u;
    // Built once: a second call keeps the tables.
    Kelto_Skybox::BuildDome();
    EXPECT_EQ(Kelto_Skybox::GetDomeIndices()[599], pusIndices[599]);
}
} // namespace
