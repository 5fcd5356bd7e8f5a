#ifndef TALMOR_LEVELDATA_DIALOGUEGRAPH_H
#define TALMOR_LEVELDATA_DIALOGUEGRAPH_H

// The dialogue graph level ("TestLevel58"): a mixer with the "Speech" channel, two lines with
// subtitles, their "default" event and line templates (no sounds, on that channel), and a
// dialogue graph entity whose graph plays the first line, then the second, started by an action
// trigger.

#include "kelto/independent/entity/sound/kelto_serverentity_dialoguegraph.h"
#include "kelto/independent/sound/kelto_dialogue_flowgraph.h"
#include "tools/leveldata/talmor_leveldata_soundchunks.h"

static const u32 TALMOR_LEVELDATA_DIALOGUE_GRAPH_GUID = 11900;
static const u32 TALMOR_LEVELDATA_DIALOGUE_GRAPH_TRIGGER_GUID = 11901;
static const u32 TALMOR_LEVELDATA_DIALOGUE_GRAPH_ACTION = 0x51A7B120u;
// The level carries no level logic: its first block after block 0.
static const u16 TALMOR_LEVELDATA_DIALOGUE_GRAPH_BLOCK = 1;
static const char* const TALMOR_LEVELDATA_DIALOGUE_GRAPH_LINES[2] = {"TestLevel58L1", "TestLevel58L2"};

// The entity as the level exporter places it.
class Talmor_LevelData_DialogueGraphEntity : public Kelto_ServerEntity_DialogueGraph
{
public:
    explicit Talmor_LevelData_DialogueGraphEntity(u32 uGuid)
        : Kelto_ServerEntity_DialogueGraph(KeltoEntityClass_DialogueGraph, uGuid)
    {
    }
};

inline std::vector<std::pair<u16, u32>> Talmor_LevelData_DialogueGraphBlocks()
{
    return {{(u16)KELTO_MSG_TRIGGER, TALMOR_LEVELDATA_DIALOGUE_GRAPH_GUID}};
}

inline void Talmor_LevelData_WriteDialogueGraphLevel(Kelto_Chunk_Stream& s)
{
    // The mixer with the "Speech" channel the lines' event template plays on.
    Talmor_LevelData_WriteMixerChunk(s, 13, {{"Master", "Master"}, {"Speech", "Master"}},
                                     {{"Default", {"Speech"}, 0, 1.0f, 1.0f, 0.0f}});
    // "DLET" version 2: voice-over, subtitle timed by its length, no sound events.
    s.BeginChunk(KELTO_CHUNK_ID('D', 'L', 'E', 'T'), 2, 0);
    s.WriteChunkString("default", 7);
    s.WriteChunkString("Speech", 6);
    s << 1.0f << 5.0f << 30.0f << 0.0f << 0x41u << 0u << 0u << 0u << 0u << 0u;
    s.EndChunk();
    // "DLLT" version 9: not streamed, not loaded on demand.
    s.BeginChunk(KELTO_CHUNK_ID('D', 'L', 'L', 'T'), 9, 0);
    s.WriteChunkString("default", 7);
    s << false << (u16)2 << (u16)2 << (u16)2 << false;
    s.EndChunk();
    // "DLLN" version 4: 24 characters each, 2 s of subtitle.
    for (const char* szLine : TALMOR_LEVELDATA_DIALOGUE_GRAPH_LINES)
    {
        s.BeginChunk(KELTO_CHUNK_ID('D', 'L', 'L', 'N'), 4, 0);
        s.WriteChunkString(szLine, (u32)std::strlen(szLine));
        s << 0u << Kelto_GetHashID("default") << Kelto_GetHashID(szLine) << false << 0u << 0u << 0.0f;
        const char* szText = "A line of the graph test";
        s << (s32)std::strlen(szText);
        for (const char* pc = szText; *pc; ++pc)
            s << (char16_t)*pc;
        s.EndChunk();
    }

    Talmor_LevelData_WriteEntityChunk<Talmor_LevelData_DialogueGraphEntity>(
        s, TALMOR_LEVELDATA_DIALOGUE_GRAPH_GUID, [](Talmor_LevelData_DialogueGraphEntity& x) {
            auto* pxGraph = dynamic_cast<Kelto_Dialogue_FlowGraph*>(x.GetFlowGraph());
            if (!pxGraph)
                return;
            s32 iPrevious = Kelto_FlowGraph_Node::START_NODE_HANDLE;
            pxGraph->GetNode(iPrevious)->ClearOutputs();
            for (const char* szLine : TALMOR_LEVELDATA_DIALOGUE_GRAPH_LINES)
            {
                const s32 iNode = pxGraph->CreateNode(KELTO_FLOWGRAPH_NODE_DIALOGUE_PLAYLINE);
                static_cast<Kelto_Dialogue_PlayLineNode*>(pxGraph->GetNode(iNode))->m_uLineHash = Kelto_GetHashID(szLine);
                pxGraph->GetNode(iPrevious)->AddOutput(iNode);
                iPrevious = iNode;
            }
            pxGraph->GetNode(iPrevious)->AddOutput(Kelto_FlowGraph_Node::END_NODE_HANDLE);
        });
    Talmor_LevelData_WriteActionTrigger(s, TALMOR_LEVELDATA_DIALOGUE_GRAPH_TRIGGER_GUID,
                                        TALMOR_LEVELDATA_DIALOGUE_GRAPH_BLOCK, TALMOR_LEVELDATA_DIALOGUE_GRAPH_ACTION);
}

#endif
