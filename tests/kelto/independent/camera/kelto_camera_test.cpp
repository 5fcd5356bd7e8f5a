/*
 * Checks the camera module through its static calls: field of view and projection, change
 * tracking, mapping to the screen, frustum tests, nearest camera distances and bad arguments. The
 * setters act on whichever camera is current, and that choice, like the camera records, is shared
 * state that outlives a test. Expected values are mostly worked out from plain trigonometry, so
 * the module is compared with a second calculation and not with itself. Checks of the change flag
 * clear it first, since it stays raised from earlier setters.
 */
#include "kelto/independent/camera/kelto_camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/entity/physicalobject/kelto_ragdoll_wrapper.h"
#include "kelto/pc/core/kelto_pc_vectormaths.h"
#include "tests/support/kelto_test_asserts.h"

namespace
{
const f32 fDEG = 3.14159265f / 180.0f;

// Gives each test the default cameras. The module is reset before the current camera, and once
// more afterwards, so no setting leaks into another test.
class CameraTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Kelto_Camera::ResetModule();
        Kelto_Camera::ResetCurrentCamera();
    }
    void TearDown() override { Kelto_Camera::ResetModule(); }
};

// The figures follow from one another: tan(33.75°) is 0.6682, times 4/3 is 0.8909, whose
// arctangent is 41.698°. Divided by tan(37.5°), 0.7673, that gives the zoom of 1.161, so a
// horizontal field of 75° has a zoom of exactly 1.
TEST_F(CameraTest, TheFieldOfViewGivesItsHalfAnglesZoomAndDepths)
{
    // 67.5° vertical on a 4:3 screen.
    EXPECT_NEAR(Kelto_Camera::GetHorizontalFOV() * 0.5f / fDEG, 41.698f, 1e-3f);
    EXPECT_NEAR(Kelto_Camera::GetCurrentVerticalFOV() / fDEG, 67.5f, 1e-3f);
    EXPECT_NEAR(Kelto_Camera::GetZoomFactor(), 1.16105f, 1e-4f);
    EXPECT_NEAR(Kelto_Camera::GetTanHalfHorizontalFOV() * Kelto_Camera::GetCotHalfHorizontalFOV(), 1.0f, 1e-6f);
    Kelto_Camera::SetHorizontalFOV(75.0f * fDEG, 1.0f);
    EXPECT_NEAR(Kelto_Camera::GetZoomFactor(), 1.0f, 1e-6f);
    // With 1.0 as the second argument the vertical angle still comes from the 4:3 screen: 0.7673 /
    // (4/3) = 0.5755, a half angle of about 29.9°.
    EXPECT_NEAR(std::atan(Kelto_Camera::GetTanHalfVerticalFOV()),
                std::atan2(std::tan(37.5f * fDEG), 4.0f / 3.0f), 1e-6f);
    // The platform's planes: depth 10 maps to 1, 0.01 to 0.
    EXPECT_EQ(Kelto_Camera::GetFarZ(), 10.0f);
    EXPECT_EQ(Kelto_Camera::GetNearZ(), 0.01f);
    Kelto_AMatrix4x4 xProjection;
    Kelto_Camera::GetProjectionMatrix(xProjection);
    for (const f32 fDepth : {10.0f, 0.01f})
    {
        Kelto_AVector4 xOut;
        xProjection.Multiply(Kelto_AVector4(0.0f, 0.0f, fDepth, 1.0f), xOut);
        // Depth is compared after the divide by w, and the range runs from 0 to 1, not from -1 to
        // 1.
        EXPECT_NEAR(xOut.GetZ() / xOut.GetW(), fDepth == 10.0f ? 1.0f : 0.0f, 1e-5f) << fDepth;
    }
    // The inverse undoes it.
    Kelto_AMatrix4x4 xInverse, xProduct;
    Kelto_Camera::GetInverseProjectionMatrix(xInverse);
    xInverse.Multiply(xProjection, xProduct);
    for (unsigned r = 0; r < 4; ++r)
        for (unsigned c = 0; c < 4; ++c)
            EXPECT_NEAR(xProduct.GetElement(r, c), r == c ? 1.0f : 0.0f, 1e-4f);
}

