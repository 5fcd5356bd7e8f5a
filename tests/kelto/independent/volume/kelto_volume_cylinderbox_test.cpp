#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "kelto/independent/core/maths/kelto_obb.h"
#include "kelto/independent/volume/kelto_volume.h"

// The cylinder's box tests walk a portal over the difference shape. A dense
// sampler decides each seeded pose where the answer is clear by a margin:
// separated when every sample of the cylinder's surface keeps more than the
// margin (beyond the sample spacing) from the box, overlapping when a sample
// of either shape lies deeper than the margin inside the other.
namespace
{
struct Pose
{
    Kelto_Vector_3 xTop;
    Kelto_Vector_3 xAxis; // unit, top towards bottom
    float fRadius;
    float fHeight;
    Kelto_Vector_3 xBoxCentre;
    Kelto_Vector_3 axBoxAxes[3]; // unit
    float afHalf[3];
};

float BoxDistanceOrDepth(const Pose& p, const Kelto_Vector_3& q, bool& bInside)
{
    const Kelto_Vector_3 d = q - p.xBoxCentre;
    float fGap2 = 0.0f;
    float fDepth = 1e30f;
    for (int k = 0; k < 3; ++k)
    {
        const float c = d.Dot(p.axBoxAxes[k]);
        const float fOut = Kelto_Maths::Abs(c) - p.afHalf[k];
        if (fOut > 0.0f)
            fGap2 += fOut * fOut;
        fDepth = Kelto_Maths::Min(fDepth, -fOut);
    }
    bInside = fGap2 == 0.0f;
    return bInside ? fDepth : std::sqrt(fGap2);
}

float CylinderDepth(const Pose& p, const Kelto_Vector_3& q)
{
    const Kelto_Vector_3 d = q - p.xTop;
    const float s = d.Dot(p.xAxis);
    const float fAcross = (d - p.xAxis * s).Magnitude();
    return Kelto_Maths::Min(Kelto_Maths::Min(s, p.fHeight - s), p.fRadius - fAcross);
}

void Basis(const Kelto_Vector_3& a, Kelto_Vector_3& u, Kelto_Vector_3& v)
{
    u = Kelto_Maths::Abs(a.x) < 0.9f ? Kelto_Vector_3(1, 0, 0) : Kelto_Vector_3(0, 1, 0);
    u = u - a * u.Dot(a);
    u.Normalise();
    v = a ^ u;
}

// 1 overlap, 0 separated, -1 too close to call.
int Sample(const Pose& p, float fMargin)
{
    Kelto_Vector_3 u, v;
    Basis(p.xAxis, u, v);
    const int iAround = 64, iAlong = 24, iRings = 8;
    float fNearest = 1e30f;
    bool bInside = false;
    auto Visit = [&](const Kelto_Vector_3& q) {
        bool b = false;
        const float f = BoxDistanceOrDepth(p, q, b);
        if (b && f > fMargin)
            bInside = true;
        if (!b)
            fNearest = Kelto_Maths::Min(fNearest, f);
        else
            fNearest = Kelto_Maths::Min(fNearest, -f);
    };
    for (int i = 0; i < iAround; ++i)
    {
        const float a = 6.2831853f * static_cast<float>(i) / iAround;
        const Kelto_Vector_3 w = u * std::cos(a) + v * std::sin(a);
        for (int j = 0; j <= iAlong; ++j)
            Visit(p.xTop + p.xAxis * (p.fHeight * j / iAlong) + w * p.fRadius);
        for (int r = 0; r <= iRings; ++r)
        {
            Visit(p.xTop + w * (p.fRadius * r / iRings));
            Visit(p.xTop + p.xAxis * p.fHeight + w * (p.fRadius * r / iRings));
        }
    }
    // The box's corners and edge points against the cylinder.
    for (int c = 0; c < 8 && !bInside; ++c)
    {
        for (int k = 0; k < 3; ++k)
        {
            for (int t = 0; t <= 8; ++t)
            {
                Kelto_Vector_3 q = p.xBoxCentre;
                for (int j = 0; j < 3; ++j)
                {
                    const float s = (c >> j) & 1 ? 1.0f : -1.0f;
                    const float f = j == k ? -1.0f + 2.0f * t / 8 : s;
                    q += p.axBoxAxes[j] * (p.afHalf[j] * f);
                }
                if (CylinderDepth(p, q) > fMargin)
                    bInside = true;
            }
        }
    }
    if (bInside)
        return 1;
    // Spacing of the surface samples bounds how far the true distance can lie below the sampled one.
    const float fSpacing =
        Kelto_Maths::Max(6.2831853f * p.fRadius / iAround, Kelto_Maths::Max(p.fHeight / iAlong, p.fRadius / iRings));
    if (fNearest > fMargin + fSpacing)
        return 0;
    return -1;
}

Kelto_Vector_3 RandomUnit(std::mt19937& xRandom)
{
    std::normal_distribution<float> xNormal;
    Kelto_Vector_3 a(xNormal(xRandom), xNormal(xRandom), xNormal(xRandom));
    if (a.Normalise() == 0.0f)
        a = Kelto_Vector_3(0, 1, 0);
    return a;
}
} // namespace

