// The 64-bit integer checks. Included at namespace scope after
// kelto_unittest.h and kelto_maths.h, by the program and by GoogleTests that
// run the same checks against a broken variant.

KELTO_UNITTEST_DECLARE(Kelto_UnitTest_SixtyFourBit_SizeTests, "SixtyFourBit: SizeTests");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_SixtyFourBit_OverflowTests, "SixtyFourBit: OverflowTests");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_SixtyFourBit_Min_Max_Tests, "SixtyFourBit: Min_Max_Tests");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_SixtyFourBit_ClampToRange, "SixtyFourBit: ClampToRange");
KELTO_UNITTEST_DECLARE(Kelto_UnitTest_SixtyFourBit_Sort, "SixtyFourBit: Sort");

inline void Kelto_UnitTest_SixtyFourBit_SizeTests::Run()
{
    const int64 lValue = 0;
    const uint64 ulValue = 0;
    KELTO_CHECK_EQUAL(8, sizeof(int64));
    KELTO_CHECK_EQUAL(8, sizeof(uint64));
    KELTO_CHECK_EQUAL(8, sizeof(lValue));
    KELTO_CHECK_EQUAL(8, sizeof(ulValue));
    KELTO_CHECK_EQUAL(8, sizeof(lValue + lValue));
    KELTO_CHECK_EQUAL(8, sizeof(ulValue * ulValue));
}

inline void Kelto_UnitTest_SixtyFourBit_OverflowTests::Run()
{
    const int64 lZero = 0;
    const int64 lOne = 1;
    const uint64 ulZero = 0;
    const uint64 ulOne = 1;
    const uint64 ulMax = ~static_cast<uint64>(0);
    KELTO_CHECK((ulZero - ulOne) == ulMax);
    KELTO_CHECK(static_cast<int64>(lZero - ulMax) == lOne);
}

inline void Kelto_UnitTest_SixtyFourBit_Min_Max_Tests::Run()
{
    KELTO_CHECK(0LL == Kelto_Maths::Min( 0LL, 1LL ));
    KELTO_CHECK(0LL == Kelto_Maths::Min( 1LL, 0LL ));
    KELTO_CHECK(0LL == Kelto_Maths::Min( 0LL, 0LL ));
    KELTO_CHECK(1LL == Kelto_Maths::Min( 1LL, 1LL ));
    KELTO_CHECK(1LL == Kelto_Maths::Min( 1LL, 2LL ));
    KELTO_CHECK(1LL == Kelto_Maths::Min( 2LL, 1LL ));
    KELTO_CHECK(998LL == Kelto_Maths::Min( 998LL, 999LL ));
    KELTO_CHECK(-1LL == Kelto_Maths::Min( 0LL, -1LL ));
    KELTO_CHECK(-1LL == Kelto_Maths::Min( -1LL, 0LL ));
    KELTO_CHECK(-2LL == Kelto_Maths::Min( -2LL, -1LL ));
    KELTO_CHECK(-2LL == Kelto_Maths::Min( -1LL, -2LL ));
    KELTO_CHECK(-999LL == Kelto_Maths::Min( -998LL, -999LL ));

    KELTO_CHECK(1LL == Kelto_Maths::Max( 0LL, 1LL ));
    KELTO_CHECK(1LL == Kelto_Maths::Max( 1LL, 0LL ));
    KELTO_CHECK(0LL == Kelto_Maths::Max( 0LL, 0LL ));
    KELTO_CHECK(1LL == Kelto_Maths::Max( 1LL, 1LL ));
    KELTO_CHECK(2LL == Kelto_Maths::Max( 1LL, 2LL ));
    KELTO_CHECK(2LL == Kelto_Maths::Max( 2LL, 1LL ));
    KELTO_CHECK(999LL == Kelto_Maths::Max( 998LL, 999LL ));
    KELTO_CHECK(0LL == Kelto_Maths::Max( 0LL, -1LL ));
    KELTO_CHECK(0LL == Kelto_Maths::Max( -1LL, 0LL ));
    KELTO_CHECK(-1LL == Kelto_Maths::Max( -2LL, -1LL ));
    KELTO_CHECK(-1LL == Kelto_Maths::Max( -1LL, -2LL ));
    KELTO_CHECK(-998LL == Kelto_Maths::Max( -998LL, -999LL ));

    KELTO_CHECK(0ULL == Kelto_Maths::Min( 0ULL, 1ULL ));
    KELTO_CHECK(0ULL == Kelto_Maths::Min( 1ULL, 0ULL ));
    KELTO_CHECK(0ULL == Kelto_Maths::Min( 0ULL, 0ULL ));
    KELTO_CHECK(1ULL == Kelto_Maths::Min( 1ULL, 1ULL ));
    KELTO_CHECK(1ULL == Kelto_Maths::Min( 1ULL, 2ULL ));
    KELTO_CHECK(1ULL == Kelto_Maths::Min( 2ULL, 1ULL ));
    KELTO_CHECK(998ULL == Kelto_Maths::Min( 998ULL, 999ULL ));
    KELTO_CHECK(0ULL == Kelto_Maths::Min( 0ULL, (0ULL - 1) ));

    KELTO_CHECK(1ULL == Kelto_Maths::Max( 0ULL, 1ULL ));
    KELTO_CHECK(1ULL == Kelto_Maths::Max( 1ULL, 0ULL ));
    KELTO_CHECK(0ULL == Kelto_Maths::Max( 0ULL, 0ULL ));
    KELTO_CHECK(1ULL == Kelto_Maths::Max( 1ULL, 1ULL ));
    KELTO_CHECK(2ULL == Kelto_Maths::Max( 1ULL, 2ULL ));
    KELTO_CHECK(2ULL == Kelto_Maths::Max( 2ULL, 1ULL ));
    KELTO_CHECK(999ULL == Kelto_Maths::Max( 998ULL, 999ULL ));
    KELTO_CHECK((0ULL - 1) == Kelto_Maths::Max( 0ULL, (0ULL - 1) ));
}

