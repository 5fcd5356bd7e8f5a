#ifndef KELTO_FONTTELETYPE_H
#define KELTO_FONTTELETYPE_H

// Teletype text: characters appear one by one at a set rate in one of six orders, fade in,
// may show scrambled letters before they settle and may be followed by a blinking cursor.
// A menu text element owns one, starts and updates it and draws its text with
// Kelto_Font_System::DrawTextWithEffects, whose callback is Kelto_Font_System::RenderTeletypeCharacter.

#include "kelto/independent/core/kelto_types.h"

class Kelto_Chunk_Stream;

static const u32 KELTO_FONT_ALL_CHARACTERS_SHOWN = 200000;

enum Kelto_Font_TeletypeDirection : u32
{
    KELTO_TELETYPE_FORWARDS = 0,
    KELTO_TELETYPE_LINES_RIGHT_TO_LEFT = 1,
    KELTO_TELETYPE_LAST_LINE_FIRST = 2,
    KELTO_TELETYPE_BACKWARDS = 3,
    KELTO_TELETYPE_ALL_LINES_LEFT_TO_RIGHT = 4,
    KELTO_TELETYPE_ALL_LINES_RIGHT_TO_LEFT = 5,
};

class Kelto_Font_SpecialEffectsSettings
{
public:
    Kelto_Font_SpecialEffectsSettings() = default;
    Kelto_Font_SpecialEffectsSettings(const Kelto_Font_SpecialEffectsSettings&) = default;
    Kelto_Font_SpecialEffectsSettings& operator=(const Kelto_Font_SpecialEffectsSettings&) = default;
    virtual ~Kelto_Font_SpecialEffectsSettings() {}
    virtual void ReadFromChunkStream(Kelto_Chunk_Stream& rxStream);

    void Start();
    void Stop();
    // The number of characters shown.
    u32 Update();
    void SetCharactersPerSecond(u32 uCharacters);
    // Seconds since character i of n (its line a..b, b exclusive) began to appear.
    float GetCharacterTime(u32 i, u32 n, u32 a, u32 b) const;
    float GetFadeFactor(float fTime) const;

    float GetElapsedTime() const { return m_fElapsed; }
    float GetStartDelay() const { return m_fStartDelay; }
    u32 GetNumCharactersShown() const { return m_uNumShown; }
    bool IsRunning() const { return m_bRunning; }
    bool IsTeletypeOn() const { return m_bTeletype; }
    bool IsScrambleOn() const { return m_bScramble; }
    float GetScrambleInterval() const { return m_fScrambleInterval; }
    float GetScrambleDuration() const { return m_fScrambleDuration; }
    bool IsCursorOn() const { return m_bCursor; }
    float GetCursorBlinkPeriod() const { return m_fCursorBlinkPeriod; }
    float GetCursorTimeLimit() const { return m_fCursorTimeLimit; }
    u32 GetCharactersPerSecond() const { return m_uCharactersPerSecond; }
    float GetFadeTime() const { return m_fFadeTime; }
    u32 GetDirection() const { return m_uDirection; }
    u32 GetFrameNumber() const { return m_uFrame; }

    float m_fElapsed = 0.0f;
    u32 m_uFrame = 0;
    bool m_bRunning = false;
    float m_fStartDelay = 0.0f;
    bool m_bTeletype = false;
    float m_fSecondsPerCharacter = 0.01f;
    u32 m_uCharactersPerSecond = 100;
    float m_fFadeTime = 0.0f;
    u32 m_uDirection = KELTO_TELETYPE_FORWARDS;
    u32 m_uNumShown = KELTO_FONT_ALL_CHARACTERS_SHOWN;
    bool m_bScramble = false;
    float m_fScrambleInterval = 0.0f;
    float m_fScrambleDuration = 0.0f;
    bool m_bCursor = false;
    float m_fCursorBlinkPeriod = 0.0f;
    float m_fCursorTimeLimit = 0.0f;
};

// The menu elements' name of the settings.
using Kelto_Font_SFXSettings = Kelto_Font_SpecialEffectsSettings;

// The engine start-up and shutdown rows of the font system.
class Kelto_Font_SpecialEffects
{
public:
    static void Initialise();
    static void Shutdown();
};

#endif
