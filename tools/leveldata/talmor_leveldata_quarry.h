#ifndef TALMOR_LEVELDATA_QUARRY_H
#define TALMOR_LEVELDATA_QUARRY_H

// The default level's fight: a squad of eight german soldiers patrolling a line across the quarry
// floor's waypoint graph, 12 m in front of the players' start points, each on the animated
// soldiers' skin with its muzzle marker and hit boxes, carrying the soldiers' rifle, with a low
// cover point 2 m in front of each post, one 1 m behind it on either side facing that end of the
// line (the flank's), and one 3 m behind it facing the players (the line to fall back to). They
// see through one cone of 30 m, but for one dozing soldier that sees 4 m until it is no longer
// passive and learns of the players from its squad mates' sightings; each one's tree is a
// Continuous (a priority selector that keeps looking) over the fight and a Wander round its post,
// beside a React To Grenade that gets it away from a grenade landing near it (while it does, the
// Continuous holds the soldier at nothing else). It hears shots within 40 m.
// The fight, once Has Threat passes: Set Variables alert the soldier and make the threat its
// target; it chooses the nearest free cover point within 10 m (other than the one it stands at)
// that covers it from the threat and walks to it (or keeps the one it chose last when there is none);
// then, for as long as it has a threat, it takes on its squad's role and the threat as its
// target and fires a magazine at the brain's current threat in bursts, then reloads. It holds the
// point from its choice on, through the walk there and the fight from it (no other soldier chooses
// a held point). While it fires it watches its cover: a soldier whose point no longer covers it
// from the threat (flanked, round either end of the line), or that has been hit there, while a
// free one within reach does, chooses again after its burst and moves there. After each magazine
// a wounded soldier (under fire) also moves to another free point that covers it: one of the line
// behind, or a fallen comrade's. The players' actors stand on the same skin (the start points name
// their kind) and hold the players' rifle.
// A soldier that a bullet would kill falls hurt instead (the rounds are bullets) and bleeds; its
// squad sends a mate, whose tree's rescue (before the fight) claims it, walks to its side and
// resuscitates it.
// Each soldier's death counts up the level's objective (its "died" event sends the increment);
// when all eight are dead the objective completes and its "complete" event sends the level's
// END_LEVEL (completed, reason 0) to the server, which ends the match as a completed level. Two
// players down end it as the co-op rules end a lost one.

#include <cstring>
#include <iterator>

#include "kelto/independent/entity/objective/kelto_serverentity_objective.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/conditions/vesk_behaviourparams_btc_canchoosenode.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/conditions/vesk_behaviourparams_btc_condition.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/conditions/vesk_behaviourparams_btc_healthcheck.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/conditions/vesk_behaviourparams_btc_providescoverfrom.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_lookat.h"
#include "project/talmor/game/independent/actor/vertebrates/talmor_vertebrate_animationhandler.h"
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_moves_paired.h"
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_moves_ai.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "tools/leveldata/talmor_leveldata_choosetrees.h"
#include "tools/leveldata/talmor_leveldata_effectchunks.h"
#include "tools/leveldata/talmor_leveldata_firingsoldiers.h"
#include "tools/leveldata/talmor_leveldata_levelsounds.h"
#include "tools/leveldata/talmor_leveldata_writer.h"

