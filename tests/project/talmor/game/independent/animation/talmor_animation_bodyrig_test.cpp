// The body rig of a client actor: aim fractions, turns on the spot, remote aims, explicit turns,
// refused directions, the blink and the eye variables, and the aim interpolator.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "kelto/independent/animation/kelto_animation_test_support.h"
#include "kelto/independent/animation/kelto_animationcontroller_animation.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/resources/kelto_resourcesystem.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/facialanimation/kelto_facialanimation_animationhandler.h"
#include "kelto/independent/facialanimation/kelto_facialanimation_faceanimation.h"
#include "kelto/independent/facialanimation/kelto_facialanimation_system.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/pc/core/kelto_platformmaths.h"
#include "project/talmor/game/independent/animation/talmor_animation_bodyrig.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_clientactor_frameservices.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_clientactor_reactionservices.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/network/kelto_network_test_support.h"

namespace
{
const char* const RIG_SKIN = "bodyrig_skin";
// SetUp creates the animation's controller group under this hash and
// RigAnimHandlerDouble::GetAnimationGroupHash returns it, so the two uses must keep the same
// value.
const u32 RIG_HANDLER_GROUP = 0x51A7E500;
const f32 RIG_YAW_RANGE = Kelto_Maths::Pi / 3.0f;
const f32 RIG_DEG = Kelto_Maths::DegreesToRadians;

// Hash ids of the six turn animations. SetUp fills it by position, so the field order must match
// the list there; the explicit turn test picks a field through a pointer to member.
struct RigTurnAnims
{
    u32 u45Neg, u45Pos, u90Neg, u90Pos, u180Neg, u180Pos;
};

// Gives an animation of two bones that hold one unchanging pose, so only its length matters to a
// test. The hash is returned even when the animation could not be made, which then shows up only
// in the test that plays it.
u32 RigMakeAnim(const char* szName, f32 fLength)
{
    Kelto_HierarchyAnim* pxAnim = nullptr;
    if (Kelto_Animation_System::GetOrCreateHierarchyAnim(szName, pxAnim) && pxAnim)
    {
        // Two bones, the same count SetUp gives the test skin.
        pxAnim->Initialise(2, fLength, false);
        for (s32 t = 0; t < 2; ++t)
        {
            pxAnim->GetBoneAnim(t)->Initialise(2, false);
            // Both keys hold the same pose, one at the start and one at fLength. With a length of
            // 0 they fall on the same time, which the zero-length turn test relies on.
            pxAnim->SetKeyFrame(Kelto_Vector_3(0.5f, 0.0f, 0.0f), Kelto_Quat(0, 0, 0, 1), 0.0f, 0, t);
            pxAnim->SetKeyFrame(Kelto_Vector_3(0.5f, 0.0f, 0.0f), Kelto_Quat(0, 0, 0, 1), fLength, 1, t);
        }
        pxAnim->MakeCompressedKeyFrames();
    }
    return Kelto_GetHashID(szName);
}

// A handler that refuses or ignores almost everything: no ragdoll, no root motion, no flinch. It
// claims an animation and names the controller group, so what a test sees on the animation comes
// from the rig and not from here.
class RigAnimHandlerDouble : public Talmor_ClientActor_AnimationHandler
{
public:
    bool IsRagdoll() override { return false; }
    bool MakeRagdoll(const Kelto_Vector_3&, const Kelto_Matrix_3x3&) override { return false; }
    s32 GetRagdollID() override { return -1; }
    void SetNotRagdoll() override {}
    bool IsRagdollActive() override { return false; }
    bool IsRagdollBodyActive() override { return false; }
    void SetRagdollActive(bool) override {}
    bool StartRecoveryAnimation(u32, const Kelto_Vector_3&, const Kelto_Matrix_3x3&, const void*) override
    {
        return false;
    }
    bool HasAnimation() override { return true; }
    u32 GetAnimationGroupHash() override { return RIG_HANDLER_GROUP; }
    u32 GetControllerFlags() override { return 0; }
    u32 GetEventFlags() override { return 0; }
    void ClearRootGroupTween() override {}
    bool GetRootMotion(Kelto_Vector_3&) override { return false; }
    bool GetRootDeltaRotation(Kelto_Quat&) override { return false; }
    bool IsSkinSlotUsed(u32) override { return false; }
    void SetSkin(u32, u32) override {}
    void ClearSkin(u32) override {}
    void ResetTextureAnimation() override {}
    void CreateDeadPoseAnimation(u32) override {}
    u32 GetStateIndex() override { return 0; }
    bool GetAnimStateData(Talmor_ClientActor_AnimStateData&) override { return false; }
    void PlayDeathPair(u32, u32) override {}
    bool PlayFlinch(s32, f32, const Kelto_Vector_3&, bool, bool, bool) override { return false; }
    void StartDeathAnimation(u32) override {}
    void PlayVehicleHitReaction(u32, u32) override {}
    void StartHitBlend(s32, f32) override {}
    void SetFirstSkinHitWeight(f32) override {}
};

// Records the messages the actor hands itself (the turret turn's move start).
class RigRecordingActor : public Talmor_ClientEntity_Actor
{
public:
    // Kelto_Entity and Kelto_ClientEntity_PhysicalObject can be named here only because they are
    // virtual bases. The most derived class constructs those itself, and the initialisers that
    // Talmor_ClientEntity_Actor has for them are skipped when this class is built.
    RigRecordingActor()
        : Kelto_Entity(Talmor_ClientEntity_Actor::CLASS_ID, KELTO_GUID_UNREGISTERED),
          Kelto_ClientEntity_PhysicalObject(Talmor_ClientEntity_Actor::CLASS_ID),
          Talmor_ClientEntity_Actor(Talmor_ClientEntity_Actor::CLASS_ID)
    {
    }
    // Records the message without passing it to the base class, so the actor never acts on it: a
    // turret turn shows up as a recorded move start and no move begins.
    bool HandleMessage(Kelto_Message* pxMessage) override
    {
        m_axSeen.push_back(kelto_network_test::See(pxMessage));
        return true;
    }
    std::vector<kelto_network_test::SeenMessage> m_axSeen;
};

class RigTurretDouble : public Talmor_ClientActor_Turret
{
public:
    Talmor_Inventory_Item* GetCurrentWeapon() override { return nullptr; }
    f32 GetHeading() override { return 0.0f; }
    void ClearUser(u32) override {}
    // Two different values for the two sides, so a test can tell from the recorded message which
    // way the turret was asked to turn.
    u32 GetTurnAnimation(bool bPositive) override { return bPositive ? 0x7777A001u : 0x7777A002u; }
};
// A function-local static, because the lookup is a plain function pointer and can carry no state
// of its own. The same turret serves every test.
RigTurretDouble* RigTheTurret()
{
    static RigTurretDouble s_xTurret;
    return &s_xTurret;
}
// Only guid 52000 finds a turret; for any other guid the lookup answers null.
Talmor_ClientActor_Turret* RigFindTurret(u32 uGuid) { return uGuid == 52000 ? RigTheTurret() : nullptr; }

// Sets a variable by way of its text form. The ASSERT leaves only this helper, so after a failure
// the calling test still runs on. The variable has to be registered first, which SetUp does.
void RigSetVar(const char16_t* wszName, const char16_t* wszValue)
{
    bool bSuccess = false;
    Kelto_CommandConsole::SetVarFromString(wszName, wszValue, &bSuccess);
    ASSERT_TRUE(bSuccess);
}

// A unit vector in the horizontal plane: yaw 0 looks along +z and a positive yaw leans towards +x,
// so a quarter turn gives (1, 0, 0). std::atan2(x, z) gives the yaw back.
Kelto_Vector_3 RigYawDirection(f32 fYaw) { return Kelto_Vector_3(std::sin(fYaw), 0.0f, std::cos(fYaw)); }

class BodyRigTest : public kelto_network_test::NetworkFixture
{
protected:
    void SetUp() override
    {
        // The base fixture comes up first and goes down last. If an ASSERT fails in here, the test
        // body is skipped but TearDown still runs, so the pointers start as null.
        NetworkFixture::SetUp();
        ASSERT_TRUE(StartServer(false));
        // The console has to be up before the rig registers its variables with it, and both before
        // any RigSetVar.
        Kelto_CommandConsole::Initialise();
        Talmor_Animation_BodyRig::RegisterConsoleVariables();
        Kelto_Timers::UpdateSyncedTime(100.0f, 0.0f, true);
        // The skin must exist before the Kelto_Animation below looks it up by its hash.
        Kelto_TestAnimationSkin(RIG_SKIN, 2);
        m_xAnims = {RigMakeAnim("rig_turn45_neg", 1.0f), RigMakeAnim("rig_turn45_pos", 1.0f),
                    RigMakeAnim("rig_turn90_neg", 1.0f), RigMakeAnim("rig_turn90_pos", 1.0f),
                    RigMakeAnim("rig_turn180_neg", 1.0f), RigMakeAnim("rig_turn180_pos", 1.0f)};
        // A new animation for each test, so no controller left playing by one test can be found by
        // the next.
        m_pxAnimation = new Kelto_Animation(Kelto_GetHashID(RIG_SKIN));
        // The handler's group, where the turns play.
        m_pxAnimation->CreateControllerGroup(RIG_HANDLER_GROUP, KAC_FLAG_ENABLED, 0x4000, nullptr, nullptr);
        Talmor_ClientEntity_Actor::SetTurretLookup(&RigFindTurret);
    }
    void TearDown() override
    {
        // The rig was given the actor and the animation, so it goes before either of them. A test
        // that has already deleted its rig or actor must have set the pointer to null, or it would
        // be deleted twice here.
        delete m_pxRig;
        m_pxRig = nullptr;
        if (m_pxActor)
        {
            m_pxActor->PreDestructionShutdown();
            delete m_pxActor;
        }
        delete m_pxAnimation;
        // The lookup is set through a static function and would otherwise stay in force for later
        // tests.
        Talmor_ClientEntity_Actor::SetTurretLookup(nullptr);
        // These three are put back while the console is still up. Squint, balance and natural
        // focus are not in the list: the test that changes them resets them itself.
        RigSetVar(u"Talmor.BodyRig.EnableTurnAnims", u"1");
        RigSetVar(u"Talmor.BodyRig.EyeControlGuid", u"999");
        RigSetVar(u"Talmor.BodyRig.EyeClose", u"0");
        Kelto_CommandConsole::Shutdown();
        NetworkFixture::TearDown();
    }
    // A remote actor standing on the ground, its rig on the test animation.
    void MakeRig(bool bNetworkInterpolated = false, bool bTurnAnims = true)
    {
        // Has to come before the actor is constructed, since it is the next entity created that
        // takes the guid. The turret and eye tests expect 31500.
        Kelto_Entity_System::SetPendingCreationGuid(31500);
        m_pxActor = new RigRecordingActor;
        m_pxActor->SetHealth(100.0f, 0.0f);
        m_pxActor->SetAnimHandler(&m_xHandler);
        // Puts the actor on the ground. The stopped-turn test later clears the ground flags to end
        // a turn that is playing.
        m_pxActor->SetActorFlag(0x1, true);
        // The flag actually set is FLAG_AI. The remote aim test passes true to get the limited
        // turning rate, while most tests leave it false and see the aim take effect at once.
        m_pxActor->SetActorFlag(Talmor_ClientEntity_Actor::FLAG_AI, bNetworkInterpolated);
        // The rig is made last, so its constructor already sees the actor's health, handler and
        // flags.
        m_pxRig = new Talmor_Animation_BodyRig(m_pxActor, m_pxAnimation);
        // Without this call the rig has no turn animations until the test hands it a set of its
        // own.
        if (bTurnAnims)
            m_pxRig->SetTurnAnimations(m_xAnims.u45Neg, m_xAnims.u45Pos, m_xAnims.u90Neg, m_xAnims.u90Pos,
                                       m_xAnims.u180Neg, m_xAnims.u180Pos);
    }
    // Hash of the animation the rig's current turn plays, or 0 if there is none. A dynamic_cast of
    // null gives null, so a missing controller and one of another type both end as 0.
    u32 TurnAnimation()
    {
        const auto* pxController = dynamic_cast<const Kelto_AnimationController_Animation*>(
            m_pxAnimation->GetControllerAnimation(m_pxRig->GetTurnController()));
        return pxController ? pxController->GetAnimHashID() : 0;
    }

