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

inline u32 Talmor_LevelData_TableCode(const char* szCode)
{
    return KELTO_CHUNK_ID(szCode[0], szCode[1], szCode[2], szCode[3]);
}

inline void Talmor_LevelData_WriteTableChunk(Kelto_Chunk_Stream& s, const char* szCode, u32 uVersion,
                                             std::initializer_list<u32> auWords, u32 uFlags = 0)
{
    s.BeginChunk(Talmor_LevelData_TableCode(szCode), uVersion, uFlags);
    for (u32 u : auWords)
        s << u;
    s.EndChunk();
}

// An empty blackboard template "Level.<name>" under that name's hash.
inline void Talmor_LevelData_WriteBlackboardTemplate(Kelto_Chunk_Stream& s, const char* szName)
{
    Kelto_Blackboard xTemplate;
    xTemplate.SetPrefix("Level");
    xTemplate.SetName(szName);
    xTemplate.SetHashID(Kelto_GetHashID((std::string("Level.") + szName).c_str()));
    xTemplate.WriteToChunkStream(s);
}

// One animator sequence as the menu data stores it: its name, then its block of the version
// (0 to 5 are read; a later version is refused): a float track of two frames over a second, and
// from version 2 a driving variable ("GUIMenu.Fade"), from 3 smoothing, from 4 easing, from 5 a
// trigger list (an entry playing the track when the default state is entered) and the legacy byte.
inline void Talmor_LevelData_WriteGUISequence(Kelto_Chunk_Stream& s, const char* szName, u32 uVersion)
{
    s.WriteChunkString(szName, (u32)std::string(szName).size());
    s << uVersion << 0x2u << 15u << (s32)1 << 2u << 0.0f << 0.5f << 0.0f << 1.0f << 1.0f << 0x3u;
    if (uVersion >= 2)
    {
        s << 0u;
        s.WriteChunkString("GUIMenu.Fade", 12);
        s << (u8)0;
    }
    if (uVersion >= 3)
        s << (u8)1 << 0.25f;
    if (uVersion >= 4)
        s << 1u;
    if (uVersion >= 5)
        s << 6u << 1u << 3u << 1u << 0u << 0u << 0u << (u8)0 << (u8)0;
}

// The level's animator sequences: a chunk of two sequences and a folder with one sub-folder,
// then a chunk whose sequence is of a block version no reader knows (refused, said once). Its
// nested file, loaded before these chunks, holds the first name and that last one too: here the
// first is skipped and the last refused while being skipped.
inline void Talmor_LevelData_WriteGUISequenceChunks(Kelto_Chunk_Stream& s)
{
    s.BeginChunk(Talmor_LevelData_TableCode("UIAN"), 1, 0);
    s << 2u;
    Talmor_LevelData_WriteGUISequence(s, "Level.Fade", 5);
    Talmor_LevelData_WriteGUISequence(s, "Level.Pulse", 2);
    s << 0u;
    s.WriteChunkString("Menus", 5);
    s << 1u << 2u << Kelto_GetHashID("Level.Fade") << Kelto_GetHashID("Level.Pulse");
    s << 0u;
    s.WriteChunkString("Level", 5);
    s << 0u << 0u;
    s.EndChunk();
    s.BeginChunk(Talmor_LevelData_TableCode("UIAN"), 0, 0);
    s << 1u;
    Talmor_LevelData_WriteGUISequence(s, "Nested.Newer", 6);
    s.EndChunk();
}

inline void Talmor_LevelData_WriteTableChunks(Kelto_Chunk_Stream& s)
{
    // The tools data of an entity: a 32-byte header, then data the server leaves unread.
    Talmor_LevelData_WriteTableChunk(s, "ENTT", 0, {2001, 0, 0, 0, 0xABCDu, 0xABCDu});
    // A face (version 3, with eye bones) and a face animation (version 2, with the eye tracks)
    // under their hashes, written by the facial animation system.
    Talmor_LevelData_WriteFace(s, 0xFACE0001u);
    Talmor_LevelData_WriteFaceAnimation(s, 0xFACE0002u);
    // The meta-tag library's versioned reader version 1, collection version 1, no tags: the
    // level's library is empty.
    Talmor_LevelData_WriteTableChunk(s, "META", 0x00010001u, {1, 1, 0});
    // A resource-file list: its count word, then the list the server does not read.
    Talmor_LevelData_WriteTableChunk(s, "RSFL", 0, {2, 0x11u, 0x22u});
    // A menu page, its audio, animator sequences and a text page. The audio table
    // names eight interface sounds, two more than the menus have types for: they take the
    // first six and drop the rest, which is reported.
    Talmor_LevelData_WriteTableChunk(s, "UIMP", 0, {7, 1});
    Talmor_LevelData_WriteTableChunk(s, "UIAU", 0,
                                     {8, Kelto_GetHashID("ui_focus"), Kelto_GetHashID("ui_accept"),
                                      Kelto_GetHashID("ui_back"), Kelto_GetHashID("ui_navigate"),
                                      Kelto_GetHashID("ui_error"), Kelto_GetHashID("ui_slide"),
                                      Kelto_GetHashID("ui_spare_a"), Kelto_GetHashID("ui_spare_b")});
    Talmor_LevelData_WriteGUISequenceChunks(s);
    s.BeginChunk(Talmor_LevelData_TableCode("UITP"), 0, 0);
    s.WriteChunkString("Menus", 5);
    s << 7u;
    s.EndChunk();
    // No behaviour trees.
    Talmor_LevelData_WriteTableChunk(s, "VKBT", 0, {0});
    // A blackboard template in each form of the chunk.
    s.BeginChunk(Talmor_LevelData_TableCode("VKBB"), 0, 0);
    s << (s32)1;
    Talmor_LevelData_WriteBlackboardTemplate(s, "Squad");
    s.EndChunk();
    s.BeginChunk(Talmor_LevelData_TableCode("VKBB"), 0, 1);
    s << 0u << (s32)1;
    Talmor_LevelData_WriteBlackboardTemplate(s, "Actor");
    s.EndChunk();
    // A retail unit: an unused word, its name's string and page hashes, its blueprint type.
    Talmor_LevelData_WriteTableChunk(s, "DLRU", 0, {0, 0x5E7A11u, 0, 0x7E57B1u});
    for (const char* szCode : {"ENGU", "LBAB", "LITE", "LSCL", "LVIS", "MLIN", "MSHC", "VISI"})
        Talmor_LevelData_WriteTableChunk(s, szCode, 0, {1, 2, 3});
}

inline void Talmor_LevelData_WriteObsoleteTableChunks(Kelto_Chunk_Stream& s)
{
    Talmor_LevelData_WriteTableChunk(s, "ATBL", 0, {1, 2, 3, 4, 5});
    Talmor_LevelData_WriteTableChunk(s, "HANM", 0, {1, 2, 3});
    Talmor_LevelData_WriteTableChunk(s, "MRVB", 0, {1, 2, 3});
}

// Behaviour trees and blackboard templates of version 1, which no reader knows.
inline void Talmor_LevelData_WriteDamagedAIChunks(Kelto_Chunk_Stream& s)
{
    Talmor_LevelData_WriteTableChunk(s, "VKBT", 1, {0});
    Talmor_LevelData_WriteTableChunk(s, "VKBB", 1, {0});
}

#endif
