#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <memory>
#include <optional>
#include <vector>

#include "core_assertwatch.h"
#include "kelto/independent/core/kelto_hashedlist.h"

namespace
{
struct HObj
{
    explicit HObj(u32 uGuid) : m_uGuid(uGuid) {}
    u32 GetGuid() const { return m_uGuid; }
    bool IsMarkedForDestruction() const { return m_bDying; }
    u32 m_uGuid;
    bool m_bDying = false;
};

typedef Kelto_HashedList<HObj> HList;
typedef Kelto_HashedList_It<HObj> HIt;

std::vector<u32> WalkHashedlist(HList& xList, bool bSkip = true)
{
    std::vector<u32> xGuids;
    for (HIt xIt(&xList, bSkip); !xIt.IsFinished(); xIt.Next())
        xGuids.push_back(xIt.GetCurrent()->GetGuid());
    return xGuids;
}

void Empty(HList& xList)
{
    for (Kelto_HashedList_RemovingIt<HObj> xIt(&xList); !xIt.IsFinished();)
        xIt.RemoveCurrent();
}
} // namespace

TEST(HashedList, NewListIsEmptyAndWalksInBinOrderNewestFirst)
{
    HList xList(2);
    EXPECT_EQ(xList.GetNumEntries(), 0u);
    EXPECT_TRUE(WalkHashedlist(xList).empty());
    EXPECT_EQ(xList.FindEntity(0), nullptr);
    EXPECT_EQ(xList.FindEntity(5), nullptr);

    // 4 bins: 1 and 5 and 9 share bin 1, newest first; 2 is in bin 2.
    HObj a(1), b(5), c(2), d(9);
    for (HObj* p : {&a, &b, &c, &d})
        ASSERT_TRUE(xList.AddToList(p, true));
    EXPECT_EQ(WalkHashedlist(xList), (std::vector<u32>{9, 5, 1, 2}));
    EXPECT_EQ(xList.FindEntity(5), &b);
    EXPECT_EQ(xList.GetBin(9), 1u);
    EXPECT_TRUE(xList.RemoveFromList(&b));
    EXPECT_EQ(xList.FindEntity(5), nullptr);
    EXPECT_EQ(xList.FindEntity(1), &a);
    EXPECT_EQ(xList.FindEntity(9), &d);
    EXPECT_EQ(xList.GetNumEntries(), 3u);
    Empty(xList);
}

TEST(HashedList, UnregisteredGuidFoundOnlyWithAllowFlag)
{
    struct Case
    {
        bool bAllow;
        bool bFound;
    } axCases[] = {{false, false}, {true, true}};
    for (const Case& xCase : axCases)
    {
        HList xList(3, xCase.bAllow);
        HObj x(999);
        xList.AddToList(&x, false);
        EXPECT_EQ(xList.FindEntity(999) != nullptr, xCase.bFound);
        Empty(xList);
    }
}

TEST(HashedList, DuplicateCheck)
{
    HList xList(2);
    HObj a(7), b(7);
    ASSERT_TRUE(xList.AddToList(&a, true));
    {
        Core_AssertWatch xWatch;
        EXPECT_FALSE(xList.AddToList(&b, true));
        EXPECT_TRUE(xWatch.Saw("Object (GUID 7) already exists in hashed list"));
    }
    EXPECT_EQ(xList.GetNumEntries(), 1u);

    // A dying object does not count as a duplicate; the newer one is found first.
    a.m_bDying = true;
    ASSERT_TRUE(xList.AddToList(&b, true));
    EXPECT_EQ(xList.FindEntity(7, true), &b);
    EXPECT_EQ(xList.FindEntity(7, false), &b);
    xList.RemoveFromList(&b);
    EXPECT_EQ(xList.FindEntity(7, true), nullptr);
    EXPECT_EQ(xList.FindEntity(7, false), &a);
    EXPECT_EQ(WalkHashedlist(xList, true), std::vector<u32>{});
    EXPECT_EQ(WalkHashedlist(xList, false), std::vector<u32>{7});

    // Without the check the same object goes in twice.
    ASSERT_TRUE(xList.AddToList(&a, false));
    EXPECT_EQ(xList.GetNumEntries(), 2u);
    EXPECT_EQ(WalkHashedlist(xList, false), (std::vector<u32>{7, 7}));
    Empty(xList);
    EXPECT_EQ(xList.GetNumEntries(), 0u);
}

