#ifndef KELTO_COMMANDCONSOLE_H
#define KELTO_COMMANDCONSOLE_H

// The command console: the registry of every named console command and
// variable of the process, the line executor, the input line with completion
// and history, and the output path of every console message. Main thread only.
//
// Names are wide, dotted, case-insensitive; an item is identified by the hash ID
// of its name narrowed to 8 bits. Every item carries access flags (from where it
// may be used) and a lifetime (0 permanent, 1 removed at the level reset),
// stamped from the scopes live at registration.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/interface/kelto_commandconsole_iteminfo.h"
#include "kelto/independent/interface/kelto_commandconsole_scope.h"
#include "kelto/independent/interface/kelto_commandconsole_varrepository.h"

class Kelto_CommandConsole_Cmd;
class Kelto_CommandConsole_IO;
// A handler with bound data (kelto_commandconsole_callback.h).
template <class... TArgs> class Kelto_CommandConsole_Callback;
typedef Kelto_CommandConsole_Callback<bool> Kelto_CommandConsole_Handler_Void;

static const u32 KELTO_COMMAND_CONSOLE_MAX_LINES = 128;
static const u32 KELTO_COMMAND_CONSOLE_LINE_LENGTH = 128;
static const u32 CONSOLE_INPUT_HISTORY_MAX_LINES = 8;
// Files of console lines ("Run", "Exec") running inside one another.
static const u32 KELTO_COMMAND_CONSOLE_MAX_FILE_DEPTH = 16;
// Larger files of console lines are refused: a file is read whole before its
// lines run, so the size bounds the memory and the time one file can take.
static const u32 KELTO_COMMAND_CONSOLE_MAX_FILE_BYTES = 256 * 1024;

// One row of a program's short list of the items that run it ("ListCmds operator").
struct Kelto_CommandConsole_OperatorItem
{
    const Kelto_UnicodeChar* wszName;
    // What it does, in a few words.
    const char* szSummary;
};

class Kelto_CommandConsole
{
public:
    typedef void (*OutputHook)(const Kelto_UnicodeChar* wszLine);
    typedef Kelto_CommandConsole_IO* (*IOFactory)();
    typedef Kelto_CommandConsole_VarRepository::Var Var;

    // Lifecycle.
    static void Initialise();
    static void RegisterEngineItems();
    static void Update();
    static void Render();
    static void ResetForLevel();
    static void Shutdown();
    // The display Initialise creates; a program or test that brings its own
    // display sets it before Initialise (null: the platform project's display).
    static void SetIOFactory(IOFactory pfnFactory);

    // Registration.
    static Kelto_CommandConsole_ItemInfo* AddCmd_Void(const Kelto_UnicodeChar* wszName, bool (*pfnHandler)(bool));
    static Kelto_CommandConsole_ItemInfo* AddCmd_Void(const Kelto_UnicodeChar* wszName,
                                                      const Kelto_CommandConsole_Handler_Void& rxHandler);
    static Kelto_CommandConsole_ItemInfo* AddCmd_Bool(const Kelto_UnicodeChar* wszName,
                                                      bool (*pfnHandler)(bool, bool, bool));
    static Kelto_CommandConsole_ItemInfo* AddCmd_Int(const Kelto_UnicodeChar* wszName,
                                                     bool (*pfnHandler)(int, bool, bool));
    static Kelto_CommandConsole_ItemInfo* AddCmd_UInt(const Kelto_UnicodeChar* wszName,
                                                      bool (*pfnHandler)(unsigned, bool, bool));
    static Kelto_CommandConsole_ItemInfo* AddCmd_Float(const Kelto_UnicodeChar* wszName,
                                                       bool (*pfnHandler)(float, bool, bool));
    static Kelto_CommandConsole_ItemInfo* AddCmd_String(const Kelto_UnicodeChar* wszName,
                                                        bool (*pfnHandler)(const char*, bool, bool));
    static Kelto_CommandConsole_ItemInfo* AddCmd_WString(const Kelto_UnicodeChar* wszName,
                                                         bool (*pfnHandler)(const Kelto_UnicodeChar*, bool, bool));
    // Takes ownership of the command object (destroyed when refused).
    static Kelto_CommandConsole_ItemInfo* AddCmd(const Kelto_UnicodeChar* wszName, Kelto_CommandConsole_Cmd* pxCmd,
                                                 u32 uLifetime, u32 uAccessFlags);

