#ifndef TALMOR_LEVELDATA_CONTAINEREVENTS_H
#define TALMOR_LEVELDATA_CONTAINEREVENTS_H

// The container-events level ("TestLevel48"): a collection with the states "whole" and "broken"
// (every child on in both), a health part and a mesh, whose one event sends the entity's static
// messages of its event 7 once the collection turns "broken"; a container entity of it, whole,
// whose event 7 starts a camera shake on every client machine (the mark, a shake blueprint of the
// level, shows the clients that it fired); and an action trigger, left active, whose block sends the container
// KELTO_MSG_CONTAINER_CHANGE_STATE with "broken".

#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/events/kelto_event.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/entity/container/kelto_container.h"
#include "kelto/independent/entity/container/kelto_containerevent.h"
#include "kelto/independent/entity/container/kelto_containerstate.h"
#include "tools/leveldata/talmor_leveldata_camerashakes.h"

static const u32 TALMOR_LEVELDATA_CEVT_ROOT = 0x51A7B080u;
static const u32 TALMOR_LEVELDATA_CEVT_HEALTH = 0x51A7B081u;
static const u32 TALMOR_LEVELDATA_CEVT_MESH = 0x51A7B082u;
// "whole" and "broken".
static const u32 TALMOR_LEVELDATA_CEVT_WHOLE = 0x51A7B083u;
static const u32 TALMOR_LEVELDATA_CEVT_BROKEN = 0x51A7B084u;
static const u32 TALMOR_LEVELDATA_CEVT_BREAK_ACTION = 0x51A7B085u;
static const u32 TALMOR_LEVELDATA_CEVT_RELAY_MARK = 0x51A7B086u;
static const u32 TALMOR_LEVELDATA_CEVT_CONTAINER_GUID = 11400;
static const u32 TALMOR_LEVELDATA_CEVT_TRIGGER_GUID = 11401;
static const u16 TALMOR_LEVELDATA_CEVT_EVENT_ID = 7;
// The level carries no level logic: its blocks after the first.
static const u16 TALMOR_LEVELDATA_CEVT_BREAK_BLOCK = 1;
static const u16 TALMOR_LEVELDATA_CEVT_RELAY_BLOCK = 2;

inline std::vector<Talmor_LevelData_MessageBlock> Talmor_LevelData_ContainerEventBlocks()
{
    return {{(u16)KELTO_MSG_CONTAINER_CHANGE_STATE, TALMOR_LEVELDATA_CEVT_CONTAINER_GUID, 4, {TALMOR_LEVELDATA_CEVT_BROKEN}},
            {(u16)KELTO_MSG_START_SHAKE_EVENT, (u32)KELTO_GUID_ALL_CLIENTMACHINES, 8,
             {TALMOR_LEVELDATA_CEVT_RELAY_MARK, (u32)KELTO_GUID_UNREGISTERED}}};
}

inline std::vector<u8> Talmor_LevelData_ContainerEventBytes(Kelto_Chunk_Memory_Stream& s)
{
    return std::vector<u8>(s.GetBuffer(), s.GetBuffer() + s.GetPosition());
}

