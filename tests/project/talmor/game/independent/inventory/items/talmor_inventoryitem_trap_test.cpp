/*
 * Drives trap and trip mine items through their use states frame by frame and checks what is
 * shown, sent, spent and refused. An item is made as a client copy, which plays the animations and
 * on the master sends the create-trap message, or as a server copy, which follows begin-using and
 * begin-idling calls and decides whether an arriving placement may be laid. Both sides meet in the
 * payload: mine or trap position and orientation, item hash and, for a trip mine, the wire's
 * anchor. The shared m_xView stands in for the actor and the world, so a test sets ground, aim or
 * animation events there before the tick or CanUse call that reads them. Further tests cover
 * entity creation on the server, the item class each item type makes, and the line check along a
 * wire.
 */
#include <gtest/gtest.h>

#include "tests/kelto/independent/debugging/kelto_logtest_support.h"
#include "tests/kelto/independent/animation/kelto_animation_test_support.h"

#include "kelto/independent/core/kelto_hashid.h"

#include "kelto/independent/animation/kelto_hierarchy_tween.h"

#include "kelto/independent/animation/kelto_animation.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "kelto/independent/entity/kelto_entity_system.h"
#include "project/talmor/game/independent/inventory/items/talmor_inventoryitem_health.h"
#include "project/talmor/game/independent/inventory/items/talmor_inventoryitem_projectile.h"
#include "project/talmor/game/independent/inventory/items/talmor_inventoryitem_trap.h"
#include "project/talmor/game/independent/inventory/items/talmor_inventoryitem_tripmine.h"
#include "tests/project/talmor/game/independent/inventory/items/talmor_itemuse_test_support.h"
#include "tests/kelto/independent/entity/kelto_los_test_support.h"
#include "project/talmor/game/independent/inventory/items/talmor_itemuse_actorview.h"

using namespace talmor_itemuse_test;
using kelto_attachment_test::Param;

namespace
{
typedef Talmor_Inventory_Item I;
typedef Talmor_InventoryItem_Trap T;
typedef Talmor_InventoryItem_TripMine M;
// The kind in these notes is the value SetUp stores under key 0x8060C0E6. Kind 0 asks for the
// ground again on each tick of the laying and kind 1 does not.
const u32 SNARE = 0x6E6E2001;     // kind 0
const u32 SNARE_K1 = 0x6E6E2002;  // a trap item of kind 1
const u32 TRIPMINE = 0x6E6E2003;
const u32 TRIPMINE_ON_GRAVEL = 0x6E6E2004;
const u32 GROUND_EFFECT = 0x6E6E20EF;
const u32 ANIM_LAY = 0x3F888632;

class TalmorTrapItemTest : public ItemUseFixture
{
protected:
    // A server copy's use of its trip mine, begun and ended as its master tells: the master tells of
    // its END_USING before it fixes the wire.
    void EndAUse(M* pxCopy)
    {
        // An ASSERT that fails in this helper leaves only the helper, not the test that called it.
        // A caller that relies on the copy being IDLING afterwards can check HasFatalFailure.
        ASSERT_TRUE(pxCopy->BeginUsing(1, 0));
        // A trip mine passes through BEGIN_USING, so its copy needs two ticks to reach USING,
        // where a plain trap needs one.
        Tick(pxCopy);
        Tick(pxCopy);
        ASSERT_EQ(pxCopy->GetCurrentState(), I::USING);
        ASSERT_TRUE(pxCopy->BeginIdling(I::USING, false, I::TRANSITION_ORDINARY));
        // The way back also takes two ticks, since END_USING lies between USING and IDLING for a
        // trip mine.
        Tick(pxCopy);
        Tick(pxCopy);
        ASSERT_EQ(pxCopy->GetCurrentState(), I::IDLING);
    }
    // The base fixture is set up first and torn down last, so the systems double and the
    // blueprints exist only inside its lifetime.
    void SetUp() override
    {
        ItemUseFixture::SetUp();
        m_pxSystems = new kelto_attachment_test::SystemsDouble;
        // Key 0x51DDE356 holds the item type, and 8 makes a plain trap. The two blueprints differ
        // only in kind, so a difference in behaviour between them comes from the kind alone.
        for (auto x : {std::pair<u32, s32>{SNARE, 0}, {SNARE_K1, 1}})
            kelto_attachment_test::AddBlueprint(I::uITEM_BLUEPRINT_TYPE, x.first,
                                                {Param{0x51DDE356, 'i', 0, 8, 0.0f}, Param::FloatKey(0x28B065EF, 3.0f),
                                                 Param::FloatKey(0x1A7037CF, 3.0f), Param{0x8060C0E6, 'i', 0, x.second, 0.0f}});
        // Type 9 makes a trip mine. The wire tests agree with the 1.0 and 4.0 set at the end:
        // lengths of 2 and 4 are taken, 0.5 and 4.5 are refused.
        kelto_attachment_test::AddBlueprint(I::uITEM_BLUEPRINT_TYPE, TRIPMINE,
                                            {Param{0x51DDE356, 'i', 0, 9, 0.0f}, Param::FloatKey(0x28B065EF, 3.0f),
                                             Param::FloatKey(0x1A7037CF, 3.0f), Param{0x8060C0E6, 'i', 0, 1, 0.0f},
                                             Param::FloatKey(0xCC9B78CB, 1.0f), Param::FloatKey(0xBF819EDD, 4.0f)});
        // Same values as TRIPMINE plus the ground effect's hash, so the ground effect test
        // compares two mines that differ in nothing else.
        kelto_attachment_test::AddBlueprint(I::uITEM_BLUEPRINT_TYPE, TRIPMINE_ON_GRAVEL,
                                            {Param{0x51DDE356, 'i', 0, 9, 0.0f}, Param::FloatKey(0x28B065EF, 3.0f),
                                             Param::FloatKey(0x1A7037CF, 3.0f), Param{0x8060C0E6, 'i', 0, 1, 0.0f},
                                             Param::FloatKey(0xCC9B78CB, 1.0f), Param::FloatKey(0xBF819EDD, 4.0f),
                                             Param::HashKey(0x48FA4770, GROUND_EFFECT)});
    }
    void TearDown() override
    {
        delete m_pxSystems;
        ItemUseFixture::TearDown();
    }
    // Lays on the master's client copy up to the laying animation playing in USING.
    T* StartLaying(Owner& rxOwner, u32 uHash)
    {
        // The helpers that return an item use EXPECT throughout, because a gtest ASSERT can only
        // stand in a function returning void. After a failure here the test therefore runs on with
        // the item as it is.
        T* pxTrap = rxOwner.Make<T>(true, uHash);
        EXPECT_TRUE(pxTrap->CanUse());
        EXPECT_TRUE(pxTrap->RequestBeginUsage(1, 0));
        Tick(pxTrap);
        EXPECT_EQ(pxTrap->GetCurrentState(), I::USING);
        EXPECT_NE(pxTrap->GetLayingAnimation(), 0u);
        return pxTrap;
    }
    void Event(Talmor_Inventory_Item* pxItem, u32 uEvents)
    {
        // The view reports the events for exactly one tick and is then cleared. Left set, the next
        // plain Tick would see the same show or place event a second time.
        m_xView.m_uEvents = uEvents;
        Tick(pxItem);
        m_xView.m_uEvents = 0;
    }
    // A trip mine on the master up to choosing the anchor (strictly using) with the mine body at the ground spot.
    M* LayMineBody(Owner& rxOwner, u32 uHash = TRIPMINE)
    {
        // The caller sets m_xView.m_xGround beforehand, because the mine body comes to lie at the
        // ground spot. A test that wants an anchor moves m_xGround afterwards and starts a new
        // frame.
        M* pxMine = rxOwner.Make<M>(true, uHash);
        EXPECT_TRUE(pxMine->RequestBeginUsage(1, 0));
        Tick(pxMine);
        EXPECT_EQ(pxMine->GetCurrentState(), I::BEGIN_USING);
        Event(pxMine, T::uEVENT_SHOW);
        EXPECT_TRUE(pxMine->IsCoilInHand());
        EXPECT_TRUE(pxMine->AreModelsOut());
        // With the coil in hand the body's animation and what it carries lose render bit 0, once.
        EXPECT_EQ(m_xView.m_abBodyRenderFlags, std::vector<bool>{false});
        // A place event in BEGIN_USING only puts the body down and frees the hand of the coil. The
        // create-trap message waits for the place event in END_USING, when the anchor is known.
        Event(pxMine, T::uEVENT_PLACE);
        EXPECT_FALSE(pxMine->IsCoilInHand());
        // BEGIN_USING lasts as long as its animation, so the view has to stop the animation before
        // the next tick can move the mine on to USING.
        m_xView.Stop(pxMine->GetLayingAnimation());
        Tick(pxMine);
        EXPECT_TRUE(pxMine->IsUsing(true));
        return pxMine;
    }

