#ifndef KELTO_DYNAMIC_MUSIC_AUTOMATION_H
#define KELTO_DYNAMIC_MUSIC_AUTOMATION_H

// Automation presets: small flow graphs whose nodes activate dynamic-music triggers one after
// another and wait for each to finish; a preset that has run through starts again, at least
// 0.25 s of real time after its last start, for as long as it is the active one. Server only.

#include "kelto/independent/core/kelto_flowgraph_nodes.h"
#include "kelto/independent/core/kelto_string.h"

static const u32 KELTO_FLOWGRAPH_NODE_DYNAMICMUSICTRIGGER = 0xBD0E9965u;
// The automation's own name for the child flow graph node.
static const u32 KELTO_FLOWGRAPH_NODE_DYNAMICMUSIC_FLOWGRAPH = 0xCACAD316u;

class Kelto_FlowGraph_Node_DynamicMusicTrigger : public Kelto_FlowGraph_Node
{
public:
    u32 GetTypeHash() const override { return KELTO_FLOWGRAPH_NODE_DYNAMICMUSICTRIGGER; }
    void OnEnterNode() override;
    void OnUpdate() override;
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    u32 GetTriggerHash() const { return m_uTriggerHash; }
    void SetTriggerHash(u32 uHash) { m_uTriggerHash = uHash; }

private:
    u32 m_uTriggerHash = 0;
};

// The node types of automation graphs: the core ones but the message sender, plus the trigger.
class Kelto_Dynamic_Music_AutomationNodeTypes : public Kelto_FlowGraph_NodeFactory
{
public:
    Kelto_Dynamic_Music_AutomationNodeTypes();
    Kelto_FlowGraph_Node* Create(u32 uTypeHash) override;

    static Kelto_Dynamic_Music_AutomationNodeTypes& Get();
};

class Kelto_Dynamic_Music_AutomationPreset : public Kelto_FlowGraph
{
public:
    // Real time that must pass between two starts of a preset.
    static constexpr float RESTART_INTERVAL = 0.25f;

    Kelto_Dynamic_Music_AutomationPreset();
    ~Kelto_Dynamic_Music_AutomationPreset() override;

    void UpdatePreset();
    void StopPreset();
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    const Kelto_String& GetName() const { return m_xName; }
    void SetName(const char* szName) { m_xName = szName; }
    float GetLastStartTime() const { return m_fLastStartTime; }
    void SetLastStartTime(float fTime) { m_fLastStartTime = fTime; }

private:
    Kelto_String m_xName;
    float m_fLastStartTime;
};

#endif
