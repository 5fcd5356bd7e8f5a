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
inline void Talmor_LevelData_WriteActorBlueprintType(Kelto_Chunk_Stream& rxStream, s32 iKinds)
{
    const u32 uPlayers = TALMOR_LEVELDATA_PLAYERS_ACTOR_BLUEPRINT;
    rxStream << TALMOR_LEVELDATA_ACTOR_BLUEPRINT_TYPE << (s32)(iKinds + 1);
    rxStream << uPlayers << (u32)10 << uPlayers << (u32)0 << (s32)1;
    rxStream << Talmor_ServerEntity_Actor::uBP_SKILL_BODY << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3
             << Kelto_GetHashID(TALMOR_LEVELDATA_VERTEBRATE_SKIN);
}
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
inline void Talmor_LevelData_WriteActionTrigger(Kelto_Chunk_Stream& rxStream, u32 uGuid, u16 usBlock, u32 uAction);
inline void Talmor_LevelData_WriteActorCollisionProxies(Kelto_Chunk_Stream& rxStream);

// An actor sets up its body while it is made, from the collision boxes a level carries: the
// generator's blueprints hold the same proxies while it makes the actors it writes. (A test
// that builds levels in its own process has its own blueprints, which this leaves alone.)
inline void Talmor_LevelData_LoadActorCollisionProxies()
{
    Kelto_Chunk_Memory_Stream xProxies(1024, true);
    Talmor_LevelData_WriteActorCollisionProxies(xProxies);
    Kelto_Chunk_Memory_Stream xRead(xProxies.GetPosition(), xProxies.GetBuffer());
    alignas(4) u32 auHeader[4] = {};
    if (xRead.GetNewChunkID(auHeader) && xRead.GetNewChunkHeader(auHeader, Kelto_Chunk_Blueprints::HEADER_SIZE))
    {
        Kelto_Chunk_Blueprints::Process(auHeader, xRead);
        xRead.EndChunkRead(false);
    }
}

// With a brain, the actor's record carries the brain's block, which the level's actor reads into its own.
// A trigger event given (hash not 0) sends that static-message block when the actor is told of it.
inline void Talmor_LevelData_WriteActor(Kelto_Chunk_Stream& rxStream, u32 uGuid, const Kelto_Vector_3& xPosition,
                                        u32 uAllegiance, bool bBrain = false, u32 uBlueprint = 0,
                                        u32 uSquad = KELTO_GUID_UNREGISTERED,
                                        Kelto_ServerEntity_PhysicalObject::TriggerEvent xEvent = {})
{
    Talmor_LevelData_Actor* pxActor = new Talmor_LevelData_Actor(uGuid, xPosition, uAllegiance, uBlueprint);
    if (uSquad != KELTO_GUID_UNREGISTERED)
        pxActor->SetSquad(uSquad);
    if (xEvent.m_uEventHash != 0)
        pxActor->SetTriggerEvents(&xEvent, 1);
    if (bBrain)
        pxActor->CreateAndInitialiseBrain();
    Kelto_Chunk_Entity::WriteToChunkStream(pxActor, rxStream);
    pxActor->PreDestructionShutdown();
    delete pxActor;
}

inline void Talmor_LevelData_WriteSquad(Kelto_Chunk_Stream& rxStream, u32 uGuid, bool bDefault)
{
    Kelto_Chunk_Memory_Stream xBody(128, true);
    xBody << Talmor_ServerEntity_Squad_Infantry::iCHUNK_VERSION << Talmor_ServerEntity_Squad::iCHUNK_VERSION;
    Talmor_LevelData_WriteActiveServerPart(xBody, 0, 0);
    const u32 uFlags = Talmor_ServerEntity_Squad::SQUAD_FLAG_CAN_POINT |
                       (bDefault ? Talmor_ServerEntity_Squad::SQUAD_FLAG_DEFAULT_SQUAD : 0u);
    // No members, the flags, no targets, five role limits (Closer 0, Attacker, Distracted and
    // Other unlimited, Flanker 0), the allegiance, the grenade timer, the normal settings set.
    xBody << 0u << uFlags << 0u << (s32)5 << (s32)0 << (s32)-1 << (s32)-1 << (s32)-1 << (s32)0;
    xBody << Talmor_ServerEntity_Squad_Infantry::uALLEGIANCE_GERMAN << 0.0f << false << (s32)0 << (s32)0;
    // The two turret-use factors and the four alert flags (all passive so far).
    xBody << 1.0f << 1.0f << true << false << false << false;
    Talmor_LevelData_WriteWorldEntityChunk(rxStream, uGuid, TALMOR_ENTITYCLASS_SQUAD_INFANTRY, xBody);
}

