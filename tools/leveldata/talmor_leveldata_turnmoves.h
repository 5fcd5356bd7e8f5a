#ifndef TALMOR_LEVELDATA_TURNMOVES_H
#define TALMOR_LEVELDATA_TURNMOVES_H

// The turning soldier's level: a german AI soldier on the animated soldiers' skin who carries the
// default loadout's rifle. The rifle's anim state data names, in every cell, six turn animations
// of a generated 1 s turn (45, 90 and 180 degrees each way) beside the standing and walking
// animations. Its tree tells every client machine once that it runs, then keeps running.
// Two action triggers send the soldier KELTO_MSG_MOVE_START static messages whose payloads are
// whole 64-byte AI turn records: the first with a NaN angle, the second with +pi/2.
// A second soldier of the same kind stands beside it; two more triggers send it 108-byte records
// of the AI cover entry without animation, over 1 s, to a point 3 m ahead facing back: the first
// with a NaN x, the second whole.
// A third soldier, facing +z, runs a tree of a Move To a point 8 m behind it along a row of
// waypoints of the level's own, then a Send Messages telling every client machine it arrived:
// the movement behaviour turns it on the spot by the AI turn move before it walks. The turns
// open their break window (tag 0x8000) at 0.8 of their length, so that the turn ends.
// A fourth soldier of the first's kind gets, by a fifth trigger, an AI cover entry record that
// plays an unlooped 1 s animation of the level's own and takes its tracks' duration from it, to
// a point 3 m ahead facing back: its end starts the chained cover hold, whose announced start
// every client hears.

#include <cmath>
#include <limits>

#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_move_ids.h"
#include "tools/leveldata/talmor_leveldata_movement.h"
#include "tools/leveldata/talmor_leveldata_vertebrates.h"

static const u32 TALMOR_LEVELDATA_TURN_SOLDIER_GUID = 8600;
static const u32 TALMOR_LEVELDATA_TURN_NAN_TRIGGER_GUID = 8610;
static const u32 TALMOR_LEVELDATA_TURN_QUARTER_TRIGGER_GUID = 8611;
static const u32 TALMOR_LEVELDATA_TURN_COVER_SOLDIER_GUID = 8602;
static const u32 TALMOR_LEVELDATA_TURN_NAN_COVER_TRIGGER_GUID = 8612;
static const u32 TALMOR_LEVELDATA_TURN_COVER_TRIGGER_GUID = 8613;
static const u32 TALMOR_LEVELDATA_TURN_WALKER_GUID = 8603;
static const u32 TALMOR_LEVELDATA_TURN_SOLDIER_BLUEPRINT = 0x51A79101u;
static const u32 TALMOR_LEVELDATA_TURN_WALKER_BLUEPRINT = 0x51A79102u;
static const u32 TALMOR_LEVELDATA_TURN_WALKER_TREE = 0x51A79112u;
static const u32 TALMOR_LEVELDATA_TURN_ARRIVED_EVENT = 0x51A79121u;
static const u32 TALMOR_LEVELDATA_TURN_SOLDIER_TREE = 0x51A79111u;
static const u32 TALMOR_LEVELDATA_TURN_READY_EVENT = 0x51A79120u;
static const u32 TALMOR_LEVELDATA_TURN_NAN_ACTION = 0x51A79130u;
static const u32 TALMOR_LEVELDATA_TURN_QUARTER_ACTION = 0x51A79131u;
static const u32 TALMOR_LEVELDATA_TURN_NAN_COVER_ACTION = 0x51A79132u;
static const u32 TALMOR_LEVELDATA_TURN_COVER_ACTION = 0x51A79133u;
// The level carries no level logic: its blocks after the first.
static const u16 TALMOR_LEVELDATA_TURN_READY_BLOCK = 1;
static const u16 TALMOR_LEVELDATA_TURN_NAN_BLOCK = 2;
static const u16 TALMOR_LEVELDATA_TURN_QUARTER_BLOCK = 3;
static const u16 TALMOR_LEVELDATA_TURN_NAN_COVER_BLOCK = 4;
static const u16 TALMOR_LEVELDATA_TURN_COVER_BLOCK = 5;
static const u16 TALMOR_LEVELDATA_TURN_ARRIVED_BLOCK = 6;
// Facing +z, away from the players' starts.
static const Kelto_Vector_3 TALMOR_LEVELDATA_TURN_SOLDIER_POSITION(12.0f, 0.0f, -12.0f);
static const Kelto_Vector_3 TALMOR_LEVELDATA_TURN_COVER_SOLDIER_POSITION(16.0f, 0.0f, -12.0f);
static const Kelto_Vector_3 TALMOR_LEVELDATA_TURN_COVER_TARGET(16.0f, 0.0f, -9.0f);
static const f32 TALMOR_LEVELDATA_TURN_COVER_DURATION = 1.0f;
// The walker's row, from where it stands to the point behind it.
static const Kelto_Vector_3 TALMOR_LEVELDATA_TURN_WALK[3] = {
    Kelto_Vector_3(24.0f, 0.0f, -12.0f), Kelto_Vector_3(24.0f, 0.0f, -16.0f), Kelto_Vector_3(24.0f, 0.0f, -20.0f)};