    RigTurnAnims m_xAnims{};
    Kelto_Animation* m_pxAnimation = nullptr;
    RigAnimHandlerDouble m_xHandler;
    // Owned by the fixture as a raw pointer. MakeRig overwrites it and m_pxRig without deleting,
    // so a test that calls MakeRig twice must free the first pair itself.
    RigRecordingActor* m_pxActor = nullptr;
    Talmor_Animation_BodyRig* m_pxRig = nullptr;
};

// No frame is run and no Update called, so everything checked here is the work of the constructor.
TEST_F(BodyRigTest, MakesItsThreeGroupsAndStartsFacingTheActorsForward)
{
    MakeRig();
    EXPECT_EQ(m_pxRig->GetAimRightLeftGroup(), Talmor_Animation_BodyRig::AIM_RIGHT_TO_LEFT_GROUP);
    EXPECT_EQ(m_pxRig->GetAimDownUpGroup(), Talmor_Animation_BodyRig::AIM_DOWN_TO_UP_GROUP);
    EXPECT_EQ(m_pxRig->GetLookDownUpGroup(), Talmor_Animation_BodyRig::LOOK_DOWN_TO_UP_GROUP);
    const Kelto_AnimationController_Group* pxGroup =
        m_pxAnimation->GetControllerGroup(Talmor_Animation_BodyRig::AIM_DOWN_TO_UP_GROUP);
    ASSERT_NE(pxGroup, nullptr);
    EXPECT_EQ(pxGroup->GetPriority(), 0x3800u);
    EXPECT_STREQ(pxGroup->GetName(), "Aim Group Down To Up");
    EXPECT_NE(m_pxRig->GetAimInterpolator(), nullptr) << "a remote actor's aim glides";
    Kelto_Vector_3 xAim;
    m_pxRig->GetAimDirection(xAim);
    EXPECT_EQ(xAim, Kelto_Vector_3(0.0f, 0.0f, 1.0f));
}

// A fraction is 0.5 minus the angle over twice its range, so full right is 0, centre 0.5 and full
// left 1. For pitch, 45 degrees up gives 0.25, which matches a range of 90 degrees.
TEST_F(BodyRigTest, AimFractionsFollowTheAimWithinTheRanges)
{
    MakeRig();
    struct Case
    {
        Kelto_Vector_3 xAim;
        f32 fPitchFraction;
        f32 fYawFraction;
    };
    const f32 s = std::sin(Kelto_Maths::Pi / 4.0f);
    // The fourth case, 1.2 rad, is about 69 degrees, past the 60 of the range, and is held at the
    // same 0 as the exact edge. The last two cases aim upwards, which lowers the pitch fraction
    // and leaves the yaw at its centre.
    const Case axCases[] = {
        {Kelto_Vector_3(0.0f, 0.0f, 1.0f), 0.5f, 0.5f},
        {RigYawDirection(RIG_YAW_RANGE), 0.5f, 0.0f},
        {RigYawDirection(-RIG_YAW_RANGE), 0.5f, 1.0f},
        {RigYawDirection(1.2f), 0.5f, 0.0f},
        {Kelto_Vector_3(0.0f, s, s), 0.25f, 0.5f},
        // A direction a little off unit length: the pitch is clamped, never NaN.
        {Kelto_Vector_3(0.0f, 1.00001f, 0.0f), 0.0f, 0.5f},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.fYawFraction);
        m_pxRig->SetAimDirectionNow(c.xAim);
        // The frame moves on before the update. The aim interpolator works out its value once per
        // frame, so without this step the rig could be given the answer of the frame before.
        Frame(0.02);
        m_pxRig->Update(0.02f);
        EXPECT_NEAR(m_pxRig->GetPitchFraction(), c.fPitchFraction, 1e-4f);
        EXPECT_NEAR(m_pxRig->GetYawFraction(), c.fYawFraction, 1e-4f);
    }
}

