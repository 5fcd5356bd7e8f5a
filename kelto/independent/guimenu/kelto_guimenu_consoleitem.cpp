/*
 * Binds names from menu data to console commands and variables, and runs, reads and writes them. A
 * variable binding keeps the name, its hash and a cached registry pointer. Typed reads go through
 * FindConsoleVar, which checks that pointer against the registry's change count, while writes hand
 * text to the console by name. Reading a block stores only name and hash and leaves the lookup to
 * the first access, whereas SetName searches at once and so belongs on the registry's thread.
 * Commands are formatted into one line for the console, with an optional output hook.
 */
#include "kelto/independent/guimenu/kelto_guimenu_consoleitem.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_printf.h"
#include "kelto/independent/core/kelto_stringutil.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/guimenu/kelto_guimenu_blockreader.h"

namespace
{
typedef Kelto_CommandConsole_VarRepository VarRepository;

// The executed line: "<name> <arguments>".
const u32 COMMAND_LINE_LENGTH = 256;
// Room for any float in "%f" form (39 integer digits, the point, six decimals, a sign).
const u32 VALUE_TEXT_LENGTH = 64;

const char* TextOf(const Kelto_String& xText) { return xText.GetString() ? xText.GetString() : ""; }

// Console names are ASCII: each byte becomes one character.
void WidenName(const Kelto_String& xName, Kelto_UnicodeChar* pwcOut, u32 uCapacity)
{
    // A terminator is written in every case, so uCapacity must be at least 1. A capacity of 4 cuts
    // "volume" to "vol".
    const char* sz = TextOf(xName);
    u32 u = 0;
    // The step through u8 stops sign extension: where char is signed, byte 0xE9 would otherwise
    // become 0xFFE9 instead of 0x00E9.
    for (; sz[u] && u + 1 < uCapacity; ++u)
        pwcOut[u] = (Kelto_UnicodeChar)(u8)sz[u];
    pwcOut[u] = 0;
}
} // namespace

// ---------------------------------------------------------------------------
// The common base.

void Kelto_GUIMenu_ConsoleItem::Copy(const Kelto_GUIMenu_ConsoleItem* pxItem)
{
    // A null source is ignored silently here; the derived classes report it before they call this.
    if (pxItem && pxItem != this)
        m_xConsoleItemName = pxItem->m_xConsoleItemName;
}

void Kelto_GUIMenu_ConsoleItem::SetName(const Kelto_String& xName)
{
    m_xConsoleItemName = xName;
}

// ---------------------------------------------------------------------------
// Command binding.

bool Kelto_GUIMenu_ConsoleCmd::Execute(const char* szArguments, Kelto_CommandConsole::OutputHook pfnOutput)
{
    // Compare answers 0 for equal texts, so this check fails exactly when the name is the reserved
    // none name.
    KELTO_ASSERT(m_xConsoleItemName.Compare(KELTO_GUIMENU_CONSOLEVAR_NONE), "invalid command name");
    if (m_xConsoleItemName.IsEmpty())
        return false;
    // Null selects the stored arguments; an empty string is not null and replaces them with
    // nothing.
    const char* szUsed = szArguments ? szArguments : TextOf(m_xArguments);
    Kelto_UnicodeChar awcLine[COMMAND_LINE_LENGTH];
    // In this wide format %S takes the narrow strings.
    Kelto_PrintfToBfr_Wide(awcLine, u"%S %S", COMMAND_LINE_LENGTH, true, TextOf(m_xConsoleItemName), szUsed);
    bool bResult = false;
    // Two outcomes come back: the return value says whether the line could be executed and is only
    // reported, while bResult is the command's own answer and goes to the caller. It starts false
    // so that a line that sets no answer counts as a failure.
    const bool bExecuteSuccess = Kelto_CommandConsole::ExecuteLine(awcLine, false, false, &bResult, pfnOutput,
                                                                   KELTO_CONSOLE_CALLER_ALL);
    KELTO_ASSERTF(bExecuteSuccess, "failed to execute console command %s, perhaps it doesn't exist",
                  TextOf(m_xConsoleItemName));
    return bResult;
}

