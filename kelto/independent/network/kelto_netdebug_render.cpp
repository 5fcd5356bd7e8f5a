// The traffic statistics display: a bar panel per key or machine (modes 1 to
// 14) or a scrolling frame graph (mode 0). Nothing in the server's frame
// sequence draws it; it only reads the statistics and writes back the graph
// width that bounds the frame history.

#include <algorithm>
#include <cmath>

#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_debugtext.h"
#include "kelto/independent/network/kelto_netdebug_internal.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/network/kelto_netutilities.h"
#include "kelto/independent/network/kelto_reliablesocket.h"
#include "kelto/independent/collections/kelto_collection_vector.h"
#include "kelto/independent/rendering/kelto_primitive_render_quad.h"
#include "kelto/independent/rendering/kelto_primitiverender.h"
#include "kelto/independent/rendering/kelto_render.h"
#include "kelto/pc-cli/core/kelto_platform_enginehooks.h"
#include "kelto/independent/rendering/kelto_font.h"
#include "kelto/independent/core/kelto_printf.h"

namespace
{
// The two references are only outputs: the rectangle the platform hook fills in supplies both, so
// the size is fetched afresh on each call and a resized window is followed at the next draw.
void ScreenSize(f32& rfWidth, f32& rfHeight)
{
    Kelto_Rect xScreen;
    Platform_GetScreenRectHook(&xScreen);
    rfWidth = xScreen.GetWidth();
    rfHeight = xScreen.GetHeight();
}

// The colours are packed as ARGB with alpha in the top byte, so 0x7f at the front is about half
// transparent and 0xff is solid.
const u32 PANEL_WHITE = 0xffffffffu;
const u32 PANEL_GREY = 0xffaaaaaau;
const u32 PANEL_SHADOW = 0x7f000000u;
const u32 PANEL_GRID = 0x7fffffffu;
const u32 PANEL_TARGET = 0xffffff00u;
// GraphKey prints its captions in the same GRAPH_ colours that GraphSamples draws with, so
// changing a constant here keeps the key and the curves in step.
const u32 GRAPH_AXES = 0xff00ff00u;
const u32 GRAPH_WRITE_MARKER = 0xf0ffffffu;
const u32 GRAPH_FRAME_TOTAL = 0xc0108010u;
const u32 GRAPH_BYTES_PER_SECOND = 0xc0ff8000u;
const u32 GRAPH_GUARANTEED = 0xc0ff0000u;
const f32 TARGET_KILOBITS = 128.0f;
const f32 BAR_HEIGHT = 32.0f;
// One row is a 32 pixel bar plus a 10 pixel gap. The shadow falls 8 pixels below its bar, which
// leaves 2 pixels before the next one, so a smaller advance would let the rows touch. It is also
// exactly three text rows of 14.
const f32 ROW_ADVANCE = 42.0f;
// This has to equal the divisor in Row, so that adding one TEXT_ROW to a pixel position moves the
// text down by exactly one row.
const f32 TEXT_ROW = 14.0f;

void Line(f32 fX0, f32 fY0, f32 fX1, f32 fY1, u32 uARGB)
{
    Kelto_Primitive_Render::AddLine2DIfEnabled(Kelto_Vector_2(fX0, fY0), Kelto_Vector_2(fX1, fY1), uARGB);
}

void Rectangle(f32 fX0, f32 fY0, f32 fX1, f32 fY1, u32 uARGB)
{
    Kelto_Primitive_Render::AddRectangleIfEnabled(Kelto_Vector_2(fX0, fY0), Kelto_Vector_2(fX1, fY1), uARGB);
}

// Debug text is placed on a grid of cells 10 pixels wide and 14 high, while lines and rectangles
// use pixels. The fraction is dropped and the integer division then rounds down, so x = 404 lands
// in column 40 and text can start up to a cell before the position asked for.
int Column(f32 fPixels) { return (int)fPixels / 10; }
int Row(f32 fPixels) { return (int)fPixels / 14; }

// One drawing of the panel: the scale of the bars below the header and the running text row.
struct Panel
{
    // The first five fields have no defaults and are filled in this order by the braced
    // initialiser in RenderPanel, so reordering them would silently swap edges.
    f32 fLeft;
    f32 fTop;
    f32 fRight;
    f32 fBottom;
    // Header and each Bar move this down after drawing, so the order of the calls is the order on
    // the screen and no caller works out a row for itself.
    f32 fRow;
    // Both ends of the scale stay equal until Header sets them, and Fraction then gives 0, so a
    // Bar or X call made before Header would put every value at the left end.
    f32 fMin = 0.0f;
    f32 fMax = 0.0f;

