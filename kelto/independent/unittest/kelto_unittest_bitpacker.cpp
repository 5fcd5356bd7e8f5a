/*
 * Registers the packer test and then the unpacker test; the registry runs newest first, so the
 * unpacker's runs first.
 */
#include "kelto/independent/unittest/kelto_unittest.h"

#define KELTO_UNITTEST_FILE_ORDER KELTO_UNITTEST_ORDER_BITPACKER

#include "kelto/independent/core/kelto_bitpacker.h"

#include "kelto/independent/unittest/kelto_unittest_bitpacker.inl"

KELTO_UNITTEST_REGISTER(Kelto_UnitTest_BitPacker_GeneralTests);
KELTO_UNITTEST_REGISTER(Kelto_UnitTest_BitUnpacker_GeneralTests);
