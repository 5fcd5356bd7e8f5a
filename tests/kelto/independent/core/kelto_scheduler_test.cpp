#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <string>
#include <vector>

#include "kelto/independent/core/kelto_scheduler.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/pc/core/kelto_platformmaths.h"

namespace
{
struct TestClock
{
    static f32 s_fGameTime;
    static f32 s_fFrameTime;
    static f32 s_fScale;
    static f32 s_fRandomFraction;
    static f32 s_fTickPerRead; // real time passing between two readings
    static f32 GameTime() { return s_fGameTime; }
    static f32 FrameTime()
    {
        s_fFrameTime += s_fTickPerRead;
        return s_fFrameTime;
    }
    static f32 Scale() { return s_fScale; }
    static f32 Random(f32 fMin, f32 fMax) { return fMin + s_fRandomFraction * (fMax - fMin); }
};
f32 TestClock::s_fGameTime = 0.0f;
f32 TestClock::s_fFrameTime = 0.0f;
f32 TestClock::s_fScale = 1.0f;
f32 TestClock::s_fRandomFraction = 0.5f;
f32 TestClock::s_fTickPerRead = 0.0f;
const Kelto_Scheduler_Clock s_xTestClock = {TestClock::GameTime, TestClock::FrameTime, TestClock::Scale, TestClock::Random};

class Client;

typedef Kelto_Callback1_Method<Client, f32> MethodCallback;

class OversizedCallback : public Kelto_Callback1<f32>
{
public:
    OversizedCallback() : Kelto_Callback1<f32>(KELTO_CALLBACK1_FUNCTION) {}
    Kelto_Callback1<f32>* CloneInPlace(void* pMemory) const override { return new (pMemory) OversizedCallback(*this); }
    Kelto_Callback1<f32>* Clone() const override { return new OversizedCallback(*this); }
    Kelto_Callback* Bind(f32) const override { return nullptr; }
    void Call(f32) override {}
    bool IsEmpty() const override { return false; }
    u32 GetSize() const override { return KELTO_SCHEDULER_CALLBACK_ELEMENT_SIZE + 1; }
};

struct RunRecord
{
    int m_iClient;
    f32 m_fDelta;
};
std::vector<RunRecord> s_axRuns;

class Client
{
public:
    explicit Client(int iName, f32 fCost = 0.0f) : m_iName(iName), m_fCost(fCost) {}
    void Tick(f32 fDelta)
    {
        s_axRuns.push_back({m_iName, fDelta});
        TestClock::s_fFrameTime += m_fCost;
        if (m_pfDuringRun)
            m_pfDuringRun(*this);
    }
    int m_iName;
    f32 m_fCost;
    int m_iID = -1;
    Kelto_Scheduler* m_pxScheduler = nullptr;
    void (*m_pfDuringRun)(Client&) = nullptr;
};

class SchedulerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Kelto_Scheduler::Initialise();
        Kelto_Scheduler::SetClock(&s_xTestClock);
        TestClock::s_fGameTime = 0.0f;
        TestClock::s_fFrameTime = 0.0f;
        TestClock::s_fScale = 1.0f;
        TestClock::s_fRandomFraction = 0.5f;
        TestClock::s_fTickPerRead = 0.0f;
        s_axRuns.clear();
    }
    void TearDown() override
    {
        for (int iID : m_aiIDs)
            m_xScheduler.UnregisterCallback(iID);
        Kelto_Scheduler::Shutdown();
        Kelto_Scheduler::SetClock(nullptr);
    }
    int Register(Client& xClient, f32 fPeriod)
    {
        xClient.m_pxScheduler = &m_xScheduler;
        xClient.m_iID = m_xScheduler.RegisterCallback(fPeriod, MethodCallback(&Client::Tick, &xClient));
        m_aiIDs.push_back(xClient.m_iID);
        return xClient.m_iID;
    }
    // A new frame: game time moves on, frame time starts again.
    void Frame(f32 fGameTime)
    {
        TestClock::s_fGameTime = fGameTime;
        TestClock::s_fFrameTime = 0.0f;
        s_axRuns.clear();
        m_xScheduler.Update();
    }
    std::vector<int> RunOrder() const
    {
        std::vector<int> ai;
        for (const RunRecord& x : s_axRuns)
            ai.push_back(x.m_iClient);
        return ai;
    }

    Kelto_Scheduler m_xScheduler;
    std::vector<int> m_aiIDs;
};
} // namespace

