/*
 * Builds event data byte by byte, reads it through the class factories and checks what the
 * resulting objects do when evaluated. Registrars at namespace scope make the test kinds known to
 * the factories before a test runs; a record then turns into a condition or action, which makes a
 * cache, and the cache is tested or triggered against a context collection. Outcomes are seen
 * through return values, the shared log filled by the record action, test counters in the range
 * caches, and reports held by an assert capture. A capture has to exist before the call whose
 * reports it should hold.
 */
#include <gtest/gtest.h>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/events/kelto_event.h"
#include "kelto/independent/core/events/kelto_eventaction_subactioncollection.h"
#include "kelto/independent/core/events/kelto_eventcondition_logical.h"
#include "kelto/independent/core/events/kelto_eventcontext.h"
#include "kelto/independent/core/kelto_classfactory.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_bytes.h"
#include "tests/kelto/independent/core/events/kelto_events_test_support.h"

using namespace kelto_events_test;

namespace kelto_events_test
{
// These objects register during static initialisation, so reading by hash and AddContext can find
// the classes once main starts. UnknownContext has no registrar here, and the context test relies
// on that.
const Kelto_ClassFactory_Registrar<Kelto_EventContext, ValueContext>
    g_xValueContextRegistrar(ValueContext::uCLASS_HASH, &Kelto_EventContext::GetClassFactory);
const Kelto_ClassFactory_Registrar<Kelto_EventContext, OtherContext>
    g_xOtherContextRegistrar(OtherContext::uCLASS_HASH, &Kelto_EventContext::GetClassFactory);
// A condition and its cache are registered separately, in the factories of their own base classes
// and under different hashes.
const Kelto_ClassFactory_Registrar<Kelto_EventCondition, RangeCondition>
    g_xRangeRegistrar(RangeCondition::uCLASS_HASH, &Kelto_EventCondition::GetClassFactory);
const Kelto_ClassFactory_Registrar<Kelto_EventConditionCache, RangeConditionCache>
    g_xRangeCacheRegistrar(RangeConditionCache::uCLASS_HASH, &Kelto_EventConditionCache::GetClassFactory);
const Kelto_ClassFactory_Registrar<Kelto_EventAction, RecordAction>
    g_xRecordRegistrar(RecordAction::uCLASS_HASH, &Kelto_EventAction::GetClassFactory);
const Kelto_ClassFactory_Registrar<Kelto_EventActionCache, RecordActionCache>
    g_xRecordCacheRegistrar(RecordActionCache::uCLASS_HASH, &Kelto_EventActionCache::GetClassFactory);
} // namespace kelto_events_test

namespace
{
// Wraps the bytes in a chunk and hands its stream to the callback. Callers capture locals by
// reference and look at them afterwards, so the callback has to run before this returns.
template <class F> u32 ReadChunk(const Kelto_TestBytes& xBytes, F&& xRead)
{
    return Kelto_TestReadChunk(xBytes.AsChunk(KELTO_CHUNK_ID('T', 'E', 'S', 'T'), 1, 0),
                               [&](Kelto_Chunk_Stream& rxStream, u32*) { xRead(rxStream); });
}

// Gives the stored form of an event as a plain byte vector, so two events can be compared without
// looking into their objects.
std::vector<u8> WriteEvent(const Kelto_Event& xEvent)
{
    return Kelto_TestWrite([&](Kelto_Chunk_Stream& rxStream) { xEvent.WriteToChunkStream(rxStream); });
}
} // namespace

