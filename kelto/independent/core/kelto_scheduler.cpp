/*
 * Runs registered callbacks at roughly their own periods while holding the work of one Update to a
 * small time budget. Entries wait in a queue ordered by due time. Update runs the due ones, then
 * any asked for at once, then some that would otherwise be late, and parks each on a second list
 * until the end, so that none runs twice in one update. While Update is busy, registering goes to
 * that second list and unregistering is put off, which keeps nodes valid under the running loops.
 * Nodes, entries and callback copies come from three pools which, like the clock, all schedulers
 * share. Running statistics and a buffered log report how well the periods are kept.
 */
#include "kelto/independent/core/kelto_scheduler.h"

#include <cmath>
#include <cstdarg>
#include <cstring>

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_mempool.h"
#include "kelto/independent/core/kelto_printf.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/pc/core/kelto_platformmaths.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/rendering/kelto_font.h"

// A node of the queue and ran lists; nodes come from the shared list-node pool.
struct Kelto_Scheduler_ListNode
{
    // Not owned by the node: releasing a list gives back its nodes and leaves the entries
    // allocated.
    Kelto_Scheduler_QueueEntry* m_pxEntry;
    Kelto_Scheduler_ListNode* m_pxNext;
    Kelto_Scheduler_ListNode* m_pxPrev;
};

namespace
{
const u32 uLOG_BUFFER_SIZE = 32768;
// The most one Log call can take from the buffer, terminator included, so longer text is cut at
// 255 characters.
const u32 uLOG_LINE_SIZE = 256;
const u32 uINITIAL_ID_CAPACITY = 32;
const char* const szLOG_FLUSHED = "\n************\nLOG FLUSHED!\n************\n\n";

// The pools are shared by every scheduler; each scheduler's constructor
// touches them first so that they outlive every scheduler.
Kelto_MemPool& ListNodeMempool()
{
    static Kelto_MemPool s_xListNodeMempool(32, sizeof(Kelto_Scheduler_ListNode), __FILE__, __LINE__);
    return s_xListNodeMempool;
}

Kelto_MemPool& QueueEntryMempool()
{
    static Kelto_MemPool s_xQueueEntryMempool(32, sizeof(Kelto_Scheduler_QueueEntry), __FILE__, __LINE__);
    return s_xQueueEntryMempool;
}

Kelto_MemPool& CallbackMempool()
{
    // The element size caps how large a callback object may be; RegisterCallback refuses anything
    // bigger before it clones into a block.
    static Kelto_MemPool s_xCallbackMempool(32, KELTO_SCHEDULER_CALLBACK_ELEMENT_SIZE, __FILE__, __LINE__);
    return s_xCallbackMempool;
}

f32 RandomFloatInRange(f32 fMin, f32 fMax)
{
    return Kelto_Random::GetFloatInRange(fMin, fMax);
}

const Kelto_Scheduler_Clock s_xEngineClock = {Kelto_Timers::GetGameTime, Kelto_Timers::GetTimeSinceFrameStart,
                                              Kelto_Timers::GetGameTimeScale, RandomFloatInRange};
// Null selects the engine clock. The pointer is kept, not a copy, so a clock given to SetClock
// must live until it is replaced.
const Kelto_Scheduler_Clock* s_pxClock = nullptr;

const Kelto_Scheduler_Clock& Clock()
{
    return s_pxClock ? *s_pxClock : s_xEngineClock;
}
} // namespace

// ---------------------------------------------------------------------------
// Kelto_Scheduler_Statistic

void Kelto_Scheduler_Statistic::Add(f32 fSample)
{
    // Updates mean and squared deviations in place, so no samples are stored. Samples 1 and 3: the
    // first gives mean 1 and sum 0; the second moves the mean to 2 and adds (3 - 1) * (3 - 2) = 2.
    // The old mean must be saved first, since the sum needs both.
    ++m_uCount;
    const f32 fOldMean = m_fMean;
    m_fMean = fOldMean + (fSample - fOldMean) / static_cast<f32>(m_uCount);
    m_fSumSquares += (fSample - fOldMean) * (fSample - m_fMean);
}

