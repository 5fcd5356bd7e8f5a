/*
 * Tests the fly camera by its effect on the shared Kelto_Camera, which Update both reads and
 * moves. Lines of a camera file fill numbered slots, and commands copy a slot to the camera or the
 * camera to a slot. Motion depends on elapsed time, so the movement tests step a test clock before
 * each Update. Both modules keep static state, which the fixture resets around every test.
 */
#include "kelto/independent/camera/kelto_flycam.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "kelto/independent/camera/kelto_camera.h"
#include "kelto/independent/fileaccess/kelto_fileaccess.h"
#include "kelto/independent/input/kelto_controlmap.h"
#include "kelto/independent/input/kelto_controlmapping.h"
#include "tests/support/kelto_test_asserts.h"
#include "tests/support/kelto_test_clock.h"

namespace
{
// The control map is reset in SetUp as well, since a mapping added by one test would otherwise go
// on steering the camera in the next.
class FlyCamTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Kelto_Camera::ResetModule();
        Kelto_Camera::ResetCurrentCamera();
        Kelto_FlyCam::ResetModule();
        Kelto_FlyCam::ResetControlMap();
    }
    void TearDown() override
    {
        Kelto_FlyCam::ResetModule();
        Kelto_Camera::ResetModule();
    }
    Kelto_TestClock m_xClock;
};

// A line is a slot digit, three position values and up to nine orientation elements, with exactly
// one space between fields. Slot and position must all be readable or the line is refused, while
// the orientation may be cut short.
TEST_F(FlyCamTest, CameraFileLinesFillTheirSlots)
{
    struct Case
    {
        const char* szLine;
        bool bAccepted;
        s32 iSlot;
        Kelto_Vector_3 xPosition;
        f32 fE11;
    };
    const Case axCases[] = {
        {"3 1 2 3 1 0 0 0 1 0 0 0 1", true, 3, Kelto_Vector_3(1, 2, 3), 1.0f},
        {"4 -1.5 2.f +3.25f 0.5 0 0 0 1 0 0 0 1", true, 4, Kelto_Vector_3(-1.5f, 2.0f, 3.25f), 0.5f},
        {"10 1 2 3 1 0 0 0 1 0 0 0 1", false, 0, {}, 0.0f},  // no slot 10
        {"03 1 2 3 1 0 0 0 1 0 0 0 1", false, 0, {}, 0.0f},  // a leading zero
        {"5  1 2 3 1 0 0 0 1 0 0 0 1", false, 0, {}, 0.0f},  // two spaces: an empty field
        {"6 1 2", false, 0, {}, 0.0f},                       // no z
        {"7 1 x 3", false, 0, {}, 0.0f},                     // not a float
        {"7 1 1111111111111111111111111111111111111111 3", false, 0, {}, 0.0f},  // overflows to infinity
        // Missing or unreadable orientation elements keep the identity's.
        {"8 1 2 3 2 junk", true, 8, Kelto_Vector_3(1, 2, 3), 2.0f},
    };
    for (const Case& c : axCases)
    {
        // New storage for each case, so a value left by an earlier line can't make a later one
        // pass.
        Kelto_FlyCam_FileStorage xStorage;
        EXPECT_EQ(xStorage.ReadLine(c.szLine), c.bAccepted) << c.szLine;
        if (!c.bAccepted)
            continue;
        Kelto_Vector_3 xPosition;
        Kelto_Matrix_3x3 xOrientation;
        xStorage.GetPosRot(c.iSlot, xPosition, xOrientation);
        EXPECT_EQ(xPosition.x, c.xPosition.x) << c.szLine;
        EXPECT_EQ(xPosition.y, c.xPosition.y) << c.szLine;
        EXPECT_EQ(xPosition.z, c.xPosition.z) << c.szLine;
        EXPECT_EQ(xOrientation.e11, c.fE11) << c.szLine;
        // These two elements show that the rest of the matrix stays the identity. In the last case
        // the 2 sets e11, while e22 keeps its 1 although the field after it is junk.
        EXPECT_EQ(xOrientation.e22, 1.0f) << c.szLine;
        EXPECT_EQ(xOrientation.e12, 0.0f) << c.szLine;
    }
    Kelto_TestAssertCapture xCapture;
    Kelto_FlyCam_FileStorage xStorage;
    // The nines are a marker: a refused index must leave the output arguments as they were.
    Kelto_Vector_3 xPosition(9, 9, 9);
    Kelto_Matrix_3x3 xOrientation;
    xStorage.GetPosRot(10, xPosition, xOrientation);
    xStorage.SetPosRot(-1, xPosition, xOrientation);
    EXPECT_TRUE(xCapture.Has("Kelto_FlyCam_FileStorage::GetPosRot - Invalid index"));
    EXPECT_TRUE(xCapture.Has("Kelto_FlyCam_FileStorage::SetPosRot - Invalid index"));
    EXPECT_EQ(xPosition.x, 9.0f);
}

