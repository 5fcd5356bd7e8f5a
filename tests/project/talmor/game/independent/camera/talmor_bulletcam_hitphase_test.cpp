#include <gtest/gtest.h>

#include <cmath>

#include "kelto/independent/network/kelto_message.h"
#include "project/talmor/game/independent/camera/talmor_bulletcam_hitphase.h"
#include "project/talmor/game/independent/camera/talmor_bulletcam_hitphase_circling.h"
#include "project/talmor/game/independent/camera/talmor_bulletcam_hitphase_multivictim.h"
#include "project/talmor/game/independent/camera/talmor_bulletcam_hitphase_vignette.h"
#include "project/talmor/game/independent/inventory/items/weapons/talmor_bulletcamvictimrecord.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "project/talmor/game/independent/camera/talmor_rotatingcameraanalyser.h"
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
        {"a limb 0.1 past the entry", 0.0f, 10.1f, 1.1f, 1.4f},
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

namespace
{
using Circling = Talmor_BulletCam_HitPhase_Circling;
using Analyser = Talmor_RotatingCameraAnalyser;
constexpr f32 fRADIAN_IN_DEGREES = 57.2957795f;

// The direction turned about the world's up axis, as the orbit turns.
Kelto_Vector_3 CirclingTestTurn(const Kelto_Vector_3& v, f32 fAngle)
{
    const f32 c = std::cos(fAngle), s = std::sin(fAngle);
    return Kelto_Vector_3(v.x * c + v.z * s, v.y, v.z * c - v.x * s);
}

class BulletCamCirclingHitPhaseTest : public BulletCamHitPhaseTest
{
protected:
    void TearDown() override
    {
        Analyser::Clear();
        BulletCamHitPhaseTest::TearDown();
    }
    Circling MakeCircling(std::vector<Param> axParams)
    {
        const u32 uHash = uHIT + 0x400 + m_uNextHit++;
        AddPhase(uHash, Circling::uCLASS_HASH, axParams);
        Circling x(&m_xCamera);
        x.Initialise(nullptr, nullptr, Blueprint(uHash));
        return x;
    }
    // The parameter in place of one with its key.
    static void SetParam(std::vector<Param>& rax, const Param& x)
    {
        for (Param& r : rax)
            if (r.uKey == x.uKey)
            {
                r = x;
                return;
            }
        rax.push_back(x);
    }
    // Walls the arc round the hit point beyond the angles either way from the camera's focus
    // direction, and inside fNear of it.
    void WallTheArc(f32 fFar, f32 fNear = -1.0f)
    {
        const Kelto_Vector_3 xCentre = m_axNodes[1].m_xPosition, xFocus = m_xCamera.GetFocusDirection();
        const Kelto_Vector_3 xSide = CirclingTestTurn(xFocus, 1.5707963f);
        m_xWorld.fnSolid = [=](const Kelto_Vector_3& p) {
            const Kelto_Vector_3 w = p - xCentre;
            if (w.MagnitudeSquared() < 1e-6f)
                return false;
            const f32 a = std::fabs(std::atan2(w.Dot(xSide), w.Dot(xFocus)));
            return a > fFar || a < fNear;
        };
    }
    // A 2 s phase with its impact at 1.0 and exit at 1.4 (the victim is 0.4 through), the bullet
    // drawn from 1 before the entry to 1 past it, and a close-up window round both.
    static std::vector<Param> CloseUpPhase(f32 fStart = 0.8f, f32 fEnd = 1.5f, f32 fCloseUpFrom = -0.2f,
                                           f32 fCloseUpTo = 0.6f)
    {
        return {Param::Float("Duration", 2.0f),
                Param::Float("Duration.ImpactTime", 1.0f),
                Param::Float("Duration.ExitTime", 1.4f),
                Param::FloatKey(HitPhase::uPARAM_BULLET_INITIAL_IMPACT_OFFSET, -1.0f),
                Param::FloatKey(HitPhase::uPARAM_BULLET_FINAL_IMPACT_OFFSET, 1.0f),
                Param::Float("Duration.CloseUpStartTime", fStart),
                Param::Float("Duration.CloseUpEndTime", fEnd),
                Param::FloatKey(Circling::uPARAM_CLOSE_UP_BULLET_INITIAL_IMPACT_OFFSET, fCloseUpFrom),
                Param::FloatKey(Circling::uPARAM_CLOSE_UP_BULLET_FINAL_IMPACT_OFFSET, fCloseUpTo),
                Param::Float("Camera.Offset.Initial", 2.0f),
                Param::Float("Camera.Offset.Final", 2.0f)};
    }
};
} // namespace

// The close-up must travel less than the rest of the phase and enclose the impact and the exit
// strictly; otherwise it is reported and moved to the end of the phase, where it never opens.
TEST_F(BulletCamCirclingHitPhaseTest, ACloseUpThatDoesNotFitIsSwitchedOff)
{
    const char* szCovers = "Bullet cam close-up covers more distance than the rest of the circling phase";
    const char* szEncloses = "Bullet cam close-up definition doesn't enclose impact and exit, disabling close-up.";
    const struct
    {
        const char* szCase;
        f32 fStart, fEnd, fFrom, fTo;
        const char* szReport;
    } axCases[] = {
        {"round the impact and the exit", 0.8f, 1.5f, -0.2f, 0.6f, nullptr},
        {"as far as the whole phase", 0.8f, 1.5f, -1.0f, 1.0f, szCovers},
        {"opening at the impact", 1.0f, 1.5f, -0.2f, 0.6f, szEncloses},
        {"closing at the exit", 0.8f, 1.4f, -0.2f, 0.6f, szEncloses},
        {"starting past the hit effect", 0.8f, 1.5f, 0.0f, 0.6f, szEncloses},
    };
    for (const auto& c : axCases)
    {
        Kelto_TestAssertCapture xAsserts;
        Circling x = MakeCircling(CloseUpPhase(c.fStart, c.fEnd, c.fFrom, c.fTo));
        EXPECT_EQ(x.IsCloseUpOn(), c.szReport == nullptr) << c.szCase;
        if (c.szReport)
        {
            EXPECT_TRUE(xAsserts.Has(c.szReport)) << c.szCase;
            EXPECT_FLOAT_EQ(x.GetCloseUpStartTime(), 2.0f) << c.szCase;
            EXPECT_FLOAT_EQ(x.GetCloseUpEndTime(), 2.0f) << c.szCase;
        }
        else
            EXPECT_FLOAT_EQ(x.GetCloseUpStartTime(), 0.8f);
    }
}