TEST(KeltoVolumeCylinderBox, PortalRefinementAgreesWithADenseSampler)
{
    std::mt19937 xRandom(1234);
    std::uniform_real_distribution<float> xUnit(0.0f, 1.0f);
    const float fMargin = 0.02f;
    int iCompared = 0;
    int iOverlaps = 0;
    for (int n = 0; n < 1200; ++n)
    {
        Pose p;
        p.fRadius = 0.2f + 2.0f * xUnit(xRandom);
        p.fHeight = 0.2f + 4.0f * xUnit(xRandom);
        p.xTop = Kelto_Vector_3(6 * xUnit(xRandom) - 3, 6 * xUnit(xRandom) - 3, 6 * xUnit(xRandom) - 3);
        // Every third pose keeps the cylinder upright (the volume's identity).
        const bool bUpright = n % 3 == 0;
        Kelto_Quat q;
        if (bUpright)
            q.SetIdentity();
        else
        {
            q.FromAxisAngle(6.2831853f * xUnit(xRandom), RandomUnit(xRandom));
        }
        const Kelto_Volume_Cylinder xCylinder(p.xTop, q, p.fRadius, p.fHeight);
        p.xAxis = xCylinder.GetAxis();
        p.xBoxCentre = Kelto_Vector_3(4 * xUnit(xRandom) - 2, 4 * xUnit(xRandom) - 2, 4 * xUnit(xRandom) - 2);
        for (float& f : p.afHalf)
            f = 0.1f + 2.0f * xUnit(xRandom);
        // Half of the boxes axis-aligned (the box test), half turned (the oriented-box test).
        const bool bAligned = n % 2 == 0;
        Kelto_Matrix_3x3 m;
        if (bAligned)
            m.SetIdentity();
        else
        {
            Kelto_Quat r;
            r.FromAxisAngle(6.2831853f * xUnit(xRandom), RandomUnit(xRandom));
            r.ToMatrix(m);
        }
        p.axBoxAxes[0] = m.GetColumn0();
        p.axBoxAxes[1] = m.GetColumn1();
        p.axBoxAxes[2] = m.GetColumn2();

        const int iTruth = Sample(p, fMargin);
        if (iTruth < 0)
            continue;
        bool bAnswer;
        if (bAligned)
        {
            const Kelto_Bounding_Box b(p.xBoxCentre.x - p.afHalf[0], p.xBoxCentre.x + p.afHalf[0],
                                       p.xBoxCentre.y - p.afHalf[1], p.xBoxCentre.y + p.afHalf[1],
                                       p.xBoxCentre.z - p.afHalf[2], p.xBoxCentre.z + p.afHalf[2]);
            bAnswer = xCylinder.IntersectsBoundingBox(b);
        }
        else
        {
            const Kelto_OBB xBox(Kelto_AVector3(p.afHalf[0], p.afHalf[1], p.afHalf[2]), Kelto_AVector3(p.xBoxCentre),
                                 Kelto_AMatrix3x3(m));
            bAnswer = xCylinder.IntersectsOBB(xBox);
        }
        EXPECT_EQ(bAnswer, iTruth == 1) << "pose " << n;
        ++iCompared;
        iOverlaps += iTruth;
    }
    // Most poses are clear calls, with both answers well represented.
    EXPECT_GT(iCompared, 1000);
    EXPECT_GT(iOverlaps, 250);
    EXPECT_GT(iCompared - iOverlaps, 250);
}

// Without the cap on portal tests a box whose numbers compare false every way
// (damaged data: NaN) would refine for ever; it ends with no overlap.
TEST(KeltoVolumeCylinderBox, PortalTestsAreCapped)
{
    const float fNaN = std::nanf("");
    const Kelto_Volume_Cylinder xCylinder(Kelto_Vector_3(0, 0, 0), Kelto_Quat(0, 0, 0, 1), 1.0f, 2.0f);
    const Kelto_OBB axBoxes[] = {
        Kelto_OBB(Kelto_AVector3(1, 1, 1), Kelto_AVector3(fNaN, 0, 0), Kelto_AMatrix3x3().SetIdentity()),
        Kelto_OBB(Kelto_AVector3(fNaN, 1, 1), Kelto_AVector3(0.5f, -1, 0), Kelto_AMatrix3x3().SetIdentity()),
    };
    for (const Kelto_OBB& xBox : axBoxes)
        EXPECT_FALSE(xCylinder.IntersectsOBB(xBox));
    EXPECT_FALSE(xCylinder.IntersectsBoundingBox(Kelto_Bounding_Box(fNaN, 1, -1, 1, -1, 1)));
}
