// The console's own items, and the engine's list of console registrations.

#include "kelto/independent/animation/ik/kelto_animation_ik_chain.h"
#include "kelto/independent/animation/ik/kelto_animation_ik_chain_los.h"
#include "kelto/independent/animation/ik/kelto_animation_ik_chain_markerpoint.h"
#include "kelto/independent/animation/ik/kelto_animation_ik_solver.h"
#include "kelto/independent/camera/kelto_camera.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_stringutil.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_screenshot_system.h"
#include "kelto/independent/entity/objective/kelto_cliententity_objective.h"
#include "kelto/independent/fileaccess/kelto_fileaccess.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/interface/kelto_commandconsole_cmd.h"
#include "kelto/independent/interface/kelto_commandconsole_internal.h"
#include "kelto/independent/interface/kelto_commandconsole_io.h"
#include "kelto/independent/interface/kelto_debugvariablesystem.h"
#include "kelto/independent/network/kelto_internetsimulation.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/network/kelto_nettransport_system.h"
#include "kelto/pc-cli/input/kelto_platform_inputhooks.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_debugwaypointtrigger.h"
#include "kelto/independent/rendering/kelto_carpet_meshmanager.h"

using namespace Kelto_CommandConsole_Internal;

namespace
{
// Both limits are inclusive, and the help text and the refusal in Command_FontScale print them, so
// a change here changes the check and the messages together.
const float FONT_SCALE_MIN = 0.1f;
const float FONT_SCALE_MAX = 10.0f;
// "Run" lines hold at most 126 characters.
const u32 RUN_LINE_LENGTH = 126;
// An upper bound for the UTF-8 form of a line that fits: 126 * 4 = 504 bytes. A 16-bit unit needs
// at most 3 bytes, since a 4-byte character takes two units, so a valid line of more than 504
// bytes holds more than 126 units and can be refused without decoding the rest.
const u32 RUN_LINE_BYTES = RUN_LINE_LENGTH * 4;

// Clears whichever store holds the output. A display with its own output is asked to clear itself;
// otherwise the lines are in the console's shared state and are dropped there. Having no display
// at all is a valid case.
bool Command_Clear(bool bHelp)
{
    if (bHelp)
    {
        Kelto_CommandConsole::Printf("Clear");
        Kelto_CommandConsole::Printf("    Clears the console.");
        return true;
    }
    State& s = GetState();
    if (s.pxIO && s.pxIO->HasOwnOutput())
        s.pxIO->Clear();
    else
    {
        // Only the count goes back to 0; the stored line texts are not wiped here. The display's
        // scroll position has to follow, because it would otherwise still refer to lines that no
        // longer count as used.
        s.uNumLinesUsed = 0;
        if (s.pxIO)
            s.pxIO->SetFirstLineToDisplay(0);
    }
    return true;
}

// With no parameter this prints the general guide. With a name it tries the commands first and the
// variables second, so a command hides the help of a variable of the same name. The result is
// false only when neither list has the name.
bool Command_Help(const Kelto_UnicodeChar* wszName, bool bNoParameter, bool bHelp)
{
    if (bHelp)
    {
        Kelto_CommandConsole::Printf("Help");
        Kelto_CommandConsole::Printf("    Describes how to use the console.");
        return true;
    }
    if (bNoParameter)
    {
        static const char* const s_aszLines[] = {
            "How to use the console:",
            "",
            "    Type 'listcmds' for a list of all available commands.",
            "    Type 'listcmds <prefix>' for a list of commands beginning with <prefix>.",
            "    Type 'help <command>' or '? <command>' for help with a specific command.",
            "    Type '<command> [<parameter>]' to execute a command.",
            "",
            "    Type 'listvars' for a list of all available variables.",
            "    Type 'listvars <prefix>' for a list of variables beginning with <prefix>.",
            "    Type '<var name>' to view the value of a variable.",
            "    Type '<var name> <value>' to set the value of a variable.",
        };
        // A program that removed ListVars (the dedicated server) is not told to type it.
        const bool bListVars = Kelto_CommandConsole::FindCmd(u"ListVars", false) != nullptr;
        // Stays 0 for a program without a short list, and the guide then leaves out the operator
        // line.
        u32 uOperatorItems = 0;
        Kelto_CommandConsole::GetOperatorItems(&uOperatorItems);
        for (const char* szLine : s_aszLines)
        {
            // The needle has no closing quote, so it matches both the 'listvars' line and the
            // 'listvars <prefix>' line. The needle below does include the quote and "for", so it
            // matches only the plain 'listcmds' line and the operator line is printed once.
            // Rewording the guide means checking both needles.
            if (bListVars || !Kelto_StringUtil::Contains(szLine, "'listvars"))
                Kelto_CommandConsole::Printf("%s", szLine);
            // The few items that run the program come first among the lists.
            if (uOperatorItems && Kelto_StringUtil::Contains(szLine, "'listcmds' for"))
                Kelto_CommandConsole::Printf("%s", "    Type 'listcmds operator' for the commands that run this server.");
        }
        return true;
    }
    // Help is given whatever the item's access flags.
    if (Kelto_CommandConsole::ExecuteCommand(wszName, u"", true, nullptr))
        return true;
    // Reached only when no command took the name. The command's own handler prints its help when
    // called with bHelp set, whereas a variable has no handler, so its help text and its range are
    // printed from here.
    const Kelto_CommandConsole::Var* pxVar = Kelto_CommandConsole::FindVar(wszName);
    if (!pxVar)
    {
        Kelto_CommandConsole::Printf_Wide(u"Command '%s' not found.", wszName);
        return false;
    }
    if (pxVar->GetHelpText())
        Kelto_CommandConsole::Printf_Wide(u"%S", pxVar->GetHelpText());
    else
        Kelto_CommandConsole::Printf_Wide(u"no help available for var %s", pxVar->GetName());
    // A read-only variable cannot be given a value, so its range is replaced by that remark.
    if (pxVar->IsReadOnly())
        Kelto_CommandConsole::Printf("var is read-only");
    else
        Kelto_CommandConsole::PrintVarRange(pxVar->GetName());
    return true;
}

// "ListCmds operator": the program's short list, each item that is there with what it does.
// False when that is not what was asked (or the program has no list).
bool PrintOperatorItems(const Kelto_UnicodeChar* wszParameter)
{
    // The word has to match in full, in any case: the length test admits 8 characters only, and a
    // prefix as long as the whole word equals it. "OPERATOR" gives the short list, while "oper"
    // has length 4, returns false and is treated by Command_ListCmds as an ordinary prefix. The
    // null test comes first because the length is taken next.
    u32 uNumItems = 0;
    const Kelto_CommandConsole_OperatorItem* pxItems = Kelto_CommandConsole::GetOperatorItems(&uNumItems);
    if (!pxItems || !wszParameter || Kelto_StringUtil::Length_Wide(wszParameter) != 8 ||
        !StartsWithNoCase(u"operator", wszParameter))
        return false;
    Kelto_CommandConsole::Printf("Operator commands (ListCmds lists every command, Help <command> tells more):");
    for (u32 u = 0; u < uNumItems; ++u)
    {
        const Kelto_CommandConsole_OperatorItem& rxItem = pxItems[u];
        // The table is fixed by the program but items can be removed at run time, so a row is
        // shown only while its name is still registered as a command or a variable.
        if (!Kelto_CommandConsole::FindCmd(rxItem.wszName, false) && !Kelto_CommandConsole::FindVar(rxItem.wszName))
            continue;
        // The names are ASCII: padded by hand into one column.
        char acName[40];
        // The copy stops at 39 characters, which leaves room for the terminator in the 40-byte
        // buffer. "Quit" takes 4 characters and gets 24 spaces, so its summary starts at the same
        // column as the others. A name of 28 characters or more gets no padding, and just the
        // space in the format separates it from its summary.
        u32 uLength = 0;
        for (const Kelto_UnicodeChar* p = rxItem.wszName; *p && uLength < sizeof(acName) - 1; ++p)
            acName[uLength++] = static_cast<char>(*p);
        while (uLength < 28)
            acName[uLength++] = ' ';
        acName[uLength] = 0;
        Kelto_CommandConsole::Printf("    %s %s", acName, rxItem.szSummary ? rxItem.szSummary : "");
    }
    return true;
}

// Walks the sorted command list and prints the names that match the prefix and may be used from
// the console. The operator list is tried first, so the full word "operator" never acts as a
// prefix while the program has such a list.
bool Command_ListCmds(const Kelto_UnicodeChar* wszPrefix, bool, bool bHelp)
{
    if (bHelp)
    {
        Kelto_CommandConsole::Printf("ListCmds [<prefix>]");
        Kelto_CommandConsole::Printf("    Lists all available console commands. If the prefix");
        Kelto_CommandConsole::Printf("    parameter is specified then only commands beginning");
        Kelto_CommandConsole::Printf("    with that string are listed.");
        u32 uOperatorItems = 0;
        Kelto_CommandConsole::GetOperatorItems(&uOperatorItems);
        if (uOperatorItems)
            Kelto_CommandConsole::Printf("ListCmds operator: only the commands that run this server, with what each does.");
        return true;
    }
    if (PrintOperatorItems(wszPrefix))
        return true;
    const Kelto_CommandConsole_Cmd* pxCmd = Kelto_CommandConsole::GetFirstCmd();
    if (!pxCmd)
    {
        Kelto_CommandConsole::Printf("No commands available.");
        return true;
    }
    Kelto_CommandConsole::Printf("Available console commands:");
    const u32 uPrefixLen = Kelto_StringUtil::Length_Wide(wszPrefix);
    u32 uListed = 0;
    for (; pxCmd; pxCmd = pxCmd->m_pxNext)
    {
        // The access test asks about the console as caller, whoever ran the command. A command
        // that is registered but closed to the console is therefore missing from the list,
        // although Help still describes it.
        if (StartsWithNoCase(pxCmd->GetName(), wszPrefix) &&
            Kelto_CommandConsole::IsAccessAllowed(KELTO_CONSOLE_ACCESS_CONSOLE, pxCmd->m_xItemInfo.GetAccessFlags()))
        {
            Kelto_CommandConsole::Printf_Wide(u"    %s", pxCmd->GetName());
            ++uListed;
        }
    }
    if (uListed == 0)
    {
        // Without a prefix the list should hold at least ListCmds itself, which is registered with
        // console access, so an empty result is expected only when a prefix was given.
        KELTO_ASSERT(uPrefixLen, "");
        Kelto_CommandConsole::Printf("    [none found matching specified prefix]");
    }
    return true;
}

// Works as Command_ListCmds does, on the variable list and without an operator list. An empty
// result is allowed without a prefix here, because variables may exist that are all closed to the
// console, so the closing message depends on the prefix length.
bool Command_ListVars(const Kelto_UnicodeChar* wszPrefix, bool, bool bHelp)
{
    if (bHelp)
    {
        Kelto_CommandConsole::Printf("ListVars [<prefix>]");
        Kelto_CommandConsole::Printf("    Lists all available variables. If the prefix");
        Kelto_CommandConsole::Printf("    parameter is specified then only variables beginning");
        Kelto_CommandConsole::Printf("    with that string are listed.");
        return true;
    }
    const Kelto_CommandConsole::Var* pxVar = Kelto_CommandConsole::GetFirstVar();
    if (!pxVar)
    {
        Kelto_CommandConsole::Printf("No variables available.");
        return true;
    }
    Kelto_CommandConsole::Printf("Available variables:");
    const u32 uPrefixLen = Kelto_StringUtil::Length_Wide(wszPrefix);
    u32 uListed = 0;
    for (; pxVar; pxVar = pxVar->m_pxNext)
    {
        if (StartsWithNoCase(pxVar->GetName(), wszPrefix) &&
            Kelto_CommandConsole::IsAccessAllowed(KELTO_CONSOLE_ACCESS_CONSOLE, pxVar->GetAccessFlags()))
        {
            Kelto_CommandConsole::Printf_Wide(u"    %s", pxVar->GetName());
            ++uListed;
        }
    }
    if (uListed == 0)
        Kelto_CommandConsole::Printf(uPrefixLen ? "    [none found matching specified prefix]"
                                                : "No variables available.");
    return true;
}

// The 16-bit form of one line of a "Run" file, or why it does not run.
enum RunLine
{
    // Only this result lets Command_Run execute the line; the other two choose the refusal
    // message.
    RUN_LINE = 0,
    RUN_LINE_TOO_LONG,
    RUN_LINE_NOT_UTF8,
};

// Fills wszLine for all three results, because Command_Run prints the decoded text in its refusals
// too. pcBytes need not end in a 0: the bytes are copied into a local buffer that is terminated
// here, and a longer line is cut at RUN_LINE_BYTES.
RunLine DecodeRunLine(const char* pcBytes, u32 uLength, Kelto_UnicodeChar* wszLine, u32 uLineSize)
{
    char acBytes[RUN_LINE_BYTES + 1];
    const bool bFits = uLength <= RUN_LINE_BYTES;
    const u32 uKept = bFits ? uLength : RUN_LINE_BYTES;
    for (u32 u = 0; u < uKept; ++u)
        acBytes[u] = pcBytes[u];
    acBytes[uKept] = 0;
    Kelto_StringUtil::UTF8ToWide(acBytes, wszLine, uLineSize);
    // Outside text: no escape sequence reaches the console or a log.
    Kelto_StringUtil::ReplaceControlCharacters_Wide(wszLine);
    // Length is judged before validity. A cut at byte 504 can split a character, and the kept
    // bytes would then look like bad UTF-8 although the real reason is the length.
    if (!bFits || Kelto_StringUtil::GetUTF8WideLength(acBytes) > uLineSize)
        return RUN_LINE_TOO_LONG;
    return Kelto_StringUtil::IsValidUTF8(acBytes) ? RUN_LINE : RUN_LINE_NOT_UTF8;
}

// Runs a file line by line through ExecuteLine. The return value does not tell whether the file
// ran: reaching the nesting limit, a missing file and a file that is too large all return true and
// are reported by console lines. Once EnterFile has answered true, each way out must call
// LeaveFile exactly once, or the nesting count stays too high and later files are refused.
bool Command_Run(const Kelto_UnicodeChar* wszFileName, bool bNoParameter, bool bHelp)
{
    if (bHelp || bNoParameter)
    {
        Kelto_CommandConsole::Printf("Run");
        Kelto_CommandConsole::Printf("    Runs the batch file with the specified file name.");
        return false;
    }
    char szFileName[128];
    Kelto_StringUtil::WideToUTF8(wszFileName, szFileName, sizeof(szFileName));
    if (!Kelto_CommandConsole::EnterFile(wszFileName))
        return true;
    const s32 iFile = Kelto_FileAccess::Open(szFileName, true);
    if (iFile == KELTO_INVALID_HANDLE)
    {
        Kelto_CommandConsole::Printf("Run");
        Kelto_CommandConsole::Printf("    Could not find the specified file.");
        Kelto_CommandConsole::LeaveFile();
        return true;
    }
    // The file is read whole and closed before its lines run: files that run
    // files (itself among them) hold no handle meanwhile, so the nesting limit,
    // not the last free file handle, is what stops them.
    const u32 uSize = Kelto_FileAccess::GetFileSize(iFile);
    // A file of exactly 262144 bytes is still accepted. Checking before the allocation also keeps
    // uSize + 1 from wrapping round to 0.
    if (uSize > KELTO_COMMAND_CONSOLE_MAX_FILE_BYTES)
    {
        Kelto_FileAccess::Close(iFile, true);
        Kelto_CommandConsole::Printf_Wide(u"Run file '%s' is larger than %u bytes. Ignoring it.", wszFileName,
                                          KELTO_COMMAND_CONSOLE_MAX_FILE_BYTES);
        Kelto_CommandConsole::LeaveFile();
        return true;
    }
    // The extra byte holds a terminator. If the read fails, the terminator goes to index 0, so no
    // uninitialised memory can be taken for console lines. If the allocation fails, pcText is
    // null, the read is skipped and the loop below does not start.
    char* pcText = static_cast<char*>(KELTO_ALLOCATE(uSize + 1));
    const bool bRead = pcText && Kelto_FileAccess::ReadData(iFile, pcText, static_cast<s32>(uSize), true);
    Kelto_FileAccess::Close(iFile, true);
    if (pcText)
        pcText[bRead ? uSize : 0] = 0;

    // Reading stops at the end of the file or at the first empty line. A line
    // that is too long or not UTF-8 is refused whole: run in part, it would be
    // a command nobody wrote.
    Kelto_UnicodeChar awcLine[RUN_LINE_LENGTH + 1];
    u32 uLineNumber = 1;
    // pc is the start of the current line and pcEnd its end. pc is tested for null before the end
    // of the text is computed from pcText. A file of 0 bytes makes no pass.
    for (const char* pc = pcText; pc && pc < pcText + uSize; ++uLineNumber)
    {
        // A line ends at a line feed, a carriage return, or both together.
        const char* pcEnd = pc;
        while (pcEnd < pcText + uSize && *pcEnd && *pcEnd != '\n' && *pcEnd != '\r')
            ++pcEnd;
        // The decoder works on 0-terminated text, so a 0 inside the line would silently shorten
        // it. The line that holds it does not run, but the lines before it have already run and
        // are not undone.
        if (pcEnd < pcText + uSize && !*pcEnd)
        {
            Kelto_CommandConsole::Printf("Run file line %u holds a 0 byte. Ignoring the rest of the file.",
                                         uLineNumber);
            break;
        }
        const u32 uLength = static_cast<u32>(pcEnd - pc);
        if (uLength == 0)
            break;
        const RunLine eLine = DecodeRunLine(pc, uLength, awcLine, KELTO_ARRAY_SIZE(awcLine));
        // The refusals print the text after its control characters were replaced. Neither one ends
        // the file: the loop goes on with the next line.
        if (eLine == RUN_LINE_TOO_LONG)
            Kelto_CommandConsole::Printf_Wide(u"Run file line too long. Max length %d. Ignoring command %s.",
                                              static_cast<int>(RUN_LINE_LENGTH), awcLine);
        else if (eLine == RUN_LINE_NOT_UTF8)
            Kelto_CommandConsole::Printf_Wide(u"Run file line %u is not valid UTF-8. Ignoring command %s.",
                                              uLineNumber, awcLine);
        else
            Kelto_CommandConsole::ExecuteLine(awcLine, true, false, nullptr, nullptr, KELTO_CONSOLE_ACCESS_CONSOLE);
        // Steps over one line ending. In "a\r\nb", pcEnd stops at 1, the carriage return moves it
        // to 2 and the line feed puts pc at 3, on "b". Without this step the line feed would be
        // read as an empty line and end the file. A last line without an ending leaves pc at the
        // end of the text, which stops the loop.
        if (pcEnd < pcText + uSize && *pcEnd == '\r')
            ++pcEnd;
        pc = (pcEnd < pcText + uSize && *pcEnd == '\n') ? pcEnd + 1 : pcEnd;
    }
    // The text stays allocated while its lines run, also when one of them runs another file. With
    // 16 nested files of 256 KB each, about 4 MB is held at once, so raising either limit raises
    // that peak.
    if (pcText)
        KELTO_DEALLOCATE(pcText);
    Kelto_CommandConsole::LeaveFile();
    return true;
}

// When the application does not agree to quit, nothing is printed or closed, and the command still
// counts as successful.
bool Command_Quit(bool bHelp)
{
    if (bHelp)
    {
        Kelto_CommandConsole::Printf("Closes the application.");
        return true;
    }
    // The project's quit hook asks the application to go to its quit state.
    if (!Kelto_CommandConsole::Project_Quit())
        return true;
    Kelto_CommandConsole::Printf("Bye!");
    // Raise closes the console and Lower opens it. Both arguments are true, so the close is forced
    // and happens at once.
    if (Kelto_CommandConsole::IsDown())
        Kelto_CommandConsole::Raise(true, true);
    Kelto_DebugVariableSystem::Deactivate();
    return true;
}

// Help runs a handler with an empty parameter, so bHelp is tested before fScale is looked at.
// Without a parameter the current scale is printed. A value that is not a number fails both
// comparisons and ends in the refusal, as one out of range does.
bool Command_FontScale(float fScale, bool bNoParameter, bool bHelp)
{
    if (bHelp)
    {
        Kelto_CommandConsole::Printf("FontScale <float size>");
        Kelto_CommandConsole::Printf("    changes the console font scale. Must be between %.1f and %.1f.",
                                     static_cast<double>(FONT_SCALE_MIN), static_cast<double>(FONT_SCALE_MAX));
        return true;
    }
    if (bNoParameter)
    {
        Kelto_CommandConsole::Printf("    current font scale is %.2f.",
                                     static_cast<double>(Kelto_CommandConsole::GetFontScale()));
        return true;
    }
    if (fScale >= FONT_SCALE_MIN && fScale <= FONT_SCALE_MAX)
    {
        Kelto_CommandConsole::SetFontScale(fScale);
        return true;
    }
    Kelto_CommandConsole::Printf("value must be between %.2f and %.2f.", static_cast<double>(FONT_SCALE_MIN),
                                 static_cast<double>(FONT_SCALE_MAX));
    return false;
}

bool Command_TextBorder(float fBorder, bool bNoParameter, bool bHelp)
{
    State& s = GetState();
    if (bHelp)
    {
        Kelto_CommandConsole::Printf("changes the horizontal border. value must be between 0.0 and 10.0");
        return true;
    }
    if (bNoParameter)
    {
        // Without a display there is no border to ask for, so 0.0 is shown.
        Kelto_CommandConsole::Printf("cur border is %.1f.", static_cast<double>(s.pxIO ? s.pxIO->GetBorder() : 0.0f));
        return true;
    }
    if (fBorder >= 0.0f && fBorder <= 10.0f)
    {
        Kelto_CommandConsole::SetBorder(fBorder);
        return true;
    }
    Kelto_CommandConsole::Printf("value must be between 0.0 and 10.0");
    return false;
}

bool Command_SetFont(int iFont, bool bNoParameter, bool bHelp)
{
    if (bHelp || bNoParameter)
    {
        Kelto_CommandConsole::Printf("sets font handle. out-of-range values will cause default font to be used");
        return true;
    }
    // No range check is made here: the handle goes straight to SetFont, whose answer becomes the
    // result of the command.
    return Kelto_CommandConsole::SetFont(iFont);
}

bool Command_DVSBorder(float fBorder, bool bNoParameter, bool bHelp)
{
    if (bHelp || bNoParameter)
    {
        Kelto_CommandConsole::Printf("sets amount of screen on each side left as border (0.0 to 0.2)");
        return true;
    }
    if (fBorder >= 0.0f && fBorder <= 0.2f)
    {
        // Written straight into the shared state, since this border belongs to the debug-variable
        // display and not to the console's own. It counts once for each side, so the largest
        // value, 0.2, leaves 1 - 2 * 0.2 = 0.6 of the screen between the borders.
        GetState().fDVSBorder = fBorder;
        return true;
    }
    Kelto_CommandConsole::Printf("must be from 0.0 to 0.2");
    return false;
}
} // namespace

