// The working side of the command console: lifecycle, the line executor, the
// output path with its ring, the input line with completion and history.

#include <cstdarg>

#include "kelto/independent/core/kelto_printf.h"
#include "kelto/independent/core/kelto_stringutil.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_cpuprofile.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/interface/kelto_commandconsole_cmd.h"
#include "kelto/independent/interface/kelto_commandconsole_internal.h"
#include "kelto/independent/interface/kelto_commandconsole_io.h"
#include "kelto/independent/interface/kelto_commandconsole_refusal.h"
#include "kelto/independent/input/kelto_controlmanager.h"
#include "kelto/independent/input/kelto_controlmap.h"
#include "kelto/independent/input/kelto_input.h"
#include "kelto/independent/interface/kelto_debugvariablesystem.h"
#include "kelto/pc-cli/input/kelto_platform_inputhooks.h"

using namespace Kelto_CommandConsole_Internal;

namespace
{
const u32 LINE_LENGTH = KELTO_COMMAND_CONSOLE_LINE_LENGTH;
const u32 MAX_LINES = KELTO_COMMAND_CONSOLE_MAX_LINES;

// The console's map has no controls: pushed on the override stack while the
// console holds the input, it silences the game's controls.
Kelto_ControlMap s_xConsoleControlMap;

// Narrower than IsWhite: ExecuteLine uses this one to skip the start of a line, so a line break
// there is not skipped as a blank.
bool IsBlankOrTab(Kelto_UnicodeChar c)
{
    return c == u' ' || c == u'\t';
}

bool IsWhite(Kelto_UnicodeChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f';
}

// The output line as one piece of at most 127 characters, trailing white space cut.
void TrimAndOutput(Kelto_UnicodeChar* wszLine)
{
    Kelto_StringUtil::Trim(wszLine, Kelto_StringUtil::TRIM_TRAILING);
    Kelto_CommandConsole::OutputLine(wszLine);
}

// Gives the slot for the next output line. The ring is described by a count and the indices of its
// oldest and newest lines. Until it is full only the newest index moves; after that both move and
// the oldest line is overwritten. The slot still holds old text, so the caller must fill and
// terminate it.
Kelto_UnicodeChar* NewRingLine()
{
    State& s = GetState();
    // The first line is a case of its own because count 0 and count 1 both have first and last at
    // 0; advancing here would leave slot 0 unused while still counted as the oldest.
    if (s.uNumLinesUsed == 0)
    {
        s.uNumLinesUsed = 1;
        s.uFirstLineUsed = 0;
        s.uLastLineUsed = 0;
    }
    else if (s.uNumLinesUsed == MAX_LINES)
    {
        // In a full ring the newest line sits just before the oldest, across the wrap as well:
        // first 0 with last MAX_LINES - 1 becomes first 1 with last 0.
        KELTO_ASSERT(s.uLastLineUsed + 1 == s.uFirstLineUsed || (!s.uFirstLineUsed && MAX_LINES - 1 == s.uLastLineUsed),
                     "g_uConsoleLastLineUsed + 1 == g_uConsoleFirstLineUsed || (!g_uConsoleFirstLineUsed && "
                     "KELTO_COMMAND_CONSOLE_MAX_LINES - 1 == g_uConsoleLastLineUsed)");
        s.uFirstLineUsed = (s.uFirstLineUsed + 1) % MAX_LINES;
        s.uLastLineUsed = (s.uLastLineUsed + 1) % MAX_LINES;
        KELTO_ASSERT(s.uLastLineUsed + 1 == s.uFirstLineUsed || (!s.uFirstLineUsed && MAX_LINES - 1 == s.uLastLineUsed),
                     "g_uConsoleLastLineUsed + 1 == g_uConsoleFirstLineUsed || (!g_uConsoleFirstLineUsed && "
                     "KELTO_COMMAND_CONSOLE_MAX_LINES - 1 == g_uConsoleLastLineUsed)");
    }
    else
    {
        KELTO_ASSERT(s.uNumLinesUsed < MAX_LINES, "g_uConsoleNumLinesUsed < KELTO_COMMAND_CONSOLE_MAX_LINES");
        ++s.uNumLinesUsed;
        s.uLastLineUsed = (s.uLastLineUsed + 1) % MAX_LINES;
    }
    return s.ppwcRing[s.uLastLineUsed];
}

void ClearCompletionPrefix()
{
    // An empty prefix tells CompleteName to start a new search from the input line instead of
    // stepping through the matches of the last one.
    GetState().awcCompletionPrefix[0] = 0;
}

void ClearInputLine()
{
    State& s = GetState();
    s.awcInputLine[0] = 0;
    s.uCursor = 0;
}

// History is filled backwards: the first line goes to slot 0, the second to the last slot, and so
// on. Going up one index, with wrap, therefore gives the next older line, which StepHistory relies
// on. When the array is full the slot before the newest is the oldest one, and it is overwritten.
void AddToHistory(const Kelto_UnicodeChar* wszLine)
{
    State& s = GetState();
    if (s.uNumHistoryLines == 0)
    {
        s.uNumHistoryLines = 1;
        s.uNewestHistoryLine = 0;
    }
    else
    {
        s.uNewestHistoryLine =
            (s.uNewestHistoryLine + CONSOLE_INPUT_HISTORY_MAX_LINES - 1) % CONSOLE_INPUT_HISTORY_MAX_LINES;
        if (s.uNumHistoryLines < CONSOLE_INPUT_HISTORY_MAX_LINES)
            ++s.uNumHistoryLines;
        KELTO_ASSERT(s.uNumHistoryLines <= CONSOLE_INPUT_HISTORY_MAX_LINES,
                     "g_uConsoleNumInputHistoryLines <= CONSOLE_INPUT_HISTORY_MAX_LINES");
    }
    Kelto_StringUtil::Copy_Wide(s.aawcHistory[s.uNewestHistoryLine], wszLine, LINE_LENGTH);
    // A newly entered line ends any browsing, so the next step towards older entries starts at
    // this line.
    s.iCurHistoryEntry = -1;
}

// Direction 1 towards older entries, -1 towards newer.
void StepHistory(int iDirection)
{
    State& s = GetState();
    if (s.uNumHistoryLines == 0)
        return;
    // With M slots and three lines entered, the newest is M - 2 and the oldest is (M - 2 + 3 - 1)
    // % M = 0.
    const int iNewest = static_cast<int>(s.uNewestHistoryLine);
    const int iOldest =
        static_cast<int>((s.uNewestHistoryLine + s.uNumHistoryLines - 1) % CONSOLE_INPUT_HISTORY_MAX_LINES);
    const int iMax = static_cast<int>(CONSOLE_INPUT_HISTORY_MAX_LINES);
    // The value -1 stands for the blank input line, which lies between the oldest and the newest
    // entry. Stepping older from it gives the newest line, stepping newer gives the oldest, and
    // stepping past either end comes back to it.
    if (s.iCurHistoryEntry == -1)
        s.iCurHistoryEntry = iDirection == 1 ? iNewest : iOldest;
    else
    {
        KELTO_ASSERT(s.iCurHistoryEntry >= 0, "g_iConsoleCurInputHistoryEntry >= 0");
        if (iDirection == 1)
            s.iCurHistoryEntry = s.iCurHistoryEntry == iOldest ? -1 : (s.iCurHistoryEntry + 1) % iMax;
        else
            s.iCurHistoryEntry = s.iCurHistoryEntry == iNewest ? -1 : (s.iCurHistoryEntry + iMax - 1) % iMax;
    }
    if (s.iCurHistoryEntry < 0)
        ClearInputLine();
    else
    {
        Kelto_StringUtil::Copy_Wide(s.awcInputLine, s.aawcHistory[s.iCurHistoryEntry], LINE_LENGTH);
        s.uCursor = Kelto_StringUtil::Length_Wide(s.awcInputLine);
    }
    // The line was replaced, so a prefix kept from an earlier Tab would complete text that is no
    // longer there.
    ClearCompletionPrefix();
}

// Case-insensitive order over at most uLength characters.
int CompareNoCaseN(const Kelto_UnicodeChar* wszA, const Kelto_UnicodeChar* wszB, u32 uLength)
{
    for (u32 u = 0; u < uLength; ++u)
    {
        Kelto_UnicodeChar a = wszA[u], b = wszB[u];
        if (a >= u'A' && a <= u'Z')
            a = static_cast<Kelto_UnicodeChar>(a + (u'a' - u'A'));
        if (b >= u'A' && b <= u'Z')
            b = static_cast<Kelto_UnicodeChar>(b + (u'a' - u'A'));
        if (a != b)
            return a < b ? -1 : 1;
        // Both characters are equal here, so a zero means both names ended together; going on
        // would read past their terminators.
        if (!a)
            return 0;
    }
    return 0;
}

// One list's choice for name completion: names are compared with the input
// line over its length, so the names of a group that the line already shows
// are passed over.
template <class TItem> const Kelto_UnicodeChar* ChooseCompletion(TItem* pxFirst, u32 (*pfnFlags)(const TItem*),
                                                                 const Kelto_UnicodeChar* wszSearch,
                                                                 const Kelto_UnicodeChar* wszLine, u32 uLineLength,
                                                                 bool bBackwards, bool bFirstOrLast, bool* pbAnyMatch)
{
    // The early exits take the first match as the lowest name and the last match as the highest,
    // so the result is right only if the list is kept in case-insensitive name order.
    const Kelto_UnicodeChar* wszChosen = nullptr;
    for (TItem* pxItem = pxFirst; pxItem; pxItem = pxItem->m_pxNext)
    {
        if (!Kelto_CommandConsole::IsAccessAllowed(KELTO_CONSOLE_ACCESS_CONSOLE, pfnFlags(pxItem)) ||
            !StartsWithNoCase(pxItem->GetName(), wszSearch))
            continue;
        *pbAnyMatch = true;
        // A new search, or a wrap, ignores the current line: forwards the first match wins,
        // backwards the loop runs on so that the last one stays.
        if (bFirstOrLast)
        {
            wszChosen = pxItem->GetName();
            if (!bBackwards)
                break;
        }
        else if (!bBackwards)
        {
            // With the line at "net", both "net.port" and "net.rate" compare equal over three
            // characters and are passed over, so the next Tab moves on to the next group.
            if (CompareNoCaseN(pxItem->GetName(), wszLine, uLineLength) > 0)
                return pxItem->GetName();
        }
        else if (CompareNoCaseN(pxItem->GetName(), wszLine, uLineLength) < 0)
            wszChosen = pxItem->GetName();
    }
    return wszChosen;
}

u32 CmdFlags(const Kelto_CommandConsole_Cmd* pxCmd)
{
    return pxCmd->m_xItemInfo.GetAccessFlags();
}

u32 VarFlags(const Kelto_CommandConsole::Var* pxVar)
{
    return pxVar->GetAccessFlags();
}

// Completes the input line to the next or previous command or variable name. The first Tab stores
// the typed text as the prefix; later ones keep searching for that prefix while the line itself
// shows the current match, from which the next is found. Names are completed one dotted part at a
// time. bForced marks the second pass that wraps to the other end.
void CompleteName(bool bBackwards, bool bForced)
{
    State& s = GetState();
    Kelto_UnicodeChar awcLine[LINE_LENGTH];
    Kelto_StringUtil::Copy_Wide(awcLine, s.awcInputLine, LINE_LENGTH);
    // A full name is written with a blank behind it; without this trim the next Tab would compare
    // names with that blank included.
    Kelto_StringUtil::Trim(awcLine, Kelto_StringUtil::TRIM_TRAILING);
    const u32 uLength = Kelto_StringUtil::Length_Wide(awcLine);
    const bool bPrefixEmpty = s.awcCompletionPrefix[0] == 0;
    // With neither a prefix nor typed text there is nothing to search for, and an empty search
    // would match names at random positions in the lists.
    if (bPrefixEmpty && uLength == 0)
        return;
    const Kelto_UnicodeChar* wszSearch = bPrefixEmpty ? awcLine : s.awcCompletionPrefix;
    const bool bFirstOrLast = bPrefixEmpty || bForced;

    bool bAnyMatch = false;
    const Kelto_UnicodeChar* wszCmd = ChooseCompletion<Kelto_CommandConsole_Cmd>(
        s.pxCmdList, CmdFlags, wszSearch, awcLine, uLength, bBackwards, bFirstOrLast, &bAnyMatch);
    const Kelto_UnicodeChar* wszVar = ChooseCompletion<Kelto_CommandConsole::Var>(
        s.pxVarList, VarFlags, wszSearch, awcLine, uLength, bBackwards, bFirstOrLast, &bAnyMatch);
    const Kelto_UnicodeChar* wszChosen = wszCmd ? wszCmd : wszVar;
    // Both lists offered a name, so the one nearer to the current line wins: the lower going
    // forwards, the higher going backwards. This makes the two lists step as one ordered list.
    if (wszCmd && wszVar)
    {
        const int iOrder = CompareNoCaseN(wszCmd, wszVar, LINE_LENGTH);
        wszChosen = (bBackwards ? iOrder > 0 : iOrder < 0) ? wszCmd : wszVar;
    }
    if (!wszChosen)
    {
        // Already at or beyond the last match: wrap around.
        if (bAnyMatch && !bForced)
            CompleteName(bBackwards, true);
        return;
    }
    // Taken before the line is rewritten, because afterwards its length no longer tells where the
    // cursor stood.
    const bool bCursorAtEnd = s.uCursor == Kelto_StringUtil::Length_Wide(s.awcInputLine);
    if (bPrefixEmpty)
        Kelto_StringUtil::Copy_Wide(s.awcCompletionPrefix, awcLine, LINE_LENGTH);
    const u32 uPrefixLength = Kelto_StringUtil::Length_Wide(s.awcCompletionPrefix);
    const u32 uNameLength = Kelto_StringUtil::Length_Wide(wszChosen);
    // The search for a dot starts behind the prefix. With "ne" typed and "net.port" chosen, the
    // dot at index 3 is found and "net" is written; once "net." is typed, the search starts at
    // index 4, finds no dot, and "net.port" is written in full with a blank.
    u32 uDot = uPrefixLength;
    while (uDot < uNameLength && wszChosen[uDot] != u'.')
        ++uDot;
    u32 uWritten = 0;
    if (uDot < uNameLength)
    {
        for (; uWritten < uDot && uWritten < LINE_LENGTH - 1; ++uWritten)
            s.awcInputLine[uWritten] = wszChosen[uWritten];
    }
    else
    {
        for (; uWritten < uNameLength && uWritten < LINE_LENGTH - 1; ++uWritten)
            s.awcInputLine[uWritten] = wszChosen[uWritten];
        if (uWritten < LINE_LENGTH - 1)
            s.awcInputLine[uWritten++] = u' ';
    }
    s.awcInputLine[uWritten] = 0;
    if (bCursorAtEnd)
        s.uCursor = uWritten;
}
} // namespace

