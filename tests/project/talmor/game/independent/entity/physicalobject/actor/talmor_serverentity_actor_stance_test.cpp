/*
 * Drives server actors through stance changes, near-miss ducking, incapacitation, revival and
 * bleeding out, mostly by calling the separate update methods in steps of 0.1 seconds. The
 * fixture's world records the proxies, handler stances, twin stances and moves an actor asks for,
 * and the tests clear those records before the step they want to count. ChangeStance is the common
 * point: ducking, incapacitation and a finished revive all show in the stance it manages. Time
 * passes only in the timers whose update a test calls, so running UpdateResuscitation alone leaves
 * the bleeding untouched, and the reverse. Timings are usually checked just before and just after
 * the limit, to leave room for rounding in the summed steps.
 */
#include "tests/project/talmor/game/independent/entity/physicalobject/actor/talmor_serveractor_test_support.h"

#include <algorithm>

#include "project/talmor/game/independent/inventory/talmor_inventory_group.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_item.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_system.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "support/kelto_test_asserts.h"

using namespace serveractor_test;

namespace
{
typedef Talmor_ServerEntity_Actor A;

class ServerActorStanceTest : public ServerActorFixture
{
};

// Identifies the rifle both when it is built and when the group is asked to make it current, so
// the two must agree.
const u32 STANCE_TEST_RIFLE = 0x51A700B1;

// A soldier's rifle as far as its use goes: put away, taken up, ready to fire.
class StanceTestRifle : public Talmor_Inventory_Item
{
public:
    // IDLING is the one state this class adds as valid; whatever else the item can do comes from
    // its base.
    StanceTestRifle(Talmor_Inventory_Group* pxGroup) : Talmor_Inventory_Item(CLASS_WEAPON, pxGroup, STANCE_TEST_RIFLE)
    {
        AddValidState(IDLING);
    }
    // Both updates do nothing, so the rifle's readiness changes only through the base class and
    // the inventory's update.
    void UpdateClientState() override {}
    void UpdateServerState() override {}
};

// Crouching and standing use a different proxy for a player and for an AI, while prone and
// incapacitated share one whoever is in control. Mode 2 goes with the player's two upright proxies
// and mode 0 with the rest.
TEST_F(ServerActorStanceTest, ProxySetFollowsStanceAndControl)
{
    struct Case
    {
        s32 iStance;
        bool bPlayer;
        u32 uDescriptor;
        u32 uMode;
    };
    const Case axCases[] = {
        {A::STANCE_CROUCHING, true, 0x49FB7D25, 2},     {A::STANCE_CROUCHING, false, 0x6908B903, 0},
        {A::STANCE_PRONE, true, 0xF159DCE1, 0},         {A::STANCE_PRONE, false, 0xF159DCE1, 0},
        {A::STANCE_STANDING, true, 0xD1FC336F, 2},      {A::STANCE_STANDING, false, 0x33E5E679, 0},
        {A::STANCE_INCAPACITATED, true, 0xF159DCE1, 0}, {A::STANCE_INCAPACITATED, false, 0xF159DCE1, 0},
    };
    // Raised for each actor made, so that no two in this test share a GUID.
    u32 uGuid = ACTOR;
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(testing::Message() << "stance " << x.iStance << (x.bPlayer ? " player" : " AI"));
        // Cleared before the actor is made, so the single entry demanded below also shows that
        // neither making it nor setting its initial stance asks for a proxy.
        m_xWorld.m_axProxies.clear();
        m_xWorld.m_aiHandlerStances.clear();
        Talmor_ServerEntity_Actor* pxActor = Make(uGuid++, x.bPlayer ? PLAYER_INFO : 999);
        ASSERT_NE(pxActor, nullptr);
        // Every case changes from a stance it is not already in.
        pxActor->SetInitialStance(x.iStance == A::STANCE_STANDING ? A::STANCE_CROUCHING : A::STANCE_STANDING);
        pxActor->ChangeStance(x.iStance);
        EXPECT_EQ(pxActor->GetStance(), x.iStance);
        ASSERT_EQ(m_xWorld.m_axProxies.size(), 1u);
        EXPECT_EQ(m_xWorld.m_axProxies[0].first, x.uDescriptor);
        EXPECT_EQ(m_xWorld.m_axProxies[0].second, x.uMode);
        ASSERT_EQ(m_xWorld.m_aiHandlerStances.size(), 1u);
        EXPECT_EQ(m_xWorld.m_aiHandlerStances[0], x.iStance);
    }

