/*
 * Checks when server entities send their client updates, using an entity that logs the time of
 * each one. An entry's state is -1 when it is not in the periodic list, 0 when continuous, 1 while
 * a request is being sent and 2 while it waits for timed refreshes. Each tick moves time on and
 * then runs the client-update pass; with the send flag the pass finishes the cycle, without it
 * only the frame's budget is sent. The list is global, so the fixture resets it after each test.
 */
#include <gtest/gtest.h>

#include <vector>

#include "kelto/independent/entity/kelto_entity_periodicclientupdatelist.h"
#include "kelto/pc/core/kelto_platformmaths.h"
#include "tests/kelto/independent/network/kelto_network_test_support.h"

using namespace kelto_network_test;

namespace
{
// Counts the updates it sends, and when.
class UpdatingEntity : public TestServerEntity
{
public:
    UpdatingEntity(u32 uGuid) : TestServerEntity(KeltoEntityClass_TimeTrigger, uGuid) {}
    void SendClientUpdate() override { m_auUpdateTimes.push_back(Kelto_Timers::GetMSecsSinceStart()); }
    std::vector<u32> m_auUpdateTimes;
};

class PeriodicListTest : public NetworkFixture
{
protected:
    void TearDown() override
    {
        NetworkFixture::TearDown();
        // Entries left behind would upset later tests, such as the one that expects exactly 300.
        GetPeriodicClientUpdateList()->Reset();
    }
    Kelto_Entity_PeriodicClientUpdateList& List() { return *GetPeriodicClientUpdateList(); }
    // One 60 fps frame and its end-of-frame pass.
    void Tick(bool bSendTick)
    {
        // Time moves first, so updates logged in the pass carry the new frame's time.
        Frame(1.0 / 60.0);
        Kelto_Entity_System::UpdateClients(bSendTick);
    }
};

TEST_F(PeriodicListTest, EveryServerEntityStartsContinuous)
{
    ASSERT_TRUE(StartServer(false));
    UpdatingEntity xEntity(5000);
    EXPECT_EQ(xEntity.GetPeriodicState(), 0);
    Tick(true);
    Tick(true);
    EXPECT_EQ(xEntity.m_auUpdateTimes.size(), 2u);
    // A request changes nothing for a continuous entry.
    xEntity.RequestClientUpdate();
    EXPECT_EQ(xEntity.GetPeriodicState(), 0);
    // Constant: it leaves the periodic list and still sends every frame.
    xEntity.SetConstantClientUpdate(true);
    EXPECT_EQ(xEntity.GetPeriodicState(), -1);
    EXPECT_TRUE(xEntity.IsInClientUpdateLists());
    // The constant list is served even without the send flag, so the count goes from 2 to 3.
    Tick(false);
    EXPECT_EQ(xEntity.m_auUpdateTimes.size(), 3u);
    xEntity.SetConstantClientUpdate(false);
    EXPECT_EQ(xEntity.GetPeriodicState(), 0);
    EXPECT_EQ(GetConstantClientUpdateList()->GetNumEntries(), 0u);
}

TEST_F(PeriodicListTest, AConstantEntityLeavesItsListQuietlyWhenDestroyed)
{
    ASSERT_TRUE(StartServer(false));
    Kelto_TestAssertCapture xCapture;
    {
        UpdatingEntity xConstant(5000);
        xConstant.SetConstantClientUpdate(true);
        UpdatingEntity xInNeither(5001);
        xInNeither.RemoveFromPeriodicClientUpdateList();
        // Turning constant updates off enters the entity in the periodic list as continuous, even
        // though it never was constant and had just left that list.
        xInNeither.SetConstantClientUpdate(false);
        EXPECT_EQ(xInNeither.GetPeriodicState(), 0);
        xInNeither.RemoveFromPeriodicClientUpdateList();
        xConstant.PreDestructionShutdown();
        // This entity is now in neither list, and shutting it down must not raise an assert about
        // a missing entry.
        xInNeither.PreDestructionShutdown();
    }
    EXPECT_EQ(GetConstantClientUpdateList()->GetNumEntries(), 0u);
    EXPECT_EQ(xCapture.Count(), 0u) << xCapture.Text();
}

TEST_F(PeriodicListTest, WithoutAnExternalNetworkARequestSendsOnceAndTheEntryGoes)
{
    ASSERT_TRUE(StartServer(false));
    UpdatingEntity xEntity(5000);
    // The entry has to go first: a request on a continuous entry would change nothing, and the
    // single update could not be seen.
    EXPECT_TRUE(xEntity.RemoveFromPeriodicClientUpdateList());
    xEntity.RequestClientUpdate();
    EXPECT_EQ(xEntity.GetPeriodicState(), 1);
    Tick(true);
    EXPECT_EQ(xEntity.m_auUpdateTimes.size(), 1u);
    EXPECT_EQ(xEntity.GetPeriodicState(), -1);
    Tick(true);
    EXPECT_EQ(xEntity.m_auUpdateTimes.size(), 1u);
}

TEST_F(PeriodicListTest, WithAnExternalNetworkABurstOfFiveThenEveryFiveSeconds)
{
    ASSERT_TRUE(StartServer(true));
    UpdatingEntity xEntity(5000);
    xEntity.RemoveFromPeriodicClientUpdateList();
    // The first refresh comes 100 to 5000 ms after the burst; the seed fixes which.
    Kelto_Random::Seed(20261217);
    // Draws the delay in advance; seeding again with the same number makes the list draw the same
    // value. This works only while the list's draw is the first one after the second seeding.
    const u32 uJitter = (u32)Kelto_Random::GetInt(100, 5000);
    Kelto_Random::Seed(20261217);
    xEntity.RequestClientUpdate();
    for (u32 u = 0; u < 5; ++u)
        Tick(true);
    ASSERT_EQ(xEntity.m_auUpdateTimes.size(), 5u);
    EXPECT_EQ(xEntity.GetPeriodicState(), 2);
    const u32 uBurstEnd = xEntity.m_auUpdateTimes.back();
    // 960 frames are 16 seconds. Even with the longest delay of 5000 ms, refreshes fall due 5, 10
    // and 15 seconds after the burst, which gives the 5 + 3 = 8 updates expected at least.
    for (u32 u = 0; u < 60 * 16; ++u)
        Tick(true);
    ASSERT_GE(xEntity.m_auUpdateTimes.size(), 8u);
    std::vector<u32> auRefreshes(xEntity.m_auUpdateTimes.begin() + 5, xEntity.m_auUpdateTimes.end());
    // Each refresh falls in the first frame at or after its due time.
    for (u32 u = 0; u < auRefreshes.size(); ++u)
    {
        // Due times step by 5000 from the first one, not from when the last refresh was sent, so
        // frame lateness must not add up. The margin of 17 is one frame of 16.67 ms, rounded up.
        const u32 uDue = uBurstEnd + uJitter + 5000 * u;
        EXPECT_GE(auRefreshes[u], uDue);
        EXPECT_LT(auRefreshes[u], uDue + 17);
    }
}

TEST_F(PeriodicListTest, ThreeHundredEntriesAtSixtyFramesASecondGiveABudgetOfFifty)
{
    ASSERT_TRUE(StartServer(false));
    for (u32 u = 0; u < 4; ++u)
        Frame(1.0 / 60.0);
    std::vector<UpdatingEntity*> apxEntities;
    for (u32 u = 0; u < 300; ++u)
        apxEntities.push_back(new UpdatingEntity(5000 + u));
    EXPECT_EQ(List().GetNumEntries(), 300u);
    Kelto_Entity_System::UpdateClients(false);
    // At this frame rate a cycle takes 6 frames, so a frame's share is 300 / 6 = 50.
    EXPECT_EQ(List().GetBudget(), 50u);
    u32 uUpdates = 0;
    for (UpdatingEntity* pxEntity : apxEntities)
        uUpdates += (u32)pxEntity->m_auUpdateTimes.size();
    EXPECT_EQ(uUpdates, 50u);
    // The send tick finishes the cycle, and the next starts from the beginning.
    Kelto_Entity_System::UpdateClients(true);
    // The other 250 entries are sent in this one pass, and the 50 already served are not sent
    // again.
    for (UpdatingEntity* pxEntity : apxEntities)
        EXPECT_EQ(pxEntity->m_auUpdateTimes.size(), 1u);
    EXPECT_EQ(List().GetBudget(), 0u);
    EXPECT_EQ(List().GetResumeIndex(), 0u);
}

TEST_F(PeriodicListTest, RemovingTheResumeEntryKeepsTheRestOfTheChain)
{
    ASSERT_TRUE(StartServer(false));
    for (u32 u = 0; u < 4; ++u)
        Frame(1.0 / 60.0);
    // One bucket (GUID & 31 == 0); new entries go to the head: 128, 96, 64, 32.
    std::vector<UpdatingEntity*> apxEntities;
    for (u32 uGuid : {32u, 64u, 96u, 128u})
        apxEntities.push_back(new UpdatingEntity(uGuid));
    // 4 entries over 6 frames a cycle: one a frame.
    Kelto_Entity_System::UpdateClients(false);
    EXPECT_EQ(List().GetBudget(), 1u);
    // The last entity made is 128, the head of the chain, so it is served first.
    EXPECT_EQ(apxEntities[3]->m_auUpdateTimes.size(), 1u);
    // 96 is where the cycle resumes; it leaves.
    EXPECT_TRUE(apxEntities[2]->RemoveFromPeriodicClientUpdateList());
    Kelto_Entity_System::UpdateClients(false);
    EXPECT_EQ(apxEntities[1]->m_auUpdateTimes.size(), 1u);
    Kelto_Entity_System::UpdateClients(false);
    EXPECT_EQ(apxEntities[0]->m_auUpdateTimes.size(), 1u);
    EXPECT_EQ(apxEntities[2]->m_auUpdateTimes.size(), 0u);
}

TEST_F(PeriodicListTest, InactiveEntitiesKeepTheirEntryAndSendNothing)
{
    ASSERT_TRUE(StartServer(false));
    UpdatingEntity xEntity(5000);
    // Sets the value alone, without the list removal that Deactivate() brings, so the entry stays
    // while the pass skips the entity.
    xEntity.SetActiveValue(0);
    Tick(true);
    EXPECT_TRUE(xEntity.m_auUpdateTimes.empty());
    EXPECT_EQ(xEntity.GetPeriodicState(), 0);
    // Deactivation proper takes it out and activation puts it back as it was.
    xEntity.SetActiveValue(KELTO_ENTITY_STATE_ACTIVE);
    xEntity.Deactivate();
    EXPECT_EQ(xEntity.GetPeriodicState(), -1);
    xEntity.Activate();
    EXPECT_EQ(xEntity.GetPeriodicState(), 0);
}

} // namespace
