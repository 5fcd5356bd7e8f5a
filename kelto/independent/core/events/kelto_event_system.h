#ifndef KELTO_EVENT_SYSTEM_H
#define KELTO_EVENT_SYSTEM_H

// Runs action caches later: a cache whose trigger must wait hands itself, a
// delay and its contexts to the system, which keeps a deep copy of the
// contexts and calls the cache's Execute once the delay has passed in game
// time ("TimeScale" applies). Update is the frame step "Event Update"; level
// reset and shutdown drop whatever is pending without running it.

#include "kelto/independent/core/kelto_types.h"

class Kelto_EventActionCache;
class Kelto_EventContextCollection;

class Kelto_Event_System
{
public:
    // Room for this many pending executions; the list never grows.
    static constexpr u32 MAX_PENDING_ACTIONS = 512;
    static constexpr s32 CONTEXT_POOL_BLOCK_SIZE = 32;

    static void Initialise();
    static void Reset();
    static void Shutdown();
    static void Update();

    // Schedules pxCache->Execute (copy of the contexts) at game time now + fDelay seconds.
    static bool AddDelayedAction(f32 fDelay, Kelto_EventActionCache* pxCache,
                                 const Kelto_EventContextCollection& xContexts);
    // Drops every pending execution of the cache; true when there was one.
    static bool RemoveDelayedActions(const Kelto_EventActionCache* pxCache);

    static u32 GetNumPendingActions();
    // Context copies held for pending executions (one per entry).
    static u32 GetNumContextCopies();
};

#endif
