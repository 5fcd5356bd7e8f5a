/*
 * Checks how the decal system turns a surface normal into an orientation, cuts scene triangles to
 * a decal's box and keeps debug records of what it placed. The geometric steps (ProjectFace,
 * ToStripOrder, ComputeTangentFrame) are called directly with hand-made triangles, while whole
 * placements go through AddDecal or CreateDecal and are judged by the linked list of debug
 * records. The tests for these placements share a fixture that brings up the physics scene, the
 * console and the decal system, and they switch features by console commands. Several tests change
 * state that outlives a single call, such as console variables, project lookups and the render
 * state observer, and put it back before they end.
 */
#include "kelto/independent/decals/kelto_decal_system.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <utility>
#include <vector>

#include "kelto/independent/decals/kelto_decal_buffer.h"
#include "kelto/independent/decals/kelto_decal_manager.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/rendering/kelto_render.h"
#include "kelto/independent/rendering/kelto_renderstates.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_clock.h"
#include "tests/kelto/independent/interface/kelto_console_testsupport.h"
#include "tests/kelto/independent/light/light_test_support.h"
#include "tests/kelto/independent/physics/kelto_physics_test_support.h"

namespace
{
// Used as a normal it lays a decal in the world's XZ plane, so floor triangles at y = 0 cut the
// decal's box through its middle.
const Kelto_Vector_3 UP(0.0f, 1.0f, 0.0f);
const Kelto_Vector_3 ORIGIN(0.0f, 0.0f, 0.0f);

// A template of the whole texture (no atlas mapping) with the given half extents.
Kelto_Decal_Template PlainTemplate(float fX, float fY, s32 iMaterialSlot = 1, u32 uFlags = 0x04)
{
    Kelto_Decal_Template t{};
    t.m_fUStart = 0.0f;
    t.m_fVStart = 0.0f;
    t.m_fUSize = 1.0f;
    t.m_fVSize = 1.0f;
    t.m_fXHalfExtent = fX;
    t.m_fYHalfExtent = fY;
    // The depth is the mean of the two sizes: half extents 0.5 and 0.25 give (0.5 + 0.25) * 0.5 =
    // 0.375.
    t.m_fDepthHalfExtent = (fX + fY) * 0.5f;
    // Slot 1 is the default because LoadTables provides one material; a template with slot 0
    // places nothing.
    t.m_iMaterialSlot = iMaterialSlot;
    t.m_uFlags = uFlags;
    return t;
}

// The decal keeps the template's address and not a copy, so the template must live as long as the
// decal is used. The scale is passed on unchecked, which lets tests hand in zero, negative and NaN
// values.
Kelto_Decal FlatDecal(const Kelto_Decal_Template* pxTemplate, float fScale = 1.0f, u32 uSurfaceObject = 0)
{
    Kelto_Decal_Info xInfo;
    xInfo.m_fScale = fScale;
    xInfo.m_uSurfaceObject = uSurfaceObject;
    return Kelto_Decal(pxTemplate, ORIGIN, UP, xInfo);
}

// The decal's frame: a point's X, Y and Z coordinates about the decal's position.
Kelto_Vector_3 InDecalFrame(const Kelto_Decal& d, const Kelto_Vector_3& v)
{
    // The orientation's columns are the decal's unit axes, so each dot product is a signed
    // distance in world units. Inside the box it stays within the half extent times the scale.
    const Kelto_Vector_3 r = v - d.m_xPosition;
    return Kelto_Vector_3(r.Dot(d.m_xOrientation.GetColumn0()), r.Dot(d.m_xOrientation.GetColumn1()),
                          r.Dot(d.m_xOrientation.GetColumn2()));
}

// Returns the number of vertices written, 0 when the face is rejected. axOut needs room for 13
// vertices. The order of a, b and c matters, because (b - a) ^ (c - a) decides which way the face
// looks.
s32 Project(const Kelto_Decal& d, bool bClip, const Kelto_Vector_3& a, const Kelto_Vector_3& b, const Kelto_Vector_3& c,
            Kelto_Decal_Vertex* axOut)
{
    const Kelto_Vector_3 axCorners[3] = {a, b, c};
    return Kelto_Decal_System::ProjectFace(d, bClip, axCorners, axOut);
}

// Static storage, because the console reports through a plain function pointer that can carry no
// buffer of its own.
std::string& DecalAnswer()
{
    static std::string s_s;
    return s_s;
}
// Appends, so an answer of several lines arrives joined with nothing between them.
void CaptureDecalAnswer(const Kelto_UnicodeChar* wszLine) { DecalAnswer() += Kelto_ToUTF8(wszLine); }

// The console's answer.
std::string Console(const char16_t* wszLine)
{
    // Starts as false so that a line which sets no result fails the expectation below. The buffer
    // is cleared before the call because the callback appends, and the previous answer would
    // otherwise come back too.
    bool bResult = false;
    DecalAnswer().clear();
    Kelto_CommandConsole::ExecuteLineAllAccess(wszLine, &bResult, &CaptureDecalAnswer);
    EXPECT_TRUE(bResult) << Kelto_ToUTF8(wszLine);
    return DecalAnswer();
}

// Each test starts with a running console and a newly initialised decal system; a test that needs
// a material or a set calls LoadTables itself.
class DecalSystemTest : public KeltoPhysicsSceneTest
{
protected:
    void SetUp() override
    {
        // The base scene and the console come up before the decal system, and TearDown takes
        // everything down in the reverse order.
        KeltoPhysicsSceneTest::SetUp();
        Kelto_CommandConsole::Initialise();
        Kelto_Decal_Manager::Shutdown();
        Kelto_Decal_System::Initialise();
    }
    void TearDown() override
    {
        // Both commands go through the console, so they run before anything is shut down.
        // TheConsoleVariablesStartAtTheirDefaults expects these two to read false, whichever test
        // ran before it.
        Console(u"Render.Decals.RenderDebugInfo false");
        Console(u"Render.Decals.ReAddLastDecal false");
        Kelto_Decal_System::Shutdown();
        Kelto_Decal_Manager::Shutdown();
        Kelto_CommandConsole::Shutdown();
        KeltoPhysicsSceneTest::TearDown();
    }
    // One material (of that many decals, lifetime and fade-out) and one set of one 0.5 m decal.
    static void LoadTables(s32 iMaxDecals = 64, bool bTimed = true, float fFadeOut = 5.0f)
    {
        std::vector<Kelto_Decal_Material_Data> axData(1);
        axData[0].m_uMaterialID = 0x51A7B075u;
        axData[0].m_iMaxDecals = iMaxDecals;
        axData[0].m_bTimed = bTimed;
        axData[0].m_fFadeOutTime = fFadeOut;
        std::vector<Kelto_Decal_Set> axSets(1);
        axSets[0].m_uSetID = 0x51A7B076u;
        // The same ID as the material's above; it ties the set to that material. The set's single
        // decal becomes template 1, since template 0 is the default slot.
        axSets[0].m_uMaterialID = 0x51A7B075u;
        // Keeps the orientation of a set decal repeatable.
        axSets[0].m_bRandomRotation = false;
        axSets[0].m_axDecals.resize(1);
        Kelto_Decal_Manager::SetMaterialData(axData);
        Kelto_Decal_Manager::SetSets(axSets);
        // Building the tables also resets the decal system and drops its records, so tables have
        // to be loaded before the decals a test wants to count.
        Kelto_Decal_Manager::BuildTables(true);
    }
    static s32 CountRecords()
    {
        // The list runs from the newest record to the oldest and ends in null; an empty list gives
        // 0.
        s32 i = 0;
        for (const Kelto_Decal_DebugRecord* p = Kelto_Decal_System::GetDebugRecords(); p; p = p->m_pxNext)
            ++i;
        return i;
    }
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Placement

TEST_F(DecalSystemTest, TheNormalFormsOrientTheDecalAndTurnItAboutTheNormal)
{
    const Kelto_Decal_Template t = PlainTemplate(0.5f, 0.5f);
    const Kelto_Vector_3 xNormal(0.3f, 0.8f, -0.52f);
    Kelto_Matrix_3x3 xExpected;
    // The reference for the unrotated case: the constructor must give the same matrix, element by
    // element.
    Kelto_Matrix_3x3::FromDirection(xExpected, xNormal);
    Kelto_Decal_Info xInfo;
    const Kelto_Decal xPlain(&t, ORIGIN, xNormal, xInfo);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_FLOAT_EQ(xPlain.m_xOrientation[r][c], xExpected[r][c]);

    for (const float fRotation : {0.5f, 2.0f, -1.0f})
    {
        SCOPED_TRACE(fRotation);
        xInfo.m_fRotation = fRotation;
        // xPlain was built from the raw normal, whose length is about 1.0002, so the turned axes
        // are compared within a tolerance.
        Kelto_Vector_3 n = xNormal;
        n.Normalise();
        const Kelto_Decal xTurned(&t, ORIGIN, n, xInfo);
        const Kelto_Vector_3 X0 = xPlain.m_xOrientation.GetColumn0();
        const Kelto_Vector_3 Y0 = xPlain.m_xOrientation.GetColumn1();
        const Kelto_Vector_3 X = xTurned.m_xOrientation.GetColumn0();
        const Kelto_Vector_3 Y = xTurned.m_xOrientation.GetColumn1();
        const Kelto_Vector_3 Z = xTurned.m_xOrientation.GetColumn2();
        EXPECT_NEAR((Z - xPlain.m_xOrientation.GetColumn2()).Magnitude(), 0.0f, 1e-5f);
        // The cosines can't show the direction of the turn, as cos(0.5) equals cos(-0.5). The sine
        // check can: X.Dot(Y0) is about 0.479 for a rotation of 0.5 and about -0.479 for a turn
        // the other way.
        EXPECT_NEAR(X.Dot(X0), std::cos(fRotation), 1e-5f);
        EXPECT_NEAR(Y.Dot(Y0), std::cos(fRotation), 1e-5f);
        // Counter-clockwise about the normal.
        EXPECT_NEAR(X.Dot(Y0), std::sin(fRotation), 1e-5f);
        EXPECT_NEAR(X.Dot(Z), 0.0f, 1e-5f);
    }

    // A normal of another length turns the axes the same way, and they stay square.
    xInfo.m_fRotation = 1.0f;
    // A rotation about an axis that is not of unit length would stretch or skew the result. A
    // normal three times as long must therefore give the axes of the unit normal.
    const Kelto_Decal xLong(&t, ORIGIN, xNormal * 3.0f, xInfo);
    Kelto_Vector_3 n = xNormal;
    n.Normalise();
    const Kelto_Decal xUnit(&t, ORIGIN, n, xInfo);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(xLong.m_xOrientation[r][c], xUnit.m_xOrientation[r][c], 1e-5f);
    EXPECT_NEAR(xLong.m_xOrientation.GetColumn0().Dot(xLong.m_xOrientation.GetColumn1()), 0.0f, 1e-5f);
    EXPECT_NEAR(xLong.m_xOrientation.GetColumn0().Magnitude(), 1.0f, 1e-5f);

    // The top direction gives the Y axis; the side is top × normal.
    xInfo.m_fRotation = 0.0f;
    // Here (0, 1, 0) × (0, 0, 2) is (2, 0, 0), so the expected column 0 of (1, 0, 0) also shows
    // that the side is brought to unit length, as is the normal of length 2 in column 2.
    const Kelto_Decal xTop(&t, ORIGIN, Kelto_Vector_3(0.0f, 0.0f, 2.0f), Kelto_Vector_3(0.0f, 1.0f, 0.0f), xInfo);
    ASSERT_EQ(xTop.m_pxDecalTemplate, &t);
    EXPECT_EQ(xTop.m_xOrientation.GetColumn0(), Kelto_Vector_3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(xTop.m_xOrientation.GetColumn1(), Kelto_Vector_3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(xTop.m_xOrientation.GetColumn2(), Kelto_Vector_3(0.0f, 0.0f, 1.0f));
}

TEST_F(DecalSystemTest, ANormalThatGivesNoOrientationLeavesTheDecalWithoutTemplate)
{
    const Kelto_Decal_Template t = PlainTemplate(0.5f, 0.5f);
    const Kelto_Decal_Info xInfo;
    // bTop chooses the constructor with a top direction; without it xTop is not used. szReport is
    // the text the constructor has to assert with.
    struct Case
    {
        const char* szWhat;
        bool bTop;
        Kelto_Vector_3 xNormal;
        Kelto_Vector_3 xTop;
        const char* szReport;
    };
    const Case axCases[] = {
        {"zero normal", false, ORIGIN, ORIGIN, "Null surface normal vector"},
        {"zero normal with a top", true, ORIGIN, UP, "Null surface normal vector"},
        {"top along the normal", true, UP, UP * 3.0f, "Surface normal parallel to top direction"},
        {"top against the normal", true, UP, UP * -1.0f, "Surface normal parallel to top direction"},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szWhat);
        // A new capture for each case, so that a report from an earlier case can't satisfy this
        // one.
        Kelto_TestAssertCapture xAsserts;
        const Kelto_Decal d = c.bTop ? Kelto_Decal(&t, ORIGIN, c.xNormal, c.xTop, xInfo) : Kelto_Decal(&t, ORIGIN, c.xNormal, xInfo);
        // The null template is how a failed constructor marks its decal. AddDecal has to cope with
        // such a decal and leave no record.
        EXPECT_EQ(d.m_pxDecalTemplate, nullptr);
        EXPECT_TRUE(xAsserts.Has(c.szReport)) << xAsserts.Text();
        Console(u"Render.Decals.RenderDebugInfo true");
        Kelto_Decal_System::AddDecal(d, true);
        EXPECT_EQ(CountRecords(), 0);
    }
}

TEST_F(DecalSystemTest, SetDecalsFindTheirTemplatesAndAMissingSetIsReported)
{
    LoadTables();
    // The set's ID and, below, template ID 1 are two routes to the same template.
    const Kelto_Decal_Info xInfo(0x51A7B076u, 0u, 1.0f, 0.0f, 0u);
    const Kelto_Decal d(Kelto_Decal::SOURCE_SET, ORIGIN, UP, xInfo);
    EXPECT_EQ(d.m_pxDecalTemplate, Kelto_Decal_Manager::GetTemplate(1));
    const Kelto_Decal xByID(Kelto_Decal::SOURCE_TEMPLATE_ID, ORIGIN, UP, Kelto_Decal_Info(1u, 1.0f, 0.0f, 0u));
    EXPECT_EQ(xByID.m_pxDecalTemplate, Kelto_Decal_Manager::GetTemplate(1));
    Kelto_TestAssertCapture xAsserts;
    // The ID is one above that of the loaded set and belongs to no set, so the constructor reports
    // it and leaves the template null.
    const Kelto_Decal xMissing(Kelto_Decal::SOURCE_SET, ORIGIN, UP, Kelto_Decal_Info(0x51A7B077u, 0u, 1.0f, 0.0f, 0u));
    EXPECT_EQ(xMissing.m_pxDecalTemplate, nullptr);
    EXPECT_TRUE(xAsserts.Has("Failed to find decal-set"));

    // The game's lookups take the place of the manager's.
    static const Kelto_Decal_Template s_xGame = PlainTemplate(1.0f, 1.0f);
    Kelto_Decal_System::SetProjectLookups([](u32) { return &s_xGame; }, nullptr);
    const Kelto_Decal xGame(Kelto_Decal::SOURCE_TEMPLATE_ID, ORIGIN, UP, Kelto_Decal_Info(1u, 1.0f, 0.0f, 0u));
    // Puts the manager's lookups back in charge. xGame keeps the template it found when it was
    // constructed, so it can still be checked afterwards.
    Kelto_Decal_System::SetProjectLookups(nullptr, nullptr);
    EXPECT_EQ(xGame.m_pxDecalTemplate, &s_xGame);
    // The game's decal initialisation runs with the system's.
    static s32 s_iInitialised = 0;
    // The fixture ran Initialise before this hook was set, so the count of 1 comes from the call
    // below alone.
    Kelto_Decal_System::SetProjectLookups(nullptr, nullptr, [] { ++s_iInitialised; });
    Kelto_Decal_System::Initialise();
    Kelto_Decal_System::SetProjectLookups(nullptr, nullptr);
    EXPECT_EQ(s_iInitialised, 1);
}

// ---------------------------------------------------------------------------------------------
// Projection

TEST_F(DecalSystemTest, FacesAreAcceptedByHowTheyFaceTheDecal)
{
    // In the comments below, t is not this template but the dot product of the face's unit normal
    // with the decal's: 1 is parallel to the surface, 0 edge on, and a negative value turned away.
    const Kelto_Decal_Template t = PlainTemplate(0.5f, 0.5f);
    const Kelto_Decal d = FlatDecal(&t);
    Kelto_Decal_Vertex axOut[13];
    // A face across the decal, edge on to it (t = 0): texture clipping keeps it.
    const Kelto_Vector_3 a(0.0f, -0.1f, -0.1f), b(0.0f, 0.1f, -0.1f), c(0.0f, 0.0f, 0.1f);
    // The cross product is (0.04, 0, 0), with no part along UP. With clipping off, the face has to
    // reach Render.Decals.NormalDotThreshold, 0.25 by default, and 0 does not.
    ASSERT_NEAR(((b - a) ^ (c - a)).Dot(UP), 0.0f, 1e-7f);
    EXPECT_EQ(Project(d, true, a, b, c, axOut), 3);
    EXPECT_EQ(Project(d, false, a, b, c, axOut), 0);
    // Turned away, t = -0.8.
    const Kelto_Vector_3 n(0.6f, -0.8f, 0.0f);
    // e1 ^ e2 equals n, so the corners p0, p1, p2 face along n. Their cross product has length
    // 0.02, hence the factor 50 in the check. Swapping p1 and p2 reverses the normal and gives t =
    // 0.8.
    const Kelto_Vector_3 e1(0.8f, 0.6f, 0.0f), e2(0.0f, 0.0f, 1.0f);
    const Kelto_Vector_3 p0 = e1 * -0.1f, p1 = e1 * 0.1f, p2 = e2 * 0.1f;
    ASSERT_NEAR((((p1 - p0) ^ (p2 - p0)) * 50.0f).Dot(n), 1.0f, 1e-5f);
    EXPECT_EQ(Project(d, true, p0, p1, p2, axOut), 0);
    EXPECT_EQ(Project(d, true, p0, p2, p1, axOut), 3) << "facing the decal the same face is kept";
}

TEST_F(DecalSystemTest, FacesAreClippedToTheBoxAndGetTextureCoordinatesOfIt)
{
    const Kelto_Decal_Template t = PlainTemplate(0.5f, 0.25f);
    const Kelto_Decal d = FlatDecal(&t);
    Kelto_Decal_Vertex axOut[13];
    // Inside the box: unchanged.
    const Kelto_Vector_3 a(0.1f, 0.0f, 0.05f), b(0.0f, 0.0f, -0.1f), c(-0.1f, 0.0f, 0.05f);
    const Kelto_Vector_3 n = (b - a) ^ (c - a);
    ASSERT_GT(n.Dot(UP), 0.0f);
    ASSERT_EQ(Project(d, true, a, b, c, axOut), 3);
    EXPECT_EQ(axOut[0].m_xPosition, a);
    EXPECT_EQ(axOut[1].m_xPosition, b);
    EXPECT_EQ(axOut[2].m_xPosition, c);

    // Covering the whole cross-section: the cross-section, its corners at texture corners.
    for (const float fScale : {1.0f, 2.0f})
    {
        SCOPED_TRACE(fScale);
        const Kelto_Decal xScaled = FlatDecal(&t, fScale);
        // The long edge runs along x + z = 20, while the larger box, at scale 2, reaches no
        // further than 1 along either decal axis. The triangle therefore covers the box at both
        // scales.
        const Kelto_Vector_3 A(-10.0f, 0.0f, -10.0f), B(-10.0f, 0.0f, 30.0f), C(30.0f, 0.0f, -10.0f);
        ASSERT_GT(((B - A) ^ (C - A)).Dot(UP), 0.0f);
        const s32 iNum = Project(xScaled, true, A, B, C, axOut);
        // The cross-section has four corners. Since each vertex must lie on a corner, a fifth or
        // sixth can only repeat one.
        ASSERT_GE(iNum, 4);
        ASSERT_LE(iNum, 6);
        float fMaxX = 0.0f, fMaxY = 0.0f;
        for (s32 i = 0; i < iNum; ++i)
        {
            const Kelto_Vector_3 f = InDecalFrame(xScaled, axOut[i].m_xPosition);
            fMaxX = std::max(fMaxX, std::fabs(f.x));
            fMaxY = std::max(fMaxY, std::fabs(f.y));
            EXPECT_NEAR(std::fabs(f.x), 0.5f * fScale, 1e-5f);
            EXPECT_NEAR(std::fabs(f.y), 0.25f * fScale, 1e-5f);
            // Texture coordinates run across the scaled box, so scale does not change them: f.x =
            // 0.5 at scale 1 and f.x = 1.0 at scale 2 both give U = 1.
            EXPECT_NEAR(axOut[i].m_fU, f.x > 0.0f ? 1.0f : 0.0f, 1e-5f);
            EXPECT_NEAR(axOut[i].m_fV, f.y > 0.0f ? 1.0f : 0.0f, 1e-5f);
        }
        EXPECT_NEAR(fMaxX, 0.5f * fScale, 1e-5f);
        EXPECT_NEAR(fMaxY, 0.25f * fScale, 1e-5f);
    }

    // The atlas rectangle maps the corners (flipped V as the tables build it).
    Kelto_Decal_Template xAtlas = t;
    // U runs from 0.25 to 0.25 + 0.5 = 0.75. The negative V size makes V fall from 1.0 to 1.0 -
    // 0.5 = 0.5 as the decal's Y grows.
    xAtlas.m_fUStart = 0.25f;
    xAtlas.m_fUSize = 0.5f;
    xAtlas.m_fVStart = 1.0f;
    xAtlas.m_fVSize = -0.5f;
    const Kelto_Decal xInAtlas = FlatDecal(&xAtlas);
    const s32 iNum = Project(xInAtlas, true, Kelto_Vector_3(-10.0f, 0.0f, -10.0f), Kelto_Vector_3(-10.0f, 0.0f, 30.0f),
                             Kelto_Vector_3(30.0f, 0.0f, -10.0f), axOut);
    ASSERT_GE(iNum, 4);
    for (s32 i = 0; i < iNum; ++i)
    {
        const Kelto_Vector_3 f = InDecalFrame(xInAtlas, axOut[i].m_xPosition);
        EXPECT_NEAR(axOut[i].m_fU, f.x > 0.0f ? 0.75f : 0.25f, 1e-5f);
        EXPECT_NEAR(axOut[i].m_fV, f.y > 0.0f ? 0.5f : 1.0f, 1e-5f);
    }
}

TEST_F(DecalSystemTest, RandomTrianglesStayInsideTheBoxWithinThirteenVertices)
{
    const Kelto_Decal_Template t = PlainTemplate(0.5f, 0.3f);
    Kelto_Decal_Info xInfo;
    // The rotation, the tilted normal and the position away from the origin keep the box off the
    // world axes, so the limits can only be checked in the decal's own frame.
    xInfo.m_fRotation = 0.7f;
    const Kelto_Decal d(&t, Kelto_Vector_3(1.0f, 2.0f, 3.0f), Kelto_Vector_3(0.2f, 1.0f, 0.3f), xInfo);
    // (0.5 + 0.3) * 0.5 = 0.4.
    const float ez = t.m_fDepthHalfExtent;
    // The fixed seed gives the same triangles on each run, so the index printed by a failed check
    // identifies the triangle again.
    std::mt19937 xRandom(240);
    // Wider than the box in each direction, so that corners fall both inside and outside and many
    // triangles need cutting.
    std::uniform_real_distribution<float> xSpread(-1.2f, 1.2f);
    Kelto_Decal_Vertex axOut[13];
    s32 iKept = 0;
    s32 iMost = 0;
    for (s32 i = 0; i < 10000; ++i)
    {
        Kelto_Vector_3 axCorners[3];
        for (Kelto_Vector_3& v : axCorners)
            v = d.m_xPosition + Kelto_Vector_3(xSpread(xRandom), xSpread(xRandom), xSpread(xRandom));
        for (const bool bClip : {true, false})
        {
            const s32 iNum = Kelto_Decal_System::ProjectFace(d, bClip, axCorners, axOut);
            // The other tests size their output buffers by this bound.
            ASSERT_LE(iNum, 13);
            iKept += iNum > 0 ? 1 : 0;
            iMost = std::max(iMost, iNum);
            for (s32 k = 0; k < iNum; ++k)
            {
                const Kelto_Vector_3 f = InDecalFrame(d, axOut[k].m_xPosition);
                ASSERT_LE(std::fabs(f.x), 0.5f + 1e-4f) << i;
                ASSERT_LE(std::fabs(f.y), 0.3f + 1e-4f) << i;
                ASSERT_LE(std::fabs(f.z), ez + 1e-4f) << i;
                // The texture limits are checked just for clipped faces; the position limits above
                // hold in both modes.
                if (bClip)
                {
                    ASSERT_GE(axOut[k].m_fU, -1e-4f);
                    ASSERT_LE(axOut[k].m_fU, 1.0f + 1e-4f);
                    ASSERT_GE(axOut[k].m_fV, -1e-4f);
                    ASSERT_LE(axOut[k].m_fV, 1.0f + 1e-4f);
                }
            }
        }
    }
    // These two checks keep the test from passing emptily: if ProjectFace rejected everything, or
    // never cut a triangle into more corners, the limits in the loop would prove little.
    EXPECT_GT(iKept, 1000);
    EXPECT_GE(iMost, 6);
}

TEST_F(DecalSystemTest, ClippedPolygonsAreLaidOutAsTriangleStrips)
{
    struct Case
    {
        s32 iNum;
        std::vector<s32> aiOrder;
    };
    // The strip takes vertices from both ends of the polygon in turn: 0, 1, last, 2, last but one.
    // Six vertices give 0, 1, 5, 2, 4, 3, whose triangles (0,1,5), (1,5,2), (5,2,4) and (2,4,3)
    // fill a convex polygon without repeating a vertex.
    const Case axCases[] = {{3, {0, 1, 2}}, {4, {0, 1, 3, 2}}, {5, {0, 1, 4, 2, 3}}, {6, {0, 1, 5, 2, 4, 3}}};
    for (const Case& c : axCases)
    {
        Kelto_Decal_Vertex axIn[13], axOut[13];
        // The U coordinate serves as a label, so the output shows where each input vertex went.
        for (s32 i = 0; i < c.iNum; ++i)
            axIn[i].m_fU = (float)i;
        Kelto_Decal_System::ToStripOrder(axIn, c.iNum, axOut);
        std::vector<s32> ai;
        for (s32 i = 0; i < c.iNum; ++i)
            ai.push_back((s32)axOut[i].m_fU);
        EXPECT_EQ(ai, c.aiOrder);
    }
}

TEST_F(DecalSystemTest, TheEnvironmentQueryLeavesOutFlaggedPolygonsAndOtherObjectsWhenAsked)
{
    // Three floor triangles around the origin: one plain (material 100), one of another object
    // (material 200), one carrying collision flag 2.
    const std::vector<Kelto_Vector_3> axVertices = {{-1, 0, -1}, {-1, 0, 1}, {1, 0, -1}, {1, 0, 1}, {-1, 0.01f, -1},
                                                    {-1, 0.01f, 1}, {1, 0.01f, -1}};
    // The flagged third triangle lies 0.01 above the floor, well within the decal's depth of 0.5,
    // and faces up like the others. Its flag is what keeps it out of the counts.
    ASSERT_TRUE(LoadScene({Kelto_TestTriangle(0, 1, 2, 0, 100), Kelto_TestTriangle(1, 3, 2, 0, 200),
                           Kelto_TestTriangle(4, 5, 6, 2, 100)},
                          axVertices));
    LoadTables();
    Console(u"Render.Decals.RenderDebugInfo true");
    struct Case
    {
        u32 uFlags;
        u32 uSurfaceObject;
        s32 iFaces;
    };
    // With 0x04 the surface object is ignored and both unflagged triangles count. Adding 0x10
    // limits the query to that object, so 200 and 100 leave one triangle each, while 0 names no
    // object and keeps both.
    const Case axCases[] = {{0x04, 0, 2}, {0x04, 200, 2}, {0x14, 0, 2}, {0x14, 200, 1}, {0x14, 100, 1}};
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.uFlags);
        SCOPED_TRACE(c.uSurfaceObject);
        const Kelto_Decal_Template t = PlainTemplate(0.5f, 0.5f, 1, c.uFlags);
        Kelto_Decal_System::AddDecal(FlatDecal(&t, 1.0f, c.uSurfaceObject), true);
        // The head of the list is the newest record, hence the one for the decal just added.
        const Kelto_Decal_DebugRecord* pxRecord = Kelto_Decal_System::GetDebugRecords();
        ASSERT_NE(pxRecord, nullptr);
        EXPECT_EQ(pxRecord->m_iNumFaces, c.iFaces);
        // A face enters the record's list with its clipped polygon, which needs at least three
        // vertices.
        for (s32 f = 0; f < pxRecord->m_iNumFaces; ++f)
            EXPECT_GE(pxRecord->m_pxFaces[f].m_iNumClipped, 3);
        // All half extents are 0.5, the depth included, so the box measures 1 along X and Y.
        EXPECT_NEAR(pxRecord->m_xBox.MaxX - pxRecord->m_xBox.MinX, 1.0f, 1e-5f);
        EXPECT_NEAR(pxRecord->m_xBox.MaxY - pxRecord->m_xBox.MinY, 1.0f, 1e-5f);
    }
    EXPECT_EQ(Kelto_Decal_System::GetLastDecalNormal(), UP);
}

TEST_F(DecalSystemTest, DecalsWithoutMaterialOrSizePlaceNothing)
{
    LoadTables();
    Console(u"Render.Decals.RenderDebugInfo true");
    struct Case
    {
        const char* szWhat;
        // Held by value: the decals made in the loop point at the case's own template, which lives
        // until the test ends.
        Kelto_Decal_Template xTemplate;
        float fScale;
    };
    const Case axCases[] = {
        {"the default slot's material -1", *Kelto_Decal_Manager::GetTemplate(0), 1.0f},
        {"no material", PlainTemplate(0.5f, 0.5f, 0), 1.0f},
        {"zero half sizes", PlainTemplate(0.0f, 0.0f), 1.0f},
        {"a zero height", PlainTemplate(0.5f, 0.0f), 1.0f},
        {"scale 0", PlainTemplate(0.5f, 0.5f), 0.0f},
        {"a negative scale", PlainTemplate(0.5f, 0.5f), -1.0f},
        {"a NaN scale", PlainTemplate(0.5f, 0.5f), std::nanf("")},
    };
    Kelto_Decal_Vertex axOut[13];
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szWhat);
        const Kelto_Decal d = FlatDecal(&c.xTemplate, c.fScale);
        Kelto_Decal_System::AddDecal(d, true);
        EXPECT_EQ(CountRecords(), 0);
        // Calls the projection directly with a triangle covering the whole box. ProjectFace must
        // reject these decals on its own and can't rely on AddDecal having turned them away.
        EXPECT_EQ(Project(d, true, Kelto_Vector_3(-10, 0, -10), Kelto_Vector_3(-10, 0, 30), Kelto_Vector_3(30, 0, -10), axOut), 0);
    }
    const Kelto_Decal_Template xGood = PlainTemplate(0.5f, 0.5f);
    // The counterpart to the cases above: in the same setup a usable decal does leave a record,
    // and CreateDecal leads to one just as AddDecal does.
    Kelto_Decal_System::CreateDecal(FlatDecal(&xGood));
    EXPECT_EQ(CountRecords(), 1);
}

