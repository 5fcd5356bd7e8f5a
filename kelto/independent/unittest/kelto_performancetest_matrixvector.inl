// The six matrix-vector workloads, shared by the plain group (Kelto_Vector_3,
// Kelto_Matrix_3x3) and the aligned one (Kelto_AVector3, Kelto_AMatrix3x3).
// Each is inlined whole into its group's timed function, so the timed code
// is the function the harness measures. Every workload cycles over the four
// slots of the group's arrays (V inputs, M matrices, Q rotations, R result
// vectors, S result matrices); a draw is a random slot.

#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/core/maths/kelto_vector.h"

#define KELTO_PERFORMANCETEST_WORKLOAD static inline __attribute__((always_inline))

namespace Kelto_PerformanceTestMatrixVector
{
const u32 NUM_SLOTS = 4;
const u32 PRODUCT_PASSES = 99999;
const u32 PASSES = 100000;

KELTO_PERFORMANCETEST_WORKLOAD u32 DrawSlot()
{
    return Kelto_Random::GetIntU() & 3;
}

template <class M> KELTO_PERFORMANCETEST_WORKLOAD void MatrixProducts(const M (&axM)[NUM_SLOTS], M (&axS)[NUM_SLOTS])
{
    for (u32 p = 0; p < PRODUCT_PASSES; ++p)
    {
        const u32 k = p & 3;
        axS[k] = axM[k] * axM[(p + 1) & 3];
    }
}

template <class V, class M>
KELTO_PERFORMANCETEST_WORKLOAD void Transforms(const V (&axV)[NUM_SLOTS], const M (&axM)[NUM_SLOTS], V (&axR)[NUM_SLOTS])
{
    for (u32 p = 0; p < PASSES; ++p)
    {
        const u32 k = p & 3;
        axR[k] = axV[k] * axM[k];
    }
}

template <class V, class M>
KELTO_PERFORMANCETEST_WORKLOAD void TransformsByFour(const V (&axV)[NUM_SLOTS], const M (&axM)[NUM_SLOTS],
                                                    V (&axR)[NUM_SLOTS])
{
    for (u32 p = 0; p < PASSES; p += 4)
    {
        const V xResult0 = axV[0] * axM[0];
        const V xResult1 = axV[1] * axM[1];
        const V xResult2 = axV[2] * axM[2];
        const V xResult3 = axV[3] * axM[3];
        axR[0] = xResult0;
        axR[1] = xResult1;
        axR[2] = xResult2;
        axR[3] = xResult3;
    }
}

template <class V, class M>
KELTO_PERFORMANCETEST_WORKLOAD void AddSubRandom(const V (&axV)[NUM_SLOTS], const M (&axM)[NUM_SLOTS],
                                                V (&axR)[NUM_SLOTS])
{
    for (u32 p = 0; p < PASSES; ++p)
    {
        const u32 a = p & 3;
        const u32 b = DrawSlot();
        const u32 c = DrawSlot();
        const float f = Kelto_Random::GetFloat();
        V t = axV[a] + axV[b] * f;
        axR[a] = axV[a] * axM[a] + axV[c];
        t -= axV[c];
        axR[b] = t * axM[b] + axV[a] * 4.0f;
    }
}

// A velocity update in the style of rigid-body code: pushed by one input,
// with its part along a normal taken off.
template <class V, class M>
KELTO_PERFORMANCETEST_WORKLOAD void DynamicsStyle(const V (&axV)[NUM_SLOTS], const M (&axM)[NUM_SLOTS],
                                                 V (&axR)[NUM_SLOTS])
{
    for (u32 p = 0; p < PASSES; ++p)
    {
        Kelto_Vector_3 xVelocity;
        xVelocity.SetRandomUnit();
        xVelocity *= Kelto_Random::GetFloatInRange(0.0f, 100.0f);
        V v(xVelocity);
        const u32 a = p & 3;
        const u32 b = DrawSlot();
        const u32 c = DrawSlot();
        const float s = axV[a].Dot(axV[b]) * (axV[a].GetY() + 1.0f);
        v -= axV[c] * s;
        V n = axR[a];
        const V& xB = axV[b];
        // A zero normal is never normalised: n is only normalised once it
        // differs from what is taken off it.
        if (xB.GetX() != 0.0f || xB.GetY() != 0.0f || xB.GetZ() != 0.0f)
        {
            const float e = axV[c].Dot(xB);
            if (n != xB * e)
            {
                n -= xB * e;
                n.Normalise();
            }
        }
        const float g = n.Dot(v) * 1.01f;
        v -= n * g;
        v = v * axM[b];
        axR[a] = v;
    }
}

// A bone hierarchy: slot 0 is the root, every other slot a child of a drawn parent.
template <class V, class M>
KELTO_PERFORMANCETEST_WORKLOAD void RecurseBones(const V (&axV)[NUM_SLOTS], const M (&axM)[NUM_SLOTS],
                                                const Kelto_Quat (&axQ)[NUM_SLOTS], V (&axR)[NUM_SLOTS],
                                                M (&axS)[NUM_SLOTS])
{
    for (u32 p = 0; p < PASSES; ++p)
    {
        const u32 a = p & 3;
        M xLocal;
        axQ[a].ToMatrix(xLocal);
        if (a != 0)
        {
            const u32 q = DrawSlot();
            axR[a] = axV[a] * axM[q] + axV[q];
            axS[a] = axM[q] * xLocal;
        }
        else
        {
            axR[0] = axV[0];
            axS[0] = xLocal;
        }
    }
}
} // namespace Kelto_PerformanceTestMatrixVector

