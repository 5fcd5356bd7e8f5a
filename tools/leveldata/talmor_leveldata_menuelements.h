#ifndef TALMOR_LEVELDATA_MENUELEMENTS_H
#define TALMOR_LEVELDATA_MENUELEMENTS_H

// The elements a generated menu page holds, as the page's child list: a custom element whose
// update command is "GUIMenu.RenderAnimatorInfo 1" (so that the open page turns that variable
// on), an image of a texture of its own, a text and a status text of the default font file's
// larger font ("\fonts\DefaultFont_14", as the font system names it), the status text
// following "GUIMenu.FocusedPage" (the text "NoPage" while it is 0, else "Page"). Each object is written with its class version and
// type ID, a root block of version 27 and an element block of version 5, then its own block and
// an empty child list.

#include <cstring>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_hashid.h"

inline void Talmor_LevelData_WriteMenuString(Kelto_Chunk_Stream& s, const char* sz)
{
    s.WriteChunkString(sz, (u32)std::strlen(sz));
}

inline void Talmor_LevelData_WriteMenuCommand(Kelto_Chunk_Stream& s, const char* szName, const char* szArguments)
{
    s << 0u;
    Talmor_LevelData_WriteMenuString(s, szName);
    Talmor_LevelData_WriteMenuString(s, szArguments);
}

// Class version and type, the root block (shown in every state, no conditions, modifiers,
// animators or commands) and the element block.
inline void Talmor_LevelData_WriteMenuElementHead(Kelto_Chunk_Stream& s, u32 uType, u32 uVersion, const char* szName,
                                                  float fX, float fY, float fWidth, float fHeight)
{
    s << uVersion << uType << 27u;
    Talmor_LevelData_WriteMenuString(s, szName);
    s << 1.0f << 1.0f << 1.0f << 1.0f << fX << fX + fWidth << fY << fY + fHeight << 0u << 0x43Fu << 1u;
    // Unused words and bytes, an empty condition list, no modifiers, animators or records.
    s << 0u << 0u << 0 << 1u << 0u << 0u << (u8)0 << (u8)0 << 0u;
    // Position modes, pivot, size flags, an unused word, no trigger, no commands, the scroll.
    s << 0u << 0u << 0.0f << 0.0f << (u8)0 << 0u << (u8)0 << (u8)0 << 1.0f << (u8)0;
    s << 5u << (u8)0;
}

static const unsigned TALMOR_LEVELDATA_MENU_ELEMENT_COUNT = 4;

// The four elements, without the child count in front of them.
inline void Talmor_LevelData_WriteMenuElementObjects(Kelto_Chunk_Stream& s)
{
    // Custom element (1007, version 0): render command, update command.
    Talmor_LevelData_WriteMenuElementHead(s, 1007, 0, "AnimatorInfo", 0.0f, 0.0f, 10.0f, 10.0f);
    Talmor_LevelData_WriteMenuCommand(s, "", "");
    Talmor_LevelData_WriteMenuCommand(s, "GUIMenu.RenderAnimatorInfo", "1");
    s << 0u;
    // Image (1001, version 5): UVs, flags choice, name hash and name, tile, rotation, corners.
    Talmor_LevelData_WriteMenuElementHead(s, 1001, 5, "Picture", 10.0f, 10.0f, 64.0f, 64.0f);
    s << 0.0f << 0.0f << 1.0f << 1.0f << (u8)0 << Kelto_GetHashID_NoExtension("\\GUI\\ServerPicture.tga");
    Talmor_LevelData_WriteMenuString(s, "\\GUI\\ServerPicture.tga");
    s << 0u << 0.0f << 0xFFFFFFFFu << 0xFFFFFFFFu << 0xFFFFFFFFu << 0xFFFFFFFFu << 0u;
    // Text (1002, version 12): page, text ID, font hash, scale, flags, scroll rate, line
    // spacing, offsets, the child list, no reveal, no depth-field settings.
    Talmor_LevelData_WriteMenuElementHead(s, 1002, 12, "Caption", 10.0f, 80.0f, 200.0f, 20.0f);
    s << 3347807u << 0u << Kelto_GetHashID("\\fonts\\DefaultFont_14") << 1.0f << 0x8100u << 0.0f << 1.0f << 0.0f
      << 0.0f << 0u;
    s << (u8)0 << (u8)0;
    // Status text (1005, version 5): font hash, scale, flags, the variable, two entries, the
    // child list, no reveal, no depth-field settings.
    Talmor_LevelData_WriteMenuElementHead(s, 1005, 5, "FocusState", 10.0f, 110.0f, 200.0f, 20.0f);
    s << Kelto_GetHashID("\\fonts\\DefaultFont_14") << 1.0f << 0u << 0u;
    Talmor_LevelData_WriteMenuString(s, "GUIMenu.FocusedPage");
    s << 2u;
    s << 1u << 0 << 3347807u << Kelto_GetHashID("NoPage") << 1.0f << 0.0f << 0.0f << 1.0f;
    s << 6u << 0 << 3347807u << Kelto_GetHashID("Page") << 0.0f << 1.0f << 0.0f << 1.0f;
    s << 0u << (u8)0 << (u8)0;
}

// The page's child list of the four elements.
inline void Talmor_LevelData_WriteMenuElements(Kelto_Chunk_Stream& s)
{
    s << TALMOR_LEVELDATA_MENU_ELEMENT_COUNT;
    Talmor_LevelData_WriteMenuElementObjects(s);
}

#endif
