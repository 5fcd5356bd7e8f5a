#ifndef TALMOR_LEVELDATA_FALLINGCRATE_H
#define TALMOR_LEVELDATA_FALLINGCRATE_H

// The falling-crate level ("TestLevel76"): a container entity whose collection shows one dynamic
// mesh, a crate of a one-bone skin, 4 m above the floor. The crate is
// held where it stands for its one-second animation, then turns dynamic: the server simulates its
// body, so the clients read it fall and come to rest in the entity's records.
// Beside it stands a second container, of a mesh without a body and an attachment naming a
// marker that mesh's skin lacks. Five seconds in, when the crate has come to rest, a time trigger
// sends the level's radial force from the second container's place: the crate is pushed away
// from it and moves again.

#include <cstring>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/entity/container/kelto_container.h"
#include "kelto/independent/entity/container/kelto_containerstate.h"
#include "kelto/independent/entity/physicalobject/kelto_applyforcedata.h"
#include "tools/leveldata/talmor_leveldata_animationchunks.h"
#include "tools/leveldata/talmor_leveldata_containerparts.h"

static const char* const TALMOR_LEVELDATA_CRATE_SKIN = "TestLevel76_Crate";
static const char* const TALMOR_LEVELDATA_CRATE_ANIMATION = "TestLevel76_Crate_Hold";
static const u32 TALMOR_LEVELDATA_CRATE_ROOT = 0x51A7B240u;
static const u32 TALMOR_LEVELDATA_CRATE_MESH = 0x51A7B241u;
// Its material: the body keeps its speed as it falls.
static const u32 TALMOR_LEVELDATA_CRATE_PHYSICS = 0x51A7B24Eu;
// The collection's one state.
static const u32 TALMOR_LEVELDATA_CRATE_SHOWN = 0x51A7B242u;
static const u32 TALMOR_LEVELDATA_CRATE_CONTAINER_GUID = 12850;
// The second container: its collection, a mesh of the crate's skin without a body, an attachment
// hanging a second such mesh from a marker the skin lacks, and the collection's one state.
static const u32 TALMOR_LEVELDATA_CRATE_SOURCE_ROOT = 0x51A7B2A0u;
static const u32 TALMOR_LEVELDATA_CRATE_SOURCE_MESH = 0x51A7B2A1u;
static const u32 TALMOR_LEVELDATA_CRATE_ATTACHMENT = 0x51A7B2A2u;
static const u32 TALMOR_LEVELDATA_CRATE_HUNG_MESH = 0x51A7B2A3u;
static const u32 TALMOR_LEVELDATA_CRATE_MISSING_MARKER = 0x51A7B2A4u;
static const u32 TALMOR_LEVELDATA_CRATE_SOURCE_SHOWN = 0x51A7B2A5u;
// The push: no damage, an impulse of 6 within 6 m.
static const u32 TALMOR_LEVELDATA_CRATE_FORCES = 0x51A7B2A6u;
static const u32 TALMOR_LEVELDATA_CRATE_SOURCE_GUID = 13150;
static const u32 TALMOR_LEVELDATA_CRATE_PUSH_TIMER_GUID = 13151;
static const f32 TALMOR_LEVELDATA_CRATE_PUSH_SECONDS = 5.0f;
// The level has no level logic: the push is its block after the first.
static const u16 TALMOR_LEVELDATA_CRATE_PUSH_BLOCK = 1;

// The radial force from the second container's place, to the server.
inline std::vector<Talmor_LevelData_MessageBlock> Talmor_LevelData_FallingCrateMessageBlocks()
{
    return {{(u16)KELTO_MSG_APPLY_RADIAL_FORCE, (u32)KELTO_GUID_SERVER, 8,
             {TALMOR_LEVELDATA_CRATE_SOURCE_GUID, TALMOR_LEVELDATA_CRATE_FORCES}}};
}

