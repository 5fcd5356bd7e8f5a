#include <gtest/gtest.h>

#include <cmath>

#include "project/talmor/game/independent/camera/talmor_bulletcam_startphase.h"
#include "project/talmor/game/independent/camera/talmor_bulletcam_travelphase.h"
#include "tests/project/talmor/game/independent/camera/talmor_bulletcam_phase_testsupport.h"
#include "tests/support/kelto_test_asserts.h"

namespace
{
using namespace bulletcam_phase_test;
using Firer = Talmor_BulletCam_StartPhase_Firer;

class BulletCamStartPhaseTest : public PhaseStage
{
protected:
    // A firer phase round "Pivot" looking at "Head", over offsets 1 to 4.
    static void AddFirerPhase(u32 uHash, f32 fAngleDegrees, std::vector<Param> axMore = {})
    {
        axMore.push_back(Param::Float("Duration", 1.0f));
        axMore.push_back(Param::Float("Camera.Offset.Initial", 1.0f));
        axMore.push_back(Param::Float("Camera.Offset.Final", 4.0f));
        axMore.push_back(Param::HashKey(H("Camera.Target"), H("Head")));
        axMore.push_back(Param::HashKey(Firer::uPARAM_PIVOT_NODE, H("Pivot")));
        axMore.push_back(Param::FloatKey(Firer::uPARAM_ANGLE, fAngleDegrees));
        AddPhase(uHash, Firer::uCLASS_HASH, axMore);
    }
    // A victim view on the given sides of the line.
    static void AddVictimView(f32 fSideInitial, f32 fSideFinal)
    {
        AddPhase(uTRAVEL, Talmor_BulletCam_TravelPhase_VictimView::uCLASS_HASH,
                 {Param::Float("Duration", 1.0f), Param::Float("Duration.ImpactTime", 0.5f),
                  Param::Float("Camera.SideOffset.Initial", fSideInitial),
                  Param::Float("Camera.SideOffset.Final", fSideFinal), Param::Float("Camera.Offset.Initial", -2.0f),
                  Param::Float("Camera.Offset.Final", -2.0f), Param::HashKey(H("Camera.Target.Firer"), H("Head")),
                  Param::HashKey(H("Camera.Target.Victim"), H("Chest")),
                  Param::HashKey(Talmor_BulletCam_TravelPhase_VictimView::uPARAM_PIVOT_NODE, H("Pivot"))});
    }
    Firer MakeFirer(u32 uHash)
    {
        Firer x(&m_xCamera);
        x.Initialise(Blueprint(uHash), nullptr, nullptr);
        return x;
    }
};
} // namespace

// The start phase turns to the side the next phase starts on, so the camera does not jump across
// the bullet's path; angles of 0 and 180 degrees count as the one side.
TEST_F(BulletCamStartPhaseTest, LinkMirrorsTheStartPhaseOntoTheNextPhasesSide)
{
    AddFirerPhase(uSTART, 30.0f);
    // Starts on side true (initial offset <= 0), ends on false, so it is not mirrored itself.
    AddVictimView(-1.0f, 1.0f);
    AddSequence(uSTART, uTRAVEL, 0);
    StartShot();
    ASSERT_TRUE(m_xCamera.IsActive());
    ASSERT_EQ(m_xCamera.GetNumPhases(), 2u);
    const Firer* pxStart = dynamic_cast<const Firer*>(m_xCamera.GetPhase(0));
    ASSERT_NE(pxStart, nullptr);
    EXPECT_NEAR(pxStart->GetAngle(), -30.0f * Kelto_Maths::DegreesToRadians, 1e-6f);
    EXPECT_TRUE(pxStart->GetStartSide());
    EXPECT_TRUE(pxStart->GetEndSide());

    // Already on the next phase's side: unchanged.
    Firer xSame = MakeFirer(uSTART);
    Firer xCopy = xSame;
    xSame.Mirror();
    const f32 fMirrored = xSame.GetAngle();
    xSame.Link(nullptr, m_xCamera.GetPhase(1));
    EXPECT_EQ(xSame.GetAngle(), fMirrored);
    xCopy.Link(nullptr, nullptr);
    EXPECT_NEAR(xCopy.GetAngle(), 30.0f * Kelto_Maths::DegreesToRadians, 1e-6f) << "no next phase";

    const struct
    {
        f32 fDegrees;
        bool bSide;
    } axSides[] = {{0.0f, true}, {180.0f, true}, {-30.0f, true}, {30.0f, false}, {-180.0f, true}, {179.0f, false}};
    for (const auto& c : axSides)
    {
        Kelto_Blueprint_System::Reset();
        AddFirerPhase(uSTART + 7, c.fDegrees);
        const Firer x = MakeFirer(uSTART + 7);
        EXPECT_EQ(x.GetStartSide(), c.bSide) << c.fDegrees;
        EXPECT_EQ(x.GetEndSide(), c.bSide) << c.fDegrees;
    }
}

