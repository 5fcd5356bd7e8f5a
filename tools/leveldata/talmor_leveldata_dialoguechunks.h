#ifndef TALMOR_LEVELDATA_DIALOGUECHUNKS_H
#define TALMOR_LEVELDATA_DIALOGUECHUNKS_H

// The dialogue and streamed-sound chunks of the generated levels: "DLLN" (0 to 4), "DLEV" (0 to
// 9), "DLET" (0 to 2) and "DLLT" (0 to 9) in every version a reader loads, each under a name of
// its own; "SBSN" of every version (0 to 14) with one zone, and "ASTS" of every version (0 to 2,
// the last naming a sibling data file). Every value written is a fixed function of the version.

#include <cstring>
#include <string>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_core.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/core/maths/kelto_vector.h"

void Talmor_LevelData_WriteDialogueString(Kelto_Chunk_Stream& s, const char* szText);

// A line of the version: line value 11, template key 0x1234, sound key 33, subtitle "Hi".
void Talmor_LevelData_WriteDialogueLine(Kelto_Chunk_Stream& s, u32 v, const char* szName);

// An event of the version, playback type 3, over two lines; versions 1 to 6 carry one empty
// static-message block.
void Talmor_LevelData_WriteDialogueEvent(Kelto_Chunk_Stream& s, u32 v, const char* szName, u32 uFirstLine);

void Talmor_LevelData_WriteDialogueEventTemplate(Kelto_Chunk_Stream& s, u32 v, const char* szName);

// Versions 0 to 7 also make an event template of the name.
void Talmor_LevelData_WriteDialogueLineTemplate(Kelto_Chunk_Stream& s, u32 v, const char* szName);

// Every version of the four dialogue chunks, as a level carries them.
void Talmor_LevelData_WriteDialogueChunks(Kelto_Chunk_Stream& s);

// An "SBSN" of the version with one zone (zone flags 0x2 and 0x4: a volume group of its own);
// one zone's tree is its root box.
void Talmor_LevelData_WriteBackgroundSoundChunk(Kelto_Chunk_Stream& s, u32 v);

// An "ASTS" of the version with two sounds of 8 and 4 bytes; the data follows each entry
// (version 0) or all entries (version 1); version 2 names the sibling data file and carries none.
void Talmor_LevelData_WriteStreamedSoundsChunk(Kelto_Chunk_Stream& s, u32 v);

// Every version of both streamed-sound chunks, as a level carries them.
void Talmor_LevelData_WriteStreamingSoundChunks(Kelto_Chunk_Stream& s);

// A line of a version no reader knows, a streamed-sound chunk too new, and a background sound
// whose zone count runs beyond its body.
void Talmor_LevelData_WriteDamagedDialogueAndStreamingChunks(Kelto_Chunk_Stream& s);

#endif
