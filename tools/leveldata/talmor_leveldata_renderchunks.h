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

inline void Talmor_LevelData_WriteRenderString(Kelto_Chunk_Stream& s, const char* szText)
{
    s.WriteChunkString(szText, (u32)std::strlen(szText));
}

inline u32 Talmor_LevelData_RenderCode(const char* szCode)
{
    return KELTO_CHUNK_ID(szCode[0], szCode[1], szCode[2], szCode[3]);
}

// ---------------------------------------------------------------------------------------------
// Weather, coronas and decals

// "WTHR" of the version (9 to 17): version 9 carries two old records; from 16 a preset table,
// two presets in 16 (one naming a cylinder texture), none in 17 (the default preset).
inline void Talmor_LevelData_WriteWeatherChunk(Kelto_Chunk_Stream& s, u32 v)
{
    s.BeginChunk(Talmor_LevelData_RenderCode("WTHR"), v, 0);
    if (v < 10)
    {
        const u32 uOldRecords = 2;
        s << uOldRecords << 1u << 2u << 3u << 4u << 5u;
        if (v >= 4)
            for (u32 u = 0; u < uOldRecords * 9; ++u)
                s << 0u;
    }
    s << v << Kelto_Vector_3(1.0f, 2.0f, 3.0f) << 0.25f << 0.1875f << 0.15625f;
    if (v >= 8 && v < 17)
        s << 0u << 0u;
    s << 0.5f << 0.25f;
    if (v >= 11 && v < 14)
        s << 0u << 0u << 0u;
    if (v >= 13 && v < 17)
        s << 2u << 1.0f << 2.0f;
    if (v >= 11 && v < 14)
        s << (u8)1;
    if (v >= 12 && v < 17)
        s << 1u << 3.0f;
    if (v >= 16)
    {
        const u32 uPresets = v == 16 ? 2 : 0;
        s << uPresets;
        for (u32 u = 0; u < uPresets; ++u)
        {
            const char* szName = u == 0 ? "Rain" : "Snow";
            Talmor_LevelData_WriteRenderString(s, szName);
            s << (u32)Kelto_GetHashID(szName) << 1.0f << 1.0f << 5.0f << 10.0f << 16u << 0.25f << 2.0f << 16u << 0.25f
              << 0.0f << 2.0f << (0x3A1Eu + u) << 2.0f;
            Talmor_LevelData_WriteRenderString(s, u == 0 ? "weather\\rain_cylinder.tga" : "");
        }
    }
    s.EndChunk();
}

// "CRNA" of the version (0 to 4): two coronas, the first without a texture.
inline void Talmor_LevelData_WriteCoronaChunk(Kelto_Chunk_Stream& s, u32 v, u32 uCount = 2)
{
    s.BeginChunk(Talmor_LevelData_RenderCode("CRNA"), v, 0);
    s << uCount;
    if (v >= 1)
        s << 0u;
    for (u32 u = 0; u < uCount; ++u)
    {
        if (v >= 1)
            s << 0u << 0u << 0u;
        s << 1.0f << 0.5f << 0.25f << 2.0f << (u == 0 ? (s32)-1 : (s32)u) << Kelto_Vector_3((float)u, 3.0f, 0.0f)
          << Kelto_Vector_3(0.0f, -1.0f, 0.0f) << (u & 7u);
        if (v >= 2)
            Talmor_LevelData_WriteRenderString(s, "corona");
        if (v >= 3)
            s << 0u;
        if (v >= 4)
            s << 0.75f;
    }
    s.EndChunk();
}

