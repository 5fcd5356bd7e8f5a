#ifndef KELTO_VALUE_H
#define KELTO_VALUE_H

// Kelto_Value: the value of one blueprint parameter, a type and one 32-bit
// word. A string value owns its heap string; copies copy the text.

#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_types.h"

class Kelto_String;
class Kelto_Any_Type;

namespace Kelto_Value_Types
{
enum Kelto_Value_Type : u32
{
    TYPE_INT = 0,
    TYPE_FLOAT = 1,
    TYPE_BOOL = 2,
    TYPE_HASH = 3,
    TYPE_STRING = 4,
};
} // namespace Kelto_Value_Types

namespace Kelto_Value_OverrideTypes
{
enum Kelto_Value_OverrideType : s32
{
    OVERRIDE_NONE = 0,
    OVERRIDE_MULTIPLY = 1,
    OVERRIDE_ADD = 2,
    OVERRIDE_REPLACE = 3,
};
} // namespace Kelto_Value_OverrideTypes

class Kelto_Value
{
public:
    Kelto_Value() : m_uType(Kelto_Value_Types::TYPE_INT) { m_xWord.iInt = 0; }
    Kelto_Value(const Kelto_Value& xOther);
    Kelto_Value& operator=(const Kelto_Value& xOther);
    ~Kelto_Value() { ReleaseString(); }

    void SetInt(s32 iValue);
    void SetFloat(float fValue);
    void SetBool(bool bValue);
    void SetHash(Kelto_Hash_ID uValue);
    void SetString(const Kelto_String& xValue);

    u32 GetType() const { return m_uType; }
    // The word read as that type, whatever the value's type.
    s32 GetInt() const { return m_xWord.iInt; }
    float GetFloat() const { return m_xWord.fFloat; }
    bool GetBool() const { return (m_xWord.uWord & 0xFFu) != 0; }
    Kelto_Hash_ID GetHash() const { return m_xWord.uWord; }
    // The text of a string value, else null.
    const char* GetString() const;

    // Changes this value (the parent's) by a record's override.
    void ApplyOverride(s32 iOverrideType, const Kelto_Value& xOverride);
    // Int, float, bool and hash values become the variant's kinds 2, 3, 4 and
    // 12; a string value leaves the variant as it was and gives false.
    bool ConvertToAnyType(Kelto_Any_Type& rxOut) const;

private:
    void ReleaseString();

    u32 m_uType;
    union
    {
        s32 iInt;
        float fFloat;
        u32 uWord;
        Kelto_String* pxString;
    } m_xWord;
};

#endif