TEST_F(CameraTest, SettersStoreOnlyRealChangesAndRaiseTheFlag)
{
    Kelto_Camera::SetCurrentCamera(0);
    // The mask has one bit for each camera index, so camera 0 gives 1 << 0.
    EXPECT_EQ(Kelto_Camera::GetCameraMask(), 1u);
    Kelto_Camera::ClearChanged();
    // Reselecting raises nothing.
    Kelto_Camera::SetCurrentCamera(0);
    EXPECT_FALSE(Kelto_Camera::HasChanged());
    // Below 0.001 without the exact flag: nothing stored.
    Kelto_Camera::SetPosition(Kelto_Vector_3(0.0005f, 0.0f, 0.0f), false);
    EXPECT_FALSE(Kelto_Camera::HasChanged());
    EXPECT_EQ(Kelto_Camera::GetPosition().x, 0.0f);
    // The same small step is stored once the exact flag is set, because the flag bypasses the
    // threshold.
    Kelto_Camera::SetPosition(Kelto_Vector_3(0.0005f, 0.0f, 0.0f), true);
    EXPECT_TRUE(Kelto_Camera::HasChanged());
    EXPECT_EQ(Kelto_Camera::GetPosition().x, 0.0005f);
    Kelto_Camera::ClearChanged();
    // q and −q are the same orientation.
    Kelto_Camera::SetOrientationFromQuat(Kelto_Quat(0.0f, 0.0f, 0.0f, -1.0f));
    EXPECT_FALSE(Kelto_Camera::HasChanged());
    // A real turn stores the matrix, the angles and the quaternion, and moves the frustum.
    Kelto_Camera::SetEulerAngles(Kelto_Euler_3(0.0f, 90.0f * fDEG, 0.0f));
    EXPECT_TRUE(Kelto_Camera::HasChanged());
    // Column 2 of the orientation is the forward axis. A heading of 90° turns it from +z to +x.
    const Kelto_Vector_3 xForward = Kelto_Camera::GetOrientation().GetColumn2();
    EXPECT_NEAR(xForward.x, 1.0f, 1e-6f);
    // The normal of plane 0 points against the view direction, so it is -x when the camera looks
    // along +x.
    EXPECT_NEAR(Kelto_Camera::GetViewFrustum().GetNormal(0).x, -1.0f, 1e-6f);
    Kelto_Matrix_3x3 xFromQuat;
    Kelto_Camera::GetOrientationQuat().ToMatrix(xFromQuat);
    EXPECT_TRUE(xFromQuat.ApproximatelyEquals(Kelto_Camera::GetOrientation(), 1e-5f));
    // Store-only setters leave the flag alone; the viewport compares.
    Kelto_Camera::ClearChanged();
    Kelto_Camera::SetActive(false);
    Kelto_Camera::SetEntityToIgnore(5);
    // These are the values the viewport already holds after the reset, so the comparison finds no
    // change; halving the width below does raise the flag.
    Kelto_Camera::SetViewport(1.0f, 1.0f, 0.0f, 0.0f);
    EXPECT_FALSE(Kelto_Camera::HasChanged());
    EXPECT_FALSE(Kelto_Camera::IsActive());
    Kelto_Camera::SetViewport(0.5f, 1.0f, 0.0f, 0.0f);
    EXPECT_TRUE(Kelto_Camera::HasChanged());
    // Every record differs from every other (the HDR settings never compare equal).
    EXPECT_TRUE(Kelto_Camera::GetCamera(1)->IsDifferent(*Kelto_Camera::GetCamera(2)));
}

