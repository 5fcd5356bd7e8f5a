#ifndef TALMOR_LEVELDATA_PAIREDMOVES_H
#define TALMOR_LEVELDATA_PAIREDMOVES_H

// The body-carry level: the animated soldiers' skin with a carry marker, its states naming an
// animation set of the carried loop and the drops, the grab, grabbed, pick-up and picked-up
// animations, a grab point naming them (no offset, no turn), the start-point blueprint that puts
// the players on that skin, and one german soldier on it for the players to kill and carry.

#include "tools/leveldata/talmor_leveldata_vertebrates.h"

static const u32 TALMOR_LEVELDATA_PAIRED_SOLDIER_GUID = 12650;
static const u32 TALMOR_LEVELDATA_PAIRED_GRAB_POINT = 0x51A7B200u;
static const Kelto_Vector_3 TALMOR_LEVELDATA_PAIRED_SOLDIER_POSITION(-4.0f, 0.0f, 4.0f);
// A marker name of the hash the actors look their carry node up by (0x888689A5).
static const char* const TALMOR_LEVELDATA_PAIRED_CARRY_MARKER = "CarryNode0_bpifofs";
static const char* const TALMOR_LEVELDATA_PAIRED_ANIMATIONS[4] = {"Paired_Grab", "Paired_Grabbed", "Paired_Pickup",
                                                                  "Paired_Pickedup"};
// The animation set the level's states name, and the dead's (0x3FC08A29): a body's carried loop,
// the two ways it is put down and the carrier's drop.
static const u32 TALMOR_LEVELDATA_PAIRED_ANIMATION_SET = 0x51A7B201u;
static const char* const TALMOR_LEVELDATA_PAIRED_BODY_ANIMATIONS[4] = {"Paired_Carried", "Paired_Dropped",
                                                                       "Paired_DroppedOther", "Paired_Drop"};

// The animated soldiers' states, each naming the level's animation set.
inline void Talmor_LevelData_WritePairedStates(Kelto_Chunk_Stream& rxStream)
{
    Talmor_Actor_AnimStateData_Single xIdle;
    xIdle.m_uAnimationHash = Kelto_GetHashID(TALMOR_LEVELDATA_VERTEBRATE_IDLE);
    xIdle.m_uFirstValue = TALMOR_LEVELDATA_PAIRED_ANIMATION_SET;
    xIdle.m_uSecondValue = TALMOR_LEVELDATA_PAIRED_ANIMATION_SET;
    // A hit plays the level soldiers' hit reaction (no body zone has one).
    xIdle.m_uFlinchBlueprintHash = TALMOR_LEVELDATA_SQUAD_SOLDIER_HIT_REACTION;
    Talmor_Actor_AnimStateData_Single xWalk = xIdle;
    xWalk.m_uAnimationHash = Kelto_GetHashID(TALMOR_LEVELDATA_VERTEBRATE_WALK);
    // The same for empty hands and for the players' rifle (the shooter holds it).
    for (const u32 uWeapon : {(u32)KELTO_HASH_ID_UNSET, TALMOR_LEVELDATA_RIFLE_BLUEPRINT})
        Talmor_LevelData_WriteStillAndMovingStates(rxStream, uWeapon, xIdle, xWalk);
}

// The grab point's record, one of the context moves' blueprints (their type, 0x43563E73): the four
// animations by name, no offset and no turn.
inline void Talmor_LevelData_WritePairedGrabPoint(Kelto_Chunk_Stream& rxStream)
{
    static const u32 s_auKeys[4] = {0x50942464u, 0x1BA0DD29u, 0xA89D4714u, 0x27372727u};
    rxStream << TALMOR_LEVELDATA_PAIRED_GRAB_POINT << (u32)10 << TALMOR_LEVELDATA_PAIRED_GRAB_POINT << (u32)0 << (s32)4;
    for (u32 u = 0; u < 4; ++u)
        rxStream << s_auKeys[u] << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3
                 << Kelto_GetHashID(TALMOR_LEVELDATA_PAIRED_ANIMATIONS[u]);
}

