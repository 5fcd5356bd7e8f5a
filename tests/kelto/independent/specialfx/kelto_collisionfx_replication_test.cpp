// The collision-effect update on the wire: a server on 127.0.0.1 with the real transport runs
// its send ticks, and a raw peer that has joined it reads what arrives.
#include <gtest/gtest.h>

#include <vector>

#include "kelto/independent/network/kelto_netconnection.h"
#include "kelto/independent/physics/kelto_physics_collisionfx_report.h"
#include "kelto/independent/specialfx/kelto_cfx_effect.h"
#include "kelto/independent/specialfx/kelto_collisionfx_system.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_effect_template.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_system.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_templatestorage.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_trail_template.h"
#include "tests/kelto/independent/network/kelto_nettransport_test_support.h"
#include "tests/kelto/independent/specialfx/kelto_collisionfx_testfixture.h"

using namespace kelto_network_test;
using namespace kelto_transport_test;

namespace
{
const u32 uWIRE_PFX = 0x51A7B1A6u;
const u32 uWIRE_TRAIL = 0x51A7B1A7u;

class WireCFXSystem : public Kelto_CollisionFX_System
{
public:
    static Kelto_CollisionFX_System* Create() { return new WireCFXSystem(); }
    Kelto_CFX_Effect* CreateEffect(const Kelto_Physics_CollisionFXReport&, s32) override
    {
        return new Kelto_CFX_Effect_PFX(uWIRE_PFX, KELTO_CFX_FOLLOW_POSITION);
    }
};

// One collision-effect update that reached the peer.
struct SeenUpdate
{
    u32 uTo;
    u32 uFrom;
    Bytes aucBody;
};

class CollisionFXWire : public TransportFixture
{
protected:
    void SetUp() override
    {
        TransportFixture::SetUp();
        Kelto_PFX_System::Initialise();
        Kelto_PFX_TrailTemplateStorage::Get().Add(uWIRE_TRAIL, new Kelto_PFX_Trail_Template(), "cfxwire_trail");
        Kelto_PFX_Effect_Template* pxTemplate = new Kelto_PFX_Effect_Template();
        pxTemplate->m_uNumSources = 1;
        pxTemplate->m_pxSources.reset(new Kelto_PFX_SourceEntry[1]);
        pxTemplate->m_pxSources[0].m_bIsTrail = true;
        pxTemplate->m_pxSources[0].m_uTemplateHash = uWIRE_TRAIL;
        pxTemplate->m_fDuration = 1.0f;
        pxTemplate->m_uFlags = 0;
        pxTemplate->m_uSoundEventHash = 0;
        Kelto_PFX_EffectTemplateStorage::Get().Add(uWIRE_PFX, pxTemplate, "cfxwire_hit");
        Kelto_CollisionFX_System::SetProjectFactory(&WireCFXSystem::Create);
    }
    void TearDown() override
    {
        Kelto_CollisionFX_System::Shutdown();
        Kelto_CollisionFX_System::SetProjectFactory(nullptr);
        Kelto_Physics_CollisionFXReport::ClearAll();
        Kelto_PFX_System::ClearAll();
        Kelto_PFX_System::UnloadTemplates();
        Kelto_PFX_System::Shutdown();
        TransportFixture::TearDown();
    }
    // A frame of the server in the order of its sequence: the collision effects, then the
    // network's end of frame, which sends on a send tick.
    void ServerFrame(f64 dSeconds)
    {
        Frame(dSeconds);
        Kelto_Network::Update();
        Kelto_CollisionFX_System::Update();
        Kelto_Physics_CollisionFXReport::ClearAll();
        Kelto_Network::EndOfFrameUpdate();
    }
    // The updates among the datagrams, packed messages opened.
    static std::vector<SeenUpdate> UpdatesIn(const std::vector<Bytes>& axDatagrams)
    {
        std::vector<SeenUpdate> ax;
        for (const Bytes& rx : axDatagrams)
        {
            if (rx.size() < 4 + KELTO_NETTRANSPORT_RAW_HEADER_SIZE || !HasValidChecksum(rx))
                continue;
            Kelto_Message_RawHeader xHeader;
            xHeader.Read(rx.data() + 4);
            SentMessage xSent{1, xHeader.m_usID, xHeader.m_usClassification, xHeader.m_uToGuid, xHeader.m_uFromGuid, false,
                              Bytes(rx.begin() + 4 + KELTO_NETTRANSPORT_RAW_HEADER_SIZE, rx.end())};
            ForEachMessageIn(xSent, [&](u16 usID, u32 uTo, u32 uFrom, const u8* pucData, u32 uSize) {
                if (usID == KELTO_MSG_COLLISIONFX_CLIENTUPDATE)
                    ax.push_back({uTo, uFrom, Bytes(pucData, pucData + uSize)});
            });
        }
        return ax;
    }
    // Frames of 0.1 s (a send tick each) until an update arrives, for at most 2 s.
    std::vector<SeenUpdate> NextUpdates(const RawPeer& rxPeer)
    {
        for (int i = 0; i < 20; ++i)
        {
            ServerFrame(0.1);
            const std::vector<SeenUpdate> ax = UpdatesIn(rxPeer.Take());
            if (!ax.empty())
                return ax;
        }
        return {};
    }
};
} // namespace

