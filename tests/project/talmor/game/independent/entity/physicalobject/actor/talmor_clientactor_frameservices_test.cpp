// Every client actor's own frame services on a real actor and its human animation handler: the body rig,
// flinches and fidgets answer for AI soldiers and other players' actors alike (as on the dedicated server,
// which has no local player); a flinching AI soldier starts no item; a requested turn turns the rig; the
// aim of an actor that is not the local player's glides through the rig; a teleport aims the rig where the
// body now faces and forgets the old heading; a player's fidget, its pose blend timer and the rig's easing.

#include <cmath>
#include <cstring>
#include <vector>

#include "kelto/independent/animation/kelto_animationcontroller_animation.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "project/talmor/game/independent/actor/talmor_actor_fidgetanimhandler.h"
#include "project/talmor/game/independent/animation/talmor_animation_bodyrig.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_clientactor_frameservices.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_group.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_system.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "tests/project/talmor/game/independent/entity/physicalobject/moves/talmor_moves_actor_fixture.h"

namespace
{
using FsvActor = talmor_moves_fixture::Actor;
// The counting item is constructed with this hash and the message payload carries it too, so both
// messages name that item.
const u32 uFSV_ITEM = 0x51A7B2D0;
const f32 fFSV_PI = 3.14159265f;

// An item that counts the usage starts it is handed.
class FsvCountingItem : public Talmor_Inventory_Item
{
public:
    FsvCountingItem(Talmor_Inventory_Group* pxGroup, u32 uHash) : Talmor_Inventory_Item(CLASS_WEAPON, pxGroup, uHash) {}
    void UpdateClientState() override {}
    void UpdateServerState() override {}
    bool HandleMessage(Kelto_Message* pxMessage) override
    {
        // Only the ID is kept, because Deliver frees the message as soon as the actor has handled
        // it.
        m_ausSeen.push_back(pxMessage->GetID());
        return true;
    }
    std::vector<u16> m_ausSeen;
};

// A fidget sequence that plays until told to stop, made by the services below.
class FsvFidgetSequence : public Talmor_Actor_FidgetSequence
{
public:
    void SetAnimation(Kelto_Animation*) override {}
    void SetGroupParentAndPriority(u32, u32) override {}
    void SetAnimatedTweenGroup(bool) override {}
    void SetStopPreviousAnimations(bool) override {}
    void SetGroupOption(bool) override {}
    void SetDestroyGroupWhenFinished(bool) override {}
    void SetSamePriorityForAll(bool) override {}
    void SetUseParentGroup(bool) override {}
    void SetTemplateAnimationPriority(u32) override {}
    void SetSequenceAnimationPriority(u32) override {}
    void SetSequence(const Kelto_MetaTag_Query&, const Vesk_GS2_AnimSequenceData&) override {}
    void UpdateAnimations(const Kelto_MetaTag_Query&) override {}
    void StopAnimations(f32) override {}
    // The flag stays true until a test clears it, so a fidget ends exactly when the test says so
    // and not after a length of time.
    bool IsPlaying() const override { return m_bPlaying; }
    f32 GetCurrentTime() const override { return 0.0f; }
    bool m_bPlaying = true;
};

class FsvFidgetServices : public Talmor_Actor_FidgetServices
{
public:
    // m_pxLast follows the newest sequence only and this class does not delete it. Use it while
    // the fidget handler still holds that sequence.
    Talmor_Actor_FidgetSequence* CreateSequence() override { return m_pxLast = new FsvFidgetSequence; }
    bool IsOwnSequencePlaying(Talmor_ClientEntity_Actor&) override { return false; }
    void GetMetaTags(Talmor_ClientEntity_Actor&, Kelto_MetaTag_Query&) override {}
    FsvFidgetSequence* m_pxLast = nullptr;
};

// The bank wraps the base fixture's lifetime: it is made before Fixture::SetUp and released after
// Fixture::TearDown. The helpers below stand in for the network and shorten access to the rig and
// the aim.
class ClientActorFrameServicesTest : public talmor_moves_fixture::Fixture
{
protected:
    void SetUp() override
    {
        // The animations the tests make (the weapon group's placeholder among them) go with the fixture.
        m_pxBank = std::make_unique<Kelto_TestAnimationBank>(0xAB0013B1u, "client actor frame services test");
        // A failure here returns before the base fixture is set up, and googletest then skips the
        // test body.
        ASSERT_TRUE(m_pxBank->IsMade());
        Fixture::SetUp();
        LoadBlueprints({});
    }
    void TearDown() override
    {
        // The base fixture comes down while the bank still exists, the reverse of SetUp, so actors
        // do not outlive the animations they were given.
        Fixture::TearDown();
        m_pxBank.reset();
    }
    std::unique_ptr<Kelto_TestAnimationBank> m_pxBank;
    // Hands the message straight to the actor's HandleMessage, with the actor as both sender and
    // receiver, so no connection is needed. The message is freed before returning, so nothing may
    // hold on to its pointer. False means either that no message could be allocated, which also
    // fails the test, or that the actor did not handle it.
    bool Deliver(FsvActor* pxActor, u16 usID, const void* pData, u32 uSize)
    {
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, uSize, FsvActor::CLASS_ID, pData);
        EXPECT_NE(pxMessage, nullptr);
        if (!pxMessage)
            return false;
        pxMessage->SetToGuid(pxActor->GetGuid());
        pxMessage->SetFromGuid(pxActor->GetGuid());
        const bool bResult = pxActor->HandleMessage(pxMessage);
        Kelto_Network::FreeMessage(pxMessage);
        return bResult;
    }
    // Gives null when the actor has no animation handler, so callers assert on the result before
    // using it.
    static Talmor_Animation_BodyRig* RigOf(FsvActor* pxActor)
    {
        Talmor_Vertebrate_AnimationHandler* pxHandler = pxActor->GetAnimationHandler();
        return pxHandler ? pxHandler->GetBodyRig() : nullptr;
    }
    static Kelto_Vector_3 AimOf(FsvActor* pxActor)
    {
        Kelto_AVector3 xAim;
        pxActor->GetAimDirection(xAim);
        return Kelto_Vector_3(xAim.x, xAim.y, xAim.z);
    }
    // A unit vector in the horizontal plane: yaw 0 is +z and a positive yaw leans towards +x, so
    // 0.5 gives about (0.479, 0, 0.878). Taking atan2(x, z) gets the yaw back.
    static Kelto_Vector_3 Yawed(f32 fYaw) { return Kelto_Vector_3(std::sin(fYaw), 0.0f, std::cos(fYaw)); }
};
} // namespace

