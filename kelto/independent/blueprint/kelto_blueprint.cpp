/*
 * Stores a blueprint's parameters, resolves their values through a chain of parents and reads them
 * from a chunk stream. Reading fills a small hashed table, after which EstablishLinkage must find
 * the parent before inherited values can be reached. A lookup tries the runtime floats, then the
 * blueprint's own record, then the parent, and an own record may modify the parent's value instead
 * of replacing it. The typed getters and the numbered-parameter enumerations are all built on that
 * one lookup, so they see the same overrides. Parents are referred to but not owned.
 */
#include "kelto/independent/blueprint/kelto_blueprint.h"

#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/collections/kelto_collection_vector.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_printf.h"
#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/debugging/kelto_assert.h"

using namespace Kelto_Value_Types;
using namespace Kelto_Value_OverrideTypes;

// ---------------------------------------------------------------------------
// Parameter table

Kelto_Blueprint_SmallHashedList::Kelto_Blueprint_SmallHashedList() : m_uCount(0), m_uCapacity(0), m_pxRecords(nullptr)
{
    for (u16& uStart : m_auBucketStarts)
        uStart = 0;
}

Kelto_Blueprint_SmallHashedList::Kelto_Blueprint_SmallHashedList(const Kelto_Blueprint_SmallHashedList& xOther)
    : Kelto_Blueprint_SmallHashedList()
{
    *this = xOther;
}

// If the allocation fails the table is left empty, not holding its former records. The
// self-assignment test matters because Clear would otherwise free the records about to be copied.
Kelto_Blueprint_SmallHashedList& Kelto_Blueprint_SmallHashedList::operator=(const Kelto_Blueprint_SmallHashedList& xOther)
{
    if (this == &xOther)
        return *this;
    Clear();
    // Capacity becomes the source's count, not its capacity, so a copy has no spare room and a
    // further Add to it is refused.
    if (xOther.m_uCount == 0 || !Preallocate(xOther.m_uCount))
        return *this;
    for (u32 u = 0; u < xOther.m_uCount; ++u)
        m_pxRecords[u] = xOther.m_pxRecords[u];
    for (u32 u = 0; u <= NUM_BUCKETS; ++u)
        m_auBucketStarts[u] = xOther.m_auBucketStarts[u];
    m_uCount = xOther.m_uCount;
    return *this;
}

// Discards whatever the table held, even for a count of 0. It has to precede Add, which never
// grows the table. A count above the limit is refused before the old records are touched.
bool Kelto_Blueprint_SmallHashedList::Preallocate(u32 uCount)
{
    if (uCount > MAX_RECORDS)
    {
        KELTO_ASSERT(false, "Kelto_Blueprint_SmallHashedList::Preallocate - count is too large");
        return false;
    }
    Clear();
    if (uCount == 0)
        return true;
    m_pxRecords = KELTO_NEW Kelto_Blueprint_Parameter[uCount];
    if (!m_pxRecords)
        return false;
    m_uCapacity = uCount;
    return true;
}

bool Kelto_Blueprint_SmallHashedList::Add(const Kelto_Blueprint_Parameter& xRecord)
{
    if (m_uCount >= m_uCapacity)
    {
        KELTO_ASSERT(m_uCount < m_uCapacity, "Kelto_Blueprint_SmallHashedList::Add - no room left");
        return false;
    }
    // Records lie in one array grouped by bucket: bucket b occupies the positions from start b up
    // to, but not including, start b + 1. The mask picks the bucket from the low bits of the hash,
    // which needs a power-of-two bucket count.
    const u32 uBucket = xRecord.m_uHashID & (NUM_BUCKETS - 1);
    // The end of the bucket, so records of one bucket keep the order they were added in. With
    // starts 0, 2, 3 a record for bucket 0 goes to position 2, and the starts become 0, 3, 4.
    const u32 uPosition = m_auBucketStarts[uBucket + 1];
    // Moves from the top down, so that each record is copied before its place is overwritten.
    for (u32 u = m_uCount; u > uPosition; --u)
        m_pxRecords[u] = m_pxRecords[u - 1];
    m_pxRecords[uPosition] = xRecord;
    // The bucket's own start stays put; the starts after it move up by one, including the final
    // entry, which equals the record count.
    for (u32 u = uBucket + 1; u <= NUM_BUCKETS; ++u)
        ++m_auBucketStarts[u];
    ++m_uCount;
    return true;
}

