#ifndef TALMOR_LEVELDATA_EFFECTCHUNKS_H
#define TALMOR_LEVELDATA_EFFECTCHUNKS_H

// The effect chunks of the generated levels: particle ("FXPT" 18 and 19), source ("FXST" 8),
// trail ("FXTT" 8) and effect ("FXET" 19 and 20) templates, with their curves in every stored
// form a loader reads quietly; full-screen-effect templates ("FSX2" 1 to 4) with component
// blocks; override maps ("AFSO" 0, "APFO" 0 to 2, "AMRO" 0 and 1). And the damaged ones: a
// particle template too old, a trail template of before trails were released, override maps
// too new and a full-screen-effect component larger than its chunk. Every value written is a
// fixed function of the version.

#include <cstring>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_texture.h"
#include "kelto/independent/core/kelto_types.h"

// The stored forms of a curve: evenly spaced samples; old key points (their count as the
// format word, or after the words 10000 and 10001, the latter with 12 bytes of clamping);
// samples whose flag says they are not there (reported by the loader).
enum Talmor_LevelData_CurveForm : u32
{
    TALMOR_LEVELDATA_CURVE_SAMPLES = 0,
    TALMOR_LEVELDATA_CURVE_OLD_KEYS = 1,
    TALMOR_LEVELDATA_CURVE_KEYS = 2,
    TALMOR_LEVELDATA_CURVE_CLAMPED_KEYS = 3,
    TALMOR_LEVELDATA_CURVE_UNFLAGGED_SAMPLES = 4,
    TALMOR_LEVELDATA_CURVE_FORMS = 5,
};

static const u32 TALMOR_LEVELDATA_PARTICLE_TEMPLATE_HASH = 0x0FA17001u;
static const u32 TALMOR_LEVELDATA_SOURCE_TEMPLATE_HASH = 0x0FA17002u;
static const u32 TALMOR_LEVELDATA_TRAIL_TEMPLATE_HASH = 0x0FA17003u;
static const u32 TALMOR_LEVELDATA_EFFECT_TEMPLATE_HASH = 0x0FA17004u;
static const u32 TALMOR_LEVELDATA_FSFX_TEMPLATE_HASH = 0x0F5F7001u;

inline void Talmor_LevelData_WriteEffectString(Kelto_Chunk_Stream& s, const char* szText)
{
    s.WriteChunkString(szText, (u32)std::strlen(szText));
}

// A curve of values uComponents floats wide, in the form: two samples, fValue and twice it
// (keys, when stored, at x 0 and 1 with the same values).
inline void Talmor_LevelData_WriteEffectCurve(Kelto_Chunk_Stream& s, u32 uComponents, u32 uForm, float fValue)
{
    auto Value = [&](float f) {
        for (u32 u = 0; u < uComponents; ++u)
            s << f;
    };
    auto Keys = [&]() {
        s << 0.0f;
        Value(fValue);
        s << 1.0f;
        Value(2.0f * fValue);
    };
    switch (uForm)
    {
    case TALMOR_LEVELDATA_CURVE_OLD_KEYS:
        s << 2u;
        Keys();
        break;
    case TALMOR_LEVELDATA_CURVE_KEYS:
        s << 10000u << 2u;
        Keys();
        break;
    case TALMOR_LEVELDATA_CURVE_CLAMPED_KEYS:
        s << 10001u << 2u;
        Keys();
        s << 3u << 0.0f << 10.0f;
        break;
    case TALMOR_LEVELDATA_CURVE_UNFLAGGED_SAMPLES:
        s << 10002u << 0u;
        break;
    default:
        s << 10003u << 1u;
        break;
    }
    s << 2u;
    Value(fValue);
    Value(2.0f * fValue);
}

static const char* const TALMOR_LEVELDATA_EFFECT_TEXTURE = "\\specialfx\\spark.tga";

// The texture names chunk ("TEXT") that loads the particle and trail templates' texture: a level
// writes it before the templates that name it.
inline void Talmor_LevelData_WriteEffectTextureNamesChunk(Kelto_Chunk_Stream& s)
{
    s.BeginChunk(KELTO_CHUNK_ID('T', 'E', 'X', 'T'), KELTO_CHUNK_TEXTURENAMES_VERSION, 0);
    s << (s32)1;
    Talmor_LevelData_WriteEffectString(s, TALMOR_LEVELDATA_EFFECT_TEXTURE);
    s.EndChunk();
}

