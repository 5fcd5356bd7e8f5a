#ifndef TALMOR_LEVELDATA_BASICS_H
#define TALMOR_LEVELDATA_BASICS_H

// The basic test levels, which most loaders' and systems' tests host: the level logic with its
// triggers, objectives, spawners, lift, sunlight and world entities, the location nodes, the
// physical objects, the damaged level's stale and newer records, and the physics objects whose
// brains run trees of the framework's nodes, managers and conditions. The parts it writes, and
// the levels that hold them: LevelLogic, LocationNodes and PhysicalObjects (TestLevel1,
// TestLevel45); DamagedChunks (TestLevel2); BehaviourTrees (TestLevel3); ManagerTrees
// (TestLevel4); ConditionTrees (TestLevel5); SecondSun (TestLevel45).

#include "tools/leveldata/talmor_leveldata_writer.h"

// The level-logic entities: a one-shot action trigger sending block 1, a repeating one
// triggering the counted trigger (block 2), the counted trigger whose output at 2 sends
// block 3, an action trigger exported with an old trigger part, a 10 s timer followed by the
// float variable "Level.Countdown", and the bool "Level.Flag" that a fourth action sets (block 5).
void Talmor_LevelData_WriteLevelLogic(Kelto_Chunk_Stream& rxStream);

// The level logic's static-message blocks, appended to the level's (block 0 before them): the
// logic message to every client machine (blocks 1 and 3), the counted trigger (2), the flow-graph
// block's input "Door" switched on (4), the flag variable set (5), the state triggers' checkpoint
// and round statistics to the server, and the proxy's and the template's blocks.
void Talmor_LevelData_AddLevelLogicBlocks(std::vector<Talmor_LevelData_MessageBlock>& axBlocks);

// The physical objects' blocks after the level logic's: the tagged object's and the crate's, and the
// conveyor's stop.
void Talmor_LevelData_AddPhysicalObjectBlocks(std::vector<Talmor_LevelData_MessageBlock>& axBlocks);

// The level logic's later blocks: the teleporter, the attractor and sound controllers, the
// objectives and the start volume's message to every client machine.
void Talmor_LevelData_AddLevelControllerBlocks(std::vector<Talmor_LevelData_MessageBlock>& axBlocks);

// The blocks of what stands among the physical objects, last: the sunlight's fade, the lift's
// start, the effects' switches, the spawners', the squads' and the turret squad's, the texture
// animation controller's and the truck's.
void Talmor_LevelData_AddLevelSystemBlocks(std::vector<Talmor_LevelData_MessageBlock>& axBlocks);

// The effect volume (version 1, inactive, no events, default parameters), the particle effect
// (version 11, inactive, no events, its record at version 1, progress 0) and the two action
// triggers that switch them.
void Talmor_LevelData_WriteEffects(Kelto_Chunk_Stream& rxStream);

// The objectives (version 7, inactive, no events), their marker (version 2, no volumes), the
// action trigger that activates both and the one that counts the second objective up.
void Talmor_LevelData_WriteObjectives(Kelto_Chunk_Stream& rxStream);

// A markup volume (class 0x801B, version 1) whose region holds no volume, so the server
// reports it when the level has loaded. Server only, no blueprint.
static const u32 TALMOR_LEVELDATA_EMPTY_MARKUP_VOLUME_GUID = 7310;
void Talmor_LevelData_WriteEmptyMarkupVolume(Kelto_Chunk_Stream& rxStream);

// The physical objects and the action triggers that activate them.
void Talmor_LevelData_WritePhysicalObjects(Kelto_Chunk_Stream& rxStream);

// The conveyor (class 72, active, one box 40 m long around it), the active crate resting on it
// and the action trigger that stops it.
void Talmor_LevelData_WriteConveyor(Kelto_Chunk_Stream& rxStream);

// A game-scene node with its own tree, an attractor and the spline between them.
void Talmor_LevelData_WriteGameScene(Kelto_Chunk_Stream& rxStream);

void Talmor_LevelData_WriteLocationNodes(Kelto_Chunk_Stream& rxStream);

// The damaged level's location nodes. The newer node is version 4 (its server-entity part
// read, the rest refused); the newer cover point is version 13 in front of an oriented
// node's own body.
void Talmor_LevelData_WriteNodes(Kelto_Chunk_Stream& rxStream);

// A game-scene node of engine version 6, and one in a game wrapper of version 1000001.
void Talmor_LevelData_WriteNewerGameSceneNodes(Kelto_Chunk_Stream& rxStream);

// The game's volume trigger (version 1) over the engine's (version 5): no flags, nothing
// watched, no parent, never untriggered by time, a sphere of radius 1.5 at the first slot's
// start; it counts any player's actor and no vehicle.
void Talmor_LevelData_WriteStartVolumeTrigger(Kelto_Chunk_Stream& rxStream);

