/*
 * Draws an audio debugging overlay from one shared DebugModule, which the console variables, the
 * setters and the mode commands all write to. Render compares the wanted visibility with the last
 * one it saw, sets up the drawing context, frames a panel for the current page, then either writes
 * the text itself through a PageCursor or passes the content corners to the sound system that owns
 * the page. Initialise has to run first, because the drawing category and the screen margins are
 * zero until then. Platform figures come through a pair of replaceable hooks, and colours take
 * their alpha from the shared opacity.
 */
#include "kelto/independent/sound/kelto_audiodebug.h"
#include "kelto/independent/sound/kelto_dialogue_system.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/rendering/kelto_primitiverender.h"
#include "kelto/independent/sound/kelto_audio_reverb.h"
#include "kelto/independent/sound/kelto_audio_system.h"
#include "kelto/independent/sound/kelto_dynamic_music_system.h"
#include "kelto/independent/sound/kelto_sound_mixer.h"
#include "kelto/independent/sound/kelto_soundevent_system.h"
#include "kelto/independent/sound/kelto_streamingbackgroundsound.h"

namespace
{
// The screen size the program fixes at start-up, until the GUI menu reports its own.
const float fSCREEN_WIDTH = 800.0f;
const float fSCREEN_HEIGHT = 600.0f;

// The console server's platform has no audio device: no statistics and no streams.
void NoStatistics(Kelto_AudioDebug_Statistics&) {}
bool NoStreamName(u32, char*, u32) { return false; }
// Both entries are filled, because the pages call through them without a null test. A replacement
// set must fill both as well.
const Kelto_AudioDebug_PlatformHooks s_xPlatformHooks = {&NoStatistics, &NoStreamName};

// The debug text grid.
const float fCELL = 10.0f;
const float fLINE = 14.0f;
const float fPANEL_BORDER = 5.0f;
// One text line plus a border above and below: 14 + 2 * 5 = 24 units.
const float fTITLE_BAR = fLINE + 2.0f * fPANEL_BORDER;

// These four hold red, green and blue with an empty top byte, so that DrawPanel can OR the current
// alpha into them.
const u32 uPANEL_RGB = 0x32353Du;
const u32 uTITLE_BAR_RGB = 0x505563u;
const u32 uFRAME_RGB = 0x141310u;
const u32 uTITLE_RGB = 0x9FAAC7u;

// The whole state of the overlay. The console holds the addresses of bVisible and fOpacity, so
// these may change between any two frames without a setter being called.
struct DebugModule
{
    const Kelto_AudioDebug_PlatformHooks* pxPlatform = &s_xPlatformHooks;
    bool bVisible = false;
    // The visibility Render acted on last; a difference from bVisible marks the frame in which the
    // category must be switched.
    bool bLastVisible = false;
    float fOpacity = 0.9f;
    u32 uPage = Kelto_AudioDebug::PAGE_OVERVIEW;
    u32 uCategory = 0;
    // Distance from the screen edges, zero until Initialise derives it from the screen size.
    float fMarginX = 0.0f;
    float fMarginY = 0.0f;
};

DebugModule& Module()
{
    // Built on first call and kept at one address for the life of the program, which the pointers
    // given to the console depend on.
    static DebugModule s_xModule;
    return s_xModule;
}

// Packs alpha into the top byte above the given RGB. With opacity 0.9 and weight 1.0 the product
// is about 229.5, cut to 229 (0xE5), so 0xADA9A1 becomes 0xE5ADA9A1. Clamping before the cast
// keeps a large weight from spilling out of the byte.
u32 Colour(u32 uRGB, float fWeight)
{
    const float fAlpha = Module().fOpacity * fWeight * 255.0f;
    const u32 uAlpha = fAlpha <= 0.0f ? 0u : (fAlpha >= 255.0f ? 255u : static_cast<u32>(fAlpha));
    return (uAlpha << 24) | (uRGB & 0xFFFFFFu);
}

// The console handler receives just a bool, which is ignored here, so the page number is fixed as
// a template argument and each command gets its own function. Choosing a mode also shows the
// overlay.
template <u32 PAGE> bool SetMode(bool)
{
    Kelto_AudioDebug::SetPage(PAGE);
    Module().bVisible = true;
    return true;
}

struct ModeCommand
{
    const Kelto_UnicodeChar* wszName;
    bool (*pfnHandler)(bool);
};
// Initialise registers one console command per row. A page that is to be chosen from the console
// needs a row here and a case in Render.
const ModeCommand s_axModes[] = {
    {u"Audio.DebugTool.Modes.Overview", &SetMode<Kelto_AudioDebug::PAGE_OVERVIEW>},
    {u"Audio.DebugTool.Modes.Event_List", &SetMode<Kelto_AudioDebug::PAGE_EVENT_LIST>},
    {u"Audio.DebugTool.Modes.Event_Draw", &SetMode<Kelto_AudioDebug::PAGE_EVENT_DRAW>},
    {u"Audio.DebugTool.Modes.Mixers", &SetMode<Kelto_AudioDebug::PAGE_MIXERS>},
    {u"Audio.DebugTool.Modes.Dynamic_Music", &SetMode<Kelto_AudioDebug::PAGE_DYNAMIC_MUSIC>},
    {u"Audio.DebugTool.Modes.Streaming_Background", &SetMode<Kelto_AudioDebug::PAGE_STREAMING_BACKGROUND>},
    {u"Audio.DebugTool.Modes.Occlusion", &SetMode<Kelto_AudioDebug::PAGE_OCCLUSION>},
    {u"Audio.DebugTool.Modes.Dialogue", &SetMode<Kelto_AudioDebug::PAGE_DIALOGUE>},
};

// The page's panel: top-left from its size, bottom-right at the margins.
void PanelCorners(float fWidth, float fHeight, bool bFullHeight, Kelto_Vector_2& rxTopLeft, Kelto_Vector_2& rxBottomRight)
{
    const DebugModule& m = Module();
    // With margins of 25, a 420 by 410 panel runs from (355, 165) to (775, 575). A full-height
    // panel starts at the top margin and ignores fHeight, which is why such pages pass 0.
    rxTopLeft = Kelto_Vector_2(fSCREEN_WIDTH - (fWidth + m.fMarginX),
                               bFullHeight ? m.fMarginY : fSCREEN_HEIGHT - (fHeight + m.fMarginY));
    rxBottomRight = Kelto_Vector_2(fSCREEN_WIDTH - m.fMarginX, fSCREEN_HEIGHT - m.fMarginY);
}

// Rounds to the nearest multiple of 10 by adding half a cell and dividing as integers: 355 gives
// 360 and 352 gives 350. Meant for on-screen, non-negative positions, since the casts cut towards
// zero.
float SnapX(float f) { return static_cast<float>(static_cast<s32>(static_cast<s32>(f + 5.0f) / 10) * 10); }
// The same rounding for 14-unit lines: 165 gives 172 / 14 = 12, so 168.
float SnapY(float f) { return static_cast<float>(static_cast<s32>(static_cast<s32>(f + 7.0f) / 14) * 14); }

void Text(float fX, float fY, u32 uColour, const char* szText)
{
    // The text goes through "%s" so that a percent sign in a file or track name is printed and not
    // read as a format.
    Kelto_Primitive_Render::DebugPrintf(Kelto_Vector_2(fX, fY), uColour, "%s", szText);
}

void Line(float fX0, float fY0, float fX1, float fY1, u32 uColour)
{
    Kelto_Primitive_Render::AddLine2DIfEnabled(Kelto_Vector_2(fX0, fY0), Kelto_Vector_2(fX1, fY1), uColour);
}

// Draws the frame of a page and moves the corners onto its content area: the top-left to the
// grid's left and the first line under the title bar, the bottom-right onto the grid.
void DrawPanel(Kelto_Vector_2& rxTopLeft, Kelto_Vector_2& rxBottomRight, const char* szPageName)
{
    // Black with the current alpha leaves just the alpha byte, ready to be combined with each RGB
    // constant.
    const u32 uAlpha = Colour(0, 1.0f);
    // The border is added outside the snapped corner, so text at the corner stays on the grid. The
    // overview's corners (355, 165) and (775, 575) give a frame from (355, 163) to (785, 579).
    const float fLeft = SnapX(rxTopLeft.x) - fPANEL_BORDER;
    const float fTop = SnapY(rxTopLeft.y) - fPANEL_BORDER;
    const float fRight = SnapX(rxBottomRight.x) + fPANEL_BORDER;
    const float fBottom = SnapY(rxBottomRight.y) + fPANEL_BORDER;
    const u32 uFrame = uAlpha | uFRAME_RGB;
    // The background is submitted before the title bar, lines and title that lie on top of it.
    Kelto_AudioDebug::DrawFilledRect(Kelto_Vector_2(fLeft, fTop), Kelto_Vector_2(fRight, fBottom), uAlpha | uPANEL_RGB);
    Kelto_AudioDebug::DrawFilledRect(Kelto_Vector_2(fLeft, fTop), Kelto_Vector_2(fRight, fTop + fTITLE_BAR),
                                     uAlpha | uTITLE_BAR_RGB);
    Line(fLeft, fTop + fTITLE_BAR, fRight, fTop + fTITLE_BAR, uFrame);
    Line(fLeft, fTop, fRight, fTop, uFrame);
    Line(fLeft, fBottom, fRight, fBottom, uFrame);
    Line(fLeft, fTop, fLeft, fBottom, uFrame);
    Line(fRight, fTop, fRight, fBottom, uFrame);
    char szTitle[128];
    std::snprintf(szTitle, sizeof(szTitle), "Audio Debug - %s", szPageName);
    Text(fLeft + fPANEL_BORDER, fTop + fPANEL_BORDER, uAlpha | uTITLE_RGB, szTitle);
    // Adding half a line before snapping moves the content clear of the title bar. With a frame
    // top of 163 this is 163 + 24 + 7 = 194, which snaps to 196.
    rxTopLeft = Kelto_Vector_2(SnapX(rxTopLeft.x), SnapY(fTop + fTITLE_BAR + 7.0f));
    rxBottomRight = Kelto_Vector_2(SnapX(rxBottomRight.x), SnapY(rxBottomRight.y));
}

// A page's panel drawn; the corners its owner draws into: the content's top-left (one cell
// right and one line below the panel's) and the panel's bottom-right.
void BeginPage(float fWidth, float fHeight, bool bFullHeight, const char* szName, Kelto_Vector_2& rxTopLeft,
               Kelto_Vector_2& rxBottomRight)
{
    PanelCorners(fWidth, fHeight, bFullHeight, rxTopLeft, rxBottomRight);
    DrawPanel(rxTopLeft, rxBottomRight, szName);
    // The inset is applied to the top-left alone. Page code must therefore keep its own distance
    // from the right edge, as PageCursor does by counting cells back from fRight.
    rxTopLeft = Kelto_Vector_2(rxTopLeft.x + fCELL, rxTopLeft.y + fLINE);
}

// The overview's writing position inside its panel.
struct PageCursor
{
    float fLeft;
    float fRight;
    // Top of the next line to be written; printing moves it down, so the order of calls is the
    // order on screen.
    float fY;

