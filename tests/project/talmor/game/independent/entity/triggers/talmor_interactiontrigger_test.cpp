/*
 * Exercises the interaction and search triggers of the game in both halves, the server entity that
 * decides and the client entity that a player operates. Triggers are built by serialising a chunk
 * by hand and reading it back, and client halves are then created from the server's own creation
 * data. Requests are delivered to the server half as if they came from a numbered machine, and the
 * tests check what the level logic was sent, what the listening clients heard and which operator
 * was recorded. A fake local player stands in for input, actor and HUD, so client tests set its
 * fields between updates and read the calls it logged. The values TakeFired returns run through
 * the whole suite: 2 after an accepted trigger, 4 after an untrigger, 10009 after a search begins
 * and 10010 after it is cancelled.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "project/talmor/game/independent/core/talmor_game_core.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/network/talmor_player.h"
#include "project/talmor/game/independent/entity/triggers/talmor_cliententity_searchtrigger.h"
#include "project/talmor/game/independent/entity/triggers/talmor_serverentity_searchtrigger.h"
#include "project/talmor/game/independent/entity/triggers/talmor_trigger_localplayer.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "project/talmor/game/independent/network/talmor_server.h"
#include "support/kelto_test_asserts.h"
#include "tests/project/talmor/game/independent/entity/triggers/talmor_triggers_test_support.h"

using namespace talmor_triggers_test;

namespace
{
// The GUIDs are consecutive, so TRIGGER + 1 is also ACTOR_A; tests that create triggers at such
// offsets must not create the players as well. The number 5830 is also spelled out in expected
// strings further down, such as "remove 54 5830", so it cannot be changed here alone.
const u32 TRIGGER = 5830;
const u32 ACTOR_A = 5831;
const u32 ACTOR_B = 5832;
const u32 AI = 5833;
// The expected prompt strings hold these values in decimal: page 7 and text 1369899108, which is
// 0x51A70064.
const u32 PROMPT_PAGE = 7, PROMPT_TEXT = 0x51A70064;

typedef Talmor_ServerEntity_InteractionTrigger IT;
typedef Talmor_ServerEntity_SearchTrigger SRT;

// Writes the interaction part in the order the trigger reads it: facing flag, angle in degrees,
// the direction (0, 0, 1), then the fields that depend on the version. The direction matches the
// fake player's default aim, so that player faces the trigger unless a test turns it.
void InteractionFields(Kelto_Chunk_Stream& x, bool bFacing, f32 fAngle, u32 uVersion, u32 uOldPrompt)
{
    x << bFacing << fAngle << 0.0f << 0.0f << 1.0f;
    // Version 0 ends after the direction; page and text exist from version 1 on.
    if (uVersion >= 1)
        x << PROMPT_PAGE << PROMPT_TEXT;
    // The old prompt number exists in version 1 alone. A higher version such as 3 therefore gets
    // the layout of version 2, which lets a test feed an unknown version with a readable body.
    if (uVersion == 1)
        x << uOldPrompt;
}

// Builds a whole interaction trigger chunk: version, volume trigger part, interaction fields. With
// the defaults no facing is required, so position alone decides whether a player can operate it.
std::vector<u8> InteractionChunk(u32 uVersion, bool bFacing = false, f32 fAngle = 0.0f, u32 uOldPrompt = 0)
{
    return Bytes([&](Kelto_Chunk_Stream& x) {
        x << uVersion;
        VolumeTriggerPart(x, Kelto_ServerEntity_VolumeTrigger::FLAG_CLIENT_SIDE);
        InteractionFields(x, bFacing, fAngle, uVersion, uOldPrompt);
    });
}

// Builds a search trigger chunk by wrapping the interaction layout: two leading words, the volume
// part, the interaction fields in their version 2 form, and finally the search's own duration and
// part flags. The 2 passed to InteractionFields has to agree with the second leading word.
std::vector<u8> SearchChunk(f32 fDuration, bool bGives, bool bNeeds, bool bFacing = false, f32 fAngle = 0.0f)
{
    return Bytes([&](Kelto_Chunk_Stream& x) {
        x << 1u << 2u;
        VolumeTriggerPart(x, Kelto_ServerEntity_VolumeTrigger::FLAG_CLIENT_SIDE);
        InteractionFields(x, bFacing, fAngle, 2, 0);
        x << fDuration << bGives << bNeeds;
    });
}

// A request as it arrives from a machine (0: this machine).
void RequestInteractiontrigger(u16 usID, u32 uTo, s32 iMachine, const std::vector<u8>& aucPayload)
{
    // An empty payload is passed as a null pointer with size 0, because data() of an empty vector
    // need not point at anything.
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, (u32)aucPayload.size(), 0,
                                                              aucPayload.empty() ? nullptr : aucPayload.data());
    pxMessage->SetToGuid(uTo);
    // Machines 1 and 2 send as their own player. For machine 0 the sender is the addressed trigger
    // itself, and no receiving machine is set below, which is what marks the request as local.
    pxMessage->SetFromGuid(iMachine == 1 ? PLAYER_A : iMachine == 2 ? PLAYER_B : uTo);
    if (iMachine > 0)
        pxMessage->SetReceivedFrom(iMachine);
    // Delivery is direct, so the server half has already handled the request when this helper
    // returns. The message stays the helper's own and is freed here.
    Kelto_Entity_System::DeliverToServerEntity(pxMessage);
    Kelto_Network::FreeMessage(pxMessage);
}

// The payload that names an operator or searcher: one GUID as a single 32-bit word.
std::vector<u8> Guid(u32 u) { return Bytes([&](Kelto_Chunk_Stream& x) { x << u; }); }

// The machine's own player as the client triggers see it.
class FakePlayer : public Talmor_Trigger_LocalPlayer
{
public:
    u32 GetPlayerGuid() const override { return m_uPlayer; }
    u32 GetActorGuid() const override { return m_uActor; }
    bool GetActorPosition(Kelto_Vector_3& rx) const override
    {
        // The position is written even when the result is false. An actor GUID of 999 means that
        // there is no actor, and callers learn that from the return value alone.
        rx = m_xPosition;
        return m_uActor != 999;
    }
    bool GetActorAimDirection(Kelto_Vector_3& rx) const override
    {
        rx = m_xAim;
        return m_uActor != 999;
    }
    bool IsActorProne() const override { return m_bProne; }
    bool IsActorIncapacitated() const override { return m_bIncapacitated; }
    // Leaves m_bWait untouched, so a test that has seen the actor told to crouch must clear that
    // flag itself to say that the movement is over.
    void ChangeActorStanceToCrouching() override
    {
        m_asCalls.push_back("crouch");
        m_bProne = false;
    }
    bool GetActorInteractionWait() const override { return m_bWait; }
    void SetActorInteractionWait(bool b) override { m_bWait = b; }
    // Compares with one control number; the default 999 keeps prompts off until a test picks a
    // control such as uCONTROL_INTERACT.
    bool IsPromptEnabled(u32 uControl) const override { return uControl == m_uEnabledPromptControl; }
    void AddPrompt(u32 uPrompt, u32 uKind, u32 uPage, u32 uText, u32 uOwner) override
    {
        // The logged text reads prompt, kind, page, text, owner, in that order. Expected strings
        // in the tests depend on this exact spacing and order.
        m_asCalls.push_back("prompt " + std::to_string(uPrompt) + " " + std::to_string(uKind) + " " +
                            std::to_string(uPage) + " " + std::to_string(uText) + " " + std::to_string(uOwner));
    }
    void RemovePrompt(u32 uPrompt, u32 uOwner) override
    {
        m_asCalls.push_back("remove " + std::to_string(uPrompt) + " " + std::to_string(uOwner));
    }
    bool IsCarryingPart() const override { return m_bCarrying; }
    void SetCarryingPart(bool b) override { m_bCarrying = b; }
    void ShowSearchProgressBar(bool bShow, bool) override { m_bBar = bShow; }
    void SetSearchProgress(f32 f) override { m_fProgress = f; }
    void AddToStat(u32 uStat, s32 i) override { m_asCalls.push_back("stat " + std::to_string(uStat) + " " + std::to_string(i)); }
    // Hands over the log and empties it in one go, so each check sees just the calls made since
    // the previous one.
    std::vector<std::string> TakeCalls()
    {
        std::vector<std::string> as;
        as.swap(m_asCalls);
        return as;
    }

    // The defaults describe player A standing inside the trigger, upright, able to act and
    // carrying nothing. A test changes only what it is about.
    u32 m_uPlayer = PLAYER_A;
    u32 m_uActor = ACTOR_A;
    Kelto_Vector_3 m_xPosition = INSIDE;
    Kelto_Vector_3 m_xAim{0.0f, 0.0f, 1.0f};
    bool m_bProne = false, m_bIncapacitated = false, m_bWait = false, m_bCarrying = false, m_bBar = false;
    u32 m_uEnabledPromptControl = 999;
    // Starts at -1, outside the 0 to 1 range of a real progress value, so a progress that was
    // never written can be told apart from one written as 0.
    f32 m_fProgress = -1.0f;
    std::vector<std::string> m_asCalls;
};

class TalmorInteractionTriggerTest : public TalmorTriggerFixture
{
protected:
    // The base fixture is set up first and the fake player is installed on top of it. TearDown
    // goes the other way round, so the installed pointer is gone before m_xPlayer is destroyed
    // with the fixture.
    void SetUp() override
    {
        TalmorTriggerFixture::SetUp();
        Talmor_Trigger_LocalPlayer::Install(&m_xPlayer);
    }
    void TearDown() override
    {
        Talmor_Trigger_LocalPlayer::Install(nullptr);
        TalmorTriggerFixture::TearDown();
    }
    // Creates the server half under the fixed GUID TRIGGER. A test that needs several in a row
    // deletes each one before making the next, since they would otherwise share that GUID.
    IT* MakeInteraction(const std::vector<u8>& aucChunk)
    {
        IT* pxTrigger = static_cast<IT*>(IT::Create(TRIGGER));
        Read(*pxTrigger, aucChunk);
        return pxTrigger;
    }
    SRT* MakeSearch(const std::vector<u8>& aucChunk)
    {
        SRT* pxTrigger = static_cast<SRT*>(SRT::Create(TRIGGER));
        Read(*pxTrigger, aucChunk);
        return pxTrigger;
    }
    // The client half as a machine builds it from the server's creation data.
    template <class TClient, class TServer> TClient* MakeClient(TServer& rxServer)
    {
        // Carries the server's creation data over to the client through a real create message, so
        // a field that one side writes and the other does not read shows up in the tests.
        Kelto_Chunk_Memory_Stream xData(64, true);
        rxServer.WriteClientCreateData(xData);
        Kelto_Message* pxCreate = Kelto_Network::AllocateMessage(KELTO_MSG_CLIENTCREATE, xData.GetPosition(),
                                                                 rxServer.GetClassification(), xData.GetBuffer());
        // The client half takes its identity from the sender of the message, so the server
        // entity's GUID has to be set before the client is created.
        pxCreate->SetFromGuid(rxServer.GetGuid());
        // The capture spans just the creation, so that a complaint about unread or missing data is
        // counted here and not mixed with reports a test provokes later.
        Kelto_TestAssertCapture xCapture;
        TClient* pxClient = static_cast<TClient*>(TClient::CreateFromCreateMessage(pxCreate));
        EXPECT_EQ(xCapture.Count(), 0u) << "the whole creation data is read";
        Kelto_Network::FreeMessage(pxCreate);
        pxClient->SetActiveValue(KELTO_ENTITY_STATE_ACTIVE);
        return pxClient;
    }
    void Players()
    {
        // Both players and the AI stand inside the trigger because the server refuses requests
        // from a machine whose actor is elsewhere. Tests about distance place their actors
        // themselves.
        MakePlayer(PLAYER_A, ACTOR_A, INSIDE);
        MakePlayer(PLAYER_B, ACTOR_B, INSIDE, 1);
        MakeActor(AI, INSIDE);
    }
    FakePlayer m_xPlayer;
};
} // namespace

// ---------------------------------------------------------------------------
// Server halves

TEST_F(TalmorInteractionTriggerTest, TwoOperatorsTriggerOnceTheSecondOnlyOverwritingTheOperator)
{
    IT* pxTrigger = MakeInteraction(InteractionChunk(2));
    ListeningClient* pxClients = new ListeningClient(TRIGGER);
    Players();
    RequestInteractiontrigger(KELTO_MSG_TRIGGER, TRIGGER, 1, Guid(ACTOR_A));
    // The trigger is already triggered when the second request arrives. It fires nothing more and
    // is not broadcast again, yet the recorded operator changes from ACTOR_A to ACTOR_B.
    RequestInteractiontrigger(KELTO_MSG_TRIGGER, TRIGGER, 2, Guid(ACTOR_B));
    EXPECT_EQ(TakeFired(), (std::vector<u16>{2}));
    EXPECT_EQ(pxTrigger->GetTriggeringEntity(), ACTOR_B);
    ASSERT_EQ(pxClients->m_axSeen.size(), 1u);
    EXPECT_EQ(pxClients->m_axSeen[0].usID, KELTO_MSG_TRIGGER);
    EXPECT_TRUE(pxClients->m_axSeen[0].bGuaranteed);
    EXPECT_TRUE(pxClients->m_axSeen[0].auWords.empty()) << "the server's trigger carries no payload";
    pxClients->m_axSeen.clear();

    // Machine 1 ends the interaction although the operator on record is machine 2's actor:
    // untriggering a plain interaction trigger is not tied to the operator. It also resets the
    // operator to 999, the value for nobody.
    RequestInteractiontrigger(KELTO_MSG_UNTRIGGER, TRIGGER, 1, {});
    EXPECT_EQ(TakeFired(), (std::vector<u16>{4}));
    EXPECT_EQ(pxTrigger->GetTriggeringEntity(), 999u);
    EXPECT_EQ(pxClients->TakeIDs(), (std::vector<u16>{KELTO_MSG_UNTRIGGER}));

    // Inactive: the request is taken and ignored.
    pxTrigger->SetActive(false);
    RequestInteractiontrigger(KELTO_MSG_TRIGGER, TRIGGER, 1, Guid(ACTOR_A));
    EXPECT_TRUE(TakeFired().empty());
}

TEST_F(TalmorInteractionTriggerTest, NamedOperatorMustBeTheSendingMachinesOwnPlayersActor)
{
    Players();
    struct Case
    {
        const char* szName;
        s32 iMachine;
        std::vector<u8> aucPayload;
        bool bTriggers;
        u32 uOperator;
        bool bReported;
    };
    // Three outcomes are told apart. A wrong name is refused and reported, a missing or short name
    // still triggers but leaves the operator at 999, and a request from this machine may name even
    // the AI. For example, machine 2 sending three bytes gives a fired 2 with operator 999.
    const Case axCases[] = {
        {"own player's actor", 1, Guid(ACTOR_A), true, ACTOR_A, false},
        {"another machine's actor", 1, Guid(ACTOR_B), false, 999, true},
        {"an AI actor", 2, Guid(AI), false, 999, true},
        {"a GUID that is no actor", 1, Guid(PLAYER_A), false, 999, true},
        {"this machine names anyone", 0, Guid(AI), true, AI, false},
        {"under four bytes counts as no payload", 2, {0x31, 0x16, 0}, true, 999, false},
        {"no payload", 2, {}, true, 999, false},
    };
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        Kelto_TestAssertCapture xCapture;
        IT* pxTrigger = MakeInteraction(InteractionChunk(2));
        RequestInteractiontrigger(KELTO_MSG_TRIGGER, TRIGGER, x.iMachine, x.aucPayload);
        EXPECT_EQ(TakeFired(), x.bTriggers ? std::vector<u16>{2} : std::vector<u16>{});
        EXPECT_EQ(pxTrigger->GetTriggeringEntity(), x.uOperator);
        EXPECT_EQ(xCapture.Has("which is not its own player's actor"), x.bReported);
        // The next case creates a trigger under the same GUID, so this one has to be gone first.
        delete pxTrigger;
    }

    // The search trigger's searcher is held to the same rule.
    Kelto_TestAssertCapture xCapture;
    // Unlike a plain trigger request, a begin that names nobody is not accepted, because a search
    // needs a searcher. The three requests show a foreign actor refused, two bytes ignored, and
    // the sender's own actor taken.
    SRT* pxSearch = MakeSearch(SearchChunk(1.0f, false, false));
    RequestInteractiontrigger(TALMOR_MSGID_SEARCH_TRIGGER_BEGIN_SEARCH, TRIGGER, 2, Guid(ACTOR_A));
    EXPECT_FALSE(pxSearch->IsSearching());
    EXPECT_TRUE(TakeFired().empty());
    RequestInteractiontrigger(TALMOR_MSGID_SEARCH_TRIGGER_BEGIN_SEARCH, TRIGGER, 2, {1, 2});
    EXPECT_FALSE(pxSearch->IsSearching()) << "a begin without a whole GUID is ignored";
    RequestInteractiontrigger(TALMOR_MSGID_SEARCH_TRIGGER_BEGIN_SEARCH, TRIGGER, 2, Guid(ACTOR_B));
    EXPECT_TRUE(pxSearch->IsSearching());
    EXPECT_EQ(pxSearch->GetTriggeringEntity(), ACTOR_B);
}

TEST_F(TalmorInteractionTriggerTest, ARequestIsTakenOnlyWhileTheOperatorsServerCopyIsAtTheTrigger)
{
    Talmor_ServerEntity_Actor* pxA = MakePlayer(PLAYER_A, ACTOR_A, INSIDE);
    // Player B stays outside through the whole table; the row without a named operator relies on
    // that, since player A's actor inside must not count for machine 2.
    Talmor_ServerEntity_Actor* pxB = MakePlayer(PLAYER_B, ACTOR_B, OUTSIDE, 1);
    struct Case
    {
        const char* szName;
        s32 iMachine;
        std::vector<u8> aucPayload;
        Kelto_Vector_3 xOperatorAt;
        bool bTriggers;
    };
    // Distance is judged on the server's copy of the actor, with some room beyond the radius:
    // RADIUS + 0.3 is still accepted, OUTSIDE is not. The last row names ACTOR_B, who is outside,
    // and is accepted because requests of this machine are not held to the check.
    const Case axCases[] = {
        {"its own actor inside", 1, Guid(ACTOR_A), INSIDE, true},
        {"its own actor just past the edge, within the room for lag", 1, Guid(ACTOR_A),
         Kelto_Vector_3(RADIUS + 0.3f, 0, 0), true},
        {"its own actor far from the trigger", 1, Guid(ACTOR_A), OUTSIDE, false},
        {"no operator named, its actor far away while another machine's stands inside", 2, {}, INSIDE, false},
        {"this machine, whoever it names", 0, Guid(ACTOR_B), INSIDE, true},
    };
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        // Only player A's actor moves between cases. The server reads the position when the
        // request arrives, so it has to be set before that.
        pxA->SetPosition(x.xOperatorAt);
        Kelto_TestAssertCapture xCapture;
        IT* pxTrigger = MakeInteraction(InteractionChunk(2));
        RequestInteractiontrigger(KELTO_MSG_TRIGGER, TRIGGER, x.iMachine, x.aucPayload);
        EXPECT_EQ(TakeFired(), x.bTriggers ? std::vector<u16>{2} : std::vector<u16>{});
        EXPECT_EQ(xCapture.Has("with no actor of its own there"), !x.bTriggers);
        delete pxTrigger;
    }

    // A search begins only for a searcher at the trigger.
    SRT* pxSearch = MakeSearch(SearchChunk(1.0f, false, false));
    Kelto_TestAssertCapture xCapture;
    RequestInteractiontrigger(TALMOR_MSGID_SEARCH_TRIGGER_BEGIN_SEARCH, TRIGGER, 2, Guid(ACTOR_B));
    EXPECT_FALSE(pxSearch->IsSearching());
    // Moving the actor is the sole difference between the refused begin above and the accepted one
    // below.
    pxB->SetPosition(INSIDE);
    RequestInteractiontrigger(TALMOR_MSGID_SEARCH_TRIGGER_BEGIN_SEARCH, TRIGGER, 2, Guid(ACTOR_B));
    EXPECT_TRUE(pxSearch->IsSearching());
}

TEST_F(TalmorInteractionTriggerTest, ClientsMayOnlySendTheRequestsOfTheirTriggers)
{
    IT* pxInteraction = MakeInteraction(InteractionChunk(2));
    // No chunk is read for the search trigger here: the answer depends on the message ID, so
    // neither configuration nor payload matters.
    SRT* pxSearch = static_cast<SRT*>(SRT::Create(TRIGGER + 1));
    for (u16 usID : std::vector<u16>{KELTO_MSG_TRIGGER, KELTO_MSG_UNTRIGGER, TALMOR_MSGID_SEARCH_TRIGGER_BEGIN_SEARCH,
                     TALMOR_MSGID_SEARCH_TRIGGER_CANCEL_SEARCH, KELTO_MSG_ACTIVATE, KELTO_MSG_DESTRUCT})
    {
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, 0, 0);
        const bool bTrigger = usID == KELTO_MSG_TRIGGER || usID == KELTO_MSG_UNTRIGGER;
        const bool bSearch = usID == TALMOR_MSGID_SEARCH_TRIGGER_BEGIN_SEARCH ||
                             usID == TALMOR_MSGID_SEARCH_TRIGGER_CANCEL_SEARCH;
        // The search trigger accepts what the interaction trigger accepts plus begin and cancel.
        // Activate and destruct are refused by both, so a client cannot switch off or remove a
        // server trigger with them.
        EXPECT_EQ(pxInteraction->TakesMessageFromClient(*pxMessage), bTrigger) << usID;
        EXPECT_EQ(pxSearch->TakesMessageFromClient(*pxMessage), bTrigger || bSearch) << usID;
        Kelto_Network::FreeMessage(pxMessage);
    }
}

TEST_F(TalmorInteractionTriggerTest, SearchIsTakenFromOneSearcherAtATime)
{
    SRT* pxTrigger = MakeSearch(SearchChunk(2.0f, true, false));
    ListeningClient* pxClients = new ListeningClient(TRIGGER);
    Players();
    // A trigger request without a search records its sender and does not fire.
    RequestInteractiontrigger(KELTO_MSG_TRIGGER, TRIGGER, 1, Guid(ACTOR_A));
    EXPECT_TRUE(TakeFired().empty());
    EXPECT_FALSE(pxTrigger->IsTriggered());

    RequestInteractiontrigger(TALMOR_MSGID_SEARCH_TRIGGER_BEGIN_SEARCH, TRIGGER, 1, Guid(ACTOR_A));
    // The second begin is dropped without an event or a broadcast: a single 10009 comes out and
    // ACTOR_A stays the searcher.
    RequestInteractiontrigger(TALMOR_MSGID_SEARCH_TRIGGER_BEGIN_SEARCH, TRIGGER, 2, Guid(ACTOR_B));
    EXPECT_EQ(TakeFired(), (std::vector<u16>{10009}));
    EXPECT_EQ(pxTrigger->GetTriggeringEntity(), ACTOR_A);
    ASSERT_EQ(pxClients->m_axSeen.size(), 1u);
    EXPECT_EQ(pxClients->m_axSeen[0].usID, TALMOR_MSGID_SEARCH_TRIGGER_BEGIN_SEARCH);
    // The broadcast of a begin carries the searcher's GUID, unlike the empty trigger broadcast.
    // Client halves need it to know whether the search is their own player's.
    EXPECT_EQ(pxClients->m_axSeen[0].auWords, (std::vector<u32>{ACTOR_A}));
    pxClients->m_axSeen.clear();

    RequestInteractiontrigger(TALMOR_MSGID_SEARCH_TRIGGER_CANCEL_SEARCH, TRIGGER, 1, {});
    EXPECT_EQ(TakeFired(), (std::vector<u16>{10010}));
    EXPECT_EQ(pxTrigger->GetTriggeringEntity(), 999u);
    EXPECT_EQ(pxClients->TakeIDs(), (std::vector<u16>{TALMOR_MSGID_SEARCH_TRIGGER_CANCEL_SEARCH}));
    RequestInteractiontrigger(TALMOR_MSGID_SEARCH_TRIGGER_CANCEL_SEARCH, TRIGGER, 1, {});
    EXPECT_TRUE(TakeFired().empty()) << "no search to cancel";

    // A completed search fires the trigger and ends the search; untriggering forgets the searcher.
    RequestInteractiontrigger(TALMOR_MSGID_SEARCH_TRIGGER_BEGIN_SEARCH, TRIGGER, 2, Guid(ACTOR_B));
    // The server measures the 2 s on its own clock, so the frame has to advance by the full
    // duration or the completion below would be refused as too early.
    Frame(2.0);
    RequestInteractiontrigger(KELTO_MSG_TRIGGER, TRIGGER, 2, Guid(ACTOR_B));
    // 10009 belongs to the begin above, as nothing was taken in between; the 2 is the completion.
    // The searcher stays on record after the search has ended, until the untrigger.
    EXPECT_EQ(TakeFired(), (std::vector<u16>{10009, 2}));
    EXPECT_FALSE(pxTrigger->IsSearching());
    EXPECT_EQ(pxTrigger->GetTriggeringEntity(), ACTOR_B);
    RequestInteractiontrigger(KELTO_MSG_UNTRIGGER, TRIGGER, 2, {});
    EXPECT_EQ(TakeFired(), (std::vector<u16>{4}));
    EXPECT_EQ(pxTrigger->GetTriggeringEntity(), 999u);
}

// The server times a search by its own clock, and a machine completes or cancels only the
// search of its own player's actor; what is refused leaves the search running.
TEST_F(TalmorInteractionTriggerTest, OnlyTheSearchersMachineEndsItsSearchAndOnlyOnceItHasRunItsTime)
{
    // szWhy is both the text expected in the report and the expected outcome: null means that the
    // request is taken and the search ends, anything else that it is refused and the search goes
    // on.
    const struct
    {
        const char* szName;
        u16 usID;
        s32 iMachine;
        f64 dAfter;  // seconds of the 2 s search run before the request
        std::vector<u16> auFired;
        // For the 2 s search a completion at 1.8 s is accepted and one at 1.0 s is not, so the
        // allowance for clock differences lies somewhere between 0.2 s and 1 s. Time does not help
        // the partner, who is refused even after 3 s.
        const char* szWhy;  // null: taken
    } axCases[] = {
        {"the searcher completes it once its time is run", KELTO_MSG_TRIGGER, 1, 2.0, {2}, nullptr},
        {"the searcher completes it within the slack", KELTO_MSG_TRIGGER, 1, 1.8, {2}, nullptr},
        {"the searcher completes it halfway through", KELTO_MSG_TRIGGER, 1, 1.0, {}, "a search not yet over"},
        {"the searcher completes it at once", KELTO_MSG_TRIGGER, 1, 0.0, {}, "a search not yet over"},
        {"the partner completes it", KELTO_MSG_TRIGGER, 2, 3.0, {}, "a search not its own"},
        {"the searcher cancels it", TALMOR_MSGID_SEARCH_TRIGGER_CANCEL_SEARCH, 1, 0.5, {10010}, nullptr},
        {"the partner cancels it", TALMOR_MSGID_SEARCH_TRIGGER_CANCEL_SEARCH, 2, 0.5, {}, "which is not its own"},
    };
    Players();
    for (const auto& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        SRT* pxTrigger = MakeSearch(SearchChunk(2.0f, false, false));
        RequestInteractiontrigger(TALMOR_MSGID_SEARCH_TRIGGER_BEGIN_SEARCH, TRIGGER, 1, Guid(ACTOR_A));
        // Takes the 10009 of the begin out of the record, so that the comparison below sees just
        // what the tested request caused.
        ASSERT_EQ(TakeFired(), (std::vector<u16>{10009}));
        Frame(x.dAfter);
        Kelto_TestAssertCapture xCapture;
        // A completion names the sender's own actor, even for the partner. That way the partner's
        // refusal comes from the search not being its own and not from the rule about naming
        // someone else's actor.
        RequestInteractiontrigger(x.usID, TRIGGER, x.iMachine,
                                  x.usID == KELTO_MSG_TRIGGER ? Guid(x.iMachine == 1 ? ACTOR_A : ACTOR_B) : std::vector<u8>{});
        EXPECT_EQ(TakeFired(), x.auFired);
        EXPECT_EQ(pxTrigger->IsSearching(), x.szWhy != nullptr);
        // A cancel that is taken ends the search without triggering, so the trigger counts as
        // triggered in the accepted completion cases alone.
        EXPECT_EQ(pxTrigger->IsTriggered(), x.usID == KELTO_MSG_TRIGGER && !x.szWhy);
        if (x.szWhy)
        {
            EXPECT_TRUE(xCapture.Has(x.szWhy)) << xCapture.Text();
        }
        delete pxTrigger;
    }
    // The level's own completion is the server's: taken at once.
    SRT* pxTrigger = MakeSearch(SearchChunk(2.0f, false, false));
    RequestInteractiontrigger(TALMOR_MSGID_SEARCH_TRIGGER_BEGIN_SEARCH, TRIGGER, 1, Guid(ACTOR_A));
    TakeFired();
    // No time has passed since the begin and nobody is named, yet the request is accepted:
    // requests from this machine skip both the timing and the ownership check.
    RequestInteractiontrigger(KELTO_MSG_TRIGGER, TRIGGER, 0, {});
    EXPECT_EQ(TakeFired(), (std::vector<u16>{2}));
    delete pxTrigger;
}

TEST_F(TalmorInteractionTriggerTest, ChunkVersionsAndTheOldPromptScheme)
{
    struct Case
    {
        const char* szName;
        u32 uVersion, uOldPrompt;
        u32 uPage, uText;
        bool bReported;
    };
    // Old prompt 65 clears the page as well as the text, while 64 keeps both. Version 3 is
    // reported, but its body is still read in the layout of version 2.
    const Case axCases[] = {
        {"version 0 has no prompt", 0, 0, 0, 0, false},
        {"version 1, old prompt 64 keeps the text", 1, 64, PROMPT_PAGE, PROMPT_TEXT, false},
        {"version 1, old prompt 65 clears the text", 1, 65, 0, 0, false},
        {"version 2", 2, 0, PROMPT_PAGE, PROMPT_TEXT, false},
        {"version 3 is read as 2", 3, 0, PROMPT_PAGE, PROMPT_TEXT, true},
    };
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        Kelto_TestAssertCapture xCapture;
        const std::vector<u8> auChunk = InteractionChunk(x.uVersion, true, 30.0f, x.uOldPrompt);
        IT* pxTrigger = static_cast<IT*>(IT::Create(TRIGGER));
        Kelto_Chunk_Memory_Stream xStream((u32)auChunk.size(), auChunk.data());
        pxTrigger->ReadFromChunkStream(xStream);
        // The read has to end exactly at the end of the chunk. Reading one optional field too many
        // or too few would shift whatever follows it in the stream.
        EXPECT_EQ(xStream.GetPosition(), auChunk.size());
        EXPECT_EQ(pxTrigger->GetPromptTextPage(), x.uPage);
        EXPECT_EQ(pxTrigger->GetPromptTextID(), x.uText);
        EXPECT_TRUE(pxTrigger->RequiresFacing());
        // The server half keeps the angle in degrees, as it stands in the chunk; the client half
        // holds radians.
        EXPECT_EQ(pxTrigger->GetFacingAngle(), 30.0f);
        EXPECT_EQ(xCapture.Has("Unexpected version for Talmor interaction trigger"), x.bReported);
        delete pxTrigger;
    }

    SRT* pxSearch = MakeSearch(SearchChunk(2.5f, true, true));
    Kelto_Chunk_Memory_Stream xOut(64, true);
    pxSearch->WriteToChunkStream(xOut);
    // The copy gets its own GUID because the original is still alive. The written bytes are read
    // into a fresh trigger, so a value can match only if it passed through the stream.
    SRT* pxRead = static_cast<SRT*>(SRT::Create(TRIGGER + 1));
    Kelto_Chunk_Memory_Stream xIn(xOut.GetPosition(), xOut.GetBuffer());
    pxRead->ReadFromChunkStream(xIn);
    EXPECT_EQ(xIn.GetPosition(), xOut.GetPosition());
    EXPECT_EQ(pxRead->GetSearchDuration(), 2.5f);
    EXPECT_TRUE(pxRead->GivesPart());
    EXPECT_TRUE(pxRead->NeedsPart());
    EXPECT_EQ(pxRead->GetPromptTextID(), PROMPT_TEXT);
}

TEST_F(TalmorInteractionTriggerTest, LevelLogicToGuid500ReachesTheOperator)
{
    // The hook is what gives GUID 500 its meaning here: a message sent to 500 by a trigger goes on
    // to the entity that operated that trigger.
    Talmor_Server::InstallEntityMessageHook();
    MakeInteraction(InteractionChunk(2));
    Players();
    // Static because the handler below captures nothing and can reach only objects with static
    // lifetime. It is cleared first, as its contents would survive a repeated run in the same
    // process.
    static std::vector<u16> ausAtOperator;
    ausAtOperator.clear();
    TestServerEntity* pxOperator = new TestServerEntity(KeltoEntityClass_TimeTrigger, 5834);
    pxOperator->m_pfnOnMessage = [](TestServerEntity*, Kelto_Message* pxMessage) {
        ausAtOperator.push_back(pxMessage->GetID());
    };
    auto FromTrigger = [](u16 usID, u32 uFrom) {
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, 0, 0);
        pxMessage->SetToGuid(500);
        pxMessage->SetFromGuid(uFrom);
        // True means the message was taken, even when it reached nobody; false means it was left
        // to normal delivery.
        const bool bTaken = Kelto_Entity_System::DeliverToServerEntity(pxMessage);
        Kelto_Network::FreeMessage(pxMessage);
        return bTaken;
    };
    EXPECT_TRUE(FromTrigger(30001, TRIGGER)) << "no operator yet: taken, delivered nowhere";
    // The operator here is a time trigger entity and not an actor. That is accepted because the
    // request comes from this machine, which may name anyone.
    RequestInteractiontrigger(KELTO_MSG_TRIGGER, TRIGGER, 0, Guid(5834));
    EXPECT_TRUE(FromTrigger(30002, TRIGGER));
    EXPECT_EQ(ausAtOperator, (std::vector<u16>{30002}));
    EXPECT_FALSE(FromTrigger(30003, RECORDER)) << "from anything else, normal delivery goes on";
    EXPECT_EQ(ausAtOperator, (std::vector<u16>{30002}));
}

// ---------------------------------------------------------------------------
// Client halves, on the machine of player A

TEST_F(TalmorInteractionTriggerTest, FacingIsJudgedOnTheHorizontalPlane)
{
    struct Case
    {
        f32 fAngle;
        Kelto_Vector_3 xAim;
        bool bCan;
    };
    // The aim is compared with the chunk's direction (0, 0, 1) after its vertical part is dropped.
    // So (0, 50, 1) counts as dead ahead even at 10 degrees, while (0, -1, 0) has no horizontal
    // part left and fails. (1, 0, -0.1) is about 96 degrees off and fails at 90. An angle of 0
    // refuses even a perfect aim.
    const Case axCases[] = {
        {90.0f, {0.0f, 0.0f, 1.0f}, true},
        {90.0f, {0.7f, 0.0f, 0.7f}, true},
        {90.0f, {1.0f, 0.0f, -0.1f}, false},
        {90.0f, {0.0f, 0.0f, -1.0f}, false},
        {0.0f, {0.0f, 0.0f, 1.0f}, false},
        {10.0f, {0.0f, 50.0f, 1.0f}, true},
        {10.0f, {0.0f, -1.0f, 0.0f}, false},
    };
    u32 u = 0;
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(::testing::Message() << x.fAngle << " " << x.xAim.x << "," << x.xAim.y << "," << x.xAim.z);
        // The triggers stay alive across the cases, so each one needs its own GUID. The offsets
        // run over the actors' numbers, which is fine because this test creates no players.
        IT* pxServer = static_cast<IT*>(IT::Create(TRIGGER + u));
        Read(*pxServer, InteractionChunk(2, true, x.fAngle));
        Talmor_ClientEntity_InteractionTrigger* pxClient = MakeClient<Talmor_ClientEntity_InteractionTrigger>(*pxServer);
        // Creation converts the angle to radians, for example 90 degrees to about 1.5708.
        EXPECT_FLOAT_EQ(pxClient->GetFacingAngle(), x.fAngle * 3.14159265f / 180.0f);
        m_xPlayer.m_xAim = x.xAim;
        EXPECT_EQ(pxClient->CanInteract(), x.bCan);
        ++u;
    }
}

TEST_F(TalmorInteractionTriggerTest, ClientOperatesTheTriggerAndShowsThePrompt)
{
    IT* pxServer = MakeInteraction(InteractionChunk(2));
    Players();
    Talmor_ClientEntity_InteractionTrigger* pxClient = MakeClient<Talmor_ClientEntity_InteractionTrigger>(*pxServer);
    EXPECT_TRUE(pxClient->CanInteract());
    EXPECT_TRUE(m_xPlayer.TakeCalls().empty()) << "the prompt for the interact control is disabled";
    m_xPlayer.m_uEnabledPromptControl = Talmor_Trigger_LocalPlayer::uCONTROL_INTERACT;
    // CanInteract does more than answer: when it succeeds and the control's prompt is enabled, it
    // also adds the prompt. With the control disabled, the same call above left the log empty.
    EXPECT_TRUE(pxClient->CanInteract());
    EXPECT_EQ(m_xPlayer.TakeCalls(), (std::vector<std::string>{"prompt 54 0 7 1369899108 999"}));

    m_xPlayer.m_xPosition = OUTSIDE;
    EXPECT_FALSE(pxClient->CanInteract());
    m_xPlayer.m_xPosition = INSIDE;

    pxClient->RequestInteraction();
    pxClient->Update();
    // The request goes to the server and its trigger broadcast comes back within the same update,
    // so both halves can be checked at once.
    EXPECT_EQ(TakeFired(), (std::vector<u16>{2}));
    EXPECT_EQ(pxServer->GetTriggeringEntity(), ACTOR_A);
    EXPECT_TRUE(pxClient->IsTriggered());
    EXPECT_FALSE(pxClient->CanInteract());
    // A trigger that has been operated takes its prompt down; the last number is the trigger's
    // GUID.
    EXPECT_EQ(m_xPlayer.TakeCalls().back(), "remove 54 5830");

    // Stepping out untriggers on both sides.
    m_xPlayer.m_xPosition = OUTSIDE;
    // Nobody asks for the untrigger: the update notices that the player has left the volume and
    // sends it.
    pxClient->Update();
    EXPECT_EQ(TakeFired(), (std::vector<u16>{4}));
    EXPECT_FALSE(pxClient->IsTriggered());
}

TEST_F(TalmorInteractionTriggerTest, AProneOperatorStandsUpToCrouchingFirst)
{
    IT* pxServer = MakeInteraction(InteractionChunk(2));
    Players();
    Talmor_ClientEntity_InteractionTrigger* pxClient = MakeClient<Talmor_ClientEntity_InteractionTrigger>(*pxServer);
    m_xPlayer.m_bProne = true;
    pxClient->RequestInteraction();
    pxClient->Update();
    // The prompt goes away as soon as the operator starts to get up, although nothing has been
    // sent to the server yet.
    EXPECT_EQ(m_xPlayer.TakeCalls(), (std::vector<std::string>{"crouch", "remove 54 5830"}));
    EXPECT_TRUE(pxClient->IsWaitingForActor());
    EXPECT_FALSE(pxClient->IsTriggered());
    EXPECT_TRUE(TakeFired().empty());
    pxClient->Update();
    EXPECT_TRUE(TakeFired().empty()) << "the actor is still getting up";
    // Plays the part of the actor having finished getting up. The client raised this flag through
    // SetActorInteractionWait and holds the request back until it drops.
    m_xPlayer.m_bWait = false;
    pxClient->Update();
    EXPECT_EQ(TakeFired(), (std::vector<u16>{2}));
    EXPECT_TRUE(pxClient->IsTriggered());
    EXPECT_EQ(pxServer->GetTriggeringEntity(), ACTOR_A);
}

TEST_F(TalmorInteractionTriggerTest, AMachineThatOnlyHearsTheTriggerNamesNoOperator)
{
    IT* pxServer = MakeInteraction(InteractionChunk(2));
    Players();
    Talmor_ClientEntity_InteractionTrigger* pxClient = MakeClient<Talmor_ClientEntity_InteractionTrigger>(*pxServer);
    // Player B operated it from machine 2; the server's trigger reaches this machine's client.
    RequestInteractiontrigger(KELTO_MSG_TRIGGER, TRIGGER, 2, Guid(ACTOR_B));
    EXPECT_EQ(TakeFired(), (std::vector<u16>{2}));
    EXPECT_TRUE(pxClient->IsTriggered());
    // The broadcast puts this machine's client into the triggered state, but the client must not
    // answer with a request of its own, which would replace ACTOR_B by ACTOR_A on the server.
    EXPECT_EQ(pxServer->GetTriggeringEntity(), ACTOR_B) << "not overwritten by this machine's actor";
    EXPECT_FALSE(pxClient->CanInteract());
}

// Without a local player nothing is sent; that is reported, except on a dedicated server, which has
// no player of its own.
TEST_F(TalmorInteractionTriggerTest, NoLocalPlayerIsReportedAndNothingSent)
{
    const struct
    {
        u32 uLocalPlayers;
        bool bReported;
    } axCases[] = {{0, false}, {1, true}};
    for (const auto& x : axCases)
    {
        SCOPED_TRACE(x.uLocalPlayers);
        // The number of local players is fixed when the server starts, so the session the fixture
        // opened is torn down and started anew for each case. Zero local players makes it a
        // dedicated server.
        Kelto_Entity_System::DestroyAllEntities();
        Kelto_Network::Shutdown();
        ASSERT_TRUE(StartServer(true, x.uLocalPlayers));
        EXPECT_EQ(Kelto_Network::IsDedicatedServer(), x.uLocalPlayers == 0);
        IT* pxServer = MakeInteraction(InteractionChunk(2));
        Talmor_ClientEntity_InteractionTrigger* pxClient = MakeClient<Talmor_ClientEntity_InteractionTrigger>(*pxServer);
        // Removing the fake makes the triggers use the default local player, which has no player
        // to offer in this test.
        Talmor_Trigger_LocalPlayer::Install(nullptr);
        Kelto_TestAssertCapture xCapture;
        EXPECT_FALSE(pxClient->CanInteract());
        pxClient->RequestInteraction();
        // Called directly, as no server trigger arrives here; this is the path that looks for the
        // local player and reports when it is missing.
        pxClient->OnTrigger();
        EXPECT_EQ(xCapture.Has("The interaction trigger '5830' has triggered but the local player instance cannot be found."),
                  x.bReported);
        EXPECT_FALSE(pxClient->IsTriggered());
        EXPECT_TRUE(TakeFired().empty());
    }
}

// Without an installed stand-in the triggers ask the game core for the machine's own player and
// the client actor it controls.
TEST_F(TalmorInteractionTriggerTest, TheDefaultLocalPlayerIsTheGameCoresPlayerAndItsClientActor)
{
    IT* pxServer = MakeInteraction(InteractionChunk(2));
    Players();
    Talmor_ClientEntity_InteractionTrigger* pxClient = MakeClient<Talmor_ClientEntity_InteractionTrigger>(*pxServer);
    Talmor_Trigger_LocalPlayer::Install(nullptr);
    Talmor_Trigger_LocalPlayer& rxDefault = Talmor_Trigger_LocalPlayer::Get();
    EXPECT_EQ(rxDefault.GetPlayerGuid(), KELTO_GUID_UNREGISTERED) << "no local player, as on the dedicated server";
    EXPECT_FALSE(pxClient->CanInteract());

    Talmor_Player xPlayer;
    xPlayer.SetActorGuid(ACTOR_A);
    Talmor_Game_Core::SetPlayer(&xPlayer);
    EXPECT_NE(rxDefault.GetPlayerGuid(), KELTO_GUID_UNREGISTERED);
    EXPECT_EQ(rxDefault.GetPlayerGuid(), xPlayer.GetGuid());
    // The player already names ACTOR_A, but the default returns an actor only once the client
    // entity with that GUID exists.
    EXPECT_EQ(rxDefault.GetActorGuid(), KELTO_GUID_UNREGISTERED) << "its client actor is not here yet";
    EXPECT_FALSE(pxClient->CanInteract());

    // Sets the GUID the next created entity will take, so it has to stand directly before the
    // actor is constructed.
    Kelto_Entity_System::SetPendingCreationGuid(ACTOR_A);
    Talmor_ClientEntity_Actor* pxActor = new Talmor_ClientEntity_Actor(Talmor_ClientEntity_Actor::CLASS_ID);
    pxActor->SetTransform(OUTSIDE, Kelto_Maths::IdentityMatrix3x3);
    EXPECT_EQ(rxDefault.GetActorGuid(), ACTOR_A);
    EXPECT_FALSE(pxClient->CanInteract()) << "standing outside";
    pxActor->SetTransform(INSIDE, Kelto_Maths::IdentityMatrix3x3);
    EXPECT_TRUE(pxClient->CanInteract());
    EXPECT_FALSE(rxDefault.IsActorProne());
    EXPECT_FALSE(rxDefault.GetActorInteractionWait());
    rxDefault.SetActorInteractionWait(true);
    // The wait flag is no separate state: it is kept in the actor as being crouched for
    // interaction.
    EXPECT_TRUE(pxActor->IsCrouchedForInteraction());
    rxDefault.SetActorInteractionWait(false);

    pxClient->RequestInteraction();
    pxClient->Update();
    EXPECT_EQ(TakeFired(), (std::vector<u16>{2}));
    EXPECT_EQ(pxServer->GetTriggeringEntity(), ACTOR_A);

    // The game core holds a pointer to the local xPlayer, so it is reset before that object goes
    // out of scope. The actor is shut down before it is deleted.
    Talmor_Game_Core::SetPlayer(nullptr);
    pxActor->PreDestructionShutdown();
    delete pxActor;
}

// ---------------------------------------------------------------------------
// Search, on the machine of player A

namespace
{
class TalmorSearchClientTest : public TalmorInteractionTriggerTest
{
protected:
    // Creates the server half first, because the client is built from its creation data, and keeps
    // it in m_pxServer so that a test can compare both halves.
    Talmor_ClientEntity_SearchTrigger* Make(f32 fDuration, bool bGives, bool bNeeds)
    {
        m_pxServer = MakeSearch(SearchChunk(fDuration, bGives, bNeeds));
        Players();
        return MakeClient<Talmor_ClientEntity_SearchTrigger>(*m_pxServer);
    }
    // One frame of the input handler and the entity update.
    bool Hold(Talmor_ClientEntity_SearchTrigger& rxClient, bool bHeld, f64 dSeconds = 0.125)
    {
        Frame(dSeconds);
        // UpdateSearch returns whether the trigger claims the control for this player. That can be
        // true with the button up, as when the trigger is just offered, so it does not mean that a
        // search is running.
        const bool bClaimed = rxClient.UpdateSearch(bHeld);
        rxClient.Update();
        return bClaimed;
    }
    SRT* m_pxServer = nullptr;
};
} // namespace

TEST_F(TalmorSearchClientTest, DurationZeroCompletesInTheFirstFrame)
{
    Talmor_ClientEntity_SearchTrigger* pxClient = Make(0.0f, false, false);
    m_xPlayer.m_bCarrying = true;
    EXPECT_TRUE(Hold(*pxClient, true));
    // Begin and completion both reach the server in one frame. The server's timing check lets this
    // pass because a search of 0 s has run its time at once.
    EXPECT_EQ(TakeFired(), (std::vector<u16>{10009, 2}));
    EXPECT_EQ(m_pxServer->GetTriggeringEntity(), ACTOR_A);
    EXPECT_FALSE(pxClient->IsSearching());
    EXPECT_FALSE(m_xPlayer.m_bCarrying) << "a plain search takes a carried part away";
    EXPECT_FALSE(m_xPlayer.m_bBar);
}

TEST_F(TalmorSearchClientTest, ReleasingOneFrameEarlyCancels)
{
    Talmor_ClientEntity_SearchTrigger* pxClient = Make(1.0f, true, false);
    for (int i = 0; i < 7; ++i)
        EXPECT_TRUE(Hold(*pxClient, true));
    EXPECT_EQ(TakeFired(), (std::vector<u16>{10009}));
    EXPECT_TRUE(m_xPlayer.m_bBar);
    // The shown progress is one frame behind the counted time: after seven held frames the bar
    // stands at 0.75 while the search time is already 0.875 of 1 s.
    EXPECT_FLOAT_EQ(m_xPlayer.m_fProgress, 0.75f);
    EXPECT_FLOAT_EQ(pxClient->GetSearchTime(), 0.875f);
    // Letting go cancels on both halves and sets the time back to zero, so a new attempt starts
    // from the beginning. The frame still claims the control.
    EXPECT_TRUE(Hold(*pxClient, false));
    EXPECT_EQ(TakeFired(), (std::vector<u16>{10010}));
    EXPECT_FALSE(pxClient->IsSearching());
    EXPECT_EQ(pxClient->GetSearchTime(), 0.0f);
    EXPECT_FALSE(m_pxServer->IsSearching());
    EXPECT_FALSE(m_xPlayer.m_bBar);

    // Held long enough, it completes and hands the part over.
    for (int i = 0; i < 9; ++i)
        Hold(*pxClient, true);
    // Nine frames cover 1.125 s, enough for the 1 s search. Holding on does not start another
    // search within them, or a second 10009 would appear.
    EXPECT_EQ(TakeFired(), (std::vector<u16>{10009, 2}));
    EXPECT_TRUE(m_xPlayer.m_bCarrying);
}

TEST_F(TalmorSearchClientTest, ASecondSearcherGetsFalseAndNoPrompt)
{
    Talmor_ClientEntity_SearchTrigger* pxClient = Make(1.0f, false, false);
    m_xPlayer.m_uEnabledPromptControl = Talmor_Trigger_LocalPlayer::uCONTROL_SEARCH;
    EXPECT_TRUE(Hold(*pxClient, false));
    EXPECT_EQ(m_xPlayer.TakeCalls(), (std::vector<std::string>{"prompt 54 0 7 1369899108 999"}));
    // Player B's search reaches the server first; its broadcast reaches this machine.
    RequestInteractiontrigger(TALMOR_MSGID_SEARCH_TRIGGER_BEGIN_SEARCH, TRIGGER, 2, Guid(ACTOR_B));
    // The client learns the searcher from the broadcast, and from then on refuses its own player
    // whether or not the button is held.
    EXPECT_EQ(pxClient->GetSearchingEntity(), ACTOR_B);
    EXPECT_FALSE(Hold(*pxClient, true));
    EXPECT_FALSE(Hold(*pxClient, false));
    EXPECT_TRUE(m_xPlayer.TakeCalls().empty());
    EXPECT_EQ(m_pxServer->GetTriggeringEntity(), ACTOR_B);
}

TEST_F(TalmorSearchClientTest, NeedsPartRefusesAPlayerWithoutOne)
{
    Talmor_ClientEntity_SearchTrigger* pxClient = Make(0.5f, false, true);
    m_xPlayer.m_uEnabledPromptControl = Talmor_Trigger_LocalPlayer::uCONTROL_SEARCH;
    // The missing part is checked before anything is sent: the control is not claimed, no prompt
    // appears and the server hears nothing.
    EXPECT_FALSE(Hold(*pxClient, true));
    EXPECT_FALSE(Hold(*pxClient, false));
    EXPECT_TRUE(m_xPlayer.TakeCalls().empty());
    EXPECT_TRUE(TakeFired().empty());

    // With the part, in the game type that counts deliveries.
    Talmor_Settings::SetGameType(2);
    m_xPlayer.m_bCarrying = true;
    for (int i = 0; i < 6; ++i)
        Hold(*pxClient, true);
    // Six frames give 0.75 s, past the 0.5 s the search takes. Completing it uses up the part the
    // player carried.
    EXPECT_EQ(TakeFired(), (std::vector<u16>{10009, 2}));
    EXPECT_FALSE(m_xPlayer.m_bCarrying);
    const std::vector<std::string> asCalls = m_xPlayer.TakeCalls();
    // Searched for rather than compared as a whole, because the enabled control lets prompt calls
    // into the log too.
    EXPECT_NE(std::find(asCalls.begin(), asCalls.end(), "stat 43 1"), asCalls.end());
    // The game type is global, so it is reset here to keep it out of the tests that follow.
    Talmor_Settings::ResetState();
}

TEST_F(TalmorSearchClientTest, IncapacitationCancelsInTheSameFrame)
{
    Talmor_ClientEntity_SearchTrigger* pxClient = Make(1.0f, false, false);
    Hold(*pxClient, true);
    EXPECT_TRUE(pxClient->IsSearching());
    m_xPlayer.m_bIncapacitated = true;
    Hold(*pxClient, true);
    EXPECT_FALSE(pxClient->IsSearching());
    // The cancel comes although the button is still held: being incapacitated overrides the input,
    // and the server is told in the same frame.
    EXPECT_EQ(TakeFired(), (std::vector<u16>{10009, 10010}));
    Hold(*pxClient, true);
    EXPECT_FALSE(pxClient->IsSearching()) << "an incapacitated player cannot begin again";
}

TEST_F(TalmorSearchClientTest, AProneSearcherGetsUpBeforeTheSearchBegins)
{
    Talmor_ClientEntity_SearchTrigger* pxClient = Make(1.0f, false, false);
    m_xPlayer.m_bProne = true;
    Hold(*pxClient, true);
    // Nothing is sent while the actor gets up, so other players see no search yet. Later frames
    // with the button held wait until the flag below is cleared.
    EXPECT_EQ(m_xPlayer.TakeCalls(), (std::vector<std::string>{"crouch"}));
    EXPECT_FALSE(pxClient->IsSearching());
    Hold(*pxClient, true);
    EXPECT_FALSE(pxClient->IsSearching()) << "still getting up";
    m_xPlayer.m_bWait = false;
    Hold(*pxClient, true);
    EXPECT_TRUE(pxClient->IsSearching());
    EXPECT_EQ(TakeFired(), (std::vector<u16>{10009}));
}

// The default local player reaches the HUD only through the HUD's console variables: before the
// HUD has registered them it carries no part and its writes go nowhere; afterwards the search
// trigger's writes land in them.
TEST_F(TalmorInteractionTriggerTest, TheHudVariablesAreWrittenOnlyOnceTheHudHasRegisteredThem)
{
    // The console is started by this test and shut down at its end, since it is given the
    // addresses of local variables that must not be used after the test returns.
    Kelto_CommandConsole::Initialise();
    Talmor_Trigger_LocalPlayer xDefault;
    xDefault.SetCarryingPart(true);
    xDefault.ShowSearchProgressBar(true, true);
    xDefault.SetSearchProgress(0.5f);
    // The write above had no variable to land in and is not remembered, so the player still
    // carries nothing.
    EXPECT_FALSE(xDefault.IsCarryingPart());

    bool bCarrying = false;
    bool bBar = false;
    float fProgress = 0.0f;
    ASSERT_NE(Kelto_CommandConsole::AddVar_Bool(u"TLM.HUD.CarryingPart", &bCarrying), nullptr);
    ASSERT_NE(Kelto_CommandConsole::AddVar_Bool(u"TLM.HUD.DisplaySearchProgressBar", &bBar), nullptr);
    ASSERT_NE(Kelto_CommandConsole::AddVar_Float(u"TLM.HUD.SearchProgress", &fProgress, 0.0f, 1.0f), nullptr);
    // The writes are repeated because the earlier ones were lost; registering a variable does not
    // bring them back.
    xDefault.SetCarryingPart(true);
    xDefault.ShowSearchProgressBar(true, false);
    xDefault.SetSearchProgress(0.25f);
    EXPECT_TRUE(bCarrying);
    EXPECT_TRUE(xDefault.IsCarryingPart());
    EXPECT_TRUE(bBar);
    EXPECT_FLOAT_EQ(fProgress, 0.25f);
    xDefault.SetCarryingPart(false);
    EXPECT_FALSE(xDefault.IsCarryingPart());
    Kelto_CommandConsole::Shutdown();
}
