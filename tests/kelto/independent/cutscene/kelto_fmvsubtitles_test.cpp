/*
 * Checks that film subtitles are looked up by video and time, faded, filtered, drawn and replaced
 * as a table. The fixture starts the subtitle system and fills one page of localised text. Each
 * test builds a one-video table, hands it over, then asks for a text and its alpha or has it drawn
 * into a recording hook. Table, text page and filter hook are shared static state, so the teardown
 * clears them before the next test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "kelto/independent/core/kelto_hashedlocalisedtext.h"
#include "kelto/independent/cutscene/kelto_cutscene_hooks.h"
#include "kelto/independent/cutscene/kelto_fmvsubtitles.h"

namespace
{
const u32 VIDEO = 0x51A7B011u;
const u32 FIRST_LINE = 0x51A7B012u;
const u32 SECOND_LINE = 0x51A7B013u;
const u32 BRACED_LINE = 0x51A7B014u;

// Installs itself for as long as it lives and keeps a copy of each drawn text with its colour. The
// destructor installs null, so two of these must not overlap.
class TextHooks : public Kelto_Cutscene_Hooks
{
public:
    TextHooks() { Install(this); }
    ~TextHooks() override { Install(nullptr); }
    void DrawText(s32, const Kelto_UnicodeChar* wsz, f32, f32, f32, f32, f32, f32, f32, f32, u32 uColour, u32) override
    {
        m_asTexts.push_back(wsz);
        m_auColours.push_back(uColour);
    }
    std::vector<std::u16string> m_asTexts;
    std::vector<u32> m_auColours;
};

Kelto_FMVSubtitle_Table OneVideo(std::vector<Kelto_FMVSubtitle_Line> axLines, u32 uVideo = VIDEO)
{
    Kelto_FMVSubtitle_Table xTable;
    auto pxVideo = std::make_unique<Kelto_FMVSubtitle_FMV>();
    pxVideo->m_uVideoID = uVideo;
    pxVideo->m_axLines = std::move(axLines);
    xTable.Insert(std::move(pxVideo));
    return xTable;
}

class SubtitlesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Kelto_FMVSubtitles::Initialise();
        Kelto_HashedLocalisedText_Page* pxPage = Kelto_HashedLocalisedText::AddPage(KELTO_FMVSUBTITLES_TEXT_PAGE, 3, 128);
        pxPage->AddString(FIRST_LINE, u"first");
        pxPage->AddString(SECOND_LINE, u"second");
        pxPage->AddString(BRACED_LINE, u"}braced");
    }
    void TearDown() override
    {
        // The filter is dropped first because a test may leave its own in place, and it would go
        // on hiding texts in later tests.
        Kelto_FMVSubtitles::SetFilterHook(nullptr);
        Kelto_FMVSubtitles::Shutdown();
        Kelto_HashedLocalisedText::ReleaseAll();
    }
};
} // namespace

TEST_F(SubtitlesTest, LinesShowStrictlyInsideTheirTimesAndFadeOverAQuarterSecond)
{
    // The lines overlap from 4 to 5 seconds, where the earlier entry wins. At 2.1 the first line
    // is 0.1 s old, so alpha is 0.1 / 0.25 = 0.4; at 4.9 it has 0.1 s left, again 0.4. At 5.0 it
    // has ended and the second, running since 4.0, shows at full alpha.
    Kelto_FMVSubtitles::Replace(OneVideo({{FIRST_LINE, 2.0f, 5.0f}, {SECOND_LINE, 4.0f, 8.0f}}));
    struct Row
    {
        f32 fTime;
        const char16_t* wszText;
        f32 fAlpha;
    };
    const Row axRows[] = {
        {2.0f, nullptr, 0.0f}, {2.1f, u"first", 0.4f}, {3.0f, u"first", 1.0f}, {4.5f, u"first", 1.0f},
        {4.9f, u"first", 0.4f}, {5.0f, u"second", 1.0f}, {8.0f, nullptr, 0.0f},
    };
    for (const Row& r : axRows)
    {
        f32 fAlpha = -1.0f;
        const Kelto_UnicodeChar* wsz = Kelto_FMVSubtitles::GetSubtitle(VIDEO, r.fTime, &fAlpha);
        if (!r.wszText)
        {
            EXPECT_EQ(nullptr, wsz) << r.fTime;
            continue;
        }
        ASSERT_NE(nullptr, wsz) << r.fTime;
        EXPECT_EQ(std::u16string(r.wszText), std::u16string(wsz)) << r.fTime;
        EXPECT_NEAR(r.fAlpha, fAlpha, 1e-4f) << r.fTime;
    }
    EXPECT_EQ(nullptr, Kelto_FMVSubtitles::GetSubtitle(VIDEO + 1, 3.0f, nullptr));
}

TEST_F(SubtitlesTest, ABracedTextIsDrawnWithoutItsBraceWhateverTheFilterSays)
{
    TextHooks xHooks;
    Kelto_FMVSubtitles::SetFilterHook([](const Kelto_UnicodeChar*) { return false; });
    Kelto_FMVSubtitles::Replace(OneVideo({{FIRST_LINE, 0.0f, 2.0f}, {BRACED_LINE, 2.0f, 4.0f}}));
    // The filter refuses this unbraced line, so the first text recorded comes from the next call.
    Kelto_FMVSubtitles::DrawSubtitle(VIDEO, 1.0f);
    Kelto_FMVSubtitles::DrawSubtitle(VIDEO, 2.1f);
    Kelto_FMVSubtitles::DrawSubtitle(VIDEO + 1, 2.1f);
    ASSERT_EQ((size_t)1, xHooks.m_asTexts.size());
    EXPECT_EQ(u"braced", xHooks.m_asTexts[0]);
    // At 2.1 the line is 0.1 s old: 0.4 * 255 = 102 = 0x66 in the alpha byte, over white.
    EXPECT_EQ(0x66FFFFFFu, xHooks.m_auColours[0]);

    Kelto_FMVSubtitles::SetFilterHook(nullptr);
    Kelto_FMVSubtitles::DrawSubtitle(VIDEO, 1.0f);
    ASSERT_EQ((size_t)2, xHooks.m_asTexts.size());
    EXPECT_EQ(u"first", xHooks.m_asTexts[1]);
}

TEST_F(SubtitlesTest, AChunkReplacesTheWholeTable)
{
    Kelto_FMVSubtitles::Replace(OneVideo({{FIRST_LINE, 0.0f, 2.0f}}));
    ASSERT_TRUE(Kelto_Chunk_FMVSubtitlesTarget::GetInstance());
    // The new table holds a different video, so a merge would leave two videos and still find the
    // old one.
    Kelto_Chunk_FMVSubtitlesTarget::GetInstance()->ReplaceSubtitles(OneVideo({{SECOND_LINE, 0.0f, 2.0f}}, VIDEO + 1));
    EXPECT_EQ(1u, Kelto_FMVSubtitles::GetNumberOfVideos());
    EXPECT_EQ(nullptr, Kelto_FMVSubtitles::GetSubtitle(VIDEO, 1.0f, nullptr));
    EXPECT_NE(nullptr, Kelto_FMVSubtitles::GetSubtitle(VIDEO + 1, 1.0f, nullptr));
}
