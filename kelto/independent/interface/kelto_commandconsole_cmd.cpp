/*
 * Turns the text typed after a command name into the one value its kind takes and hands it to the
 * bound handler. Each Execute that parses a number or a boolean prints a refusal and returns false
 * on bad text, so the handler sees only parsed values; otherwise the handler's own bool is the
 * result. The text kinds pass the parameter on without parsing it. The two text getters fill
 * caller-owned buffers through WriteText or a bounded print, and leave a null or zero-length
 * buffer untouched.
 */
#include "kelto/independent/interface/kelto_commandconsole_cmd.h"

#include "kelto/independent/core/kelto_printf.h"
#include "kelto/independent/core/kelto_stringutil.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/interface/kelto_commandconsole_refusal.h"

namespace
{
// Empty text gives the kind's zero value with bNoParameter set (unless help was asked for).
bool IsEmptyParameter(const Kelto_UnicodeChar* wszParameter)
{
    return !wszParameter || !*wszParameter;
}

void WriteText(Kelto_UnicodeChar* wszDest, int iDestLen, const Kelto_UnicodeChar* wszText)
{
    if (wszDest && iDestLen > 0)
        Kelto_StringUtil::Copy_Wide(wszDest, wszText, static_cast<u32>(iDestLen));
}
} // namespace

Kelto_CommandConsole_Cmd::Kelto_CommandConsole_Cmd(const Kelto_UnicodeChar* wszName)
    : m_xItemInfo(), m_pxNext(nullptr), m_wszName(Kelto_StringUtil::Duplicate_Wide(wszName))
{
    // A null name is reported here but does not stop construction; GetDescribeLine still copes
    // with a null m_wszName.
    KELTO_ASSERT(GetName(), "Node created with NULL name string");
}

Kelto_CommandConsole_Cmd::~Kelto_CommandConsole_Cmd()
{
    // The command owns the duplicate made in the constructor, so the caller's name text need not
    // outlive the call.
    delete[] m_wszName;
}

void Kelto_CommandConsole_Cmd::GetUsageText(Kelto_UnicodeChar* wszDest, int iDestLen) const
{
    // Writes an empty string rather than nothing, so a kind without its own usage text does not
    // leave old text in the buffer.
    WriteText(wszDest, iDestLen, u"");
}

void Kelto_CommandConsole_Cmd::GetDescribeLine(Kelto_UnicodeChar* wszDest, int iDestLen) const
{
    // Running a command without a parameter shows its state.
    WriteText(wszDest, iDestLen, m_wszName ? m_wszName : u"");
}

bool Kelto_CommandConsole_Cmd_Void::Execute(const Kelto_UnicodeChar*, bool bHelp)
{
    // The parameter is ignored: this kind's handler signature has no value and no bNoParameter.
    return m_xHandler.Invoke(bHelp);
}

void Kelto_CommandConsole_Cmd_Void::GetUsageText(Kelto_UnicodeChar* wszDest, int iDestLen) const
{
    WriteText(wszDest, iDestLen, u"+/- To Execute");
}

void Kelto_CommandConsole_Cmd_Void::GetDescribeLine(Kelto_UnicodeChar* wszDest, int iDestLen) const
{
    // The bare name used by the base class would run this kind, because its handler cannot tell a
    // request for the state from a request to act.
    if (wszDest && iDestLen > 0)
        Kelto_PrintfToBfr_Wide(wszDest, u"? %s", static_cast<u32>(iDestLen), true, m_wszName);
}

bool Kelto_CommandConsole_Cmd_Bool::Execute(const Kelto_UnicodeChar* wszParameter, bool bHelp)
{
    bool bValue = false;
    const bool bEmpty = IsEmptyParameter(wszParameter);
    if (!bEmpty && !Kelto_StringUtil::GetBoolValue(wszParameter, &bValue))
    {
        Kelto_CommandConsole_PrintRefusal_Wide(u"%s: ERROR: Invalid parameter (requires a boolean).", m_wszName);
        return false;
    }
    // Empty text without help gives (false, true, false); empty text with help gives (false,
    // false, true), so the two flags are not both set.
    return m_xHandler.Invoke(bValue, bEmpty && !bHelp, bHelp);
}

void Kelto_CommandConsole_Cmd_Bool::GetUsageText(Kelto_UnicodeChar* wszDest, int iDestLen) const
{
    WriteText(wszDest, iDestLen, u"+ On, - Off");
}

bool Kelto_CommandConsole_Cmd_Int::Execute(const Kelto_UnicodeChar* wszParameter, bool bHelp)
{
    int iValue = 0;
    const bool bEmpty = IsEmptyParameter(wszParameter);
    if (!bEmpty && !Kelto_StringUtil::GetIntValue(wszParameter, &iValue, false))
    {
        Kelto_CommandConsole_PrintRefusal_Wide(u"%s: ERROR: Invalid parameter (requires an integer).", m_wszName);
        return false;
    }
    return m_xHandler.Invoke(iValue, bEmpty && !bHelp, bHelp);
}

bool Kelto_CommandConsole_Cmd_UInt::Execute(const Kelto_UnicodeChar* wszParameter, bool bHelp)
{
    int iValue = 0;
    const bool bEmpty = IsEmptyParameter(wszParameter);
    if (!bEmpty && !Kelto_StringUtil::GetIntValue(wszParameter, &iValue, false))
    {
        Kelto_CommandConsole_PrintRefusal_Wide(u"%s: ERROR: Invalid parameter (requires an integer).", m_wszName);
        return false;
    }
    // The text is parsed as a signed int, so the sign must be checked before the cast: -1 would
    // become 4294967295.
    if (iValue < 0)
    {
        Kelto_CommandConsole_PrintRefusal_Wide(u"%s: ERROR: Parameter cannot be negative.", m_wszName);
        return false;
    }
    return m_xHandler.Invoke(static_cast<unsigned>(iValue), bEmpty && !bHelp, bHelp);
}

bool Kelto_CommandConsole_Cmd_Float::Execute(const Kelto_UnicodeChar* wszParameter, bool bHelp)
{
    float fValue = 0.0f;
    const bool bEmpty = IsEmptyParameter(wszParameter);
    if (!bEmpty && !Kelto_StringUtil::GetFloatValue(wszParameter, &fValue))
    {
        Kelto_CommandConsole_PrintRefusal_Wide(u"%s: ERROR: Invalid parameter (requires a floating-point number).",
                                          m_wszName);
        return false;
    }
    return m_xHandler.Invoke(fValue, bEmpty && !bHelp, bHelp);
}

bool Kelto_CommandConsole_Cmd_String::Execute(const Kelto_UnicodeChar* wszParameter, bool bHelp)
{
    char szValue[128];
    u32 u = 0;
    if (wszParameter)
        for (; u + 1 < sizeof(szValue) && wszParameter[u]; ++u)
            szValue[u] = static_cast<char>(wszParameter[u]);
    // The loop stops at 127 characters, so the terminator fits and longer text is cut.
    szValue[u] = 0;
    // szValue lives on this stack frame, so a handler that wants the text later must copy it.
    return m_xHandler.Invoke(szValue, IsEmptyParameter(wszParameter) && !bHelp, bHelp);
}

bool Kelto_CommandConsole_Cmd_WString::Execute(const Kelto_UnicodeChar* wszParameter, bool bHelp)
{
    return m_xHandler.Invoke(wszParameter ? wszParameter : u"", IsEmptyParameter(wszParameter) && !bHelp, bHelp);
}
