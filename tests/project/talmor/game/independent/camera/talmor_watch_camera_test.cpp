/*
 * Drives the spectator camera frame by frame and checks whom it follows, which viewpoint it stands
 * at, what a tracking viewpoint looks at and how the kill view moves through its stages. The first
 * fixture installs one in-memory match as the world of both camera classes, so a test changes
 * actors, viewpoints, buttons or frame time and calls Update to see the result. The second sets
 * both worlds to null and builds real entities, a listen server and a player, so the game's own
 * world answers instead. In both, the world is set before a camera is made.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "project/talmor/game/independent/actor/talmor_actor_inputhandler.h"
#include "project/talmor/game/independent/camera/talmor_watch_camera.h"
#include "project/talmor/game/independent/core/talmor_game_core.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo_stats.h"
#include "project/talmor/game/independent/entity/viewpoint/talmor_viewpoint.h"
#include "project/talmor/game/independent/multiplayer/talmor_multiplayer_game.h"
#include "project/talmor/game/independent/network/talmor_player.h"
#include "project/talmor/game/independent/network/talmor_player_actorlinks.h"
#include "tests/kelto/independent/animation/kelto_animation_services_test_support.h"
#include "tests/kelto/independent/entity/physicalobject/kelto_physicalobject_attachment_doubles.h"
#include "tests/kelto/independent/network/kelto_network_test_support.h"
#include "tests/support/kelto_test_asserts.h"

namespace
{
using WatchEntry = Talmor_Spectator_Camera_World::PlayerEntry;
using Viewpoint = Talmor_Spectator_Camera_World::ViewpointEntry;
// GUID of the local player's actor. The cameras on the in-memory match are made with it and
// LocalPlayerControls compares against it, so an actor added under another number is somebody
// else's.
constexpr u32 OWN = 30;

// One actor the follow step may show: its place, and whether it lives.
struct SpectatedActor final : public Talmor_Actor_Camera_Subject
{
    u32 uGuid = 0;
    u32 uTeam = 1;
    bool bActive = true, bDead = false, bRagdoll = false, bExists = true;
    Kelto_Vector_3 xPosition{0.0f, 0.0f, 0.0f};

    Kelto_Vector_3 GetPosition() const override { return xPosition; }
    Kelto_Matrix_3x3 GetOrientation() const override { return Kelto_Matrix_3x3(1, 0, 0, 0, 1, 0, 0, 0, 1); }
    Kelto_Vector_3 GetVelocity() const override { return Kelto_Vector_3(0.0f, 0.0f, 0.0f); }
    bool IsCrouching() const override { return false; }
    bool IsProne() const override { return false; }
    bool IsStanding() const override { return true; }
    bool IsIncapacitated() const override { return false; }
    u32 GetSpeedLevel() const override { return 0; }
    bool HasMovementState() const override { return false; }
    u32 GetMovementState(bool) const override { return 0; }
    bool IsInCover() const override { return false; }
    bool IsInCoverSide1() const override { return false; }
    bool IsInCoverSide2() const override { return false; }
    bool IsEmergingFromCover() const override { return false; }
    bool IsPlayingCoverEmergeMove() const override { return false; }
    bool IsReturningToCover() const override { return false; }
    bool IsFallingOrLanding() const override { return false; }
    bool IsAimingLowInCover() const override { return false; }
    bool IsAimingThrow() const override { return false; }
    bool IsUsingBinoculars() const override { return false; }
    bool IsOnTurret() const override { return false; }
    u32 GetStateBits() const override { return 0; }
    Kelto_Vector_3 GetViewDirection() const override { return Kelto_Vector_3(0.0f, 0.0f, 1.0f); }
    const Weapon* GetCurrentWeapon() const override { return nullptr; }
    bool HasEmergeMove() const override { return false; }
    bool GetEmergeMoveAnchor(Kelto_Vector_3&, Kelto_Matrix_3x3&) const override { return false; }
    s32 GetPhysicsHandle() const override { return -1; }
    f32 GetScopeFOVFactor() const override { return 1.0f; }
};

// The match as the spectator sees it: player infos in list order, the local player's controls and
// the level's viewpoints; also the actor camera's world, so the followed actor can be framed.
class SpectatorMatchDouble final : public Talmor_Spectator_Camera_World, public Talmor_Actor_Camera_World
{
public:
    // Held by value in list order. Adding an actor can move the whole vector, so a pointer from
    // Find or FindActor is good only until the next AddActor; the tests change actors by index,
    // where 0 is the local player's.
    std::vector<SpectatedActor> axActors;
    std::vector<Viewpoint> axViewpoints;
    u32 uLocalTeam = 1;
    bool bNext = false, bPrevious = false;
    // Counts calls of GetPlayerInfo, not frames. Set to 0 before an Update, it tells how many list
    // entries that one frame read.
    u32 uFramesAsked = 0;

    SpectatedActor* Find(u32 uGuid)
    {
        for (SpectatedActor& x : axActors)
            if (x.uGuid == uGuid && x.bExists)
                return &x;
        return nullptr;
    }
    u32 GetPlayerInfoCount() override { return static_cast<u32>(axActors.size()); }
    // The index is not checked: u must be below GetPlayerInfoCount, and with an empty list no
    // index is valid.
    WatchEntry GetPlayerInfo(u32 u) override
    {
        ++uFramesAsked;
        return WatchEntry{axActors[u].uGuid, axActors[u].uTeam};
    }
    u32 GetLocalTeam() override { return uLocalTeam; }
    // Counts dead team-mates and the local player's own entry too. With 30 alive and 62 dead on
    // team 1 the answer is 2, although there is nobody to follow.
    u32 CountPlayersInTeam(u32 uTeam) override
    {
        u32 uCount = 0;
        for (const SpectatedActor& x : axActors)
            uCount += x.uTeam == uTeam ? 1u : 0u;
        return uCount;
    }
    bool LocalPlayerControls(u32 uGuid) override { return uGuid == OWN; }
    f32 GetControlValue(u32 uControl) override
    {
        if (uControl == Talmor_Spectator_Camera::CONTROL_NEXT)
            return bNext ? 1.0f : 0.0f;
        return uControl == Talmor_Spectator_Camera::CONTROL_PREVIOUS && bPrevious ? 1.0f : 0.0f;
    }
    bool CanRequestRespawn() override { return false; }
    void RequestRespawn() override {}
    bool ActorExists(u32 uGuid) override { return Find(uGuid) != nullptr; }
    // The flag queries answer false for an unknown GUID, so a vanished actor reads as neither
    // active nor dead nor a ragdoll; ActorExists is what tells it apart.
    bool IsActorActive(u32 uGuid) override { return Find(uGuid) && Find(uGuid)->bActive; }
    bool IsActorDead(u32 uGuid) override { return Find(uGuid) && Find(uGuid)->bDead; }
    bool IsRagdollActive(u32 uGuid) override { return Find(uGuid) && Find(uGuid)->bRagdoll; }
    u32 GetViewpointCount() override { return static_cast<u32>(axViewpoints.size()); }
    Viewpoint GetViewpoint(u32 u) override { return axViewpoints[u]; }
    bool FindViewpoint(u32 uGuid, Viewpoint& rx) override
    {
        for (const Viewpoint& x : axViewpoints)
            if (x.uGuid == uGuid)
            {
                rx = x;
                return true;
            }
        return false;
    }

    u32 ResolveKiller(u32 uAttacker) override { return uAttacker; }
    // Up is negative y, so the node lies 1.7 above the actor's position: an actor placed at y =
    // 1.7 has its node at y = 0. The node id is ignored, and rx stays untouched for an unknown
    // actor.
    bool GetNodePosition(u32 uGuid, u32, Kelto_Vector_3& rx) override
    {
        const SpectatedActor* px = Find(uGuid);
        if (px)
            rx = px->xPosition + Kelto_Vector_3(0.0f, -1.7f, 0.0f);
        return px != nullptr;
    }
    // Hidden actors are never named by a line of sight.
    std::vector<u32> auHidden;
    // The two end points play no part: a target is visible unless its GUID is in auHidden, so a
    // test can hide an actor without building any geometry.
    bool LineOfSightNames(const Kelto_Vector_3&, const Kelto_Vector_3&, u32, u32 uTarget) override
    {
        for (u32 u : auHidden)
            if (u == uTarget)
                return false;
        return true;
    }
    void GetEngineFieldsOfView(f32& rfHorizontal, f32& rfVertical) override
    {
        rfHorizontal = rfVertical = Kelto_Maths::HalfPi;
    }

    Talmor_Actor_Camera_Subject* FindActor(u32 uGuid) override { return Find(uGuid); }
    // Grants the whole movement, as if nothing stood in the way, so the camera's final place
    // depends on the actors and not on collisions.
    Kelto_Vector_3 Sweep(const Kelto_Vector_3&, const Kelto_Vector_3& xMovement, f32, s32) override
    {
        return xMovement;
    }
    bool CanPlaceBox(const Kelto_Vector_3&, const Kelto_Matrix_3x3&, f32, f32, f32) override { return true; }
    // Seconds that pass in one Update. Tests that count frames choose 0.5 or 0.125, which a float
    // holds exactly, so a sum such as 16 x 0.125 = 2 carries no rounding error.
    f32 GetGameFrameTime() override { return fDt; }
    f32 fDt = 0.1f;
    f32 GetSyncedTime() override { return 0.0f; }
    Kelto_Vector_3 GetEngineCameraRight() override { return Kelto_Vector_3(1.0f, 0.0f, 0.0f); }
};

class SpectatorCameraTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Starts without blueprints left from another test; the tests of the kill camera add the
        // one they use.
        Kelto_Blueprint_System::Reset();
        Talmor_Actor_Camera::SetWorld(&m_xMatch);
        Talmor_Spectator_Camera::SetSpectatorWorld(&m_xMatch);
    }
    void TearDown() override
    {
        // Both worlds were set to the address of m_xMatch, which dies with the fixture, so they
        // are cleared before that address goes stale.
        Talmor_Spectator_Camera::SetSpectatorWorld(nullptr);
        Talmor_Actor_Camera::SetWorld(nullptr);
        Kelto_Blueprint_System::Shutdown();
    }
    void AddActor(u32 uGuid, u32 uTeam, bool bDead = false, f32 fX = 0.0f)
    {
        SpectatedActor x;
        x.uGuid = uGuid;
        x.uTeam = uTeam;
        x.bDead = bDead;
        x.xPosition = Kelto_Vector_3(fX, 0.0f, 0.0f);
        m_xMatch.axActors.push_back(x);
    }
    // One frame with the buttons held as given; the followed actor after it.
    u32 Press(Talmor_Spectator_Camera& rx, bool bNext, bool bPrevious)
    {
        // No frame with the buttons up comes between two calls, so a button given in successive
        // calls takes one step per call.
        m_xMatch.bNext = bNext;
        m_xMatch.bPrevious = bPrevious;
        rx.Update();
        m_xMatch.bNext = m_xMatch.bPrevious = false;
        return rx.GetSpectatedGuid();
    }
    SpectatorMatchDouble m_xMatch;
};
} // namespace

// Suitable here are 51, 54 and 55: 30 is the player's own actor, 52 an enemy and 53 dead. The walk
// is therefore a ring of three inside a list of six, and each row of the table starts from the
// actor the row before left followed.
TEST_F(SpectatorCameraTest, TheFollowStepWalksTheTeamMatesInListOrder)
{
    // The local player's own actor (dead), a team-mate, an enemy, a dead team-mate, two team-mates.
    AddActor(OWN, 1, true);
    // The x values tell the mates apart by position. The steps end on 51 at x = 10, so the
    // camera's x has to lie between 10 and 11; beside 54 at 20 or 55 at 30 the check would fail.
    AddActor(51, 1, false, 10.0f);
    AddActor(52, 2);
    AddActor(53, 1, true);
    AddActor(54, 1, false, 20.0f);
    AddActor(55, 1, false, 30.0f);
    Talmor_Spectator_Camera xCamera(OWN);
    xCamera.SetSpectatorMode(Talmor_Spectator_Camera::SPECTATE_FOLLOW);
    const struct
    {
        bool bNext, bPrevious;
        u32 uFollowed;
    } axSteps[] = {
        {false, false, 51}, // the first suitable entry
        {false, false, 51}, // kept without a button
        {true, false, 54},  // past the enemy and the dead team-mate
        {true, false, 55},
        {true, false, 51},  // round to the first
        {false, true, 55},  // previous from the first: the last suitable of the list
        {false, true, 54},
        {false, true, 51},  // past the dead one and the enemy, never the own actor
    };
    for (const auto& s : axSteps)
        EXPECT_EQ(Press(xCamera, s.bNext, s.bPrevious), s.uFollowed) << s.bNext << s.bPrevious;
    // The followed actor is framed: the camera sits behind it.
    EXPECT_NEAR(xCamera.GetPosition().x, 10.5f, 0.5f);
    EXPECT_EQ(xCamera.GetActorGuid(), OWN) << "the camera's own actor is restored";
}

TEST_F(SpectatorCameraTest, AWalkThatFindsNobodyEndsTheStep)
{
    const struct
    {
        const char* szCase;
        // With only dead mates the team still counts two players, so the team's size alone cannot
        // tell the walk that there is nobody to show.
        bool bOnlyDeadMates;
    } axCases[] = {{"a team of one", false}, {"only dead team-mates", true}};
    for (const auto& c : axCases)
    {
        m_xMatch.axActors.clear();
        // The player's own actor is alive here, unlike in the other follow tests, and still may
        // not be chosen.
        AddActor(OWN, 1);
        AddActor(61, 2);
        if (c.bOnlyDeadMates)
            AddActor(62, 1, true);
        Talmor_Spectator_Camera xCamera(OWN);
        xCamera.SetSpectatorMode(Talmor_Spectator_Camera::SPECTATE_FOLLOW);
        const Kelto_Vector_3 xBefore = xCamera.GetPosition();
        for (int i = 0; i < 3; ++i)
        {
            // Cleared per frame, so the limit below holds for one Update. The lists have two and
            // three entries, which leaves room for several reads of each but not for a walk that
            // keeps circling.
            m_xMatch.uFramesAsked = 0;
            EXPECT_EQ(Press(xCamera, i > 0, false), Talmor_Actor_Camera::uOWN_ACTOR) << c.szCase;
            EXPECT_LT(m_xMatch.uFramesAsked, 20u) << c.szCase << ": the walk went round more than once";
        }
        EXPECT_EQ(xCamera.GetPosition(), xBefore) << c.szCase << ": the camera did not move";
    }
}

// Death alone does not end the following; the ragdoll does, and the frame that drops the actor
// chooses nobody. The four frames read 71, 71, none, 72.
TEST_F(SpectatorCameraTest, AFollowedActorThatIsGoneOrARagdollIsDropped)
{
    AddActor(OWN, 1, true);
    AddActor(71, 1);
    AddActor(72, 1);
    Talmor_Spectator_Camera xCamera(OWN);
    xCamera.SetSpectatorMode(Talmor_Spectator_Camera::SPECTATE_FOLLOW);
    EXPECT_EQ(Press(xCamera, false, false), 71u);
    // Index 1 is 71, since the player's own actor was added first.
    m_xMatch.axActors[1].bDead = true;
    EXPECT_EQ(Press(xCamera, false, false), 71u) << "dead but not yet a ragdoll: kept";
    m_xMatch.axActors[1].bRagdoll = true;
    EXPECT_EQ(Press(xCamera, false, false), Talmor_Actor_Camera::uOWN_ACTOR);
    EXPECT_EQ(Press(xCamera, false, false), 72u) << "a new choice the next frame";
}

// The walk is a ring of 81 and 83 with the inactive 82 between them: next from 83 goes round to
// 81, and previous from 81 goes back to 83.
TEST_F(SpectatorCameraTest, TheViewpointsAreWalkedAndTheCameraSnapsToThem)
{
    Viewpoint a, b, c;
    a.uGuid = 81, a.bActive = true, a.xPosition = Kelto_Vector_3(1.0f, -5.0f, 0.0f);
    b.uGuid = 82, b.bActive = false;
    c.uGuid = 83, c.bActive = true, c.xPosition = Kelto_Vector_3(3.0f, -5.0f, 0.0f);
    // A quarter turn about y. The x of its third column is 1 in size where an unturned matrix has
    // 0, so the later check fails if the camera takes the position but not the orientation.
    c.xOrientation = Kelto_Matrix_3x3(0, 0, -1, 0, 1, 0, 1, 0, 0);
    m_xMatch.axViewpoints = {a, b, c};
    Talmor_Spectator_Camera xCamera(OWN);
    EXPECT_EQ(Press(xCamera, false, false), 81u) << "the first update starts the viewpoints";
    EXPECT_EQ(xCamera.GetSpectatorMode(), Talmor_Spectator_Camera::SPECTATE_VIEWPOINTS);
    EXPECT_EQ(xCamera.GetPosition(), a.xPosition);
    EXPECT_EQ(Press(xCamera, true, false), 83u) << "the inactive viewpoint is passed";
    EXPECT_EQ(xCamera.GetPosition(), c.xPosition);
    EXPECT_NEAR(xCamera.GetOrientation().GetColumn2().x, c.xOrientation.GetColumn2().x, 1e-5f);
    EXPECT_EQ(Press(xCamera, true, false), 81u);
    EXPECT_EQ(Press(xCamera, false, true), 83u);
    // Replaces the level's list while the camera stands at 83. That entry is gone and 82 is
    // inactive, so there is nowhere to move to and the camera keeps its place.
    m_xMatch.axViewpoints = {b};
    const Kelto_Vector_3 xBefore = xCamera.GetPosition();
    EXPECT_EQ(Press(xCamera, true, false), Talmor_Actor_Camera::uOWN_ACTOR) << "nothing active: the walk ends";
    EXPECT_EQ(xCamera.GetPosition(), xBefore);
}

// A tracking viewpoint looks at the nearest player it sees in view, keeps a target it loses sight of
// for 2 s and then takes the nearest one it sees.
TEST_F(SpectatorCameraTest, ATrackingViewpointTurnsToTheNearestPlayerItSees)
{
    AddActor(OWN, 1, true);
    AddActor(31, 1, false);
    AddActor(32, 1, false);
    AddActor(33, 1, false);
    // The viewpoint at the origin looks along +z; 33 is nearest but behind it.
    m_xMatch.axActors[1].xPosition = Kelto_Vector_3(0.0f, 1.7f, 10.0f);
    // The y of 1.7 cancels the node's offset, which puts the nodes level with the viewpoint. Their
    // distances from it are 10 for 31, about 5.1 for 32 and 2 for 33.
    m_xMatch.axActors[2].xPosition = Kelto_Vector_3(1.0f, 1.7f, 5.0f);
    m_xMatch.axActors[3].xPosition = Kelto_Vector_3(0.0f, 1.7f, -2.0f);
    Viewpoint v;
    v.uGuid = 81, v.bActive = true, v.bTracking = true;
    m_xMatch.axViewpoints = {v};
    m_xMatch.fDt = 0.5f;
    Talmor_Spectator_Camera xCamera(OWN);
    Press(xCamera, false, false);
    EXPECT_EQ(xCamera.GetTargetGuid(), 32u) << "the nearest in view; the one behind is not";
    const Kelto_Vector_3 xForward = xCamera.GetOrientation().GetColumn2();
    // The node of 32 is at (1, 0, 5), at a distance of sqrt(26), so the unit direction to it has x
    // = 1 / 5.099, about 0.196. The first frame must already reach it, with no gradual turn.
    EXPECT_NEAR(xForward.x, 1.0f / std::sqrt(26.0f), 1e-4f) << "turned towards it at once";
    m_xMatch.auHidden = {32};
    // These four frames and one more below still keep 32; the sixth drops it and picks 31 in the
    // same Update. With steps of 0.5 s the unseen time goes from 2 s to 2.5 s there, so reaching
    // the limit exactly is not enough.
    for (int i = 0; i < 4; ++i)
        Press(xCamera, false, false);
    Press(xCamera, false, false);
    EXPECT_EQ(xCamera.GetTargetGuid(), 32u) << "2 s unseen is not over 2 s";
    Press(xCamera, false, false);
    EXPECT_EQ(xCamera.GetTargetGuid(), 31u) << "dropped; the nearest one seen is chosen";
    // Moves 31 behind the viewpoint. Leaving the view drops a target in the very next frame,
    // without the 2 s granted to a hidden one; 32 is still hidden and 33 still behind, so nobody
    // replaces it.
    m_xMatch.axActors[1].xPosition = Kelto_Vector_3(0.0f, 1.7f, -10.0f);
    Press(xCamera, false, false);
    EXPECT_EQ(xCamera.GetTargetGuid(), Talmor_Actor_Camera::uOWN_ACTOR) << "out of view: dropped, nobody else seen";
}

// Looking steeply down at the body, the death view swings the camera's boom with the look; a
// level look, or a body gone to ragdoll, leaves the camera where it is.
TEST_F(SpectatorCameraTest, ASteepDeathViewSwingsTheBoomUnlessTheBodyIsARagdoll)
{
    kelto_attachment_test::AddBlueprint(Talmor_Actor_Camera::uBLUEPRINT_TYPE, 0xF647AE99u, {});
    AddActor(OWN, 1, true);
    // The body's node is at (0, -1.7, 0). From (0, -5, 0) the camera looks 3.3 straight down at
    // it; from (0, -1.7, -5) it looks along +z at the same height.
    const struct
    {
        const char* szCase;
        Kelto_Vector_3 xStart;
        bool bRagdoll;
        bool bMoves;
    } axCases[] = {
        {"above the body", {0.0f, -5.0f, 0.0f}, false, true},
        {"above a ragdoll", {0.0f, -5.0f, 0.0f}, true, false},
        {"level with the body", {0.0f, -1.7f, -5.0f}, false, false},
    };
    for (const auto& c : axCases)
    {
        m_xMatch.axActors[0].bRagdoll = c.bRagdoll;
        Talmor_Spectator_Camera xCamera(OWN);
        xCamera.SetPosition(c.xStart);
        // 91 is not in the list, which does not matter: one frame of 0.1 s stays well inside the 2
        // s death view, which looks at the player's own body.
        xCamera.StartKillCamera(91, 0);
        xCamera.Update();
        EXPECT_EQ(xCamera.GetPosition() != c.xStart, c.bMoves) << c.szCase;
    }
}

TEST_F(SpectatorCameraTest, AnUnknownModeIsReported)
{
    Talmor_Spectator_Camera xCamera(OWN);
    // The setter takes 9 as it is, and the value is still there after the Update. The capture
    // starts after the setter, so the report has to come from Update.
    xCamera.SetSpectatorMode(9);
    Kelto_TestAssertCapture xAsserts;
    xCamera.Update();
    EXPECT_TRUE(xAsserts.Has("Unknow Spectator Camera Mode"));
    EXPECT_EQ(xCamera.GetSpectatorMode(), 9u);
}

// Stage 0 is the death view, 2 the killer view and 3 the free look. A killer takes the camera
// through 0, 2 and 3; a suicide goes from 0 straight to 3, so the second loop does not run for it.
TEST_F(SpectatorCameraTest, TheKillCameraShowsTheDeathThenTheKillerUnlessItWasASuicide)
{
    // An empty kill-camera blueprint: the default 2 s death view and killer view, a 50 degree zoom past 5 m.
    kelto_attachment_test::AddBlueprint(Talmor_Actor_Camera::uBLUEPRINT_TYPE, 0xF647AE99u, {});
    AddActor(OWN, 1, true);
    AddActor(91, 2, false, 10.0f);
    m_xMatch.fDt = 0.125f;
    const struct
    {
        const char* szCase;
        u32 uKiller;
        u32 uStageAfterDeathView;
    } axCases[] = {{"a killer 10 m away", 91, 2}, {"a suicide", OWN, 3}};
    for (const auto& c : axCases)
    {
        Talmor_Spectator_Camera xCamera(OWN);
        xCamera.StartKillCamera(c.uKiller, 0);
        EXPECT_EQ(xCamera.GetSpectatorMode(), Talmor_Spectator_Camera::SPECTATE_KILLCAM) << c.szCase;
        const f32 fBase = xCamera.GetFOV();
        u32 uFrames = 0;
        // The bound of 100 frames turns a stage that never ends into a failed check instead of a
        // hang. uFrames runs on through the killer view, so both loops share the bound.
        while (xCamera.GetKillCamStage() == 0 && uFrames < 100)
        {
            xCamera.Update();
            ++uFrames;
        }
        EXPECT_EQ(uFrames, 17u) << c.szCase << ": 2 s of death view in frames of 0.125 s, then the one that ends it";
        EXPECT_EQ(xCamera.GetKillCamStage(), c.uStageAfterDeathView) << c.szCase;
        // The killer view never zooms: 2 s of it are gone only as it ends.
        while (xCamera.GetKillCamStage() == 2 && uFrames < 100)
        {
            xCamera.Update();
            ++uFrames;
            EXPECT_FLOAT_EQ(xCamera.GetFOV(), fBase) << c.szCase << " frame " << uFrames;
        }
        EXPECT_EQ(xCamera.GetKillCamStage(), 3u) << c.szCase << ": free look at last";
        EXPECT_EQ(xCamera.GetTargetGuid(), Talmor_Actor_Camera::uOWN_ACTOR) << c.szCase;
    }
    Talmor_Spectator_Camera xStarted(OWN);
    xStarted.SetSpectatorMode(Talmor_Spectator_Camera::SPECTATE_FOLLOW);
    xStarted.StartKillCamera(91, 0);
    EXPECT_EQ(xStarted.GetSpectatorMode(), Talmor_Spectator_Camera::SPECTATE_FOLLOW) << "only before it has started";
    Talmor_Spectator_Camera xUnknown(OWN);
    xUnknown.StartKillCamera(91, 7);
    Kelto_TestAssertCapture xAsserts;
    xUnknown.Update();
    EXPECT_TRUE(xAsserts.Has("Unknow Spectator Camera Mode in Update()"));
}

namespace
{
// The game's own spectator world over a real match: the local player with his player info, team-mates'
// and enemies' player infos with their client actors, and the level's client viewpoints.
class SpectatorGameWorldTest : public kelto_network_test::NetworkFixture
{
protected:
    // GUIDs of actors and of player infos are kept apart, because an info names its actor through
    // the puppet GUID. The local player's info has no constant here: it uses the GUID of
    // m_pxPlayer.
    static constexpr u32 OWN_ACTOR = 20970, MATE = 20971, ENEMY = 20972, ENEMY_INFO = 20975, MATE_INFO = 20976;
    static constexpr u32 VIEW_NODE = 0xE5A85D03u;

    void SetUp() override
    {
        NetworkFixture::SetUp();
        Kelto_Physics_System::Initialise();
        Talmor_PlayerInfo_Stats::DestroyAll();
        Talmor_Multiplayer_Game::Initialise();
        // Null selects the game's own worlds, which is why the tests can dereference
        // SpectatorWorld() afterwards.
        Talmor_Actor_Camera::SetWorld(nullptr);
        Talmor_Spectator_Camera::SetSpectatorWorld(nullptr);
        // A listen server, so that the local player has a GUID of his own.
        ASSERT_TRUE(StartServer(true, 1));
        m_pxPlayer = new Talmor_Player();
        Talmor_Game_Core::SetPlayer(m_pxPlayer);
        Kelto_TestMarkerSkin("TestSpectatorWorld_body", 3, {{VIEW_NODE, Kelto_Vector_3(0.0f, -1.7f, 0.0f)}});
    }
    void TearDown() override
    {
        // Actors go first, each shut down before its delete. The player leaves the game core
        // before it is deleted, the remaining entities go before the stats that the player infos
        // were built on, and the systems close in the reverse order of SetUp.
        for (Talmor_ClientEntity_Actor* px : m_apxActors)
        {
            px->PreDestructionShutdown();
            delete px;
        }
        Talmor_Game_Core::SetPlayer(nullptr);
        delete m_pxPlayer;
        Kelto_Entity_System::DestroyAllEntities();
        Kelto_Entity_System::ResetRecentlyDestroyed();
        Talmor_PlayerInfo_Stats::DestroyAll();
        Talmor_Multiplayer_Game::Shutdown();
        Kelto_Physics_System::Shutdown();
        NetworkFixture::TearDown();
    }
    // uGuid is the info's own GUID and uPuppet that of the actor it controls. The fixture keeps no
    // pointer to the info, unlike the actors, and leaves it to DestroyAllEntities in TearDown.
    static void MakeInfo(u32 uGuid, s32 iTeam, u32 uPuppet)
    {
        Talmor_PlayerInfo_Stats* pxStats = Talmor_PlayerInfo_Stats::FindOrCreate(uGuid);
        Talmor_ClientEntity_PlayerInfo* pxInfo =
            new Talmor_ClientEntity_PlayerInfo(TALMOR_ENTITYCLASS_PLAYERINFO, uGuid, *pxStats);
        pxStats->SetTeam(iTeam);
        // The controller's own record of the puppet: making the actors into players is not what is tested.
        pxInfo->Kelto_ClientEntity_ActorController::SetPuppetGuid(uPuppet);
    }
    // A living actor at the origin, with the node the camera looks at 1.7 above its feet.
    Talmor_ClientEntity_Actor* MakeActor(u32 uGuid, bool bLocal = false)
    {
        // The constructor takes the class id alone, so the GUID has to be left with the entity
        // system just before it.
        Kelto_Entity_System::SetPendingCreationGuid(uGuid);
        Talmor_ClientEntity_Actor* px = new Talmor_ClientEntity_Actor(Talmor_ClientEntity_Actor::CLASS_ID);
        px->SetHealth(100.0f, 1.0f);
        px->GetSkinInstance().SetAnimation(new Kelto_Animation(Kelto_GetHashID("TestSpectatorWorld_body")));
        px->PlaceSkinInstance();
        if (bLocal)
            px->SetActorFlag(Talmor_ClientEntity_Actor::FLAG_LOCAL_PLAYER, true);
        m_apxActors.push_back(px);
        return px;
    }

    Talmor_Player* m_pxPlayer = nullptr;
    std::vector<Talmor_ClientEntity_Actor*> m_apxActors;
};
} // namespace

TEST_F(SpectatorGameWorldTest, TheWorldAnswersFromTheMatchsPlayerInfosActorsAndThePlayer)
{
    Talmor_Spectator_Camera_World& rxWorld = *Talmor_Spectator_Camera::SpectatorWorld();
    EXPECT_EQ(rxWorld.GetLocalTeam(), 4u) << "no player info yet: the team without players";
    {
        Kelto_TestAssertCapture xAsserts;
        EXPECT_EQ(rxWorld.CountPlayersInTeam(4), 0u);
        EXPECT_EQ(xAsserts.Count(), 0u) << "the team without players is not a fault";
    }
    MakeActor(OWN_ACTOR, true)->SetHealth(0.0f, 2.0f);
    MakeActor(MATE);
    MakeActor(ENEMY);
    // This info is filed under the player's own GUID, which is how GetLocalTeam gets from 4, the
    // answer without an info, to 1.
    MakeInfo(m_pxPlayer->GetGuid(), 1, OWN_ACTOR);
    MakeInfo(ENEMY_INFO, 0, ENEMY);
    MakeInfo(MATE_INFO, 1, MATE);
    m_pxPlayer->SetActorGuid(OWN_ACTOR);

    ASSERT_EQ(rxWorld.GetPlayerInfoCount(), 3u);
    u32 uTeamOne = 0;
    for (u32 u = 0; u < 3; ++u)
    {
        const Talmor_Spectator_Camera_World::PlayerEntry x = rxWorld.GetPlayerInfo(u);
        EXPECT_EQ(x.uTeam, x.uActorGuid == ENEMY ? 0u : 1u) << x.uActorGuid;
        uTeamOne += x.uTeam == 1 ? 1u : 0u;
    }
    EXPECT_EQ(uTeamOne, 2u);
    EXPECT_EQ(rxWorld.GetLocalTeam(), 1u);
    EXPECT_EQ(rxWorld.CountPlayersInTeam(1), 2u);

    // The player controls his own actor and any other this machine controls, not a team-mate's.
    MakeActor(20973, true);
    EXPECT_TRUE(rxWorld.LocalPlayerControls(OWN_ACTOR));
    EXPECT_TRUE(rxWorld.LocalPlayerControls(20973));
    EXPECT_FALSE(rxWorld.LocalPlayerControls(MATE));

    EXPECT_TRUE(rxWorld.CanRequestRespawn()) << "the countdown is over and the player info allows an actor";
    m_pxPlayer->SetRespawnTimer(1.0f);
    EXPECT_FALSE(rxWorld.CanRequestRespawn());
    m_pxPlayer->SetRespawnTimer(0.0f);
    rxWorld.RequestRespawn();
    EXPECT_TRUE(m_pxPlayer->IsRespawnRequested());

    EXPECT_TRUE(rxWorld.IsActorDead(OWN_ACTOR));
    EXPECT_FALSE(rxWorld.IsActorDead(MATE));
    EXPECT_TRUE(rxWorld.IsActorActive(MATE));
    EXPECT_FALSE(rxWorld.IsRagdollActive(MATE));
    EXPECT_FALSE(rxWorld.ActorExists(20974));
    Kelto_Vector_3 xNode;
    ASSERT_TRUE(rxWorld.GetNodePosition(MATE, VIEW_NODE, xNode));
    EXPECT_NEAR((xNode - Kelto_Vector_3(0.0f, -1.7f, 0.0f)).Magnitude(), 0.0f, 1e-4f);
    EXPECT_FALSE(rxWorld.GetNodePosition(20974, VIEW_NODE, xNode));
    EXPECT_EQ(rxWorld.ResolveKiller(ENEMY), ENEMY) << "an actor is its own killer";
    EXPECT_EQ(rxWorld.ResolveKiller(20974), 20974u) << "neither an actor nor a projectile";

    // The dead player's spectator camera follows the living team-mate, past himself and the enemy.
    Talmor_Spectator_Camera xCamera(OWN_ACTOR);
    // MATE is the one suitable entry: the own actor is dead and the player's, ENEMY is on team 0,
    // and 20973 has no player info to be listed by.
    xCamera.SetSpectatorMode(Talmor_Spectator_Camera::SPECTATE_FOLLOW);
    const Kelto_Vector_3 xMade = xCamera.GetPosition();
    xCamera.Update();
    EXPECT_EQ(xCamera.GetSpectatedGuid(), MATE);
    EXPECT_NE(xCamera.GetPosition(), xMade) << "placed behind the mate";
}

TEST_F(SpectatorGameWorldTest, TheViewpointsThatTheLevelSwitchedOffArePassed)
{
    // The viewpoints are not in m_apxActors, so the test deletes them itself at the end. The one
    // switched off is made first, so merely taking the first one made would not pass.
    Talmor_ClientEntity_ViewPoint* pxOff = new Talmor_ClientEntity_ViewPoint(20980);
    Talmor_ClientEntity_ViewPoint* pxOn = new Talmor_ClientEntity_ViewPoint(20981);
    pxOff->SetActive(false);
    pxOn->m_xPosition = Kelto_Vector_3(3.0f, -4.0f, 5.0f);
    pxOn->m_bTrackTarget = true;
    Talmor_Spectator_Camera_World& rxWorld = *Talmor_Spectator_Camera::SpectatorWorld();
    ASSERT_EQ(rxWorld.GetViewpointCount(), 2u);
    Talmor_Spectator_Camera_World::ViewpointEntry x;
    ASSERT_TRUE(rxWorld.FindViewpoint(20981, x));
    EXPECT_TRUE(x.bActive);
    EXPECT_TRUE(x.bTracking);
    ASSERT_TRUE(rxWorld.FindViewpoint(20980, x));
    EXPECT_FALSE(x.bActive);
    EXPECT_FALSE(rxWorld.FindViewpoint(20982, x));

    // bNext stands for a second Update, not for a button: none is pressed, so the second round
    // shows that the viewpoint is held. OWN_ACTOR is a bare GUID here, with no actor behind it.
    for (const bool bNext : {false, true})
    {
        Talmor_Spectator_Camera xCamera(OWN_ACTOR);
        xCamera.Update();
        if (bNext)
            xCamera.Update();
        EXPECT_EQ(xCamera.GetSpectatedGuid(), 20981u) << bNext;
        EXPECT_EQ(xCamera.GetPosition(), pxOn->m_xPosition) << bNext;
    }
    delete pxOff;
    delete pxOn;
}

// The death view is shown although the dead actor is still there; the player's next actor ends it.
TEST_F(SpectatorGameWorldTest, TheDeathViewHoldsTheSpectatorCameraUntilTheNextActorArrives)
{
    // Built without arguments, it takes its answer from the game's current player, which is why
    // StartDeathView on m_pxPlayer changes it.
    Talmor_Player_ActorLinks xLinks;
    EXPECT_FALSE(xLinks.HasSpectatorView());
    Talmor_ClientEntity_Actor* pxOwn = MakeActor(OWN_ACTOR, true);
    pxOwn->PostCreateInitialise();
    ASSERT_NE(pxOwn->GetCamera(), nullptr);
    m_pxPlayer->SetActorGuid(OWN_ACTOR);
    m_pxPlayer->StartDeathView(*pxOwn->GetCamera(), ENEMY, 0);
    EXPECT_TRUE(xLinks.HasSpectatorView());
    EXPECT_EQ(m_pxPlayer->GetSpectatorCamera()->GetSpectatorMode(), Talmor_Spectator_Camera::SPECTATE_KILLCAM);
    // Finishing the creation of another local actor is enough to end the view; the test makes no
    // further call on the player.
    MakeActor(20977, true)->PostCreateInitialise();
    EXPECT_FALSE(xLinks.HasSpectatorView());
}
