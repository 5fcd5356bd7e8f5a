// Reads arbitrary bytes as the record of a server container entity (versions 0 to 11 with their
// inputs, legacy and ignored pairs, link-block list, instance tree, plane, brain flag, brain
// record and flags) into an entity of a fixture definition, then lets it initialise, activate,
// block its links, update and deactivate on a server with a small waypoint graph. The reader must
// stay inside its payload, the entity must write itself again, and every link block it applied must
// be gone when it is deactivated.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz/fuzz_entity_support.h"
#include "fuzz/fuzz_support.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/maths/kelto_staticbvh.h"
#include "kelto/independent/core/resources/kelto_resourcesystem.h"
#include "kelto/independent/entity/container/kelto_container.h"
#include "kelto/independent/entity/container/kelto_container_system.h"
#include "kelto/independent/entity/container/kelto_containerregistry.h"
#include "kelto/independent/entity/container/kelto_containerstate.h"
#include "kelto/independent/entity/container/kelto_serverentity_container.h"
#include "kelto/independent/entity/physicalobject/kelto_waypointlinkgraph.h"
#include "tools/leveldata/talmor_leveldata_levels.h"

namespace
{
kelto_fuzz::Clock g_xClock;
kelto_fuzz::SilentPlatform g_xPlatform;
constexpr u32 FUZZ_BANK = 0x51A79E4Eu;
constexpr u32 GUID = 9820;

// Three waypoints in a row, linked both ways; blocks are counted per link.
class Graph : public Kelto_WaypointLinkGraph
{
public:
    Graph()
    {
        const Kelto_Bounding_Box xAll(-1000.0f, 1000.0f, -1000.0f, 1000.0f, -1000.0f, 1000.0f);
        for (int j = 0; j < 4; ++j)
            m_xRoot.SetChildEmpty(j);
        m_xRoot.SetChild(0, xAll, 3u);
    }
    bool GetWaypoint(u16 usID, Kelto_Vector_3& rxPosition, Kelto_Vector_3& rxOffset, u32& ruNumLinks) const override
    {
        if (usID >= 3)
            return false;
        rxPosition = Kelto_Vector_3(4.0f * usID, 0.0f, 0.0f);
        rxOffset = Kelto_Vector_3(0.0f, -1.0f, 0.0f);
        ruNumLinks = usID == 1 ? 2 : 1;
        return true;
    }
    u16 GetLinkTarget(u16 usID, u32 uLink) const override { return usID == 1 ? (uLink ? 2 : 0) : 1; }
    bool IsLinkBlocked(u16 usID, u32 uLink) const override { return m_aiCounts[usID % 3][uLink % 2] > 0; }
    void ChangeConnectionBlockCount(u16 usID, u16 usLink, bool bAdd) override
    {
        m_aiCounts[usID % 3][usLink % 2] += bAdd ? 1 : -1;
    }
    f32 GetClearance() const override { return 0.5f; }
    const Kelto_StaticBVH_Node* GetWaypointBVHNodes(u32& ruNumNodes) const override
    {
        ruNumNodes = 1;
        return &m_xRoot;
    }
    int m_aiCounts[3][2] = {};
    Kelto_StaticBVH_Node m_xRoot;
};
Graph g_xGraph;

void WriteSeeds()
{
    for (u32 uVersion : {0u, 1u, 3u, 5u, 7u, 8u, 9u, 10u, 11u})
    {
        std::vector<u8> auc = Talmor_LevelData_ContainerEntityRecord(uVersion, Kelto_Vector_3(1.0f, 2.0f, 3.0f));
        kelto_fuzz::WriteSeed(("record_v" + std::to_string(uVersion)).c_str(), auc);
    }
    // A written record with link blocks, a tree and a brain.
    Kelto_ServerEntity_Container xEntity(GUID);
    xEntity.SetContainerHash(TALMOR_LEVELDATA_CONTAINER_ENTITY_ROOT);
    xEntity.SetInputState(Kelto_Container_InputState(Kelto_ContainerState::GetOnStateHash()));
    xEntity.PostLoadInitialise();
    xEntity.CreateAndInitialiseBrain();
    kelto_fuzz::WriteSeed("record_brain", kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { xEntity.WriteToChunkStream(s); }));
    xEntity.PreDestructionShutdown();
    // Link blocks of the mesh (unique ID 1) on the graph's links, and one on a waypoint it does not have.
    std::vector<u8> auc = kelto_fuzz::Write([](Kelto_Chunk_Stream& s) {
        s << 10u << (s32)6 << 0u << 0u << (u8)1 << (u8)1 << true << (s32)0;
        s << TALMOR_LEVELDATA_CONTAINER_ENTITY_ROOT << Kelto_Vector_3(0, 0, 0) << Kelto_Quat(0, 0, 0, 1);
        s << 1u << Kelto_ContainerState::GetOnStateHash();
        s << 1u << 4u << 1u << (u16)0 << (u16)0 << 1u << (u16)1 << (u16)1 << 1u << (u16)2 << (u16)0 << 1u << (u16)9 << (u16)0;
        s << (s32)0 << 0u << Kelto_Vector_3(0, -1, 0) << Kelto_Vector_3(0, 0, 0) << false << true;
    });
    kelto_fuzz::WriteSeed("record_v10_links", auc);
}

