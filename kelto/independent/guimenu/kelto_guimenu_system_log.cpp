// The GUI log of Kelto_GUIMenu_System (a ring of the last lines of page and button events) and
// its on-screen debug panels. The panels queue debug text, which this server never draws; the
// log also reaches the debug output while "GUIMenu.RenderFunctionalInfo" is on.

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "kelto/independent/debugging/kelto_debugtext.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/independent/guimenu/kelto_guimenu_animator.h"
#include "kelto/independent/guimenu/kelto_guimenu_fmvmanager.h"
#include "kelto/independent/guimenu/kelto_guimenu_lock.h"
#include "kelto/independent/guimenu/kelto_guimenu_menupage.h"
#include "kelto/independent/guimenu/kelto_guimenu_system.h"
#include "kelto/independent/guimenu/kelto_guimenu_systemstate.h"
#include "kelto/independent/guimenu/kelto_guimenu_widget_base.h"

namespace
{
// The ring's size and the modulus of its index arithmetic; both indices in GUILogState depend on
// it.
const u32 LOG_LINES = 20;
// The room for one line with its terminating null, so a line keeps at most 255 characters.
const u32 LOG_LINE_CHARS = 256;
// A line older than this is drawn once more and then no longer.
const f32 LOG_LINE_LIFETIME = 20.0f;
// Does not count the ".." that GetListingName adds or the terminating null, so a buffer for a
// whole listing name needs 24 + 3 = 27 characters.
const u32 LISTING_NAME_CHARS = 24;

// Red sits in bits 16 to 23, green in bits 8 to 15 and blue in bits 0 to 7; the top byte is full
// in each of these colours.
const u32 COLOUR_WHITE = 0xFFFFFFFFu;
const u32 COLOUR_GREEN = 0xFF00FF00u;
const u32 COLOUR_BLUE = 0xFF0000FFu;
const u32 COLOUR_RED = 0xFFFF0000u;
const u32 COLOUR_MAGENTA = 0xFFFF00FFu;

// One logged line. The ticks serve only to work out its age in RenderGUILog, while the frame
// number is what gets printed beside the text.
struct LogRecord
{
    u64 uTicks = 0;
    u32 uFrame = 0;
    char acText[LOG_LINE_CHARS] = {};
};

// The ring is described by its write position and a count of lines, not by a start index, so
// expiring old lines only needs a smaller count and moves no text.
struct GUILogState
{
    LogRecord axRecords[LOG_LINES];
    // The slot the next line goes into, 0 to LOG_LINES - 1.
    u32 uNext = 0;
    // Lines still counted, 0 to LOG_LINES, ending just before uNext. Log raises it, RenderGUILog
    // lowers it as lines expire.
    u32 uValid = 0;
};
GUILogState s_xLog;

u32 OldestIndex()
{
    // LOG_LINES is added before the subtraction because the values are unsigned. With uNext 3 and
    // uValid 5 this gives (3 + 20 - 5) % 20 = 18, so the lines lie in slots 18, 19, 0, 1 and 2;
    // without the addition the wrapped difference would give 14. In a full ring the result is
    // uNext itself.
    return (s_xLog.uNext + LOG_LINES - s_xLog.uValid) % LOG_LINES;
}

const char* YesNo(bool b)
{
    return b ? "Yes" : "No";
}

// Gives the panels a string they can pass to "%s": a null object or a null name string gives
// szNone, but an empty name comes back as it is. The result is not a copy, so it must be used
// while the object still has that name.
const char* NameOrNone(const Kelto_GUIMenu_Root* pxObject, const char* szNone)
{
    if (!pxObject || !pxObject->GetName().GetString())
        return szNone;
    return pxObject->GetName().GetString();
}

// Decides whether the functional tree shows an object: it is a widget other than a group, has
// display conditions, or has such an object somewhere below it. A group therefore appears only for
// its conditions or its contents. The search stops at the first hit, and the depth limit ends the
// recursion.
bool HasFunctionalContent(Kelto_GUIMenu_Root* pxObject, u32 uDepth)
{
    if (!pxObject || uDepth > 64)
        return false;
    if (Kelto_GUIMenu_IsWidgetType(pxObject->GetType()) && pxObject->GetType() != KELTO_GUIMENU_TYPEID_WIDGET_GROUP)
        return true;
    if (pxObject->GetDisplayConditionCount() > 0)
        return true;
    for (u32 u = 0; u < pxObject->GetContainerPartCount(); ++u)
        if (HasFunctionalContent(pxObject->GetContainerPart(u), uDepth + 1))
            return true;
    return false;
}

const char* CombinationName(u32 uLogic)
{
    switch (uLogic)
    {
    case 0: return "AND";
    case 1: return "OR";
    case 2: return "XOR";
    case 3: return "Error";
    default: return "?";
    }
}

// The table is indexed by the comparison's number, so its order must follow those numbers, and a
// new entry needs the bound of 7 raised with it.
const char* ComparisonName(u32 uComparison)
{
    static const char* const s_aszNames[] = {"None", "==", ">", ">=", "<", "<=", "!="};
    return uComparison < 7 ? s_aszNames[uComparison] : "Error";
}

// Draws an object and then its parts, depth first. All calls share *puLine, which is the next free
// row, so whatever draws a row must also move it on.
void RenderTree(Kelto_GUIMenu_Root* pxObject, u32 uDepth, u32* puLine, s32 iX)
{
    // The content search starts again at depth 0 for each object, so its limit counts from that
    // object; uDepth limits the drawing itself.
    if (!HasFunctionalContent(pxObject, 0) || uDepth > 64)
        return;
    // Five columns per level: with iX 3, an object at depth 2 gets 2 * 5 + 3 = 13, its arrow
    // starts at column 10 and its conditions at column 15.
    const s32 iIndent = (s32)uDepth * 5 + iX;
    u32 uColour = COLOUR_WHITE;
    // Failed display conditions take precedence over the widget's state, so a focused widget that
    // they hide is red, not magenta.
    if (pxObject->IsFlagSet(Kelto_GUIMenu_Root::FLAG_DISPLAY_CONDITIONS_FAILED))
        uColour = COLOUR_RED;
    else if (Kelto_GUIMenu_IsWidgetType(pxObject->GetType()))
    {
        // The cast relies on the type test just above; other objects have no widget state to read.
        const u32 uState = static_cast<Kelto_GUIMenu_Widget_Base*>(pxObject)->GetCurrentState();
        if (uState == KELTO_GUIMENU_WIDGET_STATE_FOCUSED)
            uColour = COLOUR_MAGENTA;
        else if (uState == KELTO_GUIMENU_WIDGET_STATE_DISABLED)
            uColour = COLOUR_BLUE;
    }
    Kelto_DebugText_Printf(iIndent - 3, (int)*puLine, uColour, 0, "--> %s", NameOrNone(pxObject, ""));
    // The type goes on the same row at a fixed column, whatever the indent, so the row number
    // moves on only after this call.
    Kelto_DebugText_Printf(40, (int)*puLine, uColour, 0, "(%s)", Kelto_GUIMenu_System::GetTypeDisplayName(pxObject));
    ++*puLine;
    Kelto_GUIMenu_ConditionVar_Manager& rxConditions = pxObject->GetDisplayConditions();
    const u32 uConditions = rxConditions.GetConditionCount();
    bool bLastMet = true;
    for (u32 u = 0; u < uConditions; ++u)
    {
        Kelto_GUIMenu_ConditionVar* pxCondition = rxConditions.GetCondition(u);
        if (!pxCondition)
            continue;
        bLastMet = pxCondition->IsConditionMet();
        // The joining word stands after every condition but the last: with three conditions and
        // logic 1, the rows end in "OR", "OR" and nothing.
        const char* szCombination = u + 1 < uConditions ? CombinationName(rxConditions.GetLogic()) : "";
        // A condition with a blank variable is shown by the name of its command instead.
        const Kelto_String& xName =
            pxCondition->GetVar().IsBlank() ? pxCondition->GetCommand().GetName() : pxCondition->GetVar().GetName();
        const char* szValue = pxCondition->GetTestValue().GetString();
        Kelto_DebugText_Printf(iIndent + 2, (int)*puLine, bLastMet ? COLOUR_GREEN : COLOUR_RED, 0, "(%s %s %s) %s",
                               xName.GetString() ? xName.GetString() : "", ComparisonName(pxCondition->GetComparison()),
                               szValue ? szValue : "", szCombination);
        ++*puLine;
    }
    if (uConditions > 0 && !bLastMet)
        return;
    // Gets the row counter by pointer so that rows the object adds for itself push its parts
    // further down.
    pxObject->RenderFunctionalInfo(puLine, iIndent + 2);
    // The parts get the unchanged iX, because the indent is worked out from the depth; passing
    // iIndent would count the levels twice.
    for (u32 u = 0; u < pxObject->GetContainerPartCount(); ++u)
        RenderTree(pxObject->GetContainerPart(u), uDepth + 1, puLine, iX);
}
} // namespace

