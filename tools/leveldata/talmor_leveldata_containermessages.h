#ifndef TALMOR_LEVELDATA_CONTAINERMESSAGES_H
#define TALMOR_LEVELDATA_CONTAINERMESSAGES_H

// The container-messages level ("TestLevel40"): a collection with the states "closed" and "open"
// (every child on in both), a health part of 100 and a mesh; a container entity of it, closed,
// whose event table binds static messages to its events 0 (activated) and 55 (health falls to 40
// percent); and an action trigger, left active, whose block sends the container
// KELTO_MSG_CONTAINER_CHANGE_STATE with "open". The event messages start camera shakes on every
// client machine, each naming a hash of its own, so the clients show which event fired.

#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/entity/container/kelto_container.h"
#include "kelto/independent/entity/container/kelto_containerstate.h"

static const u32 TALMOR_LEVELDATA_CMSG_ROOT = 0x51A7B000u;
static const u32 TALMOR_LEVELDATA_CMSG_HEALTH = 0x51A7B001u;
static const u32 TALMOR_LEVELDATA_CMSG_MESH = 0x51A7B002u;
// "closed" and "open".
static const u32 TALMOR_LEVELDATA_CMSG_CLOSED = 0x51A7B008u;
static const u32 TALMOR_LEVELDATA_CMSG_OPEN = 0x51A7B009u;
static const u32 TALMOR_LEVELDATA_CMSG_OPEN_ACTION = 0x51A7B00Au;
static const u32 TALMOR_LEVELDATA_CMSG_ACTIVATED_MARK = 0x51A7B00Eu;
static const u32 TALMOR_LEVELDATA_CMSG_HEALTH_MARK = 0x51A7B00Fu;
static const u32 TALMOR_LEVELDATA_CMSG_CONTAINER_GUID = 11000;
static const u32 TALMOR_LEVELDATA_CMSG_TRIGGER_GUID = 11001;
// The level carries no level logic: its blocks after the first.
static const u16 TALMOR_LEVELDATA_CMSG_OPEN_BLOCK = 1;
static const u16 TALMOR_LEVELDATA_CMSG_ACTIVATED_BLOCK = 2;
static const u16 TALMOR_LEVELDATA_CMSG_HEALTH_BLOCK = 3;

inline Kelto_Vector_3 Talmor_LevelData_ContainerMessagesPosition()
{
    return Kelto_Vector_3(12.0f, 0.0f, 24.0f);
}

inline std::vector<Talmor_LevelData_MessageBlock> Talmor_LevelData_ContainerMessageBlocks()
{
    const u32 uToAll = (u32)KELTO_GUID_ALL_CLIENTMACHINES;
    const u32 uNoSource = (u32)KELTO_GUID_UNREGISTERED;
    return {{(u16)KELTO_MSG_CONTAINER_CHANGE_STATE, TALMOR_LEVELDATA_CMSG_CONTAINER_GUID, 4, {TALMOR_LEVELDATA_CMSG_OPEN}},
            {(u16)KELTO_MSG_START_SHAKE_EVENT, uToAll, 8, {TALMOR_LEVELDATA_CMSG_ACTIVATED_MARK, uNoSource}},
            {(u16)KELTO_MSG_START_SHAKE_EVENT, uToAll, 8, {TALMOR_LEVELDATA_CMSG_HEALTH_MARK, uNoSource}}};
}

inline std::vector<u8> Talmor_LevelData_ContainerMessagesBytes(Kelto_Chunk_Memory_Stream& s)
{
    return std::vector<u8>(s.GetBuffer(), s.GetBuffer() + s.GetPosition());
}

