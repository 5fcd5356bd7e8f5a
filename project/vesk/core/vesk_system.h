#ifndef VESK_SYSTEM_H
#define VESK_SYSTEM_H

// The AI framework's system object: the list of live brains in registration
// order and the Behaviour Scheduler that runs each brain's scheduled
// behaviour update.

#include "kelto/independent/collections/kelto_collection_linkedlist.h"
#include "kelto/independent/core/kelto_types.h"

class Kelto_Scheduler;
class Vesk_Brain;

class Vesk_System
{
public:
    static void RegisterBrain(Vesk_Brain* pxBrain);
    static void UnregisterBrain(Vesk_Brain* pxBrain);
    // Null for GUID 999 (no entity), else the first brain whose owner has it.
    static Vesk_Brain* FindBrainByOwnerGUID(u32 uGuid);
    static const Kelto_Collection_LinkedList<Vesk_Brain*>& GetBrains();
    static Kelto_Scheduler& GetBehaviourScheduler();
};

#endif
