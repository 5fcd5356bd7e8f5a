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

void Talmor_LevelData_WriteEffectString(Kelto_Chunk_Stream& s, const char* szText);

// A curve of values uComponents floats wide, in the form: two samples, fValue and twice it
// (keys, when stored, at x 0 and 1 with the same values).
void Talmor_LevelData_WriteEffectCurve(Kelto_Chunk_Stream& s, u32 uComponents, u32 uForm, float fValue);

static const char* const TALMOR_LEVELDATA_EFFECT_TEXTURE = "\\specialfx\\spark.tga";

// The texture names chunk ("TEXT") that loads the particle and trail templates' texture: a level
// writes it before the templates that name it.
void Talmor_LevelData_WriteEffectTextureNamesChunk(Kelto_Chunk_Stream& s);

// The texture part of particle and trail templates (version 1 has three flags, 2 four), with one
// animation frame.
void Talmor_LevelData_WriteEffectTexture(Kelto_Chunk_Stream& s, u32 v);

// A particle template of version 18 or 19 (18 with its extra word and its legacy effect value).
void Talmor_LevelData_WriteParticleTemplateChunk(Kelto_Chunk_Stream& s, u32 v, u32 uHash, u32 uFlags,
                                                float fLegacyValue, u32 uForm, u32 uSoundHash = 0);

// A source template (version 8) that emits the level's particle template.
void Talmor_LevelData_WriteSourceTemplateChunk(Kelto_Chunk_Stream& s, u32 v, u32 uHash, u32 uForm,
                                              u32 uParticleHash = TALMOR_LEVELDATA_PARTICLE_TEMPLATE_HASH);

// A trail template of the version (8 is the only one that loads).
void Talmor_LevelData_WriteTrailTemplateChunk(Kelto_Chunk_Stream& s, u32 v, u32 uHash, u32 uForm);

// An effect template of version 19 or 20: one source of each emission volume type (0 to 5), the
// last feeding a trail source that names the level's trail template.
void Talmor_LevelData_WriteEffectTemplateChunk(Kelto_Chunk_Stream& s, u32 v, u32 uHash, u32 uForm);

// An effect template of version 20 whose one source is a trail of the trail template given (a
// bullet's tracer, which follows the path it is given).
void Talmor_LevelData_WriteTrailEffectTemplateChunk(Kelto_Chunk_Stream& s, u32 uHash, u32 uTrailHash);

// The game's displacement-map block (type 1000, version 1): no texture (hash 0), a parameter and
// the texture's name, which the reader discards.
void Talmor_LevelData_WriteFSFXDisplacementMapBlock(Kelto_Chunk_Stream& s, const char* szTexture);

// A full-screen-effect template of the version (1 to 4) with a block of a known type and the
// game's two (a displacement map and the stencil flags); iPayloadBytes replaces the first block's
// stored size when it is not negative.
void Talmor_LevelData_WriteFSFXChunk(Kelto_Chunk_Stream& s, u32 v, u32 uHash, const char* szName,
                                     s32 iPayloadBytes = -1);

// An override chunk with uLists map lists, each of two maps (one of two pairs, one empty).
void Talmor_LevelData_WriteOverrideChunk(Kelto_Chunk_Stream& s, u32 uCode, u32 v, u32 uLists);

// Every version of every effect chunk that loads, in the order the loaders need (particle,
// source and trail templates before the effect templates that name them), with no report.
void Talmor_LevelData_WriteEffectChunks(Kelto_Chunk_Stream& s);

// A template whose Gamma block has a version the reader refuses (skipped by its size) and whose
// Noise block stores 8 bytes for the 4 it reads; each block still ends where its size says, so
// the Radial Blur block after them reads in step.
static const u32 TALMOR_LEVELDATA_OFFSTEP_FSFX_HASH = 0x51A7B16Bu;
void Talmor_LevelData_WriteOffStepFSFXChunk(Kelto_Chunk_Stream& s);

// A template whose game blocks come around a displacement map of a version the reader refuses
// (2, 40 bytes, skipped by its size): the stencil block before and after it read in step.
static const u32 TALMOR_LEVELDATA_NEWMAP_FSFX_HASH = 0x51A7B16Cu;
void Talmor_LevelData_WriteNewDisplacementMapFSFXChunk(Kelto_Chunk_Stream& s);

// One report each: "This chunk version (17) is no longer supported outside tools", "Naughty
// naughty, you've been playing with trails before they were officially released",
// "Unexpected chunk version found." and "FSFX template 'Broken': component payload of 4096
// bytes does not fit the 0 bytes left"; then the Gamma version and Noise size reports of the
// off-step template and the displacement map's "Talmor_FSFX_Component_DisplacementMap version not
// supported. Skipping.".
void Talmor_LevelData_WriteDamagedEffectChunks(Kelto_Chunk_Stream& s);

#endif
