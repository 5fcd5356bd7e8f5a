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
#include "tools/leveldata/talmor_leveldata_effectchunks.h"
#include "tools/leveldata/talmor_leveldata_firingsoldiers.h"
#include "tools/leveldata/talmor_leveldata_levelsounds.h"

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
// The grenade's fuse: its fizz is heard as it is thrown and every 2 s after (the report interval of
// a moving sound), by when a throw has landed, and the soldiers near it have a second and more to get
// away before it goes off.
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
inline Vesk_MetaValue Talmor_LevelData_QuarryThreatPosition()
{
    Vesk_MetaValue xPosition(VESK_METAVALUE_SOURCE_BLACKBOARD, Kelto_Any_Type());
    xPosition.SetValueAny(Kelto_Any_Type(Kelto_Any_BlackboardVar(0, TALMOR_LEVELDATA_FIRING_CURRENT_THREAT)));
    xPosition.SetPropertyHash(0, Vesk_BehaviourParams_BTC_RangeCheck::uPOSITION_PROPERTY);
    return xPosition;
}

// The choice of cover: the nearest free cover point within 10 m, not the one it stands at, that
// covers its user from the current threat. A point another soldier holds is not free.
inline Vesk_BehaviourParams* Talmor_LevelData_QuarryChooseCover()
{
    auto* pxChoose = static_cast<Vesk_BehaviourParams_BTA_ChooseNode*>(Talmor_LevelData_ChooseCover());
    for (Vesk_ChooseNode_ScoreItem* pxItem : pxChoose->m_xChoice.m_xScoreItems)
        if (pxItem->GetType() == VESK_CHOOSENODE_SCOREITEM_RANGE)
            static_cast<Vesk_ChooseNode_ScoreItem_Range*>(pxItem)->m_xMinRange.SetConstant(
                TALMOR_LEVELDATA_QUARRY_COVER_MIN_RANGE);
    auto* pxFrom = static_cast<Vesk_ChooseNode_ScoreItem_CoverFrom*>(
        Vesk_ChooseNode_ScoreItem::Create(VESK_CHOOSENODE_SCOREITEM_COVERFROM));
    pxFrom->m_xTargetPosition = Talmor_LevelData_QuarryThreatPosition();
    pxChoose->m_xChoice.m_xScoreItems.push_back(pxFrom);
    return pxChoose;
}

// Can Choose Object of the same choice: the choice's fields as the action writes them, read back
// into the condition by the game's item factories (as the server reads them).
inline Vesk_BehaviourParams* Talmor_LevelData_QuarryCanChooseCover()
{
    const Vesk_ChooseNode_ScoreItem::ProjectFactory pfnWasScoreFactory = Vesk_ChooseNode_ScoreItem::GetProjectFactory();
    Talmor_ChooseNode_InstallHooks(true);
    auto* pxChoose = static_cast<Vesk_BehaviourParams_BTA_ChooseNode*>(Talmor_LevelData_QuarryChooseCover());
    Kelto_Chunk_Memory_Stream xFields(512, true);
    pxChoose->m_xChoice.WriteFields(xFields);
    delete pxChoose;
    auto* pxCan = static_cast<Vesk_BehaviourParams_BTC_CanChooseNode*>(
        Talmor_LevelData_TreeNode(TALMOR_LEVELDATA_QUARRY_CAN_CHOOSE_NODE_TYPE, {}));
    Kelto_Chunk_Memory_Stream xRead(xFields.GetPosition(), xFields.GetBuffer());
    pxCan->m_xChoice.ReadFields(xRead, Vesk_ChooseNode_Choice::uCHUNK_VERSION, "Vesk_BehaviourParams_BTC_CanChooseNode");
    if (!pfnWasScoreFactory)
        Talmor_ChooseNode_InstallHooks(false);
    return pxCan;
}

// The owner's "Current Health".
inline Vesk_MetaValue Talmor_LevelData_QuarryOwnerHealth()
{
    Vesk_MetaValue xHealth(VESK_METAVALUE_SOURCE_OWNER, Kelto_Any_Type(Kelto_Any_Object()));
    xHealth.SetPropertyHash(0, TALMOR_LEVELDATA_QUARRY_CURRENT_HEALTH_PROPERTY);
    return xHealth;
}

// A line of eight, and each further eight in a line 2 m nearer the players.
inline Kelto_Vector_3 Talmor_LevelData_QuarrySoldierPosition(u32 uIndex)
{
    const u32 uColumn = uIndex % TALMOR_LEVELDATA_QUARRY_SOLDIERS;
    const u32 uLine = uIndex / TALMOR_LEVELDATA_QUARRY_SOLDIERS;
    const f32 fX = ((f32)uColumn - 0.5f * (f32)(TALMOR_LEVELDATA_QUARRY_SOLDIERS - 1)) * TALMOR_LEVELDATA_QUARRY_LINE_SPACING;
    return Kelto_Vector_3(fX, 0.0f, TALMOR_LEVELDATA_QUARRY_LINE_Z + 2.0f * (f32)uLine);
}

inline std::vector<Talmor_LevelData_MessageBlock> Talmor_LevelData_QuarryMessageBlocks()
{
    // The level's end carries the stored payload of version 0: completed, reason 0.
    return {{(u16)KELTO_MSG_OBJECTIVE_INCREMENT, TALMOR_LEVELDATA_QUARRY_OBJECTIVE_GUID, 0, {}},
            {(u16)TALMOR_MSGID_END_LEVEL, (u32)KELTO_GUID_SERVER, 16, {}}};
}