// An event as level data stores it, built byte by byte, evaluated for a range of values.
TEST(Event, ReadFromDataFiresExactlyWhenItsConditionsHold)
{
    // The log is shared by all code that calls Log() and outlives a single test, so entries from
    // an earlier one are dropped first.
    Log().clear();
    // (value in [3, 8]) and ((value in [0, 4]) or (value in [6, 6])), i.e. 3, 4 and 6.
    const Kelto_TestBytes xCondition = ObjectRecord(
        Kelto_EventCondition_LogicalAnd::uCLASS_HASH,
        LogicalPayload(ObjectRecord(RangeCondition::uCLASS_HASH, RangePayload(3, 8)),
                       ObjectRecord(Kelto_EventCondition_LogicalOr::uCLASS_HASH,
                                    LogicalPayload(ObjectRecord(RangeCondition::uCLASS_HASH, RangePayload(0, 4)),
                                                   ObjectRecord(RangeCondition::uCLASS_HASH, RangePayload(6, 6))))));
    // The middle slot holds no object. Triggering has to pass over it and still reach the action
    // with tag 20, and writing has to keep the slot, or the byte comparison further down would
    // fail.
    const Kelto_TestBytes xAction =
        ObjectRecord(Kelto_EventAction_SubActionCollection::uCLASS_HASH,
                     CollectionPayload(0.0f, {ObjectRecord(RecordAction::uCLASS_HASH, RecordPayload(10)),
                                              NoObjectRecord(),
                                              ObjectRecord(RecordAction::uCLASS_HASH, RecordPayload(20))}));
    Kelto_Event xEvent;
    Kelto_TestAssertCapture xAsserts;
    bool bRead = false;
    EXPECT_EQ(0u, ReadChunk(EventBytes(xCondition, xAction), [&](Kelto_Chunk_Stream& s) {
                  bRead = xEvent.ReadFromChunkStream(s);
              }));
    ASSERT_TRUE(bRead);
    ASSERT_NE(nullptr, xEvent.GetCondition());
    ASSERT_NE(nullptr, xEvent.GetAction());

    // The collection used to make the cache holds flags and no contexts, as the test kinds look
    // just at the sides when creating caches. The values come from a second collection passed to
    // Evaluate.
    Kelto_EventContextCollection xCreation(KELTO_EVENTCONTEXT_FLAG_SERVER);
    ASSERT_TRUE(xEvent.CanCreateCache(xCreation));
    // The range and record caches read their settings through a pointer to the object that made
    // them, so the event must outlive this cache. Declaring it after the event gives that order on
    // destruction.
    Kelto_EventCache xCache(xEvent, xCreation);

    Kelto_EventContextCollection xContexts(KELTO_EVENTCONTEXT_FLAG_SERVER);
    ValueContext* pxValue = nullptr;
    ASSERT_TRUE(xContexts.AddContext(pxValue));
    std::vector<s32> aiFired;
    // The loop starts and ends outside both operands. The value 5 lies in [3, 8] but in neither
    // inner range, so it must not fire; 0 lies in [0, 4] but fails the outer left operand.
    for (s32 iValue = -1; iValue <= 9; ++iValue)
    {
        pxValue->m_iValue = iValue;
        // Remembering the size lets each pass look at its own entries. With 3 and 4 already fired,
        // the pass for 6 starts at index 4 and reads entries 4 and 5.
        const size_t uBefore = Log().size();
        const bool bFired = xCache.Evaluate(xContexts);
        EXPECT_EQ(bFired ? 2u : 0u, Log().size() - uBefore) << iValue;
        if (bFired)
        {
            aiFired.push_back(iValue);
            // Both sub-actions in list order, each with the value of the moment.
            EXPECT_EQ(10, Log()[uBefore].iTag);
            EXPECT_EQ(20, Log()[uBefore + 1].iTag);
            EXPECT_EQ(iValue, Log()[uBefore].iValue);
            EXPECT_EQ(iValue, Log()[uBefore + 1].iValue);
        }
    }
    EXPECT_EQ((std::vector<s32>{3, 4, 6}), aiFired);
    EXPECT_EQ(0u, xAsserts.Count()) << xAsserts.Text();

    // Written back, the same bytes.
    EXPECT_EQ(EventBytes(xCondition, xAction).Get(), WriteEvent(xEvent));
    // A copy is deep and writes the same.
    Kelto_Event xCopy(xEvent);
    // Different addresses show that the copy made its own condition; equal bytes then show that
    // nothing was lost on the way.
    EXPECT_NE(xCopy.GetCondition(), xEvent.GetCondition());
    EXPECT_EQ(WriteEvent(xEvent), WriteEvent(xCopy));
}

