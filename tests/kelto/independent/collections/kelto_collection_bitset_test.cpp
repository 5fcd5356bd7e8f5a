#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include "kelto/independent/collections/kelto_collection_bitset.h"
#include "kelto_collection_testsupport.h"

using ::testing::HasSubstr;

TEST(CollectionBitSet, SingleBitsAtWordBoundaries)
{
    Kelto_Collection_BitSet_Fixed<128> x;
    EXPECT_EQ(x.GetNumWords(), 4u);
    EXPECT_EQ(x.GetBitsPerWord(), 32u);
    for (u32 u = 0; u < 4; ++u)
        EXPECT_EQ(x.GetWords()[u], 0u);
    const struct
    {
        u32 uBit;
        u32 uWord;
        u32 uMask;
    } axCases[] = {{0, 0, 1u}, {31, 0, 0x80000000u}, {32, 1, 1u}, {63, 1, 0x80000000u}, {64, 2, 1u}, {127, 3, 0x80000000u}};
    for (const auto& c : axCases)
    {
        Kelto_Collection_BitSet_Fixed<128> xOne;
        xOne.Set(c.uBit, true);
        for (u32 u = 0; u < 4; ++u)
            EXPECT_EQ(xOne.GetWords()[u], u == c.uWord ? c.uMask : 0u) << c.uBit;
        EXPECT_TRUE(xOne.Get(c.uBit));
        EXPECT_FALSE(xOne.Get(c.uBit ^ 1u));
        xOne[c.uBit] = false;
        EXPECT_FALSE(static_cast<bool>(xOne[c.uBit]));
    }
    ReportCapture xReports;
    EXPECT_FALSE(x.Get(128));
    x.Set(128, true);
    const std::string sReports = xReports.Take();
    EXPECT_THAT(sReports, HasSubstr("Kelto_Collection_BitSet_Base::Get illegal index"));
    EXPECT_THAT(sReports, HasSubstr("Kelto_Collection_BitSet_Base::Set illegal index"));
}

TEST(CollectionBitSet, ShiftsCarryAcrossWords)
{
    Kelto_Collection_BitSet_Fixed<96> x;
    x.Set(31, true);
    x.Set(63, true);
    x <<= 1;
    EXPECT_EQ(x.GetWords()[0], 0u);
    EXPECT_EQ(x.GetWords()[1], 1u);
    EXPECT_EQ(x.GetWords()[2], 1u);
    x >>= 1;
    EXPECT_TRUE(x.Get(31));
    EXPECT_TRUE(x.Get(63));
    EXPECT_FALSE(x.Get(32));
    EXPECT_FALSE(x.Get(64));
    x <<= 0;
    x <<= 32; // outside 0 < n < 32: nothing
    EXPECT_TRUE(x.Get(31));
    x.Set(95, true);
    x <<= 1; // shifted out of the last word and lost
    EXPECT_FALSE(x.Get(95));
    EXPECT_TRUE(x.Get(64));

    Kelto_Collection_BitSet_Fixed<64> xSixtyFour;
    xSixtyFour.Set(31, true);
    xSixtyFour <<= 1;
    EXPECT_TRUE(xSixtyFour.Get(32));
    EXPECT_FALSE(xSixtyFour.Get(31));
    xSixtyFour >>= 1;
    EXPECT_TRUE(xSixtyFour.Get(31));
}

TEST(CollectionBitSet, WordLogic)
{
    Kelto_Collection_BitSet_Fixed<64> xA, xB;
    xA.Set(0, true);
    xA.Set(32, true);
    xA.Set(63, true);
    xB.Set(32, true);
    xB.Set(33, true);
    Kelto_Collection_BitSet_Fixed<64> xAnd(xA), xOr(xA), xXor(xA);
    xAnd &= xB;
    xOr |= xB;
    xXor ^= xB;
    EXPECT_EQ(xAnd.GetWords()[1], 1u);
    EXPECT_EQ(xAnd.GetWords()[0], 0u);
    EXPECT_EQ(xOr.GetWords()[1], 0x80000003u);
    EXPECT_EQ(xXor.GetWords()[1], 0x80000002u);
    EXPECT_EQ(xXor.GetWords()[0], 1u);
    EXPECT_TRUE(xA != xB);
    xB = xA;
    EXPECT_TRUE(xA == xB);
}

TEST(CollectionBitSet, SetAllAndEqualityIgnoreUnusedBits)
{
    Kelto_Collection_BitSet_Dynamic x40(40);
    x40.GetWords()[1] = 0x0000AB00u; // unused high bits of the last word
    x40.SetAll(true);
    EXPECT_EQ(x40.GetWords()[0], 0xFFFFFFFFu);
    EXPECT_EQ(x40.GetWords()[1], 0x0000ABFFu);

    Kelto_Collection_BitSet_Dynamic xOther(40);
    xOther.SetAll(true);
    EXPECT_TRUE(x40 == xOther);
    xOther.Set(39, false);
    EXPECT_TRUE(x40 != xOther);

    Kelto_Collection_BitSet_Dynamic x64(64);
    x64.SetAll(true);
    EXPECT_EQ(x64.GetWords()[1], 0xFFFFFFFFu);
    x64.SetAll(false);
    EXPECT_EQ(x64.GetWords()[1], 0u);
}

