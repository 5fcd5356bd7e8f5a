/*
 * Drives the entity class registry from registration through to the entities and network traffic
 * that come out of it. Classes are registered with small creator functions, some returning null
 * and some left out, so that a working creator, a failing one and none at all can be told apart.
 * Entities are then asked for by class, from a chunk or from a message, and the outcome is read
 * back through the entity system, captured asserts and the events the fixture recorded. The
 * registry is static, shared state: each test fills it with RegisterAll before adding its own
 * classes, and the fixture shuts it down afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/entity/kelto_entityclass_registry.h"
#include "tests/kelto/independent/network/kelto_network_test_support.h"

using namespace kelto_network_test;

namespace
{
typedef std::vector<std::string> Strings;

// Builds a TimeTrigger entity whatever class it is registered under. The first test registers it
// for class 5 and looks only at the registration, so the mismatch has no effect there.
Kelto_Entity_Server* CreateServer(u32 uGuid) { return new TestServerEntity(KeltoEntityClass_TimeTrigger, uGuid); }
Kelto_Entity_Server* CreateOtherServer(u32 uGuid) { return new TestServerEntity(KeltoEntityClass_ClockTrigger, uGuid); }
// Stands for a creator that is set but fails, which the registry has to treat differently from a
// null function pointer.
Kelto_Entity_Client* CreateNothing(Kelto_Message*) { return nullptr; }
// The class comes from the message, but the entity is built without a real GUID.
// ClientCreationFromMessages still expects to find it under the sender's GUID, which it sets as
// the pending creation GUID before the call.
Kelto_Entity_Client* CreateFromMessage(Kelto_Message* pxMessage)
{
    return new TestClientEntity(pxMessage->GetEntityClassification(), KELTO_GUID_UNREGISTERED);
}
Kelto_Entity_Client* CreateFromChunk(u32 uGuid, Kelto_Chunk_Stream&)
{
    return new TestClientEntity(KeltoEntityClass_Tannoy_UNUSED, uGuid);
}

class RegistryTest : public NetworkFixture
{
protected:
    // The first registration of a class wins, so one left over from an earlier test would block
    // the next test's own: 0x8012, for example, is registered in two tests with different
    // creators. The registry goes last, after the network fixture has been taken down.
    void TearDown() override
    {
        NetworkFixture::TearDown();
        Kelto_EntityClass_Registry::Shutdown();
    }
};

TEST_F(RegistryTest, ArraysGrowForGameClassesAndTheFirstRegistrationWins)
{
    Kelto_EntityClass_Registry::RegisterAll();
    // Engine classes carry their full class names, on both sides.
    for (u16 usClass : {u16(KeltoEntityClass_FMVController), u16(KeltoEntityClass_FMVSpeaker)})
    {
        const std::string sName = usClass == KeltoEntityClass_FMVController ? "KeltoEntityClass_FMVController"
                                                                             : "KeltoEntityClass_FMVSpeaker";
        ASSERT_NE(Kelto_EntityClass_Registry::GetServerClass(usClass), nullptr);
        ASSERT_NE(Kelto_EntityClass_Registry::GetClientClass(usClass), nullptr);
        EXPECT_EQ(Kelto_EntityClass_Registry::GetServerClass(usClass)->m_szName, sName);
        EXPECT_EQ(Kelto_EntityClass_Registry::GetClientClass(usClass)->m_szName, sName);
    }
    // The engine's 98 slots, and as many more as the game's own classes need.
    const u32 uStart = Kelto_EntityClass_Registry::GetArraySize();
    EXPECT_GE(uStart, 98u);
    // Registered before the arrays grow, so that its name can be read back from the enlarged array
    // further down.
    EXPECT_TRUE(Kelto_EntityClass_Registry::RegisterServerClass(5, "five", &CreateServer, nullptr));
    // A game class 5 slots past the arrays: both grow to 10 beyond it and keep what they held.
    const u16 usGame = (u16)(0x7F9Eu + uStart + 5);
    EXPECT_TRUE(Kelto_EntityClass_Registry::RegisterClientClass(usGame, "game five", nullptr, &CreateNothing, nullptr));
    EXPECT_EQ(Kelto_EntityClass_Registry::GetIndex(usGame), uStart + 5);
    EXPECT_EQ(Kelto_EntityClass_Registry::GetArraySize(), uStart + 15);
    ASSERT_NE(Kelto_EntityClass_Registry::GetServerClass(5), nullptr);
    EXPECT_STREQ(Kelto_EntityClass_Registry::GetServerClass(5)->m_szName, "five");
    EXPECT_NE(Kelto_EntityClass_Registry::GetClientClass(usGame), nullptr);
    // Beyond the arrays: nothing, not an out-of-range read.
    EXPECT_EQ(Kelto_EntityClass_Registry::GetServerClass((u16)(usGame + 10)), nullptr);
    // The ID tested above, usGame + 10, has index uStart + 15, which equals the array size and is
    // therefore the first one outside. 0xFFFF would be index 32865, far beyond it.
    EXPECT_EQ(Kelto_EntityClass_Registry::GetClientClass(0xFFFF), nullptr);

    // A refused registration returns false, reports the new name rather than the old one, and
    // leaves the first entry untouched. That is why the name lookups that follow still give "five"
    // and "game five".
    Kelto_TestAssertCapture xCapture;
    EXPECT_FALSE(Kelto_EntityClass_Registry::RegisterServerClass(5, "five again", &CreateOtherServer, nullptr));
    EXPECT_TRUE(xCapture.Has("Server entity class 'five again' (#5) already registered with registry, ignoring."));
    EXPECT_FALSE(Kelto_EntityClass_Registry::RegisterClientClass(usGame, "again", nullptr, nullptr, nullptr));
    EXPECT_TRUE(xCapture.Has("Client entity class 'again' (#" + std::to_string(usGame) +
                             ") already registered with registry, ignoring."));
    const char* szName = nullptr;
    ASSERT_TRUE(Kelto_EntityClass_Registry::GetClassName(5, szName));
    EXPECT_STREQ(szName, "five");
    EXPECT_STREQ(Kelto_Network::GetEntityClassificationName(usGame), "game five");
    EXPECT_FALSE(Kelto_EntityClass_Registry::GetClassName(KeltoEntityClass_Tannoy_UNUSED, szName));
}

TEST_F(RegistryTest, CreationFromChunksAndAtRunTime)
{
    ASSERT_TRUE(StartServer(false));
    Kelto_EntityClass_Registry::RegisterAll();
    Kelto_EntityClass_Registry::RegisterServerClass(KeltoEntityClass_TimeTrigger, "timer", &CreateServer, nullptr);
    // A registered class with a null creator is a different case from a class without a server
    // side: the last check of this test expects a report for it, not just a null result.
    Kelto_EntityClass_Registry::RegisterServerClass(KeltoEntityClass_CountedVolumeTrigger_UNUSED, "no function", nullptr, nullptr);
    Kelto_EntityClass_Registry::RegisterClientClass(KeltoEntityClass_Tannoy_UNUSED, "sound", nullptr, nullptr,
                                                    &CreateFromChunk);
    // Server creation passes the requested GUID to the registered function, so 6000 must come back
    // from the entity itself.
    Kelto_Entity_Server* pxServer = Kelto_EntityClass_Registry::CreateServerEntity(KeltoEntityClass_TimeTrigger, 6000);
    ASSERT_NE(pxServer, nullptr);
    EXPECT_EQ(pxServer->GetGuid(), 6000u);
    Kelto_Chunk_Memory_Stream xStream(64, true);
    Kelto_Entity_Client* pxClient =
        Kelto_EntityClass_Registry::CreateClientEntityFromChunk(KeltoEntityClass_Tannoy_UNUSED, 6001, xStream);
    ASSERT_NE(pxClient, nullptr);
    EXPECT_EQ(pxClient->GetGuid(), 6001u);
    // A class with a client side only makes no server entity.
    EXPECT_EQ(Kelto_EntityClass_Registry::CreateServerEntity(KeltoEntityClass_Tannoy_UNUSED, 6002), nullptr);
    // Containers come through the container registry's creator, with the GUID asked for.
    Kelto_Entity_Server* pxContainer = Kelto_EntityClass_Registry::CreateServerEntity(KeltoEntityClass_Container, 6004);
    ASSERT_NE(pxContainer, nullptr);
    EXPECT_EQ(pxContainer->GetClassification(), KeltoEntityClass_Container);
    EXPECT_EQ(pxContainer->GetGuid(), 6004u);
    Kelto_TestAssertCapture xCapture;
    EXPECT_EQ(Kelto_EntityClass_Registry::CreateServerEntity(KeltoEntityClass_CountedVolumeTrigger_UNUSED, 6003), nullptr);
    EXPECT_TRUE(xCapture.Has("No creation server function set for entity class 'no function' (44)."));
}

// Each row: a message for a client entity that does not exist, what the registry
// answers, and what it sends or creates.
TEST_F(RegistryTest, ClientCreationFromMessages)
{
    // The creation rules under test depend on which of the three client functions a class has:
    // from update, from create message, from chunk. The four classes below each set a different
    // combination.
    StartClient(1001);
    Kelto_EntityClass_Registry::RegisterAll();
    const u16 WITH_UPDATE = 0x8013; // a game ID the game itself leaves free
    const u16 WITH_CREATE = 0x8012;
    const u16 CHUNK_ONLY = 0x8003;
    const u16 UPDATE_FAILS = 0x8004;
    Kelto_EntityClass_Registry::RegisterClientClass(WITH_UPDATE, "from update", &CreateFromMessage, nullptr, nullptr);
    Kelto_EntityClass_Registry::RegisterClientClass(WITH_CREATE, "from create", nullptr, &CreateFromMessage, nullptr);
    Kelto_EntityClass_Registry::RegisterClientClass(CHUNK_ONLY, "from chunk", nullptr, nullptr, &CreateFromChunk);
    // Its update creator is present but returns null, while a create-message creator exists. The
    // registry must then fall back to requesting the create message, just as for WITH_CREATE,
    // which has no update creator at all.
    Kelto_EntityClass_Registry::RegisterClientClass(UPDATE_FAILS, "update fails", &CreateNothing, &CreateFromMessage,
                                                    nullptr);
    const std::string sRequest = std::to_string(KELTO_MSG_CLIENT_REQUESTCREATEMSG);
    struct Case
    {
        const char* szName;
        u16 usID;
        u16 usClassification;
        u32 uFrom;
        bool bHandled;
        bool bCreated;
        Strings asSent;
        const char* szReport;
    };
    // Handled does not imply created: the two rows that ask the server return true while the
    // entity is still absent. Each row uses its own sender GUID, so neither an entity nor a
    // request from an earlier row can influence a later one.
    const Case axCases[] = {
        {"an update creates", KELTO_MSG_CLIENTUPDATE, WITH_UPDATE, 7001, true, true, {}, nullptr},
        {"a create message creates", KELTO_MSG_CLIENTCREATE, WITH_CREATE, 7002, true, true, {}, nullptr},
        {"an update asks for the create message", KELTO_MSG_CLIENTUPDATE, WITH_CREATE, 7003, true, false,
         {"to-server " + sRequest + " to 7003"}, nullptr},
        {"an update whose creation fails asks too", KELTO_MSG_CLIENTUPDATE, UPDATE_FAILS, 7004, true, false,
         {"to-server " + sRequest + " to 7004"}, nullptr},
        {"a chunk-only class neither creates nor asks", KELTO_MSG_CLIENTUPDATE, CHUNK_ONLY, 7005, false, false, {},
         nullptr},
        {"a create message for a class without the function", KELTO_MSG_CLIENTCREATE, CHUNK_ONLY, 7006, false, false,
         {},
         "No create-from-create-message function set for entity class 'from chunk' (32771). Couldn't handle creation "
         "message."},
        {"another message", KELTO_MSG_ACTIVATE, WITH_UPDATE, 7007, false, false, {}, nullptr},
        {"an unregistered class", KELTO_MSG_CLIENTUPDATE, 0x8050, 7008, false, false, {}, nullptr},
    };
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        Kelto_TestAssertCapture xCapture;
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(x.usID, 0, x.usClassification);
        pxMessage->SetFromGuid(x.uFrom);
        pxMessage->SetToGuid(KELTO_GUID_MY_CLIENT_ENTITIES);
        // The pending GUID is set for the length of this one call and put back to unregistered
        // straight after, so it cannot leak into the next row.
        Kelto_Entity_System::SetPendingCreationGuid(x.uFrom);
        EXPECT_EQ(Kelto_EntityClass_Registry::HandleClientCreationMessage(pxMessage), x.bHandled);
        Kelto_Entity_System::SetPendingCreationGuid(KELTO_GUID_UNREGISTERED);
        Kelto_Network::FreeMessage(pxMessage);
        // A request is only queued by the handler; flushing pushes it out so that TakeEvents can
        // see it.
        Kelto_Network::FlushMessageBuffers();
        EXPECT_EQ(Kelto_Entity_System::FindClientEntity(x.uFrom, false) != nullptr, x.bCreated);
        EXPECT_EQ(TakeEvents(), x.asSent);
        // Rows without a report text make no statement about asserts.
        if (x.szReport)
        {
                EXPECT_TRUE(xCapture.Has(x.szReport)) << xCapture.Text();
        }
    }
}

TEST_F(RegistryTest, AMissingEntityIsRequestedOncePerOneToTwoSeconds)
{
    StartClient(1001);
    Kelto_EntityClass_Registry::RegisterAll();
    // The class needs a create-message function, since a class without one is never asked for. No
    // create message is delivered in this test, so entity 7000 stays missing and each update
    // raises the question again.
    Kelto_EntityClass_Registry::RegisterClientClass(0x8012, "from create", nullptr, &CreateNothing, nullptr);
    Kelto_EntityClass_Registry::ResetRecentCreateRequests();
    const std::string sRequest = "to-server " + std::to_string(KELTO_MSG_CLIENT_REQUESTCREATEMSG) + " to 7000";
    // Sends one update for the missing entity by way of the entity system, the route a real
    // message takes, instead of calling the registry directly. It returns the events that this
    // update caused.
    auto Update = [&]() {
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_CLIENTUPDATE, 0, 0x8012);
        pxMessage->SetFromGuid(7000);
        pxMessage->SetToGuid(KELTO_GUID_MY_CLIENT_ENTITIES);
        Kelto_Entity_System::DeliverToClientEntities(pxMessage);
        Kelto_Network::FreeMessage(pxMessage);
        Kelto_Network::FlushMessageBuffers();
        return TakeEvents();
    };
    EXPECT_EQ(Update(), (Strings{sRequest}));
    // Two steps of 0.3 leave the second and third updates at 0.3 and 0.6 seconds after the
    // request, inside the quiet period. The step of 2.0 brings the total to 2.6, past the upper
    // end of two seconds, so the request must go out again.
    Frame(0.3);
    EXPECT_TRUE(Update().empty());
    Frame(0.3);
    EXPECT_TRUE(Update().empty());
    Frame(2.0);
    EXPECT_EQ(Update(), (Strings{sRequest}));
}

} // namespace
