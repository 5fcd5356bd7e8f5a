// The registry of console commands and variables.

#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/interface/kelto_commandconsole_cmd.h"

#include <climits>

#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_printf.h"
#include "kelto/independent/core/kelto_stringutil.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/consolevar/kelto_cliententity_consolevar.h"
#include "kelto/independent/interface/kelto_commandconsole_internal.h"
#include "kelto/independent/interface/kelto_commandconsole_refusal.h"
#include "kelto/independent/interface/kelto_debugvariablesystem.h"

using namespace Kelto_CommandConsole_Internal;
// Holds the console's commands and variables in one shared State, where each kind sits both in a
// hash tree for exact lookup and in a list sorted by name for walks and prefix matches. The typed
// AddCmd_ and AddVar_ methods build an item and pass it to AddCmd or AddVar, which refuse a name
// already taken by either kind and then enter the item in the tree, the list and the
// debug-variable system. Removal undoes all of these before the object is deleted, so no container
// keeps a dangling pointer. Variables point at storage the caller owns: SetVarFromString parses
// text, checks the limits and writes there, and the typed getters read straight from it.
// Registration works only once the trees exist, and a refused one returns a shared null item
// instead of a null pointer.
typedef Kelto_CommandConsole_VarRepository VarRepository;

namespace Kelto_CommandConsole_Internal
{
// The state is a function-local static, built on the first call, so code that runs during static
// initialisation elsewhere still finds it constructed.
State& GetState()
{
    static State s_xState;
    return s_xState;
}

// Folds only A to Z, so other letters must match exactly. When the text is shorter than the
// prefix, its terminator differs from the prefix character and ends the loop before anything past
// it is read. An empty prefix matches any text.
bool StartsWithNoCase(const Kelto_UnicodeChar* wszText, const Kelto_UnicodeChar* wszPrefix)
{
    if (!wszText || !wszPrefix)
        return false;
    for (; *wszPrefix; ++wszText, ++wszPrefix)
    {
        Kelto_UnicodeChar a = *wszText, b = *wszPrefix;
        if (a >= u'A' && a <= u'Z')
            a = static_cast<Kelto_UnicodeChar>(a + (u'a' - u'A'));
        if (b >= u'A' && b <= u'Z')
            b = static_cast<Kelto_UnicodeChar>(b + (u'a' - u'A'));
        if (a != b)
            return false;
    }
    return true;
}

// Cuts the text at uDestLen - 1 characters and terminates the result; a null source gives an empty
// string. With uDestLen 4, "abcdef" becomes "abc".
void Widen(Kelto_UnicodeChar* wszDest, const char* szSource, u32 uDestLen)
{
    if (!wszDest || uDestLen == 0)
        return;
    u32 u = 0;
    // The cast to unsigned char stops sign extension where char is signed: byte 0xE9 becomes
    // U+00E9, not U+FFE9.
    if (szSource)
        for (; u + 1 < uDestLen && szSource[u]; ++u)
            wszDest[u] = static_cast<Kelto_UnicodeChar>(static_cast<unsigned char>(szSource[u]));
    wszDest[u] = 0;
}

// The reverse of Widen, with the same cutting and null rules. It keeps the low byte of each
// character, so text up to U+00FF survives the round trip, while U+0141 becomes 0x41.
void Narrow(char* szDest, const Kelto_UnicodeChar* wszSource, u32 uDestLen)
{
    if (!szDest || uDestLen == 0)
        return;
    u32 u = 0;
    if (wszSource)
        for (; u + 1 < uDestLen && wszSource[u]; ++u)
            szDest[u] = static_cast<char>(wszSource[u]);
    szDest[u] = 0;
}
} // namespace Kelto_CommandConsole_Internal

namespace
{
// Returned by a refused command registration; belongs to no command.
Kelto_CommandConsole_ItemInfo s_xNullItem(KELTO_CONSOLE_LIFETIME_PERMANENT, 0);

// Reports, but does not stop the caller: the registration methods ignore the result and go on.
// AddCmd and AddVar then refuse the item because its tree is missing.
bool CheckInitialised()
{
    KELTO_ASSERT(GetState().bInitialised, "Console hasn't been initialised.");
    return GetState().bInitialised;
}

bool IsEmptyName(const Kelto_UnicodeChar* wszName)
{
    return !wszName || !*wszName;
}

// One ordering serves both lists: insertion uses the sign to find the place, removal uses the zero
// to find the item. Changing it in one place only would break the sort or the search.
int CompareNames(const Kelto_UnicodeChar* wszA, const Kelto_UnicodeChar* wszB)
{
    return Kelto_StringUtil::Compare(wszA, wszB, true);
}

// Widens the name so that narrow and wide lookups share the path through FindVar and end in the
// same hash.
Kelto_CommandConsole::Var* FindVarByName(const char* szName)
{
    Kelto_UnicodeChar awcName[KELTO_COMMAND_CONSOLE_LINE_LENGTH];
    Widen(awcName, szName, KELTO_COMMAND_CONSOLE_LINE_LENGTH);
    return Kelto_CommandConsole::FindVar(awcName);
}

// The variable's storage when it has the type; otherwise the zero value is due.
void* TypedStorage(Kelto_CommandConsole::Var* pxVar, int eType, const char* szTypeWord)
{
    // An unknown name is passed over quietly, while missing storage or a wrong type asserts. The
    // getters turn each null into their zero value.
    if (!pxVar)
        return nullptr;
    if (!pxVar->m_xData.uPtrVal.pv)
    {
        KELTO_ASSERT(pxVar->m_xData.uPtrVal.pv, "var not set???");
        return nullptr;
    }
    if (pxVar->GetType() != eType)
    {
        KELTO_ASSERTF(false, "var %S is not %s type", pxVar->GetName(), szTypeWord);
        return nullptr;
    }
    return pxVar->m_xData.uPtrVal.pv;
}

// The caller must have taken the variable out of the tree and the list first. The debug-variable
// entry is removed before the delete because its name is read from the object.
void DestroyVar(Kelto_CommandConsole::Var* pxVar)
{
    Kelto_DebugVariableSystem::RemoveVariable(pxVar->GetName());
    delete pxVar;
}

// Same contract as DestroyVar: already unlinked, and the name is still needed for the
// debug-variable system before the object goes.
void DestroyCmd(Kelto_CommandConsole_Cmd* pxCmd)
{
    Kelto_DebugVariableSystem::RemoveCommand(pxCmd->GetName());
    delete pxCmd;
}

// Removes one listed variable: tree, list, debug-variable item, object.
void RemoveListedVar(Kelto_CommandConsole::Var* pxVar)
{
    State& s = GetState();
    // The key is computed from the variable's own name, so this has to come before the object is
    // destroyed. The tree is used without a null check: AddVar lists a variable only after the
    // tree has accepted it.
    s.pxVarTree->Remove(Kelto_CommandConsole::GetNameHash(pxVar->GetName()));
    // Walks the links, not the nodes, so removing the head needs no special case: ppxLink is then
    // the address of pxVarList itself.
    for (Kelto_CommandConsole::Var** ppxLink = &s.pxVarList; *ppxLink; ppxLink = &(*ppxLink)->m_pxNext)
    {
        if (*ppxLink == pxVar)
        {
            *ppxLink = pxVar->m_pxNext;
            break;
        }
    }
    DestroyVar(pxVar);
    // The change count goes up once for each variable added or removed, here as in AddVar and
    // RemoveAllVars.
    VarRepository::RaiseChangeCount();
}
} // namespace

