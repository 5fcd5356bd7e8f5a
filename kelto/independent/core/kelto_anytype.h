#ifndef KELTO_ANYTYPE_H
#define KELTO_ANYTYPE_H

// Kelto_Any_Type: a variant value held through a small typed holder. Holders
// never come from the general heap but from three pools of equal-sized
// elements chosen by the holder's size, so making and dropping values (AI meta
// values, expression evaluation) costs no allocator call. A typed read of
// another kind returns false and leaves its destination as it was; there is no
// conversion between kinds.

#include <new>
#include <type_traits>

#include "kelto/independent/collections/kelto_collection_vector.h"
#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/core/maths/kelto_vector.h"

class Kelto_Chunk_Stream;
class Kelto_String;
class Kelto_Blackboard_Fetcher;
typedef Kelto_Blackboard_Fetcher Kelto_BlackboardFetcher;
class Kelto_Blackboard;
class Kelto_Any_Type;

namespace Kelto_Any_Types
{
enum Kelto_Any_Type_Kind : u32
{
    TYPE_NONE = 0,
    TYPE_UNKNOWN = 1,
    TYPE_INT = 2,
    TYPE_FLOAT = 3,
    TYPE_BOOL = 4,
    // Only in stored data: read as a hash ID.
    TYPE_OLD_HASH = 5,
    TYPE_VECTOR = 6,
    TYPE_BLUEPRINT = 7,
    TYPE_BLUEPRINT_PARAM = 8,
    TYPE_USHORT = 9,
    TYPE_UCHAR = 10,
    TYPE_GUID = 11,
    TYPE_HASH_ID = 12,
    TYPE_BLACKBOARD_VAR = 13,
    TYPE_OBJECT = 14,
    TYPE_ORIENTATION = 16,
    TYPE_ENUMERATION = 17,
    TYPE_SET = 18,
    TYPE_BLACKBOARD_FETCHER = 19,
};
} // namespace Kelto_Any_Types

#ifndef KELTO_GUID_UNREGISTERED
#define KELTO_GUID_UNREGISTERED 999u
#endif

struct Kelto_Any_Blueprint
{
    constexpr Kelto_Any_Blueprint(u32 uTypeHashID = 0, u32 uBlueprintHashID = 0)
        : m_uTypeHashID(uTypeHashID), m_uBlueprintHashID(uBlueprintHashID)
    {
    }
    bool IsSet() const { return m_uTypeHashID != 0 && m_uBlueprintHashID != 0; }
    bool operator==(const Kelto_Any_Blueprint& o) const
    {
        return m_uTypeHashID == o.m_uTypeHashID && m_uBlueprintHashID == o.m_uBlueprintHashID;
    }
    u32 m_uTypeHashID;
    u32 m_uBlueprintHashID;
};

struct Kelto_Any_BlueprintParam
{
    constexpr Kelto_Any_BlueprintParam(u32 uTypeHashID = 0, u32 uBlueprintHashID = 0, u32 uParamHashID = 0)
        : m_uTypeHashID(uTypeHashID), m_uBlueprintHashID(uBlueprintHashID), m_uParamHashID(uParamHashID)
    {
    }
    bool IsSet() const { return m_uTypeHashID != 0 && m_uBlueprintHashID != 0 && m_uParamHashID != 0; }
    bool operator==(const Kelto_Any_BlueprintParam& o) const
    {
        return m_uTypeHashID == o.m_uTypeHashID && m_uBlueprintHashID == o.m_uBlueprintHashID &&
               m_uParamHashID == o.m_uParamHashID;
    }
    u32 m_uTypeHashID;
    u32 m_uBlueprintHashID;
    u32 m_uParamHashID;
};

struct Kelto_Any_Guid
{
    Kelto_Any_Guid(u32 uGuid = KELTO_GUID_UNREGISTERED) : m_uGuid(uGuid) {}
    bool IsSet() const { return m_uGuid != KELTO_GUID_UNREGISTERED; }
    bool operator==(const Kelto_Any_Guid& o) const { return m_uGuid == o.m_uGuid; }
    u32 m_uGuid;
};

