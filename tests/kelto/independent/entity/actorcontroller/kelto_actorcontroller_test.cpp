/*
 * Exercises the server and client actor controllers on a started test server: how a controller
 * takes, changes and drops its puppet, and how loaded data and messages reach it. The puppet's
 * guid and the entry that FindByPuppet searches are separate state. ChangePuppetGuid updates both,
 * while ReadFromChunkStream sets just the guid and PostLoadInitialise enters it. The server
 * controller passes a puppet message on with its first sender kept; the client controller lets the
 * time stamp of an update decide whether its guid is taken.
 */
#include <gtest/gtest.h>

#include <vector>

#include "kelto/independent/core/kelto_anytype.h"
#include "kelto/independent/entity/actorcontroller/kelto_actorcontroller.h"
#include "support/kelto_test_bytes.h"
#include "tests/kelto/independent/network/kelto_network_test_support.h"

using namespace kelto_network_test;

namespace
{
const u32 CONTROLLER = 30001;
const u32 PUPPET = 42;
const u32 SENDER = 20077;

class ActorControllerTest : public NetworkFixture
{
protected:
    void SetUp() override
    {
        NetworkFixture::SetUp();
        // A failed start is a fatal failure in SetUp, so the test body does not run without a
        // server.
        ASSERT_TRUE(StartServer(false, 1));
    }
};

TEST_F(ActorControllerTest, ChangingThePuppetMovesTheControllersEntry)
{
    Kelto_ServerEntity_ActorController* pxA = new Kelto_ServerEntity_ActorController(KeltoEntityClass_ActorController, CONTROLLER);
    pxA->ChangePuppetGuid(7);
    EXPECT_EQ(Kelto_ServerEntity_ActorController::FindByPuppet(7), pxA);
    // The unregistered guid stands for having no puppet: the entry for 7 goes and no new puppet
    // can be found through it.
    pxA->ChangePuppetGuid(KELTO_GUID_UNREGISTERED);
    EXPECT_EQ(Kelto_ServerEntity_ActorController::FindByPuppet(7), nullptr);
    EXPECT_EQ(pxA->GetPuppetGUID(), (u32)KELTO_GUID_UNREGISTERED);

    // A second controller of one puppet is reported, entered, found first, and
    // each removes only its own entry.
    Kelto_ServerEntity_ActorController* pxB = new Kelto_ServerEntity_ActorController(KeltoEntityClass_ActorController, CONTROLLER + 1);
    pxA->ChangePuppetGuid(7);
    Kelto_TestAssertCapture xAsserts;
    // pxB holds 23 first, so its change to 7 must also take away its entry for 23. Only that
    // second change meets a puppet already taken, hence one report and not two.
    pxB->ChangePuppetGuid(7 + 16);
    pxB->ChangePuppetGuid(7);
    EXPECT_EQ(xAsserts.Count("puppet already being controlled"), 1u);
    EXPECT_EQ(Kelto_ServerEntity_ActorController::FindByPuppet(7), pxB);
    EXPECT_EQ(Kelto_ServerEntity_ActorController::FindByPuppet(23), nullptr);
    // Releasing takes out pxB's entry alone, so the lookup falls back to pxA, whose entry stayed
    // behind it.
    pxB->ReleasePuppet();
    EXPECT_EQ(Kelto_ServerEntity_ActorController::FindByPuppet(7), pxA);
}

TEST_F(ActorControllerTest, APuppetLoadedFromTheChunkIsMappedAfterPostLoadInitialisation)
{
    Kelto_ServerEntity_ActorController xWriter(KeltoEntityClass_ActorController, CONTROLLER + 9);
    // Builds the chunk by hand: version 0, the server entity part, then the puppet's guid. The
    // qualified call writes just the base part, where a plain call would go to the controller's
    // own override.
    const std::vector<u8> auChunk = Kelto_TestWrite([&](Kelto_Chunk_Stream& s) {
        s << 0u;
        xWriter.Kelto_Entity_Server::WriteToChunkStream(s);
        s << PUPPET;
    });
    xWriter.PreDestructionShutdown();
    Kelto_ServerEntity_ActorController* pxA = new Kelto_ServerEntity_ActorController(KeltoEntityClass_ActorController, CONTROLLER);
    Kelto_Chunk_Memory_Stream xStream((u32)auChunk.size(), (const void*)auChunk.data());
    pxA->ReadFromChunkStream(xStream);
    // Between reading and PostLoadInitialise the controller knows its puppet but cannot be found
    // by it.
    EXPECT_EQ(pxA->GetPuppetGUID(), PUPPET);
    EXPECT_EQ(Kelto_ServerEntity_ActorController::FindByPuppet(PUPPET), nullptr);
    pxA->PostLoadInitialise();
    EXPECT_EQ(Kelto_ServerEntity_ActorController::FindByPuppet(PUPPET), pxA);

    // A bad version is reported and leaves the defaults.
    Kelto_ServerEntity_ActorController* pxB = new Kelto_ServerEntity_ActorController(KeltoEntityClass_ActorController, CONTROLLER + 1);
    // The guid follows the unknown version directly, with no entity part between. A reader that
    // carried on after reporting could not make sense of these bytes, so the guid must stay
    // unregistered.
    const std::vector<u8> auBad = Kelto_TestBytes().U32(1).U32(PUPPET).Get();
    Kelto_Chunk_Memory_Stream xBad((u32)auBad.size(), (const void*)auBad.data());
    Kelto_TestAssertCapture xAsserts;
    pxB->ReadFromChunkStream(xBad);
    EXPECT_TRUE(xAsserts.Has("bad chunk version"));
    EXPECT_EQ(pxB->GetPuppetGUID(), (u32)KELTO_GUID_UNREGISTERED);
}

TEST_F(ActorControllerTest, PuppetMessagesReachThePuppetWithTheirSender)
{
    TestServerEntity* pxPuppet = new TestServerEntity(KeltoEntityClass_TimeTrigger, PUPPET);
    // Records the sender as the puppet sees it, next to the event the test entity logs for the
    // arrival itself.
    pxPuppet->m_pfnOnMessage = [](TestServerEntity*, Kelto_Message* pxMessage) {
        Events().push_back("from " + std::to_string(pxMessage->GetFromGuid()));
    };
    Kelto_ServerEntity_ActorController* pxA = new Kelto_ServerEntity_ActorController(KeltoEntityClass_ActorController, CONTROLLER);
    pxA->ChangePuppetGuid(PUPPET);
    Events().clear();
    // The message is addressed to the controller, 30001, yet arrives at 42 with 20077 as its
    // sender; the controller does not put itself in between.
    Send(KELTO_MSG_VESK_GS2_USE_NODE, CONTROLLER, SENDER);
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"server-entity-42 105 to 42", "from 20077"}));
    // Activation is the controller's own.
    Send(KELTO_MSG_ACTIVATE, CONTROLLER, SENDER);
    EXPECT_EQ(TakeEvents(), std::vector<std::string>{});

    // Properties: the puppet's own through the controller; "Puppet" names it.
    Kelto_Any_Type xValue;
    ASSERT_TRUE(pxA->GetProperty(Kelto_ServerEntity_ActorController::PROPERTY_PUPPET, xValue, Kelto_Any_Type()));
    Kelto_Any_Object xObject;
    ASSERT_TRUE(xValue.GetValue(xObject));
    EXPECT_EQ(xObject.m_uGuid, PUPPET);
    // The guid is one property the controller answers for itself: 30001, not the puppet's 42.
    ASSERT_TRUE(pxA->GetProperty(Kelto_Entity::PROPERTY_GUID, xValue, Kelto_Any_Type()));
    Kelto_Any_Guid xGuid;
    ASSERT_TRUE(xValue.GetValue(xGuid));
    EXPECT_EQ(xGuid.m_uGuid, CONTROLLER);
    pxPuppet->Destroy();
    // Once the deletion is processed, the puppet property can still be read but gives the
    // unregistered guid and a general class. A property that needs the puppet to answer, such as
    // the active state, now fails.
    Kelto_Entity_System::ProcessDeletions();
    ASSERT_TRUE(pxA->GetProperty(Kelto_ServerEntity_ActorController::PROPERTY_PUPPET, xValue, Kelto_Any_Type()));
    ASSERT_TRUE(xValue.GetValue(xObject));
    EXPECT_EQ(xObject.m_uGuid, (u32)KELTO_GUID_UNREGISTERED);
    EXPECT_EQ(xObject.m_uClassification, (u32)KeltoEntityClass_PhysicalObject);
    EXPECT_FALSE(pxA->GetProperty(Kelto_Entity::PROPERTY_IS_ACTIVE, xValue, Kelto_Any_Type()));
}

