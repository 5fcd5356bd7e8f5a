/*
 * Exercises a server entity that holds a texture animation's hash, sequence and speed, takes
 * changes by message and broadcasts the state to clients. Tests stream a chunk into the entity,
 * drive it with messages or periodic updates, then compare the packets recorded by the fixture's
 * platform. Collecting those packets also empties the record, so each collection covers just the
 * traffic since the last one. Loading and post-load initialisation are separate steps here,
 * because the first broadcast belongs to the second.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "kelto/independent/entity/animation/kelto_serverentity_envtextureanimcontrol.h"
#include "kelto/independent/entity/kelto_entityclass_registry.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/network/kelto_message.h"
#include "tests/kelto/independent/entity/triggers/kelto_triggers_test_support.h"

using namespace kelto_triggers_test;

namespace
{
const u32 ENVTEXTUREANIMCONTROL_CONTROLLER = 6120;

// Decoded form of the 8-byte packet: hash in bytes 0-3, speed times 100 in bytes 4-5, low byte of
// the sequence in byte 6. Byte 7 is not looked at.
struct Broadcast
{
    u32 uAnim;
    s16 sSpeed;
    u8 ucSequence;
};

class EnvTextureAnimControlTest : public TriggerFixture
{
protected:
    void SetUp() override
    {
        TriggerFixture::SetUp();
        // The network is shut down before StartServer so that the server starts with this
        // fixture's settings. The machine must then exist before player 1001 is put on it.
        Kelto_Network::Shutdown();
        ASSERT_TRUE(StartServer(true, 0, 4));
        ASSERT_EQ(Kelto_Network::AddMachine(1), 1);
        Kelto_Network::AddPlayerToMachine(1001, 1);
    }

    // Returns the entity loaded but without PostLoadInitialise, so a test can check that loading
    // alone sends nothing.
    static Kelto_ServerEntity_EnvTextureAnimControl* Make(u32 uHash, u32 uSequence, f32 fSpeed, s32 iVersion = 1,
                                                          u32 uGuid = ENVTEXTUREANIMCONTROL_CONTROLLER)
    {
        Kelto_ServerEntity_EnvTextureAnimControl* px =
            static_cast<Kelto_ServerEntity_EnvTextureAnimControl*>(Kelto_ServerEntity_EnvTextureAnimControl::Create(uGuid));
        // The write order is the chunk layout: version, the server entity part for versions above
        // 0, then hash, sequence and speed. A field out of place would shift the ones after it.
        Read(*px, Bytes([&](Kelto_Chunk_Stream& x) {
            x << iVersion;
            if (iVersion > 0)
                ServerEntityPart(x, true, false);
            x << uHash << uSequence << fSpeed;
        }));
        return px;
    }

    static bool Send(Kelto_ServerEntity_EnvTextureAnimControl& rx, const std::vector<u8>& auc)
    {
        // The size comes from the vector, not from the message struct, so tests can also deliver
        // payloads of a wrong length.
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_TEXTUREANIMATION, (u32)auc.size(),
                                                                  KeltoEntityClass_ActionTrigger, auc.data());
        // The result is kept in a local so that the message can be freed before returning.
        const bool b = rx.HandleMessage(pxMessage);
        Kelto_Network::FreeMessage(pxMessage);
        return b;
    }

    // Builds the 12-byte body: flags at 0, sequence at 4, speed at 8. Bit 1 of the flags applies
    // the sequence and bit 2 the speed, so 3 applies both.
    static std::vector<u8> Payload(u32 uFlags, u32 uSequence, f32 fSpeed)
    {
        std::vector<u8> auc(12);
        std::memcpy(&auc[0], &uFlags, 4);
        std::memcpy(&auc[4], &uSequence, 4);
        std::memcpy(&auc[8], &fSpeed, 4);
        return auc;
    }

    std::vector<Broadcast> Sent()
    {
        // Flushing comes first so that messages still waiting in buffers are in m_axSent when it
        // is unpacked.
        Kelto_Network::FlushMessageBuffers();
        std::vector<Broadcast> ax;
        for (const SentMessage& x : OpenPacked(m_xPlatform.m_axSent))
        {
            if (x.usID != KELTO_MSG_ENVTEXTUREANIMATION)
                continue;
            EXPECT_EQ(x.uTo, (u32)KELTO_GUID_CLIENT);
            EXPECT_EQ(x.uFrom, ENVTEXTUREANIMCONTROL_CONTROLLER);
            EXPECT_EQ(x.aucData.size(), 8u);
            // EXPECT_EQ records a failure and carries on, so this check is what keeps the copies
            // below from reading past a short packet.
            if (x.aucData.size() != 8)
                continue;
            Broadcast xB;
            std::memcpy(&xB.uAnim, &x.aucData[0], 4);
            std::memcpy(&xB.sSpeed, &x.aucData[4], 2);
            xB.ucSequence = x.aucData[6];
            ax.push_back(xB);
        }
        m_xPlatform.m_axSent.clear();
        return ax;
    }
};

TEST(EnvTextureAnimControlSpeed, SpeedTimesAHundredIsRoundedToEvenAndKeepsItsLow16Bits)
{
    const f32 fNaN = std::numeric_limits<f32>::quiet_NaN();
    const f32 fInf = std::numeric_limits<f32>::infinity();
    // 0.125, 0.375 and their products with 100 are exact in binary, so they are true ties: 12.5
    // goes to 12 and 37.5 to 38, the even neighbours.
    const struct
    {
        f32 fSpeed;
        s16 sSent;
    } axCases[] = {
        {2.5f, 250},   {0.125f, 12},  {0.375f, 38},   {-0.125f, -12}, {1.0f, 100},
        {327.67f, 32767}, {-327.68f, -32768},
        // Outside the s16 range only the low bits survive: 400.00 -> 40000 -> -25536.
        {400.0f, (s16)-25536},
        // Huge, infinite and NaN speeds convert defined: clamped to 32 bits, NaN as 0.
        {1e30f, (s16)(0x7FFFFFFF & 0xFFFF)}, {fInf, (s16)(0x7FFFFFFF & 0xFFFF)}, {-fInf, 0}, {fNaN, 0},
    };
    // The upper clamp 0x7FFFFFFF has low bits 0xFFFF, which is -1 as an s16. The lower clamp
    // 0x80000000 has low bits 0, so minus infinity gives the same 0 as NaN.
    for (const auto& x : axCases)
        EXPECT_EQ(Kelto_ServerEntity_EnvTextureAnimControl::SpeedToSent(x.fSpeed), x.sSent) << x.fSpeed;
}

TEST_F(EnvTextureAnimControlTest, StateIsSentAfterLoadPerMessageAndPerPeriodicUpdate)
{
    Kelto_ServerEntity_EnvTextureAnimControl* px = Make(0xABCD1234u, 300, 2.5f);
    EXPECT_TRUE(Sent().empty());
    px->PostLoadInitialise();
    std::vector<Broadcast> ax = Sent();
    ASSERT_EQ(ax.size(), 1u);
    EXPECT_EQ(ax[0].uAnim, 0xABCD1234u);
    EXPECT_EQ(ax[0].sSpeed, 250);
    // The sequence travels as one byte: 300 - 256 = 44, although the entity itself stores a u32.
    EXPECT_EQ(ax[0].ucSequence, 44);

    // Flags 0 change nothing, and the state still goes out.
    EXPECT_TRUE(Send(*px, Payload(0, 7, 9.0f)));
    ax = Sent();
    ASSERT_EQ(ax.size(), 1u);
    EXPECT_EQ(ax[0].ucSequence, 44);
    EXPECT_EQ(ax[0].sSpeed, 250);

    // Each message carries a decoy in the field its flag leaves out: speed 9.0 here, sequence 8 in
    // the next. Both are sent before collecting, which shows that the two broadcasts stay separate
    // and that the first still holds the old speed.
    EXPECT_TRUE(Send(*px, Payload(1, 7, 9.0f)));
    EXPECT_TRUE(Send(*px, Payload(2, 8, 0.125f)));
    ax = Sent();
    ASSERT_EQ(ax.size(), 2u);
    EXPECT_EQ(ax[0].ucSequence, 7);
    EXPECT_EQ(ax[0].sSpeed, 250);
    EXPECT_EQ(ax[1].ucSequence, 7);
    EXPECT_EQ(ax[1].sSpeed, 12);
    EXPECT_EQ(px->GetSequence(), 7u);
    EXPECT_FLOAT_EQ(px->GetSpeed(), 0.125f);

    // The periodic client-update list sends it again when an update falls due.
    for (u32 u = 0; u < 6; ++u)
        Kelto_Entity_System::UpdateClients(true);
    ax = Sent();
    // How many of the six passes send is left open; at least one must, and the last packet has to
    // carry the current state.
    ASSERT_FALSE(ax.empty());
    EXPECT_EQ(ax.back().uAnim, 0xABCD1234u);
    EXPECT_EQ(ax.back().sSpeed, 12);
}

TEST_F(EnvTextureAnimControlTest, MessagesOfAnotherSizeAreTakenButChangeAndSendNothing)
{
    Kelto_ServerEntity_EnvTextureAnimControl* px = Make(55, 3, 1.0f);
    Sent();
    // The capture must exist before the messages are delivered, since it is what the assert texts
    // are looked up in.
    Kelto_TestAssertCapture xAsserts;
    std::vector<u8> aucShort = Payload(3, 9, 4.0f);
    aucShort.resize(8);
    std::vector<u8> aucLong = Payload(3, 9, 4.0f);
    aucLong.push_back(0);
    // The sizes are 8, 13 and 0 instead of 12. Flags 3 would change both fields if a payload were
    // applied, so the unchanged values below prove it was dropped.
    for (const std::vector<u8>& auc : {aucShort, aucLong, std::vector<u8>()})
        EXPECT_TRUE(Send(*px, auc));
    EXPECT_TRUE(xAsserts.Has("sizeof(Kelto_Message_TextureAnimation)"));
    EXPECT_TRUE(xAsserts.Has("serious error. data size has changed"));
    EXPECT_EQ(px->GetSequence(), 3u);
    EXPECT_FLOAT_EQ(px->GetSpeed(), 1.0f);
    EXPECT_TRUE(Sent().empty());
    // A null message returns false, whereas one of the wrong size counts as handled and returns
    // true.
    EXPECT_FALSE(px->HandleMessage(nullptr));
}

TEST_F(EnvTextureAnimControlTest, WithoutAHashTheStateIsStoredButNeverSent)
{
    // Hash 0 means there is no animation to name, so post-load, message and periodic sends must
    // all stay silent while sequence and speed are still updated.
    Kelto_ServerEntity_EnvTextureAnimControl* px = Make(0, 0, 1.0f);
    px->PostLoadInitialise();
    Kelto_TestAssertCapture xAsserts;
    EXPECT_TRUE(Send(*px, Payload(3, 4, 2.0f)));
    EXPECT_TRUE(xAsserts.Has("Texture Animation Controller 6120 is recieving messages"));
    EXPECT_EQ(px->GetSequence(), 4u);
    EXPECT_FLOAT_EQ(px->GetSpeed(), 2.0f);
    for (u32 u = 0; u < 6; ++u)
        Kelto_Entity_System::UpdateClients(true);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(EnvTextureAnimControlTest, ChunksOfVersionZeroHaveNoServerPartAndWritingReadsBack)
{
    Kelto_ServerEntity_EnvTextureAnimControl* px = Make(77, 5, 0.5f, 0);
    EXPECT_EQ(px->GetAnimHash(), 77u);
    EXPECT_EQ(px->GetSequence(), 5u);
    EXPECT_FLOAT_EQ(px->GetSpeed(), 0.5f);
    EXPECT_FALSE(px->IsInUpdatableList());
    EXPECT_TRUE(px->IsWrittenToEntityChunk());
    EXPECT_FALSE(px->SendsActivationToClients());

    const std::vector<u8> auc = Bytes([&](Kelto_Chunk_Stream& x) { px->WriteToChunkStream(x); });
    // The copy gets its own GUID because the first entity still exists under the default one.
    Kelto_ServerEntity_EnvTextureAnimControl* pxCopy =
        static_cast<Kelto_ServerEntity_EnvTextureAnimControl*>(Kelto_ServerEntity_EnvTextureAnimControl::Create(ENVTEXTUREANIMCONTROL_CONTROLLER + 1));
    Read(*pxCopy, auc);
    EXPECT_EQ(pxCopy->GetAnimHash(), 77u);
    EXPECT_EQ(pxCopy->GetSequence(), 5u);
    EXPECT_FLOAT_EQ(pxCopy->GetSpeed(), 0.5f);

    Kelto_TestAssertCapture xAsserts;
    // Version 2 is above 0, so Make still writes the server part; the load is expected to report
    // the version.
    Make(1, 1, 1.0f, 2, ENVTEXTUREANIMCONTROL_CONTROLLER + 2);
    EXPECT_TRUE(xAsserts.Has("Unknown chunk version"));
}

TEST_F(EnvTextureAnimControlTest, TheRegistryCreatesClass43)
{
    // Registration has to precede the lookup and the creation below.
    Kelto_EntityClass_Registry::RegisterAll();
    const Kelto_EntityClass_Server* pxClass = Kelto_EntityClass_Registry::GetServerClass(KeltoEntityClass_EnvTextureAnimControl);
    ASSERT_NE(pxClass, nullptr);
    EXPECT_STREQ(pxClass->m_szName, "KeltoEntityClass_EnvTextureAnimControl");
    Kelto_Entity_Server* px = Kelto_EntityClass_Registry::CreateServerEntity(KeltoEntityClass_EnvTextureAnimControl, ENVTEXTUREANIMCONTROL_CONTROLLER + 3);
    // dynamic_cast gives null both for a null pointer and for another class, so one check covers
    // failed creation and a wrong type.
    EXPECT_NE(dynamic_cast<Kelto_ServerEntity_EnvTextureAnimControl*>(px), nullptr);
    Kelto_EntityClass_Registry::Shutdown();
}
} // namespace
