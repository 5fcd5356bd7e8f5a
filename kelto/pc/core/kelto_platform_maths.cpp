/*
 * Random unit vectors, points in the unit ball or disc, and directions within an angular band
 * around a given axis. The member functions draw components from a generator until the point
 * passes a length test, so the number of draws varies from call to call. The free functions turn
 * draws from Kelto_Random into an angle or a height and build the result from it; their length
 * variants pick the direction first and scale it afterwards. Changing an acceptance test or the
 * order of two draws shifts everything later taken from the same generator.
 */
#include "kelto/pc/core/kelto_platform_maths.h"

// Rejection sampling: the corners of the cube (for uniformity) and the
// near-zero core (for a safe normalisation) are drawn again.
void Kelto_Vector_3::SetRandomUnit(Kelto_RandomGenerator& xGenerator)
{
    float fMagSq;
    // The point (0.9, 0.9, 0) has squared length 1.62 and is redrawn. The bound 0.01 means length
    // 0.1, so the scaling never exceeds about 10. The negated test also redraws a NaN.
    do
    {
        x = xGenerator.GetFloat(-1.0f, 1.0f);
        y = xGenerator.GetFloat(-1.0f, 1.0f);
        z = xGenerator.GetFloat(-1.0f, 1.0f);
        fMagSq = x * x + y * y + z * z;
    } while (!(fMagSq >= 0.01f && fMagSq <= 1.0f));
    *this *= 1.0f / Kelto_Maths::Sqrt(fMagSq);
}

void Kelto_Vector_3::SetRandomUnit()
{
    SetRandomUnit(Kelto_Random::GetGenerator());
}

void Kelto_Vector_2::SetRandomUnit(Kelto_RandomGenerator& xGenerator)
{
    float fMagSq;
    do
    {
        x = xGenerator.GetFloat(-1.0f, 1.0f);
        y = xGenerator.GetFloat(-1.0f, 1.0f);
        fMagSq = x * x + y * y;
    } while (!(fMagSq >= 0.01f && fMagSq <= 1.0f));
    *this = *this * (1.0f / Kelto_Maths::Sqrt(fMagSq));
}

void Kelto_Vector_2::SetRandomUnit()
{
    SetRandomUnit(Kelto_Random::GetGenerator());
}

Kelto_Vector_3& Kelto_Vector_3::SetRandomInUnitBall(Kelto_RandomGenerator& xGenerator)
{
    // No lower bound here: nothing is divided by the length, so points near the origin are valid
    // results. With uniform draws about 52% of the cube is kept.
    do
    {
        x = xGenerator.GetFloat(-1.0f, 1.0f);
        y = xGenerator.GetFloat(-1.0f, 1.0f);
        z = xGenerator.GetFloat(-1.0f, 1.0f);
    } while (x * x + y * y + z * z > 1.0f);
    return *this;
}

Kelto_Vector_3& Kelto_Vector_3::SetRandomInUnitBall()
{
    return SetRandomInUnitBall(Kelto_Random::GetGenerator());
}

Kelto_Vector_2& Kelto_Vector_2::SetRandomInUnitDisc(Kelto_RandomGenerator& xGenerator)
{
    do
    {
        x = xGenerator.GetFloat(-1.0f, 1.0f);
        y = xGenerator.GetFloat(-1.0f, 1.0f);
    } while (x * x + y * y > 1.0f);
    return *this;
}

Kelto_Vector_2& Kelto_Vector_2::SetRandomInUnitDisc()
{
    return SetRandomInUnitDisc(Kelto_Random::GetGenerator());
}

namespace
{
// Returns false (after the caller's report) for a zero starting vector.
bool DirectionInSegment(const Kelto_Vector_2& d, Kelto_Vector_2& xOut, float fAngleA, float fAngleB)
{
    // Squared length, so anything shorter than 0.001 counts as zero. This exit consumes no random
    // numbers.
    if (d.x * d.x + d.y * d.y < 1.0e-6f)
    {
        xOut = d;
        return false;
    }
    // A fraction of 0 gives fAngleB and 1 gives fAngleA, so the two bounds may come in either
    // order.
    const float fAngle = fAngleB + Kelto_Random::GetFloat() * (fAngleA - fAngleB);
    const float c = Kelto_Maths::Cos(fAngle);
    // The root loses the sign of the angle; the next draw picks the side. For 60 degrees and d =
    // (1, 0) the result is (0.5, 0.866) or (0.5, -0.866).
    const float fSinMag = Kelto_Maths::Sqrt(1.0f - c * c);
    const float s = (Kelto_Random::GetIntU() & 0x40000000u) ? fSinMag : -fSinMag;
    xOut = Kelto_Vector_2(c * d.x - s * d.y, s * d.x + c * d.y);
    // Rotation keeps the length of d, which need not be 1.
    xOut.Normalise();
    return true;
}

float RandomLength(float fLengthA, float fLengthB)
{
    // Equal bounds still consume one draw.
    return fLengthB + Kelto_Random::GetFloat() * (fLengthA - fLengthB);
}
} // namespace

