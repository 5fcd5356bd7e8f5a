/*
 * Runs the particle effects of each frame: it keeps them by ID, updates them on worker threads or
 * the main thread, and draws their sources by render type. Requests such as move, stop, release or
 * play sound wait in bounded queues that UpdateDependencies drains. Update then clears the render
 * queues and starts a task whose ThreadedUpdate calls share one index into the threaded list.
 * RenderEffects waits for that task before it sorts and draws a queue. The effects registry
 * decides which IDs are live, and RemoveEffect takes an effect out of the other registries and the
 * threaded list before deleting it.
 */
#include "kelto/independent/sound/kelto_soundevent.h"
#include "kelto/independent/sound/kelto_soundevent_system.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_system.h"

#include "kelto/independent/specialfx/pfx/kelto_pfx_particlesource.h"

#include <atomic>
#include <vector>

#include "kelto/independent/affectors/kelto_affector_system.h"
#include "kelto/independent/collections/deprecated/kelto_templatetree.h"
#include "kelto/independent/collections/kelto_collection_vector.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/threads/kelto_tasksystem.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_cpuprofile.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/rendering/kelto_render.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_entityeffects.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_renderqueue.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_templatestorage.h"
#include "kelto/pc-cli/specialfx/kelto_platform_specialfxhooks.h"
#include "kelto/pc/core/kelto_platformmaths.h"