// The entity update loop pattern: objects die (removed and deleted at once)
// while the list is walked - the current, an earlier and a later member.
TEST(HashedList, RemovalDuringWalkIsDeferredAndSafe)
{
    struct Case
    {
        const char* szName;
        u32 uCurrent;             // GUID on which the removal happens
        std::vector<u32> xRemove; // GUIDs removed and deleted there
        std::vector<u32> xSeen;   // what the walk returns
    } axCases[] = {
        {"current", 2, {2}, {0, 1, 2, 3, 4, 5, 6, 7}},
        {"earlier", 4, {1}, {0, 1, 2, 3, 4, 5, 6, 7}},
        {"later", 2, {6}, {0, 1, 2, 3, 4, 5, 7}},
        {"same bin later", 1, {9}, {0, 1, 2, 3, 4, 5, 6, 7}},
        {"several", 3, {3, 0, 7, 4}, {0, 1, 2, 3, 5, 6}},
    };
    for (const Case& xCase : axCases)
    {
        SCOPED_TRACE(xCase.szName);
        HList xList(3);
        std::vector<HObj*> xObjects;
        // 9 shares bin 1 with 1 and is walked first (newest first).
        for (u32 u : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u})
            xObjects.push_back(new HObj(u));
        auto Add = [&](HObj* p) { ASSERT_TRUE(xList.AddToList(p, true)); };
        for (HObj* p : xObjects)
            Add(p);
        HObj* pxNine = nullptr;
        if (std::find(xCase.xRemove.begin(), xCase.xRemove.end(), 9u) != xCase.xRemove.end())
        {
            // Put 9 behind 1 in the walk of bin 1: add 1 again after 9.
            xList.RemoveFromList(xObjects[1]);
            pxNine = new HObj(9);
            Add(pxNine);
            Add(xObjects[1]);
        }
        const u32 uTotal = xList.GetNumEntries();

        std::vector<u32> xSeen;
        {
            HIt xIt(&xList, true);
            for (; !xIt.IsFinished(); xIt.Next())
            {
                HObj* pxCurrent = xIt.GetCurrent();
                xSeen.push_back(pxCurrent->GetGuid());
                if (pxCurrent->GetGuid() != xCase.uCurrent)
                    continue;
                for (u32 uGuid : xCase.xRemove)
                {
                    HObj* pxVictim = xList.FindEntity(uGuid);
                    ASSERT_NE(pxVictim, nullptr);
                    EXPECT_TRUE(xList.RemoveFromList(pxVictim));
                    EXPECT_EQ(xList.FindEntity(uGuid), nullptr);
                    if (pxVictim == pxCurrent)
                    {
                        EXPECT_EQ(xIt.GetCurrent(), pxCurrent); // still there until Next
                    }
                    if (pxVictim == pxNine)
                        pxNine = nullptr;
                    else
                        *std::find(xObjects.begin(), xObjects.end(), pxVictim) = nullptr;
                    delete pxVictim; // the list must never read it again
                }
                // Counted until the walk ends.
                EXPECT_EQ(xList.GetNumEntries(), uTotal);
            }
        }
        std::vector<u32> xExpect = xCase.xSeen;
        EXPECT_EQ(xSeen, xExpect);
        EXPECT_EQ(xList.GetNumEntries(), uTotal - xCase.xRemove.size());
        // Idle again: a removal unlinks at once.
        for (HObj*& p : xObjects)
        {
            if (p)
            {
                EXPECT_TRUE(xList.RemoveFromList(p));
                delete p;
            }
        }
        delete pxNine;
        EXPECT_EQ(xList.GetNumEntries(), 0u);
    }
}

