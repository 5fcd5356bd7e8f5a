#include "kelto/independent/unittest/kelto_unittest.h"

#define KELTO_UNITTEST_FILE_ORDER KELTO_UNITTEST_ORDER_STRING

#include "kelto/independent/core/kelto_printf.h"
#include "kelto/independent/core/kelto_stringutil.h"

#include "kelto/independent/unittest/kelto_unittest_string.inl"

KELTO_UNITTEST_REGISTER(Kelto_UnitTest_StringUtil_GeneralTests);
