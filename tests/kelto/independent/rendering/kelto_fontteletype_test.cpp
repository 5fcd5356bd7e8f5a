/*
 * Checks the teletype settings and the text drawn with them: timing, directions, fading,
 * scrambling, the cursor and reading from a stream. Time reaches the settings in two ways: Start
 * and Update follow the frame clock, while RunAt writes the running flag and the elapsed time
 * directly. DrawWithEffects then draws with the shared m_xSettings and returns the quads, which
 * Characters turns into a string to compare. Settings persist within a test, so later steps build
 * on what earlier ones left.
 */
#include "kelto/independent/rendering/kelto_fontteletype.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "support/kelto_test_clock.h"
#include "tests/kelto/independent/rendering/font_fixture.h"

namespace
{

class TeletypeTest : public ::testing::Test
{
protected:
    // A fatal failure in SetUp makes the framework skip the test body, so no test runs without its
    // font.
    void SetUp() override { ASSERT_TRUE(m_xFonts.Load({AsciiFont("Teletype")})); }

    // The quads of one drawing of the text with the settings.
    std::vector<RecordedQuad> DrawWithEffects(const std::u16string& sText, u32 uColour = 0xFFFFFFFF)
    {
        // The recorder is shared, so quads of an earlier drawing would otherwise be returned too.
        RecordedQuads().clear();
        Kelto_Font_TextWithEffects xText;
        // Only the pointer is handed over; sText has to live until the drawing is done.
        xText.m_wszText = sText.c_str();
        xText.m_fX = 0.0f;
        xText.m_fY = 0.0f;
        xText.m_uColour = uColour;
        xText.m_pxSpecialEffectsSettings = &m_xSettings;
        Kelto_Font_System::DrawTextWithEffects(xText);
        return RecordedQuads();
    }
    // Running, at an elapsed time, without the frame clock.
    void RunAt(float fElapsed)
    {
        // Nothing else changes: m_uNumShown and all effect settings keep their values, because
        // Update is not called.
        m_xSettings.m_bRunning = true;
        m_xSettings.m_fElapsed = fElapsed;
    }

    Kelto_TestClock m_xClock;
    FontSystemFixture m_xFonts;
    Kelto_TestAssertCapture m_xAsserts;
    Kelto_Font_SpecialEffectsSettings m_xSettings;
};

std::string Characters(const std::vector<RecordedQuad>& axQuads)
{
    std::string s;
    // The narrowing to char suits only the ASCII texts used here. The order is that of drawing.
    for (const RecordedQuad& q : axQuads)
        s += (char)QuadCharacter(q);
    return s;
}

} // namespace

TEST_F(TeletypeTest, CharactersAppearAtTheRateAfterTheDelay)
{
    m_xSettings.m_fStartDelay = 0.5f;
    m_xSettings.m_bTeletype = true;
    m_xSettings.SetCharactersPerSecond(100);
    // Frames that pass before Start count in the frame number but not in the elapsed time.
    m_xClock.StepFrames(3, 0.125f);
    m_xSettings.Start();
    EXPECT_EQ(m_xSettings.GetFrameNumber(), 3u);
    EXPECT_EQ(m_xSettings.GetNumCharactersShown(), 0u);
    // Frame by frame, 0.125 s each: nothing until the delay has passed, then
    // truncate((t - 0.5) x 100).
    const u32 auShown[] = {0, 0, 0, 0, 12, 25, 37, 50};
    // The fifth frame ends at 0.625 s: 0.125 x 100 = 12.5, cut to 12. The fourth ends exactly at
    // the delay and still gives 0.
    for (const u32 uShown : auShown)
    {
        m_xClock.StepFrames(1, 0.125f);
        EXPECT_EQ(m_xSettings.Update(), uShown) << m_xSettings.GetElapsedTime();
    }
    // Eight steps of 0.125 s add up without rounding error, so an exact comparison works.
    EXPECT_EQ(m_xSettings.GetElapsedTime(), 1.0f);
    EXPECT_EQ(m_xSettings.GetFrameNumber(), 11u);

    // Nothing is drawn before the delay; then each character 0.01 s after the one before.
    const std::u16string sText = u"ABCDEFGHIJ";
    RunAt(0.25f);
    EXPECT_TRUE(DrawWithEffects(sText).empty());
    // 0.035 s past the delay, the characters due at 0, 0.01, 0.02 and 0.03 s have appeared.
    RunAt(0.535f);
    EXPECT_EQ(Characters(DrawWithEffects(sText)), "ABCD");
    // 'J' is due at 0.59 s, so all ten are out by now.
    RunAt(0.6f + 0.001f);
    EXPECT_EQ(Characters(DrawWithEffects(sText)), "ABCDEFGHIJ");

    // Off, every character shows together after the delay.
    m_xSettings.m_bTeletype = false;
    RunAt(0.4f);
    EXPECT_TRUE(DrawWithEffects(sText).empty());
    // The delay is inclusive: at exactly 0.5 s the text is there.
    RunAt(0.5f);
    EXPECT_EQ(DrawWithEffects(sText).size(), 10u);
    EXPECT_EQ(m_xSettings.Update(), KELTO_FONT_ALL_CHARACTERS_SHOWN);
}

