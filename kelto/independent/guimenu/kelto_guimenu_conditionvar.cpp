/*
 * Decides whether menu conditions hold, and loads and copies them. The manager asks its conditions
 * in order and combines their answers. A condition uses its variable if one is named and otherwise
 * runs its command; both paths end in ApplyComparison. Variable conditions keep their last value
 * and result, while command conditions share one static output buffer, so evaluations must not
 * overlap. Loading, and copying a whole manager, fill locals or a new array first and commit last,
 * so a failure leaves the old state in place.
 */
#include "kelto/independent/guimenu/kelto_guimenu_conditionvar.h"

#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_printf.h"
#include "kelto/independent/core/kelto_stringutil.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/guimenu/kelto_guimenu_blockreader.h"

namespace
{
typedef Kelto_CommandConsole_VarRepository VarRepository;

// The smallest condition block: its version, a variable block (version and an empty name), the
// test value (an empty string) and the comparison.
const u32 MIN_CONDITION_BYTES = 4 + 8 + 4 + 4;

// What the command of the command condition being evaluated printed last.
Kelto_UnicodeChar s_awcCommandOutput[Kelto_GUIMenu_ConditionVar::COMMAND_OUTPUT_LENGTH] = {};

// Gives parsing and formatting a valid pointer when the string holds none.
const char* TextOf(const Kelto_String& xText) { return xText.GetString() ? xText.GetString() : ""; }

// A condition whose comparison was never set has 0, which matches no case and therefore holds.
// Floats are compared exactly, without a tolerance; with a NaN on either side only NOT_EQUAL
// holds.
template <class T> bool ApplyComparison(u32 eComparison, T xLeft, T xRight)
{
    switch (eComparison)
    {
    case KELTO_GUIMENU_CONDITION_COMPARISON_EQUAL:
        return xLeft == xRight;
    case KELTO_GUIMENU_CONDITION_COMPARISON_GREATER:
        return xLeft > xRight;
    case KELTO_GUIMENU_CONDITION_COMPARISON_GREATER_OR_EQUAL:
        return xLeft >= xRight;
    case KELTO_GUIMENU_CONDITION_COMPARISON_LESS:
        return xLeft < xRight;
    case KELTO_GUIMENU_CONDITION_COMPARISON_LESS_OR_EQUAL:
        return xLeft <= xRight;
    case KELTO_GUIMENU_CONDITION_COMPARISON_NOT_EQUAL:
        return xLeft != xRight;
    default:
        KELTO_ASSERT(false, "invalid condition");
        return true;
    }
}
} // namespace

// ---------------------------------------------------------------------------
// One condition.

bool Kelto_GUIMenu_ConditionVar::CompareBool(bool bLeft, bool bRight) const
{
    // Bools are ordered as 0 and 1, so true GREATER false holds.
    return ApplyComparison<s32>(m_eComparison, bLeft ? 1 : 0, bRight ? 1 : 0);
}

bool Kelto_GUIMenu_ConditionVar::CompareInt(s32 iLeft, s32 iRight) const
{
    return ApplyComparison<s32>(m_eComparison, iLeft, iRight);
}

bool Kelto_GUIMenu_ConditionVar::CompareFloat(f32 fLeft, f32 fRight) const
{
    return ApplyComparison<f32>(m_eComparison, fLeft, fRight);
}

const Kelto_UnicodeChar* Kelto_GUIMenu_ConditionVar::GetCommandOutput()
{
    return s_awcCommandOutput;
}

// Handed to the console as the output hook. Each call overwrites the buffer, so of several printed
// lines only the last is judged.
void Kelto_GUIMenu_ConditionVar::CaptureCommandOutput(const Kelto_UnicodeChar* wszLine)
{
    Kelto_PrintfToBfr_Wide(s_awcCommandOutput, u"%s", COMMAND_OUTPUT_LENGTH, true, wszLine ? wszLine : u"");
}

bool Kelto_GUIMenu_ConditionVar::IsConditionMet()
{
    if (!IsBound())
        return true;
    // The variable takes precedence: when both names are filled in, the command is not run.
    if (m_xVar.IsBlank())
        return IsCommandConditionMet();
    return IsVariableConditionMet();
}