static const f32 TALMOR_LEVELDATA_TURN_BREAK_WINDOW = 0.8f;
// The turn animations of the rifle's cells, by the slots the turn picks: -45, +45, -90, +90,
// -180 and +180 degrees.
static const char* const TALMOR_LEVELDATA_TURN_ANIMATIONS[6] = {
    "TurnSoldier_TurnLeft45", "TurnSoldier_TurnRight45", "TurnSoldier_TurnLeft90",
    "TurnSoldier_TurnRight90", "TurnSoldier_TurnLeft180", "TurnSoldier_TurnRight180"};
static const f32 TALMOR_LEVELDATA_TURN_LENGTH = 1.0f;
static const u32 TALMOR_LEVELDATA_TURN_ANIMATED_SOLDIER_GUID = 9200;
static const u32 TALMOR_LEVELDATA_TURN_ANIMATED_TRIGGER_GUID = 9210;
static const u32 TALMOR_LEVELDATA_TURN_ANIMATED_ACTION = 0x51A79C30u;
static const u16 TALMOR_LEVELDATA_TURN_ANIMATED_BLOCK = 7;
static const Kelto_Vector_3 TALMOR_LEVELDATA_TURN_ANIMATED_POSITION(8.0f, 0.0f, -12.0f);
static const Kelto_Vector_3 TALMOR_LEVELDATA_TURN_ANIMATED_TARGET(8.0f, 0.0f, -9.0f);
static const char* const TALMOR_LEVELDATA_TURN_ENTRY_ANIMATION = "TurnSoldier_CoverEntry";
static const f32 TALMOR_LEVELDATA_TURN_ENTRY_LENGTH = 1.0f;

// A 64-byte AI turn record, as the stored words of a static message: the move's identifier, no
// flags, zero vectors and keys, the signed angle at byte 60.
inline std::vector<u32> Talmor_LevelData_TurnRecordWords(f32 fAngle)
{
    std::vector<u32> au(16, 0u);
    au[0] = Talmor_GetMoveID("Talmor_Move_AITurn");
    std::memcpy(&au[15], &fAngle, 4);
    return au;
}