bool Kelto_GUIMenu_ConsoleCmd::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream)
{
    Kelto_GUIMenu_BlockReader xReader(rxStream, "GUIMenu Console Command");
    u32 uVersion = 0;
    Kelto_String xName;
    Kelto_String xArguments;
    if (!xReader.ReadVersion(0, uVersion) || !xReader.ReadString(xName) || !xReader.ReadString(xArguments))
        return false;
    // Both strings are in hand before either member changes, so a failed read keeps the old
    // binding whole.
    m_xConsoleItemName = xName;
    m_xArguments = xArguments;
    return true;
}

void Kelto_GUIMenu_ConsoleCmd::Copy(const Kelto_GUIMenu_ConsoleItem* pxItem)
{
    KELTO_ASSERT(pxItem, "A null pointer is being passed into the copy function for Kelto_GUIMenu_ConsoleCmd");
    if (!pxItem || pxItem == this)
        return;
    Kelto_GUIMenu_ConsoleItem::Copy(pxItem);
    // A source of another kind has no arguments; clearing them keeps the old ones from running
    // with the new name.
    const Kelto_GUIMenu_ConsoleCmd* pxCommand = dynamic_cast<const Kelto_GUIMenu_ConsoleCmd*>(pxItem);
    m_xArguments = pxCommand ? pxCommand->m_xArguments : Kelto_String();
}

// ---------------------------------------------------------------------------
// Variable binding.

Kelto_GUIMenu_ConsoleVar::Kelto_GUIMenu_ConsoleVar(const Kelto_String& xName)
{
    SetName(xName);
}

// The registry pointer and its change count are not taken from xOther; the new binding finds the
// variable itself.
Kelto_GUIMenu_ConsoleVar::Kelto_GUIMenu_ConsoleVar(const Kelto_GUIMenu_ConsoleVar& xOther)
    : Kelto_GUIMenu_ConsoleItem(xOther), m_uConsoleVarNameHash(xOther.m_uConsoleVarNameHash),
      m_iVarType(xOther.m_iVarType)
{
}

Kelto_GUIMenu_ConsoleVar& Kelto_GUIMenu_ConsoleVar::operator=(const Kelto_GUIMenu_ConsoleVar& xOther)
{
    Copy(&xOther);
    return *this;
}

void Kelto_GUIMenu_ConsoleVar::SetName(const Kelto_String& xName)
{
    // The hash must follow the name, since FindConsoleVar searches by hash alone.
    Kelto_GUIMenu_ConsoleItem::SetName(xName);
    Refresh();
}

void Kelto_GUIMenu_ConsoleVar::Refresh()
{
    // Hash 0 stands for an unbound name and makes FindConsoleVar answer null without searching.
    m_uConsoleVarNameHash = m_xConsoleItemName.IsEmpty() ? 0u : Kelto_GetHashID(m_xConsoleItemName.GetString());
    FindConsoleVar();
}

void Kelto_GUIMenu_ConsoleVar::Copy(const Kelto_GUIMenu_ConsoleItem* pxItem)
{
    KELTO_ASSERT(pxItem, "A null pointer is being passed into the copy function for Kelto_GUIMenu_ConsoleVar");
    if (!pxItem || pxItem == this)
        return;
    Kelto_GUIMenu_ConsoleItem::Copy(pxItem);
    // Another kind of item carries no hash, so it is worked out from the name just copied, and the
    // type stays unknown (-1) until a lookup succeeds.
    if (const Kelto_GUIMenu_ConsoleVar* pxVar = dynamic_cast<const Kelto_GUIMenu_ConsoleVar*>(pxItem))
    {
        m_uConsoleVarNameHash = pxVar->m_uConsoleVarNameHash;
        m_iVarType = pxVar->m_iVarType;
    }
    else
    {
        m_uConsoleVarNameHash = m_xConsoleItemName.IsEmpty() ? 0u : Kelto_GetHashID(m_xConsoleItemName.GetString());
        m_iVarType = -1;
    }
    // Dropping the pointer makes the next access search again and keeps the copy itself away from
    // the registry.
    m_pxConsoleVar = nullptr;
    m_uRegistryGeneration = 0;
}