// A "BLUE" chunk of the level's kinds: the soldiers' and the players' actors, the soldiers'
// vision and the friendly-fire test, both loadouts and both rifles, and the start points (the
// players' slots as every level has them) naming the players' kind.
inline void Talmor_LevelData_WriteQuarryBlueprints(Kelto_Chunk_Stream& rxStream)
{
    auto Float = [](f32 f) {
        u32 u;
        std::memcpy(&u, &f, 4);
        return u;
    };
    auto Hash = [&rxStream](u32 uKey, u32 uValue) {
        rxStream << uKey << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3 << uValue;
    };
    auto Int = [&rxStream](u32 uKey, s32 iValue) {
        rxStream << uKey << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)0 << iValue;
    };
    auto Real = [&](u32 uKey, f32 fValue) {
        rxStream << uKey << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)1 << Float(fValue);
    };
    auto Record = [&rxStream](u32 uHash, s32 iParameters) {
        rxStream << uHash << (u32)10 << uHash << (u32)0 << (s32)iParameters;
    };
    const u32 uSkin = Kelto_GetHashID(TALMOR_LEVELDATA_VERTEBRATE_SKIN);
    rxStream.BeginChunk(KELTO_CHUNK_ID('B', 'L', 'U', 'E'), 0, 0);
    rxStream << (u32)3 << (s32)11;

    Talmor_LevelData_WriteActorBlueprintType(rxStream, 3);
    // The soldiers' kind, and the dozing soldier's: the same but for its passive vision (a vision
    // given for no other level is kept at every level).
    for (const bool bDozing : {false, true})
    {
        const u32 uAwakeKeys = bDozing ? (u32)std::size(TALMOR_LEVELDATA_QUARRY_AWAKE_VISION_KEYS) : 0u;
        Record(bDozing ? TALMOR_LEVELDATA_QUARRY_DOZING_BLUEPRINT : TALMOR_LEVELDATA_QUARRY_SOLDIER_BLUEPRINT,
               7 + (s32)uAwakeKeys + (s32)std::size(TALMOR_LEVELDATA_QUARRY_HEARING_KEYS));
        Hash(Talmor_ServerEntity_Actor::uBP_SKILL_BODY, uSkin);
        Hash(Vesk_Brain::uBEHAVIOUR_TREE_KEY_PARAMETER, TALMOR_LEVELDATA_QUARRY_TREE);
        Hash(Talmor_ServerEntity_Actor::uBP_LOADOUT, TALMOR_LEVELDATA_QUARRY_LOADOUT_BLUEPRINT);
        Hash(TALMOR_LEVELDATA_VISION_KEY_PASSIVE,
             bDozing ? TALMOR_LEVELDATA_QUARRY_DOZING_VISION_BLUEPRINT : TALMOR_LEVELDATA_QUARRY_VISION_BLUEPRINT);
        for (u32 u = 0; u < uAwakeKeys; ++u)
            Hash(TALMOR_LEVELDATA_QUARRY_AWAKE_VISION_KEYS[u], TALMOR_LEVELDATA_QUARRY_VISION_BLUEPRINT);
        Real(Vesk_Project_Brain::uBP_BURST_MIN_PAUSE, 2.0f);
        Real(Vesk_Project_Brain::uBP_BURST_MAX_PAUSE, 4.0f);
        Real(Talmor_ServerEntity_Actor::uBP_INCAPACITATION_CHANCE, TALMOR_LEVELDATA_QUARRY_INCAPACITATION_CHANCE);
        for (const u32 uKey : TALMOR_LEVELDATA_QUARRY_HEARING_KEYS)
            Hash(uKey, TALMOR_LEVELDATA_QUARRY_HEARING_BLUEPRINT);
    }
    Record(TALMOR_LEVELDATA_QUARRY_PLAYER_BLUEPRINT, 1);
    Hash(Talmor_ServerEntity_Actor::uBP_SKILL_BODY, uSkin);
    rxStream << (u32)0;

    rxStream << TALMOR_LEVELDATA_AI_TUNING_BLUEPRINT_TYPE << (s32)4;
    Talmor_LevelData_WriteFriendlyFireTest(rxStream);
    Record(TALMOR_LEVELDATA_QUARRY_HEARING_BLUEPRINT, 2);
    Real(0xA476A3C5u, TALMOR_LEVELDATA_QUARRY_GUNFIRE_HEARING); // gunfire
    Real(0xF8B6A098u, TALMOR_LEVELDATA_QUARRY_GRENADE_HEARING); // thrown objects and grenades
    Talmor_LevelData_WriteSoldierVision(rxStream, TALMOR_LEVELDATA_QUARRY_VISION_BLUEPRINT);
    Talmor_LevelData_WriteSoldierVision(rxStream, TALMOR_LEVELDATA_QUARRY_DOZING_VISION_BLUEPRINT,
                                        TALMOR_LEVELDATA_QUARRY_DOZING_VISION_RANGE);
    rxStream << (u32)0;

    // The loadouts and weapons replace the types every level offers: the players' loadout and
    // rifle stay in them as they are there.
    rxStream << TALMOR_LEVELDATA_LOADOUT_BLUEPRINT_TYPE << (s32)2;
    for (const auto& [uLoadout, uRifle, iRounds] :
         {std::tuple<u32, u32, s32>{TALMOR_LEVELDATA_LOADOUT_BLUEPRINT, TALMOR_LEVELDATA_RIFLE_BLUEPRINT, TALMOR_LEVELDATA_RIFLE_AMMO},
          {TALMOR_LEVELDATA_QUARRY_LOADOUT_BLUEPRINT, TALMOR_LEVELDATA_QUARRY_RIFLE_BLUEPRINT, 60}})
    {
        const bool bSoldiers = uLoadout == TALMOR_LEVELDATA_QUARRY_LOADOUT_BLUEPRINT;
        Record(uLoadout, bSoldiers ? 4 : 2);
        Hash(0x73A104C6u, uRifle); // rifle slot
        Int(0x7398D996u, iRounds); // its rounds
        if (bSoldiers)
        {
            // The soldiers' grenades: the item list's first entry and its count.
            Hash(Kelto_GetHashID_FromSeed(0x00317B13u, "01"), TALMOR_LEVELDATA_GRENADE_BLUEPRINT);
            Int(Kelto_GetHashID_FromSeed(0x8096C9DCu, "01"), TALMOR_LEVELDATA_QUARRY_SOLDIER_GRENADES);
        }
    }
    rxStream << (u32)0;
    rxStream << TALMOR_LEVELDATA_WEAPON_BLUEPRINT_TYPE << (s32)2;
    Record(TALMOR_LEVELDATA_RIFLE_BLUEPRINT, 5);
    Int(0x1DFDA195u, 30); // magazine size
    for (const u32 uKey : TALMOR_LEVELDATA_QUARRY_FIRE_SOUND_KEYS)
        Hash(uKey, Kelto_GetHashID(TALMOR_LEVELDATA_QUARRY_SHOT_SOUND));
    Hash(0xA2AC3708u, TALMOR_LEVELDATA_RIFLE_ROUNDS_BLUEPRINT);
    Real(0xB02E8B6Fu, TALMOR_LEVELDATA_QUARRY_PLAYER_RIFLE_DAMAGE); // damage
    Record(TALMOR_LEVELDATA_QUARRY_RIFLE_BLUEPRINT, 14);
    for (const u32 uKey : TALMOR_LEVELDATA_QUARRY_FIRE_SOUND_KEYS)
        Hash(uKey, Kelto_GetHashID(TALMOR_LEVELDATA_QUARRY_SHOT_SOUND));
    // The shot leaves from the skin's muzzle marker.
    Hash(0x3A2380F6u, Kelto_GetHashID(TALMOR_LEVELDATA_FIRING_MUZZLE_MARKER));
    Int(0x1DFDA195u, TALMOR_LEVELDATA_FIRING_MAGAZINE);                 // magazine
    Hash(0xA2AC3708u, TALMOR_LEVELDATA_QUARRY_ROUNDS_BLUEPRINT);          // rounds
    Int(0x38928185u, TALMOR_LEVELDATA_FIRING_BURST);                    // burst, fewest
    Int(0x0A876B17u, TALMOR_LEVELDATA_FIRING_BURST);                    // and most
    Real(0xAAB7656Du, 10.0f);                                            // rate of fire
    Int(0xBDF7C4B3u, 1);                                                 // pellets
    rxStream << 0x1C3963E8u << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)2 << (u8)1; // automatic
    Real(0xB02E8B6Fu, TALMOR_LEVELDATA_QUARRY_SOLDIER_RIFLE_DAMAGE);      // damage
    Real(TALMOR_LEVELDATA_QUARRY_NEAR_MISS_SOLDIER_KEY, TALMOR_LEVELDATA_QUARRY_NEAR_MISS_SOLDIER);
    Real(TALMOR_LEVELDATA_QUARRY_NEAR_MISS_PLAYER_KEY, TALMOR_LEVELDATA_QUARRY_NEAR_MISS_PLAYER);
    Hash(TALMOR_LEVELDATA_QUARRY_WEAPON_REACTION_SET_KEY, TALMOR_LEVELDATA_QUARRY_WEAPON_REACTIONS); // hit reactions
    rxStream << (u32)0;

    // The soldiers' grenade, thrown at a speed that carries it from the cover line to the players
    // (10 to 16 m), not over them, and the rifles' rounds: the level's only projectiles. The traps
    // stay in the type for the levels played after this one.
    rxStream << TALMOR_LEVELDATA_PROJECTILE_BLUEPRINT_TYPE << (s32)5;
    Talmor_LevelData_WriteGrenadeBlueprint(
        rxStream, TALMOR_LEVELDATA_QUARRY_GRENADE_THROW_SPEED,
        {Kelto_GetHashID(TALMOR_LEVELDATA_QUARRY_GRENADE_SOUND), TALMOR_LEVELDATA_QUARRY_GRENADE_FUSE,
         TALMOR_LEVELDATA_QUARRY_GRENADE_ROLL_SPEED},
        {Kelto_GetHashID("Grenade"), TALMOR_LEVELDATA_QUARRY_GRENADE_DAMAGE, TALMOR_LEVELDATA_QUARRY_GRENADE_FULL_RADIUS,
         TALMOR_LEVELDATA_QUARRY_GRENADE_NONE_RADIUS});
    Talmor_LevelData_WriteTrapBlueprints(rxStream);
    Record(TALMOR_LEVELDATA_RIFLE_ROUNDS_BLUEPRINT, 2);
    Real(0x28B065EFu, TALMOR_LEVELDATA_RIFLE_ROUNDS_MAX); // rounds a store holds
    // Bullets: a shot that would kill a soldier may fell it instead (its squad may come for it).
    Hash(TALMOR_LEVELDATA_QUARRY_ROUNDS_DAMAGE_TYPE_KEY, Kelto_GetHashID(TALMOR_LEVELDATA_DAMAGETYPE_BULLET));
    Record(TALMOR_LEVELDATA_QUARRY_ROUNDS_BLUEPRINT, 3);
    Real(0x28B065EFu, TALMOR_LEVELDATA_RIFLE_ROUNDS_MAX);
    Hash(TALMOR_LEVELDATA_QUARRY_ROUNDS_DAMAGE_TYPE_KEY, Kelto_GetHashID(TALMOR_LEVELDATA_DAMAGETYPE_BULLET));
    Hash(TALMOR_LEVELDATA_QUARRY_ROUNDS_TRAIL_KEY, TALMOR_LEVELDATA_QUARRY_TRACER_EFFECT); // the tracer
    rxStream << (u32)0;

    rxStream << TALMOR_LEVELDATA_STARTPOINT_BLUEPRINT_TYPE << (s32)3;
    for (s32 iSlot = 0; iSlot < 2; ++iSlot)
    {
        Record(Kelto_GetHashID(TALMOR_LEVELDATA_STARTPOINT_BLUEPRINTS[iSlot]), 2);
        Int(TALMOR_LEVELDATA_STARTPOINT_PLAYER_PARAM, iSlot);
        Hash(Kelto_GetHashID("actor"), TALMOR_LEVELDATA_QUARRY_PLAYER_BLUEPRINT);
    }
    Record(Kelto_GetHashID("base"), 1);
    Hash(Kelto_GetHashID("actor"), TALMOR_LEVELDATA_QUARRY_PLAYER_BLUEPRINT);
    rxStream << (u32)0;

    // A hit actor bleeds with the level's blood splats.
    rxStream << TALMOR_LEVELDATA_QUARRY_BLOOD_BLUEPRINT << (s32)1;
    Record(TALMOR_LEVELDATA_QUARRY_BLOOD_BLUEPRINT, 1);
    Hash(95459245u, TALMOR_LEVELDATA_QUARRY_BLOOD_DECAL_SET); // decal set
    rxStream << (u32)0;
    // The armed states' hit reaction: every zone plays the torso's; the soldiers' rifle's reactions
    // name the set of flinches, one for each side a hit comes from ("Torso.<side>.Anim1").
    rxStream << Talmor_Vertebrate_AnimationHandler::uHIT_REACTION_TYPE << (s32)1;
    Record(TALMOR_LEVELDATA_QUARRY_HIT_REACTION, (s32)std::size(TALMOR_LEVELDATA_QUARRY_HIT_ZONES));
    for (const char* szZone : TALMOR_LEVELDATA_QUARRY_HIT_ZONES)
        rxStream << Kelto_GetHashID_FromSeed(Kelto_GetHashID(szZone), ".PlayTorsoReaction") << (s32)0 << 0xA5A5A5A5u
                 << (s32)0 << (s32)2 << (u8)1;
    rxStream << (u32)0;
    rxStream << TALMOR_LEVELDATA_QUARRY_WEAPON_REACTION_TYPE << (s32)1;
    Record(TALMOR_LEVELDATA_QUARRY_WEAPON_REACTIONS, 1);
    Hash(TALMOR_LEVELDATA_QUARRY_WEAPON_REACTION_HIT_KEY, TALMOR_LEVELDATA_QUARRY_HIT_SET);
    rxStream << (u32)0;
    rxStream << Talmor_ClientEntity_Actor::uHIT_REACTION_SET_TYPE << (s32)1;
    Record(TALMOR_LEVELDATA_QUARRY_HIT_SET, (s32)std::size(TALMOR_LEVELDATA_QUARRY_FLINCHES));
    for (const auto& aszFlinch : TALMOR_LEVELDATA_QUARRY_FLINCHES)
    {
        auto Dotted = [](u32 uHash, const char* sz) { return Kelto_GetHashID_FromSeed(Kelto_GetHashID_FromSeed(uHash, "."), sz); };
        // A name ending in the digit 1 hashes as the same name ending in 0, plus 1.
        const u32 uFirstVersion = Dotted(Dotted(Kelto_GetHashID("Torso"), aszFlinch[0]), "Anim0") + 1u;
        Hash(uFirstVersion, Kelto_GetHashID(aszFlinch[1]));
    }
    rxStream << (u32)0;
    // The armed states' animation set (the resuscitation moves), the grenade reaction's animations (the dive
    // by the way away, the crouch "Anim.01") and the look round after it ("Anim.01").
    rxStream << Talmor_Move::uANIMATION_SET_BLUEPRINT_TYPE << (s32)3;
    Record(TALMOR_LEVELDATA_QUARRY_ANIMATION_SET, (s32)std::size(TALMOR_LEVELDATA_QUARRY_RESUSCITATION_KEYS));
    for (const u32 uKey : TALMOR_LEVELDATA_QUARRY_RESUSCITATION_KEYS)
        Hash(uKey, Kelto_GetHashID(TALMOR_LEVELDATA_VERTEBRATE_PLACEHOLDER));
    Record(Talmor_Move_GrenadeReaction::uBLUEPRINT, 5);
    Hash(Talmor_Move_GrenadeReaction::uKEY_FRONT_POSITIVE, Kelto_GetHashID(TALMOR_LEVELDATA_QUARRY_DIVES[0][0]));
    Hash(Talmor_Move_GrenadeReaction::uKEY_FRONT_NEGATIVE, Kelto_GetHashID(TALMOR_LEVELDATA_QUARRY_DIVES[0][1]));
    Hash(Talmor_Move_GrenadeReaction::uKEY_BEHIND_POSITIVE, Kelto_GetHashID(TALMOR_LEVELDATA_QUARRY_DIVES[1][0]));
    Hash(Talmor_Move_GrenadeReaction::uKEY_BEHIND_NEGATIVE, Kelto_GetHashID(TALMOR_LEVELDATA_QUARRY_DIVES[1][1]));
    Hash(Kelto_GetHashID("Anim.01"), Kelto_GetHashID(TALMOR_LEVELDATA_QUARRY_COWER));
    Record(Talmor_Move_LookAround::uBLUEPRINT, 1);
    Hash(Kelto_GetHashID("Anim.01"), Kelto_GetHashID(TALMOR_LEVELDATA_QUARRY_LOOK_AROUND));
    rxStream << (u32)0;
    rxStream.EndChunk();
}

