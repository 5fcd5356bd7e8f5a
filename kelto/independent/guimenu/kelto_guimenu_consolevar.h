#ifndef KELTO_GUIMENU_CONSOLEVAR_H
#define KELTO_GUIMENU_CONSOLEVAR_H

// A binding to one console variable by name: menu data and cutscene events read and write the
// variable through it with a fixed type. The variable is looked up in the console registry by
// the hash of its name at every access, so a variable registered later is found and one
// removed at a level reset is never touched through a stale pointer.

#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/interface/kelto_commandconsole_varrepository.h"

// The name the editing tool writes when nothing was chosen, and its hash.
#define KELTO_GUIMENU_CONSOLEVAR_NONE " *None* "
static const u32 KELTO_GUIMENU_CONSOLEVAR_NONE_HASH = 0x6BF01AF8u;

class Kelto_GUIMenu_ConsoleVar
{
public:
    typedef Kelto_CommandConsole_VarRepository::Var Var;

    Kelto_GUIMenu_ConsoleVar() = default;
    explicit Kelto_GUIMenu_ConsoleVar(const Kelto_String& xName) { SetName(xName); }

    void SetName(const Kelto_String& xName);
    const Kelto_String& GetName() const { return m_xConsoleItemName; }
    u32 GetHash() const { return m_uConsoleVarNameHash; }
    // The type last found in the registry; -1 before any variable was found.
    s32 GetType() const { return m_iVarType; }
    void Refresh();
    // The registry's variable of the name, null for none.
    Var* FindConsoleVar();
    // 0 bool, 1 int, 2 float, 3 wide string; -1 when no variable of the name is registered.
    s32 GetVarKind();

    // The output is false, 0 or 0.0 unless a variable of that type is found.
    bool GetBool(bool& rbOut);
    bool GetInt(s32& riOut);
    bool GetFloat(f32& rfOut);
    // Through the console's text setter, which checks the variable's range; false (reported)
    // when the console refuses.
    bool SetBool(bool bValue);
    bool SetInt(s32 iValue);
    bool SetFloat(f32 fValue);

private:
    bool IsNone() const;

    Kelto_String m_xConsoleItemName;
    u32 m_uConsoleVarNameHash = 0;
    s32 m_iVarType = -1;
    Var* m_pxConsoleVar = nullptr;
};

#endif
