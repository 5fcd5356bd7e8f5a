/*
 * Drives weapon items frame by frame and checks the state, the marker the model hangs at, and
 * whether the model is shown. A test builds an Owner, makes a weapon in its client or server
 * inventory, then asks for a change with calls such as Activate, Deactivate or BeginUsing. Those
 * requests are carried out by later updates, so a Tick stands between a request and the check of
 * its result. Between Ticks the tests rewrite the fields of the shared m_xView, which plays the
 * part of the owner's animations.
 */
#include <gtest/gtest.h>

#include <vector>

#include "kelto/independent/core/kelto_timers.h"
#include "support/kelto_test_asserts.h"
#include "tests/project/talmor/game/independent/inventory/items/talmor_weapon_test_support.h"

using namespace kelto_network_test;
using namespace talmor_inventory_test;
using namespace talmor_weapon_test;
using kelto_attachment_test::Param;

namespace
{
typedef Talmor_Inventory_Item I;
typedef Talmor_Weapon_AnimationView V;
const u32 INVENTORYITEM_WEAPON_OWNER = 4300;
const u32 WEAPON = 0x3333AAAA;
// The same weapon without attach points: a model shown in the hand or hidden.
const u32 HIDDEN_WEAPON = 0x3333AAAB;
const u32 ATTACHMENT = 0xA77A;
// The three markers need distinct values, since the tests tell where the model hangs by comparing
// these numbers. Each must also be named in the attachment blueprint and listed in the owner's
// m_xMarkers.
const u32 HOLSTER = 0xB101;
const u32 HAND = 0xB102;
const u32 ALT_HAND = 0xB103;

// Gives each test a running server, physics, the attachment doubles and two weapon blueprints.
// GoogleTest builds a new fixture for every test, so settings of m_xView do not leak between
// tests, but they do persist across the passes of a loop inside one test.
class TalmorWeaponItemTest : public NetworkFixture
{
protected:
    void SetUp() override
    {
        NetworkFixture::SetUp();
        // A failed ASSERT leaves SetUp at once. TearDown still runs then, and its delete is
        // harmless because m_pxSystems starts as nullptr.
        ASSERT_TRUE(StartServer(false, 1));
        Kelto_Physics_System::Initialise();
        m_pxSystems = new kelto_attachment_test::SystemsDouble;
        // The weapon model: a container hung at the holster marker, with the three markers named.
        kelto_attachment_test::AddBlueprint(Talmor_InventoryItem_Weapon::uATTACHMENT_BLUEPRINT_TYPE, ATTACHMENT,
                                            {Param::HashKey(0xE7814C81u, 0xC0C0), Param::Hash("MarkerPoint", HOLSTER),
                                             Param::HashKey(0x0E875596, HOLSTER), Param::HashKey(0x48E4E122, HAND),
                                             Param::HashKey(0x4ACBC97F, ALT_HAND)});
        // Both weapons share one attachment model and differ only in the last parameter: true for
        // WEAPON, false for HIDDEN_WEAPON. That flag is what UsesAttachPoints later reflects.
        for (u32 uHash : {WEAPON, HIDDEN_WEAPON})
            kelto_attachment_test::AddBlueprint(I::uITEM_BLUEPRINT_TYPE, uHash,
                                                {Param::HashKey(0x8AF75923, ATTACHMENT), Param{0x51DDE356, 'i', 0, 1, 0.0f},
                                                 Param::BoolKey(0x46814C5D, uHash == WEAPON)});
    }
    // Physics objects are destroyed before the physics system is shut down, and the blueprints
    // added in SetUp go last.
    void TearDown() override
    {
        delete m_pxSystems;
        NetworkFixture::TearDown();
        Kelto_Physics_Object::DestroyAll();
        Kelto_Physics_System::Shutdown();
        Kelto_Blueprint_System::Shutdown();
    }

