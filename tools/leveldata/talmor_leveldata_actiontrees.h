#ifndef TALMOR_LEVELDATA_ACTIONTREES_H
#define TALMOR_LEVELDATA_ACTIONTREES_H

// The action-tree objects of the manager-tree level: object A's tree is a Serial of a
// Teleport To (a constant position and orientation), a Play Dialogue and a Play Sound
// Event (each a constant hash) and a True that keeps running; object B's tree is the
// same without the teleport and with hash 0 for the line and the event, so it sends
// neither. Included by the level writer once the manager trees' helpers exist.

#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_playdialogue.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_playsoundevent.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_teleportto.h"
#include "tools/leveldata/talmor_leveldata_writer.h"

static const u32 TALMOR_LEVELDATA_ACTIONS_OBJECT_A_GUID = 8130;
static const u32 TALMOR_LEVELDATA_ACTIONS_OBJECT_B_GUID = 8131;
static const u32 TALMOR_LEVELDATA_ACTIONS_BLUEPRINT_TYPE = 0x51A78400u;
static const u32 TALMOR_LEVELDATA_ACTIONS_BLUEPRINT_A = 0x51A78401u;
static const u32 TALMOR_LEVELDATA_ACTIONS_BLUEPRINT_B = 0x51A78402u;
static const u32 TALMOR_LEVELDATA_ACTIONS_TREE_A = 0x51A78410u;
static const u32 TALMOR_LEVELDATA_ACTIONS_TREE_B = 0x51A78420u;
static const u32 TALMOR_LEVELDATA_ACTIONS_DIALOGUE = 0xD1A10601u;
// The dialogue event of that hash, which the level carries.
static const char* const TALMOR_LEVELDATA_ACTIONS_DIALOGUE_EVENT = "ActionTreeLine_bnchamu";
static const u32 TALMOR_LEVELDATA_ACTIONS_SOUND = 0x50DE0602u;
// On the ground, 6 m on from where object A starts, turned a quarter about y.
static const Kelto_Vector_3 TALMOR_LEVELDATA_ACTIONS_TARGET(38.0f, -0.5f, 36.0f);

// A "BLUE" chunk of one blueprint type whose blueprints each name a tree: (blueprint, tree key).
void Talmor_LevelData_WriteTreeBlueprints(Kelto_Chunk_Stream& rxStream, u32 uType,
                                          std::initializer_list<std::pair<u32, u32>> axEntries);

void Talmor_LevelData_WriteActionBlueprints(Kelto_Chunk_Stream& rxStream);

// A Serial of the nodes given and a True that keeps running, which holds the Serial on its last child.
Vesk_BehaviourParams* Talmor_LevelData_ActionSerial(std::initializer_list<Vesk_BehaviourParams*> apxChildren);

Vesk_BehaviourParams* Talmor_LevelData_ActionDialogue(u32 uHash);

Vesk_BehaviourParams* Talmor_LevelData_ActionSound(u32 uHash);

void Talmor_LevelData_WriteActionTrees(Kelto_Chunk_Stream& rxStream);

// An active physics object with a brain whose blueprint (of the type given) names its tree.
class Talmor_LevelData_ActionObject : public Talmor_LevelData_Crate
{
public:
    Talmor_LevelData_ActionObject(u32 uGuid, const Kelto_Vector_3& xPosition, u32 uBlueprint,
                                  u32 uBlueprintType = TALMOR_LEVELDATA_ACTIONS_BLUEPRINT_TYPE)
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

void Talmor_LevelData_WriteActionObjects(Kelto_Chunk_Stream& rxStream);

#endif
