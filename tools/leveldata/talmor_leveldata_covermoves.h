#ifndef TALMOR_LEVELDATA_COVERMOVES_H
#define TALMOR_LEVELDATA_COVERMOVES_H

// The cover-move level ("TestLevel26"): a german AI soldier on the animated soldiers' skin, facing
// +z, who carries the default loadout's rifle. The rifle's anim state data names, in every cell,
// the level's own animation set, whose cover-entry key (0x35CE3A71, a standing entry close to the
// wall) names a generated 1 s entry animation. Its tree tells every client machine once that it
// runs, then keeps running. Two action triggers send the soldier KELTO_MSG_MOVE_START static
// messages starting Talmor_Move_EnterCover with the common start record: the first cut to 40 bytes,
// the second whole (60 bytes), its start position 1 m ahead of the soldier and its start direction
// back toward it. A third action trigger sends it the start of Talmor_Move_ToCrouch (a whole
// record naming no key): the standing soldier's crouch key in the same set names a generated 1 s
// crouch animation. The players' actors stand on the same skin (the start points name their kind).

#include <cstring>

#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_move_ids.h"
#include "tools/leveldata/talmor_leveldata_movement.h"
#include "tools/leveldata/talmor_leveldata_vertebrates.h"

static const u32 TALMOR_LEVELDATA_COVERMOVE_SOLDIER_GUID = 9300;
static const u32 TALMOR_LEVELDATA_COVERMOVE_SHORT_TRIGGER_GUID = 9310;
static const u32 TALMOR_LEVELDATA_COVERMOVE_TRIGGER_GUID = 9311;
static const u32 TALMOR_LEVELDATA_COVERMOVE_ANIMATION_SET = 0x51A79D30u;
static const u32 TALMOR_LEVELDATA_COVERMOVE_SOLDIER_BLUEPRINT = 0x51A79D31u;
static const u32 TALMOR_LEVELDATA_COVERMOVE_SOLDIER_TREE = 0x51A79D32u;
static const u32 TALMOR_LEVELDATA_COVERMOVE_READY_EVENT = 0x51A79D33u;
static const u32 TALMOR_LEVELDATA_COVERMOVE_SHORT_ACTION = 0x51A79D34u;
static const u32 TALMOR_LEVELDATA_COVERMOVE_ACTION = 0x51A79D35u;
static const u32 TALMOR_LEVELDATA_COVERMOVE_CROUCH_TRIGGER_GUID = 9312;
static const u32 TALMOR_LEVELDATA_COVERMOVE_CROUCH_ACTION = 0x51A79D36u;
static const u32 TALMOR_LEVELDATA_COVERMOVE_PLAYER_BLUEPRINT = 0x51A79D37u;
// The animation-set key of a still standing soldier's crouch.
static const u32 TALMOR_LEVELDATA_COVERMOVE_CROUCH_KEY = 0xDFBAD805u;
static const char* const TALMOR_LEVELDATA_COVERMOVE_CROUCH_ANIMATION = "CoverMoveSoldier_Crouch";
// The animation-set key of a standing soldier's entry close to the wall.
static const u32 TALMOR_LEVELDATA_COVERMOVE_ENTRY_KEY = 0x35CE3A71u;
// The level carries no level logic: its blocks after the first.
static const u16 TALMOR_LEVELDATA_COVERMOVE_READY_BLOCK = 1;
static const u16 TALMOR_LEVELDATA_COVERMOVE_SHORT_BLOCK = 2;
static const u16 TALMOR_LEVELDATA_COVERMOVE_BLOCK = 3;
static const u16 TALMOR_LEVELDATA_COVERMOVE_CROUCH_BLOCK = 4;
static const Kelto_Vector_3 TALMOR_LEVELDATA_COVERMOVE_SOLDIER_POSITION(12.0f, 0.0f, -12.0f);
static const Kelto_Vector_3 TALMOR_LEVELDATA_COVERMOVE_TARGET(12.0f, 0.0f, -11.0f);
static const char* const TALMOR_LEVELDATA_COVERMOVE_ENTRY_ANIMATION = "CoverMoveSoldier_Enter";
static const f32 TALMOR_LEVELDATA_COVERMOVE_ENTRY_LENGTH = 1.0f;

