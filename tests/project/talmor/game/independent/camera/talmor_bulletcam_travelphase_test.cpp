#include <gtest/gtest.h>

#include "project/talmor/game/independent/camera/talmor_bulletcam_startphase.h"
#include "project/talmor/game/independent/camera/talmor_bulletcam_travelphase.h"
#include "project/talmor/game/independent/camera/talmor_trackingcamerapath.h"
#include "tests/project/talmor/game/independent/camera/talmor_bulletcam_phase_testsupport.h"

namespace
{
using namespace bulletcam_phase_test;
using VictimView = Talmor_BulletCam_TravelPhase_VictimView;

// What a following phase tells the travel phase: where its bullet starts.
class NextPhaseAt final : public Talmor_BulletCam_Phase
{
public:
    explicit NextPhaseAt(f32 fStart) : Talmor_BulletCam_Phase(nullptr), m_fStart(fStart) {}
    u32 GetClassHashID() const override { return 0x7E57AB01u; }
    void Initialise(const Kelto_Blueprint*, const Kelto_Blueprint*, const Kelto_Blueprint*) override {}
    void GetCameraState(Kelto_Vector_3&, Kelto_Vector_3&, Kelto_Matrix_3x3&) override {}
    f32 GetBulletStartDistance() const override { return m_fStart; }

private:
    f32 m_fStart;
};

class BulletCamTravelPhaseTest : public PhaseStage
{
protected:
    // A victim view beside the victim (side 1, so on the camera's unmirrored side), 2 back along the line.
    static void AddVictimView(u32 uHash, std::vector<Param> axMore = {})
    {
        std::vector<Param> ax = {Param::Float("Camera.SideOffset.Initial", 1.0f),
                                 Param::Float("Camera.SideOffset.Final", 1.0f),
                                 Param::Float("Camera.Offset.Initial", 2.0f),
                                 Param::Float("Camera.Offset.Final", 2.0f),
                                 Param::HashKey(H("Camera.Target.Firer"), H("Head")),
                                 Param::HashKey(H("Camera.Target.Victim"), H("Chest")),
                                 Param::HashKey(VictimView::uPARAM_PIVOT_NODE, H("Pivot"))};
        // The test's own values first: a blueprint keeps the first of a hash.
        axMore.insert(axMore.end(), ax.begin(), ax.end());
        AddPhase(uHash, VictimView::uCLASS_HASH, axMore);
    }
    VictimView MakeVictimView(u32 uHash, const Kelto_Blueprint* pxHit = nullptr)
    {
        VictimView x(&m_xCamera);
        x.Initialise(nullptr, Blueprint(uHash), pxHit);
        return x;
    }
    // A running sequence of a plain victim view, for the camera's path and firer.
    void StartPlainSequence()
    {
        AddVictimView(uTRAVEL + 9, {Param::Float("Duration", 1.0f)});
        AddSequence(0, uTRAVEL + 9, 0);
        StartShot();
        ASSERT_TRUE(m_xCamera.IsActive());
    }
};
} // namespace

// The travel phase's bullet starts where the start phase left it and ends no later than where the
// following phase takes it up; ending short of the victim, it ends at the impact.
TEST_F(BulletCamTravelPhaseTest, LinkJoinsTheBulletsDistancesWithTheNeighbours)
{
    StartPlainSequence();
    AddPhase(uSTART, Talmor_BulletCam_StartPhase_Firer::uCLASS_HASH,
             {Param::Float("Duration", 1.0f), Param::FloatKey(Talmor_BulletCam_StartPhase::uPARAM_BULLET_END_DISTANCE, 12.0f)});
    AddVictimView(uTRAVEL, {Param::Float("Duration", 3.0f), Param::Float("Duration.ImpactTime", 1.5f),
                            Param::FloatKey(VictimView::uPARAM_BULLET_START_DISTANCE, 5.0f),
                            Param::FloatKey(VictimView::uPARAM_BULLET_END_OFFSET, 3.0f)});
    Talmor_BulletCam_StartPhase_Firer xStart(&m_xCamera);
    xStart.Initialise(Blueprint(uSTART), nullptr, nullptr);
    const struct
    {
        const char* szCase;
        bool bPrevious;
        f32 fNext;
        f32 fStart, fEndOffset, fDuration;
    } axCases[] = {
        {"alone", false, 1e30f, 5.0f, 3.0f, 3.0f},
        {"after the start phase", true, 1e30f, 12.0f, 3.0f, 3.0f},
        {"before a hit at 4", false, 4.0f, 5.0f, 3.0f, 3.0f},
        {"before a hit at -2", true, -2.0f, 12.0f, -2.0f, 1.5f},
    };
    for (const auto& c : axCases)
    {
        VictimView x = MakeVictimView(uTRAVEL);
        NextPhaseAt xNext(c.fNext);
        x.Link(c.bPrevious ? &xStart : nullptr, c.fNext < 1e29f ? &xNext : nullptr);
        EXPECT_EQ(x.GetBulletStartDistance(), c.fStart) << c.szCase;
        EXPECT_EQ(x.GetBulletEndOffset(), c.fEndOffset) << c.szCase;
        EXPECT_EQ(x.GetDuration(), c.fDuration) << c.szCase;
    }
}

