// The collection checks. Included at namespace scope after kelto_unittest.h,
// kelto_mem.h, kelto_chunk_memory_stream.h and the collection headers they
// use (array wrapper, bit set, ring buffer, serialisation), by the program and
// by GoogleTests that run the same checks against a broken variant.

KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Collections_ArrayWrapper, "Collections: ArrayWrapper");

inline void Kelto_UnitTest_Collections_ArrayWrapper::Run()
{
    Kelto_Collection_ArrayWrapper<int, 4> xWrapper1;
    xWrapper1[0] = 10;
    xWrapper1[1] = 16;
    xWrapper1[2] = 32;
    xWrapper1[3] = 64;
    KELTO_CHECK_EQUAL(4, xWrapper1.GetSize());
    for (int iPass = 0; iPass < 2; ++iPass)
    {
        KELTO_CHECK_EQUAL(64, xWrapper1[3]);
        KELTO_CHECK_EQUAL(32, xWrapper1[2]);
        KELTO_CHECK_EQUAL(16, xWrapper1[1]);
        KELTO_CHECK_EQUAL(10, xWrapper1[0]);
    }
    const int iElement = xWrapper1[3];
    KELTO_CHECK_EQUAL(64, iElement);

    Kelto_Collection_ArrayWrapper<int, 4> xWrapper2(xWrapper1);
    Kelto_Collection_ArrayWrapper<int, 4> xWrapper3;
    xWrapper3 = xWrapper2;
    KELTO_CHECK_EQUAL(4, xWrapper3.GetSize());
    KELTO_CHECK_EQUAL(64, xWrapper3[3]);
    KELTO_CHECK_EQUAL(32, xWrapper3[2]);
    KELTO_CHECK_EQUAL(16, xWrapper3[1]);
    KELTO_CHECK_EQUAL(10, xWrapper3[0]);

    // Both streams work on one buffer: the second reads what the first wrote.
    u8 aucBuffer[1024] = {};
    Kelto_Chunk_Memory_Stream xStream1(sizeof(aucBuffer), static_cast<void*>(aucBuffer));
    Kelto_Chunk_Memory_Stream xStream2(sizeof(aucBuffer), static_cast<void*>(aucBuffer));
    Kelto_CollectionHelper::StreamFunctor<int> xWriter(xStream1);
    Kelto_CollectionHelper::WriteToChunkStream(xWrapper1, xWriter);
    Kelto_CollectionHelper::StreamFunctor<int> xReader(xStream2);
    Kelto_CollectionHelper::ReadFromChunkStream(xWrapper2, xReader);

    Kelto_Collection_ArrayWrapper<int, 4>::Iterator xIterator1 = xWrapper1.GetBegin();
    Kelto_Collection_ArrayWrapper<int, 4>::Iterator xIterator2 = xWrapper2.GetBegin();
    for (; xIterator1.IsValid() && xIterator2.IsValid(); ++xIterator1, ++xIterator2)
        KELTO_CHECK(*xIterator1.GetData() == *xIterator2.GetData());
    KELTO_CHECK(xIterator1.IsDone() == xIterator2.IsDone());
}

// ---------------------------------------------------------------------------
// The flag arrays: one script for the bit sets of each storage kind. The steps
// that every kind runs alike are shared; each test builds the sets it hands them.

class Kelto_UnitTest_FlagArray : public Kelto_UnitTest
{
public:
    Kelto_UnitTest_FlagArray(const char* szName, Kelto_UnitTestRegistry& xRegistry) : Kelto_UnitTest(szName, xRegistry)
    {
    }

protected:
    typedef Kelto_Collection_BitSet_Base<Kelto_BitSet_FixedMemoryPolicy<41>> FortyOneBits;

    // A set that owns its words, all clear: fixed sets know their size, dynamic ones are told it.
    template <class TSet> static TSet MakeSet(u32 uBits)
    {
        if constexpr (requires { TSet(0u, nullptr); })
            return TSet(uBits, nullptr);
        else
            return TSet();
    }

    // 128-bit sets; bit 65 lies in the third word.
    template <class TSet> void CheckCombiningMembers(TSet& xBitSetMOper_TRUE, TSet& xBitSetMOper_TEST)
    {
        xBitSetMOper_TRUE.SetAll(true);
        xBitSetMOper_TEST.SetAll(false);
        xBitSetMOper_TEST[65] = true;
        xBitSetMOper_TEST ^= xBitSetMOper_TRUE;
        KELTO_CHECK_EQUAL(false, xBitSetMOper_TEST[65]);

        xBitSetMOper_TEST.SetAll(false);
        xBitSetMOper_TEST[65] = true;
        xBitSetMOper_TEST &= xBitSetMOper_TRUE;
        KELTO_CHECK_EQUAL(true, xBitSetMOper_TEST[65]);

        xBitSetMOper_TEST.SetAll(false);
        xBitSetMOper_TEST[65] = true;
        xBitSetMOper_TEST |= xBitSetMOper_TRUE;
        KELTO_CHECK_EQUAL(true, xBitSetMOper_TEST[65]);

        xBitSetMOper_TEST.SetAll(false);
        xBitSetMOper_TEST |= xBitSetMOper_TRUE;
        KELTO_CHECK_EQUAL(true, xBitSetMOper_TEST[65]);
    }

