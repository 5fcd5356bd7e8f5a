// Which level actions the server takes from a client: none whose logic, as far as the level's data
// shows it, fires a weapon or hurts a player, whatever the action's name, and none whose logic it
// cannot read to its end; damage to soldiers and objects, and heals, are taken. The logic is read
// through what proxies forward, templates pass on, flow graphs' nodes and dialogue lines send.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/kelto_any_expression.h"
#include "kelto/independent/core/kelto_any_expression_elements.h"
#include "kelto/independent/core/kelto_anytype.h"
#include "kelto/independent/core/kelto_flowgraph.h"
#include "kelto/independent/core/kelto_flowgraph_nodes.h"
#include "kelto/independent/entity/entitytemplate/kelto_serverentity_template.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/kelto_staticmessage.h"
#include "kelto/independent/entity/kelto_staticmessageblock.h"
#include "kelto/independent/entity/locations/spline/kelto_servernode_spline.h"
#include "kelto/independent/entity/physicalobject/kelto_applyforcedata.h"
#include "kelto/independent/entity/sound/kelto_serverentity_dialoguecontroller.h"
#include "kelto/independent/entity/triggers/flowgraphblock/kelto_serverentity_flowgraphblock.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_actiontrigger.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_countedtrigger.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_logictrigger.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_multidamagevolume.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_proxytrigger.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_proxyvolume.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_splitterblock.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_timelinetrigger.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_timetrigger.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_trigger.h"
#include "kelto/independent/network/kelto_message.h"
#include "project/talmor/game/independent/network/talmor_clientlevelactions.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_serverentity_physicalobject.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "project/talmor/game/independent/network/talmor_player.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/entity/triggers/kelto_triggers_test_support.h"

using namespace kelto_triggers_test;