// The circling is fitted into the widest clear arc round the hit point: a narrower arc slows
// both rates alike, the orbit starts where the arc does and the camera's distances follow; no
// arc, or one narrower than the minimum, makes the phase invalid. The analysis never outlives it.
TEST_F(BulletCamCirclingHitPhaseTest, TheCirclingIsFittedIntoTheClearArc)
{
    StartShotToVictim();
    const Kelto_Vector_3 xFocus = m_xCamera.GetFocusDirection();
    const f32 fSign = m_xCamera.IsMirrored() ? -1.0f : 1.0f;
    const struct
    {
        const char* szCase;
        f32 fFar, fNear, fMinimumDegrees;
        bool bValid;
        f32 fScale, fStart;
    } axCases[] = {
        // Samples every 0.05 rad: a wall past 1.575 leaves 0..1.5 clear, half the planned 3.0.
        {"half the planned rotation clear", 1.575f, -1.0f, 0.0f, true, 0.5f, 0.0f},
        {"all of it clear", 10.0f, -1.0f, 0.0f, true, 1.0f, 0.0f},
        {"clear from 0.35 to pi", 10.0f, 0.325f, 0.0f, true, (3.14159265f - 0.35f) / 3.0f, 0.35f},
        {"narrower than the minimum", 1.575f, -1.0f, 100.0f, false, 0.0f, 0.0f},
        {"walled all round", -1.0f, -1.0f, 0.0f, false, 0.0f, 0.0f},
    };
    for (const auto& c : axCases)
    {
        WallTheArc(c.fFar, c.fNear);
        // 1.3 s at 1 rad/s outside the close-up and 0.7 s at 1.7/0.7 rad/s inside: 3.0 rad planned.
        std::vector<Param> ax = CloseUpPhase(0.8f, 1.5f);
        SetParam(ax, Param::Float("CirclingRate", -1.0f * fRADIAN_IN_DEGREES));
        SetParam(ax, Param::Float("CloseUp.CirclingRate", 1.7f / 0.7f * fRADIAN_IN_DEGREES));
        SetParam(ax, Param::Float("Camera.MinimumRotation", c.fMinimumDegrees));
        SetParam(ax, Param::Float("Camera.Offset.Final", 4.0f));
        Circling x = MakeCircling(ax);
        ASSERT_NEAR(x.GetCirclingRate(), 1.0f, 1e-4f) << "the rate's size";
        EXPECT_EQ(x.IsValid(m_axNodes.data(), 0, 3, false), c.bValid) << c.szCase;
        EXPECT_TRUE(Analyser::GetRanges(true).empty() && Analyser::GetRanges(false).empty()) << c.szCase;
        if (!c.bValid)
            continue;
        EXPECT_NEAR(x.GetCirclingRate(), c.fScale, 1e-3f) << c.szCase;
        EXPECT_NEAR(x.GetCloseUpCirclingRate(), 1.7f / 0.7f * c.fScale, 1e-3f) << c.szCase;
        EXPECT_EQ(x.IsPositiveRotation(), fSign > 0.0f);
        EXPECT_TRUE(VectorNear(x.GetOrbitDirection(), CirclingTestTurn(xFocus, fSign * c.fStart), 1e-3f)) << c.szCase;
        // The distances run 2 to 4 over the arc examined (pi): the part the orbit uses is kept.
        const f32 fUsed = 3.0f * c.fScale;
        EXPECT_NEAR(x.GetCameraOffsetInitial(), 2.0f + 2.0f * c.fStart / Kelto_Maths::Pi, 1e-3f) << c.szCase;
        EXPECT_NEAR(x.GetCameraOffsetFinal(), 4.0f - 2.0f * (1.0f - (c.fStart + fUsed) / Kelto_Maths::Pi), 1e-3f)
            << c.szCase;
    }
}

// The orbit turns at the outer rate before and after the close-up and at its own inside it; a
// step across an edge adds each side's share. Inside the window after the hit of the last phase
// the close-up's time scale and spin apply.
TEST_F(BulletCamCirclingHitPhaseTest, TheOrbitTurnsAtEachSidesRate)
{
    StartShotToVictim();
    std::vector<Param> ax = CloseUpPhase(0.8f, 1.5f);
    SetParam(ax, Param::Float("CirclingRate", fRADIAN_IN_DEGREES));
    SetParam(ax, Param::Float("CloseUp.CirclingRate", 0.25f * fRADIAN_IN_DEGREES));
    SetParam(ax, Param::FloatKey(Circling::uPARAM_CLOSE_UP_TIME_SCALE, 0.05f));
    SetParam(ax, Param::Float("TimeScale.PostHit", 0.5f));
    SetParam(ax, Param::Float("TimeScale", 0.3f));
    SetParam(ax, Param::Float("CloseUp.Bullet.SpinRate", fRADIAN_IN_DEGREES));
    Circling x = MakeCircling(ax);
    ASSERT_TRUE(x.IsValid(m_axNodes.data(), 0, 3, false));
    const f32 fSign = x.IsPositiveRotation() ? 1.0f : -1.0f;
    x.Link(nullptr, nullptr);
    x.Start();
    Step(x, 0.7f);
    EXPECT_NEAR(x.GetOrbitAngle(), fSign * 0.7f, 1e-5f);
    Step(x, 0.2f);
    EXPECT_NEAR(x.GetOrbitAngle(), fSign * (0.8f + 0.1f * 0.25f), 1e-5f) << "0.1 s at each rate";
    EXPECT_FLOAT_EQ(x.GetTimeScale(), 0.3f) << "before the hit";
    EXPECT_NEAR(x.GetBulletSpinRate(), 1.0f, 1e-5f);
    Step(x, 0.2f);
    EXPECT_TRUE(x.IsHitDone());
    EXPECT_FLOAT_EQ(x.GetTimeScale(), 0.05f) << "after the hit, inside the close-up";
    Step(x, 0.5f);
    EXPECT_NEAR(x.GetOrbitAngle(), fSign * (0.8f + 0.7f * 0.25f + 0.1f), 1e-5f) << "out again at 1.5";
    EXPECT_FLOAT_EQ(x.GetTimeScale(), 0.5f);
    EXPECT_FLOAT_EQ(x.GetBulletSpinRate(), 0.0f);
    // The camera stands on the orbit, round the hit point.
    Kelto_Vector_3 xBullet, xCamera;
    Kelto_Matrix_3x3 xOrientation;
    x.GetCameraState(xBullet, xCamera, xOrientation);
    EXPECT_TRUE(VectorNear(xCamera, m_axNodes[1].m_xPosition + CirclingTestTurn(x.GetOrbitDirection(), x.GetOrbitAngle()) * 2.0f,
                           1e-4f));
}

