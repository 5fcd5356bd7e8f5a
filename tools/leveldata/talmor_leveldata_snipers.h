#ifndef TALMOR_LEVELDATA_SNIPERS_H
#define TALMOR_LEVELDATA_SNIPERS_H

// The sniping and tactical-route level: three tactical nodes linked in a row from near one
// position towards another, a sniper point, two german soldiers and a russian one. The first
// german soldier's tree plans a direct route between the two positions under a Send Messages
// decorator whose success event is bound, on it, to the static-message block that tells every
// client machine; the second plans one of route type 2, which is no route, with its failure
// event bound the same way. The russian soldier takes up the sniper point and snipes passively:
// it looks round the point's sectors every 5 to 9 seconds.

#include "project/talmor/game/independent/entity/locations/sniperpoint/talmor_servernode_sniperpoint.h"
#include "project/talmor/game/independent/entity/locations/tacticalnode/talmor_serverentity_tacticalnode.h"
#include "project/talmor/vesk/behaviour/behaviourparamstypes/bt/actions/talmor_behaviourparams_bta_sniping.h"
#include "project/talmor/vesk/behaviour/behaviourparamstypes/bt/actions/talmor_behaviourparams_bta_tacticalroute.h"
#include "project/talmor/vesk/behaviour/behaviourtypes/bt/talmor_bt_nodetypes.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/decorators/vesk_behaviourparams_btd_sendmessages.h"
#include "tools/leveldata/talmor_leveldata_writer.h"

static const u32 TALMOR_LEVELDATA_SNIPERS_NODE_GUIDS[] = {9101, 9102, 9103};
static const u32 TALMOR_LEVELDATA_SNIPERS_POINT_GUID = 9110;
static const u32 TALMOR_LEVELDATA_SNIPERS_ROUTER_GUID = 9120;
static const u32 TALMOR_LEVELDATA_SNIPERS_NO_ROUTE_GUID = 9121;
static const u32 TALMOR_LEVELDATA_SNIPERS_SNIPER_GUID = 9122;
static const u32 TALMOR_LEVELDATA_SNIPERS_ROUTER_BLUEPRINT = 0x51A79A01u;
static const u32 TALMOR_LEVELDATA_SNIPERS_NO_ROUTE_BLUEPRINT = 0x51A79A02u;
static const u32 TALMOR_LEVELDATA_SNIPERS_SNIPER_BLUEPRINT = 0x51A79A03u;
static const u32 TALMOR_LEVELDATA_SNIPERS_ROUTER_TREE = 0x51A79A10u;
static const u32 TALMOR_LEVELDATA_SNIPERS_NO_ROUTE_TREE = 0x51A79A11u;
static const u32 TALMOR_LEVELDATA_SNIPERS_SNIPER_TREE = 0x51A79A12u;
static const u32 TALMOR_LEVELDATA_SNIPERS_ROUTE_MADE_EVENT = 0x51A79A20u;
static const u32 TALMOR_LEVELDATA_SNIPERS_NO_ROUTE_EVENT = 0x51A79A21u;
// The block of the soldiers' events: the firing soldiers' (1, a level without logic).
static const u16 TALMOR_LEVELDATA_SNIPERS_EVENT_BLOCK = 1;
static const Kelto_Vector_3 TALMOR_LEVELDATA_SNIPERS_ROUTE_START(20.0f, 0.0f, 0.0f);
static const Kelto_Vector_3 TALMOR_LEVELDATA_SNIPERS_ROUTE_END(20.0f, 0.0f, 20.0f);
static const Kelto_Vector_3 TALMOR_LEVELDATA_SNIPERS_NODE_POSITIONS[] = {
    Kelto_Vector_3(21.0f, 0.0f, 4.0f), Kelto_Vector_3(21.0f, 0.0f, 10.0f), Kelto_Vector_3(20.0f, 0.0f, 16.0f)};
static const Kelto_Vector_3 TALMOR_LEVELDATA_SNIPERS_POINT_POSITION(-20.0f, 0.0f, 10.0f);

// A "BLUE" chunk of the three soldiers' kinds (type "actor"), each naming its tree and standing on
// the level's soldiers' skin with the rifle, and of their hit reaction.
void Talmor_LevelData_WriteSnipersBlueprints(Kelto_Chunk_Stream& rxStream);

// A Send Messages decorator over a Create Tactical Route between the level's two positions,
// with the event of the child's success or failure.
Vesk_BehaviourParams* Talmor_LevelData_SnipersRouteTree(s32 iRouteType, u32 uSlot, u32 uEvent);

void Talmor_LevelData_WriteSnipersTrees(Kelto_Chunk_Stream& rxStream);

// A tactical node's record (version 2) at the position with its links, as the level exporter
// writes it: the reader puts each linked GUID at the front of its list.
void Talmor_LevelData_WriteTacticalNode(Kelto_Chunk_Stream& rxStream, u32 uGuid, const Kelto_Vector_3& xPosition,
                                        const std::vector<u32>& auLinks);

void Talmor_LevelData_WriteSnipers(Kelto_Chunk_Stream& rxStream);

#endif
