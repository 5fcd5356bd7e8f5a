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

inline Vesk_MetaValue Talmor_LevelData_ChooseOwnerPosition()
{
    Vesk_MetaValue xPosition(VESK_METAVALUE_SOURCE_OWNER, Kelto_Any_Type(Kelto_Any_Object()));
    xPosition.SetPropertyHash(0, Vesk_BehaviourParams_BTC_RangeCheck::uPOSITION_PROPERTY);
    return xPosition;
}

inline Vesk_MetaValue Talmor_LevelData_ChooseVariable()
{
    Vesk_MetaValue xVariable;
    xVariable.SetValueAny(Kelto_Any_Type(TALMOR_LEVELDATA_CHOOSE_CHOSEN));
    return xVariable;
}

// A Blackboard holding the one Object variable, none chosen yet, and after it the float
// variables given (variable hash and name), each 0.
inline Vesk_BehaviourParams* Talmor_LevelData_ChooseBoard(Vesk_BehaviourParams* pxChild,
                                                          const std::vector<std::pair<u32, const char*>>& axFloats = {})
{
    Kelto_Chunk_Memory_Stream xBoard(128, true);
    xBoard << Kelto_Blackboard::uCHUNK_VERSION << TALMOR_LEVELDATA_CHOOSE_CHOSEN.m_uBlackboardHashID;
    xBoard.WriteStringObject(Kelto_String(""));
    xBoard.WriteStringObject(Kelto_String("Choice"));
    xBoard.WriteStringObject(Kelto_String(""));
    xBoard << (s32)(1 + axFloats.size()) << TALMOR_LEVELDATA_CHOOSE_CHOSEN.m_uVariableHashID;
    Kelto_Any_Type(Kelto_Any_Object(999, KeltoEntityClass_Node)).WriteToChunkStream(xBoard);
    xBoard.WriteStringObject(Kelto_String("Chosen"));
    for (const auto& [uVariable, szName] : axFloats)
    {
        xBoard << uVariable;
        Kelto_Any_Type(0.0f).WriteToChunkStream(xBoard);
        xBoard.WriteStringObject(Kelto_String(szName));
    }
    auto* pxParams =
        static_cast<Vesk_BehaviourParams_BTD_Blackboard*>(Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTD_BLACKBOARD, {pxChild}));
    pxParams->m_pxBlackboard = new Kelto_Blackboard();
    Kelto_Chunk_Memory_Stream xRead(xBoard.GetPosition(), xBoard.GetBuffer());
    pxParams->m_pxBlackboard->ReadFromChunkStream(xRead);
    return pxParams;
}

// Choose Object: the nearest free cover point within the range of the owner, into the variable.
// The items come from their factories with the game's installed, as on the server, so that the
// blocks are those of the classes the server makes for their types.
inline Vesk_BehaviourParams* Talmor_LevelData_ChooseCover()
{
    const Vesk_ChooseNode_ScoreItem::ProjectFactory pfnWasScoreFactory = Vesk_ChooseNode_ScoreItem::GetProjectFactory();
    Talmor_ChooseNode_InstallHooks(true);
    auto* pxChoose =
        static_cast<Vesk_BehaviourParams_BTA_ChooseNode*>(Talmor_LevelData_TreeNode(TALMOR_LEVELDATA_CHOOSE_NODE_TYPE, {}));
    Vesk_ChooseNode_Choice& rxChoice = pxChoose->m_xChoice;
    rxChoice.m_xRange.SetConstant(TALMOR_LEVELDATA_CHOOSE_RANGE);
    rxChoice.m_xPosition = Talmor_LevelData_ChooseOwnerPosition();
    auto* pxType = static_cast<Vesk_ChooseNode_ScoreItem_NodeType*>(
        Vesk_ChooseNode_ScoreItem::Create(VESK_CHOOSENODE_SCOREITEM_NODETYPE));
    pxType->m_uNodeType = KeltoEntityClass_CoverpointNode;
    rxChoice.m_xScoreItems.push_back(pxType);
    auto* pxRange =
        static_cast<Vesk_ChooseNode_ScoreItem_Range*>(Vesk_ChooseNode_ScoreItem::Create(VESK_CHOOSENODE_SCOREITEM_RANGE));
    pxRange->m_uScheme = VESK_CHOOSENODE_RANGE_NEARER_IS_BETTER;
    pxRange->m_xMinRange.SetConstant(0.0f);
    pxRange->m_xMaxRange.SetConstant(TALMOR_LEVELDATA_CHOOSE_RANGE);
    pxRange->m_xPosition = Talmor_LevelData_ChooseOwnerPosition();
    rxChoice.m_xScoreItems.push_back(pxRange);
    rxChoice.m_xChosenObject = Talmor_LevelData_ChooseVariable();
    if (!pfnWasScoreFactory)
        Talmor_ChooseNode_InstallHooks(false);
    return pxChoose;
}

// Teleport To the position of the object in the variable.
inline Vesk_BehaviourParams* Talmor_LevelData_ChooseTeleport()
{
    auto* pxTeleport =
        static_cast<Vesk_BehaviourParams_BTA_TeleportTo*>(Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTA_TELEPORT_TO, {}));
    pxTeleport->m_xPosition = Talmor_LevelData_ChooseVariable();
    pxTeleport->m_xPosition.SetPropertyHash(0, Vesk_BehaviourParams_BTC_RangeCheck::uPOSITION_PROPERTY);
    return pxTeleport;
}