// "DCAL" of the version (0 to 5): two material definitions and two decal sets, the second
// without rectangles.
inline void Talmor_LevelData_WriteDecalsChunk(Kelto_Chunk_Stream& s, u32 v)
{
    s.BeginChunk(Talmor_LevelData_RenderCode("DCAL"), v, 0);
    s << (s32)2;
    for (u32 u = 0; u < 2; ++u)
    {
        Talmor_LevelData_WriteRenderString(s, u == 0 ? "Blood" : "Scorch");
        Talmor_LevelData_WriteRenderString(s, "dropped");
        if (v <= 3)
        {
            Talmor_LevelData_WriteRenderString(s, "dropped");
            Talmor_LevelData_WriteRenderString(s, "dropped");
        }
        if (v == 2 || v == 3)
            Talmor_LevelData_WriteRenderString(s, "dropped");
        s << (0xDEC0u + u);
        if (v >= 4)
            s << 4u;
        s << (s32)64 << (s32)0;
        if (v >= 5)
            s << true;
        s << true << 0.2f << 5.0f << 30.0f;
        if (v >= 1)
            s << true << false << true;
        if (v >= 3)
            s << 1.0f << 2.0f << 3.0f << 4.0f;
    }
    s << (s32)2;
    for (u32 u = 0; u < 2; ++u)
    {
        Talmor_LevelData_WriteRenderString(s, u == 0 ? "BloodSplats" : "Empty");
        const s32 iRects = u == 0 ? 2 : 0;
        s << (0xDEC0u + u) << (0x5E70u + u) << true << iRects;
        for (s32 i = 0; i < iRects; ++i)
            s << 0.5f * (float)i << 0.0f << 0.5f << 0.5f << (s32)(i & 3) << 0.25f << 0.25f;
    }
    s.EndChunk();
}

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

inline void Talmor_LevelData_WriteDecalsChunkOf(Kelto_Chunk_Stream& s, u32 v,
                                                const std::vector<Talmor_LevelData_DecalMaterial>& axMaterials,
                                                const std::vector<Talmor_LevelData_DecalSet>& axSets,
                                                s32 iSetCount = -1)
{
    s.BeginChunk(Talmor_LevelData_RenderCode("DCAL"), v, 0);
    s << (s32)axMaterials.size();
    for (const Talmor_LevelData_DecalMaterial& m : axMaterials)
    {
        Talmor_LevelData_WriteRenderString(s, m.szName);
        Talmor_LevelData_WriteRenderString(s, "dropped");
        if (v <= 3)
        {
            Talmor_LevelData_WriteRenderString(s, "dropped");
            Talmor_LevelData_WriteRenderString(s, "dropped");
        }
        if (v == 2 || v == 3)
            Talmor_LevelData_WriteRenderString(s, "dropped");
        s << m.uMaterialID;
        if (v >= 4)
            s << m.uTextureHash;
        s << m.iMaxDecals << (s32)0;
        if (v >= 5)
            s << m.bRestrict;
        s << m.bTimed << m.fFadeIn << m.fFadeOut << m.fLifeTime;
        if (v >= 1)
            s << m.abRendererFlags[0] << m.abRendererFlags[1] << m.abRendererFlags[2];
        if (v >= 3)
            s << m.afRendererValues[0] << m.afRendererValues[1] << m.afRendererValues[2] << m.afRendererValues[3];
    }
    s << (iSetCount >= 0 ? iSetCount : (s32)axSets.size());
    for (const Talmor_LevelData_DecalSet& x : axSets)
    {
        Talmor_LevelData_WriteRenderString(s, x.szName);
        s << x.uMaterialID << x.uSetID << x.bRandomRotation << (s32)x.axRects.size();
        for (const Talmor_LevelData_DecalRect& r : x.axRects)
            s << r.fU << r.fV << r.fWidth << r.fHeight << r.iFlags << r.fXHalfSize << r.fYHalfSize;
    }
    s.EndChunk();
}

// ---------------------------------------------------------------------------------------------
// Textures

inline void Talmor_LevelData_WriteTextureNamesChunk(Kelto_Chunk_Stream& s, u32 v)
{
    s.BeginChunk(Talmor_LevelData_RenderCode("TEXT"), v, 0);
    s << (s32)3;
    for (const char* szName : {"textures\\rock.tga", "textures\\grass.tga", "textures\\atlas.tga"})
        Talmor_LevelData_WriteRenderString(s, szName);
    s.EndChunk();
}

