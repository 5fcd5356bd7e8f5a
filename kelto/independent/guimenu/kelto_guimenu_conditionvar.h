#ifndef KELTO_GUIMENU_CONDITIONVAR_H
#define KELTO_GUIMENU_CONDITIONVAR_H

// GUI conditions: each time it is asked, a condition compares a console variable (or the text
// a console command prints) with a test value written in the menu data. A condition manager
// combines its conditions with AND, OR or XOR; managers decide whether objects are displayed,
// gate modifiers, restart animators and raise trigger events, every frame.
//
// A condition that cannot be evaluated (a missing variable, a test value or command output that
// does not parse, an unknown comparison or logic, an unsupported variable type) is reported and
// counts as met.
//
// A variable condition remembers the last value it saw and the result it computed for it, so an
// unchanged variable costs one lookup check and one comparison. Command conditions run their
// command at every evaluation and read its printed answer from one buffer that every command
// condition shares, emptied before each run.
//
// Threads: evaluation runs on the main thread only (the shared buffer is not re-entrant); blocks
// may be read on the asynchronous loader's thread under the GUI lock.

#include <memory>

#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/guimenu/kelto_guimenu_consoleitem.h"

class Kelto_Chunk_Stream;

// The comparison of a condition: the variable's value (or the command's output) on the left,
// the test value on the right. Any other value is reported as "invalid condition" and holds.
enum KELTO_GUIMENU_CONDITION_COMPARISON : u32
{
    KELTO_GUIMENU_CONDITION_COMPARISON_EQUAL = 1,
    KELTO_GUIMENU_CONDITION_COMPARISON_GREATER = 2,
    KELTO_GUIMENU_CONDITION_COMPARISON_GREATER_OR_EQUAL = 3,
    KELTO_GUIMENU_CONDITION_COMPARISON_LESS = 4,
    KELTO_GUIMENU_CONDITION_COMPARISON_LESS_OR_EQUAL = 5,
    KELTO_GUIMENU_CONDITION_COMPARISON_NOT_EQUAL = 6,
};

// How a manager combines its conditions; any other value is reported ("Unknown logic type.") and holds.
enum KELTO_GUIMENU_CONDITION_LOGIC : u32
{
    // Every condition holds (asked in order, up to the first that does not).
    KELTO_GUIMENU_CONDITION_LOGIC_AND = 0,
    // Some condition holds (asked in order, up to the first that does).
    KELTO_GUIMENU_CONDITION_LOGIC_OR = 1,
    // An odd number of the bound conditions hold (every bound one is asked).
    KELTO_GUIMENU_CONDITION_LOGIC_XOR = 2,
};

class Kelto_GUIMenu_ConditionVar
{
public:
    // Longest line of command output a command condition keeps, terminator included.
    static constexpr u32 COMMAND_OUTPUT_LENGTH = 255;

    bool IsConditionMet();
    // The condition block (versions 0 and 1; the command binding from 1). False when the block
    // is refused or its variable binding fails; the condition is then left as it was.
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream);
    void Copy(const Kelto_GUIMenu_ConditionVar& xOther);

    bool CompareBool(bool bLeft, bool bRight) const;
    bool CompareInt(s32 iLeft, s32 iRight) const;
    bool CompareFloat(f32 fLeft, f32 fRight) const;

    // False when both the variable and the command name are empty: such a condition always holds.
    bool IsBound() const { return !m_xVar.IsBlank() || !m_xCommand.IsBlank(); }
    Kelto_GUIMenu_ConsoleVar& GetVar() { return m_xVar; }
    Kelto_GUIMenu_ConsoleCmd& GetCommand() { return m_xCommand; }
    const Kelto_String& GetTestValue() const { return m_xTestValue; }
    void SetTestValue(const Kelto_String& xTestValue) { m_xTestValue = xTestValue; }
    u32 GetComparison() const { return m_eComparison; }
    void SetComparison(u32 eComparison) { m_eComparison = eComparison; }

    // What the last command condition's command printed last (empty when it printed nothing).
    static const Kelto_UnicodeChar* GetCommandOutput();

private:
    bool IsCommandConditionMet();
    bool IsVariableConditionMet();
    bool Compare(s32 iOrder) const;
    static void CaptureCommandOutput(const Kelto_UnicodeChar* wszLine);

    Kelto_GUIMenu_ConsoleCmd m_xCommand;
    Kelto_GUIMenu_ConsoleVar m_xVar;
    Kelto_String m_xTestValue;
    u32 m_eComparison = 0;

    // The variable's value seen last (by its type) and the result computed for it.
    bool m_bCacheValid = false;
    s32 m_iCachedType = -1;
    union {
        bool b;
        s32 i;
        f32 f;
    } m_uCachedValue = {};
    bool m_bCachedResult = false;
};

class Kelto_GUIMenu_ConditionVar_Manager
{
public:
    Kelto_GUIMenu_ConditionVar_Manager() = default;
    Kelto_GUIMenu_ConditionVar_Manager(const Kelto_GUIMenu_ConditionVar_Manager& xOther) { Copy(xOther); }
    Kelto_GUIMenu_ConditionVar_Manager& operator=(const Kelto_GUIMenu_ConditionVar_Manager& xOther);

    // Never while disabled; always without conditions; otherwise by the logic.
    bool IsConditionMet();
    // The manager block (versions 0 and 1): logic, count and the conditions. On success the
    // conditions read replace the ones held; false (the manager kept as it was) for an unknown
    // version, a count the bytes left cannot hold or a condition that fails.
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream);
    void Copy(const Kelto_GUIMenu_ConditionVar_Manager& xOther);

    u32 GetConditionCount() const { return m_uNumConditions; }
    // Null past the count.
    Kelto_GUIMenu_ConditionVar* GetCondition(u32 uIndex);
    u32 GetLogic() const { return m_eLogic; }
    void SetLogic(u32 eLogic) { m_eLogic = eLogic; }
    bool IsDisabled() const { return m_bDisabled; }
    void SetDisabled(bool bDisabled) { m_bDisabled = bDisabled; }
    // The name the widgets use.
    void SetForcedUnmet(bool bUnmet) { SetDisabled(bUnmet); }
    // Exactly this one condition, combined with AND.
    void SetSingleCondition(const Kelto_GUIMenu_ConditionVar& xCondition);

private:
    u32 m_uNumConditions = 0;
    std::unique_ptr<Kelto_GUIMenu_ConditionVar[]> m_pxConditions;
    u32 m_eLogic = KELTO_GUIMENU_CONDITION_LOGIC_AND;
    bool m_bDisabled = false;
};

#endif
