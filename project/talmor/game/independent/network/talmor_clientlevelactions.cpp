#include "project/talmor/game/independent/network/talmor_clientlevelactions.h"

#include <cstring>
#include <vector>

#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/entity/kelto_entity_server.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/kelto_staticmessage.h"
#include "kelto/independent/entity/kelto_staticmessageblock.h"
#include "kelto/independent/entity/physicalobject/kelto_applyforcedata.h"
#include "kelto/independent/entity/objective/kelto_serverentity_objective.h"
#include "kelto/independent/entity/physicalobject/kelto_serverentity_physicalobject.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_actiontrigger.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_clocktrigger.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_countedtrigger.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_logictrigger.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_splitterblock.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_timelinetrigger.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_trigger.h"
#include "kelto/independent/network/kelto_message.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_serverentity_physicalobject.h"
#include "project/talmor/game/independent/entity/physicalobject/trap/talmor_serverentity_trap.h"
#include "project/talmor/game/independent/entity/physicalobject/turret/talmor_serverentity_turret.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/talmor_serverentity_vehicle.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo.h"
#include "project/talmor/game/independent/entity/squad/talmor_serverentity_squad_infantry.h"
#include "project/talmor/game/independent/entity/triggers/talmor_serverentity_interactiontrigger.h"
#include "project/talmor/game/independent/entity/triggers/talmor_serverentity_searchtrigger.h"
#include "project/talmor/game/independent/entity/triggers/talmor_serverentity_statetrigger.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "project/talmor/game/independent/network/talmor_player.h"