    // The 384 pixels before the span hold the row labels and the printed values, and the 32 pixels
    // after it are a margin. The span has a positive width only when the panel is wider than 416
    // pixels.
    f32 SpanStart() const { return fLeft + 384.0f; }
    f32 SpanEnd() const { return fRight - 32.0f; }
    // The fraction of the scale a value fills, held to the span so a value past the maximum
    // cannot push the colour channels out of their byte.
    f32 Fraction(f32 fValue) const
    {
        // An empty scale, as when no traffic has been counted yet, would otherwise divide by zero.
        if (fMax <= fMin)
            return 0.0f;
        return std::clamp((fValue - fMin) / (fMax - fMin), 0.0f, 1.0f);
    }
    // With the panel from 0 to 1016 the span runs from 384 to 984, so on a scale of 0 to 128 the
    // value 64 gives 0.5 and lands at 684. Values outside the scale land on the nearer end of the
    // span.
    f32 X(f32 fValue) const { return SpanStart() + Fraction(fValue) * (SpanEnd() - SpanStart()); }

    // A negative period draws no period line.
    void Header(const char* szDescription, f32 fPeriod, f32 fScaleMin, f32 fScaleMax, const char* szUnits)
    {
        // The scale is stored here for all later Bar and X calls, so Header has to be the first
        // call on a Panel.
        fMin = fScaleMin;
        fMax = fScaleMax;
        Kelto_DebugText_Printf(Column(fLeft + 20.0f), Row(fRow), PANEL_WHITE, 0, "%s", szDescription);
        if (fPeriod >= 0.0f)
            Kelto_DebugText_Printf(Column(fLeft + 20.0f), Row(fRow + TEXT_ROW), PANEL_WHITE, 0, "Period: %.2fs",
                                   (double)fPeriod);
        Kelto_DebugText_Printf(Column(SpanStart()), Row(fRow), PANEL_WHITE, 0, "%2.2f %s", (double)fMin, szUnits);
        Kelto_DebugText_Printf(Column(SpanEnd()), Row(fRow), PANEL_WHITE, KELTO_DEBUGTEXT_RIGHT_ALIGN, "%2.2f %s",
                               (double)fMax, szUnits);
        // Below the header text fRow is the top of the grid lines, and 10 pixels further down the
        // first bar starts. A header at y = 132 therefore has its grid at 174 and its first bar at
        // 184.
        fRow += ROW_ADVANCE;
        const f32 fSpan = SpanEnd() - SpanStart();
        // The lines divide the span into quarters of the scale and run down to 32 pixels above the
        // panel's lower edge, however many bars follow.
        for (f32 fAt : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f})
            Line(SpanStart() + fAt * fSpan, fRow, SpanStart() + fAt * fSpan, fBottom - 32.0f, PANEL_GRID);
        fRow += 10.0f;
    }

    // A marker of 0 or less draws none; a range (smallest to largest message) is drawn when given.
    void Bar(f32 fValue, f32 fMarker, const char* szLabel, u32 uLabelColour, const u32* puRange = nullptr)
    {
        const f32 fFill = Fraction(fValue);
        const f32 fEnd = X(fValue);
        // The shadow is drawn before the bar so that the bar covers it and only the offset edge of
        // 8 pixels shows.
        Rectangle(SpanStart() + 8.0f, fRow + 8.0f, fEnd + 8.0f, fRow + BAR_HEIGHT + 8.0f, PANEL_SHADOW);
        // The colour runs from green for an empty bar to red for a full one. A fill of 0.25 gives
        // red 63 and green 191. The shifts below rely on both staying within 0 to 255, which the
        // clamp in Fraction ensures.
        const u32 uRed = (u32)(fFill * 255.0f);
        const u32 uGreen = (u32)((1.0f - fFill) * 255.0f);
        Rectangle(SpanStart(), fRow, fEnd, fRow + BAR_HEIGHT, 0x7f000000u | (uRed << 16) | (uGreen << 8));
        // puRange points to two values, the smallest first. The band covers only the lower half of
        // the bar and is drawn after it, so the end of the bar itself stays visible in the upper
        // half.
        if (puRange)
        {
            const f32 fFrom = X((f32)puRange[0]);
            const f32 fTo = X((f32)puRange[1]);
            const f32 fBandTop = fRow + BAR_HEIGHT * 0.5f;
            Rectangle(fFrom + 8.0f, fBandTop + 8.0f, fTo + 8.0f, fRow + BAR_HEIGHT + 8.0f, PANEL_SHADOW);
            Rectangle(fFrom, fBandTop, fTo, fRow + BAR_HEIGHT, 0x7f7f7f7fu);
        }
        if (fMarker > 0.0f)
        {
            const f32 fFrom = X(fMarker);
            // The marker is 0.5 percent of the span wide, 3 pixels for a span of 600, and is cut
            // off at the end of the span so that it does not run into the margin.
            const f32 fTo = std::min(fFrom + 0.005f * (SpanEnd() - SpanStart()), SpanEnd());
            Rectangle(fFrom, fRow, fTo, fRow + BAR_HEIGHT, PANEL_WHITE);
            Kelto_DebugText_Printf(Column(fTo + 4.0f), Row(fRow), PANEL_WHITE, 0, "%2.2f", (double)fMarker);
        }
        Kelto_DebugText_Printf(Column(fLeft + 20.0f), Row(fRow), uLabelColour, 0, "%s", szLabel);
        // The number printed is the value as passed in, not the clamped fraction, so a bar that
        // has reached the end of the scale still shows its real figure.
        Kelto_DebugText_Printf(Column(SpanStart() - 8.0f), Row(fRow), uLabelColour, KELTO_DEBUGTEXT_RIGHT_ALIGN,
                               "%2.2f", (double)fValue);
        fRow += ROW_ADVANCE;
    }
};

