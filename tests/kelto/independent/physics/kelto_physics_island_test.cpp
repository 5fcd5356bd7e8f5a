#include <vector>

#include "kelto/independent/physics/kelto_physics_island.h"
#include "kelto/independent/physics/kelto_physics_ragdoll.h"
#include "kelto/independent/physics/kelto_physics_rigidbody.h"
#include "kelto_physics_test_support.h"
#include "support/kelto_test_asserts.h"

namespace
{
class KeltoPhysicsIsland : public KeltoPhysicsTest
{
protected:
    void SetUp() override
    {
        KeltoPhysicsTest::SetUp();
        Kelto_Physics_Island::ResetAll();
    }
    void TearDown() override
    {
        Kelto_Physics_Island::ResetAll();
        KeltoPhysicsTest::TearDown();
    }
    static Kelto_Physics_RigidBodyInstance* Body(int (*pfnCreate)() = &Kelto_Physics_RigidBodyInstance::CreateDynamic)
    {
        return Kelto_Physics_RigidBodyInstance::FromHandle(pfnCreate());
    }
};

// Pairing pointers stand for themselves here; the island only keeps and orders them.
Kelto_Physics_Pairing* FakePairing(u32 uKey)
{
    return reinterpret_cast<Kelto_Physics_Pairing*>(static_cast<std::uintptr_t>(0x1000 + uKey * 16));
}

std::vector<std::pair<u32, Kelto_Physics_Pairing*>> Pairings(const Kelto_Physics_Island* pxIsland)
{
    std::vector<std::pair<u32, Kelto_Physics_Pairing*>> axOut;
    for (const Kelto_Physics_IslandPairingNode* n = pxIsland->GetPairings(); n; n = n->m_pxNext)
        axOut.emplace_back(n->m_uKey, n->m_pxPairing);
    return axOut;
}

std::vector<Kelto_Physics_RigidBodyInstance*> Bodies(const Kelto_Physics_Island* pxIsland)
{
    std::vector<Kelto_Physics_RigidBodyInstance*> axOut;
    for (const Kelto_Physics_IslandBodyNode* n = pxIsland->GetBodies(); n; n = n->m_pxNext)
        axOut.push_back(n->m_pxBody);
    return axOut;
}
} // namespace

TEST_F(KeltoPhysicsIsland, PairingListsMergeInKeyOrderWithTheOtherIslandsNodeFirstOnEqualKeys)
{
    Kelto_Physics_Island* pxThis = Kelto_Physics_Island::Create();
    Kelto_Physics_Island* pxOther = Kelto_Physics_Island::Create();
    ASSERT_TRUE(pxThis && pxOther);
    // Inserted out of order and once twice: the list stays sorted and holds each key once.
    for (u32 uKey : {9u, 1u, 5u, 9u})
        pxThis->InsertPairingSorted(FakePairing(uKey), uKey);
    for (u32 uKey : {12u, 3u, 5u})
        pxOther->InsertPairingSorted(reinterpret_cast<Kelto_Physics_Pairing*>(FakePairing(uKey + 100)), uKey);
    pxOther->SetWakeFlag();

    pxThis->Merge(pxOther);
    const std::vector<std::pair<u32, Kelto_Physics_Pairing*>> axExpected = {
        {1, FakePairing(1)}, {3, FakePairing(103)}, {5, FakePairing(105)},
        {5, FakePairing(5)}, {9, FakePairing(9)},   {12, FakePairing(112)}};
    EXPECT_EQ(Pairings(pxThis), axExpected);
    EXPECT_EQ(pxOther->GetPairings(), nullptr);
    EXPECT_EQ(pxThis->GetWakeFlag(), 1);
    // The emptied island stays in the list.
    EXPECT_EQ(Kelto_Physics_Island::GetFirst(), pxOther);
    EXPECT_EQ(pxOther->GetNext(), pxThis);
}

