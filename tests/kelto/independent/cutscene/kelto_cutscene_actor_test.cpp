/*
 * Checks the actors of a cutscene: how they follow their tracks, hide the entity they stand in
 * for, shake and blend the camera, and play skeletal and facial animation. Small helpers build
 * tracks and a cutscene whose name lists have fixed indices, and the fixtures hand actors to that
 * cutscene, which owns them. Most tests run the same course: set up the actor, Reset (or Play on
 * the cutscene), Update with a time step, inspect, Stop. Camera tests watch the view through
 * installed hooks, and hierarchy tests use a subclass that supplies root motion and records file
 * loads and sounds. Expected engine reports are gathered by a capture object while it is in scope.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_animation_system.h"
#include "kelto/independent/animation/kelto_animationcontroller_animation.h"
#include "kelto/independent/animation/kelto_hierarchyanim.h"
#include "kelto/independent/chunksystem/kelto_chunk_cutscene.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/cutscene/kelto_cutscene.h"
#include "kelto/independent/cutscene/kelto_cutscene_actor.h"
#include "kelto/independent/cutscene/kelto_cutscene_actor_camera.h"
#include "kelto/independent/cutscene/kelto_cutscene_actor_hierarchy.h"
#include "kelto/independent/cutscene/kelto_cutscene_hooks.h"
#include "kelto/independent/cutscene/kelto_cutscene_track.h"
#include "kelto/independent/entity/actorcontroller/kelto_actorcontroller.h"
#include "kelto/independent/facialanimation/kelto_facialanimation_system.h"
#include "kelto/independent/entity/kelto_entity_renderable.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "kelto/independent/specialfx/kelto_perlinnoise_system.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/animation/kelto_animation_test_support.h"
#include "tests/kelto/independent/network/kelto_network_test_support.h"

namespace cutscene_actor_test
{
using namespace kelto_network_test;

const f32 UNSET = Kelto_Cutscene_Actor::UNSET_COORDINATE;
const f32 PI = 3.14159265358979f;

// A key of a track: its time in seconds and the position there.
struct Point
{
    f32 t;
    Kelto_Vector_3 p;
};

// A track through the points at their times, straight segments, no rotation keys.
Kelto_Cutscene_Track* Track(const std::vector<Point>& axPoints, u32 uFlags = 0)
{
    Kelto_CutsceneTrack_Record r;
    for (const Point& x : axPoints)
    {
        // The four lists run in parallel and need one entry per point, so even a track without
        // rotation keys gets an identity rotation for each.
        r.m_axPoints.push_back(x.p);
        r.m_afPointTimes.push_back(x.t);
        r.m_auPointFlags.push_back(Kelto_Cutscene_Track::POINT_STRAIGHT);
        r.m_axPointRotations.push_back(Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f));
    }
    r.m_uFlags = uFlags;
    // Made with new and not deleted by the tests: they pass it straight to SetTrack.
    Kelto_Cutscene_Track* pxTrack = new Kelto_Cutscene_Track();
    pxTrack->SetFromRecord(r);
    return pxTrack;
}

Kelto_Vector_3 V(f32 x, f32 y, f32 z) { return Kelto_Vector_3(x, y, z); }

// A cutscene with name lists: skins "a" (0) and "" (1), animations "walk" (0).
std::unique_ptr<Kelto_Cutscene> MakeCutscene(u32 uFlags = Kelto_Cutscene::DEFAULT_FLAGS)
{
    std::unique_ptr<Kelto_Cutscene> px = std::make_unique<Kelto_Cutscene>("Scene");
    std::unique_ptr<Kelto_Cutscene_Record> pxRecord = std::make_unique<Kelto_Cutscene_Record>();
    pxRecord->m_xSkinNames.Add("a");
    pxRecord->m_xSkinNames.Add("");
    pxRecord->m_xAnimationNames.Add("walk");
    // Index 1 names the animation that AnimationData fills, while "walk" at index 0 has no
    // animation data behind it. Tests use 1 for something playable and 0 for a name that cannot be
    // played, so the order of these calls matters.
    pxRecord->m_xAnimationNames.Add("cutscene_actor_test_anim");
    pxRecord->m_uFlags = uFlags;
    px->SetFromRecord(std::move(pxRecord));
    return px;
}

// A minimal entity that can be drawn and that exposes the one hide reason set by cutscenes, so a
// test is not misled by other reasons. Its constructor names Kelto_Entity directly, as the most
// derived class must for a virtual base.
class TestRenderable : public Kelto_Entity_Renderable
{
public:
    explicit TestRenderable(u32 uGuid)
        : Kelto_Entity(KeltoEntityClass_Objective, uGuid), Kelto_Entity_Renderable(KeltoEntityClass_Objective)
    {
    }
    void Render() override {}
    bool IsHiddenForCutscene() const { return (GetHideReasons() & HIDDEN_FOR_CUTSCENE) != 0; }
};

class ActorFixture : public NetworkFixture
{
protected:
    void SetUp() override
    {
        NetworkFixture::SetUp();
        // A fatal failure in SetUp makes the test framework skip the test body, so the tests can
        // rely on a started server.
        ASSERT_TRUE(StartServer(false, 1));
    }
};

TEST(CutsceneActor, WithoutTracksItNeverMovesAndAFrozenTimeHoldsTheFirstStart)
{
    // With no track there is nothing to take a time or a place from: after half a second the time
    // is still 0 and the position still carries the unset mark.
    Kelto_Cutscene_Actor_Shape xEmpty(nullptr);
    xEmpty.Reset();
    xEmpty.Update(0.5f);
    Kelto_Vector_3 x;
    xEmpty.GetPosition(x);
    EXPECT_EQ(x.x, UNSET);
    EXPECT_EQ(x.y, UNSET);
    EXPECT_EQ(x.z, UNSET);
    EXPECT_EQ(xEmpty.GetTime(), 0.0f);
    EXPECT_EQ(xEmpty.GetEndTime(), 0.0f);

    Kelto_Cutscene_Actor_Shape xFrozen(nullptr);
    xFrozen.SetTrack(0, Track({{1.0f, V(2, 0, 0)}, {3.0f, V(6, 0, 0)}}));
    // Frozen before Reset, so two updates of 0.5 s leave the time at 0. That lies before the first
    // point at 1 s, and the actor stands at that point, x = 2, instead of before it.
    xFrozen.SetTrackTimeFrozen(true);
    xFrozen.Reset();
    xFrozen.Update(0.5f);
    xFrozen.Update(0.5f);
    xFrozen.GetPosition(x);
    EXPECT_EQ(xFrozen.GetTime(), 0.0f);
    EXPECT_NEAR(x.x, 2.0f, 1e-5f);
}

// Two tracks: 0 to 1 s and 2 to 3 s; the second takes over exactly at its first point's time,
// and a time going back restarts the search from the first.
TEST(CutsceneActor, TheCurrentTrackFollowsTheTimeBothWays)
{
    Kelto_Cutscene_Actor_Shape xActor(nullptr);
    xActor.SetTrack(0, Track({{0.0f, V(0, 0, 0)}, {1.0f, V(1, 0, 0)}}));
    xActor.SetTrack(1, Track({{2.0f, V(5, 0, 0)}, {3.0f, V(6, 0, 0)}}));
    xActor.Reset();
    const struct
    {
        f32 fTime;
        s32 iTrack;
    } axCases[] = {{1.5f, 0}, {1.9999f, 0}, {2.0f, 1}, {2.5f, 1}, {0.5f, 0}, {3.5f, 1}};
    // The times run in this order on one actor. In the gap from 1 to 2 s the first track stays
    // current, 2.0 switches, 0.5 after 2.5 goes back, and 3.5 is past the end of the last track,
    // which stays current.
    for (const auto& c : axCases)
    {
        xActor.SetTime(c.fTime);
        EXPECT_EQ(xActor.GetCurrentTrackIndex(), c.iTrack) << c.fTime;
    }
    EXPECT_EQ(xActor.GetEndTime(), 3.0f);
}

// A track chunk that was refused leaves an empty slot: the update, the orientation, the end
// time and the start pivot pass over it instead of reading a track that is not there.
TEST(CutsceneActor, EmptyTrackSlotsArePassedOver)
{
    Kelto_Cutscene_Actor_Shape xActor(nullptr);
    // Of the four slots, 0 and 3 stay empty, so both the start and the end of the list have to be
    // passed over.
    xActor.SetNumberOfTracks(4);
    xActor.SetTrack(1, Track({{0.0f, V(0, 0, 0)}, {1.0f, V(1, 0, 0)}}));
    xActor.SetTrack(2, Track({{2.0f, V(5, 0, 0)}, {3.0f, V(6, 0, 0)}}));
    xActor.Reset();
    xActor.Update(0.5f);
    Kelto_Vector_3 x;
    xActor.GetPosition(x);
    EXPECT_NEAR(x.x, 0.5f, 1e-5f);
    xActor.UpdateOrientationFromTrack();
    // Brings the time from 0.5 to 2.5 s, halfway along the second track from 5 to 6, hence 5.5.
    xActor.Update(2.0f);
    EXPECT_EQ(xActor.GetCurrentTrackIndex(), 2);
    xActor.GetPosition(x);
    EXPECT_NEAR(x.x, 5.5f, 1e-5f);
    EXPECT_EQ(xActor.GetEndTime(), 3.0f);

    Kelto_Cutscene_Actor_Camera xCamera(nullptr);
    xCamera.SetNumberOfTracks(2);
    xCamera.SetTrack(1, Track({{0.0f, V(4, 0, 0)}, {1.0f, V(5, 0, 0)}}));
    // The pivot comes from slot 1, the first that holds a track.
    ASSERT_TRUE(xCamera.GetStartPivot(x));
    EXPECT_NEAR(x.x, 4.0f, 1e-5f);

    Kelto_Cutscene_Actor_Shape xNone(nullptr);
    // Here no slot holds a track at all. That is reported, and the actor then behaves as one with
    // no end time.
    xNone.SetNumberOfTracks(2);
    Kelto_TestAssertCapture xAsserts;
    xNone.Reset();
    xNone.Update(1.0f);
    xNone.UpdateOrientationFromTrack();
    EXPECT_TRUE(xAsserts.Has("NumberOfTracks")) << xAsserts.Text();
    EXPECT_EQ(xNone.GetEndTime(), 0.0f);
}

// Of the kinds 0, 1 and 2, a client cutscene can have any and a server cutscene just kind 1. Rows
// with a null report must succeed without a single report; the others must give a null actor and
// say why.
TEST(CutsceneActor, TheFactoryMakesTheEngineKindsAndRefusesTheRest)
{
    const struct
    {
        s32 iType;
        bool bServer;
        bool bMade;
        const char* szReport;
    } axCases[] = {
        {0, false, true, nullptr},
        {1, false, true, nullptr},
        {1, true, true, nullptr},
        {2, false, true, nullptr},
        {0, true, false, "server cutscenes not supported"},
        {2, true, false, "Talmor server cutscenes not supported. Kelto_ServerCutscene_Actor_Hierarchy unfinished"},
        {3, false, false, "Unknown actor type"},
        {-1, true, false, "Unknown actor type"},
    };
    for (const auto& c : axCases)
    {
        Kelto_TestAssertCapture xAsserts;
        std::unique_ptr<Kelto_Cutscene_Actor> px(Kelto_Cutscene_Actor::Create(c.iType, c.bServer, nullptr));
        EXPECT_EQ(px != nullptr, c.bMade) << c.iType << " " << c.bServer;
        if (px)
        {
            EXPECT_EQ(px->GetType(), c.iType);
            // Kind 2 is the hierarchy actor and the one kind here that supports collisions; kind 0
            // alone has legacy track flags.
            EXPECT_EQ(px->IsHierarchyActor(), c.iType == 2);
            EXPECT_EQ(px->IsCollisionsSupported(), c.iType == 2);
            EXPECT_EQ(px->GetLegacyTrackFlags(), c.iType == 0 ? 8u : 0u);
            EXPECT_EQ(xAsserts.Count(), 0u) << xAsserts.Text();
        }
        if (c.szReport)
        {
            EXPECT_TRUE(xAsserts.Has(c.szReport)) << xAsserts.Text();
        }
    }
}

// A shape cannot collide: enabling it is reported, and the failed set-up is reported once for
// the actor, not in every frame.
TEST(CutsceneActor, CollisionsOnAKindWithoutProxiesAreReportedOnce)
{
    Kelto_Cutscene_Actor_Shape xActor(nullptr);
    xActor.SetTrack(0, Track({{0.0f, V(0, 0, 0)}, {1.0f, V(1, 0, 0)}}));
    Kelto_TestAssertCapture xAsserts;
    xActor.SetCollisionsEnabled(true);
    EXPECT_TRUE(xAsserts.Has("Trying to enable collisions on an actor type that does not support them!"));
    // The switch stays on in spite of the report, so the updates below do attempt the set-up.
    EXPECT_TRUE(xActor.IsCollisionsEnabled());
    xActor.Reset();
    // Each frame re-arms the report sites, as a new report generation would.
    size_t uNotOverridden = 0;
    size_t uNotSet = 0;
    for (int i = 0; i < 4; ++i)
    {
        // With the report sites armed again in each round, an actor that did not remember its
        // failure would report four times. The sums of 1 therefore show the actor's own memory and
        // not a filter in the reporting.
        xAsserts.Clear();
        xActor.Update(0.1f);
        uNotOverridden += xAsserts.Count("Not overridden for this class!");
        uNotSet += xAsserts.Count("Could not set collision object for cutscene actor");
        EXPECT_EQ(xActor.GetDynamicObject(), nullptr);
    }
    EXPECT_EQ(uNotOverridden, 1u);
    EXPECT_EQ(uNotSet, 1u);
}

TEST_F(ActorFixture, TheStoodInEntityIsHiddenWhileTheActorPlaysEvenWhenMadeLaterOrControlled)
{
    TestRenderable* pxPlain = new TestRenderable(11500);
    TestRenderable* pxPuppet = new TestRenderable(11502);
    Kelto_ClientEntity_ActorController* pxController =
        new Kelto_ClientEntity_ActorController(KeltoEntityClass_ActorController, 11501);
    // The actor below names the controller 11501, but what is seen is the puppet 11502, so hiding
    // has to go through the controller to it.
    pxController->SetPuppetGuid(11502);

    Kelto_Cutscene_Actor_Shape xPlain(nullptr);
    xPlain.EntityGuid = 11500;
    Kelto_Cutscene_Actor_Shape xControlled(nullptr);
    xControlled.EntityGuid = 11501;
    xPlain.Reset();
    xControlled.Reset();
    EXPECT_TRUE(pxPlain->IsHiddenForCutscene());
    EXPECT_TRUE(pxPuppet->IsHiddenForCutscene());
    // The entity was there at the reset, so nothing is left to do in later updates.
    EXPECT_FALSE(xPlain.IsHidePending());
    xPlain.Stop();
    xControlled.Stop();
    EXPECT_FALSE(pxPlain->IsHiddenForCutscene());
    EXPECT_FALSE(pxPuppet->IsHiddenForCutscene());

    // Made two frames after the start: hidden at the first update after it exists, shown at the stop.
    Kelto_Cutscene_Actor_Shape xLate(nullptr);
    xLate.EntityGuid = 11503;
    xLate.Reset();
    // No entity has this ID yet. The actor remembers that it still has to hide one and looks again
    // at each update.
    EXPECT_TRUE(xLate.IsHidePending());
    xLate.Update(0.1f);
    xLate.Update(0.1f);
    EXPECT_TRUE(xLate.IsHidePending());
    TestRenderable* pxLate = new TestRenderable(11503);
    // Creating the entity does not hide it; the next update of the actor does, and that ends the
    // pending state.
    EXPECT_FALSE(pxLate->IsHiddenForCutscene());
    xLate.Update(0.1f);
    EXPECT_TRUE(pxLate->IsHiddenForCutscene());
    EXPECT_FALSE(xLate.IsHidePending());
    xLate.Stop();
    EXPECT_FALSE(pxLate->IsHiddenForCutscene());
    EXPECT_FALSE(xLate.IsHidePending());
}

// ---------------------------------------------------------------------------------------------
// Camera shake.

Kelto_Cutscene_CameraShake Shake(f32 fFrequency, f32 fX, f32 fY, f32 fZ, f32 fSpeedScale, f32 fMinimum, bool bOn)
{
    Kelto_Cutscene_CameraShake x;
    x.m_fFrequency = fFrequency;
    x.m_fAmplitudeX = fX;
    x.m_fAmplitudeY = fY;
    x.m_fAmplitudeZ = fZ;
    x.m_fSpeedScale = fSpeedScale;
    x.m_fMinimumScale = fMinimum;
    // Bit 0 is the enabled bit; the values are kept even when it is clear.
    x.m_uFlags = bOn ? 1u : 0u;
    return x;
}

Kelto_Matrix_3x3 Identity() { return Kelto_Matrix_3x3(1, 0, 0, 0, 1, 0, 0, 0, 1); }

// The turn a shake of scale s gives at time t, noise at n, n + 4 and n + 12.
Kelto_Matrix_3x3 ExpectedTurn(const Kelto_Cutscene_CameraShake& x, f32 t, f32 s)
{
    // The scale s slows the noise as well as shrinking the angles. With t = 1.3, frequency 3 and s
    // = 0.5, n is 1.95 and the three angles read the noise at 1.95, 5.95 and 13.95.
    const f32 n = t * x.m_fFrequency * s;
    Kelto_Euler_3 e(s * x.m_fAmplitudeX * Kelto_PerlinNoise_System::Noise1(n, nullptr),
                    s * x.m_fAmplitudeY * Kelto_PerlinNoise_System::Noise1(n + 4.0f, nullptr),
                    s * x.m_fAmplitudeZ * Kelto_PerlinNoise_System::Noise1(n + 12.0f, nullptr));
    Kelto_Matrix_3x3 m;
    e.ToMatrix(m);
    return m;
}

// The noise system is shared by the tests of the program, so it is started only if none has done
// so.
void NoiseUp()
{
    if (!Kelto_PerlinNoise_System::IsInitialised())
        Kelto_PerlinNoise_System::Initialise();
}

TEST(CutsceneCameraShake, VersionsBeforeTwoCarryNoFlagsWord)
{
    const struct
    {
        u32 uVersion;
        u32 uBytes;
        bool bEnabled;
    } axCases[] = {{0, 28, false}, {1, 28, true}, {2, 32, true}};
    for (const auto& c : axCases)
    {
        Kelto_Chunk_Memory_Stream xStream(64, true);
        // The version is a word of 4 bytes and the six floats take 24, which gives 28; from
        // version 2 a flags word follows the version and makes it 32. The end position shows that
        // the reader took neither too much nor too little.
        xStream << c.uVersion;
        if (c.uVersion >= 2)
            xStream << 0x1u;
        // The order matters: the third float is the Z amplitude and the fourth the Y amplitude, as
        // the last two checks confirm.
        xStream << 5.0f << 0.25f << 0.125f << 0.5f << 2.0f << 0.3f;
        xStream.SetPosition(0);
        Kelto_Cutscene_CameraShake x;
        // Starts with the opposite of the expected bit, so the reader has to set or clear it
        // itself. Version 0 comes out disabled and version 1 enabled, although neither stores a
        // flag.
        x.m_uFlags = c.bEnabled ? 0u : 1u;
        x.ReadFromChunkStream(xStream);
        EXPECT_EQ(xStream.GetPosition(), c.uBytes) << c.uVersion;
        EXPECT_EQ(x.IsEnabled(), c.bEnabled) << c.uVersion;
        EXPECT_FLOAT_EQ(x.m_fAmplitudeZ, 0.125f);
        EXPECT_FLOAT_EQ(x.m_fAmplitudeY, 0.5f);
    }
}

// The scale is the speed times the speed scale, within [minimum, 1]; the noise is read at n,
// n + 4 and n + 12 for x, y and z.
TEST(CutsceneCameraShake, TheScaleFollowsTheSpeedBetweenTheMinimumAndOne)
{
    NoiseUp();
    // With speed scale 0.5 and minimum 0.25, speed 0 gives 0 and is raised to 0.25, speed 1 gives
    // 0.5, and speed 10 gives 5 and is cut to 1.
    const Kelto_Cutscene_CameraShake x = Shake(3.0f, 0.4f, 0.3f, 0.2f, 0.5f, 0.25f, true);
    const struct
    {
        f32 fSpeed;
        f32 fScale;
    } axCases[] = {{0.0f, 0.25f}, {1.0f, 0.5f}, {10.0f, 1.0f}};
    for (const auto& c : axCases)
    {
        Kelto_Matrix_3x3 m = Identity();
        x.Apply(1.3f, c.fSpeed, m);
        EXPECT_TRUE(m.ApproxEquals(ExpectedTurn(x, 1.3f, c.fScale), 1e-6f)) << c.fSpeed;
        // Guards the check above: if the noise were zero at these places, a shake that does
        // nothing would pass as well.
        EXPECT_FALSE(m.ApproxEquals(Identity(), 1e-4f)) << c.fSpeed;
    }
    Kelto_Matrix_3x3 m = Identity();
    Shake(3.0f, 0.4f, 0.3f, 0.2f, 0.5f, 0.25f, false).Apply(1.3f, 1.0f, m);
    // Compared exactly, because a disabled shake must not touch the matrix, not even by rounding.
    EXPECT_TRUE(m == Identity());
}

TEST(CutsceneCameraShake, LerpFadesTheAmplitudesOfTheEnabledSide)
{
    // The disabled side has conspicuous values that must not find their way into the result.
    const Kelto_Cutscene_CameraShake xOff = Shake(9.0f, 1.0f, 1.0f, 1.0f, 9.0f, 0.9f, false);
    const Kelto_Cutscene_CameraShake xOn = Shake(4.0f, 0.4f, 0.2f, 0.1f, 2.0f, 0.3f, true);
    Kelto_Cutscene_CameraShake x;
    // One side is off, so it counts as amplitude 0: halfway, 0.4 becomes 0.2. Frequency, speed
    // scale and minimum have no meaningful value on that side and are taken whole from the enabled
    // one.
    x.Lerp(xOff, xOn, 0.5f);
    EXPECT_TRUE(x.IsEnabled());
    EXPECT_FLOAT_EQ(x.m_fAmplitudeX, 0.2f);
    EXPECT_FLOAT_EQ(x.m_fAmplitudeY, 0.1f);
    EXPECT_FLOAT_EQ(x.m_fAmplitudeZ, 0.05f);
    EXPECT_FLOAT_EQ(x.m_fFrequency, 4.0f);
    EXPECT_FLOAT_EQ(x.m_fSpeedScale, 2.0f);
    EXPECT_FLOAT_EQ(x.m_fMinimumScale, 0.3f);

    // The other way round the shake fades out: a quarter of the way leaves three quarters, 0.3 of
    // 0.4.
    x.Lerp(xOn, xOff, 0.25f);
    EXPECT_FLOAT_EQ(x.m_fAmplitudeX, 0.3f);
    EXPECT_FLOAT_EQ(x.m_fFrequency, 4.0f);

    const Kelto_Cutscene_CameraShake xOther = Shake(8.0f, 0.8f, 0.4f, 0.3f, 4.0f, 0.5f, true);
    // With both sides on, all values are mixed: frequency (4 + 8) / 2 = 6, X amplitude (0.4 + 0.8)
    // / 2 = 0.6, minimum (0.3 + 0.5) / 2 = 0.4.
    x.Lerp(xOn, xOther, 0.5f);
    EXPECT_FLOAT_EQ(x.m_fFrequency, 6.0f);
    EXPECT_FLOAT_EQ(x.m_fAmplitudeX, 0.6f);
    EXPECT_FLOAT_EQ(x.m_fMinimumScale, 0.4f);

    x.Lerp(xOff, xOff, 0.5f);
    EXPECT_FALSE(x.IsEnabled());
    EXPECT_FLOAT_EQ(x.m_fFrequency, 6.0f) << "nothing but the enabled bit changes";

    Kelto_TestAssertCapture xAsserts;
    x.Lerp(xOn, xOther, 1.5f);
    EXPECT_TRUE(xAsserts.Has("Lambda for lerp out of range"));
}

// ---------------------------------------------------------------------------------------------
// Camera actor.

class CameraHooks : public Kelto_Cutscene_Hooks
{
public:
    // Installs itself for its lifetime and the destructor takes the hooks out again, so no second
    // object of this class should live beside it.
    CameraHooks() { Install(this); }
    ~CameraHooks() override { Install(nullptr); }
    f32 GetAspectRatio() override { return m_fAspect; }
    f32 GetCameraNearClip() override { return m_fNear; }
    f32 GetCameraFarClip() override { return m_fFar; }
    void SetCameraNearClip(f32 f) override
    {
        m_fNear = f;
        // Counts the calls, since the value alone cannot tell a plane that was left alone from one
        // set to the same number.
        ++m_iNearSets;
    }
    void SetCameraFarClip(f32 f) override { m_fFar = f; }
    void GetCameraView(Kelto_Vector_3& rxPosition, Kelto_Matrix_3x3& rxOrientation, f32& rfFOV) override
    {
        rxPosition = m_xPosition;
        rxOrientation = m_xOrientation;
        rfFOV = m_fFOV;
    }
    void SetCameraView(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation, f32 fFOV) override
    {
        // Stores the view where GetCameraView reads it, so the cutscene sees its own last view as
        // the current one, as it would with a real camera.
        m_xPosition = xPosition;
        m_xOrientation = xOrientation;
        m_fFOV = fFOV;
        ++m_iViews;
    }
    // The starting values are those of a 16:9 screen; tests that need another shape change this
    // before they play.
    f32 m_fAspect = 1.7777778f;
    f32 m_fNear = 0.1f;
    f32 m_fFar = 2000.0f;
    int m_iNearSets = 0;
    Kelto_Vector_3 m_xPosition = Kelto_Vector_3(0, 0, 0);
    Kelto_Matrix_3x3 m_xOrientation = Kelto_Matrix_3x3(1, 0, 0, 0, 1, 0, 0, 0, 1);
    f32 m_fFOV = 1.0f;
    int m_iViews = 0;
};

class CutsceneCameraTest : public ::testing::Test
{
protected:
    void SetUp() override { NoiseUp(); }
    void TearDown() override
    {
        // The hooks are declared after the cutscene and are therefore destroyed first. Stopping
        // here lets the cutscene give the camera back while the hooks are still installed.
        if (m_pxCutscene)
            m_pxCutscene->Stop();
        // This state is static and would carry over into the next test.
        Kelto_Cutscene::SetCameraCutscenePlaying(false);
    }
    // A cutscene of the camera (standing at (10, 0, 0) from 0 to 20 s) and of any actors given.
    Kelto_ClientCutscene_Actor_Camera* Start(u32 uFlags, f32 fBlendIn,
                                             std::vector<std::function<Kelto_Cutscene_Actor*(Kelto_Cutscene*)>> afnOthers = {})
    {
        // Replaces any earlier cutscene, which destroys its actors: pointers from a previous Start
        // are dead after this.
        m_pxCutscene = MakeCutscene(uFlags);
        Kelto_ClientCutscene_Actor_Camera* pxCamera = new Kelto_ClientCutscene_Actor_Camera(m_pxCutscene.get());
        pxCamera->Name = "Cam";
        pxCamera->SetTrack(0, Track({{0.0f, V(10, 0, 0)}, {20.0f, V(10, 0, 0)}}));
        pxCamera->BlendInTime = fBlendIn;
        std::vector<std::unique_ptr<Kelto_Cutscene_Actor>> apxActors;
        // The camera goes first in the list, so it is updated before the other actors. The
        // cutscene takes over ownership of them all below.
        apxActors.emplace_back(pxCamera);
        for (auto& fn : afnOthers)
            apxActors.emplace_back(fn(m_pxCutscene.get()));
        m_pxCutscene->SetActors(std::move(apxActors));
        return pxCamera;
    }
    std::unique_ptr<Kelto_Cutscene> m_pxCutscene;
    CameraHooks m_xHooks;
};

TEST_F(CutsceneCameraTest, ABlendInOfNoneCutsAndTwoSecondsAreHalfwayAtOne)
{
    for (f32 fBlendIn : {0.0f, 2.0f})
    {
        // A blend starts from the view the hooks hold, and the first round leaves x at 10, so it
        // is put back.
        m_xHooks.m_xPosition = V(0, 0, 0);
        Start(0, fBlendIn);
        m_pxCutscene->Play(false);
        EXPECT_TRUE(Kelto_Cutscene::IsCameraCutscenePlaying());
        // Without a blend the first small step already shows the camera's own place, x = 10. With
        // 2 s, one second is half the way from 0 to 10, so x = 5.
        m_pxCutscene->Update(fBlendIn == 0.0f ? 0.05f : 1.0f);
        ASSERT_GT(m_xHooks.m_iViews, 0);
        EXPECT_NEAR(m_xHooks.m_xPosition.x, fBlendIn == 0.0f ? 10.0f : 5.0f, 1e-4f) << fBlendIn;
        m_pxCutscene->Stop();
    }
}

// Without the cutscene driving the camera, or while the controller advances it (the letterbox
// suppression), the camera computes its view and sets nothing.
TEST_F(CutsceneCameraTest, OnlyTheDrivingCutscenesCurrentCameraSetsTheView)
{
    // Stands at x = 3 while the first camera stands at 10, so the view tells which of the two has
    // set it.
    Kelto_ClientCutscene_Actor_Camera* pxSecond = nullptr;
    Kelto_ClientCutscene_Actor_Camera* pxFirst = Start(0, 0.0f, {[&](Kelto_Cutscene* pxCutscene) {
        pxSecond = new Kelto_ClientCutscene_Actor_Camera(pxCutscene);
        pxSecond->SetTrack(0, Track({{0.0f, V(3, 0, 0)}, {20.0f, V(3, 0, 0)}}));
        return pxSecond;
    }});
    m_pxCutscene->Play(false);
    EXPECT_EQ(m_pxCutscene->CameraActor, pxFirst) << "the first camera that resets";
    m_pxCutscene->Update(0.1f);
    EXPECT_NEAR(m_xHooks.m_xPosition.x, 10.0f, 1e-4f);
    m_pxCutscene->Stop();

    // A new cutscene with the flag that leaves the camera alone. The view counter is cleared
    // because the first part has already set views.
    Start(Kelto_Cutscene::FLAG_NO_CAMERA, 0.0f);
    m_xHooks.m_iViews = 0;
    m_pxCutscene->Play(false);
    m_pxCutscene->Update(0.1f);
    EXPECT_EQ(m_xHooks.m_iViews, 0);
    m_pxCutscene->Stop();

    Start(0, 0.0f);
    m_pxCutscene->Play(false);
    // A static switch, turned off again right after the update so that it does not reach other
    // tests. The counter is still 0 from the part before, so a single view set here would show.
    Kelto_Cutscene::SetLetterboxSuppressed(true);
    m_pxCutscene->Update(0.1f);
    Kelto_Cutscene::SetLetterboxSuppressed(false);
    EXPECT_EQ(m_xHooks.m_iViews, 0);
}

// On a 4:3 screen the letterboxed picture is 0.75 of the height: 46.692 degrees become about 59.84.
TEST_F(CutsceneCameraTest, TheLetterboxWidensTheFieldOfViewAndTheClipPlanesFollowTheFlags)
{
    // 4:3 divided by 16:9 is 0.75, and the picture keeps its width by widening the angle: half of
    // 46.692 degrees has a tangent of about 0.432, divided by 0.75 it is 0.576, the tangent of
    // 29.92 degrees, and twice that is 59.84.
    m_xHooks.m_fAspect = 4.0f / 3.0f;
    Kelto_ClientCutscene_Actor_Camera* pxCamera = Start(Kelto_Cutscene::FLAG_LETTERBOX, 0.0f);
    EXPECT_NEAR(pxCamera->VerticalFOV, 46.692f * PI / 180.0f, 1e-6f);
    // Only the far plane is flagged, so the near plane must not be set even once.
    pxCamera->CameraFlags = Kelto_Cutscene_Actor_Camera::CAMERA_FLAG_FAR_PLANE;
    pxCamera->FarPlane = 500.0f;
    m_pxCutscene->Play(false);
    m_pxCutscene->Update(0.1f);
    EXPECT_NEAR(m_xHooks.m_fFOV * 180.0f / PI, 59.84f, 0.01f);
    EXPECT_EQ(m_xHooks.m_fFar, 500.0f);
    EXPECT_EQ(m_xHooks.m_iNearSets, 0) << "-1 keeps the engine's near plane";
    EXPECT_EQ(m_xHooks.m_fNear, 0.1f);
    m_pxCutscene->Stop();
    EXPECT_EQ(m_xHooks.m_fFar, 2000.0f) << "the stop restores the far plane";

    // On a 16:9 screen without the letterbox the angle stays as authored, and now the near plane
    // is the one that is flagged.
    m_xHooks.m_fAspect = 1.7777778f;
    pxCamera = Start(0, 0.0f);
    pxCamera->CameraFlags = Kelto_Cutscene_Actor_Camera::CAMERA_FLAG_NEAR_PLANE;
    pxCamera->NearPlane = 0.5f;
    m_pxCutscene->Play(false);
    m_pxCutscene->Update(0.1f);
    EXPECT_NEAR(m_xHooks.m_fFOV, 46.692f * PI / 180.0f, 1e-5f);
    EXPECT_EQ(m_xHooks.m_fNear, 0.5f);
}

// Looking at a target: the forward row points at it; with track flag 0x4 the track's roll turns
// the view about that row.
TEST_F(CutsceneCameraTest, ATargetIsLookedAtAndTheTrackRollsTheView)
{
    for (bool bRoll : {false, true})
    {
        // Filled in when Start calls the function that makes the target, so it is valid from then
        // on.
        Kelto_Cutscene_Actor_Shape* pxTarget = nullptr;
        Kelto_ClientCutscene_Actor_Camera* pxCamera = Start(0, 0.0f, {[&](Kelto_Cutscene* pxCutscene) {
            pxTarget = new Kelto_Cutscene_Actor_Shape(pxCutscene);
            pxTarget->Name = "Target";
            pxTarget->SetTrack(0, Track({{0.0f, V(10, 0, 10)}, {20.0f, V(10, 0, 10)}}));
            return pxTarget;
        }});
        // The target is given by name and looked up when the cutscene plays; the pointer is
        // checked after Play.
        pxCamera->TargetName = "Target";
        // Replaces the track that Start set, with the same two points but with the roll flag where
        // wanted.
        pxCamera->SetTrack(0, Track({{0.0f, V(10, 0, 0)}, {20.0f, V(10, 0, 0)}}, bRoll ? 0x4u : 0u));
        if (bRoll)
        {
            Kelto_Matrix_3x3 xRoll;
            Kelto_Euler_3(0.0f, 0.0f, 0.3f).ToMatrix(xRoll);
            // Both points get the same roll, so the track has it at whatever time it is read.
            for (s32 i = 0; i < 2; ++i)
                pxCamera->GetTrack(0)->SetPointRotation(i, xRoll);
        }
        m_pxCutscene->Play(false);
        EXPECT_EQ(pxCamera->Target, pxTarget);
        // The camera comes first in the update: it looks where the target stood a frame before.
        m_pxCutscene->Update(0.05f);
        m_pxCutscene->Update(0.05f);
        Kelto_Matrix_3x3 m;
        pxCamera->GetOrientation(m);
        Kelto_Matrix_3x3 xLook;
        // The camera stands at (10, 0, 0) and the target at (10, 0, 10), so the direction is
        // straight along z.
        Kelto_Matrix_3x3::FromDirection(xLook, V(0, 0, 1));
        Kelto_Matrix_3x3 xTrack;
        // Two steps of 0.05 s bring the camera to 0.1 s. The roll is read from the track at that
        // time rather than taken as 0.3, so the check does not depend on how the track stores
        // rotations.
        pxCamera->GetTrack(0)->GetOrientationAtTime(0.1f, xTrack, nullptr);
        Kelto_Euler_3 e;
        e.FromMatrix(xTrack);
        Kelto_Matrix_3x3 xExpectedRoll;
        Kelto_Euler_3(0.0f, 0.0f, bRoll ? e.z : 0.0f).ToMatrix(xExpectedRoll);
        // The roll is multiplied on the right of the look matrix; the other order would turn about
        // a world axis instead of the view's own row.
        EXPECT_TRUE(m.ApproxEquals(xLook * xExpectedRoll, 1e-5f)) << bRoll;
        if (bRoll)
        {
            // Makes sure there is a roll to see; with an angle near zero both rounds would expect
            // the same view.
            EXPECT_GT(std::fabs(e.z), 0.1f);
        }
        m_pxCutscene->Stop();
    }
}

// From the authored (still) shake: over no time the new shake is whole at the next update;
// over 2 s it is an eighth in after a quarter of a second.
TEST_F(CutsceneCameraTest, AShakeChangedOverNoTimeIsTheWholeShakeAtTheNextUpdate)
{
    const Kelto_Cutscene_CameraShake xShake = Shake(3.0f, 0.4f, 0.3f, 0.2f, 1.0f, 0.5f, true);
    for (f32 fDuration : {0.0f, 2.0f})
    {
        Kelto_ClientCutscene_Actor_Camera* pxCamera = Start(0, 0.0f);
        m_pxCutscene->Play(false);
        // Lets the cutscene run a while first, so the change starts at 0.5 s and not at the
        // beginning of the shot.
        m_pxCutscene->Update(0.5f);
        pxCamera->ChangeShake(xShake, fDuration);
        m_pxCutscene->Update(0.25f);
        Kelto_Matrix_3x3 xTrack;
        pxCamera->GetTrack(0)->GetOrientationAtTime(pxCamera->GetTime(), xTrack, nullptr);
        Kelto_Matrix_3x3 m;
        pxCamera->GetOrientation(m);
        Kelto_Cutscene_CameraShake xApplied = xShake;
        if (fDuration > 0.0f)
            xApplied.Lerp(Kelto_Cutscene_CameraShake(), xShake, 0.125f);
        Kelto_Matrix_3x3 xExpected = xTrack;
        // The camera stands still, so the speed is 0 and the scale is the minimum, 0.5.
        xApplied.Apply(pxCamera->GetTime(), 0.0f, xExpected);
        EXPECT_TRUE(m.ApproxEquals(xExpected, 1e-6f)) << fDuration;
        // Without this a camera that ignored the shake altogether could pass if the noise were
        // flat here.
        EXPECT_FALSE(m.ApproxEquals(xTrack, 1e-4f)) << fDuration;
        m_pxCutscene->Stop();
    }
}

// ---------------------------------------------------------------------------------------------
// Hierarchy actor.

const char* const TEST_ANIM = "cutscene_actor_test_anim";

// Skin "a" with three bones and a one-second animation of them.
void AnimationData()
{
    Kelto_TestAnimationSkin("a", 3);
    Kelto_HierarchyAnim* pxAnim = nullptr;
    // The animation system keeps its data from test to test, so the keys are filled in by the
    // first caller and later calls leave them alone.
    if (!Kelto_Animation_System::GetOrCreateHierarchyAnim(TEST_ANIM, pxAnim) || !pxAnim->BoneAnims.empty())
        return;
    pxAnim->Initialise(3, 1.0f, false);
    // Bone t has two keys, at (t, 0, 0) at 0 s and at (t, 1, 0) at 1 s, so each bone rises by one
    // unit over the animation. Bone 0 at half time is at (0, 0.5, 0), which the followed-animation
    // test relies on.
    for (s32 t = 0; t < 3; ++t)
    {
        pxAnim->GetBoneAnim(t)->Initialise(2, false);
        pxAnim->SetKeyFrame(Kelto_Vector_3((f32)t, 0.0f, 0.0f), Kelto_Quat(0, 0, 0, 1), 0.0f, 0, t);
        pxAnim->SetKeyFrame(Kelto_Vector_3((f32)t, 1.0f, 0.0f), Kelto_Quat(0, 0, 0, 1), 1.0f, 1, t);
    }
    // Comes after the last key, since it works from the keys set so far.
    pxAnim->MakeCompressedKeyFrames();
    // Differs from the one unit per second at which the tracks of the rate test move, so taking
    // the rate from the track changes the duration.
    pxAnim->m_fSpeed = 2.0f;
}

// Root motion, sound markers and file loads as the test sets and sees them.
class TestHierarchy : public Kelto_ClientCutscene_Actor_Hierarchy
{
public:
    explicit TestHierarchy(Kelto_Cutscene* pxCutscene) : Kelto_ClientCutscene_Actor_Hierarchy(pxCutscene) {}
    // The file of m_sFound "holds" the animation m_sFoundAnimation.
    bool LoadChunkFile(const char* szPath) override
    {
        // Noted before the comparison, so the list shows the failed tries too and with them the
        // whole search order.
        m_asLoads.push_back(szPath);
        if (m_sFound != szPath)
            return false;
        // Creating the animation under that name is what makes it count as loaded afterwards;
        // returning true alone stands for a file that was read.
        Kelto_HierarchyAnim* pxAnim = nullptr;
        Kelto_Animation_System::GetOrCreateHierarchyAnim(m_sFoundAnimation.c_str(), pxAnim);
        return true;
    }
    std::string m_sFound;
    std::string m_sFoundAnimation;
    bool FetchRootDelta(Kelto_Vector_3& rxPosition, Kelto_Quat& rxRotation) override
    {
        // A fixed step without rotation, whatever the animation holds, so the distance moved can
        // be given as an exact number.
        rxPosition = m_xDelta;
        rxRotation = Kelto_Quat(0, 0, 0, 1);
        return true;
    }
    void PlayLastFrameSounds() override { ++m_iSoundPlays; }
    Kelto_Vector_3 m_xDelta = Kelto_Vector_3(0, 0, 1);
    int m_iSoundPlays = 0;
    std::vector<std::string> m_asLoads;
};

class HierarchyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The skin and the animation have to exist before an actor resets, because Reset builds
        // its animation from them.
        AnimationData();
        m_pxCutscene = MakeCutscene();
    }
    // Puts a single actor into the cutscene in place of earlier ones, so pointers from a previous
    // call must not be used again. By default its track stands still at the origin for ten
    // seconds.
    TestHierarchy* Make(s32 iSkin = 0, std::vector<Point> axTrack = {{0.0f, V(0, 0, 0)}, {10.0f, V(0, 0, 0)}})
    {
        TestHierarchy* px = new TestHierarchy(m_pxCutscene.get());
        // Index 0 is the skin with bones made by AnimationData; a caller may pass another index or
        // -1 for none.
        px->SkinIDs[0] = iSkin;
        px->Name = "Hero";
        px->SetTrack(0, Track(axTrack));
        std::vector<std::unique_ptr<Kelto_Cutscene_Actor>> apx;
        apx.emplace_back(px);
        m_pxCutscene->SetActors(std::move(apx));
        return px;
    }
    std::unique_ptr<Kelto_Cutscene> m_pxCutscene;
};

TEST_F(HierarchyTest, WithoutAFirstSkinThereIsNoAnimationAndNothingPlays)
{
    // -1 names no skin, and 1 is the list entry with the empty name; both count as having no main
    // skin.
    for (s32 iSkin : {-1, 1})
    {
        TestHierarchy* px = Make(iSkin);
        px->Reset();
        px->Update(0.5f);
        EXPECT_EQ(px->GetAnimation(), nullptr) << iSkin;
        Kelto_Bounding_Box xBox;
        ASSERT_TRUE(px->GetBoundingBox(xBox));
        // A box is still delivered, but shrunk to a point in x, so callers need no special case.
        EXPECT_EQ(xBox.MinX, xBox.MaxX);
        // 0 is the answer for nothing started. None of the five play calls may reach for the
        // animation that is not there.
        EXPECT_EQ(px->PlayAnimation(Kelto_GetHashID(TEST_ANIM), 0.0f, 0, 0.0f), 0u);
        EXPECT_EQ(px->PlayAnimationByIndex(1, 0.0f, 0, 0.0f, 0.0f), 0u);
        EXPECT_EQ(px->PlayPartialAnimation(1, 0.0f, 0.0f, 1.0f, 0, 0.0f, 0.0f), 0u);
        EXPECT_EQ(px->PlayLayeredAnimation(1, 0.0f, 0, 1.0f, 0.0f, 0.0f, false, 0.0f), 0u);
        EXPECT_EQ(px->PlayLayeredPartialAnimation(1, 0.0f, 0.0f, 1.0f, 0, 1.0f, 0.0f, 0.0f, true, 0.0f), 0u);
        px->Stop();
    }
}

// Root motion moves the actor only while its track stands still, and never with bit 30.
TEST_F(HierarchyTest, RootMotionMovesTheActorOnlyOnAStandingTrack)
{
    const struct
    {
        bool bMoving;
        s32 iAnimationFlags;
        f32 fMoved;
    } axCases[] = {
        {false, 0, 1.0f},
        {false, Kelto_Cutscene_Actor_Hierarchy::ANIMATION_FLAG_IGNORE_ROOT_MOTION, 0.0f},
        {true, 0, 0.0f},
    };
    for (const auto& c : axCases)
    {
        // The moving track covers 10 units in 10 s and the standing one has the same two keys in
        // one place.
        TestHierarchy* px = Make(0, {{0.0f, V(0, 0, 0)}, {10.0f, V(c.bMoving ? 10.0f : 0.0f, 0, 0)}});
        px->AnimationFlags = c.iAnimationFlags;
        px->Reset();
        ASSERT_NE(px->GetAnimation(), nullptr);
        EXPECT_EQ(px->IgnoreRootMotion, c.iAnimationFlags != 0);
        px->Update(1.0f);
        Kelto_Vector_3 x;
        // Calls the base class by name, so an override further down cannot add anything to the
        // position.
        px->Kelto_Cutscene_Actor::GetPosition(x);
        Kelto_Vector_3 xOnTrack;
        px->GetTrack(0)->GetPositionAtTime(1.0f, xOnTrack, nullptr);
        // Measures the distance from the place on the track. In the moving case the actor is at x
        // = 1 after a second, and that is the track's doing, not root motion, so it must come out
        // as 0.
        const Kelto_Vector_3 d = x - xOnTrack;
        // The length is used because the direction of the step depends on how the actor is turned.
        EXPECT_NEAR(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z), c.fMoved, 1e-5f)
            << c.bMoving << " " << c.iAnimationFlags;
        px->Stop();
    }
}

// A timer step of more than a second is a jump: its frame plays no sound markers, the next does.
TEST_F(HierarchyTest, AJumpOfTheTimerSilencesOnlyItsOwnFrame)
{
    TestHierarchy* px = Make();
    px->Reset();
    const struct
    {
        f32 fTimer;
        int iSounds;
    } axSteps[] = {{0.5f, 1}, {2.0f, 1}, {2.1f, 2}, {2.1f, 3}, {3.5f, 3}, {3.6f, 4}};
    for (const auto& c : axSteps)
    {
        // The timer is set by hand and only the animation is updated, so the step is the
        // difference to the value before: 0.5 to 2.0 is 1.5 s and silent, 2.0 to 2.1 plays, no
        // step at all also plays, and 2.1 to 3.5 is silent again.
        m_pxCutscene->Timer = c.fTimer;
        px->UpdateAnimation();
        EXPECT_EQ(px->m_iSoundPlays, c.iSounds) << c.fTimer;
        // The last time is stored in silent frames as well; otherwise the next frame would measure
        // the same jump again and stay silent too.
        EXPECT_EQ(px->GetLastAnimTimer(), c.fTimer);
    }
    px->Stop();
}

TEST_F(HierarchyTest, StartingHiddenHoldsAtEveryResetAndTheHideEventAtAnyTime)
{
    TestHierarchy* px = Make();
    px->HierarchyFlags = Kelto_Cutscene_Actor_Hierarchy::FLAG_STARTS_HIDDEN;
    px->Reset();
    EXPECT_TRUE(px->IsHidden());
    px->UpdateAnimation();
    // An event may show the actor during the scene, but that lasts only until the next reset,
    // which goes by the flag again.
    px->SetHidden(false);
    EXPECT_FALSE(px->IsHidden());
    px->Stop();
    px->Reset();
    EXPECT_TRUE(px->IsHidden()) << "every reset";
    // Without the flag, a reset shows the actor.
    px->HierarchyFlags = 0;
    px->Reset();
    EXPECT_FALSE(px->IsHidden());
    px->SetHidden(true);
    // Moves the timer on so that the animation update has a step to work with and passes the
    // hidden state on to the render flags.
    m_pxCutscene->Timer = 0.5f;
    px->UpdateAnimation();
    EXPECT_TRUE(px->GetRenderFlags() & 0x2000000u) << "a hidden hierarchy is not drawn";
    px->Stop();
}

// What each play operation adds: flags, priority, the backwards flag and the normalised range.
TEST_F(HierarchyTest, ThePlayOperationsAddTheirControllers)
{
    TestHierarchy* px = Make();
    px->Reset();
    Kelto_Animation* pxAnim = px->GetAnimation();
    ASSERT_NE(pxAnim, nullptr);
    m_pxCutscene->Timer = 1.0f;
    const u32 uHash = Kelto_GetHashID(TEST_ANIM);
    struct Case
    {
        const char* szName;
        u32 uID;
        u32 uFlags;
        u32 uPriority;
    };
    // The caller's 0x40 has to appear among the controller's flags: the full and the index row
    // below differ by just that bit.
    const u32 uFull = px->PlayAnimation(uHash, 0.5f, 0x40, 0.0f);
    const u32 uIndex = px->PlayAnimationByIndex(1, 0.5f, 0, 0.25f, 0.0f);
    // The range is given from 0.75 down to 0.25, so this one runs backwards; its flags differ from
    // the index row by 0x2000000.
    const u32 uPartial = px->PlayPartialAnimation(1, 0.5f, 0.75f, 0.25f, 0, 0.0f, 0.0f);
    const u32 uLayered = px->PlayLayeredAnimation(1, 0.5f, 0, 0.5f, 0.1f, 0.1f, true, 0.0f);
    const u32 uLayeredPartial = px->PlayLayeredPartialAnimation(1, 0.5f, 0.9f, 0.1f, 0, 0.5f, 0, 0, false, 0.0f);
    const Case axCases[] = {
        {"full", uFull, 0x100004D, 0x8000},
        {"index", uIndex, 0x100000D, 0x8000},
        {"partial", uPartial, 0x300000D, 0x8000},
        {"layered", uLayered, 0xE, 0},
        {"layered partial", uLayeredPartial, 0x2000C, 0},
    };
    for (const Case& c : axCases)
    {
        ASSERT_NE(c.uID, 0u) << c.szName;
        // The animation hands out controllers by their base type, so the cast also checks that the
        // right kind was made.
        auto* pxController = dynamic_cast<Kelto_AnimationController_Animation*>(pxAnim->GetControllerAnimation(c.uID));
        ASSERT_NE(pxController, nullptr) << c.szName;
        EXPECT_EQ(pxController->GetFlags(), c.uFlags) << c.szName;
        EXPECT_EQ(pxController->GetPriority(), c.uPriority) << c.szName;
    }
    // Two layers were started after it, but a layer does not replace the current full-body
    // animation.
    EXPECT_EQ(px->GetCurrentAnimation(), uPartial) << "the last full-body animation started";
    EXPECT_EQ(uFull, uHash);
    // The controllers are found by ID, so a second start of the same animation cannot use the hash
    // again while the first is there.
    EXPECT_EQ(uIndex, uHash + 1) << "the next free ID above the hash";

    // Backwards from 0.75 to 0.25: from 0.25 up to 0.75 of the reversed animation.
    auto* pxPartial = dynamic_cast<Kelto_AnimationController_Animation*>(pxAnim->GetControllerAnimation(uPartial));
    EXPECT_NEAR(pxPartial->GetParametricTimer(), 0.25f, 1e-6f);
    EXPECT_NEAR(pxPartial->GetTargetTimer(), 0.75f, 1e-6f);
    // A layer whose animation is not loaded is taken back; an empty list entry plays nothing.
    EXPECT_EQ(px->PlayLayeredAnimation(0, 0.5f, 0, 0.5f, 0.1f, 0.1f, true, 0.0f), 0u);
    // Index 0 is "walk", a name without data. The controller must be gone again, not merely
    // reported as 0.
    EXPECT_EQ(pxAnim->GetControllerAnimation(Kelto_GetHashID("walk")), nullptr);
    EXPECT_EQ(px->PlayAnimationByIndex(7, 0.5f, 0, 0.0f, 0.0f), 0u);
    // Stopping by ID removes the layer at once, without waiting for the blend-out it was given.
    px->StopAnimation(uLayered);
    EXPECT_EQ(pxAnim->GetControllerAnimation(uLayered), nullptr);
    px->Stop();
}

// The search order of the skin and animation files, and a name too long for a path is refused
// whole rather than cut into another file's name.
TEST_F(HierarchyTest, TheTextureAnimationEventSetsTheSequenceAndSpeedItsBitsName)
{
    TestHierarchy* px = Make();
    px->Reset();
    Kelto_Animation* pxAnim = px->GetAnimation();
    ASSERT_NE(pxAnim, nullptr);
    struct Case
    {
        const char* szWhat;
        s32 iFrame;
        f32 fValue;
        // Bit 0 applies the frame as the sequence and bit 1 applies the value as the speed; what
        // is not selected has to stay as it was, even though a value is passed.
        u32 uWhich;
        u32 uSequence;
        f32 fSpeed;
        bool bRestarted;
    };
    // Each case starts from sequence 1 at speed 2, a second into it (half a second at twice the rate).
    const Case axCases[] = {
        {"bit 0: another sequence restarts", 3, 5.0f, 1, 3, 2.0f, true},
        {"bit 0: the same sequence runs on", 1, 5.0f, 1, 1, 2.0f, false},
        {"bit 1: the speed only", 3, 5.0f, 2, 1, 5.0f, false},
        {"both", 4, 0.5f, 3, 4, 0.5f, true},
        {"neither", 4, 0.5f, 0, 1, 2.0f, false},
        {"a negative frame is no sequence", -1, 5.0f, 1, 1, 2.0f, false},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szWhat);
        // A sequence restarts only when it changes. The case before may have left sequence 1
        // running, so going through 0 makes sure that 1 begins at time 0.
        pxAnim->SetTextureAnimSequence(0);
        pxAnim->SetTextureAnimSequence(1);
        pxAnim->SetTextureAnimSpeed(2.0f);
        pxAnim->UpdateAndPlaySounds(0.5f, true);
        const f32 fBefore = pxAnim->GetTextureAnimTime();
        // With a time of 0 a restarted and a continued sequence could not be told apart.
        ASSERT_GT(fBefore, 0.0f);
        px->SetTextureAnimation(c.iFrame, c.fValue, c.uWhich);
        EXPECT_EQ(pxAnim->GetTextureAnimSequence(), c.uSequence);
        EXPECT_FLOAT_EQ(pxAnim->GetTextureAnimSpeed(), c.fSpeed);
        // Compared with the time taken just before the call, so the speed change alone must not
        // touch the time.
        EXPECT_FLOAT_EQ(pxAnim->GetTextureAnimTime(), c.bRestarted ? 0.0f : fBefore);
    }
}

TEST_F(HierarchyTest, SkinsAndAnimationsAreSearchedInOrderAndLongNamesRefused)
{
    m_pxCutscene->Folder = "Cutscenes\\Intro";
    Kelto_Cutscene_Record* pxRecord = m_pxCutscene->GetRecord();
    // There is no file for this name, so the search goes through its whole list. The new index is
    // kept, since the entry is looked up again below.
    const s32 iSkin = pxRecord->m_xSkinNames.Add("nobody");
    TestHierarchy* px = Make(iSkin);
    px->AnimationID = 0;
    px->LoadSkins();
    // Three places for the skin, then three for the animation: the character's folder with both
    // extensions, then the cutscene's own folder. Animations are sought under the name of the
    // skin.
    const std::vector<std::string> asExpected = {
        "Characters\\nobody\\nobody.klt", "Characters\\nobody\\nobody.skin", "Cutscenes\\Intro\\nobody.klt",
        "Characters\\nobody\\Anims\\walk.klt", "Characters\\nobody\\Anims\\walk.anim", "Cutscenes\\Intro\\walk.klt"};
    EXPECT_EQ(px->m_asLoads, asExpected);
    EXPECT_EQ(pxRecord->m_xSkinFileNames.GetName(iSkin), nullptr) << "nothing found, nothing stored";

    // In the character path the name occurs twice, so it would be over 340 characters long. The
    // cutscene folder has 16 characters in front, the name 170 and the extension 4, which makes
    // 190 and still fits.
    const std::string sLong(170, 'x');
    const s32 iLong = pxRecord->m_xSkinNames.Add(sLong.c_str());
    px = Make(iLong);
    // Set up after the first search, so the reports belong to the long name alone.
    Kelto_TestAssertCapture xAsserts;
    px->LoadSkins();
    for (const std::string& s : px->m_asLoads)
        EXPECT_LT(s.size(), (size_t)Kelto_ClientCutscene_Actor_Hierarchy::MAX_PATH_LENGTH);
    EXPECT_EQ(px->m_asLoads.size(), 1u) << "only the folder path fits";
    EXPECT_TRUE(xAsserts.Has("is longer than 199 characters")) << xAsserts.Text();

    // The second place of the animation search holds it: the path found is stored.
    px = Make(0);
    px->m_sFound = "Characters\\a\\Anims\\cutscene_actor_test_found.anim";
    px->m_sFoundAnimation = "cutscene_actor_test_found";
    Kelto_String xFile;
    EXPECT_TRUE(px->LoadAnimation("cutscene_actor_test_found", xFile));
    EXPECT_STREQ(xFile.GetString(), px->m_sFound.c_str());
    // The search stopped at the second path, as the first try with the other extension found
    // nothing.
    EXPECT_EQ(px->m_asLoads.size(), 2u);
    EXPECT_TRUE(px->LoadAnimation("cutscene_actor_test_found", xFile)) << "loaded now";
    // The count has not moved: an animation that is loaded already is found without touching a
    // file.
    EXPECT_EQ(px->m_asLoads.size(), 2u);
}

// Unloading gives back the actor's entries of the cutscene's name lists.
TEST_F(HierarchyTest, UnloadGivesBackTheNameListEntries)
{
    Kelto_Cutscene_Record* pxRecord = m_pxCutscene->GetRecord();
    TestHierarchy* px = Make(0);
    px->AnimationID = 1;
    // The lists are filled by MakeCutscene, so the sizes are read here and compared as
    // differences.
    const s32 iSkins = pxRecord->m_xSkinNames.GetNumEntries();
    const s32 iAnimations = pxRecord->m_xAnimationNames.GetNumEntries();
    px->Unload();
    EXPECT_EQ(pxRecord->m_xSkinNames.GetName(0), nullptr);
    EXPECT_EQ(pxRecord->m_xSkinNames.GetNumEntries(), iSkins - 1);
    EXPECT_EQ(pxRecord->m_xAnimationNames.GetName(1), nullptr);
    EXPECT_EQ(pxRecord->m_xAnimationNames.GetNumEntries(), iAnimations - 1);
    // Giving an entry back empties its place and leaves the others where they are, so index 0
    // still names the same animation and indices held by other actors stay valid.
    EXPECT_STREQ(pxRecord->m_xAnimationNames.GetName(0), "walk");
    EXPECT_EQ(px->AnimationID, -1);
    // A second unload finds the entry empty: reported, nothing changes.
    Kelto_TestAssertCapture xAsserts;
    px->Unload();
    EXPECT_TRUE(xAsserts.Has("!m_pxList[index].IsNull()")) << xAsserts.Text();
    EXPECT_EQ(pxRecord->m_xSkinNames.GetNumEntries(), iSkins - 1);
}

// With collisions a hierarchy actor pushes through an externally controlled object that
// follows it, its proxy made from the main skin's box.
TEST_F(HierarchyTest, CollisionsMakeAnObjectThatFollowsTheActor)
{
    TestHierarchy* px = Make(0, {{0.0f, V(0, 0, 0)}, {10.0f, V(10, 0, 0)}});
    px->SetCollisionsEnabled(true);
    px->Reset();
    // Takes root motion out, so that the track alone moves the actor and its object.
    px->m_xDelta = V(0, 0, 0);
    px->Update(1.0f);
    // The object is there after the first update that follows the reset.
    ASSERT_NE(px->GetDynamicObject(), nullptr);
    EXPECT_NE(px->GetDynamicObject()->GetCollisionProxyData(), nullptr);
    px->Stop();
    // Stop has to give up the object and the proxy data together, because the object refers to
    // that data.
    EXPECT_EQ(px->GetDynamicObject(), nullptr);
    EXPECT_EQ(px->CollisionProxyData, nullptr);
}

} // namespace cutscene_actor_test

namespace cutscene_actor_test
{
// The start animation plays at the track's speed; bit 28 keeps the animation's own rate.
TEST_F(HierarchyTest, TheTrackSetsTheRateUnlessBit28KeepsTheAnimationsOwn)
{
    for (bool bOwnRate : {false, true})
    {
        TestHierarchy* px = Make(0, {{0.0f, V(0, 0, 0)}, {10.0f, V(10, 0, 0)}});
        // Index 1 has data behind it, so Reset can start it as the actor's first animation.
        px->AnimationID = 1;
        px->AnimationFlags = bOwnRate ? Kelto_Cutscene_Actor_Hierarchy::ANIMATION_FLAG_SPEED_NOT_FROM_TRACK : 0;
        px->Reset();
        EXPECT_EQ(px->SpeedFromTrack, !bOwnRate);
        ASSERT_NE(px->GetAnimation(), nullptr);
        auto* pxController = dynamic_cast<Kelto_AnimationController_Animation*>(
            px->GetAnimation()->GetControllerAnimation(px->GetCurrentAnimation()));
        ASSERT_NE(pxController, nullptr);
        EXPECT_EQ(pxController->GetFlags(), 0x10009u);
        EXPECT_EQ(pxController->GetPriority(), 0x8000u);
        // Taken before any update, while the animation still runs at its own rate.
        const f32 fOwn = pxController->GetDuration();
        // Update moves the actor along its track, and UpdateAnimation then sets the rate, so both
        // are needed before the duration can change.
        px->Update(1.0f);
        m_pxCutscene->Timer = 1.0f;
        px->UpdateAnimation();
        if (bOwnRate)
        {
            EXPECT_EQ(pxController->GetDuration(), fOwn);
        }
        else
        {
            EXPECT_NE(pxController->GetDuration(), fOwn);
        }
        px->Stop();
    }
}

// A camera riding an animation is moved by its bone 0 at the animation's normalised time.
TEST_F(CutsceneCameraTest, AFollowedAnimationMovesTheCameraByItsFirstBone)
{
    AnimationData();
    Kelto_ClientCutscene_Actor_Camera* pxCamera = Start(0, 0.0f);
    m_pxCutscene->Play(false);
    pxCamera->FollowAnimation(1, 0.0f, 0);
    ASSERT_NE(pxCamera->FollowedAnimation, nullptr);
    // Half a second into the one-second animation bone 0 is at (0, 0.5, 0). Added to the track's
    // (10, 0, 0), it raises the camera to y = 0.5 and leaves x alone.
    m_pxCutscene->Update(0.5f);
    Kelto_Vector_3 x;
    pxCamera->GetPosition(x);
    EXPECT_NEAR(x.x, 10.0f, 1e-4f);
    EXPECT_NEAR(x.y, 0.5f, 1e-4f);
    // Index 0 has no data. The request also ends the animation followed so far, so at the next
    // update the camera is back on its track with y = 0.
    pxCamera->FollowAnimation(0, 0.0f, 0);
    EXPECT_EQ(pxCamera->FollowedAnimation, nullptr) << "an animation that is not loaded is ignored";
    m_pxCutscene->Update(0.5f);
    pxCamera->GetPosition(x);
    EXPECT_NEAR(x.y, 0.0f, 1e-4f);
}
// A face setup gives the actor a face handler registered under its actor ID from the reset to
// the stop; without one a facial animation is reported and nothing plays.
TEST_F(HierarchyTest, AFaceSetupRegistersAFaceForTheActorIDWhileItPlays)
{
    TestHierarchy* px = Make(0);
    px->ActorID = 11520;
    {
        Kelto_TestAssertCapture xAsserts;
        px->Reset();
        // No face setup was given, so Reset made no face. The report names the actor, "Hero", as
        // set by Make.
        px->PlayFacialAnimation(Kelto_GetHashID("smile"), 0.0f, false);
        EXPECT_TRUE(xAsserts.Has("Attempting to play facial animation on cutscene actor 'Hero'.")) << xAsserts.Text();
        px->Stop();
    }
    // Has to be set before Reset, which is where the face is made and registered.
    px->FaceSetupHash = Kelto_GetHashID("cutscene_actor_test_face");
    px->Reset();
    EXPECT_TRUE(px->HasFaceObject());
    // Looked up by the actor's ID, the way other code would find the face, and not through the
    // actor itself.
    EXPECT_NE(Kelto_FacialAnimation_System::FindAnimationHandler(11520), nullptr);
    px->Stop();
    EXPECT_FALSE(px->HasFaceObject());
    // The handler must leave the registry along with the face, or a later lookup of this ID would
    // find an object that no longer exists.
    EXPECT_EQ(Kelto_FacialAnimation_System::FindAnimationHandler(11520), nullptr);
}
} // namespace cutscene_actor_test
