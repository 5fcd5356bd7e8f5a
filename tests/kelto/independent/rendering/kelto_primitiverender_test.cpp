// The debug-drawing command lists: byte layouts, the gates, the two lists and their room, the
// persistent copy, categories and their console variables, and what the render walk draws.

#include "kelto/independent/rendering/kelto_primitiverender.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "kelto/independent/camera/kelto_camera.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/debugging/kelto_debugdraw_hooks.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/rendering/kelto_frustum.h"
#include "kelto/independent/rendering/kelto_renderstates.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_clock.h"

namespace
{
typedef Kelto_Primitive_Render PR;

// One line received by the hooks. 2D lines are stored with z = 0 so that both sorts share one
// list, and the flag tells them apart.
struct PrimLine
{
    Kelto_Vector_3 a, b;
    bool b2D;
};
// The hooks are plain function pointers without a user argument, so what they record has to live
// in globals, which SetUp empties.
std::vector<PrimLine> g_axPrimLines;
int g_iPrimAxes = 0;

void PrimLine3D(const Kelto_Vector_3& a, const Kelto_Vector_3& b, u32)
{
    g_axPrimLines.push_back({a, b, false});
}
// Aligned lines are swallowed, so they never add to the counts the tests compare.
void PrimAlignedLine(const Kelto_AVector3&, const Kelto_AVector3&, u32) {}
void PrimAxis(const Kelto_Vector_3&, const Kelto_Matrix_3x3&, f32, f32)
{
    ++g_iPrimAxes;
}
void PrimLine2D(const Kelto_Vector_2& a, const Kelto_Vector_2& b, u32)
{
    g_axPrimLines.push_back({Kelto_Vector_3(a.x, a.y, 0.0f), Kelto_Vector_3(b.x, b.y, 0.0f), true});
}
void PrimDepth(bool) {}
// The table is filled by position: 3D line, aligned line, axis, 2D line, then two depth hooks that
// share one empty function.
const Kelto_DebugDrawHooks s_xPrimHooks = {&PrimLine3D, &PrimAlignedLine, &PrimAxis, &PrimLine2D, &PrimDepth, &PrimDepth};

u32 ReadU32(const u8* p, u32 uOffset)
{
    u32 u;
    // Copied byte by byte because a command can start at any offset: a string command may be 33 or
    // 43 bytes long, which leaves the next one unaligned.
    std::memcpy(&u, p + uOffset, 4);
    return u;
}
f32 ReadF32(const u8* p, u32 uOffset)
{
    f32 f;
    std::memcpy(&f, p + uOffset, 4);
    return f;
}

class PrimitiveRenderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The console has to exist first, because the renderer's initialisation registers its
        // variables and commands there. TearDown goes the opposite way.
        Kelto_CommandConsole::Initialise();
        PR::Initialise();
        PR::SetActive(true);
        Kelto_DebugDraw_SetHooks(&s_xPrimHooks);
        g_axPrimLines.clear();
        g_iPrimAxes = 0;
        // Moves the game time above zero, which the display-time test requires before it compares
        // end times.
        m_xClock.StepFrames(10);
    }
    void TearDown() override
    {
        // The hooks are taken out before the renderer goes down, so nothing reaches the recording
        // functions after the test.
        Kelto_DebugDraw_SetHooks(nullptr);
        PR::Shutdown();
        Kelto_CommandConsole::Shutdown();
    }
    // The lines the render walk draws for what the frame list holds.
    size_t DrawnLines()
    {
        // Cleared first so that the result covers a single walk. EndFrame draws through the hooks
        // and leaves the frame list empty, which lets a test call this repeatedly and count only
        // what was added since the last call.
        g_axPrimLines.clear();
        PR::EndFrame();
        return g_axPrimLines.size();
    }

    Kelto_TestAssertCapture m_xReports;
    Kelto_TestClock m_xClock;
};

