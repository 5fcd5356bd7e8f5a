// The server actor's named properties, target points and cover states.

#include <gtest/gtest.h>

#include <string>

#include "kelto/independent/core/kelto_anytype.h"
#include "kelto/independent/entity/kelto_entity_server.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_message_playercommands.h"
#include "tests/project/talmor/game/independent/entity/physicalobject/actor/talmor_serveractor_frame_test_support.h"
#include "tests/support/kelto_test_asserts.h"

using namespace serveractor_test;
using A = Talmor_ServerEntity_Actor;

namespace
{
const u32 SERVERENTITY_ACTOR_PROPERTIES_SQUAD = 30030;
const u32 SQUAD_PROPERTY = 0x5A5A0001;

// Keeps what is reported to it, in call order, so a test can compare the whole listing afterwards.
// The sample value is dropped, since only the hash, kind, access and texts are compared.
class RecordingSink : public Kelto_PropertySink
{
public:
    // Holds the texts as strings of its own, so an entry does not depend on how long the reported
    // pointers stay valid.
    struct Entry
    {
        u32 uHash;
        u32 uKind;
        u32 uAccess;
        std::string sName;
        std::string sDescription;
    };
    void AddProperty(u32 uHash, const Kelto_Any_Type&, u32 uKind, u32 uAccess, const char* szName,
                     const char* szDescription) override
    {
        m_axEntries.push_back({uHash, uKind, uAccess, szName, szDescription});
    }
    std::vector<Entry> m_axEntries;
};

// A squad that answers one property about whichever actor asks.
class SquadDouble : public Kelto_Entity_Server
{
public:
    // The class 0x8010 is the one the actor's Squad property carries, and the GUID is what a test
    // hands to SetSquad to tie an actor to this squad.
    SquadDouble() : Kelto_Entity_Server(0x8010, SERVERENTITY_ACTOR_PROPERTIES_SQUAD) {}
    // Refuses every other hash before touching rxOut or m_uAsker. For its own hash it notes the
    // GUID found in the context, which is how a test learns whom the actor named as the asker.
    bool GetProperty(u32 uHash, Kelto_Any_Type& rxOut, const Kelto_Any_Type& xContext) override
    {
        if (uHash != SQUAD_PROPERTY)
            return false;
        Kelto_Any_Object xAsker;
        xContext.GetValue(xAsker);
        m_uAsker = xAsker.m_uGuid;
        rxOut = 42;
        return true;
    }
    // Stays 0 until the squad's property is asked for.
    u32 m_uAsker = 0;
};

class ServerActorPropertiesTest : public ServerActorFrameFixture
{
};
} // namespace

// Compares only the tail of the listing, so the number of properties listed before the actor's own
// does not matter, while their order and their place at the end do.
TEST_F(ServerActorPropertiesTest, TheElevenAreListedInOrderAfterThePhysicalObjects)
{
    A* pxActor = Make();
    RecordingSink xSink;
    pxActor->EnumerateProperties(xSink);
    struct Expected
    {
        u32 uHash;
        u32 uAccess;
        const char* szName;
    };
    // The order of the rows is part of the check. The two rows with access 3, stance and aiming,
    // are the ones the next test writes through SetProperty.
    const Expected axExpected[] = {
        {0x119E3493, 1, "Chest Position"}, {0x48F62EFA, 1, "Eyes Position"}, {0xC2631EDB, 1, "Muzzle Position"},
        {0xF59BE7A6, 3, "Actor Stance"},   {0x17A2FCFC, 3, "Is Aiming"},     {0xEA2890DC, 1, "Is In Cover"},
        {0x313E17A8, 1, "Player GS2 Node"}, {0xF0226B0D, 1, "Mounted Turret"}, {0xBD989904, 1, "Squad"},
        {0xBFF55F7C, 1, "Anchor Point"},   {0x57692A30, 1, "Is In Anchor"},
    };
    const size_t uCount = sizeof(axExpected) / sizeof(axExpected[0]);
    // Has to stop the test here: the subtraction below is unsigned, and a listing shorter than
    // eleven would wrap to a huge index.
    ASSERT_GE(xSink.m_axEntries.size(), uCount);
    // With 15 entries recorded, for example, the actor's own would start at 15 - 11 = 4.
    const size_t uFirst = xSink.m_axEntries.size() - uCount;
    for (size_t u = 0; u < uCount; ++u)
    {
        const RecordingSink::Entry& x = xSink.m_axEntries[uFirst + u];
        EXPECT_EQ(x.uHash, axExpected[u].uHash) << u;
        EXPECT_EQ(x.uAccess, axExpected[u].uAccess) << u;
        EXPECT_EQ(x.uKind, 3u) << u;
        EXPECT_EQ(x.sName, axExpected[u].szName) << u;
        EXPECT_FALSE(x.sDescription.empty()) << u;
    }
    // Offset 3 is the "Actor Stance" row of the table. It is the one description compared word for
    // word; the others need only be non-empty.
    EXPECT_EQ(xSink.m_axEntries[uFirst + 3].sDescription, "The Actors current stance.");
}

