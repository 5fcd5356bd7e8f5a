#ifndef KELTO_SCHEDULER_H
#define KELTO_SCHEDULER_H

#include <cstdio>

#include "kelto/independent/collections/kelto_collection_vector.h"
#include "kelto/independent/core/kelto_callback.h"
#include "kelto/independent/core/kelto_types.h"

// What a scheduler calls: the update period's elapsed time goes in as the argument.
typedef Kelto_Callback1<f32> Kelto_SchedulerCallback;

namespace Kelto_Scheduler_Detail
{
class Object;
}

// Pool element size of the callbacks: the largest one-argument kind, an object
// with a member function (a two-word member-function pointer on x86-64).
#define KELTO_SCHEDULER_CALLBACK_ELEMENT_SIZE \
    (static_cast<u32>(sizeof(Kelto_Callback1_Method<Kelto_Scheduler_Detail::Object, f32>)))

// Clock and random source of every scheduler; tests install their own.
struct Kelto_Scheduler_Clock
{
    f32 (*m_pfGetGameTime)();
    f32 (*m_pfGetTimeSinceFrameStart)();
    f32 (*m_pfGetGameTimeScale)();
    f32 (*m_pfGetFloatInRange)(f32 fMin, f32 fMax);
};

// Running mean and variance (Welford).
class Kelto_Scheduler_Statistic
{
public:
    Kelto_Scheduler_Statistic() : m_uCount(0), m_fMean(0.0f), m_fSumSquares(0.0f) {}
    void Add(f32 fSample);
    void Reset() { *this = Kelto_Scheduler_Statistic(); }
    u32 GetCount() const { return m_uCount; }
    f32 GetMean() const { return m_fMean; }
    f32 GetStandardDeviation() const;

private:
    u32 m_uCount;
    f32 m_fMean;
    f32 m_fSumSquares;
};

struct Kelto_Scheduler_QueueEntry
{
    int m_iID;
    Kelto_SchedulerCallback* m_pxCallback;
    f32 m_fPeriod;
    bool m_bRestart;
    f32 m_fLastRunTime;
    f32 m_fDueTime;
    f32 m_fAverageExecutionTime;
    u32 m_uRunCount;
};

struct Kelto_Scheduler_ListNode;

// Runs periodic callbacks within a time budget per update, ordered by their
// next due time. Main thread only.
class Kelto_Scheduler
{
public:
    Kelto_Scheduler();
    ~Kelto_Scheduler();
    Kelto_Scheduler(const Kelto_Scheduler&) = delete;
    Kelto_Scheduler& operator=(const Kelto_Scheduler&) = delete;

    static void Initialise();
    static void Shutdown();
    // Tests install a clock of their own; null restores the engine's.
    static void SetClock(const Kelto_Scheduler_Clock* pxClock);

    int RegisterCallback(f32 fPeriod, const Kelto_SchedulerCallback& xCallback);
    void UnregisterCallback(int iID);
    void SetUpdatePeriodForCallback(int iID, f32 fPeriod);
    void RequestImmediateUpdate(int iID);
    void Update();

    void SetTimeBudget(f32 fSeconds) { m_fTimeBudget = fSeconds; }
    f32 GetTimeBudget() const { return m_fTimeBudget; }
    void ResetStatistics();
    void RenderStatistics(f32 fX, f32 fY);
    // One of the five statistics lines with its colour (0xAARRGGBB).
    void FormatStatisticsLine(u32 uLine, char* szBuffer, u32 uBufferSize, u32& uColour) const;
    void SetLogFile(std::FILE* pxFile);

    u32 GetNumQueued() const;
    const Kelto_Scheduler_QueueEntry* FindEntry(int iID) const;
    f32 GetSmoothedInterval() const { return m_fSmoothedInterval; }
    u32 GetUpdateCount() const { return m_uUpdateCount; }
    u32 GetNumEarlyRuns() const { return m_uNumEarlyRuns; }
    const Kelto_Scheduler_Statistic& GetExecutionPeriodStatistic() const { return m_xExecutionPeriod; }
    const Kelto_Scheduler_Statistic& GetExecutionTimeStatistic() const { return m_xExecutionTime; }
    const Kelto_Scheduler_Statistic& GetCallbacksPerUpdateStatistic() const { return m_xCallbacksPerUpdate; }

private:
    struct List
    {
        Kelto_Scheduler_ListNode* m_pxHead;
        Kelto_Scheduler_ListNode* m_pxTail;
        u32 m_uCount;
    };
    typedef Kelto_Collection_Vector<int> IDArray;

    static void ListPushFront(List& xList, Kelto_Scheduler_ListNode* pxNode);
    static void ListInsertSorted(List& xList, Kelto_Scheduler_ListNode* pxNode);
    static void ListUnlink(List& xList, Kelto_Scheduler_ListNode* pxNode);
    static Kelto_Scheduler_ListNode* ListFind(const List& xList, int iID);
    static void ListRelease(List& xList);
    static void IDArrayAppend(IDArray& xArray, int iID);

    void RunEntry(Kelto_Scheduler_QueueEntry& xEntry, f32 fFrameTimeBefore, f32 fNow);
    u32 RunPass(f32 fGameTime, f32 fScale, f32 fStartFrameTime, bool bBudgetOnFirst);
    void Log(const char* szFormat, ...);
    void FlushLog(bool bFinal);

    f32 m_fTimeBudget;
    int m_iNextCallbackID;
    bool m_bUpdating;
    f32 m_fTimeOfLastUpdate;
    f32 m_fSmoothedInterval;
    u32 m_uUpdateCount;
    List m_xQueue;
    List m_xRanList;
    IDArray m_xPendingRemovals;
    IDArray m_xImmediateRequests;
    Kelto_Scheduler_Statistic m_xExecutionPeriod;
    Kelto_Scheduler_Statistic m_xExecutionTime;
    Kelto_Scheduler_Statistic m_xCallbacksPerUpdate;
    u32 m_uNumEarlyRuns;
    std::FILE* m_pxLogFile;
    char* m_pcLogBuffer;
    u32 m_uLogFill;
};

#endif