// A 108-byte AI cover entry record as stored words: the given target facing -z in absolute
// modes. Without an animation the track duration is given; with one it is the animation's, which
// plays once in the actor's movement-states group, tweened in over 0.2 s and left at its end (an
// animation of that group must be: the chained move takes over from its last pose).
inline std::vector<u32> Talmor_LevelData_CoverRecordWords(const Kelto_Vector_3& xTarget, u32 uAnimHash = 0)
{
    auto Word = [](f32 f) {
        u32 u;
        std::memcpy(&u, &f, 4);
        return u;
    };
    std::vector<u32> au(27, 0u);
    au[0] = Talmor_GetMoveID("Talmor_Move_AICover_Enter");
    au[2] = Word(xTarget.x);
    au[3] = Word(xTarget.y);
    au[4] = Word(xTarget.z);
    // Row-major, the third column forward: turned half round about the up axis.
    const f32 afOrientation[9] = {-1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, -1.0f};
    for (u32 u = 0; u < 9; ++u)
        au[6 + u] = Word(afOrientation[u]);
    if (uAnimHash == 0)
    {
        au[26] = Word(TALMOR_LEVELDATA_TURN_COVER_DURATION);
        return au;
    }
    au[16] = 1u;
    au[17] = Word(0.2f);
    au[20] = uAnimHash;
    au[23] = 1u;
    au[25] = 1u;
    return au;
}

inline std::vector<Talmor_LevelData_MessageBlock> Talmor_LevelData_TurnMessageBlocks()
{
    const u32 uSoldier = TALMOR_LEVELDATA_TURN_SOLDIER_GUID;
    return {{TALMOR_LEVELDATA_LOGIC_MESSAGE, (u32)KELTO_GUID_ALL_CLIENTMACHINES, 0, {}},
            {(u16)KELTO_MSG_MOVE_START, uSoldier, 64,
             Talmor_LevelData_TurnRecordWords(std::numeric_limits<f32>::quiet_NaN())},
            {(u16)KELTO_MSG_MOVE_START, uSoldier, 64, Talmor_LevelData_TurnRecordWords(1.5707963f)},
            {(u16)KELTO_MSG_MOVE_START, TALMOR_LEVELDATA_TURN_COVER_SOLDIER_GUID, 108,
             Talmor_LevelData_CoverRecordWords(Kelto_Vector_3(std::numeric_limits<f32>::quiet_NaN(),
                                                              TALMOR_LEVELDATA_TURN_COVER_TARGET.y,
                                                              TALMOR_LEVELDATA_TURN_COVER_TARGET.z))},
            {(u16)KELTO_MSG_MOVE_START, TALMOR_LEVELDATA_TURN_COVER_SOLDIER_GUID, 108,
             Talmor_LevelData_CoverRecordWords(TALMOR_LEVELDATA_TURN_COVER_TARGET)},
            {TALMOR_LEVELDATA_LOGIC_MESSAGE, (u32)KELTO_GUID_ALL_CLIENTMACHINES, 0, {}},
            {(u16)KELTO_MSG_MOVE_START, TALMOR_LEVELDATA_TURN_ANIMATED_SOLDIER_GUID, 108,
             Talmor_LevelData_CoverRecordWords(TALMOR_LEVELDATA_TURN_ANIMATED_TARGET,
                                               Kelto_GetHashID(TALMOR_LEVELDATA_TURN_ENTRY_ANIMATION))}};
}

inline Talmor_LevelData_Navigation Talmor_LevelData_TurnNavigation()
{
    Talmor_LevelData_MovementGraph xGraph;
    xGraph.AddChain(TALMOR_LEVELDATA_TURN_WALK, 3);
    Talmor_LevelData_Navigation x = xGraph.Build();
    x.uVersion = Kelto_Chunk_Navigation::NEWEST_VERSION;
    x.uLookupEntries = 0;
    x.axLineOfFireRecords.assign(x.axWaypoints.size(), Kelto_AI_LOFData::Record{});
    return x;
}

