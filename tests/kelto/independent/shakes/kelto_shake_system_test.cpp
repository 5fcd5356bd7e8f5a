/*
 * Runs camera shakes made from hand-built blueprints on a test clock, and checks which ones start,
 * how their time moves, how they turn the camera and what they send to the pads. AddShake and
 * AddCurve store parameters and graphs under hashes. StartShake looks up the shake's hash and
 * returns a handle, and Frame then advances the clock, updates the shakes and applies them to the
 * camera. The shake system, camera and blueprints are static state, so the fixture sets them up
 * and shuts them down around each test.
 */
#include "kelto/independent/shakes/kelto_shake_system.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/camera/kelto_camera.h"
#include "kelto/independent/core/kelto_graph_store.h"
#include "kelto/independent/cutscene/kelto_cutscene.h"
#include "kelto/independent/cutscene/kelto_cutscene_system.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/pc-cli/core/kelto_platform_core.h"
#include "tests/support/kelto_test_asserts.h"
#include "tests/support/kelto_test_clock.h"

namespace
{
const u32 uTYPE = Kelto_Shake_System::BLUEPRINT_TYPE;
// Ids the tests choose for their curves. AddCurve stores a graph under one, and a shake refers to
// it through an H parameter.
const u32 uAMPLITUDE_CURVE = 0xA1, uFREQUENCY_CURVE = 0xA2, uATTENUATION_CURVE = 0xA3, uMOTOR1_CURVE = 0xA4;

// One blueprint parameter. cType says which member counts: f for 'f', u for 'h' and 'b'.
struct ShakeParam
{
    u32 uKey;
    char cType;
    u32 u;
    f32 f;
};
ShakeParam F(u32 k, f32 f) { return {k, 'f', 0, f}; }
ShakeParam B(u32 k, bool b) { return {k, 'b', b ? 1u : 0u, 0.0f}; }
ShakeParam H(u32 k, u32 u) { return {k, 'h', u, 0.0f}; }

// Parameter keys as the blueprint stores them. uROTATION carries a duration in seconds and not an
// angle: a shake with 0.5 is gone after 0.6 s. Parameters a test leaves out stay at the shake
// system's own defaults.
const u32 uRADIUS = 0xC50717EBu, uROTATION = 0xF6FF363Du, uMOTOR1_DURATION = 0x25CFAB89u, uLOOP = 0xD7F1823Cu,
          uOWN_ONLY = 0x9B06C0A3u, uFULL_OWN = 0xBBCEC559u, uGAME_TIME = 0x37134BECu, uAMPLITUDE = 0x9573C8FAu,
          uFREQUENCY = 0x4575B1D3u, uATTENUATION = 0xC7D1371Bu, uMOTOR1 = 0x40B1FD2Eu, uKEEP_Y = 0x1921E18Eu,
          uKEEP_Z = 0x4E081CCFu;

class ShakeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Kelto_Blueprint_System::Initialise();
        // AddShake and AddCurve write into this type, so it has to exist before either is called.
        m_pxType = Kelto_Blueprint_System::CreateType(uTYPE, 64);
        Kelto_Camera::ResetModule();
        Kelto_Camera::ResetCurrentCamera();
        Kelto_Shake_System::Initialise();
        // Clears the callbacks, so that a test gets only the ones it sets itself.
        Kelto_Shake_System::SetProjectFunctions(nullptr, nullptr, nullptr);
    }
    // Shuts down in the reverse order of SetUp, with the blueprints last because the shakes are
    // built from them.
    void TearDown() override
    {
        Kelto_Shake_System::SetProjectFunctions(nullptr, nullptr, nullptr);
        Kelto_Shake_System::Shutdown();
        Kelto_Camera::ResetModule();
        Kelto_Blueprint_System::Shutdown();
    }
    // Builds a blueprint from the list and stores it under uHash, the value StartShake takes
    // later. It isn't deleted here; the type's blueprint list keeps the pointer.
    void AddShake(u32 uHash, const std::vector<ShakeParam>& axParams)
    {
        Kelto_Blueprint* pxBlueprint = KELTO_NEW Kelto_Blueprint;
        pxBlueprint->SetHashes(uHash, 0);
        pxBlueprint->GetParameterTable().Preallocate(static_cast<u32>(axParams.size()) + 1);
        for (const ShakeParam& x : axParams)
        {
            Kelto_Blueprint_Parameter xRecord;
            xRecord.m_uHashID = x.uKey;
            if (x.cType == 'h')
                xRecord.m_xValue.SetHash(x.u);
            else if (x.cType == 'b')
                xRecord.m_xValue.SetBool(x.u != 0);
            else
                xRecord.m_xValue.SetFloat(x.f);
            pxBlueprint->GetParameterTable().Add(xRecord);
        }
        m_pxType->GetBlueprints().Insert(uHash, pxBlueprint);
    }
    // Stores a graph from a to b over 0 to 1. The tests always pass the same value twice, so the
    // curve is constant and the results depend on time and distance alone.
    template <class TNode, class T> void AddCurve(u32 uHash, const T& a, const T& b)
    {
        TNode* pxNode = new TNode;
        pxNode->GetGraph().SetLinear(11, a, b, 0.0f, 1.0f);
        // A failed ASSERT leaves only this method, so the test itself would go on without the
        // curve.
        ASSERT_TRUE(m_pxType->GetGraphStore()->AddGraph(pxNode, uHash));
    }
    // Frames of at most 0.05 s (the timers cap a frame's length). Like the game's camera driver,
    // each frame sets the camera's own orientation (identity) before the shakes turn it.
    void Frame(f32 fSeconds)
    {
        // Taking off 0.05 repeatedly leaves a tiny rest in floating point. The limit keeps that
        // rest from becoming an extra frame, which would upset the tests that count pad calls.
        while (fSeconds > 1e-6f)
        {
            const f32 fStep = fSeconds > 0.05f ? 0.05f : fSeconds;
            m_xClock.StepFrames(1, fStep);
            Kelto_Shake_System::Update();
            // Without this reset each frame's turn would be added to the one before, and the
            // camera would drift away from the angles the tests expect.
            Kelto_Camera::SetOrientation(Kelto_Maths::IdentityMatrix3x3, true);
            Kelto_Shake_System::ApplyShakes();
            fSeconds -= fStep;
        }
    }

    Kelto_TestClock m_xClock;
    Kelto_Blueprint_Type* m_pxType = nullptr;
};

