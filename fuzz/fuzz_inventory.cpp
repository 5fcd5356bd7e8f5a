// Reads arbitrary bytes as remote input to inventories. The first byte picks the reader:
// an inventory message into a master (client-side) or a slave (server-side) inventory,
// the ammo store's save or client-create block, or an item's save or client-create
// record. For messages the next byte picks the ID (0x8043 to 0x8053, or 0x8066), the next
// the time stamp, and the rest is the message's data; the inventories then run a few
// updates. Each inventory holds a general group of items and a weapons group of ranged
// weapons; for messages, bit 2 of the first byte also starts a use of the master's current
// weapon first (bit 3: a reload, else a burst). Every message must be back in the pool afterwards.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_network_support.h"
#include "fuzz/fuzz_support.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/pc-cli/core/kelto_platform_core.h"
#include "project/talmor/game/independent/inventory/groups/talmor_inventorygroup_weapons.h"
#include "project/talmor/game/independent/inventory/items/weapons/talmor_inventoryweapon_rangedweapon.h"
#include "project/talmor/game/independent/inventory/talmor_ammostore.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_group.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_item.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_owner.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_system.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "tests/kelto/independent/entity/physicalobject/kelto_physicalobject_attachment_doubles.h"

namespace
{
// Handed to the entity services once at start-up and moved on by the frame loop of each input. It
// isn't set back between inputs, so time only grows over a run.
kelto_fuzz::Clock g_xClock;
kelto_fuzz::SilentPlatform g_xPlatform;
// Fills both project handler slots in StartServer and does nothing. The message under test doesn't
// pass through here: it goes straight to an inventory's HandleMessage.
void GameHandler(Kelto_Message*) {}

// Both inventories report this same guid, and the test message is sent both to and from it.
const u32 OWNER = 10000077;
const u32 ITEM_A = 0x0000A001;
const u32 ITEM_B = 0x0000B002;
// Ranged weapons: a scoped single-round loader and a burst rifle in one slot, and a sidearm.
const u32 WEAPON_A = 0x0000C001;
// Has a blueprint, but Fill puts it in neither inventory, so a collect message that names it
// brings in a weapon not yet held.
const u32 WEAPON_B = 0x0000C002;
const u32 WEAPON_C = 0x0000C003;
const u32 AMMO = 0x0000D001;

// Exactly one of the two entity getters returns non-null, and that is how an inventory can tell
// which side it is on. The pointers 0x10 and 0x20 are only marks with no object behind them, so
// code reached from here may compare them with null but must not dereference them.
class Owner : public Talmor_Inventory_Owner
{
public:
    explicit Owner(bool bClientSide) : m_bClientSide(bClientSide) {}
    u32 GetInventoryOwnerGuid() const override { return OWNER; }
    Kelto_Entity_Client* GetInventoryClientEntity() override
    {
        return m_bClientSide ? reinterpret_cast<Kelto_Entity_Client*>(0x10) : nullptr;
    }
    Kelto_Entity_Server* GetInventoryServerEntity() override
    {
        return m_bClientSide ? nullptr : reinterpret_cast<Kelto_Entity_Server*>(0x20);
    }
    bool IsInventoryOwnerActor() const override { return true; }
    bool IsInventoryOwnerAIControlled() const override { return true; }
    bool IsInventoryOwnerLocalPlayer() const override { return false; }
    bool m_bClientSide;
};

// Walks every transitional state it has, one frame each.
class Item : public Talmor_Inventory_Item
{
public:
    Item(Talmor_Inventory_Group* pxGroup, u32 uHash) : Talmor_Inventory_Item(CLASS_HEALTH, pxGroup, uHash)
    {
        // Counts through the enum, so it relies on the transitional states lying in one unbroken
        // run from ACTIVATING to DEACTIVATING, both included.
        for (u32 uState = ACTIVATING; uState <= DEACTIVATING; ++uState)
            AddValidState(uState);
    }
    void UpdateClientState() override { Step(); }
    void UpdateServerState() override { Step(); }
    // Shared by client and server updates, so both copies move through their states by the same
    // rules.
    void Step()
    {
        // A state entered at the present clock time has lasted zero, so it is left on a later
        // frame at the earliest. Without a moving clock the item would stay where it is.
        if (GetTimeInState() <= 0.0f)
            return;
        switch (GetCurrentState())
        {
        case ACTIVATING:
        case BEGIN_IDLING:
            ProgressIdling();
            break;
        // There are two ways out of this state, and the destination picks: on to use if USING was
        // asked for, otherwise on to deactivation.
        case END_IDLING:
            GetDestinationState() == USING ? ProgressUsage() : ProgressDeactivation();
            break;
        case BEGIN_USING:
            ProgressUsage();
            break;
        // The same choice after a use: put away if the destination is INACTIVE, otherwise back to
        // idling.
        case END_USING:
            GetDestinationState() == INACTIVE ? ProgressDeactivation() : ProgressIdling();
            break;
        case DEACTIVATING:
            ProgressDeactivation();
            break;
        default:
            break;
        }
    }
};

// In the 'i' parameters the fourth value is the integer and the trailing float is unused filler,
// so weapon A has a clip of 5 and weapon B one of 30. A and B share item type 1, which puts them
// in one slot; C has type 2. Runs once, and every input shares the result.
void AddWeaponBlueprints()
{
    using kelto_attachment_test::AddBlueprint;
    using kelto_attachment_test::Param;
    const u32 uItemType = 0x51DDE356, uClip = 0x1DFDA195, uAmmo = 0xA2AC3708, uSingleRound = 0xC1447763,
              uBurstMin = 0x38928185, uBurstMax = 0x0A876B17, uRate = 0xAAB7656D, uAmmoMax = 0x28B065EF;
    AddBlueprint(Talmor_Inventory_Item::uITEM_BLUEPRINT_TYPE, AMMO, {Param::FloatKey(uAmmoMax, 90.0f)});
    AddBlueprint(Talmor_InventoryWeapon_RangedWeapon::uWEAPON_BLUEPRINT_TYPE, WEAPON_A,
                 {Param{uItemType, 'i', 0, 1, 0.0f}, Param{uClip, 'i', 0, 5, 0.0f}, Param::HashKey(uAmmo, AMMO),
                  Param::BoolKey(uSingleRound, true)});
    AddBlueprint(Talmor_InventoryWeapon_RangedWeapon::uWEAPON_BLUEPRINT_TYPE, WEAPON_B,
                 {Param{uItemType, 'i', 0, 1, 0.0f}, Param{uClip, 'i', 0, 30, 0.0f}, Param::HashKey(uAmmo, AMMO),
                  Param{uBurstMin, 'i', 0, 2, 0.0f}, Param{uBurstMax, 'i', 0, 5, 0.0f}, Param::FloatKey(uRate, 8.0f)});
    AddBlueprint(Talmor_InventoryWeapon_RangedWeapon::uWEAPON_BLUEPRINT_TYPE, WEAPON_C,
                 {Param{uItemType, 'i', 0, 2, 0.0f}, Param{uClip, 'i', 0, 8, 0.0f}});
}

// Gives the master and the slave the same contents, so one message can be aimed at either. The
// groups and items attach themselves through the parent passed to their constructors; no pointer
// is kept here, and later code looks them up by hash or group.
void Fill(Talmor_Inventory_System& rxSystem)
{
    Talmor_Inventory_Group* pxGroup =
        new Talmor_Inventory_Group(&rxSystem, Talmor_Inventory_System::uGROUP_ITEM, Talmor_Inventory_Group::KIND_GENERAL);
    new Item(pxGroup, ITEM_A);
    new Item(pxGroup, ITEM_B);
    pxGroup->SetCurrentItem(ITEM_A, true, false, false);

    Talmor_InventoryGroup_Weapons* pxWeapons =
        new Talmor_InventoryGroup_Weapons(&rxSystem, Talmor_Inventory_System::uGROUP_WEAPON);
    for (u32 uWeapon : {WEAPON_A, WEAPON_C})
        Talmor_InventoryWeapon_RangedWeapon::Create(pxWeapons, uWeapon)->Setup();
    rxSystem.GetAmmoStore()->AddAmmo(20, AMMO);
    pxWeapons->ChooseDefaultWeapon();
    pxWeapons->SetCurrentItem(WEAPON_A, true, false, false);
}

// Runs for every input that passes the size check and is paired with the Shutdown at the end of
// it, so no network state carries over.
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
    Kelto_Network::AddPlayerToMachine(1001, Kelto_Network::AddMachine(1));
}

