// The squad's target list: what enters it, how targets are shared and when they go.

#include <gtest/gtest.h>

#include "tests/project/talmor/game/independent/entity/squad/talmor_squad_test_support.h"

using namespace squad_test;

namespace
{
const u32 SQUADTARGET_A = 7410;
const u32 SQUADTARGET_B = 7411;
const u32 SQUADTARGET_C = 7412;
const u32 SQUADTARGET_ENEMY = 7420;
const u32 ENEMY_2 = 7421;
const u32 ALLY = 7422;
// No entity is made with this guid, so a target that carries it has no actor behind it.
const u32 SQUADTARGET_VEHICLE = 7423;

class SquadTargetTest : public SquadFixture
{
protected:
    // The actors exist before their guids are added, and one frame is run, so tests start with the
    // clock at 100.1.
    Infantry* MakeSquadOfTwo()
    {
        Infantry* pxSquad = MakeSquad();
        MakeMember(SQUADTARGET_A);
        MakeMember(SQUADTARGET_B);
        pxSquad->AddMember(SQUADTARGET_A);
        pxSquad->AddMember(SQUADTARGET_B);
        Frame(*pxSquad);
        return pxSquad;
    }
    void Report(Squad& rxSquad, const Talmor_SquadKnowledge& xEntry, u32 uReporter)
    {
        rxSquad.AddOrUpdateTargetFromKnowledge(&xEntry, uReporter);
    }
};
} // namespace

// Asks the filter directly, so the squad needs no members and no target is stored.
TEST_F(SquadTargetTest, OnlyFreshSightingsAndGunfireAreShared)
{
    Infantry* pxSquad = MakeSquad();
    struct Case
    {
        const char* szWhat;
        s32 iSense;
        u32 uSubType;
        s32 iState;
        f32 fAge;
        bool bShared;
    };
    using K = Talmor_SquadKnowledge;
    // The ally row shows that neither an age of 500 s nor the historical state stops a sighting
    // from being shared. The two gunfire rows put the limit at 240 s inclusive: 240.0 is shared
    // and 240.5 is not.
    const Case axCases[] = {
        {"a seen enemy", K::SENSE_VISION, K::VISION_ENEMY, K::STATE_CURRENT, 0.0f, true},
        {"a seen ally", K::SENSE_VISION, K::VISION_ALLY, K::STATE_HISTORICAL, 500.0f, true},
        {"a seen corpse", K::SENSE_VISION, K::VISION_DEAD, K::STATE_CURRENT, 0.0f, false},
        {"unknown knowledge", K::SENSE_VISION, K::VISION_ENEMY, K::STATE_UNKNOWN, 0.0f, false},
        {"knowledge not cared for", K::SENSE_VISION, K::VISION_ENEMY, K::STATE_DONT_CARE, 0.0f, false},
        {"gunfire", K::SENSE_HEARING, K::SOUND_GUNFIRE, K::STATE_CURRENT, 240.0f, true},
        {"old gunfire", K::SENSE_HEARING, K::SOUND_GUNFIRE, K::STATE_CURRENT, 240.5f, false},
        {"sniper fire", K::SENSE_HEARING, K::SOUND_SNIPER_FIRE, K::STATE_CURRENT, 1.0f, true},
        {"footsteps", K::SENSE_HEARING, 1, K::STATE_CURRENT, 0.0f, false},
        {"an explosion", K::SENSE_HEARING, 3, K::STATE_CURRENT, 0.0f, false},
        {"touch", K::SENSE_TOUCH, 0, K::STATE_CURRENT, 0.0f, false},
    };
    for (const Case& c : axCases)
    {
        K xEntry;
        xEntry.m_uEntityGuid = SQUADTARGET_ENEMY;
        xEntry.m_iSense = c.iSense;
        xEntry.m_uSubType = c.uSubType;
        xEntry.m_iState = c.iState;
        xEntry.m_fAge = c.fAge;
        EXPECT_EQ(pxSquad->ShouldShareKnowledge(&xEntry), c.bShared) << c.szWhat;
    }
    // A null entry is refused.
    EXPECT_FALSE(pxSquad->ShouldShareKnowledge(nullptr));
}

