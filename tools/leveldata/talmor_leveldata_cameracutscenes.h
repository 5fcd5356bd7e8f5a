#ifndef TALMOR_LEVELDATA_CAMERACUTSCENES_H
#define TALMOR_LEVELDATA_CAMERACUTSCENES_H

// The camera-cutscene level ("TestLevel50"): two 8 s cutscenes, each with one camera actor (so
// each drives the camera), each started by an action: an action trigger's static message
// (blocks 1 and 2, the level has no logic) activates the cutscene's controller.
// "Cutscene_Skippable" carries the skippable flag 0x200, "Cutscene_Held" does not. The end
// messages of each activate a sound controller of its own with a client half, whose activation
// is relayed to every client machine, so a client sees when the server's copy of each cutscene
// finished. Both sound controllers switch the level's one phonon, on a looping event of the level.

#include "tools/leveldata/talmor_leveldata_levelsounds.h"

static const u32 TALMOR_LEVELDATA_CAMERA_CUTSCENE_SKIPPABLE_CONTROLLER_GUID = 11510;
static const u32 TALMOR_LEVELDATA_CAMERA_CUTSCENE_SKIPPABLE_SOUND_GUID = 11511;
static const u32 TALMOR_LEVELDATA_CAMERA_CUTSCENE_HELD_CONTROLLER_GUID = 11512;
static const u32 TALMOR_LEVELDATA_CAMERA_CUTSCENE_HELD_SOUND_GUID = 11513;
static const u32 TALMOR_LEVELDATA_CAMERA_CUTSCENE_PHONON_GUID = 11514;
static const u32 TALMOR_LEVELDATA_CAMERA_CUTSCENE_SOUND_EVENT = 0x51A7B1E6u;
static const u32 TALMOR_LEVELDATA_CAMERA_CUTSCENE_SKIPPABLE_TRIGGER_GUID = 11516;
static const u32 TALMOR_LEVELDATA_CAMERA_CUTSCENE_HELD_TRIGGER_GUID = 11517;
static const u32 TALMOR_LEVELDATA_CAMERA_CUTSCENE_SKIPPABLE_ACTION = 0x51A7B0A0u;
static const u32 TALMOR_LEVELDATA_CAMERA_CUTSCENE_HELD_ACTION = 0x51A7B0A1u;
static const u16 TALMOR_LEVELDATA_CAMERA_CUTSCENE_SKIPPABLE_BLOCK = 1;
static const u16 TALMOR_LEVELDATA_CAMERA_CUTSCENE_HELD_BLOCK = 2;
static const f32 TALMOR_LEVELDATA_CAMERA_CUTSCENE_SECONDS = 8.0f;

void Talmor_LevelData_WriteCameraCutscene(Kelto_Chunk_Stream& s, const char* szName, u32 uFlags,
                                          u32 uControllerGuid, u32 uSoundGuid);

// Blocks 1 and 2 of the level's static-message table: the controllers' activations.
std::vector<std::pair<u16, u32>> Talmor_LevelData_CameraCutsceneMessageBlocks();

void Talmor_LevelData_WriteCameraCutscenesLevel(Kelto_Chunk_Stream& s);

#endif
