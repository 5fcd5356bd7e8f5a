/*
 * Declares the collection action, which is the loaded data, and its cache, which does the running
 * for one owner. The action makes the cache and stays its owner object; the cache reads the delay
 * from it at each trigger, so the action must outlive the cache.
 */
#ifndef KELTO_EVENTACTION_SUBACTIONCOLLECTION_H
#define KELTO_EVENTACTION_SUBACTIONCOLLECTION_H

// An ordered list of actions run together, optionally after a delay of game
// time; collections nest, and nested delays add up.

#include "kelto/independent/collections/kelto_collection_vector.h"
#include "kelto/independent/core/events/kelto_event.h"

class Kelto_EventAction_SubActionCollection : public Kelto_EventAction
{
public:
    static constexpr u32 uCLASS_HASH = 0xF749D9D8u;

    Kelto_EventAction_SubActionCollection();
    Kelto_EventAction_SubActionCollection(const Kelto_EventAction_SubActionCollection& xOther);
    // Assigning member by member would copy plain pointers and leave two collections destroying
    // the same sub-actions.
    Kelto_EventAction_SubActionCollection& operator=(const Kelto_EventAction_SubActionCollection&) = delete;

    u32 GetClassHash() const override { return uCLASS_HASH; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream) override;
    bool WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const override;
    ~Kelto_EventAction_SubActionCollection() override;
    bool CanCreateCache(const Kelto_EventContextCollection& xContexts) const override;
    Kelto_EventActionCache* CreateCache(const Kelto_EventContextCollection& xContexts) const override;

    // Seconds of game time; zero or less means no waiting.
    f32 GetDelay() const { return m_fDelay; }
    void SetDelay(f32 fDelay) { m_fDelay = fDelay; }
    u32 GetNumSubActions() const { return m_xSubActions.GetSize(); }
    // The index must be below GetNumSubActions, and the result may be null.
    const Kelto_EventAction* GetSubAction(u32 uIndex) const { return m_xSubActions[uIndex]; }
    // Takes ownership (null entries are kept); false when no room could be made.
    bool AddSubAction(Kelto_EventAction* pxAction);

private:
    // Owned; the order here is the order of execution.
    Kelto_Collection_Vector<Kelto_EventAction*> m_xSubActions;
    f32 m_fDelay;
};

class Kelto_EventActionCache_SubActionCollection : public Kelto_EventActionCache
{
public:
    static constexpr u32 uCLASS_HASH = 0xDE61136Au;

    // The parameter type guarantees that the owner is a collection, which Trigger relies on when
    // it casts m_pxOwner. A null owner means no delay, and uCapacity only reserves room.
    explicit Kelto_EventActionCache_SubActionCollection(const Kelto_EventAction_SubActionCollection* pxOwner = nullptr,
                                                        u32 uCapacity = 0);
    Kelto_EventActionCache_SubActionCollection(const Kelto_EventActionCache_SubActionCollection& xOther);
    Kelto_EventActionCache_SubActionCollection& operator=(const Kelto_EventActionCache_SubActionCollection&) = delete;

    u32 GetClassHash() const override { return uCLASS_HASH; }
    // Pending executions of this cache are dropped first, so none reaches a destroyed cache.
    ~Kelto_EventActionCache_SubActionCollection() override;
    void Trigger(Kelto_EventContextCollection& rxContexts) override;
    void Execute(Kelto_EventContextCollection& rxContexts) override;

    u32 GetNumSubCaches() const { return m_xSubCaches.GetSize(); }
    // The index counts created sub-caches, not the action's sub-actions; the result may be null.
    Kelto_EventActionCache* GetSubCache(u32 uIndex) const { return m_xSubCaches[uIndex]; }
    // Takes ownership.
    bool AddSubCache(Kelto_EventActionCache* pxCache);

private:
    // Owned, and destroyed through the cache factory.
    Kelto_Collection_Vector<Kelto_EventActionCache*> m_xSubCaches;
};

#endif