TEST(HashedList, NestedWalksFlushOnlyWhenOuterEnds)
{
    HList xList(2);
    std::vector<std::unique_ptr<HObj>> xObjects;
    for (u32 u = 0; u < 6; ++u)
    {
        xObjects.emplace_back(new HObj(u));
        xList.AddToList(xObjects.back().get(), true);
    }
    std::vector<u32> xOuterSeen;
    {
        HIt xOuter(&xList, true);
        for (; !xOuter.IsFinished(); xOuter.Next())
        {
            const u32 uOuter = xOuter.GetCurrent()->GetGuid();
            xOuterSeen.push_back(uOuter);
            if (uOuter != 0)
                continue;
            {
                HIt xInner(&xList, true);
                for (; !xInner.IsFinished(); xInner.Next())
                {
                    HObj* p = xInner.GetCurrent();
                    if (p->GetGuid() == 0 || p->GetGuid() == 5 || p->GetGuid() == 2)
                        xList.RemoveFromList(p); // current of outer, later and earlier in the walk
                }
            }
            EXPECT_EQ(xList.GetNumEntries(), 6u); // inner end does not flush
            EXPECT_EQ(WalkHashedlist(xList), (std::vector<u32>{4, 1, 3}));
        }
    }
    // Bin order: 0 4 | 1 5 (5 newest) | 2 | 3. 5 and 2 come after 0 and are skipped.
    EXPECT_EQ(xOuterSeen, (std::vector<u32>{4, 0, 1, 3}));
    EXPECT_EQ(xList.GetNumEntries(), 3u);
    Empty(xList);
}

TEST(HashedList, AddDuringWalkSeenOnlyInLaterBin)
{
    HList xList(2);
    HObj a(0), b(2), late(3), early(4);
    xList.AddToList(&a, true);
    xList.AddToList(&b, true);
    std::vector<u32> xSeen;
    for (HIt xIt(&xList, true); !xIt.IsFinished(); xIt.Next())
    {
        xSeen.push_back(xIt.GetCurrent()->GetGuid());
        if (xIt.GetCurrent() == &b)
        {
            xList.AddToList(&late, true);  // bin 3: after the current bin
            xList.AddToList(&early, true); // bin 0: already passed
        }
    }
    EXPECT_EQ(xSeen, (std::vector<u32>{0, 2, 3}));
    EXPECT_EQ(xList.GetNumEntries(), 4u);
    Empty(xList);
}

TEST(HashedList, ReportsMisuseAndStaysSafe)
{
    HList xList(2);
    HObj a(1), stranger(2);
    xList.AddToList(&a, true);
    {
        Core_AssertWatch xWatch;
        EXPECT_FALSE(xList.RemoveFromList(&stranger));
        EXPECT_TRUE(xWatch.Saw("Kelto_HashedList< T >::RemoveFromList - node not found"));
    }
    {
        Core_AssertWatch xWatch;
        xList.FinishIteration();
        EXPECT_TRUE(xWatch.Saw("Kelto_HashedList< T >::FinishIteration - there's no iteration in progress?"));
    }
    // Still idle: removal is immediate.
    EXPECT_TRUE(xList.RemoveFromList(&a));
    EXPECT_EQ(xList.GetNumEntries(), 0u);
    {
        Core_AssertWatch xWatch;
        HIt xIt(nullptr, true);
        EXPECT_TRUE(xIt.IsFinished());
        EXPECT_EQ(xIt.GetCurrent(), nullptr);
        xIt.Next();
        Kelto_HashedList_RemovingIt<HObj> xRem(&xList);
        EXPECT_TRUE(xRem.IsFinished());
        EXPECT_FALSE(xRem.RemoveCurrent());
        EXPECT_FALSE(xWatch.Quiet());
    }
    {
        Core_AssertWatch xWatch;
        HList xBig(16);
        EXPECT_EQ(xBig.GetNumBins(), 1u << 16);
        EXPECT_TRUE(xWatch.Saw("Unexpected hash size (actual size == 1<<hashSize)"));
    }
    {
        Core_AssertWatch xWatch;
        {
            HList xLeft(2);
            HObj b(3);
            xLeft.AddToList(&b, true);
        }
        EXPECT_TRUE(xWatch.Saw("Destroying hashed list with items still in it"));
    }
}

