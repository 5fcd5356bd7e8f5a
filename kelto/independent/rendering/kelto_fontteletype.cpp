/*
 * Keeps the clock of a teletype effect and turns it into the look of one character at that moment.
 * Start zeroes the clock and Update adds the frame time on every call, so it belongs in a frame
 * once. Drawing only reads the settings: RenderTeletypeCharacter takes one laid-out glyph at a
 * time, gets its age from GetCharacterTime and hides, fades or scrambles it accordingly. It sets
 * the font system's shared current colour for the glyph and afterwards returns it to the text's
 * own colour.
 */
#include "kelto/independent/rendering/kelto_fontteletype.h"

#include <cmath>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_rgba.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/rendering/kelto_font.h"

namespace
{
// Everything has long been shown.
const float NOT_RUNNING_TIME = 86400.0f;
// The position given for an unknown direction: at 0.01 seconds per character it lies 2000 seconds
// ahead, so the character stays hidden.
const float NO_POSITION = 200000.0f;

// Truncated towards zero and held in range: times and rates come from menu data.
u64 TruncatedCount(double d)
{
    // The negated test also catches NaN, which would pass a plain d <= 0.
    if (!(d > 0.0))
        return 0;
    // Converting a double that does not fit into 64 bits is undefined, so values near 2^64 (about
    // 1.845e19) and above give the largest count.
    if (d >= 1.8e19)
        return ~(u64)0;
    return (u64)d;
}
} // namespace

void Kelto_Font_SpecialEffectsSettings::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream)
{
    // The first value is read only to move the stream on to the delay. Clock and running state are
    // not part of the data and stay as they are.
    u32 uDiscarded = 0;
    u32 uCharactersPerSecond = 0;
    rxStream >> uDiscarded >> m_fStartDelay >> m_bTeletype >> uCharactersPerSecond;
    SetCharactersPerSecond(uCharactersPerSecond);
    rxStream >> m_fFadeTime >> m_uDirection >> m_bScramble >> m_fScrambleInterval >> m_fScrambleDuration >> m_bCursor >>
        m_fCursorBlinkPeriod >> m_fCursorTimeLimit;
}

void Kelto_Font_SpecialEffectsSettings::Start()
{
    m_fElapsed = 0.0f;
    m_uNumShown = 0;
    m_bRunning = true;
    m_uFrame = Kelto_Timers::GetFrameNumber();
}

// Leaves m_fElapsed alone. Once stopped, GetCharacterTime answers a whole day for each character,
// which puts it past any ordinary fade or scramble.
void Kelto_Font_SpecialEffectsSettings::Stop()
{
    m_bRunning = false;
    m_uNumShown = KELTO_FONT_ALL_CHARACTERS_SHOWN;
    m_uFrame = 0;
}

u32 Kelto_Font_SpecialEffectsSettings::Update()
{
    if (!m_bRunning)
        return m_uNumShown;
    m_uFrame = Kelto_Timers::GetFrameNumber();
    m_fElapsed += Kelto_Timers::GetFrameTime();
    // A rate of zero is held as zero seconds per character; it shows the whole text at once and
    // keeps the division below from dividing by zero.
    if (!m_bTeletype || !(m_fSecondsPerCharacter > 0.0f))
        m_uNumShown = KELTO_FONT_ALL_CHARACTERS_SHOWN;
    else
    {
        // Before the delay nothing is shown (not a count that wrapped below zero).
        const u64 uShown = TruncatedCount((double)((m_fElapsed - m_fStartDelay) / m_fSecondsPerCharacter));
        // With a delay of 0.5 s and 0.25 s per character, 1.5 s elapsed give (1.5 - 0.5) / 0.25 =
        // 4.
        m_uNumShown = uShown > 0xFFFFFFFFu ? 0xFFFFFFFFu : (u32)uShown;
    }
    return m_uNumShown;
}

void Kelto_Font_SpecialEffectsSettings::SetCharactersPerSecond(u32 uCharacters)
{
    m_uCharactersPerSecond = uCharacters;
    m_fSecondsPerCharacter = uCharacters ? 1.0f / (float)uCharacters : 0.0f;
}

float Kelto_Font_SpecialEffectsSettings::GetCharacterTime(u32 i, u32 n, u32 a, u32 b) const
{
    if (!m_bRunning)
        return NOT_RUNNING_TIME;
    const float fSinceDelay = m_fElapsed - m_fStartDelay;
    if (!m_bTeletype)
        return fSinceDelay;
    float p = NO_POSITION;
    // Signed 64-bit copies, because sums such as i + n - a - b pass through or end in values that
    // unsigned arithmetic would wrap.
    const s64 I = i, N = n, A = a, B = b;
    switch (m_uDirection)
    {
    case KELTO_TELETYPE_FORWARDS: p = (float)I; break;
    case KELTO_TELETYPE_LINES_RIGHT_TO_LEFT: p = (float)(A + B - I); break;
    case KELTO_TELETYPE_LAST_LINE_FIRST: p = (float)(I + N - A - B); break;
    case KELTO_TELETYPE_BACKWARDS: p = (float)(N - I); break;
    case KELTO_TELETYPE_ALL_LINES_LEFT_TO_RIGHT: p = (float)(I - A); break;
    case KELTO_TELETYPE_ALL_LINES_RIGHT_TO_LEFT: p = (float)(B - I); break;
    default: KELTO_ASSERT(false, "Unknown Teletype direction"); break;
    }
    return fSinceDelay - p * m_fSecondsPerCharacter;
}

