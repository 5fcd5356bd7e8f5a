#ifndef TALMOR_LEVELDATA_SQUADS_H
#define TALMOR_LEVELDATA_SQUADS_H

// The infantry squads of the test level: two default german squads, of which only the first
// becomes the default (the second is reported), and a german squad that is nobody's default
// and has no members. Each record is the infantry squad's version 4 around the squad's
// version 5, written field by field. Beside them stand two german AI actors and a russian one,
// and two action triggers that ask the german squad to take the first german actor and the
// russian one. The AI actors carry their brains; the second german actor is of an actor kind whose
// tuning its brain repairs (a burst-fire range of 0, a sniper's 1.5 s between shots) and names a
// squad the level does not have; it sees through one cone of 30 m. That kind, and the soldiers' kind
// of the truck's passengers, stand on the level's soldier skin and carry the loadout given.

#include <utility>

#include "kelto/independent/chunksystem/kelto_chunk_blueprints.h"
#include "kelto/independent/chunksystem/kelto_chunk_entity.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_classifiedlist_system.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/entity/squad/talmor_serverentity_squad_infantry.h"
#include "project/talmor/game/independent/actor/vertebrates/talmor_vertebrate_animationhandler.h"
#include "tools/leveldata/talmor_leveldata_worldentities.h"

static const u32 TALMOR_LEVELDATA_DEFAULT_SQUAD_GUID = 7400;
static const u32 TALMOR_LEVELDATA_SECOND_DEFAULT_SQUAD_GUID = 7401;
static const u32 TALMOR_LEVELDATA_SQUAD_GUID = 7402;
static const u32 TALMOR_LEVELDATA_GERMAN_ACTOR_GUIDS[2] = {7403, 7404};
static const u32 TALMOR_LEVELDATA_RUSSIAN_ACTOR_GUID = 7405;
static const u32 TALMOR_LEVELDATA_ADD_GERMAN_TRIGGER_GUID = 7406;
static const u32 TALMOR_LEVELDATA_ADD_RUSSIAN_TRIGGER_GUID = 7407;
static const u32 TALMOR_LEVELDATA_ADD_GERMAN_ACTION = 0x51A77406u;
static const u32 TALMOR_LEVELDATA_ADD_RUSSIAN_ACTION = 0x51A77407u;
static const u16 TALMOR_LEVELDATA_ADD_GERMAN_BLOCK = 43;
static const u16 TALMOR_LEVELDATA_ADD_RUSSIAN_BLOCK = 44;
// On the floor, a few metres behind the first start point.
static const Kelto_Vector_3 TALMOR_LEVELDATA_GERMAN_ACTOR_POSITIONS[2] = {Kelto_Vector_3(4.0f, 0.0f, -8.0f),
                                                                          Kelto_Vector_3(5.0f, 0.0f, -8.0f)};
static const Kelto_Vector_3 TALMOR_LEVELDATA_RUSSIAN_ACTOR_POSITION(-4.0f, 0.0f, -8.0f);
static const u32 TALMOR_LEVELDATA_ACTOR_BLUEPRINT_TYPE = 0x0585A9F5u; // "actor"
// The animated soldiers' skin, which the players' actors stand on wherever a level carries it
// (tools/leveldata/talmor_leveldata_vertebrates.h writes it).
static const char* const TALMOR_LEVELDATA_VERTEBRATE_SKIN = "VertebrateSoldier";
// The players' actors' kind: that skin as its body, no brain.
static const u32 TALMOR_LEVELDATA_PLAYERS_ACTOR_BLUEPRINT = 0x51A7F1A0u;

// The head of the "actor" type of a "BLUE" chunk holding the level's iKinds kinds, which follow it,
// and the players' kind written first. A chunk's type replaces the whole type already loaded, so
// every writer of the type goes through here and the players' kind is never lost to a later chunk.
void Talmor_LevelData_WriteActorBlueprintType(Kelto_Chunk_Stream& rxStream, s32 iKinds);
static const u32 TALMOR_LEVELDATA_MISTUNED_ACTOR_BLUEPRINT = 0x51A77410u;
static const u32 TALMOR_LEVELDATA_AI_TUNING_BLUEPRINT_TYPE = 0x00000C28u; // "AI"
static const u32 TALMOR_LEVELDATA_MISTUNED_SNIPER_BLUEPRINT = 0x51A77411u;
// The mistuned actor kind also sees: the vision blueprint its Passive level names.
static const u32 TALMOR_LEVELDATA_VISION_KEY_PASSIVE = 0xCDB1A9A7u;
static const u32 TALMOR_LEVELDATA_SOLDIER_VISION_BLUEPRINT = 0x51A77412u;
static const u32 TALMOR_LEVELDATA_MISSING_SQUAD_GUID = 4242;
// The level's soldiers' kind (the truck's passengers) and the skin it shares with the mistuned kind,
// and the hit reaction their states name: no body zone plays one (the skin has no flinch animations).
static const u32 TALMOR_LEVELDATA_SQUAD_SOLDIER_BLUEPRINT = 0x51A77413u;
static const char* const TALMOR_LEVELDATA_SQUAD_SOLDIER_SKIN = "SquadSoldier";
static const u32 TALMOR_LEVELDATA_SQUAD_SOLDIER_HIT_REACTION = 0x51A77414u;