// ---------------------------------------------------------------------------
// Lifecycle.

void Kelto_CommandConsole::Initialise()
{
    State& s = GetState();
    KELTO_ASSERT(!s.bInitialised, "Console has already been initialised.");
    if (s.bInitialised)
        return;
    s.bInitialised = true;

    // The factory must be set before this call to have any effect; without one the platform
    // project supplies the display. A null display is reported, but the console goes on with the
    // ring alone.
    s.pxIO = s.pfnIOFactory ? s.pfnIOFactory() : Kelto_PlatformProject_CreateConsoleIO();
    KELTO_ASSERT(s.pxIO, "g_pxIO");

    // A display that cannot be hidden keeps the console down for good; without
    // a display there is nothing to hide either.
    s.bDown = s.pxIO ? !s.pxIO->CanRaise() : true;
    s.bEnabled = true;
    s.pfnHook = nullptr;
    // The ring is needed only when the display does not keep the output itself. Otherwise ppwcRing
    // is not allocated and DefaultOutput passes lines straight to the display.
    if (!s.pxIO || !s.pxIO->HasOwnOutput())
    {
        s.pwcRingBlock = KELTO_NEW Kelto_UnicodeChar[MAX_LINES * LINE_LENGTH];
        s.ppwcRing = KELTO_NEW Kelto_UnicodeChar* [MAX_LINES];
        for (u32 u = 0; u < MAX_LINES; ++u)
        {
            // One block holds the text of all lines and this table only points into it, so the
            // rows are not freed one by one.
            s.ppwcRing[u] = s.pwcRingBlock + u * LINE_LENGTH;
            s.ppwcRing[u][0] = 0;
        }
        s.uNumLinesUsed = 0;
        s.uFirstLineUsed = 0;
        s.uLastLineUsed = 0;
    }
    ClearInputLine();
    ClearCompletionPrefix();
    s.uNumHistoryLines = 0;
    s.uNewestHistoryLine = 0;
    s.iCurHistoryEntry = -1;
    s.uNumRecentLineTimers = 0;
    s.uFileDepth = 0;
    s.bExtendedAccess = true;
    s.bGUIMenuAccess = false;
    s.fDVSBorder = 0.015f;
    s.pxCmdList = nullptr;
    s.pxVarList = nullptr;
    s.pxCmdTree = KELTO_NEW CmdTree();
    s.pxVarTree = KELTO_NEW VarTree();

    // Comes last: the lists are emptied and the trees created above, which would lose anything
    // registered earlier.
    RegisterBuiltIns();
}

