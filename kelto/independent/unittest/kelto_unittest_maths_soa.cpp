/*
 * Registers eight tests of the SoA float and vector types; the matrix test, entered last, runs
 * first.
 */
#include "kelto/independent/unittest/kelto_unittest.h"

#define KELTO_UNITTEST_FILE_ORDER KELTO_UNITTEST_ORDER_MATHS_SOA

#include "kelto/pc/core/kelto_pc_soamaths.h"
#include "kelto/pc/core/kelto_pc_vectormaths.h"

// A failed check names this suite's file, not the file that keeps its body.
#undef KELTO_UNITTEST_FILE
// Must come before the .inl, whose check macros expand this name. __LINE__ still counts lines of
// the .inl, so a reported line number belongs there.
#define KELTO_UNITTEST_FILE "kelto/independent/unittest/kelto_unittest_maths_soa.cpp"

#include "kelto/independent/unittest/kelto_unittest_maths_soa.inl"

KELTO_UNITTEST_REGISTER(Kelto_UnitTest_SoA_Float_Equality);
KELTO_UNITTEST_REGISTER(Kelto_UnitTest_SoA_Float_Inequality);
KELTO_UNITTEST_REGISTER(Kelto_UnitTest_SoA_Float_Constructors);
KELTO_UNITTEST_REGISTER(Kelto_UnitTest_SoA_Float_Multiply);
KELTO_UNITTEST_REGISTER(Kelto_UnitTest_SoA_Float_Addition);
KELTO_UNITTEST_REGISTER(Kelto_UnitTest_SoA_Vector_3_Get);
KELTO_UNITTEST_REGISTER(Kelto_UnitTest_SoA_Vector_3_DotProduct);
KELTO_UNITTEST_REGISTER(Kelto_UnitTest_SoA_Vector_3_ApplyMatrix);