TEST_F(PrimitiveRenderTest, EveryKindIsRecordedWithItsSizeKindWordAndPayload)
{
    const Kelto_Vector_3 p(1.0f, 2.0f, 3.0f);
    Kelto_Matrix_3x3 m;
    Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f).ToMatrix(m);
    const Kelto_Quat q(0.0f, 0.0f, 0.0f, 1.0f);
    const Kelto_Vector_2 axCorners[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // Each case gives the whole command size. A command starts with 12 bytes, its size, kind word
    // and end time, and the payload follows: a sphere is 12 + 12 for the centre + 4 for the radius
    // + 3 * 4 = 40. Strings add their text and a terminating zero to a fixed part, so "abc" on the
    // console takes 16 + 3 + 1 = 20.
    struct Case
    {
        const char* szName;
        std::function<void()> fnAdd;
        u32 uKind;
        u32 uSize;
        bool bWorld;
        bool bNoDepth;
    };
    const Case axCases[] = {
        {"sphere", [&] { PR::AddSphereIfEnabled(p, 2.0f, 0xFF00FF00, 8, 4); }, PR::KELTO_DO_SPHERE, 40, true, false},
        {"line", [&] { PR::AddLineIfEnabled(p, p * 2.0f, 1); }, PR::KELTO_DO_LINE, 40, true, false},
        {"line 2D", [&] { PR::AddLine2DIfEnabled({1, 2}, {3, 4}, 1); }, PR::KELTO_DO_LINE, 40, false, true},
        {"arrow", [&] { PR::AddArrowIfEnabled(p, p * 2.0f, 1, 0.1f, 0.0f); }, PR::KELTO_DO_ARROW, 48, true, false},
        {"cross", [&] { PR::AddCrossIfEnabled(p, 1, 0.5f); }, PR::KELTO_DO_CROSS, 32, true, false},
        {"oriented box", [&] { PR::AddOBBIfEnabled(p, m, p, 1); }, PR::KELTO_DO_OBB, 56, true, false},
        {"axis", [&] { PR::AddAxisIfEnabled(p, m, 1.0f, 0.5f); }, PR::KELTO_DO_AXIS, 48, true, false},
        {"bounding box", [&] { PR::AddBoundingBoxIfEnabled(Kelto_Bounding_Box(), p, q, 1); },
         PR::KELTO_DO_BOUNDING_BOX, 68, true, false},
        {"ellipsoid", [&] { PR::Internal_AddEllipsoid(true, false, p, q, p, 1, 8, 4); }, PR::KELTO_DO_ELLIPSOID, 64,
         true, false},
        {"frustum", [&] { PR::Internal_AddFrustum(true, true, Kelto_Frustum(1, 10, 1, 1), p, q, 1); },
         PR::KELTO_DO_FRUSTUM, 60, true, true},
        {"cylinder", [&] { PR::AddCylinderIfEnabled(p, q, 2.0f, 1.0f, 8, 1); }, PR::KELTO_DO_CYLINDER, 56, true, false},
        {"capsule", [&] { PR::AddCapsuleIfEnabled(p, m, p, 1); }, PR::KELTO_DO_CAPSULE, 56, true, false},
        {"console string", [&] { PR::ConsolePrintf("abc"); }, PR::KELTO_DO_CONSOLE_STRING, 16 + 3 + 1, false, true},
        {"debug string", [&] { PR::DebugStringAt({0.5f, 0.5f}, 1, "%d", 1234); }, PR::KELTO_DO_DEBUG_STRING,
         28 + 4 + 1, false, true},
        {"font string", [&] { PR::FontPrintf(p, 1, "ab"); }, PR::KELTO_DO_FONT_STRING, 40 + 2 + 1, true, true},
        {"rectangle", [&] { PR::AddRectangleIfEnabled({1, 2}, {3, 4}, 1); }, PR::KELTO_DO_RECTANGLE, 40, false, true},
        {"quad", [&] { PR::Internal_AddQuad(false, true, axCorners, 1); }, PR::KELTO_DO_QUAD, 64, false, true},
    };
    for (const Case& c : axCases)
    {
        // Emptying the list puts the command at offset 0 and makes the used size equal to the
        // command's own size.
        PR::ResetFrameList();
        c.fnAdd();
        ASSERT_EQ(PR::GetFrameListUsed(), c.uSize) << c.szName;
        const u8* pData = PR::GetFrameListData();
        EXPECT_EQ(ReadU32(pData, 0), c.uSize) << c.szName;
        // The kind sits in the low bits, bit 16 marks a world-space command and bit 17 one drawn
        // without depth. In the Internal_ functions the first two arguments set these two bits in
        // that order.
        EXPECT_EQ(ReadU32(pData, 4), c.uKind | (c.bWorld ? 1u << 16 : 0u) | (c.bNoDepth ? 1u << 17 : 0u)) << c.szName;
        // No display time is set here, so the end time is simply the current game time.
        EXPECT_EQ(ReadF32(pData, 8), Kelto_Timers::GetGameTime()) << c.szName;
        // Only kinds numbered below the console string are looked up in the size table, since a
        // string's size depends on its text.
        if (c.uKind < PR::KELTO_DO_CONSOLE_STRING)
        {
            EXPECT_EQ(PR::GetCommandSize(c.uKind), c.uSize) << c.szName;
        }
    }
    // The sphere's payload in its order: centre, radius, colour, segments, slices.
    PR::ResetFrameList();
    PR::AddSphereIfEnabled(p, 2.0f, 0xFF00FF00, 8, 4);
    const u8* pData = PR::GetFrameListData();
    // The centre fills bytes 12 to 23, so offset 12 holds x and offset 20 holds z.
    EXPECT_EQ(ReadF32(pData, 12), 1.0f);
    EXPECT_EQ(ReadF32(pData, 20), 3.0f);
    EXPECT_EQ(ReadF32(pData, 24), 2.0f);
    EXPECT_EQ(ReadU32(pData, 28), 0xFF00FF00u);
    EXPECT_EQ(ReadU32(pData, 32), 8u);
    EXPECT_EQ(ReadU32(pData, 36), 4u);
    // A string keeps its terminating zero.
    PR::ResetFrameList();
    PR::ConsolePrintf("abc");
    EXPECT_STREQ(reinterpret_cast<const char*>(PR::GetFrameListData() + 16), "abc");
}