TEST_F(KeltoPhysicsIsland, MergingWithSelfIsReportedAndChangesNothing)
{
    Kelto_Physics_RigidBodyInstance* pxBody = Body();
    Kelto_Physics_Island* pxIsland = Kelto_Physics_Island::Create();
    pxIsland->AddBody(pxBody);
    pxIsland->InsertPairingSorted(FakePairing(4), 4);
    Kelto_TestAssertCapture xCapture;
    pxIsland->Merge(pxIsland);
    EXPECT_TRUE(xCapture.Has("Cannot merge with self"));
    EXPECT_EQ(Bodies(pxIsland), std::vector<Kelto_Physics_RigidBodyInstance*>{pxBody});
    EXPECT_EQ(Pairings(pxIsland).size(), 1u);
}

TEST_F(KeltoPhysicsIsland, JoinCases)
{
    Kelto_Physics_RigidBodyInstance* a = Body();
    Kelto_Physics_RigidBodyInstance* b = Body();
    Kelto_Physics_RigidBodyInstance* c = Body();
    Kelto_Physics_RigidBodyInstance* d = Body();
    Kelto_Physics_RigidBodyInstance* s = Body(&Kelto_Physics_RigidBodyInstance::CreateStatic);
    Kelto_TestAssertCapture xCapture;

    // Neither has an island: one new island holds both.
    Kelto_Physics_Island::Join(a, b);
    ASSERT_NE(a->GetIsland(), nullptr);
    EXPECT_EQ(a->GetIsland(), b->GetIsland());
    Kelto_Physics_Island* pxAB = a->GetIsland();

    // Only one has an island: the other joins it, whichever side it is on.
    Kelto_Physics_Island::Join(c, a);
    EXPECT_EQ(c->GetIsland(), pxAB);

    // Both have islands that differ: merged into the first one's.
    Kelto_Physics_Island* pxD = Kelto_Physics_Island::Create();
    pxD->AddBody(d);
    Kelto_Physics_Island::Join(d, b);
    EXPECT_EQ(a->GetIsland(), pxD);
    EXPECT_EQ(b->GetIsland(), pxD);
    EXPECT_EQ(c->GetIsland(), pxD);
    EXPECT_EQ(Bodies(pxD).size(), 4u);
    EXPECT_TRUE(pxAB->IsEmpty());

    // Sharing an island already: nothing changes.
    Kelto_Physics_Island::Join(a, c);
    EXPECT_EQ(Bodies(pxD).size(), 4u);

    // A static body is never added, and keeps no island.
    Kelto_Physics_Island::Join(a, s);
    EXPECT_EQ(s->GetIsland(), nullptr);
    EXPECT_EQ(Bodies(pxD).size(), 4u);
    EXPECT_EQ(xCapture.Count(), 0u) << xCapture.Text();
}