// The texture part of particle and trail templates (version 1 has three flags, 2 four), with one
// animation frame.
inline void Talmor_LevelData_WriteEffectTexture(Kelto_Chunk_Stream& s, u32 v)
{
    s << v;
    Talmor_LevelData_WriteEffectString(s, TALMOR_LEVELDATA_EFFECT_TEXTURE);
    s << 1u << 1u << 1u << 0.0f << 0.0f << 0.125f << 0.125f << 0.0f << 8.0f << true << false << true;
    if (v >= 2)
        s << false;
}

// A particle template of version 18 or 19 (18 with its extra word and its legacy effect value).
inline void Talmor_LevelData_WriteParticleTemplateChunk(Kelto_Chunk_Stream& s, u32 v, u32 uHash, u32 uFlags,
                                                       float fLegacyValue, u32 uForm, u32 uSoundHash = 0)
{
    s.BeginChunk(KELTO_CHUNK_ID('F', 'X', 'P', 'T'), v, 0);
    s << uHash;
    Talmor_LevelData_WriteEffectString(s, "Spark");
    Talmor_LevelData_WriteEffectCurve(s, 4, uForm, 0.5f);
    for (u32 u = 0; u < 3; ++u)
        Talmor_LevelData_WriteEffectCurve(s, 1, (uForm + u) % TALMOR_LEVELDATA_CURVE_UNFLAGGED_SAMPLES, (float)(u + 1));
    Talmor_LevelData_WriteEffectTexture(s, v >= 19 ? 2 : 1);
    s << 2.0f << 0.5f << 0.1f << 0.0f << 1u;
    if (v < 19)
        s << 0u;
    s << 1.0f << 0.5f << uFlags << 100.0f << 200.0f << 0.0f << uSoundHash;
    if (v < 19)
        s << fLegacyValue;
    s.WriteAlignmentPadding();
    s.EndChunk();
}

// A source template (version 8) that emits the level's particle template.
inline void Talmor_LevelData_WriteSourceTemplateChunk(Kelto_Chunk_Stream& s, u32 v, u32 uHash, u32 uForm,
                                                     u32 uParticleHash = TALMOR_LEVELDATA_PARTICLE_TEMPLATE_HASH)
{
    s.BeginChunk(KELTO_CHUNK_ID('F', 'X', 'S', 'T'), v, 0);
    s << uHash;
    Talmor_LevelData_WriteEffectString(s, "Emitter");
    for (u32 u = 0; u < 8; ++u)
        Talmor_LevelData_WriteEffectCurve(s, u == 1 || u == 3 ? 3 : 1, (uForm + u) % TALMOR_LEVELDATA_CURVE_UNFLAGGED_SAMPLES,
                                          (float)(u + 1));
    s << 0.0f << -9.8f << 0.0f << uParticleHash;
    s << 1.0f << 0.0f << 0.5f << 1.0f << 1.0f << 1.0f << 1.0f << 0.0f << 100.0f << 5.0f;
    s << 32u << -1 << 1.0f << 0x1001u;
    s.EndChunk();
}

// A trail template of the version (8 is the only one that loads).
inline void Talmor_LevelData_WriteTrailTemplateChunk(Kelto_Chunk_Stream& s, u32 v, u32 uHash, u32 uForm)
{
    s.BeginChunk(KELTO_CHUNK_ID('F', 'X', 'T', 'T'), v, 0);
    s << uHash;
    Talmor_LevelData_WriteEffectString(s, "Smoke");
    Talmor_LevelData_WriteEffectCurve(s, 1, uForm, 1.0f);
    s << 0.0f << 1.0f << 0.0f;
    Talmor_LevelData_WriteEffectCurve(s, 1, (uForm + 1) % TALMOR_LEVELDATA_CURVE_UNFLAGGED_SAMPLES, 2.0f);
    s << 1.0f << 1.0f << 0.0f;
    Talmor_LevelData_WriteEffectCurve(s, 3, (uForm + 2) % TALMOR_LEVELDATA_CURVE_UNFLAGGED_SAMPLES, 3.0f);
    s << 1.0f;
    Talmor_LevelData_WriteEffectTexture(s, 2);
    s << 0.0f;
    Talmor_LevelData_WriteEffectCurve(s, 4, (uForm + 3) % TALMOR_LEVELDATA_CURVE_UNFLAGGED_SAMPLES, 0.5f);
    for (u32 u = 0; u < 3; ++u)
        Talmor_LevelData_WriteEffectCurve(s, 1, (uForm + u) % TALMOR_LEVELDATA_CURVE_UNFLAGGED_SAMPLES, 4.0f);
    s << 1.0f << 1.0f << 10.0f << 1.0f << 1.0f << 1.0f << 10.0f << 0.0f << 1.0f << 100.0f << 200.0f << 1u;
    s.WriteAlignmentPadding();
    s.EndChunk();
}