TEST_F(PrimitiveRenderTest, TheMasterSwitchAndCategoriesGateEveryAdd)
{
    const u32 uOff = PR::RegisterDebugFlag("TestLevel55.Off", false);
    const u32 uOn = PR::RegisterDebugFlag("TestLevel55.On", true);
    struct Case
    {
        bool bActive;
        u32 uCategory;
        bool bRecorded;
    };
    // The master switch wins over an enabled category. With it on, only a registered and disabled
    // category blocks: category 0 and a hash nobody registered are both recorded.
    const Case axCases[] = {{false, 0, false}, {false, uOn, false}, {true, uOff, false},
                            {true, uOn, true}, {true, 0x51A7B0F0, true}, {true, 0, true}};
    for (const Case& c : axCases)
    {
        PR::ResetFrameList();
        PR::SetActive(c.bActive);
        // The parameters stay in force for every later add, whichever function makes it, until
        // they are set again or ResetContext is called.
        PR::SetDrawParameters(0.0f, c.uCategory, true);
        PR::AddCrossIfEnabled(Kelto_Vector_3(0, 0, 0), 1, 1.0f);
        PR::ConsolePrintf("x");
        PR::DebugOutputPrintf("TestLevel55 output");
        // One check covers the three adds above. A closed gate must stop all of them, since any
        // single one would make the used size non-zero.
        EXPECT_EQ(PR::GetFrameListUsed() > 0, c.bRecorded) << c.bActive << " " << std::hex << c.uCategory;
    }
    PR::ResetContext();
}

