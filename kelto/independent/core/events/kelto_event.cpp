/*
 * Implements events, which pair an optional condition with an optional action, and the caches made
 * from them, which do the testing and triggering. Conditions, actions and their two kinds of cache
 * each have a class factory, through which the objects are cloned and destroyed and, for
 * conditions and actions, streamed. An event owns its two objects and an event cache owns its two
 * caches, so copying either one clones what it holds. Control runs from an event that was read or
 * assembled, through CanCreateCache for a set of contexts, to a Kelto_EventCache and its Evaluate.
 */
#include "kelto/independent/core/events/kelto_event.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/events/kelto_eventcontext.h"
#include "kelto/independent/core/kelto_classfactory.h"
#include "kelto/independent/debugging/kelto_assert.h"

namespace
{
// Leads each event record. It has to change whenever the layout written below does, because the
// reader refuses every other value.
const u32 EVENT_VERSION = 1;
} // namespace

// ---- the four families' factories and base operations ----

Kelto_ClassFactory<Kelto_EventCondition>& Kelto_EventCondition::GetClassFactory()
{
    // Created on the first call, so it can be used during static initialisation in other source
    // files, whatever order those run in.
    static Kelto_ClassFactory<Kelto_EventCondition> s_xFactory;
    return s_xFactory;
}

Kelto_EventCondition* Kelto_EventCondition::Clone() const
{
    // Starts as null, so the caller gets null if CloneClass leaves it untouched.
    Kelto_EventCondition* pxCopy = nullptr;
    GetClassFactory().CloneClass(*this, pxCopy, true);
    return pxCopy;
}

bool Kelto_EventCondition::ReadFromChunkStream(Kelto_Chunk_Stream&)
{
    // Consumes nothing and reports success, which matches the base WriteToChunkStream: it writes
    // nothing.
    return true;
}

bool Kelto_EventCondition::WriteToChunkStream(Kelto_Chunk_Stream&) const
{
    return true;
}

Kelto_ClassFactory<Kelto_EventAction>& Kelto_EventAction::GetClassFactory()
{
    static Kelto_ClassFactory<Kelto_EventAction> s_xFactory;
    return s_xFactory;
}

Kelto_EventAction* Kelto_EventAction::Clone() const
{
    Kelto_EventAction* pxCopy = nullptr;
    GetClassFactory().CloneClass(*this, pxCopy, true);
    return pxCopy;
}

bool Kelto_EventAction::ReadFromChunkStream(Kelto_Chunk_Stream&)
{
    return true;
}

bool Kelto_EventAction::WriteToChunkStream(Kelto_Chunk_Stream&) const
{
    return true;
}

Kelto_ClassFactory<Kelto_EventConditionCache>& Kelto_EventConditionCache::GetClassFactory()
{
    static Kelto_ClassFactory<Kelto_EventConditionCache> s_xFactory;
    return s_xFactory;
}

Kelto_EventConditionCache* Kelto_EventConditionCache::Clone() const
{
    Kelto_EventConditionCache* pxCopy = nullptr;
    GetClassFactory().CloneClass(*this, pxCopy, true);
    return pxCopy;
}

Kelto_ClassFactory<Kelto_EventActionCache>& Kelto_EventActionCache::GetClassFactory()
{
    static Kelto_ClassFactory<Kelto_EventActionCache> s_xFactory;
    return s_xFactory;
}

Kelto_EventActionCache* Kelto_EventActionCache::Clone() const
{
    Kelto_EventActionCache* pxCopy = nullptr;
    GetClassFactory().CloneClass(*this, pxCopy, true);
    return pxCopy;
}

void Kelto_EventActionCache::Execute(Kelto_EventContextCollection&) {}

// ---- Kelto_Event ----

Kelto_Event::Kelto_Event() : m_pxCondition(nullptr), m_pxAction(nullptr) {}

// Both pointers must be null before the read, which destroys the objects they refer to. The result
// is not passed on: after a version mismatch the event simply has no condition and no action.
Kelto_Event::Kelto_Event(Kelto_Chunk_Stream& rxStream) : m_pxCondition(nullptr), m_pxAction(nullptr)
{
    ReadFromChunkStream(rxStream);
}

// Cloning gives each event its own objects; with shared pointers, both destructors would destroy
// the same ones.
Kelto_Event::Kelto_Event(const Kelto_Event& xOther)
    : m_pxCondition(xOther.m_pxCondition ? xOther.m_pxCondition->Clone() : nullptr),
      m_pxAction(xOther.m_pxAction ? xOther.m_pxAction->Clone() : nullptr)
{
}

Kelto_Event& Kelto_Event::operator=(const Kelto_Event& xOther)
{
    // Without this test, self-assignment would destroy the very objects that are about to be
    // cloned.
    if (this != &xOther)
    {
        DestroyObjects();
        m_pxCondition = xOther.m_pxCondition ? xOther.m_pxCondition->Clone() : nullptr;
        m_pxAction = xOther.m_pxAction ? xOther.m_pxAction->Clone() : nullptr;
    }
    return *this;
}

Kelto_Event::~Kelto_Event()
{
    DestroyObjects();
}

void Kelto_Event::DestroyObjects()
{
    Kelto_ClassFactory<Kelto_EventCondition>::DestroyClass(m_pxCondition);
    Kelto_ClassFactory<Kelto_EventAction>::DestroyClass(m_pxAction);
}