TEST(HashedList, RemovingItEmptiesListAndIsDeferredUnderAWalk)
{
    HList xList(3);
    std::vector<HObj*> xObjects;
    for (u32 u = 0; u < 20; ++u)
    {
        xObjects.push_back(new HObj(u * 3));
        xList.AddToList(xObjects.back(), true);
    }
    {
        // Under a live walk removals are only marked; a marked node whose
        // object is already deleted can still be passed and removed again.
        HIt xWalk(&xList, true);
        xList.RemoveFromList(xObjects[4]);
        delete xObjects[4];
        u32 uVisited = 0;
        for (Kelto_HashedList_RemovingIt<HObj> xRem(&xList); !xRem.IsFinished(); ++uVisited)
            EXPECT_TRUE(xRem.RemoveCurrent());
        EXPECT_EQ(uVisited, 20u);
        EXPECT_EQ(xList.GetNumEntries(), 20u);
        EXPECT_EQ(xList.FindEntity(3), nullptr);
        // The walk stood on its first object before the removals; it moves
        // past every removed one.
        xWalk.Next();
        EXPECT_TRUE(xWalk.IsFinished());
    }
    EXPECT_EQ(xList.GetNumEntries(), 0u);
    for (u32 u = 0; u < 20; ++u)
        if (u != 4)
            delete xObjects[u];

    // Idle: each removal is immediate.
    HObj a(1), b(9), c(4);
    for (HObj* p : {&a, &b, &c})
        xList.AddToList(p, true);
    Empty(xList);
    EXPECT_EQ(xList.GetNumEntries(), 0u);
    EXPECT_TRUE(WalkHashedlist(xList, false).empty());
}

// Records deleting themselves from the list being walked (the entity
// system's GUID records): each destructor removes its own entry.
TEST(HashedList, SelfRemovingObjectsDeletedInAWalk)
{
    struct Record
    {
        Record(HList* pxList, u32 uGuid) : m_pxList(pxList), m_xObj(uGuid) { pxList->AddToList(&m_xObj, true); }
        ~Record() { m_pxList->RemoveFromList(&m_xObj); }
        HList* m_pxList;
        HObj m_xObj;
    };
    HList xList(5);
    std::vector<Record*> xRecords;
    for (u32 u = 0; u < 100; ++u)
        xRecords.push_back(new Record(&xList, u * 7));
    u32 uDeleted = 0;
    for (HIt xIt(&xList, true); !xIt.IsFinished(); xIt.Next())
    {
        HObj* p = xIt.GetCurrent();
        for (Record*& r : xRecords)
            if (r && &r->m_xObj == p)
            {
                delete r;
                r = nullptr;
                ++uDeleted;
            }
    }
    EXPECT_EQ(uDeleted, 100u);
    EXPECT_EQ(xList.GetNumEntries(), 0u);
}

TEST(HashedList, ClearDuringWalkWaitsForTheWalk)
{
    HList xList(1);
    HObj a(0), b(1), c(2);
    for (HObj* p : {&a, &b, &c})
        xList.AddToList(p, true);
    {
        HIt xIt(&xList, true);
        Core_AssertWatch xWatch;
        xList.Clear();
        EXPECT_TRUE(xWatch.Saw("Trying to clear the list while iterations are still in progress!"));
        EXPECT_EQ(xList.FindEntity(1), nullptr);
        xIt.Next();
        EXPECT_TRUE(xIt.IsFinished());
    }
    EXPECT_EQ(xList.GetNumEntries(), 0u);
    xList.AddToList(&a, true);
    xList.Clear();
    EXPECT_EQ(xList.GetNumEntries(), 0u);
}

