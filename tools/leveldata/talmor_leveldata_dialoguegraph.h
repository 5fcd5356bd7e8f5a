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

// The mixer with the "Speech" channel and the "default" event and line templates (no sounds, on
// that channel) that a level's spoken lines play by.
inline void Talmor_LevelData_WriteSpeechTemplates(Kelto_Chunk_Stream& s)
{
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
}

// A "DLLN" line of version 4 on the "default" template: its text as the subtitle.
inline void Talmor_LevelData_WriteSpokenLine(Kelto_Chunk_Stream& s, const char* szLine, const char* szText)
{
    s.BeginChunk(KELTO_CHUNK_ID('D', 'L', 'L', 'N'), 4, 0);
    s.WriteChunkString(szLine, (u32)std::strlen(szLine));
    s << 0u << Kelto_GetHashID("default") << Kelto_GetHashID(szLine) << false << 0u << 0u << 0.0f;
    s << (s32)std::strlen(szText);
    for (const char* pc = szText; *pc; ++pc)
        s << (char16_t)*pc;
    s.EndChunk();
}

// A "DLEV" event of version 9 on the "default" template that always plays the one line named.
inline void Talmor_LevelData_WriteSpokenEvent(Kelto_Chunk_Stream& s, const char* szEvent, const char* szLine)
{
    s.BeginChunk(KELTO_CHUNK_ID('D', 'L', 'E', 'V'), 9, 0);
    s.WriteChunkString(szEvent, (u32)std::strlen(szEvent));
    s << (s32)3 << 2.5f << (u8)100 << (u8)80 << true;
    s << 1u << Kelto_GetHashID(szLine) << 0.25f << (u8)1;
    s.WriteChunkString("", 0);
    s.WriteChunkString("", 0);
    s << Kelto_GetHashID("default") << 0.0f << 0.0f;
    s.EndChunk();
}

inline void Talmor_LevelData_WriteDialogueGraphLevel(Kelto_Chunk_Stream& s)
{
    Talmor_LevelData_WriteSpeechTemplates(s);
    // 24 characters each, 2 s of subtitle.
    for (const char* szLine : TALMOR_LEVELDATA_DIALOGUE_GRAPH_LINES)
        Talmor_LevelData_WriteSpokenLine(s, szLine, "A line of the graph test");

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