// Flags of the three textures; the first word holds the old files' material bits.
inline void Talmor_LevelData_WriteTextureFlagsChunk(Kelto_Chunk_Stream& s, u32 v)
{
    s.BeginChunk(Talmor_LevelData_RenderCode("TXFL"), v, 0);
    s << (s32)3 << 0x5E87u << 0u << 0x10000u;
    s.EndChunk();
}

inline void Talmor_LevelData_WriteTextureStreamingChunk(Kelto_Chunk_Stream& s, u32 v)
{
    s.BeginChunk(Talmor_LevelData_RenderCode("TXST"), v, 0);
    s << 2u;
    Talmor_LevelData_WriteRenderString(s, "envs\\TestGrounds\\streaming.tss");
    for (u32 u = 0; u < 2; ++u)
    {
        s << (u32)Kelto_GetHashID_NoExtension(u == 0 ? "textures\\rock.tga" : "textures\\grass.tga") << u << (64u * (u + 1));
        if (v >= 1)
            s << 7u;
    }
    s.EndChunk();
}

// An animation named after its version: one looping sequence of two frames.
inline void Talmor_LevelData_WriteTextureAnimationChunk(Kelto_Chunk_Stream& s, u32 v)
{
    s.BeginChunk(Talmor_LevelData_RenderCode("TXAN"), v, 0);
    Talmor_LevelData_WriteRenderString(s, ("Water_" + std::to_string(v)).c_str());
    if (v >= 3)
        Talmor_LevelData_WriteRenderString(s, "dropped");
    s << 1u << 2.0f << 0x1u << 2u;
    for (u32 u = 0; u < 2; ++u)
    {
        s << 0.5f * (float)u << 0.0f << 0.5f * (float)u;
        if (v >= 1)
            s << 1u << 2u;
    }
    s.EndChunk();
}

// Two tiles of a 256 x 128 atlas.
inline void Talmor_LevelData_WriteTiledTextureChunk(Kelto_Chunk_Stream& s, u32 v)
{
    s.BeginChunk(Talmor_LevelData_RenderCode("TTXT"), v, 0);
    s << (s32)2;
    Talmor_LevelData_WriteRenderString(s, "textures\\atlas.tga");
    if (v >= 2)
        s << (u32)Kelto_GetHashID_NoExtension("textures\\atlas.tga");
    for (u32 u = 0; u < 2; ++u)
    {
        s << 0.5f * (float)u << 0.0f << 0.5f * (float)(u + 1) << 1.0f << 256.0f << 128.0f;
        Talmor_LevelData_WriteRenderString(s, u == 0 ? "Left" : "Right");
        if (v >= 2)
            s << (0x711Eu + u);
    }
    s.EndChunk();
}

// One 4 x 4 x 4 volume texture and one 2 x 2 x 1.
inline void Talmor_LevelData_WriteVolumeTextureChunk(Kelto_Chunk_Stream& s, u32 v)
{
    s.BeginChunk(Talmor_LevelData_RenderCode("VTEX"), v, 0);
    s << (s32)2;
    for (u32 uSide : {4u, 2u})
    {
        const u32 uDepth = uSide == 4 ? 4 : 1;
        s << (0x7E0u + uSide) << uSide << uSide << uDepth;
        s.WriteRepeatedByte(uSide * uSide * uDepth * 4, 0x80);
    }
    s.EndChunk();
}