TEST_F(TeletypeTest, DirectionsOrderTheCharacters)
{
    m_xSettings.m_bTeletype = true;
    // Counter of "ABC\nDEF": A0 B1 C2, the line feed 3, D4 E5 F6; lines 0..4 and 4..7. At 100
    // per second a character at position p of the order shows once the time passes p x 0.01 s.
    struct Case
    {
        // The results for directions 1, 3 and 5 fit a position of end minus counter. In direction
        // 5 each line runs on its own: C is 4 - 2 = 2, F is 7 - 6 = 1, E is 2 and D is 3, so 0.025
        // s shows "CEF". Direction 4 also runs the lines side by side, but forwards.
        u32 uDirection;
        float fElapsed;
        const char* szShown;
    } axCases[] = {{0, 0.025f, "ABC"}, {1, 0.025f, "C"},    {2, 0.025f, "DEF"}, {3, 0.025f, "EF"},
                   {4, 0.005f, "AD"},  {4, 0.015f, "ABDE"}, {5, 0.025f, "CEF"}};
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(::testing::Message() << x.uDirection << " at " << x.fElapsed);
        m_xSettings.m_uDirection = x.uDirection;
        RunAt(x.fElapsed);
        // Quads come in text order whatever the direction, so direction 3 gives "EF" although F
        // appears first.
        EXPECT_EQ(Characters(DrawWithEffects(u"ABC\nDEF")), x.szShown);
    }
    // One past the last known direction: nothing is drawn and the value is reported.
    m_xSettings.m_uDirection = 6;
    EXPECT_TRUE(DrawWithEffects(u"ABC").empty());
    EXPECT_TRUE(m_xAsserts.Has("Unknown Teletype direction"));
}

TEST_F(TeletypeTest, AStoppedObjectShowsEverythingWithFullAlphaAndNoScrambling)
{
    m_xSettings.m_bTeletype = true;
    m_xSettings.m_fFadeTime = 0.2f;
    m_xSettings.m_bScramble = true;
    m_xSettings.m_fScrambleInterval = 0.01f;
    // Long enough that scrambling would still be going on if the object were running.
    m_xSettings.m_fScrambleDuration = 100.0f;
    m_xSettings.m_fStartDelay = 0.0f;
    // Start first, so that the state tested is one left by Stop and not that of an object never
    // started.
    m_xSettings.Start();
    m_xSettings.Stop();
    EXPECT_EQ(m_xSettings.GetNumCharactersShown(), KELTO_FONT_ALL_CHARACTERS_SHOWN);
    const std::vector<RecordedQuad> axQuads = DrawWithEffects(u"Hello 42", 0xFF102030);
    EXPECT_EQ(Characters(axQuads), "Hello 42");
    for (const RecordedQuad& q : axQuads)
        EXPECT_EQ(q.uColour, 0xFF102030u);
}

