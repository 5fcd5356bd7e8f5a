#ifndef TALMOR_LEVELDATA_TABLECHUNKS_H
#define TALMOR_LEVELDATA_TABLECHUNKS_H

// The chunk codes of the loader's table that the generated levels carry nowhere else: an
// entity's tools data, a facial-animation face and face animation, an empty meta-tag library,
// a resource-file list, the menu chunks (an audio table of eight sounds for six types), an
// empty behaviour-tree set, two blackboard templates
// (one in a template list, one in the import form), a retail unit and one chunk of each code
// the loader skips unread; the obsolete ones whose readers refuse every chunk with their
// report (an animation table, an uncompressed animation, a module reverb); and the AI chunks
// of a version no reader knows.

#include <initializer_list>
#include <string>

#include "kelto/independent/blackboard/kelto_blackboard.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_core.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "tools/leveldata/talmor_leveldata_facialanimation.h"

u32 Talmor_LevelData_TableCode(const char* szCode);

void Talmor_LevelData_WriteTableChunk(Kelto_Chunk_Stream& s, const char* szCode, u32 uVersion,
                                      std::initializer_list<u32> auWords, u32 uFlags = 0);

// An empty blackboard template "Level.<name>" under that name's hash.
void Talmor_LevelData_WriteBlackboardTemplate(Kelto_Chunk_Stream& s, const char* szName);

// One animator sequence as the menu data stores it: its name, then its block of the version
// (0 to 5 are read; a later version is refused): a float track of two frames over a second, and
// from version 2 a driving variable ("GUIMenu.Fade"), from 3 smoothing, from 4 easing, from 5 a
// trigger list (an entry playing the track when the default state is entered) and the legacy byte.
void Talmor_LevelData_WriteGUISequence(Kelto_Chunk_Stream& s, const char* szName, u32 uVersion);

// The level's animator sequences: a chunk of two sequences and a folder with one sub-folder,
// then a chunk whose sequence is of a block version no reader knows (refused, said once). Its
// nested file, loaded before these chunks, holds the first name and that last one too: here the
// first is skipped and the last refused while being skipped.
void Talmor_LevelData_WriteGUISequenceChunks(Kelto_Chunk_Stream& s);

void Talmor_LevelData_WriteTableChunks(Kelto_Chunk_Stream& s);

void Talmor_LevelData_WriteObsoleteTableChunks(Kelto_Chunk_Stream& s);

// Behaviour trees and blackboard templates of version 1, which no reader knows.
void Talmor_LevelData_WriteDamagedAIChunks(Kelto_Chunk_Stream& s);

#endif
