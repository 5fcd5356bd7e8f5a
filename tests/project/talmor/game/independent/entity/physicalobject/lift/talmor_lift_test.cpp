#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/kelto_entityclass_registry.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_netmsg.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/entity/damage/talmor_entitydamage.h"
#include "project/talmor/game/independent/entity/physicalobject/lift/talmor_cliententity_lift.h"
#include "project/talmor/game/independent/entity/physicalobject/lift/talmor_serverentity_lift.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/network/kelto_network_test_support.h"

using namespace kelto_network_test;

namespace
{
// Tests add small offsets to this for each further entity, since entities are found by guid and
// two in one test must not share one by accident.
const u32 GUID = 6910;

// A server lift that counts the create messages it would send.
class ProbeLift : public Talmor_ServerEntity_Lift
{
public:
    // The bases named before the last are virtual, so the most derived class has to construct them
    // itself; what Talmor_ServerEntity_Lift passes to them is ignored when a ProbeLift is made.
    explicit ProbeLift(u32 uGuid)
        : Kelto_Entity_Server(KeltoEntityClass_Lift, uGuid),
          Kelto_ServerEntity_PhysicalObject(KeltoEntityClass_Lift, uGuid, false),
          Kelto_ServerEntity_Lift(KeltoEntityClass_Lift, uGuid, false),
          Talmor_ServerEntity_Lift(KeltoEntityClass_Lift, uGuid, true)
    {
    }
    // Counts and sends nothing, so a count of 0 shows that no path through the lift asked for a
    // create message.
    void SendCreateMessage(u32, bool) override { ++m_uCreates; }
    u32 m_uCreates = 0;
};

// What the server lift sends to its client entities on this machine.
class CapturingClient : public Kelto_Entity_Client
{
public:
    explicit CapturingClient(u32 uGuid)
        : Kelto_Entity(KeltoEntityClass_Lift, uGuid), Kelto_Entity_Client(KeltoEntityClass_Lift, uGuid, false)
    {
    }
    // Claims every message as handled and keeps just its id, in order of arrival, so a test can
    // compare the sequence as well as the kinds.
    bool HandleMessage(Kelto_Message* pxMessage) override
    {
        m_ausIDs.push_back(pxMessage->GetID());
        return true;
    }
    std::vector<u16> m_ausIDs;
};

std::vector<u8> UpdateRecord(const Kelto_Vector_3& xPosition, f32 fHealth)
{
    // Value-initialised, so the fields not set below are zero and the bytes are the same on each
    // call.
    Kelto_PhysicalObject_ClientUpdate x{};
    x.m_xOrientation = Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f);
    x.m_xPosition = xPosition;
    x.m_fHealth = fHealth;
    x.m_auSkinID[0] = 0x5C1;
    x.m_uParentGuid = KELTO_GUID_UNREGISTERED;
    x.m_uBlueprintHashID = 0xB1;
    // Serialise writes through a bare pointer, so the buffer has to have its full size before the
    // call.
    std::vector<u8> a(Kelto_PhysicalObject_ClientUpdate::uSIZE);
    x.Serialise(a.data());
    return a;
}

// Holds the server, physics and class registration each lift test needs, and a helper that makes a
// client lift.
class TalmorLiftTest : public NetworkFixture
{
protected:
    void SetUp() override
    {
        NetworkFixture::SetUp();
        // If the server does not start, GoogleTest skips the test body but still runs TearDown.
        ASSERT_TRUE(StartServer(false, 1));
        Kelto_Physics_System::Initialise();
        Talmor_Settings::SetIsSinglePlayer(false);
        Kelto_EntityClass_Registry::RegisterAll();
    }
    void TearDown() override
    {
        NetworkFixture::TearDown();
        Kelto_EntityClass_Registry::UnregisterAll();
        // The multiplayer switch set up above would change how later tests' messages are packed.
        Talmor_Settings::ResetState();
        // The class test registers this update message itself; destroying it here keeps it from
        // being found by the next test.
        Kelto_NetMsg::DestroyOne(KELTO_MSG_CLIENTUPDATE, KeltoEntityClass_Lift);
        // Physics objects go before the system they belong to is shut down.
        Kelto_Physics_Object::DestroyAll();
        Kelto_Physics_System::Shutdown();
    }