TEST_F(TeletypeTest, FadeScrambleAndTheColourPutBack)
{
    m_xSettings.m_bTeletype = true;
    m_xSettings.m_fFadeTime = 0.2f;
    RunAt(0.1f);
    std::vector<RecordedQuad> axQuads = DrawWithEffects(u"A", 0xFF102030);
    ASSERT_EQ(axQuads.size(), 1u);
    // Halfway through the fade the alpha is 255 x 0.5 = 127.5, rounded to 0x80; red, green and
    // blue stay as they were.
    EXPECT_EQ(axQuads[0].uColour, 0x80102030u);
    // The faded colour is used for the glyph only and does not stay current.
    EXPECT_EQ(Kelto_Font_System::GetCurrentColour(), 0xFF102030u);
    // Twice the fade time is held at 1, not 2.
    EXPECT_EQ(m_xSettings.GetFadeFactor(0.4f), 1.0f);

    // Scrambled letters keep their case and digits stay digits; 'Z' and 'z' never appear.
    m_xSettings.m_fFadeTime = 0.0f;
    m_xSettings.m_bScramble = true;
    m_xSettings.m_fScrambleInterval = 0.001f;
    m_xSettings.m_fScrambleDuration = 10.0f;
    std::set<char> acSeen;
    for (int iStep = 0; iStep < 60; ++iStep)
    {
        // Each step advances by one scramble interval, so the letters can change every time. At
        // 0.1 s the last of the six characters, due at 0.05 s, has already appeared.
        RunAt(0.1f + 0.001f * (float)iStep);
        const std::string s = Characters(DrawWithEffects(u"Zz9 Q!"));
        ASSERT_EQ(s.size(), 6u);
        EXPECT_TRUE(s[0] >= 'A' && s[0] <= 'Y') << s;
        EXPECT_TRUE(s[1] >= 'a' && s[1] <= 'y') << s;
        EXPECT_TRUE(s[2] >= '0' && s[2] <= '9') << s;
        EXPECT_EQ(s[3], ' ');
        // The '!' is scrambled too, into a capital letter, while the space at index 3 stays.
        EXPECT_TRUE(s[5] >= 'A' && s[5] <= 'Y') << s;
        acSeen.insert(s.begin(), s.end());
    }
    EXPECT_EQ(acSeen.count('Z') + acSeen.count('z'), 0u);
    // Guards against scrambling that stands still: a fixed choice would leave at most six
    // different characters.
    EXPECT_GT(acSeen.size(), 20u);
    // Past the duration the text settles.
    m_xSettings.m_fScrambleDuration = 0.05f;
    // The last character is due at 0.05 s and scrambles for 0.05 s, so it has settled by 0.1 s.
    RunAt(0.2f);
    EXPECT_EQ(Characters(DrawWithEffects(u"Zz9 Q!")), "Zz9 Q!");
}