// The spawners of the level logic: the co-op controller with its two points, and the lone point.
void Talmor_LevelData_WriteSpawners(Kelto_Chunk_Stream& rxStream);

// The movie trigger (version 2: letterbox, 2 s before skipping, play at level start, not
// played yet, no loop) after the trigger parts (active, no events).
void Talmor_LevelData_WriteFMVTrigger(Kelto_Chunk_Stream& rxStream);

// Two lift nodes, the lift spline between them, the lift and the action trigger that starts it.
void Talmor_LevelData_WriteLift(Kelto_Chunk_Stream& rxStream);

// The sunlight, active from the start, and the action trigger that fades it.
void Talmor_LevelData_WriteSunlight(Kelto_Chunk_Stream& rxStream);

// A second sunlight, active from the start, beside Talmor_LevelData_WriteSunlight's.
static const u32 TALMOR_LEVELDATA_SECOND_SUN_GUID = 11250;

void Talmor_LevelData_WriteSecondSun(Kelto_Chunk_Stream& rxStream);

// The behaviour-tree level: an active physical object whose brain runs the tree its blueprint
// names. The tree: a Serial stored with "one" over a Loop of three runs of Always Succeed, a
// Serial stored with "continuously" and no children, an AND of True and NOT False, a Set
// Variable writing the second blueprint into the owner's "Blueprint" and a True that keeps
// running, so that the tree runs on while the match does. A second tree holds the type 902,
// which does not exist; it comes in a chunk of its own, after the first.
static const u32 TALMOR_LEVELDATA_AI_OBJECT_GUID = 8100;
static const u32 TALMOR_LEVELDATA_AI_BLUEPRINT_TYPE = 0x51A78100u;
static const u32 TALMOR_LEVELDATA_AI_BLUEPRINT = 0x51A78101u;
static const u32 TALMOR_LEVELDATA_AI_WRITTEN_BLUEPRINT = 0x51A78102u;
static const u32 TALMOR_LEVELDATA_AI_TREE_KEY = 0x51A78110u;
static const u32 TALMOR_LEVELDATA_AI_BROKEN_TREE_KEY = 0x51A78111u;

void Talmor_LevelData_WriteAIBlueprints(Kelto_Chunk_Stream& rxStream);

void Talmor_LevelData_WriteBehaviourTrees(Kelto_Chunk_Stream& rxStream);

// Where the behaviour-tree level's object rests on the floor.
static const Kelto_Vector_3 TALMOR_LEVELDATA_AI_OBJECT_POSITION(30.0f, -0.5f, 30.0f);
// An active physics object with a brain, resting where it is put, whose blueprint names its tree.
// A physics object: its brain runs once the client copy it reads from exists, which the class's
// creation message makes on the server too.
class Talmor_LevelData_BrainObject : public Talmor_LevelData_Crate
{
public:
    Talmor_LevelData_BrainObject(u32 uGuid, const Kelto_Vector_3& xPosition, u32 uBlueprintType, u32 uBlueprint)
        : Kelto_Entity_Server(KeltoEntityClass_PhysicsObject, uGuid),
          Kelto_ServerEntity_PhysicalObject(KeltoEntityClass_PhysicsObject, uGuid, false),
          Talmor_LevelData_Crate(uGuid, xPosition, 0)
    {
        SetMaxHealth(10.0f);
        SetHealth(10.0f);
        SetBlueprintTypeHash(uBlueprintType);
        SetBlueprintHash(uBlueprint);
        Talmor_LevelData_PlaceActive(*this);
        CreateAndInitialiseBrain();
    }
};

void Talmor_LevelData_WriteAIObject(Kelto_Chunk_Stream& rxStream);

