// The squad's membership, messages, properties, frame update and save data.

#include <gtest/gtest.h>

#include <functional>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "tests/project/talmor/game/independent/entity/squad/talmor_squad_test_support.h"

using namespace squad_test;

namespace
{
// The numeric values matter beyond being distinct: the expected report texts below spell out 7411
// and 7412, so changing a constant means changing those strings. The first test also makes actors
// at 7410 + 100 + u, that is 7511 to 7517, which stays clear of all four ids. In several tests the
// enemy id has no actor behind it, and they rely on that.
const u32 SERVERENTITY_SQUAD_A = 7410;
const u32 SERVERENTITY_SQUAD_B = 7411;
const u32 C = 7412;
const u32 SERVERENTITY_SQUAD_ENEMY = 7420;

// Adds nothing to SquadFixture; it gives the tests their suite name. GoogleTest builds a new
// fixture object for every TEST_F, so the tests can reuse the same squad and actor ids.
class SquadTest : public SquadFixture
{
};
} // namespace

// ---------------------------------------------------------------------------
// Members

TEST_F(SquadTest, MembersJoinOnceAndAFullListGrowsByEight)
{
    Kelto_TestAssertCapture xCapture;
    Infantry* pxSquad = MakeSquad();
    MemberActor* pxA = MakeMember(SERVERENTITY_SQUAD_A);
    EXPECT_TRUE(pxSquad->AddMember(SERVERENTITY_SQUAD_A));
    EXPECT_EQ(pxA->GetSquadGuid(), SQUAD);
    // The flag is cleared here so that the pending check further down speaks only for the second
    // add and not for the first one.
    pxSquad->SetSquadFlags(pxSquad->GetSquadFlags() & ~Squad::SQUAD_FLAG_REASSIGN);
    EXPECT_TRUE(pxSquad->AddMember(SERVERENTITY_SQUAD_A)) << "a second add answers yes";
    EXPECT_EQ(pxSquad->GetMembers().GetSize(), 1u);
    EXPECT_FALSE(pxSquad->IsReassignPending()) << "and changes nothing";
    EXPECT_FALSE(pxSquad->AddMember(SERVERENTITY_SQUAD_ENEMY)) << "no such actor";

    // Seven more actors join the first one, so the list holds exactly eight. That fills the
    // starting capacity without passing it: the capacity is still 8 and nothing has been logged.
    // Only the ninth add, below, has to extend the list, from 8 to 16.
    for (u32 u = 1; u < 8; ++u)
        ASSERT_TRUE(pxSquad->AddMember(MakeMember(SERVERENTITY_SQUAD_A + 100 + u)->GetGuid()));
    EXPECT_EQ(pxSquad->GetMembers().GetCapacity(), 8u);
    EXPECT_FALSE(xCapture.Has("capacity of"));
    ASSERT_TRUE(pxSquad->AddMember(MakeMember(SERVERENTITY_SQUAD_B)->GetGuid()));
    EXPECT_TRUE(xCapture.Has("Talmor_ServerEntity_Squad::AddMember() capacity of 8 has been reached, extending\n"));
    EXPECT_EQ(pxSquad->GetMembers().GetCapacity(), 16u);
    EXPECT_EQ(pxSquad->GetMembers().GetSize(), 9u);
    // This is zero although the extension text was matched just above, so growing the list does
    // not show up in the plain count. Do not read Count() without an argument as the number of
    // lines logged so far.
    EXPECT_EQ(xCapture.Count(), 0u);
}

TEST_F(SquadTest, TheMemberMessageMovesAnActorBetweenSquadsOfItsAllegiance)
{
    Infantry* pxSquad = MakeSquad();
    Infantry* pxOld = MakeSquad(OTHER_SQUAD);
    MemberActor* pxA = MakeMember(SERVERENTITY_SQUAD_A);
    // This actor differs from the others only in its allegiance, which is the one reason the squad
    // has to turn it away further down.
    MakeMember(C, Kelto_Vector_3(0.0f, 0.0f, 0.0f), RUSSIAN);
    ASSERT_TRUE(pxOld->AddMember(SERVERENTITY_SQUAD_A));

    // The actor still belongs to the other squad at this point. Handling the message has to update
    // three places together: the new squad's list, the old squad's list and the squad id held by
    // the actor. The next three checks take one each.
    EXPECT_TRUE(Send(*pxSquad, TALMOR_MSGID_ADD_OR_REMOVE_SQUAD_MEMBER, MemberPayload(true, SERVERENTITY_SQUAD_A)));
    EXPECT_TRUE(pxSquad->IsMember(SERVERENTITY_SQUAD_A));
    EXPECT_FALSE(pxOld->IsMember(SERVERENTITY_SQUAD_A)) << "it left its old squad first";
    EXPECT_EQ(pxA->GetSquadGuid(), SQUAD);

    {
        // The capture lives in its own block, so it sees only what the refused add reports. The
        // list keeps its one member, the actor moved above.
        Kelto_TestAssertCapture xCapture;
        Send(*pxSquad, TALMOR_MSGID_ADD_OR_REMOVE_SQUAD_MEMBER, MemberPayload(true, C));
        EXPECT_FALSE(pxSquad->IsMember(C));
        EXPECT_EQ(pxSquad->GetMembers().GetSize(), 1u);
        EXPECT_TRUE(xCapture.Has("an entity Guid (7412) is trying to be added to a squad that has a different allegiance"));
        EXPECT_TRUE(xCapture.Has("TALMOR_MSGID_ADD_OR_REMOVE_SQUAD_MEMBER - \n an entity that is not a quadruped"));
    }
    {
        // Unknown actors, empty payloads and removing a stranger change nothing, quietly.
        Kelto_TestAssertCapture xCapture;
        EXPECT_TRUE(Send(*pxSquad, TALMOR_MSGID_ADD_OR_REMOVE_SQUAD_MEMBER, MemberPayload(true, SERVERENTITY_SQUAD_ENEMY)));
        EXPECT_TRUE(Send(*pxSquad, TALMOR_MSGID_ADD_OR_REMOVE_SQUAD_MEMBER));
        // The other squad is told to remove an actor that has already moved on. It must not reach
        // into the actor's present squad, which is why the next check asks pxSquad whether the
        // member is still there.
        EXPECT_TRUE(Send(*pxOld, TALMOR_MSGID_ADD_OR_REMOVE_SQUAD_MEMBER, MemberPayload(false, SERVERENTITY_SQUAD_A)));
        EXPECT_TRUE(pxSquad->IsMember(SERVERENTITY_SQUAD_A));
        EXPECT_EQ(xCapture.Count(), 0u);
    }
    EXPECT_TRUE(Send(*pxSquad, TALMOR_MSGID_ADD_OR_REMOVE_SQUAD_MEMBER, MemberPayload(false, SERVERENTITY_SQUAD_A)));
    EXPECT_FALSE(pxSquad->IsMember(SERVERENTITY_SQUAD_A));
    // 999 is the squad id an actor holds when it is in no squad; the removal has to write it back
    // to the actor, not just shorten the list.
    EXPECT_EQ(pxA->GetSquadGuid(), 999u);
}