// -------------------------------------------------------------------------------------------
// The log

void Kelto_GUIMenu_System::Log(const char* szFormat, ...)
{
    Kelto_GUIMenu_Lock xLock;
    LogRecord& rxRecord = s_xLog.axRecords[s_xLog.uNext];
    va_list xArgs;
    va_start(xArgs, szFormat);
    // Longer text is cut to fit the record and still ends with a null.
    vsnprintf(rxRecord.acText, sizeof(rxRecord.acText), szFormat, xArgs);
    va_end(xArgs);
    rxRecord.uTicks = Kelto_GUIMenu_FrameSource::Get().GetPerformanceTicks();
    rxRecord.uFrame = Kelto_GUIMenu_FrameSource::Get().GetFrameCount();
    // The index moves on before the hook gets the text, so if the hook logs a line of its own,
    // that line takes the next slot and leaves this one intact.
    s_xLog.uNext = (s_xLog.uNext + 1) % LOG_LINES;
    // Once the count reaches LOG_LINES it stays there, and each new line replaces the oldest.
    if (s_xLog.uValid < LOG_LINES)
        ++s_xLog.uValid;
    if (g_xGUIMenuState.bRenderFunctionalInfo)
        Kelto_DebugPrintf("GUIMenu Log : %u %s\n", rxRecord.uFrame, rxRecord.acText);
    Kelto_GUIMenu_Menu_Page::CallLogHook(rxRecord.acText);
}

