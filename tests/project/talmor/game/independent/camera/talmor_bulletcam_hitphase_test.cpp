#include <gtest/gtest.h>

#include "kelto/independent/network/kelto_message.h"
#include "project/talmor/game/independent/camera/talmor_bulletcam_hitphase.h"
#include "project/talmor/game/independent/camera/talmor_bulletcam_travelphase.h"
#include "tests/project/talmor/game/independent/camera/talmor_bulletcam_phase_testsupport.h"
#include "tests/support/kelto_test_asserts.h"

namespace
{
using namespace bulletcam_phase_test;
using HitPhase = Talmor_BulletCam_HitPhase;
using VictimView = Talmor_BulletCam_TravelPhase_VictimView;
constexpr u32 uHIT_EXIT_SOUND = 0x50D0303u;

// The family's timing as the kinds that draw the bullet use it: their Start computes the line and
// the effect times. The camera picture is not what these tests look at.
class TimedHitKind final : public HitPhase
{
public:
    using HitPhase::HitPhase;
    u32 GetClassHashID() const override { return 0x7E57AB02u; }
    void Start() override
    {
        HitPhase::Start();
        ComputeBulletLineAndEffectTimes();
    }
    void GetCameraState(Kelto_Vector_3&, Kelto_Vector_3&, Kelto_Matrix_3x3&) override {}
};

class BulletCamHitPhaseTest : public PhaseStage
{
protected:
    // A running shot whose bullet has reached the victim's entry (node 1); the victim leaves
    // fExitZ along the line, 10 being the entry.
    void StartShotToVictim(f32 fExitZ = 10.4f)
    {
        if (m_xCamera.IsActive())
            m_xCamera.Stop(false);
        m_axNodes[2].m_xPosition.z = fExitZ;
        m_xVictims.abAnimated[uVICTIM] = true;
        m_xVictims.abShowsInternals[uVICTIM] = true;
        if (!Blueprint(uTRAVEL + 9))
            AddPlainTravel();
        StartShot();
        ASSERT_TRUE(m_xCamera.IsActive());
        ASSERT_EQ(m_xCamera.GetPathCursor(), 1u);
        ASSERT_EQ(m_xCamera.GetNumVictimEffects(), 2u) << "the entry and the exit";
    }
    // A plain victim view as the running sequence, for the camera's path and victim.
    static void AddPlainTravel()
    {
        AddPhase(uTRAVEL + 9, VictimView::uCLASS_HASH,
                 {Param::Float("Duration", 1.0f), Param::Float("Camera.SideOffset.Initial", 1.0f),
                  Param::Float("Camera.SideOffset.Final", 1.0f), Param::Float("Camera.Offset.Initial", 2.0f),
                  Param::Float("Camera.Offset.Final", 2.0f), Param::HashKey(H("Camera.Target.Firer"), H("Head")),
                  Param::HashKey(H("Camera.Target.Victim"), H("Chest")),
                  Param::HashKey(VictimView::uPARAM_PIVOT_NODE, H("Pivot")),
                  Param::HashKey(Talmor_Bullet_Camera::uPARAM_EXIT_SOUND, uHIT_EXIT_SOUND)});
        AddSequence(0, uTRAVEL + 9, 0);
    }
    // Each hit phase of a test under its own blueprint.
    TimedHitKind MakeHit(std::vector<Param> axParams)
    {
        const u32 uHash = uHIT + 0x100 + m_uNextHit++;
        AddPhase(uHash, 0x7E57AB02u, axParams);
        TimedHitKind x(&m_xCamera);
        x.Initialise(nullptr, nullptr, Blueprint(uHash));
        return x;
    }
    static void Step(HitPhase& rx, f32 fDt)
    {
        f32 f = fDt;
        rx.Update(f);
    }
    u32 ExitSounds() const
    {
        u32 n = 0;
        for (const PlayedSound& x : m_xServices.axPlayed)
            n += x.uEvent == uHIT_EXIT_SOUND;
        return n;
    }
    u32 m_uNextHit = 0;
};
} // namespace