// The bullet is drawn along its line through the victim: at the entry at the impact, at the way
// out at the exit; the X-ray sphere round the first damaged part grows over the first 0.3 of the
// way through. Equal start and end offsets leave the drawn bullet where it starts.
TEST_F(BulletCamCirclingHitPhaseTest, TheBulletAndTheXRaySpheresFollowTheLineThroughTheVictim)
{
    StartShotToVictim(10.4f);
    m_xCamera.AddDamagedBodyPart(0, Kelto_Vector_3(0.0f, 0.0f, 10.2f));
    Circling x = MakeCircling(CloseUpPhase(0.8f, 1.5f));
    ASSERT_TRUE(x.IsValid(m_axNodes.data(), 0, 3, false));
    x.Start();
    EXPECT_NEAR(x.GetThroughDistance(), 0.4f, 1e-5f);
    const struct
    {
        f32 fTime;
        f32 fBulletZ;
        f32 fInnerRadius;
    } axCases[] = {
        {0.4f, 9.4f, 0.0f},      // on the way to the close-up: -1 to -0.2 by 0.8
        {1.0f, 10.0f, 0.0f},     // the impact
        {1.06f, 10.06f, 0.075f}, // 0.15 of the way through
        {1.12f, 10.12f, 0.15f},  // 0.3 of it
        {1.45f, 10.5f, 0.15f},   // past the exit
        {1.75f, 10.8f, 0.15f},   // half way from the close-up's end to the phase's
    };
    f32 fAt = 0.0f;
    for (const auto& c : axCases)
    {
        Step(x, c.fTime - fAt);
        fAt = c.fTime;
        Kelto_Vector_3 xBullet, xCamera, xPosition;
        Kelto_Matrix_3x3 xOrientation;
        f32 fRadius = -1.0f;
        x.GetCameraState(xBullet, xCamera, xOrientation);
        EXPECT_TRUE(VectorNear(xBullet, Kelto_Vector_3(0.0f, 0.0f, c.fBulletZ), 1e-4f)) << c.fTime;
        x.GetSecondaryDrawState(xPosition, xOrientation, fRadius);
        EXPECT_NEAR(fRadius, c.fInnerRadius, 1e-4f) << c.fTime;
        EXPECT_TRUE(VectorNear(xPosition, Kelto_Vector_3(0.0f, 0.0f, 10.2f), 1e-5f)) << "the first damaged part";
        x.GetBulletDrawState(xPosition, xOrientation, fRadius);
        if (c.fTime >= 1.0f)
        {
            EXPECT_FLOAT_EQ(fRadius, 0.2f) << c.fTime;
        }
        if (c.fTime >= 1.4f)
        {
            EXPECT_TRUE(VectorNear(xPosition, Kelto_Vector_3(0.0f, 0.0f, 10.4f), 1e-4f)) << "the way out";
        }
    }

    Kelto_TestAssertCapture xAsserts;
    std::vector<Param> ax = CloseUpPhase(0.8f, 1.5f);
    SetParam(ax, Param::FloatKey(HitPhase::uPARAM_BULLET_INITIAL_IMPACT_OFFSET, 0.3f));
    SetParam(ax, Param::FloatKey(HitPhase::uPARAM_BULLET_FINAL_IMPACT_OFFSET, 0.3f));
    Circling xStill = MakeCircling(ax);
    ASSERT_TRUE(xStill.IsValid(m_axNodes.data(), 0, 3, false));
    xStill.Start();
    Step(xStill, 0.5f);
    Kelto_Vector_3 xBullet, xCamera;
    Kelto_Matrix_3x3 xOrientation;
    xStill.GetCameraState(xBullet, xCamera, xOrientation);
    EXPECT_TRUE(VectorNear(xBullet, xStill.GetBulletInitialPoint(), 1e-5f));
    EXPECT_TRUE(std::isfinite(xBullet.x) && std::isfinite(xBullet.z));
}

