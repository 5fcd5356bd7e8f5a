#ifndef TALMOR_LEVELDATA_LEVELEFFECTSTATS_H
#define TALMOR_LEVELDATA_LEVELEFFECTSTATS_H

// A level particle effect for the particle statistics: its particle, source and effect
// templates (the effect looping, its particles playing a birth sound the level does not hold,
// so that they are born on a server no camera looks through), the effect entity placed
// inactive with its client half, and two one-shot action triggers, the first activating it
// (block 1), the second deactivating it (block 2).

#include "tools/leveldata/talmor_leveldata_effectchunks.h"

static const u32 TALMOR_LEVELDATA_STATS_PFX_GUID = 12900;
static const u32 TALMOR_LEVELDATA_STATS_PFX_ON_TRIGGER_GUID = 12901;
static const u32 TALMOR_LEVELDATA_STATS_PFX_OFF_TRIGGER_GUID = 12902;
static const u32 TALMOR_LEVELDATA_STATS_PFX_EFFECT = 0x51A7B254u;
static const u32 TALMOR_LEVELDATA_STATS_PFX_SOURCE = 0x51A7B255u;
static const u32 TALMOR_LEVELDATA_STATS_PFX_PARTICLE = 0x51A7B256u;
static const u32 TALMOR_LEVELDATA_STATS_PFX_ON_ACTION = 0x51A7B257u;
static const u32 TALMOR_LEVELDATA_STATS_PFX_OFF_ACTION = 0x51A7B258u;
static const u32 TALMOR_LEVELDATA_STATS_PFX_SOUND = 0x51A7B259u;
static const u16 TALMOR_LEVELDATA_STATS_PFX_ON_BLOCK = 1;
static const u16 TALMOR_LEVELDATA_STATS_PFX_OFF_BLOCK = 2;

// The effect template (version 20): one point-volume source at the effect's origin.
void Talmor_LevelData_WriteStatsEffectTemplateChunk(Kelto_Chunk_Stream& s, u32 uEffect = TALMOR_LEVELDATA_STATS_PFX_EFFECT,
                                                  u32 uSource = TALMOR_LEVELDATA_STATS_PFX_SOURCE);

// The particle, source and effect templates of a looping effect as the statistics' one is made.
void Talmor_LevelData_WriteLoopingEffectTemplates(Kelto_Chunk_Stream& rxStream, u32 uEffect, u32 uSource, u32 uParticle,
                                                 u32 uSound);

void Talmor_LevelData_WriteLevelEffectStats(Kelto_Chunk_Stream& rxStream);

#endif