// An exit before the impact is reported and raised to the impact; the times and offsets are read.
TEST_F(BulletCamHitPhaseTest, TheExitIsNeverBeforeTheImpact)
{
    const struct
    {
        f32 fImpact, fExit, fExpected;
        bool bReported;
    } axCases[] = {{0.5f, 0.3f, 0.5f, true}, {0.5f, 0.8f, 0.8f, false}, {0.5f, 0.5f, 0.5f, false}};
    for (const auto& c : axCases)
    {
        Kelto_Blueprint_System::Reset();
        Kelto_TestAssertCapture xAsserts;
        TimedHitKind x = MakeHit({Param::Float("Duration.ImpactTime", c.fImpact), Param::Float("Duration.ExitTime", c.fExit),
                                  Param::FloatKey(HitPhase::uPARAM_BULLET_INITIAL_IMPACT_OFFSET, -0.5f),
                                  Param::FloatKey(HitPhase::uPARAM_BULLET_FINAL_IMPACT_OFFSET, 0.7f)});
        EXPECT_FLOAT_EQ(x.GetExitTime(), c.fExpected) << c.fExit;
        EXPECT_EQ(xAsserts.Has("Exit time must be no earlier than impact time, setting to the same."), c.bReported)
            << c.fExit;
        EXPECT_FLOAT_EQ(x.GetBulletStartDistance(), -0.5f);
        EXPECT_FLOAT_EQ(x.GetBulletEndDistance(), 0.7f);
    }
}

// The hit handling runs once, at the impact time or on the last update of a phase that ends
// first; the exit handling runs when the time crosses the exit time, never at a start past it.
TEST_F(BulletCamHitPhaseTest, TheHitAndExitRunWhenTheTimeReachesThem)
{
    StartShotToVictim();
    {
        TimedHitKind x = MakeHit({Param::Float("Duration", 2.0f), Param::Float("Duration.ImpactTime", 1.0f),
                                  Param::Float("Duration.ExitTime", 1.4f)});
        x.Start();
        EXPECT_NEAR(x.GetThroughDistance(), 0.4f, 1e-5f);
        Step(x, 0.9f);
        EXPECT_FALSE(x.IsHitDone());
        EXPECT_EQ(m_xCamera.GetPathCursor(), 1u);
        EXPECT_EQ(m_xCamera.GetNextVictimEffect(), 0u);
        Step(x, 0.2f);
        EXPECT_TRUE(x.IsHitDone());
        EXPECT_EQ(m_xCamera.GetPathCursor(), 3u) << "the next segment runs from the victim";
        EXPECT_EQ(m_xCamera.GetNextVictimEffect(), 1u) << "the entry only";
        Step(x, 0.2f);
        EXPECT_EQ(m_xCamera.GetNextVictimEffect(), 1u) << "1.3 s: before the exit";
        EXPECT_EQ(ExitSounds(), 0u);
        Step(x, 0.2f);
        EXPECT_EQ(m_xCamera.GetNextVictimEffect(), 2u) << "1.5 s: the exit";
        EXPECT_EQ(ExitSounds(), 1u);
        Step(x, 0.2f);
        EXPECT_EQ(ExitSounds(), 1u) << "once";
    }
    // The duration runs out before the impact: the last update still shows the hit.
    StartShotToVictim();
    {
        TimedHitKind x = MakeHit({Param::Float("Duration", 0.5f), Param::Float("Duration.ImpactTime", 1.0f),
                                  Param::Float("Duration.ExitTime", 1.0f)});
        x.Start();
        f32 fDt = 0.8f;
        EXPECT_FALSE(x.Update(fDt));
        EXPECT_TRUE(x.IsHitDone());
        EXPECT_EQ(m_xCamera.GetPathCursor(), 3u);
    }
    // Impact and exit at 0: the phase starts on the exit and does not cross it.
    StartShotToVictim();
    {
        TimedHitKind x = MakeHit({Param::Float("Duration", 1.0f)});
        m_xServices.axPlayed.clear();
        x.Start();
        Step(x, 0.1f);
        Step(x, 0.1f);
        EXPECT_TRUE(x.IsHitDone());
        EXPECT_EQ(ExitSounds(), 0u) << "no exit handling";
        EXPECT_FLOAT_EQ(x.GetVictimEffectTime(1), 0.0f) << "the exit effect keeps its own time";
        EXPECT_EQ(m_xCamera.GetNextVictimEffect(), 2u);
    }
}