    // Makes a client lift from a record as an arriving update would. The creating function takes
    // no guid, so the guid is handed over through the entity system's pending one and set back
    // straight after, or a later entity could pick it up. The result is null if what was made is
    // not the game's lift.
    Talmor_ClientEntity_Lift* CreateClient(const std::vector<u8>& aucRecord)
    {
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_CLIENTUPDATE, (u32)aucRecord.size(),
                                                                  KeltoEntityClass_Lift, aucRecord.data());
        Kelto_Entity_System::SetPendingCreationGuid(GUID);
        Kelto_Entity_Client* pxEntity = Talmor_ClientEntity_Lift::CreateFromUpdateMessage(pxMessage);
        Kelto_Entity_System::SetPendingCreationGuid(KELTO_GUID_UNREGISTERED);
        // The message stays the caller's and is freed only after the lift has been made from it.
        Kelto_Network::FreeMessage(pxMessage);
        return dynamic_cast<Talmor_ClientEntity_Lift*>(pxEntity);
    }
};

TEST_F(TalmorLiftTest, ClassTwentyOneIsTheGamesAndItsClientComesFromTheFirstUpdate)
{
    const Kelto_EntityClass_Server* pxServer = Kelto_EntityClass_Registry::GetServerClass(KeltoEntityClass_Lift);
    ASSERT_NE(pxServer, nullptr);
    // Made through the registry's own function pointer, so the type checked below is the one
    // registered for the class and not one the test chose.
    Kelto_Entity_Server* pxEntity = pxServer->m_pfnCreateServer(GUID + 1);
    EXPECT_NE(dynamic_cast<Talmor_ServerEntity_Lift*>(pxEntity), nullptr);
    EXPECT_EQ(Talmor_ServerEntity_Lift::FindByGUID(GUID + 1), pxEntity);
    // The entity is a virtual base of the lift, so getting from it to the engine lift takes a
    // dynamic_cast, and the two pointers need not hold the same address.
    EXPECT_EQ(Kelto_ServerEntity_Lift::FindByGUID(GUID + 1), dynamic_cast<Kelto_ServerEntity_Lift*>(pxEntity));
    EXPECT_TRUE(pxEntity->IsClassification(KeltoEntityClass_Lift));
    EXPECT_TRUE(pxEntity->IsClassification(KeltoEntityClass_PhysicalObject));
    EXPECT_TRUE(pxEntity->HasNoClientEntity());
    // The engine's 80-byte physical-object record carries the lift.
    ASSERT_TRUE(Kelto_EntityClass_Registry::RegisterUpdateMessage(KELTO_MSG_CLIENTUPDATE, KeltoEntityClass_Lift));
    const Kelto_NetMsg* pxNetMsg = Kelto_NetMsg::FindNetMsgObject(KELTO_MSG_CLIENTUPDATE, KeltoEntityClass_Lift);
    ASSERT_NE(pxNetMsg, nullptr);
    EXPECT_EQ(pxNetMsg->GetDataSize(), 80u);

    const Kelto_EntityClass_Client* pxClient = Kelto_EntityClass_Registry::GetClientClass(KeltoEntityClass_Lift);
    ASSERT_NE(pxClient, nullptr);
    // With an update function and no create function, an update is the only message this class can
    // be made from.
    EXPECT_NE(pxClient->m_pfnCreateFromUpdateMsg, nullptr);
    EXPECT_EQ(pxClient->m_pfnCreateFromCreateMsg, nullptr);

    // A client's request for a create message goes unanswered.
    ProbeLift* pxLift = new ProbeLift(GUID + 2);
    Kelto_Message* pxRequest = Kelto_Network::AllocateMessage(KELTO_MSG_CLIENT_REQUESTCREATEMSG, 0, KeltoEntityClass_Lift);
    // The request names a sender, so there would be someone to answer; the count of 0 below is
    // then the lift's own choice.
    pxRequest->SetFromGuid(1001);
    pxLift->HandleMessage(pxRequest);
    Kelto_Network::FreeMessage(pxRequest);
    EXPECT_EQ(pxLift->m_uCreates, 0u);
    EXPECT_FALSE(pxLift->HasClientCreateMessage());

    // Its client copy is switched on and off, never made and destroyed by message.
    CapturingClient* pxCopy = new CapturingClient(GUID + 2);
    // The copy has the lift's guid, which is how messages reach it. Three calls give only two
    // messages: the first SetActive(false) adds none, so the list begins with the activation.
    pxLift->SetActive(false);
    pxLift->SetActive(true);
    pxLift->SetActive(false);
    EXPECT_EQ(pxLift->m_uCreates, 0u);
    EXPECT_EQ(pxCopy->m_ausIDs, (std::vector<u16>{KELTO_MSG_ACTIVATE, KELTO_MSG_DEACTIVATE}));
}

