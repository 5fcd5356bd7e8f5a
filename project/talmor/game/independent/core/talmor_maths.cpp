/*
 * Turns each oriented-box question into an axis-aligned one: rays and points are rotated into the
 * box's frame, tested there, and hits and normals rotated back. The arc test rests on one wrapping
 * routine, and the screen-edge clamp picks an edge by comparing an offset's angle with those of
 * the corners, so both angles must come from the same function. Launch velocities are solved as a
 * quadratic in the squared flight time. No state is kept between calls, and some failing paths
 * leave the output parameters untouched, so the returned bool has to be checked first.
 */
#include "project/talmor/game/independent/core/talmor_maths.h"
#include "kelto/independent/rendering/kelto_primitiverender.h"

#include <cmath>

#include "kelto/independent/camera/kelto_camera.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/core/maths/kelto_rayintersection.h"
#include "kelto/independent/debugging/kelto_assert.h"

namespace
{
Kelto_Vector_3 ToVector3(const Kelto_AVector3& v) { return Kelto_Vector_3(v.x, v.y, v.z); }

// World to the box's own frame (centre at the origin, axes along its edges).
Kelto_Vector_3 ToBoxFrame(const Kelto_Oriented_Bounding_Box& xBox, const Kelto_Vector_3& xVector, bool bPoint)
{
    // A point must lose the box centre before it is rotated, while a direction has no position and
    // is only rotated. The transpose undoes the orientation because the transpose of a rotation
    // matrix is its inverse.
    Kelto_AVector3 v(xVector);
    if (bPoint)
        v -= xBox.GetCentre();
    return ToVector3(xBox.GetOrientation().TransposeMultiply(v));
}

// Rotation only, which is all a normal needs; for a point the caller adds the box centre
// afterwards.
Kelto_Vector_3 FromBoxFrame(const Kelto_Oriented_Bounding_Box& xBox, const Kelto_Vector_3& xVector)
{
    return ToVector3(Kelto_AVector3(xVector) * xBox.GetOrientation());
}

// Carries the extents but not the centre or orientation, so only values that went through
// ToBoxFrame may be compared with it.
Kelto_Bounding_Box LocalBox(const Kelto_Oriented_Bounding_Box& xBox)
{
    const Kelto_AVector3& h = xBox.GetHalfExtents();
    return Kelto_Bounding_Box(-h.x, h.x, -h.y, h.y, -h.z, h.z);
}

// Both engine box tests have this signature, which lets one routine serve the plain and the
// allow-inside variant.
typedef bool (*BoxRayTest)(const Kelto_Vector_3&, const Kelto_Vector_3&, const Kelto_Bounding_Box&, float*,
                           Kelto_Vector_3*, bool*, Kelto_Vector_3*);

bool RayIntersectsOrientedBoxWith(BoxRayTest pfnTest, const Kelto_Vector_3& xOrigin, const Kelto_Vector_3& xDirection,
                                  const Kelto_Oriented_Bounding_Box& xBox, float& rfDistance, Kelto_Vector_3* pxHit,
                                  bool& rbStartedInside, Kelto_Vector_3* pxNormal)
{
    // The sphere reaches the box's corners, so a ray that misses it cannot touch the box: half
    // extents (1, 2, 2) give a radius of 3. When this test fails, the distance, the inside flag,
    // the hit and the normal keep the caller's values.
    const float fRadius = ToVector3(xBox.GetHalfExtents()).Magnitude();
    if (!Kelto_Maths::RayIntersectsSphere(xOrigin, xDirection, ToVector3(xBox.GetCentre()), fRadius))
        return false;
    const Kelto_Vector_3 xLocalOrigin = ToBoxFrame(xBox, xOrigin, true);
    const Kelto_Vector_3 xLocalDirection = ToBoxFrame(xBox, xDirection, false);
    Kelto_Vector_3 xLocalHit(0.0f, 0.0f, 0.0f);
    Kelto_Vector_3 xLocalNormal(0.0f, 0.0f, 0.0f);
    // Rotation keeps lengths, so the distance found in the box's frame is valid in the world
    // without conversion.
    if (!pfnTest(xLocalOrigin, xLocalDirection, LocalBox(xBox), &rfDistance, pxHit ? &xLocalHit : nullptr,
                 &rbStartedInside, pxNormal ? &xLocalNormal : nullptr))
        return false;
    if (pxHit)
        *pxHit = FromBoxFrame(xBox, xLocalHit) + ToVector3(xBox.GetCentre());
    if (pxNormal)
        *pxNormal = FromBoxFrame(xBox, xLocalNormal);
    return true;
}
} // namespace