f32 Kelto_Scheduler_Statistic::GetStandardDeviation() const
{
    // The sample deviation divides by count - 1, so one sample would divide by 0. For samples 1
    // and 3 the result is sqrt(2 / 1), about 1.41.
    if (m_uCount < 2)
        return 0.0f;
    return std::sqrt(m_fSumSquares / static_cast<f32>(m_uCount - 1));
}

// ---------------------------------------------------------------------------
// Lists and ID arrays

void Kelto_Scheduler::ListPushFront(List& xList, Kelto_Scheduler_ListNode* pxNode)
{
    // The node must not be linked in another list: both its links are overwritten here without
    // repairing old neighbours.
    pxNode->m_pxPrev = nullptr;
    pxNode->m_pxNext = xList.m_pxHead;
    if (xList.m_pxHead)
        xList.m_pxHead->m_pxPrev = pxNode;
    else
        xList.m_pxTail = pxNode;
    xList.m_pxHead = pxNode;
    ++xList.m_uCount;
}

void Kelto_Scheduler::ListInsertSorted(List& xList, Kelto_Scheduler_ListNode* pxNode)
{
    // After every entry with an equal due time.
    Kelto_Scheduler_ListNode* pxBefore = xList.m_pxHead;
    while (pxBefore && !(pxBefore->m_pxEntry->m_fDueTime > pxNode->m_pxEntry->m_fDueTime))
        pxBefore = pxBefore->m_pxNext;
    // Reached with an empty list, or when nothing in it is due later than the new node: it becomes
    // the tail.
    if (!pxBefore)
    {
        pxNode->m_pxNext = nullptr;
        pxNode->m_pxPrev = xList.m_pxTail;
        if (xList.m_pxTail)
            xList.m_pxTail->m_pxNext = pxNode;
        else
            xList.m_pxHead = pxNode;
        xList.m_pxTail = pxNode;
        ++xList.m_uCount;
        return;
    }
    // The head has no predecessor, and the general case below writes through pxBefore->m_pxPrev,
    // so this case has to be split off.
    if (pxBefore == xList.m_pxHead)
    {
        ListPushFront(xList, pxNode);
        return;
    }
    pxNode->m_pxNext = pxBefore;
    pxNode->m_pxPrev = pxBefore->m_pxPrev;
    pxBefore->m_pxPrev->m_pxNext = pxNode;
    pxBefore->m_pxPrev = pxNode;
    ++xList.m_uCount;
}

// The node must be in the very list that is passed, because that list's head, tail and count are
// corrected. The node itself is not freed; the caller moves it to another list or deallocates it.
void Kelto_Scheduler::ListUnlink(List& xList, Kelto_Scheduler_ListNode* pxNode)
{
    if (pxNode->m_pxPrev)
        pxNode->m_pxPrev->m_pxNext = pxNode->m_pxNext;
    else
        xList.m_pxHead = pxNode->m_pxNext;
    if (pxNode->m_pxNext)
        pxNode->m_pxNext->m_pxPrev = pxNode->m_pxPrev;
    else
        xList.m_pxTail = pxNode->m_pxPrev;
    pxNode->m_pxNext = pxNode->m_pxPrev = nullptr;
    --xList.m_uCount;
}

// A linear search by ID, as the lists are not ordered by it. Null means that the ID is not in this
// list, though it may be in the other one.
Kelto_Scheduler_ListNode* Kelto_Scheduler::ListFind(const List& xList, int iID)
{
    for (Kelto_Scheduler_ListNode* pxNode = xList.m_pxHead; pxNode; pxNode = pxNode->m_pxNext)
    {
        if (pxNode->m_pxEntry->m_iID == iID)
            return pxNode;
    }
    return nullptr;
}

void Kelto_Scheduler::ListRelease(List& xList)
{
    while (xList.m_pxHead)
    {
        Kelto_Scheduler_ListNode* pxNode = xList.m_pxHead;
        ListUnlink(xList, pxNode);
        ListNodeMempool().Deallocate(pxNode);
    }
}

