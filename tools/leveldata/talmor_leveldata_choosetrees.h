#ifndef TALMOR_LEVELDATA_CHOOSETREES_H
#define TALMOR_LEVELDATA_CHOOSETREES_H

// The node-choice objects of "TestLevel10". Two groups, 80 m apart, of an object and cover
// points 4, 7 and 12 m away from it along x. Each object's tree is a Blackboard of one Object
// variable over a Serial: a Choose Object (cover points within 10 m of the owner, nearer is
// better by a Range item around the owner, the best pick, into the variable), then a Teleport
// To the chosen point's "Position". Object B of the second group waits a second first, while
// object C holds the 4 m point of that group with a Lock Node, so B is left the 7 m point.
// Included by the level writer after the action trees, whose helpers it uses.

#include <tuple>
#include <utility>
#include <vector>

#include "kelto/independent/blackboard/kelto_blackboard.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_choosenode.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/decorators/vesk_behaviourparams_btd_blackboard.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/decorators/vesk_behaviourparams_btd_movement.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/decorators/vesk_behaviourparams_btd_timer.h"
#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_choosenode_pickitems.h"
#include "project/talmor/vesk/behaviour/behaviourtypes/bt/actions/talmor_choosenode_scoreitems.h"
#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_choosenode_scoreitems.h"

static const u32 TALMOR_LEVELDATA_CHOOSE_OBJECT_A_GUID = 8350;
static const u32 TALMOR_LEVELDATA_CHOOSE_OBJECT_B_GUID = 8351;
static const u32 TALMOR_LEVELDATA_CHOOSE_OBJECT_C_GUID = 8352;
// The cover points 4, 7 and 12 m from object A, then those from object B.
static const u32 TALMOR_LEVELDATA_CHOOSE_COVER_A_GUIDS[3] = {8360, 8361, 8362};
static const u32 TALMOR_LEVELDATA_CHOOSE_COVER_B_GUIDS[3] = {8370, 8371, 8372};
static const f32 TALMOR_LEVELDATA_CHOOSE_COVER_DISTANCES[3] = {4.0f, 7.0f, 12.0f};
static const Kelto_Vector_3 TALMOR_LEVELDATA_CHOOSE_OBJECT_A_AT(-40.0f, -0.5f, 40.0f);
static const Kelto_Vector_3 TALMOR_LEVELDATA_CHOOSE_OBJECT_B_AT(-40.0f, -0.5f, -40.0f);
static const Kelto_Vector_3 TALMOR_LEVELDATA_CHOOSE_OBJECT_C_AT(-70.0f, -0.5f, -40.0f);
static const u32 TALMOR_LEVELDATA_CHOOSE_BLUEPRINT_TYPE = 0x51A78A00u;
static const u32 TALMOR_LEVELDATA_CHOOSE_BLUEPRINT_A = 0x51A78A01u;
static const u32 TALMOR_LEVELDATA_CHOOSE_BLUEPRINT_B = 0x51A78A02u;
static const u32 TALMOR_LEVELDATA_CHOOSE_BLUEPRINT_C = 0x51A78A03u;
static const u32 TALMOR_LEVELDATA_CHOOSE_TREE_A = 0x51A78A10u;
static const u32 TALMOR_LEVELDATA_CHOOSE_TREE_B = 0x51A78A20u;
static const u32 TALMOR_LEVELDATA_CHOOSE_TREE_C = 0x51A78A30u;
static const Kelto_Any_BlackboardVar TALMOR_LEVELDATA_CHOOSE_CHOSEN(0x51A78A40u, 0x51A78A41u);
static const f32 TALMOR_LEVELDATA_CHOOSE_RANGE = 10.0f;
// The node type of Choose Object.
static const u32 TALMOR_LEVELDATA_CHOOSE_NODE_TYPE = 109;

Vesk_MetaValue Talmor_LevelData_ChooseOwnerPosition();

Vesk_MetaValue Talmor_LevelData_ChooseVariable();

// A Blackboard holding the one Object variable, none chosen yet, and after it the float
// variables given (variable hash and name), each 0.
Vesk_BehaviourParams* Talmor_LevelData_ChooseBoard(Vesk_BehaviourParams* pxChild,
                                                   const std::vector<std::pair<u32, const char*>>& axFloats = {});

// Choose Object: the nearest free cover point within the range of the owner, into the variable.
// The items come from their factories with the game's installed, as on the server, so that the
// blocks are those of the classes the server makes for their types.
Vesk_BehaviourParams* Talmor_LevelData_ChooseCover();

// Teleport To the position of the object in the variable.
Vesk_BehaviourParams* Talmor_LevelData_ChooseTeleport();

// Succeeds after a second of running.
Vesk_BehaviourParams* Talmor_LevelData_ChooseWait();

void Talmor_LevelData_WriteChooseTrees(Kelto_Chunk_Stream& rxStream);

void Talmor_LevelData_WriteChooseObjects(Kelto_Chunk_Stream& rxStream);

#endif
