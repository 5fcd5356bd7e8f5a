#include "kelto/independent/core/threads/kelto_tasksystem.h"

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_printf.h"
#include "kelto/independent/core/threads/kelto_lockfreepipe.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/interface/kelto_commandconsole.h"

namespace
{
std::atomic<bool> s_bShuttingDown(false);
u_int s_uNumWorkerThreads = 0;
Kelto_LockFreePipe* s_pxPipe = nullptr;
Kelto_Semaphore* s_pxThreadsTerminated = nullptr;
// Read and written by the thread that starts tasks (the main thread).
bool s_bMultithreadedVariable = true;
std::atomic<bool> s_bTaskStackActive(false);
std::atomic<u64> s_uPiecesHandedOut(0);
} // namespace

void Kelto_Task_System::Initialise()
{
    s_bShuttingDown.store(false);
    const u_int uHardwareThreads = Kelto_Thread_System::GetNumHardwareThreads();
    KELTO_ASSERT(Kelto_Thread_System::GetNumHardwareThreads(), "Code bug: can't be zero hardware threads");
    s_uNumWorkerThreads = uHardwareThreads > 1 ? uHardwareThreads - 1 : 0;
    if (s_uNumWorkerThreads == 0)
        return;

    s_pxPipe = KELTO_NEW Kelto_LockFreePipe(64);
    s_pxThreadsTerminated = KELTO_NEW Kelto_Semaphore("KTS_ThreadsTerminated", 0, s_uNumWorkerThreads);
    u_int uStarted = 0;
    for (u_int i = 0; i < s_uNumWorkerThreads; ++i)
    {
        char szName[32];
        Kelto_PrintfToBfr(szName, "Kelto_Task_System_%d", sizeof(szName), true, static_cast<int>(i));
        if (Kelto_Thread_System::CreateThread(szName, WorkerLoop, nullptr, KELTO_MULTITHREAD_STACK_DEFAULT))
            ++uStarted;
    }
    // Pieces are only handed to threads that run.
    s_uNumWorkerThreads = uStarted;
    Kelto_CommandConsole::AddVar_Bool(u"TaskSystem.Multithreaded", GetMultithreadedVariable());
}

void Kelto_Task_System::Shutdown()
{
    if (s_uNumWorkerThreads == 0)
    {
        delete s_pxThreadsTerminated;
        s_pxThreadsTerminated = nullptr;
        delete s_pxPipe;
        s_pxPipe = nullptr;
        return;
    }
    s_bShuttingDown.store(true);
    for (u_int i = 0; i < s_uNumWorkerThreads; ++i)
        s_pxPipe->Push(nullptr);
    for (u_int i = 0; i < s_uNumWorkerThreads; ++i)
        s_pxThreadsTerminated->Wait();
    delete s_pxThreadsTerminated;
    s_pxThreadsTerminated = nullptr;
    delete s_pxPipe;
    s_pxPipe = nullptr;
    s_uNumWorkerThreads = 0;
    // Every worker has gone: from here tasks run inline on their starter, and
    // a flag left set would finish every later task before it did any work.
    s_bShuttingDown.store(false);
}

void Kelto_Task_System::WorkerLoop(void*)
{
    for (;;)
    {
        Kelto_Task* pxTask = static_cast<Kelto_Task*>(s_pxPipe->Pop());
        if (!pxTask)
            break;
        if (!pxTask->IsFinished())
            pxTask->Run();
        // After this release the starter may destroy the task.
        if (pxTask->m_pxCompletionSemaphore)
            pxTask->m_pxCompletionSemaphore->Release();
        if (s_bShuttingDown.load())
            break;
    }
    // The shutdown may go on to the leak report as soon as this release is seen:
    // the thread's own name must be freed before it, not after.
    Platform_FreeThreadName();
    s_pxThreadsTerminated->Release();
}

void Kelto_Task_System::RunTask(Kelto_Task* pxTask)
{
    KELTO_ASSERT(pxTask, "Code bug: task pointer was null.");
    if (!pxTask)
        return;
    if (pxTask->m_uOutstandingPieces.load() != 0)
    {
        pxTask->WaitForCompletion();
        return;
    }
    pxTask->Prepare();
    pxTask->m_bFinished.store(false);
    // Each piece costs a worker's wake-up and a semaphore round trip, and the
    // starter takes a share itself when it waits: a task with at most one
    // share of work runs (and finishes) on its starter, and no more pieces go
    // out than the task has separate work for besides the starter's.
    const u32 uUseful = pxTask->GetUsefulPieces();
    if (uUseful > 1 && !s_bTaskStackActive.load() && s_bMultithreadedVariable && s_uNumWorkerThreads > 0 &&
        pxTask->m_pxCompletionSemaphore && s_pxPipe)
    {
        u32 uPieces = pxTask->m_uMaxPieces;
        if (uPieces < 1)
            uPieces = 1;
        if (uPieces > s_uNumWorkerThreads)
            uPieces = s_uNumWorkerThreads;
        if (uPieces > uUseful - 1)
            uPieces = uUseful - 1;
        for (u32 i = 0; i < uPieces; ++i)
        {
            pxTask->m_uOutstandingPieces.fetch_add(1);
            s_uPiecesHandedOut.fetch_add(1, std::memory_order_relaxed);
            s_pxPipe->Push(pxTask);
        }
    }
    else
    {
        pxTask->Run();
    }
}