// The category says what kind of name the hash stands for (the AI framework's
// constants); it takes no part in equality.
struct Kelto_Any_HashID
{
    Kelto_Any_HashID() : m_uHashID(0), m_uCategory(0) {}
    explicit Kelto_Any_HashID(u32 uHashID, u32 uCategory = 0) : m_uHashID(uHashID), m_uCategory(uCategory) {}
    bool IsSet() const { return m_uHashID != 0; }
    bool operator==(const Kelto_Any_HashID& o) const { return m_uHashID == o.m_uHashID; }
    u32 m_uHashID;
    u32 m_uCategory;
};

struct Kelto_Any_BlackboardVar
{
    Kelto_Any_BlackboardVar(u32 uBlackboardHashID = 0, u32 uVariableHashID = 0)
        : m_uBlackboardHashID(uBlackboardHashID), m_uVariableHashID(uVariableHashID)
    {
    }
    bool IsSet() const { return m_uBlackboardHashID != 0 && m_uVariableHashID != 0; }
    bool operator==(const Kelto_Any_BlackboardVar& o) const
    {
        return m_uBlackboardHashID == o.m_uBlackboardHashID && m_uVariableHashID == o.m_uVariableHashID;
    }
    u32 m_uBlackboardHashID;
    u32 m_uVariableHashID;
};

// The low 16 bits of the classification word are the entity's classification.
struct Kelto_Any_Object
{
    Kelto_Any_Object() : m_uGuid(KELTO_GUID_UNREGISTERED), m_uClassification(0) {}
    explicit Kelto_Any_Object(u32 uGuid) : m_uGuid(uGuid), m_uClassification(0) {}
    Kelto_Any_Object(u32 uGuid, u32 uClassification) : m_uGuid(uGuid), m_uClassification(uClassification) {}
    bool operator==(const Kelto_Any_Object& o) const
    {
        return m_uGuid == o.m_uGuid && m_uClassification == o.m_uClassification;
    }
    u32 m_uGuid;
    u32 m_uClassification;
};

struct Kelto_Any_Enumeration
{
    Kelto_Any_Enumeration(s32 iValue = 0, u32 uEnumerationType = 0)
        : m_iValue(iValue), m_uEnumerationType(uEnumerationType)
    {
    }
    bool operator==(const Kelto_Any_Enumeration& o) const
    {
        return m_iValue == o.m_iValue && m_uEnumerationType == o.m_uEnumerationType;
    }
    // Sets rxOut to the name of the value: the game's names first, then the
    // engine's own types, else "NOT FOUND".
    static void AppendToString(const Kelto_Any_Enumeration& xValue, Kelto_String& rxOut);

    s32 m_iValue;
    u32 m_uEnumerationType;
};

// Owns at most one fetcher of the blackboard system; a copy owns a clone.
class Kelto_Blackboard_FetcherHandle
{
public:
    Kelto_Blackboard_FetcherHandle() : m_pxFetcher(nullptr) {}
    // Takes ownership of the fetcher.
    explicit Kelto_Blackboard_FetcherHandle(Kelto_BlackboardFetcher* pxFetcher) : m_pxFetcher(pxFetcher) {}
    Kelto_Blackboard_FetcherHandle(const Kelto_Blackboard_FetcherHandle& xOther);
    Kelto_Blackboard_FetcherHandle& operator=(const Kelto_Blackboard_FetcherHandle& xOther);
    ~Kelto_Blackboard_FetcherHandle();

