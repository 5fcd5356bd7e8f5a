/*
 * Builds right-handed orientation matrices from cross products, so right ^ up gives forward. One
 * input axis is kept, a second vector only picks the plane, and the other axes are rebuilt
 * perpendicular to it. The two builders taking both a normal and a direction fall back to a
 * single-vector builder when either input is shorter than about 0.001.
 */
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"

void Kelto_Matrix_3x3::FromDirection(Kelto_Matrix_3x3& xOut, const Kelto_Vector_3& xDirection)
{
    Kelto_Vector_3 d = xDirection;
    d.Normalise();
    Kelto_Vector_3 r;
    // World +Y ^ d is (d.z, 0, -d.x), which keeps right horizontal but vanishes for a vertical d.
    // That case uses X: d = (0, 1, 0) gives right (-1, 0, 0) and up (0, 0, 1).
    if (d.z != 0.0f || d.x != 0.0f)
        r = Kelto_Vector_3(d.z, 0.0f, -d.x);
    else
        r = Kelto_Vector_3(-d.y, 0.0f, 0.0f);
    r.Normalise();
    const Kelto_Vector_3 u = (-r) ^ d;
    xOut.SetColumns(r, u, d);
}

void Kelto_Maths::OrientationFromNormal(Kelto_Matrix_3x3& xOut, const Kelto_Vector_3& xNormal)
{
    KELTO_ASSERTF(Kelto_Maths::Abs( 1.0f - xNormal.MagnitudeSquared() ) < 1.0e-3f,
                  "Normal is not normalised, mag sq. is %f", static_cast<double>(xNormal.MagnitudeSquared()));
    const Kelto_Vector_3 up = -xNormal;
    Kelto_Vector_3 forward(0.0f, 0.0f, 1.0f);
    Kelto_Vector_3 right(1.0f, 0.0f, 0.0f);
    // The seed axis must not be nearly parallel to up, so within about 45 degrees of Z the X axis
    // replaces it.
    if (Kelto_Maths::Abs(up.Dot(forward)) > 0.707f)
    {
        forward = right ^ up;
        forward.Normalise();
        right = up ^ forward;
    }
    else
    {
        right = up ^ forward;
        right.Normalise();
        forward = right ^ up;
    }
    xOut.SetColumns(right, up, forward);
}

void Kelto_Maths::OrientationFromDirection(Kelto_Matrix_3x3& xOut, const Kelto_Vector_3& xNormal,
                                           const Kelto_Vector_3& xDirection)
{
    if (xNormal.MagnitudeSquared() < 1.0e-6f)
    {
        Kelto_Matrix_3x3::FromDirection(xOut, xDirection);
        return;
    }
    if (xDirection.MagnitudeSquared() < 1.0e-6f)
    {
        OrientationFromNormal(xOut, xNormal);
        return;
    }
    KELTO_ASSERT(Kelto_Maths::Abs(1.0f - xNormal.MagnitudeSquared()) < 2.e-4f,
                 "Normal used in Kelto_Maths::OrientationFromDirection not normalised");
    const Kelto_Vector_3 up = -xNormal;
    Kelto_Vector_3 right = up ^ xDirection;
    if (right.MagnitudeSquared() < 1.0e-6f)
    {
        Kelto_Matrix_3x3::FromDirection(xOut, xDirection);
        return;
    }
    Kelto_Vector_3 forward = right ^ up;
    forward.Normalise();
    right.Normalise();
    xOut.SetColumns(right, up, forward);
}

// Takes direction before normal, the reverse of OrientationFromDirection; swapped arguments still
// compile.
void Kelto_Maths::OrientationFromDirectionExact(Kelto_Matrix_3x3& xOut, const Kelto_Vector_3& xDirection,
                                                const Kelto_Vector_3& xNormal)
{
    if (xNormal.MagnitudeSquared() < 1.0e-6f)
    {
        Kelto_Matrix_3x3::FromDirection(xOut, xDirection);
        return;
    }
    if (xDirection.MagnitudeSquared() < 1.0e-6f)
    {
        OrientationFromNormal(xOut, xNormal);
        return;
    }
    // Column 2 receives the direction unscaled, so it must be unit length; the normal's length is
    // divided out below.
    KELTO_ASSERT(Kelto_Maths::Abs(1.0f - xDirection.MagnitudeSquared()) < 2.e-4f,
                 "Direction used in Kelto_Maths::OrientationFromDirection not normalised");
    Kelto_Vector_3 right = (-xNormal) ^ xDirection;
    Kelto_Vector_3 up = xDirection ^ right;
    right.Normalise();
    up.Normalise();
    xOut.SetColumns(right, up, xDirection);
}