TEST_F(PrimitiveRenderTest, DisplayTimeChoosesTheListAndTheEndTime)
{
    const f32 fNow = Kelto_Timers::GetGameTime();
    ASSERT_GT(fNow, 0.0f);
    PR::SetDrawParameters(0.0f, 0, true);
    PR::AddCrossIfEnabled(Kelto_Vector_3(0, 0, 0), 1, 1.0f);
    EXPECT_EQ(PR::GetFrameListUsed(), 32u);
    EXPECT_EQ(PR::GetPersistentListUsed(), 0u);
    EXPECT_EQ(ReadF32(PR::GetFrameListData(), 8), fNow);
    PR::SetDrawParameters(2.5f, 0, true);
    PR::AddCrossIfEnabled(Kelto_Vector_3(0, 0, 0), 1, 1.0f);
    // Still 32 bytes: a command with a display time goes to the persistent list alone and reaches
    // the frame list only when a frame begins.
    EXPECT_EQ(PR::GetFrameListUsed(), 32u);
    EXPECT_EQ(PR::GetPersistentListUsed(), 32u);
    // The end time is stored as an absolute game time, now plus 2.5, so expiry needs no countdown.
    EXPECT_EQ(ReadF32(PR::GetPersistentListData(), 8), fNow + 2.5f);
    PR::ResetContext();
}

TEST_F(PrimitiveRenderTest, ACommandThatDoesNotFitIsDroppedSilently)
{
    // Compared at the end to show that running out of room raises no report.
    const size_t uReportsBefore = m_xReports.Reports().size();
    // 1637 spheres and a console string of 9 characters leave 30 bytes.
    for (int i = 0; i < 1637; ++i)
        PR::AddSphereIfEnabled(Kelto_Vector_3(0, 0, 0), 1.0f, 1, 8, 4);
    PR::ConsolePrintf("123456789");
    // 1637 * 40 = 65480, plus 16 + 9 + 1 = 26 for the string, gives 65506 of 65536 bytes.
    ASSERT_EQ(KELTO_PRIMITIVE_RENDER_FRAME_LIST_SIZE - PR::GetFrameListUsed(), 30u);
    // The sphere needs 40 bytes and the cross 32, so neither fits in 30, and no part of either is
    // written.
    PR::AddSphereIfEnabled(Kelto_Vector_3(0, 0, 0), 1.0f, 1, 8, 4);
    PR::AddCrossIfEnabled(Kelto_Vector_3(0, 0, 0), 1, 1.0f);
    EXPECT_EQ(KELTO_PRIMITIVE_RENDER_FRAME_LIST_SIZE - PR::GetFrameListUsed(), 30u);
    // A dropped command doesn't close the list: this string needs 16 + 10 + 1 = 27 bytes, still
    // fits and leaves 3.
    PR::ConsolePrintf("0123456789");
    EXPECT_EQ(KELTO_PRIMITIVE_RENDER_FRAME_LIST_SIZE - PR::GetFrameListUsed(), 3u);
    EXPECT_EQ(m_xReports.Reports().size(), uReportsBefore);
    // A level reset empties the frame list.
    PR::ResetFrameList();
    EXPECT_EQ(PR::GetFrameListUsed(), 0u);
}

TEST_F(PrimitiveRenderTest, BeginFrameCopiesLiveCommandsAndCompactsExpiredOnes)
{
    // A display time too small to move the end time past the game time: the command ends now.
    const f32 fInstant = 1.0e-9f;
    // Any display time above zero selects the persistent list, yet adding one this small to the
    // game time is lost in float rounding, so the end time equals the moment of the add.
    PR::SetDrawParameters(fInstant, 0, true);
    PR::AddCrossIfEnabled(Kelto_Vector_3(1, 0, 0), 0xA, 1.0f);
    // Five frames later the first command's end time lies in the past, while the second, added
    // after the step, ends exactly now.
    m_xClock.StepFrames(5);
    const f32 fNow = Kelto_Timers::GetGameTime();
    PR::AddCrossIfEnabled(Kelto_Vector_3(2, 0, 0), 0xB, 1.0f);
    PR::SetDrawParameters(5.0f, 0, true);
    PR::AddCrossIfEnabled(Kelto_Vector_3(3, 0, 0), 0xC, 1.0f);
    PR::ResetContext();
    // The second cross starts at byte 32 and its end time is 8 bytes into it. Ending exactly now
    // is the edge case: BeginFrame must still treat it as live.
    ASSERT_EQ(ReadF32(PR::GetPersistentListData(), 32 + 8), fNow);
    PR::BeginFrame();
    // The expired first command is gone and the two behind it moved down.
    ASSERT_EQ(PR::GetPersistentListUsed(), 64u);
    // A cross keeps its colour at offset 24, after the 12 leading bytes and the 12-byte position,
    // so the colours identify which commands survived and in what order.
    EXPECT_EQ(ReadU32(PR::GetPersistentListData(), 24), 0xBu);
    EXPECT_EQ(ReadU32(PR::GetPersistentListData(), 32 + 24), 0xCu);
    // Live commands are copied and not moved: both lists now hold the same 64 bytes, and the
    // persistent ones remain for later frames.
    ASSERT_EQ(PR::GetFrameListUsed(), 64u);
    EXPECT_EQ(ReadU32(PR::GetFrameListData(), 24), 0xBu);
    EXPECT_EQ(ReadU32(PR::GetFrameListData(), 32 + 24), 0xCu);
}