namespace
{
const int PFX_UPDATE_TIMER = 6;
const int PFX_RENDER_TIMER = 7;
const int PFX_HEAT_HAZE_TIMER = 8;
// The render-feature switch that lets particles be sorted and drawn.
const u32 RENDER_FLAG_PFX = 13;
// Indexed by render type, so the order must follow that enumeration. Sources past a type's
// capacity are refused.
const u32 RENDER_QUEUE_CAPACITIES[NUM_KELTO_PFX_RENDER_TYPES] = {2048, 128, 128, 128, 128};

// A bounded queue of fixed-size records for any number of producers and consumers. Each slot
// carries a sequence number, as the engine's lock-free pipe does, so that a slot is read only
// after its writer has filled it and written only after its last reader has copied it out; the
// counters alone say full and empty, with no semaphore (whose lock per call made the frame's
// command path several times slower than a plain lock-free queue). Neither side ever waits:
// a full queue refuses the record, an empty one reports none. The capacity is the smallest
// power of two not below the one asked for (and at least 16).
template <class TRecord> class RequestQueue
{
public:
    // The size is a power of two so that a ticket masked with m_uMask picks its slot. Each slot
    // starts with its own index as sequence, which marks it free for the ticket of that number. If
    // the allocation fails, every push and pop returns false.
    explicit RequestQueue(u32 uRequested) : m_uMask(Capacity(uRequested) - 1), m_uWrite(0), m_uRead(0)
    {
        m_pxSlots = KELTO_NEW Slot[m_uMask + 1];
        for (u32 u = 0; m_pxSlots && u <= m_uMask; ++u)
            m_pxSlots[u].m_uSequence.store(u, std::memory_order_relaxed);
        if (!m_pxSlots)
            m_uMask = 0;
    }
    ~RequestQueue() { delete[] m_pxSlots; }
    RequestQueue(const RequestQueue&) = delete;
    RequestQueue& operator=(const RequestQueue&) = delete;

    bool TryPush(const TRecord& rxRecord)
    {
        if (!m_pxSlots)
            return false;
        u32 uTicket = m_uWrite.load(std::memory_order_relaxed);
        for (;;)
        {
            Slot& rxSlot = m_pxSlots[uTicket & m_uMask];
            // The signed difference stays right when the 32-bit tickets wrap: sequence 0 minus
            // ticket 0xFFFFFFFF gives 1. Zero means the slot is free for this ticket, a negative
            // value that the record of the previous lap is still in it, and a positive one that
            // another producer has already taken the ticket.
            const s32 iAhead = (s32)(rxSlot.m_uSequence.load(std::memory_order_acquire) - uTicket);
            if (iAhead == 0)
            {
                // The ticket is claimed before the record is written, so two producers cannot fill
                // the same slot. A failed exchange puts the current counter into uTicket, and the
                // loop tries again with that.
                if (m_uWrite.compare_exchange_weak(uTicket, uTicket + 1, std::memory_order_relaxed))
                {
                    rxSlot.m_xRecord = rxRecord;
                    // The release store publishes the record: a consumer that reads this sequence
                    // with acquire also sees the finished copy. Storing it before the record would
                    // let a half-written one be read.
                    rxSlot.m_uSequence.store(uTicket + 1, std::memory_order_release);
                    return true;
                }
            }
            else if (iAhead < 0)
                return false;
            else
                uTicket = m_uWrite.load(std::memory_order_relaxed);
        }
    }
    bool TryPop(TRecord& rxRecord)
    {
        if (!m_pxSlots)
            return false;
        u32 uTicket = m_uRead.load(std::memory_order_relaxed);
        for (;;)
        {
            Slot& rxSlot = m_pxSlots[uTicket & m_uMask];
            // A finished push leaves ticket + 1. A lower value means that nothing was pushed, or
            // that a producer has claimed the slot but not finished writing; both are reported as
            // empty.
            const s32 iAhead = (s32)(rxSlot.m_uSequence.load(std::memory_order_acquire) - (uTicket + 1));
            if (iAhead == 0)
            {
                if (m_uRead.compare_exchange_weak(uTicket, uTicket + 1, std::memory_order_relaxed))
                {
                    rxRecord = rxSlot.m_xRecord;
                    // With 16 slots, slot 3 goes from sequence 3 to 4 when filled and to 19 when
                    // emptied, and 19 is the next write ticket that maps to slot 3.
                    rxSlot.m_uSequence.store(uTicket + m_uMask + 1, std::memory_order_release);
                    return true;
                }
            }
            else if (iAhead < 0)
                return false;
            else
                uTicket = m_uRead.load(std::memory_order_relaxed);
        }
    }
    // Runs until a pop finds nothing, so producers should be quiet by then; ClearAll calls it
    // after the update task has finished.
    void Discard()
    {
        TRecord xRecord;
        while (TryPop(xRecord))
        {
        }
    }
    u32 GetCapacity() const { return m_pxSlots ? m_uMask + 1 : 0; }

private:
    static u32 Capacity(u32 uRequested)
    {
        u32 uCapacity = 16;
        // A request for 100 gives 128. The upper bound stops the doubling before the shift could
        // overflow to 0 and the loop never end.
        while (uCapacity < uRequested && uCapacity < 0x40000000u)
            uCapacity <<= 1;
        return uCapacity;
    }

    struct Slot
    {
        std::atomic<u32> m_uSequence;
        TRecord m_xRecord;
    };

    Slot* m_pxSlots;
    u32 m_uMask;
    // Producers change one counter and consumers the other; separate cache lines keep the two
    // sides from slowing each other down.
    alignas(64) std::atomic<u32> m_uWrite;
    alignas(64) std::atomic<u32> m_uRead;
};

// Names the effect by ID and not by pointer, so a command that outlives its effect finds nothing
// when applied, instead of touching freed memory.
struct CommandRequest
{
    s32 m_iCommand;
    u32 m_uEffectID;
};

typedef Kelto_TemplateTree<u32, Kelto_PFX_Effect*> EffectTree;

// Built at first use, which the program's start-up makes; they live until exit.
RequestQueue<CommandRequest>& Commands()
{
    static RequestQueue<CommandRequest> s_xQueue(Kelto_PFX_System::COMMAND_QUEUE_CAPACITY);
    return s_xQueue;
}
RequestQueue<Kelto_PFX_MoveRequest>& Moves()
{
    static RequestQueue<Kelto_PFX_MoveRequest> s_xQueue(Kelto_PFX_System::MOVE_QUEUE_CAPACITY);
    return s_xQueue;
}
RequestQueue<Kelto_PFX_SoundRequest>& Sounds()
{
    static RequestQueue<Kelto_PFX_SoundRequest> s_xQueue(Kelto_PFX_System::SOUND_QUEUE_CAPACITY);
    return s_xQueue;
}
// The effects that ThreadedUpdate walks by index. The workers read it without a lock, so it may
// change only while no update task is running.
Kelto_Collection_Vector<Kelto_PFX_Effect*>& ThreadedList()
{
    static Kelto_Collection_Vector<Kelto_PFX_Effect*> s_xList(Kelto_PFX_System::THREADED_UPDATE_CAPACITY, nullptr);
    return s_xList;
}
// One tree per registry, each keyed by effect ID. The same effect can be in several at once, and
// the trees hold plain pointers, so deleting an effect means removing it from each of them.
EffectTree* Registries()
{
    static EffectTree s_axTrees[NUM_KELTO_PFX_REGISTRIES];
    return s_axTrees;
}
EffectTree& Registry(Kelto_PFX_Registry eRegistry)
{
    return Registries()[eRegistry];
}

// Releases the command queue could not take, applied by the next UpdateDependencies.
std::vector<u32> s_auPendingReleases;

u32 s_uNextEffectID = 1;
// The next position in the threaded list to be updated, shared by the threads of the update task.
// Update sets it back to 0 before each start.
std::atomic<u32> s_uNextUpdateIndex(0);
Kelto_Task_Range* s_pxUpdateTask = nullptr;
u32 s_uUpdateTaskItems = 0;
Kelto_PFX_RenderQueue* s_apxRenderQueues[NUM_KELTO_PFX_RENDER_TYPES] = {};
Kelto_Vector_3 s_xGlobalWind(0.0f, 0.0f, 0.0f);
u32 s_uCurrentRenderType = 0;
const bool s_bUpdateEnabled = true;
const bool s_bRenderTimeUpdateEnabled = true;
const bool s_bHeatHazeEnabled = true;
// Cleared by the first full queue that RenderEffects meets, so that an overflow asks for one
// statistics dump and not one per frame.
bool s_bOverflowDumpArmed = true;
bool s_bUnloadTemplatesOnReset = true;
Kelto_PFX_RenderTypeOverride* s_pxRenderTypeOverride = nullptr;
float s_fMaxLightingLuminance = 1.0f;
bool s_bDumpStats = false;
bool s_bConsoleItemsAdded = false;

// A worker's wake-up and the starter's wait for its release cost tens of microseconds of
// processor time: effects go to workers only in shares of this many.
const u32 EFFECTS_PER_UPDATE_ITEM = 8;

void CreateUpdateTask()
{
    s_uUpdateTaskItems = 1;
    s_pxUpdateTask = KELTO_NEW Kelto_Task_Range(s_uUpdateTaskItems, 1, &Kelto_PFX_System::ThreadedUpdate, nullptr);
}

// Each item pulls effects until none is left, so the items are only the threads the update
// may share: one per share of effects, no more than the workers, and always one, which its
// starter runs, so every effect is updated once per frame whatever the machine. A frame with
// few effects or none wakes no worker.
void SizeUpdateTask(u32 uEffects)
{
    const u32 uWorkers = Kelto_Task_System::GetNumWorkerThreads();
    // Rounds up: 20 effects give (20 + 7) / 8 = 3 items, which a machine with 2 workers cuts to 2.
    u32 uItems = (uEffects + EFFECTS_PER_UPDATE_ITEM - 1) / EFFECTS_PER_UPDATE_ITEM;
    if (uItems > uWorkers)
        uItems = uWorkers;
    // This lower limit must come after the worker limit: with no effects or no worker threads the
    // number is 0 at this point, and the task still needs one item.
    if (uItems < 1)
        uItems = 1;
    s_uUpdateTaskItems = uItems;
    s_pxUpdateTask->SetTotalItems(uItems);
}

void RemoveFromThreadedList(Kelto_PFX_Effect* pxEffect)
{
    Kelto_Collection_Vector<Kelto_PFX_Effect*>& rxList = ThreadedList();
    u32 uIndex = 0;
    // Effects that were never added, such as those updated on the main thread, are not found, and
    // the list stays as it is.
    if (rxList.FindIndex(pxEffect, uIndex))
        rxList.Erase(uIndex);
}

// Looks the effect up when the command is applied, not when it was queued, and drops the command
// if the effect has gone. Adding is handled here because it changes the system's own list; the
// other commands are passed to the effect.
void ApplyCommand(s32 iCommand, u32 uEffectID)
{
    Kelto_PFX_Effect* pxEffect = Kelto_PFX_System::GetEffect(uEffectID);
    if (!pxEffect)
        return;
    if (iCommand == KELTO_PFX_COMMAND_ADD_NEW_EFFECT)
    {
        // The flag is set only once the list has taken the effect, because UpdateDependencies uses
        // it to decide which effects the main thread must light.
        if (ThreadedList().PushBack(pxEffect))
            pxEffect->SetAddedToThreadedUpdate(true);
        return;
    }
    pxEffect->ExecuteCommand(iCommand);
}
} // namespace

