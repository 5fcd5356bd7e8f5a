#ifndef KELTO_SOUNDEVENT_STORAGE_H
#define KELTO_SOUNDEVENT_STORAGE_H

// Every sound sample and sound event the loaded data define, keyed by hash ID, with the banks
// that brought each one in: freeing a bank frees exactly what no other loaded bank still needs.
// Mappings give an event further keys; an event lives while any of its keys is loaded.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/resources/kelto_resourceset.h"

class Kelto_SoundEvent;
class Kelto_SoundSample;

// One key's hold on an event: the event counts its references and goes with the last.
class Kelto_SoundEvent_Reference
{
public:
    explicit Kelto_SoundEvent_Reference(Kelto_SoundEvent* pxEvent);
    ~Kelto_SoundEvent_Reference();
    Kelto_SoundEvent_Reference(const Kelto_SoundEvent_Reference&) = delete;
    Kelto_SoundEvent_Reference& operator=(const Kelto_SoundEvent_Reference&) = delete;

    Kelto_SoundEvent* GetEvent() const { return m_pxEvent; }
    bool IsLooping() const;

private:
    Kelto_SoundEvent* m_pxEvent;
};

typedef Kelto_HashedResourceSet<Kelto_SoundSample, 1024> Kelto_SoundSampleSet;
typedef Kelto_HashedResourceSet<Kelto_SoundEvent_Reference, 1024> Kelto_SoundEventSet;

class Kelto_SoundEvent_Storage
{
public:
    static Kelto_SoundEvent* FindEvent(u32 uKey);
    static Kelto_SoundSample* FindSample(u32 uKey);
    static Kelto_SoundSample* AddSample(const char* szName, bool* pbAlreadyPresent);
    static Kelto_SoundEvent* AddEvent(const char* szName, bool* pbAlreadyPresent, u32 uHashID);
    static bool AddMapping(u32 uKey, u32 uTargetKey);
    static void Reset() {}
    static void Shutdown();

    static Kelto_SoundSampleSet& GetSampleSet();
    static Kelto_SoundEventSet& GetEventSet();
};

#endif