// The shake system takes plain function pointers, so the answer IsLocal gives has to sit in a
// global.
bool g_bLocal = false;
bool IsLocal(u32) { return g_bLocal; }
// Gives source 1000 camera 0, and -1, no camera, to every other source.
s32 OwnCamera(u32 uGuid) { return uGuid == 1000 ? 0 : -1; }

TEST_F(ShakeTest, TheStartTestDecidesWhichShakesStart)
{
    // The camera stands at the origin.
    AddShake(1, {F(uRADIUS, 5.0f), F(uROTATION, 2.0f)});
    // The shakes differ in one point each. 2 loops, 3 has no duration, 4 is for the source's own
    // camera only, and 5 has radius 0 but full strength on its own camera.
    AddShake(2, {F(uRADIUS, 5.0f), F(uROTATION, 2.0f), B(uLOOP, true)});
    AddShake(3, {F(uRADIUS, 0.0f)});
    AddShake(4, {F(uRADIUS, 0.0f), F(uROTATION, 2.0f), B(uOWN_ONLY, true)});
    AddShake(5, {F(uRADIUS, 0.0f), F(uROTATION, 2.0f), B(uFULL_OWN, true)});
    Kelto_Shake_System::SetProjectFunctions(&OwnCamera, nullptr, &IsLocal);
    struct Case
    {
        u32 uHash;
        bool bAtPosition;
        Kelto_Vector_3 xAt;
        u32 uSource;
        bool bLocal;
        bool bStarts;
    };
    const Case axCases[] = {
        {1, false, {}, 999, false, true},                         // global whatever the distance
        {1, true, Kelto_Vector_3(0, 0, 4.9f), 0, false, true},    // within the radius
        {1, true, Kelto_Vector_3(0, 0, 5.0f), 0, false, false},   // exactly at the radius: refused
        {2, true, Kelto_Vector_3(0, 0, 50.0f), 0, false, true},   // looping
        {3, true, Kelto_Vector_3(0, 0, 50.0f), 0, false, true},   // no duration
        {4, true, Kelto_Vector_3(0, 0, 0.0f), 0, false, false},   // own camera only, 999 not local
        {5, false, {}, 1000, true, true},                         // full strength on a local source
        {5, false, {}, 1000, false, false},                       // not local, radius 0
        {0, false, {}, 999, false, false},                        // hash 0
    };
    for (const Case& c : axCases)
    {
        // Has to be set before the start, as IsLocal reads it during the call.
        g_bLocal = c.bLocal;
        const s32 iHandle = c.bAtPosition ? Kelto_Shake_System::StartShakeAtPosition(c.uHash, c.xAt)
                                          : Kelto_Shake_System::StartShake(c.uHash, c.uSource);
        // A handle of 0 is valid, so starting is judged by >= 0.
        EXPECT_EQ(iHandle >= 0, c.bStarts) << c.uHash << " at " << c.xAt.z;
    }
    // Handles are never reused, also after stops; refused starts after the lookup still count.
    Kelto_Shake_System::StopAllShakes();
    // Five of the nine cases start, and the next handle is 5. StopAllShakes doesn't set the
    // counter back, so an old handle can't come to mean a new shake.
    EXPECT_EQ(Kelto_Shake_System::StartShake(1, 999), 5) << "five started before";
    Kelto_TestAssertCapture xCapture;
    // A hash without a blueprint gives -1 and a report that names the hash.
    EXPECT_EQ(Kelto_Shake_System::StartShake(0x1234, 999), -1);
    EXPECT_TRUE(xCapture.Has("Couldn't find blueprint 0x00001234 for camera shake"));
}