// One quad: as two triangles of 32-bit indices in version 0, as four 16-bit indices from 1.
inline void Talmor_LevelData_WriteOcclusionMeshChunk(Kelto_Chunk_Stream& s, u32 v)
{
    s.BeginChunk(Talmor_LevelData_RenderCode("OCMH"), v, 0);
    s << 4u << (v == 0 ? 6u : 4u);
    for (u32 u = 0; u < 4; ++u)
        s << Kelto_Vector_3((float)(u & 1) * 10.0f, (float)(u >> 1) * 5.0f, 20.0f);
    if (v == 0)
        s << 0u << 1u << 2u << 2u << 1u << 3u;
    else
        s << (u16)0 << (u16)1 << (u16)3 << (u16)2;
    s.EndChunk();
}

// ---------------------------------------------------------------------------------------------
// Sky box, fog, render settings and global illumination

// "SKYB" or "SKYS" of the version (1 to 13): names sky_0 to sky_7 as far as the version has
// them, sky objects on, one old sky object in versions 7 to 11; "SKYS" of 13 adds its shading.
inline void Talmor_LevelData_WriteSkyBoxChunk(Kelto_Chunk_Stream& s, u32 v, bool bShader)
{
    s.BeginChunk(Talmor_LevelData_RenderCode(bShader ? "SKYS" : "SKYB"), v, 0);
    s << 40.0f << 45.0f << 50.0f;
    if (v != 1)
    {
        s << 0.5f;
        const u32 uNames = v == 2 ? 6 : (v <= 4 ? 7 : 8);
        for (u32 u = 0; u < uNames; ++u)
            Talmor_LevelData_WriteRenderString(s, ("sky_" + std::to_string(u) + ".tga").c_str());
        if (v >= 4)
            s << (v >= 6 ? 0x5u : 1u);
        if (v >= 7 && v <= 11)
        {
            s << 1u;
            for (u32 u = 0; u < 13; ++u)
                s << 0u;
            s << 1u << 0u;
            if (v >= 9)
                s << 0u;
            if (v >= 11)
                s << 0u;
        }
        if (v >= 8)
            s << 200.0f << 220.0f << 240.0f;
        if (v >= 10)
            Talmor_LevelData_WriteRenderString(s, "dropped");
        if (bShader && v == 13)
        {
            s << 1.0f << 2.0f << 3.0f;
            for (u32 u = 0; u < 6; ++u)
                s << 0.5f;
            s << (u8)1 << (u8)2 << (u8)3 << (u8)4;
            for (u32 u = 0; u < 6; ++u)
                s << 0.25f;
            s << (u8)5 << (u8)6;
            for (u32 u = 0; u < 4; ++u)
                s << 1.0f;
            for (u32 u = 0; u < 6; ++u)
                s << 0.75f;
            s << true;
        }
    }
    s.EndChunk();
}

// "FOG " of version 1, enabled with its curve.
inline void Talmor_LevelData_WriteFogChunk(Kelto_Chunk_Stream& s)
{
    s.BeginChunk(Talmor_LevelData_RenderCode("FOG "), 1, 0x3u);
    s << 0.5f << 0.6f << 0.7f << 1.0f << 10.0f << 200.0f << 0.8f << 0.5f << 0.25f << 0.75f;
    s.EndChunk();
}

inline void Talmor_LevelData_WriteRenderSettingsChunk(Kelto_Chunk_Stream& s)
{
    s.BeginChunk(Talmor_LevelData_RenderCode("REND"), 0, 0);
    Talmor_LevelData_WriteRenderString(s, "RenderSettings_TestGrounds");
    s.EndChunk();
}

// "GISN" of the version (0 to 3) with its header flags and uCount 60-byte samples.
inline void Talmor_LevelData_WriteGISolutionChunk(Kelto_Chunk_Stream& s, u32 v, u32 uFlags = 0x2u, u32 uCount = 2)
{
    s.BeginChunk(Talmor_LevelData_RenderCode("GISN"), v, uFlags);
    s << uCount;
    if (v == 3)
        s << 0u;
    for (u32 u = 0; u < uCount * 15; ++u)
        s << 0.125f * (float)(u % 8);
    s.EndChunk();
}