// The last phase, running on through the victim, runs the hit handling at the impact time and
// then slows to "TimeScale.PostHit"; the bullet's distance restarts at the impact point.
TEST_F(BulletCamTravelPhaseTest, TheLastPhaseThroughTheImpactRunsTheHitAndSwitchesItsTimeScale)
{
    AddVictimView(uTRAVEL, {Param::Float("Duration", 2.0f), Param::Float("Duration.ImpactTime", 1.0f),
                            Param::Float("TimeScale", 0.25f), Param::Float("TimeScale.PostHit", 0.05f),
                            Param::FloatKey(VictimView::uPARAM_BULLET_END_OFFSET, 1.0f)});
    AddSequence(0, uTRAVEL, 0);
    StartShot();
    ASSERT_TRUE(m_xCamera.IsActive());
    const VictimView* px = dynamic_cast<const VictimView*>(m_xCamera.GetPhase(0));
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(m_xActors.axEntities[uFIRER].uReleased, 1u) << "no start phase holds the firer";
    m_xServices.fFrame = 0.5f;
    m_xCamera.Update();
    EXPECT_FALSE(px->IsImpactDone());
    EXPECT_EQ(Talmor_Bullet_Camera::GetTimeScale(), 0.25f);
    EXPECT_FLOAT_EQ(px->GetBulletDistance(), 5.0f) << "half way to the hit at 10";
    EXPECT_NEAR(m_xCamera.GetBulletPosition().z, 5.0f, 1e-4f);
    m_xCamera.Update();
    EXPECT_TRUE(px->IsImpactDone());
    EXPECT_EQ(Talmor_Bullet_Camera::GetTimeScale(), 0.05f);
    ASSERT_FALSE(m_xServices.auReleasedUpTo.empty());
    EXPECT_EQ(m_xServices.auReleasedUpTo.front(), 1u) << "the hit's held messages";
    EXPECT_GT(m_xCamera.GetPathCursor(), 1u) << "the next segment";
    EXPECT_FLOAT_EQ(px->GetBulletDistance(), 0.0f) << "at the impact point";
    m_xCamera.Update();
    EXPECT_FLOAT_EQ(px->GetBulletDistance(), 0.5f);

    // Not the last phase: the time scale stays. (A new shot, so the hit is at the camera's cursor again.)
    m_xCamera.Stop(false);
    StartShot();
    VictimView x = MakeVictimView(uTRAVEL);
    NextPhaseAt xNext(5.0f);
    x.Link(nullptr, &xNext);
    x.Start();
    f32 fDt = 1.5f;
    x.Update(fDt);
    EXPECT_TRUE(x.IsImpactDone());
    EXPECT_EQ(x.GetTimeScale(), 0.25f);
    // Ending short of the victim: no hit handling, the hit phase does it.
    VictimView xShort = MakeVictimView(uTRAVEL);
    NextPhaseAt xHitBefore(-1.0f);
    xShort.Link(nullptr, &xHitBefore);
    xShort.Start();
    fDt = 5.0f;
    EXPECT_FALSE(xShort.Update(fDt));
    EXPECT_FALSE(xShort.IsImpactDone());
}

