// The traffic statistics display: a bar panel per key or machine (modes 1 to
// 14) or a scrolling frame graph (mode 0). Nothing in the server's frame
// sequence draws it; it only reads the statistics and writes back the graph
// width that bounds the frame history.

#include <cmath>

#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_debugtext.h"
#include "kelto/independent/network/kelto_netdebug_internal.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/rendering/kelto_primitive_render_quad.h"
#include "kelto/independent/rendering/kelto_render.h"
#include "kelto/pc-cli/core/kelto_platform_enginehooks.h"
#include "kelto/independent/rendering/kelto_font.h"

namespace
{
void ScreenSize(f32& rfWidth, f32& rfHeight)
{
    Kelto_Rect xScreen;
    Platform_GetScreenRectHook(&xScreen);
    rfWidth = xScreen.GetWidth();
    rfHeight = xScreen.GetHeight();
}

void RenderPanel()
{
    Kelto_NetDebug_State& s = Kelto_NetDebug_GetState();
    Kelto_Primitive_Render_Quad xPanel;
    for (u32& ru : xPanel.m_auColours)
        ru = 0x7f000000u;
    xPanel.SetRectangle((f32)s.aiPanel[0], (f32)s.aiPanel[1], (f32)(s.aiPanel[2] - s.aiPanel[0]),
                        (f32)(s.aiPanel[3] - s.aiPanel[1]));
    xPanel.Render(true);
    // The status line, right-aligned on the first text row; the machine modes log no messages.
    const bool bMachineMode = s.uDisplayMode >= 12 && s.uDisplayMode <= 14;
    const char* szReceived = bMachineMode ? "N/A" : (Kelto_Network::IsLoggingReceivedMessages() ? "Y" : "N");
    const char* szSent = bMachineMode ? "N/A" : (Kelto_Network::IsLoggingSentMessages() ? "Y" : "N");
    Kelto_DebugText_Printf((s.aiPanel[2] - 32) / 10, (s.aiPanel[1] + 32) / 14, 0xFFFFFFFFu, KELTO_DEBUGTEXT_RIGHT_ALIGN,
                           "Lvl:%d/3, Recv:%s Sent:%s Type:%s", (int)Kelto_Network::GetMsgLogLevel(), szReceived, szSent,
                           Kelto_NetDebug::GetTransportType() == 1 ? "TCP" : "UDP");
    if (s.uDisplayMode >= KELTO_NETDEBUG_NUM_DISPLAY_MODES)
    {
        KELTO_ASSERT(false, "Bad stats display mode.");
        return;
    }
    // Waiting for the primitive renderer: Kelto_Primitive_Render::AddLine() of the scale header and one
    // bar per active key (modes 1 to 4 and 7 to 10), per key's mean size (modes 5 and 6) or per machine
    // (modes 11 to 14), which the font system's debug text labels with them.
    Kelto_Render::End2D();
}

void RenderGraph()
{
    Kelto_NetDebug_State& s = Kelto_NetDebug_GetState();
    const s32 iSavedFont = Kelto_Font_System::GetCurrentFontHandle();
    Kelto_Font_System::SelectDefaultFont();
    f32 fScreenWidth = 0.0f;
    f32 fScreenHeight = 0.0f;
    ScreenSize(fScreenWidth, fScreenHeight);
    f32 fWidth = fScreenWidth * s.afLayout[2];
    if (s.bShowKey)
        fWidth *= 0.9f;
    s.iGraphWidth = (s32)std::lrint(fWidth);
    // Waiting for the primitive renderer: Kelto_Primitive_Render::AddLine() of the frame and axes, the
    // key, one vertical line per sample of the frame history, the bytes-per-second and guaranteed lines
    // and the tracked messages' stacked bytes, which the font system's debug text labels with them
    // ("Guaranteed %d", "Peak %d").
    Kelto_Render::End2D();
    if (iSavedFont != KELTO_INVALID_HANDLE)
        Kelto_Font_System::SelectFont(iSavedFont);
    (void)fScreenHeight;
}
} // namespace

void Kelto_NetDebug::Render()
{
    const Kelto_NetDebug_State& s = Kelto_NetDebug_GetState();
    if (!s.bEnabled)
        return;
    if (s.uDisplayMode != 0)
        RenderPanel();
    else
        RenderGraph();
}