bool Kelto_GUIMenu_ConditionVar::IsCommandConditionMet()
{
    // A command that prints nothing must not be judged on what an earlier command printed.
    s_awcCommandOutput[0] = 0;
    // The null makes the command use the arguments stored in its binding. A command that answers
    // false leaves the condition unmet whatever the comparison, NOT_EQUAL included.
    if (!m_xCommand.Execute(nullptr, &CaptureCommandOutput))
        return false;
    const char* szTest = TextOf(m_xTestValue);
    bool bTest = false;
    bool bOutput = false;
    // A kind is chosen only when both texts parse as it, so texts that parse as bools and as ints
    // are compared as bools. The output stays on the left: as ints, output 7 and test 5 with
    // GREATER ask 7 > 5.
    if (Kelto_StringUtil::GetBoolValue(szTest, &bTest) && Kelto_StringUtil::GetBoolValue(s_awcCommandOutput, &bOutput))
        return CompareBool(bOutput, bTest);
    int iTest = 0;
    int iOutput = 0;
    if (Kelto_StringUtil::GetIntValue(szTest, &iTest, false) &&
        Kelto_StringUtil::GetIntValue(s_awcCommandOutput, &iOutput, false))
        return CompareInt(iOutput, iTest);
    f32 fTest = 0.0f;
    f32 fOutput = 0.0f;
    if (Kelto_StringUtil::GetFloatValue(szTest, &fTest) && Kelto_StringUtil::GetFloatValue(s_awcCommandOutput, &fOutput))
        return CompareFloat(fOutput, fTest);
    // In this narrow format %S takes the wide output text.
    KELTO_ASSERTF(false,
                  "IsConditionMet: Failed to parse value from either test value (%s) or command output (%S), for "
                  "command '%s'",
                  szTest, s_awcCommandOutput, TextOf(m_xCommand.GetName()));
    return true;
}

bool Kelto_GUIMenu_ConditionVar::IsVariableConditionMet()
{
    // Asked for at every evaluation, so a variable registered after the menu was loaded is still
    // picked up.
    const VarRepository::Var* pxVar = m_xVar.FindConsoleVar();
    KELTO_ASSERT(m_xVar.GetHash() != KELTO_HASH_ID_UNSET,
                 "Kelto_GUIMenu_ConditionVar::IsConditionMet - Console Var Hash Name is UNSET. A programmer should "
                 "investigate why this is.");
    KELTO_ASSERTF(pxVar, "Kelto_GUIMenu_ConditionVar::IsConditionMet - Failed to find a command console var using Hash of %s.",
                  TextOf(m_xVar.GetName()));
    if (!pxVar)
        return true;
    const s32 iType = pxVar->GetType();
    bool bValue = false;
    s32 iValue = 0;
    f32 fValue = 0.0f;
    if (iType == VarRepository::TYPE_BOOLEAN)
        m_xVar.GetBool(bValue);
    else if (iType == VarRepository::TYPE_INT)
        m_xVar.GetInt(iValue);
    else if (iType == VarRepository::TYPE_FLOAT)
        m_xVar.GetFloat(fValue);
    // The type is part of the key because the union holds only the member written for that type.
    // With a cached int 3, a value of 3 returns the stored result without parsing the test text. A
    // NaN does not equal itself, so it is evaluated anew each time.
    if (m_bCacheValid && m_iCachedType == iType)
    {
        if ((iType == VarRepository::TYPE_BOOLEAN && bValue == m_uCachedValue.b) ||
            (iType == VarRepository::TYPE_INT && iValue == m_uCachedValue.i) ||
            (iType == VarRepository::TYPE_FLOAT && fValue == m_uCachedValue.f))
            return m_bCachedResult;
    }
    // Cleared before parsing: the early returns below store no new result, and the old one must
    // not be matched later.
    m_bCacheValid = false;

    const char* szTest = TextOf(m_xTestValue);
    bool bResult = true;
    switch (iType)
    {
    case VarRepository::TYPE_BOOLEAN: {
        bool bTest = false;
        if (!Kelto_StringUtil::GetBoolValue(szTest, &bTest))
        {
            KELTO_ASSERTF(false, "Failed to get bool value from \"%s\" (variable \"%S\")", szTest, pxVar->GetName());
            return true;
        }
        bResult = CompareBool(bValue, bTest);
        m_uCachedValue.b = bValue;
        break;
    }
    case VarRepository::TYPE_INT: {
        int iTest = 0;
        if (!Kelto_StringUtil::GetIntValue(szTest, &iTest, false))
        {
            // A name as the test value stands for its hash ID, which int variables often hold.
            const u32 uHash = Kelto_GetHashID(szTest);
            // Zero counts as no hash. The cast keeps the 32 bits, so hash 0x80000001 compares as
            // -2147483647, equal to an int variable holding the same bits. This return leaves the
            // cache empty, so the name is hashed again at the next evaluation.
            if (uHash != 0)
                return CompareInt(iValue, (s32)uHash);
            KELTO_ASSERTF(false, "Failed to get int value from \"%s\" (variable \"%S\")", szTest, pxVar->GetName());
            return true;
        }
        bResult = CompareInt(iValue, iTest);
        m_uCachedValue.i = iValue;
        break;
    }
    case VarRepository::TYPE_FLOAT: {
        f32 fTest = 0.0f;
        if (!Kelto_StringUtil::GetFloatValue(szTest, &fTest))
        {
            KELTO_ASSERTF(false, "Failed to get float value from \"%s\" (variable \"%S\")", szTest, pxVar->GetName());
            return true;
        }
        bResult = CompareFloat(fValue, fTest);
        m_uCachedValue.f = fValue;
        break;
    }
    default:
        KELTO_ASSERT(false, "unsupported variable type");
        return true;
    }
    // Only a case that parsed its test value gets here, having stored its value in the matching
    // union member, so the flag vouches for value, type and result together.
    m_iCachedType = iType;
    m_bCachedResult = bResult;
    m_bCacheValid = true;
    return bResult;
}

