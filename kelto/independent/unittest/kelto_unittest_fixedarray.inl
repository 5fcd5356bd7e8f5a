// The fixed-array checks. Included at namespace scope after kelto_unittest.h,
// kelto_fixedarray.h and kelto_mem.h, by the program and by GoogleTests that run the same
// checks against a broken variant.

KELTO_UNITTEST_DECLARE(Kelto_UnitTest_FixedArray_GeneralTests, "FixedArray: GeneralTests");

inline void Kelto_UnitTest_FixedArray_GeneralTests::Run()
{
    Kelto_FixedArray<int, 4> xArray;
    xArray[0] = 10;
    xArray[1] = 16;
    xArray[2] = 32;
    xArray[3] = 64;
    KELTO_CHECK_EQUAL(4, xArray.GetSize());
    KELTO_CHECK_EQUAL(64, xArray[3]);
    KELTO_CHECK_EQUAL(32, xArray[2]);
    KELTO_CHECK_EQUAL(16, xArray[1]);
    KELTO_CHECK_EQUAL(10, xArray[0]);
    // The unsigned index reaches the same elements.
    KELTO_CHECK_EQUAL(64, xArray[static_cast<u_int>(3)]);
    KELTO_CHECK_EQUAL(32, xArray[static_cast<u_int>(2)]);
    KELTO_CHECK_EQUAL(16, xArray[static_cast<u_int>(1)]);
    KELTO_CHECK_EQUAL(10, xArray[static_cast<u_int>(0)]);
    const int iElement = xArray[3];
    KELTO_CHECK_EQUAL(64, iElement);

    Kelto_FixedArrayOfBools<4> xBoolArray1;
    KELTO_CHECK_EQUAL(1, xBoolArray1.GetNumberOfBytes());
    KELTO_CHECK_EQUAL(4, xBoolArray1.GetNumberOfBools());
    KELTO_CHECK_EQUAL(xBoolArray1.GetNumberOfBytes(), sizeof(xBoolArray1));
    Kelto_FixedArrayOfBools<8> xBoolArray2;
    KELTO_CHECK_EQUAL(1, xBoolArray2.GetNumberOfBytes());
    KELTO_CHECK_EQUAL(8, xBoolArray2.GetNumberOfBools());
    KELTO_CHECK_EQUAL(xBoolArray2.GetNumberOfBytes(), sizeof(xBoolArray2));
    Kelto_FixedArrayOfBools<100> xBoolArray3;
    KELTO_CHECK_EQUAL(13, xBoolArray3.GetNumberOfBytes());
    KELTO_CHECK_EQUAL(100, xBoolArray3.GetNumberOfBools());
    KELTO_CHECK_EQUAL(xBoolArray3.GetNumberOfBytes(), sizeof(xBoolArray3));

    Kelto_Mem::Set(xBoolArray1.GetData(), 0, xBoolArray1.GetNumberOfBytes());

    // All four flags share one byte: every pass reads back what its own
    // operation left in each of them.
    for (u_int i = 0; i < xBoolArray1.GetNumberOfBools(); ++i)
    {
        const bool bA = (i & 1) != 0;
        KELTO_CHECK_EQUAL(bA, (xBoolArray1[i] = bA));
    }
    for (u_int i = 0; i < xBoolArray1.GetNumberOfBools(); ++i)
        KELTO_CHECK_EQUAL((i & 1) != 0, xBoolArray1[i]);
    for (u_int i = 0; i < xBoolArray1.GetNumberOfBools(); ++i)
        KELTO_CHECK_EQUAL(static_cast<int>((i & 1) ^ ((i >> 1) & 1)), (xBoolArray1[i] ^= (((i >> 1) & 1) != 0)));
    for (u_int i = 0; i < xBoolArray1.GetNumberOfBools(); ++i)
        KELTO_CHECK_EQUAL(static_cast<int>((i & 1) ^ ((i >> 1) & 1)), xBoolArray1[i]);
    for (u_int i = 0; i < xBoolArray1.GetNumberOfBools(); ++i)
    {
        xBoolArray2[i] = (xBoolArray1[i] = ((i & 1) != 0));
        KELTO_CHECK_EQUAL(xBoolArray2[i], xBoolArray1[i]);
        KELTO_CHECK_EQUAL(static_cast<int>((i & 1) & ((i >> 1) & 1)), (xBoolArray1[i] &= (((i >> 1) & 1) != 0)));
    }
    for (u_int i = 0; i < xBoolArray1.GetNumberOfBools(); ++i)
        KELTO_CHECK_EQUAL(static_cast<int>((i & 1) & ((i >> 1) & 1)), xBoolArray1[i]);
    for (u_int i = 0; i < xBoolArray1.GetNumberOfBools(); ++i)
    {
        xBoolArray1[i] = xBoolArray2[i];
        KELTO_CHECK_EQUAL(static_cast<int>((i & 1) | ((i >> 1) & 1)), (xBoolArray1[i] |= (((i >> 1) & 1) != 0)));
    }
    for (u_int i = 0; i < xBoolArray1.GetNumberOfBools(); ++i)
        KELTO_CHECK_EQUAL(static_cast<int>((i & 1) | ((i >> 1) & 1)), xBoolArray1[i]);

    // Each flag holds the parity of its own index (bits 0 to 6).
    for (u_int i = 0; i < xBoolArray3.GetNumberOfBools(); ++i)
        xBoolArray3.Set(i, (__builtin_popcount(i & 0x7F) & 1) != 0);
    for (u_int i = 0; i < xBoolArray3.GetNumberOfBools(); ++i)
        KELTO_CHECK_EQUAL(__builtin_popcount(i & 0x7F) & 1, xBoolArray3.Get(i));
}
