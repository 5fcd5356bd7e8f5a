// Reads arbitrary bytes as a server actor's stored and sent forms. The first byte picks the
// reader: 0 the actor's chunk block into a new server actor, 1 a loadout record (then the actor's
// loadout set-up from it), 2 an inventory save block and 3 an inventory client-create block into
// inventories that already hold a general group and a weapons group of ranged weapons, 4 the
// create data of a client actor (as its create message). Every message must be back in the pool.
// The actors' collision-proxy blueprints and the actor physics services are installed, so a
// stored actor comes back with its physics handler: its external-control requests hold only the
// three requesters' bits, a request standing keeps the body externally controlled, and
// withdrawing every request gives the body back the type it remembered.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz/fuzz_network_support.h"
#include "fuzz/fuzz_support.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "project/talmor/game/independent/actor/talmor_actor_physicsobjecthandler.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/inventory/groups/talmor_inventorygroup_weapons.h"
#include "project/talmor/game/independent/inventory/items/weapons/talmor_inventoryweapon_rangedweapon.h"
#include "project/talmor/game/independent/inventory/talmor_ammostore.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_group.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_owner.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_system.h"
#include "project/talmor/game/independent/network/talmor_server.h"
#include "project/talmor/game/independent/physics/talmor_collision_descriptor.h"
#include "tests/kelto/independent/entity/physicalobject/kelto_physicalobject_attachment_doubles.h"

