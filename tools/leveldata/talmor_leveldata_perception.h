#ifndef TALMOR_LEVELDATA_PERCEPTION_H
#define TALMOR_LEVELDATA_PERCEPTION_H

// The perception level: one german soldier with a brain, in no squad, 10 m behind the second
// start point (2, 0, 0) and facing it. It sees through one narrow cone (30 m, 20 degrees across),
// so of the two players it sees only the one who starts at (2, 0, 0), straight ahead; the one at
// (-2, 0, 0) stands 22 degrees aside. Its dialogue set names one dialogue blueprint that gives
// every sighting call-out one line. Two teleporters, each started by an action trigger of its
// own (blocks 1 and 2 of the static messages), move both players out of its sight (50 m ahead,
// beyond the cone's range) and back into it (1 m apart, straight ahead), whichever player
// takes which teleport slot.

#include <cstring>
#include <utility>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_classifiedlist_system.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/entity/squad/talmor_serverentity_squad_infantry.h"
#include "tools/leveldata/talmor_leveldata_squads.h"

// The level writer's helpers.
inline std::vector<u8> Talmor_LevelData_Bytes(const Kelto_Chunk_Memory_Stream& rxStream);
inline void Talmor_LevelData_WriteSquadSoldierParameters(Kelto_Chunk_Stream& rxStream);
inline void Talmor_LevelData_WriteSquadSoldierHitReaction(Kelto_Chunk_Stream& rxStream);

static const u32 TALMOR_LEVELDATA_PERCEPTION_SOLDIER_GUID = 8450;
static const Kelto_Vector_3 TALMOR_LEVELDATA_PERCEPTION_SOLDIER_POSITION(2.0f, 0.0f, -10.0f);
// Out of sight, then back, by teleport slot.
static const u32 TALMOR_LEVELDATA_PERCEPTION_DESTINATION_GUIDS[2][2] = {{8451, 8452}, {8453, 8454}};
static const Kelto_Vector_3 TALMOR_LEVELDATA_PERCEPTION_DESTINATIONS[2][2] = {
    {Kelto_Vector_3(-2.0f, 0.0f, 40.0f), Kelto_Vector_3(2.0f, 0.0f, 40.0f)},
    {Kelto_Vector_3(1.5f, 0.0f, 0.0f), Kelto_Vector_3(2.5f, 0.0f, 0.0f)}};
static const u32 TALMOR_LEVELDATA_PERCEPTION_TELEPORTER_GUIDS[2] = {8455, 8456};
static const u32 TALMOR_LEVELDATA_PERCEPTION_TRIGGER_GUIDS[2] = {8457, 8458};
static const u32 TALMOR_LEVELDATA_PERCEPTION_ACTIONS[2] = {0x51A78C01u, 0x51A78C02u};
static const u16 TALMOR_LEVELDATA_PERCEPTION_BLOCKS[2] = {1, 2};
static const u32 TALMOR_LEVELDATA_PERCEPTION_ACTOR_BLUEPRINT = 0x51A78C10u;
static const u32 TALMOR_LEVELDATA_PERCEPTION_VISION_BLUEPRINT = 0x51A78C11u;
// The players' actors' kind where the level gives them a skin.
static const u32 TALMOR_LEVELDATA_PERCEPTION_PLAYER_BLUEPRINT = 0x51A78C14u;
static const u32 TALMOR_LEVELDATA_PERCEPTION_DIALOGUE_SET = 0x51A78C12u;
static const u32 TALMOR_LEVELDATA_PERCEPTION_DIALOGUE_BLUEPRINT = 0x51A78C13u;
// The line every sighting call-out plays.
static const u32 TALMOR_LEVELDATA_PERCEPTION_SIGHTING_LINE = 0x51A78C20u;
// The dialogue event of that hash, which the level carries.
static const char* const TALMOR_LEVELDATA_PERCEPTION_SIGHTING_EVENT = "SightingCallout_wclqzoz";
// The call-outs of a sighted player, by distance band and alert state.
static const s32 TALMOR_LEVELDATA_PERCEPTION_FIRST_SIGHTING_DIALOGUE = 11;
static const s32 TALMOR_LEVELDATA_PERCEPTION_LAST_SIGHTING_DIALOGUE = 20;

