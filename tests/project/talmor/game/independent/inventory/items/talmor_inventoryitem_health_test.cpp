/*
 * Tests a health pack through its use: when it may start, when it spends a unit and who announces
 * the restore. Ticks carry the pack from BEGIN_USING to USING, where the unit goes and the master
 * sends its message, and then back to IDLING. One owner can have a client copy and a server copy
 * of the pack; each spends its own unit, and the server copy waits for a client twin that is still
 * on its way to USING. A restore that reaches the server copy goes through SpendOnRestore, which
 * must cost one unit per use whether it comes before or after the copy's own step.
 */
#include <gtest/gtest.h>

#include "project/talmor/game/independent/inventory/items/talmor_inventoryitem_health.h"
#include "tests/project/talmor/game/independent/inventory/items/talmor_itemuse_test_support.h"
#include "tests/support/talmor_test_cheats.h"

using namespace talmor_itemuse_test;
using kelto_attachment_test::Param;

namespace
{
typedef Talmor_Inventory_Item I;
typedef Talmor_InventoryItem_Health H;
const u32 MEDKIT = 0x6E6E1001;
const u32 RIFLE = 0x6E6E1002;

class TalmorHealthItemTest : public ItemUseFixture
{
protected:
    void SetUp() override
    {
        ItemUseFixture::SetUp();
        // The tests count on these values: a pack starts with 2 units and restores in mode 2, by
        // 40 over a duration of 5.
        kelto_attachment_test::AddBlueprint(I::uITEM_BLUEPRINT_TYPE, MEDKIT,
                                            {Param{0x51DDE356, 'i', 0, 0, 0.0f}, Param::FloatKey(0x28B065EF, 3.0f),
                                             Param::FloatKey(0x1A7037CF, 2.0f), Param{0x8A93967E, 'i', 0, 2, 0.0f},
                                             Param::FloatKey(0x7D2106EC, 40.0f), Param::FloatKey(0xBB35737F, 5.0f)});
    }
};
} // namespace

TEST_F(TalmorHealthItemTest, APackIsUsableOnlyBelowFullHealthWithTheWeaponStrictlyIdle)
{
    Owner xOwner;
    H* pxPack = xOwner.Make<H>(true, MEDKIT);
    ASSERT_NE(pxPack, nullptr);
    EXPECT_EQ(pxPack->GetRestoreMode(), 2);
    struct Case
    {
        f32 fHealth;
        u32 uQuantity;
        // The last case is below full health and fails only because no unit is left.
        bool bUsable;
    } axCases[] = {{50.0f, 2, true}, {100.0f, 2, false}, {99.9f, 0, false}};
    for (const Case& x : axCases)
    {
        m_xView.m_fHealth = x.fHealth;
        pxPack->SetQuantity(x.uQuantity);
        EXPECT_EQ(pxPack->CanUse(), x.bUsable) << x.fHealth << " " << x.uQuantity;
    }
    pxPack->SetQuantity(2);

    // A weapon being drawn (not strictly idle) stops the pack; an idle one does not.
    Talmor_Inventory_Group* pxWeapons = xOwner.xClient.GetGroup(Talmor_Inventory_System::uGROUP_WEAPON);
    TestItem* pxWeapon = new TestItem(pxWeapons, RIFLE, {I::ACTIVATING});
    // Without automatic progress the weapon stays in ACTIVATING until it is told to go on, which
    // holds the state open long enough to test against it.
    pxWeapon->m_bAutoProgress = false;
    ASSERT_TRUE(pxWeapons->SetCurrentItem(RIFLE, true, false, false));
    ASSERT_TRUE(pxWeapon->Activate(false, 0));
    // Activate only asks for the state; the update enters it.
    pxWeapon->Update();
    ASSERT_EQ(pxWeapon->GetCurrentState(), I::ACTIVATING);
    EXPECT_FALSE(pxPack->CanBeginUsing(1, 0));
    pxWeapon->ProgressIdling();
    pxWeapon->Update();
    ASSERT_TRUE(pxWeapon->IsIdling(true));
    EXPECT_TRUE(pxPack->CanBeginUsing(1, 0));
}

