#ifndef TALMOR_LEVELDATA_LEVELSOUNDS_H
#define TALMOR_LEVELDATA_LEVELSOUNDS_H

// The sounds a level plays on the server. "TestLevel1": the lift's looping start sound, heard
// up to 100 units so that the listener at the origin hears the lift at (30, 0, 30), and the
// phonon of its sound controller with a looping event of its own (the controller places it and
// enables it when activated). "TestLevel70": 301 enabled looping phonons at the origin on one
// looping event, one more than there are sound handles.

#include <string>
#include <vector>

#include "tools/leveldata/talmor_leveldata_soundchunks.h"

static const u32 TALMOR_LEVELDATA_LEVEL_SOUND_CONTROLLER_EVENT = 0x51A7B1E0u;
static const u32 TALMOR_LEVELDATA_PHONON_FLOOD_EVENT = 0x51A7B1E1u;
static const u32 TALMOR_LEVELDATA_PHONON_FLOOD_COUNT = 301;
// Phonon GUIDs (the phonon tree's own, not entity GUIDs).
static const u32 TALMOR_LEVELDATA_PHONON_FLOOD_FIRST_GUID = 120000;

// A looping event on one looping sample, played in full every time: no instance limit, no
// play-time limit, certain, no start or stop event, and no least time between plays (which
// would let only one of the phonons sharing the event start).
Talmor_LevelData_Event Talmor_LevelData_LoopingEvent(const char* szName, u32 uHash, float fRange);

// A one-shot event on a one-shot sample (an impact): the same, except that it ends by itself
// once its sample has played (the sample's 0.5 s).
Talmor_LevelData_Event Talmor_LevelData_OneShotEvent(const char* szName, u32 uHash, const char* szSample,
                                                     float fRange);

// The lift's start sound and the controller's phonon are those the level's entities name
// (TALMOR_LEVELDATA_LIFT_START_SOUND, TALMOR_LEVELDATA_SOUND_PHONON_GUID).
void Talmor_LevelData_WriteLevelSounds(Kelto_Chunk_Stream& s, u32 uLiftStartSound, u32 uPhononGuid);

void Talmor_LevelData_WritePhononFlood(Kelto_Chunk_Stream& s);

#endif