inline void Talmor_LevelData_WritePairedMoves(Kelto_Chunk_Stream& rxStream)
{
    // The animated soldiers' skin and animations, with states of their own (a weapon's states come once).
    const s32 iBones = TALMOR_LEVELDATA_VERTEBRATE_SKIN_BONES;
    Talmor_LevelData_WriteSkinChunk(rxStream, TALMOR_LEVELDATA_VERTEBRATE_SKIN, 14, iBones);
    Talmor_LevelData_WriteVertebrateSectionBoxes(rxStream);
    Talmor_LevelData_WriteRootMotionAnimChunk(rxStream, TALMOR_LEVELDATA_VERTEBRATE_IDLE, iBones, 2.0f, true, 0.0f);
    Talmor_LevelData_WriteRootMotionAnimChunk(rxStream, TALMOR_LEVELDATA_VERTEBRATE_WALK, iBones, 1.0f, true,
                                              TALMOR_LEVELDATA_VERTEBRATE_WALK_DISTANCE);
    Talmor_LevelData_WriteRootMotionAnimChunk(rxStream, TALMOR_LEVELDATA_VERTEBRATE_PLACEHOLDER, iBones, 1.0f, false, 0.0f);
    Talmor_LevelData_WritePairedStates(rxStream);
    // The carry marker sits on the skin's top bone, a little in front of it.
    rxStream.BeginChunk(KELTO_CHUNK_ID('H', 'M', 'P', 'T'), 0, 0);
    rxStream << 1;
    Talmor_LevelData_WriteString(rxStream, TALMOR_LEVELDATA_VERTEBRATE_SKIN);
    rxStream << 0.0f << 0.0f << 0.3f;
    for (int i = 0; i < 9; ++i)
        rxStream << (i % 4 == 0 ? 1.0f : 0.0f);
    rxStream << (s32)(TALMOR_LEVELDATA_VERTEBRATE_SKIN_BONES - 1);
    Talmor_LevelData_WriteString(rxStream, TALMOR_LEVELDATA_PAIRED_CARRY_MARKER);
    rxStream.EndChunk();
    for (const char* szAnimation : TALMOR_LEVELDATA_PAIRED_ANIMATIONS)
        Talmor_LevelData_WriteRootMotionAnimChunk(rxStream, szAnimation, TALMOR_LEVELDATA_VERTEBRATE_SKIN_BONES, 1.0f,
                                                  false, 0.0f);
    for (const char* szAnimation : TALMOR_LEVELDATA_PAIRED_BODY_ANIMATIONS)
        Talmor_LevelData_WriteRootMotionAnimChunk(rxStream, szAnimation, TALMOR_LEVELDATA_VERTEBRATE_SKIN_BONES, 1.0f,
                                                  false, 0.0f);
    Talmor_LevelData_WriteVertebrateBlueprints(rxStream);

    rxStream.BeginChunk(KELTO_CHUNK_ID('B', 'L', 'U', 'E'), 0, 0);
    rxStream << (u32)3 << (s32)1;
    static const u32 s_auBodyKeys[4] = {0x1661BDB9u, 0xDC07AA3Au, 0x965F8A31u, 0x8E398EB5u};
    rxStream << 0x29B7D08Bu << (s32)2;
    for (u32 uSet : {TALMOR_LEVELDATA_PAIRED_ANIMATION_SET, 0x3FC08A29u})
    {
        rxStream << uSet << (u32)10 << uSet << (u32)0 << (s32)4;
        for (u32 u = 0; u < 4; ++u)
            rxStream << s_auBodyKeys[u] << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3
                     << Kelto_GetHashID(TALMOR_LEVELDATA_PAIRED_BODY_ANIMATIONS[u]);
    }
    rxStream << (u32)0;
    // The level has no start-point entities: the players fall back on the "base" start-point
    // blueprint, which every level on this skin points at the players' kind on it, so they carry
    // a body at the skin's marker.
    rxStream.EndChunk();

    const bool bListsWereUp = Kelto_ClassifiedList_System::IsInitialised();
    if (!bListsWereUp)
        Kelto_ClassifiedList_System::Initialise();
    Talmor_LevelData_WriteActor(rxStream, TALMOR_LEVELDATA_PAIRED_SOLDIER_GUID, TALMOR_LEVELDATA_PAIRED_SOLDIER_POSITION,
                                Talmor_ServerEntity_Squad_Infantry::uALLEGIANCE_GERMAN, false,
                                TALMOR_LEVELDATA_VERTEBRATE_SOLDIER_BLUEPRINT);
    if (!bListsWereUp)
        Kelto_ClassifiedList_System::Shutdown();
}

#endif