namespace
{
// The actions a game client's code names (the input handler's buttons, the actor's movement state,
// the trap items as they are laid).
const u32 auPLAYER_ACTIONS[] = {
    0xA0F8C73D, // objectives pressed
    0xE2F3A466, // scope up
    0xF49473AD, // scope down
    0x29A5E10A, // binoculars up
    0x57AA1751, // binoculars down
    0x9D4D7CC4, // pistol selected
    0x37B1A29D, // pistol put away
    0xEE59BA56, // trip mine selected
    0x76A4C3AF, // trip mine put away
    0xB42D1A68, // mine selected
    0x15206741, // mine put away
    237663695,  // movement state none
    1834197335, // movement state some
    0x207D2BC8, // mine body laid
    0x5A1291C1, // trip mine laid
    0xFD66961B, // trap laid
};

const char* const szFIRE_ORDER = "an action whose logic orders a weapon to fire, which only the server's own logic gives";
const char* const szDAMAGE =
    "an action whose logic deals damage (a set health that lowers one, a damage record or a damaging radial force), "
    "which only the server's own logic deals";
const char* const szTOO_LONG = "an action whose logic runs past what the server reads of it before taking it";
const char* const szHURTS_WHILE_ACTIVE =
    "an action whose logic sets off an area, trap or blast that hurts what is near it, "
    "which only the server's own logic sets off";
const char* const szUNREADABLE = "an action whose logic reaches an entity kind whose blocks the server does not read";

// The offset of the forces blueprint in each radial force record.
const u32 RADIAL_FORCE_ID_OFFSET = 4;
const u32 RADIAL_FORCE_EXTENDED_ID_OFFSET = 12;

bool ReadStaticU32(const Kelto_StaticMessage& rxMessage, u32 uOffset, u32& ruValue)
{
    const u8* puc = rxMessage.GetData();
    if (!puc || rxMessage.GetDataSize() < uOffset + 4)
        return false;
    ruValue = static_cast<u32>(puc[uOffset]) | (static_cast<u32>(puc[uOffset + 1]) << 8) |
              (static_cast<u32>(puc[uOffset + 2]) << 16) | (static_cast<u32>(puc[uOffset + 3]) << 24);
    return true;
}

// A radial force hurts when its blueprint deals damage at either end of its reach; one the level
// lacks (or a record too short to name one) is applied by nobody.
bool ForceDealsDamage(const Kelto_StaticMessage& rxMessage, u32 uOffset)
{
    u32 uForces = 0;
    if (!ReadStaticU32(rxMessage, uOffset, uForces))
        return false;
    const Kelto_Blueprint* pxBlueprint =
        Kelto_Blueprint_System::GetBlueprint(Kelto_ApplyForceData::uFORCES_TYPE_HASH, uForces);
    return pxBlueprint && (pxBlueprint->GetBlueprintValueFloat(Kelto_ApplyForceData::uDAMAGE_NEAR_KEY, 0.0f) > 0.0f ||
                           pxBlueprint->GetBlueprintValueFloat(Kelto_ApplyForceData::uDAMAGE_FAR_KEY, 0.0f) > 0.0f);
}

// The set-health record: the value, then how it is applied (an absolute health, a share of the
// maximum, or an amount added), as the physical object reads it.
const u32 SET_HEALTH_SIZE = 16;
const u32 SET_HEALTH_METHOD_OFFSET = 4;
enum class SetHealthMethod : u32
{
    ABSOLUTE = 0,
    SHARE_OF_MAXIMUM = 1,
    ADDED = 2,
};

// A set health hurts when it can lower the health: any absolute value, a share below the whole, an
// amount taken away. A record too short, or of a method the object does not know, changes nothing.
bool SetHealthHurts(const Kelto_StaticMessage& rxMessage)
{
    u32 uValue = 0;
    u32 uMethod = 0;
    if (rxMessage.GetDataSize() < SET_HEALTH_SIZE || !ReadStaticU32(rxMessage, 0, uValue) ||
        !ReadStaticU32(rxMessage, SET_HEALTH_METHOD_OFFSET, uMethod))
        return false;
    f32 fValue = 0.0f;
    std::memcpy(&fValue, &uValue, sizeof(fValue));
    switch (static_cast<SetHealthMethod>(uMethod))
    {
    case SetHealthMethod::ABSOLUTE: return true;
    case SetHealthMethod::SHARE_OF_MAXIMUM: return !(fValue >= 1.0f);
    case SetHealthMethod::ADDED: return !(fValue >= 0.0f);
    default: return false;
    }
}

// Whether damage sent to that GUID can reach a player: a player or a player's actor, the level's
// player entity, or a GUID no single entity of the level holds (a group, or one made later).
bool ReachesAPlayer(u32 uTarget)
{
    if (Talmor_ServerEntity_PlayerInfo::IsPlayerGuid(uTarget))
        return true;
    const Kelto_Entity_Server* pxTarget = Kelto_Entity_System::FindServerEntity(uTarget, true);
    return !pxTarget || pxTarget->GetClassification() == TALMOR_ENTITYCLASS_PLAYER;
}

// Why a message of the level's hurts a player when it is sent; null for one that does not. Damage
// or a lowered health sent to a soldier or an object is the level's own fight.
const char* WhyHarmful(const Kelto_StaticMessage& rxMessage)
{
    switch (rxMessage.GetID())
    {
    case TALMOR_MSGID_FIRE_TANK_GUN:
    case TALMOR_MSGID_SHOOTATTARGET: return szFIRE_ORDER;
    case TALMOR_MSGID_PHYSICALOBJECT_SETHEALTH:
        return SetHealthHurts(rxMessage) && ReachesAPlayer(rxMessage.GetTargetGuid()) ? szDAMAGE : nullptr;
    case TALMOR_MSGID_ENTITYDAMAGE_REQUEST_VICTIM:
    case TALMOR_MSGID_ENTITYDAMAGE_REQUEST_VICTIM_COMPRESSED:
    case TALMOR_MSGID_ENTITYDAMAGE_APPLY_TO_ENTITY:
    case TALMOR_MSGID_ENTITYDAMAGE_APPLY_TO_ENTITY_COMPRESSED:
        return ReachesAPlayer(rxMessage.GetTargetGuid()) ? szDAMAGE : nullptr;
    case TALMOR_MSGID_ENTITYDAMAGE_REQUEST_RADIAL:
    case TALMOR_MSGID_ENTITYDAMAGE_REQUEST_RADIAL_COMPRESSED: return szDAMAGE;
    case KELTO_MSG_APPLY_RADIAL_FORCE: return ForceDealsDamage(rxMessage, RADIAL_FORCE_ID_OFFSET) ? szDAMAGE : nullptr;
    case KELTO_MSG_APPLY_RADIAL_FORCE_EXTENDED:
        return ForceDealsDamage(rxMessage, RADIAL_FORCE_EXTENDED_ID_OFFSET) ? szDAMAGE : nullptr;
    default: return nullptr;
    }
}

// The kinds that hurt what is inside or near them while they are active: setting one off (anything
// but a deactivation) is harm, whatever else its blocks send.
bool HurtsWhileActive(u16 usClassification)
{
    switch (usClassification)
    {
    case KeltoEntityClass_DamageVolume:
    case KeltoEntityClass_MultiDamageVolume:
    case KeltoEntityClass_Explosion:
    case TALMOR_ENTITYCLASS_TRAP:
    case TALMOR_ENTITYCLASS_TRIPMINE: return true;
    default: return false;
    }
}

// The kinds whose every block the walk reads: their event table, plus the outputs of the kinds that
// send from members of their own (read in ReadOwnBlocks). Any other kind may send what the walk
// cannot see (a flow graph's nodes, a proxy's target, a dialogue's or a template's blocks, a force
// field), so an action that reaches one is refused.
bool IsReadable(u16 usClassification)
{
    switch (usClassification)
    {
    case KeltoEntityClass_TimeTrigger:
    case KeltoEntityClass_ActionTrigger:
    case KeltoEntityClass_VolumeTrigger:
    case KeltoEntityClass_LookAtTrigger:
    case KeltoEntityClass_CameraVolume:
    case KeltoEntityClass_WaypointBlockerVolume:
    case KeltoEntityClass_DamageVolume:
    case KeltoEntityClass_MultiDamageVolume:
    case KeltoEntityClass_Explosion:
    case TALMOR_ENTITYCLASS_TRAP:
    case TALMOR_ENTITYCLASS_TRIPMINE:
    case KeltoEntityClass_MusicTrigger:
    case KeltoEntityClass_DynamicMusicTrigger:
    case KeltoEntityClass_FMVTrigger:
    case KeltoEntityClass_CountedTrigger:
    case KeltoEntityClass_SplitterBlock:
    case KeltoEntityClass_LogicTrigger:
    case KeltoEntityClass_TimelineTrigger:
    case KeltoEntityClass_ClockTrigger:
    case KeltoEntityClass_Objective:
    case KeltoEntityClass_ObjectiveMarker:
    case KeltoEntityClass_PhysicalObject:
    case KeltoEntityClass_PhysicsObject:
    case KeltoEntityClass_PickupObject:
    case KeltoEntityClass_Lift:
    case KeltoEntityClass_SoundController:
    case KeltoEntityClass_StreamingBackgroundSoundController:
    case KeltoEntityClass_ParticleGenerator:
    case KeltoEntityClass_ExtendedParticleGenerator:
    case KeltoEntityClass_PFX_Effect:
    case KeltoEntityClass_DynamicLight:
    case KeltoEntityClass_LightShaft:
    case KeltoEntityClass_EnvTextureAnimControl:
    case KeltoEntityClass_AudioLocator:
    case KeltoEntityClass_Teleporter:
    case KeltoEntityClass_TeleportDestination:
    case KeltoEntityClass_Node:
    case KeltoEntityClass_GS2Node:
    case KeltoEntityClass_GS2Attractor:
    case KeltoEntityClass_CoverpointNode:
    case KeltoEntityClass_SpawnController:
    case KeltoEntityClass_SpawnPoint:
    case TALMOR_ENTITYCLASS_ACTOR:
    case TALMOR_ENTITYCLASS_PLAYER:
    case TALMOR_ENTITYCLASS_SQUAD_INFANTRY:
    case TALMOR_ENTITYCLASS_TURRET:
    case TALMOR_ENTITYCLASS_TRUCK:
    case TALMOR_ENTITYCLASS_TANK:
    case TALMOR_ENTITYCLASS_PASSENGERCAR:
    case TALMOR_ENTITYCLASS_ARMOUREDCAR:
    case TALMOR_ENTITYCLASS_STATE_TRIGGER:
    case TALMOR_ENTITYCLASS_INTERACTION_TRIGGER:
    case TALMOR_ENTITYCLASS_SEARCH_TRIGGER: return true;
    default: return false;
    }
}

// The entities whose blocks the action's logic may send, read breadth first. A deactivation sets
// off only the target's deactivated blocks; any other message may set off every block it has
// (an activated timer runs out, a triggered trigger fires, a counter passes an output's count).
class LogicWalk
{
public:
    // Why the logic hurts, or null when nothing it reaches does.
    const char* Run(u32 uActionHash)
    {
        AddActionTriggers(uActionHash, true);
        for (u32 u = 0; u < m_axTodo.size(); ++u)
        {
            if (m_bTooLong)
                return szTOO_LONG;
            const Item xItem = m_axTodo[u];
            if (const char* szWhy = ReadEntity(*xItem.pxEntity, xItem.bOnlyDeactivated))
                return szWhy;
        }
        return m_bTooLong ? szTOO_LONG : nullptr;
    }

private:
    struct Item
    {
        const Kelto_Entity_Server* pxEntity;
        bool bOnlyDeactivated;
    };

