/*
 * Drives Talmor_BulletCam_Phase through a bare subclass and checks its timing, blueprint
 * parameters, factory, path clipping and angle wrapping. The fixture resets the blueprint system
 * and installs a fake world before a test body runs, so blueprints and walls are built inside the
 * tests. A test registers a blueprint, hands it to Initialise, calls Start where time matters,
 * then steps Update and reads the getters. The clipping test instead changes the fake world's
 * solid predicate between calls and watches how the returned piece of path moves.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "project/talmor/game/independent/camera/talmor_bulletcam_phase.h"
#include "project/talmor/game/independent/camera/talmor_bulletcam_world.h"
#include "tests/kelto/independent/entity/physicalobject/kelto_physicalobject_attachment_doubles.h"
#include "tests/support/kelto_test_asserts.h"

namespace
{
using kelto_attachment_test::AddBlueprint;
using kelto_attachment_test::Param;

u32 PhaseParam(const char* sz) { return Kelto_GetHashID(sz); }

// The least a phase kind adds: its hash and its own blueprint.
class PlainPhase final : public Talmor_BulletCam_Phase
{
public:
    // Serves both as the key the factory test registers and as the value GetClassHashID returns,
    // so a created object can be traced back to this class. It must differ from the unregistered
    // hash used in that test.
    static constexpr u32 uCLASS = 0x7E57F00Du;
    PlainPhase() : Talmor_BulletCam_Phase(nullptr) {}
    u32 GetClassHashID() const override { return uCLASS; }
    // The second and third blueprints are ignored, which is why the tests can pass nullptr for
    // them.
    void Initialise(const Kelto_Blueprint* pxStart, const Kelto_Blueprint*, const Kelto_Blueprint*) override
    {
        InitialiseFromBlueprint(pxStart);
    }
    void GetCameraState(Kelto_Vector_3&, Kelto_Vector_3&, Kelto_Matrix_3x3&) override {}
};

// Hashes are kept distinct within a test; the fixture's reset lets the next test start again from
// 1.
const Kelto_Blueprint* PhaseBlueprint(u32 uHash, const std::vector<Param>& axParams)
{
    return AddBlueprint(Talmor_BulletCam_Phase::uBLUEPRINT_TYPE, uHash, axParams);
}

// Open ground with walls a test puts in: sight lines and probes count their calls.
class ClearanceWorld final : public Talmor_BulletCam_World
{
public:
    // Tests replace this predicate to place walls, and sight lines, sweeps and probe placement all
    // consult it, so the three answers agree.
    std::function<bool(const Kelto_Vector_3&)> fnSolid = [](const Kelto_Vector_3&) { return false; };
    // Nothing resets these counters, so exact counts are checked right after the first clipping
    // call.
    u32 uSightLines = 0, uSweeps = 0;
    // Judges the viewing position alone: the target and the space between are not sampled. A wall
    // therefore blocks sight just from points inside it.
    bool IsSightClear(const Kelto_Vector_3& xFrom, const Kelto_Vector_3&, f32, u32) override
    {
        ++uSightLines;
        return !fnSolid(xFrom);
    }
    s32 GetIgnoreHandle(u32) override { return -1; }
    // Moves in steps of 0.01 until the probe meets something solid.
    f32 SweepDistance(const Kelto_Vector_3& xFrom, const Kelto_Vector_3& xMovement, f32, s32, bool) override
    {
        ++uSweeps;
        const f32 fLength = xMovement.Magnitude();
        // A movement of zero length never enters the loop, so the division by fLength is not
        // reached and 0 is returned. If the starting point is itself solid, f is 0 and the Max
        // turns -0.01 into 0.
        for (f32 f = 0.0f; f < fLength; f += 0.01f)
            if (fnSolid(xFrom + xMovement * (f / fLength)))
                return Kelto_Maths::Max(0.0f, f - 0.01f);
        return fLength;
    }
    bool CanPlaceProbe(const Kelto_Vector_3& x, f32, s32) override { return !fnSolid(x); }
};

class BulletCamPhaseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Kelto_Blueprint_System::Reset();
        Talmor_BulletCam_World::Set(&m_xWorld);
    }
    // The world pointer is cleared here because m_xWorld is a fixture member and is destroyed
    // after TearDown; otherwise the pointer would dangle.
    void TearDown() override
    {
        Talmor_BulletCam_World::Set(nullptr);
        Kelto_Blueprint_System::Shutdown();
    }
    ClearanceWorld m_xWorld;
};
} // namespace

// A step past the end stops at the duration and hands back what is left; a phase of no
// duration hands back all of it, and is not valid.
TEST_F(BulletCamPhaseTest, UpdateEndsAtTheDurationAndHandsBackTheRest)
{
    PlainPhase x;
    x.Initialise(PhaseBlueprint(1, {Param::FloatKey(PhaseParam("Duration"), 1.0f)}), nullptr, nullptr);
    x.Start();
    // Update takes the step by reference and leaves in it the time it did not use: 0.75 fits
    // within the duration of 1, so 0 remains.
    f32 fDt = 0.75f;
    EXPECT_TRUE(x.Update(fDt));
    EXPECT_EQ(fDt, 0.0f);
    // 0.75 + 0.5 = 1.25, which is 0.25 past the end; the time stops at exactly 1.
    fDt = 0.5f;
    EXPECT_FALSE(x.Update(fDt));
    EXPECT_FLOAT_EQ(fDt, 0.25f);
    EXPECT_EQ(x.GetTime(), 1.0f);
    // Validity here survives the phase having run out.
    EXPECT_TRUE(x.IsValid(nullptr, 0, 0, false));
    PlainPhase xNone;
    xNone.Initialise(PhaseBlueprint(2, {}), nullptr, nullptr);
    xNone.Start();
    fDt = 0.3f;
    EXPECT_FALSE(xNone.Update(fDt));
    EXPECT_FLOAT_EQ(fDt, 0.3f);
    EXPECT_FALSE(xNone.IsValid(nullptr, 0, 0, false)) << "\"Duration\" missing";
}

// The parameters every phase reads: angles in degrees, the clear fraction clamped, the field of
// view blended over the phase; a missing blueprint is reported and changes nothing.
TEST_F(BulletCamPhaseTest, TheBlueprintParametersEveryPhaseReads)
{
    PlainPhase xDefault;
    xDefault.Initialise(PhaseBlueprint(1, {}), nullptr, nullptr);
    // With no field of view in the blueprint, the default is about 46.7 degrees, given in radians.
    EXPECT_NEAR(xDefault.GetFieldOfView(), 0.8150688f, 1e-6f);
    EXPECT_EQ(xDefault.GetMinClearFraction(), 1.0f);
    const struct
    {
        // Zero and negative fractions are raised to 0.00001, so the stored value stays above zero,
        // and anything over 1 comes down to 1.
        f32 fGiven, fStored;
    } axClear[] = {{0.0f, 0.00001f}, {-3.0f, 0.00001f}, {0.4f, 0.4f}, {2.0f, 1.0f}};
    u32 uHash = 10;
    for (const auto& c : axClear)
    {
        PlainPhase x;
        x.Initialise(PhaseBlueprint(uHash++, {Param::FloatKey(Talmor_BulletCam_Phase::uPARAM_MIN_CLEAR_FRACTION, c.fGiven)}),
                     nullptr, nullptr);
        EXPECT_FLOAT_EQ(x.GetMinClearFraction(), c.fStored) << c.fGiven;
    }
    PlainPhase x;
    x.Initialise(PhaseBlueprint(3, {Param::FloatKey(PhaseParam("Duration"), 2.0f),
                                    Param::FloatKey(PhaseParam("Camera.FieldOfView.Initial"), 30.0f),
                                    Param::FloatKey(PhaseParam("Camera.FieldOfView.Final"), 60.0f),
                                    Param::FloatKey(PhaseParam("Bullet.SpinRate"), 180.0f),
                                    Param::FloatKey(PhaseParam("TimeScale"), 0.1f)}),
                 nullptr, nullptr);
    x.Start();
    EXPECT_NEAR(x.GetFieldOfView(), 30.0f * Kelto_Maths::DegreesToRadians, 1e-6f);
    // Half of the 2 second duration, so the view is midway between 30 and 60 degrees.
    f32 fDt = 1.0f;
    x.Update(fDt);
    EXPECT_NEAR(x.GetFieldOfView(), 45.0f * Kelto_Maths::DegreesToRadians, 1e-6f);
    // Overshoots the remaining second by 4; the blend must hold at the final angle and not run
    // beyond 60.
    fDt = 5.0f;
    x.Update(fDt);
    EXPECT_NEAR(x.GetFieldOfView(), 60.0f * Kelto_Maths::DegreesToRadians, 1e-6f);
    EXPECT_NEAR(x.GetBulletSpinRate(), Kelto_Maths::Pi, 1e-5f);
    EXPECT_FLOAT_EQ(x.GetTimeScale(), 0.1f);
    Kelto_TestAssertCapture xAsserts;
    // The duration of 2 set earlier must still be there afterwards, showing that the early exit
    // leaves old values alone.
    x.InitialiseFromBlueprint(nullptr);
    EXPECT_TRUE(xAsserts.Has("Shouldn't need to create a phase of a type whose main blueprint doesn't exist."));
    EXPECT_FLOAT_EQ(x.GetDuration(), 2.0f);
}

// "Type" 0 or absent makes no phase and says nothing; an unregistered kind is reported.
TEST_F(BulletCamPhaseTest, ThePhaseFactoryCreatesTheKindTheBlueprintNames)
{
    // Being static, the registration happens once even if the test is repeated in the same
    // process. It has to precede the successful creation below.
    static Kelto_ClassFactory_Registrar<Talmor_BulletCam_Phase, PlainPhase> s_xCreator(
        PlainPhase::uCLASS, &Talmor_BulletCam_PhaseFactory::Get);
    Talmor_BulletCam_Phase* px = nullptr;
    {
        // This capture has its own scope so that its count of zero covers the silent cases and not
        // the report provoked next.
        Kelto_TestAssertCapture xAsserts;
        EXPECT_FALSE(Talmor_BulletCam_PhaseFactory::CreatePhaseFromBlueprint(nullptr, px));
        EXPECT_FALSE(Talmor_BulletCam_PhaseFactory::CreatePhaseFromBlueprint(PhaseBlueprint(1, {}), px));
        EXPECT_FALSE(Talmor_BulletCam_PhaseFactory::CreatePhaseFromBlueprint(
            PhaseBlueprint(2, {Param::HashKey(PhaseParam("Type"), 0)}), px));
        EXPECT_EQ(px, nullptr);
        EXPECT_EQ(xAsserts.Count(), 0u) << xAsserts.Text();
    }
    {
        Kelto_TestAssertCapture xAsserts;
        EXPECT_FALSE(Talmor_BulletCam_PhaseFactory::CreatePhaseFromBlueprint(
            PhaseBlueprint(3, {Param::HashKey(PhaseParam("Type"), 0x0BADBEEFu)}), px));
        EXPECT_TRUE(xAsserts.Has("Failed to create class with hash-ID of 0BADBEEF - has it been registered?"));
    }
    ASSERT_TRUE(Talmor_BulletCam_PhaseFactory::CreatePhaseFromBlueprint(
        PhaseBlueprint(4, {Param::HashKey(PhaseParam("Type"), PlainPhase::uCLASS)}), px));
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(px->GetClassHashID(), PlainPhase::uCLASS);
    // The clone is a second object and is destroyed separately from the original.
    Talmor_BulletCam_Phase* pxCopy = px->Clone();
    ASSERT_NE(pxCopy, nullptr);
    Talmor_BulletCam_PhaseFactory::Destroy(pxCopy);
    Talmor_BulletCam_PhaseFactory::Destroy(px);
    // Destroy takes the pointer by reference and nulls it.
    EXPECT_EQ(px, nullptr);
}

// A path of no length needs only the two sight lines; a path whose start is blocked gives the
// piece at its far end, and one that is blocked too much gives none.
TEST_F(BulletCamPhaseTest, TheClearanceTestKeepsTheLongestPieceThatSeesTheTarget)
{
    PlainPhase x;
    x.Initialise(PhaseBlueprint(1, {Param::FloatKey(Talmor_BulletCam_Phase::uPARAM_MIN_CLEAR_FRACTION, 0.5f)}),
                 nullptr, nullptr);
    const Kelto_Vector_3 xTarget(0.0f, 0.0f, 10.0f);
    Kelto_Vector_3 xFrom, xTo;
    const Kelto_Vector_3 a(-5.0f, 0.0f, 0.0f), b(5.0f, 0.0f, 0.0f);
    EXPECT_TRUE(x.ClipCameraPathToClearance(a, a, xTarget, 999, xFrom, xTo));
    EXPECT_EQ(m_xWorld.uSightLines, 2u);
    EXPECT_EQ(m_xWorld.uSweeps, 0u);
    // A wall over the first 3 metres of the path.
    m_xWorld.fnSolid = [](const Kelto_Vector_3& p) { return p.x < -2.0f && std::fabs(p.z) < 0.5f; };
    // The wall takes 3 of the 10 metres, leaving 7, a fraction of 0.7 against the required 0.5.
    // The near end comes from a sweep in steps of 0.01, hence the tolerance of 0.05.
    ASSERT_TRUE(x.ClipCameraPathToClearance(a, b, xTarget, 999, xFrom, xTo));
    EXPECT_EQ(xTo, b);
    EXPECT_NEAR(xFrom.x, -2.0f, 0.05f) << "the piece runs from the far end up to the wall";
    // Blocked over more than half: too little is left.
    m_xWorld.fnSolid = [](const Kelto_Vector_3& p) { return p.x < 1.0f && p.x > -1.0f && std::fabs(p.z) < 0.5f; };
    // The wall between -1 and 1 splits the path into two clear pieces of 4 metres. The pieces are
    // not added together: the longer is 0.4 of the path, below 0.5.
    EXPECT_FALSE(x.ClipCameraPathToClearance(a, b, xTarget, 999, xFrom, xTo));
    m_xWorld.fnSolid = [](const Kelto_Vector_3&) { return false; };
    ASSERT_TRUE(x.ClipCameraPathToClearance(a, b, xTarget, 999, xFrom, xTo));
    EXPECT_EQ(xFrom, a);
    EXPECT_EQ(xTo, b);
}

// The range is half open: -Pi is kept while Pi itself maps to -Pi. Inputs several turns out are
// brought back too, as 7 Pi less four turns of 2 Pi gives -Pi.
TEST(BulletCamPhaseAngles, WrapAngleKeepsToMinusPiUpToPi)
{
    const f32 fPi = Kelto_Maths::Pi;
    const struct
    {
        f32 fIn, fOut;
    } axCases[] = {{fPi, -fPi}, {-fPi, -fPi}, {0.5f, 0.5f}, {1.5f * fPi, -0.5f * fPi}, {-1.5f * fPi, 0.5f * fPi},
                   {7.0f * fPi, -fPi}};
    for (const auto& c : axCases)
        EXPECT_NEAR(Talmor_BulletCam_Phase::WrapAngle(c.fIn), c.fOut, 1e-5f) << c.fIn;
}
