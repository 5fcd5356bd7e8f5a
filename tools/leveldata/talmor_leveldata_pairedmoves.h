#ifndef TALMOR_LEVELDATA_PAIREDMOVES_H
#define TALMOR_LEVELDATA_PAIREDMOVES_H

// The body-carry level: the animated soldiers' skin with a carry marker, its states naming an
// animation set of the carried loop and the drops, the grab, grabbed, pick-up and picked-up
// animations, a grab point naming them (no offset, no turn), the start-point blueprint that puts
// the players on that skin, and one german soldier on it for the players to kill and carry.

#include "tools/leveldata/talmor_leveldata_vertebrates.h"
#include "tools/leveldata/talmor_leveldata_writer.h"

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
void Talmor_LevelData_WritePairedStates(Kelto_Chunk_Stream& rxStream);

// The grab point's record, one of the context moves' blueprints (their type, 0x43563E73): the four
// animations by name, no offset and no turn.
void Talmor_LevelData_WritePairedGrabPoint(Kelto_Chunk_Stream& rxStream);

void Talmor_LevelData_WritePairedMoves(Kelto_Chunk_Stream& rxStream);

#endif
