/*
 * Drives one inventory item through its states, its messages, its saved records and its attachment
 * to an owner, and checks state, quantity and reports after each step. A test usually builds an
 * owner, a system and a group, hangs a test item on the group and calls the item's Update, because
 * a state that was asked for becomes current only there. What an item sends is carried by a
 * network frame to two recording entities registered under the owner's guid, and read back from
 * one shared list. Slave tests skip the network and hand a built message straight to the item.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_hashedlocalisedtext.h"
#include "kelto/independent/entity/physicalobject/kelto_cliententity_physicalobject.h"
#include "kelto/independent/entity/physicalobject/kelto_physicalobject_attachmentmanager.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/entity/physicalobject/kelto_physicalobject_attachment_doubles.h"
#include "tests/project/talmor/game/independent/inventory/talmor_inventory_test_support.h"

using namespace kelto_network_test;
using namespace talmor_inventory_test;

namespace
{
// The recording entities and the owner inside each Copy share this guid. That is how a message
// sent on behalf of a Copy ends up in the recorded list.
const u32 INVENTORY_ITEM_OWNER = 4100;
const u32 ITEM = 0x2222AAAA;
typedef Talmor_Inventory_Item I;

// Stands in for the owner's client side in the entity system. It records a message and reports it
// handled without passing it to an inventory, so a Copy changes only through what the test does to
// it directly.
class RecordingClientEntity : public Kelto_Entity_Client
{
public:
    // Kelto_Entity is a virtual base, so the most derived class has to construct it here, with the
    // same class and guid that go to Kelto_Entity_Client.
    explicit RecordingClientEntity(u32 uGuid)
        : Kelto_Entity(KeltoEntityClass_TimeTrigger, uGuid), Kelto_Entity_Client(KeltoEntityClass_TimeTrigger, uGuid, false)
    {
    }
    bool HandleMessage(Kelto_Message* pxMessage) override
    {
        Delivered().push_back(See(pxMessage));
        return true;
    }
};

// Gives each test a running server and both halves of the owner. The items under test are not
// connected to those entities: they only send through the network, and the entities only listen.
class TalmorInventoryItemTest : public NetworkFixture
{
protected:
    void SetUp() override
    {
        NetworkFixture::SetUp();
        ASSERT_TRUE(StartServer(false, 1));
        // The list lives outside the fixture and would carry over from an earlier test, so it is
        // emptied before the entities that fill it exist.
        Delivered().clear();
        TestServerEntity* pxServer = new TestServerEntity(KeltoEntityClass_TimeTrigger, INVENTORY_ITEM_OWNER);
        pxServer->m_pfnOnMessage = [](TestServerEntity*, Kelto_Message* pxMessage) {
            Delivered().push_back(See(pxMessage));
        };
        new RecordingClientEntity(INVENTORY_ITEM_OWNER);
    }
    void TearDown() override
    {
        Delivered().clear();
        NetworkFixture::TearDown();
        // Drops the item blueprints a test added, so the next one starts without them. The display
        // name test has already shut the system down by the time this runs, so the call has to
        // bear being repeated.
        Kelto_Blueprint_System::Shutdown();
    }

    // A client-side inventory (the master unless told otherwise) with one group.
    struct Copy
    {
        // The owner gets exactly one side: a client side or a server side, with null for the
        // other. A Copy made with (true, false) is therefore a client-side slave, and one made
        // with (false, false) a server-side slave.
        explicit Copy(bool bClientSide = true, bool bMaster = true)
            : xOwner(INVENTORY_ITEM_OWNER, bClientSide ? ClientSide() : nullptr, bClientSide ? nullptr : ServerSide()),
              xSystem(&xOwner), pxGroup(new Talmor_Inventory_Group(&xSystem, Talmor_Inventory_System::uGROUP_ITEM,
                                                                   Talmor_Inventory_Group::KIND_GENERAL))
        {
            // Without this call the system stays a slave, which follows announcements instead of
            // making them.
            if (bMaster)
                xSystem.SetMaster();
        }
        // The order of these members matters: the system takes the owner's address and the group
        // takes the system's, so each must be built after the one it points to. Destruction runs
        // the other way, and the system goes while its owner is still alive.
        TestOwner xOwner;
        Talmor_Inventory_System xSystem;
        Talmor_Inventory_Group* pxGroup;
    };

    // Advances the network by a sixtieth of a second. It does not update the items of a Copy, so a
    // test that needs both calls Frame and then the item's Update.
    void Frame() { NetworkFixture::Frame(1.0 / 60.0); }
};

// Brings an item out at once and applies it.
void Ready(TestItem& rxItem)
{
    // Even an instant activation only asks for the state; the Update below makes it current. A
    // failed ASSERT here leaves this helper but not the calling test, which goes on with an item
    // that is not ready.
    ASSERT_TRUE(rxItem.Activate(true, 0));
    rxItem.Update();
    ASSERT_EQ(rxItem.GetCurrentState(), I::IDLING);
}
} // namespace

// Each row gives an item some states beyond INACTIVE and IDLING, which it has in any case, and
// runs one operation. The item must enter the first state on the path that it has. Deactivating
// shows the pattern: with END_IDLING and DEACTIVATING it stops at END_IDLING, with DEACTIVATING
// alone it goes there, and with neither it falls through to INACTIVE. Using has no such fallback,
// so without USING the call fails and the item stays in IDLING.
TEST_F(TalmorInventoryItemTest, TransitionsTakeTheFirstValidStateOnTheirPath)
{
    struct Case
    {
        const char* szName;
        // The list does not own its values. They live as long as axCases, so a row must not be
        // kept beyond it.
        std::initializer_list<u32> xExtra;
        int iOperation; // 0 activate, 1 deactivate from IDLING, 2 begin using from IDLING
        bool bSucceeds;
        u32 uState;
        const char* szReport;
    } axCases[] = {
        {"only 0 and 3 activate", {}, 0, true, I::IDLING, nullptr},
        {"activating", {I::ACTIVATING}, 0, true, I::ACTIVATING, nullptr},
        {"begin idling", {I::BEGIN_IDLING}, 0, true, I::BEGIN_IDLING, nullptr},
        {"only 0 and 3 deactivate", {}, 1, true, I::INACTIVE, nullptr},
        {"deactivating", {I::DEACTIVATING}, 1, true, I::DEACTIVATING, nullptr},
        {"end idling before deactivating", {I::END_IDLING, I::DEACTIVATING}, 1, true, I::END_IDLING, nullptr},
        {"only 0 and 3 use", {}, 2, false, I::IDLING, "State \"USING\" is not valid - you cannot begin usage."},
        {"using", {I::USING}, 2, true, I::USING, nullptr},
        {"begin using", {I::BEGIN_USING, I::USING}, 2, true, I::BEGIN_USING, nullptr},
        {"end idling before use", {I::END_IDLING, I::USING}, 2, true, I::END_IDLING, nullptr},
    };
    for (const Case& x : axCases)
    {
        Copy xCopy;
        TestItem* pxItem = new TestItem(xCopy.pxGroup, ITEM, x.xExtra);
        // Keeps the item in the state it enters. With automatic progress on, it would leave a
        // state such as ACTIVATING by itself at a later update.
        pxItem->m_bAutoProgress = false;
        if (x.iOperation != 0)
            Ready(*pxItem);
        // Opened after Ready, so the count below covers the operation and its update and nothing
        // from the preparation.
        Kelto_TestAssertCapture xCapture;
        bool bResult = false;
        switch (x.iOperation)
        {
        case 0:
            bResult = pxItem->Activate(false, 0);
            break;
        case 1:
            bResult = pxItem->Deactivate(false, 0);
            break;
        default:
            bResult = pxItem->BeginUsing(3, 0);
            break;
        }
        // The operation has only left a request behind. Before this update GetCurrentState would
        // still give the state the row started from.
        pxItem->Update();
        EXPECT_EQ(bResult, x.bSucceeds) << x.szName;
        EXPECT_EQ(pxItem->GetCurrentState(), x.uState) << x.szName;
        // A row without a text demands that nothing at all was reported, so a stray assertion
        // fails the row even when it ends in the right state.
        if (x.szReport)
            EXPECT_TRUE(xCapture.Has(x.szReport)) << x.szName << xCapture.Text();
        else
            EXPECT_EQ(xCapture.Count(), 0u) << x.szName << xCapture.Text();
    }
}

// Uses the test item's record of its change hook, a list of (from, to) pairs, to show when a
// change really happens and how often the hook runs.
TEST_F(TalmorInventoryItemTest, StateChangesApplyAtTheNextUpdateAndHooksCanRedirectThem)
{
    Copy xCopy;
    TestItem* pxItem = new TestItem(xCopy.pxGroup, ITEM, {I::ACTIVATING, I::BEGIN_IDLING, I::DEACTIVATING});
    pxItem->m_bAutoProgress = false;

    // Two requests in one frame: only the second is applied, and the hook runs once.
    EXPECT_TRUE(pxItem->ChangeState(I::ACTIVATING));
    // There is room for one pending change, and the later request replaces the earlier. ACTIVATING
    // therefore never reaches the hook, and the single recorded pair runs from INACTIVE to
    // BEGIN_IDLING.
    EXPECT_TRUE(pxItem->ChangeState(I::BEGIN_IDLING));
    EXPECT_EQ(pxItem->GetCurrentState(), I::INACTIVE);
    pxItem->Update();
    ASSERT_EQ(pxItem->m_axChanges.size(), 1u);
    EXPECT_EQ(pxItem->m_axChanges[0], std::make_pair(u32(I::INACTIVE), u32(I::BEGIN_IDLING)));
    EXPECT_EQ(pxItem->GetCurrentState(), I::BEGIN_IDLING);
    // Entering a state sets its time to zero, and the update that applies the change adds nothing
    // to it, so the exact float comparison holds.
    EXPECT_EQ(pxItem->GetTimeInState(), 0.0f);

    // A hook that asks for a further change: the intermediate state is never current.
    pxItem->m_axChanges.clear();
    // The "from" of the redirect is the state being entered, IDLING, and not the one being left,
    // which is BEGIN_IDLING at this point.
    pxItem->m_uRedirectFrom = I::IDLING;
    pxItem->m_uRedirectTo = I::DEACTIVATING;
    pxItem->ChangeState(I::IDLING);
    // One update runs the hook twice: first for the change to IDLING, then for the redirect to
    // DEACTIVATING. The second pair still starts from BEGIN_IDLING, and so does the previous
    // state, which shows that IDLING left no trace.
    pxItem->Update();
    ASSERT_EQ(pxItem->m_axChanges.size(), 2u);
    EXPECT_EQ(pxItem->m_axChanges[1], std::make_pair(u32(I::BEGIN_IDLING), u32(I::DEACTIVATING)));
    EXPECT_EQ(pxItem->GetCurrentState(), I::DEACTIVATING);
    EXPECT_EQ(pxItem->GetPreviousState(), I::BEGIN_IDLING);

    Kelto_TestAssertCapture xCapture;
    // USING is not among the states this item was built with, so the request is refused at once
    // and reported, without waiting for an update.
    EXPECT_FALSE(pxItem->ChangeState(I::USING));
    EXPECT_TRUE(xCapture.Has("Cannot change state - the specified state is not valid for this inventory-item."));
}

// Asks for a use while the item is still coming out. The request is accepted and kept, the item
// goes on to IDLING and starts the use from there, and only that start is announced to the other
// copies.
TEST_F(TalmorInventoryItemTest, UseAskedForWhileBringingOutStartsWhenIdlingAndIsAnnouncedThen)
{
    Copy xCopy;
    TestItem* pxItem = new TestItem(xCopy.pxGroup, ITEM, {I::ACTIVATING, I::USING});
    pxItem->SetMaxQuantity(10);
    // The quantity travels with the announcement, so this 7 is expected again in the packed word
    // below.
    pxItem->SetQuantity(7);
    ASSERT_TRUE(pxItem->Activate(false, 0));
    Frame();
    pxItem->Update();
    ASSERT_EQ(pxItem->GetCurrentState(), I::ACTIVATING);

    // True means that the use was accepted, not that it has begun. The frame that follows must
    // carry no announcement, or slaves would start the use before the master does.
    EXPECT_TRUE(pxItem->BeginUsing(2, 1));
    Frame();
    EXPECT_TRUE(DeliveredWithID(TALMOR_MSGID_ITEM_BEGIN_USING).empty());

    pxItem->Update(); // ACTIVATING has lasted a frame: on to IDLING, where the use starts
    Frame();
    EXPECT_EQ(pxItem->GetCurrentState(), I::USING);
    EXPECT_EQ(pxItem->GetCurrentUsageType(), 2u);
    EXPECT_EQ(pxItem->GetDestinationState(), I::USING);
    const std::vector<SeenMessage> axSent = DeliveredWithID(TALMOR_MSGID_ITEM_BEGIN_USING);
    ASSERT_EQ(axSent.size(), 1u) << "the server copy of the owner hears it once";
    EXPECT_EQ(axSent[0].uTo, INVENTORY_ITEM_OWNER);
    EXPECT_EQ(axSent[0].uFrom, INVENTORY_ITEM_OWNER);
    EXPECT_TRUE(axSent[0].bGuaranteed);
    // The third word packs three fields: the transition type in the low byte, the usage type in
    // the next and the quantity in the upper half. With 1, 2 and 7 it is 0x00070201.
    EXPECT_EQ(axSent[0].auWords, (std::vector<u32>{Talmor_Inventory_System::uGROUP_ITEM, ITEM, 1u | (2u << 8) | (7u << 16)}));

    // The master does not start a use while one runs.
    Delivered().clear();
    // The refusal has to leave nothing behind: no message and no pending change that a later
    // update could turn into a second use.
    EXPECT_FALSE(pxItem->BeginUsing(2, 0));
    Frame();
    EXPECT_TRUE(DeliveredWithID(TALMOR_MSGID_ITEM_BEGIN_USING).empty());
    EXPECT_FALSE(pxItem->IsChangePending());

    // Fields too wide for the message are reported and cut.
    Kelto_TestAssertCapture xCapture;
    // Each field is masked to its width so that it can't spill into its neighbour. Of 70000 the
    // low sixteen bits leave 4464, of 300 the low eight leave 44, and 256 leaves 0.
    EXPECT_EQ(Talmor_ItemMessage_Payload::PackQuantity(70000), (70000u & 0xFFFFu) << 16);
    EXPECT_EQ(Talmor_ItemMessage_Payload::PackUsage(300), (300u & 0xFFu) << 8);
    EXPECT_EQ(Talmor_ItemMessage_Payload::PackTransition(256), 0u);
    EXPECT_TRUE(xCapture.Has("Not enough bits in message for quantity 70000"));
    EXPECT_TRUE(xCapture.Has("Not enough bits in message for usage type 300"));
    EXPECT_TRUE(xCapture.Has("Not enough bits in message transition type 256"));
}

// Feeds a client-side slave announcements with chosen times and sizes. It applies one that is not
// older than the last, and leaves its state alone for one that is older or too short.
TEST_F(TalmorInventoryItemTest, SlavesFollowAnnouncementsInTimeOrderAndIgnoreShortOnes)
{
    Copy xSlave(true, false);
    TestItem* pxItem = new TestItem(xSlave.pxGroup, ITEM, {I::USING});
    pxItem->SetMaxQuantity(20);
    Ready(*pxItem);

    // Hands the message straight to the item, past the network and the group, and frees it
    // afterwards because the item does not take ownership. The full payload is three words, 12
    // bytes; a smaller uSize cuts it off.
    auto Deliver = [&](u16 usID, u32 uPacked, f32 fTime, u32 uSize = 12) {
        Kelto_Message* pxMessage =
            MakeMessage(usID, {Talmor_Inventory_System::uGROUP_ITEM, ITEM, uPacked}, fTime, uSize);
        const bool bHandled = pxItem->HandleMessage(pxMessage);
        Kelto_Network::FreeMessage(pxMessage);
        return bHandled;
    };

    // Usage type 4 and quantity 9, announced at time 5. The slave takes the quantity from the
    // message as well as the state, so it need not count along.
    EXPECT_TRUE(Deliver(TALMOR_MSGID_ITEM_BEGIN_USING, 0 | (4u << 8) | (9u << 16), 5.0f));
    pxItem->Update();
    EXPECT_EQ(pxItem->GetCurrentState(), I::USING);
    EXPECT_EQ(pxItem->GetCurrentUsageType(), 4u);
    EXPECT_EQ(pxItem->GetQuantity(), 9u);

    // An older begin-idling is ignored, yet handled.
    EXPECT_TRUE(Deliver(TALMOR_MSGID_ITEM_BEGIN_IDLING, 0 | (12u << 16), 4.0f));
    pxItem->Update();
    EXPECT_EQ(pxItem->GetCurrentState(), I::USING);
    EXPECT_EQ(pxItem->GetQuantity(), 9u);

    {
        // A payload shorter than its fields changes nothing.
        Kelto_TestAssertCapture xCapture;
        // Eight bytes hold the group and the item but not the packed word. The item still answers
        // true: the message was meant for it, even though it can't be applied.
        EXPECT_TRUE(Deliver(TALMOR_MSGID_ITEM_BEGIN_IDLING, 0, 6.0f, 8));
        pxItem->Update();
        EXPECT_EQ(pxItem->GetCurrentState(), I::USING);
        EXPECT_TRUE(xCapture.Has("has 8 bytes of data, not 12")) << xCapture.Text();
    }

    // Has the same time as the cut message before it and is applied all the same, so that one did
    // not stand in its way.
    EXPECT_TRUE(Deliver(TALMOR_MSGID_ITEM_BEGIN_IDLING, 0 | (12u << 16), 6.0f));
    pxItem->Update();
    EXPECT_EQ(pxItem->GetCurrentState(), I::IDLING);
    EXPECT_EQ(pxItem->GetQuantity(), 12u);
    // The idling message carries usage type 0 in its packed word, so the 4 comes from the use that
    // has just ended.
    EXPECT_EQ(pxItem->GetLastUsageType(), 4u);
    EXPECT_TRUE(DeliveredWithID(TALMOR_MSGID_ITEM_BEGIN_IDLING).empty()) << "a slave never announces";

    // Removal empties even an infinite item.
    pxItem->SetInfinite(true);
    // While the item is infinite its quantity reads as the maximum, 20, and the 3 set next does
    // not show.
    EXPECT_EQ(pxItem->GetQuantity(), 20u);
    pxItem->SetQuantity(3);
    EXPECT_EQ(pxItem->GetQuantity(), 20u);
    // Removal has to clear the infinite flag as well as the count. If the flag stayed, the
    // quantity would go on reading as 20.
    EXPECT_TRUE(Deliver(TALMOR_MSGID_INVENTORY_REMOVE_ITEM, 0, 7.0f));
    EXPECT_FALSE(pxItem->IsInfinite());
    EXPECT_EQ(pxItem->GetQuantity(), 0u);
    // False tells the caller that the item has no part in this message, unlike the old and the
    // short announcements above, which count as handled.
    EXPECT_FALSE(Deliver(0x8054, 0, 8.0f)) << "not an item message";
}

// A use as short as one frame (a vehicle gun's single round) reaches a slave as its begin-using
// and begin-idling together, before the slave's next update: the slave still ends idle, ready
// for the next order, with the rounds the idling announced.
TEST_F(TalmorInventoryItemTest, ASlaveToldOfAUseAndItsEndInOneFrameEndsIdle)
{
    const struct Case
    {
        const char* szName;
        bool bClientSide;
        std::initializer_list<u32> xStates;
    } axCases[] = {
        {"the server's copy, straight into use", false, {I::USING}},
        {"the server's copy, through its begin and end of use", false, {I::BEGIN_USING, I::USING, I::END_USING}},
        {"a client's copy, straight into use", true, {I::USING}},
        // A stalled client's draw, use and its end reach the server's copy in one burst.
        {"the server's copy, still being drawn", false, {I::ACTIVATING, I::USING}},
    };
    for (const Case& c : axCases)
    {
        Kelto_TestAssertCapture xCapture;
        Copy xSlave(c.bClientSide, false);
        TestItem* pxItem = new TestItem(xSlave.pxGroup, ITEM, c.xStates);
        pxItem->SetMaxQuantity(20);
        // A copy without ACTIVATING can be made ready before the orders begin. The one with it is
        // left inactive, so that the burst finds it halfway through being drawn.
        const bool bDrawn = !std::count(c.xStates.begin(), c.xStates.end(), I::ACTIVATING);
        if (bDrawn)
            Ready(*pxItem);
        auto Deliver = [&](u16 usID, u32 uPacked, f32 fTime) {
            Kelto_Message* pxMessage = MakeMessage(usID, {Talmor_Inventory_System::uGROUP_ITEM, ITEM, uPacked}, fTime, 12);
            pxItem->HandleMessage(pxMessage);
            Kelto_Network::FreeMessage(pxMessage);
        };
        // A drawn copy takes three orders in a row, which shows that nothing left over from one
        // use blocks the next. The undrawn one takes a single order, as it is idle afterwards and
        // no longer being drawn.
        for (u32 uOrder = 0; uOrder < (bDrawn ? 3u : 1u); ++uOrder)
        {
            // Each order is a second later than the last, so it is not taken for an older
            // announcement. The two messages of one order share their time.
            const f32 fTime = 5.0f + (f32)uOrder;
            if (!bDrawn)
            {
                ASSERT_TRUE(pxItem->Activate(false, 0));
                Frame();
                pxItem->Update();
                ASSERT_EQ(pxItem->GetCurrentState(), I::ACTIVATING) << c.szName;
            }
            // Both messages arrive with no update between them. Order 0 announces 10 rounds and
            // then 9, order 2 announces 8 and then 7; the item must end with the second number of
            // its pair.
            Deliver(TALMOR_MSGID_ITEM_BEGIN_USING, (3u << 8) | ((10u - uOrder) << 16), fTime);
            Deliver(TALMOR_MSGID_ITEM_BEGIN_IDLING, (3u << 8) | ((9u - uOrder) << 16), fTime);
            // Leaves room for the longest path among the rows, since BEGIN_USING, USING, END_USING
            // and IDLING may each need an update of their own.
            for (int i = 0; i < 4; ++i)
            {
                Frame();
                pxItem->Update();
            }
            EXPECT_EQ(pxItem->GetCurrentState(), I::IDLING) << c.szName << ", order " << uOrder;
            EXPECT_TRUE(pxItem->IsReadyToUse()) << c.szName << ", order " << uOrder;
            EXPECT_EQ(pxItem->GetQuantity(), 9u - uOrder) << c.szName << ", order " << uOrder;
        }
        EXPECT_TRUE(xCapture.Text().empty()) << c.szName << ": " << xCapture.Text();
    }
}

// Covers the limits on counting first, and then the saved record in the versions that can be read.
TEST_F(TalmorInventoryItemTest, QuantitiesAndSavedRecords)
{
    Copy xCopy;
    TestItem* pxItem = new TestItem(xCopy.pxGroup, ITEM);
    pxItem->SetMaxQuantity(30);
    pxItem->SetQuantity(28);
    // Collecting returns what was taken, here the 2 that still fit, and leaves the item full at
    // 30. The huge count after it therefore takes 0; a plain 32-bit sum of 30 and 0xFFFFFFF0 would
    // wrap to 14.
    EXPECT_EQ(pxItem->CollectQuantity(5, false), 2u);
    EXPECT_EQ(pxItem->CollectQuantity(0xFFFFFFF0u, false), 0u) << "a huge count saturates, never wraps";
    pxItem->SetQuantity(10);
    // Adding and removing return the new quantity rather than the amount moved, and stop at the
    // maximum and at zero.
    EXPECT_EQ(pxItem->AddQuantity(0xFFFFFFF0u), 30u);
    EXPECT_EQ(pxItem->RemoveQuantity(40), 0u);

    struct Case
    {
        // The version decides the layout after it. Version 5 has the persisted word, the quantity
        // and the maximum as integers; 6 adds a byte for infinite. Version 4 stores the two
        // amounts as floats, and 3 does too but has one more word before them, which is passed
        // over. Version 7 is refused.
        u32 uVersion;
        std::vector<u32> auWords; // after the version
        bool bInfiniteByte;
        bool bRead;
        u32 uQuantity, uMax;
    } axCases[] = {
        {6, {0x55, 4, 8}, true, true, 8, 8}, // infinite: reads as its maximum
        {5, {0x55, 6, 9}, false, true, 6, 9},
        // Floats round to the nearest, ties to even.
        {4, {0x55, 0x40200000 /* 2.5 */, 0x41180000 /* 9.5 */}, false, true, 2, 10},
        {3, {0x55, 0xDEAD, 0x40600000 /* 3.5 */, 0x40A00000 /* 5.0 */}, false, true, 4, 5},
        {7, {0x55, 1, 1}, false, false, 28, 30},
    };
    for (const Case& x : axCases)
    {
        // Reading a record needs neither a group nor an item hash. The item starts at 28 of 30,
        // which is what the refused version must leave in place.
        TestItem xItem(nullptr, 0);
        xItem.SetMaxQuantity(30);
        xItem.SetQuantity(28);
        Kelto_Chunk_Memory_Stream xOut(64, true);
        xOut << x.uVersion;
        for (u32 u : x.auWords)
            xOut << u;
        if (x.bInfiniteByte)
            xOut << true;
        // The reader is given exactly the bytes written, so the later check for no bytes left
        // proves that the whole record of that version was consumed.
        Kelto_Chunk_Memory_Stream xIn(xOut.GetPosition(), static_cast<const void*>(xOut.GetBuffer()));
        Kelto_TestAssertCapture xCapture;
        EXPECT_EQ(xItem.ReadFromChunkStream(xIn), x.bRead) << x.uVersion;
        EXPECT_EQ(xItem.GetQuantity(), x.uQuantity) << x.uVersion;
        EXPECT_EQ(xItem.GetMaxQuantity(), x.uMax) << x.uVersion;
        if (!x.bRead)
            EXPECT_TRUE(xCapture.Has("Talmor_Inventory_Item::ReadFromChunkStream - unhandled chunk version (7)"));
        else
        {
            EXPECT_EQ(xItem.GetPersistedWord(), 0x55u);
            EXPECT_EQ(xIn.GetBytesLeft(), 0u) << x.uVersion;
        }
    }

    // Written at version 6, read back whole.
    pxItem->SetInfinite(true);
    Kelto_Chunk_Memory_Stream xOut(64, true);
    pxItem->WriteToChunkStream(xOut);
    // Four words of four bytes, for version, persisted word, quantity and maximum, and one byte
    // for the infinite flag: 17 in all.
    EXPECT_EQ(xOut.GetPosition(), 17u);
    TestItem xCopyItem(nullptr, 0);
    Kelto_Chunk_Memory_Stream xIn(xOut.GetPosition(), static_cast<const void*>(xOut.GetBuffer()));
    EXPECT_TRUE(xCopyItem.ReadFromChunkStream(xIn));
    EXPECT_TRUE(xCopyItem.IsInfinite());
    EXPECT_EQ(xCopyItem.GetMaxQuantity(), 30u);
}

