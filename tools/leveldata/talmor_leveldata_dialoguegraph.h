#ifndef TALMOR_LEVELDATA_DIALOGUEGRAPH_H
#define TALMOR_LEVELDATA_DIALOGUEGRAPH_H

// The dialogue graph level ("TestLevel58"): a mixer with the "Speech" channel, two lines with
// subtitles, their "default" event and line templates (no sounds, on that channel), and a
// dialogue graph entity whose graph plays the first line, then the second, started by an action
// trigger.

#include "kelto/independent/entity/sound/kelto_serverentity_dialoguegraph.h"
#include "kelto/independent/sound/kelto_dialogue_flowgraph.h"
#include "tools/leveldata/talmor_leveldata_soundchunks.h"
#include "tools/leveldata/talmor_leveldata_writer.h"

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

std::vector<std::pair<u16, u32>> Talmor_LevelData_DialogueGraphBlocks();

// The mixer with the "Speech" channel and the "default" event and line templates (no sounds, on
// that channel) that a level's spoken lines play by.
void Talmor_LevelData_WriteSpeechTemplates(Kelto_Chunk_Stream& s);

// A "DLLN" line of version 4 on the "default" template: its text as the subtitle.
void Talmor_LevelData_WriteSpokenLine(Kelto_Chunk_Stream& s, const char* szLine, const char* szText);

// A "DLEV" event of version 9 on the "default" template that always plays the one line named.
void Talmor_LevelData_WriteSpokenEvent(Kelto_Chunk_Stream& s, const char* szEvent, const char* szLine);

void Talmor_LevelData_WriteDialogueGraphLevel(Kelto_Chunk_Stream& s);

#endif
