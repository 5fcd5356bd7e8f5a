// Benchmarks of single-precision trigonometric and related scalar functions
// on four random angles in [-2 pi, 2 pi]. Each pass makes one call of the
// group's wrapper for the function; results go to an array nothing reads, and
// values outside a function's domain are stored like any other.

#define KELTO_PERFORMANCETEST_FILE_ORDER KELTO_PERFORMANCETEST_ORDER_TRIG
#include "kelto/independent/unittest/kelto_performancetest.h"

#include <math.h>
#include <xmmintrin.h>

#include <cmath>

#include "kelto/independent/core/maths/kelto_maths.h"

namespace
{
const u32 NUM_SLOTS = 4;
const u32 PASSES = 99999;

float s_afResults[NUM_SLOTS];
float s_afMagnitudes[NUM_SLOTS];
float s_afAngles[NUM_SLOTS];
const float TWO_PI = 3.1415927f * 2.0f;

float Sine(float f) { return std::sin(f); }
float Cosine(float f) { return std::cos(f); }
float Tangent(float f) { return Kelto_Maths::Tan(f); }
float ArcSine(float f) { return std::asin(f); }
float ArcCosine(float f) { return std::acos(f); }
float ArcTangent(float fY, float fX) { return std::atan2(fY, fX); }

// One combined evaluation in extended precision, each result rounded to float.
void SineCosine(float fAngle, float* pfSine, float* pfCosine)
{
    long double ldSine = 0.0L;
    long double ldCosine = 0.0L;
    sincosl(static_cast<long double>(fAngle), &ldSine, &ldCosine);
    *pfSine = static_cast<float>(ldSine);
    *pfCosine = static_cast<float>(ldCosine);
}

void SineCosine2(float fAngle0, float fAngle1, float* pfSine0, float* pfCosine0, float* pfSine1, float* pfCosine1)
{
    SineCosine(fAngle0, pfSine0, pfCosine0);
    SineCosine(fAngle1, pfSine1, pfCosine1);
}

// The scalar SIMD instruction, not the C library.
float SquareRoot(float f)
{
    return _mm_cvtss_f32(_mm_sqrt_ss(_mm_set_ss(f)));
}

// A full division, not the approximate reciprocal square root.
float InverseSquareRoot(float f)
{
    return 1.0f / SquareRoot(f);
}

float Absolute(float f) { return std::fabs(f); }

class SetUp
{
public:
    SetUp()
    {
        for (u32 k = 0; k < NUM_SLOTS; ++k)
        {
            s_afAngles[k] = Kelto_Random::GetFloatInRange(-TWO_PI, TWO_PI);
            s_afMagnitudes[k] = std::fabs(s_afAngles[k]);
        }
    }
};
SetUp s_xSetUp KELTO_PERFORMANCETEST_IN_FILE_ORDER;

// One call of the wrapper per pass, on slot p & 3 of the source array.
#define KELTO_TRIG_TIMED(Name, Wrapper, afSource)                                                    \
    KELTO_PERFORMANCETEST_TIMED void Time##Name()                                                    \
    {                                                                                                \
        for (u32 p = 0; p < PASSES; ++p)                                                             \
            s_afResults[p & 3] = Wrapper(afSource[p & 3]);                                           \
    }

KELTO_TRIG_TIMED(Sin, Sine, s_afAngles)
KELTO_TRIG_TIMED(Cos, Cosine, s_afAngles)
KELTO_TRIG_TIMED(Tan, Tangent, s_afAngles)
KELTO_TRIG_TIMED(ArcSin, ArcSine, s_afAngles)
KELTO_TRIG_TIMED(ArcCos, ArcCosine, s_afAngles)

KELTO_PERFORMANCETEST_TIMED void TimeArcTan()
{
    for (u32 p = 0; p < PASSES; ++p)
        s_afResults[p & 3] = ArcTangent(s_afAngles[p & 3], s_afAngles[(p + 1) & 3]);
}

KELTO_PERFORMANCETEST_TIMED void TimeSinCos()
{
    for (u32 p = 0; p < PASSES; ++p)
        SineCosine(s_afAngles[p & 3], &s_afResults[p & 3], &s_afResults[(p + 1) & 3]);
}

KELTO_PERFORMANCETEST_TIMED void TimeSinCos2()
{
    for (u32 p = 0; p < PASSES; ++p)
        SineCosine2(s_afAngles[p & 3], s_afAngles[(p + 1) & 3], &s_afResults[p & 3], &s_afResults[(p + 1) & 3],
                    &s_afResults[(p + 2) & 3], &s_afResults[(p + 3) & 3]);
}

KELTO_TRIG_TIMED(Sqrt, SquareRoot, s_afMagnitudes)
KELTO_TRIG_TIMED(InvSqrt, InverseSquareRoot, s_afMagnitudes)
KELTO_TRIG_TIMED(Abs, Absolute, s_afMagnitudes)

KELTO_PERFORMANCETEST_TIMED void GroupEnd() {}

Kelto_PerformanceTestOf<TimeSin> s_xSin KELTO_PERFORMANCETEST_IN_FILE_ORDER("Trig: Sin");
Kelto_PerformanceTestOf<TimeCos> s_xCos KELTO_PERFORMANCETEST_IN_FILE_ORDER("Trig: Cos");
Kelto_PerformanceTestOf<TimeTan> s_xTan KELTO_PERFORMANCETEST_IN_FILE_ORDER("Trig: Tan");
Kelto_PerformanceTestOf<TimeArcSin> s_xArcSin KELTO_PERFORMANCETEST_IN_FILE_ORDER("Trig: ArcSin");
Kelto_PerformanceTestOf<TimeArcCos> s_xArcCos KELTO_PERFORMANCETEST_IN_FILE_ORDER("Trig: ArcCos");
Kelto_PerformanceTestOf<TimeArcTan> s_xArcTan KELTO_PERFORMANCETEST_IN_FILE_ORDER("Trig: ArcTan");
Kelto_PerformanceTestOf<TimeSinCos> s_xSinCos KELTO_PERFORMANCETEST_IN_FILE_ORDER("Trig: SinCos");
Kelto_PerformanceTestOf<TimeSinCos2> s_xSinCos2 KELTO_PERFORMANCETEST_IN_FILE_ORDER("Trig: SinCos2");
Kelto_PerformanceTestOf<TimeSqrt> s_xSqrt KELTO_PERFORMANCETEST_IN_FILE_ORDER("Trig: Sqrt");
Kelto_PerformanceTestOf<TimeInvSqrt> s_xInvSqrt KELTO_PERFORMANCETEST_IN_FILE_ORDER("Trig: InvSqrt");
Kelto_PerformanceTestOf<TimeAbs> s_xAbs KELTO_PERFORMANCETEST_IN_FILE_ORDER("Trig: Abs");
Kelto_PerformanceTestDummy s_xDummy KELTO_PERFORMANCETEST_IN_FILE_ORDER(GroupEnd);
} // namespace
