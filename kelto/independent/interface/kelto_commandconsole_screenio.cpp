#include "kelto/independent/interface/kelto_commandconsole_screenio.h"

#include "kelto/independent/core/kelto_stringutil.h"
#include "kelto/independent/core/kelto_texture_management.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/rendering/kelto_primitive_render_quad.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/independent/debugging/kelto_screenshot_system.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/interface/kelto_debugvariablesystem.h"
#include "kelto/independent/rendering/kelto_font.h"
#include "kelto/pc-cli/rendering/kelto_platform_renderhooks.h"
#include "kelto/pc-cli/core/kelto_platform_enginehooks.h"

namespace
{
// The program fixes the screen at this size before the engine's second stage.
const float SCREEN_HEIGHT = 600.0f;
} // namespace

Kelto_CommandConsole_ScreenIO::Kelto_CommandConsole_ScreenIO()
    : m_bDown(false), m_bShowInputLine(false), m_fPosY(0.0f), m_fTargetPosY(0.0f), m_uFirstLineToDisplay(0),
      m_fBorder(0.25f), m_iBackgroundTexture(-2), m_uBackgroundColour(0xC0FFFFFFu), m_iFont(-1), m_pszFontName(nullptr),
      m_fFontScale(0.75f), m_fTimeUntilNextBlink(CURSOR_HIDDEN_SECONDS), m_fCursorShowTime(0.0f)
{
}

float Kelto_CommandConsole_ScreenIO::GetScreenHeight()
{
    // Waiting for the GUI menu system: Kelto_GUIMenu_System::GetScreenHeight().
    return SCREEN_HEIGHT;
}

bool Kelto_CommandConsole_ScreenIO::GetFontHeight(float* pfHeight)
{
    const Kelto_Font* pxFont =
        Kelto_Font_System::GetFont(m_iFont != -1 ? m_iFont : Kelto_Font_System::GetDefaultFontHandle());
    if (!pxFont)
        return false;
    *pfHeight = pxFont->GetHeight() * pxFont->m_fScale * Platform_GetTextScale();
    return true;
}

void Kelto_CommandConsole_ScreenIO::Reset()
{
    if (m_iBackgroundTexture != -1)
        m_iBackgroundTexture = -2;
    m_iFont = -1;
    m_bDown = false;
    m_fPosY = 0.0f;
    m_fTargetPosY = 0.0f;
}

void Kelto_CommandConsole_ScreenIO::SetDown(bool bDown, bool bInstant)
{
    m_bDown = bDown;
    const float fScreenHeight = GetScreenHeight();
    m_fTargetPosY = bDown ? (DROPPED_HEIGHT < fScreenHeight ? DROPPED_HEIGHT : fScreenHeight) : 0.0f;
    if (bInstant)
        m_fPosY = m_fTargetPosY;
    if (bDown)
        m_bShowInputLine = true;
}

void Kelto_CommandConsole_ScreenIO::ShowRecentLines(u32 uNumLines, bool bInstant)
{
    float fFontHeight = 0.0f;
    if (!GetFontHeight(&fFontHeight))
        return;
    m_bDown = false;
    m_fTargetPosY = uNumLines ? static_cast<float>(uNumLines) * fFontHeight * m_fFontScale + 2.0f : 0.0f;
    if (bInstant)
        m_fPosY = m_fTargetPosY;
    if (uNumLines)
        m_bShowInputLine = false;
}