TEST(Kelto_Scheduler_Statistic, RunningMeanAndDeviation)
{
    Kelto_Scheduler_Statistic xStat;
    EXPECT_EQ(0.0f, xStat.GetStandardDeviation());
    xStat.Add(1.0f);
    EXPECT_EQ(0.0f, xStat.GetStandardDeviation());
    for (int i = 2; i <= 4; ++i)
        xStat.Add(static_cast<f32>(i));
    EXPECT_FLOAT_EQ(2.5f, xStat.GetMean());
    EXPECT_NEAR(std::sqrt(5.0f / 3.0f), xStat.GetStandardDeviation(), 1e-5f);
}

TEST_F(SchedulerTest, MethodCallbacksFitAndOversizedOrNegativeAreRefused)
{
    Client xClient(1);
    EXPECT_GE(KELTO_SCHEDULER_CALLBACK_ELEMENT_SIZE, sizeof(MethodCallback));
    EXPECT_EQ(0, Register(xClient, 1.0f));
    Client xOther(2);
    EXPECT_EQ(1, Register(xOther, 1.0f)); // IDs count up
    EXPECT_EQ(-1, m_xScheduler.RegisterCallback(1.0f, OversizedCallback()));
    EXPECT_EQ(-1, m_xScheduler.RegisterCallback(-0.5f, MethodCallback(&Client::Tick, &xClient)));
    EXPECT_EQ(2u, m_xScheduler.GetNumQueued());
}

TEST_F(SchedulerTest, RunsDueCallbacksInDueTimeOrder)
{
    Client xA(1), xB(2), xC(3);
    Register(xA, 3.0f); // due 1.5
    Register(xB, 1.0f); // due 0.5
    Register(xC, 2.0f); // due 1.0
    m_xScheduler.SetTimeBudget(1.0f);

    Frame(0.5f); // nothing strictly before 0.5
    EXPECT_TRUE(s_axRuns.empty());
    Frame(1.2f);
    EXPECT_EQ((std::vector<int>{2, 3}), RunOrder());
    // A first run is given its period.
    EXPECT_FLOAT_EQ(1.0f, s_axRuns[0].m_fDelta);
    // B is due again at 1.2 + 1.0 (random at the middle of 0.95..1.05).
    EXPECT_FLOAT_EQ(2.2f, m_xScheduler.FindEntry(xB.m_iID)->m_fDueTime);

    Frame(2.5f);
    EXPECT_EQ((std::vector<int>{1, 2}), RunOrder());
    EXPECT_FLOAT_EQ(1.3f, s_axRuns[1].m_fDelta); // 2.5 - 1.2
    EXPECT_EQ(4u, m_xScheduler.GetExecutionPeriodStatistic().GetCount());
}

TEST_F(SchedulerTest, KeepsTheTimeBudgetPerUpdate)
{
    m_xScheduler.SetTimeBudget(0.0025f);
    std::vector<Client> axClients;
    axClients.reserve(10);
    for (int i = 0; i < 10; ++i)
        axClients.emplace_back(i, 0.001f);
    for (Client& x : axClients)
        Register(x, 1.0f);

    // Fresh entries are estimated at an eighth of the budget: three fit.
    Frame(10.0f);
    EXPECT_EQ(3u, s_axRuns.size());
    EXPECT_LE(TestClock::s_fFrameTime, 0.0025f + 0.001f + 1e-6f);
    EXPECT_FLOAT_EQ(3.0f, m_xScheduler.GetCallbacksPerUpdateStatistic().GetMean());

    // The rest run in the following updates; each update stays within budget plus one overrun.
    u32 uTotal = 3;
    for (int iFrame = 0; iFrame < 3; ++iFrame)
    {
        Frame(10.0f + 0.001f * static_cast<f32>(iFrame + 1));
        EXPECT_GE(s_axRuns.size(), 1u);
        EXPECT_LE(TestClock::s_fFrameTime, 0.0025f + 0.001f + 1e-6f);
        uTotal += static_cast<u32>(s_axRuns.size());
    }
    EXPECT_EQ(10u, uTotal);
}

