#ifndef TALMOR_LEVELDATA_COVERSOLDIERS_H
#define TALMOR_LEVELDATA_COVERSOLDIERS_H

// The cover level: a german soldier whose tree is a Cover manager on the level's low cover
// point, each of its six phases a Send Messages decorator over a True condition whose entry
// event is bound, on the soldier, to the static-message block that tells every client machine.
// Every phase finishes as soon as it starts, so the manager goes round the cycle at every
// update for as long as the match runs. A second german soldier's tree selects an emerge point
// of that cover point, which has none.

#include "project/talmor/vesk/behaviour/behaviourparamstypes/bt/actions/talmor_behaviourparams_bta_positions.h"
#include "project/talmor/vesk/behaviour/behaviourparamstypes/bt/managers/talmor_behaviourparams_btm_cover.h"
#include "project/talmor/vesk/behaviour/behaviourtypes/bt/talmor_bt_nodetypes.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/decorators/vesk_behaviourparams_btd_sendmessages.h"

static const u32 TALMOR_LEVELDATA_COVER_CYCLER_GUID = 8500;
static const u32 TALMOR_LEVELDATA_COVER_SELECTOR_GUID = 8501;
static const u32 TALMOR_LEVELDATA_COVER_POINT_GUID = 8510;
static const u32 TALMOR_LEVELDATA_COVER_CYCLER_BLUEPRINT = 0x51A78D01u;
static const u32 TALMOR_LEVELDATA_COVER_SELECTOR_BLUEPRINT = 0x51A78D02u;
static const u32 TALMOR_LEVELDATA_COVER_TREE = 0x51A78D10u;
static const u32 TALMOR_LEVELDATA_COVER_SELECT_TREE = 0x51A78D11u;
// Phase trees 1 to 6 (Entering, In Cover, Emerging, At Emerge Point, Returning, Exiting).
static const u32 TALMOR_LEVELDATA_COVER_PHASE_TREE = 0x51A78D20u;
static const u32 TALMOR_LEVELDATA_COVER_EVENT = 0x51A78D40u;
// The block of the soldiers' entry events: the firing soldiers' (1, a level without logic).
static const u16 TALMOR_LEVELDATA_COVER_EVENT_BLOCK = 1;
static const Kelto_Vector_3 TALMOR_LEVELDATA_COVER_CYCLER_POSITION(2.0f, 0.0f, -10.0f);
static const Kelto_Vector_3 TALMOR_LEVELDATA_COVER_SELECTOR_POSITION(-2.0f, 0.0f, -10.0f);

// A "BLUE" chunk of the soldiers' two kinds (type "actor"), each naming its tree.
inline void Talmor_LevelData_WriteCoverBlueprints(Kelto_Chunk_Stream& rxStream)
{
    rxStream.BeginChunk(KELTO_CHUNK_ID('B', 'L', 'U', 'E'), 0, 0);
    rxStream << (u32)3 << (s32)1 << TALMOR_LEVELDATA_ACTOR_BLUEPRINT_TYPE << (s32)2;
    const u32 auBlueprints[] = {TALMOR_LEVELDATA_COVER_CYCLER_BLUEPRINT, TALMOR_LEVELDATA_COVER_SELECTOR_BLUEPRINT};
    const u32 auTrees[] = {TALMOR_LEVELDATA_COVER_TREE, TALMOR_LEVELDATA_COVER_SELECT_TREE};
    for (u32 u = 0; u < 2; ++u)
    {
        rxStream << auBlueprints[u] << (u32)10 << auBlueprints[u] << (u32)0 << (s32)1;
        rxStream << Vesk_Brain::uBEHAVIOUR_TREE_KEY_PARAMETER << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3 << auTrees[u];
    }
    rxStream << (u32)0;
    rxStream.EndChunk();
}