inline void Talmor_LevelData_WriteContainerEventLevel(Kelto_Chunk_Stream& rxStream)
{
    // The shake the mark starts, so that the server's own client side finds it.
    Talmor_LevelData_WriteCameraShakeBlueprint(rxStream, TALMOR_LEVELDATA_CEVT_RELAY_MARK);
    const u32 auChildren[] = {TALMOR_LEVELDATA_CEVT_HEALTH, TALMOR_LEVELDATA_CEVT_MESH};
    Kelto_Event xEvent;
    auto* pxCondition = new Kelto_EventCondition_ContainerCollectionStateChangedTo;
    pxCondition->SetTargetState(TALMOR_LEVELDATA_CEVT_BROKEN);
    xEvent.SetCondition(pxCondition);
    auto* pxAction = new Kelto_EventAction_ContainerEntitySendMessages;
    pxAction->SetEventID(TALMOR_LEVELDATA_CEVT_EVENT_ID);
    xEvent.SetAction(pxAction);
    Kelto_Chunk_Memory_Stream xCollection(512, true);
    xCollection << (s32)4 << 0u << 1u << 2u << auChildren[0] << auChildren[1] << 1u << 1u;
    xEvent.WriteToChunkStream(xCollection);
    xCollection << 1u << 0u;
    // The state machine: one input, two states that switch both children on.
    xCollection << (s32)1 << 2u << 1u;
    for (u32 uState : {TALMOR_LEVELDATA_CEVT_WHOLE, TALMOR_LEVELDATA_CEVT_BROKEN})
    {
        xCollection << (s32)2 << uState << 2u;
        for (u32 uChild : auChildren)
            xCollection << uChild << Kelto_ContainerState::GetOnStateHash() << 0u;
        xCollection << 0u;
    }
    xCollection << (s32)1 << TALMOR_LEVELDATA_CEVT_ROOT << 0u;
    Talmor_LevelData_WriteContainerChunk(rxStream, 0x00010000u, KeltoContainerClass_Collection,
                                         Talmor_LevelData_ContainerEventBytes(xCollection));
    Kelto_Container_Health xHealth;
    xHealth.SetClassification(KeltoContainerClass_Health);
    xHealth.SetHash(TALMOR_LEVELDATA_CEVT_HEALTH);
    Kelto_Chunk_Memory_Stream xHealthRecord(64, true);
    xHealth.WriteToChunkStream(xHealthRecord);
    Talmor_LevelData_WriteContainerChunk(rxStream, 0x00010000u, KeltoContainerClass_Health,
                                         Talmor_LevelData_ContainerEventBytes(xHealthRecord));
    Kelto_Container_Mesh xMesh;
    xMesh.SetClassification(KeltoContainerClass_Mesh);
    xMesh.SetHash(TALMOR_LEVELDATA_CEVT_MESH);
    Kelto_Chunk_Memory_Stream xMeshRecord(64, true);
    xMesh.WriteToChunkStream(xMeshRecord);
    Talmor_LevelData_WriteContainerChunk(rxStream, 0x00010000u, KeltoContainerClass_Mesh,
                                         Talmor_LevelData_ContainerEventBytes(xMeshRecord));

    // The container entity, record version 11: event 7, whole, no links, no tree data, the plane
    // (0, -1, 0) through its base.
    const Kelto_Vector_3 xPosition(-12.0f, 0.0f, 24.0f);
    Kelto_Chunk_Memory_Stream s(128, true);
    s << 11u;
    s << (s32)6 << 0u << 0u << (u8)1 << (u8)1 << true << (s32)1;
    s << TALMOR_LEVELDATA_CEVT_EVENT_ID << TALMOR_LEVELDATA_CEVT_RELAY_BLOCK;
    s << TALMOR_LEVELDATA_CEVT_ROOT << xPosition << Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f);
    s << 1u << TALMOR_LEVELDATA_CEVT_WHOLE;
    s << 1u << 0u;
    s << (s32)0;
    s << 0u;
    s << Kelto_Vector_3(0.0f, -1.0f, 0.0f) << xPosition;
    s << false << false << false << false;
    Talmor_LevelData_WriteEntityBody(rxStream, TALMOR_LEVELDATA_CEVT_CONTAINER_GUID, KeltoEntityClass_Container,
                                     Talmor_LevelData_ContainerEventBytes(s));

    // The action trigger stays active, so the action can be named again.
    Kelto_Chunk_Memory_Stream xTrigger(64, true);
    xTrigger << 0u;
    Talmor_LevelData_WriteTriggerParts(xTrigger, TALMOR_LEVELDATA_CEVT_BREAK_BLOCK, 6);
    xTrigger << TALMOR_LEVELDATA_CEVT_BREAK_ACTION << false;
    Talmor_LevelData_WriteEntityBody(rxStream, TALMOR_LEVELDATA_CEVT_TRIGGER_GUID, KeltoEntityClass_ActionTrigger,
                                     Talmor_LevelData_ContainerEventBytes(xTrigger));
}

#endif
