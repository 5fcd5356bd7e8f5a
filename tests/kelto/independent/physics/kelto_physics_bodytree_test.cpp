/*
 * Exercises the bounding-box tree of dynamic bodies, first alone and then behind the broadphase
 * queries. The lone tree is driven by random insertions, moves and removals, while arrays beside
 * it hold the true bounds and leaf numbers to check its answers against. The query tests then ask
 * the same question outside a step and inside one and demand the same bodies in the same order, or
 * change a body between two queries to see that its old place is forgotten. Seeds are fixed, so a
 * failure can be run again on the same build.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <vector>

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/dynamics/kelto_collisionobject.h"
#include "kelto/independent/physics/kelto_physics_bodytree.h"
#include "kelto/independent/physics/kelto_physics_broadphase.h"
#include "kelto/independent/physics/kelto_physics_rigidbody.h"
#include "kelto_physics_test_support.h"
#include "support/kelto_test_clock.h"

namespace
{
typedef std::vector<Kelto_Physics_RigidBodyInstance*> BodyTreeBodies;

// Takes a centre and half sizes, while the box constructor takes minimum and maximum axis by axis.
// A centre of x = 40 with a half size of 1 gives 39 to 41.
Kelto_Bounding_Box BodyTreeBox(float x, float y, float z, float hx, float hy, float hz)
{
    return Kelto_Bounding_Box(x - hx, x + hx, y - hy, y + hy, z - hz, z + hz);
}

// Boxes of every size a level has, and now and then one of the boxes a body may carry
// that no query can meet or that meets every query.
Kelto_Bounding_Box BodyTreeRandomBox(std::mt19937& rxRandom)
{
    std::uniform_real_distribution<float> xAt(-100.0f, 100.0f);
    std::uniform_real_distribution<float> xHalf(0.05f, 3.0f);
    // Kinds 0, 1 and 2 give the odd boxes, one draw in 40 for each. Kinds 3 and 4 give boxes
    // stretched 20 times on x and z, and the other 35 give ordinary ones.
    const u32 uKind = rxRandom() % 40;
    if (uKind == 0)
        return Kelto_Bounding_Box(); // a body without definition: inverted
    // Both x sides become NaN while y and z stay -1 to 1. Comparisons with NaN are false, so code
    // that tests for "apart" and code that tests for "meets" would treat this box differently.
    if (uKind == 1)
        return BodyTreeBox(std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f, 1.0f, 1.0f, 1.0f);
    if (uKind == 2)
        return Kelto_Bounding_Box(-std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                                  -1.0f, 1.0f, -1.0f, 1.0f);
    const float fScale = uKind < 5 ? 20.0f : 1.0f;
    // The language leaves the order of these draws open, so a seed fixes the boxes for one
    // compiler only and no expectation may name a particular box. Height is squeezed to a tenth,
    // within 10 m of zero, so that boxes overlap often enough.
    return BodyTreeBox(xAt(rxRandom), 0.1f * xAt(rxRandom), xAt(rxRandom), fScale * xHalf(rxRandom),
                       xHalf(rxRandom), fScale * xHalf(rxRandom));
}

// Equal sides count as enclosed. A NaN side makes the result false, so a NaN box is enclosed by
// nothing, not even by itself.
bool BodyTreeEncloses(const Kelto_Bounding_Box& o, const Kelto_Bounding_Box& i)
{
    return o.MinX <= i.MinX && i.MaxX <= o.MaxX && o.MinY <= i.MinY && i.MaxY <= o.MaxY && o.MinZ <= i.MinZ &&
           i.MaxZ <= o.MaxZ;
}

class KeltoPhysicsBodyTree : public KeltoPhysicsTest
{
protected:
    // Runs after tests that never began a step too, so ending a step has to work without a
    // matching begin. It comes before the base class takes the physics system down.
    void TearDown() override
    {
        Kelto_Physics_Broadphase_EndStep();
        KeltoPhysicsTest::TearDown();
    }
    // The definition is given the address of the shape, so the shape must outlive the body. The
    // fixture's own shapes do, because members are destroyed only after TearDown has run.
    Kelto_Physics_RigidBodyInstance* Body(const Kelto_AVector3& xAt, Kelto_CollisionObject_Box& xShape,
                                          int (*pfnCreate)() = &Kelto_Physics_RigidBodyInstance::CreateDynamic)
    {
        Kelto_Physics_RigidBodyInstance* pxBody = Kelto_Physics_RigidBodyInstance::FromHandle(pfnCreate());
        // SetDefinition takes no argument and works from this member, so the member has to be
        // filled first.
        pxBody->m_pxDefinition = KELTO_NEW Kelto_Physics_RigidBodyDefinition(&xShape);
        pxBody->SetDefinition();
        pxBody->TeleportPosition(xAt);
        return pxBody;
    }
    // Keeps order and repeats as they stand in the result, so comparing two of these lists also
    // catches a body listed twice or in another place.
    static BodyTreeBodies Listed(const Kelto_Physics_BroadphaseResults& xResults)
    {
        BodyTreeBodies apx;
        for (const Kelto_Physics_BroadphaseResultNode* n = xResults.GetFirst(); n; n = n->GetNext())
            apx.push_back(n->GetObject());
        return apx;
    }
    // What a query lists between steps, and what the walk of the list gives for it.
    template <typename Ask>
    static void BothWays(Ask fnAsk, BodyTreeBodies& rapxTree, BodyTreeBodies& rapxWalk)
    {
        // fnAsk runs twice and must ask the same thing both times, which is why the callers draw
        // their random query box before the lambda and not in it.
        Kelto_Physics_BroadphaseResults xTree;
        fnAsk(xTree);
        rapxTree = Listed(xTree);
        // From here until EndStep the second way of answering is in use. No body changes between
        // the two asks, so any difference comes from the way the query is answered. Without
        // EndStep the next call would compare the walk with itself.
        Kelto_Physics_Broadphase_BeginStep();
        Kelto_Physics_BroadphaseResults xWalk;
        fnAsk(xWalk);
        Kelto_Physics_Broadphase_EndStep();
        rapxWalk = Listed(xWalk);
    }
    // A cube of 1 m and a slab of 6 by 2 by 0.6 m, shared by the bodies made from them.
    Kelto_CollisionObject_Box m_xCrate{-0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f};
    Kelto_CollisionObject_Box m_xBarrier{-3.0f, 3.0f, -1.0f, 1.0f, -0.3f, 0.3f};
};
} // namespace

// Each step picks one of 400 bodies. One outside the tree is inserted; one inside is removed with
// a chance of 2 in 10, nudged with 4 in 10 and thrown to a new random box with 4 in 10.
TEST_F(KeltoPhysicsBodyTree, InsertMoveAndRemoveKeepTheTreeSoundAndQueriesFindWhatABruteForceWalkFinds)
{
    // The tree holds only pointers: real records stand for the bodies, their own bounds untouched.
    const u32 uBodies = 400;
    BodyTreeBodies apxBodies;
    for (u32 u = 0; u < uBodies; ++u)
        apxBodies.push_back(Kelto_Physics_RigidBodyInstance::FromHandle(Kelto_Physics_RigidBodyInstance::CreateDynamic()));
    std::vector<Kelto_Bounding_Box> axBounds(uBodies);
    // aiLeaf[u] is the model's word on whether body u is in the tree: s_iNoLeaf means out,
    // anything else is the number Insert returned. uHeld must equal the count of the latter.
    std::vector<s32> aiLeaf(uBodies, Kelto_Physics_BodyTree::s_iNoLeaf);
    std::mt19937 xRandom(20261228u);
    Kelto_Physics_BodyTree xTree;
    // The last three count how often the interesting cases came up, so that the test cannot pass
    // merely because the random run missed them.
    u32 uHeld = 0, uKeptLeaf = 0, uPlacedAnew = 0, uQueriesMeeting = 0;

    // Compares the tree with a plain loop over all bodies. A failed ASSERT in a lambda leaves that
    // lambda only, not the whole test.
    auto CheckQueries = [&](u32 uQueries) {
        for (u32 q = 0; q < uQueries; ++q)
        {
            Kelto_Bounding_Box xQuery = BodyTreeRandomBox(xRandom);
            // Random boxes may meet few bodies, so queries 0, 5, 10 and so on use a box of 60 by
            // 20 by 60 m about the centre, where many bodies lie.
            if (q % 5 == 0)
                xQuery = BodyTreeBox(0.0f, 0.0f, 0.0f, 30.0f, 10.0f, 30.0f);
            std::vector<u32> auVisits(uBodies, 0);
            xTree.Query(xQuery, [&](Kelto_Physics_RigidBodyInstance* pxBody) {
                const auto it = std::find(apxBodies.begin(), apxBodies.end(), pxBody);
                ASSERT_NE(it, apxBodies.end());
                ++auVisits[static_cast<u32>(it - apxBodies.begin())];
            });
            for (u32 u = 0; u < uBodies; ++u)
            {
                const bool bHeld = aiLeaf[u] != Kelto_Physics_BodyTree::s_iNoLeaf;
                // A held body may be visited once at most, and a removed one not at all.
                ASSERT_LE(auVisits[u], bHeld ? 1u : 0u) << "body " << u;
                // Every body whose bounds meet the box is visited; a visited one's leaf box meets it.
                if (bHeld && axBounds[u].Intersects(xQuery))
                {
                    EXPECT_EQ(auVisits[u], 1u) << "body " << u << " query " << q;
                    ++uQueriesMeeting;
                }
                // The check in this direction is weaker on purpose. A leaf's box is wider than the
                // bounds by a margin, so a visit does not prove that the body's own bounds meet
                // the query.
                if (auVisits[u])
                {
                    EXPECT_TRUE(xTree.GetLeafBox(aiLeaf[u]).Intersects(xQuery)) << "body " << u;
                }
            }
        }
    };

    for (u32 uStep = 0; uStep < 4000; ++uStep)
    {
        const u32 u = xRandom() % uBodies;
        const bool bHeld = aiLeaf[u] != Kelto_Physics_BodyTree::s_iNoLeaf;
        const u32 uWhat = xRandom() % 10;
        if (!bHeld)
        {
            axBounds[u] = BodyTreeRandomBox(xRandom);
            aiLeaf[u] = xTree.Insert(apxBodies[u], axBounds[u]);
            ++uHeld;
        }
        else if (uWhat < 2)
        {
            // The old number is tested against the body before the model forgets it: after a
            // removal it must no longer name this body.
            xTree.Remove(aiLeaf[u]);
            EXPECT_FALSE(xTree.HoldsLeaf(aiLeaf[u], apxBodies[u]));
            aiLeaf[u] = Kelto_Physics_BodyTree::s_iNoLeaf;
            --uHeld;
        }
        else
        {
            // A nudge inside the margin keeps the leaf's box; a jump places the body anew. Either way
            // the leaf keeps its number and its box encloses the new bounds.
            Kelto_Bounding_Box xNew = BodyTreeRandomBox(xRandom);
            if (uWhat < 6)
            {
                // Nudges start from the last bounds and all go the same way, so they add up: five
                // in a row shift the body by a whole margin. A nudge can therefore lead out of the
                // leaf's box, and the expected result is worked out rather than assumed.
                xNew = axBounds[u];
                const float d = 0.2f * Kelto_Physics_BodyTree::s_fMargin;
                xNew.MinX += d;
                xNew.MaxX += d;
                xNew.MinZ -= d;
                xNew.MaxZ -= d;
            }
            // Copied before the move, since Move may replace the leaf's box and the expectation
            // needs the one from before.
            const Kelto_Bounding_Box xOld = xTree.GetLeafBox(aiLeaf[u]);
            const bool bAnew = xTree.Move(aiLeaf[u], xNew);
            // For a NaN box nothing encloses the new bounds, so Move must report a new placing
            // each time, even if the box is the same as before. A box that is infinite on x stays
            // infinite when nudged, so it can keep its leaf.
            EXPECT_EQ(bAnew, !BodyTreeEncloses(xOld, xNew)) << "body " << u;
            (bAnew ? uPlacedAnew : uKeptLeaf)++;
            axBounds[u] = xNew;
            EXPECT_TRUE(xTree.HoldsLeaf(aiLeaf[u], apxBodies[u]));
            // Looking at MinX is enough, because the random NaN box has NaN on both x sides and
            // the nudge makes no new NaN out of the other boxes.
            if (!std::isnan(xNew.MinX))
            {
                EXPECT_TRUE(BodyTreeEncloses(xTree.GetLeafBox(aiLeaf[u]), xNew)) << "body " << u;
            }
        }
        ASSERT_EQ(xTree.GetNumLeaves(), uHeld);
        if (uStep % 1000 == 500)
        {
            // Built again at once: every leaf keeps its number and the tree is as shallow as it can be.
            xTree.Rebuild();
            for (u32 v = 0; v < uBodies; ++v)
            {
                if (aiLeaf[v] != Kelto_Physics_BodyTree::s_iNoLeaf)
                {
                    ASSERT_TRUE(xTree.HoldsLeaf(aiLeaf[v], apxBodies[v])) << v;
                }
            }
            // The least height for n leaves is log2(n) rounded up: 300 leaves give 8.23 and so 9.
            // A single leaf has height 0.
            EXPECT_EQ(xTree.GetHeight(), static_cast<s32>(std::ceil(std::log2(static_cast<double>(uHeld)))));
            ASSERT_TRUE(xTree.IsSound());
            CheckQueries(10);
        }
        // These checks see the tree as the single changes left it. At step 0 it holds one leaf,
        // where the bound below is 3; with 300 leaves the bound is 12, against 9 after a rebuild.
        if (uStep % 200 == 0)
        {
            ASSERT_TRUE(xTree.IsSound()) << "step " << uStep;
            // Balanced: no deeper than an AVL tree of as many leaves can be.
            EXPECT_LE(xTree.GetHeight(), static_cast<s32>(1.45 * std::log2(uHeld + 2.0)) + 1) << uHeld;
            CheckQueries(10);
        }
    }
    ASSERT_TRUE(xTree.IsSound());
    CheckQueries(50);
    // Hundreds of changes since the last build: the worn tree is built again.
    xTree.RebuildWhenWorn();
    EXPECT_EQ(xTree.GetHeight(), static_cast<s32>(std::ceil(std::log2(static_cast<double>(uHeld)))));
    ASSERT_TRUE(xTree.IsSound());
    CheckQueries(10);
    EXPECT_GT(uKeptLeaf, 500u);
    EXPECT_GT(uPlacedAnew, 500u);
    EXPECT_GT(uQueriesMeeting, 1000u);

    // Emptied in any order, then cleared: numbers kept from before name no leaf.
    std::vector<s32> aiOld = aiLeaf;
    // Only bodies with an even index are taken out, so that Clear still has leaves to drop.
    for (u32 u = 0; u < uBodies; u += 2)
        if (aiLeaf[u] != Kelto_Physics_BodyTree::s_iNoLeaf)
        {
            xTree.Remove(aiLeaf[u]);
            aiLeaf[u] = Kelto_Physics_BodyTree::s_iNoLeaf;
        }
    EXPECT_TRUE(xTree.IsSound());
    xTree.Clear();
    EXPECT_EQ(xTree.GetNumLeaves(), 0u);
    // An empty tree has height -1, which keeps it apart from a tree of one leaf at 0.
    EXPECT_EQ(xTree.GetHeight(), -1);
    EXPECT_TRUE(xTree.IsSound());
    // Some old numbers are s_iNoLeaf, from bodies that were out at the time. HoldsLeaf must answer
    // false for those as well.
    for (u32 u = 0; u < uBodies; ++u)
        EXPECT_FALSE(xTree.HoldsLeaf(aiOld[u], apxBodies[u]));
    u32 uVisits = 0;
    xTree.Query(BodyTreeBox(0.0f, 0.0f, 0.0f, 1e6f, 1e6f, 1e6f), [&](Kelto_Physics_RigidBodyInstance*) { ++uVisits; });
    EXPECT_EQ(uVisits, 0u);
}

TEST_F(KeltoPhysicsBodyTree, QueriesBetweenStepsListWhatTheListWalkListsInTheSameOrder)
{
    std::mt19937 xRandom(77u);
    std::uniform_real_distribution<float> xAt(-40.0f, 40.0f);
    BodyTreeBodies apxDynamic;
    // Of eight kinds, 0 to 2 are actors, 3 is disabled, 4 is an excluded obstacle, 5 an obstacle
    // and 6 and 7 are plain. Kind 4 carries both flags so that exclusion is tried on a body the
    // obstacle choice would otherwise take.
    auto AddDynamic = [&]() {
        Kelto_Physics_RigidBodyInstance* pxBody =
            Body(Kelto_AVector3(xAt(xRandom), 0.05f * xAt(xRandom), xAt(xRandom)), xRandom() % 3 ? m_xCrate : m_xBarrier);
        const u32 uKind = xRandom() % 8;
        pxBody->SetFlag(KELTO_RB_ACTOR, uKind < 3);
        pxBody->SetFlag(KELTO_RB_DISABLED, uKind == 3);
        pxBody->SetFlag(KELTO_RB_EXCLUDED_FROM_BROADPHASE_C, uKind == 4);
        pxBody->SetFlag(KELTO_RB_ACTOR_MOVE_OBSTACLE, uKind == 5 || uKind == 4);
        apxDynamic.push_back(pxBody);
    };
    for (u32 u = 0; u < 300; ++u)
        AddDynamic();
    // Static and external bodies take their own hashes and come before the dynamic ones in a result.
    for (u32 u = 0; u < 20; ++u)
        Body(Kelto_AVector3(xAt(xRandom), 0.0f, xAt(xRandom)), m_xBarrier, &Kelto_Physics_RigidBodyInstance::CreateStatic);
    // External bodies are put into their hash by hand. The two flags ask for no pair reports and
    // for the body to be added.
    s_xExternalSpatialHash.Clear();
    for (u32 u = 0; u < 20; ++u)
    {
        Kelto_Physics_RigidBodyInstance* pxBody = Body(Kelto_AVector3(xAt(xRandom), 0.0f, xAt(xRandom)), m_xCrate,
                                                       &Kelto_Physics_RigidBodyInstance::CreateExternallyControlled);
        s_xExternalSpatialHash.AddRigidBody(pxBody, pxBody->GetBoundingBox(), false, true);
    }

    u32 uCompared = 0, uListed = 0, uMost = 0;
    for (u32 uRound = 0; uRound < 8; ++uRound)
    {
        SCOPED_TRACE(uRound);
        for (u32 q = 0; q < 12; ++q)
        {
            const float fReach = q % 4 == 0 ? 25.0f : 5.0f;
            const Kelto_Bounding_Box xQuery =
                BodyTreeBox(xAt(xRandom), 0.0f, xAt(xRandom), fReach, q % 2 ? 2.0f : 0.2f, fReach);
            // The bits are the four choices in argument order: statics, external bodies, actors,
            // other dynamic ones. A value of 5, binary 0101, asks for statics and actors.
            for (u32 uFlags = 0; uFlags < 16; ++uFlags)
            {
                BodyTreeBodies apxTree, apxWalk;
                BothWays(
                    [&](Kelto_Physics_BroadphaseResults& rx) {
                        rx.Query(xQuery, uFlags & 1, uFlags & 2, uFlags & 4, uFlags & 8);
                    },
                    apxTree, apxWalk);
                ASSERT_EQ(apxTree, apxWalk) << "query " << q << " flags " << uFlags;
                uListed += static_cast<u32>(apxTree.size());
                uMost = std::max(uMost, static_cast<u32>(apxTree.size()));
                ++uCompared;
                // A proxy query has three choices, so values 8 to 15 would only repeat 0 to 7.
                // That makes 16 + 8 = 24 comparisons for each box.
                if (uFlags >= 8)
                    continue;
                BothWays(
                    [&](Kelto_Physics_BroadphaseResults& rx) {
                        rx.QueryForProxy(xQuery, uFlags & 1, uFlags & 2, uFlags & 4);
                    },
                    apxTree, apxWalk);
                ASSERT_EQ(apxTree, apxWalk) << "proxy query " << q << " flags " << uFlags;
                uListed += static_cast<u32>(apxTree.size());
                ++uCompared;
            }
        }
        // Between rounds bodies are nudged, moved far, disabled and enabled, turned into actors, destroyed and
        // made: the tree follows every change.
        for (u32 uChange = 0; uChange < 60; ++uChange)
        {
            // Cases 0 to 5 are equally likely and only 5 reaches the default. Destroying and
            // making thus balance, and the number of bodies stays near 300.
            const u32 u = xRandom() % static_cast<u32>(apxDynamic.size());
            Kelto_Physics_RigidBodyInstance* pxBody = apxDynamic[u];
            switch (xRandom() % 6)
            {
            case 0:
                pxBody->TeleportPosition(pxBody->m_xOrigin + Kelto_AVector3(0.05f, 0.0f, -0.05f));
                break;
            case 1:
                pxBody->TeleportPosition(Kelto_AVector3(xAt(xRandom), 0.0f, xAt(xRandom)));
                break;
            case 2:
                pxBody->SetFlag(KELTO_RB_DISABLED, !pxBody->IsDisabled());
                break;
            case 3:
                pxBody->SetFlag(KELTO_RB_ACTOR, !pxBody->IsActor());
                break;
            case 4:
                // The handle is read while the body still exists, and the pointer leaves the list
                // at once so that no later change picks it.
                Kelto_Physics_RigidBodyInstance::Destroy(pxBody->GetHandle());
                apxDynamic.erase(apxDynamic.begin() + u);
                break;
            default:
                AddDynamic();
                break;
            }
        }
    }
    // 8 rounds of 12 boxes with 24 comparisons make 2304, which shows that no part of the loops
    // was skipped.
    EXPECT_EQ(uCompared, 8u * 12u * 24u);
    EXPECT_GT(uListed, 2000u);
    // Some queries list more bodies than a result keeps nodes of its own.
    EXPECT_GT(uMost, 40u);
    // The last round's changes came after the last query, so the tree is brought up to date by
    // hand first. Its leaves must then number all living dynamic bodies, disabled and excluded
    // ones too: flags are applied when a query is answered, not by keeping bodies out of the tree.
    Kelto_Physics_Broadphase_UpdateDynamicBodyTree();
    EXPECT_TRUE(s_xDynamicBodyTree.IsSound());
    EXPECT_EQ(s_xDynamicBodyTree.GetNumLeaves(), static_cast<u32>(apxDynamic.size()));
}

TEST_F(KeltoPhysicsBodyTree, ABodyChangedSinceTheLastQueryIsFoundWhereItIsNow)
{
    // Time passes only in the falling case, which steps this clock.
    Kelto_TestClock xClock;
    Kelto_Timers::SetGameTimeScale(1.0f);
    const Kelto_Bounding_Box xHere = BodyTreeBox(0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f);
    const Kelto_Bounding_Box xThere = BodyTreeBox(40.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f);
    // The body pointer is passed by reference so that a change that destroys the body can set it
    // to null, which tells the loop below not to touch it again. The lambdas capture nothing, as a
    // plain function pointer requires, so the clock comes in as an argument.
    struct Case
    {
        const char* szName;
        void (*pfnChange)(Kelto_Physics_RigidBodyInstance*& rpxBody, Kelto_TestClock& rxClock);
        bool bHere;
        bool bThere;
    };
    const Case axCases[] = {
        {"unchanged", [](Kelto_Physics_RigidBodyInstance*&, Kelto_TestClock&) {}, true, false},
        {"teleported 40 m",
         [](Kelto_Physics_RigidBodyInstance*& rpx, Kelto_TestClock&) {
             rpx->TeleportPosition(Kelto_AVector3(40.0f, 0.0f, 0.0f));
         },
         false, true},
        {"destroyed",
         [](Kelto_Physics_RigidBodyInstance*& rpx, Kelto_TestClock&) {
             Kelto_Physics_RigidBodyInstance::Destroy(rpx->GetHandle());
             rpx = nullptr;
         },
         false, false},
        {"fell for a second in the steps",
         [](Kelto_Physics_RigidBodyInstance*& rpx, Kelto_TestClock& rxClock) {
             // To leave the box at the origin the crate must drop more than 1.5 m: 0.5 for its own
             // half height and 1 for the box's. Its x does not change, so it is not found in the
             // other place either.
             rpx->SetFlag(KELTO_RB_GRAVITY_ENABLED, true);
             rpx->Wake();
             for (int i = 0; i < 30; ++i)
             {
                 rxClock.StepFrames(1, 1.0f / 30.0f);
                 rpx->Wake();
                 Kelto_Physics_System::Update();
             }
         },
         false, false},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        Kelto_Physics_RigidBodyInstance* pxBody = Body(Kelto_AVector3(0.0f, 0.0f, 0.0f), m_xCrate);
        // Lies outside both query boxes, at x -40.5 to -39.5, and must turn up in none of the
        // lists. It also keeps the tree from being empty when the other body is destroyed.
        Kelto_Physics_RigidBodyInstance* pxFar = Body(Kelto_AVector3(-40.0f, 0.0f, 0.0f), m_xCrate);
        Kelto_Physics_BroadphaseResults xResults;
        xResults.Query(xHere, false, false, true, true);
        // This first query matters beyond its result: it has the old place looked up before the
        // change, so an answer remembered from it would show below. The same result object is used
        // again, so Query must start a new list each time.
        ASSERT_EQ(Listed(xResults), BodyTreeBodies{pxBody});
        c.pfnChange(pxBody, xClock);
        xResults.Query(xHere, false, false, true, true);
        EXPECT_EQ(Listed(xResults), c.bHere ? BodyTreeBodies{pxBody} : BodyTreeBodies{});
        xResults.Query(xThere, false, false, true, true);
        EXPECT_EQ(Listed(xResults), c.bThere ? BodyTreeBodies{pxBody} : BodyTreeBodies{});
        if (pxBody)
        {
            // Wherever it is now, a query of its own bounds finds it.
            xResults.Query(pxBody->GetBoundingBox(), false, false, true, true);
            EXPECT_EQ(Listed(xResults), BodyTreeBodies{pxBody});
            Kelto_Physics_RigidBodyInstance::Destroy(pxBody->GetHandle());
        }
        Kelto_Physics_RigidBodyInstance::Destroy(pxFar->GetHandle());
        // Nothing is asked between the last Destroy and this count, so destroying a body must take
        // its leaf out by itself.
        EXPECT_EQ(s_xDynamicBodyTree.GetNumLeaves(), 0u);
    }
}
