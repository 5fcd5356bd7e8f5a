// The turret animation handler on a real gun animation: the look parameters from the occupier's aim and
// back to the centre when released, the aim groups fading around the mount, the base loop swapped once
// per change of occupancy, and a turret without its blueprint.

#include <cmath>
#include <vector>

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_animationblend.h"
#include "kelto/independent/animation/kelto_animationcontroller_animation.h"
#include "kelto/independent/animation/kelto_animationcontroller_group.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "project/talmor/game/independent/actor/talmor_turret_animationhandler.h"
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_moves_turret.h"
#include "project/talmor/game/independent/entity/physicalobject/turret/talmor_cliententity_turret.h"
#include "project/talmor/game/independent/entity/physicalobject/turret/talmor_serverentity_turret.h"
#include "tests/project/talmor/game/independent/entity/physicalobject/moves/talmor_moves_actor_fixture.h"

namespace
{
using talmor_moves_fixture::uANIM_SET;
// The class SetUp gives this GUID to the turret. The handler compares it with the turret the
// occupier says it is on, so the two have to match before the aim counts.
const u32 uTAH_TURRET = 9470;
// One above the turret's GUID, so uTAH_TURRET + 1 in the look test is this same number. All that
// matters there is that it differs from the turret's.
const u32 uTAH_GUNNER = 9471;
const u32 uTAH_TURRET_BP = 0x51A79D88;
const u32 uTAH_MOUNT_KEY_ANIM = 0x51A79D89;
const f32 fTAH_PI = 3.14159265f;

// The gun's animation is the test's own.
class TAHHandler : public Talmor_Turret_AnimationHandler
{
public:
    // The base constructor runs before m_pxGun is set, so nothing in it can reach the gun through
    // FindGunAnimation. The gun is picked up by the first Update instead, and until then the
    // one-off animations refuse to play.
    TAHHandler(Talmor_ClientEntity_Turret* pxTurret, Kelto_Animation* pxGun)
        : Talmor_Turret_AnimationHandler(pxTurret), m_pxGun(pxGun)
    {
    }
    Kelto_Animation* FindGunAnimation() override { return m_pxGun; }
    Kelto_Animation* m_pxGun;
};

// Each test gets a turret with a loaded blueprint, a gun animation, a handler between the two and
// a gunner who is not seated yet. The turret, the gun and the handler are owned here; the gunner
// is left to the base fixture that made it.
class TalmorTurretAnimationHandlerTest : public talmor_moves_fixture::Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        // The six names match the hashes in the turret blueprint below. They have to exist as
        // loaded animations, because the handler makes no controller for a hash it cannot find and
        // answers 0 instead.
        for (const char* szName : {"tah_occupied", "tah_unoccupied", "tah_yaw", "tah_pitch", "tah_mount", "tah_dismount"})
        {
            Kelto_HierarchyAnim* pxAnim = nullptr;
            Kelto_Animation_System::GetOrCreateHierarchyAnim(szName, pxAnim);
            pxAnim->m_fLength = 1.0f;
            pxAnim->m_fSpeed = 1.0f;
        }
        // The blueprint has to be loaded before the handler is made, since the handler reads its
        // six animation hashes while it is constructed. The second block gives the gunner's mount
        // and dismount moves an animation to play.
        LoadBlueprints({{Talmor_ServerEntity_Turret::uBLUEPRINT_TYPE,
                         {{uTAH_TURRET_BP, uTAH_TURRET_BP, 0,
                           {TestParam{Talmor_Turret_AnimationHandler::uKEY_MOUNT, 0, 3, Hash("tah_mount"), ""},
                            TestParam{Talmor_Turret_AnimationHandler::uKEY_DISMOUNT, 0, 3, Hash("tah_dismount"), ""},
                            TestParam{Talmor_Turret_AnimationHandler::uKEY_OCCUPIED, 0, 3, Hash("tah_occupied"), ""},
                            TestParam{Talmor_Turret_AnimationHandler::uKEY_UNOCCUPIED, 0, 3, Hash("tah_unoccupied"), ""},
                            TestParam{Talmor_Turret_AnimationHandler::uKEY_PITCH_LOOK, 0, 3, Hash("tah_pitch"), ""},
                            TestParam{Talmor_Turret_AnimationHandler::uKEY_YAW_LOOK, 0, 3, Hash("tah_yaw"), ""}}}}},
                        {Talmor_Move::uANIMATION_SET_BLUEPRINT_TYPE,
                         {{uANIM_SET, uANIM_SET, 0,
                           {TestParam{Talmor_Move_Mount::uANIMATION_KEY, 0, 3, uTAH_MOUNT_KEY_ANIM, ""},
                            TestParam{Talmor_Move_Dismount::uANIMATION_KEY, 0, 3, uTAH_MOUNT_KEY_ANIM, ""}}}}}});
        // Four seconds on the actor's own skin, well over the 0.25 s that the fade test steps
        // through, so the mount is still playing at its last frame.
        m_xSkin.m_xAnimation.m_axAnims[uTAH_MOUNT_KEY_ANIM].fLength = 4.0f;
        // The turret takes the pending GUID while it is constructed. The pending GUID is put back
        // to unregistered straight afterwards so that no later entity is made with the turret's.
        Kelto_Entity_System::SetPendingCreationGuid(uTAH_TURRET);
        m_pxTurret = new Talmor_ClientEntity_Turret(TALMOR_ENTITYCLASS_TURRET, true);
        Kelto_Entity_System::SetPendingCreationGuid(KELTO_GUID_UNREGISTERED);
        m_pxTurret->SetBlueprintHash(uTAH_TURRET_BP);
        m_pxGun = new Kelto_Animation(Kelto_TestAnimationSkin("tah_gun", 3)->GetHashID());
        // The gun's own pose under everything the handler adds, as a gun's animation has.
        m_pxGun->CreateControllerGroup(0x51A79D8C, 0x5, 0, new Kelto_AnimationBlend(1.0f), m_pxGun->GetRootControllerGroup());
        // Made only once the turret has its blueprint hash. A handler made earlier would hold no
        // animation hashes, as the last but one test shows with an unknown blueprint.
        m_pxHandler = new TAHHandler(m_pxTurret, m_pxGun);
        m_pxGunner = MakeActor(uTAH_GUNNER, true);
    }
    // The handler goes first because it holds plain pointers to the gun and the turret. The base
    // fixture comes last, after the entities made on top of it are gone.
    void TearDown() override
    {
        delete m_pxHandler;
        delete m_pxGun;
        delete m_pxTurret;
        Fixture::TearDown();
    }
    static u32 Hash(const char* szName) { return Kelto_GetHashID(szName); }
    // The gunner sits at the turret, aiming along d.
    void Seat(const Kelto_Vector_3& d)
    {
        // The link has two ends: the turret names its occupier and the occupier names its turret.
        // The handler follows the aim only when both agree, so a test that breaks either end sees
        // the parameters behave differently.
        m_pxTurret->SetOccupierGuid(uTAH_GUNNER);
        m_pxGunner->SetTurretGuids(KELTO_GUID_UNREGISTERED, uTAH_TURRET);
        AimAtOnce(m_pxGunner, d);
    }
    // The answer is -1 when the group or its blend is missing, so a missing group cannot pass for
    // one that has faded to 0.
    f32 GroupWeight(u32 uGroup)
    {
        Kelto_AnimationController_Group* pxGroup = m_pxGun->GetControllerGroup(uGroup);
        return pxGroup && pxGroup->GetTween() ? pxGroup->GetTween()->GetWeight() : -1.0f;
    }
    // The result is null both when no controller has this hash and when the controller is of
    // another kind, so callers assert on it before reading from it.
    Kelto_AnimationController_Animation* Controller(u32 uHash)
    {
        return dynamic_cast<Kelto_AnimationController_Animation*>(m_pxGun->GetControllerAnimation(uHash));
    }

    Talmor_ClientEntity_Turret* m_pxTurret = nullptr;
    Kelto_Animation* m_pxGun = nullptr;
    TAHHandler* m_pxHandler = nullptr;
    talmor_moves_fixture::Actor* m_pxGunner = nullptr;
};