    // A clear 40-bit set; then a fixed 41-bit one whose bits reach its last index.
    template <class TSet> void CheckLeftShifts(TSet& xBitSetLS_1)
    {
        xBitSetLS_1[30] = true;
        KELTO_CHECK_EQUAL(true, xBitSetLS_1[30]);
        xBitSetLS_1 <<= 1;
        KELTO_CHECK_EQUAL(false, xBitSetLS_1[30]);
        KELTO_CHECK_EQUAL(true, xBitSetLS_1[31]);
        xBitSetLS_1 <<= 1;
        KELTO_CHECK_EQUAL(false, xBitSetLS_1[31]);
        KELTO_CHECK_EQUAL(true, xBitSetLS_1[32]);
        xBitSetLS_1 <<= 1;
        KELTO_CHECK_EQUAL(false, xBitSetLS_1[32]);
        KELTO_CHECK_EQUAL(true, xBitSetLS_1[33]);

        FortyOneBits xBitSetLS_2;
        xBitSetLS_2.SetAll(false);
        xBitSetLS_2[29] = true;
        xBitSetLS_2[31] = true;
        KELTO_CHECK_EQUAL(true, xBitSetLS_2[29]);
        KELTO_CHECK_EQUAL(false, xBitSetLS_2[30]);
        KELTO_CHECK_EQUAL(true, xBitSetLS_2[31]);
        xBitSetLS_2 <<= 1;
        KELTO_CHECK_EQUAL(false, xBitSetLS_2[29]);
        KELTO_CHECK_EQUAL(true, xBitSetLS_2[30]);
        KELTO_CHECK_EQUAL(false, xBitSetLS_2[31]);
        KELTO_CHECK_EQUAL(true, xBitSetLS_2[32]);
        xBitSetLS_2 <<= 3;
        KELTO_CHECK_EQUAL(false, xBitSetLS_2[30]);
        KELTO_CHECK_EQUAL(false, xBitSetLS_2[31]);
        KELTO_CHECK_EQUAL(false, xBitSetLS_2[32]);
        KELTO_CHECK_EQUAL(true, xBitSetLS_2[33]);
        KELTO_CHECK_EQUAL(false, xBitSetLS_2[34]);
        KELTO_CHECK_EQUAL(true, xBitSetLS_2[35]);
        xBitSetLS_2 <<= 5;
        KELTO_CHECK_EQUAL(false, xBitSetLS_2[33]);
        KELTO_CHECK_EQUAL(false, xBitSetLS_2[34]);
        KELTO_CHECK_EQUAL(false, xBitSetLS_2[35]);
        KELTO_CHECK_EQUAL(true, xBitSetLS_2[38]);
        KELTO_CHECK_EQUAL(false, xBitSetLS_2[39]);
        KELTO_CHECK_EQUAL(true, xBitSetLS_2[40]);
    }

    template <class TSet> void CheckRightShifts(TSet& xBitSetRS_1)
    {
        xBitSetRS_1[33] = true;
        KELTO_CHECK_EQUAL(true, xBitSetRS_1[33]);
        xBitSetRS_1 >>= 1;
        KELTO_CHECK_EQUAL(false, xBitSetRS_1[33]);
        KELTO_CHECK_EQUAL(true, xBitSetRS_1[32]);
        xBitSetRS_1 >>= 1;
        KELTO_CHECK_EQUAL(false, xBitSetRS_1[32]);
        KELTO_CHECK_EQUAL(true, xBitSetRS_1[31]);
        xBitSetRS_1 >>= 1;
        KELTO_CHECK_EQUAL(false, xBitSetRS_1[31]);
        KELTO_CHECK_EQUAL(true, xBitSetRS_1[30]);

        FortyOneBits xBitSetRS_2;
        xBitSetRS_2.SetAll(false);
        xBitSetRS_2[40] = true;
        xBitSetRS_2[38] = true;
        KELTO_CHECK_EQUAL(true, xBitSetRS_2[40]);
        KELTO_CHECK_EQUAL(false, xBitSetRS_2[39]);
        KELTO_CHECK_EQUAL(true, xBitSetRS_2[38]);
        xBitSetRS_2 >>= 1;
        KELTO_CHECK_EQUAL(false, xBitSetRS_2[40]);
        KELTO_CHECK_EQUAL(true, xBitSetRS_2[39]);
        KELTO_CHECK_EQUAL(false, xBitSetRS_2[38]);
        KELTO_CHECK_EQUAL(true, xBitSetRS_2[37]);
        xBitSetRS_2 >>= 3;
        KELTO_CHECK_EQUAL(false, xBitSetRS_2[39]);
        KELTO_CHECK_EQUAL(false, xBitSetRS_2[38]);
        KELTO_CHECK_EQUAL(false, xBitSetRS_2[37]);
        KELTO_CHECK_EQUAL(true, xBitSetRS_2[36]);
        KELTO_CHECK_EQUAL(false, xBitSetRS_2[35]);
        KELTO_CHECK_EQUAL(true, xBitSetRS_2[34]);
        xBitSetRS_2 >>= 5;
        KELTO_CHECK_EQUAL(false, xBitSetRS_2[36]);
        KELTO_CHECK_EQUAL(false, xBitSetRS_2[35]);
        KELTO_CHECK_EQUAL(false, xBitSetRS_2[34]);
        KELTO_CHECK_EQUAL(true, xBitSetRS_2[31]);
        KELTO_CHECK_EQUAL(false, xBitSetRS_2[30]);
        KELTO_CHECK_EQUAL(true, xBitSetRS_2[29]);
    }