// The stream order is version, variable, command (from version 1), test value, comparison. All of
// it goes into locals, because a failure at the last word must still leave the condition
// untouched.
bool Kelto_GUIMenu_ConditionVar::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream)
{
    // The condition's version is reported under the command block's name, as the editing tool knows it.
    Kelto_GUIMenu_BlockReader xVersionReader(rxStream, "GUIMenu Console Command");
    u32 uVersion = 0;
    if (!xVersionReader.ReadVersion(1, uVersion))
        return false;
    Kelto_GUIMenu_ConsoleVar xVar;
    if (!xVar.ReadFromChunkStream(rxStream))
        return false;
    Kelto_GUIMenu_ConsoleCmd xCommand;
    if (uVersion >= 1)
        xCommand.ReadFromChunkStream(rxStream);
    Kelto_GUIMenu_BlockReader xReader(rxStream, "GUIMenu condition");
    Kelto_String xTestValue;
    u32 eComparison = 0;
    if (!xReader.ReadString(xTestValue) || !xReader.ReadU32(eComparison))
        return false;
    // This assignment goes through Kelto_GUIMenu_ConsoleVar::Copy, which takes name and hash but
    // no registry pointer, so the console registry is not touched here.
    m_xVar = xVar;
    m_xCommand.Copy(&xCommand);
    m_xTestValue = xTestValue;
    m_eComparison = eComparison;
    // The held result was computed against the old test value and comparison.
    m_bCacheValid = false;
    return true;
}

void Kelto_GUIMenu_ConditionVar::Copy(const Kelto_GUIMenu_ConditionVar& xOther)
{
    if (&xOther == this)
        return;
    m_xVar.Copy(&xOther.m_xVar);
    m_xCommand.Copy(&xOther.m_xCommand);
    m_xTestValue = xOther.m_xTestValue;
    m_eComparison = xOther.m_eComparison;
    // The cached result stays behind; the copy works out its own at its first evaluation.
    m_bCacheValid = false;
}

// ---------------------------------------------------------------------------
// The manager.

Kelto_GUIMenu_ConditionVar_Manager& Kelto_GUIMenu_ConditionVar_Manager::operator=(
    const Kelto_GUIMenu_ConditionVar_Manager& xOther)
{
    Copy(xOther);
    return *this;
}

// The pointer leads into the manager's own array and dies when a read, a Copy or
// SetSingleCondition replaces the conditions.
Kelto_GUIMenu_ConditionVar* Kelto_GUIMenu_ConditionVar_Manager::GetCondition(u32 uIndex)
{
    return uIndex < m_uNumConditions ? &m_pxConditions[uIndex] : nullptr;
}

