/*
 * Tests the actor camera's tuning, floor and boom rules, modes, fields of view and console
 * commands. Most tests replace the camera's world with a double that supplies the followed actor,
 * sweep results and frame time, so that a single Update has a result that can be worked out by
 * hand. The order is shared: blueprints are added before a camera is constructed, the actor and
 * frame time are set, the mode is chosen, and Update then moves the camera. The last fixture drops
 * the double and runs the camera on real client actors, guns and the local player.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "project/talmor/game/independent/camera/talmor_actor_camera.h"
#include "project/talmor/game/independent/core/talmor_game_core.h"
#include "project/talmor/game/independent/network/talmor_player.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/inventory/groups/talmor_inventorygroup_weapons.h"
#include "project/talmor/game/independent/inventory/items/weapons/talmor_inventoryweapon_rangedweapon.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_system.h"
#include "tests/kelto/independent/network/kelto_network_test_support.h"
#include "tests/kelto/independent/entity/physicalobject/kelto_physicalobject_attachment_doubles.h"
#include "tests/kelto/independent/interface/kelto_console_testsupport.h"
#include "tests/support/kelto_test_asserts.h"

// Reads the tuning and state that the camera keeps to itself.
class Talmor_Actor_Camera_TestAccess
{
public:
    // Keeps a reference, so the camera must outlive the accessor; values are read live rather than
    // copied at construction.
    explicit Talmor_Actor_Camera_TestAccess(Talmor_Actor_Camera& rx) : c(rx) {}
    Kelto_Vector_3 PivotStanding() const { return c.m_xPivotStanding; }
    Kelto_Vector_3 AimCrouching() const { return c.m_xCameraOffsetAimCrouching; }
    Kelto_Vector_3 AimEmerging() const { return c.m_xCameraOffsetAimEmerging; }
    Kelto_Vector_3 AimStanding() const { return c.m_xCameraOffsetAimStanding; }
    Kelto_Vector_3 AimCrouchMoving() const { return c.m_xCameraOffsetAimCrouchMoving; }
    Kelto_Vector_3 AimProne() const { return c.m_xCameraOffsetAimProne; }
    f32 AimFOV() const { return c.m_fAimFOV; }
    f32 ScopeFOVUnzoomed() const { return c.m_fScopeFOVUnzoomed; }
    f32 ScopeFOVZoomed() const { return c.m_fScopeFOVZoomed; }
    Kelto_Vector_3 Sway() const { return Kelto_Vector_3(c.m_fSprintSwayX, c.m_fSprintSwayY, c.m_fSprintSwayZ); }
    f32 SprintFOVAmount() const { return c.m_fSprintFOVAmount; }
    f32 BaseFOV() const { return c.m_fBaseFOV; }
    // Puts the boom at a known length directly, without the smoothing that UpdateBoom would apply
    // on the way there.
    void SetBoom(f32 f) { c.m_fBoomLength = f; }
    Talmor_Actor_Camera& c;
};

namespace
{
using kelto_attachment_test::AddBlueprint;
using kelto_attachment_test::Param;
using Subject = Talmor_Actor_Camera_Subject;
// The numbers also appear as text in the console tests: "SetCameraGuid 42" means CAMERA_OTHER, and
// the expected reply names actor 41.
constexpr u32 CAMERA_ACTOR = 41;
constexpr u32 CAMERA_OTHER = 42;
// Blueprints and weapons give fields of view in degrees, while GetFOV returns radians.
constexpr f32 DEG = Kelto_Maths::DegreesToRadians;

// The actor the camera follows: stance, states, velocity and weapon data, as a test sets them.
class ActorDouble final : public Subject
{
public:
    Kelto_Vector_3 xPosition{0.0f, 0.0f, 0.0f};
    Kelto_Vector_3 xVelocity{0.0f, 0.0f, 0.0f};
    bool bCrouching = false, bProne = false, bIncapacitated = false;
    u32 uSpeedLevel = 0;
    bool bAimingThrow = false, bAimingLow = false;
    bool bHasWeapon = false;
    Weapon xWeapon;
    // Differs from the 0 that iLastIgnore starts with, so a sweep that passed no handle would be
    // noticed.
    s32 iHandle = 17;

    Kelto_Vector_3 GetPosition() const override { return xPosition; }
    Kelto_Matrix_3x3 GetOrientation() const override
    {
        Kelto_Matrix_3x3 m;
        m.SetIdentity();
        return m;
    }
    Kelto_Vector_3 GetVelocity() const override { return xVelocity; }
    bool IsCrouching() const override { return bCrouching; }
    bool IsProne() const override { return bProne; }
    // Derived from the other stance flags, so a test sets one flag and the double cannot claim two
    // stances at once.
    bool IsStanding() const override { return !bCrouching && !bProne && !bIncapacitated; }
    bool IsIncapacitated() const override { return bIncapacitated; }
    u32 GetSpeedLevel() const override { return uSpeedLevel; }
    // The cover, movement state, falling, binoculars and turret queries give fixed answers, so
    // these tests do not reach the camera's behaviour for them through this double.
    bool HasMovementState() const override { return false; }
    u32 GetMovementState(bool) const override { return 0; }
    bool IsInCover() const override { return false; }
    bool IsInCoverSide1() const override { return false; }
    bool IsInCoverSide2() const override { return false; }
    bool IsEmergingFromCover() const override { return false; }
    bool IsPlayingCoverEmergeMove() const override { return false; }
    bool IsReturningToCover() const override { return false; }
    bool IsFallingOrLanding() const override { return false; }
    bool IsAimingLowInCover() const override { return bAimingLow; }
    bool IsAimingThrow() const override { return bAimingThrow; }
    bool IsUsingBinoculars() const override { return false; }
    bool IsOnTurret() const override { return false; }
    u32 GetStateBits() const override { return 0; }
    Kelto_Vector_3 GetViewDirection() const override { return Kelto_Vector_3(0.0f, 0.0f, 1.0f); }
    // Points at the double's own member, so a test can change the weapon between frames and the
    // next call shows the change. Null stands for empty hands.
    const Weapon* GetCurrentWeapon() const override { return bHasWeapon ? &xWeapon : nullptr; }
    bool HasEmergeMove() const override { return false; }
    bool GetEmergeMoveAnchor(Kelto_Vector_3&, Kelto_Matrix_3x3&) const override { return false; }
    s32 GetPhysicsHandle() const override { return iHandle; }
    f32 GetScopeFOVFactor() const override { return 1.0f; }
};

// The physics queries and clocks: a wall cuts every sweep at a distance; a wall ahead refuses
// near-clip boxes that reach it.
class WorldDouble final : public Talmor_Actor_Camera_World
{
public:
    ActorDouble xActor;
    ActorDouble xOther;
    bool bOtherExists = false;
    // So far off that no sweep in these tests reaches it, which means no wall. The same value
    // serves for fWallAhead.
    f32 fWall = 1.0e6f;
    f32 fWallAhead = 1.0e6f;
    f32 fDt = 0.1f;
    f32 fSynced = 0.0f;
    Kelto_Vector_3 xLastSweepOrigin, xLastSweepMovement;
    // No real sweep passes a negative extent, so a value left at -1 would show that Sweep was not
    // called.
    f32 fLastRadius = -1.0f;
    s32 iLastIgnore = 0;

    Subject* FindActor(u32 uGuid) override
    {
        if (uGuid == CAMERA_ACTOR)
            return &xActor;
        // Null for an unknown guid, and for the other actor until a test lets it exist. The
        // console tests rely on this: 77 is never found.
        return uGuid == CAMERA_OTHER && bOtherExists ? &xOther : nullptr;
    }
    Kelto_Vector_3 Sweep(const Kelto_Vector_3& xOrigin, const Kelto_Vector_3& xMovement, f32 fHalfExtent,
                         s32 iIgnore) override
    {
        xLastSweepOrigin = xOrigin;
        xLastSweepMovement = xMovement;
        fLastRadius = fHalfExtent;
        iLastIgnore = iIgnore;
        const f32 fLength = xMovement.Magnitude();
        // Returns the part of the movement that is free. A movement of (0, 0, -3) with the wall at
        // 1 gives (0, 0, -1). A zero movement is not longer than the positive wall distance, so it
        // skips the division.
        return fLength > fWall ? xMovement * (fWall / fLength) : xMovement;
    }
    bool CanPlaceBox(const Kelto_Vector_3&, const Kelto_Matrix_3x3&, f32, f32, f32 fDepth) override
    {
        // A box whose depth just equals the distance to the wall is refused too.
        return fDepth < fWallAhead;
    }
    f32 GetGameFrameTime() override { return fDt; }
    f32 GetSyncedTime() override { return fSynced; }
    Kelto_Vector_3 GetEngineCameraRight() override { return Kelto_Vector_3(1.0f, 0.0f, 0.0f); }
};

WorldDouble* g_pxWorld = nullptr;
// The console source is a plain function pointer and cannot capture a fixture member, so the
// camera is handed over through this global.
Talmor_Actor_Camera* g_pxLocalCamera = nullptr;

class ActorCameraTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Starts without blueprints, so a camera shows its construction values unless the test
        // adds tuning.
        Kelto_Blueprint_System::Reset();
        g_pxWorld = &m_xWorld;
        Talmor_Actor_Camera::SetWorld(&m_xWorld);
    }
    void TearDown() override
    {
        // The camera class keeps these in static state. The callbacks are cleared so that later
        // commands cannot reach this test's camera, and the world is cleared because m_xWorld dies
        // with the fixture.
        Talmor_Actor_Camera::SetLocalCameraSource(nullptr, nullptr, nullptr);
        Talmor_Actor_Camera::SetWorld(nullptr);
        g_pxWorld = nullptr;
        g_pxLocalCamera = nullptr;
        Kelto_Blueprint_System::Shutdown();
    }
    static void AddCameraBlueprint(std::vector<Param> axParams)
    {
        // Has to run before the camera is constructed, because the constructor reads the tuning.
        AddBlueprint(Talmor_Actor_Camera::uBLUEPRINT_TYPE, Talmor_Actor_Camera::uCAMERA_BLUEPRINT, axParams);
    }
    void Frames(Talmor_Actor_Camera& rx, u32 uFrames)
    {
        // Each step uses the frame time that the world double holds at that moment, so the time
        // covered is uFrames times fDt.
        for (u32 u = 0; u < uFrames; ++u)
            rx.Update();
    }
    WorldDouble m_xWorld;
};

void ExpectNearOnCamera(const Kelto_Vector_3& a, const Kelto_Vector_3& b, const char* szWhat)
{
    EXPECT_NEAR(a.x, b.x, 1e-4f) << szWhat;
    EXPECT_NEAR(a.y, b.y, 1e-4f) << szWhat;
    EXPECT_NEAR(a.z, b.z, 1e-4f) << szWhat;
}
} // namespace

// Compares two cameras: without a blueprint the aim offsets stay zero, while with one even
// parameters that are not given take defaults. Reading a blueprint is therefore more than
// overwriting the given values.
TEST_F(ActorCameraTest, TheTuningTakesConstructionValuesWithoutABlueprintAndDefaultsFromItsNeighbours)
{
    {
        Talmor_Actor_Camera xCamera(CAMERA_ACTOR);
        const Talmor_Actor_Camera_TestAccess x(xCamera);
        ExpectNearOnCamera(x.PivotStanding(), Kelto_Vector_3(0.0f, -2.0f, 0.0f), "standing pivot");
        ExpectNearOnCamera(xCamera.GetPivot(), Kelto_Vector_3(0.0f, -2.0f, 0.0f), "first pivot");
        ExpectNearOnCamera(xCamera.GetCameraOffset(), Kelto_Vector_3(0.5f, -1.7f, -2.5f), "first camera offset");
        ExpectNearOnCamera(x.AimCrouching(), Kelto_Vector_3(0.0f, 0.0f, 0.0f), "aim crouching");
        ExpectNearOnCamera(x.AimEmerging(), Kelto_Vector_3(0.0f, 0.0f, 0.0f), "aim emerging");
        ExpectNearOnCamera(x.AimStanding(), Kelto_Vector_3(0.0f, 0.0f, 0.0f), "aim standing");
        // Left unscaled: the hundredth is taken only of values read.
        ExpectNearOnCamera(x.Sway(), Kelto_Vector_3(0.2f, 0.2f, 1.0f), "sway without a blueprint");
        EXPECT_FLOAT_EQ(x.SprintFOVAmount(), 0.5f);
        EXPECT_FLOAT_EQ(xCamera.GetFOV(), 46.7f * DEG);
    }
    // The 40 comes out as a sway z of 0.4 and the 60 as a base field of view of 60 degrees. The 2
    // becomes the crouching aim's x, and the emerging aim, which is not given, takes its negative.
    AddCameraBlueprint({Param::FloatKey(0x18F5684Eu, 2.0f), Param::FloatKey(0x00973EADu, -1.7f),
                        Param::FloatKey(0xE839150Cu, 0.0f), Param::FloatKey(0xCD3B2503u, 40.0f),
                        Param::FloatKey(0xFDBFD523u, 60.0f)});
    Talmor_Actor_Camera xCamera(CAMERA_ACTOR);
    const Talmor_Actor_Camera_TestAccess x(xCamera);
    ExpectNearOnCamera(x.AimCrouching(), Kelto_Vector_3(2.0f, -1.7f, 0.0f), "aim crouching read");
    ExpectNearOnCamera(x.AimEmerging(), Kelto_Vector_3(-2.0f, -1.7f, 0.0f), "aim emerging mirrors the crouching one");
    ExpectNearOnCamera(x.AimStanding(), Kelto_Vector_3(0.0f, -1.7f, 0.0f), "aim standing takes its parameter default");
    ExpectNearOnCamera(x.PivotStanding(), Kelto_Vector_3(0.0f, 0.0f, 0.0f), "standing pivot takes its parameter default");
    // The x and y components are not given, yet their default 0.2 is scaled to 0.002 as well,
    // because a default taken during reading goes through the same hundredth.
    ExpectNearOnCamera(x.Sway(), Kelto_Vector_3(0.002f, 0.002f, 0.4f), "sway read and scaled");
    EXPECT_FLOAT_EQ(x.SprintFOVAmount(), 0.005f);
    EXPECT_FLOAT_EQ(x.BaseFOV(), 60.0f * DEG);
    EXPECT_FLOAT_EQ(xCamera.GetFOV(), 60.0f * DEG);
}

TEST_F(ActorCameraTest, TheFloorRuleCutsTheBoomAtTheFloorLevelAndKeepsItsRadius)
{
    // The actor stands at y 0, so the floor level is -0.3 (y points down).
    const struct
    {
        const char* szCase;
        bool bProne;
        Kelto_Vector_3 xOrigin, xWanted, xExpected;
    } axCases[] = {
        // (D - O) crosses the level at 1.7 / 2.7 of its length; the short horizontal part grows to 0.7.
        {"origin above, wanted 1 below", false, {0.0f, -2.0f, 0.0f}, {0.0f, 0.7f, -0.3f},
         {0.0f, -0.3f, -0.7f}},
        {"prone keeps the short part", true, {0.0f, -2.0f, 0.0f}, {0.0f, 0.7f, -0.3f},
         {0.0f, -0.3f, -0.3f * 1.7f / 2.7f}},
        {"a long horizontal part stays", false, {0.0f, -2.0f, 0.0f}, {0.0f, 0.7f, -5.4f},
         {0.0f, -0.3f, -5.4f * 1.7f / 2.7f}},
        {"both below: only y raised", false, {0.0f, 0.5f, 0.0f}, {1.0f, 1.0f, 2.0f}, {1.0f, -0.3f, 2.0f}},
        {"above the level: untouched", false, {0.0f, -2.0f, 0.0f}, {0.5f, -1.7f, -2.5f}, {0.5f, -1.7f, -2.5f}},
    };
    Talmor_Actor_Camera xCamera(CAMERA_ACTOR);
    for (const auto& c : axCases)
    {
        m_xWorld.xActor.bProne = c.bProne;
        Kelto_Vector_3 xDirection;
        f32 fFree = 0.0f;
        // The result comes as a direction and a free length. They are checked multiplied together,
        // as the end point they describe.
        xCamera.SweepCamera(m_xWorld.xActor, c.xOrigin, c.xWanted, xDirection, fFree);
        ExpectNearOnCamera(c.xOrigin + xDirection * fFree, c.xExpected, c.szCase);
        // Even where the floor rule changes the end point, the sweep runs with the same half
        // extent.
        EXPECT_FLOAT_EQ(m_xWorld.fLastRadius, 0.1f) << c.szCase;
        EXPECT_EQ(m_xWorld.iLastIgnore, 17) << c.szCase << ": the actor's own body is left out";
    }
}

// The boom moves towards its target by the difference times rate times frame time, with rate 9
// inwards and rate 1 outwards. A wall therefore pulls the camera in quickly, and the view does not
// jump back once the wall is gone.
TEST_F(ActorCameraTest, TheBoomClosesInFastAndPullsOutSlowly)
{
    Talmor_Actor_Camera xCamera(CAMERA_ACTOR);
    Talmor_Actor_Camera_TestAccess x(xCamera);
    const Kelto_Vector_3 O(0.0f, 0.0f, 0.0f), D(0.0f, 0.0f, -3.0f), xBack(0.0f, 0.0f, -1.0f);
    // Gives fractions of 9 * 0.05 = 0.45 inwards and 0.05 outwards. From 3 towards 1 the boom
    // reaches 2.1, and from there towards 3 it reaches 2.145.
    m_xWorld.fDt = 0.05f;
    const struct
    {
        const char* szCase;
        f32 fBoomBefore, fFree, fBoomAfter;
        bool bExactlyWanted;
    } axCases[] = {
        {"a wall at 1: in at rate 9", 3.0f, 1.0f, 3.0f + (1.0f - 3.0f) * 0.45f, false},
        {"the wall gone: out at rate 1", 2.1f, 3.0f, 2.1f + (3.0f - 2.1f) * 0.05f, false},
        {"a wall farther than the boom: out at rate 1", 1.0f, 2.0f, 1.0f + (2.0f - 1.0f) * 0.05f, false},
        {"free and long enough: the wanted position", 3.0f, 3.0f, 3.0f, true},
        {"free and longer than wanted", 4.0f, 3.0f, 4.0f, true},
    };
    for (const auto& c : axCases)
    {
        // Every row starts from its own boom length, so the rows do not depend on one another.
        x.SetBoom(c.fBoomBefore);
        xCamera.UpdateBoom(O, xBack, D, c.fFree);
        EXPECT_NEAR(xCamera.GetBoomLength(), c.fBoomAfter, 1e-5f) << c.szCase;
        // With the whole way free and the boom at least that long, the wanted position is taken as
        // it is, hence the exact comparison. The boom keeps its length: 4 stays 4 although the
        // camera sits at 3.
        if (c.bExactlyWanted)
            EXPECT_EQ(xCamera.GetPosition(), D) << c.szCase;
        else
            ExpectNearOnCamera(xCamera.GetPosition(), xBack * c.fBoomAfter, c.szCase);
    }
}

// GetNearClipDistance has to refuse in three situations: outside the scope, during the transition
// into it, and with a wall too near. Each case passes through the first two before its own result
// is checked.
TEST_F(ActorCameraTest, TheNearClipDistanceIsGivenOnlyInAFreeScope)
{
    m_xWorld.xActor.bHasWeapon = true;
    m_xWorld.xActor.xWeapon.fScopeFOVZoomed = 20.0f;
    m_xWorld.xActor.xWeapon.fScopeFOVUnzoomed = 60.0f;
    const struct
    {
        const char* szCase;
        f32 fStartZoom, fWallAhead;
        bool bGiven;
        f32 fDistance;
    } axCases[] = {
        {"a wall 0.3 ahead", 0.0f, 0.3f, false, 0.0f},
        {"free, unzoomed", 0.0f, 1.0e6f, true, 0.1f},
        {"free, fully zoomed", 1.0f, 1.0e6f, true, 0.5f},
    };
    for (const auto& c : axCases)
    {
        Talmor_Actor_Camera xCamera(CAMERA_ACTOR);
        // Set before the scope is entered, since the zoom it starts with decides the distance: 0
        // gives 0.1 and 1 gives 0.5.
        m_xWorld.xActor.xWeapon.fStartZoom = c.fStartZoom;
        m_xWorld.fWallAhead = c.fWallAhead;
        m_xWorld.fWallAhead = 1.0e6f;
        f32 fDistance = -1.0f;
        EXPECT_FALSE(xCamera.GetNearClipDistance(fDistance)) << c.szCase << ": not in the scope";
        xCamera.Update();
        xCamera.SetMode(Talmor_Actor_Camera::MODE_SCOPE, true);
        EXPECT_FALSE(xCamera.GetNearClipDistance(fDistance)) << c.szCase << ": in the transition";
        // Two steps of one second are enough to finish the transition. The short step is put back
        // afterwards for the next case.
        m_xWorld.fDt = 1.0f;
        Frames(xCamera, 2);
        m_xWorld.fDt = 0.1f;
        ASSERT_FALSE(xCamera.IsInTransition()) << c.szCase;
        // The wall is placed once the scope is reached, so a refusal below comes from the box
        // query and not from the mode or the transition.
        m_xWorld.fWallAhead = c.fWallAhead;
        EXPECT_EQ(xCamera.GetNearClipDistance(fDistance), c.bGiven) << c.szCase;
        // The distance has a meaning only when the call returned true.
        if (c.bGiven)
        {
            EXPECT_NEAR(fDistance, c.fDistance, 1e-5f) << c.szCase;
        }
    }
}

namespace
{
// Adds a weapon to the camera fixture, so that the aim and scope modes have offsets and fields of
// view of their own to move to.
class ActorCameraModesTest : public ActorCameraTest
{
protected:
    void GiveWeapon(f32 fAimFOV)
    {
        ActorDouble& a = m_xWorld.xActor;
        a.bHasWeapon = true;
        a.xWeapon.fScopeFOVZoomed = 20.0f;
        a.xWeapon.fScopeFOVUnzoomed = 60.0f;
        a.xWeapon.fAimFOV = fAimFOV;
        // Every stance gets the same offset, so the expected aim position does not depend on which
        // entry the camera picks.
        for (std::optional<Kelto_Vector_3>& x : a.xWeapon.axAimOffsets)
            x = Kelto_Vector_3(0.5f, -1.7f, -1.0f);
    }
};
} // namespace

TEST_F(ActorCameraModesTest, ATransitionOfNoDurationEndsInItsFirstStepAtItsTarget)
{
    const struct
    {
        const char* szCase;
        f32 fDefaultDuration;
        bool bEnded;
    } axCases[] = {{"no duration", 0.0f, true}, {"0.18 s", 0.18f, false}};
    for (const auto& c : axCases)
    {
        // Drops the previous row's duration; the camera constructed below then reads this row's
        // value.
        Kelto_Blueprint_System::Reset();
        AddCameraBlueprint({Param::FloatKey(0x584E474Cu, c.fDefaultDuration)});
        GiveWeapon(30.0f);
        Talmor_Actor_Camera xCamera(CAMERA_ACTOR);
        // A frame in the normal mode first, so the transition starts from a camera that has
        // already been placed.
        xCamera.Update();
        xCamera.SetMode(Talmor_Actor_Camera::MODE_AIM, true);
        ASSERT_TRUE(xCamera.IsInTransition()) << c.szCase;
        xCamera.Update();
        EXPECT_EQ(!xCamera.IsInTransition(), c.bEnded) << c.szCase;
        // The longer transition is still under way after 0.1 of its 0.18 s, so there is no end
        // position to compare.
        if (!c.bEnded)
            continue;
        EXPECT_FLOAT_EQ(xCamera.GetFOV(), 30.0f * DEG) << c.szCase;
        // The aim standing pivot and the weapon's aim offset, turned by the view (the actor's facing; the
        // aim adjustment turns the orientation only after the camera is placed).
        const Kelto_Vector_3 t(0.0f, -1.7f, 0.0f);
        Kelto_Matrix_3x3 xView;
        Kelto_Matrix_3x3::FromDirection(xView, Kelto_Vector_3(0.0f, 0.0f, 1.0f));
        // The weapon's offset less the pivot is (0.5, 0, -1). That arm is turned by the view and
        // then added to the pivot, so the camera stays at the pivot's height of -1.7.
        ExpectNearOnCamera(xCamera.GetPosition(), t + (Kelto_Vector_3(0.5f, -1.7f, -1.0f) - t) * xView, c.szCase);
    }
}

TEST_F(ActorCameraModesTest, NormalAndThrowSwapOffsetsByTheFollowRateUnlessAThrowIsAimed)
{
    // Sets the throw offset's x to 1.5 against the normal 0.5, which makes the swap visible in x.
    AddCameraBlueprint({Param::FloatKey(0x776134BCu, 1.5f)});
    {
        Talmor_Actor_Camera xCamera(CAMERA_ACTOR);
        // The change is asked for with animation, yet no transition starts: between these two
        // modes the offset just follows its new target.
        xCamera.SetMode(Talmor_Actor_Camera::MODE_THROW, true);
        EXPECT_FALSE(xCamera.IsInTransition());
        EXPECT_EQ(xCamera.GetMode(), Talmor_Actor_Camera::MODE_THROW);
        xCamera.Update();
        // Half the way at rate 5 over 0.1 s.
        EXPECT_NEAR(xCamera.GetCameraOffset().x, 1.0f, 1e-5f);
        xCamera.SetMode(Talmor_Actor_Camera::MODE_NORMAL, true);
        EXPECT_FALSE(xCamera.IsInTransition());
        xCamera.Update();
        // Half the way back from 1.0 to the normal 0.5. It starts from where the throw left off,
        // not from the full throw offset of 1.5.
        EXPECT_NEAR(xCamera.GetCameraOffset().x, 0.75f, 1e-5f);
    }
    // The actor's state and not the mode number decides this, so the same call now starts a
    // transition.
    m_xWorld.xActor.bAimingThrow = true;
    Talmor_Actor_Camera xCamera(CAMERA_ACTOR);
    xCamera.SetMode(Talmor_Actor_Camera::MODE_THROW, true);
    EXPECT_TRUE(xCamera.IsInTransition()) << "an aimed throw animates";
}

TEST_F(ActorCameraModesTest, LeavingTheScopeForTheNormalModeTakesOneStep)
{
    GiveWeapon(30.0f);
    // A start zoom of 0 puts the scope at its unzoomed field of view, the 60 degrees from
    // GiveWeapon.
    m_xWorld.xActor.xWeapon.fStartZoom = 0.0f;
    Talmor_Actor_Camera xCamera(CAMERA_ACTOR);
    xCamera.SetMode(Talmor_Actor_Camera::MODE_SCOPE, true);
    m_xWorld.fDt = 1.0f;
    Frames(xCamera, 2);
    ASSERT_FALSE(xCamera.IsInTransition());
    EXPECT_FLOAT_EQ(xCamera.GetFOV(), 60.0f * DEG) << "unzoomed scope";
    xCamera.SetMode(Talmor_Actor_Camera::MODE_NORMAL, true);
    ASSERT_TRUE(xCamera.IsInTransition());
    // A timed transition would hardly have begun after 0.01 s, so ending here shows that leaving
    // the scope takes one step whatever the frame time.
    m_xWorld.fDt = 0.01f;
    xCamera.Update();
    EXPECT_FALSE(xCamera.IsInTransition());
    EXPECT_FLOAT_EQ(xCamera.GetFOV(), 46.7f * DEG);
}

// An actor with empty hands gives no scope or aim data, so both modes must settle on the camera's
// own 46.7 degrees instead of a zero or leftover value.
TEST_F(ActorCameraModesTest, WithoutAWeaponTheScopeAndAimTakeTheBaseFieldOfView)
{
    for (u32 uMode : {Talmor_Actor_Camera::MODE_SCOPE, Talmor_Actor_Camera::MODE_AIM})
    {
        Talmor_Actor_Camera xCamera(CAMERA_ACTOR);
        m_xWorld.fDt = 0.1f;
        xCamera.Update();
        xCamera.SetMode(uMode, true);
        m_xWorld.fDt = 1.0f;
        Frames(xCamera, 3);
        EXPECT_FALSE(xCamera.IsInTransition()) << uMode;
        EXPECT_NEAR(xCamera.GetFOV(), 46.7f * DEG, 1e-6f) << uMode;
        // GetZoomFOV is in degrees, unlike GetFOV above.
        EXPECT_FLOAT_EQ(xCamera.GetZoomFOV(), 46.7f) << uMode;
    }
}

// Sway strength runs from 0 at speed 5 to 100 percent at speed 9 and is clamped beyond that. Speed
// 7 is 50 percent, which pulls z back by 0.5; speeds 9 and 12 both pull it back by 1.
TEST_F(ActorCameraModesTest, TheSprintSwayGrowsFromFiveToNineSpeedUnits)
{
    // A blueprint, so the sway is a hundredth of the defaults; the running timer starts at 0.
    AddCameraBlueprint({Param::FloatKey(0xE875820Eu, 0.0f)});
    const struct
    {
        f32 fSpeed, fOffsetZ;
    } axCases[] = {
        // The standing offset's z -2.5 goes half way to the sprint offset's -1, then the sway
        // pulls it back by 0.01 per percent of strength.
        {4.0f, -2.5f},
        {5.0f, -2.5f},
        {7.0f, -1.75f - 0.5f},
        {9.0f, -1.75f - 1.0f},
        {12.0f, -1.75f - 1.0f},
    };
    // Level 3 is what the camera takes as sprinting; the velocity then decides how strong the
    // effect is.
    m_xWorld.xActor.uSpeedLevel = 3;
    for (const auto& c : axCases)
    {
        // A new camera for each speed, so the offset and the running timer start afresh and one
        // frame gives the whole result.
        Talmor_Actor_Camera xCamera(CAMERA_ACTOR);
        m_xWorld.xActor.xVelocity = Kelto_Vector_3(0.0f, 0.0f, c.fSpeed);
        xCamera.Update();
        EXPECT_NEAR(xCamera.GetCameraOffset().z, c.fOffsetZ, 1e-5f) << c.fSpeed;
        // The x goes half way from 0.5 to the sprint offset's 1. At exactly 5 the sprint offset is
        // not used yet, and no sideways sway shows in this first frame.
        EXPECT_NEAR(xCamera.GetCameraOffset().x, 0.5f + (c.fSpeed > 5.0f ? 0.25f : 0.0f), 1e-5f) << c.fSpeed;
    }
}

TEST_F(ActorCameraModesTest, TheSprintWidensTheViewAfterItsDelayAndNarrowsItAfterwards)
{
    AddCameraBlueprint({Param::FloatKey(0xE875820Eu, 0.0f)});
    const f32 fBase = 46.7f * DEG;
    // An eighth of a second is exact in binary, so four frames add up to exactly 0.5 s and the
    // edge of the delay is not blurred by rounding.
    m_xWorld.fDt = 0.125f;
    m_xWorld.xActor.uSpeedLevel = 3;
    m_xWorld.xActor.xVelocity = Kelto_Vector_3(9.0f, 0.0f, 0.0f);
    // One camera serves every row, because each row continues from the state the previous one
    // left.
    Talmor_Actor_Camera xCamera(CAMERA_ACTOR);
    const struct
    {
        u32 uFrames;
        bool bSprinting;
        f32 fOffset;
    } axSteps[] = {
        {4, true, 0.0f},      // 0.5 s: the delay has not passed
        {1, true, 0.0625f},   // then 0.5 rad over the 1 s ramp
        {7, true, 0.5f},      // full
        {3, true, 0.5f},      // and it stays
        {4, false, 0.25f},    // 0.5 per second back
        {20, false, 0.0f},    // never below nothing
        {4, true, 0.0f},      // a new sprint waits the delay again
        {1, true, 0.0625f},
    };
    for (const auto& s : axSteps)
    {
        // The velocity stays at 9 in every row, so the speed level alone starts and ends the
        // sprint.
        m_xWorld.xActor.uSpeedLevel = s.bSprinting ? 3 : 0;
        Frames(xCamera, s.uFrames);
        EXPECT_NEAR(xCamera.GetFOV() - fBase, s.fOffset, 1e-5f) << s.uFrames << (s.bSprinting ? " sprinting" : "");
    }
}

// The aim adjustment turns the view when the eye shifts sideways, but gives up on a large shift.
// With a range of 2, a shift of 1.38 is 0.69 of the range and is followed, while 1.4 is 0.7 and is
// not.
TEST_F(ActorCameraModesTest, TheAimAdjustmentKeepsTheTargetCentredUnlessTheShiftIsTooLarge)
{
    // The scope's eye moves from the standing eye to the crouching one while the zoom narrows the view;
    // the aim target lies level with the actor, so the range is the least one, 2.
    const struct
    {
        f32 fShift;
        bool bAdjusted;
    } axCases[] = {{1.38f, true}, {1.4f, false}, {-1.4f, false}, {0.0f, false}};
    for (const auto& c : axCases)
    {
        Kelto_Blueprint_System::Reset();
        // The standing eye sits at x 0.1 and the crouching eye at 0.1 plus the shift, with equal
        // height and depth, so the sideways shift is the only difference.
        AddCameraBlueprint({Param::FloatKey(0xC5F944B8u, 0.1f), Param::FloatKey(0x1FD4AEF9u, -1.7f),
                            Param::FloatKey(0x79B0193Au, 0.0f), Param::FloatKey(0x6E65217Cu, 0.1f + c.fShift),
                            Param::FloatKey(0x3C0F833Du, -1.7f), Param::FloatKey(0x09B9E4FEu, 0.0f),
                            Param::FloatKey(0xC189FBAAu, 1.0f)});
        GiveWeapon(30.0f);
        m_xWorld.xActor.xWeapon.fStartZoom = 0.0f;
        m_xWorld.xActor.xWeapon.xAimTarget = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
        m_xWorld.xActor.bCrouching = false;
        Talmor_Actor_Camera xCamera(CAMERA_ACTOR);
        xCamera.Update();
        xCamera.SetMode(Talmor_Actor_Camera::MODE_SCOPE, true);
        m_xWorld.fDt = 1.0f;
        Frames(xCamera, 3);
        ASSERT_FALSE(xCamera.IsInTransition());
        // Taken when the scope has settled, so the comparison below sees just what the crouch and
        // the zoom did.
        const f32 fBefore = xCamera.GetViewDirection().x;
        m_xWorld.fDt = 0.2f;
        // The crouch and the zoom are both requested before the next frame, so the eye moves while
        // the view narrows.
        m_xWorld.xActor.bCrouching = true;
        xCamera.SetZoom(1.0f, false);
        Frames(xCamera, 2);
        // Any turn of the view shows in x, since the target and both eyes differ sideways. The
        // threshold separates a real adjustment from rounding, and the zero shift proves that
        // zooming alone does not turn the view.
        EXPECT_EQ(Kelto_Maths::Abs(xCamera.GetViewDirection().x - fBefore) > 0.01f, c.bAdjusted) << c.fShift;
        m_xWorld.xActor.bCrouching = false;
    }
}

TEST_F(ActorCameraModesTest, ModeAndPinchMisuseIsReported)
{
    Talmor_Actor_Camera xCamera(CAMERA_ACTOR);
    {
        Kelto_TestAssertCapture xAsserts;
        // SetMode accepts the unknown number; the report comes from Update, which finds no
        // handling for it.
        xCamera.SetMode(7, false);
        xCamera.Update();
        EXPECT_TRUE(xAsserts.Has("Talmor_Actor_Camera::Update() - Unhandled Camera mode"));
        EXPECT_FALSE(xCamera.IsSnapping()) << "the snap is still used up";
    }
    // A second capture, opened after the first has ended, so the earlier report cannot satisfy the
    // check below.
    Kelto_TestAssertCapture xAsserts;
    const f32 fFOV = xCamera.GetFOV();
    xCamera.SetScopePinchFOVAngleAndTime(10.0f, -1.0f);
    EXPECT_TRUE(xAsserts.Has("Talmor_Actor_Camera::SetScopePinchFOVAngleAndTime - Scope FOV Pinch Time should be "
                             "greater than zero, check BP's"));
    // The negative time is reported and the field of view stays as it was at the call.
    EXPECT_FLOAT_EQ(xCamera.GetFOV(), fFOV);
}

namespace
{
std::vector<std::string>& CameraConsoleLines()
{
    // Static because the console calls back through a plain function pointer, which has no way to
    // carry a place for its output.
    static std::vector<std::string> s_as;
    return s_as;
}
void KeepCameraLine(const Kelto_UnicodeChar* wsz) { CameraConsoleLines().push_back(Kelto_ToUTF8(wsz)); }
Talmor_Actor_Camera* LocalCameraOfTest() { return g_pxLocalCamera; }
u32 OwnActorOfTest() { return CAMERA_ACTOR; }
// The camera class's own value for "follow the own actor" serves as the answer that there is no
// partner.
u32 NoPartner() { return Talmor_Actor_Camera::uOWN_ACTOR; }
u32 PartnerOfTest() { return CAMERA_OTHER; }

std::vector<std::string> CameraLine(const char16_t* wszLine)
{
    // Cleared first, so the returned lines belong to this command alone and an empty result means
    // that it printed nothing.
    CameraConsoleLines().clear();
    bool bResult = false;
    Kelto_CommandConsole::ExecuteLineAllAccess(wszLine, &bResult, KeepCameraLine);
    return CameraConsoleLines();
}
} // namespace

// The same command ends differently depending on the partner callback. Asking for the remote
// camera without a partner brings a camera on 42 back to 41, and a guid that finds no actor leaves
// it on 41. The command without an argument then reports whether the camera follows someone else.
TEST_F(ActorCameraModesTest, TheRemoteCameraCommandsFollowThePartnerOrReturnToTheOwnActor)
{
    // The factory must be in place before Initialise, and the camera's commands are registered
    // once the console is up.
    Kelto_CommandConsole::SetIOFactory(Kelto_TestConsoleIO::Create);
    Kelto_CommandConsole::Initialise();
    Talmor_Actor_Camera::RegisterConsoleItems();
    // Lets the world find 42, without which neither the partner cases nor the explicit guid could
    // move the camera there.
    m_xWorld.bOtherExists = true;
    Talmor_Actor_Camera xCamera(CAMERA_ACTOR);
    const struct
    {
        u32 (*pfnPartner)();
        u32 uStart;
        const char16_t* wszLine;
        u32 uAfter;
        const char* szQuery;
    } axCases[] = {
        {&NoPartner, CAMERA_OTHER, u"Player.UseRemoteCamera 1", CAMERA_ACTOR, "Remote camera is OFF"},
        {&PartnerOfTest, CAMERA_ACTOR, u"Player.UseRemoteCamera 1", CAMERA_OTHER, "Remote camera is ON"},
        {&PartnerOfTest, CAMERA_OTHER, u"Player.UseRemoteCamera 0", CAMERA_ACTOR, "Remote camera is OFF"},
        {&NoPartner, CAMERA_ACTOR, u"Player.SetCameraGuid 42", CAMERA_OTHER, "Remote camera is ON"},
        {&NoPartner, CAMERA_ACTOR, u"Player.SetCameraGuid 77", CAMERA_ACTOR, "Remote camera is OFF"},
    };
    g_pxLocalCamera = &xCamera;
    for (const auto& c : axCases)
    {
        Talmor_Actor_Camera::SetLocalCameraSource(&LocalCameraOfTest, &OwnActorOfTest, c.pfnPartner);
        // Every row starts from its own owner, so that a command which did nothing would be caught
        // where the start and the expected owner differ.
        xCamera.SetCameraOwner(c.uStart, false);
        ASSERT_EQ(xCamera.GetActorGuid(), c.uStart);
        CameraLine(c.wszLine);
        EXPECT_EQ(xCamera.GetActorGuid(), c.uAfter) << Kelto_ToUTF8(c.wszLine);
        EXPECT_EQ(CameraLine(u"Player.UseRemoteCamera"), std::vector<std::string>{c.szQuery});
    }
    // The last row left the camera on its own actor, hence 41.
    EXPECT_EQ(CameraLine(u"Player.SetCameraGuid"), std::vector<std::string>{"Local player camera following actor 41"});
    EXPECT_EQ(CameraLine(u"help Player.SetCameraGuid"), std::vector<std::string>{"Set the local player camera owner"});
    // With no local camera, nothing answers and nothing changes.
    g_pxLocalCamera = nullptr;
    EXPECT_TRUE(CameraLine(u"Player.SetCameraGuid").empty());
    CameraLine(u"Player.UseRemoteCamera 1");
    EXPECT_EQ(xCamera.GetActorGuid(), CAMERA_ACTOR);
    // The console is closed while its factory is still set; the factory is dropped afterwards so
    // the next test can install its own.
    Kelto_CommandConsole::Shutdown();
    Kelto_CommandConsole::SetIOFactory(nullptr);
}

namespace
{
// The game's own world, which finds the client actors.
class ActorCameraGameWorldTest : public kelto_network_test::NetworkFixture
{
protected:
    void SetUp() override
    {
        NetworkFixture::SetUp();
        Kelto_Physics_System::Initialise();
        // Null selects the game's own world, which World() then returns.
        Talmor_Actor_Camera::SetWorld(nullptr);
    }
    void TearDown() override
    {
        // The network fixture is torn down while physics is still running.
        NetworkFixture::TearDown();
        Kelto_Physics_System::Shutdown();
    }
    static Talmor_ClientEntity_Actor* MakeActor(u32 uGuid)
    {
        // The guid reaches the new entity through the entity system and not through the
        // constructor, so it has to be set directly before the new.
        Kelto_Entity_System::SetPendingCreationGuid(uGuid);
        return new Talmor_ClientEntity_Actor(Talmor_ClientEntity_Actor::CLASS_ID);
    }
    static void Free(Talmor_ClientEntity_Actor* pxActor)
    {
        // The shutdown must come before the delete; after both, the world no longer finds the
        // guid.
        pxActor->PreDestructionShutdown();
        delete pxActor;
    }
};
} // namespace

TEST_F(ActorCameraGameWorldTest, TheGameWorldSeesAClientActorsStanceMovementAndAim)
{
    Talmor_Actor_Camera_World& rxWorld = Talmor_Actor_Camera::World();
    EXPECT_EQ(rxWorld.FindActor(20950), nullptr);
    Talmor_ClientEntity_Actor* pxA = MakeActor(20950);
    Talmor_ClientEntity_Actor* pxB = MakeActor(20951);
    // The views are fetched before the actors are changed, so the checks below prove that a view
    // reads its actor live instead of keeping a copy from the lookup.
    const Subject* pxSeenA = rxWorld.FindActor(20950);
    const Subject* pxSeenB = rxWorld.FindActor(20951);
    ASSERT_NE(pxSeenA, nullptr);
    ASSERT_NE(pxSeenB, nullptr);

    pxA->ChangeStance(TALMOR_ACTORSTANCE_CROUCHING, true);
    pxA->SetMoveSpeed(3);
    pxA->SetMovementState(TALMOR_MOVEMENTSTATE_EMERGE_2);
    pxA->SetAimingThrow(true);
    pxA->SetAimingLowInCover(true);
    // Both views are held at once and each keeps its own actor.
    EXPECT_TRUE(pxSeenA->IsCrouching());
    EXPECT_TRUE(pxSeenB->IsStanding());
    EXPECT_EQ(pxSeenA->GetSpeedLevel(), 3u);
    EXPECT_EQ(pxSeenB->GetSpeedLevel(), 0u);
    EXPECT_TRUE(pxSeenA->HasMovementState());
    EXPECT_TRUE(pxSeenA->IsEmergingFromCover());
    EXPECT_EQ(pxSeenA->GetMovementState(true), 5u);
    EXPECT_FALSE(pxSeenB->HasMovementState());
    EXPECT_FALSE(pxSeenB->IsEmergingFromCover());
    EXPECT_TRUE(pxSeenA->IsAimingThrow());
    EXPECT_TRUE(pxSeenA->IsAimingLowInCover());
    EXPECT_FALSE(pxSeenB->IsAimingThrow());
    EXPECT_FALSE(pxSeenB->IsAimingLowInCover());
    EXPECT_FALSE(pxSeenA->IsReturningToCover());
    EXPECT_FALSE(pxSeenA->IsFallingOrLanding());

    Free(pxA);
    // Freeing one actor removes just that one from the lookup. The view pxSeenA is not touched
    // after this point.
    EXPECT_EQ(rxWorld.FindActor(20950), nullptr);
    EXPECT_NE(rxWorld.FindActor(20951), nullptr);
    Free(pxB);
}

TEST_F(ActorCameraGameWorldTest, ACameraOnAClientActorTakesItsPlaceBehindIt)
{
    Talmor_ClientEntity_Actor* pxActor = MakeActor(20952);
    Talmor_Actor_Camera xCamera(20952);
    // The position from construction, for comparison: the first Update has to move the camera more
    // than 0.5 away, since the distance passed below is squared.
    const Kelto_Vector_3 xMade = xCamera.GetPosition();
    xCamera.Update();
    // A camera that finds no actor stays where it was made.
    EXPECT_FALSE(xCamera.GetPosition().IsWithinDistanceSquared(xMade, 0.25f));
    EXPECT_FALSE(xCamera.IsSnapping());
    Free(pxActor);
}

// The camera takes from the gun in the actor's hands only what its blueprint gives: here a standing aim offset
// and a zoomed scope field of view. A gun whose blueprint gives none leaves the camera as it is without a gun.
TEST_F(ActorCameraGameWorldTest, AGunChangesOnlyTheCameraDataItsBlueprintGives)
{
    typedef Talmor_InventoryWeapon_RangedWeapon W;
    const u32 PLAIN = 0x5B000031, SCOPED = 0x5B000032;
    const Kelto_Vector_3 xGunStanding(0.4f, -1.5f, -0.8f);
    // The gun class keeps settings in static state, so they are reset before the blueprints are
    // added and again at the end for the tests that follow.
    W::ResetSharedSettings();
    const Param xType{0x51DDE356, 'i', 0, 1, 0.0f};
    // Both guns share the xType parameter, so the camera values are the only difference between
    // their blueprints.
    AddBlueprint(W::uWEAPON_BLUEPRINT_TYPE, PLAIN, {xType});
    AddBlueprint(W::uWEAPON_BLUEPRINT_TYPE, SCOPED,
                 {xType, Param::FloatKey(Kelto_GetHashID("Camera.Scope.FieldOfView.Zoomed"), 20.0f),
                  Param::FloatKey(Kelto_GetHashID("Camera.Aim.Offset.Standing.X"), xGunStanding.x),
                  Param::FloatKey(Kelto_GetHashID("Camera.Aim.Offset.Standing.Y"), xGunStanding.y),
                  Param::FloatKey(Kelto_GetHashID("Camera.Aim.Offset.Standing.Z"), xGunStanding.z)});
    // The camera's own aim offsets, so that a gun that kept them can be told from one that zeroed them.
    AddBlueprint(Talmor_Actor_Camera::uBLUEPRINT_TYPE, Talmor_Actor_Camera::uCAMERA_BLUEPRINT,
                 {Param::FloatKey(0x18F5684Eu, 2.0f), Param::FloatKey(0x01F3BF26u, 1.0f)});
    Talmor_ClientEntity_Actor* pxActor = MakeActor(20953);
    // The system and the group are created only where the actor lacks them, so the test does not
    // depend on what the actor's constructor sets up.
    if (!pxActor->GetInventorySystem())
        pxActor->CreateInventorySystem();
    Talmor_Inventory_System* pxSystem = pxActor->GetInventorySystem();
    ASSERT_NE(pxSystem, nullptr);
    Talmor_Inventory_Group* pxGroup = pxSystem->GetGroup(Talmor_Inventory_System::uGROUP_WEAPON);
    if (!pxGroup)
        pxGroup = new Talmor_InventoryGroup_Weapons(pxSystem, Talmor_Inventory_System::uGROUP_WEAPON);
    ASSERT_NE(W::Create(pxGroup, PLAIN), nullptr);
    ASSERT_NE(W::Create(pxGroup, SCOPED), nullptr);

    struct Seen
    {
        Kelto_Vector_3 xCrouching, xEmerging, xCrouchMoving, xStanding, xProne;
        f32 fAim, fUnzoomed, fZoomed;
    };
    // Selects a gun, or none for 0, and reads what a new camera takes from it in aim mode. The
    // camera is made anew each time, so no value can linger from the previous gun, and the
    // readings are returned as copies because the camera dies with the call.
    auto Look = [pxGroup](u32 uGun) {
        if (uGun)
        {
            // EXPECT and not ASSERT, since a fatal assertion needs a function that returns void
            // and this lambda returns a Seen.
            EXPECT_TRUE(pxGroup->SetCurrentItem(uGun, true, false, false)) << std::hex << uGun;
        }
        Talmor_Actor_Camera xCamera(20953);
        xCamera.Update();
        xCamera.SetMode(Talmor_Actor_Camera::MODE_AIM, false);
        xCamera.Update();
        const Talmor_Actor_Camera_TestAccess x(xCamera);
        return Seen{x.AimCrouching(), x.AimEmerging(), x.AimCrouchMoving(), x.AimStanding(),
                    x.AimProne(),     x.AimFOV(),      x.ScopeFOVUnzoomed(), x.ScopeFOVZoomed()};
    };
    // Has to come before any gun is selected, because it is the baseline that both guns are
    // compared with.
    const Seen xBare = Look(0);
    ASSERT_EQ(Talmor_Actor_Camera::World().FindActor(20953)->GetCurrentWeapon(), nullptr);
    // The 2 here and the 1 below come from the camera blueprint, the other components from
    // defaults. Being nonzero, they would expose a gun that overwrites an offset it does not give.
    ExpectNearOnCamera(xBare.xCrouching, Kelto_Vector_3(2.0f, -1.7f, 0.0f), "the camera's crouching aim");
    ExpectNearOnCamera(xBare.xStanding, Kelto_Vector_3(1.0f, -1.7f, 0.0f), "the camera's standing aim");
    EXPECT_FLOAT_EQ(xBare.fZoomed, 46.7f);

    const struct
    {
        const char* szCase;
        u32 uGun;
        Kelto_Vector_3 xStanding;
        f32 fZoomed;
    } axCases[] = {
        {"a gun that gives nothing", PLAIN, xBare.xStanding, xBare.fZoomed},
        {"a gun with a standing aim and a zoomed scope", SCOPED, xGunStanding, 20.0f},
    };
    for (const auto& c : axCases)
    {
        const Seen xSeen = Look(c.uGun);
        // Fetched again after each selection, so it describes the gun now in hand.
        const Subject::Weapon* pxWeapon = Talmor_Actor_Camera::World().FindActor(20953)->GetCurrentWeapon();
        ASSERT_NE(pxWeapon, nullptr) << c.szCase;
        EXPECT_TRUE(pxWeapon->bIsGun) << c.szCase;
        // An absent value is kept apart from a zero one: the optional stays empty when the
        // blueprint says nothing.
        EXPECT_FALSE(pxWeapon->fStartZoom.has_value()) << c.szCase;
        ExpectNearOnCamera(xSeen.xStanding, c.xStanding, c.szCase);
        EXPECT_FLOAT_EQ(xSeen.fZoomed, c.fZoomed) << c.szCase;
        // The rest must equal the bare-handed readings for both guns, so a gun that gives one
        // stance must not disturb the others.
        ExpectNearOnCamera(xSeen.xCrouching, xBare.xCrouching, c.szCase);
        ExpectNearOnCamera(xSeen.xEmerging, xBare.xEmerging, c.szCase);
        ExpectNearOnCamera(xSeen.xCrouchMoving, xBare.xCrouchMoving, c.szCase);
        ExpectNearOnCamera(xSeen.xProne, xBare.xProne, c.szCase);
        EXPECT_FLOAT_EQ(xSeen.fAim, xBare.fAim) << c.szCase;
        EXPECT_FLOAT_EQ(xSeen.fUnzoomed, xBare.fUnzoomed) << c.szCase;
    }
    Free(pxActor);
    W::ResetSharedSettings();
    Kelto_Blueprint_System::Reset();
}

// On a client the console commands reach the camera of the local player's actor without any set-up.
TEST_F(ActorCameraGameWorldTest, TheCameraCommandsReachTheLocalPlayersActorsCamera)
{
    Kelto_CommandConsole::SetIOFactory(Kelto_TestConsoleIO::Create);
    Kelto_CommandConsole::Initialise();
    Talmor_Actor_Camera::RegisterConsoleItems();
    Talmor_Player* pxPlayer = new Talmor_Player();
    Talmor_Game_Core::SetPlayer(pxPlayer);
    // No actor yet: nothing answers.
    EXPECT_TRUE(CameraLine(u"Player.SetCameraGuid").empty());
    EXPECT_TRUE(CameraLine(u"Player.UseRemoteCamera").empty());

    Talmor_ClientEntity_Actor* pxOwn = MakeActor(20953);
    // The flag is set before PostCreateInitialise, after which the actor is expected to own a
    // camera.
    pxOwn->SetActorFlag(Talmor_ClientEntity_Actor::FLAG_LOCAL_PLAYER, true);
    pxOwn->PostCreateInitialise();
    ASSERT_NE(pxOwn->GetCamera(), nullptr);
    // Joins the player to the actor; from here on the commands can find the camera by way of the
    // player.
    pxPlayer->SetActorGuid(20953);
    Talmor_ClientEntity_Actor* pxOther = MakeActor(20954);
    EXPECT_EQ(CameraLine(u"Player.SetCameraGuid"), std::vector<std::string>{"Local player camera following actor 20953"});
    EXPECT_EQ(CameraLine(u"Player.UseRemoteCamera"), std::vector<std::string>{"Remote camera is OFF"});
    CameraLine(u"Player.SetCameraGuid 20954");
    // The camera still belongs to the first actor and merely follows the second, so it is read
    // through pxOwn.
    EXPECT_EQ(pxOwn->GetCamera()->GetActorGuid(), 20954u);
    EXPECT_EQ(CameraLine(u"Player.UseRemoteCamera"), std::vector<std::string>{"Remote camera is ON"});
    // No co-op partner: the camera goes back to the own actor.
    CameraLine(u"Player.UseRemoteCamera 1");
    EXPECT_EQ(pxOwn->GetCamera()->GetActorGuid(), 20953u);
    EXPECT_EQ(CameraLine(u"Player.UseRemoteCamera"), std::vector<std::string>{"Remote camera is OFF"});

    // The followed actor and the camera's owner go first. The player is then taken out of the game
    // core before it is deleted, so the core does not keep a dangling pointer.
    Free(pxOther);
    Free(pxOwn);
    Talmor_Game_Core::SetPlayer(nullptr);
    delete pxPlayer;
    Kelto_CommandConsole::Shutdown();
    Kelto_CommandConsole::SetIOFactory(nullptr);
}