// ---------------------------------------------------------------------------------------------
// The system

TEST_F(DecalSystemTest, TheConsoleVariablesStartAtTheirDefaults)
{
    struct Case
    {
        const char16_t* wszName;
        const char* szValue;
    };
    const Case axCases[] = {{u"Render.Decals.RenderDebugInfo", "false"},
                            {u"Render.Decals.ReAddLastDecal", "false"},
                            {u"Render.Decals.NormalDotThreshold", "0.250000"},
                            {u"Render.Decals.DebugInfo.RenderBB", "true"},
                            {u"Render.Decals.DebugInfo.RenderClipBox", "true"},
                            {u"Render.Decals.DebugInfo.RenderRejectedEnvPolys", "false"},
                            {u"Render.Decals.DebugInfo.RenderAcceptedEnvPolys", "false"},
                            {u"Render.Decals.DebugInfo.RenderClippedPolys", "true"},
                            {u"Render.Decals.DebugInfo.RenderAxis", "true"}};
    // A variable's name without a value makes the console answer with "name: value"; floats are
    // printed with six decimals.
    for (const Case& c : axCases)
        EXPECT_EQ(Console(c.wszName), Kelto_ToUTF8(c.wszName) + ": " + c.szValue);
    // The threshold decides for faces projected without texture clipping.
    const Kelto_Decal_Template t = PlainTemplate(0.5f, 0.5f);
    const Kelto_Decal d = FlatDecal(&t);
    Kelto_Decal_Vertex axOut[13];
    // A face tilted to t = 0.2.
    const Kelto_Vector_3 n(std::sqrt(1.0f - 0.04f), 0.2f, 0.0f);
    const Kelto_Vector_3 e1(-0.2f, std::sqrt(1.0f - 0.04f), 0.0f), e2(0.0f, 0.0f, 1.0f);
    const Kelto_Vector_3 p0 = e1 * -0.1f, p1 = e1 * 0.1f, p2 = e2 * 0.1f;
    ASSERT_NEAR((((p1 - p0) ^ (p2 - p0)) * 50.0f).Dot(n), 1.0f, 1e-5f);
    EXPECT_EQ(Project(d, false, p0, p1, p2, axOut), 0);
    Console(u"Render.Decals.NormalDotThreshold 0.1");
    EXPECT_EQ(Project(d, false, p0, p1, p2, axOut), 3);
    // TearDown does not reset this variable, so the test restores the default itself.
    Console(u"Render.Decals.NormalDotThreshold 0.25");
}

