#ifndef TALMOR_LEVELDATA_CONTAINERFORCES_H
#define TALMOR_LEVELDATA_CONTAINERFORCES_H

// The container-forces level ("TestLevel75"): a crate container whose collection holds a dynamic
// mesh with a box body, a health part of 100 and a radial-force part aimed at its own container
// (flag 0x4) that fires every half second from the start, with a forces blueprint that does 60
// damage and pushes within 10 units. Each firing damages the crate through its client side's
// meshes and pushes its body, so its health and its position reach the clients. A linear-force
// part of the same collection pushes the crate's body once along +z.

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

static const u32 TALMOR_LEVELDATA_CFRC_ROOT = 0x51A7B23Au;
static const u32 TALMOR_LEVELDATA_CFRC_MESH = 0x51A7B23Bu;
static const u32 TALMOR_LEVELDATA_CFRC_HEALTH = 0x51A7B23Cu;
static const u32 TALMOR_LEVELDATA_CFRC_RADIAL = 0x51A7B23Du;
static const u32 TALMOR_LEVELDATA_CFRC_LINEAR = 0x51A7B238u;
static const u32 TALMOR_LEVELDATA_CFRC_FORCES = 0x51A7B239u;
// The collection's one state.
static const u32 TALMOR_LEVELDATA_CFRC_ON = 0x51A7B23Eu;
static const u32 TALMOR_LEVELDATA_CFRC_CRATE_GUID = 12800;
static const char* const TALMOR_LEVELDATA_CFRC_SKIN = "TestLevel75_Crate";

inline void Talmor_LevelData_WriteForcesBlueprint(Kelto_Chunk_Stream& rxStream)
{
    const auto Float = [&](u32 uKey, f32 fValue) {
        u32 uBits = 0;
        std::memcpy(&uBits, &fValue, 4);
        rxStream << uKey << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)1 << uBits;
    };
    rxStream.BeginChunk(KELTO_CHUNK_ID('B', 'L', 'U', 'E'), 0, 0);
    rxStream << (u32)3 << (s32)1 << Kelto_ApplyForceData::uFORCES_TYPE_HASH << (s32)1;
    rxStream << TALMOR_LEVELDATA_CFRC_FORCES << (u32)10 << TALMOR_LEVELDATA_CFRC_FORCES << (u32)0 << (s32)6;
    Float(Kelto_ApplyForceData::uDAMAGE_NEAR_KEY, 60.0f);
    Float(Kelto_ApplyForceData::uDAMAGE_FAR_KEY, 60.0f);
    Float(Kelto_ApplyForceData::uNEAR_DISTANCE_KEY, 5.0f);
    Float(Kelto_ApplyForceData::uFAR_DISTANCE_KEY, 10.0f);
    Float(Kelto_ApplyForceData::uFORCE_NEAR_KEY, 3.0f);
    Float(Kelto_ApplyForceData::uFORCE_FAR_KEY, 3.0f);
    rxStream << (u32)0;
    rxStream.EndChunk();
}