// Payloads shorter than the 8-byte record change nothing and are reported.
TEST_F(SquadTest, ShortMemberAndRoleLimitPayloadsChangeNothing)
{
    Infantry* pxSquad = MakeSquad();
    MakeMember(SERVERENTITY_SQUAD_A);
    Kelto_TestAssertCapture xCapture;
    // The sizes run from 1 to 7. Eight bytes would be a full record, and an empty payload is a
    // different case that is accepted without a report. Two messages per size make the 14 faults
    // counted at the end.
    for (u32 uSize = 1; uSize < 8; ++uSize)
    {
        std::vector<u8> aucMember = MemberPayload(true, SERVERENTITY_SQUAD_A);
        // A valid record is cut down instead of building a bad one, so the bytes that are left are
        // correct ones and the length is the only thing wrong.
        aucMember.resize(uSize);
        std::vector<u8> aucLimit = RoleLimitPayload(Squad::ROLE_CLOSER, 2);
        aucLimit.resize(uSize);
        // Send still answers true: a payload that is too short counts as handled, and only its
        // effect is dropped.
        EXPECT_TRUE(Send(*pxSquad, TALMOR_MSGID_ADD_OR_REMOVE_SQUAD_MEMBER, aucMember));
        EXPECT_TRUE(Send(*pxSquad, TALMOR_MSGID_SET_SQUADROLE_LIMIT, aucLimit));
        EXPECT_EQ(pxSquad->GetMembers().GetSize(), 0u) << uSize;
        EXPECT_EQ(pxSquad->GetRoleLimit(Squad::ROLE_CLOSER), 0) << uSize;
    }
    EXPECT_TRUE(xCapture.Has("a 1-byte payload of message 0x8008 is too short (8 bytes expected), ignored"));
    EXPECT_TRUE(xCapture.Has("a 1-byte payload of message 0x801A is too short"));
    // SERVERENTITY_SQUAD_A level that repeats the fault does not flood the log: 14 faults, the first few written.
    EXPECT_LT(xCapture.Count("-byte payload of message 0x"), 14u);
}

TEST_F(SquadTest, RoleLimitsChangeOnlyForTheFiveRoles)
{
    Infantry* pxSquad = MakeSquad();
    struct Case
    {
        s32 iRole;
        s32 iLimit;
        bool bReassign;
    };
    // The rows run in order on one squad, so a limit stays set for the next row. The first row
    // raises the closer limit to 2 and asks for a new assignment; the second sends 2 again and
    // must not ask. A limit of -1 is a valid value and is stored, while the roles 5 and -1 lie
    // outside 0 to 4 and are ignored.
    const Case axCases[] = {
        {Squad::ROLE_CLOSER, 2, true}, {Squad::ROLE_CLOSER, 2, false}, {Squad::ROLE_FLANKER, -1, true},
        {Squad::ROLE_ATTACKER, 3, true}, {5, 1, false}, {-1, 1, false},
    };
    for (const Case& c : axCases)
    {
        // Without clearing the flag, the request raised by one row would still be pending in the
        // next and hide whether that row raised its own.
        pxSquad->SetSquadFlags(pxSquad->GetSquadFlags() & ~Squad::SQUAD_FLAG_REASSIGN);
        EXPECT_TRUE(Send(*pxSquad, TALMOR_MSGID_SET_SQUADROLE_LIMIT, RoleLimitPayload(c.iRole, c.iLimit)));
        EXPECT_EQ(pxSquad->IsReassignPending(), c.bReassign) << c.iRole << " " << c.iLimit;
        // Only the roles 0 to 4 have a limit to compare; for the other two rows the pending flag
        // is the whole check.
        if (c.iRole >= 0 && c.iRole < 5)
        {
            EXPECT_EQ(pxSquad->GetRoleLimit(c.iRole), c.iLimit);
        }
    }
    EXPECT_EQ(pxSquad->GetCloserLimit(), 2);
    EXPECT_EQ(pxSquad->GetFlankerLimit(), -1);
    // With the alternate settings on, the closer and flanker getters answer from the alternate
    // pair, 4 and 5, instead of the 2 and -1 set by message. The save test below shows that the
    // role limits themselves are kept beside that pair.
    pxSquad->SetUseAlternateSettings(true);
    pxSquad->SetAlternateLimits(4, 5);
    EXPECT_EQ(pxSquad->GetCloserLimit(), 4);
    EXPECT_EQ(pxSquad->GetFlankerLimit(), 5);
}

TEST_F(SquadTest, RemovingADeadMemberKeepsItsSquad)
{
    Infantry* pxSquad = MakeSquad();
    MemberActor* pxA = MakeMember(SERVERENTITY_SQUAD_A);
    MemberActor* pxB = MakeMember(SERVERENTITY_SQUAD_B);
    pxSquad->AddMember(SERVERENTITY_SQUAD_A);
    pxSquad->AddMember(SERVERENTITY_SQUAD_B);
    // Zero health is what makes a member dead here. Both actors leave the list in the same way,
    // but only the living one has its squad id set back to 999; the dead one keeps the id of the
    // squad it belonged to.
    pxA->SetHealth(0.0f);
    pxSquad->RemoveMember(SERVERENTITY_SQUAD_A);
    pxSquad->RemoveMember(SERVERENTITY_SQUAD_B);
    EXPECT_TRUE(pxSquad->GetMembers().IsEmpty());
    EXPECT_EQ(pxA->GetSquadGuid(), SQUAD);
    EXPECT_EQ(pxB->GetSquadGuid(), 999u);
}

