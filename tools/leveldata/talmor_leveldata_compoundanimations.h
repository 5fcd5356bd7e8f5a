#ifndef TALMOR_LEVELDATA_COMPOUNDANIMATIONS_H
#define TALMOR_LEVELDATA_COMPOUNDANIMATIONS_H

// The compound animations of "TestLevel20": a blend template, a flinch template and a random
// anim written by their own writers, a "CPAN" chunk of a class nobody registered and one of class
// 0, a query-cache chunk whose entry names one loaded and one missing compound animation, and an
// entity after them.

#include "kelto/independent/animation/compoundanimation/kelto_compoundanimation_blendtemplate.h"
#include "kelto/independent/animation/compoundanimation/kelto_compoundanimation_flinchtemplate.h"
#include "kelto/independent/animation/compoundanimation/kelto_compoundanimation_randomanim.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_classfactory.h"

static const u32 TALMOR_LEVELDATA_COMPOUND_BLEND = 0x51A79600;
static const u32 TALMOR_LEVELDATA_COMPOUND_FLINCH = 0x51A79601;
static const u32 TALMOR_LEVELDATA_COMPOUND_RANDOM = 0x51A79602;
static const u32 TALMOR_LEVELDATA_COMPOUND_UNKNOWN = 0x51A79603;
static const u32 TALMOR_LEVELDATA_COMPOUND_NO_CLASS = 0x51A79604;
static const u32 TALMOR_LEVELDATA_COMPOUND_MISSING = 0x51A79605;
static const u32 TALMOR_LEVELDATA_COMPOUND_UNKNOWN_CLASS = 0x51A796FF;
static const u32 TALMOR_LEVELDATA_COMPOUND_ENTITY_GUID = 8850;

inline void Talmor_LevelData_WriteCompoundChunk(Kelto_Chunk_Stream& rxStream, u32 uHash, const Kelto_CompoundAnimation& xAnimation)
{
    rxStream.BeginChunk(KELTO_CHUNK_ID('C', 'P', 'A', 'N'), 1, 0);
    rxStream << uHash;
    Kelto_CompoundAnimation::GetClassFactory().WriteObject(rxStream, &xAnimation);
    rxStream.EndChunk();
}

inline void Talmor_LevelData_WriteCompoundAnimations(Kelto_Chunk_Stream& rxStream)
{
    Kelto_CompoundAnimation_BlendTemplate xBlend;
    {
        Kelto_CompoundAnimation_BlendTemplate_Entry xEntry;
        xEntry.m_fFirstValue = 0.5f;
        xEntry.m_xKeys.Reserve(2);
        xEntry.m_xKeys.PushBack(Kelto_CompoundAnimation_BlendTemplate_Key{0.0f, 0x51A79610});
        xEntry.m_xKeys.PushBack(Kelto_CompoundAnimation_BlendTemplate_Key{1.0f, 0x51A79611});
        xBlend.GetEntries().Reserve(1);
        xBlend.GetEntries().PushBack(xEntry);
    }
    Talmor_LevelData_WriteCompoundChunk(rxStream, TALMOR_LEVELDATA_COMPOUND_BLEND, xBlend);

    Kelto_CompoundAnimation_FlinchTemplate xFlinch;
    {
        Kelto_CompoundAnimation_FlinchTemplate_Entry xEntry;
        xEntry.m_fMinAngle = 5.5f;
        xEntry.m_fMaxAngle = 0.8f;
        xEntry.m_xAnimations.Reserve(2);
        xEntry.m_xAnimations.PushBack(0x51A79612);
        xEntry.m_xAnimations.PushBack(0x51A79613);
        xFlinch.GetEntries().Reserve(1);
        xFlinch.GetEntries().PushBack(xEntry);
    }
    Talmor_LevelData_WriteCompoundChunk(rxStream, TALMOR_LEVELDATA_COMPOUND_FLINCH, xFlinch);

    Kelto_CompoundAnimation_RandomAnim xRandom;
    xRandom.GetAnimations().Reserve(2);
    xRandom.GetAnimations().PushBack(0x51A79614);
    xRandom.GetAnimations().PushBack(0x51A79615);
    Talmor_LevelData_WriteCompoundChunk(rxStream, TALMOR_LEVELDATA_COMPOUND_RANDOM, xRandom);

    // A kind this server does not have, stepped over by its size; and no class at all.
    rxStream.BeginChunk(KELTO_CHUNK_ID('C', 'P', 'A', 'N'), 1, 0);
    rxStream << TALMOR_LEVELDATA_COMPOUND_UNKNOWN << 2u << TALMOR_LEVELDATA_COMPOUND_UNKNOWN_CLASS << 8u << 1u << 2u;
    rxStream.EndChunk();
    rxStream.BeginChunk(KELTO_CHUNK_ID('C', 'P', 'A', 'N'), 1, 0);
    rxStream << TALMOR_LEVELDATA_COMPOUND_NO_CLASS << 2u << 0u;
    rxStream.EndChunk();

    // One cached answer of two animations, the second never loaded.
    rxStream.BeginChunk(KELTO_CHUNK_ID('Q', 'C', 'C', 'A'), 1, 0);
    rxStream << 2u << 1u;
    rxStream << 1u << 1u << 0x51A79620u << 1u;
    rxStream << 0u << 2u << TALMOR_LEVELDATA_COMPOUND_BLEND << TALMOR_LEVELDATA_COMPOUND_MISSING;
    rxStream.EndChunk();
}

#endif