inline void Kelto_UnitTest_SixtyFourBit_ClampToRange::Run()
{
    KELTO_CHECK(3LL == Kelto_Maths::ClampToRange( 1LL, 3LL, 5LL ));
    KELTO_CHECK(20LL == Kelto_Maths::ClampToRange( 192LL, 12LL, 20LL ));
    KELTO_CHECK(7LL == Kelto_Maths::ClampToRange( 7LL, 1LL, 10LL ));
    KELTO_CHECK(3ULL == Kelto_Maths::ClampToRange( 1ULL, 3ULL, 5ULL ));
    KELTO_CHECK(20ULL == Kelto_Maths::ClampToRange( 192ULL, 12ULL, 20ULL ));
    KELTO_CHECK(7ULL == Kelto_Maths::ClampToRange( 7ULL, 1ULL, 10ULL ));
}

inline void Kelto_UnitTest_SixtyFourBit_Sort::Run()
{
    int64 lFirst = 10;
    int64 lSecond = -3;
    Kelto_Maths::Sort(lFirst, lSecond);
    KELTO_CHECK(lFirst == -3);
    KELTO_CHECK(lSecond == 10);

    lFirst = 5;
    lSecond = 5;
    Kelto_Maths::Sort(lFirst, lSecond);
    KELTO_CHECK(lFirst == 5);
    KELTO_CHECK(lSecond == 5);

    uint64 ulFirst = 10;
    uint64 ulSecond = 3;
    Kelto_Maths::Sort(ulFirst, ulSecond);
    KELTO_CHECK(ulFirst == 3);
    KELTO_CHECK(ulSecond == 10);

    ulFirst = 5;
    ulSecond = 5;
    Kelto_Maths::Sort(ulFirst, ulSecond);
    KELTO_CHECK(ulFirst == 5);
    KELTO_CHECK(ulSecond == 5);
}