// Succeeds after a second of running.
inline Vesk_BehaviourParams* Talmor_LevelData_ChooseWait()
{
    auto* pxTimer = static_cast<Vesk_BehaviourParams_BTD_Timer*>(
        Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTD_TIMER, {Talmor_LevelData_ManagerKeepRunning()}));
    pxTimer->m_xDuration.SetConstant(1.0f);
    return Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTD_ALWAYS_SUCCEED, {pxTimer});
}

inline void Talmor_LevelData_WriteChooseTrees(Kelto_Chunk_Stream& rxStream)
{
    Talmor_LevelData_WriteManagerTree(
        rxStream, TALMOR_LEVELDATA_CHOOSE_TREE_A,
        Talmor_LevelData_ChooseBoard(Talmor_LevelData_ActionSerial({Talmor_LevelData_ChooseCover(), Talmor_LevelData_ChooseTeleport()})),
        [] {});
    Talmor_LevelData_WriteManagerTree(
        rxStream, TALMOR_LEVELDATA_CHOOSE_TREE_B,
        Talmor_LevelData_ChooseBoard(Talmor_LevelData_ActionSerial(
            {Talmor_LevelData_ChooseWait(), Talmor_LevelData_ChooseCover(), Talmor_LevelData_ChooseTeleport()})),
        [] {});
    auto* pxLock = static_cast<Vesk_BehaviourParams_BTD_LockNode*>(
        Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTD_LOCK_NODE, {Talmor_LevelData_ManagerKeepRunning()}));
    pxLock->m_xNode = Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT,
                                     Kelto_Any_Type(Kelto_Any_Object(TALMOR_LEVELDATA_CHOOSE_COVER_B_GUIDS[0], KeltoEntityClass_Node)));
    Talmor_LevelData_WriteManagerTree(rxStream, TALMOR_LEVELDATA_CHOOSE_TREE_C, pxLock, [] {});
}

inline void Talmor_LevelData_WriteChooseObjects(Kelto_Chunk_Stream& rxStream)
{
    Talmor_LevelData_WriteTreeBlueprints(rxStream, TALMOR_LEVELDATA_CHOOSE_BLUEPRINT_TYPE,
                                         {{TALMOR_LEVELDATA_CHOOSE_BLUEPRINT_A, TALMOR_LEVELDATA_CHOOSE_TREE_A},
                                          {TALMOR_LEVELDATA_CHOOSE_BLUEPRINT_B, TALMOR_LEVELDATA_CHOOSE_TREE_B},
                                          {TALMOR_LEVELDATA_CHOOSE_BLUEPRINT_C, TALMOR_LEVELDATA_CHOOSE_TREE_C}});
    Talmor_LevelData_WriteChooseTrees(rxStream);
    const bool bListsWereUp = Kelto_ClassifiedList_System::IsInitialised();
    if (!bListsWereUp)
        Kelto_ClassifiedList_System::Initialise();
    // The cover points first: they are in the node index before any brain chooses.
    for (const auto& xGroup : {std::make_pair(TALMOR_LEVELDATA_CHOOSE_OBJECT_A_AT, TALMOR_LEVELDATA_CHOOSE_COVER_A_GUIDS),
                               std::make_pair(TALMOR_LEVELDATA_CHOOSE_OBJECT_B_AT, TALMOR_LEVELDATA_CHOOSE_COVER_B_GUIDS)})
        for (u32 u = 0; u < 3; ++u)
        {
            const Kelto_Vector_3 xAt(xGroup.first.x + TALMOR_LEVELDATA_CHOOSE_COVER_DISTANCES[u], xGroup.first.y,
                                     xGroup.first.z);
            Talmor_LevelData_WriteEntityChunk<Talmor_ServerNode_CoverpointNode>(
                rxStream, xGroup.second[u], [&xAt](Talmor_ServerNode_CoverpointNode& rxPoint) {
                    rxPoint.SetPosition(xAt);
                    Talmor_LevelData_PlaceActive(rxPoint);
                });
        }
    for (const auto& xObject : {std::make_tuple(TALMOR_LEVELDATA_CHOOSE_OBJECT_A_GUID, TALMOR_LEVELDATA_CHOOSE_OBJECT_A_AT,
                                                TALMOR_LEVELDATA_CHOOSE_BLUEPRINT_A),
                                std::make_tuple(TALMOR_LEVELDATA_CHOOSE_OBJECT_B_GUID, TALMOR_LEVELDATA_CHOOSE_OBJECT_B_AT,
                                                TALMOR_LEVELDATA_CHOOSE_BLUEPRINT_B),
                                std::make_tuple(TALMOR_LEVELDATA_CHOOSE_OBJECT_C_GUID, TALMOR_LEVELDATA_CHOOSE_OBJECT_C_AT,
                                                TALMOR_LEVELDATA_CHOOSE_BLUEPRINT_C)})
        Talmor_LevelData_WriteEntity(rxStream, new Talmor_LevelData_ActionObject(std::get<0>(xObject), std::get<1>(xObject),
                                                                                 std::get<2>(xObject),
                                                                                 TALMOR_LEVELDATA_CHOOSE_BLUEPRINT_TYPE));
    if (!bListsWereUp)
        Kelto_ClassifiedList_System::Shutdown();
}

#endif