// The effects are timed by where they lie along the line from the entry to the exit, shifted by
// the effect offset; the first victim effect is always at the impact.
TEST_F(BulletCamHitPhaseTest, EffectsAreTimedAlongTheLineThroughTheVictim)
{
    const struct
    {
        const char* szCase;
        f32 fOffset;
        f32 fPartZ;
        f32 fPartTime, fExitEffectTime;
    } axCases[] = {
        {"a body part 0.1 past the entry", 0.0f, 10.1f, 1.1f, 1.4f},
        {"shifted by the offset", 0.1f, 10.1f, 1.2f, 1.5f},
        {"a body part at the entry", 0.0f, 10.0f, 1.0f, 1.4f},
    };
    for (const auto& c : axCases)
    {
        Kelto_Blueprint_System::Reset();
        StartShotToVictim(10.4f);
        m_xCamera.AddDamagedBodyPart(0, Kelto_Vector_3(0.0f, 0.0f, c.fPartZ));
        TimedHitKind x = MakeHit({Param::Float("Duration", 2.0f), Param::Float("Duration.ImpactTime", 1.0f),
                                  Param::Float("Duration.ExitTime", 1.4f), Param::BoolKey(H("UseVignette"), true),
                                  Param::FloatKey(HitPhase::uPARAM_HIT_EFFECT_IMPACT_OFFSET, c.fOffset),
                                  Param::FloatKey(HitPhase::uPARAM_BULLET_INITIAL_IMPACT_OFFSET, -0.2f),
                                  Param::FloatKey(HitPhase::uPARAM_BULLET_FINAL_IMPACT_OFFSET, 0.6f)});
        x.Start();
        EXPECT_NEAR(x.GetBodyPartTime(0), c.fPartTime, 1e-5f) << c.szCase;
        EXPECT_FLOAT_EQ(x.GetVictimEffectTime(0), 1.0f) << c.szCase;
        EXPECT_NEAR(x.GetVictimEffectTime(1), c.fExitEffectTime, 1e-5f) << c.szCase;
        // The part lies on the line: the drawn bullet keeps to it.
        EXPECT_TRUE(VectorNear(x.GetBulletInitialPoint(), Kelto_Vector_3(0.0f, 0.0f, 9.8f), 1e-5f)) << c.szCase;
        EXPECT_TRUE(VectorNear(x.GetBulletFinalPoint(), Kelto_Vector_3(0.0f, 0.0f, 10.6f), 1e-5f)) << c.szCase;
        EXPECT_EQ(m_xCamera.GetSkinnedGuid(), uVICTIM) << "the vignette shows the internals";
        x.End();
        EXPECT_EQ(m_xCamera.GetSkinnedGuid(), Talmor_Bullet_Camera::uNONE) << c.szCase;
        m_xCamera.Stop(false);
    }
}

// A part off the line moves the drawn bullet through it.
TEST_F(BulletCamHitPhaseTest, TheDrawnBulletPassesThroughTheDamagedParts)
{
    StartShotToVictim(10.4f);
    m_xCamera.AddDamagedBodyPart(0, Kelto_Vector_3(0.1f, 0.0f, 10.2f));
    m_xCamera.AddDamagedBodyPart(0, Kelto_Vector_3(0.3f, 0.0f, 10.1f));
    TimedHitKind x = MakeHit({Param::Float("Duration", 2.0f), Param::Float("Duration.ImpactTime", 1.0f),
                              Param::Float("Duration.ExitTime", 1.4f), Param::BoolKey(H("UseVignette"), true)});
    x.Start();
    EXPECT_TRUE(VectorNear(x.GetBulletInitialPoint(), Kelto_Vector_3(0.2f, 0.0f, 10.0f), 1e-5f));
    EXPECT_NEAR(x.GetBodyPartTime(0), 1.2f, 1e-5f);
    EXPECT_NEAR(x.GetBodyPartTime(1), 1.1f, 1e-5f);
}

// Without an exit the vignette is reported and its parts keep time 0; the victim effects after
// the first have no way through the victim and fire at the impact.
TEST_F(BulletCamHitPhaseTest, WithoutAnExitEverythingIsAtTheImpact)
{
    m_axNodes[2].SetKind(TALMOR_BULLETPATH_WORLD_HIT);
    m_axNodes[2].m_uEntityGuid = 0;
    m_xVictims.abAnimated[uVICTIM] = true;
    AddPlainTravel();
    StartShot();
    ASSERT_TRUE(m_xCamera.IsActive());
    m_xCamera.AddDamagedBodyPart(0, Kelto_Vector_3(0.0f, 0.0f, 10.1f));
    Kelto_TestAssertCapture xAsserts;
    TimedHitKind x = MakeHit({Param::Float("Duration", 2.0f), Param::Float("Duration.ImpactTime", 1.0f),
                              Param::Float("Duration.ExitTime", 1.4f), Param::BoolKey(H("UseVignette"), true)});
    x.Start();
    EXPECT_TRUE(xAsserts.Has("Should always have an exit position if damaging internal parts."));
    EXPECT_FLOAT_EQ(x.GetExitTime(), 1.0f) << "no way out: the exit is the impact";
    EXPECT_FLOAT_EQ(x.GetThroughDistance(), 0.0f);
    EXPECT_FLOAT_EQ(x.GetBodyPartTime(0), 0.0f);
    for (u32 u = 0; u < m_xCamera.GetNumVictimEffects(); ++u)
        EXPECT_FLOAT_EQ(x.GetVictimEffectTime(u), 1.0f) << u;
    EXPECT_TRUE(VectorNear(x.GetBulletInitialPoint(), Kelto_Vector_3(0.0f, 0.0f, 10.0f), 1e-5f))
        << "along the way the bullet came";
}

