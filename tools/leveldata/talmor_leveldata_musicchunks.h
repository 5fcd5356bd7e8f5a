#ifndef TALMOR_LEVELDATA_MUSICCHUNKS_H
#define TALMOR_LEVELDATA_MUSICCHUNKS_H

// The dynamic music chunks of the generated levels: "DYMU" and "DYMC" in every version a reader
// loads, each with a track record of every version (0 to 11) and a trigger of every kind in
// every version of its record and its kind data; "DYMC" of version 2 ends with an empty list of
// automation presets. Every value written is a fixed function of the version.

#include <cstring>
#include <string>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_core.h"

void Talmor_LevelData_WriteMusicString(Kelto_Chunk_Stream& s, const char* szText);

// A track record of the version with three layers: loop 1..9, base volume 0.5, tempo 120 (or
// the 4 bytes skipped before version 9), 3 beats per bar, transition modes 1, 2, 1, 0.
void Talmor_LevelData_WriteMusicTrack(Kelto_Chunk_Stream& s, u32 v, const char* szName);

void Talmor_LevelData_WriteMusicGraph(Kelto_Chunk_Stream& s, float fStart, float fEnd);

// The kind data of a trigger in one of its versions.
void Talmor_LevelData_WriteMusicTriggerData(Kelto_Chunk_Stream& s, s32 iKind, s32 v);

void Talmor_LevelData_WriteMusicTrigger(Kelto_Chunk_Stream& s, s32 v, s32 iKind, s32 iDataVersion, u32 uHash);

// "DYMU" or "DYMC" of the version: every track version, every trigger record version (play
// kind) and every version of each kind's data (newest record).
void Talmor_LevelData_WriteDynamicMusicChunk(Kelto_Chunk_Stream& s, bool bCommon, u32 uVersion);

// Every version of both chunks, as a level carries them.
void Talmor_LevelData_WriteMusicChunks(Kelto_Chunk_Stream& s);

// A "DYMU" whose track count runs beyond its body.
void Talmor_LevelData_WriteDamagedMusicChunks(Kelto_Chunk_Stream& s);

#endif