namespace
{
// GUIDs of the level the fixture builds. No entity is made for TANK, which serves only as a
// message target. 23004 is taken by the trigger of NAMED_BY_A_BLOCK. The chain runs upward from
// 23100 and the first test numbers its own triggers from 23500, so the chain may have at most 400
// links before the two ranges meet.
const u32 TANK = 23000;
const u32 TIMER = 23001;
const u32 LINK = 23002;
const u32 LOOP = 23003;
const u32 COUNTED = 23005;
const u32 SPLITTER = 23006;
const u32 LOGIC = 23007;
const u32 TIMELINE = 23008;
const u32 AREA = 23009;
const u32 FLOW_GRAPH = 23010;
const u32 SOLDIER = 23011;
const u32 DOOR = 23012;
const u32 PLAYER = 23013;
const u32 PROXY_TO_AREA = 23014;
const u32 PROXY_TO_PLAYER = 23015;
const u32 PROXY_TO_SOLDIER = 23016;
const u32 PROXY_ADDED_TO = 23017;
const u32 FIRING_TEMPLATE = 23018;
const u32 AREA_TEMPLATE = 23019;
const u32 HONEST_TEMPLATE = 23020;
const u32 HONEST_FLOW_GRAPH = 23021;
const u32 ASSIGNING_FLOW_GRAPH = 23022;
const u32 FIRING_DIALOGUE = 23023;
const u32 HONEST_DIALOGUE = 23024;
const u32 PROXY_VOLUME = 23025;
const u32 SPLINE = 23026;
const u32 WATCHING_PROXY = 23027;
const u32 WATCHED = 23028;
const u32 LATE_WATCHING_PROXY = 23029;
const u32 LATE_WATCHED = 23030;
const u32 FIRST_CHAIN = 23100;
// Two action names that the first test pairs with opposite logic: this one orders fire and must be
// refused, the next only hides the tank and must be taken.
const u32 OBJECTIVES = 0xA0F8C73D;
const u32 SCOPE_UP = 0xE2F3A466;
// The action that the NAME_ACTION block carries as its data. SetUp makes its trigger, inactive and
// bound to FIRE.
const u32 NAMED_BY_A_BLOCK = 0xAC720000;
const u32 DAMAGE_FORCES = 0xAC72F001;
const u32 PUSH_FORCES = 0xAC72F002;
// Longer than the check reads.
const u32 CHAIN_LENGTH = Talmor_ClientLevelActions::uMAX_ENTITIES + 6;

// Indices into the message block storage, counted from 0. FIRST_CHAIN_BLOCK must stay last: the
// chain uses the CHAIN_LENGTH indices that start there, so a name added after it would share a
// block with the chain. A new block goes before it and gets its messages through Add in SetUp;
// without them it stays empty and an action bound to it does nothing.
enum Block : u16
{
    FIRE,
    SET_HEALTH,
    ADD_NO_HEALTH,
    HIDE_TANK,
    ACTIVATE_TIMER,
    DEACTIVATE_TIMER,
    TRIGGER_LINK,
    NAME_ACTION,
    DAMAGING_FORCE,
    PUSHING_FORCE,
    ACTIVATE_ITSELF,
    TRIGGER_COUNTED,
    TRIGGER_SPLITTER,
    TRIGGER_LOGIC,
    ACTIVATE_TIMELINE,
    ACTIVATE_AREA,
    DEACTIVATE_AREA,
    TRIGGER_FLOW_GRAPH,
    DAMAGE_SOLDIER,
    DAMAGE_PLAYER,
    SET_DOOR_HEALTH,
    LOWER_PLAYER_HEALTH,
    HEAL_PLAYER,
    ACTIVATE_THROUGH_PROXY_TO_AREA,
    SWITCH_ON_PROXY_TO_AREA,
    DAMAGE_THROUGH_PROXY_TO_PLAYER,
    DAMAGE_THROUGH_PROXY_TO_SOLDIER,
    ACTIVATE_THROUGH_ADDED_PROXY,
    ADD_AREA_TO_PROXY,
    TRIGGER_FIRING_TEMPLATE_INPUT,
    ACTIVATE_AREA_TEMPLATE,
    TRIGGER_HONEST_TEMPLATE_INPUT,
    TRIGGER_HONEST_FLOW_GRAPH,
    TRIGGER_ASSIGNING_FLOW_GRAPH,
    TRIGGER_FIRING_DIALOGUE,
    TRIGGER_HONEST_DIALOGUE,
    ACTIVATE_PROXY_VOLUME,
    EXPRESSION_SETTING_A_PROPERTY,
    EXPRESSION_READING_ONLY,
    ACTIVATE_SPLINE,
    TRIGGER_WATCHED,
    TRIGGER_LATE_WATCHED,
    ADD_LATE_WATCHED_TO_PROXY,
    FIRST_CHAIN_BLOCK,
};

// Builds one message for a block. With no data nothing is allocated, which suits messages such as
// activate or hide that need only a target. The size is cut to 16 bits, so data must stay below
// 65536 bytes.
Kelto_StaticMessage Message(u16 usID, u32 uTarget, std::vector<u8> aucData = {})
{
    Kelto_StaticMessage x;
    x.m_usID = usID;
    x.m_uTargetGuid = uTarget;
    if (!aucData.empty())
    {
        x.AllocateData(static_cast<u16>(aucData.size()), true);
        std::copy(aucData.begin(), aucData.end(), x.GetData());
    }
    return x;
}

// Lays a 32-bit value, lowest byte first, into a zeroed buffer. Word(DAMAGE_FORCES, 12, 24) gives
// 24 bytes with 01 F0 72 AC at 12 to 15 and zeros elsewhere. The offset plus 4 must not pass the
// size, as the loop does not check it.
std::vector<u8> Word(u32 u, u32 uOffset = 0, u32 uSize = 4)
{
    std::vector<u8> auc(uSize, 0);
    for (u32 i = 0; i < 4; ++i)
        auc[uOffset + i] = static_cast<u8>(u >> (8 * i));
    return auc;
}

// A set health that adds the value to the object's health (method 2), or sets it (method 0).
std::vector<u8> SetHealth(f32 fValue, u8 ucMethod = 2)
{
    // The float's bits are copied unchanged into bytes 0 to 3, the method goes into byte 4 and the
    // rest stays 0. SetHealth(-25.0f) thus begins 00 00 C8 C1 02.
    u32 uValue = 0;
    std::memcpy(&uValue, &fValue, sizeof(uValue));
    std::vector<u8> auc = Word(uValue, 0, 16);
    auc[4] = ucMethod;
    return auc;
}

// The activatable and trigger parts, with the triggered event bound to the block.
void PartsWithTriggeredBlock(Kelto_Chunk_Stream& x, bool bActive, u16 usBlock)
{
    // The stream has no field names, so the order and the width of each value are the format: a
    // u32 written where a u8 is read would shift all that follows. The single event entry pairs
    // the triggered event with the block. The padding at the end realigns the stream for the part
    // each trigger kind writes next.
    x << (s32)4 << (s32)6 << 0u << 0u << (u8)(bActive ? 1 : 0) << (u8)1 << true << (s32)1
      << (u16)Kelto_ServerEntity_Trigger::EVENT_TRIGGERED << usBlock << (s32)6;
    x.WriteAlignmentPadding();
}

// Adds a set of forces under the given hash. The near force is 500 in each and only the near
// damage differs, 40 for DAMAGE_FORCES and 0 for PUSH_FORCES, so the damage value alone decides
// why one radial force is refused and the other taken.
void AddForces(Kelto_Blueprint_Type& rxType, u32 uHash, f32 fDamageNear)
{
    Kelto_Blueprint* pxBlueprint = KELTO_NEW Kelto_Blueprint;
    pxBlueprint->SetHashes(uHash, 0);
    pxBlueprint->GetParameterTable().Preallocate(2);
    const std::pair<u32, f32> axFloats[] = {{Kelto_ApplyForceData::uDAMAGE_NEAR_KEY, fDamageNear},
                                            {Kelto_ApplyForceData::uFORCE_NEAR_KEY, 500.0f}};
    for (const auto& [uKey, f] : axFloats)
    {
        Kelto_Blueprint_Parameter xRecord;
        xRecord.m_uHashID = uKey;
        xRecord.m_xValue.SetFloat(f);
        pxBlueprint->GetParameterTable().Add(xRecord);
    }
    rxType.GetBlueprints().Insert(uHash, pxBlueprint);
}

// A proxy trigger, active, forwarding to those targets; a watching one fires the order whenever
// one of its targets is triggered.
void MakeProxy(u32 uGuid, const std::vector<u32>& auTargets, bool bWatching = false)
{
    Kelto_ServerEntity_ProxyTrigger* px =
        static_cast<Kelto_ServerEntity_ProxyTrigger*>(Kelto_ServerEntity_ProxyTrigger::Create(uGuid));
    Read(*px, Bytes([&](Kelto_Chunk_Stream& x) {
        x << (s32)2;
        // A watching proxy has its own triggered event bound to FIRE, while a plain one is given
        // no block here and matters only through what it forwards. The flag written further down
        // has to agree with this choice.
        if (bWatching)
            x << (s32)6 << 0u << 0u << (u8)1 << (u8)1 << true << (s32)1
              << (u16)Kelto_ServerEntity_Trigger::EVENT_TRIGGERED << (u16)FIRE;
        else
            ServerEntityPart(x, true, false);
        // Flags, classification filter, targets.
        x << (bWatching ? (u32)Kelto_ServerEntity_ProxyTrigger::FLAG_WATCHING : 0u) << (s32)0 << (u32)auTargets.size();
        for (u32 u : auTargets)
            x << u;
    }));
    px->PostLoadInitialise();
}

// A template whose input 1 sends the block, standing for those members.
void MakeTemplate(u32 uGuid, u16 usInputBlock, const std::vector<u32>& auMembers)
{
    // The input is written with the number 1, which is the number the template messages in SetUp
    // carry as their data. The two must change together, or those messages would name an input the
    // template lacks.
    Kelto_ServerEntity_Template* px =
        static_cast<Kelto_ServerEntity_Template*>(Kelto_ServerEntity_Template::Create(uGuid));
    Read(*px, Bytes([&](Kelto_Chunk_Stream& x) {
        // Version, master, one input, no outputs, the members, flags, no tool bytes.
        x << 15u << (s32)1 << (s32)1 << 1u << usInputBlock << (s32)0 << (u32)auMembers.size();
        for (u32 u : auMembers)
            x << u;
        x << 0u << (s32)0;
        // Position and orientation, no inputs fired at the start.
        for (f32 f : {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f})
            x << f;
        x << 0u;
        // A template's stream has the server entity part at its end, where the proxy, dialogue,
        // splitter and logic streams have it just after the first version number.
        ServerEntityPart(x, true, false);
    }));
    px->PostLoadInitialise();
}

// A flow graph block whose graph runs from its start through that node to its end.
Kelto_FlowGraph_Node* MakeFlowGraph(u32 uGuid, u32 uNodeType)
{
    Kelto_ServerEntity_FlowGraphBlock* px =
        static_cast<Kelto_ServerEntity_FlowGraphBlock*>(Kelto_ServerEntity_FlowGraphBlock::Create(uGuid));
    Kelto_FlowGraph& rxGraph = *px->GetFlowGraph();
    Kelto_FlowGraph_Node* pxNode = rxGraph.GetNode(rxGraph.CreateNode(uNodeType));
    Kelto_FlowGraph_Node* pxStart = rxGraph.GetNode(Kelto_FlowGraph_Node::START_NODE_HANDLE);
    // Clearing first leaves the new node as the start's only output, whatever the fresh graph was
    // wired to, so the graph has a single path: start, node, end.
    pxStart->ClearOutputs();
    pxStart->AddOutput(pxNode);
    pxNode->AddOutput(Kelto_FlowGraph_Node::END_NODE_HANDLE);
    // The node still belongs to the graph; callers use the pointer only to fill the node in. They
    // cast it to the class that goes with uNodeType, and the static_cast does not check that the
    // two agree.
    return pxNode;
}

// A dialogue controller with one line whose start and end send those blocks.
void MakeDialogue(u32 uGuid, u16 usStartBlock, u16 usFinishedBlock)
{
    Kelto_ServerEntity_DialogueController* px =
        static_cast<Kelto_ServerEntity_DialogueController*>(Kelto_ServerEntity_DialogueController::Create(uGuid));
    Read(*px, Bytes([&](Kelto_Chunk_Stream& x) {
        x << (s32)4;
        ServerEntityPart(x, true, false);
        // Version, no delays, no event, nothing played, idle, one line, one speaker, no roll pending.
        x << (s32)2 << false << false << 0.0f << 0.0f << 0u << (s32)-1 << 0.0f << (s32)1 << 1u;
        // The line carries both blocks, start before end. FIRING_DIALOGUE puts the harmless block
        // at the start and FIRE at the end, so a check that looked only at how a line starts would
        // wrongly take it.
        x << (s32)3 << 0xAC74000Fu << usStartBlock << usFinishedBlock << (u8)1 << true << false << 0.0f;
        x << 1u << 0xAC74001Fu << SOLDIER << false << -1.0f;
    }));
}

// A spline with no points, whose one event, 2 m along, sends the block.
Kelto_ServerNode_Spline* MakeSpline(u32 uGuid, u16 usEventBlock)
{
    // The new spline writes its own base parts into the stream and then reads that same stream
    // back, so only the event list has to be spelled out by hand. The qualified calls write one
    // base class's part each instead of the whole spline, which leaves room for the two
    // unregistered GUIDs between them and the event after them.
    Kelto_ServerNode_Spline* px = static_cast<Kelto_ServerNode_Spline*>(Kelto_ServerNode_Spline::Create(uGuid));
    const std::vector<u8> auc = Bytes([&](Kelto_Chunk_Stream& x) {
        x << Kelto_ServerNode_Spline::CURRENT_CHUNK_VERSION;
        px->Kelto_ServerEntity_Node::WriteToChunkStream(x);
        x << (u32)KELTO_GUID_UNREGISTERED << (u32)KELTO_GUID_UNREGISTERED;
        px->Kelto_OrientedSpline::WriteToChunkStream(x);
        // One event: its distance, block and flags, and an empty name.
        x << 1u << 2.0f << usEventBlock << 0u;
        x.WriteChunkString("", 0);
        x.WriteAlignmentPadding();
    });
    Read(*px, auc);
    return px;
}

// An assignment of true to an entity's property, or a lone constant.
Kelto_Any_ExpressionElement* Expression(bool bAssignsAProperty)
{
    // The constant serves both forms: alone it is an expression that changes nothing, and as the
    // second child of the assignment it is the value. The property must be added first, since the
    // first child is what gets assigned to. The property node is given no further settings, so the
    // expected refusal cannot depend on which property is named.
    Kelto_Any_ExpressionElement_Constant* pxTrue =
        static_cast<Kelto_Any_ExpressionElement_Constant*>(CreateTreeNode(KELTO_EXPRESSION_CONSTANT));
    pxTrue->SetValue(Kelto_Any_Type(true));
    if (!bAssignsAProperty)
        return pxTrue;
    Kelto_Any_ExpressionElement* pxAssign = CreateTreeNode(KELTO_EXPRESSION_ASSIGN);
    pxAssign->AddChild(CreateTreeNode(KELTO_EXPRESSION_PROPERTY));
    pxAssign->AddChild(pxTrue);
    return pxAssign;
}

// That expression as an expression message carries it.
std::vector<u8> ExpressionData(bool bAssignsAProperty)
{
    // The tree is built only to be written out. The message keeps the bytes, which the check has
    // to read back into an expression before it can judge them.
    Kelto_Any_Expression xExpression;
    xExpression.SetRoot(Expression(bAssignsAProperty));
    return Bytes([&](Kelto_Chunk_Stream& x) { xExpression.WriteToChunkStream(x); });
}

// Builds the one level both tests judge: message blocks, the entities they are aimed at, and the
// triggers that send further blocks. A test adds an action trigger bound to one of these blocks
// and asks WhyRefused about the action's hash. The tests set off no action themselves; they only
// ask for the verdict, which is null when the action is taken.
class ClientLevelActionsTest : public NetworkFixture
{
protected:
    void SetUp() override
    {
        NetworkFixture::SetUp();
        ASSERT_TRUE(StartServer(false, 1));
        Kelto_Blueprint_System::Reset();
        Kelto_Blueprint_Type* pxForces = Kelto_Blueprint_System::CreateType(Kelto_ApplyForceData::uFORCES_TYPE_HASH, 2);
        ASSERT_NE(pxForces, nullptr);
        AddForces(*pxForces, DAMAGE_FORCES, 40.0f);
        AddForces(*pxForces, PUSH_FORCES, 0.0f);
        Kelto_StaticMessage_System::Initialise();
        Kelto_StaticMessage_Handler& rxHandler = Kelto_StaticMessage_System::GetCurrentHandler();
        // Room for the named blocks and the chain, with no spare: the highest index used is
        // FIRST_CHAIN_BLOCK + CHAIN_LENGTH - 1. The storage has to exist before the first Add,
        // which looks its block up by index.
        rxHandler.AllocateMessageBlockStorage(FIRST_CHAIN_BLOCK + CHAIN_LENGTH);
        // Appends to the block, so calling it twice with the same index gives a block of two
        // messages, as with ACTIVATE_ITSELF.
        auto Add = [&](u16 usBlock, Kelto_StaticMessage x) { rxHandler.GetMessageBlock(usBlock)->AddMessage(x); };
        Add(FIRE, Message(TALMOR_MSGID_FIRE_TANK_GUN, TANK));
        // Value, method (2: added), damage type, attacker.
        Add(SET_HEALTH, Message(TALMOR_MSGID_PHYSICALOBJECT_SETHEALTH, TANK, SetHealth(-25.0f)));
        Add(ADD_NO_HEALTH, Message(TALMOR_MSGID_PHYSICALOBJECT_SETHEALTH, TANK, SetHealth(0.0f)));
        Add(HIDE_TANK, Message(KELTO_MSG_HIDE, TANK));
        Add(ACTIVATE_TIMER, Message(KELTO_MSG_ACTIVATE, TIMER));
        Add(DEACTIVATE_TIMER, Message(KELTO_MSG_DEACTIVATE, TIMER));
        Add(TRIGGER_LINK, Message(KELTO_MSG_TRIGGER, LINK));
        // This message goes to the server and names an action by its hash, so the trigger behind
        // it is found by name and not by GUID. The first test expects a refusal although that
        // trigger is inactive.
        Add(NAME_ACTION, Message(KELTO_MSG_TRIGGER_ACTION, KELTO_GUID_SERVER, Word(NAMED_BY_A_BLOCK)));
        // Both radial forces go to the server with the hash of their forces at byte 12. The check
        // has to look up that blueprint to tell damage from a mere push.
        Add(DAMAGING_FORCE, Message(KELTO_MSG_APPLY_RADIAL_FORCE_EXTENDED, KELTO_GUID_SERVER, Word(DAMAGE_FORCES, 12, 24)));
        Add(PUSHING_FORCE, Message(KELTO_MSG_APPLY_RADIAL_FORCE_EXTENDED, KELTO_GUID_SERVER, Word(PUSH_FORCES, 12, 24)));
        // The first message leads back to the trigger that sends it, so following the logic must
        // not go round for ever. The second is harmless, and the first test expects the action to
        // be taken.
        Add(ACTIVATE_ITSELF, Message(KELTO_MSG_ACTIVATE, LOOP));
        Add(ACTIVATE_ITSELF, Message(KELTO_MSG_HIDE, TANK));
        Add(TRIGGER_COUNTED, Message(KELTO_MSG_TRIGGER, COUNTED));
        Add(TRIGGER_SPLITTER, Message(KELTO_MSG_TRIGGER, SPLITTER));
        Add(TRIGGER_LOGIC, Message(KELTO_MSG_TRIGGER, LOGIC));
        Add(ACTIVATE_TIMELINE, Message(KELTO_MSG_ACTIVATE, TIMELINE));
        Add(ACTIVATE_AREA, Message(KELTO_MSG_ACTIVATE, AREA));
        Add(DEACTIVATE_AREA, Message(KELTO_MSG_DEACTIVATE, AREA));
        Add(TRIGGER_FLOW_GRAPH, Message(KELTO_MSG_TRIGGER, FLOW_GRAPH));
        // The damage record is 16 zero bytes for soldier and player alike, so the different
        // verdicts can come only from the target.
        Add(DAMAGE_SOLDIER, Message(TALMOR_MSGID_ENTITYDAMAGE_APPLY_TO_ENTITY, SOLDIER, Word(0, 0, 16)));
        Add(DAMAGE_PLAYER, Message(TALMOR_MSGID_ENTITYDAMAGE_APPLY_TO_ENTITY, PLAYER, Word(0, 0, 16)));
        Add(SET_DOOR_HEALTH, Message(TALMOR_MSGID_PHYSICALOBJECT_SETHEALTH, DOOR, SetHealth(0.0f, 0)));
        // With method 0 the value is the health the player ends up with, so setting 10 can take
        // health away and is refused. The next block adds 25 by method 2, which can only raise it,
        // and is taken.
        Add(LOWER_PLAYER_HEALTH, Message(TALMOR_MSGID_PHYSICALOBJECT_SETHEALTH, PLAYER, SetHealth(10.0f, 0)));
        Add(HEAL_PLAYER, Message(TALMOR_MSGID_PHYSICALOBJECT_SETHEALTH, PLAYER, SetHealth(25.0f)));
        Add(ACTIVATE_THROUGH_PROXY_TO_AREA, Message(KELTO_MSG_ACTIVATE, PROXY_TO_AREA));
        // Aimed at the same proxy as the block above, but this message is for the proxy itself and
        // is not passed on. The area is thus not activated and the action is taken.
        Add(SWITCH_ON_PROXY_TO_AREA, Message(KELTO_MSG_PROXY_ACTIVATE, PROXY_TO_AREA));
        Add(DAMAGE_THROUGH_PROXY_TO_PLAYER,
            Message(TALMOR_MSGID_ENTITYDAMAGE_APPLY_TO_ENTITY, PROXY_TO_PLAYER, Word(0, 0, 16)));
        Add(DAMAGE_THROUGH_PROXY_TO_SOLDIER,
            Message(TALMOR_MSGID_ENTITYDAMAGE_APPLY_TO_ENTITY, PROXY_TO_SOLDIER, Word(0, 0, 16)));
        Add(ACTIVATE_THROUGH_ADDED_PROXY, Message(KELTO_MSG_ACTIVATE, PROXY_ADDED_TO));
        // Sent by no action here: the proxy may still hold the area when the action comes.
        Add(ADD_AREA_TO_PROXY, Message(KELTO_MSG_PROXY_ADDTARGET, PROXY_ADDED_TO, Word(AREA)));
        Add(TRIGGER_FIRING_TEMPLATE_INPUT, Message(KELTO_MSG_TEMPLATE_TRIGGERINPUT, FIRING_TEMPLATE, Word(1)));
        Add(ACTIVATE_AREA_TEMPLATE, Message(KELTO_MSG_ACTIVATE, AREA_TEMPLATE));
        Add(TRIGGER_HONEST_TEMPLATE_INPUT, Message(KELTO_MSG_TEMPLATE_TRIGGERINPUT, HONEST_TEMPLATE, Word(1)));
        Add(TRIGGER_HONEST_FLOW_GRAPH, Message(KELTO_MSG_TRIGGER, HONEST_FLOW_GRAPH));
        Add(TRIGGER_ASSIGNING_FLOW_GRAPH, Message(KELTO_MSG_TRIGGER, ASSIGNING_FLOW_GRAPH));
        Add(TRIGGER_FIRING_DIALOGUE, Message(KELTO_MSG_TRIGGER, FIRING_DIALOGUE));
        Add(TRIGGER_HONEST_DIALOGUE, Message(KELTO_MSG_TRIGGER, HONEST_DIALOGUE));
        Add(ACTIVATE_PROXY_VOLUME, Message(KELTO_MSG_ACTIVATE, PROXY_VOLUME));
        Add(EXPRESSION_SETTING_A_PROPERTY, Message(KELTO_MSG_EXPRESSION, SOLDIER, ExpressionData(true)));
        Add(EXPRESSION_READING_ONLY, Message(KELTO_MSG_EXPRESSION, SOLDIER, ExpressionData(false)));
        Add(ACTIVATE_SPLINE, Message(KELTO_MSG_ACTIVATE, SPLINE));
        // Aimed at the watched trigger, not at the proxy. The fire order is found only by asking
        // which proxies watch the trigger.
        Add(TRIGGER_WATCHED, Message(KELTO_MSG_TRIGGER, WATCHED));
        Add(TRIGGER_LATE_WATCHED, Message(KELTO_MSG_TRIGGER, LATE_WATCHED));
        // Sent by no action here: the proxy may watch that trigger by the time the action comes.
        Add(ADD_LATE_WATCHED_TO_PROXY, Message(KELTO_MSG_PROXY_ADDTARGET, LATE_WATCHING_PROXY, Word(LATE_WATCHED)));
        // Each link of the long chain triggers the next; the last hides the tank.
        for (u32 u = 0; u < CHAIN_LENGTH; ++u)
            Add(static_cast<u16>(FIRST_CHAIN_BLOCK + u),
                u + 1 < CHAIN_LENGTH ? Message(KELTO_MSG_TRIGGER, FIRST_CHAIN + u + 1) : Message(KELTO_MSG_HIDE, TANK));

        // A repeating 3 s timer, not yet running, that orders the tank to fire.
        Kelto_ServerEntity_TimeTrigger* pxTimer =
            static_cast<Kelto_ServerEntity_TimeTrigger*>(Kelto_ServerEntity_TimeTrigger::Create(TIMER));
        Read(*pxTimer, Bytes([](Kelto_Chunk_Stream& x) {
            // The timer is loaded inactive, so the fire order depends on a message starting it.
            // That is why the block activating it is refused and the one deactivating it is taken.
            PartsWithTriggeredBlock(x, false, FIRE);
            x << (s32)4 << 3.0f << 3.0f << (u32)Kelto_ServerEntity_TimeTrigger::FLAG_REPEAT;
        }));
        pxTimer->PostLoadInitialise();

        // Logic kinds with no event table, each sending the fire order from an output of its own.
        Kelto_ServerEntity_CountedTrigger* pxCounted =
            static_cast<Kelto_ServerEntity_CountedTrigger*>(Kelto_ServerEntity_CountedTrigger::Create(COUNTED));
        Read(*pxCounted, Bytes([](Kelto_Chunk_Stream& x) {
            TriggerParts(x, true, false);
            // Version, counter, one output (id, count, block, enabled), no extra bytes.
            x << (s32)3 << (s32)0 << 1u << 1u << (s32)1 << (u16)FIRE << (u16)1 << (s32)0;
        }));
        pxCounted->PostLoadInitialise();
        Kelto_ServerEntity_SplitterBlock* pxSplitter =
            static_cast<Kelto_ServerEntity_SplitterBlock*>(Kelto_ServerEntity_SplitterBlock::Create(SPLITTER));
        // The fire order is the second output, after a harmless one of equal weight. A check that
        // stopped at the first output would miss it.
        Read(*pxSplitter, Bytes([](Kelto_Chunk_Stream& x) {
            x << (s32)4;
            ServerEntityPart(x, true, false);
            // Version, flags, a harmless output and the fire order (block, enabled, weight), delays.
            x << (s32)7 << 0u << 2u << (u16)HIDE_TANK << (u16)1 << 1u << (u16)FIRE << (u16)1 << 1u << 0.0f << 0.0f
              << 0u << (s32)0;
        }));
        pxSplitter->PostLoadInitialise();
        Kelto_ServerEntity_LogicTrigger* pxLogic =
            static_cast<Kelto_ServerEntity_LogicTrigger*>(Kelto_ServerEntity_LogicTrigger::Create(LOGIC));
        // With no inputs the outcome of the AND is not what is tested: the check must weigh both
        // blocks, and only the one for false orders fire.
        Read(*pxLogic, Bytes([](Kelto_Chunk_Stream& x) {
            x << (s32)4;
            ServerEntityPart(x, true, false);
            // AND of no inputs: the block if true hides the tank, the block if false fires.
            x << (s32)3 << 0u << 0u << (u16)HIDE_TANK << (u16)FIRE << 1u << (s32)0;
        }));
        pxLogic->PostLoadInitialise();
        Kelto_ServerEntity_TimelineTrigger* pxTimeline =
            static_cast<Kelto_ServerEntity_TimelineTrigger*>(Kelto_ServerEntity_TimelineTrigger::Create(TIMELINE));
        Read(*pxTimeline, Bytes([](Kelto_Chunk_Stream& x) {
            x << (s32)1001 << (s32)4;
            // The timeline is written with false where the other kinds here pass true, and its
            // clock stands at 0 with the output at 2 s, so the order would come only some time
            // after the activating message.
            ServerEntityPart(x, false, false);
            // Clock, one output at 2 s (id, time, block, enabled), flags, no extra bytes.
            x << 0.0f << 1u << 1u << 2.0f << (u16)FIRE << (u16)1 << 0u << (s32)0;
        }));
        pxTimeline->PostLoadInitialise();
        // The pointer is not kept. The messages and proxies refer to the area by its GUID, as they
        // do to the soldier, the door and the player made further down.
        KELTO_NEW Kelto_ServerEntity_MultiDamageVolume(KeltoEntityClass_MultiDamageVolume, AREA);
        // Flow graphs whose one node sends the fire order, hides the tank or sets a property.
        auto SendNode = [](u32 uGuid) {
            return static_cast<Kelto_FlowGraph_SendMessageNode*>(MakeFlowGraph(uGuid, KELTO_FLOWGRAPH_NODE_SENDMESSAGE));
        };
        SendNode(FLOW_GRAPH)->m_usMessageBlock = FIRE;
        SendNode(HONEST_FLOW_GRAPH)->m_usMessageBlock = HIDE_TANK;
        static_cast<Kelto_FlowGraph_AssignNode*>(MakeFlowGraph(ASSIGNING_FLOW_GRAPH, KELTO_FLOWGRAPH_NODE_ASSIGN))
            ->m_xExpression.SetRoot(Expression(true));
        MakeProxy(PROXY_TO_AREA, {AREA});
        // The soldier comes first and the player second. Damage to the soldier alone is taken, so
        // the refusal shows that the check goes on through all the targets.
        MakeProxy(PROXY_TO_PLAYER, {SOLDIER, PLAYER});
        MakeProxy(PROXY_TO_SOLDIER, {SOLDIER});
        // This proxy starts with no targets. The area reaches it only through the
        // ADD_AREA_TO_PROXY block, so the check must look at blocks that the judged action does
        // not send.
        MakeProxy(PROXY_ADDED_TO, {});
        MakeTemplate(FIRING_TEMPLATE, FIRE, {});
        // The input's block is harmless and the door comes before the area in the member list. The
        // refusal must therefore come from passing the activation on to the members, the second
        // one included.
        MakeTemplate(AREA_TEMPLATE, HIDE_TANK, {DOOR, AREA});
        MakeTemplate(HONEST_TEMPLATE, HIDE_TANK, {DOOR});
        MakeDialogue(FIRING_DIALOGUE, HIDE_TANK, FIRE);
        MakeDialogue(HONEST_DIALOGUE, HIDE_TANK, HIDE_TANK);
        // Whom a proxy volume forwards to depends on what stands in it at the time, which the
        // level's data cannot tell. It is expected to be refused as a kind the check does not
        // read, and so it is given no data here.
        Kelto_ServerEntity_ProxyVolume::Create(PROXY_VOLUME);
        // Counted triggers with no outputs of their own, one watched from the start, one once a block adds it.
        for (u32 uGuid : {WATCHED, LATE_WATCHED})
        {
            // These triggers send nothing themselves. If triggering one is refused, the reason
            // must lie in a proxy that watches it.
            Kelto_ServerEntity_CountedTrigger* pxPlain =
                static_cast<Kelto_ServerEntity_CountedTrigger*>(Kelto_ServerEntity_CountedTrigger::Create(uGuid));
            Read(*pxPlain, Bytes([](Kelto_Chunk_Stream& x) {
                TriggerParts(x, true, false);
                x << (s32)3 << (s32)0 << 0u << (s32)0;
            }));
            pxPlain->PostLoadInitialise();
        }
        MakeProxy(WATCHING_PROXY, {WATCHED}, true);
        // The target list is empty at the start. Only the ADD_LATE_WATCHED_TO_PROXY block ties
        // this proxy to LATE_WATCHED, which the second test still expects to count as watched.
        MakeProxy(LATE_WATCHING_PROXY, {}, true);
        const Kelto_ServerNode_Spline* pxSpline = MakeSpline(SPLINE, FIRE);
        // Makes sure the hand-written event was read back as meant. If the stream's layout were
        // off, the spline might hold no event at all, and its case would fail for a reason hard to
        // see from the verdict.
        ASSERT_EQ(pxSpline->GetNumberOfEvents(), 1u);
        ASSERT_EQ(pxSpline->GetEventMessageBlock(0).m_usIndex, (u16)FIRE);
        // Only their kinds matter here: whom a damage record or a set health reaches.
        KELTO_NEW Kelto_Entity_Server(TALMOR_ENTITYCLASS_ACTOR, SOLDIER);
        KELTO_NEW Kelto_Entity_Server(KeltoEntityClass_PhysicalObject, DOOR);
        KELTO_NEW Kelto_Entity_Server(TALMOR_ENTITYCLASS_PLAYER, PLAYER);
        // LINK is made inactive, yet the first test expects triggering it to count as dealing
        // damage: a trigger that another block reaches is judged by what it would send.
        MakeAction(LINK, 0xAC720001, false, SET_HEALTH);
        MakeAction(LOOP, 0xAC720002, true, ACTIVATE_ITSELF);
        MakeAction(23004, NAMED_BY_A_BLOCK, false, FIRE);
        // Only the first link is active and carries the tested hash 0xAC720003. The others get
        // hashes of their own, from 0xAC721001 up, so asking for that action starts at the head of
        // the chain and nowhere else.
        for (u32 u = 0; u < CHAIN_LENGTH; ++u)
            MakeAction(FIRST_CHAIN + u, u == 0 ? 0xAC720003 : 0xAC721000 + u, u == 0,
                       static_cast<u16>(FIRST_CHAIN_BLOCK + u));
    }
    void TearDown() override
    {
        // Message blocks and blueprints go down in the reverse of the order SetUp brought them up,
        // and both before the base fixture they were built on.
        Kelto_StaticMessage_System::Shutdown();
        Kelto_Blueprint_System::Shutdown();
        NetworkFixture::TearDown();
    }
    // Makes an action trigger: uHash is the action that sets it off and usBlock is what it sends
    // when triggered. The GUID must not be in use yet. The hash is written after the common
    // trigger parts, whose padding keeps it aligned.
    static void MakeAction(u32 uGuid, u32 uHash, bool bActive, u16 usBlock)
    {
        Kelto_ServerEntity_ActionTrigger* px =
            static_cast<Kelto_ServerEntity_ActionTrigger*>(Kelto_ServerEntity_ActionTrigger::Create(uGuid));
        Read(*px, Bytes([&](Kelto_Chunk_Stream& x) {
            x << 0u;
            PartsWithTriggeredBlock(x, bActive, usBlock);
            x << uHash << false;
        }));
        px->PostLoadInitialise();
    }
};
} // namespace