TEST_F(ClientActorFrameServicesTest, EveryActorAnswersThroughItsOwnHandlersRigFlinchesAndFidgets)
{
    Kelto_HierarchyAnim* pxEmpty = nullptr;
    // The call is made for its effect, that an animation of this name exists before the flinch
    // groups are made; the returned pointer is not used.
    Kelto_Animation_System::GetOrCreateHierarchyAnim("placeholder_impusrd", pxEmpty);
    // Each actor takes the next GUID, and each test starts from a number of its own.
    u32 uGuid = 13300;
    for (bool bAI : {true, false})
    {
        SCOPED_TRACE(bAI ? "an AI soldier" : "another player's actor");
        FsvActor* pxActor = MakeActor(uGuid++, bAI);
        Talmor_Vertebrate_AnimationHandler* pxHandler = pxActor->GetAnimationHandler();
        ASSERT_NE(pxHandler, nullptr);
        Talmor_ClientActor_FrameServices* pxServices = pxActor->GetFrameServices();
        ASSERT_NE(pxServices, nullptr) << "made with the handler, not only for a local player";
        Talmor_Animation_BodyRig* pxRig = pxHandler->GetBodyRig();
        ASSERT_NE(pxRig, nullptr);
        // The pointers must be equal: the services answer from the handler's rig and do not keep a
        // second one that could drift from it.
        EXPECT_EQ(pxServices->GetBodyRig(), pxRig);
        // The rig poses the handler's own animation, in groups of its own there.
        EXPECT_EQ(pxRig->GetAnimation(), pxHandler->GetAnimation());
        // Zero stands for no group, as it does for the result of CreateFlinchGroup below.
        EXPECT_NE(pxRig->GetAimDownUpGroup(), 0u);
        EXPECT_NE(pxRig->GetAimRightLeftGroup(), 0u);
        EXPECT_NE(pxRig->GetLookDownUpGroup(), 0u);
        EXPECT_TRUE(pxServices->HasBodyRig());
        EXPECT_NE(pxRig->GetAimInterpolator(), nullptr) << "no actor here is the local player's";
        EXPECT_TRUE(pxServices->HasAnimationHandler());
        EXPECT_TRUE(pxServices->HasFidgetHandler());
        // The rig's own figures, not the answers of an absent rig.
        pxRig->SetYawRange(0.7f);
        EXPECT_FLOAT_EQ(pxServices->GetRigMaxTwist(), 0.7f);
        EXPECT_FLOAT_EQ(pxServices->GetRigAimBlend(), pxRig->GetPitchFraction());
        Kelto_TestAssertCapture xAsserts;
        // Asked before and after the group is made, so the change can only come from the group.
        // Its existence is enough; the test puts no animation into it.
        EXPECT_FALSE(pxServices->IsPlayingFlinch());
        ASSERT_NE(pxHandler->CreateFlinchGroup(Kelto_GetHashID("TorsoFlinchGroup"), "TorsoFlinchGroup",
                                               Talmor_Vertebrate_AnimationHandler::FLINCH_GROUP_TORSO, 384),
                  0u);
        EXPECT_TRUE(pxServices->IsPlayingFlinch());
    }
}

