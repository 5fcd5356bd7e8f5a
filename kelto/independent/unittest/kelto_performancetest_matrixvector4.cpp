// The matrix-vector workloads again on the 16-byte aligned SIMD 3-vector and
// 3x3 matrix, so the two forms can be timed side by side.

#define KELTO_PERFORMANCETEST_FILE_ORDER KELTO_PERFORMANCETEST_ORDER_MATRIXVECTOR4
#include "kelto/independent/unittest/kelto_performancetest.h"

#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/pc/core/kelto_pc_vectormaths.h"

#include "kelto/independent/unittest/kelto_performancetest_matrixvector.inl"

namespace
{
using namespace Kelto_PerformanceTestMatrixVector;

Kelto_AVector3 s_axInputs[NUM_SLOTS];
Kelto_AMatrix3x3 s_axMatrices[NUM_SLOTS];
Kelto_Quat s_axRotations[NUM_SLOTS];
Kelto_AVector3 s_axResults[NUM_SLOTS];
Kelto_AMatrix3x3 s_axResultMatrices[NUM_SLOTS];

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
            // Row for row, each row an aligned vector with its fourth lane 0.
            s_axMatrices[k] = Kelto_AMatrix3x3(xMatrix);
            s_axRotations[k].FromMatrix(xMatrix);
        }
    }
};
SetUp s_xSetUp KELTO_PERFORMANCETEST_IN_FILE_ORDER;

KELTO_PERFORMANCETEST_MATRIXVECTOR_GROUP("MatrixVector4", M4xM4, M4xV4, M4xV4x4, M4xV4_V4AddSub_Random);
} // namespace
