/*
 * Registers the string utility, string and string buffer tests under one file order; the two .inl
 * files have to be included ahead of the registrations, which name classes not defined here.
 */
#include "kelto/independent/unittest/kelto_unittest.h"

#define KELTO_UNITTEST_FILE_ORDER KELTO_UNITTEST_ORDER_STRING

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_printf.h"
#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/core/kelto_stringutil.h"

#include "kelto/independent/unittest/kelto_unittest_string.inl"
#include "kelto/independent/unittest/kelto_unittest_stringbuffer.inl"

KELTO_UNITTEST_REGISTER(Kelto_UnitTest_StringUtil_GeneralTests);
KELTO_UNITTEST_REGISTER(Kelto_UnitTest_String_GeneralTests);
KELTO_UNITTEST_REGISTER(Kelto_UnitTest_StringBuffer_GeneralTests);