TEST_F(TalmorLiftTest, ClientLiftTakesTheEngineRecordAndTheGamesDamage)
{
    Talmor_ClientEntity_Lift* pxLift = CreateClient(UpdateRecord(Kelto_Vector_3(1.0f, 2.0f, 3.0f), 10.0f));
    ASSERT_NE(pxLift, nullptr);
    EXPECT_EQ(pxLift->GetGuid(), GUID);
    EXPECT_EQ(Talmor_ClientEntity_Lift::FindByGUID(GUID), pxLift);
    EXPECT_FLOAT_EQ(pxLift->GetHealth(), 10.0f);

    // The game's damage road: the engine lift leaves the message to the game object.
    Talmor_EntityDamage_ApplyToEntity xRecord{};
    xRecord.m_xDirection = Kelto_Vector_3(0.0f, 0.0f, 1.0f);
    xRecord.m_xNormal = Kelto_Vector_3(0.0f, 1.0f, 0.0f);
    xRecord.m_uAttackerGuid = 30099;
    xRecord.m_uVictimGuid = GUID;
    // The record carries the health left as well as the damage: 10 less 6 is 4. The client has to
    // end at 4, so the damage must not be taken off a second time.
    xRecord.m_fHealth = 4.0f;
    xRecord.m_fDamageApplied = 6.0f;
    xRecord.m_iReactionPart = -1;
    xRecord.m_iContainerPartId = -1;
    Talmor_EntityDamage_Message_ApplyToEntity xHit;
    xHit.WriteRecord(xRecord);
    Kelto_Message* pxHit =
        Kelto_Network::AllocateMessage(xHit.GetMessageID(), xHit.GetDataSize(), KeltoEntityClass_Lift, xHit.GetData());
    // Message times only rise from here, 2 for the hit and 3 to 7 for the updates, so no update is
    // older than the hit.
    pxHit->SetTime(2.0f);
    EXPECT_TRUE(pxLift->HandleMessage(pxHit));
    Kelto_Network::FreeMessage(pxHit);
    EXPECT_NEAR(pxLift->GetHealth(), 4.0f, 0.01f);

    // Later updates are the engine's record too; the game's velocity estimate never runs.
    for (int i = 1; i <= 5; ++i)
    {
        // x moves by 2 with each update, from 3 to 11, so a velocity estimate would have something
        // to report. The exact zeros checked below show that none ran.
        const std::vector<u8> a = UpdateRecord(Kelto_Vector_3(1.0f + 2.0f * i, 2.0f, 3.0f), 9.0f);
        Kelto_Message* pxUpdate =
            Kelto_Network::AllocateMessage(KELTO_MSG_CLIENTUPDATE, (u32)a.size(), KeltoEntityClass_Lift, a.data());
        pxUpdate->SetTime(2.0f + i);
        EXPECT_TRUE(pxLift->HandleMessage(pxUpdate));
        Kelto_Network::FreeMessage(pxUpdate);
        Frame(0.1);
        pxLift->Update();
    }
    // Health goes up from 4 to 9: the update's value replaces what the damage left.
    EXPECT_FLOAT_EQ(pxLift->GetHealth(), 9.0f);
    const Kelto_Vector_3& v = pxLift->GetSmoothedVelocity();
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_EQ(v.y, 0.0f);
    EXPECT_EQ(v.z, 0.0f);

    // A first message that is not a lift update is reported; the lift is made all the same.
    Kelto_TestAssertCapture xAsserts;
    const std::vector<u8> a = UpdateRecord(Kelto_Vector_3(0, 0, 0), 1.0f);
    // Both the message id and the entity class are wrong, so both asserts must fire. The bytes are
    // still a full lift record, so there is something to build the lift from.
    Kelto_Message* pxWrong =
        Kelto_Network::AllocateMessage(KELTO_MSG_CLIENTCREATE, (u32)a.size(), KeltoEntityClass_PhysicsObject, a.data());
    Kelto_Entity_System::SetPendingCreationGuid(GUID + 5);
    Kelto_Entity_Client* pxMade = Talmor_ClientEntity_Lift::CreateFromUpdateMessage(pxWrong);
    Kelto_Entity_System::SetPendingCreationGuid(KELTO_GUID_UNREGISTERED);
    Kelto_Network::FreeMessage(pxWrong);
    EXPECT_NE(pxMade, nullptr);
    EXPECT_TRUE(xAsserts.Has("pxMsg->GetMsgID() == KELTO_MSG_CLIENTUPDATE"));
    EXPECT_TRUE(xAsserts.Has("pxMsg->GetEntityClassification() == KeltoEntityClass_Lift"));
}