// Random frames: while the list is walked, members kill random others
// (earlier, later or themselves; removed and deleted at once), new ones are
// added, and nested walks kill more. A walk never returns a dead member or
// one twice, and returns every member that lived through it.
TEST(HashedList, RandomUpdateLoopsKeepTheContract)
{
    std::mt19937 xRandom(77);
    HList xList(4);
    std::map<u32, HObj*> xAlive;
    u32 uNextGuid = 1;
    auto Spawn = [&]() {
        HObj* p = new HObj(uNextGuid++);
        xList.AddToList(p, true);
        xAlive[p->GetGuid()] = p;
    };
    auto Kill = [&](u32 uGuid) {
        HObj* p = xAlive[uGuid];
        xAlive.erase(uGuid);
        EXPECT_TRUE(xList.RemoveFromList(p));
        delete p;
    };
    for (int i = 0; i < 50; ++i)
        Spawn();
    for (int iFrame = 0; iFrame < 200; ++iFrame)
    {
        std::set<u32> xAtStart, xKilled, xVisited;
        for (auto& x : xAlive)
            xAtStart.insert(x.first);
        {
            HIt xIt(&xList, true);
            for (; !xIt.IsFinished(); xIt.Next())
            {
                const u32 uGuid = xIt.GetCurrent()->GetGuid();
                ASSERT_EQ(xKilled.count(uGuid), 0u) << "returned a dead member";
                ASSERT_TRUE(xVisited.insert(uGuid).second) << "returned twice";
                const u32 uRoll = xRandom() % 100;
                if (uRoll < 8 && !xAlive.empty())
                {
                    auto xVictim = xAlive.begin();
                    std::advance(xVictim, xRandom() % xAlive.size());
                    xKilled.insert(xVictim->first);
                    Kill(xVictim->first);
                }
                else if (uRoll < 12)
                {
                    xKilled.insert(uGuid);
                    Kill(uGuid);
                }
                else if (uRoll < 16)
                    Spawn();
                else if (uRoll < 18)
                {
                    for (HIt xInner(&xList, true); !xInner.IsFinished(); xInner.Next())
                    {
                        if (xRandom() % 40 == 0)
                        {
                            xKilled.insert(xInner.GetCurrent()->GetGuid());
                            Kill(xInner.GetCurrent()->GetGuid());
                        }
                    }
                }
            }
        }
        for (u32 uGuid : xAtStart)
        {
            if (!xKilled.count(uGuid) && !xVisited.count(uGuid))
                FAIL() << "missed a live member";
        }
        ASSERT_EQ(xList.GetNumEntries(), xAlive.size());
        for (auto& x : xAlive)
            ASSERT_EQ(xList.FindEntity(x.first), x.second);
        while (xAlive.size() < 30)
            Spawn();
    }
    while (!xAlive.empty())
        Kill(xAlive.begin()->first);
    EXPECT_EQ(xList.GetNumEntries(), 0u);
}

// A walk over an unchanged list of some size reads the order an earlier walk
// recorded; a walk that finds no recorded order records one, and a walk nested
// in a recording one follows the links. All three must visit the same objects
// in the same order, also when objects are added (in earlier, the same and
// later bins), removed (by object and by a removing walker) and marked during
// the walk.
TEST(HashedList, RecordedRecordingAndLinkedWalksVisitTheSame)
{
    HList axLists[3] = {HList(4), HList(4), HList(4)};
    std::map<u32, std::unique_ptr<HObj>> axObjects[3];
    // Removed objects live until the round ends, so that no new object takes
    // the address of one whose marked node is still in a chain.
    std::vector<std::unique_ptr<HObj>> axRemoved;
    auto Add = [&](int i, u32 uGuid) {
        axObjects[i][uGuid] = std::make_unique<HObj>(uGuid);
        return axLists[i].AddToList(axObjects[i][uGuid].get(), true);
    };
    u32 uNextGuid = 1;
    for (; uNextGuid <= 100; ++uNextGuid)
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(Add(i, uNextGuid));
    for (int iRound = 0; iRound < 40; ++iRound)
    {
        SCOPED_TRACE(iRound);
        WalkHashedlist(axLists[0]); // records list 0's order
        std::vector<u32> axVisited[3];
        const u32 uFirstNewGuid = uNextGuid;
        for (int i = 0; i < 3; ++i)
        {
            std::unique_ptr<HIt> pxOuter(i == 2 ? new HIt(&axLists[2], false) : nullptr);
            std::mt19937 xRandom(500 + iRound); // the same changes in every list
            u32 uGuid = uFirstNewGuid;
            for (HIt xIt(&axLists[i], true); !xIt.IsFinished(); xIt.Next())
            {
                axVisited[i].push_back(xIt.GetCurrent()->GetGuid());
                const u32 uRoll = xRandom() % 100;
                std::vector<HObj*> apListed;
                for (auto& x : axObjects[i])
                    apListed.push_back(x.second.get());
                HObj* pxPick = apListed[xRandom() % apListed.size()];
                if (uRoll < 6)
                    ASSERT_TRUE(Add(i, uGuid++));
                else if (uRoll < 12 && apListed.size() > 40)
                {
                    ASSERT_TRUE(axLists[i].RemoveFromList(pxPick));
                    axRemoved.push_back(std::move(axObjects[i][pxPick->GetGuid()]));
                    axObjects[i].erase(pxPick->GetGuid());
                }
                else if (uRoll < 14 && apListed.size() > 40)
                {
                    // A removing walker takes out the first listed object of
                    // bin 3 (it also passes marked nodes, whose objects it
                    // must not read).
                    const std::set<HObj*> xListed(apListed.begin(), apListed.end());
                    for (Kelto_HashedList_RemovingIt<HObj> xRemover(&axLists[i]); !xRemover.IsFinished();
                         xRemover.Next())
                    {
                        HObj* pxObject = xRemover.GetCurrent();
                        if (xListed.count(pxObject) && axLists[i].GetBin(pxObject->GetGuid()) == 3)
                        {
                            ASSERT_TRUE(xRemover.RemoveCurrent());
                            axRemoved.push_back(std::move(axObjects[i][pxObject->GetGuid()]));
                            axObjects[i].erase(pxObject->GetGuid());
                            break;
                        }
                    }
                }
                else if (uRoll < 17)
                    pxPick->m_bDying = !pxPick->m_bDying;
            }
            if (i == 2)
                uNextGuid = uGuid;
        }
        EXPECT_EQ(axVisited[0], axVisited[2]);
        EXPECT_EQ(axVisited[1], axVisited[2]);
        ASSERT_GT(axVisited[2].size(), 30u);
        EXPECT_EQ(WalkHashedlist(axLists[0], false), WalkHashedlist(axLists[2], false));
        axRemoved.clear();
    }
    for (HList& xList : axLists)
        Empty(xList);
}