inline void Talmor_LevelData_WriteContainerMessagesLevel(Kelto_Chunk_Stream& rxStream)
{
    const u32 auChildren[] = {TALMOR_LEVELDATA_CMSG_HEALTH, TALMOR_LEVELDATA_CMSG_MESH};
    Kelto_Chunk_Memory_Stream xCollection(256, true);
    xCollection << (s32)4 << 0u << 1u << 2u << auChildren[0] << auChildren[1] << 1u << 0u << 1u << 0u;
    // The state machine: one input, two states that switch both children on.
    xCollection << (s32)1 << 2u << 1u;
    for (u32 uState : {TALMOR_LEVELDATA_CMSG_CLOSED, TALMOR_LEVELDATA_CMSG_OPEN})
    {
        xCollection << (s32)2 << uState << 2u;
        for (u32 uChild : auChildren)
            xCollection << uChild << Kelto_ContainerState::GetOnStateHash() << 0u;
        xCollection << 0u;
    }
    xCollection << (s32)1 << TALMOR_LEVELDATA_CMSG_ROOT << 0u;
    Talmor_LevelData_WriteContainerChunk(rxStream, 0x00010000u, KeltoContainerClass_Collection,
                                         Talmor_LevelData_ContainerMessagesBytes(xCollection));
    Kelto_Container_Health xHealth;
    xHealth.SetClassification(KeltoContainerClass_Health);
    xHealth.SetHash(TALMOR_LEVELDATA_CMSG_HEALTH);
    Kelto_Chunk_Memory_Stream xHealthRecord(64, true);
    xHealth.WriteToChunkStream(xHealthRecord);
    Talmor_LevelData_WriteContainerChunk(rxStream, 0x00010000u, KeltoContainerClass_Health,
                                         Talmor_LevelData_ContainerMessagesBytes(xHealthRecord));
    Kelto_Container_Mesh xMesh;
    xMesh.SetClassification(KeltoContainerClass_Mesh);
    xMesh.SetHash(TALMOR_LEVELDATA_CMSG_MESH);
    Kelto_Chunk_Memory_Stream xMeshRecord(64, true);
    xMesh.WriteToChunkStream(xMeshRecord);
    Talmor_LevelData_WriteContainerChunk(rxStream, 0x00010000u, KeltoContainerClass_Mesh,
                                         Talmor_LevelData_ContainerMessagesBytes(xMeshRecord));

    // The container entity, record version 11: events 0 and 55, closed, no links, no tree data,
    // the plane (0, -1, 0) through its base.
    const Kelto_Vector_3 xPosition = Talmor_LevelData_ContainerMessagesPosition();
    Kelto_Chunk_Memory_Stream s(128, true);
    s << 11u;
    s << (s32)6 << 0u << 0u << (u8)1 << (u8)1 << true << (s32)2;
    s << (u16)0 << TALMOR_LEVELDATA_CMSG_ACTIVATED_BLOCK << (u16)55 << TALMOR_LEVELDATA_CMSG_HEALTH_BLOCK;
    s << TALMOR_LEVELDATA_CMSG_ROOT << xPosition << Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f);
    s << 1u << TALMOR_LEVELDATA_CMSG_CLOSED;
    s << 1u << 0u;
    s << (s32)0;
    s << 0u;
    s << Kelto_Vector_3(0.0f, -1.0f, 0.0f) << xPosition;
    s << false << false << false << false;
    Talmor_LevelData_WriteEntityBody(rxStream, TALMOR_LEVELDATA_CMSG_CONTAINER_GUID, KeltoEntityClass_Container,
                                     Talmor_LevelData_ContainerMessagesBytes(s));

    // The action trigger stays active, so the action can be named again.
    Kelto_Chunk_Memory_Stream xTrigger(64, true);
    xTrigger << 0u;
    Talmor_LevelData_WriteTriggerParts(xTrigger, TALMOR_LEVELDATA_CMSG_OPEN_BLOCK, 6);
    xTrigger << TALMOR_LEVELDATA_CMSG_OPEN_ACTION << false;
    Talmor_LevelData_WriteEntityBody(rxStream, TALMOR_LEVELDATA_CMSG_TRIGGER_GUID, KeltoEntityClass_ActionTrigger,
                                     Talmor_LevelData_ContainerMessagesBytes(xTrigger));
}

#endif