static const u32 TALMOR_LEVELDATA_QUARRY_SOLDIERS = 8;
// The larger squad of the performance test level: four such lines, one behind another.
static const u32 TALMOR_LEVELDATA_LARGE_SQUAD_SOLDIERS = 32;
static const u32 TALMOR_LEVELDATA_QUARRY_FIRST_SOLDIER_GUID = 14000;
static const u32 TALMOR_LEVELDATA_QUARRY_SQUAD_GUID = 14100;
static const u32 TALMOR_LEVELDATA_QUARRY_OBJECTIVE_GUID = 14101;
// The cover points, one 2 m in front of each soldier's post, facing the players (+z) and covering
// within 60 degrees either side, so that each covers its soldier from both start points.
static const u32 TALMOR_LEVELDATA_QUARRY_FIRST_COVER_GUID = 14102;
static const f32 TALMOR_LEVELDATA_QUARRY_FRONT_COVER_ANGLE = 120.0f;
static const f32 TALMOR_LEVELDATA_QUARRY_COVER_AHEAD = 2.0f;
// The flank's cover points, one 1 m behind and 1 m to the right (+x) of each post, facing +x and
// covering within 45 degrees either side: they give no cover from the players' start points, only
// from a player who came round the line's right end. Their mirror images on the left (-x) cover
// from a player who came round its left end.
static const u32 TALMOR_LEVELDATA_QUARRY_FIRST_FLANK_COVER_GUID = 14110;
static const u32 TALMOR_LEVELDATA_QUARRY_FIRST_LEFT_FLANK_COVER_GUID = 14120;
// The line to fall back to: a cover point 3 m behind each post, facing the players and covering
// as the front points do.
static const u32 TALMOR_LEVELDATA_QUARRY_FIRST_FALLBACK_COVER_GUID = 14130;
static const f32 TALMOR_LEVELDATA_QUARRY_FALLBACK_BEHIND = 3.0f;
// A choice of cover takes a point at least this far from where the soldier stands: another one.
static const f32 TALMOR_LEVELDATA_QUARRY_COVER_MIN_RANGE = 1.0f;
static const f32 TALMOR_LEVELDATA_QUARRY_FLANK_COVER_BEHIND = 1.0f;
static const f32 TALMOR_LEVELDATA_QUARRY_FLANK_COVER_RIGHT = 1.0f;
static const u32 TALMOR_LEVELDATA_QUARRY_SOLDIER_BLUEPRINT = 0x51A7D001u;
// The players' actors' kind: the soldiers' skin, no brain.
static const u32 TALMOR_LEVELDATA_QUARRY_PLAYER_BLUEPRINT = 0x51A7D002u;
static const u32 TALMOR_LEVELDATA_QUARRY_VISION_BLUEPRINT = 0x51A7D003u;
static const u32 TALMOR_LEVELDATA_QUARRY_LOADOUT_BLUEPRINT = 0x51A7D004u;
static const u32 TALMOR_LEVELDATA_QUARRY_RIFLE_BLUEPRINT = 0x51A7D005u;
static const u32 TALMOR_LEVELDATA_QUARRY_TREE = 0x51A7D010u;
// Each soldier carries grenades.
static const s32 TALMOR_LEVELDATA_QUARRY_SOLDIER_GRENADES = 3;
// The speed its grenade leaves a soldier's hand at (metres a second), and how near its threat's
// bearing the soldier turns before it throws (degrees).
static const f32 TALMOR_LEVELDATA_QUARRY_GRENADE_THROW_SPEED = 16.0f;
static const f32 TALMOR_LEVELDATA_QUARRY_THROW_AIM_DEGREES = 5.0f;
// The squad's dozing soldier: one of the line (the fourth from the left, 13 m from either start
// point) whose eyes reach 4 m while it is passive, so that it learns of the players from its
// squad mates; once it is suspicious or more it sees as they do.
static const u32 TALMOR_LEVELDATA_QUARRY_DOZING_SOLDIER = 3;
static const u32 TALMOR_LEVELDATA_QUARRY_DOZING_BLUEPRINT = 0x51A7D006u;
static const u32 TALMOR_LEVELDATA_QUARRY_DOZING_VISION_BLUEPRINT = 0x51A7D007u;
static const f32 TALMOR_LEVELDATA_QUARRY_DOZING_VISION_RANGE = 4.0f;
// The owner blueprint's keys naming its vision when suspicious, alert and aggressive.
static const u32 TALMOR_LEVELDATA_QUARRY_AWAKE_VISION_KEYS[] = {0xA847B0DDu, 0xCFFD63DCu, 0xE4B09184u};
// A soldier that a bullet would kill falls hurt instead, as often as the game lets one fall (one
// soldier in any 30 s), and lies bleeding for its squad to come for it.
static const f32 TALMOR_LEVELDATA_QUARRY_INCAPACITATION_CHANCE = 100.0f;
// The rounds' key naming the damage type of their hits.
static const u32 TALMOR_LEVELDATA_QUARRY_ROUNDS_DAMAGE_TYPE_KEY = 0xFF85A8EFu;
// What the soldiers hear: shots within 40 m (the whole floor), a grenade's fizz within 8 m (round
// where it comes down, not across the floor where their own squad's grenades land). Their
// hearing is the same in every alert state (the owner blueprint's keys naming it, passive first).
static const u32 TALMOR_LEVELDATA_QUARRY_HEARING_BLUEPRINT = 0x51A7D008u;
static const u32 TALMOR_LEVELDATA_QUARRY_HEARING_KEYS[] = {0xAFB280A7u, 0xE80379DDu, 0x1A47FADCu, 0x246C5A84u};
static const f32 TALMOR_LEVELDATA_QUARRY_GUNFIRE_HEARING = 40.0f;
static const f32 TALMOR_LEVELDATA_QUARRY_GRENADE_HEARING = 8.0f;
// The sound events the AI hears: each rifle's shot (gunfire) and a flying grenade's fizz (a
// grenade), on one sample each.
static const char* const TALMOR_LEVELDATA_QUARRY_SHOT_SOUND = "QuarryRifleShot";
static const char* const TALMOR_LEVELDATA_QUARRY_GRENADE_SOUND = "QuarryGrenadeFuse";
static const u32 TALMOR_LEVELDATA_QUARRY_GUNFIRE_TYPE = 2u;
static const u32 TALMOR_LEVELDATA_QUARRY_GRENADE_TYPE = 0x10005u;
// The rifles' fire sounds (the weapon blueprint's sounds of a use's start and of a shot): a copy of
// a player's rifle here only starts its uses, the soldiers' rifles fire their shots here.
static const u32 TALMOR_LEVELDATA_QUARRY_FIRE_SOUND_KEYS[] = {0xBBAAEC04u, 0x4826103Fu};
// The grenade's fuse: its fizz is heard every 2 s from its throw (the report interval of a moving
// sound; not as it leaves the thrower's hand), the first time by when a throw has landed, and the
// soldiers near it have a second and more to get away before it goes off.
static const f32 TALMOR_LEVELDATA_QUARRY_GRENADE_FUSE = 3.5f;
// On the quarry's gravel a grenade that lands rolls on at a walking pace at most, so that it goes
// off about where the soldiers heard it come down.
static const f32 TALMOR_LEVELDATA_QUARRY_GRENADE_ROLL_SPEED = 1.0f;
// The grenade's blast, the soldiers' and the players' alike: a grenade within about 2 m of a standing
// actor deals all of its 100 (a player's whole health: it is downed, a soldier killed), and it
// hurts less the farther off it goes, nothing from 5 m on. The radii are measured to the nearest
// side of the victim's body, not its middle.
static const f32 TALMOR_LEVELDATA_QUARRY_GRENADE_DAMAGE = 100.0f;
static const f32 TALMOR_LEVELDATA_QUARRY_GRENADE_FULL_RADIUS = 1.5f;
static const f32 TALMOR_LEVELDATA_QUARRY_GRENADE_NONE_RADIUS = 5.0f;
// A soldier's reaction to a grenade near it: a dive of 2.5 m in its second, forwards or
// backwards and to either side (the move's keys for a way away in front of it or behind it, on
// its +x or -x side), 45 degrees off its facing, so that it goes the way away it chose rather
// than straight along its facing; or a crouch where it stands when no way leads away.
static const char* const TALMOR_LEVELDATA_QUARRY_DIVES[2][2] = {
    {"QuarrySoldier_DiveForward", "QuarrySoldier_DiveForwardNegative"},
    {"QuarrySoldier_DiveBack", "QuarrySoldier_DiveBackNegative"}};
