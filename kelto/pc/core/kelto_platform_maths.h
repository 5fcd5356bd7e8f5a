#ifndef KELTO_PLATFORM_MATHS_H
#define KELTO_PLATFORM_MATHS_H

// Random directions built on the global generator. The order of the draws is
// part of the behaviour: a replay from the same seed must draw the same way.

#include "kelto/independent/core/maths/kelto_vector.h"

// A unit 2-D direction rotated away from xDirection by a random angle between
// fAngleB and fAngleA, to a random side.
void ChooseRandomDirectionInSegment(const Kelto_Vector_2& xDirection, Kelto_Vector_2& xOut, float fAngleA,
                                    float fAngleB);
// The same direction times a length drawn between fLengthB and fLengthA.
void ChooseRandomVectorInSegment(const Kelto_Vector_2& xDirection, Kelto_Vector_2& xOut, float fAngleA, float fAngleB,
                                 float fLengthA, float fLengthB);

// A unit 3-D direction uniformly distributed over the band of the sphere
// whose angle to xDirection lies between fMinAngle and fMaxAngle.
void ChooseRandomDirectionInCone(const Kelto_Vector_3& xDirection, Kelto_Vector_3& xOut, float fMaxAngle,
                                 float fMinAngle);
void ChooseRandomVectorInCone(const Kelto_Vector_3& xDirection, Kelto_Vector_3& xOut, float fMaxAngle,
                              float fMinAngle, float fLengthA, float fLengthB);

// Twins kept for callers that name them; they draw from the same global
// generator.
void ChooseRandomDirectionInSegmentSeeded(const Kelto_Vector_2& xDirection, Kelto_Vector_2& xOut, float fAngleA,
                                          float fAngleB);
void ChooseRandomVectorInSegmentSeeded(const Kelto_Vector_2& xDirection, Kelto_Vector_2& xOut, float fAngleA,
                                       float fAngleB, float fLengthA, float fLengthB);
void ChooseRandomDirectionInConeSeeded(const Kelto_Vector_3& xDirection, Kelto_Vector_3& xOut, float fMaxAngle,
                                       float fMinAngle);
void ChooseRandomVectorInConeSeeded(const Kelto_Vector_3& xDirection, Kelto_Vector_3& xOut, float fMaxAngle,
                                    float fMinAngle, float fLengthA, float fLengthB);

#endif
