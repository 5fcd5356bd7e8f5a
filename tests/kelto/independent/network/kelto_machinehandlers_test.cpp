/*
 * Checks how the server answers property requests and how network messages with too little data
 * are treated. The property tests read, write and enumerate through Kelto_Server, with one player
 * and a known game time and scale set up beforehand. The message tests send data of chosen
 * lengths, then look at the captured assertion text, at the connection state and at the number of
 * allocated messages. Properties, hook and connection are reached through static functions, so
 * each test relies on its fixture for a known start.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelto/independent/core/kelto_anytype.h"
#include "kelto/independent/network/kelto_client.h"
#include "kelto/independent/network/kelto_server.h"
#include "tests/kelto/independent/network/kelto_network_test_support.h"

using namespace kelto_network_test;

namespace
{
class ServerProperties : public NetworkFixture
{
protected:
    void SetUp() override
    {
        NetworkFixture::SetUp();
        ASSERT_TRUE(StartServer(false, 1));
        // 12.5 and 0.5 are exact in binary, so the tests can compare them with plain equality.
        Kelto_Timers::UpdateSyncedTime(12.5f, 0.0f, true);
        Kelto_Timers::SetGameTimeScale(0.5f);
    }
    void TearDown() override
    {
        // Scale and hook are set through static functions and are not tied to the fixture's
        // lifetime, so they are put back here for the next test.
        Kelto_Timers::SetGameTimeScale(1.0f);
        Kelto_Server::SetGetPropertyHook(nullptr);
        NetworkFixture::TearDown();
    }
};

TEST_F(ServerProperties, ServerTimesPlayersAndOtherGuids)
{
    // Takes the GUID of the first player, so the rows for 3 and for 1000 must both lead to this
    // object. 1001 stays without one and must fail.
    new TestServerEntity(KeltoEntityClass_TimeTrigger, 1000);
    const Kelto_Any_Type xNoContext;
    struct Case
    {
        // 0 addresses the server itself.
        u32 uGuid;
        u32 uPropertyID;
        bool bRead;
        f32 fFloat;  // when the value is a float
        u32 uGuidValue;  // when the value is a GUID
    } axCases[] = {
        {0, Kelto_Server::PROPERTY_GAME_TIME, true, 12.5f, 0},
        {0, Kelto_Server::PROPERTY_TIME_SCALE, true, 0.5f, 0},
        {0, Kelto_Entity::PROPERTY_GUID, false, 0.0f, 0},
        // GUID 3 stands for the first player.
        {3, Kelto_Entity::PROPERTY_GUID, true, 0.0f, 1000},
        {1000, Kelto_Entity::PROPERTY_GUID, true, 0.0f, 1000},
        {1001, Kelto_Entity::PROPERTY_GUID, false, 0.0f, 0},
        {5, Kelto_Server::PROPERTY_GAME_TIME, false, 0.0f, 0},
    };
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(std::to_string(x.uGuid) + " " + std::to_string(x.uPropertyID));
        // A new value for each case, so nothing left by an earlier read can satisfy a later check.
        Kelto_Any_Type xValue;
        ASSERT_EQ(Kelto_Server::GetProperty(x.uGuid, x.uPropertyID, xValue, xNoContext), x.bRead);
        if (!x.bRead)
            continue;
        // -1 is none of the expected floats. GetValue succeeds only for the matching type, and its
        // result decides which expected column applies.
        f32 f = -1.0f;
        Kelto_Any_Guid xGuid;
        if (xValue.GetValue(f))
            EXPECT_EQ(f, x.fFloat);
        else
        {
            ASSERT_TRUE(xValue.GetValue(xGuid));
            EXPECT_EQ(xGuid.m_uGuid, x.uGuidValue);
        }
    }
    // The server's own properties are read-only; a player's object decides its own.
    EXPECT_FALSE(Kelto_Server::SetProperty(0, Kelto_Server::PROPERTY_TIME_SCALE, Kelto_Any_Type(1.0f), xNoContext));
    // Written through GUID 3 and checked on entity 1000, which shows that writing resolves the
    // player in the same way as reading.
    EXPECT_TRUE(Kelto_Server::SetProperty(3, Kelto_Entity::PROPERTY_IS_ACTIVE, Kelto_Any_Type(false), xNoContext));
    EXPECT_FALSE(Kelto_Entity_System::FindServerEntity(1000, true)->IsActive());
}

// Claims every property of every GUID with the value 77, so an answer of 77 can only have come
// from the hook.
class AnswerEverything : public Kelto_Server_GetPropertyHook
{
public:
    // Copies m_bEmpty as well, so the flag has to be set before the hook is installed.
    Kelto_Server_GetPropertyHook* Clone() const override { return new AnswerEverything(*this); }
    bool IsEmpty() const override { return m_bEmpty; }
    bool Call(u32, u32, Kelto_Any_Type& rxValue, const Kelto_Any_Type&) override
    {
        rxValue = Kelto_Any_Type((s32)77);
        return true;
    }
    bool m_bEmpty = false;
};

TEST_F(ServerProperties, TheGamesGetHookIsAskedFirstAndAnEmptyOneIsNotKept)
{
    AnswerEverything xEmpty;
    xEmpty.m_bEmpty = true;
    Kelto_Server::SetGetPropertyHook(&xEmpty);
    Kelto_Any_Type xValue;
    // Property 1 of GUID 5 has no answer without a hook. That is why the same request can prove
    // below that the installed hook was asked.
    EXPECT_FALSE(Kelto_Server::GetProperty(5, 1, xValue, Kelto_Any_Type()));

    {
        // The block ends the local hook's life before the property is read.
        AnswerEverything xHook;
        Kelto_Server::SetGetPropertyHook(&xHook);
    }
    // Held by copy: the installed hook outlives the caller's.
    s32 i = 0;
    ASSERT_TRUE(Kelto_Server::GetProperty(5, 1, xValue, Kelto_Any_Type()));
    ASSERT_TRUE(xValue.GetValue(i));
    EXPECT_EQ(i, 77);
}

// Turns each property into one text of name, ID, kind and access, so a single comparison covers
// the values and their order. The time scale reads "Time Scale 3872867502 3 1".
class CollectNames : public Kelto_PropertySink
{
public:
    void AddProperty(u32 uPropertyID, const Kelto_Any_Type&, u32 uKind, u32 uAccess, const char* szName,
                     const char*) override
    {
        m_asSeen.push_back(std::string(szName) + " " + std::to_string(uPropertyID) + " " + std::to_string(uKind) + " " +
                           std::to_string(uAccess));
    }
    std::vector<std::string> m_asSeen;
};

TEST_F(ServerProperties, EnumerationNamesTheServersTwoPropertiesForGuid0Only)
{
    CollectNames xSink;
    Kelto_Server::EnumerateProperties(1000, xSink);
    EXPECT_TRUE(xSink.m_asSeen.empty());
    Kelto_Server::EnumerateProperties(0, xSink);
    EXPECT_EQ(xSink.m_asSeen, (std::vector<std::string>{"Time Scale " + std::to_string(0xE6D744AEu) + " 3 1",
                                                         "Game Time " + std::to_string(0x3AD9F98Eu) + " 3 1"}));
}

// ---------------------------------------------------------------------------
// Data the handlers read is checked first

struct ShortCase
{
    u16 usID;
    u32 uTo;
    // The fewest bytes the handler accepts; the test sends one fewer.
    u32 uNeeded;
};

TEST_F(NetworkFixture, MessagesTooShortForTheirHandlersAreReportedAndDropped)
{
    ASSERT_TRUE(StartServer(false, 1));
    // Connected beforehand, so a disconnect message that slipped through would be noticed at the
    // end.
    Kelto_Network::SetConnected(true);
    const ShortCase axCases[] = {
        {KELTO_MSG_SET_FSFX_NEW, 1, 12},           {KELTO_MSG_SOUND_MIXER_PRESET_QUEUE, 1, 8},
        {KELTO_MSG_SOUND_MIXER_PRESET_UNQUEUE, 1, 8}, {KELTO_MSG_VALIDCLIENTGUID, 1, 4},
        {KELTO_MSG_PLAYERDISCONNECTED, 1, 8},      {KELTO_MSG_TRIGGER_ACTION, 0, 4},
        {KELTO_MSG_APPLY_RADIAL_FORCE, 0, 8},      {KELTO_MSG_APPLY_RADIAL_FORCE_EXTENDED, 0, 24},
    };
    for (const ShortCase& x : axCases)
    {
        SCOPED_TRACE(Kelto_Network::GetMsgIDName(x.usID));
        Kelto_TestAssertCapture xCapture;
        // The words differ from the present state: 2000 is not the initial client GUID of 1000,
        // and 9 sits where a disconnect message carries its reason.
        SendWords(x.usID, x.uTo, 1001, {2000, 9}, x.uNeeded - 1);
        EXPECT_TRUE(xCapture.Has(std::string(Kelto_Network::GetMsgIDName(x.usID)) + " from 1001 carries " +
                                 std::to_string(x.uNeeded - 1) + " bytes of data, " + std::to_string(x.uNeeded) +
                                 " needed; dropped."))
            << xCapture.Text();
        // A dropped message must be released too, or each short one would use up an allocation.
        EXPECT_EQ(Kelto_Network::GetNumMessagesAllocated(), 0u);
    }
    // Nothing took effect: the GUID, the connection and the reason are as they were.
    EXPECT_EQ(Kelto_Network::GetInitialClientGuid(), 1000u);
    EXPECT_TRUE(Kelto_Network::IsConnected());
    EXPECT_EQ(Kelto_Network::GetLastDisconnectReason(), (u32)KELTO_NDR_NOTDISCONNECTED);
    EXPECT_TRUE(ServerHandlerSeen().empty());
}

// A peer can send them at will: per message ID the first four are written, then every power
// of two with the count left out since.
TEST_F(NetworkFixture, ShortMessageReportsAreLimitedPerMessageID)
{
    ASSERT_TRUE(StartServer(false, 1));
    u32 uReports = 0;
    for (int i = 0; i < 20; ++i)
    {
        // A new capture in each round counts the report of this one message only.
        Kelto_TestAssertCapture xCapture;
        SendWords(KELTO_MSG_APPLY_RADIAL_FORCE_EXTENDED, KELTO_GUID_SERVER, 1001, {}, 3);
        uReports += (u32)xCapture.Count("needed; dropped.");
        // i counts from 0, so this is the 16th message. The last report was at the 8th, which
        // leaves the 9th to the 15th, seven messages, unshown.
        if (i == 15)
        {
            EXPECT_TRUE(xCapture.Has("needed; dropped. (7 more not shown)"));
        }
    }
    EXPECT_EQ(uReports, 6u) << "the 1st to 4th, 8th and 16th";
    Kelto_TestAssertCapture xCapture;
    // Another ID has a count of its own, so its first short message is reported although the other
    // ID has already reached 20.
    SendWords(KELTO_MSG_TRIGGER_ACTION, KELTO_GUID_SERVER, 1001, {}, 2);
    EXPECT_EQ(xCapture.Count("needed; dropped."), 1u);
}

TEST_F(NetworkFixture, DisconnectMessageTakesItsReasonWhenItHasOne)
{
    StartClient(1001);
    Kelto_Network::SetConnected(true);
    // No data at all is accepted here, unlike the 7 bytes above: the connection ends and the
    // stored reason stays as it was.
    Send(KELTO_MSG_PLAYERDISCONNECTED, KELTO_GUID_CLIENT, 0);
    EXPECT_FALSE(Kelto_Network::IsConnected());
    EXPECT_EQ(Kelto_Network::GetLastDisconnectReason(), (u32)KELTO_NDR_NOTDISCONNECTED);

    // The first message ended the connection, so without this the next check would pass by itself.
    Kelto_Network::SetConnected(true);
    // Two words make the full 8 bytes: a GUID, then the reason.
    SendWords(KELTO_MSG_PLAYERDISCONNECTED, KELTO_GUID_CLIENT, 0, {1001, KELTO_NDR_SERVERFULL}, 8);
    EXPECT_FALSE(Kelto_Network::IsConnected());
    EXPECT_EQ(Kelto_Network::GetLastDisconnectReason(), (u32)KELTO_NDR_SERVERFULL);
}

TEST_F(NetworkFixture, TriggerActionWithoutDataDoesNothing)
{
    ASSERT_TRUE(StartServer(false, 1));
    Kelto_TestAssertCapture xCapture;
    // An empty message is let through without a report, whereas one of 2 bytes is reported as too
    // short. Neither reaches the game's handler.
    Send(KELTO_MSG_TRIGGER_ACTION, KELTO_GUID_SERVER, 1000);
    EXPECT_EQ(xCapture.Count(), 0u) << xCapture.Text();
    EXPECT_TRUE(ServerHandlerSeen().empty());
}

TEST_F(NetworkFixture, UnlistedMessageWithoutAGameClientHandlerIsReported)
{
    ASSERT_TRUE(StartServer(false, 1, 1, false));
    Kelto_TestAssertCapture xCapture;
    Send(KELTO_MSG_TRIGGER, KELTO_GUID_CLIENT, 0);
    EXPECT_TRUE(xCapture.Has("Unhandled message"));
    // A message that nobody handles must be released as well.
    EXPECT_EQ(Kelto_Network::GetNumMessagesAllocated(), 0u);
}
} // namespace