// ---------------------------------------------------------------------------------------------
// Fonts

// A name in its 100 raw bytes.
inline void Talmor_LevelData_WriteFontName(Kelto_Chunk_Stream& s, const char* szName)
{
    char acName[100] = {};
    std::memcpy(acName, szName, std::min(std::strlen(szName), sizeof(acName) - 1));
    s.Write(sizeof(acName), acName);
}

// "FONT" of version 3 or 4: two pages of 256 x 128 and 0 x 0 pixels, two glyphs on the first.
inline void Talmor_LevelData_WriteFontChunk(Kelto_Chunk_Stream& s, u32 v, const char* szName)
{
    s.BeginChunk(Talmor_LevelData_RenderCode("FONT"), v, 0);
    Talmor_LevelData_WriteFontName(s, szName);
    s << 14.0f << 2u;
    if (v == 4)
        s << true;
    for (u32 uPage = 0; uPage < 2; ++uPage)
    {
        Talmor_LevelData_WriteFontName(s, uPage == 0 ? "fonts\\page0.tga" : "fonts\\page1.tga");
        const u32 uSize = uPage == 0 ? 256 : 0;
        const u32 uGlyphs = uPage == 0 ? 2 : 1;
        s << (s32)-1 << (s32)0 << (u16)'A' << (u16)'B' << uSize << (uSize / 2) << uGlyphs;
        for (u32 u = 0; u < uGlyphs; ++u)
        {
            s << 0.5f << 0.25f << 8.0f;
            if (v == 4)
                s << 16.0f << 1.0f;
            s << (s16)1 << (s16)-1;
        }
    }
    s.EndChunk();
}

inline void Talmor_LevelData_WriteFontKerningChunk(Kelto_Chunk_Stream& s)
{
    s.BeginChunk(Talmor_LevelData_RenderCode("FNTK"), 0, 0);
    s << 3u << (u16)1 << (u16)2 << (u16)3;
    s.EndChunk();
}

// A "FONT" of version 4 with one dense page of printable ASCII (8 pixels wide, u by code) and,
// with bKerning, its "FNTK": 'A' before 'V' closes by 2 pixels, 'V' before 'A' by 1.
inline void Talmor_LevelData_WriteAsciiFontChunks(Kelto_Chunk_Stream& s, const char* szName, float fHeight,
                                                  bool bKerning)
{
    s.BeginChunk(Talmor_LevelData_RenderCode("FONT"), 4, 0);
    Talmor_LevelData_WriteFontName(s, szName);
    s << fHeight << 1u << false;
    Talmor_LevelData_WriteFontName(s, "fonts\\dfont_page.tga");
    s << (s32)-1 << (s32)0 << (u16)0x20 << (u16)0x7E << 1024u << 16u << (u32)(0x7E - 0x20 + 1);
    for (u16 c = 0x20; c <= 0x7E; ++c)
    {
        const u16 uKerning = !bKerning ? 0xFFFF : c == 'A' ? 0 : c == 'V' ? 3 : 0xFFFF;
        s << (float)(c - 0x20) * 8.0f / 1024.0f << 0.0f << 8.0f << 0.0f << 0.0f << c << uKerning;
    }
    s.EndChunk();
    if (!bKerning)
        return;
    s.BeginChunk(Talmor_LevelData_RenderCode("FNTK"), 0, 0);
    s << 6u << (u16)1 << (u16)'V' << (u16)-2 << (u16)1 << (u16)'A' << (u16)-1;
    s.EndChunk();
}

// The debug drawing's font file "Fonts\PrimitiveRenderFonts.klt": its one font, which the reader files
// under "\fonts\" as the debug drawing looks it up.
inline void Talmor_LevelData_WritePrimitiveRenderFontChunks(Kelto_Chunk_Stream& s)
{
    Talmor_LevelData_WriteAsciiFontChunks(s, "Arial_11_Bold", 11.0f, false);
}

