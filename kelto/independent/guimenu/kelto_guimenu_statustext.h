#ifndef KELTO_GUIMENU_STATUSTEXT_H
#define KELTO_GUIMENU_STATUSTEXT_H

// The status text element: a text that follows a console variable. It holds a list of status
// entries, each a comparison with an integer and a localised text with a colour, and every
// frame selects the first entry whose comparison holds for the variable's value; it draws that
// entry's text. Modifiers and animators change its position, size, colour, font, scale, text and
// offsets, and its depth-field font settings when its font is a depth-field font.
//
// Also here, shared with the text element: the font handling of a menu text (font by hash,
// character reveal, depth-field settings), the modifier and animator pass of a text draw, and
// the print hook through which every menu text reaches the font system (which draws nothing
// on the console server; tests install a recording double).
//
// Threads: read on the data file's thread under the GUI lock; updated and drawn on the main thread.

#include "kelto/independent/core/maths/kelto_rgba.h"
#include "kelto/independent/guimenu/kelto_guimenu_consoleitem.h"
#include "kelto/independent/guimenu/kelto_guimenu_element.h"
#include "kelto/independent/rendering/kelto_fontteletype.h"
#include "kelto/independent/rendering/kelto_texteffectparameters.h"

class Kelto_GUIMenu_BlockReader;

// One print of a menu text, as handed to the font system.
struct Kelto_GUIMenu_TextPrint
{
    const Kelto_UnicodeChar* wszText = nullptr;
    Kelto_Rect xRect = Kelto_Rect(0, 0, 0, 0);
    f32 fX = 0.0f;
    f32 fY = 0.0f;
    f32 fLineSpacing = 1.0f;
    f32 fScale = 1.0f;
    u32 uColour = 0;
    u32 uFlags = 0;
    // -1 for none.
    s32 iCursor = -1;
    // The rectangle the text is cut to, when given.
    bool bClip = false;
    Kelto_Rect xClip = Kelto_Rect(0, 0, 0, 0);
    // The reveal settings of a print with effects, null for a plain print.
    Kelto_Font_SFXSettings* pxEffects = nullptr;
};

// The font system's prints of menu texts. Tests install a double.
class Kelto_GUIMenu_TextHooks
{
public:
    virtual ~Kelto_GUIMenu_TextHooks() = default;
    // The font system's plain print, or its print with effects.
    virtual void Print(const Kelto_GUIMenu_TextPrint& rxPrint);
    // Null puts the font system back.
    static void Install(Kelto_GUIMenu_TextHooks* pxHooks);
    static Kelto_GUIMenu_TextHooks& Get();
};

// The font of a menu text, found by the hash of its name once and kept, its character-reveal
// settings and its depth-field settings (both owned, optional).
class Kelto_GUIMenu_TextFont
{
public:
    Kelto_GUIMenu_TextFont() = default;
    ~Kelto_GUIMenu_TextFont();
    Kelto_GUIMenu_TextFont(const Kelto_GUIMenu_TextFont&) = delete;
    Kelto_GUIMenu_TextFont& operator=(const Kelto_GUIMenu_TextFont&) = delete;

    // The hash of the name; the handle is looked up again at its next use.
    void SetFont(const char* szName);
    void SetFontHash(u32 uHash);
    u32 GetFontHash() const { return m_uFontHash; }
    // The handle, looked up by the hash while it is -1 (the font system reports a font that is
    // not loaded unless bQuiet); -1 without a hash.
    s32 LookUpFontID(bool bQuiet = false);
    s32 GetFontIDAsKept() const { return m_iFontID; }
    // The font is loaded and has its depth-field flag.
    bool IsDepthFieldFont();

    // Creates the reveal settings (their defaults) when enabling, destroys them when not.
    void EnableSpecialEffects(bool bEnable);
    Kelto_Font_SFXSettings* GetSpecialEffects() const { return m_pxSpecialEffects; }
    // Restarts the reveal when there is one.
    void RestartSpecialEffects();
    // A reveal not advanced on the previous frame starts again; then it advances by the frame time.
    void AdvanceSpecialEffects();
    // Creates the depth-field settings when there are none and the font is a depth-field font.
    void CreateDFSettings();
    Kelto_Font_DFSettings* GetDFSettings() const { return m_pxDFSettings; }