TEST_F(CollisionFXWire, ActiveEffectsGoToEveryClientMachineOnTheSendTickUntilTheTableIsEmpty)
{
    ASSERT_TRUE(StartServer(true));
    RawPeer xPeer;
    ASSERT_GE(Join(xPeer).size(), 2u);
    Kelto_CollisionFX_System::Initialise();
    ASSERT_NE(Kelto_CollisionFX_System::GetInstance(), nullptr);

    // A level entity lands on the world.
    Frame(0.02);
    Kelto_Physics_CollisionFXReport::AddEnvironmentReport(Kelto_Vector_3(2.0f, 1.0f, -1.0f), Kelto_Vector_3(0.0f, -3.0f, 0.0f),
                                                          Kelto_Vector_3(0.0f, 1.0f, 0.0f), 100005, 1, 0);
    Kelto_CollisionFX_System::Update();
    Kelto_Physics_CollisionFXReport::ClearAll();
    ASSERT_EQ(Kelto_CollisionFX_System::GetNumEntries(), 1u);

    std::vector<SeenUpdate> ax = NextUpdates(xPeer);
    ASSERT_EQ(ax.size(), 1u);
    EXPECT_EQ(ax[0].uFrom, (u32)KELTO_GUID_SERVER);
    // Sent to every other client machine, it reaches each addressed to its machine.
    EXPECT_EQ(ax[0].uTo, (u32)KELTO_GUID_CLIENT);
    // One compact record: the particle part started, at the contact, facing up.
    const Bytes aucGolden = kelto_cfx_test::Bits("00000  1 00000000000101 0  0 1  01010001101001111011000110100110 0  "
                                                "000000010 000000 0  00001 000000 0  000000001 000000 1  "
                                                "0000000111100000");
    EXPECT_EQ(ax[0].aucBody, aucGolden);
    // What has not changed since goes again with nothing but its key.
    ax = NextUpdates(xPeer);
    ASSERT_EQ(ax.size(), 1u);
    EXPECT_EQ(ax[0].aucBody, kelto_cfx_test::Bits("00000  1 00000000000101 0  0 0  0 0 0"));

    // Stopped: the entry stays for its linger time, and the update is empty.
    Kelto_CollisionFX_System::StopAllEffects(true);
    ax = NextUpdates(xPeer);
    ASSERT_EQ(ax.size(), 1u);
    EXPECT_TRUE(ax[0].aucBody.empty());

    // Once the entry has expired nothing is sent.
    for (int i = 0; i < 25 && Kelto_CollisionFX_System::GetNumEntries() != 0; ++i)
        ServerFrame(0.1);
    ASSERT_EQ(Kelto_CollisionFX_System::GetNumEntries(), 0u);
    xPeer.Take();
    for (int i = 0; i < 5; ++i)
        ServerFrame(0.1);
    EXPECT_TRUE(UpdatesIn(xPeer.Take()).empty());
}