void ChooseRandomDirectionInSegment(const Kelto_Vector_2& xDirection, Kelto_Vector_2& xOut, float fAngleA,
                                    float fAngleB)
{
    if (!DirectionInSegment(xDirection, xOut, fAngleA, fAngleB))
        KELTO_ASSERT(false, "ChooseRandomDirectionInSegment() used with zero starting vector");
}

void ChooseRandomDirectionInSegmentSeeded(const Kelto_Vector_2& xDirection, Kelto_Vector_2& xOut, float fAngleA,
                                          float fAngleB)
{
    if (!DirectionInSegment(xDirection, xOut, fAngleA, fAngleB))
        KELTO_ASSERT(false, "ChooseRandomDirectionInSegmentSeeded() used with zero starting vector");
}

void ChooseRandomVectorInSegment(const Kelto_Vector_2& xDirection, Kelto_Vector_2& xOut, float fAngleA, float fAngleB,
                                 float fLengthA, float fLengthB)
{
    // Draw order is angle, side, length.
    ChooseRandomDirectionInSegment(xDirection, xOut, fAngleA, fAngleB);
    xOut = xOut * RandomLength(fLengthA, fLengthB);
}

void ChooseRandomVectorInSegmentSeeded(const Kelto_Vector_2& xDirection, Kelto_Vector_2& xOut, float fAngleA,
                                       float fAngleB, float fLengthA, float fLengthB)
{
    ChooseRandomDirectionInSegmentSeeded(xDirection, xOut, fAngleA, fAngleB);
    xOut = xOut * RandomLength(fLengthA, fLengthB);
}

void ChooseRandomDirectionInCone(const Kelto_Vector_3& xDirection, Kelto_Vector_3& xOut, float fMaxAngle,
                                 float fMinAngle)
{
    // Working on a copy lets xOut be the same object as xDirection.
    Kelto_Vector_3 p = xDirection;
    p.Normalise();
    // An inverted band yields the axis itself without drawing; equal angles carry on and draw.
    if (fMaxAngle < fMinAngle)
    {
        xOut = p;
        return;
    }
    // A perpendicular built from the two largest components.
    const float ax = Kelto_Maths::Abs(p.x);
    const float ay = Kelto_Maths::Abs(p.y);
    const float az = Kelto_Maths::Abs(p.z);
    Kelto_Vector_3 e;
    // Leaving out the smallest component keeps e well away from zero length: (0.8, 0.6, 0) gives
    // (0.6, -0.8, 0), and (0, 0, 1) gives (0, 1, 0).
    if ((ax > ay && ay > az) || (!(ax > ay) && ax > az))
        e = Kelto_Vector_3(p.y, -p.x, 0.0f);
    else if (ax > ay && !(ay > az))
        e = Kelto_Vector_3(-p.z, 0.0f, p.x);
    else
        e = Kelto_Vector_3(0.0f, p.z, -p.y);
    e.Normalise();
    const Kelto_Vector_3 f = p ^ e;

    // Picks the direction around the axis, and must be drawn before the height.
    Kelto_Vector_2 xCircle;
    xCircle.SetRandomUnit();

    const float fCosMax = Kelto_Maths::Cos(fMaxAngle);
    const float fCosMin = Kelto_Maths::Cos(fMinAngle);
    // The cosine is drawn evenly, not the angle, because equal heights cover equal areas of a
    // sphere. From 0 to 90 degrees, a fraction of 0.5 gives h = 0.5, which is 60 degrees rather
    // than 45. The clamp keeps rounding from making the root's argument negative.
    const float h = Kelto_Maths::ClampToRange(fCosMax + Kelto_Random::GetFloat() * (fCosMin - fCosMax), -1.0f, 1.0f);
    // p, e and f are perpendicular unit vectors, so the squares sum to h * h + (1 - h * h) = 1 and
    // no normalisation is needed.
    xOut = p * h + (e * xCircle.x + f * xCircle.y) * Kelto_Maths::Sqrt(1.0f - h * h);
}

void ChooseRandomDirectionInConeSeeded(const Kelto_Vector_3& xDirection, Kelto_Vector_3& xOut, float fMaxAngle,
                                       float fMinAngle)
{
    ChooseRandomDirectionInCone(xDirection, xOut, fMaxAngle, fMinAngle);
}

void ChooseRandomVectorInCone(const Kelto_Vector_3& xDirection, Kelto_Vector_3& xOut, float fMaxAngle,
                              float fMinAngle, float fLengthA, float fLengthB)
{
    ChooseRandomDirectionInCone(xDirection, xOut, fMaxAngle, fMinAngle);
    // The length is drawn even when an inverted band returned the plain axis.
    xOut *= RandomLength(fLengthA, fLengthB);
}

void ChooseRandomVectorInConeSeeded(const Kelto_Vector_3& xDirection, Kelto_Vector_3& xOut, float fMaxAngle,
                                    float fMinAngle, float fLengthA, float fLengthB)
{
    ChooseRandomVectorInCone(xDirection, xOut, fMaxAngle, fMinAngle, fLengthA, fLengthB);
}