u32 Kelto_GUIMenu_System::GetLogLineCount()
{
    return s_xLog.uValid;
}

const char* Kelto_GUIMenu_System::GetLogLine(u32 uIndex)
{
    // Indices count from the oldest line, and anything past the newest gives null. The pointer
    // leads into the ring itself, so a caller that keeps the text must copy it before the slot is
    // reused or the log cleared.
    if (uIndex >= s_xLog.uValid)
        return nullptr;
    return s_xLog.axRecords[(OldestIndex() + uIndex) % LOG_LINES].acText;
}

void Kelto_GUIMenu_System::ClearLog()
{
    Kelto_GUIMenu_Lock xLock;
    // Empties the texts and stamps as well as both indices, so the next line goes into slot 0.
    s_xLog = GUILogState();
}

// Draws the title at row iY and the lines below it, oldest first. Drawing also ages the log:
// expired lines leave the count, so GetLogLineCount can be lower afterwards.
void Kelto_GUIMenu_System::RenderGUILog(s32 iX, s32 iY)
{
    Kelto_GUIMenu_Lock xLock;
    if (s_xLog.uValid == 0)
        return;
    Kelto_GUIMenu_FrameSource& rxSource = Kelto_GUIMenu_FrameSource::Get();
    const u64 uNow = rxSource.GetPerformanceTicks();
    Kelto_DebugText_Printf(iX, iY, COLOUR_WHITE, 0, "Log:");
    u32 uExpired = 0;
    // Taken once, before the count changes, because OldestIndex depends on uValid. With uNext 3
    // and uValid 5 the walk starts at slot 18; if two lines expire, the count becomes 3 and the
    // next draw starts at slot 0.
    const u32 uOldest = OldestIndex();
    for (u32 u = 0; u < s_xLog.uValid; ++u)
    {
        const LogRecord& rxRecord = s_xLog.axRecords[(uOldest + u) % LOG_LINES];
        Kelto_DebugText_Printf(iX, iY + 1 + (s32)u, COLOUR_WHITE, 0, "%6d: %s", (int)rxRecord.uFrame, rxRecord.acText);
        // The first test keeps the unsigned difference from wrapping to a huge age when a line's
        // stamp is not earlier than the current ticks.
        if (uNow > rxRecord.uTicks && rxSource.TicksToSeconds(uNow - rxRecord.uTicks) > LOG_LINE_LIFETIME)
            ++uExpired;
    }
    // The oldest lines are the ones that expire; the ring keeps them until they are overwritten.
    s_xLog.uValid -= uExpired;
}