    // Without a physics handler the stance still changes.
    m_xWorld.m_bHandler = false;
    // With the handler gone, the empty list checked at the end means that the change to prone
    // asked for no proxy.
    m_xWorld.m_axProxies.clear();
    Talmor_ServerEntity_Actor* pxActor = Make(uGuid++);
    pxActor->ChangeStance(A::STANCE_PRONE);
    EXPECT_EQ(pxActor->GetStance(), A::STANCE_PRONE);
    EXPECT_TRUE(m_xWorld.m_axProxies.empty());
}

// Covers the two ways ChangeStance ends early: a value outside the range, which changes nothing,
// and the stance already held, which still ends a duck.
TEST_F(ServerActorStanceTest, StanceOutOfRangeIsRefusedAndTheSameStanceOnlyClearsDucking)
{
    Talmor_ServerEntity_Actor* pxActor = Make();
    {
        Kelto_TestAssertCapture xCapture;
        // The stances run from 0 to 3, so 4 is the first value to be refused. The capture is kept
        // in its own block so that it ends before the rest of the test.
        pxActor->ChangeStance(4);
        EXPECT_TRUE(xCapture.Has("Invalid stance to change to"));
    }
    EXPECT_EQ(pxActor->GetStance(), A::STANCE_STANDING);
    EXPECT_TRUE(m_xWorld.m_axProxies.empty());
    EXPECT_TRUE(m_xWorld.m_auMoves.empty());

    // A near miss while running ducks the actor.
    pxActor->SetMoveSpeed(2);
    pxActor->OnNearMiss();
    // 0.6 seconds is just past the delay between the near miss and the duck, so the actor has only
    // now gone down.
    Run(0.6f, 0.1f, [&](f32 f) { pxActor->UpdateNearMissDuck(f); });
    ASSERT_TRUE(pxActor->IsDucking());
    ASSERT_EQ(pxActor->GetStance(), A::STANCE_CROUCHING);
    // The duck was itself a stance change and left its own proxies and moves, so the counts are
    // compared with these and not with zero.
    const size_t uProxies = m_xWorld.m_axProxies.size();
    const size_t uMoves = m_xWorld.m_auMoves.size();

    pxActor->ChangeStance(A::STANCE_CROUCHING);
    EXPECT_FALSE(pxActor->IsDucking());
    EXPECT_EQ(m_xWorld.m_axProxies.size(), uProxies);
    EXPECT_EQ(m_xWorld.m_auMoves.size(), uMoves);
    // No longer ducking, it stays down when the duck would have ended.
    Run(8.0f, 0.1f, [&](f32 f) { pxActor->UpdateNearMissDuck(f); });
    EXPECT_EQ(pxActor->GetStance(), A::STANCE_CROUCHING);
}

// One actor goes through all four stances. It starts out standing, so that row comes last: as the
// first it would repeat the stance held, and no twin stance or move would be recorded.
TEST_F(ServerActorStanceTest, AnAIChangeTellsTheTwinAndPlaysItsMove)
{
    const std::pair<s32, u32> axCases[] = {
        {A::STANCE_CROUCHING, 10}, {A::STANCE_PRONE, 8}, {A::STANCE_INCAPACITATED, 18}, {A::STANCE_STANDING, 9}};
    Talmor_ServerEntity_Actor* pxActor = Make();
    for (const auto& x : axCases)
    {
        m_xWorld.m_aiTwinStances.clear();
        m_xWorld.m_auMoves.clear();
        pxActor->ChangeStance(x.first);
        ASSERT_EQ(m_xWorld.m_aiTwinStances.size(), 1u) << x.first;
        EXPECT_EQ(m_xWorld.m_aiTwinStances[0], x.first);
        ASSERT_EQ(m_xWorld.m_auMoves.size(), 1u) << x.first;
        EXPECT_EQ(m_xWorld.m_auMoves[0], x.second);
    }

    // Without animation the twin learns the stance but plays nothing.
    m_xWorld.m_aiTwinStances.clear();
    m_xWorld.m_auMoves.clear();
    // The third argument leaves out the animation. The loop ended with the actor standing, so
    // prone is a real change and the twin has something to learn.
    pxActor->ChangeStance(A::STANCE_PRONE, nullptr, true);
    EXPECT_EQ(m_xWorld.m_aiTwinStances.size(), 1u);
    EXPECT_TRUE(m_xWorld.m_auMoves.empty());

    // A mounted AI is reported but still plays its move.
    pxActor->SetMountedTurretGuid(OTHER);
    {
        Kelto_TestAssertCapture xCapture;
        // Another real change, from prone to standing. The report does not stop it: the one move
        // counted below is this one, since the list was cleared and the silent change added none.
        pxActor->ChangeStance(A::STANCE_STANDING);
        EXPECT_TRUE(xCapture.Has("AI Should not play stance change anim if mounted, unless incapacitated"));
    }
    EXPECT_EQ(m_xWorld.m_auMoves.size(), 1u);

    // A player's twin drives itself.
    Talmor_ServerEntity_Actor* pxPlayer = Make(OTHER, PLAYER_INFO);
    m_xWorld.m_aiTwinStances.clear();
    m_xWorld.m_auMoves.clear();
    // Both lists stay empty for a player, unlike the same change by the AI above, which filled
    // each with one entry.
    pxPlayer->ChangeStance(A::STANCE_CROUCHING);
    EXPECT_TRUE(m_xWorld.m_aiTwinStances.empty());
    EXPECT_TRUE(m_xWorld.m_auMoves.empty());
}