TEST(BodyRigLocalAim, AKeptAnswerIsOnlyGivenForWhatItWasAskedOf)
{
    // One rig's questions in turn: a repeat, a facing changed only where the answer does not
    // look, then each input changed on its own, a zero's sign (the yaw's arctangent tells
    // them apart) and a NaN asked twice. Every answer is the one computed afresh, bit for bit.
    auto Facing = [](f32 fYaw, f32 fOther) {
        // Writes the yaw into e13 and e33 and puts fOther into e11, an entry the answer does not
        // depend on. Changing fOther alone gives a different matrix with the same expected result.
        Kelto_Matrix_3x3 m = Kelto_Maths::IdentityMatrix3x3;
        m.e13 = std::sin(fYaw);
        m.e33 = std::cos(fYaw);
        m.e11 = fOther;
        return m;
    };
    const f32 fNaN = std::numeric_limits<f32>::quiet_NaN();
    // Steps two to seven change at most one input from the step before, so a kept answer that
    // failed to compare that input would be handed out stale and differ from the fresh one. For
    // the two zeros, atan2(+0, -1) is pi and atan2(-0, -1) is minus pi, although the zeros compare
    // equal.
    const struct
    {
        const char* szStep;
        Kelto_Matrix_3x3 xFacing;
        Kelto_Vector_3 xAim;
    } aSteps[] = {
        {"first", Facing(0.4f, 1.0f), Kelto_Vector_3(0.3f, 0.2f, 0.93f)},
        {"the same again", Facing(0.4f, 1.0f), Kelto_Vector_3(0.3f, 0.2f, 0.93f)},
        {"an entry the answer does not read", Facing(0.4f, 0.5f), Kelto_Vector_3(0.3f, 0.2f, 0.93f)},
        {"another facing", Facing(-1.1f, 0.5f), Kelto_Vector_3(0.3f, 0.2f, 0.93f)},
        {"another aim x", Facing(-1.1f, 0.5f), Kelto_Vector_3(-0.3f, 0.2f, 0.93f)},
        {"another aim y", Facing(-1.1f, 0.5f), Kelto_Vector_3(-0.3f, -0.6f, 0.93f)},
        {"another aim z", Facing(-1.1f, 0.5f), Kelto_Vector_3(-0.3f, -0.6f, -0.7f)},
        {"behind, plus zero", Facing(0.0f, 1.0f), Kelto_Vector_3(0.0f, 0.0f, -1.0f)},
        {"behind, minus zero", Facing(0.0f, 1.0f), Kelto_Vector_3(-0.0f, 0.0f, -1.0f)},
        {"a NaN aim", Facing(0.0f, 1.0f), Kelto_Vector_3(fNaN, 0.0f, 1.0f)},
        {"the NaN aim again", Facing(0.0f, 1.0f), Kelto_Vector_3(fNaN, 0.0f, 1.0f)},
        {"back to the first", Facing(0.4f, 1.0f), Kelto_Vector_3(0.3f, 0.2f, 0.93f)},
    };
    // A single object goes through every step. One made inside the loop would have nothing kept
    // from the step before, and the test would prove nothing.
    Talmor_BodyRig_LocalAim xKept;
    for (const auto& c : aSteps)
    {
        f32 fPitch = 0.0f, fYaw = 0.0f, fFreshPitch = 0.0f, fFreshYaw = 0.0f;
        xKept.Get(c.xFacing, c.xAim, fPitch, fYaw);
        Talmor_BodyRig_LocalAim::Compute(c.xFacing, c.xAim, fFreshPitch, fFreshYaw);
        // Compared as bytes, because a NaN never equals itself and +0 equals -0: an ordinary
        // comparison would fail on the NaN steps and miss a wrong sign.
        EXPECT_EQ(std::memcmp(&fPitch, &fFreshPitch, sizeof(f32)), 0) << c.szStep << ": pitch " << fPitch;
        EXPECT_EQ(std::memcmp(&fYaw, &fFreshYaw, sizeof(f32)), 0) << c.szStep << ": yaw " << fYaw;
    }
}

