/*
 * Prepares a running server for spawning tests and turns the events an entity raises into data
 * that can be compared. An event travels from the table bound to the entity, through a static
 * message block, to a target whose GUID encodes the event ID, and ends in one shared list. Tables
 * refer to blocks by index, so blocks and tables must both follow the order of EventIDs. SetUp
 * creates blocks and targets before a test binds events, and TearDown removes the entities before
 * the systems they use.
 */
#ifndef KELTO_SPAWNER_TEST_SUPPORT_H
#define KELTO_SPAWNER_TEST_SUPPORT_H

// A server with a small blueprint library (a physical-object soldier, its child, an
// unrelated object, one without a class and one of a non-physical class), spawn message
// builders and a record of the entity events spawners raise: each bound event sends a
// trigger to a target entity that notes the event's ID.

#include <gtest/gtest.h>

#include <vector>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/kelto_entityclass_registry.h"
#include "kelto/independent/entity/kelto_staticmessage.h"
#include "kelto/independent/entity/kelto_staticmessageblock.h"
#include "kelto/independent/entity/locations/orientednode/spawnpoint/kelto_servernode_spawnpoint.h"
#include "kelto/independent/entity/locations/spawncontroller/kelto_servernode_spawncontroller.h"
#include "kelto/independent/entity/physicalobject/kelto_serverentity_physicalobject.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "kelto/pc/core/kelto_platformmaths.h"
#include "tests/kelto/independent/network/kelto_network_test_support.h"

namespace kelto_spawner_test
{
const u32 TYPE_HASH = 0x5A000001u;
const u32 BP_SOLDIER = 0x5A000010u;
const u32 BP_CHILD = 0x5A000011u;
const u32 BP_OTHER = 0x5A000012u;
const u32 BP_NO_CLASS = 0x5A000013u;
const u32 BP_NODE = 0x5A000014u;
// Added to an event ID this gives the GUID of its target, and subtracting it gives the ID back:
// event 120 belongs to target 60120.
const u32 EVENT_TARGET_BASE = 60000;
const u32 GAME_CREATED_FIRST = 10000000;

// The position in this list is the index of the message block. It holds 24 IDs: 3, 120, 223 and
// 250 take blocks 0 to 3, 121 to 130 take 4 to 13, and 251 to 260 take 14 to 23.
inline std::vector<u16> EventIDs()
{
    std::vector<u16> aus = {3, 120, 223, 250};
    for (u16 us = 121; us <= 130; ++us)
        aus.push_back(us);
    for (u16 us = 251; us <= 260; ++us)
        aus.push_back(us);
    return aus;
}

// (entity GUID, event ID) in the order they were raised.
struct FiredEvent
{
    u32 m_uSource;
    u16 m_usEvent;
    bool operator==(const FiredEvent& o) const { return m_uSource == o.m_uSource && m_usEvent == o.m_usEvent; }
};
// The static inside an inline function is one object for the whole program, so it outlives a
// single test. The fixture clears it in both SetUp and TearDown.
inline std::vector<FiredEvent>& Fired()
{
    static std::vector<FiredEvent> s_ax;
    return s_ax;
}

// Replaces the base message handling completely: triggers are noted, and other messages are
// accepted without effect.
class EventTarget : public Kelto_Entity_Server
{
public:
    explicit EventTarget(u32 uGuid) : Kelto_Entity_Server(KeltoEntityClass_TimeTrigger, uGuid) {}
    bool HandleMessage(Kelto_Message* pxMessage) override
    {
        // The sender is the entity that raised the event, and the event ID comes from the target's
        // own GUID, since the trigger doesn't carry it: target 60223 records 223.
        if (pxMessage->GetID() == KELTO_MSG_TRIGGER)
            Fired().push_back({pxMessage->GetFromGuid(), static_cast<u16>(GetGuid() - EVENT_TARGET_BASE)});
        return true;
    }
};

// Lowest byte first whatever the host's byte order: 0x5A000010 becomes 10 00 00 5A.
inline void PutU32(std::vector<u8>& a, u32 u)
{
    for (int i = 0; i < 4; ++i)
        a.push_back(u8(u >> (8 * i)));
}

// The 20-byte engine spawn payload, and the game's 28 bytes when an alert state is given.
inline std::vector<u8> SpawnPayload(u32 uBlueprint, u32 uType, u32 uPointGuid = 999, bool bIgnoreMaxInPlay = false,
                                    bool bWhileInactive = false, u32 uTree = 0, const s32* piAlert = nullptr,
                                    bool bAlertToPlayers = true)
{
    // The order in the payload differs from the parameter order: blueprint at byte 0, type at 4,
    // tree at 8, point GUID at 12, then the two flags at 16 and 17.
    std::vector<u8> a;
    PutU32(a, uBlueprint);
    PutU32(a, uType);
    PutU32(a, uTree);
    PutU32(a, uPointGuid);
    a.push_back(bIgnoreMaxInPlay ? 1 : 0);
    a.push_back(bWhileInactive ? 1 : 0);
    // Two zero bytes fill the flags up to a full word, which brings the size to 20.
    a.push_back(0);
    a.push_back(0);
    // A pointer, so that an alert state of 0 can be told from none at all. With null the payload
    // ends at 20 bytes and bAlertToPlayers is ignored; otherwise 4 + 1 + 3 bytes are added.
    if (piAlert)
    {
        PutU32(a, static_cast<u32>(*piAlert));
        a.push_back(bAlertToPlayers ? 1 : 0);
        a.push_back(0);
        a.push_back(0);
        a.push_back(0);
    }
    return a;
}

// The flag fills a whole word, giving 8 bytes. A negative value is stored in two's complement, so
// -1 becomes four bytes of FF.
inline std::vector<u8> SetMaxPayload(bool bRelative, s32 iValue)
{
    std::vector<u8> a;
    PutU32(a, bRelative ? 1u : 0u);
    PutU32(a, static_cast<u32>(iValue));
    return a;
}

class SpawnerFixture : public kelto_network_test::NetworkFixture
{
protected:
    void SetUp() override
    {
        NetworkFixture::SetUp();
        ASSERT_TRUE(StartServer(false, 1));
        Kelto_Physics_System::Initialise();
        Kelto_EntityClass_Registry::RegisterAll();
        Kelto_Blueprint_System::Reset();
        // A fixed seed makes random choices repeat from run to run.
        Kelto_Random::Seed(1234);
        Fired().clear();
        MakeBlueprints();
        MakeEventBlocks();
    }
    // Entities go first, while the systems they may refer to still exist. Physics objects are
    // likewise destroyed before the physics system shuts down.
    void TearDown() override
    {
        Kelto_Entity_System::DestroyAllEntities();
        NetworkFixture::TearDown();
        Kelto_StaticMessage_System::GetCurrentHandler().FreeStorage();
        Kelto_Blueprint_System::Shutdown();
        Kelto_Physics_Object::DestroyAll();
        Kelto_Physics_System::Shutdown();
        Kelto_EntityClass_Registry::Shutdown();
        Fired().clear();
    }