// The manager-tree level: object A's tree is a Serial over a Probability stored with the
// policy "all" (it runs as "one") whose two Set Variable children write the owner's
// "Blueprint", weighted 1 and 0, and a True that keeps running; object B's tree is a Reference
// whose one entry, of no condition, names a second tree: a Serial of a Set Variable, a
// Reference to that same second tree and a True that keeps running. A third tree holds a
// Continuous stored with "until failure". Each object's blueprint names its tree.
static const u32 TALMOR_LEVELDATA_MANAGERS_OBJECT_A_GUID = 8110;
static const u32 TALMOR_LEVELDATA_MANAGERS_OBJECT_B_GUID = 8111;
static const u32 TALMOR_LEVELDATA_MANAGERS_BLUEPRINT_TYPE = 0x51A78200u;
static const u32 TALMOR_LEVELDATA_MANAGERS_BLUEPRINT_A = 0x51A78201u;
static const u32 TALMOR_LEVELDATA_MANAGERS_BLUEPRINT_B = 0x51A78202u;
// The blueprints the Set Variable nodes write: the chosen child's, the one never chosen, and
// the referenced tree's.
static const u32 TALMOR_LEVELDATA_MANAGERS_WRITTEN_11 = 0x51A78211u;
static const u32 TALMOR_LEVELDATA_MANAGERS_WRITTEN_22 = 0x51A78222u;
static const u32 TALMOR_LEVELDATA_MANAGERS_WRITTEN_33 = 0x51A78233u;
static const u32 TALMOR_LEVELDATA_MANAGERS_TREE_A = 0x51A78210u;
static const u32 TALMOR_LEVELDATA_MANAGERS_TREE_B = 0x51A78220u;
static const u32 TALMOR_LEVELDATA_MANAGERS_TREE_REFERENCED = 0x51A78230u;
static const u32 TALMOR_LEVELDATA_MANAGERS_TREE_CONTINUOUS = 0x51A78240u;

void Talmor_LevelData_WriteManagerBlueprints(Kelto_Chunk_Stream& rxStream);

// A Set Variable writing the blueprint of that hash into the owner's "Blueprint".
Vesk_BehaviourParams* Talmor_LevelData_ManagerBlueprintWrite(u32 uBlueprint);

Vesk_BehaviourParams* Talmor_LevelData_ManagerReference(u32 uTreeKey);

void Talmor_LevelData_WriteManagerTrees(Kelto_Chunk_Stream& rxStream);

void Talmor_LevelData_WriteManagerObjects(Kelto_Chunk_Stream& rxStream);

// The condition-tree level: objects A (3 m from the checked point) and B (8 m from it) run a
// Serial of a Range Check (the owner's "Position" against the point, lower than 5), a Set
// Variable writing the owner's "Blueprint" and a True that keeps running; object C's tree is a
// Has Threat that keeps running, so the brain builds one; object D's tree is a Serial of a
// breakpoint, a Set Variable writing the owner's "Blueprint" and a True that keeps running.
// (A physical object's health is read-only, so the trees write the blueprint.)
static const u32 TALMOR_LEVELDATA_CONDITIONS_OBJECT_A_GUID = 8120;
static const u32 TALMOR_LEVELDATA_CONDITIONS_OBJECT_B_GUID = 8121;
static const u32 TALMOR_LEVELDATA_CONDITIONS_OBJECT_C_GUID = 8122;
static const u32 TALMOR_LEVELDATA_CONDITIONS_OBJECT_D_GUID = 8123;
static const u32 TALMOR_LEVELDATA_CONDITIONS_BLUEPRINT_TYPE = 0x51A78300u;
static const u32 TALMOR_LEVELDATA_CONDITIONS_BLUEPRINT_RANGE = 0x51A78301u;
static const u32 TALMOR_LEVELDATA_CONDITIONS_BLUEPRINT_THREAT = 0x51A78302u;
static const u32 TALMOR_LEVELDATA_CONDITIONS_BLUEPRINT_BREAK = 0x51A78303u;
static const u32 TALMOR_LEVELDATA_CONDITIONS_WRITTEN_77 = 0x51A78377u;
static const u32 TALMOR_LEVELDATA_CONDITIONS_WRITTEN_55 = 0x51A78355u;
static const u32 TALMOR_LEVELDATA_CONDITIONS_TREE_RANGE = 0x51A78310u;
static const u32 TALMOR_LEVELDATA_CONDITIONS_TREE_THREAT = 0x51A78320u;
static const u32 TALMOR_LEVELDATA_CONDITIONS_TREE_BREAK = 0x51A78330u;
static const Kelto_Vector_3 TALMOR_LEVELDATA_CONDITIONS_POINT(40.0f, -0.5f, 40.0f);

void Talmor_LevelData_WriteConditionBlueprints(Kelto_Chunk_Stream& rxStream);

Vesk_BehaviourParams* Talmor_LevelData_ConditionBlueprintWrite(u32 uBlueprint);

void Talmor_LevelData_WriteConditionTrees(Kelto_Chunk_Stream& rxStream);

void Talmor_LevelData_WriteConditionObjects(Kelto_Chunk_Stream& rxStream);

// A blocker whose one connection names a waypoint beyond the level's graph, as an entity file
// out of step with its navigation data has it.
void Talmor_LevelData_WriteStaleWaypointBlocker(Kelto_Chunk_Stream& rxStream);

// The level logic's world entities: its wind, ammunition marker and objective marker.
void Talmor_LevelData_WriteWorldEntities(Kelto_Chunk_Stream& rxStream);

#endif