// A Set Variable writing the brain's variable of that ID from the given value.
inline Vesk_BehaviourParams* Talmor_LevelData_QuarrySetVariable(u32 uVariable, const Vesk_MetaValue& xValue)
{
    auto* pxSet =
        static_cast<Vesk_BehaviourParams_BTA_SetVariable*>(Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTA_SET_VARIABLE, {}));
    pxSet->m_xVariable = Vesk_MetaValue(VESK_METAVALUE_SOURCE_BLACKBOARD, Kelto_Any_Type());
    pxSet->m_xVariable.SetValueAny(Kelto_Any_Type(Kelto_Any_BlackboardVar(0, uVariable)));
    pxSet->m_xValue = xValue;
    return pxSet;
}

// A Set Variable copying one of the brain's variables into another.
inline Vesk_BehaviourParams* Talmor_LevelData_QuarryCopyVariable(u32 uVariable, u32 uFrom)
{
    Vesk_MetaValue xFrom(VESK_METAVALUE_SOURCE_BLACKBOARD, Kelto_Any_Type());
    xFrom.SetValueAny(Kelto_Any_Type(Kelto_Any_BlackboardVar(0, uFrom)));
    return Talmor_LevelData_QuarrySetVariable(uVariable, xFrom);
}

// A walk to one of the brain's rescue places (its variable), which it reads as the walk sets off.
inline Vesk_BehaviourParams* Talmor_LevelData_QuarryRescueWalk(u32 uPlace)
{
    auto* pxWalk = static_cast<Vesk_BehaviourParams_BTA_MoveTo*>(Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTA_MOVE_TO, {}));
    pxWalk->m_xPosition = Vesk_MetaValue(VESK_METAVALUE_SOURCE_BLACKBOARD, Kelto_Any_Type());
    pxWalk->m_xPosition.SetValueAny(Kelto_Any_Type(Kelto_Any_BlackboardVar(0, uPlace)));
    return pxWalk;
}

