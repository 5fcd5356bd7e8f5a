/*
 * Tests how two rigid bodies become a pairing, how a pairing is found again and dropped, and what
 * contacts and flags its collision tests produce. The fixture builds box bodies and a solver
 * block; a test places the bodies, makes a pairing, runs one stage of the collision code directly
 * and reads the solver rows and body flags. Pairings, effect reports and the island solver are
 * shared static state, so the tests compare counts with a value taken before, or clear and restore
 * what they touched. Normals run from the pairing's second body B to its first body A, so swapping
 * the bodies turns every expected normal round.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/threads/kelto_tasksystem.h"
#include "kelto/independent/dynamics/kelto_collisionobject.h"
#include "kelto/independent/mesh/kelto_collisionmesh.h"
#include "kelto/independent/physics/kelto_physics_collisionfx_report.h"
#include "kelto/independent/physics/kelto_physics_collisionreport.h"
#include "kelto/independent/physics/kelto_physics_island.h"
#include "kelto/independent/physics/kelto_physics_pairing.h"
#include "kelto/independent/physics/kelto_physics_restframe.h"
#include "kelto/independent/physics/kelto_physics_rigidbody.h"
#include "kelto/independent/physics/kelto_physics_solver.h"
#include "kelto/pc/physics/kelto_platform_physics_solver.h"
#include "kelto_physics_test_support.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_clock.h"
#include "support/kelto_test_collisionmesh.h"

// Up is -y throughout: gravity pulls along +y.
namespace
{
// The solver block comes from aligned_alloc, so it has to go back through free; the default
// deleter of unique_ptr would not match.
struct PairingFreeBlock
{
    void operator()(void* p) const { std::free(p); }
};

// Supplies awake boxes that gravity does not move, and a solver block to collect contacts. The
// block owns the memory; the solver pointer only refers to what Begin returned for it.
class KeltoPhysicsPairing : public KeltoPhysicsSceneTest
{
protected:
    void SetUp() override
    {
        // The base scene is set up first, since everything after it, including the bodies made by
        // the tests, relies on that scene.
        KeltoPhysicsSceneTest::SetUp();
        Kelto_Timers::SetGameTimeScale(1.0f);
        m_pBlock.reset(std::aligned_alloc(16, Platform_GetSolverBufferSize()));
        m_pxSolver = Kelto_Physics_Solver::Begin(m_pBlock.get());
    }
    Kelto_Physics_RigidBodyInstance* Box(const Kelto_AVector3& xAt, float fHalf = 0.5f,
                                         int (*pfnCreate)() = &Kelto_Physics_RigidBodyInstance::CreateDynamic)
    {
        // The definition receives a bare pointer to the shape, so the fixture keeps the shape
        // alive. Holding each one by unique_ptr keeps its address fixed while the vector grows.
        m_axShapes.push_back(std::make_unique<Kelto_CollisionObject_Box>(-fHalf, fHalf, -fHalf, fHalf, -fHalf, fHalf));
        Kelto_Physics_RigidBodyInstance* p = Kelto_Physics_RigidBodyInstance::FromHandle(pfnCreate());
        p->m_pxDefinition = KELTO_NEW Kelto_Physics_RigidBodyDefinition(m_axShapes.back().get());
        // The order matters: the definition goes on before the body is placed, so that the
        // placement works with the box's size.
        p->SetDefinition();
        p->TeleportPosition(xAt);
        p->SetFlag(KELTO_RB_GRAVITY_ENABLED, false);
        // A pair in which both bodies sleep is skipped by Collide, so the box must be awake for
        // the contact tests.
        p->Wake();
        return p;
    }
    // The pose before the step: the body came from xFrom.
    static void CameFrom(Kelto_Physics_RigidBodyInstance* p, const Kelto_AVector3& xFrom) { p->m_xPreviousPosition = xFrom; }
    // A pairing of the two in a fresh solver block, with both bodies in it.
    Kelto_Physics_Pairing* Pair(Kelto_Physics_RigidBodyInstance* a, Kelto_Physics_RigidBodyInstance* b)
    {
        // Starting the block again drops the contacts of an earlier call, so every caller can
        // count rows from zero.
        m_pxSolver = Kelto_Physics_Solver::Begin(m_pBlock.get());
        // Both bodies are entered in the solver up front (true asks for them to be added), because
        // a test that runs the collision code directly has no earlier step to do it.
        Kelto_Physics_Solver::FindBody(m_pxSolver, a, true);
        Kelto_Physics_Solver::FindBody(m_pxSolver, b, true);
        Kelto_Physics_Pairing* p = Kelto_Physics_Pairing::Create(a, b, false);
        // Create gives null when a filter refuses the pair, and that null is passed on for the
        // caller to check.
        if (p)
            p->m_pxSolver = m_pxSolver;
        return p;
    }
    std::vector<std::unique_ptr<Kelto_CollisionObject_Box>> m_axShapes;
    std::unique_ptr<void, PairingFreeBlock> m_pBlock;
    Kelto_Physics_Solver* m_pxSolver = nullptr;
    Kelto_TestClock m_xClock;
};

const Kelto_AVector3 s_xZeroPhysicsPairing(0.0f, 0.0f, 0.0f);
} // namespace

// Each row changes one thing about two unit boxes and says whether a pairing may exist. Bounds
// that just touch count as overlapping, a no-collision handle on either body is enough to refuse,
// and the category masks must agree in both directions.
TEST_F(KeltoPhysicsPairing, CreateFiltersByHandleCategoryStateAndBounds)
{
    struct Case
    {
        const char* szName;
        float fGap; // between the two unit boxes along x
        int iNoCollision; // 0 none, 1 on A, 2 on B
        u32 uCategoryA, uMaskA, uCategoryB, uMaskB;
        bool bDisableB;
        bool bPaired;
    };
    // In the refused mask row A has category 1 and mask 2, B has category 2 and mask 4. A accepts
    // B (2 & 2), but B's mask 4 does not contain category 1, so there is no pairing. With B's mask
    // at 1 both accept.
    const Case axCases[] = {
        {"overlapping", -0.1f, 0, ~0u, ~0u, ~0u, ~0u, false, true},
        {"touching faces", 0.0f, 0, ~0u, ~0u, ~0u, ~0u, false, true},
        {"apart", 0.01f, 0, ~0u, ~0u, ~0u, ~0u, false, false},
        {"no-collision handle on A", -0.1f, 1, ~0u, ~0u, ~0u, ~0u, false, false},
        {"no-collision handle on B", -0.1f, 2, ~0u, ~0u, ~0u, ~0u, false, false},
        {"A takes B, B refuses A", -0.1f, 0, 1u, 2u, 2u, 4u, false, false},
        {"both take each other", -0.1f, 0, 1u, 2u, 2u, 1u, false, true},
        {"B disabled", -0.1f, 0, ~0u, ~0u, ~0u, ~0u, true, false},
    };
    for (const Case& c : axCases)
    {
        Kelto_Physics_RigidBodyInstance* a = Box(s_xZeroPhysicsPairing);
        // The boxes are 1 wide, so centres 1 apart touch. A gap of -0.1 puts B at 0.9, an overlap
        // of 0.1.
        Kelto_Physics_RigidBodyInstance* b = Box(Kelto_AVector3(1.0f + c.fGap, 0.0f, 0.0f));
        a->m_iNoCollisionHandle = c.iNoCollision == 1 ? b->GetHandle() : -1;
        b->m_iNoCollisionHandle = c.iNoCollision == 2 ? a->GetHandle() : -1;
        a->m_uCollisionCategory = c.uCategoryA;
        a->m_uCollideWithMask = c.uMaskA;
        b->m_uCollisionCategory = c.uCategoryB;
        b->m_uCollideWithMask = c.uMaskB;
        b->SetDisabled(c.bDisableB);
        // Counted afresh for each row, so the checks below see only the change made by this pair.
        const u32 uBefore = Kelto_Physics_Pairing::GetNumberOfPairings();
        Kelto_Physics_Pairing* p = Kelto_Physics_Pairing::Create(a, b, false);
        EXPECT_EQ(p != nullptr, c.bPaired) << c.szName;
        EXPECT_EQ(Kelto_Physics_Pairing::GetNumberOfPairings(), uBefore + (c.bPaired ? 1u : 0u)) << c.szName;
        if (p)
        {
            // The key packs both handles, A's in the low 16 bits and B's above them. Handles 3 and
            // 5 give 3 + 65536 x 5 = 327683.
            EXPECT_EQ(p->m_uKey, static_cast<u32>(a->GetHandle()) + 65536u * static_cast<u32>(b->GetHandle()));
            // Two bodies with an inverse mass of 1 each give 1 / (1 + 1) = 0.5.
            EXPECT_FLOAT_EQ(p->m_fPairMass, 0.5f) << c.szName;
            // Found again, not made twice.
            EXPECT_EQ(Kelto_Physics_Pairing::Create(a, b, false), p);
            EXPECT_EQ(Kelto_Physics_Pairing::GetNumberOfPairings(), uBefore + 1u);
        }
        Kelto_Physics_RigidBodyInstance::Destroy(a->GetHandle());
        Kelto_Physics_RigidBodyInstance::Destroy(b->GetHandle());
        EXPECT_EQ(Kelto_Physics_Pairing::GetNumberOfPairings(), uBefore) << "destroying a body drops its pairings";
    }
}

// A row of boxes, each overlapping the next: the pairings' index grows several times;
// then every third box goes, taking its pairings out of the middle of the index, and
// every pairing left is still found as itself.
TEST_F(KeltoPhysicsPairing, EveryPairingLeftIsFoundAgainAfterOthersGo)
{
    // Centres 0.9 apart make neighbours overlap by 0.1, while the box after next is 1.8 away and
    // out of reach. So 150 boxes give 149 neighbouring pairs.
    const u32 uBoxes = 150;
    std::vector<Kelto_Physics_RigidBodyInstance*> apxBoxes;
    for (u32 i = 0; i < uBoxes; ++i)
        apxBoxes.push_back(Box(Kelto_AVector3(0.9f * static_cast<float>(i), 0.0f, 0.0f)));
    const u32 uBefore = Kelto_Physics_Pairing::GetNumberOfPairings();
    std::vector<Kelto_Physics_Pairing*> apxPairings;
    for (u32 i = 0; i + 1 < uBoxes; ++i)
        apxPairings.push_back(Kelto_Physics_Pairing::Create(apxBoxes[i], apxBoxes[i + 1], false));
    ASSERT_EQ(Kelto_Physics_Pairing::GetNumberOfPairings(), uBefore + uBoxes - 1);
    // Boxes 0, 3, ... 147 go, 50 in all. What is left are the pairs (1,2), (4,5), ... (148,149),
    // which is 50 pairings.
    for (u32 i = 0; i < uBoxes; i += 3)
        Kelto_Physics_RigidBodyInstance::Destroy(apxBoxes[i]->GetHandle());
    u32 uLeft = 0;
    for (u32 i = 0; i + 1 < uBoxes; ++i)
    {
        // Pairs that lost a box are skipped before anything is read, since both the stored pairing
        // pointer and the body pointer are stale by then.
        if (i % 3 == 0 || (i + 1) % 3 == 0)
            continue;
        ++uLeft;
        // Looked up once by key and once through Create with the bodies. Both must return the
        // original pointer; a second pairing made by Create would also upset the final count.
        EXPECT_EQ(Kelto_Physics_PairingList::Find(apxPairings[i]->m_uKey), apxPairings[i]) << i;
        EXPECT_EQ(Kelto_Physics_Pairing::Create(apxBoxes[i], apxBoxes[i + 1], false), apxPairings[i]) << i;
    }
    EXPECT_EQ(Kelto_Physics_Pairing::GetNumberOfPairings(), uBefore + uLeft);
}

// Both inverse masses are 0, so 1 / (0 + 0) has no value. The pairing is still made, the case is
// reported, and the pair mass is set to 0 instead of infinity.
TEST_F(KeltoPhysicsPairing, TwoStaticBodiesHaveNoPairMass)
{
    Kelto_TestAssertCapture xAsserts;
    Kelto_Physics_RigidBodyInstance* a = Box(s_xZeroPhysicsPairing, 0.5f, &Kelto_Physics_RigidBodyInstance::CreateStatic);
    Kelto_Physics_RigidBodyInstance* b =
        Box(Kelto_AVector3(0.9f, 0.0f, 0.0f), 0.5f, &Kelto_Physics_RigidBodyInstance::CreateStatic);
    Kelto_Physics_Pairing* p = Kelto_Physics_Pairing::Create(a, b, false);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(xAsserts.Has("Two objects with infinite mass!"));
    EXPECT_EQ(p->m_fPairMass, 0.0f);
}

// Pairings found in steps 1 and 2 and not in step 3 are gone before step 3's islands are solved.
namespace
{
// Global because the island solver is a plain function pointer and cannot carry a captured vector.
// The test empties it before use.
std::vector<u32> g_auPairingsAtSolve;
// Stands in for the island solver and only notes how many pairings exist at the moment of solving.
// The island itself is ignored, so no contact is resolved and the boxes are not pushed apart.
void RecordPairings(Kelto_Physics_Island*)
{
    g_auPairingsAtSolve.push_back(Kelto_Physics_Pairing::GetNumberOfPairings());
}
} // namespace

TEST_F(KeltoPhysicsPairing, StalePairingGoesBeforeTheSolveOfTheStepThatMissedIt)
{
    Box(s_xZeroPhysicsPairing);
    Kelto_Physics_RigidBodyInstance* b = Box(Kelto_AVector3(0.9f, 0.0f, 0.0f));
    g_auPairingsAtSolve.clear();
    Kelto_Physics_System::SetIslandSolver(&RecordPairings);
    for (int iStep = 0; iStep < 3; ++iStep)
    {
        if (iStep == 2)
            b->m_xPosition = Kelto_AVector3(5.0f, 0.0f, 0.0f); // moved without a placement, so no pairing is dropped
        const u32 uBefore = Kelto_Physics_System::GetStepNumber();
        // One frame of exactly one fixed step. The check after the update makes sure the loop
        // index and the step number advance together.
        m_xClock.StepFrames(1, 1.0f / 90.0f);
        Kelto_Physics_System::Update();
        ASSERT_EQ(Kelto_Physics_System::GetStepNumber(), uBefore + 1u);
    }
    // Put back ahead of the checks below, the first of which ends the test if it fails.
    Kelto_Physics_System::SetIslandSolver(nullptr);
    // The solver may be called for more than one island in a step, so the number of entries is
    // only a lower bound. The first entry belongs to the first step and the last entry to the
    // third, in any case.
    ASSERT_GE(g_auPairingsAtSolve.size(), 3u);
    EXPECT_EQ(g_auPairingsAtSolve.front(), 1u);
    EXPECT_EQ(g_auPairingsAtSolve.back(), 0u);
    EXPECT_EQ(Kelto_Physics_Pairing::GetNumberOfPairings(), 0u);
}

// Runs the same two bodies once asleep and once awake. Sleep must not cost them their pairing, but
// Collide may write contacts and set the touched flag only when they are awake.
TEST_F(KeltoPhysicsPairing, AsleepPairKeepsItsPairingButIsNotTested)
{
    Kelto_Physics_RigidBodyInstance* a = Box(s_xZeroPhysicsPairing);
    Kelto_Physics_RigidBodyInstance* b = Box(Kelto_AVector3(0.9f, 0.0f, 0.0f));
    for (bool bAsleep : {true, false})
    {
        a->SetFlag(KELTO_RB_ASLEEP, bAsleep);
        b->SetFlag(KELTO_RB_ASLEEP, bAsleep);
        // Cleared in each pass, so that the flag read below was set by this pass's Collide.
        a->SetFlag(KELTO_RB_TOUCHED_BODY, false);
        Kelto_Physics_Pairing* p = Pair(a, b);
        ASSERT_NE(p, nullptr);
        Kelto_Physics_Pairing::Collide(p, m_pxSolver);
        EXPECT_EQ(m_pxSolver->m_uNumberOfPairContacts == 0, bAsleep);
        EXPECT_EQ(a->HasFlag(KELTO_RB_TOUCHED_BODY), !bAsleep);
    }
}

TEST_F(KeltoPhysicsPairing, OneEffectReportPerPairingPerFrame)
{
    Kelto_Physics_RigidBodyInstance* a = Box(s_xZeroPhysicsPairing);
    Kelto_Physics_RigidBodyInstance* b = Box(Kelto_AVector3(0.9f, 0.0f, 0.0f));
    // Only A asks for effects; one interested body of the pair is enough for a report.
    a->SetFlag(KELTO_RB_OBJECT_COLLISION_EFFECTS, true);
    auto Reports = [] {
        u32 u = 0;
        for (const Kelto_Physics_CollisionFXReport* r = Kelto_Physics_CollisionFXReport::GetFirst(); r; r = r->GetNext())
            ++u;
        return u;
    };
    // The reports hang in one shared list, so leftovers would be counted along with those of this
    // test.
    Kelto_Physics_CollisionFXReport::ClearAll();
    Kelto_Physics_Pairing* p = Pair(a, b);
    m_xClock.StepFrames(1, 1.0f / 90.0f);
    Kelto_Physics_Pairing::Collide(p, m_pxSolver); // two fixed steps of one frame
    Kelto_Physics_Pairing::Collide(p, m_pxSolver);
    EXPECT_EQ(Reports(), 1u);
    ASSERT_NE(Kelto_Physics_CollisionFXReport::GetFirst(), nullptr);
    EXPECT_EQ(Kelto_Physics_CollisionFXReport::GetFirst()->GetFirstHandle(), a->GetHandle());
    // A new frame lifts the limit: the same pairing may report again, which brings the list to
    // two.
    m_xClock.StepFrames(1, 1.0f / 90.0f);
    Kelto_Physics_Pairing::Collide(p, m_pxSolver);
    EXPECT_EQ(Reports(), 2u);
    // Effects wanted only by a static body send nothing.
    a->SetFlag(KELTO_RB_OBJECT_COLLISION_EFFECTS, false);
    // Another new frame, so the unchanged count comes from the cleared flag and not from the limit
    // of one report per frame.
    m_xClock.StepFrames(1, 1.0f / 90.0f);
    Kelto_Physics_Pairing::Collide(p, m_pxSolver);
    EXPECT_EQ(Reports(), 2u);
    Kelto_Physics_CollisionFXReport::ClearAll();
}

// Feeds chosen contact normals straight into the contact rules, so the slope can be varied without
// tilting the boxes. Within 45 degrees of up the rider is grounded, takes over the lift's rest
// frame and loses its falling speed; at 50 degrees none of this happens.
TEST_F(KeltoPhysicsPairing, RestingOnARestFrameOwnerWithin45Degrees)
{
    struct Case
    {
        float fDegrees;
        bool bGround;
    };
    for (const Case& c : {Case{0.0f, true}, Case{44.5f, true}, Case{50.0f, false}})
    {
        // With up along -y, a centre at -1 puts the rider on top of the lift with their faces
        // touching at y = -0.5, which is enough for a pairing.
        Kelto_Physics_RigidBodyInstance* pxRider = Box(Kelto_AVector3(0.0f, -1.0f, 0.0f));
        Kelto_Physics_RigidBodyInstance* pxLift =
            Box(s_xZeroPhysicsPairing, 0.5f, &Kelto_Physics_RigidBodyInstance::CreateExternallyControlled);
        pxLift->SetOwnRestFrame(true);
        pxRider->m_xActorVelocity = Kelto_AVector3(0.0f, 2.0f, 0.0f); // falling
        // The body with the lower handle goes first as A, and the handles depend on which slots
        // are free, so the test works out the side instead of assuming it.
        const bool bRiderIsA = pxRider->GetHandle() < pxLift->GetHandle();
        Kelto_Physics_Pairing* p =
            bRiderIsA ? Kelto_Physics_Pairing::Create(pxRider, pxLift, false) : Kelto_Physics_Pairing::Create(pxLift, pxRider, false);
        ASSERT_NE(p, nullptr);
        const float r = c.fDegrees * 3.14159265f / 180.0f;
        // From the lift up to the rider, turned to run from the pairing's B to its A.
        const Kelto_AVector3 xUp(std::sin(r), -std::cos(r), 0.0f);
        // Upward parts of the normals are cos 44.5 = 0.713 and cos 50 = 0.643, on either side of
        // cos 45 = 0.707.
        Kelto_Physics_Pairing::ApplyContactRules(p, bRiderIsA ? xUp : -xUp);
        EXPECT_EQ(pxRider->HasFlag(KELTO_RB_GROUND_CONTACT), c.bGround) << c.fDegrees;
        EXPECT_EQ(pxRider->HasFlag(KELTO_RB_ON_GROUND), c.bGround) << c.fDegrees;
        EXPECT_EQ(pxRider->HasRestFrameFrom(pxLift), c.bGround) << c.fDegrees;
        // Only the grounded rider has its speed of 2 along +y removed; on the steeper contact it
        // goes on falling.
        EXPECT_EQ(pxRider->m_xActorVelocity.y == 0.0f, c.bGround) << c.fDegrees;
        // The lift is outside every island: it gains only flags.
        EXPECT_TRUE(pxLift->HasFlag(KELTO_RB_TOUCHED_BODY));
        EXPECT_FALSE(pxLift->HasFlag(KELTO_RB_GROUND_CONTACT));
        Kelto_Physics_RigidBodyInstance::Destroy(pxRider->GetHandle());
        Kelto_Physics_RigidBodyInstance::Destroy(pxLift->GetHandle());
    }
}

// A stays at the origin while B moves from one place to another within the step. If they moved
// relative to each other, the test looks for the first touch and takes B back to it; otherwise it
// uses the axis with the least overlap at the end pose.
TEST_F(KeltoPhysicsPairing, BoxTestSweepsAndFindsTheAxisOfLeastOverlap)
{
    struct Case
    {
        const char* szName;
        Kelto_AVector3 xBFrom, xBTo;
        bool bFound;
        u32 uRows;
        Kelto_AVector3 xNormal; // from B to A
        float fBias;            // 0.4 x depth
        Kelto_AVector3 xBAfter;
    };
    // First row: the overlaps are 0.1 in x, 0.3 in y and 1 in z, so x wins and the bias is 0.4 x
    // 0.1 = 0.04. Fourth row: B travels 6 and touches after 2, a third of the way, so it is put
    // back to x = -1 although it ended at 3. Last row: a touch right at the end still writes four
    // rows, but the test returns false and the contact rules do not run.
    const Case axCases[] = {
        {"overlapping, moved under 1e-5", Kelto_AVector3(-0.9f, -0.7f, 0.0f) - Kelto_AVector3(0.000005f, 0.0f, 0.0f),
         Kelto_AVector3(-0.9f, -0.7f, 0.0f), true, 4, Kelto_AVector3(1.0f, 0.0f, 0.0f), 0.04f,
         Kelto_AVector3(-0.9f, -0.7f, 0.0f)},
        {"least overlap along y", Kelto_AVector3(-0.7f, -0.95f, 0.0f), Kelto_AVector3(-0.7f, -0.95f, 0.0f), true, 4,
         Kelto_AVector3(0.0f, 1.0f, 0.0f), 0.02f, Kelto_AVector3(-0.7f, -0.95f, 0.0f)},
        {"apart all step", Kelto_AVector3(-1.2f, 0.0f, 0.0f), Kelto_AVector3(-1.2f, 0.0f, 0.0f), false, 0,
         s_xZeroPhysicsPairing, 0.0f, Kelto_AVector3(-1.2f, 0.0f, 0.0f)},
        {"through in one step", Kelto_AVector3(-3.0f, 0.0f, 0.0f), Kelto_AVector3(3.0f, 0.0f, 0.0f), true, 4,
         Kelto_AVector3(1.0f, 0.0f, 0.0f), 0.0f, Kelto_AVector3(-1.0f, 0.0f, 0.0f)},
        {"first touch exactly at the end", Kelto_AVector3(-3.0f, 0.0f, 0.0f), Kelto_AVector3(-1.0f, 0.0f, 0.0f), false,
         4, Kelto_AVector3(1.0f, 0.0f, 0.0f), 0.0f, Kelto_AVector3(-1.0f, 0.0f, 0.0f)},
    };
    for (const Case& c : axCases)
    {
        Kelto_Physics_RigidBodyInstance* a = Box(s_xZeroPhysicsPairing);
        Kelto_Physics_RigidBodyInstance* b = Box(c.xBTo);
        CameFrom(a, s_xZeroPhysicsPairing);
        CameFrom(b, c.xBFrom);
        // The broadphase sees the swept bounds.
        Kelto_Bounding_Box xSwept = b->GetBoundingBox();
        xSwept.Enclose(Kelto_Vector_3(c.xBFrom));
        // The start position was enclosed only as a point; growing by the half size 0.5 covers the
        // whole box there. It also makes the bounds overlap in the row where the boxes stay apart,
        // so that the refusal comes from the box test and not from Create.
        xSwept.Grow(0.5f);
        b->m_xBounds = xSwept;
        Kelto_Physics_Pairing* p = Pair(a, b);
        ASSERT_NE(p, nullptr) << c.szName;
        a->SetFlag(KELTO_RB_TOUCHED_BODY, false);
        EXPECT_EQ(Kelto_Physics_Pairing::CollideBoxes(p), c.bFound) << c.szName;
        EXPECT_EQ(a->HasFlag(KELTO_RB_TOUCHED_BODY), c.bFound) << c.szName << ": the contact rules ran";
        // An assert, because the loop below reads exactly this many rows.
        ASSERT_EQ(m_pxSolver->m_uNumberOfPairContacts, c.uRows) << c.szName;
        for (u32 i = 0; i < c.uRows; ++i)
        {
            const Kelto_Physics_Solver_Contact& r = m_pxSolver->GetPairContacts()[i];
            EXPECT_VEC_NEAR(r.m_xNormal, c.xNormal, 1e-5f);
            EXPECT_NEAR(r.m_fPositionBias, c.fBias, 1e-5f) << c.szName;
        }
        EXPECT_VEC_NEAR(b->m_xPosition, c.xBAfter, 1e-4f);
        // A did not move during the step, so going back to the time of touch must leave it in
        // place.
        EXPECT_VEC_NEAR(a->m_xPosition, s_xZeroPhysicsPairing, 1e-6f);
        Kelto_Physics_RigidBodyInstance::Destroy(a->GetHandle());
        Kelto_Physics_RigidBodyInstance::Destroy(b->GetHandle());
    }
}

TEST_F(KeltoPhysicsPairing, BoxTestContactsFollowTheBodyAxes)
{
    // A crate turned 30 degrees about the vertical rests on a wide one: the four contacts are the corners of its
    // lower face as the body turned it, not as the opposite turn would put them.
    Kelto_Physics_RigidBodyInstance* a = Box(s_xZeroPhysicsPairing);
    // The wide box has its upper face at 2.45 - 2 = 0.45, and the crate's lower face is at 0.5.
    // The depth of 0.05 gives the bias 0.4 x 0.05 checked below.
    Kelto_Physics_RigidBodyInstance* b = Box(Kelto_AVector3(0.0f, 2.45f, 0.0f), 2.0f);
    const float c = std::cos(0.5235988f), s = std::sin(0.5235988f);
    // The rows of the matrix are the body's axes. Swapping the signs of s would turn the crate the
    // other way and move every expected corner.
    a->m_xOrientation = Kelto_AMatrix3x3(c, 0.0f, -s, 0.0f, 1.0f, 0.0f, s, 0.0f, c);
    CameFrom(a, a->m_xPosition);
    CameFrom(b, b->m_xPosition);
    Kelto_Physics_Pairing* p = Pair(a, b);
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(Kelto_Physics_Pairing::CollideBoxes(p));
    ASSERT_EQ(m_pxSolver->m_uNumberOfPairContacts, 4u);
    // The turned x and z axes written out by hand, plus half the height along +y, which is down.
    // The expected corners thus do not depend on the matrix code.
    const Kelto_AVector3 xX(c, 0.0f, -s), xZ(s, 0.0f, c), xDown(0.0f, 0.5f, 0.0f);
    std::set<int> aiCorners;
    for (u32 i = 0; i < 4; ++i)
    {
        const Kelto_Physics_Solver_Contact& r = m_pxSolver->GetPairContacts()[i];
        EXPECT_VEC_NEAR(r.m_xNormal, Kelto_AVector3(0.0f, -1.0f, 0.0f), 1e-5f);
        EXPECT_NEAR(r.m_fPositionBias, 0.4f * 0.05f, 1e-5f);
        for (int k = 0; k < 4; ++k)
        {
            // The two low bits of k choose the side along each axis: k = 1 is +0.5 along the
            // crate's x and -0.5 along its z.
            const Kelto_AVector3 xCorner = xDown + xX * ((k & 1) ? 0.5f : -0.5f) + xZ * ((k & 2) ? 0.5f : -0.5f);
            if ((r.m_xRA - xCorner).Magnitude() < 1e-4f)
                aiCorners.insert(k);
        }
    }
    // A set counts a corner once even if two contacts share it, so four entries mean four
    // different corners were hit.
    EXPECT_EQ(aiCorners.size(), 4u);
}

TEST_F(KeltoPhysicsPairing, BoxTestTouchesATiltedCrateAtEveryCornerInsideTheOtherBox)
{
    // A crate a little askew on a wide one touches it at each of its corners that lies inside it (a corner alone
    // lets the crate turn about it and sink); past about 25 degrees the lowest edge or corner alone.
    struct Case
    {
        const char* szName;
        float fTiltX, fTiltZ; // degrees
        float fTop;           // the wide box's upper face, y; the crate's centre is at 0
        u32 uRows;
    };
    // At 2 degrees the corners of the lower face lie at 0.4997 +/- 0.0174, that is 0.517 and
    // 0.482. A top at 0.49 holds one edge and a top at 0.47 all four. Adding 1 degree about z
    // gives 0.526, 0.508, 0.491 and 0.474, so a top at 0.515 holds one corner and one at 0.485
    // holds three.
    const Case axCases[] = {
        {"2 degrees, lower edge in", 2.0f, 0.0f, 0.49f, 2},
        {"2 degrees, every corner in", 2.0f, 0.0f, 0.47f, 4},
        {"2 and 1 degrees, lowest corner in", 2.0f, 1.0f, 0.515f, 1},
        {"2 and 1 degrees, three corners in", 2.0f, 1.0f, 0.485f, 3},
        {"40 degrees, lowest edge", 40.0f, 0.0f, 0.6f, 2},
    };
    for (const Case& c : axCases)
    {
        Kelto_Physics_RigidBodyInstance* a = Box(s_xZeroPhysicsPairing);
        // Half size 2, so the centre sits 2 below the wanted upper face, down being +y.
        Kelto_Physics_RigidBodyInstance* b = Box(Kelto_AVector3(0.0f, c.fTop + 2.0f, 0.0f), 2.0f);
        const float x = c.fTiltX * 0.017453292f, z = c.fTiltZ * 0.017453292f;
        // Rows are the body's axes: turned about x, then about z.
        const Kelto_AVector3 axRows[3] = {
            Kelto_AVector3(std::cos(z), std::sin(z), 0.0f),
            Kelto_AVector3(-std::sin(z) * std::cos(x), std::cos(z) * std::cos(x), std::sin(x)),
            Kelto_AVector3(std::sin(z) * std::sin(x), -std::cos(z) * std::sin(x), std::cos(x))};
        a->m_xOrientation = Kelto_AMatrix3x3(axRows[0].x, axRows[0].y, axRows[0].z, axRows[1].x, axRows[1].y,
                                             axRows[1].z, axRows[2].x, axRows[2].y, axRows[2].z);
        // The orientation was written directly, so the bounds still belong to the upright crate
        // and end at y = 0.5. With the top at 0.515 Create would then find no overlap and give no
        // pairing.
        a->UpdateBounds(false);
        CameFrom(a, a->m_xPosition);
        CameFrom(b, b->m_xPosition);
        Kelto_Physics_Pairing* p = Pair(a, b);
        ASSERT_NE(p, nullptr) << c.szName;
        ASSERT_TRUE(Kelto_Physics_Pairing::CollideBoxes(p)) << c.szName;
        ASSERT_EQ(m_pxSolver->m_uNumberOfPairContacts, c.uRows) << c.szName;
        std::vector<Kelto_AVector3> axInside;
        for (int k = 0; k < 8; ++k)
        {
            const Kelto_AVector3 xCorner = axRows[0] * ((k & 1) ? 0.5f : -0.5f) +
                                           axRows[1] * ((k & 2) ? 0.5f : -0.5f) + axRows[2] * ((k & 4) ? 0.5f : -0.5f);
            // The wide box reaches 2 to each side, so a corner is inside as soon as it lies below
            // the upper face, at a larger y.
            if (xCorner.y > c.fTop)
                axInside.push_back(xCorner);
        }
        for (u32 i = 0; i < c.uRows; ++i)
        {
            const Kelto_Physics_Solver_Contact& r = m_pxSolver->GetPairContacts()[i];
            // Either the vertical or the crate's own tilted axis is accepted as normal. At the
            // largest tilt that axis has cos 40 = 0.766 upwards, just over the limit.
            EXPECT_GT(-r.m_xNormal.y, 0.76f) << c.szName;
            // The crate's point is one of its corners inside the wide box (or on the edge between two).
            float fNearest = 1e30f;
            for (const Kelto_AVector3& xCorner : axInside)
                fNearest = std::min(fNearest, (r.m_xRA - xCorner).Magnitude());
            // When there are as many rows as corners inside, each row must sit on a corner.
            // Otherwise a contact may lie along an edge, and only a rough distance is asked for.
            EXPECT_LT(fNearest, c.uRows == axInside.size() ? 1e-4f : 1.0f) << c.szName;
            EXPECT_GE(r.m_xRA.y, c.fTop - 1e-4f) << c.szName;
            // The wide box's point lies on its upper face.
            EXPECT_NEAR(r.m_xRB.y + b->m_xPosition.y, c.fTop, 1e-4f) << c.szName;
        }
        Kelto_Physics_RigidBodyInstance::Destroy(a->GetHandle());
        Kelto_Physics_RigidBodyInstance::Destroy(b->GetHandle());
    }
}

// Presses an actor 0.2 into a mesh floor and checks how far one call lifts it. The push is the
// depth plus 0.001, but no more than half of the box's half size, so a small actor comes out over
// several calls and not in one jump.
TEST_F(KeltoPhysicsPairing, ActorPressedIntoAMeshIsPushedOutByAtMostHalfItsSize)
{
    // A floor quad of a static collision-mesh body, facing up (-y).
    Kelto_TestMeshData xData;
    xData.axVertices = {{-5.0f, 0.0f, -5.0f}, {5.0f, 0.0f, -5.0f}, {5.0f, 0.0f, 5.0f}, {-5.0f, 0.0f, 5.0f}};
    xData.AddQuad(0, 1, 2, 3);
    Kelto_CollisionMesh xMesh;
    Kelto_TestLoadCollisionMesh(xMesh, Kelto_TestWriteCollisionMesh(xData, 13));
    struct Case
    {
        float fHalf;
        float fPush;
    };
    // Half size 0.5 allows 0.25, so the full 0.2 + 0.001 = 0.201 is applied. Half size 0.2 allows
    // only 0.1.
    for (const Case& c : {Case{0.5f, 0.201f}, Case{0.2f, 0.1f}})
    {
        Kelto_Physics_RigidBodyInstance* pxFloor =
            Box(Kelto_AVector3(0.0f, 0.5f, 0.0f), 0.5f, &Kelto_Physics_RigidBodyInstance::CreateStatic);
        // The floor starts as an ordinary box body, which gives it bounds for the pairing, and is
        // then switched to the mesh. Kind, centre offset and mesh are all in place before it is
        // put at its final position.
        pxFloor->SetCollisionProxyKind(COLLISION_PROXY_POLYGONAL);
        pxFloor->m_pxDefinition->m_xCentreOffset = Kelto_AVector3(0.0f, 0.5f, 0.0f);
        pxFloor->m_pxDefinition->m_pxCollisionMesh = &xMesh;
        pxFloor->TeleportPosition(s_xZeroPhysicsPairing);
        // For half size 0.5 the centre is at -0.3 and the lower face at 0.2, below the floor at y
        // = 0.
        const float y = -c.fHalf + 0.2f; // 0.2 m into the floor
        Kelto_Physics_RigidBodyInstance* pxActor = Box(Kelto_AVector3(0.0f, y, 0.0f), c.fHalf);
        pxActor->SetFlag(KELTO_RB_ACTOR, true);
        CameFrom(pxActor, pxActor->m_xPosition);
        // The lower handle goes first in the pairing. CollideMesh is then told separately which
        // body carries the mesh, so its arguments do not follow the A and B order.
        Kelto_Physics_RigidBodyInstance* a = pxFloor->GetHandle() < pxActor->GetHandle() ? pxFloor : pxActor;
        Kelto_Physics_Pairing* p = Pair(a, a == pxFloor ? pxActor : pxFloor);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(Kelto_Physics_Pairing::CollideMesh(p, pxFloor, pxActor));
        // The large actor ends at -0.3 - 0.201 = -0.501, its lower face just 0.001 clear of the
        // floor. The small one ends at -0.1 and still reaches 0.1 into it.
        EXPECT_NEAR(pxActor->m_xPosition.y, y - c.fPush, 1e-4f) << c.fHalf;
        EXPECT_TRUE(pxActor->HasFlag(KELTO_RB_GROUND_CONTACT));
        // Pushing the actor out does not replace the contacts; rows are still written for the
        // solver.
        EXPECT_GT(m_pxSolver->m_uNumberOfPairContacts, 0u);
        // The mesh is a local of this test and is used by both passes, so it is taken off the
        // definition before the floor body is destroyed.
        pxFloor->m_pxDefinition->m_pxCollisionMesh = nullptr;
        Kelto_Physics_RigidBodyInstance::Destroy(pxActor->GetHandle());
        Kelto_Physics_RigidBodyInstance::Destroy(pxFloor->GetHandle());
    }
}
