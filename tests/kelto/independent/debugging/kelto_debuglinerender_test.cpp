/*
 * Fills debug line buffers with shapes and checks how many lines are stored, where they lie and
 * with what colour they are drawn. Each add call returns the number of lines it stored, which a
 * full buffer can cut short. A recorder takes the place of real drawing, so rendered colours and
 * end points can be read back. The single-frame buffer empties when rendered, while the timed one
 * keeps its lines and fades them as it is updated.
 */
#include <gtest/gtest.h>

#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_obb.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/debugging/kelto_debuglinerender.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/debugging/kelto_debugtest_support.h"

namespace
{

const u32 RED = 0xFFFF0000u;
const Kelto_Vector_3 ORIGIN(0.0f, 0.0f, 0.0f);

TEST(DebugLineRenderTest, ShapesAddTheirLineCounts)
{
    Kelto_Matrix_3x3 xIdentity;
    xIdentity.SetIdentity();
    const Kelto_Quat xNoTurn(0.0f, 0.0f, 0.0f, 1.0f);
    Kelto_Bounding_Box xBox;
    xBox.MinX = xBox.MinY = xBox.MinZ = -1.0f;
    xBox.MaxX = xBox.MaxY = xBox.MaxZ = 1.0f;
    const Kelto_OBB xOBB(1.0f);
    struct Case
    {
        const char* szShape;
        // One signature serves every shape, so each entry ignores the arguments it has no use for.
        // The entries capture nothing, which lets them convert to plain function pointers.
        int (*pfnAdd)(Kelto_DebugLineRender&, const Kelto_Matrix_3x3&, const Kelto_Quat&, const Kelto_Bounding_Box&,
                      const Kelto_OBB&);
        int iLines;
    };
    // An arrow is a shaft and four head lines, and the optional cross adds two. Axes are three
    // arrows, 3 * 5 = 15. A cylinder takes three lines per segment, 3 * 8 = 24. The sphere counts
    // follow segments * (2 * rings - 1): 8 * 7 = 56 for four rings and 8 * 1 = 8 for one. No
    // segments give no lines.
    const Case CASES[] = {
        {"arrow", [](auto& r, auto&, auto&, auto&, auto&) { return r.AddArrow(ORIGIN, Kelto_Vector_3(0, 0, 4), RED, 0.25f, 0.0f); }, 5},
        {"arrow with cross", [](auto& r, auto&, auto&, auto&, auto&) { return r.AddArrow(ORIGIN, Kelto_Vector_3(0, 4, 0), RED, 0.25f, 0.5f); }, 7},
        {"axes", [](auto& r, auto& m, auto&, auto&, auto&) { return r.AddAxes(ORIGIN, m, 1.0f, 1.0f); }, 15},
        {"cross", [](auto& r, auto&, auto&, auto&, auto&) { return r.AddCross(ORIGIN, RED, 1.5f); }, 3},
        {"cylinder", [](auto& r, auto&, auto& q, auto&, auto&) { return r.AddCylinder(ORIGIN, q, 1.0f, 2.0f, RED, 8); }, 24},
        {"cylinder of no segments", [](auto& r, auto&, auto& q, auto&, auto&) { return r.AddCylinder(ORIGIN, q, 1.0f, 2.0f, RED, 0); }, 0},
        {"box", [](auto& r, auto& m, auto&, auto& b, auto&) { return r.AddBox(b, ORIGIN, m, RED); }, 12},
        {"obb", [](auto& r, auto&, auto&, auto&, auto& o) { return r.AddOBB(o, RED); }, 12},
        {"sphere 8 by 4", [](auto& r, auto&, auto&, auto&, auto&) { return r.AddSphere(ORIGIN, 0.1f, RED, 8, 4); }, 56},
        {"sphere of one ring", [](auto& r, auto&, auto&, auto&, auto&) { return r.AddSphere(ORIGIN, 1.0f, RED, 8, 1); }, 8},
        {"sphere of no segments", [](auto& r, auto&, auto&, auto&, auto&) { return r.AddSphere(ORIGIN, 1.0f, RED, 0, 4); }, 0},
    };
    Kelto_TestAssertCapture xAsserts;
    for (const Case& c : CASES)
    {
        SCOPED_TRACE(c.szShape);
        // A new buffer per shape, far larger than the highest count of 56, so nothing is cut off.
        Kelto_DebugLineRender_SingleFrame xLines(1024);
        EXPECT_EQ(c.pfnAdd(xLines, xIdentity, xNoTurn, xBox, xOBB), c.iLines);
        EXPECT_EQ(xLines.GetNumLines(), (u32)c.iLines);
    }
    EXPECT_EQ(xAsserts.Count(), 0u);
}

TEST(DebugLineRenderTest, AFullBufferStoresWhatFitsAndReports)
{
    Kelto_TestAssertCapture xAsserts;
    Kelto_DebugLineRender_SingleFrame xLines(2);
    const Kelto_Vector_3 xEnd(0.0f, 0.0f, 4.0f);
    // The arrow needs five lines, but there is room for two. Those two stay in the buffer and are
    // the count returned.
    EXPECT_EQ(xLines.AddArrow(ORIGIN, xEnd, RED, 0.25f, 0.0f), 2);
    EXPECT_TRUE(xAsserts.Has("Run out of single-lines for debugging."));
    // The shaft, then the first head line from the head base to the tip.
    EXPECT_EQ(xLines.GetLine(0).xStart, ORIGIN);
    EXPECT_EQ(xLines.GetLine(0).xEnd, xEnd);
    EXPECT_EQ(xLines.GetLine(1).xEnd, xEnd);
    // The head takes 0.25 of the length 4, so its base lies at z = 4 - 1 = 3, and its lines start
    // 1 unit to the side of the shaft.
    EXPECT_FLOAT_EQ(xLines.GetLine(1).xStart.z, 3.0f);
    EXPECT_FLOAT_EQ(Kelto_Vector_3(xLines.GetLine(1).xStart - Kelto_Vector_3(0.0f, 0.0f, 3.0f)).Magnitude(), 1.0f);

    // A buffer too large for its byte count gets no lines.
    Kelto_DebugLineRender_SingleFrame xHuge(KELTO_DEBUGLINES_MAX_CAPACITY);
    EXPECT_EQ(xHuge.GetMaxLines(), 0u);
    // With a capacity of zero the add is refused and returns 0.
    EXPECT_EQ(xHuge.AddLine(ORIGIN, xEnd, RED), 0);
}

TEST(DebugLineRenderTest, RenderingScalesAlphaAndASingleFrameBufferEmptiesItself)
{
    Kelto_DebugDrawRecorder xRecorder;
    Kelto_DebugLineRender_SingleFrame xLines(4);
    xLines.AddLine(ORIGIN, Kelto_Vector_3(1, 0, 0), 0x80FF0000u);
    xLines.AddLine(ORIGIN, Kelto_Vector_3(0, 1, 0), 0xFF00FF00u);
    // Drawing through this call scales the alpha but keeps the lines: 0x80 becomes 0x40, and 0xFF
    // gives 127.5, rounded up to 0x80.
    xLines.RenderLines(0.5f);
    ASSERT_EQ(xRecorder.m_axCalls.size(), 2u);
    EXPECT_EQ(xRecorder.m_axCalls[0].uARGB, 0x40FF0000u);
    EXPECT_EQ(xRecorder.m_axCalls[1].uARGB, 0x8000FF00u);
    EXPECT_EQ(xLines.GetNumLines(), 2u);
    // Draws at the stored alpha and then empties the buffer, so the next line added is alone in
    // it.
    xLines.Render();
    ASSERT_EQ(xRecorder.m_axCalls.size(), 4u);
    EXPECT_EQ(xRecorder.m_axCalls[2].uARGB, 0x80FF0000u);
    EXPECT_EQ(xRecorder.m_axCalls[2].xTo, Kelto_Vector_3(1, 0, 0));
    EXPECT_EQ(xLines.GetNumLines(), 0u);

    // The alpha stays within its byte.
    xLines.AddLine(ORIGIN, Kelto_Vector_3(0, 0, 1), 0x800000FFu);
    // 128 * 3 = 384 would spill out of the alpha byte; it is held at 255.
    xLines.RenderLines(3.0f);
    EXPECT_EQ(xRecorder.m_axCalls.back().uARGB, 0xFF0000FFu);
}

TEST(DebugLineRenderTest, ATimedBufferWaitsThenFades)
{
    Kelto_DebugDrawRecorder xRecorder;
    // Room for 4 lines, a delay of 1 second, then 2 seconds of life with the fade spread over
    // them.
    Kelto_DebugLineRender_Timed xLines(4, 1.0f, 2.0f, 2.0f);
    xLines.AddLine(ORIGIN, Kelto_Vector_3(1, 0, 0), 0xFF0000FFu);
    xLines.Render();
    // The overshoot of the delay comes off the remaining time.
    xLines.Update(1.5f);
    xLines.Render();
    xLines.Update(5.0f);
    xLines.Render();
    // A finished line is still sent to the drawing at alpha 0, so all three renders are recorded.
    ASSERT_EQ(xRecorder.m_axCalls.size(), 3u);
    EXPECT_EQ(xRecorder.m_axCalls[0].uARGB >> 24, 0xFFu);
    EXPECT_EQ(xRecorder.m_axCalls[1].uARGB >> 24, 191u);
    EXPECT_EQ(xRecorder.m_axCalls[2].uARGB >> 24, 0u);
    EXPECT_TRUE(xLines.IsFinished());
}
} // namespace