void Kelto_Scheduler::IDArrayAppend(IDArray& xArray, int iID)
{
    // The vector does not grow by itself; full, it doubles.
    if (xArray.IsFull())
    {
        const u32 uNewCapacity = xArray.GetCapacity() ? xArray.GetCapacity() * 2 : uINITIAL_ID_CAPACITY;
        if (!xArray.Reserve(uNewCapacity))
            return;
    }
    xArray.PushBack(iID);
}

// ---------------------------------------------------------------------------
// Kelto_Scheduler

Kelto_Scheduler::Kelto_Scheduler()
    : m_fTimeBudget(0.002f),
      m_iNextCallbackID(0),
      m_bUpdating(false),
      m_fTimeOfLastUpdate(0.0f),
      m_fSmoothedInterval(1.0f / 30.0f),
      m_uUpdateCount(0),
      m_xQueue{nullptr, nullptr, 0},
      m_xRanList{nullptr, nullptr, 0},
      m_uNumEarlyRuns(0),
      m_pxLogFile(nullptr),
      m_pcLogBuffer(nullptr),
      m_uLogFill(0)
{
    ListNodeMempool();
    QueueEntryMempool();
    CallbackMempool();
    m_xPendingRemovals.Reserve(uINITIAL_ID_CAPACITY);
    m_xImmediateRequests.Reserve(uINITIAL_ID_CAPACITY);
}

Kelto_Scheduler::~Kelto_Scheduler()
{
    m_xPendingRemovals.Destroy();
    m_xImmediateRequests.Destroy();
    // The flush reads the buffer and writes to the log file, so it comes before the delete, and
    // the file must still be open when a scheduler is destroyed.
    FlushLog(true);
    delete[] m_pcLogBuffer;
    // Entries still registered belong to their clients; only the nodes go.
    ListRelease(m_xQueue);
    ListRelease(m_xRanList);
}

void Kelto_Scheduler::Initialise()
{
    ListNodeMempool();
    QueueEntryMempool();
    CallbackMempool();
}

void Kelto_Scheduler::Shutdown()
{
    // The pools are shared, so this holds once the clients of every scheduler have unregistered
    // their callbacks; destroying a scheduler does not return its entries.
    KELTO_ASSERT(QueueEntryMempool().IsEmpty(), "Kelto_Scheduler::Shutdown - there are queue entries still allocated");
    KELTO_ASSERT(CallbackMempool().IsEmpty(), "Kelto_Scheduler::Shutdown - there are callbacks still allocated");
}

void Kelto_Scheduler::SetClock(const Kelto_Scheduler_Clock* pxClock)
{
    s_pxClock = pxClock;
}