namespace
{
kelto_fuzz::Clock g_xClock;
kelto_fuzz::SilentPlatform g_xPlatform;
// Does nothing with the message it is given. StartServer installs it for both the project's server
// and client messages, so neither kind reaches any game logic here.
void GameHandler(Kelto_Message*) {}

// MakeActor creates its server actor under this one GUID for the seeds and for each input that
// needs an actor, so the previous actor must be destroyed before the next is made. The
// client-create message also names it as its sender.
const u32 ACTOR = 20301;
const u32 OWNER = 20302;
// These keys tie the code together: AddBlueprints registers blueprints under them, and Fill and
// WriteSeeds refer to the same values. Changing one at a single place would leave a reference with
// no blueprint behind it.
const u32 AMMO = 0x0000D301;
const u32 WEAPON_A = 0x0000C301;
const u32 WEAPON_B = 0x0000C302;
const u32 LOADOUT = 0x0000A301;

// An inventory owner with no entity behind it. The flag given at construction decides which of the
// two entity getters returns non-null, and so which side the inventory sees itself on.
class Owner : public Talmor_Inventory_Owner
{
public:
    explicit Owner(bool bClientSide) : m_bClientSide(bClientSide) {}
    u32 GetInventoryOwnerGuid() const override { return OWNER; }
    Kelto_Entity_Client* GetInventoryClientEntity() override
    {
        // The address is only a non-null marker with no object behind it. Code reached through
        // this owner may test the pointer but must not dereference it; the server getter follows
        // the same rule.
        return m_bClientSide ? reinterpret_cast<Kelto_Entity_Client*>(0x10) : nullptr;
    }
    Kelto_Entity_Server* GetInventoryServerEntity() override
    {
        return m_bClientSide ? nullptr : reinterpret_cast<Kelto_Entity_Server*>(0x20);
    }
    bool IsInventoryOwnerActor() const override { return true; }
    bool IsInventoryOwnerAIControlled() const override { return true; }
    bool m_bClientSide;
};

void AddBlueprints()
{
    using kelto_attachment_test::AddBlueprint;
    using kelto_attachment_test::Param;
    // Both weapons name the same AMMO blueprint but differ in clip value, 5 against 30. The 20
    // that Fill adds to the ammo store lies between the two.
    const u32 uItemType = 0x51DDE356, uClip = 0x1DFDA195, uAmmo = 0xA2AC3708, uAmmoMax = 0x28B065EF;
    AddBlueprint(Talmor_Inventory_Item::uITEM_BLUEPRINT_TYPE, AMMO, {Param::FloatKey(uAmmoMax, 90.0f)});
    AddBlueprint(Talmor_InventoryWeapon_RangedWeapon::uWEAPON_BLUEPRINT_TYPE, WEAPON_A,
                 {Param{uItemType, 'i', 0, 1, 0.0f}, Param{uClip, 'i', 0, 5, 0.0f}, Param::HashKey(uAmmo, AMMO)});
    AddBlueprint(Talmor_InventoryWeapon_RangedWeapon::uWEAPON_BLUEPRINT_TYPE, WEAPON_B,
                 {Param{uItemType, 'i', 0, 7, 0.0f}, Param{uClip, 'i', 0, 30, 0.0f}, Param::HashKey(uAmmo, AMMO)});
    AddBlueprint(Talmor_ServerEntity_Actor::uBLUEPRINT_TYPE_LOADOUT, LOADOUT,
                 {Param::HashKey(0x73A104C6, WEAPON_A), Param{0x7398D996, 'i', 0, 40, 0.0f}, Param::HashKey(0x8C12610E, WEAPON_B)});
    typedef Talmor_ServerEntity_Actor A;
    // Each descriptor gets the same box, 0.6 by 1.8 by 0.6 with Y running from -1.8 to 0, so
    // whichever of them an actor asks for, the blueprint exists.
    for (u32 uProxy : {A::uCOLLISION_DESCRIPTOR_PLAYER, A::uCOLLISION_DESCRIPTOR_AI, A::uCOLLISION_DESCRIPTOR_PLAYER_CROUCHING,
                       A::uCOLLISION_DESCRIPTOR_AI_CROUCHING, A::uCOLLISION_DESCRIPTOR_LYING})
        AddBlueprint(Talmor_CollisionDescriptor::uBLUEPRINT_TYPE, uProxy,
                     {Param::Float("CollisionBoxXMin", -0.3f), Param::Float("CollisionBoxXMax", 0.3f),
                      Param::Float("CollisionBoxYMin", -1.8f), Param::Float("CollisionBoxYMax", 0.0f),
                      Param::Float("CollisionBoxZMin", -0.3f), Param::Float("CollisionBoxZMax", 0.3f)});
}

// What a stored actor's body must be after it is read back.
void CheckBody(Talmor_ServerEntity_Actor& rxActor)
{
    typedef Talmor_Actor_PhysicsObjectHandler H;
    H* pxHandler = rxActor.GetPhysicsObjectHandler();
    Kelto_Physics_Object* pxBody = pxHandler ? pxHandler->GetPhysicsObject() : nullptr;
    // An actor without a handler or a body is accepted: there is no physics state to compare.
    if (!pxBody)
        return;
    const u8 ucRequests = pxHandler->GetExternalControlRequests();
    if (ucRequests & ~H::ucREQUEST_MASK)
        __builtin_trap();
    // The check runs one way only. Requests demand an externally controlled body, but a body with
    // no requests is not judged until the withdrawals below.
    if (ucRequests && pxBody->GetType() != KELTO_PHYSICS_OBJECT_EXTERNALCONTROL)
        __builtin_trap();
    // Withdraws for each requester, whether or not its bit was set. This changes the actor, so the
    // checks on the state as it was read must come before it.
    for (u32 uRequester = 0; uRequester < H::NUM_ECREQ; ++uRequester)
        pxHandler->DisableExternalControlPhysics(uRequester, false);
    if (pxHandler->GetExternalControlRequests() != 0 || pxBody->GetType() != pxHandler->GetDefaultPhysicsObjectType())
        __builtin_trap();
}

// Gives an inventory the same groups, weapons and ammo in the seeds and in modes 2 and 3, so the
// inventory seeds are read back into a matching layout. The weapons are created before one is
// selected, since the selection needs them present.
void Fill(Talmor_Inventory_System& rxSystem)
{
    new Talmor_Inventory_Group(&rxSystem, Talmor_Inventory_System::uGROUP_ITEM, Talmor_Inventory_Group::KIND_GENERAL);
    Talmor_InventoryGroup_Weapons* pxWeapons = new Talmor_InventoryGroup_Weapons(&rxSystem, Talmor_Inventory_System::uGROUP_WEAPON);
    for (u32 uWeapon : {WEAPON_A, WEAPON_B})
        Talmor_InventoryWeapon_RangedWeapon::Create(pxWeapons, uWeapon);
    rxSystem.GetAmmoStore()->AddAmmo(20, AMMO);
    pxWeapons->ChooseDefaultWeapon();
    pxWeapons->SetCurrentItem(WEAPON_A, true, false, false);
}

// Brings up the network without an external connection. It must run before messages are allocated
// or counted, and it runs once for the whole process.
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

// Creates the actor, then looks it up by GUID. Callers use the result without a null test, so they
// rely on no earlier actor still holding ACTOR.
Talmor_ServerEntity_Actor* MakeActor()
{
    Talmor_ServerEntity_Actor::Create(ACTOR);
    return Talmor_ServerEntity_Actor::FindByGUID(ACTOR);
}

// The vector is taken by value, so the insertion changes only this copy. WithMode(2, {a, b}) gives
// {2, a, b}, which the target reads as mode 2 with a and b as the payload.
std::vector<u8> WithMode(u8 ucMode, std::vector<u8> auc)
{
    auc.insert(auc.begin(), ucMode);
    return auc;
}

// Builds one populated actor and runs the writers that match the five readers. Each mode number
// passed to WithMode must stay equal to its case in LLVMFuzzerTestOneInput, or the seed would go
// to the wrong reader.
void WriteSeeds()
{
    Talmor_ServerEntity_Actor* pxActor = MakeActor();
    Talmor_Loadout xLoadout;
    xLoadout.SetBlueprintHash(LOADOUT);
    xLoadout.uConfirmed = 1;
    xLoadout.auSelections[Talmor_Loadout::WORD_RIFLE] = WEAPON_A;
    xLoadout.SetItemCount(2);
    xLoadout.AppendItem(0x1234, 3);
    xLoadout.AppendItem(0x5678, -1);
    pxActor->SetLoadout(xLoadout);
    Fill(*pxActor->GetInventory());
    kelto_fuzz::WriteSeed("actor_block_v26", WithMode(0, kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { pxActor->WriteToChunkStream(s); })));
    kelto_fuzz::WriteSeed("loadout_v4", WithMode(1, kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { xLoadout.WriteToChunkStream(s); })));
    kelto_fuzz::WriteSeed("inventory_save", WithMode(2, kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { pxActor->GetInventory()->WriteToChunkStream(s); })));
    kelto_fuzz::WriteSeed("inventory_clientcreate",
                          WithMode(3, kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { pxActor->GetInventory()->WriteToClientCreateStream(s); })));
    kelto_fuzz::WriteSeed("actor_createdata", WithMode(4, kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { pxActor->WriteClientCreateData(s); })));
    // The requests are made only after the plain block is written, so the first actor seed is
    // taken before them and this one after. Without a handler this seed is skipped.
    if (Talmor_Actor_PhysicsObjectHandler* pxHandler = pxActor->GetPhysicsObjectHandler())
    {
        pxHandler->EnableExternalControlPhysics(Talmor_Actor_PhysicsObjectHandler::ECREQ_ACTOR);
        pxHandler->EnableExternalControlPhysics(Talmor_Actor_PhysicsObjectHandler::ECREQ_UNUSED);
        kelto_fuzz::WriteSeed("actor_block_external",
                              WithMode(0, kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { pxActor->WriteToChunkStream(s); })));
    }
    // Frees the ACTOR GUID for the first input.
    Kelto_Entity_System::DestroyAllEntities();
}
} // namespace