// An effect template of version 19 or 20: one source of each emission volume type (0 to 5), the
// last feeding a trail source that names the level's trail template.
inline void Talmor_LevelData_WriteEffectTemplateChunk(Kelto_Chunk_Stream& s, u32 v, u32 uHash, u32 uForm)
{
    s.BeginChunk(KELTO_CHUNK_ID('F', 'X', 'E', 'T'), v, 0);
    s << uHash;
    Talmor_LevelData_WriteEffectString(s, "Blast");
    Talmor_LevelData_WriteEffectCurve(s, 4, uForm, 1.0f);
    Talmor_LevelData_WriteEffectCurve(s, 1, (uForm + 1) % TALMOR_LEVELDATA_CURVE_UNFLAGGED_SAMPLES, 1.0f);
    static const u32 s_auVolumeFloats[6] = {0, 6, 1, 3, 2, 3};
    s << -1 << 1.0f << 0.0f << 100.0f << 10.0f << 7u;
    for (u32 uSource = 0; uSource < 7; ++uSource)
    {
        const bool bTrail = uSource == 6;
        s << (bTrail ? TALMOR_LEVELDATA_TRAIL_TEMPLATE_HASH : TALMOR_LEVELDATA_SOURCE_TEMPLATE_HASH);
        s << (float)uSource << 0.0f << 0.0f;
        s << 1.0f << 0.0f << 0.0f << 0.0f << 1.0f << 0.0f << 0.0f << 0.0f << 1.0f;
        s << 0.1f * (float)uSource;
        const u32 uType = bTrail ? 0 : uSource;
        s << (s32)uType << 1u;
        for (u32 u = 0; u < s_auVolumeFloats[uType]; ++u)
            s << (float)(u + 1);
        s << -1 << (s8)(uSource == 5 ? 6 : -1) << bTrail;
    }
    s << 10.0f << 0x22u << 1u << 0xAAu << 0xBBu << 0u;
    if (v >= 20)
        s << 0.5f;
    s.WriteAlignmentPadding();
    s.EndChunk();
}

// An effect template of version 20 whose one source is a trail of the trail template given (a
// bullet's tracer, which follows the path it is given).
inline void Talmor_LevelData_WriteTrailEffectTemplateChunk(Kelto_Chunk_Stream& s, u32 uHash, u32 uTrailHash)
{
    s.BeginChunk(KELTO_CHUNK_ID('F', 'X', 'E', 'T'), 20, 0);
    s << uHash;
    Talmor_LevelData_WriteEffectString(s, "Tracer");
    Talmor_LevelData_WriteEffectCurve(s, 4, TALMOR_LEVELDATA_CURVE_SAMPLES, 1.0f);
    Talmor_LevelData_WriteEffectCurve(s, 1, TALMOR_LEVELDATA_CURVE_SAMPLES, 1.0f);
    s << -1 << 1.0f << 0.0f << 100.0f << 10.0f << 1u;
    s << uTrailHash << 0.0f << 0.0f << 0.0f;
    s << 1.0f << 0.0f << 0.0f << 0.0f << 1.0f << 0.0f << 0.0f << 0.0f << 1.0f;
    s << 0.0f << (s32)0 << 1u << -1 << (s8)-1 << true;
    s << 10.0f << 0x22u << 1u << 0xAAu << 0xBBu << 0u << 0.5f;
    s.WriteAlignmentPadding();
    s.EndChunk();
}

// The game's displacement-map block (type 1000, version 1): no texture (hash 0), a parameter and
// the texture's name, which the reader discards.
inline void Talmor_LevelData_WriteFSFXDisplacementMapBlock(Kelto_Chunk_Stream& s, const char* szTexture)
{
    const u32 uLength = (u32)std::strlen(szTexture);
    const s32 iNameBytes = (s32)(4 * ((uLength + 1 + 3) / 4));
    s << 1000 << 1 << 8 + iNameBytes << 7 << 0u << 0.25f;
    Talmor_LevelData_WriteEffectString(s, szTexture);
}

