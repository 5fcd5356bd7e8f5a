// The squad's choice of targets and roles and what it tells the member actors.

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "tests/project/talmor/game/independent/entity/squad/talmor_squad_test_support.h"

using namespace squad_test;

namespace
{
// The actors and the sighted targets are told apart by number alone, and the helpers add a small
// index to M or T, so tests can speak of member 0 or target 2.
const u32 M = 7410; // members M, M+1, ...
const u32 T = 7430; // targets T, T+1, ...
const u32 BP_GROUP = 0x5A0D7401;
const u32 BP_CLOSE = 0x5A0D7402;
const u32 BP_GROUP_CLOSE = 0x5A0D7403;

// Every test here works with one squad. Members stand on the x axis, targets exist as records, and
// Assign runs a single assignment. Roles() and Targets() then turn the outcome into short strings,
// one character per member in list order, so that "AAFC" can be compared in one line.
class SquadAssignmentTest : public SquadFixture
{
protected:
    void SetUp() override
    {
        SquadFixture::SetUp();
        using A = Talmor_ServerEntity_Actor;
        // This parameter is what makes a member count for the group rules; the group tests hand
        // out BP_GROUP and set no role limits of their own.
        AddBlueprint(A::uBLUEPRINT_TYPE_ACTOR, BP_GROUP, {{A::uBP_IS_ELITE, Bool(true)}});
        // A member with this parameter is preferred as closer even when others stand nearer to the
        // target.
        AddBlueprint(A::uBLUEPRINT_TYPE_ACTOR, BP_CLOSE, {{A::uBP_SQUAD_FLAG, Bool(true)}});
        AddBlueprint(A::uBLUEPRINT_TYPE_ACTOR, BP_GROUP_CLOSE, {{A::uBP_IS_ELITE, Bool(true)}, {A::uBP_SQUAD_FLAG, Bool(true)}});
        m_pxSquad = MakeSquad();
    }
    // A member at a distance along x; with a blueprint when one is given.
    MemberActor* Member(u32 uIndex, f32 fX, u32 uBlueprint = 0)
    {
        MemberActor* pxActor = MakeMember(M + uIndex, Kelto_Vector_3(fX, 0.0f, 0.0f));
        // Zero stands for no blueprint, and the actor then stays as MakeMember built it.
        if (uBlueprint)
            pxActor->SetBlueprintHash(uBlueprint);
        m_pxSquad->AddMember(M + uIndex);
        return pxActor;
    }
    // A target seen at a place (no entity needed: the assignment reads only the records).
    void Target(u32 uIndex, const Kelto_Vector_3& xPosition)
    {
        const Talmor_SquadKnowledge xEntry = Seen(T + uIndex, xPosition);
        m_pxSquad->AddOrUpdateTargetFromKnowledge(&xEntry, 999);
    }
    // One assignment after a fresh member update, the clock moved on by the given time.
    void Assign(f32 fSeconds = 0.1f)
    {
        // The order matters. The clock moves first because the assignment stamps itself with the
        // current time and measures its 5 s interval by it. The members are refreshed next, so
        // that the choice works on the actors' present positions and requests.
        m_xServices.Step(fSeconds);
        m_pxSquad->UpdateMembers();
        m_pxSquad->AssignRolesAndTargets();
    }
    // Valid for a member already added, since the lookup's result is dereferenced without a null
    // test.
    Talmor_SquadMember& Record(u32 uIndex) { return *m_pxSquad->FindMember(M + uIndex); }
    // Each member's role letter (C closer, A attacker, D distracted, O other, F flanker) in list order.
    std::string Roles()
    {
        std::string s;
        // The role number is the index into the letters, so roles have to lie in 0 to 4: 0 gives C
        // and 4 gives F. A new role needs a letter at its own place.
        for (u32 u = 0; u < m_pxSquad->GetMembers().GetSize(); ++u)
            s += "CADOF"[m_pxSquad->GetMembers()[u]->GetRole()];
        return s;
    }
    // Each member's target index ('-' for none).
    std::string Targets()
    {
        std::string s;
        for (u32 u = 0; u < m_pxSquad->GetMembers().GetSize(); ++u)
        {
            const u32 uTarget = m_pxSquad->GetMembers()[u]->m_uTargetGuid;
            // One digit is written per member, which limits the targets to T + 0 up to T + 9. A
            // member on GUID 7432 gives '2', one on 999 gives '-'.
            s += uTarget == 999 ? '-' : static_cast<char>('0' + (uTarget - T));
        }
        return s;
    }
    Infantry* m_pxSquad = nullptr;
};
} // namespace

