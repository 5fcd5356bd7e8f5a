/*
 * Turns a distance along one path segment into a point on a spline or straight line and, if asked,
 * moves that point away by an offset and an angle read from curves. SetPath comes first because it
 * empties the curve lists; the ranges are added next, and GetPosition is then called with each
 * distance. The single static state also keeps the last offset and angle, so a result with curves
 * can depend on the calls before it.
 */
#include "project/talmor/game/independent/camera/talmor_trackingcamerapath.h"

#include <cmath>

#include "kelto/independent/core/kelto_spline.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/debugging/kelto_assert.h"

namespace
{
using Path = Talmor_TrackingCameraPath;

struct TrackingPathState
{
    Kelto_Vector_3 xOrigin{0.0f, 0.0f, 0.0f};
    Kelto_Vector_3 xDirection{0.0f, 0.0f, 0.0f};
    // Borrowed, never deleted here: the spline must live as long as positions are asked of this
    // path.
    const Kelto_Spline* pxSpline = nullptr;
    f32 fSplineLength = 0.0f;
    f32 fPathLength = 0.0f;
    f32 fCurrentOffset = 0.0f;
    f32 fCurrentAngle = 0.0f;
    Path::DistanceRange axDistances[Path::uMAX_DISTANCE_RANGES];
    u32 uNumDistances = 0;
    Path::InterpolationRange axInterpolations[Path::uMAX_INTERPOLATION_RANGES];
    u32 uNumInterpolations = 0;
};

TrackingPathState& TrackingPath()
{
    static TrackingPathState s_x;
    return s_x;
}

// Flat at both ends for t from 0 to 1: 0.25 gives 0.15625, and 0.5 gives 0.5.
f32 SmoothStep(f32 t) { return t * t * (3.0f - 2.0f * t); }

// Its curvature is zero at the ends as well, so it starts more gently: 0.25 gives about 0.104.
f32 SmootherStep(f32 t) { return t * t * t * ((6.0f * t - 15.0f) * t + 10.0f); }

Kelto_Vector_3 PointAt(f32 fDistance)
{
    const TrackingPathState& s = TrackingPath();
    // On the straight line xDirection must be a unit vector for fDistance to be a true length.
    if (!s.pxSpline)
        return s.xOrigin + s.xDirection * fDistance;
    f32 fFraction = 0.0f;
    u32 uSegment = 0;
    s.pxSpline->GetSegmentAtDistance(fDistance, fFraction, uSegment);
    Kelto_Vector_3 x;
    s.pxSpline->GetSegmentPosition(uSegment, fFraction, x);
    return x;
}
} // namespace

void Talmor_TrackingCameraPath::SetPath(const Kelto_Spline* pxSpline, const Kelto_Vector_3& xOrigin,
                                        const Kelto_Vector_3& xDirection, f32 fLength)
{
    TrackingPathState& s = TrackingPath();
    s.pxSpline = pxSpline;
    s.xOrigin = xOrigin;
    s.xDirection = xDirection;
    s.fPathLength = fLength;
    s.fSplineLength = pxSpline ? pxSpline->GetTotalLength() : 0.0f;
    ClearRanges();
    // With an offset of 0 the curves leave the path point unmoved until a distance range applies.
    s.fCurrentOffset = 0.0f;
    s.fCurrentAngle = 0.0f;
}

void Talmor_TrackingCameraPath::ClearRanges()
{
    // Only the counts are reset; the entries are overwritten by later additions. The current
    // offset and angle keep their values.
    TrackingPath().uNumDistances = 0;
    TrackingPath().uNumInterpolations = 0;
}

void Talmor_TrackingCameraPath::AddDistanceRange(f32 fStart, f32 fEnd, f32 fValueAtStart, f32 fValueAtEnd)
{
    TrackingPathState& s = TrackingPath();
    if (s.uNumDistances >= uMAX_DISTANCE_RANGES)
        return;
    s.axDistances[s.uNumDistances++] = DistanceRange{fStart, fEnd, fValueAtStart, fValueAtEnd};
}

void Talmor_TrackingCameraPath::AddInterpolationRange(u32 uKind, u32 uFunction, u32 uDirection, f32 fStart, f32 fEnd,
                                                      f32 fValueAtStart, f32 fValueAtEnd, bool bFlag1, bool bFlag2)
{
    TrackingPathState& s = TrackingPath();
    if (s.uNumInterpolations >= uMAX_INTERPOLATION_RANGES)
        return;
    // Evaluate divides by this width. A range dropped because the list is full returns before the
    // check.
    KELTO_ASSERT(fEnd > fStart, "m_fDistanceEnd > m_fDistanceStart / Invalid distance range");
    s.axInterpolations[s.uNumInterpolations++] =
        InterpolationRange{uKind, uFunction, uDirection, fStart, fEnd, fValueAtStart, fValueAtEnd, bFlag1, bFlag2};
}

