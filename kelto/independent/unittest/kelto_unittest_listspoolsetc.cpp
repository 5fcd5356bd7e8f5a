/*
 * Registers the tests of the deprecated list, ring buffer and tree containers, whose bodies come
 * with the two .inl files.
 */
#include "kelto/independent/unittest/kelto_unittest.h"

#define KELTO_UNITTEST_FILE_ORDER KELTO_UNITTEST_ORDER_LISTSPOOLSETC

#include "kelto/independent/collections/deprecated/kelto_linklist.h"
#include "kelto/independent/collections/deprecated/kelto_ringbuffer.h"
#include "kelto/independent/collections/deprecated/kelto_templatetree.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/core/memory/kelto_mem.h"

#include "kelto/independent/unittest/kelto_unittest_listspoolsetc.inl"
#include "kelto/independent/unittest/kelto_unittest_listspoolsetc_lists.inl"

// Built first and so run last of the four; the test of the tree with a comparison function runs
// first.
KELTO_UNITTEST_REGISTER(Kelto_UnitTest_LinkList_GeneralTests);
KELTO_UNITTEST_REGISTER(Kelto_UnitTest_RingBuffer_GeneralTests);
KELTO_UNITTEST_REGISTER(Kelto_UnitTest_TemplateTree_GeneralTests);
KELTO_UNITTEST_REGISTER(Kelto_UnitTest_TemplateTreeCompFunc_GeneralTests);
