/*
 * Drives the audio debug overlay by console commands and setters and checks what it draws by
 * decoding the primitive renderer's recorded frame list. The fixture starts the console, then the
 * renderer, then the overlay, and takes them down in reverse. Page, visibility and opacity are
 * only stored when set; Render turns them into rectangles, lines and texts, which
 * AudioDebugCommands unpacks for the checks. Device figures and stream names reach the overlay
 * through platform hooks that read two shared statics, so a test fills those before it renders.
 */
#include "kelto/independent/sound/kelto_audiodebug.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/rendering/kelto_primitiverender.h"
#include "kelto/independent/sound/kelto_audio_system.h"
#include "support/kelto_test_asserts.h"

namespace
{
class AudioDebugTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Kelto_CommandConsole::Initialise();
        // Without the debug font's file the renderer reports; what it records is what counts.
        Kelto_Primitive_Render::Initialise();
        Kelto_AudioDebug::ResetModule();
        Kelto_AudioDebug::Initialise();
    }
    void TearDown() override
    {
        Kelto_AudioDebug::ResetModule();
        Kelto_Primitive_Render::Shutdown();
        Kelto_CommandConsole::Shutdown();
    }
    // As a member it exists before SetUp runs, so it also catches the report about the font.
    Kelto_TestAssertCapture m_xReports;
    static bool Run(const char16_t* wszLine)
    {
        // Starts as false, so a line that sets no result counts as refused.
        bool bResult = false;
        Kelto_CommandConsole::ExecuteLineAllAccess(wszLine, &bResult, nullptr);
        return bResult;
    }
};

TEST_F(AudioDebugTest, ModeCommandsShowTheirPage)
{
    const struct
    {
        const char16_t* wszLine;
        u32 uPage;
    } axCases[] = {
        {u"Audio.DebugTool.Modes.Overview", 0},          {u"Audio.DebugTool.Modes.Event_List", 1},
        {u"Audio.DebugTool.Modes.Event_Draw", 2},        {u"Audio.DebugTool.Modes.Mixers", 3},
        {u"Audio.DebugTool.Modes.Dynamic_Music", 5},     {u"Audio.DebugTool.Modes.Streaming_Background", 6},
        {u"Audio.DebugTool.Modes.Occlusion", 8},         {u"Audio.DebugTool.Modes.Dialogue", 9},
    };
    for (const auto& rxCase : axCases)
    {
        // Each case starts hidden and on the empty page, so both the visibility and the page
        // number must come from the command.
        Kelto_AudioDebug::SetVisible(false);
        Kelto_AudioDebug::SetPage(4);
        EXPECT_TRUE(Run(rxCase.wszLine)) << rxCase.uPage;
        EXPECT_TRUE(Kelto_AudioDebug::IsVisible()) << rxCase.uPage;
        EXPECT_EQ(rxCase.uPage, Kelto_AudioDebug::GetPage());
    }
    // A page past the last one is not stored as given: 10 reads back as 9.
    Kelto_AudioDebug::SetPage(10);
    EXPECT_EQ(9u, Kelto_AudioDebug::GetPage());
    // The console's own variable shows the command's change.
    EXPECT_TRUE(Kelto_CommandConsole::SetVar_Bool("Audio.DebugTool.Visible", false));
    EXPECT_FALSE(Kelto_AudioDebug::IsVisible());
}

TEST_F(AudioDebugTest, OpacityRangeAndColours)
{
    // The opacity is the colour's top byte, scaled by 255 and cut to a whole number: 0.9 gives
    // 229, or 0xE5, and 0.5 gives 127, or 0x7F. The other three bytes do not change with it.
    EXPECT_EQ(0xE5FFE8D1u, Kelto_AudioDebug::GetTextColour());
    EXPECT_TRUE(Run(u"Audio.DebugTool.Opacity 0.5"));
    EXPECT_EQ(0x7FFFE8D1u, Kelto_AudioDebug::GetTextColour());
    EXPECT_EQ(0x7FADA9A1u, Kelto_AudioDebug::GetHeadingColour());
    for (const char16_t* wszRefused : {u"Audio.DebugTool.Opacity 2", u"Audio.DebugTool.Opacity 0.01"})
    {
        // A value outside the range makes the command fail and leaves the opacity as it was. It is
        // not clamped to the nearer limit.
        EXPECT_FALSE(Run(wszRefused));
        EXPECT_EQ(0.5f, Kelto_AudioDebug::GetOpacity());
    }
    // Both margins come to 25 pixels, the figure behind the panel corners expected in the tests
    // below.
    EXPECT_EQ(800.0f / 32.0f, Kelto_AudioDebug::GetHorizontalMargin());
    EXPECT_EQ(600.0f / 24.0f, Kelto_AudioDebug::GetVerticalMargin());
}

