/*
 * Puts five test classes, whose bodies come with the included .inl, into the program's registry;
 * they run in the reverse of the order below.
 */
#include "kelto/independent/unittest/kelto_unittest.h"

#include "kelto/independent/core/maths/kelto_maths.h"

#include "kelto/independent/unittest/kelto_unittest_64bit.inl"

KELTO_UNITTEST_REGISTER(Kelto_UnitTest_SixtyFourBit_SizeTests);
KELTO_UNITTEST_REGISTER(Kelto_UnitTest_SixtyFourBit_OverflowTests);
KELTO_UNITTEST_REGISTER(Kelto_UnitTest_SixtyFourBit_Min_Max_Tests);
KELTO_UNITTEST_REGISTER(Kelto_UnitTest_SixtyFourBit_ClampToRange);
KELTO_UNITTEST_REGISTER(Kelto_UnitTest_SixtyFourBit_Sort);