TEST_F(SchedulerTest, FirstDueEntryAlwaysRunsAndPauseIsStrict)
{
    m_xScheduler.SetTimeBudget(1.0f); // estimate 0.125 s each
    Client xA(1), xB(2);
    TestClock::s_fRandomFraction = 0.0f;
    Register(xA, 1.0f); // due 0
    Register(xB, 1.0f); // due 0, after A
    m_xScheduler.SetTimeBudget(0.002f);
    Frame(0.5f);
    EXPECT_EQ((std::vector<int>{1}), RunOrder());

    // Paused: now stays at the start time; an entry due exactly then waits.
    TestClock::s_fScale = 0.0f;
    Client xC(3);
    TestClock::s_fGameTime = 0.75f;
    Register(xC, 1.0f); // due 0.75, far from late enough for the early pass
    Frame(0.75f);
    EXPECT_EQ((std::vector<int>{2}), RunOrder()); // B was due earlier; C is not strictly due
    TestClock::s_fScale = 1.0f;
    TestClock::s_fGameTime = 0.76f;
    TestClock::s_fFrameTime = 0.0f;
    s_axRuns.clear();
    m_xScheduler.Update();
    EXPECT_EQ((std::vector<int>{3}), RunOrder());
}

TEST_F(SchedulerTest, RegisterAndUnregisterFromInsideARun)
{
    m_xScheduler.SetTimeBudget(1.0f);
    TestClock::s_fRandomFraction = 0.0f;
    static Client s_xSpawned(9);
    Client xSpawner(1);
    xSpawner.m_pfDuringRun = [](Client& xSelf) {
        if (s_xSpawned.m_iID < 0)
        {
            s_xSpawned.m_pxScheduler = xSelf.m_pxScheduler;
            s_xSpawned.m_iID = xSelf.m_pxScheduler->RegisterCallback(0.0f, MethodCallback(&Client::Tick, &s_xSpawned));
        }
        xSelf.m_pxScheduler->UnregisterCallback(xSelf.m_iID);
    };
    s_xSpawned.m_iID = -1;
    xSpawner.m_pxScheduler = &m_xScheduler;
    xSpawner.m_iID = m_xScheduler.RegisterCallback(1.0f, MethodCallback(&Client::Tick, &xSpawner));

    Frame(1.0f);
    // The new entry is due at 1.0 but joins the queue only at the end of the update.
    EXPECT_EQ((std::vector<int>{1}), RunOrder());
    EXPECT_EQ(nullptr, m_xScheduler.FindEntry(xSpawner.m_iID));
    EXPECT_EQ(1u, m_xScheduler.GetNumQueued());
    Frame(1.5f);
    EXPECT_EQ((std::vector<int>{9}), RunOrder());
    m_xScheduler.UnregisterCallback(s_xSpawned.m_iID);
    m_xScheduler.UnregisterCallback(12345); // unknown: ignored
}