// Members that come and go reuse the nodes of removed ones: once the list has
// held its peak, churn makes no tracked allocation. Whichever way a list is
// emptied (by object, by a removing walker, by removals deferred under a walk,
// by Clear), it gives every node back, so an empty list holds what a new one
// does.
TEST(HashedList, ChurnReusesNodesAndAnEmptiedListHoldsNoNodes)
{
    enum EmptyBy
    {
        BY_OBJECT,
        BY_REMOVING_WALKER,
        BY_DEFERRED_REMOVAL,
        BY_CLEAR
    };
    for (EmptyBy eEmptyBy : {BY_OBJECT, BY_REMOVING_WALKER, BY_DEFERRED_REMOVAL, BY_CLEAR})
    {
        SCOPED_TRACE(static_cast<int>(eEmptyBy));
        std::vector<HObj> axObjects;
        axObjects.reserve(60);
        for (u32 u = 0; u < 60; ++u)
            axObjects.emplace_back(100 + u);
        const std::size_t uBytesBefore = Kelto_MemoryManagement_GetCurrentBytes();
        auto pxList = std::make_unique<HList>(3);
        const std::size_t uBytesOfEmptyList = Kelto_MemoryManagement_GetCurrentBytes();
        // Members 0-39 listed; 40-59 wait outside.
        for (u32 u = 0; u < 40; ++u)
            ASSERT_TRUE(pxList->AddToList(&axObjects[u], true));
        const std::size_t uBytesFilled = Kelto_MemoryManagement_GetCurrentBytes();
        ASSERT_GT(uBytesFilled, uBytesOfEmptyList) << "allocations are not tracked here";
        u32 uWalked = 0;
        for (HIt xIt(pxList.get(), true); !xIt.IsFinished(); xIt.Next())
            ++uWalked;
        ASSERT_EQ(uWalked, 40u);
        // A walk of this size records the walk order, which the list keeps.
        const std::size_t uWalkOrderBytes = Kelto_MemoryManagement_GetCurrentBytes() - uBytesFilled;

        const u64 uAllocationsAtPeak = Kelto_MemoryManagement_GetNumAllocations();
        bool abListed[60] = {};
        for (u32 u = 0; u < 40; ++u)
            abListed[u] = true;
        u32 uFirstOut = 40;
        bool bFindsRight = true;
        for (u32 uRound = 0; uRound < 30; ++uRound)
        {
            // Ten members leave (under a walk every other round) and ten
            // others take their places.
            u32 auLeaving[10];
            u32 uCount = 0;
            for (u32 u = 0; u < 60 && uCount < 10; ++u)
                if (abListed[(u + uRound * 7) % 60])
                    auLeaving[uCount++] = (u + uRound * 7) % 60;
            {
                std::optional<HIt> xWalk;
                if (uRound % 2)
                    xWalk.emplace(pxList.get(), true);
                for (u32 u : auLeaving)
                {
                    bFindsRight = pxList->RemoveFromList(&axObjects[u]) && bFindsRight;
                    abListed[u] = false;
                }
            }
            for (u32 uAdded = 0; uAdded < 10; uFirstOut = (uFirstOut + 1) % 60)
                if (!abListed[uFirstOut])
                {
                    bool bWasLeaving = false;
                    for (u32 u : auLeaving)
                        bWasLeaving = bWasLeaving || u == uFirstOut;
                    if (bWasLeaving && uRound % 3 == 0)
                        continue;
                    bFindsRight = pxList->AddToList(&axObjects[uFirstOut], true) && bFindsRight;
                    abListed[uFirstOut] = true;
                    ++uAdded;
                }
            for (u32 u = 0; u < 60; ++u)
                bFindsRight = bFindsRight && (pxList->FindEntity(axObjects[u].GetGuid()) == (abListed[u] ? &axObjects[u] : nullptr));
            u32 uSeen = 0;
            for (HIt xIt(pxList.get(), true); !xIt.IsFinished(); xIt.Next())
                uSeen += abListed[xIt.GetCurrent()->GetGuid() - 100] ? 1 : 1000;
            bFindsRight = bFindsRight && uSeen == 40 && pxList->GetNumEntries() == 40;
        }
        const u64 uChurnAllocations = Kelto_MemoryManagement_GetNumAllocations() - uAllocationsAtPeak;
        EXPECT_TRUE(bFindsRight);
        EXPECT_EQ(uChurnAllocations, 0u);

        switch (eEmptyBy)
        {
        case BY_OBJECT:
            for (u32 u = 0; u < 60; ++u)
                if (abListed[u])
                {
                    EXPECT_TRUE(pxList->RemoveFromList(&axObjects[u]));
                }
            break;
        case BY_REMOVING_WALKER:
            Empty(*pxList);
            break;
        case BY_DEFERRED_REMOVAL:
        {
            HIt xWalk(pxList.get(), true);
            for (u32 u = 0; u < 60; ++u)
                if (abListed[u])
                {
                    EXPECT_TRUE(pxList->RemoveFromList(&axObjects[u]));
                }
            EXPECT_EQ(pxList->FindEntity(axObjects[0].GetGuid()), nullptr);
            break;
        }
        case BY_CLEAR:
            pxList->Clear();
            break;
        }
        EXPECT_EQ(pxList->GetNumEntries(), 0u);
        EXPECT_EQ(Kelto_MemoryManagement_GetCurrentBytes(), uBytesOfEmptyList + uWalkOrderBytes);
        // Refilled after emptying, it finds and walks its members afresh.
        ASSERT_TRUE(pxList->AddToList(&axObjects[5], true));
        EXPECT_EQ(pxList->FindEntity(axObjects[5].GetGuid()), &axObjects[5]);
        EXPECT_EQ(WalkHashedlist(*pxList), (std::vector<u32>{105}));
        Empty(*pxList);
        pxList.reset();
        EXPECT_EQ(Kelto_MemoryManagement_GetCurrentBytes(), uBytesBefore);
    }
}

