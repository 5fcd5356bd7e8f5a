/*
 * Loads a queue of files and callbacks in order, on a worker thread or, in synchronous mode,
 * inside Update or WaitForLoad. A caller fills the queue while the state is inactive, calls
 * StartLoad, then calls Update until IsLoadFinished; ResetQueue clears the results before the next
 * queue is filled. The worker reports its end through s_bLoadComplete, and the main thread takes
 * s_eState on from there, through the wait for continue and the closing of the loading screen.
 * Work meant for the main thread goes back through the single slot s_pxHandedOver while the worker
 * blocks.
 */
#include "kelto/independent/fileaccess/kelto_asyncloader.h"
#include "kelto/independent/chunksystem/kelto_chunk_cutcount.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "kelto/independent/chunksystem/kelto_chunk_loader.h"
#include "kelto/independent/core/kelto_callback.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_multithread.h"
#include "kelto/independent/core/kelto_printf.h"
#include "kelto/independent/core/kelto_texture_management.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/resources/kelto_resourcesystem.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_debugtext.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/independent/fileaccess/kelto_fileaccess.h"
#include "kelto/independent/guimenu/kelto_guimenu_menupage.h"
#include "kelto/independent/guimenu/kelto_guimenu_system.h"
#include "kelto/independent/input/kelto_controlmanager.h"
#include "kelto/independent/input/kelto_input.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/interface/kelto_commandconsole_scope.h"
#include "kelto/pc-cli/core/kelto_platform_enginehooks.h"
#include "kelto/pc/core/kelto_platform_multithread.h"