// A full-screen-effect template of the version (1 to 4) with a block of a known type and the
// game's two (a displacement map and the stencil flags); iPayloadBytes replaces the first block's
// stored size when it is not negative.
inline void Talmor_LevelData_WriteFSFXChunk(Kelto_Chunk_Stream& s, u32 v, u32 uHash, const char* szName,
                                            s32 iPayloadBytes = -1)
{
    s.BeginChunk(KELTO_CHUNK_ID('F', 'S', 'X', '2'), v, 0);
    s << uHash;
    Talmor_LevelData_WriteEffectString(s, szName);
    if (v >= 2)
        s << 6;
    if (v >= 3)
        s << false;
    if (v >= 4)
        s << 0.0f << 0.0f << 0.5f << 0.5f;
    if (iPayloadBytes >= 0)
    {
        s << 1 << 1 << 1 << iPayloadBytes << 0;
        s.EndChunk();
        return;
    }
    s << 3;
    s << 1 << 2 << 8 << 0 << 1.0f << 2.0f;
    Talmor_LevelData_WriteFSFXDisplacementMapBlock(s, "HazeMap.tga");
    s << 1001 << 1 << 8 << 7 << 1u << 0u;
    s.WriteAlignmentPadding();
    s.EndChunk();
}

// An override chunk with uLists map lists, each of two maps (one of two pairs, one empty).
inline void Talmor_LevelData_WriteOverrideChunk(Kelto_Chunk_Stream& s, u32 uCode, u32 v, u32 uLists)
{
    s.BeginChunk(uCode, v, 0);
    for (u32 uList = 0; uList < uLists; ++uList)
    {
        s << 2u;
        s << 0x0A0A0000u + uList << 2u << TALMOR_LEVELDATA_SOURCE_TEMPLATE_HASH << 0x0B0B0001u << 0x0C0C0002u
          << 0x0D0D0003u;
        s << 0x0E0E0000u + uList << 0u;
    }
    s.EndChunk();
}

// Every version of every effect chunk that loads, in the order the loaders need (particle,
// source and trail templates before the effect templates that name them), with no report.
inline void Talmor_LevelData_WriteEffectChunks(Kelto_Chunk_Stream& s)
{
    Talmor_LevelData_WriteEffectTextureNamesChunk(s);
    Talmor_LevelData_WriteParticleTemplateChunk(s, 18, TALMOR_LEVELDATA_PARTICLE_TEMPLATE_HASH, 0x1u, 0.25f,
                                                TALMOR_LEVELDATA_CURVE_OLD_KEYS);
    Talmor_LevelData_WriteParticleTemplateChunk(s, 19, TALMOR_LEVELDATA_PARTICLE_TEMPLATE_HASH + 0x10u, 0x4u | 0x20000u,
                                                0.0f, TALMOR_LEVELDATA_CURVE_CLAMPED_KEYS);
    Talmor_LevelData_WriteSourceTemplateChunk(s, 8, TALMOR_LEVELDATA_SOURCE_TEMPLATE_HASH, TALMOR_LEVELDATA_CURVE_KEYS);
    Talmor_LevelData_WriteTrailTemplateChunk(s, 8, TALMOR_LEVELDATA_TRAIL_TEMPLATE_HASH, TALMOR_LEVELDATA_CURVE_SAMPLES);
    Talmor_LevelData_WriteEffectTemplateChunk(s, 19, TALMOR_LEVELDATA_EFFECT_TEMPLATE_HASH, TALMOR_LEVELDATA_CURVE_SAMPLES);
    Talmor_LevelData_WriteEffectTemplateChunk(s, 20, TALMOR_LEVELDATA_EFFECT_TEMPLATE_HASH + 0x10u,
                                              TALMOR_LEVELDATA_CURVE_OLD_KEYS);
    for (u32 v = 1; v <= 4; ++v)
        Talmor_LevelData_WriteFSFXChunk(s, v, TALMOR_LEVELDATA_FSFX_TEMPLATE_HASH + v, "Haze");
    Talmor_LevelData_WriteOverrideChunk(s, KELTO_CHUNK_ID('A', 'F', 'S', 'O'), 0, 1);
    for (u32 v = 0; v <= 2; ++v)
        Talmor_LevelData_WriteOverrideChunk(s, KELTO_CHUNK_ID('A', 'P', 'F', 'O'), v, v >= 2 ? 3 : 2);
    for (u32 v = 0; v <= 1; ++v)
        Talmor_LevelData_WriteOverrideChunk(s, KELTO_CHUNK_ID('A', 'M', 'R', 'O'), v, 1);
}

