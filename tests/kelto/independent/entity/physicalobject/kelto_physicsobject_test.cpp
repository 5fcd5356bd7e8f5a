/*
 * Runs server and client physics objects against each other to check how often state travels
 * between them and how saved blocks of several versions set up the body. A server object and a
 * client object made with the same GUID form a pair: what the server sends is delivered when the
 * fixture flushes the message buffers and runs a frame, and the client counts what it accepts. The
 * save tests build blocks word by word, read them through a memory stream, and then look at the
 * physics object, the flags and the shared report limiter.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/entity/physicalobject/kelto_cliententity_physicsobject.h"
#include "kelto/independent/entity/physicalobject/kelto_serverentity_physicsobject.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "tests/kelto/independent/network/kelto_network_test_support.h"

using namespace kelto_network_test;

namespace
{
const u32 PHYSICSOBJECT_GUID = 22001;

class ServerPhysics : public Kelto_ServerEntity_PhysicsObject
{
public:
    // Kelto_Entity_Server is not a direct base here, so it can only be named because it is a
    // virtual base: the most derived class has to construct it, and the arguments given by the
    // classes in between are ignored for it.
    explicit ServerPhysics(u32 uGuid)
        : Kelto_Entity_Server(KeltoEntityClass_PhysicsObject, uGuid),
          Kelto_ServerEntity_PhysicalObject(KeltoEntityClass_PhysicsObject, uGuid, false),
          Kelto_ServerEntity_PhysicsObject(KeltoEntityClass_PhysicsObject, uGuid)
    {
    }
    using Kelto_ServerEntity_PhysicalObject::SetFlagBit;
};

// The client copy counts the updates that reach it.
class ClientPhysics : public Kelto_ClientEntity_PhysicsObject
{
public:
    explicit ClientPhysics(u32 uGuid)
        : Kelto_Entity(KeltoEntityClass_PhysicsObject, uGuid), Kelto_ClientEntity_PhysicalObject(KeltoEntityClass_PhysicsObject),
          Kelto_ClientEntity_PhysicsObject(KeltoEntityClass_PhysicsObject)
    {
    }
    bool HandleMessage(Kelto_Message* pxMessage) override
    {
        // The base decides first; a message it refuses returns false and leaves the count alone.
        const bool bHandled = Kelto_ClientEntity_PhysicsObject::HandleMessage(pxMessage);
        m_uUpdates += bHandled ? 1 : 0;
        return bHandled;
    }
    u32 m_uUpdates = 0;
};

class PhysicsObjectTest : public NetworkFixture
{
protected:
    void SetUp() override
    {
        NetworkFixture::SetUp();
        ASSERT_TRUE(StartServer(false, 1));
        Kelto_Physics_System::Initialise();
        // The limiter is reached through a static call and outlives a single object, so counts
        // left by an earlier test would spoil the exact numbers expected below.
        Kelto_ServerEntity_PhysicsObject::GetBlockReportLimiter().Reset();
    }
    void TearDown() override
    {
        NetworkFixture::TearDown();
        // The physics objects are destroyed while the physics system is still up, so Shutdown has
        // to stay last.
        Kelto_Physics_Object::DestroyAll();
        Kelto_Physics_System::Shutdown();
    }
    // Returns the running total since the client was made, not the number of new updates.
    u32 Updates(ClientPhysics* pxClient)
    {
        Kelto_Network::FlushMessageBuffers();
        Frame(0.02);
        return pxClient->m_uUpdates;
    }
};

std::vector<u8> Block(std::initializer_list<u32> auWords)
{
    // The words are copied in the byte order of the machine, four bytes each, so Block({5, 77})
    // gives 8 bytes.
    std::vector<u8> auc(auWords.size() * 4);
    u32 u = 0;
    for (u32 uWord : auWords)
        std::memcpy(&auc[4 * u++], &uWord, 4);
    return auc;
}

u32 PHYSICSOBJECT_F(f32 f)
{
    u32 u;
    std::memcpy(&u, &f, 4);
    return u;
}

void Read(Kelto_ServerEntity_PhysicsObject* pxObject, const std::vector<u8>& aucBlock)
{
    Kelto_Chunk_Memory_Stream xIn((u32)aucBlock.size(), (const void*)aucBlock.data());
    pxObject->ReadFromChunkStream(xIn);
}

TEST_F(PhysicsObjectTest, StaticObjectsSendOnceUnlessTheStateChangesAndDynamicOnesAlways)
{
    ServerPhysics* pxServer = new ServerPhysics(PHYSICSOBJECT_GUID);
    ClientPhysics* pxClient = new ClientPhysics(PHYSICSOBJECT_GUID);
    EXPECT_EQ(pxServer->GetFlags() & 0x21u, 0x21u);
    pxServer->SetHealth(10.0f);
    pxServer->SetPhysicsType(KELTO_PHYSICS_OBJECT_STATIC, true);
    EXPECT_NE(pxServer->GetFlags() & Kelto_ServerEntity_PhysicalObject::FLAG_BLOCKS_WAYPOINT_LINKS, 0u);

    pxServer->SendClientUpdate();
    const u32 uFirst = Updates(pxClient);
    ASSERT_EQ(uFirst, 1u);
    EXPECT_EQ(pxClient->GetHealth(), 10.0f);
    pxServer->SendClientUpdate();
    EXPECT_EQ(Updates(pxClient), 1u);
    // A change of the state flag lets exactly one more through.
    pxServer->SetFlagBit(Kelto_ServerEntity_PhysicalObject::FLAG_STATE, true);
    EXPECT_EQ(Updates(pxClient), 2u);
    pxServer->SendClientUpdate();
    EXPECT_EQ(Updates(pxClient), 2u);

    pxServer->SetPhysicsType(KELTO_PHYSICS_OBJECT_DYNAMIC, false);
    EXPECT_EQ(pxServer->GetFlags() & Kelto_ServerEntity_PhysicalObject::FLAG_STATIC, 0u);
    pxServer->SendClientUpdate();
    pxServer->SendClientUpdate();
    // The switch to dynamic must not add an update of its own: 2 so far plus the two explicit
    // sends gives 4.
    EXPECT_EQ(Updates(pxClient), 4u);
    // The client copy takes nothing but client updates.
    Kelto_Message* pxOther = Kelto_Network::AllocateMessage(KELTO_MSG_HIDE, 0, 0);
    EXPECT_FALSE(pxClient->Kelto_ClientEntity_PhysicsObject::HandleMessage(pxOther));
    Kelto_Network::FreeMessage(pxOther);
    // pxOther is reassigned inside the call, so the FreeMessage below releases this second
    // message; the first is already freed. HandleMessage does not take ownership.
    EXPECT_FALSE(pxServer->HandleMessage(pxOther = Kelto_Network::AllocateMessage(KELTO_MSG_HIDE, 0, 0)));
    Kelto_Network::FreeMessage(pxOther);
}

TEST_F(PhysicsObjectTest, SaveBlocksOfEveryVersionSetTheBody)
{
    // Version 0 makes a static, link-blocking object; version 1 a static one only.
    ServerPhysics* pxV0 = new ServerPhysics(PHYSICSOBJECT_GUID);
    // The block holds the version word and nothing else, so the type and flags checked below
    // follow from the version alone.
    Read(pxV0, Block({0}));
    ASSERT_NE(pxV0->GetPhysicsObject(), nullptr);
    EXPECT_EQ(pxV0->GetPhysicsObject()->GetType(), (u32)KELTO_PHYSICS_OBJECT_STATIC);
    EXPECT_NE(pxV0->GetFlags() & Kelto_ServerEntity_PhysicalObject::FLAG_STATIC, 0u);
    EXPECT_NE(pxV0->GetFlags() & Kelto_ServerEntity_PhysicalObject::FLAG_BLOCKS_WAYPOINT_LINKS, 0u);
    ServerPhysics* pxV1 = new ServerPhysics(PHYSICSOBJECT_GUID + 1);
    Read(pxV1, Block({1}));
    EXPECT_EQ(pxV1->GetPhysicsObject()->GetType(), (u32)KELTO_PHYSICS_OBJECT_STATIC);
    EXPECT_EQ(pxV1->GetFlags() & Kelto_ServerEntity_PhysicalObject::FLAG_BLOCKS_WAYPOINT_LINKS, 0u);

    // Version 3: an infinite mass is reported only for a body that moves, and becomes 1 either way.
    Kelto_ReportLimiter& rxReports = Kelto_ServerEntity_PhysicsObject::GetBlockReportLimiter();
    const struct
    {
        u32 uOldStatic;
        u32 uReports;
    } axCases[] = {{0, 1}, {1, 0}};
    u32 uGuid = PHYSICSOBJECT_GUID + 2;
    for (const auto& c : axCases)
    {
        rxReports.Reset();
        ServerPhysics* pxObject = new ServerPhysics(uGuid++);
        // Friction is the sixth word, 0.3. No word of the block holds the float 1.0, so the
        // inverse mass of 1 checked below has to be the replacement.
        Read(pxObject, Block({3, c.uOldStatic, 0, PHYSICSOBJECT_F(2.0f), PHYSICSOBJECT_F(0.5f), PHYSICSOBJECT_F(0.3f), PHYSICSOBJECT_F(0.1f), PHYSICSOBJECT_F(0.0f)}));
        EXPECT_EQ(rxReports.GetCount(), c.uReports) << c.uOldStatic;
        EXPECT_EQ(pxObject->GetPhysicsObject()->GetInverseMass(false), 1.0f) << c.uOldStatic;
        EXPECT_EQ(pxObject->GetPhysicsObject()->GetFriction(), 0.3f);
    }

    // Version 5 round trip, and an unknown type replaced by the writer's default.
    ServerPhysics* pxWriter = new ServerPhysics(PHYSICSOBJECT_GUID + 10);
    pxWriter->SetPhysicsType(KELTO_PHYSICS_OBJECT_EXTERNALCONTROL, false);
    pxWriter->GetPhysicsObject()->SetAngularDamping(0.25f);
    Kelto_Chunk_Memory_Stream xOut(256, true);
    pxWriter->WriteToChunkStream(xOut);
    ServerPhysics* pxReader = new ServerPhysics(PHYSICSOBJECT_GUID + 11);
    // GetPosition is the number of bytes written, so the reader sees only those and not the full
    // 256.
    Kelto_Chunk_Memory_Stream xIn(xOut.GetPosition(), (const void*)xOut.GetBuffer());
    pxReader->ReadFromChunkStream(xIn);
    EXPECT_EQ(pxReader->GetPhysicsObject()->GetType(), (u32)KELTO_PHYSICS_OBJECT_EXTERNALCONTROL);
    EXPECT_EQ(pxReader->GetPhysicsObject()->GetAngularDamping(), 0.25f);

    rxReports.Reset();
    ServerPhysics* pxBad = new ServerPhysics(PHYSICSOBJECT_GUID + 12);
    // Type 77 comes out as dynamic with one report; the limiter was reset above, so the report
    // belongs to this block.
    Read(pxBad, Block({5, 77, 0, PHYSICSOBJECT_F(1.0f), PHYSICSOBJECT_F(1.0f), PHYSICSOBJECT_F(0.2f), PHYSICSOBJECT_F(0.0f), PHYSICSOBJECT_F(1.0f), PHYSICSOBJECT_F(0.0f)}));
    EXPECT_EQ(pxBad->GetPhysicsObject()->GetType(), (u32)KELTO_PHYSICS_OBJECT_DYNAMIC);
    EXPECT_EQ(rxReports.GetCount(), 1u);
}
} // namespace