// Uses one AI for all its cases, so the order matters: the move speed set for the second case
// still holds when the actor is ducked again for the third.
TEST_F(ServerActorStanceTest, NearMissDucksOnlyARunningStandingAIAndAnotherChangeEndsTheDuck)
{
    Talmor_ServerEntity_Actor* pxActor = Make();
    // Standing still: no duck.
    pxActor->OnNearMiss();
    // Runs well past the delay, to show that the near miss was dropped at once and not kept
    // waiting.
    Run(1.0f, 0.1f, [&](f32 f) { pxActor->UpdateNearMissDuck(f); });
    EXPECT_EQ(pxActor->GetStance(), A::STANCE_STANDING);
    EXPECT_FALSE(pxActor->IsDucking());

    // Running: down after the delay, up again after the duration.
    pxActor->SetMoveSpeed(2);
    pxActor->OnNearMiss();
    // 0.4 seconds falls short of the delay and the next 0.2 go beyond it, so the change to
    // crouching must come in between.
    Run(0.4f, 0.1f, [&](f32 f) { pxActor->UpdateNearMissDuck(f); });
    EXPECT_EQ(pxActor->GetStance(), A::STANCE_STANDING);
    Run(0.2f, 0.1f, [&](f32 f) { pxActor->UpdateNearMissDuck(f); });
    EXPECT_EQ(pxActor->GetStance(), A::STANCE_CROUCHING);
    EXPECT_TRUE(pxActor->IsDucking());
    // The frame that ducks counts towards the duck.
    EXPECT_FLOAT_EQ(pxActor->GetDuckTimeLeft(), 7.4f);
    // 7.4 seconds were left, so 7.6 goes two steps past the end of the duck.
    Run(7.6f, 0.1f, [&](f32 f) { pxActor->UpdateNearMissDuck(f); });
    EXPECT_EQ(pxActor->GetStance(), A::STANCE_STANDING);
    EXPECT_FALSE(pxActor->IsDucking());

    // Ducked again, then sent prone: it stays prone.
    pxActor->OnNearMiss();
    Run(0.6f, 0.1f, [&](f32 f) { pxActor->UpdateNearMissDuck(f); });
    ASSERT_TRUE(pxActor->IsDucking());
    // A change to a different stance ends the duck, as a repeat of the same one does. Were the
    // timer left running, it would stand the actor up during the next 8 seconds.
    pxActor->ChangeStance(A::STANCE_PRONE);
    Run(8.0f, 0.1f, [&](f32 f) { pxActor->UpdateNearMissDuck(f); });
    EXPECT_EQ(pxActor->GetStance(), A::STANCE_PRONE);

    // Players never duck.
    Talmor_ServerEntity_Actor* pxPlayer = Make(OTHER, PLAYER_INFO);
    pxPlayer->SetMoveSpeed(2);
    pxPlayer->OnNearMiss();
    Run(1.0f, 0.1f, [&](f32 f) { pxPlayer->UpdateNearMissDuck(f); });
    EXPECT_EQ(pxPlayer->GetStance(), A::STANCE_STANDING);
}