TEST_F(SquadAssignmentTest, WithoutTargetsNobodyGetsARoleButEveryoneHearsOfIt)
{
    MemberActor* pxA = Member(0, 1.0f);
    Member(1, 2.0f);
    // A limit of -1 lifts the cap, so both roles are open to everyone here. The result "OO"
    // therefore comes from the lack of a target and not from a quota.
    m_pxSquad->SetRoleLimit(Squad::ROLE_CLOSER, -1);
    m_pxSquad->SetRoleLimit(Squad::ROLE_FLANKER, -1);
    Record(0).m_uTargetGuid = T + 5; // a target the squad has no record of
    Record(0).SetRole(Squad::ROLE_ATTACKER);
    Assign();
    EXPECT_EQ(Roles(), "OO");
    EXPECT_EQ(Targets(), "--");
    EXPECT_EQ(pxA->DesiredRole(), Squad::ROLE_OTHER);
    EXPECT_EQ(pxA->DesiredTarget(), 999u);
    EXPECT_EQ(pxA->m_xProperties.count(Squad::uPROPERTY_DESIRED_TARGET_POSITION), 0u) << "no target, no position";
    // The time is stamped even though there was nothing to hand out.
    EXPECT_EQ(m_pxSquad->GetLastAssignmentTime(), m_xServices.m_fNow);
}

TEST_F(SquadAssignmentTest, TheNearestTargetWinsUnlessAPriorityTargetIsNamed)
{
    struct Case
    {
        const char* szWhat;
        std::set<u32> xPriority;
        std::set<u32> xIgnored;
        char cExpected;
    };
    const Case axCases[] = {
        {"the nearest", {}, {}, '1'},
        {"a priority beats nearer", {T + 2}, {}, '2'},
        {"the nearer of two priorities", {T + 0, T + 2}, {}, '2'},
        {"an ignored target is passed over", {}, {T + 1}, '2'},
        {"ignored wins over priority", {T + 2}, {T + 2}, '1'},
    };
    // From x 0 the targets lie 9, 2 and 5 away. Target 1 wins on distance, and of the two
    // priorities 0 and 2 the one at 5 beats the one at 9.
    Member(0, 0.0f);
    Target(0, Kelto_Vector_3(-9.0f, 0.0f, 0.0f));
    Target(1, Kelto_Vector_3(2.0f, 0.0f, 0.0f));
    Target(2, Kelto_Vector_3(5.0f, 0.0f, 0.0f));
    for (const Case& c : axCases)
    {
        m_xServices.m_xBrains[M].xPriority = c.xPriority;
        m_xServices.m_xBrains[M].xIgnored = c.xIgnored;
        // A member that still held its target would tend to keep it, and the calls are only 0.1 s
        // apart. Cleared, it has to choose afresh under the rules of this case.
        Record(0).ClearTarget();
        Assign();
        EXPECT_EQ(Targets(), std::string(1, c.cExpected)) << c.szWhat;
    }
    // Without a knowledge system the rules are not asked.
    m_xServices.m_xBrains[M].bKnowledge = false;
    Record(0).ClearTarget();
    Assign();
    EXPECT_EQ(Targets(), "1");
}

// A member keeps its target against a new one at 80 % of its squared distance and gives it up
// for one at 70 %; only once the 5 s have passed is the choice made again.
TEST_F(SquadAssignmentTest, ACurrentTargetIsKeptUnlessTheNewOneIsClearlyNearer)
{
    Member(0, 0.0f);
    // The squared distance to the first target is 100, the measure for the two rivals below.
    Target(0, Kelto_Vector_3(10.0f, 0.0f, 0.0f));
    Assign();
    ASSERT_EQ(Targets(), "0");
    // Placed on the z axis at the root of 80, the rival has a squared distance of 80 against 100,
    // a ratio of 0.8.
    Target(1, Kelto_Vector_3(0.0f, 0.0f, std::sqrt(80.0f)));
    Assign(1.0f);
    EXPECT_EQ(Targets(), "0") << "not yet due";
    Assign(5.5f);
    EXPECT_EQ(Targets(), "0") << "80 %: kept";
    // The first rival goes before the second comes, so the last step weighs 70 against 100 and
    // nothing else.
    m_pxSquad->RemoveTarget(T + 1);
    Target(2, Kelto_Vector_3(0.0f, 0.0f, std::sqrt(70.0f)));
    // With 5.1 s the interval has just run out since the assignment before.
    Assign(5.1f);
    EXPECT_EQ(Targets(), "2") << "70 %: switched";
}