// Returns the new ID, or -1 when the callback is too large, the period is negative or a pool has
// no block to give. IDs count up from 0 within each scheduler, so -1 is free to mean failure.
int Kelto_Scheduler::RegisterCallback(f32 fPeriod, const Kelto_SchedulerCallback& xCallback)
{
    if (xCallback.GetSize() > CallbackMempool().GetElementSize())
    {
        KELTO_ASSERT(false, "Kelto_Scheduler::RegisterCallback - callback is larger than the element size allowed by the mempool");
        return -1;
    }
    if (fPeriod < 0.0f)
    {
        KELTO_ASSERT(false, "Kelto_Scheduler::RegisterCallback - negative update period");
        return -1;
    }
    Kelto_Scheduler_QueueEntry* pxEntry = static_cast<Kelto_Scheduler_QueueEntry*>(QueueEntryMempool().Allocate());
    if (!pxEntry)
        return -1;
    void* pCallbackMemory = CallbackMempool().Allocate();
    Kelto_Scheduler_ListNode* pxNode = static_cast<Kelto_Scheduler_ListNode*>(ListNodeMempool().Allocate());
    // All three blocks are obtained before anything is filled in or linked, so a failure can hand
    // back whatever was allocated and leave the scheduler as it was.
    if (!pCallbackMemory || !pxNode)
    {
        if (pCallbackMemory)
            CallbackMempool().Deallocate(pCallbackMemory);
        if (pxNode)
            ListNodeMempool().Deallocate(pxNode);
        QueueEntryMempool().Deallocate(pxEntry);
        return -1;
    }
    pxEntry->m_iID = m_iNextCallbackID++;
    // Pool memory is merely cast to the entry type and no constructor runs, so a field added to
    // the entry needs its starting value set here. The pointer CloneInPlace returns is the one
    // UnregisterCallback later gives back to the pool.
    pxEntry->m_pxCallback = xCallback.CloneInPlace(pCallbackMemory);
    pxEntry->m_fPeriod = fPeriod;
    // A negative time marks an entry that has not run yet; RunEntry then passes the period as the
    // elapsed time.
    pxEntry->m_fLastRunTime = -1.0f;
    pxEntry->m_bRestart = true;
    // The random offset spreads first runs over one period, so callbacks registered together with
    // the same period do not all come due in the same frame.
    pxEntry->m_fDueTime = Clock().m_pfGetGameTime() + Clock().m_pfGetFloatInRange(0.0f, fPeriod);
    // A starting guess for the budget tests, 0.00025 with the budget of 0.002. The first measured
    // run replaces it entirely, as it is averaged with a run count of 1.
    pxEntry->m_fAverageExecutionTime = 0.125f * m_fTimeBudget;
    pxEntry->m_uRunCount = 0;
    pxNode->m_pxEntry = pxEntry;
    // During an update the new entry joins the ran list, so it cannot run before the next update
    // and the queue being walked stays unchanged.
    if (m_bUpdating)
        ListPushFront(m_xRanList, pxNode);
    else
        ListInsertSorted(m_xQueue, pxNode);
    return pxEntry->m_iID;
}

void Kelto_Scheduler::UnregisterCallback(int iID)
{
    if (m_bUpdating)
    {
        // Removed after the passes, so an entry another one unregisters may still run in this
        // update: its owner must outlive the update, as every owner does (none is freed from a callback).
        IDArrayAppend(m_xPendingRemovals, iID);
        return;
    }
    Kelto_Scheduler_ListNode* pxNode = ListFind(m_xQueue, iID);
    // An unknown ID is ignored, which also covers -1 and an ID that was put on the pending list
    // twice.
    if (!pxNode)
        return;
    ListUnlink(m_xQueue, pxNode);
    Kelto_Scheduler_QueueEntry* pxEntry = pxNode->m_pxEntry;
    // The copy is plain data of a callback; it is given back without a destructor call.
    CallbackMempool().Deallocate(pxEntry->m_pxCallback);
    QueueEntryMempool().Deallocate(pxEntry);
    ListNodeMempool().Deallocate(pxNode);
}

void Kelto_Scheduler::SetUpdatePeriodForCallback(int iID, f32 fPeriod)
{
    // Lets a client whose registration failed call this without checking its ID.
    if (iID == -1)
        return;
    if (fPeriod < 0.0f)
    {
        KELTO_ASSERT(false, "Kelto_Scheduler::SetUpdatePeriodForCallback - negative update period");
        return;
    }
    if (Kelto_Scheduler_ListNode* pxNode = ListFind(m_xQueue, iID))
    {
        Kelto_Scheduler_QueueEntry& xEntry = *pxNode->m_pxEntry;
        xEntry.m_fPeriod = fPeriod;
        xEntry.m_bRestart = true;
        const f32 fDue = Clock().m_pfGetGameTime() + Clock().m_pfGetTimeSinceFrameStart() + fPeriod;
        // The due time is brought forward but not pushed back. With 8 s left, a new period of 2 s
        // makes it 2 s from now; with 1 s left it stays.
        if (fDue < xEntry.m_fDueTime)
            xEntry.m_fDueTime = fDue;
        return;
    }
    // The entry has already run, or was registered, during the current update. The due time it has
    // is kept, and the new period counts from its next run.
    if (Kelto_Scheduler_ListNode* pxNode = ListFind(m_xRanList, iID))
    {
        pxNode->m_pxEntry->m_fPeriod = fPeriod;
        pxNode->m_pxEntry->m_bRestart = true;
        return;
    }
    KELTO_ASSERT(false, "Kelto_Scheduler::SetUpdatePeriodForCallback() - could not find entry");
}

