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
inline void Talmor_LevelData_WriteSnipersBlueprints(Kelto_Chunk_Stream& rxStream)
{
    rxStream.BeginChunk(KELTO_CHUNK_ID('B', 'L', 'U', 'E'), 0, 0);
    rxStream << (u32)3 << (s32)2;
    Talmor_LevelData_WriteActorBlueprintType(rxStream, 3);
    const u32 auBlueprints[] = {TALMOR_LEVELDATA_SNIPERS_ROUTER_BLUEPRINT, TALMOR_LEVELDATA_SNIPERS_NO_ROUTE_BLUEPRINT,
                                TALMOR_LEVELDATA_SNIPERS_SNIPER_BLUEPRINT};
    const u32 auTrees[] = {TALMOR_LEVELDATA_SNIPERS_ROUTER_TREE, TALMOR_LEVELDATA_SNIPERS_NO_ROUTE_TREE,
                           TALMOR_LEVELDATA_SNIPERS_SNIPER_TREE};
    for (u32 u = 0; u < 3; ++u)
    {
        rxStream << auBlueprints[u] << (u32)10 << auBlueprints[u] << (u32)0
                 << (s32)(1 + TALMOR_LEVELDATA_SQUAD_SOLDIER_PARAMETERS);
        rxStream << Vesk_Brain::uBEHAVIOUR_TREE_KEY_PARAMETER << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3 << auTrees[u];
        Talmor_LevelData_WriteSquadSoldierParameters(rxStream);
    }
    rxStream << (u32)0;
    Talmor_LevelData_WriteSquadSoldierHitReaction(rxStream);
    rxStream.EndChunk();
}

// A Send Messages decorator over a Create Tactical Route between the level's two positions,
// with the event of the child's success or failure.
inline Vesk_BehaviourParams* Talmor_LevelData_SnipersRouteTree(s32 iRouteType, u32 uSlot, u32 uEvent)
{
    auto* pxRoute = static_cast<Talmor_BehaviourParams_BTA_CreateTacticalRoute*>(
        Talmor_LevelData_TreeNode(TALMOR_BT_TYPE_BTA_CREATE_TACTICAL_ROUTE, {}));
    pxRoute->m_xStartPosition = Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(TALMOR_LEVELDATA_SNIPERS_ROUTE_START));
    pxRoute->m_xDestination = Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(TALMOR_LEVELDATA_SNIPERS_ROUTE_END));
    pxRoute->m_iRouteType = iRouteType;
    auto* pxSend = static_cast<Vesk_BehaviourParams_BTD_SendMessages*>(
        Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTD_SEND_MESSAGES, {pxRoute}));
    pxSend->m_axEvents[uSlot].m_uEventID = uEvent;
    return pxSend;
}

inline void Talmor_LevelData_WriteSnipersTrees(Kelto_Chunk_Stream& rxStream)
{
    // The decorator's slots: entry, exit, the child's success, its failure.
    Talmor_LevelData_WriteManagerTree(rxStream, TALMOR_LEVELDATA_SNIPERS_ROUTER_TREE,
                                      Talmor_LevelData_SnipersRouteTree(TALMOR_AI_ROUTE_DIRECT, 2,
                                                                        TALMOR_LEVELDATA_SNIPERS_ROUTE_MADE_EVENT),
                                      [] {});
    Talmor_LevelData_WriteManagerTree(rxStream, TALMOR_LEVELDATA_SNIPERS_NO_ROUTE_TREE,
                                      Talmor_LevelData_SnipersRouteTree(2, 3, TALMOR_LEVELDATA_SNIPERS_NO_ROUTE_EVENT), [] {});
    auto* pxSet = static_cast<Talmor_BehaviourParams_BTA_SetAtSniperPoint*>(
        Talmor_LevelData_TreeNode(TALMOR_BT_TYPE_BTA_SET_AT_SNIPER_POINT, {}));
    pxSet->m_xSniperPoint =
        Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(Kelto_Any_Guid(TALMOR_LEVELDATA_SNIPERS_POINT_GUID)));
    Vesk_BehaviourParams* pxSerial = Talmor_LevelData_TreeNode(
        VESK_BT_TYPE_BTM_SERIAL, {pxSet, Talmor_LevelData_TreeNode(TALMOR_BT_TYPE_BTA_PASSIVE_SNIPING, {})});
    Talmor_LevelData_WriteManagerTree(rxStream, TALMOR_LEVELDATA_SNIPERS_SNIPER_TREE, pxSerial, [] {});
}