void Kelto_PFX_System::Initialise()
{
    s_uNextEffectID = 1;
    Kelto_PFX_Effect::SetSourceFactory(&Kelto_PFX_StandardSourceFactory::Get());
    // The console items are added once, however often Initialise runs, while the task and the
    // render queues are replaced each time.
    if (!s_bConsoleItemsAdded)
    {
        Kelto_CommandConsole::AddVar_Float(u"Render.PFX.MaxLightingLuminance", &s_fMaxLightingLuminance, 0.1f, 16.0f);
        Kelto_CommandConsole::AddVar_Bool(u"Render.PFX.DumpStats", &s_bDumpStats);
        s_bConsoleItemsAdded = true;
    }
    delete s_pxUpdateTask;
    CreateUpdateTask();
    for (u32 u = 0; u < NUM_KELTO_PFX_RENDER_TYPES; ++u)
    {
        delete s_apxRenderQueues[u];
        s_apxRenderQueues[u] = KELTO_NEW Kelto_PFX_RenderQueue(RENDER_QUEUE_CAPACITIES[u]);
    }
    Kelto_PFX_SystemEntityEffects::Install();
    Platform_PFXInitialiseHook();
}

void Kelto_PFX_System::Reset()
{
    Platform_PFXResetHook();
    // Effects go before templates, since an effect hands out a pointer to its template through
    // GetTemplate.
    ClearAll();
    if (s_bUnloadTemplatesOnReset)
        UnloadTemplates();
}

void Kelto_PFX_System::Shutdown()
{
    // With the task and queue pointers set to null, the wait and the queue loop in ClearAll have
    // nothing to do, and a late AddToRenderQueue asserts instead of using a deleted queue.
    delete s_pxUpdateTask;
    s_pxUpdateTask = nullptr;
    Platform_PFXShutdownHook();
    for (u32 u = 0; u < NUM_KELTO_PFX_RENDER_TYPES; ++u)
    {
        delete s_apxRenderQueues[u];
        s_apxRenderQueues[u] = nullptr;
    }
    ClearAll();
    UnloadTemplates();
    SetRenderTypeOverride(nullptr);
}

void Kelto_PFX_System::WaitForUpdate()
{
    if (s_pxUpdateTask)
        s_pxUpdateTask->WaitForCompletion();
}

// Waits first, because workers may still be using the effects deleted below. The requests are
// discarded with them, so that none is applied to an effect created later.
void Kelto_PFX_System::ClearAll()
{
    WaitForUpdate();
    Sounds().Discard();
    Commands().Discard();
    Moves().Discard();
    s_auPendingReleases.clear();
    // Deleted directly: the registries are emptied whole below.
    EffectTree& rxEffects = Registry(KELTO_PFX_REGISTRY_EFFECTS);
    // The pointers are copied out before the trees are emptied, so that no registry or list still
    // refers to an effect while it is being deleted.
    std::vector<Kelto_PFX_Effect*> apxEffects;
    apxEffects.reserve((size_t)rxEffects.GetNumberOfNodes());
    rxEffects.VisitInOrderConst([&apxEffects](u32, Kelto_PFX_Effect* pxEffect) {
        apxEffects.push_back(pxEffect);
        return true;
    });
    for (u32 u = 0; u < NUM_KELTO_PFX_REGISTRIES; ++u)
        Registries()[u].RemoveAll();
    ThreadedList().Clear();
    for (Kelto_PFX_Effect* pxEffect : apxEffects)
        delete pxEffect;
    for (u32 u = 0; u < NUM_KELTO_PFX_RENDER_TYPES; ++u)
        if (s_apxRenderQueues[u])
            s_apxRenderQueues[u]->Clear();
}

void Kelto_PFX_System::UnloadTemplates()
{
    Kelto_PFX_EffectTemplateStorage::Get().Clear();
    Kelto_PFX_SourceTemplateStorage::Get().Clear();
    Kelto_PFX_ParticleTemplateStorage::Get().Clear();
    Kelto_PFX_TrailTemplateStorage::Get().Clear();
}

void Kelto_PFX_System::SetUnloadTemplatesOnReset(bool bUnload)
{
    s_bUnloadTemplatesOnReset = bUnload;
}

bool Kelto_PFX_System::GetUnloadTemplatesOnReset()
{
    return s_bUnloadTemplatesOnReset;
}