static const char* const TALMOR_LEVELDATA_QUARRY_COWER = "QuarrySoldier_Cower";
static const f32 TALMOR_LEVELDATA_QUARRY_DIVE_DISTANCE = 2.5f;
// The reaction move tweens its dive in over its first 0.2 s and out over its last 0.2 s, weighing
// the root's steady speed up from and down to nothing there: the soldier covers the root track's
// length less 0.2 s of it, so the track goes that much farther than the dive is to carry it.
static const f32 TALMOR_LEVELDATA_QUARRY_DIVE_LENGTH = 1.0f;
static const f32 TALMOR_LEVELDATA_QUARRY_DIVE_TWEEN = 0.2f;
static const f32 TALMOR_LEVELDATA_QUARRY_DIVE_ROOT_DISTANCE =
    TALMOR_LEVELDATA_QUARRY_DIVE_DISTANCE * TALMOR_LEVELDATA_QUARRY_DIVE_LENGTH /
    (TALMOR_LEVELDATA_QUARRY_DIVE_LENGTH - TALMOR_LEVELDATA_QUARRY_DIVE_TWEEN);
// Once the grenade has gone off, a soldier that got away from it looks around where it landed
// (standing still, 2 s) before it goes back to the fight.
static const char* const TALMOR_LEVELDATA_QUARRY_LOOK_AROUND = "QuarrySoldier_LookAround";
static const f32 TALMOR_LEVELDATA_QUARRY_LOOK_AROUND_LENGTH = 2.0f;
// The brain's "Reacting To Grenade", raised while the soldier gets away from a grenade.
static const u32 TALMOR_LEVELDATA_QUARRY_REACTING_TO_GRENADE = 0x63578C9Bu;
// The soldiers' rifle: bursts of three at ten rounds a second from a magazine of six, 2 damage a
// round. The players' rifle (the loadout every level offers) deals 50, two hits to a soldier.
static const f32 TALMOR_LEVELDATA_QUARRY_SOLDIER_RIFLE_DAMAGE = 2.0f;
static const f32 TALMOR_LEVELDATA_QUARRY_PLAYER_RIFLE_DAMAGE = 50.0f;
// Where a player's bullet strikes sets what it does (the weapon difficulty's responses by zone class,
// of the one difficulty the level names, "medium"): a hit round the head (zone classes 8 and 9; the
// soldiers' head bone is of class 9) that does not kill does half as much again, a limb's (up to 7)
// three quarters, the body's (any other) the rifle's own. The weapon difficulty names a response for
// each of five groups of zone classes (up to 3, 4 to 7, 8, 9, any other) by these keys.
static const f32 TALMOR_LEVELDATA_QUARRY_HEAD_DAMAGE_MULTIPLIER = 1.5f;
static const f32 TALMOR_LEVELDATA_QUARRY_LIMB_DAMAGE_MULTIPLIER = 0.75f;
static const char* const TALMOR_LEVELDATA_QUARRY_HEAD_RESPONSE = "QuarryHeadResponse";
static const char* const TALMOR_LEVELDATA_QUARRY_LIMB_RESPONSE = "QuarryLimbResponse";
static const char* const TALMOR_LEVELDATA_QUARRY_DIFFICULTY = "medium";
static const u32 TALMOR_LEVELDATA_ZONE_RESPONSE_KEYS[5] = {0xBFC56AF6u, 0xC8D6E744u, 0x3596B2C8u, 0xF19D69E9u,
                                                           0x1D2FEA2Eu};
