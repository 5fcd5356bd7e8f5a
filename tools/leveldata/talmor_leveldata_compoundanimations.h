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

void Talmor_LevelData_WriteCompoundChunk(Kelto_Chunk_Stream& rxStream, u32 uHash, const Kelto_CompoundAnimation& xAnimation);

void Talmor_LevelData_WriteCompoundAnimations(Kelto_Chunk_Stream& rxStream);

#endif
