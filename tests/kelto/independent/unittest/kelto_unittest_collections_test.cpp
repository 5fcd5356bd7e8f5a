// The collection tests pass on the tree's collections, and each reports a
// collection broken in the way it guards against.

#include <gtest/gtest.h>

#include <string>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/collections/kelto_collection_arraywrapper.h"
#include "kelto/independent/collections/kelto_collection_bitset.h"
#include "kelto/independent/collections/kelto_collection_ringbuffer.h"
#include "kelto/independent/collections/kelto_collectionhelper_serialisation.h"
#include "kelto/independent/core/memory/kelto_mem.h"
#include "kelto/independent/unittest/kelto_unittest.h"
#include "support/kelto_test_unittest.h"

struct Kelto_Collection_RingBuffer_TestAccess
{
    template <class T> static void SetFrontSlot(Kelto_Collection_RingBuffer<T>& xBuffer, u32 uSlot)
    {
        xBuffer.m_uFront = uSlot;
    }
};

// A bit set with one member replaced; everything else is the tree's.
#define KELTO_BROKEN_BITSET_BEGIN                                                                    \
    template <class TPolicy> class Kelto_Collection_BitSet_Base : public ::Kelto_Collection_BitSet_Base<TPolicy> \
    {                                                                                                \
        typedef ::Kelto_Collection_BitSet_Base<TPolicy> Base;                                        \
        typedef typename Base::Word Word;                                                            \
                                                                                                     \
    public:                                                                                          \
        using Base::Base;                                                                            \
        using Base::operator=;                                                                       \
        Kelto_Collection_BitSet_Base() = default;                                                    \
        Kelto_Collection_BitSet_Base(const Kelto_Collection_BitSet_Base&) = default;
#define KELTO_BROKEN_BITSET_END                                                                      \
    }                                                                                                \
    ;

// SetAll fills whole words, the unused bits of the last one included.
namespace SetAllOverUnusedBits
{
KELTO_BROKEN_BITSET_BEGIN
Kelto_Collection_BitSet_Base& operator=(const Kelto_Collection_BitSet_Base&) = default;
void SetAll(bool bValue)
{
    for (u32 u = 0; u < this->GetNumWords(); ++u)
        this->GetWords()[u] = bValue ? static_cast<Word>(~Word(0)) : Word(0);
}
KELTO_BROKEN_BITSET_END
#include "kelto/independent/unittest/kelto_unittest_collections.inl"
} // namespace SetAllOverUnusedBits

// A right shift moves each word on its own: no bit crosses into the word below.
namespace RightShiftWithoutCarry
{
KELTO_BROKEN_BITSET_BEGIN
Kelto_Collection_BitSet_Base& operator=(const Kelto_Collection_BitSet_Base&) = default;
Kelto_Collection_BitSet_Base& operator>>=(u32 uShift)
{
    for (u32 u = 0; u < this->GetNumWords(); ++u)
        this->GetWords()[u] = static_cast<Word>(this->GetWords()[u] >> uShift);
    return *this;
}
KELTO_BROKEN_BITSET_END
#include "kelto/independent/unittest/kelto_unittest_collections.inl"
} // namespace RightShiftWithoutCarry

// Assignment between sets of one size copies whole words.
namespace AssignmentOverUnusedBits
{
KELTO_BROKEN_BITSET_BEGIN
Kelto_Collection_BitSet_Base& operator=(const Kelto_Collection_BitSet_Base& xOther)
{
    if (this->GetSize() == xOther.GetSize())
    {
        for (u32 u = 0; u < this->GetNumWords(); ++u)
            this->GetWords()[u] = xOther.GetWords()[u];
    }
    return *this;
}
KELTO_BROKEN_BITSET_END
#include "kelto/independent/unittest/kelto_unittest_collections.inl"
} // namespace AssignmentOverUnusedBits