// The game's default font file "fonts\dfont.klt": two fonts with kerning.
inline void Talmor_LevelData_WriteDefaultFontChunks(Kelto_Chunk_Stream& s)
{
    Talmor_LevelData_WriteAsciiFontChunks(s, "DefaultFont_14.fnt", 14.0f, true);
    Talmor_LevelData_WriteAsciiFontChunks(s, "DefaultFont_10.fnt", 10.0f, true);
}

// Fonts of their own names that, after the default file's two, the debug drawing's one and the
// level's two, fill the last of the six font slots and find none for the second.
inline void Talmor_LevelData_WriteSurplusFontChunks(Kelto_Chunk_Stream& s)
{
    for (const char* szName : {"Surplus_Six.fnt", "Surplus_Seven.fnt"})
        Talmor_LevelData_WriteAsciiFontChunks(s, szName, 12.0f, false);
}

// ---------------------------------------------------------------------------------------------
// Every version of each chunk, as a level carries them: the texture names before the chunks
// that name textures by position, each font before its kerning. Each solution after the first
// replaces the one before it.
inline void Talmor_LevelData_WriteRenderChunks(Kelto_Chunk_Stream& s)
{
    for (u32 v = 9; v <= 17; ++v)
        Talmor_LevelData_WriteWeatherChunk(s, v);
    for (u32 v = 0; v <= 3; ++v)
        Talmor_LevelData_WriteTextureNamesChunk(s, v);
    for (u32 v = 0; v <= 1; ++v)
        Talmor_LevelData_WriteTextureFlagsChunk(s, v);
    for (u32 v = 0; v <= 1; ++v)
        Talmor_LevelData_WriteTextureStreamingChunk(s, v);
    for (u32 v = 0; v <= 3; ++v)
        Talmor_LevelData_WriteTextureAnimationChunk(s, v);
    for (u32 v = 0; v <= 3; ++v)
        Talmor_LevelData_WriteTiledTextureChunk(s, v);
    Talmor_LevelData_WriteVolumeTextureChunk(s, 0);
    for (u32 v = 0; v <= 1; ++v)
        Talmor_LevelData_WriteOcclusionMeshChunk(s, v);
    for (u32 v = 0; v <= 4; ++v)
        Talmor_LevelData_WriteCoronaChunk(s, v);
    for (u32 v = 0; v <= 5; ++v)
        Talmor_LevelData_WriteDecalsChunk(s, v);
    for (bool bShader : {false, true})
        for (u32 v = 1; v <= 13; ++v)
            Talmor_LevelData_WriteSkyBoxChunk(s, v, bShader);
    Talmor_LevelData_WriteFogChunk(s);
    Talmor_LevelData_WriteRenderSettingsChunk(s);
    for (u32 v = 0; v <= 3; ++v)
        Talmor_LevelData_WriteGISolutionChunk(s, v);
    for (u32 v = 3; v <= 4; ++v)
    {
        Talmor_LevelData_WriteFontChunk(s, v, v == 3 ? "Debug.fnt" : "Menu.large.fnt");
        Talmor_LevelData_WriteFontKerningChunk(s);
    }
}

// The damaged ones, each refused with its report; a corona and a solution chunk without records
// are refused silently.
inline void Talmor_LevelData_WriteDamagedRenderChunks(Kelto_Chunk_Stream& s)
{
    Talmor_LevelData_WriteGISolutionChunk(s, 3, 0x1u);
    Talmor_LevelData_WriteVolumeTextureChunk(s, 1);
    s.BeginChunk(Talmor_LevelData_RenderCode("FONT"), 3, 0);
    Talmor_LevelData_WriteFontName(s, "Broken.fnt");
    s << 14.0f << 1000u;
    s.EndChunk();
    Talmor_LevelData_WriteCoronaChunk(s, 4, 0);
    Talmor_LevelData_WriteGISolutionChunk(s, 2, 0x2u, 0);
}

#endif
