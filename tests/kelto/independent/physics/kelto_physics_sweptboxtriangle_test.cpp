// The swept box-triangle test works its 13 axes out four at a time, then walks them in the old order.
// It must answer exactly as the one-axis-at-a-time loop it replaced, which is kept here: the same time,
// normal and edge flag to the bit, and the same axis remembered, so that later calls start where the
// old ones would have.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "kelto/independent/physics/kelto_physics_ccd.h"

namespace
{
// ---------------------------------------------------------------------------
// The loop as it was.

const float s_fShortAxis = 0.001f;

// Takes its argument by value, so the caller's vector keeps its length.
Kelto_AVector3 Normalised(Kelto_AVector3 v)
{
    v.NormaliseReturningMagnitude();
    return v;
}

// Projects the three corners onto a and returns the midpoint and half width of their span. Corners
// at 1, 2 and 5 give c = 3 and r = 2.
void TriangleInterval(const Kelto_Physics_Triangle& t, const Kelto_AVector3& a, float& c, float& r)
{
    const float d0 = t[0].Dot(a), d1 = t[1].Dot(a), d2 = t[2].Dot(a);
    const float fMin = Kelto_Maths::Min(d0, Kelto_Maths::Min(d1, d2));
    const float fMax = Kelto_Maths::Max(d0, Kelto_Maths::Max(d1, d2));
    c = (fMin + fMax) * 0.5f;
    // Measured from the rounded centre. Halving fMax - fMin could round differently, and results
    // are compared to the bit.
    r = fMax - c;
}

// Fills the slots in the order the remembered axis counts in: 0 to 8 are box axis i crossed with
// edge j, 9 to 11 the box axes, 12 the triangle's normal. Reordering them would change what a
// cached index means and which axis wins a tie.
void GetBoxTriangleAxes(const Kelto_OBB& xBox, const Kelto_Physics_Triangle& t, Kelto_AVector3* axAxes)
{
    const Kelto_AVector3 e[3] = {t[1] - t[0], t[2] - t[1], t[0] - t[2]};
    const Kelto_AVector3* axRows = xBox.GetOrientation().m_axColumns;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            axAxes[i * 3 + j] = axRows[i] ^ e[j];
    for (int i = 0; i < 3; ++i)
        axAxes[9 + i] = axRows[i];
    axAxes[12] = t.GetNormal();
}

// Turns a against d, so that it points from the triangle towards the box, and normalises it in the
// caller's array. The two overlap along a while lo <= 0 <= hi; a positive lo is the gap. Box
// centre 3 and half extent 1 against triangle centre 0 and half width 0.5 give lo = 1.5, hi = 4.5.
void BoxTriangleInterval(const Kelto_OBB& xBox, const Kelto_Physics_Triangle& t, const Kelto_AVector3& d,
                         Kelto_AVector3& a, float& lo, float& hi)
{
    if (a.Dot(d) > 0.0f)
        a = -a;
    a = Normalised(a);
    float cA, rA, cT, rT;
    xBox.GetCentreAndHalfExtentAlongAxis(a, cA, rA);
    TriangleInterval(t, a, cT, rT);
    lo = cA - cT - rA - rT;
    hi = cA - cT + rA + rT;
}

// Narrows the time window [fFirst, fLast] by one axis, v being the motion along it. With lo = 1.5,
// hi = 4.5 and v = -3 contact begins at 0.5 and ends at 1.5; with v = -1 a gap of 0.5 is left at
// the end, so it returns false.
bool SweepAxis(float lo, float hi, float v, float& fFirst, float& fLast, bool& bBest)
{
    bBest = false;
    if (lo + Kelto_Maths::Min(0.0f, v) > 0.0f || hi + Kelto_Maths::Max(0.0f, v) < 0.0f)
        return false;
    // Dividing by a tiny v would give huge times. Such an axis has passed the overlap check above
    // and leaves the window alone.
    if (Kelto_Maths::Abs(v) > 1.0e-7f)
    {
        const float t0 = Kelto_Maths::Min(-hi / v, -lo / v);
        const float t1 = Kelto_Maths::Max(-hi / v, -lo / v);
        // Strictly greater, so on a tie the axis walked first supplies the normal.
        if (t0 > fFirst)
        {
            fFirst = t0;
            bBest = true;
        }
        fLast = Kelto_Maths::Min(fLast, t1);
    }
    return true;
}

// Returns the fraction of the motion at first contact, 0 when touching at the start, -1 when
// already overlapping deeper, or 2 for no hit. The cached axis changes only when an axis rejects
// the pair, and the edge flag is written only for a contact time from 0 up to, but not including,
// 1.
float OldSweptBoxTriangle(const Kelto_OBB& xBox, const Kelto_Physics_Triangle& xTriangle, const Kelto_AVector3& xMotion,
                          u32& uCachedAxis, bool bCullBackFaces, Kelto_AVector3& xNormal, bool& bEdgeContact)
{
    if (bCullBackFaces && xTriangle.GetNormal().Dot(xMotion) >= 0.0f)
        return 2.0f;
    Kelto_AVector3 axAxes[13];
    GetBoxTriangleAxes(xBox, xTriangle, axAxes);
    const Kelto_AVector3 d = xTriangle.GetCentroid() - xBox.GetCentre();
    // Slightly before the start, so that a shallow overlap still yields a normal. Entry at
    // -0.00005 is taken and later returned as 0; entry at -0.01 is not, and if no axis enters
    // later the result is -1.
    float fFirst = -0.0001f;
    float fLast = 1.0f;
    bool bHaveBest = false;
    Kelto_AVector3 xBest;
    const u32 uStart = uCachedAxis % 13;
    for (u32 i = 0; i < 13; ++i)
    {
        const u32 k = (uStart + i) % 13;
        Kelto_AVector3& a = axAxes[k];
        // Drops axes shorter than about 0.032, from edges nearly parallel to a box axis or very
        // short ones. For a triangle with 0.01 edges all nine cross products go.
        if (a.MagnitudeSquared() < s_fShortAxis)
            continue;
        float lo, hi;
        BoxTriangleInterval(xBox, xTriangle, d, a, lo, hi);
        bool bBest;
        // Overlap on each axis is not enough: if one is entered at 0.6 and another left at 0.4,
        // the shapes never meet.
        if (!SweepAxis(lo, hi, xMotion.Dot(a), fFirst, fLast, bBest) || fFirst > fLast || fLast <= 0.0f)
        {
            uCachedAxis = k;
            return 2.0f;
        }
        if (bBest)
        {
            bHaveBest = true;
            xBest = a;
        }
    }
    if (!bHaveBest)
        return -1.0f;
    // Written before the two returns below, so a result of 2 or 0 can come with a new normal too.
    xNormal = Normalised(xBest);
    if (fFirst >= 1.0f)
        return 2.0f;
    if (fFirst < 0.0f)
        return 0.0f;
    // The walk has turned both vectors against d, so their dot product needs no absolute value.
    // Below 0.999, about 2.6 degrees apart, the contact counts as an edge.
    bEdgeContact = Normalised(axAxes[12]).Dot(xNormal) < 0.999f;
    return fFirst;
}

// ---------------------------------------------------------------------------

u32 Bits(float f)
{
    // Comparing bits tells -0 from 0 and lets identical NaNs match, which == would not.
    u32 u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

struct Case
{
    Kelto_OBB m_xBox;
    Kelto_Physics_Triangle m_xTriangle;
    Kelto_AVector3 m_xMotion;
};

// Yaw turns about z, pitch about y and roll about x, so yaw alone keeps the box upright.
Kelto_AMatrix3x3 Rotation(float fYaw, float fPitch, float fRoll)
{
    const float cy = std::cos(fYaw), sy = std::sin(fYaw), cp = std::cos(fPitch), sp = std::sin(fPitch),
                cr = std::cos(fRoll), sr = std::sin(fRoll);
    const Kelto_AMatrix3x3 y(cy, -sy, 0, sy, cy, 0, 0, 0, 1);
    const Kelto_AMatrix3x3 p(cp, 0, sp, 0, 1, 0, -sp, 0, cp);
    const Kelto_AMatrix3x3 r(1, 0, 0, 0, cr, -sr, 0, sr, cr);
    return (y * p) * r;
}

// Hand-made shapes where ties and short axes are likely (an upright box over level floors, walls, slopes,
// slivers and points), then random ones near each other so that every outcome comes up often.
std::vector<Case> MakeCases()
{
    std::vector<Case> axCases;
    const Kelto_AVector3 h(0.3f, 0.3f, 0.9f);
    const Kelto_AMatrix3x3 axTurns[] = {Kelto_Maths::IdentityAMatrix3x3, Rotation(0.5f, 0, 0),
                                        Rotation(1.5707964f, 0, 0), Rotation(0.3f, 0.2f, 0.1f)};
    const Kelto_Physics_Triangle axTriangles[] = {
        {Kelto_AVector3(-2, -2, 0), Kelto_AVector3(2, -2, 0), Kelto_AVector3(0, 2, 0)},      // floor
        {Kelto_AVector3(-1, -1, 0), Kelto_AVector3(1, 1, 0), Kelto_AVector3(-1, 1, 0)},      // floor, diagonal
        {Kelto_AVector3(1, -2, -1), Kelto_AVector3(1, 2, -1), Kelto_AVector3(1, 0, 3)},      // wall facing -x
        {Kelto_AVector3(-2, 1, 0), Kelto_AVector3(2, 1, 0), Kelto_AVector3(0, 3, 1)},        // slope
        {Kelto_AVector3(0, 0, 0), Kelto_AVector3(1, 0, 0), Kelto_AVector3(2, 0, 0)},         // collinear
        {Kelto_AVector3(0.5f, 0.5f, 0), Kelto_AVector3(0.5f, 0.5f, 0), Kelto_AVector3(0.5f, 0.5f, 0)}, // point
        {Kelto_AVector3(0, 0, 0), Kelto_AVector3(0.01f, 0, 0), Kelto_AVector3(0, 0.01f, 0)}, // tiny
    };
    // The unturned box reaches 0.9 below its centre: from 0.95 it hangs 0.05 above the floor, and
    // a move of -0.1 lands at 0.5.
    const Kelto_AVector3 axStarts[] = {Kelto_AVector3(0, 0, 0.95f), Kelto_AVector3(0, 0, 1.5f), Kelto_AVector3(0, 0, 0.5f),
                                       Kelto_AVector3(0.4f, 0, 0.9f), Kelto_AVector3(3, 0, 0.9f), Kelto_AVector3(0, 0, -2)};
    const Kelto_AVector3 axMoves[] = {Kelto_AVector3(0, 0, -0.1f), Kelto_AVector3(0, 0, -1), Kelto_AVector3(0.2f, 0, -0.01f),
                                      Kelto_AVector3(1, 0, 0),     Kelto_AVector3(0, 0, 0),  Kelto_AVector3(0, 0, 1e-8f),
                                      Kelto_AVector3(-3, 0.5f, 0), Kelto_AVector3(0.1f, 0.1f, 0)};
    // Gives 4 x 7 x 6 x 8 = 1344 cases, so a failure index below 1344 is a hand-made one.
    for (const Kelto_AMatrix3x3& m : axTurns)
        for (const Kelto_Physics_Triangle& t : axTriangles)
            for (const Kelto_AVector3& c : axStarts)
                for (const Kelto_AVector3& v : axMoves)
                    axCases.push_back(Case{Kelto_OBB(h, c, m), t, v});

    std::mt19937 xRandom(1234u);
    std::uniform_real_distribution<float> xNear(-1.5f, 1.5f), xSize(0.05f, 1.0f), xAngle(-3.1415927f, 3.1415927f);
    for (u32 u = 0; u < 20000; ++u)
    {
        // The periods 3, 5 and 7 share no factor, so upright boxes, level triangles and short
        // moves occur in every combination within 105 cases.
        const bool bUpright = u % 3 == 0;
        const Kelto_AMatrix3x3 m = bUpright ? Rotation(xAngle(xRandom), 0, 0)
                                            : Rotation(xAngle(xRandom), xAngle(xRandom), xAngle(xRandom));
        const Kelto_AVector3 h2(xSize(xRandom), xSize(xRandom), xSize(xRandom));
        const Kelto_AVector3 c(xNear(xRandom), xNear(xRandom), xNear(xRandom));
        Kelto_Physics_Triangle t(Kelto_AVector3(xNear(xRandom), xNear(xRandom), xNear(xRandom)),
                                 Kelto_AVector3(xNear(xRandom), xNear(xRandom), xNear(xRandom)),
                                 Kelto_AVector3(xNear(xRandom), xNear(xRandom), xNear(xRandom)));
        if (u % 5 == 0) // level, as floors are
            for (int i = 0; i < 3; ++i)
                t[i].z = 0.0f;
        const float s = u % 7 == 0 ? 0.01f : 1.0f;
        const Kelto_AVector3 v(xNear(xRandom) * s, xNear(xRandom) * s, xNear(xRandom) * s);
        axCases.push_back(Case{Kelto_OBB(h2, c, m), t, v});
    }
    return axCases;
}
} // namespace

TEST(KeltoPhysicsSweptBoxTriangle, AnswersAsTheOneAxisLoopToTheBitAndRemembersTheSameAxis)
{
    const std::vector<Case> axCases = MakeCases();
    // Each outcome must come up, or the table would not show the two agree on it.
    u32 auOutcomes[5] = {}; // separated, culled or past the end (2), overlapping (-1), touching (0), hit, edge hit
    // 13 and 40 wrap to start at axes 0 and 1, but stay unwrapped in the cache when no axis
    // rejects the pair.
    const u32 auCached[] = {0, 1, 5, 9, 11, 12, 13, 40};
    for (const Case& xCase : axCases)
        for (const bool bCull : {true, false})
            for (const u32 uCached : auCached)
            {
                u32 uOldAxis = uCached, uNewAxis = uCached;
                // Both sides start from the same marker values, so an output that only one of them
                // writes shows up as a difference.
                Kelto_AVector3 xOldNormal(7, 7, 7), xNewNormal(7, 7, 7);
                bool bOldEdge = true, bNewEdge = true;
                // Twice each, the second starting from the axis the first remembered.
                for (int iCall = 0; iCall < 2; ++iCall)
                {
                    const float fOld = OldSweptBoxTriangle(xCase.m_xBox, xCase.m_xTriangle, xCase.m_xMotion, uOldAxis,
                                                           bCull, xOldNormal, bOldEdge);
                    const float fNew = Kelto_Physics_CCD_SweptBoxTriangle(xCase.m_xBox, xCase.m_xTriangle, xCase.m_xMotion,
                                                                          uNewAxis, bCull, xNewNormal, bNewEdge);
                    ASSERT_EQ(Bits(fOld), Bits(fNew)) << &xCase - axCases.data();
                    ASSERT_EQ(uOldAxis, uNewAxis) << &xCase - axCases.data();
                    ASSERT_EQ(Bits(xOldNormal.x), Bits(xNewNormal.x)) << &xCase - axCases.data();
                    ASSERT_EQ(Bits(xOldNormal.y), Bits(xNewNormal.y)) << &xCase - axCases.data();
                    ASSERT_EQ(Bits(xOldNormal.z), Bits(xNewNormal.z)) << &xCase - axCases.data();
                    ASSERT_EQ(bOldEdge, bNewEdge) << &xCase - axCases.data();
                    // Only the first call is counted, as the second repeats the same case.
                    if (iCall == 0)
                        ++auOutcomes[fOld == 2.0f ? 0 : fOld == -1.0f ? 1 : fOld == 0.0f ? 2 : bOldEdge ? 4 : 3];
                }
            }
    for (u32 u = 0; u < 5; ++u)
        EXPECT_GT(auOutcomes[u], 100u) << "outcome " << u;
}