    void Add(const Kelto_Entity_Server* pxEntity, bool bOnlyDeactivated)
    {
        if (!pxEntity)
            return;
        for (const Item& x : m_axTodo)
            if (x.pxEntity == pxEntity && (x.bOnlyDeactivated == bOnlyDeactivated || !x.bOnlyDeactivated))
                return;
        if (m_axTodo.size() >= Talmor_ClientLevelActions::uMAX_ENTITIES)
        {
            m_bTooLong = true;
            return;
        }
        m_axTodo.push_back({pxEntity, bOnlyDeactivated});
    }

    // The level's own naming of an action reaches its triggers whether or not they are active yet.
    void AddActionTriggers(u32 uActionHash, bool bActiveOnly)
    {
        Kelto_HashedList_It<Kelto_ServerEntity_ActionTrigger> xIt(&Kelto_ServerEntity_ActionTrigger::GetList(), true);
        for (; !xIt.IsFinished(); xIt.Next())
        {
            const Kelto_ServerEntity_ActionTrigger* pxTrigger = xIt.GetCurrent();
            if (pxTrigger && !pxTrigger->IsDestroyed() && pxTrigger->GetActionHash() == uActionHash &&
                (!bActiveOnly || pxTrigger->IsActive()))
                Add(pxTrigger, false);
        }
    }

