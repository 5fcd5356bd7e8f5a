// Reads arbitrary bytes as a run of stored events (condition and action
// records through the class factories: logical conditions, sub-action
// collections and two leaf kinds of this target), then uses each event that
// was read: copies it, asks where it applies, makes its caches, evaluates
// them and lets the event system run delayed actions for a few frames; then
// writes the event back and reads that again.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "fuzz/fuzz_support.h"
#include "kelto/independent/core/events/kelto_event.h"
#include "kelto/independent/core/events/kelto_event_system.h"
#include "kelto/independent/core/events/kelto_eventaction_subactioncollection.h"
#include "kelto/independent/core/events/kelto_eventcondition_logical.h"
#include "kelto/independent/core/events/kelto_eventcontext.h"
#include "kelto/independent/core/kelto_classfactory.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/interface/kelto_commandconsole.h"

namespace
{

// The two limits bound the work done for one input: 16 events of 8 frames each make at most 128
// frames, or 32 seconds of the injected clock.
constexpr u32 MAX_EVENTS = 16;
constexpr u32 MAX_FRAMES = 8;

// The one context both leaf kinds work on: MaskConditionCache tests m_uValue and CountActionCache
// adds to it, so a trigger can change the outcome of a later test.
class ValueContext : public Kelto_EventContext
{
public:
    static constexpr u32 uCLASS_HASH = 0xF0220C01u;
    u32 GetClassHash() const override { return uCLASS_HASH; }
    u32 m_uValue = 0;
};

// Holds when the context value has one of the mask's bits; applies to the sides in its own mask.
class MaskCondition : public Kelto_EventCondition
{
public:
    static constexpr u32 uCLASS_HASH = 0xF022C001u;
    u32 GetClassHash() const override { return uCLASS_HASH; }
    // Any mask and any sides are accepted, so the read reports success whatever the values are.
    // The field order has to match WriteToChunkStream, or the rewrite comparison in UseEvent would
    // see swapped values.
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream) override
    {
        rxStream >> m_uMask >> m_uSides;
        return true;
    }
    bool WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const override
    {
        rxStream << m_uMask << m_uSides;
        return true;
    }
    // One shared flag bit is enough. Sides of 0 match no collection, so such a condition never
    // offers a cache.
    bool CanCreateCache(const Kelto_EventContextCollection& xContexts) const override
    {
        return (xContexts.GetFlags() & m_uSides) != 0;
    }
    Kelto_EventConditionCache* CreateCache(const Kelto_EventContextCollection& xContexts) const override;

    u32 m_uMask = 1;
    u32 m_uSides = 3;
};

// Holds no mask of its own but reads it through m_pxOwner at each test, so the condition has to
// outlive the cache. The owner defaults to null so that the class factory can construct one
// without arguments; Test needs a real MaskCondition there because the cast is unchecked.
class MaskConditionCache : public Kelto_EventConditionCache
{
public:
    static constexpr u32 uCLASS_HASH = 0xF022C002u;
    explicit MaskConditionCache(const Kelto_EventCondition* pxOwner = nullptr) : Kelto_EventConditionCache(pxOwner) {}
    u32 GetClassHash() const override { return uCLASS_HASH; }
    bool Test(Kelto_EventContextCollection& rxContexts) override
    {
        // The pointer's type selects which context is looked up. A collection without a
        // ValueContext fails the test before the owner is touched. With mask 1, a value of 6 fails
        // and a value of 7 holds.
        ValueContext* pxContext = nullptr;
        return rxContexts.GetContext(pxContext) &&
               (pxContext->m_uValue & static_cast<const MaskCondition*>(m_pxOwner)->m_uMask) != 0;
    }
};

// Defined here because it needs the complete cache class, while the cache's Test needs the
// complete condition.
Kelto_EventConditionCache* MaskCondition::CreateCache(const Kelto_EventContextCollection&) const
{
    return KELTO_NEW MaskConditionCache(this);
}

u32 g_uTriggers = 0;

// Counts its triggers and changes the context value.
class CountAction : public Kelto_EventAction
{
public:
    static constexpr u32 uCLASS_HASH = 0xF022A001u;
    u32 GetClassHash() const override { return uCLASS_HASH; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream) override
    {
        rxStream >> m_uStep >> m_uSides;
        return true;
    }
    bool WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const override
    {
        rxStream << m_uStep << m_uSides;
        return true;
    }
    bool CanCreateCache(const Kelto_EventContextCollection& xContexts) const override
    {
        return (xContexts.GetFlags() & m_uSides) != 0;
    }
    Kelto_EventActionCache* CreateCache(const Kelto_EventContextCollection& xContexts) const override;