// -------------------------------------------------------------------------------------------
// Panels

const char* Kelto_GUIMenu_System::GetTypeDisplayName(const Kelto_GUIMenu_Root* pxObject)
{
    if (!pxObject)
        return "unknown";
    switch (pxObject->GetType())
    {
    case KELTO_GUIMENU_TYPEID_MENUPAGE: return "Menu Page";
    case KELTO_GUIMENU_TYPEID_ELEMENT_IMAGE: return "Image Element";
    case KELTO_GUIMENU_TYPEID_ELEMENT_TEXT: return "Text Element";
    case KELTO_GUIMENU_TYPEID_ELEMENT_PATH: return "Path Element";
    case KELTO_GUIMENU_TYPEID_ELEMENT_ANIMATION: return "Animation Element";
    case KELTO_GUIMENU_TYPEID_ELEMENT_STATUSTEXT: return "Status Text Element";
    case KELTO_GUIMENU_TYPEID_ELEMENT_FMV: return "FMV Element";
    case KELTO_GUIMENU_TYPEID_ELEMENT_CUSTOM: return "Custom Element";
    case KELTO_GUIMENU_TYPEID_WIDGET_BUTTON: return "Button Widget";
    case KELTO_GUIMENU_TYPEID_WIDGET_CHECKBOX: return "CheckBox Widget";
    case KELTO_GUIMENU_TYPEID_WIDGET_SLIDER: return "Slider Widget";
    case KELTO_GUIMENU_TYPEID_WIDGET_TEXTBOX: return "Text Box Widget";
    case KELTO_GUIMENU_TYPEID_WIDGET_TEXTLISTBOX: return "Text List Box Widget";
    case KELTO_GUIMENU_TYPEID_WIDGET_GROUP: return "Group Widget";
    case KELTO_GUIMENU_TYPEID_WIDGET_ANIMATINGIMAGE: return "Animating Image Widget";
    case KELTO_GUIMENU_TYPEID_WIDGET_PROGRESSBAR: return "Progress Bar Widget";
    case KELTO_GUIMENU_TYPEID_WIDGET_NUMERIC: return "Numeric Widget";
    case KELTO_GUIMENU_TYPEID_WIDGET_LISTBOX: return "List Box Widget";
    case KELTO_GUIMENU_TYPEID_WIDGET_LISTBOXENTRY: return "List Box Entry Widget";
    case KELTO_GUIMENU_TYPEID_WIDGET_DROPDOWN: return "DropDown Widget";
    case KELTO_GUIMENU_TYPEID_WIDGET_GRID: return "Grid Widget";
    case KELTO_GUIMENU_TYPEID_WIDGET_LISTVIEW: return "List View Widget";
    default: return "unknown";
    }
}

void Kelto_GUIMenu_System::GetListingName(const Kelto_GUIMenu_Menu_Page* pxPage, char* szOut, u32 uSize)
{
    if (!szOut || uSize == 0)
        return;
    const char* szName = NameOrNone(pxPage, "[None]");
    // A name of exactly 24 characters is kept whole; one of 30 becomes its first 24 and "..", 26
    // in all, which fills the panel's "%-26s" column. A smaller uSize cuts the result further.
    const size_t uLength = strlen(szName);
    if (uLength > LISTING_NAME_CHARS)
        snprintf(szOut, uSize, "%.*s..", (int)LISTING_NAME_CHARS, szName);
    else
        snprintf(szOut, uSize, "%s", szName);
}

