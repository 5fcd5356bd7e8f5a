#ifndef KELTO_BOUNDING_BOX_H
#define KELTO_BOUNDING_BOX_H

// Axis-aligned box stored per axis as minimum then maximum. The default box is
// empty (minima 1e30, maxima -1e30) so that enclosing the first point makes the
// box that point. Also the 2-D box and the screen rectangle.

#include "kelto/independent/core/maths/kelto_matrix_3x3.h"

class Kelto_Bounding_Box
{
public:
    float MinX;
    float MaxX;
    float MinY;
    float MaxY;
    float MinZ;
    float MaxZ;

    constexpr Kelto_Bounding_Box()
        : MinX(Kelto_Maths::LargeFloat), MaxX(-Kelto_Maths::LargeFloat), MinY(Kelto_Maths::LargeFloat),
          MaxY(-Kelto_Maths::LargeFloat), MinZ(Kelto_Maths::LargeFloat), MaxZ(-Kelto_Maths::LargeFloat)
    {
    }
    explicit constexpr Kelto_Bounding_Box(const Kelto_Vector_3& p)
        : MinX(p.x), MaxX(p.x), MinY(p.y), MaxY(p.y), MinZ(p.z), MaxZ(p.z)
    {
    }
    constexpr Kelto_Bounding_Box(float fMinX, float fMaxX, float fMinY, float fMaxY, float fMinZ, float fMaxZ)
        : MinX(fMinX), MaxX(fMaxX), MinY(fMinY), MaxY(fMaxY), MinZ(fMinZ), MaxZ(fMaxZ)
    {
    }

    void SetZero() { MinX = MaxX = MinY = MaxY = MinZ = MaxZ = 0.0f; }
    // Inverted, so that the first point or box enclosed replaces every member.
    void SetEmpty() { *this = Kelto_Bounding_Box(); }
    void SetToPoint(const Kelto_Vector_3& p) { *this = Kelto_Bounding_Box(p); }

    bool operator==(const Kelto_Bounding_Box& o) const
    {
        return MinX == o.MinX && MaxX == o.MaxX && MinY == o.MinY && MaxY == o.MaxY && MinZ == o.MinZ &&
               MaxZ == o.MaxZ;
    }
    bool operator!=(const Kelto_Bounding_Box& o) const { return !(*this == o); }

    void Enclose(const Kelto_Vector_3& p)
    {
        if (p.x > MaxX)
            MaxX = p.x;
        if (p.x < MinX)
            MinX = p.x;
        if (p.y > MaxY)
            MaxY = p.y;
        if (p.y < MinY)
            MinY = p.y;
        if (p.z > MaxZ)
            MaxZ = p.z;
        if (p.z < MinZ)
            MinZ = p.z;
    }

    void Enclose(const Kelto_Bounding_Box& b)
    {
        if (b.MaxX > MaxX)
            MaxX = b.MaxX;
        if (b.MinX < MinX)
            MinX = b.MinX;
        if (b.MaxY > MaxY)
            MaxY = b.MaxY;
        if (b.MinY < MinY)
            MinY = b.MinY;
        if (b.MaxZ > MaxZ)
            MaxZ = b.MaxZ;
        if (b.MinZ < MinZ)
            MinZ = b.MinZ;
    }

    Kelto_Bounding_Box& operator+=(const Kelto_Vector_3& v)
    {
        MinX += v.x;
        MaxX += v.x;
        MinY += v.y;
        MaxY += v.y;
        MinZ += v.z;
        MaxZ += v.z;
        return *this;
    }

    // Scales about the origin. A negative factor is reported and then applied
    // as given.
    Kelto_Bounding_Box& operator*=(float fScale)
    {
        KELTO_ASSERT(( fScale >= 0.0f ), "Kelto_Bounding_Box::operator*= - must scale by a +ve amount.");
        MinX *= fScale;
        MaxX *= fScale;
        MinY *= fScale;
        MaxY *= fScale;
        MinZ *= fScale;
        MaxZ *= fScale;
        return *this;
    }