// There are two periods, numbered 0 and 1, and the exclusive or picks the one that is not being
// counted now. The displays read that one because a period still filling would show figures that
// climb and drop back at each switch.
u32 CompletedPeriod(const Kelto_NetDebug_State& s) { return s.uCurrentPeriod ^ 1u; }

// Modes 1 to 4 and 7 to 10: one bar per key still active, against 1.1 times the largest all-time peak.
void RateBars(Panel& rxPanel, u32 uMode)
{
    const Kelto_NetDebug_State& s = Kelto_NetDebug_GetState();
    const Kelto_NetDebug_DisplayModeInfo& rxInfo = Kelto_NetDebug::GetDisplayModeInfo(uMode);
    // The scale type picks the matching entry of both peak arrays and the conversion in
    // GetScaledValue, so bar, marker and scale are all in the unit that the header prints.
    const u32 uScale = rxInfo.uScaleType;
    const Kelto_NetDebug_PacketStore& rxStore = Kelto_NetDebug::GetPacketStore(uMode);
    f32 fLargestPeak = 0.0f;
    // The scale comes from the whole store, including keys that get no bar below, so it does not
    // jump when a key goes quiet. The factor of 1.1 leaves headroom: a bar at the largest peak
    // fills about 91 percent of the span.
    for (u32 u = 0; u < rxStore.GetSize(); ++u)
        fLargestPeak = std::max(fLargestPeak, rxStore[u].xData.axPeak[uScale].fValue);
    rxPanel.Header(rxInfo.szDescription, s.fMonitorPeriod, 0.0f, 1.1f * fLargestPeak, rxInfo.szUnits);
    // Without any peak there is nothing to compare, and the header alone remains on the panel.
    if (rxPanel.fMax <= 0.0f)
        return;
    const u32 uCompleted = CompletedPeriod(s);
    const Kelto_NetDebug_KeyList& rxKeys = Kelto_NetDebug::GetKeyList(uMode);
    // The bars follow the order of the key list and not that of the store, and each key is looked
    // up again by value. A key without data, or whose recent peak has dropped to zero, takes no
    // row, so the rows below it close up.
    for (u32 u = 0; u < rxKeys.GetSize(); ++u)
    {
        const Kelto_NetDebug_PacketData* pxData = Kelto_NetDebug::FindPacketData(uMode, rxKeys[u]);
        if (!pxData || pxData->axRecentPeak[uScale].fValue <= 0.0f)
            continue;
        const char* szDescription = Kelto_NetDebug::GetKeyDescription(rxKeys[u], uMode);
        char szLabel[64];
        // An asterisk after the name marks guaranteed traffic, and the label colour passed to Bar
        // below separates stream entries from the others.
        Kelto_PrintfToBfr(szLabel, "%s%s", sizeof(szLabel), true, szDescription ? szDescription : "UNKNOWN",
                          pxData->bGuaranteed ? "*" : "");
        const f32 fValue =
            Kelto_NetDebug::GetScaledValue(uScale, pxData->axCounter[uCompleted], s.axPeriod[uCompleted]);
        rxPanel.Bar(fValue, pxData->axRecentPeak[uScale].fValue, szLabel, pxData->bStream ? PANEL_GREY : PANEL_WHITE);
    }
}

