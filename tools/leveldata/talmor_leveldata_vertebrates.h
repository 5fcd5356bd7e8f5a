#ifndef TALMOR_LEVELDATA_VERTEBRATES_H
#define TALMOR_LEVELDATA_VERTEBRATES_H

// The animated soldiers' level: a skin of a few bones, its standing and walking animations with
// root tracks and the state data that names them, and two german soldiers without brains.
// The first one's blueprint names the skin as its body, so its client twin's animation handler
// builds an animation on it. The second one's body is a skin set whose head set names a head
// skin the level does not carry: its twin reports the missing slot-1 skin and plays on its body.

#include "tools/leveldata/talmor_leveldata_animationchunks.h"
#include "tools/leveldata/talmor_leveldata_animstatechunks.h"
#include "tools/leveldata/talmor_leveldata_squads.h"
#include "tools/leveldata/talmor_leveldata_writer.h"

// A bone's index is its hit location, whose hit region is the zone class a bullet's damage response reads:
// the skin's body bones are the hips (hit location 0), the torso (1), the neck (2) and the head (3), and its
// legs are hit location 15, a leg's. The hips and the bones between the head and the legs carry no hit box;
// the others are there only for the legs' index.
static const s32 TALMOR_LEVELDATA_VERTEBRATE_SKIN_BONES = 16;
static const s32 TALMOR_LEVELDATA_VERTEBRATE_HEAD_BONE = 3;
static const s32 TALMOR_LEVELDATA_VERTEBRATE_LEGS_BONE = 15;
static const u32 TALMOR_LEVELDATA_VERTEBRATE_SOLDIER_GUID = 8550;
static const u32 TALMOR_LEVELDATA_VERTEBRATE_HEADLESS_GUID = 8551;
static const u32 TALMOR_LEVELDATA_VERTEBRATE_SOLDIER_BLUEPRINT = 0x51A79001u;
static const u32 TALMOR_LEVELDATA_VERTEBRATE_HEADLESS_BLUEPRINT = 0x51A79002u;
static const u32 TALMOR_LEVELDATA_VERTEBRATE_BODY_SET = 0x51A79010u;
static const u32 TALMOR_LEVELDATA_VERTEBRATE_HEAD_SET = 0x51A79011u;
static const u32 TALMOR_LEVELDATA_VERTEBRATE_MISSING_HEAD_SKIN = 0x51A790FEu;
// The soldiers' animations: standing (2 s) and walking 1.5 m in its 1 s, and the weapon group's
// placeholder (a name of hash 0x2370C850).
static const char* const TALMOR_LEVELDATA_VERTEBRATE_IDLE = "VertebrateSoldier_Idle";
static const char* const TALMOR_LEVELDATA_VERTEBRATE_WALK = "VertebrateSoldier_Walk";
static const char* const TALMOR_LEVELDATA_VERTEBRATE_PLACEHOLDER = "placeholder_impusrd";
static const f32 TALMOR_LEVELDATA_VERTEBRATE_WALK_DISTANCE = 1.5f;
static const Kelto_Vector_3 TALMOR_LEVELDATA_VERTEBRATE_SOLDIER_POSITION(4.0f, 0.0f, -8.0f);
static const Kelto_Vector_3 TALMOR_LEVELDATA_VERTEBRATE_HEADLESS_POSITION(-4.0f, 0.0f, -8.0f);

// A "BLUE" chunk of the two soldiers' kinds (type "actor", each naming its body and, when one is
// given, its loadout) and of the skin sets (a body set of one variant with its head set, and that
// head set).
void Talmor_LevelData_WriteVertebrateBlueprints(Kelto_Chunk_Stream& rxStream, u32 uLoadout = 0);

// One "pasd" chunk for the weapon given: every cell present, the still one at speed 0 and the moving
// one at every other speed, in every aiming and movement state.
void Talmor_LevelData_WriteStillAndMovingStates(Kelto_Chunk_Stream& rxStream, u32 uWeaponHash,
                                                const Talmor_Actor_AnimStateData_Single& rxStill,
                                                const Talmor_Actor_AnimStateData_Single& rxMoving);

// The state animations of a soldier without a weapon (the states of no weapon, hash 0), or of the
// weapon given: standing at speed 0, walking at every other speed, in every aiming and movement state,
// each naming the hit-reaction blueprint and the animation set (the moves' animations) given (none
// by default).
void Talmor_LevelData_WriteVertebrateStates(Kelto_Chunk_Stream& rxStream, u32 uWeaponHash = KELTO_HASH_ID_UNSET,
                                            u32 uFlinchBlueprint = 0, u32 uAnimationSet = 0);

// The soldiers' hit boxes ("HSBB"), one a bone in the bone's own space (the model's -y is up): the
// legs (on the legs' bone), the torso, the neck and the head, one over the other up to the eyes and
// just over them, so that a ray anywhere along the body meets one and a ray through the head meets
// the head's bone (3) alone; the other bones' boxes are marked as none.
void Talmor_LevelData_WriteVertebrateSectionBoxes(Kelto_Chunk_Stream& rxStream,
                                                const char* szSkin = TALMOR_LEVELDATA_VERTEBRATE_SKIN);

// The soldiers' animations alone, which any skin of as many bones plays.
void Talmor_LevelData_WriteVertebrateClips(Kelto_Chunk_Stream& rxStream);

// The skin with its hit boxes, its animations and the state data that names them, without the soldiers.
void Talmor_LevelData_WriteVertebrateAnimations(Kelto_Chunk_Stream& rxStream);

// The soldiers carry the loadout given, whose weapon's states the level carries as well: the
// animation handler looks a soldier's states up by the weapon it holds.
void Talmor_LevelData_WriteVertebrates(Kelto_Chunk_Stream& rxStream, u32 uLoadout, u32 uWeapon);

#endif