    u32 m_uStep = 1;
    u32 m_uSides = 3;
};

class CountActionCache : public Kelto_EventActionCache
{
public:
    static constexpr u32 uCLASS_HASH = 0xF022A002u;
    explicit CountActionCache(const Kelto_EventAction* pxOwner = nullptr) : Kelto_EventActionCache(pxOwner) {}
    u32 GetClassHash() const override { return uCLASS_HASH; }
    // The trigger is counted even when the collection has no ValueContext. The addition is
    // unsigned, so a large step from the input wraps round instead of overflowing.
    void Trigger(Kelto_EventContextCollection& rxContexts) override
    {
        ++g_uTriggers;
        ValueContext* pxContext = nullptr;
        if (rxContexts.GetContext(pxContext))
            pxContext->m_uValue += static_cast<const CountAction*>(m_pxOwner)->m_uStep;
    }
};

Kelto_EventActionCache* CountAction::CreateCache(const Kelto_EventContextCollection&) const
{
    return KELTO_NEW CountActionCache(this);
}

// Each registrar ties a class to the hash its GetClassHash returns; the two have to agree for a
// written record to be read back as the same class. They are namespace-scope objects, constructed
// before the fuzzer's entry points run.
const Kelto_ClassFactory_Registrar<Kelto_EventContext, ValueContext>
    g_xValueContextRegistrar(ValueContext::uCLASS_HASH, &Kelto_EventContext::GetClassFactory);
const Kelto_ClassFactory_Registrar<Kelto_EventCondition, MaskCondition>
    g_xMaskRegistrar(MaskCondition::uCLASS_HASH, &Kelto_EventCondition::GetClassFactory);
const Kelto_ClassFactory_Registrar<Kelto_EventConditionCache, MaskConditionCache>
    g_xMaskCacheRegistrar(MaskConditionCache::uCLASS_HASH, &Kelto_EventConditionCache::GetClassFactory);
const Kelto_ClassFactory_Registrar<Kelto_EventAction, CountAction>
    g_xCountRegistrar(CountAction::uCLASS_HASH, &Kelto_EventAction::GetClassFactory);
const Kelto_ClassFactory_Registrar<Kelto_EventActionCache, CountActionCache>
    g_xCountCacheRegistrar(CountActionCache::uCLASS_HASH, &Kelto_EventActionCache::GetClassFactory);

// Only Frame advances this clock and nothing rewinds it between inputs, so time keeps growing over
// the whole run.
kelto_fuzz::Clock g_xClock;

std::vector<u8> WriteEvent(const Kelto_Event& xEvent)
{
    return kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { xEvent.WriteToChunkStream(s); });
}

Kelto_EventCondition* Logical(bool bAnd, Kelto_EventCondition* pxLeft, Kelto_EventCondition* pxRight)
{
    // The And and Or classes are separate types, so one branch is cast to their common base to
    // give the conditional expression a single type.
    Kelto_EventCondition_Logical* px = bAnd ? static_cast<Kelto_EventCondition_Logical*>(KELTO_NEW Kelto_EventCondition_LogicalAnd)
                                            : KELTO_NEW Kelto_EventCondition_LogicalOr;
    px->SetLeft(pxLeft);
    px->SetRight(pxRight);
    return px;
}

void WriteSeeds()
{
    Kelto_Event xEmpty;
    kelto_fuzz::WriteSeed("empty", WriteEvent(xEmpty));

    Kelto_Event xLeaf;
    xLeaf.SetCondition(KELTO_NEW MaskCondition);
    xLeaf.SetAction(KELTO_NEW CountAction);
    kelto_fuzz::WriteSeed("leaf", WriteEvent(xLeaf));

    // The condition is (mask or mask) and mask. The action nests one collection in another with
    // delays of 0.25 and 0.5 seconds, one and two steps of Frame's clock, so both delays fit in
    // the eight frames UseEvent runs.
    Kelto_Event xTree;
    xTree.SetCondition(Logical(true, Logical(false, KELTO_NEW MaskCondition, KELTO_NEW MaskCondition), KELTO_NEW MaskCondition));
    Kelto_EventAction_SubActionCollection* pxOuter = KELTO_NEW Kelto_EventAction_SubActionCollection;
    Kelto_EventAction_SubActionCollection* pxInner = KELTO_NEW Kelto_EventAction_SubActionCollection;
    pxInner->SetDelay(0.5f);
    pxInner->AddSubAction(KELTO_NEW CountAction);
    pxOuter->AddSubAction(KELTO_NEW CountAction);
    pxOuter->AddSubAction(pxInner);
    pxOuter->SetDelay(0.25f);
    xTree.SetAction(pxOuter);
    kelto_fuzz::WriteSeed("tree", WriteEvent(xTree));

    // Two events in a row.
    std::vector<u8> auc = WriteEvent(xLeaf);
    // The events follow each other with no count or separator, because the target reads on from
    // where the previous event ended.
    const std::vector<u8> aucTree = WriteEvent(xTree);
    auc.insert(auc.end(), aucTree.begin(), aucTree.end());
    kelto_fuzz::WriteSeed("two", auc);
}