TEST_F(AudioDebugTest, RenderFollowsTheVisibilityWithTheCategory)
{
    const u32 uCategory = Kelto_AudioDebug::GetCategoryHash();
    ASSERT_NE(nullptr, Kelto_Primitive_Render::FindCategory(uCategory));
    // The empty page draws nothing, so the category's state here follows from the visibility
    // alone.
    Kelto_AudioDebug::SetPage(Kelto_AudioDebug::PAGE_NONE);
    Kelto_AudioDebug::SetVisible(true);
    Kelto_AudioDebug::Render();
    EXPECT_TRUE(Kelto_Primitive_Render::IsCategoryEnabled(uCategory));
    Kelto_AudioDebug::SetVisible(false);
    EXPECT_TRUE(Kelto_Primitive_Render::IsCategoryEnabled(uCategory)) << "not before the next Render";
    Kelto_AudioDebug::Render();
    EXPECT_FALSE(Kelto_Primitive_Render::IsCategoryEnabled(uCategory));
    Kelto_AudioDebug::SetVisible(true);
    Kelto_AudioDebug::Render();
    EXPECT_TRUE(Kelto_Primitive_Render::IsCategoryEnabled(uCategory));
}
// One recorded primitive: screen pixels for 2D texts, rectangles and lines.
struct AudioDebugCommand
{
    u32 uKind;
    // Rectangles and lines hold their start in 0 to 2 and their end in 3 to 5, each as x, y, z.
    // Texts fill only the first two.
    float af[6];
    u32 uColour;
    std::string sText;
};

std::vector<AudioDebugCommand> AudioDebugCommands()
{
    std::vector<AudioDebugCommand> ax;
    const u8* pData = Kelto_Primitive_Render::GetFrameListData();
    for (u32 uAt = 0; pData && uAt + 12 <= Kelto_Primitive_Render::GetFrameListUsed();)
    {
        u32 uSize = 0, uKind = 0;
        // A record starts with its size in bytes and its kind, four bytes each, and its data
        // begins at offset 12. Copying the bytes avoids reading them through a pointer of another
        // type.
        std::memcpy(&uSize, pData + uAt, 4);
        std::memcpy(&uKind, pData + uAt + 4, 4);
        // A size of 0 would never move the position on, and the loop would not end.
        if (uSize == 0)
            break;
        // Only the low 16 bits name the kind. The rest is dropped, or comparisons with the
        // renderer's constants could fail.
        AudioDebugCommand x{uKind & 0xFFFFu, {}, 0, {}};
        if (x.uKind == Kelto_Primitive_Render::KELTO_DO_DEBUG_STRING)
        {
            float afPosition[3];
            std::memcpy(afPosition, pData + uAt + 12, 12);
            // Queued in screen fractions of 800 x 600.
            x.af[0] = afPosition[0] * 800.0f;
            x.af[1] = afPosition[1] * 600.0f;
            std::memcpy(&x.uColour, pData + uAt + 24, 4);
            // The text follows the position and colour, 12 + 12 + 4 = 28 bytes into the record,
            // and is read up to its terminating zero.
            x.sText = reinterpret_cast<const char*>(pData + uAt + 28);
        }
        else
        {
            // Other kinds are read as two points followed by a colour at 12 + 24 = 36. The tests
            // only count spheres and do not use the numbers read for them.
            std::memcpy(x.af, pData + uAt + 12, 24);
            std::memcpy(&x.uColour, pData + uAt + 36, 4);
        }
        ax.push_back(x);
        uAt += uSize;
    }
    return ax;
}

std::vector<std::string> AudioDebugTexts(const std::vector<AudioDebugCommand>& ax)
{
    std::vector<std::string> as;
    for (const AudioDebugCommand& x : ax)
        if (x.uKind == Kelto_Primitive_Render::KELTO_DO_DEBUG_STRING)
            as.push_back(x.sText);
    return as;
}

// Gives the first match or null. The pointer refers into the vector passed in, so that vector has
// to outlive it.
const AudioDebugCommand* FindAudioDebugText(const std::vector<AudioDebugCommand>& ax, const std::string& sText)
{
    for (const AudioDebugCommand& x : ax)
        if (x.uKind == Kelto_Primitive_Render::KELTO_DO_DEBUG_STRING && x.sText == sText)
            return &x;
    return nullptr;
}