// The distance from the soldier to one of the brain's rescue places, as the place is now, against a
// range.
inline Vesk_BehaviourParams* Talmor_LevelData_QuarryRangeToRescuePlace(u32 uPlace, s32 iComparison, f32 fRange)
{
    auto* pxRange =
        static_cast<Vesk_BehaviourParams_BTC_RangeCheck*>(Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTC_RANGE_CHECK, {}));
    pxRange->m_xPositionA = Vesk_MetaValue(VESK_METAVALUE_SOURCE_OWNER, Kelto_Any_Type(Kelto_Any_Object()));
    pxRange->m_xPositionA.SetPropertyHash(0, Vesk_BehaviourParams_BTC_RangeCheck::uPOSITION_PROPERTY);
    pxRange->m_xPositionB = Vesk_MetaValue(VESK_METAVALUE_SOURCE_BLACKBOARD, Kelto_Any_Type());
    pxRange->m_xPositionB.SetValueAny(Kelto_Any_Type(Kelto_Any_BlackboardVar(0, uPlace)));
    pxRange->m_iComparison = iComparison;
    pxRange->m_xRange.SetConstant(fRange);
    return pxRange;
}

// Whether the soldier stands beside the mate: near the place beside it, or against the mate's body.
inline Vesk_BehaviourParams* Talmor_LevelData_QuarryBesideMate()
{
    Vesk_BehaviourParams* pxAgainstBody = Talmor_LevelData_TreeNode(
        VESK_BT_TYPE_BTC_AND,
        {Talmor_LevelData_QuarryRangeToRescuePlace(TALMOR_LEVELDATA_QUARRY_RESCUE_POSITION, VESK_RANGE_LOWER_THAN,
                                                    TALMOR_LEVELDATA_QUARRY_AGAINST_MATE_RANGE),
         Talmor_LevelData_QuarryRangeToRescuePlace(TALMOR_LEVELDATA_QUARRY_RESCUE_APPROACH_POSITION, VESK_RANGE_HIGHER_THAN,
                                                    TALMOR_LEVELDATA_QUARRY_MATE_TO_APPROACH)});
    return Talmor_LevelData_TreeNode(
        VESK_BT_TYPE_BTC_OR, {Talmor_LevelData_QuarryRangeToRescuePlace(TALMOR_LEVELDATA_QUARRY_RESCUE_POSITION,
                                                                        VESK_RANGE_LOWER_THAN, TALMOR_LEVELDATA_QUARRY_AT_COVER_RANGE),
                              pxAgainstBody});
}

// Getting to the mate's side: the walk to the place beside it, and a check that the soldier stands
// beside the mate (one that already stood there has no walk to make, and its walk fails). A walk can
// end short of the place: one that ran into the mate's body ends beside it all the same, but one that
// set off while the mate was still sliding from a dive ends where the mate was. Then the soldier
// tries once more, as the place is now: out to the approach point first and in from there. A rescuer
// that gets there neither time gives the rescue up.
inline Vesk_BehaviourParams* Talmor_LevelData_QuarryReachMate(Vesk_BehaviourParams* pxToPlace, Vesk_BehaviourParams* pxBeside,
                                                             Vesk_BehaviourParams* pxToApproach,
                                                             Vesk_BehaviourParams* pxToPlaceAgain,
                                                             Vesk_BehaviourParams* pxBesideAgain)
{
    auto* pxFirst = static_cast<Vesk_BehaviourParams_BTM_Serial*>(Talmor_LevelData_TreeNode(
        VESK_BT_TYPE_BTM_SERIAL, {Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTD_ALWAYS_SUCCEED, {pxToPlace}), pxBeside}));
    pxFirst->SetExecutionMode(EXECUTE_UNTIL_FAILURE);
    auto* pxAgain = static_cast<Vesk_BehaviourParams_BTM_Serial*>(Talmor_LevelData_TreeNode(
        VESK_BT_TYPE_BTM_SERIAL, {Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTD_ALWAYS_SUCCEED, {pxToApproach}),
                                  Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTD_ALWAYS_SUCCEED, {pxToPlaceAgain}),
                                  pxBesideAgain}));
    pxAgain->SetExecutionMode(EXECUTE_UNTIL_FAILURE);
    auto* pxReach =
        static_cast<Vesk_BehaviourParams_BTM_Serial*>(Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTM_SERIAL, {pxFirst, pxAgain}));
    pxReach->SetExecutionMode(EXECUTE_UNTIL_SUCCESS);
    return pxReach;
}