// Searches a single bucket. Add does not reject a repeated hash, so with duplicates the one added
// first is found.
const Kelto_Blueprint_Parameter* Kelto_Blueprint_SmallHashedList::Find(Kelto_Hash_ID uHashID) const
{
    const u32 uBucket = uHashID & (NUM_BUCKETS - 1);
    for (u32 u = m_auBucketStarts[uBucket]; u < m_auBucketStarts[uBucket + 1]; ++u)
        if (m_pxRecords[u].m_uHashID == uHashID)
            return &m_pxRecords[u];
    return nullptr;
}

// The index follows bucket order, which need not be the order in which records were added or
// stored.
const Kelto_Blueprint_Parameter* Kelto_Blueprint_SmallHashedList::GetByIndex(u32 uIndex) const
{
    if (uIndex >= m_uCount)
    {
        KELTO_ASSERT(false, "Kelto_Blueprint_SmallHashedList::GetByIndex - bad index");
        return nullptr;
    }
    return &m_pxRecords[uIndex];
}

void Kelto_Blueprint_SmallHashedList::Clear()
{
    delete[] m_pxRecords;
    m_pxRecords = nullptr;
    m_uCapacity = 0;
    m_uCount = 0;
    // The starts must be zeroed along with the array, or Find would walk positions in a null
    // array.
    for (u16& uStart : m_auBucketStarts)
        uStart = 0;
}

// ---------------------------------------------------------------------------
// Blueprint

Kelto_Blueprint::Kelto_Blueprint() : m_uHashID(0), m_uParentHashID(0), m_pxParent(nullptr), m_uLinkCheckMark(0) {}

// The copy shares the parent pointer and takes over the runtime floats, while the link check mark
// starts again at 0.
Kelto_Blueprint::Kelto_Blueprint(const Kelto_Blueprint& xOther)
    : m_uHashID(xOther.m_uHashID), m_uParentHashID(xOther.m_uParentHashID), m_pxParent(xOther.m_pxParent),
      m_xParameters(xOther.m_xParameters), m_axRuntimeFloats(xOther.m_axRuntimeFloats), m_uLinkCheckMark(0)
{
}

Kelto_Blueprint& Kelto_Blueprint::operator=(const Kelto_Blueprint& xOther)
{
    if (this == &xOther)
        return *this;
    m_uHashID = xOther.m_uHashID;
    m_uParentHashID = xOther.m_uParentHashID;
    m_pxParent = xOther.m_pxParent;
    m_xParameters = xOther.m_xParameters;
    m_axRuntimeFloats = xOther.m_axRuntimeFloats;
    return *this;
}

Kelto_Blueprint::~Kelto_Blueprint()
{
    m_xParameters.Clear();
}

const char* Kelto_Blueprint::GetName() const
{
    // One buffer serves all blueprints, so the text lasts only until the next call on any of them;
    // copy it to keep it or to compare two names.
    static char s_acName[16];
    Kelto_PrintfToBfr(s_acName, "0x%08x", sizeof(s_acName), true, m_uHashID);
    return s_acName;
}

// Writes the outermost ancestor first: with parent 0x1A2B and own hash 0x3C it appends
// "0x00001A2B.0x0000003C". Existing text in the string is kept.
void Kelto_Blueprint::AppendFullName(Kelto_String& rxOut, bool bWithParents) const
{
    if (bWithParents && m_pxParent)
    {
        m_pxParent->AppendFullName(rxOut, true);
        rxOut += ".";
    }
    char acName[16];
    Kelto_PrintfToBfr(acName, "0x%08X", sizeof(acName), true, m_uHashID);
    rxOut += acName;
}

