/*
 * Registers the one heap array test at priority 1150, so it runs before the test at 1140.
 */
#include "kelto/independent/unittest/kelto_unittest.h"

#define KELTO_UNITTEST_FILE_ORDER KELTO_UNITTEST_ORDER_HEAPARRAY

#include "kelto/independent/collections/deprecated/kelto_heaparray.h"

#include "kelto/independent/unittest/kelto_unittest_heaparray.inl"

KELTO_UNITTEST_REGISTER(Kelto_UnitTest_HeapArray_GeneralTests);
