// Traps and trip mines fed arbitrary input. The first byte chooses:
// 0: the rest is a placement record (0x806B) from a player's actor, then a few frames of the trap's update;
// 1: the rest is a trap's save block, read into a trap, and a few frames of its update;
// 2: the rest is a trip mine's save block, read into a trip mine, its trigger box and a few frames;
// 3: the rest is a client trap's create data (153), then a destruct with the rest's first byte;
// 4: the rest is a client trip mine's create data (153), then its update and a destruct;
// 5: the rest is a game container's save block around an engine record of one word, then a game mesh
//    part's record around the same;
// 6: the rest is a client container's game create block, then a damage record and an exit record
//    (0x8056, 0x8069) for it and its bullet-camera view.
// Everything is destroyed after every input and every message must be back in the pool.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_entity_support.h"
#include "fuzz/fuzz_network_support.h"
#include "fuzz/fuzz_support.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "project/talmor/game/independent/entity/container/talmor_cliententity_container.h"
#include "project/talmor/game/independent/entity/container/talmor_serverentity_container.h"
#include "project/talmor/game/independent/entity/damage/talmor_entitydamage.h"
#include "project/talmor/game/independent/entity/physicalobject/trap/talmor_cliententity_trap.h"
#include "project/talmor/game/independent/entity/physicalobject/trap/talmor_serverentity_trap.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "tests/kelto/independent/entity/physicalobject/kelto_physicalobject_attachment_doubles.h"

using namespace kelto_attachment_test;

namespace
{
kelto_fuzz::Clock g_xClock;
kelto_fuzz::SilentPlatform g_xPlatform;
const u32 uOWNER = 1001;
const u32 uTYPE = Talmor_ServerEntity_Trap::uBLUEPRINT_TYPE;
// A trap with a box and a short arming delay, and a trip mine.
const u32 uTRAP = 0xF0000011u, uMINE = 0xF0000012u;

// The damage road is not what is fuzzed here.
void QuietRadial(Talmor_EntityDamage_RequestRadial&) {}

void AddBlueprints()
{
    const std::vector<Param> axBox = {Param::BoolKey(Talmor_ServerEntity_Trap::uUSE_TRIGGER_BOX, true),
                                      Param::FloatKey(Talmor_ServerEntity_Trap::uTRIGGER_BOX_MIN_X, -0.5f),
                                      Param::FloatKey(Talmor_ServerEntity_Trap::uTRIGGER_BOX_MAX_X, 0.5f),
                                      Param::FloatKey(Talmor_ServerEntity_Trap::uARMING_DELAY, 0.1f),
                                      Param::FloatKey(Talmor_ServerEntity_Trap::uHEALTH, 10.0f),
                                      Param::HashKey(Talmor_ClientEntity_Trap::uSURFACE_EFFECT, 0x33)};
    AddBlueprint(uTYPE, uTRAP, axBox);
    std::vector<Param> axMine = axBox;
    axMine.push_back(Param::HashKey(Talmor_ServerEntity_Trap::uTRAP_TYPE, Talmor_ServerEntity_Trap::TYPE_TRIPMINE));
    AddBlueprint(uTYPE, uMINE, axMine);
}

void Shutdown()
{
    Talmor_ServerEntity_Trap::SetRadialApplier(nullptr);
    Kelto_Blueprint_System::Shutdown();
}

Talmor_ServerEntity_Trap* Placed(u32 uBlueprint)
{
    Talmor_TrapPlacement xPlacement;
    xPlacement.m_xPosition = Kelto_Vector_3(1, 0, 2);
    xPlacement.m_xWireEnd = Kelto_Vector_3(3, 0, 2);
    xPlacement.m_uBlueprintHash = uBlueprint;
    u8 aucRecord[Talmor_TrapPlacement::uTRIPMINE_SIZE];
    xPlacement.Write(aucRecord);
    return Talmor_ServerEntity_Trap::CreateFromMessage(aucRecord, sizeof(aucRecord), uOWNER);
}

void WriteSeeds()
{
    Talmor_TrapPlacement xPlacement;
    xPlacement.m_xPosition = Kelto_Vector_3(1, 0, 2);
    xPlacement.m_xWireEnd = Kelto_Vector_3(3, 0, 2);
    u8 aucRecord[Talmor_TrapPlacement::uTRIPMINE_SIZE];
    xPlacement.m_uBlueprintHash = uTRAP;
    xPlacement.Write(aucRecord);
    kelto_fuzz::WriteModeSeed("place_trap", 0,
                              std::vector<u8>(aucRecord, aucRecord + Talmor_TrapPlacement::uTRAP_SIZE));
    xPlacement.m_uBlueprintHash = uMINE;
    xPlacement.Write(aucRecord);
    kelto_fuzz::WriteModeSeed("place_tripmine", 0, std::vector<u8>(aucRecord, aucRecord + sizeof(aucRecord)));
    Talmor_ServerEntity_Trap* pxTrap = Placed(uTRAP);
    Talmor_ServerEntity_Trap* pxMine = Placed(uMINE);
    if (pxTrap && pxMine)
    {
        kelto_fuzz::WriteModeSeed("trap_block", 1,
                                  kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { pxTrap->WriteToChunkStream(s); }));
        kelto_fuzz::WriteModeSeed("tripmine_block", 2,
                                  kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { pxMine->WriteToChunkStream(s); }));
        kelto_fuzz::WriteModeSeed("trap_create", 3,
                                  kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { pxTrap->WriteClientCreateData(s); }));
        kelto_fuzz::WriteModeSeed("tripmine_create", 4,
                                  kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { pxMine->WriteClientCreateData(s); }));
    }
    kelto_fuzz::WriteModeSeed("container_block", 5,
                              kelto_fuzz::Write([](Kelto_Chunk_Stream& s) { s << 1003u << 0u << 0x1Fu << 3; }));
    kelto_fuzz::WriteModeSeed("container_create", 6, {3, 0, 0, 0, 1, 0, 1});
    Kelto_Entity_System::DestroyAllEntities();
}

