#ifndef KELTO_AUDIO_BUFFER_H
#define KELTO_AUDIO_BUFFER_H

// Sound data that a worker thread loads and unloads on demand (the buffers of dialogue lines).
// The platform derives the real buffer; a buffer flagged for dynamic loading counts its loads,
// and only the first load and the last unload queue a job on the "Dynamic audio buffers"
// queue (8 jobs, one worker), so jobs of one buffer run in the order of its transitions.

#include "kelto/independent/core/kelto_types.h"

class Kelto_Audio_Buffer
{
public:
    // The queue the jobs go to: false when it is full (the caller never waits).
    typedef bool (*QueueJob)(void (*pfJob)(void* pArg, u32 uValue), void* pArg, u32 uValue);
    typedef void (*Sleeper)(f32 fSeconds);

    Kelto_Audio_Buffer() {}
    // Releases the registered name.
    virtual ~Kelto_Audio_Buffer();
    Kelto_Audio_Buffer(const Kelto_Audio_Buffer&) = delete;
    Kelto_Audio_Buffer& operator=(const Kelto_Audio_Buffer&) = delete;

    virtual bool IsLoaded() const = 0;
    virtual void Load() = 0;
    virtual void Unload() = 0;

    // Registers the name and keeps its hash and the value.
    void SetDynamicName(const char* szName, u32 uValue);
    bool IsFlaggedForDynamicLoad() const { return m_uDynamicName != 0; }
    void DynamicLoad();
    void DynamicUnload();
    // Waits while loaded and not yet unloaded; reports after the time-out.
    void WaitForUnload(f32 fTimeOut);
    // The registered name's text, or null.
    const char* GetDynamicName() const;
    u32 GetDynamicNameHash() const { return m_uDynamicName; }
    u32 GetDynamicValue() const { return m_uDynamicValue; }
    u32 GetLoadCount() const { return m_uLoadCount; }

    // The jobs (run on the worker thread).
    static void LoadJob(void* pArg, u32 uValue);
    static void UnloadJob(void* pArg, u32 uValue);

    // Null restores the "Dynamic audio buffers" queue or the thread sleep.
    static void SetJobQueue(QueueJob pfQueue);
    static void SetSleeper(Sleeper pfSleep);
    // The reference count of a registered name, 0 when it is not registered.
    static u32 GetNameReferenceCount(u32 uHash);

private:
    u32 m_uDynamicName = 0;
    u32 m_uDynamicValue = 0;
    u32 m_uLoadCount = 0;
};

#endif