    const char* ReadEntity(const Kelto_Entity_Server& rxEntity, bool bOnlyDeactivated)
    {
        const u16 usKind = rxEntity.GetClassification();
        if (!bOnlyDeactivated && HurtsWhileActive(usKind))
            return szHURTS_WHILE_ACTIVE;
        if (!IsReadable(usKind))
            return szUNREADABLE;
        const Kelto_EntityEventEntry* pxEvents = rxEntity.GetEvents();
        for (s32 i = 0; pxEvents && i < rxEntity.GetNumEvents(); ++i)
        {
            if (bOnlyDeactivated && pxEvents[i].m_usEventID != Kelto_EntityEventEntry::EVENT_DEACTIVATED)
                continue;
            if (const char* szWhy = ReadBlock(pxEvents[i].m_xBlock))
                return szWhy;
        }
        return bOnlyDeactivated ? nullptr : ReadOwnBlocks(rxEntity);
    }

    // The blocks a kind sends from members of its own, beside its event table.
    const char* ReadOwnBlocks(const Kelto_Entity_Server& rxEntity)
    {
        std::vector<Kelto_StaticMessageBlockRef> axBlocks;
        if (const auto* pxCounted = dynamic_cast<const Kelto_ServerEntity_CountedTrigger*>(&rxEntity))
            for (u32 u = 0; u < pxCounted->GetNumberOfOutputs(); ++u)
                axBlocks.push_back(pxCounted->GetOutput(u).m_xBlock);
        if (const auto* pxSplitter = dynamic_cast<const Kelto_ServerEntity_SplitterBlock*>(&rxEntity))
            for (u32 u = 0; u < pxSplitter->GetNumberOfOutputs(); ++u)
                axBlocks.push_back(pxSplitter->GetOutput(u).m_xBlock);
        if (const auto* pxLogic = dynamic_cast<const Kelto_ServerEntity_LogicTrigger*>(&rxEntity))
        {
            axBlocks.push_back(pxLogic->GetBlockIfTrue());
            axBlocks.push_back(pxLogic->GetBlockIfFalse());
        }
        if (const auto* pxTimeline = dynamic_cast<const Kelto_ServerEntity_TimelineTrigger*>(&rxEntity))
            for (u32 u = 0; u < pxTimeline->GetNumberOfOutputs(); ++u)
                axBlocks.push_back(pxTimeline->GetOutput(u).m_xBlock);
        if (const auto* pxClock = dynamic_cast<const Kelto_ServerEntity_ClockTrigger*>(&rxEntity))
            for (u32 u = 0; u < Kelto_ServerEntity_ClockTrigger::NUM_BLOCKS; ++u)
                axBlocks.push_back(pxClock->GetBlock(u));
        if (const auto* pxObjective = dynamic_cast<const Kelto_ServerEntity_Objective*>(&rxEntity))
            for (const Kelto_Objective_TimedMessage& x : pxObjective->GetTimedMessages())
                axBlocks.push_back(x.m_xMessages);
        if (const auto* pxObject = dynamic_cast<const Kelto_ServerEntity_PhysicalObject*>(&rxEntity))
            for (u32 u = 0; pxObject->GetTriggerEvents() && u < pxObject->GetNumTriggerEvents(); ++u)
                axBlocks.push_back(pxObject->GetTriggerEvents()[u].m_xBlock);
        for (const Kelto_StaticMessageBlockRef& xBlock : axBlocks)
            if (const char* szWhy = ReadBlock(xBlock))
                return szWhy;
        return nullptr;
    }