// The program-wide friendly-fire test (a blueprint of the "AI" type, which the brains read):
// the range and the two cone angles a soldier keeps clear of friends before it fires.
inline void Talmor_LevelData_WriteFriendlyFireTest(Kelto_Chunk_Stream& rxStream)
{
    auto Float = [](f32 f) {
        u32 u;
        std::memcpy(&u, &f, 4);
        return u;
    };
    const u32 uHash = Kelto_GetHashID("FriendlyFireTest");
    rxStream << uHash << (u32)10 << uHash << (u32)0 << (s32)3;
    rxStream << Kelto_GetHashID("Range") << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)1 << Float(16.0f);
    rxStream << 0x3B06A3ECu << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)1 << Float(10.0f); // HorizontalConeAngle
    rxStream << 0x9E0C64DAu << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)1 << Float(10.0f); // VerticalConeAngle
}

// A "BLUE" chunk of the "AI" type holding only the friendly-fire test, for every level: a
// level's own "AI" blueprints, written later, replace the type and carry the test again.
inline void Talmor_LevelData_WriteAITuningBlueprints(Kelto_Chunk_Stream& rxStream)
{
    rxStream.BeginChunk(KELTO_CHUNK_ID('B', 'L', 'U', 'E'), 0, 0);
    rxStream << (u32)3 << (s32)1 << TALMOR_LEVELDATA_AI_TUNING_BLUEPRINT_TYPE << (s32)1;
    Talmor_LevelData_WriteFriendlyFireTest(rxStream);
    rxStream << (u32)0;
    rxStream.EndChunk();
}

// One blueprint (of the "AI" type) of a vision of one cone of 30 m (or the given range) and 90
// degrees that sees a target whole in any stance, whatever the light.
inline void Talmor_LevelData_WriteSoldierVision(Kelto_Chunk_Stream& rxStream, u32 uHash, f32 fRange = 30.0f)
{
    auto Float = [](f32 f) {
        u32 u;
        std::memcpy(&u, &f, 4);
        return u;
    };
    const std::pair<const char*, f32> axCone[] = {{"Cone.00.Range", fRange},
                                                 {"Cone.00.Angle.Horizontal", 90.0f},
                                                 {"Cone.00.Angle.Vertical.Up", 45.0f},
                                                 {"Cone.00.Angle.Vertical.Down", 45.0f},
                                                 {"Cone.00.Range.Score", 100.0f}};
    rxStream << uHash << (u32)10 << uHash << (u32)0 << (s32)10;
    for (const auto& x : axCone)
        rxStream << Kelto_GetHashID(x.first) << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)1 << Float(x.second);
    for (u32 uStance : {0xAAAE3428u, 0xDB14F3B5u, 0x1AC93EC8u, 0x1A10C95Bu}) // standing, crouching, prone, low
        rxStream << uStance << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)1 << Float(1.0f);
    rxStream << 0xCDB64B8Fu << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)1 << Float(0.0f); // light penalty
}

