#ifndef TALMOR_SERVERACTOR_FRAME_TEST_SUPPORT_H
#define TALMOR_SERVERACTOR_FRAME_TEST_SUPPORT_H

// Doubles for the server actor's message table, properties and frame update: a brain that
// records what it is posted, an actor that makes one, a world whose twin, pickups,
// projectiles, vehicles and noises are scripted, and a fixture with two client machines
// (machine 1 plays player 1001, machine 2 player 1002).

#include <memory>
#include <vector>

#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/network/kelto_network.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serveractor_world.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/projectile/talmor_msg_projectile.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "project/talmor/vesk/core/vesk_project_system.h"
#include "tests/project/talmor/game/independent/entity/physicalobject/actor/talmor_serveractor_test_support.h"

namespace serveractor_test
{
const u32 PLAYER_B = 1002;

class RecordingBrain : public Kelto_PhysicalObject_Brain
{
public:
    explicit RecordingBrain(std::vector<u16>& rauPosted) : m_rauPosted(rauPosted) {}
    void PostLoadInitialise() override {}
    void ApplyBlueprint(Kelto_Blueprint*) override {}
    bool GetProperty(u32, Kelto_Any_Type&, const Kelto_Any_Type&) override { return false; }
    bool SetProperty(u32, const Kelto_Any_Type&) override { return false; }
    void EnumerateProperties(Kelto_PropertySink&) override {}
    void PostMessage(Kelto_Message* pxMessage) override { m_rauPosted.push_back(pxMessage->GetID()); }
    void Activate() override {}
    void Deactivate() override {}
    void SetPaused(bool) override {}
    bool IsActive() const override { return true; }
    void ReadFromChunkStream(Kelto_Chunk_Stream&) override {}
    void WriteToChunkStream(Kelto_Chunk_Stream&) override {}
    void RenderDebugInfo() override {}

private:
    std::vector<u16>& m_rauPosted;
};

// An actor whose brain records; an AI actor gets one at once, a converted player on request.
class BrainActor : public Talmor_ServerEntity_Actor
{
public:
    explicit BrainActor(u32 uGuid) : Kelto_Entity_Server(TALMOR_ENTITYCLASS_ACTOR, uGuid),
                                     Kelto_ServerEntity_PhysicalObject(TALMOR_ENTITYCLASS_ACTOR, uGuid, true),
                                     Talmor_ServerEntity_Actor(TALMOR_ENTITYCLASS_ACTOR, uGuid)
    {
    }
    Kelto_PhysicalObject_Brain* CreateBrain() override
    {
        // The actor's own owner adapter, with a recording brain in place of the game AI's.
        delete Talmor_ServerEntity_Actor::CreateBrain();
        return new RecordingBrain(m_auPosted);
    }
    u32 Posted(u16 usID) const
    {
        u32 u = 0;
        for (u16 x : m_auPosted)
            u += x == usID ? 1u : 0u;
        return u;
    }
    std::vector<u16> m_auPosted;
};

class FrameWorld : public WorldDouble
{
public:
    FrameWorld() { m_xSounds.Initialise(); }
    ~FrameWorld() override { m_xSounds.Shutdown(); }
    bool GetTwinTargetPoint(u32, bool bEyes, bool, Kelto_Vector_3& rxPoint) override
    {
        if (!m_bTwinFrame)
            return false;
        rxPoint = bEyes ? m_xTwinEyes : m_xTwinChest;
        return true;
    }
    bool GetTwinFrame(u32, Talmor_ServerActor_TwinFrame& rxFrame) override
    {
        rxFrame = m_xTwinFrame;
        return m_bTwinFrame;
    }
    bool TwinExists(u32) override { return m_bTwinFrame; }
    // The moves of the twin's set: the move-set tests' own.
    bool TwinHasMove(u32, u32 uHash) override
    {
        for (u32 u : m_auTwinMoves)
            if (u == uHash)
                return true;
        return false;
    }
    // The twin's cover move and the brain's cover point are the client actor's and the brain's tests'.
    bool IsTwinInAICover(u32) override { return m_bTwinInAICover; }
    bool HoldsAICoverPoint(const Talmor_ServerEntity_Actor&) override { return m_bHoldsAICoverPoint; }
    const Vesk_Project_Sound_Registry* GetSoundRegistry() override { return &m_xSounds; }
    // The game AI's rules are its own tests': every noise reported is kept here as it came.
    void RegisterProjectSound(u32 uSource, const Kelto_Vector_3& xPosition, u32 uType, f32 fRadius) override
    {
        m_xSounds.RegisterSound(uSource, 0x8001, xPosition, fRadius, uType, 0, uSource);
    }
    bool IsTurretActive(u32 uGuid) override { return uGuid == m_uActiveTurret; }
    void BrainUseTurret(Talmor_ServerEntity_Actor&, u32 uGuid) override { m_auTurretsUsed.push_back(uGuid); }
    bool LaunchProjectile(u32 uActor, const Talmor_ProjectileLaunchData& xLaunch, u32 uLauncher) override
    {
        m_auLaunchActors.push_back(uActor);
        m_auLaunched.push_back(xLaunch.m_uProjectileGuid);
        m_auLaunchers.push_back(uLauncher);
        m_xLaunchPosition = xLaunch.m_xPosition;
        return xLaunch.m_uProjectileGuid == m_uProjectile;
    }
    void CreateGenericProjectile(const Kelto_Message& rxMessage, Talmor_Inventory_System*) override
    {
        m_auCreatedFor.push_back(rxMessage.GetFromGuid());
    }
    bool GetPickup(u32 uGuid, s32& riType, u32& ruFlags, u32& ruReward) override
    {
        riType = m_iPickupType;
        ruFlags = m_uPickupFlags;
        ruReward = 77;
        return uGuid == m_uPickup;
    }
    void CollectPickup(u32 uGuid, u32) override { m_auCollected.push_back(uGuid); }
    void GetPickupItems(u32 uGuid, u32& ruWeapon, u32& ruItem) override
    {
        ruWeapon = uGuid == m_uPickup ? m_uPickupWeapon : 0;
        ruItem = uGuid == m_uPickup ? m_uPickupItem : 0;
    }
    bool GetPickupPosition(u32 uGuid, Kelto_Vector_3& rxPosition) override
    {
        rxPosition = m_xPickupPosition;
        return uGuid == m_uPickup;
    }
    bool RemoveVehiclePassenger(u32 uVehicle, u32) override
    {
        m_auVehiclesLeft.push_back(uVehicle);
        return uVehicle == m_uVehicle;
    }
    bool IsRespawnRequested(u32) override { return m_bRespawnRequested; }
    // The noises one source made, in the order made.
    std::vector<const VESK_PROJECT_SOUND_ENTRY*> Noises(u32 uSource) const
    {
        std::vector<const VESK_PROJECT_SOUND_ENTRY*> ax;
        for (const VESK_PROJECT_SOUND_ENTRY* px = m_xSounds.GetFirstEntry(); px; px = px->m_pxNext)
            if (px->m_uSourceGuid == uSource)
                ax.push_back(px);
        return ax;
    }