namespace
{
// Steps 3 and 4 of a lookup once the own record is known.
bool ResolveRecord(const Kelto_Blueprint_Parameter& xRecord, const Kelto_Blueprint* pxParent, Kelto_Value& rxOut)
{
    // These two kinds stand on their own, so the parent is not consulted and may be missing.
    if (xRecord.m_iOverrideType == OVERRIDE_NONE || xRecord.m_iOverrideType == OVERRIDE_REPLACE)
    {
        rxOut = xRecord.m_xValue;
        return true;
    }
    // Other override kinds need a base to change. When no ancestor yields one the lookup fails,
    // even though this blueprint has a record.
    Kelto_Value xBase;
    if (!pxParent || !pxParent->GetParameterValue(xRecord.m_uHashID, xBase))
        return false;
    xBase.ApplyOverride(xRecord.m_iOverrideType, xRecord.m_xValue);
    rxOut = xBase;
    return true;
}
} // namespace

// Holds one entry per hash: setting it again replaces the value. The parameter need not exist in
// the table, and the stored record is left unchanged for when the override is cleared.
void Kelto_Blueprint::SetRuntimeFloat(Kelto_Hash_ID uHashID, f32 fValue)
{
    for (RuntimeFloat& rxOverride : m_axRuntimeFloats)
        if (rxOverride.m_uHashID == uHashID)
        {
            rxOverride.m_fValue = fValue;
            return;
        }
    m_axRuntimeFloats.push_back({uHashID, fValue});
}

bool Kelto_Blueprint::ClearRuntimeFloat(Kelto_Hash_ID uHashID)
{
    for (auto it = m_axRuntimeFloats.begin(); it != m_axRuntimeFloats.end(); ++it)
        if (it->m_uHashID == uHashID)
        {
            m_axRuntimeFloats.erase(it);
            return true;
        }
    return false;
}

// The value is delivered as a float whatever kind the stored record has, so it suits
// GetBlueprintValueFloat and not the getters of other kinds.
bool Kelto_Blueprint::FindRuntimeFloat(Kelto_Hash_ID uHashID, Kelto_Value& rxOut) const
{
    for (const RuntimeFloat& xOverride : m_axRuntimeFloats)
        if (xOverride.m_uHashID == uHashID)
        {
            rxOut.SetFloat(xOverride.m_fValue);
            return true;
        }
    return false;
}

// The output is meaningful only when this returns true.
bool Kelto_Blueprint::GetParameterValue(Kelto_Hash_ID uHashID, Kelto_Value& rxOut) const
{
    if (!m_axRuntimeFloats.empty() && FindRuntimeFloat(uHashID, rxOut))
        return true;
    const Kelto_Blueprint_Parameter* pxRecord = m_xParameters.Find(uHashID);
    // The parent runs the same full lookup, so a runtime float set on an ancestor reaches
    // descendants, either directly or as the base their override is applied to.
    if (!pxRecord)
        return m_pxParent ? m_pxParent->GetParameterValue(uHashID, rxOut) : false;
    return ResolveRecord(*pxRecord, m_pxParent, rxOut);
}

// Counts only the blueprint's own records, overrides included, matching GetNumParameters(false).
// The runtime float still wins over the record at that index.
bool Kelto_Blueprint::GetParameterValueByIndex(u32 uIndex, Kelto_Value& rxOut) const
{
    const Kelto_Blueprint_Parameter* pxRecord = m_xParameters.GetByIndex(uIndex);
    if (!pxRecord)
    {
        KELTO_ASSERT(false, "Kelto_Blueprint::GetParameterValueByIndex - bad index");
        return false;
    }
    if (!m_axRuntimeFloats.empty() && FindRuntimeFloat(pxRecord->m_uHashID, rxOut))
        return true;
    return ResolveRecord(*pxRecord, m_pxParent, rxOut);
}

// The inherited count takes only records with no override type: a record with one refers to a
// parameter introduced further up and would otherwise be counted twice.
u32 Kelto_Blueprint::GetNumParameters(bool bInherited) const
{
    if (!bInherited)
        return m_xParameters.GetCount();
    u32 uCount = 0;
    for (u32 u = 0; u < m_xParameters.GetCount(); ++u)
        if (m_xParameters.GetByIndex(u)->m_iOverrideType == OVERRIDE_NONE)
            ++uCount;
    return uCount + (m_pxParent ? m_pxParent->GetNumParameters(true) : 0);
}