// The rescue, which comes before the fight: a soldier whom its squad sends to a mate lying hurt
// claims the mate (so that no other comes and the mate does not bleed meanwhile), gets to the
// place beside it its brain chose, and resuscitates it where it lies; then it fights on.
inline Vesk_BehaviourParams* Talmor_LevelData_QuarryRescue()
{
    auto* pxSent =
        static_cast<Vesk_BehaviourParams_BTC_Condition*>(Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTC_CONDITION, {}));
    pxSent->m_xLeftValue = Vesk_MetaValue(VESK_METAVALUE_SOURCE_BLACKBOARD, Kelto_Any_Type());
    pxSent->m_xLeftValue.SetValueAny(Kelto_Any_Type(Kelto_Any_BlackboardVar(0, TALMOR_LEVELDATA_QUARRY_USE_RESCUE)));
    pxSent->m_iOperator = VESK_CONDITION_OP_IS_TRUE;
    Vesk_BehaviourParams* pxReach = Talmor_LevelData_QuarryReachMate(
        Talmor_LevelData_QuarryRescueWalk(TALMOR_LEVELDATA_QUARRY_RESCUE_POSITION), Talmor_LevelData_QuarryBesideMate(),
        Talmor_LevelData_QuarryRescueWalk(TALMOR_LEVELDATA_QUARRY_RESCUE_APPROACH_POSITION),
        Talmor_LevelData_QuarryRescueWalk(TALMOR_LEVELDATA_QUARRY_RESCUE_POSITION), Talmor_LevelData_QuarryBesideMate());
    auto* pxRevive = static_cast<Vesk_BehaviourParams_BTM_Serial*>(Talmor_LevelData_TreeNode(
        VESK_BT_TYPE_BTM_SERIAL, {pxReach, Talmor_LevelData_TreeNode(TALMOR_BT_TYPE_BTA_RESUSCITATE_INCAPACITATED_AI, {})}));
    pxRevive->SetExecutionMode(EXECUTE_UNTIL_FAILURE);
    auto* pxRescue = static_cast<Vesk_BehaviourParams_BTM_Serial*>(Talmor_LevelData_TreeNode(
        VESK_BT_TYPE_BTM_SERIAL, {pxSent, Talmor_LevelData_TreeNode(TALMOR_BT_TYPE_BTD_LOCK_RESCUE, {pxRevive})}));
    pxRescue->SetExecutionMode(EXECUTE_UNTIL_FAILURE);
    return pxRescue;
}

// The grenade reaction runs beside everything else the soldier does, for as long as it lives: it
// listens for a grenade near it and gets the soldier away from it.
inline Vesk_BehaviourParams* Talmor_LevelData_QuarryGrenadeWatch(Vesk_BehaviourParams* pxRest)
{
    return Talmor_LevelData_TreeNode(
        VESK_BT_TYPE_BTM_PARALLEL, {Talmor_LevelData_TreeNode(Talmor_BehaviourParams_BTA_ReactToGrenade::uTYPE, {}), pxRest});
}

// First of the priorities: while the soldier gets away from a grenade (the brain's flag, which
// the reaction raises) it does nothing else, so that no walk or burst cuts its dive short.
inline Vesk_BehaviourParams* Talmor_LevelData_QuarryWhileGettingAway()
{
    auto* pxReacting =
        static_cast<Vesk_BehaviourParams_BTC_Condition*>(Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTC_CONDITION, {}));
    pxReacting->m_xLeftValue = Vesk_MetaValue(VESK_METAVALUE_SOURCE_BLACKBOARD, Kelto_Any_Type());
    pxReacting->m_xLeftValue.SetValueAny(
        Kelto_Any_Type(Kelto_Any_BlackboardVar(0, TALMOR_LEVELDATA_QUARRY_REACTING_TO_GRENADE)));
    pxReacting->m_iOperator = VESK_CONDITION_OP_IS_TRUE;
    pxReacting->SetKeepRunning(true);
    return pxReacting;
}

