#include "kelto/independent/sound/kelto_audiodebug.h"

#include <gtest/gtest.h>

#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/rendering/kelto_primitiverender.h"

namespace
{
class AudioDebugTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Kelto_CommandConsole::Initialise();
        Kelto_AudioDebug::ResetModule();
        Kelto_AudioDebug::Initialise();
    }
    void TearDown() override
    {
        Kelto_AudioDebug::ResetModule();
        Kelto_CommandConsole::Shutdown();
    }
    static bool Run(const char16_t* wszLine)
    {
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
        Kelto_AudioDebug::SetVisible(false);
        Kelto_AudioDebug::SetPage(4);
        EXPECT_TRUE(Run(rxCase.wszLine)) << rxCase.uPage;
        EXPECT_TRUE(Kelto_AudioDebug::IsVisible()) << rxCase.uPage;
        EXPECT_EQ(rxCase.uPage, Kelto_AudioDebug::GetPage());
    }
    Kelto_AudioDebug::SetPage(10);
    EXPECT_EQ(9u, Kelto_AudioDebug::GetPage());
    // The console's own variable shows the command's change.
    EXPECT_TRUE(Kelto_CommandConsole::SetVar_Bool("Audio.DebugTool.Visible", false));
    EXPECT_FALSE(Kelto_AudioDebug::IsVisible());
}

TEST_F(AudioDebugTest, OpacityRangeAndColours)
{
    EXPECT_EQ(0xE5FFE8D1u, Kelto_AudioDebug::GetTextColour());
    EXPECT_TRUE(Run(u"Audio.DebugTool.Opacity 0.5"));
    EXPECT_EQ(0x7FFFE8D1u, Kelto_AudioDebug::GetTextColour());
    EXPECT_EQ(0x7FADA9A1u, Kelto_AudioDebug::GetHeadingColour());
    for (const char16_t* wszRefused : {u"Audio.DebugTool.Opacity 2", u"Audio.DebugTool.Opacity 0.01"})
    {
        EXPECT_FALSE(Run(wszRefused));
        EXPECT_EQ(0.5f, Kelto_AudioDebug::GetOpacity());
    }
    EXPECT_EQ(800.0f / 32.0f, Kelto_AudioDebug::GetHorizontalMargin());
    EXPECT_EQ(600.0f / 24.0f, Kelto_AudioDebug::GetVerticalMargin());
}

TEST_F(AudioDebugTest, RenderFollowsTheVisibilityWithTheCategory)
{
    const u32 uCategory = Kelto_AudioDebug::GetCategoryHash();
    ASSERT_NE(nullptr, Kelto_Primitive_Render::FindCategory(uCategory));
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
} // namespace
