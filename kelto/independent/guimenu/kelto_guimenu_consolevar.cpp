/*
 * Ties a name to a console variable and moves bool, int and float values through it. Naming the
 * binding hashes the name and looks the variable up at once; each getter looks it up again by that
 * hash, then reads the variable's storage directly. The setters go another way: they hand the name
 * itself to the console and return its verdict. The type last found stays on record when a later
 * lookup finds nothing.
 */
#include "kelto/independent/guimenu/kelto_guimenu_consolevar.h"

#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/interface/kelto_commandconsole.h"

namespace
{
const char* NameOf(const Kelto_String& xName) { return xName.GetString() ? xName.GetString() : ""; }
} // namespace

void Kelto_GUIMenu_ConsoleVar::SetName(const Kelto_String& xName)
{
    // The name goes in first, since Refresh computes the hash from the member.
    m_xConsoleItemName = xName;
    Refresh();
}

void Kelto_GUIMenu_ConsoleVar::Refresh()
{
    // An empty name gets hash 0 without being hashed, and FindConsoleVar takes 0 as nothing to
    // look for.
    m_uConsoleVarNameHash = m_xConsoleItemName.IsEmpty() ? 0u : Kelto_GetHashID(m_xConsoleItemName.GetString());
    FindConsoleVar();
}

bool Kelto_GUIMenu_ConsoleVar::IsNone() const
{
    KELTO_ASSERT(m_uConsoleVarNameHash != KELTO_GUIMENU_CONSOLEVAR_NONE_HASH, "invalid command name");
    return m_uConsoleVarNameHash == KELTO_GUIMENU_CONSOLEVAR_NONE_HASH;
}

Kelto_GUIMenu_ConsoleVar::Var* Kelto_GUIMenu_ConsoleVar::FindConsoleVar()
{
    if (m_uConsoleVarNameHash == 0)
    {
        m_pxConsoleVar = nullptr;
        return nullptr;
    }
    m_pxConsoleVar = Kelto_CommandConsole::FindVarByHash(m_uConsoleVarNameHash);
    if (m_pxConsoleVar)
        m_iVarType = m_pxConsoleVar->GetType();
    return m_pxConsoleVar;
}

s32 Kelto_GUIMenu_ConsoleVar::GetVarKind()
{
    // Asks the registry afresh, as m_iVarType could still hold the type of a variable since
    // removed.
    const Var* pxVar = FindConsoleVar();
    return pxVar ? pxVar->GetType() : -1;
}

bool Kelto_GUIMenu_ConsoleVar::GetBool(bool& rbOut)
{
    // Cleared before the checks, so each return of false leaves a defined value behind.
    rbOut = false;
    IsNone();
    const Var* pxVar = FindConsoleVar();
    if (!pxVar)
        return false;
    KELTO_ASSERT(pxVar->m_xData.uPtrVal.pv, "var not set???");
    KELTO_ASSERTF(pxVar->GetType() == Kelto_CommandConsole_VarRepository::TYPE_BOOLEAN, "var %s is not bool type",
                  NameOf(m_xConsoleItemName));
    // The asserted conditions are tested again as a branch, so the read below does not depend on
    // an assertion halting the program.
    if (!pxVar->m_xData.uPtrVal.pv || pxVar->GetType() != Kelto_CommandConsole_VarRepository::TYPE_BOOLEAN)
        return false;
    rbOut = *pxVar->m_xData.uPtrVal.pb;
    return true;
}

bool Kelto_GUIMenu_ConsoleVar::GetInt(s32& riOut)
{
    riOut = 0;
    IsNone();
    const Var* pxVar = FindConsoleVar();
    if (!pxVar)
        return false;
    KELTO_ASSERT(pxVar->m_xData.uPtrVal.pv, "var not set???");
    KELTO_ASSERTF(pxVar->GetType() == Kelto_CommandConsole_VarRepository::TYPE_INT, "var %s is not int type",
                  NameOf(m_xConsoleItemName));
    // Types are not converted: a float variable holding 2.5 gives 0 and false here, not 2.
    if (!pxVar->m_xData.uPtrVal.pv || pxVar->GetType() != Kelto_CommandConsole_VarRepository::TYPE_INT)
        return false;
    riOut = *pxVar->m_xData.uPtrVal.pi;
    return true;
}

bool Kelto_GUIMenu_ConsoleVar::GetFloat(f32& rfOut)
{
    rfOut = 0.0f;
    IsNone();
    const Var* pxVar = FindConsoleVar();
    if (!pxVar)
        return false;
    KELTO_ASSERT(pxVar->m_xData.uPtrVal.pv, "var not set???");
    KELTO_ASSERTF(pxVar->GetType() == Kelto_CommandConsole_VarRepository::TYPE_FLOAT, "var %s is not float type",
                  NameOf(m_xConsoleItemName));
    if (!pxVar->m_xData.uPtrVal.pv || pxVar->GetType() != Kelto_CommandConsole_VarRepository::TYPE_FLOAT)
        return false;
    rfOut = *pxVar->m_xData.uPtrVal.pf;
    return true;
}

bool Kelto_GUIMenu_ConsoleVar::SetBool(bool bValue)
{
    // An unnamed binding returns false before the console is asked, so nothing is reported.
    if (m_xConsoleItemName.IsEmpty())
        return false;
    IsNone();
    const bool bOK = Kelto_CommandConsole::SetVar_Bool(m_xConsoleItemName.GetString(), bValue);
    KELTO_ASSERTF(bOK, "failed  to set var %s", NameOf(m_xConsoleItemName));
    return bOK;
}

bool Kelto_GUIMenu_ConsoleVar::SetInt(s32 iValue)
{
    if (m_xConsoleItemName.IsEmpty())
        return false;
    IsNone();
    const bool bOK = Kelto_CommandConsole::SetVar_Int(m_xConsoleItemName.GetString(), iValue);
    KELTO_ASSERTF(bOK, "failed  to set var %s", NameOf(m_xConsoleItemName));
    return bOK;
}

bool Kelto_GUIMenu_ConsoleVar::SetFloat(f32 fValue)
{
    if (m_xConsoleItemName.IsEmpty())
        return false;
    IsNone();
    // The write goes by name, so the cached record and its type play no part in it.
    const bool bOK = Kelto_CommandConsole::SetVar_Float(m_xConsoleItemName.GetString(), fValue);
    KELTO_ASSERTF(bOK, "failed  to set var %s", NameOf(m_xConsoleItemName));
    return bOK;
}