    kelto_attachment_test::SystemsDouble* m_pxSystems = nullptr;
};

// Records what the trap entities would be made with.
class FactoryDouble : public Talmor_TrapEntityFactory
{
public:
    // Registration is global and tied to this object's lifetime. The destructor resets it to null,
    // so a later test doesn't reach a dead double, and two doubles must not overlap.
    FactoryDouble() { Talmor_InventoryItem_Trap::SetEntityFactory(this); }
    ~FactoryDouble() override { Talmor_InventoryItem_Trap::SetEntityFactory(nullptr); }
    // The payload's bytes are ignored and only its size is kept. The entity carries the class and
    // GUID it was asked for, so a test can compare the returned entity with the record.
    Kelto_Entity_Server* CreateTrapEntity(u16 usClass, u32 uGuid, u32 uOwner, const u8*, u32 uSize) override
    {
        m_axMade.push_back({usClass, uGuid, uOwner, uSize});
        return new TestServerEntity(usClass, uGuid);
    }
    struct Made
    {
        u16 usClass;
        u32 uGuid;
        u32 uOwner;
        u32 uSize;
    };
    std::vector<Made> m_axMade;
};

// Builds a placement as it travels, little-endian: position (fX, 0, 2) in bytes 0 to 11,
// orientation (0, 0, 0, fW) in 12 to 27 and the item hash in 28 to 31. A trip mine's 60 bytes go
// on with seven more floats for the anchor, zero unless the test writes them. That puts the
// default anchor at the origin, about 2.24 from a mine at (1, 0, 2) and so within the wire's 4.2.
std::vector<u8> PlacePayload(u32 uHash, f32 fX = 1.0f, f32 fW = 1.0f, u32 uSize = 32)
{
    // The buffer has at least 32 bytes while it is filled, so the stores stay in bounds even for a
    // short payload. The resize at the end then cuts it: with uSize 31 the last byte of the hash
    // is gone.
    std::vector<u8> auc(std::max(uSize, 32u), 0);
    const f32 af[] = {fX, 0.0f, 2.0f, 0.0f, 0.0f, 0.0f, fW};
    for (u32 u = 0; u < 7; ++u)
        Kelto_Endian_StoreLEF32(auc.data() + 4 * u, af[u]);
    Kelto_Endian_StoreLE32(auc.data() + 28, uHash);
    auc.resize(uSize);
    return auc;
}
} // namespace

TEST_F(TalmorTrapItemTest, ThePlacementTestRunsOncePerFrame)
{
    Owner xOwner;
    T* pxTrap = xOwner.Make<T>(true, SNARE);
    // Counting starts after the item is made, so only the CanUse calls below are measured.
    m_xView.m_uPlacementTests = 0;
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(pxTrap->CanUse());
    EXPECT_EQ(m_xView.m_uPlacementTests, 1u);
    // The answer is kept for the frame, so a change of the ground shows only once the frame has
    // moved on.
    Frame(1.0 / 60.0);
    m_xView.m_bGround = false;
    EXPECT_FALSE(pxTrap->CanUse()) << "a new frame asks again";
    EXPECT_EQ(m_xView.m_uPlacementTests, 2u);

    // Not usable prone, in a movement state or without stock, whatever the ground says.
    m_xView.m_bGround = true;
    // The last answer kept was a refusal for want of ground. Without a new frame it could still be
    // in force, and the cases below would pass without testing the actor's state or the stock.
    Frame(1.0 / 60.0);
    struct Case
    {
        bool bProne;
        u32 uMovement;
        // Each case spoils one condition and leaves the other two good, so a refusal can be put
        // down to that condition.
        u32 uQuantity;
    } axCases[] = {{true, 0, 3}, {false, 2, 3}, {false, 0, 0}};
    for (const Case& x : axCases)
    {
        m_xView.m_bProne = x.bProne;
        m_xView.m_uMovementState = x.uMovement;
        pxTrap->SetQuantity(x.uQuantity);
        EXPECT_FALSE(pxTrap->CanUse());
    }
}

TEST_F(TalmorTrapItemTest, ALayPlacesTheTrapAtThePlaceEventAndSpendsAUnit)
{
    Owner xOwner;
    // The spot is set before the laying starts and has three different coordinates, so a swapped
    // or dropped one would show in the message words below.
    m_xView.m_xGround = Kelto_Vector_3(3.0f, 0.5f, -2.0f);
    T* pxTrap = StartLaying(xOwner, SNARE);
    EXPECT_EQ(m_xView.m_auPlayed.back(), ANIM_LAY);
    EXPECT_TRUE(m_xView.m_bAimLocked);
    EXPECT_FALSE(pxTrap->GetTrapFlags() & T::FLAG_MODEL_SHOWN) << "shown at the animation's show event";
    Event(pxTrap, T::uEVENT_SHOW);
    EXPECT_TRUE(pxTrap->GetTrapFlags() & T::FLAG_MODEL_SHOWN);
    EXPECT_TRUE(Sent(TALMOR_MSGID_INVENTORY_CREATE_TRAP).empty());
    // Both events arrive in one tick and both must take effect: the trap is placed and the aim is
    // let go.
    Event(pxTrap, T::uEVENT_PLACE | T::uEVENT_AIM_FREE);
    EXPECT_FALSE(m_xView.m_bAimLocked);
    const std::vector<SeenMessage> axPlace = Sent(TALMOR_MSGID_INVENTORY_CREATE_TRAP);
    ASSERT_EQ(axPlace.size(), 1u);
    // The words are the raw bits of the floats, so a zero coordinate is simply 0. The orientation
    // is the identity, with only its last component at 1.
    EXPECT_EQ(axPlace[0].auWords, (std::vector<u32>{W(3.0f), W(0.5f), W(-2.0f), 0, 0, 0, W(1.0f), SNARE}));
    EXPECT_EQ(axPlace[0].uFrom, (u32)OWNER);
    // The master spends the unit as it sends the message, 3 to 2, and not when the use ends.
    EXPECT_EQ(pxTrap->GetQuantity(), 2u);
    // Ending the animation ends the use. The count of messages after it shows that going back to
    // IDLING doesn't place a second trap.
    m_xView.Stop(pxTrap->GetLayingAnimation());
    Tick(pxTrap);
    EXPECT_EQ(pxTrap->GetCurrentState(), I::IDLING);
    EXPECT_EQ(Sent(TALMOR_MSGID_INVENTORY_CREATE_TRAP).size(), 1u);
}

