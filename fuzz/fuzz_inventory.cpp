// Reads arbitrary bytes as remote input to inventories. The first byte picks the reader:
// an inventory message into a master (client-side) or a slave (server-side) inventory,
// the ammo store's save or client-create block, or an item's save or client-create
// record. For messages the next byte picks the ID (0x8043 to 0x8053, or 0x8066), the next
// the time stamp, and the rest is the message's data; the inventories then run a few
// updates. Every message must be back in the pool afterwards.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_network_support.h"
#include "fuzz/fuzz_support.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/pc-cli/core/kelto_platform_core.h"
#include "project/talmor/game/independent/inventory/talmor_ammostore.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_group.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_item.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_owner.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_system.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"

namespace
{
kelto_fuzz::Clock g_xClock;
kelto_fuzz::SilentPlatform g_xPlatform;
void GameHandler(Kelto_Message*) {}

const u32 OWNER = 10000077;
const u32 ITEM_A = 0x0000A001;
const u32 ITEM_B = 0x0000B002;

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
        for (u32 uState = ACTIVATING; uState <= DEACTIVATING; ++uState)
            AddValidState(uState);
    }
    void UpdateClientState() override { Step(); }
    void UpdateServerState() override { Step(); }
    void Step()
    {
        if (GetTimeInState() <= 0.0f)
            return;
        switch (GetCurrentState())
        {
        case ACTIVATING:
        case BEGIN_IDLING:
            ProgressIdling();
            break;
        case END_IDLING:
            GetDestinationState() == USING ? ProgressUsage() : ProgressDeactivation();
            break;
        case BEGIN_USING:
            ProgressUsage();
            break;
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

void Fill(Talmor_Inventory_System& rxSystem)
{
    for (u32 uGroup : {Talmor_Inventory_System::uGROUP_ITEM, Talmor_Inventory_System::uGROUP_WEAPON})
    {
        Talmor_Inventory_Group* pxGroup = new Talmor_Inventory_Group(&rxSystem, uGroup, Talmor_Inventory_Group::KIND_GENERAL);
        new Item(pxGroup, ITEM_A);
        new Item(pxGroup, ITEM_B);
        pxGroup->SetCurrentItem(ITEM_A, true, false, false);
    }
}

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
    Seed("item_save_v4", {0x07, 4, 0, 0, 0, 0x55, 0, 0, 0, 0, 0, 0x20, 0x40, 0, 0, 0x18, 0x41});
    Seed("item_client", {0x0B, 2, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 6, 0, 0, 0, 0});
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kelto_fuzz::StartEntityServices(g_xClock, &g_xPlatform);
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
        const u8 ucMode = pucData[0];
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
                default:
                    pxItem->ReadFromClientCreateStream(xStream);
                    break;
                }
            });
            break;
        }
        for (int i = 0; i < 4; ++i)
        {
            g_xClock.m_iNow += 16000000;
            Platform_Update();
            xMaster.Update();
            xSlave.Update();
        }
        Kelto_Network::Update();
        Kelto_Network::FlushMessageBuffers();
    }
    Kelto_Entity_System::DestroyAllEntities();
    Kelto_Entity_System::ResetRecentlyDestroyed();
    if (Kelto_Network::GetNumMessagesAllocated() != 0)
        __builtin_trap();
    Kelto_Network::Shutdown();
    return 0;
}