// The pack starts with 2 units, so the second use also covers the one that empties it.
TEST_F(TalmorHealthItemTest, TheMasterSendsOneRestorePerUseOnEnteringUsing)
{
    Owner xOwner;
    H* pxPack = xOwner.Make<H>(true, MEDKIT);
    for (u32 uUse = 1; uUse <= 2; ++uUse)
    {
        SCOPED_TRACE(uUse);
        ASSERT_TRUE(pxPack->RequestBeginUsage(1, 0));
        // The first tick enters BEGIN_USING, where nothing is spent or sent yet; the second enters
        // USING, where both happen.
        Tick(pxPack);
        ASSERT_EQ(pxPack->GetCurrentState(), I::BEGIN_USING);
        EXPECT_TRUE(Sent(TALMOR_MSGID_INVENTORY_RESTORE_HEALTH).size() == uUse - 1) << "not before USING";
        Tick(pxPack);
        EXPECT_EQ(pxPack->GetCurrentState(), I::USING);
        EXPECT_EQ(pxPack->GetQuantity(), 2u - uUse);
        for (int i = 0; i < 3; ++i)
            Tick(pxPack);
        EXPECT_EQ(pxPack->GetCurrentState(), I::IDLING);
        const std::vector<SeenMessage> axRestore = Sent(TALMOR_MSGID_INVENTORY_RESTORE_HEALTH);
        ASSERT_EQ(axRestore.size(), uUse);
        EXPECT_EQ(axRestore.back().auWords, (std::vector<u32>{2, W(40.0f), W(5.0f)})) << "12 bytes: mode, amount, duration";
        EXPECT_EQ(axRestore.back().uFrom, (u32)OWNER);
        EXPECT_TRUE(axRestore.back().bGuaranteed);
    }

    // A copy that only follows the master spends its unit but announces nothing.
    Delivered().clear();
    Owner xFollower(false, OWNER + 1);
    H* pxCopy = xFollower.Make<H>(true, MEDKIT);
    // A follower is told to begin and doesn't request it, so BeginUsing is called directly.
    ASSERT_TRUE(pxCopy->BeginUsing(1, 0));
    for (int i = 0; i < 3; ++i)
        Tick(pxCopy);
    EXPECT_EQ(pxCopy->GetCurrentState(), I::USING);
    EXPECT_EQ(pxCopy->GetQuantity(), 1u);
    EXPECT_TRUE(Sent(TALMOR_MSGID_INVENTORY_RESTORE_HEALTH).empty());
}

TEST_F(TalmorHealthItemTest, TheServerCopyWaitsWhileItsTwinHeadsForUsing)
{
    // The owner isn't a master, and the flag given to Make puts one pack on the client side and
    // one on the server side, which makes them twins.
    Owner xOwner(false);
    H* pxTwin = xOwner.Make<H>(true, MEDKIT);
    H* pxServer = xOwner.Make<H>(false, MEDKIT);
    ASSERT_TRUE(pxTwin->BeginUsing(1, 0));
    pxTwin->Update();
    ASSERT_EQ(pxTwin->GetCurrentState(), I::BEGIN_USING);
    ASSERT_TRUE(pxServer->BeginUsing(1, 0));
    // Without a twin three ticks would reach USING; here the server copy has to stay where it is.
    for (int i = 0; i < 3; ++i)
        Tick(pxServer);
    EXPECT_EQ(pxServer->GetCurrentState(), I::BEGIN_USING);
    EXPECT_EQ(pxServer->GetQuantity(), 2u);
    // The twin must move first, as the server copy looks at its state during its own tick.
    Tick(pxTwin);
    ASSERT_EQ(pxTwin->GetCurrentState(), I::USING);
    Tick(pxServer);
    EXPECT_EQ(pxServer->GetCurrentState(), I::USING);
    EXPECT_EQ(pxServer->GetQuantity(), 1u) << "each copy spends its own unit";
}