    const char* ReadBlock(const Kelto_StaticMessageBlockRef& xBlock)
    {
        Kelto_StaticMessage_Handler& rxHandler = Kelto_StaticMessage_System::GetCurrentHandler();
        if (!xBlock.IsSet() || xBlock.m_usIndex >= rxHandler.GetNumberOfMessageBlocks())
            return nullptr;
        const Kelto_StaticMessageBlock* pxBlock = rxHandler.GetMessageBlock(xBlock.m_usIndex);
        for (u32 u = 0; pxBlock && u < pxBlock->GetNumMessages(); ++u)
            if (const char* szWhy = ReadMessage(*pxBlock->GetMessage(u)))
                return szWhy;
        return nullptr;
    }

    const char* ReadMessage(const Kelto_StaticMessage& rxMessage)
    {
        if (const char* szWhy = WhyHarmful(rxMessage))
            return szWhy;
        u32 uAction = 0;
        if (rxMessage.GetID() == KELTO_MSG_TRIGGER_ACTION && ReadStaticU32(rxMessage, 0, uAction))
            AddActionTriggers(uAction, false);
        else
            Add(Kelto_Entity_System::FindServerEntity(rxMessage.GetTargetGuid(), true),
                rxMessage.GetID() == KELTO_MSG_DEACTIVATE);
        return nullptr;
    }

    std::vector<Item> m_axTodo;
    bool m_bTooLong = false;
};
} // namespace

bool Talmor_ClientLevelActions::IsNamedByPlayersMachine(u32 uActionHash)
{
    for (u32 u : auPLAYER_ACTIONS)
        if (u == uActionHash)
            return true;
    return false;
}

const char* Talmor_ClientLevelActions::WhyRefused(u32 uActionHash)
{
    // The player-named actions too: every machine may name them, so their logic may hurt no one.
    LogicWalk xWalk;
    return xWalk.Run(uActionHash);
}