TEST_F(TalmorTurretAnimationHandlerTest, LookParametersFollowTheAimInsideTheArcs)
{
    // The range is the whole arc, pi/2, so the aim can swing pi/4 to either side. The parameter is
    // 0.5 minus yaw over range: at pi/4 towards +x it is 0.5 - 0.5 = 0.
    ASSERT_NEAR(m_pxTurret->GetYawRange(), fTAH_PI * 0.5f, 1e-6f);
    const f32 s = std::sin(fTAH_PI * 0.25f);
    const f32 c = std::cos(fTAH_PI * 0.25f);
    struct Case
    {
        const char* szName;
        Kelto_Vector_3 d;
        f32 fYaw;
        f32 fPitch;
    };
    // The lower end of the parameter reaches 0, but the upper end is held at 0.999, short of 1.
    // Aiming along -x is a yaw of -pi/2, which would give 0.5 + 1 = 1.5 and is cut to 0.999.
    // Positive y is down here, so aiming down lowers the pitch parameter.
    const Case axCases[] = {{"forward", Kelto_Vector_3(0.0f, 0.0f, 1.0f), 0.5f, 0.5f},
                            {"half the yaw arc to +x", Kelto_Vector_3(s, 0.0f, c), 0.0f, 0.5f},
                            {"half the yaw arc to -x", Kelto_Vector_3(-s, 0.0f, c), 0.999f, 0.5f},
                            {"beyond the arc", Kelto_Vector_3(-1.0f, 0.0f, 0.0f), 0.999f, 0.5f},
                            {"half the pitch arc down", Kelto_Vector_3(0.0f, s, c), 0.5f, 0.0f},
                            {"half the pitch arc up", Kelto_Vector_3(0.0f, -s, c), 0.5f, 0.999f}};
    Kelto_TestAssertCapture xAsserts;
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        Seat(x.d);
        m_pxHandler->Update();
        EXPECT_NEAR(m_pxHandler->GetYawParameter(), x.fYaw, 1e-4f);
        EXPECT_NEAR(m_pxHandler->GetPitchParameter(), x.fPitch, 1e-4f);
        EXPECT_LT(m_pxHandler->GetYawParameter(), 1.0f);
        EXPECT_LT(m_pxHandler->GetPitchParameter(), 1.0f);
    }
    // Look controllers are made once and then follow the parameters.
    const u32 uYaw = m_pxHandler->GetYawLookController();
    // 0 is the handler's answer for no controller, so this has to hold before the hash is looked
    // up.
    ASSERT_NE(uYaw, 0u);
    ASSERT_NE(Controller(uYaw), nullptr);
    EXPECT_EQ(Controller(uYaw)->GetAnimHashID(), Hash("tah_yaw"));
    // The look animation is posed by the parameter and not by time. The last case aimed straight
    // ahead in yaw, which leaves 0.5.
    EXPECT_NEAR(Controller(uYaw)->GetParametricTimer(), 0.5f, 1e-4f);
    EXPECT_EQ(m_pxHandler->GetYawGroup(), Talmor_Turret_AnimationHandler::uYAW_GROUP);
    EXPECT_EQ(m_pxHandler->GetPitchGroup(), Talmor_Turret_AnimationHandler::uPITCH_GROUP);

    // An occupier mounted on another turret leaves the parameters where they are.
    m_pxGunner->SetTurretGuids(KELTO_GUID_UNREGISTERED, uTAH_TURRET + 1);
    // If this aim were followed the yaw parameter would drop to 0, so the 0.5 below shows that it
    // was ignored.
    AimAtOnce(m_pxGunner, Kelto_Vector_3(s, 0.0f, c));
    m_pxHandler->Update();
    EXPECT_NEAR(m_pxHandler->GetYawParameter(), 0.5f, 1e-4f);
}