// Runs once a frame. While the console is down it takes input from the display's own keys, the
// toggle key or the platform's typed characters, in that order and only one of them per frame.
// While it is up it only watches for the toggle key. The timers, the debug-variable system and the
// display are updated in either state.
void Kelto_CommandConsole::Update()
{
    State& s = GetState();
    KELTO_ASSERT(s.bInitialised, "Console hasn't been initialised.");
    if (!s.bInitialised)
        return;
    Kelto_CPUProfile_Scope xProfile(KELTO_CPU_PROFILE__COMMAND_CONSOLE, "Command Console");
    if (s.bDown)
    {
        // A display with its own key input bypasses the toggle key, so such a console is not
        // raised from here.
        if (s.pxIO && s.pxIO->HasKeyInput())
            s.pxIO->ProcessKeyInput(OnKeyCode);
        else if (Project_IsToggleKeyPressed())
        {
            if (s.pxIO && s.pxIO->CanRaise())
                Raise(false, false);
        }
        else
        {
            // This frame's typed characters edit the input line (this server's platform types none).
            u32 uTyped = 0;
            const Kelto_UnicodeChar* pwcTyped = Platform_GetTypedCharactersHook(&uTyped);
            Kelto_Input::EditString(s.awcInputLine, KELTO_COMMAND_CONSOLE_LINE_LENGTH, &s.uCursor, &OnSpecialKey,
                                    reinterpret_cast<const u16*>(pwcTyped), pwcTyped ? uTyped : 0);
        }
    }
    else if (s.bEnabled && Project_IsToggleKeyPressed() && Project_OnOpen())
    {
        // Comes after the tests above: Project_OnOpen is asked only when the console is up,
        // enabled and the key was pressed, and its refusal leaves the debug-variable system as it
        // is.
        Kelto_DebugVariableSystem::Deactivate();
        // The state is tested again because project code and the debug-variable system have run
        // since the first test, and Lower asserts that the console is up.
        if (!s.bDown && s.bEnabled)
        {
            // The override is pushed here and not in Lower, so another caller of Lower does not
            // silence the game's controls. Raise takes it off again.
            Kelto_ControlManager::PushOverride(&s_xConsoleControlMap);
            Lower();
            // Recent lines are shown only while the console is up, so their timers are dropped
            // when it comes down.
            s.uNumRecentLineTimers = 0;
        }
    }
    UpdateRecentLineTimers();
    Kelto_DebugVariableSystem::Update();
    if (s.pxIO)
        s.pxIO->Update();
}