// Modes 5 and 6: each key's mean message size, with the range of its sizes when that is wide enough to see.
void SizeBars(Panel& rxPanel, u32 uMode)
{
    const Kelto_NetDebug_State& s = Kelto_NetDebug_GetState();
    const Kelto_NetDebug_DisplayModeInfo& rxInfo = Kelto_NetDebug::GetDisplayModeInfo(uMode);
    const u32 uCompleted = CompletedPeriod(s);
    // Mode 5 reads the store by message type, mode 6 the store by entity class.
    const u32 uStoreMode = uMode == 5 ? 1 : 2;
    const Kelto_NetDebug_PacketStore& rxStore = Kelto_NetDebug::GetPacketStore(uStoreMode);
    u32 uLargest = 0;
    // The scale is the largest single message of the completed period, without headroom, so the
    // key that sent it has a range band reaching the end of the span.
    for (u32 u = 0; u < rxStore.GetSize(); ++u)
        uLargest = std::max(uLargest, rxStore[u].xData.axCounter[uCompleted].uMaxSize);
    rxPanel.Header(rxInfo.szDescription, s.fMonitorPeriod, 0.0f, (f32)uLargest, rxInfo.szUnits);
    // This also protects the division by uLargest in the range test below.
    if (uLargest == 0)
        return;
    const Kelto_NetDebug_KeyList& rxKeys = Kelto_NetDebug::GetKeyList(uStoreMode);
    for (u32 u = 0; u < rxKeys.GetSize(); ++u)
    {
        const Kelto_NetDebug_PacketData* pxData = Kelto_NetDebug::FindPacketData(uStoreMode, rxKeys[u]);
        if (!pxData)
            continue;
        const Kelto_NetDebug_PacketCounter& rxCounter = pxData->axCounter[uCompleted];
        // A key that counted no message gets a mean of 0 instead of a division by zero.
        const f32 fMean = rxCounter.uCount ? (f32)rxCounter.uTotalBytes / (f32)rxCounter.uCount : 0.0f;
        // Small means are hidden relative to the largest message. With a threshold of 0.05 and a
        // largest message of 400 bytes, a key whose mean is below 20 bytes takes no row.
        if (fMean < s.fInactivityThreshold * (f32)uLargest)
            continue;
        const char* szName = uMode == 5 ? Kelto_NetDebug::GetMessageName(rxKeys[u])
                                        : Kelto_NetDebug::GetKeyDescription(rxKeys[u], uStoreMode);
        // A counter that saw no message keeps its minimum above its maximum: no range then.
        const u32 auRange[2] = {rxCounter.uMinSize, rxCounter.uMaxSize};
        // The order of the tests matters: the sizes are unsigned, so subtracting a minimum above
        // the maximum would wrap to a huge number and pass the width test.
        const bool bRange = rxCounter.uCount > 0 && rxCounter.uMaxSize >= rxCounter.uMinSize &&
                            (f32)(rxCounter.uMaxSize - rxCounter.uMinSize) / (f32)uLargest > s.fInactivityThreshold;
        rxPanel.Bar(fMean, 0.0f, szName ? szName : "UNKNOWN", PANEL_WHITE, bRange ? auRange : nullptr);
    }
}

// Each machine of the table that is still connected, with its slot number.
template <typename F> void ForEachLiveMachine(const Kelto_NetDebug_MachineTable& rxTable, F&& fnVisit)
{
    // The count is also held to the size of the array, so a larger uNumMachines cannot read past
    // it. The visitor gets the slot number and not a running count, so a machine keeps its label
    // when one before it disconnects.
    for (u32 u = 0; u < rxTable.uNumMachines && u < Kelto_NetDebug_MachineTable::MAX_MACHINES; ++u)
        if (rxTable.axMachines[u].bLive)
            fnVisit(u, rxTable.axMachines[u]);
}

// Mode 11: the total against the target bandwidth, then one bar per connected machine.
void BandwidthBars(Panel& rxPanel)
{
    const Kelto_NetDebug_State& s = Kelto_NetDebug_GetState();
    const Kelto_NetDebug_DisplayModeInfo& rxInfo = Kelto_NetDebug::GetDisplayModeInfo(11);
    Kelto_NetDebug_MachineTable xTable;
    const bool bTable = Kelto_NetDebug::ReadMachineTable(xTable, false);
    const f32 fAverage = Kelto_NetDebug::GetKilobits(xTable.fTotalSentBytesPerSec, xTable.fTotalReceivedBytesPerSec);
    const f32 fPeak =
        Kelto_NetDebug::GetKilobits(xTable.fPeakTotalSentBytesPerSec, xTable.fPeakTotalReceivedBytesPerSec);
    // The scale never ends below 1.1 times the target, so the target line is always on the panel.
    // At an average of 50 the scale ends at 140.8 and the line stands at 91 percent of the span;
    // at an average of 200 it ends at 220 and the line moves to 58 percent.
    rxPanel.Header(rxInfo.szDescription, Kelto_NetDebug::GetExternalMonitorPeriod(), 0.0f,
                   1.1f * std::max(TARGET_KILOBITS, fAverage), rxInfo.szUnits);
    // X depends on the scale that Header has just stored, so this cannot move above that call.
    const f32 fTargetX = rxPanel.X(TARGET_KILOBITS);
    Line(fTargetX, rxPanel.fRow, fTargetX, rxPanel.fBottom - 32.0f, PANEL_TARGET);
    rxPanel.Bar(fAverage, fPeak, "Average Total Bandwidth", PANEL_WHITE);
    if (!bTable)
        return;
    ForEachLiveMachine(xTable, [&](u32 u, const Kelto_NetDebug_MachineFigures& rxMachine) {
        // The stream layer's machines are known by their address; the table is in their order.
        char szLabel[64];
        if (s.eTransportType == KELTO_NETDEBUG_TRANSPORT_TCP && !s.pfnMachineReader)
            Kelto_PrintfToBfr(szLabel, "%s", sizeof(szLabel), true,
                              Kelto_NetUtilities::GetAddressString(Kelto_ReliableSocket::GetMachineAddress(u), 0));
        else
            Kelto_PrintfToBfr(szLabel, "Machine %d", sizeof(szLabel), true, (int)u);
        rxPanel.Bar(Kelto_NetDebug::GetKilobits(rxMachine.fSentBytesPerSec, rxMachine.fReceivedBytesPerSec),
                    Kelto_NetDebug::GetKilobits(rxMachine.fPeakSentBytesPerSec, rxMachine.fPeakReceivedBytesPerSec),
                    szLabel, PANEL_GREY);
    });
}