// The 60-byte start record of the cover entry as the stored words of a static message, cut to the
// given size: the move's identifier, no flags, the start position and direction, no auxiliary
// vector, animation key or move blueprint.
inline std::vector<u32> Talmor_LevelData_CoverMoveRecordWords(u32 uSize)
{
    auto Word = [](f32 f) {
        u32 u;
        std::memcpy(&u, &f, 4);
        return u;
    };
    std::vector<u32> au(15, 0u);
    au[0] = Talmor_GetMoveID("Talmor_Move_EnterCover");
    au[2] = Word(TALMOR_LEVELDATA_COVERMOVE_TARGET.x);
    au[3] = Word(TALMOR_LEVELDATA_COVERMOVE_TARGET.y);
    au[4] = Word(TALMOR_LEVELDATA_COVERMOVE_TARGET.z);
    au[7] = Word(-1.0f);
    au.resize(uSize / 4);
    return au;
}

// The whole start record of the crouch: its identifier and nothing else, so that the move takes
// its key from the actor's stance and speed.
inline std::vector<u32> Talmor_LevelData_CrouchRecordWords()
{
    std::vector<u32> au(15, 0u);
    au[0] = Talmor_GetMoveID("Talmor_Move_ToCrouch");
    return au;
}

inline std::vector<Talmor_LevelData_MessageBlock> Talmor_LevelData_CoverMoveMessageBlocks()
{
    const u32 uSoldier = TALMOR_LEVELDATA_COVERMOVE_SOLDIER_GUID;
    return {{TALMOR_LEVELDATA_LOGIC_MESSAGE, (u32)KELTO_GUID_ALL_CLIENTMACHINES, 0, {}},
            {(u16)KELTO_MSG_MOVE_START, uSoldier, 40, Talmor_LevelData_CoverMoveRecordWords(40)},
            {(u16)KELTO_MSG_MOVE_START, uSoldier, 60, Talmor_LevelData_CoverMoveRecordWords(60)},
            {(u16)KELTO_MSG_MOVE_START, uSoldier, 60, Talmor_LevelData_CrouchRecordWords()}};
}

// "BLUE" chunks: the soldier's kind (the skin as its body, its tree and the default loadout) and
// the players' (the skin as their body), and the animation set with the entry and the crouch.
inline void Talmor_LevelData_WriteCoverMoveBlueprints(Kelto_Chunk_Stream& rxStream)
{
    const u32 uSkin = Kelto_GetHashID(TALMOR_LEVELDATA_VERTEBRATE_SKIN);
    const u32 uBlueprint = TALMOR_LEVELDATA_COVERMOVE_SOLDIER_BLUEPRINT;
    rxStream.BeginChunk(KELTO_CHUNK_ID('B', 'L', 'U', 'E'), 0, 0);
    rxStream << (u32)3 << (s32)1;
    Talmor_LevelData_WriteActorBlueprintType(rxStream, 2);
    rxStream << uBlueprint << (u32)10 << uBlueprint << (u32)0 << (s32)3;
    rxStream << Talmor_ServerEntity_Actor::uBP_SKILL_BODY << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3 << uSkin;
    rxStream << Vesk_Brain::uBEHAVIOUR_TREE_KEY_PARAMETER << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3
             << TALMOR_LEVELDATA_COVERMOVE_SOLDIER_TREE;
    rxStream << Talmor_ServerEntity_Actor::uBP_LOADOUT << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3
             << TALMOR_LEVELDATA_LOADOUT_BLUEPRINT;
    const u32 uPlayer = TALMOR_LEVELDATA_COVERMOVE_PLAYER_BLUEPRINT;
    rxStream << uPlayer << (u32)10 << uPlayer << (u32)0 << (s32)1;
    rxStream << Talmor_ServerEntity_Actor::uBP_SKILL_BODY << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3 << uSkin;
    rxStream << (u32)0;
    rxStream.EndChunk();

    const u32 uSet = TALMOR_LEVELDATA_COVERMOVE_ANIMATION_SET;
    rxStream.BeginChunk(KELTO_CHUNK_ID('B', 'L', 'U', 'E'), 0, 0);
    rxStream << (u32)3 << (s32)1 << 0x29B7D08Bu << (s32)1; // the animation sets
    rxStream << uSet << (u32)10 << uSet << (u32)0 << (s32)2;
    rxStream << TALMOR_LEVELDATA_COVERMOVE_ENTRY_KEY << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3
             << Kelto_GetHashID(TALMOR_LEVELDATA_COVERMOVE_ENTRY_ANIMATION);
    rxStream << TALMOR_LEVELDATA_COVERMOVE_CROUCH_KEY << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3
             << Kelto_GetHashID(TALMOR_LEVELDATA_COVERMOVE_CROUCH_ANIMATION);
    rxStream << (u32)0;
    rxStream.EndChunk();
}

