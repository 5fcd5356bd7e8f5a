// Turrets and the squads' turret messages fed arbitrary input. The first byte chooses:
// 0: the rest is a turret's level record, read into a turret, then its post-load and a few frames;
// 1: the rest is a client turret's create data (153), then its set-up, an update and a destruct;
// 2: the rest is the payload of a use-turret message (0x8010) to an infantry squad with a gunner,
//    then a few frames of the squad's jobs;
// 3: the same with a leave-turret message (0x8011) after the squad was sent to its turret;
// 4: the rest is the payload of a force-occupier-off message (0x8012) to an occupied turret.
// Everything is destroyed after every input and every message must be back in the pool.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_entity_support.h"
#include "fuzz/fuzz_network_support.h"
#include "fuzz/fuzz_support.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/turret/talmor_cliententity_turret.h"
#include "project/talmor/game/independent/entity/physicalobject/turret/talmor_serverentity_turret.h"
#include "project/talmor/game/independent/entity/squad/talmor_serverentity_squad_infantry.h"
#include "project/talmor/game/independent/inventory/items/weapons/talmor_inventoryweapon_rangedweapon.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "tests/kelto/independent/entity/physicalobject/kelto_physicalobject_attachment_doubles.h"

using namespace kelto_attachment_test;

namespace
{
// Shared by all inputs and moved on by kelto_fuzz::Frames. Nothing in this file resets it.
kelto_fuzz::Clock g_xClock;
kelto_fuzz::SilentPlatform g_xPlatform;
const u32 uTURRET = 20021, uSQUAD = 20022, uGUNNER = 20023, uACTOR = 20024;
// Hashes by which the blueprints below refer to one another: the gun names the rifle and the rifle
// names its ammunition.
const u32 uGUN = 0xF0000021u, uRIFLE = 0xF0000022u, uAMMO = 0xF0000023u;

void AddBlueprints()
{
    // The turret finds its weapon through this link. Without the rifle's hash here the two
    // blueprints after it would not be reached from the gun.
    AddBlueprint(Talmor_ServerEntity_Turret::uBLUEPRINT_TYPE, uGUN,
                 {Param::HashKey(Talmor_ServerEntity_Turret::uWEAPON, uRIFLE),
                  Param::FloatKey(Talmor_ServerEntity_Turret::uYAW_RANGE, 120.0f)});
    AddBlueprint(Talmor_InventoryWeapon_RangedWeapon::uWEAPON_BLUEPRINT_TYPE, uRIFLE,
                 {Param::HashKey(0xA2AC3708, uAMMO), Param{0x51DDE356, 'i', 0, 1, 0.0f}, Param{0x1DFDA195, 'i', 0, 30, 0.0f}});
    AddBlueprint(0x2D6282F8, uAMMO, {Param::FloatKey(0x28B065EF, 100.0f)});
}

// Registered with atexit, so it runs once at normal exit and not after the trap below. The
// blueprint system goes last, after the squad pools and the weapon effects.
void Shutdown()
{
    Talmor_ServerEntity_Squad_Infantry::ShutdownMempools();
    Talmor_InventoryWeapon_RangedWeapon::FreeEffects();
    Kelto_Blueprint_System::Shutdown();
}

Talmor_ServerEntity_Turret* PlacedTurret()
{
    // A dynamic_cast of null gives null, so the one check below covers both a failed creation and
    // an object of another type.
    Talmor_ServerEntity_Turret* pxTurret =
        dynamic_cast<Talmor_ServerEntity_Turret*>(Talmor_ServerEntity_Turret::Create(uTURRET));
    if (!pxTurret)
        return nullptr;
    // The hash has to be set before the blueprint is applied, and the post-load step comes after
    // both. Case 0 below sets no hash and works with what the record leaves in the turret.
    pxTurret->SetBlueprintHash(uGUN);
    pxTurret->ApplyOwnBlueprint();
    pxTurret->PostLoadInitialise();
    return pxTurret;
}

// A squad whose one AI member stands by the turret, and an enemy ahead of the turret as its target.
Talmor_ServerEntity_Squad_Infantry* SquadByTheTurret()
{
    // The result is not needed: the squad learns of the turret through the GUID in a message.
    PlacedTurret();
    Talmor_ServerEntity_Actor::Create(uGUNNER);
    Talmor_ServerEntity_Actor* pxGunner = Talmor_ServerEntity_Actor::FindByGUID(uGUNNER);
    Talmor_ServerEntity_Squad_Infantry* pxSquad =
        static_cast<Talmor_ServerEntity_Squad_Infantry*>(Talmor_ServerEntity_Squad_Infantry::Create(uSQUAD));
    // If only the gunner could not be made, the squad is returned without members or a target. The
    // callers test just for a null squad.
    if (!pxGunner || !pxSquad)
        return pxSquad;
    pxGunner->SetActiveValue(KELTO_ENTITY_STATE_ACTIVE);
    pxGunner->SetPosition(Kelto_Vector_3(1, 0, 0));
    // The squad takes over the gunner's allegiance before he joins, so that the two agree.
    pxSquad->SetAllegiance(pxGunner->GetAllegiance());
    pxSquad->AddMember(uGUNNER);
    // When no target record is available the squad simply goes without one. Otherwise the record
    // is filled in before it is added to the list.
    if (Talmor_SquadTarget* pxTarget = pxSquad->AllocateTargetData())
    {
        pxTarget->m_uEntityGuid = uACTOR;
        pxTarget->m_xLastKnownTargetPoint = Kelto_Vector_3(0, 0, 10);
        pxSquad->GetTargets().PushBack(pxTarget);
    }
    return pxSquad;
}

void WriteSeeds()
{
    // One turret supplies both written seeds, its level record for mode 0 and its create data for
    // mode 1. The mode passed to WriteModeSeed must match the switch in LLVMFuzzerTestOneInput.
    Talmor_ServerEntity_Turret* pxTurret = PlacedTurret();
    if (!pxTurret)
        return;
    kelto_fuzz::WriteModeSeed("turret_record", 0,
                              kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { pxTurret->WriteToChunkStream(s); }));
    kelto_fuzz::WriteModeSeed("turret_create", 1,
                              kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { pxTurret->WriteClientCreateData(s); }));
    // The GUID as four bytes, lowest first: 20021 is 0x4E35, giving 0x35, 0x4E, 0, 0. The two
    // fixed zeros hold only while the GUID is below 65536.
    const std::vector<u8> aucGuid = {uTURRET & 0xFF, (uTURRET >> 8) & 0xFF, 0, 0};
    kelto_fuzz::WriteModeSeed("use_turret", 2, aucGuid);
    // Two bytes where the full GUID takes four, to start the search at a payload that ends early.
    kelto_fuzz::WriteModeSeed("use_turret_short", 2, {0x25, 0x4E});
    kelto_fuzz::WriteModeSeed("leave_turret", 3, aucGuid);
    kelto_fuzz::WriteModeSeed("force_off", 4, {});
    // Frees the turret's GUID again, as the inputs create their own turret under the same number.
    Kelto_Entity_System::DestroyAllEntities();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kelto_fuzz::StartBlueprintServer(g_xClock, g_xPlatform, &AddBlueprints);
    // The pools must exist before SquadByTheTurret creates its first squad. They are kept for the
    // whole process and not rebuilt for each input.
    Talmor_ServerEntity_Squad_Infantry::InitialiseMempools();
    std::atexit(&Shutdown);
    if (kelto_fuzz::WantSeeds())
        WriteSeeds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    if (uSize < 1 || uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    // The count is compared with this value rather than with zero, so messages already allocated
    // during start-up do not matter.
    const u32 uMessagesBefore = Kelto_Network::GetNumMessagesAllocated();
    const uint8_t* pucRest = pucData + 1;
    const size_t uRest = uSize - 1;
    switch (pucData[0] % 5)
    {
    case 0:
    {
        Talmor_ServerEntity_Turret* pxTurret =
            dynamic_cast<Talmor_ServerEntity_Turret*>(Talmor_ServerEntity_Turret::Create(uTURRET));
        if (!pxTurret)
            break;
        // The record is read before the blueprint is applied, the order in which a loaded turret's
        // state would depend on its record.
        kelto_fuzz::ReadInChunk(pucRest, uRest, [&](Kelto_Chunk_Stream& s) { pxTurret->ReadFromChunkStream(s); });
        pxTurret->ApplyOwnBlueprint();
        pxTurret->PostLoadInitialise();
        // The result is ignored; the call is made for the calculation itself, here with a
        // direction whose length is 5 instead of 1.
        pxTurret->IsDirectionWithinAimLimits(Kelto_Vector_3(0, 0, 5));
        kelto_fuzz::Frames(g_xClock, pxTurret, 3);
        break;
    }
    case 1:
    {
        // A server turret with the same GUID stands ready before the client one is created.
        PlacedTurret();
        Kelto_Entity_Client* px = kelto_fuzz::CreateClient(TALMOR_ENTITYCLASS_TURRET, uTURRET, pucRest, uRest,
                                                           &Talmor_ClientEntity_Turret::Create);
        Talmor_ClientEntity_Turret* pxTurret = dynamic_cast<Talmor_ClientEntity_Turret*>(px);
        if (!pxTurret)
            break;
        pxTurret->PostCreateInitialise();
        pxTurret->Update();
        pxTurret->IsDirectionWithinAimLimits(Kelto_Vector_3(0, 0, 1));
        // No gunner is created in this case, so the turret is left with an occupier GUID that has
        // no actor behind it when the destruct arrives.
        pxTurret->SetOccupierGuid(uGUNNER);
        Kelto_Message* pxDestruct = kelto_fuzz::Make(KELTO_MSG_DESTRUCT, TALMOR_ENTITYCLASS_TURRET, pucRest, 0);
        pxDestruct->SetFromGuid(uTURRET);
        pxTurret->HandleMessage(pxDestruct);
        // HandleMessage is called directly, so the message must be freed here or the count at the
        // end would be one too high.
        Kelto_Network::FreeMessage(pxDestruct);
        break;
    }
    case 2:
    case 3:
    {
        Talmor_ServerEntity_Squad_Infantry* pxSquad = SquadByTheTurret();
        if (!pxSquad)
            break;
        // A leave message means little to a squad that was never sent, so mode 3 first delivers a
        // well-formed use message and runs two frames. The input then supplies the payload of the
        // second message only.
        if (pucData[0] % 5 == 3)
        {
            const u8 aucGuid[4] = {uTURRET & 0xFF, (uTURRET >> 8) & 0xFF, 0, 0};
            kelto_fuzz::Deliver(*pxSquad, TALMOR_MSGID_SQUAD_OR_AI_USE_TURRET, aucGuid, sizeof(aucGuid));
            kelto_fuzz::Frames(g_xClock, pxSquad, 2);
        }
        kelto_fuzz::Deliver(*pxSquad,
                            pucData[0] % 5 == 2 ? TALMOR_MSGID_SQUAD_OR_AI_USE_TURRET
                                                : TALMOR_MSGID_SQUAD_OR_AI_LEAVE_TURRET,
                            pucRest, uRest);
        kelto_fuzz::Frames(g_xClock, pxSquad, 3);
        break;
    }
    // Reached by remainder 4 only, since the other four have their own cases.
    default:
    {
        Talmor_ServerEntity_Turret* pxTurret = PlacedTurret();
        if (!pxTurret)
            break;
        Talmor_ServerEntity_Actor::Create(uGUNNER);
        pxTurret->SetOccupierGuid(uGUNNER);
        kelto_fuzz::Deliver(*pxTurret, TALMOR_MSGID_TURRET_FORCE_OCCUPIER_OFF, pucRest, uRest);
        kelto_fuzz::Frames(g_xClock, pxTurret, 2);
        break;
    }
    }
    // The entities go first, so that messages still queued, including those from their
    // destruction, are flushed before the count is taken.
    Kelto_Entity_System::DestroyAllEntities();
    Kelto_Network::FlushMessageBuffers();
    // A difference means that a message was kept or freed once too often. The trap stops the
    // process, so that the fuzzing engine reports the current input.
    if (Kelto_Network::GetNumMessagesAllocated() != uMessagesBefore)
        __builtin_trap();
    return 0;
}