void Kelto_GUIMenu_System::RenderDebugInfoPanel()
{
    Kelto_GUIMenu_Lock xLock;
    const Kelto_GUIMenu_SystemState& s = g_xGUIMenuState;
    if (!s.bRenderDebugInfo)
        return;
    const int iColumn = 5;
    // The video registry's table comes first; the page listing starts after one empty line.
    int iLine = Kelto_GUIMenu_FMVManager::DebugRender(iColumn, 6) + 1;
    Kelto_DebugText_Printf(iColumn, iLine++, COLOUR_WHITE, 0, "Menu page count: %u", GetNumberOfPages());
    Kelto_GUIMenu_Menu_Page* pxFocused = GetFocusedMenuPage();
    // Without a focused page this row is left out and the table moves up by one.
    if (pxFocused)
        Kelto_DebugText_Printf(iColumn, iLine++, COLOUR_GREEN, 0, "Focus (widget): %-20s (%-20s)",
                               NameOrNone(pxFocused, "[None]"),
                               NameOrNone(FindRootObjectByID(pxFocused->GetActiveWidgetID()), "[None]"));
    ++iLine;
    Kelto_DebugText_Printf(iColumn, iLine++, COLOUR_WHITE, 0, "%s",
                           "                                                              Frame  Frame  Anim");
    // The headings are spaced by hand to fit the widths in the row format below, so the two must
    // change together.
    Kelto_DebugText_Printf(iColumn, iLine++, COLOUR_WHITE, 0, "%s",
                           "Menu                       Init Rend Open Close Layer Pri. ## Added  Update Time Waiting To "
                           "Close     Back Button");
    bool bSeparatorDrawn = false;
    const u32 uEntries = GetRenderUpdateEntryCount();
    // Walks the list backwards, so the lowest priority is at the top of the table. The test comes
    // before the decrement, which lets the unsigned index end at 0: three entries give 2, 1, 0,
    // and an empty list gives none.
    for (u32 u = uEntries; u-- > 0;)
    {
        const Kelto_GUIMenu_RenderUpdateEntry* pxEntry = GetRenderUpdateEntry(u);
        if (!pxEntry || !pxEntry->pxMenuPage)
            continue;
        Kelto_GUIMenu_Menu_Page* pxPage = pxEntry->pxMenuPage;
        // The separator goes above the first row that reaches the minimum priority. With a minimum
        // of 10 and rows of priority 5, 8 and 12, it stands between 8 and 12. When the top row
        // already reaches the minimum, the other branch sets the flag and no separator is drawn.
        if (!bSeparatorDrawn && u + 1 != uEntries && pxPage->GetRenderPriority() >= s.iMinRenderPriority)
        {
            Kelto_DebugText_Printf(iColumn, iLine++, COLOUR_MAGENTA, 0,
                                   "--------- Pages above will not render - Min Render Priority is %d ---------",
                                   (int)s.iMinRenderPriority);
            bSeparatorDrawn = true;
        }
        else if (u + 1 == uEntries && pxPage->GetRenderPriority() >= s.iMinRenderPriority)
            bSeparatorDrawn = true;
        char acName[LISTING_NAME_CHARS + 3];
        GetListingName(pxPage, acName, sizeof(acName));
        const bool bWaiting = IsWaitingToClose(pxPage);
        // The later tests win: waiting (red) over layer (blue) over focus (green).
        u32 uColour = COLOUR_WHITE;
        if (pxPage == pxFocused)
            uColour = COLOUR_GREEN;
        if (pxEntry->bLayer)
            uColour = COLOUR_BLUE;
        if (bWaiting)
            uColour = COLOUR_RED;
        // The values must follow the order of the headings: "Init" takes the page's IsRendering,
        // "Rend" the entry's bRender and "##" the number of holders.
        Kelto_DebugText_Printf(iColumn, iLine++, uColour, 0,
                               "%-26s %-4s %-4s %-4s %-5s %-5s %-4d %-2d %-6d %-6d %-2.2f %-20s %-20s", acName,
                               YesNo(pxPage->IsRendering()), YesNo(pxEntry->bRender), YesNo(pxEntry->bOpen),
                               YesNo(pxEntry->bClosing), YesNo(pxEntry->bLayer), (int)pxPage->GetRenderPriority(),
                               (int)pxEntry->uCount, (int)pxEntry->uFrameAdded, (int)pxEntry->uLastUpdateFrame,
                               (double)pxPage->GetTransitionTimeLeft(),
                               bWaiting ? NameOrNone(GetWaitingToClosePage(pxPage), "None") : "None",
                               NameOrNone(Kelto_GUIMenu_Widget_Base::FindBackButton(pxPage), "None"));
    }
}