// The firer's animation runs by "Firer.AnimTimeScale" times the phase time it used, the end of the
// phase included; the end hands the firer back.
TEST_F(BulletCamStartPhaseTest, TheFirersAnimationFollowsPhaseTimeByItsScale)
{
    const struct
    {
        f32 fScale;
        f32 fExpected;
    } axCases[] = {{0.0f, 0.0f}, {1.0f, 1.0f}, {0.5f, 0.5f}};
    for (const auto& c : axCases)
    {
        Kelto_Blueprint_System::Reset();
        AddFirerPhase(uSTART, 30.0f, {Param::Float("Firer.AnimTimeScale", c.fScale)});
        AddSequence(uSTART, 0, 0);
        m_xActors.axEntities[uFIRER].fAnimated = 0.0f;
        m_xActors.axEntities[uFIRER].uReleased = 0;
        StartShot();
        ASSERT_TRUE(m_xCamera.IsActive()) << c.fScale;
        m_xServices.fFrame = 0.4f;
        m_xCamera.Update();
        EXPECT_NEAR(m_xActors.axEntities[uFIRER].fAnimated, 0.4f * c.fScale, 1e-6f);
        m_xServices.fFrame = 0.9f;
        m_xCamera.Update();
        EXPECT_FALSE(m_xCamera.IsActive());
        EXPECT_NEAR(m_xActors.axEntities[uFIRER].fAnimated, c.fExpected, 1e-5f) << "only the 0.6 the phase had left";
        EXPECT_EQ(m_xActors.axEntities[uFIRER].uReleased, 1u);
    }
}

TEST_F(BulletCamStartPhaseTest, AFirerThatCannotBeShownMakesThePhaseInvalid)
{
    AddFirerPhase(uSTART, 0.0f);
    AddFirerPhase(uSTART + 1, 0.0f, {Param::Float("Duration", 0.0f)});
    AddSequence(uSTART, 0, 0);
    StartShot();
    ASSERT_TRUE(m_xCamera.IsActive());
    const struct
    {
        const char* szCase;
        std::function<void(ActorsDouble&, OpenWorld&)> fnSet;
        u32 uPhase;
        bool bValid;
    } axCases[] = {
        {"shown", [](ActorsDouble&, OpenWorld&) {}, uSTART, true},
        {"no duration", [](ActorsDouble&, OpenWorld&) {}, uSTART + 1, false},
        {"prone", [](ActorsDouble& a, OpenWorld&) { a.axEntities[uFIRER].bProne = true; }, uSTART, false},
        {"no firer", [](ActorsDouble& a, OpenWorld&) { a.axEntities.erase(uFIRER); }, uSTART, false},
        {"not an actor", [](ActorsDouble& a, OpenWorld&) { a.axEntities[uFIRER].bActor = false; }, uSTART, false},
        {"no pivot", [](ActorsDouble& a, OpenWorld&) { a.axEntities[uFIRER].axNodes.erase(H("Pivot")); }, uSTART, false},
        {"no target", [](ActorsDouble& a, OpenWorld&) { a.axEntities[uFIRER].axNodes.erase(H("Head")); }, uSTART, false},
        {"walled in", [](ActorsDouble&, OpenWorld& w) { w.fnSolid = [](const Kelto_Vector_3& x) { return x.z > 0.5f; }; },
         uSTART, false},
    };
    for (const auto& c : axCases)
    {
        ActorsDouble xActors = m_xActors;
        OpenWorld xWorld;
        c.fnSet(xActors, xWorld);
        Talmor_BulletCam_Actors::Set(&xActors);
        Talmor_BulletCam_World::Set(&xWorld);
        Firer x = MakeFirer(c.uPhase);
        EXPECT_EQ(x.IsValid(m_axNodes.data(), 0, 3, false), c.bValid) << c.szCase;
    }
    Talmor_BulletCam_Actors::Set(&m_xActors);
    Talmor_BulletCam_World::Set(&m_xWorld);
}

