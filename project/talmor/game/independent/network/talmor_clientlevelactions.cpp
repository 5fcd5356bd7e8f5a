#include "project/talmor/game/independent/network/talmor_clientlevelactions.h"

#include <cstring>
#include <utility>
#include <vector>

#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_any_expression.h"
#include "kelto/independent/core/kelto_any_expression_elements.h"
#include "kelto/independent/core/kelto_classified_list.h"
#include "kelto/independent/core/kelto_flowgraph.h"
#include "kelto/independent/core/kelto_flowgraph_nodes.h"
#include "kelto/independent/cutscene/kelto_cutscene.h"
#include "kelto/independent/cutscene/kelto_cutscene_event.h"
#include "kelto/independent/cutscene/kelto_cutscene_system.h"
#include "kelto/independent/entity/cutscene/kelto_serverentity_cutscenecontroller.h"
#include "kelto/independent/entity/entitytemplate/kelto_serverentity_template.h"
#include "kelto/independent/entity/kelto_entity_server.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/kelto_staticmessage.h"
#include "kelto/independent/entity/kelto_staticmessageblock.h"
#include "kelto/independent/entity/locations/spline/kelto_servernode_spline.h"
#include "kelto/independent/entity/locations/spline/liftspline/kelto_servernode_liftspline.h"
#include "kelto/independent/entity/physicalobject/kelto_applyforcedata.h"
#include "kelto/independent/entity/objective/kelto_serverentity_objective.h"
#include "kelto/independent/entity/physicalobject/kelto_serverentity_lift.h"
#include "kelto/independent/entity/physicalobject/kelto_serverentity_physicalobject.h"
#include "kelto/independent/entity/sound/kelto_serverentity_dialoguecontroller.h"
#include "kelto/independent/entity/sound/kelto_serverentity_dialoguegraph.h"
#include "kelto/independent/entity/triggers/flowgraphblock/kelto_serverentity_flowgraphblock.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_actiontrigger.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_clocktrigger.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_countedtrigger.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_logictrigger.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_proxytrigger.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_splitterblock.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_timelinetrigger.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_trigger.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/sound/kelto_dialogue_flowgraph.h"
#include "project/talmor/game/independent/entity/affectors/talmor_serverentity_affector_wind.h"
#include "project/talmor/game/independent/entity/anchorpoint/talmor_servernode_anchorpoint.h"
#include "project/talmor/game/independent/entity/ghostimage/talmor_serverentity_ghostimage.h"
#include "project/talmor/game/independent/entity/hudmarkers/talmor_serverentity_ammomarker.h"
#include "project/talmor/game/independent/entity/locations/coverpoint/talmor_servernode_coverpointnode.h"
#include "project/talmor/game/independent/entity/locations/guardzone/talmor_servernode_guardzone.h"
#include "project/talmor/game/independent/entity/locations/shootat/talmor_serverentity_shootat.h"
#include "project/talmor/game/independent/entity/locations/sniperpoint/talmor_servernode_sniperpoint.h"
#include "project/talmor/game/independent/entity/locations/soundmasker/talmor_serverentity_soundmasker.h"
#include "project/talmor/game/independent/entity/locations/tacticalnode/talmor_serverentity_tacticalnode.h"
#include "project/talmor/game/independent/entity/locations/talmor_servernode_orientednode.h"
#include "project/talmor/game/independent/entity/markupvolume/talmor_serverentity_markupvolume.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_serverentity_physicalobject.h"
#include "project/talmor/game/independent/entity/physicalobject/trap/talmor_serverentity_trap.h"
#include "project/talmor/game/independent/entity/physicalobject/turret/talmor_serverentity_turret.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/talmor_serverentity_vehicle.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo.h"
#include "project/talmor/game/independent/entity/squad/talmor_serverentity_squad_infantry.h"
#include "project/talmor/game/independent/entity/triggers/talmor_serverentity_airlock.h"
#include "project/talmor/game/independent/entity/triggers/talmor_serverentity_interactiontrigger.h"
#include "project/talmor/game/independent/entity/triggers/talmor_serverentity_searchtrigger.h"
#include "project/talmor/game/independent/entity/triggers/talmor_serverentity_statetrigger.h"
#include "project/talmor/game/independent/entity/viewpoint/talmor_viewpoint.h"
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
const char* const szSETS_PROPERTY =
    "an action whose logic sets an entity's property through an expression, which the server does not judge";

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