TEST_F(SquadTest, MessagesReachTheMembersThatMayHearThem)
{
    Infantry* pxSquad = MakeSquad();
    MemberActor* pxAlive = MakeMember(SERVERENTITY_SQUAD_A);
    MemberActor* pxDead = MakeMember(SERVERENTITY_SQUAD_B);
    pxSquad->AddMember(SERVERENTITY_SQUAD_A);
    pxSquad->AddMember(SERVERENTITY_SQUAD_B);
    pxDead->SetHealth(0.0f);
    // The three messages follow different rules. Activation skips the dead member, while the alert
    // state and the deactivation reach both.
    Send(*pxSquad, KELTO_MSG_ACTIVATE);
    Send(*pxSquad, TALMOR_MSGID_SET_ALERT_STATE, Word(3));
    const Talmor_SquadKnowledge xSeen = Seen(SERVERENTITY_SQUAD_ENEMY, Kelto_Vector_3(5.0f, 0.0f, 0.0f));
    // A target is added before the deactivation so that the empty target list at the end means it
    // was cleared, and not that it was empty all along.
    pxSquad->AddOrUpdateTargetFromKnowledge(&xSeen, SERVERENTITY_SQUAD_A);
    ASSERT_EQ(pxSquad->GetTargets().GetSize(), 1u);
    Send(*pxSquad, KELTO_MSG_DEACTIVATE);
    // The whole list is compared, so the order counts, and so would any extra message. Joining the
    // squad must therefore not send the actor anything that it records.
    EXPECT_EQ(pxAlive->m_auHandled, (std::vector<u16>{KELTO_MSG_ACTIVATE, TALMOR_MSGID_SET_ALERT_STATE, KELTO_MSG_DEACTIVATE}));
    EXPECT_EQ(pxDead->m_auHandled, (std::vector<u16>{TALMOR_MSGID_SET_ALERT_STATE, KELTO_MSG_DEACTIVATE}))
        << "the dead are not activated";
    EXPECT_TRUE(pxSquad->GetTargets().IsEmpty()) << "deactivation forgets the targets";
}

// ---------------------------------------------------------------------------
// Properties

TEST_F(SquadTest, PositionAndPointingNeedLivingMembers)
{
    Infantry* pxSquad = MakeSquad();
    MemberActor* pxA = MakeMember(SERVERENTITY_SQUAD_A, Kelto_Vector_3(2.0f, 0.0f, 0.0f));
    MemberActor* pxB = MakeMember(SERVERENTITY_SQUAD_B, Kelto_Vector_3(4.0f, 0.0f, 2.0f));
    Kelto_Any_Type xValue;
    bool bValue = false;
    Kelto_Vector_3 xPosition;
    // The two properties differ when there are no members: the position gives no answer at all,
    // while the pointing question is answered with false. Callers have to check the return value
    // before they use the position.
    EXPECT_FALSE(AskProperty(*pxSquad, Squad::uPROPERTY_POSITION, xValue)) << "unanswered without members";
    ASSERT_TRUE(AskProperty(*pxSquad, Squad::uPROPERTY_CAN_POINT, xValue));
    EXPECT_TRUE(xValue.GetValue(bValue) && !bValue);

    pxSquad->AddMember(SERVERENTITY_SQUAD_A);
    // A frame is run after each join and before the position is asked for, so the member's record
    // has been updated from its actor by then.
    Frame(*pxSquad);
    ASSERT_TRUE(AskProperty(*pxSquad, Squad::uPROPERTY_POSITION, xValue));
    EXPECT_TRUE(xValue.GetValue(xPosition) && xPosition == Kelto_Vector_3(2.0f, 0.0f, 0.0f));
    AskProperty(*pxSquad, Squad::uPROPERTY_CAN_POINT, xValue);
    EXPECT_TRUE(xValue.GetValue(bValue) && !bValue) << "one living member cannot point";

    pxSquad->AddMember(SERVERENTITY_SQUAD_B);
    Frame(*pxSquad);
    ASSERT_TRUE(AskProperty(*pxSquad, Squad::uPROPERTY_POSITION, xValue));
    // Each axis is averaged on its own: (2 + 4) / 2 = 3 for x and (0 + 2) / 2 = 1 for z.
    EXPECT_TRUE(xValue.GetValue(xPosition) && xPosition == Kelto_Vector_3(3.0f, 0.0f, 1.0f)) << "the average";
    // With an actor id as the argument the same property answers for that member alone, so the
    // result is (4, 0, 2) and not the average.
    ASSERT_TRUE(AskProperty(*pxSquad, Squad::uPROPERTY_POSITION, xValue, SERVERENTITY_SQUAD_B));
    EXPECT_TRUE(xValue.GetValue(xPosition) && xPosition == Kelto_Vector_3(4.0f, 0.0f, 2.0f)) << "the member asked of";
    // The actor asks its squad about itself with its own object as the argument.
    ASSERT_TRUE(pxSquad->GetProperty(Squad::uPROPERTY_POSITION, xValue, Kelto_Any_Type(Kelto_Any_Object(SERVERENTITY_SQUAD_A, 0x8001))));
    EXPECT_TRUE(xValue.GetValue(xPosition) && xPosition == Kelto_Vector_3(2.0f, 0.0f, 0.0f));
    AskProperty(*pxSquad, Squad::uPROPERTY_CAN_POINT, xValue);
    EXPECT_TRUE(xValue.GetValue(bValue) && bValue);

    // Writing false blocks pointing even though two living members are there, so the answer
    // depends on both this setting and the number of living members.
    EXPECT_TRUE(pxSquad->SetProperty(Squad::uPROPERTY_CAN_POINT, Kelto_Any_Type(false)));
    AskProperty(*pxSquad, Squad::uPROPERTY_CAN_POINT, xValue);
    EXPECT_TRUE(xValue.GetValue(bValue) && !bValue) << "someone else points";
    EXPECT_TRUE(pxSquad->SetProperty(Squad::uPROPERTY_CAN_POINT, Kelto_Any_Type(2.0f))) << "handled whatever the kind";
    // Pointing is allowed again before the second member dies. Otherwise the false below could
    // come from the earlier setting and would say nothing about the death.
    pxSquad->SetProperty(Squad::uPROPERTY_CAN_POINT, Kelto_Any_Type(true));
    // No frame runs between this and the question, so the living members are counted when the
    // property is asked for and not taken from the last frame.
    pxB->SetHealth(0.0f);
    AskProperty(*pxSquad, Squad::uPROPERTY_CAN_POINT, xValue);
    EXPECT_TRUE(xValue.GetValue(bValue) && !bValue) << "the second member died";
    // This actor keeps its health and is only made inactive, which is enough for it to stop
    // counting as a living member.
    pxA->SetActive(false);
    EXPECT_FALSE(AskProperty(*pxSquad, Squad::uPROPERTY_POSITION, xValue)) << "no living member left";
}