// The full time is 10 seconds with a player as rescuer and 8 with an AI. The age of the message is
// taken off, held between 0 and 1: 0.4 old gives 9.6, 3.0 old counts as 1 and gives 9.0, and a
// time 2 seconds ahead counts as 0 and gives 10. A message time of 0 takes nothing off, however
// far NOW is from it.
TEST_F(ServerActorStanceTest, AStartMessageShortensTheReviveByItsAgeUpToASecond)
{
    struct Case
    {
        f32 fMessageTime;
        bool bRescuerIsAI;
        f32 fExpected;
    };
    const Case axCases[] = {
        {NOW - 0.4f, false, 9.6f}, {NOW - 3.0f, false, 9.0f}, {0.0f, false, 10.0f},
        {NOW - 0.4f, true, 7.6f},  {NOW + 2.0f, false, 10.0f},
    };
    Talmor_ServerEntity_Actor* pxActor = Make();
    pxActor->ApplyBlueprint(nullptr);
    for (const Case& x : axCases)
    {
        // Called again for each row with no abort between, so every start has to set the time left
        // afresh and not build on the row before.
        pxActor->StartResuscitation(OTHER, x.bRescuerIsAI, x.fMessageTime);
        EXPECT_NEAR(pxActor->GetReviveTimeLeft(), x.fExpected, 1e-4f) << x.fMessageTime;
        EXPECT_EQ(pxActor->GetReviverGuid(), OTHER);
        EXPECT_TRUE(pxActor->IsBeingResuscitated());
    }
    pxActor->AbortResuscitation();
    EXPECT_FALSE(pxActor->IsBeingResuscitated());
}

// A revive has two stages: the 10 seconds that end with the reviver being released, and one more
// second after which the player gets up. Protection holds while incapacitated and then for 2
// seconds after getting up.
TEST_F(ServerActorStanceTest, ARevivedPlayerGetsUpCrouchingAndIsImmuneForThePostReviveTime)
{
    Talmor_ServerEntity_Actor* pxActor = Make(ACTOR, PLAYER_INFO);
    pxActor->ApplyBlueprint(nullptr);
    // Listens under the revived actor's GUID, so it can count the message sent to that player.
    ListeningClient* pxClient = new ListeningClient(ACTOR);
    // Gives the reviver's GUID an entity behind it, which the completion message can be raised on
    // and whose presence keeps the revive going.
    TestServerEntity* pxRescuer = new TestServerEntity(TALMOR_ENTITYCLASS_ACTOR, OTHER);
    (void)pxRescuer;
    pxActor->SetHealth(0.1f);
    pxActor->GetDamageView()->Incapacitate(nullptr);
    ASSERT_TRUE(pxActor->IsIncapacitated());
    EXPECT_FLOAT_EQ(pxActor->GetBleedOutLeft(), 20.0f);
    EXPECT_TRUE(pxActor->IsImmuneToDamage());

    pxActor->StartResuscitation(OTHER, false, 0.0f);
    // Leaves out everything recorded while the player went down, so the count below covers the
    // revive alone.
    Events().clear();
    // Stops one step short of the 10 seconds. The reviver is still held, and the single update
    // after it completes the revive.
    Run(9.9f, 0.1f, [&](f32 f) { pxActor->UpdateResuscitation(f); });
    EXPECT_EQ(pxActor->GetReviverGuid(), OTHER);
    pxActor->UpdateResuscitation(0.1f);
    // The recorded form is the entity's GUID, the message number and the receiver, here the
    // reviver both times. It must occur exactly once, since a completion repeated in later frames
    // would be a fault.
    const std::string sComplete = "server-entity-" + std::to_string(OTHER) + " " +
                                  std::to_string(TALMOR_MSGID_RESUSCITATION_COMPLETE) + " to " + std::to_string(OTHER);
    EXPECT_EQ(std::count(Events().begin(), Events().end(), sComplete), 1);
    // The reviver is free as soon as the first stage ends, while the player still lies
    // incapacitated for the second that has just begun.
    EXPECT_EQ(pxActor->GetReviverGuid(), 999u);
    EXPECT_FLOAT_EQ(pxActor->GetPostReviveTimer(), 1.0f);
    EXPECT_TRUE(pxActor->IsIncapacitated());

    // Carries the player over that last second, when the stance, full health, message and
    // protection all arrive together.
    Run(1.0f, 0.1f, [&](f32 f) { pxActor->UpdateResuscitation(f); });
    EXPECT_EQ(pxActor->GetStance(), A::STANCE_CROUCHING);
    EXPECT_FLOAT_EQ(pxActor->GetHealth(), 100.0f);
    EXPECT_FLOAT_EQ(pxActor->GetLastForcedStateTime(), NOW);
    EXPECT_EQ(pxClient->Count(TALMOR_MSGID_RESUSCITATED), 1u);
    EXPECT_FLOAT_EQ(pxActor->GetInvulnerabilityLeft(), 2.0f);

    // Immune for the post-revive time, then not.
    Run(1.9f, 0.1f, [&](f32 f) { pxActor->UpdateInvulnerabilityAndBleedOut(f); });
    EXPECT_TRUE(pxActor->IsImmuneToDamage());
    // 1.9 and 0.2 seconds lie on either side of the 2 seconds. The time left must stop at exactly
    // 0 and not run below it.
    Run(0.2f, 0.1f, [&](f32 f) { pxActor->UpdateInvulnerabilityAndBleedOut(f); });
    EXPECT_FALSE(pxActor->IsImmuneToDamage());
    EXPECT_EQ(pxActor->GetInvulnerabilityLeft(), 0.0f);

    // AI actors are never immune.
    Talmor_ServerEntity_Actor* pxAI = Make(OTHER + 1);
    pxAI->GetDamageView()->Incapacitate(nullptr);
    // This AI is incapacitated as the player was, so the difference comes from who controls the
    // actor and not from its state.
    EXPECT_FALSE(pxAI->IsImmuneToDamage());
}