inline void Talmor_LevelData_WriteQuarryTrees(Kelto_Chunk_Stream& rxStream)
{
    auto* pxFire = static_cast<Talmor_BehaviourParams_BTA_FireWeapon*>(
        Talmor_LevelData_TreeNode(Talmor_BehaviourParams_BTA_FireWeapon::uTYPE, {}));
    pxFire->m_xTarget.SetValueAny(Kelto_Any_Type(Kelto_Any_BlackboardVar(0, TALMOR_LEVELDATA_FIRING_CURRENT_THREAT)));
    // The firing ends when the magazine is empty, and a reload of its own follows, so that the
    // throw and the wounded soldier's look at its cover come between magazines (a firing that
    // reloads itself runs on).
    pxFire->m_bFinishInsteadOfReloading = true;
    Vesk_BehaviourParams* pxReload = Talmor_LevelData_TreeNode(Talmor_BehaviourParams_BTA_ReloadWeapon::uTYPE, {});
    // A perceived threat alerts the soldier; it takes on the role its squad gives it and makes the
    // threat it fires at its current target (the squad names a target only once the members'
    // sightings reached it), each time round, so a new threat or role is taken at the next burst.
    Vesk_MetaValue xThreatGuid(VESK_METAVALUE_SOURCE_BLACKBOARD, Kelto_Any_Type());
    xThreatGuid.SetValueAny(Kelto_Any_Type(Kelto_Any_BlackboardVar(0, TALMOR_LEVELDATA_FIRING_CURRENT_THREAT)));
    xThreatGuid.SetPropertyHash(0, Kelto_Entity::PROPERTY_GUID);
    // Flanked: when the point it holds no longer covers it from its threat and a free one within
    // reach does, the soldier leaves off firing, and the fight chooses again and moves it there.
    // A soldier in the open with nowhere better fights on where it stands. The condition keeps
    // watch during the firing, not only before it: a magazine lasts some 40 s of bursts, and a
    // player who runs round the line (or a soldier that turns to the other player) must not wait
    // for the magazine's end. It is looked at twice a second, and the burst under way is finished.
    auto* pxCovered = static_cast<Vesk_BehaviourParams_BTC_ProvidesCoverFrom*>(
        Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTC_PROVIDES_COVER_FROM, {}));
    pxCovered->m_xCoverpoint = Talmor_LevelData_ChooseVariable();
    pxCovered->m_xThreatPosition = Talmor_LevelData_QuarryThreatPosition();
    // It must also stand at that point: one whose walk there failed (another soldier reached it
    // first) holds a point that covers it nowhere.
    auto* pxAtPoint =
        static_cast<Vesk_BehaviourParams_BTC_RangeCheck*>(Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTC_RANGE_CHECK, {}));
    pxAtPoint->m_xPositionA = Vesk_MetaValue(VESK_METAVALUE_SOURCE_OWNER, Kelto_Any_Type(Kelto_Any_Object()));
    pxAtPoint->m_xPositionA.SetPropertyHash(0, Vesk_BehaviourParams_BTC_RangeCheck::uPOSITION_PROPERTY);
    pxAtPoint->m_xPositionB = Talmor_LevelData_ChooseVariable();
    pxAtPoint->m_xPositionB.SetPropertyHash(0, Vesk_BehaviourParams_BTC_RangeCheck::uPOSITION_PROPERTY);
    pxAtPoint->m_iComparison = VESK_RANGE_LOWER_THAN;
    pxAtPoint->m_xRange.SetConstant(TALMOR_LEVELDATA_QUARRY_AT_COVER_RANGE);
    // And it must not have been hit there: a wounded soldier leaves, after the burst it is firing,
    // the point where the players found it (its health no lower than when it took the point).
    auto* pxUnhurtHere =
        static_cast<Vesk_BehaviourParams_BTC_Condition*>(Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTC_CONDITION, {}));
    pxUnhurtHere->m_xLeftValue = Talmor_LevelData_QuarryOwnerHealth();
    pxUnhurtHere->m_iOperator = VESK_CONDITION_OP_GREATER_EQUAL;
    pxUnhurtHere->m_xRightValue = Vesk_MetaValue(VESK_METAVALUE_SOURCE_BLACKBOARD, Kelto_Any_Type());
    pxUnhurtHere->m_xRightValue.SetValueAny(Kelto_Any_Type(TALMOR_LEVELDATA_QUARRY_HEALTH_AT_COVER));
    auto* pxStayPut = static_cast<Vesk_BehaviourParams_BTC_Base*>(Talmor_LevelData_TreeNode(
        VESK_BT_TYPE_BTC_OR,
        {Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTC_AND, {pxCovered, pxAtPoint, pxUnhurtHere}),
         Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTC_NOT, {Talmor_LevelData_QuarryCanChooseCover()})}));
    pxStayPut->SetKeepRunning(true);
    pxStayPut->SetTestInterval(
        Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(TALMOR_LEVELDATA_QUARRY_COVER_WATCH_SECONDS)));
    // The first to finish ends both: the magazine's end, or the cover's failing.
    auto* pxFireCovered = Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTM_PARALLEL, {pxStayPut, pxFire});
    // Under fire: a soldier that has been hit (below full health) leaves the point it fired its
    // magazine from for another free one that covers it, one of the line behind or a fallen
    // comrade's, so that a wounded soldier does not stay where the players found it.
    auto* pxHit = static_cast<Vesk_BehaviourParams_BTC_HealthCheck*>(
        Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTC_HEALTH_CHECK, {}));
    pxHit->m_iComparison = VESK_RANGE_LOWER_THAN;
    pxHit->m_fPercent = 100.0f;
    auto* pxUnhurt = Talmor_LevelData_TreeNode(
        VESK_BT_TYPE_BTC_OR, {Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTC_NOT, {pxHit}),
                              Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTC_NOT, {Talmor_LevelData_QuarryCanChooseCover()})});
    // After the reload a grenade, thrown the way the soldier aims: it first turns to its threat
    // (its facing is its aim), so that the grenade flies at that player, also from cover.
    auto* pxFaceThreat =
        static_cast<Vesk_BehaviourParams_BTA_LookAt*>(Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTA_LOOK_AT, {}));
    pxFaceThreat->m_xTarget = Talmor_LevelData_QuarryThreatPosition();
    pxFaceThreat->m_xAngleTolerance.SetConstant(TALMOR_LEVELDATA_QUARRY_THROW_AIM_DEGREES);
    pxFaceThreat->m_bWaitUntilFacing = true;
    auto* pxThrow = static_cast<Vesk_BehaviourParams_BTM_Serial*>(Talmor_LevelData_TreeNode(
        VESK_BT_TYPE_BTM_SERIAL,
        {pxFaceThreat, Talmor_LevelData_TreeNode(Talmor_BehaviourParams_BTA_ThrowGrenade::uTYPE, {})}));
    pxThrow->SetExecutionMode(EXECUTE_UNTIL_FAILURE);
    auto* pxBursts = static_cast<Vesk_BehaviourParams_BTM_Serial*>(Talmor_LevelData_TreeNode(
        VESK_BT_TYPE_BTM_SERIAL,
        {Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTC_HAS_THREAT, {}),
         Talmor_LevelData_QuarryCopyVariable(TALMOR_LEVELDATA_QUARRY_CURRENT_ROLE, TALMOR_LEVELDATA_QUARRY_DESIRED_ROLE),
         Talmor_LevelData_QuarrySetVariable(TALMOR_LEVELDATA_QUARRY_CURRENT_TARGET, xThreatGuid), pxFireCovered, pxReload,
         Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTD_ALWAYS_SUCCEED, {pxThrow}), pxUnhurt}));
    pxBursts->SetExecutionMode(EXECUTE_UNTIL_FAILURE);
    // Burst after burst from cover for as long as there is a threat, holding the point (no other
    // soldier chooses it meanwhile).
    auto* pxFromCover =
        static_cast<Vesk_BehaviourParams_BTD_Loop*>(Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTD_LOOP, {pxBursts}));
    pxFromCover->m_iExitCondition = 0; // on failure
    // The nearest free cover point within 10 m, and a walk to it; a soldier that finds none keeps
    // the point it chose last. The point is held from the choice on, through the walk there and
    // the fight from it, so that no other soldier chooses it meanwhile (held only once reached, two
    // could choose one point while both walked there, and the later one had to choose again).
    auto* pxMoveToCover =
        static_cast<Vesk_BehaviourParams_BTA_MoveTo*>(Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTA_MOVE_TO, {}));
    pxMoveToCover->m_xPosition = Talmor_LevelData_ChooseVariable();
    pxMoveToCover->m_xPosition.SetPropertyHash(0, Vesk_BehaviourParams_BTC_RangeCheck::uPOSITION_PROPERTY);
    // Its health as it takes the point, which the watch over its cover compares with.
    auto* pxHealthAtCover =
        static_cast<Vesk_BehaviourParams_BTA_SetVariable*>(Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTA_SET_VARIABLE, {}));
    pxHealthAtCover->m_xVariable = Vesk_MetaValue(VESK_METAVALUE_SOURCE_BLACKBOARD, Kelto_Any_Type());
    pxHealthAtCover->m_xVariable.SetValueAny(Kelto_Any_Type(TALMOR_LEVELDATA_QUARRY_HEALTH_AT_COVER));
    pxHealthAtCover->m_xValue = Talmor_LevelData_QuarryOwnerHealth();
    auto* pxAtCover = static_cast<Vesk_BehaviourParams_BTM_Serial*>(Talmor_LevelData_TreeNode(
        VESK_BT_TYPE_BTM_SERIAL,
        {Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTD_ALWAYS_SUCCEED, {pxMoveToCover}), pxHealthAtCover, pxFromCover}));
    pxAtCover->SetExecutionMode(EXECUTE_UNTIL_FAILURE);
    auto* pxHold = static_cast<Vesk_BehaviourParams_BTD_LockNode*>(
        Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTD_LOCK_NODE, {pxAtCover}));
    pxHold->m_xNode = Talmor_LevelData_ChooseVariable();
    auto* pxGuarded = static_cast<Vesk_BehaviourParams_BTM_Serial*>(Talmor_LevelData_TreeNode(
        VESK_BT_TYPE_BTM_SERIAL,
        {Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTC_HAS_THREAT, {}),
         Talmor_LevelData_QuarrySetVariable(
             TALMOR_LEVELDATA_QUARRY_ALERT_STATE,
             Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT,
                            Kelto_Any_Type(Kelto_Any_Enumeration(TALMOR_LEVELDATA_QUARRY_ALERTED, TALMOR_ALERT_STATE_ENUMERATION)))),
         Talmor_LevelData_QuarrySetVariable(TALMOR_LEVELDATA_QUARRY_CURRENT_TARGET, xThreatGuid),
         Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTD_ALWAYS_SUCCEED, {Talmor_LevelData_QuarryChooseCover()}), pxHold}));
    pxGuarded->SetExecutionMode(EXECUTE_UNTIL_FAILURE);
    // Until then it patrols round its post, waiting a little at each place it walks to.
    auto* pxPatrol = static_cast<Vesk_BehaviourParams_BTA_Wander*>(Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTA_WANDER, {}));
    pxPatrol->m_fRadius = TALMOR_LEVELDATA_QUARRY_PATROL_RADIUS;
    pxPatrol->m_fMinWait = 1.0f;
    pxPatrol->m_fMaxWait = 3.0f;
    // The fight's board keeps the chosen point and the soldier's health as it took it.
    Vesk_BehaviourParams* pxFight = Talmor_LevelData_ChooseBoard(
        pxGuarded, {{TALMOR_LEVELDATA_QUARRY_HEALTH_AT_COVER.m_uVariableHashID, "Health At Cover"}});
    // A priority selector looked at again at every update: the fight takes over from the patrol
    // once Has Threat passes, and a rescue the squad asks for from both; getting away from a grenade comes first.
    auto* pxRoot = static_cast<Vesk_BehaviourParams_BTM_Continuous*>(Talmor_LevelData_TreeNode(
        VESK_BT_TYPE_BTM_CONTINUOUS,
        {Talmor_LevelData_QuarryWhileGettingAway(), Talmor_LevelData_QuarryRescue(), pxFight, pxPatrol}));
    pxRoot->SetExecutionMode(EXECUTE_CONTINUOUSLY);
    Talmor_LevelData_WriteManagerTree(rxStream, TALMOR_LEVELDATA_QUARRY_TREE, Talmor_LevelData_QuarryGrenadeWatch(pxRoot),
                                      [] {});
}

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
inline void Talmor_LevelData_WriteQuarryObjective(Kelto_Chunk_Stream& rxStream, u32 uSoldiers)
{
    Kelto_Chunk_Memory_Stream xBody(96, true);
    xBody << Kelto_ServerEntity_Objective::CURRENT_CHUNK_VERSION << (s32)Kelto_Entity_Server::CHUNK_VERSION << 0u << 0u
          << (u8)KELTO_ENTITY_STATE_ACTIVE << (u8)KELTO_ENTITY_STATE_ACTIVE << true << (s32)1
          << (u16)Kelto_ServerEntity_Objective::EVENT_COMPLETE << TALMOR_LEVELDATA_QUARRY_END_LEVEL_BLOCK;
    // Ready, no text, the objectives' page, number 1, counter 0, the target, no timer, no marker.
    xBody << (u32)KELTO_OBJECTIVE_READY << 0u << uKELTO_OBJECTIVE_TEXT_PAGE << 1u << 0u << uSoldiers << 0.0f
          << false << false;
    xBody << 1u << 0u;
    // Shown on the HUD, timer speed 1, no timed messages, the end marker.
    xBody << false << true << 1.0f << 0u << false;
    Talmor_LevelData_WriteEntityBody(rxStream, TALMOR_LEVELDATA_QUARRY_OBJECTIVE_GUID, KeltoEntityClass_Objective,
                                     std::vector<u8>(xBody.GetBuffer(), xBody.GetBuffer() + xBody.GetPosition()));
}