// StartTarget comes last because it is given WriteSeeds, which needs the entity services, physics,
// blueprints and network already running.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kelto_fuzz::StartEntityServices(g_xClock, &g_xPlatform);
    Kelto_Physics_System::Initialise();
    AddBlueprints();
    Talmor_Actor_PhysicsObjectHandler::InstallActorPhysicsServices();
    StartServer();
    // The weapon effects are freed before the blueprint system shuts down. Exit handlers run in
    // reverse order of registration, so one registered later runs before this one.
    std::atexit([] {
        Talmor_InventoryWeapon_RangedWeapon::FreeEffects();
        Kelto_Blueprint_System::Shutdown();
    });
    kelto_fuzz::StartTarget(&WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    // An empty input has no mode byte, and its size minus one would wrap round to a huge length.
    if (uSize < 1 || uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    // Taken as a baseline instead of assuming zero, so messages already held before this input do
    // not count against it.
    const u32 uMessagesBefore = Kelto_Network::GetNumMessagesAllocated();
    const u8* pucRest = pucData + 1;
    const size_t uRest = uSize - 1;
    // The remainder gives every byte value a reader: 8 selects mode 3 and 255 selects mode 0.
    switch (pucData[0] % 5)
    {
    case 0:
    {
        Talmor_ServerEntity_Actor* pxActor = MakeActor();
        kelto_fuzz::ReadInChunk(pucRest, uRest, [&](Kelto_Chunk_Stream& s) { pxActor->ReadFromChunkStream(s); });
        CheckBody(*pxActor);
        break;
    }
    case 1:
    {
        Talmor_Loadout xLoadout;
        kelto_fuzz::ReadInChunk(pucRest, uRest, [&](Kelto_Chunk_Stream& s) { xLoadout.ReadFromChunkStream(s); });
        Talmor_ServerEntity_Actor* pxActor = MakeActor();
        pxActor->SetLoadout(xLoadout);
        pxActor->SetupLoadout();
        break;
    }
    case 2:
    case 3:
    {
        const bool bClientCreate = pucData[0] % 5 == 3;
        // Declared before the system that holds a pointer to it, so it is destroyed after that
        // system.
        Owner xOwner(bClientCreate);
        Talmor_Inventory_System xSystem(&xOwner);
        Fill(xSystem);
        kelto_fuzz::ReadInChunk(pucRest, uRest, [&](Kelto_Chunk_Stream& s) {
            bClientCreate ? xSystem.ReadFromClientCreateStream(s) : xSystem.ReadFromChunkStream(s);
        });
        // Updating makes the inventory act on the values it has just read, beyond merely parsing
        // them.
        for (int i = 0; i < 3; ++i)
            xSystem.Update();
        break;
    }
    default:
    {
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_CLIENTCREATE, (u32)uRest,
                                                                  Talmor_ClientEntity_Actor::CLASS_ID, pucRest);
        if (!pxMessage)
            break;
        pxMessage->SetFromGuid(ACTOR);
        pxMessage->SetToGuid(KELTO_GUID_MY_CLIENT_ENTITIES);
        Kelto_Entity_Client* pxClient = Talmor_ClientEntity_Actor::CreateFromCreateMessage(pxMessage);
        // Freed whether or not a client was created, and before that client is shut down, so the
        // shutdown must not need the message.
        Kelto_Network::FreeMessage(pxMessage);
        if (pxClient)
        {
            pxClient->PreDestructionShutdown();
            delete pxClient;
        }
        break;
    }
    }
    // Entities go before the count is compared, so the comparison covers their teardown too, and
    // the next input starts without them.
    Kelto_Entity_System::DestroyAllEntities();
    if (Kelto_Network::GetNumMessagesAllocated() != uMessagesBefore)
        __builtin_trap();
    return 0;
}