    // The owner's client object on this machine with the client copy of its inventory, and the
    // server copy; a weapon made in either with NewWeapon.
    struct Owner
    {
        // The initialisers run in the order in which the members are declared, so pxObject exists
        // before xClient receives it, and xServerOwner before xServer takes its address. Keep that
        // order when adding members.
        explicit Owner(bool bMaster = true, u32 uGuid = INVENTORYITEM_WEAPON_OWNER)
            : pxObject(new ClientOwner(uGuid)), xClient(pxObject), xServerOwner(uGuid, nullptr, ServerSide()),
              xServer(&xServerOwner)
        {
            pxObject->m_xAnimation.m_xMarkers = {HOLSTER, HAND, ALT_HAND};
            pxObject->m_pxInventory = &xClient;
            if (bMaster)
                xClient.SetMaster();
            // The new group's pointer is not kept here; NewWeapon finds it again through GetGroup.
            // Both inventories therefore need their group before the first weapon is made.
            new Talmor_Inventory_Group(&xClient, Talmor_Inventory_System::uGROUP_WEAPON, Talmor_Inventory_Group::KIND_WEAPONS);
            new Talmor_Inventory_Group(&xServer, Talmor_Inventory_System::uGROUP_WEAPON, Talmor_Inventory_Group::KIND_WEAPONS);
        }
        // Reads the blueprint before Setup, so the attachment and its markers are known by then.
        // It uses EXPECT because an ASSERT cannot be used in a function that returns a value.
        TestWeapon* NewWeapon(bool bClient, u32 uHash = WEAPON)
        {
            Talmor_Inventory_System& rxSystem = bClient ? xClient : xServer;
            TestWeapon* pxWeapon = new TestWeapon(rxSystem.GetGroup(Talmor_Inventory_System::uGROUP_WEAPON), uHash);
            EXPECT_TRUE(pxWeapon->InitialiseFromBlueprint());
            pxWeapon->Setup();
            return pxWeapon;
        }
        ClientOwner* pxObject;
        Talmor_Inventory_System xClient;
        TestOwner xServerOwner;
        Talmor_Inventory_System xServer;
    };

    // One frame of play, then the item's update.
    void Tick(Talmor_Inventory_Item* pxItem)
    {
        // Time moves first, so the update sees the new frame. Only the given item is updated here,
        // which lets a test advance a server copy and its client twin separately.
        Frame(1.0 / 60.0);
        pxItem->Update();
    }
    u32 Marker(TestWeapon& rxWeapon) { return rxWeapon.GetAttachmentPoint(); }
    // Asks the owner's attachment manager, not the weapon, so it checks what really hangs on the
    // object.
    bool Shown(Owner& rxOwner, TestWeapon& rxWeapon)
    {
        return rxOwner.pxObject->GetAttachmentManager()->IsAttachmentAttached(rxWeapon.GetAttachmentID());
    }

    kelto_attachment_test::SystemsDouble* m_pxSystems = nullptr;
    AnimationViewDouble m_xView;
};
} // namespace

