/*
 * Pins down the spatial hash, from cell arithmetic and entry limits to pair reports and the order
 * of its walks, and then the body queries and oriented-box tests of the broadphase. Most bodies
 * get their bounds written by hand, so a test can put them on exact cells; a cell is 8 m wide,
 * 0.125 cells to the metre. Pair reports arrive through a plain function set for the whole hash
 * class and gather in one global list, which SetUp empties. A simple model of linked lists, fed
 * with the same calls as the hash, supplies the expected order.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/maths/kelto_obb.h"
#include "kelto/independent/dynamics/kelto_collisionobject.h"
#include "kelto/independent/physics/kelto_physics_broadphase.h"
#include "kelto/independent/physics/kelto_physics_rigidbody.h"
#include "kelto_physics_test_support.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_residentmemory.h"

namespace
{
// Global because the report function is a plain pointer with no room for a context. Pairs stay in
// the order of reporting and with the handles in the order given, so tests can check both.
std::vector<std::pair<int, int>> g_axPairs;

void RecordPair(Kelto_Physics_RigidBodyInstance* pxA, Kelto_Physics_RigidBodyInstance* pxB)
{
    g_axPairs.emplace_back(pxA->GetHandle(), pxB->GetHandle());
}

// Takes the lowest corner and then the highest, and reorders them for the constructor, which wants
// both ends of one axis together: Box(0, 0, 0, 8, 8, 24) becomes (0, 8, 0, 8, 0, 24).
Kelto_Bounding_Box Box(float fMinX, float fMinY, float fMinZ, float fMaxX, float fMaxY, float fMaxZ)
{
    return Kelto_Bounding_Box(fMinX, fMaxX, fMinY, fMaxY, fMinZ, fMaxZ);
}

class KeltoPhysicsBroadphase : public KeltoPhysicsTest
{
protected:
    void SetUp() override
    {
        KeltoPhysicsTest::SetUp();
        g_axPairs.clear();
        // Set on the class and not on one hash, so the static hashes report here too when asked
        // for pairs.
        Kelto_Physics_SpatialHash::SetPairReportFunction(&RecordPair);
        m_pxHash = new Kelto_Physics_SpatialHash;
    }
    void TearDown() override
    {
        delete m_pxHash;
        Kelto_Physics_SpatialHash::SetPairReportFunction(nullptr);
        // The kind-selection test ends with this flag set to true. Left so, later queries would
        // read a dynamic hash that no longer matches the bodies.
        s_bDynamicSpatialHashValid = false;
        KeltoPhysicsTest::TearDown();
    }
    // Makes a body whose bounds have nothing to do with its unit shape or its position. That suits
    // tests that look at bounds alone; the oriented-box tests build their bodies themselves,
    // because there the shape counts. The shape is static, so it outlives the bodies that point to
    // it.
    static Kelto_Physics_RigidBodyInstance* Body(const Kelto_Bounding_Box& xBounds,
                                                 int (*pfnCreate)() = &Kelto_Physics_RigidBodyInstance::CreateDynamic)
    {
        static Kelto_CollisionObject_Box s_xShape(-0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f);
        Kelto_Physics_RigidBodyInstance* pxBody = Kelto_Physics_RigidBodyInstance::FromHandle(pfnCreate());
        pxBody->m_pxDefinition = KELTO_NEW Kelto_Physics_RigidBodyDefinition(&s_xShape);
        pxBody->SetDefinition();
        // Written last, so that no earlier call in this helper can replace the bounds the test
        // asked for.
        pxBody->m_xBounds = xBounds;
        return pxBody;
    }
    Kelto_Physics_SpatialHash* m_pxHash = nullptr;
};
} // namespace

// Each box side is multiplied by 0.125 and rounded to a cell number, and the number of cells is
// the product of the three ranges, both ends included.
TEST(KeltoPhysicsSpatialHashCells, RangesRoundHalfToEvenAndSizeDecidesSmallOrLarge)
{
    struct Case
    {
        Kelto_Bounding_Box xBox;
        s32 aiMin[3];
        s32 aiMax[3];
        u32 uCells;
    };
    // 3.9 m is 0.4875 cells and rounds to 0, while 4.1 m is 0.5125 and rounds to 1, so a box 0.2 m
    // long can cover two cells. 8 by 8 by 24 m gives 2 * 2 * 4 = 16 cells, and 8 by 16 by 16 m
    // gives 2 * 3 * 3 = 18. The wrapped cell is 2500000000 - 4294967296 = -1794967296.
    const Case axCases[] = {
        {Box(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f), {0, 0, 0}, {0, 0, 0}, 1},
        {Box(3.9f, 0.0f, 0.0f, 4.1f, 0.0f, 0.0f), {0, 0, 0}, {1, 0, 0}, 2},
        // 4.0 m is 0.5 cells and 12.0 m 1.5 cells: both round to the even neighbour.
        {Box(4.0f, 12.0f, 0.0f, 4.0f, 12.0f, 0.0f), {0, 2, 0}, {0, 2, 0}, 1},
        {Box(-4.0f, -12.0f, 0.0f, -4.0f, -12.0f, 0.0f), {0, -2, 0}, {0, -2, 0}, 1},
        {Box(0.0f, 0.0f, 0.0f, 8.0f, 8.0f, 24.0f), {0, 0, 0}, {1, 1, 3}, 16},
        {Box(0.0f, 0.0f, 0.0f, 8.0f, 16.0f, 16.0f), {0, 0, 0}, {1, 2, 2}, 18},
        // Cell 2.5e9 is past the int range: it wraps as the long conversion does.
        {Box(2.0e10f, -4.0f, 0.0f, 2.0e10f, 4.0f, 0.0f), {-1794967296, 0, 0}, {-1794967296, 0, 0}, 1},
    };
    for (const Case& c : axCases)
    {
        Kelto_Physics_CellRange xRange;
        ASSERT_TRUE(Kelto_Physics_SpatialHash::ComputeCellRange(c.xBox, 0.125f, xRange));
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(xRange.m_aiMin[i], c.aiMin[i]) << "axis " << i << " cells " << c.uCells;
            EXPECT_EQ(xRange.m_aiMax[i], c.aiMax[i]) << "axis " << i << " cells " << c.uCells;
        }
        EXPECT_EQ(xRange.GetNumCells(), c.uCells);
    }
    // The hash is a sum with a weight for each axis: 7 for x, 503 for y and 24847 for z. It is
    // unsigned, so a negative cell wraps round: -1 on x gives 4294967289.
    EXPECT_EQ(Kelto_Physics_SpatialHash::CellHash(1, 1, 1), 7u + 503u + 24847u);
    EXPECT_EQ(Kelto_Physics_SpatialHash::CellHash(-1, 0, 0), static_cast<u32>(-7));
}

TEST_F(KeltoPhysicsBroadphase, SixteenCellsGoInTheCellsAndEighteenOnTheLargeList)
{
    Kelto_Physics_RigidBodyInstance* pxSmall = Body(Box(0.0f, 0.0f, 0.0f, 8.0f, 8.0f, 24.0f));
    Kelto_Physics_RigidBodyInstance* pxLarge = Body(Box(0.0f, 0.0f, 0.0f, 8.0f, 16.0f, 16.0f));
    // The first flag asks for pairs to be reported and the second for the body to be added. The
    // small body goes in silently, so the one pair counted below comes from the large body's call.
    m_pxHash->AddRigidBody(pxSmall, pxSmall->GetBoundingBox(), false, true);
    EXPECT_EQ(m_pxHash->GetNumEntries(), 17u); // 16 cells and the small-object list
    m_pxHash->AddRigidBody(pxLarge, pxLarge->GetBoundingBox(), true, true);
    EXPECT_EQ(m_pxHash->GetNumEntries(), 18u);
    // A large box meets every small object once, through the small-object list.
    EXPECT_EQ(g_axPairs.size(), 1u);
}

// The hash refuses a box that is too long or not finite, and its message names the owner so that
// the bad entity can be found.
TEST_F(KeltoPhysicsBroadphase, EdgesUpTo257MetresAreTakenLongerOrNotANumberRefusedWithTheOwner)
{
    struct Case
    {
        float fEdge;
        bool bTaken;
    };
    // An edge of 257 m reaches cell 32, so the longest box accepted covers 33 cells and belongs on
    // the large list. NaN fails every comparison, so a limit written as "refuse if longer" would
    // let it through; this case holds the check to the other form.
    const Case axCases[] = {{257.0f, true}, {257.1f, false}, {std::numeric_limits<float>::quiet_NaN(), false},
                            {std::numeric_limits<float>::infinity(), false}};
    for (const Case& c : axCases)
    {
        m_pxHash->Clear();
        Kelto_Physics_RigidBodyInstance* pxBody = Body(Box(0.0f, 0.0f, 0.0f, c.fEdge, 1.0f, 1.0f));
        pxBody->SetOwnerGuid(4242);
        // Starts after the body is made, so it catches messages from the add and not from the
        // setup.
        Kelto_TestAssertCapture xCapture;
        m_pxHash->AddRigidBody(pxBody, pxBody->GetBoundingBox(), false, true);
        EXPECT_EQ(m_pxHash->Holds(pxBody), c.bTaken) << c.fEdge;
        // The message must appear exactly when the body is refused: an accepted one must not raise
        // it.
        EXPECT_EQ(xCapture.Has("Entity guid is 4242."), !c.bTaken) << c.fEdge;
        Kelto_Physics_RigidBodyInstance::Destroy(pxBody->GetHandle());
    }
}

// Fills the hash to its last entry in two ways, then tries one more body. That body must be
// refused with a message, and Clear must make the hash usable again.
TEST_F(KeltoPhysicsBroadphase, OverrunAfter10922EntriesUntilClear)
{
    Kelto_Physics_RigidBodyInstance* pxBody = Body(Box(0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f));
    // A large box takes one entry: the list entry. A small one takes a cell entry and a list
    // entry; a cell of its own for each is the most room a cell entry can take.
    struct Case
    {
        const char* pszName;
        u32 uBodiesToFill;
        Kelto_Bounding_Box (*pfnBox)(u32 i);
    };
    // 100 m is 12.5 cells and rounds to 12, so the large box spans 13 cells on each axis and takes
    // a single entry. A small body in one cell takes two, so half as many, 5461, fill the hash.
    const Case axCases[] = {
        {"large", Kelto_Physics_SpatialHash::s_uMaxEntries,
         [](u32) { return Box(0.0f, 0.0f, 0.0f, 100.0f, 100.0f, 100.0f); }},
        {"a cell each", Kelto_Physics_SpatialHash::s_uMaxEntries / 2,
         [](u32 i) {
             // A new cell for each add is needed, not just convenient: a body already held in a
             // cell is not entered there again, and the same body is added every time. From 8i to
             // 8i + 1 m rounds to cell i at both ends.
             const float x = 8.0f * static_cast<float>(i);
             return Box(x, 0.0f, 0.0f, x + 1.0f, 1.0f, 1.0f);
         }},
    };
    for (const Case& c : axCases)
    {
        m_pxHash->Clear();
        // One body stands for thousands, since entries are counted by add and not by body.
        for (u32 i = 0; i < c.uBodiesToFill; ++i)
            m_pxHash->AddRigidBody(pxBody, c.pfnBox(i), false, true);
        EXPECT_EQ(m_pxHash->GetNumEntries(), 10922u) << c.pszName;
        Kelto_Physics_RigidBodyInstance* pxLate = Body(Box(0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f));
        {
            // The block ends this capture before the second one starts, so the count of messages
            // after Clear begins at zero.
            Kelto_TestAssertCapture xCapture;
            m_pxHash->AddRigidBody(pxLate, pxLate->GetBoundingBox(), false, true);
            EXPECT_TRUE(xCapture.Has("spatial hash memory overrun")) << c.pszName;
        }
        EXPECT_FALSE(m_pxHash->Holds(pxLate)) << c.pszName;
        // Clear must lift the full state along with the entries. The same body that was just
        // refused now goes in without a message.
        m_pxHash->Clear();
        Kelto_TestAssertCapture xCapture;
        m_pxHash->AddRigidBody(pxLate, pxLate->GetBoundingBox(), false, true);
        EXPECT_TRUE(m_pxHash->Holds(pxLate)) << c.pszName;
        EXPECT_EQ(xCapture.Count(), 0u) << c.pszName;
        Kelto_Physics_RigidBodyInstance::Destroy(pxLate->GetHandle());
    }
}

// Room for 10,922 entries is 1.3 MB a hash, and the program keeps three for its whole run: taken
// from the heap, which fills every byte, it was all resident from the start. A few bodies make
// only the pages they use resident.
TEST(KeltoPhysicsSpatialHashCells, AHashIsResidentOnlyAsFarAsItIsFilled)
{
    const long lBefore = Kelto_TestResidentKB();
    // Without a reading above zero the difference below would say nothing.
    ASSERT_GT(lBefore, 0);
    std::unique_ptr<Kelto_Physics_SpatialHash> pxHash(new Kelto_Physics_SpatialHash);
    const long lAfter = Kelto_TestResidentKB();
    // The limit is about a fifth of the hash's full size. It leaves room for other memory the
    // process may touch meanwhile, yet fails if the whole hash is written when it is made.
    EXPECT_LT(lAfter - lBefore, 256) << lBefore << " kB before the hash, " << lAfter << " kB after it";
}

TEST_F(KeltoPhysicsBroadphase, PairsAreReportedOnceLowerHandleFirst)
{
    // A spans x cells 0..2 and B 0..2, C 1..3 and y cells 0..1: they share several cells,
    // and each pair is reported from one of them only. D shares a cell with A and B but
    // its bounds are apart from theirs: it is never reported.
    Kelto_Physics_RigidBodyInstance* pxA = Body(Box(0.0f, 0.0f, 0.0f, 16.0f, 1.0f, 1.0f));
    Kelto_Physics_RigidBodyInstance* pxB = Body(Box(0.0f, 0.0f, 0.0f, 16.0f, 1.0f, 1.0f));
    Kelto_Physics_RigidBodyInstance* pxC = Body(Box(8.0f, 0.0f, 0.0f, 24.0f, 8.0f, 1.0f));
    Kelto_Physics_RigidBodyInstance* pxD = Body(Box(2.0f, 2.0f, 0.0f, 3.0f, 3.0f, 1.0f));
    // The expected pairs are written down in order of creation, which is right only if handles
    // rise in that order.
    ASSERT_GT(pxB->GetHandle(), pxA->GetHandle());
    ASSERT_GT(pxC->GetHandle(), pxB->GetHandle());
    // B goes in before A, so that for their pair the newly added body has the lower handle.
    // Reports must put A first even so.
    m_pxHash->AddRigidBody(pxB, pxB->GetBoundingBox(), true, true);
    m_pxHash->AddRigidBody(pxD, pxD->GetBoundingBox(), true, true);
    m_pxHash->AddRigidBody(pxA, pxA->GetBoundingBox(), true, true);
    m_pxHash->AddRigidBody(pxC, pxC->GetBoundingBox(), true, true);
    // Sorted because this test is about which pairs are reported; the order of reports is checked
    // against the list model further down.
    std::sort(g_axPairs.begin(), g_axPairs.end());
    const std::vector<std::pair<int, int>> axExpected = {{pxA->GetHandle(), pxB->GetHandle()},
                                                         {pxA->GetHandle(), pxC->GetHandle()},
                                                         {pxB->GetHandle(), pxC->GetHandle()}};
    EXPECT_EQ(g_axPairs, axExpected);
    // Walking a body against a hash that holds it already reports nothing for its own cells.
    g_axPairs.clear();
    // The body is added without pairs and then walked with pairs but without being added. It meets
    // its own entry and must not be reported as a pair with itself.
    m_pxHash->Clear();
    m_pxHash->AddRigidBody(pxA, pxA->GetBoundingBox(), false, true);
    m_pxHash->AddRigidBody(pxA, pxA->GetBoundingBox(), true, false);
    EXPECT_TRUE(g_axPairs.empty());
}

namespace
{
// The hash as one linked list per bucket, newest entry first, every entry keeping its cell
// hash: the order of reports and query results the step's results depend on.
class ListModel
{
public:
    // Does what AddRigidBody does, in the plainest way. The vectors grow at the back and are read
    // in reverse, which gives the order of a linked list with new entries put at its head.
    void Add(Kelto_Physics_RigidBodyInstance* pxBody, const Kelto_Bounding_Box& xBox, bool bPair, bool bAdd)
    {
        Kelto_Physics_CellRange xRange;
        ASSERT_TRUE(Kelto_Physics_SpatialHash::ComputeCellRange(xBox, 0.125f, xRange));
        // Sixteen cells still count as small; the large list starts above that.
        const bool bLarge = xRange.GetNumCells() > Kelto_Physics_SpatialHash::s_uMaxCellsForSmall;
        if (!bLarge)
            for (s32 x = xRange.m_aiMin[0]; x <= xRange.m_aiMax[0]; ++x)
                for (s32 y = xRange.m_aiMin[1]; y <= xRange.m_aiMax[1]; ++y)
                    for (s32 z = xRange.m_aiMin[2]; z <= xRange.m_aiMax[2]; ++z)
                    {
                        const u32 uHash = Kelto_Physics_SpatialHash::CellHash(x, y, z);
                        std::vector<Entry>& axBucket = m_aaxBuckets[uHash % Kelto_Physics_SpatialHash::s_uNumBuckets];
                        bool bHere = false;
                        // The walk ends at the body's own entry. For a body added again, older
                        // entries in that cell are not met a second time, and only those that came
                        // after it are reported.
                        for (auto it = axBucket.rbegin(); it != axBucket.rend() && !bHere; ++it)
                        {
                            // A bucket holds entries of several cells, so the full hash is
                            // compared too.
                            if (it->uHash != uHash)
                                continue;
                            bHere = it->pxBody == pxBody;
                            Kelto_Physics_CellRange xHeld;
                            Kelto_Physics_SpatialHash::ComputeCellRange(it->xBox, 0.125f, xHeld);
                            // Two boxes can share many cells, but one alone reports the pair: the
                            // one at the higher of the two lowest corners on each axis. If one box
                            // starts at x cell 0 and the other at 1, only x cell 1 reports them,
                            // though they may share cell 2 as well.
                            if (!bHere && bPair && it->xBox.Intersects(xBox) &&
                                x == std::max(xRange.m_aiMin[0], xHeld.m_aiMin[0]) &&
                                y == std::max(xRange.m_aiMin[1], xHeld.m_aiMin[1]) &&
                                z == std::max(xRange.m_aiMin[2], xHeld.m_aiMin[2]))
                                Report(pxBody, it->pxBody);
                        }
                        // Checked cell by cell, so a body whose bounds have changed is still
                        // entered in the cells where it was not yet held.
                        if (bAdd && !bHere)
                            Push(axBucket, {pxBody, uHash, xBox});
                    }
        // These reports test no bounds: two large bodies far apart are still a pair here, and a
        // large body meets every small one. The large list comes before the small one, and that
        // order is part of what is compared.
        if (bPair)
        {
            for (auto it = m_axLarge.rbegin(); it != m_axLarge.rend(); ++it)
                Report(pxBody, it->pxBody);
            for (auto it = m_axSmall.rbegin(); bLarge && it != m_axSmall.rend(); ++it)
                Report(pxBody, it->pxBody);
        }
        // The list entry is added after the walks above; otherwise a large body would meet its own
        // new entry. The hash of 0 has no use here, as these lists are read without comparing it.
        if (bAdd)
            Push(bLarge ? m_axLarge : m_axSmall, {pxBody, 0, xBox});
    }
    // The entries stay counted until the next clear.
    void Remove(const Kelto_Physics_RigidBodyInstance* pxBody)
    {
        auto Gone = [pxBody](const Entry& e) { return e.pxBody == pxBody; };
        // remove_if keeps the remaining entries in their order, which later walks and comparisons
        // rely on.
        for (std::vector<Entry>& axBucket : m_aaxBuckets)
            axBucket.erase(std::remove_if(axBucket.begin(), axBucket.end(), Gone), axBucket.end());
        m_axLarge.erase(std::remove_if(m_axLarge.begin(), m_axLarge.end(), Gone), m_axLarge.end());
        m_axSmall.erase(std::remove_if(m_axSmall.begin(), m_axSmall.end(), Gone), m_axSmall.end());
    }
    // A result list: each body met whose bounds meet the box, once, the latest first met first.
    std::vector<Kelto_Physics_RigidBodyInstance*> Query(const Kelto_Bounding_Box& xBox) const
    {
        Kelto_Physics_CellRange xRange;
        Kelto_Physics_SpatialHash::ComputeCellRange(xBox, 0.125f, xRange);
        std::vector<Kelto_Physics_RigidBodyInstance*> apxMet;
        // Tests the bounds the body has now, not those stored when it was added. A body lying in
        // several cells is taken at the first meeting and skipped afterwards.
        auto Meet = [&](const std::vector<Entry>& axList, bool bAnyHash, u32 uHash) {
            for (auto it = axList.rbegin(); it != axList.rend(); ++it)
                if ((bAnyHash || it->uHash == uHash) && it->pxBody->GetBoundingBox().Intersects(xBox) &&
                    std::find(apxMet.begin(), apxMet.end(), it->pxBody) == apxMet.end())
                    apxMet.push_back(it->pxBody);
        };
        // A box over more than 16 cells reads the small list from end to end instead of going
        // through its cells, so the order of the result differs between the two ways.
        if (xRange.GetNumCells() > Kelto_Physics_SpatialHash::s_uMaxCellsForSmall)
            Meet(m_axSmall, true, 0);
        else
            for (s32 x = xRange.m_aiMin[0]; x <= xRange.m_aiMax[0]; ++x)
                for (s32 y = xRange.m_aiMin[1]; y <= xRange.m_aiMax[1]; ++y)
                    for (s32 z = xRange.m_aiMin[2]; z <= xRange.m_aiMax[2]; ++z)
                    {
                        const u32 uHash = Kelto_Physics_SpatialHash::CellHash(x, y, z);
                        Meet(m_aaxBuckets[uHash % Kelto_Physics_SpatialHash::s_uNumBuckets], false, uHash);
                    }
        Meet(m_axLarge, true, 0);
        // Returned backwards, as a result list puts each new body at its front. If small bodies S1
        // and S2 are met and then the large L, the list reads L, S2, S1.
        return std::vector<Kelto_Physics_RigidBodyInstance*>(apxMet.rbegin(), apxMet.rend());
    }
    u32 GetNumEntries() const { return m_uNumEntries; }
    std::vector<std::pair<int, int>> m_axReports;

private:
    // xBox keeps the bounds as they were at the add, and pair tests use these. uHash tells the
    // cells of one bucket apart.
    struct Entry
    {
        Kelto_Physics_RigidBodyInstance* pxBody;
        u32 uHash;
        Kelto_Bounding_Box xBox;
    };
    void Push(std::vector<Entry>& axList, const Entry& xEntry)
    {
        // At the limit the entry is dropped without a word, and the count stays at the maximum.
        if (m_uNumEntries >= Kelto_Physics_SpatialHash::s_uMaxEntries)
            return;
        axList.push_back(xEntry);
        ++m_uNumEntries;
    }
    // Puts the lower handle first whichever body is new, the form in which the hash calls the
    // report function.
    void Report(const Kelto_Physics_RigidBodyInstance* pxNew, const Kelto_Physics_RigidBodyInstance* pxHeld)
    {
        m_axReports.emplace_back(std::min(pxNew->GetHandle(), pxHeld->GetHandle()),
                                 std::max(pxNew->GetHandle(), pxHeld->GetHandle()));
    }
    std::vector<Entry> m_aaxBuckets[Kelto_Physics_SpatialHash::s_uNumBuckets];
    std::vector<Entry> m_axLarge;
    std::vector<Entry> m_axSmall;
    u32 m_uNumEntries = 0;
};
} // namespace

TEST_F(KeltoPhysicsBroadphase, ReportsAndQueriesComeInTheOrderOfOneListPerBucket)
{
    // Crowded cells hold many entries each; 584 m on x is another cell of the origin's bucket
    // and (4024, -56, 0) m a cell of the origin's own hash, so both share its entries' walks.
    struct Place
    {
        // Centre, largest distance from it on each axis, and largest edge length. The edge drawn
        // is halved below to build the box.
        float x, y, z, fSpread, fMaxSize;
    };
    const Place axPlaces[] = {{0.0f, 0.0f, 0.0f, 3.5f, 1.5f},  {4.0f, 0.0f, 0.0f, 1.0f, 3.0f},
                              {584.0f, 0.0f, 0.0f, 3.0f, 1.0f}, {4024.0f, -56.0f, 0.0f, 3.0f, 1.0f},
                              {0.0f, 4.0f, 4.0f, 0.5f, 2.0f},  {0.0f, 0.0f, 0.0f, 2.0f, 20.0f}};
    const u32 auPlaceWeights[] = {10, 3, 2, 2, 2, 1};
    // The two claims above, checked: 584 m is cell 73, whose hash 7 * 73 = 511 falls into bucket
    // 0, and cell (503, -7, 0) gives 7 * 503 - 503 * 7 = 0. If the weights or the number of
    // buckets change, these places no longer collide and must be chosen anew.
    ASSERT_EQ(Kelto_Physics_SpatialHash::CellHash(73, 0, 0) % Kelto_Physics_SpatialHash::s_uNumBuckets, 0u);
    ASSERT_EQ(Kelto_Physics_SpatialHash::CellHash(503, -7, 0), 0u);
    u32 uSeed = 12345u;
    // A small generator of its own, so the numbers do not depend on the standard library. Unsigned
    // overflow wraps by definition, and the upper 24 bits fit a float exactly, so the fraction is
    // at least 0 and below 1.
    auto Next = [&uSeed](float a, float b) {
        uSeed = uSeed * 1664525u + 1013904223u;
        return a + (b - a) * (static_cast<float>(uSeed >> 8) * (1.0f / 16777216.0f));
    };
    std::vector<Kelto_Physics_RigidBodyInstance*> apxBodies;
    for (u32 i = 0; i < 90; ++i)
    {
        u32 uPick = static_cast<u32>(Next(0.0f, 20.0f));
        u32 uPlace = 0;
        // Picks a place by weight; the weights add up to 20 and uPick is at most 19, so the loop
        // stops inside the table. A pick of 12 passes the first weight of 10, leaves 2, and stops
        // at the second place, whose weight is 3.
        while (uPick >= auPlaceWeights[uPlace])
            uPick -= auPlaceWeights[uPlace++];
        const Place& p = axPlaces[uPlace];
        // Declarators are completed one after another, so x, y and z are drawn in that order
        // everywhere. As arguments of a single call their order would be open.
        const float x = p.x + Next(-p.fSpread, p.fSpread), y = p.y + Next(-p.fSpread, p.fSpread),
                    z = p.z + Next(-p.fSpread, p.fSpread);
        const float h = 0.5f * Next(0.1f, p.fMaxSize);
        apxBodies.push_back(Body(Box(x - h, y - h, z - h, x + h, y + h, z + h)));
    }
    for (int iRound = 0; iRound < 2; ++iRound)
    {
        SCOPED_TRACE(iRound);
        m_pxHash->Clear();
        g_axPairs.clear();
        ListModel xModel;
        for (u32 i = 0; i < apxBodies.size(); ++i)
        {
            // The second round walks the bodies in the other order.
            Kelto_Physics_RigidBodyInstance* pxBody = apxBodies[iRound ? apxBodies.size() - 1 - i : i];
            // Bodies 4, 13, 22 and so on report their pairs but stay out, so no later body may
            // meet them through this call.
            const bool bAdd = i % 9 != 4;
            m_pxHash->AddRigidBody(pxBody, pxBody->GetBoundingBox(), true, bAdd);
            xModel.Add(pxBody, pxBody->GetBoundingBox(), true, bAdd);
            if (i % 7 == 6)
            {
                // A body held already stops its cells' walks at its own entry.
                Kelto_Physics_RigidBodyInstance* pxAgain = apxBodies[iRound ? apxBodies.size() - 1 - i / 2 : i / 2];
                m_pxHash->AddRigidBody(pxAgain, pxAgain->GetBoundingBox(), true, true);
                xModel.Add(pxAgain, pxAgain->GetBoundingBox(), true, true);
            }
            // In the first round this body was added at i = 20 and has entries to lose. In the
            // second it comes up only at i = 69, so the call removes a body that the hash does not
            // hold, and must change nothing.
            if (i == 50)
            {
                m_pxHash->RemoveRigidBody(apxBodies[20]);
                xModel.Remove(apxBodies[20]);
                EXPECT_FALSE(m_pxHash->Holds(apxBodies[20]));
            }
        }
        // Makes sure that the comparison below is not between two nearly empty lists.
        EXPECT_GT(g_axPairs.size(), 100u);
        EXPECT_EQ(g_axPairs, xModel.m_axReports);
        // Removed entries still count in both, so this also checks that a removal gives no room
        // back.
        EXPECT_EQ(m_pxHash->GetNumEntries(), xModel.GetNumEntries());
        // The first box rounds to a single cell, the second covers 3 and the third 9, so these go
        // through the cells. The last runs from cell -9 to 9 on x, 19 cells, and takes the way
        // through the small list.
        for (const Kelto_Bounding_Box& xQuery :
             {Box(-4.0f, -4.0f, -4.0f, 4.0f, 4.0f, 4.0f), Box(580.0f, -2.0f, -2.0f, 590.0f, 2.0f, 2.0f),
              Box(4020.0f, -60.0f, -3.0f, 4030.0f, -50.0f, 3.0f), Box(-70.0f, -3.0f, -3.0f, 70.0f, 3.0f, 3.0f)})
        {
            // A new result for each box, because BroadphaseQuery adds to what the result already
            // holds.
            Kelto_Physics_BroadphaseResults xResults;
            m_pxHash->BroadphaseQuery(xQuery, xResults);
            std::vector<Kelto_Physics_RigidBodyInstance*> apxGot;
            for (Kelto_Physics_BroadphaseResultNode* n = xResults.GetFirst(); n; n = n->GetNext())
                apxGot.push_back(n->GetObject());
            EXPECT_FALSE(apxGot.empty()) << xQuery.MinX;
            EXPECT_EQ(apxGot, xModel.Query(xQuery)) << xQuery.MinX;
        }
    }
}

// Sets up one body of each kind, with a disabled one and a far one that belong in no result, and
// asks for the kinds singly and all together.
TEST_F(KeltoPhysicsBroadphase, QueriesSelectByKindAndListEachBodyOnce)
{
    Kelto_Physics_RigidBodyInstance* pxStatic =
        Body(Box(0.0f, 0.0f, 0.0f, 9.0f, 1.0f, 1.0f), &Kelto_Physics_RigidBodyInstance::CreateStatic);
    Kelto_Physics_RigidBodyInstance* pxExternal =
        Body(Box(1.0f, 0.0f, 0.0f, 2.0f, 1.0f, 1.0f), &Kelto_Physics_RigidBodyInstance::CreateExternallyControlled);
    Kelto_Physics_RigidBodyInstance* pxActor = Body(Box(2.0f, 0.0f, 0.0f, 3.0f, 1.0f, 1.0f));
    pxActor->SetFlag(KELTO_RB_ACTOR, true);
    Kelto_Physics_RigidBodyInstance* pxDynamic = Body(Box(3.0f, 0.0f, 0.0f, 4.0f, 1.0f, 1.0f));
    Kelto_Physics_RigidBodyInstance* pxDisabled = Body(Box(3.0f, 0.0f, 0.0f, 4.0f, 1.0f, 1.0f));
    pxDisabled->SetFlag(KELTO_RB_DISABLED, true);
    Kelto_Physics_RigidBodyInstance* pxFar = Body(Box(50.0f, 0.0f, 0.0f, 51.0f, 1.0f, 1.0f));
    (void)pxFar;
    for (Kelto_Physics_RigidBodyInstance* p : {pxExternal, pxDisabled})
        s_xExternalSpatialHash.AddRigidBody(p, p->GetBoundingBox(), false, true);
    s_xExternalSpatialHash.Clear();
    s_xExternalSpatialHash.AddRigidBody(pxExternal, pxExternal->GetBoundingBox(), false, true);
    // The dynamic hash is filled by hand because the second pass below reads it. In the first pass
    // it is not marked valid, and the query must find the same bodies without it.
    s_xDynamicSpatialHash.Clear();
    for (Kelto_Physics_RigidBodyInstance* p : {pxActor, pxDynamic, pxDisabled, pxFar})
        s_xDynamicSpatialHash.AddRigidBody(p, p->GetBoundingBox(), false, true);
    // Called after the static body's bounds were overwritten, so that the static side is taken
    // from the new bounds.
    Kelto_Physics_System::SetStaticBodiesChanged();

    typedef std::set<Kelto_Physics_RigidBodyInstance*> Set;
    struct Case
    {
        bool bStatic, bExternal, bType1, bOther;
        Set xExpected;
    };
    const Case axCases[] = {
        {false, false, false, false, {}},
        {true, false, false, false, {pxStatic}},
        {false, true, false, false, {pxExternal}},
        {false, false, true, false, {pxActor}},
        {false, false, false, true, {pxDynamic}},
        {true, true, true, true, {pxStatic, pxExternal, pxActor, pxDynamic}},
    };
    // A box over three cells on x (0..16 m): the static body spans two of them and is still listed once.
    const Kelto_Bounding_Box xQuery = Box(0.0f, 0.0f, 0.0f, 16.0f, 1.0f, 1.0f);
    for (bool bHashForm : {false, true})
    {
        s_bDynamicSpatialHashValid = bHashForm;
        for (const Case& c : axCases)
        {
            Kelto_Physics_BroadphaseResults xResults;
            xResults.Query(xQuery, c.bStatic, c.bExternal, c.bType1, c.bOther);
            Set xGot;
            for (Kelto_Physics_BroadphaseResultNode* n = xResults.GetFirst(); n; n = n->GetNext())
                xGot.insert(n->GetObject());
            EXPECT_EQ(xGot, c.xExpected) << c.bStatic << c.bExternal << c.bType1 << c.bOther << " hash " << bHashForm;
            // A set drops repeats, so an equal count proves that no body was listed twice.
            EXPECT_EQ(xResults.GetCount(), xGot.size());
        }
    }
}

TEST_F(KeltoPhysicsBroadphase, SeventeenCellQueryMatchesTheCellByCellWalk)
{
    // Bodies scattered over a small grid; a query box over 17 cells walks the small-object
    // list and must give what the cells would.
    std::vector<Kelto_Physics_RigidBodyInstance*> apxBodies;
    for (int i = 0; i < 40; ++i)
    {
        // 7 and 40 have no common factor, so the 40 bodies get 40 different places on x, from 0 to
        // 39 m, in mixed order.
        const float x = static_cast<float>((i * 7) % 40);
        const float y = static_cast<float>((i * 3) % 10);
        apxBodies.push_back(Body(Box(x, y, 0.0f, x + 1.5f, y + 1.5f, 1.0f)));
        m_pxHash->AddRigidBody(apxBodies.back(), apxBodies.back()->GetBoundingBox(), false, true);
    }
    const Kelto_Bounding_Box xLarge = Box(0.0f, 0.0f, 0.0f, 128.0f, 0.0f, 0.0f); // 17 cells on x
    Kelto_Physics_CellRange xRange;
    ASSERT_TRUE(Kelto_Physics_SpatialHash::ComputeCellRange(xLarge, 0.125f, xRange));
    ASSERT_EQ(xRange.GetNumCells(), 17u);
    Kelto_Physics_BroadphaseResults xWhole;
    // Taller than the box just measured: 6 m on y rounds to cell 1, so it covers 17 * 2 = 34 cells
    // and is well over the limit.
    m_pxHash->BroadphaseQuery(Box(0.0f, 0.0f, 0.0f, 128.0f, 6.0f, 1.0f), xWhole);
    Kelto_Physics_BroadphaseResults xPieces;
    // Sixteen pieces of 8 m, each over 4 cells and so answered from the cells. Neighbouring pieces
    // share a face and a column of cells, so a body on the border is met more than once.
    for (float x = 0.0f; x < 128.0f; x += 8.0f)
        m_pxHash->BroadphaseQuery(Box(x, 0.0f, 0.0f, std::min(x + 8.0f, 128.0f), 6.0f, 1.0f), xPieces);
    std::set<Kelto_Physics_RigidBodyInstance*> xA, xB;
    for (auto* n = xWhole.GetFirst(); n; n = n->GetNext())
        xA.insert(n->GetObject());
    for (auto* n = xPieces.GetFirst(); n; n = n->GetNext())
        xB.insert(n->GetObject());
    EXPECT_FALSE(xA.empty());
    EXPECT_EQ(xA, xB);
    // All pieces went into the same result object, so it must keep bodies single over several
    // queries and not just within one.
    EXPECT_EQ(xPieces.GetCount(), xB.size());
}

TEST_F(KeltoPhysicsBroadphase, OrientedBoxTestsFilterByCategorySkipTheExcludedAndDisabledBodies)
{
    Kelto_CollisionObject_Box xShape(-0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f);
    Kelto_Physics_RigidBodyInstance* pxBody =
        Kelto_Physics_RigidBodyInstance::FromHandle(Kelto_Physics_RigidBodyInstance::CreateStatic());
    pxBody->m_pxDefinition = KELTO_NEW Kelto_Physics_RigidBodyDefinition(&xShape);
    pxBody->SetDefinition();
    pxBody->SetPosition(Kelto_AVector3(0.0f, 0.0f, 0.0f));
    Kelto_Physics_System::SetStaticBodiesChanged();
    // Both cubes have half sizes of 0.5, so they touch while their centres are at most 1 m apart:
    // 0.9 meets and 1.1 misses.
    const Kelto_OBB xTouching(Kelto_AVector3(0.5f, 0.5f, 0.5f), Kelto_AVector3(0.9f, 0.0f, 0.0f),
                              Kelto_Maths::IdentityAMatrix3x3);
    const Kelto_OBB xApart(Kelto_AVector3(0.5f, 0.5f, 0.5f), Kelto_AVector3(1.1f, 0.0f, 0.0f),
                           Kelto_Maths::IdentityAMatrix3x3);
    EXPECT_TRUE(Kelto_Physics_System::DoesOBBIntersectStaticObjects(xTouching));
    EXPECT_FALSE(Kelto_Physics_System::DoesOBBIntersectStaticObjects(xApart));
    // The body is static, so the test against dynamic objects must miss it although the boxes
    // overlap.
    EXPECT_FALSE(Kelto_Physics_System::DoesOBBIntersectDynamicObjects(xTouching));
    // The mask selects bodies by category: one shared bit is enough, none leaves the body out.
    pxBody->m_uCollisionCategory = 0x4u;
    // 0x4 and 0x6 share bit 0x4, while 0x4 and 0x3 share none.
    EXPECT_TRUE(Kelto_Physics_System::DoesOBBIntersectStaticObjects(xTouching, 0x6u));
    EXPECT_FALSE(Kelto_Physics_System::DoesOBBIntersectStaticObjects(xTouching, 0x3u));
    EXPECT_FALSE(Kelto_Physics_System::DoesOBBIntersectObjects(xTouching, 0x3u, true, false));
    // Only a handle passed as such leaves its body out.
    pxBody->m_uCollisionCategory = 0xFFFFFFFFu;
    EXPECT_FALSE(Kelto_Physics_System::DoesOBBIntersectObjects(xTouching, 0xFFFFFFFFu, true, false, pxBody->GetHandle()));
    EXPECT_TRUE(
        Kelto_Physics_System::DoesOBBIntersectObjects(xTouching, 0xFFFFFFFFu, true, false, pxBody->GetHandle() + 1));
    pxBody->SetFlag(KELTO_RB_DISABLED, true);
    EXPECT_FALSE(Kelto_Physics_System::DoesOBBIntersectStaticObjects(xTouching));
}

TEST_F(KeltoPhysicsBroadphase, OrientedBoxTestsFollowTheBodyAxes)
{
    // A plank turned 30 degrees about the vertical: a small box near the end its axis points to touches it, one
    // where the opposite turn would put that end does not.
    Kelto_CollisionObject_Box xShape(-2.0f, 2.0f, -0.1f, 0.1f, -0.1f, 0.1f);
    Kelto_Physics_RigidBodyInstance* pxBody =
        Kelto_Physics_RigidBodyInstance::FromHandle(Kelto_Physics_RigidBodyInstance::CreateStatic());
    pxBody->m_pxDefinition = KELTO_NEW Kelto_Physics_RigidBodyDefinition(&xShape);
    pxBody->SetDefinition();
    // 0.5235988 is 30 degrees in radians, which gives c = 0.866 and s = 0.5. The plank's long axis
    // then points along (c, 0, -s).
    const float c = std::cos(0.5235988f), s = std::sin(0.5235988f);
    pxBody->SetOrientation(Kelto_AMatrix3x3(c, 0.0f, -s, 0.0f, 1.0f, 0.0f, s, 0.0f, c), true);
    pxBody->SetPosition(Kelto_AVector3(0.0f, 0.0f, 0.0f));
    Kelto_Physics_System::SetStaticBodiesChanged();
    const Kelto_AVector3 xHalf(0.05f, 0.05f, 0.05f);
    // 1.8 m along the axis lies 0.2 m inside the plank's end. The second box, with z mirrored to
    // +0.9, is about 1.56 m from the axis, far more than the plank's half thickness of 0.1, so a
    // matrix read the wrong way round would swap both answers.
    EXPECT_TRUE(Kelto_Physics_System::DoesOBBIntersectStaticObjects(
        Kelto_OBB(xHalf, Kelto_AVector3(1.8f * c, 0.0f, -1.8f * s), Kelto_Maths::IdentityAMatrix3x3)));
    EXPECT_FALSE(Kelto_Physics_System::DoesOBBIntersectStaticObjects(
        Kelto_OBB(xHalf, Kelto_AVector3(1.8f * c, 0.0f, 1.8f * s), Kelto_Maths::IdentityAMatrix3x3)));
}

TEST_F(KeltoPhysicsBroadphase, DestroyedExternalBodyLeavesTheExternalHashAtOnce)
{
    // Two bodies with the same bounds, so that the query after the destruction shows that one has
    // gone and that the other was left in place.
    Kelto_Physics_RigidBodyInstance* pxExternal =
        Body(Box(0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f), &Kelto_Physics_RigidBodyInstance::CreateExternallyControlled);
    Kelto_Physics_RigidBodyInstance* pxKept =
        Body(Box(0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f), &Kelto_Physics_RigidBodyInstance::CreateExternallyControlled);
    s_xExternalSpatialHash.Clear();
    s_xExternalSpatialHash.AddRigidBody(pxExternal, pxExternal->GetBoundingBox(), false, true);
    s_xExternalSpatialHash.AddRigidBody(pxKept, pxKept->GetBoundingBox(), false, true);
    // The hash is not filled again before the query, so Destroy itself has to take the entries
    // out. Otherwise the query would come upon a body that no longer exists.
    Kelto_Physics_RigidBodyInstance::Destroy(pxExternal->GetHandle());
    EXPECT_FALSE(s_xExternalSpatialHash.Holds(pxExternal));
    Kelto_Physics_BroadphaseResults xResults;
    xResults.Query(Box(0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f), false, true, false, false);
    // An ASSERT, because the next line follows the first node and an empty result has none.
    ASSERT_EQ(xResults.GetCount(), 1u);
    EXPECT_EQ(xResults.GetFirst()->GetObject(), pxKept);
}

TEST_F(KeltoPhysicsBroadphase, ProxyQueryTakesStaticsAlwaysAndOnlyTheChosenDynamicKinds)
{
    // All bodies share these bounds, so kind and flags alone decide what is listed.
    const Kelto_Bounding_Box xHere = Box(0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f);
    Kelto_Physics_RigidBodyInstance* pxStatic = Body(xHere, &Kelto_Physics_RigidBodyInstance::CreateStatic);
    Kelto_Physics_RigidBodyInstance* pxExternal = Body(xHere, &Kelto_Physics_RigidBodyInstance::CreateExternallyControlled);
    Kelto_Physics_RigidBodyInstance* pxActor = Body(xHere);
    pxActor->SetFlag(KELTO_RB_ACTOR, true);
    Kelto_Physics_RigidBodyInstance* pxFlagged = Body(xHere);
    pxFlagged->SetFlag(KELTO_RB_ACTOR_MOVE_OBSTACLE, true);
    Kelto_Physics_RigidBodyInstance* pxHidden = Body(xHere);
    // Carries the obstacle flag and the exclusion flag together. It appears in no expected set, so
    // exclusion must win over the obstacle choice.
    pxHidden->SetFlag(KELTO_RB_ACTOR_MOVE_OBSTACLE | KELTO_RB_EXCLUDED_FROM_BROADPHASE_C, true);
    Kelto_Physics_RigidBodyInstance* pxPlain = Body(xHere);
    (void)pxPlain;
    s_xExternalSpatialHash.Clear();
    // The external body is entered by hand, while the dynamic ones go into no hash here: the query
    // has to find them without one.
    s_xExternalSpatialHash.AddRigidBody(pxExternal, xHere, false, true);
    Kelto_Physics_System::SetStaticBodiesChanged();

    typedef std::set<Kelto_Physics_RigidBodyInstance*> Set;
    struct Case
    {
        bool bExternal, bType1, bFlagged;
        Set xExpected;
    };
    // Statics come back even with all choices off. The plain dynamic body is in no set, as none of
    // the three choices stands for it.
    const Case axCases[] = {
        {false, false, false, {pxStatic}},
        {true, false, false, {pxStatic, pxExternal}},
        {false, true, false, {pxStatic, pxActor}},
        {false, false, true, {pxStatic, pxFlagged}},
        {true, true, true, {pxStatic, pxExternal, pxActor, pxFlagged}},
    };
    for (const Case& c : axCases)
    {
        Kelto_Physics_BroadphaseResults xResults;
        xResults.QueryForProxy(xHere, c.bExternal, c.bType1, c.bFlagged);
        Set xGot;
        for (Kelto_Physics_BroadphaseResultNode* n = xResults.GetFirst(); n; n = n->GetNext())
            xGot.insert(n->GetObject());
        EXPECT_EQ(xGot, c.xExpected) << c.bExternal << c.bType1 << c.bFlagged;
    }
}
