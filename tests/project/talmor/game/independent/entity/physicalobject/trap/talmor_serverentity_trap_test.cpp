/*
 * Drives server traps and trip mines through arming, victim search, damage, explosion, rewards,
 * chunk streaming and creation from placement records. The fixture loads test blueprints and
 * installs RecordRadial as the traps' radial damage applier, so an explosion ends as an entry in
 * Radials() that a test can inspect. Messages bound for client machines are collected by the test
 * platform and fetched with TakeSent(), which also empties that collection, so calling it before
 * an action separates old traffic from new. The list and the applier are static state shared by
 * the tests, which is why SetUp clears and installs them and TearDown removes the applier.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "kelto/independent/blueprint/blueprint_test_data.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_endian.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_los_records.h"
#include "project/talmor/game/independent/entity/damage/talmor_entitydamage.h"
#include "project/talmor/game/independent/entity/damage/talmor_entitydamage_world.h"
#include "project/talmor/game/independent/entity/physicalobject/trap/talmor_serverentity_trap.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "project/talmor/game/independent/entity/triggers/talmor_triggers_test_support.h"
#include "support/kelto_test_asserts.h"

using namespace talmor_triggers_test;

namespace
{
typedef Talmor_ServerEntity_Trap Trap;
typedef Talmor_ServerEntity_TripMine TripMine;

const u32 SERVERENTITY_TRAP_TYPE = Trap::uBLUEPRINT_TYPE;
const u32 DAMAGE_TYPE_BP = Talmor_EntityDamage::uDAMAGETYPE_BLUEPRINT_TYPE;
// A trap with a box of half a metre and an arming delay of 0.5 s; one that goes off only when shot; a trip mine.
const u32 SERVERENTITY_TRAP_MINE = 0x6850A, SHOT_ONLY = 0x6850B, WIRE = 0x6850C;
// Damage types that do and do not reward the destroyer.
const u32 BULLET = 0x6851A, SILENT = 0x6851B;
// Allegiance values, not guids: Enemy() gives the first to its actors, and owners are given the
// second so that a test can see a trap take it over.
const u32 ENEMY = 0x11111111, FRIEND = 0x22222222;
const u32 TRAP_GUID = 6860;

// The fourth field is a raw 32-bit word, so the float's bit pattern is copied rather than its
// value converted: 0.5f is stored as 0x3F000000, where a cast would store 0. The third field tells
// the kinds apart: 0 integer, 1 float, 2 bool, 3 hash.
TestParam SERVERENTITY_TRAP_F(u32 uKey, f32 f)
{
    u32 u;
    std::memcpy(&u, &f, 4);
    return {uKey, 0, 1, u, ""};
}
TestParam SERVERENTITY_TRAP_I(u32 uKey, s32 i) { return {uKey, 0, 0, static_cast<u32>(i), ""}; }
TestParam SERVERENTITY_TRAP_B(u32 uKey, bool b) { return {uKey, 0, 2, b ? 1u : 0u, ""}; }
TestParam SERVERENTITY_TRAP_H(u32 uKey, u32 u) { return {uKey, 0, 3, u, ""}; }

// Holds the parameters shared by the three trap blueprints and appends axMore, so a blueprint row
// states just what sets it apart. The values here are the source of numbers expected further down,
// such as health 10, damage 80, radii 1 and 4, and reward 25.
std::vector<TestParam> Box(std::vector<TestParam> axMore)
{
    std::vector<TestParam> ax = {SERVERENTITY_TRAP_B(Trap::uUSE_TRIGGER_BOX, true),     SERVERENTITY_TRAP_F(Trap::uTRIGGER_BOX_MIN_X, -0.5f),
                                 SERVERENTITY_TRAP_F(Trap::uTRIGGER_BOX_MAX_X, 0.5f),   SERVERENTITY_TRAP_F(Trap::uTRIGGER_BOX_MIN_Y, -0.5f),
                                 SERVERENTITY_TRAP_F(Trap::uTRIGGER_BOX_MAX_Y, 0.5f),   SERVERENTITY_TRAP_F(Trap::uTRIGGER_BOX_MIN_Z, -0.5f),
                                 SERVERENTITY_TRAP_F(Trap::uTRIGGER_BOX_MAX_Z, 0.5f),   SERVERENTITY_TRAP_F(Trap::uARMING_DELAY, 0.5f),
                                 SERVERENTITY_TRAP_F(Trap::uHEALTH, 10.0f),             SERVERENTITY_TRAP_F(Trap::uDAMAGE, 80.0f),
                                 SERVERENTITY_TRAP_F(Trap::uRADIUS_FULL_DAMAGE, 1.0f),  SERVERENTITY_TRAP_F(Trap::uRADIUS_NO_DAMAGE, 4.0f),
                                 SERVERENTITY_TRAP_H(Trap::uDAMAGE_TYPE, 0x77),         SERVERENTITY_TRAP_H(Trap::uEXPLOSION_EFFECT, 0x88),
                                 SERVERENTITY_TRAP_I(Trap::uREWARD_VALUE, 25)};
    ax.insert(ax.end(), axMore.begin(), axMore.end());
    return ax;
}

// A function-local static is built on first use and lives until the program ends, so requests stay
// in it from one test to the next unless cleared. It sits outside the fixture because RecordRadial
// is a plain function and has no fixture object to reach.
std::vector<Talmor_EntityDamage_RequestRadial>& Radials()
{
    static std::vector<Talmor_EntityDamage_RequestRadial> s_ax;
    return s_ax;
}

// Stores a copy, so the request can be read after the explosion that built it has returned.
void RecordRadial(Talmor_EntityDamage_RequestRadial& rxRequest) { Radials().push_back(rxRequest); }

class TrapTest : public TalmorTriggerFixture
{
protected:
    void SetUp() override
    {
        TalmorTriggerFixture::SetUp();
        Kelto_Blueprint_System::Reset();
        const TestType xTraps = {SERVERENTITY_TRAP_TYPE,
                                 {{SERVERENTITY_TRAP_MINE, SERVERENTITY_TRAP_MINE, 0, Box({})},
                                  {SHOT_ONLY, SHOT_ONLY, 0, Box({SERVERENTITY_TRAP_I(Trap::uTRAP_TYPE, Trap::TYPE_SHOT_ONLY)})},
                                  {WIRE, WIRE, 0, Box({SERVERENTITY_TRAP_I(Trap::uTRAP_TYPE, Trap::TYPE_TRIPMINE)})}}};
        const TestType xDamageTypes = {DAMAGE_TYPE_BP,
                                       {{BULLET, BULLET, 0, {SERVERENTITY_TRAP_B(Trap::uNO_TRAP_REWARD, false)}},
                                        {SILENT, SILENT, 0, {SERVERENTITY_TRAP_B(Trap::uNO_TRAP_REWARD, true)}}}};
        // The blueprints have to be loaded before a test makes its first trap, because MakeTrap
        // applies the trap's blueprint straight away.
        LoadTestBody(WriteTestBody(3, false, {xTraps, xDamageTypes}), false);
        Radials().clear();
        Trap::SetRadialApplier(&RecordRadial);
    }
    void TearDown() override
    {
        // The applier is static, so leaving it set would send the explosions of later tests in the
        // same program to RecordRadial.
        Trap::SetRadialApplier(nullptr);
        TalmorTriggerFixture::TearDown();
        Kelto_Blueprint_System::Shutdown();
    }

    // Builds a trap step by step without a placement record. ApplyOwnBlueprint takes no arguments,
    // so the type and blueprint hashes must be set before it. A hash that was not loaded, such as
    // 0x4444, still yields a trap, but one that lacks the blueprint's values. Tests with several
    // traps must pass different guids.
    static Trap* MakeTrap(u32 uBlueprint, u32 uOwner, const Kelto_Vector_3& xAt, u32 uGuid = TRAP_GUID)
    {
        Trap* pxTrap = new Trap(TALMOR_ENTITYCLASS_TRAP, uGuid, uOwner, true);
        pxTrap->SetBlueprintTypeHash(SERVERENTITY_TRAP_TYPE);
        pxTrap->SetBlueprintHash(uBlueprint);
        Talmor_TrapPlacement xPlacement;
        xPlacement.m_xPosition = xAt;
        pxTrap->Place(xPlacement);
        pxTrap->ApplyOwnBlueprint();
        return pxTrap;
    }
    // The stance is set explicitly because the box used to find a victim depends on the posture.
    static Talmor_ServerEntity_Actor* Enemy(u32 uGuid, const Kelto_Vector_3& xAt)
    {
        Talmor_ServerEntity_Actor* pxActor = MakeActor(uGuid, xAt);
        pxActor->SetAllegiance(ENEMY);
        pxActor->SetInitialStance(Talmor_ServerEntity_Actor::STANCE_STANDING);
        return pxActor;
    }
    // A shot of the given damage type that leaves the object at no health.
    static Talmor_PhysicalObject_DamageRequest Shot(u32 uAttacker, u32 uInstigator, u32 uType, u32 uSequence)
    {
        Talmor_PhysicalObject_DamageRequest x;
        x.m_uDamageTypeHash = uType;
        x.m_uAttackerGuid = uAttacker;
        x.m_uInstigatorGuid = uInstigator;
        // Ten times the health of 10 that Box() gives, so one shot is enough.
        x.m_fAmount = 100.0f;
        x.m_uSequenceId = uSequence;
        return x;
    }
    // What left for the client machines since the last call, packed messages opened.
    std::vector<SentMessage> TakeSent()
    {
        // Messages may still wait in the send buffers. Without the flush they would be missing
        // from this result and turn up in a later call, where they would be blamed on the wrong
        // action.
        Kelto_Network::FlushMessageBuffers();
        std::vector<SentMessage> ax = OpenPacked(m_xPlatform.m_axSent);
        m_xPlatform.m_axSent.clear();
        return ax;
    }
    static std::vector<SentMessage> OfID(const std::vector<SentMessage>& ax, u16 usID)
    {
        std::vector<SentMessage> axOut;
        for (const SentMessage& x : ax)
            if (x.usID == usID)
                axOut.push_back(x);
        return axOut;
    }
};

// Returns the bytes the trap writes, cut at the stream's position so that unused buffer space is
// left out. Comparing two such vectors compares everything the traps stream, including fields that
// have no getter.
std::vector<u8> Chunk(Trap& rxTrap)
{
    Kelto_Chunk_Memory_Stream xStream(256, true);
    rxTrap.WriteToChunkStream(xStream);
    return std::vector<u8>(xStream.GetBuffer(), xStream.GetBuffer() + xStream.GetPosition());
}
} // namespace

// The three actors stand at the same spot, so allegiance, health and time decide the outcome, not
// position. At y = 1 a standing box spans -0.9 to 1.02, which overlaps the trap's -0.5 to 0.5.
TEST_F(TrapTest, ArmsOnlyStrictlyAfterTheDelayAndOnlyForLivingEnemies)
{
    Trap* pxTrap = MakeTrap(SERVERENTITY_TRAP_MINE, KELTO_GUID_UNREGISTERED, Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    // Standing at the trap: the standing box reaches from the feet 1.9 m down to 0.02 above.
    Talmor_ServerEntity_Actor* pxFriend = MakeActor(7001, Kelto_Vector_3(0.0f, 1.0f, 0.0f));
    pxFriend->SetAllegiance(pxTrap->GetAllegiance());
    Talmor_ServerEntity_Actor* pxDead = Enemy(7002, Kelto_Vector_3(0.0f, 1.0f, 0.0f));
    pxDead->SetHealth(0.0f);
    Talmor_ServerEntity_Actor* pxEnemy = Enemy(7003, Kelto_Vector_3(0.0f, 1.0f, 0.0f));
    const f32 fArmedAt = pxTrap->GetPlacementTime() + pxTrap->GetArmingDelay();

    pxTrap->Update();
    EXPECT_FALSE(pxTrap->HasExploded());
    // 0.125 has an exact binary form, so four frames add up to precisely 0.5 s and the game time
    // can be compared with fArmedAt for equality. Steps of 0.1 would carry rounding errors and
    // could miss the boundary.
    for (int i = 0; i < 4; ++i)
    {
        Frame(0.125);
        pxTrap->Update();
    }
    ASSERT_EQ(Kelto_Timers::GetGameTime(), fArmedAt);
    pxTrap->Update();
    EXPECT_FALSE(pxTrap->HasExploded()) << "exactly at the arming time";
    // FindVictim does not look at the arming time: it already names the enemy here. This shows
    // that the delay alone held the trap back in the updates above.
    EXPECT_EQ(pxTrap->FindVictim(), pxEnemy->GetGuid()) << "the friend and the dead actor are passed over";

    // Without the enemy nobody sets it off, however long it waits.
    pxEnemy->SetHealth(0.0f);
    // The time is now 0.125 s past the arming time, so from here on the lack of a living enemy is
    // the one thing that keeps the trap quiet.
    Frame(0.125);
    pxTrap->Update();
    EXPECT_FALSE(pxTrap->HasExploded());
    pxEnemy->SetHealth(100.0f);
    // No frame passes between the two updates. The enemy's restored health is the only change, so
    // it must be what sets the trap off.
    pxTrap->Update();
    EXPECT_TRUE(pxTrap->HasExploded());
    EXPECT_TRUE(pxTrap->IsMarkedForDestruction());
    ASSERT_EQ(Radials().size(), 1u);
    const Talmor_EntityDamage_RequestRadial& r = Radials()[0];
    // The trap is both the attacker and the guid to ignore, so its own blast leaves it out.
    EXPECT_EQ(r.m_uAttackerGuid, TRAP_GUID);
    EXPECT_EQ(r.m_uIgnoreGuid, TRAP_GUID);
    EXPECT_EQ(r.m_uDamageTypeHash, 0x77u);
    EXPECT_FLOAT_EQ(r.m_fDamage, 80.0f);
    // Box() sets no impulse, so 1 is what a trap uses without that parameter.
    EXPECT_FLOAT_EQ(r.m_fImpulse, 1.0f);
    EXPECT_FLOAT_EQ(r.m_fRadiusFor100PercentDamage, 1.0f);
    EXPECT_FLOAT_EQ(r.m_fRadiusFor0PercentDamage, 4.0f);
    EXPECT_TRUE(r.m_bRequireLineOfSight);
    // Nobody owns this trap and nobody shot it, so there is no one to name as instigator.
    EXPECT_EQ(r.m_uInstigatorGuid, (u32)KELTO_GUID_UNREGISTERED);
}

TEST_F(TrapTest, PostureBoxesReachAsFarAsThePostureLies)
{
    // The trap's box is a metre wide around the origin; the actors stand behind it or above it.
    struct Case
    {
        s32 iStance;
        f32 fHeight;
        f32 fZ;
        bool bFound;
    };
    const s32 PRONE = Talmor_ServerEntity_Actor::STANCE_PRONE;
    const s32 CROUCHING = Talmor_ServerEntity_Actor::STANCE_CROUCHING;
    const s32 STANDING = Talmor_ServerEntity_Actor::STANCE_STANDING;
    // The trap's box spans -0.5 to 0.5 on each axis. Behind it, a lying body at z = -1.4 reaches
    // to -0.4 and overlaps by 0.1. Above it, the lower edge must come down to 0.5: standing 2.0 -
    // 1.9 = 0.1 does, crouching 2.0 - 1.3 = 0.7 does not but 1.5 - 1.3 = 0.2 does, lying 1.5 -
    // 0.45 = 1.05 does not but 0.9 - 0.45 = 0.45 does.
    const Case axCases[] = {
        // 1.4 m behind: only a lying body (a metre either way along it) reaches back to the box.
        {PRONE, 0.0f, -1.4f, true},
        {CROUCHING, 0.0f, -1.4f, false},
        {STANDING, 0.0f, -1.4f, false},
        // Above it: the standing box reaches 1.9 m down, the crouching 1.3 m, the lying 0.45 m.
        {STANDING, 2.0f, 0.0f, true},
        {CROUCHING, 2.0f, 0.0f, false},
        {CROUCHING, 1.5f, 0.0f, true},
        {PRONE, 1.5f, 0.0f, false},
        {PRONE, 0.9f, 0.0f, true},
    };
    // One trap serves every case because it is not updated here: FindVictim merely searches, so
    // nothing explodes and no arming time has to pass.
    Trap* pxTrap = MakeTrap(SERVERENTITY_TRAP_MINE, KELTO_GUID_UNREGISTERED, Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    u32 uGuid = 7100;
    for (const Case& c : axCases)
    {
        Talmor_ServerEntity_Actor* pxActor = Enemy(uGuid++, Kelto_Vector_3(0.0f, c.fHeight, c.fZ));
        pxActor->SetInitialStance(c.iStance);
        // Earlier actors have no health and are passed over, so the guid found can be that of the
        // current actor alone. If they stayed alive, a hit from one case could hide the result of
        // the next.
        EXPECT_EQ(pxTrap->FindVictim() == pxActor->GetGuid(), c.bFound)
            << "stance " << c.iStance << " height " << c.fHeight << " z " << c.fZ;
        // Out of the way of the next case.
        pxActor->SetHealth(0.0f);
    }
}

// Destruction by damage takes two steps: ApplyDamage records who did it and sends the reward at
// once, while the blast waits for the following Update. Shooter and owner are different actors
// here, so the checks can tell which of them gets the credit.
TEST_F(TrapTest, ShotOnlyTrapExplodesByHealthAndCreditsTheShooter)
{
    Talmor_ServerEntity_Actor* pxShooter = MakePlayer(PLAYER_A, 7201, Kelto_Vector_3(20.0f, 0.0f, 0.0f));
    Talmor_ServerEntity_Actor* pxOwner = MakeActor(7202, Kelto_Vector_3(30.0f, 0.0f, 0.0f));
    pxOwner->SetAllegiance(FRIEND);
    Trap* pxTrap = MakeTrap(SHOT_ONLY, pxOwner->GetGuid(), Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(pxTrap->GetAllegiance(), FRIEND) << "taken from the owner";
    Enemy(7203, Kelto_Vector_3(0.0f, 1.0f, 0.0f));
    // One second is well past the 0.5 s delay, so the trap's silence comes from its type and not
    // from arming.
    Frame(1.0);
    pxTrap->Update();
    EXPECT_FALSE(pxTrap->HasExploded()) << "type 2 ignores actors";
    EXPECT_EQ(pxTrap->FindVictim(), (u32)KELTO_GUID_UNREGISTERED);

    // A player's bullet (attacker the bullet, instigator the shooter) with its shot's sequence id.
    pxTrap->ApplyDamage(Shot(0x5555, pxShooter->GetGuid(), BULLET, 42), false, false);
    EXPECT_FALSE(pxTrap->HasExploded()) << "the explosion waits for the next update";
    // The credit goes to the instigator and not to the attacker guid 0x5555. The shooter's player
    // info guid is recorded beside the actor's guid.
    EXPECT_EQ(pxTrap->GetDamagerGuid(), pxShooter->GetGuid());
    EXPECT_EQ(pxTrap->GetDamagerPlayerInfoGuid(), PLAYER_A);
    // The shooter's player info passes the reward on to its clients.
    const std::vector<SentMessage> axRewards = OfID(TakeSent(), KELTO_MSG_TRIGGER_REWARD_EVENT);
    // This has to stop the test on an empty list, because the loop below would then run no checks.
    ASSERT_FALSE(axRewards.empty());
    bool bToShooter = false;
    for (const SentMessage& x : axRewards)
    {
        // Copies may go to several machines. At least one must reach machine 1, the one PLAYER_A
        // plays on.
        bToShooter |= x.iMachine == 1;
        EXPECT_TRUE(x.bGuaranteed);
        // The payload is two little-endian words: the kind of reward, then its value, here the 25
        // set in Box().
        ASSERT_EQ(x.aucData.size(), 8u);
        EXPECT_EQ(Kelto_Endian_LoadLE32(x.aucData.data()), Trap::uREWARD_TRAP_DESTROYED);
        EXPECT_EQ(Kelto_Endian_LoadLE32(x.aucData.data() + 4), 25u);
    }
    EXPECT_TRUE(bToShooter);

    pxTrap->Update();
    ASSERT_EQ(Radials().size(), 1u);
    // The shooter takes precedence over the owner as instigator of the blast.
    EXPECT_EQ(Radials()[0].m_uInstigatorGuid, pxShooter->GetGuid());
    // The shot's own sequence id is kept: the shooter's bullet camera follows it.
    EXPECT_EQ(Radials()[0].m_uSequenceId, 42u);
}

// Two things decide the outcome: the damage type says whether a reward is sent, and the trap's
// blueprint says how much it is worth. A reward worth 0 is still sent, which differs from sending
// none.
TEST_F(TrapTest, RewardDependsOnTheDamageTypeAndTheTrapBlueprint)
{
    Talmor_ServerEntity_Actor* pxShooter = MakePlayer(PLAYER_A, 7301, Kelto_Vector_3(20.0f, 0.0f, 0.0f));
    struct Case
    {
        u32 uBlueprint;
        u32 uDamageType;
        bool bRewarded;
        u32 uValue;
    };
    const Case axCases[] = {
        {SERVERENTITY_TRAP_MINE, BULLET, true, 25},
        {SERVERENTITY_TRAP_MINE, SILENT, false, 0},
        // An unknown damage type has no say: nothing is sent.
        {SERVERENTITY_TRAP_MINE, 0x999, false, 0},
        // A trap without a blueprint rewards 0.
        {0x4444, BULLET, true, 0},
    };
    u32 uGuid = TRAP_GUID;
    for (const Case& c : axCases)
    {
        Trap* pxTrap = MakeTrap(c.uBlueprint, KELTO_GUID_UNREGISTERED, Kelto_Vector_3(0.0f, 0.0f, 0.0f), uGuid++);
        // The trap with the unknown hash 0x4444 gets neither health nor destructibility from a
        // blueprint. Setting both by hand lets the same shot destroy the trap in every case.
        pxTrap->SetHealth(10.0f);
        pxTrap->SetDestructible(true);
        // Drops what making the trap sent, so that the list taken below starts with the shot.
        TakeSent();
        pxTrap->ApplyDamage(Shot(pxShooter->GetGuid(), KELTO_GUID_UNREGISTERED, c.uDamageType, 0), false, false);
        const std::vector<SentMessage> axRewards = OfID(TakeSent(), KELTO_MSG_TRIGGER_REWARD_EVENT);
        // Where no reward is expected the loop below has nothing to visit, so uValue counts only
        // in the rewarded cases.
        ASSERT_EQ(!axRewards.empty(), c.bRewarded) << "blueprint " << c.uBlueprint << " type " << c.uDamageType;
        for (const SentMessage& x : axRewards)
            EXPECT_EQ(Kelto_Endian_LoadLE32(x.aucData.data() + 4), c.uValue);
        // The attacker stands in for a missing instigator.
        EXPECT_EQ(pxTrap->GetDamagerGuid(), pxShooter->GetGuid());
    }
}

// One update finds two reasons to explode: no health left, and an enemy in the box after the
// delay. They must lead to a single blast, and a further update of the exploded trap must add
// none.
TEST_F(TrapTest, FoundVictimAtNoHealthExplodesOnce)
{
    // Made with the trap's own guid, it records the messages that reach the client side under that
    // guid. It has to exist before the explosion to see the destruct.
    ListeningClient* pxClient = new ListeningClient(TRAP_GUID);
    Trap* pxTrap = MakeTrap(SERVERENTITY_TRAP_MINE, KELTO_GUID_UNREGISTERED, Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    Enemy(7401, Kelto_Vector_3(0.0f, 1.0f, 0.0f));
    pxTrap->SetHealth(0.0f);
    Frame(1.0);
    pxTrap->Update();
    EXPECT_EQ(Radials().size(), 1u);
    pxTrap->Update();
    EXPECT_EQ(Radials().size(), 1u);
    // The destruct is one byte, the exploded flag, guaranteed, to the client entities.
    u32 uDestructs = 0;
    for (const SeenMessage& x : pxClient->m_axSeen)
    {
        if (x.usID != KELTO_MSG_DESTRUCT)
            continue;
        ++uDestructs;
        EXPECT_TRUE(x.bGuaranteed);
        EXPECT_EQ(x.uFrom, TRAP_GUID);
        EXPECT_EQ(x.uTo, (u32)KELTO_GUID_MY_CLIENT_ENTITIES);
    }
    EXPECT_EQ(uDestructs, 1u);
    const std::vector<SentMessage> axDestructs = OfID(TakeSent(), KELTO_MSG_DESTRUCT);
    ASSERT_FALSE(axDestructs.empty());
    for (const SentMessage& x : axDestructs)
    {
        ASSERT_EQ(x.aucData.size(), 1u);
        EXPECT_EQ(x.aucData[0], 1u);
    }
    // A trap removed without exploding says so.
    Trap* pxQuiet = MakeTrap(SERVERENTITY_TRAP_MINE, KELTO_GUID_UNREGISTERED, Kelto_Vector_3(5.0f, 0.0f, 0.0f), TRAP_GUID + 1);
    // No update and no damage come first, so this removal has no blast behind it and the flag byte
    // is 0 where the exploded trap sent 1.
    pxQuiet->DestroyAndNotify();
    const std::vector<SentMessage> axQuiet = OfID(TakeSent(), KELTO_MSG_DESTRUCT);
    ASSERT_FALSE(axQuiet.empty());
    EXPECT_EQ(axQuiet[0].aucData, std::vector<u8>{0});
}

// Explode() is called directly, so there is no shot whose sequence id could be kept, and the owner
// becomes the instigator. An owner who is a player gets a newly drawn id, while an AI owner leaves
// it at 0. The drawn value is not fixed, so the test asks merely that it is not 0.
TEST_F(TrapTest, SequenceIdIsDrawnOnlyForAPlayerInstigatorWithoutOne)
{
    Talmor_ServerEntity_Actor* pxPlayer = MakePlayer(PLAYER_A, 7501, Kelto_Vector_3(20.0f, 0.0f, 0.0f));
    Talmor_ServerEntity_Actor* pxAI = MakeActor(7502, Kelto_Vector_3(30.0f, 0.0f, 0.0f));
    Trap* pxByPlayer = MakeTrap(SERVERENTITY_TRAP_MINE, pxPlayer->GetGuid(), Kelto_Vector_3(0.0f, 0.0f, 0.0f), TRAP_GUID);
    Trap* pxByAI = MakeTrap(SERVERENTITY_TRAP_MINE, pxAI->GetGuid(), Kelto_Vector_3(5.0f, 0.0f, 0.0f), TRAP_GUID + 1);
    pxByPlayer->Explode();
    pxByAI->Explode();
    ASSERT_EQ(Radials().size(), 2u);
    EXPECT_NE(Radials()[0].m_uSequenceId, 0u);
    EXPECT_EQ(Radials()[0].m_uInstigatorGuid, pxPlayer->GetGuid());
    EXPECT_EQ(Radials()[1].m_uSequenceId, 0u);
    EXPECT_EQ(Radials()[1].m_uInstigatorGuid, pxAI->GetGuid());
}

TEST_F(TrapTest, UnshootableTrapTakesNoLineTestAndNoRadialDamage)
{
    Trap* pxTrap = MakeTrap(SERVERENTITY_TRAP_MINE, KELTO_GUID_UNREGISTERED, Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    // The line starts at x = -5 and runs 10 m along +x. It meets the near face of the trap's box
    // at x = -0.5, hence the expected distance of 4.5.
    const Kelto_LOS_InputData xLine(Kelto_Vector_3(-5.0f, 0.0f, 0.0f), Kelto_Vector_3(1.0f, 0.0f, 0.0f), 0, 10.0f);
    Kelto_LOS_Result xResult;
    xResult.Initialise(10.0f);
    EXPECT_TRUE(pxTrap->TestLineOfSight(xLine, xResult));
    EXPECT_NEAR(xResult.m_fDistanceToIntersection, 4.5f, 1e-4f);
    EXPECT_EQ(xResult.m_uEntityHit, TRAP_GUID);
    // The arguments are pairs of minimum and maximum per axis. The trap's box ends at x = 0.5, so
    // a box starting at 0.4 overlaps it by 0.1 and one starting at 0.6 misses it by 0.1.
    const Kelto_Bounding_Box xNear(0.4f, 2.0f, -1.0f, 1.0f, -1.0f, 1.0f);
    const Kelto_Bounding_Box xFar(0.6f, 2.0f, -1.0f, 1.0f, -1.0f, 1.0f);
    EXPECT_TRUE(pxTrap->IsInBox(xNear));
    EXPECT_FALSE(pxTrap->IsInBox(xFar));
    Talmor_EntityDamage_World& rxWorld = Talmor_EntityDamage_World::Get();
    // The damage world knows the trap although the test did not register it, and addresses it by
    // index. Its box test must give the same answers as the trap's own, before and after the trap
    // stops being shootable.
    ASSERT_EQ(rxWorld.GetNumTraps(), 1u);
    EXPECT_EQ(rxWorld.GetTrap(0), pxTrap);
    EXPECT_TRUE(rxWorld.IsTrapInBox(0, xNear));

    pxTrap->SetShootable(false);
    // The first hit left its distance and guid in the result, so it is set back before the second
    // line test.
    xResult.Initialise(10.0f);
    EXPECT_FALSE(pxTrap->TestLineOfSight(xLine, xResult));
    EXPECT_FALSE(pxTrap->IsInBox(xNear));
    EXPECT_FALSE(rxWorld.IsTrapInBox(0, xNear));
}

TEST_F(TrapTest, TripMineBoxRunsAlongTheWire)
{
    TripMine* pxMine = new TripMine(TALMOR_ENTITYCLASS_TRIPMINE, TRAP_GUID, KELTO_GUID_UNREGISTERED, true);
    Talmor_TrapPlacement xPlacement;
    xPlacement.m_xPosition = Kelto_Vector_3(1.0f, 2.0f, 3.0f);
    xPlacement.m_xWireEnd = Kelto_Vector_3(3.0f, 2.0f, 3.0f);
    pxMine->Place(xPlacement);
    // The wire runs from x = 1 to x = 3 and is 2 m long. Half of that plus a margin of 0.025 gives
    // the long half extent of 1.025, and the other two are the margin itself. The centre is the
    // wire's midpoint lowered by 0.2, so y = 2 becomes 1.8.
    const Kelto_OBB xBox = pxMine->GetTriggerBox();
    EXPECT_NEAR(xBox.GetHalfExtentX(), 0.025f, 1e-6f);
    EXPECT_NEAR(xBox.GetHalfExtentY(), 0.025f, 1e-6f);
    EXPECT_NEAR(xBox.GetHalfExtentZ(), 1.025f, 1e-6f);
    const Kelto_Vector_3 xCentre(xBox.GetCentre());
    EXPECT_NEAR(xCentre.x, 2.0f, 1e-5f);
    EXPECT_NEAR(xCentre.y, 1.8f, 1e-5f);
    EXPECT_NEAR(xCentre.z, 3.0f, 1e-5f);
    // Its long axis is the wire.
    const Kelto_Vector_3 xAxis(xBox.GetOrientation().m_axColumns[2]);
    // The sign is dropped because a box is the same whichever way its axis points along the wire.
    EXPECT_NEAR(std::fabs(xAxis.x), 1.0f, 1e-5f);

    Kelto_TestAssertCapture xCapture;
    // With both ends at one point the wire has no direction to align a box with. The capture holds
    // the resulting assert so that its text can be checked.
    xPlacement.m_xWireEnd = xPlacement.m_xPosition;
    pxMine->Place(xPlacement);
    pxMine->GetTriggerBox();
    EXPECT_TRUE(xCapture.Has("Trip mine with no wire length."));
}

TEST_F(TrapTest, ChunksReadEveryVersion)
{
    Trap* pxTrap = MakeTrap(SERVERENTITY_TRAP_MINE, 1234, Kelto_Vector_3(1.0f, 2.0f, 3.0f));
    // Puts a changed value into the stream, as traps from MakeTrap are otherwise shootable.
    pxTrap->SetShootable(false);
    const std::vector<u8> aucV1 = Chunk(*pxTrap);

    Trap* pxCopy = new Trap(TALMOR_ENTITYCLASS_TRAP, TRAP_GUID + 1, KELTO_GUID_UNREGISTERED, true);
    Read(*pxCopy, aucV1);
    // The copy has a different guid yet writes the same bytes, so the comparison covers the
    // streamed state and not the identity.
    EXPECT_EQ(Chunk(*pxCopy), aucV1);
    EXPECT_EQ(pxCopy->GetOwnerGuid(), 1234u);
    EXPECT_FALSE(pxCopy->IsShootable());
    EXPECT_FLOAT_EQ(pxCopy->GetArmingDelay(), 0.5f);
    EXPECT_EQ(pxCopy->GetTrapType(), (s32)Trap::TYPE_DEFAULT);

    // Version 0 had 4 more bytes after the radii.
    const u32 uRadiiEnd = (u32)aucV1.size() - 5 * 4;
    std::vector<u8> aucV0(aucV1.begin(), aucV1.begin() + uRadiiEnd);
    // The filler is a non-zero pattern: if the reader failed to skip it, the later fields would
    // shift and the comparison below would fail.
    aucV0.insert(aucV0.end(), {0xEE, 0xEE, 0xEE, 0xEE});
    aucV0.insert(aucV0.end(), aucV1.begin() + uRadiiEnd, aucV1.end());
    // The version is stored low byte first, so clearing the first byte turns version 1 into
    // version 0.
    aucV0[0] = 0;
    Trap* pxOld = new Trap(TALMOR_ENTITYCLASS_TRAP, TRAP_GUID + 2, KELTO_GUID_UNREGISTERED, true);
    Read(*pxOld, aucV0);
    EXPECT_EQ(Chunk(*pxOld), aucV1);

    TripMine* pxMine = new TripMine(TALMOR_ENTITYCLASS_TRIPMINE, TRAP_GUID + 3, KELTO_GUID_UNREGISTERED, true);
    Talmor_TrapPlacement xPlacement;
    xPlacement.m_xWireEnd = Kelto_Vector_3(4.0f, 5.0f, 6.0f);
    xPlacement.m_xWireOrientation = Kelto_Quat(0.0f, 1.0f, 0.0f, 0.0f);
    pxMine->Place(xPlacement);
    const std::vector<u8> aucMine = Chunk(*pxMine);
    // A trip mine's stream opens with its own version word, 0. The trap's part with its version 1
    // follows at offset 4.
    EXPECT_EQ(Kelto_Endian_LoadLE32(aucMine.data()), 0u);
    EXPECT_EQ(Kelto_Endian_LoadLE32(aucMine.data() + 4), 1u);
    TripMine* pxMineCopy = new TripMine(TALMOR_ENTITYCLASS_TRIPMINE, TRAP_GUID + 4, KELTO_GUID_UNREGISTERED, true);
    Read(*pxMineCopy, aucMine);
    EXPECT_EQ(pxMineCopy->GetWireEnd(), Kelto_Vector_3(4.0f, 5.0f, 6.0f));
    EXPECT_EQ(pxMineCopy->GetWireOrientation(), Kelto_Quat(0.0f, 1.0f, 0.0f, 0.0f));
    EXPECT_EQ(Chunk(*pxMineCopy), aucMine);
}

TEST_F(TrapTest, PlacementRecordsCreateTrapsAndTellTheClients)
{
    Talmor_ServerEntity_Actor* pxOwner = MakePlayer(PLAYER_A, 7601, Kelto_Vector_3(20.0f, 0.0f, 0.0f));
    pxOwner->SetAllegiance(FRIEND);
    Talmor_TrapPlacement xPlacement;
    xPlacement.m_xPosition = Kelto_Vector_3(1.0f, 0.0f, 2.0f);
    xPlacement.m_uBlueprintHash = SERVERENTITY_TRAP_MINE;
    xPlacement.m_xWireEnd = Kelto_Vector_3(3.0f, 0.0f, 2.0f);
    // The buffer holds the longest record. The test writes it in full and varies the size it
    // passes, so 28, 32 and 60 bytes of the same data can be tried.
    u8 aucRecord[Talmor_TrapPlacement::uTRIPMINE_SIZE] = {};
    xPlacement.Write(aucRecord);
    {
        Kelto_TestAssertCapture xCapture;
        EXPECT_EQ(Trap::CreateFromMessage(aucRecord, 28, pxOwner->GetGuid()), nullptr);
        EXPECT_EQ(xCapture.Count(), 1u) << xCapture.Text();
        EXPECT_EQ(Trap::GetList().GetNumEntries(), 0u);
    }
    // Clears earlier traffic so that the create messages counted below belong to this trap.
    TakeSent();
    Trap* pxTrap = Trap::CreateFromMessage(aucRecord, 32, pxOwner->GetGuid());
    ASSERT_NE(pxTrap, nullptr);
    EXPECT_EQ(pxTrap->GetClassification(), TALMOR_ENTITYCLASS_TRAP);
    EXPECT_EQ(pxTrap->GetOwnerGuid(), pxOwner->GetGuid());
    EXPECT_EQ(pxTrap->GetAllegiance(), FRIEND);
    EXPECT_EQ(pxTrap->GetPosition(), Kelto_Vector_3(1.0f, 0.0f, 2.0f));
    // The health comes from the blueprint, which shows that CreateFromMessage applies it without a
    // further call.
    EXPECT_FLOAT_EQ(pxTrap->GetHealth(), 10.0f);
    EXPECT_EQ(OfID(TakeSent(), KELTO_MSG_CLIENTCREATE).size(), 2u) << "one create message for each client machine";

    // A client that lacks it asks for its create message.
    SendWords(KELTO_MSG_CLIENT_REQUESTCREATEMSG, pxTrap->GetGuid(), PLAYER_A, {}, 0);
    const std::vector<SentMessage> axAnswer = OfID(TakeSent(), KELTO_MSG_CLIENTCREATE);
    // The answer goes to the machine that asked, not to both as at creation.
    ASSERT_EQ(axAnswer.size(), 1u);
    EXPECT_EQ(axAnswer[0].iMachine, 1);
    EXPECT_EQ(axAnswer[0].usClassification, TALMOR_ENTITYCLASS_TRAP);

    // A trip mine needs its wire: 32 bytes are not enough, 60 are.
    xPlacement.m_uBlueprintHash = WIRE;
    // Overwrites the same buffer, which from here on holds the trip mine's record and is used
    // again for the successful creation below.
    xPlacement.Write(aucRecord);
    {
        Kelto_TestAssertCapture xCapture;
        EXPECT_EQ(Trap::CreateFromMessage(aucRecord, 32, pxOwner->GetGuid()), nullptr);
        EXPECT_TRUE(xCapture.Has("trip mine placement of size 32"));
    }
    {
        // Nor does a blueprint that is no trap's make anything.
        Kelto_TestAssertCapture xCapture;
        xPlacement.m_uBlueprintHash = 0x4444;
        // A separate buffer keeps the trip mine's record in aucRecord intact. The full 60 bytes
        // are passed, so the size cannot be the reason for the refusal.
        u8 aucUnknown[Talmor_TrapPlacement::uTRIPMINE_SIZE] = {};
        xPlacement.Write(aucUnknown);
        EXPECT_EQ(Trap::CreateFromMessage(aucUnknown, 60, pxOwner->GetGuid()), nullptr);
        EXPECT_TRUE(xCapture.Has("no trap blueprint"));
    }
    // Still the first trap alone: the refused records left nothing behind in the list.
    EXPECT_EQ(Trap::GetList().GetNumEntries(), 1u);
    Trap* pxMine = Trap::CreateFromMessage(aucRecord, 60, pxOwner->GetGuid());
    ASSERT_NE(pxMine, nullptr);
    EXPECT_EQ(pxMine->GetClassification(), TALMOR_ENTITYCLASS_TRIPMINE);
    // The cast relies on the classification checked just above.
    EXPECT_EQ(static_cast<TripMine*>(pxMine)->GetWireEnd(), Kelto_Vector_3(3.0f, 0.0f, 2.0f));

    // A fresh start of the owner's player takes every trap it placed away.
    Trap::DestroyAllOwnedBy(PLAYER_A);
    // The call was given the player's guid, whereas the traps store the guid of the player's actor
    // as owner. They are marked for destruction but still readable here, and the mine goes without
    // a blast.
    EXPECT_TRUE(pxTrap->IsMarkedForDestruction());
    EXPECT_TRUE(pxMine->IsMarkedForDestruction());
    EXPECT_FALSE(pxMine->HasExploded());
}