TEST_F(SquadTest, TheGrenadeTimerRunsDownToZero)
{
    Infantry* pxSquad = MakeSquad();
    Kelto_Any_Type xValue;
    bool bCan = false;
    ASSERT_TRUE(AskProperty(*pxSquad, Squad::uPROPERTY_CAN_THROW_GRENADE, xValue));
    EXPECT_TRUE(xValue.GetValue(bCan) && bCan);
    pxSquad->ResetGrenadeTimer();
    EXPECT_FLOAT_EQ(pxSquad->GetGrenadeTimer(), 5.0f);
    // Four frames of one second take the timer from 5 to 1, so throwing is still refused.
    for (int i = 0; i < 4; ++i)
        Frame(*pxSquad, 1.0f);
    AskProperty(*pxSquad, Squad::uPROPERTY_CAN_THROW_GRENADE, xValue);
    EXPECT_TRUE(xValue.GetValue(bCan) && !bCan);
    // Three seconds taken from the one that is left would give -2. The timer has to stop at
    // exactly 0, and the squad may throw again from then on.
    Frame(*pxSquad, 3.0f);
    EXPECT_EQ(pxSquad->GetGrenadeTimer(), 0.0f) << "stops at 0";
    AskProperty(*pxSquad, Squad::uPROPERTY_CAN_THROW_GRENADE, xValue);
    EXPECT_TRUE(xValue.GetValue(bCan) && bCan);
}

// ---------------------------------------------------------------------------
// The frame

// The assignment runs when a member asks for another role, when the lists changed, and at
// the latest 5 s after the last one; otherwise not.
TEST_F(SquadTest, TheAssignmentRunsOnRequestOnChangeAndEveryFiveSeconds)
{
    Infantry* pxSquad = MakeSquad();
    MemberActor* pxA = MakeMember(SERVERENTITY_SQUAD_A);
    MakeMember(SERVERENTITY_SQUAD_ENEMY, Kelto_Vector_3(9.0f, 0.0f, 0.0f), RUSSIAN);
    pxSquad->AddMember(SERVERENTITY_SQUAD_A);
    Frame(*pxSquad);
    // The actor counts what is written to it, so a count above zero shows that the assignment
    // reached the member and did not merely run.
    ASSERT_GT(pxA->m_uWrites, 0u) << "the new member";
    EXPECT_FALSE(pxSquad->IsReassignPending());
    const f32 fFirst = pxSquad->GetLastAssignmentTime();

    // One step of a running sequence: fnChange is applied first, then one frame of fSeconds is
    // run, and bAssigns says whether that frame must carry out an assignment.
    struct Step
    {
        const char* szWhat;
        std::function<void()> fnChange;
        f32 fSeconds;
        bool bAssigns;
    };
    // The order of the steps matters, since the actor, the lists and the time of the last
    // assignment carry over. The member has to be content again before the later steps, or its
    // discontent would ask for an assignment in those frames too. The new target sets the last
    // assignment time; 4.9 s after it nothing is due, and 0.2 s more makes 5.1 s, which is past
    // the limit.
    const Step axSteps[] = {
        {"a quiet frame", [] {}, 0.1f, false},
        {"a member not content", [&] { pxA->m_xProperties[Squad::uPROPERTY_IS_CONTENT_WITH_ROLE] = Kelto_Any_Type(false); },
         0.1f, true},
        {"content again", [&] { pxA->m_xProperties[Squad::uPROPERTY_IS_CONTENT_WITH_ROLE] = Kelto_Any_Type(true); }, 0.1f,
         false},
        {"a new target", [&] { const Talmor_SquadKnowledge x = Seen(SERVERENTITY_SQUAD_ENEMY, Kelto_Vector_3(9.0f, 0.0f, 0.0f)); pxSquad->AddOrUpdateTargetFromKnowledge(&x, SERVERENTITY_SQUAD_B); },
         0.1f, true},
        {"4.9 s later", [] {}, 4.9f, false},
        {"past 5 s", [] {}, 0.2f, true},
        {"a member joins", [&] { pxSquad->AddMember(MakeMember(SERVERENTITY_SQUAD_B)->GetGuid()); }, 0.1f, true},
        {"a member with a target leaves", [&] { pxSquad->RemoveMember(SERVERENTITY_SQUAD_A); }, 0.1f, true},
    };
    for (const Step& s : axSteps)
    {
        s.fnChange();
        // The time is read after the change and before the frame, so a difference afterwards can
        // come only from the frame. The assignment is recognised by its time, which works because
        // every step moves the clock forward.
        const f32 fBefore = pxSquad->GetLastAssignmentTime();
        Frame(*pxSquad, s.fSeconds);
        EXPECT_EQ(pxSquad->GetLastAssignmentTime() != fBefore, s.bAssigns) << s.szWhat;
        // This must hold after the quiet frames as well as the others: an assignment takes the
        // request away, and a quiet frame must not raise one.
        EXPECT_FALSE(pxSquad->IsReassignPending()) << s.szWhat;
    }
    EXPECT_GT(pxSquad->GetLastAssignmentTime(), fFirst);
}

TEST_F(SquadTest, MembersAreUpdatedOnceAFrameAndKeepTheirRecordsWhenTheirActorGoes)
{
    Infantry* pxSquad = MakeSquad();
    MemberActor* pxA = MakeMember(SERVERENTITY_SQUAD_A, Kelto_Vector_3(1.0f, 0.0f, 0.0f));
    pxSquad->AddMember(SERVERENTITY_SQUAD_A);
    pxA->SetCurrentRole(Squad::ROLE_FLANKER);
    Frame(*pxSquad);
    // The pointer is kept over the frames that follow, including the one in which the actor goes.
    // That is valid only because the record stays in the list.
    Talmor_SquadMember* pxMember = pxSquad->FindMember(SERVERENTITY_SQUAD_A);
    ASSERT_NE(pxMember, nullptr);
    EXPECT_EQ(pxMember->GetRole(), Squad::ROLE_FLANKER) << "read from the actor";
    pxA->SetPosition(Kelto_Vector_3(7.0f, 0.0f, 0.0f));
    // UpdateMembers is called again with no new frame begun, so it does nothing: the record still
    // has x = 1 although the actor now stands at 7.
    pxSquad->UpdateMembers();
    EXPECT_EQ(pxMember->m_xPosition, Kelto_Vector_3(1.0f, 0.0f, 0.0f)) << "the same frame";
    pxA->MarkForDestruction();
    Frame(*pxSquad);
    // The list size and the number of living members part here, 1 against 0. Use
    // CountLivingMembers, not the size of the list, to learn who is still there. The record itself
    // falls back to no actor, the role ROLE_OTHER and a position of 1e30 on every axis.
    EXPECT_EQ(pxSquad->GetMembers().GetSize(), 1u);
    EXPECT_EQ(pxMember->m_pxActor, nullptr);
    EXPECT_EQ(pxMember->GetRole(), Squad::ROLE_OTHER);
    EXPECT_EQ(pxMember->m_xPosition, Kelto_Vector_3(1e30f, 1e30f, 1e30f));
    EXPECT_EQ(pxSquad->CountLivingMembers(), 0u);
}

