/*
 * Checks the cuboid, sphere and cylinder volumes through the interface they share, Kelto_Volume.
 * Small factory helpers build the shapes, and most tests then run a table of poses whose expected
 * results were worked out by hand, naming the failing row in the message. Comparisons are exact
 * where a value should be passed through or clamped, and use a tolerance where a turn or a square
 * root is involved. Results handed back through references or pointers start from values the call
 * has to replace, or has to leave alone. The last test sends the shapes through a chunk stream and
 * compares the written bytes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/maths/kelto_obb.h"
#include "kelto/independent/debugging/kelto_debuglinerender.h"
#include "kelto/independent/volume/kelto_volume.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_bytes.h"

namespace
{
// Its w is exactly 1, the one value that skips the turn, so shapes built with this default keep
// their coordinates bit for bit and can be compared with EXPECT_EQ.
const Kelto_Quat xIdentity(0.0f, 0.0f, 0.0f, 1.0f);

// Takes the axis first, while FromAxisAngle takes the angle first. Angles are in radians:
// 1.5707964 is a quarter turn and 0.7853982 an eighth.
Kelto_Quat AxisAngle(const Kelto_Vector_3& xAxis, float fAngle)
{
    Kelto_Quat q;
    q.FromAxisAngle(fAngle, xAxis);
    return q;
}

// Centred on the origin, so q turns it in place: fHalf = 1 spans -1 to 1 on each axis before the
// turn.
std::unique_ptr<Kelto_Volume> Cube(float fHalf = 1.0f, const Kelto_Quat& q = xIdentity)
{
    return std::make_unique<Kelto_Volume_Cuboid>(Kelto_Bounding_Box(-fHalf, fHalf, -fHalf, fHalf, -fHalf, fHalf), q);
}

std::unique_ptr<Kelto_Volume> Ball(const Kelto_Vector_3& c, float r)
{
    auto p = std::make_unique<Kelto_Volume_Sphere>();
    p->SetPosition(c);
    p->SetRadius(r);
    return p;
}

// xTop is the centre of the top disc, not of the body. The body hangs h along -Y from there and q
// swings it about that point, so Can({0, 2, 0}, 1, 2) fills y = 0 to 2. The constructor wants the
// orientation before radius and height.
std::unique_ptr<Kelto_Volume> Can(const Kelto_Vector_3& xTop, float r, float h, const Kelto_Quat& q = xIdentity)
{
    return std::make_unique<Kelto_Volume_Cylinder>(xTop, q, r, h);
}

// The tolerance applies to each component by itself, not to the distance between the points.
void ExpectNear(const Kelto_Vector_3& a, const Kelto_Vector_3& b, const std::string& sWhat, float fTol = 1.0e-4f)
{
    EXPECT_NEAR(a.x, b.x, fTol) << sWhat;
    EXPECT_NEAR(a.y, b.y, fTol) << sWhat;
    EXPECT_NEAR(a.z, b.z, fTol) << sWhat;
}

// Gives RenderDebugLines a concrete renderer to write to while drawing nothing, so its return
// value can be tested without a display.
class NullLines : public Kelto_DebugLineRender
{
public:
    NullLines() : Kelto_DebugLineRender(256) {}
    void Update(float) override {}
    void Render() override {}
    bool IsFinished() override { return false; }
};
} // namespace

// Boundaries are part of the contract: faces of a cuboid and the discs of a
// cylinder are inside, a sphere's surface and a cylinder's curved side are not;
// only a w of exactly 1 skips the turn.
TEST(KeltoVolume, BoundaryTable)
{
    // w exactly 1 with a non-zero x, y, z: no turn at all. w one ulp below 1: a turn.
    const Kelto_Quat xNotTurned(0.0f, 0.7071068f, 0.0f, 1.0f);
    // 0.99999994 is the largest float below 1. These quaternions are deliberately not of unit
    // length: x, y and z are large enough that applying the turn visibly moves the shape, so a
    // tolerance in the w comparison would flip the expected answers below.
    const Kelto_Quat xTurned(0.0f, 0.7071068f, 0.0f, 0.99999994f);
    // Long on x and thin on z: the point x = 1.9 is inside only while the box is left unturned.
    // The tilted cylinders work the same way, with y = -3 inside only while they hang straight
    // down.
    const Kelto_Bounding_Box xLong(-2.0f, 2.0f, -0.5f, 0.5f, -0.5f, 0.5f);
    const Kelto_Quat xTiltNotTurned(0.0f, 0.0f, 0.7071068f, 1.0f);
    const Kelto_Quat xTiltTurned(0.0f, 0.0f, 0.7071068f, 0.99999994f);
    struct Case
    {
        const char* szWhat;
        // A shared_ptr accepts both the unique_ptr the helpers return and the result of
        // make_shared.
        std::shared_ptr<Kelto_Volume> pxVolume;
        Kelto_Vector_3 xPoint;
        bool bInside;
    };
    const Case axCases[] = {
        {"cuboid face", Cube(), {1.0f, 0.0f, 0.0f}, true},
        {"cuboid edge", Cube(), {1.0f, -1.0f, 0.0f}, true},
        {"cuboid corner", Cube(), {-1.0f, 1.0f, 1.0f}, true},
        {"cuboid just outside", Cube(), {1.0001f, 0.0f, 0.0f}, false},
        {"sphere surface", Ball({0, 0, 0}, 1.0f), {0.0f, 1.0f, 0.0f}, false},
        {"sphere just inside", Ball({0, 0, 0}, 1.0f), {0.0f, 0.9999f, 0.0f}, true},
        {"cylinder top disc", Can({0, 2, 0}, 1.0f, 2.0f), {0.5f, 2.0f, 0.0f}, true},
        {"cylinder bottom disc", Can({0, 2, 0}, 1.0f, 2.0f), {0.0f, 0.0f, -0.5f}, true},
        {"cylinder curved side", Can({0, 2, 0}, 1.0f, 2.0f), {1.0f, 1.0f, 0.0f}, false},
        {"cylinder above the top", Can({0, 2, 0}, 1.0f, 2.0f), {0.0f, 2.001f, 0.0f}, false},
        {"cylinder below the bottom", Can({0, 2, 0}, 1.0f, 2.0f), {0.0f, -0.001f, 0.0f}, false},
        {"cuboid w = 1 with x, y, z", std::make_shared<Kelto_Volume_Cuboid>(xLong, xNotTurned), {1.9f, 0, 0}, true},
        {"cuboid w = 0.99999994", std::make_shared<Kelto_Volume_Cuboid>(xLong, xTurned), {1.9f, 0, 0}, false},
        {"cylinder w = 1 with x, y, z", Can({0, 0, 0}, 0.5f, 4.0f, xTiltNotTurned), {0, -3.0f, 0}, true},
        {"cylinder w = 0.99999994", Can({0, 0, 0}, 0.5f, 4.0f, xTiltTurned), {0, -3.0f, 0}, false},
    };
    for (const Case& c : axCases)
        EXPECT_EQ(c.pxVolume->ContainsPoint(c.xPoint), c.bInside) << c.szWhat;

    // Touching: a box overlaps cuboid and sphere; a sphere misses sphere and cylinder.
    const Kelto_Bounding_Box xTouchingBox(1.0f, 2.0f, -0.5f, 0.5f, -0.5f, 0.5f);
    EXPECT_TRUE(Cube()->IntersectsBoundingBox(xTouchingBox));
    // The nearest box point is (1, 0, 0), at distance exactly 1 from the centre. Against a box
    // that counts as a hit, although ContainsPoint leaves the sphere's surface out.
    EXPECT_TRUE(Ball({0, 0, 0}, 1.0f)->IntersectsBoundingBox(xTouchingBox));
    EXPECT_TRUE(Cube()->IntersectsOBB(Kelto_OBB(xTouchingBox)));
    EXPECT_TRUE(Ball({0, 0, 0}, 1.0f)->IntersectsOBB(Kelto_OBB(xTouchingBox)));
    EXPECT_FALSE(Cube()->IntersectsBoundingBox(Kelto_Bounding_Box(1.001f, 2.0f, -0.5f, 0.5f, -0.5f, 0.5f)));
    // The nearest box point is (0.75, 0.75, 0), about 1.06 from the centre, so this misses even
    // though the sphere's enclosing box overlaps it.
    EXPECT_FALSE(Ball({0, 0, 0}, 1.0f)->IntersectsBoundingBox(Kelto_Bounding_Box(0.75f, 2, 0.75f, 2, -1, 1)));
    // A turned cuboid is tested as turned, not by its enclosing box.
    const auto pxDiamond = Cube(1.0f, AxisAngle({0, 1, 0}, 0.7853982f));
    // Seen from above, the diamond covers |x| + |z| up to about 1.414. This box starts at 1.3 +
    // 0.2 = 1.5 and misses, yet lies within the diamond's enclosing box; xOnCorner reaches z = 0,
    // where 1.3 is inside.
    const Kelto_Bounding_Box xBesideCorner(1.3f, 2.0f, -0.1f, 0.1f, 0.2f, 0.5f);
    const Kelto_Bounding_Box xOnCorner(1.3f, 2.0f, -0.1f, 0.1f, -0.05f, 0.05f);
    EXPECT_FALSE(pxDiamond->IntersectsBoundingBox(xBesideCorner));
    EXPECT_FALSE(pxDiamond->IntersectsOBB(Kelto_OBB(xBesideCorner)));
    EXPECT_TRUE(pxDiamond->IntersectsBoundingBox(xOnCorner));
    EXPECT_TRUE(pxDiamond->IntersectsOBB(Kelto_OBB(xOnCorner)));

    // The radius goes in by reference and can be overwritten, so it must be a variable. Both calls
    // below place the surfaces exactly in contact (2 = 1 + 1), and such a miss must leave it at 1.
    float r = 1.0f;
    EXPECT_FALSE(Ball({0, 0, 0}, 1.0f)->IntersectsSphere({2.0f, 0.0f, 0.0f}, r));
    EXPECT_FALSE(Can({0, 1, 0}, 1.0f, 2.0f)->IntersectsSphere({2.0f, 0.0f, 0.0f}, r));
    EXPECT_EQ(r, 1.0f);

    // Diagonally off a corner at a distance between r and r·√3: the cube
    // round the sphere still meets the box, and r comes back unchanged.
    r = 1.0f;
    // The offset from the corner (1, 1, 1) is 0.8 on each axis, a distance of about 1.386. The two
    // asserts keep the point inside the intended band if these numbers are ever edited.
    const Kelto_Vector_3 xOffCorner(1.8f, 1.8f, 1.8f);
    ASSERT_GT((xOffCorner - Kelto_Vector_3(1, 1, 1)).Magnitude(), 1.0f);
    ASSERT_LT((xOffCorner - Kelto_Vector_3(1, 1, 1)).Magnitude(), std::sqrt(3.0f));
    EXPECT_TRUE(Cube()->IntersectsSphere(xOffCorner, r));
    EXPECT_EQ(r, 1.0f);
}

// The radius argument doubles as an output: it comes back as the distance from the sphere's centre
// to the volume, 0 when the centre is inside, and never more than the radius passed in. In the
// miss row the distance is 5 - 1 = 4, so the radius 1 comes back.
TEST(KeltoVolume, SphereTestsHandBackTheClampedDistance)
{
    struct Case
    {
        const char* szWhat;
        std::shared_ptr<Kelto_Volume> pxVolume;
        Kelto_Vector_3 xCentre;
        float fRadius;
        bool bHit;
        float fOut;
    };
    // The turned cube has its corner at x = 1.4142135, hence 0.2 from 1.6142135. In the round-end
    // row the centre is √2 from the middle of the top disc, and taking off the radius 1 gives
    // 0.4142136; measuring to the flat disc would give 1.
    const Case axCases[] = {
        {"cuboid, centre inside", Cube(), {0.5f, 0, 0}, 2.0f, true, 0.0f},
        {"cuboid, off a face", Cube(), {1.5f, 0, 0}, 2.0f, true, 0.5f},
        {"cuboid, turned, off a corner of the turned box", Cube(1.0f, AxisAngle({0, 1, 0}, 0.7853982f)),
         {1.6142135f, 0, 0}, 1.0f, true, 0.2f},
        {"sphere, centre inside", Ball({0, 0, 0}, 1.0f), {0.5f, 0, 0}, 3.0f, true, 0.0f},
        {"sphere, outside", Ball({0, 0, 0}, 1.0f), {3.0f, 0, 0}, 2.5f, true, 2.0f},
        {"sphere, radius 0 inside", Ball({0, 0, 0}, 1.0f), {0.0f, 0, 0}, 0.0f, true, 0.0f},
        {"cylinder, off the side", Can({0, 0, 0}, 1.0f, 2.0f), {3.0f, -1.0f, 0}, 2.5f, true, 2.0f},
        {"cylinder, above the top (round end)", Can({0, 0, 0}, 1.0f, 2.0f), {1.0f, 1.0f, 0}, 1.5f, true, 0.4142136f},
        {"cylinder, centre inside", Can({0, 0, 0}, 1.0f, 2.0f), {0.0f, -1.0f, 0}, 0.5f, true, 0.0f},
        {"cylinder, miss", Can({0, 0, 0}, 1.0f, 2.0f), {5.0f, -1.0f, 0}, 1.0f, false, 1.0f},
    };
    for (const Case& c : axCases)
    {
        // A fresh copy for each row, because the call may overwrite it.
        float r = c.fRadius;
        EXPECT_EQ(c.pxVolume->IntersectsSphere(c.xCentre, r), c.bHit) << c.szWhat;
        EXPECT_NEAR(r, c.fOut, 1.0e-4f) << c.szWhat;
    }
}

TEST(KeltoVolume, RaysReportTheEntryOrTheStartInside)
{
    const Kelto_Vector_3 v(0.0f, 0.0f, 1.0f);
    // Each of these shapes contains the unit ball about the origin, so one start point of length
    // about 0.34 is inside them all, however they are turned.
    const std::shared_ptr<Kelto_Volume> axInside[] = {Cube(), Cube(1.0f, AxisAngle({0.7071068f, 0.7071068f, 0}, 0.5f)),
                                                      Ball({0, 0, 0}, 1.0f), Can({0, 1, 0}, 1.0f, 2.0f)};
    const Kelto_Vector_3 o(0.25f, 0.1f, -0.2f);
    for (const auto& pxVolume : axInside)
    {
        float t = -1.0f;
        bool bInside = false;
        Kelto_Vector_3 xHit, n;
        ASSERT_TRUE(pxVolume->IntersectsRay(o, v, &t, &xHit, &bInside, &n)) << pxVolume->GetClassification();
        // A start inside is answered without computing an entry, hence the exact comparisons: t is
        // 0, the hit point is the start itself, and the normal points back along the ray.
        EXPECT_EQ(t, 0.0f);
        EXPECT_TRUE(bInside);
        EXPECT_EQ(xHit, o);
        EXPECT_EQ(n, -v);
    }

    struct Case
    {
        const char* szWhat;
        std::shared_ptr<Kelto_Volume> pxVolume;
        Kelto_Vector_3 o, v;
        float t;
        Kelto_Vector_3 xNormal;
    };
    // t counts multiples of v, not units of length: with v = (0, 0, 2) the face 4 away is reached
    // at t = 2. On the turned cuboid the face plane, 1 from the centre, crosses the x axis at -1 /
    // cos(0.3), which gives t of about 3.953. The turned cylinder lies along +X from 0 to 2, so
    // the ray at x = 1 meets its side at y = -1.
    const Case axCases[] = {
        {"cuboid face", Cube(), {0, 0, -5}, {0, 0, 1}, 4.0f, {0, 0, -1}},
        {"cuboid, direction not normalised", Cube(), {0, 0, -5}, {0, 0, 2}, 2.0f, {0, 0, -1}},
        {"turned cuboid", Cube(1.0f, AxisAngle({0, 1, 0}, 0.3f)), {-5, 0, 0}, {1, 0, 0}, 5.0f - 1.0f / std::cos(0.3f),
         {-std::cos(0.3f), 0, std::sin(0.3f)}},
        {"sphere", Ball({0, 0, 5}, 1.0f), {0, 0, 0}, {0, 0, 1}, 4.0f, {0, 0, -1}},
        {"cylinder top disc", Can({0, 0, 0}, 1.0f, 2.0f), {0.5f, 5, 0}, {0, -1, 0}, 5.0f, {0, 1, 0}},
        {"cylinder bottom disc", Can({0, 0, 0}, 1.0f, 2.0f), {0.5f, -5, 0}, {0, 1, 0}, 3.0f, {0, -1, 0}},
        {"cylinder side", Can({0, 0, 0}, 1.0f, 2.0f), {-5, -1, 0}, {1, 0, 0}, 4.0f, {-1, 0, 0}},
        {"turned cylinder side", Can({0, 0, 0}, 1.0f, 2.0f, AxisAngle({0, 0, 1}, 1.5707964f)), {1, -5, 0},
         {0, 1, 0}, 4.0f, {0, -1, 0}},
    };
    for (const Case& c : axCases)
    {
        float t = -1.0f;
        // Starts as true so that the call has to clear it; the loop above starts it as false for
        // the opposite reason.
        bool bInside = true;
        Kelto_Vector_3 xHit, n;
        ASSERT_TRUE(c.pxVolume->IntersectsRay(c.o, c.v, &t, &xHit, &bInside, &n)) << c.szWhat;
        EXPECT_NEAR(t, c.t, 1.0e-4f) << c.szWhat;
        EXPECT_FALSE(bInside) << c.szWhat;
        ExpectNear(xHit, c.o + c.v * t, c.szWhat);
        ExpectNear(n, c.xNormal, c.szWhat);
        // Every output may be left out.
        EXPECT_TRUE(c.pxVolume->IntersectsRay(c.o, c.v, nullptr, nullptr, nullptr, nullptr)) << c.szWhat;
    }
    // The cube lies behind the start, so a crossing at negative t must not count as a hit.
    EXPECT_FALSE(Cube()->IntersectsRay({0, 0, -5}, {0, 0, -1}, nullptr, nullptr, nullptr, nullptr));
    EXPECT_FALSE(Can({0, 0, 0}, 1.0f, 2.0f)->IntersectsRay({5, 5, 5}, {1, 0, 0}, nullptr, nullptr, nullptr, nullptr));
}

TEST(KeltoVolume, ShrinkTable)
{
    // Shrinking takes the amount off both sides, and a side that would turn inside out collapses
    // onto its old maximum, not its centre: 0 to 2 shrunk by 3 ends as 2 to 2.
    Kelto_Volume_Cuboid xCube(Kelto_Bounding_Box(0, 2, 0, 2, 0, 2), xIdentity);
    xCube.Shrink(3.0f);
    EXPECT_EQ(*xCube.GetBox(), Kelto_Bounding_Box(2, 2, 2, 2, 2, 2));

    // Axes collapse independently: x and y go from 0..4 to 1..3, while z, only 1 thick, ends flat
    // at 1.
    Kelto_Volume_Cuboid xHalf(Kelto_Bounding_Box(0, 4, 0, 4, 0, 1), xIdentity);
    xHalf.Shrink(1.0f);
    EXPECT_EQ(*xHalf.GetBox(), Kelto_Bounding_Box(1, 3, 1, 3, 1, 1));

    Kelto_Volume_Sphere xBall;
    xBall.Shrink(2.0f);
    EXPECT_EQ(xBall.GetRadius(), 0.0f);

    // The height loses the amount once in total, half at each end, unlike a cuboid's sides: y = 1
    // to 5 becomes 1.5 to 4.5. The radius loses the full amount.
    Kelto_Volume_Cylinder xCan({0, 5, 0}, xIdentity, 1.0f, 4.0f);
    xCan.Shrink(1.0f);
    EXPECT_EQ(xCan.GetRadius(), 0.0f);
    EXPECT_EQ(xCan.GetHeight(), 3.0f);
    EXPECT_EQ(xCan.GetTop(), Kelto_Vector_3(0, 4.5f, 0));

    Kelto_TestAssertCapture xReports;
    // A negative amount is reported but still applied, so the box grows by 1 on each side.
    Kelto_Volume_Cuboid xGrown(Kelto_Bounding_Box(0, 2, 0, 2, 0, 2), xIdentity);
    xGrown.Shrink(-1.0f);
    EXPECT_TRUE(xReports.Has("Kelto_Bounding_Box::Shrink - must shrink by a +ve amount."));
    EXPECT_EQ(*xGrown.GetBox(), Kelto_Bounding_Box(-1, 3, -1, 3, -1, 3));
}

TEST(KeltoVolume, EnclosingBoxesDistancesAndMoves)
{
    Kelto_Bounding_Box b;
    // A 4x2x2 box turned a quarter about y becomes 2x2x4.
    Kelto_Volume_Cuboid xTurned(Kelto_Bounding_Box(8, 12, -1, 1, -1, 1), AxisAngle({0, 1, 0}, 1.5707964f));
    // The turn is about the box's own centre, (10, 0, 0); a turn about the origin would have
    // carried the box away from x = 10. The two points checked afterwards swap answers compared
    // with the unturned box.
    xTurned.GetBoundingBox(b);
    EXPECT_NEAR(b.MinX, 9.0f, 1e-4f);
    EXPECT_NEAR(b.MaxX, 11.0f, 1e-4f);
    EXPECT_NEAR(b.MinZ, -2.0f, 1e-4f);
    EXPECT_NEAR(b.MaxZ, 2.0f, 1e-4f);
    EXPECT_TRUE(xTurned.ContainsPoint({10.0f, 0.0f, 1.9f}));
    EXPECT_FALSE(xTurned.ContainsPoint({11.9f, 0.0f, 0.0f}));

    Ball({1, 2, 3}, 2.0f)->GetBoundingBox(b);
    EXPECT_EQ(b, Kelto_Bounding_Box(-1, 3, 0, 4, 1, 5));

    // Hanging from (0, 0, 0) along -Y, then turned a quarter about z: along +X.
    Can({0, 0, 0}, 1.0f, 3.0f)->GetBoundingBox(b);
    EXPECT_EQ(b, Kelto_Bounding_Box(-1, 1, -3, 0, -1, 1));
    auto pxSideways = Can({1, 0, 0}, 1.0f, 3.0f, AxisAngle({0, 0, 1}, 1.5707964f));
    pxSideways->GetBoundingBox(b);
    EXPECT_NEAR(b.MinX, 1.0f, 1e-4f);
    EXPECT_NEAR(b.MaxX, 4.0f, 1e-4f);
    EXPECT_NEAR(b.MinY, -1.0f, 1e-4f);
    EXPECT_TRUE(pxSideways->ContainsPoint({3.5f, 0.0f, 0.0f}));

    // Distances to the surface are positive on both sides.
    EXPECT_NEAR(Cube()->GetDistanceToSurface({0.75f, 0, 0}), 0.25f, 1e-5f);
    // Off an edge the distance is the straight line to it: 3 along x and 4 along y give 5.
    EXPECT_NEAR(Cube()->GetDistanceToSurface({4.0f, 5.0f, 0}), 5.0f, 1e-5f);
    EXPECT_NEAR(Ball({0, 0, 0}, 2.0f)->GetDistanceToSurface({0.5f, 0, 0}), 1.5f, 1e-5f);
    EXPECT_NEAR(Ball({0, 0, 0}, 2.0f)->GetDistanceToSurface({0, 5.0f, 0}), 3.0f, 1e-5f);
    // Fills y = -4 to 0. The four points each have a different nearest part, so the top disc, the
    // side from within, the side from outside and the bottom disc are measured in turn.
    auto pxCan = Can({0, 0, 0}, 1.0f, 4.0f);
    EXPECT_NEAR(pxCan->GetDistanceToSurface({0.0f, -0.5f, 0.0f}), 0.5f, 1e-5f) << "below the top disc, on the axis";
    EXPECT_NEAR(pxCan->GetDistanceToSurface({0.5f, -2.0f, 0.0f}), 0.5f, 1e-5f) << "inside, nearest the side";
    EXPECT_NEAR(pxCan->GetDistanceToSurface({3.0f, -3.5f, 0.0f}), 2.0f, 1e-5f) << "beside the lower half";
    EXPECT_NEAR(pxCan->GetDistanceToSurface({0.0f, -6.0f, 0.5f}), 2.0f, 1e-5f) << "below the bottom disc";

    // Turning about a pivot, then about the origin with a move.
    Kelto_Volume_Cuboid xCube(Kelto_Bounding_Box(1, 3, -1, 1, -1, 1), xIdentity);
    Kelto_Matrix_3x3 m;
    AxisAngle({0, 0, 1}, 1.5707964f).ToMatrix(m);
    // Carries the centre from (2, 0, 0) to (0, 2, 0) as well as turning the box.
    xCube.RotateAboutPoint({0, 0, 0}, m);
    ExpectNear(xCube.GetBox()->GetCentre(), {0, 2, 0}, "centre after RotateAboutPoint");
    EXPECT_TRUE(xCube.ContainsPoint({0.9f, 2.0f, 0.0f}));
    // The turn comes before the move: (0, 2, 0) turns back to (2, 0, 0), then shifts to (12, 0,
    // 0). Moving first would end at (2, -10, 0).
    xCube.Transform(AxisAngle({0, 0, 1}, -1.5707964f), {10, 0, 0});
    ExpectNear(xCube.GetBox()->GetCentre(), {12, 0, 0}, "centre after Transform");
    // The two quarter turns cancel. The absolute value is needed because q and -q describe the
    // same orientation.
    EXPECT_NEAR(Kelto_Maths::Abs(xCube.GetOrient()->w), 1.0f, 1e-5f);
    xCube.SetPosition({0, 0, 0});
    ExpectNear(xCube.GetBox()->GetCentre(), {0, 0, 0}, "centre after SetPosition");

    // w exactly 1 only moves.
    auto pxBall = Ball({1, 0, 0}, 1.0f);
    pxBall->Transform(Kelto_Quat(0.3f, 0.0f, 0.0f, 1.0f), {0, 5, 0});
    EXPECT_TRUE(pxBall->ContainsPoint({1, 5, 0}));
    // Clone returns a raw pointer that the caller owns. The point tested below is inside only if
    // the copy kept the turn as well as the position and size.
    auto pxClone = std::unique_ptr<Kelto_Volume>(pxSideways->Clone());
    EXPECT_EQ(pxClone->GetClassification(), KELTO_VOLUME_CLASSIFICATION_CYLINDER);
    EXPECT_TRUE(pxClone->ContainsPoint({3.5f, 0.0f, 0.0f}));

    NullLines xLines;
    // One line for each of a box's 12 edges.
    EXPECT_EQ(Cube()->RenderDebugLines(0xFFFFFFFFu, xLines), 12);
    EXPECT_EQ(pxSideways->RenderDebugLines(0xFFFFFFFFu, xLines), 24);
}

TEST(KeltoVolume, ChunksRoundTripAndRefuseOtherVersions)
{
    const std::shared_ptr<Kelto_Volume> axVolumes[] = {
        std::make_shared<Kelto_Volume_Cuboid>(Kelto_Bounding_Box(1, 2, 3, 4, 5, 6), AxisAngle({0, 1, 0}, 0.3f)),
        Ball({1, 2, 3}, 4.0f), Can({1, 2, 3}, 0.5f, 7.0f, AxisAngle({1, 0, 0}, 0.2f))};
    // Written sizes in the order of axVolumes; aszNames further down follows the same order, so a
    // new shape needs an entry in all three and a higher loop limit.
    const u32 auBytes[] = {44, 36, 40};
    for (int i = 0; i < 3; ++i)
    {
        const std::vector<u8> au = Kelto_TestWrite([&](Kelto_Chunk_Stream& s) { axVolumes[i]->Write(s); });
        ASSERT_EQ(au.size(), auBytes[i]);
        std::unique_ptr<Kelto_Volume> pxCopy(axVolumes[i]->Clone());
        // Moves the copy away first, so a Read that reported success without loading anything
        // would fail the byte comparison.
        pxCopy->Translate({100, 100, 100});
        Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(au.size()), static_cast<const void*>(au.data()));
        ASSERT_TRUE(pxCopy->Read(xIn));
        EXPECT_EQ(Kelto_TestWrite([&](Kelto_Chunk_Stream& s) { pxCopy->Write(s); }), au);

        // Version 1: reported, nothing more read, the volume unchanged.
        std::vector<u8> auNewer = au;
        // The version fills the first four bytes of the chunk, lowest byte first, so this alone
        // makes it 1 and leaves the rest valid.
        auNewer[0] = 1;
        Kelto_TestAssertCapture xReports;
        Kelto_Chunk_Memory_Stream xNewer(static_cast<u32>(auNewer.size()), static_cast<const void*>(auNewer.data()));
        // The successful Read made the copy equal to the source again. Moving it makes auBefore
        // differ from au, so a refused Read that still took over the data would be noticed.
        pxCopy->Translate({100, 100, 100});
        const std::vector<u8> auBefore = Kelto_TestWrite([&](Kelto_Chunk_Stream& s) { pxCopy->Write(s); });
        EXPECT_FALSE(pxCopy->Read(xNewer));
        // Reading stopped straight after the version.
        EXPECT_EQ(xNewer.GetPosition(), 4u);
        EXPECT_EQ(Kelto_TestWrite([&](Kelto_Chunk_Stream& s) { pxCopy->Write(s); }), auBefore);
        const char* aszNames[] = {"Kelto_Volume_Cuboid", "Kelto_Volume_Sphere", "Kelto_Volume_Cylinder"};
        EXPECT_TRUE(xReports.Has(std::string("Unknown chunk version loading ") + aszNames[i]));

        // Cut short: refused, unchanged.
        Kelto_Chunk_Memory_Stream xShort(static_cast<u32>(au.size() - 2), static_cast<const void*>(au.data()));
        EXPECT_FALSE(pxCopy->Read(xShort));
        EXPECT_EQ(Kelto_TestWrite([&](Kelto_Chunk_Stream& s) { pxCopy->Write(s); }), auBefore);
    }
}