// Modes 12 to 14: latency, loss or outgoing buffer use per connected machine.
void MachineBars(Panel& rxPanel, u32 uMode)
{
    const Kelto_NetDebug_DisplayModeInfo& rxInfo = Kelto_NetDebug::GetDisplayModeInfo(uMode);
    Kelto_NetDebug_MachineTable xTable;
    const bool bTable = Kelto_NetDebug::ReadMachineTable(xTable, false);
    // The scales are fixed, 1000 for mode 12 and 100 for the two percentages, so bars can be
    // compared from one frame to the next. The negative period leaves out the period line.
    rxPanel.Header(rxInfo.szDescription, -1.0f, 0.0f, uMode == 12 ? 1000.0f : 100.0f, rxInfo.szUnits);
    if (!bTable)
        return;
    ForEachLiveMachine(xTable, [&](u32 u, const Kelto_NetDebug_MachineFigures& rxMachine) {
        char szLabel[64];
        Kelto_PrintfToBfr(szLabel, "Machine %d", sizeof(szLabel), true, (int)u);
        // The ping is capped before Bar sees it, so the printed figure also stops at 1000.
        if (uMode == 12)
            rxPanel.Bar((f32)std::min(rxMachine.uPingMsecs, 1000u), 0.0f, szLabel, PANEL_WHITE);
        else if (uMode == 13)
            rxPanel.Bar(Kelto_NetDebug::GetPacketLossPercent(rxMachine.uResends, rxMachine.uAcknowledges), 0.0f,
                        szLabel, PANEL_WHITE);
        else
            rxPanel.Bar(rxMachine.fFillLevel * 100.0f, rxMachine.fPeakFillLevel * 100.0f, szLabel, PANEL_WHITE);
    });
}

// Text of the graph at a pixel position, on the debug-text grid.
void GraphText(f32 fX, f32 fY, u32 uARGB, const char* szText)
{
    // The text goes through "%s" so that a percent sign in a message name is not taken as a
    // format, and the multiline flag is needed for the callers that pass line breaks.
    Kelto_DebugText_Printf(Column(fX), Row(fY), uARGB, KELTO_DEBUGTEXT_MULTILINE, "%s", szText);
}

// At most one tick per pixel of the axis, so a tiny scale cannot flood the frame list.
void AxisTicks(f32 fAxisX, f32 fDirection, f32 fBottom, f32 fHeight, f32 fStep, u32 uLabelEvery)
{
    // Written as a negated comparison, the test turns away NaN as well as zero and negative steps,
    // all of which would spoil the division below.
    if (!(fStep > 0.0f))
        return;
    // A height of 300 with a step of 20 gives 15 ticks. A step of 0.1 would give 3000 and is held
    // to 300. Taking the minimum before the conversion also keeps the value within what a u32 can
    // hold.
    const u32 uTicks = (u32)std::min(fHeight / fStep, fHeight);
    char szLabel[16];
    // Counting starts at 1, so the baseline has no tick. With uLabelEvery at 10, the tenth tick is
    // longer and reads "1" and the twentieth reads "2". uLabelEvery must not be 0, because it is a
    // divisor.
    for (u32 u = 1; u <= uTicks; ++u)
    {
        const f32 fY = fBottom - (f32)u * fStep;
        const bool bLabelled = u % uLabelEvery == 0;
        // fDirection is -1 for an axis whose ticks point left and 1 for one whose ticks point
        // right. The labels begin 25 pixels out, just past the longest tick of 20.
        Line(fAxisX, fY, fAxisX + fDirection * (bLabelled ? 20.0f : 10.0f), fY, GRAPH_AXES);
        if (bLabelled)
        {
            Kelto_PrintfToBfr(szLabel, "%d", sizeof(szLabel), true, (int)(u / uLabelEvery));
            GraphText(fAxisX + fDirection * 25.0f, fY, GRAPH_AXES, szLabel);
        }
    }
}

