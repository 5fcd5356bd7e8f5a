/*
 * Follows a thrown item from the request that creates its projectile to the message that launches
 * it, then checks the predicted flight and the arc preview. The item spends its unit with the
 * create request, holds the projectile in USING and launches it once the use ends and its GUID is
 * known. The tests play the owner's body through m_xView, setting animation events, markers, aim
 * and sweep hits that the item reads at its next update. They also move game time by hand, so the
 * order of setting the view, advancing time and updating the item decides the outcome.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_effect.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_effect_template.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_system.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_templatestorage.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_trail.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_trail_template.h"
#include "project/talmor/game/independent/entity/physicalobject/projectile/talmor_genericprojectiledata.h"
#include "project/talmor/game/independent/inventory/items/talmor_inventoryitem_projectile.h"
#include "tests/project/talmor/game/independent/inventory/items/talmor_itemuse_test_support.h"

using namespace talmor_itemuse_test;
using kelto_attachment_test::Param;

namespace
{
typedef Talmor_Inventory_Item I;
typedef Talmor_InventoryItem_Projectile P;
const u32 GRENADE = 0x6E6E0001;
const u32 HOLD_MARKER = 0x6E6E00A1;
// The GUID of an entity that SetUp really creates, so that the abort test can see it being
// destroyed.
const u32 PROJECTILE = 5001;
const u32 ANIM_HOLD = 0xA7415390;
const f32 SPEED = 12.0f;

// Sets up a grenade blueprint, a hold marker that can be found and a server entity to act as the
// projectile, and offers helpers that bring an item to a given point of the throw.
class TalmorProjectileItemTest : public ItemUseFixture
{
protected:
    void SetUp() override
    {
        ItemUseFixture::SetUp();
        m_pxSystems = new kelto_attachment_test::SystemsDouble;
        Talmor_GenericProjectileData::ClearAll();
        // The grenade a test gets by default has a fuse of 0, with which a hold ends as it begins.
        // Tests that need a lasting hold call Grenade again with 3 seconds.
        Grenade(0.0f, -1.0f);
        m_xView.m_xMarkers = {HOLD_MARKER};
        new TestServerEntity(KeltoEntityClass_TimeTrigger, PROJECTILE);
    }
    void TearDown() override
    {
        Talmor_GenericProjectileData::ClearAll();
        delete m_pxSystems;
        ItemUseFixture::TearDown();
    }
    // The item blueprint is the projectile data too.
    // Each call makes a new item blueprint (a blueprint type keeps the first of a hash).
    void Grenade(f32 fFuse, f32 fGravityScale, std::vector<Param> axMore = {})
    {
        // The counter goes up before it is added, so the first grenade is 0x6E6E0002 and none uses
        // GRENADE itself.
        m_uGrenade = GRENADE + ++m_uMade;
        // A grenade starts with 3 units, so one throw leaves 2.
        std::vector<Param> ax = {Param{0x51DDE356, 'i', 0, 5, 0.0f},   Param::FloatKey(0x28B065EF, 3.0f),
                                 Param::FloatKey(0x1A7037CF, 3.0f),    Param::FloatKey(0x06940745, fFuse),
                                 Param::FloatKey(0xB65BD7BC, fGravityScale), Param::FloatKey(0xDA28923E, SPEED),
                                 Param::FloatKey(0xF84C91C1, -89.0f),  Param::FloatKey(0xEB32B7D3, 89.0f),
                                 Param::HashKey(0x29494A90, HOLD_MARKER)};
        ax.insert(ax.end(), axMore.begin(), axMore.end());
        kelto_attachment_test::AddBlueprint(I::uITEM_BLUEPRINT_TYPE, m_uGrenade, ax);
        // Projectile data found earlier is dropped after the blueprint is added, so that the next
        // lookup works from the new one.
        Talmor_GenericProjectileData::ClearAll();
    }
    // Begins a throw on the master's client copy and lets the start animation create the projectile.
    P* StartThrow(Owner& rxOwner)
    {
        P* pxItem = rxOwner.Make<P>(true, m_uGrenade);
        // The checks here are EXPECT and not ASSERT, because gtest allows a fatal assertion only
        // in a function that returns void.
        EXPECT_TRUE(pxItem->RequestBeginUsage(1, 0));
        Tick(pxItem);
        EXPECT_EQ(pxItem->GetCurrentState(), I::BEGIN_USING);
        // The event is raised for one tick and then cleared, or later ticks would see it again.
        m_xView.m_uEvents = P::uEVENT_CREATE;
        Tick(pxItem);
        m_xView.m_uEvents = 0;
        EXPECT_TRUE(pxItem->IsProjectileCreated());
        // The test gives the GUID itself, in place of an answer to the create request.
        pxItem->SetProjectileGuid(PROJECTILE);
        return pxItem;
    }
    // Ends the start animation: the hold begins (and with a fuse of 0 or less ends at once).
    void Hold(P* pxItem)
    {
        m_xView.Stop(pxItem->GetThrowAnimation());
        Tick(pxItem);
    }
    std::vector<SeenMessage> Launches() { return Sent(TALMOR_MSGID_LAUNCH_PROJECTILE); }

    // Game time in frames no longer than the timers take (0.2 s), updating the item after each when given.
    void Advance(f32 fSeconds, Talmor_Inventory_Item* pxItem = nullptr)
    {
        // The small tolerance keeps a rounding remainder from adding one more tiny frame.
        // Advance(0.5) runs frames of 0.2, 0.2 and 0.1 seconds.
        for (; fSeconds > 1e-6f; fSeconds -= 0.2f)
        {
            Frame(std::min(fSeconds, 0.2f));
            if (pxItem)
                pxItem->Update();
        }
    }

    kelto_attachment_test::SystemsDouble* m_pxSystems = nullptr;
    u32 m_uGrenade = 0;
    u32 m_uMade = 0;
};

// The launch message has 14 words: word 1 is the projectile's GUID, words 2 to 4 its position and
// words 9 to 11 its velocity. F reads a raw word as a float.
Kelto_Vector_3 LaunchPosition(const SeenMessage& x) { return Kelto_Vector_3(F(x.auWords[2]), F(x.auWords[3]), F(x.auWords[4])); }
Kelto_Vector_3 LaunchVelocity(const SeenMessage& x) { return Kelto_Vector_3(F(x.auWords[9]), F(x.auWords[10]), F(x.auWords[11])); }
} // namespace

TEST_F(TalmorProjectileItemTest, AQuickReleaseCreatesAtOnceAndSkipsTheHoldAndThePreview)
{
    Owner xOwner;
    // The arc is shown to a local player, so the owner has to be local for its absence below to
    // prove anything.
    m_xView.m_bLocal = true;
    P* pxItem = xOwner.Make<P>(true, m_uGrenade);
    ASSERT_TRUE(pxItem->RequestBeginUsage(1, 0));
    Tick(pxItem);
    ASSERT_EQ(pxItem->GetCurrentState(), I::BEGIN_USING);
    EXPECT_EQ(m_xView.m_uStows, 1u) << "the weapon goes away for the throw";

    // The release comes before the animation's create event. The call itself must therefore ask
    // for the projectile, as no tick follows before the checks.
    ASSERT_TRUE(pxItem->RequestEndUsage(false, I::TRANSITION_USE_RELEASED));
    EXPECT_TRUE(pxItem->IsQuickThrow());
    EXPECT_TRUE(pxItem->IsProjectileCreated());
    EXPECT_EQ(pxItem->GetQuantity(), 2u) << "the unit goes with the create request";
    const std::vector<SeenMessage> axCreate = Sent(TALMOR_MSGID_CREATE_GENERICPROJECTILE);
    ASSERT_EQ(axCreate.size(), 1u);
    EXPECT_EQ(axCreate[0].uFrom, (u32)OWNER);
    EXPECT_TRUE(axCreate[0].bGuaranteed);
    // Held in the hand: zero vectors, identity, speed scale 1, the blueprint, not launched, no GUID, own fuse.
    EXPECT_EQ(axCreate[0].auWords, (std::vector<u32>{0, 0, 0, 0, 0, 0, 0, 0, 0, W(1.0f), W(1.0f), m_uGrenade, 0, 999, 0}));

    pxItem->SetProjectileGuid(PROJECTILE);
    for (int i = 0; i < 4; ++i)
    {
        // The start animation ends in the second pass. In a normal throw the hold, with its
        // animation and preview, would begin there.
        if (i == 1)
            m_xView.Stop(pxItem->GetThrowAnimation());
        Tick(pxItem);
        EXPECT_EQ(pxItem->GetArcPreview(), nullptr) << "frame " << i;
    }
    EXPECT_EQ(std::count(m_xView.m_auPlayed.begin(), m_xView.m_auPlayed.end(), ANIM_HOLD), 0) << "no hold animation";
    EXPECT_EQ(Sent(TALMOR_MSGID_CREATE_GENERICPROJECTILE).size(), 1u) << "one projectile per throw";
}

// A fuse of 0 or less leaves no time to hold, so the throw may not wait for a release event. The
// case with 3 seconds shows that the hold does last otherwise.
TEST_F(TalmorProjectileItemTest, AFuseOfZeroEndsTheHoldAtOnceAndLaunchesWithoutTheReleaseEvent)
{
    struct Case
    {
        f32 fFuse;
        bool bLaunchesAtOnce;
    } axCases[] = {{0.0f, true}, {-1.0f, true}, {3.0f, false}};
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.fFuse);
        Grenade(x.fFuse, -1.0f);
        Delivered().clear();
        Owner xOwner;
        P* pxItem = StartThrow(xOwner);
        Hold(pxItem);
        // The hold animation is started even when the hold ends in the same tick, unlike in a
        // quick throw.
        EXPECT_NE(std::find(m_xView.m_auPlayed.begin(), m_xView.m_auPlayed.end(), ANIM_HOLD), m_xView.m_auPlayed.end());
        if (!x.bLaunchesAtOnce)
        {
            Tick(pxItem);
            EXPECT_EQ(pxItem->GetCurrentState(), I::USING) << "the hold lasts while its animation plays";
            EXPECT_TRUE(Launches().empty());
            continue;
        }
        ASSERT_EQ(pxItem->GetCurrentState(), I::END_USING);
        const std::vector<SeenMessage> axLaunch = Launches();
        ASSERT_EQ(axLaunch.size(), 1u) << "no release event needed";
        ASSERT_EQ(axLaunch[0].auWords.size(), 14u) << "56 bytes";
        EXPECT_EQ(axLaunch[0].auWords[0], 0x800Bu);
        EXPECT_EQ(axLaunch[0].auWords[1], PROJECTILE);
        EXPECT_NEAR(LaunchVelocity(axLaunch[0]).Magnitude(), SPEED, 1e-4f) << "thrown at the data's speed";
        EXPECT_EQ(F(axLaunch[0].auWords[12]), 1.0f);
        // The fuse travels unchanged, so -1 arrives as -1 and isn't raised to 0.
        EXPECT_EQ(F(axLaunch[0].auWords[13]), x.fFuse);
        // Once launched, the item lets go of the projectile: 999 is the GUID that stands for none.
        EXPECT_EQ(pxItem->GetProjectileGuid(), 999u);
        EXPECT_TRUE(pxItem->IsProjectileThrown());
    }
}

// A body without throw animations takes every event in the frame the projectile is asked for: the launch
// must still name the projectile the create answer brings, and a lost answer must not hold the item for ever.
TEST_F(TalmorProjectileItemTest, WithoutAThrowAnimationTheLaunchWaitsForTheCreatedProjectilesGuid)
{
    for (const bool bAnswered : {true, false})
    {
        SCOPED_TRACE(bAnswered ? "answered" : "no answer");
        Grenade(3.0f, -1.0f);
        Delivered().clear();
        // With no handler the view reports no events, and the item then counts each of them as
        // reached.
        m_xView.m_bHandler = false;
        Owner xOwner;
        P* pxItem = xOwner.Make<P>(true, m_uGrenade);
        Kelto_TestAssertCapture xAsserts;
        ASSERT_TRUE(pxItem->RequestBeginUsage(1, 0));
        // Ten ticks are more than the states need, so an item still in END_USING is truly waiting
        // for the GUID.
        for (int i = 0; i < 10; ++i)
            Tick(pxItem);
        EXPECT_TRUE(pxItem->IsProjectileCreated());
        EXPECT_EQ(Sent(TALMOR_MSGID_CREATE_GENERICPROJECTILE).size(), 1u);
        EXPECT_EQ(pxItem->GetCurrentState(), I::END_USING) << "the throw waits for its projectile";
        EXPECT_TRUE(Launches().empty()) << "nothing named to launch yet";
        EXPECT_FALSE(xAsserts.Has("No projectile to throw"));
        if (bAnswered)
        {
            // The answer arrives late, and a single tick is then enough to launch and return to
            // idle.
            pxItem->SetProjectileGuid(PROJECTILE);
            Tick(pxItem);
            const std::vector<SeenMessage> axLaunch = Launches();
            ASSERT_EQ(axLaunch.size(), 1u);
            EXPECT_EQ(axLaunch[0].auWords[1], PROJECTILE);
            EXPECT_EQ(pxItem->GetCurrentState(), I::IDLING) << "thrown, the item is done";
            EXPECT_FALSE(xAsserts.Has("timing out"));
        }
        else
        {
            // Goes half a second past the limit. The item gives up without a launch message and
            // reports it through an assert, so that a lost answer can't block it.
            Advance(P::fTIME_OUT + 0.5f, pxItem);
            EXPECT_EQ(pxItem->GetCurrentState(), I::IDLING);
            EXPECT_TRUE(Launches().empty());
            EXPECT_TRUE(xAsserts.Has("no answer to the projectile's creation"));
        }
        // The view lives as long as the fixture, so the flag is put back after each pass.
        m_xView.m_bHandler = true;
    }
}

TEST_F(TalmorProjectileItemTest, AnOwnerDyingWhileHoldingDropsTheProjectileAtSpeedOne)
{
    Grenade(3.0f, -1.0f);
    Owner xOwner;
    P* pxItem = StartThrow(xOwner);
    Hold(pxItem);
    // The aim has length 1 (0.36 + 0.64 = 1), so a drop at speed one has the aim itself as its
    // velocity, while a throw would be 12 long.
    m_xView.m_xAim = Kelto_Vector_3(0.0f, 0.6f, 0.8f);
    ASSERT_EQ(pxItem->GetCurrentState(), I::USING);
    m_xView.m_bDead = true;
    Tick(pxItem);
    EXPECT_EQ(m_xView.m_uFinished, 1u) << "the hold animation is cut";
    const std::vector<SeenMessage> axLaunch = Launches();
    ASSERT_EQ(axLaunch.size(), 1u);
    const Kelto_Vector_3 xVelocity = LaunchVelocity(axLaunch[0]);
    EXPECT_FLOAT_EQ(xVelocity.y, 0.6f);
    EXPECT_FLOAT_EQ(xVelocity.z, 0.8f) << "the direction itself, not the throw";
    EXPECT_FALSE(pxItem->IsDropped()) << "cleared once handled";
}

// The unit has already gone with the create request, leaving 2 of 3. A cancel brings it back to 3;
// the other transition destroys the projectile just the same but leaves 2.
TEST_F(TalmorProjectileItemTest, AnAbortDestroysTheCreatedProjectileAndOnlyACancelRefundsTheUnit)
{
    struct Case
    {
        u32 uTransition;
        u32 uQuantity;
    } axCases[] = {{I::TRANSITION_CANCELLED, 3}, {3, 2}};
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.uTransition);
        Events().clear();
        Owner xOwner;
        P* pxItem = StartThrow(xOwner);
        ASSERT_EQ(pxItem->GetQuantity(), 2u);
        ASSERT_TRUE(pxItem->RequestEndUsage(false, x.uTransition));
        for (int i = 0; i < 4; ++i)
            Tick(pxItem);
        // A frame of no length runs the frame's work without moving game time, before the events
        // are read.
        Frame(0.0);
        EXPECT_EQ(pxItem->GetCurrentState(), I::IDLING);
        EXPECT_EQ(pxItem->GetQuantity(), x.uQuantity);
        EXPECT_FALSE(pxItem->IsProjectileCreated());
        EXPECT_TRUE(Launches().empty());
        const std::vector<std::string> asEvents = Events();
        EXPECT_NE(std::find(asEvents.begin(), asEvents.end(), "server-entity-5001 2 to 5001"), asEvents.end())
            << "the held projectile is destroyed";
        EXPECT_GE(m_xView.m_uDraws, 1u) << "the weapon comes out again";
    }
}

TEST_F(TalmorProjectileItemTest, TheBodyMarkerIsTriedFromTheOwnersOwnIndexOnwards)
{
    const u32 ATTACHMENT = 0x6E6E00B0;
    const u32 M0 = 0x6E6E00C0, M1 = 0x6E6E00C1, M2 = 0x6E6E00C2;
    // Marker 0 has a key of its own, while markers 1 and 2 use a base key plus their index.
    kelto_attachment_test::AddBlueprint(P::uATTACHMENT_TYPE, ATTACHMENT,
                                        {Param::HashKey(0xE7814C81u, 0xC0C0), Param::Hash("MarkerPoint", M0),
                                         Param{0x26D1F023, 'i', 0, 3, 0.0f}, Param::HashKey(0x0E875596, M0),
                                         Param::HashKey(0xC2635D5A + 1, M1), Param::HashKey(0xC2635D5A + 2, M2)});
    Grenade(0.0f, -1.0f, {Param::HashKey(0x8AF75923, ATTACHMENT)});
    struct Case
    {
        std::set<u32> xFound;
        // The order in which the view is asked: this owner starts at M2, wraps round to M0 and M1,
        // and stops at the first marker that is found.
        std::vector<u32> auTried;
    } axCases[] = {{{}, {M2, M0, M1}}, {{M0}, {M2, M0}}, {{M2}, {M2}}};
    for (const Case& x : axCases)
    {
        m_xView.m_xMarkers = x.xFound;
        // Cleared just before the item is made, because making it is what runs the search.
        m_xView.m_auNodeAsked.clear();
        Owner xOwner(true, 10000001);
        xOwner.pxObject->m_xAnimation.m_xMarkers = {M0, M1, M2};
        P* pxItem = xOwner.Make<P>(true, m_uGrenade);
        EXPECT_EQ(m_xView.m_auNodeAsked, x.auTried);
        // This holds for the first case too, in which none of the markers is found.
        EXPECT_TRUE(pxItem->HasAttachment()) << "the item shows on the body while it has stock";
    }
}

// A frame usually ends some time after the hand let go. The item keeps two earlier marker samples,
// works out where the marker was at the release and adds the flight since then. Samples that are
// too old, a missing release event or a standing clock rule parts of this out, and each case
// brings about one of these.
TEST_F(TalmorProjectileItemTest, TheReleasePoseIsCorrectedBackToTheReleaseByTheAgeOfTheSamples)
{
    Grenade(3.0f, -1.0f);
    // The marker moves along x with x = t^2, so Hermite and linear corrections differ.
    auto Marker = [](f32 t) { return Kelto_Vector_3(t * t, 1.0f, 0.0f); };
    enum Kind
    {
        HERMITE,
        LINEAR,
        NONE
    };
    struct Case
    {
        const char* szName;
        // The two times set the age of the samples: the first separates the stored pair, the
        // second lies between the newer one and the throw. A long first gap rules out only the
        // curve; a long second one rules out any correction.
        f32 fBetweenSamples;
        f32 fToThrow;
        bool bReleaseEvent;
        bool bPaused;
        Kind eKind;
    } axCases[] = {
        {"samples fresh", 0.1f, 0.1f, true, false, HERMITE},
        {"previous sample a second old", 1.0f, 0.1f, true, false, LINEAR},
        {"current sample a second old", 0.1f, 1.0f, true, false, NONE},
        {"no release event: the pose now", 0.1f, 0.1f, false, false, NONE},
        {"no game time since the sample", 0.1f, 0.1f, true, true, NONE},
    };
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        Delivered().clear();
        Owner xOwner;
        P* pxItem = StartThrow(xOwner);
        Hold(pxItem);
        ASSERT_EQ(pxItem->GetCurrentState(), I::USING);
        // Index 0 is the older sample and index 1 the newer, as the expected values below assume.
        f32 afTimes[2] = {0.0f, 0.0f};
        for (int i = 0; i < 2; ++i)
        {
            // The item isn't passed along here, since updating it on the way would make it take
            // samples of its own.
            Advance(x.fBetweenSamples);
            afTimes[0] = afTimes[1];
            afTimes[1] = Kelto_Timers::GetGameTime();
            // The marker has to be in place before the update, which is when the item samples it.
            m_xView.m_xMarker = Marker(afTimes[1]);
            pxItem->Update();
        }
        ASSERT_TRUE(pxItem->RequestEndUsage(false, 0));
        if (x.bPaused)
        {
            // With a time scale of 0 the frame passes but game time stands still, so there is no
            // interval to interpolate over.
            Kelto_Timers::SetGameTimeScale(0.0f);
            Frame(0.1);
        }
        else
            Advance(x.fToThrow);
        const f32 fNow = Kelto_Timers::GetGameTime();
        m_xView.m_xMarker = Marker(fNow);
        m_xView.m_uEvents = P::uEVENT_RELEASE;
        m_xView.m_bReleaseEvent = x.bReleaseEvent;
        m_xView.m_fSinceRelease = 0.04f;
        pxItem->Update();
        // Restored before the assertions, because a fatal one would leave the function with time
        // still stopped.
        Kelto_Timers::SetGameTimeScale(1.0f);
        m_xView.m_uEvents = 0;
        const std::vector<SeenMessage> axLaunch = Launches();
        ASSERT_EQ(axLaunch.size(), 1u);
        const Kelto_Vector_3 xPosition = LaunchPosition(axLaunch[0]);
        const Kelto_Vector_3 xVelocity = LaunchVelocity(axLaunch[0]);
        if (x.eKind == NONE)
        {
            EXPECT_NEAR(xPosition.x, Marker(fNow).x, 1e-4f);
            EXPECT_NEAR(xPosition.z, 0.0f, 1e-5f) << "no flight added";
            continue;
        }
        const f32 fRelease = fNow - m_xView.m_fSinceRelease;
        // The release as a fraction of the last interval. With the sample 0.1 s old and the
        // release 0.04 s ago, t is 0.06 / 0.1 = 0.6.
        const f32 t = (fRelease - afTimes[1]) / (fNow - afTimes[1]);
        const f32 p0 = Marker(afTimes[1]).x, p1 = Marker(fNow).x;
        f32 fExpected = p0 + (p1 - p0) * t;
        if (x.eKind == HERMITE)
        {
            // The start tangent is the change since the older sample, scaled to the last interval.
            // With samples 0.1 s apart the factor is 0.1 / 0.2 = 0.5.
            const f32 m0 = (p1 - Marker(afTimes[0]).x) * ((fNow - afTimes[1]) / (fNow - afTimes[0]));
            const f32 m1 = p1 - p0;
            // A cubic Hermite curve written out in powers of t: t = 0 gives p0 and t = 1 gives p1.
            fExpected = (2 * p0 - 2 * p1 + m0 + m1) * t * t * t + (-3 * p0 + 3 * p1 - 2 * m0 - m1) * t * t + m0 * t + p0;
            EXPECT_GT(std::fabs(fExpected - (p0 + (p1 - p0) * t)), 1e-4f) << "the case tells the two apart";
        }
        // The corrected pose is where the projectile left the hand, so 0.04 s of flight comes on
        // top of it.
        EXPECT_NEAR(xPosition.x, fExpected + xVelocity.x * (fNow - fRelease), 1e-4f);
        EXPECT_NEAR(xPosition.z, xVelocity.z * (fNow - fRelease), 1e-4f) << "carried on by the flight since the release";
    }
}

// Time is advanced with only the server copy updating, so its twin stays in BEGIN_USING and the
// wait can end only through the time-out.
TEST_F(TalmorProjectileItemTest, TheServerCopyWaitsForItsClientCopyWithATimeOut)
{
    Owner xOwner(false);
    P* pxTwin = xOwner.Make<P>(true, m_uGrenade);
    P* pxServer = xOwner.Make<P>(false, m_uGrenade);
    ASSERT_TRUE(pxTwin->BeginUsing(1, 0));
    ASSERT_TRUE(pxServer->BeginUsing(1, 0));
    pxTwin->Update();
    pxServer->Update();
    ASSERT_EQ(pxTwin->GetCurrentState(), I::BEGIN_USING);
    // Together with the 0.2 s below this brackets the limit: at 4.9 s the copy still waits, at 5.1
    // s it has gone on.
    Advance(4.9f, pxServer);
    EXPECT_EQ(pxServer->GetCurrentState(), I::BEGIN_USING) << "the client copy heads for USING";
    {
        Kelto_TestAssertCapture xAsserts;
        Advance(0.2f, pxServer);
        EXPECT_EQ(pxServer->GetCurrentState(), I::USING);
        EXPECT_TRUE(xAsserts.Has("Projectile inventory item timing out, messages probably got handled in the wrong order"));
    }

    // Once the client copy is using, the server copy goes on at once.
    P* pxServer2 = nullptr;
    {
        // A second owner with its own GUID, whose two copies start afresh and have no waiting time
        // behind them.
        Owner xOther(false, OWNER + 1);
        P* pxTwin2 = xOther.Make<P>(true, m_uGrenade);
        pxServer2 = xOther.Make<P>(false, m_uGrenade);
        ASSERT_TRUE(pxTwin2->BeginUsing(1, 0));
        pxTwin2->Update();
        // Ending the start animation lets the twin reach USING before the server copy even begins.
        m_xView.Stop(pxTwin2->GetThrowAnimation());
        Tick(pxTwin2);
        ASSERT_EQ(pxTwin2->GetCurrentState(), I::USING);
        ASSERT_TRUE(pxServer2->BeginUsing(1, 0));
        pxServer2->Update();
        Tick(pxServer2);
        EXPECT_EQ(pxServer2->GetCurrentState(), I::USING);
    }
}

// ---------------------------------------------------------------------------
// Trajectory

TEST_F(TalmorProjectileItemTest, ImpactPredictionSweepsThreeSecondsOfFlight)
{
    Owner xOwner;
    P* pxItem = xOwner.Make<P>(true, m_uGrenade);
    m_xView.m_xMarker = Kelto_Vector_3(1.0f, 2.0f, 3.0f);
    // A start value other than zero shows that a miss overwrites the caller's point.
    Kelto_Vector_3 xPoint(9.0f, 9.0f, 9.0f);
    m_xView.m_axSweeps.clear();
    EXPECT_FALSE(pxItem->PredictImpactPoint(xPoint));
    EXPECT_EQ(xPoint, Kelto_Vector_3(0.0f, 0.0f, 0.0f)) << "no hit within 3 s";
    // Twelve sweeps over 3 s make steps of 0.25 s.
    EXPECT_EQ(m_xView.m_axSweeps.size(), 12u);

    m_xView.m_axSweeps.clear();
    // The view reports the hit on the first sweep and lets half of that movement through, hence
    // the factor 0.5 below.
    m_xView.m_uHitOnSweep = 1;
    EXPECT_TRUE(pxItem->PredictImpactPoint(xPoint));
    const Kelto_Vector_3 xMovement = m_xView.m_axSweeps[0].second;
    EXPECT_EQ(m_xView.m_axSweeps[0].first, m_xView.m_xMarker) << "from the release marker";
    EXPECT_NEAR((xPoint - (m_xView.m_xMarker + xMovement * 0.5f)).Magnitude(), 0.0f, 1e-5f)
        << "the start plus the movement achieved";

    // The sweep would still hit, so the false and the zero point come from the missing actor
    // alone.
    m_xView.m_bActor = false;
    EXPECT_FALSE(pxItem->PredictImpactPoint(xPoint));
    EXPECT_EQ(xPoint, Kelto_Vector_3(0.0f, 0.0f, 0.0f));
}

TEST_F(TalmorProjectileItemTest, ThePreviewTracesItsPathAndResamplesIt)
{
    Grenade(3.0f, -1.0f);
    const Talmor_GenericProjectileData* pxData =
        Talmor_GenericProjectileData::Find(m_uGrenade, Talmor_GenericProjectileData::uBLUEPRINT_TYPE, m_uGrenade);
    ASSERT_NE(pxData, nullptr);
    Talmor_ThrowArcPreview xPreview(pxData);
    const Kelto_Vector_3 xStart(0.0f, 1.0f, 0.0f), xVelocity(0.0f, 8.0f, 6.0f);
    // The launch values have to be set first, as Rebuild traces from whatever was set last.
    xPreview.SetLaunch(xStart, Kelto_Maths::IdentityMatrix3x3, xVelocity);
    xPreview.Rebuild();
    // No hit: 18 points, 0 to 4.25 s of flight, and every segment up to 5 s swept.
    ASSERT_EQ(xPreview.GetPath().size(), 18u);
    for (u32 k = 0; k < 18; ++k)
    {
        // The last argument is the acceleration: 10 times the grenade's gravity scale of -1.
        const Kelto_Vector_3 xExpected = P::GetPositionAtTime(xStart, xVelocity, 0.25f * k, -10.0f);
        EXPECT_NEAR((xPreview.GetPath()[k] - xExpected).Magnitude(), 0.0f, 1e-4f) << k;
    }
    // Twenty sweeps of 0.25 s cover the 5 s, although the path keeps only 18 points.
    EXPECT_EQ(m_xView.m_axSweeps.size(), 20u);
    ASSERT_EQ(xPreview.GetPointCount(), 21u);
    // The last point lies at 20/21 of the traced length.
    const Kelto_Vector_3* pxPoints = xPreview.GetPoints();
    EXPECT_EQ(pxPoints[0], xStart);
    f32 fWalked = 0.0f;
    const std::vector<Kelto_Vector_3>& axPath = xPreview.GetPath();
    // The 21 points lie one twenty-first of the length apart and start at index 0, so the last one
    // stops a step short of the path's end.
    const f32 fTarget = xPreview.GetPathLength() * 20.0f / 21.0f;
    Kelto_Vector_3 xAtTarget = axPath.back();
    for (size_t u = 1; u < axPath.size(); ++u)
    {
        const f32 fSegment = (axPath[u] - axPath[u - 1]).Magnitude();
        // Walks along the path to the segment that contains the target length, then interpolates
        // within it.
        if (fWalked + fSegment >= fTarget)
        {
            xAtTarget = axPath[u - 1] + (axPath[u] - axPath[u - 1]) * ((fTarget - fWalked) / fSegment);
            break;
        }
        fWalked += fSegment;
    }
    EXPECT_NEAR((pxPoints[20] - xAtTarget).Magnitude(), 0.0f, 1e-3f);

    // A hit in the third segment ends the path at that segment's end.
    m_xView.m_axSweeps.clear();
    // The third segment ends at 3 * 0.25 = 0.75 s, which leaves the start and three more points.
    // The resampled line still has 21.
    m_xView.m_uHitOnSweep = 3;
    xPreview.Rebuild();
    EXPECT_EQ(m_xView.m_axSweeps.size(), 3u);
    ASSERT_EQ(xPreview.GetPath().size(), 4u);
    EXPECT_NEAR((xPreview.GetPath()[3] - P::GetPositionAtTime(xStart, xVelocity, 0.75f, -10.0f)).Magnitude(), 0.0f, 1e-4f);
    EXPECT_EQ(xPreview.GetPointCount(), 21u);
}

TEST_F(TalmorProjectileItemTest, ThePreviewDrawsItsPointsAsTheTrailOfOneEffectAndStopsItWhenItGoes)
{
    const u32 uTRAIL_EFFECT = 0x51A7B1B0u;
    const u32 uTRAIL = 0x51A7B1B1u;
    Kelto_PFX_System::Initialise();
    // Effects and templates an earlier test left would take this test's effect IDs and hashes.
    Kelto_PFX_System::ClearAll();
    Kelto_PFX_System::UnloadTemplates();
    Kelto_PFX_TrailTemplateStorage::Get().Add(uTRAIL, new Kelto_PFX_Trail_Template(), "arcpreview_trail");
    Kelto_PFX_Effect_Template* pxTemplate = new Kelto_PFX_Effect_Template();
    pxTemplate->m_uNumSources = 1;
    pxTemplate->m_pxSources.reset(new Kelto_PFX_SourceEntry[1]);
    pxTemplate->m_pxSources[0].m_bIsTrail = true;
    // The effect finds its trail by this hash, so it has to be the one the trail template was
    // stored under.
    pxTemplate->m_pxSources[0].m_uTemplateHash = uTRAIL;
    // Ten seconds outlast the test, so the effect can't run out by itself before the preview goes.
    pxTemplate->m_fDuration = 10.0f;
    Kelto_PFX_EffectTemplateStorage::Get().Add(uTRAIL_EFFECT, pxTemplate, "arcpreview_effect");
    // The arc's template is the throwing item's own (0x32D3284C); the flying projectile's trail
    // (0x599CBA04) names an effect with no template, which the arc must not take.
    Grenade(3.0f, -1.0f,
            {Param{0x32D3284C, 'i', 0, static_cast<s32>(uTRAIL_EFFECT), 0.0f}, Param::HashKey(0x599CBA04, 0x51A7B1B2u)});
    const Talmor_GenericProjectileData* pxData =
        Talmor_GenericProjectileData::Find(m_uGrenade, Talmor_GenericProjectileData::uBLUEPRINT_TYPE, m_uGrenade);
    ASSERT_NE(pxData, nullptr);
    // Kept outside the block, because the ID is still needed once the preview has been destroyed.
    u32 uEffect = 0;
    {
        Talmor_ThrowArcPreview xPreview(pxData);
        xPreview.SetLaunch(Kelto_Vector_3(0.0f, 1.0f, 0.0f), Kelto_Maths::IdentityMatrix3x3, Kelto_Vector_3(0.0f, 8.0f, 6.0f));
        xPreview.Update();
        uEffect = xPreview.GetTrailEffect();
        ASSERT_NE(uEffect, KELTO_PFX_INVALID_EFFECT_ID);
        EXPECT_TRUE(xPreview.IsTrailShown());
        const Kelto_PFX_Effect* pxEffect = Kelto_PFX_System::GetEffect(uEffect);
        ASSERT_NE(pxEffect, nullptr);
        // The effect names no creator: 999 again stands for no GUID.
        EXPECT_EQ(pxEffect->GetCreatorGuid(), 999u);
        const Kelto_PFX_TrailSource* pxTrail = dynamic_cast<const Kelto_PFX_TrailSource*>(pxEffect->GetSource(0));
        ASSERT_NE(pxTrail, nullptr);
        EXPECT_TRUE(pxTrail->IsPathSet());
        // The trail keeps the points that fit its elements, from the first.
        const Kelto_Collection_RingBuffer<Kelto_PFX_TrailElement>& rxElements = pxTrail->GetTrail(0)->GetElements();
        ASSERT_EQ(rxElements.GetSize(), std::min<u32>(xPreview.GetPointCount(), rxElements.GetCapacity()));
        for (u32 u = 0; u < rxElements.GetSize(); ++u)
            EXPECT_EQ(rxElements[u].m_xPosition, xPreview.GetPoints()[u]) << u;
        // The next frame moves the same effect.
        xPreview.Update();
        EXPECT_EQ(xPreview.GetTrailEffect(), uEffect);
    }
    // Gone with the preview: stopped at once.
    Kelto_PFX_System::UpdateDependencies();
    Kelto_PFX_System::UpdateDependencies();
    // No game time has passed since the preview went, so the effect must have been cut off and not
    // left to fade.
    EXPECT_FALSE(Kelto_PFX_System::DoesEffectExist(uEffect));
    Kelto_PFX_System::ClearAll();
    Kelto_PFX_System::UnloadTemplates();
    Kelto_PFX_System::Shutdown();
    // The source factory is static state, so it is cleared for the tests that follow.
    Kelto_PFX_Effect::SetSourceFactory(nullptr);
}

TEST_F(TalmorProjectileItemTest, TheTracedAccelerationIsTenTimesTheSignedGravityScale)
{
    // The sign counts: -1 bends the arc down with an acceleration of -10, and 0.5 bends it up with
    // +5.
    for (f32 fScale : {-1.0f, 0.5f})
    {
        SCOPED_TRACE(fScale);
        Grenade(3.0f, fScale);
        const Talmor_GenericProjectileData* pxData =
            Talmor_GenericProjectileData::Find(m_uGrenade, Talmor_GenericProjectileData::uBLUEPRINT_TYPE, m_uGrenade);
        Talmor_ThrowArcPreview xPreview(pxData);
        xPreview.SetLaunch(Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Maths::IdentityMatrix3x3, Kelto_Vector_3(0.0f, 0.0f, 5.0f));
        xPreview.Rebuild();
        const std::vector<Kelto_Vector_3>& axPath = xPreview.GetPath();
        ASSERT_GE(axPath.size(), 3u);
        // For points at equal time steps h, the second difference of the height is the
        // acceleration times h squared, and the start speed cancels out. At -10 and 0.25 s that is
        // -0.625.
        const f32 fSecondDifference = axPath[2].y - 2.0f * axPath[1].y + axPath[0].y;
        EXPECT_NEAR(fSecondDifference / (0.25f * 0.25f), 10.0f * fScale, 1e-3f);
    }
}

TEST_F(TalmorProjectileItemTest, TheLocalPlayerSeesTheArcWhileHoldingAndLosesItOnRelease)
{
    // The fuse has to be above 0, or the hold would be over before an arc could appear.
    Grenade(3.0f, -1.0f);
    m_xView.m_bLocal = true;
    Owner xOwner;
    P* pxItem = StartThrow(xOwner);
    Hold(pxItem);
    Tick(pxItem);
    ASSERT_NE(pxItem->GetArcPreview(), nullptr);
    EXPECT_EQ(pxItem->GetArcPreview()->GetFadeMode(), (u32)Talmor_ThrowArcPreview::FADE_IN);
    EXPECT_EQ(pxItem->GetArcPreview()->GetPointCount(), 21u);
    ASSERT_TRUE(pxItem->RequestEndUsage(false, 0));
    // The arc goes with the first update after the release, without waiting for the launch.
    Tick(pxItem);
    EXPECT_EQ(pxItem->GetArcPreview(), nullptr);
}

TEST(TalmorItemUseActorView, TheBodysAnimationsAreReadThroughTheWeaponsAnimationView)
{
    talmor_weapon_test::AnimationViewDouble xWeapons;
    Talmor_ItemUse_ActorView xView;
    const u32 uKey = 0xA7450D16;
    // The additive animation's key is derived: the suffix is hashed with the base key as the seed.
    // The view has to build it the same way to find the second entry.
    const u32 uDelta = Kelto_GetHashID_FromSeed(uKey, ".Delta");
    xWeapons.m_axAnimations = {{uKey, 0x1111}, {uDelta, 0x2222}};
    u32 uAdditive = 0;
    EXPECT_EQ(xView.ResolveAnimation(4700, nullptr, uKey, uAdditive), 0x1111u);
    EXPECT_EQ(uAdditive, 0x2222u);
    u32 uFlags = 0;
    // False means that the view can't tell, not that no event was crossed; an item that read it as
    // "no event" would never throw.
    EXPECT_FALSE(xView.GetEventFlagsCrossed(4700, 5, uFlags)) << "no body: the item takes every event";
    xWeapons.m_bBody = true;
    EXPECT_TRUE(xView.GetEventFlagsCrossed(4700, 5, uFlags));
    // Controller 0 counts as none, even when there is a body.
    EXPECT_FALSE(xView.GetEventFlagsCrossed(4700, 0, uFlags)) << "no controller";
    EXPECT_TRUE(xView.IsControllerPlaying(4700, 5));
    xWeapons.m_bControllersPlay = false;
    EXPECT_FALSE(xView.IsControllerPlaying(4700, 5));
}