// The second container, 2 m to the crate's -x side and half a metre above the floor, the forces
// blueprint, and the time trigger that sends the push.
inline void Talmor_LevelData_WriteFallingCratePush(Kelto_Chunk_Stream& rxStream)
{
    rxStream.BeginChunk(KELTO_CHUNK_ID('B', 'L', 'U', 'E'), 0, 0);
    rxStream << (u32)3 << (s32)1 << Kelto_ApplyForceData::uFORCES_TYPE_HASH << (s32)1;
    rxStream << TALMOR_LEVELDATA_CRATE_FORCES << (u32)10 << TALMOR_LEVELDATA_CRATE_FORCES << (u32)0 << (s32)6;
    for (const auto& [uKey, fValue] : {std::pair<u32, f32>{Kelto_ApplyForceData::uDAMAGE_NEAR_KEY, 0.0f},
                                       {Kelto_ApplyForceData::uDAMAGE_FAR_KEY, 0.0f},
                                       {Kelto_ApplyForceData::uNEAR_DISTANCE_KEY, 3.0f},
                                       {Kelto_ApplyForceData::uFAR_DISTANCE_KEY, 6.0f},
                                       {Kelto_ApplyForceData::uFORCE_NEAR_KEY, 6.0f},
                                       {Kelto_ApplyForceData::uFORCE_FAR_KEY, 6.0f}})
    {
        u32 uBits = 0;
        std::memcpy(&uBits, &fValue, 4);
        rxStream << uKey << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)1 << uBits;
    }
    rxStream << (u32)0;
    rxStream.EndChunk();

    const u32 auChildren[] = {TALMOR_LEVELDATA_CRATE_SOURCE_MESH, TALMOR_LEVELDATA_CRATE_ATTACHMENT};
    Kelto_Chunk_Memory_Stream xCollection(256, true);
    xCollection << (s32)4 << 0u << 1u << 2u << auChildren[0] << auChildren[1];
    xCollection << 1u << 0u << 1u << 0u;
    xCollection << (s32)1 << 1u << 1u;
    xCollection << (s32)2 << TALMOR_LEVELDATA_CRATE_SOURCE_SHOWN << 2u;
    for (u32 uChild : auChildren)
        xCollection << uChild << Kelto_ContainerState::GetOnStateHash() << 0u;
    xCollection << 0u;
    xCollection << (s32)1 << TALMOR_LEVELDATA_CRATE_SOURCE_ROOT << 0u;
    Talmor_LevelData_WriteContainerChunk(rxStream, 0x00010000u, KeltoContainerClass_Collection,
                                         Talmor_LevelData_ContainerPartBytes(xCollection));
    // Neither mesh has a body (option 0x10) or takes line tests (0x20): the pushed crate meets
    // nothing of them.
    Kelto_Container_Mesh xMesh;
    xMesh.m_uSkinHash = Kelto_GetHashID(TALMOR_LEVELDATA_CRATE_SKIN);
    xMesh.m_uMeshFlags |= 0x10u | 0x20u;
    Talmor_LevelData_WriteContainerPart(rxStream, xMesh, KeltoContainerClass_Mesh, TALMOR_LEVELDATA_CRATE_SOURCE_MESH);
    Talmor_LevelData_WriteContainerPart(rxStream, xMesh, KeltoContainerClass_Mesh, TALMOR_LEVELDATA_CRATE_HUNG_MESH);
    Kelto_Container_Attachment xAttachment;
    xAttachment.m_uAttachedPartHash = TALMOR_LEVELDATA_CRATE_HUNG_MESH;
    xAttachment.m_uMarkerHash = TALMOR_LEVELDATA_CRATE_MISSING_MARKER;
    Talmor_LevelData_WriteContainerPart(rxStream, xAttachment, KeltoContainerClass_Attachment,
                                        TALMOR_LEVELDATA_CRATE_ATTACHMENT);

    // The container entity, record version 11, as the crate's.
    const Kelto_Vector_3 xPosition(-10.0f, -0.5f, 16.0f);
    Kelto_Chunk_Memory_Stream s(128, true);
    s << 11u;
    s << (s32)6 << 0u << 0u << (u8)1 << (u8)1 << true << (s32)0;
    s << TALMOR_LEVELDATA_CRATE_SOURCE_ROOT << xPosition << Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f);
    s << 1u << TALMOR_LEVELDATA_CRATE_SOURCE_SHOWN;
    s << 1u << 0u;
    s << (s32)0;
    s << 0u;
    s << Kelto_Vector_3(0.0f, -1.0f, 0.0f) << xPosition;
    s << false << false << false << false;
    Talmor_LevelData_WriteEntityBody(rxStream, TALMOR_LEVELDATA_CRATE_SOURCE_GUID, KeltoEntityClass_Container,
                                     Talmor_LevelData_ContainerPartBytes(s));

    // A one-shot timer, active from the start, sending the push.
    Kelto_Chunk_Memory_Stream xTimer(64, true);
    Talmor_LevelData_WriteTriggerParts(xTimer, TALMOR_LEVELDATA_CRATE_PUSH_BLOCK);
    xTimer << (s32)4 << TALMOR_LEVELDATA_CRATE_PUSH_SECONDS << TALMOR_LEVELDATA_CRATE_PUSH_SECONDS << 0u;
    Talmor_LevelData_WriteEntityBody(rxStream, TALMOR_LEVELDATA_CRATE_PUSH_TIMER_GUID, KeltoEntityClass_TimeTrigger,
                                     Talmor_LevelData_ContainerPartBytes(xTimer));
}