// A soldier felled by a killing blow, which puts its weapon away as a kill does, and revived by a
// mate comes back crouching with its weapon taken up again, and stands to fight when a duck
// would end (no tree stands it up).
TEST_F(ServerActorStanceTest, ARevivedSoldierTakesUpItsWeaponAndStandsWhenADuckWouldEnd)
{
    Talmor_ServerEntity_Actor* pxActor = Make();
    pxActor->ApplyBlueprint(nullptr);
    TestServerEntity* pxRescuer = new TestServerEntity(TALMOR_ENTITYCLASS_ACTOR, OTHER);
    (void)pxRescuer;
    // The order follows the dependencies: the group needs the actor's inventory, the rifle needs
    // the group, and the group can only make current an item it already holds.
    Talmor_Inventory_Group* pxGroup = new Talmor_Inventory_Group(
        pxActor->GetInventory(), Talmor_Inventory_System::uGROUP_WEAPON, Talmor_Inventory_Group::KIND_WEAPONS);
    StanceTestRifle* pxRifle = new StanceTestRifle(pxGroup);
    ASSERT_TRUE(pxGroup->SetCurrentItem(STANCE_TEST_RIFLE, true, false, false));
    // The inventory takes its items' changes of state in its update, each frame.
    pxActor->GetInventory()->Update();
    ASSERT_TRUE(pxRifle->IsReadyToUse());

    // Used for its effect on the weapon alone. The actor is then given 5 health and incapacitated,
    // so that it can be revived.
    pxActor->OnKilledBy(OTHER);
    pxActor->GetInventory()->Update();
    pxActor->SetHealth(5.0f);
    pxActor->GetDamageView()->Incapacitate(nullptr);
    ASSERT_TRUE(pxActor->IsIncapacitated());
    // Without this the later check that the rifle is ready would prove nothing, as it might never
    // have been put away.
    ASSERT_FALSE(pxRifle->IsReadyToUse());
    pxActor->StartResuscitation(OTHER, true, 0.0f);
    // The order decides what the test sees. The duck timer runs before the revive, so a duck begun
    // by the revive loses no time in that frame and is found at its full duration. The inventory
    // comes last, so a weapon taken up in a frame is ready by the end of it.
    const auto Frame = [&](f32 f) {
        pxActor->UpdateNearMissDuck(f);
        pxActor->UpdateResuscitation(f);
        pxActor->GetInventory()->Update();
    };
    // An AI's revive takes 8 seconds and one more to get up, about 90 frames. The limit of 200
    // only keeps a revive that fails to end from looping for ever.
    for (int i = 0; i < 200 && pxActor->GetStance() == A::STANCE_INCAPACITATED; ++i)
        Frame(0.1f);
    ASSERT_EQ(pxActor->GetStance(), A::STANCE_CROUCHING);
    EXPECT_FLOAT_EQ(pxActor->GetHealth(), 100.0f);
    EXPECT_FALSE(pxActor->IsRescueLocked());
    EXPECT_TRUE(pxRifle->IsReadyToUse()) << "its weapon is taken up again";
    EXPECT_TRUE(pxActor->IsDucking());
    // A near miss leaves 7.4 after its first frame, because there the duck begins inside the duck
    // update itself. Here it begins later in the frame, so nothing has been taken off yet.
    EXPECT_FLOAT_EQ(pxActor->GetDuckTimeLeft(), pxActor->GetDuckDuration());

    // The duck lasts between 7.4 and 7.6 seconds, so the soldier is still down after this run and
    // up after the next.
    Run(7.4f, 0.1f, Frame);
    EXPECT_EQ(pxActor->GetStance(), A::STANCE_CROUCHING);
    Run(0.2f, 0.1f, Frame);
    EXPECT_EQ(pxActor->GetStance(), A::STANCE_STANDING);
    EXPECT_FALSE(pxActor->IsDucking());
    EXPECT_TRUE(pxRifle->IsReadyToUse());
}