TEST_F(KeltoPhysicsIsland, ARagdollJoinsABodyAsTwoBodiesDoAndReportsWhatShouldNeverHappen)
{
    Kelto_Physics_Ragdoll xFirst;
    Kelto_Physics_Ragdoll xSecond;
    Kelto_Physics_RigidBodyInstance* a = Body();
    Kelto_Physics_RigidBodyInstance* b = Body();
    Kelto_Physics_RigidBodyInstance* c = Body();
    Kelto_TestAssertCapture xCapture;

    // Neither has an island: one new island holds both.
    Kelto_Physics_Island::Join(&xFirst, a);
    ASSERT_NE(xFirst.GetIsland(), nullptr);
    EXPECT_EQ(xFirst.GetIsland(), a->GetIsland());
    // Only the ragdoll has one: the body joins it.
    Kelto_Physics_Island::Join(&xFirst, b);
    EXPECT_EQ(b->GetIsland(), xFirst.GetIsland());
    // Only the body has one: the ragdoll joins it.
    Kelto_Physics_Island* pxC = Kelto_Physics_Island::Create();
    pxC->AddBody(c);
    Kelto_Physics_Island::Join(&xSecond, c);
    EXPECT_EQ(xSecond.GetIsland(), pxC);
    // Both have islands that differ: merged into the ragdoll's.
    Kelto_Physics_Island::Join(&xFirst, c);
    EXPECT_EQ(c->GetIsland(), xFirst.GetIsland());
    EXPECT_EQ(xSecond.GetIsland(), xFirst.GetIsland());
    EXPECT_EQ(xCapture.Count(), 0u) << xCapture.Text();

    // A body that stopped being simulated while it kept its island is named, and the join goes on.
    Kelto_Physics_Ragdoll xThird;
    Kelto_Physics_RigidBodyInstance* d = Body();
    Kelto_Physics_Island* pxD = Kelto_Physics_Island::Create();
    pxD->AddBody(d);
    d->SetFlag(KELTO_RB_EXTERNALLY_CONTROLLED, true);
    Kelto_Physics_Island::Join(&xThird, d);
    EXPECT_TRUE(xCapture.Has("Only dynamic objects should have an island")) << xCapture.Text();
    EXPECT_EQ(xThird.GetIsland(), pxD);
    for (Kelto_Physics_Ragdoll* px : {&xFirst, &xSecond, &xThird})
        px->SetIsland(nullptr);
}

TEST_F(KeltoPhysicsIsland, ExhaustedArenaRefusesUntilTheRewindGivesItAllBack)
{
    Kelto_Physics_RigidBodyInstance* pxBody = Body();
    u32 uIslands = 0;
    {
        Kelto_TestAssertCapture xCapture;
        while (Kelto_Physics_Island::Create())
            ++uIslands;
        EXPECT_TRUE(xCapture.Has("out of memory for physics islands"));
        // Once used up, even the smallest record fails.
        EXPECT_EQ(Kelto_Physics_IslandArena::Allocate(1), nullptr);
        Kelto_Physics_Island::GetFirst()->AddBody(pxBody);
        EXPECT_EQ(Kelto_Physics_Island::GetFirst()->GetBodies(), nullptr);
    }
    // As many islands as the original arena held with 4-byte pointers (28 bytes each).
    EXPECT_EQ(uIslands, 0x20000u / 28u);
    for (const Kelto_Physics_Island* p = Kelto_Physics_Island::GetFirst(); p; p = p->GetNext())
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % alignof(void*), 0u);

    Kelto_Physics_Island::ResetAll();
    u32 uAgain = 0;
    Kelto_TestAssertCapture xCapture;
    while (Kelto_Physics_Island::Create())
        ++uAgain;
    EXPECT_EQ(uAgain, uIslands);
}

TEST_F(KeltoPhysicsIsland, ListHelpersRefuseSelfLinks)
{
    Kelto_Physics_IslandBodyNode xA{nullptr, nullptr};
    Kelto_Physics_IslandBodyNode xB{nullptr, nullptr};
    Kelto_Physics_IslandBodyNode* pxHead = nullptr;
    Kelto_TestAssertCapture xCapture;
    Kelto_Physics_Island::InsertNodeAfter(&xA, pxHead, static_cast<Kelto_Physics_IslandBodyNode*>(nullptr));
    Kelto_Physics_Island::InsertNodeAfter(&xA, pxHead, &xA);
    EXPECT_TRUE(xCapture.Has("Atempting to add node twice"));
    Kelto_Physics_Island::InsertNodeAfter(&xB, pxHead, &xA);
    EXPECT_EQ(pxHead, &xA);
    EXPECT_EQ(xA.m_pxNext, &xB);
    EXPECT_EQ(xB.m_pxNext, nullptr);

    Kelto_Physics_IslandBodyNode* pxSame = pxHead;
    Kelto_Physics_Island::AppendList(pxHead, pxSame);
    EXPECT_TRUE(xCapture.Has("Attempting to merge with self"));
    EXPECT_EQ(xB.m_pxNext, nullptr);
}