TEST_F(SquadAssignmentTest, CloserQuotasShareTheLimitOverTheTargets)
{
    struct Case
    {
        s32 iLimit;
        const char* szRoles;
    };
    // Members 0..2 near target 0 (at x 0), members 3..5 near target 1 (at x 100).
    const Case axCases[] = {
        {0, "AAAAAA"},
        {2, "CAACAA"},  // ceil(2 / 2) = 1 per target
        {3, "CCACAA"},  // a quota of 2 per target, but the squad stops at 3
        {-1, "CCCCCC"}, // every eligible member
    };
    // Each trio stands 1, 2 and 3 away from its own target, so the order within a trio is also the
    // order in which closers are taken.
    const f32 afX[] = {1.0f, 2.0f, 3.0f, 101.0f, 102.0f, 103.0f};
    for (u32 u = 0; u < 6; ++u)
        Member(u, afX[u]);
    Target(0, Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    Target(1, Kelto_Vector_3(100.0f, 0.0f, 0.0f));
    for (const Case& c : axCases)
    {
        m_pxSquad->SetRoleLimit(Squad::ROLE_CLOSER, c.iLimit);
        // Targets and roles left from the case before would be carried into this one; each case
        // starts from members with neither a target nor a special role.
        for (u32 u = 0; u < 6; ++u)
        {
            Record(u).ClearTarget();
            Record(u).SetRole(Squad::ROLE_OTHER);
        }
        Assign();
        EXPECT_EQ(Targets(), "000111") << c.iLimit;
        EXPECT_EQ(Roles(), c.szRoles) << c.iLimit;
    }
}

TEST_F(SquadAssignmentTest, ClosersAreTheNearestFlankersTheFarthestPreferringCloseRoles)
{
    // The distances are 5, 1, 9 and 7. By nearness alone member 1 would close, but member 3
    // prefers close roles and is taken at 7. Member 2, at 9, is the farthest and flanks.
    Member(0, 5.0f);
    Member(1, 1.0f);
    Member(2, 9.0f);
    Member(3, 7.0f, BP_CLOSE);
    Target(0, Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    m_pxSquad->SetRoleLimit(Squad::ROLE_CLOSER, 1);
    m_pxSquad->SetRoleLimit(Squad::ROLE_FLANKER, 1);
    Assign();
    EXPECT_EQ(Roles(), "AAFC") << "the member preferring close roles closes; the farthest flanks";
    m_pxSquad->SetRoleLimit(Squad::ROLE_CLOSER, 0);
    // The record is put back by hand, so that the second assignment starts with no closer while
    // member 2 is still the flanker.
    Record(3).SetRole(Squad::ROLE_ATTACKER);
    Assign();
    EXPECT_EQ(Roles(), "AAFA") << "the flanker stays, no closers wanted";
}

TEST_F(SquadAssignmentTest, GroupMembersOnOneTargetShareOutTheirOwnClosers)
{
    // Four members yield one closer, six yield two and two yield none. As member u stands at 1 +
    // u, the farthest are the last in the string: with six, members 4 and 5 at distances 5 and 6.
    struct Case
    {
        u32 uGroup;
        const char* szRoles;
    };
    // The farthest group members become the group's closers; two use the ordinary rules.
    const Case axCases[] = {
        {4, "AAAC"},
        {6, "AAAACC"},
        {2, "AA"},
    };
    u32 uFirst = 0;
    for (const Case& c : axCases)
    {
        m_pxSquad->RemoveAllMembers();
        for (u32 u = 0; u < c.uGroup; ++u)
            Member(uFirst + u, 1.0f + static_cast<f32>(u), BP_GROUP);
        // Every case takes its members from a new block of ten GUIDs, wide enough for the largest
        // group of six.
        uFirst += 10;
        m_pxSquad->RemoveAllTargets();
        Target(0, Kelto_Vector_3(0.0f, 0.0f, 0.0f));
        Assign();
        EXPECT_EQ(Roles(), c.szRoles) << c.uGroup;
    }
}

TEST_F(SquadAssignmentTest, AGroupCloserAskingForAChangeIsReplacedByTheFarthest)
{
    MemberActor* apxActors[4];
    for (u32 u = 0; u < 4; ++u)
        apxActors[u] = Member(u, 1.0f + static_cast<f32>(u), BP_GROUP);
    Target(0, Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    Assign();
    ASSERT_EQ(Roles(), "AAAC");
    for (MemberActor* pxActor : apxActors)
        pxActor->AcceptRole();
    // The closer is moved from 4 to 0.5 and is now the nearest. Members 0 to 2 stand at 1, 2 and
    // 3, so member 2 is the farthest left and takes over.
    apxActors[3]->SetPosition(Kelto_Vector_3(0.5f, 0.0f, 0.0f));
    apxActors[3]->m_xProperties[Squad::uPROPERTY_IS_CONTENT_WITH_ROLE] = Kelto_Any_Type(false);
    // Emptied here so that the list holds what this one assignment adds.
    m_xServices.m_auMadeContent.clear();
    Assign();
    EXPECT_EQ(Roles(), "AACA") << "the farthest remaining takes its place";
    EXPECT_EQ(m_xServices.m_auMadeContent, (std::vector<u32>{M + 3})) << "content again as an Attacker";
    EXPECT_FALSE(Record(3).m_bRequestedChange);
}

TEST_F(SquadAssignmentTest, FlankersKeepTheirTargetAcrossTheInterval)
{
    Member(0, 0.0f);
    Member(1, 50.0f);
    Target(0, Kelto_Vector_3(10.0f, 0.0f, 0.0f));
    m_pxSquad->SetRoleLimit(Squad::ROLE_FLANKER, 1);
    Assign();
    ASSERT_EQ(Roles(), "AF");
    // The new target is 1 away from the flanker while its own is 40 away, and 6 s exceed the
    // interval. An ordinary member would switch under these distances.
    Target(1, Kelto_Vector_3(49.0f, 0.0f, 0.0f));
    Assign(6.0f);
    EXPECT_EQ(Targets(), "00") << "the flanker does not switch to the nearer target";
    EXPECT_EQ(Roles(), "AF") << "and keeps its role";
}

TEST_F(SquadAssignmentTest, PlayerDrivenAndDistractedMembersAreToldButNotGivenTargets)
{
    MemberActor* pxPlayer = Member(0, 0.0f);
    pxPlayer->BecomePlayer(PLAYER_INFO);
    MemberActor* pxDistracted = Member(1, 0.0f);
    Member(2, 0.0f);
    Target(0, Kelto_Vector_3(3.0f, 0.0f, 0.0f));
    // Set on the record alone; the actor's own desired role stays at -1, which is how the test
    // sees that nothing was written to it.
    Record(1).SetRole(Squad::ROLE_DISTRACTED);
    Assign();
    EXPECT_EQ(Targets(), "--0");
    EXPECT_EQ(Roles(), "ADA") << "the player's member is still given a role; the distracted one keeps its own";
    EXPECT_EQ(pxPlayer->DesiredRole(), Squad::ROLE_ATTACKER);
    EXPECT_EQ(pxPlayer->DesiredTarget(), 999u);
    EXPECT_EQ(pxDistracted->DesiredRole(), -1) << "a distracted member's role is not written";
    EXPECT_EQ(pxDistracted->DesiredTarget(), 999u) << "but its target is";
    MemberActor* pxThird = static_cast<MemberActor*>(Talmor_ServerEntity_Actor::FindByGUID(M + 2));
    EXPECT_EQ(pxThird->DesiredTarget(), T);
    Kelto_Vector_3 xPoint;
    ASSERT_TRUE(pxThird->m_xProperties[Squad::uPROPERTY_DESIRED_TARGET_POSITION].GetValue(xPoint));
    // The actor is told a point 1.2 below the sighted one: y goes from 0 to -1.2, while x and z
    // stay.
    EXPECT_EQ(xPoint, Kelto_Vector_3(3.0f, -1.2f, 0.0f));
}
