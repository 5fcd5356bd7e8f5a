#include "kelto/independent/sound/kelto_audiodebug.h"
#include "kelto/independent/sound/kelto_dialogue_system.h"

#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/rendering/kelto_primitiverender.h"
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

struct DebugModule
{
    bool bVisible = false;
    bool bLastVisible = false;
    float fOpacity = 0.9f;
    u32 uPage = Kelto_AudioDebug::PAGE_OVERVIEW;
    u32 uCategory = 0;
    float fMarginX = 0.0f;
    float fMarginY = 0.0f;
};

DebugModule& Module()
{
    static DebugModule s_xModule;
    return s_xModule;
}

u32 Colour(u32 uRGB, float fWeight)
{
    const float fAlpha = Module().fOpacity * fWeight * 255.0f;
    const u32 uAlpha = fAlpha <= 0.0f ? 0u : (fAlpha >= 255.0f ? 255u : static_cast<u32>(fAlpha));
    return (uAlpha << 24) | (uRGB & 0xFFFFFFu);
}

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
    rxTopLeft = Kelto_Vector_2(fSCREEN_WIDTH - (fWidth + m.fMarginX),
                               bFullHeight ? m.fMarginY : fSCREEN_HEIGHT - (fHeight + m.fMarginY));
    rxBottomRight = Kelto_Vector_2(fSCREEN_WIDTH - m.fMarginX, fSCREEN_HEIGHT - m.fMarginY);
}

void IgnoreLine(const char*, void*) {}
} // namespace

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
    m.fMarginX = fSCREEN_WIDTH / 32.0f;
    m.fMarginY = fSCREEN_HEIGHT / 24.0f;
}

void Kelto_AudioDebug::Render()
{
    DebugModule& m = Module();
    if (m.bVisible != m.bLastVisible)
        Kelto_Primitive_Render::SetCategoryEnabled(m.uCategory, m.bVisible);
    m.bLastVisible = m.bVisible;
    if (!m.bVisible)
        return;
    Kelto_Vector_2 xTopLeft, xBottomRight;
    switch (m.uPage)
    {
    case PAGE_EVENT_LIST:
        PanelCorners(0.38f * fSCREEN_WIDTH, 0.0f, true, xTopLeft, xBottomRight);
        Kelto_SoundEvent_System::RenderDebugPage(xTopLeft, xBottomRight);
        break;
    case PAGE_EVENT_DRAW:
        Kelto_SoundEvent_System::RenderInstanceMarkers();
        break;
    case PAGE_MIXERS:
        PanelCorners(480.0f, 480.0f, false, xTopLeft, xBottomRight);
        Kelto_Sound_Mixer_System::RenderDebug(xTopLeft.x, xTopLeft.y, xBottomRight.x, xBottomRight.y);
        break;
    case PAGE_DYNAMIC_MUSIC:
        Kelto_Dynamic_Music_System::DrawDebugPage(&IgnoreLine, nullptr);
        break;
    case PAGE_OCCLUSION:
        PanelCorners(340.0f, 200.0f, false, xTopLeft, xBottomRight);
        Kelto_Audio_System::RenderOcclusionDebugPage(xTopLeft.x, xTopLeft.y);
        break;
    case PAGE_STREAMING_BACKGROUND:
        PanelCorners(340.0f, 380.0f, false, xTopLeft, xBottomRight);
        Kelto_StreamingBackgroundSound_System::RenderDebug(xTopLeft.x, xTopLeft.y, xBottomRight.x, xBottomRight.y);
        break;
    case PAGE_DIALOGUE:
        PanelCorners(340.0f, 0.0f, true, xTopLeft, xBottomRight);
        Kelto_Dialogue_System::RenderDebug(xTopLeft, xBottomRight);
        break;
    default:
        break;
    }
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

void Kelto_AudioDebug::ResetModule() { Module() = DebugModule(); }