TEST_F(TalmorWeaponItemTest, ClientCopyDrawsAndPutsAwayWithTheOwnersAnimations)
{
    Owner xOwner;
    TestWeapon* pxWeapon = xOwner.NewWeapon(true);
    ASSERT_TRUE(pxWeapon->HasAttachment());
    EXPECT_EQ(Marker(*pxWeapon), HOLSTER) << "a new weapon hangs at its holster";
    EXPECT_TRUE(pxWeapon->IsHolstered());

    // The draw animation plays: the model stays holstered until the in-hand event.
    m_xView.m_bBody = true;
    m_xView.m_bDrawPlaying = true;
    // With false as first argument the weapon goes through the animated draw. Tests that pass true
    // reach IDLING after a single Tick.
    ASSERT_TRUE(pxWeapon->Activate(false, 0));
    Tick(pxWeapon);
    EXPECT_EQ(m_xView.m_uDraws, 1u);
    // Three more frames show that the wait ends with the animation and not after a fixed number of
    // updates.
    for (int i = 0; i < 3; ++i)
    {
        Tick(pxWeapon);
    }
    EXPECT_EQ(pxWeapon->GetCurrentState(), I::ACTIVATING);
    EXPECT_EQ(Marker(*pxWeapon), HOLSTER);
    // Both flags are set together, and the alternative hand wins over the normal one.
    m_xView.m_uFlags = V::uFLAG_IN_HAND | V::uFLAG_ALTERNATIVE_HAND;
    Tick(pxWeapon);
    EXPECT_EQ(pxWeapon->GetCurrentState(), I::ACTIVATING) << "in hand, but the draw still plays";
    EXPECT_EQ(Marker(*pxWeapon), ALT_HAND) << "the animation asks for the alternative hand";
    m_xView.m_uFlags = 0;
    m_xView.m_bDrawPlaying = false;
    Tick(pxWeapon);
    EXPECT_EQ(pxWeapon->GetCurrentState(), I::IDLING);
    EXPECT_EQ(Marker(*pxWeapon), HAND) << "the end of the draw puts it in the hand";
    // BEGIN_IDLING comes and goes within one Tick, so GetCurrentState never shows it between
    // Ticks; only the recorded list proves that it was entered.
    EXPECT_EQ(pxWeapon->m_auStates, (std::vector<u32>{I::ACTIVATING, I::BEGIN_IDLING, I::IDLING}));

    // Put away: END_IDLING starts the put-away animation, DEACTIVATING waits for it.
    pxWeapon->m_auStates.clear();
    m_xView.m_bPutAwayActive = true;
    ASSERT_TRUE(pxWeapon->Deactivate(false, 0));
    Tick(pxWeapon);
    EXPECT_EQ(m_xView.m_auPutAways.size(), 1u);
    Tick(pxWeapon);
    Tick(pxWeapon);
    EXPECT_EQ(pxWeapon->GetCurrentState(), I::DEACTIVATING);
    EXPECT_EQ(Marker(*pxWeapon), HAND);
    m_xView.m_uFlags = V::uFLAG_HOLSTERED;
    Tick(pxWeapon);
    EXPECT_EQ(pxWeapon->GetCurrentState(), I::DEACTIVATING);
    EXPECT_EQ(Marker(*pxWeapon), HOLSTER) << "the holstered event moves the model at once";
    // This replaces the holstered flag, while m_bPutAwayActive stays true. The finished event
    // alone is thus enough to end DEACTIVATING.
    m_xView.m_uFlags = V::uFLAG_FINISHED;
    Tick(pxWeapon);
    EXPECT_EQ(pxWeapon->GetCurrentState(), I::INACTIVE);
    EXPECT_EQ(pxWeapon->m_auStates, (std::vector<u32>{I::END_IDLING, I::DEACTIVATING, I::INACTIVE}));
}

TEST_F(TalmorWeaponItemTest, WithoutABodyOrForATurretDrawAndPutAwayEndAFrameAfterTheyStart)
{
    struct Case
    {
        const char* szName;
        bool bTurret;
    } axCases[] = {{"an owner without a body", false}, {"a turret, whatever its body reports", true}};
    // Raised before each use, so the two owners get 4301 and 4302 and never share a GUID.
    u32 uGuid = INVENTORYITEM_WEAPON_OWNER;
    for (const Case& x : axCases)
    {
        Owner xOwner(true, ++uGuid);
        xOwner.pxObject->m_bTurret = x.bTurret;
        // For the turret the view reports a draw and a put-away that never end. Reaching IDLING
        // and INACTIVE anyway shows that m_bTurret overrides the view; in the other case all three
        // fields are false.
        m_xView.m_bBody = x.bTurret;
        m_xView.m_bDrawPlaying = x.bTurret;
        m_xView.m_bPutAwayActive = x.bTurret;
        TestWeapon* pxWeapon = xOwner.NewWeapon(true);
        ASSERT_TRUE(pxWeapon->Activate(false, 0));
        Tick(pxWeapon);
        EXPECT_EQ(pxWeapon->GetCurrentState(), I::ACTIVATING) << x.szName;
        Tick(pxWeapon);
        EXPECT_EQ(pxWeapon->GetCurrentState(), I::IDLING) << x.szName;
        EXPECT_EQ(Marker(*pxWeapon), HAND) << x.szName;
        ASSERT_TRUE(pxWeapon->Deactivate(false, 0));
        Tick(pxWeapon);
        Tick(pxWeapon);
        EXPECT_EQ(pxWeapon->GetCurrentState(), I::INACTIVE) << x.szName;
        EXPECT_EQ(Marker(*pxWeapon), HOLSTER) << x.szName;
    }
}