// A copy created while its owner is already using the item has to join in. The create record
// supplies the usage type and quantity, and the first update takes the item into USING without an
// Activate or a message.
TEST_F(TalmorInventoryItemTest, AClientCreateRecordInUseStartsTheUseOnItsFirstUpdate)
{
    Copy xCopy(true, false);
    TestItem* pxItem = new TestItem(xCopy.pxGroup, ITEM, {I::USING});
    Kelto_Chunk_Memory_Stream xOut(64, true);
    // The leading 5 is the usage type and the 3 is the quantity, as the checks below show.
    xOut << (u32)5 << (u32)0 << (u32)3 << (u32)6 << false;
    Kelto_Chunk_Memory_Stream xIn(xOut.GetPosition(), static_cast<const void*>(xOut.GetBuffer()));
    pxItem->ReadFromClientCreateStream(xIn);
    EXPECT_EQ(pxItem->GetQuantity(), 3u);
    pxItem->Update();
    EXPECT_EQ(pxItem->GetCurrentState(), I::USING);
    EXPECT_EQ(pxItem->GetCurrentUsageType(), 5u);
}

// A copy that is not the master can't start or end a use itself. On the server side it sends a
// request in the owner's name; on a client it refuses, reports and returns false.
TEST_F(TalmorInventoryItemTest, RequestsGoFromServerCopiesToTheMasterAndNotFromClientSlaves)
{
    Copy xServer(false, false);
    TestItem* pxServerItem = new TestItem(xServer.pxGroup, ITEM, {I::USING});
    EXPECT_TRUE(pxServerItem->RequestBeginUsage(3, 1));
    Frame();
    std::vector<SeenMessage> axSent = DeliveredWithID(TALMOR_MSGID_ITEM_REQUEST_BEGIN_USAGE);
    ASSERT_EQ(axSent.size(), 1u);
    EXPECT_EQ(axSent[0].uFrom, INVENTORY_ITEM_OWNER);
    // Transition type 1 in the low byte and usage type 3 above it, 0x301. A request leaves the
    // quantity bits at zero.
    EXPECT_EQ(axSent[0].auWords[2], 1u | (3u << 8));
    EXPECT_TRUE(pxServerItem->RequestEndUsage(true, 2));
    Frame();
    axSent = DeliveredWithID(TALMOR_MSGID_ITEM_REQUEST_END_USAGE);
    ASSERT_EQ(axSent.size(), 1u);
    // Ending packs its bool as bit 8 above the transition type, so true with type 2 gives 0x102.
    EXPECT_EQ(axSent[0].auWords[2], 2u | 0x100u);
    EXPECT_EQ(pxServerItem->GetCurrentState(), I::INACTIVE) << "a request changes nothing on the asking copy";

    Copy xClientSlave(true, false);
    TestItem* pxClientItem = new TestItem(xClientSlave.pxGroup, ITEM, {I::USING});
    Kelto_TestAssertCapture xCapture;
    EXPECT_FALSE(pxClientItem->RequestBeginUsage(3, 1));
    EXPECT_FALSE(pxClientItem->RequestEndUsage(false, 1));
    EXPECT_TRUE(xCapture.Has("Cannot request begin-usage of an inventory-item from a client-side slave."));
    EXPECT_TRUE(xCapture.Has("Cannot request end-usage of an inventory-item from a client-side slave."));
}