TEST_F(TalmorTurretAnimationHandlerTest, AnArcOfNoWidthCentresTheLookInsteadOfDividingByIt)
{
    for (f32 fArc : {0.0f, -1.0f})
    {
        // Compared exactly, because 0.5 is returned without any arithmetic on the aim. A division
        // by an arc of 0 would give an infinity or a NaN here.
        EXPECT_EQ(Talmor_Turret_AnimationHandler::AimParameter(0.0f, fArc), 0.5f) << fArc;
        EXPECT_EQ(Talmor_Turret_AnimationHandler::AimParameter(0.3f, fArc), 0.5f) << fArc;
    }
    // An ordinary arc for contrast: 0.5 - 0.25 / 1 = 0.25.
    EXPECT_NEAR(Talmor_Turret_AnimationHandler::AimParameter(0.25f, 1.0f), 0.25f, 1e-6f);
}

TEST_F(TalmorTurretAnimationHandlerTest, ReleasedThePitchSnapsBackAndTheYawEasesATenthPerFrame)
{
    Kelto_TestAssertCapture xAsserts;
    // A unit vector, as 0.25 + 0.25 + 0.5 = 1. Its yaw is about 0.6155 rad, so the parameter is
    // 0.5 - 0.6155 / 1.5708, about 0.108. Its pitch is pi/6 upwards, which gives 0.5 + 1/3, about
    // 0.833. Both start away from the centre and inside the arcs.
    Seat(Kelto_Vector_3(0.5f, -0.5f, std::sqrt(0.5f)));
    m_pxHandler->Update();
    const f32 fYaw = m_pxHandler->GetYawParameter();
    ASSERT_NEAR(fYaw, 0.5f - std::atan2(0.5f, std::sqrt(0.5f)) / (fTAH_PI * 0.5f), 1e-4f);
    ASSERT_NEAR(m_pxHandler->GetPitchParameter(), 0.5f + (fTAH_PI / 6.0f) / (fTAH_PI * 0.5f), 1e-4f);
    // Only the turret's end of the link is cleared. The gunner still names the turret, so it is
    // the missing occupier that sends the look home.
    m_pxTurret->SetOccupierGuid(KELTO_GUID_UNREGISTERED);
    m_pxHandler->Update();
    EXPECT_EQ(m_pxHandler->GetPitchParameter(), 0.5f) << "at once";
    // From 0.108 the yaw goes to about 0.147, then to about 0.183 after the second call. The step
    // belongs to the call and not to elapsed time: the clock is not moved between the two.
    EXPECT_NEAR(m_pxHandler->GetYawParameter(), fYaw + (0.5f - fYaw) * 0.1f, 1e-5f);
    m_pxHandler->Update();
    const f32 fSecond = fYaw + (0.5f - fYaw) * 0.1f;
    EXPECT_NEAR(m_pxHandler->GetYawParameter(), fSecond + (0.5f - fSecond) * 0.1f, 1e-5f) << "a tenth of what is left";
}