TEST_F(ClientActorFrameServicesTest, AFlinchingAISoldierStartsNoItemButOthersDo)
{
    Kelto_HierarchyAnim* pxEmpty = nullptr;
    Kelto_Animation_System::GetOrCreateHierarchyAnim("placeholder_impusrd", pxEmpty);
    // Only the first row holds the start back, as it alone is both AI and flinching. Each of the
    // other rows changes one of those two conditions, which shows that neither is enough alone.
    struct Case
    {
        const char* szName;
        bool bAI;
        bool bFlinching;
        bool bStarts;
    };
    const Case axCases[] = {{"a flinching AI soldier", true, true, false},
                            {"a steady AI soldier", true, false, true},
                            {"a flinching player's actor", false, true, true}};
    u32 uGuid = 13305;
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        FsvActor* pxActor = MakeActor(uGuid++, x.bAI);
        pxActor->CreateInventorySystem();
        Talmor_Inventory_System* pxInventory = pxActor->GetInventorySystem();
        ASSERT_NE(pxInventory, nullptr);
        pxInventory->SetMaster();
        // The result is not stored because the group registers itself with the inventory as it is
        // constructed; GetGroup finds it on the next line.
        new Talmor_Inventory_Group(pxInventory, Talmor_Inventory_System::uGROUP_WEAPON, 0);
        Talmor_Inventory_Group* pxGroup = pxInventory->GetGroup(Talmor_Inventory_System::uGROUP_WEAPON);
        ASSERT_NE(pxGroup, nullptr);
        FsvCountingItem* pxItem = new FsvCountingItem(pxGroup, uFSV_ITEM);
        Kelto_TestAssertCapture xAsserts;
        // The flinch has to be there before the messages are delivered, since that is when the
        // actor decides whether to pass them on.
        if (x.bFlinching)
        {
            ASSERT_NE(pxActor->GetAnimationHandler()->CreateFlinchGroup(
                          Kelto_GetHashID("ArmsFlinchGroup"), "ArmsFlinchGroup",
                          Talmor_Vertebrate_AnimationHandler::FLINCH_GROUP_ARMS, 384),
                      0u);
        }
        // The payload is the group followed by the item's hash, two u32 values making eight bytes.
        const u32 auPayload[2] = {Talmor_Inventory_System::uGROUP_WEAPON, uFSV_ITEM};
        // The casts give the braced list a single type, which the range-for needs. Delivery is
        // expected to return true even for the flinching AI soldier, so the return value does not
        // tell whether the item was started.
        for (u16 usID : {(u16)TALMOR_MSGID_ITEM_BEGIN_USING, (u16)TALMOR_MSGID_ITEM_REQUEST_BEGIN_USAGE})
            EXPECT_TRUE(Deliver(pxActor, usID, auPayload, sizeof(auPayload)));
        // One entry per message when the item is reached, so 2, and none when the flinch holds
        // both back.
        EXPECT_EQ(pxItem->m_ausSeen.size(), x.bStarts ? 2u : 0u);
    }
}