// A "BLUE" chunk of the soldier's kind: the skin as its body, its tree and the default loadout.
inline void Talmor_LevelData_WriteTurnBlueprints(Kelto_Chunk_Stream& rxStream)
{
    const u32 uSkin = Kelto_GetHashID(TALMOR_LEVELDATA_VERTEBRATE_SKIN);
    const u32 uBlueprint = TALMOR_LEVELDATA_TURN_SOLDIER_BLUEPRINT;
    rxStream.BeginChunk(KELTO_CHUNK_ID('B', 'L', 'U', 'E'), 0, 0);
    rxStream << (u32)3 << (s32)1;
    Talmor_LevelData_WriteActorBlueprintType(rxStream, 2);
    for (const std::pair<u32, u32>& xEntry :
         {std::make_pair(uBlueprint, TALMOR_LEVELDATA_TURN_SOLDIER_TREE),
          std::make_pair(TALMOR_LEVELDATA_TURN_WALKER_BLUEPRINT, TALMOR_LEVELDATA_TURN_WALKER_TREE)})
    {
        rxStream << xEntry.first << (u32)10 << xEntry.first << (u32)0 << (s32)3;
        rxStream << Talmor_ServerEntity_Actor::uBP_SKILL_BODY << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3 << uSkin;
        rxStream << Vesk_Brain::uBEHAVIOUR_TREE_KEY_PARAMETER << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3
                 << xEntry.second;
        rxStream << Talmor_ServerEntity_Actor::uBP_LOADOUT << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3
                 << TALMOR_LEVELDATA_LOADOUT_BLUEPRINT;
    }
    rxStream << (u32)0;
    rxStream.EndChunk();
}