TEST_F(TalmorInventoryItemTest, DisplayNamesComeFromTheFirstTextBankThatHasThem)
{
    const u32 NAME_TEXT = 0x00DD0001;
    // The first item's blueprint points to the text; the second has no values at all, and serves
    // for the fallback name.
    AddItemBlueprints({{ITEM, {{0x07D3E1FD, BlueprintValue::HASH, 0.0f, NAME_TEXT}}}, {ITEM + 1, {}}});
    // The first page holds some other string, so the lookup has to go on to the second page to
    // find the rifle.
    Kelto_HashedLocalisedText::AddPage(0x51, 1, 64)->AddString(0x0BAD, u"Other");
    Kelto_HashedLocalisedText::AddPage(0x52, 1, 64)->AddString(NAME_TEXT, u"Rifle");
    EXPECT_EQ(std::u16string(Talmor_Inventory_Item::LookupDisplayName(
                  Kelto_Blueprint_System::GetBlueprint(I::uITEM_BLUEPRINT_TYPE, ITEM))),
              u"Rifle");
    EXPECT_EQ(Talmor_Inventory_Item::LookupDisplayName(nullptr), nullptr);
    Copy xCopy;
    TestItem* pxNamed = new TestItem(xCopy.pxGroup, ITEM);
    TestItem* pxUnnamed = new TestItem(xCopy.pxGroup, ITEM + 1);
    EXPECT_EQ(std::u16string(pxNamed->GetDisplayName()), u"Rifle");
    EXPECT_EQ(std::u16string(pxUnnamed->GetDisplayName()), u"????");
    // TearDown does not release the text pages, so the test does it here to keep them from later
    // tests.
    Kelto_HashedLocalisedText::ReleaseAll();
    Kelto_Blueprint_System::Shutdown();
}