    // None for an empty handle, else the fetcher's answer.
    Kelto_Blackboard* Fetch(u32 uBlackboardHashID) const;
    Kelto_Blackboard* GetBlackboard(u32 uBlackboardHashID) const { return Fetch(uBlackboardHashID); }
    const Kelto_BlackboardFetcher* GetFetcher() const { return m_pxFetcher; }
    // Deletes the fetcher held and takes ownership of the given one (null empties the handle).
    void Adopt(Kelto_BlackboardFetcher* pxFetcher);

private:
    Kelto_BlackboardFetcher* m_pxFetcher;
};
typedef Kelto_Blackboard_FetcherHandle Kelto_Any_BlackboardFetcher;

typedef Kelto_Collection_Vector<Kelto_Any_Type> Kelto_Any_Set;

// A one-word value of a type without a kind of its own.
struct Kelto_Any_GenericWord
{
    u64 m_uWord;
};

// Kind number and display name of each held value type; a type without a
// kind of its own is "unknown".
template <class T>
struct Kelto_Any_TypeTraits
{
    static constexpr u32 uType = Kelto_Any_Types::TYPE_UNKNOWN;
    static const char* GetName() { return "unknown"; }
};
#define KELTO_ANY_TYPE_TRAITS(T, KIND, NAME)                                                      \
    template <>                                                                                   \
    struct Kelto_Any_TypeTraits<T>                                                                \
    {                                                                                             \
        static constexpr u32 uType = Kelto_Any_Types::KIND;                                       \
        static const char* GetName() { return NAME; }                                             \
    };
KELTO_ANY_TYPE_TRAITS(s32, TYPE_INT, "Int")
KELTO_ANY_TYPE_TRAITS(f32, TYPE_FLOAT, "Float")
KELTO_ANY_TYPE_TRAITS(bool, TYPE_BOOL, "Bool")
KELTO_ANY_TYPE_TRAITS(Kelto_Vector_3, TYPE_VECTOR, "Vector")
KELTO_ANY_TYPE_TRAITS(Kelto_Any_Blueprint, TYPE_BLUEPRINT, "Blueprint")
KELTO_ANY_TYPE_TRAITS(Kelto_Any_BlueprintParam, TYPE_BLUEPRINT_PARAM, "Blueprint Param")
KELTO_ANY_TYPE_TRAITS(u16, TYPE_USHORT, "U Short")
KELTO_ANY_TYPE_TRAITS(u8, TYPE_UCHAR, "U Char")
KELTO_ANY_TYPE_TRAITS(Kelto_Any_Guid, TYPE_GUID, "Guid")
KELTO_ANY_TYPE_TRAITS(Kelto_Any_HashID, TYPE_HASH_ID, "Hash ID")
KELTO_ANY_TYPE_TRAITS(Kelto_Any_BlackboardVar, TYPE_BLACKBOARD_VAR, "Blackboard Var")
KELTO_ANY_TYPE_TRAITS(Kelto_Any_Object, TYPE_OBJECT, "Object")
KELTO_ANY_TYPE_TRAITS(Kelto_Quat, TYPE_ORIENTATION, "Orientation")
KELTO_ANY_TYPE_TRAITS(Kelto_Any_Enumeration, TYPE_ENUMERATION, "Enumeration")
KELTO_ANY_TYPE_TRAITS(Kelto_Any_Set, TYPE_SET, "Set")
KELTO_ANY_TYPE_TRAITS(Kelto_Any_BlackboardFetcher, TYPE_BLACKBOARD_FETCHER, "Blackboard Fetcher")
#undef KELTO_ANY_TYPE_TRAITS

// The pools' element sizes. The holders carry a table pointer of 8 bytes, so
// the classes of one word, of up to 16 bytes and of up to 28 bytes of value
// become 16, 24 and 32 bytes on this platform.
static const u32 KELTO_ANY_POOL_SMALL = 16;
static const u32 KELTO_ANY_POOL_MEDIUM = 24;
static const u32 KELTO_ANY_POOL_LARGE = 32;

class AnyBase
{
public:
    virtual ~AnyBase() {}
    virtual u32 GetType() const = 0;
    virtual const char* GetTypeName() const = 0;
    virtual u32 GetSize() const = 0;
    virtual AnyBase* Clone() const = 0;
    virtual bool IsEqual(const AnyBase& xOther) const = 0;