    static Var* AddVar_Bool(const Kelto_UnicodeChar* wszName, bool* pbData);
    static Var* AddVar_Int(const Kelto_UnicodeChar* wszName, int* piData, int iLower, int iUpper);
    static Var* AddVar_UInt(const Kelto_UnicodeChar* wszName, unsigned* puData, unsigned uLower, unsigned uUpper);
    static Var* AddVar_Float(const Kelto_UnicodeChar* wszName, float* pfData, float fLower, float fUpper);
    static Var* AddVar_String(const Kelto_UnicodeChar* wszName, Kelto_UnicodeChar* pwData, int iBufferSize);
    static Var* AddVar(const Kelto_UnicodeChar* wszName, int eType,
                       const Kelto_CommandConsole_VarRepository::Data& rxData, u32 uLifetime, bool bNoEntityCheck);

    // The program's short list for "ListCmds operator" (borrowed for the console's lifetime;
    // null: there is none, and "operator" is a prefix as any other).
    static void SetOperatorItems(const Kelto_CommandConsole_OperatorItem* pxItems, u32 uNumItems);
    static const Kelto_CommandConsole_OperatorItem* GetOperatorItems(u32* puNumItems);

    // Lookup and removal.
    static bool CmdExists(const Kelto_UnicodeChar* wszName);
    static bool VarExists(const Kelto_UnicodeChar* wszName);
    static bool CmdExists_Narrow(const char* szName);
    static bool VarExists_Narrow(const char* szName);
    static Kelto_CommandConsole_Cmd* FindCmd(const Kelto_UnicodeChar* wszText, bool bPrefix);
    static Var* FindVar(const Kelto_UnicodeChar* wszName);
    static Var* FindVarByHash(u32 uHashID);
    static bool RemoveCmd(const Kelto_UnicodeChar* wszName);
    static bool RemoveVar(const Kelto_UnicodeChar* wszText, bool bPrefix);
    static void RemoveLevelCmds();
    static void RemoveLevelVars();
    static void RemoveAllCmds();
    static void RemoveAllVars();
    // The sorted lists, for walks.
    static Kelto_CommandConsole_Cmd* GetFirstCmd();
    static Var* GetFirstVar();
    // The hash ID that identifies a name.
    static u32 GetNameHash(const Kelto_UnicodeChar* wszName);

    // Use of items.
    static bool ExecuteCommand(const Kelto_UnicodeChar* wszCmdName, const Kelto_UnicodeChar* wszParameter, bool bHelp,
                               bool* pbResult);
    static bool IsAccessAllowed(int iCallerKind, u32 uAccessFlags);
    static void SetExtendedAccess(bool bAllowed);
    static bool GetExtendedAccess();
    static void SetGUIMenuAccess(bool bAllowed);
    static bool GetGUIMenuAccess();
    static bool SetVarFromString(const Kelto_UnicodeChar* wszName, const Kelto_UnicodeChar* wszText, bool* pbSuccess);
    static bool SetVar_Bool(const char* szName, bool bValue);
    static bool SetVar_Int(const char* szName, int iValue);
    static bool SetVar_Float(const char* szName, float fValue);
    static bool SetVar_String(const char* szName, const Kelto_UnicodeChar* wszValue);
    static bool GetVar_Bool(const char* szName);
    static bool GetVar_Bool(u32 uHashID);
    static int GetVar_Int(const char* szName);
    static int GetVar_Int(u32 uHashID);
    static int GetVar_Int(const Kelto_UnicodeChar* wszName);
    static float GetVar_Float(const char* szName);
    static float GetVar_Float(u32 uHashID);
    static const Kelto_UnicodeChar* GetVar_String(const char* szName);
    static const Kelto_UnicodeChar* GetVar_String(u32 uHashID);
    static bool IsVarReadOnly(const Kelto_UnicodeChar* wszName);
    static bool PrintVarValue(const Kelto_UnicodeChar* wszName);
    static bool PrintVarRange(const Kelto_UnicodeChar* wszName);