TEST(CollectionBitSet, DynamicResizeKeepsOrClearsAndNeverShrinks)
{
    Kelto_Collection_BitSet_Dynamic xZero(0);
    EXPECT_EQ(xZero.GetSize(), 0u);
    {
        ReportCapture xReports;
        xZero.Set(0, true);
        EXPECT_THAT(xReports.Take(), HasSubstr("Kelto_Collection_BitSet_Base::Set illegal index"));
    }

    Kelto_Collection_BitSet_Dynamic x(20);
    EXPECT_EQ(x.GetNumWords(), 1u);
    x.Set(3, true);
    x.Set(19, true);
    EXPECT_TRUE(x.Resize(40, true, false));
    EXPECT_EQ(x.GetNumWords(), 2u);
    EXPECT_EQ(x.GetSize(), 40u);
    EXPECT_EQ(x.GetWords()[0], (1u << 3) | (1u << 19));
    EXPECT_EQ(x.GetWords()[1], 0u);
    EXPECT_TRUE(x.Resize(10, true, false));
    EXPECT_EQ(x.GetSize(), 40u);
    EXPECT_EQ(x.GetNumWords(), 2u);
    EXPECT_TRUE(x.Resize(10, true, true));
    EXPECT_EQ(x.GetWords()[0], 0u);
}

TEST(CollectionBitSet, DynamicStorageComesFromItsAllocator)
{
    CountingAllocator xAllocator;
    {
        Kelto_Collection_BitSet_Dynamic x(70, &xAllocator);
        EXPECT_EQ(xAllocator.m_uLastElementSize, 4u);
        EXPECT_EQ(xAllocator.m_uLastCount, 3u);
        EXPECT_EQ(xAllocator.m_iArrays, 1);
        x.Set(69, true);
        Kelto_Collection_BitSet_Dynamic xCopy(5);
        xCopy = x;
        EXPECT_EQ(xCopy.GetSize(), 70u);
        EXPECT_TRUE(xCopy.Get(69));
        EXPECT_TRUE(xCopy == x);
    }
    EXPECT_EQ(xAllocator.m_iArrays, 0);

    xAllocator.m_bFailArrays = true;
    Kelto_Collection_BitSet_Dynamic xFail(0, &xAllocator);
    ReportCapture xReports;
    EXPECT_FALSE(xFail.Resize(8, false, true));
    EXPECT_THAT(xReports.Take(), HasSubstr("failed to allcoate bit map sotrage"));
    EXPECT_EQ(xFail.GetNumWords(), 0u);
}

TEST(CollectionBitSet, WrappedWords)
{
    u8 aucBytes[3] = {0, 0, 0xF0};
    Kelto_Collection_BitSet_Wrapper<u8> x;
    x.Wrap(aucBytes, 20);
    EXPECT_EQ(x.GetNumWords(), 3u);
    EXPECT_EQ(x.GetBitsPerWord(), 8u);
    x.Set(9, true);
    EXPECT_EQ(aucBytes[1], 0x02u);
    x.SetAll(true);
    EXPECT_EQ(aucBytes[2], 0xFFu); // live bits 16..19 set, unused high bits kept
    {
        u8 aucOther[3] = {};
        ReportCapture xReports;
        x.Wrap(aucOther, 20);
        EXPECT_THAT(xReports.Take(), HasSubstr("Wrapping is called twice"));
        EXPECT_EQ(x.GetWords(), aucOther);
    }

    u32 auWords[2] = {0x12345678u, 0xFFFFFFFFu};
    u32 auSource[2] = {0xCAFEF00Du, 0x00000005u};
    u32 auSmall[1] = {7};
    Kelto_Collection_BitSet_Wrapper<u32> xTarget, xSource, xSmall;
    xTarget.Wrap(auWords, 35);
    xSource.Wrap(auSource, 35);
    xSmall.Wrap(auSmall, 20);
    xTarget = xSource;
    EXPECT_EQ(auWords[0], 0xCAFEF00Du);
    EXPECT_EQ(auWords[1], 0xFFFFFFFDu); // three live bits copied, the rest kept
    ReportCapture xReports;
    xTarget = xSmall;
    EXPECT_THAT(xReports.Take(), HasSubstr("Only copy between equal size is supported"));
    EXPECT_EQ(auWords[0], 0xCAFEF00Du);
}
