/*
 * Checks how a server actor's health changes over time, through regeneration, healing and a boost
 * that wears off, and then other upkeep: dropping a weapon, the one-off player message, the swept
 * box and the tree of actors. Time passes only as a test calls an update with a frame step, often
 * through Run, so results can differ by one step's change. What the actor finds around it is set
 * in m_xWorld, and the pickups it asks for are read back from there. Match state and the actor
 * tree are static and outlive a single actor.
 */
#include "tests/project/talmor/game/independent/entity/physicalobject/actor/talmor_serveractor_test_support.h"

#include <algorithm>
#include <memory>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/network/kelto_player.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_group.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_item.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_system.h"
#include "project/talmor/game/independent/multiplayer/talmor_multiplayer_game.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "support/kelto_test_asserts.h"

using namespace serveractor_test;

namespace
{
typedef Talmor_ServerEntity_Actor A;

// Two different hashes, so the drop test can tell that a pickup is made from the item's hash
// parameter and not from the item's own hash.
const u32 ITEM = 0x51A700A8;
const u32 PICKUP_BLUEPRINT = 0x51A700A9;

class HealthPlainItem : public Talmor_Inventory_Item
{
public:
    HealthPlainItem(Talmor_Inventory_Group* pxGroup, u32 uHash) : Talmor_Inventory_Item(CLASS_HEALTH, pxGroup, uHash) {}
    void UpdateClientState() override {}
    void UpdateServerState() override {}
};

// This machine's player, to whom messages for GUID 3 from its own GUID lead.
class LocalPlayer : public Kelto_Player
{
public:
    // Kelto_Entity is a virtual base, so this most derived class has to construct it itself, ahead
    // of Kelto_Player.
    explicit LocalPlayer(u32 uGuid)
        : Kelto_Entity(KeltoEntityClass_TimeTrigger, uGuid), Kelto_Player(KeltoEntityClass_TimeTrigger, uGuid, false)
    {
    }
    // Shut down here, while the object is still a whole LocalPlayer; in a base destructor its own
    // members would already be gone.
    ~LocalPlayer() override { PreDestructionShutdown(); }
    bool HandleMessage(Kelto_Message* pxMessage) override
    {
        m_ausSeen.push_back(pxMessage->GetID());
        return true;
    }
    std::vector<u16> m_ausSeen;
};

class ServerActorHealthTest : public ServerActorFixture
{
protected:
    // A weapons group holding one item whose pickup is PICKUP_BLUEPRINT.
    void GiveItem(Talmor_ServerEntity_Actor* pxActor)
    {
        Talmor_Inventory_Group* pxGroup =
            new Talmor_Inventory_Group(pxActor->GetInventory(), Talmor_Inventory_System::uGROUP_WEAPON,
                                      Talmor_Inventory_Group::KIND_GENERAL);
        // The item joins its group as it is made.
        HealthPlainItem* pxItem = new HealthPlainItem(pxGroup, ITEM);
        pxItem->SetHashParameter(PICKUP_BLUEPRINT);
        ASSERT_EQ(pxGroup->GetItem(ITEM), pxItem);
    }
};

TEST_F(ServerActorHealthTest, RegenerationWaitsFiveSecondsAfterTheLastDamageThenHealsOneASecond)
{
    Talmor_ServerEntity_Actor* pxActor = Make(ACTOR, PLAYER_INFO);
    pxActor->ApplyBlueprint(nullptr);
    pxActor->SetHealth(50.0f);
    pxActor->UpdateHealthRegeneration(0.1f);
    Run(3.0f, 0.1f, [&](f32 f) { pxActor->UpdateHealthRegeneration(f); });
    // A lower health counts as new damage and starts the wait again. Had the first wait run on, 3
    // + 4.9 seconds would be past five and health would have risen above 40 by the check below.
    pxActor->SetHealth(40.0f);
    Run(4.9f, 0.1f, [&](f32 f) { pxActor->UpdateHealthRegeneration(f); });
    EXPECT_FLOAT_EQ(pxActor->GetHealth(), 40.0f);
    // Now 7.1 seconds after the drop: 5 are waited out and about 2.1 heal at one a second, so 40
    // becomes roughly 42. The tolerance takes in a frame more or less.
    Run(2.2f, 0.1f, [&](f32 f) { pxActor->UpdateHealthRegeneration(f); });
    EXPECT_NEAR(pxActor->GetHealth(), 42.0f, 0.15f);
    Run(100.0f, 0.5f, [&](f32 f) { pxActor->UpdateHealthRegeneration(f); });
    EXPECT_FLOAT_EQ(pxActor->GetHealth(), 100.0f);
}

TEST_F(ServerActorHealthTest, HealOverTimeAndBoostRestoreByTheirRules)
{
    struct Case
    {
        const char* szName;
        // 0 heals a little each frame until the duration is over; 1 gives the amount at once and
        // then drains it.
        u32 uMode;
        f32 fAmount;
        f32 fDuration;
        f32 fStart;
        // Health after 0.1 s, after 1.1 s, and whether it still runs then; health at the end, within a
        // frame's step (the duration ends on a sum of frame times).
        f32 fAfterFirst;
        f32 fAfterSecond;
        bool bRunning;
        f32 fEnd;
        // Follows one frame's change: 10 a second is 1 per 0.1 s frame, while 3 a second is 0.3,
        // so the boost rows name the middle of a step and allow half of one.
        f32 fEndTolerance;
    };
    // Rates are amount over duration. Row one: 50 / 5 is 10 a second, so 20 becomes 21, then 31.
    // Row three: 50 jumps to 80, then loses 30 / 10 = 3 a second, giving 77. Row four: 90 + 30 is
    // cut to 100, and the drain ends once it passes 90: 34 steps of 0.3 leave 89.8.
    const Case axCases[] = {
        {"heal 50 over 5 s", 0, 50.0f, 5.0f, 20.0f, 21.0f, 31.0f, true, 70.0f, 1.01f},
        {"heal stops at the maximum", 0, 50.0f, 5.0f, 95.0f, 96.0f, 100.0f, false, 100.0f, 0.0f},
        {"boost 30 over 10 s", 1, 30.0f, 10.0f, 50.0f, 80.0f, 77.0f, true, 50.15f, 0.16f},
        {"boost drains to below where it started", 1, 30.0f, 10.0f, 90.0f, 100.0f, 97.0f, true, 89.85f, 0.16f},
    };
    Talmor_ServerEntity_Actor* pxActor = Make(ACTOR, PLAYER_INFO);
    pxActor->ApplyBlueprint(nullptr);
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        pxActor->SetHealth(x.fStart);
        pxActor->StartRestoreHealth(x.uMode, x.fAmount, x.fDuration);
        ASSERT_TRUE(pxActor->IsRestoringHealth());
        pxActor->UpdateRestoreHealth(0.1f);
        EXPECT_NEAR(pxActor->GetHealth(), x.fAfterFirst, 1e-3f);
        Run(1.0f, 0.1f, [&](f32 f) { pxActor->UpdateRestoreHealth(f); });
        EXPECT_NEAR(pxActor->GetHealth(), x.fAfterSecond, 1e-3f);
        EXPECT_EQ(pxActor->IsRestoringHealth(), x.bRunning);
        Run(20.0f, 0.1f, [&](f32 f) { pxActor->UpdateRestoreHealth(f); });
        EXPECT_NEAR(pxActor->GetHealth(), x.fEnd, x.fEndTolerance + 1e-3f);
        EXPECT_FALSE(pxActor->IsRestoringHealth());
    }

