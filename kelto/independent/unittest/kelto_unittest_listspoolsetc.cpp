#include "kelto/independent/unittest/kelto_unittest.h"

#include "kelto/independent/collections/deprecated/kelto_templatetree.h"

#include "kelto/independent/unittest/kelto_unittest_listspoolsetc.inl"

KELTO_UNITTEST_REGISTER(Kelto_UnitTest_TemplateTree_GeneralTests);
KELTO_UNITTEST_REGISTER(Kelto_UnitTest_TemplateTreeCompFunc_GeneralTests);
