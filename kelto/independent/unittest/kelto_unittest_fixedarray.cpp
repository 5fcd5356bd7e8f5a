/*
 * Registers the one fixed array test at priority 1140, so it runs just before the collection tests
 * at 1130.
 */
#include "kelto/independent/unittest/kelto_unittest.h"

#define KELTO_UNITTEST_FILE_ORDER KELTO_UNITTEST_ORDER_FIXEDARRAY

#include "kelto/independent/collections/deprecated/kelto_fixedarray.h"
#include "kelto/independent/core/memory/kelto_mem.h"

#include "kelto/independent/unittest/kelto_unittest_fixedarray.inl"

KELTO_UNITTEST_REGISTER(Kelto_UnitTest_FixedArray_GeneralTests);
