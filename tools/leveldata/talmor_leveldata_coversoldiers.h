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
inline std::vector<std::pair<u16, u32>> Talmor_LevelData_CoverMessageBlocks()
{
    std::vector<std::pair<u16, u32>> ax;
    for (u16 usMessage : TALMOR_LEVELDATA_COVER_PHASE_MESSAGES)
        ax.push_back({usMessage, (u32)KELTO_GUID_ALL_OTHER_CLIENTMACHINES});
    return ax;
}

// A "BLUE" chunk of the soldiers' three kinds (type "actor"), each naming its tree and standing on
// the level's soldiers' skin with the rifle, and of their hit reaction.
inline void Talmor_LevelData_WriteCoverBlueprints(Kelto_Chunk_Stream& rxStream)
{
    rxStream.BeginChunk(KELTO_CHUNK_ID('B', 'L', 'U', 'E'), 0, 0);
    rxStream << (u32)3 << (s32)2;
    Talmor_LevelData_WriteActorBlueprintType(rxStream, 3);
    const u32 auBlueprints[] = {TALMOR_LEVELDATA_COVER_CYCLER_BLUEPRINT, TALMOR_LEVELDATA_COVER_SELECTOR_BLUEPRINT,
                                TALMOR_LEVELDATA_COVER_PACED_BLUEPRINT};
    const u32 auTrees[] = {TALMOR_LEVELDATA_COVER_TREE, TALMOR_LEVELDATA_COVER_SELECT_TREE, TALMOR_LEVELDATA_COVER_PACED_TREE};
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

// A Cover manager on the level's cover point over the phase trees from uFirstPhaseTree + 1 on.
inline void Talmor_LevelData_WriteCoverManagerTree(Kelto_Chunk_Stream& rxStream, u32 uTree, u32 uFirstPhaseTree)
{
    auto* pxCover = static_cast<Talmor_BehaviourParams_BTM_Cover*>(Talmor_LevelData_TreeNode(TALMOR_BT_TYPE_BTM_COVER, {}));
    pxCover->m_uEnteringCoverTree = uFirstPhaseTree + 1;
    pxCover->m_uInCoverTree = uFirstPhaseTree + 2;
    pxCover->m_uEmergingFromCoverTree = uFirstPhaseTree + 3;
    pxCover->m_uAtEmergePointTree = uFirstPhaseTree + 4;
    pxCover->m_uReturningToCoverTree = uFirstPhaseTree + 5;
    pxCover->m_uExitingCoverTree = uFirstPhaseTree + 6;
    pxCover->m_xCoverPoint =
        Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(Kelto_Any_Object(TALMOR_LEVELDATA_COVER_POINT_GUID, 56)));
    Talmor_LevelData_WriteManagerTree(rxStream, uTree, pxCover, [] {});
}

inline void Talmor_LevelData_WriteCoverTrees(Kelto_Chunk_Stream& rxStream)
{
    for (u32 uPhase = 1; uPhase <= 6; ++uPhase)
    {
        auto* pxSend = static_cast<Vesk_BehaviourParams_BTD_SendMessages*>(
            Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTD_SEND_MESSAGES, {Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTC_TRUE, {})}));
        pxSend->m_axEvents[0].m_uEventID = TALMOR_LEVELDATA_COVER_EVENT + uPhase;
        Talmor_LevelData_WriteManagerTree(rxStream, TALMOR_LEVELDATA_COVER_PHASE_TREE + uPhase, pxSend, [] {});
    }
    Talmor_LevelData_WriteCoverManagerTree(rxStream, TALMOR_LEVELDATA_COVER_TREE, TALMOR_LEVELDATA_COVER_PHASE_TREE);

    // The paced phases: the entry event, then a wait that succeeds.
    for (u32 uPhase = 1; uPhase <= 6; ++uPhase)
    {
        auto* pxTimer = static_cast<Vesk_BehaviourParams_BTD_Timer*>(
            Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTD_TIMER, {Talmor_LevelData_ManagerKeepRunning()}));
        pxTimer->m_xDuration.SetConstant(TALMOR_LEVELDATA_COVER_PACED_PHASE_TIME);
        auto* pxSend = static_cast<Vesk_BehaviourParams_BTD_SendMessages*>(Talmor_LevelData_TreeNode(
            VESK_BT_TYPE_BTD_SEND_MESSAGES, {Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTD_ALWAYS_SUCCEED, {pxTimer})}));
        pxSend->m_axEvents[0].m_uEventID = TALMOR_LEVELDATA_COVER_EVENT + uPhase;
        Talmor_LevelData_WriteManagerTree(rxStream, TALMOR_LEVELDATA_COVER_PACED_PHASE_TREE + uPhase, pxSend, [] {});
    }
    Talmor_LevelData_WriteCoverManagerTree(rxStream, TALMOR_LEVELDATA_COVER_PACED_TREE, TALMOR_LEVELDATA_COVER_PACED_PHASE_TREE);

    auto* pxSelect = static_cast<Talmor_BehaviourParams_BTA_SelectEmergePoint*>(
        Talmor_LevelData_TreeNode(TALMOR_BT_TYPE_BTA_SELECT_EMERGE_POINT, {}));
    pxSelect->m_xCoverPoint =
        Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(Kelto_Any_Guid(TALMOR_LEVELDATA_COVER_POINT_GUID)));
    pxSelect->m_xThreatPosition =
        Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(Kelto_Vector_3(0.0f, 0.0f, 10.0f)));
    Talmor_LevelData_WriteManagerTree(rxStream, TALMOR_LEVELDATA_COVER_SELECT_TREE, pxSelect, [] {});
}

