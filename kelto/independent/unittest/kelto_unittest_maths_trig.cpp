/*
 * Registers twelve tests of angle conversion, trigonometric and square root functions; they run
 * from the inverse square root back to the degree conversion.
 */
#include "kelto/independent/unittest/kelto_unittest.h"

#define KELTO_UNITTEST_FILE_ORDER KELTO_UNITTEST_ORDER_MATHS_TRIG

#include "kelto/independent/core/maths/kelto_maths.h"

// A failed check names this suite's file, not the file that keeps its body.
#undef KELTO_UNITTEST_FILE
// Defined ahead of the .inl because the checks in it expand the macro where they stand. Only the
// file name is replaced: the line number in a failure is still the one inside the .inl.
#define KELTO_UNITTEST_FILE "kelto/independent/unittest/kelto_unittest_maths_trig.cpp"

#include "kelto/independent/unittest/kelto_unittest_maths_trig.inl"

KELTO_UNITTEST_REGISTER(Kelto_UnitTest_Trig_DegToRad);
KELTO_UNITTEST_REGISTER(Kelto_UnitTest_Trig_RadToDeg);
KELTO_UNITTEST_REGISTER(Kelto_UnitTest_Trig_Sine);
KELTO_UNITTEST_REGISTER(Kelto_UnitTest_Trig_ArcSine);
KELTO_UNITTEST_REGISTER(Kelto_UnitTest_Trig_Cos);
KELTO_UNITTEST_REGISTER(Kelto_UnitTest_Trig_ArcCos);
KELTO_UNITTEST_REGISTER(Kelto_UnitTest_Trig_Tan);
KELTO_UNITTEST_REGISTER(Kelto_UnitTest_Trig_ArcTan);
KELTO_UNITTEST_REGISTER(Kelto_UnitTest_Trig_SinCos);
KELTO_UNITTEST_REGISTER(Kelto_UnitTest_Trig_SinCos2);
KELTO_UNITTEST_REGISTER(Kelto_UnitTest_Trig_SquareRoot);
KELTO_UNITTEST_REGISTER(Kelto_UnitTest_Trig_InvSquareRoot);