TEST_F(ActorControllerTest, OfTwoClientUpdatesWithOneTimeStampTheFirstWins)
{
    Kelto_ClientEntity_ActorController* pxClient = new Kelto_ClientEntity_ActorController(KeltoEntityClass_ActorController, CONTROLLER);
    struct Case
    {
        float fTime;
        u32 uSize;
        u32 uPuppet;
        u32 uExpected;
    };
    // One client takes all rows in order, so each depends on those before it. The update at 2.0
    // sets 7; the same stamp again and the older 1.5 are ignored; the one at 2.5 has two bytes,
    // too few for a guid, and changes nothing; 3.0 is newer and sets 11.
    const Case axCases[] = {
        {2.0f, 4, 7, 7},
        {2.0f, 4, 8, 7},
        {1.5f, 4, 9, 7},
        {2.5f, 2, 10, 7},
        {3.0f, 4, 11, 11},
    };
    for (const Case& x : axCases)
    {
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_CLIENTUPDATE, x.uSize, KeltoEntityClass_ActorController);
        if (x.uSize >= 4)
            pxMessage->WriteU32(0, x.uPuppet);
        pxMessage->SetTime(x.fTime);
        Kelto_TestAssertCapture xAsserts;
        // True means that the message was recognised, not that it was applied: ignored and short
        // updates return it too. The message stays the test's own and is freed here afterwards.
        EXPECT_TRUE(pxClient->HandleMessage(pxMessage));
        Kelto_Network::FreeMessage(pxMessage);
        EXPECT_EQ(pxClient->GetPuppetGUID(), x.uExpected) << "at " << x.fTime;
        // A short message is reported, while a stale one is dropped in silence.
        EXPECT_EQ(xAsserts.Count() > 0, x.uSize < 4);
    }
}
} // namespace
