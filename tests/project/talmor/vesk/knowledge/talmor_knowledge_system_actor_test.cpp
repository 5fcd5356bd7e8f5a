/*
 * Checks how one soldier's knowledge system picks a current threat from what was seen, heard and
 * touched, then calls it out, forgets it, takes it from squad reports and saves it. The fixture
 * owns one system with its senses created, and its helpers plant records in the vision and hearing
 * senses. Most tests set ages and states on those records, select a threat with a zero time step,
 * and read back the threat, the last dialogue or the record counts. Planted pointers refer to
 * pooled records, so they may be used only until the sense drops them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/network/kelto_network.h"
#include "project/talmor/game/independent/entity/squad/talmor_squad_services.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo_stats.h"
#include "project/talmor/game/independent/entity/squad/talmor_serverentity_squad.h"
#include "project/talmor/game/independent/entity/squad/talmor_serverentity_squad_infantry.h"
#include "project/talmor/game/independent/entity/squad/talmor_squadtarget.h"
#include "project/talmor/vesk/knowledge/sensetypes/talmor_sense_hearing_actor.h"
#include "project/talmor/vesk/knowledge/sensetypes/talmor_sense_touch_actor.h"
#include "project/talmor/vesk/knowledge/sensetypes/talmor_sense_vision_actor.h"
#include "project/talmor/vesk/knowledge/talmor_knowledge_system_actor.h"
#include "project/vesk/knowledge/vesk_sensetypes.h"
#include "tests/project/talmor/vesk/knowledge/talmor_knowledge_test_support.h"

namespace
{
using talmor_knowledge_test::KnowledgeWorldFixture;
typedef Talmor_Knowledge_System_Actor KSA;
typedef Vesk_Knowledge VK;

// Used as a marker for silence: ClearDialogue plays it before a step, so reading 46 afterwards
// means that the step played nothing.
const s32 iKSA_NO_DIALOGUE = 46;

// Holds a live actor system around the brain made by the base fixture. The senses are created by
// hand in SetUp and must be destroyed by hand before the system is deleted.
class ActorKnowledgeTest : public KnowledgeWorldFixture
{
protected:
    // The foes are added with allegiance 2 and the mate with allegiance 1. Tests rely on the
    // positions given in SetUp, such as z = 20 for uFOE and z = 3 for uMATE.
    static constexpr u32 uFOE = 6501;
    static constexpr u32 uFOE2 = 6502;
    static constexpr u32 uMATE = 6503;

    void SetUp() override
    {
        // The base must run first, because the actors and the system below need the world and the
        // brain it provides.
        KnowledgeWorldFixture::SetUp();
        ASSERT_NE(AddActor(uFOE, 2, Kelto_Vector_3(0.0f, 0.0f, 20.0f)), nullptr);
        ASSERT_NE(AddActor(uFOE2, 2, Kelto_Vector_3(5.0f, 0.0f, 20.0f)), nullptr);
        ASSERT_NE(AddActor(uMATE, 1, Kelto_Vector_3(-5.0f, 0.0f, 3.0f)), nullptr);
        m_pxSystem = new KSA(m_pxBrain);
        m_pxSystem->CreateSenses();
    }
    void TearDown() override
    {
        // Teardown runs in the reverse order of SetUp: the senses go while their system still
        // exists, and the system goes while the base fixture is still up.
        m_pxSystem->DestroySenses();
        delete m_pxSystem;
        KnowledgeWorldFixture::TearDown();
    }
    // A vision record of the GUID in the state given, told to the vision sense.
    VK* Seen(u32 uGuid, u32 uState, u32 uSubType, f32 fAge)
    {
        VK x = Record(0, uGuid, VESK_SENSE_TYPE_VISION, uSubType);
        m_pxSystem->GetActorVisionSense()->AddExternalKnowledge(x);
        // The stored record is looked up again by GUID, because changing the local x would not
        // reach the sense. State and age are written after the add, which by itself leaves an
        // outside record Historical. The result is null if the sense did not keep the entry.
        VK* px = m_pxSystem->GetActorVisionSense()->FindSeen(uGuid);
        if (px)
        {
            px->m_eState = uState;
            px->m_fTimeSinceUpdate = fAge;
        }
        return px;
    }
    // Plants a heard entry through the squad path, with sound serial 0 and reporter 999, the GUID
    // a blank record carries. It returns the last element of the heard list, so it relies on the
    // add having just appended one.
    VK* Heard(u32 uGuid, u32 uSoundType, u32 uState, f32 fAge)
    {
        m_pxSystem->GetActorHearingSense()->AddSquadKnowledge(uGuid, Kelto_Vector_3(0, 0, 10), uSoundType, 0, 999);
        VK* px = m_pxSystem->GetActorHearingSense()->GetHeardList().back();
        px->m_eState = uState;
        px->m_fTimeSinceUpdate = fAge;
        px->m_uReporterGUID = 999;
        return px;
    }
    s32 LastDialogue() const { return m_pxOwner->GetLastDialogueType(); }
    void ClearDialogue() { m_pxOwner->PlayDialogue(iKSA_NO_DIALOGUE); }

    KSA* m_pxSystem = nullptr;
};

// Calls the static ChooseThreat on hand-made records, so neither the senses nor the brain take
// part. The table fixes both the winner and the side effect on the vision record.
TEST_F(ActorKnowledgeTest, ChoosingTheThreatWeighsTheSenses)
{
    // One sense's record in short form. With bPresent false the sense is passed as null, whatever
    // the other values are.
    struct Candidate
    {
        bool bPresent;
        u32 uSubType;
        u32 uState;
        f32 fAge;
    };
    struct Case
    {
        const char* szName;
        Candidate xV, xH, xT;
        char cAnswer; // 'V', 'H', 'T' or '-'
        // True where the call itself must turn the vision record to STATE_DONT_CARE, as when
        // gunfire draws attention away from a corpse.
        bool bVisionDontCare;
    };
    const Candidate NONE = {false, 0, 0, 0.0f};
    // Age usually decides, and vision wins a tie with hearing: sight at 2.0 beats gunfire at 2.0
    // but loses to gunfire at 1.0. Kind can override age. A corpse seen 1.0 ago loses to gunfire
    // 5.0 old, while a sight 900 old still beats a ricochet of age 0. A damage touch beats a
    // footstep even at 50.0, but against gunfire it must be at least as new.
    const Case axCases[] = {
        {"seen corpse, heard gunfire", {true, 3, 1, 1.0f}, {true, 2, 1, 5.0f}, NONE, 'H', true},
        {"seen corpse, heard sniper fire", {true, 3, 1, 1.0f}, {true, 0x10002, 1, 5.0f}, NONE, 'H', true},
        {"old sight, fresh ricochet", {true, 1, 2, 900.0f}, {true, 3, 1, 0.0f}, NONE, 'V', false},
        {"old sight, fresh sniper ricochet", {true, 1, 2, 900.0f}, {true, 0x10003, 1, 0.0f}, NONE, 'V', false},
        {"equal ages: vision", {true, 1, 1, 2.0f}, {true, 2, 1, 2.0f}, NONE, 'V', false},
        {"newer hearing", {true, 1, 1, 2.0f}, {true, 2, 1, 1.0f}, NONE, 'H', false},
        {"unknown vision counts as none", {true, 1, 0, 0.0f}, {true, 2, 1, 9.0f}, NONE, 'H', false},
        {"don't-care vision counts as none", {true, 1, 3, 0.0f}, NONE, NONE, '-', false},
        {"dead vision, damage touch", {true, 3, 1, 0.0f}, NONE, {true, 1, 0, 9.0f}, 'T', true},
        {"dead vision, collision touch older", {true, 3, 1, 0.0f}, NONE, {true, 0, 0, 9.0f}, 'V', false},
        {"vision, newer touch", {true, 1, 1, 2.0f}, NONE, {true, 0, 0, 1.0f}, 'T', false},
        {"gunfire, collision touch", NONE, {true, 2, 1, 5.0f}, {true, 0, 0, 0.0f}, 'H', false},
        {"gunfire, damage touch equal age", NONE, {true, 2, 1, 1.0f}, {true, 1, 0, 1.0f}, 'T', false},
        {"gunfire, damage touch older", NONE, {true, 2, 1, 1.0f}, {true, 1, 0, 2.0f}, 'H', false},
        {"footstep, old damage touch", NONE, {true, 1, 1, 0.0f}, {true, 1, 0, 50.0f}, 'T', false},
        {"footstep, collision touch tie", NONE, {true, 1, 1, 1.0f}, {true, 0, 0, 1.0f}, 'T', false},
        {"footstep, older collision touch", NONE, {true, 1, 1, 1.0f}, {true, 0, 0, 2.0f}, 'H', false},
        {"touch alone", NONE, NONE, {true, 0, 0, 1.0f}, 'T', false},
        {"nothing", NONE, NONE, NONE, '-', false},
    };
    for (const Case& c : axCases)
    {
        // The three records get the same ID and GUID, so the answer can be told apart only by
        // which record it is, not by what it holds.
        auto Make = [](const Candidate& x, s32 iSense) {
            VK r = Record(1, 10, iSense, x.uSubType);
            r.m_eState = x.uState;
            r.m_fTimeSinceUpdate = x.fAge;
            return r;
        };
        VK xV = Make(c.xV, 0), xH = Make(c.xH, 1), xT = Make(c.xT, 2);
        // Absent senses still have a record built for them, but the call receives null in its
        // place.
        const VK* pxAnswer = KSA::ChooseThreat(c.xV.bPresent ? &xV : nullptr, c.xH.bPresent ? &xH : nullptr,
                                               c.xT.bPresent ? &xT : nullptr);
        const VK* pxExpected = c.cAnswer == 'V' ? &xV : c.cAnswer == 'H' ? &xH : c.cAnswer == 'T' ? &xT : nullptr;
        // Pointers are compared, so the answer has to be one of the arguments themselves and not a
        // copy with equal fields.
        EXPECT_EQ(pxAnswer, pxExpected) << c.szName;
        // Reads the vision state after the call and leaves out the row that began as
        // STATE_DONT_CARE, so only a change made by the call counts.
        EXPECT_EQ(xV.m_eState == VK::STATE_DONT_CARE && c.xV.uState != VK::STATE_DONT_CARE, c.bVisionDontCare) << c.szName;
    }
}

TEST_F(ActorKnowledgeTest, TheForcedTargetComesFirstThenTheSquadTargetOfAttackingRolesThenTheSenses)
{
    VK* pxSeen = Seen(uFOE, VK::STATE_CURRENT, VK::VISION_ENEMY, 1.0f);
    ASSERT_NE(pxSeen, nullptr);
    VK* pxSquadTarget = Heard(uFOE2, VESK_PROJECT_SOUND_FOOTSTEP, VK::STATE_HISTORICAL, 0.5f);

    // The senses alone: the vision (the footstep is Historical and older? no: newer) - the newer hearing.
    m_pxSystem->Update(0.0f);
    // The footstep is 0.5 old and the sighting 1.0, so the footstep wins although its state is
    // Historical.
    EXPECT_EQ(m_pxSystem->GetCurrentThreat()->m_uGUID, uFOE2) << "the newer entry of the senses";

    // Roles Closer, Attacker and Flanker take the squad's target; Distracted and Other do not.
    pxSeen->m_fTimeSinceUpdate = 0.0f;
    // The ages are now turned round, 0.0 for the sighting and 3.0 for the sound, so the senses
    // alone would pick uFOE. Any uFOE2 below must therefore come from the squad assignment.
    pxSquadTarget->m_fTimeSinceUpdate = 3.0f;
    struct Case
    {
        s32 iRole;
        u32 uThreat;
    };
    // The roles that take the squad's target are 0, 1 and 4, with 2 and 3 between them falling
    // back to the senses. The rule is a set of roles and not a range.
    const Case axRoles[] = {{0, uFOE2}, {1, uFOE2}, {4, uFOE2}, {2, uFOE}, {3, uFOE}};
    for (const Case& c : axRoles)
    {
        Vesk_Project_Brain::Assignment xAssignment;
        xAssignment.m_iRole = c.iRole;
        // The target stays the same for every role, so the role is the only thing that can change
        // the outcome.
        xAssignment.m_uTargetGuid = uFOE2;
        m_pxBrain->SetCurrentAssignment(xAssignment);
        m_pxSystem->SelectCurrentThreat(0.0f);
        ASSERT_NE(m_pxSystem->GetCurrentThreat(), nullptr);
        EXPECT_EQ(m_pxSystem->GetCurrentThreat()->m_uGUID, c.uThreat) << c.iRole;
    }

    // A forced target with a position wins over everything.
    m_pxBrain->SetForcedTarget(Kelto_Any_Object(uMATE, TALMOR_ENTITYCLASS_ACTOR));
    // Neither sense holds anything about uMATE, so the entry has to be made from the actor itself.
    // That is why its position is checked below against the z = 3 given in SetUp.
    m_pxSystem->Update(0.0f);
    ASSERT_NE(m_pxSystem->GetForcedTargetKnowledge(), nullptr);
    // The threat must be the forced entry itself, not a second record about the same GUID.
    EXPECT_EQ(m_pxSystem->GetCurrentThreat(), m_pxSystem->GetForcedTargetKnowledge());
    EXPECT_EQ(m_pxSystem->GetCurrentThreat()->m_uGUID, uMATE);
    EXPECT_EQ(m_pxSystem->GetCurrentThreat()->m_eState, VK::STATE_CURRENT);
    EXPECT_TRUE(m_pxSystem->GetCurrentThreat()->m_bMatchesTargetingPriority);
    EXPECT_FLOAT_EQ(m_pxSystem->GetCurrentThreat()->m_xEntityPosition.z, 3.0f);

    // A forced target without a position releases the entry; none is made for it.
    Talmor_ServerEntity_Squad_Infantry::Create(6590);
    m_pxBrain->SetForcedTarget(Kelto_Any_Object(6590, 0));
    // The count still includes the entry made for uMATE. After the update it must be exactly one
    // lower: the old entry was given back and no new one was taken for the squad.
    const u32 uBefore = PoolCount();
    m_pxSystem->Update(0.0f);
    EXPECT_EQ(m_pxSystem->GetForcedTargetKnowledge(), nullptr);
    EXPECT_EQ(PoolCount(), uBefore - 1);
    // A second update with the same target must not bring an entry back.
    m_pxSystem->Update(0.0f);
    EXPECT_EQ(m_pxSystem->GetForcedTargetKnowledge(), nullptr);
    // GUID 999 stands for no target, which ends the forcing.
    m_pxBrain->SetForcedTarget(Kelto_Any_Object(999, 0));
}

TEST_F(ActorKnowledgeTest, SightingsAreCalledOutByDistanceBandAndAlertState)
{
    // The distance table below is about a player, so this foe is turned into one. The dead ally at
    // the end of the test is not a player.
    Talmor_ServerEntity_Actor* pxPlayer = AddActor(6520, 2);
    Talmor_ServerEntity_PlayerInfo* pxInfo =
        Talmor_ServerEntity_PlayerInfo::Create(1001, *Talmor_PlayerInfo_Stats::FindOrCreate(1001), false);
    ASSERT_TRUE(pxPlayer && pxInfo);
    pxPlayer->BecomePlayer(1001);
    ASSERT_TRUE(pxPlayer->IsPlayer());
    struct Case
    {
        f32 fDistanceSquared;
        s32 iAlert;
        bool bInitial;
        s32 iDialogue;
    };
    const Case axCases[] = {
        {99.0f, 0, false, 11},   {99.0f, 1, false, 12},   {99.0f, 3, false, 14},  {99.0f, 2, false, -1},
        {100.0f, 0, false, 15},  {100.0f, 3, false, 17},  {100.0f, 2, false, -1}, {2500.0f, 0, false, 18},
        {2500.0f, 1, false, 19}, {2500.0f, 3, false, -1}, {2500.0f, 2, true, 20}, {99.0f, 2, true, 13},
    };
    for (const Case& c : axCases)
    {
        // The roots of 100 and 2500 are exactly 10 and 50, so these rows land on the band limits
        // themselves and not just beside them.
        pxPlayer->SetPosition(Kelto_Vector_3(0.0f, 0.0f, std::sqrt(c.fDistanceSquared)));
        // A sighting is called out once, so each case needs an entry that has not been announced
        // yet. Clearing first makes Seen add a new one.
        m_pxSystem->GetActorVisionSense()->ClearAll();
        VK* pxSeen = Seen(6520, VK::STATE_CURRENT, VK::VISION_ENEMY, 0.0f);
        ASSERT_NE(pxSeen, nullptr);
        m_pxBrain->SetAlertState(c.iAlert);
        m_pxBrain->SetInitiallyAlerted(c.bInitial);
        ClearDialogue();
        m_pxSystem->SelectCurrentThreat(0.0f);
        EXPECT_EQ(LastDialogue(), c.iDialogue < 0 ? iKSA_NO_DIALOGUE : c.iDialogue)
            << c.fDistanceSquared << " alert " << c.iAlert << " initial " << c.bInitial;
        // Silent cases record the ID too, so a sighting passed over in silence still counts as
        // announced.
        EXPECT_EQ(m_pxSystem->GetLastAnnouncedKnowledgeID(), pxSeen->m_uID) << "recorded even when silent";
        // Once only.
        ClearDialogue();
        m_pxSystem->SelectCurrentThreat(0.0f);
        EXPECT_EQ(LastDialogue(), iKSA_NO_DIALOGUE);
    }

    // Alert (2) still calls out a dead ally.
    m_pxSystem->GetActorVisionSense()->ClearAll();
    m_pxBrain->SetAlertState(2);
    m_pxBrain->SetInitiallyAlerted(false);
    Talmor_ServerEntity_Actor* pxMate = Talmor_ServerEntity_Actor::FindByGUID(uMATE);
    Seen(uMATE, VK::STATE_CURRENT, VK::VISION_DEAD, 0.0f);
    ClearDialogue();
    m_pxSystem->SelectCurrentThreat(0.0f);
    // The threat is checked before the line, so that dialogue 28 is known to be about the dead
    // mate.
    EXPECT_EQ(m_pxSystem->GetCurrentThreat()->m_uGUID, uMATE);
    EXPECT_EQ(LastDialogue(), 28);
    (void)pxMate;
}

// One heard record is kept through most of this test and edited in place. Its ID stays the same,
// so a repeated callout can come only from its state and the time since it was perceived.
TEST_F(ActorKnowledgeTest, AHeardThreatIsCalledOutAgainOnlyAfterTwoSecondsHistorical)
{
    m_pxBrain->SetAlertState(2);
    VK* pxHeard = Heard(uFOE, VESK_PROJECT_SOUND_EXPLOSION, VK::STATE_CURRENT, 0.0f);
    ClearDialogue();
    m_pxSystem->SelectCurrentThreat(0.0f);
    EXPECT_EQ(LastDialogue(), 27) << "explosions are called out whatever the alert state";
    // Turning the explosion into gunfire does not make a new entry. The record has been called out
    // already and stays silent at this alert state.
    pxHeard->m_uSenseSubType = VESK_PROJECT_SOUND_GUNFIRE;
    ClearDialogue();
    m_pxSystem->SelectCurrentThreat(0.0f);
    EXPECT_EQ(LastDialogue(), iKSA_NO_DIALOGUE);

    m_pxBrain->SetAlertState(0);
    struct Step
    {
        u32 uState;
        f32 fPerceived;
        s32 iDialogue;
    };
    const Step axSteps[] = {
        {VK::STATE_HISTORICAL, 2.0f, -1}, {VK::STATE_CURRENT, 0.0f, -1}, {VK::STATE_HISTORICAL, 2.5f, -1},
        {VK::STATE_CURRENT, 0.0f, 21},    {VK::STATE_CURRENT, 0.0f, -1},
    };
    for (const Step& s : axSteps)
    {
        pxHeard->m_eState = s.uState;
        pxHeard->m_fTimeSincePerceived = s.fPerceived;
        ClearDialogue();
        m_pxSystem->SelectCurrentThreat(0.0f);
        EXPECT_EQ(LastDialogue(), s.iDialogue < 0 ? iKSA_NO_DIALOGUE : s.iDialogue) << s.uState << " " << s.fPerceived;
    }

    // A grenade is called out at Alert too; gunfire of a non-player while initially alerted is 23.
    m_pxSystem->GetActorHearingSense()->ClearAll();
    m_pxBrain->SetAlertState(2);
    Heard(uFOE, VESK_PROJECT_SOUND_GRENADE, VK::STATE_CURRENT, 0.0f);
    ClearDialogue();
    m_pxSystem->SelectCurrentThreat(0.0f);
    EXPECT_EQ(LastDialogue(), 35);
    m_pxSystem->GetActorHearingSense()->ClearAll();
    m_pxBrain->SetInitiallyAlerted(true);
    Heard(uFOE, VESK_PROJECT_SOUND_GUNFIRE, VK::STATE_CURRENT, 0.0f);
    ClearDialogue();
    m_pxSystem->SelectCurrentThreat(0.0f);
    EXPECT_EQ(LastDialogue(), 23);
}

// Fills the three senses with two sightings, two sounds and one touch, makes the wanted sense
// supply the threat, then calls Deactivate and counts what is left.
TEST_F(ActorKnowledgeTest, ForgettingKeepsOnlyTheThreatsSenseUnlessInitiallyAlerted)
{
    struct Case
    {
        s32 iThreatSense;
        bool bInitial;
        u32 uVision, uHearing, uTouch;
    };
    // With a vision threat only one of the two sightings stays, and the sounds and the touch go.
    // The last row has the same threat, but the initial alert keeps the full 2, 2 and 1.
    const Case axCases[] = {{0, false, 1, 0, 0}, {1, false, 0, 1, 0}, {2, false, 0, 0, 1}, {0, true, 2, 2, 1}};
    for (const Case& c : axCases)
    {
        m_pxSystem->GetActorVisionSense()->ClearAll();
        m_pxSystem->GetActorHearingSense()->ClearAll();
        m_pxSystem->GetActorTouchSense()->ClearAll();
        // The wanted sense gets age 0.0 and the others 7.0 to 9.0, so it is the newest. For sense
        // 1, gunfire at 0.0 beats the sighting at 9.0 and the damage touch at 7.0.
        Seen(uFOE, VK::STATE_CURRENT, VK::VISION_ENEMY, c.iThreatSense == 0 ? 0.0f : 9.0f);
        Seen(uFOE2, VK::STATE_HISTORICAL, VK::VISION_ENEMY, 9.0f);
        Heard(uFOE, VESK_PROJECT_SOUND_GUNFIRE, VK::STATE_CURRENT, c.iThreatSense == 1 ? 0.0f : 8.0f);
        Heard(uFOE2, VESK_PROJECT_SOUND_FOOTSTEP, VK::STATE_HISTORICAL, 9.0f);
        m_pxSystem->NewTouchData(uFOE, TALMOR_ENTITYCLASS_ACTOR, 0.0f, Kelto_Vector_3(0, 0, 1), Kelto_Vector_3(0, 0, 1),
                                 VK::TOUCH_DAMAGE, 1.0f);
        m_pxSystem->GetActorTouchSense()->FindTouch(uFOE)->m_fTimeSinceUpdate = c.iThreatSense == 2 ? 0.0f : 7.0f;
        if (c.iThreatSense == 2)
        {
            // Vision still being noticed counts as none; a damage touch beats a footstep.
            m_pxSystem->GetActorVisionSense()->FindSeen(uFOE)->m_eState = VK::STATE_UNKNOWN;
            m_pxSystem->GetActorVisionSense()->FindSeen(uFOE2)->m_eState = VK::STATE_UNKNOWN;
            m_pxSystem->GetActorHearingSense()->GetHeardList()[0]->m_uSenseSubType = VESK_PROJECT_SOUND_FOOTSTEP;
        }
        m_pxBrain->SetInitiallyAlerted(c.bInitial);
        m_pxSystem->SelectCurrentThreat(0.0f);
        ASSERT_NE(m_pxSystem->GetCurrentThreat(), nullptr);
        // Makes sure the setup produced the intended threat. Without this the counts after
        // Deactivate would be checked for the wrong case.
        ASSERT_EQ(m_pxSystem->GetCurrentThreat()->m_eSenseType, c.iThreatSense) << c.iThreatSense;
        m_pxSystem->Deactivate();
        EXPECT_EQ(m_pxSystem->GetActorVisionSense()->GetNumSeen(), c.uVision) << c.iThreatSense << c.bInitial;
        EXPECT_EQ(m_pxSystem->GetActorHearingSense()->GetHeardList().size(), c.uHearing) << c.iThreatSense << c.bInitial;
        EXPECT_EQ(m_pxSystem->GetActorTouchSense()->GetNumTouches(), c.uTouch) << c.iThreatSense << c.bInitial;
    }
    m_pxBrain->SetInitiallyAlerted(false);
}

TEST_F(ActorKnowledgeTest, SquadReportsLeaveNewerKnowledgeAloneAndAddSharedEntries)
{
    // Fixes the game time at 100, which makes ages exact: a report observed at 96 is 4 seconds
    // old.
    struct Clock : Talmor_Squad_Services
    {
        f32 GetGameTime() override { return 100.0f; }
    } xClock;
    Talmor_Squad_Services::Set(&xClock);
    Talmor_ServerEntity_Squad* pxSquad = static_cast<Talmor_ServerEntity_Squad*>(Talmor_ServerEntity_Squad_Infantry::Create(6591));
    ASSERT_NE(pxSquad, nullptr);
    Talmor_SquadTarget xReport(pxSquad);
    xReport.m_uEntityGuid = uFOE;
    xReport.m_fTimeObserved = 96.0f;
    // The target point and the position differ only in y, 2 against 3, so the check below can tell
    // which of them ends up as the entity position.
    xReport.m_xLastKnownTargetPoint = Kelto_Vector_3(1.0f, 2.0f, 3.0f);
    xReport.m_xLastKnownPosition = Kelto_Vector_3(1.0f, 3.0f, 3.0f);
    xReport.m_iSense = 0;
    xReport.m_uReporterGuid = uMATE;

    // What the soldier knows is newer (2 s old against 4 s): nothing changes.
    VK* pxOwn = Heard(uFOE, VESK_PROJECT_SOUND_GUNFIRE, VK::STATE_HISTORICAL, 2.0f);
    m_pxSystem->HandleSquadReport(&xReport);
    EXPECT_EQ(m_pxSystem->GetActorVisionSense()->GetNumSeen(), 0u);
    // Older own knowledge: the report adds a shared vision entry with the report's positions.
    pxOwn->m_fTimeSinceUpdate = 10.0f;
    m_pxSystem->HandleSquadReport(&xReport);
    const VK* pxShared = m_pxSystem->GetActorVisionSense()->FindSeen(uFOE);
    ASSERT_NE(pxShared, nullptr);
    // The age is worked out as the game time of 100 less the observed time of 96.
    EXPECT_FLOAT_EQ(pxShared->m_fTimeSinceUpdate, 4.0f);
    EXPECT_FLOAT_EQ(pxShared->m_xEntityPosition.y, 3.0f);
    EXPECT_EQ(pxShared->m_uReporterGUID, uMATE);
    EXPECT_EQ(pxShared->m_eState, VK::STATE_HISTORICAL);
    // A shared entry was not perceived by the soldier himself, so this time is the huge value and
    // not the report's age.
    EXPECT_EQ(pxShared->m_fTimeSincePerceived, 1e30f);

    // A hearing report of sniper fire adds a shared hearing entry once.
    xReport.m_iSense = 1;
    // The detail is expected back as the sound serial, and the entry's type must be sniper fire.
    xReport.m_uSenseDetail = 7;
    // The shared sighting is as old as the report. With it gone, only the soldier's own sound of
    // age 10 is left to compare with the report.
    m_pxSystem->GetActorVisionSense()->ClearAll();
    const size_t uBefore = m_pxSystem->GetActorHearingSense()->GetHeardList().size();
    m_pxSystem->HandleSquadReport(&xReport);
    ASSERT_EQ(m_pxSystem->GetActorHearingSense()->GetHeardList().size(), uBefore + 1);
    const VK* pxSniper = m_pxSystem->GetActorHearingSense()->GetHeardList().back();
    EXPECT_EQ(pxSniper->m_uSenseSubType, static_cast<u32>(VESK_PROJECT_SOUND_SNIPER_FIRE));
    EXPECT_EQ(pxSniper->m_uSoundSerial, 7u);
    // Sending the same report again must not add a second entry, as the first one already holds
    // what it says.
    m_pxSystem->HandleSquadReport(&xReport);
    EXPECT_EQ(m_pxSystem->GetActorHearingSense()->GetHeardList().size(), uBefore + 1);

    // A Current entry of its own is never overwritten.
    pxOwn->m_eState = VK::STATE_CURRENT;
    pxOwn->m_fTimeSinceUpdate = 0.0f;
    xReport.m_iSense = 0;
    m_pxSystem->HandleSquadReport(&xReport);
    EXPECT_EQ(m_pxSystem->GetActorVisionSense()->GetNumSeen(), 0u);
    // xClock is a local of this test, so the global pointer to it has to be cleared before it goes
    // out of scope.
    Talmor_Squad_Services::Set(nullptr);
}

// Saves the system in several situations, loads each block into a second system and checks which
// records come back. The targeting rule must survive in every row, even when no record can be
// allocated.
TEST_F(ActorKnowledgeTest, TheActorBlockRestoresTheThreatAndTheRuleAlsoWithThePoolDry)
{
    Talmor_TargetingPriority xRule;
    xRule.m_eMode = 0;
    xRule.m_eType = 1;
    // The restored type and GUID are checked later. A new system starts with GUID 999, so finding
    // uFOE there shows that the rule was really read.
    xRule.m_uGUID = uFOE;
    m_pxSystem->SetTargetingPriority(xRule);
    struct Case
    {
        const char* szName;
        bool bForced;
        bool bInitial;
        s32 iThreatSense;
        // Non-zero means that the pool is capped while the block is read. It is a switch and not
        // the cap itself.
        u32 uLimit;
    };
    const Case axCases[] = {
        {"forced", true, false, 0, 0},
        {"plain vision", false, false, 0, 0},
        {"initially alerted, hearing threat", false, true, 1, 0},
        {"initially alerted, vision threat", false, true, 0, 0},
        {"forced, pool dry", true, false, 0, 1},
        {"plain, pool dry", false, false, 0, 1},
    };
    for (const Case& c : axCases)
    {
        m_pxSystem->GetActorVisionSense()->ClearAll();
        m_pxSystem->GetActorHearingSense()->ClearAll();
        m_pxBrain->SetForcedTarget(Kelto_Any_Object(c.bForced ? uFOE2 : 999, TALMOR_ENTITYCLASS_ACTOR));
        m_pxBrain->SetInitiallyAlerted(c.bInitial);
        Seen(uFOE, VK::STATE_CURRENT, VK::VISION_ENEMY, c.iThreatSense == 0 ? 0.0f : 5.0f);
        Heard(uFOE2, VESK_PROJECT_SOUND_GUNFIRE, VK::STATE_CURRENT, c.iThreatSense == 1 ? 0.0f : 6.0f);
        // The forced entry has to exist before the selection can choose it, so this call comes
        // first.
        m_pxSystem->UpdateForcedTargetKnowledge(0.0f);
        m_pxSystem->SelectCurrentThreat(0.0f);
        ASSERT_NE(m_pxSystem->GetCurrentThreat(), nullptr) << c.szName;
        const VK xThreat = *m_pxSystem->GetCurrentThreat();
        Kelto_Chunk_Memory_Stream xOut(0, true);
        m_pxSystem->WriteToChunkStream(xOut);
        // A marker word written right after the block. If the reader took too few or too many
        // bytes, the word read back would not match.
        const u32 uAfter = 0xABCDEF;
        xOut << uAfter;

        KSA xLoaded(m_pxBrain);
        xLoaded.CreateSenses();
        // Capping the pool at the number of records now in use makes the next allocation fail. The
        // limit is shared by both systems, and 0 removes it.
        Vesk_Knowledge_System::SetStorageLimit(c.uLimit ? PoolCount() : 0);
        Kelto_Chunk_Memory_Stream xIn = Reader(xOut);
        {
            Kelto_TestAssertCapture xQuiet;
            // Running out of records is not a read failure: the records are dropped, but the call
            // still returns true and the stream stays in step.
            EXPECT_TRUE(xLoaded.ReadFromChunkStream(xIn)) << c.szName;
        }
        // The cap is lifted at once, or later cases could not plant their records.
        Vesk_Knowledge_System::SetStorageLimit(0);
        u32 uRead = 0;
        xIn >> uRead;
        EXPECT_EQ(uRead, uAfter) << c.szName << ": the block is read whole";
        EXPECT_EQ(xLoaded.GetTargetingPriority().m_uGUID, uFOE) << c.szName;
        EXPECT_EQ(xLoaded.GetTargetingPriority().m_eType, 1) << c.szName;
        if (c.uLimit)
        {
            EXPECT_EQ(xLoaded.GetForcedTargetKnowledge(), nullptr) << c.szName;
            EXPECT_EQ(xLoaded.GetActorVisionSense()->GetNumSeen(), 0u) << c.szName;
        }
        else if (c.bForced)
        {
            ASSERT_NE(xLoaded.GetForcedTargetKnowledge(), nullptr);
            EXPECT_EQ(xLoaded.GetForcedTargetKnowledge()->m_uGUID, uFOE2);
            // The forced entry keeps its saved ID and is not numbered afresh.
            EXPECT_EQ(xLoaded.GetForcedTargetKnowledge()->m_uID, xThreat.m_uID);
        }
        else if (c.iThreatSense == 1)
        {
            EXPECT_EQ(xLoaded.GetActorHearingSense()->GetHeardList().size(), 1u) << "the whole hearing state";
            EXPECT_EQ(xLoaded.GetActorVisionSense()->GetNumSeen(), 0u) << "a hearing threat is not written again";
        }
        else
        {
            const VK* pxRestored = xLoaded.GetActorVisionSense()->FindSeen(uFOE);
            ASSERT_NE(pxRestored, nullptr) << c.szName;
            EXPECT_EQ(pxRestored->m_eState, VK::STATE_HISTORICAL) << "a copy taken as outside knowledge";
            // The sound comes back only when the soldier was initially alerted. Otherwise the
            // block carries the vision threat alone.
            EXPECT_EQ(xLoaded.GetActorHearingSense()->GetHeardList().size(), c.bInitial ? 1u : 0u) << c.szName;
        }
        EXPECT_EQ(xLoaded.GetCurrentThreat(), nullptr) << "the next update chooses it";
        // Gives this case's records back to the shared pool before the loaded system goes out of
        // scope.
        xLoaded.DestroySenses();
        m_pxSystem->GetActorHearingSense()->ClearAll();
    }
    m_pxBrain->SetForcedTarget(Kelto_Any_Object(999, 0));
    m_pxBrain->SetInitiallyAlerted(false);
    m_pxSystem->UpdateForcedTargetKnowledge(0.0f);
}

TEST_F(ActorKnowledgeTest, PlayerInfoGuidsResolveToTheirActorsAndTheMergedLookupWeighsTheSenses)
{
    Talmor_ServerEntity_Actor* pxPlayer = AddActor(6530, 2);
    for (u32 uInfo : {1001u, 1002u})
        Talmor_ServerEntity_PlayerInfo::Create(uInfo, *Talmor_PlayerInfo_Stats::FindOrCreate(uInfo), false);
    // Only the second info is tied to the actor, so a lookup that stopped at the first info would
    // fail the check below.
    Talmor_ServerEntity_PlayerInfo::FindByGUID(1002)->ChangePuppetGuid(6530);
    ASSERT_NE(pxPlayer, nullptr);
    EXPECT_EQ(m_pxSystem->ResolveTargetGUID(1002), 6530u) << "the second player's info resolves too";
    EXPECT_EQ(m_pxSystem->ResolveTargetGUID(6530), 6530u);
    // A GUID that belongs to no player info comes back unchanged.
    EXPECT_EQ(m_pxSystem->ResolveTargetGUID(4242), 4242u);

    // 77 and the huge distance are values the call must overwrite, so a result that was not
    // written would show.
    u32 uClassification = 77;
    Kelto_Vector_3 xPosition, xEye, xDirection;
    f32 fDistance = 1e30f;
    ASSERT_TRUE(m_pxSystem->GetEntityPerceptionData(uFOE, uClassification, xPosition, xEye, xDirection, fDistance));
    EXPECT_EQ(uClassification, TALMOR_ENTITYCLASS_ACTOR);
    EXPECT_FLOAT_EQ(fDistance, 20.0f);
    EXPECT_FLOAT_EQ(xEye.y, -1.0f) << "an actor without an eye marker is seen a metre below its position";
    EXPECT_FALSE(m_pxSystem->GetEntityPerceptionData(4242, uClassification, xPosition, xEye, xDirection, fDistance));
    // A failed lookup still sets the classification to 0, so the earlier result does not linger.
    EXPECT_EQ(uClassification, 0u);

    Seen(uFOE, VK::STATE_HISTORICAL, VK::VISION_ENEMY, 5.0f);
    Heard(uFOE, VESK_PROJECT_SOUND_GUNFIRE, VK::STATE_CURRENT, 1.0f);
    // Both senses know uFOE, and the sound at age 1.0 is newer than the sighting at 5.0.
    EXPECT_EQ(m_pxSystem->FindKnowledge(uFOE)->m_eSenseType, VESK_SENSE_TYPE_HEARING);
    EXPECT_TRUE(m_pxSystem->HasKnowledgeOf(uFOE));
    EXPECT_FALSE(m_pxSystem->HasKnowledgeOf(uFOE2));
    EXPECT_EQ(m_pxSystem->FindKnowledge(uFOE2), nullptr);
}
} // namespace

namespace
{
TEST_F(ActorKnowledgeTest, TheCurrentThreatIsNeverLeftPointingAtAReleasedRecord)
{
    struct Case
    {
        const char* szName;
        int iRelease;
    };
    // The release takes three paths: clearing vision, clearing hearing, and a message that makes
    // the system forget one GUID.
    const Case axCases[] = {{"vision cleared", 0}, {"hearing cleared", 1}, {"vision record forgotten", 2}};
    for (const Case& c : axCases)
    {
        if (c.iRelease == 1)
            Heard(uFOE, VESK_PROJECT_SOUND_GUNFIRE, VK::STATE_CURRENT, 0.0f);
        else
            Seen(uFOE, VK::STATE_CURRENT, VK::VISION_ENEMY, 0.0f);
        m_pxSystem->SelectCurrentThreat(0.0f);
        ASSERT_NE(m_pxSystem->GetCurrentThreat(), nullptr) << c.szName;
        if (c.iRelease == 0)
            m_pxSystem->GetActorVisionSense()->ClearAll();
        else if (c.iRelease == 1)
            m_pxSystem->GetActorHearingSense()->ClearAll();
        else
        {
            // The GUID goes in the third word of the 12-byte payload and the first two words stay
            // zero. The test allocates the message, so it also frees it after handling.
            Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(0x800A, 12, 0);
            const u32 auWords[3] = {0, 0, uFOE};
            std::memcpy(pxMessage->GetData(), auWords, 12);
            m_pxSystem->HandleMessage(pxMessage);
            Kelto_Network::FreeMessage(pxMessage);
        }
        // No selection runs between the release and this check, so the release itself has to clear
        // the threat pointer.
        EXPECT_EQ(m_pxSystem->GetCurrentThreat(), nullptr) << c.szName;
    }
}
} // namespace

namespace
{
TEST_F(ActorKnowledgeTest, TheHeardEntryOfTheLastThreatChoiceIsKeptUntilItsRecordGoes)
{
    EXPECT_EQ(m_pxSystem->GetHeardKnowledge(), nullptr);
    VK* pxHeard = Heard(uFOE, VESK_PROJECT_SOUND_GUNFIRE, VK::STATE_CURRENT, 0.0f);
    m_pxSystem->SelectCurrentThreat(0.0f);
    EXPECT_EQ(m_pxSystem->GetHeardKnowledge(), pxHeard);
    // The hearing forgets it: no pointer into the released record is kept.
    m_pxSystem->GetActorHearingSense()->ClearAll();
    // As with the threat, the pointer must be cleared by the release and not by a later selection.
    EXPECT_EQ(m_pxSystem->GetHeardKnowledge(), nullptr);
}
} // namespace