void Talmor_Maths::GetRayToPointOffset(const Kelto_Vector_3& xOrigin, const Kelto_Vector_3& xDirection,
                                       const Kelto_Vector_3& xPoint, Kelto_Vector_3& rxOffset)
{
    // The dot product below is the distance along the line only for a unit direction; a length of
    // 2 would scale the removed part by 4. With origin 0, direction (1, 0, 0) and point (3, 4, 0)
    // the offset is (0, 4, 0).
    KELTO_ASSERT(Kelto_Maths::Abs(xDirection.MagnitudeSquared() - 1.0f) < 1.0e-4f, "Direction should be normalised");
    const Kelto_Vector_3 d = xPoint - xOrigin;
    rxOffset = d - xDirection * d.Dot(xDirection);
}

bool Talmor_Maths::RayIntersectsOrientedBox(const Kelto_Vector_3& xOrigin, const Kelto_Vector_3& xDirection,
                                            const Kelto_Oriented_Bounding_Box& xBox, float& rfDistance,
                                            Kelto_Vector_3* pxHit, bool& rbStartedInside, Kelto_Vector_3* pxNormal)
{
    return RayIntersectsOrientedBoxWith(&Kelto_Maths::RayIntersectsBoundingBox, xOrigin, xDirection, xBox, rfDistance,
                                        pxHit, rbStartedInside, pxNormal);
}

bool Talmor_Maths::RayIntersectsOrientedBox_AllowInside(const Kelto_Vector_3& xOrigin, const Kelto_Vector_3& xDirection,
                                                        const Kelto_Oriented_Bounding_Box& xBox, float& rfDistance,
                                                        Kelto_Vector_3* pxHit, bool& rbStartedInside,
                                                        Kelto_Vector_3* pxNormal)
{
    return RayIntersectsOrientedBoxWith(&Kelto_Maths::RayIntersectsBoundingBox_AllowInside, xOrigin, xDirection, xBox,
                                        rfDistance, pxHit, rbStartedInside, pxNormal);
}

bool Talmor_Maths::IsPointInOrientedBox(const Kelto_Vector_3& xPoint, const Kelto_Oriented_Bounding_Box& xBox)
{
    return LocalBox(xBox).Contains(ToBoxFrame(xBox, xPoint, true));
}

bool Talmor_Maths::IsAngleInArc(float fAngle, float fArcStart, float fArcEnd, float* pfFraction)
{
    fAngle = WrapAngle(fAngle);
    fArcStart = WrapAngle(fArcStart);
    fArcEnd = WrapAngle(fArcEnd);
    // An arc across zero is unrolled past a full turn: from 350 to 10 degrees the end becomes 370,
    // an angle of 5 becomes 365, and the fraction is 15 / 20 = 0.75. Equal ends become a full
    // circle, which also keeps the divisor below from being zero.
    if (fArcStart >= fArcEnd)
    {
        fArcEnd += TWO_PI;
        if (fAngle < fArcStart)
            fAngle += TWO_PI;
    }
    // Written even when the angle lies outside the arc, where it leaves the 0 to 1 range: 30
    // degrees in an arc from 10 to 20 gives 2.
    if (pfFraction)
        *pfFraction = (fAngle - fArcStart) / (fArcEnd - fArcStart);
    return fArcStart <= fAngle && fAngle <= fArcEnd;
}