// Add, Find and Remove on both trees take their keys from here, so they agree on a name. The hash
// covers the narrowed text, cut to KELTO_COMMAND_CONSOLE_LINE_LENGTH - 1 characters. Hashes passed
// to FindVarByHash or the u32 getters must be made the same way.
u32 Kelto_CommandConsole::GetNameHash(const Kelto_UnicodeChar* wszName)
{
    char szName[KELTO_COMMAND_CONSOLE_LINE_LENGTH];
    Narrow(szName, wszName, sizeof(szName));
    return Kelto_GetHashID(szName);
}

void Kelto_CommandConsole::SetIOFactory(IOFactory pfnFactory)
{
    GetState().pfnIOFactory = pfnFactory;
}

// ---------------------------------------------------------------------------
// Registration.

Kelto_CommandConsole_ItemInfo* Kelto_CommandConsole::AddCmd_Void(const Kelto_UnicodeChar* wszName,
                                                                 bool (*pfnHandler)(bool))
{
    // Wraps the plain function so that both overloads meet in the one below.
    return AddCmd_Void(wszName, Kelto_CommandConsole_Handler_Void(pfnHandler));
}

// Lifetime and access flags are not parameters: they come from the scope objects in force at the
// moment of the call, so the same registration can give a different item under another scope.
Kelto_CommandConsole_ItemInfo* Kelto_CommandConsole::AddCmd_Void(const Kelto_UnicodeChar* wszName,
                                                                 const Kelto_CommandConsole_Handler_Void& rxHandler)
{
    CheckInitialised();
    // The command is allocated before any check is made. AddCmd owns it from here on and deletes
    // it when it refuses.
    return AddCmd(wszName, KELTO_NEW Kelto_CommandConsole_Cmd_Void(wszName, rxHandler),
                  Kelto_CommandConsole_LifetimeScope::GetCurrent(), Kelto_CommandConsole_AccessScope::GetCurrent());
}

// One body for all commands that take a value. SIGNATURE is a whole parameter declaration, and the
// body refers to it as pfnHandler, so each use below has to give it that name.
#define KELTO_CONSOLE_DEFINE_ADDCMD(NAME, KIND, HANDLER, SIGNATURE)                                                    \
    Kelto_CommandConsole_ItemInfo* Kelto_CommandConsole::NAME(const Kelto_UnicodeChar* wszName, SIGNATURE)             \
    {                                                                                                                  \
        CheckInitialised();                                                                                            \
        return AddCmd(wszName, KELTO_NEW KIND(wszName, HANDLER(pfnHandler)),                                           \
                      Kelto_CommandConsole_LifetimeScope::GetCurrent(),                                                \
                      Kelto_CommandConsole_AccessScope::GetCurrent());                                                 \
    }

// The commas in the handler's parameter list are inside parentheses, so the preprocessor takes the
// declaration as a single macro argument.
KELTO_CONSOLE_DEFINE_ADDCMD(AddCmd_Bool, Kelto_CommandConsole_Cmd_Bool, Kelto_CommandConsole_Handler_Bool,
                            bool (*pfnHandler)(bool, bool, bool))
KELTO_CONSOLE_DEFINE_ADDCMD(AddCmd_Int, Kelto_CommandConsole_Cmd_Int, Kelto_CommandConsole_Handler_Int,
                            bool (*pfnHandler)(int, bool, bool))
KELTO_CONSOLE_DEFINE_ADDCMD(AddCmd_UInt, Kelto_CommandConsole_Cmd_UInt, Kelto_CommandConsole_Handler_UInt,
                            bool (*pfnHandler)(unsigned, bool, bool))
KELTO_CONSOLE_DEFINE_ADDCMD(AddCmd_Float, Kelto_CommandConsole_Cmd_Float, Kelto_CommandConsole_Handler_Float,
                            bool (*pfnHandler)(float, bool, bool))
KELTO_CONSOLE_DEFINE_ADDCMD(AddCmd_String, Kelto_CommandConsole_Cmd_String, Kelto_CommandConsole_Handler_String,
                            bool (*pfnHandler)(const char*, bool, bool))