void Kelto_CommandConsole_ScreenIO::Update()
{
    const float fScreenHeight = GetScreenHeight();
    if (m_fTargetPosY > fScreenHeight)
        m_fTargetPosY = fScreenHeight;
    const float fFrameTime = Kelto_Timers::GetFrameTime();
    const float fStep = PIXELS_PER_SECOND * fFrameTime;
    if (m_fPosY < m_fTargetPosY)
        m_fPosY = (m_fPosY + fStep < m_fTargetPosY) ? m_fPosY + fStep : m_fTargetPosY;
    else if (m_fPosY > m_fTargetPosY)
        m_fPosY = (m_fPosY - fStep > m_fTargetPosY) ? m_fPosY - fStep : m_fTargetPosY;
    if (m_fPosY <= 0.0f)
        return;
    if (m_fCursorShowTime == 0.0f)
    {
        KELTO_ASSERT(m_fTimeUntilNextBlink > 0.0f, "m_fTimeUntilNextBlink > 0.0f");
        m_fTimeUntilNextBlink -= fFrameTime;
        if (m_fTimeUntilNextBlink <= 0.0f)
        {
            m_fCursorShowTime = CURSOR_SHOWN_SECONDS;
            m_fTimeUntilNextBlink = 0.0f;
        }
    }
    else
    {
        m_fCursorShowTime -= fFrameTime;
        if (m_fCursorShowTime <= 0.0f)
        {
            m_fCursorShowTime = 0.0f;
            m_fTimeUntilNextBlink = CURSOR_HIDDEN_SECONDS;
        }
    }
}

void Kelto_CommandConsole_ScreenIO::Render()
{
    if (Kelto_Screenshot_System::IsCapturePending())
        return;
    // Waiting for the font system: the debug-variable columns of the selected path, drawn
    // first, with Kelto_Font_System::SelectFont, Kelto_Font_System::GetStringWidth and
    // Kelto_Font_System::PrintfW over screen-quad backgrounds.
    KELTO_ASSERT(m_fPosY >= 0.0f, "m_fPosY >= 0.0f");
    if (m_fPosY <= 0.0f)
        return;
    if (m_iBackgroundTexture == -2)
    {
        bool bIsNew = false;
        m_iBackgroundTexture = Kelto_Texture_Management::AddTexture("\\console\\consbk.dds", bIsNew);
        if (bIsNew)
            Kelto_Texture_Management::FlushNewTextures();
    }
    Kelto_Rect xScreen;
    Platform_GetScreenRectHook(&xScreen);
    const float fScreenHeight = xScreen.GetHeight() > 0.0f ? xScreen.GetHeight() : 1.0f;
    const float fShown = m_fPosY / fScreenHeight;
    Kelto_Primitive_Render_Quad xPanel;
    xPanel.m_iTexture = m_iBackgroundTexture;
    for (u32& ru : xPanel.m_auColours)
        ru = m_uBackgroundColour;
    xPanel.SetRectangle(0.0f, 0.0f, xScreen.GetWidth(), m_fPosY);
    xPanel.SetUVRectangle(0.0f, 1.0f - fShown, 1.0f, fShown);
    xPanel.Render(true);
    SelectConsoleFont();
    const float h = Kelto_Font_System::GetFontHeight() * m_fFontScale;
    const float b = Kelto_Font_System::GetCharWidth(u' ', m_fFontScale);
    const float fX = m_fBorder * b;
    float y = m_fPosY - (2.0f + h);
    if (m_fPosY < 2.0f)
        return;
    if (m_bShowInputLine)
    {
        const Kelto_UnicodeChar* wszInput = nullptr;
        u32 uCursor = 0;
        Kelto_CommandConsole::GetInputLine(&wszInput, &uCursor);
        Kelto_Font_System::PrintfW(fX, y, m_fFontScale, 0xFFFFFFFF, 0x1002, u"> %s", wszInput ? wszInput : u"");
        if (m_fCursorShowTime != 0.0f)
        {
            const float fCursorX = fX + Kelto_Font_System::GetStringWidth(u"> ", m_fFontScale) +
                                   Kelto_Font_System::GetStringWidth(wszInput ? wszInput : u"", m_fFontScale, uCursor);
            Kelto_Font_System::PrintfW(fCursorX, y, m_fFontScale, 0xFFEF2222, 2, u"|");
        }
    }
    const Kelto_UnicodeChar* const* pwszLines = nullptr;
    u32 uOldest = 0;
    u32 uNumLines = 0;
    Kelto_CommandConsole::GetOutputLines(&pwszLines, &uOldest, &uNumLines, nullptr);
    if (uNumLines == 0 || !pwszLines)
        return;
    const u32 uRing = 128;
    u32 i = (uOldest + m_uFirstLineToDisplay + (uNumLines < VIEW_LINES ? uNumLines : VIEW_LINES) - 1) % uRing;
    if (m_bShowInputLine)
        y -= 2.0f * h;
    while (y >= 0.0f)
    {
        // Ring lines are the console's output, drawn as they stand (flag 0x1000 is off).
        if (pwszLines[i])
            Kelto_Font_System::PrintfW(fX, y, m_fFontScale, 0xFFFFFFFF, 2, pwszLines[i]);
        if (i == uOldest)
            break;
        i = i == 0 ? uRing - 1 : i - 1;
        y -= h;
    }
}