TEST_F(TeletypeTest, TheCursorAfterTheTextBlinksAndEndsAtItsLimit)
{
    m_xSettings.m_bCursor = true;
    m_xSettings.m_fCursorBlinkPeriod = 0.5f;
    // Teletype off: the cursor stands after the whole text and has appeared at the delay.
    struct Case
    {
        // The cursor starts hidden and changes once per period: 0.2 / 0.5 falls in period 0,
        // hidden; 0.7 in period 1, shown; 1.2 in period 2, hidden. A period of 0 keeps it steady,
        // and a limit of 0 means no end.
        float fPeriod;
        float fLimit;
        float fElapsed;
        bool bShown;
    } axCases[] = {
        {0.5f, 0.0f, 0.2f, false}, {0.5f, 0.0f, 0.7f, true},  {0.5f, 0.0f, 1.2f, false},
        {0.5f, 0.0f, 1.6f, true},  {0.5f, 3.0f, 2.9f, true},  {0.5f, 3.0f, 3.1f, false},
        {0.0f, 0.0f, 0.2f, true},  {0.0f, 3.0f, 3.5f, false},
        // A period too short for a whole millisecond per cycle does not blink.
        {0.0004f, 0.0f, 0.2f, true}, {0.0004f, 0.0f, 0.2003f, true},
    };
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(::testing::Message() << x.fPeriod << " " << x.fLimit << " " << x.fElapsed);
        m_xSettings.m_fCursorBlinkPeriod = x.fPeriod;
        m_xSettings.m_fCursorTimeLimit = x.fLimit;
        RunAt(x.fElapsed);
        const std::string s = Characters(DrawWithEffects(u"AB"));
        EXPECT_EQ(s, x.bShown ? "AB_" : "AB");
    }
    // The last row left a period that does not blink and no limit, so only this flag hides the
    // cursor.
    m_xSettings.m_bCursor = false;
    RunAt(0.7f);
    EXPECT_EQ(Characters(DrawWithEffects(u"AB")), "AB");

    // With the teletype the cursor follows the last shown character, drawn whatever the blink.
    m_xSettings.m_bCursor = true;
    m_xSettings.m_bTeletype = true;
    // Set by hand because RunAt bypasses Update, which would give truncate(0.015 x 100) = 1.
    m_xSettings.m_uNumShown = 1;
    m_xSettings.m_fCursorBlinkPeriod = 0.5f;
    // 'A' and 'B' are due by now, and the time lies in the hidden part of the blink.
    RunAt(0.015f);
    const std::vector<RecordedQuad> axQuads = DrawWithEffects(u"ABCD");
    EXPECT_EQ(Characters(axQuads), "AB_");
    ASSERT_EQ(axQuads.size(), 3u);
    // Directly after two glyphs of 10 pixels, not after the whole text.
    EXPECT_EQ(axQuads[2].fX0, 20.0f);
}

TEST_F(TeletypeTest, SettingsReadFromTheStreamAndCopy)
{
    Kelto_Chunk_Memory_Stream xWrite(256, true);
    // The order and types written here are the layout that ReadFromChunkStream expects; a change
    // to either side needs the same change in the other.
    xWrite << 7u << 0.25f << true << 40u << 0.2f << 4u << true << 0.05f << 0.5f << true << 0.3f << 2.0f;
    Kelto_Chunk_Memory_Stream xStream(xWrite.GetPosition(), (const void*)xWrite.GetBuffer());
    Kelto_Font_SpecialEffectsSettings xRead;
    xRead.ReadFromChunkStream(xStream);
    // Nine values of 4 bytes and three bools of 1 byte make 39... plus nothing left over: the
    // whole stream has been read.
    EXPECT_EQ(xStream.GetPosition(), 39u);
    EXPECT_EQ(xRead.GetStartDelay(), 0.25f);
    EXPECT_TRUE(xRead.IsTeletypeOn());
    EXPECT_EQ(xRead.GetCharactersPerSecond(), 40u);
    // Derived from the rate during reading, as the stream holds only the 40.
    EXPECT_EQ(xRead.m_fSecondsPerCharacter, 1.0f / 40.0f);
    EXPECT_EQ(xRead.GetFadeTime(), 0.2f);
    EXPECT_EQ(xRead.GetDirection(), 4u);
    EXPECT_TRUE(xRead.IsScrambleOn());
    EXPECT_EQ(xRead.GetScrambleInterval(), 0.05f);
    EXPECT_EQ(xRead.GetScrambleDuration(), 0.5f);
    EXPECT_TRUE(xRead.IsCursorOn());
    EXPECT_EQ(xRead.GetCursorBlinkPeriod(), 0.3f);
    EXPECT_EQ(xRead.GetCursorTimeLimit(), 2.0f);
    // Reading does not start the effect, so all characters count as shown.
    EXPECT_FALSE(xRead.IsRunning());
    EXPECT_EQ(xRead.GetNumCharactersShown(), KELTO_FONT_ALL_CHARACTERS_SHOWN);
    Kelto_Font_SpecialEffectsSettings xCopy;
    xCopy = xRead;
    EXPECT_EQ(xCopy.GetCursorTimeLimit(), 2.0f);
    EXPECT_EQ(xCopy.GetDirection(), 4u);
    // The derived value has to be copied along with the rate it comes from.
    EXPECT_EQ(xCopy.m_fSecondsPerCharacter, xRead.m_fSecondsPerCharacter);
}
