#ifndef KELTO_PHYSICS_H
#define KELTO_PHYSICS_H

#include "kelto/pc/core/kelto_pc_vectormaths.h"

namespace Kelto_Physics
{
// Two-sided ray against triangle (A, B, C). On a hit answers true, and the
// distance in multiples of xDirection (negative behind the origin) and
// whether the ray meets the side towards which (B - A) x (C - A) points;
// on a miss, or a ray parallel to the plane, the outputs are left alone.
bool RayIntersectsTri(const Kelto_AVector3& xOrigin, const Kelto_AVector3& xDirection, const Kelto_AVector3& xA,
                      const Kelto_AVector3& xB, const Kelto_AVector3& xC, bool& bFacingTowards, float& fDistance);

// p · M with p as a row: the rows of M weighted by p's components.
Kelto_AVector3 RowTimes(const Kelto_AVector3& p, const Kelto_AMatrix3x3& m);
// The matrix product a · b.
Kelto_AMatrix3x3 Multiply(const Kelto_AMatrix3x3& a, const Kelto_AMatrix3x3& b);
} // namespace Kelto_Physics

#endif
