/*
 * Counts the load requests of a sound buffer and turns the outermost load and unload into jobs, in
 * which a worker thread calls the buffer's own virtual Load or Unload. Names live in a shared
 * table keyed by hash, with a reference count per entry; a buffer keeps only the hash, and a
 * non-zero hash flags it for dynamic loading. So SetDynamicName has to come before DynamicLoad and
 * DynamicUnload, which assert on that flag.
 */
#include "kelto/independent/sound/kelto_audio_buffer.h"


#include "kelto/independent/collections/kelto_collection_hashtable.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/core/threads/kelto_producerconsumerqueue.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/pc/core/kelto_platform_multithread.h"

namespace
{
const u32 QUEUE_JOBS = 8;
const f32 fWAIT_STEP = 0.05f;

struct NameEntry
{
    Kelto_String xName;
    u32 uCount = 0;
};

// The names of dynamic buffers; the main thread alone registers and releases them.
Kelto_Collection_HashTable<u32, NameEntry>& Names()
{
    static Kelto_Collection_HashTable<u32, NameEntry> s_xNames(4);
    return s_xNames;
}

// Made on first use, so that programs that never load a dynamic buffer start no worker.
Kelto_ProducerConsumerQueue& Queue()
{
    static Kelto_ProducerConsumerQueue s_xQueue(QUEUE_JOBS, 1, KELTO_MULTITHREAD_STACK_DEFAULT, "Dynamic audio buffers");
    return s_xQueue;
}

bool QueueOnWorker(void (*pfJob)(void*, u32), void* pArg, u32 uValue) { return Queue().TryAdd(pfJob, pArg, uValue); }
void SleepThread(f32 fSeconds) { Kelto_Thread_System::Sleep(fSeconds, false); }

Kelto_Audio_Buffer::QueueJob s_pfQueue = &QueueOnWorker;
Kelto_Audio_Buffer::Sleeper s_pfSleep = &SleepThread;

u32 RegisterName(const char* szName)
{
    const u32 uHash = Kelto_GetHashID(szName ? szName : "");
    // Names are matched by hash alone: an entry that is found keeps the text it was first given
    // and just gains a reference.
    if (NameEntry* pxEntry = Names().Find(uHash))
    {
        ++pxEntry->uCount;
        return uHash;
    }
    NameEntry xEntry;
    xEntry.xName = szName ? szName : "";
    xEntry.uCount = 1;
    Names().Insert(uHash, xEntry);
    return uHash;
}

void ReleaseName(u32 uHash)
{
    NameEntry* pxEntry = Names().Find(uHash);
    if (!pxEntry)
        return;
    if (--pxEntry->uCount == 0)
        Names().Remove(uHash);
}
} // namespace

Kelto_Audio_Buffer::~Kelto_Audio_Buffer()
{
    if (m_uDynamicName != 0)
        ReleaseName(m_uDynamicName);
}

void Kelto_Audio_Buffer::SetDynamicName(const char* szName, u32 uValue)
{
    const u32 uOld = m_uDynamicName;
    // The new name is registered before the old one is released. Setting the same name again thus
    // takes its count from 1 to 2 and back to 1; the other order would remove the entry in
    // between.
    m_uDynamicName = RegisterName(szName);
    if (uOld != 0)
        ReleaseName(uOld);
    m_uDynamicValue = uValue;
}

void Kelto_Audio_Buffer::DynamicLoad()
{
    KELTO_ASSERT(IsFlaggedForDynamicLoad(), "Should not be loading/unloading buffers not flagged as dynamic");
    if (m_uLoadCount > 0)
    {
        ++m_uLoadCount;
        return;
    }
    const bool bQueued = s_pfQueue(&LoadJob, this, 0);
    KELTO_ASSERT(bQueued, "Failed to queue load of dynamic audio buffer");
    // The count moves only once the job is in the queue: after a failed attempt it stays 0, and
    // the next DynamicLoad tries again.
    if (bQueued)
        m_uLoadCount = 1;
}

void Kelto_Audio_Buffer::DynamicUnload()
{
    KELTO_ASSERT(IsFlaggedForDynamicLoad(), "Should not be loading/unloading buffers not flagged as dynamic");
    // A surplus unload stops here; decrementing the unsigned count from 0 would wrap it to
    // 4294967295.
    if (m_uLoadCount == 0)
        return;
    if (--m_uLoadCount == 0)
    {
        const bool bQueued = s_pfQueue(&UnloadJob, this, 0);
        KELTO_ASSERT(bQueued, "Failed to queue unload of dynamic audio buffer");
    }
}

void Kelto_Audio_Buffer::WaitForUnload(f32 fTimeOut)
{
    while (m_uLoadCount > 0 && IsLoaded())
    {
        s_pfSleep(fWAIT_STEP);
        fTimeOut -= fWAIT_STEP;
        // The test follows the sleep and is strict, so a time-out of 0 still sleeps once, and 0.1
        // sleeps three times: 0.05 left, 0 left, then below 0.
        if (fTimeOut < 0.0f)
        {
            KELTO_ASSERT(false, "Timed out waiting for audio buffer to be unloaded, something not calling DynamicUnload() ?");
            return;
        }
    }
}

const char* Kelto_Audio_Buffer::GetDynamicName() const
{
    if (m_uDynamicName == 0)
        return nullptr;
    const NameEntry* pxEntry = Names().Find(m_uDynamicName);
    // The text belongs to the table entry, so the pointer is good no longer than the name stays
    // registered.
    return pxEntry ? pxEntry->xName.GetString() : nullptr;
}

// The queue holds the buffer as a plain pointer, so the buffer has to outlive its queued jobs.
void Kelto_Audio_Buffer::LoadJob(void* pArg, u32)
{
    Kelto_Audio_Buffer* pxBuffer = static_cast<Kelto_Audio_Buffer*>(pArg);
    KELTO_ASSERT(pxBuffer, "No buffer");
    if (pxBuffer)
        pxBuffer->Load();
}

void Kelto_Audio_Buffer::UnloadJob(void* pArg, u32)
{
    Kelto_Audio_Buffer* pxBuffer = static_cast<Kelto_Audio_Buffer*>(pArg);
    KELTO_ASSERT(pxBuffer, "No buffer");
    if (pxBuffer)
        pxBuffer->Unload();
}

void Kelto_Audio_Buffer::SetJobQueue(QueueJob pfQueue) { s_pfQueue = pfQueue ? pfQueue : &QueueOnWorker; }
void Kelto_Audio_Buffer::SetSleeper(Sleeper pfSleep) { s_pfSleep = pfSleep ? pfSleep : &SleepThread; }

u32 Kelto_Audio_Buffer::GetNameReferenceCount(u32 uHash)
{
    const NameEntry* pxEntry = Names().Find(uHash);
    return pxEntry ? pxEntry->uCount : 0u;
}