// Each case puts a different condition record before the same good action record. Whether the
// action appears tells where the stream stood after the condition. The event read itself is
// expected to succeed in all five cases, even when neither object could be made.
TEST(Event, RecordsOfUnknownClassesAndVersions)
{
    const Kelto_TestBytes xAction = ObjectRecord(RecordAction::uCLASS_HASH, RecordPayload(7));
    struct Case
    {
        const char* szName;
        Kelto_TestBytes xCondition;
        bool bConditionExpected;
        bool bActionExpected;
        const char* szReport;
    };
    Kelto_TestBytes xUnknownV1;
    // A version 1 record goes straight from the hash to the body. The last word stands for a body
    // of unknown length, which a reader that does not know the class has no way to step over.
    xUnknownV1.U32(1).U32(0x12345678u).U32(0xAAAAAAAAu);
    Kelto_TestBytes xVersion3;
    // The class is a registered one, so the version alone is what stops this record.
    xVersion3.U32(3).U32(RangeCondition::uCLASS_HASH);
    Kelto_TestBytes xTooLong;
    // The body has 12 bytes, and the action record after it adds 20, so the claimed 100000 reach
    // far past the end of the chunk. The condition is refused although its class is known.
    xTooLong.U32(2).U32(RangeCondition::uCLASS_HASH).U32(100000u).Bytes(RangePayload(1, 2).Get());
    const Case axCases[] = {
        // Skipped by its size: the action record after it is read.
        {"unknown v2", ObjectRecord(0x12345678u, RangePayload(1, 2)), false, true,
         "Failed to create class with hash-ID of 12345678 - has it been registered?"},
        // No size: the action record is read from the wrong place and does not appear.
        {"unknown v1", xUnknownV1, false, false,
         "Failed to create class with hash-ID of 12345678 - has it been registered?"},
        {"version 3", xVersion3, false, false,
         "Unexpected chunk-version found when reading via class-factory (found 3, current 2)"},
        {"size beyond the data", xTooLong, false, false, "claims 100000 bytes"},
        {"no condition", NoObjectRecord(), false, true, nullptr},
    };
    for (const Case& rxCase : axCases)
    {
        Kelto_TestAssertCapture xAsserts;
        Kelto_Event xEvent;
        bool bRead = false;
        // The result of ReadChunk is ignored here, since several cases leave the stream at a place
        // that does not match the end of the data.
        ReadChunk(EventBytes(rxCase.xCondition, xAction),
                  [&](Kelto_Chunk_Stream& s) { bRead = xEvent.ReadFromChunkStream(s); });
        // A condition that could not be made is no failure of the event: callers have to look at
        // GetCondition and GetAction, not just at the return value.
        EXPECT_TRUE(bRead) << rxCase.szName;
        EXPECT_EQ(rxCase.bConditionExpected, xEvent.GetCondition() != nullptr) << rxCase.szName;
        EXPECT_EQ(rxCase.bActionExpected, xEvent.GetAction() != nullptr) << rxCase.szName;
        // EXPECT lets the test go on after a mismatch, so the pointer is checked again before it
        // is dereferenced.
        if (rxCase.bActionExpected && xEvent.GetAction())
        {
            EXPECT_EQ(7, static_cast<const RecordAction*>(xEvent.GetAction())->m_iTag) << rxCase.szName;
        }
        // A null report means the case says nothing about reports; it does not demand that there
        // are none.
        if (rxCase.szReport)
        {
            EXPECT_TRUE(xAsserts.Has(rxCase.szReport)) << rxCase.szName << "\n" << xAsserts.Text();
        }
    }
}