    // The dead restore nothing, and values that are not numbers start nothing.
    pxActor->StartRestoreHealth(0, std::nanf(""), 5.0f);
    // The actor is alive with close to 90 health here, so it is the NaN amount that is refused.
    EXPECT_FALSE(pxActor->IsRestoringHealth());
    pxActor->SetHealth(0.0f);
    pxActor->StartRestoreHealth(0, 50.0f, 5.0f);
    EXPECT_FALSE(pxActor->IsRestoringHealth());
}

TEST_F(ServerActorHealthTest, ABoostThatWearsOffPastTheLastHealthKillsThroughTheDeathPathUntilTheLevelHasEnded)
{
    // 5 health boosted by 1000 over 1 s: capped at 100, then 100 drained per 0.1 s frame.
    Talmor_ServerEntity_Actor* pxActor = Make(ACTOR, PLAYER_INFO);
    pxActor->ApplyBlueprint(nullptr);
    pxActor->SetPosition(Kelto_Vector_3(7.0f, 0.0f, 3.0f));
    pxActor->SetHealth(5.0f);
    ASSERT_FALSE(pxActor->IsFollowingBody());
    pxActor->StartRestoreHealth(1, 1000.0f, 1.0f);
    pxActor->UpdateRestoreHealth(0.1f);
    // The first update gives the boost and drains nothing yet; the drain starts with the second.
    ASSERT_FLOAT_EQ(pxActor->GetHealth(), 100.0f);
    pxActor->UpdateRestoreHealth(0.1f);
    EXPECT_TRUE(pxActor->IsDead());
    EXPECT_FALSE(pxActor->IsRestoringHealth());
    // The actor's own death step ran: it keeps where it died and follows its body.
    EXPECT_TRUE(pxActor->IsFollowingBody());
    EXPECT_EQ(pxActor->GetSavedPosition(), Kelto_Vector_3(7.0f, 0.0f, 3.0f));

    // Once the level has ended the same boost kills nobody: it ends with the health it left.
    Talmor_ServerEntity_Actor* pxLater = Make(ACTOR + 1, PLAYER_INFO);
    pxLater->ApplyBlueprint(nullptr);
    pxLater->SetHealth(5.0f);
    pxLater->StartRestoreHealth(1, 1000.0f, 1.0f);
    pxLater->UpdateRestoreHealth(0.1f);
    Talmor_Multiplayer_Game::Initialise();
    // Set between the two updates, so the boost has already been given and it is the draining
    // update that meets the ended match.
    Talmor_Multiplayer_Game::SetMatchEnding();
    pxLater->UpdateRestoreHealth(0.1f);
    // The results are read while the match is still ending; Initialise then resets that static
    // state for later tests.
    const bool bDead = pxLater->IsDead();
    const f32 fHealth = pxLater->GetHealth();
    const bool bRestoring = pxLater->IsRestoringHealth();
    Talmor_Multiplayer_Game::Initialise();
    EXPECT_FALSE(bDead);
    EXPECT_FLOAT_EQ(fHealth, 100.0f);
    EXPECT_FALSE(bRestoring);
}