TEST_F(DecalSystemTest, DebugRecordsLastTwentySecondsAndTheNewestAlways)
{
    // Created before the decals so that the ages of their records follow this clock.
    Kelto_TestClock xClock;
    LoadTables();
    Console(u"Render.Decals.RenderDebugInfo true");
    const Kelto_Decal_Template* pxTemplate = Kelto_Decal_Manager::GetTemplate(1);
    for (s32 i = 0; i < 10; ++i)
    {
        Kelto_Decal_System::AddDecal(Kelto_Decal(pxTemplate, Kelto_Vector_3((float)i, 0.0f, 0.0f), UP, Kelto_Decal_Info()), true);
        xClock.StepFrames(1, 3.0f);
    }
    // Created at 0, 3, ..., 27 s; now 30 s: the four older than 20 s go.
    Kelto_Decal_System::RenderDebugInfo();
    EXPECT_EQ(CountRecords(), 6);
    const Kelto_Decal_DebugRecord* pxOldest = Kelto_Decal_System::GetDebugRecords();
    while (pxOldest->m_pxNext)
        pxOldest = pxOldest->m_pxNext;
    // The decal at x = 4 was added at 12 s and is 18 s old; the one at x = 3, added at 9 s, is 21
    // s old and has gone.
    EXPECT_EQ(pxOldest->m_xDecal.m_xPosition.x, 4.0f);
    EXPECT_EQ(Kelto_Decal_System::GetDebugRecords()->m_xDecal.m_xPosition.x, 9.0f);
    // A minute later only the newest is left: it never ages.
    xClock.StepFrames(1, 60.0f);
    Kelto_Decal_System::RenderDebugInfo();
    ASSERT_EQ(CountRecords(), 1);
    EXPECT_EQ(Kelto_Decal_System::GetDebugRecords()->m_xDecal.m_xPosition.x, 9.0f);
    // A new chunk's tables reset the system.
    Kelto_Decal_Manager::BuildTables(true);
    // Even the newest record goes here, so a pointer from GetDebugRecords must not be used after
    // the tables are rebuilt.
    EXPECT_EQ(CountRecords(), 0);
}

