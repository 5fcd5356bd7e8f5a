#ifndef KELTO_TASKSYSTEM_H
#define KELTO_TASKSYSTEM_H

#include <atomic>

#include "kelto/independent/core/kelto_types.h"
#include "kelto/pc/core/kelto_platform_multithread.h"

class Kelto_Task;

// Spreads tasks over one worker per hardware thread less one. With the
// multithreaded switch off, a task stack alive or no workers, every task runs
// on the thread that starts it; the results are the same either way.
class Kelto_Task_System
{
public:
    static void Initialise();
    static void Shutdown();
    static void Reset() {}

    static void RunTask(Kelto_Task* pxTask);
    static u_int GetNumWorkerThreads();
    static bool IsShuttingDown();

    // Storage of the console variable "TaskSystem.Multithreaded".
    static bool IsMultithreaded();
    static void SetMultithreaded(bool bMultithreaded);
    static bool* GetMultithreadedVariable();

    // Set while a Kelto_Task_Stack exists.
    static void SetTaskStackActive(bool bActive);

    // Pieces of work handed to the workers since start-up: a count that did not
    // move over a stretch of frames means no worker was given anything to do.
    static u64 GetNumPiecesHandedOut();

private:
    static void WorkerLoop(void* pArg);
};

// A piece of work that several threads may run at once; the task divides
// the work among them itself.
class Kelto_Task
{
public:
    Kelto_Task();
    virtual ~Kelto_Task();
    Kelto_Task(const Kelto_Task&) = delete;
    Kelto_Task& operator=(const Kelto_Task&) = delete;

    virtual void Run() = 0;
    virtual void Prepare() = 0;

    void Start();
    void WaitForCompletion();
    bool IsFinished() const;

    void SetMaxPieces(u32 uMaxPieces) { m_uMaxPieces = uMaxPieces; }
    u32 GetMaxPieces() const { return m_uMaxPieces; }

protected:
    void SetFinished() { m_bFinished.store(true); }
    // The most threads, the starter among them, that can share the work just
    // prepared: 0 or 1 wakes no worker.
    virtual u32 GetUsefulPieces() const { return 0xFFFFFFFFu; }

private:
    friend class Kelto_Task_System;
    std::atomic<bool> m_bFinished;
    std::atomic<u32> m_uOutstandingPieces;
    Kelto_Semaphore* m_pxCompletionSemaphore;
    u32 m_uMaxPieces;
};

typedef void (*Kelto_Task_RangeFunction)(u32 uFirst, u32 uCount, u32 uTotal, void* pData);

// Runs a function over chunks of an index range; each chunk runs exactly once,
// on whichever thread claims it.
class Kelto_Task_Range : public Kelto_Task
{
public:
    Kelto_Task_Range(u32 uTotalItems, u32 uChunkSize, Kelto_Task_RangeFunction pfFunction, void* pData);
    ~Kelto_Task_Range() override;

    void Run() override;
    void Prepare() override { m_uNextChunk.store(0); }
    // Between runs only: the range the next run covers.
    void SetTotalItems(u32 uTotalItems) { m_uTotalItems = uTotalItems; }
    u32 GetTotalItems() const { return m_uTotalItems; }

protected:
    u32 GetUsefulPieces() const override;

private:
    Kelto_Task_RangeFunction m_pfFunction;
    u32 m_uTotalItems;
    std::atomic<u32> m_uNextChunk;
    u32 m_uChunkSize;
    void* m_pData;
};

typedef void (*Kelto_Task_FunctionPointer)();

// Runs one function once, on the first thread that reaches it.
class Kelto_Task_Function : public Kelto_Task
{
public:
    explicit Kelto_Task_Function(Kelto_Task_FunctionPointer pfFunction);
    ~Kelto_Task_Function() override;

    void Run() override;
    void Prepare() override { m_uRunCounter.store(0); }

private:
    Kelto_Task_FunctionPointer m_pfFunction;
    std::atomic<u32> m_uRunCounter;
};

#endif