TEST_F(FlyCamTest, TheFileIsReadToItsFirstEmptyLineWithCarriageReturnsDropped)
{
    Kelto_FileAccess::Initialise();
    // The process id keeps test processes that run at once in the same folder from sharing a file.
    const std::string sPath = "flycam_test_" + std::to_string(::getpid()) + ".cam.txt";
    // Binary mode writes the line ends exactly as given, so the mix of CRLF and LF reaches the
    // reader on every platform.
    std::FILE* pxFile = std::fopen(sPath.c_str(), "wb");
    ASSERT_NE(pxFile, nullptr);
    std::fputs("1 1 2 3 1 0 0 0 1 0 0 0 1\r\n2 4 5 6 1 0 0 0 1 0 0 0 1\n\n3 7 8 9 1 0 0 0 1 0 0 0 1\n", pxFile);
    std::fclose(pxFile);
    Kelto_FlyCam::ReadCameraFile(sPath.c_str());
    std::remove(sPath.c_str());
    Kelto_FileAccess::Shutdown();
    Kelto_Vector_3 xPosition;
    Kelto_Matrix_3x3 xOrientation;
    Kelto_FlyCam::GetStorage().GetPosRot(1, xPosition, xOrientation);
    EXPECT_EQ(xPosition.z, 3.0f) << "a CRLF line reads like an LF one";
    Kelto_FlyCam::GetStorage().GetPosRot(2, xPosition, xOrientation);
    EXPECT_EQ(xPosition.z, 6.0f);
    Kelto_FlyCam::GetStorage().GetPosRot(3, xPosition, xOrientation);
    EXPECT_EQ(xPosition.z, 0.0f) << "nothing is read after the empty line";
}