// Takes ownership of the new condition and destroys the old one. Null removes the condition, which
// makes the event unconditional.
void Kelto_Event::SetCondition(Kelto_EventCondition* pxCondition)
{
    // Setting the present object again must do nothing, or it would be destroyed and then kept as
    // a dangling pointer.
    if (pxCondition == m_pxCondition)
        return;
    Kelto_ClassFactory<Kelto_EventCondition>::DestroyClass(m_pxCondition);
    m_pxCondition = pxCondition;
}

// Ownership passes to the event as in SetCondition. With null the event has no action left, and a
// cache made from it refuses to evaluate.
void Kelto_Event::SetAction(Kelto_EventAction* pxAction)
{
    if (pxAction == m_pxAction)
        return;
    Kelto_ClassFactory<Kelto_EventAction>::DestroyClass(m_pxAction);
    m_pxAction = pxAction;
}

bool Kelto_Event::CanCreateCache(const Kelto_EventContextCollection& xContexts) const
{
    // An absent part does not stand in the way of a cache. Both answers are fetched before they
    // are combined, because the assertion needs the action's answer even when the condition has
    // refused.
    const bool bCanCreateCondition = (m_pxCondition == nullptr) || m_pxCondition->CanCreateCache(xContexts);
    const bool bCanCreateAction = (m_pxAction == nullptr) || m_pxAction->CanCreateCache(xContexts);
    // Fires only when the condition refuses and the action agrees. The reverse case just makes the
    // result false.
    KELTO_ASSERT((bCanCreateCondition || !bCanCreateAction),
                 "Mismatch between results from \"CanCreateCache()\" function for conditions and actions within event");
    return bCanCreateCondition && bCanCreateAction;
}

bool Kelto_Event::WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const
{
    // Version, condition, action is the order ReadFromChunkStream relies on. Both WriteObject
    // calls are made even for a null pointer, as the reader asks for two objects every time.
    rxStream << EVENT_VERSION;
    Kelto_EventCondition::GetClassFactory().WriteObject(rxStream, m_pxCondition);
    Kelto_EventAction::GetClassFactory().WriteObject(rxStream, m_pxAction);
    return true;
}

bool Kelto_Event::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream)
{
    u32 uVersion = 0;
    rxStream >> uVersion;
    // Tested before DestroyObjects, so a refused record leaves the event's present objects in
    // place. Only the version has been taken from the stream by then.
    if (uVersion != EVENT_VERSION)
    {
        KELTO_ASSERTF(false, "Unexpected chunk version found when reading \"Kelto_Event\" (found %d, current %d).",
                      static_cast<int>(uVersion), static_cast<int>(EVENT_VERSION));
        return false;
    }
    DestroyObjects();
    // The action record is read whatever the condition record gave, so that
    // an unknown condition still leaves the stream at the next event.
    Kelto_EventCondition::GetClassFactory().ReadObject(rxStream, m_pxCondition, true);
    Kelto_EventAction::GetClassFactory().ReadObject(rxStream, m_pxAction, true);
    // True says that the version matched; the outcome of the two ReadObject calls is not part of
    // it.
    return true;
}

// ---- Kelto_EventCache ----

Kelto_EventCache::Kelto_EventCache(const Kelto_Event& xEvent, const Kelto_EventContextCollection& xCreationContexts)
    : m_pxConditionCache(xEvent.GetCondition() ? xEvent.GetCondition()->CreateCache(xCreationContexts) : nullptr),
      m_pxActionCache(xEvent.GetAction() ? xEvent.GetAction()->CreateCache(xCreationContexts) : nullptr)
{
}

Kelto_EventCache::Kelto_EventCache(const Kelto_EventCache& xOther)
    : m_pxConditionCache(xOther.m_pxConditionCache ? xOther.m_pxConditionCache->Clone() : nullptr),
      m_pxActionCache(xOther.m_pxActionCache ? xOther.m_pxActionCache->Clone() : nullptr)
{
}

Kelto_EventCache& Kelto_EventCache::operator=(const Kelto_EventCache& xOther)
{
    // The old caches go before the new ones are cloned, so self-assignment has to be kept out here
    // as well.
    if (this != &xOther)
    {
        DestroyCaches();
        m_pxConditionCache = xOther.m_pxConditionCache ? xOther.m_pxConditionCache->Clone() : nullptr;
        m_pxActionCache = xOther.m_pxActionCache ? xOther.m_pxActionCache->Clone() : nullptr;
    }
    return *this;
}

Kelto_EventCache::~Kelto_EventCache()
{
    DestroyCaches();
}

void Kelto_EventCache::DestroyCaches()
{
    Kelto_ClassFactory<Kelto_EventConditionCache>::DestroyClass(m_pxConditionCache);
    Kelto_ClassFactory<Kelto_EventActionCache>::DestroyClass(m_pxActionCache);
}

// Returns true when the action was triggered, whatever came of it, and false when the condition
// failed or there is no action.
bool Kelto_EventCache::Evaluate(Kelto_EventContextCollection& rxContexts)
{
    // Checked first, so the condition is not tested when nothing could follow from it.
    if (m_pxActionCache == nullptr)
    {
        KELTO_ASSERT(false, "No action set for this event - nothing to do even if the condition is met.");
        return false;
    }
    // No condition counts as passed, so such an event triggers its action on every call.
    const bool bPassed = (m_pxConditionCache == nullptr) || m_pxConditionCache->Test(rxContexts);
    if (!bPassed)
        return false;
    m_pxActionCache->Trigger(rxContexts);
    return true;
}