void Kelto_Scheduler::RequestImmediateUpdate(int iID)
{
    u32 uIndex;
    // A request is stored once however often it is repeated. One made from a callback in Update's
    // first pass is served in that same update; one made later in the update waits for the next.
    if (m_xImmediateRequests.FindIndex(iID, uIndex))
        return;
    IDArrayAppend(m_xImmediateRequests, iID);
}

// Calls the callback, then updates the cost estimate, the due time and the period statistic. The
// node is still linked in the queue meanwhile, so a callback that changes its own period is found
// there, and the due time computed below already uses the new period.
void Kelto_Scheduler::RunEntry(Kelto_Scheduler_QueueEntry& xEntry, f32 fFrameTimeBefore, f32 fNow)
{
    const f32 fDelta = xEntry.m_fLastRunTime < 0.0f ? xEntry.m_fPeriod : fNow - xEntry.m_fLastRunTime;
    xEntry.m_pxCallback->Call(fDelta);
    ++xEntry.m_uRunCount;
    f32 fExecution = Clock().m_pfGetTimeSinceFrameStart() - fFrameTimeBefore;
    // A run longer than the whole budget counts as an average one. Otherwise a single spike could
    // lift the estimate so far that the entry no longer passed the budget tests.
    if (fExecution > m_fTimeBudget)
        fExecution = xEntry.m_fAverageExecutionTime;
    xEntry.m_fAverageExecutionTime += (fExecution - xEntry.m_fAverageExecutionTime) / static_cast<f32>(xEntry.m_uRunCount);
    xEntry.m_fLastRunTime = fNow;
    // Counted from the actual run, not from the old due time, so a late entry does not run several
    // times to catch up. The 5% spread keeps entries from falling into step: a period of 2 s gives
    // 1.9 to 2.1 s.
    xEntry.m_fDueTime = fNow + Clock().m_pfGetFloatInRange(0.95f * xEntry.m_fPeriod, 1.05f * xEntry.m_fPeriod);
    f32 fRatio = 1.0f;
    // After registration, a period change or an immediate request the elapsed time says nothing
    // about punctuality, so the run counts as exactly on time, 1.0.
    if (xEntry.m_bRestart)
        xEntry.m_bRestart = false;
    else if (xEntry.m_fPeriod > 0.0f) // a period of 0 is always on time; a ratio would divide by 0
        fRatio = fDelta / xEntry.m_fPeriod;
    m_xExecutionPeriod.Add(fRatio);
}

// Runs entries from the head until one is not yet due or does not fit the budget, and returns how
// many ran. The budget counts from fStartFrameTime, the start of the update, so successive passes
// share it. With bBudgetOnFirst false the first due entry runs whatever its estimate, so even an
// expensive one gets its turn.
u32 Kelto_Scheduler::RunPass(f32 fGameTime, f32 fScale, f32 fStartFrameTime, bool bBudgetOnFirst)
{
    u32 uRun = 0;
    while (m_xQueue.m_pxHead)
    {
        Kelto_Scheduler_ListNode* pxNode = m_xQueue.m_pxHead;
        Kelto_Scheduler_QueueEntry& xEntry = *pxNode->m_pxEntry;
        // Read again for each entry, since the callbacks run so far have used up time. Due times
        // are in scaled game time, the budget in unscaled frame time.
        const f32 fFrameTime = Clock().m_pfGetTimeSinceFrameStart();
        const f32 fNow = fGameTime + fScale * fFrameTime;
        if (!(xEntry.m_fDueTime < fNow))
            break;
        const f32 fRemaining = m_fTimeBudget - (fFrameTime - fStartFrameTime);
        // With 0.0018 of 0.002 used, 0.0002 remains and an entry averaging 0.00025 has to wait.
        // The pass ends there instead of trying cheaper entries behind it.
        if ((bBudgetOnFirst || uRun > 0) && !(xEntry.m_fAverageExecutionTime < fRemaining))
            break;
        RunEntry(xEntry, fFrameTime, fNow);
        ++uRun;
        ListUnlink(m_xQueue, pxNode);
        ListPushFront(m_xRanList, pxNode);
    }
    return uRun;
}