    // 128-bit sets; the free operators leave their operands alone.
    template <class TSet>
    void CheckCombiningOperators(TSet& xBitSetGOper_TRUE, TSet& xBitSetGOper_TEST, TSet& xBitSetGOper_RESULT)
    {
        xBitSetGOper_TRUE.SetAll(true);

        xBitSetGOper_TEST.SetAll(false);
        xBitSetGOper_TEST[65] = true;
        xBitSetGOper_RESULT.SetAll(false);
        xBitSetGOper_RESULT = xBitSetGOper_TEST ^ xBitSetGOper_TRUE;
        KELTO_CHECK_EQUAL(false, xBitSetGOper_RESULT[65]);

        xBitSetGOper_TEST.SetAll(false);
        xBitSetGOper_TEST[65] = true;
        xBitSetGOper_RESULT.SetAll(false);
        xBitSetGOper_RESULT = xBitSetGOper_TEST & xBitSetGOper_TRUE;
        KELTO_CHECK_EQUAL(true, xBitSetGOper_RESULT[65]);

        xBitSetGOper_TEST.SetAll(false);
        xBitSetGOper_TEST[65] = true;
        xBitSetGOper_RESULT.SetAll(false);
        xBitSetGOper_RESULT = xBitSetGOper_TEST | xBitSetGOper_TRUE;
        KELTO_CHECK_EQUAL(true, xBitSetGOper_RESULT[65]);

        xBitSetGOper_TEST.SetAll(false);
        xBitSetGOper_RESULT.SetAll(false);
        xBitSetGOper_RESULT = xBitSetGOper_TEST | xBitSetGOper_TRUE;
        KELTO_CHECK_EQUAL(true, xBitSetGOper_RESULT[65]);
    }

    // Two sets with the same bits, until one more bit is set in the first.
    template <class TSet> void CheckEqualUntilChanged(TSet& xSet, const TSet& xCopy, u32 uChangedBit)
    {
        KELTO_CHECK_EQUAL(true, xSet == xCopy);
        KELTO_CHECK_EQUAL(false, xSet != xCopy);
        xSet[uChangedBit] = true;
        KELTO_CHECK_EQUAL(true, xSet != xCopy);
    }

    // The complement of the low half is the high half, whatever the unused bits hold.
    template <class TSet8, class TSet40> void CheckComplement()
    {
        TSet8 xBitSetGOper1 = MakeSet<TSet8>(8);
        TSet8 xBitSetGOper2 = MakeSet<TSet8>(8);
        TSet8 xBitSetGOper3 = MakeSet<TSet8>(8);
        // One statement per bit: g++ 12.2 at -O2 folds this check to a failure
        // when both halves are set in loops (its early range pass gets the
        // second loop wrong), though the words hold the right bits.
        xBitSetGOper1[0] = true;
        xBitSetGOper1[1] = true;
        xBitSetGOper1[2] = true;
        xBitSetGOper1[3] = true;
        xBitSetGOper2[4] = true;
        xBitSetGOper2[5] = true;
        xBitSetGOper2[6] = true;
        xBitSetGOper2[7] = true;
        xBitSetGOper3 = ~xBitSetGOper1;
        KELTO_CHECK_EQUAL(true, xBitSetGOper3 == xBitSetGOper2);

        TSet40 xBitSetGOper4 = MakeSet<TSet40>(40);
        TSet40 xBitSetGOper5 = MakeSet<TSet40>(40);
        TSet40 xBitSetGOper6 = MakeSet<TSet40>(40);
        for (u32 u = 0; u < 20; ++u)
            xBitSetGOper4[u] = true;
        for (u32 u = 20; u < 40; ++u)
            xBitSetGOper5[u] = true;
        xBitSetGOper6 = ~xBitSetGOper4;
        KELTO_CHECK_EQUAL(true, xBitSetGOper6 == xBitSetGOper5);
    }

