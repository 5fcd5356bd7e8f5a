/*
 * Tests two server entities that each work through a record in the affector system: one with a
 * radius and flags, and a global wind one with strength and rate. An entity reaches its record by
 * handle. Create gives it one, reading a chunk can replace it, and activation changes a bit in its
 * flags. Freed handles are used again, so the tests compare handle numbers to tell a kept record
 * from a replaced one.
 */
#include <gtest/gtest.h>

#include <vector>

#include "kelto/independent/affectors/kelto_affector_system.h"
#include "kelto/independent/entity/affector/kelto_serverentity_affector.h"
#include "kelto/independent/entity/affector/kelto_serverentity_affector_wind.h"
#include "kelto/independent/network/kelto_message.h"
#include "tests/kelto/independent/entity/triggers/kelto_triggers_test_support.h"
#include "tests/support/kelto_test_asserts.h"

using namespace kelto_triggers_test;

namespace
{
class AffectorEntityTest : public TriggerFixture
{
protected:
    void SetUp() override
    {
        TriggerFixture::SetUp();
        Kelto_Affector_System::Initialise();
    }
    void TearDown() override
    {
        // The base fixture goes first, so the affector system is still running while entities are
        // torn down.
        TriggerFixture::TearDown();
        Kelto_Affector_System::Shutdown();
    }
    // Writes one record: a leading 1, five floats and the flags. The floats all differ, so a field
    // taken from the wrong place shows; the fourth, 4.0, must come back as m_fRadius.
    static void DynamicRecord(Kelto_Chunk_Stream& x, u32 uFlags)
    {
        x << 1u << 1.0f << 2.0f << 3.0f << 4.0f << 5.0f << uFlags;
    }
};

TEST_F(AffectorEntityTest, OldAffectorChunksHaveNoServerPart)
{
    for (u32 uVersion : {0u, 1u, 2u})
    {
        Kelto_ServerEntity_Affector* px =
            static_cast<Kelto_ServerEntity_Affector*>(Kelto_ServerEntity_Affector::Create(6660 + uVersion));
        const int iConstructed = px->GetAffectorHandle();
        const std::vector<u8> auc = Bytes([&](Kelto_Chunk_Stream& x) {
            x << uVersion;
            // Versions 0 and 1 go straight from the version to the record; version 2 has the
            // server part in between.
            if (uVersion >= 2)
                ServerEntityPart(x, true, false);
            DynamicRecord(x, 0x30);
        });
        Kelto_Chunk_Memory_Stream xStream((u32)auc.size(), (const void*)auc.data());
        px->ReadFromChunkStream(xStream);
        EXPECT_EQ(xStream.GetPosition(), auc.size()) << uVersion;
        ASSERT_NE(px->GetAffector(), nullptr);
        EXPECT_EQ(px->GetAffector()->m_fRadius, 4.0f);
        EXPECT_EQ(px->GetAffector()->m_uFlags, 0x30u);
        // The constructor's affector went and a fresh one took its place (the freed handle is reused).
        EXPECT_EQ(px->GetAffectorHandle(), iConstructed);
        // This holds for versions 0 and 1 as well, whose chunks carry no server part that could
        // say so.
        EXPECT_TRUE(px->IsInUpdatableList());
    }
}

TEST_F(AffectorEntityTest, WindChunkOfANewerVersionReadsTheServerPartAndNothingMore)
{
    Kelto_ServerEntity_Affector_Wind* px =
        static_cast<Kelto_ServerEntity_Affector_Wind*>(Kelto_ServerEntity_Affector_Wind::Create(6665));
    const int iHandle = px->GetAffectorHandle();
    // Marks the constructor's record, so that finding 6.0 after the read proves it was neither
    // replaced nor overwritten.
    px->GetAffector()->m_fStrength = 6.0f;
    const std::vector<u8> auc = Bytes([&](Kelto_Chunk_Stream& x) {
        x << 3u;
        ServerEntityPart(x, false, false);
        // Four values of four bytes each that must stay unread, which is why the stream is
        // expected to stop 16 bytes before its end.
        x << 2u << 9.0f << 0u << 2.0f;
    });
    Kelto_TestAssertCapture xAsserts;
    Kelto_Chunk_Memory_Stream xStream((u32)auc.size(), (const void*)auc.data());
    px->ReadFromChunkStream(xStream);
    EXPECT_TRUE(xAsserts.Has("Unexpected chunk version for global-affector entity."));
    EXPECT_EQ(xStream.GetPosition(), auc.size() - 16);
    EXPECT_EQ(px->GetAffectorHandle(), iHandle);
    EXPECT_EQ(px->GetAffector()->m_fStrength, 6.0f);
    EXPECT_FALSE(px->IsInUpdatableList());
    // The next global record gets the following handle, so the failed read neither freed the
    // entity's record nor made another.
    EXPECT_EQ(Kelto_Affector_System::CreateGlobalAffector(), iHandle + 1);
}

TEST_F(AffectorEntityTest, ActivationSwitchesOnlyTheActiveBit)
{
    Kelto_ServerEntity_Affector* px = static_cast<Kelto_ServerEntity_Affector*>(Kelto_ServerEntity_Affector::Create(6666));
    Kelto_ServerEntity_Affector_Wind* pxWind =
        static_cast<Kelto_ServerEntity_Affector_Wind*>(Kelto_ServerEntity_Affector_Wind::Create(6667));
    // Bit 0 is the active bit. Deactivating turns 0x71 into 0x70 and 0x81 into 0x80, and
    // activating sets it again; the upper bits must survive both.
    px->GetAffector()->m_uFlags = 0x71;
    pxWind->GetAffector()->m_uFlags = 0x81;
    px->Deactivate();
    pxWind->Deactivate();
    EXPECT_EQ(px->GetAffector()->m_uFlags, 0x70u);
    EXPECT_EQ(pxWind->GetAffector()->m_uFlags, 0x80u);
    px->Activate();
    pxWind->Activate();
    EXPECT_EQ(px->GetAffector()->m_uFlags, 0x71u);
    EXPECT_EQ(pxWind->GetAffector()->m_uFlags, 0x81u);
    EXPECT_FALSE(px->SendsActivationToClients());
    EXPECT_TRUE(pxWind->IsWrittenToEntityChunk());
}

TEST_F(AffectorEntityTest, WrittenChunksReadBackAndAMissingRecordWritesTheDefault)
{
    Kelto_ServerEntity_Affector_Wind* pxWind =
        static_cast<Kelto_ServerEntity_Affector_Wind*>(Kelto_ServerEntity_Affector_Wind::Create(6668));
    pxWind->GetAffector()->m_fRate = 3.0f;
    Kelto_Chunk_Memory_Stream xOut(64, true);
    pxWind->WriteToChunkStream(xOut);
    Kelto_ServerEntity_Affector_Wind* pxCopy =
        static_cast<Kelto_ServerEntity_Affector_Wind*>(Kelto_ServerEntity_Affector_Wind::Create(6669));
    // The position is the number of bytes written, which limits the reader to those and keeps it
    // off the unused rest of the buffer.
    Kelto_Chunk_Memory_Stream xIn(xOut.GetPosition(), (const void*)xOut.GetBuffer());
    pxCopy->ReadFromChunkStream(xIn);
    EXPECT_EQ(xIn.GetPosition(), xOut.GetPosition());
    EXPECT_EQ(pxCopy->GetAffector()->m_fRate, 3.0f);

    // With every pool emptied the entity has no record: it reports, and still writes a readable chunk.
    Kelto_ServerEntity_Affector* px = static_cast<Kelto_ServerEntity_Affector*>(Kelto_ServerEntity_Affector::Create(6670));
    // Destroys the record behind the entity's back, leaving it with a handle that finds nothing.
    Kelto_Affector_System::DestroyAffector(px->GetAffectorHandle());
    Kelto_TestAssertCapture xAsserts;
    Kelto_Chunk_Memory_Stream xLost(64, true);
    px->WriteToChunkStream(xLost);
    EXPECT_TRUE(xAsserts.Has("Failed to find affector to write."));
    // A record nobody owns takes the freed handle, so that the reader below gets one of its own.
    Kelto_Affector_System::CreateAffector();
    Kelto_ServerEntity_Affector* pxRead = static_cast<Kelto_ServerEntity_Affector*>(Kelto_ServerEntity_Affector::Create(6671));
    Kelto_Chunk_Memory_Stream xLostIn(xLost.GetPosition(), (const void*)xLost.GetBuffer());
    pxRead->ReadFromChunkStream(xLostIn);
    EXPECT_EQ(xLostIn.GetPosition(), xLost.GetPosition());
    ASSERT_NE(pxRead->GetAffector(), nullptr);
    EXPECT_EQ(pxRead->GetAffector()->m_fRadius, 1.0f);
    EXPECT_EQ(pxRead->GetAffector()->m_uFlags, 1u);
}
} // namespace