// A "BLUE" chunk of the mistuned actor kind and the sniper skill it names, of the soldiers' kind and
// of their hit reaction.
inline void Talmor_LevelData_WriteActorTuningBlueprints(Kelto_Chunk_Stream& rxStream, u32 uLoadout)
{
    auto Hash = [&rxStream](u32 uKey, u32 uValue) {
        rxStream << uKey << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3 << uValue;
    };
    const u32 uSkin = Kelto_GetHashID(TALMOR_LEVELDATA_SQUAD_SOLDIER_SKIN);
    auto Float = [](f32 f) {
        u32 u;
        std::memcpy(&u, &f, 4);
        return u;
    };
    rxStream.BeginChunk(KELTO_CHUNK_ID('B', 'L', 'U', 'E'), 0, 0);
    rxStream << (u32)3 << (s32)3;
    Talmor_LevelData_WriteActorBlueprintType(rxStream, 2);
    rxStream << TALMOR_LEVELDATA_SQUAD_SOLDIER_BLUEPRINT << (u32)10 << TALMOR_LEVELDATA_SQUAD_SOLDIER_BLUEPRINT << (u32)0
             << (s32)2;
    Hash(Talmor_ServerEntity_Actor::uBP_SKILL_BODY, uSkin);
    Hash(Talmor_ServerEntity_Actor::uBP_LOADOUT, uLoadout);
    rxStream << TALMOR_LEVELDATA_MISTUNED_ACTOR_BLUEPRINT << (u32)10 << TALMOR_LEVELDATA_MISTUNED_ACTOR_BLUEPRINT << (u32)0
             << (s32)5;
    Hash(Talmor_ServerEntity_Actor::uBP_SKILL_BODY, uSkin);
    Hash(Talmor_ServerEntity_Actor::uBP_LOADOUT, uLoadout);
    rxStream << Kelto_GetHashID("AI.BurstFire.MaxDistance") << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)1 << Float(0.0f);
    rxStream << 0xEED4BDECu << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3 << TALMOR_LEVELDATA_MISTUNED_SNIPER_BLUEPRINT;
    // The vision of the Passive level.
    rxStream << TALMOR_LEVELDATA_VISION_KEY_PASSIVE << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3
             << TALMOR_LEVELDATA_SOLDIER_VISION_BLUEPRINT;
    rxStream << (u32)0;
    rxStream << TALMOR_LEVELDATA_AI_TUNING_BLUEPRINT_TYPE << (s32)3;
    Talmor_LevelData_WriteFriendlyFireTest(rxStream);
    rxStream << TALMOR_LEVELDATA_MISTUNED_SNIPER_BLUEPRINT << (u32)10 << TALMOR_LEVELDATA_MISTUNED_SNIPER_BLUEPRINT
             << (u32)0 << (s32)1;
    rxStream << 0xBAF220F1u << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)1 << Float(1.5f); // time between shots
    Talmor_LevelData_WriteSoldierVision(rxStream, TALMOR_LEVELDATA_SOLDIER_VISION_BLUEPRINT);
    rxStream << (u32)0;
    rxStream << Talmor_Vertebrate_AnimationHandler::uHIT_REACTION_TYPE << (s32)1;
    rxStream << TALMOR_LEVELDATA_SQUAD_SOLDIER_HIT_REACTION << (u32)10 << TALMOR_LEVELDATA_SQUAD_SOLDIER_HIT_REACTION
             << (u32)0 << (s32)0;
    rxStream << (u32)0;
    rxStream.EndChunk();
}

inline void Talmor_LevelData_WriteSquads(Kelto_Chunk_Stream& rxStream, u32 uLoadout)
{
    Talmor_LevelData_WriteActorTuningBlueprints(rxStream, uLoadout);
    Talmor_LevelData_WriteSquad(rxStream, TALMOR_LEVELDATA_DEFAULT_SQUAD_GUID, true);
    Talmor_LevelData_WriteSquad(rxStream, TALMOR_LEVELDATA_SECOND_DEFAULT_SQUAD_GUID, true);
    Talmor_LevelData_WriteSquad(rxStream, TALMOR_LEVELDATA_SQUAD_GUID, false);

    const bool bListsWereUp = Kelto_ClassifiedList_System::IsInitialised();
    if (!bListsWereUp)
        Kelto_ClassifiedList_System::Initialise();
    Talmor_LevelData_WriteActor(rxStream, TALMOR_LEVELDATA_GERMAN_ACTOR_GUIDS[0], TALMOR_LEVELDATA_GERMAN_ACTOR_POSITIONS[0],
                                Talmor_ServerEntity_Squad_Infantry::uALLEGIANCE_GERMAN, true);
    Talmor_LevelData_WriteActor(rxStream, TALMOR_LEVELDATA_GERMAN_ACTOR_GUIDS[1], TALMOR_LEVELDATA_GERMAN_ACTOR_POSITIONS[1],
                                Talmor_ServerEntity_Squad_Infantry::uALLEGIANCE_GERMAN, true,
                                TALMOR_LEVELDATA_MISTUNED_ACTOR_BLUEPRINT, TALMOR_LEVELDATA_MISSING_SQUAD_GUID);
    Talmor_LevelData_WriteActor(rxStream, TALMOR_LEVELDATA_RUSSIAN_ACTOR_GUID, TALMOR_LEVELDATA_RUSSIAN_ACTOR_POSITION,
                                Talmor_ServerEntity_Squad_Infantry::uALLEGIANCE_RUSSIAN, true);
    if (!bListsWereUp)
        Kelto_ClassifiedList_System::Shutdown();
    Talmor_LevelData_WriteActionTrigger(rxStream, TALMOR_LEVELDATA_ADD_GERMAN_TRIGGER_GUID, TALMOR_LEVELDATA_ADD_GERMAN_BLOCK,
                                        TALMOR_LEVELDATA_ADD_GERMAN_ACTION);
    Talmor_LevelData_WriteActionTrigger(rxStream, TALMOR_LEVELDATA_ADD_RUSSIAN_TRIGGER_GUID, TALMOR_LEVELDATA_ADD_RUSSIAN_BLOCK,
                                        TALMOR_LEVELDATA_ADD_RUSSIAN_ACTION);
}

#endif