// The side-by-side look-up must answer every GUID as the single one does: chains of
// several entries, GUIDs asked twice, missing ones, 999, entries marked for destruction
// and entries removed under a walk.
TEST(HashedList, FindEntitiesAnswersAsFindEntity)
{
    for (bool bAllow999 : {false, true})
    {
        SCOPED_TRACE(bAllow999 ? "999 allowed" : "999 refused");
        HList xList(2, bAllow999);
        std::vector<std::unique_ptr<HObj>> xObjects;
        for (u32 u = 0; u < 40; ++u)
            xObjects.emplace_back(new HObj(u * 3));
        xObjects.emplace_back(new HObj(999));
        for (auto& p : xObjects)
            ASSERT_TRUE(xList.AddToList(p.get(), true));
        xObjects[5]->m_bDying = true;
        xObjects[17]->m_bDying = true;
        std::mt19937 xRandom(188);
        for (u32 uRound = 0; uRound < 200; ++uRound)
        {
            // Remove one entry under a walk in some rounds: its node stays, marked removed.
            std::optional<HIt> xWalk;
            if (uRound % 4 == 3)
            {
                xWalk.emplace(&xList, true);
                xList.RemoveFromList(xObjects[xRandom() % 40].get());
            }
            const u32 uCount = xRandom() % (HList::FIND_MANY_MAX + 1);
            std::vector<u32> auGuids;
            for (u32 u = 0; u < uCount; ++u)
                auGuids.push_back(xRandom() % 8 == 0 ? 999u : xRandom() % 130);
            for (bool bSkip : {false, true})
            {
                std::vector<HObj*> apxFound(HList::FIND_MANY_MAX, reinterpret_cast<HObj*>(&xRandom));
                xList.FindEntities(auGuids.data(), uCount, apxFound.data(), bSkip);
                for (u32 u = 0; u < uCount; ++u)
                    ASSERT_EQ(apxFound[u], xList.FindEntity(auGuids[u], bSkip)) << auGuids[u] << " skip " << bSkip;
            }
            if (xWalk)
            {
                xWalk.reset();
                for (auto& p : xObjects)
                {
                    if (!xList.FindEntity(p->GetGuid(), false))
                    {
                        ASSERT_TRUE(xList.AddToList(p.get(), true));
                    }
                }
            }
        }
        Empty(xList);
    }
}

