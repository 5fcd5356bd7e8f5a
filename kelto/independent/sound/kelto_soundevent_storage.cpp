/*
 * Owns the loaded sound samples and events in two hashed sets that are built on first use and last
 * until program exit. Events are not stored directly: each key holds a Kelto_SoundEvent_Reference,
 * and the event is deleted with its last reference, which is how several keys can share one event.
 * The Add methods hand an existing entry to its set again and create one just when the key is new.
 * Events have to be cleared before samples, because they point at them.
 */
#include "kelto/independent/sound/kelto_soundevent_storage.h"

#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/sound/kelto_soundevent.h"

namespace
{
// Both sets register themselves with the resource system, which frees a bank in every set.
struct Sets
{
    Sets() : xSamples("Sound Samples"), xEvents("Sound Events") {}
    ~Sets()
    {
        // Events point at samples: they go first.
        xEvents.Clear();
        xSamples.Clear();
    }
    Kelto_SoundSampleSet xSamples;
    Kelto_SoundEventSet xEvents;
};

// A local static is built on the first call, so a static initialiser in another file can use the
// sets before g_xSetsAtStart is reached.
Sets& TheSets()
{
    static Sets s_xSets;
    return s_xSets;
}
// Made at program start, like the resource system's other sets.
const Sets& g_xSetsAtStart = TheSets();
} // namespace

Kelto_SoundEvent_Reference::Kelto_SoundEvent_Reference(Kelto_SoundEvent* pxEvent) : m_pxEvent(pxEvent)
{
    if (m_pxEvent)
        ++m_pxEvent->m_uMappingCount;
}

Kelto_SoundEvent_Reference::~Kelto_SoundEvent_Reference()
{
    // An event with its own key and two mappings has a count of 3; dropping any two of the keys
    // leaves it alive, and the third deletes it.
    if (m_pxEvent && --m_pxEvent->m_uMappingCount == 0)
        delete m_pxEvent;
}

bool Kelto_SoundEvent_Reference::IsLooping() const { return m_pxEvent && m_pxEvent->IsLooping(); }

Kelto_SoundSampleSet& Kelto_SoundEvent_Storage::GetSampleSet() { return TheSets().xSamples; }
Kelto_SoundEventSet& Kelto_SoundEvent_Storage::GetEventSet() { return TheSets().xEvents; }

Kelto_SoundEvent* Kelto_SoundEvent_Storage::FindEvent(u32 uKey)
{
    const Kelto_SoundEvent_Reference* pxReference = GetEventSet().GetResource(uKey);
    return pxReference ? pxReference->GetEvent() : nullptr;
}

Kelto_SoundSample* Kelto_SoundEvent_Storage::FindSample(u32 uKey) { return GetSampleSet().GetResource(uKey); }

Kelto_SoundSample* Kelto_SoundEvent_Storage::AddSample(const char* szName, bool* pbAlreadyPresent)
{
    const u32 uKey = Kelto_GetHashID(szName);
    Kelto_SoundSampleSet& xSet = GetSampleSet();
    if (Kelto_SoundSample* pxSample = xSet.GetResource(uKey))
    {
        *pbAlreadyPresent = true;
        xSet.AddResource(uKey, pxSample, false);
        return pxSample;
    }
    *pbAlreadyPresent = false;
    Kelto_SoundSample* pxSample = KELTO_NEW Kelto_SoundSample(szName);
    xSet.AddResource(uKey, pxSample, true);
    return pxSample;
}

Kelto_SoundEvent* Kelto_SoundEvent_Storage::AddEvent(const char* szName, bool* pbAlreadyPresent, u32 uHashID)
{
    // A hash ID of 0 means none was given, and the key is then worked out from the name. The event
    // and the set receive the same key.
    const u32 uKey = uHashID ? uHashID : Kelto_GetHashID(szName);
    Kelto_SoundEventSet& xSet = GetEventSet();
    if (Kelto_SoundEvent_Reference* pxReference = xSet.GetResource(uKey))
    {
        *pbAlreadyPresent = true;
        xSet.AddResource(uKey, pxReference, false);
        return pxReference->GetEvent();
    }
    *pbAlreadyPresent = false;
    Kelto_SoundEvent* pxEvent = KELTO_NEW Kelto_SoundEvent(szName, uKey);
    xSet.AddResource(uKey, KELTO_NEW Kelto_SoundEvent_Reference(pxEvent), true);
    return pxEvent;
}

bool Kelto_SoundEvent_Storage::AddMapping(u32 uKey, u32 uTargetKey)
{
    // The target must be loaded before its mappings, or the call fails. A key that is already
    // present keeps the event it has.
    Kelto_SoundEvent* pxTarget = FindEvent(uTargetKey);
    if (!pxTarget)
    {
        KELTO_ASSERT(0, "Failed to find target event for sound event mapping");
        return false;
    }
    Kelto_SoundEventSet& xSet = GetEventSet();
    if (Kelto_SoundEvent_Reference* pxReference = xSet.GetResource(uKey))
        return xSet.AddResource(uKey, pxReference, false);
    return xSet.AddResource(uKey, KELTO_NEW Kelto_SoundEvent_Reference(pxTarget), true);
}

void Kelto_SoundEvent_Storage::Shutdown()
{
    GetEventSet().Clear();
    GetSampleSet().Clear();
}
