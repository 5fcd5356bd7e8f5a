#include "kelto/independent/unittest/kelto_unittest.h"

#define KELTO_UNITTEST_FILE_ORDER KELTO_UNITTEST_ORDER_LISTSPOOLSETC

#include "kelto/independent/collections/deprecated/kelto_templatetree.h"

#include "kelto/independent/unittest/kelto_unittest_listspoolsetc.inl"

KELTO_UNITTEST_REGISTER(Kelto_UnitTest_TemplateTree_GeneralTests);
KELTO_UNITTEST_REGISTER(Kelto_UnitTest_TemplateTreeCompFunc_GeneralTests);
