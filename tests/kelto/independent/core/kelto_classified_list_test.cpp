#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "core_assertwatch.h"
#include "kelto/independent/core/kelto_classified_list.h"

namespace
{
struct Ent;
typedef Kelto_Classified_List<Ent> EntList;
typedef Kelto_Classified_List_It<Ent> EntIt;

// An entity-like element: its destructor leaves the list (unless told not to).
struct Ent
{
    Ent(u32 uGuid, u16 uClass, EntList* pxOwner = nullptr) : m_uGuid(uGuid), m_uClass(uClass), m_pxOwner(pxOwner)
    {
        ++s_iAlive;
    }
    virtual ~Ent()
    {
        --s_iAlive;
        if (m_pxVictim)
            delete m_pxVictim;
        if (m_pxOwner)
            m_pxOwner->RemoveFromList(this);
    }
    virtual void PreDestructionShutdown() { m_bShutDown = true; }
    u32 GetGuid() const { return m_uGuid; }
    u16 GetClassification() const { return m_uClass; }
    bool IsMarkedForDestruction() const { return m_bDying; }

    u32 m_uGuid;
    u16 m_uClass;
    EntList* m_pxOwner;
    Ent* m_pxVictim = nullptr; // deleted by this one's destructor
    bool m_bDying = false;
    bool m_bShutDown = false;
    static int s_iAlive;
};
int Ent::s_iAlive = 0;

std::vector<u32> Walk(EntList& xList, bool bSkip = true)
{
    std::vector<u32> x;
    for (EntIt xIt(&xList, bSkip); !xIt.Done(); xIt.Next())
        x.push_back(xIt.GetCurrent()->GetGuid());
    return x;
}

class ClassifiedList : public testing::Test
{
protected:
    void SetUp() override
    {
        Kelto_ClassifiedList_System::Initialise();
        Ent::s_iAlive = 0;
    }
    void TearDown() override
    {
        m_xList.Clear();
        Kelto_ClassifiedList_System::Shutdown();
    }
    // Guid = 10 * index + class, so the walk order is easy to read.
    Ent* Make(u32 uGuid, u16 uClass)
    {
        Ent* p = new Ent(uGuid, uClass, &m_xList);
        EXPECT_TRUE(m_xList.AddToList(p, true));
        return p;
    }
    EntList m_xList{4};
};
} // namespace

TEST_F(ClassifiedList, RunsNewestClassificationFirstInAddOrder)
{
    Ent a1(1, 1), b1(2, 2), a2(3, 1), c1(4, 3), b2(5, 2);
    for (Ent* p : {&a1, &b1, &a2, &c1, &b2})
        ASSERT_TRUE(m_xList.AddToList(p, true));
    EXPECT_EQ(Walk(m_xList), (std::vector<u32>{4, 2, 5, 1, 3}));
    EXPECT_EQ(m_xList.GetNumClassifications(), 3u);
    EXPECT_EQ(m_xList.FindEntity(5), &b2);

    // The last of a run leaves outside a walk: its marker goes, and the
    // classification starts again at the front.
    ASSERT_TRUE(m_xList.RemoveFromList(&c1));
    EXPECT_EQ(m_xList.GetNumClassifications(), 2u);
    Ent c2(6, 3);
    m_xList.AddToList(&c2, true);
    ASSERT_TRUE(m_xList.RemoveFromList(&b1));
    ASSERT_TRUE(m_xList.RemoveFromList(&a2));
    EXPECT_EQ(Walk(m_xList), (std::vector<u32>{6, 5, 1}));

    Ent xSameGuid(5, 7);
    {
        Core_AssertWatch xWatch;
        EXPECT_FALSE(m_xList.AddToList(&xSameGuid, true));
        EXPECT_TRUE(xWatch.Saw("Object (GUID 5) already exists in hashed list"));
    }
    EXPECT_EQ(m_xList.GetNumEntries(), 3u);
    m_xList.Clear();
    EXPECT_EQ(m_xList.GetNumEntries(), 0u);
    EXPECT_TRUE(Walk(m_xList).empty());
}

