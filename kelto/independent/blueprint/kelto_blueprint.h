#ifndef KELTO_BLUEPRINT_H
#define KELTO_BLUEPRINT_H

// Kelto_Blueprint: a set of typed tuning parameters identified by hash inside
// a blueprint type. A blueprint inherits every parameter it does not define
// from its parent (same type) and may define one as a factor or an addend on
// the parent's value. Inheritance is resolved at each lookup; nothing is
// flattened.
//
// While the game runs a float parameter can be overridden (SetRuntimeFloat): the
// override wins over the stored record and over what the parents give, for every
// lookup through GetParameterValue, until it is cleared. The stored records are
// never changed, and a child that defines the parameter itself keeps its own
// record (a child's factor or addend applies to the parent's override).

#include <vector>

#include "kelto/independent/blueprint/kelto_value.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_types.h"

class Kelto_Chunk_Stream;
class Kelto_String;
template <class T>
class Kelto_Collection_Vector;

struct Kelto_Blueprint_Parameter
{
    Kelto_Blueprint_Parameter()
        : m_uHashID(0), m_iOverrideType(Kelto_Value_OverrideTypes::OVERRIDE_NONE), m_uAuxiliary(0)
    {
    }
    Kelto_Hash_ID m_uHashID;
    s32 m_iOverrideType;
    // Stored and copied with the record; nothing interprets it.
    u32 m_uAuxiliary;
    Kelto_Value m_xValue;
};

// The parameter table of one blueprint: one array sized once, records ordered
// by bucket (the low three bits of the hash) and, inside a bucket, in the
// order they were added.
class Kelto_Blueprint_SmallHashedList
{
public:
    static constexpr u32 NUM_BUCKETS = 8;
    static constexpr u32 MAX_RECORDS = 0xFFFF;

    Kelto_Blueprint_SmallHashedList();
    Kelto_Blueprint_SmallHashedList(const Kelto_Blueprint_SmallHashedList& xOther);
    Kelto_Blueprint_SmallHashedList& operator=(const Kelto_Blueprint_SmallHashedList& xOther);
    ~Kelto_Blueprint_SmallHashedList() { Clear(); }

    bool Preallocate(u32 uCount);
    // False (and nothing added) when the preallocated room is used up.
    bool Add(const Kelto_Blueprint_Parameter& xRecord);
    const Kelto_Blueprint_Parameter* Find(Kelto_Hash_ID uHashID) const;
    const Kelto_Blueprint_Parameter* GetByIndex(u32 uIndex) const;
    u32 GetCount() const { return m_uCount; }
    u32 GetCapacity() const { return m_uCapacity; }
    void Clear();

private:
    u16 m_auBucketStarts[NUM_BUCKETS + 1];
    u16 m_uCount;
    u32 m_uCapacity;
    Kelto_Blueprint_Parameter* m_pxRecords;
};

// Receives the elements of a numbered list found by name.
class Kelto_Blueprint_ParameterEnumerator
{
public:
    virtual ~Kelto_Blueprint_ParameterEnumerator() {}
    virtual void Begin() = 0;
    virtual bool Add(u32 uIndex, const char* szName, const Kelto_Value& xValue) = 0;
    virtual void End(bool bComplete) = 0;
    // Builds each name from (prefix, digit count, index + 1).
    virtual const char* GetNameFormat() const { return "%s%0*d"; }
};

// Receives the elements of a numbered list found by hash.
class Kelto_Blueprint_HashedParameterEnumerator
{
public:
    virtual ~Kelto_Blueprint_HashedParameterEnumerator() {}
    virtual void Begin() = 0;
    virtual bool Add(u32 uIndex, Kelto_Hash_ID uHashID, const Kelto_Value& xValue) = 0;
    virtual void End(bool bComplete) = 0;
};

// Receives every stored record of a blueprint and its ancestors.
class Kelto_Blueprint_RecordEnumerator
{
public:
    virtual ~Kelto_Blueprint_RecordEnumerator() {}
    virtual void Begin() = 0;
    virtual void Add(const Kelto_Blueprint_Parameter& xRecord) = 0;
    virtual bool End() = 0;
};

class Kelto_Blueprint
{
public:
    Kelto_Blueprint();
    Kelto_Blueprint(const Kelto_Blueprint& xOther);
    Kelto_Blueprint& operator=(const Kelto_Blueprint& xOther);
    ~Kelto_Blueprint();

    Kelto_Hash_ID GetHashID() const { return m_uHashID; }
    Kelto_Hash_ID GetParentHashID() const { return m_uParentHashID; }
    const Kelto_Blueprint* GetParent() const { return m_pxParent; }

    // The hash as "0x%08x" in one static buffer shared by every blueprint.
    const char* GetName() const;
    void AppendFullName(Kelto_String& rxOut, bool bWithParents) const;