// A "BLUE" chunk of the soldier's kind, its vision and its dialogue, and, given the players' skin
// (a hash; 0 for none), the players' kind on it: in the same type, as a later chunk of the type
// would replace the soldier's.
inline void Talmor_LevelData_WritePerceptionBlueprints(Kelto_Chunk_Stream& rxStream, u32 uPlayersSkin)
{
    const bool bPlayersOnSkin = uPlayersSkin != 0;
    auto Float = [](f32 f) {
        u32 u;
        std::memcpy(&u, &f, 4);
        return u;
    };
    auto Hash = [&](u32 uKey, u32 uValue) {
        rxStream << uKey << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3 << uValue;
    };
    auto Blueprint = [&](u32 uHash, s32 iNumParameters) {
        rxStream << uHash << (u32)10 << uHash << (u32)0 << iNumParameters;
    };
    rxStream.BeginChunk(KELTO_CHUNK_ID('B', 'L', 'U', 'E'), 0, 0);
    rxStream << (u32)3 << (s32)4;
    Talmor_LevelData_WriteActorBlueprintType(rxStream, bPlayersOnSkin ? 2 : 1);
    // Its vision and dialogue, and the level soldiers' skin and the rifle it stands on.
    Blueprint(TALMOR_LEVELDATA_PERCEPTION_ACTOR_BLUEPRINT, 4);
    Hash(TALMOR_LEVELDATA_VISION_KEY_PASSIVE, TALMOR_LEVELDATA_PERCEPTION_VISION_BLUEPRINT);
    Hash(Talmor_ServerEntity_Actor::uBP_DIALOGUE_SET, TALMOR_LEVELDATA_PERCEPTION_DIALOGUE_SET);
    Talmor_LevelData_WriteSquadSoldierParameters(rxStream);
    if (bPlayersOnSkin)
    {
        Blueprint(TALMOR_LEVELDATA_PERCEPTION_PLAYER_BLUEPRINT, 1);
        Hash(Talmor_ServerEntity_Actor::uBP_SKILL_BODY, uPlayersSkin);
    }
    rxStream << (u32)0;
    Talmor_LevelData_WriteSquadSoldierHitReaction(rxStream);
    // One cone that sees a target whole in any stance, whatever the light.
    const std::pair<const char*, f32> axCone[] = {{"Cone.00.Range", 30.0f},
                                                 {"Cone.00.Angle.Horizontal", 20.0f},
                                                 {"Cone.00.Angle.Vertical.Up", 45.0f},
                                                 {"Cone.00.Angle.Vertical.Down", 45.0f},
                                                 {"Cone.00.Range.Score", 100.0f}};
    rxStream << TALMOR_LEVELDATA_AI_TUNING_BLUEPRINT_TYPE << (s32)2;
    Talmor_LevelData_WriteFriendlyFireTest(rxStream);
    Blueprint(TALMOR_LEVELDATA_PERCEPTION_VISION_BLUEPRINT, 10);
    for (const auto& x : axCone)
        rxStream << Kelto_GetHashID(x.first) << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)1 << Float(x.second);
    for (u32 uStance : {0xAAAE3428u, 0xDB14F3B5u, 0x1AC93EC8u, 0x1A10C95Bu}) // standing, crouching, prone, low
        rxStream << uStance << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)1 << Float(1.0f);
    rxStream << 0xCDB64B8Fu << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)1 << Float(0.0f); // light penalty
    rxStream << (u32)0;
    rxStream << Talmor_ServerEntity_Actor::uBLUEPRINT_TYPE_DIALOGUE << (s32)2;
    Blueprint(TALMOR_LEVELDATA_PERCEPTION_DIALOGUE_SET, 1);
    Hash(Kelto_GetHashID("DialogueBP0"), TALMOR_LEVELDATA_PERCEPTION_DIALOGUE_BLUEPRINT);
    const s32 iNumLines = TALMOR_LEVELDATA_PERCEPTION_LAST_SIGHTING_DIALOGUE - TALMOR_LEVELDATA_PERCEPTION_FIRST_SIGHTING_DIALOGUE + 1;
    Blueprint(TALMOR_LEVELDATA_PERCEPTION_DIALOGUE_BLUEPRINT, iNumLines);
    for (s32 i = TALMOR_LEVELDATA_PERCEPTION_FIRST_SIGHTING_DIALOGUE; i <= TALMOR_LEVELDATA_PERCEPTION_LAST_SIGHTING_DIALOGUE; ++i)
        Hash(Talmor_ServerEntity_Actor::s_auDIALOGUE_KEYS[i], TALMOR_LEVELDATA_PERCEPTION_SIGHTING_LINE);
    rxStream << (u32)0;
    rxStream.EndChunk();
}