// Follows m_fTime through the ways it can move: running out, wrapping in a loop, standing still
// with game time, and jumping to the end.
TEST_F(ShakeTest, TimeLoopsRunsOutAndSourcesAreFollowed)
{
    AddShake(1, {F(uRADIUS, 5.0f), F(uROTATION, 10.0f), B(uLOOP, true)});
    AddShake(2, {F(uRADIUS, 5.0f), F(uROTATION, 0.5f)});
    AddShake(3, {F(uRADIUS, 5.0f), F(uROTATION, 1.0f), B(uGAME_TIME, false)});
    const s32 iLoop = Kelto_Shake_System::StartShake(1, 999);
    const s32 iOnce = Kelto_Shake_System::StartShake(2, 999);
    Frame(0.4f);
    // 0.4 s of the 0.5 s duration has passed. The next 0.2 s goes past it, and the shake is
    // removed.
    EXPECT_NE(Kelto_Shake_System::FindShake(iOnce), nullptr);
    Frame(0.2f);
    EXPECT_EQ(Kelto_Shake_System::FindShake(iOnce), nullptr) << "past its duration";
    // 10.5 of a 10 s loop is 0.5.
    Kelto_Shake_System::StopShake(iLoop);
    const s32 iLoop2 = Kelto_Shake_System::StartShake(1, 999);
    // Frame splits this into steps of 0.05 s, so the time wraps once on the way, at 10 s.
    Frame(10.5f);
    ASSERT_NE(Kelto_Shake_System::FindShake(iLoop2), nullptr);
    EXPECT_NEAR(Kelto_Shake_System::FindShake(iLoop2)->m_fTime, 0.5f, 1e-3f);
    EXPECT_TRUE(Kelto_Shake_System::IsShakeLooping(iLoop2));
    // A frame longer than the loop takes it off once: 0.1 of a 0.06 loop is 0.04.
    AddShake(5, {F(uRADIUS, 5.0f), F(uROTATION, 0.06f), B(uLOOP, true)});
    const s32 iShort = Kelto_Shake_System::StartShake(5, 999);
    // Steps the clock directly, because Frame would cut the 0.1 s into two frames and neither
    // would be longer than the loop.
    m_xClock.StepFrames(1, 0.1f);
    Kelto_Shake_System::Update();
    ASSERT_NE(Kelto_Shake_System::FindShake(iShort), nullptr);
    EXPECT_NEAR(Kelto_Shake_System::FindShake(iShort)->m_fTime, 0.04f, 1e-4f);
    EXPECT_FALSE(Kelto_Shake_System::IsShakeLooping(12345));
    // Game time stops at scale 0; real time does not.
    Kelto_Shake_System::StopAllShakes();
    // Shake 2 has no uGAME_TIME parameter and follows game time. Shake 3 sets it to false and
    // follows real time.
    const s32 iGame = Kelto_Shake_System::StartShake(2, 999);
    const s32 iReal = Kelto_Shake_System::StartShake(3, 999);
    Kelto_Timers::SetGameTimeScale(0.0f);
    Frame(0.1f);
    // The scale is global, so it goes back to 1 at once for the steps that follow.
    Kelto_Timers::SetGameTimeScale(1.0f);
    EXPECT_EQ(Kelto_Shake_System::FindShake(iGame)->m_fTime, 0.0f);
    EXPECT_NEAR(Kelto_Shake_System::FindShake(iReal)->m_fTime, 0.1f, 1e-4f);
    // A source that was never placed jumps to its end.
    Kelto_Shake_System::StopAllShakes();
    Kelto_TestAssertCapture xCapture;
    AddShake(4, {F(uRADIUS, 5.0f), F(uROTATION, 1.0f), B(uLOOP, true)});
    // Unlike 999, which makes a shake felt everywhere, 4321 is looked up as an entity. The start
    // still succeeds, but with no position found the time is set to the full duration of 1.
    const s32 iLost = Kelto_Shake_System::StartShake(4, 4321);
    ASSERT_NE(Kelto_Shake_System::FindShake(iLost), nullptr);
    EXPECT_EQ(Kelto_Shake_System::FindShake(iLost)->m_fTime, 1.0f);
    EXPECT_TRUE(xCapture.Has("Could not find shake source entity."));
    // Negative scales are refused; pausing holds the time.
    Kelto_Shake_System::SetShakeScale(iLost, -1.0f);
    // Still the scale it started with, so the refused call changed nothing.
    EXPECT_EQ(Kelto_Shake_System::FindShake(iLost)->m_fScale, 1.0f);
    EXPECT_TRUE(xCapture.Has("Scale should not be negative"));
}

