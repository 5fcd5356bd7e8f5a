/*
 * Tests that an inventory system can be written as a save block or a client-create block and read
 * into another system. The Inventory helper ties an owner to a system, fills it, turns it into
 * bytes and reads bytes back, so a test can write from one helper and check a second. Other tests
 * compare the framing byte by byte, cut an older version out of a current block, or feed in groups
 * and items that cannot be made. The last one looks at the message a master sends after reading.
 * The fixture supplies the server, the blueprints and the item create function.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "project/talmor/game/independent/inventory/groups/talmor_inventorygroup_weapons.h"
#include "project/talmor/game/independent/inventory/items/weapons/talmor_inventoryweapon_rangedweapon.h"
#include "project/talmor/game/independent/inventory/talmor_ammostore.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_bytes.h"
#include "tests/kelto/independent/entity/physicalobject/kelto_physicalobject_attachment_doubles.h"
#include "tests/project/talmor/game/independent/inventory/talmor_inventory_test_support.h"

using namespace kelto_network_test;
using namespace talmor_inventory_test;
using kelto_attachment_test::AddBlueprint;
using kelto_attachment_test::Param;

namespace
{
typedef Talmor_Inventory_Group G;
typedef Talmor_InventoryWeapon_RangedWeapon W;
const u32 INVENTORY_BLOCKS_OWNER = 6300;
const u32 ITEM_GROUP = Talmor_Inventory_System::uGROUP_ITEM;
const u32 WEAPON_GROUP = Talmor_Inventory_System::uGROUP_WEAPON;
const u32 INVENTORY_BLOCKS_AMMO = 0x6301A001;
const u32 INVENTORY_BLOCKS_RIFLE = 0x6301B001;
const u32 MEDKIT = 0x6301C001;
const u32 FLARE = 0x6301C002;

Param IntInventoryBlocks(u32 uKey, s32 i) { return Param{uKey, 'i', 0, i, 0.0f}; }
// Sits in create-function slot 0 during these tests. The new item joins its group in the
// constructor, so a caller may ignore the returned pointer.
Talmor_Inventory_Item* MakeItemInventoryBlocks(Talmor_Inventory_Group* pxGroup, u32 uHash) { return new TestItem(pxGroup, uHash); }

// Records each message it receives in Delivered() instead of acting on it; the tests read that
// list after a frame.
class InventoryServerEntity : public Kelto_Entity_Server
{
public:
    explicit InventoryServerEntity(u32 uGuid) : Kelto_Entity_Server(KeltoEntityClass_TimeTrigger, uGuid) {}
    bool HandleMessage(Kelto_Message* pxMessage) override
    {
        Delivered().push_back(See(pxMessage));
        return true;
    }
};

class TalmorInventoryBlocksTest : public NetworkFixture
{
protected:
    void SetUp() override
    {
        NetworkFixture::SetUp();
        ASSERT_TRUE(StartServer(false, 1));
        Delivered().clear();
        // Weapon settings and effects are static state, so they are reset here and again in
        // TearDown to keep one test from affecting the next.
        W::ResetSharedSettings();
        W::ClearEffects();
        Talmor_Inventory_Item::SetCreateFunction(0, &MakeItemInventoryBlocks);
        // 0x28B065EF is the key of the maximum quantity: 300 leaves room for the 40 rounds used
        // below.
        AddBlueprint(Talmor_Inventory_Item::uITEM_BLUEPRINT_TYPE, INVENTORY_BLOCKS_AMMO, {Param::FloatKey(0x28B065EF, 300.0f)});
        // The rifle names its ammo type under 0xA2AC3708; the same hash turns up near the end of
        // the rifle's own client-create block.
        AddBlueprint(W::uWEAPON_BLUEPRINT_TYPE, INVENTORY_BLOCKS_RIFLE, {IntInventoryBlocks(0x51DDE356, 1), Param::HashKey(0xA2AC3708, INVENTORY_BLOCKS_AMMO), IntInventoryBlocks(0x1DFDA195, 30)});
        for (u32 uItem : {MEDKIT, FLARE})
            AddBlueprint(Talmor_Inventory_Item::uITEM_BLUEPRINT_TYPE, uItem, {IntInventoryBlocks(0x51DDE356, 0), Param::FloatKey(0x28B065EF, 9.0f)});
    }
    void TearDown() override
    {
        Delivered().clear();
        // The create function is static too and would otherwise outlive this test. The blueprints
        // go last, after the network fixture is down.
        Talmor_Inventory_Item::SetCreateFunction(0, nullptr);
        NetworkFixture::TearDown();
        W::FreeEffects();
        W::ResetSharedSettings();
        Kelto_Blueprint_System::Shutdown();
    }
};

// An AI owner's copy: server-side (a slave) or client-side (the master on this server).
struct Inventory
{
    // The owner gets one side and null for the other, and that choice decides whether the system
    // is master or slave.
    explicit Inventory(bool bClientSide) : xOwner(INVENTORY_BLOCKS_OWNER, bClientSide ? ClientSide() : nullptr, bClientSide ? nullptr : ServerSide()), xSystem(&xOwner) {}
    // Rifle ammunition 40 and a kill streak of 2; a weapons group with the rifle selected and a
    // general group with two items.
    void Fill()
    {
        // Adding creates the ammo type from its blueprint, so it need not be made first.
        xSystem.GetAmmoStore()->AddAmmo(40, INVENTORY_BLOCKS_AMMO);
        xSystem.IncrementKillStreak();
        xSystem.IncrementKillStreak();
        // Groups attach themselves to the system on construction, as items do to their group, so
        // Fill need not hand the pointers on.
        Talmor_InventoryGroup_Weapons* pxWeapons = new Talmor_InventoryGroup_Weapons(&xSystem, WEAPON_GROUP);
        W::Create(pxWeapons, INVENTORY_BLOCKS_RIFLE);
        pxWeapons->SetDefaultItem(INVENTORY_BLOCKS_RIFLE);
        pxWeapons->SetCurrentItem(INVENTORY_BLOCKS_RIFLE, true, false, false);
        G* pxItems = new G(&xSystem, ITEM_GROUP, G::KIND_GENERAL);
        Talmor_Inventory_Item::CreateItem(MEDKIT, pxItems)->SetQuantity(3);
        Talmor_Inventory_Item::CreateItem(FLARE, pxItems);
        // FLARE is only the default; nothing in this group is selected, so its stored selection is
        // 0.
        pxItems->SetDefaultItem(FLARE);
    }
    std::vector<u8> Save() const { return Kelto_TestWrite([&](Kelto_Chunk_Stream& s) { xSystem.WriteToChunkStream(s); }); }
    std::vector<u8> ClientCreate() const { return Kelto_TestWrite([&](Kelto_Chunk_Stream& s) { xSystem.WriteToClientCreateStream(s); }); }
    bool Read(const std::vector<u8>& auData, bool bClientCreate, u32* puPosition = nullptr)
    {
        Kelto_Chunk_Memory_Stream xStream((u32)auData.size(), (const void*)auData.data());
        const bool bRead = bClientCreate ? xSystem.ReadFromClientCreateStream(xStream) : xSystem.ReadFromChunkStream(xStream);
        // Given out whether or not the read succeeded. Compared with the block's size, it shows
        // that the reader used exactly the bytes the writer produced.
        if (puPosition)
            *puPosition = xStream.GetPosition();
        return bRead;
    }
    // Makes the type if the store lacks it, so a store that read no ammunition gives 0 instead of
    // a null pointer. Despite the const, a call can therefore add an entry to the store.
    u32 Ammo() const { return xSystem.GetAmmoStore()->GetOrCreateAmmoType(INVENTORY_BLOCKS_AMMO)->GetQuantity(); }
    // Must stay declared before xSystem: members are built in declaration order and the system's
    // constructor takes the owner's address. On destruction the system goes first, while its owner
    // still exists.
    TestOwner xOwner;
    Talmor_Inventory_System xSystem;
};
} // namespace

TEST_F(TalmorInventoryBlocksTest, BothBlocksCarryTheGroupsItemsAndSelection)
{
    Inventory xWriter(false);
    xWriter.Fill();
    for (bool bClientCreate : {false, true})
    {
        SCOPED_TRACE(bClientCreate ? "client-create block" : "save block");
        const std::vector<u8> auBlock = bClientCreate ? xWriter.ClientCreate() : xWriter.Save();
        Inventory xReader(true);
        u32 uPosition = 0;
        Kelto_TestAssertCapture xCapture;
        EXPECT_TRUE(xReader.Read(auBlock, bClientCreate, &uPosition));
        EXPECT_EQ(xCapture.Count(), 0u);
        EXPECT_EQ(uPosition, (u32)auBlock.size());
        EXPECT_EQ(xReader.Ammo(), 40u);
        // The kill streak is part of the save block only, so a client-create reader stays at its
        // initial 0.
        EXPECT_EQ(xReader.xSystem.GetKillStreak(), bClientCreate ? 0u : 2u);
        G* pxWeapons = xReader.xSystem.GetGroup(WEAPON_GROUP);
        // The group must come back as the weapons type, not merely under the weapons hash, which
        // is why the cast is checked.
        ASSERT_NE(dynamic_cast<Talmor_InventoryGroup_Weapons*>(pxWeapons), nullptr);
        EXPECT_NE(dynamic_cast<W*>(pxWeapons->GetItem(INVENTORY_BLOCKS_RIFLE)), nullptr) << "weapons of class 0 come back as ranged weapons";
        EXPECT_EQ(pxWeapons->GetDefaultItemHash(), INVENTORY_BLOCKS_RIFLE);
        EXPECT_EQ(pxWeapons->GetCurrentItemHash(), INVENTORY_BLOCKS_RIFLE);
        G* pxItems = xReader.xSystem.GetGroup(ITEM_GROUP);
        ASSERT_NE(pxItems, nullptr);
        EXPECT_EQ(pxItems->GetGroupKind(), (u32)G::KIND_GENERAL);
        ASSERT_NE(pxItems->GetItem(MEDKIT), nullptr);
        EXPECT_EQ(pxItems->GetItem(MEDKIT)->GetQuantity(), 3u);
        EXPECT_EQ(pxItems->GetDefaultItemHash(), FLARE);
        EXPECT_EQ(pxItems->GetCurrentItemHash(), 0u) << "a stored selection of 0 leaves no current item";
    }
    // The mark is on the writer's own group: ClientCreate is const, yet it leaves state behind in
    // what it writes.
    EXPECT_TRUE(xWriter.xSystem.GetGroup(WEAPON_GROUP)->IsClientCreateWritten());
}

// The framing of the client-create block, byte for byte; the items' own blocks are theirs.
TEST_F(TalmorInventoryBlocksTest, ClientCreateBytes)
{
    Inventory xWriter(false);
    xWriter.xSystem.GetAmmoStore()->AddAmmo(40, INVENTORY_BLOCKS_AMMO);
    Talmor_InventoryGroup_Weapons* pxWeapons = new Talmor_InventoryGroup_Weapons(&xWriter.xSystem, WEAPON_GROUP);
    W* pxRifle = W::Create(pxWeapons, INVENTORY_BLOCKS_RIFLE);
    pxWeapons->SetDefaultItem(INVENTORY_BLOCKS_RIFLE);
    G* pxHidden = new G(&xWriter.xSystem, 0x00000001, G::KIND_GENERAL);
    // A group with this flag takes up a single byte, a 1, with no hash or items after it. It is
    // still counted, so a reader must consume that byte to reach the next group. It is made second
    // here yet comes first in the block.
    pxHidden->SetFlags(pxHidden->GetFlags() | G::FLAG_NOT_SAVED);
    const std::vector<u8> auRifle = Kelto_TestWrite([&](Kelto_Chunk_Stream& s) { pxRifle->WriteToClientCreateStream(s); });
    // Up to the rifle's own bytes this is 13 for the store, 4 for the group count, 1 for the
    // left-out group, 21 for the weapons group and 8 for the item's class and hash: 47 in all.
    const std::vector<u8> auExpected = Kelto_TestBytes()
                                           .U32(1).U32(INVENTORY_BLOCKS_AMMO).U32(40).U8(0) // the ammo store
                                           .S32(2)                         // groups, the left-out one included
                                           .U8(1)                          // hash 1: left out
                                           .U8(0).U32(WEAPON_GROUP).S32(0) // the weapons group, kind 0
                                           .U32(1).U32(0).U32(INVENTORY_BLOCKS_RIFLE)       // one item, none selected, the default
                                           .S32(0).U32(INVENTORY_BLOCKS_RIFLE).Bytes(auRifle)
                                           .Get();
    EXPECT_EQ(xWriter.ClientCreate(), auExpected);
    // The weapon's part ends with its burst, ammo type and rounds.
    ASSERT_GE(auRifle.size(), 12u);
    u32 uAmmoType = 0;
    // Three 4-byte words end the block, so the middle one starts 8 bytes from the end. It is
    // copied out because that offset need not be aligned for a u32. The size check above also
    // keeps the unsigned subtraction from wrapping.
    std::memcpy(&uAmmoType, &auRifle[auRifle.size() - 8], 4);
    EXPECT_EQ(uAmmoType, INVENTORY_BLOCKS_AMMO);
}

TEST_F(TalmorInventoryBlocksTest, OlderSaveBlocksAndExistingGroups)
{
    Inventory xWriter(false);
    xWriter.Fill();
    const std::vector<u8> auV3 = xWriter.Save();
    const std::vector<u8> auStore = Kelto_TestWrite([&](Kelto_Chunk_Stream& s) { xWriter.xSystem.GetAmmoStore()->WriteToChunkStream(s); });
    // Version 2: the v3 block without the kill streak.
    std::vector<u8> auV2 = Kelto_TestBytes().U32(2).Bytes(auStore).Get();
    // Skips the version (4), the store (8 + 13 = 21 with its one ammo type) and the kill streak
    // (4), so the copy starts with the group count at byte 29.
    auV2.insert(auV2.end(), auV3.begin() + 4 + auStore.size() + 4, auV3.end());

    struct Case
    {
        const char* szName;
        std::vector<u8> auData;
        u32 uAmmo;
        u32 uKillStreak;
        bool bGroupsRead;
    };
    // Each version adds a part to the one before, and a part missing from the block must leave the
    // reader's own value alone. That is why the first three cases expect the reader's kill streak
    // of 7.
    const Case axCases[] = {
        {"v0: nothing", Kelto_TestBytes().U32(0).Get(), 0, 7, false},
        {"v1: only the ammunition", Kelto_TestBytes().U32(1).Bytes(auStore).Get(), 40, 7, false},
        {"v2: groups, the kill streak kept", auV2, 40, 7, true},
        {"v3", auV3, 40, 2, true},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        Inventory xReader(false);
        // Seven differs from the stored 2 and from 0, so a kept streak can be told from one that
        // was read or reset.
        for (int i = 0; i < 7; ++i)
            xReader.xSystem.IncrementKillStreak();
        // An existing general group: its items go, its hashes stay.
        G* pxItems = new G(&xReader.xSystem, ITEM_GROUP, G::KIND_GENERAL);
        new TestItem(pxItems, 0x6301CFFF);
        pxItems->SetCurrentItem(0x6301CFFF, true, false, false);
        u32 uPosition = 0;
        Kelto_TestAssertCapture xCapture;
        EXPECT_TRUE(xReader.Read(c.auData, false, &uPosition));
        EXPECT_EQ(xCapture.Count(), 0u);
        EXPECT_EQ(uPosition, (u32)c.auData.size());
        EXPECT_EQ(xReader.Ammo(), c.uAmmo);
        EXPECT_EQ(xReader.xSystem.GetKillStreak(), c.uKillStreak);
        // The read refills the existing group object instead of replacing it, so a pointer to the
        // group taken earlier still matches.
        EXPECT_EQ(xReader.xSystem.GetGroup(ITEM_GROUP), pxItems);
        EXPECT_EQ(pxItems->GetItem(0x6301CFFF) == nullptr, c.bGroupsRead);
        EXPECT_EQ(pxItems->GetItem(MEDKIT) != nullptr, c.bGroupsRead);
        // In the v2 and v3 cases the item with this hash is already gone, so the group's current
        // hash names an item it does not hold. The selection of 0 in the block does not overwrite
        // it.
        EXPECT_EQ(pxItems->GetCurrentItemHash(), 0x6301CFFFu) << "the group's hashes are kept";
        EXPECT_EQ(xReader.xSystem.GetGroup(WEAPON_GROUP) != nullptr, c.bGroupsRead);
    }
}

TEST_F(TalmorInventoryBlocksTest, AGeneralGroupComesBackAsItem)
{
    Inventory xWriter(false);
    // A general group under a hash of its own. The reader puts its items into ITEM_GROUP, so the
    // original hash does not survive either kind of block.
    G* pxOther = new G(&xWriter.xSystem, 0x6301D001, G::KIND_GENERAL);
    Talmor_Inventory_Item::CreateItem(MEDKIT, pxOther);
    for (bool bClientCreate : {false, true})
    {
        Inventory xReader(false);
        EXPECT_TRUE(xReader.Read(bClientCreate ? xWriter.ClientCreate() : xWriter.Save(), bClientCreate));
        EXPECT_EQ(xReader.xSystem.GetGroup(0x6301D001), nullptr);
        ASSERT_NE(xReader.xSystem.GetGroup(ITEM_GROUP), nullptr);
        EXPECT_NE(xReader.xSystem.GetGroup(ITEM_GROUP)->GetItem(MEDKIT), nullptr);
    }
}

// Nothing in the blocks says how long a group or an item is: a reader that cannot make one stops
// there instead of reading the rest from the wrong place.
TEST_F(TalmorInventoryBlocksTest, WhatCannotBeMadeEndsTheRead)
{
    const std::vector<u8> auStore = Kelto_TestBytes().U32(0).Get(); // no ammunition (client-create form)
    struct Case
    {
        const char* szName;
        std::vector<u8> auData;
        const char* szReport;
    };
    // These are client-create blocks: an empty ammo store, the group count, then per group the
    // left-out byte, hash, kind, item count, selection and default. The first case has a
    // well-formed group after the bad one, and the read must fail all the same. The last two
    // announce 1000 groups with one byte left, and 0x10000000 = 268435456 items with none.
    const Case axCases[] = {
        {"a group of kind 5", Kelto_TestBytes().U32(0).S32(2).U8(0).U32(0x6301D002).S32(5).U32(0).U32(0).U32(0)
                                  .U8(0).U32(ITEM_GROUP).S32(1).U32(0).U32(0).U32(0).Get(),
         "Group was not found and unable to be created"},
        {"an item of class 9", Kelto_TestBytes().U32(0).S32(1).U8(0).U32(ITEM_GROUP).S32(1).U32(1).U32(0).U32(0)
                                   .S32(9).U32(MEDKIT).Get(),
         "unable to create item"},
        {"more groups than bytes", Kelto_TestBytes().U32(0).S32(1000).U8(1).Get(), "group count 1000"},
        {"more items than bytes", Kelto_TestBytes().U32(0).S32(1).U8(0).U32(ITEM_GROUP).S32(1).U32(0x10000000).U32(0).U32(0).Get(),
         "item count 268435456"},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        Inventory xReader(false);
        Kelto_TestAssertCapture xCapture;
        EXPECT_FALSE(xReader.Read(c.auData, true));
        EXPECT_TRUE(xCapture.Has(c.szReport));
    }
}

TEST_F(TalmorInventoryBlocksTest, AMasterReaderAnnouncesTheSelectionAtOnce)
{
    // Carries the owner's guid, so the inventory's message has a receiver on the server that
    // records it.
    new InventoryServerEntity(INVENTORY_BLOCKS_OWNER);
    Inventory xWriter(false);
    xWriter.Fill();
    Inventory xMaster(true);
    EXPECT_TRUE(xMaster.Read(xWriter.ClientCreate(), true));
    EXPECT_TRUE(xMaster.xSystem.IsMaster());
    // Delivery takes a frame, so one has to run between the read and the check.
    NetworkFixture::Frame(1.0 / 60.0);
    const std::vector<SeenMessage> axSent = DeliveredWithID(TALMOR_MSGID_INVENTORY_CHANGE_ITEM_INSTANT);
    // One message only: the general group has no selection to announce, and the writer, which
    // selected the rifle in Fill, is not a master.
    ASSERT_EQ(axSent.size(), 1u);
    EXPECT_EQ(axSent[0].auWords, (std::vector<u32>{WEAPON_GROUP, INVENTORY_BLOCKS_RIFLE}));
}