TEST_F(TalmorTurretAnimationHandlerTest, AimGroupsFadeOutDuringTheMountAndBackAfterIt)
{
    Kelto_TestAssertCapture xAsserts;
    Seat(Kelto_Vector_3(0.0f, 0.0f, 1.0f));
    // The aim groups are made by this first Update, so their hashes can be read only after it.
    m_pxHandler->Update();
    const u32 uYaw = m_pxHandler->GetYawGroup();
    const u32 uPitch = m_pxHandler->GetPitchGroup();
    ASSERT_EQ(GroupWeight(uYaw), 1.0f);

    Talmor_MoveStartData x;
    x.m_uTargetGuid = uTAH_TURRET;
    x.m_xStartDirection = Kelto_Vector_3(0.0f, 0.0f, 1.0f);
    const std::vector<u8> auc = Record(Talmor_GetMoveID("Talmor_Move_Mount"), x, Talmor_MoveStartData::uSIZE, {});
    const Kelto_Message_MoveStart xRequest = Request(auc);
    // The mount is started through the gunner's move system, because the handler asks the occupier
    // whether a mount move is playing. Setting the GUIDs alone would leave the groups at full
    // weight.
    ASSERT_TRUE(SystemOf(m_pxGunner).StartMove(SystemOf(m_pxGunner).FindMove(Talmor_GetMoveID("Talmor_Move_Mount")),
                                               &xRequest));
    ASSERT_TRUE(m_pxGunner->IsPlayingTurretMountMove());
    // 5 per second: four frames of 0.05 s from full weight reach 0, which holds while the mount plays.
    const f32 afFalling[] = {0.75f, 0.5f, 0.25f, 0.0f, 0.0f};
    for (f32 fWeight : afFalling)
    {
        // The clock has to move before the handler runs, since the fade uses the frame's time: 5 *
        // 0.05 = 0.25 per frame. The fifth frame would give -0.25 and is held at 0.
        Frame(0.05);
        m_pxHandler->Update();
        EXPECT_NEAR(GroupWeight(uYaw), fWeight, 1e-5f);
        EXPECT_NEAR(GroupWeight(uPitch), fWeight, 1e-5f);
    }
    SystemOf(m_pxGunner).StopCurrentMove(true, true);
    // Both ends of the link are set again once the mount has been stopped, so the handler sees an
    // ordinary seated occupier and the weight climbs from 0 to 0.25.
    Seat(Kelto_Vector_3(0.0f, 0.0f, 1.0f));
    Frame(0.05);
    m_pxHandler->Update();
    EXPECT_NEAR(GroupWeight(uYaw), 0.25f, 1e-5f) << "back at the same rate";
}