void GraphKey(f32 fX, f32 fTop, f32 fLineHeight)
{
    const Kelto_NetDebug_State& s = Kelto_NetDebug_GetState();
    // fY is the running position for the whole key. The caller's line height of 15.4 pixels is
    // more than one text row of 14, so each step reaches a new row even after Row has rounded
    // down.
    f32 fY = fTop + fLineHeight;
    char szText[256];
    Kelto_PrintfToBfr(szText, "Period: %.2fs\n\n-Logging-\nReceived: %s\nSent: %s\nType: %s", sizeof(szText), true,
                      (double)s.fMonitorPeriod, Kelto_Network::IsLoggingReceivedMessages() ? "YES" : "NO",
                      Kelto_Network::IsLoggingSentMessages() ? "YES" : "NO",
                      s.eTransportType == KELTO_NETDEBUG_TRANSPORT_TCP ? "TCP" : "UDP");
    GraphText(fX, fY, GRAPH_AXES, szText);
    // The block above is six lines long, counting the blank one, so the step of ten line heights
    // leaves a gap before the captions.
    fY += 10.0f * fLineHeight;
    GraphText(fX, fY, GRAPH_BYTES_PER_SECOND, "(C) Average");
    fY += fLineHeight;
    GraphText(fX, fY, GRAPH_GUARANTEED, "(A) Guaranteed");
    fY += fLineHeight;
    GraphText(fX, fY, GRAPH_FRAME_TOTAL, "(B) Frame Total");
    for (u32 u = 0; u < s.uNumTracked; ++u)
    {
        const Kelto_NetDebug_TrackedMessage& rxTracked = s.pxTracked[u];
        // Messages tracked for the other transport are left out here and in GraphSamples by the
        // same test, so each caption has a colour that the graph can show.
        if (rxTracked.eTransportType != s.eTransportType)
            continue;
        // An ID or classification of -1 matches anything and must not be looked up as a name.
        const char* szMessage = rxTracked.iMsgID == -1 ? "<Any>" : Kelto_NetDebug::GetMessageName(rxTracked.iMsgID);
        const char* szClass =
            rxTracked.iClassification == -1 ? "<Any>" : Kelto_NetDebug::GetKeyDescription(rxTracked.iClassification, 4);
        fY += fLineHeight;
        Kelto_PrintfToBfr(szText, "(B) %s", sizeof(szText), true, szMessage ? szMessage : "");
        GraphText(fX, fY, rxTracked.uColour, szText);
        fY += fLineHeight;
        Kelto_PrintfToBfr(szText, "    %s", sizeof(szText), true, szClass ? szClass : "");
        GraphText(fX, fY, rxTracked.uColour, szText);
    }
}

