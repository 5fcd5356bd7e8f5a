#ifndef KELTO_EULERYAW_H
#define KELTO_EULERYAW_H

// Yaw-only shortcuts of Kelto_Euler_3's conversions, each giving what the whole conversion gives,
// bit for bit. A heading asked of every actor every frame needs the yaw alone, and each angle's
// trigonometry (done in extended precision) is the dearest part of a conversion.
// - EulerYawOf: FromMatrix's yaw, branch for branch (the remaining rotation at either gimbal
//   limit included), without the pitch's arcsine and the roll's arctangent.
// - YawMatrix: Kelto_Euler_3(0, yaw, 0).ToMatrix, without the sine and cosine of the two zero
//   angles (exactly 0 and 1): the same products (MatrixOfSinCos) keep every signed zero. (Of a
//   yaw with no sine, every matrix is NaN there; which NaN is the compiler's choice in either.)

#include "kelto/independent/core/maths/kelto_matrix_3x3.h"

namespace Kelto_Maths
{
inline float EulerYawOf(const Kelto_Matrix_3x3& m)
{
    const float s = -m.e23;
    if (!(s < 1.0f))
        return ATan2(m.e12, m.e32);
    if (s > -1.0f)
        return ATan2(m.e13, m.e33);
    return ATan2(-m.e31, m.e11);
}

inline Kelto_Matrix_3x3& YawMatrix(float fYaw, Kelto_Matrix_3x3& xOut)
{
    float sy, cy;
    SinCos(fYaw, sy, cy);
    return Kelto_Euler_3::MatrixOfSinCos(0.0f, 1.0f, sy, cy, 0.0f, 1.0f, xOut);
}
} // namespace Kelto_Maths

#endif
