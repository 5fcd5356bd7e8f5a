#ifndef KELTO_COMMANDCONSOLE_INTERNAL_H
#define KELTO_COMMANDCONSOLE_INTERNAL_H

// Module state of the command console, shared by its registry, executor and
// built-in commands. Nothing outside the console includes this.

#include "kelto/independent/collections/deprecated/kelto_templatetree.h"
#include "kelto/independent/interface/kelto_commandconsole.h"

namespace Kelto_CommandConsole_Internal
{
static const u32 RECENT_LINE_TIMERS_MAX = 14;

typedef Kelto_TemplateTree<u32, Kelto_CommandConsole_Cmd*> CmdTree;
typedef Kelto_TemplateTree<u32, Kelto_CommandConsole::Var*> VarTree;

struct State
{
    bool bInitialised = false;
    Kelto_CommandConsole::IOFactory pfnIOFactory = nullptr;
    Kelto_CommandConsole_IO* pxIO = nullptr;
    bool bDown = false;
    bool bEnabled = true;
    Kelto_CommandConsole::OutputHook pfnHook = nullptr;

    Kelto_UnicodeChar awcInputLine[KELTO_COMMAND_CONSOLE_LINE_LENGTH] = {};
    u32 uCursor = 0;
    Kelto_UnicodeChar awcCompletionPrefix[KELTO_COMMAND_CONSOLE_LINE_LENGTH] = {};

    // Only while the display keeps no output of its own.
    Kelto_UnicodeChar** ppwcRing = nullptr;
    Kelto_UnicodeChar* pwcRingBlock = nullptr;
    u32 uNumLinesUsed = 0;
    u32 uFirstLineUsed = 0;
    u32 uLastLineUsed = 0;

    Kelto_UnicodeChar aawcHistory[CONSOLE_INPUT_HISTORY_MAX_LINES][KELTO_COMMAND_CONSOLE_LINE_LENGTH] = {};
    u32 uNumHistoryLines = 0;
    u32 uNewestHistoryLine = 0;
    int iCurHistoryEntry = -1;

    float afRecentLineTimers[RECENT_LINE_TIMERS_MAX] = {};
    u32 uNumRecentLineTimers = 0;

    Kelto_CommandConsole_Cmd* pxCmdList = nullptr;
    Kelto_CommandConsole::Var* pxVarList = nullptr;
    CmdTree* pxCmdTree = nullptr;
    VarTree* pxVarTree = nullptr;

    // "DVS.AllowFromConsole" and "DVS.AllowGUIMenuCmdsAndVars".
    bool bExtendedAccess = true;
    bool bGUIMenuAccess = false;

    // "ListCmds operator"'s list (borrowed from the program).
    const Kelto_CommandConsole_OperatorItem* pxOperatorItems = nullptr;
    u32 uNumOperatorItems = 0;

    u32 uFileDepth = 0;
    // Each file entered is one run, numbered from 1: the run of each file now entered, by depth.
    u32 uFileRuns = 0;
    u32 auFileRun[KELTO_COMMAND_CONSOLE_MAX_FILE_DEPTH] = {};
    // Where the running line of a configuration file comes from (borrowed; null otherwise).
    const Kelto_UnicodeChar* pwcSourceFile = nullptr;
    u32 uSourceLine = 0;
    // "DVS.Border": the margin fraction of the debug-variable display.
    float fDVSBorder = 0.015f;
};

State& GetState();

// Case-insensitive prefix test over the prefix's length.
bool StartsWithNoCase(const Kelto_UnicodeChar* wszText, const Kelto_UnicodeChar* wszPrefix);
// Widens 8-bit text character by character.
void Widen(Kelto_UnicodeChar* wszDest, const char* szSource, u32 uDestLen);
// Narrows wide text character by character.
void Narrow(char* szDest, const Kelto_UnicodeChar* wszSource, u32 uDestLen);
} // namespace Kelto_CommandConsole_Internal

#endif