// The version has to be checked before either object is replaced, so that a refused read leaves a
// usable event behind.
TEST(Event, WrongEventVersionLeavesTheEventUnchanged)
{
    Kelto_Event xEvent;
    xEvent.SetAction(KELTO_NEW RecordAction(5));
    Kelto_TestBytes xBytes;
    // After the wrong version come two valid records without objects. A reader that carried on
    // regardless would clear the action, which the last check would notice.
    xBytes.U32(2).Bytes(NoObjectRecord().Get()).Bytes(NoObjectRecord().Get());
    Kelto_TestAssertCapture xAsserts;
    // Starting from true means the false expected below can come only from the read.
    bool bRead = true;
    ReadChunk(xBytes, [&](Kelto_Chunk_Stream& s) { bRead = xEvent.ReadFromChunkStream(s); });
    EXPECT_FALSE(bRead);
    EXPECT_TRUE(xAsserts.Has("Unexpected chunk version found when reading \"Kelto_Event\" (found 2, current 1)."));
    ASSERT_NE(nullptr, xEvent.GetAction());
}

TEST(Event, EmptyEventsAndMismatchedSides)
{
    Kelto_EventContextCollection xServer(KELTO_EVENTCONTEXT_FLAG_SERVER);
    {
        // Neither condition nor action: a cache can be made, evaluating it reports.
        Kelto_Event xEvent;
        EXPECT_TRUE(xEvent.CanCreateCache(xServer));
        // Version 1, then two 8-byte records (2, 0).
        EXPECT_EQ((std::vector<u8>{1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0}), WriteEvent(xEvent));
        Kelto_EventCache xCache(xEvent, xServer);
        // The capture starts after the cache is made, so the report it finds belongs to Evaluate.
        Kelto_TestAssertCapture xAsserts;
        EXPECT_FALSE(xCache.Evaluate(xServer));
        EXPECT_TRUE(xAsserts.Has("No action set for this event - nothing to do even if the condition is met."));
    }
    {
        // A server action with a client-only condition: reported, no cache.
        Kelto_Event xEvent;
        xEvent.SetCondition(KELTO_NEW RangeCondition(0, 0, KELTO_EVENTCONTEXT_FLAG_CLIENT));
        xEvent.SetAction(KELTO_NEW RecordAction(1, KELTO_EVENTCONTEXT_FLAG_SERVER));
        Kelto_TestAssertCapture xAsserts;
        // The condition refuses the server flags while the action accepts them. The event needs
        // both answers to agree before it allows a cache.
        EXPECT_FALSE(xEvent.CanCreateCache(xServer));
        EXPECT_TRUE(xAsserts.Has("Mismatch between results from \"CanCreateCache()\" function for conditions and "
                                 "actions within event"));
    }
    {
        // The reverse: refused quietly.
        Kelto_Event xEvent;
        xEvent.SetCondition(KELTO_NEW RangeCondition(0, 0, KELTO_EVENTCONTEXT_FLAG_SERVER));
        xEvent.SetAction(KELTO_NEW RecordAction(1, KELTO_EVENTCONTEXT_FLAG_CLIENT));
        Kelto_TestAssertCapture xAsserts;
        EXPECT_FALSE(xEvent.CanCreateCache(xServer));
        // A condition that applies with an action that does not is treated as an ordinary case, so
        // callers get false and no report.
        EXPECT_EQ(0u, xAsserts.Count());
    }
}