// Goes from reading to writing on one actor, so the later steps depend on the state the earlier
// ones left.
TEST_F(ServerActorPropertiesTest, ValuesStanceNamesAndWrites)
{
    EXPECT_STREQ(A::GetStanceName(0), "Crouching");
    EXPECT_STREQ(A::GetStanceName(1), "Prone");
    EXPECT_STREQ(A::GetStanceName(2), "Standing");
    EXPECT_STREQ(A::GetStanceName(3), "Incapacitated");
    // 4 is the first value past the last stance. Together with 7 and -1 it shows that both ends of
    // the range are checked before a name is looked up.
    EXPECT_STREQ(A::GetStanceName(4), "Unknown");
    EXPECT_STREQ(A::GetStanceName(7), "Unknown");
    EXPECT_STREQ(A::GetStanceName(-1), "Unknown");

    A* pxActor = Make();
    Kelto_Any_Type xValue;
    ASSERT_TRUE(pxActor->GetProperty(A::uPROPERTY_ACTOR_STANCE, xValue, Kelto_Any_Type()));
    Kelto_Any_Enumeration xStance;
    ASSERT_TRUE(xValue.GetValue(xStance));
    EXPECT_EQ(xStance.m_iValue, A::STANCE_STANDING);
    EXPECT_EQ(xStance.m_uEnumerationType, A::uSTANCE_ENUMERATION_TYPE);

    // "Is Aiming" takes a bool only.
    EXPECT_FALSE(pxActor->SetProperty(A::uPROPERTY_IS_AIMING, Kelto_Any_Type(1.0f)));
    // A refused write must leave the flag as it was, not merely return false.
    EXPECT_EQ(pxActor->GetFlagsB() & A::FLAGB_AIMING, 0u);
    EXPECT_TRUE(pxActor->SetProperty(A::uPROPERTY_IS_AIMING, Kelto_Any_Type(true)));
    bool bAiming = false;
    ASSERT_TRUE(pxActor->GetProperty(A::uPROPERTY_IS_AIMING, xValue, Kelto_Any_Type()));
    EXPECT_TRUE(xValue.GetValue(bAiming) && bAiming);

    // "Actor Stance" takes an enumeration; an incapacitated actor accepts it and stays down.
    EXPECT_FALSE(pxActor->SetProperty(A::uPROPERTY_ACTOR_STANCE, Kelto_Any_Type(0)));
    // The same 0 that was refused as a plain integer is accepted once wrapped as an enumeration of
    // the stance type, and means crouching.
    EXPECT_TRUE(pxActor->SetProperty(A::uPROPERTY_ACTOR_STANCE, Kelto_Any_Type(Kelto_Any_Enumeration(0, A::uSTANCE_ENUMERATION_TYPE))));
    EXPECT_EQ(pxActor->GetStance(), A::STANCE_CROUCHING);
    pxActor->ChangeStance(A::STANCE_INCAPACITATED, nullptr, true);
    // Returns true although the stance does not change: the result says that the value had the
    // right type, not that it took effect.
    EXPECT_TRUE(pxActor->SetProperty(A::uPROPERTY_ACTOR_STANCE, Kelto_Any_Type(Kelto_Any_Enumeration(2, A::uSTANCE_ENUMERATION_TYPE))));
    EXPECT_EQ(pxActor->GetStance(), A::STANCE_INCAPACITATED);

    // The GUID properties carry their classes; the unlisted hash says whether a player plays it.
    ASSERT_TRUE(pxActor->GetProperty(A::uPROPERTY_SQUAD, xValue, Kelto_Any_Type()));
    Kelto_Any_Object xObject;
    ASSERT_TRUE(xValue.GetValue(xObject));
    // 999 is what the property gives while no squad has been set. The classification is filled in
    // even then.
    EXPECT_EQ(xObject.m_uGuid, 999u);
    EXPECT_EQ(xObject.m_uClassification, 0x8010u);
    ASSERT_TRUE(pxActor->GetProperty(A::uPROPERTY_PLAYER_GS2_NODE, xValue, Kelto_Any_Type()));
    ASSERT_TRUE(xValue.GetValue(xObject));
    EXPECT_EQ(xObject.m_uClassification, 80u);
    ASSERT_TRUE(pxActor->GetProperty(A::uPROPERTY_IS_PLAYER, xValue, Kelto_Any_Type()));
    // bAiming is only reused as a place for the answer and still holds true from the aiming check,
    // so the false found here was really written by GetValue.
    EXPECT_TRUE(xValue.GetValue(bAiming) && !bAiming);
}