TEST_F(ClientActorFrameServicesTest, ARequestedTurnTurnsTheRigOfAnAISoldier)
{
    // The order matters: sizes 45, 90 and 180, negative before positive. SetTurnAnimations takes
    // the hashes in this order and Case::uTurn indexes it.
    const char* const aszTurns[6] = {"fsv_turn45_neg", "fsv_turn45_pos", "fsv_turn90_neg",
                                     "fsv_turn90_pos", "fsv_turn180_neg", "fsv_turn180_pos"};
    u32 auTurns[6];
    for (u32 u = 0; u < 6; ++u)
    {
        // A turn of one second on the fixture's four bones.
        Kelto_HierarchyAnim* pxAnim = nullptr;
        ASSERT_TRUE(Kelto_Animation_System::GetOrCreateHierarchyAnim(aszTurns[u], pxAnim) && pxAnim);
        pxAnim->Initialise(4, 1.0f, false);
        for (s32 t = 0; t < 4; ++t)
        {
            // Both keys hold the same identity pose, so the clip moves nothing. The test needs
            // only its length and its hash.
            pxAnim->GetBoneAnim(t)->Initialise(2, false);
            pxAnim->SetKeyFrame(Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Quat(0, 0, 0, 1), 0.0f, 0, t);
            pxAnim->SetKeyFrame(Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Quat(0, 0, 0, 1), 1.0f, 1, t);
        }
        pxAnim->MakeCompressedKeyFrames();
        auTurns[u] = pxAnim->GetHashID();
    }
    struct Case
    {
        f32 fDegrees;
        u32 uTurn;
    };
    // The sign picks the side and the size picks the closest clip. 100 is 10 away from 90 but 80
    // away from 180, so index 3; -30 is closest to the negative 45, index 0; 170 is closest to
    // 180, index 5.
    const Case axCases[] = {{100.0f, 3}, {-30.0f, 0}, {170.0f, 5}};
    u32 uGuid = 13310;
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.fDegrees);
        FsvActor* pxActor = MakeActor(uGuid++, true);
        Talmor_Animation_BodyRig* pxRig = RigOf(pxActor);
        ASSERT_NE(pxRig, nullptr);
        pxActor->SetActorFlag(1u, true); // on the ground
        // The clips are set on the rig itself, so each new actor needs them before its turn is
        // requested.
        pxRig->SetTurnAnimations(auTurns[0], auTurns[1], auTurns[2], auTurns[3], auTurns[4], auTurns[5]);
        // The message carries radians: 100 degrees goes out as about 1.745.
        const f32 fAngle = x.fDegrees * fFSV_PI / 180.0f;
        Kelto_TestAssertCapture xAsserts;
        EXPECT_TRUE(Deliver(pxActor, TALMOR_MSGID_REQUEST_TURN, &fAngle, sizeof(fAngle)));
        ASSERT_NE(pxRig->GetTurnController(), 0u) << xAsserts.Text();
        // The cast gives null if the controller is of another kind, and the hash below can be read
        // only from this one.
        const auto* pxTurn = dynamic_cast<const Kelto_AnimationController_Animation*>(
            pxActor->GetAnimationHandler()->GetAnimation()->GetControllerAnimation(pxRig->GetTurnController()));
        ASSERT_NE(pxTurn, nullptr);
        EXPECT_EQ(pxTurn->GetAnimHashID(), auTurns[x.uTurn]);
        // The rig keeps the angle that was asked for, not the clip's: 1.745 for the 100 degree
        // request, although the 90 degree clip (1.571) plays.
        EXPECT_NEAR(pxRig->GetTurnAmount(), fAngle, 1e-6f);
        EXPECT_TRUE(pxActor->GetFrameServices()->IsRigPlayingTurnAnimation());
    }
}

TEST_F(ClientActorFrameServicesTest, TheAimOfAnActorNotTheLocalPlayersGlidesThroughTheRig)
{
    u32 uGuid = 13315;
    for (bool bAI : {true, false})
    {
        SCOPED_TRACE(bAI ? "an AI soldier" : "another player's actor");
        FsvActor* pxActor = MakeActor(uGuid++, bAI);
        AimAtOnce(pxActor, Yawed(0.0f));
        EXPECT_NEAR(AimOf(pxActor).z, 1.0f, 1e-6f) << "set at once, it answers at once";
        // One step moves the game time on by 0.125 seconds, the figure the pose blend timer test
        // below relies on.
        Step();
        pxActor->SetAimDirection(Kelto_AVector3(Yawed(1.0f)), -1.0f);
        // Had the new aim been applied at once, z would already be cos(1), about 0.54.
        EXPECT_NEAR(AimOf(pxActor).z, 1.0f, 1e-5f) << "a new sample shows one interval late";
        Step();
        const Kelto_Vector_3 xAim = AimOf(pxActor);
        // The angle is compared, not a component, so an aim stopped halfway would show as 0.5 and
        // fail.
        EXPECT_NEAR(std::atan2(xAim.x, xAim.z), 1.0f, 1e-4f) << "and then it is there";
    }
}