    // A negative amount is reported and then applied as given.
    void Grow(float fIncrease)
    {
        KELTO_ASSERT(( fIncrease >= 0.0f ), "Kelto_Bounding_Box::Grow - must grow by a +ve amount.");
        MinX -= fIncrease;
        MaxX += fIncrease;
        MinY -= fIncrease;
        MaxY += fIncrease;
        MinZ -= fIncrease;
        MaxZ += fIncrease;
    }

    // An axis thinner than twice the amount collapses onto its old maximum.
    void Shrink(float fDecrease)
    {
        KELTO_ASSERT(( fDecrease >= 0.0f ), "Kelto_Bounding_Box::Shrink - must shrink by a +ve amount.");
        ShrinkAxis(MinX, MaxX, fDecrease);
        ShrinkAxis(MinY, MaxY, fDecrease);
        ShrinkAxis(MinZ, MaxZ, fDecrease);
    }

    Kelto_Vector_3 GetCentre() const
    {
        return Kelto_Vector_3((MinX + MaxX) * 0.5f, (MinY + MaxY) * 0.5f, (MinZ + MaxZ) * 0.5f);
    }
    Kelto_Vector_3 GetMin() const { return Kelto_Vector_3(MinX, MinY, MinZ); }
    Kelto_Vector_3 GetMax() const { return Kelto_Vector_3(MaxX, MaxY, MaxZ); }
    Kelto_Vector_3 GetSize() const { return Kelto_Vector_3(MaxX - MinX, MaxY - MinY, MaxZ - MinZ); }
    float GetRadius() const { return GetSize().Magnitude() * 0.5f; }

    // Bounds included.
    bool Contains(const Kelto_Vector_3& p) const
    {
        return MinX <= p.x && p.x <= MaxX && MinY <= p.y && p.y <= MaxY && MinZ <= p.z && p.z <= MaxZ;
    }

    // The other box lies inside this one; touching faces count as inside.
    bool Contains(const Kelto_Bounding_Box& o) const
    {
        return o.MinX >= MinX && MaxX >= o.MaxX && o.MinY >= MinY && MaxY >= o.MaxY && o.MinZ >= MinZ &&
               MaxZ >= o.MaxZ;
    }
    // No check for empty boxes.
    float GetVolume() const { return (MaxX - MinX) * (MaxY - MinY) * (MaxZ - MinZ); }
    float GetSurfaceArea() const
    {
        const float dx = MaxX - MinX;
        const float dy = MaxY - MinY;
        const float dz = MaxZ - MinZ;
        return 2.0f * (dx * dz + dz * dy + dx * dy);
    }

    // Touching boxes intersect.
    bool Intersects(const Kelto_Bounding_Box& o) const
    {
        return MaxX >= o.MinX && o.MaxX >= MinX && MaxY >= o.MinY && o.MaxY >= MinY && MaxZ >= o.MinZ &&
               o.MaxZ >= MinZ;
    }

    // Against the other box moved by xDisplacement.
    bool Intersects(const Kelto_Bounding_Box& o, const Kelto_Vector_3& xDisplacement) const
    {
        Kelto_Bounding_Box xMoved(o);
        xMoved += xDisplacement;
        return Intersects(xMoved);
    }

    // The overlap of the two boxes: inverted on an axis where they are apart.
    Kelto_Bounding_Box GetIntersection(const Kelto_Bounding_Box& o) const
    {
        return Kelto_Bounding_Box(Kelto_Maths::Max(MinX, o.MinX), Kelto_Maths::Min(MaxX, o.MaxX),
                                  Kelto_Maths::Max(MinY, o.MinY), Kelto_Maths::Min(MaxY, o.MaxY),
                                  Kelto_Maths::Max(MinZ, o.MinZ), Kelto_Maths::Min(MaxZ, o.MaxZ));
    }