// Applies the requests gathered since the last call and does the work left to the main thread. It
// changes the threaded list without waiting for the update task, so it has to be called while no
// update is running.
void Kelto_PFX_System::UpdateDependencies()
{
    if (!s_bUpdateEnabled)
        return;
    Kelto_CPUProfile::SetTimerName(PFX_UPDATE_TIMER, "PFX Update");
    Kelto_CPUProfile::StartTimer(PFX_UPDATE_TIMER);
    CacheGlobalWind();

    EffectTree& rxEffects = Registry(KELTO_PFX_REGISTRY_EFFECTS);
    rxEffects.VisitInOrder([](u32, Kelto_PFX_Effect*& rpxEffect) {
        if (rpxEffect && rpxEffect->GetState() == KELTO_PFX_EFFECT_DESTROYED)
        {
            Kelto_PFX_Effect* pxEffect = rpxEffect;
            // The registry entry is set to null before the effect is deleted, so that a lookup by
            // this ID gives null and not a dangling pointer.
            rpxEffect = nullptr;
            RemoveEffect(pxEffect);
        }
        return true;
    });

    Kelto_PFX_SoundRequest xSound;
    while (Sounds().TryPop(xSound))
        PlayQueuedSound(xSound.m_uSoundEventHash, xSound.m_xPosition);

    Kelto_PFX_MoveRequest xMove;
    // Moves are applied before commands. SetEffectActive queues a restart and a move together, so
    // the effect is already at its new position when it restarts. Moves for effects that have gone
    // are dropped.
    while (Moves().TryPop(xMove))
        if (Kelto_PFX_Effect* pxEffect = GetEffect(xMove.m_uEffectID))
            pxEffect->SetPosition(xMove);

    CommandRequest xCommand;
    while (Commands().TryPop(xCommand))
        ApplyCommand(xCommand.m_iCommand, xCommand.m_uEffectID);
    // After the queued commands, as if the queue had taken them.
    std::vector<u32> auReleases;
    // Swapping the list out keeps the loop valid even if applying a release adds another one; such
    // a release waits for the next call.
    auReleases.swap(s_auPendingReleases);
    for (u32 uEffectID : auReleases)
        ApplyCommand(KELTO_PFX_COMMAND_RELEASE, uEffectID);

    Registry(KELTO_PFX_REGISTRY_SOUND).VisitInOrder([](u32, Kelto_PFX_Effect*& rpxEffect) {
        if (rpxEffect)
            rpxEffect->UpdateSound();
        return true;
    });
    // The threaded update leaves lighting to the main thread; the others light themselves.
    Registry(KELTO_PFX_REGISTRY_LIT).VisitInOrder([](u32, Kelto_PFX_Effect*& rpxEffect) {
        if (rpxEffect && rpxEffect->IsAddedToThreadedUpdate() &&
            (rpxEffect->GetState() == KELTO_PFX_EFFECT_RUNNING || rpxEffect->GetState() == KELTO_PFX_EFFECT_STOPPING))
            rpxEffect->UpdateLighting();
        return true;
    });
    EffectTree& rxPhotons = Registry(KELTO_PFX_REGISTRY_PHOTONS);
    rxPhotons.VisitInOrder([&rxPhotons](u32 uEffectID, Kelto_PFX_Effect*& rpxEffect) {
        // An effect that returns false leaves only this registry; it stays alive and keeps its
        // place in the others.
        if (rpxEffect && !rpxEffect->UpdatePhotons())
            rxPhotons.Remove(uEffectID);
        return true;
    });

    if (s_bDumpStats)
    {
        DumpStats();
        // The request is cleared after one dump, whether it came from the console variable or from
        // a full render queue.
        s_bDumpStats = false;
    }
    Kelto_CPUProfile::StopTimer(PFX_UPDATE_TIMER);
}

// Starts the threaded update and returns without waiting for it, so that the main thread can go
// on; RenderEffects does the waiting. Moves and commands queued after UpdateDependencies take
// effect only in its next call.
void Kelto_PFX_System::Update()
{
    if (!s_bUpdateEnabled)
        return;
    Kelto_CPUProfile::SetTimerName(PFX_UPDATE_TIMER, "PFX Update");
    Kelto_CPUProfile::StartTimer(PFX_UPDATE_TIMER);
    // The previous task must be finished before the queues are cleared and the index is reset,
    // since its workers use both.
    WaitForUpdate();
    for (u32 u = 0; u < NUM_KELTO_PFX_RENDER_TYPES; ++u)
        if (s_apxRenderQueues[u])
            s_apxRenderQueues[u]->Clear();
    Platform_PFXUpdateHook();
    // This has to happen before Start: ThreadedUpdate stops at the first index past the end, so an
    // old value would leave the effects without an update.
    s_uNextUpdateIndex.store(0);
    if (!s_pxUpdateTask)
        CreateUpdateTask();
    if (s_pxUpdateTask)
    {
        SizeUpdateTask(ThreadedList().GetSize());
        s_pxUpdateTask->Start();
    }
    Kelto_CPUProfile::StopTimer(PFX_UPDATE_TIMER);
}

// Ignores the range it is given and takes effects from the shared index instead, so a thread that
// gets cheap effects simply takes more of them.
void Kelto_PFX_System::ThreadedUpdate(u32, u32, u32, void*)
{
    Kelto_Collection_Vector<Kelto_PFX_Effect*>& rxList = ThreadedList();
    const u32 uEffects = rxList.GetSize();
    for (;;)
    {
        // Each add gives a different index, so no effect is updated twice in a frame. Each call
        // ends with one index past the list: 20 effects and 3 calls leave the counter at 23.
        const u32 uIndex = s_uNextUpdateIndex.fetch_add(1);
        if (uIndex >= uEffects)
            break;
        Kelto_PFX_Effect* pxEffect = rxList[uIndex];
        if (pxEffect &&
            (pxEffect->GetState() == KELTO_PFX_EFFECT_RUNNING || pxEffect->GetState() == KELTO_PFX_EFFECT_STOPPING))
            pxEffect->Update();
    }
    Platform_PFXWorkerHook();
}