// The engine's containers under the game's: a record of one word, nothing shown.
class EngineContainer : public Talmor_ServerContainerEngine
{
public:
    bool Damage(f32, const Kelto_Vector_3&, s32, const Talmor_ContainerDamageImpulse&) override { return false; }
    void ApplyClientImpulse(const Kelto_Vector_3&, const Kelto_Vector_3&, s32) override {}
    void ReadRecord(Kelto_Chunk_Stream& xStream) override
    {
        u32 u = 0;
        xStream >> u;
    }
    void WriteRecord(Kelto_Chunk_Stream& xStream) override { xStream << 0u; }
    bool HandleMessage(Kelto_Message*) override { return false; }
};

class EngineClientContainer : public Talmor_ClientContainerEngine
{
public:
    u32 GetGuid() override { return 20013; }
    Kelto_Vector_3 GetPosition() override { return Kelto_Vector_3(1, 2, 3); }
    Kelto_Matrix_3x3 GetOrientation() override { return Kelto_Maths::IdentityMatrix3x3; }
    void ApplyMeshPhysicsFlag(bool) override {}
    void SetHidden(bool) override {}
    bool IsBottleFound(s32 iIndex) override { return iIndex == 3; }
    void PlayImpactEffect(u32, const Kelto_Vector_3&, const Kelto_Vector_3&, const Kelto_Vector_3&, u32, const void*,
                          s32) override
    {
    }
    bool HandleMessage(Kelto_Message*) override { return false; }
};

void ReadEngineMesh(Kelto_Chunk_Stream& xStream, void*)
{
    u32 u = 0;
    xStream >> u;
}

