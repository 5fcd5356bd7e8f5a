#ifndef KELTO_CUTSCENE_EVENT_H
#define KELTO_CUTSCENE_EVENT_H

// What a cutscene asks of its timed events. The event kinds build on it; until they exist a
// cutscene has no event objects.

#include "kelto/independent/core/kelto_types.h"

class Kelto_Cutscene;
class Kelto_Cutscene_Actor;

class Kelto_Cutscene_Event
{
public:
    enum : u32
    {
        TYPE_TIME_SCALE = 1,
        TYPE_STATIC_MESSAGES = 4,
    };
    // Flag bit 0: the event does not fire when a cutscene's static messages are sent without
    // playing it.
    static constexpr u32 FLAG_NOT_ON_REFRESH = 0x1;

    virtual ~Kelto_Cutscene_Event() {}
    virtual u32 GetType() const = 0;
    virtual u32 GetFlags() const = 0;
    virtual f32 GetTriggerTime() const = 0;
    virtual void AddToTriggerTime(f32 fSeconds) = 0;
    // The time-scale event's scale; 1 for other kinds.
    virtual f32 GetTimeScale() const { return 1.0f; }
    virtual const Kelto_Cutscene_Actor* GetTarget() const { return nullptr; }
    virtual void Unload(Kelto_Cutscene*) {}
    virtual void Reset() = 0;
    virtual void Update(Kelto_Cutscene* pxCutscene) = 0;
    virtual void Render(Kelto_Cutscene*) {}
    virtual void Stop() = 0;
    virtual void Fire(Kelto_Cutscene* pxCutscene) = 0;
};

#endif
