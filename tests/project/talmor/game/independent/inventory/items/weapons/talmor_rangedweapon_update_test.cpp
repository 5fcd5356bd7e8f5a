/*
 * Drives ranged weapons through reloads, bursts, scope glints, ejectors and loaded rounds, and
 * checks the counts and messages that result. The fixture starts a server, puts a recording entity
 * under the owner's GUID and adds the weapon blueprints; a Copy then builds one side's inventory,
 * as master or slave, and weapons are created in its group. Messages sent by a weapon reach the
 * recorder only when Frame runs, so tests call Frame after the last update and before reading
 * them. ReloadsSent turns the recorded reload messages back into counts. Incoming messages are
 * made by hand, given to the inventory system and freed by the test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/physicalobject/kelto_physicalobject_attachmentmanager.h"
#include "kelto/pc/core/kelto_platformmaths.h"
#include "project/talmor/game/independent/inventory/groups/talmor_inventorygroup_weapons.h"
#include "project/talmor/game/independent/inventory/items/weapons/talmor_inventoryweapon_rangedweapon.h"
#include "project/talmor/game/independent/inventory/items/weapons/talmor_rangedweapon_clienteffectshandler.h"
#include "project/talmor/game/independent/inventory/talmor_ammostore.h"
#include "support/kelto_test_asserts.h"
#include "tests/project/talmor/game/independent/inventory/items/talmor_weapon_test_support.h"
#include "tests/support/talmor_test_cheats.h"

using namespace talmor_inventory_test;
using namespace kelto_network_test;
using kelto_attachment_test::AddBlueprint;
using kelto_attachment_test::Param;

namespace
{
typedef Talmor_InventoryWeapon_RangedWeapon W;
typedef Talmor_Inventory_Item I;
const u32 RANGEDWEAPON_UPDATE_OWNER = 5660;
const u32 GROUP = Talmor_Inventory_System::uGROUP_WEAPON;
const u32 RANGEDWEAPON_UPDATE_AMMO = 0x5E000001;
const u32 RANGEDWEAPON_UPDATE_SHOTGUN = 0x5E000010; // single-round reload, magazine 5
const u32 RANGEDWEAPON_UPDATE_RIFLE = 0x5E000011;   // magazine 10, bursts of 2 to 4
const u32 SCOPED = 0x5E000012;  // item type 1

const u32 RANGEDWEAPON_UPDATE_KEY_ITEM_TYPE = 0x51DDE356;
const u32 RANGEDWEAPON_UPDATE_KEY_CLIP = 0x1DFDA195;
const u32 RANGEDWEAPON_UPDATE_KEY_AMMO_TYPE = 0xA2AC3708;
const u32 KEY_SINGLE_ROUND = 0xC1447763;
const u32 KEY_BURST_MIN = 0x38928185;
const u32 KEY_BURST_MAX = 0x0A876B17;
const u32 RANGEDWEAPON_UPDATE_KEY_RATE = 0xAAB7656D;
const u32 RANGEDWEAPON_UPDATE_KEY_AMMO_MAX = 0x28B065EF;

// Builds an integer parameter, tagged 'i'; the number goes in the signed slot and the other two
// stay zero.
Param IntRangedweaponUpdate(u32 uKey, s32 i) { return Param{uKey, 'i', 0, i, 0.0f}; }

class TalmorRangedWeaponUpdateTest : public NetworkFixture
{
protected:
    void SetUp() override
    {
        NetworkFixture::SetUp();
        ASSERT_TRUE(StartServer(false, 1));
        // The record is shared between tests, so leftovers from an earlier one would be counted in
        // this one.
        Delivered().clear();
        // Carries the owner's GUID, so that messages addressed to the owner arrive here and are
        // noted by the callback below.
        TestServerEntity* pxServer = new TestServerEntity(KeltoEntityClass_TimeTrigger, RANGEDWEAPON_UPDATE_OWNER);
        pxServer->m_pfnOnMessage = [](TestServerEntity*, Kelto_Message* pxMessage) {
            Delivered().push_back(See(pxMessage));
        };
        W::ResetSharedSettings();
        W::ClearEffects();
        // The maximum of 100 is the ceiling that the reload tests below see the store reach.
        AddBlueprint(Talmor_Inventory_Item::uITEM_BLUEPRINT_TYPE, RANGEDWEAPON_UPDATE_AMMO, {Param::FloatKey(RANGEDWEAPON_UPDATE_KEY_AMMO_MAX, 100.0f)});
        AddBlueprint(W::uWEAPON_BLUEPRINT_TYPE, RANGEDWEAPON_UPDATE_SHOTGUN,
                     {IntRangedweaponUpdate(RANGEDWEAPON_UPDATE_KEY_CLIP, 5), Param::HashKey(RANGEDWEAPON_UPDATE_KEY_AMMO_TYPE, RANGEDWEAPON_UPDATE_AMMO), Param::BoolKey(KEY_SINGLE_ROUND, true),
                      IntRangedweaponUpdate(RANGEDWEAPON_UPDATE_KEY_ITEM_TYPE, 2)});
        AddBlueprint(W::uWEAPON_BLUEPRINT_TYPE, RANGEDWEAPON_UPDATE_RIFLE,
                     {IntRangedweaponUpdate(RANGEDWEAPON_UPDATE_KEY_CLIP, 10), Param::HashKey(RANGEDWEAPON_UPDATE_KEY_AMMO_TYPE, RANGEDWEAPON_UPDATE_AMMO), IntRangedweaponUpdate(KEY_BURST_MIN, 2), IntRangedweaponUpdate(KEY_BURST_MAX, 4),
                      Param::FloatKey(RANGEDWEAPON_UPDATE_KEY_RATE, 10.0f), IntRangedweaponUpdate(RANGEDWEAPON_UPDATE_KEY_ITEM_TYPE, 2)});
        AddBlueprint(W::uWEAPON_BLUEPRINT_TYPE, SCOPED, {IntRangedweaponUpdate(RANGEDWEAPON_UPDATE_KEY_CLIP, 5), IntRangedweaponUpdate(RANGEDWEAPON_UPDATE_KEY_ITEM_TYPE, 1)});
    }
    void TearDown() override
    {
        Delivered().clear();
        W::FreeEffects();
        W::ResetSharedSettings();
        NetworkFixture::TearDown();
        Kelto_Blueprint_System::Shutdown();
    }
    // One step of a sixtieth of a second, so the loops of 12 frames below cover 0.2 seconds. It
    // does not update the inventory group; tests do that themselves.
    void Frame() { NetworkFixture::Frame(1.0 / 60.0); }
};

// One copy of the owner's inventory with a weapons group.
struct Copy
{
    // Exactly one of the two sides passed to the owner is non-null, which makes the copy a
    // client's or a server's. With bMaster false the system is left a slave.
    explicit Copy(bool bClientSide = true, bool bMaster = true)
        : xOwner(RANGEDWEAPON_UPDATE_OWNER, bClientSide ? ClientSide() : nullptr, bClientSide ? nullptr : ServerSide()), xSystem(&xOwner),
          pxGroup(new Talmor_InventoryGroup_Weapons(&xSystem, GROUP))
    {
        if (bMaster)
            xSystem.SetMaster();
    }
    Talmor_AmmoType& Store() { return *xSystem.GetAmmoStore()->GetOrCreateAmmoType(RANGEDWEAPON_UPDATE_AMMO); }
    // The order of these three members matters: they are initialised from top to bottom, and the
    // system takes the owner's address and the group the system's. The system is also destroyed
    // before the owner it points to.
    TestOwner xOwner;
    Talmor_Inventory_System xSystem;
    Talmor_InventoryGroup_Weapons* pxGroup;
};

// The two counts a reload message carries. The comparison and the stream operator let whole lists
// be compared and printed when a check fails.
struct ReloadWords
{
    u32 uRounds, uStore;
    bool operator==(const ReloadWords& x) const { return uRounds == x.uRounds && uStore == x.uStore; }
};
std::ostream& operator<<(std::ostream& o, const ReloadWords& x) { return o << "(" << x.uRounds << ", " << x.uStore << ")"; }

// Gives the reloads in the order they were delivered, and on the way checks that each names the
// weapons group, goes from the owner to itself and is sent as guaranteed. It does not check which
// weapon the message names.
std::vector<ReloadWords> ReloadsSent()
{
    std::vector<ReloadWords> ax;
    for (const SeenMessage& x : DeliveredWithID(TALMOR_MSGID_INVENTORY_ITEM_RELOAD))
    {
        EXPECT_EQ(x.auWords.size(), 3u);
        EXPECT_EQ(x.auWords[0], GROUP);
        EXPECT_EQ(x.uTo, RANGEDWEAPON_UPDATE_OWNER);
        EXPECT_EQ(x.uFrom, RANGEDWEAPON_UPDATE_OWNER);
        EXPECT_TRUE(x.bGuaranteed);
        // Rounds in the magazine take the low 16 bits and the store the high 16: 3 rounds with 9
        // in store travel as 0x00090003, and the mask and shift give back 3 and 9.
        ax.push_back({x.auWords[2] & 0xFFFF, x.auWords[2] >> 16});
    }
    return ax;
}

// Packs the counts the way ReloadsSent unpacks them. uRounds must stay below 65536, or its upper
// bits would run into the store's half. The caller frees the message.
Kelto_Message* ReloadMessage(u32 uItem, u32 uRounds, u32 uStore, f32 fTime)
{
    return MakeMessage(TALMOR_MSGID_INVENTORY_ITEM_RELOAD, {GROUP, uItem, uRounds | (uStore << 16)}, fTime);
}
} // namespace

TEST_F(TalmorRangedWeaponUpdateTest, ASingleRoundReloadRunsOneReloadPerRoundThenIdles)
{
    Copy xMaster;
    W* pxShotgun = W::Create(xMaster.pxGroup, RANGEDWEAPON_UPDATE_SHOTGUN);
    pxShotgun->Setup();
    ASSERT_NE(pxShotgun->GetClientEffectsHandler(), nullptr);
    // Three rounds short of the magazine of 5, so three separate reloads are expected.
    pxShotgun->SetSyncAmmo(2);
    xMaster.Store().SetQuantity(10);
    xMaster.pxGroup->SetCurrentItem(RANGEDWEAPON_UPDATE_SHOTGUN, true, false, false);
    // Brings the newly chosen weapon to its idle state before it is used; the check after the loop
    // stops the test if it is not there yet.
    for (int i = 0; i < 3; ++i)
        xMaster.pxGroup->Update();
    ASSERT_EQ(pxShotgun->GetCurrentState(), I::IDLING);

    // Usage type 1 is the reload here; the type is back at 0 once the last round is in.
    ASSERT_TRUE(pxShotgun->BeginUsing(1, 0));
    for (int i = 0; i < 12; ++i)
    {
        Frame();
        xMaster.pxGroup->Update();
    }
    // Delivers what the last update may have sent, since each pass above runs its frame before its
    // update.
    Frame();
    // Without animations to wait for, each reload cycle completes at once.
    EXPECT_EQ(ReloadsSent(), (std::vector<ReloadWords>{{3, 9}, {4, 8}, {5, 7}}));
    EXPECT_EQ(pxShotgun->GetRoundsInClip(), 5u);
    // Each reload moves one round, so the total of 12 holds throughout: 2 + 10 at the start, 5 + 7
    // at the end.
    EXPECT_EQ(xMaster.Store().GetQuantity(), 7u);
    EXPECT_EQ(pxShotgun->GetCurrentState(), I::IDLING);
    EXPECT_EQ(pxShotgun->GetCurrentUsageType(), 0u);
}

TEST_F(TalmorRangedWeaponUpdateTest, AReloadMovesWhatTheStoreHoldsOnlyForAPlayer)
{
    const struct
    {
        // The magazine holds 10 and starts at 2, so 8 rounds are missing. A player with 3 in store
        // gets to 5 and empties it, while an AI is filled to 10 from the same 3. From 50 the
        // player keeps 50 - 8 = 42. An infinite type ends with the store at its maximum of 100;
        // the cheat fills the magazine but leaves the store at 0.
        const char* szName;
        bool bPlayer;
        bool bInfiniteType;
        u32 uStore;
        u32 uMagazine, uStoreAfter;
        bool bCheat = false;
    } axCases[] = {
        {"player, short store", true, false, 3, 5, 0},
        {"AI, short store", false, false, 3, 10, 0},
        {"player, full store", true, false, 50, 10, 42},
        {"player, infinite ammunition type", true, true, 0, 10, 100},
        {"player, empty store, the infinite-ammunition cheat", true, false, 0, 10, 0, true},
    };
    Talmor_TestCheats xCheats;
    for (const auto& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        // Set on every pass, also to false, so that one case's cheat does not carry over into the
        // next.
        Talmor_TestCheats::Set(Talmor_Cheat_System::uCHEAT_PLAYER_INFINITEAMMO, x.bCheat);
        Copy xMaster;
        xMaster.xOwner.m_bPlayer = x.bPlayer;
        xMaster.xOwner.m_bAI = !x.bPlayer;
        W* pxRifle = W::Create(xMaster.pxGroup, RANGEDWEAPON_UPDATE_RIFLE);
        pxRifle->SetSyncAmmo(2);
        xMaster.Store().SetQuantity(x.uStore);
        if (x.bInfiniteType)
            xMaster.xSystem.GetAmmoStore()->SetInfiniteAmmo(RANGEDWEAPON_UPDATE_AMMO);
        // Called directly, without the usage states, so no frames or group updates are needed
        // before the counts are read.
        pxRifle->Reload();
        EXPECT_EQ(pxRifle->GetRoundsInClip(), x.uMagazine);
        EXPECT_EQ(xMaster.Store().GetQuantity(), x.uStoreAfter);
    }

    // Only the master completes a reload and tells the other copies.
    Copy xSlave(false, false);
    W* pxSlaveRifle = W::Create(xSlave.pxGroup, RANGEDWEAPON_UPDATE_RIFLE);
    pxSlaveRifle->SetSyncAmmo(2);
    xSlave.Store().SetQuantity(20);
    // With 20 rounds in store a master would have 8 to move; the slave must stay at 2.
    pxSlaveRifle->CompleteReload();
    Frame();
    EXPECT_EQ(pxSlaveRifle->GetRoundsInClip(), 2u);
    // The record has not been cleared since SetUp, so the empty list speaks for the whole test,
    // including the direct Reload calls above.
    EXPECT_TRUE(ReloadsSent().empty());
}

TEST_F(TalmorRangedWeaponUpdateTest, ASlaveTakesTheCountsOfTheNewestReloadMessage)
{
    Copy xSlave(false, false);
    W* pxRifle = W::Create(xSlave.pxGroup, RANGEDWEAPON_UPDATE_RIFLE);
    pxRifle->SetSyncAmmo(1);
    xSlave.Store().SetQuantity(30);
    const struct
    {
        // The steps build on each other. The third has the same time as the first and is still
        // applied: only an earlier time is refused. It leaves 7 + 18 = 25 rounds, so the fourth
        // fills the magazine to 10 and leaves 25 - 10 = 15, whatever larger store the message
        // claims. The last lowers the store to 0 and keeps the magazine at 10.
        f32 fTime;
        u32 uRounds, uStore;
        u32 uMagazineAfter, uStoreAfter;
    } axSteps[] = {
        {5.0f, 10, 21, 10, 21},
        {3.0f, 4, 50, 10, 21}, // older than the one applied: nothing changes
        {5.0f, 7, 18, 7, 18},
        // The server's copy: never beyond the magazine, and a reload moves the 25 rounds held
        // and makes none.
        {6.0f, 500, 999, 10, 15},
        {7.0f, 10, 90, 10, 15},
        {8.0f, 30, 0, 10, 0}, // rounds told gone are gone
    };
    for (const auto& x : axSteps)
    {
        Kelto_Message* pxMessage = ReloadMessage(RANGEDWEAPON_UPDATE_RIFLE, x.uRounds, x.uStore, x.fTime);
        EXPECT_TRUE(xSlave.xSystem.HandleMessage(pxMessage));
        // Handling a message does not take it over, so the test frees each one it made.
        Kelto_Network::FreeMessage(pxMessage);
        EXPECT_EQ(pxRifle->GetRoundsInClip(), x.uMagazineAfter) << x.fTime;
        EXPECT_EQ(xSlave.Store().GetQuantity(), x.uStoreAfter) << x.fTime;
    }
    // A client's copy follows the server's word, never beyond the magazine or the store's maximum.
    {
        // Takes the same 500 and 999 as the server's copy above, but the rounds it held before do
        // not limit it: the store goes up to the blueprint's 100.
        Copy xClientSlave(true, false);
        W* pxClientRifle = W::Create(xClientSlave.pxGroup, RANGEDWEAPON_UPDATE_RIFLE);
        pxClientRifle->SetSyncAmmo(1);
        Kelto_Message* pxMessage = ReloadMessage(RANGEDWEAPON_UPDATE_RIFLE, 500, 999, 6.0f);
        EXPECT_TRUE(xClientSlave.xSystem.HandleMessage(pxMessage));
        Kelto_Network::FreeMessage(pxMessage);
        EXPECT_EQ(pxClientRifle->GetRoundsInClip(), 10u);
        EXPECT_EQ(xClientSlave.Store().GetQuantity(), 100u);
    }

    // The master keeps its own counts; a short payload is refused.
    Copy xMaster;
    W* pxMasterRifle = W::Create(xMaster.pxGroup, RANGEDWEAPON_UPDATE_RIFLE);
    // The magazine is full at 10 from creation, so a copy that obeyed this message would drop to
    // 3.
    Kelto_Message* pxMessage = ReloadMessage(RANGEDWEAPON_UPDATE_RIFLE, 3, 3, 9.0f);
    xMaster.xSystem.HandleMessage(pxMessage);
    Kelto_Network::FreeMessage(pxMessage);
    EXPECT_EQ(pxMasterRifle->GetRoundsInClip(), 10u);
    Kelto_TestAssertCapture xCapture;
    // Three words need 12 bytes and the size given is 10. The time of 9 is later than the last one
    // applied, 8, so the message is not refused for its age; had it been read, the magazine would
    // have gone from 10 to 3.
    pxMessage = MakeMessage(TALMOR_MSGID_INVENTORY_ITEM_RELOAD, {GROUP, RANGEDWEAPON_UPDATE_RIFLE, 3}, 9.0f, 10);
    xSlave.xSystem.HandleMessage(pxMessage);
    Kelto_Network::FreeMessage(pxMessage);
    EXPECT_EQ(pxRifle->GetRoundsInClip(), 10u);
}

TEST_F(TalmorRangedWeaponUpdateTest, UsageHooksDrawBurstsAndMessagesEmptyTheMagazine)
{
    Copy xMaster;
    W* pxRifle = W::Create(xMaster.pxGroup, RANGEDWEAPON_UPDATE_RIFLE);
    // A fixed seed makes the 200 draws the same on every run.
    Kelto_Random::SetSeed(95);
    std::set<u32> xLengths;
    for (int i = 0; i < 200; ++i)
    {
        pxRifle->OnBeginUsage(3, 0);
        // The set keeps each length once, so the comparison after the loop fails both when a
        // length outside 2 to 4 turns up and when one of the three is never drawn.
        xLengths.insert(pxRifle->GetBurstLength());
        EXPECT_EQ(pxRifle->GetBurstShotsLeft(), pxRifle->GetBurstLength());
        EXPECT_TRUE(pxRifle->GetCanFire());
    }
    EXPECT_EQ(xLengths, (std::set<u32>{2, 3, 4}));
    // The last burst still had at least two shots left, so the 0 below shows that starting usage
    // type 2 clears them.
    pxRifle->OnBeginUsage(2, 0);
    EXPECT_EQ(pxRifle->GetBurstShotsLeft(), 0u) << "continuous fire has no burst";

    // The item was hit as a carried explosive: its magazine is gone.
    Kelto_Message* pxMessage = MakeMessage(TALMOR_MSGID_INVENTORY_REMOVE_ITEM, {GROUP, RANGEDWEAPON_UPDATE_RIFLE});
    EXPECT_TRUE(xMaster.xSystem.HandleMessage(pxMessage));
    Kelto_Network::FreeMessage(pxMessage);
    EXPECT_EQ(pxRifle->GetRoundsInClip(), 0u);
    EXPECT_TRUE(pxRifle->IsAvailable()) << "an empty gun is still available";
}

TEST_F(TalmorRangedWeaponUpdateTest, AServerCopyPassesItsScopeGlintToTheClientCopies)
{
    // Gives the owner's GUID a client entity, whose receipt of the glint is what the event list
    // below shows.
    new TestClientEntity(KeltoEntityClass_TimeTrigger, RANGEDWEAPON_UPDATE_OWNER);
    Copy xServer(false, false);
    W::Create(xServer.pxGroup, SCOPED);
    // The second weapon, without a scope, is there so that a glint passed on by each weapon in the
    // group would count as 2.
    W* pxRifle = W::Create(xServer.pxGroup, RANGEDWEAPON_UPDATE_RIFLE);
    Kelto_Message* pxMessage = MakeMessage(TALMOR_MSGID_PLAY_GLINT_EFFECT, {});
    EXPECT_TRUE(xServer.xSystem.HandleMessage(pxMessage));
    Kelto_Network::FreeMessage(pxMessage);
    // The glint is only queued until a frame runs, so the events are taken after it.
    Frame();
    const std::vector<std::string> asEvents = TakeEvents();
    const std::string sGlint = "client-entity-" + std::to_string(RANGEDWEAPON_UPDATE_OWNER) + " " +
                               std::to_string(TALMOR_MSGID_PLAY_GLINT_EFFECT) + " to " +
                               std::to_string(KELTO_GUID_MY_CLIENT_ENTITIES);
    EXPECT_EQ(std::count(asEvents.begin(), asEvents.end(), sGlint), 1) << "only the scoped weapon glints";

    // A client copy without effects has nothing to glint with.
    Copy xClient;
    W* pxScoped = W::Create(xClient.pxGroup, SCOPED);
    Kelto_TestAssertCapture xCapture;
    pxScoped->PlayScopeGlint();
    // The call must raise exactly one assert, which the capture counts instead of letting it end
    // the test.
    EXPECT_EQ(xCapture.Count(), 1u);
    (void)pxRifle;
}

TEST_F(TalmorRangedWeaponUpdateTest, AnAISoldiersGunKeepsARingOfTwoSpentCases)
{
    const struct
    {
        // The first two rows share the rate of 10 and differ only in the owner, giving 2 and 10
        // cases; the last two share the player and differ only in the rate, giving 10 and 5.
        const char* szName;
        bool bPlayer;
        f32 fRate;
        u32 uRing;
    } axCases[] = {
        {"AI soldier", false, 10.0f, 2},
        {"player, fast gun", true, 10.0f, 10},
        {"player, slow gun", true, 1.0f, 5},
    };
    // Each case raises this first and registers its own blueprint, since the rate is part of the
    // blueprint; the weapon is then created from the same value.
    u32 uHash = RANGEDWEAPON_UPDATE_RIFLE + 100;
    for (const auto& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        AddBlueprint(W::uWEAPON_BLUEPRINT_TYPE, ++uHash,
                     {IntRangedweaponUpdate(RANGEDWEAPON_UPDATE_KEY_CLIP, 30), Param::FloatKey(RANGEDWEAPON_UPDATE_KEY_RATE, x.fRate), Param::HashKey(RANGEDWEAPON_UPDATE_KEY_AMMO_TYPE, RANGEDWEAPON_UPDATE_AMMO)});
        // A slave copy on the client's side: making ejectors depends on the side and not on being
        // master.
        Copy xClient(true, false);
        xClient.xOwner.m_bPlayer = x.bPlayer;
        xClient.xOwner.m_bAI = !x.bPlayer;
        W* pxGun = W::Create(xClient.pxGroup, uHash);
        // No attachment manager is passed, and the ejector is still made; detaching must take it
        // away again.
        pxGun->AttachToOwner(Talmor_InventoryItem_Weapon::uATTACHMENT_BLUEPRINT_TYPE, nullptr);
        ASSERT_NE(pxGun->GetShellEjector(), nullptr);
        EXPECT_EQ(pxGun->GetShellEjector()->GetCount(), x.uRing);
        EXPECT_EQ(pxGun->GetClipEjector(), nullptr) << "no magazine skin";
        pxGun->DetachFromOwner(nullptr);
        EXPECT_EQ(pxGun->GetShellEjector(), nullptr);
    }

    // A server copy makes no ejectors.
    Copy xServer(false, false);
    W* pxGun = W::Create(xServer.pxGroup, RANGEDWEAPON_UPDATE_RIFLE);
    // The same call as for the client copies above, so the side is what makes the difference.
    pxGun->AttachToOwner(Talmor_InventoryItem_Weapon::uATTACHMENT_BLUEPRINT_TYPE, nullptr);
    EXPECT_EQ(pxGun->GetShellEjector(), nullptr);
}

TEST_F(TalmorRangedWeaponUpdateTest, APlayersMasterReloadsByItselfOnceTheMagazineRunsLow)
{
    const u32 AUTO_RIFLE = 0x5E000013;
    const u32 KEY_AUTO_RELOAD = 0x8CB0C66D;
    const u32 KEY_AUTO_RELOAD_ROUNDS = 0x50FA6128;
    // The threshold is 2 rounds in a magazine of 10.
    AddBlueprint(W::uWEAPON_BLUEPRINT_TYPE, AUTO_RIFLE,
                 {IntRangedweaponUpdate(RANGEDWEAPON_UPDATE_KEY_CLIP, 10), Param::HashKey(RANGEDWEAPON_UPDATE_KEY_AMMO_TYPE, RANGEDWEAPON_UPDATE_AMMO), Param::BoolKey(KEY_AUTO_RELOAD, true),
                  Param::FloatKey(KEY_AUTO_RELOAD_ROUNDS, 2.0f), IntRangedweaponUpdate(RANGEDWEAPON_UPDATE_KEY_ITEM_TYPE, 2)});
    const struct
    {
        // A reload needs a player, the master copy, a magazine at or below the threshold, and
        // rounds in store or the cheat. Apart from the row with 3 rounds, the rows that must not
        // reload hold 0 or 1, below the threshold, so it is the store, the owner or the slave copy
        // that stops them. The cheat does nothing for an AI owner.
        const char* szName;
        bool bPlayer;
        bool bMaster;
        u32 uMagazine;
        u32 uStore;
        bool bReloads;
        bool bCheat = false;
    } axCases[] = {
        {"player at the threshold", true, true, 2, 10, true},
        {"player above the threshold", true, true, 3, 10, false},
        {"player with an empty store", true, true, 0, 0, false},
        {"player with an empty store and the infinite-ammunition cheat", true, true, 0, 0, true, true},
        {"AI owner", false, true, 1, 10, false},
        {"AI owner with an empty store and the cheat", false, true, 1, 0, false, true},
        {"slave copy", true, false, 1, 10, false},
    };
    Talmor_TestCheats xCheats;
    for (const auto& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        Talmor_TestCheats::Set(Talmor_Cheat_System::uCHEAT_PLAYER_INFINITEAMMO, x.bCheat);
        // ReloadsSent counts all that was recorded since the last clearing, so without this a
        // later case would also count the reloads of earlier ones.
        Delivered().clear();
        Copy xCopy(true, x.bMaster);
        xCopy.xOwner.m_bPlayer = x.bPlayer;
        xCopy.xOwner.m_bAI = !x.bPlayer;
        W* pxRifle = W::Create(xCopy.pxGroup, AUTO_RIFLE);
        pxRifle->Setup();
        pxRifle->SetSyncAmmo(x.uMagazine);
        xCopy.Store().SetQuantity(x.uStore);
        xCopy.pxGroup->SetCurrentItem(AUTO_RIFLE, true, false, false);
        // A tenth of a second in the ready state, and a few frames more.
        for (int i = 0; i < 12; ++i)
        {
            Frame();
            xCopy.pxGroup->Update();
        }
        // One more frame delivers a message sent by the last update.
        Frame();
        EXPECT_EQ(pxRifle->GetRoundsInClip(), x.bReloads ? 10u : x.uMagazine);
        // Exactly one message: once filled to 10 the magazine is above the threshold, so the
        // remaining updates must not start another reload.
        EXPECT_EQ(ReloadsSent().size(), x.bReloads ? 1u : 0u);
    }
}

TEST_F(TalmorRangedWeaponUpdateTest, ADroppedMagazineLeavesWithTheHandsCappedSpeedAndACaseWithinItsCone)
{
    // The cap is "Talmor.Weapon.MaxClipVelocity", 2 by default.
    const struct
    {
        // The speed is movement over time: 0.01 / 0.1 = 0.1 and 0.02 / 0.1 = 0.2. The fast hand's
        // 0.5 / 0.1 = 5 is cut to 2 with its direction kept. A jump of 2 units and a time of zero
        // both give 2 along +y instead; a jump that was merely capped would have kept its x
        // direction.
        const char* szCase;
        Kelto_Vector_3 xMovement;
        f32 fDeltaTime;
        Kelto_Vector_3 xVelocity;
    } axCases[] = {
        {"a slow hand", Kelto_Vector_3(0.01f, 0.0f, 0.02f), 0.1f, Kelto_Vector_3(0.1f, 0.0f, 0.2f)},
        {"a fast hand is capped", Kelto_Vector_3(0.0f, -0.5f, 0.0f), 0.1f, Kelto_Vector_3(0.0f, -2.0f, 0.0f)},
        {"a hand that jumped 2 units", Kelto_Vector_3(2.0f, 0.0f, 0.0f), 0.1f, Kelto_Vector_3(0.0f, 2.0f, 0.0f)},
        {"no time passed", Kelto_Vector_3(0.01f, 0.0f, 0.0f), 0.0f, Kelto_Vector_3(0.0f, 2.0f, 0.0f)},
    };
    for (const auto& x : axCases)
    {
        const Kelto_Vector_3 xVelocity = W::ComputeClipVelocity(x.xMovement, x.fDeltaTime);
        EXPECT_NEAR(xVelocity.x, x.xVelocity.x, 1e-5f) << x.szCase;
        EXPECT_NEAR(xVelocity.y, x.xVelocity.y, 1e-5f) << x.szCase;
        EXPECT_NEAR(xVelocity.z, x.xVelocity.z, 1e-5f) << x.szCase;
    }

    Kelto_RandomGenerator xRandom(99);
    f32 fSmallestCosine = 1.0f;
    f32 fLargestY = 0.0f;
    for (int i = 0; i < 2000; ++i)
    {
        const Kelto_Vector_3 xImpulse = W::MakeShellCaseImpulse(xRandom);
        ASSERT_NEAR(xImpulse.Magnitude(), 2.0f, 1e-4f);
        // Every impulse has length 2, so x / 2 is the cosine of its angle to the x axis, and the
        // smallest cosine belongs to the widest throw.
        fSmallestCosine = std::min(fSmallestCosine, xImpulse.x / 2.0f);
        fLargestY = std::max(fLargestY, std::fabs(xImpulse.y));
    }
    // Within 20 degrees of x, and spread over the whole cone.
    EXPECT_GE(fSmallestCosine, 0.9396926f - 1e-6f);
    // 0.945 is the cosine of about 19.1 degrees, so at least one of the 2000 throws must come
    // within a degree of the cone's edge. Throws bunched around the axis would fail here.
    EXPECT_LT(fSmallestCosine, 0.945f);
    // At the edge of the cone y can reach 2 * sin 20 degrees, about 0.68, so 0.6 is within reach
    // only if the throws also spread sideways.
    EXPECT_GT(fLargestY, 2.0f * 0.3f);
}

TEST_F(TalmorRangedWeaponUpdateTest, ALaunchersLoadedRoundShowsOnItsModelUntilItLeaves)
{
    const u32 LAUNCHER = 0x5E000014;
    const u32 MODEL = 0x5E000015;
    const u32 ROUND = 0x5E000016;
    const u32 HOLSTER = 0xB1B1;
    const u32 HAND = 0xB2B2;
    const u32 KEY_MODEL = 0x8AF75923;
    const u32 KEY_LOADED_ROUND = 0xBDA2FCA3;
    const u32 ATTACHMENT = Talmor_InventoryItem_Weapon::uATTACHMENT_BLUEPRINT_TYPE;
    Kelto_Physics_System::Initialise();
    {
        // Lives in its own block so that it is gone before the physics system is shut down below.
        kelto_attachment_test::SystemsDouble xSystems;
        AddBlueprint(ATTACHMENT, MODEL,
                     {Param::HashKey(0xE7814C81u, 0xC0C0), Param::Hash("MarkerPoint", HOLSTER),
                      Param::HashKey(0x0E875596, HOLSTER), Param::HashKey(0x48E4E122, HAND)});
        AddBlueprint(ATTACHMENT, ROUND, {Param::HashKey(0xE7814C81u, 0xC0C1), Param::Hash("MarkerPoint", HAND)});
        AddBlueprint(W::uWEAPON_BLUEPRINT_TYPE, LAUNCHER,
                     {IntRangedweaponUpdate(RANGEDWEAPON_UPDATE_KEY_ITEM_TYPE, 5), IntRangedweaponUpdate(RANGEDWEAPON_UPDATE_KEY_CLIP, 1), Param::HashKey(RANGEDWEAPON_UPDATE_KEY_AMMO_TYPE, RANGEDWEAPON_UPDATE_AMMO),
                      Param::HashKey(KEY_MODEL, MODEL), Param::HashKey(KEY_LOADED_ROUND, ROUND)});
        // Uses the next GUID because SetUp already placed the recording server entity under the
        // owner's own.
        talmor_weapon_test::ClientOwner* pxOwner = new talmor_weapon_test::ClientOwner(RANGEDWEAPON_UPDATE_OWNER + 1);
        // Both marker points named by the two attachment blueprints must exist on the owner's skin
        // for the model and the round to hang from.
        pxOwner->m_xAnimation.m_xMarkers = {HOLSTER, HAND};
        {
            Talmor_Inventory_System xSystem(pxOwner);
            pxOwner->m_pxInventory = &xSystem;
            xSystem.SetMaster();
            Talmor_InventoryGroup_Weapons* pxGroup = new Talmor_InventoryGroup_Weapons(&xSystem, GROUP);
            W* pxLauncher = W::Create(pxGroup, LAUNCHER);
            pxLauncher->Setup();
            Kelto_PhysicalObject_AttachmentManager* pxManager = pxOwner->GetAttachmentManager();
            ASSERT_NE(pxManager, nullptr);
            // Asks for the ID anew on each call, because hanging the launcher again can give the
            // round another one; an ID of 0 means that there is no round attachment at all.
            const auto Shown = [&] {
                const u32 uID = pxLauncher->GetExtraAttachmentID(1);
                return uID != 0 && pxManager->IsAttachmentAttached(uID);
            };
            ASSERT_EQ(pxLauncher->GetRoundsInClip(), 1u);
            ASSERT_TRUE(Shown()) << "a loaded launcher shows its round";

            // The shot takes the round off the model with it.
            pxLauncher->FireBullet(Kelto_Vector_3(0.0f, 0.0f, 1.0f));
            EXPECT_FALSE(Shown());

            // Hung again empty, it shows none; loaded, it does until a hit on the carried round
            // empties it.
            pxLauncher->SetSyncAmmo(0);
            pxLauncher->DetachFromOwner(pxManager);
            pxLauncher->AttachToOwner(ATTACHMENT, pxManager);
            EXPECT_FALSE(Shown()) << "an empty launcher";
            pxLauncher->SetSyncAmmo(1);
            pxLauncher->DetachFromOwner(pxManager);
            pxLauncher->AttachToOwner(ATTACHMENT, pxManager);
            ASSERT_TRUE(Shown());
            Kelto_Message* pxMessage = MakeMessage(TALMOR_MSGID_INVENTORY_REMOVE_ITEM, {GROUP, LAUNCHER});
            // The launcher is not hung again here: the message alone must both empty the magazine
            // and take the round off the model.
            EXPECT_TRUE(xSystem.HandleMessage(pxMessage));
            Kelto_Network::FreeMessage(pxMessage);
            EXPECT_EQ(pxLauncher->GetRoundsInClip(), 0u);
            EXPECT_FALSE(Shown());
            // The model comes off while the inventory and the attachment manager still exist.
            pxLauncher->DetachFromOwner(pxManager);
        }
        // The inventory system ended with the block above, so the owner must let go of its address
        // before the entities are destroyed.
        pxOwner->m_pxInventory = nullptr;
        Kelto_Entity_System::DestroyAllEntities();
    }
    // The objects go first, while the physics system they belong to is still running.
    Kelto_Physics_Object::DestroyAll();
    Kelto_Physics_System::Shutdown();
}