TEST(Event, RegistrationsOfTheEventClasses)
{
    const struct
    {
        u32 uHash;
        bool bFound;
    } axConditions[] = {{Kelto_EventCondition_LogicalAnd::uCLASS_HASH, true},
                        {Kelto_EventCondition_LogicalOr::uCLASS_HASH, true}};
    for (const auto& x : axConditions)
        EXPECT_NE(nullptr, Kelto_EventCondition::GetClassFactory().FindCreator(x.uHash, false));
    // The hashes are written as numbers, so changing a class constant makes the lookup fail here.
    // The two condition caches are the ones made by the and-condition and the or-condition, as the
    // table test below confirms.
    EXPECT_NE(nullptr, Kelto_EventConditionCache::GetClassFactory().FindCreator(0x596AE503u, false));
    EXPECT_NE(nullptr, Kelto_EventConditionCache::GetClassFactory().FindCreator(0x6534FF87u, false));
    EXPECT_NE(nullptr, Kelto_EventAction::GetClassFactory().FindCreator(0xF749D9D8u, false));
    EXPECT_NE(nullptr, Kelto_EventActionCache::GetClassFactory().FindCreator(0xDE61136Au, false));

    // A second registration under a taken hash is refused and the first stays.
    Kelto_TestAssertCapture xAsserts;
    {
        // RangeCondition tries to take the hash of the and-condition. The two classes are
        // unrelated apart from their base, so the dynamic_cast below tells which one the factory
        // kept.
        const Kelto_ClassFactory_Registrar<Kelto_EventCondition, RangeCondition> xSecond(
            Kelto_EventCondition_LogicalAnd::uCLASS_HASH, &Kelto_EventCondition::GetClassFactory);
        EXPECT_TRUE(xAsserts.Has("Unable to register class 0xF0BBB25F"));
    }
    Kelto_EventCondition* pxCreated = nullptr;
    // CreateClass hands the new object to the caller, who gives it back through DestroyClass.
    ASSERT_TRUE(Kelto_EventCondition::GetClassFactory().CreateClass(0xF0BBB25Fu, pxCreated));
    EXPECT_NE(nullptr, dynamic_cast<Kelto_EventCondition_LogicalAnd*>(pxCreated));
    Kelto_ClassFactory<Kelto_EventCondition>::DestroyClass(pxCreated);
}

// ---- logical conditions ----

namespace
{
// Describes one side of a logical condition: left unset, or a range chosen to hold or fail for the
// value 0.
enum Operand
{
    NONE,
    TRUE_OP,
    FALSE_OP
};

// Returns a new object that the caller passes to SetLeft or SetRight; the test deletes just the
// logical condition around it.
Kelto_EventCondition* MakeOperand(Operand e)
{
    if (e == NONE)
        return nullptr;
    // The evaluated value is 0: [0, 0] holds, [1, 1] does not.
    return e == TRUE_OP ? KELTO_NEW RangeCondition(0, 0) : KELTO_NEW RangeCondition(1, 1);
}

// Keeps two cases apart: 0 means the cache exists but was skipped, -1 means there is none. The
// unchecked cast holds because MakeOperand builds no other kind than RangeCondition.
int TestsOf(Kelto_EventConditionCache* pxCache)
{
    return pxCache ? static_cast<RangeConditionCache*>(pxCache)->m_iTests : -1;
}
} // namespace