#undef KELTO_PERFORMANCETEST_WORKLOAD

// A group's six timed functions over its arrays (s_axInputs, s_axMatrices,
// s_axRotations, s_axResults, s_axResultMatrices) and its end marker, then its
// benchmark objects and its dummy, in that order.
#define KELTO_PERFORMANCETEST_MATRIXVECTOR_GROUP(Group, MxM, MxV, MxVx4, AddSub)                      \
    KELTO_PERFORMANCETEST_TIMED void Time##MxM() { MatrixProducts(s_axMatrices, s_axResultMatrices); } \
    KELTO_PERFORMANCETEST_TIMED void Time##MxV() { Transforms(s_axInputs, s_axMatrices, s_axResults); } \
    KELTO_PERFORMANCETEST_TIMED void Time##MxVx4() { TransformsByFour(s_axInputs, s_axMatrices, s_axResults); } \
    KELTO_PERFORMANCETEST_TIMED void Time##AddSub() { AddSubRandom(s_axInputs, s_axMatrices, s_axResults); } \
    KELTO_PERFORMANCETEST_TIMED void TimeDynamicsStyleCode()                                          \
    {                                                                                                 \
        DynamicsStyle(s_axInputs, s_axMatrices, s_axResults);                                         \
    }                                                                                                 \
    KELTO_PERFORMANCETEST_TIMED void TimeRecurseBones()                                               \
    {                                                                                                 \
        RecurseBones(s_axInputs, s_axMatrices, s_axRotations, s_axResults, s_axResultMatrices);       \
    }                                                                                                 \
    KELTO_PERFORMANCETEST_TIMED void GroupEnd() {}                                                    \
    Kelto_PerformanceTestOf<Time##MxM> s_x##MxM KELTO_PERFORMANCETEST_IN_FILE_ORDER(Group ": " #MxM);  \
    Kelto_PerformanceTestOf<Time##MxV> s_x##MxV KELTO_PERFORMANCETEST_IN_FILE_ORDER(Group ": " #MxV);  \
    Kelto_PerformanceTestOf<Time##MxVx4> s_x##MxVx4 KELTO_PERFORMANCETEST_IN_FILE_ORDER(Group ": " #MxVx4); \
    Kelto_PerformanceTestOf<Time##AddSub> s_x##AddSub KELTO_PERFORMANCETEST_IN_FILE_ORDER(Group ": " #AddSub); \
    Kelto_PerformanceTestOf<TimeDynamicsStyleCode> s_xDynamicsStyleCode                               \
        KELTO_PERFORMANCETEST_IN_FILE_ORDER(Group ": DynamicsStyleCode");                             \
    Kelto_PerformanceTestOf<TimeRecurseBones> s_xRecurseBones                                         \
        KELTO_PERFORMANCETEST_IN_FILE_ORDER(Group ": RecurseBones");                                  \
    Kelto_PerformanceTestDummy s_xDummy KELTO_PERFORMANCETEST_IN_FILE_ORDER(GroupEnd)
