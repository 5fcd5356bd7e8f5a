#ifndef TALMOR_LEVELDATA_CONTAINERPARTS_H
#define TALMOR_LEVELDATA_CONTAINERPARTS_H

// The container-parts level ("TestLevel65"): a collection whose one state switches on a part of
// each dressing kind (a sound event, a particle effect, a corona, a light shaft, a projector and
// a photon tinted by a GraphColour sibling, and a strobe that blinks them) and one of every other
// classification (a lamp mesh, an attachment hanging a second lamp, health, physics, blueprint,
// radial and linear forces, both constraints and a waypoint blocker), and a container entity of it.

#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/entity/container/kelto_container.h"
#include "kelto/independent/entity/container/kelto_containerstate.h"
#include "tools/leveldata/talmor_leveldata_animationchunks.h"

static const u32 TALMOR_LEVELDATA_CPRT_ROOT = 0x51A7B198u;
static const u32 TALMOR_LEVELDATA_CPRT_SOUND = 0x51A7B199u;
static const u32 TALMOR_LEVELDATA_CPRT_EFFECT = 0x51A7B19Au;
static const u32 TALMOR_LEVELDATA_CPRT_CORONA = 0x51A7B19Bu;
static const u32 TALMOR_LEVELDATA_CPRT_SHAFT = 0x51A7B19Cu;
static const u32 TALMOR_LEVELDATA_CPRT_PROJECTOR = 0x51A7B19Du;
static const u32 TALMOR_LEVELDATA_CPRT_PHOTON = 0x51A7B19Eu;
static const u32 TALMOR_LEVELDATA_CPRT_STROBE = 0x51A7B19Fu;
static const u32 TALMOR_LEVELDATA_CPRT_GRAPH = 0x51A7B191u;
// The parts of the other kinds, so that the collection holds one of each classification, and
// the mesh the attachment hangs.
static const u32 TALMOR_LEVELDATA_CPRT_MESH = 0x51A7B243u;
static const u32 TALMOR_LEVELDATA_CPRT_ATTACHMENT = 0x51A7B244u;
static const u32 TALMOR_LEVELDATA_CPRT_HEALTH = 0x51A7B245u;
static const u32 TALMOR_LEVELDATA_CPRT_PHYSICS = 0x51A7B246u;
static const u32 TALMOR_LEVELDATA_CPRT_BLUEPRINT = 0x51A7B247u;
static const u32 TALMOR_LEVELDATA_CPRT_RADIAL = 0x51A7B248u;
static const u32 TALMOR_LEVELDATA_CPRT_LINEAR = 0x51A7B249u;
static const u32 TALMOR_LEVELDATA_CPRT_TWOBODY = 0x51A7B24Au;
static const u32 TALMOR_LEVELDATA_CPRT_ONEBODY = 0x51A7B24Bu;
static const u32 TALMOR_LEVELDATA_CPRT_BLOCKER = 0x51A7B24Cu;
static const u32 TALMOR_LEVELDATA_CPRT_HUNG_MESH = 0x51A7B24Du;
static const char* const TALMOR_LEVELDATA_CPRT_SKIN = "TestLevel65_Lamp";
// The collection's one state.
static const u32 TALMOR_LEVELDATA_CPRT_LIT = 0x51A7B192u;
static const u32 TALMOR_LEVELDATA_CPRT_CONTAINER_GUID = 12300;

inline std::vector<u8> Talmor_LevelData_ContainerPartBytes(const Kelto_Chunk_Memory_Stream& s)
{
    return std::vector<u8>(s.GetBuffer(), s.GetBuffer() + s.GetPosition());
}

