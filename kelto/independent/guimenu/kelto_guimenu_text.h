#ifndef KELTO_GUIMENU_TEXT_H
#define KELTO_GUIMENU_TEXT_H

// The text element: a text drawn in the element's rectangle with a font, scale, colour, offsets,
// alignment flags and optional depth-field settings and character reveal. Its text is its own
// (set by code, a modifier or the menu file), else a text ID in a localised text page; the
// output of its update command becomes its own text every frame, which is how menu data shows
// live values. A text wider than its rectangle may scroll sideways in a loop.
//
// Threads: read on the data file's thread under the GUI lock; updated, measured and drawn on
// the main thread.

#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/guimenu/kelto_guimenu_statustext.h"

class Kelto_GUIMenu_Element_Text : public Kelto_GUIMenu_Element_Base
{
public:
    static constexpr u32 HIGHEST_VERSION = 12;
    static constexpr u32 DEFAULT_TEXT_PAGE = 3347807;
    static constexpr u32 DEFAULT_RENDER_FLAGS = 0x8080;
    static constexpr u32 FLAG_CENTRE_X = 0x4;
    static constexpr u32 FLAG_RIGHT = 0x8;
    static constexpr u32 FLAG_BOTTOM = 0x20;
    static constexpr u32 FLAG_CENTRE_Y = 0x40;
    static constexpr u32 FLAG_WRAP = 0x80;
    static constexpr u32 FLAG_IN_RECT = 0x100;
    static constexpr u32 FLAG_SCALE_WITH_LAYOUT = 0x8000;

    Kelto_GUIMenu_Element_Text();
    ~Kelto_GUIMenu_Element_Text() override;

    using Kelto_GUIMenu_Element_Base::Render;
    void Render(u32 uState, const Kelto_Rect& xRect) override;
    void Copy(const Kelto_GUIMenu_Root* pxSource) override;
    void CopyPart(const Kelto_GUIMenu_Root* pxSource, u32 ePart) override;
    // The screen rectangle the text takes, recomputed while the layout changed.
    Kelto_Rect GetBoundingRect() const override;
    bool IsLayoutChanged() override { return m_bLayoutChanged; }
    // Inside the part of the rectangle the text takes; false while hidden.
    bool IsInside(const Kelto_Vector_2& xPosition) const override;
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream, Kelto_GUIMenu_Root* pxParent, u32 uVersion) override;
    // The update command's output becomes the text element's own text; no text frees it.
    Kelto_CommandConsole::OutputHook GetCommandOutputCallback() const override;
    // The scroll starts again.
    bool OnMenuPageInit(Kelto_Message_GUIMenu_Notify* pxNotify) override;

    // A null text is reported and kept. A buffer that holds the text is reused.
    void SetText(const Kelto_UnicodeChar* wszText);
    void SetText(const Kelto_String& xText);
    // The own text is freed so that the text of the ID shows.
    void SetTextID(u32 uTextID);
    void ClearText();
    // The own text, else the localised text of the ID, else null.
    const Kelto_UnicodeChar* GetText() const;
    const Kelto_UnicodeChar* GetOwnText() const { return m_pwszText; }
    u32 GetTextCapacity() const { return m_uTextCapacity; }
    const Kelto_UnicodeChar* GetLocalisedText() const;
    bool IsEmpty() const;
    u32 GetTextID() const { return m_uTextID; }
    void SetTextPage(u32 uPage);
    u32 GetTextPage() const { return m_uTextPage; }

    void SetFont(const char* szName);
    u32 GetFontHash() const { return m_xFont.GetFontHash(); }
    // Looked up while -1; one not found is reported.
    s32 GetFontID() const;
    f32 GetFontScale() const { return m_fFontScale; }
    void SetFontScale(f32 fScale);
    u32 GetTextRenderFlags() const { return m_uTextRenderFlags; }
    void SetTextRenderFlags(u32 uFlags);
    void SetTextRenderFlag(u32 uBits, bool bSet);
    f32 GetTextXOffset() const { return m_fTextXOffset; }
    f32 GetTextYOffset() const { return m_fTextYOffset; }
    void SetTextXOffset(f32 f);
    void SetTextYOffset(f32 f);
    f32 GetScrollRate() const { return m_fScrollRate; }
    void SetScrollRate(f32 fRate);
    f32 GetScrollPosition() const { return m_fScrollPosition; }
    bool IsScrollingThisFrame() const { return m_bScrollingThisFrame; }
    f32 GetLineSpacing() const { return m_fLineSpacing; }
    void SetLineSpacing(f32 f);
    s32 GetCursorPosition() const { return m_iCursorPosition; }
    void SetCursorPosition(s32 i) { m_iCursorPosition = i; }
    void EnableSpecialEffects(bool bEnable) { m_xFont.EnableSpecialEffects(bEnable); }
    bool HasSpecialEffects() const { return m_xFont.GetSpecialEffects() != nullptr; }
    Kelto_Font_SFXSettings* GetSpecialEffects() const { return m_xFont.GetSpecialEffects(); }
    void CreateDFSettings() { m_xFont.CreateDFSettings(); }
    Kelto_Font_DFSettings* GetDFSettings() const { return m_xFont.GetDFSettings(); }
    bool IsDepthFieldFont() { return m_xFont.IsDepthFieldFont(); }

    // The sideways scroll of a draw: the text's width and the separator's when it scrolls.
    void UpdateTextScroll(f32 fScale, f32 fAvailableWidth, f32 fScrollRate, f32& rfTextWidth, f32& rfSeparatorWidth);

    // The names the widgets use.
    void SetFontName(const char* szName) { SetFont(szName); }
    void SetTextFlags(u32 uFlags) { SetTextRenderFlags(uFlags); }
    void SetTextFlag(u32 uBits, bool bSet) { SetTextRenderFlag(uBits, bSet); }
    void SetScale(f32 fScale) { SetFontScale(fScale); }
    void SetVerticalOffset(f32 f) { SetTextYOffset(f); }
    void SetMarqueeSpeed(f32 fRate) { SetScrollRate(fRate); }
    void SetFontEffect(bool bEnable) { EnableSpecialEffects(bEnable); }
    const Kelto_UnicodeChar* GetTextUsingTextID() const { return GetLocalisedText(); }

private:
    void FreeOwnText();
    void CopyValues(const Kelto_GUIMenu_Element_Text& rxSource);
    // The font scale, with the layout's for flag 0x8000.
    f32 GetDrawScale() const;

    mutable Kelto_Rect m_xTextBounds = Kelto_Rect(0, 0, 0, 0);
    Kelto_UnicodeChar* m_pwszText = nullptr;
    u32 m_uTextCapacity = 0;
    mutable Kelto_GUIMenu_TextFont m_xFont;
    u32 m_uTextID = 0;
    u32 m_uTextPage = DEFAULT_TEXT_PAGE;
    u32 m_uTextRenderFlags = DEFAULT_RENDER_FLAGS;
    f32 m_fTextXOffset = 0.0f;
    f32 m_fTextYOffset = 0.0f;
    f32 m_fFontScale = 1.0f;
    f32 m_fScrollRate = 0.0f;
    f32 m_fScrollPosition = 0.0f;
    f32 m_fLineSpacing = 1.0f;
    s32 m_iCursorPosition = -1;
    bool m_bScrollingThisFrame = false;
    bool m_bScrollStarted = false;
    mutable bool m_bLayoutChanged = true;
};

#endif
