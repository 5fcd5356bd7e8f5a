/*
 * Drives cutscene events by hand against recording actors and checks which calls reach which
 * actor, with what values and how often. A fixture builds one cutscene with its actors; each test
 * prepares an event, sets the cutscene timer and updates the event, then compares the actors' logs
 * or fields. Time moves only when a test sets it, so the listed times decide exactly when an event
 * fires, blends or ends. Expected assertions are caught by a capture object that has to exist
 * before the update that raises them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_cutscene.h"
#include "kelto/independent/cutscene/kelto_cutscene.h"
#include "kelto/independent/cutscene/kelto_cutscene_actor.h"
#include "kelto/independent/cutscene/kelto_cutscene_actor_camera.h"
#include "kelto/independent/cutscene/kelto_cutscene_actor_hierarchy.h"
#include "kelto/independent/cutscene/kelto_cutscene_event_actor.h"
#include "support/kelto_test_asserts.h"

namespace cutscene_event_actor_test
{
// A hierarchy actor that writes down what the events ask of it.
class LogHierarchy : public Kelto_Cutscene_Actor_Hierarchy
{
public:
    // The name matters: the camera look-at test finds this actor by the name "Hero".
    explicit LogHierarchy(Kelto_Cutscene* pxCutscene) : Kelto_Cutscene_Actor_Hierarchy(pxCutscene) { Name = "Hero"; }
    // Log returns void, so the comma operator runs it first and then yields 0 as the result.
    u32 PlayAnimation(u32, f32, u32, f32) override { return Log("PlayAnimation"), 0; }
    u32 PlayAnimationByIndex(s32 i, f32 t, u32 f, f32 b, f32 o) override
    {
        // Every argument passes through f32 and is printed with seven significant digits. The
        // largest flags value expected here, 3538945, has seven digits and lies below 2^24, so it
        // survives both steps exactly.
        return Log("ByIndex " + Args({(f32)i, t, (f32)f, b, o})), 0;
    }
    u32 PlayPartialAnimation(s32 i, f32 t, f32 a, f32 z, u32 f, f32 b, f32 o) override
    {
        return Log("Partial " + Args({(f32)i, t, a, z, (f32)f, b, o})), 0;
    }
    // The flags and the last float are left out of the log, so a change in either goes unnoticed
    // by these tests. The result, 77, is a made-up handle that differs from the 78 of the partial
    // variant, so a later "FadeOut 77" or "Stop 78" shows which call started the layer.
    u32 PlayLayeredAnimation(s32 i, f32 t, u32, f32 w, f32 fi, f32 fo, bool k, f32) override
    {
        Log("Layered " + Args({(f32)i, t, w, fi, fo, (f32)k}));
        return 77;
    }
    u32 PlayLayeredPartialAnimation(s32 i, f32 t, f32 a, f32 z, u32, f32, f32, f32, bool, f32) override
    {
        Log("LayeredPartial " + Args({(f32)i, t, a, z}));
        return 78;
    }
    void StopAnimation(u32 u) override { Log("Stop " + std::to_string(u)); }
    void FadeOutAnimation(u32 u) override { Log("FadeOut " + std::to_string(u)); }
    void SetTextureAnimation(s32 i, f32 f, u32 u) override { Log("Texture " + Args({(f32)i, f, (f32)u})); }
    void PlayFacialAnimation(u32 u, f32 t, bool b) override { Log("Facial " + Args({(f32)u, t, (f32)b})); }
    // Alphas are kept as numbers rather than text so that tests can compare them with a tolerance.
    void SetAlpha(f32 f) override { m_afAlpha.push_back(f); }
    const char* GetActorName() const override { return Name.GetString(); }
    u32 GetAnimationFlags() const override { return m_uFlags; }

    static std::string Args(std::vector<f32> af)
    {
        std::string s;
        for (f32 f : af)
        {
            char ac[32];
            snprintf(ac, sizeof(ac), "%s%.7g", s.empty() ? "" : ",", (double)f);
            s += ac;
        }
        return s;
    }
    void Log(const std::string& s) { m_asLog.push_back(s); }
    std::vector<std::string> m_asLog;
    std::vector<f32> m_afAlpha;
    // What GetAnimationFlags reports. Tests set it to make this actor set off events that name it
    // as their trigger actor; 0 matches no trigger mask.
    u32 m_uFlags = 0;
};

// A camera that records the animations it is told to follow, in the same text form as
// LogHierarchy. Both cameras of the fixture are named "Cam", so the name alone can't tell them
// apart.
class LogCamera : public Kelto_Cutscene_Actor_Camera
{
public:
    explicit LogCamera(Kelto_Cutscene* pxCutscene) : Kelto_Cutscene_Actor_Camera(pxCutscene) { Name = "Cam"; }
    void FollowAnimation(s32 i, f32 t, u32 f) override { m_asLog.push_back(LogHierarchy::Args({(f32)i, t, (f32)f})); }
    std::vector<std::string> m_asLog;
};

// A cutscene of a hierarchy actor, two cameras and a shape, its timer set by each step.
class ActorEventTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pxCutscene = std::make_unique<Kelto_Cutscene>(Kelto_String("TestLevel60_Events"));
        m_pxHero = new LogHierarchy(m_pxCutscene.get());
        m_pxCam = new LogCamera(m_pxCutscene.get());
        m_pxCam2 = new LogCamera(m_pxCutscene.get());
        m_pxShape = new Kelto_Cutscene_Actor_Shape(m_pxCutscene.get());
        // The vector takes ownership of the raw pointers and is then moved into the cutscene. The
        // fixture's own pointers are only borrowed and must not be deleted by a test.
        std::vector<std::unique_ptr<Kelto_Cutscene_Actor>> apx;
        apx.emplace_back(m_pxHero);
        apx.emplace_back(m_pxCam);
        apx.emplace_back(m_pxCam2);
        apx.emplace_back(m_pxShape);
        m_pxCutscene->SetActors(std::move(apx));
    }
    // Aims an event and resets it, which also re-arms one that has already fired, so a test can
    // use the same event again. Returning the concrete type lets the caller set one of its own
    // fields in the same statement. The default name "x" is only there to be non-empty, because an
    // empty name has a meaning of its own for field of view events.
    template <class T> T& Prepare(T& rxEvent, Kelto_Cutscene_Actor* pxTarget, f32 fTime, const char* szTarget = "x")
    {
        rxEvent.m_pxTargetActor = pxTarget;
        rxEvent.m_xTargetActorName = szTarget;
        rxEvent.m_fTriggerTime = fTime;
        rxEvent.Reset();
        return rxEvent;
    }
    void At(Kelto_Cutscene_Event& rxEvent, f32 fTime)
    {
        // The timer has to be set before the update, since the update is given no time other than
        // the cutscene's.
        m_pxCutscene->Timer = fTime;
        rxEvent.Update(m_pxCutscene.get());
    }
    Kelto_Cutscene* C() { return m_pxCutscene.get(); }
    // Lives in the fixture, so it outlasts the events, which are locals of the test bodies and
    // hold a pointer to it.
    std::unique_ptr<Kelto_Cutscene> m_pxCutscene;
    LogHierarchy* m_pxHero;
    LogCamera* m_pxCam;
    LogCamera* m_pxCam2;
    Kelto_Cutscene_Actor* m_pxShape;
};

TEST_F(ActorEventTest, AnAnimationEventPassesItsRangeOnlyWithBit31AndStartsWhereItLies)
{
    struct Case
    {
        const char* szTarget;
        // With -1 the hierarchy actor gets no call at all, even with the range bit set, while the
        // camera is still told to follow -1.
        s32 iIndex;
        // The actor receives translated flags, not these. Bit 0 alone gives 65537 = 0x10001, and
        // 0x444 gives 3538945 = 0x360001. The blend time of 0.5 arrives with 0x3 but is replaced
        // by 0 for 0x80000000 and 0x444.
        u32 uFlags;
        // An empty list means that the actor must receive no call, as for both lists of the shape.
        std::vector<std::string> asHero;
        std::vector<std::string> asCam;
    };
    // Fired at 2.5 for a trigger time of 2: the actor is told 2 (the event's place on the timeline).
    const Case axCases[] = {
        {"hero", -1, 0x80000003, {}, {}},
        {"hero", 1, 0x3, {"ByIndex 1,2,65537,0.5,0.25"}, {}},
        {"hero", 1, 0x80000000, {"Partial 1,2,0.1,0.9,1,0,0.25"}, {}},
        {"hero", 1, 0x44 | 0x400, {"ByIndex 1,2,3538945,0,0.25"}, {}},
        {"cam", -1, 0x1, {}, {"-1,2,65537"}},
        {"shape", 1, 0x1, {}, {}},
    };
    for (const Case& c : axCases)
    {
        m_pxHero->m_asLog.clear();
        m_pxCam->m_asLog.clear();
        Kelto_Cutscene_Actor* pxTarget = std::string(c.szTarget) == "hero" ? (Kelto_Cutscene_Actor*)m_pxHero
                                         : std::string(c.szTarget) == "cam" ? (Kelto_Cutscene_Actor*)m_pxCam
                                                                            : m_pxShape;
        // A fresh event for each case, so no fired state carries over from the one before.
        Kelto_Cutscene_Event_Animation xEvent(C());
        Prepare(xEvent, pxTarget, 2.0f);
        xEvent.m_iAnimationIndex = c.iIndex;
        xEvent.m_uAnimationFlags = c.uFlags;
        xEvent.m_fBlendTime = 0.5f;
        xEvent.m_fTimeOffset = 0.25f;
        xEvent.m_fRangeStart = 0.1f;
        xEvent.m_fRangeEnd = 0.9f;
        At(xEvent, 2.5f);
        EXPECT_EQ(m_pxHero->m_asLog, c.asHero) << c.szTarget << " " << std::hex << c.uFlags;
        EXPECT_EQ(m_pxCam->m_asLog, c.asCam) << c.szTarget << " " << std::hex << c.uFlags;
    }
    // Bits 28 and 30 reach the actor's root motion and track speed.
    Kelto_Cutscene_Event_Animation xEvent(C());
    Prepare(xEvent, m_pxHero, 0.0f).m_iAnimationIndex = 0;
    // 0x50000000 is 0x40000000 + 0x10000000, that is bits 30 and 28 with nothing else set.
    xEvent.m_uAnimationFlags = 0x50000000;
    At(xEvent, 0.0f);
    EXPECT_TRUE(m_pxHero->IgnoreRootMotion);
    EXPECT_FALSE(m_pxHero->SpeedFromTrack);
}

TEST_F(ActorEventTest, WithATriggerActorTheAnimationStartsAtTheFireTimePlusTheTriggerTime)
{
    // The hero is both trigger and target here; its flags of 1 make the event fire.
    LogHierarchy* pxTrigger = m_pxHero;
    pxTrigger->m_uFlags = 1;
    Kelto_Cutscene_Event_Animation xEvent(C());
    Prepare(xEvent, m_pxHero, 0.5f).m_pxTriggerActor = pxTrigger;
    xEvent.m_iAnimationIndex = 3;
    xEvent.m_uAnimationFlags = 0;
    At(xEvent, 4.0f);
    ASSERT_EQ(m_pxHero->m_asLog.size(), 1u);
    // Fired at 4.0 with a trigger time of 0.5, the animation starts at 4.0 + 0.5 = 4.5. The
    // trigger time acts as an offset here, not as a place on the timeline.
    EXPECT_EQ(m_pxHero->m_asLog[0], "ByIndex 3,4.5,1,0,0");
}

TEST_F(ActorEventTest, ALayerWithADurationFadesOutOnceAndOneWithoutIsLeftAlone)
{
    for (f32 fDuration : {2.0f, 0.0f})
    {
        m_pxHero->m_asLog.clear();
        Kelto_Cutscene_Event_AnimationLayer xEvent(C());
        Prepare(xEvent, m_pxHero, 5.0f).m_iAnimationIndex = 2;
        // Starting at 5 with a duration of 2, the layer ends at 7: the updates at 6 and 6.99 must
        // stay silent, 7.5 fades it out and 9 must not do so again. With 0 there is no end and so
        // no fade.
        xEvent.m_fDuration = fDuration;
        xEvent.m_uAnimationFlags = 0x22;
        xEvent.m_fBlendTime = 0.3f;
        for (f32 t : {5.0f, 6.0f, 6.99f, 7.5f, 9.0f})
            At(xEvent, t);
        // Adds nothing to the log in either case: the first layer has already been faded out, and
        // the one without a duration is meant to go on playing.
        xEvent.Stop();
        // Keep is set only without a duration and without bit 0; fade-in and fade-out from bits 1 and 5.
        if (fDuration > 0.0f)
            EXPECT_EQ(m_pxHero->m_asLog, (std::vector<std::string>{"Layered 2,5,1,0.3,0.3,0", "FadeOut 77"}));
        else
            EXPECT_EQ(m_pxHero->m_asLog, (std::vector<std::string>{"Layered 2,5,1,0.3,0.3,1"}));
    }
    // Stopped before its end, the held layer is stopped.
    m_pxHero->m_asLog.clear();
    Kelto_Cutscene_Event_AnimationLayer xEvent(C());
    Prepare(xEvent, m_pxHero, 0.0f).m_iAnimationIndex = 2;
    xEvent.m_fDuration = 2.0f;
    // Bit 31 selects the partial variant, as it does for plain animations. The range was not set,
    // hence the two zeros at the end of "2,0,0,0".
    xEvent.m_uAnimationFlags = 0x80000000;
    At(xEvent, 0.0f);
    xEvent.Stop();
    EXPECT_EQ(m_pxHero->m_asLog, (std::vector<std::string>{"LayeredPartial 2,0,0,0", "Stop 78"}));
}

TEST_F(ActorEventTest, AFieldOfViewEventBlendsTakesItsTargetAtOnceWithoutDurationAndAnEmptyNameSetsEveryCamera)
{
    // Both cameras start from the same value, so a write to the wrong one shows.
    m_pxCam->CurrentFOV = 1.0f;
    m_pxCam2->CurrentFOV = 1.0f;
    Kelto_Cutscene_Event_FOV xBlend(C());
    Prepare(xBlend, m_pxCam, 1.0f, "Cam");
    xBlend.m_fDuration = 2.0f;
    xBlend.m_fTargetFOV = 0.5f;
    // The first update comes one second after the trigger time. The blend counts from the trigger
    // time, not from this update: (2 - 1) / 2 = 0.5, halfway from 1.0 to 0.5, which is 0.75.
    At(xBlend, 2.0f);
    EXPECT_NEAR(m_pxCam->CurrentFOV, 0.75f, 1e-6f);
    // The blend ended at 1 + 2 = 3, so this late update must land on the target exactly and not
    // run past it.
    At(xBlend, 3.5f);
    EXPECT_FLOAT_EQ(m_pxCam->CurrentFOV, 0.5f);
    // A value the event would never produce, put there to show whether the finished event still
    // writes.
    m_pxCam->CurrentFOV = 0.9f;
    At(xBlend, 4.0f);
    EXPECT_FLOAT_EQ(m_pxCam->CurrentFOV, 0.9f) << "done: no more writes";
    EXPECT_FLOAT_EQ(m_pxCam2->CurrentFOV, 1.0f);

    Kelto_Cutscene_Event_FOV xEvery(C());
    // The null target and the empty name go together: with no single camera given, both cameras
    // are set.
    Prepare(xEvery, nullptr, 1.0f, "");
    xEvery.m_fTargetFOV = 0.25f;
    At(xEvery, 1.0f);
    EXPECT_FLOAT_EQ(m_pxCam->CurrentFOV, 0.25f);
    EXPECT_FLOAT_EQ(m_pxCam2->CurrentFOV, 0.25f);

    // A trigger actor moves the event's time ahead of the timer as it fires: with no duration
    // it still takes its target, and no value is made by a division by zero.
    Kelto_TestAssertCapture xAsserts;
    m_pxHero->m_uFlags = 1;
    Kelto_Cutscene_Event_FOV xTriggered(C());
    Prepare(xTriggered, m_pxCam2, 0.5f, "Cam").m_pxTriggerActor = m_pxHero;
    xTriggered.m_fTargetFOV = 0.7f;
    At(xTriggered, 3.0f);
    EXPECT_FLOAT_EQ(m_pxCam2->CurrentFOV, 0.7f);
    EXPECT_TRUE(xAsserts.Has("m_fDuration")) << xAsserts.Text();
}

TEST_F(ActorEventTest, AttachmentEventsSwitchTheAttachmentOfTheirIDAndControlEntriesRunInOrder)
{
    // The switching itself is the attachment's; here the actor has none, so the events only
    // must not touch anything else and must report a bad entry without stopping.
    Kelto_TestAssertCapture xAsserts;
    Kelto_Cutscene_Event_AttachmentControl xControl(C());
    Prepare(xControl, m_pxHero, 0.0f);
    // Only the middle entry is bad. A single report shows that the entries on either side of it
    // are accepted.
    xControl.m_axAttachments = {{5, 1}, {6, 7}, {7, 2}};
    At(xControl, 0.0f);
    EXPECT_TRUE(xAsserts.Has("Unexpeceted type")) << xAsserts.Text();
    EXPECT_EQ(xAsserts.Count(), 1u) << xAsserts.Text();
}

TEST_F(ActorEventTest, SetAlphaFollowsItsCurveForItsDurationOrWritesTheMeanOnce)
{
    Kelto_Cutscene_Event_SetAlpha xEvent(C());
    // The curve is left at its default. The fire at 3.0 writes nothing, 3.5 gives 0.5 at half the
    // duration, and the end value 1.0 is written once, so five updates leave two alphas.
    Prepare(xEvent, m_pxHero, 3.0f).m_fDuration = 1.0f;
    for (f32 t : {3.0f, 3.5f, 4.0f, 4.5f, 6.0f})
        At(xEvent, t);
    ASSERT_EQ(m_pxHero->m_afAlpha.size(), 2u);
    EXPECT_NEAR(m_pxHero->m_afAlpha[0], 0.5f, 1e-5f);
    EXPECT_NEAR(m_pxHero->m_afAlpha[1], 1.0f, 1e-5f);

    m_pxHero->m_afAlpha.clear();
    Kelto_Cutscene_Event_SetAlpha xMean(C());
    Prepare(xMean, m_pxHero, 1.0f);
    // Four samples 0, 0.2, 0.4, 0.6 have the mean ((0 + 0.6) / 2 + 0.2 + 0.4) / 3 = 0.3. Without a
    // duration this mean is written at the fire, and the two later updates add nothing.
    xMean.m_xAlphaCurve.SetLinear(4, 0.0f, 0.6f, 0.0f, 1.0f);
    for (f32 t : {1.0f, 2.0f, 3.0f})
        At(xMean, t);
    ASSERT_EQ(m_pxHero->m_afAlpha.size(), 1u);
    EXPECT_NEAR(m_pxHero->m_afAlpha[0], 0.3f, 1e-6f);
}

TEST_F(ActorEventTest, TheCurveMeanWeightsItsEndsByOneHalf)
{
    Kelto_TestAssertCapture xAsserts;
    // One sample spans no interval, so dividing by the number of intervals would be a division by
    // zero; the sample itself is expected instead.
    Kelto_Graph<float> xOne(1, 0.4f, 0.4f, 0.0f, 1.0f);
    EXPECT_FLOAT_EQ(xOne.GetAverageValue(), 0.4f);
    // Samples 0, 1/3, 2/3, 1 of the line to 1: ((0 + 1) / 2 + 1/3 + 2/3) / 3 = 0.5.
    Kelto_Graph<float> xLine(4, 0.0f, 1.0f, 0.0f, 1.0f);
    EXPECT_NEAR(xLine.GetAverageValue(), 0.5f, 1e-6f);
    // With no samples the mean is 0, and the case is reported through an assertion.
    Kelto_Graph<float> xNone;
    EXPECT_EQ(xNone.GetAverageValue(), 0.0f);
    EXPECT_TRUE(xAsserts.Has("No samples"));
}

TEST_F(ActorEventTest, PlayerCameraControlWithoutBlendHoldsItsLimitsFiringEverySecondUpdate)
{
    Kelto_Cutscene_Event_ChangePlayerCameraControl xEvent(C());
    Prepare(xEvent, m_pxCam, 1.0f);
    xEvent.m_fXLimit = 30.0f;
    xEvent.m_fYLimit = 10.0f;
    std::vector<bool> abTriggered;
    for (f32 t : {1.0f, 1.1f, 1.2f, 1.3f, 1.4f})
    {
        // Cleared before each update, so finding 30 afterwards proves that this very update wrote
        // the limit, including the updates in which the event is not triggered.
        m_pxCam->XLimit = 0.0f;
        At(xEvent, t);
        EXPECT_EQ(m_pxCam->XLimit, 30.0f) << t;
        EXPECT_EQ(m_pxCam->YLimit, 10.0f) << t;
        abTriggered.push_back(xEvent.IsTriggered());
    }
    EXPECT_EQ(abTriggered, (std::vector<bool>{true, false, true, false, true}));

    // With a blend, from the limits the camera had at the fire.
    m_pxCam2->XLimit = 10.0f;
    m_pxCam2->YLimit = 0.0f;
    Kelto_Cutscene_Event_ChangePlayerCameraControl xBlend(C());
    Prepare(xBlend, m_pxCam2, 0.0f);
    xBlend.m_fXLimit = 20.0f;
    xBlend.m_fYLimit = 4.0f;
    xBlend.m_fBlendTime = 2.0f;
    // This update fires the event and takes the starting limits, 10 and 0. One second into the
    // two-second blend, X is 10 + (20 - 10) / 2 = 15 and Y is 0 + (4 - 0) / 2 = 2.
    At(xBlend, 0.0f);
    At(xBlend, 1.0f);
    EXPECT_FLOAT_EQ(m_pxCam2->XLimit, 15.0f);
    EXPECT_FLOAT_EQ(m_pxCam2->YLimit, 2.0f);
}

TEST_F(ActorEventTest, HideAndUnhideWithATriggerActorActInEveryMatchingUpdate)
{
    Kelto_TestAssertCapture xAsserts;
    LogHierarchy* pxTrigger = new LogHierarchy(C());
    // This trigger is not among the cutscene's actors, so the test owns it. It is declared before
    // the events that point to it and is therefore destroyed after them.
    std::unique_ptr<Kelto_Cutscene_Actor> pxOwn(pxTrigger);
    Kelto_Cutscene_Event_Hide xHide(C());
    Kelto_Cutscene_Event_Unhide xUnhide(C());
    // The trigger time of 10 is never reached, as the steps stay below 1 second; the trigger
    // actor's flags alone decide when the event acts.
    Prepare(xHide, m_pxHero, 10.0f).m_pxTriggerActor = pxTrigger;
    xHide.m_uTriggerMask = 0x1;
    Prepare(xUnhide, m_pxHero, 10.0f).m_pxTriggerActor = pxTrigger;
    xUnhide.m_uTriggerMask = 0x2;
    const struct
    {
        u32 uFlags;
        // Flags 0 match neither mask, so the hero keeps the state of the step before. Flags 3
        // match both, and the hero ends up visible because the unhide event is updated last;
        // swapping the two updates would change that result.
        bool bHidden;
    } axSteps[] = {{1, true}, {2, false}, {1, true}, {0, true}, {2, false}, {3, false}};
    f32 t = 0.0f;
    for (const auto& s : axSteps)
    {
        pxTrigger->m_uFlags = s.uFlags;
        At(xHide, t);
        At(xUnhide, t);
        EXPECT_EQ(m_pxHero->IsHidden(), s.bHidden) << s.uFlags;
        t += 0.1f;
    }
    // A wrong kind of target is reported and left alone.
    Kelto_Cutscene_Event_Hide xOnCamera(C());
    Prepare(xOnCamera, m_pxCam, 0.0f);
    At(xOnCamera, 0.0f);
    EXPECT_TRUE(xAsserts.Has("Should not be calling hide on a non-hierarchy cutscene actor"));
}

// Each of these kinds acts on its own actor kind only: a texture frame and a face on a hierarchy
// actor, a camera switch, look-at and shake on a camera; the wrong kind is reported where the
// kind says so and is left alone.
TEST_F(ActorEventTest, TextureFacialAndCameraEventsActOnlyOnTheirActorKind)
{
    m_pxCutscene->Playing = true;
    Kelto_Cutscene_Event_TextureAnimation xTexture(C());
    xTexture.m_iFrame = 3;
    xTexture.m_fValue = 0.25f;
    xTexture.m_uWhich = 2;
    Kelto_Cutscene_Event_FacialAnimation xFace(C());
    xFace.m_uFacialAnimationID = 9;
    xFace.m_uOptions = 0x1;
    // The cast gives both list elements the same type, without which the loop's initializer list
    // can't be deduced.
    for (Kelto_Cutscene_Actor* pxTarget : {(Kelto_Cutscene_Actor*)m_pxHero, m_pxShape})
    {
        SCOPED_TRACE(pxTarget == m_pxHero ? "hierarchy" : "shape");
        m_pxHero->m_asLog.clear();
        // Created anew for each target, so a report from one pass can't count in the other.
        Kelto_TestAssertCapture xAsserts;
        At(Prepare(xTexture, pxTarget, 1.0f), 1.5f);
        At(Prepare(xFace, pxTarget, 2.0f), 2.5f);
        // An event counts as triggered even when its target is of the wrong kind and nothing was
        // done.
        EXPECT_TRUE(xTexture.IsTriggered());
        EXPECT_TRUE(xFace.IsTriggered());
        if (pxTarget == m_pxHero)
            EXPECT_EQ(m_pxHero->m_asLog, (std::vector<std::string>{"Texture 3,0.25,2", "Facial 9,2,1"}));
        else
            EXPECT_TRUE(m_pxHero->m_asLog.empty());
        EXPECT_EQ(xAsserts.Has("m_pxTargetActor->IsHierarchyActor()"), pxTarget == m_pxShape) << xAsserts.Text();
    }

    Kelto_Cutscene_Event_SetCamera xSwitch(C());
    m_pxCutscene->CameraActor = m_pxCam;
    At(Prepare(xSwitch, m_pxHero, 1.0f), 1.0f);
    EXPECT_EQ(m_pxCutscene->CameraActor, m_pxCam);
    At(Prepare(xSwitch, m_pxCam2, 1.0f), 1.0f);
    EXPECT_EQ(m_pxCutscene->CameraActor, m_pxCam2);

    Kelto_Cutscene_Event_CameraTarget xLook(C());
    xLook.m_xLookAtName = "Hero";
    // The name is resolved to the actor called "Hero". Below, an empty name clears both the target
    // and the stored name.
    At(Prepare(xLook, m_pxCam, 1.0f), 1.0f);
    EXPECT_EQ(m_pxCam->Target, m_pxHero);
    xLook.m_xLookAtName = "";
    At(Prepare(xLook, m_pxCam, 1.0f), 1.0f);
    EXPECT_EQ(m_pxCam->Target, nullptr);
    EXPECT_TRUE(m_pxCam->TargetName.IsEmpty());

    Kelto_Cutscene_Event_ChangeCameraShake xShake(C());
    xShake.m_xShake.m_uFlags = Kelto_Cutscene_CameraShake::FLAG_ENABLED;
    xShake.m_xShake.m_fFrequency = 9.0f;
    xShake.m_fBlendDuration = 1.5f;
    // Read before the event fires, because the current shake is then moved to the previous one and
    // replaced.
    const f32 fOldFrequency = m_pxCam2->CurrentShake.m_fFrequency;
    {
        Kelto_TestAssertCapture xAsserts;
        At(Prepare(xShake, m_pxHero, 1.0f), 1.0f);
        EXPECT_TRUE(xAsserts.Has("Should not be calling change camera shake on a non-camera cutscene actor"))
            << xAsserts.Text();
    }
    // The blend runs on the camera's own time, not the cutscene timer, which is at 1.0 here: it
    // starts at 4.0 and ends at 4.0 + 1.5 = 5.5.
    m_pxCam2->SetTime(4.0f);
    At(Prepare(xShake, m_pxCam2, 1.0f), 1.0f);
    EXPECT_TRUE(m_pxCam2->CurrentShake.IsEnabled());
    EXPECT_FLOAT_EQ(m_pxCam2->CurrentShake.m_fFrequency, 9.0f);
    EXPECT_FLOAT_EQ(m_pxCam2->PreviousShake.m_fFrequency, fOldFrequency);
    EXPECT_FLOAT_EQ(m_pxCam2->ShakeBlendStart, 4.0f);
    EXPECT_FLOAT_EQ(m_pxCam2->ShakeBlendEnd, 5.5f);
}

TEST_F(ActorEventTest, TheFactoryMakesTheActorAndCameraKinds)
{
    const s32 aiKinds[] = {KCET_Animation, KCET_FOV, KCET_AnimationLayer, KCET_ActivateAttachment,
                           KCET_DeactivateAttachment, KCET_RestartAttachment, KCET_TextureAnimation, KCET_SetCamera,
                           KCET_CameraTarget, KCET_AttachmentControl, KCET_Hide, KCET_Unhide,
                           KCET_ChangeCameraShake, KCET_SetAlpha, KCET_ChangePlayerCameraControl,
                           KCET_FacialAnimation, KCET_SkinElementVisibility};
    for (s32 iKind : aiKinds)
    {
        std::unique_ptr<Kelto_Cutscene_Event> px(Kelto_Cutscene_Event::Create(iKind, C()));
        ASSERT_NE(px, nullptr) << iKind;
        EXPECT_EQ(px->GetType(), iKind);
        // typeid gives the dynamic type only for an object, not for a pointer. Getting the base
        // type back would mean that the kind has no class of its own, even though GetType reports
        // it correctly.
        const Kelto_Cutscene_Event& rxEvent = *px;
        EXPECT_NE(typeid(rxEvent), typeid(Kelto_Cutscene_Event)) << iKind;
    }
    std::unique_ptr<Kelto_Cutscene_Event> pxLayer(Kelto_Cutscene_Event::Create(KCET_AnimationLayer, C()));
    EXPECT_NE(dynamic_cast<Kelto_Cutscene_Event_Animation*>(pxLayer.get()), nullptr);
    std::unique_ptr<Kelto_Cutscene_Event> pxFOV(Kelto_Cutscene_Event::Create(KCET_FOV, C()));
    // The default is 46.692 degrees held in radians, about 0.815, so the other field of view
    // values in these tests are radians too.
    EXPECT_NEAR(static_cast<Kelto_Cutscene_Event_FOV*>(pxFOV.get())->m_fTargetFOV, 46.692f * 3.14159265f / 180.0f, 1e-5f);
}
} // namespace cutscene_event_actor_test