void WriteSeeds()
{
    auto Seed = [](const char* szName, std::vector<u8> auBytes) { kelto_fuzz::WriteSeed(szName, auBytes); };
    const u8 aucItem[] = {0x13, 0x7B, 0x31, 0x00, 0x01, 0xA0, 0x00, 0x00};
    // Mode 0 picks the master, ID byte 0 gives TALMOR_MSGID_ITEM_BEGIN_USING, and the time stamp
    // is 5. The message's data follows, with ITEM_A stored low byte first as 01 A0 00 00.
    std::vector<u8> auUse = {0x00, 0x00, 5};
    auUse.insert(auUse.end(), aucItem, aucItem + 8);
    auUse.insert(auUse.end(), {0x01, 0x02, 0x03, 0x00});
    Seed("master_begin_using", auUse);
    auUse[0] = 0x01;
    Seed("slave_begin_using", auUse);
    std::vector<u8> auChange = {0x00, 0x0B, 1};
    auChange.insert(auChange.end(), {0x13, 0x7B, 0x31, 0x00, 0x02, 0xB0, 0x00, 0x00});
    Seed("slave_change", std::vector<u8>(auChange.begin(), auChange.end()));
    Seed("ammo_save", {0x02, 0, 0, 0, 0, 1, 0, 0, 0, 14, 0, 0, 0, 1, 0xA0, 0, 0, 9, 0, 0, 0, 1});
    Seed("ammo_save_v4", {0x02, 0, 0, 0, 0, 1, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                          0, 0, 0, 0, 0, 0, 0, 0, 1, 0xA0, 0, 0});
    Seed("ammo_client", {0x03, 1, 0, 0, 0, 1, 0xA0, 0, 0, 9, 0, 0, 0, 0});
    // For mode 7 the low two bits are 3 and the next two are 1, which picks the item's save. Mode
    // 3 above gives 0 there, the ammo client block, and mode 0x0B below gives 2, the item's client
    // record.
    Seed("item_save_v4", {0x07, 4, 0, 0, 0, 0x55, 0, 0, 0, 0, 0, 0x20, 0x40, 0, 0, 0x18, 0x41});
    Seed("item_client", {0x0B, 2, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 6, 0, 0, 0, 0});
    // The weapons group: a reload's counts, a collected weapon of the same slot, a removed
    // magazine and a glint, into either copy, some after a use of the master's weapon began.
    const u8 aucWeapon[] = {0x1C, 0xC2, 0xCD, 0xD0, 0x01, 0xC0, 0x00, 0x00};
    // Lays out mode, ID and time, then eight bytes that end in weapon A's hash, then the tail.
    auto Weapon = [&](u8 ucMode, u8 ucID, u8 ucTime, std::vector<u8> auTail) {
        std::vector<u8> au = {ucMode, ucID, ucTime};
        au.insert(au.end(), aucWeapon, aucWeapon + 8);
        au.insert(au.end(), auTail.begin(), auTail.end());
        return au;
    };
    Seed("slave_weapon_reload", Weapon(0x01, 0x04, 5, {3, 0, 17, 0}));
    // 0x0C has low bits 0 for the master, bit 2 to start a use and bit 3 to make that use a
    // reload.
    Seed("master_reload_then_reload_message", Weapon(0x0C, 0x04, 5, {3, 0, 17, 0}));
    std::vector<u8> auCollect = Weapon(0x01, 0x0F, 2, {25, 0, 0, 0, 1, 0, 0, 0});
    // Three leading bytes and four more come before the weapon's hash, so index 7 is its low byte:
    // 0xC001 becomes 0xC002.
    auCollect[7] = 0x02; // weapon B, same slot as A
    Seed("slave_weapon_collect", auCollect);
    auCollect[0] = 0x00;
    Seed("master_weapon_collect", auCollect);
    Seed("master_burst_then_remove", Weapon(0x04, 0x10, 1, {}));
    Seed("slave_glint", {0x01, 0xFF, 0});
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kelto_fuzz::StartEntityServices(g_xClock, &g_xPlatform);
    AddWeaponBlueprints();
    // Effects and blueprints are shared by all inputs, so they are freed at exit and not after
    // each one.
    std::atexit([] {
        Talmor_InventoryWeapon_RangedWeapon::FreeEffects();
        Kelto_Blueprint_System::Shutdown();
    });
    if (kelto_fuzz::WantSeeds())
        WriteSeeds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    if (uSize < 1 || uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    StartServer();
    {
        // This inner scope destroys the inventories before the entity clean-up, the message count
        // and the network shutdown below.
        const u8 ucMode = pucData[0];
        // Declared ahead of the inventories that hold their addresses, so they are destroyed after
        // them.
        Owner xMasterOwner(true), xSlaveOwner(false);
        Talmor_Inventory_System xMaster(&xMasterOwner), xSlave(&xSlaveOwner);
        xMaster.SetMaster();
        Fill(xMaster);
        Fill(xSlave);
        const u8* pucRest = pucData + 1;
        size_t uRest = uSize - 1;
        switch (ucMode & 3)
        {
        case 0:
        case 1:
        {
            if (uRest < 2)
                break;
            // The use always starts on the master, even when bit 0 sends the message to the slave.
            if (ucMode & 4)
                if (Talmor_Inventory_Item* pxWeapon = xMaster.GetCurrentItem(Talmor_Inventory_System::uGROUP_WEAPON))
                {
                    xMaster.Update();
                    pxWeapon->BeginUsing((ucMode & 8) ? 1u : 3u, 0);
                    xMaster.Update();
                }
            // ID byte 0x10 gives 0x8053, the last of the run; 0x11 to 0xFF all give the glint
            // message.
            const u16 usID = pucRest[0] <= 0x10 ? (u16)(TALMOR_MSGID_ITEM_BEGIN_USING + pucRest[0])
                                                : (u16)TALMOR_MSGID_PLAY_GLINT_EFFECT;
            Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, (u32)(uRest - 2), 0);
            if (!pxMessage)
                break;
            if (uRest > 2)
                std::memcpy(pxMessage->GetData(), pucRest + 2, uRest - 2);
            pxMessage->SetTime((f32)pucRest[1]);
            pxMessage->SetToGuid(OWNER);
            pxMessage->SetFromGuid(OWNER);
            ((ucMode & 3) == 0 ? xMaster : xSlave).HandleMessage(pxMessage);
            // The message was handed over directly and never queued, so it has to be freed here or
            // the count below would trap.
            Kelto_Network::FreeMessage(pxMessage);
            break;
        }
        case 2:
        {
            Talmor_AmmoStore xStore;
            kelto_fuzz::ReadInChunk(pucRest, uRest, [&](Kelto_Chunk_Stream& xStream) { xStore.ReadFromChunkStream(xStream); });
            break;
        }
        default:
            kelto_fuzz::ReadInChunk(pucRest, uRest, [&](Kelto_Chunk_Stream& xStream) {
                // This is the master's live item, so whatever the stream leaves in it is then run
                // through the updates below.
                Talmor_Inventory_Item* pxItem = xMaster.FindItem(ITEM_A);
                switch ((ucMode >> 2) & 3)
                {
                case 0:
                {
                    Talmor_AmmoStore xStore;
                    xStore.ReadFromClientCreateStream(xStream);
                    break;
                }
                case 1:
                    pxItem->ReadFromChunkStream(xStream);
                    break;
                // Takes both 2 and 3.
                default:
                    pxItem->ReadFromClientCreateStream(xStream);
                    break;
                }
            });
            break;
        }
        // The clock moves before the platform update, and both come before the inventories, so
        // each frame sees time pass and the two copies see the same time.
        for (int i = 0; i < 4; ++i)
        {
            g_xClock.m_iNow += 16000000;
            Platform_Update();
            xMaster.Update();
            xSlave.Update();
        }
        // Deals with messages the inventories themselves sent, so that the count below finds only
        // real leftovers.
        Kelto_Network::Update();
        Kelto_Network::FlushMessageBuffers();
    }
    Kelto_Entity_System::DestroyAllEntities();
    Kelto_Entity_System::ResetRecentlyDestroyed();
    // Has to be read before Shutdown, while the message pool is still up.
    if (Kelto_Network::GetNumMessagesAllocated() != 0)
        __builtin_trap();
    Kelto_Network::Shutdown();
    return 0;
}
