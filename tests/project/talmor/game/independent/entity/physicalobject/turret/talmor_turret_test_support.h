/*
 * Sets up and tears down the world a turret test runs in and gives it builders for turrets, their
 * client copies and actors. Events travel a fixed loop: a fired event id leads to a static message
 * block, the block sends a numbered message to the recording entity, and that entity turns the
 * number back into the event id and stores it. The index into EventIDs() links all three steps, so
 * they must agree on its order. TakeFired delivers and drains what has gathered. Client turrets
 * come from bytes the server turret writes, so both sides of the create data are exercised
 * together.
 */
#ifndef TALMOR_TURRET_TEST_SUPPORT_H
#define TALMOR_TURRET_TEST_SUPPORT_H

// A dedicated server with two client machines (player 1001 on machine 1, 1002 on
// machine 2), physics, turret, weapon and ammunition blueprints, and a recorder of
// events: a turret's occupied and unoccupied events and an actor's death send a block
// each to a recording entity. Turrets are made as a level makes them (blueprint, placement,
// post-load) and mirrored into client turrets from their create data.

#include "project/talmor/game/independent/physics/talmor_collision_descriptor.h"
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/kelto_staticmessage.h"
#include "kelto/independent/entity/kelto_staticmessageblock.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "project/talmor/game/independent/actor/talmor_turret_animationhandler.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/turret/talmor_cliententity_turret.h"
#include "project/talmor/game/independent/entity/physicalobject/turret/talmor_serverentity_turret.h"
#include "project/talmor/game/independent/inventory/items/weapons/talmor_inventoryweapon_rangedweapon.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_system.h"
#include "tests/kelto/independent/entity/physicalobject/kelto_physicalobject_attachment_doubles.h"
#include "tests/kelto/independent/network/kelto_network_test_support.h"