TEST_F(PrimitiveRenderTest, ACategoryRegistersOnceAndItsVariableIsItsFlag)
{
    const size_t uReportsBefore = m_xReports.Reports().size();
    const u32 uFirst = PR::RegisterDebugFlag("TestLevel55.Twice", true);
    // The second default of false is ignored. Registering a known name returns the existing hash,
    // and the flag stays enabled.
    const u32 uSecond = PR::RegisterDebugFlag("TestLevel55.Twice", false);
    EXPECT_EQ(uFirst, uSecond);
    EXPECT_EQ(uFirst, Kelto_GetHashID("TestLevel55.Twice"));
    EXPECT_TRUE(PR::IsCategoryEnabled(uFirst));
    EXPECT_TRUE(Kelto_CommandConsole::VarExists(u"PrimitiveRender.TestLevel55.Twice"));
    EXPECT_EQ(m_xReports.Reports().size(), uReportsBefore);
    // The console variable, named after the category with the prefix "PrimitiveRender.", writes
    // the flag itself, so the renderer sees the change without another call.
    Kelto_CommandConsole::ExecuteLineAllAccess(u"PrimitiveRender.TestLevel55.Twice 0", nullptr, nullptr);
    EXPECT_FALSE(PR::IsCategoryEnabled(uFirst));
    PR::SetCategoryEnabled(uFirst, true);
    EXPECT_TRUE(PR::IsCategoryEnabled(uFirst));
    // An unknown hash is reported and changes nothing.
    PR::SetCategoryEnabled(0x51A7B0F1, false);
    EXPECT_TRUE(m_xReports.Has("Category hash not found in tree."));
    // An unknown hash reads as disabled here, although an add made under an unknown hash is still
    // recorded.
    EXPECT_FALSE(PR::IsCategoryEnabled(0x51A7B0F1));
    EXPECT_TRUE(PR::IsCategoryEnabled(uFirst));
    // Shutdown takes the variables with the table they point into.
    PR::Shutdown();
    EXPECT_FALSE(Kelto_CommandConsole::VarExists(u"PrimitiveRender.TestLevel55.Twice"));
    EXPECT_FALSE(PR::IsCategoryEnabled(uFirst));
    // TearDown shuts the renderer down again, so it is brought back up to keep the calls paired.
    PR::Initialise();
}