// Pins two rules. An unset operand counts as holding, for both kinds: an or-condition with no left
// side and a failing right side is true. The left side is evaluated first, and the right one is
// skipped once the result is settled, which the test count of the right cache shows.
TEST(EventCondition, LogicalTable)
{
    struct Case
    {
        bool bAnd;
        Operand eLeft;
        Operand eRight;
        bool bResult;
        int iRightTests; // -1: no right cache
    };
    const Case axCases[] = {
        {true, NONE, NONE, true, -1},          {true, FALSE_OP, TRUE_OP, false, 0}, {true, TRUE_OP, FALSE_OP, false, 1},
        {true, TRUE_OP, TRUE_OP, true, 1},     {true, NONE, FALSE_OP, false, 1},    {false, NONE, FALSE_OP, true, 0},
        {false, FALSE_OP, NONE, true, -1},     {false, FALSE_OP, FALSE_OP, false, 1},
        {false, TRUE_OP, FALSE_OP, true, 0},   {false, FALSE_OP, TRUE_OP, true, 1},
    };
    // The context keeps its initial value of 0 throughout, which is what the operands are chosen
    // for.
    Kelto_EventContextCollection xContexts(KELTO_EVENTCONTEXT_FLAG_SERVER);
    ValueContext* pxValue = nullptr;
    ASSERT_TRUE(xContexts.AddContext(pxValue));
    int iCase = 0;
    for (const Case& rxCase : axCases)
    {
        // The cast on one branch gives both a common type; pointers to two sibling classes could
        // not be mixed in a conditional expression.
        Kelto_EventCondition_Logical* pxCondition =
            rxCase.bAnd ? static_cast<Kelto_EventCondition_Logical*>(KELTO_NEW Kelto_EventCondition_LogicalAnd)
                        : KELTO_NEW Kelto_EventCondition_LogicalOr;
        pxCondition->SetLeft(MakeOperand(rxCase.eLeft));
        pxCondition->SetRight(MakeOperand(rxCase.eRight));
        EXPECT_TRUE(pxCondition->CanCreateCache(xContexts));
        Kelto_EventConditionCache_Logical* pxCache =
            static_cast<Kelto_EventConditionCache_Logical*>(pxCondition->CreateCache(xContexts));
        ASSERT_NE(nullptr, pxCache);
        // Shows which cache class the condition picked, apart from what that cache computes.
        EXPECT_EQ(rxCase.bAnd ? 0x596AE503u : 0x6534FF87u, pxCache->GetClassHash());
        EXPECT_EQ(rxCase.bResult, pxCache->Test(xContexts)) << iCase;
        EXPECT_EQ(rxCase.iRightTests, TestsOf(pxCache->GetRight())) << iCase;
        // A copy has caches of its own.
        Kelto_EventConditionCache* pxCopy = pxCache->Clone();
        ASSERT_NE(nullptr, pxCopy);
        EXPECT_EQ(rxCase.bResult, pxCopy->Test(xContexts)) << iCase;
        // The copy has just been tested, yet the count in the original is the same as before. With
        // a shared right cache, the row of two holding and-operands would show 2 instead of 1.
        EXPECT_EQ(rxCase.iRightTests, TestsOf(pxCache->GetRight())) << iCase;
        // The caches go before the condition, since the operand caches point back at the ranges it
        // holds.
        delete pxCopy;
        delete pxCache;
        delete pxCondition;
        ++iCase;
    }
}

// A logical payload begins with two version words, one for the class and one for the operand part.
// Each case raises one of them to 2 and leaves the rest valid, so both checks are covered although
// they report the same numbers.
TEST(EventCondition, LogicalReadFailures)
{
    struct Case
    {
        Kelto_TestBytes xPayload;
        const char* szReport;
    };
    Kelto_TestBytes xClassVersion;
    xClassVersion.U32(2).U32(1).Bytes(NoObjectRecord().Get()).Bytes(NoObjectRecord().Get());
    Kelto_TestBytes xOperandsVersion;
    xOperandsVersion.U32(1).U32(2).Bytes(NoObjectRecord().Get()).Bytes(NoObjectRecord().Get());
    const Case axCases[] = {
        {xClassVersion, "(found 2, current 1)"},
        {xOperandsVersion, "(found 2, current 1)"},
    };
    for (const Case& rxCase : axCases)
    {
        Kelto_TestAssertCapture xAsserts;
        Kelto_EventCondition* pxCondition = nullptr;
        bool bRead = true;
        // The record header is correct, so the factory does create the object and the failure
        // comes from reading its body.
        ReadChunk(ObjectRecord(Kelto_EventCondition_LogicalOr::uCLASS_HASH, rxCase.xPayload),
                  [&](Kelto_Chunk_Stream& s) {
                      bRead = Kelto_EventCondition::GetClassFactory().ReadObject(s, pxCondition, true);
                  });
        EXPECT_FALSE(bRead);
        EXPECT_TRUE(xAsserts.Has(rxCase.szReport)) << xAsserts.Text();
        // The object stays with the reader, which destroys it.
        EXPECT_NE(nullptr, pxCondition);
        Kelto_ClassFactory<Kelto_EventCondition>::DestroyClass(pxCondition);
    }
}

