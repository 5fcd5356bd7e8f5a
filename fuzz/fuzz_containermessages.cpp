// Reads arbitrary bytes as what the container messages carry. The first byte picks the reader:
// 0 a creation record (a 52-byte head, zero-filled when shorter, and the item stream after it)
// applied to a client target that keeps what it is handed; 1, 2 and 3 the client-update blocks
// 152, 196 and 197 applied to it; 4 to 7 the payloads of the level messages 106, 110, 116 and
// 120 handed to a server container entity of a collection with two inputs, a health part and a
// mesh; 8 a creation message of these bytes handed to a client container entity of the same
// definitions; 9 a client container entity made from a fixed creation message (one input, room
// for two health values) handed the message the next byte picks of 104, 152, 184, 195 to 200 and
// 211, with the rest as its payload; 10 a client container entity of a collection of two dynamic
// meshes with bodies (each in a block of its own) made from a creation message of this root and
// the bytes after the next one as its item stream, so that its physics items reach the blocks,
// then handed 196 or 197 (the next byte picks) with the same bytes as its payload. The creation
// record is read no further than its stream, every input stays within the eight an input state
// holds, and every message is back in the pool.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_network_support.h"
#include "fuzz/fuzz_support.h"
#include "kelto/independent/animation/kelto_animation_system.h"
#include "kelto/independent/animation/kelto_hierarchy.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/resources/kelto_resourcesystem.h"
#include "kelto/independent/entity/container/kelto_cliententity_container.h"
#include "kelto/independent/entity/container/kelto_container.h"
#include "kelto/independent/entity/container/kelto_container_messages.h"
#include "kelto/independent/entity/container/kelto_container_system.h"
#include "kelto/independent/entity/container/kelto_containerregistry.h"
#include "kelto/independent/entity/container/kelto_serverentity_container.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"

namespace
{
kelto_fuzz::Clock g_xClock;
kelto_fuzz::SilentPlatform g_xPlatform;
void GameHandler(Kelto_Message*) {}

constexpr u32 FUZZ_BANK = 0x51A7B00Du;
constexpr u32 ROOT = 0x51A7B000u;
constexpr u32 HEALTH = 0x51A7B001u;
constexpr u32 MESH = 0x51A7B002u;
constexpr u32 DYNAMIC_ROOT = 0x51A7B240u;
constexpr u32 DYNAMIC_MESH_A = 0x51A7B241u;
constexpr u32 DYNAMIC_MESH_B = 0x51A7B242u;
const char* const DYNAMIC_SKIN = "TestLevel76_fuzz_crate";
constexpr u32 GUID = 11010;
constexpr u32 CLIENT_GUID = 12240;

class Target : public Kelto_Container_ClientTarget
{
public:
    u32 GetGuid() const override { return GUID; }
    u32 GetNumInputs() const override { return 2; }
    const Kelto_ContainerStateMachine* GetStateMachine() const override { return m_pxMachine; }
    bool SetInputState(const Kelto_Container_InputState& x, f32) override
    {
        if (x.GetCount() > uKELTO_MAX_NUM_CONTAINER_INPUTS)
            __builtin_trap();
        return true;
    }
    void SetBlockNetworkStates(const Kelto_Msg_Container_PhysicsParam*, u32 uCount, f32) override
    {
        if (uCount > Kelto_Msg_Container_ClientCreate::uMAX_ITEMS)
            __builtin_trap();
        m_uItems += uCount;
    }
    void FinishUpdate() override {}
    void SetContainerHash(u32) override {}
    void SetPositionAndOrientation(const Kelto_Vector_3&, const Kelto_Quat&, f32) override {}
    void SetDirectionAndSpeed(const u8*, f32) override {}
    void SetShadowFlag30(bool) override {}
    void SetShadowFlag29(bool) override {}
    void SetFloatParams(u8, u8 ucSent, const Kelto_Container_FloatParam*, u32 uCount, f32) override
    {
        if (uCount > ucSent)
            __builtin_trap();
        m_uItems += uCount;
    }
    void SetSharedMeshData(u8 ucCount, const Kelto_Container_SharedMeshCachedData*, u32 uRead, f32) override
    {
        if (uRead > ucCount)
            __builtin_trap();
        m_uItems += uRead;
    }
    void OnProjectCreateData(u8, const u8*) override {}
    void ApplyInputOverrides(const Kelto_Container_OverrideState*, u32 uCount, f32) override { m_uItems += uCount; }
    void ApplyForcedOffInstances(const Kelto_Container_ForcedOffParam*, u32 uCount, f32) override { m_uItems += uCount; }
    void SetExternallyControlled(bool) override {}