void Kelto_CommandConsole::Render()
{
    State& s = GetState();
    Kelto_CPUProfile_Scope xProfile(KELTO_CPU_PROFILE__COMMAND_CONSOLE, "Command Console");
    Platform_ConsoleRenderBeginHook();
    KELTO_ASSERT(s.bInitialised, "Console hasn't been initialised.");
    if (s.pxIO)
        s.pxIO->Render();
    Platform_ConsoleRenderEndHook();
    Kelto_DebugVariableSystem::HandlePointerRequests();
}

// Drops what belongs to the level and puts the display state back to its starting values. The
// ring, the input line and the history are kept.
void Kelto_CommandConsole::ResetForLevel()
{
    State& s = GetState();
    RemoveLevelVars();
    RemoveLevelCmds();
    if (s.pxIO)
        s.pxIO->Reset();
    // The same rule as in Initialise: the console is up after a reset only if its display can be
    // hidden.
    s.bDown = s.pxIO ? !s.pxIO->CanRaise() : true;
    s.bEnabled = true;
    s.pfnHook = nullptr;
}

void Kelto_CommandConsole::Shutdown()
{
    State& s = GetState();
    // Goes before the variables and commands are removed, and those go before their trees are
    // deleted, so nothing is torn down while a later step still works with it.
    Kelto_DebugVariableSystem::Shutdown();
    RemoveAllVars();
    RemoveAllCmds();
    delete s.pxVarTree;
    s.pxVarTree = nullptr;
    delete s.pxCmdTree;
    s.pxCmdTree = nullptr;
    delete[] s.ppwcRing;
    // Output after this point is dropped rather than written to freed memory, since DefaultOutput
    // returns on a null ring once the display is gone too.
    s.ppwcRing = nullptr;
    delete[] s.pwcRingBlock;
    s.pwcRingBlock = nullptr;
    s.uNumLinesUsed = 0;
    delete s.pxIO;
    s.pxIO = nullptr;
    // A console brought up again draws its input line before it empties it.
    ClearInputLine();
    s.pfnHook = nullptr;
    s.pxOperatorItems = nullptr;
    s.uNumOperatorItems = 0;
    s.uFileDepth = 0;
    s.pwcSourceFile = nullptr;
    s.uSourceLine = 0;
    s.bInitialised = false;
}

// ---------------------------------------------------------------------------
// Console state.

bool Kelto_CommandConsole::IsInitialised()
{
    return GetState().bInitialised;
}

bool Kelto_CommandConsole::IsDown()
{
    return GetState().bDown;
}

bool Kelto_CommandConsole::IsEnabled()
{
    return GetState().bEnabled;
}

bool Kelto_CommandConsole::IsActive()
{
    return Kelto_DebugVariableSystem::IsActive() || GetState().bDown;
}

// Hides the console. It returns false and changes nothing when the display cannot be hidden, or
// when the project objects and bForce is not set. With bForce the objection is only reported.
bool Kelto_CommandConsole::Raise(bool bForce, bool bInstant)
{
    State& s = GetState();
    KELTO_ASSERT(s.bDown, "");
    if (!s.pxIO || !s.pxIO->CanRaise())
        return false;
    if (!Project_CanClose())
    {
        if (!bForce)
            return false;
        KELTO_ASSERT(false, "Console being forced up but project code tried to suppress event.");
    }
    s.bDown = false;
    s.pxIO->SetDown(false, bInstant);
    // Browsing ends with the console, so the next step towards older entries starts at the newest
    // line again.
    s.iCurHistoryEntry = -1;
    RemoveControlMapOverride();
    return true;
}

void Kelto_CommandConsole::RemoveControlMapOverride()
{
    // The map may not be on the stack, because Lower does not push it; only a console opened by
    // the toggle key in Update has one to remove.
    if (Kelto_ControlManager::IsOverride(&s_xConsoleControlMap))
        Kelto_ControlManager::RemoveOverride(&s_xConsoleControlMap);
}

void Kelto_CommandConsole::Lower()
{
    State& s = GetState();
    KELTO_ASSERT(!s.bDown, "");
    s.bDown = true;
    if (s.pxIO)
        s.pxIO->SetDown(true, false);
}

// Disabling a console that is down also raises it, forced and at once, so it does not stay open
// while disabled. If the display cannot be hidden, bEnabled keeps its value and a request to
// disable is reported.
void Kelto_CommandConsole::Enable(bool bEnabled)
{
    State& s = GetState();
    if (s.pxIO && s.pxIO->CanRaise())
    {
        s.bEnabled = bEnabled;
        if (s.bDown && !bEnabled)
            Raise(true, true);
        return;
    }
    KELTO_ASSERT(bEnabled, "Can't disable console since it can't be hidden.");
}

// ---------------------------------------------------------------------------
// Execution.

namespace
{
// The commands whose parameter is a secret: their echo (which the console log
// file mirrors) shows the name and a mask.
const char* const s_aszSecretParameterCommands[] = {"Password"};

void EchoLine(const Kelto_UnicodeChar* pwcLine)
{
    for (const char* szSecret : s_aszSecretParameterCommands)
    {
        u32 u = 0;
        // Setting bit 0x20 on both sides makes letters compare without case, so "password" and
        // "PASSWORD" both match.
        while (szSecret[u] && pwcLine[u] && (pwcLine[u] | 0x20) == (szSecret[u] | 0x20))
            ++u;
        // Goes on to the next name unless the whole name matched and is followed by a blank, a tab
        // or the end. "Passwords x" is therefore echoed in full, while "password x" is echoed as
        // "> Password ********".
        if (szSecret[u] || (pwcLine[u] && pwcLine[u] != u' ' && pwcLine[u] != u'\t'))
            continue;
        const Kelto_UnicodeChar* pwcParameter = pwcLine + u;
        while (*pwcParameter == u' ' || *pwcParameter == u'\t')
            ++pwcParameter;
        // The mask has a fixed length, so it does not show how long the parameter is; without a
        // parameter only the name is printed.
        Kelto_CommandConsole::Printf("> %s%s", szSecret, *pwcParameter ? " ********" : "");
        return;
    }
    Kelto_CommandConsole::Printf_Wide(u"> %s", pwcLine);
}
} // namespace