    // A negative class leaves the parameter table empty, so the blueprint has no classification of
    // its own. Zero or more is stored as one record under the classification key.
    static void AddBlueprint(Kelto_Blueprint_Type* pxType, u32 uHash, u32 uParent, s32 iClass)
    {
        Kelto_Blueprint* pxBlueprint = KELTO_NEW Kelto_Blueprint;
        pxBlueprint->SetHashes(uHash, uParent);
        if (iClass >= 0)
        {
            pxBlueprint->GetParameterTable().Preallocate(1);
            Kelto_Blueprint_Parameter xRecord;
            xRecord.m_uHashID = Kelto_ServerNode_SpawnPoint::BLUEPRINT_CLASSIFICATION_KEY;
            xRecord.m_xValue.SetInt(iClass);
            pxBlueprint->GetParameterTable().Add(xRecord);
        }
        pxType->GetBlueprints().Insert(uHash, pxBlueprint);
    }
    static void MakeBlueprints()
    {
        Kelto_Blueprint_Type* pxType = Kelto_Blueprint_System::CreateType(TYPE_HASH, 8);
        AddBlueprint(pxType, BP_SOLDIER, 0, KeltoEntityClass_PhysicalObject);
        AddBlueprint(pxType, BP_CHILD, BP_SOLDIER, -1);
        AddBlueprint(pxType, BP_OTHER, 0, KeltoEntityClass_PhysicalObject);
        AddBlueprint(pxType, BP_NO_CLASS, 0, -1);
        AddBlueprint(pxType, BP_NODE, 0, KeltoEntityClass_Node);
        // Linking runs after the last insertion, when the parents named by hash are all present.
        // BP_CHILD has no class itself and names BP_SOLDIER as its parent.
        Kelto_Blueprint_System::EstablishLinkage(TYPE_HASH);
    }