namespace
{
// A client physical object carrying an inventory, with the markers the test names.
class AttachmentOwner : public Kelto_ClientEntity_PhysicalObject, public TestOwner
{
public:
    // The object serves as its own client side, which is why it passes itself to TestOwner. The
    // markers are filled in here in the body, once the animation member has been built.
    explicit AttachmentOwner(u32 uGuid)
        : Kelto_Entity(KeltoEntityClass_PhysicalObject, uGuid), Kelto_ClientEntity_PhysicalObject(KeltoEntityClass_PhysicalObject),
          TestOwner(uGuid, this, nullptr)
    {
        SetInterpolator(nullptr);
        SetSkin(&m_xAnimation);
        m_xAnimation.m_xMarkers = {0xAA01, 0xAA02};
    }
    // Attachments have to go while m_xAnimation still exists, because members are destroyed after
    // this body and before the base classes. An owner that has no manager has nothing to remove.
    ~AttachmentOwner() override
    {
        if (Kelto_PhysicalObject_AttachmentManager* pxManager = FindAttachmentManager())
            pxManager->RemoveAllAttachments();
    }
    Kelto_PhysicalObject_AttachmentManager* GetInventoryAttachmentManager() override { return GetAttachmentManager(); }
    kelto_attachment_test::AnimationDouble m_xAnimation;
};
} // namespace