// Runs one console line for a caller of the given access kind. The first word is looked up as a
// command, then as a variable; a variable without a parameter is printed, with one it is set.
// Output goes to pfnHook for the duration of the line. Returns false when nothing was run or the
// item reports failure. Refusals made here leave *pbResult as the caller set it.
bool Kelto_CommandConsole::ExecuteLine(const Kelto_UnicodeChar* wszLine, bool bEcho, bool bAddToHistory, bool* pbResult,
                                       OutputHook pfnHook, int iCallerKind)
{
    State& s = GetState();
    if (!wszLine)
        return false;
    // A line that runs nothing is still entered: the input line starts empty again,
    // or every later key would land behind the text of this one.
    auto EnteredWithoutRunning = [&]() {
        if (bAddToHistory)
        {
            ClearInputLine();
            ClearCompletionPrefix();
        }
        return false;
    };
    const Kelto_UnicodeChar* pwcRest = wszLine;
    while (IsBlankOrTab(*pwcRest))
        ++pwcRest;
    if (!*pwcRest)
        return EnteredWithoutRunning();
    const u32 uRestLength = Kelto_StringUtil::Length_Wide(pwcRest);
    // A line that starts with two backslashes and goes on after them is a comment and runs
    // nothing.
    if (uRestLength > 2 && pwcRest[0] == u'\\' && pwcRest[1] == u'\\')
        return EnteredWithoutRunning();
    // A text of LINE_LENGTH characters would leave no room for the terminator in the name and
    // parameter buffers below, so it is refused whole instead of being cut.
    if (uRestLength >= LINE_LENGTH)
    {
        KELTO_ASSERT(false, "");
        return EnteredWithoutRunning();
    }

    // The line as entered goes to the history; the item may change the input line meanwhile.
    Kelto_UnicodeChar awcEntered[LINE_LENGTH];
    if (bAddToHistory)
        Kelto_StringUtil::Copy_Wide(awcEntered, wszLine, LINE_LENGTH);

    // Saved because a command may itself run lines: each inner call puts back the hook of the line
    // around it. The early returns above come before the swap and have nothing to restore. A null
    // pfnHook sends the output to the console even inside a hooked line.
    const OutputHook pfnSavedHook = s.pfnHook;
    s.pfnHook = pfnHook;
    if (bEcho)
        EchoLine(pwcRest);

    // Name: the first run of non-white characters; parameter: the rest, inner
    // white space kept, trailing white space cut.
    Kelto_UnicodeChar awcName[LINE_LENGTH];
    Kelto_UnicodeChar awcParameter[LINE_LENGTH];
    const Kelto_UnicodeChar* p = pwcRest;
    while (*p && IsWhite(*p))
        ++p;
    u32 uName = 0;
    while (*p && !IsWhite(*p) && uName < LINE_LENGTH - 1)
        awcName[uName++] = *p++;
    awcName[uName] = 0;
    while (*p && IsWhite(*p))
        ++p;
    Kelto_StringUtil::Copy_Wide(awcParameter, p, LINE_LENGTH);
    Kelto_StringUtil::Trim(awcParameter, Kelto_StringUtil::TRIM_TRAILING);

    bool bResult = false;
    // Reached when the text holds only white space other than blanks and tabs, such as a lone line
    // break, which the first loop does not skip.
    if (uName == 0)
        Kelto_CommandConsole_PrintRefusal_Wide(u"Syntax error: command \"%s\" found.", pwcRest);
    else
    {
        bool bRan = false;
        // Commands win over variables of the same name. A command the caller may not use leaves
        // bRan false, so a variable of that name still gets its turn.
        Kelto_CommandConsole_Cmd* pxCmd = FindCmd(awcName, false);
        if (pxCmd && IsAccessAllowed(iCallerKind, pxCmd->m_xItemInfo.GetAccessFlags()))
        {
            bResult = ExecuteCommand(awcName, awcParameter, false, pbResult);
            bRan = true;
        }
        Var* pxVar = bRan ? nullptr : FindVar(awcName);
        if (pxVar && IsAccessAllowed(iCallerKind, pxVar->GetAccessFlags()))
        {
            bRan = true;
            if (!awcParameter[0])
            {
                bResult = PrintVarValue(awcName);
                if (pbResult)
                    *pbResult = bResult;
            }
            else if (pxVar->IsReadOnly())
            {
                Kelto_CommandConsole_PrintRefusal_Wide(u"Variable '%s' is read-only.", pxVar->GetName());
                // An attempt to set a read-only variable counts as a line that was handled,
                // although the value stays as it was.
                bResult = true;
            }
            else if (pxVar->GetTypedRefusal() && iCallerKind == KELTO_CONSOLE_ACCESS_CONSOLE)
                Printf("%S was not changed: %s", pxVar->GetName(), pxVar->GetTypedRefusal());
            else
                bResult = SetVarFromString(awcName, awcParameter, pbResult);
        }
        // Covers both an unknown name and one that was found but denied, so the message does not
        // tell the caller which it was.
        if (!bRan)
        {
            // A name the caller may not use reads like an unknown one. A file's refusal
            // is said every time with its file and line, which is all the operator needs:
            // no report beside it. Only another hooked caller's (a menu item) is a report.
            if (s.pfnHook && !s.pwcSourceFile)
                KELTO_ASSERTF(false, "Invalid command or variable '%S'.", awcName);
            if (s.pwcSourceFile || !s.pfnHook)
                Kelto_CommandConsole_PrintRefusal_Wide(u"Invalid command or variable '%s'.", awcName);
        }
    }
    // The input line is cleared only after the run, because the Enter key passes the input line
    // itself as wszLine: clearing it earlier would empty the text before its name and parameter
    // were copied.
    if (bAddToHistory)
    {
        AddToHistory(awcEntered);
        ClearInputLine();
        ClearCompletionPrefix();
    }
    s.pfnHook = pfnSavedHook;
    return bResult;
}

// For lines run by code: no echo, no history entry, and the caller kind that stands for all
// access.
bool Kelto_CommandConsole::ExecuteLineAllAccess(const Kelto_UnicodeChar* wszLine, bool* pbResult, OutputHook pfnHook)
{
    return ExecuteLine(wszLine, false, false, pbResult, pfnHook, KELTO_CONSOLE_CALLER_ALL);
}

// Counts one more nested file and gives it a run number. Returns false at the depth limit, leaving
// the depth alone; the caller must then not call LeaveFile, which would end the file around it.
bool Kelto_CommandConsole::EnterFile(const Kelto_UnicodeChar* wszFileName)
{
    State& s = GetState();
    if (s.uFileDepth >= KELTO_COMMAND_CONSOLE_MAX_FILE_DEPTH)
    {
        Printf_Wide(u"Files nested more than %d deep. Ignoring '%s'.",
                    static_cast<int>(KELTO_COMMAND_CONSOLE_MAX_FILE_DEPTH), wszFileName ? wszFileName : u"");
        return false;
    }
    // The counter only goes up here, so running the same file twice gives two different numbers.
    s.auFileRun[s.uFileDepth++] = ++s.uFileRuns;
    return true;
}

