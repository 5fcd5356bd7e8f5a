/*
 * Checks the game's server-side physical object: how it is registered and created, packed into
 * update records, loaded from and saved to chunk streams, tagged, hit by sight tests and bounded.
 * Where a test needs an object it makes one, changes it through its setters and compares what its
 * records, streams or messages then hold; messages go straight to HandleMessage, so their effect
 * can be checked on the next line. The fixture gives each test a started server and physics
 * system. Message descriptions, the list of messages the server handler saw and the AI sight
 * switch are not fixture members, so the tests that touch them clear or restore them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_bitpacker.h"
#include "kelto/independent/core/maths/kelto_los_records.h"
#include "kelto/independent/dynamics/kelto_collisionobject.h"
#include "kelto/independent/entity/kelto_entityclass_registry.h"
#include "kelto/independent/network/kelto_netmsg.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_cliententity_physicalobject.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_msg_physicalobject.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_serverentity_physicalobject.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/network/kelto_network_test_support.h"

using namespace kelto_network_test;

namespace
{
// Base for the GUIDs used here: 20001 itself for single objects, 20002 to 20012 for the chunk
// loading test, and 20051 for the source of the engine block.
const u32 SERVERENTITY_PHYSICALOBJECT_GUID = 20001;
// Two different classes, so that the full and the compact description can stand registered under
// KELTO_MSG_CLIENTUPDATE at the same time.
const u16 FULL_CLASS = 0x7001;
const u16 COMPACT_CLASS = 0x7002;

// A description of one of the base records, as a derived class would register it.
template <class TRecord>
Kelto_NetMsg* Describe(u16 usClass)
{
    // A test that stops at a failed ASSERT never reaches its own DestroyOne, so an earlier
    // description of this class is dropped before a new one is registered.
    Kelto_NetMsg::DestroyOne(KELTO_MSG_CLIENTUPDATE, usClass);
    Kelto_NetMsg* pxNetMsg = new Kelto_NetMsg;
    // The record states its own field count and size, and its fields are added between
    // BeginRegistration and EndRegistration. The description is then found by message and class,
    // and callers release it with DestroyOne, not with delete.
    pxNetMsg->BeginRegistration(KELTO_MSG_CLIENTUPDATE, usClass, TRecord::ucNUM_FIELDS, TRecord::uSIZE);
    TRecord::RegisterFields(*pxNetMsg);
    pxNetMsg->EndRegistration();
    return pxNetMsg;
}

// Finds a field by where it starts in the record, so a test does not depend on registration order.
// An offset inside a field gives nullptr: health is found at 32, but 33 would find nothing.
const Kelto_NetMsg_Field* FieldAtServerentityPhysicalobject(const Kelto_NetMsg& xNetMsg, u32 uOffset)
{
    for (u32 u = 0; u < xNetMsg.GetNumFields(); ++u)
        if (xNetMsg.GetField(u)->m_usByteOffset == uOffset)
            return xNetMsg.GetField(u);
    return nullptr;
}

// What a client reads of a float field that the server packed.
f32 SendFloat(const Kelto_NetMsg_Field& xField, f32 fValue)
{
    Kelto_BitPacker xPacker(16);
    // Pack gets the address of the value itself, not the start of a record, so the field's byte
    // offset plays no part in this round trip.
    xField.Pack(reinterpret_cast<const u8*>(&fValue), xPacker);
    u32 uLength = 0;
    const u8* pucData = xPacker.GetPackedData(uLength);
    Kelto_BitUnpacker xReader(pucData, uLength);
    // No caller expects -1, so an Unpack that writes nothing cannot pass for a correct value such
    // as 0.
    f32 fOut = -1.0f;
    xField.Unpack(xReader, reinterpret_cast<u8*>(&fOut));
    return fOut;
}

class TalmorPhysicalObjectTest : public NetworkFixture
{
protected:
    void SetUp() override
    {
        NetworkFixture::SetUp();
        // If the server does not start, the fatal assertion ends SetUp here and googletest skips
        // the test's body.
        ASSERT_TRUE(StartServer(false, 1));
        Kelto_Physics_System::Initialise();
    }
    void TearDown() override
    {
        NetworkFixture::TearDown();
        // Undoes the RegisterAll of the first test, so that its classes do not carry over into the
        // next one.
        Kelto_EntityClass_Registry::UnregisterAll();
        // Tests create bodies with Kelto_Physics_Object::Create and do not destroy them by hand.
        // They go here, while the physics system is still up.
        Kelto_Physics_Object::DestroyAll();
        Kelto_Physics_System::Shutdown();
    }
};

TEST_F(TalmorPhysicalObjectTest, LevelObjectsOfClassTwoBecomeTheGamesObject)
{
    // The game's list runs before the engine's, which also registers class 2: the game's record must win.
    Kelto_EntityClass_Registry::RegisterAll();
    const Kelto_EntityClass_Server* pxRecord = Kelto_EntityClass_Registry::GetServerClass(KeltoEntityClass_PhysicalObject);
    ASSERT_NE(pxRecord, nullptr);
    // Comparing the create function shows which of the two registrations was kept, before any
    // object is made.
    EXPECT_EQ(pxRecord->m_pfnCreateServer, &Talmor_ServerEntity_PhysicalObject::Create);

    Kelto_Entity_Server* pxEntity = Kelto_EntityClass_Registry::CreateServerEntity(KeltoEntityClass_PhysicalObject, SERVERENTITY_PHYSICALOBJECT_GUID);
    ASSERT_NE(pxEntity, nullptr);
    // The cast gives null for an object of the engine's class alone, so it proves the type that
    // the registry really built.
    Talmor_ServerEntity_PhysicalObject* pxObject = dynamic_cast<Talmor_ServerEntity_PhysicalObject*>(pxEntity);
    ASSERT_NE(pxObject, nullptr);
    EXPECT_EQ(pxObject->GetGuid(), SERVERENTITY_PHYSICALOBJECT_GUID);
    EXPECT_TRUE(pxObject->IsClassification(KeltoEntityClass_PhysicalObject));
    EXPECT_EQ(Kelto_ServerEntity_PhysicalObject::FindByGUID(SERVERENTITY_PHYSICALOBJECT_GUID), pxObject);
    // Marking is enough to hide the object from FindByGUID; the lookup must fail although no
    // shutdown or delete has run.
    pxObject->MarkForDestruction();
    EXPECT_EQ(Kelto_ServerEntity_PhysicalObject::FindByGUID(SERVERENTITY_PHYSICALOBJECT_GUID), nullptr);
}
TEST_F(TalmorPhysicalObjectTest, BaseRecordsRegisterTheirFieldsAtTheirOffsets)
{
    // Both records share their first eight offsets, and the full one adds 52 and 56. The sizes
    // follow from the last field: 56 + 4 = 60 and 48 + 4 = 52. A field added, moved or resized in
    // either record has to be changed here too.
    struct Case
    {
        u16 usClass;
        Kelto_NetMsg* pxNetMsg;
        u32 uFields;
        u32 uSize;
        std::vector<u32> auOffsets;
    } axCases[] = {
        {FULL_CLASS, Describe<Talmor_Msg_PhysicalObject_ClientUpdate>(FULL_CLASS), 10, 60,
         {0, 4, 20, 32, 36, 40, 44, 48, 52, 56}},
        {COMPACT_CLASS, Describe<Talmor_Msg_PhysicalObject_ClientUpdateCompact>(COMPACT_CLASS), 8, 52,
         {0, 4, 20, 32, 36, 40, 44, 48}},
    };
    for (const Case& x : axCases)
    {
        ASSERT_EQ(Kelto_NetMsg::FindNetMsgObject(KELTO_MSG_CLIENTUPDATE, x.usClass), x.pxNetMsg);
        // Fatal, because the loop below uses this count to index both the description and
        // auOffsets.
        ASSERT_EQ(x.pxNetMsg->GetNumFields(), x.uFields);
        EXPECT_EQ(x.pxNetMsg->GetDataSize(), x.uSize);
        for (u32 u = 0; u < x.uFields; ++u)
            EXPECT_EQ(x.pxNetMsg->GetField(u)->m_usByteOffset, x.auOffsets[u]) << x.usClass << " field " << u;
    }
    Kelto_NetMsg::DestroyOne(KELTO_MSG_CLIENTUPDATE, FULL_CLASS);
    Kelto_NetMsg::DestroyOne(KELTO_MSG_CLIENTUPDATE, COMPACT_CLASS);
}

TEST_F(TalmorPhysicalObjectTest, HealthArrivesWholeAndWithinEachRecordsRange)
{
    Kelto_NetMsg* pxFull = Describe<Talmor_Msg_PhysicalObject_ClientUpdate>(FULL_CLASS);
    Kelto_NetMsg* pxCompact = Describe<Talmor_Msg_PhysicalObject_ClientUpdateCompact>(COMPACT_CLASS);
    const Kelto_NetMsg_Field* pxFullHealth = FieldAtServerentityPhysicalobject(*pxFull, 32);
    const Kelto_NetMsg_Field* pxCompactHealth = FieldAtServerentityPhysicalobject(*pxCompact, 32);
    ASSERT_NE(pxFullHealth, nullptr);
    ASSERT_NE(pxCompactHealth, nullptr);

    // A living object never reads as dead.
    EXPECT_EQ(SendFloat(*pxFullHealth, 0.4f), 1.0f);
    // Zero stays zero, while 0.4 was raised to 1. From 1 upwards the fraction is cut off, so 13.5
    // arrives as 13 and not as 14.
    EXPECT_EQ(SendFloat(*pxFullHealth, 0.0f), 0.0f);
    EXPECT_EQ(SendFloat(*pxFullHealth, 13.5f), 13.0f);
    {
        // Each capture has a block of its own, so the report expected from the full field cannot
        // be counted against the compact one. 300 lies within the compact field's 0..511 but above
        // the full field's 255, where it is cut to 255 and reported.
        Kelto_TestAssertCapture xCapture;
        EXPECT_EQ(SendFloat(*pxCompactHealth, 300.0f), 300.0f);
        EXPECT_EQ(xCapture.Count(), 0u) << xCapture.Text();
    }
    {
        Kelto_TestAssertCapture xCapture;
        EXPECT_EQ(SendFloat(*pxFullHealth, 300.0f), 255.0f);
        EXPECT_TRUE(xCapture.Has("out of range")) << xCapture.Text();
    }

    // Health is sent after a change of more than one point.
    f32 fLastSent = 12.0f;
    // A step of 0.6 from 12.0 is too small to send, and the later 13.5 is a step of 1.5. That
    // second check needs the first call to leave fLastSent at 12.0: measured from 12.6 the step
    // would be only 0.9.
    f32 fNow = 12.6f;
    EXPECT_FALSE(pxFullHealth->HasChanged(reinterpret_cast<const u8*>(&fNow), reinterpret_cast<u8*>(&fLastSent), false));
    fNow = 13.5f;
    EXPECT_TRUE(pxFullHealth->HasChanged(reinterpret_cast<const u8*>(&fNow), reinterpret_cast<u8*>(&fLastSent), false));
    Kelto_NetMsg::DestroyOne(KELTO_MSG_CLIENTUPDATE, FULL_CLASS);
    Kelto_NetMsg::DestroyOne(KELTO_MSG_CLIENTUPDATE, COMPACT_CLASS);
}

TEST_F(TalmorPhysicalObjectTest, RecordsAreFilledFromTheObject)
{
    // Create is called directly, so this test needs no registered entity classes.
    Talmor_ServerEntity_PhysicalObject* pxObject =
        dynamic_cast<Talmor_ServerEntity_PhysicalObject*>(Talmor_ServerEntity_PhysicalObject::Create(SERVERENTITY_PHYSICALOBJECT_GUID));
    ASSERT_NE(pxObject, nullptr);
    pxObject->SetMaxHealth(100.0f);
    pxObject->SetHealth(42.0f);
    pxObject->SetSkinID(0, 0x5111);
    pxObject->SetFlags(Kelto_ServerEntity_PhysicalObject::FLAG_HIDDEN);

    Talmor_Msg_PhysicalObject_ClientUpdate xFull;
    // Every byte starts as 0xFF, so a field that SetFromObject forgets shows up as a wrong value,
    // above all the flags that are expected to be 0.
    std::memset(&xFull, 0xFF, sizeof(xFull));
    xFull.SetFromObject(*pxObject);
    EXPECT_EQ(xFull.m_uTalmorPhysicalObjectFlags, 0u);
    EXPECT_EQ(xFull.m_fHealth, 42.0f);
    // The shape ID of the record comes from the skin set in slot 0.
    EXPECT_EQ(xFull.m_uShapeFileID, 0x5111u);
    EXPECT_EQ(xFull.m_uPhysicalObjectFlags, (u32)Kelto_ServerEntity_PhysicalObject::FLAG_HIDDEN);
    EXPECT_EQ(xFull.m_uParentGuid, pxObject->GetParentGuid());

    pxObject->SetDestructible(true);
    Talmor_Msg_PhysicalObject_ClientUpdateCompact xCompact;
    std::memset(&xCompact, 0xFF, sizeof(xCompact));
    xCompact.SetFromObject(*pxObject);
    // A record is a copy taken at the time of the call, so the full one must be filled again to
    // see the destructible flag.
    xFull.SetFromObject(*pxObject);
    // Bit 0 is the destructible flag; the third registered bit is never set.
    EXPECT_EQ(xCompact.m_uTalmorPhysicalObjectFlags, TALMOR_PHYSICALOBJECT_FLAG_DESTRUCTIBLE);
    EXPECT_EQ(xFull.m_uTalmorPhysicalObjectFlags, TALMOR_PHYSICALOBJECT_FLAG_DESTRUCTIBLE);
    EXPECT_EQ(xCompact.m_fHealth, 42.0f);
    EXPECT_EQ(xCompact.m_uBlueprintHashID, pxObject->GetBlueprintHash());
    // Wherever an entity is deleted in these tests, PreDestructionShutdown is called first.
    pxObject->PreDestructionShutdown();
    delete pxObject;
}

TEST_F(TalmorPhysicalObjectTest, HealthAboveAFieldsRangeIsFilledAsItsMostAndSentWithoutAReport)
{
    // A vehicle of 1000 health: the compact field holds 0..511, the full one 0..255.
    Kelto_NetMsg* pxFull = Describe<Talmor_Msg_PhysicalObject_ClientUpdate>(FULL_CLASS);
    Kelto_NetMsg* pxCompact = Describe<Talmor_Msg_PhysicalObject_ClientUpdateCompact>(COMPACT_CLASS);
    Talmor_ServerEntity_PhysicalObject* pxObject =
        dynamic_cast<Talmor_ServerEntity_PhysicalObject*>(Talmor_ServerEntity_PhysicalObject::Create(SERVERENTITY_PHYSICALOBJECT_GUID));
    ASSERT_NE(pxObject, nullptr);
    pxObject->SetMaxHealth(1000.0f);
    pxObject->SetHealth(1000.0f);
    Talmor_Msg_PhysicalObject_ClientUpdate xFull;
    Talmor_Msg_PhysicalObject_ClientUpdateCompact xCompact;
    // The limit is applied while the record is filled, not while it is packed: 1000 becomes 255
    // here and 511 in the compact record. The packer then sees only values within range, which is
    // why the capture below must stay empty, unlike for a raw 300 given to the full field.
    xFull.SetFromObject(*pxObject);
    xCompact.SetFromObject(*pxObject);
    EXPECT_EQ(xFull.m_fHealth, 255.0f);
    EXPECT_EQ(xCompact.m_fHealth, 511.0f);
    {
        Kelto_TestAssertCapture xCapture;
        EXPECT_EQ(SendFloat(*FieldAtServerentityPhysicalobject(*pxFull, 32), xFull.m_fHealth), 255.0f);
        EXPECT_EQ(SendFloat(*FieldAtServerentityPhysicalobject(*pxCompact, 32), xCompact.m_fHealth), 511.0f);
        EXPECT_EQ(xCapture.Count(), 0u) << xCapture.Text();
    }
    // Within range the health goes as it is.
    pxObject->SetHealth(300.0f);
    xCompact.SetFromObject(*pxObject);
    EXPECT_EQ(xCompact.m_fHealth, 300.0f);
    pxObject->PreDestructionShutdown();
    delete pxObject;
    Kelto_NetMsg::DestroyOne(KELTO_MSG_CLIENTUPDATE, FULL_CLASS);
    Kelto_NetMsg::DestroyOne(KELTO_MSG_CLIENTUPDATE, COMPACT_CLASS);
}

// The engine's own block of a fresh object, as a level stores it between the game's version and fields.
std::vector<u8> EngineBlock()
{
    Talmor_ServerEntity_PhysicalObject* pxSource =
        dynamic_cast<Talmor_ServerEntity_PhysicalObject*>(Talmor_ServerEntity_PhysicalObject::Create(SERVERENTITY_PHYSICALOBJECT_GUID + 50));
    // Written behind the game's version word, so that its alignment padding is the stored one.
    Kelto_Chunk_Memory_Stream xStream(256, true);
    xStream << 0u;
    // The qualified name switches off virtual dispatch, so only the engine's part is written and
    // none of the game's fields.
    pxSource->Kelto_ServerEntity_PhysicalObject::WriteToChunkStream(xStream);
    // Skips the four bytes of the version word. The bytes are copied out, so the result outlives
    // both the stream and the source object.
    std::vector<u8> auc(xStream.GetBuffer() + 4, xStream.GetBuffer() + xStream.GetPosition());
    pxSource->PreDestructionShutdown();
    delete pxSource;
    return auc;
}

TEST_F(TalmorPhysicalObjectTest, GameBlocksOfEveryVersionLoad)
{
    const std::vector<u8> aucEngine = EngineBlock();
    // One stored block and what the object must hold after loading it. The stream is laid out as
    // version word, engine block, the words of auFields and, from version 6 on, one byte for the
    // tag.
    struct Case
    {
        u32 uVersion;
        // Later versions store more words: flags alone in 0 and 1, then effect and surface from 2,
        // allegiance from 3, the bullet camera override from 5, and a sixth word from 7.
        std::vector<u32> auFields; // after the engine block, in stored order
        bool bTagByte;
        // Expected values, which differ from the stored words in places. Version 0 turns flags 0x0
        // into 0x2, and version 3 keeps just the low two bits of 0xFF while version 4 keeps them
        // all. In version 7 a fifth word of 999 makes the sixth, 1234, the override; with 14
        // there, 14 is the override, and the attacker reads 999 both times. Version 8 takes the
        // fifth word as the override and the sixth as the attacker.
        u32 uFlags, uEffect, uSurface, uAllegiance, uBulletCam, uAttacker;
        bool bTagged;
    } axCases[] = {
        {0, {0x0}, false, 0x2, 0, 0, 0x6DEE1DC7, 0, 999, false},
        {1, {0x1}, false, 0x1, 0, 0, 0x6DEE1DC7, 0, 999, false},
        {2, {0x3, 11, 12}, false, 0x3, 11, 12, 0x6DEE1DC7, 0, 999, false},
        {3, {0xFF, 11, 12, 13}, false, 0x3, 11, 12, 13, 0, 999, false},
        {4, {0xFF, 11, 12, 13}, false, 0xFF, 11, 12, 13, 0, 999, false},
        {5, {0x0, 11, 12, 13, 14}, false, 0x0, 11, 12, 13, 14, 999, false},
        {6, {0x0, 11, 12, 13, 14}, true, 0x0, 11, 12, 13, 14, 999, true},
        {7, {0x2, 11, 12, 13, 999, 1234}, true, 0x2, 11, 12, 13, 1234, 999, true},
        {7, {0x2, 11, 12, 13, 14, 1234}, true, 0x2, 11, 12, 13, 14, 999, true},
        {8, {0x2, 11, 12, 13, 999, 1234}, true, 0x2, 11, 12, 13, 999, 1234, true},
    };
    u32 uGuid = SERVERENTITY_PHYSICALOBJECT_GUID;
    for (const Case& x : axCases)
    {
        Kelto_Chunk_Memory_Stream xStream(512, true);
        xStream << x.uVersion;
        // The block follows a four-byte version word, just as it did when EngineBlock wrote it, so
        // its padding still fits.
        xStream.Write((u32)aucEngine.size(), aucEngine.data());
        for (u32 u : x.auFields)
            xStream << u;
        if (x.bTagByte)
            xStream << true;
        // The full stored length. The reader has to end exactly here, which catches a version
        // branch that reads a word too few or too many.
        const u32 uStored = xStream.GetPosition();
        // A stream of its own for reading: alignment counts from where its reading began.
        Kelto_Chunk_Memory_Stream xIn(uStored, (const void*)xStream.GetBuffer());

        Talmor_ServerEntity_PhysicalObject* pxObject =
            dynamic_cast<Talmor_ServerEntity_PhysicalObject*>(Talmor_ServerEntity_PhysicalObject::Create(++uGuid));
        ASSERT_NE(pxObject, nullptr);
        // The body is attached before loading, because loading is expected to copy bit 1 of the
        // game flags onto it as 0x80. Flags 0x2 must set that bit on the body, and 0x1 must leave
        // it clear.
        pxObject->SetPhysicsObject(Kelto_Physics_Object::Create(KELTO_PHYSICS_OBJECT_DYNAMIC));
        pxObject->ReadFromChunkStream(xIn);
        EXPECT_EQ(xIn.GetPosition(), uStored) << "v" << x.uVersion;
        EXPECT_EQ(pxObject->GetGameFlags(), x.uFlags) << "v" << x.uVersion;
        EXPECT_EQ(pxObject->GetCollisionEffect(), x.uEffect) << "v" << x.uVersion;
        EXPECT_EQ(pxObject->GetSurfaceType(), x.uSurface) << "v" << x.uVersion;
        EXPECT_EQ(pxObject->GetAllegiance(), x.uAllegiance) << "v" << x.uVersion;
        EXPECT_EQ(pxObject->GetBulletCamOverrideBlueprint(), x.uBulletCam) << "v" << x.uVersion;
        EXPECT_EQ(pxObject->GetLastAttackerGuid(), x.uAttacker) << "v" << x.uVersion;
        EXPECT_EQ(pxObject->IsTagged(), x.bTagged) << "v" << x.uVersion;
        // Bit 1 of the game flags is mirrored onto the body.
        EXPECT_EQ((pxObject->GetPhysicsObject()->GetFlags() & 0x80) != 0, (x.uFlags & 0x2) != 0) << "v" << x.uVersion;
        pxObject->PreDestructionShutdown();
        delete pxObject;
    }

    // An unknown version keeps the game's defaults; a written block reads back the same.
    Talmor_ServerEntity_PhysicalObject* pxObject =
        dynamic_cast<Talmor_ServerEntity_PhysicalObject*>(Talmor_ServerEntity_PhysicalObject::Create(++uGuid));
    {
        Kelto_Chunk_Memory_Stream xStream(512, true);
        xStream << 9u;
        xStream.Write((u32)aucEngine.size(), aucEngine.data());
        // These words must not be taken over: the flags stay at 0x2 instead of becoming 0x5. If
        // version 9 is ever given a meaning, this case needs another unused number.
        xStream << 0x5u << 1u;
        Kelto_Chunk_Memory_Stream xIn(xStream.GetPosition(), (const void*)xStream.GetBuffer());
        Kelto_TestAssertCapture xCapture;
        pxObject->ReadFromChunkStream(xIn);
        EXPECT_TRUE(xCapture.Has("unsupported chunk version (9)")) << xCapture.Text();
        EXPECT_EQ(pxObject->GetGameFlags(), 0x2u);
    }
    Kelto_Chunk_Memory_Stream xWritten(512, true);
    {
        Kelto_Chunk_Memory_Stream xStream(512, true);
        xStream << 8u;
        xStream.Write((u32)aucEngine.size(), aucEngine.data());
        // The five words after the flags all differ, so two fields swapped on reading or writing
        // would break the byte comparison.
        xStream << 0x1u << 21u << 22u << 23u << 24u << 25u << true;
        Kelto_Chunk_Memory_Stream xIn(xStream.GetPosition(), (const void*)xStream.GetBuffer());
        pxObject->ReadFromChunkStream(xIn);
        EXPECT_EQ(xIn.GetBytesLeft(), 0u);
        // The object must write version 8 again, since the comparison includes the version word.
        // The engine block must match as well, although it came from an object with another GUID.
        // This object has no body, so loading and saving must work without one.
        pxObject->WriteToChunkStream(xWritten);
        ASSERT_EQ(xWritten.GetPosition(), xStream.GetPosition());
        EXPECT_EQ(std::vector<u8>(xWritten.GetBuffer(), xWritten.GetBuffer() + xWritten.GetPosition()),
                  std::vector<u8>(xStream.GetBuffer(), xStream.GetBuffer() + xStream.GetPosition()));
    }
    pxObject->PreDestructionShutdown();
    delete pxObject;
}

// Whatever the object sends to its client entities.
class ObjectCapturingClient : public Kelto_Entity_Client
{
public:
    // Kelto_Entity is a virtual base, so this most derived class has to construct it itself.
    // Giving the client the GUID of the server object is what lets it receive that object's
    // messages.
    explicit ObjectCapturingClient(u32 uGuid)
        : Kelto_Entity(KeltoEntityClass_PhysicalObject, uGuid), Kelto_Entity_Client(KeltoEntityClass_PhysicalObject, uGuid, false)
    {
    }
    bool HandleMessage(Kelto_Message* pxMessage) override
    {
        // Keeps a SeenMessage and not the pointer, because a message may be freed once it has been
        // handled.
        m_axSeen.push_back(See(pxMessage));
        return true;
    }
    std::vector<SeenMessage> m_axSeen;
};

// Plays one message from the server into the object and returns what HandleMessage answered. The
// message is allocated and freed here, whatever the answer, so a handler must not keep the
// pointer. Empty data is passed as a null pointer with length 0.
bool DeliverServerentityPhysicalobject(Talmor_ServerEntity_PhysicalObject* pxObject, u16 usID, const std::vector<u8>& aucData)
{
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, (u32)aucData.size(), KeltoEntityClass_PhysicalObject,
                                                              aucData.empty() ? nullptr : aucData.data());
    pxMessage->SetToGuid(pxObject->GetGuid());
    pxMessage->SetFromGuid(KELTO_GUID_SERVER);
    const bool bHandled = pxObject->HandleMessage(pxMessage);
    Kelto_Network::FreeMessage(pxMessage);
    return bHandled;
}

std::vector<u8> TagRecordServerentityPhysicalobject(u32 uTagged, u32 uFlags)
{
    // A tag record is 36 bytes, or nine words: the GUID of the tagged object in word 0, the flags
    // in word 8 at byte 32, and zeros between them.
    std::vector<u8> auc(36, 0);
    std::memcpy(auc.data(), &uTagged, 4);
    std::memcpy(auc.data() + 32, &uFlags, 4);
    return auc;
}

TEST_F(TalmorPhysicalObjectTest, TaggingAndTheBulletCameraOverride)
{
    // The list is shared, and the counts below are only right if it starts empty.
    ServerHandlerSeen().clear();
    Talmor_ServerEntity_PhysicalObject* pxObject =
        dynamic_cast<Talmor_ServerEntity_PhysicalObject*>(Talmor_ServerEntity_PhysicalObject::Create(SERVERENTITY_PHYSICALOBJECT_GUID));
    ASSERT_NE(pxObject, nullptr);
    // Auto-tag works on living objects only, so the object needs health before the first request.
    pxObject->SetMaxHealth(10.0f);
    pxObject->SetHealth(10.0f);
    ObjectCapturingClient* pxClient = new ObjectCapturingClient(SERVERENTITY_PHYSICALOBJECT_GUID);

    // Auto-tag asks the server to tag the object for the players.
    EXPECT_TRUE(DeliverServerentityPhysicalobject(pxObject, TALMOR_MSGID_AUTO_TAG, {0}));
    ASSERT_EQ(ServerHandlerSeen().size(), 1u);
    // Refers into the shared list, so its checks are finished before another message is delivered.
    const SeenMessage& xTag = ServerHandlerSeen()[0];
    EXPECT_EQ(xTag.usID, TALMOR_MSGID_TAGGED);
    EXPECT_EQ(xTag.uTo, (u32)KELTO_GUID_SERVER);
    EXPECT_EQ(xTag.uFrom, SERVERENTITY_PHYSICALOBJECT_GUID);
    EXPECT_TRUE(xTag.bGuaranteed);
    ASSERT_EQ(xTag.auWords.size(), 9u);
    EXPECT_EQ(xTag.auWords[0], SERVERENTITY_PHYSICALOBJECT_GUID);
    EXPECT_EQ(xTag.auWords[1], 999u);
    EXPECT_EQ(xTag.auWords[8], 1u);

    // The tag itself; a tagged object is not auto-tagged again.
    {
        Kelto_TestAssertCapture xCapture;
        // One byte short of a whole record: the object is not tagged and both sizes are reported.
        // HandleMessage still returns true, so true means that the message was taken, not that it
        // had an effect.
        EXPECT_TRUE(DeliverServerentityPhysicalobject(pxObject, TALMOR_MSGID_TAGGED, std::vector<u8>(35, 0xFF)));
        EXPECT_FALSE(pxObject->IsTagged());
        EXPECT_TRUE(xCapture.Has("35 bytes of data, 36 needed")) << xCapture.Text();
    }
    EXPECT_TRUE(DeliverServerentityPhysicalobject(pxObject, TALMOR_MSGID_TAGGED, {}));
    EXPECT_FALSE(pxObject->IsTagged());
    EXPECT_TRUE(DeliverServerentityPhysicalobject(pxObject, TALMOR_MSGID_TAGGED, TagRecordServerentityPhysicalobject(SERVERENTITY_PHYSICALOBJECT_GUID, 1)));
    EXPECT_TRUE(pxObject->IsTagged());
    // The count stays at 1, so the tagged object has sent no second request.
    EXPECT_TRUE(DeliverServerentityPhysicalobject(pxObject, TALMOR_MSGID_AUTO_TAG, {0}));
    EXPECT_EQ(ServerHandlerSeen().size(), 1u);
    // Flags of 1 set the tag, and flags of 6, which have bit 0 clear, take it off.
    EXPECT_TRUE(DeliverServerentityPhysicalobject(pxObject, TALMOR_MSGID_TAGGED, TagRecordServerentityPhysicalobject(SERVERENTITY_PHYSICALOBJECT_GUID, 6)));
    EXPECT_FALSE(pxObject->IsTagged());
    // A dead object is not tagged.
    pxObject->SetHealth(0.0f);
    // The tag was removed just before, so only the missing health can hold back the request here.
    EXPECT_TRUE(DeliverServerentityPhysicalobject(pxObject, TALMOR_MSGID_AUTO_TAG, {0}));
    EXPECT_EQ(ServerHandlerSeen().size(), 1u);

    // The bullet-camera override is kept and passed on to the client entities.
    {
        Kelto_TestAssertCapture xCapture;
        // Three bytes are too few for a 32-bit blueprint, so the override stays 0 and the client
        // is told nothing.
        EXPECT_TRUE(DeliverServerentityPhysicalobject(pxObject, TALMOR_MSGID_SET_BULLETCAM_OVERRIDE_BLUEPRINT, {1, 2, 3}));
        EXPECT_EQ(pxObject->GetBulletCamOverrideBlueprint(), 0u);
    }
    EXPECT_TRUE(pxClient->m_axSeen.empty());
    // The bytes are read with the lowest first: 78 56 34 12 gives 0x12345678.
    EXPECT_TRUE(DeliverServerentityPhysicalobject(pxObject, TALMOR_MSGID_SET_BULLETCAM_OVERRIDE_BLUEPRINT, {0x78, 0x56, 0x34, 0x12}));
    EXPECT_EQ(pxObject->GetBulletCamOverrideBlueprint(), 0x12345678u);
    ASSERT_EQ(pxClient->m_axSeen.size(), 1u);
    EXPECT_EQ(pxClient->m_axSeen[0].usID, TALMOR_MSGID_SET_BULLETCAM_OVERRIDE_BLUEPRINT);
    EXPECT_TRUE(pxClient->m_axSeen[0].bGuaranteed);

    pxObject->PreDestructionShutdown();
    delete pxObject;
    pxClient->PreDestructionShutdown();
    delete pxClient;
}

TEST_F(TalmorPhysicalObjectTest, AnAwakeBodyAboveTheLevelDestroysItself)
{
    Talmor_ServerEntity_PhysicalObject* pxObject =
        dynamic_cast<Talmor_ServerEntity_PhysicalObject*>(Talmor_ServerEntity_PhysicalObject::Create(SERVERENTITY_PHYSICALOBJECT_GUID));
    ASSERT_NE(pxObject, nullptr);
    pxObject->SetPhysicsObject(Kelto_Physics_Object::Create(KELTO_PHYSICS_OBJECT_DYNAMIC));
    ASSERT_NE(pxObject->GetPhysicsObject(), nullptr);
    // Asleep up there, or awake at the limit: it stays.
    pxObject->GetPhysicsObject()->PutToSleep();
    pxObject->SetPosition(Kelto_Vector_3(0.0f, 40.0f, 0.0f));
    pxObject->Update();
    EXPECT_FALSE(pxObject->IsMarkedForDestruction());
    // The object still stands at 40 when it wakes. It is moved down to 25 before the next Update,
    // which would otherwise mark it too early.
    pxObject->GetPhysicsObject()->Wake();
    // Without this check a body still asleep would pass the test at 25 for the wrong reason.
    ASSERT_FALSE(pxObject->GetPhysicsObject()->IsAsleep());
    pxObject->SetPosition(Kelto_Vector_3(0.0f, 25.0f, 0.0f));
    pxObject->Update();
    EXPECT_FALSE(pxObject->IsMarkedForDestruction());
    // The limit itself is allowed: 25.0 stays and 25.5 is marked. Update only marks the object, so
    // the test still has to delete it.
    pxObject->SetPosition(Kelto_Vector_3(0.0f, 25.5f, 0.0f));
    pxObject->Update();
    EXPECT_TRUE(pxObject->IsMarkedForDestruction());
    pxObject->PreDestructionShutdown();
    delete pxObject;
}

TEST_F(TalmorPhysicalObjectTest, TheAIsSightHitsAMarkedObjectWithoutTestingItsShape)
{
    Talmor_ServerEntity_PhysicalObject* pxObject =
        dynamic_cast<Talmor_ServerEntity_PhysicalObject*>(Talmor_ServerEntity_PhysicalObject::Create(SERVERENTITY_PHYSICALOBJECT_GUID));
    ASSERT_NE(pxObject, nullptr);
    // No body, so the engine's test of the shape never hits.
    Kelto_LOS_InputData xInput(Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Vector_3(1.0f, 0.0f, 0.0f), SERVERENTITY_PHYSICALOBJECT_GUID + 1);
    struct Case
    {
        bool bAISight;
        bool bMarked;
        bool bHit;
    };
    // All four combinations of the switch and the mark; a hit needs both.
    const Case axCases[] = {{false, false, false}, {false, true, false}, {true, false, false}, {true, true, true}};
    for (const Case& x : axCases)
    {
        // Sets or clears this one bit and leaves the object's other flags as they are.
        pxObject->SetFlags(x.bMarked ? (pxObject->GetFlags() | Talmor_ServerEntity_PhysicalObject::uPO_FLAG_AI_SIGHT_HIT)
                                     : (pxObject->GetFlags() & ~Talmor_ServerEntity_PhysicalObject::uPO_FLAG_AI_SIGHT_HIT));
        Talmor_ClientEntity_PhysicalObject::SetAISightTest(x.bAISight);
        // A new result for each case, so a miss must show 0 and cannot inherit the GUID of an
        // earlier hit.
        Kelto_LOS_Result xResult;
        xResult.Initialise(100.0f);
        EXPECT_EQ(pxObject->TestLineOfSight(xInput, xResult), x.bHit) << x.bAISight << x.bMarked;
        EXPECT_EQ(xResult.m_uEntityHit, x.bHit ? SERVERENTITY_PHYSICALOBJECT_GUID : 0u);
    }
    // The switch is static and would stay on for later tests. The checks in the loop are not
    // fatal, so a failed one still lets the code get here.
    Talmor_ClientEntity_PhysicalObject::SetAISightTest(false);
    pxObject->PreDestructionShutdown();
    delete pxObject;
}

} // namespace

TEST_F(TalmorPhysicalObjectTest, TheBoundingSphereIsTheShapesBoxWhereverTheObjectStands)
{
    // The shape's box is in the object's own space: the sphere follows the object, once.
    struct Case
    {
        Kelto_Vector_3 xPosition;
        Kelto_Bounding_Box xBox;
        Kelto_Vector_3 xCentre;
    };
    // A box is given as the least and greatest x, then y, then z. In the last case its middle is
    // (2, 0, 3), and with the position (-30, 5, 12) the centre is (-28, 5, 15). In the second case
    // a position added twice would give 80 instead of 40.
    const Case axCases[] = {
        {Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Bounding_Box(-1.0f, 1.0f, -2.0f, 0.0f, -1.0f, 1.0f),
         Kelto_Vector_3(0.0f, -1.0f, 0.0f)},
        {Kelto_Vector_3(40.0f, 0.0f, 40.0f), Kelto_Bounding_Box(-1.0f, 1.0f, -2.0f, 0.0f, -1.0f, 1.0f),
         Kelto_Vector_3(40.0f, -1.0f, 40.0f)},
        {Kelto_Vector_3(-30.0f, 5.0f, 12.0f), Kelto_Bounding_Box(0.0f, 4.0f, -1.0f, 1.0f, 2.0f, 4.0f),
         Kelto_Vector_3(-28.0f, 5.0f, 15.0f)},
    };
    for (const Case& c : axCases)
    {
        // Names the failing case by its x, which is different in each: 0, 40 and -30.
        SCOPED_TRACE(c.xPosition.x);
        Talmor_ServerEntity_PhysicalObject* pxObject =
            dynamic_cast<Talmor_ServerEntity_PhysicalObject*>(Talmor_ServerEntity_PhysicalObject::Create(SERVERENTITY_PHYSICALOBJECT_GUID));
        ASSERT_NE(pxObject, nullptr);
        pxObject->SetPhysicsObject(Kelto_Physics_Object::Create(KELTO_PHYSICS_OBJECT_DYNAMIC));
        ASSERT_NE(pxObject->GetPhysicsObject(), nullptr);
        Kelto_CollisionObject_Box xShape(c.xBox);
        pxObject->GetPhysicsObject()->SetCollisionProxyData(&xShape);
        pxObject->SetPosition(c.xPosition);
        Kelto_Vector_3 xCentre(0.0f, 0.0f, 0.0f);
        f32 fRadius = 0.0f;
        ASSERT_TRUE(pxObject->GetBoundingSphere(xCentre, fRadius));
        EXPECT_NEAR(xCentre.x, c.xCentre.x, 1e-4f);
        EXPECT_NEAR(xCentre.y, c.xCentre.y, 1e-4f);
        EXPECT_NEAR(xCentre.z, c.xCentre.z, 1e-4f);
        EXPECT_NEAR(fRadius, c.xBox.GetRadius(), 1e-4f);
        // The shape is a local of this pass, while the body may last until TearDown, so the body
        // must let go of it first.
        pxObject->GetPhysicsObject()->SetCollisionProxyData(nullptr);
        pxObject->PreDestructionShutdown();
        delete pxObject;
    }
}
