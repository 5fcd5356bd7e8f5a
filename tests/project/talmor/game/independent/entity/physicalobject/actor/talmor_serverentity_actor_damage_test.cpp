/*
 * Checks what a server actor does with a damage request: whether it is refused, what it takes off
 * health, and which side effects follow, such as dialogue, touch, ducking or a reward. Tests build
 * requests with Damage and hand them to ApplyDamage, or ask IsDamageAllowed for the verdict alone.
 * Fields of m_xWorld are set beforehand to say what the actor finds around it; recorded touches,
 * messages seen by a ListeningClient and the Events log are read afterwards. Game mode and
 * friendly fire are static settings shared between tests, so TearDown puts them back.
 */
#include "tests/project/talmor/game/independent/entity/physicalobject/actor/talmor_serveractor_test_support.h"

#include "kelto/independent/core/kelto_hashid.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo_stats.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "support/kelto_test_asserts.h"

using namespace serveractor_test;

namespace
{
typedef Talmor_ServerEntity_Actor A;

const u32 DAMAGE_A = 0x51A700AA;
const u32 DAMAGE_B = 0x51A700AB;
const u32 DIALOGUE = 0x51A700AC;
const u32 LINE_HURT = 0x51A700AD;
const u32 LINE_DEATH = 0x51A700AE;
const u32 TANK = 5750;
const u32 SQUAD = 5751;
const u32 INSTIGATOR = 5752;
const u32 SOURCE = 0x51A700AF;

// The default attacker 999 names nobody in these tests, so a plain Damage(10.0f) puts the blame on
// no side. Type 0 matches neither of the damage types that SetUp registers.
Talmor_PhysicalObject_DamageRequest Damage(f32 fAmount, u32 uAttacker = 999, u32 uType = 0)
{
    Talmor_PhysicalObject_DamageRequest x;
    x.m_fAmount = fAmount;
    x.m_uAttackerGuid = uAttacker;
    x.m_uDamageTypeHash = uType;
    return x;
}

class ServerActorDamageTest : public ServerActorFixture
{
protected:
    void SetUp() override
    {
        ServerActorFixture::SetUp();
        AddBlueprint(Talmor_ServerEntity_PhysicalObject::uDAMAGE_TYPE_BLUEPRINT_TYPE, DAMAGE_A, {{A::uBP_DAMAGE_FLAG_A, Bool(true)}});
        AddBlueprint(Talmor_ServerEntity_PhysicalObject::uDAMAGE_TYPE_BLUEPRINT_TYPE, DAMAGE_B, {{A::uBP_DAMAGE_FLAG_B, Bool(true)}});
        // The positions in s_auDIALOGUE_KEYS are the dialogue types themselves: 37 leads to
        // LINE_HURT and 38 to LINE_DEATH, the same numbers later passed to PlayDialogue and read
        // from GetLastDialogueType.
        AddBlueprint(A::uBLUEPRINT_TYPE_DIALOGUE, DIALOGUE,
                     {{A::s_auDIALOGUE_KEYS[37], Hash(LINE_HURT)}, {A::s_auDIALOGUE_KEYS[38], Hash(LINE_DEATH)}});
    }
    // Runs even when an ASSERT ends a test early, so a test may change the settings and leave
    // them. Without this a co-op test would leave single player off for the next test in the
    // process.
    void TearDown() override
    {
        Talmor_Settings::SetIsSinglePlayer(true);
        Talmor_Settings::SetCompetitiveLevel(false);
        Talmor_Settings::SetFriendlyFire(false);
        ServerActorFixture::TearDown();
        Talmor_PlayerInfo_Stats::DestroyAll();
    }
    // Counts the dialogue events whose first word is the given line's hash. The check for an empty
    // word list has to come before auWords[0] is read; a message without words counts as zero.
    static u32 Lines(const ListeningClient& xClient, u32 uLine)
    {
        u32 uCount = 0;
        for (const SeenMessage& x : xClient.m_axSeen)
            uCount += x.usID == KELTO_MSG_PLAY_DIALOGUE_EVENT && !x.auWords.empty() && x.auWords[0] == uLine ? 1u : 0u;
        return uCount;
    }
};

TEST_F(ServerActorDamageTest, FriendlyFireInCoopIsRefusedUnlessSwitchedOn)
{
    Talmor_Settings::SetIsSinglePlayer(false);
    Talmor_Settings::SetCompetitiveLevel(false);
    ASSERT_TRUE(Talmor_Settings::IsCoopGame());
    Talmor_ServerEntity_PlayerInfo::CreateFromGuid(PLAYER_INFO);
    Talmor_ServerEntity_PlayerInfo::CreateFromGuid(PLAYER_INFO + 1);
    Talmor_ServerEntity_PlayerInfo::FindByGUID(PLAYER_INFO)->SetTeam(0);
    Talmor_ServerEntity_PlayerInfo::FindByGUID(PLAYER_INFO + 1)->SetTeam(0);
    Talmor_ServerEntity_Actor* pxVictim = Make(ACTOR, PLAYER_INFO);
    Make(OTHER, PLAYER_INFO + 1);

    Talmor_ServerEntity_PhysicalObject* pxObject = pxVictim;
    Talmor_Settings::SetFriendlyFire(false);
    // The partner's side, however its damage names it: its actor, or its player as a client's
    // weapon names it, as the attacker or the instigator.
    auto Instigated = [](u32 uInstigator) {
        // Attacker 999 names nobody, so a refusal here can come from the instigator alone.
        Talmor_PhysicalObject_DamageRequest x = Damage(10.0f, 999);
        x.m_uInstigatorGuid = uInstigator;
        return x;
    };
    const struct
    {
        const char* szName;
        Talmor_PhysicalObject_DamageRequest xDamage;
        bool bAllowed;
    } axCases[] = {
        {"the partner's actor as attacker", Damage(10.0f, OTHER), false},
        {"the partner's player as attacker", Damage(10.0f, PLAYER_INFO + 1), false},
        {"the partner's player as instigator", Instigated(PLAYER_INFO + 1), false},
        {"the partner's actor as instigator", Instigated(OTHER), false},
        {"its own actor (its own harm always counts)", Damage(10.0f, ACTOR), true},
        {"its own player", Damage(10.0f, PLAYER_INFO), true},
        {"nobody's", Damage(10.0f, 999), true},
    };
    for (const auto& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        EXPECT_EQ(pxVictim->IsDamageAllowed(x.xDamage), x.bAllowed);
    }
    // ApplyDamage must reach the same verdict as IsDamageAllowed: two refused hits of 10 leave
    // 100, where a single one let through would leave 90.
    pxObject->ApplyDamage(Damage(10.0f, PLAYER_INFO + 1), false, false);
    pxObject->ApplyDamage(Damage(10.0f, OTHER), false, false);
    EXPECT_FLOAT_EQ(pxVictim->GetHealth(), 100.0f);

    Talmor_Settings::SetFriendlyFire(true);
    EXPECT_TRUE(pxVictim->IsDamageAllowed(Damage(10.0f, OTHER)));
    pxObject->ApplyDamage(Damage(10.0f, OTHER), false, false);
    EXPECT_FLOAT_EQ(pxVictim->GetHealth(), 90.0f);

    // Another team may always shoot.
    Talmor_Settings::SetFriendlyFire(false);
    Talmor_ServerEntity_PlayerInfo::FindByGUID(PLAYER_INFO + 1)->SetTeam(1);
    EXPECT_TRUE(pxVictim->IsDamageAllowed(Damage(10.0f, OTHER)));
}

// A turret or vehicle an actor mans, and what it fires, are its player's side: with friendly fire off, damage
// named for the turret or the vehicle the partner's actor mans spares the victim, as the partner's own does;
// once the partner has left them they name nobody's side.
TEST_F(ServerActorDamageTest, DamageNamedForTheTurretOrVehicleAPartnerMansIsThePartnersSide)
{
    const u32 TURRET = 5760, VEHICLE = 5761;
    Talmor_Settings::SetIsSinglePlayer(false);
    Talmor_Settings::SetCompetitiveLevel(false);
    Talmor_Settings::SetFriendlyFire(false);
    ASSERT_TRUE(Talmor_Settings::IsCoopGame());
    Talmor_ServerEntity_PlayerInfo::CreateFromGuid(PLAYER_INFO);
    Talmor_ServerEntity_PlayerInfo::CreateFromGuid(PLAYER_INFO + 1);
    Talmor_ServerEntity_PlayerInfo::FindByGUID(PLAYER_INFO)->SetTeam(0);
    Talmor_ServerEntity_PlayerInfo::FindByGUID(PLAYER_INFO + 1)->SetTeam(0);
    Talmor_ServerEntity_Actor* pxVictim = Make(ACTOR, PLAYER_INFO);
    Talmor_ServerEntity_Actor* pxPartner = Make(OTHER, PLAYER_INFO + 1);
    {
        Kelto_TestAssertCapture xQuiet;
        Talmor_ServerEntity_PlayerInfo::FindByGUID(PLAYER_INFO)->ChangePuppetGuid(ACTOR);
        Talmor_ServerEntity_PlayerInfo::FindByGUID(PLAYER_INFO + 1)->ChangePuppetGuid(OTHER);
    }
    auto Named = [](u32 uGuid) {
        Talmor_PhysicalObject_DamageRequest x = Damage(10.0f, uGuid);
        x.m_uInstigatorGuid = uGuid;
        return x;
    };
    pxPartner->SetMountedTurretGuid(TURRET);
    pxPartner->SetVehicleGuid(VEHICLE);
    EXPECT_FALSE(pxVictim->IsDamageAllowed(Named(OTHER)));
    EXPECT_FALSE(pxVictim->IsDamageAllowed(Named(TURRET))) << "the turret the partner mans";
    EXPECT_FALSE(pxVictim->IsDamageAllowed(Named(VEHICLE))) << "the vehicle the partner rides";
    // The victim's own turret is its own harm.
    pxPartner->SetMountedTurretGuid(KELTO_GUID_UNREGISTERED);
    // The partner has to leave the turret first, or the same GUID would name both the partner's
    // side and the victim's own.
    pxVictim->SetMountedTurretGuid(TURRET);
    EXPECT_TRUE(pxVictim->IsDamageAllowed(Named(TURRET)));
    pxVictim->SetMountedTurretGuid(KELTO_GUID_UNREGISTERED);
    pxPartner->SetVehicleGuid(KELTO_GUID_UNREGISTERED);
    // The GUIDs refused above are now allowed: the side follows from who mans the turret or
    // vehicle when the damage is judged, not from who once did.
    EXPECT_TRUE(pxVictim->IsDamageAllowed(Named(TURRET))) << "a turret nobody mans";
    EXPECT_TRUE(pxVictim->IsDamageAllowed(Named(VEHICLE))) << "a vehicle nobody rides";
}

// Refusal between AIs needs an equal allegiance and an attacker that is no player. With all three
// actors at 7 the ally is refused, but the one made with PLAYER_INFO is not; once the ally moves
// to 8 its damage counts too.
TEST_F(ServerActorDamageTest, AnAIIsNotHurtByAnAIOfItsOwnAllegiance)
{
    Talmor_ServerEntity_Actor* pxVictim = Make();
    Talmor_ServerEntity_Actor* pxAlly = Make(OTHER);
    Talmor_ServerEntity_Actor* pxPlayer = Make(OTHER + 1, PLAYER_INFO);
    pxVictim->SetAllegiance(7);
    pxAlly->SetAllegiance(7);
    pxPlayer->SetAllegiance(7);
    EXPECT_FALSE(pxVictim->IsDamageAllowed(Damage(10.0f, OTHER)));
    EXPECT_TRUE(pxVictim->IsDamageAllowed(Damage(10.0f, OTHER + 1)));
    pxAlly->SetAllegiance(8);
    EXPECT_TRUE(pxVictim->IsDamageAllowed(Damage(10.0f, OTHER)));
}

TEST_F(ServerActorDamageTest, ARiderOfATankIsSparedFlagADamageFromTheRefusedSide)
{
    m_xWorld.m_uTank = TANK;
    m_xWorld.m_bTankFlag = true;
    Talmor_ServerEntity_Actor* pxActor = Make();
    ASSERT_TRUE(pxActor->LinkToParent(TANK, 0, false));
    pxActor->SetControlModeFlags(1u);
    ASSERT_EQ(pxActor->GetParentGuid(), TANK);
    // With the actor at the origin the hit position is also the direction from the rider to the
    // hit, so fHitY alone selects the side.
    ASSERT_EQ(pxActor->GetPosition(), Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    struct Case
    {
        f32 fHitY;
        u32 uType;
        // The refused side depends on this flag: the fourth row, flag-A damage at +1 with the flag
        // off, is refused, while the second row, alike but for the flag, is applied.
        bool bTankFlag;
        bool bApplied;
    };
    // The direction to the hit with a negative y (world y points down, so the side above the
    // rider) is refused for flag-A damage; other damage, and the positive side, get through.
    const Case axCases[] = {
        {-1.0f, DAMAGE_A, true, false}, {1.0f, DAMAGE_A, true, true}, {-1.0f, DAMAGE_B, true, true},
        {1.0f, DAMAGE_A, false, false}, {-1.0f, 0, false, true},
    };
    for (const Case& x : axCases)
    {
        m_xWorld.m_bTankFlag = x.bTankFlag;
        pxActor->SetHealth(100.0f);
        Talmor_PhysicalObject_DamageRequest xDamage = Damage(10.0f, 999, x.uType);
        xDamage.m_xHitPosition = Kelto_Vector_3(0.0f, x.fHitY, 0.0f);
        static_cast<Talmor_ServerEntity_PhysicalObject*>(pxActor)->ApplyDamage(xDamage, false, false);
        EXPECT_FLOAT_EQ(pxActor->GetHealth(), x.bApplied ? 90.0f : 100.0f) << x.fHitY << " " << x.uType << " " << x.bTankFlag;
    }
}

TEST_F(ServerActorDamageTest, AHitSoldierFeelsItsAttackerAndAHitPlayerOrADeadSoldierDoesNot)
{
    Talmor_ServerEntity_Actor* pxSoldier = Make();
    Talmor_ServerEntity_Actor* pxPlayer = Make(OTHER, PLAYER_INFO);
    pxSoldier->ApplyBlueprint(nullptr);
    Talmor_ServerEntity_PhysicalObject* pxObject = pxSoldier;
    pxObject->ApplyDamage(Damage(10.0f, OTHER), false, false);
    ASSERT_EQ(m_xWorld.m_axTouches.size(), 1u);
    EXPECT_EQ(m_xWorld.m_axTouches[0].uActor, pxSoldier->GetGuid());
    EXPECT_EQ(m_xWorld.m_axTouches[0].uAttacker, OTHER);
    EXPECT_FLOAT_EQ(m_xWorld.m_axTouches[0].fStrength, 10.0f);
    EXPECT_EQ(m_xWorld.m_axTouches[0].uKind, 1u) << "a hit is touch of the kind Damage";
    // Its own damage, a player's hurt and the blow that kills tell no touch sense.
    pxObject->ApplyDamage(Damage(10.0f, pxSoldier->GetGuid()), false, false);
    static_cast<Talmor_ServerEntity_PhysicalObject*>(pxPlayer)->ApplyDamage(Damage(10.0f, ACTOR), false, false);
    pxObject->ApplyDamage(Damage(1000.0f, OTHER), false, false);
    ASSERT_TRUE(pxSoldier->IsDead());
    // Still the one touch from the first hit. A single check covers the three silent blows,
    // because a touch from any of them would raise the count.
    EXPECT_EQ(m_xWorld.m_axTouches.size(), 1u);
}

TEST_F(ServerActorDamageTest, AHurtRunningAIDucksFromAPlayersFireButAStillOneDoesNot)
{
    Talmor_ServerEntity_Actor* pxActor = Make();
    Make(OTHER, PLAYER_INFO);
    pxActor->ApplyBlueprint(nullptr);
    // The still case must go first: nothing here resets the duck window, so the 4 seconds left by
    // the running case would still be there when speed 0 is checked.
    for (s32 iSpeed : {0, 2})
    {
        pxActor->SetMoveSpeed(iSpeed);
        static_cast<Talmor_ServerEntity_PhysicalObject*>(pxActor)->ApplyDamage(Damage(10.0f, OTHER, DAMAGE_B), false, false);
        EXPECT_FLOAT_EQ(pxActor->GetDuckWindowLeft(), iSpeed == 2 ? 4.0f : 0.0f) << iSpeed;
    }
}

TEST_F(ServerActorDamageTest, HurtAndDeathLinesAndTheStopOfDialogueOnce)
{
    Talmor_ServerEntity_Actor* pxActor = Make();
    pxActor->SetDialogueBlueprintHash(DIALOGUE);
    ListeningClient* pxClient = new ListeningClient(ACTOR);
    Talmor_ServerEntity_PhysicalObject* pxObject = pxActor;

    pxObject->ApplyDamage(Damage(10.0f), false, false);
    EXPECT_EQ(Lines(*pxClient, LINE_HURT), 1u);
    EXPECT_EQ(pxActor->GetLastDialogueType(), 37);

    // A killing blow with a flag byte stops the dialogue instead of playing the death line.
    Talmor_PhysicalObject_DamageRequest xKill = Damage(500.0f);
    xKill.m_abHitFlags[0] = true;
    pxObject->ApplyDamage(xKill, false, false);
    ASSERT_TRUE(pxActor->IsDead());
    EXPECT_EQ(pxClient->Count(TALMOR_MSGID_STOP_DIALOGUE), 1u);
    EXPECT_EQ(Lines(*pxClient, LINE_DEATH), 0u);
    pxObject->ApplyDamage(xKill, false, false);
    EXPECT_EQ(pxClient->Count(TALMOR_MSGID_STOP_DIALOGUE), 1u);

    // On the dead only the death line plays.
    pxActor->PlayDialogue(37);
    // Still 1 from the hit taken while alive: type 37 was dropped on the dead actor.
    EXPECT_EQ(Lines(*pxClient, LINE_HURT), 1u);
    pxActor->PlayDialogue(38);
    EXPECT_EQ(Lines(*pxClient, LINE_DEATH), 1u);
    EXPECT_EQ(pxActor->GetLastDialogueType(), 38);

    // A plain killing blow plays the death line, with the interrupt flag.
    Talmor_ServerEntity_Actor* pxSecond = Make(OTHER);
    pxSecond->SetDialogueBlueprintHash(DIALOGUE);
    ListeningClient* pxSecondClient = new ListeningClient(OTHER);
    static_cast<Talmor_ServerEntity_PhysicalObject*>(pxSecond)->ApplyDamage(Damage(500.0f), false, false);
    EXPECT_EQ(Lines(*pxSecondClient, LINE_DEATH), 1u);
    ASSERT_FALSE(pxSecondClient->m_axSeen.empty());
    EXPECT_TRUE(pxSecond->IsDeathDialogueDone());
    // The counterpart of the flagged kill above: here the line plays and no stop is sent.
    EXPECT_EQ(pxSecondClient->Count(TALMOR_MSGID_STOP_DIALOGUE), 0u);
    EXPECT_TRUE(pxSecond->IsFollowingBody());

    // Out of range, and for players, nothing plays.
    Talmor_ServerEntity_Actor* pxLiving = Make(OTHER + 1);
    {
        Kelto_TestAssertCapture xCapture;
        // 47 is also what an actor reports before it has played anything, which is why the player
        // below still reads 47 after its type 5 was ignored.
        pxLiving->PlayDialogue(47);
        EXPECT_TRUE(xCapture.Has(" Talmor_ServerEntity_Actor::PlayDialogue - Dialogue type out of range "));
    }
    EXPECT_EQ(pxLiving->GetLastDialogueType(), 47);
    Talmor_ServerEntity_Actor* pxPlayer = Make(OTHER + 2, PLAYER_INFO);
    pxPlayer->PlayDialogue(5);
    EXPECT_EQ(pxPlayer->GetLastDialogueType(), 47);
}

// ChooseDialogueBlueprint goes from the actor's blueprint to its dialogue set and picks the entry
// numbered GUID modulo 3, the count of DialogueBP keys there. GUID 30001 gives 1 and so 0x101;
// 30005 gives 2, the same 0x102 as 30002.
TEST_F(ServerActorDamageTest, TheDialogueSetIsChosenByGuidModuloItsSize)
{
    const u32 uActorBlueprint = 0x51A700A8;
    const u32 uSet = 0x51A700A9;
    AddBlueprint(A::uBLUEPRINT_TYPE_ACTOR, uActorBlueprint, {{A::uBP_DIALOGUE_SET, Hash(uSet)}});
    AddBlueprint(A::uBLUEPRINT_TYPE_DIALOGUE, uSet,
                 {{Kelto_GetHashID("DialogueBP0"), Hash(0x100)},
                  {Kelto_GetHashID("DialogueBP1"), Hash(0x101)},
                  {Kelto_GetHashID("DialogueBP2"), Hash(0x102)}});
    for (u32 uGuid : {30000u, 30001u, 30002u, 30005u})
    {
        Talmor_ServerEntity_Actor* pxActor = Make(uGuid);
        pxActor->SetBlueprintHash(uActorBlueprint);
        pxActor->ChooseDialogueBlueprint();
        EXPECT_EQ(pxActor->GetDialogueBlueprintHash(), 0x100u + uGuid % 3) << uGuid;
    }
}

TEST_F(ServerActorDamageTest, ANearSquadMateReactsToADeath)
{
    m_xWorld.m_uSquad = SQUAD;
    m_xWorld.m_uSquadMember = OTHER;
    struct Case
    {
        // Squared, so the rows stand for 10 and 15 units. The mate reacts at 100 and no longer at
        // 225, so the limit lies between them.
        f32 fDistanceSquared;
        bool bFlag;
        bool bReacts;
    };
    const Case axCases[] = {{100.0f, false, true}, {225.0f, false, false}, {100.0f, true, false}};
    // Victims are not destroyed in the loop, so each row needs a fresh GUID. The mate keeps OTHER,
    // the squad member the world names, and must therefore be shut down and deleted before the
    // next row makes it again.
    u32 uGuid = ACTOR + 10;
    for (const Case& x : axCases)
    {
        Talmor_ServerEntity_Actor* pxMate = Make(OTHER);
        // The distance is given by the world here, not worked out from where the actors stand.
        m_xWorld.m_fSquadDistanceSquared = x.fDistanceSquared;
        Talmor_ServerEntity_Actor* pxActor = Make(uGuid++);
        pxActor->SetSquad(SQUAD);
        Talmor_PhysicalObject_DamageRequest xKill = Damage(500.0f);
        xKill.m_abHitFlags[0] = x.bFlag;
        static_cast<Talmor_ServerEntity_PhysicalObject*>(pxActor)->ApplyDamage(xKill, false, false);
        EXPECT_EQ(pxMate->GetLastDialogueType(), x.bReacts ? 29 : 47) << x.fDistanceSquared << x.bFlag;
        pxMate->PreDestructionShutdown();
        delete pxMate;
    }
}

TEST_F(ServerActorDamageTest, AnAwareActorKilledByARewardingSourceRewardsTheInstigator)
{
    new TestServerEntity(TALMOR_ENTITYCLASS_ACTOR, INSTIGATOR);
    AddBlueprint(A::uBLUEPRINT_TYPE_ITEM, SOURCE, {{A::uBP_ITEM_TYPE, Int(9)}});
    // Together these make the victim aware: it has a brain, and it knows the instigator.
    m_xWorld.m_bBrain = true;
    m_xWorld.m_uKnown = INSTIGATOR;
    Talmor_ServerEntity_Actor* pxActor = Make();
    Talmor_PhysicalObject_DamageRequest xKill = Damage(500.0f);
    xKill.m_uInstigatorGuid = INSTIGATOR;
    xKill.m_uSourceBlueprintHash = SOURCE;
    // Emptied after the set-up, so that the count below covers the kill alone.
    Events().clear();
    static_cast<Talmor_ServerEntity_PhysicalObject*>(pxActor)->ApplyDamage(xKill, false, false);
    // The expected entry reads server-entity-5752, the message id, then to 5752, so the reward
    // both goes to the instigator and is logged under it. A second reward would fail the test as a
    // missing one does.
    const std::string sReward = "server-entity-" + std::to_string(INSTIGATOR) + " " +
                                std::to_string(KELTO_MSG_TRIGGER_REWARD_EVENT) + " to " + std::to_string(INSTIGATOR);
    EXPECT_EQ(std::count(Events().begin(), Events().end(), sReward), 1) << ::testing::PrintToString(Events());
}

TEST_F(ServerActorDamageTest, ACoopPlayerWhoWouldDieIsIncapacitatedAndProtectedWhileBleeding)
{
    Talmor_Settings::SetIsSinglePlayer(false);
    Talmor_ServerEntity_Actor* pxActor = Make(ACTOR, PLAYER_INFO);
    pxActor->ApplyBlueprint(nullptr);
    Talmor_ServerEntity_PhysicalObject* pxObject = pxActor;
    pxObject->ApplyDamage(Damage(500.0f), false, false);
    EXPECT_TRUE(pxActor->IsIncapacitated());
    EXPECT_FALSE(pxActor->IsDead());
    // 500 damage on 100 health would kill, but a co-op player is held at 0.1, just above zero, and
    // given 20 seconds to bleed out.
    EXPECT_NEAR(pxActor->GetHealth(), 0.1f, 1e-4f);
    EXPECT_FLOAT_EQ(pxActor->GetBleedOutLeft(), 20.0f);
    pxObject->ApplyDamage(Damage(500.0f), false, false);
    // The second 500 is far more than the 0.1 left, so being alive here shows the protection and
    // not a remainder of health.
    EXPECT_FALSE(pxActor->IsDead());
}
} // namespace