// Follows one timer from its 20 seconds: 5 pass and leave 15, 3 under revival take nothing, and 2
// after the abort leave 13.
TEST_F(ServerActorStanceTest, BleedOutPausesWhileRevivedThenResumesToDeath)
{
    Talmor_ServerEntity_Actor* pxActor = Make(ACTOR, PLAYER_INFO);
    pxActor->ApplyBlueprint(nullptr);
    pxActor->SetHealth(0.1f);
    pxActor->GetDamageView()->Incapacitate(nullptr);
    Run(5.0f, 0.1f, [&](f32 f) { pxActor->UpdateInvulnerabilityAndBleedOut(f); });
    EXPECT_NEAR(pxActor->GetBleedOutLeft(), 15.0f, 1e-3f);

    // Only the bleeding is updated from here on, so the pause comes from being under revival and
    // not from any progress of the revive.
    pxActor->StartResuscitation(OTHER, false, 0.0f);
    Run(3.0f, 0.1f, [&](f32 f) { pxActor->UpdateInvulnerabilityAndBleedOut(f); });
    EXPECT_NEAR(pxActor->GetBleedOutLeft(), 15.0f, 1e-3f);

    pxActor->AbortResuscitation();
    Run(2.0f, 0.1f, [&](f32 f) { pxActor->UpdateInvulnerabilityAndBleedOut(f); });
    EXPECT_NEAR(pxActor->GetBleedOutLeft(), 13.0f, 1e-3f);
    EXPECT_FALSE(pxActor->IsDead());

    // Bled out, the protection ends with it and the actor dies.
    Run(13.1f, 0.1f, [&](f32 f) { pxActor->UpdateInvulnerabilityAndBleedOut(f); });
    EXPECT_TRUE(pxActor->IsDead());
    // Held at exactly 0, although the run went a step beyond the 13 seconds left.
    EXPECT_EQ(pxActor->GetBleedOutLeft(), 0.0f);
}