// Keeps its contents from one test to the next, hence the fresh assignment at the start of each
// test that uses it.
Kelto_AudioDebug_Statistics& AudioDebugDevice()
{
    static Kelto_AudioDebug_Statistics s_x;
    return s_x;
}
std::vector<std::string>& AudioDebugStreams()
{
    static std::vector<std::string> s_as;
    return s_as;
}
const Kelto_AudioDebug_PlatformHooks s_xAudioDebugPlatform = {
    [](Kelto_AudioDebug_Statistics& rx) { rx = AudioDebugDevice(); },
    [](u32 uIndex, char* szBuffer, u32 uSize) {
        // False tells the overlay that there is no name for this index. It also keeps the read
        // inside the list.
        if (uIndex >= AudioDebugStreams().size())
            return false;
        std::snprintf(szBuffer, uSize, "%s", AudioDebugStreams()[uIndex].c_str());
        return true;
    },
};

TEST_F(AudioDebugTest, TheOverviewFillsItsPanelInTheBottomRightCornerSectionBySection)
{
    AudioDebugDevice() = Kelto_AudioDebug_Statistics();
    AudioDebugDevice().m_uChannels = 32;
    AudioDebugDevice().m_uActiveVoices = 3;
    AudioDebugDevice().m_uActiveStreams = 1;
    std::snprintf(AudioDebugDevice().m_szDescription, sizeof(AudioDebugDevice().m_szDescription), "Test device");
    Kelto_AudioDebug::SetPlatformHooks(&s_xAudioDebugPlatform);
    Kelto_Matrix_3x3 xOrientation;
    xOrientation.SetIdentity();
    Kelto_Audio_System::SetListenerTransform(Kelto_Vector_3(1.0f, 2.0f, 3.0f), xOrientation, 0);
    ASSERT_TRUE(Run(u"Audio.DebugTool.Modes.Overview"));
    Kelto_AudioDebug::Render();
    // Render has already recorded the listener, so the reset cannot change the checks below. It
    // keeps the placed listener out of later tests.
    Kelto_Audio_System::ResetModule();
    EXPECT_TRUE(Kelto_Primitive_Render::IsActive()) << "showing the panel switches debug drawing on";
    const std::vector<AudioDebugCommand> ax = AudioDebugCommands();

    // 420 x 410 inside margins of 25: the corners (355, 165) and (775, 575) on the 10 x 14 grid
    // and 5 pixels wider, the title bar 24 pixels high; opacity 0.9 is alpha 0xE5.
    ASSERT_GE(ax.size(), 2u);
    // The corners go to the nearest grid lines before they are widened. The left edge 355 goes to
    // 360 and out to 355, the top 165 to 168 and 163, the right 775 to 780 and 785, and the bottom
    // 575 to 574 and 579. The title bar shares three edges and ends at 163 + 24 = 187.
    const struct
    {
        float fLeft, fTop, fRight, fBottom;
        u32 uColour;
    } axRects[] = {{355.0f, 163.0f, 785.0f, 579.0f, 0xE532353Du}, {355.0f, 163.0f, 785.0f, 187.0f, 0xE5505563u}};
    // The order matters: the panel's background is recorded first and its title bar second, ahead
    // of the contents that go on top.
    for (u32 u = 0; u < 2; ++u)
    {
        EXPECT_EQ(u32(Kelto_Primitive_Render::KELTO_DO_RECTANGLE), ax[u].uKind);
        EXPECT_EQ(axRects[u].fLeft, ax[u].af[0]) << u;
        EXPECT_EQ(axRects[u].fTop, ax[u].af[1]) << u;
        EXPECT_EQ(axRects[u].fRight, ax[u].af[3]) << u;
        EXPECT_EQ(axRects[u].fBottom, ax[u].af[4]) << u;
        EXPECT_EQ(axRects[u].uColour, ax[u].uColour) << u;
    }
    const AudioDebugCommand* pxTitle = FindAudioDebugText(ax, "Audio Debug - Overview");
    ASSERT_NE(nullptr, pxTitle);
    EXPECT_NEAR(360.0f, pxTitle->af[0], 1e-3f);
    EXPECT_NEAR(168.0f, pxTitle->af[1], 1e-3f);
    EXPECT_EQ(0xE59FAAC7u, pxTitle->uColour);

    // The whole list is compared in drawing order, so an extra or misplaced line fails as well.
    // The two None lines are the two background slots.
    const std::vector<std::string> asExpected = {
        "Audio Debug - Overview",
        "Test device",
        "Channels:           32",
        "Active voices:      3",
        "Active streams:     1",
        "Sound Events",
        "Active events:       0 of 300",
        "Streaming Background Sounds",
        "None",
        "None",
        "Dynamic Music",
        "No active track",
        "No trigger active",
        "Misc",
        "Mixer Preset: Unknown",
        "Reverb:       [None]",
    };
    EXPECT_EQ(asExpected, AudioDebugTexts(ax));

    // The content starts a cell right of the grid's left and a line under the title bar; a
    // heading takes two lines, an entry one.
    const AudioDebugCommand* pxDevice = FindAudioDebugText(ax, "Test device");
    const AudioDebugCommand* pxChannels = FindAudioDebugText(ax, "Channels:           32");
    const AudioDebugCommand* pxEvents = FindAudioDebugText(ax, "Active events:       0 of 300");
    ASSERT_TRUE(pxDevice && pxChannels && pxEvents);
    EXPECT_NEAR(370.0f, pxDevice->af[0], 1e-3f);
    EXPECT_NEAR(210.0f, pxDevice->af[1], 1e-3f);
    EXPECT_EQ(0xE5ADA9A1u, pxDevice->uColour);
    EXPECT_NEAR(238.0f, pxChannels->af[1], 1e-3f);
    EXPECT_EQ(0xE5FFE8D1u, pxChannels->uColour);
    // Three entries down from Channels is the Sound Events heading at 280, and the heading's two
    // lines put the next entry at 308.
    EXPECT_NEAR(238.0f + 3.0f * 14.0f + 2.0f * 14.0f, pxEvents->af[1], 1e-3f);

    // The heading's rule, the bars (grey background, value part by its fraction) and the
    // listener placed by code.
    u32 uRules = 0, uBars = 0, uSpheres = 0, uWorldLines = 0;
    for (const AudioDebugCommand& x : ax)
    {
        // The headings' rules and the bars' backgrounds share one colour, so the kind of primitive
        // tells them apart.
        if (x.uKind == Kelto_Primitive_Render::KELTO_DO_LINE && x.uColour == 0xE5ADA9A1u)
        {
            ++uRules;
            EXPECT_EQ(370.0f, x.af[0]);
            EXPECT_EQ(760.0f, x.af[3]);
            EXPECT_EQ(x.af[1], x.af[4]);
        }
        if (x.uKind == Kelto_Primitive_Render::KELTO_DO_RECTANGLE && x.uColour == 0xE5ADA9A1u)
        {
            ++uBars;
            EXPECT_EQ(680.0f, x.af[0]);
            EXPECT_EQ(760.0f, x.af[3]);
            EXPECT_EQ(11.0f, x.af[4] - x.af[1]);
        }
        if (x.uKind == Kelto_Primitive_Render::KELTO_DO_SPHERE)
            ++uSpheres;
        if (x.uKind == Kelto_Primitive_Render::KELTO_DO_LINE && x.uColour == 0xFFAADDAAu)
        {
            ++uWorldLines;
            // The line starts at the listener, (1, 2, 3). The identity orientation makes +z its
            // forward axis, so only z grows, from 3 to 3.25.
            EXPECT_EQ(1.0f, x.af[0]);
            EXPECT_EQ(3.0f, x.af[2]);
            EXPECT_EQ(3.25f, x.af[5]) << "a quarter unit along the listener's forward axis";
        }
    }
    EXPECT_EQ(5u, uRules) << "the device line and the four section headings";
    EXPECT_EQ(3u, uBars) << "two background slots and the reverb";
    EXPECT_EQ(1u, uSpheres);
    EXPECT_EQ(1u, uWorldLines);
}

