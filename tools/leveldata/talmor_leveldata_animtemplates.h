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

inline void Talmor_LevelData_WriteTemplateEntry(Kelto_Chunk_Stream& rxStream, u32 uAnim)
{
    // Version 8: flags (names its animation), repeat, blend type, blend time, in curve, blend-out
    // time, out curve, random start range, animation, extra, no tags.
    rxStream << 8u << 0x40u << 0u << 2u << 0.2f << 0u << 0.0f << 0u << 0.0f << 1.0f << uAnim << 0u << 0u;
}

inline void Talmor_LevelData_WriteTemplateHead(Kelto_Chunk_Stream& rxStream, u32 uVersion, u32 uID, const char* szName)
{
    rxStream << uVersion << uID;
    rxStream.WriteChunkString(szName, (u32)std::strlen(szName));
}

inline void Talmor_LevelData_WriteAnimTemplates(Kelto_Chunk_Stream& rxStream)
{
    const u32 uVKAT = KELTO_CHUNK_ID('V', 'K', 'A', 'T');
    rxStream.BeginChunk(uVKAT, 3, 0);
    rxStream << 4u;
    // A tagged template linking the fidgets, twice under one ID: the second is refused.
    for (int i = 0; i < 2; ++i)
    {
        rxStream << 0u;
        Talmor_LevelData_WriteTemplateHead(rxStream, 6, TALMOR_LEVELDATA_ANIMTEMPLATE_SIT, i ? "SitAgain" : "Sit");
        rxStream << 1u << TALMOR_LEVELDATA_ANIMTEMPLATE_TAG;
        rxStream << 1u;
        Talmor_LevelData_WriteTemplateEntry(rxStream, TALMOR_LEVELDATA_ANIMTEMPLATE_ANIM);
        rxStream << 1u << (u8)1 << TALMOR_LEVELDATA_ANIMTEMPLATE_FIDGETS;
        rxStream << (u8)0 << 0u;
    }
    // A fidget template without tags: one fidget entry, weighted.
    rxStream << 1u << 3u;
    Talmor_LevelData_WriteTemplateHead(rxStream, 4, TALMOR_LEVELDATA_ANIMTEMPLATE_FIDGETS, "Fidgets");
    rxStream << 0u << 1u << 2u;
    Talmor_LevelData_WriteTemplateEntry(rxStream, TALMOR_LEVELDATA_ANIMTEMPLATE_ANIM);
    rxStream << 1.0f << 0u;
    rxStream << 30.0f << 10.0f << 1.0f << 0u << 5.0f << 6.0f << (u8)0;
    // An entry block of a version this server does not know ends the chunk.
    rxStream << 0u;
    Talmor_LevelData_WriteTemplateHead(rxStream, 6, TALMOR_LEVELDATA_ANIMTEMPLATE_BROKEN_ENTRY, "BrokenEntry");
    rxStream << 0u << 1u << 9u;
    rxStream.EndChunk();

    // A template block of a version this server does not know.
    rxStream.BeginChunk(uVKAT, 2, 0);
    rxStream << 1u << 0u << 7u << 0x51A797FFu;
    rxStream.EndChunk();

    // Version 0: a fidget template of the old kind 3; version 1: a plain one of no old type, then
    // the trailing word.
    rxStream.BeginChunk(uVKAT, 0, 0);
    rxStream << (s32)1 << 3u << 0u;
    Talmor_LevelData_WriteTemplateHead(rxStream, 2, TALMOR_LEVELDATA_ANIMTEMPLATE_OLD_FIDGETS, "OldFidgets");
    rxStream << 0u << 0u << 20.0f << 5.0f << 0.0f;
    rxStream.EndChunk();
    rxStream.BeginChunk(uVKAT, 1, 0);
    rxStream << (s32)1 << 0xFFFFFFFFu;
    Talmor_LevelData_WriteTemplateHead(rxStream, 5, TALMOR_LEVELDATA_ANIMTEMPLATE_OLD_PLAIN, "OldPlain");
    rxStream << 0u << 1u;
    Talmor_LevelData_WriteTemplateEntry(rxStream, TALMOR_LEVELDATA_ANIMTEMPLATE_ANIM);
    rxStream << 0u << (u8)0 << (s32)-1;
    rxStream.EndChunk();

    rxStream.BeginChunk(uVKAT, 4, 0);
    rxStream << 0u;
    rxStream.EndChunk();
}

#endif