// The soldier, the teleport destinations, the two teleporters (with a 0.25 s black fade, as
// the level-logic one) and their action triggers.
inline void Talmor_LevelData_WritePerception(Kelto_Chunk_Stream& rxStream, u32 uPlayersSkin = 0)
{
    Talmor_LevelData_WritePerceptionBlueprints(rxStream, uPlayersSkin);
    const bool bListsWereUp = Kelto_ClassifiedList_System::IsInitialised();
    if (!bListsWereUp)
        Kelto_ClassifiedList_System::Initialise();
    Talmor_LevelData_WriteActor(rxStream, TALMOR_LEVELDATA_PERCEPTION_SOLDIER_GUID,
                                TALMOR_LEVELDATA_PERCEPTION_SOLDIER_POSITION,
                                Talmor_ServerEntity_Squad_Infantry::uALLEGIANCE_GERMAN, true,
                                TALMOR_LEVELDATA_PERCEPTION_ACTOR_BLUEPRINT);
    if (!bListsWereUp)
        Kelto_ClassifiedList_System::Shutdown();
    for (u32 t = 0; t < 2; ++t)
    {
        for (u32 uSlot = 0; uSlot < 2; ++uSlot)
        {
            Kelto_Chunk_Memory_Stream xDestination(64, true);
            const Kelto_Vector_3& rxAt = TALMOR_LEVELDATA_PERCEPTION_DESTINATIONS[t][uSlot];
            xDestination << 0u << rxAt.x << rxAt.y << rxAt.z << 0.0f << 0.0f << 0.0f << 1.0f;
            Talmor_LevelData_WriteEntityBody(rxStream, TALMOR_LEVELDATA_PERCEPTION_DESTINATION_GUIDS[t][uSlot],
                                             KeltoEntityClass_TeleportDestination, Talmor_LevelData_Bytes(xDestination), false);
        }
        Kelto_Chunk_Memory_Stream xTeleporter(64, true);
        xTeleporter << 1u << (s32)6 << 0u << 0u << (u8)1 << (u8)1 << true << (s32)0;
        xTeleporter << 3u << 0.25f << 0.25f << 0xFF000000u << 2u << TALMOR_LEVELDATA_PERCEPTION_DESTINATION_GUIDS[t][0]
                    << TALMOR_LEVELDATA_PERCEPTION_DESTINATION_GUIDS[t][1];
        Talmor_LevelData_WriteEntityBody(rxStream, TALMOR_LEVELDATA_PERCEPTION_TELEPORTER_GUIDS[t], KeltoEntityClass_Teleporter,
                                         Talmor_LevelData_Bytes(xTeleporter), false);
        Talmor_LevelData_WriteActionTrigger(rxStream, TALMOR_LEVELDATA_PERCEPTION_TRIGGER_GUIDS[t],
                                            TALMOR_LEVELDATA_PERCEPTION_BLOCKS[t], TALMOR_LEVELDATA_PERCEPTION_ACTIONS[t]);
    }
}

#endif
