/*
 * Steps the fire weapon node frame by frame on a soldier with a scripted weapon, and checks its
 * update state, its pause before the next shot and the usage requests it sends. A burst is played
 * by hand: the node asks for a usage, the test makes the weapon busy, steps a frame, makes it
 * ready and steps again, and the node then goes idle with a new delay. An empty magazine leads to
 * a reload child or to the end of the node instead. Loops give a new weapon each round and
 * afterwards destroy the nodes and remove the item; those that count requests also clear
 * m_pxClient->m_axSeen, because the counts add up.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "kelto/independent/core/kelto_graph_store.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "support/kelto_test_asserts.h"
#include "tests/project/talmor/vesk/behaviour/behaviourtypes/bt/actions/talmor_weaponactions_test_support.h"

namespace
{
using namespace weaponactions_test;
typedef Talmor_Behaviour_BTA_FireWeapon Fire;
typedef Talmor_BehaviourParams_BTA_FireWeapon FireParams;
typedef Talmor_Behaviour_BTA_ReloadWeapon Reload;

// An eighth of a second is exact in binary, so sums of frames carry no rounding error: 4 frames
// are exactly 0.5 s and 8 are exactly 1.0 s. The tests that expect a change in one particular
// frame rely on that.
const f32 FIRE_FRAME = 0.125f;
const u32 TACTICAL = 0x7A110010;
const u32 TACTICAL_TYPE = 0x2F4D2B67u;
const u32 BURST_TUNING = 0x7A110011;

Kelto_Value FireFloat(f32 f)
{
    Kelto_Value x;
    x.SetFloat(f);
    return x;
}

class FireWeaponTest : public WeaponActionsTest
{
protected:
    void TearDown() override
    {
        // The setting is static, so the value a test leaves behind would otherwise carry over into
        // the next one.
        Talmor_Settings::SetScopeGlintEnabled(true);
        WeaponActionsTest::TearDown();
    }
    // Params aiming at the target, with the flags given.
    void Aim(FireParams& rxParams, u32 uTarget)
    {
        // The target is a constant holding a GUID and the actor class. Nothing here checks that
        // such an entity exists, and one test passes a GUID that belongs to none. The other params
        // stay as the caller left them.
        rxParams.m_xTarget = Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT,
                                            Kelto_Any_Type(Kelto_Any_Object(uTarget, TALMOR_ENTITYCLASS_ACTOR)));
    }
    static void FireFrames(Vesk_Behaviour* pxNode, int iFrames)
    {
        for (int i = 0; i < iFrames; ++i)
            pxNode->DoPerFrameUpdate(FIRE_FRAME);
    }
    // The frame (from 1) in which the first burst is asked for; 0 when none within the frames.
    int FirstBurstFrame(Vesk_Behaviour* pxNode, int iFrames)
    {
        for (int i = 1; i <= iFrames; ++i)
        {
            pxNode->DoPerFrameUpdate(FIRE_FRAME);
            if (UsageRequests(3) + UsageRequests(2) > 0)
                return i;
        }
        return 0;
    }
    // The soldier's muzzle at chest height, pointing along +z.
    void MuzzleAtChest()
    {
        m_xWorld.m_bMarker = true;
        m_xWorld.m_xMarkerPosition = Kelto_Vector_3(0.0f, -1.0f, 0.0f);
    }
    Talmor_ServerEntity_Actor* MakeFriend(const Kelto_Vector_3& xAt)
    {
        Talmor_ServerEntity_Actor* pxFriend = MakeActor(FRIEND);
        pxFriend->SetPosition(xAt);
        return pxFriend;
    }
};

// With no rounds the node either finishes at once, without failing and still idle, or enters its
// reloading state and gets a child for it.
TEST_F(FireWeaponTest, AnEmptyMagazineReloadsOrFinishesAsTheParamsSay)
{
    for (const bool bFinish : {true, false})
    {
        ScriptedWeapon* pxWeapon = GiveCurrentWeapon();
        pxWeapon->m_uRounds = 0;
        FireParams xParams(Fire::uTYPE, Fire::uTYPE);
        xParams.m_bFinishInsteadOfReloading = bFinish;
        Fire* pxFire = Start<Fire>(Fire::uTYPE, &xParams);
        ASSERT_NE(pxFire, nullptr);
        FireFrames(pxFire, 1);
        EXPECT_EQ(pxFire->IsFinished(), bFinish);
        EXPECT_FALSE(pxFire->HasFailed());
        EXPECT_EQ(pxFire->GetUpdateState(), bFinish ? Fire::UPDATE_STATE_IDLE : Fire::UPDATE_STATE_RELOADING);
        // The further frame shows that a node which has finished does not start a reload after
        // all.
        FireFrames(pxFire, 1);
        EXPECT_EQ(pxFire->FindChildWithType(Fire::uRELOAD_TYPE, false) != nullptr, !bFinish) << bFinish;
        DestroyNodes();
        m_pxWeapons->RemoveItem(RIFLE);
    }
}

// Walks through a whole reload one frame at a time: the node makes the child, the child asks for
// usage 1, sees the weapon busy, sees it ready again with rounds, and in the fifth frame the node
// drops the child and sets its pause.
TEST_F(FireWeaponTest, AfterTheReloadChildARiflePausesTwoSecondsAndAPistolNone)
{
    struct Case
    {
        u32 uHash;
        u32 uSlot;
        f32 fPause;
    };
    // Both weapons are given item type 2, so the differing pause cannot come from the type; only
    // the hash and the slot tell the two apart.
    for (const Case& x : {Case{RIFLE, 0, 2.0f}, Case{PISTOL, 1, 0.0f}})
    {
        ScriptedWeapon* pxWeapon = GiveCurrentWeapon(x.uHash, 2, x.uSlot);
        pxWeapon->m_uRounds = 0;
        Fire* pxFire = Start<Fire>(Fire::uTYPE, nullptr);
        FireFrames(pxFire, 1);
        ASSERT_EQ(pxFire->GetUpdateState(), Fire::UPDATE_STATE_RELOADING);
        ASSERT_NE(pxFire->FindChildWithType(Fire::uRELOAD_TYPE, false), nullptr) << "made as the state is entered";
        // A plain pointer into the node's child. It may be used only up to the RELOADED check,
        // because the next frame removes the child.
        const Reload* pxChild = static_cast<const Reload*>(pxFire->FindChildWithType(Fire::uRELOAD_TYPE, false));
        FireFrames(pxFire, 1);
        EXPECT_EQ(UsageRequests(1), 1u) << "the child asked for the reload";
        pxWeapon->BeBusy(1);
        ASSERT_FALSE(pxWeapon->IsReadyToUse());
        FireFrames(pxFire, 1);
        ASSERT_EQ(pxChild->GetReloadState(), Reload::RELOADING);
        // The rounds go in before the weapon turns ready, so the frame in which the child sees it
        // ready also finds it loaded.
        pxWeapon->m_uRounds = 10;
        pxWeapon->BeReady();
        ASSERT_TRUE(pxWeapon->IsReadyToUse());
        FireFrames(pxFire, 1);
        ASSERT_EQ(pxChild->GetReloadState(), Reload::RELOADED);
        FireFrames(pxFire, 1);
        EXPECT_EQ(pxFire->FindChildWithType(Fire::uRELOAD_TYPE, false), nullptr);
        EXPECT_EQ(pxFire->GetUpdateState(), Fire::UPDATE_STATE_IDLE);
        EXPECT_FLOAT_EQ(pxFire->GetNextShotDelay(), x.fPause) << x.uSlot;
        EXPECT_FALSE(pxFire->IsFinished());
        DestroyNodes();
        m_pxWeapons->RemoveItem(x.uHash);
        m_pxClient->m_axSeen.clear();
    }
}

// Here the brain refuses the reload. Unlike a node told to finish on an empty magazine, this one
// must end as failed.
TEST_F(FireWeaponTest, AFailedReloadChildFinishesTheNodeFailed)
{
    ScriptedWeapon* pxWeapon = GiveCurrentWeapon();
    pxWeapon->m_uRounds = 0;
    m_pxBrain->m_bRefuseReload = true;
    Fire* pxFire = Start<Fire>(Fire::uTYPE, nullptr);
    Kelto_TestAssertCapture xCapture;
    FireFrames(pxFire, 2);
    EXPECT_TRUE(pxFire->IsFinished());
    EXPECT_TRUE(pxFire->HasFailed());
    EXPECT_EQ(pxFire->GetUpdateState(), Fire::UPDATE_STATE_IDLE);
}

// The target is dead before the node starts. With the flag on, the node finishes as failed and
// asks for nothing; with it off, the usual burst is requested in the second frame.
TEST_F(FireWeaponTest, ADeadTargetEndsTheNodeUnlessTheParamsKeepItFiring)
{
    Talmor_ServerEntity_Actor* pxTarget = MakeActor(TARGET);
    pxTarget->SetHealth(0.0f);
    ASSERT_TRUE(pxTarget->IsDead());
    for (const bool bFinishWhenDead : {true, false})
    {
        GiveCurrentWeapon();
        // A soldier who is already aiming skips the wait for raising the weapon, so two frames are
        // enough to reach the burst.
        m_pxSoldier->SetAiming(true);
        FireParams xParams(Fire::uTYPE, Fire::uTYPE);
        Aim(xParams, TARGET);
        xParams.m_bFinishWhenTargetDead = bFinishWhenDead;
        Fire* pxFire = Start<Fire>(Fire::uTYPE, &xParams);
        EXPECT_EQ(pxFire->GetTargetGUID(), TARGET);
        FireFrames(pxFire, 2);
        EXPECT_EQ(pxFire->IsFinished() && pxFire->HasFailed(), bFinishWhenDead);
        EXPECT_EQ(UsageRequests(3), bFinishWhenDead ? 0u : 1u) << bFinishWhenDead;
        DestroyNodes();
        m_pxWeapons->RemoveItem(RIFLE);
        m_pxClient->m_axSeen.clear();
    }
}

// Places the scope delay by the frame of the first request. A plain rifle enters FIREING in frame
// 1 and bursts in frame 2. A scoped one spends a frame marking the burst, which gives 3. With
// glints on, the 0.5 s delay adds 4 frames of 0.125 s, which gives 7.
TEST_F(FireWeaponTest, AScopedWeaponWaitsTheGlintDelayOnlyWhileGlintsAreOn)
{
    serveractor_test::AddBlueprint(TACTICAL_TYPE, TACTICAL, {{Fire::uPRE_FIRE_DELAY_KEY, FireFloat(0.5f)}});
    Talmor_Settings::SetTacticalDifficulty(TACTICAL);
    struct Case
    {
        const char* szName;
        s32 iItemType;
        bool bGlint;
        int iBurstFrame;
    };
    const Case axCases[] = {
        {"a rifle bursts the frame after FIREING", 2, true, 2},
        {"a scoped rifle without glints marks the burst, then bursts", 1, false, 3},
        {"a scoped rifle with glints waits 0.5 s first", 1, true, 7},
    };
    for (const Case& x : axCases)
    {
        Talmor_Settings::SetScopeGlintEnabled(x.bGlint);
        GiveCurrentWeapon(RIFLE, x.iItemType, 0);
        m_pxSoldier->SetAiming(true);
        Fire* pxFire = Start<Fire>(Fire::uTYPE, nullptr);
        // Twenty frames are 2.5 s, well past the latest expected burst, so a 0 here means that no
        // burst came and not that the test stopped too soon.
        EXPECT_EQ(FirstBurstFrame(pxFire, 20), x.iBurstFrame) << x.szName;
        DestroyNodes();
        m_pxWeapons->RemoveItem(RIFLE);
        m_pxClient->m_axSeen.clear();
    }
}

// Start raises the aiming flag in both cases, but only a soldier who was aiming before may fire in
// the first frame. Stop has to bring back the earlier value, so the node must remember it from its
// start.
TEST_F(FireWeaponTest, AnActorAlreadyAimingMayFireAtOnceAndStopRestoresTheFlag)
{
    for (const bool bAiming : {true, false})
    {
        GiveCurrentWeapon();
        m_pxSoldier->SetAiming(bAiming);
        Fire* pxFire = Start<Fire>(Fire::uTYPE, nullptr);
        EXPECT_TRUE(m_pxSoldier->IsAiming());
        FireFrames(pxFire, 1);
        EXPECT_EQ(pxFire->GetUpdateState(), bAiming ? Fire::UPDATE_STATE_FIREING : Fire::UPDATE_STATE_IDLE);
        if (!bAiming)
        {
            // With the frame above this makes 8 frames, exactly 1.0 s. The delay is used up then,
            // but the state changes only in the ninth frame.
            FireFrames(pxFire, 7);
            EXPECT_EQ(pxFire->GetUpdateState(), Fire::UPDATE_STATE_IDLE) << "1.0 s has only just run out";
            FireFrames(pxFire, 1);
            EXPECT_EQ(pxFire->GetUpdateState(), Fire::UPDATE_STATE_FIREING);
        }
        pxFire->Stop();
        EXPECT_EQ(m_pxSoldier->IsAiming(), bAiming);
        DestroyNodes();
        m_pxWeapons->RemoveItem(RIFLE);
    }
}

// The node reaches FIREING with a thrown item and stays there: in 30 frames, 3.75 s, it neither
// counts as firing nor sends a usage request.
TEST_F(FireWeaponTest, AnItemThatIsNoRangedWeaponIsNeverFired)
{
    GiveCurrentWeapon(GRENADE, 7, 2, Talmor_Inventory_Item::CLASS_THROWN_PROJECTILE);
    m_pxSoldier->SetAiming(true);
    Fire* pxFire = Start<Fire>(Fire::uTYPE, nullptr);
    FireFrames(pxFire, 30);
    EXPECT_EQ(pxFire->GetUpdateState(), Fire::UPDATE_STATE_FIREING);
    EXPECT_FALSE(pxFire->IsFiring());
    EXPECT_EQ(UsageRequests(3) + UsageRequests(2), 0u);
}

// Usage 2 is requested only if the weapon offers it and the params ask for it. If either is
// missing, the node falls back to usage 3.
TEST_F(FireWeaponTest, TheSecondUsageNeedsTheWeaponsFlagAndTheParams)
{
    struct Case
    {
        bool bAlternative;
        bool bParams;
        u32 uUsage;
    };
    for (const Case& x : {Case{true, true, 2}, Case{true, false, 3}, Case{false, true, 3}})
    {
        ScriptedWeapon* pxWeapon = GiveCurrentWeapon();
        pxWeapon->m_bAlternative = x.bAlternative;
        m_pxSoldier->SetAiming(true);
        FireParams xParams(Fire::uTYPE, Fire::uTYPE);
        xParams.m_bUseSecondUsage = x.bParams;
        Fire* pxFire = Start<Fire>(Fire::uTYPE, &xParams);
        FireFrames(pxFire, 2);
        EXPECT_EQ(UsageRequests(x.uUsage), 1u) << x.bAlternative << x.bParams;
        DestroyNodes();
        m_pxWeapons->RemoveItem(RIFLE);
        m_pxClient->m_axSeen.clear();
    }
}

// Follows a friend through three situations: beside the line of fire, where he changes nothing; in
// it during a burst, which ends the burst; and still in it afterwards, which holds back the next
// one.
TEST_F(FireWeaponTest, AFriendSteppingIntoTheLineEndsTheBurstOnceAndAFriendThereHoldsTheNext)
{
    MuzzleAtChest();
    ScriptedWeapon* pxWeapon = GiveCurrentWeapon();
    // 4 m to the side at 5 m ahead is about 39 degrees off the line, far outside the 5 degrees
    // that block it.
    Talmor_ServerEntity_Actor* pxFriend = MakeFriend(Kelto_Vector_3(4.0f, 0.0f, 5.0f));
    m_pxSoldier->SetAiming(true);
    Fire* pxFire = Start<Fire>(Fire::uTYPE, nullptr);
    FireFrames(pxFire, 2);
    ASSERT_EQ(UsageRequests(3), 1u);
    pxWeapon->BeBusy();
    FireFrames(pxFire, 2);
    EXPECT_EQ(Heard(TALMOR_MSGID_ITEM_REQUEST_END_USAGE), 0u) << "the friend is off to the side";

    pxFriend->SetPosition(Kelto_Vector_3(0.0f, 0.0f, 5.0f));
    // Several frames with the friend in the line must still give a single request. The weapon
    // stays busy meanwhile, so the burst counts as under way even though its end has been asked
    // for.
    FireFrames(pxFire, 5);
    EXPECT_EQ(Heard(TALMOR_MSGID_ITEM_REQUEST_END_USAGE), 1u) << "one end of usage for the burst";
    EXPECT_TRUE(pxFire->IsFiring());
    EXPECT_FALSE(pxFire->CanBeInterrupted()) << "a burst under way";

    // The burst ends; the friend stays in the line: no burst for as long as he stands there.
    pxWeapon->BeReady();
    FireFrames(pxFire, 1);
    EXPECT_FALSE(pxFire->IsFiring());
    EXPECT_EQ(pxFire->GetUpdateState(), Fire::UPDATE_STATE_IDLE);
    EXPECT_GE(pxFire->GetNextShotDelay(), 1.0f);
    EXPECT_LE(pxFire->GetNextShotDelay(), 2.0f);
    // 40 frames are 5 s, longer than the 2 s upper limit checked for the pause. It is therefore
    // the friend who holds the burst back and not the delay.
    FireFrames(pxFire, 40);
    EXPECT_EQ(UsageRequests(3), 1u);
    EXPECT_NE(pxFire->GetUpdateState(), Fire::UPDATE_STATE_FIREING);

    // A dead friend blocks nothing.
    pxFriend->SetHealth(0.0f);
    // The pause ran out long ago, so two frames suffice as at the start: one to enter FIREING and
    // one to ask for the burst.
    FireFrames(pxFire, 2);
    EXPECT_EQ(UsageRequests(3), 2u);
}

// Calls the geometry check directly, with the identity matrix so that the aim runs along +z, and
// tries both sides of each limit.
TEST_F(FireWeaponTest, TheFriendConeReachesSixteenMetresAndFiveDegreesEachWay)
{
    const f32 fSine = std::sin(5.0f * 3.14159265f / 180.0f);
    const Kelto_Vector_3 xMuzzle(1.0f, 2.0f, 3.0f);
    // Gives the point at a distance and two angles from the muzzle. The direction has length 1
    // only if at least one angle is zero, which holds for each case below; with both set, the
    // point would lie further out than fDistance.
    auto At = [&](f32 fDistance, f32 fYawDegrees, f32 fPitchDegrees) {
        const f32 fYaw = fYawDegrees * 3.14159265f / 180.0f;
        const f32 fPitch = fPitchDegrees * 3.14159265f / 180.0f;
        return xMuzzle + Kelto_Vector_3(std::sin(fYaw), std::sin(fPitch), std::cos(fYaw) * std::cos(fPitch)) * fDistance;
    };
    struct Case
    {
        const char* szName;
        Kelto_Vector_3 xAim;
        f32 fTargetDistance;
        bool bBlocks;
    };
    // A target distance of 1e30 stands for no limit by a target. The range includes its end: 16.0
    // m blocks and 16.1 m does not. At 10 m the 5 degree edge lies 0.872 m off the axis, so 4.9
    // degrees, 0.854 m, is inside and 5.1 degrees, 0.889 m, is outside. A point on the muzzle has
    // no direction and must not block.
    const Case axCases[] = {
        {"straight ahead", At(10.0f, 0.0f, 0.0f), 1e30f, true},
        {"at the range", At(16.0f, 0.0f, 0.0f), 1e30f, true},
        {"past the range", At(16.1f, 0.0f, 0.0f), 1e30f, false},
        {"past the target", At(10.0f, 0.0f, 0.0f), 9.0f, false},
        {"just inside the horizontal edge", At(10.0f, 4.9f, 0.0f), 1e30f, true},
        {"just outside the horizontal edge", At(10.0f, -5.1f, 0.0f), 1e30f, false},
        {"just inside the vertical edge", At(10.0f, 0.0f, -4.9f), 1e30f, true},
        {"just outside the vertical edge", At(10.0f, 0.0f, 5.1f), 1e30f, false},
        {"behind the muzzle", At(-5.0f, 0.0f, 0.0f), 1e30f, false},
        {"on the muzzle", xMuzzle, 1e30f, false},
    };
    for (const Case& x : axCases)
        EXPECT_EQ(Fire::BlocksLineOfFire(xMuzzle, Kelto_Maths::IdentityMatrix3x3, x.xAim, x.fTargetDistance, 16.0f, fSine,
                                         fSine),
                  x.bBlocks)
            << x.szName;
}

TEST_F(FireWeaponTest, TheNextDelayComesFromTheTurretPausesForATurretWeapon)
{
    // Minimum and maximum are equal in each pair, so a pause drawn between them has one possible
    // value and can be compared exactly.
    serveractor_test::AddBlueprint(0x7A110012, BURST_TUNING,
                                   {{Vesk_Project_Brain::uBP_BURST_MIN_PAUSE, FireFloat(1.25f)},
                                    {Vesk_Project_Brain::uBP_BURST_MAX_PAUSE, FireFloat(1.25f)},
                                    {Vesk_Project_Brain::uBP_TURRET_BURST_MIN_PAUSE, FireFloat(3.5f)},
                                    {Vesk_Project_Brain::uBP_TURRET_BURST_MAX_PAUSE, FireFloat(3.5f)}});
    m_pxBrain->ApplyBlueprintStage2(Kelto_Blueprint_System::GetBlueprint(0x7A110012, BURST_TUNING));
    for (const s32 iItemType : {2, 4})
    {
        ScriptedWeapon* pxWeapon = GiveCurrentWeapon(RIFLE, iItemType, 0);
        m_pxSoldier->SetAiming(true);
        Fire* pxFire = Start<Fire>(Fire::uTYPE, nullptr);
        // The usual burst by hand: two frames to get it requested, one with the weapon busy and
        // one with it ready again. The delay is read after the last because the end of the burst
        // sets it.
        FireFrames(pxFire, 2);
        pxWeapon->BeBusy();
        FireFrames(pxFire, 1);
        pxWeapon->BeReady();
        FireFrames(pxFire, 1);
        EXPECT_FLOAT_EQ(pxFire->GetNextShotDelay(), iItemType == 4 ? 3.5f : 1.25f) << iItemType;
        DestroyNodes();
        m_pxWeapons->RemoveItem(RIFLE);
    }
}

TEST_F(FireWeaponTest, TheNextDelayIsReadAtFiftyMetresForATargetThatIsNoPhysicalObject)
{
    // A pause curve rising 1 s for every 10 m over the kind's 100 m, so that the pause tells the
    // distance it was read at.
    const u32 uCurve = 0x7A110013;
    serveractor_test::AddBlueprint(Kelto_GetHashID("Actor"), BURST_TUNING,
                                   {{Vesk_Project_Brain::uBP_BURST_PAUSE_CURVE, serveractor_test::Hash(uCurve)}});
    Kelto_GraphStoreNode_Vector2* pxNode = new Kelto_GraphStoreNode_Vector2;
    // The graph runs from (0, 0) to (10, 10) and stands for 0 to 100 m. A target at 20 m therefore
    // reads 2.0 s, and the 50 m assumed when there is no position to measure reads 5.0 s.
    pxNode->GetGraph().SetLinear(11, Kelto_Vector_2(0.0f, 0.0f), Kelto_Vector_2(10.0f, 10.0f), 0.0f, 1.0f);
    Kelto_Blueprint_Type* pxActorType = nullptr;
    // The graph belongs to the blueprint type and not to the single blueprint, so the type has to
    // be found before the curve can be added under the hash the blueprint names.
    for (const auto& xType : serveractor_test::TestBlueprintTypes())
        if (xType.first == Kelto_GetHashID("Actor"))
            pxActorType = xType.second;
    ASSERT_NE(pxActorType, nullptr);
    ASSERT_TRUE(pxActorType->GetGraphStore()->AddGraph(pxNode, uCurve));
    m_pxBrain->ApplyBlueprintStage2(Kelto_Blueprint_System::GetBlueprint(Kelto_GetHashID("Actor"), BURST_TUNING));
    Talmor_ServerEntity_Actor* pxTarget = MakeActor(TARGET);
    // Placed relative to the soldier, so the distance is 20 m wherever he stands.
    pxTarget->SetPosition(m_pxSoldier->GetPosition() + Kelto_Vector_3(0.0f, 0.0f, 20.0f));
    const struct
    {
        const char* szName;
        u32 uTarget;
        f32 fPause;
    } axCases[] = {
        {"an actor 20 m away", TARGET, 2.0f},
        {"a GUID of no entity", 4242, 5.0f},
        {"no target", KELTO_GUID_UNREGISTERED, 5.0f},
    };
    for (const auto& x : axCases)
    {
        ScriptedWeapon* pxWeapon = GiveCurrentWeapon();
        m_pxSoldier->SetAiming(true);
        FireParams xParams(Fire::uTYPE, Fire::uTYPE);
        Aim(xParams, x.uTarget);
        Fire* pxFire = Start<Fire>(Fire::uTYPE, &xParams);
        FireFrames(pxFire, 2);
        ASSERT_EQ(UsageRequests(3), 1u) << x.szName;
        pxWeapon->BeBusy();
        FireFrames(pxFire, 1);
        pxWeapon->BeReady();
        FireFrames(pxFire, 1);
        EXPECT_NEAR(pxFire->GetNextShotDelay(), x.fPause, 1e-4f) << x.szName;
        DestroyNodes();
        m_pxWeapons->RemoveItem(RIFLE);
        m_pxClient->m_axSeen.clear();
    }
}

// Builds old and new data blocks by hand and checks that each readable version is read to its
// exact end, that fields missing from it keep their defaults and that a version too new is
// refused.
TEST_F(FireWeaponTest, SavedStateVersionsAndParamsByVersion)
{
    Fire* pxWritten = static_cast<Fire*>(m_pxBrain->CreateBehaviour(Fire::uTYPE));
    Kelto_Chunk_Memory_Stream xBase(1024, true);
    // The qualified call bypasses the node's own override and writes just the base class part.
    // Those bytes go between the version and the node's own fields in the blocks below.
    pxWritten->Vesk_Behaviour_BTA_Base::WriteToChunkStream(xBase);
    const std::vector<u8> aucBase(static_cast<const u8*>(xBase.GetBuffer()),
                                  static_cast<const u8*>(xBase.GetBuffer()) + xBase.GetPosition());
    Vesk_Behaviour* pxWrittenNode = pxWritten;
    m_pxBrain->DestroyBehaviour(pxWrittenNode);
    struct Case
    {
        u32 uVersion;
        bool bRead;
        bool bFinishInsteadOfReloading;
    };
    for (const Case& x : {Case{0, true, false}, Case{1, true, false}, Case{2, true, true}, Case{3, false, false}})
    {
        Kelto_Chunk_Memory_Stream xOut(1024, true);
        xOut << x.uVersion;
        for (u8 uc : aucBase)
            xOut << uc;
        // Versions 0 and 1 hold a meta value ahead of the target. The reader has to step over it,
        // or the GUID would be read from the wrong place and the position check would fail.
        if (x.uVersion < 2)
            Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(2.0f)).WriteToChunkStream(xOut);
        xOut << u32(TARGET);
        // Only version 2 carries the flag for finishing instead of reloading, so the earlier
        // versions are expected to leave it false.
        if (x.uVersion == 2)
            xOut << true;
        const u32 uSize = xOut.GetPosition();
        Kelto_Chunk_Memory_Stream xIn(uSize, xOut.GetBuffer());
        Fire* pxRead = static_cast<Fire*>(m_pxBrain->CreateBehaviour(Fire::uTYPE));
        Kelto_TestAssertCapture xCapture;
        EXPECT_EQ(pxRead->ReadFromChunkStream(xIn), x.bRead) << x.uVersion;
        if (x.bRead)
        {
            EXPECT_EQ(pxRead->GetTargetGUID(), TARGET) << x.uVersion;
            EXPECT_EQ(pxRead->IsFinishInsteadOfReloading(), x.bFinishInsteadOfReloading) << x.uVersion;
            EXPECT_EQ(xIn.GetPosition(), uSize) << "read to its end: " << x.uVersion;
            EXPECT_EQ(pxRead->GetUpdateState(), Fire::UPDATE_STATE_IDLE);
        }
        else
        {
            EXPECT_TRUE(xCapture.Has("Talmor_Behaviour_BTA_FireWeapon::ReadFromChunkStream - unhandled chunk version (3)"));
        }
        Vesk_Behaviour* pxReadNode = pxRead;
        m_pxBrain->DestroyBehaviour(pxReadNode);
    }

    // Params: each flag from its own version, every one of them against its default.
    FireParams xWritten(Fire::uTYPE, Fire::uTYPE);
    // The three flags end the block with one byte each, in the order in which the versions added
    // them: this one from version 2, the dead target flag from 3 and the second usage from 4.
    xWritten.m_bFinishInsteadOfReloading = true;
    xWritten.m_bFinishWhenTargetDead = false;
    xWritten.m_bUseSecondUsage = true;
    Kelto_Chunk_Memory_Stream xOut(1024, true);
    xWritten.WriteToChunkStream(xOut);
    std::vector<u8> auc(static_cast<const u8*>(xOut.GetBuffer()), static_cast<const u8*>(xOut.GetBuffer()) + xOut.GetPosition());
    for (u32 uVersion = 0; uVersion <= 5; ++uVersion)
    {
        std::vector<u8> aucBlock = auc;
        // The version stands at the front of the block, and the small numbers used here fit in its
        // first byte, so changing that byte is enough.
        aucBlock[0] = static_cast<u8>(uVersion);
        // An older block holds only the flags of its version.
        aucBlock.resize(auc.size() - (uVersion < 4 ? (4 - std::max(uVersion, 1u)) : 0u));
        Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(aucBlock.size()), static_cast<const void*>(aucBlock.data()));
        FireParams xRead(Fire::uTYPE, Fire::uTYPE);
        Kelto_TestAssertCapture xCapture;
        EXPECT_EQ(xRead.ReadFromChunkStream(xIn), uVersion <= 4) << uVersion;
        // Version 5 is refused before a flag is taken over, so although its block holds all three,
        // the params must still show their defaults: false, true and false.
        EXPECT_EQ(xRead.m_bFinishInsteadOfReloading, uVersion >= 2 && uVersion <= 4) << uVersion;
        EXPECT_EQ(xRead.m_bFinishWhenTargetDead, !(uVersion >= 3 && uVersion <= 4)) << uVersion;
        EXPECT_EQ(xRead.m_bUseSecondUsage, uVersion == 4) << uVersion;
        if (uVersion <= 4)
            EXPECT_EQ(xIn.GetPosition(), aucBlock.size()) << uVersion;
        else
            EXPECT_TRUE(xCapture.Has("Talmor_BehaviourParams_BTA_FireWeapon::ReadFromChunkStream - unhandled chunk version (5)"));
    }
    EXPECT_STREQ(xWritten.GetName(), "Fire Weapon");
    EXPECT_TRUE(xWritten.IsBaseOrDerivativeOf(Fire::uTYPE));
    EXPECT_TRUE(xWritten.IsBaseOrDerivativeOf(VESK_BT_CATEGORY_ACTION));
}
} // namespace