// After the hit of the last phase the post-hit time scale takes over.
TEST_F(BulletCamHitPhaseTest, ThePostHitTimeScaleAppliesAfterTheHitOfTheLastPhase)
{
    StartShotToVictim();
    for (const bool bLast : {true, false})
    {
        TimedHitKind x = MakeHit({Param::Float("Duration", 2.0f), Param::Float("Duration.ImpactTime", 0.5f),
                                  Param::Float("TimeScale", 0.2f), Param::Float("TimeScale.PostHit", 0.9f)});
        TimedHitKind xOther(&m_xCamera);
        x.Link(nullptr, bLast ? nullptr : &xOther);
        x.Start();
        EXPECT_FLOAT_EQ(x.GetTimeScale(), 0.2f) << bLast;
        Step(x, 0.6f);
        EXPECT_FLOAT_EQ(x.GetTimeScale(), bLast ? 0.9f : 0.2f) << bLast;
    }
}

namespace
{
using HitCutscene = Talmor_BulletCam_HitPhase_Cutscene;

// The level's cutscene controllers in list order, and the cutscenes that move the camera.
class HitCutscenesDouble final : public Talmor_BulletCam_Cutscenes
{
public:
    std::vector<std::pair<u32, u32>> axControllers; // name hash, GUID
    std::vector<u32> auCameraCutscenes;
    bool FindController(u32 uNameHash, u32& ruGuid) override
    {
        for (const auto& x : axControllers)
            if (x.first == uNameHash)
            {
                ruGuid = x.second;
                return true;
            }
        return false;
    }
    bool DrivesCamera(u32 uNameHash) override
    {
        for (u32 u : auCameraCutscenes)
            if (u == uNameHash)
                return true;
        return false;
    }
};

class BulletCamCutsceneHitPhaseTest : public BulletCamHitPhaseTest
{
protected:
    void SetUp() override
    {
        BulletCamHitPhaseTest::SetUp();
        Talmor_BulletCam_Cutscenes::Set(&m_xCutscenes);
    }
    void TearDown() override
    {
        Talmor_BulletCam_Cutscenes::Set(nullptr);
        BulletCamHitPhaseTest::TearDown();
    }
    HitCutscenesDouble m_xCutscenes;
};
} // namespace