// The blood of a hit actor (its type and blueprint of one hash) and the decal set it names, the
// render data's blood splats.
static const u32 TALMOR_LEVELDATA_QUARRY_BLOOD_BLUEPRINT = 0xBCA00068u;
static const u32 TALMOR_LEVELDATA_QUARRY_BLOOD_DECAL_SET = 0x5E70u;
// A round of the soldiers' rifle that misses: its rounds (of their own, as many to a store as the
// players') leave a tracer (an effect of one trail), and a round passing within 1 m of a soldier or
// 2 m of a player is told to it as a near miss. The rounds are the level's own: the level's tracer
// is not there once another level is played, and the rounds every level shares name none.
static const u32 TALMOR_LEVELDATA_QUARRY_ROUNDS_BLUEPRINT = 0x51A7D026u;
static const u32 TALMOR_LEVELDATA_QUARRY_TRACER_EFFECT = 0x51A7D022u;
static const u32 TALMOR_LEVELDATA_QUARRY_TRACER_TRAIL = 0x51A7D023u;
static const u32 TALMOR_LEVELDATA_QUARRY_ROUNDS_TRAIL_KEY = 0x4C0F397Cu;
static const u32 TALMOR_LEVELDATA_QUARRY_NEAR_MISS_SOLDIER_KEY = 0x8A470DB2u;
static const u32 TALMOR_LEVELDATA_QUARRY_NEAR_MISS_PLAYER_KEY = 0x951AD31Au;
static const f32 TALMOR_LEVELDATA_QUARRY_NEAR_MISS_SOLDIER = 1.0f;
static const f32 TALMOR_LEVELDATA_QUARRY_NEAR_MISS_PLAYER = 2.0f;
// The armed states' hit reaction: a hit anywhere plays the torso's reaction, the soldiers' rifle's
// reactions choosing it by the side the hit came from (one short flinch of the skin for each).
static const u32 TALMOR_LEVELDATA_QUARRY_HIT_REACTION = 0x51A7D020u;
static const char* const TALMOR_LEVELDATA_QUARRY_HIT_ZONES[] = {"Torso", "Head", "Arms", "Legs"};
static const u32 TALMOR_LEVELDATA_QUARRY_WEAPON_REACTIONS = 0x51A7D024u;
static const u32 TALMOR_LEVELDATA_QUARRY_HIT_SET = 0x51A7D025u;
static const u32 TALMOR_LEVELDATA_QUARRY_WEAPON_REACTION_TYPE = 1672225410u;
static const u32 TALMOR_LEVELDATA_QUARRY_WEAPON_REACTION_SET_KEY = 0xB039C7ADu;
static const u32 TALMOR_LEVELDATA_QUARRY_WEAPON_REACTION_HIT_KEY = 1628804839u;
static const char* const TALMOR_LEVELDATA_QUARRY_FLINCHES[][2] = {{"FrontHit", "QuarrySoldier_FlinchFront"},
                                                                  {"BackHit", "QuarrySoldier_FlinchBack"},
                                                                  {"LeftHit", "QuarrySoldier_FlinchLeft"},
                                                                  {"RightHit", "QuarrySoldier_FlinchRight"}};