// A revive ends with its reviver, however it leaves: the soldier it revived lies on, no longer
// revived, and bleeds again from what it had left when the revive began; the reviver's own mark
// of whom it revives goes with it.
TEST_F(ServerActorStanceTest, AReviveEndsWithItsReviverAndTheBleedingGoesOnFromWhereItWas)
{
    // Each row ends the reviver in its own way. The lambdas capture nothing and so convert to
    // plain function pointers, which can be compared later to single out the destroyed one.
    struct Case
    {
        const char* szHow;
        void (*pfnEnd)(Talmor_ServerEntity_Actor&);
    };
    const Case axCases[] = {
        {"killed", [](Talmor_ServerEntity_Actor& rx) { rx.Kill(); }},
        {"deactivated", [](Talmor_ServerEntity_Actor& rx) { rx.SetActive(false); }},
        {"destroyed", [](Talmor_ServerEntity_Actor& rx) { rx.Destroy(); }},
    };
    // Each row takes two new GUIDs, so a reviver killed or destroyed in one row cannot be mistaken
    // for that of the next.
    u32 uGuid = OTHER + 10;
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.szHow);
        Talmor_ServerEntity_Actor* pxDown = Make(uGuid++);
        Talmor_ServerEntity_Actor* pxReviver = Make(uGuid++);
        pxDown->ApplyBlueprint(nullptr);
        pxDown->SetHealth(5.0f);
        pxDown->GetDamageView()->Incapacitate(nullptr);
        ASSERT_TRUE(pxDown->IsIncapacitated());
        Run(5.0f, 0.1f, [&](f32 f) { pxDown->UpdateInvulnerabilityAndBleedOut(f); });
        // Kept as measured, so the checks below do not depend on how long an AI bleeds. More than
        // a second must remain, because the last step bleeds for one more and expects the soldier
        // alive.
        const f32 fLeft = pxDown->GetBleedOutLeft();
        ASSERT_GT(fLeft, 1.0f);

        // A revive under way is held in three places: the soldier's reviver, the reviver's target
        // and the soldier's rescue lock. All three are set here, so the checks can show each being
        // let go.
        pxDown->SetResuscitator(pxReviver->GetGuid(), true, 0.0f);
        pxReviver->SetResuscitationTarget(pxDown->GetGuid());
        pxDown->SetRescueLocked(true);
        // 3 seconds is well short of the 8 an AI needs, so the revive is still running when the
        // reviver is taken away.
        Run(3.0f, 0.1f, [&](f32 f) {
            pxDown->UpdateResuscitation(f);
            pxDown->UpdateInvulnerabilityAndBleedOut(f);
        });
        ASSERT_TRUE(pxDown->IsBeingResuscitated());
        EXPECT_NEAR(pxDown->GetBleedOutLeft(), fLeft, 1e-3f);

        x.pfnEnd(*pxReviver);
        // One update is enough for the soldier to notice that its reviver is gone and to drop both
        // the revive and the lock.
        pxDown->UpdateResuscitation(0.1f);
        EXPECT_FALSE(pxDown->IsBeingResuscitated());
        EXPECT_FALSE(pxDown->IsRescueLocked());
        // A destroyed reviver takes its mark with it.
        if (x.pfnEnd != axCases[2].pfnEnd)
        {
            EXPECT_FALSE(pxReviver->IsResuscitating());
        }
        // The revive's time runs out unseen: no revive completes, the soldier stays down.
        Events().clear();
        // Nine seconds would cover a whole AI revive and the second after it, so a timer still
        // running unnoticed would show up here.
        Run(9.0f, 0.1f, [&](f32 f) { pxDown->UpdateResuscitation(f); });
        EXPECT_TRUE(pxDown->IsIncapacitated());
        EXPECT_FLOAT_EQ(pxDown->GetHealth(), 5.0f);
        EXPECT_EQ(std::count_if(Events().begin(), Events().end(),
                                [](const std::string& s) {
                                    // The number is searched for with a space on each side, so a
                                    // longer number that contains the same digits does not count.
                                    return s.find(" " + std::to_string(TALMOR_MSGID_RESUSCITATION_COMPLETE) + " ") !=
                                           std::string::npos;
                                }),
                  0);
        Run(1.0f, 0.1f, [&](f32 f) { pxDown->UpdateInvulnerabilityAndBleedOut(f); });
        // Exactly one second below the value from before the revive: the bleeding neither started
        // again from the full time nor went on during the revive.
        EXPECT_NEAR(pxDown->GetBleedOutLeft(), fLeft - 1.0f, 1e-3f);
        EXPECT_FALSE(pxDown->IsDead());
    }
}

