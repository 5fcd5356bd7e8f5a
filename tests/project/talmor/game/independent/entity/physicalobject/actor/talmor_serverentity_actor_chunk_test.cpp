/*
 * Checks the two byte formats a server actor writes: the chunk block that another server actor
 * reads back, and the create data from which its client twin is built. The block tests write from
 * one actor or build bytes by hand, pass them to Read, and compare the position reached, the
 * reports captured and the resulting fields. The create data tests send the server's bytes through
 * MakeClient, which takes the path of a network create message. Several tests depend on exact byte
 * offsets, so a change in either writer's field order has to be followed in the expected bytes
 * here.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/entity/kelto_posandoriinterpolator.h"
#include "kelto/independent/entity/physicalobject/kelto_physicalobject_attachmentmanager.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "project/talmor/game/independent/actor/talmor_actor_physicsobjecthandler.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo_stats.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_group.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_system.h"
#include "project/talmor/game/independent/network/talmor_server.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_bytes.h"
#include "tests/kelto/independent/entity/physicalobject/kelto_physicalobject_attachment_doubles.h"
#include "tests/kelto/independent/network/kelto_network_test_support.h"
#include "tests/project/talmor/game/independent/physics/talmor_test_collisionblueprints.h"

using namespace kelto_network_test;
using kelto_attachment_test::AddBlueprint;
using kelto_attachment_test::Param;

namespace
{
typedef Talmor_ServerEntity_Actor A;
typedef Talmor_ClientEntity_Actor C;
const u32 SERVERENTITY_ACTOR_CHUNK_ACTOR = 30201;
// Marks an inventory before a read; finding the same group afterwards shows that the read did not
// replace the inventory's contents.
const u32 MARK_GROUP = 0x6302E001;

class TalmorActorChunkTest : public NetworkFixture
{
protected:
    void SetUp() override
    {
        NetworkFixture::SetUp();
        ASSERT_TRUE(StartServer(true));
        Kelto_Physics_System::Initialise();
        Kelto_Blueprint_System::Reset();
        // Added after the reset, so that the actors made by the tests find their collision
        // descriptors.
        Talmor_TestAddActorCollisionBlueprints();
    }
    // Shuts each client down before deleting it. The list is emptied because TearDown calls this
    // again after a test that has already called it, and would otherwise delete the same clients
    // twice.
    void DestroyClients()
    {
        for (C* pxClient : m_apxClients)
        {
            pxClient->PreDestructionShutdown();
            delete pxClient;
        }
        m_apxClients.clear();
    }
    void TearDown() override
    {
        // Clients and the remaining entities go first, then the physics objects, then the physics
        // system. Blueprints and collision descriptors stay until nothing built from them is left.
        DestroyClients();
        NetworkFixture::TearDown();
        Talmor_PlayerInfo_Stats::DestroyAll();
        Kelto_Physics_Object::DestroyAll();
        Kelto_Physics_System::Shutdown();
        Kelto_Blueprint_System::Reset();
        Talmor_CollisionDescriptor::Clear();
    }
    A* Make(u32 uGuid)
    {
        A::Create(uGuid);
        return A::FindByGUID(uGuid);
    }
    static std::vector<u8> Block(A* pxActor) { return Kelto_TestWrite([&](Kelto_Chunk_Stream& s) { pxActor->WriteToChunkStream(s); }); }
    static std::vector<u8> BaseBlock(A* pxActor)
    {
        // The qualified name bypasses the virtual call, so this yields the physical object's part
        // alone. Tests use it to build older blocks and to work out where the actor's own fields
        // start.
        return Kelto_TestWrite([&](Kelto_Chunk_Stream& s) { pxActor->Talmor_ServerEntity_PhysicalObject::WriteToChunkStream(s); });
    }
    // Reads the bytes into the actor; answers the position reached.
    static u32 Read(A* pxActor, const std::vector<u8>& auData)
    {
        Kelto_Chunk_Memory_Stream xStream((u32)auData.size(), (const void*)auData.data());
        pxActor->ReadFromChunkStream(xStream);
        return xStream.GetPosition();
    }
    // Builds the client actor through the class's create function, as a received message would.
    // The result is null if the created entity is not a client actor. It is kept in m_apxClients
    // for DestroyClients, so a test must not delete it itself.
    C* MakeClient(u32 uGuid, const std::vector<u8>& auData)
    {
        Kelto_Message* pxMessage =
            Kelto_Network::AllocateMessage(KELTO_MSG_CLIENTCREATE, (u32)auData.size(), C::CLASS_ID, auData.data());
        pxMessage->SetFromGuid(uGuid);
        pxMessage->SetToGuid(KELTO_GUID_MY_CLIENT_ENTITIES);
        C* pxClient = dynamic_cast<C*>(C::CreateFromCreateMessage(pxMessage));
        Kelto_Network::FreeMessage(pxMessage);
        m_apxClients.push_back(pxClient);
        return pxClient;
    }
    std::vector<C*> m_apxClients;
};

Kelto_TestBytes& Transform(Kelto_TestBytes& x)
{
    x.F32(4.0f).F32(5.0f).F32(6.0f);
    // Entries 0, 4 and 8 are the diagonal of the 3x3 matrix, so this writes an identity
    // orientation after the position (4, 5, 6): twelve floats, 48 bytes.
    for (int i = 0; i < 9; ++i)
        x.F32(i % 4 == 0 ? 1.0f : 0.0f);
    return x;
}
} // namespace

TEST_F(TalmorActorChunkTest, TheNewestBlockReadsBackToTheSameBytes)
{
    A* pxWriter = Make(SERVERENTITY_ACTOR_CHUNK_ACTOR);
    pxWriter->SetFlagsA(pxWriter->GetFlagsA() | A::FLAGA_SKIP_POSITION_CHECK | A::FLAGA_WEAPON_DROPPED);
    pxWriter->SetSavedTransform(Kelto_Vector_3(1.0f, 2.0f, 3.0f), Kelto_Maths::IdentityMatrix3x3);
    pxWriter->SetSquad(6001);
    pxWriter->SetVehicleGuid(6002);
    pxWriter->SetSpawnControllerGuid(6003);
    pxWriter->SetControlModeFlags(0x5);
    pxWriter->SetSecondGuid(6004);
    pxWriter->SetCarrierGuid(6005);
    pxWriter->SetInitialStance(A::STANCE_STANDING);
    Talmor_Loadout xLoadout;
    xLoadout.SetBlueprintHash(0x6302A001);
    xLoadout.SetItemCount(1);
    xLoadout.AppendItem(0x6302D001, 4);
    pxWriter->SetLoadout(xLoadout);
    const std::vector<u8> auBlock = Block(pxWriter);
    u32 uVersion = 0;
    // The version is the first word of the block. The test pins it at 26, so raising the writer's
    // version has to be matched here.
    std::memcpy(&uVersion, auBlock.data(), 4);
    EXPECT_EQ(uVersion, 26u);
    // The writer has to go before the reader is made, because both use the same GUID and Make
    // finds its actor by GUID.
    pxWriter->PreDestructionShutdown();
    delete pxWriter;

    A* pxReader = Make(SERVERENTITY_ACTOR_CHUNK_ACTOR);
    Kelto_TestAssertCapture xCapture;
    // Reaching the end exactly shows that reader and writer agree on the length of the block.
    EXPECT_EQ(Read(pxReader, auBlock), (u32)auBlock.size());
    EXPECT_EQ(xCapture.Count(), 0u) << xCapture.Text();
    // Writing the reader out again covers the stored fields that have no check of their own below.
    EXPECT_EQ(Block(pxReader), auBlock);
    EXPECT_EQ(pxReader->GetSquadGuid(), 6001u);
    EXPECT_EQ(pxReader->GetCarrierGuid(), 6005u);
    EXPECT_EQ(pxReader->GetLoadout().GetItemHash(0), 0x6302D001u);
    EXPECT_EQ(pxReader->GetSavedPosition().y, 2.0f);
}

TEST_F(TalmorActorChunkTest, OlderBlocksReadTheirFieldsOnly)
{
    A* pxSource = Make(SERVERENTITY_ACTOR_CHUNK_ACTOR);
    // A health of 10 travels in the base block, so it shows later whether that block's value was
    // kept or replaced.
    pxSource->SetHealth(10.0f);
    const std::vector<u8> auBase = BaseBlock(pxSource);
    const u32 AI = A::FLAGA_INITIAL, PLAYER = A::FLAGA_INITIAL | A::FLAGA_PLAYER;
    // Starts a block by hand: the version, the base block if wanted, then the flag word. The
    // caller appends whatever the version has after that.
    auto Head = [&](u32 uVersion, u32 uFlags, bool bBase) {
        Kelto_TestBytes x;
        x.U32(uVersion);
        if (bBase)
            x.Bytes(auBase);
        x.U32(uFlags);
        return x;
    };
    struct Case
    {
        const char* szName;
        std::vector<u8> auData;
        const char* szReport;
        bool bPlayer;
        u32 uPlayerInfo;
        f32 fSavedX;
        u32 uSquad;
        bool bInventoryKept;
    };
    // The base block's padding follows its place in the stream, so it is written where it lies.
    Kelto_TestBytes xV9Head = Head(9, AI, false).U32(0).U32(1001).U32(0);
    Transform(xV9Head).U32(0xAB).U8(0);
    // In this version 9 layout the base block comes last, after the inventory bool. The head is
    // copied byte by byte into the same stream first, so that the base block is written at its
    // real position.
    const std::vector<u8> auV9 = Kelto_TestWrite([&](Kelto_Chunk_Stream& s) {
        for (u8 uc : xV9Head.Get())
            s << uc;
        pxSource->Talmor_ServerEntity_PhysicalObject::WriteToChunkStream(s);
    });
    Kelto_TestBytes xV12 = Head(12, AI, true).U32(0).U32(1001).U32(0);
    Transform(xV12).U32(0xAB);
    // Thirty filler words, (88 + 20 + 12) / 4, stand where the reader has to step over data. If it
    // skipped too few or too many, the squad would not come out as 6010.
    for (int i = 0; i < (88 + 20 + 12) / 4; ++i)
        xV12.U32(0xEEEEEEEE);
    xV12.U32(6010);
    Kelto_TestBytes xBadInventory = Head(17, AI, true).U32(1001).U32(0);
    // The 9 stands in the place of the inventory block's version. The 6011 after it would be the
    // squad, but the read ends before it, so the squad stays 999.
    Transform(xBadInventory).U32(0xAB).U32(9).U32(6011);
    // 999 is what the GUID fields hold when a read leaves them alone, as the version 27 case
    // shows. 1001 is in four of the blocks but is taken only where the player flag is set. A saved
    // x of 4 comes from Transform, and 0 means that no transform was read.
    const Case axCases[] = {
        {"v5: no saved transform, the player-info GUID taken", Head(5, PLAYER, true).U32(0).U32(1001).U32(0).Get(), nullptr, true, 1001, 0.0f, 999, true},
        {"v9 with the inventory bool clear", auV9, nullptr, false, 999, 4.0f, 999, true},
        {"v12 reads no inventory", xV12.Get(), nullptr, false, 999, 4.0f, 6010, true},
        {"v27 leaves the actor as constructed", Head(27, PLAYER, true).Get(), "unsupported chunk version (27)", false, 999, 0.0f, 999, true},
        {"an inventory block it cannot read ends the read", xBadInventory.Get(), "unhandled chunk version (9)", false, 999, 4.0f, 999, true},
    };
    // Starts one above the source actor's GUID, since that actor is still alive.
    u32 uGuid = SERVERENTITY_ACTOR_CHUNK_ACTOR + 1;
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        A* pxReader = Make(uGuid++);
        Talmor_Inventory_Group* pxMark = new Talmor_Inventory_Group(pxReader->GetInventory(), MARK_GROUP, Talmor_Inventory_Group::KIND_GENERAL);
        Kelto_TestAssertCapture xCapture;
        const u32 uPosition = Read(pxReader, c.auData);
        if (c.szReport)
        {
            EXPECT_TRUE(xCapture.Has(c.szReport)) << xCapture.Text();
        }
        else
        {
            EXPECT_EQ(xCapture.Count(), 0u) << xCapture.Text();
            // Checked only for reads without a report, because the two reported cases stop before
            // the end of their data.
            EXPECT_EQ(uPosition, (u32)c.auData.size());
        }
        EXPECT_EQ(pxReader->IsPlayer(), c.bPlayer);
        EXPECT_EQ(pxReader->GetPlayerInfoGuid(), c.uPlayerInfo);
        EXPECT_EQ(pxReader->GetSavedPosition().x, c.fSavedX);
        EXPECT_EQ(pxReader->GetSquadGuid(), c.uSquad);
        EXPECT_EQ(pxReader->GetInventory()->GetGroup(MARK_GROUP) == pxMark, c.bInventoryKept);
        if (c.bPlayer)
        {
            EXPECT_EQ(pxReader->GetHealth(), pxReader->GetMaxHealth()) << "a player's block restores full health";
        }
        if (!c.szReport)
        {
            // The player's case must not come out at 10: its health was raised to the maximum
            // after the base block had set it.
            EXPECT_EQ(pxReader->GetHealth() == 10.0f, !c.bPlayer) << "the base block's health otherwise";
        }
    }
}

// The actor's part of the create data, field by field in the writer's order, and what the client
// actor makes of it.
TEST_F(TalmorActorChunkTest, CreateDataReachesTheClientActorFieldByField)
{
    for (bool bPlayer : {false, true})
    {
        SCOPED_TRACE(bPlayer ? "a player's actor" : "an AI actor");
        const u32 uGuid = bPlayer ? SERVERENTITY_ACTOR_CHUNK_ACTOR + 20 : SERVERENTITY_ACTOR_CHUNK_ACTOR + 21;
        A* pxServer = Make(uGuid);
        pxServer->SetCommandedMovementDirection(Kelto_Vector_3(0.5f, 0.0f, -0.5f));
        pxServer->SetAimDirection(Kelto_Vector_3(1.0f, 0.0f, 0.0f));
        // The hash comes first and the slot second. Each slot gets its own value, so that a
        // swapped pair would show in the bytes and on the client.
        for (u32 u = 0; u < 4; ++u)
            pxServer->SetSkinHashIDByIndex(0x6302B000 + u, u);
        pxServer->SetVehicleGuid(6020);
        pxServer->SetCarrierGuid(6021);
        pxServer->SetSecondGuid(6022);
        pxServer->SetMoveSpeed(2);
        pxServer->ChangeStance(A::STANCE_CROUCHING, nullptr, true);
        if (bPlayer)
            pxServer->BecomePlayer(1001);
        // The physical object's part is taken from its own writer, so that only the actor's fields
        // are spelled out below.
        const std::vector<u8> auBase =
            Kelto_TestWrite([&](Kelto_Chunk_Stream& s) { pxServer->Talmor_ServerEntity_PhysicalObject::WriteClientCreateData(s); });
        const std::vector<u8> auAll = Kelto_TestWrite([&](Kelto_Chunk_Stream& s) { pxServer->WriteClientCreateData(s); });
        const Vesk_GS2_AnimSequenceData& rxSequence = pxServer->GetAnimSequence();
        Kelto_TestBytes xExpected;
        xExpected.Bytes(auBase).F32(0.5f).F32(0.0f).F32(-0.5f).F32(1.0f).F32(0.0f).F32(0.0f);
        // The start timer and sequence ID are read from the live actor because the test does not
        // choose them.
        xExpected.F32(rxSequence.m_fStartTimer).U32(rxSequence.m_uAnimTemplateSequenceID).F32(0).F32(0).F32(0).F32(0).F32(0).F32(0).F32(1).U32(0);
        xExpected.U32(pxServer->GetPlayerInfoGuid()).U8(1).U8(bPlayer).U8(0).U8(0).U32(pxServer->GetAppearanceHash()).U8(0).U8(0).U32(2).U32(0);
        // Slots 0 to 2 are written together; slot 3, the face, follows later, between the vehicle
        // GUID and the element set.
        xExpected.U32(0x6302B000).U32(0x6302B001).U32(0x6302B002);
        xExpected.U32(0).S32(0);        // the inventory: no ammunition, no groups
        xExpected.U32(0xFFFFFFFF);      // no brain: no fidget override
        // The second GUID is written before the carrier's, although it was set after it. The
        // client reads them back in this order as the carried body and the carrier.
        xExpected.U32(0).U32(6020).U32(0x6302B003).U32(0).U32(0).U32(999).U8(0).U8(0).U32(6022).U32(6021);
        EXPECT_EQ(auAll, xExpected.Get());

        Kelto_TestAssertCapture xCapture;
        C* pxClient = MakeClient(uGuid, auAll);
        ASSERT_NE(pxClient, nullptr);
        // Other reports are allowed here; this one would mean that the client stopped short of the
        // end of the data.
        EXPECT_EQ(xCapture.Count("Failed to read all data in client creation chunk"), 0u) << xCapture.Text();
        EXPECT_EQ(pxClient->IsPlayer(), bPlayer) << "MakeIntoPlayer only with the player field";
        EXPECT_EQ(pxClient->IsAI(), !bPlayer) << "without the player field the actor is an AI actor";
        EXPECT_EQ(pxClient->GetStance(false), (u32)TALMOR_ACTORSTANCE_CROUCHING);
        EXPECT_EQ(pxClient->GetCreationValue(2), 0x6302B002u);
        // The body and head skins the server chose are the twin's skin slots 0 and 1.
        EXPECT_EQ(pxClient->GetSkinHash(0), 0x6302B000u);
        EXPECT_EQ(pxClient->GetSkinHash(1), 0x6302B001u);
        // The third hash, 0x6302B002, is kept as a creation value and does not go into a skin
        // slot.
        EXPECT_EQ(pxClient->GetSkinHash(2), 0u);
        EXPECT_EQ(pxClient->GetFaceHash(), 0x6302B003u) << "the server actor's face slot";
        EXPECT_EQ(pxClient->GetVehicleGuid(), 6020u);
        EXPECT_EQ(pxClient->GetCarriedBodyGuid(), 6022u);
        EXPECT_EQ(pxClient->GetCarrierGuid(), 6021u);
        EXPECT_EQ(pxClient->GetForcedFidgetTemplateOverride(), 0xFFFFFFFFu);
        Kelto_Vector_3 xMovement;
        pxClient->GetMovementDirection(xMovement);
        EXPECT_EQ(xMovement.x, 0.5f) << "movement first, as written";
        ASSERT_NE(pxClient->GetInventorySystem(), nullptr);
        EXPECT_TRUE(pxClient->IsForcedStateSet());

        // A second read creates nothing again.
        Talmor_Inventory_System* pxInventory = pxClient->GetInventorySystem();
        Kelto_Chunk_Memory_Stream xStream((u32)auAll.size(), (const void*)auAll.data());
        pxClient->ReadClientCreateData(xStream, 0.0f);
        EXPECT_EQ(pxClient->GetInventorySystem(), pxInventory);
        // The repeated read must still step over the whole of the data, even where it has nothing
        // left to create.
        EXPECT_EQ(xStream.GetPosition(), (u32)auAll.size());
    }
}

// An orientation taken earlier in the frame gives way to the interpolator's once the create data is read.
TEST_F(TalmorActorChunkTest, ReadingCreateDataTakesTheInterpolatorsOrientation)
{
    A* pxServer = Make(SERVERENTITY_ACTOR_CHUNK_ACTOR + 30);
    const std::vector<u8> auData = Kelto_TestWrite([&](Kelto_Chunk_Stream& s) { pxServer->WriteClientCreateData(s); });
    C* pxClient = MakeClient(SERVERENTITY_ACTOR_CHUNK_ACTOR + 30, auData);
    ASSERT_NE(pxClient, nullptr);
    ASSERT_NE(pxClient->GetInterpolator(), nullptr);
    Frame(0.5);
    // No frame passes between this call and the read below, so an orientation the client keeps for
    // the rest of the frame would still be in place then.
    const Kelto_Matrix_3x3 xBefore = pxClient->GetOrientation();
    // The server's actor has made a quarter turn about the vertical axis, which the interpolator holds.
    const Kelto_Matrix_3x3 xTurned(0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, -1.0f, 0.0f, 0.0f);
    pxServer->SetOrientation(xTurned);
    const std::vector<u8> auTurned = Kelto_TestWrite([&](Kelto_Chunk_Stream& s) { pxServer->WriteClientCreateData(s); });
    // Puts the turn into the interpolator directly, without waiting for updates, so that it
    // differs from what the client answered before.
    pxClient->GetInterpolator()->ResetTo(pxClient->GetPosition(), xTurned);

    Kelto_Chunk_Memory_Stream xStream((u32)auTurned.size(), (const void*)auTurned.data());
    pxClient->ReadClientCreateData(xStream, Kelto_Timers::GetSyncedTime() + 0.01f);
    Kelto_Matrix_3x3 xInterpolated;
    pxClient->GetInterpolator()->GetOrientation(xInterpolated);
    // Without this difference the last check would pass even if the client went on giving its
    // earlier orientation.
    ASSERT_NE(std::memcmp(&xInterpolated, &xBefore, sizeof(xBefore)), 0) << "the interpolator must have turned";
    const Kelto_Matrix_3x3 xAfter = pxClient->GetOrientation();
    // The comparison is bit for bit, so the client must hand on the interpolator's matrix
    // unchanged.
    EXPECT_EQ(std::memcmp(&xAfter, &xInterpolated, sizeof(xAfter)), 0);
}

TEST_F(TalmorActorChunkTest, TheVariationListAttachesByGuid)
{
    const u32 LIST = 0x6302F000, PART = 0x6302F100;
    kelto_attachment_test::SystemsDouble xSystems;
    // The list names three parts under three parameters. Their order decides which actors get
    // them, so PART + 0 goes to each GUID and PART + 2 to multiples of three.
    AddBlueprint(C::uBLUEPRINT_TYPE_SKIN_SET, LIST,
                 {Param::HashKey(0x6302F001, PART + 0), Param::HashKey(0x6302F002, PART + 1), Param::HashKey(0x6302F003, PART + 2)});
    for (u32 u = 0; u < 3; ++u)
        AddBlueprint(C::uBLUEPRINT_TYPE_SKIN_SET, PART + u, {Param::HashKey(0xE7814C81u, 0xC0C0)});
    struct Case
    {
        u32 uGuid;
        u32 uAttachments;
    };
    // Parameter i goes to GUIDs divisible by i + 1.
    const Case axCases[] = {{30307, 1}, {30308, 2}, {30309, 2}, {30306, 3}};
    // 30307 divides by neither 2 nor 3 and gets one part. 30308 is even, and 30309 is a multiple
    // of 3, so they get two each. 30306 is both and gets all three.
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.uGuid);
        A* pxServer = Make(c.uGuid);
        std::vector<u8> auData = Kelto_TestWrite([&](Kelto_Chunk_Stream& s) { pxServer->WriteClientCreateData(s); });
        // The element set is the fourth word from the end of the fixed tail.
        const size_t uElements = auData.size() - (4 + 1 + 1 + 4 + 4) - 4;
        // The tail after the element set is a GUID, two bytes and two more GUIDs, 14 bytes, so the
        // word starts 18 bytes before the end. Patching it in gives the client a list without
        // giving the server actor a body set. A field added to the tail moves this offset.
        std::memcpy(&auData[uElements], &LIST, 4);
        Kelto_TestAssertCapture xCapture; // no skin to link the parts to
        C* pxClient = MakeClient(c.uGuid, auData);
        EXPECT_EQ(pxClient->GetAttachmentVariationHash(), LIST);
        EXPECT_EQ(pxClient->GetAttachmentManager()->GetNumAttachments(), c.uAttachments);
    }
    // The attachments the systems double made report to it when they go.
    DestroyClients();
}

TEST_F(TalmorActorChunkTest, StoredExternalControlComesBackWithoutTheMovesRequestOrStrayBits)
{
    typedef Talmor_Actor_PhysicsObjectHandler H;
    A* pxWriter = Make(SERVERENTITY_ACTOR_CHUNK_ACTOR + 40);
    ASSERT_NE(pxWriter->GetPhysicsObjectHandler(), nullptr);
    // Both requests are raised, so the stored word shows which of them the writer leaves out. The
    // ECREQ values are bit numbers, not masks.
    pxWriter->GetPhysicsObjectHandler()->EnableExternalControlPhysics(H::ECREQ_ACTOR);
    pxWriter->GetPhysicsObjectHandler()->EnableExternalControlPhysics(H::ECREQ_MOVE);
    std::vector<u8> auBlock = Block(pxWriter);
    // The word after the version, the physical object's block, flag word A and the player-info GUID.
    const std::size_t uMaskAt = 4 + BaseBlock(pxWriter).size() + 8;
    // Keeps the copies below inside the block if its layout should change.
    ASSERT_LE(uMaskAt + 4, auBlock.size());
    u32 uStored = 0;
    std::memcpy(&uStored, &auBlock[uMaskAt], 4);
    EXPECT_EQ(uStored, 1u << H::ECREQ_ACTOR) << "a move's request ends with the move";

    struct Case
    {
        const char* szName;
        u32 uStored;
        u8 ucRead;
        bool bReported;
    };
    // 0x0D is binary 1101: bit 3 is dropped and reported, which leaves 0101, or 0x5. 0x10002 would
    // become 0x2 without a trace if it were cut to a byte first, so the report shows that the full
    // word is checked before it is narrowed.
    const Case axCases[] = {
        {"the actor's request", 0x1, 0x1, false},
        {"stray bits", 0x0D, 0x5, true},
        {"a word wider than the mask", 0x10002, 0x2, true},
        {"nothing", 0x0, 0x0, false},
    };
    u32 uGuid = SERVERENTITY_ACTOR_CHUNK_ACTOR + 41;
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        // The same block serves each case; only these four bytes change.
        std::memcpy(&auBlock[uMaskAt], &c.uStored, 4);
        A* pxReader = Make(uGuid++);
        Kelto_TestAssertCapture xCapture;
        // Stray bits are dropped without ending the read, so the fields after the mask are still
        // taken.
        EXPECT_EQ(Read(pxReader, auBlock), static_cast<u32>(auBlock.size()));
        EXPECT_EQ(xCapture.Has("Invalid flags set in physics external control requests!"), c.bReported) << xCapture.Text();
        H* pxHandler = pxReader->GetPhysicsObjectHandler();
        ASSERT_NE(pxHandler, nullptr);
        EXPECT_EQ(pxHandler->GetExternalControlRequests(), c.ucRead);
        // Set up again from its own descriptor first, so the restored requests keep the body external.
        const Talmor_CollisionDescriptor* pxOwn = Talmor_CollisionDescriptor::Get(A::uCOLLISION_DESCRIPTOR_AI);
        ASSERT_NE(pxOwn, nullptr);
        EXPECT_EQ(pxReader->GetPhysicsObject()->GetCollisionProxyData(), pxOwn->GetProxyData());
        // A single remaining request is enough to make the body external. With none left it is an
        // ordinary actor body.
        EXPECT_EQ(pxReader->GetPhysicsObject()->GetType(),
                  static_cast<u32>(c.ucRead ? KELTO_PHYSICS_OBJECT_EXTERNALCONTROL : KELTO_PHYSICS_OBJECT_ACTOR));
        // The default type stays the actor's even while restored requests hold the body external.
        EXPECT_EQ(pxHandler->GetDefaultPhysicsObjectType(), static_cast<u32>(KELTO_PHYSICS_OBJECT_ACTOR));
    }
}