static const f32 TALMOR_LEVELDATA_QUARRY_FLINCH_LENGTH = 0.5f;
// The armed states' animation set: the moves of a resuscitation (its start, loop and end), which
// the skin plays as its placeholder.
static const u32 TALMOR_LEVELDATA_QUARRY_ANIMATION_SET = 0x51A7D021u;
static const u32 TALMOR_LEVELDATA_QUARRY_RESUSCITATION_KEYS[] = {Talmor_Move_ResuscitationStart::uKEY,
                                                                 Talmor_Move_ResuscitationLoop::uKEY,
                                                                 Talmor_Move_ResuscitationEnd::uKEY};
// The static-message blocks after the level's block 0: a soldier's death counts up the
// objective, the objective's completion ends the level.
static const u16 TALMOR_LEVELDATA_QUARRY_INCREMENT_BLOCK = 1;
static const u16 TALMOR_LEVELDATA_QUARRY_END_LEVEL_BLOCK = 2;
// The soldiers' line: across x on the floor's waypoint graph (-8 to 8 on x and z), 12 m in front
// of (towards -z of) the start points at z 4. Each patrols within 3 m of its post. The quarry's
// floor goes on 16 m behind the line (four more rows of the graph): a soldier has room there to
// get away from a grenade that lands in front of it, more than the 15 m it flees.
static const int TALMOR_LEVELDATA_QUARRY_GRID_ROWS_BEHIND = 4;
static const f32 TALMOR_LEVELDATA_QUARRY_LINE_Z = -8.0f;
static const f32 TALMOR_LEVELDATA_QUARRY_LINE_SPACING = 2.0f;
static const f32 TALMOR_LEVELDATA_QUARRY_PATROL_RADIUS = 3.0f;
// The brain's variables the soldiers' tree writes: its alert state ("Alert", 2, once it perceives
// a threat), its current role, taken from the one its squad would like it to have, and its current
// target, the threat's GUID.
static const u32 TALMOR_LEVELDATA_QUARRY_ALERT_STATE = 0x2423AA43u;
static const s32 TALMOR_LEVELDATA_QUARRY_ALERTED = 2;
static const u32 TALMOR_LEVELDATA_QUARRY_CURRENT_ROLE = 0x175A5BC7u;
static const u32 TALMOR_LEVELDATA_QUARRY_CURRENT_TARGET = 0x29E3E387u;
static const u32 TALMOR_LEVELDATA_QUARRY_DESIRED_ROLE = 0xDDAC0746u;
// The brain's variables of a rescue: whether its squad sent it to a mate lying hurt ("Use Rescue
// Behaviour"), and the place beside that mate it rescues it from ("Rescue Position").
static const u32 TALMOR_LEVELDATA_QUARRY_USE_RESCUE = 0xD31CDA14u;
static const u32 TALMOR_LEVELDATA_QUARRY_RESCUE_POSITION = 0x181C9CC1u;
// The point 1.5 m further out from the mate than that place ("Rescue Approach Position"): from there
// the walk to the place comes in from the mate's side, clear of its head and feet.
static const u32 TALMOR_LEVELDATA_QUARRY_RESCUE_APPROACH_POSITION = 0xD5F35748u;
// A rescuer within 1.5 m of the place beside the mate is beside it. The place lies 1 m out from the
// mate and the approach point 2.5 m, and a walk to the place runs into the mate's body when it comes
// from the mate's other side or past its head or feet: a rescuer stopped against the body is within
// 2 m of the place (1.5-1.7 m in the fights watched) and farther from the approach point than the
// mate is, and is beside it as well.
static const f32 TALMOR_LEVELDATA_QUARRY_AGAINST_MATE_RANGE = 2.0f;
static const f32 TALMOR_LEVELDATA_QUARRY_MATE_TO_APPROACH = 2.5f;
// How often a firing soldier looks again whether its cover still covers it from its threat.
static const f32 TALMOR_LEVELDATA_QUARRY_COVER_WATCH_SECONDS = 0.5f;
// How near its point a soldier stands that holds it.
static const f32 TALMOR_LEVELDATA_QUARRY_AT_COVER_RANGE = 1.5f;
// The node type of Can Choose Object.
static const u32 TALMOR_LEVELDATA_QUARRY_CAN_CHOOSE_NODE_TYPE = 919;
// The soldier's health when it took the point it holds, beside the chosen point on the fight's
// board, and the physical object's "Current Health" property it is read from.
static const Kelto_Any_BlackboardVar TALMOR_LEVELDATA_QUARRY_HEALTH_AT_COVER(TALMOR_LEVELDATA_CHOOSE_CHOSEN.m_uBlackboardHashID,
                                                                           0x51A78A42u);