void GraphSamples(f32 fLeft, f32 fTop, f32 fWidth, f32 fHeight)
{
    const Kelto_NetDebug_State& s = Kelto_NetDebug_GetState();
    const f32 fBottom = fTop + fHeight;
    // These factors turn bytes, bytes per second and message counts into pixels. RenderGraph
    // builds its axis steps from the same products for bytes and messages, so a change to either
    // has to be made in both places or the ticks no longer measure the curves.
    const f32 fBytesScale = s.fScaleBytes * s.fRightHandScale;
    const f32 fRateScale = s.fScaleBytesPerSec * s.fRightHandScale;
    const f32 fMessageScale = s.fMessageScale * s.fLeftHandScale * fHeight;
    const bool bStatic = s.bRenderDataStatic;
    const u32 uCount = s.uFrameCount;
    const u32 uPosition = s.uFramePosition;
    bool bHaveRate = false;
    bool bHaveGuaranteed = false;
    f32 fLastRateX = 0.0f, fLastRateY = 0.0f, fLastGuaranteedX = 0.0f, fLastGuaranteedY = 0.0f;
    // The peaks' labels stand over their samples, which scrolling draws from the right edge.
    u32 uMostGuaranteed = 0, uLargest = 0;
    f32 fMostGuaranteedX = fLeft, fLargestX = fLeft;
    f32 fSecondsBack = 0.0f;
    char szText[32];
    // Each frame takes fTimeScale pixels, and the loop ends at the graph's width even when more
    // history is held.
    for (u32 i = 0; i < uCount && (f32)i * s.fTimeScale < fWidth; ++i)
    {
        // In static mode slot i stays at its own place from the left. In scrolling mode i counts
        // frames back from the current slot, which stands at the right edge.
        const f32 fX = fLeft + (bStatic ? (f32)i * s.fTimeScale : fWidth - (f32)i * s.fTimeScale);
        // Going back past slot 0 wraps to the end of the used history: with position 2 and count
        // 5, i = 3 gives slot 4. The two cases are kept apart because the unsigned subtraction
        // would otherwise wrap.
        const u32 uIndex = bStatic ? i : (uPosition >= i ? uPosition - i : uPosition + uCount - i);
        if (uIndex >= KELTO_NETDEBUG_FRAME_HISTORY)
            continue;
        const Kelto_NetDebug_FrameData& rxSample = s.axFrames[uIndex];
        // The slot at the current position supplies no sample, neither to the curves nor to the
        // peaks. In static mode a vertical line shows where it is.
        if (uIndex == uPosition)
        {
            if (bStatic)
                Line(fX, fBottom, fX, fTop, GRAPH_WRITE_MARKER);
            continue;
        }
        const f32 fTotal = std::min((f32)rxSample.uSizeAll * fBytesScale, fHeight);
        if (fTotal > 0.0f)
            Line(fX, fBottom, fX, fBottom - fTotal, GRAPH_FRAME_TOTAL);
        // A frame without a rate is passed over, so the curve joins the samples on either side of
        // it instead of falling to the baseline. The guaranteed curve below does include its
        // zeros.
        if (rxSample.fBytesPerSecond > 0.0f)
        {
            const f32 fY = fBottom - rxSample.fBytesPerSecond * fRateScale;
            if (bHaveRate)
                Line(fLastRateX, fLastRateY, fX, fY, GRAPH_BYTES_PER_SECOND);
            bHaveRate = true;
            fLastRateX = fX;
            fLastRateY = fY;
        }
        const f32 fGuaranteedY = fBottom - std::min((f32)rxSample.uNumGuaranteed * fMessageScale, fHeight);
        if (bHaveGuaranteed)
            Line(fLastGuaranteedX, fLastGuaranteedY, fX, fGuaranteedY, GRAPH_GUARANTEED);
        bHaveGuaranteed = true;
        fLastGuaranteedX = fX;
        fLastGuaranteedY = fGuaranteedY;
        f32 fStacked = 0.0f;
        // The tracked messages are stacked from the baseline over the frame total line at the same
        // x, so what remains visible of the total is the traffic that no tracked entry accounts
        // for. Entry u of pxTracked owns entry u of uMessageByteCount, so the index must not be
        // compacted when entries are skipped.
        for (u32 u = 0; u < s.uNumTracked && u < KELTO_NETDEBUG_MAXTRACKEDMESSAGES; ++u)
        {
            if (s.pxTracked[u].eTransportType != s.eTransportType || rxSample.uMessageByteCount[u] == 0)
                continue;
            const f32 fBytes = (f32)rxSample.uMessageByteCount[u] * fBytesScale;
            Line(fX, fBottom - fStacked, fX, fBottom - fStacked - fBytes, s.pxTracked[u].uColour);
            fStacked += fBytes;
        }
        // Elapsed time can be summed only when i runs backwards through the frames, so static mode
        // has no second marks.
        if (!bStatic)
        {
            const f32 fBefore = fSecondsBack;
            fSecondsBack += rxSample.fFrameTime;
            // A mark is drawn when the sum passes a whole second: 0.98 plus a frame of 0.03 gives
            // 1.01 and the label "1". A frame that spans several seconds gets a single mark with
            // the last of them, so 0.9 plus 2.3 is labelled "3".
            if (std::floor(fSecondsBack) > std::floor(fBefore))
            {
                Line(fX, fBottom, fX, fBottom + 10.0f, GRAPH_AXES);
                Kelto_PrintfToBfr(szText, "%.0f", sizeof(szText), true, (double)std::floor(fSecondsBack));
                GraphText(fX, fBottom + 12.0f, GRAPH_AXES, szText);
            }
        }
        // With equal peaks the later visit wins, which is the oldest of them when scrolling and
        // the rightmost in static mode.
        if (rxSample.uNumGuaranteed >= uMostGuaranteed)
        {
            uMostGuaranteed = rxSample.uNumGuaranteed;
            fMostGuaranteedX = fX;
        }
        if (rxSample.uSizeAll >= uLargest)
        {
            uLargest = rxSample.uSizeAll;
            fLargestX = fX;
        }
    }
    if (uMostGuaranteed > 0)
    {
        Kelto_PrintfToBfr(szText, "Guaranteed %d", sizeof(szText), true, (int)uMostGuaranteed);
        GraphText(fMostGuaranteedX, fTop + fHeight * 0.5f, PANEL_WHITE, szText);
    }
    // The two peak labels use different heights, 0.4 and 0.5 of the graph, because both peaks can
    // fall on the same frame.
    if (uLargest > 0)
    {
        Kelto_PrintfToBfr(szText, "Peak %d", sizeof(szText), true, (int)uLargest);
        GraphText(fLargestX, fTop + fHeight * 0.4f, PANEL_WHITE, szText);
    }
}

