#ifndef TALMOR_LEVELDATA_COVERSOLDIERS_H
#define TALMOR_LEVELDATA_COVERSOLDIERS_H

// The cover level: german soldiers whose trees are Cover managers on the level's low cover
// point, each of whose six phases is a Send Messages decorator raising the phase's own entry
// event. Each soldier binds the six events to the level's six phase blocks, each of which tells
// the players' machines (not the server's own) a message of no data of the phase's own ID, so
// the clients hear which phase started and in what order.
// - The cycler's phases are each over a True: every phase finishes as soon as it starts, so the
//   manager goes round the cycle at every update for as long as the match runs.
// - The paced soldier's phases are each over a half-second wait.
// A third german soldier's tree selects an emerge point of that cover point, which has none.

#include "project/talmor/vesk/behaviour/behaviourparamstypes/bt/actions/talmor_behaviourparams_bta_positions.h"
#include "project/talmor/vesk/behaviour/behaviourparamstypes/bt/managers/talmor_behaviourparams_btm_cover.h"
#include "project/talmor/vesk/behaviour/behaviourtypes/bt/talmor_bt_nodetypes.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/decorators/vesk_behaviourparams_btd_sendmessages.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/decorators/vesk_behaviourparams_btd_timer.h"
#include "tools/leveldata/talmor_leveldata_writer.h"

static const u32 TALMOR_LEVELDATA_COVER_CYCLER_GUID = 8500;
static const u32 TALMOR_LEVELDATA_COVER_SELECTOR_GUID = 8501;
static const u32 TALMOR_LEVELDATA_COVER_POINT_GUID = 8510;
static const u32 TALMOR_LEVELDATA_COVER_CYCLER_BLUEPRINT = 0x51A78D01u;
static const u32 TALMOR_LEVELDATA_COVER_SELECTOR_BLUEPRINT = 0x51A78D02u;
static const u32 TALMOR_LEVELDATA_COVER_TREE = 0x51A78D10u;
static const u32 TALMOR_LEVELDATA_COVER_SELECT_TREE = 0x51A78D11u;
// Phase trees 1 to 6 (Entering, In Cover, Emerging, At Emerge Point, Returning, Exiting).
static const u32 TALMOR_LEVELDATA_COVER_PHASE_TREE = 0x51A78D20u;
// Phase k's entry event is TALMOR_LEVELDATA_COVER_EVENT + k.
static const u32 TALMOR_LEVELDATA_COVER_EVENT = 0x51A78D40u;
// Phase k's block is k (the level has no logic: block 0 is the controller's).
static const u16 TALMOR_LEVELDATA_COVER_EVENT_BLOCK = 1;
// The messages the phases' blocks send, phases 1 to 6: static messages of no data.
static const u16 TALMOR_LEVELDATA_COVER_PHASE_MESSAGES[6] = {
    (u16)TALMOR_MSGID_SAVECHECKPOINT, (u16)TALMOR_MSGID_FORCE_CROUCH, (u16)TALMOR_MSGID_FORCE_PRONE,
    (u16)TALMOR_MSGID_STOW_WEAPON,    (u16)TALMOR_MSGID_UNSTOW_WEAPON, (u16)TALMOR_MSGID_CLEAR_ANCHOR};
static const u32 TALMOR_LEVELDATA_COVER_PACED_GUID = 8900;
static const u32 TALMOR_LEVELDATA_COVER_PACED_BLUEPRINT = 0x51A79501u;
static const u32 TALMOR_LEVELDATA_COVER_PACED_TREE = 0x51A79510u;
// The paced soldier's phase trees 1 to 6.
static const u32 TALMOR_LEVELDATA_COVER_PACED_PHASE_TREE = 0x51A79520u;
static const f32 TALMOR_LEVELDATA_COVER_PACED_PHASE_TIME = 0.5f;
static const Kelto_Vector_3 TALMOR_LEVELDATA_COVER_CYCLER_POSITION(2.0f, 0.0f, -10.0f);
static const Kelto_Vector_3 TALMOR_LEVELDATA_COVER_SELECTOR_POSITION(-2.0f, 0.0f, -10.0f);
static const Kelto_Vector_3 TALMOR_LEVELDATA_COVER_PACED_POSITION(6.0f, 0.0f, -10.0f);

// The phases' blocks, 1 to 6, after block 0.
std::vector<std::pair<u16, u32>> Talmor_LevelData_CoverMessageBlocks();

// A "BLUE" chunk of the soldiers' three kinds (type "actor"), each naming its tree and standing on
// the level's soldiers' skin with the rifle, and of their hit reaction.
void Talmor_LevelData_WriteCoverBlueprints(Kelto_Chunk_Stream& rxStream);

// A Cover manager on the level's cover point over the phase trees from uFirstPhaseTree + 1 on.
void Talmor_LevelData_WriteCoverManagerTree(Kelto_Chunk_Stream& rxStream, u32 uTree, u32 uFirstPhaseTree);

void Talmor_LevelData_WriteCoverTrees(Kelto_Chunk_Stream& rxStream);

// A german soldier with its brain whose six phase events send the phases' blocks.
void Talmor_LevelData_WriteCoverSoldier(Kelto_Chunk_Stream& rxStream, u32 uGuid, const Kelto_Vector_3& xPosition,
                                        u32 uBlueprint);

void Talmor_LevelData_WriteCoverSoldiers(Kelto_Chunk_Stream& rxStream);

#endif