    // 50-bit sets shifted by the free operators across the word boundary.
    template <class TSet> void CheckFreeShifts()
    {
        static const u32 auShifts[] = {1, 5, 15};

        TSet xBitSetLS_Original = MakeSet<TSet>(50);
        xBitSetLS_Original[29] = true;
        xBitSetLS_Original[31] = true;
        TSet xBitSetLS_1(xBitSetLS_Original);
        TSet xBitSetLS_2 = MakeSet<TSet>(50);
        xBitSetLS_2.SetAll(false);
        for (u32 uShift : auShifts)
        {
            xBitSetLS_2 = xBitSetLS_1 << uShift;
            KELTO_CHECK_EQUAL(true, xBitSetLS_1 == xBitSetLS_Original);
            KELTO_CHECK_EQUAL(true, xBitSetLS_2[29 + uShift]);
            KELTO_CHECK_EQUAL(false, xBitSetLS_2[30 + uShift]);
            KELTO_CHECK_EQUAL(true, xBitSetLS_2[31 + uShift]);
        }

        TSet xBitSetRS_Original = MakeSet<TSet>(50);
        xBitSetRS_Original[45] = true;
        xBitSetRS_Original[43] = true;
        TSet xBitSetRS_1(xBitSetRS_Original);
        TSet xBitSetRS_2 = MakeSet<TSet>(50);
        xBitSetRS_2.SetAll(false);
        for (u32 uShift : auShifts)
        {
            xBitSetRS_2 = xBitSetRS_1 >> uShift;
            KELTO_CHECK_EQUAL(true, xBitSetRS_1 == xBitSetRS_Original);
            KELTO_CHECK_EQUAL(true, xBitSetRS_2[45 - uShift]);
            KELTO_CHECK_EQUAL(false, xBitSetRS_2[44 - uShift]);
            KELTO_CHECK_EQUAL(true, xBitSetRS_2[43 - uShift]);
        }
    }
};

KELTO_UNITTEST_DECLARE_FROM(Kelto_UnitTest_Collections_FlagArray, Kelto_UnitTest_FlagArray, "Collections: FlagArray");

inline void Kelto_UnitTest_Collections_FlagArray::Run()
{
    typedef Kelto_Collection_BitSet_Base<Kelto_BitSet_FixedMemoryPolicy<4>> FourBits;
    typedef Kelto_Collection_BitSet_Base<Kelto_BitSet_FixedMemoryPolicy<8>> EightBits;
    typedef Kelto_Collection_BitSet_Base<Kelto_BitSet_FixedMemoryPolicy<24>> TwentyFourBits;
    typedef Kelto_Collection_BitSet_Base<Kelto_BitSet_FixedMemoryPolicy<40>> FortyBits;
    typedef Kelto_Collection_BitSet_Base<Kelto_BitSet_FixedMemoryPolicy<50>> FiftyBits;
    typedef Kelto_Collection_BitSet_Base<Kelto_BitSet_FixedMemoryPolicy<128>> OneTwentyEightBits;

    {
        FourBits xBitSet;
        xBitSet[0] = true;
        xBitSet[1] = false;
        xBitSet[2] = true;
        xBitSet[3] = false;
        KELTO_CHECK_EQUAL(4, xBitSet.GetSize());
        for (int iPass = 0; iPass < 2; ++iPass)
        {
            KELTO_CHECK_EQUAL(false, xBitSet[3]);
            KELTO_CHECK_EQUAL(true, xBitSet[2]);
            KELTO_CHECK_EQUAL(false, xBitSet[1]);
            KELTO_CHECK_EQUAL(true, xBitSet[0]);
        }
        const bool bBit = xBitSet[2];
        KELTO_CHECK_EQUAL(true, bBit);

        FourBits xBitSet2(xBitSet);
        FourBits xBitSet3;
        xBitSet3 = xBitSet2;
        KELTO_CHECK_EQUAL(4, xBitSet3.GetSize());
        KELTO_CHECK_EQUAL(false, xBitSet3[3]);
        KELTO_CHECK_EQUAL(true, xBitSet3[2]);
        KELTO_CHECK_EQUAL(false, xBitSet3[1]);
        KELTO_CHECK_EQUAL(true, xBitSet3[0]);
    }
    {
        OneTwentyEightBits xBitSet;
        xBitSet[31] = true;
        KELTO_CHECK_EQUAL(128, xBitSet.GetSize());
        KELTO_CHECK_EQUAL(true, xBitSet[31]);
        KELTO_CHECK_EQUAL(false, xBitSet[30]);
        KELTO_CHECK_EQUAL(false, xBitSet[32]);
        const bool bBit31 = xBitSet[31];
        KELTO_CHECK_EQUAL(true, bBit31);

        OneTwentyEightBits xBitSet2;
        xBitSet2[32] = true;
        KELTO_CHECK_EQUAL(128, xBitSet2.GetSize());
        KELTO_CHECK_EQUAL(true, xBitSet2[32]);
        KELTO_CHECK_EQUAL(false, xBitSet2[31]);
        KELTO_CHECK_EQUAL(false, xBitSet2[33]);
        const bool bBit32 = xBitSet2[32];
        KELTO_CHECK_EQUAL(true, bBit32);

        OneTwentyEightBits xBitSet3(xBitSet);
        OneTwentyEightBits xBitSet4;
        xBitSet4 = xBitSet3;
        KELTO_CHECK_EQUAL(128, xBitSet4.GetSize());
        KELTO_CHECK_EQUAL(true, xBitSet4[31]);
        KELTO_CHECK_EQUAL(false, xBitSet4[30]);
        KELTO_CHECK_EQUAL(false, xBitSet4[32]);
        xBitSet4.SetAll(true);
        KELTO_CHECK_EQUAL(128, xBitSet4.GetSize());
        KELTO_CHECK_EQUAL(true, xBitSet4[31]);
        KELTO_CHECK_EQUAL(true, xBitSet4[30]);
        KELTO_CHECK_EQUAL(true, xBitSet4[32]);
        xBitSet4.SetAll(false);
        KELTO_CHECK_EQUAL(128, xBitSet4.GetSize());
        KELTO_CHECK_EQUAL(false, xBitSet4[31]);
        KELTO_CHECK_EQUAL(false, xBitSet4[30]);
        KELTO_CHECK_EQUAL(false, xBitSet4[32]);
    }
    {
        OneTwentyEightBits xBitSetMOper_TRUE;
        OneTwentyEightBits xBitSetMOper_TEST;
        CheckCombiningMembers(xBitSetMOper_TRUE, xBitSetMOper_TEST);
        {
            FortyBits xBitSetLS_1;
            xBitSetLS_1.SetAll(false);
            CheckLeftShifts(xBitSetLS_1);
        }
        FortyBits xBitSetRS_1;
        xBitSetRS_1.SetAll(false);
        CheckRightShifts(xBitSetRS_1);
    }
    OneTwentyEightBits xBitSetGOper_TRUE;
    OneTwentyEightBits xBitSetGOper_TEST;
    OneTwentyEightBits xBitSetGOper_RESULT;
    CheckCombiningOperators(xBitSetGOper_TRUE, xBitSetGOper_TEST, xBitSetGOper_RESULT);
    {
        TwentyFourBits xBitSetGOper;
        xBitSetGOper[2] = true;
        xBitSetGOper[6] = true;
        xBitSetGOper[13] = true;
        xBitSetGOper[21] = true;
        TwentyFourBits xBitSetGOper2(xBitSetGOper);
        CheckEqualUntilChanged(xBitSetGOper, xBitSetGOper2, 10);

        OneTwentyEightBits xBitSetGOperLarge;
        xBitSetGOperLarge[5] = true;
        xBitSetGOperLarge[50] = true;
        xBitSetGOperLarge[78] = true;
        xBitSetGOperLarge[113] = true;
        OneTwentyEightBits xBitSetGOperLarge2(xBitSetGOperLarge);
        CheckEqualUntilChanged(xBitSetGOperLarge, xBitSetGOperLarge2, 60);
    }
    CheckComplement<EightBits, FortyBits>();
    CheckFreeShifts<FiftyBits>();
}