TEST_F(TalmorTrapItemTest, LosingTheGroundCancelsAndACancelSpendsNothingAnywhere)
{
    Owner xOwner;
    T* pxTrap = StartLaying(xOwner, SNARE);
    Event(pxTrap, T::uEVENT_SHOW);
    // A kind 0 trap asks for the ground again while the animation plays, so losing it after the
    // show event but before the place event still cancels the use.
    m_xView.m_bGround = false;
    Tick(pxTrap);
    Tick(pxTrap);
    EXPECT_EQ(pxTrap->GetCurrentState(), I::IDLING);
    EXPECT_EQ(pxTrap->GetTransitionType(), (u32)I::TRANSITION_CANCELLED);
    EXPECT_EQ(m_xView.m_uHeld, 1u) << "the laying animation is held where it was";
    EXPECT_TRUE(Sent(TALMOR_MSGID_INVENTORY_CREATE_TRAP).empty());
    EXPECT_EQ(pxTrap->GetQuantity(), 3u);
    EXPECT_FALSE(pxTrap->HasAttachment());

    // The server copy follows the messages: only an ordinary end spends its unit.
    struct Case
    {
        u32 uTransition;
        u32 uQuantity;
    } axCases[] = {{I::TRANSITION_CANCELLED, 3}, {I::TRANSITION_ORDINARY, 2}};
    for (const Case& x : axCases)
    {
        // The master's copy above is still alive, so the server side takes a different owner id.
        Owner xServerSide(false, OWNER + 1);
        T* pxCopy = xServerSide.Make<T>(false, SNARE);
        ASSERT_TRUE(pxCopy->BeginUsing(1, 0));
        Tick(pxCopy);
        ASSERT_EQ(pxCopy->GetCurrentState(), I::USING);
        ASSERT_TRUE(pxCopy->BeginIdling(I::USING, false, x.uTransition));
        Tick(pxCopy);
        EXPECT_EQ(pxCopy->GetCurrentState(), I::IDLING);
        // No placement reached this copy. A plain trap's server copy still spends at an ordinary
        // end, 3 to 2, whereas a trip mine's copy waits for the placement or the master's count.
        EXPECT_EQ(pxCopy->GetQuantity(), x.uQuantity) << x.uTransition;
    }
}

// The server lays what the placing actor's inventory holds: a trap item of the placement's hash,
// in a use that has laid nothing yet, with a unit left, which the trap made spends. The end of
// that use spends no other, and the master's word never gives the server copy units back.
TEST_F(TalmorTrapItemTest, AServerCopyLaysOneTrapAUseFromTheUnitsItHolds)
{
    Owner xServerSide(false, OWNER + 1);
    Talmor_Inventory_System* pxHolder = &xServerSide.xServer;
    const std::vector<u8> aucPlace = PlacePayload(SNARE);
    const u32 uSender = OWNER + 1;
    Kelto_TestAssertCapture xAsserts;
    // The count of refusals is static and carries over from other tests, so it is only ever
    // compared with its value at the start.
    const u32 uRefusedBefore = T::GetRefusedPlacements();
    const Kelto_Vector_3 xPlacer(1.0f, 0.0f, 1.5f);
    // FindPlacingItem only judges and finds; it spends nothing until TakePlacement is called on
    // the item it returns. The placer stands 0.5 from the payload's spot at (1, 0, 2), so distance
    // plays no part in the refusals here.
    auto Takes = [&]() { return T::FindPlacingItem(pxHolder, aucPlace.data(), (u32)aucPlace.size(), uSender, xPlacer); };
    EXPECT_EQ(Takes(), nullptr) << "no such item held";
    EXPECT_EQ(T::FindPlacingItem(nullptr, aucPlace.data(), 32, uSender, xPlacer), nullptr) << "no inventory";

    T* pxCopy = xServerSide.Make<T>(false, SNARE);
    ASSERT_EQ(pxCopy->GetQuantity(), 3u);
    EXPECT_EQ(Takes(), nullptr) << "not in a use";
    ASSERT_TRUE(pxCopy->BeginUsing(1, 0));
    Tick(pxCopy);
    // This is the one call in the first use that succeeds, and thus the one that doesn't add to
    // the refusals summed up further down.
    ASSERT_EQ(Takes(), pxCopy);
    pxCopy->TakePlacement();
    EXPECT_EQ(pxCopy->GetQuantity(), 2u) << "the unit goes with the trap made";
    EXPECT_EQ(Takes(), nullptr) << "one trap a use";
    // The master's count can only lower the server's: 9 leaves the 2 as it is, while the 1 given
    // later is taken over.
    pxCopy->SetSyncQuantity(9);
    EXPECT_EQ(pxCopy->GetQuantity(), 2u) << "the master's word adds no unit";
    ASSERT_TRUE(pxCopy->BeginIdling(I::USING, false, I::TRANSITION_CANCELLED));
    Tick(pxCopy);
    EXPECT_EQ(pxCopy->GetQuantity(), 2u) << "the end of a use that laid spends nothing more, even cancelled";
    pxCopy->SetSyncQuantity(1);
    EXPECT_EQ(pxCopy->GetQuantity(), 1u) << "but follows it down";

    // The last unit, then none.
    for (u32 uLeft : {0u, 0u})
    {
        // A use may begin with no unit left. The first round spends the last one by its placement,
        // 1 to 0. The second finds no item to lay, and its ordinary end must leave 0 rather than
        // wrap the unsigned count.
        ASSERT_TRUE(pxCopy->BeginUsing(1, 0));
        Tick(pxCopy);
        if (T* pxItem = Takes())
            pxItem->TakePlacement();
        ASSERT_TRUE(pxCopy->BeginIdling(I::USING, false, I::TRANSITION_ORDINARY));
        Tick(pxCopy);
        EXPECT_EQ(pxCopy->GetQuantity(), uLeft);
    }
    EXPECT_EQ(T::GetRefusedPlacements(), uRefusedBefore + 5) << "none held, no inventory, no use, twice a use, none left";

    // A trip mine's copy spends its unit in END_USING unless the placement did: here the
    // begin-idling and the placement reach it in one frame, before its own step.
    M* pxMine = xServerSide.Make<M>(false, TRIPMINE);
    ASSERT_TRUE(pxMine->BeginUsing(1, 0));
    Tick(pxMine);
    Tick(pxMine);
    ASSERT_EQ(pxMine->GetCurrentState(), I::USING);
    // No tick follows before the placement is looked up, so the copy has been told to idle but has
    // not yet stepped. The placement must still be accepted for this use.
    ASSERT_TRUE(pxMine->BeginIdling(I::USING, false, I::TRANSITION_ORDINARY));
    const std::vector<u8> aucMine = PlacePayload(TRIPMINE, 1.0f, 1.0f, 60);
    T* pxLaying = T::FindPlacingItem(pxHolder, aucMine.data(), 60, uSender, xPlacer);
    ASSERT_EQ(pxLaying, pxMine);
    pxLaying->TakePlacement();
    // These two ticks take the mine through END_USING, where the unit already spent by the
    // placement must not be spent again: 3 becomes 2, not 1.
    Tick(pxMine);
    Tick(pxMine);
    EXPECT_EQ(pxMine->GetCurrentState(), I::IDLING);
    EXPECT_EQ(T::FindPlacingItem(pxHolder, aucMine.data(), 60, uSender, xPlacer), nullptr) << "one mine a use";
    EXPECT_EQ(pxMine->GetQuantity(), 2u);
    // The mark of having placed belongs to one use and is gone once the item idles. The refusal
    // just above shows that clearing it does not open the finished use to a second placement.
    EXPECT_FALSE(pxMine->HasPlacedThisUse());
}