void Talmor_Maths::PerturbDirection(Kelto_Vector_3& rxOut, const Kelto_Vector_3& xDirection,
                                    const Kelto_Vector_2& xOffset, float fAngle)
{
    Kelto_Vector_3 v = xDirection;
    v.Normalise();
    // Checked after the normalising, so the unspread result has unit length too.
    if (fAngle < 0.0f)
    {
        rxOut = v;
        return;
    }
    const float ax = Kelto_Maths::Abs(v.x);
    const float ay = Kelto_Maths::Abs(v.y);
    const float az = Kelto_Maths::Abs(v.z);
    Kelto_Vector_3 a;
    // Builds a perpendicular from the two larger components by swapping them and negating one,
    // leaving out the smallest. This keeps the vector well away from zero length: (0, 0, 1) takes
    // the last branch and gives (0, 1, 0).
    if ((ax > ay && ay > az) || (ax <= ay && ax > az))
        a = Kelto_Vector_3(v.y, -v.x, 0.0f);
    else if (ax > ay && ay <= az)
        a = Kelto_Vector_3(-v.z, 0.0f, v.x);
    else
        a = Kelto_Vector_3(0.0f, v.z, -v.y);
    a.Normalise();
    // Perpendicular to both v and a, so the two components of the offset move the direction along
    // independent axes.
    const Kelto_Vector_3 b = v ^ a;
    // The clamp keeps 1 - c * c from dropping below zero through rounding, which would make the
    // square root NaN.
    const float c = Kelto_Maths::ClampToRange(Kelto_Maths::Cos(fAngle), -1.0f, 1.0f);
    v += (a * xOffset.x + b * xOffset.y) * (Kelto_Maths::Sqrt(1.0f - c * c) * c);
    v.Normalise();
    rxOut = v;
}

float Talmor_Maths::GetSegmentParameter(const Kelto_Vector_3& xA, const Kelto_Vector_3& xB, const Kelto_Vector_3& xPoint)
{
    const Kelto_Vector_3 xSegment = xB - xA;
    const float fLengthSquared = xSegment.MagnitudeSquared();
    // The limit applies to the squared length, so segments shorter than 0.001 count as degenerate.
    if (fLengthSquared < 1e-6f)
        return 0.0f;
    // Not clamped: for a segment from 0 to (4, 0, 0) the point (6, 1, 0) gives 24 / 16 = 1.5, past
    // the end.
    return (xPoint - xA).Dot(xSegment) / fLengthSquared;
}

// The factor is not clamped, so values below 0 or above 1 extrapolate beyond the two points.
void Talmor_Maths::Lerp(const Kelto_Vector_3& xA, const Kelto_Vector_3& xB, float fT, Kelto_Vector_3& rxOut)
{
    rxOut = xA + (xB - xA) * fT;
}

void Talmor_Maths::RotatePoint2D(const Kelto_Vector_2& xCentre, Kelto_Vector_2& rxPoint, float fAngle)
{
    float s, c;
    SinCos(fAngle, s, c);
    // Taken before rxPoint is overwritten, since both new coordinates need both old ones.
    const Kelto_Vector_2 d = rxPoint - xCentre;
    rxPoint = Kelto_Vector_2(xCentre.x + d.x * c - d.y * s, xCentre.y + d.x * s + d.y * c);
}

float Talmor_Maths::GetAngle2D(const Kelto_Vector_2& xFrom, const Kelto_Vector_2& xTo)
{
    const float fProduct = xFrom.MagnitudeSquared() * xTo.MagnitudeSquared();
    // Written as a negation so that a NaN product also ends here, along with a zero vector, which
    // has no angle.
    if (!(fProduct > 0.0f))
        return 0.0f;
    const float g = Kelto_Maths::ACos(Kelto_Maths::ClampToRange(xFrom.Dot(xTo) / Kelto_Maths::Sqrt(fProduct), -1.0f, 1.0f));
    // The arc cosine covers only half a turn, and the sign of the 2D cross product picks the other
    // half. From (0, -1), straight up on a screen, (-1, 0) on the left gives pi / 2 and (1, 0) on
    // the right gives 3 pi / 2.
    return xFrom.x * xTo.y > xFrom.y * xTo.x ? TWO_PI - g : g;
}

void Talmor_Maths::ProjectToScreenFront(Kelto_Vector_3& rxPoint)
{
    // A point behind the camera is mirrored in front of it, so that markers point the right way,
    // and its negated depth tells the caller it was behind.
    Kelto_Vector_3 xForward;
    Kelto_Camera::GetForwardVector(xForward, false);
    const f32 k = xForward.Dot(rxPoint - Kelto_Camera::GetPosition());
    if (k > 0.0f)
    {
        Kelto_Camera::ProjectToScreen(rxPoint, true);
        return;
    }
    // k is the signed depth and is zero or negative here, so this reflects the point through the
    // camera plane: at k = -3 it moves 6 forward, to depth 3.
    rxPoint = rxPoint - xForward * (2.0f * k);
    Kelto_Camera::ProjectToScreen(rxPoint, true);
    rxPoint.z = -rxPoint.z;
}

