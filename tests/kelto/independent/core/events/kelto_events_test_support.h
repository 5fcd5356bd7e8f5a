/*
 * Supplies small event classes whose behaviour can be predicted exactly, and builders for the
 * bytes they are read from. A condition or action holds the stored settings and makes a cache that
 * points back at it; the cache then looks up the ValueContext in the collection it is given and
 * either compares the value or appends to the shared log. The builders nest: a payload goes into
 * an object record, and records go into logical, collection or event data. Field order in the
 * payload builders has to match the stream methods of the classes.
 */
#ifndef KELTO_EVENTS_TEST_SUPPORT_H
#define KELTO_EVENTS_TEST_SUPPORT_H

// Test kinds of context, condition and action registered in the event
// factories, and helpers that build class-factory records byte by byte.

#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/events/kelto_event.h"
#include "kelto/independent/core/events/kelto_eventcontext.h"
#include "kelto/independent/core/kelto_timers.h"
#include "support/kelto_test_bytes.h"

namespace kelto_events_test
{
// The value the owner fills in before an evaluation.
class ValueContext : public Kelto_EventContext
{
public:
    // Serves as the key both in the class factory and in a context collection, so it has to differ
    // from that of other contexts.
    static constexpr u32 uCLASS_HASH = 0x7E570C01u;
    u32 GetClassHash() const override { return uCLASS_HASH; }
    s32 m_iValue = 0;
};

// Shares the low four bits of its hash with ValueContext (one bucket).
class OtherContext : public Kelto_EventContext
{
public:
    // The low four bits are 1 here and in 0x7E570C01, so a lookup must compare the whole hash to
    // tell the two apart.
    static constexpr u32 uCLASS_HASH = 0x7E570C11u;
    u32 GetClassHash() const override { return uCLASS_HASH; }
    s32 m_iOther = 0;
};

// Never registered.
class UnknownContext : public Kelto_EventContext
{
public:
    static constexpr u32 uCLASS_HASH = 0x7E570CFFu;
    u32 GetClassHash() const override { return uCLASS_HASH; }
};

// Holds when the ValueContext value lies in [min, max]; applies to the sides in its mask.
class RangeCondition : public Kelto_EventCondition
{
public:
    static constexpr u32 uCLASS_HASH = 0x7E57C001u;
    // With all parameters defaulted this is also the default constructor, so an object can be made
    // first and filled by ReadFromChunkStream. The default mask of 3 sets the two lowest side
    // bits.
    RangeCondition(s32 iMin = 0, s32 iMax = 0, u32 uSides = 3) : m_iMin(iMin), m_iMax(iMax), m_uSides(uSides) {}
    u32 GetClassHash() const override { return uCLASS_HASH; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream) override
    {
        // Minimum, maximum and mask, in the order used by the writer below and by RangePayload.
        // Changing one of the three means changing all.
        rxStream >> m_iMin >> m_iMax >> m_uSides;
        return true;
    }
    bool WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const override
    {
        rxStream << m_iMin << m_iMax << m_uSides;
        return true;
    }
    bool CanCreateCache(const Kelto_EventContextCollection& xContexts) const override
    {
        // One shared bit is enough: a mask of 3 accepts flags of 1 or 2, while a mask of 1 refuses
        // flags of 2.
        return (xContexts.GetFlags() & m_uSides) != 0;
    }
    // Defined further down, because the cache class is not complete yet at this point.
    Kelto_EventConditionCache* CreateCache(const Kelto_EventContextCollection& xContexts) const override;

    s32 m_iMin;
    s32 m_iMax;
    u32 m_uSides;
};

class RangeConditionCache : public Kelto_EventConditionCache
{
public:
    static constexpr u32 uCLASS_HASH = 0x7E57C002u;
    // The owner is not owned by the cache. Test reads the limits through it, so it must be set and
    // alive whenever Test runs.
    explicit RangeConditionCache(const Kelto_EventCondition* pxOwner = nullptr) : Kelto_EventConditionCache(pxOwner) {}
    u32 GetClassHash() const override { return uCLASS_HASH; }
    bool Test(Kelto_EventContextCollection& rxContexts) override
    {
        // Counted before the context lookup, so a test that fails for lack of a value is counted
        // too. Tests use this to see whether an operand was evaluated or skipped.
        ++m_iTests;
        ValueContext* pxContext = nullptr;
        // Without a ValueContext the condition does not hold, whatever its range.
        if (!rxContexts.GetContext(pxContext))
            return false;
        const RangeCondition* pxOwner = static_cast<const RangeCondition*>(m_pxOwner);
        return pxContext->m_iValue >= pxOwner->m_iMin && pxContext->m_iValue <= pxOwner->m_iMax;
    }
    int m_iTests = 0;
};

inline Kelto_EventConditionCache* RangeCondition::CreateCache(const Kelto_EventContextCollection&) const
{
    return KELTO_NEW RangeConditionCache(this);
}

// What the record action saw when it ran.
struct Record
{
    s32 iTag;
    s32 iValue;
    f32 fGameTime;
    bool operator==(const Record& x) const { return iTag == x.iTag && iValue == x.iValue && fGameTime == x.fGameTime; }
};

// Being an inline function with a static local, it gives every source file that includes it the
// same log, created on first use. Nothing empties it between tests.
inline std::vector<Record>& Log()
{
    static std::vector<Record> s_axLog;
    return s_axLog;
}

// Writes its tag, the ValueContext value and the game time into the log.
class RecordAction : public Kelto_EventAction
{
public:
    static constexpr u32 uCLASS_HASH = 0x7E57A001u;
    RecordAction(s32 iTag = 0, u32 uSides = 3) : m_iTag(iTag), m_uSides(uSides) {}
    u32 GetClassHash() const override { return uCLASS_HASH; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream) override
    {
        // Tag, then mask, as in the writer below and in RecordPayload.
        rxStream >> m_iTag >> m_uSides;
        return true;
    }
    bool WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const override
    {
        rxStream << m_iTag << m_uSides;
        return true;
    }
    bool CanCreateCache(const Kelto_EventContextCollection& xContexts) const override
    {
        return (xContexts.GetFlags() & m_uSides) != 0;
    }
    Kelto_EventActionCache* CreateCache(const Kelto_EventContextCollection& xContexts) const override;