TEST_F(BodyRigTest, EachUpdateHandsTheSkinInstanceBackItsUnsetRenderValueAliveOrDead)
{
    MakeRig();
    for (const f32 fHealth : {100.0f, 0.0f})
    {
        SCOPED_TRACE(fHealth);
        m_pxActor->SetHealth(fHealth, 0.0f);
        // Sets a value other than -1 first, so the -1 read after the update must have been written
        // by it. The second pass, with health 0, covers the path of a dead actor.
        m_pxActor->GetSkinInstance().SetRenderValue(0.5f);
        Frame(0.02);
        m_pxRig->Update(0.02f);
        EXPECT_EQ(m_pxActor->GetSkinInstance().GetRenderValue(), -1.0f);
    }
}

TEST_F(BodyRigTest, TheNinetyDegreeTurnStartsAtOnceAndTheFortyFiveOnlyAfterIdling)
{
    MakeRig();
    // 57 degrees, near enough to the edge of the range for a 90 turn without any idling.
    m_pxRig->SetAimDirectionNow(RigYawDirection(0.95f * RIG_YAW_RANGE));
    EXPECT_TRUE(m_pxRig->WouldStartTurn90()) << "the moves' question";
    Frame(0.1);
    m_pxRig->Update(0.1f);
    EXPECT_EQ(TurnAnimation(), m_xAnims.u90Pos);
    // The amount turned is the yaw range, 60 degrees, and neither the aim's 57 nor the 90 of the
    // name. Over a one-second animation that makes the rate 60 degrees a second.
    EXPECT_NEAR(m_pxRig->GetTurnAmount(), RIG_YAW_RANGE, 1e-6f);
    EXPECT_NEAR(m_pxRig->GetTurnRate(), RIG_YAW_RANGE / 1.0f, 1e-5f);
    EXPECT_TRUE(m_pxRig->IsTurning());
    EXPECT_EQ(m_pxActor->GetTurnRateFactor(), 1.0f);
    EXPECT_EQ(m_pxRig->GetBlinkState(), (u32)Talmor_Animation_BodyRig::BLINK_CLOSING) << "a turn blinks";

    // The first turn is still playing on the animation, so rig, actor and animation are all
    // replaced for the second half. The rig goes first because it refers to the others, and the
    // actor before MakeRig, which asks for guid 31500 again.
    delete m_pxRig;
    m_pxRig = nullptr;
    m_pxActor->PreDestructionShutdown();
    delete m_pxActor;
    m_pxActor = nullptr;
    delete m_pxAnimation;
    m_pxAnimation = new Kelto_Animation(Kelto_GetHashID(RIG_SKIN));
    // The new animation has no groups yet, so the handler's group must be made again before the
    // rig plays a turn in it.
    m_pxAnimation->CreateControllerGroup(RIG_HANDLER_GROUP, KAC_FLAG_ENABLED, 0x4000, nullptr, nullptr);
    MakeRig();
    // 45 degrees to the negative side: enough for a 45 turn but not for a 90.
    m_pxRig->SetAimDirectionNow(RigYawDirection(-0.75f * RIG_YAW_RANGE));
    EXPECT_FALSE(m_pxRig->WouldStartTurn90());
    // 0.25 is exact in binary, so four updates add up to exactly one second and still start
    // nothing. The fifth, at 1.25 s, does.
    for (int i = 0; i < 4; ++i)
    {
        Frame(0.25);
        m_pxRig->Update(0.25f);
        EXPECT_EQ(m_pxRig->GetTurnController(), 0u) << "idled " << (i + 1) * 0.25f << " s only";
    }
    Frame(0.25);
    m_pxRig->Update(0.25f);
    EXPECT_EQ(TurnAnimation(), m_xAnims.u45Neg);
    // A 45 turn covers half the yaw range, here minus 30 degrees.
    EXPECT_NEAR(m_pxRig->GetTurnAmount(), -0.5f * RIG_YAW_RANGE, 1e-6f);
}

TEST_F(BodyRigTest, AnAIsTurnPlaysOutBeforeTheNextStarts)
{
    // Its own turn carries bit 0x8000 in its flags; that alone let every frame start another over it.
    for (bool bNetworkInterpolated : {true, false})
    {
        SCOPED_TRACE(bNetworkInterpolated ? "network-interpolated" : "driven here");
        MakeRig(bNetworkInterpolated);
        m_pxRig->SetAimDirectionNow(RigYawDirection(0.95f * RIG_YAW_RANGE));
        Frame(0.1);
        m_pxRig->Update(0.1f);
        const u32 uFirst = m_pxRig->GetTurnController();
        ASSERT_NE(uFirst, 0u);
        // Checks the condition the rest depends on: if the turn did not carry the bit, the loop
        // below would pass without testing anything.
        ASSERT_NE(m_pxAnimation->GetControllerAnimation(uFirst)->GetFlags() & 0x8000u, 0u);
        // Three more frames bring the total to 0.4 s, well inside the one-second turn, so the same
        // controller must still be there.
        for (int i = 0; i < 3; ++i)
        {
            Frame(0.1);
            m_pxRig->Update(0.1f);
            EXPECT_EQ(m_pxRig->GetTurnController(), uFirst) << "frame " << i;
        }
        // Looks under the key right after the first turn's, where a second controller added at
        // once would be.
        EXPECT_EQ(m_pxAnimation->GetControllerAnimation(uFirst + 1), nullptr) << "no second turn beside it";
        // Once it is gone, the aim still out of reach starts the next.
        m_pxAnimation->DestroyController(uFirst);
        // Two updates run before the check, which leaves the rig one to notice that its controller
        // is gone and one to start the next turn.
        Frame(0.1);
        m_pxRig->Update(0.1f);
        Frame(0.1);
        m_pxRig->Update(0.1f);
        EXPECT_NE(m_pxRig->GetTurnController(), 0u);
        EXPECT_EQ(TurnAnimation(), m_xAnims.u90Pos);
        // The animation is kept for the second pass, so the turn has to be taken off it. The rig
        // and actor are freed here because MakeRig makes new ones.
        m_pxAnimation->DestroyController(m_pxRig->GetTurnController());
        delete m_pxRig;
        m_pxRig = nullptr;
        m_pxActor->PreDestructionShutdown();
        delete m_pxActor;
        m_pxActor = nullptr;
    }
}