f32 Talmor_TrackingCameraPath::Evaluate(const DistanceRange& r, f32 x)
{
    if (x < r.fStart)
        return r.fValueAtStart;
    // With equal start and end, these two tests catch any ordinary distance, so the division below
    // is not reached with a zero width. For a range from 10 to 20 with values 2 to 4, a distance
    // of 15 gives 2 + 2 * 5 / 10 = 3.
    if (x >= r.fEnd)
        return r.fValueAtEnd;
    return r.fValueAtStart + (r.fValueAtEnd - r.fValueAtStart) * (x - r.fStart) / (r.fEnd - r.fStart);
}

f32 Talmor_TrackingCameraPath::Evaluate(const InterpolationRange& r, f32 x)
{
    const f32 S = r.fValueAtStart, E = r.fValueAtEnd;
    if (x < r.m_fDistanceStart)
        return S;
    if (x >= r.m_fDistanceEnd)
        return E;
    const f32 t = (x - r.m_fDistanceStart) / (r.m_fDistanceEnd - r.m_fDistanceStart);
    auto Lerp = [&](f32 u) { return S + (E - S) * u; };
    switch (r.uFunction)
    {
    case FUNCTION_LINEAR:
        return Lerp(t);
    case FUNCTION_SMOOTH:
        return Lerp(SmoothStep(t));
    case FUNCTION_SMOOTHER:
        return Lerp(SmootherStep(t));
    case FUNCTION_SMOOTH_DIRECTED:
    case FUNCTION_SMOOTHER_DIRECTED:
    {
        f32 (*pfnEase)(f32) = r.uFunction == FUNCTION_SMOOTH_DIRECTED ? &SmoothStep : &SmootherStep;
        // The square root makes the curve leave the start steeply and flatten towards the end:
        // with SmoothStep from 0 to 1, t = 0.25 gives about 0.395.
        if (r.uDirection == DIRECTION_IN)
            return Lerp(std::sqrt(pfnEase(t)));
        // The mirror image, run backwards from the end value: it starts flat and arrives steeply.
        // With SmoothStep from 0 to 1, t = 0.25 gives 1 - sqrt(0.84375), about 0.081.
        if (r.uDirection == DIRECTION_OUT)
            return E + (S - E) * std::sqrt(pfnEase(1.0f - t));
        if (r.uDirection == 0)
            KELTO_ASSERT(false, "Invalid interpolation direction with this function");
        else
            KELTO_ASSERT(false, "Unrecognised interpolation direction");
        // A direction that is not recognised falls back to the linear blend.
        return Lerp(t);
    }
    default:
        KELTO_ASSERT(false, "Unrecognised interpolation function");
        return S;
    }
}

Kelto_Vector_3 Talmor_TrackingCameraPath::GetPosition(bool bUseCurves, f32 x)
{
    TrackingPathState& s = TrackingPath();
    // Distances are held to the path: zero or less gives the origin, and anything past the length
    // gives the end point.
    Kelto_Vector_3 xPoint = s.xOrigin;
    if (x >= s.fPathLength)
        xPoint = PointAt(s.fPathLength);
    else if (x > 0.0f)
        xPoint = PointAt(x);
    if (!bUseCurves)
        return xPoint;
    // Ranges include their start but not their end, so where two meet at 10, a distance of 10
    // belongs to the second. The first match in the order added wins. Without a match the offset
    // of an earlier call stays in force, which carries it across gaps.
    for (u32 u = 0; u < s.uNumDistances; ++u)
        if (s.axDistances[u].fStart <= x && x < s.axDistances[u].fEnd)
        {
            s.fCurrentOffset = Evaluate(s.axDistances[u], x);
            break;
        }
    for (u32 u = 0; u < s.uNumInterpolations; ++u)
    {
        const InterpolationRange& r = s.axInterpolations[u];
        // Ranges of another kind are stored but have no effect here.
        if (r.uKind == KIND_ANGLE && r.m_fDistanceStart <= x && x < r.m_fDistanceEnd)
        {
            s.fCurrentAngle = Evaluate(r, x);
            break;
        }
    }
    Kelto_Matrix_3x3 M;
    // The frame comes from the direction given to SetPath, on a spline too, so it does not turn
    // with the curve's bends.
    Kelto_Matrix_3x3::FromDirection(M, s.xDirection);
    // Angle 0 points along local +z and a quarter turn along local +x. The vector has length 1, so
    // the offset alone sets how far the camera stands from the path.
    const Kelto_Vector_3 xLocal(std::sin(s.fCurrentAngle), 0.0f, std::cos(s.fCurrentAngle));
    return xPoint + (xLocal * M) * s.fCurrentOffset;
}

u32 Talmor_TrackingCameraPath::GetNumDistanceRanges() { return TrackingPath().uNumDistances; }
u32 Talmor_TrackingCameraPath::GetNumInterpolationRanges() { return TrackingPath().uNumInterpolations; }
f32 Talmor_TrackingCameraPath::GetCurrentOffset() { return TrackingPath().fCurrentOffset; }
f32 Talmor_TrackingCameraPath::GetCurrentAngle() { return TrackingPath().fCurrentAngle; }
f32 Talmor_TrackingCameraPath::GetPathLength() { return TrackingPath().fPathLength; }