// The refill needs a player, a master and the cheat; each of the other cases lacks just one of
// them.
TEST_F(TalmorHealthItemTest, TheInfiniteAmmunitionCheatRefillsAnEmptyPackOnAPlayersMasterOnly)
{
    struct Case
    {
        const char* szName;
        bool bPlayer;
        bool bMaster;
        bool bCheat;
        bool bRefilled;
    } axCases[] = {
        {"a player's master with the cheat", true, true, true, true},
        {"a player's master without it", true, true, false, false},
        {"an AI owner's master with the cheat", false, true, true, false},
        {"a player's copy that follows its master", true, false, true, false},
    };
    Talmor_TestCheats xCheats;
    u32 uGuid = OWNER + 10;
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        Talmor_TestCheats::Set(Talmor_Cheat_System::uCHEAT_PLAYER_INFINITEAMMO, x.bCheat);
        Owner xOwner(x.bMaster, uGuid++);
        xOwner.pxObject->m_bPlayer = x.bPlayer;
        xOwner.pxObject->m_bAI = !x.bPlayer;
        H* pxPack = xOwner.Make<H>(true, MEDKIT);
        ASSERT_NE(pxPack, nullptr);
        // With a maximum of 0, a refilled pack and an untouched one would look the same.
        ASSERT_GT(pxPack->GetMaxQuantity(), 0u);
        pxPack->SetQuantity(0);
        Tick(pxPack);
        EXPECT_EQ(pxPack->GetQuantity(), x.bRefilled ? pxPack->GetMaxQuantity() : 0u);
    }
}

// The begin-using and restore messages of one use may reach the server in one frame, and the
// restore is then handled before the copy's own step of that use: still one unit a use.
TEST_F(TalmorHealthItemTest, TheServerCopySpendsOneUnitAUseWhateverItsRestoresOrder)
{
    struct Case
    {
        const char* szName;
        bool bRestoreFirst;
    } axCases[] = {{"the restore after the copy's step", false}, {"the restore in the frame of the begin-using", true}};
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        Owner xServerSide(false, OWNER + 1);
        H* pxCopy = xServerSide.Make<H>(false, MEDKIT);
        ASSERT_EQ(pxCopy->GetQuantity(), 2u);
        for (u32 uUse = 1; uUse <= 2; ++uUse)
        {
            ASSERT_TRUE(pxCopy->BeginUsing(1, 0));
            if (x.bRestoreFirst)
            {
                // The restore takes the unit ahead of the copy's step, so entering USING in the
                // ticks below must not take a second one.
                EXPECT_TRUE(pxCopy->SpendOnRestore());
            }
            for (int i = 0; i < 3; ++i)
                Tick(pxCopy);
            ASSERT_EQ(pxCopy->GetCurrentState(), I::USING);
            if (!x.bRestoreFirst)
            {
                // The step has already paid for this use. The call still answers true, but the
                // quantity must not drop again.
                EXPECT_TRUE(pxCopy->SpendOnRestore());
            }
            EXPECT_EQ(pxCopy->GetQuantity(), 2u - uUse) << "use " << uUse;
            // Nothing else ends the use on this copy, so it is sent back to idle by hand before
            // the next one.
            ASSERT_TRUE(pxCopy->BeginIdling(I::USING, false, I::TRANSITION_ORDINARY));
            for (int i = 0; i < 3; ++i)
                Tick(pxCopy);
            ASSERT_EQ(pxCopy->GetCurrentState(), I::IDLING);
        }
        EXPECT_FALSE(pxCopy->SpendOnRestore()) << "two uses, two restores, nothing left for a third";
    }
}
