#ifndef TALMOR_LEVELDATA_CUTSCENELOGIC_H
#define TALMOR_LEVELDATA_CUTSCENELOGIC_H

// The cutscene-logic level ("TestLevel41"): a 2 s cutscene "Cutscene_Logic" without actors that
// starts with its controller (cutscene flag 0x8; the controller's auto-start check, flag 0x1),
// and whose end messages activate a sound controller with a client half (its phonon on a looping
// event of the level), whose activation is relayed to every client machine. At 0.5 s two events
// fire: a static-message event that activates the sound controller already, and a
// console-variable event that sets "Audio.Distance_Filter.MinRange" to 75 until the cutscene ends.

#include "tools/leveldata/talmor_leveldata_levelsounds.h"

static const u32 TALMOR_LEVELDATA_CUTSCENE_LOGIC_CONTROLLER_GUID = 11050;
static const u32 TALMOR_LEVELDATA_CUTSCENE_LOGIC_SOUND_GUID = 11051;
static const u32 TALMOR_LEVELDATA_CUTSCENE_LOGIC_PHONON_GUID = 11052;
static const u32 TALMOR_LEVELDATA_CUTSCENE_LOGIC_SOUND_EVENT = 0x51A7B1E4u;
static const f32 TALMOR_LEVELDATA_CUTSCENE_LOGIC_SECONDS = 2.0f;
static const f32 TALMOR_LEVELDATA_CUTSCENE_LOGIC_EVENT_SECONDS = 0.5f;

void Talmor_LevelData_WriteCutsceneLogicLevel(Kelto_Chunk_Stream& s);

#endif
