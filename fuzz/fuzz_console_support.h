#ifndef FUZZ_CONSOLE_SUPPORT_H
#define FUZZ_CONSOLE_SUPPORT_H

// The command console brought up for the console and configuration-file targets: engine
// items and built-ins, plus commands and variables of every parameter kind so that typed
// parsing is reached. Commands that open files named by their parameter ("Run") are
// removed: a path from the input could name a device or a pipe and hold the run.

#include <fcntl.h>

#include <vector>

#include "fuzz/fuzz_support.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/pc/interface/kelto_pc_consolewindowio.h"

namespace kelto_fuzz
{

// Runs of the commands below, so that a target can tell how many lines ran a command.
inline u32& CommandRuns()
{
    static u32 s_uRuns = 0;
    return s_uRuns;
}
inline bool ConsoleVoid(bool)
{
    ++CommandRuns();
    return true;
}
template <class T> bool ConsoleTyped(T, bool, bool)
{
    ++CommandRuns();
    return true;
}

inline void AddConsoleItems();

// Seeds of a text target whose first byte chooses 8-bit (even) or 16-bit (odd) text: the text
// as it is, and each of its bytes widened.
inline void WriteTextSeeds(const char* szText, const char* szNarrowName, const char* szWideName)
{
    std::vector<u8> auc = {0};
    std::vector<u8> aucWide = {1};
    for (const char* p = szText; *p; ++p)
    {
        auc.push_back((u8)*p);
        aucWide.push_back((u8)*p);
        aucWide.push_back(0);
    }
    WriteSeed(szNarrowName, auc);
    WriteSeed(szWideName, aucWide);
}

// The console window reads from s_iConsoleInput (none: -1) and writes to the null device.
inline int& ConsoleInput()
{
    static int s_iInput = -1;
    return s_iInput;
}
inline Kelto_CommandConsole_IO* CreateConsoleWindow()
{
    static int s_iNull = open("/dev/null", O_WRONLY);
    return new Kelto_PC_ConsoleWindowIO("fuzz", ConsoleInput(), s_iNull);
}

inline void StartConsole(int iInput)
{
    ConsoleInput() = iInput;
    Kelto_CommandConsole::SetIOFactory(&CreateConsoleWindow);
    Kelto_CommandConsole::Initialise();
    Kelto_Timers::Initialise();
    AddConsoleItems();
}

inline void AddConsoleItems()
{
    static bool s_bVar = false;
    static int s_iVar = 0;
    static unsigned s_uVar = 0;
    static float s_fVar = 0.0f;
    static Kelto_UnicodeChar s_awVar[32] = {};
    Kelto_CommandConsole::AddCmd_Void(u"FzVoid", ConsoleVoid);
    Kelto_CommandConsole::AddCmd_Bool(u"FzBool", ConsoleTyped<bool>);
    Kelto_CommandConsole::AddCmd_Int(u"FzInt", ConsoleTyped<int>);
    Kelto_CommandConsole::AddCmd_UInt(u"FzUInt", ConsoleTyped<unsigned>);
    Kelto_CommandConsole::AddCmd_Float(u"FzFloat", ConsoleTyped<float>);
    Kelto_CommandConsole::AddCmd_String(u"FzString", ConsoleTyped<const char*>);
    Kelto_CommandConsole::AddCmd_WString(u"FzWString", ConsoleTyped<const Kelto_UnicodeChar*>);
    Kelto_CommandConsole::AddVar_Bool(u"Fz.Bool", &s_bVar);
    Kelto_CommandConsole::AddVar_Int(u"Fz.Int", &s_iVar, -100, 100);
    Kelto_CommandConsole::AddVar_UInt(u"Fz.UInt", &s_uVar, 0, 1000);
    Kelto_CommandConsole::AddVar_Float(u"Fz.Float", &s_fVar, -1.0f, 1.0f);
    Kelto_CommandConsole::AddVar_String(u"Fz.String", s_awVar, 32);
    Kelto_CommandConsole::RemoveCmd(u"Run");
}

} // namespace kelto_fuzz

#endif