void Kelto_CommandConsole_ScreenIO::SelectConsoleFont()
{
    while (m_iFont == -1 && m_pszFontName)
    {
        m_iFont = Kelto_Font_System::FindFontInternal(m_pszFontName);
        if (m_iFont == -1)
            m_pszFontName = nullptr;
    }
    if (m_iFont != -1)
        Kelto_Font_System::SelectFont(m_iFont);
    else
        Kelto_Font_System::SelectDefaultFont();
}

void Kelto_CommandConsole_ScreenIO::Scroll(bool bTowardsNewest, bool)
{
    u32 uNumLines = 0;
    Kelto_CommandConsole::GetOutputLines(nullptr, nullptr, &uNumLines, nullptr);
    const u32 uLastForFirst = uNumLines <= VIEW_LINES ? 0 : uNumLines - VIEW_LINES;
    if (bTowardsNewest)
    {
        KELTO_ASSERT(m_uFirstLineToDisplay <= uLastForFirst, "m_uFirstLineToDisplay <= uLastForFirst");
        m_uFirstLineToDisplay =
            m_uFirstLineToDisplay + SCROLL_LINES < uLastForFirst ? m_uFirstLineToDisplay + SCROLL_LINES : uLastForFirst;
    }
    else
        m_uFirstLineToDisplay = m_uFirstLineToDisplay > SCROLL_LINES ? m_uFirstLineToDisplay - SCROLL_LINES : 0;
}

bool Kelto_CommandConsole_ScreenIO::SetFont(int iFont)
{
    const bool bFontExists = Kelto_Font_System::GetFont(iFont) != nullptr;
    if (iFont != -1 && bFontExists)
    {
        m_iFont = iFont;
        return true;
    }
    KELTO_ASSERT(false, "invalid font handle");
    return false;
}

void Kelto_CommandConsole_ScreenIO::SetFontByName(const char* szName)
{
    m_pszFontName = szName;
    m_iFont = -1;
}

const Kelto_UnicodeChar* Kelto_CommandConsole_ScreenIO::FitLine(const Kelto_UnicodeChar* wszText)
{
    SelectConsoleFont();
    // Without a font nothing measures: the console's own limit of 127 characters cuts the line.
    if (!Kelto_Font_System::GetCurrentFont())
        return wszText + Kelto_StringUtil::Length_Wide(wszText);
    Kelto_Rect xScreen;
    Platform_GetScreenRectHook(&xScreen);
    const float fWidth = xScreen.GetWidth() - 2.0f * m_fBorder * Kelto_Font_System::GetCharWidth(u' ', m_fFontScale);
    float fLineWidth = 0.0f;
    s32 iWords = 0;
    return Kelto_Font_System::BreakLineScaled(wszText, fWidth, m_fFontScale, &fLineWidth, &iWords);
}

void Kelto_CommandConsole_ScreenIO::DumpDebugVariableTree()
{
    static const char szPath[] = "logfiles\\DVSTree.txt";
    Kelto_LogFile_Open(szPath);
    for (const Kelto_DebugVariableSystem::Item* pxItem = Kelto_DebugVariableSystem::GetFirstItem(); pxItem;
         pxItem = pxItem->m_pxNext)
        Kelto_LogFile_Printf(szPath, "%S\n", pxItem->GetPath());
}