// Valid with a controller of the named cutscene on this machine when the cutscene moves the
// camera; without one only a client's shared shot is valid, the server's controller playing it.
TEST_F(BulletCamCutsceneHitPhaseTest, ValidWithTheLevelsControllerOrOnAClientsSharedShot)
{
    const u32 uName = H("Ambush");
    const struct
    {
        const char* szCase;
        bool bController, bDrivesCamera, bServer, bSynchronised, bValid;
        u32 uGuid;
    } axCases[] = {
        {"controller, camera cutscene", true, true, true, false, true, 4242},
        {"controller on a client", true, true, false, true, true, 4242},
        {"the cutscene leaves the camera alone", true, false, true, false, false, 4242},
        {"no controller on the server", false, false, true, true, false, Talmor_Bullet_Camera::uNONE},
        {"no controller, a client's shared shot", false, false, false, true, true, Talmor_Bullet_Camera::uNONE},
        {"no controller, a client's own shot", false, false, false, false, false, Talmor_Bullet_Camera::uNONE},
    };
    for (const auto& c : axCases)
    {
        m_xCutscenes.axControllers.clear();
        m_xCutscenes.auCameraCutscenes.clear();
        m_xCutscenes.axControllers.push_back({H("Elsewhere"), 17});
        if (c.bController)
        {
            m_xCutscenes.axControllers.push_back({uName, c.uGuid});
            m_xCutscenes.axControllers.push_back({uName, 9999});
        }
        if (c.bDrivesCamera)
            m_xCutscenes.auCameraCutscenes.push_back(uName);
        m_xServices.bServer = c.bServer;
        const u32 uHash = uHIT + 0x200 + m_uNextHit++;
        AddPhase(uHash, HitCutscene::uCLASS_HASH, {Param::Float("Duration", 2.0f), Param::HashKey(H("CutsceneName"), uName)});
        Talmor_BulletCam_Phase* px = nullptr;
        ASSERT_TRUE(Talmor_BulletCam_PhaseFactory::CreatePhaseFromBlueprint(Blueprint(uHash), px)) << "registered";
        ASSERT_EQ(px->GetClassHashID(), HitCutscene::uCLASS_HASH);
        px->SetBulletCamera(&m_xCamera);
        px->Initialise(nullptr, nullptr, Blueprint(uHash));
        HitCutscene& rx = static_cast<HitCutscene&>(*px);
        EXPECT_EQ(rx.IsValid(m_axNodes.data(), 0, 3, c.bSynchronised), c.bValid) << c.szCase;
        EXPECT_EQ(rx.GetControllerGuid(), c.uGuid) << c.szCase << ": the first of the name";
        m_xServices.axSent.clear();
        rx.Start();
        if (c.uGuid != Talmor_Bullet_Camera::uNONE)
        {
            ASSERT_EQ(m_xServices.axSent.size(), 1u) << c.szCase;
            EXPECT_EQ(m_xServices.axSent[0].usID, KELTO_MSG_ACTIVATE);
            EXPECT_EQ(m_xServices.axSent[0].uTo, c.uGuid);
            EXPECT_EQ(m_xServices.axSent[0].uFrom, Talmor_Bullet_Camera::uNONE);
            EXPECT_EQ(m_xServices.axSent[0].uSize, 0u);
        }
        else
            EXPECT_TRUE(m_xServices.axSent.empty()) << c.szCase;
        Talmor_BulletCam_PhaseFactory::Destroy(px);
    }
    // No time to show it in.
    AddPhase(uHIT + 0x2FF, HitCutscene::uCLASS_HASH, {Param::HashKey(H("CutsceneName"), uName)});
    HitCutscene x(&m_xCamera);
    x.Initialise(nullptr, nullptr, Blueprint(uHIT + 0x2FF));
    m_xCutscenes.axControllers = {{uName, 4242}};
    m_xCutscenes.auCameraCutscenes = {uName};
    EXPECT_FALSE(x.IsValid(m_axNodes.data(), 0, 3, true));
}

// The cutscene shows the hit and moves the camera: the phase only keeps time and hands back the
// camera where the cutscene put it.
TEST_F(BulletCamCutsceneHitPhaseTest, TheCutsceneTakesThePicture)
{
    StartShotToVictim();
    AddPhase(uHIT + 0x300, HitCutscene::uCLASS_HASH,
             {Param::Float("Duration", 1.0f), Param::Float("Duration.ImpactTime", 0.2f),
              Param::Float("Duration.ExitTime", 0.4f), Param::HashKey(H("CutsceneName"), H("Ambush"))});
    HitCutscene x(&m_xCamera);
    x.Initialise(nullptr, nullptr, Blueprint(uHIT + 0x300));
    x.Start();
    f32 fDt = 0.5f;
    EXPECT_TRUE(x.Update(fDt));
    EXPECT_FLOAT_EQ(x.GetTime(), 0.5f);
    EXPECT_FALSE(x.IsHitDone());
    EXPECT_EQ(m_xCamera.GetPathCursor(), 1u) << "no hit handling";
    EXPECT_EQ(m_xCamera.GetNextVictimEffect(), 0u);
    fDt = 1.0f;
    EXPECT_FALSE(x.Update(fDt));
    EXPECT_EQ(m_xCamera.GetPathCursor(), 1u);
    Kelto_Vector_3 xBullet, xCamera;
    Kelto_Matrix_3x3 xOrientation;
    x.GetCameraState(xBullet, xCamera, xOrientation);
    EXPECT_TRUE(VectorNear(xBullet, m_xCamera.GetBulletPosition(), 1e-6f));
    EXPECT_TRUE(VectorNear(xCamera, m_xCamera.GetPosition(), 1e-6f));
}