TEST_F(PrimitiveRenderTest, TheRenderersDrawTheirLineCounts)
{
    const Kelto_Vector_3 c(0, 0, 0), e(0, 0, 5);
    const Kelto_Quat q(0, 0, 0, 1);
    struct Case
    {
        const char* szName;
        std::function<void()> fnAdd;
        size_t uLines;
    };
    // Without slices a world sphere draws nothing, but a screen sphere is a single ring of 8
    // segments and ignores them. An arrow is a shaft and four head lines; its cross adds only two,
    // as the lengthened shaft serves as the third arm. A cylinder of 6 sides has two rings of 6
    // and 6 uprights, 18 in all.
    const Case axCases[] = {
        {"sphere of 0 segments", [&] { PR::AddSphereIfEnabled(c, 1.0f, 1, 0, 4); }, 0},
        {"world sphere of 0 slices", [&] { PR::AddSphereIfEnabled(c, 1.0f, 1, 8, 0); }, 0},
        {"screen sphere of 0 slices", [&] { PR::Internal_AddSphere(false, true, c, 1.0f, 1, 8, 0); }, 8},
        // 3 rings and 8 meridians of 4.
        {"world sphere", [&] { PR::AddSphereIfEnabled(c, 1.0f, 1, 8, 4); }, 3 * 8 + 8 * 4},
        {"screen ellipsoid", [&] { PR::Internal_AddEllipsoid(false, true, c, q, e, 1, 8, 4); }, 0},
        {"arrow", [&] { PR::AddArrowIfEnabled(c, e, 1, 0.2f, 0.0f); }, 5},
        {"arrow with a cross", [&] { PR::AddArrowIfEnabled(c, e, 1, 0.2f, 0.5f); }, 7},
        {"cross", [&] { PR::AddCrossIfEnabled(c, 1, 1.0f); }, 3},
        {"bounding box", [&] { PR::AddBoundingBoxIfEnabled(Kelto_Bounding_Box(), c, q, 1); }, 12},
        {"frustum", [&] { PR::Internal_AddFrustum(true, false, Kelto_Frustum(1, 10, 1, 1), c, q, 1); }, 12},
        {"cylinder", [&] { PR::AddCylinderIfEnabled(c, q, 2.0f, 1.0f, 6, 1); }, 18},
        // 8 sides of 3, then per cap 3 rings of 8 and 8 meridians of 4.
        {"capsule", [&] {
             Kelto_Matrix_3x3 m;
             q.ToMatrix(m);
             PR::AddCapsuleIfEnabled(c, m, Kelto_Vector_3(1, 0, 3), 1);
         }, 24 + 2 * (24 + 32)},
    };
    for (const Case& x : axCases)
    {
        // Cases run back to back without a reset, relying on the walk in DrawnLines to leave the
        // frame list empty for the next one.
        x.fnAdd();
        EXPECT_EQ(DrawnLines(), x.uLines) << x.szName;
    }
    PR::AddArrowIfEnabled(c, e, 1, 0.2f, 0.5f);
    DrawnLines();
    // The shaft starts the cross size before the start point.
    EXPECT_FLOAT_EQ(g_axPrimLines[0].a.z, -0.5f);
    EXPECT_FLOAT_EQ(g_axPrimLines[0].b.z, 5.0f);
    // An axis goes to its own hook and adds no lines, so it is counted separately. That hook
    // ignores the matrix, so its contents don't matter.
    PR::AddAxisIfEnabled(c, Kelto_Matrix_3x3(), 1.0f, 1.0f);
    DrawnLines();
    EXPECT_EQ(g_iPrimAxes, 1);
}

TEST_F(PrimitiveRenderTest, ACapsuleShorterThanItsRadiusHasNoSide)
{
    Kelto_Matrix_3x3 m;
    Kelto_Quat(0, 0, 0, 1).ToMatrix(m);
    // The radius is 1, so a half length of 0.5 lies wholly within the caps and 3 leaves a real
    // side.
    for (f32 fHalf : {0.5f, 3.0f})
    {
        PR::AddCapsuleIfEnabled(Kelto_Vector_3(0, 0, 0), m, Kelto_Vector_3(1.0f, 0.0f, fHalf), 1);
        DrawnLines();
        // The lines from bottom to top of the side run along z by twice the half length.
        size_t uFlat = 0;
        // The side comes first in the list, as 8 groups of three lines, and starting at 1 in steps
        // of 3 picks the upright of each group. Equal z at both ends means an upright of exactly
        // zero length: all 8 for the short capsule, none for the long one.
        for (size_t i = 1; i < 24; i += 3)
            uFlat += g_axPrimLines[i].a.z == g_axPrimLines[i].b.z ? 1 : 0;
        EXPECT_EQ(uFlat, fHalf < 1.0f ? 8u : 0u) << fHalf;
    }
}

