#ifndef TALMOR_LEVELDATA_CONTAINERS_H
#define TALMOR_LEVELDATA_CONTAINERS_H

// The container level's "CONA" chunks: every part kind at every record version it is read in
// (current ones through the kinds' own writers, older ones laid out field by field), a door
// collection with a two-state machine and a health part, a definition at version 1 and then at
// 2, a second copy of a version-1 definition, and two damaged chunks: a mesh record of version
// 7 and a chunk whose version word has the low half 1.

#include <functional>
#include <string>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/entity/container/kelto_container.h"
#include "tools/leveldata/talmor_leveldata_navigation_materials.h"

// The entity after the chunks, which shows that the load went on.
static const u32 TALMOR_LEVELDATA_CONTAINERS_AFTER_GUID = 9550;

// The definitions the level keeps, by name and kind.
struct Talmor_LevelData_ContainerPart
{
    const char* szName;
    u32 uClassification;
};

inline u32 Talmor_LevelData_ContainerHash(const char* szName)
{
    return Kelto_GetHashID(szName);
}

inline std::vector<u8> Talmor_LevelData_ContainerRecord(const std::function<void(Kelto_Chunk_Stream&)>& fnWrite)
{
    Kelto_Chunk_Memory_Stream xStream(64, true);
    fnWrite(xStream);
    const u8* puc = xStream.GetBuffer();
    return std::vector<u8>(puc, puc + xStream.GetPosition());
}

inline void Talmor_LevelData_ContainerBase(Kelto_Chunk_Stream& s, const char* szName, s32 iVersion = 1)
{
    s << iVersion << Talmor_LevelData_ContainerHash(szName);
    if (iVersion >= 1)
        s << 0u;
}

// The door's states: "open" passes on to its mesh and hands "broken" to it below half health;
// "closed" switches the mesh off.
inline void Talmor_LevelData_WriteDoorMachine(Kelto_Chunk_Stream& s)
{
    const u32 uMesh = Talmor_LevelData_ContainerHash("TestLevel30.Mesh6");
    s << (s32)1 << 2u << 2u;
    s << (s32)2 << Kelto_GetHashID("open") << 1u << uMesh << Kelto_ContainerState::GetOnStateHash() << 0u;
    s << 1u << Kelto_GetHashID("broken") << 50.0f;
    s << (s32)2 << Kelto_GetHashID("closed") << 1u << uMesh << Kelto_ContainerState::GetOffStateHash() << 0u << 0u;
}

inline std::vector<Talmor_LevelData_ContainerPart> Talmor_LevelData_ContainerParts()
{
    return {
        {"TestLevel30.Mesh0", 1}, {"TestLevel30.Mesh1", 1}, {"TestLevel30.Mesh2", 1}, {"TestLevel30.Mesh3", 1},
        {"TestLevel30.Mesh4", 1}, {"TestLevel30.Mesh5", 1}, {"TestLevel30.Mesh6", 1}, {"TestLevel30.Sound0", 2},
        {"TestLevel30.Sound1", 2}, {"TestLevel30.Collection0", 3}, {"TestLevel30.Collection1", 3},
        {"TestLevel30.Collection2", 3}, {"TestLevel30.Collection3", 3}, {"TestLevel30.Door", 3},
        {"TestLevel30.Attachment0", 4}, {"TestLevel30.Attachment1", 4}, {"TestLevel30.Attachment2", 4},
        {"TestLevel30.Attachment3", 4}, {"TestLevel30.Attachment4", 4}, {"TestLevel30.PFX0", 5},
        {"TestLevel30.PFX1", 5}, {"TestLevel30.PFX2", 5}, {"TestLevel30.Corona", 6}, {"TestLevel30.LightShaft0", 7},
        {"TestLevel30.LightShaft1", 7}, {"TestLevel30.Projector0", 8}, {"TestLevel30.Projector1", 8},
        {"TestLevel30.Projector2", 8}, {"TestLevel30.Projector3", 8}, {"TestLevel30.Photon0", 9},
        {"TestLevel30.Photon1", 9}, {"TestLevel30.Strobe", 10}, {"TestLevel30.GraphColour", 11},
        {"TestLevel30.Health0", 12}, {"TestLevel30.Health", 12}, {"TestLevel30.Physics", 13},
        {"TestLevel30.Blueprint0", 14}, {"TestLevel30.Blueprint1", 14}, {"TestLevel30.Radial0", 15},
        {"TestLevel30.Radial1", 15}, {"TestLevel30.Radial2", 15}, {"TestLevel30.Radial3", 15},
        {"TestLevel30.Linear", 16}, {"TestLevel30.TwoBody", 17}, {"TestLevel30.OneBody", 18},
        {"TestLevel30.Blocker", 19},
    };
}