// Draws one render type: first what Render takes from the queue, then the heat-haze entries.
// s_uCurrentRenderType holds the type for the duration of the call and goes back to 0 on the way
// out.
void Kelto_PFX_System::RenderEffects(u32 uRenderType)
{
    if (uRenderType >= NUM_KELTO_PFX_RENDER_TYPES)
    {
        KELTO_ASSERTF(false, "Invalid PFX render type %u", uRenderType);
        return;
    }
    s_uCurrentRenderType = uRenderType;
    Kelto_CPUProfile::StartTimer(PFX_UPDATE_TIMER);
    // Main-thread effects are updated in the skybox pass alone, before the wait, so this work
    // overlaps with that of the workers.
    if (uRenderType == KELTO_PFX_RENDER_TYPE_SKYBOX)
        Registry(KELTO_PFX_REGISTRY_MAIN_THREAD).VisitInOrder([](u32, Kelto_PFX_Effect*& rpxEffect) {
            if (rpxEffect && (rpxEffect->GetState() == KELTO_PFX_EFFECT_RUNNING ||
                              rpxEffect->GetState() == KELTO_PFX_EFFECT_STOPPING))
                rpxEffect->Update();
            return true;
        });
    // The queue must not be read before this point, because the workers may still be adding to it.
    WaitForUpdate();
    Kelto_CPUProfile::StopTimer(PFX_UPDATE_TIMER);

    Kelto_PFX_RenderQueue* pxQueue = s_apxRenderQueues[uRenderType];
    // Checked before Render, which lowers the count and would hide the overflow. A queue filled
    // exactly to its capacity also counts as full. The next UpdateDependencies writes the dump.
    if (s_bOverflowDumpArmed && pxQueue && pxQueue->IsFull())
    {
        s_bDumpStats = true;
        s_bOverflowDumpArmed = false;
    }
    if (!Kelto_Render::GetStaticFlag(RENDER_FLAG_PFX))
    {
        if (pxQueue)
            pxQueue->Clear();
        s_uCurrentRenderType = 0;
        return;
    }
    if (!s_bRenderTimeUpdateEnabled)
    {
        s_uCurrentRenderType = 0;
        return;
    }
    Kelto_CPUProfile::StartTimer(PFX_UPDATE_TIMER);
    Registry(KELTO_PFX_REGISTRY_RENDER_BOUNDS).VisitInOrder([](u32, Kelto_PFX_Effect*& rpxEffect) {
        if (rpxEffect)
            rpxEffect->StoreRenderBoundingBox();
        return true;
    });
    Kelto_CPUProfile::StopTimer(PFX_UPDATE_TIMER);
    // Read once, so that the timer is stopped exactly when it was started, even if the setting
    // changes during the drawing.
    const bool bDetailed = Kelto_CPUProfile::IsDetailedSpecialFX();
    if (bDetailed)
    {
        Kelto_CPUProfile::SetTimerName(PFX_RENDER_TIMER, "SpecialFX - PFX Render");
        Kelto_CPUProfile::StartTimer(PFX_RENDER_TIMER);
    }
    Platform_PFXRenderBeginHook();
    if (pxQueue)
        pxQueue->Render();
    Platform_PFXRenderEndHook();
    // Must follow Render, which leaves only the heat-haze entries queued, and must come before the
    // type is reset, since RenderHeatHaze takes its queue from it.
    RenderHeatHaze();
    s_uCurrentRenderType = 0;
    if (bDetailed)
        Kelto_CPUProfile::StopTimer(PFX_RENDER_TIMER);
}

void Kelto_PFX_System::RenderHeatHaze()
{
    const bool bDetailed = Kelto_CPUProfile::IsDetailedSpecialFX();
    if (bDetailed)
    {
        Kelto_CPUProfile::SetTimerName(PFX_HEAT_HAZE_TIMER, "SpecialFX - HeatHaze PFX Render");
        Kelto_CPUProfile::StartTimer(PFX_HEAT_HAZE_TIMER);
    }
    Kelto_PFX_RenderQueue* pxQueue = s_apxRenderQueues[s_uCurrentRenderType];
    if (pxQueue)
    {
        if (Platform_PFXHeatHazeSupportedHook() && s_bHeatHazeEnabled && pxQueue->GetCount() > 0)
        {
            Platform_PFXRenderBeginHook();
            pxQueue->RenderAll();
            Platform_PFXRenderEndHook();
        }
        // Entries that could not be drawn as heat haze are dropped here and do not stay for a
        // later pass.
        pxQueue->Clear();
    }
    if (bDetailed)
        Kelto_CPUProfile::StopTimer(PFX_HEAT_HAZE_TIMER);
}

// Refuses creation while the effects tree is being visited, since adding a node then would disturb
// the walk, and also once the number of registered effects has reached the limit.
bool Kelto_PFX_System::CanCreateEffect()
{
    EffectTree& rxEffects = Registry(KELTO_PFX_REGISTRY_EFFECTS);
    if (!rxEffects.CanModify())
    {
        KELTO_ASSERT(false, "Attempting to create a PFX effect while iterating over the effects");
        return false;
    }
    const u32 uNumEffects = (u32)rxEffects.GetNumberOfNodes();
    if (!(uNumEffects < KELTO_PFX_MAX_ACTIVE_EFFECTS))
    {
        KELTO_ASSERT(uNumEffects < KELTO_PFX_MAX_ACTIVE_EFFECTS, "Too many PFX effects active");
        return false;
    }
    return true;
}