TEST_F(TalmorTrapItemTest, ATrapRefusesTheReleaseTransitionAndKindOneSkipsTheReTest)
{
    Owner xOwner;
    T* pxTrap = StartLaying(xOwner, SNARE);
    // Letting go of the use button must not break off a laying. The refusal is checked both for
    // the order to idle and for the owner's own request, and the tick after them shows that
    // neither left anything pending.
    EXPECT_FALSE(pxTrap->BeginIdling(I::USING, false, I::TRANSITION_USE_RELEASED));
    EXPECT_FALSE(pxTrap->RequestEndUsage(false, I::TRANSITION_USE_RELEASED));
    Tick(pxTrap);
    EXPECT_EQ(pxTrap->GetCurrentState(), I::USING);

    for (auto x : {std::pair<u32, u32>{SNARE, 3}, {SNARE_K1, 0}})
    {
        Owner xOther(true, OWNER + 1);
        T* pxItem = StartLaying(xOther, x.first);
        // StartLaying has already asked for the ground once through CanUse, so the count is reset
        // to measure only the three ticks: one test per tick for kind 0, none for kind 1.
        m_xView.m_uPlacementTests = 0;
        for (int i = 0; i < 3; ++i)
            Tick(pxItem);
        EXPECT_EQ(m_xView.m_uPlacementTests, x.second) << std::hex << x.first;
    }
}

TEST_F(TalmorTrapItemTest, APlaceMessageThatCannotBeMadeKeepsTheUnit)
{
    Owner xOwner;
    T* pxTrap = StartLaying(xOwner, SNARE);
    Event(pxTrap, T::uEVENT_SHOW);
    // With the network down the message cannot be made when the place event comes. The unit is
    // spent only after a successful send, so a failure here costs the player nothing.
    Kelto_Network::Shutdown();
    Event(pxTrap, T::uEVENT_PLACE);
    EXPECT_EQ(pxTrap->GetQuantity(), 3u) << "nothing sent, nothing spent";
}

TEST_F(TalmorTrapItemTest, TheServerMakesATrapOrTripMineOwnedByTheSenderFromAFinitePlacement)
{
    // The double must be registered before the first CreateServerTrap call and outlive the last
    // one.
    FactoryDouble xFactory;
    const u32 SENDER = 1234;
    const f32 fNaN = std::numeric_limits<f32>::quiet_NaN();
    const f32 fInf = std::numeric_limits<f32>::infinity();
    struct Case
    {
        const char* szName;
        std::vector<u8> aucPayload;
        bool bMade;
        u16 usClass;
    } axCases[] = {
        {"trap", PlacePayload(SNARE), true, T::usCLASS_TRAP},
        {"kind 1: trip mine", PlacePayload(TRIPMINE, 1.0f, 1.0f, 60), true, T::usCLASS_TRIPMINE},
        {"NaN position", PlacePayload(SNARE, fNaN), false, 0},
        {"infinite orientation", PlacePayload(SNARE, 1.0f, fInf), false, 0},
        {"short", PlacePayload(SNARE, 1.0f, 1.0f, 31), false, 0},
        {"unknown item", PlacePayload(0x6E6E2FFF), false, 0},
    };
    // Kept across all cases, so a GUID given to the trap and then again to the trip mine would be
    // caught.
    std::set<u32> xGuids;
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        xFactory.m_axMade.clear();
        Kelto_Entity_Server* pxEntity = T::CreateServerTrap(x.aucPayload.data(), (u32)x.aucPayload.size(), SENDER);
        EXPECT_EQ(pxEntity != nullptr, x.bMade);
        if (!x.bMade)
        {
            // A bad payload has to be turned away before the factory is asked, not after an entity
            // has been made.
            EXPECT_TRUE(xFactory.m_axMade.empty());
            continue;
        }
        ASSERT_EQ(xFactory.m_axMade.size(), 1u);
        EXPECT_EQ(xFactory.m_axMade[0].usClass, x.usClass);
        EXPECT_EQ(xFactory.m_axMade[0].uOwner, SENDER);
        EXPECT_EQ(xFactory.m_axMade[0].uSize, (u32)x.aucPayload.size());
        EXPECT_TRUE(xGuids.insert(xFactory.m_axMade[0].uGuid).second) << "a new GUID each";
        EXPECT_EQ(pxEntity->GetGuid(), xFactory.m_axMade[0].uGuid);
        EXPECT_EQ(pxEntity->GetBlueprintTypeHash(), (u32)I::uITEM_BLUEPRINT_TYPE);
        // The made entity must name the blueprint whose hash came in the payload, read back here
        // from byte 28.
        EXPECT_EQ(pxEntity->GetBlueprintHash(), Kelto_Endian_LoadLE32(x.aucPayload.data() + 28));
    }
    // The loop above has already added refusals, so the count is taken afresh here.
    const u32 uRefusedBefore = T::GetRefusedPlacements();
    Kelto_TestAssertCapture xAsserts;
    // The payload is a temporary that lives until the end of the full expression, so its data
    // stays valid during the call.
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(T::CreateServerTrap(PlacePayload(SNARE, fNaN).data(), 32, SENDER), nullptr);
    EXPECT_EQ(T::GetRefusedPlacements(), uRefusedBefore + 40) << "every refusal is counted for the report";
    // A peer that repeats itself is noted a few times, not forty, and never as an assertion report.
    const int iNotes = Kelto_Occurrences(xAsserts.DebugOutput(), "refused: position or orientation not finite");
    EXPECT_GE(iNotes, 1);
    EXPECT_LT(iNotes, 8);
    EXPECT_EQ(xAsserts.Count("refused: position or orientation not finite"), 0u);
}