std::vector<std::pair<bool, bool>>& DecalDepthCalls()
{
    static std::vector<std::pair<bool, bool>> s_axCalls;
    return s_axCalls;
}
// bWrite tells the two states apart: false is the depth test, true the depth write. The pairs are
// kept in the order of the calls.
void WatchDecalDepth(bool bWrite, bool bValue) { DecalDepthCalls().push_back({bWrite, bValue}); }

TEST_F(DecalSystemTest, TheDebugFacesAreDrawnWithoutDepthAndTheDepthStatesComeBackAfter)
{
    Kelto_TestClock xClock;
    LoadTables();
    Console(u"Render.Decals.RenderDebugInfo true");
    Kelto_Decal_System::AddDecal(Kelto_Decal(Kelto_Decal_Manager::GetTemplate(1), Kelto_Vector_3(1, 0, 0), UP, Kelto_Decal_Info()), true);
    ASSERT_EQ(CountRecords(), 1);
    Kelto_RenderStates& rxStates = Kelto_RenderStates::Get();
    // Both states are set before the observer is installed, so these two calls stay out of the
    // recorded list.
    rxStates.SetDepthTest(true);
    rxStates.SetDepthWrite(true);
    DecalDepthCalls().clear();
    Kelto_RenderStates_SetObserver(&WatchDecalDepth);
    Kelto_Decal_System::RenderDebugInfo();
    // Removed as soon as the call is over, so that later state changes don't reach this test's
    // list.
    Kelto_RenderStates_SetObserver(nullptr);
    // Read as test off, write off, test on, write on. The comparison is exact, so an extra or
    // reordered call fails as well.
    const std::vector<std::pair<bool, bool>> axExpected = {{false, false}, {true, false}, {false, true}, {true, true}};
    EXPECT_EQ(DecalDepthCalls(), axExpected);
    EXPECT_TRUE(rxStates.GetDepthTest());
    EXPECT_TRUE(rxStates.GetDepthWrite());
}

