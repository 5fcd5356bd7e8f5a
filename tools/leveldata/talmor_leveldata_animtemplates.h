#ifndef TALMOR_LEVELDATA_ANIMTEMPLATES_H
#define TALMOR_LEVELDATA_ANIMTEMPLATES_H

// The game-scene animation templates of "TestLevel21": "VKAT" chunks of versions 0 to 3 with
// plain and fidget templates (two of one ID, templates with and without tags), one whose entry
// block has version 9, one whose template block has version 7, and a chunk of version 4.

#include <cstring>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"

static const u32 TALMOR_LEVELDATA_ANIMTEMPLATE_SIT = 0x51A79700;
static const u32 TALMOR_LEVELDATA_ANIMTEMPLATE_FIDGETS = 0x51A79701;
static const u32 TALMOR_LEVELDATA_ANIMTEMPLATE_BROKEN_ENTRY = 0x51A79702;
static const u32 TALMOR_LEVELDATA_ANIMTEMPLATE_OLD_FIDGETS = 0x51A79703;
static const u32 TALMOR_LEVELDATA_ANIMTEMPLATE_OLD_PLAIN = 0x51A79704;
static const u32 TALMOR_LEVELDATA_ANIMTEMPLATE_TAG = 0x51A79710;
static const u32 TALMOR_LEVELDATA_ANIMTEMPLATE_ANIM = 0x51A79720;

void Talmor_LevelData_WriteTemplateEntry(Kelto_Chunk_Stream& rxStream, u32 uAnim);

void Talmor_LevelData_WriteTemplateHead(Kelto_Chunk_Stream& rxStream, u32 uVersion, u32 uID, const char* szName);

void Talmor_LevelData_WriteAnimTemplates(Kelto_Chunk_Stream& rxStream);

#endif