bool Kelto_GUIMenu_ConditionVar_Manager::IsConditionMet()
{
    // Asked before the empty case, so a disabled manager without conditions is unmet too.
    if (m_bDisabled)
        return false;
    if (m_uNumConditions == 0)
        return true;
    switch (m_eLogic)
    {
    case KELTO_GUIMENU_CONDITION_LOGIC_AND:
        // Stopping early also means that the commands of later conditions are not run.
        for (u32 u = 0; u < m_uNumConditions; ++u)
            if (!m_pxConditions[u].IsConditionMet())
                return false;
        return true;
    case KELTO_GUIMENU_CONDITION_LOGIC_OR:
        // An unbound condition holds, so a single one satisfies OR.
        for (u32 u = 0; u < m_uNumConditions; ++u)
            if (m_pxConditions[u].IsConditionMet())
                return true;
        return false;
    case KELTO_GUIMENU_CONDITION_LOGIC_XOR: {
        bool bResult = false;
        // Unbound conditions are skipped, since their constant true would flip the result. Three
        // bound conditions that hold step through true, false, true; a list of unbound ones gives
        // false.
        for (u32 u = 0; u < m_uNumConditions; ++u)
            if (m_pxConditions[u].IsBound() && m_pxConditions[u].IsConditionMet())
                bResult = !bResult;
        return bResult;
    }
    default:
        KELTO_ASSERT(false, "Unknown logic type.");
        return true;
    }
}

bool Kelto_GUIMenu_ConditionVar_Manager::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream)
{
    Kelto_GUIMenu_BlockReader xReader(rxStream, "GUIMenu condition var manager ");
    u32 uVersion = 0;
    u32 eLogic = 0;
    u32 uCount = 0;
    // At 20 bytes for the smallest condition, a count of 1000 needs at least 20000 bytes left.
    // Checking before the allocation keeps a damaged count from asking for a huge array.
    if (!xReader.ReadVersion(1, uVersion) || !xReader.ReadU32(eLogic) || !xReader.ReadU32(uCount) ||
        !xReader.CheckCount(uCount, MIN_CONDITION_BYTES, "conditions"))
        return false;
    std::unique_ptr<Kelto_GUIMenu_ConditionVar[]> pxConditions;
    if (uCount > 0)
    {
        pxConditions.reset(KELTO_NEW Kelto_GUIMenu_ConditionVar[uCount]);
        if (!pxConditions)
        {
            KELTO_ASSERTF(false, "GUIMenu condition var manager: no memory for %u conditions", uCount);
            return false;
        }
    }
    // A failure frees the new array on return; the held conditions have not been touched yet.
    for (u32 u = 0; u < uCount; ++u)
        if (!pxConditions[u].ReadFromChunkStream(rxStream))
            return false;
    // The logic word is stored unchecked, and an unknown one is reported at evaluation. The
    // disabled flag is not part of the block and keeps its value.
    m_eLogic = eLogic;
    m_uNumConditions = uCount;
    m_pxConditions = std::move(pxConditions);
    return true;
}

void Kelto_GUIMenu_ConditionVar_Manager::Copy(const Kelto_GUIMenu_ConditionVar_Manager& xOther)
{
    if (&xOther == this)
        return;
    // Filled before the old array is released, so running out of memory keeps the manager as it
    // was.
    std::unique_ptr<Kelto_GUIMenu_ConditionVar[]> pxConditions;
    if (xOther.m_uNumConditions > 0)
    {
        pxConditions.reset(KELTO_NEW Kelto_GUIMenu_ConditionVar[xOther.m_uNumConditions]);
        if (!pxConditions)
        {
            KELTO_ASSERTF(false, "GUIMenu condition var manager: no memory for %u conditions", xOther.m_uNumConditions);
            return;
        }
        for (u32 u = 0; u < xOther.m_uNumConditions; ++u)
            pxConditions[u].Copy(xOther.m_pxConditions[u]);
    }
    // m_bDisabled is not copied; the target keeps its own.
    m_eLogic = xOther.m_eLogic;
    m_uNumConditions = xOther.m_uNumConditions;
    m_pxConditions = std::move(pxConditions);
}

void Kelto_GUIMenu_ConditionVar_Manager::SetSingleCondition(const Kelto_GUIMenu_ConditionVar& xCondition)
{
    std::unique_ptr<Kelto_GUIMenu_ConditionVar[]> pxConditions(KELTO_NEW Kelto_GUIMenu_ConditionVar[1]);
    if (!pxConditions)
        return;
    // Copied before the move below frees the old array, so xCondition may be one of this manager's
    // own conditions.
    pxConditions[0].Copy(xCondition);
    m_eLogic = KELTO_GUIMENU_CONDITION_LOGIC_AND;
    m_uNumConditions = 1;
    m_pxConditions = std::move(pxConditions);
}