void Frame()
{
    // A quarter of a second in nanoseconds. The clock moves first so that both updates below run
    // at the new time.
    g_xClock.m_iNow += 250000000;
    Platform_Update();
    Kelto_Event_System::Update();
}

void UseEvent(const Kelto_Event& xRead)
{
    // Copy construction and assignment are both exercised. The caches are made from the first copy
    // and the second is written back at the end.
    Kelto_Event xEvent(xRead);
    Kelto_Event xAssigned;
    xAssigned = xEvent;

    Kelto_EventContextCollection xServer(KELTO_EVENTCONTEXT_FLAG_SERVER);
    Kelto_EventContextCollection xClient(KELTO_EVENTCONTEXT_FLAG_CLIENT);
    xEvent.CanCreateCache(xServer);
    xEvent.CanCreateCache(xClient);

    Kelto_EventContextCollection xContexts(KELTO_EVENTCONTEXT_FLAG_SERVER);
    ValueContext* pxValue = nullptr;
    // The loop below writes through pxValue, so a new collection that refuses its first context
    // stops the run.
    if (!xContexts.AddContext(pxValue))
        __builtin_trap();
    {
        Kelto_EventCache xCache(xEvent, xServer);
        // The copy is constructed and then assigned over, so assignment also has to replace
        // contents the target already holds.
        Kelto_EventCache xCopy(xCache);
        xCopy = xCache;
        for (u32 u = 0; u < MAX_FRAMES; ++u)
        {
            // Set afresh each frame, so additions from earlier frames don't build up. Frame 0
            // gives 0, which no mask matches; frame 1 gives 0x9E3779B9, and frame 2 wraps to
            // 0x3C6EF372.
            pxValue->m_uValue = u * 0x9E3779B9u;
            xCache.Evaluate(xContexts);
            // The copy is evaluated in frames 1, 3, 5 and 7 only, so the two caches go through
            // different histories.
            if (u & 1)
                xCopy.Evaluate(xContexts);
            Frame();
        }
        // Pending executions never outlive the caches they belong to.
        Kelto_Event_System::Reset();
    }

    // The comparison is between two writes of the event, not with the input bytes, so input that
    // reads into a different but stable form is accepted.
    const std::vector<u8> aucWritten = WriteEvent(xAssigned);
    Kelto_Event xReread;
    kelto_fuzz::RequireEqualRewrite(
        aucWritten, [&](Kelto_Chunk_Stream& s) { return xReread.ReadFromChunkStream(s); },
        [&](Kelto_Chunk_Stream& s) { xReread.WriteToChunkStream(s); });
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Kelto_Assert_IgnoreAll(true);
    Kelto_CommandConsole::Initialise();
    // The injected clock is in place before the timers start, so they begin on fuzz time.
    Kelto_Timers::SetClock(&g_xClock);
    Kelto_Timers::SetMaxFrameRate(0.0f);
    Kelto_Timers::Initialise();
    Kelto_Event_System::Initialise();
    if (kelto_fuzz::WantSeeds())
        WriteSeeds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    if (uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    kelto_fuzz::ReadInChunk(pucData, uSize, [&](Kelto_Chunk_Stream& s) {
        for (u32 u = 0; u < MAX_EVENTS && s.GetBytesLeft() > 0; ++u)
        {
            Kelto_Event xEvent;
            // After a failed read the position is no known event boundary, so the rest of the
            // input is dropped.
            if (!xEvent.ReadFromChunkStream(s))
                break;
            UseEvent(xEvent);
        }
    });
    // UseEvent resets the event system after each event, so anything still counted here would leak
    // into the next input and make its result depend on the one before.
    if (Kelto_Event_System::GetNumPendingActions() != 0 || Kelto_Event_System::GetNumContextCopies() != 0)
        __builtin_trap();
    return 0;
}