Kelto_GUIMenu_ConsoleVar::Var* Kelto_GUIMenu_ConsoleVar::FindConsoleVar()
{
    if (m_uConsoleVarNameHash == 0)
        return m_pxConsoleVar = nullptr;
    const u32 uGeneration = VarRepository::GetChangeCount();
    // The pointer is reused only while the change count stands where it was when the variable was
    // found: found at count 7, it serves until the count moves to 8. A variable that was not found
    // leaves the pointer null and is searched for at every call.
    if (m_pxConsoleVar && m_uRegistryGeneration == uGeneration)
        return m_pxConsoleVar;
    m_pxConsoleVar = Kelto_CommandConsole::FindVarByHash(m_uConsoleVarNameHash);
    if (m_pxConsoleVar)
    {
        m_uRegistryGeneration = uGeneration;
        m_iVarType = m_pxConsoleVar->GetType();
    }
    return m_pxConsoleVar;
}

s32 Kelto_GUIMenu_ConsoleVar::GetVarKind()
{
    // Takes the type from the live entry, not from m_iVarType, which keeps the last known type
    // after a variable has gone.
    const Var* pxVar = FindConsoleVar();
    return pxVar ? pxVar->GetType() : -1;
}

void Kelto_GUIMenu_ConsoleVar::CheckNotNone() const
{
    // Works on the hash, so a none name read from a stream is reported at its first access, not
    // while loading.
    KELTO_ASSERT(m_uConsoleVarNameHash != KELTO_GUIMENU_CONSOLEVAR_NONE_HASH, "invalid command name");
}

// A non-null answer means that the variable exists, has storage and is of exactly the type asked
// for. The getters rely on this and dereference the data pointer without checks of their own.
const Kelto_GUIMenu_ConsoleVar::Var* Kelto_GUIMenu_ConsoleVar::FindTyped(s32 iType, const char* szTypeWord)
{
    FindConsoleVar();
    CheckNotNone();
    if (!m_pxConsoleVar)
        return nullptr;
    KELTO_ASSERT(m_pxConsoleVar->m_xData.uPtrVal.pv, "var not set???");
    if (!m_pxConsoleVar->m_xData.uPtrVal.pv)
        return nullptr;
    // No conversion is made: asking a float variable for an int is refused even when its value is
    // whole.
    if (m_pxConsoleVar->GetType() != iType)
    {
        // Each type's check keeps its own expression text, as the reports name it.
        if (iType == VarRepository::TYPE_BOOLEAN)
            KELTO_ASSERTF(m_pxConsoleVar->GetType() == Kelto_CommandConsole_VarRepository::Var::TYPE_BOOLEAN,
                          "var %s is not %s type", TextOf(m_xConsoleItemName), szTypeWord);
        else if (iType == VarRepository::TYPE_INT)
            KELTO_ASSERTF(m_pxConsoleVar->GetType() == Kelto_CommandConsole_VarRepository::Var::TYPE_INT,
                          "var %s is not %s type", TextOf(m_xConsoleItemName), szTypeWord);
        else
            KELTO_ASSERTF(m_pxConsoleVar->GetType() == Kelto_CommandConsole_VarRepository::Var::TYPE_FLOAT,
                          "var %s is not %s type", TextOf(m_xConsoleItemName), szTypeWord);
        return nullptr;
    }
    return m_pxConsoleVar;
}

bool Kelto_GUIMenu_ConsoleVar::GetBool(bool& rbOut)
{
    // Cleared first because a caller may ignore the return value, as the variable condition does,
    // and use whatever the output holds.
    rbOut = false;
    const Var* pxVar = FindTyped(VarRepository::TYPE_BOOLEAN, "bool");
    if (!pxVar)
        return false;
    rbOut = *pxVar->m_xData.uPtrVal.pb;
    return true;
}

// A failure also leaves 0 in the output, so only the return value tells it from a stored 0.
bool Kelto_GUIMenu_ConsoleVar::GetInt(s32& riOut)
{
    riOut = 0;
    const Var* pxVar = FindTyped(VarRepository::TYPE_INT, "int");
    if (!pxVar)
        return false;
    riOut = *pxVar->m_xData.uPtrVal.pi;
    return true;
}