// Only the top is capped: with a fade of 0.5 s, a time of 0.2 s gives 0.4, and a negative time
// gives a negative factor.
float Kelto_Font_SpecialEffectsSettings::GetFadeFactor(float fTime) const
{
    if (!(m_fFadeTime > 0.0f))
        return 1.0f;
    const float fFactor = fTime / m_fFadeTime;
    return fFactor < 1.0f ? fFactor : 1.0f;
}

bool Kelto_Font_System::RenderTeletypeCharacter(const Kelto_Font_EffectCharData* pxCharData)
{
    if (!pxCharData || !pxCharData->m_pxSpecialEffectsSettings)
    {
        KELTO_ASSERT(pxCharData && pxCharData->m_pxSpecialEffectsSettings != NULL, "pxSpecialEffectsSettings == NULL");
        return false;
    }
    const Kelto_Font_SpecialEffectsSettings& rxSettings = *pxCharData->m_pxSpecialEffectsSettings;
    const float t = rxSettings.GetCharacterTime(pxCharData->m_uCharacterCount, pxCharData->m_uTextLength,
                                                pxCharData->m_uLineStart, pxCharData->m_uLineEnd);
    const Kelto_Font_CharData* pxGlyph = pxCharData->m_pxGlyph;
    const Kelto_Font_GlyphPage* pxPage = pxCharData->m_pxPage;
    if (pxCharData->m_bIsCursor)
    {
        if (!rxSettings.IsCursorOn())
            return false;
        // While text is still coming up the cursor is steady; its time limit and blinking apply
        // only once it stands at the end.
        if (pxCharData->m_uCharacterCount >= pxCharData->m_uTextLength)
        {
            const float fLimit = rxSettings.GetCursorTimeLimit();
            if (fLimit > 0.0f && t > fLimit)
                return false;
            const float fPeriod = rxSettings.GetCursorBlinkPeriod();
            // A period too short to give a whole millisecond per cycle counts as not blinking.
            const u64 uCycle = TruncatedCount((double)fPeriod * 2.0 * 1000.0);
            if (fPeriod > 0.0f && uCycle != 0)
            {
                // A period of 0.5 s makes a cycle of 1000 ms: the cursor is hidden for the first
                // 500 ms and drawn for the rest.
                const u64 h = TruncatedCount((double)rxSettings.GetElapsedTime() * 1000.0) % uCycle;
                if ((double)fPeriod * 1000.0 > (double)h)
                    return false;
            }
        }
    }
    else
    {
        if (rxSettings.IsTeletypeOn() && !(t > 0.0f))
            return false;
        Kelto_RGBA xColour(pxCharData->m_uColour);
        xColour.a *= rxSettings.GetFadeFactor(t);
        SetCurrentColour(xColour.GetARGB(true));
        const Kelto_UnicodeChar c = pxCharData->m_cCharacter;
        const float fInterval = rxSettings.GetScrambleInterval();
        if (c != u' ' && rxSettings.IsScrambleOn() && t < rxSettings.GetScrambleDuration() && fInterval > 0.0f)
        {
            // The sum changes by one per interval, so the letter steps on over time and neighbours
            // differ. For 'c' (99) at count 2 after three intervals, 104 % 25 = 4 gives 'e'.
            const u32 k = (u32)c + pxCharData->m_uCharacterCount + (u32)TruncatedCount((double)t / (double)fInterval);
            Kelto_UnicodeChar cScrambled;
            if (c >= u'a' && c <= u'z')
                cScrambled = (Kelto_UnicodeChar)(u'a' + k % 25);
            else if (c >= u'0' && c <= u'9')
                cScrambled = (Kelto_UnicodeChar)(u'0' + k % 10);
            else
                cScrambled = (Kelto_UnicodeChar)(u'A' + k % 25);
            pxPage = nullptr;
            // The replacement may sit on another page, so glyph and page are looked up together.
            // The layout still advances by the real character's width, so the text does not shift
            // while it scrambles.
            pxGlyph = GetCharData(pxCharData->m_pxFont, cScrambled, pxCharData->m_uFlags, &pxPage, true, true);
            if (!pxGlyph)
            {
                SetCurrentColour(pxCharData->m_uColour);
                return false;
            }
        }
    }
    const bool bDrawn = DrawGlyph(pxCharData->m_pxClip, pxCharData->m_fX, pxCharData->m_fY, pxCharData->m_fScale,
                                  pxCharData->m_uColour, pxGlyph, pxPage);
    SetCurrentColour(pxCharData->m_uColour);
    return bDrawn;
}

void Kelto_Font_SpecialEffects::Initialise()
{
    Kelto_Font_System::Initialise();
}

void Kelto_Font_SpecialEffects::Shutdown()
{
    Kelto_Font_System::Shutdown();
}