TEST_F(PrimitiveRenderTest, TextIsCutAndHighCodesDrawTheSquareGlyph)
{
    const std::string sLong(3000, 'x');
    PR::DebugStringAt(Kelto_Vector_2(0, 0), 1, "%s", sLong.c_str());
    // The 3000 characters are cut to 2047 plus the terminating zero, so the command takes 28 +
    // 2048 = 2076 bytes.
    EXPECT_EQ(PR::GetFrameListUsed(), 28u + 2047u + 1u);
    PR::ResetFrameList();

    // The vector font draws each glyph as lines through the 2D hook, which is what makes text
    // countable here.
    Kelto_CommandConsole::ExecuteLineAllAccess(u"PrimitiveRender.UseVectorFont 1", nullptr, nullptr);
    struct Case
    {
        const char* szText;
        size_t uLines;
    };
    // 0x80 and 0xFF are the two ends of the high range and both give the four-line square. A space
    // draws nothing.
    const Case axCases[] = {{"\x80", 4}, {"\xFF", 4}, {"-", 1}, {"+", 2}, {" ", 0}, {"L", 2}};
    for (const Case& c : axCases)
    {
        PR::ConsolePrintf("%s", c.szText);
        // The cast to u8 prints a high code as 128 or 255, where a signed char would give a
        // negative number.
        EXPECT_EQ(DrawnLines(), c.uLines) << static_cast<int>(static_cast<u8>(c.szText[0]));
    }
    // The square runs from 0.2 to 0.6 of the cell: 0.4 of a 12-pixel cell wide.
    PR::ConsolePrintf("\x80");
    DrawnLines();
    ASSERT_EQ(g_axPrimLines.size(), 4u);
    EXPECT_TRUE(g_axPrimLines[0].b2D);
    EXPECT_NEAR(g_axPrimLines[0].b.x - g_axPrimLines[0].a.x, 0.4f * 12.0f, 1e-3f);
    Kelto_CommandConsole::ExecuteLineAllAccess(u"PrimitiveRender.UseVectorFont 0", nullptr, nullptr);
}

TEST_F(PrimitiveRenderTest, WorldTextBehindTheCameraIsNotDrawn)
{
    Kelto_Matrix_3x3 m;
    Kelto_Quat(0, 0, 0, 1).ToMatrix(m);
    Kelto_Camera::SetCurrentCamera(0);
    Kelto_Camera::SetPosition(Kelto_Vector_3(0, 0, 0), true);
    Kelto_Camera::SetOrientation(m, true);
    Kelto_Vector_3 xForward;
    // The camera is asked for its forward direction, so the test doesn't depend on which axis an
    // identity orientation looks along.
    Kelto_Camera::GetForwardVector(xForward, false);
    Kelto_CommandConsole::ExecuteLineAllAccess(u"PrimitiveRender.UseVectorFont 1", nullptr, nullptr);
    // The text is a single "-", which the vector font draws as one line, so the count is 1 when it
    // is drawn and 0 when it is culled.
    PR::Internal_AddDebugString(true, true, xForward * 10.0f, 1, "-");
    EXPECT_EQ(DrawnLines(), 1u);
    PR::Internal_AddDebugString(true, true, xForward * -10.0f, 1, "-");
    EXPECT_EQ(DrawnLines(), 0u);
    Kelto_CommandConsole::ExecuteLineAllAccess(u"PrimitiveRender.UseVectorFont 0", nullptr, nullptr);
}

TEST_F(PrimitiveRenderTest, TheConsoleItemsAndTheirRanges)
{
    EXPECT_TRUE(Kelto_CommandConsole::VarExists(u"PrimitiveRender.UseVectorFont"));
    EXPECT_TRUE(Kelto_CommandConsole::VarExists(u"PrimitiveRender.VectorFontWHRatio"));
    // The command toggles: SetUp left the renderer active, so the first call turns it off and the
    // second on again.
    Kelto_CommandConsole::ExecuteLineAllAccess(u"PrimitiveRender.Activate", nullptr, nullptr);
    EXPECT_FALSE(PR::IsActive());
    Kelto_CommandConsole::ExecuteLineAllAccess(u"PrimitiveRender.Activate", nullptr, nullptr);
    EXPECT_TRUE(PR::IsActive());
    EXPECT_EQ(PR::GetDefaultConsoleColour(), 0xFF96FFB4u);
}

