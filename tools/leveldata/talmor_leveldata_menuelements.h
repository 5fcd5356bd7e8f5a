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

void Talmor_LevelData_WriteMenuString(Kelto_Chunk_Stream& s, const char* sz);

void Talmor_LevelData_WriteMenuCommand(Kelto_Chunk_Stream& s, const char* szName, const char* szArguments);

// Class version and type, the root block (shown in every state, no conditions, modifiers,
// animators or commands) and the element block.
void Talmor_LevelData_WriteMenuElementHead(Kelto_Chunk_Stream& s, u32 uType, u32 uVersion, const char* szName,
                                           float fX, float fY, float fWidth, float fHeight);

static const unsigned TALMOR_LEVELDATA_MENU_ELEMENT_COUNT = 4;

// The four elements, without the child count in front of them.
void Talmor_LevelData_WriteMenuElementObjects(Kelto_Chunk_Stream& s);

// The page's child list of the four elements.
void Talmor_LevelData_WriteMenuElements(Kelto_Chunk_Stream& s);

#endif