TEST_F(BodyRigTest, NoNegativeFortyFiveAnimationStartsNoTurn)
{
    MakeRig(false, false);
    // Only the positive 45 and the two 90 animations are given; 0 stands for none. The aim of
    // minus 45 degrees asks for exactly the one that is absent.
    m_pxRig->SetTurnAnimations(0, m_xAnims.u45Pos, m_xAnims.u90Neg, m_xAnims.u90Pos, 0, 0);
    m_pxRig->SetAimDirectionNow(RigYawDirection(-0.75f * RIG_YAW_RANGE));
    // 2.5 seconds in all, twice the 1.25 after which a 45 turn is seen to start, so the lack of a
    // turn is not for want of idling.
    for (int i = 0; i < 10; ++i)
    {
        Frame(0.25);
        m_pxRig->Update(0.25f);
    }
    EXPECT_EQ(m_pxRig->GetTurnController(), 0u);
    // Also looks for the controller by its key, in case one was created without the rig keeping
    // hold of it.
    EXPECT_EQ(m_pxAnimation->GetControllerAnimation(Talmor_Animation_BodyRig::TURN_CONTROLLER_HASH), nullptr);
}

TEST_F(BodyRigTest, TurnAnimsOffMakesNoControllerButATurretTurnStillStartsItsMove)
{
    // Set before the rig is made, so the variable is off from its first update on.
    RigSetVar(u"Talmor.BodyRig.EnableTurnAnims", u"0");
    MakeRig();
    m_pxRig->SetAimDirectionNow(RigYawDirection(0.95f * RIG_YAW_RANGE));
    Frame(0.1);
    m_pxRig->Update(0.1f);
    EXPECT_EQ(m_pxRig->GetTurnController(), 0u);
    EXPECT_EQ(m_pxAnimation->GetControllerAnimation(Talmor_Animation_BodyRig::TURN_CONTROLLER_HASH), nullptr);
    // Away from a turret the aim of 57 degrees leads to nothing at all, neither a controller nor a
    // message.
    EXPECT_TRUE(m_pxActor->m_axSeen.empty());

    // On a turret the turn is a move the actor starts for itself, at once and never sent.
    m_pxActor->SetTurretGuids(52000, 52000);
    m_pxRig->SetAimDirectionNow(RigYawDirection(1.4f * RIG_YAW_RANGE));
    Frame(0.1);
    m_pxRig->Update(0.1f);
    // An ASSERT, because the next line reads element 0.
    ASSERT_EQ(m_pxActor->m_axSeen.size(), 1u);
    const kelto_network_test::SeenMessage& xMove = m_pxActor->m_axSeen[0];
    EXPECT_EQ(xMove.usID, KELTO_MSG_MOVE_START);
    EXPECT_EQ(xMove.uFrom, 31500u);
    EXPECT_EQ(xMove.uTo, 31500u);
    // The payload is read as 32-bit words, so a byte offset is four times the index: word 5 is
    // byte 20 and word 11 is byte 44. The count is asserted first so that those reads stay in
    // range.
    ASSERT_EQ(xMove.auWords.size(), 15u) << "60 bytes";
    EXPECT_EQ(xMove.auWords[0], Talmor_Animation_BodyRig::TURRET_TURN_MOVE_HASH);
    EXPECT_EQ(xMove.auWords[11], m_xAnims.u90Pos) << "the animation key at byte 44";
    f32 fDirectionX = 0.0f;
    // Copies the bits of the word into a float; a plain assignment would convert the integer's
    // value instead.
    std::memcpy(&fDirectionX, &xMove.auWords[5], 4);
    EXPECT_NEAR(fDirectionX, std::sin(1.4f * RIG_YAW_RANGE), 1e-5f) << "the aim direction at byte 20";
    EXPECT_EQ(m_pxAnimation->GetControllerAnimation(Talmor_Animation_BodyRig::TURN_CONTROLLER_HASH), nullptr);

    // A smaller angle on a turret plays the turret's own turn animation once idled.
    m_pxActor->m_axSeen.clear();
    m_pxRig->SetAimDirectionNow(RigYawDirection(-0.5f * RIG_YAW_RANGE));
    // Ends as soon as a message is seen, so the size check below finds just the first. Ten rounds
    // bound the wait at 2.5 s.
    for (int i = 0; i < 10 && m_pxActor->m_axSeen.empty(); ++i)
    {
        Frame(0.25);
        m_pxRig->Update(0.25f);
    }
    ASSERT_EQ(m_pxActor->m_axSeen.size(), 1u);
    EXPECT_EQ(m_pxActor->m_axSeen[0].auWords[11], 0x7777A002u) << "the turret's negative turn";
}

TEST_F(BodyRigTest, ARemoteAimJumpMovesAtTheRateLimit)
{
    // The AI flag is set, and the aim is brought to the centre first so that the jump starts from
    // a known 0.5.
    MakeRig(true);
    m_pxRig->SetAimDirectionNow(Kelto_Vector_3(0.0f, 0.0f, 1.0f));
    Frame(0.1);
    m_pxRig->Update(0.1f);
    ASSERT_NEAR(m_pxRig->GetYawFraction(), 0.5f, 1e-5f);
    m_pxRig->SetAimDirectionNow(RigYawDirection(-RIG_YAW_RANGE));
    // Each 0.1 s moves the fraction by 0.15. The fraction spans 120 degrees, so that is 18 degrees
    // a frame or 180 a second. The last step would reach 1.1 and stops at the target.
    const f32 afExpected[] = {0.65f, 0.8f, 0.95f, 1.0f};
    for (f32 fExpected : afExpected)
    {
        Frame(0.1);
        m_pxRig->Update(0.1f);
        EXPECT_NEAR(m_pxRig->GetYawFraction(), fExpected, 1e-5f);
    }
}

TEST_F(BodyRigTest, AnIncapacitatedPlayersAimJumpIsSmoothedOverAQuarterSecond)
{
    MakeRig();
    // Being a player and being incapacitated are both set up before the jump, and the ASSERT below
    // makes sure the stance really took.
    m_pxActor->SetActorFlag(Talmor_ClientEntity_Actor::FLAG_PLAYER, true);
    m_pxActor->ChangeStance(TALMOR_ACTORSTANCE_INCAPACITATED, true);
    ASSERT_TRUE(m_pxActor->IsIncapacitated());
    m_pxRig->SetAimDirectionNow(RigYawDirection(-RIG_YAW_RANGE));
    Frame(0.125);
    m_pxRig->Update(0.125f);
    // The first move, from the centre to the edge, is half the range and is complete after one
    // frame of 0.125 s. From here the next jump covers the whole range.
    ASSERT_NEAR(m_pxRig->GetYawFraction(), 1.0f, 1e-5f);
    // A jump of the whole range: half of it in the first eighth of a second, the rest in the second.
    m_pxRig->SetAimDirectionNow(RigYawDirection(RIG_YAW_RANGE));
    Frame(0.125);
    m_pxRig->Update(0.125f);
    EXPECT_NEAR(m_pxRig->GetYawFraction(), 0.5f, 1e-5f);
    Frame(0.125);
    m_pxRig->Update(0.125f);
    EXPECT_NEAR(m_pxRig->GetYawFraction(), 0.0f, 1e-5f);
}