    void Print(u32 uColour, const char* szText)
    {
        Text(fLeft, fY, uColour, szText);
        fY += fLINE;
    }
    void Heading(const char* szText)
    {
        const u32 uColour = Kelto_AudioDebug::GetHeadingColour();
        Text(fLeft, fY, uColour, szText);
        // The underline sits 16.8 units below the heading's top, inside the two lines (28 units)
        // that a heading takes up.
        const float fLineY = fY + 1.2f * fLINE;
        Line(fLeft, fLineY, fRight - 2.0f * fCELL, fLineY, uColour);
        fY += 2.0f * fLINE;
    }
    // On the line just printed.
    void Bar(float fFraction)
    {
        // Print has already moved fY on, so the bar steps back one line and must follow the Print
        // it belongs to. It is eight cells wide and ends two cells from the right edge, level with
        // the heading underline.
        const float fX = fRight - 10.0f * fCELL;
        const float fY0 = fY - fLINE + 1.0f;
        const float fY1 = fY - fLINE + 12.0f;
        Kelto_AudioDebug::DrawFilledRect(Kelto_Vector_2(fX, fY0), Kelto_Vector_2(fX + 8.0f * fCELL, fY1),
                                         Kelto_AudioDebug::GetHeadingColour());
        // The filled part is drawn over the backing bar, its width scaled directly by fFraction,
        // which is expected to lie between 0 and 1.
        Kelto_AudioDebug::DrawFilledRect(Kelto_Vector_2(fX, fY0), Kelto_Vector_2(fX + 8.0f * fCELL * fFraction, fY1),
                                         Kelto_AudioDebug::GetTextColour());
    }
};

// The attribute lets the compiler check the arguments from the fourth on against the format in the
// third.
void Printf(PageCursor& rxCursor, u32 uColour, const char* szFormat, ...) __attribute__((format(printf, 3, 4)));
void Printf(PageCursor& rxCursor, u32 uColour, const char* szFormat, ...)
{
    // Longer lines are cut at 255 characters plus the terminator.
    char szText[256];
    va_list xArgs;
    va_start(xArgs, szFormat);
    std::vsnprintf(szText, sizeof(szText), szFormat, xArgs);
    va_end(xArgs);
    rxCursor.Print(uColour, szText);
}

// Used by both the overview and the event draw page, so the two show the same counts in the same
// form.
void PrintActiveEvents(PageCursor& rxCursor)
{
    u32 uActive = 0, uMaximum = 0;
    Kelto_SoundEvent_System::GetActiveEventCounts(&uActive, &uMaximum);
    Printf(rxCursor, Kelto_AudioDebug::GetTextColour(), "Active events:       %u of %u", uActive, uMaximum);
}

void DrawOverview()
{
    Kelto_Vector_2 xTopLeft, xBottomRight;
    // Five headings of 28 units and ten lines of 14 take 280 units. Starting at 210 they end at
    // 490, above the panel's bottom at 574, which leaves room for six more lines before the height
    // must grow.
    BeginPage(420.0f, 410.0f, false, "Overview", xTopLeft, xBottomRight);
    PageCursor c{xTopLeft.x, xBottomRight.x, xTopLeft.y};
    const u32 uValue = Kelto_AudioDebug::GetTextColour();

    Kelto_AudioDebug_Statistics xStatistics;
    Module().pxPlatform->pfGetStatistics(xStatistics);
    // The hook fills a fixed array, so the end is terminated here before printing. The array has
    // one element more than the constant, which makes this index its last.
    xStatistics.m_szDescription[KELTO_AUDIODEBUG_DESCRIPTION_CHARS] = 0;
    c.Heading(xStatistics.m_szDescription);
    Printf(c, uValue, "Channels:           %u", xStatistics.m_uChannels);
    Printf(c, uValue, "Active voices:      %u", xStatistics.m_uActiveVoices);
    Printf(c, uValue, "Active streams:     %u", xStatistics.m_uActiveStreams);

    c.Heading("Sound Events");
    PrintActiveEvents(c);

    c.Heading("Streaming Background Sounds");
    for (u32 u = 0; u < 2; ++u)
    {
        // Zeroed, as is the fraction, so a call that writes nothing gives a blank line and an
        // empty bar.
        char szStream[128] = {};
        float fFraction = 0.0f;
        Kelto_StreamingBackgroundSound_System::GetDebugStreamInfo(u, szStream, &fFraction);
        c.Print(uValue, szStream);
        c.Bar(fFraction);
    }

    c.Heading("Dynamic Music");
    char szTrack[128] = {}, szTrigger[128] = {};
    // One size is passed for both buffers, so szTrack and szTrigger must stay equally long.
    Kelto_Dynamic_Music_System::GetStatusText(szTrack, szTrigger, sizeof(szTrack));
    c.Print(uValue, szTrack);
    c.Print(uValue, szTrigger);

    c.Heading("Misc");
    char szPreset[128] = {};
    Kelto_Sound_Mixer_System::GetTopPresetName(szPreset, sizeof(szPreset));
    Printf(c, uValue, "Mixer Preset: %s", szPreset);
    Kelto_Audio_Reverb xReverb;
    float fReverbLevel = 0.0f;
    Kelto_Audio_System::GetCurrentReverb(xReverb, fReverbLevel);
    if (xReverb.m_xName.IsEmpty())
        c.Print(uValue, "Reverb:       [None]");
    else
        Printf(c, uValue, "Reverb:       %s", xReverb.m_xName.GetString());
    // Belongs to the reverb line, which either branch above has just printed.
    c.Bar(fReverbLevel);

    // A listener placed by code rather than by a camera is shown where it stands.
    if (Kelto_Audio_System::GetNumberOfListeners() > 0 && !Kelto_Audio_System::GetListenerFollowsCamera(0))
    {
        Kelto_Vector_3 xPosition;
        Kelto_Matrix_3x3 xOrientation;
        if (Kelto_Audio_System::GetListenerTransform(&xPosition, &xOrientation, 0))
        {
            Kelto_Primitive_Render::AddSphereIfEnabled(xPosition, 0.1f, 0xFF33DD33u, 16, 8);
            // A short line from the sphere along one axis of the listener's orientation, drawn in
            // the world and not in the panel.
            Kelto_Primitive_Render::AddLineIfEnabled(xPosition, xPosition + xOrientation.GetColumn2() * 0.25f,
                                                     0xFFAADDAAu);
        }
    }
}

// The file name without its folders and extension.
void ShortFileName(const char* szPath, char* szBuffer, u32 uSize)
{
    // For "music/theme.v2.ogg" the start moves behind the slash and the last dot ends the name,
    // giving "theme.v2". The dot is searched for after the last separator, so a dot in a folder
    // name has no effect.
    const char* pcStart = szPath;
    for (const char* pc = szPath; *pc; ++pc)
        if (*pc == '\\' || *pc == '/')
            pcStart = pc + 1;
    const char* pcDot = std::strrchr(pcStart, '.');
    const u32 uLength = static_cast<u32>(pcDot ? pcDot - pcStart : std::strlen(pcStart));
    // The precision limits the copy to the part before the dot, and uSize cuts a long name and
    // still terminates it.
    std::snprintf(szBuffer, uSize, "%.*s", static_cast<int>(uLength), pcStart);
}

void DrawStreams()
{
    Kelto_Vector_2 xTopLeft, xBottomRight;
    BeginPage(32.0f * fCELL + 10.0f, 240.0f, false, "Streams", xTopLeft, xBottomRight);
    PageCursor c{xTopLeft.x, xBottomRight.x, xTopLeft.y};
    Kelto_AudioDebug_Statistics xStatistics;
    Module().pxPlatform->pfGetStatistics(xStatistics);
    for (u32 u = 0; u < xStatistics.m_uNumStreams; ++u)
    {
        char szPath[256] = {};
        // An index without a name is skipped and leaves no gap in the list.
        if (!Module().pxPlatform->pfGetStreamName(u, szPath, sizeof(szPath)))
            continue;
        szPath[sizeof(szPath) - 1] = 0;
        char szName[256];
        ShortFileName(szPath, szName, sizeof(szName));
        c.Print(Kelto_AudioDebug::GetTextColour(), szName);
    }
}

// Callback for the dynamic music page. pData must be the PageCursor that Render passes along with
// it, and the cursor carries the writing position from one line to the next.
void PrintMusicLine(const char* szLine, void* pData)
{
    PageCursor& rxCursor = *static_cast<PageCursor*>(pData);
    rxCursor.Print(Kelto_AudioDebug::GetTextColour(), szLine);
}
} // namespace