KELTO_CONSOLE_DEFINE_ADDCMD(AddCmd_WString, Kelto_CommandConsole_Cmd_WString, Kelto_CommandConsole_Handler_WString,
                            bool (*pfnHandler)(const Kelto_UnicodeChar*, bool, bool))

#undef KELTO_CONSOLE_DEFINE_ADDCMD

Kelto_CommandConsole_ItemInfo* Kelto_CommandConsole::AddCmd(const Kelto_UnicodeChar* wszName,
                                                            Kelto_CommandConsole_Cmd* pxCmd, u32 uLifetime,
                                                            u32 uAccessFlags)
{
    // Takes ownership of pxCmd: each refusal below deletes it and returns the shared null item, so
    // callers can use the result without a null check.
    State& s = GetState();
    if (IsEmptyName(wszName) || !pxCmd)
    {
        KELTO_ASSERT(false, "Invalid parameter(s) passed to AddCmd().");
        delete pxCmd;
        return &s_xNullItem;
    }
    if (!s.pxCmdTree)
    {
        // Before Initialise (already reported): there is no registry to hold it.
        delete pxCmd;
        return &s_xNullItem;
    }
    // The test goes by hash, not by comparing text. The first registration stays and the new one
    // is dropped.
    if (FindCmd(wszName, false))
    {
        KELTO_ASSERTF(false, "Command name %S already exists.", wszName);
        delete pxCmd;
        return &s_xNullItem;
    }
    // Commands and variables share one set of names; AddVar makes the matching check from its
    // side.
    if (FindVar(wszName))
    {
        KELTO_ASSERTF(false, "Command name %S is already used for a variable.", wszName);
        delete pxCmd;
        return &s_xNullItem;
    }
    pxCmd->m_xItemInfo.SetLifetime(uLifetime);
    pxCmd->m_xItemInfo.SetAccessFlags(uAccessFlags);

    // Finds the place without linking yet. With "ammo" and "god" listed, adding "fly" stops at the
    // link that points to "god".
    Kelto_CommandConsole_Cmd** ppxLink = &s.pxCmdList;
    while (*ppxLink && CompareNames((*ppxLink)->GetName(), wszName) < 0)
        ppxLink = &(*ppxLink)->m_pxNext;
    // The tree comes before the list: if Add fails, the list is still untouched and deleting the
    // command is the whole clean-up.
    if (!s.pxCmdTree->Add(GetNameHash(wszName), pxCmd))
    {
        KELTO_ASSERT(false, "Failed to allocate new node in hash tree");
        delete pxCmd;
        return &s_xNullItem;
    }
    pxCmd->m_pxNext = *ppxLink;
    *ppxLink = pxCmd;
    // Lists kinds Void and Bool except "DVS".
    Kelto_DebugVariableSystem::AddCommand(wszName, pxCmd);
    // Points into the command itself, so it is valid only until the command is removed.
    return &pxCmd->m_xItemInfo;
}

// The console keeps pbData and writes through it later, so the storage must outlive the
// registration; this holds for the other AddVar_ methods too. Booleans have no range, and the zero
// limits are not consulted when one is set.
Kelto_CommandConsole::Var* Kelto_CommandConsole::AddVar_Bool(const Kelto_UnicodeChar* wszName, bool* pbData)
{
    CheckInitialised();
    VarRepository::Data xData;
    xData.uPtrVal.pb = pbData;
    xData.xLowerLimit.i = 0;
    xData.xUpperLimit.i = 0;
    return AddVar(wszName, VarRepository::TYPE_BOOLEAN, xData, Kelto_CommandConsole_LifetimeScope::GetCurrent(), false);
}

// Both limits are inclusive: with 0 and 10, a later 10 is accepted and 11 refused.
Kelto_CommandConsole::Var* Kelto_CommandConsole::AddVar_Int(const Kelto_UnicodeChar* wszName, int* piData, int iLower,
                                                            int iUpper)
{
    CheckInitialised();
    VarRepository::Data xData;
    xData.uPtrVal.pi = piData;
    xData.xLowerLimit.i = iLower;
    xData.xUpperLimit.i = iUpper;
    return AddVar(wszName, VarRepository::TYPE_INT, xData, Kelto_CommandConsole_LifetimeScope::GetCurrent(), false);
}

// There is no separate unsigned type: the variable is registered as TYPE_INT and its storage is
// later read and written as int. That works because int and unsigned represent 0 to INT_MAX alike.
Kelto_CommandConsole::Var* Kelto_CommandConsole::AddVar_UInt(const Kelto_UnicodeChar* wszName, unsigned* puData,
                                                             unsigned uLowerLimit, unsigned uUpperLimit)
{
    CheckInitialised();
    // A limit above INT_MAX would turn negative in the casts below. With limits 0 and 4294967295
    // the upper one would become -1, and no value could pass the range check.
    KELTO_ASSERTF(uLowerLimit <= INT_MAX && uUpperLimit <= INT_MAX,
                  "unsigned int is restricted to positive int range for command \"%S\"", wszName);
    VarRepository::Data xData;
    xData.uPtrVal.pv = puData;
    xData.xLowerLimit.i = static_cast<int>(uLowerLimit);
    xData.xUpperLimit.i = static_cast<int>(uUpperLimit);
    return AddVar(wszName, VarRepository::TYPE_INT, xData, Kelto_CommandConsole_LifetimeScope::GetCurrent(), false);
}

Kelto_CommandConsole::Var* Kelto_CommandConsole::AddVar_Float(const Kelto_UnicodeChar* wszName, float* pfData,
                                                              float fLower, float fUpper)
{
    CheckInitialised();
    VarRepository::Data xData;
    xData.uPtrVal.pf = pfData;
    xData.xLowerLimit.f = fLower;
    xData.xUpperLimit.f = fUpper;
    return AddVar(wszName, VarRepository::TYPE_FLOAT, xData, Kelto_CommandConsole_LifetimeScope::GetCurrent(), false);
}