TEST_F(SquadTest, AMemberTakesOnlyThisFramesAnswersAboutItsRole)
{
    Infantry* pxSquad = MakeSquad();
    MemberActor* pxA = MakeMember(SERVERENTITY_SQUAD_A);
    pxSquad->AddMember(SERVERENTITY_SQUAD_A);
    Talmor_SquadMember* pxMember = pxSquad->FindMember(SERVERENTITY_SQUAD_A);
    ASSERT_NE(pxMember, nullptr);
    const Kelto_Any_Type xNone;
    // A role has to arrive as an enumeration of the squad's own role type; the row with answers of
    // another kind shows that other values are passed over.
    auto Role = [](s32 iRole) { return Kelto_Any_Type(Kelto_Any_Enumeration(iRole, Squad::uROLE_ENUMERATION_TYPE)); };
    // Inside this test the struct hides the helper of the same name that the other tests use to
    // run a frame, which is not called here.
    struct Frame
    {
        const char* szName;
        Kelto_Any_Type xRole;    // none: the actor does not answer
        Kelto_Any_Type xContent; // none: the actor does not answer
        s32 iSetBefore;          // a role the squad gives the record before the frame; -1 none
        s32 iRole;
        bool bRequestedChange;
    };
    // In order: each frame follows the one above it, so an answer missing now must not be last frame's.
    const Frame axFrames[] = {
        {"a role it is not content with", Role(Squad::ROLE_FLANKER), Kelto_Any_Type(false), -1, Squad::ROLE_FLANKER, true},
        {"no answers keep the role and ask nothing", xNone, xNone, -1, Squad::ROLE_FLANKER, false},
        {"no answer keeps the role the squad gave", xNone, xNone, Squad::ROLE_OTHER, Squad::ROLE_OTHER, false},
        {"answers of another kind", Kelto_Any_Type(true), Kelto_Any_Type(s32(0)), -1, Squad::ROLE_OTHER, false},
        {"a new role it is content with", Role(Squad::ROLE_CLOSER), Kelto_Any_Type(true), -1, Squad::ROLE_CLOSER, false},
        {"discontent alone", xNone, Kelto_Any_Type(false), -1, Squad::ROLE_CLOSER, true},
        {"a role alone", Role(Squad::ROLE_FLANKER), xNone, -1, Squad::ROLE_FLANKER, false},
    };
    for (const Frame& f : axFrames)
    {
        // The actor's property table keeps its values from row to row. Both entries are erased
        // first, so that a row without an answer really gives none and does not repeat the one
        // before.
        pxA->m_xProperties.erase(Squad::uPROPERTY_CURRENT_ROLE);
        pxA->m_xProperties.erase(Squad::uPROPERTY_IS_CONTENT_WITH_ROLE);
        if (f.xRole != xNone)
            pxA->m_xProperties[Squad::uPROPERTY_CURRENT_ROLE] = f.xRole;
        if (f.xContent != xNone)
            pxA->m_xProperties[Squad::uPROPERTY_IS_CONTENT_WITH_ROLE] = f.xContent;
        // Stands in for the squad giving out a role between two updates. When the actor then stays
        // silent, this role must remain, and not the one the actor last reported.
        if (f.iSetBefore >= 0)
            pxMember->SetRole(f.iSetBefore);
        // The record's own Update works on every call, unlike UpdateMembers, which acts once a
        // frame. That lets the seven rows follow each other without moving the clock.
        pxMember->Update();
        EXPECT_EQ(pxMember->GetRole(), f.iRole) << f.szName;
        // The request has to be decided anew on each update. The first row sets it and the second,
        // with no answers, must clear it. In the fourth row the content answer is the integer 0,
        // which must not be taken for a false.
        EXPECT_EQ(pxMember->m_bRequestedChange, f.bRequestedChange) << f.szName;
    }
}

TEST_F(SquadTest, AMemberKeepsWhetherItsTargetIsAPriorityOfItsKnowledge)
{
    Infantry* pxSquad = MakeSquad();
    MakeMember(SERVERENTITY_SQUAD_A);
    pxSquad->AddMember(SERVERENTITY_SQUAD_A);
    Talmor_SquadMember* pxMember = pxSquad->FindMember(SERVERENTITY_SQUAD_A);
    ASSERT_NE(pxMember, nullptr);
    struct Case
    {
        const char* szName;
        bool bBrain;
        bool bKnowledge;
        u32 uTarget;
        bool bPriority;
    };
    const Case axCases[] = {
        {"a priority of its knowledge", true, true, SERVERENTITY_SQUAD_ENEMY, true},
        {"another target", true, true, SERVERENTITY_SQUAD_ENEMY + 1, false},
        {"no target", true, true, KELTO_GUID_UNREGISTERED, false},
        {"a brain without knowledge", true, false, SERVERENTITY_SQUAD_ENEMY, false},
        {"no brain", false, false, SERVERENTITY_SQUAD_ENEMY, false},
    };
    for (const Case& c : axCases)
    {
        // No entry in this table means the actor has no brain, so the entry of the row before has
        // to go first.
        m_xServices.m_xBrains.erase(SERVERENTITY_SQUAD_A);
        if (c.bBrain)
        {
            m_xServices.m_xBrains[SERVERENTITY_SQUAD_A].bKnowledge = c.bKnowledge;
            // The priority list is filled even when bKnowledge is false. In that row the target
            // does match the list, so the false answer can come only from the missing knowledge.
            m_xServices.m_xBrains[SERVERENTITY_SQUAD_A].xPriority = {SERVERENTITY_SQUAD_ENEMY};
        }
        pxMember->m_uTargetGuid = c.uTarget;
        // The record starts with the opposite of the expected value, so a row passes only if
        // Update really writes the field, also when the result is false.
        pxMember->m_bPriorityTarget = !c.bPriority;
        pxMember->Update();
        EXPECT_EQ(pxMember->m_bPriorityTarget, c.bPriority) << c.szName;
    }
}

// ---------------------------------------------------------------------------
// Save data