TEST_F(ServerActorHealthTest, AWeaponDroppedWithoutItsMarkerFallsBelowTheBodyAndMovesAwayForwards)
{
    Talmor_ServerEntity_Actor* pxActor = Make();
    GiveItem(pxActor);
    // Facing +x.
    Kelto_Matrix_3x3 xFacing;
    xFacing.SetColumns(Kelto_Vector_3(0.0f, 0.0f, -1.0f), Kelto_Vector_3(0.0f, 1.0f, 0.0f), Kelto_Vector_3(1.0f, 0.0f, 0.0f));
    pxActor->Teleport(Kelto_Vector_3(5.0f, 0.0f, 2.0f), xFacing, false);

    pxActor->DropWeapon(ITEM, false, 0);
    ASSERT_EQ(m_xWorld.m_axPickups.size(), 1u);
    const Talmor_ServerActor_PickupRequest& x = m_xWorld.m_axPickups[0];
    EXPECT_GE(x.m_uGuid, static_cast<u32>(KELTO_GUID_GAMECREATEDENTITY_START));
    EXPECT_EQ(x.m_xPosition, Kelto_Vector_3(5.0f, -1.0f, 2.0f));
    EXPECT_EQ(x.m_xVelocity, Kelto_Vector_3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(x.m_xSpin, Kelto_Vector_3(-0.0f, 0.0f, 2.0f));
    EXPECT_EQ(x.m_uBlueprintHash, PICKUP_BLUEPRINT);
    EXPECT_EQ(x.m_iRounds, -1);
    EXPECT_TRUE(m_xWorld.m_auReleased.empty());

    // From a marker beside the body it moves away from the body.
    m_xWorld.m_bMarker = true;
    // From the body at (5, 0, 2) to the marker is (0, -1, -2). Without the height and at length 1
    // that is (0, 0, -1), the velocity expected below; the facing along +x plays no part.
    m_xWorld.m_xMarkerPosition = Kelto_Vector_3(5.0f, -1.0f, 0.0f);
    pxActor->DropWeapon(ITEM, false, 1);
    ASSERT_EQ(m_xWorld.m_axPickups.size(), 2u);
    EXPECT_EQ(m_xWorld.m_axPickups[1].m_xVelocity, Kelto_Vector_3(0.0f, 0.0f, -1.0f));
    EXPECT_EQ(m_xWorld.m_axPickups[1].m_xPosition, m_xWorld.m_xMarkerPosition);

    // A dead actor lets go of the model; an unknown item drops nothing.
    pxActor->SetHealth(0.0f);
    // The third drop of the same ITEM, so these drops do not take it out of the group. Death adds
    // the release but still makes a pickup, the third one counted below.
    pxActor->DropWeapon(ITEM, false, 1);
    EXPECT_EQ(m_xWorld.m_auReleased.size(), 1u);
    pxActor->DropWeapon(ITEM + 1, false, 0);
    EXPECT_EQ(m_xWorld.m_axPickups.size(), 3u);
}

TEST_F(ServerActorHealthTest, PlayerInitialiseGoesOnceAndNeverWithoutAPlayer)
{
    // A server with this machine's player 1000.
    Kelto_Network::Shutdown();
    ASSERT_TRUE(StartServer(false, 1));
    std::unique_ptr<LocalPlayer> pxPlayer(new LocalPlayer(1000));
    auto Sent = [&]() { return std::count(pxPlayer->m_ausSeen.begin(), pxPlayer->m_ausSeen.end(), TALMOR_MSGID_PLAYERINITIALISE); };
    Talmor_ServerEntity_Actor* pxActor = Make();
    {
        Kelto_TestAssertCapture xCapture;
        // The attempt without a player must not use up the single send: it raises the assertion
        // and leaves the actor unmarked, so BecomePlayer can still send.
        pxActor->SendPlayerInitialise();
        EXPECT_TRUE(xCapture.Has("Atempting to send player initilaise message without setting player guid."));
    }
    EXPECT_EQ(Sent(), 0);
    EXPECT_FALSE(pxActor->IsPlayerInitialised());

    // Becoming a player sends it; nothing sends it again.
    pxActor->BecomePlayer(1000);
    EXPECT_TRUE(pxActor->IsPlayerInitialised());
    pxActor->SendPlayerInitialise();
    // Turning into an AI and back does not clear the initialised mark, so the second BecomePlayer
    // sends nothing and the count stays at 1.
    pxActor->BecomeAI(999);
    pxActor->BecomePlayer(1000);
    EXPECT_EQ(Sent(), 1);
}

TEST_F(ServerActorHealthTest, TheSweptBoxOfAStillActorIsItsBodyDeepAndAMovingOneLeadsAhead)
{
    Talmor_ServerEntity_Actor* pxActor = Make();
    // A player's actor, whose body its client twin holds.
    pxActor->SetPhysicsObject(nullptr);
    m_xWorld.m_bBody = true;
    pxActor->Teleport(Kelto_Vector_3(0.0f, 0.0f, 10.0f), Kelto_Maths::IdentityMatrix3x3, false);
    pxActor->UpdateSweptBox();
    EXPECT_EQ(pxActor->GetSweptStart(), Kelto_Vector_3(0.0f, 0.0f, 9.75f));
    EXPECT_EQ(pxActor->GetSweptEnd(), Kelto_Vector_3(0.0f, 0.0f, 10.25f));
    EXPECT_EQ(pxActor->GetSweptLengthValue(), 0.0f);
    EXPECT_FLOAT_EQ(pxActor->GetSweptBox().GetHalfExtentZ(), 0.25f);
    EXPECT_FLOAT_EQ(pxActor->GetSweptBox().GetHalfExtentX(), 0.36f);

    m_xWorld.m_xBodyVelocity = Kelto_Vector_3(0.0f, 0.0f, 2.0f);
    pxActor->UpdateSweptBox();
    EXPECT_EQ(pxActor->GetSweptStart(), Kelto_Vector_3(0.0f, 0.0f, 9.75f));
    // The start stays at the back of the body while the end moves on by 3 for a velocity of 2,
    // from 10.25 to 13.25. Half of that 3.5 long box is the 1.75 checked below.
    EXPECT_EQ(pxActor->GetSweptEnd(), Kelto_Vector_3(0.0f, 0.0f, 13.25f));
    EXPECT_FLOAT_EQ(pxActor->GetSweptLengthValue(), 10.5f * 10.5f);
    EXPECT_FLOAT_EQ(pxActor->GetSweptBox().GetHalfExtentZ(), 1.75f);
    Kelto_Bounding_Box xBounds;
    ASSERT_TRUE(pxActor->GetSweptBounds(xBounds));
    EXPECT_NEAR(xBounds.MinZ, 9.75f, 1e-4f);
    EXPECT_NEAR(xBounds.MaxZ, 13.25f, 1e-4f);
}

TEST_F(ServerActorHealthTest, TheActorTreeIsRefittedEachFrameAndRebuiltAfterAHundredRefits)
{
    m_xWorld.m_bBody = true;
    for (u32 u = 0; u < 3; ++u)
    {
        Talmor_ServerEntity_Actor* pxActor = Make(ACTOR + u);
        pxActor->Teleport(Kelto_Vector_3(f32(u) * 4.0f, 0.0f, 0.0f), Kelto_Maths::IdentityMatrix3x3, false);
        pxActor->UpdateSweptBox();
    }
    // A reference to the one shared tree, so the later calls to GetActorBVH show in it though
    // their result is dropped.
    Kelto_DynamicBVHOf<Talmor_ServerEntity_Actor>& rxTree = Talmor_ServerEntity_Actor::GetActorBVH();
    EXPECT_EQ(rxTree.GetNumLeaves(), 3u);
    EXPECT_EQ(rxTree.GetRefitsSinceRebuild(), 0u);
    // At most once a frame.
    Talmor_ServerEntity_Actor::GetActorBVH();
    EXPECT_EQ(rxTree.GetRefitsSinceRebuild(), 0u);
    for (u32 u = 1; u <= 100; ++u)
    {
        Platform_Update();
        Talmor_ServerEntity_Actor::GetActorBVH();
        ASSERT_EQ(rxTree.GetRefitsSinceRebuild(), u);
    }
    Platform_Update();
    Talmor_ServerEntity_Actor::GetActorBVH();
    EXPECT_EQ(rxTree.GetRefitsSinceRebuild(), 0u);

    // A new actor empties the tree, which is built again with it.
    Make(ACTOR + 10);
    // No Platform_Update is called before this: a changed set of actors is taken in without
    // waiting for the next frame.
    Talmor_ServerEntity_Actor::GetActorBVH();
    EXPECT_EQ(rxTree.GetNumLeaves(), 4u);
    EXPECT_FALSE(Talmor_ServerEntity_Actor::HasActorSetChanged());
}

TEST_F(ServerActorHealthTest, SmallOperations)
{
    Talmor_ServerEntity_Actor* pxActor = Make();
    pxActor->SetAnchor(OTHER);
    pxActor->ClearAnchorIf(OTHER + 1);
    EXPECT_EQ(pxActor->GetAnchorPointGuid(), OTHER);
    pxActor->ClearAnchorIf(OTHER);
    EXPECT_EQ(pxActor->GetAnchorPointGuid(), 999u);

    // Bit 14 is no control mode and bit 12 is: 0x5000 becomes 0x4000 after the clear, and what
    // remains does not count for HasControlMode.
    pxActor->SetControlModeFlags(0x4000u | (1u << 12));
    EXPECT_TRUE(pxActor->HasControlMode());
    pxActor->ClearControlModes();
    EXPECT_FALSE(pxActor->HasControlMode());
    EXPECT_EQ(pxActor->GetControlModeFlags(), 0x4000u);

    EXPECT_EQ(pxActor->GetBrainCreateValue(), -1);
    EXPECT_FALSE(pxActor->IsElite());
    EXPECT_FALSE(pxActor->GetSquadFlag());
    EXPECT_EQ(pxActor->GetSurfaceType(), 0u);

    pxActor->FirePhysicalObjectEventOnce();
    EXPECT_NE(pxActor->GetFlagsA() & A::FLAGA_EVENT_FIRED, 0u);

    // Nodes from the pool hold a list node of pointers (three words) each.
    void* pvFirst = Talmor_ServerEntity_Actor::AllocateActorListNode();
    void* pvSecond = Talmor_ServerEntity_Actor::AllocateActorListNode();
    ASSERT_NE(pvFirst, nullptr);
    ASSERT_NE(pvSecond, nullptr);
    // Three pointers are 24 bytes on a 64-bit build. The fills below write that full size to both
    // nodes and would overlap if they lay closer.
    EXPECT_GE(static_cast<size_t>(std::labs(static_cast<u8*>(pvSecond) - static_cast<u8*>(pvFirst))), 3 * sizeof(void*));
    std::memset(pvFirst, 0xAB, 3 * sizeof(void*));
    std::memset(pvSecond, 0xCD, 3 * sizeof(void*));
    Talmor_ServerEntity_Actor::FreeActorListNode(pvFirst);
    Talmor_ServerEntity_Actor::FreeActorListNode(pvSecond);

    // Light: four rows of colour, each channel's magnitudes summed and doubled.
    for (u32 uRow = 0; uRow < 4; ++uRow)
        m_xWorld.m_aafLight[uRow][0] = uRow == 0 ? -0.5f : 0.0f;
    // The one entry of -0.5 counts by its magnitude and doubled, so the first channel is 1.0. The
    // sample comes out at 0.3 of that, and the level at a third of the sample, 0.1.
    pxActor->SampleLightLevel(3);
    EXPECT_FLOAT_EQ(pxActor->GetLightSample(0), 0.3f);
    EXPECT_FLOAT_EQ(pxActor->GetLightLevel(), 0.1f);
}
} // namespace
