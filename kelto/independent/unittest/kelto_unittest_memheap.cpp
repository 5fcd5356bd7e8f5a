/*
 * Registers the one memory heap test at priority 1220, after the managers at 101 and 102 that its
 * name is allocated from.
 */
#include "kelto/independent/unittest/kelto_unittest.h"

#define KELTO_UNITTEST_FILE_ORDER KELTO_UNITTEST_ORDER_MEMHEAP

#include <cstdint>

#include "kelto/independent/core/kelto_memheap.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/maths/kelto_maths.h"

#include "kelto/independent/unittest/kelto_unittest_memheap_page.inl"
#include "kelto/independent/unittest/kelto_unittest_memheap.inl"

KELTO_UNITTEST_REGISTER(Kelto_UnitTest_MemHeap_GeneralTests);
