#ifndef KELTO_COMMANDCONSOLE_SCREENIO_H
#define KELTO_COMMANDCONSOLE_SCREENIO_H

// The console drawn over the game screen: a panel that slides down from the
// top edge with a blinking cursor on its input line and a 14-line view of the
// console's output ring. The console keeps the ring (HasOwnOutput is false) and
// reads typed characters itself (HasKeyInput is false). While the debug-variable
// system is active, its tree is drawn first as one column per level of the
// selected path, with a description line of the selected item below.

#include "kelto/independent/interface/kelto_commandconsole_io.h"

class Kelto_CommandConsole_ScreenIO : public Kelto_CommandConsole_IO
{
public:
    // Writes the path of every debug-variable item, one a line, to "logfiles\\DVSTree.txt".
    static void DumpDebugVariableTree();

    // Lines of the output view.
    static const u32 VIEW_LINES = 14;
    // Lines one page of scrolling moves.
    static const u32 SCROLL_LINES = 10;
    // Height of the dropped panel (at most the screen height), and its speed.
    static constexpr float DROPPED_HEIGHT = 400.0f;
    static constexpr float PIXELS_PER_SECOND = DROPPED_HEIGHT / 0.5f;
    static constexpr float CURSOR_HIDDEN_SECONDS = 0.65f;
    static constexpr float CURSOR_SHOWN_SECONDS = 0.2f;
    // Levels of the selected path that get a column of their own.
    static constexpr u32 DVS_MAX_LEVELS = 16;
    static constexpr u32 DVS_DESCRIPTION_LENGTH = 256;
    static constexpr u32 DVS_COLUMN_COLOUR = 0x70000000u;
    static constexpr u32 DVS_MOVED_COLUMN_COLOUR = 0xFF000000u;
    static constexpr u32 DVS_TEXT_COLOUR = 0xFFFFFFFFu;
    static constexpr u32 DVS_HIGHLIGHT_COLOUR = 0xA0FFFF00u;
    static constexpr u32 DVS_VALUE_COLOUR = 0xFF00FF00u;
    static constexpr u32 DVS_READONLY_VALUE_COLOUR = 0xFF7F0000u;

    Kelto_CommandConsole_ScreenIO();

    void Reset() override;
    void Update() override;
    void Render() override;
    bool CanRaise() override { return true; }
    void SetDown(bool bDown, bool bInstant) override;
    void ShowRecentLines(u32 uNumLines, bool bInstant) override;
    bool HasKeyInput() override { return false; }
    void ProcessKeyInput(KeyCallback) override {}
    bool HasOwnOutput() override { return false; }
    void OutputLine(const Kelto_UnicodeChar*) override {}
    void Clear() override {}
    void Scroll(bool bTowardsNewest, bool bUnused) override;
    void SetFontScale(float fScale) override { m_fFontScale = fScale; }
    float GetFontScale() override { return m_fFontScale; }
    void SetBorder(float fBorder) override { m_fBorder = fBorder; }
    float GetBorder() override { return m_fBorder; }
    void SetBackgroundTexture(int iTexture) override { m_iBackgroundTexture = iTexture; }
    void SetBackgroundColour(u32 uColour) override { m_uBackgroundColour = uColour; }
    bool SetFont(int iFont) override;
    void SetFontByName(const char* szName) override;
    const Kelto_UnicodeChar* FitLine(const Kelto_UnicodeChar* wszText) override;
    float GetHeight() override { return m_fPosY; }
    u32 GetFirstLineToDisplay() override { return m_uFirstLineToDisplay; }
    void SetFirstLineToDisplay(u32 uLine) override { m_uFirstLineToDisplay = uLine; }

    bool IsShowingInputLine() const { return m_bShowInputLine; }
    float GetTargetHeight() const { return m_fTargetPosY; }
    // Seconds the cursor stays shown; 0 while hidden.
    float GetCursorShowTime() const { return m_fCursorShowTime; }
    // The description line under the debug-variable columns, as last drawn.
    const Kelto_UnicodeChar* GetDVSDescription() const { return m_awcDVSDescription; }
    // The first row shown in the column of a level.
    u32 GetDVSFirstRow(u32 uLevel) const { return uLevel <= DVS_MAX_LEVELS ? m_auDVSFirstRow[uLevel] : 0; }

private:
    static float GetScreenHeight();
    // The height of the console font, false without a font.
    bool GetFontHeight(float* pfHeight);

    // The font m_iFont names, found by m_pszFontName while it is -1, else the default font.
    void SelectConsoleFont();
    void RenderDebugVariableColumns();
    struct DVSColumnCursor;
    void RenderDebugVariableColumn(u32 uLevel, bool bLast, DVSColumnCursor& rxCursor);
    bool m_bDown;
    bool m_bShowInputLine;
    float m_fPosY;
    float m_fTargetPosY;
    u32 m_uFirstLineToDisplay;
    float m_fBorder;
    // -2: load the panel texture when first drawn; -1: none.
    int m_iBackgroundTexture;
    u32 m_uBackgroundColour;
    // -1: the default font.
    int m_iFont;
    const char* m_pszFontName;
    float m_fFontScale;
    float m_fTimeUntilNextBlink;
    float m_fCursorShowTime;
    Kelto_UnicodeChar m_awcDVSDescription[DVS_DESCRIPTION_LENGTH];
    // One more than the levels: the deepest level's children get a column too.
    u32 m_auDVSFirstRow[DVS_MAX_LEVELS + 1];
    u32 m_uDVSDeepestLevel;
};

#endif