// In front or behind, the screen position is 0.5 + 0.5 * x / (z * tan of the half angle), and
// likewise for y. For x = 6 tan and z = 5 that is 0.5 + 0.6 = 1.1, off the screen; for x = 1 tan
// and z = -2 it is 0.5 - 0.25 = 0.25.
TEST_F(CameraTest, ProjectionToTheScreen)
{
    // The identity camera at the origin looks along +z.
    struct Case
    {
        Kelto_Vector_3 xPoint;
        bool bPixels;
        f32 fX, fY, fZ;
        // True says only that the point lands within the borders. A point behind the camera can
        // pass too, so a caller that cares must look at the sign of z.
        bool bOnScreen;
    };
    const f32 fTanH = Kelto_Camera::GetTanHalfHorizontalFOV();
    const f32 fTanV = Kelto_Camera::GetTanHalfVerticalFOV();
    const Case axCases[] = {
        {Kelto_Vector_3(3.0f, 2.0f, 0.0f), false, 0.5f, 0.5f, 0.0f, true},               // in the camera plane
        {Kelto_Vector_3(0.0f, 0.0f, 5.0f), false, 0.5f, 0.5f, 5.0f, true},               // straight ahead
        {Kelto_Vector_3(5.0f * fTanH, 0.0f, 5.0f), false, 1.0f, 0.5f, 5.0f, true},       // the right border counts
        {Kelto_Vector_3(-5.0f * fTanH, 5.0f * fTanV, 5.0f), false, 0.0f, 1.0f, 5.0f, true},
        {Kelto_Vector_3(6.0f * fTanH, 0.0f, 5.0f), false, 1.1f, 0.5f, 5.0f, false},
        // Behind: mirrored through the centre, z kept.
        {Kelto_Vector_3(1.0f * fTanH, 0.0f, -2.0f), false, 0.25f, 0.5f, -2.0f, true},
        {Kelto_Vector_3(5.0f * fTanH, 0.0f, 5.0f), true, 800.0f, 300.0f, 5.0f, true},
    };
    for (const Case& c : axCases)
    {
        // ProjectToScreen overwrites its argument with the result, so each case works on a copy.
        Kelto_Vector_3 p = c.xPoint;
        EXPECT_EQ(Kelto_Camera::ProjectToScreen(p, c.bPixels), c.bOnScreen) << c.xPoint.x << " " << c.xPoint.z;
        // Pixel values reach 800, where float steps are coarser than between 0 and 1.
        const f32 fTolerance = c.bPixels ? 1e-3f : 1e-5f;
        EXPECT_NEAR(p.x, c.fX, fTolerance);
        EXPECT_NEAR(p.y, c.fY, fTolerance);
        EXPECT_EQ(p.z, c.fZ);
    }
    // The viewport maps before the pixels.
    Kelto_Camera::SetViewport(0.5f, 0.5f, 0.5f, 0.0f);
    Kelto_Vector_3 p(0.0f, 0.0f, 5.0f);
    Kelto_Camera::ProjectToScreen(p, true);
    // The centre, 0.5, is scaled by the viewport size and then moved by its offset: 0.5 * 0.5 +
    // 0.5 = 0.75, which is 600 pixels across. The height has no offset, so 0.25 of 600 gives 150.
    EXPECT_NEAR(p.x, (0.25f + 0.5f) * 800.0f, 1e-3f);
    EXPECT_NEAR(p.y, 0.25f * 600.0f, 1e-3f);
}