namespace
{

// One slot of the queue, either a file or a callback as bIsCallback tells. Slots are reused, and
// ReleaseItem brings one back to its empty state.
struct LoadQueueItem
{
    char xFileName[uKELTO_ASYNCLOADER_FILENAME_LENGTH];
    // Owned by the slot and deleted by ReleaseItem. Null for a file, and also for a callback that
    // was empty when it was queued.
    Kelto_Callback* xCallback;
    bool bIsCallback;
    // Stays false for an item that failed, was not reached, or was under way when an abort came.
    bool bCompletedSuccessfully;
    // Size on disk, for the progress.
    u32 uFileSize;
    // Why a file failed (null: it did not).
    const char* szFailure;
};

LoadQueueItem s_axLoadQueue[uKELTO_ASYNCLOADER_MAX_QUEUE_LEN];
u32 s_uLoadQueueLen = 0;

// Written by the main thread's functions alone. ProcessQueue does not touch it, so a load whose
// work is done still counts as active until Update or WaitForLoad has noticed.
std::atomic<s32> s_eState{KELTO_ASYNC_LOADING_INACTIVE};
std::atomic<bool> s_bLoadComplete{false};
// Stops the queue between items; Kelto_Chunk_RequestAbort is what cuts short the file being read.
std::atomic<bool> s_bAbortRequested{false};
std::atomic<bool> s_bThreadRunning{false};
bool s_bSynchronous = false;
// Survives Shutdown, unlike s_bSynchronous, so it applies to later initialisations as well.
bool s_bForceSynchronous = false;
bool s_bInitialised = false;

Kelto_Semaphore* s_pxSemaphore = nullptr;
// Guards the progress figures alone. The hand-over and the end signals use s_xSignalMutex.
Kelto_Mutex* s_pxMutex = nullptr;

// Lets the main thread wait for the end of a load and for the worker's exit without polling.
std::mutex s_xSignalMutex;
// Shared by three events: work handed over, work done, and the end of a load or of the thread.
// Waiters therefore test their own condition on waking, and the signalling side uses notify_all.
std::condition_variable s_xSignal;
bool s_bThreadExited = true;
// What a reader on the worker hands over to the main thread (Kelto_Chunk_RunOnMainThread), under
// s_xSignalMutex and told through s_xSignal: the work the worker waits on, null when none.
const std::function<void()>* s_pxHandedOver = nullptr;
// True on the worker's thread alone, which lets HandToMainThread tell whether it is already on the
// main thread's side.
thread_local bool t_bOnWorker = false;

// Under s_pxMutex while threaded.
float s_fCompletedFraction = 0.0f;
// The share of the whole queue's bytes that the file being read stands for, from 0 to 1.
float s_fCurrentItemFraction = 0.0f;
s32 s_iCurrentFileHandle = KELTO_INVALID_HANDLE;

// The figure shown outside, also bound to the console variable Load.Progress. RefreshProgress
// works it out on the main thread from the values the worker maintains.
float s_fProgress = 0.0f;
bool s_bProgressTrackingEnabled = true;
// While false, a completed load is held in the wait-for-continue state.
bool s_bReadyToContinue = true;
bool s_bAutoFinish = true;
u64 s_uStartTicks = 0;

u32 s_uLoadingScreenPageID = 0;
// The pages the loading screen's menu file added, released when the screen closes.
u32 s_auLoadingScreenPages[KELTO_GUIMENU_MAX_MENU_PAGES];
u32 s_uNumLoadingScreenPages = 0;
bool s_bScreenShown = false;
bool s_bUpdateInput = false;

const char* const s_szLoadingScreenBankName = "LoadingScreen";
const int s_iLoadingScreenTextureGroup = 5;

// Holds s_pxMutex for a scope. Without a mutex, as when the loader was initialised synchronous, it
// does nothing, so the progress code is the same in both modes.
class ProgressLock
{
public:
    ProgressLock()
    {
        if (s_pxMutex)
            s_pxMutex->Lock();
    }
    ~ProgressLock()
    {
        if (s_pxMutex)
            s_pxMutex->Unlock();
    }
    ProgressLock(const ProgressLock&) = delete;
    ProgressLock& operator=(const ProgressLock&) = delete;
};

bool IsBlank(const char* sz)
{
    return !sz || !*sz;
}

// Compares without regard to the case of the letters A to Z: "Level.DAT" matches "level.dat".
// Other characters, slashes included, must be identical. Neither pointer may be null; the callers
// test for that.
bool NamesMatch(const char* szA, const char* szB)
{
    for (;; ++szA, ++szB)
    {
        char a = *szA;
        char b = *szB;
        if (a >= 'A' && a <= 'Z')
            a = (char)(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z')
            b = (char)(b - 'A' + 'a');
        if (a != b)
            return false;
        if (!a)
            return true;
    }
}

// Size of the file as stored, compressed or not.
u32 FileSizeOnDisk(const char* szName)
{
    const s32 iHandle = Kelto_FileAccess::OpenRaw(szName, true);
    // A file that cannot be opened counts as 0 bytes, and so adds nothing to the total that
    // progress is measured against.
    if (iHandle == KELTO_INVALID_HANDLE)
        return 0;
    const u32 uSize = Kelto_FileAccess::GetFileSize(iHandle);
    Kelto_FileAccess::Close(iHandle, true);
    return uSize;
}

// What the operator is told of a file that did not load.
const char* DescribeFailure(const char* szName, bool bOpened)
{
    // The order narrows the cause down: a file that opened failed in its content, and only then
    // are existence and size asked about. The answers are string literals, so a queue item can
    // keep the pointer without owning it.
    if (bOpened)
        return "the file is damaged or cut short";
    if (!Kelto_FileAccess::Platform_FileExists(szName))
        return "the file does not exist";
    if (Kelto_FileAccess::Platform_GetFileSizeFromPath(szName) == 0)
        return "the file is empty";
    return "the file cannot be read";
}

void SignalLoadComplete()
{
    // The flag is set under the mutex the waiters test it with. Set outside, it could change
    // between a waiter's test and its sleep, and the wake-up would be lost.
    std::lock_guard<std::mutex> xLock(s_xSignalMutex);
    s_bLoadComplete.store(true);
    s_xSignal.notify_all();
}

// The worker's runner: the work runs on the main thread at its next loader update (or while it
// waits for the worker), and the worker goes on once it has run.
void HandToMainThread(const std::function<void()>& xWork)
{
    // Already off the worker, as in a synchronous load, so waiting for the main thread would be
    // waiting for itself.
    if (!t_bOnWorker)
    {
        xWork();
        return;
    }
    std::unique_lock<std::mutex> xLock(s_xSignalMutex);
    // One slot is enough, since the one worker blocks here until its work has run. That wait also
    // keeps xWork, a reference to the caller's object, alive for the main thread.
    s_pxHandedOver = &xWork;
    s_xSignal.notify_all();
    s_xSignal.wait(xLock, [] { return s_pxHandedOver == nullptr; });
}

// Main thread: runs what the worker handed over, if anything. Answers whether there was something.
bool RunHandedOverWork()
{
    const std::function<void()>* pxWork = nullptr;
    {
        // The lock covers just the look at the slot. The work itself runs unlocked, because
        // std::mutex is not recursive and work that came back to this mutex would deadlock.
        std::lock_guard<std::mutex> xLock(s_xSignalMutex);
        pxWork = s_pxHandedOver;
    }
    if (!pxWork)
        return false;
    // The worker waits until it is cleared, so the work it points at lives until then.
    (*pxWork)();
    // Cleared after the work has run, not before: a null slot is what releases the worker.
    std::lock_guard<std::mutex> xLock(s_xSignalMutex);
    s_pxHandedOver = nullptr;
    s_xSignal.notify_all();
    return true;
}

// Main thread: waits until the condition holds (under s_xSignalMutex), running the work the
// worker hands over meanwhile.
template <class F>
void WaitRunningHandedOverWork(F&& xDone)
{
    for (;;)
    {
        {
            std::unique_lock<std::mutex> xLock(s_xSignalMutex);
            // Wakes for either reason but returns only when the slot is empty. If the condition
            // holds while work is pending, the work runs first and the loop tests again, so the
            // worker is not left blocked.
            s_xSignal.wait(xLock, [&] { return xDone() || s_pxHandedOver != nullptr; });
            if (!s_pxHandedOver)
                return;
        }
        RunHandedOverWork();
    }
}

// Main thread: the loader update's pause, in which what the worker hands over runs at once, so
// that a reader's entering (one for each entity of a level) costs the worker no frame.
void PauseRunningHandedOverWork(float fSeconds)
{
    // No semaphore means no worker that could hand anything over, so a plain sleep will do.
    if (!s_pxSemaphore)
    {
        Kelto_Thread_System::Sleep(fSeconds, false);
        return;
    }
    // A fixed end time, so that running work uses up part of the pause instead of starting it
    // afresh. With a pause of 0.01 s and work that takes 0.004 s, about 0.006 s are left to wait.
    const auto xEnd = std::chrono::steady_clock::now() + std::chrono::duration<float>(fSeconds);
    for (;;)
    {
        {
            std::unique_lock<std::mutex> xLock(s_xSignalMutex);
            // False means the time is up and the slot is empty. Work already waiting when the time
            // runs out is still run, so the pause can last longer than asked.
            if (!s_xSignal.wait_until(xLock, xEnd, [] { return s_pxHandedOver != nullptr; }))
                return;
        }
        RunHandedOverWork();
    }
}

void ReleaseItem(LoadQueueItem& xItem)
{
    // Deleting null is harmless, so this serves file items and slots that are already empty too.
    delete xItem.xCallback;
    xItem.xCallback = nullptr;
    xItem.xFileName[0] = 0;
    xItem.bIsCallback = false;
    xItem.bCompletedSuccessfully = false;
    xItem.uFileSize = 0;
    xItem.szFailure = nullptr;
}

} // namespace

void Kelto_AsyncLoader::SetForceSynchronous(bool bForce)
{
    // Read by Initialise alone, so it has to be set before that call to have an effect.
    s_bForceSynchronous = bForce;
}

namespace
{
bool Command_SetReadyToContinue(bool bValue, bool bNoParameter, bool bHelp)
{
    // Help is answered first, then a call without a value, which prints the current setting. The
    // value is applied only when neither is the case.
    if (bHelp)
    {
        Kelto_CommandConsole::Printf("Sets the value of the 'ready to continue' variable at the end of the loading "
                                     "process.");
        return true;
    }
    if (bNoParameter)
    {
        Kelto_CommandConsole::Printf_Wide(u"UserReadyToContinue: %ls", s_bReadyToContinue ? u"TRUE" : u"FALSE");
        return true;
    }
    Kelto_AsyncLoader::SetReadyToContinue(bValue);
    return true;
}
} // namespace

void Kelto_AsyncLoader::Initialise(bool bSynchronous)
{
    if (s_bInitialised)
    {
        KELTO_ASSERT(!s_bInitialised, "Kelto_AsyncLoader initialised twice");
        return;
    }
    // Either request is enough for synchronous mode, in which no thread, semaphore or mutex is
    // made.
    s_bSynchronous = bSynchronous || s_bForceSynchronous;
    if (!s_bSynchronous)
    {
        KELTO_ASSERT((s_eState == KELTO_ASYNC_LOADING_INACTIVE) && !s_uLoadQueueLen, "");
        s_pxSemaphore = KELTO_NEW Kelto_Semaphore("Kelto_AsyncLoader Semaphore", 0, 1);
        s_pxMutex = KELTO_NEW Kelto_Mutex();
        {
            std::lock_guard<std::mutex> xLock(s_xSignalMutex);
            // Set before the thread is created. Set afterwards, it could overwrite the true that a
            // worker which had already left had stored, and Shutdown would wait for ever.
            s_bThreadExited = false;
        }
        // Must be true before the worker starts, because its loop tests the flag first and would
        // leave at once.
        s_bThreadRunning.store(true);
        Kelto_Chunk_SetMainThreadRunner(&HandToMainThread);
        if (!Kelto_Thread_System::CreateThread("Kelto_AsyncLoader Thread", &Kelto_AsyncLoader::ThreadLoop, nullptr,
                                               KELTO_MULTITHREAD_STACK_DEFAULT))
        {
            // Without a worker every load runs inside Update.
            Kelto_Chunk_SetMainThreadRunner(nullptr);
            s_bThreadRunning.store(false);
            {
                std::lock_guard<std::mutex> xLock(s_xSignalMutex);
                s_bThreadExited = true;
            }
            delete s_pxSemaphore;
            // The null pointer matters as much as the mode: StartLoad, Shutdown and the pause in
            // Update take it to mean that there is no worker.
            s_pxSemaphore = nullptr;
            s_bSynchronous = true;
        }
    }
    // Once per console: a second initialisation finds them there.
    if (!Kelto_CommandConsole::VarExists(u"Load.Progress"))
    {
        Kelto_CommandConsole_AccessScope xScope(KELTO_CONSOLE_ACCESS_GUIMENU);
        Kelto_CommandConsole::AddVar_Float(u"Load.Progress", &s_fProgress, 0.0f, 1.0f)->SetReadOnly();
        // Read-only as a variable; the command added next to it is the console's way to change the
        // value.
        Kelto_CommandConsole::AddVar_Bool(u"Load.ReadyToContinue", &s_bReadyToContinue)->SetReadOnly();
        Kelto_CommandConsole::AddCmd_Bool(u"Load.SetReadyToContinue", Command_SetReadyToContinue);
    }
    s_bInitialised = true;
    ResetQueue();
}

void Kelto_AsyncLoader::Shutdown()
{
    if (!s_bInitialised)
        return;
    KELTO_ASSERT(s_eState == KELTO_ASYNC_LOADING_INACTIVE, "Shutting down Kelto_AsyncLoader while still active.");
    if (s_eState.load() == KELTO_ASYNC_LOADING_ACTIVE && !s_bLoadComplete.load())
    {
        // A load still running is cut short at its next chunk, so that the wait below is short.
        s_bAbortRequested.store(true);
        Kelto_Chunk_RequestAbort();
    }
    if (s_pxSemaphore)
    {
        // The flag is cleared before the semaphore is released, so the worker woken by that
        // release sees it and leaves instead of going through the queue again.
        s_bThreadRunning.store(false);
        s_pxSemaphore->Release();
        // The worker may still be inside the semaphore or the queue: both must outlive it. It may
        // also wait on the main thread for a reader's entering, which runs here.
        WaitRunningHandedOverWork([] { return s_bThreadExited; });
        Kelto_Chunk_SetMainThreadRunner(nullptr);
    }
    delete s_pxSemaphore;
    s_pxSemaphore = nullptr;
    // The worker takes this mutex for its progress figures, so it goes only after the wait for the
    // thread's exit.
    delete s_pxMutex;
    s_pxMutex = nullptr;
    s_bAbortRequested.store(false);
    s_eState.store(KELTO_ASYNC_LOADING_INACTIVE);
    for (LoadQueueItem& xItem : s_axLoadQueue)
        ReleaseItem(xItem);
    s_uLoadQueueLen = 0;
    // The next initialisation chooses the mode again: a synchronous loader shut down must not
    // go on loading in place for a program that never initialises it again.
    s_bSynchronous = false;
    s_bInitialised = false;
}

void Kelto_AsyncLoader::ThreadLoop(void*)
{
    t_bOnWorker = true;
    while (s_bThreadRunning.load())
    {
        s_pxSemaphore->Wait();
        // Tested again after the wake-up, since Shutdown releases the same semaphore to end the
        // thread as StartLoad does to begin a load.
        if (!s_bThreadRunning.load())
            break;
        ProcessQueue();
    }
    // Freed before the signal: the shutdown may report leaks as soon as it sees it.
    Platform_FreeThreadName();
    std::lock_guard<std::mutex> xLock(s_xSignalMutex);
    s_bThreadExited = true;
    s_xSignal.notify_all();
}

// Empties every slot and makes the loader ready for a new queue. The results of the last load are
// lost with it, so ask for them first. A load whose work is done may be reset even if Update has
// not yet noticed its end.
void Kelto_AsyncLoader::ResetQueue()
{
    if (s_eState.load() == KELTO_ASYNC_LOADING_ACTIVE && !s_bLoadComplete.load())
    {
        // The worker is going through the queue right now.
        KELTO_ASSERT(false, "Cannot reset the load queue during loading");
        return;
    }
    s_eState.store(KELTO_ASYNC_LOADING_INACTIVE);
    for (LoadQueueItem& xItem : s_axLoadQueue)
        ReleaseItem(xItem);
    s_uLoadQueueLen = 0;
    s_fProgress = 0.0f;
    {
        ProgressLock xLock;
        s_fCompletedFraction = 0.0f;
    }
    s_bAbortRequested.store(false);
}

// The common gate for adding: the loader must be inactive and a slot must be free. On success the
// slot at s_uLoadQueueLen is empty, and the caller fills it and then raises the length.
bool Kelto_AsyncLoader::CanAddItem()
{
    if (s_eState.load() != KELTO_ASYNC_LOADING_INACTIVE)
    {
        // The worker reads the queue without a lock: it may only change while nothing runs.
        KELTO_ASSERT(s_eState == KELTO_ASYNC_LOADING_INACTIVE, "Cannot add item to load queue during loading");
        return false;
    }
    if (s_uLoadQueueLen >= uKELTO_ASYNCLOADER_MAX_QUEUE_LEN)
    {
        KELTO_ASSERTF(s_uLoadQueueLen < uKELTO_ASYNCLOADER_MAX_QUEUE_LEN,
                      "Load queue is full (%u items) - item not added", uKELTO_ASYNCLOADER_MAX_QUEUE_LEN);
        return false;
    }
    KELTO_ASSERT(!s_uLoadQueueLen || !s_axLoadQueue[s_uLoadQueueLen - 1].bCompletedSuccessfully,
                 "Failed to reset before adding more items to load queue");
    KELTO_ASSERT(IsBlank(s_axLoadQueue[s_uLoadQueueLen].xFileName) && !s_axLoadQueue[s_uLoadQueueLen].xCallback,
                 "Queue item wasn't reset correctly");
    ReleaseItem(s_axLoadQueue[s_uLoadQueueLen]);
    return true;
}

// Copies the name into the slot, so the caller's string need not outlive the call. Returns false
// without changing the queue when CanAddItem refuses; true means queued, not that the file exists.
bool Kelto_AsyncLoader::AddFileToQueue(const char* szFilename)
{
    if (!CanAddItem())
        return false;
    KELTO_ASSERT(szFilename && *szFilename, "No filename specified");
    LoadQueueItem& xItem = s_axLoadQueue[s_uLoadQueueLen];
    Kelto_PrintfToBfr(xItem.xFileName, "%s", sizeof(xItem.xFileName), true, szFilename ? szFilename : "");
    xItem.bIsCallback = false;
    xItem.bCompletedSuccessfully = false;
    xItem.szFailure = nullptr;
    ++s_uLoadQueueLen;
    return true;
}

u32 Kelto_AsyncLoader::GetQueueLength() { return s_uLoadQueueLen; }

const char* Kelto_AsyncLoader::GetQueuedFileName(u32 uIndex)
{
    // Null for a callback as well as for an index past the end, so a caller walking the queue
    // should go by GetQueueLength and not stop at the first null.
    if (uIndex >= s_uLoadQueueLen || s_axLoadQueue[uIndex].bIsCallback)
        return nullptr;
    return s_axLoadQueue[uIndex].xFileName;
}

bool Kelto_AsyncLoader::AddCallbackToQueue(const Kelto_Callback& xCallback)
{
    if (!CanAddItem())
        return false;
    LoadQueueItem& xItem = s_axLoadQueue[s_uLoadQueueLen];
    // The queue keeps its own clone, so the caller's callback may go out of scope before the load
    // runs. An empty one is stored as null and still takes a place in the order.
    xItem.xCallback = xCallback.IsEmpty() ? nullptr : xCallback.Clone();
    xItem.bIsCallback = true;
    xItem.bCompletedSuccessfully = false;
    xItem.szFailure = nullptr;
    ++s_uLoadQueueLen;
    return true;
}

// Selects the resource bank, creating it if it is not there yet, and starts the queue. In
// synchronous mode nothing is loaded here: the next Update or WaitForLoad does the work.
void Kelto_AsyncLoader::StartLoad(u32 uResourceBankHash, const char* szResourceBankName, int iTextureResettableGroup)
{
    if (Kelto_Resource_System::FindResourceBankIndex(uResourceBankHash) >= 0)
    {
        Kelto_Resource_System::SetCurrentResourceBank(uResourceBankHash);
        Kelto_Texture_Management::SetCurrentGroup(iTextureResettableGroup);
    }
    else
    {
        Kelto_Resource_System::CreateResourceBank(uResourceBankHash, szResourceBankName, iTextureResettableGroup);
    }
    if (s_eState.load() != KELTO_ASYNC_LOADING_INACTIVE)
    {
        KELTO_ASSERT(s_eState == KELTO_ASYNC_LOADING_INACTIVE, "Already loading");
        return;
    }
    {
        ProgressLock xLock;
        s_fCompletedFraction = 0.0f;
    }
    // Cleared before the worker is released. A short queue might be finished at once, and clearing
    // the flag afterwards would wipe out its end signal.
    s_bLoadComplete.store(false);
    s_bAbortRequested.store(false);
    s_uStartTicks = Kelto_Timers::GetPerformanceTicks();
    s_eState.store(KELTO_ASYNC_LOADING_ACTIVE);
    if (!s_bSynchronous && s_pxSemaphore)
        s_pxSemaphore->Release();
}

// Goes through the queue from first item to last, on the worker or on the caller's thread in
// synchronous mode. A file that fails is noted and the next one still runs; only an abort stops
// the loop. Completion is signalled in both cases, so it says nothing about success.
void Kelto_AsyncLoader::ProcessQueue()
{
    KELTO_ASSERT(!s_bLoadComplete, "Load already completed?");
    // 64 bits, because the sum of several 32-bit file sizes may not fit in 32.
    u64 uTotalBytes = 0;
    // The sizes are gathered before anything is read, because a file's share of the progress needs
    // the total. Callbacks add no bytes, so the progress stands still while one runs.
    if (s_bProgressTrackingEnabled)
    {
        for (u32 uItem = 0; uItem < s_uLoadQueueLen; ++uItem)
        {
            LoadQueueItem& xItem = s_axLoadQueue[uItem];
            xItem.uFileSize = 0;
            if (xItem.bIsCallback)
                continue;
            KELTO_ASSERT(!IsBlank(s_axLoadQueue[uItem].xFileName), "Missing filename");
            const u32 uFileSize = IsBlank(xItem.xFileName) ? 0 : FileSizeOnDisk(xItem.xFileName);
            KELTO_ASSERTF(uFileSize > 0, "File %s has zero size (missing?)", xItem.xFileName);
            xItem.uFileSize = uFileSize;
            uTotalBytes += uFileSize;
        }
    }
    Kelto_DebugPrintf("Kelto_AsyncLoader: Started processing queue @ %.4f\n", (double)Kelto_Timers::GetRealTime());
    u64 uBytesDone = 0;
    {
        ProgressLock xLock;
        s_fCompletedFraction = 0.0f;
    }

    for (u32 uItem = 0; uItem < s_uLoadQueueLen; ++uItem)
    {
        LoadQueueItem& xItem = s_axLoadQueue[uItem];
        // An abort that came between items stops the queue before the next one starts.
        if (s_bAbortRequested.load())
        {
            Kelto_DebugPrintf("Kelto_AsyncLoader: ERROR: load aborted during item %u\n", uItem);
            break;
        }
        bool bSucceeded = false;
        bool bOpened = false;
        if (xItem.bIsCallback)
        {
            Kelto_DebugPrintf("Kelto_AsyncLoader: [item %u] Executing callback...\n", uItem);
            if (xItem.xCallback)
                xItem.xCallback->Call();
            // Running is all that is asked of a callback, so its item succeeds even when there was
            // nothing to call.
            bSucceeded = true;
        }
        else
        {
            Kelto_DebugPrintf("Kelto_AsyncLoader: [item %u] Loading file '%s'...\n", uItem, xItem.xFileName);
            const s32 iHandle = Kelto_FileAccess::Open(xItem.xFileName, false);
            bOpened = iHandle != KELTO_INVALID_HANDLE;
            if (iHandle != KELTO_INVALID_HANDLE)
            {
                if (s_bProgressTrackingEnabled)
                {
                    ProgressLock xLock;
                    // The handle and its share are set under one lock, so RefreshProgress cannot
                    // pair this file's position with the share of the previous one. For files of
                    // 300 and 100 bytes the shares are 0.75 and 0.25.
                    s_iCurrentFileHandle = iHandle;
                    s_fCurrentItemFraction =
                        uTotalBytes ? (float)((double)xItem.uFileSize / (double)uTotalBytes) : 0.0f;
                }
                // A chunk cut to the data that is there lets the readers go on, but the file
                // did not come whole.
                const u32 uCutBefore = Kelto_Chunk_GetCutChunkCount();
                bSucceeded = Kelto_Chunk_ProcessOpenFile(iHandle) && Kelto_Chunk_GetCutChunkCount() == uCutBefore;
                if (s_bProgressTrackingEnabled)
                {
                    // The handle is withdrawn and the file's bytes are added in one step. Done
                    // separately, the main thread could see the file counted twice or not at all,
                    // and the progress would jump.
                    ProgressLock xLock;
                    s_iCurrentFileHandle = KELTO_INVALID_HANDLE;
                    uBytesDone += xItem.uFileSize;
                    s_fCompletedFraction = uTotalBytes ? (float)((double)uBytesDone / (double)uTotalBytes) : 0.0f;
                }
                Kelto_FileAccess::Close(iHandle, false);
            }
        }
        if (!bSucceeded)
        {
            xItem.szFailure = DescribeFailure(xItem.xFileName, bOpened);
            Kelto_DebugPrintf("Kelto_AsyncLoader: ERROR: Couldn't load file %s\n", xItem.xFileName);
            KELTO_ASSERTF(false, "Couldn't load file %s", xItem.xFileName);
        }
        if (s_bAbortRequested.load())
        {
            Kelto_DebugPrintf("Kelto_AsyncLoader: ERROR: load aborted during item %u\n", uItem);
            break;
        }
        // Reached only without an abort, so an item that was under way when the abort came stays
        // marked as not loaded.
        xItem.bCompletedSuccessfully = bSucceeded;
    }

    Kelto_DebugPrintf("Kelto_AsyncLoader: Finished processing queue @ %.4f\n", (double)Kelto_Timers::GetRealTime());
    SignalLoadComplete();
}

void Kelto_AsyncLoader::RefreshProgress()
{
    // Without tracking there are no sizes to measure by, so the figure stays at 0 until the end of
    // the load sets it to 1.
    if (!s_bProgressTrackingEnabled)
    {
        s_fProgress = 0.0f;
        return;
    }
    ProgressLock xLock;
    float fProgress = s_fCompletedFraction;
    // The worker clears the handle under this lock before closing the file, so it is open here.
    if (s_iCurrentFileHandle != KELTO_INVALID_HANDLE)
    {
        const u32 uSize = Kelto_FileAccess::GetFileSize(s_iCurrentFileHandle);
        if (uSize)
        {
            const u32 uPosition = Kelto_FileAccess::GetPosition(s_iCurrentFileHandle);
            // Adds the part read of the current file. With files of 300 and 100 bytes and the
            // second half read, this gives 0.75 + 0.5 * 0.25 = 0.875.
            fProgress += (float)((double)uPosition / (double)uSize) * s_fCurrentItemFraction;
        }
    }
    s_fProgress = fProgress;
}

// Called once a frame by the main thread; it pauses, then takes the load at most one state
// further. Without a screen, and with continue and auto finish on, a completed load needs three
// calls: active to wait for continue, to finished, to inactive.
void Kelto_AsyncLoader::Update()
{
    // A reader on the worker may wait for its entering into the frame's tables.
    PauseRunningHandedOverWork(0.01f);
    if (s_bUpdateInput)
    {
        Kelto_Input::Update();
        Kelto_ControlManager::Update();
    }
    switch (s_eState.load())
    {
    case KELTO_ASYNC_LOADING_ACTIVE:
        if (s_bScreenShown)
            Kelto_GUIMenu_System::Update();
        // Tested before the synchronous branch, so a queue that has been gone through is not
        // started a second time.
        if (s_bLoadComplete.load())
        {
            s_eState.store(KELTO_ASYNC_LOADING_WAIT_FOR_CONTINUE);
            s_fProgress = 1.0f;
            break;
        }
        // In synchronous mode the whole queue runs inside this one call. Its end is noticed by the
        // next Update.
        if (s_bSynchronous)
            ProcessQueue();
        RefreshProgress();
        break;
    case KELTO_ASYNC_LOADING_FINISHED:
        // With auto finish off the loader stays here, its screen still updated, until the owner
        // calls FinishLoad.
        if (s_bAutoFinish)
            FinishLoad();
        else if (s_bScreenShown)
            Kelto_GUIMenu_System::Update();
        break;
    case KELTO_ASYNC_LOADING_WAIT_FOR_CONTINUE:
        if (s_bScreenShown)
            Kelto_GUIMenu_System::Update();
        if (s_bReadyToContinue)
        {
            // Closing a page can take several updates, so it gets a state of its own. Without a
            // page there is nothing to wait for.
            if (s_bScreenShown && s_uLoadingScreenPageID)
            {
                Kelto_GUIMenu_System::CloseMenuPage(s_uLoadingScreenPageID, false);
                s_eState.store(KELTO_ASYNC_LOADING_CLOSING_SCREEN);
            }
            else
            {
                s_eState.store(KELTO_ASYNC_LOADING_FINISHED);
            }
        }
        break;
    case KELTO_ASYNC_LOADING_CLOSING_SCREEN:
        Kelto_GUIMenu_System::Update();
        // The screen stays until its page has closed; a page that does not exist is not active.
        if (!Kelto_GUIMenu_System::IsMenuPageActive(s_uLoadingScreenPageID))
            s_eState.store(KELTO_ASYNC_LOADING_FINISHED);
        break;
    default:
        break;
    }
}

// Also true before any load was started. With auto finish on, the finished state does not count
// yet, because Update still has to close the screen; with it off, that state is the end and
// FinishLoad is up to the caller.
bool Kelto_AsyncLoader::IsLoadFinished()
{
    const s32 eState = s_eState.load();
    if (eState == KELTO_ASYNC_LOADING_INACTIVE)
        return true;
    return !s_bAutoFinish && eState == KELTO_ASYNC_LOADING_FINISHED;
}

// Keeps the queue and its results, so they can be asked for until ResetQueue is called.
void Kelto_AsyncLoader::FinishLoad()
{
    s_eState.store(KELTO_ASYNC_LOADING_INACTIVE);
    CloseLoadingScreen();
}

void Kelto_AsyncLoader::CloseLoadingScreen()
{
    if (s_uLoadingScreenPageID)
    {
        for (int i = 0; i < 2; ++i)
        {
            Platform_BeginRender();
            Platform_ClearScreenHook(0xFF000000u);
            Platform_EndRender();
        }
        for (u32 u = 0; u < s_uNumLoadingScreenPages; ++u)
        {
            const u32 uPage = s_auLoadingScreenPages[u];
            // Looked up by ID each time, since a page on the list may have gone in the meantime.
            Kelto_GUIMenu_Menu_Page* pxPage = Kelto_GUIMenu_System::GetMenuPageByID(uPage);
            if (!pxPage)
                continue;
            Kelto_GUIMenu_System::CloseMenuPage(uPage, true);
            Kelto_GUIMenu_System::RemoveMenuPageFromRenderUpdateList(pxPage, true);
            // Released, not forced: a page that another load also holds stays.
            Kelto_GUIMenu_System::UnloadMenuPage(uPage, false);
            Kelto_GUIMenu_System::CleanUpRenderUpdateList();
        }
        s_uLoadingScreenPageID = 0;
        // The bank goes after the loop, so its resources are still there while the pages are being
        // closed.
        Kelto_Resource_System::DestroyResourceBank(Kelto_GetHashID(s_szLoadingScreenBankName));
    }
    s_uNumLoadingScreenPages = 0;
    s_bScreenShown = false;
    s_bUpdateInput = false;
}

// Only asks for the end and does not wait for it. The load then completes by the usual states, so
// Update must go on being called, and items that were not reached report that they were not
// loaded.
void Kelto_AsyncLoader::AbortLoad()
{
    if (s_eState.load() != KELTO_ASYNC_LOADING_ACTIVE)
    {
        KELTO_ASSERT(false, "Trying to abort a load, while not loading!");
        return;
    }
    Kelto_DebugPrintf("Kelto_AsyncLoader: Aborting load on request\n");
    s_bAbortRequested.store(true);
    if (!Kelto_Chunk_IsAbortRequested())
        Kelto_Chunk_RequestAbort();
}

// Blocks until the queue has been gone through. It must run what the worker hands over meanwhile,
// or each thread would wait for the other. It does not wait for the ready-to-continue flag.
void Kelto_AsyncLoader::WaitForLoad()
{
    if (s_eState.load() == KELTO_ASYNC_LOADING_INACTIVE)
        return;
    if (s_bSynchronous && !s_bLoadComplete.load())
    {
        // Nobody else would go through the queue.
        ProcessQueue();
    }
    else
    {
        WaitRunningHandedOverWork([] { return s_bLoadComplete.load(); });
    }
    s_fProgress = 1.0f;
    // With auto finish off the state stays active here, and later Update calls take it on.
    if (s_bAutoFinish)
        FinishLoad();
}

float Kelto_AsyncLoader::GetProgress()
{
    return s_fProgress;
}

void Kelto_AsyncLoader::RenderLoadingInfo()
{
    Platform_ClearScreenHook(0xFF000000u);
    if (s_bScreenShown)
    {
        Kelto_GUIMenu_System::Render();
    }
    // Measured from StartLoad up to the moment of drawing, so it goes on growing while the loader
    // waits for continue.
    Kelto_DebugText_Printf(10, 10, 0xFFFFFFFFu, 0, "loading time: %.02f secs",
                           (double)Kelto_Timers::PerformanceTicksToSeconds(Kelto_Timers::GetPerformanceTicks() -
                                                                           s_uStartTicks));
    Kelto_DebugText_Printf(10, 11, 0xFFFFFFFFu, 0, "loading progress: %03.1f%%", (double)(s_fProgress * 100.0f));
}

// Does up to two things: loads a menu file when a name is given, and opens a page when the ID is
// not 0. The file can so be loaded in one call and its page opened in a later one. Refused once a
// load has started.
bool Kelto_AsyncLoader::SetLoadingScreen(const char* szMenuFileName, u32 uPageID, bool bUpdateInput)
{
    if (s_eState.load() != KELTO_ASYNC_LOADING_INACTIVE)
    {
        KELTO_ASSERT(s_eState == KELTO_ASYNC_LOADING_INACTIVE, "Cannot change loading screen during loading");
        return false;
    }
    if (!IsBlank(szMenuFileName))
    {
        const u32 uBankHash = Kelto_GetHashID(s_szLoadingScreenBankName);
        if (Kelto_Resource_System::FindResourceBankIndex(uBankHash) < 0)
            Kelto_Resource_System::CreateResourceBank(uBankHash, s_szLoadingScreenBankName,
                                                      s_iLoadingScreenTextureGroup);
        // New pages are told by the growth of the page count. With 6 pages before and 9 after,
        // those at indices 6, 7 and 8 came from this file, and their IDs are kept for
        // CloseLoadingScreen.
        const u32 uPagesBefore = Kelto_GUIMenu_System::GetNumberOfPages();
        if (!Kelto_Texture_Management::LoadFileInGroup(szMenuFileName, s_iLoadingScreenTextureGroup))
        {
            KELTO_ASSERT(false, "Failed to load loading screen menu file");
            return false;
        }
        const u32 uPagesAfter = Kelto_GUIMenu_System::GetNumberOfPages();
        for (u32 u = uPagesBefore; u < uPagesAfter && s_uNumLoadingScreenPages < KELTO_GUIMENU_MAX_MENU_PAGES; ++u)
            if (const Kelto_GUIMenu_Menu_Page* pxPage = Kelto_GUIMenu_System::GetContainerItem(u))
                s_auLoadingScreenPages[s_uNumLoadingScreenPages++] = pxPage->GetID();
    }
    if (uPageID == 0)
        return true;
    const Kelto_GUIMenu_Menu_Page* pxMenuPage = Kelto_GUIMenu_System::GetMenuPageByID(uPageID);
    if (!pxMenuPage)
    {
        KELTO_ASSERT(false, "Could not get menu page for loading screen");
        return false;
    }
    const u32 uFlags = pxMenuPage->GetPageFlags();
    KELTO_ASSERT(!(uFlags & Kelto_GUIMenu_Menu_Page::PAGE_FLAG_BACK_GOES_BACK),
                 "Kelto_AsyncLoader::SetLoadingScreen().  The Allow Back From This Menu flag needs to be unticked");
    KELTO_ASSERT(!(uFlags & Kelto_GUIMenu_Menu_Page::PAGE_FLAG_CLOSE_ON_BACK),
                 "Kelto_AsyncLoader::SetLoadingScreen().  The Close This Menu On Back flag needs to be unticked");
    // The screen's state is set only once the page has opened. Otherwise the load runs without a
    // screen, and Update has no page to close at the end.
    if (Kelto_GUIMenu_System::OpenMenuPage(uPageID, true, true))
    {
        s_uLoadingScreenPageID = uPageID;
        s_bScreenShown = true;
        s_bUpdateInput = bUpdateInput;
    }
    return true;
}

void Kelto_AsyncLoader::SetReadyToContinue(bool bReady)
{
    s_bReadyToContinue = bReady;
}

bool Kelto_AsyncLoader::GetReadyToContinue()
{
    return s_bReadyToContinue;
}

void Kelto_AsyncLoader::SetScreenShown(bool bShown)
{
    s_bScreenShown = bShown;
}

bool Kelto_AsyncLoader::GetScreenShown()
{
    return s_bScreenShown;
}

// ProcessQueue reads this flag several times during a load, so change it only while nothing is
// loading.
void Kelto_AsyncLoader::SetProgressTrackingEnabled(bool bEnabled)
{
    s_bProgressTrackingEnabled = bEnabled;
}

bool Kelto_AsyncLoader::GetProgressTrackingEnabled()
{
    return s_bProgressTrackingEnabled;
}

void Kelto_AsyncLoader::SetAutoFinish(bool bAutoFinish)
{
    s_bAutoFinish = bAutoFinish;
}

bool Kelto_AsyncLoader::GetAutoFinish()
{
    return s_bAutoFinish;
}

bool Kelto_AsyncLoader::IsLoading()
{
    // Still true after the last file has been read, until Update or WaitForLoad has taken note of
    // it.
    return s_eState.load() == KELTO_ASYNC_LOADING_ACTIVE;
}

bool Kelto_AsyncLoader::IsInactive()
{
    return s_eState.load() == KELTO_ASYNC_LOADING_INACTIVE;
}

s32 Kelto_AsyncLoader::GetState()
{
    return s_eState.load();
}

bool Kelto_AsyncLoader::WasItemLoadedSuccessfully(u32 uIndex)
{
    // Checked against the size of the array, not the length of the queue. A slot that was not
    // filled answers false.
    if (uIndex >= uKELTO_ASYNCLOADER_MAX_QUEUE_LEN)
    {
        KELTO_ASSERT(uIndex < uKELTO_ASYNCLOADER_MAX_QUEUE_LEN, "Attempted to access index outside of array.");
        return false;
    }
    return s_axLoadQueue[uIndex].bCompletedSuccessfully;
}

// Null has several meanings: the file loaded, it is not in the queue, or it was not reached. Ask
// WasFileLoadedSuccessfully to tell success from the rest.
const char* Kelto_AsyncLoader::GetFileFailureReason(const char* szFilename)
{
    for (u32 uItem = 0; szFilename && uItem < s_uLoadQueueLen; ++uItem)
    {
        const LoadQueueItem& xItem = s_axLoadQueue[uItem];
        // The first entry with the name decides, so for a file queued twice the later result is
        // not seen here.
        if (!xItem.bIsCallback && NamesMatch(xItem.xFileName, szFilename))
            return xItem.bCompletedSuccessfully ? nullptr : xItem.szFailure;
    }
    return nullptr;
}

// Names are compared as NamesMatch does, and the first match answers. A null name skips the loop
// and ends, like an unknown one, in the assert and false.
bool Kelto_AsyncLoader::WasFileLoadedSuccessfully(const char* szFilename)
{
    for (u32 uItem = 0; szFilename && uItem < s_uLoadQueueLen; ++uItem)
    {
        const LoadQueueItem& xItem = s_axLoadQueue[uItem];
        if (!xItem.bIsCallback && NamesMatch(xItem.xFileName, szFilename))
            return xItem.bCompletedSuccessfully;
    }
    KELTO_ASSERT(false, "Attempting to check load success on file that wasnt attempted to be loaded.");
    return false;
}
