#ifndef KELTO_EVENT_H
#define KELTO_EVENT_H

// Data-driven "when the condition holds, carry out the action". Level data
// holds Kelto_Event values (loaded, immutable condition and action); each
// owner turns the events that apply to it into Kelto_EventCache objects, which
// hold the per-owner state and are evaluated against the owner's contexts.
// Conditions, actions and their caches are created by class hash through one
// class factory per family, so other subsystems can add their own kinds.

#include "kelto/independent/core/kelto_types.h"

class Kelto_Chunk_Stream;
class Kelto_EventContextCollection;
class Kelto_EventConditionCache;
class Kelto_EventActionCache;
template <class TBase> class Kelto_ClassFactory;

class Kelto_EventCondition
{
public:
    Kelto_EventCondition() {}
    Kelto_EventCondition(const Kelto_EventCondition&) {}
    Kelto_EventCondition& operator=(const Kelto_EventCondition&) { return *this; }

    virtual u32 GetClassHash() const = 0;
    // A copy made by the condition factory; null when the class is not registered.
    virtual Kelto_EventCondition* Clone() const;
    virtual bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream);
    virtual bool WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const;
    virtual ~Kelto_EventCondition() {}
    // Whether the condition applies to an owner described by a creation collection.
    virtual bool CanCreateCache(const Kelto_EventContextCollection& xContexts) const = 0;
    virtual Kelto_EventConditionCache* CreateCache(const Kelto_EventContextCollection& xContexts) const = 0;

    static Kelto_ClassFactory<Kelto_EventCondition>& GetClassFactory();
};

class Kelto_EventAction
{
public:
    Kelto_EventAction() {}
    Kelto_EventAction(const Kelto_EventAction&) {}
    Kelto_EventAction& operator=(const Kelto_EventAction&) { return *this; }

    virtual u32 GetClassHash() const = 0;
    virtual Kelto_EventAction* Clone() const;
    virtual bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream);
    virtual bool WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const;
    virtual ~Kelto_EventAction() {}
    virtual bool CanCreateCache(const Kelto_EventContextCollection& xContexts) const = 0;
    virtual Kelto_EventActionCache* CreateCache(const Kelto_EventContextCollection& xContexts) const = 0;

    static Kelto_ClassFactory<Kelto_EventAction>& GetClassFactory();
};

// Run-time object of one condition for one owner; it performs the test. It
// never outlives the condition it was made from.
class Kelto_EventConditionCache
{
public:
    explicit Kelto_EventConditionCache(const Kelto_EventCondition* pxOwner = nullptr) : m_pxOwner(pxOwner) {}
    Kelto_EventConditionCache(const Kelto_EventConditionCache& xOther) : m_pxOwner(xOther.m_pxOwner) {}
    Kelto_EventConditionCache& operator=(const Kelto_EventConditionCache& xOther)
    {
        m_pxOwner = xOther.m_pxOwner;
        return *this;
    }

    virtual u32 GetClassHash() const = 0;
    virtual Kelto_EventConditionCache* Clone() const;
    virtual ~Kelto_EventConditionCache() {}
    virtual bool Test(Kelto_EventContextCollection& rxContexts) = 0;

    const Kelto_EventCondition* GetOwner() const { return m_pxOwner; }

    static Kelto_ClassFactory<Kelto_EventConditionCache>& GetClassFactory();

protected:
    const Kelto_EventCondition* m_pxOwner;
};

// Run-time object of one action for one owner; it carries the action out, at
// once in Trigger or later in Execute (called by Kelto_Event_System).
class Kelto_EventActionCache
{
public:
    explicit Kelto_EventActionCache(const Kelto_EventAction* pxOwner = nullptr) : m_pxOwner(pxOwner) {}
    Kelto_EventActionCache(const Kelto_EventActionCache& xOther) : m_pxOwner(xOther.m_pxOwner) {}
    Kelto_EventActionCache& operator=(const Kelto_EventActionCache& xOther)
    {
        m_pxOwner = xOther.m_pxOwner;
        return *this;
    }

    virtual u32 GetClassHash() const = 0;
    virtual Kelto_EventActionCache* Clone() const;
    virtual ~Kelto_EventActionCache() {}
    virtual void Trigger(Kelto_EventContextCollection& rxContexts) = 0;
    // The deferred part; caches that never schedule themselves keep this.
    virtual void Execute(Kelto_EventContextCollection& rxContexts);

    const Kelto_EventAction* GetOwner() const { return m_pxOwner; }

    static Kelto_ClassFactory<Kelto_EventActionCache>& GetClassFactory();

protected:
    const Kelto_EventAction* m_pxOwner;
};

// Optional condition (none: always fires) and optional action, owned.
class Kelto_Event
{
public:
    static constexpr u32 uCLASS_HASH = 0xE0518C0Du;

    Kelto_Event();
    explicit Kelto_Event(Kelto_Chunk_Stream& rxStream);
    Kelto_Event(const Kelto_Event& xOther);
    Kelto_Event& operator=(const Kelto_Event& xOther);
    ~Kelto_Event();

    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream);
    bool WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const;
    bool CanCreateCache(const Kelto_EventContextCollection& xContexts) const;

    const Kelto_EventCondition* GetCondition() const { return m_pxCondition; }
    const Kelto_EventAction* GetAction() const { return m_pxAction; }
    // Takes ownership; the previous object is destroyed.
    void SetCondition(Kelto_EventCondition* pxCondition);
    void SetAction(Kelto_EventAction* pxAction);

private:
    void DestroyObjects();

    Kelto_EventCondition* m_pxCondition;
    Kelto_EventAction* m_pxAction;
};

class Kelto_EventCache
{
public:
    static constexpr u32 uCLASS_HASH = 0x224B6B95u;

    Kelto_EventCache(const Kelto_Event& xEvent, const Kelto_EventContextCollection& xCreationContexts);
    Kelto_EventCache(const Kelto_EventCache& xOther);
    Kelto_EventCache& operator=(const Kelto_EventCache& xOther);
    ~Kelto_EventCache();

    // True when the action was triggered.
    bool Evaluate(Kelto_EventContextCollection& rxContexts);

    Kelto_EventConditionCache* GetConditionCache() const { return m_pxConditionCache; }
    Kelto_EventActionCache* GetActionCache() const { return m_pxActionCache; }

private:
    void DestroyCaches();

    Kelto_EventConditionCache* m_pxConditionCache;
    Kelto_EventActionCache* m_pxActionCache;
};

#endif