u_int Kelto_Task_System::GetNumWorkerThreads()
{
    return s_uNumWorkerThreads;
}

bool Kelto_Task_System::IsShuttingDown()
{
    return s_bShuttingDown.load();
}

bool Kelto_Task_System::IsMultithreaded()
{
    return s_bMultithreadedVariable;
}

void Kelto_Task_System::SetMultithreaded(bool bMultithreaded)
{
    s_bMultithreadedVariable = bMultithreaded;
}

bool* Kelto_Task_System::GetMultithreadedVariable()
{
    return &s_bMultithreadedVariable;
}

void Kelto_Task_System::SetTaskStackActive(bool bActive)
{
    s_bTaskStackActive.store(bActive);
}

u64 Kelto_Task_System::GetNumPiecesHandedOut()
{
    return s_uPiecesHandedOut.load(std::memory_order_relaxed);
}

// ---------------------------------------------------------------------------
// Kelto_Task

Kelto_Task::Kelto_Task()
    : m_bFinished(false), m_uOutstandingPieces(0), m_pxCompletionSemaphore(nullptr), m_uMaxPieces(s_uNumWorkerThreads)
{
    if (s_uNumWorkerThreads > 0)
        m_pxCompletionSemaphore = KELTO_NEW Kelto_Semaphore("KeltoTaskFinished", 0, s_uNumWorkerThreads);
}

Kelto_Task::~Kelto_Task()
{
    // Derived tasks wait in their own destructors; this only keeps the
    // semaphore alive for pieces of a task type that forgot to.
    SetFinished();
    WaitForCompletion();
    delete m_pxCompletionSemaphore;
}

void Kelto_Task::Start()
{
    Kelto_Task_System::RunTask(this);
}

void Kelto_Task::WaitForCompletion()
{
    const u32 uOutstanding = m_uOutstandingPieces.load();
    if (uOutstanding == 0)
        return;
    if (!IsFinished())
        Run();
    if (m_pxCompletionSemaphore)
    {
        for (u32 i = 0; i < uOutstanding; ++i)
            m_pxCompletionSemaphore->Wait();
    }
    m_uOutstandingPieces.store(0);
}

bool Kelto_Task::IsFinished() const
{
    return m_bFinished.load() || s_bShuttingDown.load();
}

// ---------------------------------------------------------------------------
// Kelto_Task_Range

Kelto_Task_Range::Kelto_Task_Range(u32 uTotalItems, u32 uChunkSize, Kelto_Task_RangeFunction pfFunction, void* pData)
    : m_pfFunction(pfFunction), m_uTotalItems(uTotalItems), m_uNextChunk(0), m_uChunkSize(uChunkSize ? uChunkSize : 1), m_pData(pData)
{
}

Kelto_Task_Range::~Kelto_Task_Range()
{
    SetFinished();
    WaitForCompletion();
}

u32 Kelto_Task_Range::GetUsefulPieces() const
{
    return static_cast<u32>((static_cast<u64>(m_uTotalItems) + m_uChunkSize - 1) / m_uChunkSize);
}

void Kelto_Task_Range::Run()
{
    while (!IsFinished())
    {
        const u64 uChunk = m_uNextChunk.fetch_add(1);
        // 64-bit product: a large chunk index must not wrap back into the range.
        const u64 uFirst = uChunk * m_uChunkSize;
        if (uFirst >= m_uTotalItems)
        {
            SetFinished();
            return;
        }
        const u32 uLeft = m_uTotalItems - static_cast<u32>(uFirst);
        const u32 uCount = uLeft < m_uChunkSize ? uLeft : m_uChunkSize;
        if (m_pfFunction)
            m_pfFunction(static_cast<u32>(uFirst), uCount, m_uTotalItems, m_pData);
    }
}

// ---------------------------------------------------------------------------
// Kelto_Task_Function

Kelto_Task_Function::Kelto_Task_Function(Kelto_Task_FunctionPointer pfFunction) : m_pfFunction(pfFunction), m_uRunCounter(0)
{
    SetMaxPieces(1);
}

Kelto_Task_Function::~Kelto_Task_Function()
{
    SetFinished();
    WaitForCompletion();
}

void Kelto_Task_Function::Run()
{
    if (IsFinished())
        return;
    if (m_uRunCounter.fetch_add(1) == 0)
    {
        if (m_pfFunction)
            m_pfFunction();
    }
    else
    {
        SetFinished();
    }
}
