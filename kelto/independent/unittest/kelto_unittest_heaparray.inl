// The heap-array checks. Included at namespace scope after kelto_unittest.h
// and kelto_heaparray.h, by the program and by GoogleTests that run the same
// checks against a broken variant.

KELTO_UNITTEST_DECLARE(Kelto_UnitTest_HeapArray_GeneralTests, "HeapArray: GeneralTests");

inline void Kelto_UnitTest_HeapArray_GeneralTests::Run()
{
    Kelto_HeapArray<int> xArray;
    KELTO_CHECK_EQUAL(0, xArray.GetSize());

    xArray.Allocate(4);
    *xArray[0] = 10;
    *xArray[1] = 16;
    *xArray[2] = 32;
    *xArray[3] = 64;
    KELTO_CHECK_EQUAL(4, xArray.GetSize());
    KELTO_CHECK_EQUAL(64, *xArray[3]);
    KELTO_CHECK_EQUAL(32, *xArray[2]);
    KELTO_CHECK_EQUAL(16, *xArray[1]);
    KELTO_CHECK_EQUAL(10, *xArray[0]);

    xArray.Shrink(2);
    KELTO_CHECK_EQUAL(2, xArray.GetSize());
    KELTO_CHECK_EQUAL(16, *xArray[1]);
    KELTO_CHECK_EQUAL(10, *xArray[0]);

    xArray.clear();
    KELTO_CHECK_EQUAL(0, xArray.GetSize());
}
