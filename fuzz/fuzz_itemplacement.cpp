// A player's server actor fed the messages its thrown and placed items send: held projectile
// creations (0x803F), launches (0x8040) and trap placements (0x806B), from the actor's own
// machine or from the other player's. The first byte's bits 0-1 choose the sending machine for
// the whole input; then records follow: a byte choosing the message (low two bits) and whether a
// launch takes the GUID of the last projectile made (bit 2), a length byte, and the data.
// A trap entity may be made only from a finite placement sent for the actor by the actor itself
// (from its player's machine or this one), owned by the actor. Everything is destroyed after every input and every message must
// be back in the pool.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "fuzz/fuzz_network_support.h"
#include "fuzz/fuzz_support.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/kelto_endian.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serveractor_world.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/projectile/talmor_genericprojectiledata.h"
#include "project/talmor/game/independent/entity/physicalobject/projectile/talmor_serverentity_projectile.h"
#include "project/talmor/game/independent/inventory/items/talmor_inventoryitem_trap.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "tests/kelto/independent/entity/physicalobject/kelto_physicalobject_attachment_doubles.h"

using namespace kelto_attachment_test;

namespace
{
kelto_fuzz::Clock g_xClock;
kelto_fuzz::SilentPlatform g_xPlatform;
const u32 uACTOR = 10000099;
const u32 uPLAYER_INFO = 1001;
const u32 uOTHER_PLAYER_INFO = 1002;
const u32 uGRENADE = 0x6E6E0001;
const u32 uSNARE = 0x6E6E2001;
const u32 uTRIPMINE = 0x6E6E2003;
const u16 aus[] = {TALMOR_MSGID_CREATE_GENERICPROJECTILE, TALMOR_MSGID_LAUNCH_PROJECTILE,
                   TALMOR_MSGID_INVENTORY_CREATE_TRAP, TALMOR_MSGID_INVENTORY_CREATE_TRAP};

void GameHandler(Kelto_Message*) {}

class PlayingWorld : public Talmor_ServerActor_World
{
public:
    bool IsGamePlaying() override { return true; }
};
PlayingWorld g_xWorld;

// Checks every trap the server would make; makes none.
class CheckingFactory : public Talmor_TrapEntityFactory
{
public:
    Kelto_Entity_Server* CreateTrapEntity(u16 usClass, u32, u32 uOwner, const u8* pucPayload, u32 uSize) override
    {
        if (!m_bOwnMachine || uOwner != uACTOR || uSize < 32 || (usClass != 0x800D && usClass != 0x8015))
            std::abort();
        for (u32 u = 0; u < 7; ++u)
            if (!std::isfinite(Kelto_Endian_LoadLEF32(pucPayload + 4 * u)))
                std::abort();
        return nullptr;
    }
    bool m_bOwnMachine = false;
};
CheckingFactory g_xFactory;

void AddBlueprints()
{
    AddBlueprint(Talmor_GenericProjectileData::uBLUEPRINT_TYPE, uGRENADE,
                 {Param::HashKey(0x0035E57D, 0xABC), Param::FloatKey(0x06940745, 0.3f), Param::HashKey(0x29494A90, 0xB0B)});
    AddBlueprint(Talmor_GenericProjectileData::uBLUEPRINT_TYPE, uSNARE, {Param{0x51DDE356, 'i', 0, 8, 0.0f}});
    AddBlueprint(Talmor_GenericProjectileData::uBLUEPRINT_TYPE, uTRIPMINE,
                 {Param{0x51DDE356, 'i', 0, 9, 0.0f}, Param{0x8060C0E6, 'i', 0, 1, 0.0f}});
}

std::vector<u8> Words(std::vector<u32> au)
{
    std::vector<u8> auc;
    for (u32 u : au)
        for (u32 i = 0; i < 4; ++i)
            auc.push_back(static_cast<u8>(u >> (8 * i)));
    return auc;
}

void WriteSeeds()
{
    const u32 uOne = 0x3F800000;
    auto Record = [](std::vector<u8>& auc, u8 ucChoice, const std::vector<u8>& aucData) {
        auc.push_back(ucChoice);
        auc.push_back(static_cast<u8>(aucData.size()));
        auc.insert(auc.end(), aucData.begin(), aucData.end());
    };
    const std::vector<u8> aucCreate = Words({0, 0, 0, 0, 0, 0, 0, 0, 0, uOne, uOne, uGRENADE, 0, 999, 0});
    const std::vector<u8> aucLaunch = Words({0x800B, 999, 0, 0x40000000, 0, 0, 0, 0, uOne, 0, 0x40000000, 0x41000000, uOne, 0});
    const std::vector<u8> aucTrap = Words({uOne, 0, 0x40000000, 0, 0, 0, uOne, uSNARE});
    std::vector<u8> aucMine = Words({uOne, 0, 0x40000000, 0, 0, 0, uOne, uTRIPMINE, 0x40400000, 0, 0x40000000, 0, 0, 0, uOne});
    std::vector<u8> auc = {1};
    Record(auc, 0, aucCreate);
    Record(auc, 1 | 4, aucLaunch);
    Record(auc, 2, aucTrap);
    Record(auc, 3, aucMine);
    kelto_fuzz::WriteSeed("own_machine", auc);
    auc[0] = 2;
    kelto_fuzz::WriteSeed("other_machine", auc);
    std::vector<u8> aucNaN = {1};
    std::vector<u8> aucBad = aucTrap;
    aucBad[3] = 0x7F, aucBad[2] = 0xC0;
    Record(aucNaN, 2, aucBad);
    kelto_fuzz::WriteSeed("nan_trap", aucNaN);
}

// A server with two client machines: machine 1 plays the actor's player, machine 2 the other.
void StartServer()
{
    Kelto_Network_InitParams xParams;
    xParams.bExternalNetwork = true;
    xParams.bServer = true;
    xParams.pfnProjectServerMessageHandler = &GameHandler;
    xParams.pfnProjectClientMessageHandler = &GameHandler;
    xParams.uMaxNumberOfPlayers = 16;
    xParams.uMaxNumberOfMachines = 4;
    Kelto_Network::Initialise(xParams);
    Kelto_Network::AddMachine(1);
    Kelto_Network::AddMachine(1);
    Kelto_Network::AddPlayerToMachine(uPLAYER_INFO, 1);
    Kelto_Network::AddPlayerToMachine(uOTHER_PLAYER_INFO, 2);
}

// The blueprints go before the memory manager looks for leaks at exit.
void Shutdown()
{
    Talmor_GenericProjectileData::ClearAll();
    Kelto_Blueprint_System::Shutdown();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kelto_fuzz::StartEntityServices(g_xClock, &g_xPlatform);
    Kelto_Physics_System::Initialise();
    Talmor_ServerActor_World::Set(&g_xWorld);
    Talmor_InventoryItem_Trap::SetEntityFactory(&g_xFactory);
    Kelto_Blueprint_System::Reset();
    AddBlueprints();
    std::atexit(&Shutdown);
    if (kelto_fuzz::WantSeeds())
        WriteSeeds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    if (uSize < 1 || uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    StartServer();
    Talmor_ServerEntity_Actor::Create(uACTOR);
    Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(uACTOR);
    if (!pxActor)
        std::abort();
    pxActor->SetActive(true);
    pxActor->BecomePlayer(uPLAYER_INFO);
    // As for an actor loaded from level data: GUIDs the game makes later never take its own.
    Kelto_Entity_System::NoteLoadedGuid(uACTOR);

    const s32 iMachine = pucData[0] & 3;
    // Machines 0 and 3 are this one, whose own messages are trusted; 2 is the other player's.
    const bool bMayLay = iMachine != 2;
    g_xFactory.m_bOwnMachine = bMayLay;
    u32 uLastProjectile = 999;
    for (size_t uAt = 1; uAt + 2 <= uSize;)
    {
        const u8 ucChoice = pucData[uAt];
        const size_t uLength = std::min<size_t>(pucData[uAt + 1], uSize - uAt - 2);
        std::vector<u8> aucData(pucData + uAt + 2, pucData + uAt + 2 + uLength);
        uAt += 2 + uLength;
        const u16 usID = aus[ucChoice & 3];
        if (usID == TALMOR_MSGID_LAUNCH_PROJECTILE && (ucChoice & 4) && aucData.size() >= 8)
            Kelto_Endian_StoreLE32(aucData.data() + 4, uLastProjectile);
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, static_cast<u32>(aucData.size()), 0,
                                                                  aucData.empty() ? nullptr : aucData.data());
        if (!pxMessage)
            continue;
        pxMessage->SetToGuid(uACTOR);
        // The actor's items send from the actor; the first byte's bit 2 spoofs another sender.
        pxMessage->SetFromGuid((pucData[0] & 4) ? uPLAYER_INFO : uACTOR);
        if (iMachine == 1 || iMachine == 2)
            pxMessage->SetReceivedFrom(iMachine);
        if ((pucData[0] & 4) && usID == TALMOR_MSGID_INVENTORY_CREATE_TRAP)
            g_xFactory.m_bOwnMachine = false;
        pxActor->HandleMessage(pxMessage);
        Kelto_Network::FreeMessage(pxMessage);
        g_xFactory.m_bOwnMachine = bMayLay;
        for (Kelto_HashedList_It<Talmor_ServerProjectile_GenericProjectile> xIt(&Talmor_ServerProjectile_GenericProjectile::GetList(), true);
             !xIt.IsFinished(); xIt.Next())
            uLastProjectile = xIt.GetCurrent()->GetGuid();
    }

    Kelto_Entity_System::DestroyAllEntities();
    Kelto_Entity_System::ResetRecentlyDestroyed();
    Kelto_Physics_Object::DestroyAll();
    Talmor_GenericProjectileData::ClearAll();
    Kelto_Network::FlushMessageBuffers();
    if (Kelto_Network::GetNumMessagesAllocated() != 0)
        std::abort();
    Kelto_Network::Shutdown();
    return 0;
}