    const Kelto_ContainerStateMachine* m_pxMachine = nullptr;
    u32 m_uItems = 0;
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

void StartServer()
{
    Kelto_Network_InitParams xParams;
    xParams.bExternalNetwork = false;
    xParams.bServer = true;
    xParams.pfnProjectServerMessageHandler = &GameHandler;
    xParams.pfnProjectClientMessageHandler = &GameHandler;
    xParams.uMaxNumberOfPlayers = 16;
    xParams.uMaxNumberOfMachines = 4;
    Kelto_Network::Initialise(xParams);
}

void WriteSeeds()
{
    std::vector<u8> auc(1 + 52 + 4, 0);
    auc[0] = 0;
    auc[1] = 0x00;
    auc[5] = 1;
    kelto_fuzz::WriteSeed("create_one_input", auc);
    kelto_fuzz::WriteSeed("update", std::vector<u8>{1, 3, 2, 0, 0, 0, 0, 0, 0});
    kelto_fuzz::WriteSeed("change_extended", std::vector<u8>{5, 1, 0, 0, 0, 0xDF, 0x0D, 0, 0});
    std::vector<u8> aucClient(1 + 52 + 4 + 8, 0);
    aucClient[0] = 8;
    const u8 aucRoot[4] = {0x00, 0xB0, 0xA7, 0x51};
    std::memcpy(aucClient.data() + 1, aucRoot, 4);
    aucClient[5] = 1;
    aucClient[7] = 1;
    aucClient[8] = 2;
    aucClient[53] = 0xDF;
    aucClient[54] = 0x0D;
    aucClient[57] = 0x01;
    kelto_fuzz::WriteSeed("client_create", aucClient);
    kelto_fuzz::WriteSeed("client_health", std::vector<u8>{9, 3, 1, 0, 0, 0, 0, 0, 0x20, 0x42});
    // Two physics items (unique ID, position, orientation) for the two meshes' blocks.
    std::vector<u8> aucDynamic{10, 2};
    for (u32 uID : {0x01000000u, 0x02000000u})
    {
        const f32 afRecord[7] = {1.0f, -2.0f, 3.0f, 0.0f, 0.0f, 0.0f, 1.0f};
        u8 auc[4 + sizeof(afRecord)];
        std::memcpy(auc, &uID, 4);
        std::memcpy(auc + 4, afRecord, sizeof(afRecord));
        aucDynamic.insert(aucDynamic.end(), auc, auc + sizeof(auc));
    }
    kelto_fuzz::WriteSeed("client_dynamic_meshes", aucDynamic);
}

// What the client entity of mode 9 is made from: the root, "on", two float values allowed.
std::vector<u8> FixedCreation()
{
    std::vector<u8> auc(52 + 4, 0);
    const u8 aucRoot[4] = {0x00, 0xB0, 0xA7, 0x51};
    std::memcpy(auc.data(), aucRoot, 4);
    auc[4] = 1;
    auc[7] = 2;
    auc[52] = 0xDF;
    auc[53] = 0x0D;
    return auc;
}

void Deliver(Kelto_Entity* pxEntity, u16 usID, const std::vector<u8>& aucPayload)
{
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, (u32)aucPayload.size(), KeltoEntityClass_Container,
                                                              aucPayload.empty() ? nullptr : aucPayload.data());
    if (!pxMessage)
        return;
    pxMessage->SetFromGuid(KELTO_GUID_SERVER);
    pxMessage->SetToGuid(pxEntity->GetGuid());
    pxMessage->SetTime(2.0f);
    pxEntity->HandleMessage(pxMessage);
    Kelto_Network::FreeMessage(pxMessage);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kelto_fuzz::StartEntityServices(g_xClock, &g_xPlatform);
    StartServer();
    Kelto_Resource_System::CreateResourceBank(FUZZ_BANK, "FuzzContainerMessages", 1);
    AddPart(KeltoContainerClass_Health, HEALTH);
    AddPart(KeltoContainerClass_Mesh, MESH);
    auto* pxRoot = static_cast<Kelto_Container_Collection*>(AddPart(KeltoContainerClass_Collection, ROOT));
    pxRoot->GetChildren().Reserve(2);
    pxRoot->GetChildren().PushBack(HEALTH);
    pxRoot->GetChildren().PushBack(MESH);
    // The dynamic meshes' skin: its collision box gives their bodies a shape.
    Kelto_Hierarchy* pxSkin = nullptr;
    if (Kelto_Animation_System::GetOrCreateSkin(DYNAMIC_SKIN, pxSkin) && pxSkin)
    {
        pxSkin->Initialise(0, 1);
        pxSkin->SetCollisionBox(Kelto_Bounding_Box(-0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f));
    }
    for (u32 uMesh : {DYNAMIC_MESH_A, DYNAMIC_MESH_B})
    {
        auto* pxMesh = static_cast<Kelto_Container_Mesh*>(AddPart(KeltoContainerClass_Mesh, uMesh));
        pxMesh->m_uSkinHash = Kelto_GetHashID(DYNAMIC_SKIN);
        pxMesh->m_uMeshFlags = 0x40u | 0x100u;
    }
    auto* pxDynamic = static_cast<Kelto_Container_Collection*>(AddPart(KeltoContainerClass_Collection, DYNAMIC_ROOT));
    pxDynamic->GetChildren().Reserve(2);
    pxDynamic->GetChildren().PushBack(DYNAMIC_MESH_A);
    pxDynamic->GetChildren().PushBack(DYNAMIC_MESH_B);
    kelto_fuzz::StartTarget(&WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    if (uSize < 1 || uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    const u32 uMessagesBefore = Kelto_Network::GetNumMessagesAllocated();
    const u8* pucRest = pucData + 1;
    const u32 uRest = (u32)(uSize - 1);
    Target xTarget;
    const Kelto_Container_Collection* pxRoot =
        static_cast<const Kelto_Container_Collection*>(Kelto_Container_System::FindContainer(ROOT));
    xTarget.m_pxMachine = pxRoot ? &pxRoot->GetStateMachine() : nullptr;
    const u32 uMode = pucData[0] % 11;
    if (uMode == 0)
    {
        Kelto_Msg_Container_ClientCreate xHead;
        std::memcpy(xHead.m_aucHead, pucRest, uRest < 52 ? uRest : 52);
        const u32 uStream = uRest > 52 ? uRest - 52 : 0;
        std::vector<u8> aucStream(pucRest + (uRest > 52 ? 52 : uRest), pucRest + uRest);
        Kelto_Chunk_Memory_Stream xStream(uStream, (const void*)aucStream.data());
        xHead.Apply(xStream, &xTarget, 1.0f);
        if (xStream.GetPosition() > uStream)
            __builtin_trap();
    }
    else if (uMode <= 3)
    {
        Kelto_Msg_Container_ClientUpdate x152;
        Kelto_Msg_Container_ClientUpdateExtended1 x196;
        Kelto_Msg_Container_ClientUpdateExtended x197;
        void* apBlocks[3] = {&x152, &x196, &x197};
        const u32 auSizes[3] = {sizeof(x152), sizeof(x196), sizeof(x197)};
        std::memcpy(apBlocks[uMode - 1], pucRest, uRest < auSizes[uMode - 1] ? uRest : auSizes[uMode - 1]);
        if (uMode == 1)
            x152.Apply(&xTarget, 1.0f);
        else if (uMode == 2)
            x196.Apply(&xTarget, 1.0f);
        else
            x197.Apply(&xTarget, 1.0f);
    }
    else if (uMode == 10)
    {
        Kelto_Entity_System::SetPendingCreationGuid(CLIENT_GUID);
        Kelto_ClientEntity_Container* pxClient = new Kelto_ClientEntity_Container();
        // The dynamic root, "on", and the head's physics-item count from the next byte.
        std::vector<u8> aucCreation(52, 0);
        const u8 aucRoot[4] = {0x40, 0xB2, 0xA7, 0x51};
        std::memcpy(aucCreation.data(), aucRoot, 4);
        aucCreation[4] = 1;
        aucCreation[5] = uRest > 0 ? pucRest[0] : 0;
        aucCreation.insert(aucCreation.end(), {0xDF, 0x0D, 0x00, 0x00});
        const u8* pucItems = uRest > 1 ? pucRest + 1 : pucRest;
        const u32 uItems = uRest > 1 ? uRest - 1 : 0;
        aucCreation.insert(aucCreation.end(), pucItems, pucItems + uItems);
        Deliver(pxClient, KELTO_MSG_CLIENTCREATE, aucCreation);
        const u16 usUpdate = (uRest > 0 && (pucRest[0] & 0x80)) ? KELTO_MSG_CONTAINER_CLIENTUPDATE_EXTENDED
                                                                : KELTO_MSG_CONTAINER_CLIENTUPDATE_EXTENDED1;
        Deliver(pxClient, usUpdate, std::vector<u8>(pucItems, pucItems + uItems));
        if (pxClient->GetInputState().GetCount() > uKELTO_MAX_NUM_CONTAINER_INPUTS)
            __builtin_trap();
        Kelto_Entity_System::DestroyAllEntities();
        Kelto_Entity_System::ResetRecentlyDestroyed();
    }
    else if (uMode >= 8)
    {
        Kelto_Entity_System::SetPendingCreationGuid(CLIENT_GUID);
        Kelto_ClientEntity_Container* pxClient = new Kelto_ClientEntity_Container();
        if (uMode == 8)
            Deliver(pxClient, KELTO_MSG_CLIENTCREATE, std::vector<u8>(pucRest, pucRest + uRest));
        else if (uRest > 0)
        {
            const u16 ausIDs[10] = {KELTO_MSG_RESTORE_HEALTH,
                                    KELTO_MSG_CLIENTUPDATE,
                                    KELTO_MSGID_TELEPORT,
                                    KELTO_MSG_CONTAINER_CHANGE_HEALTH,
                                    KELTO_MSG_CONTAINER_CLIENTUPDATE_EXTENDED1,
                                    KELTO_MSG_CONTAINER_CLIENTUPDATE_EXTENDED,
                                    KELTO_MSG_CONTAINER_OVERRIDE_STATE,
                                    KELTO_MSG_CONTAINER_ENABLE_EXTERNAL_CONTROL,
                                    KELTO_MSG_CONTAINER_DISABLE_EXTERNAL_CONTROL,
                                    KELTO_MSG_CONTAINER_FORCE_INSTANCE_OFF};
            Deliver(pxClient, KELTO_MSG_CLIENTCREATE, FixedCreation());
            Deliver(pxClient, ausIDs[pucRest[0] % 10], std::vector<u8>(pucRest + 1, pucRest + uRest));
        }
        if (pxClient->GetInputState().GetCount() > uKELTO_MAX_NUM_CONTAINER_INPUTS)
            __builtin_trap();
        Kelto_Entity_System::DestroyAllEntities();
        Kelto_Entity_System::ResetRecentlyDestroyed();
    }
    else
    {
        const u16 ausIDs[4] = {KELTO_MSG_CONTAINER_CHANGE_STATE, KELTO_MSG_CONTAINER_CHANGE_STATE_EXTENDED,
                               KELTO_MSG_APPLY_LINEAR_FORCE, KELTO_MSG_CONTAINER_CHANGE_STATE_MULTIPLE_INPUTS};
        Kelto_ServerEntity_Container* pxEntity = new Kelto_ServerEntity_Container(GUID);
        pxEntity->SetContainerHash(ROOT);
        pxEntity->PostLoadInitialise();
        std::vector<u8> aucPayload(pucRest, pucRest + uRest);
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(ausIDs[uMode - 4], uRest, 0,
                                                                  aucPayload.empty() ? nullptr : aucPayload.data());
        if (pxMessage)
        {
            pxMessage->SetFromGuid(KELTO_GUID_SERVER);
            pxMessage->SetToGuid(GUID);
            pxEntity->HandleMessage(pxMessage);
            Kelto_Network::FreeMessage(pxMessage);
        }
        if (pxEntity->GetInputState().GetCount() > uKELTO_MAX_NUM_CONTAINER_INPUTS)
            __builtin_trap();
        Kelto_Entity_System::DestroyAllEntities();
        Kelto_Entity_System::ResetRecentlyDestroyed();
    }
    Kelto_Network::FlushMessageBuffers();
    if (Kelto_Network::GetNumMessagesAllocated() != uMessagesBefore)
        __builtin_trap();
    return 0;
}