namespace
{
void RoundTrip(Squad& rxFrom, Squad& rxTo)
{
    Kelto_Chunk_Memory_Stream xOut(4096, true);
    rxFrom.WriteToChunkStream(xOut);
    // The reading stream is given the number of bytes written, not the 4096 asked for at the
    // start. Equal positions at the end then show that the reader took exactly what the writer put
    // out, neither more nor less.
    Kelto_Chunk_Memory_Stream xIn(xOut.GetPosition(), (const void*)xOut.GetBuffer());
    rxTo.ReadFromChunkStream(xIn);
    EXPECT_EQ(xIn.GetPosition(), xOut.GetPosition());
}
} // namespace

TEST_F(SquadTest, ASquadRoundTripsItsMembersTargetsAndSettings)
{
    Infantry* pxSquad = MakeSquad();
    MakeMember(SERVERENTITY_SQUAD_A);
    MakeMember(SERVERENTITY_SQUAD_B);
    pxSquad->AddMember(SERVERENTITY_SQUAD_A);
    pxSquad->AddMember(SERVERENTITY_SQUAD_B);
    Talmor_SquadMember* pxMember = pxSquad->FindMember(SERVERENTITY_SQUAD_B);
    // These fields are set straight on the record, with a different value in each, so that two
    // fields swapped between writing and reading would be noticed.
    pxMember->m_uTargetGuid = SERVERENTITY_SQUAD_ENEMY;
    pxMember->m_fTargetAge = 0.5f;
    pxMember->m_xAssignedPosition = Kelto_Vector_3(1.0f, 2.0f, 3.0f);
    pxMember->m_fSpare = 4.0f;
    pxMember->m_iValue = 6;
    // The last argument is the age of the sighting in seconds. It comes back as a time, m_fNow -
    // 2, and no frame runs in this test that could move the clock in between.
    Talmor_SquadKnowledge xHeard = Seen(SERVERENTITY_SQUAD_ENEMY, Kelto_Vector_3(5.0f, 0.0f, 0.0f), 2.0f);
    xHeard.m_iSense = Talmor_SquadKnowledge::SENSE_HEARING;
    xHeard.m_uExtraWord = 77;
    pxSquad->AddOrUpdateTargetFromKnowledge(&xHeard, SERVERENTITY_SQUAD_A);
    // The closer limit is set to 2 here and to 3 in the alternate pair below. After loading both
    // must be there: GetRoleLimit gives 2 and GetCloserLimit gives 3, since the alternate settings
    // are in use.
    pxSquad->SetRoleLimit(Squad::ROLE_CLOSER, 2);
    pxSquad->SetRoleLimit(Squad::ROLE_DISTRACTED, 7);
    pxSquad->SetUseAlternateSettings(true);
    pxSquad->SetAlternateLimits(3, 1);
    pxSquad->SetSquadFlags(pxSquad->GetSquadFlags() | Squad::SQUAD_FLAG_KEEP_TARGETS_ALT | 2u);
    pxSquad->SetTurretUseFactors(0.5f, 0.25f);
    pxSquad->ResetGrenadeTimer();

    // The reading squad starts with allegiance 0 and another id, so the GERMAN checked below can
    // have come only from the saved data.
    Infantry* pxRead = MakeSquad(OTHER_SQUAD, 0);
    RoundTrip(*pxSquad, *pxRead);
    ASSERT_EQ(pxRead->GetMembers().GetSize(), 2u);
    const Talmor_SquadMember* pxReadMember = pxRead->FindMember(SERVERENTITY_SQUAD_B);
    ASSERT_NE(pxReadMember, nullptr);
    EXPECT_EQ(pxReadMember->m_uTargetGuid, SERVERENTITY_SQUAD_ENEMY);
    EXPECT_EQ(pxReadMember->m_fTargetAge, 0.5f);
    EXPECT_EQ(pxReadMember->m_xAssignedPosition, Kelto_Vector_3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(pxReadMember->m_fSpare, 4.0f);
    EXPECT_EQ(pxReadMember->m_iValue, 6);
    ASSERT_EQ(pxRead->GetTargets().GetSize(), 1u);
    const Talmor_SquadTarget* pxTarget = pxRead->GetTargets()[0];
    // A loaded target has to point to the squad that read it. The squad pointer cannot come from
    // the data, where it would mean the writer.
    EXPECT_EQ(pxTarget->m_pxSquad, pxRead);
    EXPECT_EQ(pxTarget->m_uEntityGuid, SERVERENTITY_SQUAD_ENEMY);
    EXPECT_EQ(pxTarget->m_fTimeObserved, m_xServices.m_fNow - 2.0f);
    EXPECT_EQ(pxTarget->m_xLastKnownPosition, Kelto_Vector_3(5.0f, 0.0f, 0.0f));
    // The target point is saved apart from the position and lies 1.2 below it here, so a mix-up of
    // the two vectors would show.
    EXPECT_EQ(pxTarget->m_xLastKnownTargetPoint, Kelto_Vector_3(5.0f, -1.2f, 0.0f));
    EXPECT_EQ(pxTarget->m_iSense, 1);
    EXPECT_EQ(pxTarget->m_uReporterGuid, SERVERENTITY_SQUAD_A);
    EXPECT_EQ(pxTarget->m_uSenseDetail, 77u);
    EXPECT_EQ(pxRead->GetSquadFlags(), pxSquad->GetSquadFlags());
    for (s32 iRole = 0; iRole < Squad::NUM_ROLES; ++iRole)
        EXPECT_EQ(pxRead->GetRoleLimit(iRole), pxSquad->GetRoleLimit(iRole)) << iRole;
    EXPECT_EQ(pxRead->GetAllegiance(), GERMAN);
    EXPECT_EQ(pxRead->GetGrenadeTimer(), 5.0f);
    EXPECT_TRUE(pxRead->IsUsingAlternateSettings());
    EXPECT_EQ(pxRead->GetCloserLimit(), 3);
    EXPECT_EQ(pxRead->GetFlankerLimit(), 1);
    // Targets do not expire here because the alternate settings are in use and their keep-targets
    // flag was saved with the others.
    EXPECT_FALSE(pxRead->TargetsExpire());
    EXPECT_EQ(pxRead->GetTurretUseFactor(), 0.5f);
    EXPECT_EQ(pxRead->GetTurretUseFactorAlt(), 0.25f);
    EXPECT_EQ(pxRead->HasFiredAllPassive(), pxSquad->HasFiredAllPassive());
}

namespace
{
// SERVERENTITY_SQUAD_A squad record of an older layout, wrapped in an infantry record of version uInfantry.
struct LegacyWriter
{
    explicit LegacyWriter(Squad& rxForEntityPart) : xOut(4096, true), rxEntity(rxForEntityPart) {}
    // Has to be called before anything else is put into xOut: the two version numbers and the
    // entity part come first in a record, and the test then appends the squad fields by hand.
    void Begin(s32 iInfantry, s32 iSquad)
    {
        xOut << iInfantry << iSquad;
        // The qualified name calls the base class writer alone. A plain call would go to the
        // squad's own override and write the current layout, which is what these tests must avoid.
        rxEntity.Kelto_Entity_Server::WriteToChunkStream(xOut);
    }
    Kelto_Chunk_Memory_Stream xOut;
    Squad& rxEntity;
};
} // namespace

TEST_F(SquadTest, OldSquadRecordsTakeTheCloserLimitFromTheSecondLegacyWord)
{
    Infantry* pxWriter = MakeSquad(OTHER_SQUAD);
    for (s32 iVersion : {0, 1})
    {
        LegacyWriter xRecord(*pxWriter);
        xRecord.Begin(1, iVersion);
        xRecord.xOut << u32(0) << u32(0x40) << u32(0); // no members, flags, no targets
        xRecord.xOut << u32(9) << s32(3);              // the discarded word and the closer limit
        // Only version 1 stores the allegiance. For version 0 the record ends with the closer
        // limit, and the squad keeps the 0 it was made with.
        if (iVersion == 1)
            xRecord.xOut << RUSSIAN;
        Infantry* pxRead = MakeSquad(SQUAD + 10 + static_cast<u32>(iVersion), 0);
        Kelto_Chunk_Memory_Stream xIn(xRecord.xOut.GetPosition(), (const void*)xRecord.xOut.GetBuffer());
        pxRead->ReadFromChunkStream(xIn);
        EXPECT_EQ(xIn.GetPosition(), xRecord.xOut.GetPosition()) << iVersion;
        EXPECT_EQ(pxRead->GetRoleLimit(Squad::ROLE_CLOSER), 3) << iVersion;
        // The old record holds neither of these two limits. After loading, the flanker limit is 0
        // and the attacker limit is -1, whichever of the two versions was read.
        EXPECT_EQ(pxRead->GetRoleLimit(Squad::ROLE_FLANKER), 0) << iVersion;
        EXPECT_EQ(pxRead->GetRoleLimit(Squad::ROLE_ATTACKER), -1) << iVersion;
        EXPECT_EQ(pxRead->GetAllegiance(), iVersion == 1 ? RUSSIAN : 0u) << iVersion;
        EXPECT_EQ(pxRead->GetGrenadeTimer(), 0.0f);
        EXPECT_EQ(pxRead->GetTurretUseFactor(), 1.0f) << "an infantry record of version 1 has no factors";
        EXPECT_EQ(pxRead->GetTurretUseFactorAlt(), 1.0f);
    }
}

TEST_F(SquadTest, MemberAndTargetRecordsOfEveryVersionAreRead)
{
    struct MemberCase
    {
        u32 uVersion;
        bool bReported;
    };
    // Versions 1 and 2 are known. Versions 3 and 0 are reported but still read with the layout of
    // version 2, so all the fields below must come out right for them too.
    for (const MemberCase& c : {MemberCase{1, false}, MemberCase{2, false}, MemberCase{3, true}, MemberCase{0, true}})
    {
        Kelto_TestAssertCapture xCapture;
        Kelto_Chunk_Memory_Stream xOut(256, true);
        xOut << c.uVersion << SERVERENTITY_SQUAD_A << SERVERENTITY_SQUAD_ENEMY;
        // Version 1 has three more values after the target id. They have no field in the record
        // any more, but the reader has to step over them, or everything after them would be read
        // from the wrong place.
        if (c.uVersion == 1)
            xOut << u32(5) << 1.0f << true;
        xOut << 0.0f << Kelto_Vector_3(1.0f, 2.0f, 3.0f) << 2.0f << s32(4);
        Talmor_SquadMember xMember;
        Kelto_Chunk_Memory_Stream xIn(xOut.GetPosition(), (const void*)xOut.GetBuffer());
        xMember.ReadFromChunkStream(xIn);
        EXPECT_EQ(xIn.GetPosition(), xOut.GetPosition()) << c.uVersion;
        EXPECT_EQ(xMember.m_uActorGuid, SERVERENTITY_SQUAD_A);
        EXPECT_EQ(xMember.m_uTargetGuid, SERVERENTITY_SQUAD_ENEMY);
        EXPECT_EQ(xMember.m_fTargetAge, 0.0f);
        EXPECT_EQ(xMember.m_xAssignedPosition, Kelto_Vector_3(1.0f, 2.0f, 3.0f));
        EXPECT_EQ(xMember.m_fSpare, 2.0f);
        EXPECT_EQ(xMember.m_iValue, 4);
        EXPECT_EQ(xCapture.Count() > 0, c.bReported) << c.uVersion;
    }

    Infantry* pxSquad = MakeSquad();
    // What a target record holds depends on its version: two discarded words up to 3, a second
    // vector from 3, the reporter from 2 and the sense detail from 5. Version 3 is the only one
    // with both the words and the second vector. Version 6 is read like 5 and reported as unknown.
    for (u32 uVersion = 1; uVersion <= 6; ++uVersion)
    {
        Kelto_TestAssertCapture xCapture;
        Kelto_Chunk_Memory_Stream xOut(256, true);
        xOut << uVersion << SERVERENTITY_SQUAD_ENEMY;
        if (uVersion <= 3)
            xOut << u32(1) << u32(2);
        // The first vector is the target point and not the position. The position is the second
        // one, so versions 1 and 2 leave it at zero.
        xOut << 50.0f << Kelto_Vector_3(1.0f, 2.0f, 3.0f);
        if (uVersion >= 3)
            xOut << Kelto_Vector_3(4.0f, 5.0f, 6.0f);
        xOut << s32(1);
        if (uVersion >= 2)
            xOut << SERVERENTITY_SQUAD_A;
        if (uVersion >= 5)
            xOut << u32(9);
        Talmor_SquadTarget xTarget(pxSquad);
        Kelto_Chunk_Memory_Stream xIn(xOut.GetPosition(), (const void*)xOut.GetBuffer());
        xTarget.ReadFromChunkStream(xIn);
        EXPECT_EQ(xIn.GetPosition(), xOut.GetPosition()) << uVersion;
        EXPECT_EQ(xTarget.m_uEntityGuid, SERVERENTITY_SQUAD_ENEMY);
        EXPECT_EQ(xTarget.m_fTimeObserved, 50.0f);
        EXPECT_EQ(xTarget.m_xLastKnownTargetPoint, Kelto_Vector_3(1.0f, 2.0f, 3.0f));
        EXPECT_EQ(xTarget.m_xLastKnownPosition, uVersion >= 3 ? Kelto_Vector_3(4.0f, 5.0f, 6.0f) : Kelto_Vector_3(0.0f, 0.0f, 0.0f));
        EXPECT_EQ(xTarget.m_iSense, 1);
        // A version 1 record names no reporter, which is read as 999 and not as 0.
        EXPECT_EQ(xTarget.m_uReporterGuid, uVersion >= 2 ? SERVERENTITY_SQUAD_A : 999u) << uVersion;
        EXPECT_EQ(xTarget.m_uSenseDetail, uVersion >= 5 ? 9u : 0u) << uVersion;
        EXPECT_EQ(xCapture.Has("Unknown chunk version (6)"), uVersion == 6);
    }
}

// SERVERENTITY_SQUAD_A record that finds no room in the pool is read and dropped, so the rest of the squad
// stays in step; a role-limit count above five reads five and passes the rest over.
TEST_F(SquadTest, LoadingSurvivesAnExhaustedPoolAndExtraRoleLimits)
{
    Infantry* pxWriter = MakeSquad(OTHER_SQUAD);
    LegacyWriter xRecord(*pxWriter);
    xRecord.Begin(4, 5);
    // Two members are announced, but the pool will have room for only one. The second has to be
    // read to its end all the same, since the flags and the targets follow directly after it.
    xRecord.xOut << u32(2);
    for (u32 uActor : {SERVERENTITY_SQUAD_A, SERVERENTITY_SQUAD_B})
        xRecord.xOut << u32(2) << uActor << u32(999) << 1e30f << Kelto_Vector_3(0.0f, 0.0f, 0.0f) << 1e30f << s32(-1);
    xRecord.xOut << u32(0x40) << u32(1);
    xRecord.xOut << u32(5) << SERVERENTITY_SQUAD_ENEMY << 10.0f << Kelto_Vector_3(1.0f, 1.0f, 1.0f) << Kelto_Vector_3(2.0f, 2.0f, 2.0f) << s32(0) << SERVERENTITY_SQUAD_A
                 << u32(0);
    // Seven limits are announced for five roles. The values 1 to 7 differ, so it can be seen which
    // ones were kept: role 0 gets 1 and role 4 gets 5, while 6 and 7 are read past.
    xRecord.xOut << s32(7);
    for (s32 iLimit : {1, 2, 3, 4, 5, 6, 7})
        xRecord.xOut << iLimit;
    xRecord.xOut << GERMAN << 2.5f << true << s32(8) << s32(9);
    xRecord.xOut << 0.5f << 0.75f << true << false << false << false;

    // Every member record but one is taken already.
    std::vector<Talmor_SquadMember*> apxTaken;
    Infantry* pxHolder = MakeSquad(SQUAD + 20);
    // Leaves exactly one record free. Writing u + 1 < size instead of u < size - 1 avoids an
    // unsigned wrap if the size were 0. The records are taken through another squad, which works
    // because the squads draw on one common pool.
    for (u32 u = 0; u + 1 < Infantry::uPOOL_SIZE; ++u)
        apxTaken.push_back(pxHolder->AllocateMemberData());
    // Capturing starts only after the pool has been filled, so the reports belong to the loading.
    Kelto_TestAssertCapture xCapture;
    Infantry* pxRead = MakeSquad(SQUAD + 21, 0);
    Kelto_Chunk_Memory_Stream xIn(xRecord.xOut.GetPosition(), (const void*)xRecord.xOut.GetBuffer());
    pxRead->ReadFromChunkStream(xIn);
    EXPECT_EQ(xIn.GetPosition(), xRecord.xOut.GetPosition());
    EXPECT_TRUE(xCapture.Has("Mempool exhausted!"));
    EXPECT_TRUE(xCapture.Has("no record for member 7411, dropped"));
    EXPECT_TRUE(xCapture.Has("7 role limits stored, only 5 read"));
    ASSERT_EQ(pxRead->GetMembers().GetSize(), 1u);
    EXPECT_TRUE(pxRead->IsMember(SERVERENTITY_SQUAD_A));
    ASSERT_EQ(pxRead->GetTargets().GetSize(), 1u);
    EXPECT_EQ(pxRead->GetTargets()[0]->m_uEntityGuid, SERVERENTITY_SQUAD_ENEMY);
    for (s32 iRole = 0; iRole < Squad::NUM_ROLES; ++iRole)
        EXPECT_EQ(pxRead->GetRoleLimit(iRole), iRole + 1);
    // The checks from here on cover what is stored after the dropped member and the two surplus
    // limits. If either had been skipped by the wrong number of bytes, these values would be
    // shifted.
    EXPECT_EQ(pxRead->GetAllegiance(), GERMAN);
    EXPECT_EQ(pxRead->GetGrenadeTimer(), 2.5f);
    EXPECT_EQ(pxRead->GetCloserLimit(), 8);
    EXPECT_EQ(pxRead->GetFlankerLimit(), 9);
    EXPECT_EQ(pxRead->GetTurretUseFactorAlt(), 0.75f);
    EXPECT_TRUE(pxRead->HasFiredAllPassive());
    // The records go back through the squad that took them, so that the pool is not left almost
    // full when the test ends.
    for (Talmor_SquadMember* pxMember : apxTaken)
        pxHolder->FreeMemberData(pxMember);
}

// Counts that cannot fit the bytes left are refused before anything is reserved.
TEST_F(SquadTest, ARecordCountBeyondTheDataIsRefused)
{
    Infantry* pxWriter = MakeSquad(OTHER_SQUAD);
    LegacyWriter xRecord(*pxWriter);
    xRecord.Begin(4, 5);
    // 0x40000000 is 1073741824, and the data ends right after it. Multiplied by four it wraps to 0
    // in 32-bit arithmetic, so a check that multiplies the count by an element size in 32 bits
    // could miss it.
    xRecord.xOut << u32(0x40000000);
    Kelto_TestAssertCapture xCapture;
    Infantry* pxRead = MakeSquad(SQUAD + 30, 0);
    Kelto_Chunk_Memory_Stream xIn(xRecord.xOut.GetPosition(), (const void*)xRecord.xOut.GetBuffer());
    pxRead->ReadFromChunkStream(xIn);
    EXPECT_TRUE(xCapture.Has("1073741824 members do not fit the data"));
    EXPECT_TRUE(pxRead->GetMembers().IsEmpty());
    // A capacity still at its starting 8 shows that the count was refused before the list was
    // grown for it.
    EXPECT_EQ(pxRead->GetMembers().GetCapacity(), 8u);
}