    // Font hash, reveal and depth-field settings of another (bWithDF) as in a copy.
    void CopyFrom(const Kelto_GUIMenu_TextFont& rxSource, bool bWithDF);

    // The reveal block: false when the bytes left cannot hold it.
    bool ReadSpecialEffects(Kelto_GUIMenu_BlockReader& rxReader);
    // The depth-field block into the settings, or into a record thrown away when there are none,
    // so that the stream stays in step ("Failed to create ..." reported with the element's name
    // and ID). False when the bytes left cannot hold it.
    bool ReadDFSettings(Kelto_GUIMenu_BlockReader& rxReader, const Kelto_GUIMenu_Root& rxElement);

private:
    s32 m_iFontID = -1;
    u32 m_uFontHash = 0;
    Kelto_Font_SFXSettings* m_pxSpecialEffects = nullptr;
    Kelto_Font_DFSettings* m_pxDFSettings = nullptr;
};

// The values one draw of a menu text works on.
struct Kelto_GUIMenu_TextDrawValues
{
    Kelto_Rect xRect = Kelto_Rect(0, 0, 0, 0);
    f32 fX = 0.0f;
    f32 fY = 0.0f;
    f32 fScale = 1.0f;
    // ARGB.
    u32 uColour = 0;
    u32 eTranslucencyMode = 1;
    u32 uFlags = 0;
    const Kelto_UnicodeChar* wszText = nullptr;
    s32 iFont = -1;
    // The text element's additions: its clip rectangle and scroll rate.
    bool bClip = false;
    Kelto_Rect xClip = Kelto_Rect(0, 0, 0, 0);
    f32 fScrollRate = 0.0f;
};

// The modifier and animator pass of a text draw; bTextElement adds the text element's kinds (the
// position also moving the clip rectangle, the scroll rate, font and size scales). uTextPage is
// the page of a "Text ID" modifier that names none. The depth-field settings are changed by
// the animators of kinds 24 to 32.
void Kelto_GUIMenu_ApplyTextModifiers(Kelto_GUIMenu_Root& rxElement, u32 uState, Kelto_GUIMenu_TextDrawValues& rx,
                                      Kelto_Font_DFSettings* pxDFSettings, u32 uTextPage, bool bTextElement);

// The print of a text draw with the depth-field passes: the drop shadow first, moved by its
// offset times the scale; then, for a plain print with a separate glow pass, the glow and the
// text without it.
void Kelto_GUIMenu_PrintText(Kelto_GUIMenu_TextFont& rxFont, Kelto_GUIMenu_TextPrint xPrint);

// The scale of a text with flag 0x8000: the smaller ratio of the screen rectangle's sides to the
// authored rectangle's, 1 while either authored side is 0.
f32 Kelto_GUIMenu_GetLayoutScale(const Kelto_GUIMenu_Root& rxElement);

class Kelto_GUIMenu_Element_StatusText : public Kelto_GUIMenu_Element_Base
{
public:
    static constexpr u32 HIGHEST_VERSION = 5;
    // Entries added to a full array.
    static constexpr u32 ENTRY_GROWTH = 5;
    // The page of version-0 entries: the hash of "menu".
    static constexpr u32 MENU_TEXT_PAGE = 0x0033155F;
    static constexpr u32 FLAG_SCALE_WITH_LAYOUT = 0x8000;

    enum Comparison : u32
    {
        COMPARE_EQUAL = 1,
        COMPARE_GREATER = 2,
        COMPARE_GREATER_OR_EQUAL = 3,
        COMPARE_LESS = 4,
        COMPARE_LESS_OR_EQUAL = 5,
        COMPARE_NOT_EQUAL = 6,
    };

    struct Entry
    {
        s32 iComparisonValue;
        // Any other value than 1 to 6 always matches.
        u32 eComparison;
        u32 uTextPage;
        u32 uTextID;
        Kelto_RGBA xColour;
    };

    Kelto_GUIMenu_Element_StatusText();
    ~Kelto_GUIMenu_Element_StatusText() override;