// A soldier killed while a mate revives it, before the revive completes or in the second after it,
// stays dead: the revive raises nothing and its reviver is let go.
TEST_F(ServerActorStanceTest, ASoldierKilledWhileRevivedStaysDead)
{
    // The times are placed around the 8 seconds of an AI's revive: 5.0 is inside it, and 8.5 is
    // past it but before the ninth second, when the soldier would get up.
    struct Case
    {
        const char* szWhen;
        f32 fRevivedFor;
        bool bCompleted;
    };
    const Case axCases[] = {
        {"during the revive", 5.0f, false},
        {"in the second after it", 8.5f, true},
    };
    u32 uGuid = OTHER + 20;
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.szWhen);
        Talmor_ServerEntity_Actor* pxDown = Make(uGuid++);
        Talmor_ServerEntity_Actor* pxReviver = Make(uGuid++);
        pxDown->ApplyBlueprint(nullptr);
        pxDown->SetHealth(5.0f);
        pxDown->GetDamageView()->Incapacitate(nullptr);
        ASSERT_TRUE(pxDown->IsIncapacitated());
        pxDown->SetResuscitator(pxReviver->GetGuid(), true, 0.0f);
        pxReviver->SetResuscitationTarget(pxDown->GetGuid());
        pxDown->SetRescueLocked(true);
        Run(x.fRevivedFor, 0.1f, [&](f32 f) { pxDown->UpdateResuscitation(f); });
        // Holds in both rows, so a soldier still counts as being revived in the second after
        // completion.
        ASSERT_TRUE(pxDown->IsBeingResuscitated());
        // Confirms that the row reached the stage it is meant for; the timer runs only once the
        // revive has completed.
        ASSERT_EQ(pxDown->GetPostReviveTimer() > 0.0f, x.bCompleted);

        pxDown->Kill();
        ASSERT_TRUE(pxDown->IsDead());
        // Goes on past the kill: the first row reaches the 8 seconds at which its revive would
        // complete, the second passes the point where the soldier would have been raised.
        Run(3.0f, 0.1f, [&](f32 f) { pxDown->UpdateResuscitation(f); });
        EXPECT_TRUE(pxDown->IsDead());
        EXPECT_FLOAT_EQ(pxDown->GetHealth(), 0.0f);
        EXPECT_NE(pxDown->GetStance(), A::STANCE_CROUCHING);
        EXPECT_FALSE(pxDown->IsBeingResuscitated());
        EXPECT_FALSE(pxDown->IsRescueLocked());
        if (!x.bCompleted)
        {
            EXPECT_FALSE(pxReviver->IsResuscitating());
        }
    }
}

// The free sides are found when the actor becomes incapacitated and kept as flags. A blocked side
// gives the zero vector for both its position and its approach.
TEST_F(ServerActorStanceTest, AnIncapacitatedAIOffersOnlyTheRescuePositionsThatAreFree)
{
    m_xWorld.m_bOffsets = true;
    // A wall one metre away along +x; nothing the other way.
    m_xWorld.m_fnWall = [](const Kelto_Vector_3&, const Kelto_Vector_3& xDirection, f32) {
        return xDirection.x > 0.0f ? 1.0f : -1.0f;
    };
    Talmor_ServerEntity_Actor* pxActor = Make();
    // Placed away from the origin, so a real rescue position cannot be confused with the zero
    // vector that stands for a blocked one.
    pxActor->Teleport(Kelto_Vector_3(10.0f, 0.0f, 5.0f), Kelto_Maths::IdentityMatrix3x3, false);
    pxActor->ChangeStance(A::STANCE_INCAPACITATED);
    EXPECT_EQ(pxActor->GetFlagsA() & A::FLAGA_RESCUE_LEFT_FREE, 0u);
    EXPECT_NE(pxActor->GetFlagsA() & A::FLAGA_RESCUE_RIGHT_FREE, 0u);

    // Filled with ones, so the zeros expected next must have been written and are not what the
    // variable started with.
    Kelto_Vector_3 xPosition(1.0f, 1.0f, 1.0f);
    pxActor->GetFirstRescuePosition(xPosition);
    EXPECT_EQ(xPosition, Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    pxActor->GetFirstRescueApproach(xPosition);
    EXPECT_EQ(xPosition, Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    pxActor->GetSecondRescuePosition(xPosition);
    // One metre from the actor on the open side, 10 - 1 = 9, and the approach below starts 2.5
    // metres away, 10 - 2.5 = 7.5. The offsets run along x only, so z stays at 5.
    EXPECT_EQ(xPosition, Kelto_Vector_3(9.0f, 0.0f, 5.0f));
    pxActor->GetSecondRescueApproach(xPosition);
    EXPECT_EQ(xPosition, Kelto_Vector_3(7.5f, 0.0f, 5.0f));

    // The ground must lie within 0.15 of the ray's start above each point.
    m_xWorld.m_fnWall = nullptr;
    // The limit itself still counts as free: 0.15 passes and 0.16 does not. -1 stands for no
    // ground found and is refused, although it is below the limit.
    const std::pair<f32, bool> axGround[] = {{0.1f, true}, {0.15f, true}, {0.16f, false}, {-1.0f, false}};
    for (const auto& x : axGround)
    {
        m_xWorld.m_fGround = x.first;
        // Asks about a point directly, so each ground value is tested at once without another
        // stance change.
        EXPECT_EQ(pxActor->IsRescuePositionFree(Kelto_Vector_3(1.0f, 0.0f, 0.0f)), x.second) << x.first;
    }
}
} // namespace
