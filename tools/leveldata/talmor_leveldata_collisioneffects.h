#ifndef TALMOR_LEVELDATA_COLLISIONEFFECTS_H
#define TALMOR_LEVELDATA_COLLISIONEFFECTS_H

// "TestLevel78": a physics object (GUID 12950) placed inactive 3 m above the floor and an action
// trigger (GUID 12951) whose block 1 activates it, so that it falls onto the static world once
// a player names the action (0x51A7B26C) as the match starts: its activation event (block 2)
// adds no health to it, which wakes its body. Its collision-effect
// blueprint names a particle effect ("PFX.01") and a sound, both in the level, so that the
// contact becomes a game collision effect the server sends to every client.

#include "project/talmor/game/independent/specialfx/talmor_collisionfx_system.h"
#include "tools/leveldata/talmor_leveldata_effectchunks.h"
#include "tools/leveldata/talmor_leveldata_levelsounds.h"

#include <vector>
#include "tools/leveldata/talmor_leveldata_writer.h"

static const u32 TALMOR_LEVELDATA_CFX_OBJECT_GUID = 12950;
static const Kelto_Vector_3 TALMOR_LEVELDATA_CFX_OBJECT_POSITION(6.0f, -3.0f, 6.0f);
static const u32 TALMOR_LEVELDATA_CFX_PFX_TEMPLATE = 0x51A7B269u;
static const u32 TALMOR_LEVELDATA_CFX_BLUEPRINT = 0x51A7B26Au;
static const u32 TALMOR_LEVELDATA_CFX_SOUND = 0x51A7B26Bu;
static const u32 TALMOR_LEVELDATA_CFX_TRIGGER_GUID = 12951;
static const u32 TALMOR_LEVELDATA_CFX_ACTION = 0x51A7B26Cu;
// The static-message blocks of a level without level logic: the one that activates the object and
// the one its activation sends.
static const u16 TALMOR_LEVELDATA_CFX_ACTIVATE_BLOCK = 1;
static const u16 TALMOR_LEVELDATA_CFX_WAKE_BLOCK = 2;

std::vector<Talmor_LevelData_MessageBlock> Talmor_LevelData_CollisionEffectMessageBlocks();

// The collision-effect blueprint type of a "BLUE" chunk: one blueprint, its particle effect and sound.
void Talmor_LevelData_WriteCollisionEffectBlueprints(Kelto_Chunk_Stream& rxStream);

// The particle effect with the templates it names, the sound, the blueprint, then the object.
template <class TObject> void Talmor_LevelData_WriteCollisionEffects(Kelto_Chunk_Stream& rxStream)
{
    Talmor_LevelData_WriteEffectTextureNamesChunk(rxStream);
    Talmor_LevelData_WriteParticleTemplateChunk(rxStream, 19, TALMOR_LEVELDATA_PARTICLE_TEMPLATE_HASH, 0x4u, 0.0f,
                                                TALMOR_LEVELDATA_CURVE_SAMPLES);
    Talmor_LevelData_WriteSourceTemplateChunk(rxStream, 8, TALMOR_LEVELDATA_SOURCE_TEMPLATE_HASH,
                                              TALMOR_LEVELDATA_CURVE_SAMPLES);
    Talmor_LevelData_WriteTrailTemplateChunk(rxStream, 8, TALMOR_LEVELDATA_TRAIL_TEMPLATE_HASH,
                                             TALMOR_LEVELDATA_CURVE_SAMPLES);
    Talmor_LevelData_WriteEffectTemplateChunk(rxStream, 20, TALMOR_LEVELDATA_CFX_PFX_TEMPLATE,
                                              TALMOR_LEVELDATA_CURVE_SAMPLES);
    // An impact is a one-shot sound: the effect lets go of its handle as it starts it.
    Talmor_LevelData_WriteSampleChunk(rxStream, 5, "TestLevel78ImpactSample", false);
    Talmor_LevelData_WriteEventChunk(rxStream, 22,
                                     Talmor_LevelData_OneShotEvent("TestLevel78Impact", TALMOR_LEVELDATA_CFX_SOUND,
                                                                   "TestLevel78ImpactSample", 40.0f));
    Talmor_LevelData_WriteCollisionEffectBlueprints(rxStream);
    TObject* pxObject =
        new TObject(TALMOR_LEVELDATA_CFX_OBJECT_GUID, TALMOR_LEVELDATA_CFX_OBJECT_POSITION, TALMOR_LEVELDATA_CFX_WAKE_BLOCK);
    pxObject->SetCollisionEffect(TALMOR_LEVELDATA_CFX_BLUEPRINT);
    Talmor_LevelData_WriteEntity(rxStream, pxObject);
    Talmor_LevelData_WriteActionTrigger(rxStream, TALMOR_LEVELDATA_CFX_TRIGGER_GUID, TALMOR_LEVELDATA_CFX_ACTIVATE_BLOCK,
                                        TALMOR_LEVELDATA_CFX_ACTION);
}

#endif
