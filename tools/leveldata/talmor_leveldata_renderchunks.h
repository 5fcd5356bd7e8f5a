#ifndef TALMOR_LEVELDATA_RENDERCHUNKS_H
#define TALMOR_LEVELDATA_RENDERCHUNKS_H

// The look of the generated levels, in every version a reader loads: weather, coronas, decals,
// texture names, flags, streaming, animations, tiles and volume textures, the occlusion mesh,
// sky box and sky shading, fog, render settings, the global-illumination solution, fonts and
// their kerning; and the damaged ones (a solution of the other generation, a volume texture
// chunk too new, a font whose page count runs beyond its body). Every value written is a fixed
// function of the version.

#include <algorithm>
#include <cstring>
#include <vector>
#include <string>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_core.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/maths/kelto_vector.h"

void Talmor_LevelData_WriteRenderString(Kelto_Chunk_Stream& s, const char* szText);

u32 Talmor_LevelData_RenderCode(const char* szCode);

// ---------------------------------------------------------------------------------------------
// Weather, coronas and decals

// "WTHR" of the version (9 to 17): version 9 carries two old records; from 16 a preset table,
// two presets in 16 (one naming a cylinder texture), none in 17 (the default preset).
void Talmor_LevelData_WriteWeatherChunk(Kelto_Chunk_Stream& s, u32 v);

// "CRNA" of the version (0 to 4): two coronas, the first without a texture.
void Talmor_LevelData_WriteCoronaChunk(Kelto_Chunk_Stream& s, u32 v, u32 uCount = 2);

// "DCAL" of the version (0 to 5): two material definitions and two decal sets, the second
// without rectangles.
void Talmor_LevelData_WriteDecalsChunk(Kelto_Chunk_Stream& s, u32 v);

