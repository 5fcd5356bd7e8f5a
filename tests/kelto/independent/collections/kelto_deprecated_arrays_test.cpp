/*
 * Pins down the behaviour of the older array types: a heap array, a fixed array, a packed array of
 * bools and a bit field. Bad indices and sizes are expected to produce a report and leave the
 * contents alone, so most cases pair a ReportCapture with a check of the state afterwards. Each
 * capture sits in its own scope or is taken before the next step, which ties a report to the call
 * that caused it.
 */
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include "kelto/independent/collections/deprecated/kelto_bitfield.h"
#include "kelto/independent/collections/deprecated/kelto_fixedarray.h"
#include "kelto/independent/collections/deprecated/kelto_heaparray.h"
#include "kelto_collection_testsupport.h"

using ::testing::HasSubstr;

// The index operator of the heap array gives a pointer to the item, hence the extra dereference,
// and a null pointer when the index is out of range.
TEST(DeprecatedHeapArray, AllocateAccessShrinkClear)
{
    Kelto_HeapArray<int> x;
    EXPECT_EQ(x.GetSize(), 0u);
    x.Allocate(0);
    EXPECT_EQ(x.GetSize(), 0u);
    x.Allocate(4);
    EXPECT_EQ(x.GetSize(), 4u);
    *x[3] = 9;
    EXPECT_EQ(*x[3], 9);
    {
        ReportCapture xReports;
        EXPECT_EQ(x[4], nullptr);
        EXPECT_THAT(xReports.Take(), HasSubstr("Trying to access array item 4. The Array only has 4 items."));
    }
    {
        ReportCapture xReports;
        // The argument is the new size, not the number of items to drop. 5 is more than the 4
        // items held, so the call reports and changes nothing.
        x.Shrink(5);
        EXPECT_THAT(xReports.Take(), HasSubstr("does not have enought data in it to shink it by this amount!"));
        EXPECT_EQ(x.GetSize(), 4u);
    }
    x.Shrink(2);
    EXPECT_EQ(x.GetSize(), 2u);
    // Shrinking to 0 leaves the array empty, so a further Shrink, even to 0, reports that there is
    // no data.
    x.Shrink(0);
    EXPECT_EQ(x.GetSize(), 0u);
    EXPECT_EQ(x[0], nullptr);
    ReportCapture xReports;
    x.Shrink(0);
    EXPECT_THAT(xReports.Take(), HasSubstr("Kelto_HeapArray does not have any data in it!"));
}

TEST(DeprecatedHeapArray, SecondAllocateReplacesAndFreesTheOldStorage)
{
    // The live count is static and shared with other users of Counted, so it is set to 0 before
    // the first object is built.
    Counted::s_iLive = 0;
    {
        Kelto_HeapArray<Counted> x;
        x.Allocate(3);
        EXPECT_EQ(Counted::s_iLive, 3);
        ReportCapture xReports;
        x.Allocate(5);
        EXPECT_THAT(xReports.Take(), HasSubstr("Kelto_HeapArray already has data in it. Please clear() it first."));
        // The second Allocate reports but still goes ahead: the 3 old objects are destroyed and 5
        // new ones built. A leak would show 8 here.
        EXPECT_EQ(Counted::s_iLive, 5);
        EXPECT_EQ(x.GetSize(), 5u);
    }
    EXPECT_EQ(Counted::s_iLive, 0);
}

TEST(DeprecatedHeapArray, FailedAllocationLeavesAnEmptyConsistentArray)
{
    Kelto_HeapArray<u32> x;
    x.Allocate(2);
    ReportCapture xReports;
    x.Allocate(0x40000000u); // 2^30 x 4 bytes does not fit 32 bits
    EXPECT_THAT(xReports.Take(), HasSubstr("Kelto_HeapArray failed to allocate array of size 1073741824 items."));
    // GetSize gets a capture of its own, because the size and the storage must still agree after
    // the failure and the call must not report a mismatch.
    ReportCapture xMismatch;
    EXPECT_EQ(x.GetSize(), 0u);
    EXPECT_THAT(xMismatch.Take(), ::testing::Not(HasSubstr("Mismatch")));
    EXPECT_EQ(x[0], nullptr);
}

TEST(DeprecatedFixedArray, IndexChecks)
{
    Kelto_FixedArray<int, 8> x;
    x[7] = 1;
    EXPECT_EQ(x[7], 1);
    const Kelto_FixedArray<int, 8>& xConst = x;
    EXPECT_EQ(xConst[7u], 1);
    {
        ReportCapture xReports;
        x[8] = 5;
        x[-1] = 6;
        EXPECT_THAT(xReports.Take(), HasSubstr("Kelto_FixedArray::[] illegal index"));
    }
    ReportCapture xReports;
    (void)xConst[8u];
    EXPECT_THAT(xReports.Take(), HasSubstr("Kelto_FixedArray:: const [] illegal index"));
    // Neither of the stray writes, at 8 and at -1, may land on the last valid item.
    EXPECT_EQ(x[7], 1);
}

TEST(DeprecatedFixedArray, ArrayOfBoolsPacksBits)
{
    Kelto_FixedArrayOfBools<10> x;
    EXPECT_EQ(x.GetNumberOfBools(), 10u);
    x.Set(9, true);
    EXPECT_EQ(x.GetBytes()[0], 0u);
    // Bool 9 lives in byte 9 / 8 = 1 at bit 9 % 8 = 1, which is the mask 0x02.
    EXPECT_EQ(x.GetBytes()[1], 0x02u);
    x[0] = true;
    EXPECT_TRUE(x.Get(0));
    x[0] = false;
    EXPECT_FALSE(static_cast<bool>(x[0]));
    ReportCapture xReports;
    // Byte 1 has spare bits for 10 to 15, but the limit is the number of bools, so 10 is refused
    // and the byte keeps its value.
    x.Set(10, true);
    EXPECT_FALSE(x.Get(10));
    const std::string sReports = xReports.Take();
    EXPECT_THAT(sReports, HasSubstr("Kelto_FixedArrayOfBools::Set illegal index"));
    EXPECT_THAT(sReports, HasSubstr("Kelto_FixedArrayOfBools::Get illegal index"));
    EXPECT_EQ(x.GetBytes()[1], 0x02u);
}

TEST(DeprecatedBitField, CreateCopyClear)
{
    // 9 bits round up to 2 bytes.
    Kelto_BitField x(9);
    EXPECT_EQ(x.GetNumBytes(), 2u);
    x.GetData()[0] = 0xAA;
    x.GetData()[1] = 0x01;
    Kelto_BitField xCopy(x);
    EXPECT_EQ(xCopy.GetNumBytes(), 2u);
    // The copy has storage of its own, so clearing the source below does not reach it.
    EXPECT_NE(xCopy.GetData(), x.GetData());
    EXPECT_EQ(xCopy.GetData()[0], 0xAA);
    x.ClearAll();
    EXPECT_EQ(x.GetData()[0], 0);
    EXPECT_EQ(x.GetData()[1], 0);
    const auto& rxSame = xCopy;
    // Assigning a bit field to itself must keep its data, so releasing the old storage before
    // copying would break this.
    xCopy = rxSame;
    EXPECT_EQ(xCopy.GetData()[1], 0x01);
    x.Destroy();
    EXPECT_EQ(x.GetNumBytes(), 0u);
    EXPECT_EQ(x.GetData(), nullptr);
    // After Destroy there are no bytes and the data pointer is null; ClearAll must cope with that.
    x.ClearAll();
}