inline void Talmor_LevelData_WriteContainers(Kelto_Chunk_Stream& s)
{
    typedef Kelto_Chunk_Stream S;
    auto Chunk = [&s](u32 uClassification, const std::function<void(S&)>& fnWrite, u32 uVersionWord = 0x00010000u) {
        Talmor_LevelData_WriteContainerChunk(s, uVersionWord, uClassification, Talmor_LevelData_ContainerRecord(fnWrite));
    };
    auto Part = [&Chunk](Kelto_Container& rxPart, const char* szName, u32 uVersionWord = 0x00010000u) {
        rxPart.SetHash(Talmor_LevelData_ContainerHash(szName));
        Chunk(rxPart.GetClassification() ? rxPart.GetClassification() : 0, [&](S& x) { rxPart.WriteToChunkStream(x); },
              uVersionWord);
    };
    const u32 uSkin = Kelto_GetHashID("Crate");
    // Meshes 0 to 3 in the old layouts, 4 and 5 in the newer one, 6 through the writer.
    for (s32 v = 0; v <= 3; ++v)
        Chunk(1, [&](S& x) {
            x << v << uSkin << 0u << 0x203u << 0x60000000u << 0x8000u;
            if (v >= 1)
                x << 1.0f << 2.0f;
            if (v >= 2)
                x << 7u;
            if (v >= 3)
                x << 8u << 9u;
            Talmor_LevelData_ContainerBase(x, ("TestLevel30.Mesh" + std::to_string(v)).c_str(), v % 2);
        });
    for (s32 v = 4; v <= 5; ++v)
        Chunk(1, [&](S& x) {
            x << v << uSkin << 0u << 0xDu << 0x60000000u << 0x8000u << true << false << 1.0f << 2.0f << 7u << 8u << 9u;
            if (v >= 5)
                x << 0.5f;
            Talmor_LevelData_ContainerBase(x, ("TestLevel30.Mesh" + std::to_string(v)).c_str());
        });
    {
        Kelto_Container_Mesh xMesh;
        xMesh.SetClassification(1);
        xMesh.m_uSkinHash = uSkin;
        xMesh.m_uMeshFlags = 0x00018000u;
        Part(xMesh, "TestLevel30.Mesh6");
    }
    Chunk(2, [](S& x) {
        x << (s32)0 << Kelto_GetHashID("Whoosh");
        Talmor_LevelData_ContainerBase(x, "TestLevel30.Sound0");
    });
    {
        Kelto_Container_SoundEvent xSound;
        xSound.SetClassification(2);
        xSound.m_uSoundEventHash = Kelto_GetHashID("Whoosh");
        xSound.m_uSoundFlags = 0x5;
        Part(xSound, "TestLevel30.Sound1");
    }
    // Collections: children, then the lists and machines of their versions.
    const u32 uHealth = Talmor_LevelData_ContainerHash("TestLevel30.Health");
    const u32 uMesh = Talmor_LevelData_ContainerHash("TestLevel30.Mesh6");
    auto EmptyList = [](S& x) { x << 1u << 0u; };
    auto Children = [&](S& x) { x << 1u << 2u << uHealth << uMesh; };
    Chunk(3, [&](S& x) {
        x << (s32)0 << 2u << uHealth << uMesh;
        Talmor_LevelData_ContainerBase(x, "TestLevel30.Collection0");
    });
    Chunk(3, [&](S& x) {
        // A machine record of version 0 holding a state of version 0.
        x << (s32)1 << 1u << uMesh << (s32)0 << 1u << (s32)0 << Kelto_GetHashID("open") << 1u << uMesh
          << Kelto_ContainerState::GetOnStateHash();
        Talmor_LevelData_ContainerBase(x, "TestLevel30.Collection1");
    });
    Chunk(3, [&](S& x) {
        // An event with neither condition nor action, and a state of version 1.
        x << (s32)2;
        Children(x);
        x << 1u << 1u << 1u << 2u << 0u << 2u << 0u;
        x << (s32)1 << 1u << 1u << (s32)1 << Kelto_GetHashID("open") << 0u << 1u << Kelto_GetHashID("closed") << 20.0f;
        Talmor_LevelData_ContainerBase(x, "TestLevel30.Collection2");
    });
    Chunk(3, [&](S& x) {
        x << (s32)3;
        Children(x);
        EmptyList(x);
        x << 1u << 1u << uMesh;
        x << (s32)1 << 0u << 1u;
        Talmor_LevelData_ContainerBase(x, "TestLevel30.Collection3");
    });
    auto Door = [&](S& x) {
        x << (s32)4 << 1u;
        Children(x);
        EmptyList(x);
        EmptyList(x);
        Talmor_LevelData_WriteDoorMachine(x);
        Talmor_LevelData_ContainerBase(x, "TestLevel30.Door");
    };
    Chunk(3, Door);
    // The door again at the same version 1: refused, once reported.
    Chunk(3, Door);
    // Attachments of every version, hanging the mesh.
    for (s32 v = 0; v <= 4; ++v)
        Chunk(4, [&](S& x) {
            x << v << uMesh << Kelto_Vector_3(0.0f, 1.0f, 0.0f) << Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f);
            if (v >= 1)
                x << Kelto_GetHashID("Hinge");
            if (v == 2 || v == 3)
            {
                x << true;
                if (v == 3)
                    x << false;
                x.WriteAlignmentPadding();
            }
            if (v == 4)
                x << 0x3u;
            Talmor_LevelData_ContainerBase(x, ("TestLevel30.Attachment" + std::to_string(v)).c_str());
        });
    for (s32 v = 0; v <= 2; ++v)
        Chunk(5, [&](S& x) {
            x << v;
            Kelto_Entity_PFX_EffectData xEffect;
            xEffect.m_uEffectTemplateHash = Kelto_GetHashID("Sparks");
            Kelto_Matrix_3x3 xOrientation;
            xOrientation.SetIdentity();
            xEffect.Write(x, Kelto_Vector_3(0.0f, 0.0f, 0.0f), xOrientation);
            if (v >= 1)
                x << 3u;
            if (v >= 2)
                x << 0.5f;
            Talmor_LevelData_ContainerBase(x, ("TestLevel30.PFX" + std::to_string(v)).c_str());
        });
    {
        Kelto_Container_Corona xCorona;
        xCorona.SetClassification(6);
        Part(xCorona, "TestLevel30.Corona");
    }
    Chunk(7, [](S& x) {
        // Light-shaft parameters of version 0, without floats G and H.
        x << (s32)0 << (s32)0;
        for (int i = 0; i < 2; ++i)
            x << 1.0f << 2.0f << Kelto_RGBA(1.0f, 1.0f, 1.0f, 1.0f) << 0u << 3.0f << 4.0f;
        x << 150.0f << 10.0f << 0.6f;
        Kelto_Container_Corona_Param().WriteToChunkStream(x);
        Talmor_LevelData_ContainerBase(x, "TestLevel30.LightShaft0");
    });
    {
        Kelto_Container_LightShaft xShaft;
        xShaft.SetClassification(7);
        Part(xShaft, "TestLevel30.LightShaft1");
    }
    // Projectors: parameters of versions 0 to 2 (old flags corrected), then the writer's.
    for (s32 v = 0; v <= 2; ++v)
        Chunk(8, [&](S& x) {
            x << (s32)(v == 0 ? 0 : 1) << v << 1u << 2u;
            for (int i = 0; i < 15; ++i)
                x << 0.0f;
            if (v >= 1)
                x << 1.0f;
            x << 2.0f;
            if (v <= 1)
                for (int i = 0; i < 6; ++i)
                    x << 0u;
            x << 0x0105u << 0.0f << 0.0f;
            if (v >= 1)
                Kelto_ShadowParameters().WriteToChunkStream(x);
            Talmor_LevelData_ContainerBase(x, ("TestLevel30.Projector" + std::to_string(v)).c_str());
        });
    {
        Kelto_Container_Projector xProjector;
        xProjector.SetClassification(8);
        Part(xProjector, "TestLevel30.Projector3");
    }
    Chunk(9, [](S& x) {
        x << (s32)0;
        Kelto_Container_Photon_Param().WriteToChunkStream(x);
        Talmor_LevelData_ContainerBase(x, "TestLevel30.Photon0");
    });
    {
        Kelto_Container_Photon xPhoton;
        xPhoton.SetClassification(9);
        Part(xPhoton, "TestLevel30.Photon1");
        Kelto_Container_Strobe xStrobe;
        xStrobe.SetClassification(10);
        Part(xStrobe, "TestLevel30.Strobe");
        Kelto_Container_GraphColour xGraph;
        xGraph.SetClassification(11);
        xGraph.m_xParam.m_xColourCurve.SetLinear(2, Kelto_RGBA(0.0f, 0.0f, 0.0f, 1.0f), Kelto_RGBA(1.0f, 1.0f, 1.0f, 1.0f),
                                                 0.0f, 1.0f);
        xGraph.m_xParam.m_xScalarCurve.SetLinear(2, 0.0f, 1.0f, 0.0f, 1.0f);
        Part(xGraph, "TestLevel30.GraphColour");
    }
    Chunk(12, [](S& x) {
        x << (s32)0 << 100.0f << 100.0f;
        Talmor_LevelData_ContainerBase(x, "TestLevel30.Health0");
    });
    {
        // The door's health at definition version 1, then 2, which replaces it.
        Kelto_Container_Health xHealth;
        xHealth.SetClassification(12);
        xHealth.m_fInitialHealth = 60.0f;
        Part(xHealth, "TestLevel30.Health");
        xHealth.m_fInitialHealth = 80.0f;
        Part(xHealth, "TestLevel30.Health", 0x00020000u);
        Kelto_Container_Physics xPhysics;
        xPhysics.SetClassification(13);
        Part(xPhysics, "TestLevel30.Physics");
    }
    Chunk(14, [](S& x) {
        x << (s32)0 << Kelto_GetHashID("DOOR") << Kelto_GetHashID("Door.Heavy");
        Talmor_LevelData_ContainerBase(x, "TestLevel30.Blueprint0", 0);
    });
    {
        Kelto_Container_Blueprint xBlueprint;
        xBlueprint.SetClassification(14);
        xBlueprint.m_uBlueprintTypeHash = Kelto_GetHashID("DOOR");
        Part(xBlueprint, "TestLevel30.Blueprint1");
    }
    for (s32 v = 0; v <= 2; ++v)
        Chunk(15, [&](S& x) {
            x << v << 1u;
            if (v <= 1)
                x << Kelto_GetHashID("Blast");
            if (v >= 1)
                x << 2.0f;
            Talmor_LevelData_ContainerBase(x, ("TestLevel30.Radial" + std::to_string(v)).c_str());
        });
    {
        Kelto_Container_RadialForce xRadial;
        xRadial.SetClassification(15);
        Part(xRadial, "TestLevel30.Radial3");
        Kelto_Container_LinearForce xLinear;
        xLinear.SetClassification(16);
        Part(xLinear, "TestLevel30.Linear");
        Kelto_Container_TwoBodyConstraint xTwo;
        xTwo.SetClassification(17);
        xTwo.m_uFirstBodyHash = uMesh;
        Part(xTwo, "TestLevel30.TwoBody");
        Kelto_Container_OneBodyConstraint xOne;
        xOne.SetClassification(18);
        Part(xOne, "TestLevel30.OneBody");
        Kelto_Container_WaypointBlocker xBlocker;
        xBlocker.SetClassification(19);
        xBlocker.m_uBlockerFlags = 2;
        Part(xBlocker, "TestLevel30.Blocker");
    }
    // Damaged: a mesh record of a version no reader knows, and a chunk format version of 1.
    Chunk(1, [](S& x) { x << (s32)7; });
    Chunk(1, [](S& x) { x << (s32)6; }, 0x00010001u);
}

#endif