// One part through its kind's own writer.
template <class T>
inline void Talmor_LevelData_WriteContainerPart(Kelto_Chunk_Stream& rxStream, T& rxPart, u32 uClassification, u32 uHash)
{
    rxPart.SetClassification(uClassification);
    rxPart.SetHash(uHash);
    Kelto_Chunk_Memory_Stream xRecord(256, true);
    rxPart.WriteToChunkStream(xRecord);
    Talmor_LevelData_WriteContainerChunk(rxStream, 0x00010000u, uClassification, Talmor_LevelData_ContainerPartBytes(xRecord));
}

inline void Talmor_LevelData_WriteContainerPartsLevel(Kelto_Chunk_Stream& rxStream)
{
    const u32 auChildren[] = {TALMOR_LEVELDATA_CPRT_SOUND,     TALMOR_LEVELDATA_CPRT_EFFECT, TALMOR_LEVELDATA_CPRT_CORONA,
                              TALMOR_LEVELDATA_CPRT_SHAFT,     TALMOR_LEVELDATA_CPRT_PROJECTOR,
                              TALMOR_LEVELDATA_CPRT_PHOTON,    TALMOR_LEVELDATA_CPRT_STROBE, TALMOR_LEVELDATA_CPRT_GRAPH,
                              TALMOR_LEVELDATA_CPRT_MESH,      TALMOR_LEVELDATA_CPRT_ATTACHMENT,
                              TALMOR_LEVELDATA_CPRT_HEALTH,    TALMOR_LEVELDATA_CPRT_PHYSICS,
                              TALMOR_LEVELDATA_CPRT_BLUEPRINT, TALMOR_LEVELDATA_CPRT_RADIAL,
                              TALMOR_LEVELDATA_CPRT_LINEAR,    TALMOR_LEVELDATA_CPRT_TWOBODY,
                              TALMOR_LEVELDATA_CPRT_ONEBODY,   TALMOR_LEVELDATA_CPRT_BLOCKER};
    const u32 uCount = (u32)(sizeof(auChildren) / sizeof(auChildren[0]));
    Kelto_Chunk_Memory_Stream xCollection(512, true);
    xCollection << (s32)4 << 0u << 1u << uCount;
    for (u32 uChild : auChildren)
        xCollection << uChild;
    // No events, no meshes; one input and one state that switches every child on.
    xCollection << 1u << 0u << 1u << 0u;
    xCollection << (s32)1 << 1u << 1u;
    xCollection << (s32)2 << TALMOR_LEVELDATA_CPRT_LIT << uCount;
    for (u32 uChild : auChildren)
        xCollection << uChild << Kelto_ContainerState::GetOnStateHash() << 0u;
    xCollection << 0u;
    xCollection << (s32)1 << TALMOR_LEVELDATA_CPRT_ROOT << 0u;
    Talmor_LevelData_WriteContainerChunk(rxStream, 0x00010000u, KeltoContainerClass_Collection,
                                         Talmor_LevelData_ContainerPartBytes(xCollection));

    // No sound event and no effect template: the parts run without anything to play.
    Kelto_Container_SoundEvent xSound;
    xSound.m_uSoundFlags = 0x2;
    Talmor_LevelData_WriteContainerPart(rxStream, xSound, KeltoContainerClass_SoundEvent, TALMOR_LEVELDATA_CPRT_SOUND);
    Kelto_Container_PFX xEffect;
    xEffect.m_uValue = 0x4;
    xEffect.m_fValue = 0.0f;
    xEffect.m_xEffectData.m_uEffectTemplateHash = 0;
    xEffect.m_xEffectData.m_fRetriggerDelayMin = 1.0f;
    xEffect.m_xEffectData.m_fRetriggerDelayMax = 2.0f;
    Talmor_LevelData_WriteContainerPart(rxStream, xEffect, KeltoContainerClass_PFX, TALMOR_LEVELDATA_CPRT_EFFECT);
    // Every light follows the strobe and the colour graph.
    Kelto_Container_Corona xCorona;
    xCorona.m_xParam.m_uMode = 0x4 | 0x18;
    Talmor_LevelData_WriteContainerPart(rxStream, xCorona, KeltoContainerClass_Corona, TALMOR_LEVELDATA_CPRT_CORONA);
    Kelto_Container_LightShaft xShaft;
    xShaft.m_xParam.m_xCorona.m_uMode = 0x4 | 0x18;
    Talmor_LevelData_WriteContainerPart(rxStream, xShaft, KeltoContainerClass_LightShaft, TALMOR_LEVELDATA_CPRT_SHAFT);
    Kelto_Container_Projector xProjector;
    xProjector.m_xParam.m_uProjectorFlags = 0x2 | 0x800 | 0x7000;
    xProjector.m_xParam.m_afValues[0] = 1.0f;
    xProjector.m_xParam.m_afValues[2] = 8.0f;
    xProjector.m_xParam.m_afValues[4] = xProjector.m_xParam.m_afValues[5] = xProjector.m_xParam.m_afValues[6] = 1.0f;
    xProjector.m_xParam.m_afValues[7] = 0.5f;
    Talmor_LevelData_WriteContainerPart(rxStream, xProjector, KeltoContainerClass_Projector, TALMOR_LEVELDATA_CPRT_PROJECTOR);
    Kelto_Container_Photon xPhoton;
    xPhoton.m_xParam.m_afValuesA[0] = xPhoton.m_xParam.m_afValuesA[1] = xPhoton.m_xParam.m_afValuesA[2] = 1.0f;
    xPhoton.m_xParam.m_afValuesA[3] = 6.0f;
    xPhoton.m_xParam.m_uValueE = 0x8 | 0x70;
    Talmor_LevelData_WriteContainerPart(rxStream, xPhoton, KeltoContainerClass_Photon, TALMOR_LEVELDATA_CPRT_PHOTON);
    Kelto_Container_Strobe xStrobe;
    xStrobe.m_afValues[0] = xStrobe.m_afValues[1] = 0.25f;
    xStrobe.m_afValues[2] = xStrobe.m_afValues[3] = 0.25f;
    Talmor_LevelData_WriteContainerPart(rxStream, xStrobe, KeltoContainerClass_Strobe, TALMOR_LEVELDATA_CPRT_STROBE);
    Kelto_Container_GraphColour xGraph;
    xGraph.m_xParam.m_uValue = 0x1 | 0x2 | 0x4 | 0x8;
    xGraph.m_xParam.m_fValue = 2.0f;
    xGraph.m_xParam.m_xColourCurve.SetLinear(16, Kelto_RGBA(1.0f, 0.5f, 0.0f, 1.0f), Kelto_RGBA(0.0f, 0.5f, 1.0f, 0.5f), 0.0f, 1.0f);
    xGraph.m_xParam.m_xScalarCurve.SetLinear(16, 0.2f, 0.4f, 0.0f, 1.0f);
    Talmor_LevelData_WriteContainerPart(rxStream, xGraph, KeltoContainerClass_GraphColour, TALMOR_LEVELDATA_CPRT_GRAPH);

    // The lamp's skin: one bone, no vertices, a section box 0.5 m on each side.
    Talmor_LevelData_WriteSkinChunk(rxStream, TALMOR_LEVELDATA_CPRT_SKIN, 14, 1, 0);
    rxStream.BeginChunk(KELTO_CHUNK_ID('H', 'S', 'B', 'B'), 1, 0);
    Talmor_LevelData_WriteString(rxStream, TALMOR_LEVELDATA_CPRT_SKIN);
    rxStream << 1u << -0.25f << 0.25f << -0.25f << 0.25f << -0.25f << 0.25f << 1u;
    rxStream.EndChunk();
    // A static lamp the colour graph tints, and a second one that the attachment hangs below it.
    Kelto_Container_Mesh xMesh;
    xMesh.m_uSkinHash = Kelto_GetHashID(TALMOR_LEVELDATA_CPRT_SKIN);
    xMesh.m_uMeshFlags |= 0x200u;
    Talmor_LevelData_WriteContainerPart(rxStream, xMesh, KeltoContainerClass_Mesh, TALMOR_LEVELDATA_CPRT_MESH);
    Talmor_LevelData_WriteContainerPart(rxStream, xMesh, KeltoContainerClass_Mesh, TALMOR_LEVELDATA_CPRT_HUNG_MESH);
    Kelto_Container_Attachment xAttachment;
    xAttachment.m_uAttachedPartHash = TALMOR_LEVELDATA_CPRT_HUNG_MESH;
    xAttachment.m_xOffset = Kelto_Vector_3(0.0f, 1.0f, 0.0f);
    Talmor_LevelData_WriteContainerPart(rxStream, xAttachment, KeltoContainerClass_Attachment,
                                        TALMOR_LEVELDATA_CPRT_ATTACHMENT);
    Kelto_Container_Health xHealth;
    Talmor_LevelData_WriteContainerPart(rxStream, xHealth, KeltoContainerClass_Health, TALMOR_LEVELDATA_CPRT_HEALTH);
    Kelto_Container_Physics xPhysics;
    Talmor_LevelData_WriteContainerPart(rxStream, xPhysics, KeltoContainerClass_Physics, TALMOR_LEVELDATA_CPRT_PHYSICS);
    // No blueprint of the type, no force to apply and no bodies to join: the parts are built and wait.
    Kelto_Container_Blueprint xBlueprint;
    Talmor_LevelData_WriteContainerPart(rxStream, xBlueprint, KeltoContainerClass_Blueprint,
                                        TALMOR_LEVELDATA_CPRT_BLUEPRINT);
    Kelto_Container_RadialForce xRadial;
    Talmor_LevelData_WriteContainerPart(rxStream, xRadial, KeltoContainerClass_RadialForce, TALMOR_LEVELDATA_CPRT_RADIAL);
    Kelto_Container_LinearForce xLinear;
    Talmor_LevelData_WriteContainerPart(rxStream, xLinear, KeltoContainerClass_LinearForce, TALMOR_LEVELDATA_CPRT_LINEAR);
    Kelto_Container_TwoBodyConstraint xTwoBody;
    Talmor_LevelData_WriteContainerPart(rxStream, xTwoBody, KeltoContainerClass_TwoBodyConstraint,
                                        TALMOR_LEVELDATA_CPRT_TWOBODY);
    Kelto_Container_OneBodyConstraint xOneBody;
    Talmor_LevelData_WriteContainerPart(rxStream, xOneBody, KeltoContainerClass_OneBodyConstraint,
                                        TALMOR_LEVELDATA_CPRT_ONEBODY);
    Kelto_Container_WaypointBlocker xBlocker;
    Talmor_LevelData_WriteContainerPart(rxStream, xBlocker, KeltoContainerClass_WaypointBlocker,
                                        TALMOR_LEVELDATA_CPRT_BLOCKER);

    // The container entity, record version 11: no events, lit, no links, no tree data, the plane
    // (0, -1, 0) through its base.
    const Kelto_Vector_3 xPosition(8.0f, 0.0f, 16.0f);
    Kelto_Chunk_Memory_Stream s(128, true);
    s << 11u;
    s << (s32)6 << 0u << 0u << (u8)1 << (u8)1 << true << (s32)0;
    s << TALMOR_LEVELDATA_CPRT_ROOT << xPosition << Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f);
    s << 1u << TALMOR_LEVELDATA_CPRT_LIT;
    s << 1u << 0u;
    s << (s32)0;
    s << 0u;
    s << Kelto_Vector_3(0.0f, -1.0f, 0.0f) << xPosition;
    s << false << false << false << false;
    Talmor_LevelData_WriteEntityBody(rxStream, TALMOR_LEVELDATA_CPRT_CONTAINER_GUID, KeltoEntityClass_Container,
                                     Talmor_LevelData_ContainerPartBytes(s));
}

#endif
