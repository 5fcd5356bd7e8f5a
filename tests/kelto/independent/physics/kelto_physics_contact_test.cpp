/*
 * Feeds contact points into lists of contact clusters and checks how they are grouped, how depth
 * follows a moving body, and who gives the memory back. AddToList() puts a point into a cluster
 * with a matching normal or starts a new one at the head, so the tests read a list as point counts
 * from the head on. Clusters come from a shared pool, which has to be empty again after each
 * fixture test. The last test covers a separate pool of single contacts and its required order:
 * Initialise, use, Shutdown.
 */
#include <vector>

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/physics/kelto_physics_contact.h"
#include "kelto/independent/physics/kelto_physics_rigidbody.h"
#include "kelto_physics_test_support.h"
#include "support/kelto_test_asserts.h"

namespace
{
class KeltoPhysicsContact : public KeltoPhysicsTest
{
protected:
    // The fixture's own list is emptied first, then the base class tears down its scene. Only
    // after both can the block count show whether any cluster was left behind.
    void TearDown() override
    {
        Kelto_Physics_ContactCluster::ClearList(m_xList);
        KeltoPhysicsTest::TearDown();
        EXPECT_EQ(Kelto_Physics_ContactCluster::GetNumPoolBlocks(), 0u);
    }
    // Describes the list as one number per cluster, newest cluster first: {1, 3} is a fresh
    // cluster with one point in front of an older one with three.
    std::vector<u32> Counts() const
    {
        std::vector<u32> auCounts;
        for (const Kelto_Physics_ContactCluster* c = Kelto_Physics_ContactCluster::GetFirst(m_xList); c;
             c = Kelto_Physics_ContactCluster::GetNext(*c))
            auCounts.push_back(Kelto_Physics_ContactCluster::GetNumberOfContacts(*c));
        return auCounts;
    }
    Kelto_Physics_ContactClusterList m_xList{nullptr};
};

const Kelto_AVector3 s_xUp(0.0f, 1.0f, 0.0f);
const Kelto_AVector3 s_xOrigin(0.0f, 0.0f, 0.0f);
} // namespace

TEST_F(KeltoPhysicsContact, ClustersMergeNearPointsOfOneNormalAndSplitTheRest)
{
    // The cases share one list, so their order matters: each expected result includes the points
    // added before it.
    struct Case
    {
        const char* szName;
        Kelto_AVector3 xPoint;
        Kelto_AVector3 xNormal;
        float fDepth;
        std::vector<u32> auCounts; // head first, after the contact
    };
    const Case axCases[] = {
        {"first point", Kelto_AVector3(0.0f, 0.0f, 0.0f), s_xUp, 0.01f, {1}},
        {"0.0005 m away merges", Kelto_AVector3(0.0005f, 0.0f, 0.0f), s_xUp, 0.02f, {1}},
        {"0.002 m away is new", Kelto_AVector3(0.002f, 0.0f, 0.0f), s_xUp, 0.0f, {2}},
        {"normal 0.002 off", Kelto_AVector3(0.0f, 0.0f, 0.0f), Kelto_AVector3(0.002f, 1.0f, 0.0f), 0.0f, {1, 2}},
        {"first matching cluster takes it", Kelto_AVector3(1.0f, 0.0f, 0.0f), s_xUp, 0.0f, {1, 3}},
    };
    // The last case shows the search: the head cluster's normal is 0.002 off, so the point passes
    // it by and joins the older upward cluster, giving {1, 3}, however far it lies from the other
    // points.
    for (const Case& c : axCases)
    {
        Kelto_Physics_ContactCluster::AddToList(m_xList, s_xOrigin, c.xPoint, c.xNormal, c.fDepth);
        EXPECT_EQ(Counts(), c.auCounts) << c.szName;
    }
    // The merged point still raised the plane: 0 · n + 0.02.
    const Kelto_Physics_ContactCluster& xUpCluster =
        *Kelto_Physics_ContactCluster::GetNext(*Kelto_Physics_ContactCluster::GetFirst(m_xList));
    EXPECT_FLOAT_EQ(Kelto_Physics_ContactCluster::GetDeepestPlane(xUpCluster), 0.02f);
    // Index 2 is the third point kept. The merged one at 0.0005 added no entry, so the cluster
    // holds x = 0, 0.002 and 1.
    EXPECT_EQ(Kelto_Physics_ContactCluster::GetContact(xUpCluster, 2), Kelto_AVector3(1.0f, 0.0f, 0.0f));

    Kelto_TestAssertCapture xCapture;
    // With three points, 3 is the first index past the end; the call has to report it.
    Kelto_Physics_ContactCluster::GetContact(xUpCluster, 3);
    EXPECT_TRUE(xCapture.Has("Code bug: index out of range"));
}

// A cluster holds at most 15 points. The sixteenth, at x = 0.1 * 15 = 1.5, fits the normal but
// finds no room and opens a cluster in front.
TEST_F(KeltoPhysicsContact, SixteenthPointStartsANewClusterAtTheHead)
{
    for (int i = 0; i < 16; ++i)
        Kelto_Physics_ContactCluster::AddToList(m_xList, s_xOrigin, Kelto_AVector3(0.1f * i, 0.0f, 0.0f), s_xUp, 0.0f);
    EXPECT_EQ(Counts(), (std::vector<u32>{1, 15}));
    EXPECT_EQ(Kelto_Physics_ContactCluster::GetContact(*Kelto_Physics_ContactCluster::GetFirst(m_xList), 0).x,
              1.5f);
    // A full cluster refuses even a point it holds; the newer cluster takes it.
    Kelto_Physics_ContactCluster::AddToList(m_xList, s_xOrigin, Kelto_AVector3(0.0f, 0.0f, 0.0f), s_xUp, 0.0f);
    EXPECT_EQ(Counts(), (std::vector<u32>{2, 15}));
}