// The nested scopes decide the access flags: an item gets those of the innermost scope alive when
// it is added, and the closing brace brings the outer scope back. Moving a registration across a
// brace therefore changes who may use the item. Quit, for example, is open to all callers although
// it sits inside a console-only block.
void Kelto_CommandConsole::RegisterBuiltIns()
{
    State& s = GetState();
    Kelto_CommandConsole_AccessScope xConsoleScope(KELTO_CONSOLE_ACCESS_CONSOLE);
    AddCmd_Void(u"Clear", Command_Clear);
    {
        Kelto_CommandConsole_AccessScope xAllScope(KELTO_CONSOLE_ACCESS_ALL);
        AddCmd_WString(u"Help", Command_Help);
        // A second command with the same handler, not an alias: each name has its own entry, so
        // removing one leaves the other.
        AddCmd_WString(u"?", Command_Help);
        {
            Kelto_CommandConsole_AccessScope xInnerConsoleScope(KELTO_CONSOLE_ACCESS_CONSOLE);
            AddCmd_WString(u"ListCmds", Command_ListCmds);
            AddCmd_WString(u"ListVars", Command_ListVars);
            AddCmd_WString(u"Run", Command_Run);
            {
                Kelto_CommandConsole_AccessScope xQuitScope(KELTO_CONSOLE_ACCESS_ALL);
                AddCmd_Void(u"Quit", Command_Quit);
            }
            {
                Kelto_CommandConsole_AccessScope xDisplayScope(KELTO_CONSOLE_ACCESS_DEFAULT);
                AddCmd_Float(u"FontScale", Command_FontScale);
                AddCmd_Float(u"TextBorder", Command_TextBorder);
                AddCmd_Int(u"SetFont", Command_SetFont);
            }
            {
                Kelto_CommandConsole_AccessScope xDVSScope(KELTO_CONSOLE_ACCESS_ALL);
                AddCmd_Float(u"DVS.Border", Command_DVSBorder);
                // These two variables are bound to the addresses of fields in the shared state, so
                // setting one from the console changes the field itself, and the state must
                // outlive the registration.
                AddVar_Bool(u"DVS.AllowFromConsole", &s.bExtendedAccess);
                AddVar_Bool(u"DVS.AllowGUIMenuCmdsAndVars", &s.bGUIMenuAccess);
            }
            // Called inside the console-only block, so items the platform adds without a scope of
            // its own get console access.
            Platform_ConsoleInitialiseHook();
            // "DVS" (kind Void, access flags -1).
            Kelto_DebugVariableSystem::RegisterCommand();
        }
    }
}