void RenderPanel()
{
    Kelto_NetDebug_State& s = Kelto_NetDebug_GetState();
    Kelto_Primitive_Render_Quad xPanel;
    for (u32& ru : xPanel.m_auColours)
        ru = 0x7f000000u;
    // aiPanel holds left, top, right and bottom, while the quad is given a position and a size,
    // hence the subtractions.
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
    Panel xBars{(f32)s.aiPanel[0], (f32)s.aiPanel[1], (f32)s.aiPanel[2], (f32)s.aiPanel[3],
                (f32)s.aiPanel[1] + 32.0f};
    const bool bTcp = s.eTransportType == KELTO_NETDEBUG_TRANSPORT_TCP;
    const u32 uMode = s.uDisplayMode;
    // Mode 6 and modes 12 to 14 have no bars on the TCP transport. The last condition excludes
    // them explicitly, so they keep only the background and the status line instead of falling
    // into RateBars.
    if (uMode == 5 || (uMode == 6 && !bTcp))
        SizeBars(xBars, uMode);
    else if (uMode == 11)
        BandwidthBars(xBars);
    else if (uMode >= 12 && !bTcp)
        MachineBars(xBars, uMode);
    else if (uMode != 6 && uMode < 11)
        RateBars(xBars, uMode);
    Kelto_Render::End2D();
}

void RenderGraph()
{
    Kelto_NetDebug_State& s = Kelto_NetDebug_GetState();
    // The graph text uses the default font, so the caller's selection is remembered here and put
    // back at the end, unless there was none to restore.
    const s32 iSavedFont = Kelto_Font_System::GetCurrentFontHandle();
    Kelto_Font_System::SelectDefaultFont();
    f32 fScreenWidth = 0.0f;
    f32 fScreenHeight = 0.0f;
    ScreenSize(fScreenWidth, fScreenHeight);
    // afLayout holds left, top, width and height as fractions of the screen, so the graph follows
    // the resolution.
    f32 fWidth = fScreenWidth * s.afLayout[2];
    // The key takes its room from the graph: a width of 960 becomes 864. This has to come before
    // iGraphWidth is stored, so that the history is bounded by the width really drawn.
    if (s.bShowKey)
        fWidth *= 0.9f;
    s.iGraphWidth = (s32)std::lrint(fWidth);
    const f32 fHeight = fScreenHeight * s.afLayout[3];
    const f32 fLeft = (f32)std::lrint(fScreenWidth * s.afLayout[0]);
    const f32 fTop = (f32)std::lrint(fScreenHeight * s.afLayout[1]);
    const f32 fRight = fLeft + fWidth;
    const f32 fBottom = fTop + fHeight;
    Line(fLeft, fTop, fRight, fTop, GRAPH_AXES);
    Line(fRight, fTop, fRight, fBottom, GRAPH_AXES);
    Line(fRight, fBottom, fLeft, fBottom, GRAPH_AXES);
    Line(fLeft, fBottom, fLeft, fTop, GRAPH_AXES);
    AxisTicks(fLeft, -1.0f, fBottom, fHeight, s.fMessageScale * s.fLeftHandScale * fHeight, 1);
    GraphText(fLeft - 25.0f, fTop - 2.0f * TEXT_ROW, GRAPH_AXES, "(A) Msgs");
    // Each tick stands for 100 bytes and every tenth is labelled, so one labelled unit is 1000
    // bytes and not 1024.
    AxisTicks(fRight, 1.0f, fBottom, fHeight, 100.0f * s.fScaleBytes * s.fRightHandScale, 10);
    GraphText(fRight + 25.0f, fTop - 2.0f * TEXT_ROW, GRAPH_AXES, "(B)KB\n(C)10 KB/s");
    if (s.bShowKey)
        GraphKey(fRight + 15.0f, fTop, TEXT_ROW * 1.1f);
    GraphSamples(fLeft, fTop, fWidth, fHeight);
    Kelto_Render::End2D();
    if (iSavedFont != KELTO_INVALID_HANDLE)
        Kelto_Font_System::SelectFont(iSavedFont);
}
} // namespace

void Kelto_NetDebug::Render()
{
    // A disabled display returns before it touches the draw parameters, so only the path that sets
    // them has to reset them. Both renderers return to this function, which lets the single reset
    // at the end serve either one.
    const Kelto_NetDebug_State& s = Kelto_NetDebug_GetState();
    if (!s.bEnabled)
        return;
    // Category 0 is never registered, so the display draws whenever debug drawing is active.
    Kelto_Primitive_Render::SetDrawParameters(0.0f, 0, false);
    if (s.uDisplayMode != 0)
        RenderPanel();
    else
        RenderGraph();
    Kelto_Primitive_Render::ResetContext();
}
