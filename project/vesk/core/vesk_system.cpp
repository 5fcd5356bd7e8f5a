#include "project/vesk/core/vesk_system.h"

#include "kelto/independent/core/kelto_scheduler.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "project/vesk/core/vesk_brain.h"

namespace
{
// Built on first use: brains can exist before the program's main code runs
// only in tests, but the list must never be used before it is constructed.
Kelto_Collection_LinkedList<Vesk_Brain*>& Brains()
{
    static Kelto_Collection_LinkedList<Vesk_Brain*> s_xBrains;
    return s_xBrains;
}
Kelto_Scheduler s_xBehaviourScheduler;
}

void Vesk_System::RegisterBrain(Vesk_Brain* pxBrain)
{
    const bool bNew = Brains().FindIterator(pxBrain).IsInvalid();
    KELTO_ASSERT(bNew, "Vesk_System::RegisterBrain - brain already registered");
    if (bNew)
        Brains().PushBack(pxBrain);
}

void Vesk_System::UnregisterBrain(Vesk_Brain* pxBrain)
{
    const bool bKnown = Brains().FindIterator(pxBrain).IsValid();
    KELTO_ASSERT(bKnown, "Vesk_System::UnregisterBrain - brain not registered");
    if (bKnown)
        Brains().Remove(pxBrain);
}

Vesk_Brain* Vesk_System::FindBrainByOwnerGUID(u32 uGuid)
{
    if (uGuid == 999u)
        return nullptr;
    for (auto xIt = Brains().Begin(); xIt.IsValid(); xIt.Next())
        if ((*xIt.GetData())->GetOwnerGUID() == uGuid)
            return *xIt.GetData();
    return nullptr;
}

const Kelto_Collection_LinkedList<Vesk_Brain*>& Vesk_System::GetBrains() { return Brains(); }

Kelto_Scheduler& Vesk_System::GetBehaviourScheduler() { return s_xBehaviourScheduler; }
