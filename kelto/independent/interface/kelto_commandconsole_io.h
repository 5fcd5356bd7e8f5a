#ifndef KELTO_COMMANDCONSOLE_IO_H
#define KELTO_COMMANDCONSOLE_IO_H

// The one seam between the command console and whatever shows it: the console
// asks it for key input, hands it output lines and tells it to drop down, rise,
// scroll and redraw. The console calls the operations by slot, so their order
// is fixed; slots without a body here must be provided by every display.

#include "kelto/independent/core/kelto_types.h"

// Key codes handed to the console, one per key: a Unicode character for text,
// and these.
enum Kelto_CommandConsole_KeyCode : u16
{
    KELTO_CONSOLE_KEY_BACKSPACE = 8,
    KELTO_CONSOLE_KEY_TAB = 9,
    KELTO_CONSOLE_KEY_ENTER = 13,
    KELTO_CONSOLE_KEY_ESCAPE = 27,
    KELTO_CONSOLE_KEY_PAGEUP = 0xE001,
    KELTO_CONSOLE_KEY_PAGEDOWN = 0xE002,
    KELTO_CONSOLE_KEY_END = 0xE003,
    KELTO_CONSOLE_KEY_HOME = 0xE004,
    KELTO_CONSOLE_KEY_LEFT = 0xE005,
    KELTO_CONSOLE_KEY_UP = 0xE006,
    KELTO_CONSOLE_KEY_RIGHT = 0xE007,
    KELTO_CONSOLE_KEY_DOWN = 0xE008,
    KELTO_CONSOLE_KEY_DELETE = 0xE00A,
    KELTO_CONSOLE_KEY_NUMPAD_ENTER = 0xE017,
};

class Kelto_CommandConsole_IO
{
public:
    typedef void (*KeyCallback)(u16 uKeyCode);

    virtual ~Kelto_CommandConsole_IO() {}
    // Back to the initial display state: raised, nothing shown, resources to reload.
    virtual void Reset() = 0;
    // Per-frame work (animations, timers, deferred requests).
    virtual void Update() = 0;
    virtual void Render() = 0;
    // False: the console is always down.
    virtual bool CanRaise() = 0;
    virtual void SetDown(bool bDown, bool bInstant) = 0;
    // While raised, show only the newest lines without an input line (0 hides them).
    virtual void ShowRecentLines(u32 uNumLines, bool bInstant)
    {
        (void)uNumLines;
        (void)bInstant;
    }
    // True: the display reads keys itself through ProcessKeyInput.
    virtual bool HasKeyInput() = 0;
    // Feeds every pending key to the callback, one code per call.
    virtual void ProcessKeyInput(KeyCallback pfnCallback) = 0;
    // True: every output line goes to OutputLine and the console keeps no ring.
    virtual bool HasOwnOutput() = 0;
    virtual void OutputLine(const Kelto_UnicodeChar* wszLine) = 0;
    virtual void Clear() = 0;
    // Moves the view of the output ring by a page.
    virtual void Scroll(bool bTowardsNewest, bool bUnused) = 0;
    virtual void SetFontScale(float fScale) = 0;
    virtual float GetFontScale() { return 0.0f; }
    // Left indent of the text, in widths of a blank.
    virtual void SetBorder(float fBorder) = 0;
    virtual float GetBorder() { return 0.0f; }
    virtual void SetBackgroundTexture(int iTexture) { (void)iTexture; }
    virtual void SetBackgroundColour(u32 uColour) { (void)uColour; }
    // False when the handle names no font.
    virtual bool SetFont(int iFont)
    {
        (void)iFont;
        return false;
    }
    virtual void SetFontByName(const char* szName) { (void)szName; }
    // The end of the longest leading part of the text that fits one display line.
    virtual const Kelto_UnicodeChar* FitLine(const Kelto_UnicodeChar* wszText) = 0;
    virtual float GetHeight() { return 0.0f; }
    // Index, from the oldest ring line, of the top line of the view.
    virtual u32 GetFirstLineToDisplay() { return 0; }
    virtual void SetFirstLineToDisplay(u32 uLine) { (void)uLine; }
    virtual void SetTextColour(u32 uColour) { (void)uColour; }
};

// The platform project's display, created by the console's Initialise.
Kelto_CommandConsole_IO* Kelto_PlatformProject_CreateConsoleIO();

#endif