// The checks for existing names allow a second call without registering a variable or command
// twice. The category and margins are set again on each call, which is also how they come back
// after ResetModule.
void Kelto_AudioDebug::Initialise()
{
    DebugModule& m = Module();
    if (!Kelto_CommandConsole::FindVar(u"Audio.DebugTool.Visible"))
        Kelto_CommandConsole::AddVar_Bool(u"Audio.DebugTool.Visible", &m.bVisible);
    if (!Kelto_CommandConsole::FindVar(u"Audio.DebugTool.Opacity"))
        Kelto_CommandConsole::AddVar_Float(u"Audio.DebugTool.Opacity", &m.fOpacity, 0.05f, 1.0f);
    for (const ModeCommand& rxMode : s_axModes)
        if (!Kelto_CommandConsole::CmdExists(rxMode.wszName))
            Kelto_CommandConsole::AddCmd_Void(rxMode.wszName, rxMode.pfnHandler);
    m.uCategory = Kelto_Primitive_Render::RegisterDebugFlag("AudioDebug", true);
    // 800 / 32 and 600 / 24 both give a margin of 25.
    m.fMarginX = fSCREEN_WIDTH / 32.0f;
    m.fMarginY = fSCREEN_HEIGHT / 24.0f;
}

void Kelto_AudioDebug::Render()
{
    DebugModule& m = Module();
    // The category is switched just when the visibility changes, so a change made to it elsewhere
    // is not overridden each frame. Showing the overlay also turns debug drawing on; hiding it
    // disables this category alone.
    if (m.bVisible != m.bLastVisible)
    {
        Kelto_Primitive_Render::SetCategoryEnabled(m.uCategory, m.bVisible);
        if (m.bVisible)
            Kelto_Primitive_Render::SetActive(true);
    }
    m.bLastVisible = m.bVisible;
    // Placed after the switch above, so that the frame that hides the overlay still disables the
    // category.
    if (!m.bVisible)
        return;
    // The rectangles, lines and text below are drawn under this category. ResetContext at the end
    // undoes it, so a page must leave the switch with break and not with return.
    Kelto_Primitive_Render::SetDrawParameters(0.0f, m.uCategory, false);
    Kelto_Vector_2 xTopLeft, xBottomRight;
    switch (m.uPage)
    {
    case PAGE_OVERVIEW:
        DrawOverview();
        break;
    case PAGE_EVENT_LIST:
        BeginPage(0.38f * fSCREEN_WIDTH, 0.0f, true, "Sound Event List", xTopLeft, xBottomRight);
        Kelto_SoundEvent_System::RenderDebugPage(xTopLeft, xBottomRight);
        break;
    case PAGE_EVENT_DRAW:
    {
        BeginPage(340.0f, 80.0f, false, "Sound Event Draw", xTopLeft, xBottomRight);
        PageCursor c{xTopLeft.x, xBottomRight.x, xTopLeft.y};
        PrintActiveEvents(c);
        Kelto_SoundEvent_System::RenderInstanceMarkers();
        break;
    }
    case PAGE_MIXERS:
        BeginPage(480.0f, 480.0f, false, "Mixers", xTopLeft, xBottomRight);
        Kelto_Sound_Mixer_System::RenderDebug(xTopLeft.x, xTopLeft.y, xBottomRight.x, xBottomRight.y);
        break;
    case PAGE_DYNAMIC_MUSIC:
    {
        BeginPage(340.0f, 520.0f, false, "Dynamic Music", xTopLeft, xBottomRight);
        PageCursor c{xTopLeft.x, xBottomRight.x, xTopLeft.y};
        // The music system produces the lines and PrintMusicLine places them, with c living until
        // the call returns.
        Kelto_Dynamic_Music_System::DrawDebugPage(&PrintMusicLine, &c);
        break;
    }
    case PAGE_STREAMING_BACKGROUND:
        BeginPage(340.0f, 380.0f, false, "Background Sounds", xTopLeft, xBottomRight);
        Kelto_StreamingBackgroundSound_System::RenderDebug(xTopLeft.x, xTopLeft.y, xBottomRight.x, xBottomRight.y);
        break;
    case PAGE_STREAMS:
        DrawStreams();
        break;
    case PAGE_OCCLUSION:
        BeginPage(340.0f, 200.0f, false, "Occlusion", xTopLeft, xBottomRight);
        Kelto_Audio_System::RenderOcclusionDebugPage(xTopLeft.x, xTopLeft.y);
        break;
    case PAGE_DIALOGUE:
        BeginPage(340.0f, 0.0f, true, "Dialogue", xTopLeft, xBottomRight);
        Kelto_Dialogue_System::RenderDebug(xTopLeft, xBottomRight);
        break;
    // PAGE_NONE ends here: the overlay counts as visible but draws no panel.
    default:
        break;
    }
    Kelto_Primitive_Render::ResetContext();
}