    // Tests the cube around the sphere, not the sphere itself.
    bool IntersectsSphere(const Kelto_Vector_3& c, float r) const
    {
        return MaxX >= c.x - r && MinX <= c.x + r && MaxY >= c.y - r && MinY <= c.y + r && MaxZ >= c.z - r &&
               MinZ <= c.z + r;
    }

    float GetDistanceSquaredToPoint(const Kelto_Vector_3& p) const
    {
        return AxisGap(p.x, MinX, MaxX) + AxisGap(p.y, MinY, MaxY) + AxisGap(p.z, MinZ, MaxZ);
    }

    // From p to the nearest point of the box; zero inside.
    void GetVectorToPoint(const Kelto_Vector_3& p, Kelto_Vector_3& xOut) const
    {
        xOut.x = AxisOffset(p.x, MinX, MaxX);
        xOut.y = AxisOffset(p.y, MinY, MaxY);
        xOut.z = AxisOffset(p.z, MinZ, MaxZ);
    }

    float GetDistanceSquaredToBox(const Kelto_Bounding_Box& o) const
    {
        return BoxGap(MinX, MaxX, o.MinX, o.MaxX) + BoxGap(MinY, MaxY, o.MinY, o.MaxY) +
               BoxGap(MinZ, MaxZ, o.MinZ, o.MaxZ);
    }

    // The axis-aligned box around xBox rotated by m about the origin; xBox may
    // be this box. With bCentreAlreadyPlaced the centre is added unrotated.
    void Transform(const Kelto_Bounding_Box& xBox, const Kelto_Matrix_3x3& m, bool bCentreAlreadyPlaced)
    {
        Kelto_Vector_3 c = xBox.GetCentre();
        const Kelto_Vector_3 s = xBox.GetSize();
        const float h0 = (Kelto_Maths::Abs(m.e11 * s.x) + Kelto_Maths::Abs(m.e12 * s.y) + Kelto_Maths::Abs(m.e13 * s.z)) * 0.5f;
        const float h1 = (Kelto_Maths::Abs(m.e21 * s.x) + Kelto_Maths::Abs(m.e22 * s.y) + Kelto_Maths::Abs(m.e23 * s.z)) * 0.5f;
        const float h2 = (Kelto_Maths::Abs(m.e31 * s.x) + Kelto_Maths::Abs(m.e32 * s.y) + Kelto_Maths::Abs(m.e33 * s.z)) * 0.5f;
        *this = Kelto_Bounding_Box(-h0, h0, -h1, h1, -h2, h2);
        if (!bCentreAlreadyPlaced)
            c = c * m;
        *this += c;
    }

    // Slab test. xInvDir holds 1/d per axis, or exactly 0 for an axis whose
    // direction is too small to invert. fDistance carries the ray length in
    // and the entry distance out (0 from inside).
    bool IntersectsRay(const Kelto_Vector_3& o, const Kelto_Vector_3& xInvDir, float& fDistance) const
    {
        float fMax = fDistance;
        fDistance = 0.0f;
        return RaySlab(o.x, xInvDir.x, MinX, MaxX, fDistance, fMax) &&
               RaySlab(o.y, xInvDir.y, MinY, MaxY, fDistance, fMax) &&
               RaySlab(o.z, xInvDir.z, MinZ, MaxZ, fDistance, fMax);
    }

private:
    static void ShrinkAxis(float& fMin, float& fMax, float fAmount)
    {
        fMin += fAmount;
        if (fMin > fMax)
            fMin = fMax;
        fMax -= fAmount;
        if (fMax < fMin)
            fMax = fMin;
    }
    static float AxisGap(float p, float fMin, float fMax)
    {
        if (p < fMin)
            return (p - fMin) * (p - fMin);
        if (p > fMax)
            return (p - fMax) * (p - fMax);
        return 0.0f;
    }
    static float AxisOffset(float p, float fMin, float fMax)
    {
        if (p < fMin)
            return fMin - p;
        if (p > fMax)
            return fMax - p;
        return 0.0f;
    }
    static float BoxGap(float fMin, float fMax, float fOtherMin, float fOtherMax)
    {
        if (fMin > fOtherMax)
            return (fOtherMax - fMin) * (fOtherMax - fMin);
        if (fOtherMin > fMax)
            return (fOtherMin - fMax) * (fOtherMin - fMax);
        return 0.0f;
    }
    static bool RaySlab(float o, float k, float fMin, float fMax, float& fTMin, float& fTMax)
    {
        if (k == 0.0f)
            return !(o < fMin || o > fMax);
        float t1 = (fMin - o) * k;
        float t2 = (fMax - o) * k;
        if (t1 > t2)
        {
            const float t = t1;
            t1 = t2;
            t2 = t;
        }
        fTMin = Kelto_Maths::Max(t1, fTMin);
        fTMax = Kelto_Maths::Min(t2, fTMax);
        return !(fTMax < fTMin);
    }
};