// The states are sent one after another to the same player, so each row also shows that a new
// state replaces the one before: 13 to 3 stays in cover, 2 to 4 leaves it.
TEST_F(ServerActorPropertiesTest, CoverFollowsAPlayersMovementStateAndIsNeverAnAIs)
{
    A* pxPlayer = Make(ACTOR, PLAYER_INFO);
    const struct
    {
        u32 uState;
        bool bInCover;
    } axCases[] = {{0, false}, {1, true}, {2, true}, {4, false}, {5, false}, {6, false},
                   {8, false}, {9, false}, {12, true}, {13, true}, {3, true}};
    // Zeroed first, then given a unit aim direction and the identity rotation, because an all-zero
    // direction or quaternion describes no direction or rotation at all. Only the cover state
    // varies between rows.
    Talmor_Message_PlayerCommands xCommands{};
    xCommands.m_xVelocity = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    xCommands.m_xPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    xCommands.m_xAimDirection = Kelto_Vector_3(0.0f, 0.0f, 1.0f);
    xCommands.m_xOrientation = Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f);
    for (const auto& x : axCases)
    {
        xCommands.m_uCoverState = x.uState;
        ASSERT_TRUE(pxPlayer->ApplyPlayerCommands(xCommands, NOW));
        Kelto_Any_Type xValue;
        // Starts as the opposite of the expected answer, so a GetValue that wrote nothing would
        // fail the comparison.
        bool bInCover = !x.bInCover;
        ASSERT_TRUE(pxPlayer->GetProperty(A::uPROPERTY_IS_IN_COVER, xValue, Kelto_Any_Type()));
        EXPECT_TRUE(xValue.GetValue(bInCover));
        EXPECT_EQ(bInCover, x.bInCover) << x.uState;
    }
    A* pxAI = Make(OTHER);
    EXPECT_FALSE(pxAI->IsInCover());
}

// The four rows are the full truth table of the two conditions: either one alone is not enough.
// The direct call and the property are both asked, so the two cannot drift apart.
TEST_F(ServerActorPropertiesTest, AnAIIsInCoverWhileItsBrainHoldsACoverPointAndItsBodyPlaysACoverMove)
{
    A* pxAI = Make(OTHER);
    const struct
    {
        bool bCoverPoint;
        bool bCoverMove;
        bool bInCover;
    } axCases[] = {{false, false, false}, {false, true, false}, {true, false, false}, {true, true, true}};
    for (const auto& x : axCases)
    {
        SCOPED_TRACE(testing::Message() << x.bCoverPoint << " " << x.bCoverMove);
        // The actor is not updated between rows, so the answer has to follow the world's two flags
        // at the moment of asking.
        m_xFrameWorld.m_bHoldsAICoverPoint = x.bCoverPoint;
        m_xFrameWorld.m_bTwinInAICover = x.bCoverMove;
        EXPECT_EQ(pxAI->IsInCover(), x.bInCover);
        Kelto_Any_Type xValue;
        bool bInCover = !x.bInCover;
        ASSERT_TRUE(pxAI->GetProperty(A::uPROPERTY_IS_IN_COVER, xValue, Kelto_Any_Type()));
        EXPECT_TRUE(xValue.GetValue(bInCover));
        EXPECT_EQ(bInCover, x.bInCover);
    }
    m_xFrameWorld.m_bHoldsAICoverPoint = false;
    m_xFrameWorld.m_bTwinInAICover = false;
    // Without a brain of the game AI's kind there is no cover point to hold.
    Talmor_ServerActor_World xServer;
    // Asks a world object of its own, not the fixture's, so the flags set above have no part in
    // this answer.
    EXPECT_FALSE(xServer.HoldsAICoverPoint(*pxAI));
}

