/*
 * Drives damage through a server object and checks the health left, the report sent, the credit
 * for a kill and the messages that reach others. A test normally builds a request and calls
 * ApplyDamage on the victim; other tests enter by a weapon hit, a set-health message, a blast or
 * damage over time and end at the same checks. The victim overrides its outgoing hooks to record
 * them, a client object with the same GUID collects messages, and a killer entity collects scores.
 * Actor behaviour comes from a double found through a lookup that the fixture installs. Further
 * tests cover physics state, properties, creation data and the brain owner.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/entity/kelto_entityclass_registry.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "project/talmor/game/independent/core/talmor_game_core.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/entity/damage/talmor_entitydamage.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_physicalobject_brainowner.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_serverentity_physicalobject.h"
#include "project/talmor/game/independent/entity/triggers/talmor_serverentity_multidamagevolume.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/network/kelto_network_test_support.h"
#include "tests/support/talmor_test_cheats.h"

using namespace kelto_network_test;

namespace
{
const u32 DAMAGE_GUID = 20001;
const u32 KILLER = 20500;
const u32 DAMAGE_TYPE = 0x1234;
const u32 WEAPON = 0x5678;

// The server actor's answers, as a test sets them.
class DamageActorDouble : public Talmor_PhysicalObject_DamageActor
{
public:
    // The three state answers are plain fields, so a test can put the actor into any state without
    // a real server actor behind it.
    bool IsPlayer() const override { return m_bPlayer; }
    bool IsIncapacitated() const override { return m_bIncapacitated; }
    bool IsProtected() const override { return m_bProtected; }
    bool IsIgnoredByAI() const override { return false; }
    // The chance stays at 100 in all the tests here. What decides between a fall and a death is
    // the request, the damage type and the time since the last fall.
    f32 GetIncapacitationChance() const override { return m_fChance; }
    f32 GetIncapacitationCooldown() const override { return 1.0f; }
    u32 GetLinkedGuid() const override { return KELTO_GUID_UNREGISTERED; }
    bool BrainRefusesIncapacitation() override { return false; }
    // A position is always found, so a fall never fails for want of space.
    bool FindFallPosition(Kelto_Vector_3& rxPosition) override
    {
        rxPosition = Kelto_Vector_3(1.0f, 0.0f, 0.0f);
        return true;
    }
    // A null pointer means that the actor goes down where it stands. m_bFell therefore separates
    // the co-op player's case from that of an AI soldier, who is given a position.
    void Incapacitate(const Kelto_Vector_3* pxFall) override
    {
        m_bIncapacitated = true;
        m_bFell = pxFall != nullptr;
    }
    bool m_bPlayer = false;
    bool m_bIncapacitated = false;
    bool m_bProtected = false;
    bool m_bFell = false;
    f32 m_fChance = 100.0f;
};

DamageActorDouble* s_pxActor = nullptr;
// Only the victim's GUID can find an actor, and while s_pxActor is null even that finds none, so
// the victim is then damaged as a plain object.
Talmor_PhysicalObject_DamageActor* FindActor(u32 uGuid) { return uGuid == DAMAGE_GUID ? s_pxActor : nullptr; }

// An object that records what the damage road hands to its game operations.
class Victim : public Talmor_ServerEntity_PhysicalObject
{
public:
    // The two Kelto bases are virtual bases, so this most derived class has to initialise them
    // itself, with the same class and GUID that it gives to its direct base.
    explicit Victim(u32 uGuid)
        : Kelto_Entity_Server(KeltoEntityClass_PhysicalObject, uGuid),
          Kelto_ServerEntity_PhysicalObject(KeltoEntityClass_PhysicalObject, uGuid, false),
          Talmor_ServerEntity_PhysicalObject(KeltoEntityClass_PhysicalObject, uGuid, false)
    {
        // Tests start from a destructible object at 100 of 100 health; those that need another
        // value call SetHealth first.
        SetDestructible(true);
        SetMaxHealth(100.0f);
        SetHealth(100.0f);
    }
    bool IsAIControlled() const override { return m_bAI; }
    bool IsPlayerControlled() const override { return m_bPlayer; }
    // The bounds are a unit sphere ten units along z unless a test changes them. The blast test
    // computes its distances from this centre.
    bool GetBoundingSphere(Kelto_Vector_3& rxCentre, f32& rfRadius) override
    {
        rxCentre = m_xCentre;
        rfRadius = 1.0f;
        return m_bHasBounds;
    }
    bool m_bHasBounds = true;
    Kelto_Vector_3 m_xCentre = Kelto_Vector_3(0.0f, 0.0f, 10.0f);
    void SendDamageReport(const Talmor_PhysicalObject_DamageReport& xReport) override { m_axReports.push_back(xReport); }
    void OnKilledBy(u32 uKiller) override { m_auKilledBy.push_back(uKiller); }
    // Only the impulse vector is kept. The point and the flag are ignored, so no test here can
    // vouch for them.
    void ApplyImpulseAtPoint(const Kelto_Vector_3& xImpulse, const Kelto_Vector_3&, bool) override
    {
        m_axImpulses.push_back(xImpulse);
    }
    bool m_bAI = false;
    bool m_bPlayer = false;
    std::vector<Talmor_PhysicalObject_DamageReport> m_axReports;
    std::vector<u32> m_auKilledBy;
    std::vector<Kelto_Vector_3> m_axImpulses;
};

// The list is static because the killer's message handler captures nothing and so cannot reach a
// member of the fixture. It outlives a test, hence the clearing in SetUp.
std::vector<SeenMessage>& KillerSeen()
{
    static std::vector<SeenMessage> s_ax;
    return s_ax;
}

class Recipient : public Kelto_Entity_Client
{
public:
    explicit Recipient(u32 uGuid)
        : Kelto_Entity(KeltoEntityClass_PhysicalObject, uGuid), Kelto_Entity_Client(KeltoEntityClass_PhysicalObject, uGuid, false)
    {
    }
    // Each message is recorded and reported as handled, whatever its id, so a test can also check
    // that nothing unexpected arrived.
    bool HandleMessage(Kelto_Message* pxMessage) override
    {
        m_axSeen.push_back(See(pxMessage));
        return true;
    }
    std::vector<SeenMessage> m_axSeen;
};

// Builds a blueprint with a single parameter, which is all that the damage code's lookups need
// here. The key decides the value's type: the two yes-or-no keys take bBool and any other key
// takes fFloat, so the remaining argument is ignored.
void AddBlueprintPhysicalobjectDamage(u32 uType, u32 uHash, u32 uKey, bool bBool, f32 fFloat)
{
    Kelto_Blueprint_Type* pxType = Kelto_Blueprint_System::CreateType(uType, 1);
    Kelto_Blueprint* pxBlueprint = KELTO_NEW Kelto_Blueprint;
    pxBlueprint->SetHashes(uHash, 0);
    pxBlueprint->GetParameterTable().Preallocate(1);
    Kelto_Blueprint_Parameter xRecord;
    xRecord.m_uHashID = uKey;
    if (uKey == Talmor_ServerEntity_PhysicalObject::uCAN_INCAPACITATE ||
        uKey == Talmor_ServerEntity_PhysicalObject::uDAMAGES_ATTACHMENTS)
        xRecord.m_xValue.SetBool(bBool);
    else
        xRecord.m_xValue.SetFloat(fFloat);
    pxBlueprint->GetParameterTable().Add(xRecord);
    // The blueprint is handed to its type under uHash and is not deleted by the tests; the fixture
    // shuts the blueprint system down at the end.
    pxType->GetBlueprints().Insert(uHash, pxBlueprint);
}

// The standard hit: from KILLER on the victim, pushing with 7 along +z. Tests change single fields
// afterwards, so what differs from this is what a test is about.
Talmor_PhysicalObject_DamageRequest Request(f32 fAmount)
{
    Talmor_PhysicalObject_DamageRequest x;
    x.m_uDamageTypeHash = DAMAGE_TYPE;
    x.m_uSourceBlueprintHash = WEAPON;
    x.m_uAttackerGuid = KILLER;
    x.m_fAmount = fAmount;
    x.m_uVictimGuid = DAMAGE_GUID;
    x.m_xDirection = Kelto_Vector_3(0.0f, 0.0f, 1.0f);
    x.m_fImpulse = 7.0f;
    x.m_uScoreID = 0xABCD;
    x.m_ucScoreFlag = 1;
    return x;
}

class TalmorDamageTest : public NetworkFixture
{
protected:
    void SetUp() override
    {
        NetworkFixture::SetUp();
        ASSERT_TRUE(StartServer(false, 1));
        Kelto_Physics_System::Initialise();
        Kelto_Blueprint_System::Reset();
        Talmor_Settings::ResetState();
        // The lookup is global, so it is installed for the test and taken away again in TearDown.
        Talmor_ServerEntity_PhysicalObject::SetDamageActorLookup(&FindActor);
        // The pointer usually aims at an actor on a test's stack, so one left by an earlier test
        // must not be used again.
        s_pxActor = nullptr;
        KillerSeen().clear();
        m_pxKiller = new TestServerEntity(KeltoEntityClass_PhysicalObject, KILLER);
        m_pxKiller->m_pfnOnMessage = [](TestServerEntity*, Kelto_Message* pxMessage) {
            KillerSeen().push_back(See(pxMessage));
        };
        m_pxVictim = new Victim(DAMAGE_GUID);
        // The client object deliberately shares the victim's GUID: it stands for the victim on the
        // client side and receives what the server object sends to its client entities.
        m_pxClient = new Recipient(DAMAGE_GUID);
    }
    void TearDown() override
    {
        // The element type is spelled out because the three pointers have different classes and
        // need converting to their common base.
        for (Kelto_Entity* pxEntity : std::vector<Kelto_Entity*>{m_pxVictim, m_pxClient, m_pxKiller})
        {
            pxEntity->PreDestructionShutdown();
            delete pxEntity;
        }
        // From here the order matters: the entities are already gone, then the network stops, and
        // physics objects are destroyed before the physics system that they belong to.
        Talmor_ServerEntity_PhysicalObject::SetDamageActorLookup(nullptr);
        Talmor_Settings::ResetState();
        NetworkFixture::TearDown();
        Kelto_Blueprint_System::Shutdown();
        Kelto_Physics_Object::DestroyAll();
        Kelto_Physics_System::Shutdown();
    }
    // Picks out one message id in order of arrival, so a test can count one kind of message
    // without being disturbed by others.
    std::vector<SeenMessage> ClientSaw(u16 usID) const
    {
        std::vector<SeenMessage> ax;
        for (const SeenMessage& x : m_pxClient->m_axSeen)
            if (x.usID == usID)
                ax.push_back(x);
        return ax;
    }

    TestServerEntity* m_pxKiller = nullptr;
    Victim* m_pxVictim = nullptr;
    Recipient* m_pxClient = nullptr;
};

TEST_F(TalmorDamageTest, DamageEqualToTheHealthKillsAndScoresOnce)
{
    AddBlueprintPhysicalobjectDamage(Talmor_ServerEntity_PhysicalObject::uSCORE_BLUEPRINT_TYPE, WEAPON,
                 Talmor_ServerEntity_PhysicalObject::uSCORE_MULTIPLIER, false, 2.0f);
    m_pxVictim->SetHealth(40.0f);

    // Just short of the health: the object lives, and the attacker is remembered.
    m_pxVictim->ApplyDamage(Request(39.999f), false, true);
    // 40 minus 39.999 leaves about 0.001, which still counts as alive: there is no rounding down
    // to death.
    EXPECT_FALSE(m_pxVictim->IsDead());
    EXPECT_TRUE(m_pxVictim->m_auKilledBy.empty());
    EXPECT_EQ(m_pxVictim->GetLastAttackerGuid(), KILLER);
    ASSERT_EQ(m_pxVictim->m_axReports.size(), 1u);
    EXPECT_FLOAT_EQ(m_pxVictim->m_axReports[0].m_fAmount, 39.999f);
    EXPECT_EQ(m_pxVictim->m_axReports[0].m_uVictimGuid, DAMAGE_GUID);
    // Damage alone earns nothing; the score message belongs to the kill.
    EXPECT_TRUE(KillerSeen().empty());

    // Exactly the health left kills; the report says what was taken, the killer gets one score.
    m_pxVictim->SetHealth(40.0f);
    m_pxVictim->ApplyDamage(Request(40.0f), false, true);
    EXPECT_TRUE(m_pxVictim->IsDead());
    ASSERT_EQ(m_pxVictim->m_auKilledBy.size(), 1u);
    EXPECT_EQ(m_pxVictim->m_auKilledBy[0], KILLER);
    EXPECT_FLOAT_EQ(m_pxVictim->m_axReports.back().m_fAmount, 40.0f);
    // The amount and the health after it are reported together, so the hit for 40 on 40 health
    // reads as 40 taken and 0 left.
    EXPECT_FLOAT_EQ(m_pxVictim->m_axReports.back().m_fHealthAfter, 0.0f);
    ASSERT_EQ(KillerSeen().size(), 1u);
    EXPECT_EQ(KillerSeen()[0].usID, TALMOR_MSGID_KILLSCORE);
    EXPECT_EQ(KillerSeen()[0].uFrom, DAMAGE_GUID);
    EXPECT_TRUE(KillerSeen()[0].bGuaranteed);
    // The size is asserted first because the lines below index into the words.
    ASSERT_EQ(KillerSeen()[0].auWords.size(), 4u);
    EXPECT_EQ(KillerSeen()[0].auWords[0], 0xABCDu);
    EXPECT_EQ(KillerSeen()[0].auWords[2], 1u);
    // Only the low byte of the last word is compared, so the other three bytes may hold anything.
    EXPECT_EQ(KillerSeen()[0].auWords[3] & 0xFF, 1u);

    // A dead object: reported with nothing taken, no second score, and the impulse every time.
    m_pxVictim->ApplyDamage(Request(10.0f), true, true);
    EXPECT_FLOAT_EQ(m_pxVictim->m_axReports.back().m_fAmount, 0.0f);
    EXPECT_EQ(KillerSeen().size(), 1u);
    // None of the three requests reached ApplyImpulseAtPoint, although each carried an impulse of
    // 7: this victim was never given a physics object.
    EXPECT_EQ(m_pxVictim->m_axImpulses.size(), 0u) << "no body, no impulse";
}

TEST_F(TalmorDamageTest, ACoopPlayerKeepsATenthAndAnAIActorKeepsFive)
{
    Talmor_Settings::SetIsSinglePlayer(false);
    Talmor_Settings::SetCompetitiveLevel(false);
    // Co-op is not set directly; it follows from the two settings above. If that rule changed, the
    // test would stop here and not fail later for a puzzling reason.
    ASSERT_TRUE(Talmor_Settings::IsCoopGame());
    DamageActorDouble xActor;
    s_pxActor = &xActor;

    // A co-op player is incapacitated where it stands and its client entities are told.
    xActor.m_bPlayer = true;
    m_pxVictim->SetHealth(50.0f);
    m_pxVictim->ApplyDamage(Request(80.0f), false, true);
    // 80 damage on 50 health would be lethal by 30, yet the player is left with 0.1 and so is not
    // dead.
    EXPECT_NEAR(m_pxVictim->GetHealth(), 0.1f, 1e-5f);
    EXPECT_TRUE(xActor.m_bIncapacitated);
    EXPECT_FALSE(xActor.m_bFell);
    const std::vector<SeenMessage> axIncapacitated = ClientSaw(TALMOR_MSGID_PLAYER_INCAPACITATED);
    ASSERT_EQ(axIncapacitated.size(), 1u);
    EXPECT_EQ(axIncapacitated[0].uFrom, DAMAGE_GUID);
    EXPECT_TRUE(axIncapacitated[0].bGuaranteed);
    // The client saw this one message and no other, so the incapacitation is announced exactly
    // once.
    ASSERT_EQ(m_pxClient->m_axSeen.size(), 1u);
    // An incapacitated actor's report names the one who put it down, not the instigator.
    Talmor_PhysicalObject_DamageRequest xRequest = Request(0.01f);
    // The follow-up hit comes from another GUID and takes only 0.01 of the 0.1 left, so it cannot
    // kill and change what is being tested.
    xRequest.m_uAttackerGuid = 31;
    m_pxVictim->ApplyDamage(xRequest, false, true);
    EXPECT_EQ(m_pxVictim->m_axReports.back().m_uAttackerGuid, KILLER);
    EXPECT_EQ(m_pxVictim->GetLastAttackerGuid(), KILLER);

    // An AI actor falls with 5 health when the damage type can incapacitate.
    AddBlueprintPhysicalobjectDamage(Talmor_ServerEntity_PhysicalObject::uDAMAGE_TYPE_BLUEPRINT_TYPE, DAMAGE_TYPE,
                 Talmor_ServerEntity_PhysicalObject::uCAN_INCAPACITATE, true, 0.0f);
    // A default double replaces the player: neither a player nor incapacitated, which sends the
    // same kind of hit down the AI path.
    xActor = DamageActorDouble();
    // The timer measures the time since the last fall and the double's cooldown is 1, so 999 is
    // well past it.
    Talmor_Game_Core::SetUnpausedPlayTimer(999.0f);
    m_pxVictim->SetHealth(50.0f);
    xRequest = Request(80.0f);
    xRequest.m_bAllowsIncapacitation = true;
    m_pxVictim->ApplyDamage(xRequest, false, true);
    EXPECT_FLOAT_EQ(m_pxVictim->GetHealth(), 5.0f);
    EXPECT_TRUE(xActor.m_bFell);
    // The fall restarts the timer from 0, and that is what blocks another fall straight
    // afterwards.
    EXPECT_EQ(Talmor_Game_Core::GetUnpausedPlayTimer(), 0.0f);

    // Without the request's leave, or straight after another fall, the AI actor dies.
    struct Case
    {
        bool bAllows;
        f32 fSinceLast;
    } axCases[] = {{false, 999.0f}, {true, 0.5f}};
    // Each case takes away one condition. The first has 999 on the timer but no leave; the second
    // has leave, but 0.5 is less than the cooldown of 1.
    for (const Case& x : axCases)
    {
        xActor = DamageActorDouble();
        // The timer has to be set again for each case, because a fall would have put it back to 0.
        Talmor_Game_Core::SetUnpausedPlayTimer(x.fSinceLast);
        m_pxVictim->SetHealth(50.0f);
        xRequest.m_bAllowsIncapacitation = x.bAllows;
        m_pxVictim->ApplyDamage(xRequest, false, true);
        EXPECT_TRUE(m_pxVictim->IsDead()) << x.bAllows << " " << x.fSinceLast;
        EXPECT_FALSE(xActor.m_bIncapacitated);
    }
}

TEST_F(TalmorDamageTest, AWeaponsLethalHitFellsAnAISoldierUnlessItIsAFinishingShot)
{
    // A hit as the victim request carries it from the shooter's machine, with one hit flag set.
    typedef Talmor_EntityDamage_RequestVictim V;
    // The damage type must be able to incapacitate, otherwise all the rows would end in death and
    // the flags would make no difference.
    AddBlueprintPhysicalobjectDamage(Talmor_ServerEntity_PhysicalObject::uDAMAGE_TYPE_BLUEPRINT_TYPE, DAMAGE_TYPE,
                                     Talmor_ServerEntity_PhysicalObject::uCAN_INCAPACITATE, true, 0.0f);
    struct Row
    {
        const char* szName;
        // An index into the hit flags, or -1 for a hit with none of them set.
        s32 iFlag;
        bool bFells;
    } axRows[] = {
        {"a plain hit", -1, true},
        {"through the scope", (s32)V::uHIT_FLAG_SCOPED, true},
        {"raising no alert", (s32)V::uHIT_FLAG_NO_ALERT, true},
        {"the bullet camera's kill", (s32)V::uHIT_FLAG_BULLET_CAMERA, false},
        {"a critical zone", (s32)V::uHIT_FLAG_ZONE_KILL, false},
        {"the second critical sphere", (s32)V::uHIT_FLAG_SPHERE_B, false},
    };
    for (const Row& x : axRows)
    {
        SCOPED_TRACE(x.szName);
        // A new actor for each row, since one that is already incapacitated would answer
        // differently to the next hit.
        DamageActorDouble xActor;
        s_pxActor = &xActor;
        Talmor_Game_Core::SetUnpausedPlayTimer(999.0f);
        m_pxVictim->SetHealth(50.0f);
        // The list names six flags, so the array must have at least that many; if uNUM_HIT_FLAGS
        // fell below six this would not compile.
        bool abFlags[V::uNUM_HIT_FLAGS] = {false, false, false, false, false, false};
        if (x.iFlag >= 0)
            abFlags[x.iFlag] = true;
        // The hit carries 80 damage against 50 health, so it is lethal in every row and only the
        // flag decides between a fall and a death. The victim is named by GUID, not passed as a
        // pointer.
        V xHit(DAMAGE_TYPE, nullptr, KILLER, 999, 3, 80.0f, 1.0f, WEAPON, DAMAGE_GUID, Kelto_Vector_3(0.0f, 0.0f, 0.0f),
               Kelto_Vector_3(0.0f, 0.0f, 1.0f), Kelto_Vector_3(0.0f, 0.0f, -1.0f), 0.0f, nullptr, 0, -1, -1, -1, abFlags);
        ASSERT_TRUE(xHit.Apply());
        EXPECT_EQ(xActor.m_bIncapacitated, x.bFells);
        EXPECT_EQ(m_pxVictim->IsDead(), !x.bFells);
        // A felled soldier keeps the same 5 health as in the test above, whereas a finishing shot
        // leaves 0.
        EXPECT_FLOAT_EQ(m_pxVictim->GetHealth(), x.bFells ? 5.0f : 0.0f);
    }
    // The last row's actor no longer exists, so the pointer is cleared before TearDown shuts the
    // victim down.
    s_pxActor = nullptr;
}

TEST_F(TalmorDamageTest, ImmunityAndProtectionStillReportAndPush)
{
    // With a physics object in place the impulse is passed on, so it can be checked apart from the
    // damage.
    m_pxVictim->SetPhysicsObject(Kelto_Physics_Object::Create(KELTO_PHYSICS_OBJECT_DYNAMIC));
    m_pxVictim->m_bAI = true;
    Talmor_TestCheats xCheats;
    Talmor_TestCheats::Set(Talmor_Cheat_System::uCHEAT_AI_IMMUNITYTODAMAGE, true);
    m_pxVictim->ApplyDamage(Request(500.0f), false, true);
    EXPECT_FLOAT_EQ(m_pxVictim->GetHealth(), 100.0f);
    ASSERT_EQ(m_pxVictim->m_axReports.size(), 1u);
    // The request asked for 500, but the report states what was actually taken, which is 0.
    EXPECT_EQ(m_pxVictim->m_axReports[0].m_fAmount, 0.0f);
    ASSERT_EQ(m_pxVictim->m_axImpulses.size(), 1u);
    // The strength of 7 times the direction (0, 0, 1) gives 7 on z. The push is not scaled by the
    // damage taken, since that was nothing.
    EXPECT_FLOAT_EQ(m_pxVictim->m_axImpulses[0].z, 7.0f);
    // An immune object's attacker is not credited.
    EXPECT_EQ(m_pxVictim->GetLastAttackerGuid(), (u32)KELTO_GUID_UNREGISTERED);

    // A protected actor takes nothing either.
    Talmor_TestCheats::Set(Talmor_Cheat_System::uCHEAT_AI_IMMUNITYTODAMAGE, false);
    // The cheat is off by now, so from here only the actor's own protection can hold off the 500.
    DamageActorDouble xActor;
    xActor.m_bProtected = true;
    s_pxActor = &xActor;
    m_pxVictim->ApplyDamage(Request(500.0f), false, true);
    EXPECT_FLOAT_EQ(m_pxVictim->GetHealth(), 100.0f);
    EXPECT_TRUE(m_pxVictim->m_auKilledBy.empty());

    // An inactive object is left alone altogether.
    m_pxVictim->SetActiveValue(0);
    // The count stays at 2, one report from the immune hit and one from the protected hit, so an
    // inactive object does not even report.
    m_pxVictim->ApplyDamage(Request(500.0f), false, true);
    EXPECT_EQ(m_pxVictim->m_axReports.size(), 2u);
}

TEST_F(TalmorDamageTest, TheImmunityCheatsProtectTheActorsOfTheirKindOnly)
{
    // The kind is expressed through the victim's two control flags. NO_ACTOR clears both, and no
    // actor double is installed in this test, so the flags alone choose the cheat that applies.
    enum Kind
    {
        PLAYER,
        AI,
        NO_ACTOR,
    };
    struct Row
    {
        const char* szName;
        Kind eKind;
        bool bPlayerCheat;
        bool bAICheat;
        bool bImmune;
    };
    const Row axRows[] = {
        {"a player with the players' cheat", PLAYER, true, false, true},
        {"a player with the AI's cheat", PLAYER, false, true, false},
        {"an AI actor with the AI's cheat", AI, false, true, true},
        {"an AI actor with the players' cheat", AI, true, false, false},
        {"an object that is no actor with both", NO_ACTOR, true, true, false},
        {"a player with neither", PLAYER, false, false, false},
    };
    Talmor_TestCheats xCheats;
    for (const Row& r : axRows)
    {
        SCOPED_TRACE(r.szName);
        m_pxVictim->SetHealth(100.0f);
        m_pxVictim->m_bPlayer = r.eKind == PLAYER;
        m_pxVictim->m_bAI = r.eKind == AI;
        // Both cheats are written for each row, on or off, so nothing carries over from the row
        // before.
        Talmor_TestCheats::Set(Talmor_Cheat_System::uCHEAT_PLAYER_IMMUNITYTODAMAGE, r.bPlayerCheat);
        Talmor_TestCheats::Set(Talmor_Cheat_System::uCHEAT_AI_IMMUNITYTODAMAGE, r.bAICheat);
        m_pxVictim->ApplyDamage(Request(30.0f), false, true);
        // An immune victim stays at 100; otherwise 100 minus 30 leaves 70, and the report has to
        // agree with the health.
        EXPECT_FLOAT_EQ(m_pxVictim->GetHealth(), r.bImmune ? 100.0f : 70.0f);
        ASSERT_FALSE(m_pxVictim->m_axReports.empty());
        EXPECT_FLOAT_EQ(m_pxVictim->m_axReports.back().m_fAmount, r.bImmune ? 0.0f : 30.0f);
    }
    // A forced kill of an immune actor takes nothing either.
    m_pxVictim->m_bPlayer = true;
    m_pxVictim->m_bAI = false;
    Talmor_TestCheats::Set(Talmor_Cheat_System::uCHEAT_PLAYER_IMMUNITYTODAMAGE, true);
    m_pxVictim->SetHealth(100.0f);
    // The second argument forces the kill and the amount is ten times the health, yet the players'
    // cheat still wins.
    m_pxVictim->ApplyDamage(Request(1000.0f), true, true);
    EXPECT_FLOAT_EQ(m_pxVictim->GetHealth(), 100.0f);
    EXPECT_TRUE(m_pxVictim->m_auKilledBy.empty());
}

// Lays out the 16 bytes of a set-health message: the value at 0, the method at 4, four bytes left
// zero at 8 and the attacker at 12. The fields are copied byte by byte because a byte buffer must
// not be written through pointers of other types.
std::vector<u8> SetHealthPayload(f32 fValue, u32 uMethod)
{
    std::vector<u8> auc(16, 0);
    const u32 uAttacker = KILLER;
    std::memcpy(auc.data(), &fValue, 4);
    std::memcpy(auc.data() + 4, &uMethod, 4);
    std::memcpy(auc.data() + 12, &uAttacker, 4);
    return auc;
}

// Hands a message straight to the object's handler without sending it. The message is freed as
// soon as the handler returns, so the handler must not keep it. An empty payload is passed as
// null, as the hide and unhide messages below do.
bool DeliverPhysicalobjectDamage(Talmor_ServerEntity_PhysicalObject* pxObject, u16 usID, const std::vector<u8>& aucData)
{
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, (u32)aucData.size(), KeltoEntityClass_PhysicalObject,
                                                              aucData.empty() ? nullptr : aucData.data());
    pxMessage->SetToGuid(pxObject->GetGuid());
    pxMessage->SetFromGuid(KELTO_GUID_SERVER);
    const bool bHandled = pxObject->HandleMessage(pxMessage);
    Kelto_Network::FreeMessage(pxMessage);
    return bHandled;
}

TEST_F(TalmorDamageTest, SetHealthTakesTheDamageRoad)
{
    struct Case
    {
        f32 fValue;
        u32 uMethod;
        f32 fDealt;
    } axCases[] = {{0.5f, 1, 30.0f}, {10.0f, 2, -10.0f}, {25.0f, 0, 55.0f}};
    // From 80 health of 100, the method decides the target. Method 1 is a share of the maximum:
    // 0.5 gives 50, so 30 is dealt. Method 2 adds to the health: 10 gives 90, so -10 is dealt.
    // Method 0 is the value itself: 25, so 55 is dealt.
    for (const Case& x : axCases)
    {
        m_pxVictim->SetHealth(80.0f);
        m_pxVictim->m_axReports.clear();
        EXPECT_TRUE(DeliverPhysicalobjectDamage(m_pxVictim, TALMOR_MSGID_PHYSICALOBJECT_SETHEALTH, SetHealthPayload(x.fValue, x.uMethod)));
        ASSERT_EQ(m_pxVictim->m_axReports.size(), 1u) << x.uMethod;
        EXPECT_FLOAT_EQ(m_pxVictim->m_axReports[0].m_xRequest.m_fAmount, x.fDealt) << x.uMethod;
        EXPECT_EQ(m_pxVictim->m_axReports[0].m_xRequest.m_uAttackerGuid, KILLER);
        EXPECT_EQ(m_pxVictim->GetLastAttackerGuid(), KILLER);
    }
    // A heal goes through the road as well, but only a positive amount changes the health here.
    m_pxVictim->SetHealth(80.0f);
    {
        // An unknown method raises an assert but still goes down the road with an amount of 0, so
        // a report appears and the health stays as it was.
        Kelto_TestAssertCapture xCapture;
        EXPECT_TRUE(DeliverPhysicalobjectDamage(m_pxVictim, TALMOR_MSGID_PHYSICALOBJECT_SETHEALTH, SetHealthPayload(1.0f, 7)));
        EXPECT_TRUE(xCapture.Has("Unhandled set method.")) << xCapture.Text();
        EXPECT_EQ(m_pxVictim->m_axReports.back().m_xRequest.m_fAmount, 0.0f);
    }
    // A short payload is reported and applies nothing.
    const size_t uReports = m_pxVictim->m_axReports.size();
    {
        // Cutting the payload to 12 bytes removes the attacker. The message still counts as
        // handled, but it is rejected before a request is built, which is why the report count
        // below does not move.
        Kelto_TestAssertCapture xCapture;
        std::vector<u8> aucShort = SetHealthPayload(0.0f, 0);
        aucShort.resize(12);
        EXPECT_TRUE(DeliverPhysicalobjectDamage(m_pxVictim, TALMOR_MSGID_PHYSICALOBJECT_SETHEALTH, aucShort));
        EXPECT_TRUE(xCapture.Has("12 bytes of data, 16 needed")) << xCapture.Text();
    }
    EXPECT_EQ(m_pxVictim->m_axReports.size(), uReports);
    EXPECT_FLOAT_EQ(m_pxVictim->GetHealth(), 80.0f);
}

TEST_F(TalmorDamageTest, DeactivationLeavesPhysicsDisabledWhateverTheFlags)
{
    m_pxVictim->SetPhysicsObject(Kelto_Physics_Object::Create(KELTO_PHYSICS_OBJECT_DYNAMIC));
    Kelto_Physics_Object* pxBody = m_pxVictim->GetPhysicsObject();
    ASSERT_NE(pxBody, nullptr);
    const u32 uOff = Talmor_ServerEntity_PhysicalObject::FLAG_COLLISIONS_OFF;
    const u32 uStays = Talmor_ServerEntity_PhysicalObject::FLAG_BODY_STAYS_DISABLED;
    // Either flag alone is enough to keep the body off while the object is active. Without both,
    // activation switches it on again.
    struct Case
    {
        u32 uFlags;
        bool bDisabledWhenActive;
    } axCases[] = {{0, false}, {uOff, true}, {uStays, true}, {uOff | uStays, true}};
    for (const Case& x : axCases)
    {
        m_pxVictim->SetFlags(x.uFlags);
        // The new state is stored before the handler is told of the change. The handler takes the
        // old state first and the new one second.
        m_pxVictim->SetActiveValue(0);
        m_pxVictim->OnActiveStateChanged(KELTO_ENTITY_STATE_ACTIVE, 0);
        EXPECT_TRUE(pxBody->IsDisabled()) << x.uFlags;
        m_pxVictim->SetActiveValue(KELTO_ENTITY_STATE_ACTIVE);
        m_pxVictim->OnActiveStateChanged(0, KELTO_ENTITY_STATE_ACTIVE);
        EXPECT_EQ(pxBody->IsDisabled(), x.bDisabledWhenActive) << x.uFlags;
        // Applied at load the same way.
        m_pxVictim->SetActiveValue(0);
        // Loading applies a state without a change from another one, so it takes only the current
        // state and must reach the same result as the handler.
        m_pxVictim->ApplyActiveState(0);
        EXPECT_TRUE(pxBody->IsDisabled()) << x.uFlags;
        m_pxVictim->SetActiveValue(KELTO_ENTITY_STATE_ACTIVE);
        m_pxVictim->ApplyActiveState(KELTO_ENTITY_STATE_ACTIVE);
        EXPECT_EQ(pxBody->IsDisabled(), x.bDisabledWhenActive) << x.uFlags;
    }
}

TEST_F(TalmorDamageTest, HidingKeepsPhysicsThatWasAlreadyOff)
{
    m_pxVictim->SetPhysicsObject(Kelto_Physics_Object::Create(KELTO_PHYSICS_OBJECT_DYNAMIC));
    Kelto_Physics_Object* pxBody = m_pxVictim->GetPhysicsObject();
    ASSERT_FALSE(pxBody->IsDisabled());
    // The first round starts with physics on, so unhiding has to switch it back on; the second
    // round shows that this is a restoration and not a fixed result.
    EXPECT_TRUE(DeliverPhysicalobjectDamage(m_pxVictim, KELTO_MSG_HIDE, {}));
    EXPECT_TRUE(pxBody->IsDisabled());
    EXPECT_TRUE(DeliverPhysicalobjectDamage(m_pxVictim, KELTO_MSG_UNHIDE, {}));
    EXPECT_FALSE(pxBody->IsDisabled());

    // Hidden while its physics was already off: unhiding leaves it off.
    m_pxVictim->SetPhysicsDisabled(true);
    EXPECT_TRUE(DeliverPhysicalobjectDamage(m_pxVictim, KELTO_MSG_HIDE, {}));
    EXPECT_TRUE(DeliverPhysicalobjectDamage(m_pxVictim, KELTO_MSG_UNHIDE, {}));
    // Hiding has to remember the earlier state, since the body looks the same while hidden in both
    // rounds.
    EXPECT_TRUE(pxBody->IsDisabled());
}

// What an enumeration lists.
class DamageListing : public Kelto_PropertySink
{
public:
    // Names are copied into strings, so they stay readable after the enumeration; each property
    // must come with a name that is not null.
    void AddProperty(u32 uPropertyID, const Kelto_Any_Type&, u32, u32, const char* szName, const char*) override
    {
        m_auIDs.push_back(uPropertyID);
        m_asNames.push_back(szName);
    }
    std::vector<u32> m_auIDs;
    std::vector<std::string> m_asNames;
};

TEST_F(TalmorDamageTest, AllegianceAndIsPlayerPropertiesAndTheCreateMessage)
{
    m_pxVictim->SetAllegiance(0x77);
    Kelto_Any_Type xValue;
    const Kelto_Any_Type xNone;
    ASSERT_TRUE(m_pxVictim->GetProperty(Talmor_ServerEntity_PhysicalObject::uPROPERTY_ALLEGIANCE, xValue, xNone));
    // Allegiance comes back as an enumeration value, so it has to be read as that type and not as
    // a plain integer.
    Kelto_Any_Enumeration xAllegiance;
    ASSERT_TRUE(xValue.GetValue(xAllegiance));
    EXPECT_EQ(xAllegiance.m_iValue, 0x77);
    ASSERT_TRUE(m_pxVictim->GetProperty(Talmor_ServerEntity_PhysicalObject::uPROPERTY_IS_PLAYER, xValue, xNone));
    // Starts as true, so the false below must have come from the property.
    bool bPlayer = true;
    ASSERT_TRUE(xValue.GetValue(bPlayer));
    EXPECT_FALSE(bPlayer);
    DamageListing xListing;
    m_pxVictim->EnumerateProperties(xListing);
    // Asserted first because the size is unsigned: with fewer than two names, subtracting 2 would
    // wrap round to a huge index. The game's two properties must follow any from the engine.
    ASSERT_GE(xListing.m_asNames.size(), 2u);
    EXPECT_EQ(xListing.m_asNames[xListing.m_asNames.size() - 2], "Allegiance");
    EXPECT_EQ(xListing.m_asNames.back(), "Is Player");

    // The creation data: the engine's record, then the game's fields, the tag last.
    EXPECT_TRUE(m_pxVictim->HasClientCreateMessage());
    Kelto_Chunk_Memory_Stream xStream(256, true);
    m_pxVictim->WriteClientCreateData(xStream);
    // The reader covers only the bytes actually written, up to the stream's position, not the 256
    // asked for; otherwise the final check for leftover bytes would mean nothing.
    Kelto_Chunk_Memory_Stream xIn(xStream.GetPosition(), (const void*)xStream.GetBuffer());
    f32 afFloats[8] = {};
    for (f32& f : afFloats)
        xIn >> f;
    EXPECT_FLOAT_EQ(afFloats[7], 100.0f);
    // These eleven words are read only to move past them, so a change in the engine's record shows
    // up as wrong values further on.
    u32 auWords[11] = {};
    for (u32& u : auWords)
        xIn >> u;
    s16 sSpeed = 0;
    u8 ucSequence = 0;
    u32 uBlueprintType = 0;
    xIn >> sSpeed >> ucSequence >> uBlueprintType;
    EXPECT_EQ(uBlueprintType, Talmor_ServerEntity_PhysicalObject::uBLUEPRINT_TYPE);
    // The flags start as the opposite of what is expected, so a field that was never read cannot
    // pass by accident.
    bool bMark = false, bDestructible = false, bBrain = true, bTagged = true;
    u32 uEffect = 1, uSurface = 1, uAllegiance = 0, uBulletCam = 1;
    xIn >> bMark >> bDestructible >> uEffect >> uSurface >> uAllegiance >> bBrain >> uBulletCam >> bTagged;
    EXPECT_TRUE(bMark);
    EXPECT_TRUE(bDestructible);
    EXPECT_EQ(uAllegiance, 0x77u);
    EXPECT_FALSE(bBrain);
    EXPECT_FALSE(bTagged);
    // Nothing may be left over: the write and read orders must match field for field, and a field
    // added to the writer has to be added here too.
    EXPECT_EQ(xIn.GetBytesLeft(), 0u);
}

TEST_F(TalmorDamageTest, TheBrainOwnerLeavesExternalControlToTheActor)
{
    m_pxVictim->SetPhysicsObject(Kelto_Physics_Object::Create(KELTO_PHYSICS_OBJECT_DYNAMIC));
    Talmor_PhysicalObject_BrainOwner xOwner(m_pxVictim);
    // External control can be neither entered nor left through the brain owner. A request to do so
    // is ignored, not refused with an error, so the type simply stays as it was.
    struct Case
    {
        s32 iFrom;
        s32 iTo;
        s32 iAfter;
    } axCases[] = {{KELTO_PHYSICS_OBJECT_DYNAMIC, KELTO_PHYSICS_OBJECT_ACTOR, KELTO_PHYSICS_OBJECT_ACTOR},
                   {KELTO_PHYSICS_OBJECT_DYNAMIC, KELTO_PHYSICS_OBJECT_EXTERNALCONTROL, KELTO_PHYSICS_OBJECT_DYNAMIC},
                   {KELTO_PHYSICS_OBJECT_EXTERNALCONTROL, KELTO_PHYSICS_OBJECT_STATIC, KELTO_PHYSICS_OBJECT_EXTERNALCONTROL},
                   {KELTO_PHYSICS_OBJECT_EXTERNALCONTROL, KELTO_PHYSICS_OBJECT_EXTERNALCONTROL,
                    KELTO_PHYSICS_OBJECT_EXTERNALCONTROL}};
    for (const Case& x : axCases)
    {
        // The starting type is set on the physics object itself, going round the brain owner,
        // because the owner would refuse some of these starts.
        m_pxVictim->GetPhysicsObject()->SetType(u32(x.iFrom));
        xOwner.SetPhysicsType(x.iTo);
        s32 iType = -1;
        xOwner.GetPhysicsType(iType);
        EXPECT_EQ(iType, x.iAfter) << x.iFrom << " to " << x.iTo;
    }
    // The vector starts away from zero, so a squared length of 0 proves that the call wrote a zero
    // position.
    Kelto_Vector_3 xEye(1.0f, 1.0f, 1.0f);
    xOwner.GetEyePosition(xEye);
    EXPECT_EQ(xEye.MagnitudeSquared(), 0.0f);
}

TEST_F(TalmorDamageTest, RadialDamageFallsOffBetweenTheRadii)
{
    Kelto_RadialDamageDescription xBlast;
    xBlast.m_fInnerRadius = 4.0f;
    xBlast.m_fOuterRadius = 14.0f;
    xBlast.m_fInnerDamage = 60.0f;
    xBlast.m_fOuterDamage = 10.0f;
    xBlast.m_fInnerImpulse = 20.0f;
    xBlast.m_fOuterImpulse = 0.0f;
    xBlast.m_uDamageTypeHash = DAMAGE_TYPE;
    m_pxVictim->SetPhysicsObject(Kelto_Physics_Object::Create(KELTO_PHYSICS_OBJECT_DYNAMIC));
    // The victim's centre is at z 10. From z 1 the distance is 9, half way between the radii: (9 -
    // 4) / (14 - 4) = 0.5, so damage is 60 - 0.5 * 50 = 35 and impulse 10. The distance runs to
    // the centre, not the sphere's edge. At 2, inside the inner radius, the inner values apply in
    // full. At 30, beyond the outer radius, the outer damage of 10 still applies.
    struct Case
    {
        Kelto_Vector_3 xCentre;
        f32 fDamage;
        f32 fImpulse;
        Kelto_Vector_3 xDirection;
    } axCases[] = {
        {Kelto_Vector_3(0.0f, 0.0f, 1.0f), 35.0f, 10.0f, Kelto_Vector_3(0.0f, 0.0f, 1.0f)},
        {Kelto_Vector_3(0.0f, 0.0f, 8.0f), 60.0f, 20.0f, Kelto_Vector_3(0.0f, 0.0f, 1.0f)},
        {Kelto_Vector_3(30.0f, 0.0f, 10.0f), 10.0f, 0.0f, Kelto_Vector_3(-1.0f, 0.0f, 0.0f)},
        // At the object's centre the blast pushes it down.
        {Kelto_Vector_3(0.0f, 0.0f, 10.0f), 60.0f, 20.0f, Kelto_Vector_3(0.0f, -1.0f, 0.0f)},
    };
    for (const Case& x : axCases)
    {
        m_pxVictim->SetHealth(100.0f);
        m_pxVictim->m_axReports.clear();
        m_pxVictim->m_axImpulses.clear();
        m_pxVictim->ApplyRadialDamage(x.xCentre, Kelto_Vector_3(0.0f, 0.0f, 0.0f), xBlast);
        ASSERT_EQ(m_pxVictim->m_axReports.size(), 1u);
        const Talmor_PhysicalObject_DamageRequest& xRequest = m_pxVictim->m_axReports[0].m_xRequest;
        EXPECT_NEAR(xRequest.m_fAmount, x.fDamage, 1e-4f) << x.xCentre.x << " " << x.xCentre.z;
        // The description names no attacker, so nobody is credited with a blast applied this way.
        EXPECT_EQ(xRequest.m_uAttackerGuid, (u32)KELTO_GUID_UNREGISTERED);
        // The hit position is the centre of the victim's bounds, not the centre of the blast.
        EXPECT_EQ(xRequest.m_xHitPosition.z, 10.0f);
        EXPECT_NEAR(m_pxVictim->GetHealth(), 100.0f - x.fDamage, 1e-4f);
        // An impulse is passed on even when its strength is 0, as in the third case, so the count
        // is 1 for all of them.
        ASSERT_EQ(m_pxVictim->m_axImpulses.size(), 1u);
        const Kelto_Vector_3 xExpected = x.xDirection * x.fImpulse;
        EXPECT_NEAR(m_pxVictim->m_axImpulses[0].x, xExpected.x, 1e-4f);
        EXPECT_NEAR(m_pxVictim->m_axImpulses[0].y, xExpected.y, 1e-4f);
        EXPECT_NEAR(m_pxVictim->m_axImpulses[0].z, xExpected.z, 1e-4f);
    }

    // Nothing without bounds, and nothing to the object itself when the damage type hits attachments.
    m_pxVictim->m_axReports.clear();
    m_pxVictim->m_bHasBounds = false;
    m_pxVictim->ApplyRadialDamage(Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Vector_3(0.0f, 0.0f, 0.0f), xBlast);
    // The bounds come back before the second blast, so that only the damage type can stop it. At
    // distance 10 the blast would otherwise deal 60 - 0.6 * 50 = 30.
    m_pxVictim->m_bHasBounds = true;
    AddBlueprintPhysicalobjectDamage(Talmor_ServerEntity_PhysicalObject::uDAMAGE_TYPE_BLUEPRINT_TYPE, DAMAGE_TYPE,
                 Talmor_ServerEntity_PhysicalObject::uDAMAGES_ATTACHMENTS, true, 0.0f);
    m_pxVictim->ApplyRadialDamage(Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Vector_3(0.0f, 0.0f, 0.0f), xBlast);
    EXPECT_TRUE(m_pxVictim->m_axReports.empty());
}

TEST_F(TalmorDamageTest, DamageOverTimeRunsOutAndTheTeleportIsAnnounced)
{
    Frame(0.05);
    ASSERT_NEAR(Kelto_Timers::GetFrameTime(), 0.05f, 1e-4f);
    // 20 per second over a frame of 0.05 is 1 health. The time runs 0.12, 0.07, 0.02 and then out,
    // so the third frame still takes a full 1 although only 0.02 was left, and the fourth update
    // takes nothing.
    m_pxVictim->SetDamageOverTime(0.12f, 20.0f, KILLER);
    for (int i = 0; i < 4; ++i)
        m_pxVictim->Update();
    // Three frames of 1 health until the time is used up; then nothing, and the source is forgotten.
    EXPECT_NEAR(m_pxVictim->GetHealth(), 97.0f, 1e-3f);
    EXPECT_EQ(m_pxVictim->GetDamageOverTimeRemaining(), 0.0f);
    EXPECT_EQ(m_pxVictim->GetDamageOverTimeSource(), (u32)KELTO_GUID_UNREGISTERED);

    m_pxVictim->TeleportFromStaticMessage(Kelto_Vector_3(1.0f, 2.0f, 3.0f), Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(m_pxVictim->GetPosition().y, 2.0f);
    const std::vector<SeenMessage> axTeleports = ClientSaw(TALMOR_MSGID_TELEPORT_FROMSTATICMESSAGE);
    ASSERT_EQ(axTeleports.size(), 1u);
    // Seven words: three for the position and four for the rotation, which puts y at index 1.
    ASSERT_EQ(axTeleports[0].auWords.size(), 7u);
    f32 fY = 0.0f;
    // The word holds the float's bits, so they are copied into a float; converting the number
    // would give a different value.
    std::memcpy(&fY, &axTeleports[0].auWords[1], 4);
    EXPECT_EQ(fY, 2.0f);
    EXPECT_TRUE(axTeleports[0].bGuaranteed);
}

} // namespace

TEST_F(TalmorDamageTest, ALethalDamageAreaKillsAProtectedActorOutright)
{
    DamageActorDouble xActor;
    xActor.m_bProtected = true;
    s_pxActor = &xActor;
    // The area is created by GUID and the request below refers to it only as its attacker. The
    // damage code has to find the area from that GUID to learn whether it is lethal.
    Talmor_ServerEntity_MultiDamageVolume* pxArea = static_cast<Talmor_ServerEntity_MultiDamageVolume*>(
        Talmor_ServerEntity_MultiDamageVolume::Create(5870));
    Talmor_PhysicalObject_DamageRequest xRequest = Request(1.0f);
    xRequest.m_uAttackerGuid = 5870;
    m_pxVictim->ApplyDamage(xRequest, false, true);
    EXPECT_FLOAT_EQ(m_pxVictim->GetHealth(), 100.0f) << "a damage area that is not lethal is held off like anything else";
    // The flag is the only thing that changes between the two hits. The same request for 1 damage
    // now takes all 100 health, so a lethal area overrides both the protection and the amount.
    pxArea->SetVolumeFlags(Talmor_ServerEntity_MultiDamageVolume::uVOLUME_FLAG_LETHAL);
    m_pxVictim->ApplyDamage(xRequest, false, true);
    EXPECT_FLOAT_EQ(m_pxVictim->GetHealth(), 0.0f);
    // The fixture does not know this entity, so the test shuts it down and deletes it itself.
    pxArea->PreDestructionShutdown();
    delete pxArea;
}