static const u32 TALMOR_LEVELDATA_QUARRY_CURRENT_HEALTH_PROPERTY = 0x4E55459Du;

// The position of the brain's current threat.
Vesk_MetaValue Talmor_LevelData_QuarryThreatPosition();

// The choice of cover: the nearest free cover point within 10 m, not the one it stands at, that
// covers its user from the current threat. A point another soldier holds is not free.
Vesk_BehaviourParams* Talmor_LevelData_QuarryChooseCover();

// Can Choose Object of the same choice: the choice's fields as the action writes them, read back
// into the condition by the game's item factories (as the server reads them).
Vesk_BehaviourParams* Talmor_LevelData_QuarryCanChooseCover();

// The owner's "Current Health".
Vesk_MetaValue Talmor_LevelData_QuarryOwnerHealth();

// A line of eight, and each further eight in a line 2 m nearer the players.
Kelto_Vector_3 Talmor_LevelData_QuarrySoldierPosition(u32 uIndex);

std::vector<Talmor_LevelData_MessageBlock> Talmor_LevelData_QuarryMessageBlocks();

// A "BLUE" chunk of the level's kinds: the soldiers' and the players' actors, the soldiers'
// vision and the friendly-fire test, both loadouts and both rifles, and the start points (the
// players' slots as every level has them) naming the players' kind.
void Talmor_LevelData_WriteQuarryBlueprints(Kelto_Chunk_Stream& rxStream);

// A Set Variable writing the brain's variable of that ID from the given value.
Vesk_BehaviourParams* Talmor_LevelData_QuarrySetVariable(u32 uVariable, const Vesk_MetaValue& xValue);

// A Set Variable copying one of the brain's variables into another.
Vesk_BehaviourParams* Talmor_LevelData_QuarryCopyVariable(u32 uVariable, u32 uFrom);

// A walk to one of the brain's rescue places (its variable), which it reads as the walk sets off.
Vesk_BehaviourParams* Talmor_LevelData_QuarryRescueWalk(u32 uPlace);

// The distance from the soldier to one of the brain's rescue places, as the place is now, against a
// range.
Vesk_BehaviourParams* Talmor_LevelData_QuarryRangeToRescuePlace(u32 uPlace, s32 iComparison, f32 fRange);

// Whether the soldier stands beside the mate: near the place beside it, or against the mate's body.
Vesk_BehaviourParams* Talmor_LevelData_QuarryBesideMate();

// Getting to the mate's side: the walk to the place beside it, and a check that the soldier stands
// beside the mate (one that already stood there has no walk to make, and its walk fails). A walk can
// end short of the place: one that ran into the mate's body ends beside it all the same, but one that
// set off while the mate was still sliding from a dive ends where the mate was. Then the soldier
// tries once more, as the place is now: out to the approach point first and in from there. A rescuer
// that gets there neither time gives the rescue up.
Vesk_BehaviourParams* Talmor_LevelData_QuarryReachMate(Vesk_BehaviourParams* pxToPlace, Vesk_BehaviourParams* pxBeside,
                                                      Vesk_BehaviourParams* pxToApproach,
                                                      Vesk_BehaviourParams* pxToPlaceAgain,
                                                      Vesk_BehaviourParams* pxBesideAgain);