// The travel sound plays once, on the step that reaches its time, never for a phase that starts
// past it, and not over a loop still running.
TEST_F(BulletCamTravelPhaseTest, TheTravelSoundPlaysWhenTheTimeStepsOntoIt)
{
    StartPlainSequence();
    const u32 uSound = 0x50D0001u;
    const u32 uHitSound = 0x50D0002u;
    AddVictimView(uTRAVEL, {Param::Float("Duration", 2.0f), Param::Float("Duration.ImpactTime", 1.5f),
                            Param::HashKey(VictimView::uPARAM_TRAVEL_SOUND_ALONE, uSound),
                            Param::FloatKey(VictimView::uPARAM_TRAVEL_SOUND_TIME_ALONE, 0.5f),
                            Param::HashKey(H("Sound.Travel"), uHitSound),
                            Param::FloatKey(VictimView::uPARAM_TRAVEL_SOUND_TIME_BEFORE_HIT, 0.0f)});
    AddPhase(uHIT, 0x7E57AB02u, {});
    m_xServices.axPlayed.clear();
    VictimView x = MakeVictimView(uTRAVEL);
    x.Start();
    const f32 afSteps[] = {0.3f, 0.2f, 0.3f};
    const size_t auPlayedAfter[] = {0, 1, 1};
    for (u32 u = 0; u < 3; ++u)
    {
        f32 fDt = afSteps[u];
        x.Update(fDt);
        EXPECT_EQ(m_xServices.axPlayed.size(), auPlayedAfter[u]) << "step " << u;
    }
    ASSERT_EQ(m_xServices.axPlayed.size(), 1u);
    EXPECT_EQ(m_xServices.axPlayed[0].uEvent, uSound);
    EXPECT_TRUE(m_xServices.axPlayed[0].bPositioned) << "at the bullet";

    // With a hit phase to follow, the other pair: its time 0 is where the phase starts, never stepped onto.
    m_xServices.axPlayed.clear();
    VictimView xBeforeHit = MakeVictimView(uTRAVEL, Blueprint(uHIT));
    xBeforeHit.Start();
    f32 fDt = 1.0f;
    xBeforeHit.Update(fDt);
    EXPECT_TRUE(m_xServices.axPlayed.empty());

    // The first loop still running: another phase crossing its time starts none; once it ended, it does.
    m_xServices.axPlayed.clear();
    m_xServices.bSoundsRun = true;
    VictimView xFirst = MakeVictimView(uTRAVEL);
    xFirst.Start();
    fDt = 1.0f;
    xFirst.Update(fDt);
    EXPECT_TRUE(m_xServices.axPlayed.empty());
    m_xServices.bSoundsRun = false;
    VictimView xSecond = MakeVictimView(uTRAVEL);
    xSecond.Start();
    fDt = 1.0f;
    xSecond.Update(fDt);
    EXPECT_EQ(m_xServices.axPlayed.size(), 1u);
}

TEST_F(BulletCamTravelPhaseTest, AVictimViewNeedsTheLineFromFirerToVictim)
{
    StartPlainSequence();
    AddVictimView(uTRAVEL, {Param::Float("Duration", 1.0f)});
    const struct
    {
        const char* szCase;
        std::function<void(ActorsDouble&, std::vector<Talmor_BulletPathNode>&)> fnSet;
        bool bValid;
    } axCases[] = {
        {"shown", [](ActorsDouble&, std::vector<Talmor_BulletPathNode>&) {}, true},
        {"no victim flag",
         [](ActorsDouble&, std::vector<Talmor_BulletPathNode>& n) {
             n[1].m_uTypeAndFlags &= ~Talmor_BulletPathNode::FLAG_VICTIM;
         },
         false},
        {"no firer", [](ActorsDouble& a, std::vector<Talmor_BulletPathNode>&) { a.axEntities.erase(uFIRER); }, false},
        {"no victim", [](ActorsDouble& a, std::vector<Talmor_BulletPathNode>&) { a.axEntities.erase(uVICTIM); }, false},
        {"a victim that is no actor",
         [](ActorsDouble& a, std::vector<Talmor_BulletPathNode>&) { a.axEntities[uVICTIM].bActor = false; }, true},
        {"no pivot",
         [](ActorsDouble& a, std::vector<Talmor_BulletPathNode>&) { a.axEntities[uVICTIM].axNodes.erase(H("Pivot")); },
         false},
        {"firer and victim at one point",
         [](ActorsDouble& a, std::vector<Talmor_BulletPathNode>&) {
             a.axEntities[uFIRER].axNodes[H("Head")] = a.axEntities[uVICTIM].axNodes[H("Chest")];
         },
         false},
    };
    for (const auto& c : axCases)
    {
        ActorsDouble xActors = m_xActors;
        std::vector<Talmor_BulletPathNode> axNodes = m_axNodes;
        c.fnSet(xActors, axNodes);
        Talmor_BulletCam_Actors::Set(&xActors);
        VictimView x = MakeVictimView(uTRAVEL);
        EXPECT_EQ(x.IsValid(axNodes.data(), 0, 3, false), c.bValid) << c.szCase;
    }
    Talmor_BulletCam_Actors::Set(&m_xActors);

    // Placed at Start with the points one on another, the camera looks along +z and stays finite.
    m_xActors.axEntities[uFIRER].axNodes[H("Head")] = m_xActors.axEntities[uVICTIM].axNodes[H("Chest")];
    VictimView x = MakeVictimView(uTRAVEL);
    x.Start();
    Kelto_Vector_3 xBullet, xCamera;
    Kelto_Matrix_3x3 xOrientation;
    x.GetCameraState(xBullet, xCamera, xOrientation);
    const Kelto_Vector_3 xPivot = m_xActors.axEntities[uVICTIM].axNodes[H("Pivot")];
    EXPECT_TRUE(VectorNear(xCamera, xPivot + Kelto_Vector_3(1.0f, 0.0f, 2.0f), 1e-4f));
}

