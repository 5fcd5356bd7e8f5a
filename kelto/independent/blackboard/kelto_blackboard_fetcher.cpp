/*
 * Resolves a blackboard hash ID to a blackboard by passing the request to the flow graph, node
 * graph or behaviour that the fetcher was made for. Each Make builds a fetcher around its target
 * and hands it to a handle, Clone builds a second fetcher around the same target, and Fetch asks
 * the target anew on each call, so nothing found is cached here.
 */
#include "kelto/independent/blackboard/kelto_blackboard_fetcher.h"

#include "kelto/independent/core/kelto_flowgraph.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/nodegraph/kelto_flowgraph_wip.h"
#include "project/vesk/behaviour/vesk_behaviour.h"

// Null comes back both when the fetcher was made without a graph and when the graph's own lookup
// answers null; the caller cannot tell the two apart.
Kelto_Blackboard* Kelto_Blackboard_Fetcher_FlowGraph::Fetch(u32 uBlackboardHashID) const
{
    return m_pxGraph ? m_pxGraph->FindBlackboard(uBlackboardHashID) : nullptr;
}

Kelto_Blackboard_Fetcher* Kelto_Blackboard_Fetcher_FlowGraph::Clone() const
{
    // The clone copies the pointer only: both fetchers then refer to one graph, which has to
    // outlive both.
    return KELTO_NEW Kelto_Blackboard_Fetcher_FlowGraph(m_pxGraph);
}

void Kelto_Blackboard_Fetcher_FlowGraph::Make(Kelto_Blackboard_FetcherHandle& rxHandle, const Kelto_FlowGraph* pxGraph)
{
    rxHandle.Adopt(KELTO_NEW Kelto_Blackboard_Fetcher_FlowGraph(pxGraph));
}

Kelto_Blackboard* Kelto_Blackboard_Fetcher_NodeGraph::Fetch(u32 uBlackboardHashID) const
{
    return m_pxGraph ? m_pxGraph->FindBlackboard(uBlackboardHashID) : nullptr;
}

Kelto_Blackboard_Fetcher* Kelto_Blackboard_Fetcher_NodeGraph::Clone() const
{
    return KELTO_NEW Kelto_Blackboard_Fetcher_NodeGraph(m_pxGraph);
}

void Kelto_Blackboard_Fetcher_NodeGraph::Make(Kelto_Blackboard_FetcherHandle& rxHandle, const Kelto_FG_FlowGraph* pxGraph)
{
    rxHandle.Adopt(KELTO_NEW Kelto_Blackboard_Fetcher_NodeGraph(pxGraph));
}

Kelto_Blackboard* Kelto_Blackboard_Fetcher_Behaviour::Fetch(u32 uBlackboardHashID) const
{
    return m_pxBehaviour ? m_pxBehaviour->FindBlackboard(uBlackboardHashID) : nullptr;
}

// The caller receives a newly allocated fetcher and is responsible for it.
Kelto_Blackboard_Fetcher* Kelto_Blackboard_Fetcher_Behaviour::Clone() const
{
    return KELTO_NEW Kelto_Blackboard_Fetcher_Behaviour(m_pxBehaviour);
}

void Kelto_Blackboard_Fetcher_Behaviour::Make(Kelto_Blackboard_FetcherHandle& rxHandle, const Vesk_Behaviour* pxBehaviour)
{
    rxHandle.Adopt(KELTO_NEW Kelto_Blackboard_Fetcher_Behaviour(pxBehaviour));
}

Kelto_Blackboard_Fetcher* Kelto_Blackboard_Fetcher_Empty::Clone() const
{
    return KELTO_NEW Kelto_Blackboard_Fetcher_Empty(m_pTarget);
}

void Kelto_Blackboard_Fetcher_Empty::Make(Kelto_Blackboard_FetcherHandle& rxHandle, const void* pTarget)
{
    rxHandle.Adopt(KELTO_NEW Kelto_Blackboard_Fetcher_Empty(pTarget));
}
