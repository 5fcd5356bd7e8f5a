#ifndef TALMOR_MATHS_H
#define TALMOR_MATHS_H

// The game's own geometry on top of the engine maths: oriented-box ray tests,
// arcs and angle wrapping, direction spread, screen-edge clamping and launch
// velocities. Free functions without state; angles in radians.

#include "kelto/independent/core/maths/kelto_obb.h"
#include "kelto/independent/core/maths/kelto_vector.h"

// The oriented box as the game's code names it.
using Kelto_Oriented_Bounding_Box = Kelto_OBB;

namespace Talmor_Maths
{
constexpr float TWO_PI = 6.2831855f;
constexpr float PI = 3.1415927f;

// The offset from the nearest point of the line to the point (the direction must be unit length).
void GetRayToPointOffset(const Kelto_Vector_3& xOrigin, const Kelto_Vector_3& xDirection, const Kelto_Vector_3& xPoint,
                         Kelto_Vector_3& rxOffset);

// Hit point and normal are filled only when given.
bool RayIntersectsOrientedBox(const Kelto_Vector_3& xOrigin, const Kelto_Vector_3& xDirection,
                              const Kelto_Oriented_Bounding_Box& xBox, float& rfDistance, Kelto_Vector_3* pxHit,
                              bool& rbStartedInside, Kelto_Vector_3* pxNormal);
// From inside the box this answers the exit point.
bool RayIntersectsOrientedBox_AllowInside(const Kelto_Vector_3& xOrigin, const Kelto_Vector_3& xDirection,
                                          const Kelto_Oriented_Bounding_Box& xBox, float& rfDistance,
                                          Kelto_Vector_3* pxHit, bool& rbStartedInside, Kelto_Vector_3* pxNormal);
bool IsPointInOrientedBox(const Kelto_Vector_3& xPoint, const Kelto_Oriented_Bounding_Box& xBox);

// Arcs may cross zero (start above end); the fraction runs from 0 at the start to 1 at the end.
bool IsAngleInArc(float fAngle, float fArcStart, float fArcEnd, float* pfFraction);

// A random-looking spread of the direction by the offset; a negative angle leaves it unspread.
void PerturbDirection(Kelto_Vector_3& rxOut, const Kelto_Vector_3& xDirection, const Kelto_Vector_2& xOffset,
                      float fAngle);

// Where the point projects onto the segment, as a fraction of a to b (0 for a degenerate segment).
float GetSegmentParameter(const Kelto_Vector_3& xA, const Kelto_Vector_3& xB, const Kelto_Vector_3& xPoint);
void Lerp(const Kelto_Vector_3& xA, const Kelto_Vector_3& xB, float fT, Kelto_Vector_3& rxOut);
void RotatePoint2D(const Kelto_Vector_2& xCentre, Kelto_Vector_2& rxPoint, float fAngle);

// The angle in [0, 2 pi) from one 2D vector to the other, counted clockwise on a screen (y down).
float GetAngle2D(const Kelto_Vector_2& xFrom, const Kelto_Vector_2& xTo);

// Screen position in pixels of a world point for the current camera; a point behind
// the camera is mirrored to the front and its z negated.
void ProjectToScreenFront(Kelto_Vector_3& rxPoint);

// Moves an offset from the screen centre (its angle as GetAngle2D from straight up)
// onto the edge of a screen of the given size in pixels.
void ClampToScreenEdge(Kelto_Vector_2& rxOffset, float fAngle, float fScreenWidth, float fScreenHeight);

float Wrap(float fValue, float fMin, float fMax);
float WrapAngleSigned(float fAngle);
float WrapAngle(float fAngle);
float Sign(float fValue);
const float& Max(const float& fA, const float& fB);
const float& Min(const float& fA, const float& fB);
void SinCos(float fAngle, float& rfSine, float& rfCosine);

Kelto_Vector_3 GetClosestPointOnSegment(const Kelto_Vector_3& xPoint, const Kelto_Vector_3& xA,
                                        const Kelto_Vector_3& xB);
// The two launch velocities of speed fSpeed that reach the target under the
// downward acceleration fAcceleration (low and high arc); false when none does.
bool GetLaunchVelocities(const Kelto_Vector_3& xStart, const Kelto_Vector_3& xTarget, float fAcceleration,
                         float fSpeed, Kelto_Vector_3& rxFirst, Kelto_Vector_3& rxSecond);
// Normalises and returns the former length; a zero vector becomes (0, 0, 1) with length 1.
float NormaliseOrDefault(Kelto_Vector_3& rxVector);

void DebugDrawPointAlong(const Kelto_Vector_3& xStart, const Kelto_Vector_3& xDirection, float fDistance,
                         u32 uColour);
void DebugDrawLineAlong(const Kelto_Vector_3& xStart, const Kelto_Vector_3& xDirection, float fDistance, u32 uColour);
void DebugDrawArrow(const Kelto_Vector_3& xStart, const Kelto_Vector_3& xDirection, float fDistance, u32 uColour);
} // namespace Talmor_Maths

#endif