    using Kelto_GUIMenu_Element_Base::Render;
    void Render(u32 uState, const Kelto_Rect& xRect) override;
    // The element's update, then the selection by the variable's value.
    void Update(f32 fDeltaTime) override;
    void Copy(const Kelto_GUIMenu_Root* pxSource) override;
    void CopyPart(const Kelto_GUIMenu_Root* pxSource, u32 ePart) override;
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream, Kelto_GUIMenu_Root* pxParent, u32 uVersion) override;

    u32 GetTextEntryCount() const { return m_uEntryCount; }
    u32 GetTextEntryCapacity() const { return m_uEntryCapacity; }
    // Null past the count (reported).
    Entry* GetTextEntry(u32 uIndex);
    // Once, all entries zeroed; 0 allocates nothing; a second request is reported and ignored.
    void AllocateStatusTextArraySpace(u32 uCount);
    // Grows a full array by ENTRY_GROWTH; false (reported) when it cannot grow.
    bool AddTextInfo(u32 uTextPage, u32 uTextID, u32 uComparison, s32 iComparisonValue, const Kelto_RGBA& xColour);
    // The later entries move down and the freed last slot is zeroed; an index past the count is
    // reported and ignored.
    void RemoveTextInfo(u32 uIndex);
    void SwapTextEntries(u32 uIndex1, u32 uIndex2);

    Kelto_GUIMenu_ConsoleVar& GetValueVariable() { return m_xValueVar; }
    s32 GetCurrentValue() const { return m_iCurrentValue; }
    u32 GetCurrentTextPage() const { return m_uCurrentTextPage; }
    u32 GetCurrentTextID() const { return m_uCurrentTextID; }
    const Kelto_RGBA& GetCurrentColour() const { return m_xCurrentColour; }

    void SetFont(const char* szName) { m_xFont.SetFont(szName); }
    u32 GetFontHash() const { return m_xFont.GetFontHash(); }
    s32 GetFontID() { return m_xFont.LookUpFontID(); }
    f32 GetFontScale() const { return m_fFontScale; }
    void SetFontScale(f32 fScale) { m_fFontScale = fScale; }
    f32 GetTextXOffset() const { return m_fTextXOffset; }
    f32 GetTextYOffset() const { return m_fTextYOffset; }
    void SetTextOffsets(f32 fX, f32 fY)
    {
        m_fTextXOffset = fX;
        m_fTextYOffset = fY;
    }
    u32 GetTextRenderFlags() const { return m_uTextRenderFlags; }
    void SetTextRenderFlags(u32 uFlags) { m_uTextRenderFlags = uFlags; }
    bool IsTextRenderFlagSet(u32 uBits) const { return (m_uTextRenderFlags & uBits) != 0; }
    void EnableSpecialEffects(bool bEnable) { m_xFont.EnableSpecialEffects(bEnable); }
    bool HasSpecialEffects() const { return m_xFont.GetSpecialEffects() != nullptr; }
    Kelto_Font_SFXSettings* GetSpecialEffects() const { return m_xFont.GetSpecialEffects(); }
    void CreateDFSettings() { m_xFont.CreateDFSettings(); }
    Kelto_Font_DFSettings* GetDFSettings() const { return m_xFont.GetDFSettings(); }
    bool IsDepthFieldFont() { return m_xFont.IsDepthFieldFont(); }

    // Whether the variable's value compares so with the entry's value.
    static bool Matches(const Entry& rxEntry, s32 iValue);

private:
    void CopyValues(const Kelto_GUIMenu_Element_StatusText& rxSource);

    Kelto_GUIMenu_ConsoleVar m_xValueVar;
    s32 m_iCurrentValue = 0;
    Kelto_GUIMenu_TextFont m_xFont;
    f32 m_fTextXOffset = 0.0f;
    f32 m_fTextYOffset = 0.0f;
    f32 m_fFontScale = 1.0f;
    u32 m_uTextRenderFlags = 0;
    u32 m_uEntryCount = 0;
    u32 m_uEntryCapacity = 0;
    Entry* m_pxTextInfoEntries = nullptr;
    u32 m_uCurrentTextPage = 0;
    u32 m_uCurrentTextID = 0;
    Kelto_RGBA m_xCurrentColour = Kelto_RGBA(0.0f, 0.0f, 0.0f, 0.0f);
};

#endif