// Compares the camera's orientation with matrices worked out here, first for one turning shake,
// then for two, then after the rotation has ended.
TEST_F(ShakeTest, RotationsTurnTheCameraInTableOrderAndMotorsOutliveThem)
{
    // Amplitude 0.1 rad on every axis at 0.25 Hz: at T = 1 s each angle is 0.1 × sign.
    AddCurve<Kelto_GraphStoreNode_Vector3>(uAMPLITUDE_CURVE, Kelto_Vector_3(0.1f, 0.1f, 0.1f), Kelto_Vector_3(0.1f, 0.1f, 0.1f));
    AddCurve<Kelto_GraphStoreNode_Vector3>(uFREQUENCY_CURVE, Kelto_Vector_3(0.25f, 0.25f, 0.25f), Kelto_Vector_3(0.25f, 0.25f, 0.25f));
    AddCurve<Kelto_GraphStoreNode_Float>(uMOTOR1_CURVE, 0.5f, 0.5f);
    AddShake(1, {F(uROTATION, 2.0f), H(uAMPLITUDE, uAMPLITUDE_CURVE), H(uFREQUENCY, uFREQUENCY_CURVE), B(uKEEP_Y, true),
                 B(uKEEP_Z, true), F(uMOTOR1_DURATION, 5.0f), H(uMOTOR1, uMOTOR1_CURVE)});
    // An amplitude without a frequency turns nothing.
    AddShake(2, {F(uROTATION, 2.0f), H(uAMPLITUDE, uAMPLITUDE_CURVE), B(uKEEP_Y, true), B(uKEEP_Z, true)});
    // Both shakes run, but B has no frequency and adds no turn, so the camera should show A's
    // rotation alone.
    const s32 iA = Kelto_Shake_System::StartShake(1, 999);
    const s32 iB = Kelto_Shake_System::StartShake(2, 999);
    ASSERT_GE(iA, 0);
    ASSERT_GE(iB, 0);
    Frame(1.0f);
    Kelto_Matrix_3x3 R;
    // At 0.25 Hz one second is a quarter of a period, where the sine is 1, so each angle equals
    // the amplitude of 0.1.
    Kelto_Euler_3(0.1f, 0.1f, 0.1f).ToMatrix(R);
    EXPECT_TRUE(Kelto_Camera::GetOrientation().ApproximatelyEquals(R, 1e-5f));
    // Two shakes: the camera's orientation times each in table order (bucket handle & 15, newest first).
    const s32 iC = Kelto_Shake_System::StartShake(1, 999);
    // The handles follow one another and fall into neighbouring buckets, so the table order is A,
    // B, C. The test needs it because matrix products depend on their order.
    const std::vector<s32> aiOrder = Kelto_Shake_System::GetHandlesInTableOrder();
    ASSERT_EQ(aiOrder.size(), 3u);
    EXPECT_EQ(aiOrder[0], iA);
    EXPECT_EQ(aiOrder[2], iC);
    Frame(0.05f);
    // Works out a shake's turn anew from its time. A is at 1.05 s and gives about 0.0997 rad, C is
    // at 0.05 s and gives about 0.0079 rad.
    auto Turn = [](f32 fTime) {
        const f32 a = std::sin(0.25f * fTime * 3.14159265f * 2.0f) * 0.1f;
        Kelto_Matrix_3x3 xM;
        Kelto_Euler_3(a, a, a).ToMatrix(xM);
        return xM;
    };
    const Kelto_Matrix_3x3 xExpected = Turn(Kelto_Shake_System::FindShake(iA)->m_fTime) * Turn(Kelto_Shake_System::FindShake(iC)->m_fTime);
    EXPECT_TRUE(Kelto_Camera::GetOrientation().ApproximatelyEquals(xExpected, 1e-5f));
    // The rotation ends at its duration (2 s); the motor runs on.
    Kelto_Shake_System::StopShake(iC);
    // Brings A to 2.55 s, past its rotation of 2 s but within the 5 s of its motor, so it keeps
    // its place in the table.
    Frame(1.5f);
    const Kelto_Matrix_3x3 xAfter = Kelto_Camera::GetOrientation();
    Frame(0.1f);
    // An ended rotation adds nothing, so two frames at different times show the same orientation.
    EXPECT_TRUE(Kelto_Camera::GetOrientation().ApproximatelyEquals(xAfter, 1e-6f)) << "shake A is past its rotation";
    EXPECT_NE(Kelto_Shake_System::FindShake(iA), nullptr);
    // The pad list: camera 0 learned its pad the first frame.
    ASSERT_EQ(Kelto_Shake_System::GetPadList().size(), 1u);
    EXPECT_EQ(Kelto_Shake_System::GetPadList()[0], 0);
}

