// The matrix-vector workloads again on the 16-byte aligned SIMD 3-vector and
// 3x3 matrix, so the two forms can be timed side by side.

#define KELTO_PERFORMANCETEST_FILE_ORDER KELTO_PERFORMANCETEST_ORDER_MATRIXVECTOR4
#include "kelto/independent/unittest/kelto_performancetest.h"

#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/pc/core/kelto_pc_vectormaths.h"

namespace
{
const u32 NUM_SLOTS = 4;
const u32 PRODUCT_PASSES = 99999;
const u32 PASSES = 100000;

Kelto_AVector3 s_axInputs[NUM_SLOTS];
Kelto_AMatrix3x3 s_axMatrices[NUM_SLOTS];
Kelto_Quat s_axRotations[NUM_SLOTS];
Kelto_AVector3 s_axResults[NUM_SLOTS];
Kelto_AMatrix3x3 s_axResultMatrices[NUM_SLOTS];

u32 DrawSlot()
{
    return Kelto_Random::GetIntU() & 3;
}

class SetUp
{
public:
    SetUp()
    {
        // The plain group's set-up has drawn before this one: a generator
        // still as constructed here means the groups were built out of order.
        Kelto_Random::AssertSeeded();
        for (u32 k = 0; k < NUM_SLOTS; ++k)
        {
            Kelto_Vector_3 xInput;
            xInput.SetRandomUnit();
            s_axInputs[k] = Kelto_AVector3(xInput);
            Kelto_Vector_3 xDirection;
            xDirection.SetRandomUnit();
            Kelto_Matrix_3x3 xMatrix;
            Kelto_Matrix_3x3::FromDirection(xMatrix, xDirection);
            s_axMatrices[k] =
                Kelto_AMatrix3x3(Kelto_AVector3(xMatrix[0]), Kelto_AVector3(xMatrix[1]), Kelto_AVector3(xMatrix[2]));
            s_axRotations[k].FromMatrix(xMatrix);
        }
    }
};
SetUp s_xSetUp KELTO_PERFORMANCETEST_IN_FILE_ORDER;

KELTO_PERFORMANCETEST_TIMED void TimeM4xM4()
{
    for (u32 p = 0; p < PRODUCT_PASSES; ++p)
    {
        const u32 k = p & 3;
        s_axResultMatrices[k] = s_axMatrices[k] * s_axMatrices[(p + 1) & 3];
    }
}

KELTO_PERFORMANCETEST_TIMED void TimeM4xV4()
{
    for (u32 p = 0; p < PASSES; ++p)
    {
        const u32 k = p & 3;
        s_axResults[k] = s_axInputs[k] * s_axMatrices[k];
    }
}

KELTO_PERFORMANCETEST_TIMED void TimeM4xV4x4()
{
    for (u32 p = 0; p < PASSES; p += 4)
    {
        const Kelto_AVector3 xResult0 = s_axInputs[0] * s_axMatrices[0];
        const Kelto_AVector3 xResult1 = s_axInputs[1] * s_axMatrices[1];
        const Kelto_AVector3 xResult2 = s_axInputs[2] * s_axMatrices[2];
        const Kelto_AVector3 xResult3 = s_axInputs[3] * s_axMatrices[3];
        s_axResults[0] = xResult0;
        s_axResults[1] = xResult1;
        s_axResults[2] = xResult2;
        s_axResults[3] = xResult3;
    }
}

KELTO_PERFORMANCETEST_TIMED void TimeM4xV4_V4AddSub_Random()
{
    for (u32 p = 0; p < PASSES; ++p)
    {
        const u32 a = p & 3;
        const u32 b = DrawSlot();
        const u32 c = DrawSlot();
        const float f = Kelto_Random::GetFloat();
        Kelto_AVector3 t = s_axInputs[a] + s_axInputs[b] * f;
        s_axResults[a] = s_axInputs[a] * s_axMatrices[a] + s_axInputs[c];
        t -= s_axInputs[c];
        s_axResults[b] = t * s_axMatrices[b] + s_axInputs[a] * 4.0f;
    }
}

KELTO_PERFORMANCETEST_TIMED void TimeDynamicsStyleCode()
{
    for (u32 p = 0; p < PASSES; ++p)
    {
        Kelto_Vector_3 xVelocity;
        xVelocity.SetRandomUnit();
        xVelocity *= Kelto_Random::GetFloatInRange(0.0f, 100.0f);
        Kelto_AVector3 v(xVelocity);
        const u32 a = p & 3;
        const u32 b = DrawSlot();
        const u32 c = DrawSlot();
        const float s = s_axInputs[a].Dot(s_axInputs[b]) * (s_axInputs[a].GetY() + 1.0f);
        v -= s_axInputs[c] * s;
        Kelto_AVector3 n = s_axResults[a];
        const Kelto_AVector3& xB = s_axInputs[b];
        if (xB.GetX() != 0.0f || xB.GetY() != 0.0f || xB.GetZ() != 0.0f)
        {
            const float e = s_axInputs[c].Dot(xB);
            if (n != xB * e)
            {
                n -= xB * e;
                n.Normalise();
            }
        }
        const float g = n.Dot(v) * 1.01f;
        v -= n * g;
        v = v * s_axMatrices[b];
        s_axResults[a] = v;
    }
}

KELTO_PERFORMANCETEST_TIMED void TimeRecurseBones()
{
    for (u32 p = 0; p < PASSES; ++p)
    {
        const u32 a = p & 3;
        Kelto_AMatrix3x3 xLocal;
        s_axRotations[a].ToMatrix(xLocal);
        if (a != 0)
        {
            const u32 q = DrawSlot();
            s_axResults[a] = s_axInputs[a] * s_axMatrices[q] + s_axInputs[q];
            s_axResultMatrices[a] = s_axMatrices[q] * xLocal;
        }
        else
        {
            s_axResults[0] = s_axInputs[0];
            s_axResultMatrices[0] = xLocal;
        }
    }
}

KELTO_PERFORMANCETEST_TIMED void GroupEnd() {}

Kelto_PerformanceTestOf<TimeM4xM4> s_xM4xM4 KELTO_PERFORMANCETEST_IN_FILE_ORDER("MatrixVector4: M4xM4");
Kelto_PerformanceTestOf<TimeM4xV4> s_xM4xV4 KELTO_PERFORMANCETEST_IN_FILE_ORDER("MatrixVector4: M4xV4");
Kelto_PerformanceTestOf<TimeM4xV4x4> s_xM4xV4x4 KELTO_PERFORMANCETEST_IN_FILE_ORDER("MatrixVector4: M4xV4x4");
Kelto_PerformanceTestOf<TimeM4xV4_V4AddSub_Random> s_xAddSub KELTO_PERFORMANCETEST_IN_FILE_ORDER(
    "MatrixVector4: M4xV4_V4AddSub_Random");
Kelto_PerformanceTestOf<TimeDynamicsStyleCode> s_xDynamics KELTO_PERFORMANCETEST_IN_FILE_ORDER(
    "MatrixVector4: DynamicsStyleCode");
Kelto_PerformanceTestOf<TimeRecurseBones> s_xBones KELTO_PERFORMANCETEST_IN_FILE_ORDER("MatrixVector4: RecurseBones");
Kelto_PerformanceTestDummy s_xDummy KELTO_PERFORMANCETEST_IN_FILE_ORDER(GroupEnd);
} // namespace