// Objects die (removed and deleted at once) while the list is walked.
TEST_F(ClassifiedList, RemovalDuringWalkIsDeferredAndSafe)
{
    struct Case
    {
        const char* szName;
        u32 uAt;
        std::vector<u32> xKill;
        std::vector<u32> xSeen;
    } axCases[] = {
        // Walk order: class 3 {31,32}, class 2 {21,22,23}, class 1 {11,12}.
        {"current", 22, {22}, {31, 32, 21, 22, 23, 11, 12}},
        {"earlier", 23, {31, 21}, {31, 32, 21, 22, 23, 11, 12}},
        {"later in run", 21, {23}, {31, 32, 21, 22, 11, 12}},
        {"later run", 32, {11, 12}, {31, 32, 21, 22, 23}},
        {"whole run and current", 22, {21, 22, 23}, {31, 32, 21, 22, 11, 12}},
        {"everything", 31, {31, 32, 21, 22, 23, 11, 12}, {31}},
    };
    for (const Case& xCase : axCases)
    {
        SCOPED_TRACE(xCase.szName);
        std::map<u32, Ent*> xAlive;
        for (u32 uGuid : {11u, 12u, 21u, 22u, 23u, 31u, 32u})
            xAlive[uGuid] = Make(uGuid, static_cast<u16>(uGuid / 10));
        std::vector<u32> xSeen;
        {
            EntIt xIt(&m_xList, true);
            for (; !xIt.Done(); xIt.Next())
            {
                Ent* pxCurrent = xIt.GetCurrent();
                xSeen.push_back(pxCurrent->GetGuid());
                if (pxCurrent->GetGuid() != xCase.uAt)
                    continue;
                for (u32 uGuid : xCase.xKill)
                {
                    delete xAlive[uGuid]; // the destructor removes it
                    xAlive.erase(uGuid);
                    EXPECT_EQ(m_xList.FindEntity(uGuid), nullptr);
                    EXPECT_EQ(m_xList.GetGuidTable().FindEntity(uGuid, false), nullptr);
                }
                EXPECT_EQ(m_xList.GetNumEntries(), 7u - xCase.xKill.size());
            }
        }
        EXPECT_EQ(xSeen, xCase.xSeen);
        // After the flush the chain holds exactly the survivors.
        std::vector<u32> xLeft = Walk(m_xList, false);
        EXPECT_EQ(xLeft.size(), xAlive.size());
        for (auto& xEntry : xAlive)
            EXPECT_NE(std::find(xLeft.begin(), xLeft.end(), xEntry.first), xLeft.end());
        for (auto& xEntry : xAlive)
            delete xEntry.second;
        EXPECT_EQ(m_xList.GetNumEntries(), 0u);
        EXPECT_EQ(m_xList.GetNumClassifications(), 0u);
        EXPECT_EQ(Ent::s_iAlive, 0);
    }
}

TEST_F(ClassifiedList, NestedWalksFlushWhenTheOuterEnds)
{
    Ent* a = Make(11, 1);
    Ent* b = Make(12, 1);
    Ent* c = Make(21, 2);
    std::vector<u32> xOuter;
    {
        EntIt xIt(&m_xList, true);
        for (; !xIt.Done(); xIt.Next())
        {
            xOuter.push_back(xIt.GetCurrent()->GetGuid());
            if (xIt.GetCurrent() != c)
                continue;
            {
                EntIt xInner(&m_xList, true);
                for (; !xInner.Done(); xInner.Next())
                    if (xInner.GetCurrent() == a)
                    {
                        delete a;
                        a = nullptr;
                    }
            }
            EXPECT_EQ(Walk(m_xList), (std::vector<u32>{21, 12}));
            delete c; // the outer walk's current one
            c = nullptr;
            EXPECT_EQ(Walk(m_xList), (std::vector<u32>{12}));
        }
    }
    EXPECT_EQ(xOuter, (std::vector<u32>{21, 12}));
    EXPECT_EQ(Walk(m_xList, false), (std::vector<u32>{12}));
    EXPECT_EQ(m_xList.GetNumClassifications(), 1u);
    delete b;
}

TEST_F(ClassifiedList, RemoveAndAddAgainDuringAWalk)
{
    Ent* a = Make(11, 1);
    Ent* b = Make(12, 1);
    {
        EntIt xIt(&m_xList, true);
        ASSERT_TRUE(m_xList.RemoveFromList(a));
        ASSERT_TRUE(m_xList.AddToList(a, true)); // flagged node plus a live one at the run's end
        EXPECT_EQ(Walk(m_xList), (std::vector<u32>{12, 11}));
        // Removing it again must take the live node, not the flagged one.
        ASSERT_TRUE(m_xList.RemoveFromList(a));
        EXPECT_EQ(Walk(m_xList), (std::vector<u32>{12}));
        ASSERT_TRUE(m_xList.AddToList(a, true));
        EXPECT_EQ(Walk(m_xList), (std::vector<u32>{12, 11}));
    }
    EXPECT_EQ(Walk(m_xList, false), (std::vector<u32>{12, 11}));
    EXPECT_EQ(m_xList.GetNumEntries(), 2u);
    delete a;
    delete b;
    EXPECT_EQ(m_xList.GetNumClassifications(), 0u);
}

