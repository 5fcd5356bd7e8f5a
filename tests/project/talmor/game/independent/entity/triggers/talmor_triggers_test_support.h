#ifndef TALMOR_TRIGGERS_TEST_SUPPORT_H
#define TALMOR_TRIGGERS_TEST_SUPPORT_H

// A dedicated server with two client machines (player 1001 on machine 1, 1002 on machine 2),
// a level table whose blocks report the game triggers' events to a recording entity, and
// chunk writers for the engine parts the game's triggers read first.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/entity/kelto_entity_client.h"
#include "kelto/independent/entity/kelto_staticmessage.h"
#include "kelto/independent/entity/kelto_staticmessageblock.h"
#include "kelto/independent/volume/kelto_volume.h"
#include "kelto/independent/volume/kelto_volumegroup.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo_stats.h"
#include "project/talmor/game/independent/network/talmor_clientmessages.h"
#include "project/talmor/game/independent/network/talmor_server.h"
#include "tests/kelto/independent/network/kelto_network_test_support.h"

namespace talmor_triggers_test
{
using namespace kelto_network_test;

const u32 RECORDER = 5890;
const u16 FIRST_EVENT_MESSAGE = 30000;
const u32 PLAYER_A = 1001;
const u32 PLAYER_B = 1002;
const f32 RADIUS = 2.0f;
const Kelto_Vector_3 INSIDE(0.5f, 0.0f, 0.0f);
const Kelto_Vector_3 OUTSIDE(10.0f, 0.0f, 0.0f);

typedef std::function<void(Kelto_Chunk_Stream&)> Writer;

inline std::vector<u8> Bytes(const Writer& fnWrite)
{
    Kelto_Chunk_Memory_Stream xStream(64, true);
    fnWrite(xStream);
    return std::vector<u8>(xStream.GetBuffer(), xStream.GetBuffer() + xStream.GetPosition());
}

template <class T> void Read(T& rxEntity, const std::vector<u8>& aucBytes)
{
    Kelto_Chunk_Memory_Stream xStream((u32)aucBytes.size(), (const void*)aucBytes.data());
    rxEntity.ReadFromChunkStream(xStream);
}

// The events the game's triggers fire; block b is sent for event Events()[b].
inline const std::vector<u16>& EventIDs()
{
    static const std::vector<u16> s_aus = {2, 4, 10009, 10010};
    return s_aus;
}

inline std::vector<u16>& Arrived()
{
    static std::vector<u16> s_aus;
    return s_aus;
}

// Server-entity part with every event bound to its block.
inline void ServerEntityPart(Kelto_Chunk_Stream& x, bool bActive)
{
    x << (s32)6 << 0u << 0u << (u8)(bActive ? 1 : 0) << (u8)1 << true << (s32)EventIDs().size();
    for (u32 u = 0; u < EventIDs().size(); ++u)
        x << EventIDs()[u] << (u16)u;
}

// Activatable part (version 4) and the engine trigger part (version 6).
inline void TriggerParts(Kelto_Chunk_Stream& x, bool bActive)
{
    x << (s32)4;
    ServerEntityPart(x, bActive);
    x << (s32)6;
    x.WriteAlignmentPadding();
}

// A sphere of RADIUS at the origin.
inline void SphereGroup(Kelto_Chunk_Stream& x)
{
    Kelto_VolumeGroup xGroup;
    Kelto_Volume_Sphere* pxSphere = new Kelto_Volume_Sphere;
    pxSphere->SetRadius(RADIUS);
    xGroup.AddVolume(pxSphere);
    xGroup.Write(x, false);
}

// The engine volume trigger's data (version 5) around the sphere.
inline void VolumeTriggerPart(Kelto_Chunk_Stream& x, u32 uFlags, bool bActive = true)
{
    x << (s32)5;
    TriggerParts(x, bActive);
    x << uFlags << (u32)KELTO_GUID_UNREGISTERED << (u32)KELTO_GUID_UNREGISTERED;
    x << 0.0f << 0.0f << 0.0f << 0.0f << 0.0f << 0.0f << 1.0f;
    x << (u32)KELTO_GUID_UNREGISTERED << -1.0f << 0.0f;
    SphereGroup(x);
}

// Hears what a server trigger tells its client entities.
class ListeningClient : public Kelto_Entity_Client
{
public:
    explicit ListeningClient(u32 uGuid)
        : Kelto_Entity(KeltoEntityClass_PhysicalObject, uGuid),
          Kelto_Entity_Client(KeltoEntityClass_PhysicalObject, uGuid, false)
    {
    }
    bool HandleMessage(Kelto_Message* pxMessage) override
    {
        m_axSeen.push_back(See(pxMessage));
        return true;
    }
    std::vector<u16> TakeIDs()
    {
        std::vector<u16> aus;
        for (const SeenMessage& x : m_axSeen)
            aus.push_back(x.usID);
        m_axSeen.clear();
        return aus;
    }
    std::vector<SeenMessage> m_axSeen;
};

class TalmorTriggerFixture : public NetworkFixture
{
protected:
    void SetUp() override
    {
        NetworkFixture::SetUp();
        ASSERT_TRUE(StartServer(true));
        ASSERT_EQ(Kelto_Network::AddMachine(1), 1);
        ASSERT_EQ(Kelto_Network::AddMachine(1), 2);
        Kelto_Network::AddPlayerToMachine(PLAYER_A, 1);
        Kelto_Network::AddPlayerToMachine(PLAYER_B, 2);
        Talmor_Server::SetPlayerInfos(&Talmor_ServerEntity_PlayerInfo_Access::Get());
        // A client's triggers meet its relay budget, which earlier tests of the run may have spent.
        Talmor_ClientMessages::ResetRelayBudgets();
        Kelto_StaticMessage_System::Initialise();
        Arrived().clear();
        TestServerEntity* pxRecorder = new TestServerEntity(KeltoEntityClass_TimeTrigger, RECORDER);
        pxRecorder->m_pfnOnMessage = [](TestServerEntity*, Kelto_Message* pxMessage) {
            if (pxMessage->GetID() >= FIRST_EVENT_MESSAGE)
                Arrived().push_back(EventIDs()[pxMessage->GetID() - FIRST_EVENT_MESSAGE]);
        };
        Kelto_StaticMessage_Handler& rxHandler = Kelto_StaticMessage_System::GetCurrentHandler();
        rxHandler.AllocateMessageBlockStorage((u32)EventIDs().size());
        for (u32 u = 0; u < EventIDs().size(); ++u)
        {
            Kelto_StaticMessage x;
            x.m_usID = (u16)(FIRST_EVENT_MESSAGE + u);
            x.m_uTargetGuid = RECORDER;
            x.m_fDelay = 0.0f;
            x.m_fProbability = 1.0f;
            rxHandler.GetMessageBlock((u16)u)->AddMessage(x);
        }
    }
    void TearDown() override
    {
        Kelto_StaticMessage_System::Shutdown();
        NetworkFixture::TearDown();
        Talmor_Server::SetPlayerInfos(nullptr);
        Talmor_PlayerInfo_Stats::DestroyAll();
    }
    // The events fired since the last call, in order.
    std::vector<u16> TakeFired()
    {
        Kelto_StaticMessage_System::Update();
        std::vector<u16> aus;
        aus.swap(Arrived());
        return aus;
    }
    static Talmor_ServerEntity_Actor* MakeActor(u32 uGuid, const Kelto_Vector_3& xAt)
    {
        Talmor_ServerEntity_Actor::Create(uGuid);
        Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(uGuid);
        pxActor->SetActiveValue(KELTO_ENTITY_STATE_ACTIVE);
        pxActor->SetPosition(xAt);
        pxActor->SetDestructible(true);
        return pxActor;
    }
    // A player, in the given slot, whose actor stands at the place given.
    static Talmor_ServerEntity_Actor* MakePlayer(u32 uPlayer, u32 uActor, const Kelto_Vector_3& xAt, s32 iSlot = 0)
    {
        Talmor_ServerEntity_PlayerInfo* pxInfo =
            Talmor_ServerEntity_PlayerInfo::Create(uPlayer, *Talmor_PlayerInfo_Stats::FindOrCreate(uPlayer), false);
        pxInfo->SetPlayerSlot(iSlot);
        Talmor_ServerEntity_Actor* pxActor = MakeActor(uActor, xAt);
        pxActor->BecomePlayer(uPlayer);
        pxInfo->ChangePuppetGuid(uActor);
        return pxActor;
    }
};
} // namespace talmor_triggers_test

#endif