// The cutscene system tells the shakes when a camera cutscene holds the view: the camera is left
// as the cutscene put it, and shaken again once the cutscene is over.
TEST_F(ShakeTest, ACameraCutsceneHoldsTheCameraStill)
{
    AddCurve<Kelto_GraphStoreNode_Vector3>(uAMPLITUDE_CURVE, Kelto_Vector_3(0.1f, 0.1f, 0.1f), Kelto_Vector_3(0.1f, 0.1f, 0.1f));
    AddCurve<Kelto_GraphStoreNode_Vector3>(uFREQUENCY_CURVE, Kelto_Vector_3(0.25f, 0.25f, 0.25f), Kelto_Vector_3(0.25f, 0.25f, 0.25f));
    AddShake(1, {F(uROTATION, 5.0f), H(uAMPLITUDE, uAMPLITUDE_CURVE), H(uFREQUENCY, uFREQUENCY_CURVE), B(uKEEP_Y, true),
                 B(uKEEP_Z, true)});
    Kelto_Cutscene_System::Initialise();
    // Starting the cutscene system installs this view, through which the shakes learn of a
    // cutscene. Its Shutdown takes it away again, as the last check shows.
    ASSERT_NE(Kelto_Shake_CutsceneView::Get(), nullptr);
    ASSERT_GE(Kelto_Shake_System::StartShake(1, 999), 0);
    // The same shake stays active in both passes, so only the cutscene flag decides whether the
    // camera turns.
    for (bool bCutscene : {true, false})
    {
        SCOPED_TRACE(bCutscene);
        Kelto_Cutscene::SetCameraCutscenePlaying(bCutscene);
        Frame(0.5f);
        // After 0.5 s the angle is already sin(pi / 4) × 0.1, about 0.071 rad, far above the
        // tolerance of 1e-4. A camera that is shaken can't pass for one held still.
        EXPECT_EQ(Kelto_Camera::GetOrientation().ApproximatelyEquals(Kelto_Maths::IdentityMatrix3x3, 1e-4f), bCutscene);
    }
    Kelto_Cutscene::SetCameraCutscenePlaying(false);
    Kelto_Cutscene_System::Shutdown();
    EXPECT_EQ(Kelto_Shake_CutsceneView::Get(), nullptr);
}