// The cluster stores a plane, point along the normal plus depth, together with the body's position
// at the time. A move of 0.01 along the normal turns a depth of 0.03 into 0.02, without a new
// collision test.
TEST_F(KeltoPhysicsContact, DepthShrinksByTheBodysMoveAlongTheNormal)
{
    const Kelto_AVector3 xBodyAt(0.0f, 0.5f, 0.0f);
    Kelto_Physics_ContactCluster::AddToList(m_xList, xBodyAt, Kelto_AVector3(0.0f, 0.0f, 0.0f), s_xUp, 0.03f);
    const Kelto_Physics_ContactCluster& xCluster = *Kelto_Physics_ContactCluster::GetFirst(m_xList);
    EXPECT_NEAR(Kelto_Physics_ContactCluster::GetDepth(xCluster, xBodyAt), 0.03f, 1e-6f);
    EXPECT_NEAR(Kelto_Physics_ContactCluster::GetDepth(xCluster, xBodyAt + s_xUp * 0.01f), 0.02f, 1e-6f);
    // Sideways moves change nothing.
    EXPECT_NEAR(Kelto_Physics_ContactCluster::GetDepth(xCluster, xBodyAt + Kelto_AVector3(0.3f, 0.0f, 0.0f)), 0.03f,
                1e-6f);
}

// When no memory is left, the contact is dropped and the list stays empty. Two failed attempts
// give a single report, so a shortage does not flood the log.
TEST_F(KeltoPhysicsContact, ClusterThatCannotBeHadDropsTheContactWithOneReport)
{
    Kelto_TestAssertCapture xCapture;
    // Room for the report's text but not for a block of clusters.
    Kelto_MemoryManagement_SetMaxMemToAllocate(Kelto_MemoryManagement_GetCurrentBytes() + 4000);
    Kelto_Physics_ContactCluster::AddToList(m_xList, s_xOrigin, s_xOrigin, s_xUp, 0.0f);
    Kelto_Physics_ContactCluster::AddToList(m_xList, s_xOrigin, s_xOrigin, s_xUp, 0.0f);
    // A maximum of 0 lifts the cap, and the same call then succeeds, so an earlier failure does
    // not block the pool for good.
    Kelto_MemoryManagement_SetMaxMemToAllocate(0);
    EXPECT_EQ(Kelto_Physics_ContactCluster::GetFirst(m_xList), nullptr);
    EXPECT_EQ(xCapture.Count("contact dropped"), 1u);
    Kelto_Physics_ContactCluster::AddToList(m_xList, s_xOrigin, s_xOrigin, s_xUp, 0.0f);
    EXPECT_EQ(Counts(), (std::vector<u32>{1}));
}

TEST_F(KeltoPhysicsContact, BodiesGiveTheirClustersBackWhenRefreshedOrDestroyed)
{
    Kelto_Physics_RigidBodyInstance* pxBody =
        Kelto_Physics_RigidBodyInstance::FromHandle(Kelto_Physics_RigidBodyInstance::CreateDynamic());
    // The normals (0, 1, 0), (1, 1, 0) and (2, 1, 0) are too far apart to merge, so the body owns
    // three clusters to give back.
    for (int i = 0; i < 3; ++i)
        Kelto_Physics_ContactCluster::AddToList(pxBody->m_xContactClusters, s_xOrigin, s_xOrigin,
                                                Kelto_AVector3(static_cast<float>(i), 1.0f, 0.0f), 0.0f);
    pxBody->Refresh();
    EXPECT_EQ(pxBody->m_xContactClusters.m_pxFirst, nullptr);
    Kelto_Physics_ContactCluster::AddToList(pxBody->m_xContactClusters, s_xOrigin, s_xOrigin, s_xUp, 0.0f);
    // The body still holds one cluster here; destroying it must return that one as well, or the
    // block count would stay above 0.
    Kelto_Physics_RigidBodyInstance::Destroy(pxBody->GetHandle());
    EXPECT_EQ(Kelto_Physics_ContactCluster::GetNumPoolBlocks(), 0u);
}

// Uses no fixture, because it needs the pool before anyone has initialised it. Each misuse gives
// its own message, so one capture can serve the whole test.
TEST(KeltoPhysicsContactPool, MisuseIsReportedAndHarmless)
{
    Kelto_TestAssertCapture xCapture;
    EXPECT_EQ(Kelto_Physics_Contact::Allocate(), nullptr);
    EXPECT_TRUE(xCapture.Has("Mempool not been initialised?"));
    Kelto_Physics_Contact::Reset();
    EXPECT_TRUE(xCapture.Has("Reset called when not Initialised - crash imminent."));

    Kelto_Physics_Contact::Initialise();
    Kelto_Physics_Contact* pxContact = Kelto_Physics_Contact::Allocate();
    ASSERT_NE(pxContact, nullptr);
    // A new contact comes unlinked, so a caller can put it at the end of a list without clearing
    // the pointer.
    EXPECT_EQ(pxContact->m_pxNext, nullptr);
    Kelto_Physics_Contact::Free(pxContact);
    Kelto_Physics_Contact::Free(nullptr);
    EXPECT_TRUE(xCapture.Has("null Contact pointer"));
    Kelto_Physics_Contact::Initialise();
    EXPECT_TRUE(xCapture.Has("Already been initialised?"));
    // On a live pool Reset() is allowed, and the pool still needs Shutdown() afterwards to count
    // as uninitialised.
    Kelto_Physics_Contact::Reset();
    Kelto_Physics_Contact::Shutdown();
    EXPECT_FALSE(Kelto_Physics_Contact::IsInitialised());
}
