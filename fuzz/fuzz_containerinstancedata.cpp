// Reads arbitrary bytes as the instance-data block of a server container entity, into a fixture
// tree that holds every kind with a server instance (collections inside collections, health, an
// animated mesh, both constraints, a waypoint blocker and the empty place of a sound part), or
// into no tree when the first byte is even. The reader must stay inside the chunk, leak nothing it
// allocates (ASan), and the tree must write itself again afterwards.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "kelto/independent/core/resources/kelto_resourcesystem.h"
#include "kelto/independent/entity/container/kelto_container.h"
#include "kelto/independent/entity/container/kelto_container_system.h"
#include "kelto/independent/entity/container/kelto_containerregistry.h"
#include "kelto/independent/entity/container/kelto_servercontainerinstance.h"

namespace
{
constexpr u32 FUZZ_BANK = 0x51A79E90u;
constexpr u32 ROOT = 0x51A79DC7u;
constexpr u32 INNER = 0x51A79DC8u;
constexpr u32 MESH = 0x51A79DC9u;
constexpr u32 HEALTH = 0x51A79DCBu;
constexpr u32 SOUND = 0x51A79DCCu;
constexpr u32 BLOCKER = 0x51A79DCEu;
constexpr u32 TWO_BODY = 0x51A79DDAu;
constexpr u32 ONE_BODY = 0x51A79DDBu;

class Owner : public Kelto_ServerContainerInstance_Owner
{
public:
    u32 GetOwnerGUID() const override { return 9561; }
    bool IsOwnerActive() const override { return true; }
    Kelto_EventContextCollection* GetOwnerEventContext() override { return nullptr; }
    bool SetPartLinkBlocks(Kelto_ServerContainerInstance&, bool) override { return true; }
};

Kelto_Container* AddPart(u32 uClassification, u32 uHash)
{
    Kelto_Container* px = Kelto_ContainerRegistry::CreateContainer(uClassification);
    px->SetHash(uHash);
    px->SetDefinitionVersion(1);
    if (!Kelto_Container_System::AddContainer(px))
        __builtin_trap();
    return px;
}

void AddCollection(u32 uHash, std::initializer_list<u32> auChildren)
{
    auto* px = static_cast<Kelto_Container_Collection*>(AddPart(KeltoContainerClass_Collection, uHash));
    px->GetChildren().Reserve((u32)auChildren.size());
    for (u32 u : auChildren)
        px->GetChildren().PushBack(u);
}

void WriteSeeds()
{
    kelto_fuzz::WriteSeed("empty_tree", kelto_fuzz::Write([](Kelto_Chunk_Stream& s) { s << (u8)1 << (s32)1 << (s32)-1; }));
    kelto_fuzz::WriteSeed("health", kelto_fuzz::Write([](Kelto_Chunk_Stream& s) {
        s << (u8)1 << (s32)1 << (u16)4 << (u16)0 << (u32)0x01 << HEALTH << (u32)KeltoContainerClass_Health << 5.0f
          << (s32)-1;
    }));
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kelto_fuzz::StartTarget(&WriteSeeds);
    Kelto_Resource_System::CreateResourceBank(FUZZ_BANK, "FuzzContainers", 1);
    AddPart(KeltoContainerClass_Health, HEALTH);
    static_cast<Kelto_Container_Mesh*>(AddPart(KeltoContainerClass_Mesh, MESH))->m_uMeshFlags = 1u << 17;
    AddPart(KeltoContainerClass_SoundEvent, SOUND);
    AddPart(KeltoContainerClass_WaypointBlocker, BLOCKER);
    AddPart(KeltoContainerClass_TwoBodyConstraint, TWO_BODY);
    AddPart(KeltoContainerClass_OneBodyConstraint, ONE_BODY);
    AddCollection(INNER, {MESH, TWO_BODY, HEALTH});
    AddCollection(ROOT, {HEALTH, MESH, INNER, ONE_BODY, BLOCKER, SOUND, INNER});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    if (uSize == 0 || uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    Owner xOwner;
    Kelto_ServerContainerInstanceContext xContext(&xOwner);
    Kelto_ServerContainerInstance* pxRoot = nullptr;
    if (pucData[0] & 1)
    {
        pxRoot = Kelto_Container_System::CreateServerInstance(ROOT, &xContext, nullptr);
        if (!pxRoot)
            __builtin_trap();
        pxRoot->SetUniqueID(0);
        Kelto_ServerContainerInstance_InitContext xInit;
        xInit.m_pxEntity = &xOwner;
        xInit.m_uGuid = xOwner.GetOwnerGUID();
        pxRoot->Initialise(nullptr, xInit);
    }
    kelto_fuzz::ReadInChunk(pucData + 1, uSize - 1, [&](Kelto_Chunk_Stream& rxStream) {
        const u32 uEnd = rxStream.GetPosition() + rxStream.GetBytesLeft();
        Kelto_ServerContainerInstance::ReadInstanceData(rxStream, pxRoot, &xOwner);
        if (rxStream.GetPosition() > uEnd)
            __builtin_trap();
    });
    // Whatever was read must write as a well-formed block of the sizes its headers give.
    const std::vector<u8> aucBlock =
        kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { Kelto_ServerContainerInstance::WriteInstanceData(s, pxRoot); });
    Kelto_Container_System::DestroyServerInstance(pxRoot);
    if (aucBlock.size() < 4)
        __builtin_trap();
    return 0;
}
