/*
 * Declares four interchangeable fetchers that differ only in the kind of target they search for a
 * blackboard. Each constructor passes its type number to the base class and stores a plain
 * pointer, which no method here changes afterwards. Code holding the base class can call Fetch and
 * Clone without knowing the kind, while Make is the static way to place a new fetcher in a handle.
 */
#ifndef KELTO_BLACKBOARD_FETCHER_H
#define KELTO_BLACKBOARD_FETCHER_H

// The scopes a blackboard variable reference is resolved in: the blackboards
// of a flow graph and the graphs holding it, of a node-graph flow graph and
// its parents, or of an AI behaviour, its parents and its brain. None of them
// owns its target.

#include "kelto/independent/core/kelto_anytype.h"
#include "kelto/independent/core/kelto_blackboardfetcher.h"

// The fetchers hold only pointers to these classes, so declarations are enough here; the bodies
// that call into them need the full types.
class Kelto_FlowGraph;
class Kelto_FG_FlowGraph;
class Vesk_Behaviour;

class Kelto_Blackboard_Fetcher_FlowGraph : public Kelto_Blackboard_Fetcher
{
public:
    static constexpr u32 uTYPE = 2;
    explicit Kelto_Blackboard_Fetcher_FlowGraph(const Kelto_FlowGraph* pxGraph)
        : Kelto_Blackboard_Fetcher(uTYPE), m_pxGraph(pxGraph)
    {
    }
    Kelto_Blackboard* Fetch(u32 uBlackboardHashID) const override;
    Kelto_Blackboard_Fetcher* Clone() const override;
    const Kelto_FlowGraph* GetTarget() const { return m_pxGraph; }
    static void Make(Kelto_Blackboard_FetcherHandle& rxHandle, const Kelto_FlowGraph* pxGraph);

private:
    // May be null, in which case Fetch answers null. It is not cleared when the graph is
    // destroyed, so the fetcher must not be used after that.
    const Kelto_FlowGraph* m_pxGraph;
};

class Kelto_Blackboard_Fetcher_NodeGraph : public Kelto_Blackboard_Fetcher
{
public:
    static constexpr u32 uTYPE = 2;
    explicit Kelto_Blackboard_Fetcher_NodeGraph(const Kelto_FG_FlowGraph* pxGraph)
        : Kelto_Blackboard_Fetcher(uTYPE), m_pxGraph(pxGraph)
    {
    }
    Kelto_Blackboard* Fetch(u32 uBlackboardHashID) const override;
    Kelto_Blackboard_Fetcher* Clone() const override;
    static void Make(Kelto_Blackboard_FetcherHandle& rxHandle, const Kelto_FG_FlowGraph* pxGraph);

private:
    const Kelto_FG_FlowGraph* m_pxGraph;
};

class Kelto_Blackboard_Fetcher_Behaviour : public Kelto_Blackboard_Fetcher
{
public:
    static constexpr u32 uTYPE = 5;
    explicit Kelto_Blackboard_Fetcher_Behaviour(const Vesk_Behaviour* pxBehaviour)
        : Kelto_Blackboard_Fetcher(uTYPE), m_pxBehaviour(pxBehaviour)
    {
    }
    Kelto_Blackboard* Fetch(u32 uBlackboardHashID) const override;
    Kelto_Blackboard_Fetcher* Clone() const override;
    static void Make(Kelto_Blackboard_FetcherHandle& rxHandle, const Vesk_Behaviour* pxBehaviour);

private:
    const Vesk_Behaviour* m_pxBehaviour;
};

// Stands in where there is no scope to search: Fetch answers null for every hash ID.
class Kelto_Blackboard_Fetcher_Empty : public Kelto_Blackboard_Fetcher
{
public:
    static constexpr u32 uTYPE = 4;
    explicit Kelto_Blackboard_Fetcher_Empty(const void* pTarget = nullptr)
        : Kelto_Blackboard_Fetcher(uTYPE), m_pTarget(pTarget)
    {
    }
    Kelto_Blackboard* Fetch(u32) const override { return nullptr; }
    Kelto_Blackboard_Fetcher* Clone() const override;
    static void Make(Kelto_Blackboard_FetcherHandle& rxHandle, const void* pTarget);

private:
    // Handed on by Clone and Make but never dereferenced by this class, which is why an untyped
    // pointer is enough.
    const void* m_pTarget;
};

#endif