// Tells which file the current line comes from and the run number of the innermost file. Returns
// false, with the outputs untouched, when no file line is being run. Either pointer may be null.
bool Kelto_CommandConsole::GetLineSource(const Kelto_UnicodeChar** ppwcFileName, u32* puRun)
{
    const State& s = GetState();
    if (!s.pwcSourceFile || s.uFileDepth == 0)
        return false;
    if (ppwcFileName)
        *ppwcFileName = s.pwcSourceFile;
    if (puRun)
        *puRun = s.auFileRun[s.uFileDepth - 1];
    return true;
}

void Kelto_CommandConsole::SetLineSource(const Kelto_UnicodeChar* wszFileName, u32 uLine)
{
    State& s = GetState();
    // Only the pointer is kept, so the name must stay alive until another source is set or null
    // clears it. Refusals read it for their prefix.
    s.pwcSourceFile = wszFileName;
    s.uSourceLine = wszFileName ? uLine : 0;
}

void Kelto_CommandConsole::LeaveFile()
{
    State& s = GetState();
    KELTO_ASSERT(s.uFileDepth > 0, "Leaving a file that was not entered");
    if (s.uFileDepth > 0)
        --s.uFileDepth;
}

// ---------------------------------------------------------------------------
// Output.

void Kelto_CommandConsole::Printf(const char* szFormat, ...)
{
    // Text beyond one console line is cut here. Messages that must arrive whole go through the
    // refusal functions instead.
    char szText[LINE_LENGTH];
    va_list xArgs;
    va_start(xArgs, szFormat);
    Kelto_PrintfToBfr_VaList(szText, szFormat, xArgs, LINE_LENGTH, true);
    va_end(xArgs);
    Kelto_UnicodeChar awcText[LINE_LENGTH];
    Widen(awcText, szText, LINE_LENGTH);
    TrimAndOutput(awcText);
}

void Kelto_CommandConsole::Printf_Wide(const Kelto_UnicodeChar* wszFormat, ...)
{
    Kelto_UnicodeChar awcText[LINE_LENGTH];
    va_list xArgs;
    va_start(xArgs, wszFormat);
    Kelto_PrintfToBfr_Wide_VaList(awcText, wszFormat, xArgs, LINE_LENGTH, true);
    va_end(xArgs);
    TrimAndOutput(awcText);
}

namespace
{
// A refusal's own text holds several console lines: a path or a value it quotes must not cut
// off what is wrong.
const u32 REFUSAL_TEXT_LENGTH = 8 * LINE_LENGTH;

bool IsHighSurrogate(Kelto_UnicodeChar c)
{
    // The first half of a UTF-16 pair; a line ending on it would separate it from its second half.
    return c >= 0xD800 && c <= 0xDBFF;
}

// Said whole, "<file>:<line>: " first for a file's line: every copy of the output (the terminal,
// the log file, the ring) holds 127 characters a line, and a deep folder's path alone can fill one.
// A line breaks after its last blank in its second half, else at the limit but not inside a UTF-16
// pair; the blank stays, so the lines joined give the refusal again.
void OutputRefusal(const Kelto_UnicodeChar* wszFile, u32 uLine, const Kelto_UnicodeChar* wszText)
{
    // Room for the longest case: ":4294967295: " is 13 characters plus the terminator.
    Kelto_UnicodeChar awcLineNumber[16] = {};
    if (wszFile)
        Kelto_PrintfToBfr_Wide(awcLineNumber, u":%u: ", KELTO_ARRAY_SIZE(awcLineNumber), true, uLine);
    // The three parts are read through At as one text and are not joined in a buffer, so the
    // length of the path sets no limit.
    const Kelto_UnicodeChar* const apwcParts[] = {wszFile ? wszFile : u"", awcLineNumber, wszText ? wszText : u""};
    u32 auLengths[KELTO_ARRAY_SIZE(apwcParts)] = {};
    u32 uTotal = 0;
    for (u32 u = 0; u < KELTO_ARRAY_SIZE(apwcParts); ++u)
    {
        auLengths[u] = Kelto_StringUtil::Length_Wide(apwcParts[u]);
        uTotal += auLengths[u];
    }
    // With part lengths 8, 5 and 20, index 10 is past the first part and becomes index 2 of the
    // second. An index past the end gives 0.
    const auto At = [&](u32 uIndex) -> Kelto_UnicodeChar {
        for (u32 u = 0; u < KELTO_ARRAY_SIZE(apwcParts); ++u)
        {
            if (uIndex < auLengths[u])
                return apwcParts[u][uIndex];
            uIndex -= auLengths[u];
        }
        return 0;
    };
    while (uTotal && IsWhite(At(uTotal - 1)))
        --uTotal;
    const u32 uMaxLength = LINE_LENGTH - 1;
    u32 uStart = 0;
    // Runs at least once, so an empty refusal still prints one empty line.
    do
    {
        u32 uTake = uTotal - uStart;
        if (uTake > uMaxLength)
        {
            // With a limit of 127 characters and 200 to print, a blank as the 120th character
            // gives pieces of 120 and 80. If no blank is found from the 127th character back to
            // the 64th, the piece takes all 127.
            u32 uBreak = uMaxLength;
            while (uBreak > uMaxLength / 2 && At(uStart + uBreak - 1) != u' ')
                --uBreak;
            uTake = uBreak > uMaxLength / 2 ? uBreak : uMaxLength;
            // Only a piece cut at the limit can end this way, as the other kind ends in a blank.
            // It loses one character to the next line and stays long enough for the loop to
            // advance.
            if (IsHighSurrogate(At(uStart + uTake - 1)))
                --uTake;
        }
        Kelto_UnicodeChar awcPiece[LINE_LENGTH];
        for (u32 u = 0; u < uTake; ++u)
            awcPiece[u] = At(uStart + u);
        awcPiece[uTake] = 0;
        Kelto_CommandConsole::OutputLine(awcPiece);
        uStart += uTake;
    } while (uStart < uTotal);
}
} // namespace

// Formats into a buffer of several console lines, then lets OutputRefusal split it. The file and
// line come from SetLineSource; without a source there is no prefix.
void Kelto_CommandConsole_PrintRefusal(const char* szFormat, ...)
{
    char szText[REFUSAL_TEXT_LENGTH];
    va_list xArgs;
    va_start(xArgs, szFormat);
    Kelto_PrintfToBfr_VaList(szText, szFormat, xArgs, REFUSAL_TEXT_LENGTH, true);
    va_end(xArgs);
    Kelto_UnicodeChar awcText[REFUSAL_TEXT_LENGTH];
    Widen(awcText, szText, REFUSAL_TEXT_LENGTH);
    const State& s = GetState();
    OutputRefusal(s.pwcSourceFile, s.uSourceLine, awcText);
}