void Kelto_AudioDebug::DrawFilledRect(const Kelto_Vector_2& xTopLeft, const Kelto_Vector_2& xBottomRight, u32 uColour)
{
    Kelto_Primitive_Render::AddRectangleIfEnabled(xTopLeft, xBottomRight, uColour);
}

void Kelto_AudioDebug::SetPlatformHooks(const Kelto_AudioDebug_PlatformHooks* pxHooks)
{
    // The pointer is kept and the hooks are not copied, so they must outlive their use here.
    Module().pxPlatform = pxHooks ? pxHooks : &s_xPlatformHooks;
}

bool Kelto_AudioDebug::IsVisible() { return Module().bVisible; }
void Kelto_AudioDebug::SetVisible(bool bVisible) { Module().bVisible = bVisible; }
float Kelto_AudioDebug::GetOpacity() { return Module().fOpacity; }
u32 Kelto_AudioDebug::GetPage() { return Module().uPage; }

void Kelto_AudioDebug::SetPage(u32 uPage)
{
    if (uPage < NUM_PAGES)
        Module().uPage = uPage;
}

u32 Kelto_AudioDebug::GetCategoryHash() { return Module().uCategory; }
float Kelto_AudioDebug::GetHorizontalMargin() { return Module().fMarginX; }
float Kelto_AudioDebug::GetVerticalMargin() { return Module().fMarginY; }
u32 Kelto_AudioDebug::GetTextColour(float fWeight) { return Colour(0xFFE8D1u, fWeight); }
u32 Kelto_AudioDebug::GetHeadingColour(float fWeight) { return Colour(0xADA9A1u, fWeight); }

// Assigns defaults in place, so the addresses held by the console stay valid. The category and
// margins fall back to zero and the default hooks return, so Initialise must run again before
// rendering.
void Kelto_AudioDebug::ResetModule() { Module() = DebugModule(); }