// iBufferSize counts characters with the terminator and is kept as the upper limit, so 32 leaves
// room for 31 characters of text.
Kelto_CommandConsole::Var* Kelto_CommandConsole::AddVar_String(const Kelto_UnicodeChar* wszName,
                                                               Kelto_UnicodeChar* pwData, int iBufferSize)
{
    CheckInitialised();
    KELTO_ASSERT(Kelto_StringUtil::Length_Wide(wszName) < 1023, "Var name is too long for the DVS");
    VarRepository::Data xData;
    xData.uPtrVal.pw = pwData;
    xData.xLowerLimit.i = 0;
    xData.xUpperLimit.i = iBufferSize;
    // SetVarFromString cuts long text at uBufferSize - 1, which for a size of 0 would wrap to a
    // huge index.
    if (iBufferSize < 1)
    {
        // A string needs room for its terminator; such a variable could never be set.
        KELTO_ASSERT(iBufferSize >= 1, "Invalid parameter(s) passed to AddVar().");
        return &VarRepository::GetNullVar();
    }
    return AddVar(wszName, VarRepository::TYPE_STRING, xData, Kelto_CommandConsole_LifetimeScope::GetCurrent(), false);
}

// The common end of the AddVar_ methods. A refusal returns the shared null Var, so the result is
// not a null pointer. With bNoEntityCheck true, an existing name is refused outright, without
// asking the entity to release it.
Kelto_CommandConsole::Var* Kelto_CommandConsole::AddVar(const Kelto_UnicodeChar* wszName, int eType,
                                                        const VarRepository::Data& rxData, u32 uLifetime,
                                                        bool bNoEntityCheck)
{
    State& s = GetState();
    if (IsEmptyName(wszName) || !rxData.uPtrVal.pv)
    {
        KELTO_ASSERT(false, "Invalid parameter(s) passed to AddVar().");
        return &VarRepository::GetNullVar();
    }
    // No assertion here: the AddVar_ methods have already reported the missing initialisation
    // through CheckInitialised.
    if (!s.pxVarTree)
        return &VarRepository::GetNullVar();
    // A variable level data made gives way to the code's; an entity's own registration never
    // displaces anything.
    if (FindVar(wszName) &&
        (bNoEntityCheck || !Kelto_ClientEntity_ConsoleVar::ReleaseForCodeRegistration(wszName, eType)))
    {
        KELTO_ASSERTF(false, "Variable \"%S\" already exists.", wszName);
        return &VarRepository::GetNullVar();
    }
    // The counterpart of the variable check in AddCmd: one name must not mean both a command and a
    // variable.
    if (FindCmd(wszName, false))
    {
        KELTO_ASSERTF(false, "Variable name %S is already used for a command.", wszName);
        return &VarRepository::GetNullVar();
    }
    Var* pxVar = KELTO_NEW Var(wszName, eType, rxData, uLifetime, Kelto_CommandConsole_AccessScope::GetCurrent());
    // A variable without its name could be neither sorted nor removed, so it is treated like a
    // failed allocation.
    if (!pxVar || !pxVar->GetName())
    {
        KELTO_ASSERTF(false, "Couldn't add Var %S.", wszName);
        delete pxVar;
        return &VarRepository::GetNullVar();
    }
    pxVar->SetCategory(Kelto_CommandConsole_CategoryScope::GetCurrent());
    // As in AddCmd, the tree goes first, so a failure here leaves nothing in the list to undo.
    if (!s.pxVarTree->Add(GetNameHash(wszName), pxVar))
    {
        char szName[KELTO_COMMAND_CONSOLE_LINE_LENGTH];
        Narrow(szName, wszName, sizeof(szName));
        KELTO_ASSERTF(false, "Could not add variable with name %s to var tree", szName);
        delete pxVar;
        return &VarRepository::GetNullVar();
    }
    // Keeps the list sorted by name, which makes walks from GetFirstVar come out in order.
    Var** ppxLink = &s.pxVarList;
    while (*ppxLink && CompareNames((*ppxLink)->GetName(), wszName) < 0)
        ppxLink = &(*ppxLink)->m_pxNext;
    pxVar->m_pxNext = *ppxLink;
    *ppxLink = pxVar;
    VarRepository::RaiseChangeCount();
    Kelto_DebugVariableSystem::AddVariable(wszName, pxVar);
    return pxVar;
}

// ---------------------------------------------------------------------------
// Lookup and removal.

bool Kelto_CommandConsole::CmdExists(const Kelto_UnicodeChar* wszName)
{
    return FindCmd(wszName, false) != nullptr;
}

bool Kelto_CommandConsole::VarExists(const Kelto_UnicodeChar* wszName)
{
    return FindVar(wszName) != nullptr;
}

bool Kelto_CommandConsole::CmdExists_Narrow(const char* szName)
{
    Kelto_UnicodeChar awcName[KELTO_COMMAND_CONSOLE_LINE_LENGTH];
    Widen(awcName, szName, KELTO_COMMAND_CONSOLE_LINE_LENGTH);
    return CmdExists(awcName);
}

bool Kelto_CommandConsole::VarExists_Narrow(const char* szName)
{
    return FindVarByName(szName) != nullptr;
}

// With bPrefix, walks the sorted list and returns the first match in name order: with "give" and
// "god" registered, "g" finds "give". Without it, the whole name is hashed and looked up in the
// tree. Both give null before the tree exists.
Kelto_CommandConsole_Cmd* Kelto_CommandConsole::FindCmd(const Kelto_UnicodeChar* wszText, bool bPrefix)
{
    State& s = GetState();
    if (!wszText || !s.pxCmdTree)
        return nullptr;
    if (bPrefix)
    {
        for (Kelto_CommandConsole_Cmd* pxCmd = s.pxCmdList; pxCmd; pxCmd = pxCmd->m_pxNext)
            if (StartsWithNoCase(pxCmd->GetName(), wszText))
                return pxCmd;
        return nullptr;
    }
    // Find returns the address of the stored pointer, so a miss has to be tested before it is
    // dereferenced.
    Kelto_CommandConsole_Cmd** ppxCmd = s.pxCmdTree->Find(GetNameHash(wszText), false);
    return ppxCmd ? *ppxCmd : nullptr;
}