// The rifle's state animations: standing at speed 0 and walking at every other speed, each cell
// naming the level's animation set.
inline void Talmor_LevelData_WriteCoverMoveStates(Kelto_Chunk_Stream& rxStream)
{
    Talmor_Actor_AnimStateData_SingleRig axCells[2];
    axCells[0].m_uAnimationHash = Kelto_GetHashID(TALMOR_LEVELDATA_VERTEBRATE_IDLE);
    axCells[1].m_uAnimationHash = Kelto_GetHashID(TALMOR_LEVELDATA_VERTEBRATE_WALK);
    for (Talmor_Actor_AnimStateData_SingleRig& rxCell : axCells)
        rxCell.m_uFirstValue = TALMOR_LEVELDATA_COVERMOVE_ANIMATION_SET;
    const Kelto_ClassFactory<Talmor_Actor_AnimStateData>& rxFactory = Talmor_Actor_AnimStateData::GetClassFactory();
    rxStream.BeginChunk(TALMOR_CHUNK_PASD, 2, 0);
    rxStream << true << TALMOR_LEVELDATA_RIFLE_BLUEPRINT << (u32)TALMOR_AIMINGSTATE_END << (u32)TALMOR_MOVESTATE_END
             << (u32)TALMOR_MOVESPEED_END;
    for (u32 uCell = 0; uCell < TALMOR_ACTOR_ANIMSTATEDATA_NUM_CELLS; ++uCell)
    {
        rxStream << true;
        const bool bStill = uCell % (u32)TALMOR_MOVESPEED_END == 0;
        rxFactory.WriteObject(rxStream, static_cast<const Talmor_Actor_AnimStateData*>(&axCells[bStill ? 0 : 1]));
    }
    rxStream.EndChunk();
}

inline void Talmor_LevelData_WriteCoverMoveLevel(Kelto_Chunk_Stream& rxStream)
{
    Talmor_LevelData_WriteVertebrateAnimations(rxStream);
    Talmor_LevelData_WriteRootMotionAnimChunk(rxStream, TALMOR_LEVELDATA_COVERMOVE_ENTRY_ANIMATION,
                                              TALMOR_LEVELDATA_VERTEBRATE_SKIN_BONES,
                                              TALMOR_LEVELDATA_COVERMOVE_ENTRY_LENGTH, false, 0.0f);
    Talmor_LevelData_WriteRootMotionAnimChunk(rxStream, TALMOR_LEVELDATA_COVERMOVE_CROUCH_ANIMATION,
                                              TALMOR_LEVELDATA_VERTEBRATE_SKIN_BONES,
                                              TALMOR_LEVELDATA_COVERMOVE_ENTRY_LENGTH, false, 0.0f);
    Talmor_LevelData_WriteCoverMoveStates(rxStream);
    Talmor_LevelData_WriteCoverMoveBlueprints(rxStream);
    Talmor_LevelData_WriteManagerTree(rxStream, TALMOR_LEVELDATA_COVERMOVE_SOLDIER_TREE,
                                      Talmor_LevelData_MovementEvent(TALMOR_LEVELDATA_COVERMOVE_READY_EVENT), [] {});
    Talmor_LevelData_WriteActionTrigger(rxStream, TALMOR_LEVELDATA_COVERMOVE_SHORT_TRIGGER_GUID,
                                        TALMOR_LEVELDATA_COVERMOVE_SHORT_BLOCK, TALMOR_LEVELDATA_COVERMOVE_SHORT_ACTION);
    Talmor_LevelData_WriteActionTrigger(rxStream, TALMOR_LEVELDATA_COVERMOVE_TRIGGER_GUID,
                                        TALMOR_LEVELDATA_COVERMOVE_BLOCK, TALMOR_LEVELDATA_COVERMOVE_ACTION);
    Talmor_LevelData_WriteActionTrigger(rxStream, TALMOR_LEVELDATA_COVERMOVE_CROUCH_TRIGGER_GUID,
                                        TALMOR_LEVELDATA_COVERMOVE_CROUCH_BLOCK, TALMOR_LEVELDATA_COVERMOVE_CROUCH_ACTION);
    const bool bListsWereUp = Kelto_ClassifiedList_System::IsInitialised();
    if (!bListsWereUp)
        Kelto_ClassifiedList_System::Initialise();
    Talmor_LevelData_WriteMovementSoldier(rxStream, TALMOR_LEVELDATA_COVERMOVE_SOLDIER_GUID,
                                          TALMOR_LEVELDATA_COVERMOVE_SOLDIER_POSITION,
                                          TALMOR_LEVELDATA_COVERMOVE_SOLDIER_BLUEPRINT,
                                          TALMOR_LEVELDATA_COVERMOVE_READY_EVENT, TALMOR_LEVELDATA_COVERMOVE_READY_BLOCK);
    if (!bListsWereUp)
        Kelto_ClassifiedList_System::Shutdown();
}

#endif