// The size in the header, not the amount the class consumed, decides where the next data starts.
// Reading less than the size is allowed and the rest is skipped; reading more fails.
TEST(EventCondition, ARecordEndsWhereItsSizeSays)
{
    // A body longer than its reader takes (a newer writer's fields) and one shorter than it takes.
    struct Case
    {
        u32 uExtraBytes;
        s32 iSizeCorrection;
        bool bRead;
        const char* szReport;
    };
    const Case axCases[] = {
        {8, 0, true, nullptr},
        {0, -4, false, "read 4 bytes past its"},
    };
    for (const Case& rxCase : axCases)
    {
        // Two versions and two records without objects make 24 bytes. The first case appends 8
        // bytes and states 32, so 8 are left to skip; the second states 20, so the reader runs 4
        // bytes over.
        Kelto_TestBytes xPayload = LogicalPayload(NoObjectRecord(), NoObjectRecord());
        for (u32 u = 0; u < rxCase.uExtraBytes; ++u)
            xPayload.U8(0xEE);
        Kelto_TestBytes xBytes;
        // The header is put together by hand because ObjectRecord would write the true size. The
        // final word is a marker for the position after the record.
        xBytes.U32(2).U32(Kelto_EventCondition_LogicalOr::uCLASS_HASH)
            .U32(static_cast<u32>(static_cast<s32>(xPayload.Size()) + rxCase.iSizeCorrection))
            .Bytes(xPayload.Get())
            .U32(0x5E47u);
        Kelto_TestAssertCapture xAsserts;
        Kelto_EventCondition* pxCondition = nullptr;
        // Starts as the opposite of the expected result, so a callback that never ran would not
        // pass unnoticed.
        bool bRead = !rxCase.bRead;
        u32 uNext = 0;
        ReadChunk(xBytes, [&](Kelto_Chunk_Stream& s) {
            bRead = Kelto_EventCondition::GetClassFactory().ReadObject(s, pxCondition, true);
            // Read in both cases but compared in the first alone, because the position after a
            // failed record is not part of what is tested.
            s >> uNext;
        });
        EXPECT_EQ(bRead, rxCase.bRead) << rxCase.uExtraBytes;
        if (rxCase.szReport)
            EXPECT_TRUE(xAsserts.Has(rxCase.szReport)) << xAsserts.Text();
        else
        {
            EXPECT_EQ(uNext, 0x5E47u) << "the bytes after the record are read where they are";
            EXPECT_EQ(xAsserts.Count(), 0u) << xAsserts.Text();
        }
        Kelto_ClassFactory<Kelto_EventCondition>::DestroyClass(pxCondition);
    }
}

TEST(EventCondition, DeeplyNestedRecordsAreRefused)
{
    // 200 and-conditions inside each other: refused at the nesting limit, nothing leaks.
    Kelto_TestBytes xRecord = NoObjectRecord();
    // Each pass wraps the record so far as the left operand of a new one and adds 28 bytes: 12 of
    // header, 8 of versions and 8 for the empty right side. Reading recurses once per level, so
    // data this small could otherwise ask for any stack depth.
    for (int i = 0; i < 200; ++i)
        xRecord = ObjectRecord(Kelto_EventCondition_LogicalAnd::uCLASS_HASH, LogicalPayload(xRecord, NoObjectRecord()));
    Kelto_TestAssertCapture xAsserts;
    Kelto_EventCondition* pxCondition = nullptr;
    bool bRead = true;
    ReadChunk(xRecord, [&](Kelto_Chunk_Stream& s) {
        bRead = Kelto_EventCondition::GetClassFactory().ReadObject(s, pxCondition, true);
    });
    EXPECT_FALSE(bRead);
    EXPECT_TRUE(xAsserts.Has("Class-factory records nested deeper than 64"));
    Kelto_ClassFactory<Kelto_EventCondition>::DestroyClass(pxCondition);
}