TEST_F(TalmorTrapItemTest, EachItemTypeOfTheUsedItemsMakesItsOwnItemClass)
{
    enum Kind
    {
        HEALTH,
        PROJECTILE,
        TRAP,
        TRIP_MINE
    };
    // Several types share a class: 5, 7 and 12 make projectiles, 8 and 10 make plain traps. Only 9
    // makes a trip mine.
    const std::pair<s32, Kind> axCases[] = {{0, HEALTH}, {5, PROJECTILE}, {7, PROJECTILE}, {12, PROJECTILE},
                                            {8, TRAP},   {10, TRAP},      {9, TRIP_MINE}};
    Owner xOwner;
    for (const auto& x : axCases)
    {
        SCOPED_TRACE(x.first);
        // Each type gets a hash of its own, such as 0x6E6E3009 for type 9, clear of the blueprints
        // SetUp has added.
        const u32 uHash = 0x6E6E3000u + (u32)x.first;
        // Only the type is given, so creation has to manage without the other keys.
        kelto_attachment_test::AddBlueprint(I::uITEM_BLUEPRINT_TYPE, uHash, {Param{0x51DDE356, 'i', 0, x.first, 0.0f}});
        Talmor_Inventory_Item* pxItem =
            I::CreateItem(uHash, xOwner.xClient.GetGroup(Talmor_Inventory_System::uGROUP_ITEM));
        ASSERT_NE(pxItem, nullptr);
        EXPECT_EQ(dynamic_cast<Talmor_InventoryItem_Health*>(pxItem) != nullptr, x.second == HEALTH);
        EXPECT_EQ(dynamic_cast<Talmor_InventoryItem_Projectile*>(pxItem) != nullptr, x.second == PROJECTILE);
        // The trip mine derives from the trap, so type 9 passes both this cast and the next, and
        // only the next tells the two apart.
        EXPECT_EQ(dynamic_cast<T*>(pxItem) != nullptr, x.second == TRAP || x.second == TRIP_MINE);
        EXPECT_EQ(dynamic_cast<M*>(pxItem) != nullptr, x.second == TRIP_MINE);
    }
}

// ---------------------------------------------------------------------------
// Trip mine

TEST_F(TalmorTrapItemTest, AnAnchorTooNearTooFarOrBlockedIsRefusedWithFeedback)
{
    Owner xOwner;
    // The mine lies at (0, 0, 1) and each case puts the anchor at (distance, 0, 1), so the
    // distance in the table is exactly the wire's length.
    m_xView.m_xGround = Kelto_Vector_3(0.0f, 0.0f, 1.0f);
    M* pxMine = LayMineBody(xOwner);
    EXPECT_EQ(pxMine->GetMinePosition(), Kelto_Vector_3(0.0f, 0.0f, 1.0f)) << "the master lays at the ground spot";
    struct Case
    {
        const char* szName;
        f32 fDistance;
        bool bClear;
        bool bUsable;
    } axCases[] = {
        {"in range", 2.0f, true, true},   {"too short", 0.5f, true, false}, {"too long", 4.5f, true, false},
        {"blocked", 2.0f, false, false},  {"at the maximum", 4.0f, true, true},
    };
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        // The placement answer is kept per frame; without this each case would get the answer of
        // the one before it.
        Frame(1.0 / 60.0);
        m_xView.m_xGround = Kelto_Vector_3(x.fDistance, 0.0f, 1.0f);
        m_xView.m_bLineClear = x.bClear;
        // CanUse comes first because it runs the placement test that the feedback reports on. A
        // refusal sets the feedback to 4 and a usable spot puts it back to 0.
        EXPECT_EQ(pxMine->CanUse(), x.bUsable);
        EXPECT_EQ(pxMine->GetPlacementFeedback(), x.bUsable ? 0.0f : 4.0f);
    }
}

// A laid mine body with a ground effect probes the ground half a metre across it, from a quarter below, and
// starts the effect where the probe meets a material; a mine without one, or ground without a material, has none.
TEST_F(TalmorTrapItemTest, ALaidMineBodyStartsItsGroundEffectOnTheGroundsMaterial)
{
    const struct
    {
        const char* szCase;
        u32 uHash;
        u32 uMaterial;
        size_t uProbes;
        size_t uEffects;
    } axCases[] = {{"no ground effect", TRIPMINE, 0x77, 0, 0},
                   {"ground with a material", TRIPMINE_ON_GRAVEL, 0x77, 1, 1},
                   {"nothing under the mine", TRIPMINE_ON_GRAVEL, 0, 1, 0}};
    for (const auto& x : axCases)
    {
        SCOPED_TRACE(x.szCase);
        Owner xOwner;
        m_xView.m_xGround = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
        m_xView.m_uGroundMaterial = x.uMaterial;
        // The records in the view outlast a single case. The render flags must be cleared as well,
        // since LayMineBody expects exactly one entry in them.
        m_xView.m_axGroundProbes.clear();
        m_xView.m_axGroundEffects.clear();
        m_xView.m_abBodyRenderFlags.clear();
        M* pxMine = LayMineBody(xOwner, x.uHash);
        // The counts are asserted, not just expected, because the checks below index the first
        // element.
        ASSERT_EQ(m_xView.m_axGroundProbes.size(), x.uProbes);
        ASSERT_EQ(m_xView.m_axGroundEffects.size(), x.uEffects);
        if (x.uProbes)
        {
            EXPECT_NEAR(m_xView.m_axGroundProbes[0].second.Magnitude(), 0.5f, 1e-5f);
            // The probe starts a quarter from the mine and is half a metre long, so it reaches
            // equally far to either side of the spot.
            EXPECT_NEAR((m_xView.m_axGroundProbes[0].first - pxMine->GetMinePosition()).Magnitude(), 0.25f, 1e-5f);
        }
        if (x.uEffects)
        {
            EXPECT_EQ(m_xView.m_axGroundEffects[0].uEffect, GROUND_EFFECT);
            EXPECT_EQ(m_xView.m_axGroundEffects[0].uMaterial, 0x77u);
        }
    }
}

// The wire modifier puts the wire's end bone at the mine's anchor, in the wire's own frame; with no anchor
// model the wire ends at the mine.
TEST_F(TalmorTrapItemTest, TheWireModifierPutsTheWiresEndAtItsTarget)
{
    Owner xOwner;
    m_xView.m_xGround = Kelto_Vector_3(3.0f, 0.0f, 0.0f);
    M* pxMine = LayMineBody(xOwner);
    // The mine lays its body and goes on even when the wire's skin is not there; it just has no
    // modifier. The skin is added only afterwards, for a separate animation on which the modifier
    // is tried by hand.
    EXPECT_EQ(pxMine->GetWireModifier(), nullptr) << "no wire model without its skin";
    EXPECT_EQ(pxMine->GetWireTargetPoint(), pxMine->GetMinePosition());
    Kelto_TestAnimationSkin("TestLevel80TripWire", 3);
    Kelto_Animation xWire(Kelto_GetHashID("TestLevel80TripWire"));
    Kelto_Matrix_3x3 xIdentity;
    xIdentity.SetIdentity();
    // The wire stands at (1, 0, 0) unturned and the mine at (3, 0, 0), so the end bone must land
    // at (2, 0, 0) in the wire's own frame. Writing the world position would give (3, 0, 0) and
    // fail.
    xWire.SetPositionAndOrientation(Kelto_Vector_3(1.0f, 0.0f, 0.0f), xIdentity);
    Talmor_TripMineWireModifier xModifier(&xWire, *pxMine);
    EXPECT_EQ(xModifier.GetBoneDataSlot(), 4096);
    Kelto_Hierarchy_Tween* pxPose = xWire.GetPose();
    ASSERT_NE(pxPose, nullptr);
    // The skin has three bones, so bone 2 is the end, and the range given includes its last index.
    xModifier.UpdateBoneData(0, 2);
    EXPECT_EQ(pxPose->GetBone(2).m_xPosition, pxMine->GetMinePosition() - Kelto_Vector_3(1.0f, 0.0f, 0.0f));
    // A marker no calculation here would produce. The range 0 to 1 stops short of the end bone, so
    // the marker must survive the call.
    pxPose->GetBone(2).m_xPosition = Kelto_Vector_3(9.0f, 9.0f, 9.0f);
    xModifier.UpdateBoneData(0, 1);
    EXPECT_EQ(pxPose->GetBone(2).m_xPosition, Kelto_Vector_3(9.0f, 9.0f, 9.0f)) << "bones posed before the end";
}

