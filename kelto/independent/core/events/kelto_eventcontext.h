#ifndef KELTO_EVENTCONTEXT_H
#define KELTO_EVENTCONTEXT_H

// What conditions and actions learn about their owner and the happening that
// fired them. The owner keeps one collection with at most one context of each
// kind, fills the values in before evaluating its event caches and passes the
// collection to every Test, Trigger and Execute. Built empty with only its
// flags, the same class is the creation collection that tells conditions and
// actions on which side the owner runs.
//
// Each kind derives from Kelto_EventContext, declares its class hash as
// `static constexpr u32 uCLASS_HASH` and registers itself in the context factory.

#include "kelto/independent/collections/kelto_collection_hashtable.h"
#include "kelto/independent/core/kelto_types.h"

template <class TBase> class Kelto_ClassFactory;

class Kelto_EventContext
{
public:
    Kelto_EventContext() {}
    Kelto_EventContext(const Kelto_EventContext&) {}
    Kelto_EventContext& operator=(const Kelto_EventContext&) { return *this; }

    virtual u32 GetClassHash() const = 0;
    // A copy made by the context factory; null when the kind is not registered.
    virtual Kelto_EventContext* Clone() const;
    virtual ~Kelto_EventContext() {}

    static Kelto_ClassFactory<Kelto_EventContext>& GetClassFactory();
};

static constexpr u32 KELTO_EVENTCONTEXT_FLAG_SERVER = 1u;
static constexpr u32 KELTO_EVENTCONTEXT_FLAG_CLIENT = 2u;

class Kelto_EventContextCollection
{
public:
    explicit Kelto_EventContextCollection(u32 uFlags);
    ~Kelto_EventContextCollection();
    Kelto_EventContextCollection(const Kelto_EventContextCollection&) = delete;
    Kelto_EventContextCollection& operator=(const Kelto_EventContextCollection&) = delete;

    // A deep copy owned by the caller (null when it cannot be allocated).
    Kelto_EventContextCollection* Clone() const;

    bool IsEmpty() const { return m_xContexts.IsEmpty(); }
    u32 GetFlags() const { return m_uFlags; }
    u32 GetNumContexts() const { return m_xContexts.GetSize(); }

    // Creates the kind's context through the factory and adds it; false when
    // that fails or the kind is present already (the present one stays).
    template <class TContext> bool AddContext(TContext*& rpxContext)
    {
        Kelto_EventContext* pxContext = AddContextByHash(TContext::uCLASS_HASH);
        rpxContext = dynamic_cast<TContext*>(pxContext);
        return rpxContext != nullptr;
    }
    // The kind's context; reports and returns false when it was never added.
    template <class TContext> bool GetContext(TContext*& rpxContext) const
    {
        rpxContext = dynamic_cast<TContext*>(FindContext(TContext::uCLASS_HASH));
        return rpxContext != nullptr;
    }

private:
    typedef Kelto_Collection_HashTable<u32, Kelto_EventContext*> Contexts;

    Kelto_EventContext* AddContextByHash(u32 uClassHash);
    Kelto_EventContext* FindContext(u32 uClassHash) const;

    Contexts m_xContexts;
    u32 m_uFlags;
};

#endif