TEST_F(ClassifiedList, AdditionsDuringAWalk)
{
    Ent* a = Make(11, 1);
    Ent* b = Make(21, 2);
    std::vector<u32> xSeen;
    Ent* pxSameClass = nullptr;
    Ent* pxNewClass = nullptr;
    for (EntIt xIt(&m_xList, true); !xIt.Done(); xIt.Next())
    {
        xSeen.push_back(xIt.GetCurrent()->GetGuid());
        if (xIt.GetCurrent() == b)
        {
            pxSameClass = Make(12, 1); // end of a run not yet passed: visited
            pxNewClass = Make(31, 3);  // a new run at the front: not visited
        }
    }
    EXPECT_EQ(xSeen, (std::vector<u32>{21, 11, 12}));
    EXPECT_EQ(Walk(m_xList), (std::vector<u32>{31, 21, 11, 12}));

    pxSameClass->m_bDying = true;
    EXPECT_EQ(Walk(m_xList, true), (std::vector<u32>{31, 21, 11}));
    EXPECT_EQ(Walk(m_xList, false), (std::vector<u32>{31, 21, 11, 12}));
    for (Ent* p : {a, b, pxSameClass, pxNewClass})
        delete p;
}

TEST_F(ClassifiedList, MisuseIsReportedAndHarmless)
{
    Ent* a = Make(11, 1);
    {
        EntIt xIt(&m_xList, true);
        xIt.Next();
        ASSERT_TRUE(xIt.Done());
        Core_AssertWatch xWatch;
        EXPECT_EQ(xIt.GetCurrent(), nullptr);
        xIt.Next();
        EXPECT_TRUE(xWatch.Saw("you must check Done() before calling this"));
    }
    {
        Core_AssertWatch xWatch;
        m_xList.FinishIteration();
        EXPECT_TRUE(xWatch.Saw("Kelto_Classified_List::FinishIteration - no iterations in progress"));
    }
    {
        Ent xStranger(99, 1);
        Core_AssertWatch xWatch;
        EXPECT_FALSE(m_xList.RemoveFromList(&xStranger));
        EXPECT_TRUE(xWatch.Saw("Kelto_Classified_List::RemoveFromList - object not in list"));
    }
    // Still idle: removal is immediate.
    delete a;
    EXPECT_EQ(m_xList.GetNumClassifications(), 0u);
}

TEST_F(ClassifiedList, DestroyAllObjects)
{
    Make(11, 1);
    Make(12, 1);
    Ent* a = Make(21, 2); // walked first: its run is the newest
    // A destructor that deletes a member not yet reached by the delete walk
    // must not cause a second delete.
    a->m_pxVictim = m_xList.FindEntity(12);
    m_xList.DestroyAllObjects();
    EXPECT_EQ(Ent::s_iAlive, 0);
    EXPECT_EQ(m_xList.GetNumEntries(), 0u);
    EXPECT_EQ(m_xList.GetNumClassifications(), 0u);
    EXPECT_TRUE(Walk(m_xList, false).empty());

    // An object whose destructor does not leave the list is reported, and
    // its GUID entry does not outlive it.
    Make(31, 3);
    Ent* pxStubborn = new Ent(32, 3);
    m_xList.AddToList(pxStubborn, true);
    {
        Core_AssertWatch xWatch;
        m_xList.DestroyAllObjects();
        EXPECT_TRUE(xWatch.Saw("Kelto_Classified_List::DestroyAllObjects - not all entries have been removed during destruction."));
    }
    EXPECT_EQ(Ent::s_iAlive, 0);
    EXPECT_EQ(m_xList.FindEntity(32, false), nullptr);
    EXPECT_EQ(m_xList.GetNumEntries(), 0u);
    // The list works normally afterwards.
    Ent* b = Make(32, 3);
    EXPECT_EQ(Walk(m_xList), std::vector<u32>{32});
    delete b;
}