TEST_F(TalmorWeaponItemTest, AnOwnerThatDeclinesSkipsTheAnimatedStates)
{
    Owner xOwner;
    m_xView.m_bAcceptDraw = false;
    m_xView.m_bAcceptPutAway = false;
    TestWeapon* pxWeapon = xOwner.NewWeapon(true);
    ASSERT_TRUE(pxWeapon->Activate(false, 0));
    // One Tick is enough here, where an accepted draw would still be in ACTIVATING.
    Tick(pxWeapon);
    EXPECT_EQ(pxWeapon->GetCurrentState(), I::IDLING);
    EXPECT_EQ(pxWeapon->GetPreviousState(), I::INACTIVE) << "ACTIVATING was never taken";
    ASSERT_TRUE(pxWeapon->Deactivate(false, 0));
    Tick(pxWeapon);
    EXPECT_EQ(pxWeapon->GetCurrentState(), I::INACTIVE);
    EXPECT_EQ(pxWeapon->GetPreviousState(), I::IDLING) << "END_IDLING was never taken";
    // The put-away was still requested once; declining it is the view's answer to that request.
    EXPECT_EQ(m_xView.m_auPutAways.size(), 1u);
}

TEST_F(TalmorWeaponItemTest, ServerCopyWaitsForItsClientTwinOnThisMachine)
{
    Owner xOwner(false);
    TestWeapon* pxServer = xOwner.NewWeapon(false);
    ASSERT_TRUE(pxServer->Activate(true, 0));
    Tick(pxServer);
    ASSERT_EQ(pxServer->GetCurrentState(), I::IDLING);
    EXPECT_EQ(pxServer->GetCorrespondingClientItem(), nullptr);

    // No twin: BEGIN_USING holds, however long.
    ASSERT_TRUE(pxServer->BeginUsing(2, 0));
    // Several frames rule out a time limit after which the server copy would go on alone.
    for (int i = 0; i < 4; ++i)
        Tick(pxServer);
    EXPECT_EQ(pxServer->GetCurrentState(), I::BEGIN_USING);

    // A twin heading for USING holds it too; a twin using lets it through.
    TestWeapon* pxClient = xOwner.NewWeapon(true);
    // The twin is made after the server copy began to wait, so the lookup has to find it afresh
    // and cannot rely on an earlier null result.
    EXPECT_EQ(pxServer->GetCorrespondingClientItem(), pxClient);
    ASSERT_TRUE(pxClient->Activate(true, 0));
    Tick(pxClient);
    ASSERT_TRUE(pxClient->BeginUsing(2, 0));
    Tick(pxServer);
    EXPECT_EQ(pxServer->GetCurrentState(), I::BEGIN_USING);
    // Only now does the twin reach USING. The server copy follows on its own next Tick, not in the
    // same step.
    Tick(pxClient);
    ASSERT_TRUE(pxClient->IsUsing(true));
    Tick(pxServer);
    EXPECT_EQ(pxServer->GetCurrentState(), I::USING);

    // The twin of a client copy is only asked of a server copy.
    Kelto_TestAssertCapture xCapture;
    // The capture is opened just before this call, so the text it finds comes from this misuse,
    // which yields null as well as an assert.
    EXPECT_EQ(pxClient->GetCorrespondingClientItem(), nullptr);
    EXPECT_TRUE(xCapture.Has("trying to get the corresponding client weapon from a non-server weapon"));
}

