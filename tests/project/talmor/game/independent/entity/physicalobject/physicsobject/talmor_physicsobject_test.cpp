/*
 * Exercises the game's physics object on its server and client sides, inside a test network. State
 * travels two ways: creation data is written by the server object and read by CreateFromBytes into
 * a client copy, and later update records change that copy. Chunk loading, body setup, tagging on
 * spawn and the lookup of collision extents are covered as well. Entities are found by GUID, so
 * giving two of them the same number is what links a client copy or a counter to its server
 * object. The class registry, message table, settings, physics system and extents sources are
 * global, so TearDown puts them back between tests.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kelto/independent/animation/kelto_animation_test_support.h"
#include "kelto/independent/animation/kelto_hierarchy.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/dynamics/kelto_collisionobject.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/kelto_entityclass_registry.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_movement_system.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_netmsg.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "kelto/independent/physics/kelto_physics_environment.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "support/kelto_test_physicsenvironment.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/entity/physicalobject/physicsobject/talmor_cliententity_physicsobject.h"
#include "project/talmor/game/independent/entity/physicalobject/physicsobject/talmor_msg_physicsobject.h"
#include "project/talmor/game/independent/entity/physicalobject/physicsobject/talmor_serverentity_physicsobject.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_dynamicextents.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/network/kelto_network_test_support.h"

using namespace kelto_network_test;

namespace
{
typedef Talmor_ServerEntity_PhysicsObject Server;
typedef Talmor_ClientEntity_PhysicsObject Client;

// Create returns a base pointer, and the cast would give null if it had built some other class.
Server* MakeServer(u32 uGuid) { return dynamic_cast<Server*>(Server::Create(uGuid)); }

// Ends a server object made by MakeServer. PreDestructionShutdown has to come first, while the
// whole object still exists. It is also needed for objects that are already marked for
// destruction, since marking does not delete them.
void Free(Server* pxObject)
{
    pxObject->PreDestructionShutdown();
    delete pxObject;
}

Client* MakeClient(u32 uGuid)
{
    // The constructor takes no GUID, so the number is handed over through this global just before
    // the object is built. It is put back straight afterwards, or the next entity created could
    // pick up the same number.
    Kelto_Entity_System::SetPendingCreationGuid(uGuid);
    Client* pxClient = new Client(KeltoEntityClass_PhysicsObject, true);
    Kelto_Entity_System::SetPendingCreationGuid(KELTO_GUID_UNREGISTERED);
    return pxClient;
}

// Builds a client copy the way an arriving create message does, from raw bytes, so tests can pass
// payloads that are cut short or too long. The caller deletes the result.
Client* CreateFromBytes(u32 uGuid, const std::vector<u8>& aucData)
{
    // An empty vector is passed as a null pointer with size 0, since its data() need not point at
    // anything.
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_CLIENTCREATE, (u32)aucData.size(),
                                                              KeltoEntityClass_PhysicsObject,
                                                              aucData.empty() ? nullptr : aucData.data());
    pxMessage->SetFromGuid(uGuid);
    Kelto_Entity_System::SetPendingCreationGuid(uGuid);
    Client* pxClient = dynamic_cast<Client*>(Client::CreateFromCreateMessage(pxMessage));
    Kelto_Entity_System::SetPendingCreationGuid(KELTO_GUID_UNREGISTERED);
    // The message goes while the client lives on, so a client has to take what it needs from the
    // payload during creation.
    Kelto_Network::FreeMessage(pxMessage);
    return pxClient;
}

// Copies what has been written so far: the stream's position marks the end, not its capacity. A
// stream made with 1024 bytes that holds 107 gives 107.
std::vector<u8> Bytes(Kelto_Chunk_Memory_Stream& rxStream)
{
    return std::vector<u8>(rxStream.GetBuffer(), rxStream.GetBuffer() + rxStream.GetPosition());
}

// Counts the client updates that reach the object's client entities.
class UpdateCounter : public Kelto_Entity_Client
{
public:
    // Takes the GUID of the server object under test, so that object's updates are delivered here
    // too. Kelto_Entity is a virtual base, so this most derived class has to initialise it itself.
    explicit UpdateCounter(u32 uGuid)
        : Kelto_Entity(KeltoEntityClass_PhysicsObject, uGuid), Kelto_Entity_Client(KeltoEntityClass_PhysicsObject, uGuid, false)
    {
    }
    // Accepts every message but records only client updates, so other traffic does not disturb the
    // count.
    bool HandleMessage(Kelto_Message* pxMessage) override
    {
        if (pxMessage->GetID() == KELTO_MSG_CLIENTUPDATE)
        {
            ++m_uUpdates;
            // Copies the payload, so the bytes can still be examined once the message is gone.
            m_aucLast.assign(static_cast<const u8*>(pxMessage->GetConstData()),
                             static_cast<const u8*>(pxMessage->GetConstData()) + pxMessage->GetDataSize());
        }
        return true;
    }
    u32 m_uUpdates = 0;
    std::vector<u8> m_aucLast;
};

// Sets up the network, then physics, then multiplayer rules for each test. Tests choose their own
// role by calling StartServer or StartClient.
class TalmorPhysicsObjectTest : public NetworkFixture
{
protected:
    void SetUp() override
    {
        NetworkFixture::SetUp();
        Kelto_Physics_System::Initialise();
        Talmor_Settings::SetIsSinglePlayer(false);
    }
    void TearDown() override
    {
        // The extents test installs a pointer to one of its locals. Clearing it here also covers a
        // test that left early through a failed ASSERT.
        Talmor_SetDynamicExtentsSources(nullptr);
        NetworkFixture::TearDown();
        // The multiplayer switch set up above would change how later tests' messages are packed.
        Talmor_Settings::ResetState();
        Kelto_EntityClass_Registry::UnregisterAll();
        // The class test registers this message, and a second registration of the same pair is
        // refused, so a leftover would break the next one.
        Kelto_NetMsg::DestroyOne(KELTO_MSG_CLIENTUPDATE, KeltoEntityClass_PhysicsObject);
        // The bodies go before the physics system they belong to.
        Kelto_Physics_Object::DestroyAll();
        Kelto_Physics_System::Shutdown();
    }
};

TEST_F(TalmorPhysicsObjectTest, ClassSevenIsTheGamesOnBothSidesWithItsSixtyFourByteRecord)
{
    ASSERT_TRUE(StartServer(false, 1));
    Kelto_EntityClass_Registry::RegisterAll();
    const Kelto_EntityClass_Server* pxServer = Kelto_EntityClass_Registry::GetServerClass(KeltoEntityClass_PhysicsObject);
    ASSERT_NE(pxServer, nullptr);
    // Comparing the function pointers shows that the registry creates the game's class for this
    // number and not the engine's own.
    EXPECT_EQ(pxServer->m_pfnCreateServer, &Server::Create);
    const Kelto_EntityClass_Client* pxClient = Kelto_EntityClass_Registry::GetClientClass(KeltoEntityClass_PhysicsObject);
    ASSERT_NE(pxClient, nullptr);
    EXPECT_EQ(pxClient->m_pfnCreateFromCreateMsg, &Client::CreateFromCreateMessage);

    // Clears any earlier registration, so that the successful one below starts from an empty slot.
    Kelto_NetMsg::DestroyOne(KELTO_MSG_CLIENTUPDATE, KeltoEntityClass_PhysicsObject);
    // Only the client update ID is accepted. A create message ID is turned down even while the
    // slot is free.
    EXPECT_FALSE(Talmor_Msg_PhysicsObject_ClientUpdate::RegisterUpdateMessage(KELTO_MSG_CLIENTCREATE,
                                                                              KeltoEntityClass_PhysicsObject));
    ASSERT_TRUE(Talmor_Msg_PhysicsObject_ClientUpdate::RegisterUpdateMessage(KELTO_MSG_CLIENTUPDATE,
                                                                             KeltoEntityClass_PhysicsObject));
    const Kelto_NetMsg* pxNetMsg = Kelto_NetMsg::FindNetMsgObject(KELTO_MSG_CLIENTUPDATE, KeltoEntityClass_PhysicsObject);
    ASSERT_NE(pxNetMsg, nullptr);
    EXPECT_EQ(pxNetMsg->GetNumFields(), 13u);
    EXPECT_EQ(pxNetMsg->GetDataSize(), 64u);
    // Fields 10 to 12 are the last of the 13 and lie one byte apart, at 60, 61 and 62. The static
    // object test reads the flags from these bytes.
    for (u32 u = 0; u < 3; ++u)
        EXPECT_EQ(pxNetMsg->GetField(10 + u)->m_usByteOffset, 60 + u);
    Kelto_TestAssertCapture xCapture;
    EXPECT_FALSE(Talmor_Msg_PhysicsObject_ClientUpdate::RegisterUpdateMessage(KELTO_MSG_CLIENTUPDATE,
                                                                              KeltoEntityClass_PhysicsObject));
    EXPECT_EQ(xCapture.Count("already exists"), 1u) << xCapture.Text();
}

TEST_F(TalmorPhysicsObjectTest, ChunkBlocksOfEveryVersionReadTheirFlags)
{
    ASSERT_TRUE(StartServer(false, 1));
    // The two parents' blocks, as a dynamic object writes them.
    Server* pxTemplate = MakeServer(23001);
    pxTemplate->SetPhysicsType(KELTO_PHYSICS_OBJECT_DYNAMIC, false);
    Kelto_Chunk_Memory_Stream xBlocks(1024, true);
    // The qualified calls bypass virtual dispatch, so each writes only that parent's block,
    // without the version and flags this class puts around them. The engine block comes before the
    // game block, the order in which ReadFromChunkStream expects them.
    pxTemplate->Kelto_ServerEntity_PhysicsObject::WriteToChunkStream(xBlocks);
    pxTemplate->Talmor_ServerEntity_PhysicalObject::WriteToChunkStream(xBlocks);
    const std::vector<u8> aucBlocks = Bytes(xBlocks);
    Free(pxTemplate);

    // Version 6 stores five one-byte flags in the order of the expected columns: 1, 1, 0, 1, 0
    // gives moves, cover, no destroy, near miss, no prone. Version 5 stores the first four, and
    // prone keeps its default of true, as in all older versions. Version 0 stores nothing and
    // leaves every flag as it was.
    struct Case
    {
        u32 uVersion;
        std::vector<u8> aucFields;
        bool bMoves, bCover, bDestroy, bNearMiss, bProne;
    } axCases[] = {
        {6, {1, 1, 0, 1, 0}, true, true, false, true, false},
        {5, {1, 0, 1, 0}, true, false, true, false, true},
        {4, {2, 0, 0, 0, 0, 0, 0, 0, 0, 1}, true, false, false, true, true},
        {3, {2, 0, 0, 0, 0, 1}, true, false, false, true, true},
        {2, {0, 0, 0, 0, 1}, false, false, true, false, true},
        {1, {2, 0, 0, 0}, true, false, true, false, true},
        {0, {}, false, false, false, false, true},
    };
    u32 uGuid = 23010;
    for (const Case& x : axCases)
    {
        // A fresh object for each version, so a flag the block does not store shows its default
        // and not the previous case's value.
        Server* pxObject = MakeServer(uGuid++);
        // Every version but 1 and 2 leaves destroy-when-dead alone when it does not store it.
        pxObject->SetDestroyWhenDead(false);
        Kelto_Chunk_Memory_Stream xStream(1024, true);
        // The layout is the version, the two parent blocks, then this class's own fields. The
        // parent blocks are the same in each case, so only the tail differs.
        xStream << x.uVersion;
        xStream.Write((u32)aucBlocks.size(), aucBlocks.data());
        if (!x.aucFields.empty())
            xStream.Write((u32)x.aucFields.size(), x.aucFields.data());
        // The input is exactly as long as what was written. The check for zero bytes left
        // therefore proves that the reader took the whole tail of that version, such as 10 bytes
        // for version 4 and 6 for version 3.
        Kelto_Chunk_Memory_Stream xIn(xStream.GetPosition(), (const void*)xStream.GetBuffer());
        pxObject->ReadFromChunkStream(xIn);
        EXPECT_EQ(xIn.GetBytesLeft(), 0u) << "v" << x.uVersion;
        EXPECT_EQ(pxObject->IsIgnoredForMoves(), x.bMoves) << "v" << x.uVersion;
        EXPECT_EQ(pxObject->IsIgnoredForCover(), x.bCover) << "v" << x.uVersion;
        EXPECT_EQ(pxObject->IsDestroyWhenDead(), x.bDestroy) << "v" << x.uVersion;
        EXPECT_EQ(pxObject->IsUseForNearMiss(), x.bNearMiss) << "v" << x.uVersion;
        EXPECT_EQ(pxObject->IsIgnoredForProne(), x.bProne) << "v" << x.uVersion;
        // Writing uses the newest layout, so only the version 6 case can match its input byte for
        // byte.
        if (x.uVersion == 6)
        {
            // The current block writes back as it was read.
            Kelto_Chunk_Memory_Stream xOut(1024, true);
            pxObject->WriteToChunkStream(xOut);
            EXPECT_EQ(Bytes(xOut), Bytes(xStream));
        }
        Free(pxObject);
    }
}

TEST_F(TalmorPhysicsObjectTest, StaticStateThatDisagreesWithTheBodyIsReportedAndRepaired)
{
    ASSERT_TRUE(StartServer(false, 1));
    Server* pxDynamic = MakeServer(23101);
    pxDynamic->SetPhysicsType(KELTO_PHYSICS_OBJECT_DYNAMIC, false);
    Server* pxStatic = MakeServer(23102);
    pxStatic->SetPhysicsType(KELTO_PHYSICS_OBJECT_STATIC, false);
    // A dynamic body's block with a static object's flags.
    Kelto_Chunk_Memory_Stream xStream(1024, true);
    // Builds a version 6 block by hand from two different objects. The engine half says dynamic
    // and the game half says static, a mix that neither object would write by itself.
    xStream << 6u;
    pxDynamic->Kelto_ServerEntity_PhysicsObject::WriteToChunkStream(xStream);
    pxStatic->Talmor_ServerEntity_PhysicalObject::WriteToChunkStream(xStream);
    // The five flags in stored order: moves, cover, destroy, near miss, prone. Leaving them out
    // would end the block too early for version 6.
    xStream << false << false << true << false << true;
    Free(pxDynamic);
    Free(pxStatic);

    Server* pxObject = MakeServer(23103);
    Kelto_TestAssertCapture xCapture;
    Kelto_Chunk_Memory_Stream xIn(xStream.GetPosition(), (const void*)xStream.GetBuffer());
    pxObject->ReadFromChunkStream(xIn);
    // The report names the object doing the reading, 23103, and not the two that supplied the
    // bytes.
    EXPECT_EQ(xCapture.Count("Physics object with GUID 23103 static state corrupt"), 1u) << xCapture.Text();
    ASSERT_NE(pxObject->GetPhysicsObject(), nullptr);
    // The repair follows the game's flag: the body ends up static although its own block was
    // written by a dynamic one.
    EXPECT_EQ(pxObject->GetPhysicsObject()->GetType(), (u32)KELTO_PHYSICS_OBJECT_STATIC);
    Free(pxObject);
}

TEST_F(TalmorPhysicsObjectTest, StaticObjectsSendOnceUntilTheyDie)
{
    ASSERT_TRUE(StartServer(false, 1));
    Server* pxObject = MakeServer(23201);
    // Shares the object's GUID, which is how the updates reach it.
    UpdateCounter xCounter(23201);
    pxObject->SetPhysicsType(KELTO_PHYSICS_OBJECT_STATIC, false);
    // Low but above zero, so the object counts as alive and the send-once rule applies.
    pxObject->SetHealth(0.5f);
    for (u32 u = 0; u < 3; ++u)
        pxObject->SendClientUpdate();
    // Three passes give one update, since the first one marks a living static object as sent.
    EXPECT_EQ(xCounter.m_uUpdates, 1u);
    ASSERT_EQ(xCounter.m_aucLast.size(), 64u);
    // The three flags ride in bytes 60 to 62 (prone is on by default).
    EXPECT_EQ(xCounter.m_aucLast[60], 0u);
    EXPECT_EQ(xCounter.m_aucLast[62], 1u);
    pxObject->SetHealth(0.0f);
    pxObject->SendClientUpdate();
    pxObject->SendClientUpdate();
    // With health at zero both calls send, so the total is 1 + 2 = 3. The record matters then,
    // because a client copy removes itself when it reads a health of zero.
    EXPECT_EQ(xCounter.m_uUpdates, 3u);

    // A moving object sends on every pass.
    Server* pxDynamic = MakeServer(23202);
    UpdateCounter xDynamicCounter(23202);
    pxDynamic->SetPhysicsType(KELTO_PHYSICS_OBJECT_DYNAMIC, false);
    pxDynamic->SendClientUpdate();
    pxDynamic->SendClientUpdate();
    EXPECT_EQ(xDynamicCounter.m_uUpdates, 2u);
    Free(pxDynamic);
    Free(pxObject);
}

TEST_F(TalmorPhysicsObjectTest, AnOwnedObjectGoesWithItsActorAndDestroyWhenDeadDecidesTheServerSide)
{
    ASSERT_TRUE(StartServer(false, 1));
    // The unregistered GUID means the object has no owner, so it stays. 5001 names an actor that
    // does not exist here, which counts as an owner that has gone.
    struct Case
    {
        u32 uOwner;
        bool bGone;
    } axCases[] = {{KELTO_GUID_UNREGISTERED, false}, {5001, true}};
    u32 uGuid = 23301;
    for (const Case& x : axCases)
    {
        Server* pxObject = MakeServer(uGuid++);
        pxObject->SetOwnerActorGuid(x.uOwner);
        // The owner is looked up during Update. Setting the GUID alone removes nothing.
        pxObject->Update();
        EXPECT_EQ(pxObject->IsMarkedForDestruction(), x.bGone) << x.uOwner;
        Free(pxObject);
    }
    // Health running out removes the object only while destroy-when-dead is set.
    for (bool bDestroy : {true, false})
    {
        Server* pxObject = MakeServer(uGuid++);
        pxObject->SetDestroyWhenDead(bDestroy);
        // Set before the damage, so that the 10 points take the health of 5 past zero and only the
        // destroy-when-dead flag separates the two passes.
        pxObject->SetDestructible(true);
        pxObject->SetHealth(5.0f);
        pxObject->Damage(10.0f);
        EXPECT_EQ(pxObject->IsMarkedForDestruction(), bDestroy);
        Free(pxObject);
    }
}

TEST_F(TalmorPhysicsObjectTest, CreationDataReadsBackExactlyAndShortOrLongPayloadsReportTheirUnreadBytes)
{
    ASSERT_TRUE(StartServer(false, 1));
    Server* pxServer = MakeServer(23401);
    pxServer->SetPhysicsType(KELTO_PHYSICS_OBJECT_DYNAMIC, false);
    // Each hash gets its own value, so two fields read in the wrong order would show up on the
    // client.
    pxServer->SetCollisionEffect(0xCE01);
    pxServer->SetSurfaceType(0x5F01);
    pxServer->SetAllegiance(0xA101);
    pxServer->SetHealth(42.0f);
    pxServer->GetPhysicsObject()->SetCollisionProxy(2);
    Kelto_Chunk_Memory_Stream xStream(1024, true);
    pxServer->WriteClientCreateData(xStream);
    const std::vector<u8> aucData = Bytes(xStream);
    // The base fields (the 79-byte engine record, the blueprint type, two bools, three hashes, a bool, the
    // bullet camera and the tag), then the proxy kind and three bools.
    EXPECT_EQ(aucData.size(), 103u + 4u);

    {
        Kelto_TestAssertCapture xCapture;
        Client* pxClient = CreateFromBytes(23402, aucData);
        ASSERT_NE(pxClient, nullptr);
        // A payload of the exact length must be read without a single report, which gives the
        // baseline for the three bad lengths below.
        EXPECT_EQ(xCapture.Count(), 0u) << xCapture.Text();
        EXPECT_EQ(pxClient->GetCollisionEffect(), 0xCE01u);
        EXPECT_EQ(pxClient->GetSurfaceType(), 0x5F01u);
        EXPECT_EQ(pxClient->GetAllegiance(), 0xA101u);
        EXPECT_EQ(pxClient->GetHealth(), 42.0f);
        EXPECT_FALSE(pxClient->IsIgnoredForMoves());
        EXPECT_TRUE(pxClient->IsIgnoredForProne());
        EXPECT_TRUE(pxClient->GetClientObjectFlags() & Talmor_ClientEntity_PhysicalObject::CLIENTFLAG_PHYSICS_MIRROR);
        // The server machine never gives the client copy a body of its own; it reaches the server's.
        EXPECT_EQ(pxClient->GetPhysicsObject(), nullptr);
        // The copy was made as 23402 while the server object is 23401, so there is no server twin
        // to borrow a body from. The test with matching GUIDs below gets the server's body
        // instead.
        EXPECT_EQ(pxClient->GetPhysicsObjectOrServers(), nullptr);
        delete pxClient;
    }
    // The number reported is the payload's size less the 107 bytes the reader wants: 105 gives -2,
    // 40 gives -67 and 110 gives 3.
    struct Case
    {
        std::vector<u8> aucData;
        const char* szReport;
    } axCases[] = {
        {std::vector<u8>(aucData.begin(), aucData.end() - 2), "for entity 23403, -2 bytes unread"},
        {std::vector<u8>(aucData.begin(), aucData.begin() + 40), "for entity 23404, -67 bytes unread"},
        {[&] {
             std::vector<u8> auc = aucData;
             auc.insert(auc.end(), {9, 9, 9});
             return auc;
         }(),
         "for entity 23405, 3 bytes unread"},
    };
    // The report texts contain the GUIDs, so the cases must stay in order, counting up from 23403.
    u32 uGuid = 23403;
    for (const Case& x : axCases)
    {
        // Every report counts here, whatever other tests wrote before.
        Talmor_ClientEntity_PhysicalObject::GetReportLimiter().Reset();
        Kelto_TestAssertCapture xCapture;
        Client* pxClient = CreateFromBytes(uGuid++, x.aucData);
        // A payload of the wrong length is reported, but a client object still comes back and has
        // to be deleted.
        ASSERT_NE(pxClient, nullptr);
        EXPECT_EQ(xCapture.Count("Failed to read all data in client creation chunk"), 1u) << xCapture.Text();
        EXPECT_TRUE(xCapture.Has(x.szReport)) << xCapture.Text();
        // Nothing was read past the payload.
        EXPECT_EQ(xCapture.Count("Not enough data"), 0u) << xCapture.Text();
        delete pxClient;
    }
    Free(pxServer);
}

TEST_F(TalmorPhysicsObjectTest, RemoteClientsMakeABodyOnlyWhereTheFlagsAndMovesAllowIt)
{
    // A pure client with no server in the process, so the object needs a body of its own.
    StartClient(1001);
    // An iType of -1 stands for no body. A movement system gives an externally controlled body,
    // and without one only bit 0x2 asks for a static body. Bit 0x4 or 0x10 overrules 0x2, and 0x10
    // also stops the body of an object with a movement system.
    struct Case
    {
        u32 uFlags;
        bool bMoves;
        s32 iType;
    } axCases[] = {
        {0x0, false, -1},
        {0x0, true, KELTO_PHYSICS_OBJECT_EXTERNALCONTROL},
        {0x2, false, KELTO_PHYSICS_OBJECT_STATIC},
        {0x2 | 0x4, false, -1},
        {0x2 | 0x10, false, -1},
        {0x10, true, -1},
    };
    u32 uGuid = 23501;
    for (const Case& x : axCases)
    {
        Client* pxClient = MakeClient(uGuid++);
        // Attached before SetupPhysics, which looks for a movement system when it picks the kind
        // of body.
        if (x.bMoves)
            pxClient->SetMovementSystem(new Kelto_Movement_System(pxClient));
        pxClient->SetupPhysics(x.uFlags);
        Kelto_Physics_Object* pxBody = pxClient->GetPhysicsObject();
        EXPECT_EQ(pxBody ? (s32)pxBody->GetType() : -1, x.iType) << x.uFlags << " " << x.bMoves;
        if (pxBody)
        {
            // The GUID on the body is the way back from a body to its entity.
            EXPECT_EQ(pxBody->GetOwnerGuid(), pxClient->GetGuid());
        }
        delete pxClient;
    }

    // A body takes the box its model's skin gives bodies; without a skin that has one it is reported and keeps none.
    const char* const szSkin = "PhysicsObjectTest_body_skin";
    Kelto_Hierarchy* pxSkin = Kelto_TestAnimationSkin(szSkin, 1);
    ASSERT_NE(pxSkin, nullptr);
    // A box is added only if the skin came without one, so the comparison below has a real object
    // to match.
    if (!pxSkin->GetCollisionObject())
        pxSkin->SetCollisionBox(Kelto_Bounding_Box(-3.0f, 3.0f, -3.0f, 3.0f, -3.0f, 3.0f));
    for (bool bSkin : {true, false})
    {
        SCOPED_TRACE(bSkin);
        Kelto_TestAssertCapture xCapture;
        Client* pxClient = MakeClient(uGuid++);
        if (bSkin)
            pxClient->GetSkinInstance().SetSkinAndAnimID(Kelto_GetHashID(szSkin), 0, 0, 0.0f);
        pxClient->SetupPhysics(0x2);
        // The body exists in both passes. A missing skin costs it only its collision object.
        ASSERT_NE(pxClient->GetPhysicsObject(), nullptr);
        EXPECT_EQ(pxClient->GetPhysicsObject()->GetCollisionProxyData(), bSkin ? pxSkin->GetCollisionObject() : nullptr);
        EXPECT_EQ(xCapture.Has("No collision objects available?"), !bSkin) << xCapture.Text();
        delete pxClient;
    }
}

TEST_F(TalmorPhysicsObjectTest, RecordsCarryTheMoveFlagsAndAClientCopyGoesWhenItsHealthRunsOut)
{
    ASSERT_TRUE(StartServer(false, 1));
    Server* pxServer = MakeServer(23801);
    pxServer->SetPhysicsType(KELTO_PHYSICS_OBJECT_DYNAMIC, false);
    pxServer->SetHealth(3.0f);
    // After loading the body reports its environment collisions' effects and passes through polygons of 0x200.
    pxServer->PostLoadInitialise();
    EXPECT_TRUE(pxServer->GetPhysicsObject()->GetEnvironmentCollisionEffects());
    EXPECT_TRUE(pxServer->GetPhysicsObject()->GetPolygonFlagsToIgnore() & 0x200);

    // The dedicated server's client copy has no body of its own: it reaches the server's.
    Client* pxCopy = MakeClient(23801);
    EXPECT_EQ(pxCopy->GetPhysicsObject(), nullptr);
    EXPECT_EQ(pxCopy->GetPhysicsObjectOrServers(), pxServer->GetPhysicsObject());
    delete pxCopy;

    Client* pxClient = MakeClient(23802);
    pxClient->SetHealth(3.0f, 0.0f);
    Talmor_Msg_PhysicsObject_ClientUpdate xRecord;
    // Clears the whole record first, so nothing indeterminate is left in members or padding that
    // SetFromObject may not fill.
    std::memset(&xRecord, 0, sizeof(xRecord));
    xRecord.SetFromObject(*pxServer);
    // These differ from the defaults, which are off for moves and on for prone, so the checks
    // below can only pass if the record was applied.
    xRecord.m_bIgnoreForMoves = 1;
    xRecord.m_bIgnoreForCover = 1;
    xRecord.m_bIgnoreForProne = 0;
    pxClient->ApplyPhysicsObjectUpdate(xRecord, 1.0f);
    EXPECT_TRUE(pxClient->IsIgnoredForMoves());
    EXPECT_TRUE(pxClient->IsIgnoredForCover());
    EXPECT_FALSE(pxClient->IsIgnoredForProne());
    // Health is still 3 in this first record, so a flag change alone must not remove the copy.
    EXPECT_FALSE(pxClient->IsMarkedForDestruction());
    // The server keeps its object (destroy-when-dead cleared); the client copy goes all the same.
    xRecord.m_xBase.m_fHealth = 0.0f;
    pxClient->ApplyPhysicsObjectUpdate(xRecord, 2.0f);
    EXPECT_TRUE(pxClient->IsMarkedForDestruction());
    delete pxClient;
    Free(pxServer);
}

TEST_F(TalmorPhysicsObjectTest, ACrateDroppedOnTheFloorFallsThenRestsInItsClientCopysRecords)
{
    ASSERT_TRUE(StartServer(false, 1));
    // The time scales and step settings are global. Setting them here makes the fall independent
    // of what an earlier test left behind.
    Kelto_Timers::SetGameTimeScale(1.0f);
    Kelto_Physics_System::SetTimeScale(1.0f);
    Kelto_Physics_System::SetStepsThisFrame(1.0f);
    Kelto_Physics_System::SetFirstSubStep(true);
    // One quad over vertices 0 to 3, a level square 80 m on a side at y = 0, wide enough that the
    // crate cannot miss it.
    std::vector<Kelto_TestEnvironmentPolygon> axFloor = {Kelto_TestQuad(0, 1, 2, 3)};
    ASSERT_TRUE(Kelto_TestEnvironment_Load(Kelto_TestEnvironment_Write(
        axFloor, {{-40.0f, 0.0f, -40.0f}, {40.0f, 0.0f, -40.0f}, {40.0f, 0.0f, 40.0f}, {-40.0f, 0.0f, 40.0f}})));

    // The crate stands 2 m above the floor (y points down); its client copy is made from its creation data.
    const u32 uGuid = 23901;
    Server* pxServer = MakeServer(uGuid);
    pxServer->SetPhysicsType(KELTO_PHYSICS_OBJECT_DYNAMIC, false);
    pxServer->RefreshCollisionProxy();
    Kelto_Matrix_3x3 xIdentity;
    xIdentity.SetIdentity();
    pxServer->Teleport(Kelto_Vector_3(0.0f, -2.0f, 0.0f), xIdentity, false);
    pxServer->GetPhysicsObject()->Wake();
    Kelto_Chunk_Memory_Stream xCreate(256, true);
    pxServer->WriteClientCreateData(xCreate);
    // Made with the server's GUID, so each update sent below reaches this copy. The creation data
    // was written after the teleport and so carries the raised position.
    Client* pxClient = CreateFromBytes(uGuid, Bytes(xCreate));
    ASSERT_NE(pxClient, nullptr);

    // Three seconds at 30 frames a second, the server sending its record every frame.
    std::vector<f32> afY;
    for (u32 u = 0; u < 90; ++u)
    {
        // The order matters: time advances, physics moves the crate, the server sends, and only
        // then is the client's position read. Each sample is therefore this frame's result and not
        // the last one's.
        Frame(1.0 / 30.0);
        Kelto_Physics_System::Update();
        pxServer->SendClientUpdate();
        afY.push_back(pxClient->GetLastReportedPosition().y);
    }
    EXPECT_NEAR(afY.front(), -2.0f, 0.1f);
    // Since y points down, falling makes it grow. Index 20 is twenty frames after the first
    // sample, about 0.67 s, and half a metre is a loose lower bound for that time.
    EXPECT_GT(afY[20], afY[0] + 0.5f);
    // At rest on the floor for the last second.
    EXPECT_NEAR(afY.back(), 0.0f, 0.05f);
    // Frames 60 to 89 are the last of the three seconds. Comparing each with the final sample
    // catches a crate that still jitters or sinks, which the check on the end position alone would
    // miss.
    for (u32 u = 60; u < 90; ++u)
        EXPECT_NEAR(afY[u], afY.back(), 0.01f) << u;
    delete pxClient;
    Free(pxServer);
    // Drops the loaded floor, which would otherwise stay in the global environment for later
    // tests.
    Kelto_Physics_Environment::Reset();
}

// An object the rules may tag on its own (an enemy actor).
class Target : public Talmor_ServerEntity_PhysicalObject
{
public:
    // Both Kelto classes in the list are virtual bases, so this most derived class has to
    // initialise them itself.
    explicit Target(u32 uGuid)
        : Kelto_Entity_Server(KeltoEntityClass_PhysicalObject, uGuid),
          Kelto_ServerEntity_PhysicalObject(KeltoEntityClass_PhysicalObject, uGuid, false),
          Talmor_ServerEntity_PhysicalObject(KeltoEntityClass_PhysicalObject, uGuid, false)
    {
    }
    // Always yes, so that the game type and the remaining count alone decide whether a spawned
    // target is tagged.
    bool CanBeAutoTagged(bool) override { return true; }
};

TEST_F(TalmorPhysicsObjectTest, LateInAKillTallyMatchNewTargetsAreTaggedAsTheySpawn)
{
    ASSERT_TRUE(StartServer(false, 1));
    struct Case
    {
        u32 uGameType;
        s32 iRemaining;
        bool bTagged;
    } axCases[] = {{1, 3, true}, {1, 5, true}, {1, 6, false}, {1, 0, false}, {1, -1, false}, {0, 3, false}};
    u32 uGuid = 23701;
    for (const Case& x : axCases)
    {
        Talmor_Settings::SetGameType(x.uGameType);
        // Both globals must be set before OnSpawned, because the decision is taken there.
        Talmor_SetRemainingTargetCount(x.iRemaining);
        Target xTarget(uGuid++);
        xTarget.OnSpawned(0, 0);
        EXPECT_EQ(xTarget.IsTagged(), x.bTagged) << x.uGameType << " " << x.iRemaining;
        // The target lives on the stack, so it gets the shutdown call by hand and no delete.
        xTarget.PreDestructionShutdown();
    }
    Talmor_Settings::SetGameType(0);
    // Put back by hand to a count that tags nothing, as the -1 case shows.
    Talmor_SetRemainingTargetCount(-1);
}

// Projectile data, skins and client animations as the dynamic extents meet them.
class ExtentSources : public Talmor_DynamicExtents_Sources
{
public:
    Kelto_CollisionObject* FindProjectileExtents(u32 uGuid) override
    {
        // Any other GUID gives null, which sends the lookup on to the skins.
        return uGuid == uProjectileGuid ? pxProjectile : nullptr;
    }
    Kelto_CollisionObject* FindSkinExtents(u32 uSkinHash) override { return uSkinHash == uKnownSkin ? pxSkin : nullptr; }
    u32 GetClientSkinHash(Talmor_ClientEntity_PhysicalObject&) override { return uClientSkin; }
    u32 uProjectileGuid = 0;
    Kelto_CollisionObject* pxProjectile = nullptr;
    u32 uKnownSkin = 0x5C1;
    Kelto_CollisionObject* pxSkin = nullptr;
    // Differs from uKnownSkin at first, so the client source finds nothing until the test sets it.
    u32 uClientSkin = 0;
};

TEST_F(TalmorPhysicsObjectTest, DynamicExtentsPreferProjectileDataThenServerThenClientSkins)
{
    ASSERT_TRUE(StartServer(false, 1));
    // The results are compared by address, so each expectation tells exactly which source
    // answered. The different sizes play no part.
    Kelto_CollisionObject_Box xProjectileBox(-1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f);
    Kelto_CollisionObject_Box xSkinBox(-2.0f, 2.0f, -2.0f, 2.0f, -2.0f, 2.0f);
    ExtentSources xSources;
    xSources.pxProjectile = &xProjectileBox;
    xSources.pxSkin = &xSkinBox;
    // The sources are kept by pointer, so later changes to xSources take effect at once and the
    // object must outlive its use.
    Talmor_SetDynamicExtentsSources(&xSources);

    Server* pxServer = MakeServer(23601);
    // The same hash as uKnownSkin, so the skin could answer too and the projectile's win is a real
    // choice.
    pxServer->SetSkinID(0, 0x5C1);
    // A projectile's data wins over its skin.
    xSources.uProjectileGuid = 23601;
    EXPECT_EQ(Talmor_GetDynamicExtents(static_cast<u32>(KELTO_DYNAMIC_BB_DEFAULT), 23601), &xProjectileBox);
    xSources.uProjectileGuid = 0;
    EXPECT_EQ(Talmor_GetDynamicExtents(static_cast<u32>(KELTO_DYNAMIC_BB_DEFAULT), 23601), &xSkinBox);
    // An unknown skin falls through to nothing: the engine's default then applies.
    pxServer->SetSkinID(0, 0x777);
    EXPECT_EQ(Talmor_GetDynamicExtents(static_cast<u32>(KELTO_DYNAMIC_BB_DEFAULT), 23601), nullptr);
    {
        // Another index is reported and answered as the default.
        pxServer->SetSkinID(0, 0x5C1);
        Kelto_TestAssertCapture xCapture;
        // Index 0 is not the default one, yet it must give the same box along with a single
        // report.
        EXPECT_EQ(Talmor_GetDynamicExtents(0, 23601), &xSkinBox);
        EXPECT_EQ(xCapture.Count("We don't support this feature"), 1u) << xCapture.Text();
    }
    Free(pxServer);
    // Ends the server role before the same process starts again as a client.
    Kelto_Network::Shutdown();

    // A client machine skips the server source; an object with only a client side finds its skin there.
    StartClient(1001);
    Server* pxServerOnly = MakeServer(23602);
    pxServerOnly->SetSkinID(0, 0x5C1);
    // The object and its known skin are both there, so null shows that a client machine does not
    // look at server objects.
    EXPECT_EQ(Talmor_GetDynamicExtents(static_cast<u32>(KELTO_DYNAMIC_BB_DEFAULT), 23602), nullptr);
    Client* pxClient = MakeClient(23603);
    xSources.uClientSkin = 0x5C1;
    EXPECT_EQ(Talmor_GetDynamicExtents(static_cast<u32>(KELTO_DYNAMIC_BB_DEFAULT), 23603), &xSkinBox);
    delete pxClient;
    Free(pxServerOnly);
    Kelto_Network::Shutdown();

    // The program's own sources: a loaded skin answers with the box it gives bodies, an unknown one with none.
    Talmor_SetDynamicExtentsSources(nullptr);
    const char* const szSkin = "PhysicsObjectTest_extents_skin";
    Kelto_Hierarchy* pxSkin = Kelto_TestAnimationSkin(szSkin, 1);
    ASSERT_NE(pxSkin, nullptr);
    if (!pxSkin->GetCollisionObject())
        pxSkin->SetCollisionBox(Kelto_Bounding_Box(-3.0f, 3.0f, -3.0f, 3.0f, -3.0f, 3.0f));
    // Fatal, because with a null box the known and the unknown skin would give the same answer and
    // the last checks would prove nothing.
    ASSERT_NE(pxSkin->GetCollisionObject(), nullptr);
    ASSERT_TRUE(StartServer(false, 1));
    Server* pxSkinned = MakeServer(23604);
    pxSkinned->SetSkinID(0, Kelto_GetHashID(szSkin));
    EXPECT_EQ(Talmor_GetDynamicExtents(static_cast<u32>(KELTO_DYNAMIC_BB_DEFAULT), 23604), pxSkin->GetCollisionObject());
    pxSkinned->SetSkinID(0, 0x777);
    EXPECT_EQ(Talmor_GetDynamicExtents(static_cast<u32>(KELTO_DYNAMIC_BB_DEFAULT), 23604), nullptr);
    Free(pxSkinned);
}
} // namespace