TEST_F(SquadTargetTest, OnlyNewerKnowledgeRefreshesATarget)
{
    Infantry* pxSquad = MakeSquadOfTwo();
    Report(*pxSquad, Seen(SQUADTARGET_ENEMY, Kelto_Vector_3(1.0f, 0.0f, 0.0f), 1.0f), SQUADTARGET_A);
    ASSERT_EQ(pxSquad->GetTargets().GetSize(), 1u);
    EXPECT_TRUE(pxSquad->IsReassignPending()) << "a new target";
    // The pointer is read again after each later report, which relies on a refresh changing the
    // record in place.
    Talmor_SquadTarget* pxTarget = pxSquad->FindTarget(SQUADTARGET_ENEMY);
    // The clock stands at 100.1 after the setup frame, so an age of 1 s gives an observation time
    // of 99.1.
    EXPECT_EQ(pxTarget->m_fTimeObserved, m_xServices.m_fNow - 1.0f);

    // The same age at the same clock gives the same 99.1. The comparison is strict, so the first
    // report and its reporter stay.
    Report(*pxSquad, Seen(SQUADTARGET_ENEMY, Kelto_Vector_3(2.0f, 0.0f, 0.0f), 1.0f), SQUADTARGET_B);
    EXPECT_EQ(pxTarget->m_xLastKnownPosition, Kelto_Vector_3(1.0f, 0.0f, 0.0f)) << "equal time keeps the record";
    EXPECT_EQ(pxTarget->m_uReporterGuid, SQUADTARGET_A);
    // An age of 2 s gives 98.1, which is before the stored time.
    Report(*pxSquad, Seen(SQUADTARGET_ENEMY, Kelto_Vector_3(3.0f, 0.0f, 0.0f), 2.0f), SQUADTARGET_B);
    EXPECT_EQ(pxTarget->m_xLastKnownPosition, Kelto_Vector_3(1.0f, 0.0f, 0.0f)) << "older too";
    // An age of 0.5 s gives 99.6, later than 99.1, so position, sensed point, reporter, sense and
    // extra word are all replaced.
    Talmor_SquadKnowledge xNewer = Seen(SQUADTARGET_ENEMY, Kelto_Vector_3(4.0f, 0.0f, 0.0f), 0.5f);
    xNewer.m_iSense = Talmor_SquadKnowledge::SENSE_HEARING;
    xNewer.m_uExtraWord = 3;
    Report(*pxSquad, xNewer, SQUADTARGET_B);
    EXPECT_EQ(pxTarget->m_xLastKnownPosition, Kelto_Vector_3(4.0f, 0.0f, 0.0f));
    EXPECT_EQ(pxTarget->m_xLastKnownTargetPoint, Kelto_Vector_3(4.0f, -1.2f, 0.0f));
    EXPECT_EQ(pxTarget->m_uReporterGuid, SQUADTARGET_B);
    EXPECT_EQ(pxTarget->m_iSense, 1);
    EXPECT_EQ(pxTarget->m_uSenseDetail, 3u);
    EXPECT_EQ(pxSquad->GetTargets().GetSize(), 1u);
    // Null knowledge adds nothing, even with a valid reporter.
    pxSquad->AddOrUpdateTargetFromKnowledge(nullptr, SQUADTARGET_A);
    EXPECT_EQ(pxSquad->GetTargets().GetSize(), 1u);
}