// The render-state object hands a depth state to the platform only when it changes.
std::vector<std::pair<bool, bool>> g_axStateCalls;
// The first value tells a depth-write change (true) from a depth-test change (false), and the
// second is the new state.
void WatchStates(bool bWrite, bool bValue)
{
    g_axStateCalls.push_back({bWrite, bValue});
}

TEST(RenderStatesTest, OnlyChangesReachThePlatform)
{
    Kelto_RenderStates_SetObserver(&WatchStates);
    g_axStateCalls.clear();
    Kelto_RenderStates xStates;
    xStates.SetDepthTest(true);
    xStates.SetDepthTest(true);
    xStates.SetDepthWrite(false);
    xStates.SetDepthWrite(false);
    xStates.SetDepthTest(false);
    // Invalidate discards the remembered states, so the next call is passed on although it repeats
    // the last value. This is the fourth entry, a second {false, false}; the two plain repeats
    // above leave no entry.
    xStates.Invalidate();
    xStates.SetDepthTest(false);
    Kelto_RenderStates_SetObserver(nullptr);
    const std::vector<std::pair<bool, bool>> axExpected = {{false, true}, {true, false}, {false, false}, {false, false}};
    EXPECT_EQ(g_axStateCalls, axExpected);
}

TEST_F(PrimitiveRenderTest, TheStateSwitchTakesDepthTestAndWriteOffAndBackTogether)
{
    Kelto_RenderStates& rxStates = Kelto_RenderStates::Get();
    // Both states are turned on before the observer is set, so this preparation stays out of the
    // recorded calls and the switch has something to change.
    rxStates.SetDepthTest(true);
    rxStates.SetDepthWrite(true);
    Kelto_RenderStates_SetObserver(&WatchStates);
    g_axStateCalls.clear();
    PR::SetStateSwitch(false);
    EXPECT_FALSE(rxStates.GetDepthTest());
    EXPECT_FALSE(rxStates.GetDepthWrite());
    PR::SetStateSwitch(false);
    PR::SetStateSwitch(true);
    Kelto_RenderStates_SetObserver(nullptr);
    EXPECT_TRUE(rxStates.GetDepthTest());
    EXPECT_TRUE(rxStates.GetDepthWrite());
    // The second switch-off changes nothing, so the platform hears each change once.
    const std::vector<std::pair<bool, bool>> axExpected = {{false, false}, {true, false}, {false, true}, {true, true}};
    EXPECT_EQ(g_axStateCalls, axExpected);
}

TEST_F(PrimitiveRenderTest, TheTriangleCountSumsEveryPassAndAPassOutOfRangeIsRefused)
{
    // The counts belong to the renderer and not to a frame, so every pass is zeroed before and
    // after to keep other values out of the sum.
    for (u32 uPass = 0; uPass < KELTO_PRIMITIVE_RENDER_NUM_PASSES; ++uPass)
        PR::SetPassTriangleCount(uPass, 0);
    EXPECT_EQ(PR::GetTriangleCount(), 0u);
    PR::SetPassTriangleCount(0, 100);
    PR::SetPassTriangleCount(10, 23);
    PR::SetPassTriangleCount(5, 7);
    PR::SetPassTriangleCount(5, 9);
    // Setting a pass replaces its count and doesn't add to it: 100 + 23 + 9 = 132, with the
    // earlier 7 gone.
    EXPECT_EQ(PR::GetTriangleCount(), 132u);
    const size_t uReportsBefore = m_xReports.Reports().size();
    // Passes run from 0 to one below the constant, so the constant itself is the first invalid
    // number: one report, and the 1000 is not stored.
    PR::SetPassTriangleCount(KELTO_PRIMITIVE_RENDER_NUM_PASSES, 1000);
    EXPECT_EQ(m_xReports.Reports().size(), uReportsBefore + 1);
    EXPECT_EQ(PR::GetTriangleCount(), 132u);
    EXPECT_EQ(PR::GetPassTriangleCount(KELTO_PRIMITIVE_RENDER_NUM_PASSES), 0u);
    for (u32 uPass = 0; uPass < KELTO_PRIMITIVE_RENDER_NUM_PASSES; ++uPass)
        PR::SetPassTriangleCount(uPass, 0);
}
} // namespace