void Kelto_Scheduler::Update()
{
    m_bUpdating = true;
    const f32 fGameTime = Clock().m_pfGetGameTime();
    const f32 fStartFrameTime = Clock().m_pfGetTimeSinceFrameStart();
    const f32 fScale = Clock().m_pfGetGameTimeScale();
    const f32 fStart = fGameTime + fScale * fStartFrameTime;

    ++m_uUpdateCount;
    // The first update has no earlier one to measure from, so the smoothed interval keeps its
    // starting value of 1/30 s.
    if (m_uUpdateCount > 1)
    {
        f32 fInterval = fStart - m_fTimeOfLastUpdate;
        // The cap limits what a long stall can do to the average: from 0.0333, a capped interval
        // of 0.2 moves it to 0.035.
        if (fInterval > 0.2f)
            fInterval = 0.2f;
        m_fSmoothedInterval += (fInterval - m_fSmoothedInterval) * 0.01f;
    }
    m_fTimeOfLastUpdate = fStart;

    if (m_pxLogFile)
        Log("task exec period %%age: av %.2f%%, stddev %.2f%%\n", 100.0f * m_xExecutionPeriod.GetMean(),
            100.0f * m_xExecutionPeriod.GetStandardDeviation());

    u32 uRun = RunPass(fGameTime, fScale, fStartFrameTime, false);

    // Walked backwards because each entry is pushed to the front, which leaves the earliest
    // request at the head. Entries that ran in the first pass are no longer in the queue, so their
    // requests are dropped as already met.
    for (u32 i = m_xImmediateRequests.GetSize(); i-- > 0;)
    {
        Kelto_Scheduler_ListNode* pxNode = ListFind(m_xQueue, m_xImmediateRequests[i]);
        if (!pxNode)
            continue;
        pxNode->m_pxEntry->m_fDueTime = fStart;
        pxNode->m_pxEntry->m_bRestart = true;
        ListUnlink(m_xQueue, pxNode);
        ListPushFront(m_xQueue, pxNode);
    }
    // Cleared before the next pass, so that requests made by callbacks from here on survive until
    // the next update.
    m_xImmediateRequests.Clear();

    uRun += RunPass(fGameTime, fScale, fStartFrameTime, true);

    // Early pass: run what would be noticeably late at the next update.
    while (m_xQueue.m_pxHead)
    {
        Kelto_Scheduler_ListNode* pxNode = m_xQueue.m_pxHead;
        Kelto_Scheduler_QueueEntry& xEntry = *pxNode->m_pxEntry;
        const f32 fFrameTime = Clock().m_pfGetTimeSinceFrameStart();
        const f32 fNow = fGameTime + fScale * fFrameTime;
        const f32 fRemaining = m_fTimeBudget - (fFrameTime - fStartFrameTime);
        // Stricter than the test in RunPass: work that could still wait must fit with half its
        // average to spare.
        if (1.5f * xEntry.m_fAverageExecutionTime > fRemaining)
            break;
        // How late the entry would be if it waited for the next expected update. With a period of
        // 0.1 s the limit is 0.015 s; at an interval of 0.033 s, an entry due 0.01 s after the
        // start would be 0.023 s late and so runs now.
        const f32 fLateness = fStart + m_fSmoothedInterval - xEntry.m_fDueTime;
        if (0.15f * xEntry.m_fPeriod > fLateness)
            break;
        RunEntry(xEntry, fFrameTime, fNow);
        ++uRun;
        ++m_uNumEarlyRuns;
        ListUnlink(m_xQueue, pxNode);
        ListPushFront(m_xRanList, pxNode);
    }

    m_xExecutionTime.Add(Clock().m_pfGetTimeSinceFrameStart() - fStartFrameTime);
    m_xCallbacksPerUpdate.Add(static_cast<f32>(uRun));
    // Has to be false before the removals below, or UnregisterCallback would append each ID to the
    // array again instead of removing its entry.
    m_bUpdating = false;

    // Most recently run first.
    while (m_xRanList.m_pxHead)
    {
        Kelto_Scheduler_ListNode* pxNode = m_xRanList.m_pxHead;
        ListUnlink(m_xRanList, pxNode);
        ListInsertSorted(m_xQueue, pxNode);
    }

    // Comes after the ran list is merged back, because UnregisterCallback searches the queue
    // alone.
    for (u32 i = 0; i < m_xPendingRemovals.GetSize(); ++i)
        UnregisterCallback(m_xPendingRemovals[i]);
    m_xPendingRemovals.Clear();
}

