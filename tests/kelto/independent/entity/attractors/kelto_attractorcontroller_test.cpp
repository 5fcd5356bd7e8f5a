/*
 * Checks that an attractor controller sends its list of attractor IDs to clients with an on or off
 * word when its activation changes, and that the list survives chunk reading and writing. The
 * fixture runs a server with one added machine plus the attractor system, and tests compare the
 * recorded packets as 32-bit words. Collecting packets clears the record, while fired events are
 * taken separately, so a silent controller can still be seen to fire.
 */
#include <gtest/gtest.h>

#include <vector>

#include "kelto/independent/attractors/kelto_attractor_system.h"
#include "kelto/independent/entity/attractors/kelto_serverentity_attractorcontroller.h"
#include "kelto/independent/network/kelto_message.h"
#include "tests/kelto/independent/entity/triggers/kelto_triggers_test_support.h"

using namespace kelto_triggers_test;

namespace
{
const u32 ATTRACTORCONTROLLER_CONTROLLER = 5910;

class AttractorControllerTest : public TriggerFixture
{
protected:
    void SetUp() override
    {
        TriggerFixture::SetUp();
        Kelto_Network::Shutdown();
        ASSERT_TRUE(StartServer(true, 0, 4));
        ASSERT_EQ(Kelto_Network::AddMachine(1), 1);
        Kelto_Network::AddPlayerToMachine(1001, 1);
        // The server's own client handler takes the messages as well.
        Kelto_Attractor_System::Create();
    }
    void TearDown() override
    {
        // Teardown runs in reverse of SetUp: the attractor system goes before the base fixture it
        // was created on top of.
        Kelto_Attractor_System::Destroy();
        TriggerFixture::TearDown();
    }

    // A negative iCount writes the real list size; another value writes a count that disagrees
    // with the IDs that follow. PostLoadInitialise is included, so the entity comes back ready for
    // activation.
    static Kelto_ServerEntity_AttractorController* Make(const std::vector<u32>& auIDs, s32 iVersion = 0,
                                                        s32 iCount = -1, u32 uGuid = ATTRACTORCONTROLLER_CONTROLLER)
    {
        Kelto_ServerEntity_AttractorController* px = static_cast<Kelto_ServerEntity_AttractorController*>(
            Kelto_ServerEntity_AttractorController::Create(uGuid));
        Read(*px, Bytes([&](Kelto_Chunk_Stream& x) {
            x << iVersion;
            ServerEntityPart(x, false);
            x << 77u << (u32)(iCount < 0 ? auIDs.size() : (u32)iCount);
            for (u32 u : auIDs)
                x << u;
        }));
        px->PostLoadInitialise();
        return px;
    }

    // The data words of each flags message that left for the remote machine.
    std::vector<std::vector<u32>> Sent()
    {
        Kelto_Network::FlushMessageBuffers();
        std::vector<std::vector<u32>> aau;
        for (const SentMessage& x : OpenPacked(m_xPlatform.m_axSent))
        {
            if (x.usID != KELTO_MSG_ATTRACTOR_FLAGS)
                continue;
            // Every client machine takes it as addressed to its client handler.
            EXPECT_EQ(x.uTo, (u32)KELTO_GUID_CLIENT);
            EXPECT_EQ(x.uFrom, ATTRACTORCONTROLLER_CONTROLLER);
            // The division rounds down, so stray trailing bytes would be lost here; the remainder
            // check below reports them.
            std::vector<u32> au(x.aucData.size() / 4);
            // Words are assembled low byte first, so bytes 31, 0, 0, 0 give 31. The casts come
            // before the shifts because a u8 would otherwise be promoted to a signed int.
            for (u32 u = 0; u < au.size(); ++u)
                au[u] = (u32)x.aucData[u * 4] | (u32)x.aucData[u * 4 + 1] << 8 | (u32)x.aucData[u * 4 + 2] << 16 |
                        (u32)x.aucData[u * 4 + 3] << 24;
            EXPECT_EQ(x.aucData.size() % 4, 0u);
            aau.push_back(au);
        }
        m_xPlatform.m_axSent.clear();
        return aau;
    }
};

TEST_F(AttractorControllerTest, ActivationEnablesAndDeactivationDisablesTheListedAttractors)
{
    Kelto_ServerEntity_AttractorController* px = Make({31, 32, 33});
    EXPECT_TRUE(Sent().empty());
    px->SetActive(true);
    px->SetActive(false);
    const std::vector<std::vector<u32>> aau = Sent();
    ASSERT_EQ(aau.size(), 2u);
    // The second word is the new state, 1 for on and 0 for off, followed by the count 3 and the
    // IDs.
    EXPECT_EQ(aau[0], (std::vector<u32>{1, 1, 3, 31, 32, 33}));
    EXPECT_EQ(aau[1], (std::vector<u32>{1, 0, 3, 31, 32, 33}));
    EXPECT_EQ(TakeFired(), (std::vector<u16>{0, 1}));
}

TEST_F(AttractorControllerTest, WithoutIDsNothingIsSentButTheEventsStillFire)
{
    Kelto_ServerEntity_AttractorController* px = Make({});
    px->SetActive(true);
    px->SetActive(false);
    EXPECT_TRUE(Sent().empty());
    // The same events, 0 then 1, fire as with a filled list, so firing does not depend on a
    // message being sent.
    EXPECT_EQ(TakeFired(), (std::vector<u16>{0, 1}));
}

TEST_F(AttractorControllerTest, ChunksReadBackReplaceTheirListAndRefuseCountsBeyondTheBytes)
{
    Kelto_ServerEntity_AttractorController* px = Make({5, 6});
    const std::vector<u8> auc = Bytes([&](Kelto_Chunk_Stream& x) { px->WriteToChunkStream(x); });
    // Read again over the same entity: the old list goes (the leak checker sees it otherwise).
    Read(*px, auc);
    EXPECT_EQ(px->GetDataValue(), 77u);
    // Two entries rather than four show that the second read replaced the list instead of
    // appending to it.
    ASSERT_EQ(px->GetNumAttractors(), 2u);
    EXPECT_EQ(px->GetAttractorIDs()[1], 6u);

    Kelto_TestAssertCapture xAsserts;
    px = Make({5}, 1, -1, ATTRACTORCONTROLLER_CONTROLLER + 1);
    EXPECT_TRUE(xAsserts.Has("Unknown chunk version 1 for attractor controller"));
    // An unknown version is reported, yet the list is still loaded.
    EXPECT_EQ(px->GetNumAttractors(), 1u);
    // At 4 bytes per ID this count needs 0x100000004 bytes, which wraps to 4 in 32 bits, exactly
    // the one ID present. A check done with a 32-bit product would let it through.
    px = Make({5}, 0, 0x40000001, ATTRACTORCONTROLLER_CONTROLLER + 2);
    EXPECT_EQ(px->GetNumAttractors(), 0u);
    // The capture spans both loads, so the total of 2 covers the unknown version and the refused
    // count together.
    EXPECT_EQ(xAsserts.Count(), 2u);
}
} // namespace
