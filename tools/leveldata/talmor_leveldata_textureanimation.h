#ifndef TALMOR_LEVELDATA_TEXTUREANIMATION_H
#define TALMOR_LEVELDATA_TEXTUREANIMATION_H

// A texture-animation controller of the test level: it drives the level's texture animation
// 0x51A77600 at sequence 300 and speed 2.5, and so tells every client machine (animation,
// speed x 100 = 250, sequence 300 in a byte = 44) after the load. It is placed inactive, so
// that no periodic refresh repeats that between the load and the action below. An action
// trigger sends it a texture-animation message (block 80) with no flags set: nothing changes
// and the state goes to every client machine again.

#include <cstring>

#include "kelto/independent/chunksystem/kelto_chunk_entity.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/entity/animation/kelto_serverentity_envtextureanimcontrol.h"
#include "kelto/independent/entity/kelto_entity_server.h"
#include "kelto/independent/network/kelto_message.h"

static const u32 TALMOR_LEVELDATA_TEXTURE_ANIMATION_CONTROLLER_GUID = 7600;
static const u32 TALMOR_LEVELDATA_TEXTURE_ANIMATION_TRIGGER_GUID = 7601;
static const u32 TALMOR_LEVELDATA_TEXTURE_ANIMATION_HASH = 0x51A77600u;
static const u32 TALMOR_LEVELDATA_TEXTURE_ANIMATION_SEQUENCE = 300;
static const f32 TALMOR_LEVELDATA_TEXTURE_ANIMATION_SPEED = 2.5f;
static const u32 TALMOR_LEVELDATA_TEXTURE_ANIMATION_ACTION = 0x51A77601u;
static const u16 TALMOR_LEVELDATA_TEXTURE_ANIMATION_BLOCK = 80;

// The controller (version 1: the server-entity part, placed inactive without events, then the
// animation, sequence and speed).
void Talmor_LevelData_WriteTextureAnimation(Kelto_Chunk_Stream& rxStream);

// The texture-animation hash-clash level: two "TXAN" chunks whose names differ but share one hash
// ("Water_az" and "Water_b[": 'b' is 'a' + 1 and '[' is 'z' - 31), so loading the second is
// reported and refused, and a controller of its own that tells every client machine its state
// (animation 0x51A79EB6, speed 1.5 x 100 = 150, sequence 2) after the load.
static const u32 TALMOR_LEVELDATA_TEXTURE_ANIMATION_CLASH_GUID = 9960;
static const u32 TALMOR_LEVELDATA_TEXTURE_ANIMATION_CLASH_HASH = 0x51A79EB6u;

void Talmor_LevelData_WriteClashingTextureAnimation(Kelto_Chunk_Stream& rxStream, const char* szName);

void Talmor_LevelData_WriteTextureAnimationClashLevel(Kelto_Chunk_Stream& rxStream);

#endif