TEST_F(TalmorLiftTest, SavedLiftWritesVersionZeroAroundBothBlocksAndReadsBack)
{
    Talmor_ServerEntity_Lift* pxLift = new Talmor_ServerEntity_Lift(KeltoEntityClass_Lift, GUID, true);
    pxLift->SetLiftFlags(Kelto_ServerEntity_Lift::LIFT_FLAG_BOUNCE | Kelto_ServerEntity_Lift::LIFT_FLAG_BLOCK_LINKS_AFTER_LOAD);
    pxLift->SetRoute(6920, 0.375f);
    pxLift->SetSounds(0x51, 0x52);
    pxLift->SetSurfaceType(0xF00D);
    pxLift->SetMaxHealth(50.0f);
    Kelto_Chunk_Memory_Stream xOut(512, true);
    pxLift->WriteToChunkStream(xOut);
    // The buffer can be longer than what was written, so the copy ends at the stream's position.
    const std::vector<u8> a(xOut.GetBuffer(), xOut.GetBuffer() + xOut.GetPosition());
    ASSERT_GE(a.size(), 40u);
    u32 auHead[2];
    // The two version words come first, the game's outside the engine lift's. The size check above
    // keeps this copy of 8 bytes in range.
    std::memcpy(auHead, a.data(), 8);
    EXPECT_EQ(auHead[0], 0u) << "the game's version";
    EXPECT_EQ(auHead[1], 4u) << "the engine lift's version";

    for (u32 uVersion : {0u, 1u})
    {
        std::vector<u8> b = a;
        // Only the game's version word is replaced. Version 1 is reported as unsupported, yet
        // reading goes on, so every field must match in both rounds.
        std::memcpy(b.data(), &uVersion, 4);
        Talmor_ServerEntity_Lift* pxRead = new Talmor_ServerEntity_Lift(KeltoEntityClass_Lift, GUID + 1 + uVersion, true);
        Kelto_TestAssertCapture xAsserts;
        Kelto_Chunk_Memory_Stream xIn((u32)b.size(), (const void*)b.data());
        pxRead->ReadFromChunkStream(xIn);
        // Ending exactly at the last byte shows that both blocks read as much as they wrote; a
        // field too many or too few would shift the position.
        EXPECT_EQ(xIn.GetPosition(), b.size()) << uVersion;
        EXPECT_EQ(xAsserts.Has("Unsupported chunk version"), uVersion != 0);
        EXPECT_EQ(pxRead->GetLiftFlags(), pxLift->GetLiftFlags());
        EXPECT_EQ(pxRead->GetCurrentSpline(), 6920u);
        EXPECT_FLOAT_EQ(pxRead->GetRoutePosition(), 0.375f);
        EXPECT_EQ(pxRead->GetStopSound(), 0x52u);
        EXPECT_EQ(pxRead->GetSurfaceType(), 0xF00Du);
        EXPECT_FLOAT_EQ(pxRead->GetMaxHealth(), 50.0f);
    }
}
} // namespace