    s32 m_iTag;
    u32 m_uSides;
};

class RecordActionCache : public Kelto_EventActionCache
{
public:
    static constexpr u32 uCLASS_HASH = 0x7E57A002u;
    explicit RecordActionCache(const Kelto_EventAction* pxOwner = nullptr) : Kelto_EventActionCache(pxOwner) {}
    u32 GetClassHash() const override { return uCLASS_HASH; }
    void Trigger(Kelto_EventContextCollection& rxContexts) override
    {
        ValueContext* pxContext = nullptr;
        // A missing context is logged as -1 instead of dropping the entry, so the log still shows
        // that the action ran.
        const s32 iValue = rxContexts.GetContext(pxContext) ? pxContext->m_iValue : -1;
        Log().push_back({static_cast<const RecordAction*>(m_pxOwner)->m_iTag, iValue, Kelto_Timers::GetGameTime()});
    }
};

inline Kelto_EventActionCache* RecordAction::CreateCache(const Kelto_EventContextCollection&) const
{
    return KELTO_NEW RecordActionCache(this);
}

// ---- stored forms ----

inline Kelto_TestBytes ObjectRecord(u32 uClassHash, const Kelto_TestBytes& xPayload)
{
    Kelto_TestBytes x;
    // Version, class hash, body size, body. The 12 bytes of RangePayload give a record of 24; the
    // size counts the body alone, not the header.
    x.U32(2).U32(uClassHash).U32(xPayload.Size()).Bytes(xPayload.Get());
    return x;
}

// A hash of 0 means no object. No size follows, so the record takes 8 bytes and the next one
// starts right after the hash.
inline Kelto_TestBytes NoObjectRecord()
{
    Kelto_TestBytes x;
    x.U32(2).U32(0);
    return x;
}

inline Kelto_TestBytes RangePayload(s32 iMin, s32 iMax, u32 uSides = 3)
{
    Kelto_TestBytes x;
    x.S32(iMin).S32(iMax).U32(uSides);
    return x;
}

inline Kelto_TestBytes RecordPayload(s32 iTag, u32 uSides = 3)
{
    Kelto_TestBytes x;
    x.S32(iTag).U32(uSides);
    return x;
}

// The two leading words are the versions of the class and of its operand part. Both operands must
// be whole records; an unset side is given as NoObjectRecord, not left out.
inline Kelto_TestBytes LogicalPayload(const Kelto_TestBytes& xLeft, const Kelto_TestBytes& xRight)
{
    Kelto_TestBytes x;
    x.U32(1).U32(1).Bytes(xLeft.Get()).Bytes(xRight.Get());
    return x;
}

// The count covers empty slots as well: two actions with a NoObjectRecord between them are stored
// with a count of 3.
inline Kelto_TestBytes CollectionPayload(f32 fDelay, const std::vector<Kelto_TestBytes>& axRecords)
{
    Kelto_TestBytes x;
    x.U32(2).F32(fDelay).U32(1).U32(static_cast<u32>(axRecords.size()));
    for (const Kelto_TestBytes& xRecord : axRecords)
        x.Bytes(xRecord.Get());
    return x;
}

// Version 1, then condition and action with nothing between them. The action starts wherever
// reading the condition ended, so a bad condition record can hide a good action. Two empty records
// make an event of 20 bytes.
inline Kelto_TestBytes EventBytes(const Kelto_TestBytes& xCondition, const Kelto_TestBytes& xAction)
{
    Kelto_TestBytes x;
    x.U32(1).Bytes(xCondition.Get()).Bytes(xAction.Get());
    return x;
}
} // namespace kelto_events_test

#endif