Kelto_CommandConsole::Var* Kelto_CommandConsole::FindVar(const Kelto_UnicodeChar* wszName)
{
    return wszName ? FindVarByHash(GetNameHash(wszName)) : nullptr;
}

// Gives null before the tree exists, so the getters fall back to their zero values then.
Kelto_CommandConsole::Var* Kelto_CommandConsole::FindVarByHash(u32 uHashID)
{
    State& s = GetState();
    if (!s.pxVarTree)
        return nullptr;
    Var** ppxVar = s.pxVarTree->Find(uHashID, false);
    return ppxVar ? *ppxVar : nullptr;
}

// Keeps the pointer without copying the items, so the array must stay alive while it is set. A
// null array forces the count to 0, whatever uNumItems says.
void Kelto_CommandConsole::SetOperatorItems(const Kelto_CommandConsole_OperatorItem* pxItems, u32 uNumItems)
{
    State& s = GetState();
    s.pxOperatorItems = pxItems;
    s.uNumOperatorItems = pxItems ? uNumItems : 0;
}

const Kelto_CommandConsole_OperatorItem* Kelto_CommandConsole::GetOperatorItems(u32* puNumItems)
{
    const State& s = GetState();
    if (puNumItems)
        *puNumItems = s.uNumOperatorItems;
    return s.pxOperatorItems;
}

// The start of a walk along m_pxNext. Removing a command deletes it, so a walk that removes must
// read the next pointer first, as RemoveLevelCmds does.
Kelto_CommandConsole_Cmd* Kelto_CommandConsole::GetFirstCmd()
{
    return GetState().pxCmdList;
}

Kelto_CommandConsole::Var* Kelto_CommandConsole::GetFirstVar()
{
    return GetState().pxVarList;
}

bool Kelto_CommandConsole::RemoveCmd(const Kelto_UnicodeChar* wszName)
{
    State& s = GetState();
    // Systems shut down after the console still remove their items: nothing to do.
    if (!s.bInitialised)
        return false;
    if (IsEmptyName(wszName))
    {
        KELTO_ASSERT(false, "Invalid parameter(s) passed to Remove().");
        return false;
    }
    // The previous node is remembered because the list is singly linked; it stays null when the
    // head is the match.
    Kelto_CommandConsole_Cmd* pxPrevNode = nullptr;
    Kelto_CommandConsole_Cmd* pxCmd = s.pxCmdList;
    while (pxCmd && CompareNames(pxCmd->GetName(), wszName) != 0)
    {
        pxPrevNode = pxCmd;
        pxCmd = pxCmd->m_pxNext;
    }
    if (!pxCmd)
    {
        KELTO_ASSERTF(false, "Trying to unregister console command '%S', which doesn't exist.", wszName);
        return false;
    }
    // The tree goes first: if this fails, the command is still listed and alive, and the method
    // returns without having changed the list.
    const bool bSuccess = s.pxCmdTree && s.pxCmdTree->Remove(GetNameHash(pxCmd->GetName()));
    if (!bSuccess)
    {
        char szName[KELTO_COMMAND_CONSOLE_LINE_LENGTH];
        Narrow(szName, wszName, sizeof(szName));
        KELTO_ASSERTF(bSuccess, "Failed to remove command '%s' from hash tree", szName);
        return false;
    }
    if (pxPrevNode)
        pxPrevNode->m_pxNext = pxCmd->m_pxNext;
    else
        s.pxCmdList = pxCmd->m_pxNext;
    // wszName may be the command's own name, as when RemoveLevelCmds calls, so it must not be read
    // after this.
    DestroyCmd(pxCmd);
    return true;
}

// With bPrefix, removes all variables whose names start with the text and returns whether there
// were any; finding none is not reported. Without it, removes the one exact match, and a missing
// name asserts.
bool Kelto_CommandConsole::RemoveVar(const Kelto_UnicodeChar* wszText, bool bPrefix)
{
    State& s = GetState();
    // Systems shut down after the console still remove their items: nothing to do.
    if (!s.bInitialised)
        return false;
    if (IsEmptyName(wszText))
    {
        KELTO_ASSERT(false, "Invalid parameter(s) passed to Remove().");
        return false;
    }
    if (bPrefix)
    {
        bool bRemoved = false;
        Var* pxVar = s.pxVarList;
        while (pxVar)
        {
            // Read before the removal, since RemoveListedVar deletes the node.
            Var* pxNext = pxVar->m_pxNext;
            if (StartsWithNoCase(pxVar->GetName(), wszText))
            {
                RemoveListedVar(pxVar);
                bRemoved = true;
            }
            pxVar = pxNext;
        }
        return bRemoved;
    }
    for (Var* pxVar = s.pxVarList; pxVar; pxVar = pxVar->m_pxNext)
    {
        if (CompareNames(pxVar->GetName(), wszText) == 0)
        {
            RemoveListedVar(pxVar);
            // Returning at once matters: the loop's step would read m_pxNext from the deleted
            // variable.
            return true;
        }
    }
    KELTO_ASSERTF(false, "Trying to remove console var '%S', but it doesn't exist.", wszText);
    return false;
}

void Kelto_CommandConsole::RemoveLevelCmds()
{
    Kelto_CommandConsole_Cmd* pxCmd = GetState().pxCmdList;
    while (pxCmd)
    {
        // RemoveCmd deletes the node, so its successor is taken beforehand.
        Kelto_CommandConsole_Cmd* pxNext = pxCmd->m_pxNext;
        if (pxCmd->m_xItemInfo.GetLifetime() == KELTO_CONSOLE_LIFETIME_LEVEL)
            RemoveCmd(pxCmd->GetName());
        pxCmd = pxNext;
    }
}

