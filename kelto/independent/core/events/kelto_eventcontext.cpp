/*
 * Keeps context objects in a hash table keyed by class hash and creates, copies and destroys them
 * through one shared class factory. The typed AddContext and GetContext templates call the private
 * hash-based functions here and cast the result. A class has to be known to the factory before it
 * can be added or cloned, and the collection owns its contexts until its destructor runs.
 */
#include "kelto/independent/core/events/kelto_eventcontext.h"

#include "kelto/independent/core/kelto_classfactory.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"

namespace
{
const u32 NUM_CONTEXT_BUCKETS = 16;
} // namespace

Kelto_ClassFactory<Kelto_EventContext>& Kelto_EventContext::GetClassFactory()
{
    // A function-local static is built on the first call, so registration code that runs during
    // static initialisation in another source file still finds a constructed factory.
    static Kelto_ClassFactory<Kelto_EventContext> s_xFactory;
    return s_xFactory;
}

Kelto_EventContext* Kelto_EventContext::Clone() const
{
    Kelto_EventContext* pxCopy = nullptr;
    GetClassFactory().CloneClass(*this, pxCopy, true);
    return pxCopy;
}

Kelto_EventContextCollection::Kelto_EventContextCollection(u32 uFlags)
    : m_xContexts(NUM_CONTEXT_BUCKETS), m_uFlags(uFlags)
{
}

Kelto_EventContextCollection::~Kelto_EventContextCollection()
{
    // The contexts go before the table, because the table's entries are the only route to them.
    for (Contexts::Iterator xIt = m_xContexts.Begin(); xIt.IsValid(); ++xIt)
        Kelto_ClassFactory<Kelto_EventContext>::DestroyClass(*xIt.GetData());
    m_xContexts.Destroy();
}

Kelto_EventContext* Kelto_EventContextCollection::AddContextByHash(u32 uClassHash)
{
    Kelto_EventContext* pxContext = nullptr;
    if (!Kelto_EventContext::GetClassFactory().CreateClass(uClassHash, pxContext, true) || pxContext == nullptr)
        return nullptr;
    // A refused insert leaves the new object without an owner, so it is destroyed here and the
    // caller gets null.
    if (!m_xContexts.Insert(uClassHash, pxContext))
    {
        Kelto_ClassFactory<Kelto_EventContext>::DestroyClass(pxContext);
        return nullptr;
    }
    return pxContext;
}

Kelto_EventContext* Kelto_EventContextCollection::FindContext(u32 uClassHash) const
{
    // Find returns the address of the stored pointer, so null here means that the key is absent.
    Kelto_EventContext* const* ppxContext = m_xContexts.Find(uClassHash);
    if (ppxContext == nullptr)
    {
        KELTO_ASSERTF(false, "Failed to find event-context %08X - did you add it to the collection?", uClassHash);
        return nullptr;
    }
    return *ppxContext;
}

Kelto_EventContextCollection* Kelto_EventContextCollection::Clone() const
{
    Kelto_EventContextCollection* pxCopy = KELTO_NEW Kelto_EventContextCollection(m_uFlags);
    if (pxCopy == nullptr)
        return nullptr;
    if (IsEmpty())
        return pxCopy;
    for (Contexts::Iterator xIt = m_xContexts.Begin(); xIt.IsValid(); ++xIt)
    {
        const u32 uClassHash = *xIt.GetKey();
        const Kelto_EventContext* pxContext = *xIt.GetData();
        KELTO_ASSERT(pxContext, "Null event context");
        if (pxContext == nullptr)
            continue;
        KELTO_ASSERT(uClassHash == pxContext->GetClassHash(), "Mismatched event context hashes.");
        Kelto_EventContext* pxNew = nullptr;
        // A context that cannot be cloned is left out and the loop goes on, so the returned copy
        // may hold fewer contexts than the source.
        if (!Kelto_EventContext::GetClassFactory().CloneClass(*pxContext, pxNew, true) || pxNew == nullptr)
        {
            KELTO_ASSERT(false, "Failed to create new event context");
            continue;
        }
        if (!pxCopy->m_xContexts.Insert(uClassHash, pxNew))
        {
            KELTO_ASSERT(false, "Failed to insert new event context");
            Kelto_ClassFactory<Kelto_EventContext>::DestroyClass(pxNew);
        }
    }
    return pxCopy;
}