void Kelto_Scheduler::ResetStatistics()
{
    m_fTimeOfLastUpdate = 0.0f;
    m_fSmoothedInterval = 1.0f / 30.0f;
    m_uUpdateCount = 0;
    m_xExecutionPeriod.Reset();
    m_xExecutionTime.Reset();
    m_xCallbacksPerUpdate.Reset();
}

void Kelto_Scheduler::FormatStatisticsLine(u32 uLine, char* szBuffer, u32 uBufferSize, u32& uColour) const
{
    const u32 uWHITE = 0xFFFFFFFFu, uRED = 0xFFFF0000u, uGREEN = 0xFF00FF00u;
    // Set before the early return, so the caller gets a valid colour even without a buffer. An
    // unknown line number yields an empty string in white.
    uColour = uWHITE;
    if (!szBuffer || uBufferSize == 0)
        return;
    szBuffer[0] = 0;
    switch (uLine)
    {
    case 0:
        Kelto_PrintfToBfr(szBuffer, "Number of tasks: %d", uBufferSize, true, static_cast<int>(m_xQueue.m_uCount));
        break;
    case 1:
        Kelto_PrintfToBfr(szBuffer, "Tasks executed per frame: average %f, stddev %f", uBufferSize, true,
                          static_cast<f64>(m_xCallbacksPerUpdate.GetMean()),
                          static_cast<f64>(m_xCallbacksPerUpdate.GetStandardDeviation()));
        break;
    case 2:
    {
        const f32 fMean = m_xExecutionTime.GetMean();
        // A budget of 0 or less shows 0% instead of dividing by it. A mean of 0.001 with a budget
        // of 0.002 shows 50%.
        const f32 fPercent = m_fTimeBudget > 0.0f ? 100.0f * fMean / m_fTimeBudget : 0.0f;
        Kelto_PrintfToBfr(szBuffer, "Execution time: average %f (%f%% of max), stddev %f", uBufferSize, true,
                          static_cast<f64>(fMean), static_cast<f64>(fPercent),
                          static_cast<f64>(m_xExecutionTime.GetStandardDeviation()));
        uColour = fMean > m_fTimeBudget ? uRED : uGREEN;
        break;
    }
    case 3:
        Kelto_PrintfToBfr(szBuffer, "Execution period: average %f%%, stddev %f", uBufferSize, true,
                          static_cast<f64>(100.0f * m_xExecutionPeriod.GetMean()),
                          static_cast<f64>(100.0f * m_xExecutionPeriod.GetStandardDeviation()));
        // Red once callbacks run on average more than 15% later than their periods ask.
        uColour = m_xExecutionPeriod.GetMean() > 1.15f ? uRED : uGREEN;
        break;
    case 4:
        Kelto_PrintfToBfr(szBuffer, "Average time between scheduler updates: %f", uBufferSize, true,
                          static_cast<f64>(m_fSmoothedInterval));
        break;
    default:
        break;
    }
}