// What the shake system asked of the platform's pads, in order.
struct PadCall
{
    char cKind; // 'u' pad update, 'm' motors
    s32 iIndex; // the camera for an update, the pad for motors
    f32 fMotor1, fMotor2;
};
// Global because the pad functions are plain function pointers. The test clears the list before
// each frame it checks, so the indices count the calls of a single frame.
std::vector<PadCall> g_axPadCalls;
s32 g_iPadOfCamera0 = 0;
// Sets the pad for camera 0 only. For other cameras riPad keeps the value it came with, and camera
// 1's motors do arrive at pad 1 below.
void RecordUpdatePad(u32 uCamera, s32& riPad)
{
    if (uCamera == 0)
        riPad = g_iPadOfCamera0;
    g_axPadCalls.push_back({'u', static_cast<s32>(uCamera), 0.0f, 0.0f});
}
void RecordSetMotors(s32 iPad, f32 fMotor1, f32 fMotor2) { g_axPadCalls.push_back({'m', iPad, fMotor1, fMotor2}); }

// Checks the calls to the pads frame by frame. In each frame a camera first has its pad updated
// and then, unless it is new, gets its motor values.
TEST_F(ShakeTest, MotorsAreClampedAndReachEachCamerasPadFromItsSecondFrame)
{
    const u32 uMOTOR2_CURVE = 0xA5, uMOTOR2 = 0xD596AFEFu, uMOTOR2_DURATION = 0x1A191CA8u;
    AddCurve<Kelto_GraphStoreNode_Float>(uMOTOR1_CURVE, 0.8f, 0.8f);
    // This curve has two components. The value that reaches the pad is the first, 0.7.
    AddCurve<Kelto_GraphStoreNode_Vector2>(uMOTOR2_CURVE, Kelto_Vector_2(0.7f, 0.2f), Kelto_Vector_2(0.7f, 0.2f));
    AddShake(1, {F(uMOTOR1_DURATION, 5.0f), H(uMOTOR1, uMOTOR1_CURVE), F(uMOTOR2_DURATION, 5.0f), H(uMOTOR2, uMOTOR2_CURVE)});
    g_axPadCalls.clear();
    g_iPadOfCamera0 = 0;
    Kelto_Shake_System::SetPadFunctions(RecordUpdatePad, RecordSetMotors);
    // Puts the pad functions back even when an ASSERT returns early. TearDown clears the project
    // functions but not these.
    struct Restore
    {
        ~Restore() { Kelto_Shake_System::SetPadFunctions(nullptr, nullptr); }
    } xRestore;

    // One shake: its motors pass as they are.
    ASSERT_GE(Kelto_Shake_System::StartShake(1, 999), 0);
    Frame(0.05f);
    ASSERT_EQ(g_axPadCalls.size(), 1u) << "a camera served for the first time learns its pad and gets no motors";
    EXPECT_EQ(g_axPadCalls[0].cKind, 'u');
    g_axPadCalls.clear();
    Frame(0.05f);
    ASSERT_EQ(g_axPadCalls.size(), 2u);
    EXPECT_EQ(g_axPadCalls[0].cKind, 'u');
    EXPECT_EQ(g_axPadCalls[1].cKind, 'm');
    EXPECT_EQ(g_axPadCalls[1].iIndex, 0);
    // With one shake the values are the curves' own, as the blueprint has no attenuation and the
    // source is everywhere.
    EXPECT_NEAR(g_axPadCalls[1].fMotor1, 0.8f, 1e-5f);
    EXPECT_NEAR(g_axPadCalls[1].fMotor2, 0.7f, 1e-5f);

    // Two shakes add up to more than full strength: each motor stops at 1.
    ASSERT_GE(Kelto_Shake_System::StartShake(1, 999), 0);
    g_axPadCalls.clear();
    Frame(0.05f);
    ASSERT_EQ(g_axPadCalls.size(), 2u);
    // The sums would be 1.6 and 1.4, so both motors are held at 1.
    EXPECT_FLOAT_EQ(g_axPadCalls[1].fMotor1, 1.0f);
    EXPECT_FLOAT_EQ(g_axPadCalls[1].fMotor2, 1.0f);

    // A second camera: only an update of its pad in its first frame, motors from the next.
    Kelto_Camera::SetNumberOfCameras(2);
    g_axPadCalls.clear();
    Frame(0.05f);
    // In order: update and motors for camera 0, then just the update for the new camera 1. The
    // next frame has four calls, ending with the motors of camera 1.
    ASSERT_EQ(g_axPadCalls.size(), 3u);
    EXPECT_EQ(g_axPadCalls[0].cKind, 'u');
    EXPECT_EQ(g_axPadCalls[1].cKind, 'm');
    EXPECT_EQ(g_axPadCalls[2].cKind, 'u');
    EXPECT_EQ(g_axPadCalls[2].iIndex, 1);
    g_axPadCalls.clear();
    Frame(0.05f);
    ASSERT_EQ(g_axPadCalls.size(), 4u);
    EXPECT_EQ(g_axPadCalls[3].cKind, 'm');
    EXPECT_EQ(g_axPadCalls[3].iIndex, 1);

    // Camera 0 moves to another pad: the pad it leaves is stilled that frame.
    g_iPadOfCamera0 = 3;
    g_axPadCalls.clear();
    Frame(0.05f);
    ASSERT_GE(g_axPadCalls.size(), 2u);
    EXPECT_EQ(g_axPadCalls[1].cKind, 'm');
    // The call goes to the old pad 0. Without these zeros it would go on vibrating with the last
    // values it got.
    EXPECT_EQ(g_axPadCalls[1].iIndex, 0);
    EXPECT_EQ(g_axPadCalls[1].fMotor1, 0.0f);
    EXPECT_EQ(g_axPadCalls[1].fMotor2, 0.0f);
    ASSERT_EQ(Kelto_Shake_System::GetPadList()[0], 3);

    // With vibration off every pad is told zero while the shakes still run.
    Kelto_Shake_System::SetVibrationEnabled(false);
    g_axPadCalls.clear();
    Frame(0.05f);
    for (const PadCall& x : g_axPadCalls)
        if (x.cKind == 'm')
        {
            EXPECT_EQ(x.fMotor1, 0.0f);
            EXPECT_EQ(x.fMotor2, 0.0f);
        }
    // The switch belongs to the shake system and not to this test, so it is turned on again.
    Kelto_Shake_System::SetVibrationEnabled(true);
}