bool Kelto_GUIMenu_ConsoleVar::GetFloat(f32& rfOut)
{
    rfOut = 0.0f;
    const Var* pxVar = FindTyped(VarRepository::TYPE_FLOAT, "float");
    if (!pxVar)
        return false;
    rfOut = *pxVar->m_xData.uPtrVal.pf;
    return true;
}

void Kelto_GUIMenu_ConsoleVar::GetString(Kelto_UnicodeChar* pwcBuffer, u32 uMaxLength)
{
    FindConsoleVar();
    CheckNotNone();
    // An unbound name leaves the buffer untouched, so the caller cannot count on it being
    // terminated.
    if (m_xConsoleItemName.IsEmpty() || !pwcBuffer)
        return;
    const Kelto_UnicodeChar* wszText = Kelto_CommandConsole::GetVar_String(m_uConsoleVarNameHash);
    if (wszText)
    {
        // The buffer holds uMaxLength + 1 characters; the largest length leaves no room to count it.
        const u32 uSize = uMaxLength == 0xFFFFFFFFu ? uMaxLength : uMaxLength + 1;
        // A uMaxLength of 31 gives a size of 32, terminator included.
        Kelto_PrintfToBfr_Wide(pwcBuffer, u"%s", uSize, true, wszText);
    }
    else if (uMaxLength != 0)
    {
        pwcBuffer[0] = 0;
    }
}

// The setters all end here. The value travels as text and its conversion is left to the console,
// so no type is checked on this side.
bool Kelto_GUIMenu_ConsoleVar::SetFromText(const Kelto_UnicodeChar* wszText)
{
    if (m_xConsoleItemName.IsEmpty())
        return false;
    CheckNotNone();
    Kelto_UnicodeChar awcName[KELTO_COMMAND_CONSOLE_LINE_LENGTH];
    WidenName(m_xConsoleItemName, awcName, KELTO_COMMAND_CONSOLE_LINE_LENGTH);
    bool bOK = false;
    // Works by name and needs no earlier lookup. bOK starts false, so a set that the console does
    // not confirm is reported as failed.
    Kelto_CommandConsole::SetVarFromString(awcName, wszText, &bOK);
    KELTO_ASSERTF(bOK, "failed  to set var %s", TextOf(m_xConsoleItemName));
    return bOK;
}

bool Kelto_GUIMenu_ConsoleVar::SetBool(bool bValue)
{
    return SetFromText(bValue ? u"1" : u"0");
}

bool Kelto_GUIMenu_ConsoleVar::SetInt(s32 iValue)
{
    Kelto_UnicodeChar awcValue[VALUE_TEXT_LENGTH];
    // The longest text, -2147483648, takes 11 characters and the terminator.
    Kelto_PrintfToBfr_Wide(awcValue, u"%d", VALUE_TEXT_LENGTH, true, iValue);
    return SetFromText(awcValue);
}

bool Kelto_GUIMenu_ConsoleVar::SetFloat(f32 fValue)
{
    Kelto_UnicodeChar awcValue[VALUE_TEXT_LENGTH];
    // %f keeps six decimals, so 0.0000004 arrives as 0.000000.
    Kelto_PrintfToBfr_Wide(awcValue, u"%f", VALUE_TEXT_LENGTH, true, (double)fValue);
    return SetFromText(awcValue);
}

bool Kelto_GUIMenu_ConsoleVar::SetString(const Kelto_UnicodeChar* wszValue)
{
    return SetFromText(wszValue ? wszValue : u"");
}

u32 Kelto_GUIMenu_ConsoleVar::GetMaxStringLength()
{
    const Var* pxVar = FindConsoleVar();
    CheckNotNone();
    // A 0 can mean an unbound, missing or non-string variable as well as a buffer with room for
    // the terminator only.
    if (m_xConsoleItemName.IsEmpty() || !pxVar || pxVar->GetType() != VarRepository::TYPE_STRING)
        return 0;
    // The registry keeps a string variable's buffer size, its terminator included.
    const s32 iBufferSize = pxVar->m_xData.xUpperLimit.i;
    // A buffer of 32 answers 31. The test keeps a size of 0 from wrapping to a huge unsigned
    // length.
    return iBufferSize > 0 ? (u32)(iBufferSize - 1) : 0u;
}

