#ifndef KELTO_SCHEDULER_PENDING_H
#define KELTO_SCHEDULER_PENDING_H

// Waiting for the engine's callbacks, timers and random generator. This file
// holds only what the scheduler needs of them, under names of its own, and
// goes when those systems are in this branch:
//  - Kelto_SchedulerCallback becomes Kelto_Callback1 with a float argument
//    (size, clone in place, call);
//  - KELTO_SCHEDULER_CALLBACK_ELEMENT_SIZE becomes the sizeof of the largest
//    one-argument callback kind (the method kind);
//  - the default clock reads Kelto_Timers::GetGameTime,
//    Kelto_Timers::GetTimeSinceFrameStart, Kelto_Timers::GetGameTimeScale and
//    Kelto_Random::GetFloatInRange.

#include "kelto/independent/core/kelto_types.h"

class Kelto_SchedulerCallback
{
public:
    virtual ~Kelto_SchedulerCallback() {}
    virtual Kelto_SchedulerCallback* CloneInPlace(void* pMemory) const = 0;
    virtual void Call(f32 fArgument) = 0;
    virtual u32 GetSize() const = 0;
};

namespace Kelto_SchedulerPending
{
class Object;
// Layout of the method kind: vtable, type word, member-function pointer
// (two words on x86-64) and object pointer.
struct MethodCallbackLayout
{
    void* m_pVTable;
    s32 m_iType;
    void (Object::*m_pfMethod)(f32);
    Object* m_pxObject;
};
} // namespace Kelto_SchedulerPending

#define KELTO_SCHEDULER_CALLBACK_ELEMENT_SIZE (static_cast<u32>(sizeof(Kelto_SchedulerPending::MethodCallbackLayout)))

// Clock and random source of every scheduler; tests install their own.
struct Kelto_Scheduler_Clock
{
    f32 (*m_pfGetGameTime)();
    f32 (*m_pfGetTimeSinceFrameStart)();
    f32 (*m_pfGetGameTimeScale)();
    f32 (*m_pfGetFloatInRange)(f32 fMin, f32 fMax);
};

const Kelto_Scheduler_Clock& Kelto_SchedulerPending_GetDefaultClock();

#endif