void Kelto_CommandConsole_PrintRefusal_Wide(const Kelto_UnicodeChar* wszFormat, ...)
{
    Kelto_UnicodeChar awcText[REFUSAL_TEXT_LENGTH];
    va_list xArgs;
    va_start(xArgs, wszFormat);
    Kelto_PrintfToBfr_Wide_VaList(awcText, wszFormat, xArgs, REFUSAL_TEXT_LENGTH, true);
    va_end(xArgs);
    const State& s = GetState();
    OutputRefusal(s.pwcSourceFile, s.uSourceLine, awcText);
}

void Kelto_CommandConsole_PrintFileLineRefusal_Wide(const Kelto_UnicodeChar* wszFile, u32 uLine,
                                                    const Kelto_UnicodeChar* wszFormat, ...)
{
    Kelto_UnicodeChar awcText[REFUSAL_TEXT_LENGTH];
    va_list xArgs;
    va_start(xArgs, wszFormat);
    Kelto_PrintfToBfr_Wide_VaList(awcText, wszFormat, xArgs, REFUSAL_TEXT_LENGTH, true);
    va_end(xArgs);
    // OutputRefusal drops the whole prefix on a null file, so null is turned into empty text here
    // to keep the line number. The place given by the caller is used, not the one from
    // SetLineSource.
    OutputRefusal(wszFile ? wszFile : u"", uLine, awcText);
}

void Kelto_CommandConsole::OutputLine(const Kelto_UnicodeChar* wszLine)
{
    State& s = GetState();
    if (s.pfnHook)
    {
        // Whatever the hook prints takes the default path.
        const OutputHook pfnHook = s.pfnHook;
        // Cleared during the call, or a hook that prints would be called again by its own output
        // without end. It is put back afterwards, so a hook set from inside the hook does not
        // last.
        s.pfnHook = nullptr;
        pfnHook(wszLine);
        s.pfnHook = pfnHook;
        return;
    }
    DefaultOutput(wszLine);
    // The same call as End with the scroll modifier, so new output brings the view back to the
    // newest lines.
    if (s.pxIO)
        s.pxIO->Scroll(true, true);
}

// Writes a line to the display if that keeps its own output, else splits it into ring lines of the
// width the display reports. Without a display or a ring the text is dropped.
void Kelto_CommandConsole::DefaultOutput(const Kelto_UnicodeChar* wszLine)
{
    State& s = GetState();
    if (!wszLine)
        return;
    if (s.pxIO && s.pxIO->HasOwnOutput())
    {
        s.pxIO->OutputLine(wszLine);
        return;
    }
    if (!s.ppwcRing)
        return;
    const Kelto_UnicodeChar* p = wszLine;
    do
    {
        const u32 uRest = Kelto_StringUtil::Length_Wide(p);
        // FitLine gives the end of the part that fits on one line; without a display the whole
        // rest counts as fitting.
        const Kelto_UnicodeChar* pEnd = s.pxIO ? s.pxIO->FitLine(p) : p + uRest;
        long long iSpan = pEnd ? static_cast<long long>(pEnd - p) : -1;
        u32 uTake = 0;
        u32 uSkip = 0;
        // A span is unusable when FitLine gave null or a position before the start, when it
        // exceeds a ring line, or when it runs past the end of the text.
        if (iSpan < 0 || iSpan > static_cast<long long>(LINE_LENGTH - 1) || iSpan > static_cast<long long>(uRest))
        {
            KELTO_ASSERT(false, "Output buffer truncated");
            uTake = uRest < LINE_LENGTH - 1 ? uRest : LINE_LENGTH - 1;
            // Where the span lies within the text but exceeds a ring line, the loop still moves on
            // by the whole span. With 127 characters a line, a span of 150 in a rest of 200 stores
            // 127 and skips 150, so 23 are lost.
            uSkip = (iSpan > static_cast<long long>(uTake) && iSpan <= static_cast<long long>(uRest))
                        ? static_cast<u32>(iSpan)
                        : uTake;
        }
        else
        {
            // A display that fits nothing still gets the text, one line at a time.
            uTake =
                (iSpan == 0 && uRest) ? (uRest < LINE_LENGTH - 1 ? uRest : LINE_LENGTH - 1) : static_cast<u32>(iSpan);
            uSkip = uTake;
        }
        Kelto_UnicodeChar* pwcRingLine = NewRingLine();
        for (u32 u = 0; u < uTake; ++u)
            pwcRingLine[u] = p[u];
        // uTake is at most LINE_LENGTH - 1 in both branches, so the terminator stays inside the
        // ring line.
        pwcRingLine[uTake] = 0;
        // Some text is always consumed while any is left, which ends the loop; empty text passes
        // through once and stores an empty line.
        p += uSkip;
    } while (*p);
}

// ---------------------------------------------------------------------------
// Input line.

void Kelto_CommandConsole::OnKeyCode(u16 uKey)
{
    // The filter takes the keys it acts on; the editor applies the rest.
    State& s = GetState();
    Kelto_Input::EditString(s.awcInputLine, LINE_LENGTH, &s.uCursor, &Kelto_CommandConsole::OnSpecialKey, &uKey, 1);
}

// Returns true for keys that are used up here and false for those the editor should still apply.
// Keys that edit the line or move the cursor drop the completion prefix; Tab and the scrolling
// keys keep it, so stepping through matches can go on after a scroll.
bool Kelto_CommandConsole::OnSpecialKey(u16 uKey)
{
    State& s = GetState();
    const bool bScrollModifier = Kelto_Input::AreModifiersPressed(8, 0);
    const bool bBackwards = Kelto_Input::AreModifiersPressed(1, 0);
    switch (uKey)
    {
    case KELTO_CONSOLE_KEY_TAB:
        CompleteName(bBackwards, false);
        return true;
    case KELTO_CONSOLE_KEY_ENTER:
    case KELTO_CONSOLE_KEY_NUMPAD_ENTER:
        // Passes the live input line; ExecuteLine copies what it needs and empties the line
        // itself.
        ExecuteLine(s.awcInputLine, true, true, nullptr, nullptr, KELTO_CONSOLE_ACCESS_CONSOLE);
        return true;
    case KELTO_CONSOLE_KEY_ESCAPE:
        ClearInputLine();
        ClearCompletionPrefix();
        return true;
    case KELTO_CONSOLE_KEY_PAGEUP:
        if (s.pxIO)
            s.pxIO->Scroll(false, false);
        return true;
    case KELTO_CONSOLE_KEY_PAGEDOWN:
        if (s.pxIO)
            s.pxIO->Scroll(true, false);
        return true;
    case KELTO_CONSOLE_KEY_END:
    case KELTO_CONSOLE_KEY_HOME:
        // With the modifier these keys scroll the output to its end or start; without it they are
        // left to the editor to move the cursor.
        if (bScrollModifier)
        {
            if (s.pxIO)
                s.pxIO->Scroll(uKey == KELTO_CONSOLE_KEY_END, true);
            return true;
        }
        ClearCompletionPrefix();
        return false;
    case KELTO_CONSOLE_KEY_UP:
        StepHistory(1);
        return true;
    case KELTO_CONSOLE_KEY_DOWN:
        StepHistory(-1);
        return true;
    default:
        ClearCompletionPrefix();
        return false;
    }
}