u32 Kelto_PFX_System::RegisterEffect(Kelto_PFX_Effect* pxEffect)
{
    if (!CanCreateEffect())
        KELTO_ASSERT(false, "Should have checked CanCreateEffect() before creating effect");
    // Callers are expected to have checked CanCreateEffect first. The ID is used up even when Add
    // refuses it, so a failed registration does not block the next one.
    const u32 uEffectID = s_uNextEffectID++;
    if (!Registry(KELTO_PFX_REGISTRY_EFFECTS).Add(uEffectID, pxEffect))
    {
        KELTO_ASSERTF(false, "Effect-ID %d already exsits, cannot register a second time.", (int)uEffectID);
        return KELTO_PFX_INVALID_EFFECT_ID;
    }
    return uEffectID;
}

void Kelto_PFX_System::AddEffectToTree(Kelto_PFX_Effect* pxEffect, Kelto_PFX_Registry eRegistry, bool bWarnIfPresent)
{
    if (!pxEffect)
    {
        KELTO_ASSERT(false, "NULL effect passed to Kelto_PFX_System::AddEffectToTree");
        return;
    }
    if (eRegistry >= NUM_KELTO_PFX_REGISTRIES)
        return;
    // Add stands first in the condition, so it runs whatever bWarnIfPresent is; the flag only
    // decides whether a duplicate is reported. Swapping the operands would skip the adding.
    if (!Registry(eRegistry).Add(pxEffect->GetEffectID(), pxEffect) && bWarnIfPresent)
        KELTO_ASSERTF(false, "Effect-ID %d already in tree, cannot add a second time.", (int)pxEffect->GetEffectID());
}

bool Kelto_PFX_System::QueueCommand(s32 iCommand, u32 uEffectID)
{
    return Commands().TryPush(CommandRequest{iCommand, uEffectID});
}

void Kelto_PFX_System::QueueAddEffect(Kelto_PFX_Effect* pxEffect)
{
    if (!pxEffect)
        return;
    // The command carries the ID, so the effect must already be registered or ApplyCommand will
    // not find it. If the queue is full, the effect goes to the main-thread registry and is
    // updated by RenderEffects.
    if (QueueCommand(KELTO_PFX_COMMAND_ADD_NEW_EFFECT, pxEffect->GetEffectID()))
        return;
    KELTO_ASSERT(false, "Failed to add command to PFX effect queue. Falling back to main thread.");
    AddEffectToTree(pxEffect, KELTO_PFX_REGISTRY_MAIN_THREAD, true);
}

void Kelto_PFX_System::RemoveEffect(Kelto_PFX_Effect* pxEffect)
{
    if (!pxEffect)
    {
        KELTO_ASSERT(false, "NULL pointer passed to Kelto_PFX_System::RemoveEffect");
        return;
    }
    // The ID is read while the effect still exists. Each registry and the threaded list hold plain
    // pointers, so a newly added registry needs a Remove here as well.
    const u32 uEffectID = pxEffect->GetEffectID();
    if (!Registry(KELTO_PFX_REGISTRY_EFFECTS).Remove(uEffectID))
        KELTO_ASSERT(false, "Effect not found in tree");
    Registry(KELTO_PFX_REGISTRY_MAIN_THREAD).Remove(uEffectID);
    RemoveFromThreadedList(pxEffect);
    Registry(KELTO_PFX_REGISTRY_SOUND).Remove(uEffectID);
    Registry(KELTO_PFX_REGISTRY_PHOTONS).Remove(uEffectID);
    Registry(KELTO_PFX_REGISTRY_LIT).Remove(uEffectID);
    Registry(KELTO_PFX_REGISTRY_RENDER_BOUNDS).Remove(uEffectID);
    delete pxEffect;
}

bool Kelto_PFX_System::RestartEffect(u32 uEffectID)
{
    return QueueCommand(KELTO_PFX_COMMAND_RESTART, uEffectID);
}

bool Kelto_PFX_System::StopEffect(u32 uEffectID, bool bNow)
{
    // True means that the command was queued, not that the ID belongs to a live effect; that is
    // checked when the command is applied.
    return QueueCommand(bNow ? KELTO_PFX_COMMAND_STOP_NOW : KELTO_PFX_COMMAND_STOP_EMITTING, uEffectID);
}

u32& Kelto_PFX_System::ReleaseEffect(u32& ruEffectID)
{
    if (ruEffectID == KELTO_PFX_INVALID_EFFECT_ID)
        return ruEffectID;
    // A lost release would leave the effect with nobody to let it go, so a full queue sends the ID
    // to the pending list. That list has no lock, so this call must not overlap with
    // UpdateDependencies.
    if (!QueueCommand(KELTO_PFX_COMMAND_RELEASE, ruEffectID))
        s_auPendingReleases.push_back(ruEffectID);
    // The caller's ID is cleared whichever path was taken, so releasing the same variable twice
    // does nothing the second time.
    ruEffectID = KELTO_PFX_INVALID_EFFECT_ID;
    return ruEffectID;
}

bool Kelto_PFX_System::SetEffectHidden(u32 uEffectID, bool bHidden)
{
    return QueueCommand(bHidden ? KELTO_PFX_COMMAND_HIDE : KELTO_PFX_COMMAND_SHOW, uEffectID);
}

bool Kelto_PFX_System::PushMove(u32 uEffectID, const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3* pxOrientation,
                                u8 ucFlag)
{
    Kelto_PFX_MoveRequest xMove;
    xMove.m_uEffectID = uEffectID;
    xMove.m_xPosition = xPosition;
    // Without an orientation the record carries an identity matrix, so that no uninitialised
    // values are copied through the queue; m_ucHasOrientation tells it from a real one.
    if (pxOrientation)
        xMove.m_xOrientation = *pxOrientation;
    else
        xMove.m_xOrientation.SetIdentity();
    xMove.m_ucHasOrientation = pxOrientation ? 1 : 0;
    xMove.m_ucFlag = ucFlag;
    if (Moves().TryPush(xMove))
        return true;
    KELTO_ASSERT(false, "Failed to move PFX effect due to command queue overflow");
    return false;
}