// Covers logic reached directly, through other triggers and through a named action, along with the
// targets that decide whether a health change counts as damage.
TEST_F(ClientLevelActionsTest, AnActionWhoseLogicFiresOrDealsDamageIsRefusedWhateverItsName)
{
    // szRefusal is a piece of the expected reason. Where the loop makes no trigger, for the loop,
    // the chain and the action that no trigger has, bActive and usBlock are not used.
    const struct
    {
        const char* szName;
        u32 uAction;
        bool bActive;
        u16 usBlock;
        const char* szRefusal; // null: taken
    } axCases[] = {
        {"the objectives button ordering the tank to fire", OBJECTIVES, true, FIRE, "orders a weapon to fire"},
        {"the scope hiding the tank", SCOPE_UP, true, HIDE_TANK, nullptr},
        {"an action taking health away", 0xAC730001, true, SET_HEALTH, "deals damage"},
        {"an action adding no health, which wakes an object", 0xAC730009, true, ADD_NO_HEALTH, nullptr},
        {"an action starting a timer that orders fire", 0xAC730002, true, ACTIVATE_TIMER, "orders a weapon to fire"},
        {"an action stopping that timer", 0xAC730003, true, DEACTIVATE_TIMER, nullptr},
        {"an action triggering a trigger that takes health away", 0xAC730004, true, TRIGGER_LINK, "deals damage"},
        {"an action naming an action whose inactive trigger fires", 0xAC730005, true, NAME_ACTION,
         "orders a weapon to fire"},
        {"an action sending a damaging radial force", 0xAC730006, true, DAMAGING_FORCE, "deals damage"},
        {"an action sending a radial force that only pushes", 0xAC730007, true, PUSHING_FORCE, nullptr},
        {"an action whose trigger activates itself", 0xAC720002, true, ACTIVATE_ITSELF, nullptr},
        {"an inactive trigger's fire order, which the action does not set off", 0xAC730008, false, FIRE, nullptr},
        {"a harmless chain longer than the check reads", 0xAC720003, true, FIRST_CHAIN_BLOCK, "runs past"},
        {"an action no trigger of the level has", 0xAC73FFFF, true, HIDE_TANK, nullptr},
        {"an action triggering a counted trigger whose output fires", 0xAC730010, true, TRIGGER_COUNTED,
         "orders a weapon to fire"},
        {"an action triggering a splitter whose second output fires", 0xAC730011, true, TRIGGER_SPLITTER,
         "orders a weapon to fire"},
        {"an action triggering a logic trigger whose block if false fires", 0xAC730012, true, TRIGGER_LOGIC,
         "orders a weapon to fire"},
        {"an action activating a timeline whose output fires", 0xAC730013, true, ACTIVATE_TIMELINE,
         "orders a weapon to fire"},
        {"an action activating a damage area", 0xAC730014, true, ACTIVATE_AREA, "hurts what is near it"},
        {"an action deactivating that damage area", 0xAC730015, true, DEACTIVATE_AREA, nullptr},
        {"an action damaging a soldier", 0xAC730017, true, DAMAGE_SOLDIER, nullptr},
        {"an action damaging a player", 0xAC730018, true, DAMAGE_PLAYER, "deals damage"},
        {"an action setting a door's health to nothing", 0xAC730019, true, SET_DOOR_HEALTH, nullptr},
        {"an action setting a player's health to 10", 0xAC73001A, true, LOWER_PLAYER_HEALTH, "deals damage"},
        {"an action healing a player", 0xAC73001B, true, HEAL_PLAYER, nullptr},
    };
    // Triggers made for earlier cases stay in the level while later ones run, so each case needs
    // an action hash of its own as well as a new GUID.
    u32 uGuid = 23500;
    for (const auto& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        // The long chain's and the loop's triggers are made by the fixture.
        if (c.uAction != 0xAC720003 && c.uAction != 0xAC720002 && c.uAction != 0xAC73FFFF)
            MakeAction(uGuid++, c.uAction, c.bActive, c.usBlock);
        Kelto_TestAssertCapture xQuiet;
        const char* szWhy = Talmor_ClientLevelActions::WhyRefused(c.uAction);
        if (!c.szRefusal)
        {
            // The reason is streamed only when the expectation fails, and then it is not null, so
            // printing it is well defined.
            EXPECT_EQ(szWhy, nullptr) << szWhy;
            continue;
        }
        EXPECT_NE(szWhy, nullptr) << "taken";
        // The expectation above does not stop the test, so the later cases still run. A null has
        // to be skipped here, because building a std::string from one is undefined.
        if (!szWhy)
            continue;
        EXPECT_NE(std::string(szWhy).find(c.szRefusal), std::string::npos) << szWhy;
        EXPECT_EQ(xQuiet.Count(), 0u) << xQuiet.Text();
    }
}