namespace
{
using Vignette = Talmor_BulletCam_HitPhase_Vignette;

// The shot's held messages the phase drops.
class ShotMessagesDouble final : public Talmor_BulletCam_ShotMessages
{
public:
    struct Dropped
    {
        u16 usID;
        u32 uShot, uNode;
    };
    std::vector<Dropped> axDropped;
    void Discard(u16 usID, u32 uShot, u32 uNode) override { axDropped.push_back(Dropped{usID, uShot, uNode}); }
};

class BulletCamVignetteHitPhaseTest : public BulletCamHitPhaseTest
{
protected:
    void SetUp() override
    {
        BulletCamHitPhaseTest::SetUp();
        Talmor_BulletCam_ShotMessages::Set(&m_xMessages);
    }
    void TearDown() override
    {
        Talmor_BulletCam_ShotMessages::Set(nullptr);
        BulletCamHitPhaseTest::TearDown();
    }
    Vignette MakeVignette(std::vector<Param> axParams)
    {
        const u32 uHash = uHIT + 0x500 + m_uNextHit++;
        AddPhase(uHash, Vignette::uCLASS_HASH, axParams);
        Vignette x(&m_xCamera);
        x.Initialise(nullptr, nullptr, Blueprint(uHash));
        return x;
    }
    // A leaf damaged-body-part blueprint at a bone of the victim, under uParent.
    void AddPart(u32 uHash, const Kelto_Vector_3& xAt, u32 uParent = Talmor_Bullet_Camera::uDAMAGED_BODY_PART_ROOT)
    {
        const u32 uBone = uHash ^ 0xB0000000u;
        Kelto_Blueprint* px = AddBlueprint(Talmor_Bullet_Camera::uDAMAGED_BODY_PART_TYPE, uHash,
                                           {Param::HashKey(0x714F9FB5u, uBone)});
        px->SetHashes(uHash, uParent);
        m_xVictims.axBones[uVICTIM][uBone] = xAt;
    }
    static void LinkParts()
    {
        if (!Kelto_Blueprint_System::GetBlueprint(Talmor_Bullet_Camera::uDAMAGED_BODY_PART_TYPE,
                                                  Talmor_Bullet_Camera::uDAMAGED_BODY_PART_ROOT))
            AddBlueprint(Talmor_Bullet_Camera::uDAMAGED_BODY_PART_TYPE, Talmor_Bullet_Camera::uDAMAGED_BODY_PART_ROOT, {});
        Kelto_Blueprint_System::EstablishLinkage(Talmor_Bullet_Camera::uDAMAGED_BODY_PART_TYPE);
    }
    // Impact 1.0 s of 3.0, the damage spreading to 1.0 m by the end; the camera 3 m out, 1 m at
    // the impact and 2 m at the end.
    static std::vector<Param> VignettePhase(u32 uMin, u32 uMax)
    {
        return {Param::Float("Duration", 3.0f),
                Param::Float("Duration.ImpactTime", 1.0f),
                Param::Float("Duration.ExitTime", 1.0f),
                Param::BoolKey(H("UseVignette"), true),
                Param::Float("Vignette.MaxRadius", 1.0f),
                Param::Int("DamagedBodyParts.Min", static_cast<s32>(uMin)),
                Param::Int("DamagedBodyParts.Max", static_cast<s32>(uMax)),
                Param::FloatKey(Vignette::uPARAM_BODY_PART_MAX_DISTANCE, 0.6f),
                Param::Float("Camera.Offset.Initial", 3.0f),
                Param::Float("Camera.Offset.Impact", 1.0f),
                Param::Float("Camera.Offset.Final", 2.0f),
                Param::Float("Camera.FieldOfView.Initial", 40.0f),
                Param::Float("Camera.FieldOfView.Impact", 20.0f),
                Param::Float("Camera.FieldOfView.Final", 30.0f)};
    }
    ShotMessagesDouble m_xMessages;
};
} // namespace

// At most ten parts are damaged, and never fewer than the most; each limit is reported.
TEST_F(BulletCamVignetteHitPhaseTest, TheDamagedPartCountsAreLimited)
{
    const struct
    {
        u32 uMin, uMax, uExpectedMin, uExpectedMax;
        const char* szReport;
    } axCases[] = {
        {2, 15, 2, 10, "Maximum parts to damage too high, reducing to limit (10)."},
        {12, 8, 8, 8, "Minimum parts to damage greater than maximum, reducing to match."},
        {12, 15, 10, 10, "Maximum parts to damage too high, reducing to limit (10)."},
        {2, 5, 2, 5, nullptr},
    };
    for (const auto& c : axCases)
    {
        Kelto_TestAssertCapture xAsserts;
        Vignette x = MakeVignette(VignettePhase(c.uMin, c.uMax));
        EXPECT_EQ(x.GetMinDamagedBodyParts(), c.uExpectedMin) << c.uMin << "/" << c.uMax;
        EXPECT_EQ(x.GetMaxDamagedBodyParts(), c.uExpectedMax) << c.uMin << "/" << c.uMax;
        if (c.szReport)
            EXPECT_TRUE(xAsserts.Has(c.szReport)) << c.szReport;
        else
            EXPECT_FALSE(xAsserts.Has("parts to damage"));
    }
}

// The parts within reach of the hit point are damaged nearest first, each at a time that spreads
// outwards with its distance over the rest of the phase; parts out of reach and parts with
// parts of their own are not chosen. With none wanted nothing is damaged. Every victim effect
// fires at the impact.
TEST_F(BulletCamVignetteHitPhaseTest, PartsAreDamagedOutwardsFromTheHitPoint)
{
    StartShotToVictim();
    const Kelto_Vector_3 xHit = m_axNodes[1].m_xPosition;
    AddPart(0xD0B10005u, xHit + Kelto_Vector_3(0.0f, 0.5f, 0.0f));
    AddPart(0xD0B10002u, xHit + Kelto_Vector_3(0.2f, 0.0f, 0.0f));
    AddPart(0xD0B10009u, xHit + Kelto_Vector_3(0.0f, 0.0f, 0.9f)); // beyond the 0.6 reach
    AddPart(0xD0B1000Au, xHit + Kelto_Vector_3(0.0f, 0.1f, 0.0f)); // a parent: not a part itself
    AddPart(0xD0B1000Bu, xHit + Kelto_Vector_3(0.0f, 0.3f, 0.0f), 0xD0B1000Au);
    LinkParts();
    for (const u32 uWanted : {3u, 0u})
    {
        m_xCamera.AddDamagedBodyPart(0xAAAAu, xHit); // chosen along the path: an actor's are chosen afresh
        Vignette x = MakeVignette(VignettePhase(uWanted, uWanted));
        ASSERT_TRUE(x.IsValid(m_axNodes.data(), 0, 3, false));
        x.Start();
        const f32 afExpected[] = {1.4f, 1.6f, 2.0f}; // 0.2, 0.3 and 0.5 m of 1.0 over the 2 s after the impact
        if (uWanted == 0)
            EXPECT_EQ(m_xCamera.GetNumDamagedBodyParts(), 0u);
        else
        {
            ASSERT_EQ(m_xCamera.GetNumDamagedBodyParts(), 3u);
            EXPECT_EQ(m_xCamera.GetDamagedBodyPart(0), 0xD0B10002u);
            EXPECT_EQ(m_xCamera.GetDamagedBodyPart(1), 0xD0B1000Bu);
            EXPECT_EQ(m_xCamera.GetDamagedBodyPart(2), 0xD0B10005u);
            for (u32 u = 0; u < 3; ++u)
                EXPECT_NEAR(x.GetBodyPartTime(u), afExpected[u], 1e-5f) << u;
        }
        for (u32 u = 0; u < m_xCamera.GetNumVictimEffects(); ++u)
            EXPECT_FLOAT_EQ(x.GetVictimEffectTime(u), 1.0f) << u;
        x.End();
    }
}

