// Benchmarks of the plain 3-vector, 3x3 matrix and quaternion in workloads
// typical of game code. Each timed function cycles over four slots of the
// group's arrays; results go to arrays that nothing reads.

#define KELTO_PERFORMANCETEST_FILE_ORDER KELTO_PERFORMANCETEST_ORDER_MATRIXVECTOR3
#include "kelto/independent/unittest/kelto_performancetest.h"

#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/core/maths/kelto_vector.h"

#include "kelto/independent/unittest/kelto_performancetest_matrixvector.inl"

namespace
{
using namespace Kelto_PerformanceTestMatrixVector;

Kelto_Vector_3 s_axInputs[NUM_SLOTS];
Kelto_Matrix_3x3 s_axMatrices[NUM_SLOTS];
Kelto_Quat s_axRotations[NUM_SLOTS];
Kelto_Vector_3 s_axResults[NUM_SLOTS];
Kelto_Matrix_3x3 s_axResultMatrices[NUM_SLOTS];

class SetUp
{
public:
    SetUp()
    {
        for (u32 k = 0; k < NUM_SLOTS; ++k)
        {
            s_axInputs[k].SetRandomUnit();
            Kelto_Vector_3 xDirection;
            xDirection.SetRandomUnit();
            Kelto_Matrix_3x3::FromDirection(s_axMatrices[k], xDirection);
            s_axRotations[k].FromMatrix(s_axMatrices[k]);
        }
    }
};
SetUp s_xSetUp KELTO_PERFORMANCETEST_IN_FILE_ORDER;

KELTO_PERFORMANCETEST_MATRIXVECTOR_GROUP("MatrixVector3", M3xM3, M3xV3, M3xV3x4, M3xV3_V3AddSub_Random);
} // namespace