// Each harmful case sits beside a similar harmless one where the fixture has such a pair, for
// instance the same proxy activated and switched on. This shows that the verdict follows what is
// sent on, not the kind of entity that sends it.
TEST_F(ClientLevelActionsTest, WhatProxiesTemplatesFlowGraphsDialoguesAndSplinesSendOnIsJudgedAndAnUnreadKindIsRefused)
{
    // There is no active flag in this table: the loop makes each trigger active, so the verdict
    // turns on the block alone.
    const struct
    {
        const char* szName;
        u32 uAction;
        u16 usBlock;
        const char* szRefusal; // null: taken
    } axCases[] = {
        {"activating through a proxy whose target is a damage area", 0xAC750001, ACTIVATE_THROUGH_PROXY_TO_AREA,
         "hurts what is near it"},
        {"switching that proxy on, which forwards nothing", 0xAC750002, SWITCH_ON_PROXY_TO_AREA, nullptr},
        {"damage sent to a proxy one of whose targets is a player", 0xAC750003, DAMAGE_THROUGH_PROXY_TO_PLAYER,
         "deals damage"},
        {"damage sent to a proxy whose target is a soldier", 0xAC750004, DAMAGE_THROUGH_PROXY_TO_SOLDIER, nullptr},
        {"activating through a proxy another block gives a damage area", 0xAC750005, ACTIVATE_THROUGH_ADDED_PROXY,
         "hurts what is near it"},
        {"a template input that orders fire", 0xAC750006, TRIGGER_FIRING_TEMPLATE_INPUT, "orders a weapon to fire"},
        {"activating a template one of whose members is a damage area", 0xAC750007, ACTIVATE_AREA_TEMPLATE,
         "hurts what is near it"},
        {"a template input that hides the tank, of a template standing for a door", 0xAC750008,
         TRIGGER_HONEST_TEMPLATE_INPUT, nullptr},
        {"a flow graph whose message node orders fire", 0xAC750009, TRIGGER_FLOW_GRAPH, "orders a weapon to fire"},
        {"a flow graph whose message node hides the tank", 0xAC75000A, TRIGGER_HONEST_FLOW_GRAPH, nullptr},
        {"a flow graph that sets an entity's property", 0xAC75000B, TRIGGER_ASSIGNING_FLOW_GRAPH,
         "sets an entity's property"},
        {"a dialogue whose line's end orders fire", 0xAC75000C, TRIGGER_FIRING_DIALOGUE, "orders a weapon to fire"},
        {"a dialogue whose line only hides the tank", 0xAC75000D, TRIGGER_HONEST_DIALOGUE, nullptr},
        {"activating a proxy volume, which forwards to whatever stands in it", 0xAC75000E, ACTIVATE_PROXY_VOLUME,
         "does not read"},
        {"an expression message that sets a property", 0xAC75000F, EXPRESSION_SETTING_A_PROPERTY,
         "sets an entity's property"},
        {"an expression message that only reads", 0xAC750010, EXPRESSION_READING_ONLY, nullptr},
        {"a spline whose route event orders fire", 0xAC750011, ACTIVATE_SPLINE, "orders a weapon to fire"},
        {"triggering what a proxy watches, whose event it fires as the order", 0xAC750012, TRIGGER_WATCHED,
         "orders a weapon to fire"},
        {"triggering what a block of the level has a watching proxy add", 0xAC750013, TRIGGER_LATE_WATCHED,
         "orders a weapon to fire"},
    };
    u32 uGuid = 23600;
    for (const auto& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        MakeAction(uGuid++, c.uAction, true, c.usBlock);
        Kelto_TestAssertCapture xQuiet;
        const char* szWhy = Talmor_ClientLevelActions::WhyRefused(c.uAction);
        // Checked before the verdict is looked at, so a case that is taken must also be read
        // without raising an assert.
        EXPECT_EQ(xQuiet.Count(), 0u) << xQuiet.Text();
        if (!c.szRefusal)
        {
            EXPECT_EQ(szWhy, nullptr) << szWhy;
            continue;
        }
        EXPECT_NE(szWhy, nullptr) << "taken";
        if (!szWhy)
            continue;
        // Matches only part of the reason, so its wording can change around these phrases without
        // breaking the cases.
        EXPECT_NE(std::string(szWhy).find(c.szRefusal), std::string::npos) << szWhy;
    }
}