// Up is negative y here, so the eyes at -1.2 lie above the chest at -1.0. Both the direct getters
// and the properties are checked, before and after the twin has a frame to offer.
TEST_F(ServerActorPropertiesTest, TargetPointsComeFromTheTwinOrTheBodysHeight)
{
    A* pxActor = Make();
    Kelto_Vector_3 xPoint;
    pxActor->GetTargetPoint(xPoint, true);
    EXPECT_EQ(xPoint, Kelto_Vector_3(0.0f, -1.0f, 0.0f));
    pxActor->GetEyesPoint(xPoint, true);
    EXPECT_EQ(xPoint, Kelto_Vector_3(0.0f, -1.2f, 0.0f));
    Kelto_Any_Type xValue;
    ASSERT_TRUE(pxActor->GetProperty(A::uPROPERTY_CHEST_POSITION, xValue, Kelto_Any_Type()));
    ASSERT_TRUE(xValue.GetValue(xPoint));
    EXPECT_EQ(xPoint, Kelto_Vector_3(0.0f, -1.0f, 0.0f));

    // From here the twin's points are handed out unchanged, in place of the heights of 1.0 and 1.2
    // used without it.
    m_xFrameWorld.m_bTwinFrame = true;
    m_xFrameWorld.m_xTwinChest = Kelto_Vector_3(1.0f, -1.4f, 2.0f);
    m_xFrameWorld.m_xTwinEyes = Kelto_Vector_3(1.0f, -1.7f, 2.0f);
    pxActor->GetTargetPoint(xPoint, true);
    EXPECT_EQ(xPoint, m_xFrameWorld.m_xTwinChest);
    ASSERT_TRUE(pxActor->GetProperty(A::uPROPERTY_EYES_POSITION, xValue, Kelto_Any_Type()));
    ASSERT_TRUE(xValue.GetValue(xPoint));
    EXPECT_EQ(xPoint, m_xFrameWorld.m_xTwinEyes);
}

// Shows the fallback in three steps: no squad set, a squad that knows the hash, and a squad that
// does not.
TEST_F(ServerActorPropertiesTest, UnknownHashesAreAskedOfTheSquadAboutTheActor)
{
    A* pxActor = Make();
    SquadDouble* pxSquad = new SquadDouble();
    Kelto_Any_Type xValue;
    // The squad object exists already, but the actor is not yet tied to it, so the hash stays
    // unanswered.
    EXPECT_FALSE(pxActor->GetProperty(SQUAD_PROPERTY, xValue, Kelto_Any_Type()));
    pxActor->SetSquad(SERVERENTITY_ACTOR_PROPERTIES_SQUAD);
    ASSERT_TRUE(pxActor->GetProperty(SQUAD_PROPERTY, xValue, Kelto_Any_Type()));
    s32 iValue = 0;
    EXPECT_TRUE(xValue.GetValue(iValue));
    EXPECT_EQ(iValue, 42);
    // The caller passed an empty context, so the GUID seen by the squad was put there by the
    // actor, which names itself as the one asking.
    EXPECT_EQ(pxSquad->m_uAsker, ACTOR);
    // The squad's own refusal comes back to the caller as false.
    EXPECT_FALSE(pxActor->GetProperty(SQUAD_PROPERTY + 1, xValue, Kelto_Any_Type()));
}
