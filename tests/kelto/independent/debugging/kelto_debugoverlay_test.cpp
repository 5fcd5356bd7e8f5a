/*
 * Records debug shapes and text as packed commands in one buffer, then replays them through a
 * drawing recorder or the debug text printer. Each record starts with its size in bytes and a
 * command word; rendering walks the records once per pass and then empties the buffer. Formatted
 * text is recorded only while the overlay is active and its mode is shown, whereas shapes are
 * recorded either way. The buffer, the mode table and the activation are static, so the fixture
 * sets them up and shuts them down for each test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/core/maths/kelto_obb.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/debugging/kelto_debugoverlay.h"
#include "kelto/independent/debugging/kelto_debugtext.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/debugging/kelto_debugtest_support.h"
#include "tests/kelto/independent/interface/kelto_console_testsupport.h"

namespace
{

const u32 GREEN = 0xFF00FF00u;
const Kelto_Vector_3 DEBUGOVERLAY_ORIGIN(0.0f, 0.0f, 0.0f);

u32 WordAt(u32 uOffset)
{
    u32 u;
    // Copied by bytes because records are packed with no padding: after a text of odd length the
    // next word may not be aligned.
    std::memcpy(&u, Kelto_DebugOverlay::GetBufferBegin() + uOffset, 4);
    return u;
}

class DebugOverlayTest : public ConsoleTest
{
protected:
    void SetUp() override
    {
        ConsoleTest::SetUp();
        Kelto_DebugOverlay::Initialise();
        // Tests start with the overlay off and switch it on themselves where they need output.
        Kelto_DebugOverlay::SetActive(false);
        Kelto_DebugText_Reset();
    }
    void TearDown() override
    {
        // Some tests switch the vector font off. The command needs the console, so it has to run
        // before the base teardown.
        Run("DebugOverlay.UseVectorFont 1");
        Kelto_DebugOverlay::SetActive(false);
        Kelto_DebugOverlay::Shutdown();
        Kelto_DebugText_Shutdown();
        ConsoleTest::TearDown();
    }
    static u32 Recorded() { return Kelto_DebugOverlay::GetBytesRecorded(); }
};

TEST_F(DebugOverlayTest, RecordsArePackedWithTheirSizesAndCommandWords)
{
    struct Case
    {
        const char* szKind;
        void (*pfnRecord)();
        u32 uBytes;
        u32 uWord;
    };
    // The low half of the command word is the kind. In the high half, bit 16 is the first flag and
    // bit 17 the second: an arrow with false, true is 0x00020002, a cross with both is 0x00030003.
    // A line takes 8 bytes of header, two points of 12 and a colour of 4, 36 in all. Text carries
    // its terminating null, so "abc" adds 4 bytes.
    const Case CASES[] = {
        {"sphere", [] { Kelto_DebugOverlay::AddSphere(true, false, DEBUGOVERLAY_ORIGIN, 1.0f, GREEN, 8, 4); }, 36, 0x00010000},
        {"line", [] { Kelto_DebugOverlay::AddLine(false, false, DEBUGOVERLAY_ORIGIN, DEBUGOVERLAY_ORIGIN, GREEN); }, 36, 0x00000001},
        {"arrow", [] { Kelto_DebugOverlay::AddArrow(false, true, DEBUGOVERLAY_ORIGIN, DEBUGOVERLAY_ORIGIN, GREEN, 0.2f, 0.0f); }, 44, 0x00020002},
        {"cross", [] { Kelto_DebugOverlay::AddCross(true, true, DEBUGOVERLAY_ORIGIN, GREEN, 1.0f); }, 28, 0x00030003},
        {"obb", [] { Kelto_DebugOverlay::AddOBB(false, false, Kelto_OBB(1.0f), GREEN); }, 52, 0x00000004},
        {"axis", [] { Kelto_DebugOverlay::AddAxis(false, false, DEBUGOVERLAY_ORIGIN, Kelto_Quat(0, 0, 0, 1), 1.0f, 0.5f); }, 44, 0x00000005},
        {"box", [] { Kelto_DebugOverlay::AddBoundingBox(false, false, Kelto_Bounding_Box(DEBUGOVERLAY_ORIGIN), DEBUGOVERLAY_ORIGIN, Kelto_Quat(0, 0, 0, 1), GREEN); }, 64, 0x00000006},
        {"console string", [] { Kelto_DebugOverlay::AddConsoleString("abc", GREEN); }, 16, 0x00020008},
        {"screen string", [] {
             // Formatted text is dropped while the overlay is off, unlike the shapes above.
             Kelto_DebugOverlay::SetActive(true);
             Kelto_DebugOverlay::ScreenPrintf(1, Kelto_Vector_2(0.5f, 0.5f), GREEN, "%s", "abc");
         }, 28, 0x00020009},
        {"world string", [] {
             Kelto_DebugOverlay::SetActive(true);
             Kelto_DebugOverlay::WorldPrintf(1, DEBUGOVERLAY_ORIGIN, GREEN, "a%dc", 7);
         }, 28, 0x00030009},
    };
    Kelto_TestAssertCapture xAsserts;
    for (const Case& c : CASES)
    {
        SCOPED_TRACE(c.szKind);
        // Puts each record at offset 0, where the size and the command word are read.
        Kelto_DebugOverlay::Flush();
        c.pfnRecord();
        EXPECT_EQ(Recorded(), c.uBytes);
        EXPECT_EQ(WordAt(0), c.uBytes);
        EXPECT_EQ(WordAt(4), c.uWord);
    }
    // Reads the world string left by the last case: 8 bytes of header, 12 of position and 4 of
    // colour come before the text. Comparing 4 bytes includes the null.
    EXPECT_EQ(std::memcmp(Kelto_DebugOverlay::GetBufferBegin() + 8 + 12 + 4, "a7c", 4), 0);
    EXPECT_EQ(xAsserts.Count(), 0u);
}

TEST_F(DebugOverlayTest, ACommandThatDoesNotFitIsDroppedWhole)
{
    Kelto_TestAssertCapture xAsserts;
    // Lines of 36 bytes are added until fewer than 85 bytes are free. The last one started with at
    // least 85, so at least 49 remain, which leaves the filler text at least one character.
    while (KELTO_DEBUGOVERLAY_BUFFER_BYTES - Recorded() >= 36 + 35 + 14)
        ASSERT_TRUE(Kelto_DebugOverlay::AddLine(false, false, DEBUGOVERLAY_ORIGIN, DEBUGOVERLAY_ORIGIN, GREEN));
    const u32 uFill = KELTO_DEBUGOVERLAY_BUFFER_BYTES - Recorded() - 35;
    // A console string takes 13 bytes besides its characters: 8 of header, 4 of colour and the
    // null. With uFill - 13 characters the record is exactly uFill bytes, leaving 35 free, one
    // short of a line.
    Kelto_DebugOverlay::AddConsoleString(std::string(uFill - 13, 'x').c_str(), GREEN);
    ASSERT_EQ(KELTO_DEBUGOVERLAY_BUFFER_BYTES - Recorded(), 35u);
    EXPECT_FALSE(Kelto_DebugOverlay::AddLine(false, false, DEBUGOVERLAY_ORIGIN, DEBUGOVERLAY_ORIGIN, GREEN));
    EXPECT_EQ(KELTO_DEBUGOVERLAY_BUFFER_BYTES - Recorded(), 35u);
    // A refused command does not close the buffer: a cross of 28 bytes still fits and leaves 35 -
    // 28 = 7 bytes.
    EXPECT_TRUE(Kelto_DebugOverlay::AddCross(false, false, DEBUGOVERLAY_ORIGIN, GREEN, 1.0f));
    EXPECT_EQ(xAsserts.Count(), 0u);
    Kelto_DebugOverlay::Render();
    // Rendering notes the bytes used and empties the buffer even though the overlay is off.
    EXPECT_EQ(Kelto_DebugOverlay::GetBytesUsedLastFrame(), KELTO_DEBUGOVERLAY_BUFFER_BYTES - 7);
    EXPECT_EQ(Recorded(), 0u);
}

// Records of both passes; the colours' low bytes tell them apart.
void RecordShapes()
{
    Kelto_DebugOverlay::AddLine(true, true, DEBUGOVERLAY_ORIGIN, Kelto_Vector_3(1, 0, 0), 0xFF000001u);
    Kelto_DebugOverlay::AddCross(true, false, DEBUGOVERLAY_ORIGIN, 0xFF000002u, 1.0f);
    Kelto_DebugOverlay::AddSphere(true, false, DEBUGOVERLAY_ORIGIN, 1.0f, 0xFF000003u, 0, 4);
    Kelto_DebugOverlay::AddOBB(true, false, Kelto_OBB(1.0f), 0xFF000004u);
    Kelto_DebugOverlay::AddArrow(true, true, DEBUGOVERLAY_ORIGIN, Kelto_Vector_3(0, 0, 2), 0xFF000005u, 0.25f, 0.0f);
    Kelto_DebugOverlay::AddAxis(true, false, DEBUGOVERLAY_ORIGIN, Kelto_Quat(0, 0, 0, 1), 2.0f, 1.0f);
    Kelto_DebugOverlay::AddSphere(true, true, DEBUGOVERLAY_ORIGIN, 1.0f, 0xFF000006u, 8, 4);
}

TEST_F(DebugOverlayTest, ReplayDrawsEachPassInTurn)
{
    Run("DebugOverlay.UseVectorFont 0");
    Kelto_DebugDrawRecorder xRecorder;
    RecordShapes();
    // Recorded but not shown while the overlay is off.
    Kelto_DebugOverlay::Render();
    EXPECT_TRUE(xRecorder.m_axCalls.empty());

    // Recorded afresh, because the render above emptied the buffer although it drew nothing.
    RecordShapes();
    Kelto_DebugOverlay::SetActive(true);
    Kelto_DebugOverlay::Render();
    std::string sSequence;
    std::string sLast;
    for (const Kelto_DebugDrawRecorder::Call& rxCall : xRecorder.m_axCalls)
    {
        char acStep[48];
        snprintf(acStep, sizeof(acStep), "%s %x", rxCall.sKind.c_str(), rxCall.uARGB & 0xFF);
        // Runs of equal steps are folded into one, so the sequence shows the order of the records
        // and not their line counts.
        if (sLast != acStep)
            sSequence += std::string(acStep) + ";";
        sLast = acStep;
    }
    // Cross, box and axis come first with depth on, then line, arrow and sphere with it off. Depth
    // testing and writing are back on at the end, so later drawing finds them as before.
    EXPECT_EQ(sSequence, "depthtest on 0;depthwrite on 0;line 2;aligned 4;axis 0;depthtest off 0;depthwrite off 0;"
                         "line 1;line 5;line 6;depthtest on 0;depthwrite on 0;");
    // Three lines for the cross, one for the line, five for the arrow and 56 for the sphere of 8
    // by 4. The oriented box is counted apart, as its 12 edges.
    EXPECT_EQ(xRecorder.Count("line"), 3 + 1 + 5 + 56);
    EXPECT_EQ(xRecorder.Count("aligned"), 12);
    // The status line went to the debug text printer as literal text.
    ASSERT_EQ(Kelto_DebugText_GetNumBlocks(), 1u);
    // The seven records take 36 + 28 + 36 + 52 + 44 + 44 + 36 = 276 bytes, shown as a share of the
    // buffer.
    EXPECT_STREQ(Kelto_DebugText_GetBlock(0)->szText, "Debug Mode: None (0) Buffer usage: 0.84%");
}

TEST_F(DebugOverlayTest, TextWithoutTheVectorFontIsPrintedLiterally)
{
    Run("DebugOverlay.UseVectorFont 0");
    Kelto_DebugOverlay::SetActive(true);
    // The argument has percent signs of its own. It is formatted once when recorded and must not
    // serve as a format again when printed.
    Kelto_DebugOverlay::ScreenPrintf(1, Kelto_Vector_2(0.5f, 0.5f), GREEN, "%s", "100%d %s done");
    Kelto_DebugOverlay::ConsolePrintf(1, "%s", "%n%n%n");
    Kelto_DebugOverlay::Render();
    // Block 0 is the status line, so the two texts follow as blocks 1 and 2.
    ASSERT_EQ(Kelto_DebugText_GetNumBlocks(), 3u);
    EXPECT_STREQ(Kelto_DebugText_GetBlock(1)->szText, "100%d %s done");
    EXPECT_STREQ(Kelto_DebugText_GetBlock(2)->szText, "%n%n%n");
    // Normalised (0.5, 0.5) on the 800 by 600 screen.
    EXPECT_EQ(Kelto_DebugText_GetBlock(1)->iColumn, 40);
    EXPECT_EQ(Kelto_DebugText_GetBlock(1)->iRow, 21);
}

TEST_F(DebugOverlayTest, FormattedTextRecordsOnlyWhileActiveAndItsModeIsCurrent)
{
    struct Case
    {
        bool bActive;
        int iMode;
        bool bRecorded;
    };
    // Mode 0 is current here. Text for modes 0 and 1 is recorded then, text for mode 5 is not.
    for (const Case& c : {Case{false, 1, false}, Case{true, 1, true}, Case{true, 5, false}, Case{true, 0, true}})
    {
        Kelto_DebugOverlay::Flush();
        Kelto_DebugOverlay::SetActive(c.bActive);
        // A format that would need arguments is not even formatted while not shown.
        Kelto_DebugOverlay::ConsolePrintf(c.iMode, c.bRecorded ? "%d" : "%s", 1);
        EXPECT_EQ(Recorded() != 0, c.bRecorded);
    }
}

TEST_F(DebugOverlayTest, ModesStaySortedAndTheConsoleCyclesThroughThem)
{
    Kelto_TestAssertCapture xAsserts;
    // Registered out of order on purpose; the table must come out as 5, 6, 9.
    ASSERT_TRUE(Kelto_DebugOverlay::RegisterMode("six", 6, nullptr, 0));
    ASSERT_TRUE(Kelto_DebugOverlay::RegisterMode("five", 5, nullptr, 0));
    ASSERT_TRUE(Kelto_DebugOverlay::RegisterMode("nine", 9, nullptr, 0));
    ASSERT_EQ(Kelto_DebugOverlay::GetNumModes(), 3);
    EXPECT_EQ(Kelto_DebugOverlay::GetModeID(0), 5);
    EXPECT_EQ(Kelto_DebugOverlay::GetModeID(1), 6);
    EXPECT_EQ(Kelto_DebugOverlay::GetModeID(2), 9);

    struct Step
    {
        const char* szLine;
        int iMode;
        const char* szDebugOutput;
    };
    // Mode 0 is not in the table, so the first step back lands on the last entry, 9. From there
    // forward wraps to 5 and back wraps to 9 again. Selecting 7 finds nothing and leaves 6 in
    // place, so the next step forward goes to 9.
    const Step STEPS[] = {
        {"DebugOverlay.PrevMode", 9, "CycleDebugMode -1 'nine' Index 2 Mode 9\n"},
        {"DebugOverlay.NextMode", 5, "CycleDebugMode 1 'five' Index 0 Mode 5\n"},
        {"DebugOverlay.PrevMode", 9, "CycleDebugMode -1 'nine' Index 2 Mode 9\n"},
        {"DebugOverlay.SelectMode 6", 6, "SelectMode 'six' Index 1 Mode 6\n"},
        {"DebugOverlay.SelectMode 7", 6, "SelectMode can't find mode 7"},
        {"DebugOverlay.NextMode", 9, "CycleDebugMode 1 'nine' Index 2 Mode 9\n"},
        {"DebugOverlay.NextMode", 5, "CycleDebugMode 1 'five' Index 0 Mode 5\n"},
    };
    for (const Step& rxStep : STEPS)
    {
        SCOPED_TRACE(rxStep.szLine);
        // The debug output keeps growing, so only the part written after this point belongs to the
        // step.
        const size_t uBefore = xAsserts.DebugOutput().size();
        Run(rxStep.szLine);
        EXPECT_EQ(Kelto_DebugOverlay::GetMode(), rxStep.iMode);
        EXPECT_EQ(xAsserts.DebugOutput().substr(uBefore), rxStep.szDebugOutput);
    }
    EXPECT_EQ(Run("DebugOverlay.SelectMode"), Lines{"    current mode is 5 'five'"});
    EXPECT_EQ(xAsserts.Count(), 0u);

    // The reserved mode, a long name, and a full table.
    EXPECT_FALSE(Kelto_DebugOverlay::RegisterMode("reserved", -1, nullptr, 0));
    EXPECT_TRUE(xAsserts.Has("RegisterMode 'reserved' ERROR iMode value -1 is reserved for the debug overlay system"));
    const std::string sLong(70, 'n');
    EXPECT_TRUE(Kelto_DebugOverlay::RegisterMode(sLong.c_str(), 20, nullptr, 0));
    // 70 characters are cut to 63. Mode 20 sorts behind 5, 6 and 9, which puts its name at index
    // 3.
    EXPECT_EQ(std::string(Kelto_DebugOverlay::GetModeName(3)), sLong.substr(0, 63));
    // Modes 21 to 32 are twelve more: 3 + 1 + 12 = 16 fills the table, and the next one is
    // refused.
    for (int iMode = 21; iMode < 33; ++iMode)
        EXPECT_TRUE(Kelto_DebugOverlay::RegisterMode("more", iMode, nullptr, 0));
    EXPECT_EQ(Kelto_DebugOverlay::GetNumModes(), 16);
    EXPECT_FALSE(Kelto_DebugOverlay::RegisterMode("seventeenth", 40, nullptr, 0));
    EXPECT_TRUE(xAsserts.Has("RegisterMode ERROR couldn't add mode 'seventeenth' to list"));
    EXPECT_EQ(Kelto_DebugOverlay::GetNumModes(), 16);
}

TEST_F(DebugOverlayTest, TheCurrentModesCallbackRunsWhileActive)
{
    // Static, so that the callback can reach it without capturing anything. It is set to zero on
    // its own line so that a repeated run starts afresh.
    static u32 s_uCalls;
    s_uCalls = 0;
    Kelto_DebugOverlay::RegisterMode("counted", 7, [](u32 uUser) { s_uCalls += uUser; }, 3);
    Kelto_DebugOverlay::SelectMode(7);
    // The mode is selected but the overlay is off, so the callback must not run yet.
    Kelto_DebugOverlay::UpdateMode();
    EXPECT_EQ(s_uCalls, 0u);
    Run("DebugOverlay.Activate");
    Kelto_DebugOverlay::UpdateMode();
    // One call adds the registered user value, 3.
    EXPECT_EQ(s_uCalls, 3u);
    // A level reset keeps the modes and the activation, and goes back to mode 0.
    Kelto_DebugOverlay::Reset();
    EXPECT_EQ(Kelto_DebugOverlay::GetMode(), 0);
    EXPECT_TRUE(Kelto_DebugOverlay::IsActive());
    EXPECT_TRUE(Kelto_DebugOverlay::IsModeRegistered(7));
}

TEST_F(DebugOverlayTest, StepsWithNoModeRegisteredLeaveTheModeAlone)
{
    Kelto_TestAssertCapture xAsserts;
    // With an empty table there is nothing to step to, so the call must return without changing
    // the mode or reporting.
    Run("DebugOverlay.PrevMode");
    EXPECT_EQ(Kelto_DebugOverlay::GetMode(), 0);
    EXPECT_EQ(xAsserts.Count(), 0u);
    char acStatus[256];
    Kelto_DebugOverlay::FormatStatusLine(acStatus, sizeof(acStatus));
    EXPECT_STREQ(acStatus, "Debug Mode: None (0) Buffer usage: 0.00%");
}

TEST_F(DebugOverlayTest, AMalformedRecordEndsThePass)
{
    Kelto_TestAssertCapture xAsserts;
    Kelto_DebugDrawRecorder xRecorder;
    Kelto_DebugOverlay::AddLine(true, false, DEBUGOVERLAY_ORIGIN, DEBUGOVERLAY_ORIGIN, GREEN);
    Kelto_DebugOverlay::AddLine(true, false, DEBUGOVERLAY_ORIGIN, DEBUGOVERLAY_ORIGIN, GREEN);
    // Corrupt the second record's kind.
    u8* pucSecond = const_cast<u8*>(Kelto_DebugOverlay::GetBufferBegin()) + 36 + 4;
    const u32 uBadWord = 77;
    std::memcpy(pucSecond, &uBadWord, 4);
    Kelto_DebugOverlay::AddLine(true, false, DEBUGOVERLAY_ORIGIN, DEBUGOVERLAY_ORIGIN, GREEN);
    Kelto_DebugOverlay::SetActive(true);
    Kelto_DebugOverlay::Render();
    // The line before the bad record is drawn. The one after it is not, although its own record is
    // intact.
    EXPECT_EQ(xRecorder.Count("line"), 1);
    EXPECT_TRUE(xAsserts.Has("RenderCommandList unknown eCommand 77"));
}

// These entries take the arguments of a sphere, a line and an arrow and return zero lines. They
// need no overlay, so the fixture is not used.
TEST(DebugDrawNullTest, TheNullEntriesDrawNothing)
{
    EXPECT_EQ(Kelto_DebugDraw_Null1(DEBUGOVERLAY_ORIGIN, 1.0f, GREEN, 8, 4), 0);
    EXPECT_EQ(Kelto_DebugDraw_Null2(DEBUGOVERLAY_ORIGIN, DEBUGOVERLAY_ORIGIN, GREEN), 0);
    EXPECT_EQ(Kelto_DebugDraw_Null3(DEBUGOVERLAY_ORIGIN, DEBUGOVERLAY_ORIGIN, GREEN, 0.1f, 0.0f), 0);
}
} // namespace