// A german soldier with its brain whose six phase events send the phases' blocks.
inline void Talmor_LevelData_WriteCoverSoldier(Kelto_Chunk_Stream& rxStream, u32 uGuid, const Kelto_Vector_3& xPosition,
                                               u32 uBlueprint)
{
    Talmor_LevelData_Actor* pxActor =
        new Talmor_LevelData_Actor(uGuid, xPosition, Talmor_ServerEntity_Squad_Infantry::uALLEGIANCE_GERMAN, uBlueprint);
    Kelto_ServerEntity_PhysicalObject::TriggerEvent axEvents[6];
    for (u32 u = 0; u < 6; ++u)
    {
        axEvents[u].m_uEventHash = TALMOR_LEVELDATA_COVER_EVENT + u + 1;
        axEvents[u].m_xBlock = Kelto_StaticMessageBlockRef((u16)(TALMOR_LEVELDATA_COVER_EVENT_BLOCK + u));
    }
    pxActor->SetTriggerEvents(axEvents, 6);
    pxActor->CreateAndInitialiseBrain();
    Kelto_Chunk_Entity::WriteToChunkStream(pxActor, rxStream);
    pxActor->PreDestructionShutdown();
    delete pxActor;
}

inline void Talmor_LevelData_WriteCoverSoldiers(Kelto_Chunk_Stream& rxStream)
{
    const bool bListsWereUp = Kelto_ClassifiedList_System::IsInitialised();
    if (!bListsWereUp)
        Kelto_ClassifiedList_System::Initialise();
    Talmor_LevelData_WriteEntityChunk<Talmor_LevelData_LowCoverpoint>(rxStream, TALMOR_LEVELDATA_COVER_POINT_GUID);
    Talmor_LevelData_WriteCoverSoldier(rxStream, TALMOR_LEVELDATA_COVER_CYCLER_GUID, TALMOR_LEVELDATA_COVER_CYCLER_POSITION,
                                       TALMOR_LEVELDATA_COVER_CYCLER_BLUEPRINT);
    Talmor_LevelData_WriteCoverSoldier(rxStream, TALMOR_LEVELDATA_COVER_PACED_GUID, TALMOR_LEVELDATA_COVER_PACED_POSITION,
                                       TALMOR_LEVELDATA_COVER_PACED_BLUEPRINT);
    Talmor_LevelData_WriteActor(rxStream, TALMOR_LEVELDATA_COVER_SELECTOR_GUID, TALMOR_LEVELDATA_COVER_SELECTOR_POSITION,
                                Talmor_ServerEntity_Squad_Infantry::uALLEGIANCE_GERMAN, true,
                                TALMOR_LEVELDATA_COVER_SELECTOR_BLUEPRINT);
    if (!bListsWereUp)
        Kelto_ClassifiedList_System::Shutdown();
}

#endif