// At angle 0 the firer faces +z and the camera stands in front of him at pivot + (0, 0, offset).
// The clearance test must look where the camera will stand: a wall 2.5 in front clips the path
// there, while a wall behind the firer does not matter.
TEST_F(BulletCamStartPhaseTest, TheClearPieceOfTheCameraPathIsWhereTheCameraGoes)
{
    AddFirerPhase(uSTART, 0.0f, {Param::FloatKey(Talmor_BulletCam_Phase::uPARAM_MIN_CLEAR_FRACTION, 0.3f)});
    AddSequence(uSTART, 0, 0);
    StartShot();
    ASSERT_TRUE(m_xCamera.IsActive());
    const Kelto_Vector_3 xPivot = m_xActors.axEntities[uFIRER].axNodes[H("Pivot")];
    const Kelto_Vector_3 xHead = m_xActors.axEntities[uFIRER].axNodes[H("Head")];

    m_xWorld.fnSolid = [](const Kelto_Vector_3& x) { return x.z < -0.5f; };
    Firer xBehind = MakeFirer(uSTART);
    ASSERT_TRUE(xBehind.IsValid(m_axNodes.data(), 0, 3, false));
    EXPECT_FLOAT_EQ(xBehind.GetCameraOffsetInitial(), 1.0f) << "a wall behind the firer clips nothing";
    EXPECT_FLOAT_EQ(xBehind.GetCameraOffsetFinal(), 4.0f);

    m_xWorld.fnSolid = [](const Kelto_Vector_3& x) { return x.z > 2.5f; };
    Firer x = MakeFirer(uSTART);
    ASSERT_TRUE(x.IsValid(m_axNodes.data(), 0, 3, false));
    EXPECT_FLOAT_EQ(x.GetCameraOffsetInitial(), 1.0f);
    EXPECT_NEAR(x.GetCameraOffsetFinal(), 2.49f, 0.02f);
    EXPECT_NEAR(x.GetViewDirection().z, -1.0f, 1e-6f);
    // Validated again on the clipped path: nothing more is taken off.
    const f32 fClipped = x.GetCameraOffsetFinal();
    ASSERT_TRUE(x.IsValid(m_axNodes.data(), 0, 3, false));
    EXPECT_FLOAT_EQ(x.GetCameraOffsetFinal(), fClipped);

    x.Start();
    f32 fDt = 1.0f;
    x.Update(fDt);
    Kelto_Vector_3 xBullet, xCamera;
    Kelto_Matrix_3x3 xOrientation;
    x.GetCameraState(xBullet, xCamera, xOrientation);
    EXPECT_FALSE(m_xWorld.fnSolid(xCamera)) << "the camera ends out of the wall";
    EXPECT_TRUE(VectorNear(xCamera, xPivot + Kelto_Vector_3(0.0f, 0.0f, fClipped), 1e-4f));
    Kelto_Vector_3 xLook = xHead - xCamera;
    xLook.Normalise();
    EXPECT_TRUE(VectorNear(xOrientation.GetColumn2(), xLook, 1e-4f));
}

// Without a firer at Start the camera turns round the path's start point (reported).
TEST_F(BulletCamStartPhaseTest, StartWithoutTheFirerUsesTheSegmentStart)
{
    AddFirerPhase(uSTART, 0.0f);
    AddSequence(uSTART, 0, 0);
    StartShot();
    ASSERT_TRUE(m_xCamera.IsActive());
    Firer x = MakeFirer(uSTART);
    ASSERT_TRUE(x.IsValid(m_axNodes.data(), 0, 3, false));
    m_xActors.axEntities.erase(uFIRER);
    {
        Kelto_TestAssertCapture xAsserts;
        x.Start();
        EXPECT_TRUE(xAsserts.Has("No firer for bullet cam to look at."));
    }
    Kelto_Vector_3 xBullet, xCamera;
    Kelto_Matrix_3x3 xOrientation;
    x.GetCameraState(xBullet, xCamera, xOrientation);
    EXPECT_TRUE(VectorNear(xCamera, m_xCamera.GetSegmentStart() + Kelto_Vector_3(0.0f, 0.0f, 1.0f), 1e-5f));
}

// The start phase's weapon effect plays on the firer's weapon as the sequence starts, and only then; a
// start phase that names none plays nothing.
TEST_F(BulletCamStartPhaseTest, TheFirersWeaponShowsTheStartPhasesEffect)
{
    for (const u32 uEffect : {0xE44E0001u, 0u})
    {
        SCOPED_TRACE(uEffect);
        Kelto_Blueprint_System::Reset();
        std::vector<Param> axEffect;
        if (uEffect)
            axEffect.push_back(Param::HashKey(Talmor_Bullet_Camera::uPARAM_FIRER_WEAPON_EFFECT, uEffect));
        AddFirerPhase(uSTART, 0.0f, axEffect);
        AddSequence(uSTART, 0, 0);
        m_xActors.axWeaponEffects.clear();
        StartShot();
        ASSERT_TRUE(m_xCamera.IsActive());
        m_xCamera.Update();
        if (uEffect)
        {
            ASSERT_EQ(m_xActors.axWeaponEffects.size(), 1u);
            EXPECT_EQ(m_xActors.axWeaponEffects[0], std::make_pair(uFIRER, uEffect));
        }
        else
            EXPECT_TRUE(m_xActors.axWeaponEffects.empty());
        m_xCamera.Stop(false);
    }
}