TEST_F(ShakeTest, AttenuationFallsWithDistanceToTheRadius)
{
    // Only the y axis has an amplitude, so the yaw shows the weight directly.
    AddCurve<Kelto_GraphStoreNode_Vector3>(uAMPLITUDE_CURVE, Kelto_Vector_3(0.0f, 0.2f, 0.0f), Kelto_Vector_3(0.0f, 0.2f, 0.0f));
    AddCurve<Kelto_GraphStoreNode_Vector3>(uFREQUENCY_CURVE, Kelto_Vector_3(0.25f, 0.25f, 0.25f), Kelto_Vector_3(0.25f, 0.25f, 0.25f));
    // A constant 0.5 makes shake 2's weight the same at any distance within the radius, and so
    // easy to tell from the linear fall of shake 1.
    AddCurve<Kelto_GraphStoreNode_Float>(uATTENUATION_CURVE, 0.5f, 0.5f);
    AddShake(1, {F(uRADIUS, 10.0f), F(uROTATION, 5.0f), H(uAMPLITUDE, uAMPLITUDE_CURVE), H(uFREQUENCY, uFREQUENCY_CURVE),
                 B(uKEEP_Y, true), B(uKEEP_Z, true)});
    AddShake(2, {F(uRADIUS, 10.0f), F(uROTATION, 5.0f), H(uAMPLITUDE, uAMPLITUDE_CURVE), H(uFREQUENCY, uFREQUENCY_CURVE),
                 B(uKEEP_Y, true), B(uKEEP_Z, true), H(uATTENUATION, uATTENUATION_CURVE)});
    struct Case
    {
        u32 uShake;
        f32 fDistance;
        f32 fYaw;
    };
    // At T = 1 the yaw is 0.2 × weight: linear weight 1 − d / r, or the curve's; at the radius itself
    // the weight is 0 or the curve at 1; none beyond it.
    const Case axCases[] = {{1, 0.0f, 0.2f},  {1, 5.0f, 0.1f},  {1, 10.0f, 0.0f}, {1, 12.0f, 0.0f},
                            {2, 5.0f, 0.1f},  {2, 10.0f, 0.1f}, {2, 12.0f, 0.0f}};
    for (const Case& c : axCases)
    {
        Kelto_Shake_System::StopAllShakes();
        Kelto_Camera::SetOrientation(Kelto_Maths::IdentityMatrix3x3, true);
        // Started close, then the camera moves away.
        ASSERT_GE(Kelto_Shake_System::StartShakeAtPosition(c.uShake, Kelto_Vector_3(0, 0, 0)), 0);
        // The move has to follow the start, because a shake that doesn't loop is refused at or
        // beyond its radius. The cases at 10 and 12 could not start otherwise.
        Kelto_Camera::SetPosition(Kelto_Vector_3(c.fDistance, 0.0f, 0.0f), true);
        // One second at 0.25 Hz brings the sine to 1, so the yaw is the amplitude times the
        // weight.
        Frame(1.0f);
        EXPECT_NEAR(Kelto_Camera::GetEulerAngles().y, c.fYaw, 1e-4f) << c.uShake << " at " << c.fDistance;
        // Back to the origin, where the next case has to start its shake.
        Kelto_Camera::SetPosition(Kelto_Vector_3(0.0f, 0.0f, 0.0f), true);
    }
}