class Kelto_Bounding_Box_2D
{
public:
    float MinX;
    float MaxX;
    float MinY;
    float MaxY;

    Kelto_Bounding_Box_2D() = default;
    constexpr Kelto_Bounding_Box_2D(float fMinX, float fMaxX, float fMinY, float fMaxY)
        : MinX(fMinX), MaxX(fMaxX), MinY(fMinY), MaxY(fMaxY)
    {
    }

    // Both minima move first, so an axis thinner than twice the amount ends
    // with minimum and maximum at min(old minimum + amount, old maximum). A
    // negative amount is reported and then applied as given.
    Kelto_Bounding_Box_2D& Shrink(float fDecrease)
    {
        KELTO_ASSERT(( fDecrease >= 0.0f ), "Must shrink by a +ve amount.");
        MinX += fDecrease;
        if (MinX > MaxX)
            MinX = MaxX;
        MinY += fDecrease;
        if (MinY > MaxY)
            MinY = MaxY;
        MaxX -= fDecrease;
        if (MinX > MaxX)
            MaxX = MinX;
        MaxY -= fDecrease;
        if (MinY > MaxY)
            MaxY = MinY;
        return *this;
    }

    // A negative amount is reported and then applied as given.
    Kelto_Bounding_Box_2D& Grow(float fIncrease)
    {
        KELTO_ASSERT(( fIncrease >= 0.0f ), "Must grow by a +ve amount.");
        MinX -= fIncrease;
        MinY -= fIncrease;
        MaxX += fIncrease;
        MaxY += fIncrease;
        return *this;
    }

    // Scales about the origin.
    Kelto_Bounding_Box_2D& operator*=(float fScale)
    {
        MinX *= fScale;
        MaxX *= fScale;
        MinY *= fScale;
        MaxY *= fScale;
        return *this;
    }
    Kelto_Bounding_Box_2D operator*(float fScale) const
    {
        return Kelto_Bounding_Box_2D(MinX * fScale, MaxX * fScale, MinY * fScale, MaxY * fScale);
    }

    bool operator==(const Kelto_Bounding_Box_2D& o) const
    {
        return MinX == o.MinX && MaxX == o.MaxX && MinY == o.MinY && MaxY == o.MaxY;
    }
    bool operator!=(const Kelto_Bounding_Box_2D& o) const { return !(*this == o); }
};

// Corners (x0, y0) and (x1, y1): left, top, right, bottom on screen.
class Kelto_Rect
{
public:
    float x0;
    float y0;
    float x1;
    float y1;

    Kelto_Rect() = default;
    constexpr Kelto_Rect(float fX0, float fY0, float fX1, float fY1) : x0(fX0), y0(fY0), x1(fX1), y1(fY1) {}

    float GetWidth() const { return Kelto_Maths::Abs(x1 - x0); }
    float GetHeight() const { return Kelto_Maths::Abs(y1 - y0); }
};

#endif