void Kelto_GUIMenu_ConsoleVar::GetText(Kelto_String& rxText)
{
    const Var* pxVar = FindConsoleVar();
    // The cases below dereference the storage unchecked, so a variable without any must leave
    // here.
    if (!pxVar || m_xConsoleItemName.IsEmpty() || !pxVar->m_xData.uPtrVal.pv)
    {
        rxText = "(Console Var Error)";
        return;
    }
    char acText[KELTO_COMMAND_CONSOLE_LINE_LENGTH + VALUE_TEXT_LENGTH];
    const char* szName = TextOf(m_xConsoleItemName);
    switch (pxVar->GetType())
    {
    case VarRepository::TYPE_BOOLEAN:
        // The space belongs to the two words, as the format has none between name and value.
        Kelto_PrintfToBfr(acText, "%s%s", sizeof(acText), true, szName, *pxVar->m_xData.uPtrVal.pb ? " True" : " False");
        break;
    case VarRepository::TYPE_INT:
        Kelto_PrintfToBfr(acText, "%s %d", sizeof(acText), true, szName, *pxVar->m_xData.uPtrVal.pi);
        break;
    case VarRepository::TYPE_FLOAT:
        Kelto_PrintfToBfr(acText, "%s %.6f", sizeof(acText), true, szName, (double)*pxVar->m_xData.uPtrVal.pf);
        break;
    case VarRepository::TYPE_STRING:
        // A string variable shows its name only, not its text.
        Kelto_PrintfToBfr(acText, "%s", sizeof(acText), true, szName);
        break;
    default:
        Kelto_PrintfToBfr(acText, "%s Invalid Type", sizeof(acText), true, szName);
        break;
    }
    rxText = acText;
}

bool Kelto_GUIMenu_ConsoleVar::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream)
{
    Kelto_GUIMenu_BlockReader xReader(rxStream, "GUIMenu Console Var");
    u32 uVersion = 0;
    Kelto_String xName;
    if (!xReader.ReadVersion(0, uVersion) || !xReader.ReadString(xName))
        return false;
    // Blocks may be read on the loader's thread, and the console registry is the main
    // thread's: the variable is looked up at the first access, not here.
    m_xConsoleItemName = xName;
    // The same hash rule as in Refresh, without its registry search.
    m_uConsoleVarNameHash = xName.IsEmpty() ? 0u : Kelto_GetHashID(xName.GetString());
    m_iVarType = -1;
    // A pointer found for the old name must not survive: FindConsoleVar checks only the change
    // count and would go on returning it.
    m_pxConsoleVar = nullptr;
    m_uRegistryGeneration = 0;
    return true;
}

// The none name is written as empty text and so reads back as an unbound variable. Writing and
// measuring both take the name from here, which keeps their lengths in agreement.
const char* Kelto_GUIMenu_ConsoleVar::GetWrittenName() const
{
    return m_xConsoleItemName.Compare(KELTO_GUIMENU_CONSOLEVAR_NONE) == 0 ? "" : TextOf(m_xConsoleItemName);
}

void Kelto_GUIMenu_ConsoleVar::WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const
{
    const char* szName = GetWrittenName();
    // The version has to go out as an unsigned 32-bit word: GetChunkSize counts four bytes for it,
    // and ReadFromChunkStream reads it before the name.
    rxStream << 0u;
    rxStream.WriteChunkString(szName, Kelto_StringUtil::Length(szName));
}

// Must agree with what WriteToChunkStream writes. An empty name takes 4 + 4 = 8 bytes; "abc" and
// its zero fill one word, also 8 in all; "abcd" needs a second word, which makes 12.
u32 Kelto_GUIMenu_ConsoleVar::GetChunkSize() const
{
    // The version word, then the text, its zero and padding to a multiple of 4.
    return 4u + (Kelto_StringUtil::Length(GetWrittenName()) + 1u + 3u) / 4u * 4u;
}