// PopFront from the last slot leaves the front there instead of going back to the first.
namespace PopFrontWithoutWrap
{
template <class T> class Kelto_Collection_RingBuffer : public ::Kelto_Collection_RingBuffer<T>
{
    typedef ::Kelto_Collection_RingBuffer<T> Base;

public:
    using Base::Base;
    bool PopFront()
    {
        const u32 uSlot = this->GetFrontSlot();
        if (!Base::PopFront())
            return false;
        if (uSlot + 1 == this->GetCapacity() && !this->IsEmpty())
            Kelto_Collection_RingBuffer_TestAccess::SetFrontSlot<T>(*this, uSlot);
        return true;
    }
};
#include "kelto/independent/unittest/kelto_unittest_collections.inl"
} // namespace PopFrontWithoutWrap

// PopFront removes the front entry but says it did not. A check that made the
// call again to show its value would drop a second entry.
namespace PopFrontReportsFalse
{
template <class T> class Kelto_Collection_RingBuffer : public ::Kelto_Collection_RingBuffer<T>
{
    typedef ::Kelto_Collection_RingBuffer<T> Base;

public:
    using Base::Base;
    bool PopFront()
    {
        Base::PopFront();
        return false;
    }
};
#include "kelto/independent/unittest/kelto_unittest_collections.inl"
} // namespace PopFrontReportsFalse

TEST(KeltoUnitTestCollections, PassOnTheTreesCollections)
{
    for (const char* szName : {"Collections: ArrayWrapper", "Collections: FlagArray", "Collections: DynamicFlagArray",
                               "Collections: WrapperFlagArray", "Collections: RingBuffer"})
    {
        const Kelto_TestUnitTestRun xRun = Kelto_TestRunUnitTest(szName);
        EXPECT_TRUE(xRun.Passed()) << szName << ":\n" << xRun.sOutput;
    }
}

TEST(KeltoUnitTestCollections, ReportBrokenCollections)
{
    Kelto_UnitTestRegistry xRegistry;
    SetAllOverUnusedBits::Kelto_UnitTest_Collections_WrapperFlagArray xSetAllWrapper(xRegistry);
    RightShiftWithoutCarry::Kelto_UnitTest_Collections_FlagArray xNoCarryFixed(xRegistry);
    RightShiftWithoutCarry::Kelto_UnitTest_Collections_DynamicFlagArray xNoCarryDynamic(xRegistry);
    RightShiftWithoutCarry::Kelto_UnitTest_Collections_WrapperFlagArray xNoCarryWrapper(xRegistry);
    AssignmentOverUnusedBits::Kelto_UnitTest_Collections_WrapperFlagArray xAssignWrapper(xRegistry);
    PopFrontWithoutWrap::Kelto_UnitTest_Collections_RingBuffer xNoWrap(xRegistry);

    const Kelto_TestReportCase axCases[] = {
        {&xSetAllWrapper, "\"expected 240 but was: 0\""},
        // Bit 32 shifted right by one does not reach bit 31.
        {&xNoCarryFixed, "\"expected true but was: false\""},
        {&xNoCarryDynamic, "\"expected true but was: false\""},
        {&xNoCarryWrapper, "\"expected true but was: false\""},
        {&xAssignWrapper, "\"expected 224 but was: 240\""},
        // The window's front after the pop from slot 9 is the popped entry again.
        {&xNoWrap, "\"expected 10 but was: 9\""},
    };
    Kelto_TestExpectReports(axCases);
}

TEST(KeltoUnitTestCollections, AFailedPopCheckPopsOnce)
{
    Kelto_UnitTestRegistry xRegistry;
    PopFrontReportsFalse::Kelto_UnitTest_Collections_RingBuffer xTest(xRegistry);
    const Kelto_TestUnitTestRun xRun = Kelto_TestRunUnitTest(xTest);
    // Ten pops of the full buffer and two of the window fail; every front read
    // after them still finds the entry it expects.
    EXPECT_EQ(xRun.iFailureCount, 12) << xRun.sOutput;
    ASSERT_EQ(xRun.asFailures.size(), 12u) << xRun.sOutput;
    for (const std::string& sLine : xRun.asFailures)
        EXPECT_NE(sLine.find("\"expected true but was: false\""), std::string::npos) << sLine;
    EXPECT_TRUE(xRun.axAsserts.empty());
}