// Each input's entity is gone when the input ends: only the graph is taken down.
void Shutdown()
{
    Kelto_WaypointLinkGraph::Install(nullptr);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kelto_fuzz::StartEntityServer(g_xClock, g_xPlatform);
    Kelto_Resource_System::CreateResourceBank(FUZZ_BANK, "FuzzContainerEntities", 1);
    // The level's collection and mesh, the mesh blocking links directly.
    Kelto_Container_Mesh* pxMesh = static_cast<Kelto_Container_Mesh*>(Kelto_ContainerRegistry::CreateContainer(KeltoContainerClass_Mesh));
    pxMesh->SetHash(TALMOR_LEVELDATA_CONTAINER_ENTITY_MESH);
    pxMesh->SetDefinitionVersion(1);
    pxMesh->m_uMeshFlags = Kelto_Container_Mesh::MESHFLAG_BLOCKS_WAYPOINTS;
    Kelto_Container* pxRoot = Kelto_ContainerRegistry::CreateContainer(KeltoContainerClass_Collection);
    const std::vector<u8> aucRoot = kelto_fuzz::Write([](Kelto_Chunk_Stream& s) {
        s << (s32)4 << 0u << 1u << 1u << TALMOR_LEVELDATA_CONTAINER_ENTITY_MESH << 1u << 0u << 1u << 0u << (s32)1 << 0u
          << 1u << (s32)1 << TALMOR_LEVELDATA_CONTAINER_ENTITY_ROOT << 0u;
    });
    kelto_fuzz::ReadInChunk(aucRoot.data(), aucRoot.size(), [&](Kelto_Chunk_Stream& s) { pxRoot->ReadFromChunkStream(s); });
    pxRoot->SetDefinitionVersion(1);
    if (!Kelto_Container_System::AddContainer(pxMesh) || !Kelto_Container_System::AddContainer(pxRoot))
        __builtin_trap();
    Kelto_WaypointLinkGraph::Install(&g_xGraph);
    std::atexit(&Shutdown);
    kelto_fuzz::StartTarget(&WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    if (uSize == 0 || uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    Kelto_ServerEntity_Container* pxEntity = new Kelto_ServerEntity_Container(GUID);
    {
        // The entity reads its payload from a stream of exactly its bytes, as the entity chunk
        // hands it over: a read past the end is refused there, and seen here by the sanitizer.
        const std::vector<u8> aucPayload(pucData, pucData + uSize);
        Kelto_Chunk_Memory_Stream xStream((u32)uSize, (const void*)aucPayload.data());
        pxEntity->ReadFromChunkStream(xStream);
        if (xStream.GetPosition() > uSize)
            __builtin_trap();
    }
    pxEntity->PostLoadInitialise();
    pxEntity->OnActivated();
    pxEntity->Update();
    const std::vector<u8> aucWritten =
        kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { pxEntity->WriteToChunkStream(s); });
    if (aucWritten.size() < 4)
        __builtin_trap();
    pxEntity->Deactivate();
    pxEntity->OnDeactivated();
    // Every block this entity added is its own to take away again.
    if (pxEntity->GetNumAppliedLinkBlocks() != 0)
        __builtin_trap();
    pxEntity->PreDestructionShutdown();
    delete pxEntity;
    for (const auto& aiWaypoint : g_xGraph.m_aiCounts)
        for (int iCount : aiWaypoint)
            if (iCount != 0)
                __builtin_trap();
    return 0;
}