// With bInherited the index runs over the same records GetNumParameters(true) counts, own ones
// first and then the parent's.
const Kelto_Blueprint_Parameter* Kelto_Blueprint::GetParameter(u32 uIndex, bool bInherited) const
{
    if (!bInherited)
        return m_xParameters.GetByIndex(uIndex);
    u32 uOwn = 0;
    for (u32 u = 0; u < m_xParameters.GetCount(); ++u)
    {
        const Kelto_Blueprint_Parameter* pxRecord = m_xParameters.GetByIndex(u);
        if (pxRecord->m_iOverrideType != OVERRIDE_NONE)
            continue;
        if (uOwn == uIndex)
            return pxRecord;
        ++uOwn;
    }
    // The parent numbers its records from 0, so the own ones are taken off: with two counted here,
    // index 3 becomes the parent's index 1. Past the last ancestor the result is null.
    return m_pxParent ? m_pxParent->GetParameter(uIndex - uOwn, true) : nullptr;
}

// Gives the nearest stored record as it is, with no override applied and no runtime float
// considered; use GetParameterValue for the effective value.
const Kelto_Blueprint_Parameter* Kelto_Blueprint::FindParameter(Kelto_Hash_ID uHashID, bool bSearchParents) const
{
    const Kelto_Blueprint_Parameter* pxRecord = m_xParameters.Find(uHashID);
    if (!pxRecord && bSearchParents && m_pxParent)
        return m_pxParent->FindParameter(uHashID, true);
    return pxRecord;
}

// A blueprint is not its own child. The type hash is only handed up the chain and plays no part in
// the comparison. Before linkage the answer is false, even if the stored parent hash matches.
bool Kelto_Blueprint::IsChildOf(u32 uTypeHashID, Kelto_Hash_ID uAncestorHashID, bool bDirectOnly) const
{
    if (m_uParentHashID == 0 || !m_pxParent)
        return false;
    if (m_uParentHashID == uAncestorHashID)
        return true;
    return !bDirectOnly && m_pxParent->IsChildOf(uTypeHashID, uAncestorHashID, false);
}

// Turns the stored parent hash into a pointer, so the parent must already be registered under the
// same type. If it is not found the pointer is null and lookups stop at this blueprint. The
// pointer must be established again if the parent object is replaced.
void Kelto_Blueprint::EstablishLinkage(u32 uTypeHashID)
{
    if (m_uParentHashID == 0)
    {
        m_pxParent = nullptr;
        return;
    }
    m_pxParent = Kelto_Blueprint_System::GetBlueprint(uTypeHashID, m_uParentHashID);
    KELTO_ASSERT(m_pxParent, "Kelto_Blueprint::EstablishLinkage - could not find parent");
}

// ---------------------------------------------------------------------------
// Typed getters

#define KELTO_BLUEPRINT_WRONG_TYPE(KIND)                                                          \
    "GetBlueprintValue as " KIND ", value was found, but type was unexpected... wrong default value? "

// A missing parameter quietly gives the default, whereas a value of another kind is also reported,
// since it points to a mismatch between code and data. No conversion is attempted: a stored float
// is not rounded to an int. The other typed getters follow the same pattern.
s32 Kelto_Blueprint::GetBlueprintValueInt(Kelto_Hash_ID uHashID, s32 iDefault) const
{
    Kelto_Value xValue;
    if (!GetParameterValue(uHashID, xValue))
        return iDefault;
    if (xValue.GetType() != TYPE_INT)
    {
        KELTO_ASSERT(false, KELTO_BLUEPRINT_WRONG_TYPE("Int"));
        return iDefault;
    }
    return xValue.GetInt();
}

u32 Kelto_Blueprint::GetBlueprintValueUInt(Kelto_Hash_ID uHashID, u32 uDefault) const
{
    Kelto_Value xValue;
    if (!GetParameterValue(uHashID, xValue))
        return uDefault;
    // There is no separate unsigned kind; such values are stored as ints and reinterpreted, so a
    // stored -1 is returned as 4294967295.
    if (xValue.GetType() != TYPE_INT)
    {
        KELTO_ASSERT(false, KELTO_BLUEPRINT_WRONG_TYPE("UInt"));
        return uDefault;
    }
    return static_cast<u32>(xValue.GetInt());
}