void Containers(bool bClient, const uint8_t* pucData, size_t uSize)
{
    if (!bClient)
    {
        EngineContainer xEngine;
        Talmor_ServerEntity_Container xContainer(20013, xEngine);
        kelto_fuzz::ReadInChunk(pucData, uSize, [&](Kelto_Chunk_Stream& s) { xContainer.ReadFromChunkStream(s); });
        u8 aucBlock[Talmor_ServerEntity_Container::uGAME_CREATE_DATA_SIZE];
        xContainer.WriteGameCreateData(aucBlock);
        Talmor_Container_Mesh xMesh;
        kelto_fuzz::ReadInChunk(pucData, uSize, [&](Kelto_Chunk_Stream& s) { xMesh.Read(s, &ReadEngineMesh, nullptr); });
        return;
    }
    EngineClientContainer xEngine;
    Talmor_ClientEntity_Container xContainer(xEngine);
    if (xContainer.ReadGameCreateData(pucData, static_cast<u32>(uSize)))
        xContainer.OnGameCreated();
    const u16 ausIDs[2] = {TALMOR_MSGID_ENTITYDAMAGE_APPLY_TO_ENTITY, TALMOR_MSGID_ENTITYDAMAGE_APPLY_EXIT_TO_ENTITY};
    for (u16 usID : ausIDs)
    {
        Kelto_Message* pxMessage = kelto_fuzz::Make(usID, 0, pucData, uSize);
        xContainer.HandleMessage(pxMessage);
        Kelto_Network::FreeMessage(pxMessage);
    }
    Kelto_Vector_3 xView;
    xContainer.GetBulletCameraDirection(xView, Kelto_Vector_3(0, 0, 0));
}

void ClientCreate(u16 usClassification, const uint8_t* pucData, size_t uSize)
{
    const u32 uGuid = 20011;
    Kelto_Entity_Client* (*pfnCreate)(Kelto_Message*) = usClassification == TALMOR_ENTITYCLASS_TRIPMINE
                                                            ? &Talmor_ClientEntity_TripMine::Create
                                                            : &Talmor_ClientEntity_Trap::Create;
    Kelto_Entity_Client* px = kelto_fuzz::CreateClient(usClassification, uGuid, pucData, uSize, pfnCreate);
    if (!px)
        return;
    px->PostCreateInitialise();
    px->Update();
    Kelto_Message* pxDestruct = kelto_fuzz::Make(KELTO_MSG_DESTRUCT, usClassification, pucData, uSize ? 1 : 0);
    pxDestruct->SetFromGuid(uGuid);
    px->HandleMessage(pxDestruct);
    Kelto_Network::FreeMessage(pxDestruct);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kelto_fuzz::StartBlueprintServer(g_xClock, g_xPlatform, &AddBlueprints);
    Talmor_ServerEntity_Trap::SetRadialApplier(&QuietRadial);
    std::atexit(&Shutdown);
    if (kelto_fuzz::WantSeeds())
        WriteSeeds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    if (uSize < 1 || uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    const u32 uMessagesBefore = Kelto_Network::GetNumMessagesAllocated();
    const uint8_t* pucRest = pucData + 1;
    const size_t uRest = uSize - 1;
    switch (pucData[0] % 7)
    {
    case 0:
    {
        Kelto_Message* pxCreate = kelto_fuzz::Make(TALMOR_MSGID_INVENTORY_CREATE_TRAP, 0, pucRest, uRest);
        pxCreate->SetFromGuid(uOWNER);
        Talmor_ServerEntity_Trap* px = Talmor_ServerEntity_Trap::CreateFromMessage(pxCreate);
        Kelto_Network::FreeMessage(pxCreate);
        if (px)
        {
            px->GetTriggerBox();
            kelto_fuzz::Frames(g_xClock, px, 4);
        }
        break;
    }
    case 1:
    case 2:
    {
        const bool bMine = pucData[0] % 7 == 2;
        Talmor_ServerEntity_Trap* px =
            dynamic_cast<Talmor_ServerEntity_Trap*>(bMine ? Talmor_ServerEntity_TripMine::Create(20012)
                                                          : Talmor_ServerEntity_Trap::Create(20012));
        if (!px)
            break;
        kelto_fuzz::ReadInChunk(pucRest, uRest, [&](Kelto_Chunk_Stream& s) { px->ReadFromChunkStream(s); });
        px->GetTriggerBox();
        kelto_fuzz::Frames(g_xClock, px, 3);
        break;
    }
    case 3:
        ClientCreate(TALMOR_ENTITYCLASS_TRAP, pucRest, uRest);
        break;
    case 4:
        ClientCreate(TALMOR_ENTITYCLASS_TRIPMINE, pucRest, uRest);
        break;
    default:
        Containers(pucData[0] % 7 == 6, pucRest, uRest);
        break;
    }
    Kelto_Entity_System::DestroyAllEntities();
    if (Kelto_Network::GetNumMessagesAllocated() != uMessagesBefore)
        __builtin_trap();
    return 0;
}