// The container plays on the victim from the update that crosses the impact, once, at the skin
// node of the wound's bone, and is told "finished" at the end; the shot's environment damage at
// the hit is dropped at the start.
TEST_F(BulletCamVignetteHitPhaseTest, TheContainerPlaysFromTheHitUntilTheEnd)
{
    Talmor_BulletCamVictimRecord* pxWound = new Talmor_BulletCamVictimRecord;
    Talmor_BoneIntersection xEntry;
    xEntry.m_iBone = 7;
    xEntry.m_xPoint = Kelto_Vector_3(0.0f, 0.0f, 10.0f);
    pxWound->AddIntersection(xEntry);
    m_axNodes[1].SetWoundRecord(pxWound);
    m_xVictims.auSkinNodes[uVICTIM][7] = 0x5E1A0007u;
    StartShotToVictim();
    std::vector<Param> ax = VignettePhase(0, 0);
    ax.push_back(Param::HashKey(Vignette::uPARAM_HIT_CONTAINER, 0xC0A7A1E5u));
    ax.push_back(Param::HashKey(Vignette::uPARAM_HIT_CONTAINER_NODE, 0x11111111u));
    Vignette x = MakeVignette(ax);
    ASSERT_TRUE(x.IsValid(m_axNodes.data(), 0, 3, false));
    EXPECT_EQ(x.GetHitContainerNode(), 0x5E1A0007u) << "the skin node at the wound's bone";
    x.Start();
    ASSERT_EQ(m_xMessages.axDropped.size(), 2u);
    EXPECT_EQ(m_xMessages.axDropped[0].usID, TALMOR_MSGID_ENTITYDAMAGE_APPLY_TO_ENVIRONMENT);
    EXPECT_EQ(m_xMessages.axDropped[1].usID, TALMOR_MSGID_ENTITYDAMAGE_APPLY_TO_ENVIRONMENT_COMPRESSED);
    for (const auto& d : m_xMessages.axDropped)
    {
        EXPECT_EQ(d.uShot, 5u);
        EXPECT_EQ(d.uNode, 1u) << "the hit node";
    }
    Step(x, 0.9f);
    EXPECT_TRUE(m_xVictims.axContainers.empty());
    Step(x, 0.2f);
    ASSERT_EQ(m_xVictims.axContainers.size(), 1u);
    EXPECT_EQ(m_xVictims.axContainers[0].uGuid, uVICTIM);
    EXPECT_EQ(m_xVictims.axContainers[0].uBone, 0x5E1A0007u);
    EXPECT_EQ(m_xVictims.axContainers[0].uContainer, 0xC0A7A1E5u);
    EXPECT_EQ(m_xVictims.axContainers[0].uID, Vignette::uHIT_CONTAINER_ATTACHMENT);
    Step(x, 0.5f);
    Step(x, 5.0f);
    EXPECT_EQ(m_xVictims.axContainers.size(), 1u) << "once";
    EXPECT_TRUE(m_xVictims.axEvents.empty());
    x.End();
    ASSERT_EQ(m_xVictims.axEvents.size(), 1u);
    EXPECT_EQ(m_xVictims.axEvents[0].first, 101u);
    EXPECT_EQ(m_xVictims.axEvents[0].second, H("finished"));
}

// The camera comes in along its clear line to the impact and goes out again, with the field of
// view and the X-ray sphere following; a walled line, or no victim to show, is not valid.
TEST_F(BulletCamVignetteHitPhaseTest, TheCameraMovesInAndOutAlongAClearLine)
{
    StartShotToVictim();
    const Kelto_Vector_3 xHit = m_axNodes[1].m_xPosition;
    Vignette x = MakeVignette(VignettePhase(0, 0));
    ASSERT_TRUE(x.IsValid(m_axNodes.data(), 0, 3, false));
    const Kelto_Vector_3 d = x.GetCameraDirection();
    EXPECT_TRUE(VectorNear(d, m_xCamera.GetFocusDirection(), 1e-6f));
    x.Start();
    const struct
    {
        f32 fTime, fDistance, fFieldOfViewDegrees, fRadius;
    } axCases[] = {{0.0f, 3.0f, 40.0f, 0.0f}, {0.5f, 2.0f, 30.0f, 0.0f}, {1.0f, 1.0f, 20.0f, 0.0f},
                   {2.0f, 1.5f, 25.0f, 0.5f}, {3.0f, 2.0f, 30.0f, 1.0f}};
    f32 fAt = 0.0f;
    for (const auto& c : axCases)
    {
        if (c.fTime > fAt)
            Step(x, c.fTime - fAt);
        fAt = c.fTime;
        Kelto_Vector_3 xBullet, xCamera, xDrawn;
        Kelto_Matrix_3x3 xOrientation;
        f32 fRadius = -1.0f;
        x.GetCameraState(xBullet, xCamera, xOrientation);
        EXPECT_TRUE(VectorNear(xCamera, xHit + d * c.fDistance, 1e-4f)) << c.fTime;
        EXPECT_NEAR(x.GetFieldOfView(), c.fFieldOfViewDegrees * Kelto_Maths::DegreesToRadians, 1e-4f) << c.fTime;
        x.GetBulletDrawState(xDrawn, xOrientation, fRadius);
        EXPECT_NEAR(fRadius, c.fRadius, 1e-4f) << c.fTime;
        EXPECT_TRUE(VectorNear(xDrawn, xHit, 1e-6f));
        if (c.fTime >= 1.0f)
        {
            EXPECT_TRUE(VectorNear(xBullet, xHit, 1e-6f)) << "the bullet waits at the hit";
        }
    }

    m_xWorld.fnSolid = [xHit](const Kelto_Vector_3& p) { return (p - xHit).MagnitudeSquared() > 0.01f; };
    Vignette xWalled = MakeVignette(VignettePhase(0, 0));
    EXPECT_FALSE(xWalled.IsValid(m_axNodes.data(), 0, 3, false)) << "no clear line";
    m_xWorld.fnSolid = [](const Kelto_Vector_3&) { return false; };
    m_xActors.axEntities.erase(uVICTIM);
    EXPECT_FALSE(xWalled.IsValid(m_axNodes.data(), 0, 3, false)) << "no victim";
}