// Unlike RemoveLevelCmds, this already holds the object and unlinks it directly, so it does not
// depend on bInitialised as RemoveCmd does.
void Kelto_CommandConsole::RemoveLevelVars()
{
    Var* pxVar = GetState().pxVarList;
    while (pxVar)
    {
        Var* pxNext = pxVar->m_pxNext;
        if (pxVar->GetLifetime() == KELTO_CONSOLE_LIFETIME_LEVEL)
            RemoveListedVar(pxVar);
        pxVar = pxNext;
    }
}

// Empties the tree in one go, which spares a removal by hash for each command and leaves the tree
// holding no pointer to a command about to be deleted.
void Kelto_CommandConsole::RemoveAllCmds()
{
    State& s = GetState();
    if (s.pxCmdTree)
        s.pxCmdTree->RemoveAll();
    while (Kelto_CommandConsole_Cmd* pxCmd = s.pxCmdList)
    {
        // The head moves on before the delete, so the list holds only live commands while
        // DestroyCmd runs.
        s.pxCmdList = pxCmd->m_pxNext;
        DestroyCmd(pxCmd);
    }
}

void Kelto_CommandConsole::RemoveAllVars()
{
    State& s = GetState();
    if (s.pxVarTree)
        s.pxVarTree->RemoveAll();
    while (Var* pxVar = s.pxVarList)
    {
        s.pxVarList = pxVar->m_pxNext;
        DestroyVar(pxVar);
        VarRepository::RaiseChangeCount();
    }
}

// ---------------------------------------------------------------------------
// Use of items.

bool Kelto_CommandConsole::ExecuteCommand(const Kelto_UnicodeChar* wszCmdName, const Kelto_UnicodeChar* wszParameter,
                                          bool bHelp, bool* pbResult)
{
    // The parameter must not be null; a command without one is run with an empty string.
    if (!(wszCmdName && *wszCmdName && wszParameter))
    {
        KELTO_ASSERT(wszCmdName && *wszCmdName && wszParameter, "");
        return false;
    }
    Kelto_CommandConsole_Cmd* pxCmd = FindCmd(wszCmdName, false);
    // The return value says only whether a valid command was found and run. What its handler
    // returned goes to pbResult, which is left untouched on the false paths.
    if (!pxCmd || !pxCmd->IsValid())
        return false;
    const bool bResult = pxCmd->Execute(wszParameter, bHelp);
    if (pbResult)
        *pbResult = bResult;
    return true;
}

// Builds the set of flags the caller kind may use; an item passes when it has at least one of
// them.
bool Kelto_CommandConsole::IsAccessAllowed(int iCallerKind, u32 uAccessFlags)
{
    const State& s = GetState();
    u32 uAllowed = 0;
    switch (iCallerKind)
    {
    case KELTO_CONSOLE_ACCESS_CONSOLE:
        uAllowed = KELTO_CONSOLE_ACCESS_CONSOLE;
        // The menu flag needs both switches here. With extended access off, a console caller
        // reaches only items marked for the console; with it on, also DVS items, and menu items if
        // menu access is on as well.
        if (s.bExtendedAccess)
            uAllowed |= KELTO_CONSOLE_ACCESS_DVS | (s.bGUIMenuAccess ? KELTO_CONSOLE_ACCESS_GUIMENU : 0u);
        break;
    case KELTO_CONSOLE_ACCESS_DVS:
        uAllowed = KELTO_CONSOLE_ACCESS_DVS | (s.bGUIMenuAccess ? KELTO_CONSOLE_ACCESS_GUIMENU : 0u);
        break;
    case KELTO_CONSOLE_ACCESS_GUIMENU:
        uAllowed = KELTO_CONSOLE_ACCESS_GUIMENU;
        break;
    // Other caller kinds are not limited by flags.
    default:
        return true;
    }
    // An item with no flags at all is refused to the three kinds above.
    return (uAccessFlags & uAllowed) != 0;
}

void Kelto_CommandConsole::SetExtendedAccess(bool bAllowed)
{
    GetState().bExtendedAccess = bAllowed;
}

bool Kelto_CommandConsole::GetExtendedAccess()
{
    return GetState().bExtendedAccess;
}

void Kelto_CommandConsole::SetGUIMenuAccess(bool bAllowed)
{
    GetState().bGUIMenuAccess = bAllowed;
}

bool Kelto_CommandConsole::GetGUIMenuAccess()
{
    return GetState().bGUIMenuAccess;
}