// The sounds the AI hears and the grenade reaction's animations on the soldiers' skin.
inline void Talmor_LevelData_WriteQuarrySoundsAndDives(Kelto_Chunk_Stream& rxStream)
{
    Talmor_LevelData_WriteSampleChunk(rxStream, 5, "QuarryFuseSample");
    Talmor_LevelData_WriteSampleChunk(rxStream, 5, "QuarryShotSample", false);
    Talmor_LevelData_Event xFuse =
        Talmor_LevelData_LoopingEvent(TALMOR_LEVELDATA_QUARRY_GRENADE_SOUND, 0, TALMOR_LEVELDATA_QUARRY_GRENADE_HEARING);
    xFuse.axPlayables = {{Kelto_GetHashID("QuarryFuseSample"), 0}};
    xFuse.uReportValue = TALMOR_LEVELDATA_QUARRY_GRENADE_TYPE;
    Talmor_LevelData_WriteEventChunk(rxStream, 22, xFuse);
    Talmor_LevelData_Event xShot = Talmor_LevelData_OneShotEvent(TALMOR_LEVELDATA_QUARRY_SHOT_SOUND, 0, "QuarryShotSample",
                                                                 TALMOR_LEVELDATA_QUARRY_GUNFIRE_HEARING);
    xShot.uReportValue = TALMOR_LEVELDATA_QUARRY_GUNFIRE_TYPE;
    Talmor_LevelData_WriteEventChunk(rxStream, 22, xShot);
    const s32 iBones = TALMOR_LEVELDATA_VERTEBRATE_SKIN_BONES;
    const f32 fAlong = TALMOR_LEVELDATA_QUARRY_DIVE_ROOT_DISTANCE * 0.70710678f;
    for (u32 uBack = 0; uBack < 2; ++uBack)
        for (u32 uNegative = 0; uNegative < 2; ++uNegative)
            Talmor_LevelData_WriteRootMotionAnimChunk(rxStream, TALMOR_LEVELDATA_QUARRY_DIVES[uBack][uNegative], iBones,
                                                      TALMOR_LEVELDATA_QUARRY_DIVE_LENGTH, true,
                                                      uBack ? -fAlong : fAlong, 0, 0.0f, uNegative ? -fAlong : fAlong);
    Talmor_LevelData_WriteRootMotionAnimChunk(rxStream, TALMOR_LEVELDATA_QUARRY_COWER, iBones, 1.0f, true, 0.0f);
    Talmor_LevelData_WriteRootMotionAnimChunk(rxStream, TALMOR_LEVELDATA_QUARRY_LOOK_AROUND, iBones,
                                              TALMOR_LEVELDATA_QUARRY_LOOK_AROUND_LENGTH, true, 0.0f);
    for (const auto& aszFlinch : TALMOR_LEVELDATA_QUARRY_FLINCHES)
        Talmor_LevelData_WriteRootMotionAnimChunk(rxStream, aszFlinch[1], iBones, TALMOR_LEVELDATA_QUARRY_FLINCH_LENGTH,
                                                  false, 0.0f);
}

