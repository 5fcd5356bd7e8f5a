/*
 * Steps the grenade-throwing and grenade-reaction nodes frame by frame and checks their state, the
 * messages they cause and what the brain lends and gets back. The fixture gives the soldier a
 * grenade, lands one in the world, or puts a heard position and origin into the brain's knowledge.
 * The reaction node notices a grenade while a frame runs, so tests land one, call Hear and then
 * step frames. Nodes, brain counters and recorded messages last beyond a single case, so tests
 * that start a node per case tidy up after each pass. The last test covers the saved form of both
 * nodes and their params.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "kelto/independent/ai/kelto_ai_navigation_system.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "kelto/independent/network/kelto_netmsg.h"
#include "project/talmor/game/independent/entity/physicalobject/projectile/talmor_genericprojectiledata.h"
#include "project/talmor/game/independent/entity/physicalobject/projectile/talmor_msg_projectile.h"
#include "project/talmor/game/independent/entity/physicalobject/projectile/talmor_serverentity_projectile.h"
#include "project/talmor/game/independent/entity/squad/talmor_serverentity_squad_infantry.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/ai/kelto_ai_test_graph.h"
#include "tests/project/talmor/vesk/behaviour/behaviourtypes/bt/actions/talmor_weaponactions_test_support.h"

namespace
{
using namespace weaponactions_test;
typedef Talmor_Behaviour_BTA_ThrowGrenade Throw;
typedef Talmor_Behaviour_BTA_ReactToGrenade React;

// An eighth of a second is exact in binary, so repeated subtraction leaves no rounding error and
// the tests can name the very frame on which a timer runs out: 2.5 s is exactly 20 frames.
const f32 GRENADE_FRAME = 0.125f;
const u32 LIVE_GRENADE = 0x7A110020;
const u32 DUD_GRENADE = 0x7A110021;
const u32 SQUAD = 7100;
const u32 SECOND_SOLDIER = 7004;

Kelto_Value GrenadeFloat(f32 f)
{
    Kelto_Value x;
    x.SetFloat(f);
    return x;
}

// Adds grenades to the weapon fixture. Item group and react params are members because the helpers
// build them on demand and the tests go on using them after the helper returns.
class GrenadeActionsTest : public WeaponActionsTest
{
protected:
    void SetUp() override
    {
        WeaponActionsTest::SetUp();
        // The two blueprints differ only in the last property, true for LIVE_GRENADE and false for
        // DUD_GRENADE, so a test that swaps one for the other changes nothing else.
        for (const u32 uHash : {LIVE_GRENADE, DUD_GRENADE})
            serveractor_test::AddBlueprint(Talmor_GenericProjectileData::uBLUEPRINT_TYPE, uHash,
                                           {{0x0035E57D, serveractor_test::Hash(0xABC)},
                                            {0x0ACE07ED, GrenadeFloat(40.0f)},
                                            {0x2B2E5EF3, GrenadeFloat(7.0f)},
                                            {0x3E470834, GrenadeFloat(100.0f)},
                                            {0x45819193, serveractor_test::Bool(uHash == LIVE_GRENADE)}});
    }
    void TearDown() override
    {
        WeaponActionsTest::TearDown();
        // These two calls are static and reach state held outside the fixture, which would
        // otherwise carry over into the next test.
        Kelto_NetMsg::DestroyOne(KELTO_MSG_CLIENTUPDATE, TALMOR_ENTITYCLASS_GENERICPROJECTILE);
        Talmor_GenericProjectileData::ClearAll();
    }
    // A grenade in the soldier's item group, with its count.
    ScriptedWeapon* GiveGrenade(u32 uCount)
    {
        // Made on the first call and reused after that, because tests that loop over cases call
        // this once per case and then remove only the item.
        if (!m_pxItems)
            m_pxItems = new Talmor_Inventory_Group(m_pxSoldier->GetInventory(), Talmor_Inventory_System::uGROUP_ITEM,
                                                   Talmor_Inventory_Group::KIND_GENERAL);
        // The blueprint stays registered when the item is removed, so a second call in the same
        // test must not add it again.
        if (!Kelto_Blueprint_System::GetBlueprint(Talmor_Inventory_Item::uITEM_BLUEPRINT_TYPE, GRENADE))
            serveractor_test::AddBlueprint(Talmor_Inventory_Item::uITEM_BLUEPRINT_TYPE, GRENADE,
                                           {{uKEY_ITEM_TYPE, serveractor_test::Int(7)}});
        ScriptedWeapon* pxGrenade = new ScriptedWeapon(m_pxItems, GRENADE, Talmor_Inventory_Item::CLASS_THROWN_PROJECTILE);
        pxGrenade->InitialiseFromBlueprint();
        pxGrenade->SetQuantity(uCount);
        pxGrenade->BeReady();
        return pxGrenade;
    }
    // Takes the item from busy to in use by stepping it as its owner would. The loop gives up
    // after three rounds, so an item that never gets there cannot hang the test; the caller has to
    // assert IsInUse itself.
    static void InUse(ScriptedWeapon* pxItem)
    {
        pxItem->BeBusy(1);
        for (int i = 0; i < 3 && !pxItem->IsInUse(); ++i)
        {
            pxItem->ProgressUsage();
            pxItem->Update();
        }
    }
    // A grenade lying at the point; null when it could not be made.
    Talmor_ServerProjectile_GenericProjectile* Land(u32 uBlueprint, const Kelto_Vector_3& xAt)
    {
        Talmor_GenericProjectileCreateData xData;
        xData.m_uBlueprintHash = uBlueprint;
        xData.m_xPosition = xAt;
        xData.m_bLaunched = true;
        xData.m_bNoFuse = true;
        Talmor_ServerProjectile_GenericProjectile* pxGrenade =
            Talmor_ServerProjectile_GenericProjectile::Create(xData, KELTO_GUID_UNREGISTERED);
        if (pxGrenade)
            pxGrenade->SetPosition(xAt);
        return pxGrenade;
    }
    // Writes what the soldier heard straight into the brain's knowledge. The heard position is
    // separate from the projectile's own, and a null grenade gives an origin GUID that belongs to
    // no projectile here, which stands for one that has already gone.
    void Hear(const Talmor_ServerProjectile_GenericProjectile* pxGrenade, const Kelto_Vector_3& xAt)
    {
        ScriptedKnowledge& rxKnowledge = m_pxBrain->Knowledge();
        rxKnowledge.m_bHeard = true;
        rxKnowledge.m_xPosition = xAt;
        rxKnowledge.m_uOrigin = pxGrenade ? pxGrenade->GetGuid() : 12345678;
    }
    static void GrenadeFrames(Vesk_Behaviour* pxNode, int iFrames)
    {
        for (int i = 0; i < iFrames; ++i)
            pxNode->DoPerFrameUpdate(GRENADE_FRAME);
    }
    ScriptedReaction* StartReaction()
    {
        // The fixture owns the params, as Start gets only a raw pointer. Each call frees the
        // previous params, so a node started with them should be destroyed first.
        m_pxReactParams = std::make_unique<Talmor_BehaviourParams_BTA_ReactToGrenade>(React::uTYPE, React::uTYPE);
        return Start<ScriptedReaction>(React::uTYPE, m_pxReactParams.get());
    }
    // The reaction move's starts, with the direction they carried.
    std::vector<Kelto_Vector_3> ReactionMoves() const
    {
        std::vector<Kelto_Vector_3> ax;
        for (const kelto_network_test::SeenMessage& x : m_pxClient->m_axSeen)
        {
            // The emptiness check has to come before the first word is read, since that word tells
            // which move the message starts.
            if (x.usID != KELTO_MSG_MOVE_START || x.auWords.empty() || x.auWords[0] != React::uMOVE_REACTION)
                continue;
            EXPECT_EQ(x.auWords.size(), 18u) << "72 bytes";
            EXPECT_TRUE(x.bGuaranteed);
            Kelto_Vector_3 xDirection(0.0f, 0.0f, 0.0f);
            // The size expectation above does not stop the test, so this guard keeps a short
            // message from being read past its end; it then counts as a move with a zero
            // direction.
            if (x.auWords.size() >= 18)
            {
                // The words hold the bit patterns of floats, so they are copied byte for byte; a
                // plain conversion would turn the integer value into a float instead.
                std::memcpy(&xDirection.x, &x.auWords[15], 4);
                std::memcpy(&xDirection.y, &x.auWords[16], 4);
                std::memcpy(&xDirection.z, &x.auWords[17], 4);
            }
            ax.push_back(xDirection);
        }
        return ax;
    }
    Talmor_Inventory_Group* m_pxItems = nullptr;
    std::unique_ptr<Talmor_BehaviourParams_BTA_ReactToGrenade> m_pxReactParams;
};

// ---------------------------------------------------------------------------
// Throwing

TEST_F(GrenadeActionsTest, AThrowIsRefusedWithoutAGrenadeOrWithABusyWeapon)
{
    struct Case
    {
        const char* szName;
        u32 uCount;
        bool bBusy;
    };
    for (const Case& x : {Case{"no grenades left", 0, false}, Case{"the weapon is busy", 2, true}})
    {
        ScriptedWeapon* pxWeapon = GiveCurrentWeapon();
        if (x.bBusy)
            pxWeapon->BeBusy();
        GiveGrenade(x.uCount);
        // Starts out as the opposite of the expected result, so the check fails if Start leaves it
        // untouched.
        bool bStarted = true;
        Throw* pxThrow = Start<Throw>(Throw::uTYPE, nullptr, &bStarted);
        EXPECT_FALSE(bStarted) << x.szName;
        EXPECT_TRUE(pxThrow->IsFinished() && pxThrow->HasFailed()) << x.szName;
        EXPECT_EQ(UsageRequests(1), 0u) << x.szName;
        // The next pass gives out a new rifle and grenade, so the node goes first and then the
        // items it was working with.
        DestroyNodes();
        m_pxWeapons->RemoveItem(RIFLE);
        m_pxItems->RemoveItem(GRENADE);
    }
}

// Follows an ordinary throw: the usage request at the start, the release once the grenade is in
// use, then a delay that begins when it is ready again. The node refuses interruption from the
// start until that delay has run out.
TEST_F(GrenadeActionsTest, AThrowReleasesOnceInUseAndFinishesTwoAndAHalfSecondsAfterTheGrenadeIsReady)
{
    GiveCurrentWeapon();
    ScriptedWeapon* pxGrenade = GiveGrenade(2);
    bool bStarted = false;
    Throw* pxThrow = Start<Throw>(Throw::uTYPE, nullptr, &bStarted);
    ASSERT_TRUE(bStarted);
    EXPECT_EQ(UsageRequests(1), 1u);
    EXPECT_FALSE(pxThrow->CanBeInterrupted());
    GrenadeFrames(pxThrow, 3);
    EXPECT_FALSE(pxThrow->IsReleased()) << "not yet in use";

    InUse(pxGrenade);
    ASSERT_TRUE(pxGrenade->IsInUse());
    // Three frames pass with the grenade in use, yet only one end-of-usage request may go out; a
    // node that asked every frame would show three here.
    GrenadeFrames(pxThrow, 3);
    EXPECT_TRUE(pxThrow->IsReleased());
    EXPECT_EQ(Heard(TALMOR_MSGID_ITEM_REQUEST_END_USAGE), 1u) << "released once";

    pxGrenade->BeReady();
    ASSERT_TRUE(pxGrenade->IsReadyToUse());
    GrenadeFrames(pxThrow, 1);
    // The frame that sees the grenade ready already takes its share: 2.5 - 0.125 = 2.375. Eighteen
    // more frames take off 2.25 and leave 0.125, so the node is still running, and the next frame
    // brings it to zero.
    EXPECT_FLOAT_EQ(pxThrow->GetPostThrowDelay(), 2.375f);
    GrenadeFrames(pxThrow, 18);
    EXPECT_FALSE(pxThrow->IsFinished());
    GrenadeFrames(pxThrow, 1);
    EXPECT_TRUE(pxThrow->IsFinished());
    EXPECT_FALSE(pxThrow->HasFailed());
    EXPECT_TRUE(pxThrow->CanBeInterrupted());
}

// Covers a node that misses the in-use state altogether. It must work out from a busy spell or a
// lower count that the grenade has left, and must fail if neither shows up, rather than wait for
// ever.
TEST_F(GrenadeActionsTest, AThrowNeverSeenInUseFinishesOnceThrownAndOneGettingNowhereTimesOut)
{
    // 0.125 s frames: a throw finishes on the 20th frame from the one that sees it thrown (the
    // 4th); the time-out falls on frame 40.
    enum Seen
    {
        SEEN_BEGIN_THEN_READY, // the master went through in use within one frame
        SEEN_COUNT_DROP,       // this copy saw no state change, only the grenade gone
        SEEN_NOTHING,          // the begin was lost
    };
    struct Case
    {
        const char* szName;
        Seen eSeen;
        bool bThrown;
    };
    for (const Case& x : {Case{"begun, then ready", SEEN_BEGIN_THEN_READY, true},
                          Case{"the count dropped", SEEN_COUNT_DROP, true},
                          Case{"nothing came back", SEEN_NOTHING, false}})
    {
        GiveCurrentWeapon();
        ScriptedWeapon* pxGrenade = GiveGrenade(2);
        bool bStarted = false;
        Throw* pxThrow = Start<Throw>(Throw::uTYPE, nullptr, &bStarted);
        ASSERT_TRUE(bStarted) << x.szName;
        GrenadeFrames(pxThrow, 2);
        // Busy falls between the second and third frames and ready between the third and fourth,
        // so the node sees the grenade busy for one frame and never in use.
        if (x.eSeen == SEEN_BEGIN_THEN_READY)
            pxGrenade->BeBusy(1);
        GrenadeFrames(pxThrow, 1);
        if (x.eSeen == SEEN_BEGIN_THEN_READY)
            pxGrenade->BeReady();
        else if (x.eSeen == SEEN_COUNT_DROP)
            pxGrenade->SetQuantity(1);
        // The grenade is ready in all three cases by now, so its present state cannot tell them
        // apart; only the earlier busy frame or the count going from 2 to 1 shows that it was
        // thrown.
        ASSERT_TRUE(pxGrenade->IsReadyToUse()) << x.szName;
        GrenadeFrames(pxThrow, 1);
        EXPECT_EQ(pxThrow->IsReleased(), x.bThrown) << x.szName;
        // IsReleased is true for the two thrown cases although no request was sent: the flag also
        // covers a release the node only learned of afterwards.
        EXPECT_EQ(Heard(TALMOR_MSGID_ITEM_REQUEST_END_USAGE), 0u) << x.szName << ": nothing left to release";
        // Four frames have run. Thrown: 18 more make 22, and frame 23 is the 20th counted from
        // frame 4. Not thrown: 35 more make 39, and frame 40 brings the total to 40 x 0.125 = 5 s.
        GrenadeFrames(pxThrow, x.bThrown ? 18 : 35);
        EXPECT_FALSE(pxThrow->IsFinished()) << x.szName;
        GrenadeFrames(pxThrow, 1);
        EXPECT_TRUE(pxThrow->IsFinished()) << x.szName;
        EXPECT_EQ(pxThrow->HasFailed(), !x.bThrown) << x.szName;
        EXPECT_TRUE(pxThrow->CanBeInterrupted()) << x.szName;
        DestroyNodes();
        m_pxWeapons->RemoveItem(RIFLE);
        m_pxItems->RemoveItem(GRENADE);
    }
}

// The squad may throw before the start and not after it. No frame runs in between, so it is the
// start that restarts the timer, not the release.
TEST_F(GrenadeActionsTest, LosingTheGrenadeFailsTheThrowAndAThrowRestartsTheSquadsTimer)
{
    Talmor_ServerEntity_Squad_Infantry* pxSquad =
        static_cast<Talmor_ServerEntity_Squad_Infantry*>(Talmor_ServerEntity_Squad_Infantry::Create(SQUAD));
    pxSquad->SetAllegiance(ALLEGIANCE);
    pxSquad->SetActive(true);
    m_pxSoldier->SetSquad(SQUAD);
    Talmor_ServerEntity_Actor* pxSecond = MakeActor(SECOND_SOLDIER);
    pxSecond->SetSquad(SQUAD);
    EXPECT_TRUE(pxSquad->CanThrowGrenade());

    GiveCurrentWeapon();
    GiveGrenade(1);
    Throw* pxThrow = Start<Throw>(Throw::uTYPE, nullptr);
    EXPECT_FALSE(pxSquad->CanThrowGrenade()) << "the second soldier of the squad now waits";
    // The node is waiting on this item when it goes. The next frame must notice the loss and fail
    // at once instead of running on to the time-out.
    m_pxItems->RemoveItem(GRENADE);
    GrenadeFrames(pxThrow, 1);
    EXPECT_TRUE(pxThrow->IsFinished());
    EXPECT_TRUE(pxThrow->HasFailed());
}

// ---------------------------------------------------------------------------
// Reacting

TEST_F(GrenadeActionsTest, NoReactionToAFarGrenadeOrOneWhoseProjectileIsGone)
{
    Talmor_ServerProjectile_GenericProjectile* pxGrenade = Land(LIVE_GRENADE, Kelto_Vector_3(0.0f, 0.0f, 15.0f));
    ASSERT_NE(pxGrenade, nullptr);
    ASSERT_TRUE(pxGrenade->IsReactedToByAI());
    ScriptedReaction* pxReact = StartReaction();
    ASSERT_NE(pxReact, nullptr);
    struct Case
    {
        const char* szName;
        Kelto_Vector_3 xHeardAt;
        bool bGone;
        bool bDud;
    };
    // A grenade exactly 15.0 away is already too far, so the limit itself is excluded; (9, 0, 13)
    // is about 15.8 away. The last two are heard at 3.0, well within range, so only the missing or
    // dud projectile can hold the reaction back.
    const Case axCases[] = {
        {"heard 15.0 away", Kelto_Vector_3(0.0f, 0.0f, 15.0f), false, false},
        {"heard beyond 15.0", Kelto_Vector_3(9.0f, 0.0f, 13.0f), false, false},
        {"its projectile is gone", Kelto_Vector_3(0.0f, 0.0f, 3.0f), true, false},
        {"a projectile nobody reacts to", Kelto_Vector_3(0.0f, 0.0f, 3.0f), false, true},
    };
    for (const Case& x : axCases)
    {
        Talmor_ServerProjectile_GenericProjectile* pxHeard = x.bDud ? Land(DUD_GRENADE, x.xHeardAt) : pxGrenade;
        ASSERT_NE(pxHeard, nullptr);
        Hear(x.bGone ? nullptr : pxHeard, x.xHeardAt);
        GrenadeFrames(pxReact, 2);
        EXPECT_EQ(pxReact->GetGrenadeGUID(), KELTO_GUID_UNREGISTERED) << x.szName;
        EXPECT_EQ(pxReact->GetReactionState(), React::RTG_NUM_STATES) << x.szName;
        EXPECT_FALSE(m_pxBrain->IsReactingToGrenade()) << x.szName;
    }
    EXPECT_FALSE(pxReact->IsFinished()) << "it never finishes by itself";
}

// A grenade behind takes a different route from one ahead: the node first turns in RTG_STATE_LOOK,
// borrows no flee functors, and sends its move and voice line only when it cowers.
TEST_F(GrenadeActionsTest, AGrenadeStraightBehindIsFacedThenCoweredFromWithoutASearch)
{
    // Facing +z; the grenade lies behind, 25 degrees off straight behind.
    const Kelto_Vector_3 xAt(std::sin(0.436f) * 5.0f, 0.0f, -std::cos(0.436f) * 5.0f);
    Talmor_ServerProjectile_GenericProjectile* pxGrenade = Land(LIVE_GRENADE, xAt);
    ASSERT_NE(pxGrenade, nullptr);
    ScriptedReaction* pxReact = StartReaction();
    Hear(pxGrenade, xAt);
    GrenadeFrames(pxReact, 1);
    EXPECT_EQ(pxReact->GetReactionState(), React::RTG_STATE_LOOK);
    EXPECT_TRUE(m_pxBrain->IsReactingToGrenade()) << "set as the grenade is noticed";
    EXPECT_TRUE(m_pxBrain->m_auLent.empty()) << "no flee search for a grenade behind";
    EXPECT_EQ(Lines(LINE_GRENADE), 0u);

    // It turns no faster than the brain lets it; once within 3 degrees it cowers.
    for (int i = 0; i < 80 && pxReact->GetReactionState() == React::RTG_STATE_LOOK; ++i)
    {
        m_pxBrain->UpdateFacing(GRENADE_FRAME);
        GrenadeFrames(pxReact, 1);
    }
    EXPECT_EQ(pxReact->GetReactionState(), React::RTG_STATE_COWER);
    Kelto_Vector_3 xFacing;
    m_pxBrain->GetLookDirection(xFacing);
    // Scaled to length one so that the dot product with the facing is the cosine of the angle
    // between them; 0.99863 is the cosine of 3 degrees.
    const Kelto_Vector_3 xToGrenade = xAt * (1.0f / xAt.Magnitude());
    EXPECT_GT(xFacing.Dot(xToGrenade), 0.99863f);
    EXPECT_EQ(Lines(LINE_GRENADE), 1u);
    ASSERT_FALSE(ReactionMoves().empty());
    EXPECT_EQ(ReactionMoves()[0], Kelto_Vector_3(0.0f, 0.0f, 0.0f)) << "cowering: no direction";
    EXPECT_TRUE(m_pxBrain->m_auLent.empty());
}

// Scripts the result of the flee search to reach both outcomes. With the grenade at +z, a probe
// towards -z gives a dive that way, and one towards +z gives a cower with no direction. The second
// half checks that the end of the grenade undoes the reaction.
TEST_F(GrenadeActionsTest, AFleePathLeadingAwayDivesAndOneLeadingTowardsCowers)
{
    struct Case
    {
        const char* szName;
        Kelto_Vector_3 xProbe;
        s32 iState;
        Kelto_Vector_3 xDirection;
    };
    const Kelto_Vector_3 xAt(0.0f, 0.0f, 4.0f);
    const Case axCases[] = {
        {"away from the grenade", Kelto_Vector_3(0.0f, 0.0f, -1.0f), React::RTG_STATE_RECOVER, Kelto_Vector_3(0.0f, 0.0f, -1.0f)},
        {"towards the grenade", Kelto_Vector_3(0.0f, 0.0f, 1.0f), React::RTG_STATE_COWER, Kelto_Vector_3(0.0f, 0.0f, 0.0f)},
    };
    for (const Case& x : axCases)
    {
        Talmor_ServerProjectile_GenericProjectile* pxGrenade = Land(LIVE_GRENADE, xAt);
        ASSERT_NE(pxGrenade, nullptr);
        ScriptedReaction* pxReact = StartReaction();
        Hear(pxGrenade, xAt);
        GrenadeFrames(pxReact, 1);
        EXPECT_EQ(pxReact->GetReactionState(), React::RTG_STATE_ANALYSE) << x.szName;
        EXPECT_EQ(m_pxBrain->m_auLent, (std::vector<u32>{React::uFLEE_SEARCH_KIND, React::uFLEE_REFINER_KIND})) << x.szName;
        EXPECT_EQ(pxReact->m_uStarts, 1u);
        // The status has not been set to complete yet, so the node must stay in RTG_STATE_ANALYSE
        // however many frames pass.
        GrenadeFrames(pxReact, 2);
        EXPECT_EQ(pxReact->GetReactionState(), React::RTG_STATE_ANALYSE) << "the search is working";

        pxReact->m_iStatus = React::FLEE_COMPLETE;
        pxReact->m_xProbe = x.xProbe;
        // This one frame reads the finished search, picks dive or cower and sends the move, so a
        // dive already shows as RTG_STATE_RECOVER.
        GrenadeFrames(pxReact, 1);
        EXPECT_EQ(pxReact->GetReactionState(), x.iState) << x.szName;
        const std::vector<Kelto_Vector_3> axMoves = ReactionMoves();
        ASSERT_EQ(axMoves.size(), 1u) << x.szName;
        EXPECT_EQ(axMoves[0], x.xDirection) << x.szName;
        EXPECT_EQ(Lines(LINE_GRENADE), 1u) << x.szName;

        // The grenade goes off: the soldier looks around, then waits for the next one.
        pxGrenade->MarkForDestruction();
        // The node finds out in its own update that the projectile is going, so a frame is needed
        // before the effects can be seen.
        GrenadeFrames(pxReact, 1);
        if (x.iState == React::RTG_STATE_RECOVER)
        {
            // Nothing plays the moves yet: Look Around is over as soon as it is asked for.
            EXPECT_EQ(pxReact->GetReactionState(), React::RTG_NUM_STATES);
            ASSERT_EQ(m_pxClient->Count(KELTO_MSG_MOVE_START), 2u) << "and Look Around";
            const kelto_network_test::SeenMessage& xLook = m_pxClient->m_axSeen.back();
            // Three words fewer than the reaction move, which adds a direction after the same 15.
            EXPECT_EQ(xLook.auWords.size(), 15u) << "60 bytes";
            EXPECT_EQ(xLook.auWords[0], React::uMOVE_LOOK_AROUND);
        }
        else
        {
            // The state still reads cower although the reaction is over. The cleared GUID and
            // brain flag checked below show that the soldier is free again.
            EXPECT_EQ(pxReact->GetReactionState(), React::RTG_STATE_COWER);
            EXPECT_EQ(m_pxClient->Count(KELTO_MSG_MOVE_ABORT), 1u);
        }
        EXPECT_EQ(pxReact->GetGrenadeGUID(), KELTO_GUID_UNREGISTERED);
        EXPECT_FALSE(m_pxBrain->IsReactingToGrenade()) << x.szName;
        EXPECT_FALSE(pxReact->HoldsFleeFunctors());
        EXPECT_EQ(m_pxBrain->m_uReturned, 2u) << "both functors back with the brain";
        // The node goes before the brain's counters are zeroed, so nothing it does on its way out
        // is counted in the next case. Leaving m_bHeard set would let the next node notice the old
        // grenade before Hear is called.
        DestroyNodes();
        m_pxBrain->m_auLent.clear();
        m_pxBrain->m_uReturned = 0;
        m_pxBrain->Knowledge().m_bHeard = false;
        m_pxClient->m_axSeen.clear();
    }
}

// Runs the real reaction node with real navigation functors instead of scripted ones, so it also
// covers the search over the waypoints and the direction taken from the path found.
TEST_F(GrenadeActionsTest, TheShippedReactionSearchesTheGraphAndDivesAlongThePathLeadingAway)
{
    // Remembers who brought the navigation system up, so that the test shuts it down only if it
    // started it and leaves one already running in place.
    const bool bNavigationWasUp = Kelto_AI_Navigation_System::GetInstance() != nullptr;
    if (!bNavigationWasUp)
        Kelto_AI_Navigation_System::Initialise();
    // The soldier stands at the origin facing the grenade 4 m ahead: one way leads 16 m behind
    // it, out of the blast, the other past the grenade.
    std::vector<kelto_ai_test::WaypointDesc> axGraph(3);
    axGraph[0].xPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    axGraph[0].ausTargets = {1, 2};
    axGraph[1].xPosition = Kelto_Vector_3(0.0f, 0.0f, -16.0f);
    axGraph[1].ausTargets = {0};
    axGraph[2].xPosition = Kelto_Vector_3(0.0f, 0.0f, 8.0f);
    axGraph[2].ausTargets = {0};
    // One zero flag for each target, which keeps the two lists the same length.
    for (kelto_ai_test::WaypointDesc& x : axGraph)
        x.ausLinkFlags.assign(x.ausTargets.size(), 0);
    Kelto_AI_Navigation_System::Clear();
    ASSERT_TRUE(Kelto_AI_Navigation_System::InstallNavigationData(kelto_ai_test::MakeGraph(axGraph)));
    m_pxBrain->m_bRealReaction = true;
    m_pxBrain->m_bNavigationFunctors = true;

    const Kelto_Vector_3 xAt(0.0f, 0.0f, 4.0f);
    Talmor_ServerProjectile_GenericProjectile* pxGrenade = Land(LIVE_GRENADE, xAt);
    ASSERT_NE(pxGrenade, nullptr);
    m_pxReactParams = std::make_unique<Talmor_BehaviourParams_BTA_ReactToGrenade>(React::uTYPE, React::uTYPE);
    React* pxReact = Start<React>(React::uTYPE, m_pxReactParams.get());
    ASSERT_NE(pxReact, nullptr);
    Hear(pxGrenade, xAt);
    // The node is not in RTG_STATE_ANALYSE before its first frame, so i == 0 lets that one
    // through. After that the node asks and the navigation system moves the search on, turn by
    // turn, for at most 40 rounds.
    for (int i = 0; i < 40 && (i == 0 || pxReact->GetReactionState() == React::RTG_STATE_ANALYSE); ++i)
    {
        GrenadeFrames(pxReact, 1);
        Kelto_AI_Navigation_System::Update();
    }
    EXPECT_EQ(pxReact->GetReactionState(), React::RTG_STATE_RECOVER) << React::GetStateName(pxReact->GetReactionState());
    EXPECT_EQ(m_pxBrain->m_auLent, (std::vector<u32>{React::uFLEE_SEARCH_KIND, React::uFLEE_REFINER_KIND}));
    const std::vector<Kelto_Vector_3> axMoves = ReactionMoves();
    ASSERT_EQ(axMoves.size(), 1u);
    // The direction is worked out from the path, not copied from a script, so it is compared with
    // a small tolerance.
    EXPECT_NEAR((axMoves[0] - Kelto_Vector_3(0.0f, 0.0f, -1.0f)).Magnitude(), 0.0f, 1e-4f) << "it dives away";

    // Stopped, the node hands both functors back and its movement child searches no more.
    pxReact->Stop();
    EXPECT_FALSE(pxReact->HoldsFleeFunctors());
    EXPECT_EQ(m_pxBrain->m_uReturned, 2u);
    // The node has to be gone before the count of registered searches means anything, and the
    // count has to be read while the navigation system is still up.
    DestroyNodes();
    EXPECT_EQ(Kelto_AI_Navigation_System::GetInstance()->GetNumRegisteredSearches(), 0u);
    m_pxBrain->m_bRealReaction = false;
    m_pxBrain->m_bNavigationFunctors = false;
    Kelto_AI_Navigation_System::Clear();
    if (!bNavigationWasUp)
        Kelto_AI_Navigation_System::Shutdown();
}

// With nothing lent there is no search to wait for, so the node cowers in the very frame it
// notices the grenade. The second half restarts the same node with lending allowed and stops it
// halfway.
TEST_F(GrenadeActionsTest, NoFunctorToLendCowersAndStoppingGivesEverythingBack)
{
    const Kelto_Vector_3 xAt(1.0f, 0.0f, 3.0f);
    Talmor_ServerProjectile_GenericProjectile* pxGrenade = Land(LIVE_GRENADE, xAt);
    ASSERT_NE(pxGrenade, nullptr);
    m_pxBrain->m_bLend = false;
    ScriptedReaction* pxReact = StartReaction();
    Hear(pxGrenade, xAt);
    GrenadeFrames(pxReact, 1);
    EXPECT_EQ(pxReact->GetReactionState(), React::RTG_STATE_COWER);
    EXPECT_EQ(pxReact->m_uStarts, 0u);
    EXPECT_EQ(ReactionMoves().size(), 1u);

    // Stopped mid-reaction with the functors held: the flag clears and both go back.
    m_pxBrain->m_bLend = true;
    pxReact->Stop();
    // Hear is not called again: the knowledge still holds the grenade, so the first frame after
    // the restart picks it up once more.
    ASSERT_TRUE(pxReact->Start());
    GrenadeFrames(pxReact, 1);
    ASSERT_TRUE(pxReact->HoldsFleeFunctors());
    ASSERT_TRUE(m_pxBrain->IsReactingToGrenade());
    pxReact->Stop();
    EXPECT_FALSE(m_pxBrain->IsReactingToGrenade());
    EXPECT_FALSE(pxReact->HoldsFleeFunctors());
    // Both returns come from the second run, as the first one borrowed nothing.
    EXPECT_EQ(m_pxBrain->m_uReturned, 2u);
}

// Tests the stance both before a reaction begins and in the middle of one. In each case the node
// stands still rather than finishing, and it picks up the grenade as soon as the soldier is
// standing again.
TEST_F(GrenadeActionsTest, AnIncapacitatedSoldierDoesNothingAlsoMidReaction)
{
    const Kelto_Vector_3 xAt(0.0f, 0.0f, 4.0f);
    Talmor_ServerProjectile_GenericProjectile* pxGrenade = Land(LIVE_GRENADE, xAt);
    ASSERT_NE(pxGrenade, nullptr);
    ScriptedReaction* pxReact = StartReaction();
    m_pxSoldier->SetInitialStance(Talmor_ServerEntity_Actor::STANCE_INCAPACITATED);
    Hear(pxGrenade, xAt);
    GrenadeFrames(pxReact, 3);
    EXPECT_EQ(pxReact->GetReactionState(), React::RTG_NUM_STATES);

    m_pxSoldier->SetInitialStance(Talmor_ServerEntity_Actor::STANCE_STANDING);
    GrenadeFrames(pxReact, 1);
    ASSERT_EQ(pxReact->GetReactionState(), React::RTG_STATE_ANALYSE);
    m_pxSoldier->SetInitialStance(Talmor_ServerEntity_Actor::STANCE_INCAPACITATED);
    // A finished search with a probe leading away would make a standing soldier dive in the next
    // frame, so staying in RTG_STATE_ANALYSE with no move sent is due to the stance alone.
    pxReact->m_iStatus = React::FLEE_COMPLETE;
    pxReact->m_xProbe = Kelto_Vector_3(0.0f, 0.0f, -1.0f);
    GrenadeFrames(pxReact, 3);
    EXPECT_EQ(pxReact->GetReactionState(), React::RTG_STATE_ANALYSE);
    EXPECT_TRUE(ReactionMoves().empty());
}

// Builds saved blocks by hand for every version. Version 1 adds the state and grenade GUID to the
// base block and version 2 the flee direction; version 3 carries the same bytes as version 2, so
// only its number can get it refused.
TEST_F(GrenadeActionsTest, GrenadeBlocksByVersion)
{
    ScriptedReaction* pxWritten = static_cast<ScriptedReaction*>(m_pxBrain->CreateBehaviour(React::uTYPE));
    Kelto_Chunk_Memory_Stream xBase(1024, true);
    // Naming the base class bypasses the override, so only the shared base block is written,
    // without the reaction's own version and fields.
    pxWritten->Vesk_Behaviour_BTA_Base::WriteToChunkStream(xBase);
    const std::vector<u8> aucBase(static_cast<const u8*>(xBase.GetBuffer()),
                                  static_cast<const u8*>(xBase.GetBuffer()) + xBase.GetPosition());
    Vesk_Behaviour* pxWrittenNode = pxWritten;
    m_pxBrain->DestroyBehaviour(pxWrittenNode);
    for (u32 uVersion = 0; uVersion <= 3; ++uVersion)
    {
        Kelto_Chunk_Memory_Stream xOut(1024, true);
        xOut << uVersion;
        for (u8 uc : aucBase)
            xOut << uc;
        // The casts fix the type, and so the width, of what goes into the stream; the reader
        // expects these fields in the same order and size.
        if (uVersion >= 1)
            xOut << s32(React::RTG_STATE_RECOVER) << u32(12345);
        if (uVersion >= 2)
            xOut << 0.0f << 0.0f << -1.0f;
        const u32 uSize = xOut.GetPosition();
        Kelto_Chunk_Memory_Stream xIn(uSize, xOut.GetBuffer());
        ScriptedReaction* pxRead = static_cast<ScriptedReaction*>(m_pxBrain->CreateBehaviour(React::uTYPE));
        // Made afresh on each pass, so the text found below can only come from this version's
        // read.
        Kelto_TestAssertCapture xCapture;
        EXPECT_EQ(pxRead->ReadFromChunkStream(xIn), uVersion <= 2) << uVersion;
        if (uVersion <= 2)
        {
            // The reader must use up the block exactly, since whatever follows it in a larger
            // stream would otherwise be read from the wrong place.
            EXPECT_EQ(xIn.GetPosition(), uSize) << uVersion;
            // Fields that an older version lacks keep the values of a new node: no state, no
            // grenade, a zero direction.
            EXPECT_EQ(pxRead->GetReactionState(), uVersion >= 1 ? React::RTG_STATE_RECOVER : React::RTG_NUM_STATES);
            EXPECT_EQ(pxRead->GetGrenadeGUID(), uVersion >= 1 ? 12345u : KELTO_GUID_UNREGISTERED);
            EXPECT_EQ(pxRead->GetFleeDirection(), uVersion >= 2 ? Kelto_Vector_3(0.0f, 0.0f, -1.0f) : Kelto_Vector_3(0.0f, 0.0f, 0.0f));
        }
        else
        {
            EXPECT_TRUE(xCapture.Has("Talmor_Behaviour_BTA_ReactToGrenade::ReadFromChunkStream - unhandled chunk version (3)"));
        }
        Vesk_Behaviour* pxReadNode = pxRead;
        m_pxBrain->DestroyBehaviour(pxReadNode);
    }
    // Throw: 0 and 1 read, 2 refused; both params classes likewise.
    for (u32 uVersion = 0; uVersion <= 2; ++uVersion)
    {
        Kelto_Chunk_Memory_Stream xOut(1024, true);
        xOut << uVersion;
        for (u8 uc : aucBase)
            xOut << uc;
        Kelto_Chunk_Memory_Stream xIn(xOut.GetPosition(), xOut.GetBuffer());
        Vesk_Behaviour* pxRead = m_pxBrain->CreateBehaviour(Throw::uTYPE);
        Kelto_TestAssertCapture xCapture;
        EXPECT_EQ(pxRead->ReadFromChunkStream(xIn), uVersion <= 1) << uVersion;
        m_pxBrain->DestroyBehaviour(pxRead);
    }
    Talmor_BehaviourParams_BTA_ThrowGrenade xThrow(Throw::uTYPE, Throw::uTYPE);
    Talmor_BehaviourParams_BTA_ReactToGrenade xReact(React::uTYPE, React::uTYPE);
    EXPECT_STREQ(xThrow.GetName(), "Throw Grenade");
    EXPECT_STREQ(xReact.GetName(), "React To Grenade");
    // The casts give both elements the same type, without which the braced list would not compile.
    for (Vesk_BehaviourParams* pxParams : {static_cast<Vesk_BehaviourParams*>(&xThrow), static_cast<Vesk_BehaviourParams*>(&xReact)})
    {
        Kelto_Chunk_Memory_Stream xOut(1024, true);
        pxParams->WriteToChunkStream(xOut);
        std::vector<u8> auc(static_cast<const u8*>(xOut.GetBuffer()), static_cast<const u8*>(xOut.GetBuffer()) + xOut.GetPosition());
        EXPECT_EQ(auc[0], 1u);
        // The first byte is the low byte of the version number, so changing 1 to 2 here makes an
        // otherwise valid block claim version 2.
        auc[0] = 2;
        Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(auc.size()), static_cast<const void*>(auc.data()));
        Kelto_TestAssertCapture xCapture;
        EXPECT_FALSE(pxParams->ReadFromChunkStream(xIn));
        EXPECT_TRUE(xCapture.Has("::ReadFromChunkStream - unhandled chunk version (2)"));
    }
}
} // namespace
