// Traps and trip mines fed arbitrary input. The first byte chooses:
// 0: the rest is a placement record (0x806B) from a player's actor, then a few frames of the trap's update;
// 1: the rest is a trap's save block, read into a trap, and a few frames of its update;
// 2: the rest is a trip mine's save block, read into a trip mine, its trigger box and a few frames;
// 3: the rest is a client trap's create data (153), then a destruct with the rest's first byte;
// 4: the rest is a client trip mine's create data (153), then its update and a destruct.
// Everything is destroyed after every input and every message must be back in the pool.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_network_support.h"
#include "fuzz/fuzz_support.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/physics/kelto_physics_system.h"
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

void GameHandler(Kelto_Message*) {}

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

Kelto_Message* Make(u16 usID, u16 usClassification, const uint8_t* pucData, size_t uSize)
{
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, static_cast<u32>(uSize), usClassification);
    if (pxMessage && uSize)
        std::memcpy(pxMessage->GetData(), pucData, uSize);
    return pxMessage;
}

void Frames(Kelto_Entity_Server* pxEntity, u32 uCount)
{
    for (u32 u = 0; u < uCount && pxEntity && !pxEntity->IsMarkedForDestruction(); ++u)
    {
        g_xClock.m_iNow += 100000000;
        Platform_Update();
        pxEntity->Update();
    }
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

void AddSeed(const char* szName, u8 ucMode, const std::vector<u8>& aucRest)
{
    std::vector<u8> auc = {ucMode};
    auc.insert(auc.end(), aucRest.begin(), aucRest.end());
    kelto_fuzz::WriteSeed(szName, auc);
}

void WriteSeeds()
{
    Talmor_TrapPlacement xPlacement;
    xPlacement.m_xPosition = Kelto_Vector_3(1, 0, 2);
    xPlacement.m_xWireEnd = Kelto_Vector_3(3, 0, 2);
    u8 aucRecord[Talmor_TrapPlacement::uTRIPMINE_SIZE];
    xPlacement.m_uBlueprintHash = uTRAP;
    xPlacement.Write(aucRecord);
    AddSeed("place_trap", 0, std::vector<u8>(aucRecord, aucRecord + Talmor_TrapPlacement::uTRAP_SIZE));
    xPlacement.m_uBlueprintHash = uMINE;
    xPlacement.Write(aucRecord);
    AddSeed("place_tripmine", 0, std::vector<u8>(aucRecord, aucRecord + sizeof(aucRecord)));
    Talmor_ServerEntity_Trap* pxTrap = Placed(uTRAP);
    Talmor_ServerEntity_Trap* pxMine = Placed(uMINE);
    if (pxTrap && pxMine)
    {
        AddSeed("trap_block", 1, kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { pxTrap->WriteToChunkStream(s); }));
        AddSeed("tripmine_block", 2, kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { pxMine->WriteToChunkStream(s); }));
        AddSeed("trap_create", 3, kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { pxTrap->WriteClientCreateData(s); }));
        AddSeed("tripmine_create", 4,
                kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { pxMine->WriteClientCreateData(s); }));
    }
    Kelto_Entity_System::DestroyAllEntities();
}

void ClientCreate(u16 usClassification, const uint8_t* pucData, size_t uSize)
{
    const u32 uGuid = 20011;
    Kelto_Message* pxCreate = Make(KELTO_MSG_CLIENTCREATE, usClassification, pucData, uSize);
    pxCreate->SetFromGuid(uGuid);
    Kelto_Entity_System::SetPendingCreationGuid(uGuid);
    Kelto_Entity_Client* px = usClassification == TALMOR_ENTITYCLASS_TRIPMINE ? Talmor_ClientEntity_TripMine::Create(pxCreate)
                                                                              : Talmor_ClientEntity_Trap::Create(pxCreate);
    Kelto_Entity_System::SetPendingCreationGuid(KELTO_GUID_UNREGISTERED);
    Kelto_Network::FreeMessage(pxCreate);
    if (!px)
        return;
    px->PostCreateInitialise();
    px->Update();
    Kelto_Message* pxDestruct = Make(KELTO_MSG_DESTRUCT, usClassification, pucData, uSize ? 1 : 0);
    pxDestruct->SetFromGuid(uGuid);
    px->HandleMessage(pxDestruct);
    Kelto_Network::FreeMessage(pxDestruct);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kelto_fuzz::StartEntityServices(g_xClock, &g_xPlatform);
    Kelto_Network_InitParams xParams;
    xParams.bExternalNetwork = false;
    xParams.bServer = true;
    xParams.pfnProjectServerMessageHandler = &GameHandler;
    xParams.pfnProjectClientMessageHandler = &GameHandler;
    xParams.uMaxNumberOfPlayers = 16;
    xParams.uMaxNumberOfMachines = 4;
    Kelto_Network::Initialise(xParams);
    Kelto_Physics_System::Initialise();
    Kelto_Blueprint_System::Reset();
    AddBlueprints();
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
    switch (pucData[0] % 5)
    {
    case 0:
    {
        Kelto_Message* pxCreate = Make(TALMOR_MSGID_INVENTORY_CREATE_TRAP, 0, pucRest, uRest);
        pxCreate->SetFromGuid(uOWNER);
        Talmor_ServerEntity_Trap* px = Talmor_ServerEntity_Trap::CreateFromMessage(pxCreate);
        Kelto_Network::FreeMessage(pxCreate);
        if (px)
        {
            px->GetTriggerBox();
            Frames(px, 4);
        }
        break;
    }
    case 1:
    case 2:
    {
        const bool bMine = pucData[0] % 5 == 2;
        Talmor_ServerEntity_Trap* px =
            static_cast<Talmor_ServerEntity_Trap*>(bMine ? Talmor_ServerEntity_TripMine::Create(20012)
                                                         : Talmor_ServerEntity_Trap::Create(20012));
        kelto_fuzz::ReadInChunk(pucRest, uRest, [&](Kelto_Chunk_Stream& s) { px->ReadFromChunkStream(s); });
        px->GetTriggerBox();
        Frames(px, 3);
        break;
    }
    case 3:
        ClientCreate(TALMOR_ENTITYCLASS_TRAP, pucRest, uRest);
        break;
    default:
        ClientCreate(TALMOR_ENTITYCLASS_TRIPMINE, pucRest, uRest);
        break;
    }
    Kelto_Entity_System::DestroyAllEntities();
    if (Kelto_Network::GetNumMessagesAllocated() != uMessagesBefore)
        __builtin_trap();
    return 0;
}