TEST_F(ClientActorFrameServicesTest, ATeleportAimsTheRigWhereTheBodyNowFacesAndForgetsTheOldHeading)
{
    FsvActor* pxActor = MakeActor(13320, true);
    AimAtOnce(pxActor, Yawed(0.0f));
    Talmor_Vertebrate_AnimationHandler* pxHandler = pxActor->GetAnimationHandler();
    // Half a turn about the vertical, at a new place.
    const f32 afTeleport[7] = {4.0f, 0.0f, -2.0f, 0.0f, 1.0f, 0.0f, 0.0f};
    Kelto_TestAssertCapture xAsserts;
    // The seven floats are the position (4, 0, -2) and then a quaternion with w last. (0, 1, 0, 0)
    // is the half turn about y, which carries the forward axis from +z to -z.
    EXPECT_TRUE(Deliver(pxActor, TALMOR_MSGID_TELEPORT_FROMSTATICMESSAGE, afTeleport, sizeof(afTeleport)));
    const Kelto_Vector_3 xFacing = pxActor->GetOrientation().GetColumn2();
    // Makes sure the body really turned; otherwise an aim left at +z would match the facing and
    // the checks below would prove nothing.
    ASSERT_NEAR(xFacing.z, -1.0f, 1e-5f);
    const Kelto_Vector_3 xAim = AimOf(pxActor);
    EXPECT_NEAR(xAim.x, xFacing.x, 1e-5f);
    EXPECT_NEAR(xAim.z, xFacing.z, 1e-5f) << "not the old aim, from which the body would swing back";
    Kelto_Euler_3 xEuler;
    // The expected heading is read from the same orientation instead of being written as pi, since
    // a half turn can come out as either +pi or -pi.
    xEuler.FromMatrix(pxActor->GetOrientation());
    // A heading left from before the teleport would look like a half turn made within one frame.
    EXPECT_NEAR(pxHandler->GetPreviousHeading(), xEuler.y, 1e-6f);
    EXPECT_EQ(pxHandler->GetMoveAngle(), 0.0f);
    EXPECT_EQ(pxHandler->GetSpeedBlend().m_fWeight, 0.0f);
}

TEST_F(ClientActorFrameServicesTest, AFidgetStartRerollsTheRelaxedPoseAndThePoseBlendTimerRunsWithTheGame)
{
    FsvActor* pxActor = MakeActor(13325, false);
    Talmor_Vertebrate_AnimationHandler* pxHandler = pxActor->GetAnimationHandler();
    Kelto_TestAssertCapture xAsserts;
    // 2 lies outside the 0 to 1 range checked below, so passing that check proves a new factor was
    // drawn.
    pxHandler->SetRelaxedPoseFactor(2.0f);
    Step();
    pxHandler->Update();
    // The timer must have left zero first, or the reset that follows could not be seen.
    EXPECT_GT(pxHandler->GetFidgetTimer(), 0.0f);
    pxHandler->OnFidgetStarted();
    EXPECT_EQ(pxHandler->GetFidgetTimer(), 0.0f);
    EXPECT_GE(pxHandler->GetRelaxedPoseFactor(), 0.0f);
    EXPECT_LE(pxHandler->GetRelaxedPoseFactor(), 1.0f);
    Step();
    pxHandler->Update();
    // The reset put the timer at zero, so after one step and one update it holds exactly that
    // step, 0.125.
    EXPECT_FLOAT_EQ(pxHandler->GetFidgetTimer(), 0.125f);
    pxHandler->ClearPoseBlendTimer();
    EXPECT_EQ(pxHandler->GetFidgetTimer(), 0.0f);
}