TEST_F(AudioDebugTest, EachPageDrawsItsTitledPanelAtItsSize)
{
    // Panels of the page's size at the margins (full-height pages from the top margin), on the
    // grid and 5 pixels wider.
    const struct
    {
        u32 uPage;
        const char* szTitle;
        // Only the left and top edges vary with a page's size. The panels hang from the bottom
        // right corner, so right and bottom stay at 785 and 579.
        float fLeft, fTop;
    } axCases[] = {
        {1, "Audio Debug - Sound Event List", 465.0f, 23.0f}, {2, "Audio Debug - Sound Event Draw", 435.0f, 485.0f},
        {3, "Audio Debug - Mixers", 295.0f, 93.0f},           {5, "Audio Debug - Dynamic Music", 435.0f, 51.0f},
        {6, "Audio Debug - Background Sounds", 435.0f, 191.0f}, {7, "Audio Debug - Streams", 445.0f, 331.0f},
        {8, "Audio Debug - Occlusion", 435.0f, 373.0f},       {9, "Audio Debug - Dialogue", 435.0f, 23.0f},
    };
    Kelto_AudioDebug::SetVisible(true);
    for (const auto& rxCase : axCases)
    {
        // The list grows with each Render. Without this the first record would still be the panel
        // of the page before.
        Kelto_Primitive_Render::ResetFrameList();
        Kelto_AudioDebug::SetPage(rxCase.uPage);
        Kelto_AudioDebug::Render();
        const std::vector<AudioDebugCommand> ax = AudioDebugCommands();
        ASSERT_FALSE(ax.empty()) << rxCase.szTitle;
        EXPECT_EQ(u32(Kelto_Primitive_Render::KELTO_DO_RECTANGLE), ax[0].uKind) << rxCase.szTitle;
        EXPECT_EQ(rxCase.fLeft, ax[0].af[0]) << rxCase.szTitle;
        EXPECT_EQ(rxCase.fTop, ax[0].af[1]) << rxCase.szTitle;
        EXPECT_EQ(785.0f, ax[0].af[3]) << rxCase.szTitle;
        EXPECT_EQ(579.0f, ax[0].af[4]) << rxCase.szTitle;
        const AudioDebugCommand* pxTitle = FindAudioDebugText(ax, rxCase.szTitle);
        ASSERT_NE(nullptr, pxTitle) << rxCase.szTitle;
        EXPECT_NEAR(rxCase.fLeft + 5.0f, pxTitle->af[0], 1e-3f) << rxCase.szTitle;
        EXPECT_NEAR(rxCase.fTop + 5.0f, pxTitle->af[1], 1e-3f) << rxCase.szTitle;
    }
    // Page 4 draws nothing; a hidden panel nothing at all.
    Kelto_Primitive_Render::ResetFrameList();
    Kelto_AudioDebug::SetPage(Kelto_AudioDebug::PAGE_NONE);
    Kelto_AudioDebug::Render();
    EXPECT_EQ(0u, Kelto_Primitive_Render::GetFrameListUsed());
    Kelto_AudioDebug::SetPage(Kelto_AudioDebug::PAGE_OVERVIEW);
    // The overview would draw if it were shown, so the empty list below is due to the visibility
    // and not to the page.
    Kelto_AudioDebug::SetVisible(false);
    Kelto_AudioDebug::Render();
    EXPECT_EQ(0u, Kelto_Primitive_Render::GetFrameListUsed());
}

