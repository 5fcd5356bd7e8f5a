/*
 * Stores, copies and merges tagged parameter values. The tag decides which union member is live,
 * and a string tag makes it an owned pointer, so the setters and the assignment release the old
 * string before they write a new tag and word. ApplyOverride then works in place on the parent's
 * value: the override's type picks the arithmetic, and the base keeps its own type unless a bool
 * or string replaces it.
 */
#include "kelto/independent/blueprint/kelto_value.h"

#include <cmath>

#include "kelto/independent/core/kelto_anytype.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/debugging/kelto_assert.h"

using namespace Kelto_Value_Types;
using namespace Kelto_Value_OverrideTypes;

namespace
{
// Nearest integer, halves to even (the current rounding mode).
s32 RoundToInt(float fValue)
{
    // For example 2.5 gives 2 and 3.5 gives 4, where a plain cast would cut them to 2 and 3.
    return static_cast<s32>(std::lrintf(fValue));
}
} // namespace

Kelto_Value::Kelto_Value(const Kelto_Value& xOther) : m_uType(TYPE_INT)
{
    // The assignment first releases what this object holds, so tag and word must already form a
    // valid non-string value.
    m_xWord.iInt = 0;
    *this = xOther;
}

Kelto_Value& Kelto_Value::operator=(const Kelto_Value& xOther)
{
    if (this == &xOther)
        return *this;
    if (xOther.m_uType == TYPE_STRING)
    {
        // Copy first: the other string may be released with ours.
        Kelto_String* pxCopy = xOther.m_xWord.pxString ? KELTO_NEW Kelto_String(*xOther.m_xWord.pxString) : nullptr;
        ReleaseString();
        m_uType = TYPE_STRING;
        m_xWord.pxString = pxCopy;
        return *this;
    }
    ReleaseString();
    m_uType = xOther.m_uType;
    // The source is no string here, so copying the raw bits carries an int, float, bool or hash
    // alike.
    m_xWord.uWord = xOther.m_xWord.uWord;
    return *this;
}

void Kelto_Value::ReleaseString()
{
    if (m_uType == TYPE_STRING)
    {
        delete m_xWord.pxString;
        m_xWord.pxString = nullptr;
        // Falling back to int 0 means a second release, or the destructor, finds nothing to
        // delete.
        m_uType = TYPE_INT;
        m_xWord.iInt = 0;
    }
}

void Kelto_Value::SetInt(s32 iValue)
{
    ReleaseString();
    m_uType = TYPE_INT;
    m_xWord.iInt = iValue;
}

void Kelto_Value::SetFloat(float fValue)
{
    ReleaseString();
    m_uType = TYPE_FLOAT;
    m_xWord.fFloat = fValue;
}

void Kelto_Value::SetBool(bool bValue)
{
    ReleaseString();
    m_uType = TYPE_BOOL;
    m_xWord.uWord = bValue ? 1u : 0u;
}

void Kelto_Value::SetHash(Kelto_Hash_ID uValue)
{
    ReleaseString();
    m_uType = TYPE_HASH;
    m_xWord.uWord = uValue;
}

void Kelto_Value::SetString(const Kelto_String& xValue)
{
    // Copied before the release, so the argument is still readable even if it is the string this
    // value owns.
    Kelto_String* pxCopy = KELTO_NEW Kelto_String(xValue);
    ReleaseString();
    m_uType = TYPE_STRING;
    m_xWord.pxString = pxCopy;
}

const char* Kelto_Value::GetString() const
{
    return (m_uType == TYPE_STRING && m_xWord.pxString) ? m_xWord.pxString->GetString() : nullptr;
}

void Kelto_Value::ApplyOverride(s32 iOverrideType, const Kelto_Value& xOverride)
{
    switch (iOverrideType)
    {
    case OVERRIDE_NONE: return;
    case OVERRIDE_MULTIPLY:
    case OVERRIDE_ADD:
    {
        // Only int and float bases are changed below; a bool, hash or string base stays as it is,
        // without a report.
        const bool bMultiply = iOverrideType == OVERRIDE_MULTIPLY;
        if (xOverride.m_uType == TYPE_INT)
        {
            const s32 iOther = xOverride.m_xWord.iInt;
            if (m_uType == TYPE_INT)
            {
                // 32-bit arithmetic that wraps.
                const u32 uBase = static_cast<u32>(m_xWord.iInt);
                // Unsigned, because signed overflow is undefined: 2147483647 plus 1 becomes
                // -2147483648.
                const u32 uOther = static_cast<u32>(iOther);
                m_xWord.iInt = static_cast<s32>(bMultiply ? uBase * uOther : uBase + uOther);
            }
            else if (m_uType == TYPE_FLOAT)
            {
                const float fOther = static_cast<float>(iOther);
                m_xWord.fFloat = bMultiply ? m_xWord.fFloat * fOther : m_xWord.fFloat + fOther;
            }
            return;
        }
        if (xOverride.m_uType == TYPE_FLOAT)
        {
            const float fOther = xOverride.m_xWord.fFloat;
            if (m_uType == TYPE_INT)
            {
                const float fBase = static_cast<float>(m_xWord.iInt);
                // An int base stays an int: 10 times 1.25 is 12.5, stored as 12. Bases beyond 2^24
                // may lose low bits in the float.
                m_xWord.iInt = RoundToInt(bMultiply ? fBase * fOther : fBase + fOther);
            }
            else if (m_uType == TYPE_FLOAT)
            {
                m_xWord.fFloat = bMultiply ? m_xWord.fFloat * fOther : m_xWord.fFloat + fOther;
            }
            return;
        }
        KELTO_ASSERT(false, "Kelto_Value::ApplyOverride - unhandled value type.");
        return;
    }
    case OVERRIDE_REPLACE:
        switch (xOverride.m_uType)
        {
        case TYPE_INT:
            // A number takes on the base's type, so a float 2.7 put over an int stores 3.
            if (m_uType == TYPE_INT)
                m_xWord.iInt = xOverride.m_xWord.iInt;
            else if (m_uType == TYPE_FLOAT)
                m_xWord.fFloat = static_cast<float>(xOverride.m_xWord.iInt);
            return;
        case TYPE_FLOAT:
            if (m_uType == TYPE_INT)
                m_xWord.iInt = RoundToInt(xOverride.m_xWord.fFloat);
            else if (m_uType == TYPE_FLOAT)
                m_xWord.fFloat = xOverride.m_xWord.fFloat;
            return;
        case TYPE_BOOL:
        // These two replace a base of whatever type, tag included, whereas a hash below only
        // replaces a hash.
        case TYPE_STRING: *this = xOverride; return;
        case TYPE_HASH:
            if (m_uType == TYPE_HASH)
                m_xWord.uWord = xOverride.m_xWord.uWord;
            return;
        default: KELTO_ASSERT(false, "Kelto_Value::ApplyOverride - unhandled value type."); return;
        }
    default: KELTO_ASSERT(false, "Vesk_Value_Base::ApplyOverride - unexpected override type"); return;
    }
}

bool Kelto_Value::ConvertToAnyType(Kelto_Any_Type& rxOut) const
{
    switch (m_uType)
    {
    case TYPE_INT: rxOut = m_xWord.iInt; return true;
    case TYPE_FLOAT: rxOut = m_xWord.fFloat; return true;
    case TYPE_BOOL: rxOut = GetBool(); return true;
    // The wrapper lets the variant tell a hash from a plain number.
    case TYPE_HASH: rxOut = Kelto_Any_HashID(m_xWord.uWord); return true;
    default: return false;
    }
}