// The rounds' tracer: the texture its trail is drawn with, the trail, and an effect of that trail alone.
inline void Talmor_LevelData_WriteQuarryTracer(Kelto_Chunk_Stream& rxStream)
{
    Talmor_LevelData_WriteEffectTextureNamesChunk(rxStream);
    Talmor_LevelData_WriteTrailTemplateChunk(rxStream, 8, TALMOR_LEVELDATA_QUARRY_TRACER_TRAIL,
                                             TALMOR_LEVELDATA_CURVE_SAMPLES);
    Talmor_LevelData_WriteTrailEffectTemplateChunk(rxStream, TALMOR_LEVELDATA_QUARRY_TRACER_EFFECT,
                                                   TALMOR_LEVELDATA_QUARRY_TRACER_TRAIL);
}

// The level's fight with the squad of the given size (eight on Quarry).
inline void Talmor_LevelData_WriteQuarry(Kelto_Chunk_Stream& rxStream, u32 uSoldiers = TALMOR_LEVELDATA_QUARRY_SOLDIERS)
{
    Talmor_LevelData_WriteFiringSkin(rxStream);
    Talmor_LevelData_WriteQuarrySoundsAndDives(rxStream);
    Talmor_LevelData_WriteQuarryTracer(rxStream);
    // The soldiers' grenades are held and fly on it.
    Talmor_LevelData_WriteGrenadeSkin(rxStream);
    // The state animations of both rifles.
    Talmor_LevelData_WriteVertebrateStates(rxStream, TALMOR_LEVELDATA_RIFLE_BLUEPRINT, TALMOR_LEVELDATA_QUARRY_HIT_REACTION,
                                           TALMOR_LEVELDATA_QUARRY_ANIMATION_SET);
    Talmor_LevelData_WriteVertebrateStates(rxStream, TALMOR_LEVELDATA_QUARRY_RIFLE_BLUEPRINT,
                                           TALMOR_LEVELDATA_QUARRY_HIT_REACTION, TALMOR_LEVELDATA_QUARRY_ANIMATION_SET);
    Talmor_LevelData_WriteDecalsChunk(rxStream, 5);
    Talmor_LevelData_WriteQuarryBlueprints(rxStream);
    Talmor_LevelData_WriteQuarryTrees(rxStream);
    Talmor_LevelData_WriteQuarryObjective(rxStream, uSoldiers);
    const bool bListsWereUp = Kelto_ClassifiedList_System::IsInitialised();
    if (!bListsWereUp)
        Kelto_ClassifiedList_System::Initialise();
    // The cover points first: they are in the node index before any brain chooses. A point's
    // orientation is stored packed, and the packed word a new node starts with is no rotation:
    // each is given its own. Unturned, a point faces +z; a quarter turn round the up axis, +x.
    const Kelto_Quat xFacingPlayers(0.0f, 0.0f, 0.0f, 1.0f);
    const Kelto_Quat xFacingRight(0.0f, 0.70710678f, 0.0f, 0.70710678f);
    const Kelto_Quat xFacingLeft(0.0f, -0.70710678f, 0.0f, 0.70710678f);
    for (u32 u = 0; u < TALMOR_LEVELDATA_QUARRY_SOLDIERS; ++u)
    {
        Kelto_Vector_3 xAt = Talmor_LevelData_QuarrySoldierPosition(u);
        xAt.z += TALMOR_LEVELDATA_QUARRY_COVER_AHEAD;
        Talmor_LevelData_WriteEntityChunk<Talmor_LevelData_QuarryCoverpoint>(
            rxStream, TALMOR_LEVELDATA_QUARRY_FIRST_COVER_GUID + u,
            [&xAt, &xFacingPlayers](Talmor_LevelData_QuarryCoverpoint& rxPoint) {
                rxPoint.SetPosition(xAt);
                rxPoint.Face(xFacingPlayers, TALMOR_LEVELDATA_QUARRY_FRONT_COVER_ANGLE);
                Talmor_LevelData_PlaceActive(rxPoint);
            });
    }
    for (const auto& [uFirstGuid, fSide, pxFacing] :
         {std::tuple<u32, f32, const Kelto_Quat*>{TALMOR_LEVELDATA_QUARRY_FIRST_FLANK_COVER_GUID, 1.0f, &xFacingRight},
          {TALMOR_LEVELDATA_QUARRY_FIRST_LEFT_FLANK_COVER_GUID, -1.0f, &xFacingLeft}})
        for (u32 u = 0; u < TALMOR_LEVELDATA_QUARRY_SOLDIERS; ++u)
        {
            Kelto_Vector_3 xAt = Talmor_LevelData_QuarrySoldierPosition(u);
            xAt.x += fSide * TALMOR_LEVELDATA_QUARRY_FLANK_COVER_RIGHT;
            xAt.z -= TALMOR_LEVELDATA_QUARRY_FLANK_COVER_BEHIND;
            const Kelto_Quat& rxFacing = *pxFacing;
            Talmor_LevelData_WriteEntityChunk<Talmor_LevelData_QuarryCoverpoint>(
                rxStream, uFirstGuid + u, [&xAt, &rxFacing](Talmor_LevelData_QuarryCoverpoint& rxPoint) {
                    rxPoint.SetPosition(xAt);
                    rxPoint.Face(rxFacing, 90.0f);
                    Talmor_LevelData_PlaceActive(rxPoint);
                });
        }
    for (u32 u = 0; u < TALMOR_LEVELDATA_QUARRY_SOLDIERS; ++u)
    {
        Kelto_Vector_3 xAt = Talmor_LevelData_QuarrySoldierPosition(u);
        xAt.z -= TALMOR_LEVELDATA_QUARRY_FALLBACK_BEHIND;
        Talmor_LevelData_WriteEntityChunk<Talmor_LevelData_QuarryCoverpoint>(
            rxStream, TALMOR_LEVELDATA_QUARRY_FIRST_FALLBACK_COVER_GUID + u,
            [&xAt, &xFacingPlayers](Talmor_LevelData_QuarryCoverpoint& rxPoint) {
                rxPoint.SetPosition(xAt);
                rxPoint.Face(xFacingPlayers, TALMOR_LEVELDATA_QUARRY_FRONT_COVER_ANGLE);
                Talmor_LevelData_PlaceActive(rxPoint);
            });
    }
    Talmor_LevelData_WriteSquad(rxStream, TALMOR_LEVELDATA_QUARRY_SQUAD_GUID, true);
    for (u32 u = 0; u < uSoldiers; ++u)
    {
        Talmor_LevelData_QuarrySoldier* pxSoldier = new Talmor_LevelData_QuarrySoldier(
            TALMOR_LEVELDATA_QUARRY_FIRST_SOLDIER_GUID + u, Talmor_LevelData_QuarrySoldierPosition(u),
            u == TALMOR_LEVELDATA_QUARRY_DOZING_SOLDIER ? TALMOR_LEVELDATA_QUARRY_DOZING_BLUEPRINT
                                                        : TALMOR_LEVELDATA_QUARRY_SOLDIER_BLUEPRINT);
        pxSoldier->SetSquad(TALMOR_LEVELDATA_QUARRY_SQUAD_GUID);
        pxSoldier->CreateAndInitialiseBrain();
        Kelto_Chunk_Entity::WriteToChunkStream(pxSoldier, rxStream);
        pxSoldier->PreDestructionShutdown();
        delete pxSoldier;
    }
    if (!bListsWereUp)
        Kelto_ClassifiedList_System::Shutdown();
}

#endif