// ---- contexts ----

TEST(EventContext, AddGetAndClone)
{
    // The client side is chosen so that the copy below has flags of its own to carry over.
    Kelto_EventContextCollection xContexts(KELTO_EVENTCONTEXT_FLAG_CLIENT);
    EXPECT_TRUE(xContexts.IsEmpty());
    {
        Kelto_TestAssertCapture xAsserts;
        ValueContext* pxMissing = nullptr;
        // Asking for an absent context is reported as well as refused; IsEmpty above answers
        // without a report.
        EXPECT_FALSE(xContexts.GetContext(pxMissing));
        EXPECT_TRUE(xAsserts.Has("Failed to find event-context 7E570C01 - did you add it to the collection?"));
    }
    {
        // An empty collection copies to an empty one with the same flags.
        Kelto_EventContextCollection* pxCopy = xContexts.Clone();
        ASSERT_NE(nullptr, pxCopy);
        EXPECT_TRUE(pxCopy->IsEmpty());
        EXPECT_EQ(KELTO_EVENTCONTEXT_FLAG_CLIENT, pxCopy->GetFlags());
        delete pxCopy;
    }
    ValueContext* pxValue = nullptr;
    OtherContext* pxOther = nullptr;
    // AddContext creates the object from the hash of the pointer's type and sets the pointer. The
    // collection keeps ownership, so these pointers are not deleted here.
    ASSERT_TRUE(xContexts.AddContext(pxValue));
    ASSERT_TRUE(xContexts.AddContext(pxOther));
    pxValue->m_iValue = 11;
    pxOther->m_iOther = 22;
    // Present already: refused, the first stays.
    ValueContext* pxSecond = nullptr;
    EXPECT_FALSE(xContexts.AddContext(pxSecond));
    ValueContext* pxFound = nullptr;
    ASSERT_TRUE(xContexts.GetContext(pxFound));
    EXPECT_EQ(pxValue, pxFound);
    // An unregistered kind cannot be added.
    {
        Kelto_TestAssertCapture xAsserts;
        UnknownContext* pxUnknown = nullptr;
        // The type compiles like the others; it fails at run time because the context factory has
        // no creator for its hash.
        EXPECT_FALSE(xContexts.AddContext(pxUnknown));
        EXPECT_TRUE(xAsserts.Has("Failed to create class with hash-ID of 7E570CFF"));
    }

    // The copy is deep: later changes stay out of it. Both kinds share a bucket.
    Kelto_EventContextCollection* pxCopy = xContexts.Clone();
    ASSERT_NE(nullptr, pxCopy);
    EXPECT_EQ(2u, pxCopy->GetNumContexts());
    // Changed after the clone was made: the original now holds 99 and the copy must still give 11.
    pxValue->m_iValue = 99;
    ValueContext* pxCopiedValue = nullptr;
    OtherContext* pxCopiedOther = nullptr;
    ASSERT_TRUE(pxCopy->GetContext(pxCopiedValue));
    ASSERT_TRUE(pxCopy->GetContext(pxCopiedOther));
    EXPECT_NE(pxValue, pxCopiedValue);
    EXPECT_EQ(11, pxCopiedValue->m_iValue);
    EXPECT_EQ(22, pxCopiedOther->m_iOther);
    // A clone belongs to the caller, unlike the contexts inside it, which go with the collection.
    delete pxCopy;
}