    // Console state.
    static bool IsInitialised();
    static bool IsDown();
    static bool IsEnabled();
    static bool IsActive();
    static bool Raise(bool bForce, bool bInstant);
    static void Lower();
    static void Enable(bool bEnabled);
    // Takes the console's control map off the control manager's override stack when it is there.
    static void RemoveControlMapOverride();

    // Execution. True when the line reached a command or a variable.
    static bool ExecuteLine(const Kelto_UnicodeChar* wszLine, bool bEcho, bool bAddToHistory, bool* pbResult,
                            OutputHook pfnHook, int iCallerKind);
    static bool ExecuteLineAllAccess(const Kelto_UnicodeChar* wszLine, bool* pbResult, OutputHook pfnHook);
    // Guards the nesting of files of console lines: false (with a console line
    // naming the file) when KELTO_COMMAND_CONSOLE_MAX_FILE_DEPTH files already
    // run; every true is matched by one LeaveFile.
    static bool EnterFile(const Kelto_UnicodeChar* wszFileName);
    static void LeaveFile();
    // The configuration file and line the next lines run from, which a refusal of an
    // unknown name then gives; null for none. The name is borrowed until the next call.
    static void SetLineSource(const Kelto_UnicodeChar* wszFileName, u32 uLine);
    // For a line run from a configuration file: true, with the file's name (borrowed for the
    // line) and the number of this run of it (each entered file is a new run, never 0).
    // False for a typed line.
    static bool GetLineSource(const Kelto_UnicodeChar** ppwcFileName, u32* puRun);

    // Output: one line of at most 127 characters per call.
    static void Printf(const char* szFormat, ...);
    static void Printf_Wide(const Kelto_UnicodeChar* wszFormat, ...);
    static void OutputLine(const Kelto_UnicodeChar* wszLine);
    static void DefaultOutput(const Kelto_UnicodeChar* wszLine);

    // Input line and display access.
    static void OnKeyCode(u16 uKey);
    static bool OnSpecialKey(u16 uKey);
    static void GetInputLine(const Kelto_UnicodeChar** pwszLine, u32* puCursor);
    static void GetOutputLines(const Kelto_UnicodeChar* const** ppwszLines, u32* puOldest, u32* puNumUsed,
                               u32* puFirstToDisplay);
    static void SetFontScale(float fScale);
    static float GetFontScale();
    static void SetBorder(float fBorder);
    static void SetBackgroundTexture(int iTexture);
    static void SetBackgroundColour(u32 uColour);
    static void SetTextColour(u32 uColour);
    static bool SetFont(int iFont);
    static void SetFontByName(const char* szName);
    static float GetHeight();
    static void AddRecentLineTimer(float fSeconds);
    static void UpdateRecentLineTimers();
    // The border fraction of the debug-variable display ("DVS.Border").
    static float GetDVSBorder();

    // Project hook of the command "Quit": asks the application to quit; the
    // command goes on (prints "Bye!") only when it agrees.
    static bool Project_Quit();
    // Project hooks of the console's toggle. True: the console may close (raise) its input line.
    static bool Project_CanClose();
    // The console opens (drops down) only when this answers true; the game sets its colours here.
    static bool Project_OnOpen();
    // True when this frame's typed characters hold the console's toggle key.
    static bool Project_IsToggleKeyPressed();

private:
    static void RegisterBuiltIns();
};

#endif