TEST_F(AudioDebugTest, TheStreamsPageNamesEachStreamByItsFileName)
{
    AudioDebugDevice() = Kelto_AudioDebug_Statistics();
    // The page takes the number of streams from the statistics and the names from the other hook,
    // so the two can disagree. Index 3 gets false from the hook and adds no line.
    AudioDebugDevice().m_uNumStreams = 4;
    // The fourth has no name to give.
    AudioDebugStreams() = {"\\sound\\streams\\Rain.wav", "music/Theme.01.ogg", "Wind"};
    Kelto_AudioDebug::SetPlatformHooks(&s_xAudioDebugPlatform);
    Kelto_AudioDebug::SetVisible(true);
    Kelto_AudioDebug::SetPage(Kelto_AudioDebug::PAGE_STREAMS);
    Kelto_AudioDebug::Render();
    const std::vector<AudioDebugCommand> ax = AudioDebugCommands();
    // The name starts after the last slash of either kind and loses only its final extension, so
    // music/Theme.01.ogg becomes Theme.01. A name with neither, like Wind, stays whole.
    EXPECT_EQ((std::vector<std::string>{"Audio Debug - Streams", "Rain", "Theme.01", "Wind"}), AudioDebugTexts(ax));
    const AudioDebugCommand* pxRain = FindAudioDebugText(ax, "Rain");
    const AudioDebugCommand* pxTheme = FindAudioDebugText(ax, "Theme.01");
    ASSERT_TRUE(pxRain && pxTheme);
    EXPECT_EQ(0xE5FFE8D1u, pxRain->uColour);
    EXPECT_NEAR(14.0f, pxTheme->af[1] - pxRain->af[1], 1e-3f);
}
} // namespace