TEST_F(DecalSystemTest, ReAddingTheLastDecalReplacesItsRecordOrOnlySwitchesItselfOff)
{
    bool* pbDecals = Kelto_Render::GetStaticFlagStorage(10);
    ASSERT_NE(pbDecals, nullptr);
    // The flag lives outside this test, so its value is saved here and written back at the end.
    const bool bWas = *pbDecals;
    *pbDecals = true;
    LoadTables();
    // No decal has been added yet, so there is nothing to add again; the switch must still turn
    // itself off.
    Console(u"Render.Decals.ReAddLastDecal true");
    Kelto_Decal_System::RenderDebugInfo();
    Kelto_Decal_System::Render();
    EXPECT_EQ(Console(u"Render.Decals.ReAddLastDecal"), "Render.Decals.ReAddLastDecal: false");
    EXPECT_EQ(CountRecords(), 0);

    Console(u"Render.Decals.RenderDebugInfo true");
    Kelto_Decal_System::AddDecal(Kelto_Decal(Kelto_Decal_Manager::GetTemplate(1), Kelto_Vector_3(1, 0, 0), UP, Kelto_Decal_Info()), true);
    Kelto_Decal_System::AddDecal(Kelto_Decal(Kelto_Decal_Manager::GetTemplate(1), Kelto_Vector_3(2, 0, 0), UP, Kelto_Decal_Info()), true);
    // Kept just to compare addresses; its record is replaced below, so the pointer must not be
    // dereferenced after that.
    const Kelto_Decal_DebugRecord* pxOld = Kelto_Decal_System::GetDebugRecords();
    Console(u"Render.Decals.ReAddLastDecal true");
    Kelto_Decal_System::RenderDebugInfo();
    Kelto_Decal_System::Render();
    // Still two: the newest record at x = 2 was replaced by a new one and the record at x = 1
    // stayed.
    EXPECT_EQ(CountRecords(), 2);
    EXPECT_EQ(Kelto_Decal_System::GetDebugRecords()->m_xDecal.m_xPosition.x, 2.0f);
    EXPECT_NE(Kelto_Decal_System::GetDebugRecords(), pxOld);
    EXPECT_EQ(Console(u"Render.Decals.ReAddLastDecal"), "Render.Decals.ReAddLastDecal: false");
    // Without the debug render in the render core, the decal render runs it and says so.
    Kelto_TestAssertCapture xAsserts;
    // Each earlier Render followed a RenderDebugInfo. This one does not, which is what triggers
    // the report.
    Kelto_Decal_System::Render();
    EXPECT_TRUE(xAsserts.Has("you should call to Kelto_Decal_System::RenderDebugInfo"));
    *pbDecals = bWas;
}