namespace
{
using MultiVictim = Talmor_BulletCam_HitPhase_MultiVictim;
constexpr u32 uSECOND_VICTIM = 501;

class BulletCamMultiVictimHitPhaseTest : public BulletCamCirclingHitPhaseTest
{
protected:
    // Victim 500 hit at z 10 and left at 10.2; victims 501, 502... each fGap further on, hit and
    // left 0.1 later; the world at 20.
    void LayVictims(u32 uCount, f32 fGap)
    {
        std::vector<Talmor_BulletPathNode> ax(1);
        ax[0].SetKind(TALMOR_BULLETPATH_START);
        for (u32 k = 0; k < uCount; ++k)
        {
            const u32 uGuid = uVICTIM + k;
            Talmor_BulletPathNode xHit, xExit;
            xHit.SetKind(TALMOR_BULLETPATH_ENTITY_HIT, 3);
            xHit.m_xPosition = Kelto_Vector_3(0.0f, 0.0f, 10.0f + fGap * static_cast<f32>(k));
            xHit.m_uEntityGuid = uGuid;
            if (k == 0)
                xHit.m_uTypeAndFlags |= Talmor_BulletPathNode::FLAG_VICTIM;
            xExit.SetKind(TALMOR_BULLETPATH_ENTITY_EXIT);
            xExit.m_xPosition = xHit.m_xPosition + Kelto_Vector_3(0.0f, 0.0f, k == 0 ? 0.2f : 0.1f);
            xExit.m_uEntityGuid = uGuid;
            ax.push_back(xHit);
            ax.push_back(xExit);
            m_xActors.axEntities[uGuid].bActor = true;
        }
        Talmor_BulletPathNode xWorld;
        xWorld.SetKind(TALMOR_BULLETPATH_WORLD_HIT);
        xWorld.m_xPosition = Kelto_Vector_3(0.0f, 0.0f, 20.0f);
        ax.push_back(xWorld);
        m_axNodes = ax;
    }
    u32 LastNode() const { return static_cast<u32>(m_axNodes.size()) - 1; }
    static Param SegmentFloat(u32 uSegment, const char* szName, f32 f)
    {
        return Param::FloatKey(MultiVictim::SegmentParameterKey(uSegment, szName), f);
    }
    MultiVictim MakeMultiVictim(std::vector<Param> axParams)
    {
        const u32 uHash = uHIT + 0x600 + m_uNextHit++;
        AddPhase(uHash, MultiVictim::uCLASS_HASH, axParams);
        MultiVictim x(&m_xCamera);
        x.Initialise(nullptr, nullptr, Blueprint(uHash));
        return x;
    }
    // Each segment 1 s long with its impact at 0.5 and exit at 0.6 (the later ones inherit it);
    // the bullet drawn from 0.5 before each victim to 0.5 past it.
    static std::vector<Param> SegmentedPhase()
    {
        return {Param::FloatKey(HitPhase::uPARAM_BULLET_INITIAL_IMPACT_OFFSET, -0.5f),
                Param::FloatKey(HitPhase::uPARAM_BULLET_FINAL_IMPACT_OFFSET, 0.5f),
                SegmentFloat(0, "Duration", 1.0f),
                SegmentFloat(0, "Duration.ImpactTime", 0.5f),
                SegmentFloat(0, "Duration.ExitTime", 0.6f),
                SegmentFloat(0, "Camera.Offset.Initial", 2.0f),
                SegmentFloat(0, "Camera.Offset.Final", 2.0f)};
    }
};
} // namespace