TEST_F(TalmorTurretAnimationHandlerTest, OccupancyChangesSwapTheBaseLoopOnce)
{
    Kelto_TestAssertCapture xAsserts;
    // Nobody has been seated yet, so the first Update picks the unoccupied loop.
    m_pxHandler->Update();
    const u32 uUnoccupied = m_pxHandler->GetBaseController();
    ASSERT_NE(Controller(uUnoccupied), nullptr);
    EXPECT_EQ(Controller(uUnoccupied)->GetAnimHashID(), Hash("tah_unoccupied"));
    EXPECT_TRUE(Controller(uUnoccupied)->GetFlags() & Talmor_Turret_AnimationHandler::uLOOPING_FLAG);
    m_pxHandler->Update();
    EXPECT_EQ(m_pxHandler->GetBaseController(), uUnoccupied) << "the same target changes nothing";

    Seat(Kelto_Vector_3(0.0f, 0.0f, 1.0f));
    m_pxHandler->Update();
    const u32 uOccupied = m_pxHandler->GetBaseController();
    ASSERT_NE(uOccupied, uUnoccupied);
    ASSERT_NE(Controller(uOccupied), nullptr);
    EXPECT_EQ(Controller(uOccupied)->GetAnimHashID(), Hash("tah_occupied"));
    ASSERT_NE(Controller(uUnoccupied), nullptr) << "the old loop plays out";
    // A swap does not remove the old controller. It only loses its looping flag, so it runs to its
    // end beneath the new loop while that one fades in.
    EXPECT_FALSE(Controller(uUnoccupied)->GetFlags() & Talmor_Turret_AnimationHandler::uLOOPING_FLAG);
    Kelto_AnimationBlend* pxBlend = Controller(uOccupied)->GetTween();
    // This check has to pass before the static_cast below, which would otherwise read a tween
    // duration from a blend of another kind.
    ASSERT_NE(dynamic_cast<Kelto_AnimationBlend_Tween*>(pxBlend), nullptr);
    EXPECT_NEAR(static_cast<Kelto_AnimationBlend_Tween*>(pxBlend)->GetTweenInDuration(), 0.2f, 1e-6f);
    m_pxHandler->Update();
    EXPECT_EQ(m_pxHandler->GetBaseController(), uOccupied);

    // A dismounting occupier already has the unoccupied loop.
    ASSERT_TRUE(SystemOf(m_pxGunner).StartMove(SystemOf(m_pxGunner).FindMove(Talmor_GetMoveID("Talmor_Move_Dismount")),
                                               nullptr));
    ASSERT_TRUE(m_pxGunner->IsPlayingTurretDismountMove());
    // The turret still names its occupier during the dismount, so the unoccupied loop cannot come
    // from an empty seat. It comes from the dismount move that is playing.
    ASSERT_EQ(m_pxTurret->GetOccupierGuid(), uTAH_GUNNER);
    m_pxHandler->Update();
    ASSERT_NE(Controller(m_pxHandler->GetBaseController()), nullptr);
    EXPECT_EQ(Controller(m_pxHandler->GetBaseController())->GetAnimHashID(), Hash("tah_unoccupied"));
    SystemOf(m_pxGunner).StopCurrentMove(true, true);
}