TEST(DecalTangentFrame, EqualTextureCoordinatesGiveTheFirstEdge)
{
    const Kelto_Vector_3 axPositions[3] = {{0, 0, 0}, {2, 0, 0}, {0, 0, 3}};
    // Equal coordinates span no area in the texture, so solving for the texture axes would divide
    // by zero. The frame falls back to the first edge, (2, 0, 0) brought to unit length, with B as
    // its opposite.
    const Kelto_Vector_2 axSame[3] = {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}};
    Kelto_Vector_3 n, T, B;
    Kelto_Decal_System::ComputeTangentFrame(axPositions, axSame, n, T, B);
    EXPECT_EQ(T, Kelto_Vector_3(1, 0, 0));
    EXPECT_EQ(B, Kelto_Vector_3(-1, 0, 0));
    // Texture axes along the edges.
    const Kelto_Vector_2 axMapped[3] = {{0, 0}, {1, 0}, {0, 1}};
    Kelto_Decal_System::ComputeTangentFrame(axPositions, axMapped, n, T, B);
    EXPECT_NEAR((T - Kelto_Vector_3(1, 0, 0)).Magnitude(), 0.0f, 1e-6f);
    // V grows along +Z here, yet B is expected along -Z: the bitangent points against V. Both axes
    // have unit length although the edges are 2 and 3 long.
    EXPECT_NEAR((B - Kelto_Vector_3(0, 0, -1)).Magnitude(), 0.0f, 1e-6f);
}

