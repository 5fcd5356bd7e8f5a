#ifndef VESK_METAVALUE_H
#define VESK_METAVALUE_H

// A node parameter found at run time: where to fetch the value (a blackboard
// variable, a blueprint parameter, the brain's own entity or a constant) and a
// short path of properties to follow from there through entities or
// blueprints. Resolution never reports: a failure is a false answer and the
// caller keeps its own default.

#include "kelto/independent/core/kelto_anytype.h"
#include "kelto/independent/core/kelto_types.h"

class Kelto_Chunk_Stream;
class Vesk_Behaviour;

enum VESK_METAVALUE_SOURCE : s32
{
    VESK_METAVALUE_SOURCE_BLACKBOARD = 0,
    VESK_METAVALUE_SOURCE_BLUEPRINT = 1,
    VESK_METAVALUE_SOURCE_OWNER = 2,
    VESK_METAVALUE_SOURCE_CONSTANT = 3,
};

class Vesk_MetaValue
{
public:
    static const u32 uCHUNK_VERSION = 7;
    static const u32 uPATH_LENGTH = 3;

    Vesk_MetaValue();
    // Sources 0 to 2 keep an empty value of their kind (the owner's an Object with GUID 999 and
    // classification 0); source 3 keeps a copy of the value.
    Vesk_MetaValue(s32 iSource, const Kelto_Any_Type& xValue);

    bool GetValue(Vesk_Behaviour* pxBehaviour, Kelto_Any_Type& rxResult, const Kelto_Any_Type& xPropertyArgument) const;
    bool SetValue(Vesk_Behaviour* pxBehaviour, const Kelto_Any_Type& xValue, const Kelto_Any_Type& xPropertyArgument) const;
    // GetValue, then the value as a T: a value of another kind counts as not resolved.
    template <class T>
    bool GetValueAs(Vesk_Behaviour* pxBehaviour, T& rtOut, const Kelto_Any_Type& xPropertyArgument = Kelto_Any_Type()) const
    {
        // A constant is read where it is kept: the copy GetValue makes costs a pool allocation,
        // more than the rest of a typical read.
        if (IsConstantSource())
            return m_xValue.GetValue(rtOut);
        Kelto_Any_Type xValue;
        return GetValue(pxBehaviour, xValue, xPropertyArgument) && xValue.GetValue(rtOut);
    }

    // False when the record was refused (a version, value or path it cannot read): the
    // stream then no longer stands at the end of the record.
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream);
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const;

    s32 GetSource() const { return m_iSource; }
    const Kelto_Any_Type& GetValueAny() const { return m_xValue; }
    void SetValueAny(const Kelto_Any_Type& xValue) { m_xValue = xValue; }
    // A constant holding the float.
    void SetConstant(f32 fValue)
    {
        m_iSource = VESK_METAVALUE_SOURCE_CONSTANT;
        m_xValue = fValue;
        ClearPaths();
    }
    u32 GetPropertyHash(u32 uIndex) const { return uIndex < uPATH_LENGTH ? m_auPropertyPath[uIndex] : 0; }
    u32 GetBlueprintTypeHash(u32 uIndex) const { return uIndex < uPATH_LENGTH ? m_auBlueprintTypePath[uIndex] : 0; }
    void SetPropertyHash(u32 uIndex, u32 uHash)
    {
        if (uIndex < uPATH_LENGTH)
            m_auPropertyPath[uIndex] = uHash;
    }
    void SetBlueprintTypeHash(u32 uIndex, u32 uHash)
    {
        if (uIndex < uPATH_LENGTH)
            m_auBlueprintTypePath[uIndex] = uHash;
    }

private:
    bool FollowEntityPath(Kelto_Any_Type& rxResult, const Kelto_Any_Type& xPropertyArgument) const;
    bool FollowBlueprintPath(Vesk_Behaviour* pxBehaviour, const Kelto_Any_BlueprintParam& xReference,
                             Kelto_Any_Type& rxResult) const;
    bool AssignDownEntityPath(Kelto_Any_Object xObject, const Kelto_Any_Type& xValue,
                              const Kelto_Any_Type& xPropertyArgument) const;
    void ClearPaths();
    // Every source GetValue does not fetch from elsewhere gives the kept value as it is.
    bool IsConstantSource() const
    {
        return m_iSource != VESK_METAVALUE_SOURCE_BLACKBOARD && m_iSource != VESK_METAVALUE_SOURCE_BLUEPRINT &&
               m_iSource != VESK_METAVALUE_SOURCE_OWNER;
    }

    s32 m_iSource;
    Kelto_Any_Type m_xValue;
    u32 m_auPropertyPath[uPATH_LENGTH];
    u32 m_auBlueprintTypePath[uPATH_LENGTH];
};

Kelto_Chunk_Stream& operator>>(Kelto_Chunk_Stream& xStream, Vesk_MetaValue& rxValue);
Kelto_Chunk_Stream& operator<<(Kelto_Chunk_Stream& xStream, const Vesk_MetaValue& xValue);

#endif