// Follows a chain of blueprints: the item's names HOLSTER, and HOLSTER's attachment blueprint
// names marker 0xAA01. Initialising the item only prepares this; the attachment itself appears
// with AttachToOwner.
TEST_F(TalmorInventoryItemTest, ItemsHangTheirAttachmentOnTheOwnersMarkers)
{
    using kelto_attachment_test::Param;
    const u32 ATTACHMENT_TYPE = 0x843A3731;
    const u32 HOLSTER = 0xB1B1;
    kelto_attachment_test::SystemsDouble xSystems;
    // A container attachment (the container key of the attachment blueprints) hung on marker 0xAA01.
    kelto_attachment_test::AddBlueprint(ATTACHMENT_TYPE, HOLSTER,
                                        {Param::HashKey(0xE7814C81u, 0xC0C0), Param::Hash("MarkerPoint", 0xAA01)});
    AddItemBlueprints({{ITEM, {{0x8AF75923, BlueprintValue::HASH, 0.0f, HOLSTER}}}});
    // The offset keeps this entity's guid apart from the two that SetUp registered under
    // INVENTORY_ITEM_OWNER.
    AttachmentOwner* pxOwner = new AttachmentOwner(INVENTORY_ITEM_OWNER + 50);
    Talmor_Inventory_System xSystem(pxOwner);
    Talmor_Inventory_Group* pxGroup = new Talmor_Inventory_Group(&xSystem, Talmor_Inventory_System::uGROUP_ITEM,
                                                                 Talmor_Inventory_Group::KIND_GENERAL);
    TestItem* pxItem = new TestItem(pxGroup, ITEM);
    ASSERT_TRUE(pxItem->InitialiseFromBlueprint());
    EXPECT_FALSE(pxItem->HasAttachment());
    ASSERT_TRUE(pxItem->AttachToOwner(ATTACHMENT_TYPE, pxOwner->GetAttachmentManager()));
    EXPECT_TRUE(pxItem->HasAttachment());
    EXPECT_EQ(pxItem->GetAttachmentPoint(), 0xAA01u);
    EXPECT_TRUE(pxItem->MoveAttachment(0xAA01)) << "already there";
    EXPECT_TRUE(pxItem->MoveAttachment(0xAA02));
    EXPECT_EQ(pxItem->GetAttachmentPoint(), 0xAA02u);
    pxItem->RemoveFromOwner();
    EXPECT_FALSE(pxItem->HasAttachment());
    // Once the attachment is removed there is nothing to move, so even a marker that the owner has
    // gives false.
    EXPECT_FALSE(pxItem->MoveAttachment(0xAA01));
    EXPECT_FALSE(pxItem->AttachToOwner(0x12345678, pxOwner->GetAttachmentManager())) << "no such attachment blueprint";
}