TEST_F(BodyRigTest, AnExplicitTurnChoosesItsAnimationByAngleAndSide)
{
    struct Case
    {
        f32 fDegrees;
        bool bWith45;
        bool bWith180;
        // Names a field and not a hash, so the table can be written without reading m_xAnims; the
        // field is looked up when the case is checked.
        u32 RigTurnAnims::*puExpected;
    };
    // Small angles want the 45 animation and large ones the 180; either falls back to the 90 of
    // the same side when its own is not there. So 30 degrees without a 45 gives the 90, and 170
    // without a 180 gives the 90 too, while 135 still counts as a 180.
    const Case axCases[] = {
        {30.0f, true, true, &RigTurnAnims::u45Pos},    {30.0f, false, true, &RigTurnAnims::u90Pos},
        {-30.0f, true, true, &RigTurnAnims::u45Neg},   {100.0f, true, true, &RigTurnAnims::u90Pos},
        {170.0f, true, true, &RigTurnAnims::u180Pos},  {170.0f, true, false, &RigTurnAnims::u90Pos},
        {-170.0f, true, false, &RigTurnAnims::u90Neg}, {-135.0f, true, true, &RigTurnAnims::u180Neg},
    };
    MakeRig();
    // Each test that turns by an explicit angle creates the movement system first, whether it
    // calls the rig or goes through the frame services.
    m_pxActor->CreateMovementSystem();
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.fDegrees);
        // Replaces all six on each pass, so a slot left out by one case is filled again for the
        // next.
        m_pxRig->SetTurnAnimations(c.bWith45 ? m_xAnims.u45Neg : 0, c.bWith45 ? m_xAnims.u45Pos : 0, m_xAnims.u90Neg,
                                   m_xAnims.u90Pos, c.bWith180 ? m_xAnims.u180Neg : 0,
                                   c.bWith180 ? m_xAnims.u180Pos : 0);
        m_pxRig->TurnByAngle(c.fDegrees * RIG_DEG);
        EXPECT_EQ(TurnAnimation(), m_xAnims.*c.puExpected);
        // The amount is the angle asked for, whichever animation was chosen: 170 degrees played
        // with the 90 animation is still 170.
        EXPECT_NEAR(m_pxRig->GetTurnAmount(), c.fDegrees * RIG_DEG, 1e-6f);
        // Takes the finished case off the animation, so the next one starts with no turn under
        // way.
        m_pxAnimation->DestroyController(m_pxRig->GetTurnController());
    }
}

TEST_F(BodyRigTest, RefusesNonFiniteTurnsAndNaNDirectionsKeepingWhatItHad)
{
    MakeRig();
    m_pxActor->CreateMovementSystem();
    const Kelto_Vector_3 xKept = RigYawDirection(0.3f);
    m_pxRig->SetAimDirectionNow(xKept);
    const f32 fNaN = std::numeric_limits<f32>::quiet_NaN();
    // Collects the asserts raised from here on, so it has to exist before the first refused call.
    Kelto_TestAssertCapture xCapture;
    // The two setters are each given a NaN in a different component. The message check cannot tell
    // which of them reported, but the direction read back below shows that neither got through.
    m_pxRig->SetAimDirection(Kelto_Vector_3(fNaN, 0.0f, 1.0f), -1.0f);
    m_pxRig->SetAimDirectionNow(Kelto_Vector_3(0.0f, fNaN, 1.0f));
    EXPECT_TRUE(xCapture.Has("Trying To Set AimDirection to NAN"));
    // Moves to a new frame so the aim is worked out again; within the same frame a kept value
    // could hide a direction that had been spoilt.
    Frame(0.02);
    Kelto_Vector_3 xAim;
    m_pxRig->GetAimDirection(xAim);
    EXPECT_NEAR(xAim.x, xKept.x, 1e-6f);
    EXPECT_NEAR(xAim.z, xKept.z, 1e-6f);

    for (f32 fAngle : {fNaN, std::numeric_limits<f32>::infinity(), -std::numeric_limits<f32>::infinity()})
    {
        m_pxRig->TurnByAngle(fAngle);
        EXPECT_EQ(m_pxRig->GetTurnController(), 0u);
        // An exact 0, the value from before the call: a refused angle leaves no trace in the
        // amount either.
        EXPECT_EQ(m_pxRig->GetTurnAmount(), 0.0f);
    }
    EXPECT_TRUE(xCapture.Has("not a finite angle"));
}

TEST_F(BodyRigTest, AZeroLengthTurnAnimationTurnsAtRateZero)
{
    const u32 uFlat = RigMakeAnim("rig_turn_zero_length", 0.0f);
    MakeRig();
    m_pxActor->CreateMovementSystem();
    m_pxRig->TurnByAngle(20.0f * RIG_DEG);
    // The ordinary case first: 20 degrees over a one-second animation is 20 degrees a second.
    ASSERT_NEAR(m_pxRig->GetTurnRate(), 20.0f * RIG_DEG, 1e-5f) << "a one-second turn";
    m_pxAnimation->DestroyController(m_pxRig->GetTurnController());
    // All six slots get the zero-length animation, so the result does not depend on which one the
    // angle picks.
    m_pxRig->SetTurnAnimations(uFlat, uFlat, uFlat, uFlat, uFlat, uFlat);
    m_pxRig->TurnByAngle(20.0f * RIG_DEG);
    EXPECT_EQ(TurnAnimation(), uFlat);
    EXPECT_TRUE(std::isfinite(m_pxRig->GetTurnRate()));
    // Angle over length would be 20 degrees divided by 0, which is infinite; the rig gives a rate
    // of 0 instead.
    EXPECT_EQ(m_pxRig->GetTurnRate(), 0.0f);
}