float Kelto_Blueprint::GetBlueprintValueFloat(Kelto_Hash_ID uHashID, float fDefault) const
{
    Kelto_Value xValue;
    if (!GetParameterValue(uHashID, xValue))
        return fDefault;
    if (xValue.GetType() != TYPE_FLOAT)
    {
        KELTO_ASSERT(false, KELTO_BLUEPRINT_WRONG_TYPE("Float"));
        return fDefault;
    }
    return xValue.GetFloat();
}

bool Kelto_Blueprint::GetBlueprintValueBool(Kelto_Hash_ID uHashID, bool bDefault) const
{
    Kelto_Value xValue;
    if (!GetParameterValue(uHashID, xValue))
        return bDefault;
    if (xValue.GetType() != TYPE_BOOL)
    {
        KELTO_ASSERT(false, KELTO_BLUEPRINT_WRONG_TYPE("Bool"));
        return bDefault;
    }
    return xValue.GetBool();
}

Kelto_Hash_ID Kelto_Blueprint::GetBlueprintValueHash(Kelto_Hash_ID uHashID, Kelto_Hash_ID uDefault) const
{
    Kelto_Value xValue;
    if (!GetParameterValue(uHashID, xValue))
        return uDefault;
    if (xValue.GetType() != TYPE_HASH)
    {
        KELTO_ASSERT(false, KELTO_BLUEPRINT_WRONG_TYPE("Hash"));
        return uDefault;
    }
    return xValue.GetHash();
}

Kelto_String Kelto_Blueprint::GetBlueprintValueString(Kelto_Hash_ID uHashID, const char* szDefault) const
{
    Kelto_Value xValue;
    if (!GetParameterValue(uHashID, xValue))
        return Kelto_String(szDefault);
    if (xValue.GetType() != TYPE_STRING)
    {
        KELTO_ASSERT(false, KELTO_BLUEPRINT_WRONG_TYPE("String"));
        return Kelto_String(szDefault);
    }
    // Returned as a string object because the text belongs to the local value, which is gone once
    // the function returns.
    return Kelto_String(xValue.GetString());
}

#undef KELTO_BLUEPRINT_WRONG_TYPE

// ---------------------------------------------------------------------------
// Numbered parameters

namespace
{
// Accepts every parameter and stores nothing; the count is the enumeration's own return value.
class CountingEnumerator : public Kelto_Blueprint_ParameterEnumerator
{
public:
    void Begin() override {}
    bool Add(u32, const char*, const Kelto_Value&) override { return true; }
    void End(bool) override {}
};

class CountingHashedEnumerator : public Kelto_Blueprint_HashedParameterEnumerator
{
public:
    void Begin() override {}
    bool Add(u32, Kelto_Hash_ID, const Kelto_Value&) override { return true; }
    void End(bool) override {}
};

// Overwrites elements the array already has and appends beyond them. Indices arrive as 0, 1, 2 and
// so on, so an append lands at the matching index. An array of five filled from three parameters
// keeps its last two elements.
class HashArrayEnumerator : public Kelto_Blueprint_HashedParameterEnumerator
{
public:
    explicit HashArrayEnumerator(Kelto_Collection_Vector<Kelto_Hash_ID>& rxArray) : m_rxArray(rxArray) {}
    void Begin() override {}
    bool Add(u32 uIndex, Kelto_Hash_ID, const Kelto_Value& xValue) override
    {
        if (m_rxArray.IsIndexValid(uIndex))
        {
            m_rxArray[uIndex] = xValue.GetHash();
            return true;
        }
        return m_rxArray.PushBack(xValue.GetHash());
    }
    void End(bool) override {}

private:
    Kelto_Collection_Vector<Kelto_Hash_ID>& m_rxArray;
};
} // namespace