inline void Talmor_LevelData_WriteCoverTrees(Kelto_Chunk_Stream& rxStream)
{
    for (u32 uPhase = 1; uPhase <= 6; ++uPhase)
    {
        auto* pxSend = static_cast<Vesk_BehaviourParams_BTD_SendMessages*>(
            Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTD_SEND_MESSAGES, {Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTC_TRUE, {})}));
        pxSend->m_axEvents[0].m_uEventID = TALMOR_LEVELDATA_COVER_EVENT;
        Talmor_LevelData_WriteManagerTree(rxStream, TALMOR_LEVELDATA_COVER_PHASE_TREE + uPhase, pxSend, [] {});
    }
    auto* pxCover = static_cast<Talmor_BehaviourParams_BTM_Cover*>(Talmor_LevelData_TreeNode(TALMOR_BT_TYPE_BTM_COVER, {}));
    pxCover->m_uEnteringCoverTree = TALMOR_LEVELDATA_COVER_PHASE_TREE + 1;
    pxCover->m_uInCoverTree = TALMOR_LEVELDATA_COVER_PHASE_TREE + 2;
    pxCover->m_uEmergingFromCoverTree = TALMOR_LEVELDATA_COVER_PHASE_TREE + 3;
    pxCover->m_uAtEmergePointTree = TALMOR_LEVELDATA_COVER_PHASE_TREE + 4;
    pxCover->m_uReturningToCoverTree = TALMOR_LEVELDATA_COVER_PHASE_TREE + 5;
    pxCover->m_uExitingCoverTree = TALMOR_LEVELDATA_COVER_PHASE_TREE + 6;
    pxCover->m_xCoverPoint =
        Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(Kelto_Any_Object(TALMOR_LEVELDATA_COVER_POINT_GUID, 56)));
    Talmor_LevelData_WriteManagerTree(rxStream, TALMOR_LEVELDATA_COVER_TREE, pxCover, [] {});

    auto* pxSelect = static_cast<Talmor_BehaviourParams_BTA_SelectEmergePoint*>(
        Talmor_LevelData_TreeNode(TALMOR_BT_TYPE_BTA_SELECT_EMERGE_POINT, {}));
    pxSelect->m_xCoverPoint =
        Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(Kelto_Any_Guid(TALMOR_LEVELDATA_COVER_POINT_GUID)));
    pxSelect->m_xThreatPosition =
        Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(Kelto_Vector_3(0.0f, 0.0f, 10.0f)));
    Talmor_LevelData_WriteManagerTree(rxStream, TALMOR_LEVELDATA_COVER_SELECT_TREE, pxSelect, [] {});
}

inline void Talmor_LevelData_WriteCoverSoldiers(Kelto_Chunk_Stream& rxStream)
{
    const bool bListsWereUp = Kelto_ClassifiedList_System::IsInitialised();
    if (!bListsWereUp)
        Kelto_ClassifiedList_System::Initialise();
    Talmor_LevelData_WriteEntityChunk<Talmor_LevelData_LowCoverpoint>(rxStream, TALMOR_LEVELDATA_COVER_POINT_GUID);
    Kelto_ServerEntity_PhysicalObject::TriggerEvent xEvent;
    xEvent.m_uEventHash = TALMOR_LEVELDATA_COVER_EVENT;
    xEvent.m_xBlock = Kelto_StaticMessageBlockRef(TALMOR_LEVELDATA_COVER_EVENT_BLOCK);
    const u32 uGerman = Talmor_ServerEntity_Squad_Infantry::uALLEGIANCE_GERMAN;
    Talmor_LevelData_WriteActor(rxStream, TALMOR_LEVELDATA_COVER_CYCLER_GUID, TALMOR_LEVELDATA_COVER_CYCLER_POSITION, uGerman,
                                true, TALMOR_LEVELDATA_COVER_CYCLER_BLUEPRINT, KELTO_GUID_UNREGISTERED, xEvent);
    Talmor_LevelData_WriteActor(rxStream, TALMOR_LEVELDATA_COVER_SELECTOR_GUID, TALMOR_LEVELDATA_COVER_SELECTOR_POSITION,
                                uGerman, true, TALMOR_LEVELDATA_COVER_SELECTOR_BLUEPRINT);
    if (!bListsWereUp)
        Kelto_ClassifiedList_System::Shutdown();
}

#endif