// A decal is lit by the constant terms of the level's lighting samples at its position; a level
// without samples leaves it unlit and adds nothing to the missing samples' report.
TEST(DecalIrradiance, TheSamplesConstantTermsLightTheDecalAndNoSamplesLeaveItUnlit)
{
    LightTestWorld xWorld;
    // Set up before the first sampling, so a report made by that call would be counted.
    Kelto_TestAssertCapture xAsserts;
    const Kelto_Decal_Irradiance xUnlit = Kelto_Decal_System::SampleIrradiance(Kelto_Vector_3(5.0f, 0.0f, 5.0f));
    for (u32 c = 0; c < 3; ++c)
        EXPECT_EQ(xUnlit.m_afColour[c], 0.0f) << c;
    EXPECT_EQ(xAsserts.Count("There are no GI samples"), 0u);
    // The chunk's first record heads the tree; one sample follows it.
    ASSERT_TRUE(xWorld.LoadSamples({MakeSample(0.0f, 0.0f, 0.0f, 0, -1000.0f), MakeSample(5.0f, 0.0f, 5.0f, 0, 0.5f)}));
    // One unit away from the sample at (5, 0, 5), and still its full values are expected, not
    // weakened by the distance.
    const Kelto_Decal_Irradiance xLit = Kelto_Decal_System::SampleIrradiance(Kelto_Vector_3(6.0f, 0.0f, 5.0f));
    EXPECT_FLOAT_EQ(xLit.m_afColour[0], 0.5f);
    EXPECT_FLOAT_EQ(xLit.m_afColour[1], 0.54f);
    EXPECT_FLOAT_EQ(xLit.m_afColour[2], 0.58f);
}