// A segment reads its parameters under its own "Victim.NN." prefix, or takes them from the
// segment before when it inherits (the default after the first).
TEST_F(BulletCamMultiVictimHitPhaseTest, SegmentsReadTheirOwnParametersOrInheritThoseBefore)
{
    EXPECT_EQ(MultiVictim::SegmentParameterKey(1, "Duration"), H("Victim.02.Duration"));
    EXPECT_EQ(MultiVictim::SegmentParameterKey(0, "Camera.Angle.Initial"), H("Victim.01.Camera.Angle.Initial"));
    std::vector<Param> ax = SegmentedPhase();
    SetParam(ax, SegmentFloat(0, "Camera.Angle.Final", 45.0f));
    SetParam(ax, SegmentFloat(0, "TimeScale.PreHit", 0.2f));
    SetParam(ax, SegmentFloat(1, "Camera.Angle.Initial", 10.0f));
    SetParam(ax, SegmentFloat(1, "Camera.FieldOfView.Final", 30.0f));
    SetParam(ax, SegmentFloat(1, "TimeScale.PreHit", 0.4f));
    SetParam(ax, SegmentFloat(1, "Duration", 2.0f));
    SetParam(ax, Param::BoolKey(MultiVictim::SegmentParameterKey(1, "InheritCamera"), false));
    SetParam(ax, Param::BoolKey(MultiVictim::SegmentParameterKey(1, "InheritTimeScale"), false));
    SetParam(ax, Param::BoolKey(MultiVictim::SegmentParameterKey(1, "InheritDuration"), false));
    SetParam(ax, Param::BoolKey(MultiVictim::SegmentParameterKey(3, "Camera.LookAtBullet"), false));
    SetParam(ax, Param::BoolKey(MultiVictim::SegmentParameterKey(3, "InheritCamera"), false));
    const MultiVictim x = MakeMultiVictim(ax);
    const f32 r = Kelto_Maths::DegreesToRadians;
    const MultiVictim::Segment &S0 = x.GetSegment(0), &S1 = x.GetSegment(1), &S2 = x.GetSegment(2), &S3 = x.GetSegment(3);
    EXPECT_FALSE(S0.bInheritCamera || S0.bInheritTimeScale || S0.bInheritDuration) << "the first has none before it";
    EXPECT_NEAR(S0.fAngleFinal, 45.0f * r, 1e-5f);
    EXPECT_NEAR(S0.fFieldOfViewInitial, 46.7f * r, 1e-5f);
    EXPECT_TRUE(S0.bLookAtBullet && S0.bTrackBullet);
    // Segment 2 reads its own: what it does not name takes the defaults, not segment 1's values.
    EXPECT_NEAR(S1.fAngleInitial, 10.0f * r, 1e-5f);
    EXPECT_FLOAT_EQ(S1.fAngleFinal, 0.0f);
    EXPECT_FLOAT_EQ(S1.fOffsetInitial, 0.0f);
    EXPECT_NEAR(S1.fFieldOfViewFinal, 30.0f * r, 1e-5f);
    EXPECT_FLOAT_EQ(S1.fTimeScalePreHit, 0.4f);
    EXPECT_FLOAT_EQ(S1.fDuration, 2.0f);
    EXPECT_FLOAT_EQ(S1.fImpactTime, 0.0f);
    // Segment 3 names nothing and inherits everything from segment 2.
    EXPECT_TRUE(S2.bInheritCamera && S2.bInheritTimeScale && S2.bInheritDuration);
    EXPECT_FLOAT_EQ(S2.fAngleInitial, S1.fAngleInitial);
    EXPECT_FLOAT_EQ(S2.fFieldOfViewFinal, S1.fFieldOfViewFinal);
    EXPECT_FLOAT_EQ(S2.fTimeScalePreHit, 0.4f);
    EXPECT_FLOAT_EQ(S2.fDuration, 2.0f);
    // Segment 4 reads its camera and inherits the rest.
    EXPECT_FALSE(S3.bLookAtBullet);
    EXPECT_FLOAT_EQ(S3.fAngleInitial, 0.0f);
    EXPECT_FLOAT_EQ(S3.fDuration, 2.0f);
}

// The victims are the first four entity hits after the first node, the first of them one the
// shot was aimed at; their segments follow each other, and each victim's drawn bullet starts
// where the one before would have reached it.
TEST_F(BulletCamMultiVictimHitPhaseTest, UpToFourVictimsEachInTurn)
{
    LayVictims(5, 1.5f);
    StartShotToVictim(10.2f);
    MultiVictim x = MakeMultiVictim(SegmentedPhase());
    ASSERT_TRUE(x.IsValid(m_axNodes.data(), 0, LastNode(), false));
    ASSERT_EQ(x.GetNumVictims(), 4u) << "five hits, four victims";
    for (u32 k = 0; k < 4; ++k)
    {
        EXPECT_EQ(x.GetVictimNode(k), 1 + 2 * k) << k;
        EXPECT_FLOAT_EQ(x.GetVictimStartTime(k), static_cast<f32>(k)) << k;
    }
    EXPECT_FLOAT_EQ(x.GetDuration(), 4.0f);
    // 1.5 apart, more than the 1.0 of the drawn bullet: each keeps its end and the next starts 1.5 before its hit.
    EXPECT_FLOAT_EQ(x.GetVictimBulletEnd(0), 0.5f);
    EXPECT_FLOAT_EQ(x.GetVictimBulletStart(1), -1.0f);

    const struct
    {
        f32 fGap;
        bool bValid;
        f32 fFirstEnd, fSecondStart;
    } axCases[] = {
        {0.3f, true, 0.15f, -0.15f}, // the first's end scaled by 0.3 of 1.0
        {0.0f, false, 0.0f, 0.0f},   // both at one point: the second never comes before its hit
    };
    for (const auto& c : axCases)
    {
        LayVictims(2, c.fGap);
        MultiVictim y = MakeMultiVictim(SegmentedPhase());
        EXPECT_EQ(y.IsValid(m_axNodes.data(), 0, LastNode(), false), c.bValid) << c.fGap;
        if (!c.bValid)
            continue;
        EXPECT_NEAR(y.GetVictimBulletEnd(0), c.fFirstEnd, 1e-5f);
        EXPECT_NEAR(y.GetVictimBulletStart(1), c.fSecondStart, 1e-5f);
        EXPECT_FLOAT_EQ(y.GetVictimBulletEnd(1), 0.5f);
    }
    // The first hit must be the shot's aim.
    LayVictims(2, 1.5f);
    m_axNodes[1].m_uTypeAndFlags &= ~Talmor_BulletPathNode::FLAG_VICTIM;
    MultiVictim z = MakeMultiVictim(SegmentedPhase());
    EXPECT_FALSE(z.IsValid(m_axNodes.data(), 0, LastNode(), false)) << "no aimed victim";
}