void Talmor_Maths::ClampToScreenEdge(Kelto_Vector_2& rxOffset, float fAngle, float fScreenWidth, float fScreenHeight)
{
    const float W = fScreenWidth * 0.5f;
    const float H = fScreenHeight * 0.5f;
    const Kelto_Vector_2 xUp(0.0f, -1.0f);
    // Corner angles, from top right round to bottom left. On a 1920 by 1080 screen T is about 61
    // degrees, L 119, G 241 and F 299.
    const float F = GetAngle2D(xUp, Kelto_Vector_2(W, -H));
    const float G = GetAngle2D(xUp, Kelto_Vector_2(W, H));
    const float T = GetAngle2D(xUp, Kelto_Vector_2(-W, -H));
    const float L = GetAngle2D(xUp, Kelto_Vector_2(-W, H));
    float& x = rxOffset.x;
    float& y = rxOffset.y;
    // The top edge spans angle zero and so needs an "or"; once it is ruled out, the remaining
    // edges follow from single comparisons. The offset (100, -50) has an angle of about 297
    // degrees on that screen, which selects the right edge and gives (960, -480).
    if (fAngle > F || fAngle < T)
    {
        // The coordinate along the edge is scaled first, because it divides by the other one
        // before that is replaced.
        x = y != 0.0f ? x * -H / y : x * -H;
        y = -H;
    }
    else if (fAngle < L)
    {
        y = x != 0.0f ? y * -W / x : y * -W;
        x = -W;
    }
    else if (fAngle >= G)
    {
        y = x != 0.0f ? y * W / x : y * W;
        x = W;
    }
    else
    {
        x = y != 0.0f ? x * H / y : x * H;
        y = H;
    }
}

float Talmor_Maths::Wrap(float fValue, float fMin, float fMax)
{
    const float fRange = fMax - fMin;
    // fmod keeps the sign of its first operand and stays within one range of zero, so a single
    // correction is enough as long as the range includes zero, as in both callers below. In
    // degrees, 270 wrapped to -180..180 becomes -90.
    const float r = std::fmod(fValue, fRange);
    if (r < fMin)
        return r + fRange;
    if (r >= fMax)
        return r - fRange;
    return r;
}

float Talmor_Maths::WrapAngleSigned(float fAngle) { return Wrap(fAngle, -PI, PI); }

float Talmor_Maths::WrapAngle(float fAngle) { return Wrap(fAngle, 0.0f, TWO_PI); }

float Talmor_Maths::Sign(float fValue) { return fValue > 0.0f ? 1.0f : (fValue < 0.0f ? -1.0f : 0.0f); }

// Returns a reference to one of its arguments, so a result taken from temporaries has to be copied
// within the same expression.
const float& Talmor_Maths::Max(const float& fA, const float& fB) { return fA > fB ? fA : fB; }

const float& Talmor_Maths::Min(const float& fA, const float& fB) { return fA < fB ? fA : fB; }

void Talmor_Maths::SinCos(float fAngle, float& rfSine, float& rfCosine) { Kelto_Maths::SinCos(fAngle, rfSine, rfCosine); }

Kelto_Vector_3 Talmor_Maths::GetClosestPointOnSegment(const Kelto_Vector_3& xPoint, const Kelto_Vector_3& xA,
                                                      const Kelto_Vector_3& xB)
{
    Kelto_Vector_3 u = xB - xA;
    const float n = u.Magnitude();
    if (n <= 0.0f)
        return xA;
    u /= n;
    // With u at unit length, t is a distance along the segment, and clamping it to 0..n keeps the
    // result between the end points.
    const float t = Kelto_Maths::ClampToRange((xPoint - xA).Dot(u), 0.0f, n);
    return xA + u * t;
}