// SQUADTARGET_A target goes to the members that neither reported it nor chase another: as a refresh to
// those that know of it, else as heard (sniper fire when its extra word is set) or seen knowledge.
TEST_F(SquadTargetTest, TargetsAreHandedToMembersThatDoNotHaveThem)
{
    Infantry* pxSquad = MakeSquad();
    MakeMember(SQUADTARGET_A);
    MakeMember(SQUADTARGET_B);
    MakeMember(SQUADTARGET_C);
    // This member belongs to the squad like the others but has no script, so nothing may be shared
    // with it.
    const u32 uNoBrain = 7413;
    MakeMember(uNoBrain, Kelto_Vector_3(0.0f, 0.0f, 0.0f), GERMAN, false);
    for (u32 u : {SQUADTARGET_A, SQUADTARGET_B, SQUADTARGET_C, uNoBrain})
        pxSquad->AddMember(u);
    MakeMember(SQUADTARGET_ENEMY, Kelto_Vector_3(9.0f, 0.0f, 0.0f), RUSSIAN);
    MakeMember(ENEMY_2, Kelto_Vector_3(9.0f, 0.0f, 5.0f), RUSSIAN);
    Frame(*pxSquad);

    Talmor_SquadKnowledge xHeard = Seen(SQUADTARGET_ENEMY, Kelto_Vector_3(9.0f, 0.0f, 0.0f));
    xHeard.m_iSense = Talmor_SquadKnowledge::SENSE_HEARING;
    xHeard.m_uExtraWord = 1;
    Report(*pxSquad, xHeard, SQUADTARGET_A);
    Talmor_SquadKnowledge xGunfire = Seen(ENEMY_2, Kelto_Vector_3(9.0f, 0.0f, 5.0f));
    xGunfire.m_iSense = Talmor_SquadKnowledge::SENSE_HEARING;
    Report(*pxSquad, xGunfire, SQUADTARGET_A);
    // C now chases the second enemy, so the first must not be handed to it while the second still
    // is.
    pxSquad->FindMember(SQUADTARGET_C)->m_uTargetGuid = ENEMY_2;
    // B already knows the second enemy, which turns its share into a refresh instead of heard
    // knowledge.
    m_xServices.m_xBrains[SQUADTARGET_B].xKnown.insert(ENEMY_2);
    // Drops whatever was shared earlier, so the list holds the calls of the next update alone.
    m_xServices.m_axShared.clear();
    pxSquad->UpdateTargets();

    std::vector<std::string> asShared;
    for (const SharedKnowledge& x : m_xServices.m_axShared)
        asShared.push_back(std::to_string(x.uActor) + " " + std::to_string(x.uEntity) + " " + x.sHow + " " +
                           std::to_string(x.uSoundType) + " " + std::to_string(x.uExtraWord));
    // 7411 is B and 7412 is C. The first enemy carries extra word 1 and arrives as sound type
    // 65538, the second carries 0 and arrives as 2. A reported both and gets neither.
    EXPECT_EQ(asShared, (std::vector<std::string>{"7411 7420 heard 65538 1", "7411 7421 updated 0 0",
                                                  "7412 7421 heard 2 0"}))
        << "not to the reporter, not to C for the target it does not chase, not without a brain";

    m_xServices.m_axShared.clear();
    Report(*pxSquad, Seen(ALLY, Kelto_Vector_3(1.0f, 0.0f, 0.0f)), SQUADTARGET_C);
    // The report above worked without an entity, but the update drops targets that are not actors,
    // so the ally has to exist by then.
    MakeMember(ALLY);
    // A member that chases another target is passed over, so B is freed here to receive the ally.
    pxSquad->FindMember(SQUADTARGET_B)->ClearTarget();
    pxSquad->FindMember(SQUADTARGET_C)->ClearTarget();
    pxSquad->UpdateTargets();
    u32 uSeen = 0;
    // The two enemies are still on the list and may be shared again by this update, so entries for
    // the ally alone are counted.
    for (const SharedKnowledge& x : m_xServices.m_axShared)
        uSeen += x.uEntity == ALLY && x.sHow == "seen" ? 1u : 0u;
    EXPECT_EQ(uSeen, 2u) << "A and B, not its reporter C";
}

