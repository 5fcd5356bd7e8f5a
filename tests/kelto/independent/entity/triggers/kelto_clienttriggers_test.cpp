#include <gtest/gtest.h>

#include <vector>

#include "kelto/independent/entity/triggers/kelto_cliententity_volumetrigger.h"
#include "kelto/independent/volume/kelto_volume.h"
#include "kelto/independent/volume/kelto_volumegroup.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/entity/triggers/kelto_triggers_test_support.h"

using namespace kelto_triggers_test;

namespace
{
const u32 GUID = 23000;
typedef Kelto_ClientEntity_VolumeTrigger CVT;

// Occupied when the test says so, and fires its events here.
class TestClientVolumeTrigger : public Kelto_ClientEntity_VolumeTrigger
{
public:
    explicit TestClientVolumeTrigger(u32 uGuid)
        : Kelto_Entity(KeltoEntityClass_VolumeTrigger, uGuid),
          Kelto_ClientEntity_VolumeTrigger(KeltoEntityClass_VolumeTrigger, uGuid, false)
    {
    }
    bool IsOccupied() override { return m_bOccupied; }
    bool FiresEventsOnClient() override { return true; }
    bool m_bOccupied = false;
};

// A create body: the event table as given, then flags, watched GUID, delay and a one-sphere group.
std::vector<u8> CreateBodyClienttriggers(const std::vector<std::pair<u16, u16>>& axEvents, u32 uFlags, f32 fDelay, s32 iCount = -1)
{
    return Bytes([&](Kelto_Chunk_Stream& x) {
        x << (iCount >= 0 ? iCount : (s32)axEvents.size());
        for (const auto& xEvent : axEvents)
            x << xEvent.first << xEvent.second;
        x << uFlags << 4242u << fDelay;
        Kelto_VolumeGroup xGroup;
        Kelto_Volume_Sphere* pxSphere = new Kelto_Volume_Sphere;
        pxSphere->SetRadius(1.0f);
        xGroup.AddVolume(pxSphere);
        xGroup.Write(x, false);
    });
}

class ClientTriggerTest : public TriggerFixture
{
protected:
    // Reads the body as a create message would hand it over; the trigger is then active.
    void Create(TestClientVolumeTrigger& rxTrigger, const std::vector<u8>& aucBody)
    {
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_CLIENTCREATE, (u32)aucBody.size(),
                                                                  KeltoEntityClass_VolumeTrigger, aucBody.data());
        pxMessage->SetFromGuid(rxTrigger.GetGuid());
        rxTrigger.HandleMessage(pxMessage);
        Kelto_Network::FreeMessage(pxMessage);
        rxTrigger.SetActive(true);
        TakeFired();
    }
    void Step(TestClientVolumeTrigger& rxTrigger)
    {
        Frame(1.0 / 32.0);
        rxTrigger.Update();
    }
};
} // namespace

TEST_F(ClientTriggerTest, TheCreateMessageCarriesTheEventTableSettingsAndRegion)
{
    TestClientVolumeTrigger* pxTrigger = new TestClientVolumeTrigger(GUID);
    // Two entries for event 2 send both blocks, in table order.
    Create(*pxTrigger, CreateBodyClienttriggers({{2, 2}, {4, 3}, {2, 4}}, CVT::FLAG_TRIGGERS_ON_CLIENT, -1.0f));
    EXPECT_EQ(pxTrigger->GetNumEvents(), 3);
    EXPECT_EQ(pxTrigger->GetTriggeringEntity(), 4242u);
    EXPECT_TRUE(pxTrigger->ContainsPoint(Kelto_Vector_3(0.0f, 0.5f, 0.0f)));
    pxTrigger->m_bOccupied = true;
    Step(*pxTrigger);
    EXPECT_EQ(TakeFired(), (std::vector<u16>{2, 119})) << "blocks 2 and 4 stand for events 2 and 119";

    // A count of 0 keeps the table; a count the body cannot hold is refused and keeps it too.
    for (s32 iCount : {0, -1, 1000})
    {
        Kelto_TestAssertCapture xCapture;
        const std::vector<u8> auc = Bytes([&](Kelto_Chunk_Stream& x) { x << iCount << (u16)2 << (u16)1; });
        Kelto_Chunk_Memory_Stream xStream((u32)auc.size(), (const void*)auc.data());
        EXPECT_EQ(pxTrigger->Kelto_ClientEntity_Trigger::ReadCreateData(xStream), iCount == 0) << iCount;
        EXPECT_EQ(pxTrigger->GetNumEvents(), 3) << iCount;
    }

    // A body longer than what is read is reported and tolerated.
    std::vector<u8> aucLong = CreateBodyClienttriggers({}, CVT::FLAG_TRIGGERS_ON_CLIENT, -1.0f);
    aucLong.resize(aucLong.size() + 6, 0);
    TestClientVolumeTrigger* pxLong = new TestClientVolumeTrigger(GUID + 1);
    Kelto_TestAssertCapture xCapture;
    Create(*pxLong, aucLong);
    EXPECT_TRUE(xCapture.Has("6 bytes unread")) << xCapture.Text();
}