TEST_F(BodyRigTest, AStoppedTurnEndsOneTweenOutLater)
{
    MakeRig();
    m_pxRig->SetAimDirectionNow(RigYawDirection(0.95f * RIG_YAW_RANGE));
    Frame(0.1);
    m_pxRig->Update(0.1f);
    const u32 uController = m_pxRig->GetTurnController();
    auto* pxTurn =
        dynamic_cast<Kelto_AnimationController_Animation*>(m_pxAnimation->GetControllerAnimation(uController));
    ASSERT_NE(pxTurn, nullptr);
    // Puts the turn at a known point. Nothing in this test updates m_pxAnimation, so it is still
    // at 0.3 when the rig stops the turn.
    pxTurn->SetParametricTime(0.3f, false);
    // Off the ground the turn stops.
    m_pxActor->SetActorFlag(Talmor_ClientEntity_Actor::FLAG_GROUND_TYPE_MASK, false);
    Frame(0.1);
    m_pxRig->Update(0.1f);
    // The rig lets go of the turn at once, while the controller itself stays on the animation to
    // tween out.
    EXPECT_EQ(m_pxRig->GetTurnController(), 0u);
    ASSERT_EQ(m_pxAnimation->GetControllerAnimation(uController), pxTurn) << "it plays on to its target";
    // The tween-out time is divided by the animation's length to get a parametric time. The length
    // is 1 s here, so the two are the same number.
    EXPECT_NEAR(pxTurn->GetTargetTimer(), 0.3f + Talmor_Animation_BodyRig::TURN_TWEEN_OUT / 1.0f, 1e-5f);
}

TEST_F(BodyRigTest, BlinksCloseAndOpenThenWaitARandomDelay)
{
    MakeRig();
    // Fixes the random sequence so that the delay drawn at the end is repeatable.
    Kelto_Random::SetSeed(1234);
    ASSERT_EQ(m_pxRig->GetBlinkTimer(), Talmor_Animation_BodyRig::FIRST_BLINK_DELAY);
    // Frames of 1/8 s add up exactly: the first blink is due after 160 of them.
    for (int i = 0; i < 160; ++i)
    {
        Frame(0.125);
        // Only the eyes are updated. A full Update might start a turn, and a turn begins a blink
        // of its own.
        m_pxRig->UpdateEyes();
    }
    EXPECT_EQ(m_pxRig->GetBlinkState(), (u32)Talmor_Animation_BodyRig::BLINK_OPEN);
    // Exactly 0 and still open: 160 times 0.125 is the whole 20 s of the first delay, and the
    // blink begins on the next frame.
    EXPECT_EQ(m_pxRig->GetBlinkTimer(), 0.0f);
    struct Step
    {
        f64 dFrame;
        u32 uState;
        f32 fEyeClose;
    };
    // Closing takes 0.075 s, so 0.025 s is a third of the way. The 0.06 s step passes the end, so
    // the eye is fully shut and the state moves on to opening, which runs back at the same pace:
    // 0.025 s later two thirds remain.
    const Step axSteps[] = {
        {0.01, Talmor_Animation_BodyRig::BLINK_CLOSING, 0.0f},
        {0.025, Talmor_Animation_BodyRig::BLINK_CLOSING, 1.0f / 3.0f},
        {0.06, Talmor_Animation_BodyRig::BLINK_OPENING, 1.0f},
        {0.025, Talmor_Animation_BodyRig::BLINK_OPENING, 2.0f / 3.0f},
    };
    for (const Step& s : axSteps)
    {
        SCOPED_TRACE(s.dFrame);
        Frame(s.dFrame);
        m_pxRig->UpdateEyes();
        EXPECT_EQ(m_pxRig->GetBlinkState(), s.uState);
        EXPECT_NEAR(m_pxRig->GetEyeClose(), s.fEyeClose, 1e-3f);
    }
    // A copy of the generator draws the same number the rig is about to draw, without moving the
    // shared one on. Nothing else may draw between this copy and UpdateEyes.
    Kelto_RandomGenerator xCopy = Kelto_Random::GetGenerator();
    const f32 fDelay = xCopy.GetFloat(12.0f, 30.0f);
    Frame(0.1);
    m_pxRig->UpdateEyes();
    EXPECT_EQ(m_pxRig->GetBlinkState(), (u32)Talmor_Animation_BodyRig::BLINK_OPEN);
    EXPECT_EQ(m_pxRig->GetEyeClose(), 0.0f);
    EXPECT_EQ(m_pxRig->GetBlinkTimer(), fDelay);
    EXPECT_GE(fDelay, 12.0f);
    EXPECT_LE(fDelay, 30.0f);
}

TEST_F(BodyRigTest, OnlyTheActorNamedByEyeControlGuidTakesTheEyeVariables)
{
    MakeRig();
    // The values used in this test are all exact in binary, so they survive the trip through text
    // and can be compared for equality.
    RigSetVar(u"Talmor.BodyRig.EyeClose", u"0.5");
    RigSetVar(u"Talmor.BodyRig.EyeSquint", u"0.25");
    RigSetVar(u"Talmor.BodyRig.EyeBalance", u"-0.5");
    RigSetVar(u"Talmor.BodyRig.EyeNaturalFocus", u"1");
    Frame(0.02);
    m_pxRig->UpdateEyes();
    EXPECT_EQ(m_pxRig->GetEyeCloseBase(), 0.0f) << "999 names nobody";
    RigSetVar(u"Talmor.BodyRig.EyeControlGuid", u"31500");
    Frame(0.02);
    m_pxRig->UpdateEyes();
    EXPECT_EQ(m_pxRig->GetEyeCloseBase(), 0.5f);
    EXPECT_EQ(m_pxRig->GetEyeSquint(), 0.25f);
    EXPECT_EQ(m_pxRig->GetEyeBalance(), -0.5f);
    EXPECT_EQ(m_pxRig->GetEyeNaturalFocus(), 1.0f);
    // The first update only takes over the variables. It needs this second one for the open eye to
    // settle at the new base.
    Frame(0.02);
    m_pxRig->UpdateEyes();
    EXPECT_EQ(m_pxRig->GetEyeClose(), 0.5f) << "open eyes rest at the base";
    // TearDown does not restore these three, so they are put back here.
    RigSetVar(u"Talmor.BodyRig.EyeSquint", u"0");
    RigSetVar(u"Talmor.BodyRig.EyeBalance", u"0");
    RigSetVar(u"Talmor.BodyRig.EyeNaturalFocus", u"0");
}

TEST_F(BodyRigTest, TheFrameServicesForwardTheRigCalls)
{
    MakeRig();
    m_pxActor->CreateMovementSystem();
    // Holds the rig only by pointer. It is a local, gone before TearDown deletes the rig.
    Talmor_ClientActor_FrameServices xServices;
    EXPECT_FALSE(xServices.HasBodyRig());
    xServices.SetBodyRig(m_pxRig);
    EXPECT_TRUE(xServices.HasBodyRig());
    // Set on the rig and read through the services, which shows that the call reaches this rig and
    // not a value kept beside it.
    m_pxRig->SetPitchRange(1.25f);
    EXPECT_EQ(xServices.GetRigAimPitchRange(), 1.25f);
    xServices.SetRigAimDirectionAtOnce(RigYawDirection(0.2f));
    Kelto_Vector_3 xAim;
    xServices.GetRigAimDirection(xAim);
    EXPECT_NEAR(xAim.x, std::sin(0.2f), 1e-6f);
    // 100 degrees picks the positive 90 animation, as in the table of explicit turns.
    xServices.TurnRig(100.0f * RIG_DEG);
    EXPECT_EQ(TurnAnimation(), m_xAnims.u90Pos);
    EXPECT_TRUE(xServices.IsRigPlayingTurnAnimation());
}