TEST_F(SquadTargetTest, TargetsGoWhenDeadGoneOrForgotten)
{
    Infantry* pxSquad = MakeSquadOfTwo();
    MemberActor* pxEnemy = MakeMember(SQUADTARGET_ENEMY, Kelto_Vector_3(9.0f, 0.0f, 0.0f), RUSSIAN);
    MemberActor* pxAlly = MakeMember(ALLY, Kelto_Vector_3(1.0f, 0.0f, 0.0f), GERMAN);
    MemberActor* pxFrozen = MakeMember(ENEMY_2, Kelto_Vector_3(9.0f, 0.0f, 0.0f), RUSSIAN);
    // A reports the targets below but has no knowledge system, so its scripted memory times do not
    // apply and the fixed limit does.
    m_xServices.m_xBrains[SQUADTARGET_A].bKnowledge = false;
    for (u32 u : {SQUADTARGET_ENEMY, ALLY, ENEMY_2, SQUADTARGET_VEHICLE})
        Report(*pxSquad, Seen(u, Kelto_Vector_3(9.0f, 0.0f, 0.0f)), SQUADTARGET_A);
    Frame(*pxSquad);
    EXPECT_EQ(pxSquad->GetTargets().GetSize(), 3u) << "the non-actor goes at the next update";
    EXPECT_EQ(pxSquad->FindTarget(SQUADTARGET_VEHICLE), nullptr);

    pxEnemy->SetHealth(0.0f);
    pxAlly->SetHealth(0.0f);
    pxFrozen->SetFrozen(true);
    // Losing a target that a member is chasing is what has to ask for a reassignment.
    pxSquad->FindMember(SQUADTARGET_B)->m_uTargetGuid = SQUADTARGET_ENEMY;
    // New targets raise the same flag, so it is cleared first; otherwise the check after the
    // update would pass without B's loss.
    pxSquad->SetSquadFlags(pxSquad->GetSquadFlags() & ~Squad::SQUAD_FLAG_REASSIGN);
    // The list is updated on its own with the clock unchanged, so age plays no part in these
    // removals.
    pxSquad->UpdateTargets();
    EXPECT_EQ(pxSquad->FindTarget(SQUADTARGET_ENEMY), nullptr) << "a dead enemy";
    EXPECT_EQ(pxSquad->FindTarget(ENEMY_2), nullptr) << "a frozen enemy";
    EXPECT_NE(pxSquad->FindTarget(ALLY), nullptr) << "a dead ally stays";
    EXPECT_TRUE(pxSquad->IsReassignPending()) << "B's target went";

    // Without a knowledge system to ask, targets are remembered 240 s.
    Frame(*pxSquad, 239.0f);
    // Reported at 100.1, the ally is now 239.1 s old, counting the 0.1 s frame above. Two more
    // seconds make it 241.1, past the limit.
    EXPECT_NE(pxSquad->FindTarget(ALLY), nullptr);
    Frame(*pxSquad, 2.0f);
    EXPECT_EQ(pxSquad->FindTarget(ALLY), nullptr) << "expired";
}

TEST_F(SquadTargetTest, TheReportersMemoryDecidesAndKeepTargetsOverridesIt)
{
    Infantry* pxSquad = MakeSquadOfTwo();
    MakeMember(SQUADTARGET_ENEMY, Kelto_Vector_3(9.0f, 0.0f, 0.0f), RUSSIAN);
    MakeMember(ENEMY_2, Kelto_Vector_3(9.0f, 0.0f, 0.0f), RUSSIAN);
    // Both enemies are reported by A, so A's two times decide and B's defaults do not matter.
    m_xServices.m_xBrains[SQUADTARGET_A].fVisionMemory = 10.0f;
    m_xServices.m_xBrains[SQUADTARGET_A].fHearingMemory = 3.0f;
    Talmor_SquadKnowledge xHeard = Seen(ENEMY_2, Kelto_Vector_3(9.0f, 0.0f, 0.0f));
    xHeard.m_iSense = Talmor_SquadKnowledge::SENSE_HEARING;
    Report(*pxSquad, Seen(SQUADTARGET_ENEMY, Kelto_Vector_3(9.0f, 0.0f, 0.0f)), SQUADTARGET_A);
    Report(*pxSquad, xHeard, SQUADTARGET_A);
    // After 4 s the heard target is past its 3 s, while the seen one is still within 10 s.
    Frame(*pxSquad, 4.0f);
    EXPECT_NE(pxSquad->FindTarget(SQUADTARGET_ENEMY), nullptr);
    EXPECT_EQ(pxSquad->FindTarget(ENEMY_2), nullptr) << "heard: 3 s";
    // The seen target is now 11 s old.
    Frame(*pxSquad, 7.0f);
    EXPECT_EQ(pxSquad->FindTarget(SQUADTARGET_ENEMY), nullptr) << "seen: 10 s";

    // Keep-targets of the active set: only death, inactivity, freezing or no living member remove one.
    for (bool bAlternate : {false, true})
    {
        pxSquad->SetUseAlternateSettings(bAlternate);
        // Both flags are cleared before one is set, so that the flag of the active set is the one
        // being tested.
        pxSquad->SetSquadFlags((pxSquad->GetSquadFlags() & ~(Squad::SQUAD_FLAG_KEEP_TARGETS | Squad::SQUAD_FLAG_KEEP_TARGETS_ALT)) |
                               (bAlternate ? Squad::SQUAD_FLAG_KEEP_TARGETS_ALT : Squad::SQUAD_FLAG_KEEP_TARGETS));
        EXPECT_FALSE(pxSquad->TargetsExpire());
        // Reported again in each round, because the target was forgotten before the loop.
        Report(*pxSquad, Seen(SQUADTARGET_ENEMY, Kelto_Vector_3(9.0f, 0.0f, 0.0f)), SQUADTARGET_A);
        // Far beyond A's vision memory of 10 s, so the flag alone keeps the target.
        Frame(*pxSquad, 10000.0f);
        EXPECT_NE(pxSquad->FindTarget(SQUADTARGET_ENEMY), nullptr) << bAlternate;
        pxSquad->SetUseAlternateSettings(!bAlternate);
        EXPECT_TRUE(pxSquad->TargetsExpire()) << "the other set's flag does not count";
        // Goes back to the set whose flag is up before another update runs; an update with the
        // other set active would let the old target expire.
        pxSquad->SetUseAlternateSettings(bAlternate);
    }
    // One member is inactive and the other dead, and neither counts as living. The last round's
    // keep flag is still in force, so age is not what empties the list.
    Talmor_ServerEntity_Actor::FindByGUID(SQUADTARGET_A)->SetActive(false);
    Talmor_ServerEntity_Actor::FindByGUID(SQUADTARGET_B)->SetHealth(0.0f);
    Frame(*pxSquad);
    EXPECT_TRUE(pxSquad->GetTargets().IsEmpty()) << "no living member left";
}