TEST_F(ClientTriggerTest, ClientVolumeTriggersTriggerByOccupancyAndTime)
{
    // Inverted and never occupied: it fires on its first active frame and stays triggered.
    TestClientVolumeTrigger* pxInverted = new TestClientVolumeTrigger(GUID);
    Create(*pxInverted, CreateBodyClienttriggers({{2, 2}, {4, 3}}, CVT::FLAG_TRIGGERS_ON_CLIENT | CVT::FLAG_INVERTED, -1.0f));
    Step(*pxInverted);
    EXPECT_EQ(TakeFired(), (std::vector<u16>{2}));
    Step(*pxInverted);
    EXPECT_TRUE(TakeFired().empty());

    // A delay of 0: an occupied volume untriggers and triggers again on alternate frames.
    TestClientVolumeTrigger* pxTimed = new TestClientVolumeTrigger(GUID + 1);
    Create(*pxTimed, CreateBodyClienttriggers({{2, 2}, {4, 3}}, CVT::FLAG_TRIGGERS_ON_CLIENT, 0.0f));
    pxTimed->m_bOccupied = true;
    std::vector<u16> ausAll;
    for (int i = 0; i < 4; ++i)
    {
        Step(*pxTimed);
        for (u16 us : TakeFired())
            ausAll.push_back(us);
    }
    EXPECT_EQ(ausAll, (std::vector<u16>{2, 4, 2, 4}));

    // Deactivated while triggered: one untrigger (with bit 1 also the deactivation event) at the next update.
    TestClientVolumeTrigger* pxDeactivated = new TestClientVolumeTrigger(GUID + 2);
    Create(*pxDeactivated,
           CreateBodyClienttriggers({{1, 1}, {2, 2}, {4, 3}}, CVT::FLAG_TRIGGERS_ON_CLIENT | CVT::FLAG_DEACTIVATE_ON_UNTRIGGER, -1.0f));
    pxDeactivated->m_bOccupied = true;
    Step(*pxDeactivated);
    EXPECT_EQ(TakeFired(), (std::vector<u16>{2}));
    kelto_network_test::Send(KELTO_MSG_DEACTIVATE, KELTO_GUID_MY_CLIENT_ENTITIES, GUID + 2);
    EXPECT_EQ(TakeFired(), (std::vector<u16>{1}));
    Step(*pxDeactivated);
    Step(*pxDeactivated);
    EXPECT_EQ(TakeFired(), (std::vector<u16>{4, 1}));

    // Without triggering on the client it says so and never triggers.
    TestClientVolumeTrigger* pxIdle = new TestClientVolumeTrigger(GUID + 3);
    Create(*pxIdle, CreateBodyClienttriggers({{2, 2}}, 0, -1.0f));
    pxIdle->m_bOccupied = true;
    Kelto_TestAssertCapture xCapture;
    Step(*pxIdle);
    EXPECT_TRUE(TakeFired().empty());
    EXPECT_TRUE(xCapture.Has("Why does this exist if it doesnt trigger on client?"));
}

TEST_F(ClientTriggerTest, TriggerChunksReadTheEventTableAndTheOldTriggerPart)
{
    for (s32 iVersion : {4, 5, 6})
    {
        const std::vector<u8> auc = Bytes([&](Kelto_Chunk_Stream& x) {
            x << (s32)4;
            ServerEntityPart(x, false);
            x << iVersion;
            if (iVersion == 4)
                for (int i = 0; i < 5; ++i)
                    x << (u8)0x77;
            x.WriteAlignmentPadding();
            x << 0xFEEDu;
        });
        TestClientVolumeTrigger& xTrigger = *new TestClientVolumeTrigger(GUID + 10 + (u32)iVersion);
        Kelto_Chunk_Memory_Stream xStream((u32)auc.size(), (const void*)auc.data());
        xTrigger.ReadFromChunkStream(xStream);
        u32 uNext = 0;
        xStream >> uNext;
        EXPECT_EQ(uNext, 0xFEEDu) << iVersion;
        EXPECT_EQ(xTrigger.GetNumEvents(), (s32)EventBlocks().size());
        EXPECT_FALSE(xTrigger.GetActiveValue() & KELTO_ENTITY_STATE_ACTIVE);
    }
    // Messages to a client activatable marked for destruction are swallowed.
    TestClientVolumeTrigger* pxGone = new TestClientVolumeTrigger(GUID + 20);
    Create(*pxGone, CreateBodyClienttriggers({{119, 4}}, CVT::FLAG_TRIGGERS_ON_CLIENT, -1.0f));
    kelto_network_test::Send(KELTO_MSG_DESTRUCT, KELTO_GUID_MY_CLIENT_ENTITIES, GUID + 20);
    EXPECT_EQ(TakeFired(), (std::vector<u16>{119}));
    EXPECT_TRUE(pxGone->IsMarkedForDestruction());
    kelto_network_test::Send(KELTO_MSG_DESTRUCT, KELTO_GUID_MY_CLIENT_ENTITIES, GUID + 20);
    EXPECT_TRUE(TakeFired().empty());
}