// ---------------------------------------------------------------------------
// The aim interpolator

class AimInterpolatorTest : public kelto_network_test::NetworkFixture
{
protected:
    void SetUp() override
    {
        NetworkFixture::SetUp();
        // Starts the clock at 50 s, so that sample times a few seconds in the past are still
        // positive.
        Kelto_Timers::UpdateSyncedTime(50.0f, 0.0f, true);
    }
};

TEST_F(AimInterpolatorTest, OneSampleIsTheValueAndAStaleOlderSampleIsNotBlendedFrom)
{
    // The sample is some 40 s old and is returned all the same: with only one there is nothing to
    // blend, and its age does not count.
    Talmor_AimDirectionInterpolator xOne(RigYawDirection(0.4f), 10.0f);
    Frame(0.01);
    EXPECT_NEAR(xOne.GetValue().x, std::sin(0.4f), 1e-6f);

    // The newer sample arrives 6 s after the older: the older is more than 5 s before now.
    Talmor_AimDirectionInterpolator xStale(RigYawDirection(0.0f), Kelto_Timers::GetSyncedTime() - 6.0f);
    // The newer sample is itself recent. Only the older is too old, so the value is the newer one
    // whole, with none of the yaw 0 mixed in.
    xStale.AddSample(RigYawDirection(1.0f), Kelto_Timers::GetSyncedTime() - 0.5f);
    Frame(0.01);
    EXPECT_NEAR(xStale.GetValue().x, std::sin(1.0f), 1e-6f);
}

TEST_F(AimInterpolatorTest, WorksOncePerFrameAndTurnsAboutTheAxisBetweenTheSamples)
{
    const f32 fNow = Kelto_Timers::GetSyncedTime();
    Talmor_AimDirectionInterpolator xAim(RigYawDirection(0.0f), fNow - 1.0f);
    // The samples are 0.8 s apart and one radian apart, so the part of the interval passed is also
    // the yaw expected in radians.
    xAim.AddSample(RigYawDirection(1.0f), fNow - 0.2f);
    Frame(0.01);
    // Part of an interval after the newer sample: that part of the way round, still unit length.
    const f32 fT = (Kelto_Timers::GetSyncedTime() - (fNow - 0.2f)) / 0.8f;
    // At 1 or more the value would have arrived at the newer sample and show nothing about the way
    // between. Here it is about 0.26: 0.21 s of the 0.8.
    ASSERT_LT(fT, 1.0f);
    const Kelto_Vector_3 xValue = xAim.GetValue();
    EXPECT_NEAR(xValue.Magnitude(), 1.0f, 1e-5f);
    EXPECT_NEAR(std::atan2(xValue.x, xValue.z), fT * 1.0f, 1e-4f);
    EXPECT_NEAR(xValue.y, 0.0f, 1e-6f);

    // A sample taken within the frame changes nothing until the next frame.
    xAim.AddSample(RigYawDirection(-1.0f), Kelto_Timers::GetSyncedTime());
    // Equal to the last bit, because the value worked out earlier in this frame is given again.
    EXPECT_EQ(xAim.GetValue(), xValue);
    Frame(0.01);
    EXPECT_NE(xAim.GetValue(), xValue);

    // A plain value interpolator would cut through the circle; the aim one stays on it.
    Talmor_AimDirectionInterpolator xOpposite(Kelto_Vector_3(1.0f, 0.0f, 0.0f), fNow - 1.0f);
    // A quarter circle from +x to +y. By the time it is read about 0.98 of the way has passed,
    // where a straight blend would have a length near 0.98, far outside the tolerance of 1e-5.
    xOpposite.AddSample(Kelto_Vector_3(0.0f, 1.0f, 0.0f), Kelto_Timers::GetSyncedTime() - 0.5f);
    Frame(0.01);
    const Kelto_Vector_3 xBent = xOpposite.GetValue();
    EXPECT_NEAR(xBent.Magnitude(), 1.0f, 1e-5f);
    EXPECT_NEAR(xBent.z, 0.0f, 1e-6f) << "turned about the z axis";
}
} // namespace

namespace
{
class RigFaceTestHandler : public Kelto_FacialAnimation_AnimationHandler
{
public:
    RigFaceTestHandler() : Kelto_FacialAnimation_AnimationHandler(0x51A79EA0u, "FacialAnimation", 128, 0) {}
    // Does nothing, so a face animation that has been started stays in the playing list until the
    // test looks for it.
    void Update(f32) override {}
};
} // namespace

// A turn takes the face animation of its animation's hash along on the actor's face.
TEST_F(BodyRigTest, ATurnStartsTheFaceAnimationOfItsHash)
{
    // The bank is created before the face animation and destroyed after the system has been reset.
    const u32 uBank = 0x51A79EACu;
    ASSERT_TRUE(Kelto_Resource_System::CreateResourceBank(uBank, "TestLevel37 rig faces", 3));
    // The face animation is found by the hash of the body turn, so it is made under that hash.
    Kelto_FacialAnimation_System::FindOrCreateFaceAnimation(m_xAnims.u90Pos)->SetDuration(1.0f);
    MakeRig();
    RigFaceTestHandler xFace;
    // Handlers are registered by the actor's guid, so this has to follow MakeRig.
    ASSERT_TRUE(Kelto_FacialAnimation_System::AddAnimationHandler(m_pxActor->GetGuid(), &xFace));
    m_pxRig->SetAimDirectionNow(RigYawDirection(0.95f * RIG_YAW_RANGE));
    Frame(0.1);
    m_pxRig->Update(0.1f);
    EXPECT_EQ(TurnAnimation(), m_xAnims.u90Pos);
    ASSERT_NE(xFace.FindPlaying(m_xAnims.u90Pos), nullptr);
    EXPECT_FALSE(xFace.FindPlaying(m_xAnims.u90Pos)->m_bLoop);
    // Just one: the turn started its face once, and nothing else plays on this handler.
    EXPECT_EQ(xFace.GetNumPlaying(), 1u);
    Kelto_FacialAnimation_System::ResetForLevel();
    Kelto_Resource_System::DestroyResourceBank(uBank);
}