TEST_F(CameraTest, TheFrustumAgreesWithAnAngleTest)
{
    // A fixed seed lets a failure be repeated with the same build.
    std::mt19937 xRandom(7);
    std::uniform_real_distribution<f32> xUnit(-1.0f, 1.0f);
    u32 uInside = 0;
    for (int iCamera = 0; iCamera < 20; ++iCamera)
    {
        Kelto_Camera::SetPosition(Kelto_Vector_3(xUnit(xRandom) * 50.0f, xUnit(xRandom) * 5.0f, xUnit(xRandom) * 50.0f), true);
        Kelto_Camera::SetEulerAngles(Kelto_Euler_3(xUnit(xRandom) * 1.2f, xUnit(xRandom) * 3.1f, xUnit(xRandom) * 0.5f));
        const Kelto_Vector_3 c = Kelto_Camera::GetPosition();
        const Kelto_Matrix_3x3& m = Kelto_Camera::GetOrientation();
        for (int i = 0; i < 500; ++i)
        {
            const Kelto_Vector_3 p = c + Kelto_Vector_3(xUnit(xRandom), xUnit(xRandom), xUnit(xRandom)) * 20.0f;
            const Kelto_Vector_3 d = p - c;
            // Dot products with the orientation's columns turn the offset into camera space:
            // sideways, upwards and forwards.
            const f32 x = d.Dot(m.GetColumn0()), y = d.Dot(m.GetColumn1()), z = d.Dot(m.GetColumn2());
            // Away from the edges, where rounding may go either way.
            const f32 fMarginH = std::fabs(std::atan2(x, z)) - Kelto_Camera::GetHorizontalFOV() * 0.5f;
            // A margin is the angle off the axis less the half angle, so it is negative inside. At
            // the default 33.75° a point 30° up has a margin of -3.75°.
            const f32 fMarginV = std::fabs(std::atan2(y, z)) - Kelto_Camera::GetCurrentVerticalFOV() * 0.5f;
            if (std::fabs(fMarginH) < 1e-3f || std::fabs(fMarginV) < 1e-3f || std::fabs(z) < 1e-3f)
                continue;
            // There is no test against a far distance: points well past the projection's far depth
            // of 10 still have to count as inside.
            const bool bInside = z > 0.0f && fMarginH < 0.0f && fMarginV < 0.0f;
            uInside += bInside ? 1u : 0u;
            ASSERT_EQ(Kelto_Camera::GetViewFrustum().IsPointInside(p), bInside) << iCamera << " " << i;
            // A box of no extent answers as its centre.
            ASSERT_EQ(Kelto_Camera::IsBoxOutsideCurrentFrustum(p, Kelto_Vector_3(0.0f, 0.0f, 0.0f)), !bInside);
        }
    }
    // Makes sure the agreement was not reached on outside points alone.
    EXPECT_GT(uInside, 300u);
    // A box straddling a side plane is not outside; one beyond it is.
    Kelto_Camera::SetPosition(Kelto_Vector_3(0.0f, 0.0f, 0.0f), true);
    Kelto_Camera::SetEulerAngles(Kelto_Euler_3(0.0f, 0.0f, 0.0f));
    // The half width and half height of the view at depth 10, about 8.91 and 6.68 with the default
    // field of view. A box of half extent 1 centred 0.5 past the edge still reaches in. Centred 3
    // past it, its nearest corner is at x = 10.91 and z = 11, where the plane is at 9.80, so it is
    // out.
    const f32 fEdge = 10.0f * Kelto_Camera::GetTanHalfHorizontalFOV();
    const f32 fEdgeV = 10.0f * Kelto_Camera::GetTanHalfVerticalFOV();
    // Each plane alone puts a box out; the visibility path's box test answers alike.
    const struct
    {
        Kelto_Vector_3 xCentre;
        bool bOutside;
    } axBOXES[] = {
        {Kelto_Vector_3(fEdge + 0.5f, 0.0f, 10.0f), false},  {Kelto_Vector_3(fEdge + 3.0f, 0.0f, 10.0f), true},
        {Kelto_Vector_3(-fEdge - 3.0f, 0.0f, 10.0f), true},  {Kelto_Vector_3(0.0f, fEdgeV + 3.0f, 10.0f), true},
        {Kelto_Vector_3(0.0f, -fEdgeV - 3.0f, 10.0f), true}, {Kelto_Vector_3(0.0f, 0.0f, -3.0f), true},
        {Kelto_Vector_3(0.0f, -fEdgeV - 0.5f, 10.0f), false}, {Kelto_Vector_3(0.0f, 0.0f, -0.5f), false},
    };
    for (const auto& c : axBOXES)
    {
        const Kelto_Vector_3 e(1.0f, 1.0f, 1.0f);
        EXPECT_EQ(Kelto_Camera::IsBoxOutsideCurrentFrustum(c.xCentre, e), c.bOutside) << c.xCentre.x << " " << c.xCentre.y;
        // The same box again, given by its limits instead of centre and half extents. This test
        // answers in the opposite sense, inside instead of outside.
        const Kelto_Bounding_Box xBox(c.xCentre.x - 1.0f, c.xCentre.x + 1.0f, c.xCentre.y - 1.0f, c.xCentre.y + 1.0f,
                                      c.xCentre.z - 1.0f, c.xCentre.z + 1.0f);
        EXPECT_EQ(Kelto_IsBoxInViewFrustum(xBox), !c.bOutside) << c.xCentre.x << " " << c.xCentre.y;
    }
}

