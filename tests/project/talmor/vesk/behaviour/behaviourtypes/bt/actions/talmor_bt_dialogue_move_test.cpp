/*
 * Drives behaviour-tree nodes for dialogue, moves and looking, and the game-scene actor behaviour,
 * against test doubles, checking what they do to actors, messages and streams. A base fixture sets
 * up a world, four actors and a brain for the soldier; its node helper creates a node on that
 * brain, gives it parameters and records it so teardown can stop and destroy it. Derived fixtures
 * add move parameters, a second actor whose movement system really plays moves, look-at parameters
 * and scene templates. Stream tests write an object to bytes, read the bytes back, then alter the
 * leading version byte and expect both a refusal and a report.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/network/kelto_network.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/vesk/behaviour/behaviourparamstypes/bt/actions/talmor_behaviourparams_bta_playdialogue.h"
#include "project/talmor/vesk/behaviour/behaviourparamstypes/bt/actions/talmor_behaviourparams_bta_playmove.h"
#include "project/talmor/vesk/behaviour/behaviourtypes/bt/actions/talmor_behaviour_bta_lookat.h"
#include "project/talmor/vesk/behaviour/behaviourtypes/bt/actions/talmor_behaviour_bta_playdialogue.h"
#include "project/talmor/vesk/behaviour/behaviourtypes/bt/actions/talmor_behaviour_bta_playmove.h"
#include "project/talmor/vesk/core/vesk_project_move_registry.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_lookat.h"
#include "project/vesk/knowledge/vesk_sensetypes.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_bytes.h"
#include "tests/kelto/independent/entity/physicalobject/moves/kelto_move_test_support.h"
#include "tests/project/talmor/game/independent/entity/physicalobject/actor/talmor_serveractor_test_support.h"
#include "tests/project/talmor/vesk/behaviour/talmor_bt_test_support.h"

namespace
{
typedef Talmor_Behaviour_BTA_PlayDialogue PlayDialogue;
typedef Talmor_Behaviour_BTA_LookAt LookAt;

// Guids of the actors the fixtures create. None of them is 0 or 999, because the dialogue table
// uses those two for nobody and for knowledge about an entity that does not exist.
const u32 uSOLDIER = 9500;
const u32 uPLAYER = 9501;
const u32 uOTHER_AI = 9502;
const u32 uCORPSE = 9503;
const u32 uMOVER = 9504;
// The three hashes cover the three cases the move tests need: a registered move without parameters
// of its own, a registered move that requires them, and a hash the move registry does not hold.
const u32 uLOOK_AROUND = 0x5E3C8F3Eu;
const u32 uPOS_AND_ORI = 0x12FDFE6Du;
const u32 uUNREGISTERED_MOVE = 0x51A79DA0u;

// The threat and heard entries a test hands the soldier's brain.
class DialogueKnowledge : public talmor_bt_test::KnowledgeDouble
{
public:
    // Null means the soldier has heard nothing. The pointer is handed out as it is, so the entry a
    // test sets here must stay alive while a node may ask for it.
    Vesk_Knowledge* GetHeardKnowledge() override { return m_pxHeard; }
    Vesk_Knowledge* m_pxHeard = nullptr;
};

// Works for parameter objects and for behaviours alike, since both read themselves through
// ReadFromChunkStream. puRead receives the stream position even when the read fails; comparing it
// with the block's size shows that the reader consumed exactly what the writer produced, neither
// leaving bytes nor running past the end.
template <class P> bool ReadInto(const std::vector<u8>& au, P& rxTo, size_t* puRead = nullptr)
{
    Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(au.size()), static_cast<const void*>(au.data()));
    const bool b = rxTo.ReadFromChunkStream(xIn);
    if (puRead)
        *puRead = xIn.GetPosition();
    return b;
}

Vesk_MetaValue Constant(const Kelto_Any_Type& x) { return Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, x); }

// The integer is wrapped together with the enumeration id the params class declares, so the value
// arrives as a dialogue event and not as a plain number.
Vesk_MetaValue DialogueEvent(s32 iEvent)
{
    return Constant(Kelto_Any_Type(Kelto_Any_Enumeration(iEvent, Talmor_BehaviourParams_BTA_PlayDialogue::uDIALOGUE_EVENT_ENUMERATION)));
}

class DialogueMoveTest : public talmor_bt_test::GameNodeFixture
{
protected:
    // The world is set before the first actor is made, and the brain is built last because it
    // takes the owner and the knowledge. The soldier stands at the origin, so another actor's
    // position is also its offset from him.
    void SetUp() override
    {
        GameNodeFixture::SetUp();
        Talmor_ServerActor_World::Set(&m_xWorld);
        // The brain's owner gets the guid of the soldier actor created next. That shared guid is
        // what lets the tests start a node on the brain and read the result off m_pxSoldier.
        m_xOwner.m_uGuid = uSOLDIER;
        m_pxSoldier = MakeActor(uSOLDIER, 0, Kelto_Vector_3(0.0f, 0.0f, 0.0f));
        MakeActor(uPLAYER, Talmor_ServerEntity_Actor::FLAGA_PLAYER, Kelto_Vector_3(10.0f, 0.0f, 0.0f));
        MakeActor(uOTHER_AI, 0, Kelto_Vector_3(0.0f, 0.0f, 3.0f));
        MakeActor(uCORPSE, Talmor_ServerEntity_Actor::FLAGA_CORPSE, Kelto_Vector_3(0.0f, 0.0f, 4.0f));
        m_pxKnowledge = new DialogueKnowledge;
        m_pxBrain = std::make_unique<talmor_bt_test::ActorBrain>(&m_xOwner, m_pxKnowledge);
        m_pxBrain->Initialise();
    }
    // Nodes go first, stopped and then destroyed by the brain that created them, while the brain,
    // the owner and the world still exist. The world is unset only after the brain is gone, and
    // the actor statics and blueprint types are cleared last so that the next test starts without
    // this one's actors.
    void TearDown() override
    {
        for (Vesk_Behaviour* px : m_apxNodes)
        {
            px->Stop();
            m_pxBrain->DestroyBehaviour(px);
        }
        m_apxNodes.clear();
        m_pxBrain.reset();
        Talmor_ServerActor_World::Set(nullptr);
        GameNodeFixture::TearDown();
        Talmor_ServerEntity_Actor::ShutdownActorStatics();
        serveractor_test::TestBlueprintTypes().clear();
    }
    // Creation goes through the guid and the actor is then looked up again, so a failed creation
    // shows as null. The flags are added to those the new actor already has instead of replacing
    // them.
    static Talmor_ServerEntity_Actor* MakeActor(u32 uGuid, u32 uFlags, const Kelto_Vector_3& xAt)
    {
        Talmor_ServerEntity_Actor::Create(uGuid);
        Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(uGuid);
        if (!pxActor)
            return nullptr;
        pxActor->SetActive(true);
        pxActor->SetFlagsA(pxActor->GetFlagsA() | uFlags);
        pxActor->SetPosition(xAt);
        return pxActor;
    }
    // A null node is recorded as a failure and returned, so callers that go on to use it assert
    // first. Nodes made here belong to TearDown; a test that destroys a node by hand must create
    // it through the brain directly, or it would be destroyed twice.
    Vesk_Behaviour* Node(u32 uType, const Vesk_BehaviourParams* pxParams)
    {
        Vesk_Behaviour* pxNode = m_pxBrain->CreateBehaviour(uType);
        EXPECT_NE(pxNode, nullptr) << uType;
        if (!pxNode)
            return nullptr;
        pxNode->HandleParams(pxParams);
        m_apxNodes.push_back(pxNode);
        return pxNode;
    }
    // Sets just the three fields the dialogue choice is tested on; the others keep what the
    // default constructor gives them.
    static Vesk_Knowledge Entry(u32 uGuid, s32 iSense, u32 uSubType)
    {
        Vesk_Knowledge x;
        x.m_uGUID = uGuid;
        x.m_eSenseType = iSense;
        x.m_uSenseSubType = uSubType;
        return x;
    }

    serveractor_test::WorldDouble m_xWorld;
    Talmor_ServerEntity_Actor* m_pxSoldier = nullptr;
    // The same object the brain was given, kept so that a test can change what the soldier
    // perceives after the brain has been initialised.
    DialogueKnowledge* m_pxKnowledge = nullptr;
    std::unique_ptr<talmor_bt_test::ActorBrain> m_pxBrain;
    std::vector<Vesk_Behaviour*> m_apxNodes;
};

// ---------------------------------------------------------------------------
// Play Dialogue

TEST_F(DialogueMoveTest, TheDialogueTypeFollowsTheEventTheAlertStateAndWhatTheSoldierPerceives)
{
    // The values index auGuid, so both lists must keep the same order. NOBODY becomes a null
    // knowledge pointer, while NO_ENTITY becomes a real entry whose guid, 999, matches no actor;
    // the two are different inputs and both are covered.
    enum Who { NOBODY, PLAYER, OTHER_AI, CORPSE, NO_ENTITY };
    const u32 auGuid[] = {0, uPLAYER, uOTHER_AI, uCORPSE, 999};
    // One row of the decision table. uSound is the sense subtype of the heard entry, iSense the
    // sense type of the threat entry, and fThreatX the x coordinate the player is moved to when he
    // is the threat.
    struct Case
    {
        s32 iEvent;
        s32 iAlert;
        bool bInitial;
        Who eHeard;
        u32 uSound;
        Who eThreat;
        s32 iSense;
        f32 fThreatX;
        s32 iExpected;
    };
    const s32 N = PlayDialogue::iNO_DIALOGUE;
    // The event picks the group and the rest picks the line. With the soldier at the origin, a
    // player at 9.9 is 98.01 away squared and falls in the near band (11), while 10.0 gives
    // exactly 100 and the middle band (15), so each limit belongs to the farther band. At 50.0 in
    // alert state 0, the initial-alert flag turns 18 into 20. A sound that does not suit the
    // event, such as subtype 2 for event 0, yields no dialogue.
    const Case axCases[] = {
        // Heard Footstep: by alert state, nothing while Alert.
        {0, 0, false, PLAYER, 1, NOBODY, 0, 0.0f, 0},
        {0, 1, false, PLAYER, 0x10000, NOBODY, 0, 0.0f, 1},
        {0, 2, false, PLAYER, 1, NOBODY, 0, 0.0f, N},
        {0, 3, false, PLAYER, 1, NOBODY, 0, 0.0f, 2},
        {0, 0, false, OTHER_AI, 1, NOBODY, 0, 0.0f, N},
        {0, 0, false, PLAYER, 2, NOBODY, 0, 0.0f, N},
        // Heard Rock.
        {1, 3, false, PLAYER, 0x10001, NOBODY, 0, 0.0f, 5},
        // Heard Weapons Fire: sniper fire, gunfire, and another actor's shots.
        {2, 0, false, PLAYER, 0x10002, NOBODY, 0, 0.0f, 6},
        {2, 2, true, PLAYER, 0x10003, NOBODY, 0, 0.0f, 8},
        {2, 1, false, PLAYER, 3, NOBODY, 0, 0.0f, 10},
        {2, 1, false, OTHER_AI, 2, NOBODY, 0, 0.0f, 22},
        {2, 3, true, OTHER_AI, 0x10002, NOBODY, 0, 0.0f, 23},
        // Spotted Enemy: 100 squared is the middle band, 2500 the far one.
        {3, 0, false, NOBODY, 0, PLAYER, 0, 9.9f, 11},
        {3, 2, true, NOBODY, 0, PLAYER, 0, 9.9f, 13},
        {3, 0, false, NOBODY, 0, PLAYER, 0, 10.0f, 15},
        {3, 3, false, NOBODY, 0, PLAYER, 0, 49.9f, 17},
        {3, 0, false, NOBODY, 0, PLAYER, 0, 50.0f, 18},
        {3, 0, true, NOBODY, 0, PLAYER, 0, 50.0f, 20},
        {3, 0, false, NOBODY, 0, PLAYER, 1, 10.0f, N},
        {3, 1, false, NOBODY, 0, OTHER_AI, 0, 0.0f, 25},
        {3, 0, false, NOBODY, 0, CORPSE, 0, 0.0f, N},
        // Knowledge about no entity says nothing.
        {0, 0, false, NO_ENTITY, 1, NOBODY, 0, 0.0f, N},
        {1, 0, false, NO_ENTITY, 0x10001, NOBODY, 0, 0.0f, N},
        {2, 0, false, NO_ENTITY, 2, NOBODY, 0, 0.0f, N},
        {3, 0, false, NOBODY, 0, NO_ENTITY, 0, 0.0f, N},
        // Start Search For Player: 46 only while Suspicious.
        {10, 1, false, NOBODY, 0, NOBODY, 0, 0.0f, 46},
        {10, 0, false, NOBODY, 0, NOBODY, 0, 0.0f, 32},
        {10, 2, false, NOBODY, 0, NOBODY, 0, 0.0f, 32},
        // Chatter about the threat.
        {17, 0, false, NOBODY, 0, PLAYER, 0, 0.0f, 39},
        {17, 0, false, NOBODY, 0, CORPSE, 0, 0.0f, N},
        {17, 0, false, NOBODY, 0, OTHER_AI, 0, 0.0f, 40},
        {17, 0, false, NOBODY, 0, NOBODY, 0, 0.0f, N},
        {18, 2, false, NOBODY, 0, PLAYER, 1, 0.0f, 41},
        {18, 2, false, NOBODY, 0, CORPSE, 1, 0.0f, N},
        {18, 2, false, NOBODY, 0, OTHER_AI, 1, 0.0f, 42},
        {19, 2, false, NOBODY, 0, NOBODY, 0, 0.0f, 43},
        {21, 2, false, NOBODY, 0, NOBODY, 0, 0.0f, 45},
        {22, 2, false, NOBODY, 0, NOBODY, 0, 0.0f, N},
        {-1, 2, false, NOBODY, 0, NOBODY, 0, 0.0f, N},
    };
    for (const Case& c : axCases)
    {
        // The player is placed anew for each row in which he is the threat, so a distance never
        // carries over from an earlier row. The other actors stay where SetUp put them.
        if (c.eThreat == PLAYER)
            Talmor_ServerEntity_Actor::FindByGUID(uPLAYER)->SetPosition(Kelto_Vector_3(c.fThreatX, 0.0f, 0.0f));
        Vesk_Knowledge xHeard = Entry(auGuid[c.eHeard], VESK_SENSE_TYPE_HEARING, c.uSound);
        Vesk_Knowledge xThreat = Entry(auGuid[c.eThreat], c.iSense, 1);
        PlayDialogue::Situation x;
        x.m_iAlertState = c.iAlert;
        x.m_bInitiallyAlerted = c.bInitial;
        // Both entries are built for every row, but one that stands for nobody is withheld as
        // null, so its guid 0 never reaches the choice.
        x.m_pxHeard = c.eHeard == NOBODY ? nullptr : &xHeard;
        x.m_pxThreat = c.eThreat == NOBODY ? nullptr : &xThreat;
        EXPECT_EQ(PlayDialogue::ChooseDialogueType(c.iEvent, x), c.iExpected)
            << "event " << c.iEvent << " alert " << c.iAlert << " heard " << c.eHeard << " threat " << c.eThreat;
    }
    // The events with one line each.
    PlayDialogue::Situation xNone;
    // These events need neither knowledge nor an alert state, so a default situation is enough,
    // and the type is the event plus 22: 4 gives 26 and 16 gives 38. Event 10 is left out because
    // it depends on the alert state, although its usual answer, 32, follows the same sum.
    for (s32 iEvent : {4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16})
        EXPECT_EQ(PlayDialogue::ChooseDialogueType(iEvent, xNone), iEvent + 22) << iEvent;
}

// The last dialogue type stored on the soldier is the witness throughout: it changes when a line
// is spoken and must keep its old value when a node says nothing.
TEST_F(DialogueMoveTest, PlayDialogueSpeaksThroughTheOwnerAndFailsOnAnEventThatDoesNotResolve)
{
    Talmor_BehaviourParams_BTA_PlayDialogue xParams(0, 1029);
    xParams.m_xDialogueEvent = DialogueEvent(PlayDialogue::EVENT_BECOME_ALERT);
    Vesk_Behaviour* pxNode = Node(1029, &xParams);
    ASSERT_NE(pxNode, nullptr);
    EXPECT_TRUE(pxNode->Start());
    // Speaking takes no time as far as the tree is concerned: the node is already finished when
    // Start returns, without a frame update.
    EXPECT_TRUE(pxNode->IsFinished());
    EXPECT_FALSE(pxNode->HasFailed());
    // 43 is the type the table above expects for event 19, which needs no threat and nothing
    // heard.
    EXPECT_EQ(m_pxSoldier->GetLastDialogueType(), 43);

    // The heard entry and the threat come from the soldier's knowledge system.
    Vesk_Knowledge xThreat = Entry(uPLAYER, VESK_SENSE_TYPE_VISION, 1);
    m_pxKnowledge->m_pxThreat = &xThreat;
    xParams.m_xDialogueEvent = DialogueEvent(PlayDialogue::EVENT_START_FIRING);
    // The node is stopped and started again with the same parameter object, whose event was
    // changed in place. Getting 41 shows that the event is resolved at each start and not
    // remembered from HandleParams.
    pxNode->Stop();
    EXPECT_TRUE(pxNode->Start());
    EXPECT_EQ(m_pxSoldier->GetLastDialogueType(), 41);
    // The entry is a local of this test, so the fixture must not keep pointing at it. The nodes
    // below then also run without a threat.
    m_pxKnowledge->m_pxThreat = nullptr;

    // A blackboard variable nobody set: nothing is said and the node fails.
    Talmor_BehaviourParams_BTA_PlayDialogue xUnset(0, 1029);
    Vesk_Behaviour* pxUnset = Node(1029, &xUnset);
    EXPECT_FALSE(pxUnset->Start());
    EXPECT_TRUE(pxUnset->IsFinished());
    EXPECT_TRUE(pxUnset->HasFailed());
    // Still 41 from the earlier node, so the failed start spoke nothing.
    EXPECT_EQ(m_pxSoldier->GetLastDialogueType(), 41);

    // Parameters of another node: nothing said, the base start's answer.
    Talmor_BehaviourParams_BTA_StopMove xOther(0, 1035);
    // The node accepts parameters of a foreign type without failing, so a mistake in the tree
    // shows here as silence. Stop Move, tested further down, fails in the same situation.
    Vesk_Behaviour* pxOther = Node(1029, &xOther);
    EXPECT_TRUE(pxOther->Start());
    EXPECT_TRUE(pxOther->IsFinished());
    EXPECT_FALSE(pxOther->HasFailed());
    EXPECT_EQ(m_pxSoldier->GetLastDialogueType(), 41);
}

// Start sets the mark on the actor, and the node then stays unfinished through a frame update. A
// sequence containing it therefore does not move on by itself; something has to stop the node.
TEST_F(DialogueMoveTest, PlayerPostGS2MarksTheOwnerAndRunsUntilStopped)
{
    Talmor_BehaviourParams_BTA_PlayerPostGS2 xParams(0, 1023);
    Vesk_Behaviour* pxNode = Node(1023, &xParams);
    ASSERT_NE(pxNode, nullptr);
    EXPECT_FALSE(m_pxSoldier->IsPlayerGS2Finished());
    EXPECT_TRUE(pxNode->Start());
    EXPECT_TRUE(m_pxSoldier->IsPlayerGS2Finished());
    EXPECT_FALSE(pxNode->IsFinished());
    pxNode->DoPerFrameUpdate(0.1f);
    EXPECT_FALSE(pxNode->IsFinished());
    Kelto_String sLine;
    // The cast is needed because the debug text is asked for through the concrete class, and it
    // relies on type 1023 creating exactly that class.
    ASSERT_TRUE(static_cast<Talmor_Behaviour_BTA_PlayerPostGS2*>(pxNode)->GetDebugText(sLine));
    EXPECT_STREQ(sLine.GetString(), "A: Player GS2 Finished (Player Post GS2)");
}

TEST_F(DialogueMoveTest, ParamsAndSavedBlocksRoundTripAndRefuseVersionsTheyDoNotKnow)
{
    // Play Dialogue's event came with version 1; a version-0 block keeps the default.
    Talmor_BehaviourParams_BTA_PlayDialogue xDialogue(0, 1029);
    xDialogue.m_xDialogueEvent = DialogueEvent(17);
    std::vector<u8> au = Kelto_TestWrite([&](Kelto_Chunk_Stream& x) { xDialogue.WriteToChunkStream(x); });
    {
        // Reading into a fresh object whose event is still the default means that the 17 found
        // afterwards can only have come from the stream.
        Talmor_BehaviourParams_BTA_PlayDialogue xIn(0, 1029);
        size_t uRead = 0;
        ASSERT_TRUE(ReadInto(au, xIn, &uRead));
        EXPECT_EQ(uRead, au.size());
        Kelto_Any_Enumeration xEvent;
        ASSERT_TRUE(xIn.m_xDialogueEvent.GetValueAny().GetValue(xEvent));
        EXPECT_EQ(xEvent.m_iValue, 17);
    }
    // These parameters write nothing beyond the base block under version 0, so the same bytes also
    // serve as a version-0 Play Dialogue block just below.
    Talmor_BehaviourParams_BTA_PlayerPostGS2 xBare(0, 1023);
    const std::vector<u8> auBare = Kelto_TestWrite([&](Kelto_Chunk_Stream& x) { xBare.WriteToChunkStream(x); });
    {
        // The version-0 form: the base block alone.
        Talmor_BehaviourParams_BTA_PlayDialogue xIn(0, 1029);
        size_t uRead = 0;
        ASSERT_TRUE(ReadInto(auBare, xIn, &uRead));
        EXPECT_EQ(uRead, auBare.size());
        // The blackboard source is the default of a newly built object; it must survive, because a
        // version-0 block carries no event to replace it.
        EXPECT_EQ(xIn.m_xDialogueEvent.GetSource(), VESK_METAVALUE_SOURCE_BLACKBOARD);
    }
    Talmor_BehaviourParams_BTA_StopMove xStop(0, 1035);
    xStop.m_uMoveHash = uLOOK_AROUND;
    const std::vector<u8> auStop = Kelto_TestWrite([&](Kelto_Chunk_Stream& x) { xStop.WriteToChunkStream(x); });
    {
        Talmor_BehaviourParams_BTA_StopMove xIn(0, 1035);
        ASSERT_TRUE(ReadInto(auStop, xIn));
        EXPECT_EQ(xIn.m_uMoveHash, uLOOK_AROUND);
    }
    // ReadInto is a template, so each row wraps it in a function that builds the right params
    // class and reads into it. That lets one loop cover classes that have no common type here.
    struct Case
    {
        std::vector<u8> au;
        u32 uVersion;
        std::function<bool(const std::vector<u8>&)> fnRead;
        const char* szReport;
    };
    const Case axParams[] = {
        {au, 2, [](const std::vector<u8>& a) { Talmor_BehaviourParams_BTA_PlayDialogue x(0, 1029); return ReadInto(a, x); },
         "Talmor_BehaviourParams_BTA_PlayDialogue::ReadFromChunkStream - unhandled chunk version (2)"},
        {auBare, 1, [](const std::vector<u8>& a) { Talmor_BehaviourParams_BTA_PlayerPostGS2 x(0, 1023); return ReadInto(a, x); },
         "Talmor_BehaviourParams_BTA_PlayerPostGS2::ReadFromChunkStream - unhandled chunk version (1)"},
        {auStop, 1, [](const std::vector<u8>& a) { Talmor_BehaviourParams_BTA_StopMove x(0, 1035); return ReadInto(a, x); },
         "Talmor_BehaviourParams_BTA_StopMove::ReadFromChunkStream - unhandled chunk version (1)"},
    };
    // Taken by value because the loop overwrites a byte of the block.
    for (Case c : axParams)
    {
        // The version is the first value in the block, stored low byte first, so changing byte 0
        // is enough for small numbers. Each row uses the first version its class does not know: 2
        // for Play Dialogue, which writes 1, and 1 for the other two.
        c.au[0] = static_cast<u8>(c.uVersion);
        // The capture has to exist before the read, since it collects the reports made during its
        // lifetime. The refusal and its message are checked separately, so a silent failure would
        // not pass.
        Kelto_TestAssertCapture xReports;
        EXPECT_FALSE(c.fnRead(c.au)) << c.szReport;
        EXPECT_TRUE(xReports.Has(c.szReport)) << xReports.Text();
    }

    // The behaviours' saved blocks.
    struct Saved
    {
        u32 uType;
        const char* szReport;
    };
    const Saved axSaved[] = {
        {1029, "Talmor_Behaviour_BTA_PlayDialogue::ReadFromChunkStream - unhandled chunk version (1)"},
        {1023, "Talmor_Behaviour_BTA_PlayerPostGS2::ReadFromChunkStream - unhandled chunk version (1)"},
        {1035, "Talmor_Behaviour_BTA_StopMove::ReadFromChunkStream - unhandled chunk version (1)"},
        {111, "Talmor_Behaviour_BTA_PlayMove::ReadFromChunkStream - unhandled chunk version (1)"},
    };
    for (const Saved& c : axSaved)
    {
        // Created directly on the brain and never given parameters: saving and loading must work
        // without them. The node is not in m_apxNodes, which is why the loop destroys it itself.
        Vesk_Behaviour* pxNode = m_pxBrain->CreateBehaviour(c.uType);
        ASSERT_NE(pxNode, nullptr) << c.uType;
        std::vector<u8> auSaved = Kelto_TestWrite([&](Kelto_Chunk_Stream& x) { pxNode->WriteToChunkStream(x); });
        size_t uRead = 0;
        EXPECT_TRUE(ReadInto(auSaved, *pxNode, &uRead)) << c.uType;
        EXPECT_EQ(uRead, auSaved.size()) << c.uType;
        // The unaltered block was just accepted by the same node, so the refusal that follows is
        // due to the version alone.
        auSaved[0] = 1;
        Kelto_TestAssertCapture xReports;
        EXPECT_FALSE(ReadInto(auSaved, *pxNode)) << c.uType;
        EXPECT_TRUE(xReports.Has(c.szReport)) << xReports.Text();
        m_pxBrain->DestroyBehaviour(pxNode);
    }
}

// ---------------------------------------------------------------------------
// Play Move and Stop Move

class MoveParamsTest : public DialogueMoveTest
{
protected:
    // Uses the same lookup as the params class itself, so the tests and the code under test agree
    // on which moves are registered. Null stands for a hash the registry lacks.
    static const Vesk_Project_MoveDescNode* Descriptor(u32 uHash)
    {
        return Talmor_BehaviourParams_BTA_PlayMove::FindDescriptor(uHash);
    }
    // Params of a registered move with its start request and, when it takes them, its parameters.
    static std::unique_ptr<Talmor_BehaviourParams_BTA_PlayMove> MoveParams(u32 uHash, bool bWithMoveParams = true)
    {
        auto pxParams = std::make_unique<Talmor_BehaviourParams_BTA_PlayMove>(111, 111);
        pxParams->m_uMoveHash = uHash;
        // For an unregistered hash the block is skipped: the params then carry the hash but
        // neither a start request nor parameters, which the writing test relies on.
        if (const Vesk_Project_MoveDescNode* pxMove = Descriptor(uHash))
        {
            pxParams->m_pxMoveData = pxMove->CreateData();
            // The header puts the move's hash into the request data, so a start message made from
            // it names the move. The message test later finds this hash in word 0.
            Kelto_Message_MoveStart xHeader;
            xHeader.SetMoveHash(uHash);
            xHeader.Write(pxParams->m_pxMoveData);
            if (bWithMoveParams)
                pxParams->m_pxMoveParams = pxMove->CreateMoveParams();
        }
        return pxParams;
    }
    // The cast is valid only for params made for uPOS_AND_ORI with their parameter object; for
    // others the pointer is null or of another type.
    static Vesk_Project_MoveParams_PosAndOri& PosAndOri(Talmor_BehaviourParams_BTA_PlayMove& rx)
    {
        return *static_cast<Vesk_Project_MoveParams_PosAndOri*>(rx.m_pxMoveParams);
    }
    // Slot 5 is the value used to follow a parameter through a round trip. The starting 0.0 equals
    // neither the 0.7 nor the 0.1 the tests expect, so a value that could not be fetched does not
    // pass.
    static f32 TweenIn(const Talmor_BehaviourParams_BTA_PlayMove& x)
    {
        f32 f = 0.0f;
        static_cast<Vesk_Project_MoveParams_PosAndOri*>(x.m_pxMoveParams)->m_axValues[5].GetValueAny().GetValue(f);
        return f;
    }
};

TEST_F(MoveParamsTest, PlayMoveParamsCarryTheMovesOwnParametersAfterTheFrameworkBlock)
{
    ASSERT_NE(Descriptor(uPOS_AND_ORI), nullptr);
    ASSERT_TRUE(Descriptor(uPOS_AND_ORI)->RequiresMoveParams());
    auto pxParams = MoveParams(uPOS_AND_ORI);
    // 0.7 differs from the move's default of 0.1, so finding it after reading proves that the slot
    // travelled through the stream and was not just created with the object.
    PosAndOri(*pxParams).m_axValues[5] = Constant(Kelto_Any_Type(0.7f));
    const std::vector<u8> au = Kelto_TestWrite([&](Kelto_Chunk_Stream& x) { pxParams->WriteToChunkStream(x); });
    // The bitwise or of the four bytes is zero only if each of them is zero, which checks the
    // whole version word at once.
    EXPECT_EQ(au[0] | au[1] | au[2] | au[3], 0) << "version 0 first";
    {
        Talmor_BehaviourParams_BTA_PlayMove xIn(111, 111);
        size_t uRead = 0;
        ASSERT_TRUE(ReadInto(au, xIn, &uRead));
        EXPECT_EQ(uRead, au.size());
        EXPECT_EQ(xIn.m_uMoveHash, uPOS_AND_ORI);
        ASSERT_NE(xIn.m_pxMoveParams, nullptr);
        EXPECT_EQ(TweenIn(xIn), 0.7f);
    }
    // A move without parameters of its own writes none.
    auto pxPlain = MoveParams(uLOOK_AROUND);
    // CreateMoveParams was called for this move too; null is its answer for a move that has no
    // parameters of its own.
    EXPECT_EQ(pxPlain->m_pxMoveParams, nullptr);
    const std::vector<u8> auPlain = Kelto_TestWrite([&](Kelto_Chunk_Stream& x) { pxPlain->WriteToChunkStream(x); });
    {
        Talmor_BehaviourParams_BTA_PlayMove xIn(111, 111);
        size_t uRead = 0;
        ASSERT_TRUE(ReadInto(auPlain, xIn, &uRead));
        EXPECT_EQ(uRead, auPlain.size());
        EXPECT_EQ(xIn.m_pxMoveParams, nullptr);
    }
    // An unknown game version, judged after the framework block.
    std::vector<u8> auNewer = au;
    auNewer[0] = 1;
    {
        Talmor_BehaviourParams_BTA_PlayMove xIn(111, 111);
        Kelto_TestAssertCapture xReports;
        EXPECT_FALSE(ReadInto(auNewer, xIn));
        EXPECT_TRUE(xReports.Has("Talmor_BehaviourParams_BTA_PlayMove::ReadFromChunkStream - unhandled chunk version (1)"))
            << xReports.Text();
    }
}

TEST_F(MoveParamsTest, ParamsOfAMoveTheRegistryLacksAreRefusedSoTheTreeAfterThemIsNotReadOutOfStep)
{
    // The tools wrote the move's parameter block after the framework's; the move is gone since.
    auto pxParams = MoveParams(uPOS_AND_ORI);
    std::vector<u8> au = Kelto_TestWrite([&](Kelto_Chunk_Stream& x) { pxParams->WriteToChunkStream(x); });
    // The low-byte-first forms of 0x12FDFE6D and 0x51A79DA0. The second one in decimal is
    // 1369939360, the number the report below must name.
    const std::vector<u8> auHash = {0x6D, 0xFE, 0xFD, 0x12};
    const std::vector<u8> auGone = {0xA0, 0x9D, 0xA7, 0x51};
    u32 uReplaced = 0;
    // The search starts at 4 to pass over the version word, stops at the first match, and keeps i
    // + 4 within the block so the comparison cannot read past the end. If the layout changed and
    // the hash were not found, the assertion after the loop would stop the test instead of letting
    // it read an unaltered block.
    for (size_t i = 4; i + 4 <= au.size() && !uReplaced; ++i)
        if (std::equal(auHash.begin(), auHash.end(), au.begin() + static_cast<long>(i)))
        {
            std::copy(auGone.begin(), auGone.end(), au.begin() + static_cast<long>(i));
            ++uReplaced;
        }
    ASSERT_EQ(uReplaced, 1u);
    Talmor_BehaviourParams_BTA_PlayMove xIn(111, 111);
    Kelto_TestAssertCapture xReports;
    EXPECT_FALSE(ReadInto(au, xIn));
    EXPECT_TRUE(xReports.Has("ReadFromChunkStream() - Failed to get move (1369939360) from MoveRegistry. Has the move "
                             "been removed."))
        << xReports.Text();
    // Without a descriptor there is nothing to create the parameters from, and their length in the
    // stream is unknown, so the reader must give up instead of guessing where the next node
    // begins.
    EXPECT_EQ(xIn.m_pxMoveParams, nullptr);
}

TEST_F(MoveParamsTest, WritingAMovesParamsWithoutTheirObjectReportsAndKeepsTheBlockReadable)
{
    // The move requires parameters but the object is left out, which is the state the writer has
    // to report.
    auto pxParams = MoveParams(uPOS_AND_ORI, false);
    std::vector<u8> au;
    {
        Kelto_TestAssertCapture xReports;
        au = Kelto_TestWrite([&](Kelto_Chunk_Stream& x) { pxParams->WriteToChunkStream(x); });
        EXPECT_TRUE(xReports.Has("Talmor_BehaviourParams_BTA_PlayMove::WriteToChunkStream - runtime data missing for "
                                 "move (12fdfe6d) that requires it."))
            << xReports.Text();
    }
    Talmor_BehaviourParams_BTA_PlayMove xIn(111, 111);
    size_t uRead = 0;
    // The writer still leaves a block of the normal shape: it is read to its last byte and the
    // reader builds the parameter object, filled with defaults.
    ASSERT_TRUE(ReadInto(au, xIn, &uRead));
    EXPECT_EQ(uRead, au.size());
    ASSERT_NE(xIn.m_pxMoveParams, nullptr);
    EXPECT_EQ(TweenIn(xIn), 0.1f) << "the move's defaults";

    // And a move the registry lacks is reported on writing.
    auto pxGone = MoveParams(uUNREGISTERED_MOVE);
    Kelto_TestAssertCapture xReports;
    Kelto_TestWrite([&](Kelto_Chunk_Stream& x) { pxGone->WriteToChunkStream(x); });
    EXPECT_TRUE(xReports.Has("WriteToChunkStream() - Failed to get move (1369939360) from MoveRegistry. Has the move "
                             "been removed."))
        << xReports.Text();
}

// The mover's client object: its movement system plays the moves the tests start on it.
class MoveNodeTest : public MoveParamsTest
{
protected:
    // The base SetUp must come first, as it installs the world that MakeActor needs. Server actor,
    // client object and brain owner all share uMOVER; through that guid a request made by a node
    // reaches the movement system the tests look at.
    void SetUp() override
    {
        MoveParamsTest::SetUp();
        m_xMoverOwner.m_uGuid = uMOVER;
        // The server actor hands the requests sent to it on to its client object.
        MakeActor(uMOVER, 0, Kelto_Vector_3(0.0f, 0.0f, 0.0f));
        m_pxMover = std::make_unique<kelto_move_test::OwnerObj>(uMOVER);
        m_pxMoverBrain = std::make_unique<talmor_bt_test::ActorBrain>(&m_xMoverOwner);
        m_pxMoverBrain->Initialise();
    }
    // The reverse of SetUp. Stopping a Play Move node can abort a move on the client object, so
    // nodes and brain go before m_pxMover, and the base, which removes the world, comes last.
    void TearDown() override
    {
        for (Vesk_Behaviour* px : m_apxMoverNodes)
        {
            px->Stop();
            m_pxMoverBrain->DestroyBehaviour(px);
        }
        m_apxMoverNodes.clear();
        m_pxMoverBrain.reset();
        m_pxMover.reset();
        MoveParamsTest::TearDown();
    }
    // The counterpart of Node for the mover. It keeps a list of its own because a node has to be
    // destroyed by the brain that created it.
    Vesk_Behaviour* MoverNode(u32 uType, const Vesk_BehaviourParams* pxParams)
    {
        Vesk_Behaviour* pxNode = m_pxMoverBrain->CreateBehaviour(uType);
        EXPECT_NE(pxNode, nullptr);
        if (pxNode)
        {
            pxNode->HandleParams(pxParams);
            m_apxMoverNodes.push_back(pxNode);
        }
        return pxNode;
    }
    // The mover plays a move of the hash, logging its abort.
    kelto_move_test::TestMove* Playing(u32 uHash)
    {
        // The movement system may end the move at any time, so the tests use the returned pointer
        // only to compare it with the current move and never look inside it.
        kelto_move_test::TestMove* pxMove = new kelto_move_test::TestMove(&m_pxMover->System(), uHash);
        EXPECT_TRUE(m_pxMover->System().StartMove(pxMove, nullptr));
        return pxMove;
    }
    // Null when nothing plays, which is how the tests recognise an aborted move.
    const Kelto_Move* CurrentMove() { return m_pxMover->System().GetCurrentMove(); }

    vesk_test::DoubleOwner m_xMoverOwner;
    std::unique_ptr<kelto_move_test::OwnerObj> m_pxMover;
    std::unique_ptr<talmor_bt_test::ActorBrain> m_pxMoverBrain;
    std::vector<Vesk_Behaviour*> m_apxMoverNodes;
};

TEST_F(MoveNodeTest, StopMoveAbortsOnlyTheNamedMoveWhileItPlays)
{
    kelto_move_test::TestMove* pxPlaying = Playing(uLOOK_AROUND);
    // Neither an empty hash nor one that names another move touches what is playing, so 0 is no
    // wildcard. The node nevertheless succeeds, as having nothing to stop is not an error.
    for (u32 uHash : {0u, 0x12345678u})
    {
        Talmor_BehaviourParams_BTA_StopMove xParams(0, 1035);
        xParams.m_uMoveHash = uHash;
        Vesk_Behaviour* pxNode = MoverNode(1035, &xParams);
        EXPECT_TRUE(pxNode->Start()) << uHash;
        EXPECT_TRUE(pxNode->IsFinished());
        EXPECT_FALSE(pxNode->HasFailed());
        EXPECT_EQ(CurrentMove(), pxPlaying) << uHash;
    }
    Talmor_BehaviourParams_BTA_StopMove xParams(0, 1035);
    xParams.m_uMoveHash = uLOOK_AROUND;
    Vesk_Behaviour* pxNode = MoverNode(1035, &xParams);
    EXPECT_TRUE(pxNode->Start());
    EXPECT_TRUE(pxNode->IsFinished());
    EXPECT_FALSE(pxNode->HasFailed());
    EXPECT_EQ(CurrentMove(), nullptr) << "aborted";

    // Parameters of another node fail it.
    Talmor_BehaviourParams_BTA_PlayerPostGS2 xOther(0, 1023);
    Vesk_Behaviour* pxWrong = MoverNode(1035, &xOther);
    EXPECT_FALSE(pxWrong->Start());
    EXPECT_TRUE(pxWrong->HasFailed());
}

TEST_F(MoveNodeTest, PlayMoveAbortsItsMoveWhenStoppedWhileTheMoveStillPlays)
{
    auto pxParams = MoveParams(uLOOK_AROUND);
    Vesk_Behaviour* pxNode = MoverNode(111, pxParams.get());
    ASSERT_TRUE(pxNode->Start());
    // Another move plays: stopping leaves it alone.
    kelto_move_test::TestMove* pxOther = Playing(0x12345678u);
    // Stop compares the current move with the node's own hash, so a move that has replaced it in
    // the meantime is not cut off.
    pxNode->Stop();
    EXPECT_EQ(CurrentMove(), pxOther);
    // Started again because the previous Stop ended the run; the second Stop then has a running
    // node whose own move is playing.
    ASSERT_TRUE(pxNode->Start());
    Playing(uLOOK_AROUND);
    pxNode->Stop();
    EXPECT_EQ(CurrentMove(), nullptr) << "aborted";
}

TEST_F(MoveNodeTest, TheStartRequestTakesTheMovesParametersAndTheMoveStartsOnlyWhenTheyResolve)
{
    // Collects the messages sent to the soldier's guid, so the test can count start requests and
    // inspect their words.
    serveractor_test::ListeningClient* pxClient = new serveractor_test::ListeningClient(uSOLDIER);
    // The position and orientation are blackboard variables nobody set: the request cannot be filled.
    auto pxParams = MoveParams(uPOS_AND_ORI);
    Vesk_Behaviour* pxNode = Node(111, pxParams.get());
    EXPECT_FALSE(pxNode->Start());
    EXPECT_TRUE(pxNode->IsFinished());
    EXPECT_TRUE(pxNode->HasFailed());
    // Nothing was sent: the parameters are resolved before the request goes out, so a partly
    // filled request never reaches the actor.
    EXPECT_EQ(pxClient->Count(KELTO_MSG_MOVE_START), 0u);

    // Position, orientation and the hash in slot 8 get constants; the remaining slots keep their
    // defaults, which resolve by themselves.
    PosAndOri(*pxParams).m_axValues[0] = Constant(Kelto_Any_Type(Kelto_Vector_3(4.0f, 5.0f, 6.0f)));
    PosAndOri(*pxParams).m_axValues[1] = Constant(Kelto_Any_Type(Kelto_Quat(0, 0, 0, 1)));
    PosAndOri(*pxParams).m_axValues[8] = Constant(Kelto_Any_Type(Kelto_Any_HashID(0x51A79DA1u)));
    Vesk_Behaviour* pxFilled = Node(111, pxParams.get());
    EXPECT_TRUE(pxFilled->Start());
    ASSERT_EQ(pxClient->Count(KELTO_MSG_MOVE_START), 1u);
    const kelto_network_test::SeenMessage& xSeen = pxClient->m_axSeen.back();
    // Word 0 is the hash and the position fills words 2 to 4, so at least five words must be
    // present before they are read.
    ASSERT_GE(xSeen.auWords.size(), 5u);
    EXPECT_EQ(xSeen.auWords[0], uPOS_AND_ORI);
    f32 afPosition[3] = {};
    // The words are raw 32-bit values; copying the bytes turns them back into floats without
    // reading an integer through a float pointer.
    std::memcpy(afPosition, &xSeen.auWords[2], sizeof(afPosition));
    EXPECT_EQ(afPosition[0], 4.0f);
    EXPECT_EQ(afPosition[2], 6.0f);
}

// ---------------------------------------------------------------------------
// Look At

class DialogueLookAtTest : public DialogueMoveTest
{
protected:
    // The parameters are held by the fixture and not by the node, so a test can change the target
    // while the node runs and see the next update react to it.
    LookAt* Look(const Kelto_Vector_3& xTarget)
    {
        m_pxLookParams = std::make_unique<Vesk_BehaviourParams_BTA_LookAt>(104, 104);
        m_pxLookParams->m_xTarget = Constant(Kelto_Any_Type(xTarget));
        m_pxLookParams->m_xAngleTolerance = Constant(Kelto_Any_Type(5.0f));
        return static_cast<LookAt*>(Node(104, m_pxLookParams.get()));
    }
    std::unique_ptr<Vesk_BehaviourParams_BTA_LookAt> m_pxLookParams;
};

TEST_F(DialogueLookAtTest, ATargetBesideTheEyesVerticalLineIsLookedAtThroughAPointFurtherOut)
{
    // The owner's eyes stand at the origin.
    LookAt* pxNode = Look(Kelto_Vector_3(0.4f, 5.0f, 0.0f));
    ASSERT_NE(pxNode, nullptr);
    ASSERT_TRUE(pxNode->Start());
    EXPECT_TRUE(pxNode->IsRedirected());
    // The target is 0.4 from the vertical line and is pushed 2 further out in its own horizontal
    // direction, giving 2.4. Height and the other axis stay as they were, so the owner still looks
    // up at the same side.
    EXPECT_NEAR(pxNode->GetRedirectedTarget().x, 2.4f, 1e-5f);
    EXPECT_EQ(pxNode->GetRedirectedTarget().y, 5.0f);
    EXPECT_EQ(pxNode->GetRedirectedTarget().z, 0.0f);

    // The same target keeps the point; a target 1 further out is looked at itself.
    Kelto_Vector_3 xLookAt(0.0f, 0.0f, 0.0f);
    ASSERT_TRUE(pxNode->Redirect(Kelto_Vector_3(0.4f, 5.0f, 0.0f), xLookAt));
    EXPECT_NEAR(xLookAt.x, 2.4f, 1e-5f);
    // 1.4 is 1 away from the target the redirection was made for. That ends the redirection, hands
    // back the target itself, and clears the stored point to zero.
    ASSERT_TRUE(pxNode->Redirect(Kelto_Vector_3(1.4f, 5.0f, 0.0f), xLookAt));
    EXPECT_FALSE(pxNode->IsRedirected());
    EXPECT_EQ(xLookAt.x, 1.4f);
    EXPECT_EQ(pxNode->GetRedirectedTarget().x, 0.0f);
    // Moved while redirected, but still near the line: moved out along its new side.
    ASSERT_TRUE(pxNode->Redirect(Kelto_Vector_3(0.0f, -3.0f, 0.3f), xLookAt));
    // The first call on this line would give z = 2.3. After the jump to -0.3 the result is -2.3,
    // so the point is computed afresh from the new side and the old one is not kept.
    ASSERT_TRUE(pxNode->Redirect(Kelto_Vector_3(0.0f, -3.0f, -0.3f), xLookAt));
    EXPECT_TRUE(pxNode->IsRedirected());
    EXPECT_NEAR(xLookAt.z, -2.3f, 1e-5f);
    EXPECT_EQ(xLookAt.y, -3.0f);
    pxNode->DoPerFrameUpdate(0.1f);
    EXPECT_FALSE(pxNode->HasFailed());
}

TEST_F(DialogueLookAtTest, ATargetStraightAboveFailsAndTheOwnerStateIsHeldUntilTheStop)
{
    // The owner's state before the node runs; the same 2 must be back after the stop.
    EXPECT_EQ(m_xOwner.m_iPhysicsType, 2);
    LookAt* pxNode = Look(Kelto_Vector_3(0.0f, 5.0f, 0.0f));
    // A target exactly on the vertical line has no horizontal direction to be pushed along, so no
    // replacement point exists and the start fails.
    EXPECT_FALSE(pxNode->Start());
    EXPECT_EQ(m_xOwner.m_iPhysicsType, LookAt::iLOOKING_OWNER_STATE) << "pushed also by a failed start";
    // Stop has to be called even after a failed start, because that is what takes the pushed owner
    // state off again.
    pxNode->Stop();
    EXPECT_EQ(m_xOwner.m_iPhysicsType, 2);

    // Per frame a target moved onto the line fails the node.
    m_pxLookParams->m_xTarget = Constant(Kelto_Any_Type(Kelto_Vector_3(3.0f, 5.0f, 0.0f)));
    ASSERT_TRUE(pxNode->Start());
    // The target is changed in the shared parameters while the node runs; the following update
    // resolves it again and finds a point straight above the eyes.
    m_pxLookParams->m_xTarget = Constant(Kelto_Any_Type(Kelto_Vector_3(0.0f, 1.0f, 0.0f)));
    pxNode->DoPerFrameUpdate(0.1f);
    EXPECT_TRUE(pxNode->IsFinished());
    EXPECT_TRUE(pxNode->HasFailed());
}

TEST_F(DialogueLookAtTest, TheSavedBlockKeepsTheRedirectionAndAFrameworkBlockReadsWithout)
{
    LookAt* pxNode = Look(Kelto_Vector_3(0.3f, 5.0f, 0.0f));
    ASSERT_TRUE(pxNode->Start());
    ASSERT_TRUE(pxNode->IsRedirected());
    const std::vector<u8> au = Kelto_TestWrite([&](Kelto_Chunk_Stream& x) { pxNode->WriteToChunkStream(x); });
    // The two low bytes of the version, put together low byte first. 1000 is the game's own block
    // number, and it is what tells the reader that redirection data is present.
    EXPECT_EQ(au[0] | (au[1] << 8), 1000);
    // The second node has a target far from the line and has not been started, so the redirection
    // found after reading must come from the block.
    LookAt* pxIn = Look(Kelto_Vector_3(9.0f, 0.0f, 0.0f));
    size_t uRead = 0;
    ASSERT_TRUE(ReadInto(au, *pxIn, &uRead));
    EXPECT_EQ(uRead, au.size());
    EXPECT_TRUE(pxIn->IsRedirected());
    EXPECT_EQ(pxIn->GetRequestedTarget().x, 0.3f);
    EXPECT_NEAR(pxIn->GetRedirectedTarget().x, 2.3f, 1e-5f);

    // A block of the framework's look-at.
    Vesk_Behaviour_BTA_LookAt xFramework(104, m_pxBrain.get());
    // Written by the framework class itself. The game's reader must accept it, and must also clear
    // the redirection the node still holds from the previous read.
    const std::vector<u8> auFramework = Kelto_TestWrite([&](Kelto_Chunk_Stream& x) { xFramework.WriteToChunkStream(x); });
    ASSERT_TRUE(ReadInto(auFramework, *pxIn, &uRead));
    EXPECT_EQ(uRead, auFramework.size());
    EXPECT_FALSE(pxIn->IsRedirected());
    EXPECT_EQ(pxIn->GetRedirectedTarget().x, 0.0f);

    std::vector<u8> auNewer = au;
    // Changes the low byte of 1000 (0x03E8) to make 0x03E9, which is 1001, the first number above
    // the one the game writes.
    auNewer[0] = 0xE9;
    Kelto_TestAssertCapture xReports;
    EXPECT_FALSE(ReadInto(auNewer, *pxIn));
    EXPECT_TRUE(xReports.Has("Talmor_Behaviour_BTA_LookAt::ReadFromChunkStream - unhandled chunk version (1001)"))
        << xReports.Text();
}
} // namespace

// ---------------------------------------------------------------------------
// The game-scene actor

#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "project/talmor/vesk/behaviour/behaviourtypes/talmor_behaviour_gs2actor.h"
#include "project/vesk/animtemplates/vesk_gamescene_animtemplate.h"
#include "project/vesk/animtemplates/vesk_gamescene_animtemplate_system.h"

namespace
{
// Adds what a scene needs: a registered animation template that the soldier's brain plays, and the
// damage message sent straight to the actor behaviour.
class GameSceneActorTest : public DialogueMoveTest
{
protected:
    // Registers a template with the given entries (and an exit entry), and has the brain play it.
    void BrainPlays(u32 uID, u32 uEntries, bool bExit)
    {
        Vesk_Gamescene_AnimTemplate* pxTemplate = new Vesk_Gamescene_AnimTemplate;
        pxTemplate->SetID(uID);
        for (u32 u = 0; u < uEntries; ++u)
            pxTemplate->AddEntry(new Vesk_Gamescene_AnimTemplate_Entry);
        if (bExit)
            pxTemplate->SetExitEntry(new Vesk_Gamescene_AnimTemplate_Entry);
        // A failed assertion here leaves this helper but not the calling test, which then goes on
        // and fails at its own checks.
        ASSERT_TRUE(Vesk_Gamescene_AnimTemplate_System::RegisterTemplate(pxTemplate));
        m_pxBrain->StartAnimSequence(uID, false, Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Maths::IdentityMatrix3x3);
        ASSERT_EQ(m_pxBrain->GetAnimSequence().m_uAnimTemplateSequenceID, uID);
    }
    // The message is allocated and freed here, around the call, so the behaviour handles it
    // without taking it over. The result says whether it was handled, not whether the scene ended.
    bool ExitOnDamage(Vesk_Behaviour* pxActor)
    {
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(TALMOR_MSGID_EXIT_GS2_ON_DAMAGE, 0, 0);
        const bool bHandled = pxActor->HandleMessage(pxMessage);
        Kelto_Network::FreeMessage(pxMessage);
        return bHandled;
    }
};

TEST_F(GameSceneActorTest, DamageEndsTheSceneOnlyWhenItsTemplateCanBeLeft)
{
    Talmor_Behaviour_GS2Actor* pxActor = static_cast<Talmor_Behaviour_GS2Actor*>(m_pxBrain->CreateBehaviour(6));
    ASSERT_NE(pxActor, nullptr);
    EXPECT_TRUE(pxActor->IsBaseOrDerivativeOf(6));
    const Vesk_Behaviour_GS2Actor::STATE eBefore = pxActor->GetState();
    // Starting out finished would make the later comparisons meaningless, as the state could no
    // longer show whether the message ended the scene.
    ASSERT_NE(eBefore, Vesk_Behaviour_GS2Actor::FINISHED);

    // No template plays: the message is taken and nothing changes.
    EXPECT_TRUE(ExitOnDamage(pxActor));
    EXPECT_EQ(pxActor->GetState(), eBefore);
    EXPECT_FALSE(m_pxSoldier->IsNextDamageReactionForced());

    // Entries without a way out: the scene goes on, the next damage is a forced reaction.
    BrainPlays(0x51A79DA6u, 2, false);
    EXPECT_TRUE(ExitOnDamage(pxActor));
    EXPECT_EQ(pxActor->GetState(), eBefore);
    EXPECT_TRUE(m_pxSoldier->IsNextDamageReactionForced());

    // The two templates that let the scene end: one entry with an exit entry, and no entries at
    // all. Together with the earlier case of two entries and no exit, they show that only entries
    // without an exit hold the actor in the scene.
    for (const std::pair<u32, bool>& xCase : {std::pair<u32, bool>(1, true), std::pair<u32, bool>(0, false)})
    {
        SCOPED_TRACE(xCase.first);
        Vesk_Behaviour* pxOld = pxActor;
        m_pxBrain->DestroyBehaviour(pxOld);
        // Each case gets a new actor, because one that has reached FINISHED could not show that
        // this message ended it.
        pxActor = static_cast<Talmor_Behaviour_GS2Actor*>(m_pxBrain->CreateBehaviour(6));
        ASSERT_NE(pxActor, nullptr);
        // The entry count is added to the ID, giving 0x51A79DA8 and 0x51A79DA7, so no template is
        // registered under an ID already used in this test.
        BrainPlays(0x51A79DA7u + xCase.first, xCase.first, xCase.second);
        EXPECT_TRUE(ExitOnDamage(pxActor));
        EXPECT_EQ(pxActor->GetState(), Vesk_Behaviour_GS2Actor::FINISHED);
        EXPECT_EQ(pxActor->GetCurrentGuid(), 999u);
    }
    Vesk_Behaviour* pxBehaviour = pxActor;
    // The actor was created on the brain directly and is not in m_apxNodes, so the test destroys
    // it itself before TearDown releases the brain.
    m_pxBrain->DestroyBehaviour(pxBehaviour);
}
} // namespace