namespace talmor_turret_test
{
using namespace kelto_network_test;
using kelto_attachment_test::AddBlueprint;
using kelto_attachment_test::Param;

typedef Talmor_ServerEntity_Turret Turret;
typedef Talmor_ClientEntity_Turret ClientTurret;

const u32 PLAYER_A = 1001;
const u32 PLAYER_B = 1002;
const u32 RECORDER = 7590;
// Message ids from here up stand for events: the id minus 30000 is the index into EventIDs(). The
// recorder ignores lower ids, so other messages sent to it do not count as events.
const u16 FIRST_EVENT_MESSAGE = 30000;
// A turret with a rifle and no range keys; one with a rifle whose ranges are the whole half space;
// one without a weapon.
const u32 GUN = 0x75500001, WIDE = 0x75500002, EMPTY = 0x75500003;
const u32 RIFLE = 0x75500010, AMMO = 0x75500020;
const u32 KEY_AMMO_TYPE = 0xA2AC3708;
const u32 KEY_ITEM_TYPE = 0x51DDE356;
const u32 KEY_CLIP = 0x1DFDA195;
const u32 KEY_MAX_QUANTITY = 0x28B065EF;
const u32 AMMO_BLUEPRINT_TYPE = 0x2D6282F8;
const u32 ANIMATION_3 = 0x7551, ANIMATION_4 = 0x7552;

// The position in this list is also the block index and the message offset. Index 2, for example,
// is event 3, bound to block 2, which sends message 30002. Reordering is harmless because SetUp,
// BindEvents and the recorder all read the same list.
inline const std::vector<u16>& EventIDs()
{
    // The turrets' two, and an actor's death.
    static const std::vector<u16> s_aus = {Turret::EVENT_OCCUPIED, Turret::EVENT_UNOCCUPIED, 3};
    return s_aus;
}

// One list serves the whole process, since the recorder's callback captures nothing and has to
// reach it through a function. SetUp clears it so that events of an earlier test are not counted.
inline std::vector<u16>& Arrived()
{
    static std::vector<u16> s_aus;
    return s_aus;
}

inline void AddTurretBlueprints()
{
    // The animation keys are indexed from zero, so ANIMATION_3 sits at index 2 and ANIMATION_4 at
    // index 3. The first two keys are left unset.
    AddBlueprint(Turret::uBLUEPRINT_TYPE, GUN,
                 {Param::HashKey(Turret::uWEAPON, RIFLE), Param::HashKey(ClientTurret::auANIMATION_KEYS[2], ANIMATION_3),
                  Param::HashKey(ClientTurret::auANIMATION_KEYS[3], ANIMATION_4)});
    AddBlueprint(Turret::uBLUEPRINT_TYPE, WIDE,
                 {Param::HashKey(Turret::uWEAPON, RIFLE), Param::FloatKey(Turret::uYAW_RANGE, 180.0f),
                  Param::FloatKey(Turret::uPITCH_RANGE, 180.0f)});
    AddBlueprint(Turret::uBLUEPRINT_TYPE, EMPTY, {Param::FloatKey(Turret::uYAW_RANGE, 60.0f)});
    // The rifle names its ammunition by blueprint hash, so the two entries work as a pair: a clip
    // of 30 here and a maximum quantity of 200 in the ammunition blueprint.
    AddBlueprint(Talmor_InventoryWeapon_RangedWeapon::uWEAPON_BLUEPRINT_TYPE, RIFLE,
                 {Param::HashKey(KEY_AMMO_TYPE, AMMO), Param{KEY_ITEM_TYPE, 'i', 0, 1, 0.0f},
                  Param{KEY_CLIP, 'i', 0, 30, 0.0f}});
    AddBlueprint(AMMO_BLUEPRINT_TYPE, AMMO, {Param::FloatKey(KEY_MAX_QUANTITY, 200.0f)});
}

class TurretFixture : public NetworkFixture
{
protected:
    void SetUp() override
    {
        NetworkFixture::SetUp();
        Kelto_Physics_System::Initialise();
        ASSERT_TRUE(StartServer(true));
        // The returned machine numbers are asserted because the players are then attached to
        // machines 1 and 2 by literal number.
        ASSERT_EQ(Kelto_Network::AddMachine(1), 1);
        ASSERT_EQ(Kelto_Network::AddMachine(1), 2);
        Kelto_Network::AddPlayerToMachine(PLAYER_A, 1);
        Kelto_Network::AddPlayerToMachine(PLAYER_B, 2);
        Kelto_Blueprint_System::Reset();
        AddTurretBlueprints();
        // These settings and effects are static, shared by all weapons of the class, so they are
        // cleared before the test and again in TearDown.
        Talmor_InventoryWeapon_RangedWeapon::ResetSharedSettings();
        Talmor_InventoryWeapon_RangedWeapon::ClearEffects();
        Kelto_StaticMessage_System::Initialise();
        Arrived().clear();
        TestServerEntity* pxRecorder = new TestServerEntity(KeltoEntityClass_TimeTrigger, RECORDER);
        pxRecorder->m_pfnOnMessage = [](TestServerEntity*, Kelto_Message* pxMessage) {
            if (pxMessage->GetID() >= FIRST_EVENT_MESSAGE)
                Arrived().push_back(EventIDs()[pxMessage->GetID() - FIRST_EVENT_MESSAGE]);
        };
        Kelto_StaticMessage_Handler& rxHandler = Kelto_StaticMessage_System::GetCurrentHandler();
        // Storage for the blocks has to exist before GetMessageBlock is asked for one in the loop
        // below.
        rxHandler.AllocateMessageBlockStorage((u32)EventIDs().size());
        for (u32 u = 0; u < EventIDs().size(); ++u)
        {
            // Block u holds a single message with no delay and a probability of 1, so a missing
            // entry in the recorder means that the event was not fired, not that chance or time
            // held it back.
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
        Talmor_CollisionDescriptor::Clear();
        // The release hook and the turret factory are static and a test may replace them, so both
        // are put back for the next test.
        Turret::SetBrainTurretRelease(nullptr);
        Talmor_Turret_AnimationHandler::InstallTurretFactory();
        Talmor_InventoryWeapon_RangedWeapon::FreeEffects();
        Talmor_InventoryWeapon_RangedWeapon::ResetSharedSettings();
        // Physics objects go before the physics system they belong to is shut down.
        Kelto_Physics_Object::DestroyAll();
        Kelto_Physics_System::Shutdown();
        Kelto_Blueprint_System::Shutdown();
    }

    // The events fired since the last call, in order.
    static std::vector<u16> TakeFired()
    {
        // Sent blocks wait in the message system until it updates, so the update comes before the
        // list is read. The swap leaves the shared list empty, which is why a second call returns
        // just the newer events.
        Kelto_StaticMessage_System::Update();
        std::vector<u16> aus;
        aus.swap(Arrived());
        return aus;
    }

    // A level turret: its events bound to the recorder's blocks, its blueprint applied, placed and post-loaded.
    static Turret* MakeTurret(u32 uGuid, u32 uBlueprint, const Kelto_Vector_3& xAt,
                              const Kelto_Matrix_3x3& xOrientation = Kelto_Matrix_3x3(1, 0, 0, 0, 1, 0, 0, 0, 1),
                              bool bPostLoad = true)
    {
        // The events are bound before the blueprint and post-load steps, so that whatever those
        // steps fire can already reach the recorder. With bPostLoad false the caller gets a placed
        // turret and can run PostLoadInitialise itself.
        Turret* pxTurret = new Turret(TALMOR_ENTITYCLASS_TURRET, uGuid, true);
        BindEvents(*pxTurret);
        pxTurret->SetBlueprintTypeHash(Turret::uBLUEPRINT_TYPE);
        pxTurret->SetBlueprintHash(uBlueprint);
        pxTurret->ApplyOwnBlueprint();
        pxTurret->SetPosition(xAt);
        pxTurret->SetOrientation(xOrientation);
        if (bPostLoad)
            pxTurret->PostLoadInitialise();
        return pxTurret;
    }
    static void BindEvents(Kelto_Entity_Server& rxEntity)
    {
        // Writes by hand the record that the base server entity reads: version, fixed header
        // values, the number of events, then pairs of event id and block index. A change to the
        // base layout or its version has to be followed here.
        Kelto_Chunk_Memory_Stream xOut(64, true);
        xOut << s32(Kelto_Entity_Server::CHUNK_VERSION) << u32(0) << u32(0) << u8(1) << u8(1) << true
             << s32(EventIDs().size());
        for (u32 u = 0; u < EventIDs().size(); ++u)
            xOut << EventIDs()[u] << u16(u);
        Kelto_Chunk_Memory_Stream xIn(xOut.GetPosition(), (const void*)xOut.GetBuffer());
        // The qualified call runs the base class's reader and bypasses any override in a derived
        // class, whose own fields are not in this record.
        rxEntity.Kelto_Entity_Server::ReadFromChunkStream(xIn);
    }
    static std::vector<u8> CreateData(Turret& rxTurret)
    {
        // The stream starts with 1024 bytes, but the result is cut at the write position, so its
        // size is exactly what the turret wrote.
        Kelto_Chunk_Memory_Stream xStream(1024, true);
        rxTurret.WriteClientCreateData(xStream);
        return std::vector<u8>(xStream.GetBuffer(), xStream.GetBuffer() + xStream.GetPosition());
    }
    // The client turret made from create data, set up as a new client entity is.
    static ClientTurret* MirrorData(u32 uGuid, const std::vector<u8>& aucData)
    {
        Kelto_Message* pxMessage =
            Kelto_Network::AllocateMessage(KELTO_MSG_CLIENTCREATE, (u32)aucData.size(), TALMOR_ENTITYCLASS_TURRET);
        // An empty vector may give a null data pointer, which memcpy must not receive even for a
        // size of zero.
        if (!aucData.empty())
            std::memcpy(pxMessage->GetData(), aucData.data(), aucData.size());
        pxMessage->SetFromGuid(uGuid);
        // The pending guid is set just around the creation and then put back to unregistered, so
        // that an entity made later does not pick it up.
        Kelto_Entity_System::SetPendingCreationGuid(uGuid);
        Kelto_Entity_Client* pxEntity = ClientTurret::Create(pxMessage);
        Kelto_Entity_System::SetPendingCreationGuid(KELTO_GUID_UNREGISTERED);
        Kelto_Network::FreeMessage(pxMessage);
        // The result is null when Create gives nothing or another type, and post-create setup is
        // then skipped, so callers should check it before use.
        ClientTurret* pxClient = dynamic_cast<ClientTurret*>(pxEntity);
        if (pxClient)
            pxClient->PostCreateInitialise();
        return pxClient;
    }
    static ClientTurret* Mirror(Turret& rxTurret) { return MirrorData(rxTurret.GetGuid(), CreateData(rxTurret)); }

    static Talmor_ServerEntity_Actor* MakeActor(u32 uGuid, const Kelto_Vector_3& xAt)
    {
        Talmor_ServerEntity_Actor::Create(uGuid);
        Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(uGuid);
        pxActor->SetActiveValue(KELTO_ENTITY_STATE_ACTIVE);
        pxActor->SetPosition(xAt);
        pxActor->SetDestructible(true);
        return pxActor;
    }
    // The client copy of an actor; with bMaster its inventory is the master copy.
    static Talmor_ClientEntity_Actor* MakeClientActor(u32 uGuid, bool bMaster)
    {
        Kelto_Entity_System::SetPendingCreationGuid(uGuid);
        Talmor_ClientEntity_Actor* pxActor = new Talmor_ClientEntity_Actor(Talmor_ClientEntity_Actor::CLASS_ID);
        Kelto_Entity_System::SetPendingCreationGuid(KELTO_GUID_UNREGISTERED);
        // The inventory must exist before it can be marked as master or slave.
        pxActor->CreateInventorySystem();
        if (bMaster)
            pxActor->GetInventorySystem()->SetMaster();
        else
            pxActor->GetInventorySystem()->SetSlave();
        return pxActor;
    }
};
} // namespace talmor_turret_test

#endif
