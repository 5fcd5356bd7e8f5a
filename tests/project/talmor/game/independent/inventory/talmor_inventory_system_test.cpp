/*
 * Tests a whole inventory: which copy decides, how messages find their groups, how a group
 * switches items and how copies of one owner stay in step. A slave turns a request into a message,
 * the owner's entity passes it to the inventory linked to it, and the master acts and announces
 * the result, which slaves then apply. Frames move the messages and updates apply the changes, so
 * tests alternate the two. Inventories are local to a test while the entities live on in the
 * entity system, so a test that links them has to clear the link before it ends.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/network/kelto_network.h"
#include "support/kelto_test_asserts.h"
#include "tests/project/talmor/game/independent/inventory/talmor_inventory_test_support.h"

using namespace kelto_network_test;
using namespace talmor_inventory_test;

namespace
{
// Each copy of the owner uses this one guid. The joiner test also expects it as "entity 4200" in a
// log text, which has to change with it.
const u32 OWNER = 4200;
// The three hashes ascend from A to C, and the walking test relies on that where two items share a
// slot.
const u32 ITEM_A = 0x3000000A;
const u32 ITEM_B = 0x3000000B;
const u32 ITEM_C = 0x3000000C;
const u32 ITEM_GROUP = Talmor_Inventory_System::uGROUP_ITEM;
const u32 WEAPON_GROUP = Talmor_Inventory_System::uGROUP_WEAPON;
typedef Talmor_Inventory_Item I;
typedef Talmor_Inventory_Group G;

// Hands every message that reaches one copy of the owner to that copy's inventory.
class InventoryServerEntity : public Kelto_Entity_Server
{
public:
    explicit InventoryServerEntity(u32 uGuid) : Kelto_Entity_Server(KeltoEntityClass_TimeTrigger, uGuid) {}
    bool HandleMessage(Kelto_Message* pxMessage) override
    {
        // Recorded before it is passed on, so the list also holds messages that the inventory
        // ignores or refuses.
        Delivered().push_back(See(pxMessage));
        return m_pxInventory ? m_pxInventory->HandleMessage(pxMessage) : true;
    }
    // Borrowed, not owned. While it is null the entity only records and says that it handled the
    // message, so it must be set back to null before the inventory is destroyed.
    Talmor_Inventory_System* m_pxInventory = nullptr;
};

// The client half of the same owner. It writes to the same list as the server half, so a message
// that reaches both is counted twice.
class InventoryClientEntity : public Kelto_Entity_Client
{
public:
    explicit InventoryClientEntity(u32 uGuid)
        : Kelto_Entity(KeltoEntityClass_TimeTrigger, uGuid), Kelto_Entity_Client(KeltoEntityClass_TimeTrigger, uGuid, false)
    {
    }
    bool HandleMessage(Kelto_Message* pxMessage) override
    {
        Delivered().push_back(See(pxMessage));
        return m_pxInventory ? m_pxInventory->HandleMessage(pxMessage) : true;
    }
    Talmor_Inventory_System* m_pxInventory = nullptr;
};

// Records what reaches it and says it handled it.
class RecordingGroup : public Talmor_Inventory_Group
{
public:
    RecordingGroup(Talmor_Inventory_System* pxSystem, u32 uHash) : Talmor_Inventory_Group(pxSystem, uHash, KIND_GENERAL) {}
    bool HandleMessage(Kelto_Message* pxMessage) override
    {
        // Does not call the base class, so the group's own state and items stay as they were
        // whatever message arrives.
        m_ausSeen.push_back(pxMessage->GetID());
        return true;
    }
    std::vector<u16> m_ausSeen;
};

// Starts no server of its own, as the tests need different ones: some none, some a dedicated one,
// and one of them a server followed by a client.
class TalmorInventorySystemTest : public NetworkFixture
{
protected:
    void SetUp() override
    {
        NetworkFixture::SetUp();
        Delivered().clear();
    }
    void TearDown() override
    {
        Delivered().clear();
        // The lookup is static and would stay in place for later tests, where it would still find
        // the turret test's occupier.
        Talmor_Inventory_System::SetActorLookup(nullptr);
        NetworkFixture::TearDown();
    }
    void Frame() { NetworkFixture::Frame(1.0 / 60.0); }
};

// One copy of the owner's inventory with a single item group. The members are built in the order
// they point to each other: owner, system, group.
struct Inventory
{
    explicit Inventory(bool bClientSide, bool bMaster)
        : xOwner(OWNER, bClientSide ? ClientSide() : nullptr, bClientSide ? nullptr : ServerSide()), xSystem(&xOwner),
          pxGroup(new G(&xSystem, ITEM_GROUP, G::KIND_GENERAL))
    {
        if (bMaster)
            xSystem.SetMaster();
    }
    TestOwner xOwner;
    Talmor_Inventory_System xSystem;
    G* pxGroup;
};

// Notes the group's state after each update, so entry n tells what update n+1 applied. This lets a
// test check a switch step by step.
std::vector<u32> Updates(G& rxGroup, int iUpdates)
{
    std::vector<u32> auStates;
    for (int i = 0; i < iUpdates; ++i)
    {
        rxGroup.Update();
        auStates.push_back(rxGroup.GetState());
    }
    return auStates;
}
} // namespace

// The rule behind the table: a server-side copy is never the master. A client-side copy of a
// player's actor is the master only on that player's machine, and one of an AI owner only on the
// server machine. The last two rows differ in nothing but the machine, and the answer flips.
TEST_F(TalmorInventorySystemTest, WhichCopyIsTheMaster)
{
    struct Case
    {
        const char* szName;
        bool bServerMachine, bClientSide, bLocalPlayer, bPlayerControlled, bMaster;
    } axCases[] = {
        {"server-side copy, whatever its owner", true, false, true, false, false},
        {"this machine's player's own actor", false, true, true, true, true},
        {"a player's actor copied to this machine", true, true, false, true, false},
        {"an AI owner's client copy on the server", true, true, false, false, true},
        {"an AI owner's client copy on a client", false, true, false, false, false},
    };
    for (const Case& x : axCases)
    {
        if (x.bServerMachine)
        {
            ASSERT_TRUE(StartServer(false, 1));
        }
        // Starts the copy in the opposite role, so the decision has to set the flag in both
        // directions and can't pass by leaving it alone.
        Inventory xCopy(x.bClientSide, !x.bMaster);
        xCopy.xOwner.m_bLocal = x.bLocalPlayer;
        xCopy.xOwner.m_bPlayer = x.bPlayerControlled;
        xCopy.xSystem.DecideMasterForRead();
        EXPECT_EQ(xCopy.xSystem.IsMaster(), x.bMaster) << x.szName;
        if (x.bServerMachine)
        {
            // Stops the server so that the next row, which may stand for a client machine, does
            // not find one running.
            Kelto_Network::Shutdown();
        }
    }

    // A new system is a slave; a master without a client side says so at every update.
    Inventory xServerCopy(false, false);
    EXPECT_TRUE(xServerCopy.xSystem.IsSlave());
    xServerCopy.xSystem.SetMaster();
    Kelto_TestAssertCapture xCapture;
    xServerCopy.xSystem.Update();
    // Lets the same assertion be reported again, so that the count of 2 below stands for one
    // report from each update.
    Kelto_Assert_NewIgnoreGeneration();
    xServerCopy.xSystem.Update();
    EXPECT_EQ(xCapture.Count(), 2u);
    EXPECT_TRUE(xCapture.Has("can't have master inventory on server entity"));
    EXPECT_TRUE(xCapture.Has("IsSlave() || GetParentClient()"));
}

// Puts three recording groups into one system and checks which of them see each message. The
// result is true if at least one group took it.
TEST_F(TalmorInventorySystemTest, MessagesReachTheGroupsTheirIdNames)
{
    ASSERT_TRUE(StartServer(false, 1));
    TestOwner xOwner(OWNER, ClientSide(), nullptr);
    Talmor_Inventory_System xSystem(&xOwner);
    {
        Kelto_Message* pxMessage = MakeMessage(TALMOR_MSGID_INVENTORY_RESTORE_HEALTH, {});
        EXPECT_FALSE(xSystem.HandleMessage(pxMessage)) << "no groups";
        Kelto_Network::FreeMessage(pxMessage);
    }
    // A group registers itself with the system it is given, so building it is all that is needed.
    RecordingGroup* pxOther = new RecordingGroup(&xSystem, 0x00000001);
    RecordingGroup* pxItems = new RecordingGroup(&xSystem, ITEM_GROUP);
    RecordingGroup* pxWeapons = new RecordingGroup(&xSystem, WEAPON_GROUP);
    {
        Kelto_TestAssertCapture xCapture;
        // Not registered: its creator keeps it.
        delete new RecordingGroup(&xSystem, ITEM_GROUP);
        EXPECT_TRUE(xCapture.Has("Cannot add group to inventory-system - its already there."));
        EXPECT_EQ(xSystem.GetGroup(ITEM_GROUP), pxItems);
    }

    struct Case
    {
        // There are three kinds of routing here. Most ids name their group in the first word, and
        // a hash that no group has leaves the message unhandled. The attach and glint ids go to
        // the weapon group whatever that word says. Restoring health and requesting usage go to
        // all the groups, even though the word names the item group.
        u16 usID;
        u32 uFirstWord;
        bool bOther, bItems, bWeapons;
    } axCases[] = {
        {TALMOR_MSGID_INVENTORY_CHANGE_ITEM, ITEM_GROUP, false, true, false},
        {TALMOR_MSGID_ITEM_BEGIN_USING, WEAPON_GROUP, false, false, true},
        {TALMOR_MSGID_INVENTORY_COLLECT_ITEM, 0x00000001, true, false, false},
        {TALMOR_MSGID_INVENTORY_REMOVE_ITEM, 0x77777777, false, false, false},
        {TALMOR_MSGID_ATTACH_WEAPON, ITEM_GROUP, false, false, true},
        {TALMOR_MSGID_PLAY_GLINT_EFFECT, 0, false, false, true},
        {TALMOR_MSGID_INVENTORY_RESTORE_HEALTH, ITEM_GROUP, true, true, true},
        {TALMOR_MSGID_ITEM_REQUEST_BEGIN_USAGE, ITEM_GROUP, true, true, true},
    };
    for (const Case& x : axCases)
    {
        pxOther->m_ausSeen.clear();
        pxItems->m_ausSeen.clear();
        pxWeapons->m_ausSeen.clear();
        Kelto_Message* pxMessage = MakeMessage(x.usID, {x.uFirstWord, 0});
        const bool bHandled = xSystem.HandleMessage(pxMessage);
        Kelto_Network::FreeMessage(pxMessage);
        EXPECT_EQ(pxOther->m_ausSeen.size(), x.bOther ? 1u : 0u) << std::hex << x.usID;
        EXPECT_EQ(pxItems->m_ausSeen.size(), x.bItems ? 1u : 0u) << std::hex << x.usID;
        EXPECT_EQ(pxWeapons->m_ausSeen.size(), x.bWeapons ? 1u : 0u) << std::hex << x.usID;
        EXPECT_EQ(bHandled, x.bOther || x.bItems || x.bWeapons) << std::hex << x.usID;
    }

    // Queries search the groups in ascending hash order.
    TestItem* pxInOther = new TestItem(pxOther, ITEM_A);
    new TestItem(pxWeapons, ITEM_A);
    EXPECT_EQ(xSystem.FindItem(ITEM_A), pxInOther);
    EXPECT_EQ(xSystem.FindItem(ITEM_B), nullptr);
    // This search is limited to the group it names, so it finds the weapon group's item although
    // another group holds one of the same class.
    EXPECT_EQ(xSystem.FindItemByClass(WEAPON_GROUP, I::CLASS_HEALTH)->GetGroup(), pxWeapons);
    EXPECT_TRUE(xSystem.RemoveGroup(0x00000001));
    // With the first group gone the search falls through to the weapon group. The old pointer is
    // only compared here, not followed, as its group is no longer in the system.
    EXPECT_NE(xSystem.FindItem(ITEM_A), pxInOther);
    EXPECT_FALSE(xSystem.RemoveGroup(0x00000001));
}

// A turret answers by whoever sits in it. The system takes the occupier's guid, asks the
// registered lookup for that actor and uses its answer; without an occupier, or with a guid the
// lookup can't resolve, the turret is not player controlled.
TEST_F(TalmorInventorySystemTest, ATurretsInventoryFollowsItsOccupier)
{
    TestOwner xTurret(OWNER, ClientSide(), nullptr, false);
    xTurret.m_bTurret = true;
    xTurret.m_bPlayer = true; // a turret's own answer is never asked
    Talmor_Inventory_System xSystem(&xTurret);
    EXPECT_FALSE(xSystem.IsPlayerControlled()) << "no occupier";
    // Static so that the lambda below can reach it without capturing anything.
    static TestOwner s_xOccupier(5000, ClientSide(), nullptr);
    s_xOccupier.m_bPlayer = true;
    s_xOccupier.m_bAI = false;
    Talmor_Inventory_System::SetActorLookup(
        [](u32 uGuid, bool bClientSide) -> Talmor_Inventory_Owner* { return uGuid == 5000 && bClientSide ? &s_xOccupier : nullptr; });
    xTurret.m_uOccupier = 5000;
    EXPECT_TRUE(xSystem.IsPlayerControlled());
    EXPECT_FALSE(xSystem.IsAIControlled());
    EXPECT_FALSE(xSystem.HasInfiniteAmmo());
    // The lookup knows only 5000 and returns null for this guid, so the answer goes back to false
    // although the turret's own flag is still true.
    xTurret.m_uOccupier = 6000;
    EXPECT_FALSE(xSystem.IsPlayerControlled());
}

// Follows a master group through an instant change and a full switch, one update at a time, and
// counts the announcements.
TEST_F(TalmorInventorySystemTest, ASwitchPutsTheOldItemAwayAndBringsTheNewOneOut)
{
    ASSERT_TRUE(StartServer(false, 1));
    InventoryServerEntity* pxServer = new InventoryServerEntity(OWNER);
    (void)pxServer;
    Inventory xMaster(true, true);
    G& rxGroup = *xMaster.pxGroup;
    TestItem* pxA = new TestItem(&rxGroup, ITEM_A);
    TestItem* pxB = new TestItem(&rxGroup, ITEM_B);
    new TestItem(&rxGroup, ITEM_C);

    // Instant: straight to 4, announced as such.
    EXPECT_TRUE(rxGroup.RequestItem(ITEM_A, true));
    EXPECT_EQ(pxA->GetCurrentState(), I::INACTIVE);
    EXPECT_EQ(Updates(rxGroup, 1), std::vector<u32>{G::GROUP_ACTIVE});
    EXPECT_EQ(pxA->GetCurrentState(), I::IDLING);
    Frame();
    ASSERT_EQ(DeliveredWithID(TALMOR_MSGID_INVENTORY_CHANGE_ITEM_INSTANT).size(), 1u);
    EXPECT_EQ(DeliveredWithID(TALMOR_MSGID_INVENTORY_CHANGE_ITEM_INSTANT)[0].auWords,
              (std::vector<u32>{ITEM_GROUP, ITEM_A}));

    // The current item again: nothing to do, nothing sent.
    Delivered().clear();
    EXPECT_TRUE(rxGroup.RequestItem(ITEM_A, false));
    Frame();
    EXPECT_TRUE(Delivered().empty());

    // A to B: states 1, 2, 3 and 4, each applied at the update after the one that asked for it.
    EXPECT_TRUE(rxGroup.RequestItem(ITEM_B, false));
    EXPECT_FALSE(rxGroup.RequestItem(ITEM_C, false)) << "an item is pending";
    // The whole switch takes five updates: two in DEACTIVATING while A is put away, then one each
    // for SWITCHING, ACTIVATING and ACTIVE.
    EXPECT_EQ(Updates(rxGroup, 2), (std::vector<u32>{G::GROUP_DEACTIVATING, G::GROUP_DEACTIVATING}));
    EXPECT_EQ(pxA->GetCurrentState(), I::INACTIVE);
    EXPECT_EQ(Updates(rxGroup, 1), std::vector<u32>{G::GROUP_SWITCHING});
    // The current hash changes to B on entering the switching state, before B has come out, so the
    // current item is not necessarily ready for use.
    EXPECT_EQ(rxGroup.GetCurrentItemHash(), ITEM_B);
    EXPECT_EQ(rxGroup.GetPreviousItemHash(), ITEM_A);
    // True is no promise here: C is not remembered, during this state or the next, and the group
    // still ends on B with nothing pending. A caller that wants C has to ask again.
    EXPECT_TRUE(rxGroup.RequestItem(ITEM_C, false)) << "lost during a switch";
    EXPECT_EQ(Updates(rxGroup, 1), std::vector<u32>{G::GROUP_ACTIVATING});
    EXPECT_TRUE(rxGroup.RequestItem(ITEM_C, false)) << "lost during a switch";
    EXPECT_EQ(Updates(rxGroup, 1), std::vector<u32>{G::GROUP_ACTIVE});
    EXPECT_EQ(pxB->GetCurrentState(), I::IDLING);
    EXPECT_EQ(rxGroup.GetPendingItemHash(), 0u);
    Frame();
    // Only the switch to B was announced. The two lost requests for C sent nothing, and the
    // instant change before has an id of its own.
    EXPECT_EQ(DeliveredWithID(TALMOR_MSGID_INVENTORY_CHANGE_ITEM).size(), 1u);

    // A hash that names no item, asked for with nothing out, stays pending and blocks switches.
    {
        // A separate inventory, since the pending hash never clears and would block the group used
        // above.
        Inventory xOther(true, true);
        new TestItem(xOther.pxGroup, ITEM_A);
        Kelto_TestAssertCapture xCapture;
        EXPECT_TRUE(xOther.pxGroup->RequestItem(0x0BAD, false));
        EXPECT_TRUE(xCapture.Has("Cannot find specified item to set as current."));
        EXPECT_EQ(xOther.pxGroup->GetPendingItemHash(), 0x0BADu);
        EXPECT_FALSE(xOther.pxGroup->RequestItem(ITEM_A, false));
        Updates(*xOther.pxGroup, 3);
        EXPECT_FALSE(xOther.pxGroup->RequestItem(ITEM_A, true));
    }
}

// Checks the order in which a group walks its items, then collection on the master, then what a
// slave does with the same messages and calls.
TEST_F(TalmorInventorySystemTest, WalksCollectionAndSlaves)
{
    ASSERT_TRUE(StartServer(false, 1));
    // Left without an inventory, so it only records what the master announces.
    new InventoryServerEntity(OWNER);
    Inventory xMaster(true, true);
    G& rxGroup = *xMaster.pxGroup;
    // Slot first, then hash: A (slot 2), B (slot 1), C (slot 1) walk as B, C, A.
    TestItem* pxA = new TestItem(&rxGroup, ITEM_A);
    TestItem* pxB = new TestItem(&rxGroup, ITEM_B);
    TestItem* pxC = new TestItem(&rxGroup, ITEM_C);
    pxA->SetSlot(2);
    pxB->SetSlot(1);
    pxC->SetSlot(1);
    EXPECT_EQ(rxGroup.GetFirstItem(), ITEM_B);
    EXPECT_EQ(rxGroup.GetNextItem(ITEM_C), ITEM_A);
    // Zero stands for "no item" and marks the end of the walk; this call does not wrap.
    EXPECT_EQ(rxGroup.GetNextItem(ITEM_A), 0u);
    EXPECT_EQ(rxGroup.GetPreviousItem(ITEM_C), ITEM_B);
    // Two items share slot 1, and the lower hash wins, as it does in the walk.
    EXPECT_EQ(rxGroup.FindItemHashBySlot(1), ITEM_B);

    // Only A is selectable: from A the wrapped walk finds nothing; from a hash that names no
    // item it ends after one walk.
    pxB->SetQuantity(0);
    pxC->SetQuantity(0);
    EXPECT_EQ(rxGroup.FindNextSelectableItem(ITEM_A, true, false, false), 0u);
    // With the third argument true an empty item counts as well. A is last in the order, so the
    // search wraps round to the first item, B.
    EXPECT_EQ(rxGroup.FindNextSelectableItem(ITEM_A, true, true, false), ITEM_B);
    {
        Kelto_TestAssertCapture xCapture;
        EXPECT_EQ(rxGroup.FindNextSelectableItem(0x0BAD, true, false, false), ITEM_A);
        pxA->SetQuantity(0);
        EXPECT_EQ(rxGroup.FindNextSelectableItem(0x0BAD, true, false, false), 0u);
        EXPECT_TRUE(xCapture.Has("Cannot find specified item."));
    }

    // A full item takes nothing, and nothing is sent.
    pxA->SetMaxQuantity(3);
    pxA->SetQuantity(3);
    u32 uQuantity = 5;
    EXPECT_FALSE(rxGroup.CanCollectItem(ITEM_A, false));
    // The quantity is passed by reference: it goes in as the amount offered and comes back as the
    // amount taken, 0 here because the item is full.
    EXPECT_FALSE(rxGroup.CollectItem(ITEM_A, uQuantity, false, false));
    EXPECT_EQ(uQuantity, 0u);
    pxA->SetQuantity(1);
    uQuantity = 5;
    // With 1 of 3 held there is room for 2 of the 5 offered.
    EXPECT_TRUE(rxGroup.CollectItem(ITEM_A, uQuantity, true, true));
    EXPECT_EQ(uQuantity, 2u);
    Frame();
    const std::vector<SeenMessage> axCollect = DeliveredWithID(TALMOR_MSGID_INVENTORY_COLLECT_ITEM);
    ASSERT_EQ(axCollect.size(), 1u);
    // The message carries the 2 that were taken, not the 5 offered, so a slave adds the same
    // amount. The last word holds the two flags, both true, a byte each.
    EXPECT_EQ(axCollect[0].auWords, (std::vector<u32>{ITEM_GROUP, ITEM_A, 2, 0x0101}));

    // A slave takes the collection from the message, ignores requests but says it handled them.
    Inventory xSlave(true, false);
    TestItem* pxSlaveA = new TestItem(xSlave.pxGroup, ITEM_A);
    pxSlaveA->SetMaxQuantity(3);
    pxSlaveA->SetQuantity(1);
    Kelto_Message* pxMessage = MakeMessage(TALMOR_MSGID_INVENTORY_COLLECT_ITEM, axCollect[0].auWords);
    EXPECT_TRUE(xSlave.xSystem.HandleMessage(pxMessage));
    Kelto_Network::FreeMessage(pxMessage);
    // The slave held 1 and adds the 2 from the message, which brings it level with the master.
    EXPECT_EQ(pxSlaveA->GetQuantity(), 3u);
    pxMessage = MakeMessage(TALMOR_MSGID_INVENTORY_REQUEST_ITEM, {ITEM_GROUP, ITEM_A});
    EXPECT_TRUE(xSlave.xSystem.HandleMessage(pxMessage));
    Kelto_Network::FreeMessage(pxMessage);
    EXPECT_EQ(xSlave.pxGroup->GetPendingItemHash(), 0u);
    {
        Kelto_TestAssertCapture xCapture;
        u32 uMore = 1;
        EXPECT_FALSE(xSlave.pxGroup->CollectItem(ITEM_A, uMore, false, false));
        EXPECT_TRUE(xCapture.Has("collect items only supported on master inventory at present"));
        // A change message too short to name its item changes nothing.
        pxMessage = MakeMessage(TALMOR_MSGID_INVENTORY_CHANGE_ITEM, {ITEM_GROUP});
        EXPECT_TRUE(xSlave.xSystem.HandleMessage(pxMessage));
        Kelto_Network::FreeMessage(pxMessage);
        EXPECT_TRUE(xCapture.Has("has 4 bytes of data, not 8")) << xCapture.Text();
    }

    // A slave's request is a message; without one it is not reported as made.
    Inventory xClientSlave(true, false);
    new TestItem(xClientSlave.pxGroup, ITEM_A);
    Delivered().clear();
    EXPECT_TRUE(xClientSlave.pxGroup->RequestItem(ITEM_A, true));
    Frame();
    EXPECT_EQ(DeliveredWithID(TALMOR_MSGID_INVENTORY_REQUEST_ITEM_INSTANT).size(), 1u);
    // The request leaves the slave's own group untouched. Its item would change only with an
    // announcement from the master.
    EXPECT_EQ(xClientSlave.pxGroup->GetPendingItemHash(), 0u);
    // With the network gone the request can't be sent, so the call has to return false. This comes
    // last because nothing after it could send a message.
    Kelto_Network::Shutdown();
    EXPECT_FALSE(xClientSlave.pxGroup->RequestItem(ITEM_A, false));
}

TEST_F(TalmorInventorySystemTest, MasterServerCopyAndARemoteClientCopyStayInStep)
{
    // The dedicated server holds the AI owner's server copy (a slave) and its client copy (the
    // master); a player's machine holds a second client copy, reached through the platform.
    ASSERT_TRUE(StartServer(true, 0));
    const s32 iMachine = Kelto_Network::AddMachine(1);
    ASSERT_GT(iMachine, 0);
    Kelto_Network::AddPlayerToMachine(Kelto_Network::AllocatePlayerGuid(true), iMachine);

    InventoryServerEntity* pxServerEntity = new InventoryServerEntity(OWNER);
    InventoryClientEntity* pxClientEntity = new InventoryClientEntity(OWNER);
    TestOwner xServerOwner(OWNER, nullptr, ServerSide());
    TestOwner xMasterOwner(OWNER, ClientSide(), nullptr);
    // No entity leads to this owner. The client entity registered here belongs to the master's
    // copy, so the remote copy gets its messages from DeliverRemote below.
    TestOwner xRemoteOwner(OWNER, ClientSide(), nullptr);
    Talmor_Inventory_System xServer(&xServerOwner), xMaster(&xMasterOwner), xRemote(&xRemoteOwner);
    xMaster.DecideMasterForRead();
    xServer.DecideMasterForRead();
    ASSERT_TRUE(xMaster.IsMaster());
    ASSERT_TRUE(xServer.IsSlave());
    pxServerEntity->m_pxInventory = &xServer;
    pxClientEntity->m_pxInventory = &xMaster;
    std::vector<TestItem*> apxItems;
    // The order of this list fixes the indices used below: server, master, remote.
    for (Talmor_Inventory_System* pxSystem : {&xServer, &xMaster, &xRemote})
    {
        G* pxGroup = new G(pxSystem, ITEM_GROUP, G::KIND_GENERAL);
        apxItems.push_back(new TestItem(pxGroup, ITEM_A, {I::USING}));
        // Keeps a use from ending by itself, so that the end seen later can only come from the
        // request.
        apxItems.back()->m_bAutoProgress = false;
        apxItems.back()->Activate(true, 0);
        apxItems.back()->Update();
    }
    TestItem& rxServerItem = *apxItems[0];
    TestItem& rxMasterItem = *apxItems[1];
    TestItem& rxRemoteItem = *apxItems[2];

    // What left for the player's machine reaches the remote copy as it would there.
    auto DeliverRemote = [&]() {
        // Messages wait in buffers until they are flushed, and only then show up, packed, in what
        // the platform has sent.
        Kelto_Network::FlushMessageBuffers();
        for (const SentMessage& x : OpenPacked(m_xPlatform.m_axSent))
        {
            // Lets through only ids in the range of item and inventory messages, since the
            // platform also holds other traffic of that machine.
            if (x.usID < TALMOR_MSGID_ITEM_BEGIN_USING || x.usID > TALMOR_MSGID_INVENTORY_REMOVE_ITEM)
                continue;
            Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(x.usID, (u32)x.aucData.size(), 0, x.aucData.data());
            // The sender is not part of the data bytes, so it has to be set again by hand.
            pxMessage->SetFromGuid(x.uFrom);
            xRemote.HandleMessage(pxMessage);
            Kelto_Network::FreeMessage(pxMessage);
        }
        // Forgets what has been delivered, or the next call would play the begin-using to the
        // remote copy a second time.
        m_xPlatform.m_axSent.clear();
    };

    // The server copy asks; the master decides and announces; everyone follows.
    EXPECT_TRUE(rxServerItem.RequestBeginUsage(2, 0));
    // One frame is enough for the request to reach the master and for its announcement to come
    // back. The updates after it then apply the new state on the three copies.
    Frame();
    DeliverRemote();
    for (TestItem* pxItem : apxItems)
        pxItem->Update();
    EXPECT_EQ(rxMasterItem.GetCurrentState(), I::USING);
    EXPECT_EQ(rxServerItem.GetCurrentState(), I::USING);
    EXPECT_EQ(rxRemoteItem.GetCurrentState(), I::USING);
    EXPECT_EQ(rxRemoteItem.GetCurrentUsageType(), 2u);

    EXPECT_TRUE(rxServerItem.RequestEndUsage(false, 1));
    Frame();
    DeliverRemote();
    for (TestItem* pxItem : apxItems)
        pxItem->Update();
    for (TestItem* pxItem : apxItems)
        EXPECT_EQ(pxItem->GetCurrentState(), I::IDLING);
    EXPECT_EQ(DeliveredWithID(TALMOR_MSGID_ITEM_BEGIN_IDLING).size(), 2u)
        << "the server copy hears the master, the master hears the server copy's relay";
    // The inventories are locals and go at the end of the test, while the entities stay
    // registered. Without this they would be left holding pointers to destroyed systems.
    pxServerEntity->m_pxInventory = nullptr;
    pxClientEntity->m_pxInventory = nullptr;
}

// A player's machine joining a running match can hear an AI owner's item change before the
// owner's creation reaches it (the creations are spread over frames and come with the owner's
// updates). That message is dropped without an assertion report, and the copy the creation
// then builds follows the item's next changes.
TEST_F(TalmorInventorySystemTest, AJoinerHearingAnItemChangeBeforeItsOwnerIsCreatedFollowsTheNextOnes)
{
    // Declared outside the block so that the messages outlive the server that sent them.
    std::vector<SentMessage> axToJoiner;
    {
        ASSERT_TRUE(StartServer(true, 0));
        const s32 iMachine = Kelto_Network::AddMachine(1);
        ASSERT_GT(iMachine, 0);
        Kelto_Network::AddPlayerToMachine(Kelto_Network::AllocatePlayerGuid(true), iMachine);
        InventoryServerEntity* pxServerEntity = new InventoryServerEntity(OWNER);
        InventoryClientEntity* pxClientEntity = new InventoryClientEntity(OWNER);
        TestOwner xServerOwner(OWNER, nullptr, ServerSide());
        TestOwner xMasterOwner(OWNER, ClientSide(), nullptr);
        Talmor_Inventory_System xServer(&xServerOwner), xMaster(&xMasterOwner);
        xMaster.DecideMasterForRead();
        xServer.DecideMasterForRead();
        pxServerEntity->m_pxInventory = &xServer;
        pxClientEntity->m_pxInventory = &xMaster;
        std::vector<TestItem*> apxItems;
        for (Talmor_Inventory_System* pxSystem : {&xServer, &xMaster})
        {
            G* pxGroup = new G(pxSystem, ITEM_GROUP, G::KIND_GENERAL);
            apxItems.push_back(new TestItem(pxGroup, ITEM_A, {I::USING}));
            apxItems.back()->m_bAutoProgress = false;
            apxItems.back()->Activate(true, 0);
            apxItems.back()->Update();
        }
        m_xPlatform.m_axSent.clear();
        // The items are updated last, after the frame has carried the request and the
        // announcement, so the next request starts from the state this one led to.
        auto Step = [&]() {
            Frame();
            Kelto_Network::FlushMessageBuffers();
            for (TestItem* pxItem : apxItems)
                pxItem->Update();
        };
        // Two uses, each ended: the joiner's machine is sent four item messages.
        for (int iUse = 0; iUse < 2; ++iUse)
        {
            EXPECT_TRUE(apxItems[0]->RequestBeginUsage(2, 0));
            Step();
            EXPECT_TRUE(apxItems[0]->RequestEndUsage(false, 1));
            Step();
        }
        for (const SentMessage& x : OpenPacked(m_xPlatform.m_axSent))
            if (x.iMachine == iMachine && (x.usID == TALMOR_MSGID_ITEM_BEGIN_USING || x.usID == TALMOR_MSGID_ITEM_BEGIN_IDLING))
                axToJoiner.push_back(x);
        pxServerEntity->m_pxInventory = nullptr;
        pxClientEntity->m_pxInventory = nullptr;
        // The server's entities have to be gone before the client starts, or the joiner would
        // already find an owner under this guid and drop nothing.
        Kelto_Entity_System::DestroyAllEntities();
        // What the server destroyed is its own bookkeeping, not the joiner's.
        Kelto_Entity_System::ResetRecentlyDestroyed();
        Kelto_Network::Shutdown();
    }
    ASSERT_EQ(axToJoiner.size(), 4u);
    EXPECT_EQ(axToJoiner[0].usID, TALMOR_MSGID_ITEM_BEGIN_USING);
    EXPECT_EQ(axToJoiner[1].usID, TALMOR_MSGID_ITEM_BEGIN_IDLING);

    // The joiner's machine reads them as it reads what came over the wire.
    StartClient(1001);
    // Goes through the entity system rather than straight to an inventory, so it also restores the
    // classification and the receiver's guid. It returns whether a client entity took the message.
    // The machine number 0 set here is the one the log text names.
    auto Receive = [](const SentMessage& x) {
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(x.usID, (u32)x.aucData.size(), x.usClassification,
                                                                  x.aucData.data());
        pxMessage->SetToGuid(x.uTo);
        pxMessage->SetFromGuid(x.uFrom);
        pxMessage->SetReceivedFrom(0);
        const bool bDelivered = Kelto_Entity_System::DeliverToClientEntities(pxMessage);
        Kelto_Network::FreeMessage(pxMessage);
        return bDelivered;
    };
    {
        // Other tests of this run may have used up the lines written in full.
        Kelto_Entity_System::GetMessagesBeforeCreationLimiter().Reset();
        Kelto_TestAssertCapture xCapture;
        EXPECT_FALSE(Receive(axToJoiner[0]));
        EXPECT_FALSE(Receive(axToJoiner[1]));
        // The count covers assertion reports only, while the text also holds ordinary log lines.
        // That is how it can be zero here although the next check finds a line about the dropped
        // message.
        EXPECT_EQ(xCapture.Count(), 0u) << xCapture.Text();
        EXPECT_TRUE(xCapture.Has("Dropped TALMOR_MSGID_ITEM_BEGIN_IDLING from machine 0 for entity 4200, which this "
                                 "machine has not created yet"))
            << xCapture.Text();
    }

    // The owner's creation arrives: its copy holds the item, idle, and follows the second use.
    InventoryClientEntity* pxJoinerEntity = new InventoryClientEntity(OWNER);
    TestOwner xJoinerOwner(OWNER, ClientSide(), nullptr);
    Talmor_Inventory_System xJoiner(&xJoinerOwner);
    pxJoinerEntity->m_pxInventory = &xJoiner;
    G* pxGroup = new G(&xJoiner, ITEM_GROUP, G::KIND_GENERAL);
    TestItem* pxItem = new TestItem(pxGroup, ITEM_A, {I::USING});
    pxItem->m_bAutoProgress = false;
    // Puts the item in the state a creation would bring, idle. The first use was never applied and
    // has to leave no effect on the second.
    pxItem->Activate(true, 0);
    pxItem->Update();
    EXPECT_EQ(pxItem->GetCurrentState(), I::IDLING);
    {
        Kelto_TestAssertCapture xCapture;
        // The third message is the start of the second use. It has to work by itself, without the
        // pair that was dropped.
        EXPECT_TRUE(Receive(axToJoiner[2]));
        pxItem->Update();
        EXPECT_EQ(pxItem->GetCurrentState(), I::USING);
        EXPECT_EQ(pxItem->GetCurrentUsageType(), 2u);
        EXPECT_TRUE(Receive(axToJoiner[3]));
        pxItem->Update();
        EXPECT_EQ(pxItem->GetCurrentState(), I::IDLING);
        EXPECT_EQ(xCapture.Count(), 0u) << xCapture.Text();
    }
    // The joiner's inventory is a local too, so the link is cut before the entity outlives it.
    pxJoinerEntity->m_pxInventory = nullptr;
}