KELTO_UNITTEST_DECLARE_FROM(Kelto_UnitTest_Collections_DynamicFlagArray, Kelto_UnitTest_FlagArray,
                            "Collections: DynamicFlagArray");

inline void Kelto_UnitTest_Collections_DynamicFlagArray::Run()
{
    typedef Kelto_Collection_BitSet_Base<Kelto_BitSet_DynamicMemoryPolicy> DynamicBits;

    {
        DynamicBits xBitSet(4, nullptr);
        xBitSet[0] = true;
        xBitSet[1] = false;
        xBitSet[2] = true;
        xBitSet[3] = false;
        KELTO_CHECK_EQUAL(4, xBitSet.GetSize());
        for (int iPass = 0; iPass < 2; ++iPass)
        {
            KELTO_CHECK_EQUAL(false, xBitSet[3]);
            KELTO_CHECK_EQUAL(true, xBitSet[2]);
            KELTO_CHECK_EQUAL(false, xBitSet[1]);
            KELTO_CHECK_EQUAL(true, xBitSet[0]);
        }
        const bool bBit = xBitSet[2];
        KELTO_CHECK_EQUAL(true, bBit);

        DynamicBits xBitSet2(xBitSet);
        DynamicBits xBitSet3(0, nullptr);
        xBitSet3 = xBitSet2;
        KELTO_CHECK_EQUAL(4, xBitSet3.GetSize());
        KELTO_CHECK_EQUAL(false, xBitSet3[3]);
        KELTO_CHECK_EQUAL(true, xBitSet3[2]);
        KELTO_CHECK_EQUAL(false, xBitSet3[1]);
        KELTO_CHECK_EQUAL(true, xBitSet3[0]);

        xBitSet3.Resize(100);
        KELTO_CHECK_EQUAL(100, xBitSet3.GetSize());
        KELTO_CHECK_EQUAL(false, xBitSet3[3]);
        KELTO_CHECK_EQUAL(true, xBitSet3[2]);
        KELTO_CHECK_EQUAL(false, xBitSet3[1]);
        KELTO_CHECK_EQUAL(true, xBitSet3[0]);
        xBitSet3.Destroy();
        KELTO_CHECK_EQUAL(0, xBitSet3.GetSize());
    }
    {
        DynamicBits xBitSet(128, nullptr);
        xBitSet[31] = true;
        KELTO_CHECK_EQUAL(128, xBitSet.GetSize());
        KELTO_CHECK_EQUAL(true, xBitSet[31]);
        KELTO_CHECK_EQUAL(false, xBitSet[30]);
        KELTO_CHECK_EQUAL(false, xBitSet[32]);
        const bool bBit31 = xBitSet[31];
        KELTO_CHECK_EQUAL(true, bBit31);

        DynamicBits xBitSet2(0, nullptr);
        xBitSet2.Resize(128);
        xBitSet2[32] = true;
        KELTO_CHECK_EQUAL(128, xBitSet2.GetSize());
        KELTO_CHECK_EQUAL(true, xBitSet2[32]);
        KELTO_CHECK_EQUAL(false, xBitSet2[31]);
        KELTO_CHECK_EQUAL(false, xBitSet2[33]);
        const bool bBit32 = xBitSet2[32];
        KELTO_CHECK_EQUAL(true, bBit32);

        DynamicBits xBitSet3(xBitSet);
        DynamicBits xBitSet4(0, nullptr);
        xBitSet4 = xBitSet3;
        KELTO_CHECK_EQUAL(128, xBitSet4.GetSize());
        KELTO_CHECK_EQUAL(true, xBitSet4[31]);
        KELTO_CHECK_EQUAL(false, xBitSet4[30]);
        KELTO_CHECK_EQUAL(false, xBitSet4[32]);
        xBitSet4.SetAll(true);
        KELTO_CHECK_EQUAL(128, xBitSet4.GetSize());
        KELTO_CHECK_EQUAL(true, xBitSet4[31]);
        KELTO_CHECK_EQUAL(true, xBitSet4[30]);
        KELTO_CHECK_EQUAL(true, xBitSet4[32]);
        xBitSet4.SetAll(false);
        KELTO_CHECK_EQUAL(128, xBitSet4.GetSize());
        KELTO_CHECK_EQUAL(false, xBitSet4[31]);
        KELTO_CHECK_EQUAL(false, xBitSet4[30]);
        KELTO_CHECK_EQUAL(false, xBitSet4[32]);
    }
    {
        DynamicBits xBitSetMOper_TRUE(128, nullptr);
        DynamicBits xBitSetMOper_TEST(128, nullptr);
        CheckCombiningMembers(xBitSetMOper_TRUE, xBitSetMOper_TEST);
        {
            DynamicBits xBitSetLS_1(40, nullptr);
            CheckLeftShifts(xBitSetLS_1);
        }
        DynamicBits xBitSetRS_1(40, nullptr);
        xBitSetRS_1.SetAll(false);
        CheckRightShifts(xBitSetRS_1);
    }
    DynamicBits xBitSetGOper_TRUE(128, nullptr);
    DynamicBits xBitSetGOper_TEST(128, nullptr);
    DynamicBits xBitSetGOper_RESULT(128, nullptr);
    CheckCombiningOperators(xBitSetGOper_TRUE, xBitSetGOper_TEST, xBitSetGOper_RESULT);
    {
        DynamicBits xBitSetGOper(24, nullptr);
        xBitSetGOper[2] = true;
        xBitSetGOper[6] = true;
        xBitSetGOper[13] = true;
        xBitSetGOper[21] = true;
        DynamicBits xBitSetGOper2(xBitSetGOper);
        CheckEqualUntilChanged(xBitSetGOper, xBitSetGOper2, 10);

        DynamicBits xBitSetGOperLarge(128, nullptr);
        xBitSetGOperLarge[5] = true;
        xBitSetGOperLarge[50] = true;
        xBitSetGOperLarge[78] = true;
        xBitSetGOperLarge[113] = true;
        DynamicBits xBitSetGOperLarge2(32, nullptr);
        xBitSetGOperLarge2 = xBitSetGOperLarge;
        CheckEqualUntilChanged(xBitSetGOperLarge, xBitSetGOperLarge2, 60);
    }
    CheckComplement<DynamicBits, DynamicBits>();
    CheckFreeShifts<DynamicBits>();
}