bool Kelto_PFX_System::MoveEffect(u32& ruEffectID, const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3* pxOrientation,
                                  u8 ucFlag)
{
    // Effects in the main-thread registry are moved at once, the others through the queue. True
    // means that the effect exists, not that the move has been applied. An unknown ID is reset, so
    // the caller can see that its effect has gone.
    if (Kelto_PFX_Effect* pxMainThread = GetMainThreadEffect(ruEffectID))
    {
        pxMainThread->SetPosition(xPosition, pxOrientation, ucFlag != 0);
        return true;
    }
    if (!GetEffect(ruEffectID))
    {
        ruEffectID = KELTO_PFX_INVALID_EFFECT_ID;
        return false;
    }
    PushMove(ruEffectID, xPosition, pxOrientation, ucFlag);
    return true;
}

bool Kelto_PFX_System::MoveEffectWithDirection(u32& ruEffectID, const Kelto_Vector_3& xPosition,
                                               const Kelto_Vector_3& xDirection, u8 ucFlag)
{
    Kelto_Matrix_3x3 xOrientation;
    Kelto_Matrix_3x3::FromDirection(xOrientation, xDirection);
    // The matrix is a local, which is enough for a queued move because PushMove copies it into the
    // record.
    return MoveEffect(ruEffectID, xPosition, &xOrientation, ucFlag);
}

bool Kelto_PFX_System::SetEffectPosition(u32& ruEffectID, const Kelto_Vector_3& xPosition, u8 ucFlag)
{
    if (!GetEffect(ruEffectID))
    {
        ruEffectID = KELTO_PFX_INVALID_EFFECT_ID;
        return false;
    }
    // Passes no orientation, so the record is marked as having none. Unlike MoveEffect, this
    // queues the move for main-thread effects too.
    PushMove(ruEffectID, xPosition, nullptr, ucFlag);
    return true;
}

void Kelto_PFX_System::SetEffectActive(u32 uEffectID, bool bActive, const Kelto_Vector_3& xPosition, u8 ucFlag)
{
    const s32 iState = GetEffectState(uEffectID);
    if (bActive)
    {
        // A running effect is only moved, so calling this every frame does not restart it over and
        // over. The ID is a copy here, so its reset by SetEffectPosition does not reach the
        // caller.
        if (iState != KELTO_PFX_EFFECT_RUNNING)
            RestartEffect(uEffectID);
        SetEffectPosition(uEffectID, xPosition, ucFlag);
    }
    else if (iState == KELTO_PFX_EFFECT_RUNNING)
    {
        StopEffect(uEffectID, true);
    }
}

Kelto_PFX_Effect* Kelto_PFX_System::GetEffect(u32 uEffectID)
{
    if (uEffectID == KELTO_PFX_INVALID_EFFECT_ID)
        return nullptr;
    Kelto_PFX_Effect* const* ppxEffect = Registry(KELTO_PFX_REGISTRY_EFFECTS).Find(uEffectID, false);
    // The entry itself can be null while UpdateDependencies is removing an effect, so a null
    // result covers both that case and an unknown ID.
    return ppxEffect ? *ppxEffect : nullptr;
}

Kelto_PFX_Effect* Kelto_PFX_System::GetMainThreadEffect(u32 uEffectID)
{
    if (uEffectID == KELTO_PFX_INVALID_EFFECT_ID)
        return nullptr;
    Kelto_PFX_Effect* const* ppxEffect = Registry(KELTO_PFX_REGISTRY_MAIN_THREAD).Find(uEffectID, false);
    return ppxEffect ? *ppxEffect : nullptr;
}

s32 Kelto_PFX_System::GetEffectState(u32 uEffectID)
{
    const Kelto_PFX_Effect* pxEffect = GetEffect(uEffectID);
    // An unknown ID reads as destroyed, so callers can treat an effect that was removed and one
    // that has finished alike.
    return pxEffect ? pxEffect->GetState() : KELTO_PFX_EFFECT_DESTROYED;
}

f32 Kelto_PFX_System::GetEffectProgress(u32 uEffectID)
{
    const Kelto_PFX_Effect* pxEffect = GetEffect(uEffectID);
    // An unknown ID gives 0, the same as an effect that has just started; GetEffectState tells the
    // two apart.
    return pxEffect ? pxEffect->GetNormalisedAge() : 0.0f;
}

const Kelto_Bounding_Box* Kelto_PFX_System::GetEffectRenderBounds(u32 uEffectID)
{
    const Kelto_PFX_Effect* pxEffect = GetEffect(uEffectID);
    return pxEffect ? pxEffect->GetRenderBoundingBox() : nullptr;
}

const Kelto_PFX_Effect_Template* Kelto_PFX_System::GetEffectTemplate(u32 uEffectID)
{
    const Kelto_PFX_Effect* pxEffect = GetEffect(uEffectID);
    return pxEffect ? pxEffect->GetTemplate() : nullptr;
}

const Kelto_PFX_Effect_Template* Kelto_PFX_System::FindEffectTemplate(u32 uTemplateHash)
{
    return Kelto_PFX_EffectTemplateStorage::Get().Find(uTemplateHash, true);
}

bool Kelto_PFX_System::PlaySoundDeferred(u32 uSoundEventHash, const Kelto_Vector_3& xPosition)
{
    // Only stores the request, which the queue allows from any thread; UpdateDependencies plays it
    // later. With a full queue the sound is dropped and the call returns false.
    return Sounds().TryPush(Kelto_PFX_SoundRequest{uSoundEventHash, xPosition});
}