TEST_F(ClientActorFrameServicesTest, APlayersFidgetRestartsThePoseBlendAndTheRigEasesItsAimToTheCentre)
{
    for (auto& pxEntry : m_apxEntries)
        pxEntry->m_uFidgetTemplate = 31;
    FsvFidgetServices xServices;
    // The installed pointer is static while xServices lives on this test's stack. The destructor
    // takes it out again on every way out, including the early return of a failed ASSERT, and as
    // xInstalled is declared after xServices it is destroyed first.
    struct Installed
    {
        explicit Installed(Talmor_Actor_FidgetServices* px) { Talmor_Actor_FidgetAnimHandler::SetServices(px); }
        ~Installed() { Talmor_Actor_FidgetAnimHandler::SetServices(nullptr); }
    } xInstalled(&xServices);
    Kelto_TestAssertCapture xAsserts;
    u32 uGuid = 13335;
    for (bool bPlayer : {true, false})
    {
        SCOPED_TRACE(bPlayer ? "a player's actor" : "an AI soldier");
        FsvActor* pxActor = MakeActor(uGuid++, !bPlayer);
        pxActor->m_pxWeapon = nullptr; // nothing in the hands to wait for
        pxActor->SetStateBit10(true);
        pxActor->SetActorFlag(FsvActor::FLAG_PLAYER, bPlayer);
        // The two flags are set as opposites, so an actor is either a player's or an AI soldier's
        // and not both.
        pxActor->SetActorFlag(FsvActor::FLAG_AI, !bPlayer);
        Talmor_Vertebrate_AnimationHandler* pxHandler = pxActor->GetAnimationHandler();
        Talmor_Actor_FidgetAnimHandler* pxFidgets = pxHandler->GetFidgetAnimHandler();
        Talmor_Animation_BodyRig* pxRig = pxHandler->GetBodyRig();
        ASSERT_TRUE(pxFidgets && pxRig);
        // Half a yaw range off the facing; a factor no draw gives marks that none was made.
        pxRig->SetYawRange(1.0f);
        AimAtOnce(pxActor, Yawed(0.5f));
        // Brings the rig's yaw fraction up to date with the aim just set, before it is recorded as
        // the starting point of the easing.
        pxRig->Update(0.125f);
        const f32 fOffCentre = pxRig->GetYawFraction();
        // 0.5 is the centre of the range. Starting too close to it would let the easing check pass
        // without the pose having moved.
        ASSERT_GT(std::fabs(fOffCentre - 0.5f), 0.1f);
        pxHandler->SetRelaxedPoseFactor(2.0f);
        // Stops at the first sequence; the limit of 30 steps, 3.75 seconds of game time, turns a
        // fidget that does not start into a failed assertion instead of an endless loop.
        for (u32 u = 0; u < 30 && !pxFidgets->GetSequence(); ++u)
        {
            Step();
            pxFidgets->Update();
        }
        ASSERT_NE(pxFidgets->GetSequence(), nullptr);
        ASSERT_TRUE(pxFidgets->IsFidgeting());
        if (!bPlayer)
        {
            EXPECT_EQ(pxHandler->GetRelaxedPoseFactor(), 2.0f) << "only a player's fidget tells the handler";
            // The remaining checks follow the blend that only a player's fidget sets going.
            continue;
        }
        EXPECT_LE(pxHandler->GetRelaxedPoseFactor(), 1.0f) << "drawn anew as the fidget starts";
        EXPECT_EQ(pxHandler->GetFidgetTimer(), 0.0f);
        // The rig moves the aim pose a frame's share of the half second towards the centre.
        Step();
        pxRig->Update(0.125f);
        // The share is 0.125 / 0.5 = 0.25 of the remaining distance. From a fraction of 0.75, for
        // example, the pose would go to 0.75 - 0.25 * 0.25 = 0.6875.
        EXPECT_NEAR(pxRig->GetYawFraction(), fOffCentre + (0.5f - fOffCentre) * 0.25f, 1e-4f);
        // The handler's frame runs the timer; the fidget's end clears it.
        pxHandler->Update();
        ASSERT_GT(pxHandler->GetFidgetTimer(), 0.0f);
        // Set before the fidget handler's update, which sees that the sequence no longer plays and
        // lets go of it; m_pxLast is not used after that.
        xServices.m_pxLast->m_bPlaying = false;
        Step();
        pxFidgets->Update();
        EXPECT_EQ(pxFidgets->GetSequence(), nullptr);
        // The handler itself was not updated since the timer was seen running, so the zero comes
        // from the fidget's end.
        EXPECT_EQ(pxHandler->GetFidgetTimer(), 0.0f);
    }
}