    bool m_bTwinFrame = false;
    bool m_bTwinInAICover = false;
    bool m_bHoldsAICoverPoint = false;
    Talmor_ServerActor_TwinFrame m_xTwinFrame;
    Kelto_Vector_3 m_xTwinChest = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    Kelto_Vector_3 m_xTwinEyes = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    Vesk_Project_Sound_Registry m_xSounds;
    u32 m_uActiveTurret = 999;
    std::vector<u32> m_auTurretsUsed;
    u32 m_uProjectile = 999;
    std::vector<u32> m_auLaunched;
    std::vector<u32> m_auLaunchers;
    std::vector<u32> m_auLaunchActors;
    std::vector<u32> m_auCreatedFor;
    Kelto_Vector_3 m_xLaunchPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    u32 m_uPickup = 999;
    Kelto_Vector_3 m_xPickupPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    s32 m_iPickupType = 0;
    u32 m_uPickupFlags = 0;
    std::vector<u32> m_auCollected;
    u32 m_uPickupWeapon = 0;
    u32 m_uPickupItem = 0;
    u32 m_uVehicle = 999;
    std::vector<u32> m_auVehiclesLeft;
    bool m_bRespawnRequested = false;
    std::vector<u32> m_auTwinMoves;
};

class ServerActorFrameFixture : public ServerActorFixture
{
protected:
    void SetUp() override
    {
        ServerActorFixture::SetUp();
        // Client machines exist only on a server with an outside network.
        Kelto_Network::Shutdown();
        ASSERT_TRUE(StartServer(true));
        Talmor_ServerActor_World::Set(&m_xFrameWorld);
        ASSERT_EQ(Kelto_Network::AddMachine(1), 1);
        ASSERT_EQ(Kelto_Network::AddMachine(1), 2);
        Kelto_Network::AddPlayerToMachine(PLAYER_INFO, 1);
        Kelto_Network::AddPlayerToMachine(PLAYER_B, 2);
    }
    // An actor with a recording brain; a player's when a player-info GUID is given.
    BrainActor* MakeWithBrain(u32 uGuid, u32 uPlayerInfo = 999)
    {
        BrainActor* pxActor = new BrainActor(uGuid);
        pxActor->CreateAndInitialiseBrain();
        pxActor->SetActive(true);
        pxActor->SetDestructible(true);
        if (uPlayerInfo != 999)
            pxActor->BecomePlayer(uPlayerInfo);
        return pxActor;
    }
    // A message as it arrives from a machine (0: this machine), handed to the actor.
    static Kelto_Message* Message(u16 usID, const std::vector<u8>& aucData, s32 iMachine = 0, u32 uFrom = 999)
    {
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, static_cast<u32>(aucData.size()), 0,
                                                                  aucData.empty() ? nullptr : aucData.data());
        pxMessage->SetFromGuid(uFrom != 999 ? uFrom : (iMachine == 1 ? PLAYER_INFO : iMachine == 2 ? PLAYER_B : 0));
        pxMessage->SetTime(NOW);
        if (iMachine > 0)
            pxMessage->SetReceivedFrom(iMachine);
        return pxMessage;
    }
    static bool Handle(Talmor_ServerEntity_Actor& rxActor, u16 usID, const std::vector<u8>& aucData, s32 iMachine = 0,
                       u32 uFrom = 999)
    {
        Kelto_Message* pxMessage = Message(usID, aucData, iMachine, uFrom);
        pxMessage->SetToGuid(rxActor.GetGuid());
        const bool bHandled = rxActor.HandleMessage(pxMessage);
        Kelto_Network::FreeMessage(pxMessage);
        return bHandled;
    }
    // The entity system's road: a remote message goes through the class's client rule first.
    static void Deliver(u32 uTo, u16 usID, const std::vector<u8>& aucData, s32 iMachine, u32 uFrom = 999)
    {
        Kelto_Message* pxMessage = Message(usID, aucData, iMachine, uFrom);
        pxMessage->SetToGuid(uTo);
        Kelto_Entity_System::DeliverToServerEntity(pxMessage);
        Kelto_Network::FreeMessage(pxMessage);
    }
    FrameWorld m_xFrameWorld;
};

// Little-endian payload builders.
inline void Put(std::vector<u8>& rauc, u32 uOffset, u32 uValue)
{
    if (rauc.size() < uOffset + 4)
        rauc.resize(uOffset + 4, 0);
    for (u32 i = 0; i < 4; ++i)
        rauc[uOffset + i] = static_cast<u8>(uValue >> (8 * i));
}
inline void PutF(std::vector<u8>& rauc, u32 uOffset, f32 fValue)
{
    u32 u = 0;
    __builtin_memcpy(&u, &fValue, 4);
    Put(rauc, uOffset, u);
}
inline std::vector<u8> Word(u32 uValue)
{
    std::vector<u8> auc;
    Put(auc, 0, uValue);
    return auc;
}
} // namespace serveractor_test

#endif