TEST_F(SchedulerTest, PeriodChangesAndImmediateRequests)
{
    m_xScheduler.SetTimeBudget(1.0f);
    Client xA(1), xB(2);
    Register(xA, 2.0f); // due 1.0
    Register(xB, 4.0f); // due 2.0

    m_xScheduler.SetUpdatePeriodForCallback(xA.m_iID, 10.0f); // later: the due time stays
    EXPECT_FLOAT_EQ(1.0f, m_xScheduler.FindEntry(xA.m_iID)->m_fDueTime);
    TestClock::s_fFrameTime = 0.1f;
    m_xScheduler.SetUpdatePeriodForCallback(xB.m_iID, 0.5f); // earlier: 0 + 0.1 + 0.5, not moved in the queue
    EXPECT_FLOAT_EQ(0.6f, m_xScheduler.FindEntry(xB.m_iID)->m_fDueTime);
    m_xScheduler.SetUpdatePeriodForCallback(-1, 1.0f);
    m_xScheduler.SetUpdatePeriodForCallback(777, 1.0f);   // reported
    m_xScheduler.SetUpdatePeriodForCallback(xA.m_iID, -1.0f); // reported, unchanged
    EXPECT_FLOAT_EQ(10.0f, m_xScheduler.FindEntry(xA.m_iID)->m_fPeriod);

    Frame(0.8f);
    // A is at the head and not due, so the pass stops before B.
    EXPECT_TRUE(s_axRuns.empty());

    m_xScheduler.RequestImmediateUpdate(xB.m_iID);
    m_xScheduler.RequestImmediateUpdate(xB.m_iID);
    TestClock::s_fTickPerRead = 1e-5f; // due at the start time: runs once the clock has moved on
    Frame(0.9f);
    EXPECT_EQ((std::vector<int>{2}), RunOrder());
    // A restart counts as exactly on time.
    EXPECT_FLOAT_EQ(1.0f, m_xScheduler.GetExecutionPeriodStatistic().GetMean());
}

TEST_F(SchedulerTest, EarlyPassRunsEntriesThatWouldBeLate)
{
    m_xScheduler.SetTimeBudget(1.0f);
    Client xA(1);
    Register(xA, 1.0f); // due 0.5
    // Not due at 0.45; late by 0.45 + 1/30 - 0.5 < 0 at the next update: not run early.
    Frame(0.45f);
    EXPECT_TRUE(s_axRuns.empty());
    m_xScheduler.SetUpdatePeriodForCallback(xA.m_iID, 0.1f); // due min(0.5, 0.45 + 0 + 0.1) = 0.5
    // Period 0.1: at 0.49 the lateness 0.49 + 1/30 - 0.5 exceeds 15 % of the period.
    Frame(0.49f);
    EXPECT_EQ((std::vector<int>{1}), RunOrder());
    EXPECT_EQ(1u, m_xScheduler.GetNumEarlyRuns());
}

TEST_F(SchedulerTest, LogLinesAreBufferedAndFlushed)
{
    std::FILE* pxFile = std::tmpfile();
    ASSERT_NE(nullptr, pxFile);
    m_xScheduler.SetLogFile(pxFile);
    for (int i = 0; i < 1000; ++i) // more than one buffer of lines
        Frame(static_cast<f32>(i));
    m_xScheduler.SetLogFile(nullptr);
    std::rewind(pxFile);
    std::string sText;
    char acChunk[4096];
    size_t uRead;
    while ((uRead = std::fread(acChunk, 1, sizeof(acChunk), pxFile)) > 0)
        sText.append(acChunk, uRead);
    std::fclose(pxFile);
    size_t uLines = 0;
    for (size_t uAt = 0; (uAt = sText.find("task exec period %age: av ", uAt)) != std::string::npos; ++uAt)
        ++uLines;
    EXPECT_EQ(1000u, uLines);
    EXPECT_NE(std::string::npos, sText.find("\n************\nLOG FLUSHED!\n************\n\n"));
}

// Without a test clock the start offset is drawn from the global generator
// over the game time of the engine's timers.
TEST_F(SchedulerTest, EngineClockUsesTheTimersAndTheGlobalGenerator)
{
    Kelto_Scheduler::SetClock(nullptr);
    int iLow, iHigh;
    Kelto_Random::GetState(iLow, iHigh);
    Kelto_Random::Seed(1234);
    const f32 fExpected = Kelto_Timers::GetGameTime() + Kelto_Random::GetFloatInRange(0.0f, 2.0f);
    Kelto_Random::Seed(1234);
    Client xClient(1);
    const int iID = Register(xClient, 2.0f);
    const Kelto_Scheduler_QueueEntry* pxEntry = m_xScheduler.FindEntry(iID);
    ASSERT_NE(pxEntry, nullptr);
    EXPECT_EQ(pxEntry->m_fDueTime, fExpected);
    Kelto_Random::SetState(iLow, iHigh);
}