KELTO_UNITTEST_DECLARE_FROM(Kelto_UnitTest_Collections_WrapperFlagArray, Kelto_UnitTest_FlagArray,
                            "Collections: WrapperFlagArray");

inline void Kelto_UnitTest_Collections_WrapperFlagArray::Run()
{
    typedef Kelto_Collection_BitSet_Base<Kelto_BitSet_WrapperMemoryPolicy<u8>> ByteBits;
    typedef Kelto_Collection_BitSet_Base<Kelto_BitSet_WrapperMemoryPolicy<u32>> WordBits;
    // The larger areas start with stray bits, as memory that nobody cleared
    // would: every set laid over one is cleared or assigned before it is read.
    const u8 ucStray = 0xA5;

    {
        u8 uFlags = 255;
        ByteBits xBitSet(&uFlags, 4);
        xBitSet.SetAll(false);
        KELTO_CHECK_EQUAL(240, uFlags);
        u8 uFlags2 = 238;
        ByteBits xBitSet2(&uFlags2, 4);
        xBitSet2 = xBitSet;
        KELTO_CHECK_EQUAL(224, uFlags2);
        KELTO_CHECK_EQUAL(true, xBitSet == xBitSet2);
        uFlags = 0;

        xBitSet[0] = true;
        xBitSet[1] = false;
        xBitSet[2] = true;
        xBitSet[3] = false;
        KELTO_CHECK_EQUAL(4, xBitSet.GetSize());
        for (int iPass = 0; iPass < 2; ++iPass)
        {
            KELTO_CHECK_EQUAL(false, xBitSet[3]);
            KELTO_CHECK_EQUAL(true, xBitSet[2]);
            KELTO_CHECK_EQUAL(false, xBitSet[1]);
            KELTO_CHECK_EQUAL(true, xBitSet[0]);
        }
        KELTO_CHECK_EQUAL(true, uFlags == 5);
        const bool bBit = xBitSet[2];
        KELTO_CHECK_EQUAL(true, bBit);
    }
    {
        u32 uFlags[32];
        u32 uFlags2[32];
        Kelto_Mem::Set(uFlags, ucStray, sizeof(uFlags));
        Kelto_Mem::Set(uFlags2, ucStray, sizeof(uFlags2));
        WordBits xBitSet(uFlags, 128);
        xBitSet.SetAll(false);
        xBitSet[31] = true;
        KELTO_CHECK_EQUAL(128, xBitSet.GetSize());
        KELTO_CHECK_EQUAL(true, xBitSet[31]);
        KELTO_CHECK_EQUAL(false, xBitSet[30]);
        KELTO_CHECK_EQUAL(false, xBitSet[32]);
        const bool bBit31 = xBitSet[31];
        KELTO_CHECK_EQUAL(true, bBit31);

        WordBits xBitSet2(uFlags2, 128);
        xBitSet2.SetAll(false);
        xBitSet2[32] = true;
        KELTO_CHECK_EQUAL(128, xBitSet2.GetSize());
        KELTO_CHECK_EQUAL(true, xBitSet2[32]);
        KELTO_CHECK_EQUAL(false, xBitSet2[31]);
        KELTO_CHECK_EQUAL(false, xBitSet2[33]);
        const bool bBit32 = xBitSet2[32];
        KELTO_CHECK_EQUAL(true, bBit32);

        xBitSet2.SetAll(true);
        KELTO_CHECK_EQUAL(128, xBitSet2.GetSize());
        KELTO_CHECK_EQUAL(true, xBitSet2[31]);
        KELTO_CHECK_EQUAL(true, xBitSet2[30]);
        KELTO_CHECK_EQUAL(true, xBitSet2[32]);
        xBitSet2.SetAll(false);
        KELTO_CHECK_EQUAL(128, xBitSet2.GetSize());
        KELTO_CHECK_EQUAL(false, xBitSet2[31]);
        KELTO_CHECK_EQUAL(false, xBitSet2[30]);
        KELTO_CHECK_EQUAL(false, xBitSet2[32]);
    }
    {
        u32 uFlags[32];
        u32 uFlags2[32];
        Kelto_Mem::Set(uFlags, ucStray, sizeof(uFlags));
        Kelto_Mem::Set(uFlags2, ucStray, sizeof(uFlags2));
        WordBits xBitSetMOper_TRUE(uFlags, 128);
        WordBits xBitSetMOper_TEST(uFlags2, 128);
        CheckCombiningMembers(xBitSetMOper_TRUE, xBitSetMOper_TEST);
        {
            WordBits xBitSetLS_1(uFlags, 40);
            xBitSetMOper_TRUE.SetAll(false);
            CheckLeftShifts(xBitSetLS_1);
        }
        WordBits xBitSetRS_1(uFlags, 40);
        xBitSetRS_1.SetAll(false);
        CheckRightShifts(xBitSetRS_1);
    }
    {
        u8 uFlags2[32];
        u8 uFlags3[32];
        Kelto_Mem::Set(uFlags2, ucStray, sizeof(uFlags2));
        Kelto_Mem::Set(uFlags3, static_cast<u8>(~ucStray), sizeof(uFlags3));
        ByteBits xBitSetGOper(uFlags2, 21);
        xBitSetGOper.SetAll(false);
        xBitSetGOper[2] = true;
        xBitSetGOper[6] = true;
        xBitSetGOper[13] = true;
        xBitSetGOper[18] = true;
        ByteBits xBitSetGOper2(uFlags3, 21);
        xBitSetGOper2 = xBitSetGOper;
        CheckEqualUntilChanged(xBitSetGOper, xBitSetGOper2, 10);

        u32 uFlags4[32];
        u32 uFlags5[32];
        Kelto_Mem::Set(uFlags4, ucStray, sizeof(uFlags4));
        Kelto_Mem::Set(uFlags5, static_cast<u8>(~ucStray), sizeof(uFlags5));
        WordBits xBitSetGOperLarge(uFlags4, 128);
        xBitSetGOperLarge.SetAll(false);
        xBitSetGOperLarge[5] = true;
        xBitSetGOperLarge[50] = true;
        xBitSetGOperLarge[78] = true;
        xBitSetGOperLarge[113] = true;
        WordBits xBitSetGOperLarge2(uFlags5, 128);
        xBitSetGOperLarge2 = xBitSetGOperLarge;
        CheckEqualUntilChanged(xBitSetGOperLarge, xBitSetGOperLarge2, 60);
    }
}

