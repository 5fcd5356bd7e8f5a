/*
 * Exercises bit sets over three kinds of storage: a size fixed at compile time, an allocated array
 * that can grow, and a view over words the caller owns. Most tests change bits through Set, the
 * index operator or a whole-set operation and then compare the raw words, so they pin the storage
 * layout as well as the logical bits. Bits of the last word beyond the size get special attention:
 * they share storage with live bits but must not affect comparison, copying or right shifts. A
 * ReportCapture has to exist before the call whose report it collects. Later tests use SetBits to
 * compare sets as lists of indices.
 */
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <cstring>
#include <string>
#include <vector>

#include "kelto/independent/collections/kelto_collection_bitset.h"
#include "kelto_collection_testsupport.h"

using ::testing::HasSubstr;

TEST(CollectionBitSet, SingleBitsAtWordBoundaries)
{
    // 128 bits fill four 32-bit words, and a new fixed set must start with all of them zero.
    Kelto_Collection_BitSet_Fixed<128> x;
    EXPECT_EQ(x.GetNumWords(), 4u);
    EXPECT_EQ(x.GetBitsPerWord(), 32u);
    for (u32 u = 0; u < 4; ++u)
        EXPECT_EQ(x.GetWords()[u], 0u);
    // Bit n lives in word n / 32 under mask 1 << (n % 32), so 63 is the top bit of word 1 and 64
    // the lowest bit of word 2.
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
        // Looking at all four words, not just the one that was hit, catches a write that lands in
        // a neighbour as well.
        for (u32 u = 0; u < 4; ++u)
            EXPECT_EQ(xOne.GetWords()[u], u == c.uWord ? c.uMask : 0u) << c.uBit;
        EXPECT_TRUE(xOne.Get(c.uBit));
        // Flipping the lowest bit of the index gives a neighbour in the same word (31 gives 30, 64
        // gives 65), so the probe stays inside 0 to 127.
        EXPECT_FALSE(xOne.Get(c.uBit ^ 1u));
        // Indexing a non-const set gives something that can be both assigned and read as a bool,
        // and both directions are used here.
        xOne[c.uBit] = false;
        EXPECT_FALSE(static_cast<bool>(xOne[c.uBit]));
    }
    ReportCapture xReports;
    // 128 is the first index past the end. Get must answer false as well as report, and both
    // reports gather in one string until Take.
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
    // Bits 31 and 63 are top bits, so moving them up one makes them the lowest bits of words 1 and
    // 2 and leaves word 0 empty.
    x <<= 1;
    EXPECT_EQ(x.GetWords()[0], 0u);
    EXPECT_EQ(x.GetWords()[1], 1u);
    EXPECT_EQ(x.GetWords()[2], 1u);
    x >>= 1;
    EXPECT_TRUE(x.Get(31));
    EXPECT_TRUE(x.Get(63));
    EXPECT_FALSE(x.Get(32));
    EXPECT_FALSE(x.Get(64));
    // A count of zero must also change nothing. A carry computed as word >> (32 - n) would shift
    // by the full word width here, which C++ leaves undefined.
    x <<= 0;
    x <<= 32; // outside 0 < n < 32: nothing
    EXPECT_TRUE(x.Get(31));
    // Bits 31, 63 and 95 are now set; one step up makes them 32, 64 and 96, and 96 does not exist
    // in a 96-bit set.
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
    // In word 1, A becomes 0x80000001 (bits 32 and 63) and B becomes 0x00000003 (bits 32 and 33).
    // AND therefore gives 1, OR gives 0x80000003 and XOR gives 0x80000002.
    Kelto_Collection_BitSet_Fixed<64> xA, xB;
    xA.Set(0, true);
    xA.Set(32, true);
    xA.Set(63, true);
    xB.Set(32, true);
    xB.Set(33, true);
    // The compound operators overwrite their left side, so each one gets its own copy of A.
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
    // Forty bits need two words, and only the low eight bits of the second are live.
    Kelto_Collection_BitSet_Dynamic x40(40);
    x40.GetWords()[1] = 0x0000AB00u; // unused high bits of the last word
    // SetAll may write only the live part of word 1, so 0xAB00 becomes 0xABFF and the pattern
    // above bit 39 survives.
    x40.SetAll(true);
    EXPECT_EQ(x40.GetWords()[0], 0xFFFFFFFFu);
    EXPECT_EQ(x40.GetWords()[1], 0x0000ABFFu);

    Kelto_Collection_BitSet_Dynamic xOther(40);
    xOther.SetAll(true);
    // Only x40 was given 0xAB in its unused bits, yet the two must compare equal. Clearing bit 39,
    // the last live one, must then make them differ.
    EXPECT_TRUE(x40 == xOther);
    xOther.Set(39, false);
    EXPECT_TRUE(x40 != xOther);

    // Here the last word has no unused bits. A mask built from 64 % 32 = 0 live bits must not end
    // up empty, or word 1 would be skipped.
    Kelto_Collection_BitSet_Dynamic x64(64);
    x64.SetAll(true);
    EXPECT_EQ(x64.GetWords()[1], 0xFFFFFFFFu);
    x64.SetAll(false);
    EXPECT_EQ(x64.GetWords()[1], 0u);
}