TEST_F(TalmorTrapItemTest, AWireStretchedTooLongForTheGraceTimeCancels)
{
    Owner xOwner;
    m_xView.m_xGround = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    M* pxMine = LayMineBody(xOwner);
    // Beyond 4 x 1.05 for 1.5 s, back in range, then beyond for 2 s.
    m_xView.m_xGround = Kelto_Vector_3(4.3f, 0.0f, 0.0f);
    Frame(1.0 / 60.0);
    // The answer is not needed. The call makes the placement test run in the new frame, so that
    // the ticks measure the wire to the moved anchor.
    pxMine->CanUse();
    for (int i = 0; i < 15; ++i)
        Tick(pxMine, 0.1);
    EXPECT_NEAR(pxMine->GetStretchTimer(), 1.5f, 1e-3f);
    // 4.1 is longer than the 4 an anchor may have but shorter than the 4.2 of the stretch. It is
    // the stretch that decides whether the timer runs, so it goes back to 0.
    m_xView.m_xGround = Kelto_Vector_3(4.1f, 0.0f, 0.0f);
    Frame(1.0 / 60.0);
    pxMine->CanUse();
    Tick(pxMine);
    EXPECT_EQ(pxMine->GetStretchTimer(), 0.0f) << "back within the stretch resets the timer";
    m_xView.m_xGround = Kelto_Vector_3(4.3f, 0.0f, 0.0f);
    Frame(1.0 / 60.0);
    pxMine->CanUse();
    // Nineteen ticks of 0.1 make 1.9 s, still within the 2 s of grace. The last tick of 0.15
    // brings it to 2.05, well past the limit, so rounding in the sum of floats can't decide the
    // outcome.
    for (int i = 0; i < 19; ++i)
        Tick(pxMine, 0.1);
    EXPECT_TRUE(pxMine->IsUsing(true)) << "1.9 s too long";
    Tick(pxMine, 0.15);
    EXPECT_EQ(pxMine->GetCurrentState(), I::END_USING);
    EXPECT_EQ(m_xView.m_uHeld, 1u) << "the aiming animation is held and fades out";
    // END_USING holds until the faded animation is over, so the item only idles once the view
    // stops it.
    m_xView.Stop(pxMine->GetLayingAnimation());
    Tick(pxMine);
    EXPECT_EQ(pxMine->GetCurrentState(), I::IDLING);
    EXPECT_EQ(pxMine->GetTransitionType(), (u32)I::TRANSITION_CANCELLED);
    // A cancel leaves no preview, wire or coil and sends nothing.
    EXPECT_FALSE(pxMine->AreModelsOut());
    EXPECT_FALSE(pxMine->IsCoilInHand());
    EXPECT_EQ(pxMine->GetWireAttachment(), 0u);
    // The current trip mine is a static shared by all of them, so a cancelled mine must let go of
    // it.
    EXPECT_EQ(M::GetCurrentTripMine(), nullptr);
    EXPECT_FALSE(pxMine->HasAttachment());
    EXPECT_TRUE(Sent(TALMOR_MSGID_INVENTORY_CREATE_TRAP).empty());
    EXPECT_EQ(pxMine->GetQuantity(), 3u);
}

TEST_F(TalmorTrapItemTest, AFixedWireSendsBothEndsAndTheServerCopySpendsInEndUsing)
{
    Owner xOwner;
    m_xView.m_xGround = Kelto_Vector_3(1.0f, 0.0f, 0.0f);
    M* pxMine = LayMineBody(xOwner);
    // The anchor is 3 from the mine along z, inside the permitted range, and differs from the mine
    // in one coordinate only, so the message shows which end is which.
    m_xView.m_xGround = Kelto_Vector_3(1.0f, 0.0f, 3.0f);
    Frame(1.0 / 60.0);
    ASSERT_TRUE(pxMine->CanUse());
    ASSERT_TRUE(pxMine->RequestEndUsage(false, 0));
    Tick(pxMine);
    ASSERT_EQ(pxMine->GetCurrentState(), I::END_USING);
    // The same event that put the body down in BEGIN_USING now fixes the wire: in END_USING it
    // sends the message, spends the unit and takes the models away.
    Event(pxMine, T::uEVENT_PLACE);
    const std::vector<SeenMessage> axPlace = Sent(TALMOR_MSGID_INVENTORY_CREATE_TRAP);
    ASSERT_EQ(axPlace.size(), 1u);
    // Fifteen words of four bytes: 0 to 6 are the mine's position and orientation, 7 is the item
    // hash, 8 to 14 are the anchor's position and orientation.
    EXPECT_EQ(axPlace[0].auWords, (std::vector<u32>{W(1.0f), 0, 0, 0, 0, 0, W(1.0f), TRIPMINE, W(1.0f), 0, W(3.0f), 0, 0, 0,
                                                     W(1.0f)}))
        << "60 bytes: the mine, the item, the anchor";
    EXPECT_EQ(pxMine->GetQuantity(), 2u);
    EXPECT_FALSE(pxMine->AreModelsOut());

    // The server copy's end of the use spends nothing yet: the unit goes with the placement or
    // with the master's count, which here says it went (a laying) or stayed (a cancel).
    for (auto [uTransition, uLeft] : {std::pair<u32, u32>{I::TRANSITION_ORDINARY, 2}, {I::TRANSITION_CANCELLED, 3}})
    {
        Owner xServerSide(false, OWNER + 1);
        M* pxCopy = xServerSide.Make<M>(false, TRIPMINE);
        ASSERT_TRUE(pxCopy->BeginUsing(1, 0));
        Tick(pxCopy);
        Tick(pxCopy);
        ASSERT_EQ(pxCopy->GetCurrentState(), I::USING);
        ASSERT_TRUE(pxCopy->BeginIdling(I::USING, false, uTransition));
        Tick(pxCopy);
        Tick(pxCopy);
        EXPECT_EQ(pxCopy->GetCurrentState(), I::IDLING);
        // Both transitions leave 3 here, even the ordinary one. The copy cannot tell yet whether
        // the master laid anything, so spending now could put it below the master's count.
        EXPECT_EQ(pxCopy->GetQuantity(), 3u) << uTransition;
        pxCopy->SetSyncQuantity(uLeft);
        EXPECT_EQ(pxCopy->GetQuantity(), uLeft) << uTransition;
    }
}