// Returns whether a writable variable of that name exists; pbSuccess tells whether the value was
// taken as given. On a false return pbSuccess is not written, so callers should set it beforehand.
bool Kelto_CommandConsole::SetVarFromString(const Kelto_UnicodeChar* wszName, const Kelto_UnicodeChar* wszText,
                                            bool* pbSuccess)
{
    Var* pxVar = FindVar(wszName);
    if (!pxVar)
        return false;
    if (pxVar->IsReadOnly())
    {
        KELTO_ASSERTF(false, "can't set value of %S as it's a read-only var", pxVar->GetName());
        return false;
    }
    if (!wszText)
        wszText = u"";
    const char* szKind = "";
    // Stands for text that cannot be parsed; the range and length checks replace it with their own
    // reason.
    const char* szReason = "invalid";
    bool bError = false;
    bool bRangeError = false;
    bool bChanged = false;
    VarRepository::Data& rxData = pxVar->m_xData;
    switch (pxVar->GetType())
    {
    case VarRepository::TYPE_BOOLEAN: {
        szKind = "boolean";
        bool bValue = false;
        if (!Kelto_StringUtil::GetBoolValue(wszText, &bValue))
            bError = true;
        else if (*rxData.uPtrVal.pb != bValue)
        {
            *rxData.uPtrVal.pb = bValue;
            bChanged = true;
        }
        break;
    }
    case VarRepository::TYPE_INT: {
        szKind = "integer";
        // Starts as a failure and is cleared only after both the parsing and the range check have
        // passed, so a refused number leaves the variable as it was.
        bError = true;
        int iValue = 0;
        if (Kelto_StringUtil::GetIntValue(wszText, &iValue, false))
        {
            if (iValue < rxData.xLowerLimit.i || iValue > rxData.xUpperLimit.i)
            {
                szReason = "outside permitted range";
                bRangeError = true;
            }
            else
            {
                if (*rxData.uPtrVal.pi != iValue)
                {
                    *rxData.uPtrVal.pi = iValue;
                    bChanged = true;
                }
                bError = false;
            }
        }
        break;
    }
    case VarRepository::TYPE_FLOAT: {
        szKind = "floating point";
        bError = true;
        float fValue = 0.0f;
        if (Kelto_StringUtil::GetFloatValue(wszText, &fValue))
        {
            if (fValue < rxData.xLowerLimit.f || fValue > rxData.xUpperLimit.f)
            {
                szReason = "outside permitted range";
                bRangeError = true;
            }
            else
            {
                if (*rxData.uPtrVal.pf != fValue)
                {
                    *rxData.uPtrVal.pf = fValue;
                    bChanged = true;
                }
                bError = false;
            }
        }
        break;
    }
    case VarRepository::TYPE_STRING: {
        u32 uLength = 0;
        // The result is a start and a length, not a terminated string of its own, so the code
        // below must go by uLength and not look for a 0.
        const Kelto_UnicodeChar* pwcText = Kelto_StringUtil::FindUnquoted(wszText, &uLength);
        const u32 uBufferSize = static_cast<u32>(rxData.xUpperLimit.i);
        // The 1 is for the terminator. With a buffer of 8, a text of 10 characters gives 11 > 8,
        // so 7 are kept and the 0 goes to index 7.
        if (uLength + 1 > uBufferSize)
        {
            uLength = uBufferSize - 1;
            bError = true;
            szKind = "string";
            szReason = "too long";
            bRangeError = true;
        }
        Kelto_UnicodeChar* pwcStored = rxData.uPtrVal.pw;
        // Compares before copying, since the copy overwrites the old text; stops at the first
        // difference.
        for (u32 u = 0; u < uLength && !bChanged; ++u)
            bChanged = pwcStored[u] != pwcText[u];
        // Catches a new text that is only the beginning of the old one: going from "abcd" to
        // "abc", the first three characters agree, but index 3 holds "d" and not 0.
        bChanged = bChanged || pwcStored[uLength] != 0;
        for (u32 u = 0; u < uLength; ++u)
            pwcStored[u] = pwcText[u];
        pwcStored[uLength] = 0;
        break;
    }
    default:
        szKind = "Var::Invalid";
        szReason = "Trying to set data to an invalid Var Type.";
        bError = true;
        break;
    }
    // A string that was too long has been stored cut and still counts as an error, hence its
    // different message; for the other types nothing was written.
    if (bError)
    {
        if (pxVar->GetType() == VarRepository::TYPE_STRING)
            Kelto_CommandConsole_PrintRefusal_Wide(u"Truncated setting of %S variable '%s' because value specified was %S.",
                                                   szKind, pxVar->GetName(), szReason);
        else
            Kelto_CommandConsole_PrintRefusal_Wide(u"Could not set %S variable '%s' because value specified was %S.",
                                                   szKind, pxVar->GetName(), szReason);
        // The range is printed only when the value was readable but did not fit, not when the text
        // could not be parsed.
        if (bRangeError)
            PrintVarRange(pxVar->GetName());
    }
    // Setting a variable to the value it already has does not mark it modified. A cut string does,
    // if the stored text changed.
    if (bChanged)
        pxVar->SetModified();
    if (pbSuccess)
        *pbSuccess = !bError;
    return true;
}

namespace
{
// bSuccess starts false because SetVarFromString leaves it alone for an unknown or read-only
// variable, which thus counts as a failure here.
bool SetVarFromNarrow(const char* szName, const Kelto_UnicodeChar* wszText)
{
    Kelto_UnicodeChar awcName[KELTO_COMMAND_CONSOLE_LINE_LENGTH];
    Widen(awcName, szName, KELTO_COMMAND_CONSOLE_LINE_LENGTH);
    bool bSuccess = false;
    Kelto_CommandConsole::SetVarFromString(awcName, wszText, &bSuccess);
    return bSuccess;
}
} // namespace

// The typed setters turn the value into text so that they pass the same type, range and read-only
// checks as typed input.
bool Kelto_CommandConsole::SetVar_Bool(const char* szName, bool bValue)
{
    Kelto_UnicodeChar awcValue[16];
    Kelto_PrintfToBfr_Wide(awcValue, u"%d", 16, true, bValue ? 1 : 0);
    return SetVarFromNarrow(szName, awcValue);
}

// The longest int, -2147483648, takes 11 characters and a terminator, so 16 are enough.
bool Kelto_CommandConsole::SetVar_Int(const char* szName, int iValue)
{
    Kelto_UnicodeChar awcValue[16];
    Kelto_PrintfToBfr_Wide(awcValue, u"%d", 16, true, iValue);
    return SetVarFromNarrow(szName, awcValue);
}

bool Kelto_CommandConsole::SetVar_Float(const char* szName, float fValue)
{
    Kelto_UnicodeChar awcValue[16];
    Kelto_PrintfToBfr_Wide(awcValue, u"%f", 16, true, static_cast<double>(fValue));
    return SetVarFromNarrow(szName, awcValue);
}

// A null value stores an empty string, as SetVarFromString puts an empty text in its place.
bool Kelto_CommandConsole::SetVar_String(const char* szName, const Kelto_UnicodeChar* wszValue)
{
    return SetVarFromNarrow(szName, wszValue);
}

