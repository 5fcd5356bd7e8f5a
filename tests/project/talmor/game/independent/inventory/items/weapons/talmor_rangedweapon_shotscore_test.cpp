/*
 * Tests the scoring of a single bullet in the ranged weapon class, from the factor functions to
 * the on-screen breakdown. A shot runs in a fixed order: BeginShotScore opens the live record,
 * ScoreShotHit adds one victim per call, and the rifle's FinishShotScore totals it, applies the
 * shot-wide factors, moves the kill streak and messages the shooter. CopyScoreForDisplay then
 * takes a second copy for RenderScoreBreakdown to print. The live record, the display copy, the
 * settings and the console variables are shared static state, so the fixture resets them around
 * each test. Expected values assume the initial settings unless a test loads others.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kelto/independent/fileaccess/kelto_fileaccess.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/entity/damage/talmor_entitydamage.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo_stats.h"
#include "project/talmor/game/independent/inventory/groups/talmor_inventorygroup_weapons.h"
#include "project/talmor/game/independent/inventory/items/weapons/talmor_inventoryweapon_rangedweapon.h"
#include "project/talmor/game/independent/inventory/items/weapons/talmor_shotscore.h"
#include "tests/kelto/independent/chunksystem/chunk_written_file.h"
#include "tests/project/talmor/game/independent/inventory/items/talmor_weapon_test_support.h"
#include "tools/leveldata/talmor_leveldata_quarry.h"
#include "tools/leveldata/talmor_leveldata_writer.h"

using namespace talmor_inventory_test;
using namespace kelto_network_test;
using kelto_attachment_test::AddBlueprint;
using kelto_attachment_test::Param;

namespace
{
typedef Talmor_InventoryWeapon_RangedWeapon W;
// The same guid identifies the inventory's owner, the receiving entity and the outcome's shooter,
// which is how the score message finds its way to m_pxShooter.
const u32 SHOOTER = 5651;
const u32 RANGEDWEAPON_SHOTSCORE_RIFLE = 0x5D000001;
// Key under which a difficulty blueprint carries its score multiplier; a blueprint without it
// counts as 1.
const u32 KEY_SCORE_FACTOR = 0x97E32DD3;

// What reached the shooter's server entity.
class ShooterEntity : public Kelto_Entity_Server
{
public:
    explicit ShooterEntity(u32 uGuid) : Kelto_Entity_Server(KeltoEntityClass_TimeTrigger, uGuid) {}
    // Keeps kill score messages and drops the rest, reporting each as handled. The two vectors are
    // filled together, so m_auSizes[i] is the data size of m_axSeen[i].
    bool HandleMessage(Kelto_Message* pxMessage) override
    {
        if (pxMessage->GetID() == TALMOR_MSGID_KILLSCORE)
        {
            m_axSeen.push_back(See(pxMessage));
            m_auSizes.push_back(pxMessage->GetDataSize());
        }
        return true;
    }
    std::vector<SeenMessage> m_axSeen;
    std::vector<u32> m_auSizes;
};

// Stands in for the screen: each printed line is kept with its position, at the same index in all
// three vectors. The colour is checked on the spot, so a line in anything but opaque white fails
// the test that rendered it.
class LineSink : public Talmor_ShotScore_TextSink
{
public:
    void Print(f32 fX, f32 fY, u32 uColour, const char* szText) override
    {
        m_asLines.push_back(szText);
        m_afX.push_back(fX);
        m_afY.push_back(fY);
        EXPECT_EQ(uColour, 0xFFFFFFFFu);
    }
    std::vector<std::string> m_asLines;
    std::vector<f32> m_afX, m_afY;
};

// Builds a killing hit whose direction, velocity and zones stay at their defaults, which leaves
// the move and location factors at 1. With a distance of 50 or less the range factor is 1 too, so
// the victim scores exactly fScore; the tests pass 10 for that reason.
Talmor_ShotScore_Hit KillRangedweaponShotscore(f32 fScore, f32 fTravelled)
{
    Talmor_ShotScore_Hit x;
    x.bKilled = true;
    x.fVictimScore = fScore;
    x.bHasVictimObject = true;
    x.fTravelled = fTravelled;
    return x;
}

// Fixture with a running server, an owner holding one rifle, an entity to receive the shooter's
// messages and a sink for the breakdown.
class TalmorShotScoreTest : public NetworkFixture
{
protected:
    // Order matters: the console must be initialised and the weapon's items registered before the
    // variable can be set, and the rifle's blueprint must exist before W::Create looks it up by
    // its id.
    void SetUp() override
    {
        NetworkFixture::SetUp();
        ASSERT_TRUE(StartServer(false, 0));
        W::ResetSharedSettings();
        W::ClearEffects();
        Kelto_CommandConsole::Initialise();
        W::RegisterConsoleItems();
        // The display copy outlives every test: an empty live score copied over it clears it.
        W::SetShotScore(Talmor_ShotScore());
        // A copy is taken only while the variable is set and the requested id equals the live
        // record's. The empty record has id 0, so CopyScoreForDisplay(0, 0) matches and wipes what
        // an earlier test left behind; the variable is then cleared so that tests start with the
        // breakdown off.
        Kelto_CommandConsole::SetVar_Bool("Talmor.Weapon.ShowScoreBreakdowns", true);
        W::CopyScoreForDisplay(0, 0);
        Kelto_CommandConsole::SetVar_Bool("Talmor.Weapon.ShowScoreBreakdowns", false);
        AddBlueprint(W::uWEAPON_BLUEPRINT_TYPE, RANGEDWEAPON_SHOTSCORE_RIFLE, {});
        m_pxRifle = W::Create(m_pxGroup, RANGEDWEAPON_SHOTSCORE_RIFLE);
        m_pxShooter = new ShooterEntity(SHOOTER);
        W::SetScoreBreakdownSink(&m_xSink);
    }
    void TearDown() override
    {
        // The sink is a member of the fixture and dies with it, so the static pointer has to be
        // dropped here.
        W::SetScoreBreakdownSink(nullptr);
        Kelto_CommandConsole::SetVar_Bool("Talmor.Weapon.ShowScoreBreakdowns", false);
        Kelto_CommandConsole::Shutdown();
        // Opening a shot that is not to be scored empties the live record, so no victims carry
        // over into the next test.
        W::BeginShotScore(0, false);
        W::FreeEffects();
        W::ResetSharedSettings();
        Talmor_Settings::ResetState();
        Kelto_Blueprint_System::Shutdown();
        NetworkFixture::TearDown();
    }
    // Outcome of a player's shot. Any kill also counts as having hit an entity and as a streak
    // kill; tests that need other combinations overwrite the flags.
    Talmor_ShotScore_Outcome Outcome(u32 uKills) const
    {
        Talmor_ShotScore_Outcome x;
        x.uKills = uKills;
        x.bPlayerControlled = true;
        x.uShooterGuid = SHOOTER;
        x.bHitEntity = uKills > 0;
        x.bStreakKill = uKills > 0;
        return x;
    }
    // Messages wait in the network buffers until flushed, so m_pxShooter sees nothing before this
    // call.
    void Deliver() { Kelto_Network::FlushMessageBuffers(); }

    // The next three members depend on declaration order: the system takes the owner's address and
    // the group takes the system's, and members are initialised from top to bottom.
    TestOwner m_xOwner{SHOOTER, ClientSide(), nullptr};
    Talmor_Inventory_System m_xSystem{&m_xOwner};
    Talmor_InventoryGroup_Weapons* m_pxGroup = new Talmor_InventoryGroup_Weapons(&m_xSystem, Talmor_Inventory_System::uGROUP_WEAPON);
    W* m_pxRifle = nullptr;
    ShooterEntity* m_pxShooter = nullptr;
    LineSink m_xSink;
};
} // namespace

TEST_F(TalmorShotScoreTest, FactorsOverTheInitialSettings)
{
    // The factor is flat up to 50 and again from 200, and rises in straight pieces between. For
    // example 75 is halfway from 50 to 100, and 10.5 is halfway from 1 to 20.
    const struct
    {
        f32 fDistance, fFactor;
    } axRange[] = {{0.0f, 1.0f}, {50.0f, 1.0f}, {75.0f, 10.5f}, {100.0f, 20.0f}, {125.0f, 30.0f},
                   {175.0f, 70.0f}, {200.0f, 100.0f}, {5000.0f, 100.0f}};
    for (const auto& x : axRange)
        EXPECT_FLOAT_EQ(W::ComputeRangeFactor(x.fDistance), x.fFactor) << x.fDistance;

    // Multikill adds 0.5 for each kill after the first, so 4 kills give 1 + 3 * 0.5 = 2.5, and 10
    // give 5.5 with no cap reached. Streak adds 0.5 for each kill in the streak and stops at 4, so
    // 10 still gives 3. A count of 0 must give 1 in both, not less.
    const struct
    {
        u32 uCount;
        f32 fMultiKill, fStreak;
    } axCounts[] = {{0, 1.0f, 1.0f}, {1, 1.0f, 1.5f}, {2, 1.5f, 2.0f}, {4, 2.5f, 3.0f}, {10, 5.5f, 3.0f}};
    for (const auto& x : axCounts)
    {
        EXPECT_FLOAT_EQ(W::ComputeMultiKillFactor(x.uCount), x.fMultiKill) << x.uCount;
        EXPECT_FLOAT_EQ(W::ComputeStreakFactor(x.uCount), x.fStreak) << x.uCount;
    }

    // A hit without zones scores as a plain body hit, factor 1, so hits on things without zone
    // data keep their score.
    const struct
    {
        std::vector<u32> auZones;
        f32 fFactor;
    } axZones[] = {{{}, 1.0f}, {{5}, 1.0f}, {{2}, 1.5f}, {{5, 8}, 3.0f}, {{9}, 2.5f}, {{12, 4}, 2.0f}};
    for (const auto& x : axZones)
        EXPECT_FLOAT_EQ(W::ComputeLocationFactor(x.auZones.data(), (u32)x.auZones.size()), x.fFactor);

    // The difficulty factor multiplies the three difficulty blueprints' factors.
    EXPECT_FLOAT_EQ(W::ComputeDifficultyScoreFactor(), 1.0f);
    AddBlueprint(0x7699AF20, 0x5D0000A1, {Param::FloatKey(KEY_SCORE_FACTOR, 2.0f)});
    AddBlueprint(0xE3B31B2C, 0x5D0000A2, {Param::FloatKey(KEY_SCORE_FACTOR, 1.5f)});
    // Without the score key this one contributes 1, making the product 2.0 * 1.5 * 1.0 = 3.0.
    AddBlueprint(0x2F4D2B67, 0x5D0000A3, {});
    Talmor_Settings::SetWeaponDifficulty(0x5D0000A1);
    Talmor_Settings::SetAIDifficulty(0x5D0000A2);
    Talmor_Settings::SetTacticalDifficulty(0x5D0000A3);
    EXPECT_FLOAT_EQ(W::ComputeDifficultyScoreFactor(), 3.0f);
}

// The default level's difficulty ("medium", which a load chooses when none is chosen) names damage responses for
// the zones a player's bullet strikes: round the head half as much again, a limb three quarters, the body none
// (the rifle's own). A hit's largest zone wins; without zones there is nothing to multiply.
TEST_F(TalmorShotScoreTest, TheDefaultLevelsDifficultyGivesEachZoneItsDamageMultiplier)
{
    const u32 uBullet = Kelto_GetHashID(TALMOR_LEVELDATA_DAMAGETYPE_BULLET);
    AddBlueprint(Talmor_EntityDamage::uDAMAGETYPE_BLUEPRINT_TYPE, uBullet, {});
    const u32 uMedium = Kelto_GetHashID(TALMOR_LEVELDATA_QUARRY_DIFFICULTY);
    ASSERT_EQ(uMedium, 0xBFBE8F75u) << "the difficulty a load chooses when none is chosen";
    Kelto_FileAccess::Initialise();
    ScratchFolder xFolder;
    const auto fnWrite = [](Kelto_Chunk_Stream& s) { Talmor_LevelData_WriteQuarryBlueprints(s); };
    const auto Multiplier = [uBullet](std::vector<u32> auZones) {
        return W::ComputeZoneDamageMultiplier(auZones.data(), (u32)auZones.size(), uBullet);
    };

    // Chosen before the level's data is there, as the lobby and a load's start choose it: nothing to read then.
    Talmor_Settings::SetDifficulty(uMedium);
    // The id is remembered but no blueprint can be found yet, and a head zone then leaves the
    // damage unchanged at 1.
    EXPECT_EQ(Talmor_Settings::GetWeaponDifficultyBlueprint(), nullptr);
    EXPECT_FLOAT_EQ(Multiplier({9}), 1.0f);
    ASSERT_TRUE(LoadWrittenChunkFile(xFolder, fnWrite));
    // Looks up the blueprints for the difficulty chosen earlier. It has to follow the load, since
    // the first attempt had no data to find.
    Talmor_Settings::ApplyLoadedDifficulty();
    EXPECT_EQ(Talmor_Settings::GetDifficulty(), uMedium);
    ASSERT_NE(Talmor_Settings::GetWeaponDifficultyBlueprint(), nullptr);
    ASSERT_NE(Talmor_Settings::GetTacticalDifficultyBlueprint(), nullptr);
    ASSERT_NE(Talmor_Settings::GetAIDifficultyBlueprint(), nullptr);

    // With two zones the larger multiplier counts whatever their order: a limb's 0.75 with the
    // body's 1.0 gives 1.0. An empty list gives 0, not 1, so a caller must tell "no zones" apart
    // from a neutral multiplier.
    const struct
    {
        const char* szCase;
        std::vector<u32> auZones;
        f32 fMultiplier;
    } axCases[] = {
        {"the soldiers' head bone", {9}, 1.5f},
        {"the other zone round the head", {8}, 1.5f},
        {"a hand or a foot", {2}, 0.75f},
        {"an arm or a leg", {6}, 0.75f},
        {"the body", {11}, 1.0f},
        {"a body and a head struck by one bullet", {12, 9}, 1.5f},
        {"a limb and the body", {5, 12}, 1.0f},
        {"no zone", {}, 0.0f},
    };
    for (int iLoad = 0; iLoad < 2; ++iLoad)
    {
        // A second load of the level brings its types again, replacing the blueprints the settings chose.
        if (iLoad == 1)
        {
            // ApplyLoadedDifficulty is not called again after this load, so the multipliers must
            // stay right although the blueprints chosen the first time have been replaced.
            ASSERT_TRUE(LoadWrittenChunkFile(xFolder, fnWrite));
        }
        for (const auto& x : axCases)
            EXPECT_FLOAT_EQ(Multiplier(x.auZones), x.fMultiplier) << x.szCase << ", load " << iLoad + 1;
    }
    // The level's settings leave bullets to the wind as no settings do.
    EXPECT_TRUE(Talmor_Settings::GetWeaponDifficultyBlueprint()->GetBlueprintValueBool(0x8837EEB1u, false));
    // A difficulty the data does not hold leaves the chosen settings as they are.
    Talmor_Settings::SetDifficulty(0x0030C0EBu);
    // The lookup fails for this id, and the head multiplier of 1.5 checked next shows that the
    // earlier blueprints are still in use.
    Talmor_Settings::ApplyLoadedDifficulty();
    EXPECT_FLOAT_EQ(Multiplier({9}), 1.5f);
    Kelto_FileAccess::Shutdown();
}

TEST_F(TalmorShotScoreTest, AKillIsScoredByMovementRangeAndLocation)
{
    const u32 auBody[] = {5};
    // A victim's score is base * move * range * location, where move is 1 plus the speed across
    // the line of fire. The first row gives 20 * 10.5 = 210, the last 20 * (1 + 3) = 80.
    const struct
    {
        const char* szName;
        Kelto_Vector_3 xVelocity;
        f32 fTravelled;
        bool bActorWithRecord;
        f32 fMove, fRange, fLocation, fScored;
    } axCases[] = {
        {"still, 75 units, body", Kelto_Vector_3(0, 0, 0), 75.0f, true, 1.0f, 10.5f, 1.0f, 20.0f * 10.5f},
        // Moving along the line of fire does not count; across it does (|d x v| = 3).
        {"along the line", Kelto_Vector_3(7, 0, 0), 10.0f, false, 1.0f, 1.0f, 1.0f, 20.0f},
        {"across the line", Kelto_Vector_3(0, 3, 0), 10.0f, false, 4.0f, 1.0f, 1.0f, 80.0f},
    };
    for (const auto& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        // Each case opens its own shot, which empties the record; the victim therefore lands in
        // entry 0 and the count is 1 every time.
        W::BeginShotScore(7, true);
        Talmor_ShotScore_Hit xHit = KillRangedweaponShotscore(20.0f, x.fTravelled);
        // Fire runs along x, so a velocity of (7, 0, 0) has a zero cross product with it and (0,
        // 3, 0) has one of length 3.
        xHit.xDirection = Kelto_Vector_3(1, 0, 0);
        xHit.xVictimVelocity = x.xVelocity;
        xHit.bVictimActor = x.bActorWithRecord;
        // Zones are given only for the actor; the other rows pass a null pointer with a count of
        // 0, which must be accepted and give a location factor of 1.
        xHit.puZoneClasses = x.bActorWithRecord ? auBody : nullptr;
        xHit.uNumZones = x.bActorWithRecord ? 1 : 0;
        EXPECT_FLOAT_EQ(W::ScoreShotHit(xHit), x.fScored);
        const Talmor_ShotScore_Victim& v = W::GetShotScore().axVictims[0];
        EXPECT_EQ(v.fBase, 20.0f);
        EXPECT_EQ(v.fMove, x.fMove);
        EXPECT_FLOAT_EQ(v.fRange, x.fRange);
        EXPECT_EQ(v.fLocation, x.fLocation);
        EXPECT_FLOAT_EQ(v.fScored, x.fScored);
        EXPECT_EQ(W::GetShotScore().uScoredVictims, 1u);
    }

    // A hit that does not kill scores nothing and takes no entry; a carried explosive scores its own value.
    W::BeginShotScore(8, true);
    Talmor_ShotScore_Hit xWound = KillRangedweaponShotscore(20.0f, 10.0f);
    xWound.bKilled = false;
    EXPECT_EQ(W::ScoreShotHit(xWound), 0.0f);
    EXPECT_EQ(W::GetShotScore().uScoredVictims, 0u);
    // The hit still does not kill, so the score returned can come only from the explosive.
    xWound.bCarriedExplosive = true;
    EXPECT_FLOAT_EQ(W::ScoreShotHit(xWound), W::GetSharedSettings().fCarriedExplosiveScore);

    // Another shooter's bullet is not scored at all.
    W::BeginShotScore(9, false);
    EXPECT_EQ(W::ScoreShotHit(KillRangedweaponShotscore(20.0f, 10.0f)), 0.0f);
    // The id 9 is not kept: an unscored shot leaves the record with id 0, so nothing later can
    // match it by that id.
    EXPECT_EQ(W::GetShotScore().uShotID, 0u);
    EXPECT_EQ(W::GetShotScore().uScoredVictims, 0u);
}

TEST_F(TalmorShotScoreTest, AFifthKillOverwritesTheLastEntryButCountsInTheTotal)
{
    W::BeginShotScore(11, true);
    for (f32 fScore : {1.0f, 2.0f, 3.0f, 4.0f, 5.0f})
        W::ScoreShotHit(KillRangedweaponShotscore(fScore, 10.0f));
    const Talmor_ShotScore& r = W::GetShotScore();
    // The count goes on past the four stored entries, so it must not be used directly as an index
    // into axVictims.
    EXPECT_EQ(r.uScoredVictims, 5u);
    EXPECT_EQ(r.axVictims[2].fScored, 3.0f);
    EXPECT_EQ(r.axVictims[3].fScored, 5.0f);
    // The total comes from the scores as they were added, 1 + 2 + 3 + 4 + 5 = 15; summing the
    // entries left in the record would give only 11.
    m_pxRifle->FinishShotScore(Outcome(5));
    EXPECT_FLOAT_EQ(W::GetShotScore().fTotal, 15.0f);
}

TEST_F(TalmorShotScoreTest, TheFinishedShotIsSentToTheShooterAndMovesTheStreak)
{
    // A streak of 10 is capped at 4 (factor 3); two kills give a multikill factor of 1.5, which the
    // record's final score carries and the message leaves to the receiver.
    for (int i = 0; i < 10; ++i)
        m_xSystem.IncrementKillStreak();
    W::BeginShotScore(0x1234, true);
    W::ScoreShotHit(KillRangedweaponShotscore(10.0f, 10.0f));
    W::ScoreShotHit(KillRangedweaponShotscore(30.0f, 10.0f));
    Talmor_ShotScore_Outcome xOutcome = Outcome(2);
    xOutcome.bScoped = true;
    m_pxRifle->FinishShotScore(xOutcome);
    Deliver();
    const Talmor_ShotScore& r = W::GetShotScore();
    EXPECT_EQ(r.fTotal, 40.0f);
    EXPECT_EQ(r.fStreakFactor, 3.0f);
    EXPECT_EQ(r.fMultiKillFactor, 1.5f);
    EXPECT_EQ(r.fWeaponFactor, 1.0f);
    EXPECT_EQ(r.fDifficultyFactor, 1.0f);
    // 40 * 3 * 1.5 = 180 in the record, against 40 * 3 = 120 in the message.
    EXPECT_FLOAT_EQ(r.fFinalScore, 40.0f * 3.0f * 1.5f);
    EXPECT_EQ(r.fBulletCamScore, 0.0f) << "no local player, no bullet camera figures";
    // The streak grows by one for the shot, not by one for each of its two kills. The stored count
    // is not capped; only the factor made from it is.
    EXPECT_EQ(m_xSystem.GetKillStreak(), 11u);

    ASSERT_EQ(m_pxShooter->m_axSeen.size(), 1u);
    const SeenMessage& x = m_pxShooter->m_axSeen[0];
    // Four words: shot id, score as a float, number of kills, and the scoped flag in the last one.
    EXPECT_EQ(m_pxShooter->m_auSizes[0], 16u);
    EXPECT_EQ(x.uTo, SHOOTER);
    EXPECT_TRUE(x.bGuaranteed);
    f32 fFinal = 0.0f;
    // The word holds the float's bit pattern, so the bytes are copied; a cast would convert the
    // integer's value instead.
    std::memcpy(&fFinal, &x.auWords[1], 4);
    EXPECT_EQ(x.auWords[0], 0x1234u);
    EXPECT_FLOAT_EQ(fFinal, 120.0f);
    EXPECT_EQ(x.auWords[2], 2u);
    EXPECT_EQ(x.auWords[3], 1u) << "scoped byte, then padding";

    // A shot by someone who is not a player sends nothing.
    W::BeginShotScore(0x1235, false);
    Talmor_ShotScore_Outcome xAI = Outcome(1);
    xAI.bPlayerControlled = false;
    m_pxRifle->FinishShotScore(xAI);
    Deliver();
    // The count is still 1 from the player's shot above, so the flush delivered nothing new.
    EXPECT_EQ(m_pxShooter->m_axSeen.size(), 1u);
    EXPECT_EQ(W::GetShotScore().fTotal, 0.0f);
}

TEST_F(TalmorShotScoreTest, TheKillStreakRisesOnKillsAndEndsOnMisses)
{
    // Each case starts from a streak of 3. Hitting nothing but walls ends it, hitting an entity
    // without a streak kill keeps it, and a streak kill adds one.
    const struct
    {
        const char* szName;
        bool bHitEntity, bStreakKill;
        u32 uStreak;
    } axCases[] = {
        {"walls only", false, false, 0},
        {"a wound", true, false, 3},
        {"a kill", true, true, 4},
    };
    for (const auto& x : axCases)
    {
        m_xSystem.ResetKillStreak();
        for (int i = 0; i < 3; ++i)
            m_xSystem.IncrementKillStreak();
        W::BeginShotScore(1, true);
        Talmor_ShotScore_Outcome xOutcome = Outcome(x.bStreakKill ? 1 : 0);
        // Outcome sets both flags from the kill count, so the wound case, an entity hit with no
        // kills, has to be written in here.
        xOutcome.bHitEntity = x.bHitEntity;
        xOutcome.bStreakKill = x.bStreakKill;
        m_pxRifle->FinishShotScore(xOutcome);
        EXPECT_EQ(m_xSystem.GetKillStreak(), x.uStreak) << x.szName;
    }
}

TEST_F(TalmorShotScoreTest, TheBreakdownShowsTheCopiedShotWhileTheVariableIsSet)
{
    // The victims score 20 * 10.5 = 210 and 4, a base of 214. No streak has been built up, so its
    // factor is 1, and two kills give 321.
    W::BeginShotScore(21, true);
    W::ScoreShotHit(KillRangedweaponShotscore(20.0f, 75.0f));
    W::ScoreShotHit(KillRangedweaponShotscore(4.0f, 10.0f));
    m_pxRifle->FinishShotScore(Outcome(2));

    // Clear: neither the copy nor the report runs.
    W::CopyScoreForDisplay(300, 21);
    W::RenderScoreBreakdown();
    EXPECT_TRUE(m_xSink.m_asLines.empty());
    EXPECT_EQ(W::GetDisplayShotScore().uShotID, 0u);

    ASSERT_TRUE(Kelto_CommandConsole::SetVar_Bool("Talmor.Weapon.ShowScoreBreakdowns", true));
    W::RenderScoreBreakdown();
    EXPECT_TRUE(m_xSink.m_asLines.empty()) << "nothing copied yet";
    // The live record holds shot 21, so a request for 22 is refused and the display copy keeps its
    // empty id of 0.
    W::CopyScoreForDisplay(300, 22);
    EXPECT_EQ(W::GetDisplayShotScore().uShotID, 0u) << "another shot's copy request";
    W::CopyScoreForDisplay(300, 21);
    W::RenderScoreBreakdown();
    // The stats figure is whatever the caller passed to CopyScoreForDisplay, here 300, and need
    // not equal the final score. Victims are numbered from 0.
    const std::vector<std::string> asExpected = {
        "Final score = 321.00 = 214.00 (base) * 1.00 (diff) * 1.00 (wpn) * 1.00 (streak) * 1.50 (mkill)",
        "(stored in stats as 300)",
        "Victim breakdown (2 total):",
        "0.  210.0 = 20.0 (base) * 1.0 (move) * 10.5 (range) * 1.0 (loc)",
        "1.  4.0 = 4.0 (base) * 1.0 (move) * 1.0 (range) * 1.0 (loc)",
    };
    EXPECT_EQ(m_xSink.m_asLines, asExpected);
    // Victim lines are indented from 10 to 50, and each line sits 14 below the one before.
    EXPECT_EQ(m_xSink.m_afX, (std::vector<f32>{10, 10, 10, 50, 50}));
    EXPECT_EQ(m_xSink.m_afY, (std::vector<f32>{112, 126, 140, 154, 168}));

    // With a bullet-camera score two more lines follow the stats line.
    Talmor_ShotScore xWithCamera = W::GetShotScore();
    // The copy keeps the two victims and takes a new id, which the request for shot 23 must match
    // once SetShotScore has made it the live record.
    xWithCamera.uShotID = 23;
    xWithCamera.fBulletCamBase = 321.0f;
    xWithCamera.fLungFactor = 1.5f;
    xWithCamera.fRecentSequenceFactor = 0.5f;
    // The figures agree with one another: 321 * 1.5 * 0.5 = 240.75.
    xWithCamera.fBulletCamScore = 240.75f;
    xWithCamera.fThresholdBefore = 100.0f;
    xWithCamera.fThresholdAfter = 150.0f;
    W::SetShotScore(xWithCamera);
    W::CopyScoreForDisplay(7, 23);
    m_xSink.m_asLines.clear();
    W::RenderScoreBreakdown();
    // Final score, stats, the two camera lines, the victim heading and one line per victim.
    ASSERT_EQ(m_xSink.m_asLines.size(), 5u + 2u);
    EXPECT_EQ(m_xSink.m_asLines[2], "Bullet cam score = 240.75 = 321.00 (base * wpn * mkill) * 1.50 (lung) * 0.50 (recent seq)");
    EXPECT_EQ(m_xSink.m_asLines[3], "  Previous threshold = 100.00; New threshold = 150.00");

    // Clearing the variable stops the report and keeps the copy.
    ASSERT_TRUE(Kelto_CommandConsole::SetVar_Bool("Talmor.Weapon.ShowScoreBreakdowns", false));
    m_xSink.m_asLines.clear();
    W::CopyScoreForDisplay(1, 24);
    W::RenderScoreBreakdown();
    EXPECT_TRUE(m_xSink.m_asLines.empty());
    // Shot 23 and its stats value of 7 are still held, so neither clearing the variable nor a
    // refused copy empties the display record.
    EXPECT_EQ(W::GetDisplayShotScore().uShotID, 23u);
    EXPECT_EQ(W::GetDisplayShotScore().uStatsValue, 7u);
}

TEST_F(TalmorShotScoreTest, ThePlayerInfosKillScoreHandsItsShotToTheBreakdown)
{
    ASSERT_TRUE(Kelto_CommandConsole::SetVar_Bool("Talmor.Weapon.ShowScoreBreakdowns", true));
    W::BeginShotScore(41, true);
    W::ScoreShotHit(KillRangedweaponShotscore(20.0f, 75.0f));
    m_pxRifle->FinishShotScore(Outcome(1));
    ASSERT_FLOAT_EQ(W::GetShotScore().fFinalScore, 210.0f);

    // The player info credits a kill score to its statistics in steps of 5; the breakdown shows
    // the figure it stored, but only for the shot the live record holds.
    Talmor_ShotScoreTracker xTracker;
    // Shot 40 is not the live one, so its score is credited without touching the display copy.
    xTracker.AddKillScore(40, 212.0f, 1, 0);
    EXPECT_NE(W::GetDisplayShotScore().uShotID, 41u);
    xTracker.AddKillScore(41, 212.0f, 1, 0);
    EXPECT_EQ(W::GetDisplayShotScore().uShotID, 41u);
    // 212 falls to 210, the multiple of 5 below it. This is the tracker's own rounding of the
    // score it was given; the final score of 210 checked next comes from 20 * 10.5 in the live
    // record.
    EXPECT_EQ(W::GetDisplayShotScore().uStatsValue, 210u);
    EXPECT_FLOAT_EQ(W::GetDisplayShotScore().fFinalScore, 210.0f);
    W::RenderScoreBreakdown();
    // Final score, stats, the victim heading and a single victim; no camera lines, as this shot
    // has no bullet camera score.
    ASSERT_EQ(m_xSink.m_asLines.size(), 4u);
    EXPECT_EQ(m_xSink.m_asLines[1], "(stored in stats as 210)");
}

TEST_F(TalmorShotScoreTest, TheBreakdownOfMoreVictimsThanEntriesStaysInsideTheRecord)
{
    ASSERT_TRUE(Kelto_CommandConsole::SetVar_Bool("Talmor.Weapon.ShowScoreBreakdowns", true));
    W::BeginShotScore(31, true);
    for (f32 fScore : {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f})
        W::ScoreShotHit(KillRangedweaponShotscore(fScore, 10.0f));
    m_pxRifle->FinishShotScore(Outcome(6));
    W::CopyScoreForDisplay(0, 31);
    W::RenderScoreBreakdown();
    // The report prints a line for each victim counted, not for each entry stored, so victims past
    // the fourth have no entry of their own.
    ASSERT_EQ(m_xSink.m_asLines.size(), 3u + 6u);
    EXPECT_EQ(m_xSink.m_asLines[2], "Victim breakdown (6 total):");
    // Victim 5 is read from the fourth entry, which held 4, then 5, and finally 6; indexing by the
    // victim number would read past the array.
    EXPECT_EQ(m_xSink.m_asLines[8], "5.  6.0 = 6.0 (base) * 1.0 (move) * 1.0 (range) * 1.0 (loc)")
        << "the last entry holds the latest victim";
}