    // Runs the destructor and returns the memory to the pool its size chose.
    static void Destroy(AnyBase* pxHolder);
    // Memory for a holder of uSize bytes from its pool; null when none fits or
    // the pool cannot grow.
    static void* AllocateHolder(u32 uSize);
    // The element size of the pool a holder of uSize bytes lives in, 0 for none.
    static u32 GetPoolElementSize(u32 uSize);
};

// Value equality as each kind defines it.
template <class T>
inline bool Kelto_Any_ValuesEqual(const T& a, const T& b)
{
    return a == b;
}
inline bool Kelto_Any_ValuesEqual(const Kelto_Vector_3& a, const Kelto_Vector_3& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
inline bool Kelto_Any_ValuesEqual(const Kelto_Any_GenericWord& a, const Kelto_Any_GenericWord& b)
{
    return a.m_uWord == b.m_uWord;
}
inline bool Kelto_Any_ValuesEqual(const Kelto_Any_BlackboardFetcher& a, const Kelto_Any_BlackboardFetcher& b)
{
    return a.GetFetcher() == b.GetFetcher();
}
bool Kelto_Any_ValuesEqual(const Kelto_Any_Set& a, const Kelto_Any_Set& b);

template <class T>
class Any : public AnyBase
{
public:
    explicit Any(const T& tValue) : m_tValue(tValue) {}

    static u32 GetTypeID() { return Kelto_Any_TypeTraits<T>::uType; }
    u32 GetType() const override { return GetTypeID(); }
    const char* GetTypeName() const override { return Kelto_Any_TypeTraits<T>::GetName(); }
    u32 GetSize() const override { return static_cast<u32>(sizeof(Any<T>)); }
    AnyBase* Clone() const override { return Create(m_tValue); }
    bool IsEqual(const AnyBase& xOther) const override
    {
        // Equal kinds hold the same value type: every kind but "unknown" has one,
        // and every unknown value is held as a generic word.
        if (xOther.GetType() != GetType())
            return false;
        return Kelto_Any_ValuesEqual(m_tValue, static_cast<const Any<T>&>(xOther).m_tValue);
    }

    static AnyBase* Create(const T& tValue)
    {
        void* pMemory = AllocateHolder(static_cast<u32>(sizeof(Any<T>)));
        return pMemory ? ::new (pMemory) Any<T>(tValue) : nullptr;
    }

    T m_tValue;
};

class Kelto_Any_Type
{
public:
    Kelto_Any_Type() : m_pxHolder(nullptr), m_uType(Kelto_Any_Types::TYPE_NONE) {}
    Kelto_Any_Type(f32 fValue) { Construct(fValue); }
    Kelto_Any_Type(s32 iValue) { Construct(iValue); }
    Kelto_Any_Type(bool bValue) { Construct(bValue); }
    Kelto_Any_Type(const Kelto_Vector_3& xValue) { Construct(xValue); }
    Kelto_Any_Type(const Kelto_Quat& xValue) { Construct(xValue); }
    Kelto_Any_Type(const Kelto_Any_Blueprint& xValue) { Construct(xValue); }
    Kelto_Any_Type(const Kelto_Any_BlueprintParam& xValue) { Construct(xValue); }
    Kelto_Any_Type(const Kelto_Any_Guid& xValue) { Construct(xValue); }
    Kelto_Any_Type(const Kelto_Any_HashID& xValue) { Construct(xValue); }
    Kelto_Any_Type(const Kelto_Any_BlackboardVar& xValue) { Construct(xValue); }
    Kelto_Any_Type(const Kelto_Any_Object& xValue) { Construct(xValue); }
    Kelto_Any_Type(const Kelto_Any_Enumeration& xValue) { Construct(xValue); }
    Kelto_Any_Type(const Kelto_Any_Type& xOther)
        : m_pxHolder(xOther.m_pxHolder ? xOther.m_pxHolder->Clone() : nullptr),
          m_uType(m_pxHolder ? xOther.m_uType : Kelto_Any_Types::TYPE_NONE)
    {
    }
    ~Kelto_Any_Type() { Release(); }

    Kelto_Any_Type& operator=(const Kelto_Any_Type& xOther);
    Kelto_Any_Type& operator=(s32 iValue) { return Assign(iValue); }
    Kelto_Any_Type& operator=(f32 fValue) { return Assign(fValue); }
    Kelto_Any_Type& operator=(bool bValue) { return Assign(bValue); }
    Kelto_Any_Type& operator=(const Kelto_Vector_3& xValue) { return Assign(xValue); }
    Kelto_Any_Type& operator=(const Kelto_Any_Blueprint& xValue) { return Assign(xValue); }
    Kelto_Any_Type& operator=(const Kelto_Any_BlueprintParam& xValue) { return Assign(xValue); }
    Kelto_Any_Type& operator=(u16 uValue) { return Assign(uValue); }
    Kelto_Any_Type& operator=(u8 uValue) { return Assign(uValue); }
    Kelto_Any_Type& operator=(const Kelto_Any_Guid& xValue) { return Assign(xValue); }
    Kelto_Any_Type& operator=(const Kelto_Any_HashID& xValue) { return Assign(xValue); }
    Kelto_Any_Type& operator=(const Kelto_Any_BlackboardVar& xValue) { return Assign(xValue); }
    Kelto_Any_Type& operator=(const Kelto_Any_Object& xValue) { return Assign(xValue); }
    Kelto_Any_Type& operator=(const Kelto_Quat& xValue) { return Assign(xValue); }
    Kelto_Any_Type& operator=(const Kelto_Any_Enumeration& xValue) { return Assign(xValue); }
    Kelto_Any_Type& operator=(const Kelto_Any_Set& xValue) { return Assign(xValue); }
    Kelto_Any_Type& operator=(const Kelto_Any_BlackboardFetcher& xValue) { return Assign(xValue); }

    // A value of a type without a kind of its own (at most one word, plain
    // bytes); held as kind "unknown" and reported.
    template <class T>
    static Kelto_Any_Type MakeGeneric(const T& tValue)
    {
        static_assert(sizeof(T) <= sizeof(u64), "a generic value is one word");
        Kelto_Any_GenericWord xWord = {0};
        __builtin_memcpy(&xWord.m_uWord, &tValue, sizeof(T));
        Kelto_Any_Type xResult;
        xResult.Construct(xWord);
        return xResult;
    }

    // The default value of the current kind; the hash ID's category, the
    // object's classification and the enumeration's type are kept.
    void ResetToDefault();

    u32 GetType() const { return m_uType; }
    const char* GetTypeName() const { return m_pxHolder ? m_pxHolder->GetTypeName() : ""; }
    bool IsEmpty() const { return m_pxHolder == nullptr; }
    // The size of the holder, 0 when empty.
    u32 GetHolderSize() const { return m_pxHolder ? m_pxHolder->GetSize() : 0; }
    const AnyBase* GetHolder() const { return m_pxHolder; }

    template <class T>
    bool IsType() const
    {
        return GetType() == Any<T>::GetTypeID();
    }

    template <class T>
    bool GetValue(T& tOut) const
    {
        static_assert(Kelto_Any_TypeTraits<T>::uType != Kelto_Any_Types::TYPE_UNKNOWN, "no kind holds this type");
        if (!IsType<T>())
            return false;
        tOut = static_cast<const Any<T>*>(m_pxHolder)->m_tValue;
        return true;
    }

    template <class T>
    T* GetValuePointer()
    {
        static_assert(Kelto_Any_TypeTraits<T>::uType != Kelto_Any_Types::TYPE_UNKNOWN, "no kind holds this type");
        if (!IsType<T>())
            return nullptr;
        return &static_cast<Any<T>*>(m_pxHolder)->m_tValue;
    }
    template <class T>
    const T* GetValuePointer() const
    {
        return const_cast<Kelto_Any_Type*>(this)->GetValuePointer<T>();
    }

    bool operator==(const Kelto_Any_Type& xOther) const;
    bool operator!=(const Kelto_Any_Type& xOther) const { return !(*this == xOther); }

    // The any-type record: u32 version, s32 kind, the kind's payload.
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream);
    // The same read, answering false when the record was refused (a version or kind it
    // does not handle): the stream then no longer stands at the end of the record.
    bool ReadCheckedFromChunkStream(Kelto_Chunk_Stream& xStream);
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const;
    // The oldest unversioned layout: s32 kind, then the payload; false when the kind was
    // refused (the stream then no longer stands at the end of the record).
    bool OldReadFromChunkStream(Kelto_Chunk_Stream& xStream);
    // Appends the readable text of the value; never clears rxOut.
    void AppendToString(Kelto_String& rxOut) const;

    // How deeply sets may nest in stored data.
    static constexpr u32 MAX_SET_DEPTH = 16;
    // The fewest bytes one stored record takes (version and kind).
    static constexpr u32 MIN_RECORD_BYTES = 8;

private:
    template <class T>
    void Construct(const T& tValue)
    {
        m_pxHolder = Any<T>::Create(tValue);
        m_uType = m_pxHolder ? Any<T>::GetTypeID() : Kelto_Any_Types::TYPE_NONE;
        CheckKnownType(true);
    }
    template <class T>
    Kelto_Any_Type& Assign(const T& tValue)
    {
        if (m_uType == Any<T>::GetTypeID()) [[likely]]
        {
            static_cast<Any<T>*>(m_pxHolder)->m_tValue = tValue;
            return *this;
        }
        return Replace<T>(tValue);
    }
    // Kept out of line, so that a write of the kind already held needs no frame of its own; small
    // plain values go by value, so that the caller need not build them in memory.
    template <class T>
    using ReplaceArgument = std::conditional_t<std::is_trivially_copyable_v<T> && sizeof(T) <= 16, T, const T&>;
    template <class T>
    [[gnu::noinline]] Kelto_Any_Type& Replace(ReplaceArgument<T> tValue)
    {
        Release();
        m_pxHolder = Any<T>::Create(tValue);
        m_uType = m_pxHolder ? Any<T>::GetTypeID() : Kelto_Any_Types::TYPE_NONE;
        CheckKnownType(false);
        return *this;
    }
    // Takes a holder made elsewhere (readers); the old one is released first.
    void Adopt(AnyBase* pxHolder)
    {
        Release();
        m_pxHolder = pxHolder;
        m_uType = pxHolder ? pxHolder->GetType() : Kelto_Any_Types::TYPE_NONE;
    }
    void Release()
    {
        if (m_pxHolder)
            AnyBase::Destroy(m_pxHolder);
        m_pxHolder = nullptr;
        m_uType = Kelto_Any_Types::TYPE_NONE;
    }
    void CheckKnownType(bool bConstructing) const;
    bool ReadRecord(Kelto_Chunk_Stream& xStream, u32 uDepth);

    AnyBase* m_pxHolder;
    // The holder's kind, kept beside it so that typed reads and writes ask no virtual call;
    // TYPE_NONE exactly when there is no holder.
    u32 m_uType;
};

inline Kelto_Chunk_Stream& operator>>(Kelto_Chunk_Stream& xStream, Kelto_Any_Type& xValue)
{
    xValue.ReadFromChunkStream(xStream);
    return xStream;
}
inline Kelto_Chunk_Stream& operator<<(Kelto_Chunk_Stream& xStream, const Kelto_Any_Type& xValue)
{
    xValue.WriteToChunkStream(xStream);
    return xStream;
}

#endif
