#ifndef KELTO_ASYNCLOADER_H
#define KELTO_ASYNCLOADER_H

// Loads a queue of data files, and runs callbacks between them, on a worker thread while
// the main loop keeps running (loading screen, progress), then holds the game until it is
// ready to continue. One queue, one thread, one loading screen.
//
// Threads: the main thread fills the queue (only while inactive), starts, updates, aborts
// and ends loads; the worker "Kelto_AsyncLoader Thread" processes the queue and runs the
// callbacks. The state, the completion and the abort request are shared atomically; the
// progress figures are shared under the loader's mutex. What a reader on the worker enters into
// a table the frame reads (Kelto_Chunk_RunOnMainThread) runs on the main thread, in Update,
// WaitForLoad or Shutdown, while the worker waits: the main thread calls one of them every
// frame while a load runs.

#include "kelto/independent/core/kelto_types.h"

class Kelto_Callback;

static const u32 uKELTO_ASYNCLOADER_MAX_QUEUE_LEN = 20;
static const u32 uKELTO_ASYNCLOADER_FILENAME_LENGTH = 256;

enum Kelto_AsyncLoadingState : s32
{
    KELTO_ASYNC_LOADING_INACTIVE = 0,
    KELTO_ASYNC_LOADING_ACTIVE = 1,
    KELTO_ASYNC_LOADING_FINISHED = 2,
    KELTO_ASYNC_LOADING_WAIT_FOR_CONTINUE = 3,
    KELTO_ASYNC_LOADING_CLOSING_SCREEN = 4,
};

class Kelto_AsyncLoader
{
public:
    // Threaded unless bSynchronous or the force-synchronous switch is set; synchronous loads
    // run inside Update.
    static void Initialise(bool bSynchronous);
    // Waits for the worker to leave before its semaphore and mutex go.
    static void Shutdown();
    static void SetForceSynchronous(bool bForce);

    static void ResetQueue();
    // Both refuse (with a report) while a load is running and when the queue is full.
    static bool AddFileToQueue(const char* szFilename);
    static bool AddCallbackToQueue(const Kelto_Callback& xCallback);
    static u32 GetQueueLength();
    // The file queued at that place; null for a callback or past the queue.
    static const char* GetQueuedFileName(u32 uIndex);

    static void StartLoad(u32 uResourceBankHash, const char* szResourceBankName, int iTextureResettableGroup);
    // Once per frame of the main loop while a load is in progress.
    static void Update();
    static bool IsLoadFinished();
    static void FinishLoad();
    static void AbortLoad();
    // Blocks until the worker has gone through the queue.
    static void WaitForLoad();
    static float GetProgress();
    static void RenderLoadingInfo();
    static bool SetLoadingScreen(const char* szMenuFileName, u32 uPageID, bool bUpdateInput);

    static void SetReadyToContinue(bool bReady);
    static bool GetReadyToContinue();
    static void SetScreenShown(bool bShown);
    static bool GetScreenShown();
    static void SetProgressTrackingEnabled(bool bEnabled);
    static bool GetProgressTrackingEnabled();
    static void SetAutoFinish(bool bAutoFinish);
    static bool GetAutoFinish();
    static bool IsLoading();
    static bool IsInactive();
    static s32 GetState();

    static bool WasItemLoadedSuccessfully(u32 uIndex);
    static bool WasFileLoadedSuccessfully(const char* szFilename);
    // Why the last load of the named file failed, for the operator ("the file is empty");
    // null when it did not fail or was not in the queue.
    static const char* GetFileFailureReason(const char* szFilename);

private:
    static void ThreadLoop(void* pArgument);
    static void ProcessQueue();
    static void RefreshProgress();
    static void CloseLoadingScreen();
    static bool CanAddItem();
};

#endif