// The rifle's state animations: standing at speed 0 and walking at every other speed, each cell
// with the six turns.
inline void Talmor_LevelData_WriteTurnStates(Kelto_Chunk_Stream& rxStream)
{
    Talmor_Actor_AnimStateData_SingleRig axCells[2];
    axCells[0].m_uAnimationHash = Kelto_GetHashID(TALMOR_LEVELDATA_VERTEBRATE_IDLE);
    axCells[1].m_uAnimationHash = Kelto_GetHashID(TALMOR_LEVELDATA_VERTEBRATE_WALK);
    for (Talmor_Actor_AnimStateData_SingleRig& rxCell : axCells)
        for (u32 u = 0; u < 6; ++u)
            rxCell.m_auMoreRigAnimationHashes[u] = Kelto_GetHashID(TALMOR_LEVELDATA_TURN_ANIMATIONS[u]);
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

inline void Talmor_LevelData_WriteTurnLevel(Kelto_Chunk_Stream& rxStream)
{
    Talmor_LevelData_WriteVertebrateAnimations(rxStream);
    for (const char* szTurn : TALMOR_LEVELDATA_TURN_ANIMATIONS)
        Talmor_LevelData_WriteRootMotionAnimChunk(rxStream, szTurn, TALMOR_LEVELDATA_VERTEBRATE_SKIN_BONES,
                                                  TALMOR_LEVELDATA_TURN_LENGTH, true, 0.0f, 0x8000,
                                                  TALMOR_LEVELDATA_TURN_BREAK_WINDOW);
    Talmor_LevelData_WriteRootMotionAnimChunk(rxStream, TALMOR_LEVELDATA_TURN_ENTRY_ANIMATION,
                                              TALMOR_LEVELDATA_VERTEBRATE_SKIN_BONES, TALMOR_LEVELDATA_TURN_ENTRY_LENGTH,
                                              false, 0.0f);
    Talmor_LevelData_WriteNavigationChunk(rxStream, Talmor_LevelData_TurnNavigation());
    Talmor_LevelData_WriteWaypointingSettingsChunk(rxStream, 3, TALMOR_LEVELDATA_WAYPOINTING_DISTANCE);
    Talmor_LevelData_WriteTurnStates(rxStream);
    Talmor_LevelData_WriteTurnBlueprints(rxStream);
    Talmor_LevelData_WriteManagerTree(rxStream, TALMOR_LEVELDATA_TURN_SOLDIER_TREE,
                                      Talmor_LevelData_MovementEvent(TALMOR_LEVELDATA_TURN_READY_EVENT), [] {});
    Talmor_LevelData_WriteManagerTree(
        rxStream, TALMOR_LEVELDATA_TURN_WALKER_TREE,
        Talmor_LevelData_MovementSerial(EXECUTE_UNTIL_FAILURE,
                                        {Talmor_LevelData_MovementMoveTo(TALMOR_LEVELDATA_TURN_WALK[2]),
                                         Talmor_LevelData_MovementEvent(TALMOR_LEVELDATA_TURN_ARRIVED_EVENT)}),
        [] {});
    Talmor_LevelData_WriteActionTrigger(rxStream, TALMOR_LEVELDATA_TURN_NAN_TRIGGER_GUID, TALMOR_LEVELDATA_TURN_NAN_BLOCK,
                                        TALMOR_LEVELDATA_TURN_NAN_ACTION);
    Talmor_LevelData_WriteActionTrigger(rxStream, TALMOR_LEVELDATA_TURN_QUARTER_TRIGGER_GUID,
                                        TALMOR_LEVELDATA_TURN_QUARTER_BLOCK, TALMOR_LEVELDATA_TURN_QUARTER_ACTION);
    Talmor_LevelData_WriteActionTrigger(rxStream, TALMOR_LEVELDATA_TURN_NAN_COVER_TRIGGER_GUID,
                                        TALMOR_LEVELDATA_TURN_NAN_COVER_BLOCK, TALMOR_LEVELDATA_TURN_NAN_COVER_ACTION);
    Talmor_LevelData_WriteActionTrigger(rxStream, TALMOR_LEVELDATA_TURN_COVER_TRIGGER_GUID,
                                        TALMOR_LEVELDATA_TURN_COVER_BLOCK, TALMOR_LEVELDATA_TURN_COVER_ACTION);
    Talmor_LevelData_WriteActionTrigger(rxStream, TALMOR_LEVELDATA_TURN_ANIMATED_TRIGGER_GUID,
                                        TALMOR_LEVELDATA_TURN_ANIMATED_BLOCK, TALMOR_LEVELDATA_TURN_ANIMATED_ACTION);
    const bool bListsWereUp = Kelto_ClassifiedList_System::IsInitialised();
    if (!bListsWereUp)
        Kelto_ClassifiedList_System::Initialise();
    Talmor_LevelData_WriteMovementSoldier(rxStream, TALMOR_LEVELDATA_TURN_SOLDIER_GUID, TALMOR_LEVELDATA_TURN_SOLDIER_POSITION,
                                          TALMOR_LEVELDATA_TURN_SOLDIER_BLUEPRINT, TALMOR_LEVELDATA_TURN_READY_EVENT,
                                          TALMOR_LEVELDATA_TURN_READY_BLOCK);
    Talmor_LevelData_WriteMovementSoldier(rxStream, TALMOR_LEVELDATA_TURN_COVER_SOLDIER_GUID,
                                          TALMOR_LEVELDATA_TURN_COVER_SOLDIER_POSITION, TALMOR_LEVELDATA_TURN_SOLDIER_BLUEPRINT,
                                          TALMOR_LEVELDATA_TURN_READY_EVENT, TALMOR_LEVELDATA_TURN_READY_BLOCK);
    Talmor_LevelData_WriteMovementSoldier(rxStream, TALMOR_LEVELDATA_TURN_WALKER_GUID, TALMOR_LEVELDATA_TURN_WALK[0],
                                          TALMOR_LEVELDATA_TURN_WALKER_BLUEPRINT, TALMOR_LEVELDATA_TURN_ARRIVED_EVENT,
                                          TALMOR_LEVELDATA_TURN_ARRIVED_BLOCK);
    Talmor_LevelData_WriteMovementSoldier(rxStream, TALMOR_LEVELDATA_TURN_ANIMATED_SOLDIER_GUID,
                                          TALMOR_LEVELDATA_TURN_ANIMATED_POSITION, TALMOR_LEVELDATA_TURN_SOLDIER_BLUEPRINT,
                                          TALMOR_LEVELDATA_TURN_READY_EVENT, TALMOR_LEVELDATA_TURN_READY_BLOCK);
    if (!bListsWereUp)
        Kelto_ClassifiedList_System::Shutdown();
}

#endif