// Each subsystem adds its own items; the calls share no data here. A scope left alive by the
// caller would still be in force during these calls and would change the flags of the items added.
void Kelto_CommandConsole::RegisterEngineItems()
{
    // No scope of its own: items registered without one get access flags 6.
    Kelto_Network::RegisterConsoleItems();
    Kelto_InternetSimulation::RegisterConsoleItems();
    Kelto_NetTransport_System::RegisterConsoleItems();
    Kelto_Screenshot_System::RegisterConsoleCommands();
    Kelto_Carpet_MeshManager::RegisterConsoleItems();
    Kelto_ServerEntity_DebugWaypointTrigger::RegisterConsoleItems();
    // Adds the remaining items of the debug-variable system; its command "DVS" was added
    // separately by RegisterBuiltIns.
    Kelto_DebugVariableSystem::RegisterConsoleItems();
    Kelto_ClientEntity_Objective::RegisterConsoleCommands();
    Kelto_Animation_IK_Solver::RegisterConsoleItems();
    Kelto_Animation_IK_Chain::RegisterConsoleItems();
    Kelto_Animation_IK_Chain_LOS::RegisterConsoleItems();
    Kelto_Animation_IK_Chain_MarkerPoint::RegisterConsoleItems();
    Kelto_Camera::RegisterConsoleItems();
}