TEST_F(TalmorTrapItemTest, ACopyThatFollowsLaysTheMineBodyFromTheActorsOwnPlaceAndFacing)
{
    struct Case
    {
        const char* szName;
        Kelto_Vector_3 xFacing;
        // The first facing (3, 4, 0) loses its height and becomes (1, 0, 0) at unit length. Half
        // of that added to the actor at (1, 0, 1) gives (1.5, 0, 1). A view straight down has no
        // length left once flattened, so the mine lies where the actor stands.
        Kelto_Vector_3 xMine;
    } axCases[] = {
        {"half a metre ahead along the flattened view", Kelto_Vector_3(3.0f, 4.0f, 0.0f), Kelto_Vector_3(1.5f, 0.0f, 1.0f)},
        {"looking straight down: no step", Kelto_Vector_3(0.0f, -1.0f, 0.0f), Kelto_Vector_3(1.0f, 0.0f, 1.0f)},
    };
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        m_xView.m_xPosition = Kelto_Vector_3(1.0f, 0.0f, 1.0f);
        m_xView.m_xAim = x.xFacing;
        // A decoy: a copy that wrongly took the ground spot, as the master does, would end up far
        // from either expected place.
        m_xView.m_xGround = Kelto_Vector_3(9.0f, 9.0f, 9.0f);
        Owner xFollower(false);
        M* pxMine = xFollower.Make<M>(true, TRIPMINE);
        // The follower is told to begin and doesn't request it, so no CanUse or placement test of
        // its own is involved.
        ASSERT_TRUE(pxMine->BeginUsing(1, 0));
        Tick(pxMine);
        Event(pxMine, T::uEVENT_SHOW);
        Event(pxMine, T::uEVENT_PLACE);
        EXPECT_NEAR((pxMine->GetMinePosition() - x.xMine).Magnitude(), 0.0f, 1e-5f);
        EXPECT_TRUE(Sent(TALMOR_MSGID_INVENTORY_CREATE_TRAP).empty()) << "only the master places";
    }
}

// A trip mine's wire is clear only when no entity but its owner stands on it, within its length.
class TalmorWireLineTest : public kelto_los_test::LOSFixture
{
};

TEST_F(TalmorWireLineTest, AnEntityOnTheWireBlocksItButNotTheOwnerOrOneBeyondOrBeside)
{
    const u32 uOwner = 21401;
    const struct
    {
        u32 uGuid;
        f32 fX;
        f32 fZ;
        // The line runs from the origin along z for 5. The first two boxes stand in the same place
        // and differ only in GUID, so the owner's exemption alone decides between them.
        bool bClear;
    } axCases[] = {
        {21402, 0.0f, 3.0f, false}, // on the wire
        {uOwner, 0.0f, 3.0f, true}, // the owner's own body
        {21403, 0.0f, 8.0f, true},  // beyond the wire's end
        {21404, 3.0f, 3.0f, true},  // beside it
    };
    // This is the real actor view, not the double the item tests use, so the line is checked
    // against actual entities.
    Talmor_ItemUse_ActorView xView;
    for (const auto& x : axCases)
    {
        SCOPED_TRACE(x.uGuid);
        auto* pxBox = new kelto_los_test::BoxRenderable(x.uGuid, kelto_los_test::BoxAround(x.fX, 0.0f, x.fZ));
        // The line test looks entities up in the tree, so the new box has to be entered before
        // asking.
        UpdateBVH();
        EXPECT_EQ(x.bClear, xView.IsLineClear(uOwner, Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Vector_3(0.0f, 0.0f, 1.0f), 5.0f));
        // Each box goes before the next case, or the one on the wire would block all the cases
        // after it.
        pxBox->PreDestructionShutdown();
        delete pxBox;
    }
}

// The master tells the server of the end of the use at once and sends the place message only
// later, at the fixing animation's event; by then the server's copy has ended its use. The mine
// is laid all the same, once, for the one unit both copies spend.
TEST_F(TalmorTrapItemTest, ATripMineFixedOnTheMasterIsLaidOnceOnTheServerInTheOrderTheMasterSends)
{
    Owner xOwner;
    m_xView.m_xGround = Kelto_Vector_3(1.0f, 0.0f, 0.0f);
    M* pxMine = LayMineBody(xOwner);
    m_xView.m_xGround = Kelto_Vector_3(1.0f, 0.0f, 3.0f);
    Frame(1.0 / 60.0);
    ASSERT_TRUE(pxMine->CanUse());
    ASSERT_TRUE(pxMine->RequestEndUsage(false, 0));
    Tick(pxMine);
    ASSERT_EQ(pxMine->GetCurrentState(), I::END_USING);
    EXPECT_EQ(Sent(TALMOR_MSGID_ITEM_BEGIN_IDLING).size(), 1u) << "the server hears of the end now";
    EXPECT_TRUE(Sent(TALMOR_MSGID_INVENTORY_CREATE_TRAP).empty()) << "the place message comes later";
    // An extra tick without the event, to show the place message comes from the event and not from
    // time spent in END_USING.
    Tick(pxMine);
    Event(pxMine, T::uEVENT_PLACE);
    const std::vector<SeenMessage> axPlace = Sent(TALMOR_MSGID_INVENTORY_CREATE_TRAP);
    ASSERT_EQ(axPlace.size(), 1u);
    ASSERT_EQ(axPlace[0].auWords.size(), 15u) << "60 bytes";
    EXPECT_EQ(pxMine->GetQuantity(), 2u);
    // Turns the words the master really sent back into bytes, so the server side judges that very
    // message and not one built by hand.
    std::vector<u8> aucPlace(60);
    for (u32 u = 0; u < 15; ++u)
        Kelto_Endian_StoreLE32(aucPlace.data() + 4 * u, axPlace[0].auWords[u]);

    // The server copy takes the messages in that order, a server frame apart.
    const Kelto_Vector_3 xPlacer(0.0f, 0.0f, 0.0f);
    // The actor stands at the origin, 1 from the mine, and the anchor is 3 from the mine, so reach
    // is no ground for refusal.
    Owner xServerSide(false, OWNER + 1);
    Talmor_Inventory_System* pxHolder = &xServerSide.xServer;
    M* pxCopy = xServerSide.Make<M>(false, TRIPMINE);
    EndAUse(pxCopy);
    // The ASSERTs in EndAUse can't end this test by themselves, so their failure is picked up
    // here.
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(pxCopy->GetQuantity(), 3u) << "the end of the use waits for its placement";
    Kelto_TestAssertCapture xAsserts;
    // The copy already idles. An ordinary end with nothing laid leaves the use open for one late
    // placement, and taking it closes the use.
    T* pxLaying = T::FindPlacingItem(pxHolder, aucPlace.data(), 60, OWNER + 1, xPlacer);
    ASSERT_EQ(pxLaying, pxCopy) << xAsserts.Text();
    pxLaying->TakePlacement();
    EXPECT_EQ(pxCopy->GetQuantity(), 2u) << "the mine laid spends the use's unit";
    EXPECT_EQ(T::FindPlacingItem(pxHolder, aucPlace.data(), 60, OWNER + 1, xPlacer), nullptr) << "one mine a use";

    // A cancelled use lays nothing and, as on the master, spends nothing; nor does a later
    // placement lay a mine for it.
    ASSERT_TRUE(pxCopy->BeginUsing(1, 0));
    Tick(pxCopy);
    Tick(pxCopy);
    ASSERT_TRUE(pxCopy->BeginIdling(I::USING, false, I::TRANSITION_CANCELLED));
    // One tick more than the way back to IDLING needs, so a late spending would show as well.
    for (int i = 0; i < 3; ++i)
        Tick(pxCopy);
    ASSERT_EQ(pxCopy->GetCurrentState(), I::IDLING);
    EXPECT_EQ(pxCopy->GetQuantity(), 2u);
    EXPECT_EQ(T::FindPlacingItem(pxHolder, aucPlace.data(), 60, OWNER + 1, xPlacer), nullptr);
}