TEST(CollectionBitSet, DynamicResizeKeepsOrClearsAndNeverShrinks)
{
    // With a size of zero even index 0 is out of range, so Set must report it.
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
    // With false as the last argument the old bits survive growth from 20 to 40, and the added
    // word reads as zero.
    EXPECT_TRUE(x.Resize(40, true, false));
    EXPECT_EQ(x.GetNumWords(), 2u);
    EXPECT_EQ(x.GetSize(), 40u);
    EXPECT_EQ(x.GetWords()[0], (1u << 3) | (1u << 19));
    EXPECT_EQ(x.GetWords()[1], 0u);
    // Asking for fewer bits than the set has succeeds but leaves both size and word count alone.
    EXPECT_TRUE(x.Resize(10, true, false));
    EXPECT_EQ(x.GetSize(), 40u);
    EXPECT_EQ(x.GetNumWords(), 2u);
    // With true as the last argument the same request also clears the content, bits 3 and 19
    // included.
    EXPECT_TRUE(x.Resize(10, true, true));
    EXPECT_EQ(x.GetWords()[0], 0u);
}

TEST(CollectionBitSet, DynamicStorageComesFromItsAllocator)
{
    CountingAllocator xAllocator;
    {
        // 70 bits round up to three words of four bytes, obtained as a single array.
        Kelto_Collection_BitSet_Dynamic x(70, &xAllocator);
        EXPECT_EQ(xAllocator.m_uLastElementSize, 4u);
        EXPECT_EQ(xAllocator.m_uLastCount, 3u);
        EXPECT_EQ(xAllocator.m_iArrays, 1);
        x.Set(69, true);
        // The target starts with 5 bits, so assignment has to grow it to 70 before bit 69 can be
        // copied.
        Kelto_Collection_BitSet_Dynamic xCopy(5);
        xCopy = x;
        EXPECT_EQ(xCopy.GetSize(), 70u);
        EXPECT_TRUE(xCopy.Get(69));
        EXPECT_TRUE(xCopy == x);
    }
    // The count falls back to zero only if x returned its array when the block ended.
    EXPECT_EQ(xAllocator.m_iArrays, 0);

    xAllocator.m_bFailArrays = true;
    Kelto_Collection_BitSet_Dynamic xFail(0, &xAllocator);
    ReportCapture xReports;
    // When the allocator gives no array, Resize must return false and the word count must stay 0,
    // so that later calls do not index storage that was never obtained.
    EXPECT_FALSE(xFail.Resize(8, false, true));
    EXPECT_THAT(xReports.Take(), HasSubstr("failed to allcoate bit map sotrage"));
    EXPECT_EQ(xFail.GetNumWords(), 0u);
}