TEST_F(SquadTargetTest, KnowledgeNoLongerCaredForRemovesTheTarget)
{
    Infantry* pxSquad = MakeSquadOfTwo();
    MakeMember(SQUADTARGET_ENEMY, Kelto_Vector_3(9.0f, 0.0f, 0.0f), RUSSIAN);
    Report(*pxSquad, Seen(SQUADTARGET_ENEMY, Kelto_Vector_3(9.0f, 0.0f, 0.0f)), SQUADTARGET_A);
    // Knowledge of an entity the squad has no target for, like null, must leave the list as it is.
    Talmor_SquadKnowledge xOther = Seen(ENEMY_2, Kelto_Vector_3(9.0f, 0.0f, 0.0f));
    pxSquad->OnKnowledgeDontCare(&xOther);
    pxSquad->OnKnowledgeDontCare(nullptr);
    EXPECT_EQ(pxSquad->GetTargets().GetSize(), 1u);
    Talmor_SquadKnowledge xDontCare = Seen(SQUADTARGET_ENEMY, Kelto_Vector_3(9.0f, 0.0f, 0.0f));
    // The state matches the event being reported; the entity guid is what leads to the stored
    // target.
    xDontCare.m_iState = Talmor_SquadKnowledge::STATE_DONT_CARE;
    pxSquad->OnKnowledgeDontCare(&xDontCare);
    EXPECT_TRUE(pxSquad->GetTargets().IsEmpty());
}