inline void Talmor_LevelData_WriteFallingCrateLevel(Kelto_Chunk_Stream& rxStream)
{
    // The skin: one bone, no vertices, and a section box 1 m on each side around the bone.
    Talmor_LevelData_WriteSkinChunk(rxStream, TALMOR_LEVELDATA_CRATE_SKIN, 14, 1, 0);
    rxStream.BeginChunk(KELTO_CHUNK_ID('H', 'S', 'B', 'B'), 1, 0);
    Talmor_LevelData_WriteString(rxStream, TALMOR_LEVELDATA_CRATE_SKIN);
    rxStream << 1u << -0.5f << 0.5f << -0.5f << 0.5f << -0.5f << 0.5f << 1u;
    rxStream.EndChunk();
    Talmor_LevelData_WriteRootMotionAnimChunk(rxStream, TALMOR_LEVELDATA_CRATE_ANIMATION, 1, 1.0f, false, 0.0f);

    Kelto_Chunk_Memory_Stream xCollection(256, true);
    xCollection << (s32)4 << 0u << 1u << 2u << TALMOR_LEVELDATA_CRATE_PHYSICS << TALMOR_LEVELDATA_CRATE_MESH;
    // No events, no meshes; one input and one state that shows the crate.
    xCollection << 1u << 0u << 1u << 0u;
    xCollection << (s32)1 << 1u << 1u;
    xCollection << (s32)2 << TALMOR_LEVELDATA_CRATE_SHOWN << 2u;
    for (u32 uChild : {TALMOR_LEVELDATA_CRATE_PHYSICS, TALMOR_LEVELDATA_CRATE_MESH})
        xCollection << uChild << Kelto_ContainerState::GetOnStateHash() << 0u;
    xCollection << 0u;
    xCollection << (s32)1 << TALMOR_LEVELDATA_CRATE_ROOT << 0u;
    Talmor_LevelData_WriteContainerChunk(rxStream, 0x00010000u, KeltoContainerClass_Collection,
                                         std::vector<u8>(xCollection.GetBuffer(),
                                                         xCollection.GetBuffer() + xCollection.GetPosition()));

    Kelto_Container_Physics xPhysics;
    xPhysics.SetClassification(KeltoContainerClass_Physics);
    xPhysics.SetHash(TALMOR_LEVELDATA_CRATE_PHYSICS);
    Kelto_Chunk_Memory_Stream xPhysicsRecord(128, true);
    xPhysics.WriteToChunkStream(xPhysicsRecord);
    Talmor_LevelData_WriteContainerChunk(rxStream, 0x00010000u, KeltoContainerClass_Physics,
                                         std::vector<u8>(xPhysicsRecord.GetBuffer(),
                                                         xPhysicsRecord.GetBuffer() + xPhysicsRecord.GetPosition()));

    // A mesh in its collection's block that turns dynamic when its animation ends.
    Kelto_Container_Mesh xMesh;
    xMesh.SetClassification(KeltoContainerClass_Mesh);
    xMesh.SetHash(TALMOR_LEVELDATA_CRATE_MESH);
    xMesh.m_uSkinHash = Kelto_GetHashID(TALMOR_LEVELDATA_CRATE_SKIN);
    xMesh.m_uAnimationHash = Kelto_GetHashID(TALMOR_LEVELDATA_CRATE_ANIMATION);
    xMesh.m_uMeshFlags |= 0x40u | 0x800000u;
    Kelto_Chunk_Memory_Stream xRecord(256, true);
    xMesh.WriteToChunkStream(xRecord);
    Talmor_LevelData_WriteContainerChunk(rxStream, 0x00010000u, KeltoContainerClass_Mesh,
                                         std::vector<u8>(xRecord.GetBuffer(), xRecord.GetBuffer() + xRecord.GetPosition()));

    // The container entity, record version 11: no events, shown, no links, no tree data, the
    // plane (0, -1, 0) through its base. The skin's box reaches 2 m above its origin (the model's
    // -y is up), so the crate's bottom is its origin, 4 m above the floor, and it rests with its
    // origin on the floor.
    const Kelto_Vector_3 xPosition(-8.0f, -4.0f, 16.0f);
    Kelto_Chunk_Memory_Stream s(128, true);
    s << 11u;
    s << (s32)6 << 0u << 0u << (u8)1 << (u8)1 << true << (s32)0;
    s << TALMOR_LEVELDATA_CRATE_ROOT << xPosition << Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f);
    s << 1u << TALMOR_LEVELDATA_CRATE_SHOWN;
    s << 1u << 0u;
    s << (s32)0;
    s << 0u;
    s << Kelto_Vector_3(0.0f, -1.0f, 0.0f) << xPosition;
    s << false << false << false << false;
    Talmor_LevelData_WriteEntityBody(rxStream, TALMOR_LEVELDATA_CRATE_CONTAINER_GUID, KeltoEntityClass_Container,
                                     std::vector<u8>(s.GetBuffer(), s.GetBuffer() + s.GetPosition()));

    Talmor_LevelData_WriteFallingCratePush(rxStream);
}

#endif
