/*
 * Drives a server teleporter through chunk reads and messages, then checks the begin-teleport
 * record sent to clients, the entity moves requested and the state the teleporter keeps. The
 * fixture runs a networked server with one remote machine and two destinations, and hooks the
 * teleport system so that moves are recorded. Tests build a teleporter from hand-written chunk
 * bytes, pass messages straight to its handler, then read either the packed messages that left or
 * the recorded moves. The move list is static and outlives each test, so set-up empties it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kelto/independent/entity/intangible/kelto_serverentity_teleporter.h"
#include "kelto/independent/entity/spawners/kelto_serverentity_teleportdestination.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/teleport/kelto_teleport_system.h"
#include "tests/kelto/independent/entity/triggers/kelto_triggers_test_support.h"

using namespace kelto_triggers_test;

namespace
{
const u32 TELEPORTER = 5900;
const u32 DESTINATION_A = 5901;
const u32 DESTINATION_B = 5902;
// No entity is created under this GUID, so a teleporter that names it has a destination that
// cannot be found.
const u32 TELEPORTER_MISSING = 5999;

struct Moved
{
    u32 uGuid;
    Kelto_Vector_3 xPosition;
};
// The hook is a plain function pointer with no context argument, so its results have to go to
// static storage.
std::vector<Moved>& MovedEntities()
{
    static std::vector<Moved> s_ax;
    return s_ax;
}
bool RecordMove(u32 uGuid, const Kelto_Vector_3& xPosition, const Kelto_Quat&)
{
    MovedEntities().push_back({uGuid, xPosition});
    return true;
}

// Copies the bytes instead of casting, so the offset needs no alignment. Nothing checks the
// bounds: uOffset + 4 must lie within the record.
f32 F32At(const std::vector<u8>& auc, u32 uOffset)
{
    f32 f = 0;
    std::memcpy(&f, auc.data() + uOffset, 4);
    return f;
}
u32 TeleporterU32At(const std::vector<u8>& auc, u32 uOffset)
{
    u32 u = 0;
    std::memcpy(&u, auc.data() + uOffset, 4);
    return u;
}

class TeleporterTest : public TriggerFixture
{
protected:
    void SetUp() override
    {
        TriggerFixture::SetUp();
        // Networked, with one remote machine: what goes to every client machine is recorded.
        Kelto_Network::Shutdown();
        ASSERT_TRUE(StartServer(true, 0, 4));
        ASSERT_EQ(Kelto_Network::AddMachine(1), 1);
        Kelto_Network::AddPlayerToMachine(1001, 1);
        MakeDestination(DESTINATION_A, Kelto_Vector_3(1, 2, 3), 0.5f);
        MakeDestination(DESTINATION_B, Kelto_Vector_3(4, 5, 6), -0.5f);
        Kelto_Teleport_System::Initialise();
        Kelto_Teleport_System::SetTeleportHook(&RecordMove);
        MovedEntities().clear();
    }
    void TearDown() override
    {
        // The hook is static state that would outlast this test, so it is taken out before the
        // base fixture is torn down.
        Kelto_Teleport_System::SetTeleportHook(nullptr);
        Kelto_Teleport_System::Initialise();
        TriggerFixture::TearDown();
    }

    static void MakeDestination(u32 uGuid, const Kelto_Vector_3& xPosition, f32 fZ)
    {
        Kelto_ServerEntity_TeleportDestination* px =
            static_cast<Kelto_ServerEntity_TeleportDestination*>(Kelto_ServerEntity_TeleportDestination::Create(uGuid));
        // After version and position come the four parts of the orientation, fZ third and 0.75
        // last. They do not make a unit quaternion (0.25 + 0.5625 = 0.8125), so getting them back
        // exactly also shows that nothing normalises them on the way to the record.
        Read(*px, Bytes([&](Kelto_Chunk_Stream& x) { x << 0u << xPosition << 0.0f << 0.0f << fZ << 0.75f; }));
    }

    // Flags, times, colour and the destination list, at chunk version uVersion.
    static Kelto_ServerEntity_Teleporter* Make(u32 uVersion, u32 uFlags, const std::vector<u32>& auDestinations,
                                               s32 iCount = -1, u32 uGuid = TELEPORTER)
    {
        Kelto_ServerEntity_Teleporter* px =
            static_cast<Kelto_ServerEntity_Teleporter*>(Kelto_ServerEntity_Teleporter::Create(uGuid));
        Read(*px, Bytes([&](Kelto_Chunk_Stream& x) {
            x << uVersion;
            // Version 0 has no base-class part; from version 1 on it comes before the teleporter's
            // own fields.
            if (uVersion >= 1)
                ServerEntityPart(x, true, false);
            // A negative iCount writes the true length of the list. Any other value is written as
            // it stands, so a chunk can claim 1000000 destinations and hold one.
            x << uFlags << 0.125f << 0.25f << 0xFF102030u
              << (u32)(iCount < 0 ? auDestinations.size() : (u32)iCount);
            for (u32 u : auDestinations)
                x << u;
        }));
        return px;
    }

    // Calls the handler directly, without the network's routing, so px need not own the GUID the
    // message is addressed to. The handler has to return true even when a disabled teleporter
    // ignores the message or the payload is too short. The message still belongs to this function
    // afterwards, so it is freed here.
    static void Deliver(Kelto_ServerEntity_Teleporter* px, u16 usID, const std::vector<u8>& aucData = {})
    {
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, (u32)aucData.size(), 0,
                                                                  aucData.empty() ? nullptr : aucData.data());
        ASSERT_NE(pxMessage, nullptr);
        pxMessage->SetFromGuid(KELTO_GUID_SERVER);
        pxMessage->SetToGuid(TELEPORTER);
        EXPECT_TRUE(px->HandleMessage(pxMessage));
        Kelto_Network::FreeMessage(pxMessage);
    }

    // The begin-teleport records that left for the remote machine.
    std::vector<SentMessage> Sent()
    {
        // Messages wait in buffers until flushed, so without this nothing would have reached the
        // platform yet. Clearing the platform's list afterwards makes each call return only what
        // was sent since the one before.
        Kelto_Network::FlushMessageBuffers();
        std::vector<SentMessage> ax;
        for (const SentMessage& x : OpenPacked(m_xPlatform.m_axSent))
            if (x.usID == KELTO_MSGID_BEGIN_PLAYER_TELEPORT)
                ax.push_back(x);
        m_xPlatform.m_axSent.clear();
        return ax;
    }
};

TEST_F(TeleporterTest, AnEnabledTriggerSendsTheGuaranteedRecordToEveryClientMachine)
{
    // Flag bit 0 is the initial enabled state and bit 1 the fade. With flags 2 the teleporter
    // starts disabled, so the first trigger is handled but sends nothing.
    Kelto_ServerEntity_Teleporter* px = Make(1, 2, {DESTINATION_A, DESTINATION_B});
    Deliver(px, KELTO_MSG_TRIGGER);
    EXPECT_TRUE(Sent().empty());

    Deliver(px, KELTO_MSG_ACTIVATE);
    Deliver(px, KELTO_MSG_TRIGGER);
    std::vector<SentMessage> ax = Sent();
    ASSERT_EQ(ax.size(), 1u);
    const SentMessage& x = ax[0];
    EXPECT_TRUE(x.bGuaranteed);
    EXPECT_EQ(x.uTo, (u32)KELTO_GUID_CLIENT);
    EXPECT_EQ(x.uFrom, TELEPORTER);
    // The record is a mask at 0, positions at 4 and 16, orientations at 28 and 44, fade time at
    // 60, second time at 64 and colour at 68, so it ends at 68 + 4 = 72. The two times are in the
    // opposite order to the chunk, which holds 0.125 before 0.25.
    ASSERT_EQ(x.aucData.size(), 72u);
    EXPECT_EQ(TeleporterU32At(x.aucData, 0), 3u);
    const f32 afExpected[][2] = {{4, 1}, {8, 2}, {12, 3}, {16, 4}, {20, 5}, {24, 6}, {36, 0.5f}, {40, 0.75f},
                                 {52, -0.5f}, {56, 0.75f}, {60, 0.25f}, {64, 0.125f}};
    for (const auto& af : afExpected)
        EXPECT_EQ(F32At(x.aucData, (u32)af[0]), af[1]) << "offset " << af[0];
    EXPECT_EQ(TeleporterU32At(x.aucData, 68), 0xFF102030u);

    // Each trigger sends again; deactivation stops it.
    Deliver(px, KELTO_MSG_TRIGGER);
    EXPECT_EQ(Sent().size(), 1u);
    Deliver(px, KELTO_MSG_DEACTIVATE);
    Deliver(px, KELTO_MSG_TRIGGER);
    EXPECT_TRUE(Sent().empty());
    EXPECT_FALSE(px->SetEnabled(false));
}

TEST_F(TeleporterTest, ChunkVariantsGiveTheirDestinationsMaskAndColour)
{
    struct Case
    {
        const char* szName;
        u32 uVersion;
        u32 uFlags;
        std::vector<u32> auDestinations;
        u32 uFirst;
        u32 uSecond;
        u32 uMask;
        u32 uColour;
    };
    // The mask has one bit for each slot whose destination exists: a missing first and a present
    // second give 1 << 1 = 2. A missing destination still keeps its GUID in the slot, while a slot
    // the chunk did not fill reads 999. Bit 0 is set in all these flags, so no activation is
    // needed before the trigger.
    const Case axCases[] = {
        {"fade bit clear", 1, 1, {DESTINATION_A, DESTINATION_B}, DESTINATION_A, DESTINATION_B, 3, 0},
        {"three destinations keep two", 1, 3, {DESTINATION_B, DESTINATION_A, DESTINATION_A}, DESTINATION_B,
         DESTINATION_A, 3, 0xFF102030u},
        {"one destination", 1, 3, {DESTINATION_A}, DESTINATION_A, 999, 1, 0xFF102030u},
        {"version 0 without a server part", 0, 3, {TELEPORTER_MISSING, DESTINATION_B}, TELEPORTER_MISSING, DESTINATION_B, 2, 0xFF102030u},
        {"both missing", 1, 3, {TELEPORTER_MISSING, TELEPORTER_MISSING}, TELEPORTER_MISSING, TELEPORTER_MISSING, 0, 0xFF102030u},
    };
    u32 uGuid = TELEPORTER + 10;
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        // Teleporters from earlier cases still exist, so each case takes a fresh GUID, starting at
        // 5911.
        Kelto_ServerEntity_Teleporter* px = Make(c.uVersion, c.uFlags, c.auDestinations, -1, ++uGuid);
        EXPECT_EQ(px->GetDestination(0), c.uFirst);
        EXPECT_EQ(px->GetDestination(1), c.uSecond);
        Deliver(px, KELTO_MSG_TRIGGER);
        std::vector<SentMessage> ax = Sent();
        ASSERT_EQ(ax.size(), 1u);
        EXPECT_EQ(TeleporterU32At(ax[0].aucData, 0), c.uMask);
        EXPECT_EQ(TeleporterU32At(ax[0].aucData, 68), c.uColour);
        if (c.uColour == 0)
        {
            // With the fade bit clear the time goes out as 0 too, although the chunk holds 0.25.
            EXPECT_EQ(F32At(ax[0].aucData, 60), 0.0f);
        }
    }
}

TEST_F(TeleporterTest, TeleportEntityMovesTheNamedEntityToTheFirstDestination)
{
    Kelto_ServerEntity_Teleporter* px = Make(1, 2, {DESTINATION_B, DESTINATION_A});
    // Little-endian bytes: 0x39 + 0x30 * 256 = 57 + 12288.
    const std::vector<u8> aucEntity = {0x39, 0x30, 0, 0}; // 12345
    Deliver(px, KELTO_MSGID_TELEPORT_ENTITY, aucEntity);
    EXPECT_TRUE(MovedEntities().empty());
    Deliver(px, KELTO_MSG_ACTIVATE);
    // An empty payload names no entity, so even an enabled teleporter moves nothing.
    Deliver(px, KELTO_MSGID_TELEPORT_ENTITY);
    EXPECT_TRUE(MovedEntities().empty());
    Deliver(px, KELTO_MSGID_TELEPORT_ENTITY, aucEntity);
    ASSERT_EQ(MovedEntities().size(), 1u);
    EXPECT_EQ(MovedEntities()[0].uGuid, 12345u);
    EXPECT_EQ(MovedEntities()[0].xPosition, Kelto_Vector_3(4, 5, 6));

    Kelto_TestAssertCapture xAsserts;
    // Two bytes cannot hold a GUID: nothing moves and an assert is raised.
    Deliver(px, KELTO_MSGID_TELEPORT_ENTITY, {1, 2});
    EXPECT_EQ(MovedEntities().size(), 1u);
    EXPECT_GE(xAsserts.Count(), 1u);
}

TEST_F(TeleporterTest, BadChunksAreRefusedAndTheWrittenChunkReadsBack)
{
    {
        Kelto_TestAssertCapture xAsserts;
        Kelto_ServerEntity_Teleporter* px = Make(2, 3, {DESTINATION_A}, -1, TELEPORTER + 21);
        EXPECT_TRUE(xAsserts.Has("Unexpected chunk-version for teleporter - aborting read."));
        EXPECT_EQ(px->GetDestination(0), 999u);
        // The chunk said 3; the 2 is the value the teleporter had before the aborted read.
        EXPECT_EQ(px->GetFlags(), 2u);
        // A destination count beyond the chunk reads no destination.
        px = Make(1, 3, {DESTINATION_A}, 1000000, TELEPORTER + 22);
        EXPECT_EQ(px->GetDestination(0), 999u);
        EXPECT_GE(xAsserts.Count(), 2u);
    }
    Kelto_ServerEntity_Teleporter* px = Make(1, 3, {DESTINATION_B, DESTINATION_A}, -1, TELEPORTER + 23);
    const std::vector<u8> auc = Bytes([&](Kelto_Chunk_Stream& x) { px->WriteToChunkStream(x); });
    // A second teleporter under another GUID reads the bytes, so the values below come from the
    // written chunk and not from the object that wrote it.
    px = static_cast<Kelto_ServerEntity_Teleporter*>(Kelto_ServerEntity_Teleporter::Create(TELEPORTER));
    Read(*px, auc);
    EXPECT_EQ(px->GetFlags(), 3u);
    EXPECT_EQ(px->GetSecondTime(), 0.125f);
    EXPECT_EQ(px->GetFadeTime(), 0.25f);
    EXPECT_EQ(px->GetFadeColour(), 0xFF102030u);
    EXPECT_EQ(px->GetDestination(0), DESTINATION_B);
    EXPECT_EQ(px->GetDestination(1), DESTINATION_A);
    EXPECT_EQ(Kelto_ServerEntity_Teleporter::GetList().FindEntity(TELEPORTER), px);
}
} // namespace