// Names are numbered from 1 while the enumerator gets indices from 0. The walk ends at the first
// number with no value, so a gap hides everything after it: with 1, 2 and 4 present, two are
// reported. End receives true at such a natural end and false when the enumerator refuses a
// parameter, which is not included in the returned count.
u32 Kelto_Blueprint::EnumerateParameters(const char* szPrefix, u32 uNumDigits,
                                         Kelto_Blueprint_ParameterEnumerator& rxEnumerator) const
{
    rxEnumerator.Begin();
    for (u32 n = 0;; ++n)
    {
        char acName[256];
        Kelto_PrintfToBfr(acName, rxEnumerator.GetNameFormat(), sizeof(acName), true, szPrefix,
                          static_cast<int>(uNumDigits), static_cast<int>(n + 1));
        Kelto_Value xValue;
        if (!GetParameterValue(Kelto_GetHashID(acName), xValue))
        {
            rxEnumerator.End(true);
            return n;
        }
        if (!rxEnumerator.Add(n, acName, xValue))
        {
            KELTO_ASSERTF(false, "Failed to enumerate parameter %d \"%s\".", static_cast<int>(n), acName);
            rxEnumerator.End(false);
            return n;
        }
    }
}

u32 Kelto_Blueprint::CountParameters(const char* szPrefix, u32 uNumDigits) const
{
    CountingEnumerator xCounter;
    return EnumerateParameters(szPrefix, uNumDigits, xCounter);
}

// Same walk as EnumerateParameters for callers that have only the hash of the prefix: the digits
// are hashed on from it, so its text is not needed.
u32 Kelto_Blueprint::EnumerateHashedParameters(Kelto_Hash_ID uPrefixHashID, u32 uNumDigits,
                                               Kelto_Blueprint_HashedParameterEnumerator& rxEnumerator) const
{
    KELTO_ASSERT(uNumDigits < 8, "How many parameters are you expecting to enumerate?");
    rxEnumerator.Begin();
    for (u32 n = 0;; ++n)
    {
        // Room for seven digits and the terminator, which is why the digit count must stay below
        // 8. The width is a minimum: with 2, the numbers 1 and 100 give "01" and "100".
        char acDigits[8];
        Kelto_PrintfToBfr(acDigits, "%0*d", sizeof(acDigits), true, static_cast<int>(uNumDigits),
                          static_cast<int>(n + 1));
        const Kelto_Hash_ID uHashID = Kelto_GetHashID_FromSeed(uPrefixHashID, acDigits);
        Kelto_Value xValue;
        if (!GetParameterValue(uHashID, xValue))
        {
            rxEnumerator.End(true);
            return n;
        }
        if (!rxEnumerator.Add(n, uHashID, xValue))
        {
            KELTO_ASSERT(false, "Failed to enumerate parameter.");
            rxEnumerator.End(false);
            return n;
        }
    }
}

u32 Kelto_Blueprint::CountHashedParameters(Kelto_Hash_ID uPrefixHashID, u32 uNumDigits) const
{
    CountingHashedEnumerator xCounter;
    return EnumerateHashedParameters(uPrefixHashID, uNumDigits, xCounter);
}

// Makes two passes, one to learn the size so that the array is reserved once, and one to fill it.
// With no parameters the array is left untouched, not emptied.
u32 Kelto_Blueprint::ReadArrayParameter(Kelto_Hash_ID uPrefixHashID, u32 uNumDigits,
                                        Kelto_Collection_Vector<Kelto_Hash_ID>& rxArray) const
{
    const u32 uCount = CountHashedParameters(uPrefixHashID, uNumDigits);
    if (uCount == 0)
        return 0;
    rxArray.Reserve(uCount);
    HashArrayEnumerator xFiller(rxArray);
    return EnumerateHashedParameters(uPrefixHashID, uNumDigits, xFiller);
}

// Passes raw records, starting with this blueprint and moving up to the root. A parameter
// overridden on the way appears once per level that holds it, the most derived first. Runtime
// floats are not included.
bool Kelto_Blueprint::EnumerateAllParameters(Kelto_Blueprint_RecordEnumerator& rxEnumerator) const
{
    rxEnumerator.Begin();
    for (const Kelto_Blueprint* pxBlueprint = this; pxBlueprint; pxBlueprint = pxBlueprint->m_pxParent)
        for (u32 u = 0; u < pxBlueprint->m_xParameters.GetCount(); ++u)
            rxEnumerator.Add(*pxBlueprint->m_xParameters.GetByIndex(u));
    return rxEnumerator.End();
}

// ---------------------------------------------------------------------------
// Stored form