TEST_F(TalmorTurretAnimationHandlerTest, OneOffAnimationsPlayAtTheRootOnlyWithTheGunsAnimation)
{
    Kelto_TestAssertCapture xAsserts;
    // Before the first Update the handler has no gun animation. The call then reports this and
    // answers 0 without touching anything.
    EXPECT_EQ(m_pxHandler->PlayMountAnimation(), 0u);
    EXPECT_TRUE(xAsserts.Has("Talmor_Turret_AnimationHandler::PlayAnimation called but m_pxAnimation is NULL"));
    m_pxHandler->Update();
    const u32 uMount = m_pxHandler->PlayMountAnimation();
    ASSERT_NE(Controller(uMount), nullptr);
    EXPECT_EQ(uMount, Hash("tah_mount")) << "known by its animation's hash";
    // A new controller may only have been asked to play and not have reached that state yet,
    // because the animation has not been updated since. Either one counts.
    EXPECT_TRUE(Controller(uMount)->IsPlaying() ||
                Controller(uMount)->GetRequestedState() == Kelto_AnimationController_Animation::PLAYING);
    EXPECT_NE(dynamic_cast<Kelto_AnimationBlend_AnimatedTween*>(Controller(uMount)->GetTween()), nullptr);
    // This hash was not created in SetUp. The handler answers 0 and leaves no half-made controller
    // behind, which the next check confirms.
    EXPECT_EQ(m_pxHandler->PlayAnimation(7, 0x8000, 0x51A79D8A, nullptr), 0u) << "an animation not loaded";
    EXPECT_EQ(Controller(0x51A79D8A), nullptr);
}

TEST_F(TalmorTurretAnimationHandlerTest, WithoutItsBlueprintTheTurretPlaysNoBaseLoop)
{
    // No blueprint has this hash. The turret gets it before the second handler is constructed,
    // since that is when the blueprint is read.
    m_pxTurret->SetBlueprintHash(0x51A79D8B);
    Kelto_TestAssertCapture xAsserts;
    TAHHandler xBare(m_pxTurret, m_pxGun);
    EXPECT_TRUE(xAsserts.Has("Invalid turret blueprint"));
    for (u32 uHash : {xBare.GetMountAnim(), xBare.GetDismountAnim(), xBare.GetOccupiedAnim(), xBare.GetUnoccupiedAnim(),
                      xBare.GetPitchLookAnim(), xBare.GetYawLookAnim()})
        EXPECT_EQ(uHash, 0u);
    // Two updates, so that neither the first choice of a loop nor a later comparison with it makes
    // a controller for hash 0.
    xBare.Update();
    xBare.Update();
    EXPECT_EQ(xBare.GetBaseController(), 0u);
    // The gun still gets the turret's GUID, so linking the two does not depend on the blueprint.
    EXPECT_EQ(m_pxGun->GetEntityGuid(), uTAH_TURRET);
}
TEST_F(TalmorTurretAnimationHandlerTest, TheTurretsModelStartsAFreshAnimationOnItsOwnSkin)
{
    Kelto_Skin_Instance& rxModel = m_pxTurret->GetSkinInstance();
    const u32 uSkin = Kelto_TestAnimationSkin("TestLevel69_turret_skin", 2)->GetHashID();
    Kelto_Animation* pxOld = new Kelto_Animation(uSkin);
    // This group exists only on the old animation and so marks it. Comparing pointers would prove
    // less, as a new animation may be given the freed address of the old one.
    pxOld->CreateControllerGroup(0x51A7B1D1, 0x5, 0, new Kelto_AnimationBlend(1.0f), pxOld->GetRootControllerGroup());
    rxModel.SetAnimation(pxOld);
    // Constructing the handler is enough to replace the model's animation. The skin is taken over
    // from the old one and the groups are not.
    TAHHandler xSecond(m_pxTurret, m_pxGun);
    EXPECT_EQ(xSecond.GetSkinHash(), uSkin);
    ASSERT_NE(rxModel.GetAnimation(), nullptr);
    EXPECT_EQ(rxModel.GetSkinHash(), uSkin);
    EXPECT_EQ(rxModel.GetAnimation()->GetControllerGroup(0x51A7B1D1), nullptr) << "the old animation went with its groups";
}
} // namespace