bool Talmor_Maths::GetLaunchVelocities(const Kelto_Vector_3& xStart, const Kelto_Vector_3& xTarget,
                                       float fAcceleration, float fSpeed, Kelto_Vector_3& rxFirst,
                                       Kelto_Vector_3& rxSecond)
{
    Kelto_Vector_3 d = xTarget - xStart;
    const float h = d.y;
    d.y = 0.0f;
    const float r = d.Magnitude();
    d.Normalise();
    const float k = fAcceleration;
    const float s = fSpeed;
    // Coefficients for the squared flight time T, from r * r + (h - k * T / 2)^2 = s * s * T. The
    // acceleration counts along +y, so a downward pull is negative: k = -10, s = 10, h = 0, r = 10
    // gives A = 100, B = -400, C = 400 and T = 2, a launch at 45 degrees.
    const float A = k * k;
    const float B = -(4.0f * h * k + 4.0f * s * s);
    const float C = 4.0f * r * r + 4.0f * h * h;
    const float fDiscriminant = B * B - 4.0f * A * C;
    // No real flight time, or no quadratic to solve (a root of it would divide by zero).
    if (fDiscriminant < 0.0f || Kelto_Maths::Abs(A) <= 0.0001f)
        return false;
    const float fRoot = Kelto_Maths::Sqrt(fDiscriminant);
    const float T1 = (-B + fRoot) / (2.0f * A);
    const float T2 = (-B - fRoot) / (2.0f * A);
    if (T1 < 0.0f && T2 < 0.0f)
        return false;
    float afTime[2];
    if (T1 < 0.0f || T2 < 0.0f)
    {
        afTime[0] = afTime[1] = Kelto_Maths::Sqrt(T1 < 0.0f ? T2 : T1);
    }
    else
    {
        // The shorter flight, which is the flatter arc, goes to the first output.
        afTime[0] = Kelto_Maths::Sqrt(Kelto_Maths::Min(T1, T2));
        afTime[1] = Kelto_Maths::Sqrt(Kelto_Maths::Max(T1, T2));
    }
    // Horizontal axis at right angles to the flight, about which the level direction is tilted up
    // or down by the launch angle.
    Kelto_Vector_3 xAxis = d ^ Kelto_Vector_3(0.0f, 1.0f, 0.0f);
    xAxis.Normalise();
    Kelto_Vector_3* apxOut[2] = {&rxFirst, &rxSecond};
    for (u32 u = 0; u < 2; ++u)
    {
        const float t = afTime[u];
        // Solves h = s * sine * t + k * t * t / 2 for the sine; the clamp keeps rounding from
        // pushing it outside the domain of the arc sine.
        const float fSine = Kelto_Maths::ClampToRange((2.0f * h - k * t * t) / (2.0f * s * t), -1.0f, 1.0f);
        Kelto_Quat q;
        q.FromAxisAngle(Kelto_Maths::ASin(fSine), xAxis);
        *apxOut[u] = q.RotateVector(d) * s;
    }
    return true;
}

float Talmor_Maths::NormaliseOrDefault(Kelto_Vector_3& rxVector)
{
    const float fLength = rxVector.Magnitude();
    // There is no tolerance: any positive length, however small, is divided out, and the length
    // returned for a zero vector can still be used as a divisor.
    if (fLength <= 0.0f)
    {
        rxVector = Kelto_Vector_3(0.0f, 0.0f, 1.0f);
        return 1.0f;
    }
    rxVector /= fLength;
    return fLength;
}

// The direction is used as given in these helpers, so fDistance is a true distance only when the
// direction has unit length.
void Talmor_Maths::DebugDrawPointAlong(const Kelto_Vector_3& xStart, const Kelto_Vector_3& xDirection, float fDistance,
                                       u32 uARGB)
{
    Kelto_Primitive_Render::AddCrossIfEnabled(xStart + xDirection * fDistance, uARGB, 0.1f);
}

void Talmor_Maths::DebugDrawLineAlong(const Kelto_Vector_3& xStart, const Kelto_Vector_3& xDirection, float fDistance,
                                      u32 uARGB)
{
    Kelto_Primitive_Render::AddLineIfEnabled(xStart, xStart + xDirection * fDistance, uARGB);
}

void Talmor_Maths::DebugDrawArrow(const Kelto_Vector_3& xStart, const Kelto_Vector_3& xDirection, float fDistance,
                                  u32 uARGB)
{
    Kelto_Primitive_Render::AddArrowIfEnabled(xStart, xStart + xDirection * fDistance, uARGB, 0.125f, 0.0f);
}