namespace
{
// The fewest bytes one parameter record takes in any version: hash, override
// type, auxiliary word, a value tag and a one-byte value.
const u32 MIN_PARAMETER_BYTES = 17;
// The fewest bytes one counted value of the oldest layout takes: tag and a byte.
const u32 MIN_VALUE_BYTES = 5;

bool ReadValue(u32 uVersion, Kelto_Chunk_Stream& xStream, Kelto_Value& rxValue, bool bToolData)
{
    s32 iTag = 0;
    xStream >> iTag;
    // String values exist from version 8 on; before that the hash tag is the highest one accepted.
    const s32 iHighestTag = uVersion >= 8 ? s32(TYPE_STRING) : s32(TYPE_HASH);
    if (iTag < s32(TYPE_INT) || iTag > iHighestTag)
    {
        KELTO_ASSERT(false, "Kelto_Blueprint::ReadFromChunkStream - bad value type");
        // An unknown tag is reported and its payload read as an int, so the record still yields a
        // value.
        iTag = TYPE_INT;
    }
    switch (iTag)
    {
    case TYPE_INT:
    {
        s32 i = 0;
        xStream >> i;
        rxValue.SetInt(i);
        break;
    }
    case TYPE_FLOAT:
    {
        f32 f = 0.0f;
        xStream >> f;
        rxValue.SetFloat(f);
        break;
    }
    case TYPE_BOOL:
    {
        u8 uc = 0;
        xStream >> uc;
        rxValue.SetBool(uc != 0);
        break;
    }
    case TYPE_HASH:
    {
        u32 u = 0;
        xStream >> u;
        rxValue.SetHash(u);
        break;
    }
    default:
    {
        u32 uLength = 0;
        xStream >> uLength;
        // An empty string is just its length word, with no text or padding to skip.
        if (uLength == 0)
        {
            rxValue.SetString(Kelto_String(""));
            return true;
        }
        const u32 uBytesLeft = xStream.GetBytesLeft();
        // Checked before allocating, so a damaged length cannot ask for more memory than the
        // stream could fill.
        if (uLength > uBytesLeft)
        {
            KELTO_ASSERTF(false, "Kelto_Blueprint::ReadParameterFromStream - string of %u bytes but %u bytes left",
                          uLength, uBytesLeft);
            return false;
        }
        char* pcText = KELTO_NEW char[uLength];
        if (!pcText)
            return false;
        const u32 uRead = xStream.Read(uLength, pcText);
        rxValue.SetString(Kelto_String(pcText, uRead));
        delete[] pcText;
        // Text can have any length, so the stream is brought back to its alignment before the next
        // field is read.
        xStream.SkipToAlignment();
        return uRead == uLength;
    }
    }
    // Up to version 9 a name flag follows hash values only; in version 10 it follows each
    // non-string value, but only in tool data. The name is skipped, yet it has to be consumed or
    // the next record would start in the wrong place.
    const bool bNameFlag = uVersion <= 9 ? iTag == TYPE_HASH : bToolData;
    if (bNameFlag)
    {
        u32 uHasName = 0;
        xStream >> uHasName;
        if (uHasName)
            xStream.SkipStringObject();
    }
    return true;
}
} // namespace