// ---------------------------------------------------------------------------

// Whether a walk of the buffer from its first entry meets an 8.
static bool Kelto_UnitTest_RingBufferContainsEight(const Kelto_Collection_RingBuffer<int>& xRingBuffer)
{
    for (Kelto_Collection_RingBuffer<int>::ConstIterator xIterator = xRingBuffer.GetBegin();
         xIterator != xRingBuffer.GetEnd(); ++xIterator)
    {
        if (*xIterator.GetData() == 8)
            return true;
    }
    return false;
}

KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Collections_RingBuffer, "Collections: RingBuffer");

inline void Kelto_UnitTest_Collections_RingBuffer::Run()
{
    typedef Kelto_Collection_RingBuffer<int>::Iterator Iterator;

    Kelto_Collection_RingBuffer<int> xRingBuffer(10);
    for (int i = 0; i < 5; ++i)
    {
        KELTO_CHECK_EQUAL(true, xRingBuffer.PushBack(i + 5));
        KELTO_CHECK_EQUAL(true, xRingBuffer.PushFront(4 - i));
    }
    KELTO_CHECK_EQUAL(true, xRingBuffer.IsFull());
    Kelto_Collection_RingBuffer<int> xCopy(xRingBuffer);
    KELTO_CHECK_EQUAL(false, xRingBuffer.PushBack(11));
    for (int i = 0; i < 10; ++i)
    {
        KELTO_CHECK_EQUAL(i, *xRingBuffer.GetFront());
        KELTO_CHECK_EQUAL(true, xRingBuffer.PopFront());
    }
    for (int i = 0; i < 10; ++i)
    {
        KELTO_CHECK_EQUAL(9 - i, *xCopy.GetBack());
        KELTO_CHECK_EQUAL(true, xCopy.PopBack());
    }
    KELTO_CHECK_EQUAL(true, xRingBuffer.IsEmpty());

    // The end iterator stays at position 10 while the contents are replaced.
    for (int i = 0; i < 100; ++i)
        xRingBuffer.PushBackOverwrite(i);
    const Iterator xEnd = xRingBuffer.GetEnd();
    int iExpected = 90;
    for (Iterator xIterator = xRingBuffer.GetBegin(); xIterator != xEnd; ++xIterator)
        KELTO_CHECK_EQUAL(iExpected++, *xIterator.GetData());
    for (int i = 200; i < 300; ++i)
        xRingBuffer.PushFrontOverwrite(i);
    iExpected = 299;
    for (Iterator xIterator = xRingBuffer.GetBegin(); xIterator != xEnd; ++xIterator)
        KELTO_CHECK_EQUAL(iExpected--, *xIterator.GetData());

    // A window of four entries goes twice round the ten slots.
    xRingBuffer.Clear();
    for (int i = 0; i < 4; ++i)
        xRingBuffer.PushBack(i);
    for (int i = 4; i < 25; ++i)
    {
        xRingBuffer.PushBack(i);
        KELTO_CHECK_EQUAL(i - 4, *xRingBuffer.GetFront());
        xRingBuffer.PopFront();
    }
    KELTO_CHECK_EQUAL(4, xRingBuffer.GetSize());
    for (int iPass = 0; iPass < 2; ++iPass)
    {
        KELTO_CHECK_EQUAL(true, xRingBuffer.PopBack());
        KELTO_CHECK_EQUAL(true, xRingBuffer.PopFront());
    }
    KELTO_CHECK_EQUAL(true, xRingBuffer.IsEmpty());
    KELTO_CHECK_EQUAL(true, xRingBuffer.GetBack() == nullptr);
    KELTO_CHECK_EQUAL(true, xRingBuffer.GetFront() == nullptr);
    KELTO_CHECK_EQUAL(false, xRingBuffer.PopFront());
    KELTO_CHECK_EQUAL(false, xRingBuffer.PopBack());

    for (int i = 0; i < 5; ++i)
    {
        KELTO_CHECK_EQUAL(true, xRingBuffer.PushBack(i + 5));
        KELTO_CHECK_EQUAL(true, xRingBuffer.PushFront(4 - i));
    }
    KELTO_CHECK_EQUAL(true, Kelto_UnitTest_RingBufferContainsEight(xRingBuffer));
}
