#ifndef TALMOR_TRACKINGCAMERAPATH_H
#define TALMOR_TRACKINGCAMERAPATH_H

// Places a camera that travels with the bullet: the point on the current path segment at a
// distance, or a camera offset from it by a distance and an angle that follow piecewise curves
// of the distance. One path at a time: the bullet camera sets it for each segment of a shot.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_vector.h"

class Kelto_Spline;

class Talmor_TrackingCameraPath
{
public:
    static constexpr u32 uMAX_DISTANCE_RANGES = 10;
    static constexpr u32 uMAX_INTERPOLATION_RANGES = 15;

    enum : u32
    {
        KIND_ANGLE = 0,
    };
    enum : u32
    {
        FUNCTION_LINEAR = 0,
        FUNCTION_SMOOTH = 1,
        FUNCTION_SMOOTHER = 2,
        FUNCTION_SMOOTH_DIRECTED = 3,
        FUNCTION_SMOOTHER_DIRECTED = 4,
    };
    enum : u32
    {
        DIRECTION_IN = 1,
        DIRECTION_OUT = 2,
    };

    struct DistanceRange
    {
        f32 fStart = 0.0f;
        f32 fEnd = 0.0f;
        f32 fValueAtStart = 0.0f;
        f32 fValueAtEnd = 0.0f;
    };
    struct InterpolationRange
    {
        u32 uKind = KIND_ANGLE;
        u32 uFunction = FUNCTION_LINEAR;
        u32 uDirection = DIRECTION_IN;
        f32 m_fDistanceStart = 0.0f;
        f32 m_fDistanceEnd = 0.0f;
        f32 fValueAtStart = 0.0f;
        f32 fValueAtEnd = 0.0f;
        bool bFlag1 = false;
        bool bFlag2 = false;
    };

    // The segment to follow (the spline is the caller's; null follows the straight line). The
    // curves are forgotten and the current offset and angle are 0.
    static void SetPath(const Kelto_Spline* pxSpline, const Kelto_Vector_3& xOrigin, const Kelto_Vector_3& xDirection,
                        f32 fLength);
    static void ClearRanges();
    // Ignored once the list is full.
    static void AddDistanceRange(f32 fStart, f32 fEnd, f32 fValueAtStart, f32 fValueAtEnd);
    static void AddInterpolationRange(u32 uKind, u32 uFunction, u32 uDirection, f32 fStart, f32 fEnd,
                                      f32 fValueAtStart, f32 fValueAtEnd, bool bFlag1, bool bFlag2);
    // The point on the path at the distance, or with curves the camera offset from it.
    static Kelto_Vector_3 GetPosition(bool bUseCurves, f32 fDistance);

    static f32 Evaluate(const DistanceRange& rxRange, f32 fDistance);
    static f32 Evaluate(const InterpolationRange& rxRange, f32 fDistance);

    static u32 GetNumDistanceRanges();
    static u32 GetNumInterpolationRanges();
    static f32 GetCurrentOffset();
    static f32 GetCurrentAngle();
    static f32 GetPathLength();
};

#endif