// Holds the lock while RenderGUILog takes it again, so the lock must allow the same thread to
// enter twice.
void Kelto_GUIMenu_System::RenderFunctionalInfoPanel()
{
    Kelto_GUIMenu_Lock xLock;
    if (!g_xGUIMenuState.bRenderFunctionalInfo)
        return;
    if (Kelto_GUIMenu_Menu_Page* pxFocused = GetFocusedMenuPage())
    {
        // The outline of the active widget is debug drawing, which this server has none of.
        u32 uLine = 12;
        // Column 3 leaves room for the arrow, which RenderTree draws three columns to the left of
        // the indent.
        RenderFunctionalInfoTree(pxFocused, 0, &uLine, 3);
    }
    // The log is drawn even when no page has focus.
    RenderGUILog(70, 9);
}

void Kelto_GUIMenu_System::RenderFunctionalInfoTree(Kelto_GUIMenu_Root* pxObject, u32 uDepth, u32* puLine, s32 iX)
{
    // RenderTree uses the row counter unchecked, so null is stopped here; a null object is turned
    // away by RenderTree itself.
    if (puLine)
        RenderTree(pxObject, uDepth, puLine, iX);
}

void Kelto_GUIMenu_System::RenderAnimatorInfoPanel()
{
    Kelto_GUIMenu_Lock xLock;
    if (!g_xGUIMenuState.bRenderAnimatorInfo)
        return;
    Kelto_DebugText_Printf(3, 9, 0xFF666666u, 0, "%-20s%-30s%-6s%-6s%-14s%s", "Widget", "Animator", "Dur.", "Timer",
                           "Type", "Flags");
    // The first row under the heading, which is on row 9.
    u32 uLine = 10;
    if (Kelto_GUIMenu_Menu_Page* pxFocused = GetFocusedMenuPage())
        RenderAnimatorInfo(pxFocused, &uLine, 3);
}

// One row per animator of the object, then the same for its parts, all sharing the row counter.
// The object's name is repeated on each of its rows.
void Kelto_GUIMenu_System::RenderAnimatorInfo(Kelto_GUIMenu_Root* pxObject, u32* puLine, s32 iX)
{
    if (!pxObject || !puLine)
        return;
    const bool bPlayingOnly = g_xGUIMenuState.bShowPlayingAnimatorsOnly;
    for (u32 u = 0; u < pxObject->GetAnimatorCount(); ++u)
    {
        Kelto_GUIMenu_Animator* pxAnimator = pxObject->GetAnimator(u);
        if (!pxAnimator)
            continue;
        const bool bPlaying = pxAnimator->IsPlaying();
        if (bPlayingOnly && !bPlaying)
            continue;
        // With the filter on, all rows shown are playing, so the colour has nothing to tell and
        // stays white; otherwise it separates playing from stopped.
        const u32 uColour = bPlayingOnly ? COLOUR_WHITE : (bPlaying ? 0xFF00AA00u : 0xFFAA0000u);
        Kelto_DebugText_Printf(iX, (int)*puLine, uColour, 0, "%-20s", NameOrNone(pxObject, ""));
        // A second call on the same row, so that only the name carries the state's colour. Its
        // empty "%-20s" skips the columns the name takes up.
        Kelto_DebugText_Printf(iX, (int)*puLine, COLOUR_WHITE, 0, "%-20s%08X%-22s%02.2f  %02.2f %s%s%s%s%s", "",
                               pxAnimator->GetSequenceHash(), "", (double)pxAnimator->GetEndTime(),
                               (double)pxAnimator->GetTime(), pxAnimator->IsAtEnd() ? " AtEnd" : "",
                               pxAnimator->IsRunningToEnd() ? " ToEnd" : "", pxAnimator->IsStartActive() ? " StartActive" : "",
                               pxAnimator->IsLooping() ? " Looping" : "", bPlaying && !bPlayingOnly ? " Play" : "");
        // Reached only for animators that were drawn, so filtered ones leave no empty rows.
        ++*puLine;
    }
    for (u32 u = 0; u < pxObject->GetContainerPartCount(); ++u)
        RenderAnimatorInfo(pxObject->GetContainerPart(u), puLine, iX);
}
