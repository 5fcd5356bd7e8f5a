#ifndef TALMOR_LEVELDATA_ANIMATIONCHUNKS_H
#define TALMOR_LEVELDATA_ANIMATIONCHUNKS_H

// The animation family's chunks of the generated levels: a skin with its level-of-detail
// skin, marker points and section boxes, a compressed animation with its sounds and query
// cache, a compound animation and its (empty) query cache, a ragdoll description and an IK
// template; and the damaged ones an old or newer exporter leaves (an animation of a newer
// version, a ragdoll description of a newer version, a skin of more bones than a skin holds).
// Also every stored version of skins and animations, for the fuzz target's seeds.

#include <string>
#include <vector>

#include "kelto/independent/animation/compoundanimation/kelto_compoundanimation_blendtemplate.h"
#include "kelto/independent/core/kelto_classfactory.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/maths/kelto_compressedquat.h"
#include "tools/leveldata/talmor_leveldata_geometry.h"

static const char* const TALMOR_LEVELDATA_SKIN = "Soldier";
static const char* const TALMOR_LEVELDATA_ANIMATION = "Soldier_Walk";
static const char* const TALMOR_LEVELDATA_RAGDOLL = "Soldier_Ragdoll";

void Talmor_LevelData_WriteString(Kelto_Chunk_Stream& rxStream, const char* szText);

// Every generated model stands on the floor as the game's models do: the model's -y is up, so a
// body's bones, boxes and markers lie at y 0 and below, where the server puts its eyes and chest.

// A two-bone "HSKN" chunk of the version, with every block that version knows: each bone half a
// unit above its parent, and the skin's box the 2 m above its feet (or, fCube above 0, a cube of
// that half size about the root, for a small thing such as a thrown grenade).
void Talmor_LevelData_WriteSkinChunk(Kelto_Chunk_Stream& rxStream, const char* szName, u32 uVersion = 14,
                                     s32 iBones = 2, u32 uVertices = 1, f32 fCube = 0.0f);

// An "HSBB" chunk of the skin's bones' section boxes, each a box of the half sizes given about
// its bone: what a shot's sight line and a body are tested against.
void Talmor_LevelData_WriteSectionBoxes(Kelto_Chunk_Stream& rxStream, const char* szSkin, u32 uBones,
                                        const Kelto_Vector_3& xHalf);
// The same with a box of its own for each bone, from the first bone on.
void Talmor_LevelData_WriteSectionBoxes(Kelto_Chunk_Stream& rxStream, const char* szSkin,
                                        const std::vector<Kelto_Vector_3>& axHalves);

// A one-bone "HCAN" chunk of the version: two rotation keys, one constant position, a flag
// range, a sound marker and a tag list as that version stores them.
void Talmor_LevelData_WriteCompressedAnimChunk(Kelto_Chunk_Stream& rxStream, const char* szName,
                                               u32 uVersion = 11);

// The end of a generated "HCAN" chunk (version 11) of a skin's bones: the box of the 2 m above the
// feet, the normalised value, no sound markers, the skeleton's and the bones' hashes and no tags.
void Talmor_LevelData_EndGeneratedAnimChunk(Kelto_Chunk_Stream& rxStream, s32 iBones);

// A "HCAN" chunk (version 11) of a skin's bones held still and, with a root track, a root that
// goes fDistance along z (and fSide along x) over the animation's length: two keys on each track,
// the bones' keys shared, each bone half a unit above its parent as the generated skins are. A
// tagged range given (flags not 0) is played forwards and backwards from its start to the end.
void Talmor_LevelData_WriteRootMotionAnimChunk(Kelto_Chunk_Stream& rxStream, const char* szName, s32 iBones,
                                               f32 fLength, bool bRootTrack, f32 fDistance,
                                               s32 iRangeFlags = 0, f32 fRangeStart = 0.0f, f32 fSide = 0.0f);

void Talmor_LevelData_WriteRagdollChunk(Kelto_Chunk_Stream& rxStream, const char* szName, u32 uVersion = 19);

// The chunks of a skin and its animation that load without a report.
void Talmor_LevelData_WriteAnimationChunks(Kelto_Chunk_Stream& rxStream);

// What an exporter of another build leaves: each is reported and skipped, and loading goes on.
// A second skin of a loaded name (of another bone count) is skipped without a report.
void Talmor_LevelData_WriteDamagedAnimationChunks(Kelto_Chunk_Stream& rxStream);

#endif
