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
inline void Talmor_LevelData_WriteStatsEffectTemplateChunk(Kelto_Chunk_Stream& s, u32 uEffect = TALMOR_LEVELDATA_STATS_PFX_EFFECT,
                                                         u32 uSource = TALMOR_LEVELDATA_STATS_PFX_SOURCE)
{
    s.BeginChunk(KELTO_CHUNK_ID('F', 'X', 'E', 'T'), 20, 0);
    s << uEffect;
    Talmor_LevelData_WriteEffectString(s, "Glow");
    Talmor_LevelData_WriteEffectCurve(s, 4, TALMOR_LEVELDATA_CURVE_SAMPLES, 1.0f);
    Talmor_LevelData_WriteEffectCurve(s, 1, TALMOR_LEVELDATA_CURVE_SAMPLES, 1.0f);
    s << -1 << 1.0f << 0.0f << 100.0f << 10.0f << 1u;
    s << uSource << 0.0f << 0.0f << 0.0f;
    s << 1.0f << 0.0f << 0.0f << 0.0f << 1.0f << 0.0f << 0.0f << 0.0f << 1.0f;
    s << 0.0f << (s32)0 << 1u;
    s << -1 << (s8)-1 << false;
    s << 10.0f << 0x22u << 1u << 0xAAu << 0xBBu << 0u << 0.5f;
    s.WriteAlignmentPadding();
    s.EndChunk();
}

// The particle, source and effect templates of a looping effect as the statistics' one is made.
inline void Talmor_LevelData_WriteLoopingEffectTemplates(Kelto_Chunk_Stream& rxStream, u32 uEffect, u32 uSource, u32 uParticle,
                                                        u32 uSound)
{
    Talmor_LevelData_WriteEffectTextureNamesChunk(rxStream);
    Talmor_LevelData_WriteParticleTemplateChunk(rxStream, 19, uParticle, 0u, 0.0f, TALMOR_LEVELDATA_CURVE_SAMPLES, uSound);
    Talmor_LevelData_WriteSourceTemplateChunk(rxStream, 8, uSource, TALMOR_LEVELDATA_CURVE_SAMPLES, uParticle);
    Talmor_LevelData_WriteStatsEffectTemplateChunk(rxStream, uEffect, uSource);
}

inline void Talmor_LevelData_WriteLevelEffectStats(Kelto_Chunk_Stream& rxStream)
{
    Talmor_LevelData_WriteLoopingEffectTemplates(rxStream, TALMOR_LEVELDATA_STATS_PFX_EFFECT, TALMOR_LEVELDATA_STATS_PFX_SOURCE,
                                                 TALMOR_LEVELDATA_STATS_PFX_PARTICLE, TALMOR_LEVELDATA_STATS_PFX_SOUND);
    Kelto_Chunk_Memory_Stream xBody(64, true);
    xBody << (s32)11 << (s32)6 << 0u << 0u << (u8)0 << (u8)1 << true << (s32)0;
    Kelto_Entity_PFX_EffectData xData;
    xData.m_uEffectTemplateHash = TALMOR_LEVELDATA_STATS_PFX_EFFECT;
    Kelto_Matrix_3x3 xIdentity;
    xIdentity.SetIdentity();
    xData.Write(xBody, Kelto_Vector_3(3.0f, 0.5f, 6.0f), xIdentity);
    xBody << 0.0f;
    Talmor_LevelData_WriteEntityBody(rxStream, TALMOR_LEVELDATA_STATS_PFX_GUID, KeltoEntityClass_PFX_Effect,
                                     Talmor_LevelData_Bytes(xBody), true);
    Talmor_LevelData_WriteActionTrigger(rxStream, TALMOR_LEVELDATA_STATS_PFX_ON_TRIGGER_GUID, TALMOR_LEVELDATA_STATS_PFX_ON_BLOCK,
                                        TALMOR_LEVELDATA_STATS_PFX_ON_ACTION);
    Talmor_LevelData_WriteActionTrigger(rxStream, TALMOR_LEVELDATA_STATS_PFX_OFF_TRIGGER_GUID, TALMOR_LEVELDATA_STATS_PFX_OFF_BLOCK,
                                        TALMOR_LEVELDATA_STATS_PFX_OFF_ACTION);
}

#endif
