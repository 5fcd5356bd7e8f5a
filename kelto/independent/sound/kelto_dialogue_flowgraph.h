#ifndef KELTO_DIALOGUE_FLOWGRAPH_H
#define KELTO_DIALOGUE_FLOWGRAPH_H

// Level-authored scripts of lines: a flow graph whose play line nodes send their line to every
// client machine and pass control on once the server's dialogue system reports it finished.
// The graph holds what its lines share: the character map, template, priority, and what a
// node does with a refused or interrupted line.

#include "kelto/independent/core/kelto_flowgraph.h"
#include "kelto/independent/core/kelto_flowgraph_nodes.h"
#include "kelto/independent/sound/kelto_dialogue_data.h"

enum : u32
{
    KELTO_FLOWGRAPH_NODE_DIALOGUE_FLOWGRAPH = 0xCFE5700Au,
    KELTO_FLOWGRAPH_NODE_DIALOGUE_PLAYLINE = 0xD5C9C5CEu,
};

class Kelto_Dialogue_FlowGraph : public Kelto_FlowGraph
{
public:
    enum Action : s32
    {
        ACTION_RESTART = 0,
        ACTION_RETRY = 1,
        ACTION_SKIP = 2,
    };
    static const s32 CHUNK_VERSION = 1;

    Kelto_Dialogue_FlowGraph();

    void Reset() override;
    void RemoveNode(s32 iHandle) override;
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;
    // Deactivates every node (their lines stop) and passes control from the start again.
    void RestartGraph() { Restart(); }

    Kelto_Dialogue_CharacterMap m_xCharacterMap;
    u32 m_uEventTemplateHash = Kelto_Dialogue_Data::DEFAULT_TEMPLATE_HASH;
    u8 m_ucPriority = 100;
    s32 m_iActionWhenRefused = ACTION_RETRY;
    s32 m_iActionWhenInterrupted = ACTION_SKIP;
};

class Kelto_Dialogue_PlayLineNode : public Kelto_FlowGraph_Node
{
public:
    static const s32 CHUNK_VERSION = 3;
    static constexpr f32 RETRY_SECONDS = 0.1f;

    u32 GetTypeHash() const override { return KELTO_FLOWGRAPH_NODE_DIALOGUE_PLAYLINE; }
    void OnEnterNode() override;
    void OnUpdate() override;
    void OnExitNode() override { StopLine(); }
    bool HandleMessage(const Kelto_Message* pxMessage) override;
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    void PlayLine();
    void StopLine();

    u32 m_uLineHash = Kelto_Dialogue_Data::DEFAULT_TEMPLATE_HASH;
    bool m_bWaitingToRetry = false;
    bool m_bRetrying = false;
    bool m_bLineDone = false;
    f32 m_fLastRequestTime = 0.0f;
    u32 m_uTemplateOverride = 0;

private:
    Kelto_Dialogue_FlowGraph* Graph() const;
    void ApplyAction(s32 iAction);
};

class Kelto_Dialogue_SubGraphNode : public Kelto_FlowGraph_FlowGraphNode
{
public:
    u32 GetTypeHash() const override { return KELTO_FLOWGRAPH_NODE_DIALOGUE_FLOWGRAPH; }
    Kelto_FlowGraph* CreateChildFlowGraph() override;
};

// The engine's node types without its plain sub-graph, with the two dialogue nodes.
class Kelto_Dialogue_NodeFactory : public Kelto_FlowGraph_NodeFactory
{
public:
    Kelto_Dialogue_NodeFactory();
    Kelto_FlowGraph_Node* Create(u32 uTypeHash) override;
    static Kelto_Dialogue_NodeFactory& Get();
};

#endif