// An AI actor standing active at a place, of an allegiance, in no squad, as the level's
// exporter writes it: the actor's own current record.
class Talmor_LevelData_Actor : public Talmor_ServerEntity_Actor
{
public:
    Talmor_LevelData_Actor(u32 uGuid, const Kelto_Vector_3& xPosition, u32 uAllegiance, u32 uBlueprint = 0)
        : Kelto_Entity_Server(TALMOR_ENTITYCLASS_ACTOR, uGuid),
          Kelto_ServerEntity_PhysicalObject(TALMOR_ENTITYCLASS_ACTOR, uGuid, true),
          Talmor_ServerEntity_Actor(TALMOR_ENTITYCLASS_ACTOR, uGuid)
    {
        Kelto_Chunk_Memory_Stream xPart(64, true);
        Talmor_LevelData_WriteActiveServerPart(xPart, uBlueprint, GetBlueprintTypeHash());
        Kelto_Chunk_Memory_Stream xRead(xPart.GetPosition(), xPart.GetBuffer());
        Kelto_Entity_Server::ReadFromChunkStream(xRead);
        SetPosition(xPosition);
        SetAllegiance(uAllegiance);
    }
    bool IsWrittenToEntityChunk() override { return true; }
};

// The level writer's action trigger and collision proxies.
void Talmor_LevelData_WriteActionTrigger(Kelto_Chunk_Stream& rxStream, u32 uGuid, u16 usBlock, u32 uAction);
void Talmor_LevelData_WriteActorCollisionProxies(Kelto_Chunk_Stream& rxStream);

// An actor sets up its body while it is made, from the collision boxes a level carries: the
// generator's blueprints hold the same proxies while it makes the actors it writes. (A test
// that builds levels in its own process has its own blueprints, which this leaves alone.)
void Talmor_LevelData_LoadActorCollisionProxies();

// With a brain, the actor's record carries the brain's block, which the level's actor reads into its own.
// A trigger event given (hash not 0) sends that static-message block when the actor is told of it.
void Talmor_LevelData_WriteActor(Kelto_Chunk_Stream& rxStream, u32 uGuid, const Kelto_Vector_3& xPosition,
                                 u32 uAllegiance, bool bBrain = false, u32 uBlueprint = 0,
                                 u32 uSquad = KELTO_GUID_UNREGISTERED,
                                 Kelto_ServerEntity_PhysicalObject::TriggerEvent xEvent = {});

void Talmor_LevelData_WriteSquad(Kelto_Chunk_Stream& rxStream, u32 uGuid, bool bDefault);

// The program-wide friendly-fire test (a blueprint of the "AI" type, which the brains read):
// the range and the two cone angles a soldier keeps clear of friends before it fires.
void Talmor_LevelData_WriteFriendlyFireTest(Kelto_Chunk_Stream& rxStream);

// A "BLUE" chunk of the "AI" type holding only the friendly-fire test, for every level: a
// level's own "AI" blueprints, written later, replace the type and carry the test again.
void Talmor_LevelData_WriteAITuningBlueprints(Kelto_Chunk_Stream& rxStream);

// One blueprint (of the "AI" type) of a vision of one cone of 30 m (or the given range) and 90
// degrees that sees a target whole in any stance, whatever the light.
void Talmor_LevelData_WriteSoldierVision(Kelto_Chunk_Stream& rxStream, u32 uHash, f32 fRange = 30.0f);

// A "BLUE" chunk of the mistuned actor kind and the sniper skill it names, of the soldiers' kind and
// of their hit reaction.
void Talmor_LevelData_WriteActorTuningBlueprints(Kelto_Chunk_Stream& rxStream, u32 uLoadout);

void Talmor_LevelData_WriteSquads(Kelto_Chunk_Stream& rxStream, u32 uLoadout);

#endif