void Kelto_CommandConsole::GetInputLine(const Kelto_UnicodeChar** pwszLine, u32* puCursor)
{
    // Hands out the live buffer, not a copy, so the text changes with the next key. Either pointer
    // may be null.
    State& s = GetState();
    if (pwszLine)
        *pwszLine = s.awcInputLine;
    if (puCursor)
        *puCursor = s.uCursor;
}

void Kelto_CommandConsole::GetOutputLines(const Kelto_UnicodeChar* const** ppwszLines, u32* puOldest, u32* puNumUsed,
                                          u32* puFirstToDisplay)
{
    // The lines are in ring order: line i, counted from the oldest, is at (oldest + i) %
    // MAX_LINES, for i below the number used. The table is null when the display keeps its own
    // output.
    State& s = GetState();
    if (ppwszLines)
        *ppwszLines = s.ppwcRing;
    if (puOldest)
        *puOldest = s.uFirstLineUsed;
    if (puNumUsed)
        *puNumUsed = s.uNumLinesUsed;
    if (puFirstToDisplay)
        *puFirstToDisplay = s.pxIO ? s.pxIO->GetFirstLineToDisplay() : 0;
}

// ---------------------------------------------------------------------------
// Display forwarders.

void Kelto_CommandConsole::SetFontScale(float fScale)
{
    // This and the setters below do nothing without a display; the value is not remembered for a
    // later one.
    if (GetState().pxIO)
        GetState().pxIO->SetFontScale(fScale);
}

float Kelto_CommandConsole::GetFontScale()
{
    return GetState().pxIO ? GetState().pxIO->GetFontScale() : 0.0f;
}

void Kelto_CommandConsole::SetBorder(float fBorder)
{
    if (GetState().pxIO)
        GetState().pxIO->SetBorder(fBorder);
}

void Kelto_CommandConsole::SetBackgroundTexture(int iTexture)
{
    if (GetState().pxIO)
        GetState().pxIO->SetBackgroundTexture(iTexture);
}

void Kelto_CommandConsole::SetBackgroundColour(u32 uColour)
{
    if (GetState().pxIO)
        GetState().pxIO->SetBackgroundColour(uColour);
}

void Kelto_CommandConsole::SetTextColour(u32 uColour)
{
    if (GetState().pxIO)
        GetState().pxIO->SetTextColour(uColour);
}

bool Kelto_CommandConsole::SetFont(int iFont)
{
    return GetState().pxIO ? GetState().pxIO->SetFont(iFont) : false;
}

void Kelto_CommandConsole::SetFontByName(const char* szName)
{
    if (GetState().pxIO)
        GetState().pxIO->SetFontByName(szName);
}

float Kelto_CommandConsole::GetHeight()
{
    // Unlike GetFontScale, asking for the height without a display is reported, though 0 is still
    // returned.
    KELTO_ASSERT(GetState().pxIO, "g_pxIO");
    return GetState().pxIO ? GetState().pxIO->GetHeight() : 0.0f;
}

float Kelto_CommandConsole::GetDVSBorder()
{
    // Kept in the console state, so it is available without a display; Initialise sets it to
    // 0.015.
    return GetState().fDVSBorder;
}

// ---------------------------------------------------------------------------
// Recent-line timers: output shown for a while when the console is up.

void Kelto_CommandConsole::AddRecentLineTimer(float fSeconds)
{
    // Each timer stands for one recent line shown while the console is up, and the display is told
    // only how many to show. Requests of no duration, or made while the console is down, are
    // ignored.
    State& s = GetState();
    if (fSeconds <= 0.0f || s.bDown)
        return;
    if (s.uNumRecentLineTimers < RECENT_LINE_TIMERS_MAX)
    {
        s.afRecentLineTimers[s.uNumRecentLineTimers++] = fSeconds;
        if (s.pxIO)
            s.pxIO->ShowRecentLines(s.uNumRecentLineTimers, false);
        return;
    }
    // All slots are taken: the timer with the least time left gives way if the new one lasts
    // longer. With 0.5 seconds as the least, a new 3 replaces it and a new 0.2 is dropped. The
    // count stays the same, so the display is not told.
    u32 uLeast = 0;
    for (u32 u = 1; u < RECENT_LINE_TIMERS_MAX; ++u)
        if (s.afRecentLineTimers[u] < s.afRecentLineTimers[uLeast])
            uLeast = u;
    if (fSeconds > s.afRecentLineTimers[uLeast])
        s.afRecentLineTimers[uLeast] = fSeconds;
}

void Kelto_CommandConsole::UpdateRecentLineTimers()
{
    State& s = GetState();
    const u32 uBefore = s.uNumRecentLineTimers;
    if (uBefore == 0)
        return;
    const float fFrameTime = Kelto_Timers::GetFrameTime();
    u32 u = 0;
    while (u < s.uNumRecentLineTimers)
    {
        // An expired timer is replaced by the last one and the index stays, because the moved
        // timer has not been reduced yet. With 0.1, 2 and 3 seconds left and a frame of 0.2, slot
        // 0 takes the 3, which becomes 2.8, then slot 1 becomes 1.8. The order of the timers is
        // not kept.
        s.afRecentLineTimers[u] -= fFrameTime;
        if (s.afRecentLineTimers[u] <= 0.0f)
            s.afRecentLineTimers[u] = s.afRecentLineTimers[--s.uNumRecentLineTimers];
        else
            ++u;
    }
    // The display hears of it only when a timer ran out, not on every frame.
    if (s.uNumRecentLineTimers != uBefore && s.pxIO)
        s.pxIO->ShowRecentLines(s.uNumRecentLineTimers, false);
}