    // Block k sends a trigger to the target of the k-th event ID.
    static void MakeEventBlocks()
    {
        const std::vector<u16> aus = EventIDs();
        Kelto_StaticMessage_Handler& xHandler = Kelto_StaticMessage_System::GetCurrentHandler();
        // The storage must exist before the loop asks for blocks by index, one for each event ID.
        xHandler.AllocateMessageBlockStorage((u32)aus.size());
        for (u32 i = 0; i < aus.size(); ++i)
        {
            Kelto_StaticMessage x;
            x.m_usID = KELTO_MSG_TRIGGER;
            x.m_uTargetGuid = EVENT_TARGET_BASE + aus[i];
            xHandler.GetMessageBlock((u16)i)->AddMessage(x);
            // No pointer is kept; the entity system destroys the targets in TearDown.
            new EventTarget(EVENT_TARGET_BASE + aus[i]);
        }
    }

    // Gives the entity an event table binding every event ID of EventIDs.
    static void BindEvents(Kelto_Entity_Server* pxEntity)
    {
        const std::vector<u16> aus = EventIDs();
        Kelto_Chunk_Memory_Stream xOut(512, true);
        // Writes a server-entity part by hand: header, both state bytes set to 1, then the number
        // of events and one pair of event ID and block index for each, such as 120 with block 1.
        xOut << s32(Kelto_Entity_Server::CHUNK_VERSION) << u32(0) << u32(0) << u8(1) << u8(1) << true
             << s32(aus.size());
        for (u32 i = 0; i < aus.size(); ++i)
            xOut << aus[i] << u16(i);
        Kelto_Chunk_Memory_Stream xIn(xOut.GetPosition(), (const void*)xOut.GetBuffer());
        // The qualified name bypasses the virtual call. An override in a derived class would
        // expect its own data around this part, which the stream does not hold.
        pxEntity->Kelto_Entity_Server::ReadFromChunkStream(xIn);
    }

    // Keeps the order in which the events were raised, and repeated events stay repeated.
    static std::vector<u16> EventsOf(u32 uSource)
    {
        std::vector<u16> aus;
        for (const FiredEvent& x : Fired())
            if (x.m_uSource == uSource)
                aus.push_back(x.m_usEvent);
        return aus;
    }

    // Calls the handler directly instead of sending, so its answer can be returned. The message
    // stays owned here and is freed after the call, so a handler must not keep it.
    static bool Deliver(Kelto_Entity_Server* pxEntity, u16 usID, const std::vector<u8>& aucData)
    {
        Kelto_Message* pxMessage =
            Kelto_Network::AllocateMessage(usID, (u32)aucData.size(), 0, aucData.empty() ? nullptr : aucData.data());
        pxMessage->SetFromGuid(0);
        pxMessage->SetToGuid(pxEntity->GetGuid());
        const bool bHandled = pxEntity->HandleMessage(pxMessage);
        Kelto_Network::FreeMessage(pxMessage);
        return bHandled;
    }

    // The message handled while every other message of the pool is taken; true when the
    // handler said it handled it.
    static bool DeliverWithThePoolExhausted(Kelto_Entity_Server* pxEntity, u16 usID)
    {
        // Taken before the pool is drained, because afterwards no message would be left for the
        // call itself.
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, 0, 0);
        pxMessage->SetFromGuid(0);
        pxMessage->SetToGuid(pxEntity->GetGuid());
        std::vector<Kelto_Message*> apxTaken;
        // Ends when AllocateMessage returns null, so an allocation attempted by the handler fails
        // unless a message is freed first.
        while (Kelto_Message* pxTaken = Kelto_Network::AllocateMessage(KELTO_MSG_TRIGGER, 0, 0))
            apxTaken.push_back(pxTaken);
        const bool bHandled = pxEntity->HandleMessage(pxMessage);
        for (Kelto_Message* pxTaken : apxTaken)
            Kelto_Network::FreeMessage(pxTaken);
        Kelto_Network::FreeMessage(pxMessage);
        return bHandled;
    }

    static Kelto_ServerEntity_PhysicalObject* Object(u32 uGuid)
    {
        return Kelto_ServerEntity_PhysicalObject::FindByGUID(uGuid);
    }

    // Destroys by the destruct message and lets the entity system delete.
    static void Destroy(u32 uGuid)
    {
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_DESTRUCT, 0, 0);
        pxMessage->SetFromGuid(0);
        pxMessage->SetToGuid(uGuid);
        Kelto_Network::SendMessage(pxMessage, true, true);
        // The message only marks the entity; this pass deletes it. Pointers to it obtained earlier
        // must not be used afterwards.
        Kelto_Entity_System::ProcessDeletions();
    }
};
} // namespace kelto_spawner_test

#endif