inline void Talmor_LevelData_WriteContainerForcesLevel(Kelto_Chunk_Stream& rxStream)
{
    // The crate's skin: two bones, each with a unit section box, so that it gets a box body.
    Talmor_LevelData_WriteSkinChunk(rxStream, TALMOR_LEVELDATA_CFRC_SKIN);
    rxStream.BeginChunk(KELTO_CHUNK_ID('H', 'S', 'B', 'B'), 1, 0);
    Talmor_LevelData_WriteString(rxStream, TALMOR_LEVELDATA_CFRC_SKIN);
    rxStream << 2u;
    for (int i = 0; i < 2; ++i)
        rxStream << -0.5f << 0.5f << -0.5f << 0.5f << -0.5f << 0.5f << 1u;
    rxStream.EndChunk();
    Talmor_LevelData_WriteForcesBlueprint(rxStream);

    const u32 auChildren[] = {TALMOR_LEVELDATA_CFRC_MESH, TALMOR_LEVELDATA_CFRC_HEALTH, TALMOR_LEVELDATA_CFRC_RADIAL,
                              TALMOR_LEVELDATA_CFRC_LINEAR};
    const u32 uCount = (u32)(sizeof(auChildren) / sizeof(auChildren[0]));
    Kelto_Chunk_Memory_Stream xCollection(512, true);
    xCollection << (s32)4 << 0u << 1u << uCount;
    for (u32 uChild : auChildren)
        xCollection << uChild;
    // No events, no listened meshes; one input and one state that switches every child on.
    xCollection << 1u << 0u << 1u << 0u;
    xCollection << (s32)1 << 1u << 1u;
    xCollection << (s32)2 << TALMOR_LEVELDATA_CFRC_ON << uCount;
    for (u32 uChild : auChildren)
        xCollection << uChild << Kelto_ContainerState::GetOnStateHash() << 0u;
    xCollection << 0u;
    xCollection << (s32)1 << TALMOR_LEVELDATA_CFRC_ROOT << 0u;
    Talmor_LevelData_WriteContainerChunk(rxStream, 0x00010000u, KeltoContainerClass_Collection,
                                         Talmor_LevelData_ContainerPartBytes(xCollection));

    // A dynamic body of its own (options 0x40 and 0x100).
    Kelto_Container_Mesh xMesh;
    xMesh.m_uSkinHash = Kelto_GetHashID(TALMOR_LEVELDATA_CFRC_SKIN);
    xMesh.m_uMeshFlags = 0x40u | 0x100u;
    Talmor_LevelData_WriteContainerPart(rxStream, xMesh, KeltoContainerClass_Mesh, TALMOR_LEVELDATA_CFRC_MESH);
    Kelto_Container_Health xHealth;
    xHealth.m_fInitialHealth = 100.0f;
    xHealth.m_fMaximumHealth = 100.0f;
    Talmor_LevelData_WriteContainerPart(rxStream, xHealth, KeltoContainerClass_Health, TALMOR_LEVELDATA_CFRC_HEALTH);
    // Aimed at its own container, from a quarter second on, every half second.
    Kelto_Container_RadialForce xRadial;
    xRadial.SetBlueprintHash(TALMOR_LEVELDATA_CFRC_FORCES);
    xRadial.m_uForceWord = 0x4;
    xRadial.m_fFloatA = 0.25f;
    xRadial.m_fFloatB = 0.5f;
    Talmor_LevelData_WriteContainerPart(rxStream, xRadial, KeltoContainerClass_RadialForce, TALMOR_LEVELDATA_CFRC_RADIAL);
    // Once, at half a second, between the radial firings: it pushes its own container's bodies
    // within 5 units along its +z.
    Kelto_Container_LinearForce xLinear;
    xLinear.SetBlueprintHash(TALMOR_LEVELDATA_CFRC_FORCES);
    xLinear.m_uValue = 0x4;
    xLinear.m_fValueA = 0.5f;
    xLinear.m_fValueB = 0.0f;
    xLinear.m_fValueC = 5.0f;
    Talmor_LevelData_WriteContainerPart(rxStream, xLinear, KeltoContainerClass_LinearForce, TALMOR_LEVELDATA_CFRC_LINEAR);

    // The container entity, record version 11, as the parts level's, on, 6 m above the floor (y
    // points down): pushed down, the crate lands and stays within the range its records carry.
    const Kelto_Vector_3 xPosition(8.0f, -6.0f, 16.0f);
    Kelto_Chunk_Memory_Stream s(128, true);
    s << 11u;
    s << (s32)6 << 0u << 0u << (u8)1 << (u8)1 << true << (s32)0;
    s << TALMOR_LEVELDATA_CFRC_ROOT << xPosition << Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f);
    s << 1u << TALMOR_LEVELDATA_CFRC_ON;
    s << 1u << 0u;
    s << (s32)0;
    s << 0u;
    s << Kelto_Vector_3(0.0f, -1.0f, 0.0f) << xPosition;
    s << false << false << false << false;
    Talmor_LevelData_WriteEntityBody(rxStream, TALMOR_LEVELDATA_CFRC_CRATE_GUID, KeltoEntityClass_Container,
                                     Talmor_LevelData_ContainerPartBytes(s));
}

#endif