bool Kelto_Blueprint::ReadParameterFromStream(u32 uVersion, Kelto_Chunk_Stream& xStream,
                                              Kelto_Blueprint_Parameter& rxOut, bool bToolData)
{
    if (uVersion < 5 || uVersion > 10)
    {
        KELTO_ASSERTF(false, "Kelto_Blueprint::ReadParameterFromStream - unhandled chunk version (%d)",
                      static_cast<int>(uVersion));
        return false;
    }
    xStream >> rxOut.m_uHashID;
    // Two strings that are not kept here; version 10 stores them in tool data only.
    if (uVersion < 10 || bToolData)
    {
        xStream.SkipStringObject();
        xStream.SkipStringObject();
    }
    xStream >> rxOut.m_iOverrideType >> rxOut.m_uAuxiliary;
    if (uVersion == 5)
    {
        // The oldest layout kept a list of values; the last one counts.
        u32 uNumValues = 0;
        xStream >> uNumValues;
        const u32 uBytesLeft = xStream.GetBytesLeft();
        // The 64-bit product matters: 858993460 values of 5 bytes make 4294967300, which would
        // wrap to 4 in 32 bits and pass. A count of 0 is accepted and leaves the value as it was.
        if (static_cast<u64>(uNumValues) * MIN_VALUE_BYTES > uBytesLeft)
        {
            KELTO_ASSERTF(false, "Kelto_Blueprint::ReadParameterFromStream - %u values but %u bytes left", uNumValues,
                          uBytesLeft);
            return false;
        }
        for (u32 u = 0; u < uNumValues; ++u)
            if (!ReadValue(uVersion, xStream, rxOut.m_xValue, bToolData))
                return false;
        return true;
    }
    // Versions 9 and 10 have one more word before the value; it is read only to move past it.
    if (uVersion >= 9)
    {
        s32 iReserved = 0;
        xStream >> iReserved;
    }
    return ReadValue(uVersion, xStream, rxOut.m_xValue, bToolData);
}

// False means the stream may be left inside the record, so nothing after it can be read reliably.
// The hashes are already assigned by then, and records read before the failure are kept in the
// table.
bool Kelto_Blueprint::ReadFromChunkStream(Kelto_Chunk_Stream& xStream, bool bToolData)
{
    u32 uVersion = 0;
    xStream >> uVersion >> m_uHashID >> m_uParentHashID;
    if (bToolData)
        xStream.SkipStringObject();
    s32 iCount = 0;
    xStream >> iCount;
    // With no records the version is not checked and the table is not touched, so such a blueprint
    // is accepted in any version.
    if (iCount <= 0)
        return true;
    const u32 uCount = static_cast<u32>(iCount);
    if (uCount > Kelto_Blueprint_SmallHashedList::MAX_RECORDS)
    {
        // The table refuses (and reports) a count it cannot index; the records
        // cannot be kept, so the reading of this blueprint ends here.
        m_xParameters.Preallocate(uCount);
        return false;
    }
    if (uVersion < 5 || uVersion > 10)
    {
        KELTO_ASSERTF(false, "Kelto_Blueprint::ReadParameterFromStream - unhandled chunk version (%d)",
                      static_cast<int>(uVersion));
        return false;
    }
    const u32 uBytesLeft = xStream.GetBytesLeft();
    // Checked before the allocations below, so their size is bounded by data that could really be
    // there.
    if (static_cast<u64>(uCount) * MIN_PARAMETER_BYTES > uBytesLeft)
    {
        KELTO_ASSERTF(false, "Kelto_Blueprint::ReadFromChunkStream - %u parameters but %u bytes left", uCount,
                      uBytesLeft);
        return false;
    }
    if (!m_xParameters.Preallocate(uCount))
        return false;
    // The table keeps its records in bucket order, so adding one moves every record
    // of the later buckets: in stored order that is quadratic in the count for data
    // that alternates buckets. Added bucket by bucket, each record lands at the end,
    // and the table holds them exactly as stored-order adding would.
    Kelto_Blueprint_Parameter* pxRead = KELTO_NEW Kelto_Blueprint_Parameter[uCount];
    if (!pxRead)
        return false;
    // Counts completely read records only; the one that failed is not added to the table.
    u32 uRead = 0;
    bool bComplete = true;
    while (uRead < uCount)
    {
        if (!ReadParameterFromStream(uVersion, xStream, pxRead[uRead], bToolData))
        {
            bComplete = false;
            break;
        }
        ++uRead;
    }
    const u32 uBucketMask = Kelto_Blueprint_SmallHashedList::NUM_BUCKETS - 1;
    // One pass per bucket, each in stored order: records falling in buckets 3, 0, 3 are added as
    // 0, 3, 3, with the two of bucket 3 in their original order. Find therefore still prefers the
    // first of two equal hashes.
    for (u32 uBucket = 0; uBucket <= uBucketMask; ++uBucket)
        for (u32 u = 0; u < uRead; ++u)
            if ((pxRead[u].m_uHashID & uBucketMask) == uBucket)
                m_xParameters.Add(pxRead[u]);
    delete[] pxRead;
    return bComplete;
}