// The rescue, which comes before the fight: a soldier whom its squad sends to a mate lying hurt
// claims the mate (so that no other comes and the mate does not bleed meanwhile), gets to the
// place beside it its brain chose, and resuscitates it where it lies; then it fights on.
Vesk_BehaviourParams* Talmor_LevelData_QuarryRescue();

// The grenade reaction runs beside everything else the soldier does, for as long as it lives: it
// listens for a grenade near it and gets the soldier away from it.
Vesk_BehaviourParams* Talmor_LevelData_QuarryGrenadeWatch(Vesk_BehaviourParams* pxRest);

// First of the priorities: while the soldier gets away from a grenade (the brain's flag, which
// the reaction raises) it does nothing else, so that no walk or burst cuts its dive short.
Vesk_BehaviourParams* Talmor_LevelData_QuarryWhileGettingAway();

void Talmor_LevelData_WriteQuarryTrees(Kelto_Chunk_Stream& rxStream);

// A low cover point facing the way of the orientation, covering within the angle.
class Talmor_LevelData_QuarryCoverpoint : public Talmor_LevelData_LowCoverpoint
{
public:
    explicit Talmor_LevelData_QuarryCoverpoint(u32 uGuid) : Talmor_LevelData_LowCoverpoint(uGuid) {}
    void Face(const Kelto_Quat& xOrientation, f32 fHorizontalAngle)
    {
        SetOrientation(xOrientation);
        m_fHorizontalAngle = fHorizontalAngle;
    }
};

// A soldier of the level's squad whose "died" event sends the objective's increment.
class Talmor_LevelData_QuarrySoldier : public Talmor_LevelData_Actor
{
public:
    Talmor_LevelData_QuarrySoldier(u32 uGuid, const Kelto_Vector_3& xPosition, u32 uBlueprint)
        : Kelto_Entity_Server(TALMOR_ENTITYCLASS_ACTOR, uGuid),
          Kelto_ServerEntity_PhysicalObject(TALMOR_ENTITYCLASS_ACTOR, uGuid, true),
          Talmor_LevelData_Actor(uGuid, xPosition, Talmor_ServerEntity_Squad_Infantry::uALLEGIANCE_GERMAN, uBlueprint)
    {
        Kelto_Chunk_Memory_Stream xPart(64, true);
        xPart << (s32)Kelto_Entity_Server::CHUNK_VERSION << uBlueprint << GetBlueprintTypeHash()
              << (u8)KELTO_ENTITY_STATE_ACTIVE << (u8)KELTO_ENTITY_STATE_ACTIVE << true << (s32)1
              << (u16)Kelto_ServerEntity_PhysicalObject::EVENT_DIED << TALMOR_LEVELDATA_QUARRY_INCREMENT_BLOCK;
        Kelto_Chunk_Memory_Stream xRead(xPart.GetPosition(), xPart.GetBuffer());
        Kelto_Entity_Server::ReadFromChunkStream(xRead);
        SetPosition(xPosition);
    }
};

// The objective, ready from the start: every soldier to count, shown on the HUD, whose
// "complete" event ends the level.
void Talmor_LevelData_WriteQuarryObjective(Kelto_Chunk_Stream& rxStream, u32 uSoldiers);

// The sounds the AI hears and the grenade reaction's animations on the soldiers' skin.
void Talmor_LevelData_WriteQuarrySoundsAndDives(Kelto_Chunk_Stream& rxStream);

// The rounds' tracer: the texture its trail is drawn with, the trail, and an effect of that trail alone.
void Talmor_LevelData_WriteQuarryTracer(Kelto_Chunk_Stream& rxStream);

// The places the players start from and travel by: two start points (at x = -6 m and +6 m), a
// teleport destination, and two lift nodes with a lift spline between them.
void Talmor_LevelData_WritePlaces(Kelto_Chunk_Stream& rxStream);

// The level's fight with the squad of the given size (eight on Quarry).
void Talmor_LevelData_WriteQuarry(Kelto_Chunk_Stream& rxStream, u32 uSoldiers = TALMOR_LEVELDATA_QUARRY_SOLDIERS);

#endif