TEST_F(TalmorWeaponItemTest, MasterClientCopyInUseIdlesWithTransitionFourWhenItsOwnerDies)
{
    Owner xOwner;
    TestWeapon* pxWeapon = xOwner.NewWeapon(true);
    ASSERT_TRUE(pxWeapon->Activate(true, 0));
    Tick(pxWeapon);
    ASSERT_TRUE(pxWeapon->BeginUsing(2, 0));
    Tick(pxWeapon);
    ASSERT_EQ(pxWeapon->GetCurrentState(), I::USING);
    // A further frame with a living owner is the control: without it, the use might have ended by
    // itself and not through the death.
    Tick(pxWeapon);
    EXPECT_EQ(pxWeapon->GetCurrentState(), I::USING) << "alive: the use goes on";

    xOwner.pxObject->SetHealth(0.0f, 1.0f);
    Tick(pxWeapon);
    EXPECT_EQ(pxWeapon->GetTransitionType(), (u32)I::TRANSITION_OWNER_DIED);
    // Checks only that the weapon counts as idling and has left USING, without fixing which idle
    // state one Tick reaches.
    EXPECT_TRUE(pxWeapon->IsIdling(false));
    EXPECT_NE(pxWeapon->GetCurrentState(), I::USING);
}

TEST_F(TalmorWeaponItemTest, WithoutAttachPointsTheModelIsHiddenNotMoved)
{
    Owner xOwner;
    TestWeapon* pxWeapon = xOwner.NewWeapon(true, HIDDEN_WEAPON);
    ASSERT_TRUE(pxWeapon->HasAttachment());
    EXPECT_FALSE(pxWeapon->UsesAttachPoints());
    // The marker reads HAND in every state of this weapon, so only Shown tells drawn from put
    // away.
    EXPECT_EQ(Marker(*pxWeapon), HAND);
    EXPECT_FALSE(Shown(xOwner, *pxWeapon));
    EXPECT_FALSE(pxWeapon->IsHolstered()) << "a hidden model is not at the holster";

    ASSERT_TRUE(pxWeapon->Activate(false, 0));
    Tick(pxWeapon);
    Tick(pxWeapon);
    ASSERT_EQ(pxWeapon->GetCurrentState(), I::IDLING);
    EXPECT_TRUE(Shown(xOwner, *pxWeapon));
    EXPECT_EQ(Marker(*pxWeapon), HAND);

    ASSERT_TRUE(pxWeapon->Deactivate(false, 0));
    Tick(pxWeapon);
    Tick(pxWeapon);
    ASSERT_EQ(pxWeapon->GetCurrentState(), I::INACTIVE);
    EXPECT_FALSE(Shown(xOwner, *pxWeapon));
    EXPECT_EQ(Marker(*pxWeapon), HAND);
}

TEST_F(TalmorWeaponItemTest, ZoomStepsAndRatesAndASingleLevelAlwaysReadsFull)
{
    Owner xOwner;
    TestWeapon* pxWeapon = xOwner.NewWeapon(true);
    // With a single level neither a rate nor a step changes anything: both return false and the
    // level stays 1.
    pxWeapon->SetZoomLevelCount(1);
    EXPECT_FALSE(pxWeapon->ChangeZoom(-5.0f));
    EXPECT_EQ(pxWeapon->GetZoomLevel(), 1.0f);
    EXPECT_FALSE(pxWeapon->StepZoom(false, true));
    EXPECT_EQ(pxWeapon->GetZoomLevel(), 1.0f);

    // The blueprint gave no zoom step (0): in goes straight to full, out straight to none.
    pxWeapon->SetZoomLevelCount(10);
    // The result tells whether the level changed: from 1 to 0 gives true, and repeating the step
    // at 0 gives false.
    EXPECT_TRUE(pxWeapon->StepZoom(false, true));
    EXPECT_EQ(pxWeapon->GetZoomLevel(), 0.0f);
    EXPECT_FALSE(pxWeapon->StepZoom(false, true));
    EXPECT_TRUE(pxWeapon->StepZoom(true, false));
    EXPECT_EQ(pxWeapon->GetZoomLevel(), 1.0f);
    EXPECT_FALSE(pxWeapon->StepZoom(true, false));
    Frame(0.1);
    // ChangeZoom scales its rate by the game frame time, so the expected value uses the measured
    // time. With a frame of 0.1, a rate of -1 takes the level from 1 to 0.9.
    const f32 fFrame = Kelto_Timers::GetGameFrameTime();
    ASSERT_GT(fFrame, 0.0f);
    EXPECT_TRUE(pxWeapon->ChangeZoom(-1.0f));
    EXPECT_FLOAT_EQ(pxWeapon->GetZoomLevel(), 1.0f - fFrame);
    // A rate of -10 over 0.1 would take off 1.0 from 0.9; the level stops at 0 instead of going
    // negative.
    EXPECT_TRUE(pxWeapon->ChangeZoom(-10.0f));
    EXPECT_EQ(pxWeapon->GetZoomLevel(), 0.0f);
    EXPECT_FALSE(pxWeapon->ChangeZoom(-10.0f));
}