void Kelto_Scheduler::RenderStatistics(f32 fX, f32 fY)
{
    // The count matches cases 0 to 4 of FormatStatisticsLine; a line added there needs a higher
    // limit here.
    for (u32 uLine = 0; uLine < 5; ++uLine)
    {
        char szLine[256];
        u32 uColour;
        FormatStatisticsLine(uLine, szLine, sizeof(szLine), uColour);
        // The finished line can contain percent signs, so it goes in as an argument and not as the
        // format.
        Kelto_Font_System::Printf(fX, fY, 1.0f, uColour, 4098, "%s", szLine);
        fY += Kelto_Font_System::GetFontHeight();
    }
}

void Kelto_Scheduler::SetLogFile(std::FILE* pxFile)
{
    if (pxFile == m_pxLogFile)
        return;
    // What is buffered belongs to the old file and is written before the switch, so that file must
    // still be open. The scheduler does not close it; that stays with the caller.
    FlushLog(true);
    m_pxLogFile = pxFile;
    if (pxFile && !m_pcLogBuffer)
    {
        m_pcLogBuffer = KELTO_NEW char[uLOG_BUFFER_SIZE];
        m_uLogFill = 0;
    }
    else if (!pxFile)
    {
        delete[] m_pcLogBuffer;
        m_pcLogBuffer = nullptr;
        m_uLogFill = 0;
    }
}

void Kelto_Scheduler::Log(const char* szFormat, ...)
{
    if (!m_pxLogFile || !m_pcLogBuffer)
        return;
    // Makes room for a full line beforehand: with more than 32511 characters stored, the buffer is
    // written out first.
    if (m_uLogFill + uLOG_LINE_SIZE > uLOG_BUFFER_SIZE - 1)
        FlushLog(false);
    va_list xArgs;
    va_start(xArgs, szFormat);
    const int iWritten = Kelto_PrintfToBfr_VaList(m_pcLogBuffer + m_uLogFill, szFormat, xArgs, uLOG_LINE_SIZE, true);
    va_end(xArgs);
    // Advances past the text but not its terminator, so the next line overwrites the terminator
    // and the log stays one unbroken text.
    if (iWritten > 0)
        m_uLogFill += static_cast<u32>(iWritten) < uLOG_LINE_SIZE ? static_cast<u32>(iWritten) : uLOG_LINE_SIZE - 1;
}

void Kelto_Scheduler::FlushLog(bool bFinal)
{
    if (!m_pxLogFile || !m_pcLogBuffer || m_uLogFill == 0)
        return;
    std::fwrite(m_pcLogBuffer, 1, m_uLogFill, m_pxLogFile);
    m_uLogFill = 0;
    // The marker opens the emptied buffer and so reaches the file with the next flush, showing
    // where the buffer filled up. A final flush leaves the buffer empty.
    if (!bFinal)
    {
        const u32 uLength = static_cast<u32>(std::strlen(szLOG_FLUSHED));
        std::memcpy(m_pcLogBuffer, szLOG_FLUSHED, uLength);
        m_uLogFill = uLength;
    }
}

u32 Kelto_Scheduler::GetNumQueued() const
{
    // During an update, entries moved to the ran list are not counted; between updates this is
    // every registered entry.
    return m_xQueue.m_uCount;
}

const Kelto_Scheduler_QueueEntry* Kelto_Scheduler::FindEntry(int iID) const
{
    if (const Kelto_Scheduler_ListNode* pxNode = ListFind(m_xQueue, iID))
        return pxNode->m_pxEntry;
    // The ran list is searched too, so that a lookup from inside a callback also finds entries
    // that have already run. The entry stays the scheduler's, and the pointer is good until it is
    // unregistered.
    if (const Kelto_Scheduler_ListNode* pxNode = ListFind(m_xRanList, iID))
        return pxNode->m_pxEntry;
    return nullptr;
}