// A tracking segment whose camera cannot follow the bullet swings round its victim instead, on
// the widest clear arc of its swing; one that can keeps following.
TEST_F(BulletCamMultiVictimHitPhaseTest, ABlockedTrackingSegmentFallsBackToTheArc)
{
    LayVictims(1, 0.0f);
    StartShotToVictim(10.2f);
    const f32 fSign = m_xCamera.IsMirrored() ? -1.0f : 1.0f;
    const Kelto_Vector_3 xHit = m_axNodes[1].m_xPosition;
    for (const bool bBlocked : {false, true})
    {
        // Where the following camera would start (2 behind the bullet 0.5 before the hit) it cannot
        // stand; round the victim only 1 rad of the swing is clear.
        if (bBlocked)
            m_xWorld.fnSolid = [xHit](const Kelto_Vector_3& p) {
                const Kelto_Vector_3 w = p - xHit;
                return (p - Kelto_Vector_3(0.0f, 0.0f, 7.5f)).MagnitudeSquared() < 0.04f ||
                       (w.MagnitudeSquared() > 0.25f && std::fabs(std::atan2(w.x, -w.z)) > 1.025f);
            };
        else
            m_xWorld.fnSolid = [](const Kelto_Vector_3&) { return false; };
        std::vector<Param> ax = SegmentedPhase();
        SetParam(ax, SegmentFloat(0, "Camera.Angle.Final", 90.0f));
        SetParam(ax, SegmentFloat(0, "Camera.Offset.Final", 4.0f));
        MultiVictim x = MakeMultiVictim(ax);
        ASSERT_TRUE(x.IsValid(m_axNodes.data(), 0, LastNode(), false)) << bBlocked;
        const MultiVictim::Segment& S = x.GetSegment(0);
        EXPECT_EQ(S.bTrackBullet, !bBlocked);
        EXPECT_EQ(Talmor_RotatingCameraAnalyser::GetRanges(true).size() + Talmor_RotatingCameraAnalyser::GetRanges(false).size(),
                  0u);
        if (!bBlocked)
        {
            EXPECT_NEAR(S.fAngleFinal, fSign * 1.5707963f, 1e-5f) << "the swing as asked";
            continue;
        }
        EXPECT_FALSE(S.bInheritCamera);
        EXPECT_FLOAT_EQ(S.fAngleInitial, 0.0f);
        EXPECT_NEAR(S.fAngleFinal, fSign * 0.95f, 1e-3f) << "as far as it is clear";
        EXPECT_NEAR(S.fOffsetFinal, 2.0f + 2.0f * 0.95f / 1.5707963f, 1e-3f) << "the distance as far along";
    }
}

// The next victim's segment takes over when its time comes: its impact and exit become the
// phase's, its hit is still to come, and from then on the X-ray spheres fade by real time, not
// while the game is paused. A segment of no length keeps its first field of view.
TEST_F(BulletCamMultiVictimHitPhaseTest, TheNextVictimTakesOverAndTheXRayFades)
{
    LayVictims(3, 1.5f);
    StartShotToVictim(10.2f);
    m_xCamera.AddDamagedBodyPart(0, Kelto_Vector_3(0.0f, 0.0f, 10.1f));
    // The second segment has no length; the third is a second long again.
    std::vector<Param> ax = SegmentedPhase();
    SetParam(ax, Param::BoolKey(MultiVictim::SegmentParameterKey(1, "InheritDuration"), false));
    SetParam(ax, SegmentFloat(1, "Duration", 0.0f));
    SetParam(ax, Param::BoolKey(MultiVictim::SegmentParameterKey(1, "InheritCamera"), false));
    SetParam(ax, SegmentFloat(1, "Camera.FieldOfView.Initial", 20.0f));
    SetParam(ax, SegmentFloat(1, "Camera.FieldOfView.Final", 35.0f));
    SetParam(ax, Param::BoolKey(MultiVictim::SegmentParameterKey(2, "InheritDuration"), false));
    SetParam(ax, SegmentFloat(2, "Duration", 1.0f));
    MultiVictim x = MakeMultiVictim(ax);
    ASSERT_TRUE(x.IsValid(m_axNodes.data(), 0, LastNode(), false));
    x.Start();
    Step(x, 0.55f);
    EXPECT_TRUE(x.IsHitDone());
    EXPECT_TRUE(x.HasReachedImpact());
    Step(x, 0.5f);
    ASSERT_EQ(x.GetCurrentVictim(), 1u);
    EXPECT_FLOAT_EQ(x.GetImpactTime(), 1.0f) << "the second segment's impact, at its start";
    EXPECT_FLOAT_EQ(x.GetExitTime(), 1.0f) << "its victim has no exit before the next";
    EXPECT_TRUE(x.HasReachedImpact()) << "past the first victim";
    EXPECT_NEAR(x.GetFieldOfView(), 20.0f * Kelto_Maths::DegreesToRadians, 1e-5f);
    EXPECT_TRUE(std::isfinite(x.GetFieldOfView()));
    const f32 fFaded = x.GetXRayFade();
    EXPECT_NEAR(fFaded, 0.9f, 1e-5f) << "one real frame of 0.1 s";
    m_xServices.fGameTimeScale = 0.0f;
    Step(x, 0.1f);
    EXPECT_FLOAT_EQ(x.GetXRayFade(), fFaded) << "paused";
    Kelto_Vector_3 xPosition;
    Kelto_Matrix_3x3 xOrientation;
    f32 fRadius = 0.0f;
    x.GetSecondaryDrawState(xPosition, xOrientation, fRadius);
    EXPECT_NEAR(fRadius, 0.15f * fFaded, 1e-5f) << "the full sphere, fading";
    x.GetBulletDrawState(xPosition, xOrientation, fRadius);
    EXPECT_NEAR(fRadius, 0.2f * fFaded, 1e-5f);
    m_xServices.fGameTimeScale = 1.0f;
    for (int i = 0; i < 12; ++i)
        Step(x, 0.0f);
    EXPECT_FLOAT_EQ(x.GetXRayFade(), 0.0f) << "never below 0";
}