// A caller keeping an object it found trusts it while the membership version stands still: every
// way an object joins or leaves the list moves it at once (under a walk too, where the object may
// be deleted before the walk ends), and nothing that leaves the members as they were moves it.
TEST(HashedList, MembershipVersionMovesWithEveryJoinAndLeave)
{
    // Each returns the version read right after its change.
    struct Case
    {
        const char* szName;
        bool bMoves;
        u32 (*pfnDo)(HList& xList, HObj* pxListed, HObj* pxOutside);
    } axCases[] = {
        {"add", true,
         [](HList& x, HObj*, HObj* pxOut) {
             x.AddToList(pxOut, true);
             return x.GetMembershipVersion();
         }},
        {"remove", true,
         [](HList& x, HObj* pxIn, HObj*) {
             x.RemoveFromList(pxIn);
             return x.GetMembershipVersion();
         }},
        {"remove under a walk", true,
         [](HList& x, HObj* pxIn, HObj*) {
             HIt xWalk(&x, true);
             x.RemoveFromList(pxIn);
             return x.GetMembershipVersion();
         }},
        {"removing walk under a walk", true,
         [](HList& x, HObj*, HObj*) {
             HIt xWalk(&x, true);
             Empty(x);
             return x.GetMembershipVersion();
         }},
        {"clear", true,
         [](HList& x, HObj*, HObj*) {
             x.Clear();
             return x.GetMembershipVersion();
         }},
        {"clear under a walk", true,
         [](HList& x, HObj*, HObj*) {
             HIt xWalk(&x, true);
             Core_AssertWatch xWatch;
             x.Clear();
             return x.GetMembershipVersion();
         }},
        {"duplicate refused", false,
         [](HList& x, HObj* pxIn, HObj*) {
             Core_AssertWatch xWatch;
             x.AddToList(pxIn, true);
             return x.GetMembershipVersion();
         }},
        {"remove of an unlisted object", false,
         [](HList& x, HObj*, HObj* pxOut) {
             Core_AssertWatch xWatch;
             x.RemoveFromList(pxOut);
             return x.GetMembershipVersion();
         }},
        {"lookups and walks", false,
         [](HList& x, HObj* pxIn, HObj*) {
             x.FindEntity(pxIn->GetGuid());
             WalkHashedlist(x);
             WalkHashedlist(x);
             return x.GetMembershipVersion();
         }},
        {"marked for destruction", false,
         [](HList& x, HObj* pxIn, HObj*) {
             pxIn->m_bDying = true;
             return x.GetMembershipVersion();
         }},
    };
    for (const Case& xCase : axCases)
    {
        SCOPED_TRACE(xCase.szName);
        HList xList(2);
        HObj a(1), b(2), c(5), xOutside(9);
        for (HObj* p : {&a, &b, &c})
            xList.AddToList(p, true);
        const u32 uBefore = xList.GetMembershipVersion();
        EXPECT_EQ(xCase.pfnDo(xList, &b, &xOutside) != uBefore, xCase.bMoves);
    }
}
