#ifndef TALMOR_LEVELDATA_DYNAMICMUSIC_H
#define TALMOR_LEVELDATA_DYNAMICMUSIC_H

// The dynamic-music level ("TestLevel52"): a "DYMU" with one track and two triggers (a play
// trigger of a track that the level lacks, and a join/release trigger), a "DYMC" with one
// automation preset whose only trigger node names that play trigger, and two dynamic music
// trigger entities, each fired by an action trigger: one in automation mode naming the preset
// (134 to the server), one in track mode naming the join/release trigger (107 to every client
// machine).

#include "kelto/independent/entity/triggers/kelto_serverentity_dynamicmusictrigger.h"
#include "kelto/independent/sound/kelto_dynamic_music_automation.h"

static const u32 TALMOR_LEVELDATA_MUSIC_AUTOMATION_ACTION_TRIGGER_GUID = 11600;
static const u32 TALMOR_LEVELDATA_MUSIC_TRACK_ACTION_TRIGGER_GUID = 11601;
static const u32 TALMOR_LEVELDATA_MUSIC_AUTOMATION_ENTITY_GUID = 11602;
static const u32 TALMOR_LEVELDATA_MUSIC_TRACK_ENTITY_GUID = 11603;
static const u32 TALMOR_LEVELDATA_MUSIC_PRESET = 0x51A7B0C1u;
static const u32 TALMOR_LEVELDATA_MUSIC_PLAY_MISSING = 0x51A7B0C2u;
static const u32 TALMOR_LEVELDATA_MUSIC_MISSING_TRACK = 0x51A7B0C3u;
static const u32 TALMOR_LEVELDATA_MUSIC_AUTOMATION_ACTION = 0x51A7B0C4u;
static const u32 TALMOR_LEVELDATA_MUSIC_TRACK_ACTION = 0x51A7B0C5u;
static const u32 TALMOR_LEVELDATA_MUSIC_JOIN = 0x51A7B0C6u;
// The level carries no level logic: its blocks after the first.
static const u16 TALMOR_LEVELDATA_MUSIC_AUTOMATION_BLOCK = 1;
static const u16 TALMOR_LEVELDATA_MUSIC_TRACK_BLOCK = 2;

inline std::vector<std::pair<u16, u32>> Talmor_LevelData_DynamicMusicBlocks()
{
    return {{(u16)KELTO_MSG_TRIGGER, TALMOR_LEVELDATA_MUSIC_AUTOMATION_ENTITY_GUID},
            {(u16)KELTO_MSG_TRIGGER, TALMOR_LEVELDATA_MUSIC_TRACK_ENTITY_GUID}};
}

inline void Talmor_LevelData_WriteDynamicMusicLevel(Kelto_Chunk_Stream& s)
{
    // "DYMU" version 2: one track, then the two triggers in record version 9.
    s.BeginChunk(KELTO_CHUNK_ID('D', 'Y', 'M', 'U'), 2, 0);
    s << 1;
    Talmor_LevelData_WriteMusicTrack(s, 11, "TestLevel52Track");
    s << 2;
    s << 9 << 1 << TALMOR_LEVELDATA_MUSIC_PLAY_MISSING;
    Talmor_LevelData_WriteMusicString(s, "PlayMissing");
    s << true << 0u << 0.0f << 0u;
    s << 3 << TALMOR_LEVELDATA_MUSIC_MISSING_TRACK << 3 << false << false << false << true << true;
    s << 9 << 3 << TALMOR_LEVELDATA_MUSIC_JOIN;
    Talmor_LevelData_WriteMusicString(s, "Join");
    s << true << 0u << 0.0f << 0u;
    s << 2 << false << 3 << 0 << 0 << 0;
    s.EndChunk();

    // "DYMC" version 2: no layer names, tracks or triggers of its own, and the preset.
    s.BeginChunk(KELTO_CHUNK_ID('D', 'Y', 'M', 'C'), 2, 0);
    s << 0 << 0 << 0 << 1 << TALMOR_LEVELDATA_MUSIC_PRESET;
    {
        Kelto_Dynamic_Music_AutomationPreset xPreset;
        xPreset.SetName("MissingTrackPreset");
        const s32 iNode = xPreset.CreateNode(KELTO_FLOWGRAPH_NODE_DYNAMICMUSICTRIGGER);
        auto* pxNode = static_cast<Kelto_FlowGraph_Node_DynamicMusicTrigger*>(xPreset.GetNode(iNode));
        pxNode->SetTriggerHash(TALMOR_LEVELDATA_MUSIC_PLAY_MISSING);
        pxNode->AddOutput(Kelto_FlowGraph_Node::END_NODE_HANDLE);
        Kelto_FlowGraph_Node* pxStart = xPreset.GetNode(Kelto_FlowGraph_Node::START_NODE_HANDLE);
        pxStart->ClearOutputs();
        pxStart->AddOutput(iNode);
        xPreset.WriteToChunkStream(s);
    }
    s.EndChunk();

    Talmor_LevelData_WriteEntityChunk<Kelto_ServerEntity_DynamicMusicTrigger>(
        s, TALMOR_LEVELDATA_MUSIC_AUTOMATION_ENTITY_GUID, [](Kelto_ServerEntity_DynamicMusicTrigger& x) {
            x.SetMusicHash(TALMOR_LEVELDATA_MUSIC_PRESET);
            x.SetMode(Kelto_ServerEntity_DynamicMusicTrigger::MODE_RUN_AUTOMATION);
        });
    Talmor_LevelData_WriteEntityChunk<Kelto_ServerEntity_DynamicMusicTrigger>(
        s, TALMOR_LEVELDATA_MUSIC_TRACK_ENTITY_GUID, [](Kelto_ServerEntity_DynamicMusicTrigger& x) {
            x.SetMusicHash(TALMOR_LEVELDATA_MUSIC_JOIN);
            x.SetMode(Kelto_ServerEntity_DynamicMusicTrigger::MODE_PLAY_TRACK);
        });
    Talmor_LevelData_WriteActionTrigger(s, TALMOR_LEVELDATA_MUSIC_AUTOMATION_ACTION_TRIGGER_GUID,
                                        TALMOR_LEVELDATA_MUSIC_AUTOMATION_BLOCK, TALMOR_LEVELDATA_MUSIC_AUTOMATION_ACTION);
    Talmor_LevelData_WriteActionTrigger(s, TALMOR_LEVELDATA_MUSIC_TRACK_ACTION_TRIGGER_GUID,
                                        TALMOR_LEVELDATA_MUSIC_TRACK_BLOCK, TALMOR_LEVELDATA_MUSIC_TRACK_ACTION);
}

#endif