// Within 0.25 s of the observation the target's live position, then the stored point.
TEST_F(SquadTargetTest, MemberTargetPositionIsLiveForAQuarterSecond)
{
    Infantry* pxSquad = MakeSquadOfTwo();
    MemberActor* pxEnemy = MakeMember(SQUADTARGET_ENEMY, Kelto_Vector_3(9.0f, 0.0f, 0.0f), RUSSIAN);
    Report(*pxSquad, Seen(SQUADTARGET_ENEMY, Kelto_Vector_3(9.0f, 0.0f, 0.0f)), SQUADTARGET_A);
    Talmor_SquadMember* pxMember = pxSquad->FindMember(SQUADTARGET_B);
    Kelto_Vector_3 xPosition(-1.0f, -1.0f, -1.0f);
    // The setup may have left a target on the member, so it is cleared to test the case without
    // one.
    pxMember->ClearTarget();
    EXPECT_FALSE(pxSquad->GetMemberTargetPosition(SQUADTARGET_B, xPosition)) << "no target";
    // The enemy exists as an entity but is not a member of this squad.
    EXPECT_FALSE(pxSquad->GetMemberTargetPosition(SQUADTARGET_ENEMY, xPosition)) << "no member";
    pxMember->m_uTargetGuid = SQUADTARGET_ENEMY;
    // Moves the enemy without a new report, so the live position (10, 0, 0) differs from the
    // stored (9, 0, 0).
    pxEnemy->SetPosition(Kelto_Vector_3(10.0f, 0.0f, 0.0f));
    // Exactly 0.25 s after the observation still counts as live.
    m_xServices.m_fNow += 0.25f;
    ASSERT_TRUE(pxSquad->GetMemberTargetPosition(SQUADTARGET_B, xPosition));
    EXPECT_EQ(xPosition, Kelto_Vector_3(10.0f, 0.0f, 0.0f));
    // At 0.26 s the answer is the stored sensed point, 1.2 below the reported position, and not
    // the reported position itself.
    m_xServices.m_fNow += 0.01f;
    ASSERT_TRUE(pxSquad->GetMemberTargetPosition(SQUADTARGET_B, xPosition));
    EXPECT_EQ(xPosition, Kelto_Vector_3(9.0f, -1.2f, 0.0f));
    // Starts at a value that is no expected answer, so the 0 for vision below must have been
    // written by the call.
    s32 iSense = -5;
    ASSERT_TRUE(pxSquad->GetMemberTargetSense(SQUADTARGET_B, iSense));
    EXPECT_EQ(iSense, 0);

    // The assigned position: live while the target age is 0, else the stored one when set.
    EXPECT_FALSE(pxSquad->GetMemberAssignedPosition(SQUADTARGET_B, xPosition)) << "no assigned position";
    pxMember->m_xAssignedPosition = Kelto_Vector_3(3.0f, 0.0f, 0.0f);
    ASSERT_TRUE(pxSquad->GetMemberAssignedPosition(SQUADTARGET_B, xPosition));
    EXPECT_EQ(xPosition, Kelto_Vector_3(3.0f, 0.0f, 0.0f));
    // Age 0 makes the live position win over the assigned (3, 0, 0), which stays set.
    pxMember->m_fTargetAge = 0.0f;
    ASSERT_TRUE(pxSquad->GetMemberAssignedPosition(SQUADTARGET_B, xPosition));
    EXPECT_EQ(xPosition, Kelto_Vector_3(10.0f, 0.0f, 0.0f));
    s32 iValue = 0;
    ASSERT_TRUE(pxSquad->GetMemberValue(SQUADTARGET_B, iValue));
    EXPECT_EQ(iValue, -1);
    pxEnemy->MarkForDestruction();
    // Takes the time since the observation from 0.26 s back to 0.06 s. The position would have to
    // come from the entity, which is going away, so the call fails instead of using the stored
    // point.
    m_xServices.m_fNow -= 0.2f;
    EXPECT_FALSE(pxSquad->GetMemberTargetPosition(SQUADTARGET_B, xPosition)) << "the entity is gone";
    // The target age is still 0, so this too asks for the live position and does not fall back to
    // (3, 0, 0).
    EXPECT_FALSE(pxSquad->GetMemberAssignedPosition(SQUADTARGET_B, xPosition));
}

TEST_F(SquadTargetTest, AFullTargetListGrowsByEight)
{
    // The capture has to exist before the ninth report, which is the one that raises the message.
    Kelto_TestAssertCapture xCapture;
    Infantry* pxSquad = MakeSquadOfTwo();
    // Reporting does not look the guids up, so no actors are made. No update follows, as it would
    // drop these targets.
    for (u32 u = 0; u < 9; ++u)
        Report(*pxSquad, Seen(SQUADTARGET_ENEMY + 100 + u, Kelto_Vector_3(9.0f, 0.0f, 0.0f)), SQUADTARGET_A);
    EXPECT_TRUE(xCapture.Has("Talmor_ServerEntity_Squad::AddTarget() capacity of 8 has been reached, extending\n"));
    EXPECT_EQ(pxSquad->GetTargets().GetSize(), 9u);
    // One extension of eight: 8 + 8 = 16, with nine slots in use.
    EXPECT_EQ(pxSquad->GetTargets().GetCapacity(), 16u);
}
