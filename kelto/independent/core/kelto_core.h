#ifndef KELTO_CORE_H
#define KELTO_CORE_H

// Brings the engine up in two stages, resets it between levels and takes it
// down, each as a fixed, ordered list of calls into the engine's systems, and
// owns the two frame sequences that the game's frame driver runs.

#include <atomic>

#include "kelto/independent/core/kelto_types.h"
#include "kelto/pc/core/kelto_platform_multithread.h"

class Kelto_FunctionSequencer;
class Kelto_Chunk_Stream;

extern Kelto_FunctionSequencer RenderSequence;
extern Kelto_FunctionSequencer UpdateSequence;

class Kelto_Core
{
public:
    typedef void (*RequestQuitFunction)();

    static void PreInitialise();
    static void Initialise();
    static void ResetForLevel();
    static void Shutdown();

    static void CheckBasicTypes();
    static void SetRequestQuitFunction(RequestQuitFunction pfnFunction);
    static void RequestQuit();
    // Inline: the animation stores ask it at every lookup of their kept answers.
    static bool IsMainThread()
    {
        return Kelto_Thread_System::GetCurrentThreadID() == s_iMainThreadID.load(std::memory_order_acquire);
    }
    // The calling thread becomes the main thread (the platform's program entry records it).
    static void RecordMainThread()
    {
        s_iMainThreadID.store(Kelto_Thread_System::GetCurrentThreadID(), std::memory_order_release);
    }

    static void BuildFrameSequences();
    static void ClearFrameSequences();
    static void RunUpdateSequence();
    static void RunRenderSequence();

    // One step of a lifecycle table: the operation it calls, or none while
    // that operation's system is not part of the program yet.
    struct Step
    {
        const char* szOperation;
        void (*pfnOperation)();
    };
    enum Table
    {
        TABLE_PREINITIALISE,
        TABLE_INITIALISE,
        TABLE_RESETFORLEVEL,
        TABLE_SHUTDOWN,
        NUM_TABLES,
    };
    static const Step* GetTable(Table eTable, u32& uNumSteps);
    // Called with each operation's name as its step runs (for tools and tests); null removes it.
    typedef void (*StepObserver)(const char* szOperation);
    static void SetStepObserver(StepObserver pfnObserver);

private:
    // 0 is no thread's ID, so nothing is the main thread until one is recorded.
    static inline constinit std::atomic<s32> s_iMainThreadID{0};
};

class Kelto_ModificationInfo
{
public:
    static constexpr u32 CURRENT_CHUNK_VERSION = 1;
    static void SkipDataInChunkStream(Kelto_Chunk_Stream& xStream);
    static void WriteDataToChunkStream(Kelto_Chunk_Stream& xStream);
};

#endif