// Why a message of the level's hurts a player when it reaches that target; null for one that does not. Damage
// or a lowered health sent to a soldier or an object is the level's own fight.
const char* WhyHarmful(const Kelto_StaticMessage& rxMessage, u32 uTarget)
{
    switch (rxMessage.GetID())
    {
    case TALMOR_MSGID_FIRE_TANK_GUN:
    case TALMOR_MSGID_SHOOTATTARGET: return szFIRE_ORDER;
    case TALMOR_MSGID_PHYSICALOBJECT_SETHEALTH:
        return SetHealthHurts(rxMessage) && ReachesAPlayer(uTarget) ? szDAMAGE : nullptr;
    case TALMOR_MSGID_ENTITYDAMAGE_REQUEST_VICTIM:
    case TALMOR_MSGID_ENTITYDAMAGE_REQUEST_VICTIM_COMPRESSED:
    case TALMOR_MSGID_ENTITYDAMAGE_APPLY_TO_ENTITY:
    case TALMOR_MSGID_ENTITYDAMAGE_APPLY_TO_ENTITY_COMPRESSED:
        return ReachesAPlayer(uTarget) ? szDAMAGE : nullptr;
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

// The kinds whose every road of sending the walk reads: their event table; the outputs, lines,
// members and nodes of the kinds that send from members of their own (ReadOwnBlocks); what a proxy
// forwards (ReadSent); and, for the kinds that only tell their clients, show, sound, move or guide
// something, nothing more. Any other kind may send what the walk cannot see (a proxy volume
// forwards to whatever stands in it at the time, an actor controller to its puppet, a player's
// info to its player), so an action that reaches one is refused.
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
    case KeltoEntityClass_ProxyTrigger:
    case KeltoEntityClass_Template:
    case KeltoEntityClass_FlowGraphBlock:
    case KeltoEntityClass_DialogueGraph:
    case KeltoEntityClass_DialogueController:
    case KeltoEntityClass_CutsceneController:
    case KeltoEntityClass_Objective:
    case KeltoEntityClass_ObjectiveMarker:
    case KeltoEntityClass_PhysicalObject:
    case KeltoEntityClass_PhysicsObject:
    case KeltoEntityClass_PickupObject:
    case KeltoEntityClass_Container:
    case KeltoEntityClass_Lift:
    case KeltoEntityClass_Spline:
    case KeltoEntityClass_LiftSpline:
    case KeltoEntityClass_LiftNode:
    case KeltoEntityClass_GS2Spline:
    case KeltoEntityClass_SoundController:
    case KeltoEntityClass_StreamingBackgroundSoundController:
    case KeltoEntityClass_ParticleGenerator:
    case KeltoEntityClass_ExtendedParticleGenerator:
    case KeltoEntityClass_PFX_Effect:
    case KeltoEntityClass_EffectVolume:
    case KeltoEntityClass_DynamicLight:
    case KeltoEntityClass_LightShaft:
    case KeltoEntityClass_EnvTextureAnimControl:
    case KeltoEntityClass_AudioLocator:
    case KeltoEntityClass_FMVController:
    case KeltoEntityClass_FMVSpeaker:
    case KeltoEntityClass_ConsoleVar:
    case KeltoEntityClass_ForceField_Conveyor:
    case KeltoEntityClass_Affector:
    case KeltoEntityClass_Affector_Wind:
    case KeltoEntityClass_AttractorController:
    case KeltoEntityClass_Physics_OneBodyConstraint:
    case KeltoEntityClass_Physics_TwoBodyConstraint:
    case KeltoEntityClass_Teleporter:
    case KeltoEntityClass_TeleportDestination:
    case KeltoEntityClass_StartPoint:
    case KeltoEntityClass_Node:
    case KeltoEntityClass_OrientedNode:
    case KeltoEntityClass_GuardZone:
    case KeltoEntityClass_GS2Node:
    case KeltoEntityClass_GS2Attractor:
    case KeltoEntityClass_CoverpointNode:
    case KeltoEntityClass_SpawnController:
    case KeltoEntityClass_SpawnPoint:
    case TALMOR_ENTITYCLASS_ORIENTEDNODE:
    case TALMOR_ENTITYCLASS_GUARDZONE:
    case TALMOR_ENTITYCLASS_COVERPOINTNODE:
    case TALMOR_ENTITYCLASS_SNIPERPOINT:
    case TALMOR_ENTITYCLASS_ANCHORPOINT:
    case TALMOR_ENTITYCLASS_TACTICALNODE:
    case TALMOR_ENTITYCLASS_SHOOTAT:
    case TALMOR_ENTITYCLASS_VIEWPOINT:
    case TALMOR_ENTITYCLASS_SOUNDMASKER:
    case TALMOR_ENTITYCLASS_MARKUPVOLUME:
    case TALMOR_ENTITYCLASS_AMMOMARKER:
    case TALMOR_ENTITYCLASS_GHOSTIMAGE:
    case TALMOR_ENTITYCLASS_AFFECTOR_WIND:
    case TALMOR_ENTITYCLASS_AIRLOCK:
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

// The messages a proxy trigger handles itself; it forwards every other one to its targets.
bool IsProxysOwn(u16 usID)
{
    switch (usID)
    {
    case KELTO_MSG_PROXY_ACTIVATE:
    case KELTO_MSG_PROXY_DEACTIVATE:
    case KELTO_MSG_PROXY_ADDTARGET:
    case KELTO_MSG_PROXY_REMOVETARGET:
    case KELTO_MSG_PROXY_SETTARGET: return true;
    default: return false;
    }
}

// Whether an expression stores into an entity's property (its "is active" or "is frozen" among
// them), which sets off what the walk does not judge; one that reads, or stores into a
// blackboard variable, changes no entity.
bool StoresIntoAProperty(const Kelto_Any_Expression& rxExpression)
{
    if (rxExpression.IsEmpty())
        return false;
    for (Kelto_Any_ExpressionWalker xWalker(rxExpression.GetRoot(), EXPRESSION_WALK_READ_ORDER); !xWalker.IsFinished();)
    {
        const Kelto_Any_ExpressionElement* pxElement = xWalker.GetCurrent(true);
        if (!pxElement || pxElement->GetTypeHash() != KELTO_EXPRESSION_ASSIGN)
            continue;
        const Kelto_Any_ExpressionElement* pxTarget = pxElement->GetChild(0);
        if (pxTarget && pxTarget->GetTypeHash() == KELTO_EXPRESSION_PROPERTY)
            return true;
    }
    return false;
}

// An expression message's expression, as the receiving entity reads it; one that does not read
// is never evaluated.
bool ExpressionMessageStoresIntoAProperty(const Kelto_StaticMessage& rxMessage)
{
    if (rxMessage.GetDataSize() == 0 || !rxMessage.GetData())
        return false;
    Kelto_Chunk_Memory_Stream xStream(rxMessage.GetDataSize(), rxMessage.GetData());
    Kelto_Any_Expression xExpression;
    return xExpression.ReadFromChunkStream(xStream) && StoresIntoAProperty(xExpression);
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

    // Proxies forwarding to proxies: deeper than this is not read.
    static constexpr u32 uMAX_PROXY_DEPTH = 8;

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
        // A proxy that watches this entity, or may come to, fires its own blocks for this entity's events.
        if (rxEntity.GetProxyTriggerGuid() != KELTO_GUID_UNREGISTERED)
            Add(Kelto_Entity_System::FindServerEntity(rxEntity.GetProxyTriggerGuid(), true), bOnlyDeactivated);
        for (const auto& [uWatched, pxProxy] : Watchers())
            if (uWatched == rxEntity.GetGuid())
                Add(pxProxy, bOnlyDeactivated);
        // A template passes its activation, deactivation and destruction on to its members.
        if (const auto* pxTemplate = dynamic_cast<const Kelto_ServerEntity_Template*>(&rxEntity))
            for (u32 u = 0; u < pxTemplate->GetNumMembers(); ++u)
                Add(Kelto_Entity_System::FindServerEntity(pxTemplate->GetMember(u), true), bOnlyDeactivated);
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
        if (const auto* pxTemplate = dynamic_cast<const Kelto_ServerEntity_Template*>(&rxEntity))
        {
            for (s32 i = 0; i < pxTemplate->GetNumInputs(); ++i)
                axBlocks.push_back(pxTemplate->GetInput(i).m_xBlock);
            for (s32 i = 0; i < pxTemplate->GetNumOutputs(); ++i)
                axBlocks.push_back(pxTemplate->GetOutput(i).m_xBlock);
        }
        if (const auto* pxDialogue = dynamic_cast<const Kelto_ServerEntity_DialogueController*>(&rxEntity))
            for (u32 u = 0; u < pxDialogue->GetNumLines(); ++u)
            {
                axBlocks.push_back(pxDialogue->GetLine(u).m_xStartMessages);
                axBlocks.push_back(pxDialogue->GetLine(u).m_xFinishedMessages);
            }
        if (const auto* pxSpline = dynamic_cast<const Kelto_ServerNode_Spline*>(&rxEntity))
            AddSplineEvents(*pxSpline, axBlocks);
        // A lift fires the events of the splines it travels, which the level's calls choose.
        if (dynamic_cast<const Kelto_ServerEntity_Lift*>(&rxEntity))
        {
            Kelto_HashedList_It<Kelto_ServerNode_LiftSpline> xIt(&Kelto_ServerNode_LiftSpline::GetList(), true);
            for (; !xIt.IsFinished(); xIt.Next())
                if (const Kelto_ServerNode_LiftSpline* pxSpline = xIt.GetCurrent())
                    AddSplineEvents(*pxSpline, axBlocks);
        }
        for (const Kelto_StaticMessageBlockRef& xBlock : axBlocks)
            if (const char* szWhy = ReadBlock(xBlock))
                return szWhy;
        if (const auto* pxGraph = dynamic_cast<const Kelto_ServerEntity_FlowGraphBlock*>(&rxEntity))
            return ReadFlowGraph(pxGraph->GetFlowGraph(), 0);
        if (const auto* pxGraph = dynamic_cast<const Kelto_ServerEntity_DialogueGraph*>(&rxEntity))
            return ReadFlowGraph(pxGraph->GetFlowGraph(), 0);
        if (const auto* pxCutscene = dynamic_cast<const Kelto_ServerEntity_CutsceneController*>(&rxEntity))
            return ReadCutscene(*pxCutscene);
        return nullptr;
    }

    static void AddSplineEvents(const Kelto_ServerNode_Spline& rxSpline,
                                std::vector<Kelto_StaticMessageBlockRef>& raxBlocks)
    {
        for (u32 u = 0; u < rxSpline.GetNumberOfEvents(); ++u)
            raxBlocks.push_back(rxSpline.GetEventMessageBlock(u));
    }

    // Every node control can reach from the graph's start: the blocks its message nodes send, the
    // graphs nested in it, and the expressions its conditions and assignments evaluate.
    const char* ReadFlowGraph(Kelto_FlowGraph* pxGraph, u32 uDepth)
    {
        if (!pxGraph)
            return nullptr;
        if (uDepth > Kelto_FlowGraph::MAX_NESTING_DEPTH)
            return szTOO_LONG;
        std::vector<s32> aiSeen = {Kelto_FlowGraph_Node::START_NODE_HANDLE};
        for (u32 uNext = 0; uNext < aiSeen.size(); ++uNext)
        {
            Kelto_FlowGraph_Node* pxNode = pxGraph->GetNode(aiSeen[uNext]);
            if (!pxNode)
                continue;
            if (const char* szWhy = ReadNode(*pxNode, uDepth))
                return szWhy;
            for (u32 u = 0; u < pxNode->GetNumOutputs(); ++u)
            {
                const s32 iOutput = pxNode->GetOutput(u);
                bool bSeen = false;
                for (s32 i : aiSeen)
                    bSeen = bSeen || i == iOutput;
                if (!bSeen)
                    aiSeen.push_back(iOutput);
            }
        }
        return nullptr;
    }

    const char* ReadNode(Kelto_FlowGraph_Node& rxNode, u32 uDepth)
    {
        switch (rxNode.GetTypeHash())
        {
        case KELTO_FLOWGRAPH_NODE_START:
        case KELTO_FLOWGRAPH_NODE_END:
        case KELTO_FLOWGRAPH_NODE_WAYPOINT:
        case KELTO_FLOWGRAPH_NODE_PAUSE:
        case KELTO_FLOWGRAPH_NODE_RANDOM:
        case KELTO_FLOWGRAPH_NODE_DIALOGUE_PLAYLINE: return nullptr;
        case KELTO_FLOWGRAPH_NODE_SENDMESSAGE:
            if (const auto* px = dynamic_cast<const Kelto_FlowGraph_SendMessageNode*>(&rxNode))
                return ReadBlock(Kelto_StaticMessageBlockRef(px->m_usMessageBlock));
            return szUNREADABLE;
        case KELTO_FLOWGRAPH_NODE_BRANCH:
            if (const auto* px = dynamic_cast<const Kelto_FlowGraph_BranchNode*>(&rxNode))
                return StoresIntoAProperty(px->m_xCondition) ? szSETS_PROPERTY : nullptr;
            return szUNREADABLE;
        case KELTO_FLOWGRAPH_NODE_ASSIGN:
            if (const auto* px = dynamic_cast<const Kelto_FlowGraph_AssignNode*>(&rxNode))
                return StoresIntoAProperty(px->m_xExpression) ? szSETS_PROPERTY : nullptr;
            return szUNREADABLE;
        case KELTO_FLOWGRAPH_NODE_SWITCH:
            if (auto* px = dynamic_cast<Kelto_FlowGraph_SwitchNode*>(&rxNode))
            {
                for (u32 u = 0; u < px->GetNumCases(); ++u)
                    if (StoresIntoAProperty(px->GetCase(u).m_xExpression))
                        return szSETS_PROPERTY;
                return nullptr;
            }
            return szUNREADABLE;
        case KELTO_FLOWGRAPH_NODE_FLOWGRAPH:
        case KELTO_FLOWGRAPH_NODE_FLOWGRAPH_OLD:
        case KELTO_FLOWGRAPH_NODE_DIALOGUE_FLOWGRAPH: return ReadFlowGraph(rxNode.GetChildFlowGraph(), uDepth + 1);
        default: return szUNREADABLE;
        }
    }

    // A cutscene the server plays sends its timed message events and its end messages; one it has
    // not loaded sends nothing here.
    const char* ReadCutscene(const Kelto_ServerEntity_CutsceneController& rxController)
    {
        const char* szName = rxController.GetCutsceneName().GetString();
        Kelto_Cutscene* pxCutscene = szName ? Kelto_Cutscene_System::FindCutscene(szName) : nullptr;
        if (!pxCutscene)
            return nullptr;
        for (s32 i = 0; i < pxCutscene->GetNumberOfEvents(); ++i)
            if (auto* pxEvent = dynamic_cast<Kelto_Cutscene_Event_StaticMessages*>(pxCutscene->GetEvent(i)))
                if (const char* szWhy = ReadMessages(&pxEvent->GetMessages()))
                    return szWhy;
        return ReadMessages(&pxCutscene->GetEndMessages());
    }

    const char* ReadBlock(const Kelto_StaticMessageBlockRef& xBlock)
    {
        Kelto_StaticMessage_Handler& rxHandler = Kelto_StaticMessage_System::GetCurrentHandler();
        if (!xBlock.IsSet() || xBlock.m_usIndex >= rxHandler.GetNumberOfMessageBlocks())
            return nullptr;
        return ReadMessages(rxHandler.GetMessageBlock(xBlock.m_usIndex));
    }

    const char* ReadMessages(const Kelto_StaticMessageBlock* pxBlock)
    {
        for (u32 u = 0; pxBlock && u < pxBlock->GetNumMessages(); ++u)
            if (const char* szWhy = ReadSent(*pxBlock->GetMessage(u), pxBlock->GetMessage(u)->GetTargetGuid(), 0))
                return szWhy;
        return nullptr;
    }

    // What a message does arriving at that target: harm judged for whom it reaches, an action's
    // triggers, a proxy's forwarding to every target it may hold, or the target's own blocks.
    const char* ReadSent(const Kelto_StaticMessage& rxMessage, u32 uTarget, u32 uProxyDepth)
    {
        if (const char* szWhy = WhyHarmful(rxMessage, uTarget))
            return szWhy;
        if (rxMessage.GetID() == KELTO_MSG_EXPRESSION && ExpressionMessageStoresIntoAProperty(rxMessage))
            return szSETS_PROPERTY;
        u32 uAction = 0;
        if (rxMessage.GetID() == KELTO_MSG_TRIGGER_ACTION && ReadStaticU32(rxMessage, 0, uAction))
        {
            AddActionTriggers(uAction, false);
            return nullptr;
        }
        const Kelto_Entity_Server* pxTarget = Kelto_Entity_System::FindServerEntity(uTarget, true);
        const auto* pxProxy = dynamic_cast<const Kelto_ServerEntity_ProxyTrigger*>(pxTarget);
        if (!pxProxy || IsProxysOwn(rxMessage.GetID()))
        {
            Add(pxTarget, rxMessage.GetID() == KELTO_MSG_DEACTIVATE || rxMessage.GetID() == KELTO_MSG_PROXY_DEACTIVATE);
            return nullptr;
        }
        if (uProxyDepth >= uMAX_PROXY_DEPTH)
            return szTOO_LONG;
        for (u32 uForwardedTo : ProxyTargets(*pxProxy))
            if (const char* szWhy = ReadSent(rxMessage, uForwardedTo, uProxyDepth + 1))
                return szWhy;
        return nullptr;
    }

    // Every entity a watching proxy of the level may watch, with that proxy; gathered once a walk.
    const std::vector<std::pair<u32, const Kelto_Entity_Server*>>& Watchers()
    {
        if (m_bWatchersGathered)
            return m_axWatchers;
        m_bWatchersGathered = true;
        Kelto_Classified_List_It<Kelto_Entity_Server> xIt(Kelto_Entity_Server::GetEntityList(), true);
        for (; !xIt.Done(); xIt.Next())
            if (const auto* pxProxy = dynamic_cast<const Kelto_ServerEntity_ProxyTrigger*>(xIt.GetCurrent()))
                if (pxProxy->IsWatching())
                    for (u32 uTarget : ProxyTargets(*pxProxy))
                        m_axWatchers.push_back({uTarget, pxProxy});
        return m_axWatchers;
    }

    // Every target a proxy may hold when a message reaches it: those its data names, and every one a
    // block of the level sets or adds, directly or through a template.
    static std::vector<u32> ProxyTargets(const Kelto_ServerEntity_ProxyTrigger& rxProxy)
    {
        std::vector<u32> auTargets;
        for (const Kelto_LinkList_Node<u32>* px = rxProxy.GetTargets().GetHead(); px; px = px->GetNext())
            auTargets.push_back(px->GetValue());
        Kelto_StaticMessage_Handler& rxHandler = Kelto_StaticMessage_System::GetCurrentHandler();
        for (u32 uBlock = 0; uBlock < rxHandler.GetNumberOfMessageBlocks(); ++uBlock)
        {
            const Kelto_StaticMessageBlock* pxBlock = rxHandler.GetMessageBlock(static_cast<u16>(uBlock));
            for (u32 u = 0; pxBlock && u < pxBlock->GetNumMessages(); ++u)
            {
                const Kelto_StaticMessage& rxMessage = *pxBlock->GetMessage(u);
                u32 uTarget = KELTO_GUID_UNREGISTERED;
                u32 uProxy = KELTO_GUID_UNREGISTERED;
                switch (rxMessage.GetID())
                {
                case KELTO_MSG_PROXY_ADDTARGET:
                case KELTO_MSG_PROXY_SETTARGET: uProxy = rxMessage.GetTargetGuid(); break;
                case KELTO_MSG_TEMPLATEPROXY_ADDTARGET:
                case KELTO_MSG_TEMPLATEPROXY_SETTARGET: ReadStaticU32(rxMessage, 4, uProxy); break;
                default: continue;
                }
                if (uProxy == rxProxy.GetGuid() && ReadStaticU32(rxMessage, 0, uTarget) &&
                    uTarget != KELTO_GUID_UNREGISTERED)
                    auTargets.push_back(uTarget);
            }
        }
        return auTargets;
    }

    std::vector<Item> m_axTodo;
    std::vector<std::pair<u32, const Kelto_Entity_Server*>> m_axWatchers;
    bool m_bWatchersGathered = false;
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