// Random frames: every member may kill random others (earlier, later or
// itself) and spawn new ones while the list is walked, sometimes inside a
// nested walk. A walk visits each member at most once, never one killed before
// it was reached, and every member that lived through the whole walk.
TEST_F(ClassifiedList, RandomUpdateLoopsKeepTheContract)
{
    std::mt19937 xRandom(2024);
    std::map<u32, Ent*> xAlive;
    u32 uNextGuid = 1;
    auto Spawn = [&]() {
        const u32 uGuid = uNextGuid++;
        xAlive[uGuid] = Make(uGuid, static_cast<u16>(xRandom() % 6));
    };
    auto Kill = [&](u32 uGuid) {
        delete xAlive[uGuid];
        xAlive.erase(uGuid);
    };
    for (int i = 0; i < 60; ++i)
        Spawn();
    for (int iFrame = 0; iFrame < 200; ++iFrame)
    {
        std::set<u32> xAtStart;
        for (auto& x : xAlive)
            xAtStart.insert(x.first);
        std::set<u32> xKilled, xVisited;
        {
            EntIt xIt(&m_xList, true);
            for (; !xIt.Done(); xIt.Next())
            {
                const u32 uGuid = xIt.GetCurrent()->GetGuid();
                ASSERT_EQ(xKilled.count(uGuid), 0u) << "visited a dead member";
                ASSERT_TRUE(xVisited.insert(uGuid).second) << "visited twice";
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
                    for (EntIt xInner(&m_xList, true); !xInner.Done(); xInner.Next())
                        if (xRandom() % 50 == 0)
                        {
                            xKilled.insert(xInner.GetCurrent()->GetGuid());
                            Kill(xInner.GetCurrent()->GetGuid());
                        }
                }
            }
        }
        for (u32 uGuid : xAtStart)
        {
            if (!xKilled.count(uGuid) && !xVisited.count(uGuid))
                FAIL() << "missed a live member";
        }
        ASSERT_EQ(m_xList.GetNumEntries(), xAlive.size());
        ASSERT_EQ(Walk(m_xList, false).size(), xAlive.size());
        while (xAlive.size() < 30)
            Spawn();
    }
    m_xList.DestroyAllObjects();
    EXPECT_EQ(Ent::s_iAlive, 0);
}

// A walk over an unchanged list reads the order an earlier walk recorded; a
// walk that finds no recorded order records one, and a walk nested in a
// recording one follows the links. All three must visit the same members in
// the same order, also when members are added, removed and marked during the
// walk (a changed chain is followed by its links from there on).
TEST_F(ClassifiedList, RecordedRecordingAndLinkedWalksVisitTheSame)
{
    EntList axLists[3] = {EntList(4), EntList(4), EntList(4)};
    std::map<u32, Ent*> axAlive[3];
    u32 uNextGuid = 1;
    auto Spawn = [&](u32 uGuid, u16 uClass) {
        for (int i = 0; i < 3; ++i)
        {
            axAlive[i][uGuid] = new Ent(uGuid, uClass, &axLists[i]);
            ASSERT_TRUE(axLists[i].AddToList(axAlive[i][uGuid], true));
        }
    };
    std::mt19937 xSetup(77);
    for (int i = 0; i < 80; ++i, ++uNextGuid)
        Spawn(uNextGuid, static_cast<u16>(xSetup() % 7));
    for (int iRound = 0; iRound < 40; ++iRound)
    {
        SCOPED_TRACE(iRound);
        // List 0 has its order recorded; list 2's walk runs inside a walk that
        // is still recording, so it follows the links.
        Walk(axLists[0]);
        std::vector<u32> axVisited[3];
        const u32 uFirstNewGuid = uNextGuid;
        for (int i = 0; i < 3; ++i)
        {
            EntIt* pxOuter = i == 2 ? new EntIt(&axLists[2], false) : nullptr;
            std::mt19937 xRandom(1000 + iRound); // the same changes in every list
            u32 uGuid = uFirstNewGuid;
            for (EntIt xIt(&axLists[i], true); !xIt.Done(); xIt.Next())
            {
                axVisited[i].push_back(xIt.GetCurrent()->GetGuid());
                const u32 uRoll = xRandom() % 100;
                auto xPick = axAlive[i].begin();
                std::advance(xPick, xRandom() % axAlive[i].size());
                if (uRoll < 6)
                {
                    const u16 uClass = static_cast<u16>(xRandom() % 9); // 7 and 8 are new runs
                    axAlive[i][uGuid] = new Ent(uGuid, uClass, &axLists[i]);
                    ASSERT_TRUE(axLists[i].AddToList(axAlive[i][uGuid], true));
                    ++uGuid;
                }
                else if (uRoll < 12 && axAlive[i].size() > 20)
                {
                    delete xPick->second;
                    axAlive[i].erase(xPick);
                }
                else if (uRoll < 15)
                    xPick->second->m_bDying = !xPick->second->m_bDying;
            }
            delete pxOuter;
            if (i == 2)
                uNextGuid = uGuid;
        }
        EXPECT_EQ(axVisited[0], axVisited[2]);
        EXPECT_EQ(axVisited[1], axVisited[2]);
        ASSERT_GT(axVisited[2].size(), 20u);
        EXPECT_EQ(Walk(axLists[0], false), Walk(axLists[2], false));
    }
    for (int i = 0; i < 3; ++i)
    {
        for (auto& x : axAlive[i])
            x.second->m_pxOwner = nullptr;
        for (auto& x : axAlive[i])
            delete x.second;
        axLists[i].Clear();
    }
}
