#ifndef TALMOR_LEVELDATA_CONTAINERBRAIN_H
#define TALMOR_LEVELDATA_CONTAINERBRAIN_H

// The container-brain level ("TestLevel85"): a collection of one health part, a container entity
// of it (GUID 13300) placed inactive with an AI brain, whose blueprint names a tree that teleports
// the container to a constant place and orientation and keeps running, and an action trigger (GUID 13301) whose
// block 1 activates the container. Its activation starts the brain, whose teleport the server
// sends to every client.

#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/entity/container/kelto_container.h"
#include "kelto/independent/entity/container/kelto_container_brainowner.h"
#include "kelto/independent/entity/container/kelto_containerstate.h"
#include "project/vesk/core/vesk_brain.h"

static const u32 TALMOR_LEVELDATA_CBRAIN_ROOT = 0x51A7B300u;
static const u32 TALMOR_LEVELDATA_CBRAIN_HEALTH = 0x51A7B301u;
static const u32 TALMOR_LEVELDATA_CBRAIN_STATE = 0x51A7B302u;
static const u32 TALMOR_LEVELDATA_CBRAIN_BLUEPRINT_TYPE = 0x51A7B303u;
static const u32 TALMOR_LEVELDATA_CBRAIN_BLUEPRINT = 0x51A7B304u;
static const u32 TALMOR_LEVELDATA_CBRAIN_TREE = 0x51A7B305u;
static const u32 TALMOR_LEVELDATA_CBRAIN_ACTION = 0x51A7B306u;
static const u32 TALMOR_LEVELDATA_CBRAIN_CONTAINER_GUID = 13300;
static const u32 TALMOR_LEVELDATA_CBRAIN_TRIGGER_GUID = 13301;
// The level carries no level logic: its block after the first.
static const u16 TALMOR_LEVELDATA_CBRAIN_ACTIVATE_BLOCK = 1;
static const Kelto_Vector_3 TALMOR_LEVELDATA_CBRAIN_START(4.0f, 0.0f, 8.0f);
// Where the brain's tree takes the container: 6 m on along x, 1 m up.
static const Kelto_Vector_3 TALMOR_LEVELDATA_CBRAIN_TARGET(10.0f, 1.0f, 8.0f);

inline std::vector<Talmor_LevelData_MessageBlock> Talmor_LevelData_ContainerBrainMessageBlocks()
{
    return {{(u16)KELTO_MSG_ACTIVATE, TALMOR_LEVELDATA_CBRAIN_CONTAINER_GUID, 0, {}}};
}

inline std::vector<u8> Talmor_LevelData_ContainerBrainBytes(Kelto_Chunk_Memory_Stream& s)
{
    return std::vector<u8>(s.GetBuffer(), s.GetBuffer() + s.GetPosition());
}

inline void Talmor_LevelData_WriteContainerBrainLevel(Kelto_Chunk_Stream& rxStream)
{
    // The collection: one child, the health part, switched on by its one state.
    Kelto_Chunk_Memory_Stream xCollection(256, true);
    xCollection << (s32)4 << 0u << 1u << 1u << TALMOR_LEVELDATA_CBRAIN_HEALTH << 1u << 0u << 1u << 0u;
    xCollection << (s32)1 << 1u << 1u;
    xCollection << (s32)2 << TALMOR_LEVELDATA_CBRAIN_STATE << 1u;
    xCollection << TALMOR_LEVELDATA_CBRAIN_HEALTH << Kelto_ContainerState::GetOnStateHash() << 0u;
    xCollection << 0u;
    xCollection << (s32)1 << TALMOR_LEVELDATA_CBRAIN_ROOT << 0u;
    Talmor_LevelData_WriteContainerChunk(rxStream, 0x00010000u, KeltoContainerClass_Collection,
                                         Talmor_LevelData_ContainerBrainBytes(xCollection));
    Kelto_Container_Health xHealth;
    xHealth.SetClassification(KeltoContainerClass_Health);
    xHealth.SetHash(TALMOR_LEVELDATA_CBRAIN_HEALTH);
    Kelto_Chunk_Memory_Stream xHealthRecord(64, true);
    xHealth.WriteToChunkStream(xHealthRecord);
    Talmor_LevelData_WriteContainerChunk(rxStream, 0x00010000u, KeltoContainerClass_Health,
                                         Talmor_LevelData_ContainerBrainBytes(xHealthRecord));

    // The brain's tree: a teleport to the target, turned a quarter about y, then a True that keeps running.
    Talmor_LevelData_WriteTreeBlueprints(rxStream, TALMOR_LEVELDATA_CBRAIN_BLUEPRINT_TYPE,
                                         {{TALMOR_LEVELDATA_CBRAIN_BLUEPRINT, TALMOR_LEVELDATA_CBRAIN_TREE}});
    auto* pxTeleport =
        static_cast<Vesk_BehaviourParams_BTA_TeleportTo*>(Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTA_TELEPORT_TO, {}));
    pxTeleport->m_xPosition =
        Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(TALMOR_LEVELDATA_CBRAIN_TARGET));
    Kelto_Quat xQuarter;
    xQuarter.FromAxisAngle(Kelto_Maths::HalfPi, Kelto_Vector_3(0.0f, 1.0f, 0.0f));
    pxTeleport->m_xOrientation = Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(xQuarter));
    pxTeleport->m_bUseOrientation = true;
    Talmor_LevelData_WriteManagerTree(rxStream, TALMOR_LEVELDATA_CBRAIN_TREE, Talmor_LevelData_ActionSerial({pxTeleport}),
                                      [] {});

    // The container entity, record version 11, inactive (its template active, so that it can be
    // activated), of the tree's
    // blueprint: no events, the one state, no links, no tree data, the plane (0, -1, 0) through
    // its base, then its brain's record as a new brain writes it.
    Kelto_Chunk_Memory_Stream s(256, true);
    s << 11u;
    s << (s32)6 << TALMOR_LEVELDATA_CBRAIN_BLUEPRINT << TALMOR_LEVELDATA_CBRAIN_BLUEPRINT_TYPE << (u8)0 << (u8)1 << true
      << (s32)0;
    s << TALMOR_LEVELDATA_CBRAIN_ROOT << TALMOR_LEVELDATA_CBRAIN_START << Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f);
    s << 1u << TALMOR_LEVELDATA_CBRAIN_STATE;
    s << 1u << 0u;
    s << (s32)0;
    s << 0u;
    s << Kelto_Vector_3(0.0f, -1.0f, 0.0f) << TALMOR_LEVELDATA_CBRAIN_START;
    s << true;
    {
        Kelto_Container_BrainOwner xOwner(nullptr);
        Vesk_Brain xBrain(&xOwner);
        xBrain.WriteToChunkStream(s);
    }
    s << false << false << false;
    Talmor_LevelData_WriteEntityBody(rxStream, TALMOR_LEVELDATA_CBRAIN_CONTAINER_GUID, KeltoEntityClass_Container,
                                     Talmor_LevelData_ContainerBrainBytes(s));

    Talmor_LevelData_WriteActionTrigger(rxStream, TALMOR_LEVELDATA_CBRAIN_TRIGGER_GUID,
                                        TALMOR_LEVELDATA_CBRAIN_ACTIVATE_BLOCK, TALMOR_LEVELDATA_CBRAIN_ACTION);
}

#endif