// A trip mine's use that ends with nothing laid on the master (no place message sent after its
// END_USING) keeps the master's unit: the server copy's count stays the master's, and a laying
// with the one unit left is taken. A unit goes once,
// whether the placement or the master's lower count comes first.
TEST_F(TalmorTrapItemTest, ATripMineUseThatLaysNothingKeepsTheCountsEqualAndTheNextLayingIsTaken)
{
    const Kelto_Vector_3 xPlacer(0.0f, 0.0f, 0.0f);
    const std::vector<u8> aucPlace = PlacePayload(TRIPMINE, 1.0f, 1.0f, 60);
    {
        // The braces end this owner before the loop below makes new ones with the same id.
        Owner xServerSide(false, OWNER + 1);
        Talmor_Inventory_System* pxHolder = &xServerSide.xServer;
        M* pxCopy = xServerSide.Make<M>(false, TRIPMINE);
        // With a single unit a wrong spending is plain at once: the copy would fall to 0 and
        // refuse the laying that the master can still do.
        pxCopy->SetQuantity(1);
        EndAUse(pxCopy);
        // The master lays nothing and tells its count, unchanged.
        pxCopy->SetSyncQuantity(1);
        EXPECT_EQ(pxCopy->GetQuantity(), 1u) << "both copies hold the unit";
        pxCopy->SetSyncQuantity(2);
        EXPECT_EQ(pxCopy->GetQuantity(), 1u) << "a count above the server's own is still refused";

        EndAUse(pxCopy);
        Kelto_TestAssertCapture xAsserts;
        T* pxLaying = T::FindPlacingItem(pxHolder, aucPlace.data(), 60, OWNER + 1, xPlacer);
        ASSERT_EQ(pxLaying, pxCopy) << xAsserts.Text();
        pxLaying->TakePlacement();
        EXPECT_EQ(pxCopy->GetQuantity(), 0u);
        // The master's count arrives after the placement has spent the unit. It says the same
        // thing and must not take a second one.
        pxCopy->SetSyncQuantity(0);
        EXPECT_EQ(pxCopy->GetQuantity(), 0u);
        EXPECT_EQ(T::FindPlacingItem(pxHolder, aucPlace.data(), 60, OWNER + 1, xPlacer), nullptr) << "one mine a use";
    }
    // The two messages may come in either order and stand for one unit. With the count first, 3
    // drops to 2 at once and TakePlacement must then leave it; with the placement first, the count
    // of 2 changes nothing.
    for (bool bCountFirst : {false, true})
    {
        SCOPED_TRACE(bCountFirst ? "the master's count first" : "the placement first");
        Owner xServerSide(false, OWNER + 1);
        Talmor_Inventory_System* pxHolder = &xServerSide.xServer;
        M* pxCopy = xServerSide.Make<M>(false, TRIPMINE);
        EndAUse(pxCopy);
        ASSERT_EQ(pxCopy->GetQuantity(), 3u);
        if (bCountFirst)
            pxCopy->SetSyncQuantity(2);
        Kelto_TestAssertCapture xAsserts;
        T* pxLaying = T::FindPlacingItem(pxHolder, aucPlace.data(), 60, OWNER + 1, xPlacer);
        ASSERT_EQ(pxLaying, pxCopy) << xAsserts.Text();
        pxLaying->TakePlacement();
        if (!bCountFirst)
            pxCopy->SetSyncQuantity(2);
        EXPECT_EQ(pxCopy->GetQuantity(), 2u);
        EXPECT_EQ(T::FindPlacingItem(pxHolder, aucPlace.data(), 60, OWNER + 1, xPlacer), nullptr) << "one mine a use";
    }
}

// A placement lies where its actor could have laid it: the trap within its forward distance of
// the actor as the server has it (with room for the actor's move while the message travelled),
// and a trip mine's anchor no farther from the mine than the wire stretches (4 m x 1.05 here).
TEST_F(TalmorTrapItemTest, APlacementBeyondItsActorsReachIsRefused)
{
    Owner xServerSide(false, OWNER + 1);
    Talmor_Inventory_System* pxHolder = &xServerSide.xServer;
    T* pxTrap = xServerSide.Make<T>(false, SNARE);
    M* pxMine = xServerSide.Make<M>(false, TRIPMINE);
    // The cast gives both elements one type, which a braced list in a range for needs.
    for (T* pxItem : {pxTrap, static_cast<T*>(pxMine)})
    {
        ASSERT_TRUE(pxItem->BeginUsing(1, 0));
        Tick(pxItem);
        // The second tick is for the trip mine, which is still in BEGIN_USING after the first. The
        // trap simply stays in USING.
        Tick(pxItem);
        ASSERT_TRUE(pxItem->IsUsing(true));
    }
    const f32 fNaN = std::numeric_limits<f32>::quiet_NaN();
    struct Case
    {
        const char* szName;
        u32 uHash;
        Kelto_Vector_3 xPlacer;
        f32 fAnchorZ;
        // The trap cases lie 0.5, 10 and 38 from the spot at (1, 0, 2). The anchors at 6.1 and 6.3
        // make wires of 4.1 and 4.3, either side of 4.2. The last mine has a wire of only 1, so it
        // is refused for the actor's distance alone. A NaN position needs its own case because any
        // ordering comparison with NaN is false, so a test for being too far would not catch it.
        bool bTaken;
    } axCases[] = {
        {"a trap before its actor", SNARE, Kelto_Vector_3(1.0f, 0.0f, 1.5f), 0.0f, true},
        {"a trap where a moving actor was", SNARE, Kelto_Vector_3(1.0f, 0.0f, 12.0f), 0.0f, true},
        {"a trap across the level", SNARE, Kelto_Vector_3(1.0f, 0.0f, 40.0f), 0.0f, false},
        {"a trap at no number", SNARE, Kelto_Vector_3(fNaN, 0.0f, 0.0f), 0.0f, false},
        {"a trip mine's anchor at the wire's stretch", TRIPMINE, Kelto_Vector_3(1.0f, 0.0f, 1.5f), 6.1f, true},
        {"a trip mine's anchor beyond it", TRIPMINE, Kelto_Vector_3(1.0f, 0.0f, 1.5f), 6.3f, false},
        {"a trip mine across the level", TRIPMINE, Kelto_Vector_3(1.0f, 0.0f, 40.0f), 3.0f, false},
    };
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        // The trap or mine lies at (1, 0, 2); the anchor along z.
        std::vector<u8> aucPlace = PlacePayload(x.uHash, 1.0f, 1.0f, x.uHash == TRIPMINE ? 60 : 32);
        if (x.uHash == TRIPMINE)
        {
            // Bytes 32, 36 and 40 are the anchor's x, y and z. x matches the mine's 1 and y stays
            // 0, so the wire's length is simply the anchor's z less 2.
            Kelto_Endian_StoreLEF32(aucPlace.data() + 32, 1.0f);
            Kelto_Endian_StoreLEF32(aucPlace.data() + 40, x.fAnchorZ);
        }
        Kelto_TestAssertCapture xAsserts;
        const u32 uRefusedBefore = T::GetRefusedPlacements();
        // TakePlacement is not called on the result, so no unit is spent and the use stays open.
        // Each case is thus judged on reach alone, in whatever order they stand.
        T* pxTaken = T::FindPlacingItem(pxHolder, aucPlace.data(), (u32)aucPlace.size(), OWNER + 1, x.xPlacer);
        EXPECT_EQ(pxTaken != nullptr, x.bTaken);
        EXPECT_EQ(T::GetRefusedPlacements(), uRefusedBefore + (x.bTaken ? 0 : 1)) << "a refusal is counted for the report";
    }
}