// The line from the firer's node to the victim's sets the starting field of view: the near one at
// or below the minimum length, the initial one at or above the maximum, between them in proportion.
TEST_F(BulletCamTravelPhaseTest, TheStartingFieldOfViewFollowsTheFirerToVictimDistance)
{
    StartPlainSequence();
    AddVictimView(uTRAVEL, {Param::Float("Duration", 2.0f), Param::Float("Duration.ImpactTime", 1.5f),
                            Param::Float("Camera.FieldOfView.Initial", 60.0f),
                            Param::Float("Camera.FieldOfView.Final", 20.0f),
                            Param::FloatKey(VictimView::uPARAM_NEAR_FIELD_OF_VIEW, 30.0f),
                            Param::FloatKey(VictimView::uPARAM_MIN_LINE_LENGTH, 4.0f),
                            Param::FloatKey(VictimView::uPARAM_MAX_LINE_LENGTH, 8.0f)});
    const Kelto_Vector_3 xChest = m_xActors.axEntities[uVICTIM].axNodes[H("Chest")];
    const struct
    {
        f32 fDistance, fDegrees;
    } axCases[] = {{2.0f, 30.0f}, {4.0f, 30.0f}, {6.0f, 45.0f}, {8.0f, 60.0f}, {20.0f, 60.0f}};
    for (const auto& c : axCases)
    {
        m_xActors.axEntities[uFIRER].axNodes[H("Head")] = xChest - Kelto_Vector_3(0.0f, 0.0f, c.fDistance);
        VictimView x = MakeVictimView(uTRAVEL);
        x.Start();
        EXPECT_NEAR(x.GetFieldOfView(), c.fDegrees * Kelto_Maths::DegreesToRadians, 1e-5f) << c.fDistance;
        f32 fDt = 1.0f;
        x.Update(fDt);
        EXPECT_NEAR(x.GetFieldOfView(), (c.fDegrees + 20.0f) * 0.5f * Kelto_Maths::DegreesToRadians, 1e-5f)
            << "half way to the final one";
    }
}

// Each frame the travel loop follows the bullet while it plays (the hit stops it); the countdown sound
// starts, at the bullet, on the frame the time left passes its time, and only then.
TEST_F(BulletCamTravelPhaseTest, TheTravelLoopFollowsTheBulletAndTheCountdownStartsAsTheTimeLeftPassesIt)
{
    const u32 uLoop = 0x50D0011u, uCountdown = 0x50D0012u;
    AddVictimView(uTRAVEL, {Param::Float("Duration", 2.0f), Param::Float("Duration.ImpactTime", 1.5f),
                            Param::HashKey(VictimView::uPARAM_TRAVEL_SOUND_ALONE, uLoop),
                            Param::FloatKey(VictimView::uPARAM_TRAVEL_SOUND_TIME_ALONE, 0.25f),
                            Param::HashKey(Talmor_Bullet_Camera::uPARAM_COUNTDOWN_SOUND, uCountdown),
                            Param::FloatKey(Talmor_Bullet_Camera::uPARAM_COUNTDOWN_TIME, 0.9f)});
    AddSequence(0, uTRAVEL, 0);
    StartShot();
    ASSERT_TRUE(m_xCamera.IsActive());
    m_xServices.bSoundsRun = true;
    m_xServices.axPlayed.clear();
    m_xServices.fFrame = 0.5f;
    auto Countdowns = [&] {
        size_t u = 0;
        for (const PlayedSound& x : m_xServices.axPlayed)
            u += x.uEvent == uCountdown ? 1 : 0;
        return u;
    };
    // Time left 2 -> 1.5 -> 1.0: not yet; -> 0.5 passes 0.9; -> 0: past it already.
    const size_t auCountdownsAfter[] = {0, 0, 1, 1};
    for (u32 u = 0; u < 4 && m_xCamera.IsActive(); ++u)
    {
        m_xServices.axMoved.clear();
        m_xCamera.Update();
        EXPECT_EQ(Countdowns(), auCountdownsAfter[u]) << "frame " << u;
        if (u < 2)
        {
            ASSERT_FALSE(m_xServices.axMoved.empty()) << "frame " << u;
            EXPECT_TRUE(VectorNear(m_xServices.axMoved.back().second, m_xCamera.GetBulletPosition(), 1e-5f));
        }
        else
            EXPECT_TRUE(m_xServices.axMoved.empty()) << "the hit stopped the loop, frame " << u;
    }
    ASSERT_EQ(m_xServices.axPlayed.front().uEvent, uLoop);
    for (const PlayedSound& x : m_xServices.axPlayed)
    {
        if (x.uEvent == uCountdown)
        {
            EXPECT_TRUE(x.bPositioned);
        }
    }
}