// A template whose Gamma block has a version the reader refuses (skipped by its size) and whose
// Noise block stores 8 bytes for the 4 it reads; each block still ends where its size says, so
// the Radial Blur block after them reads in step.
static const u32 TALMOR_LEVELDATA_OFFSTEP_FSFX_HASH = 0x51A7B16Bu;
inline void Talmor_LevelData_WriteOffStepFSFXChunk(Kelto_Chunk_Stream& s)
{
    s.BeginChunk(KELTO_CHUNK_ID('F', 'S', 'X', '2'), 4, 0);
    s << TALMOR_LEVELDATA_OFFSTEP_FSFX_HASH;
    Talmor_LevelData_WriteEffectString(s, "OffStep");
    s << 5 << true << 0.0f << 0.0f << 1.0f << 1.0f;
    s << 3;
    s << 7 << 2 << 4 << 127u << 2.0f;
    s << 2 << 1 << 8 << 127u << 0.5f << 0.25f;
    s << 4 << 1 << 20 << 127u << 1.0f << 0.0f << 0.0f << 0.0f << 0.0f;
    s.EndChunk();
}

// A template whose game blocks come around a displacement map of a version the reader refuses
// (2, 40 bytes, skipped by its size): the stencil block before and after it read in step.
static const u32 TALMOR_LEVELDATA_NEWMAP_FSFX_HASH = 0x51A7B16Cu;
inline void Talmor_LevelData_WriteNewDisplacementMapFSFXChunk(Kelto_Chunk_Stream& s)
{
    s.BeginChunk(KELTO_CHUNK_ID('F', 'S', 'X', '2'), 4, 0);
    s << TALMOR_LEVELDATA_NEWMAP_FSFX_HASH;
    Talmor_LevelData_WriteEffectString(s, "NewMap");
    s << 5 << true << 0.0f << 0.0f << 1.0f << 1.0f;
    s << 3;
    s << 1001 << 1 << 8 << 127u << 1u << 1u;
    s << 1000 << 2 << 40 << 127u;
    for (u32 u = 0; u < 10; ++u)
        s << 0x5A5A5A5Au;
    s << 1001 << 1 << 8 << 127u << 3u << 2u;
    s.EndChunk();
}

// One report each: "This chunk version (17) is no longer supported outside tools", "Naughty
// naughty, you've been playing with trails before they were officially released",
// "Unexpected chunk version found." and "FSFX template 'Broken': component payload of 4096
// bytes does not fit the 0 bytes left"; then the Gamma version and Noise size reports of the
// off-step template and the displacement map's "Talmor_FSFX_Component_DisplacementMap version not
// supported. Skipping.".
inline void Talmor_LevelData_WriteDamagedEffectChunks(Kelto_Chunk_Stream& s)
{
    Talmor_LevelData_WriteParticleTemplateChunk(s, 17, TALMOR_LEVELDATA_PARTICLE_TEMPLATE_HASH + 0x20u, 0x1u, 0.75f,
                                                TALMOR_LEVELDATA_CURVE_SAMPLES);
    Talmor_LevelData_WriteTrailTemplateChunk(s, 2, TALMOR_LEVELDATA_TRAIL_TEMPLATE_HASH + 0x20u,
                                             TALMOR_LEVELDATA_CURVE_SAMPLES);
    Talmor_LevelData_WriteOverrideChunk(s, KELTO_CHUNK_ID('A', 'P', 'F', 'O'), 3, 3);
    Talmor_LevelData_WriteFSFXChunk(s, 1, TALMOR_LEVELDATA_FSFX_TEMPLATE_HASH + 0x20u, "Broken", 4096);
    Talmor_LevelData_WriteOffStepFSFXChunk(s);
    Talmor_LevelData_WriteNewDisplacementMapFSFXChunk(s);
}

#endif