void Kelto_PFX_System::PlayQueuedSound(u32 uSoundEventHash, const Kelto_Vector_3& xPosition)
{
    Kelto_SoundEvent* pxEvent = Kelto_SoundEvent_System::FindEvent(uSoundEventHash);
    if (!pxEvent)
        return;
    // A looping sound needs an owner to stop it; a one-shot effect sound has none.
    if (pxEvent->IsLooping())
    {
        KELTO_ASSERT(!pxEvent->IsLooping(), "Particle template is using a looping sound event.");
        return;
    }
    Kelto_SoundEvent_System::PlayEvent(pxEvent, nullptr, &xPosition, 1.0f, iKELTO_SOUND_EVENT_NO_SOURCE, 1.0f);
}

// May be called from several update threads at once: it only reads the queue pointer, and
// AddToQueue claims its slot atomically. Initialise and Shutdown replace these pointers, so they
// must not overlap with it.
void Kelto_PFX_System::AddToRenderQueue(u32 uRenderType, Kelto_PFX_Source* pxSource, u32 uPriority)
{
    if (uRenderType >= NUM_KELTO_PFX_RENDER_TYPES)
    {
        KELTO_ASSERTF(false, "Invalid PFX render type %u", uRenderType);
        return;
    }
    Kelto_PFX_RenderQueue* pxQueue = s_apxRenderQueues[uRenderType];
    if (!pxQueue)
    {
        KELTO_ASSERTF(false, "Render queue %u has not been allocated.", uRenderType);
        return;
    }
    pxQueue->AddToQueue(pxSource, uPriority);
}

Kelto_PFX_RenderQueue* Kelto_PFX_System::GetRenderQueue(u32 uRenderType)
{
    return uRenderType < NUM_KELTO_PFX_RENDER_TYPES ? s_apxRenderQueues[uRenderType] : nullptr;
}

void Kelto_PFX_System::CacheGlobalWind()
{
    // Taken once at the start of UpdateDependencies, so readers of GetGlobalWind see the same
    // value until the next call.
    const Kelto_AVector3 xWind = Kelto_Affector_System::GetDirectionalWind();
    s_xGlobalWind = Kelto_Vector_3(xWind.x, xWind.y, xWind.z);
}

const Kelto_Vector_3& Kelto_PFX_System::GetGlobalWind()
{
    return s_xGlobalWind;
}

u32 Kelto_PFX_System::GetCurrentRenderType()
{
    return s_uCurrentRenderType;
}

void Kelto_PFX_System::SetRenderTypeOverride(Kelto_PFX_RenderTypeOverride* pxOverride)
{
    // The system owns the override and deletes the old one when it is replaced. Without this test,
    // setting the current override again would delete the object and keep a pointer to it. Null
    // removes the override.
    if (pxOverride == s_pxRenderTypeOverride)
        return;
    delete s_pxRenderTypeOverride;
    s_pxRenderTypeOverride = pxOverride;
}

Kelto_PFX_RenderTypeOverride* Kelto_PFX_System::GetRenderTypeOverride()
{
    return s_pxRenderTypeOverride;
}

float Kelto_PFX_System::GetMaxLightingLuminance()
{
    return s_fMaxLightingLuminance;
}

bool* Kelto_PFX_System::GetDumpStatsVariable()
{
    // Setting the variable to true through this pointer makes the next UpdateDependencies write
    // one dump and set it back to false.
    return &s_bDumpStats;
}

u32 Kelto_PFX_System::GetNumThreadedEffects()
{
    return ThreadedList().GetSize();
}

u32 Kelto_PFX_System::GetNumRegistered(Kelto_PFX_Registry eRegistry)
{
    // The range test comes first because the value indexes a plain array; an invalid registry
    // counts as empty.
    return eRegistry < NUM_KELTO_PFX_REGISTRIES ? (u32)Registry(eRegistry).GetNumberOfNodes() : 0;
}

u32 Kelto_PFX_System::GetUpdateTaskItems()
{
    // This is the number set by the last SizeUpdateTask, or 1 for a task that has not been sized
    // yet.
    return s_pxUpdateTask ? s_uUpdateTaskItems : 0;
}

void Kelto_PFX_System::DumpStats()
{
    Kelto_LogFile_Open(KELTO_PFX_EFFECT_STATS_FILE);
    Kelto_LogFile_Open(KELTO_PFX_SOURCE_STATS_FILE);
    // Both files get the same columns; the placeholder in the heading is filled when it is
    // printed.
    const char* const szHeader = "ID\tGUID\tTemplate %s\tParticles\tMax particles\tState\tVisible\tUpdating\n";
    Kelto_LogFile_Printf(KELTO_PFX_EFFECT_STATS_FILE, szHeader, "Name");
    Kelto_LogFile_Printf(KELTO_PFX_SOURCE_STATS_FILE, szHeader, "Name");
    Registry(KELTO_PFX_REGISTRY_EFFECTS).VisitInOrderConst([](u32, Kelto_PFX_Effect* pxEffect) {
        if (pxEffect)
            pxEffect->DumpStats();
        return true;
    });
    const u32 uTotalParticles = Kelto_PFX_ParticleSource::GetTotalParticles();
    const u32 uTotalMaxParticles = Kelto_PFX_ParticleSource::GetTotalMaxParticles();
    // 30 particles out of a maximum of 60 print as 0.5. Without any capacity the ratio is given as
    // 0, which avoids a division by zero.
    const double dRatio = uTotalMaxParticles ? (double)uTotalParticles / (double)uTotalMaxParticles : 0.0;
    Kelto_LogFile_Printf(KELTO_PFX_EFFECT_STATS_FILE, "\ntotals: %u\t%u\t%.1f\n", uTotalParticles, uTotalMaxParticles, dRatio);
}