TEST(CollectionBitSet, WrappedWords)
{
    // Twenty bits over bytes take three bytes, the last with four live bits; 0xF0 fills its unused
    // half so that stray writes show.
    u8 aucBytes[3] = {0, 0, 0xF0};
    Kelto_Collection_BitSet_Wrapper<u8> x;
    x.Wrap(aucBytes, 20);
    EXPECT_EQ(x.GetNumWords(), 3u);
    EXPECT_EQ(x.GetBitsPerWord(), 8u);
    // With 8-bit words, bit 9 is bit 1 of byte 1, hence 0x02, and it appears directly in the
    // caller's array.
    x.Set(9, true);
    EXPECT_EQ(aucBytes[1], 0x02u);
    x.SetAll(true);
    EXPECT_EQ(aucBytes[2], 0xFFu); // live bits 16..19 set, unused high bits kept
    {
        u8 aucOther[3] = {};
        ReportCapture xReports;
        // A second Wrap is reported but still takes effect. From here x points at aucOther, so it
        // must not be used after this block.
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
    // Assignment copies bits into the wrapped memory and does not redirect the view. Of 35 bits,
    // three lie in word 1: the low bits 101 of the source replace 111, giving 0xFFFFFFFD.
    xTarget = xSource;
    EXPECT_EQ(auWords[0], 0xCAFEF00Du);
    EXPECT_EQ(auWords[1], 0xFFFFFFFDu); // three live bits copied, the rest kept
    ReportCapture xReports;
    // A wrapper cannot grow the caller's memory, so 20 bits assigned to 35 must be reported and
    // nothing copied.
    xTarget = xSmall;
    EXPECT_THAT(xReports.Take(), HasSubstr("Only copy between equal size is supported"));
    EXPECT_EQ(auWords[0], 0xCAFEF00Du);
}

TEST(CollectionBitSet, FourWrappedBitsLeaveTheRestOfTheirByte)
{
    u8 uFlags = 255;
    Kelto_Collection_BitSet_Wrapper<u8> xBitSet(&uFlags, 4);
    // Only the low four bits belong to the set, so 0xFF becomes 0xF0, which is 240.
    xBitSet.SetAll(false);
    EXPECT_EQ(uFlags, 240u);
    u8 uFlags2 = 238;
    Kelto_Collection_BitSet_Wrapper<u8> xBitSet2(&uFlags2, 4);
    // 238 is 0xEE; its low half takes the zeros of the source while its own high half stays,
    // giving 0xE0, or 224. The two bytes still compare equal because only their unused halves
    // differ.
    xBitSet2 = xBitSet;
    EXPECT_EQ(uFlags2, 224u);
    EXPECT_TRUE(xBitSet == xBitSet2);
    // Writing the variable directly is visible through the wrapper, which keeps no copy. Bits 0
    // and 2 then give 1 + 4 = 5.
    uFlags = 0;
    xBitSet[0] = true;
    xBitSet[2] = true;
    EXPECT_EQ(uFlags, 5u);
}

TEST(CollectionBitSet, WrappedCopyTakesOnlyTheLiveBits)
{
    // In the ten-bit row, byte 1 keeps the upper six bits of 0xA8 and takes 11 from the source,
    // giving 0xAB, while byte 2 lies outside the set and keeps 0x77.
    const struct
    {
        u32 uBits;
        u8 aucSource[3];
        u8 aucTarget[3];
        u8 aucExpected[3];
    } axCases[] = {
        // Ten bits: the first byte whole, the low two bits of the second.
        {10, {0xFF, 0xFF, 0x00}, {0x00, 0xA8, 0x77}, {0xFF, 0xAB, 0x77}},
        {4, {0xF0, 0x00, 0x00}, {238, 0x00, 0x00}, {224, 0x00, 0x00}},
        // Whole bytes are copied whole.
        {16, {0x12, 0x34, 0x56}, {0x00, 0x00, 0x99}, {0x12, 0x34, 0x99}},
        // No storage units: nothing is touched.
        {0, {0x12, 0x34, 0x56}, {0xAB, 0xCD, 0xEF}, {0xAB, 0xCD, 0xEF}},
    };
    for (const auto& c : axCases)
    {
        // The rows are const and a wrapper writes through its pointer, so each case works on local
        // copies.
        u8 aucSource[3], aucTarget[3];
        std::memcpy(aucSource, c.aucSource, 3);
        std::memcpy(aucTarget, c.aucTarget, 3);
        Kelto_Collection_BitSet_Wrapper<u8> xSource(aucSource, c.uBits), xTarget(aucTarget, c.uBits);
        ReportCapture xReports;
        xTarget = xSource;
        EXPECT_EQ(xReports.Take(), "") << c.uBits;
        for (u32 u = 0; u < 3; ++u)
            EXPECT_EQ(aucTarget[u], c.aucExpected[u]) << c.uBits << " bits, byte " << u;
        EXPECT_EQ(std::memcmp(aucSource, c.aucSource, 3), 0);
    }

    u32 uWord = 0x1234u;
    u32 uOtherWord = 0xCAFEF00Du;
    // With exactly 32 bits there is no partial word, and the whole of it must be copied.
    Kelto_Collection_BitSet_Wrapper<u32> xWord(&uWord, 32), xOtherWord(&uOtherWord, 32);
    xWord = xOtherWord;
    EXPECT_EQ(uWord, 0xCAFEF00Du);

    u8 aucSixteen[2] = {0x0F, 0xF0};
    u8 aucTwentyFour[3] = {0x11, 0x22, 0x33};
    Kelto_Collection_BitSet_Wrapper<u8> xSixteen(aucSixteen, 16), xTwentyFour(aucTwentyFour, 24);
    ReportCapture xReports;
    // Both sizes are whole bytes, but 16 and 24 still differ, so not even the bytes they have in
    // common may be copied.
    xTwentyFour = xSixteen;
    const std::string sReports = xReports.Take();
    EXPECT_THAT(sReports, HasSubstr("Only copy between equal size is supported"));
    EXPECT_THAT(sReports, HasSubstr("m_uCapacity == xOther.m_uCapacity"));
    EXPECT_EQ(aucTwentyFour[0], 0x11u);
    EXPECT_EQ(aucTwentyFour[1], 0x22u);
    EXPECT_EQ(aucTwentyFour[2], 0x33u);
}

namespace
{
// The set bits of a set, lowest first.
template <class TSet> std::vector<u32> SetBits(const TSet& xSet)
{
    std::vector<u32> xBits;
    // Stopping at GetSize keeps Get within range and leaves unused bits out of the list.
    for (u32 u = 0; u < xSet.GetSize(); ++u)
        if (xSet.Get(u))
            xBits.push_back(u);
    return xBits;
}

// Takes its set by value because it clears and refills it for each case. The set must hold exactly
// 50 bits, since the checks at the end rely on 49 being the last one.
template <class TSet> void CheckShiftsAcrossTheWordBoundary(TSet xSet)
{
    const struct
    {
        u32 uShift;
        u32 uLow;
        // The high index is the low one plus the shift. The first four rows cross from word 0 to
        // word 1; the last two stay within one word.
        u32 uHigh;
    } axCases[] = {{1, 31, 32}, {3, 29, 32}, {5, 30, 35}, {15, 20, 35}, {15, 34, 49}, {1, 0, 1}};
    for (const auto& c : axCases)
    {
        xSet.SetAll(false);
        xSet[c.uLow] = true;
        const TSet xUp = xSet << c.uShift;
        EXPECT_EQ(SetBits(xUp), std::vector<u32>{c.uHigh}) << c.uShift << " up from " << c.uLow;
        EXPECT_EQ(SetBits(xSet), std::vector<u32>{c.uLow}) << "the operand is left alone";
        const TSet xDown = xUp >> c.uShift;
        EXPECT_EQ(SetBits(xDown), std::vector<u32>{c.uLow}) << c.uShift << " down from " << c.uHigh;

        // The in-place operators must agree with the ones that return a new set, in both
        // directions.
        TSet xInPlace(xSet);
        xInPlace <<= c.uShift;
        EXPECT_TRUE(xInPlace == xUp);
        xInPlace >>= c.uShift;
        EXPECT_TRUE(xInPlace == xSet);
    }
    // Bits leave at the ends.
    xSet.SetAll(false);
    xSet[49] = true;
    xSet[0] = true;
    // Going up, 49 would become 50 and is dropped while 0 becomes 1; going down, 0 is dropped and
    // 49 becomes 48.
    EXPECT_EQ(SetBits(xSet << 1), std::vector<u32>{1});
    EXPECT_EQ(SetBits(xSet >> 1), std::vector<u32>{48});
}
} // namespace

TEST(CollectionBitSet, ShiftsAcrossTheWordBoundary)
{
    CheckShiftsAcrossTheWordBoundary(Kelto_Collection_BitSet_Fixed<50>());
    CheckShiftsAcrossTheWordBoundary(Kelto_Collection_BitSet_Dynamic(50));
}

TEST(CollectionBitSet, ShiftsByAWordOrMoreLeaveTheSetAsItIs)
{
    Kelto_Collection_BitSet_Fixed<128> xSet;
    for (u32 uBit : {0u, 31u, 32u, 77u, 127u})
        xSet[uBit] = true;
    const std::vector<u32> xBefore = SetBits(xSet);
    // Counts of a full word or more are ignored, neither clearing the set nor moving whole words.
    // Reducing them modulo 32 would fail here, as 33 would then act like 1.
    for (u32 uShift : {0u, 32u, 33u, 64u, 100u, 0xFFFFFFFFu})
    {
        EXPECT_EQ(SetBits(xSet << uShift), xBefore) << uShift;
        EXPECT_EQ(SetBits(xSet >> uShift), xBefore) << uShift;
        xSet <<= uShift;
        xSet >>= uShift;
        EXPECT_EQ(SetBits(xSet), xBefore) << uShift;
    }

    u8 aucBytes[2] = {0x81, 0x01};
    Kelto_Collection_BitSet_Wrapper<u8> xBytes(aucBytes, 16);
    // The limit follows the word type: over bytes, a shift by 8 already does nothing.
    xBytes <<= 8;
    xBytes >>= 8;
    EXPECT_EQ(aucBytes[0], 0x81u);
    EXPECT_EQ(aucBytes[1], 0x01u);
}

TEST(CollectionBitSet, InversionFlipsEveryStoredBit)
{
    Kelto_Collection_BitSet_Fixed<8> xEight;
    // The set has eight bits but its word stores 32. Invert flips all of them, while SetBits still
    // sees only indices 0 to 7.
    xEight.Invert();
    EXPECT_EQ(xEight.GetWords()[0], 0xFFFFFFFFu);
    EXPECT_EQ(SetBits(xEight), (std::vector<u32>{0, 1, 2, 3, 4, 5, 6, 7}));
    xEight.Invert();
    EXPECT_EQ(xEight.GetWords()[0], 0u);

    // The complement differs from the high half only in the unused bits, which do not count.
    Kelto_Collection_BitSet_Fixed<8> xLow, xHigh;
    for (u32 u = 0; u < 4; ++u)
    {
        xLow[u] = true;
        xHigh[u + 4] = true;
    }
    const Kelto_Collection_BitSet_Fixed<8> xComplement = ~xLow;
    EXPECT_EQ(xComplement.GetWords()[0], 0xFFFFFFF0u);
    EXPECT_EQ(xLow.GetWords()[0], 0x0000000Fu);
    EXPECT_TRUE(xComplement == xHigh);
}

// The unused bits of an inverted set stay out of it when it moves right.
TEST(CollectionBitSet, RightShiftReadsTheUnusedBitsAsZero)
{
    const struct
    {
        u32 uShift;
        std::vector<u32> xExpected;
    } axCases[] = {{4, {0, 1, 2, 3}}, {1, {3, 4, 5, 6}}, {7, {0}}};
    // Shift 7 brings only bit 7 down to 0. If the unused ones were read, shift 1 would pull bit 8
    // into bit 7 and the list would gain a 7.
    for (const auto& c : axCases)
    {
        Kelto_Collection_BitSet_Fixed<8> xLow;
        for (u32 u = 0; u < 4; ++u)
            xLow[u] = true;
        Kelto_Collection_BitSet_Fixed<8> xSet = ~xLow; // bits 4 to 7, and 8 to 31 of the word
        xSet >>= c.uShift;
        EXPECT_EQ(SetBits(xSet), c.xExpected) << c.uShift;
        EXPECT_EQ(xSet.GetWords()[0] & 0xFFFFFF00u, 0xFFFFFF00u) << "the unused bits are kept";
    }

    // Across words: the second word's unused bits do not reach bit 39 or carry into word 0.
    Kelto_Collection_BitSet_Dynamic xForty(40);
    xForty.Invert();
    xForty.Set(32, false);
    // Bit 31 receives the cleared bit 32, bit 38 receives 39, and bit 39 must receive zero
    // although the inverted word holds a one above it.
    xForty >>= 1;
    EXPECT_FALSE(xForty.Get(39));
    EXPECT_TRUE(xForty.Get(38));
    EXPECT_FALSE(xForty.Get(31));
    EXPECT_TRUE(xForty.Get(30));
    // After the shift only 31 and 39 are clear, so the complement holds just those two, and eight
    // steps down they become 23 and 31.
    EXPECT_EQ(SetBits(~xForty >> 8), (std::vector<u32>{23, 31}));
}

TEST(CollectionBitSet, DynamicSetsGrowKeepingTheirBitsAndAreDestroyed)
{
    Kelto_Collection_BitSet_Dynamic xSet(4);
    xSet[0] = true;
    xSet[2] = true;
    xSet[3] = true;
    xSet <<= 1; // bit 3 moves into the word's unused bits
    EXPECT_EQ(SetBits(xSet), (std::vector<u32>{1, 3}));
    // Growth makes the bit that was shifted to index 4 live, so Resize has to clear leftovers in
    // the old last word as well as the new words.
    EXPECT_TRUE(xSet.Resize(100));
    EXPECT_EQ(xSet.GetSize(), 100u);
    EXPECT_EQ(xSet.GetNumWords(), 4u);
    EXPECT_EQ(SetBits(xSet), (std::vector<u32>{1, 3})) << "the added bits start clear";
    EXPECT_TRUE(xSet.Resize(20));
    EXPECT_EQ(xSet.GetSize(), 100u);
    xSet.Destroy();
    EXPECT_EQ(xSet.GetSize(), 0u);
    EXPECT_EQ(xSet.GetNumWords(), 0u);
    EXPECT_EQ(xSet.GetWords(), nullptr);

    // A 128-bit set assigned onto one built with 32 bits.
    Kelto_Collection_BitSet_Dynamic xLarge(128), xSmall(32);
    for (u32 uBit : {5u, 50u, 78u, 113u})
        xLarge[uBit] = true;
    xSmall[7] = true;
    // Assignment must take over the size of 128; copying into the single word of the target would
    // lose bits 50, 78 and 113.
    xSmall = xLarge;
    EXPECT_EQ(xSmall.GetSize(), 128u);
    EXPECT_TRUE(xSmall == xLarge);
    // The two sets must own separate storage, so a change to the source makes them differ.
    xLarge[60] = true;
    EXPECT_TRUE(xSmall != xLarge);
}

TEST(CollectionBitSet, FreeOperatorsCombineCopies)
{
    Kelto_Collection_BitSet_Fixed<128> xLeft, xRight;
    for (u32 uBit : {1u, 65u, 127u})
        xLeft[uBit] = true;
    for (u32 uBit : {65u, 100u})
        xRight[uBit] = true;
    const std::vector<u32> xLeftBits = SetBits(xLeft), xRightBits = SetBits(xRight);
    // Bit 65 is the only one in both sets, so AND keeps it alone and XOR drops it.
    EXPECT_EQ(SetBits(xLeft & xRight), (std::vector<u32>{65}));
    EXPECT_EQ(SetBits(xLeft | xRight), (std::vector<u32>{1, 65, 100, 127}));
    EXPECT_EQ(SetBits(xLeft ^ xRight), (std::vector<u32>{1, 100, 127}));
    // The operators return new sets, so both operands must still match the lists saved before.
    EXPECT_EQ(SetBits(xLeft), xLeftBits);
    EXPECT_EQ(SetBits(xRight), xRightBits);

    Kelto_Collection_BitSet_Dynamic xDynamic(40);
    xDynamic[39] = true;
    // The complement of a dynamic set needs words of its own at the same size; sharing them would
    // also flip xDynamic.
    const Kelto_Collection_BitSet_Dynamic xFlipped = ~xDynamic;
    EXPECT_EQ(xFlipped.GetSize(), 40u);
    EXPECT_FALSE(xFlipped.Get(39));
    EXPECT_TRUE(xFlipped.Get(38));
    EXPECT_EQ(SetBits(xDynamic), std::vector<u32>{39});
}