TEST_F(TalmorWeaponItemTest, OnlyUsageOneMayRestartAWeaponInUse)
{
    Owner xOwner;
    TestWeapon* pxWeapon = xOwner.NewWeapon(true);
    EXPECT_TRUE(pxWeapon->CanBeginUsing(2, 0));
    ASSERT_TRUE(pxWeapon->Activate(true, 0));
    Tick(pxWeapon);
    ASSERT_TRUE(pxWeapon->BeginUsing(2, 0));
    Tick(pxWeapon);
    ASSERT_TRUE(pxWeapon->IsUsing(false));
    EXPECT_TRUE(pxWeapon->CanBeginUsing(1, 0));
    EXPECT_FALSE(pxWeapon->CanBeginUsing(2, 0));
    EXPECT_FALSE(pxWeapon->CanBeginUsing(3, 0));
    // The actor's move forbids item use: not even usage 1.
    xOwner.pxObject->m_bItemUse = false;
    EXPECT_FALSE(pxWeapon->CanBeginUsing(1, 0));
}

// A thrown grenade stows its thrower's weapon and, thrown at once, draws it again before the
// weapon has left idle: the weapon goes back to idling and fires again, whether updated or skipped.
TEST_F(TalmorWeaponItemTest, ADrawBeforeThePutAwayHasLeftIdleReturnsTheWeaponToIdlingAndUse)
{
    u32 uGuid = INVENTORYITEM_WEAPON_OWNER;
    for (const bool bSkip : {false, true})
    {
        SCOPED_TRACE(bSkip ? "skipped" : "updated");
        Owner xOwner(true, ++uGuid);
        TestWeapon* pxWeapon = xOwner.NewWeapon(true);
        ASSERT_TRUE(pxWeapon->Activate(true, 0));
        Tick(pxWeapon);
        ASSERT_EQ(pxWeapon->GetCurrentState(), I::IDLING);
        // Remembers the marker before the requests, to prove that the model ends where it was.
        const u32 uShownAt = Marker(*pxWeapon);
        Kelto_TestAssertCapture xAsserts;
        pxWeapon->m_auStates.clear();
        ASSERT_TRUE(pxWeapon->Deactivate(false, 0));
        // No Tick may come between the two calls: the draw has to arrive while the weapon is still
        // in IDLING with the put-away pending.
        ASSERT_TRUE(pxWeapon->Activate(false, 0));
        EXPECT_EQ(pxWeapon->GetDestinationState(), I::IDLING);
        for (int i = 0; i < 4; ++i)
        {
            Frame(1.0 / 60.0);
            // Tick cannot be used here because it always calls Update, and one pass needs Skip.
            bSkip ? pxWeapon->Skip() : pxWeapon->Update();
        }
        EXPECT_EQ(pxWeapon->GetCurrentState(), I::IDLING);
        // DEACTIVATING is absent: the weapon leaves idle, finds its destination is idling again
        // and turns back.
        EXPECT_EQ(pxWeapon->m_auStates, (std::vector<u32>{I::END_IDLING, I::BEGIN_IDLING, I::IDLING}));
        EXPECT_EQ(Marker(*pxWeapon), uShownAt) << "never put away";
        EXPECT_EQ(xAsserts.Count(), 0u) << xAsserts.Text();
        ASSERT_TRUE(pxWeapon->BeginUsing(2, 0));
        Tick(pxWeapon);
        EXPECT_EQ(pxWeapon->GetCurrentState(), I::USING) << "the weapon fires again";
    }
}