// The distance to each camera in the mask is scaled by that camera's zoom, and the smallest square
// wins. An empty choice gives 1e30, which callers can compare like any other distance.
TEST_F(CameraTest, NearestCameraDistancesAndTheForwardVector)
{
    EXPECT_EQ(Kelto_Camera::GetNearestCameraDistanceSquared(Kelto_Vector_3(1, 2, 3), 0), 1e30f);
    Kelto_Camera::SetNumberOfCameras(2);
    Kelto_Camera::SetCurrentCamera(1);
    // The reset comes after the selection because it works on the current record, here camera 1.
    // Camera 0 keeps its default zoom and place.
    Kelto_Camera::ResetCurrentCamera();
    Kelto_Camera::SetHorizontalFOV(75.0f * fDEG, 1.0f);
    Kelto_Camera::SetPosition(Kelto_Vector_3(0.0f, 0.0f, 10.0f), true);
    // Camera 0 (zoom 1.16105) is 3 away, camera 1 (zoom 1) 7 away.
    const Kelto_Vector_3 p(0.0f, 0.0f, 3.0f);
    const f32 fZoom0 = Kelto_Camera::GetCamera(0)->ZoomFactor();
    EXPECT_NEAR(Kelto_Camera::GetNearestCameraDistanceSquared(p, 1), 9.0f * fZoom0 * fZoom0, 1e-4f);
    EXPECT_NEAR(Kelto_Camera::GetNearestCameraDistanceSquared(p, 2), 49.0f, 1e-4f);
    // With both bits set the nearer one wins: 9 * 1.348 = 12.13 against 49.
    EXPECT_NEAR(Kelto_Camera::GetNearestCameraDistanceSquared(p, 3), 9.0f * fZoom0 * fZoom0, 1e-4f);
    // Bits of cameras beyond the count are not looked at.
    EXPECT_EQ(Kelto_Camera::GetNearestCameraDistanceSquared(p, 4), 1e30f);

    Kelto_Vector_3 xForward;
    Kelto_Camera::SetEulerAngles(Kelto_Euler_3(-0.5f, 0.0f, 0.0f));
    Kelto_Camera::GetForwardVector(xForward, true);
    // The flattened vector is brought back to unit length. Without that, z would be cos(0.5),
    // about 0.878.
    EXPECT_NEAR(xForward.z, 1.0f, 1e-6f);
    EXPECT_EQ(xForward.y, 0.0f);
    Kelto_TestAssertCapture xCapture;
    // Looking straight up: nothing is left to flatten.
    Kelto_Matrix_3x3 xUp;
    xUp.SetColumns(Kelto_Vector_3(1.0f, 0.0f, 0.0f), Kelto_Vector_3(0.0f, 0.0f, -1.0f), Kelto_Vector_3(0.0f, 1.0f, 0.0f));
    Kelto_Camera::SetOrientation(xUp, true);
    Kelto_Camera::GetForwardVector(xForward, true);
    // The result is a zero vector and not one divided by its own zero length, so a caller must be
    // ready for a forward vector without direction.
    EXPECT_EQ(xForward.MagnitudeSquared(), 0.0f);
    EXPECT_TRUE(xCapture.Has("xFwdVec.ApproximatelyEquals"));
}

TEST_F(CameraTest, BadArgumentsAreReportedAndChangeNothing)
{
    // The capture has to exist before the bad calls, as the checks look up their messages in it.
    Kelto_TestAssertCapture xCapture;
    const f32 fZoom = Kelto_Camera::GetZoomFactor();
    const f32 fHorizontal = Kelto_Camera::GetHorizontalFOV();
    // A field of view or aspect not above 0 keeps the one there was.
    Kelto_Camera::SetHorizontalFOV(0.0f, 1.0f);
    Kelto_Camera::SetVerticalFOV(1.0f, -1.0f);
    EXPECT_TRUE(xCapture.Has("Bad values for field of view"));
    EXPECT_EQ(Kelto_Camera::GetZoomFactor(), fZoom);
    EXPECT_EQ(Kelto_Camera::GetHorizontalFOV(), fHorizontal);
    // A rejected field of view must not reach the frustum either, where an unusable angle could
    // leave normals that are not finite.
    EXPECT_TRUE(std::isfinite(Kelto_Camera::GetViewFrustum().GetNormal(1).x));
    // Past the array: record 0.
    EXPECT_EQ(Kelto_Camera::GetCamera(4), Kelto_Camera::GetCamera(0));
    EXPECT_TRUE(xCapture.Has("camera index 4 out of range"));
    // Counts outside 1 to 4 are refused; an index past the count but in the array is still taken.
    Kelto_Camera::SetNumberOfCameras(5);
    EXPECT_TRUE(xCapture.Has("camera count out of range"));
    // The refused count leaves the default of 1, which makes index 2 below lie past the count but
    // within the four records.
    EXPECT_EQ(Kelto_Camera::GetNumberOfCameras(), 1);
    Kelto_Camera::SetCurrentCamera(2);
    EXPECT_EQ(Kelto_Camera::GetCurrentCameraIndex(), 2u);
    Kelto_Camera::SetCurrentCamera(7);
    // An index past the array is dropped and the selection stays at 2, unlike GetCamera, which
    // falls back to record 0.
    EXPECT_EQ(Kelto_Camera::GetCurrentCameraIndex(), 2u);
    Kelto_Camera::SetEntityToIgnore(KELTO_GUID_UNREGISTERED);
    EXPECT_TRUE(xCapture.Has("Was this your intention?"));
    // The one exception in this test: the value is reported but stored all the same.
    EXPECT_EQ(Kelto_Camera::GetEntityToIgnore(), KELTO_GUID_UNREGISTERED);
}
} // namespace