// A tactical node's record (version 2) at the position with its links, as the level exporter
// writes it: the reader puts each linked GUID at the front of its list.
inline void Talmor_LevelData_WriteTacticalNode(Kelto_Chunk_Stream& rxStream, u32 uGuid, const Kelto_Vector_3& xPosition,
                                               const std::vector<u32>& auLinks)
{
    Kelto_Chunk_Memory_Stream xBody(128, true);
    xBody << (s32)2;
    // The node part (version 3) with its active server-entity part (version 6, no events).
    xBody << (s32)3 << (s32)6 << 0u << 0u << (u8)1 << (u8)1 << (u8)1 << (s32)0;
    xBody << 0u << xPosition.x << xPosition.y << xPosition.z << 0u;
    xBody << (u32)auLinks.size();
    for (auto it = auLinks.rbegin(); it != auLinks.rend(); ++it)
        xBody << *it;
    xBody << 0u;
    Talmor_LevelData_WriteEntityBody(rxStream, uGuid, TALMOR_ENTITYCLASS_TACTICALNODE, Talmor_LevelData_Bytes(xBody));
}

inline void Talmor_LevelData_WriteSnipers(Kelto_Chunk_Stream& rxStream)
{
    const bool bListsWereUp = Kelto_ClassifiedList_System::IsInitialised();
    if (!bListsWereUp)
        Kelto_ClassifiedList_System::Initialise();
    const u32* puNodes = TALMOR_LEVELDATA_SNIPERS_NODE_GUIDS;
    Talmor_LevelData_WriteTacticalNode(rxStream, puNodes[0], TALMOR_LEVELDATA_SNIPERS_NODE_POSITIONS[0], {puNodes[1]});
    Talmor_LevelData_WriteTacticalNode(rxStream, puNodes[1], TALMOR_LEVELDATA_SNIPERS_NODE_POSITIONS[1], {puNodes[0], puNodes[2]});
    Talmor_LevelData_WriteTacticalNode(rxStream, puNodes[2], TALMOR_LEVELDATA_SNIPERS_NODE_POSITIONS[2], {puNodes[1]});
    Talmor_LevelData_WriteEntityChunk<Talmor_ServerNode_SniperPoint>(
        rxStream, TALMOR_LEVELDATA_SNIPERS_POINT_GUID,
        [](Talmor_ServerNode_SniperPoint& rxPoint) { rxPoint.SetPosition(TALMOR_LEVELDATA_SNIPERS_POINT_POSITION); });
    const u32 uGerman = Talmor_ServerEntity_Squad_Infantry::uALLEGIANCE_GERMAN;
    Kelto_ServerEntity_PhysicalObject::TriggerEvent xMade;
    xMade.m_uEventHash = TALMOR_LEVELDATA_SNIPERS_ROUTE_MADE_EVENT;
    xMade.m_xBlock = Kelto_StaticMessageBlockRef(TALMOR_LEVELDATA_SNIPERS_EVENT_BLOCK);
    Talmor_LevelData_WriteActor(rxStream, TALMOR_LEVELDATA_SNIPERS_ROUTER_GUID, Kelto_Vector_3(12.0f, 0.0f, -10.0f), uGerman,
                                true, TALMOR_LEVELDATA_SNIPERS_ROUTER_BLUEPRINT, KELTO_GUID_UNREGISTERED, xMade);
    Kelto_ServerEntity_PhysicalObject::TriggerEvent xNone;
    xNone.m_uEventHash = TALMOR_LEVELDATA_SNIPERS_NO_ROUTE_EVENT;
    xNone.m_xBlock = Kelto_StaticMessageBlockRef(TALMOR_LEVELDATA_SNIPERS_EVENT_BLOCK);
    Talmor_LevelData_WriteActor(rxStream, TALMOR_LEVELDATA_SNIPERS_NO_ROUTE_GUID, Kelto_Vector_3(16.0f, 0.0f, -10.0f), uGerman,
                                true, TALMOR_LEVELDATA_SNIPERS_NO_ROUTE_BLUEPRINT, KELTO_GUID_UNREGISTERED, xNone);
    Talmor_LevelData_WriteActor(rxStream, TALMOR_LEVELDATA_SNIPERS_SNIPER_GUID, TALMOR_LEVELDATA_SNIPERS_POINT_POSITION,
                                Talmor_ServerEntity_Squad_Infantry::uALLEGIANCE_RUSSIAN, true,
                                TALMOR_LEVELDATA_SNIPERS_SNIPER_BLUEPRINT);
    if (!bListsWereUp)
        Kelto_ClassifiedList_System::Shutdown();
}

#endif