// False also stands for a missing variable or one of another type; VarExists_Narrow tells a
// missing one apart.
bool Kelto_CommandConsole::GetVar_Bool(const char* szName)
{
    const void* pv = TypedStorage(FindVarByName(szName), VarRepository::TYPE_BOOLEAN, "bool");
    return pv ? *static_cast<const bool*>(pv) : false;
}

bool Kelto_CommandConsole::GetVar_Bool(u32 uHashID)
{
    const void* pv = TypedStorage(FindVarByHash(uHashID), VarRepository::TYPE_BOOLEAN, "bool");
    return pv ? *static_cast<const bool*>(pv) : false;
}

// Also reads variables added by AddVar_UInt, since they are registered as TYPE_INT.
int Kelto_CommandConsole::GetVar_Int(const char* szName)
{
    const void* pv = TypedStorage(FindVarByName(szName), VarRepository::TYPE_INT, "int");
    return pv ? *static_cast<const int*>(pv) : 0;
}

int Kelto_CommandConsole::GetVar_Int(u32 uHashID)
{
    const void* pv = TypedStorage(FindVarByHash(uHashID), VarRepository::TYPE_INT, "int");
    return pv ? *static_cast<const int*>(pv) : 0;
}

int Kelto_CommandConsole::GetVar_Int(const Kelto_UnicodeChar* wszName)
{
    const void* pv = TypedStorage(FindVar(wszName), VarRepository::TYPE_INT, "int");
    return pv ? *static_cast<const int*>(pv) : 0;
}

float Kelto_CommandConsole::GetVar_Float(const char* szName)
{
    const void* pv = TypedStorage(FindVarByName(szName), VarRepository::TYPE_FLOAT, "float");
    return pv ? *static_cast<const float*>(pv) : 0.0f;
}

float Kelto_CommandConsole::GetVar_Float(u32 uHashID)
{
    const void* pv = TypedStorage(FindVarByHash(uHashID), VarRepository::TYPE_FLOAT, "float");
    return pv ? *static_cast<const float*>(pv) : 0.0f;
}

// Returns the variable's own buffer, not a copy: a later set changes the text under the caller,
// and the pointer lives only as long as the registered storage. Null when the variable is missing
// or not a string.
const Kelto_UnicodeChar* Kelto_CommandConsole::GetVar_String(const char* szName)
{
    return static_cast<const Kelto_UnicodeChar*>(
        TypedStorage(FindVarByName(szName), VarRepository::TYPE_STRING, "string"));
}

const Kelto_UnicodeChar* Kelto_CommandConsole::GetVar_String(u32 uHashID)
{
    return static_cast<const Kelto_UnicodeChar*>(
        TypedStorage(FindVarByHash(uHashID), VarRepository::TYPE_STRING, "string"));
}

// False for an unknown name too, so it does not prove that the variable can be set.
bool Kelto_CommandConsole::IsVarReadOnly(const Kelto_UnicodeChar* wszName)
{
    const Var* pxVar = FindVar(wszName);
    return pxVar && pxVar->IsReadOnly();
}

// The return value says whether the variable exists, not whether a line was printed.
bool Kelto_CommandConsole::PrintVarValue(const Kelto_UnicodeChar* wszName)
{
    const Var* pxVar = FindVar(wszName);
    if (!pxVar)
        return false;
    const VarRepository::Data& rxData = pxVar->m_xData;
    if (!rxData.uPtrVal.pv)
    {
        KELTO_ASSERT(rxData.uPtrVal.pv, "");
        return true;
    }
    switch (pxVar->GetType())
    {
    case VarRepository::TYPE_BOOLEAN:
        // In these wide formats %s takes wide text and %S narrow text, which is why the name and
        // the literal use different ones.
        Printf_Wide(u"%s: %S", pxVar->GetName(), *rxData.uPtrVal.pb ? "true" : "false");
        break;
    case VarRepository::TYPE_INT:
        Printf_Wide(u"%s: %i", pxVar->GetName(), *rxData.uPtrVal.pi);
        break;
    case VarRepository::TYPE_FLOAT:
        Printf_Wide(u"%s: %.6f", pxVar->GetName(), static_cast<double>(*rxData.uPtrVal.pf));
        break;
    case VarRepository::TYPE_STRING:
        Printf_Wide(u"%s: %s", pxVar->GetName(), rxData.uPtrVal.pw);
        break;
    default:
        break;
    }
    return true;
}

bool Kelto_CommandConsole::PrintVarRange(const Kelto_UnicodeChar* wszName)
{
    const Var* pxVar = FindVar(wszName);
    if (!pxVar)
        return false;
    const VarRepository::Data& rxData = pxVar->m_xData;
    switch (pxVar->GetType())
    {
    case VarRepository::TYPE_BOOLEAN:
        Printf_Wide(u"Allowed range of %s: true or false (can also use 0 or 1)", pxVar->GetName());
        break;
    case VarRepository::TYPE_INT:
        Printf_Wide(u"Allowed range of %s: [%i,%i]", pxVar->GetName(), rxData.xLowerLimit.i, rxData.xUpperLimit.i);
        break;
    case VarRepository::TYPE_FLOAT:
        Printf_Wide(u"Allowed range of %s: [%.1f,%.1f]", pxVar->GetName(), static_cast<double>(rxData.xLowerLimit.f),
                    static_cast<double>(rxData.xUpperLimit.f));
        break;
    case VarRepository::TYPE_STRING:
        // The limit counts the terminator, so a buffer of 32 is shown as 31 characters, matching
        // what SetVarFromString accepts without cutting.
        Printf_Wide(u"Allowed length of %s: %d characters", pxVar->GetName(), rxData.xUpperLimit.i - 1);
        break;
    default:
        break;
    }
    return true;
}
