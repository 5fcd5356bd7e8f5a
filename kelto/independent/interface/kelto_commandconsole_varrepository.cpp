/*
 * Holds the record behind a console variable: its own copy of the name, a type, limits and a
 * pointer to storage that the registering code owns. Whoever changes the value writes through that
 * pointer and then calls SetModified(), which raises the owner's flag if one was given. A shared
 * null variable stands in for a failed registration, and a separate counter tells holders of
 * records when to look a variable up again.
 */
#include "kelto/independent/interface/kelto_commandconsole_varrepository.h"

#include "kelto/independent/core/kelto_stringutil.h"
#include "kelto/independent/debugging/kelto_assert.h"

namespace
{
// The null variable's help text: present but empty, never freed.
char s_acEmptyHelp[1] = {0};
u32 s_uChangeCount = 0;
} // namespace

typedef Kelto_CommandConsole_VarRepository::Var Var;

Var::Var()
    : m_pbModified(nullptr), m_bReadOnly(true), m_szDesc(s_acEmptyHelp), m_uLifetime(KELTO_CONSOLE_LIFETIME_PERMANENT),
      m_uAccessFlags(0), m_xData(), m_wszName(nullptr), m_eType(Kelto_CommandConsole_VarRepository::TYPE_INVALID),
      m_pxNext(nullptr)
{
    m_xData.uPtrVal.pv = nullptr;
    m_xData.xLowerLimit.i = 0;
    m_xData.xUpperLimit.i = 0;
}

Var::Var(const Kelto_UnicodeChar* wszName, int eType, const Kelto_CommandConsole_VarRepository::Data& rxData,
         u32 uLifetime, u32 uAccessFlags)
    : m_pbModified(nullptr), m_bReadOnly(false), m_szDesc(nullptr), m_uLifetime(uLifetime),
      m_uAccessFlags(uAccessFlags), m_xData(rxData), m_wszName(Kelto_StringUtil::Duplicate_Wide(wszName)),
      m_eType(eType), m_pxNext(nullptr)
{
}

Var::~Var()
{
    // The null variable's text is a static array, so delete[] on it would be undefined behaviour;
    // its null name is harmless to delete.
    if (m_szDesc != s_acEmptyHelp)
        delete[] m_szDesc;
    delete[] m_wszName;
}

void Var::SetReadOnly()
{
    KELTO_ASSERT(!m_pbModified, "shouldn't have modified flag on read-only var");
    m_bReadOnly = true;
}

void Var::SetModifiedFlag(bool* pbModified)
{
    KELTO_ASSERT(pbModified, "NULL pointer to modified flag");
    // The null variable stays without a flag: it is shared by every failed registration.
    if (this != &Kelto_CommandConsole_VarRepository::GetNullVar())
        m_pbModified = pbModified;
}

void Var::SetModified()
{
    if (m_pbModified)
        *m_pbModified = true;
}

void Var::SetHelpText(const char* szHelp)
{
    // Help text can be set once: a later call keeps the first text, so no copy is leaked.
    if (m_szDesc)
    {
        KELTO_ASSERT(!m_szDesc, "help text already set");
        return;
    }
    m_szDesc = Kelto_StringUtil::Duplicate(szHelp);
}

void Var::Rebind(int eType, void* pvData)
{
    // The type is fixed at construction. The null variable's TYPE_INVALID matches none of the
    // setters below, so its pointer stays null.
    if (m_eType != eType)
    {
        KELTO_ASSERT(false, "Mismatch between variable-type and data-type");
        return;
    }
    m_xData.uPtrVal.pv = pvData;
}

void Var::SetDataPointer(bool* pbData)
{
    Rebind(Kelto_CommandConsole_VarRepository::TYPE_BOOLEAN, pbData);
}

void Var::SetDataPointer(int* piData)
{
    Rebind(Kelto_CommandConsole_VarRepository::TYPE_INT, piData);
}

void Var::SetDataPointer(unsigned* puData)
{
    Rebind(Kelto_CommandConsole_VarRepository::TYPE_INT, puData);
}

void Var::SetDataPointer(float* pfData)
{
    Rebind(Kelto_CommandConsole_VarRepository::TYPE_FLOAT, pfData);
}

void Var::SetDataPointer(Kelto_UnicodeChar* pwData)
{
    Rebind(Kelto_CommandConsole_VarRepository::TYPE_STRING, pwData);
}

Var& Kelto_CommandConsole_VarRepository::GetNullVar()
{
    // Built on the first call, so code that runs before main() can already use it.
    static Var s_xNullVar;
    return s_xNullVar;
}

u32 Kelto_CommandConsole_VarRepository::GetChangeCount()
{
    return s_uChangeCount;
}

void Kelto_CommandConsole_VarRepository::RaiseChangeCount()
{
    ++s_uChangeCount;
}