TEST_F(FlyCamTest, UpdatesLoadSlotsHoldStillAndDriftToRest)
{
    // With every control at 0 the camera keeps its place.
    Kelto_Camera::SetPosition(Kelto_Vector_3(1, 2, 3), true);
    Kelto_Camera::SetEulerAngles(Kelto_Euler_3(0.2f, 0.4f, 0.0f));
    const Kelto_Quat xBefore = Kelto_Camera::GetOrientationQuat();
    m_xClock.StepFrames(1);
    Kelto_FlyCam::Update();
    EXPECT_EQ(Kelto_Camera::GetPosition().x, 1.0f);
    // The absolute value is taken because a quaternion and its negative are the same orientation.
    EXPECT_GT(std::fabs(Kelto_Camera::GetOrientationQuat().Dot(xBefore)), 1.0f - 1e-5f);
    // A load asked for acts at the next update.
    Kelto_Matrix_3x3 xTurned;
    Kelto_Euler_3(0.0f, 1.0f, 0.0f).ToMatrix(xTurned);
    Kelto_FlyCam::GetStorage().SetPosRot(0, Kelto_Vector_3(7, 8, 9), xTurned);
    // The command only notes the request; the position is still the old one until the next Update.
    Kelto_FlyCam::Command_LoadPosRot(false);
    EXPECT_EQ(Kelto_Camera::GetPosition().x, 1.0f);
    Kelto_FlyCam::Update();
    EXPECT_EQ(Kelto_Camera::GetPosition().x, 7.0f);
    EXPECT_NEAR(Kelto_Camera::GetEulerAngles().y, 1.0f, 1e-5f);
    // A save copies the camera to the slot.
    Kelto_Camera::SetPosition(Kelto_Vector_3(-1, -2, -3), true);
    // A save takes effect at once, with no Update in between, unlike a load.
    Kelto_FlyCam::Command_SavePosRot(false);
    Kelto_Vector_3 xSaved;
    Kelto_Matrix_3x3 xSavedOrientation;
    Kelto_FlyCam::GetStorage().GetPosRot(0, xSaved, xSavedOrientation);
    EXPECT_EQ(xSaved.z, -3.0f);
    EXPECT_TRUE(xSavedOrientation.ApproximatelyEquals(xTurned, 1e-5f));
    // With acceleration on, velocity left from earlier frames falls by Move.Accel (20) per second.
    Kelto_FlyCam::SetUseAccel(true);
    Kelto_Camera::SetEulerAngles(Kelto_Euler_3(0.0f, 0.0f, 0.0f));
    Kelto_Camera::SetPosition(Kelto_Vector_3(0, 0, 0), true);
    Kelto_FlyCam::SetVelocity(Kelto_Vector_3(0.0f, 0.0f, 2.0f));
    m_xClock.StepFrames(1, 0.05f);
    Kelto_FlyCam::Update();
    // 2 - 20 * 0.05 leaves a velocity of 1. The camera then moves by the reduced velocity, 1 *
    // 0.05 = 0.05; moving before slowing down would give 0.1.
    EXPECT_NEAR(Kelto_FlyCam::GetVelocity().z, 1.0f, 1e-4f);
    EXPECT_NEAR(Kelto_Camera::GetPosition().z, 0.05f, 1e-4f);
    m_xClock.StepFrames(2, 0.05f);
    Kelto_FlyCam::Update();
    EXPECT_EQ(Kelto_FlyCam::GetVelocity().z, 0.0f) << "at rest, not past it";
}
// A stick held at a set deflection.
class HeldMapping : public Kelto_ControlMapping
{
public:
    // Keeps the pointer and not the value, so a test can change the deflection between updates.
    // The variable must outlive every Update that reads it.
    explicit HeldMapping(const f32* pfValue) : Kelto_ControlMapping(1.0f), m_pfValue(pfValue) {}
    void Reset() override {}
    void Update(bool, float& rfOut) override
    {
        m_uFlags |= FLAG_ACTIVE;
        rfOut = *m_pfValue;
    }

private:
    const f32* m_pfValue;
};

// With control 4 held at full deflection the pitch grows by 2 * 0.05 = 0.1 rad a frame and meets
// the limit of 1.4835 rad in the 15th of 60 frames. The remaining frames push against the stop.
TEST_F(FlyCamTest, PitchStopsAtEightyFiveDegreesEitherWay)
{
    f32 fPitch = 1.0f;
    Kelto_FlyCam::GetControlMap().AddMapping(4, new HeldMapping(&fPitch));
    Kelto_FlyCam::SetUseAccel(false);
    Kelto_Camera::SetEulerAngles(Kelto_Euler_3(0.0f, 0.3f, 0.0f));
    const f32 fLimit = 85.0f * 3.14159265f / 180.0f;
    // 2 rad/s for 3 s would turn 6 rad.
    for (int i = 0; i < 60; ++i)
    {
        m_xClock.StepFrames(1, 0.05f);
        Kelto_FlyCam::Update();
        // Checked in each frame, so that an overshoot corrected later would still fail.
        ASSERT_LE(Kelto_Camera::GetEulerAngles().x, fLimit + 1e-4f) << "frame " << i;
    }
    EXPECT_NEAR(Kelto_Camera::GetEulerAngles().x, fLimit, 1e-4f);
    EXPECT_NEAR(Kelto_Camera::GetEulerAngles().y, 0.3f, 1e-4f) << "pitch alone leaves the heading";
    // The mapping reads this variable, so the stick now points the other way. The swing from one
    // limit to the other is 2.97 rad, about 30 frames, and 60 leave time to press on the stop.
    fPitch = -1.0f;
    for (int i = 0; i < 60; ++i)
    {
        m_xClock.StepFrames(1, 0.05f);
        Kelto_FlyCam::Update();
        ASSERT_GE(Kelto_Camera::GetEulerAngles().x, -fLimit - 1e-4f) << "frame " << i;
    }
    EXPECT_NEAR(Kelto_Camera::GetEulerAngles().x, -fLimit, 1e-4f);
}
} // namespace