// A "DCAL" of the version (0 to 5) holding the given materials and sets; a set count other than
// -1 is written in place of the number of sets (the sets themselves still follow).
struct Talmor_LevelData_DecalMaterial
{
    const char* szName = "Material";
    u32 uMaterialID = 0;
    u32 uTextureHash = 0;
    s32 iMaxDecals = 64;
    bool bRestrict = false;
    bool bTimed = true;
    float fFadeIn = 0.2f;
    float fFadeOut = 5.0f;
    float fLifeTime = 30.0f;
    bool abRendererFlags[3] = {true, true, true};
    float afRendererValues[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

struct Talmor_LevelData_DecalRect
{
    float fU = 0.0f;
    float fV = 0.0f;
    float fWidth = 1.0f;
    float fHeight = 1.0f;
    s32 iFlags = 0;
    float fXHalfSize = 0.25f;
    float fYHalfSize = 0.25f;
};

struct Talmor_LevelData_DecalSet
{
    const char* szName = "Set";
    u32 uMaterialID = 0;
    u32 uSetID = 0;
    bool bRandomRotation = true;
    std::vector<Talmor_LevelData_DecalRect> axRects;
};

void Talmor_LevelData_WriteDecalsChunkOf(Kelto_Chunk_Stream& s, u32 v,
                                         const std::vector<Talmor_LevelData_DecalMaterial>& axMaterials,
                                         const std::vector<Talmor_LevelData_DecalSet>& axSets,
                                         s32 iSetCount = -1);

// ---------------------------------------------------------------------------------------------
// Textures

void Talmor_LevelData_WriteTextureNamesChunk(Kelto_Chunk_Stream& s, u32 v);

// Flags of the three textures; the first word holds the old files' material bits.
void Talmor_LevelData_WriteTextureFlagsChunk(Kelto_Chunk_Stream& s, u32 v);

void Talmor_LevelData_WriteTextureStreamingChunk(Kelto_Chunk_Stream& s, u32 v);

// An animation named after its version: one looping sequence of two frames.
void Talmor_LevelData_WriteTextureAnimationChunk(Kelto_Chunk_Stream& s, u32 v);

// Two tiles of a 256 x 128 atlas.
void Talmor_LevelData_WriteTiledTextureChunk(Kelto_Chunk_Stream& s, u32 v);

// One 4 x 4 x 4 volume texture and one 2 x 2 x 1.
void Talmor_LevelData_WriteVolumeTextureChunk(Kelto_Chunk_Stream& s, u32 v);

// One quad: as two triangles of 32-bit indices in version 0, as four 16-bit indices from 1.
void Talmor_LevelData_WriteOcclusionMeshChunk(Kelto_Chunk_Stream& s, u32 v);

// ---------------------------------------------------------------------------------------------
// Sky box, fog, render settings and global illumination

// "SKYB" or "SKYS" of the version (1 to 13): names sky_0 to sky_7 as far as the version has
// them, sky objects on, one old sky object in versions 7 to 11; "SKYS" of 13 adds its shading.
void Talmor_LevelData_WriteSkyBoxChunk(Kelto_Chunk_Stream& s, u32 v, bool bShader);

// "FOG " of version 1, enabled with its curve.
void Talmor_LevelData_WriteFogChunk(Kelto_Chunk_Stream& s);

void Talmor_LevelData_WriteRenderSettingsChunk(Kelto_Chunk_Stream& s);

// "GISN" of the version (0 to 3) with its header flags and uCount 60-byte samples.
void Talmor_LevelData_WriteGISolutionChunk(Kelto_Chunk_Stream& s, u32 v, u32 uFlags = 0x2u, u32 uCount = 2);

// The level's lighting samples as the level's lighting pass leaves them ("GISN" of the current version):
// a grid round the level's origin, 1.5 m over the floor, lit by a white sky from above, laid out as the tree
// that the lookup walks (sample 0 unused; slot i splits its samples on their widest axis, the lower side
// at 2i, the higher at 2i + 1).
void Talmor_LevelData_WriteLevelGISamples(Kelto_Chunk_Stream& s);

// ---------------------------------------------------------------------------------------------
// Fonts

// A name in its 100 raw bytes.
void Talmor_LevelData_WriteFontName(Kelto_Chunk_Stream& s, const char* szName);

// "FONT" of version 3 or 4: two pages of 256 x 128 and 0 x 0 pixels, two glyphs on the first.
void Talmor_LevelData_WriteFontChunk(Kelto_Chunk_Stream& s, u32 v, const char* szName);

void Talmor_LevelData_WriteFontKerningChunk(Kelto_Chunk_Stream& s);

// A "FONT" of version 4 with one dense page of printable ASCII (8 pixels wide, u by code) and,
// with bKerning, its "FNTK": 'A' before 'V' closes by 2 pixels, 'V' before 'A' by 1.
void Talmor_LevelData_WriteAsciiFontChunks(Kelto_Chunk_Stream& s, const char* szName, float fHeight,
                                           bool bKerning);

// The debug drawing's font file "Fonts\PrimitiveRenderFonts.klt": its one font, which the reader files
// under "\fonts\" as the debug drawing looks it up.
void Talmor_LevelData_WritePrimitiveRenderFontChunks(Kelto_Chunk_Stream& s);

// The game's default font file "fonts\dfont.klt": two fonts with kerning.
void Talmor_LevelData_WriteDefaultFontChunks(Kelto_Chunk_Stream& s);

// Fonts of their own names that, after the default file's two, the debug drawing's one and the
// level's two, fill the last of the six font slots and find none for the second.
void Talmor_LevelData_WriteSurplusFontChunks(Kelto_Chunk_Stream& s);

// ---------------------------------------------------------------------------------------------
// Every version of each chunk, as a level carries them: the texture names before the chunks
// that name textures by position, each font before its kerning. Each solution after the first
// replaces the one before it.
void Talmor_LevelData_WriteRenderChunks(Kelto_Chunk_Stream& s);

// The damaged ones, each refused with its report; a corona and a solution chunk without records
// are refused silently.
void Talmor_LevelData_WriteDamagedRenderChunks(Kelto_Chunk_Stream& s);

#endif