    bool GetParameterValue(Kelto_Hash_ID uHashID, Kelto_Value& rxOut) const;
    bool GetParameterValueByIndex(u32 uIndex, Kelto_Value& rxOut) const;
    u32 GetNumParameters(bool bInherited) const;
    const Kelto_Blueprint_Parameter* GetParameter(u32 uIndex, bool bInherited) const;
    const Kelto_Blueprint_Parameter* FindParameter(Kelto_Hash_ID uHashID, bool bSearchParents) const;
    bool IsChildOf(u32 uTypeHashID, Kelto_Hash_ID uAncestorHashID, bool bDirectOnly) const;
    void EstablishLinkage(u32 uTypeHashID);
    // Cuts the parent link (a link that closed a cycle).
    void Unlink() { m_pxParent = nullptr; }

    s32 GetBlueprintValueInt(Kelto_Hash_ID uHashID, s32 iDefault) const;
    u32 GetBlueprintValueUInt(Kelto_Hash_ID uHashID, u32 uDefault) const;
    float GetBlueprintValueFloat(Kelto_Hash_ID uHashID, float fDefault) const;
    bool GetBlueprintValueBool(Kelto_Hash_ID uHashID, bool bDefault) const;
    Kelto_Hash_ID GetBlueprintValueHash(Kelto_Hash_ID uHashID, Kelto_Hash_ID uDefault) const;
    Kelto_String GetBlueprintValueString(Kelto_Hash_ID uHashID, const char* szDefault) const;

    // Numbered lists: prefix + index from 1, zero-padded to the digit count.
    u32 EnumerateParameters(const char* szPrefix, u32 uNumDigits, Kelto_Blueprint_ParameterEnumerator& rxEnumerator) const;
    u32 CountParameters(const char* szPrefix, u32 uNumDigits) const;
    u32 EnumerateHashedParameters(Kelto_Hash_ID uPrefixHashID, u32 uNumDigits,
                                  Kelto_Blueprint_HashedParameterEnumerator& rxEnumerator) const;
    u32 CountHashedParameters(Kelto_Hash_ID uPrefixHashID, u32 uNumDigits) const;
    u32 ReadArrayParameter(Kelto_Hash_ID uPrefixHashID, u32 uNumDigits,
                           Kelto_Collection_Vector<Kelto_Hash_ID>& rxArray) const;
    bool EnumerateAllParameters(Kelto_Blueprint_RecordEnumerator& rxEnumerator) const;

    // One blueprint record. False when the record cannot be read sensibly (a
    // parameter count beyond the table's limit or the data, an unknown record
    // version, a string longer than the data): the caller stops reading.
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream, bool bToolData);
    // One parameter record of the given blueprint version; false when the
    // record could not be read (the stream is then out of step).
    static bool ReadParameterFromStream(u32 uVersion, Kelto_Chunk_Stream& xStream, Kelto_Blueprint_Parameter& rxOut,
                                        bool bToolData);

    // Run-time overrides. Setting one again replaces its value; setting costs an
    // allocation only the first time a blueprint gets one. ClearRuntimeFloat answers
    // true when an override of that parameter was removed.
    void SetRuntimeFloat(Kelto_Hash_ID uHashID, f32 fValue);
    bool ClearRuntimeFloat(Kelto_Hash_ID uHashID);
    void ClearRuntimeFloats() { m_axRuntimeFloats.clear(); }
    bool HasRuntimeFloats() const { return !m_axRuntimeFloats.empty(); }

    // Test and tool access: sets the own fields as a read would.
    void SetHashes(Kelto_Hash_ID uHashID, Kelto_Hash_ID uParentHashID)
    {
        m_uHashID = uHashID;
        m_uParentHashID = uParentHashID;
    }
    Kelto_Blueprint_SmallHashedList& GetParameterTable() { return m_xParameters; }

private:
    friend class Kelto_Blueprint_System;

    struct RuntimeFloat
    {
        Kelto_Hash_ID m_uHashID;
        f32 m_fValue;
    };
    // True (and the value in rxOut) when the parameter is overridden at run time.
    bool FindRuntimeFloat(Kelto_Hash_ID uHashID, Kelto_Value& rxOut) const;

    Kelto_Hash_ID m_uHashID;
    Kelto_Hash_ID m_uParentHashID;
    const Kelto_Blueprint* m_pxParent;
    Kelto_Blueprint_SmallHashedList m_xParameters;
    // A handful at most (the HUD's effects), so a linear search.
    std::vector<RuntimeFloat> m_axRuntimeFloats;
    // Used while the links of a type are checked for cycles.
    mutable u32 m_uLinkCheckMark;
};

#endif