// Starts and stops shakes through network messages and the console's commands, and counts the
// active shakes after each. No frame is stepped, so none of them ends by itself.
TEST_F(ShakeTest, MessagesAndConsoleCommands)
{
    Kelto_Platform_RecordMainThread();
    Kelto_Network_InitParams xParams;
    xParams.bExternalNetwork = false;
    xParams.bServer = true;
    xParams.uMaxNumberOfPlayers = 16;
    xParams.uMaxNumberOfMachines = 4;
    ASSERT_TRUE(Kelto_Network::Initialise(xParams));
    // The loop lets this shake start despite its radius of 0, even for a source that isn't local.
    AddShake(1, {F(uRADIUS, 0.0f), F(uROTATION, 5.0f), B(uLOOP, true)});
    // Sends one message of 32-bit words straight to the shake system and returns whether it was
    // handled. The message is freed here in every case, so the handler must not keep it.
    auto Send = [](u16 usID, std::vector<u32> auWords) {
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, static_cast<u32>(auWords.size() * 4), 0);
        // ASSERT needs a function that returns void, so the lambda uses EXPECT and leaves by
        // itself when there is no message.
        EXPECT_NE(pxMessage, nullptr);
        if (!pxMessage)
            return false;
        for (u32 u = 0; u < auWords.size(); ++u)
            pxMessage->WriteU32(u * 4, auWords[u]);
        const bool b = Kelto_Shake_System::HandleMessage(pxMessage);
        Kelto_Network::FreeMessage(pxMessage);
        return b;
    };
    EXPECT_TRUE(Send(KELTO_MSG_START_SHAKE_EVENT, {1, 999}));
    EXPECT_EQ(Kelto_Shake_System::GetNumShakes(), 1u);
    // The source word is missing. The message still counts as handled because its id belongs to
    // the shakes, but no shake starts. An id of another kind gives false, as the KELTO_MSG_TRIGGER
    // line shows.
    EXPECT_TRUE(Send(KELTO_MSG_START_SHAKE_EVENT, {1}));
    EXPECT_EQ(Kelto_Shake_System::GetNumShakes(), 1u) << "a short message does nothing";
    EXPECT_FALSE(Send(KELTO_MSG_TRIGGER, {1, 999}));
    // The console's shakes come from player 1; the stop takes only those.
    Kelto_Shake_System::Command_Start("nosuchshake", false, false);
    EXPECT_EQ(Kelto_Shake_System::GetNumShakes(), 1u);
    Kelto_Shake_System::SetProjectFunctions(nullptr, nullptr, [](u32) { return false; });
    // Starts a shake with source 1000, the one the console's stop looks for.
    Kelto_Shake_System::StartShake(1, 1000);
    EXPECT_EQ(Kelto_Shake_System::GetNumShakes(), 2u);
    Kelto_Shake_System::Command_Stop(false);
    // The shake started by message has source 999 and survives the console's stop.
    EXPECT_EQ(Kelto_Shake_System::GetNumShakes(), 1u);
    // The shake runs under hash 1, yet a stop with hash 0 and its source 999 ends it.
    EXPECT_TRUE(Send(KELTO_MSG_STOP_SHAKE_EVENT, {0, 999}));
    EXPECT_EQ(Kelto_Shake_System::GetNumShakes(), 0u);
    Kelto_Network::Shutdown();
}
} // namespace
