// The basic test levels' own content (see talmor_leveldata_basics.h).

#include "tools/leveldata/talmor_leveldata_levels.h"

// Writes the basic test levels' content: lists of message blocks, and chunks for entities,
// blueprints and behaviour trees, some built word by word and some by letting a real object write
// itself. Messages and triggers meet through block numbers: an Add function places a message at a
// number, and a trigger written by one of the Write functions carries that number, so the two must
// change together. The AI content is joined by keys instead: an object names a blueprint, the
// blueprint's parameter holds a tree key, and several of the trees then overwrite the object's
// blueprint property. The functions share no state beyond the stream or list handed to them and
// the level constants.
void Talmor_LevelData_AddLevelLogicBlocks(std::vector<Talmor_LevelData_MessageBlock>& axBlocks)
{
    // These blocks are pushed without padding and are addressed by their place in the list:
    // WriteLevelLogic's triggers name 1 to 5 in this order. Block 2, for instance, is the message
    // to the counted trigger, and block 3 the logic message which that trigger's output sends. A
    // push inserted among them would shift the ones after it off their triggers.
    axBlocks.push_back({TALMOR_LEVELDATA_LOGIC_MESSAGE, (u32)KELTO_GUID_ALL_CLIENTMACHINES});
    axBlocks.push_back({(u16)KELTO_MSG_TRIGGER, TALMOR_LEVELDATA_COUNTED_TRIGGER_GUID});
    axBlocks.push_back({TALMOR_LEVELDATA_LOGIC_MESSAGE, (u32)KELTO_GUID_ALL_CLIENTMACHINES});
    // The four payload bytes are the hash of the input's name. WriteLevelLogic stores the
    // flow-graph block's input under the hash of the same text, so a rename has to be made in both
    // places or the message finds no such input.
    axBlocks.push_back(
        {(u16)KELTO_MSG_SET_INPUT_ON, TALMOR_LEVELDATA_FLOWGRAPH_BLOCK_GUID, 4, {Kelto_GetHashID("Door")}});
    // Set (operation 0) to 1.0.
    axBlocks.push_back({(u16)KELTO_MSG_CHANGE_CONSOLEVAR, TALMOR_LEVELDATA_FLAG_VAR_GUID, 8, {0u, 0x3F800000u}});
    // The state triggers' blocks: a checkpoint to the server, and the round statistics.
    axBlocks.push_back({(u16)TALMOR_LEVELDATA_LOGIC_MESSAGE, (u32)KELTO_GUID_SERVER});
    axBlocks.push_back({(u16)0x802D, (u32)KELTO_GUID_SERVER}); // TALMOR_MSGID_DISPLAY_ROUND_STATS
    // Padding fills the list up to the named number, so that the next push lands on it whatever
    // came before. It can only add blocks: the pushes above must not have reached that number
    // already.
    Talmor_LevelData_PadBlocks(axBlocks, TALMOR_LEVELDATA_PROXY_BLOCK);
    axBlocks.push_back({(u16)KELTO_MSG_TRIGGER, TALMOR_LEVELDATA_PROXY_TRIGGER_GUID});
    // Takes the number straight after the proxy's, having no padding of its own. A block added
    // between the two would move this one away from the template's action trigger.
    axBlocks.push_back({(u16)KELTO_MSG_DEACTIVATE, TALMOR_LEVELDATA_TEMPLATE_GUID});
}

// Adds the messages behind the physical objects' triggers. After the first padding five pushes
// take consecutive numbers, so their order matters: with the first at N, the crate's activation is
// N + 2 and the health change N + 4. The triggers and objects that use these numbers are written
// by WritePhysicalObjects.
void Talmor_LevelData_AddPhysicalObjectBlocks(std::vector<Talmor_LevelData_MessageBlock>& axBlocks)
{
    Talmor_LevelData_PadBlocks(axBlocks, TALMOR_LEVELDATA_ACTIVATE_TAGGED_BLOCK);
    axBlocks.push_back({(u16)KELTO_MSG_ACTIVATE, TALMOR_LEVELDATA_TAGGED_OBJECT_GUID});
    axBlocks.push_back({(u16)TALMOR_MSGID_AUTO_TAG, TALMOR_LEVELDATA_TAGGED_OBJECT_GUID});
    axBlocks.push_back({(u16)KELTO_MSG_ACTIVATE, TALMOR_LEVELDATA_CRATE_GUID});
    // The third value of a block is its payload's size in bytes, four for each listed word: 4 for
    // the single word here, 16 for the four words of the health message below.
    axBlocks.push_back({(u16)TALMOR_MSGID_INFILTRATE_MODE_UNUSED, TALMOR_LEVELDATA_TAGGED_OBJECT_GUID, 4, {7u}});
    // Add (method 2) 0.0 health, damage type 0, no attacker.
    axBlocks.push_back({(u16)TALMOR_MSGID_PHYSICALOBJECT_SETHEALTH, TALMOR_LEVELDATA_CRATE_GUID, 16,
                        {0u, 2u, 0u, (u32)KELTO_GUID_UNREGISTERED}});
    Talmor_LevelData_PadBlocks(axBlocks, TALMOR_LEVELDATA_CONVEYOR_STOP_BLOCK);
    axBlocks.push_back({(u16)KELTO_MSG_DEACTIVATE, TALMOR_LEVELDATA_CONVEYOR_GUID});
}

// Adds the messages to the teleporter, the three controllers and the objectives. The attractor and
// the two sound controllers are written inactive by WriteLevelLogic, so the activations here are
// what their action triggers need to start them.
void Talmor_LevelData_AddLevelControllerBlocks(std::vector<Talmor_LevelData_MessageBlock>& axBlocks)
{
    Talmor_LevelData_PadBlocks(axBlocks, TALMOR_LEVELDATA_TELEPORT_BLOCK);
    axBlocks.push_back({(u16)KELTO_MSG_TRIGGER, TALMOR_LEVELDATA_TELEPORTER_GUID});
    axBlocks.push_back({(u16)KELTO_MSG_ACTIVATE, TALMOR_LEVELDATA_ATTRACTOR_CONTROLLER_GUID});
    axBlocks.push_back({(u16)KELTO_MSG_ACTIVATE, TALMOR_LEVELDATA_BACKGROUND_SOUND_CONTROLLER_GUID});
    axBlocks.push_back({(u16)KELTO_MSG_ACTIVATE, TALMOR_LEVELDATA_SOUND_CONTROLLER_GUID});
    Talmor_LevelData_PadBlocks(axBlocks, TALMOR_LEVELDATA_OBJECTIVE_BLOCK);
    // Counts up the second objective, which WriteObjectives gives number 1 and a target; the first
    // one has target 0. The loop below then puts the activations at the next two numbers in array
    // order, and the objectives' activating trigger has to name exactly those two blocks.
    axBlocks.push_back({(u16)KELTO_MSG_OBJECTIVE_INCREMENT, TALMOR_LEVELDATA_OBJECTIVE_GUIDS[1]});
    for (u32 uGuid : TALMOR_LEVELDATA_OBJECTIVE_GUIDS)
        axBlocks.push_back({(u16)KELTO_MSG_ACTIVATE, uGuid});
    Talmor_LevelData_PadBlocks(axBlocks, TALMOR_LEVELDATA_START_VOLUME_BLOCK);
    axBlocks.push_back({TALMOR_LEVELDATA_LOGIC_MESSAGE, (u32)KELTO_GUID_ALL_CLIENTMACHINES});
}

// Adds the messages to the light, lift, effects, spawners, squads, texture animation and truck.
// The paddings run in push order, so the block constants named here must rise from the sunlight's
// to the truck's; a smaller one further down would leave its message at another number than its
// trigger asks for.
void Talmor_LevelData_AddLevelSystemBlocks(std::vector<Talmor_LevelData_MessageBlock>& axBlocks)
{
    Talmor_LevelData_PadBlocks(axBlocks, TALMOR_LEVELDATA_SUNLIGHT_FADE_BLOCK);
    // Red 1, green 0.5, blue 0.25, range and intensity unchanged, over 1 s, the colour only.
    axBlocks.push_back({(u16)KELTO_MSG_DYNAMICLIGHT_FADE, TALMOR_LEVELDATA_SUNLIGHT_GUID,
                        (u16)Kelto_Message_DynamicLightFade::uSIZE,
                        {0x3F800000u, 0x3F000000u, 0x3E800000u, 0u, 0u, 0x3F800000u,
                         (u32)Kelto_Message_DynamicLightFade::FLAG_COLOUR}});
    Talmor_LevelData_PadBlocks(axBlocks, TALMOR_LEVELDATA_LIFT_START_BLOCK);
    axBlocks.push_back({(u16)KELTO_MSG_LIFT_START, TALMOR_LEVELDATA_LIFT_GUID});
    Talmor_LevelData_PadBlocks(axBlocks, TALMOR_LEVELDATA_EFFECTS_ON_BLOCK);
    // One block with two messages: the second message and receiver follow the first one's empty
    // payload, so a single trigger switches on both the effect volume and the particle effect. The
    // next block switches off the volume alone, which leaves the particle effect as it was.
    axBlocks.push_back({(u16)KELTO_MSG_ACTIVATE, TALMOR_LEVELDATA_EFFECT_VOLUME_GUID, 0, {}, (u16)KELTO_MSG_ACTIVATE,
                        TALMOR_LEVELDATA_PFX_EFFECT_GUID});
    axBlocks.push_back({(u16)KELTO_MSG_DEACTIVATE, TALMOR_LEVELDATA_EFFECT_VOLUME_GUID});
    Talmor_LevelData_PadBlocks(axBlocks, TALMOR_LEVELDATA_DESTROY_SPAWNED_BLOCK);
    // Three consecutive numbers start here: destroying what the spawn controller spawned, the wave
    // description and the single drone's spawn. The wave description is sent by the spawn
    // controller's quota event, the other two by action triggers written in WritePhysicalObjects.
    axBlocks.push_back({(u16)KELTO_MSG_SPAWNER_DESTROY_SPAWNED, TALMOR_LEVELDATA_SPAWN_CONTROLLER_GUID});
    // The wave description with its default (empty) payload.
    axBlocks.push_back({(u16)TALMOR_MSGID_INCOMING_WAVE_DESCRIPTION, (u32)KELTO_GUID_SERVER});
    // A drone: blueprint and type of the engine record (version 0), then the game's version
    // 1000 and alert state 0.
    axBlocks.push_back({(u16)KELTO_MSG_SPAWN, TALMOR_LEVELDATA_LONE_SPAWN_POINT_GUID, 28,
                        {TALMOR_LEVELDATA_DRONE_BLUEPRINT, TALMOR_LEVELDATA_SPAWNABLE_BLUEPRINT_TYPE, 1000u, 0u}});
    // The squads' blocks: the german squad is asked to add (the stored flag word 1) the first
    // german actor, then the russian one.
    Talmor_LevelData_PadBlocks(axBlocks, TALMOR_LEVELDATA_ADD_GERMAN_BLOCK);
    axBlocks.push_back({(u16)TALMOR_MSGID_ADD_OR_REMOVE_SQUAD_MEMBER, TALMOR_LEVELDATA_SQUAD_GUID, 8,
                        {1u, TALMOR_LEVELDATA_GERMAN_ACTOR_GUIDS[0]}});
    axBlocks.push_back({(u16)TALMOR_MSGID_ADD_OR_REMOVE_SQUAD_MEMBER, TALMOR_LEVELDATA_SQUAD_GUID, 8,
                        {1u, TALMOR_LEVELDATA_RUSSIAN_ACTOR_GUID}});
    // The turret squad is sent to the active turret, and to the inactive one.
    Talmor_LevelData_PadBlocks(axBlocks, TALMOR_LEVELDATA_USE_TURRET_BLOCK);
    axBlocks.push_back({(u16)TALMOR_MSGID_SQUAD_OR_AI_USE_TURRET, TALMOR_LEVELDATA_TURRET_SQUAD_GUID, 4,
                        {TALMOR_LEVELDATA_TURRET_GUID}});
    axBlocks.push_back({(u16)TALMOR_MSGID_SQUAD_OR_AI_USE_TURRET, TALMOR_LEVELDATA_TURRET_SQUAD_GUID, 4,
                        {TALMOR_LEVELDATA_INACTIVE_TURRET_GUID}});
    // No flags: the texture-animation controller keeps its sequence and speed and tells the
    // clients again.
    Talmor_LevelData_PadBlocks(axBlocks, TALMOR_LEVELDATA_TEXTURE_ANIMATION_BLOCK);
    // The size comes from the message struct while the words are listed by hand, so a field added
    // to the struct needs a word added here as well.
    axBlocks.push_back({(u16)KELTO_MSG_TEXTUREANIMATION, TALMOR_LEVELDATA_TEXTURE_ANIMATION_CONTROLLER_GUID,
                        (u16)sizeof(Kelto_Message_TextureAnimation), {0u, 0u, 0u}});
    // The truck's passenger of seat 0 is ordered out.
    Talmor_LevelData_PadBlocks(axBlocks, TALMOR_LEVELDATA_DISMOUNT_BLOCK);
    axBlocks.push_back({(u16)TALMOR_MSGID_DISMOUNT_PASSENGERS, TALMOR_LEVELDATA_TRUCK_GUID, 4,
                        {TALMOR_LEVELDATA_DISMOUNT_MASK}});
}

// Writes the trigger chains and their targets. A chain usually takes two steps: an action trigger
// sends its block, and the block's message reaches the entity under test. The proxy's chain takes
// a third, since the proxy passes the message on to its two counted triggers. The messages
// themselves come from the Add functions above, so an entity here and its block must agree on GUID
// and number.
void Talmor_LevelData_WriteLevelLogic(Kelto_Chunk_Stream& rxStream)
{
    const auto Body = Talmor_LevelData_BodyOf;
    // Makes an action trigger's body: version 0, the shared trigger parts with the block to send,
    // then the action's hash and the deactivate flag. A block of -1 binds nothing. The lambda's
    // result is finished bytes, so the captured references need to live only for the call.
    auto ActionTrigger = [&](s32 iBlock, u32 uAction, bool bDeactivate, s32 iTriggerVersion) {
        return Body([&](Kelto_Chunk_Stream& x) {
            x << 0u;
            Talmor_LevelData_WriteTriggerParts(x, iBlock, iTriggerVersion);
            x << uAction << bDeactivate;
        });
    };
    Talmor_LevelData_WriteEntityBody(rxStream, TALMOR_LEVELDATA_ONCE_TRIGGER_GUID, KeltoEntityClass_ActionTrigger,
                                     ActionTrigger(1, TALMOR_LEVELDATA_ONCE_ACTION, true, 6));
    // The deactivate flag is false here, unlike the trigger above, because this one has to fire
    // twice: each firing sends block 2 to the counted trigger, and that one's output waits for a
    // count of 2.
    Talmor_LevelData_WriteEntityBody(rxStream, TALMOR_LEVELDATA_COUNTING_TRIGGER_GUID, KeltoEntityClass_ActionTrigger,
                                     ActionTrigger(2, TALMOR_LEVELDATA_COUNTING_ACTION, false, 6));
    // Gets -1 as its trigger block because it sends through its own list of outputs instead.
    // Traced through: the first message raises the counter from 0 to 1 and sends nothing, the
    // second raises it to 2 and sends block 3, the logic message to the client machines.
    Talmor_LevelData_WriteEntityBody(rxStream, TALMOR_LEVELDATA_COUNTED_TRIGGER_GUID, KeltoEntityClass_CountedTrigger,
                                     Body([](Kelto_Chunk_Stream& x) {
                                         Talmor_LevelData_WriteTriggerParts(x, -1);
                                         // Version 3, counter 0, one enabled output (id 1) at 2 sending block 3.
                                         x << (s32)3 << (s32)0 << 1u << 1u << (s32)2 << (u16)3 << (u16)1 << (s32)0;
                                     }));
    // The trigger part is written as version 4 where the other action triggers here use 6. It
    // sends no block, so all it can show is that the older layout is read and its action is still
    // heard.
    Talmor_LevelData_WriteEntityBody(rxStream, TALMOR_LEVELDATA_OLD_TRIGGER_GUID, KeltoEntityClass_ActionTrigger,
                                     ActionTrigger(-1, 0x51A7FFFFu, true, 4));
    Talmor_LevelData_WriteEntityBody(rxStream, TALMOR_LEVELDATA_DOOR_TRIGGER_GUID, KeltoEntityClass_ActionTrigger,
                                     ActionTrigger(4, TALMOR_LEVELDATA_DOOR_ACTION, false, 6));
    // Version 1, the activatable part (active, no events), an empty graph, the input "Door" off.
    Talmor_LevelData_WriteEntityBody(rxStream, TALMOR_LEVELDATA_FLOWGRAPH_BLOCK_GUID, KeltoEntityClass_FlowGraphBlock,
                                     Body([](Kelto_Chunk_Stream& x) {
                                         // The run from 6 to the last 0 is the server-entity part
                                         // that many bodies below repeat: its version, blueprint
                                         // and blueprint type (none), two state bytes, a flag and
                                         // the number of event bindings. Entities that start
                                         // inactive write 0 as the first state byte, and a count
                                         // above 0 must be followed by that many pairs of event
                                         // and block.
                                         x << 1u << (s32)4 << (s32)6 << 0u << 0u << (u8)1 << (u8)1 << true << (s32)0;
                                         x << true;
                                         Kelto_FlowGraph xGraph;
                                         xGraph.WriteToChunkStream(x);
                                         // One input: its hash, its starting state and then its
                                         // name as text. It starts off so that the door trigger's
                                         // block 4, which sets it on, makes a visible change.
                                         x << 1u << Kelto_GetHashID("Door") << false;
                                         x.WriteStringObject(Kelto_String("Door"));
                                     }));
    // A one-shot 10 s timer with nothing bound to it, for the countdown variable to follow.
    Talmor_LevelData_WriteEntityBody(rxStream, TALMOR_LEVELDATA_COUNTDOWN_TIMER_GUID, KeltoEntityClass_TimeTrigger,
                                     Body([](Kelto_Chunk_Stream& x) {
                                         Talmor_LevelData_WriteTriggerParts(x, -1);
                                         x << (s32)4 << TALMOR_LEVELDATA_COUNTDOWN_SECONDS
                                           << TALMOR_LEVELDATA_COUNTDOWN_SECONDS << 0u;
                                     }));
    // Console variables live in both halves: the client half owns the console's variable.
    auto ConsoleVar = [&](s32 iType, const char* szName, u32 uTracked) {
        return Body([&](Kelto_Chunk_Stream& x) {
            // The length counts the terminating zero, and that many bytes are copied: a name of 5
            // characters is written as length 6 and 6 bytes.
            const u32 uLength = (u32)std::strlen(szName) + 1;
            // Version 1, then the server-entity part (active, no events).
            x << (s32)1 << (s32)6 << 0u << 0u << (u8)1 << (u8)1 << true << (s32)0;
            x << iType << uLength;
            x.Write(uLength, szName);
            // The name can end at any byte, so the stream is padded before the words that follow;
            // without this the tracked GUID would be looked for at another offset.
            x.WriteAlignmentPadding(0);
            // The GUID of the entity whose value the variable follows. The countdown variable
            // passes the timer written above, and the flag variable passes the unregistered GUID,
            // since it changes through block 5 alone.
            x << uTracked << 0u;
        });
    };
    Talmor_LevelData_WriteEntityBody(rxStream, TALMOR_LEVELDATA_COUNTDOWN_VAR_GUID, KeltoEntityClass_ConsoleVar,
                                     ConsoleVar(2, TALMOR_LEVELDATA_COUNTDOWN_VAR, TALMOR_LEVELDATA_COUNTDOWN_TIMER_GUID),
                                     true);
    Talmor_LevelData_WriteEntityBody(rxStream, TALMOR_LEVELDATA_FLAG_VAR_GUID, KeltoEntityClass_ConsoleVar,
                                     ConsoleVar(0, TALMOR_LEVELDATA_FLAG_VAR, KELTO_GUID_UNREGISTERED), true);
    Talmor_LevelData_WriteEntityBody(rxStream, TALMOR_LEVELDATA_FLAG_TRIGGER_GUID, KeltoEntityClass_ActionTrigger,
                                     ActionTrigger(5, TALMOR_LEVELDATA_FLAG_ACTION, true, 6));
    // Version 0, the trigger parts, the conditions (none; single player only).
    for (u32 u = 0; u < 2; ++u)
        Talmor_LevelData_WriteEntityBody(rxStream, TALMOR_LEVELDATA_STATE_TRIGGER_GUIDS[u], (u16)0x8019 /* state trigger */,
                                         Body([&](Kelto_Chunk_Stream& x) {
                                             // The first trigger has 0 as its condition word and
                                             // so no condition, the second has 1 for single
                                             // player. Each sends its own block from the
                                             // state-trigger table, so the two can be told apart
                                             // by what arrives.
                                             x << 0u;
                                             Talmor_LevelData_WriteTriggerParts(x, TALMOR_LEVELDATA_STATE_TRIGGER_BLOCKS[u]);
                                             x << (u == 0 ? 0u : 1u);
                                         }));
    // Counted triggers with no outputs: the proxy's two targets and the template's member.
    auto PlainCounter = [&]() {
        return Body([](Kelto_Chunk_Stream& x) {
            Talmor_LevelData_WriteTriggerParts(x, -1);
            // The same layout as the counted trigger above with an output count of 0, so no output
            // record follows. Such a trigger only counts, which is enough for a target that has to
            // show that a message reached it.
            x << (s32)3 << (s32)0 << 0u << (s32)0;
        });
    };
    Talmor_LevelData_WriteEntityBody(rxStream, TALMOR_LEVELDATA_PROXY_ACTION_TRIGGER_GUID, KeltoEntityClass_ActionTrigger,
                                     ActionTrigger(TALMOR_LEVELDATA_PROXY_BLOCK, TALMOR_LEVELDATA_PROXY_ACTION, false, 6));
    // Version 2, the server-entity part (active, no events), flags 0, any class, two targets.
    Talmor_LevelData_WriteEntityBody(rxStream, TALMOR_LEVELDATA_PROXY_TRIGGER_GUID, KeltoEntityClass_ProxyTrigger,
                                     Body([](Kelto_Chunk_Stream& x) {
                                         x << (s32)2 << (s32)6 << 0u << 0u << (u8)1 << (u8)1 << true << (s32)0;
                                         // The target count is a literal and must equal the number
                                         // of GUIDs written after it; a wrong count would shift
                                         // the reading of the words that follow.
                                         x << 0u << (s32)0 << 2u << TALMOR_LEVELDATA_PROXY_TARGET_GUIDS[0]
                                           << TALMOR_LEVELDATA_PROXY_TARGET_GUIDS[1];
                                     }));
    for (u32 uGuid : TALMOR_LEVELDATA_PROXY_TARGET_GUIDS)
        Talmor_LevelData_WriteEntityBody(rxStream, uGuid, KeltoEntityClass_CountedTrigger, PlainCounter());
    Talmor_LevelData_WriteEntityBody(rxStream, TALMOR_LEVELDATA_TEMPLATE_MEMBER_GUID, KeltoEntityClass_CountedTrigger,
                                     PlainCounter());
    // Version 15: not the master, no inputs or outputs, one member, no flags, no tools data,
    // placed at the origin, no initial inputs, then the server-entity part (active, no events).
    Talmor_LevelData_WriteEntityBody(rxStream, TALMOR_LEVELDATA_TEMPLATE_GUID, KeltoEntityClass_Template,
                                     Body([](Kelto_Chunk_Stream& x) {
                                         // In this body the server-entity part comes last, after
                                         // the template's own fields, and not straight after the
                                         // version as in the bodies around it. The member is named
                                         // by GUID only; its chunk is the counted trigger written
                                         // just before.
                                         x << 15u << (s32)0 << (s32)0 << (s32)0 << 1u
                                           << TALMOR_LEVELDATA_TEMPLATE_MEMBER_GUID << 0u << (s32)0;
                                         // Twelve floats: the position (0, 0, 0), then the rows
                                         // (1, 0, 0), (0, 1, 0) and (0, 0, 1) of an identity
                                         // orientation.
                                         for (f32 f : {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f,
                                                       0.0f, 1.0f})
                                             x << f;
                                         x << 0u << (s32)6 << 0u << 0u << (u8)1 << (u8)1 << true << (s32)0;
                                     }));
    Talmor_LevelData_WriteEntityBody(rxStream, TALMOR_LEVELDATA_TEMPLATE_ACTION_TRIGGER_GUID,
                                     KeltoEntityClass_ActionTrigger,
                                     ActionTrigger(TALMOR_LEVELDATA_TEMPLATE_BLOCK, TALMOR_LEVELDATA_TEMPLATE_ACTION,
                                                   false, 6));
    // Two teleport destinations (version 0: position and orientation), an enabled teleporter
    // with the fade (version 1, 0.25 s, opaque black) and its action trigger.
    for (u32 i = 0; i < 2; ++i)
        Talmor_LevelData_WriteEntityBody(rxStream, TALMOR_LEVELDATA_TELEPORT_DESTINATION_GUIDS[i],
                                         KeltoEntityClass_TeleportDestination, Body([&](Kelto_Chunk_Stream& x) {
                                             // The destinations lie 3 units apart, at (0, 0, 5)
                                             // and (3, 0, 5), so a body's place shows which one
                                             // was used. The last four floats are a quaternion
                                             // without rotation, w last.
                                             x << 0u << (f32)(3 * i) << 0.0f << 5.0f << 0.0f << 0.0f << 0.0f << 1.0f;
                                         }));
    Talmor_LevelData_WriteEntityBody(rxStream, TALMOR_LEVELDATA_TELEPORTER_GUID, KeltoEntityClass_Teleporter,
                                     Body([](Kelto_Chunk_Stream& x) {
                                         x << 1u << (s32)6 << 0u << 0u << (u8)1 << (u8)1 << true << (s32)0;
                                         // After the flags come the two fade times, the colour and
                                         // the destination count, here 2, with its GUIDs. Another
                                         // destination needs the count raised together with the
                                         // list.
                                         x << 3u << 0.25f << 0.25f << 0xFF000000u << 2u
                                           << TALMOR_LEVELDATA_TELEPORT_DESTINATION_GUIDS[0]
                                           << TALMOR_LEVELDATA_TELEPORT_DESTINATION_GUIDS[1];
                                     }));
    Talmor_LevelData_WriteEntityBody(rxStream, TALMOR_LEVELDATA_TELEPORT_TRIGGER_GUID, KeltoEntityClass_ActionTrigger,
                                     ActionTrigger(TALMOR_LEVELDATA_TELEPORT_BLOCK, TALMOR_LEVELDATA_TELEPORT_ACTION,
                                                   false, 6));
    // An attractor controller placed inactive (version 0, no events) over three attractors.
    Talmor_LevelData_WriteEntityBody(rxStream, TALMOR_LEVELDATA_ATTRACTOR_CONTROLLER_GUID,
                                     KeltoEntityClass_AttractorController, Body([](Kelto_Chunk_Stream& x) {
                                         x << (s32)0 << (s32)6 << 0u << 0u << (u8)0 << (u8)1 << true << (s32)0;
                                         // The count 3 is written by hand while the loop writes
                                         // the whole ID array. If the array changes length, this
                                         // word has to change too.
                                         x << 0u << 3u;
                                         for (u32 uID : TALMOR_LEVELDATA_ATTRACTOR_IDS)
                                             x << uID;
                                     }));
    Talmor_LevelData_WriteEntityBody(rxStream, TALMOR_LEVELDATA_ATTRACTOR_TRIGGER_GUID, KeltoEntityClass_ActionTrigger,
                                     ActionTrigger(TALMOR_LEVELDATA_ATTRACTOR_BLOCK, TALMOR_LEVELDATA_ATTRACTOR_ACTION,
                                                   false, 6));
    // A streaming background sound controller (version 0, inactive, no events) and a sound
    // controller with its client half (activatable part, version 1 with the phonon's
    // position), each activated by its action trigger.
    Talmor_LevelData_WriteEntityBody(rxStream, TALMOR_LEVELDATA_BACKGROUND_SOUND_CONTROLLER_GUID,
                                     KeltoEntityClass_StreamingBackgroundSoundController, Body([](Kelto_Chunk_Stream& x) {
                                         // The first state byte is 0, so the sound waits for its
                                         // controller's activation block; starting it active would
                                         // leave the trigger nothing to show.
                                         x << (s32)0 << (s32)6 << 0u << 0u << (u8)0 << (u8)1 << true << (s32)0;
                                         x << TALMOR_LEVELDATA_BACKGROUND_SOUND_ID;
                                     }));
    Talmor_LevelData_WriteEntityBody(rxStream, TALMOR_LEVELDATA_BACKGROUND_SOUND_TRIGGER_GUID,
                                     KeltoEntityClass_ActionTrigger,
                                     ActionTrigger(TALMOR_LEVELDATA_BACKGROUND_SOUND_BLOCK,
                                                   TALMOR_LEVELDATA_BACKGROUND_SOUND_ACTION, false, 6));
    Talmor_LevelData_WriteEntityBody(rxStream, TALMOR_LEVELDATA_SOUND_CONTROLLER_GUID, KeltoEntityClass_SoundController,
                                     Body([](Kelto_Chunk_Stream& x) {
                                         // This body begins with the activatable part's version,
                                         // 4, ahead of the server-entity part. Its own section is
                                         // version 1, the phonon's GUID and the position (0, 1,
                                         // 2). The final true adds a client half, as the console
                                         // variables have.
                                         x << (s32)4 << (s32)6 << 0u << 0u << (u8)0 << (u8)1 << true << (s32)0;
                                         x << (s32)1 << TALMOR_LEVELDATA_SOUND_PHONON_GUID << 0.0f << 1.0f << 2.0f;
                                     }),
                                     true);
    Talmor_LevelData_WriteEntityBody(rxStream, TALMOR_LEVELDATA_SOUND_TRIGGER_GUID, KeltoEntityClass_ActionTrigger,
                                     ActionTrigger(TALMOR_LEVELDATA_SOUND_BLOCK, TALMOR_LEVELDATA_SOUND_ACTION, false, 6));
}

// Writes an effect volume and a particle effect, both inactive and both with a client half, and
// two action triggers. The first trigger's block starts both effects and the second one's stops
// the volume only, so firing them in turn shows the two being controlled separately.
void Talmor_LevelData_WriteEffects(Kelto_Chunk_Stream& rxStream)
{
    const auto Body = Talmor_LevelData_BodyOf;
    Talmor_LevelData_WriteEntityBody(rxStream, TALMOR_LEVELDATA_EFFECT_VOLUME_GUID, KeltoEntityClass_EffectVolume,
                                     Body([](Kelto_Chunk_Stream& x) {
                                         x << 1u << (s32)6 << 0u << 0u << (u8)0 << (u8)1 << true << (s32)0;
                                         // The parameters are written by a default-made object, so
                                         // the layout follows the class and a new field needs no
                                         // change here.
                                         Kelto_EffectVolume_EntityParameters xParameters;
                                         xParameters.WriteToChunkStream(x);
                                     }),
                                     true);
    Talmor_LevelData_WriteEntityBody(rxStream, TALMOR_LEVELDATA_PFX_EFFECT_GUID, KeltoEntityClass_PFX_Effect,
                                     Body([](Kelto_Chunk_Stream& x) {
                                         x << (s32)11 << (s32)6 << 0u << 0u << (u8)0 << (u8)1 << true << (s32)0;
                                         // Only the template's hash is changed from the data's
                                         // defaults. Position and orientation are not part of the
                                         // data object but are handed to its Write call, hence the
                                         // identity matrix.
                                         Kelto_Entity_PFX_EffectData xData;
                                         xData.m_uEffectTemplateHash = TALMOR_LEVELDATA_PFX_TEMPLATE;
                                         Kelto_Matrix_3x3 xIdentity;
                                         xIdentity.SetIdentity();
                                         xData.Write(x, TALMOR_LEVELDATA_PFX_POSITION, xIdentity);
                                         x << 0.0f;
                                     }),
                                     true);
    // Each row holds a trigger's GUID, then its block and action. The blocks are those placed in
    // AddLevelSystemBlocks, where the second follows the first without padding.
    const std::pair<u32, std::pair<u16, u32>> axTriggers[] = {
        {TALMOR_LEVELDATA_EFFECTS_ON_TRIGGER_GUID, {TALMOR_LEVELDATA_EFFECTS_ON_BLOCK, TALMOR_LEVELDATA_EFFECTS_ON_ACTION}},
        {TALMOR_LEVELDATA_EFFECT_VOLUME_OFF_TRIGGER_GUID,
         {TALMOR_LEVELDATA_EFFECT_VOLUME_OFF_BLOCK, TALMOR_LEVELDATA_EFFECT_VOLUME_OFF_ACTION}}};
    for (const auto& xTrigger : axTriggers)
        Talmor_LevelData_WriteEntityBody(rxStream, xTrigger.first, KeltoEntityClass_ActionTrigger,
                                         Body([&](Kelto_Chunk_Stream& x) {
                                             x << 0u;
                                             Talmor_LevelData_WriteTriggerParts(x, xTrigger.second.first);
                                             x << xTrigger.second.second << false;
                                         }));
}

// Writes two objectives, one marker and two action triggers. One trigger sends the block that
// increments the second objective; the other activates both objectives, which start inactive. The
// chunk order is not the display order: the objective written first has number 2, the one after it
// number 1.
void Talmor_LevelData_WriteObjectives(Kelto_Chunk_Stream& rxStream)
{
    const auto Body = Talmor_LevelData_BodyOf;
    auto Objective = [&](u32 uNumber, u32 uTarget, u32 uMarker) {
        return Body([&](Kelto_Chunk_Stream& x) {
            x << 7u << (s32)6 << 0u << 0u << (u8)0 << (u8)1 << true << (s32)0;
            // Ready, no text, the objectives' page, the number, counter 0, the target, no timer.
            x << 1u << 0u << 0x3FA06E5Au << uNumber << 0u << uTarget << 0.0f << false << false;
            // The marker count is 0 or 1, and the GUID is written only when it is 1. Writing an
            // unregistered GUID after a count of 0 would make a reader take its bytes for the
            // flags and timer speed that follow.
            x << 1u << (uMarker != KELTO_GUID_UNREGISTERED ? 1u : 0u);
            if (uMarker != KELTO_GUID_UNREGISTERED)
                x << uMarker;
            // Shown on the HUD, timer speed 1, no timed messages, the end marker.
            x << false << true << 1.0f << 0u << false;
        });
    };
    Talmor_LevelData_WriteEntityBody(rxStream, TALMOR_LEVELDATA_OBJECTIVE_GUIDS[0], KeltoEntityClass_Objective,
                                     Objective(2, 0, TALMOR_LEVELDATA_OBJECTIVE_MARKER_GUID));
    Talmor_LevelData_WriteEntityBody(rxStream, TALMOR_LEVELDATA_OBJECTIVE_GUIDS[1], KeltoEntityClass_Objective,
                                     Objective(1, TALMOR_LEVELDATA_OBJECTIVE_TARGET, KELTO_GUID_UNREGISTERED));
    Talmor_LevelData_WriteEntityBody(rxStream, TALMOR_LEVELDATA_OBJECTIVE_MARKER_GUID, KeltoEntityClass_ObjectiveMarker,
                                     Body([](Kelto_Chunk_Stream& x) {
                                         x << 2u << (s32)6 << 0u << 0u << (u8)1 << (u8)1 << true << (s32)0;
                                         // The engine's marker record: position, an unregistered
                                         // GUID, a zero and a flag, closed by a volume group that
                                         // is written even though it holds no volumes.
                                         // WriteWorldEntities repeats this layout and adds the
                                         // game's section to it.
                                         x << Kelto_Vector_3(0.0f, 0.0f, 5.0f) << (u32)KELTO_GUID_UNREGISTERED << 0.0f
                                           << false;
                                         Kelto_VolumeGroup xGroup;
                                         xGroup.Write(x, false);
                                     }));
    Talmor_LevelData_WriteActionTrigger(rxStream, TALMOR_LEVELDATA_OBJECTIVE_TRIGGER_GUID, TALMOR_LEVELDATA_OBJECTIVE_BLOCK,
                                        TALMOR_LEVELDATA_OBJECTIVE_ACTION, false);
    // Its event 2 (triggered) sends both activation blocks.
    Talmor_LevelData_WriteEntityBody(rxStream, TALMOR_LEVELDATA_OBJECTIVE_ACTIVATE_TRIGGER_GUID,
                                     KeltoEntityClass_ActionTrigger, Body([](Kelto_Chunk_Stream& x) {
                                         // The trigger parts are written out by hand because the
                                         // shared helper binds one block, while this trigger binds
                                         // two. The event count of 2 must match the number of
                                         // blocks in the array, since each adds one pair of event
                                         // and block.
                                         x << 0u << (s32)4 << (s32)6 << 0u << 0u << (u8)1 << (u8)1 << true << (s32)2;
                                         for (u16 usBlock : TALMOR_LEVELDATA_OBJECTIVE_ACTIVATE_BLOCKS)
                                             x << (u16)2 << usBlock;
                                         x << (s32)6;
                                         // The event pairs are 16-bit values, so the stream is
                                         // brought to its alignment again before the action's
                                         // 32-bit hash.
                                         x.WriteAlignmentPadding();
                                         x << TALMOR_LEVELDATA_OBJECTIVE_ACTIVATE_ACTION << true;
                                     }));
}

// Writes a markup volume whose group holds no volume at all, so a point test against it has
// nothing to be inside of.
void Talmor_LevelData_WriteEmptyMarkupVolume(Kelto_Chunk_Stream& rxStream)
{
    Kelto_Chunk_Memory_Stream xBody(64, true);
    // The server-entity part with its version and states taken from the entity's own constants,
    // where the bodies above use literals; it therefore follows those constants when they change.
    xBody << 1u << (s32)Kelto_Entity_Server::CHUNK_VERSION << 0u << 0u << (u8)KELTO_ENTITY_STATE_ACTIVE
          << (u8)KELTO_ENTITY_STATE_ACTIVE << true << (s32)0;
    xBody << Kelto_Vector_3(0.0f, 0.0f, 0.0f) << (s32)0;
    const Kelto_VolumeGroup xEmpty;
    xEmpty.Write(xBody, false);
    Talmor_LevelData_WriteEntityBody(rxStream, TALMOR_LEVELDATA_EMPTY_MARKUP_VOLUME_GUID, 0x801B,
                                     Talmor_LevelData_Bytes(xBody));
}

// Writes the skins and tank models first, then the objects, then the action triggers. The tagged
// object and the first crate are not made active here, as the activation blocks do that; the
// destructible crate and the tank are placed active and need no trigger.
void Talmor_LevelData_WritePhysicalObjects(Kelto_Chunk_Stream& rxStream)
{
    Talmor_LevelData_WriteSkinChunk(rxStream, TALMOR_LEVELDATA_GRENADE_PICKUP_SKIN, 14, 1, 1);
    Talmor_LevelData_WriteGrenadeSkin(rxStream);
    Talmor_LevelData_WriteTankModels(rxStream);
    {
        // The functions here that create entities themselves hold such an object first, in a scope
        // that outlives the entities. Keep it declared before the first new, so that it is
        // destroyed after the last entity has been written.
        const Talmor_LevelData_EntityLists xLists;
        Talmor_LevelData_WriteEntity(rxStream, new Talmor_LevelData_ActivatedObject(TALMOR_LEVELDATA_TAGGED_OBJECT_GUID,
                                                                                    TALMOR_LEVELDATA_AUTO_TAG_BLOCK));
        Talmor_LevelData_WriteEntity(rxStream, new Talmor_LevelData_Crate(TALMOR_LEVELDATA_CRATE_GUID, TALMOR_LEVELDATA_CRATE_POSITION,
                                                                          TALMOR_LEVELDATA_WAKE_CRATE_BLOCK));
        Talmor_LevelData_WriteEntity(rxStream, new Talmor_LevelData_Pickup(TALMOR_LEVELDATA_PICKUP_GUID,
                                                                           TALMOR_LEVELDATA_PICKUP_POSITION));
        // Settings have to be made before WriteEntity, because that call turns the object into
        // bytes. The pointer is not used after it, so treat the entity as handed over. The last
        // argument, a block number for the crate above, is 0 here.
        Talmor_LevelData_Crate* pxBlastCrate =
            new Talmor_LevelData_Crate(TALMOR_LEVELDATA_BLAST_CRATE_GUID, TALMOR_LEVELDATA_BLAST_CRATE_POSITION, 0);
        Talmor_LevelData_PlaceActive(*pxBlastCrate);
        pxBlastCrate->SetDestructible(true);
        Talmor_LevelData_WriteEntity(rxStream, pxBlastCrate);
        Talmor_LevelData_WriteEntity(rxStream, new Talmor_LevelData_Trap(TALMOR_LEVELDATA_TRAP_GUID, TALMOR_LEVELDATA_TRAP_POSITION));
        Talmor_LevelData_Tank* pxTank = new Talmor_LevelData_Tank(TALMOR_LEVELDATA_TANK_GUID);
        Talmor_LevelData_PlaceActive(*pxTank);
        Talmor_LevelData_WriteEntity(rxStream, pxTank);
    }
    Talmor_LevelData_WriteActionTrigger(rxStream, TALMOR_LEVELDATA_TAG_TRIGGER_GUID, TALMOR_LEVELDATA_ACTIVATE_TAGGED_BLOCK,
                                        TALMOR_LEVELDATA_TAG_ACTION);
    Talmor_LevelData_WriteActionTrigger(rxStream, TALMOR_LEVELDATA_CRATE_TRIGGER_GUID, TALMOR_LEVELDATA_ACTIVATE_CRATE_BLOCK,
                                        TALMOR_LEVELDATA_CRATE_ACTION);
    // This trigger and the next belong to the spawners: their blocks are added in
    // AddLevelSystemBlocks, and the controller and the lone spawn point they address are written
    // by WriteSpawners. A level that has these triggers needs those entities as well.
    Talmor_LevelData_WriteActionTrigger(rxStream, TALMOR_LEVELDATA_DESTROY_SPAWNED_TRIGGER_GUID,
                                        TALMOR_LEVELDATA_DESTROY_SPAWNED_BLOCK, TALMOR_LEVELDATA_DESTROY_SPAWNED_ACTION);
    Talmor_LevelData_WriteActionTrigger(rxStream, TALMOR_LEVELDATA_LONE_SPAWN_TRIGGER_GUID, TALMOR_LEVELDATA_LONE_SPAWN_BLOCK,
                                        TALMOR_LEVELDATA_LONE_SPAWN_ACTION);
}

// Writes a conveyor, an active crate on it and the trigger that stops it. The conveyor starts
// active, so the crate is carried from the start and comes to rest after the trigger's block has
// deactivated the conveyor.
void Talmor_LevelData_WriteConveyor(Kelto_Chunk_Stream& rxStream)
{
    {
        const Talmor_LevelData_EntityLists xLists;
        Kelto_Vector_3 xCratePosition = TALMOR_LEVELDATA_CONVEYOR_POSITION;
        // The level's up is -y, so this puts the crate's centre half a unit above y 0 while x and
        // z stay the conveyor's.
        xCratePosition.y = -0.5f;
        Talmor_LevelData_Crate* pxCrate = new Talmor_LevelData_Crate(TALMOR_LEVELDATA_BELT_CRATE_GUID, xCratePosition, 0);
        Talmor_LevelData_PlaceActive(*pxCrate);
        Talmor_LevelData_WriteEntity(rxStream, pxCrate);
    }

    Kelto_Chunk_Memory_Stream xBody(256, true);
    const Kelto_Vector_3& p = TALMOR_LEVELDATA_CONVEYOR_POSITION;
    const Kelto_Vector_3& v = TALMOR_LEVELDATA_CONVEYOR_VELOCITY;
    // The conveyor's body is the version, the activatable and server-entity parts (active, no
    // events), then the position, nine floats of an identity orientation and the belt's velocity.
    // The field order is fixed by hand here, so a new version of the class needs the whole run
    // revised.
    xBody << 1u << (s32)4 << (s32)6 << 0u << 0u << (u8)1 << (u8)1 << true << (s32)0;
    xBody << (s32)0 << p.x << p.y << p.z;
    for (f32 f : {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f})
        xBody << f;
    xBody << v.x << v.y << v.z << 0.0f << 0.0f << 0.0f << 1u;
    for (f32 f : {-20.0f, 20.0f, -2.0f, 1.0f, -2.0f, 2.0f, 0.0f, 0.0f, 0.0f, 1.0f})
        xBody << f;
    Talmor_LevelData_WriteEntityBody(rxStream, TALMOR_LEVELDATA_CONVEYOR_GUID, KeltoEntityClass_ForceField_Conveyor,
                                     Talmor_LevelData_Bytes(xBody));

    Talmor_LevelData_WriteActionTrigger(rxStream, TALMOR_LEVELDATA_CONVEYOR_STOP_TRIGGER_GUID, TALMOR_LEVELDATA_CONVEYOR_STOP_BLOCK,
                                        TALMOR_LEVELDATA_CONVEYOR_STOP_ACTION);
}

// Writes a game-scene node, an attractor and a spline between game-scene places, each from an
// object of its class, so these bodies always have the current layout. The newer layouts are built
// separately in WriteNewerGameSceneNodes.
void Talmor_LevelData_WriteGameScene(Kelto_Chunk_Stream& rxStream)
{
    Talmor_LevelData_WriteGS2Chunk<Talmor_ServerNode_GS2Node>(rxStream, TALMOR_LEVELDATA_GS2_NODE_GUID,
                                                              KeltoEntityClass_GS2Node, true);
    Talmor_LevelData_WriteGS2Chunk<Talmor_ServerNode_GS2Attractor>(rxStream, TALMOR_LEVELDATA_GS2_ATTRACTOR_GUID,
                                                                   KeltoEntityClass_GS2Attractor, false);
    Talmor_LevelData_WriteEntityChunk<Talmor_LevelData_GS2Spline>(rxStream, TALMOR_LEVELDATA_GS2_SPLINE_GUID);
}

// Writes the game scene together with a cover point, a sniper point and an anchor point, so a
// caller must not write the game scene a second time. The last chunk is an anchor point of four
// bytes only: 99, 0, 0, 0 is the word 99 with the low byte first, and a reader has to stop at it,
// as no fields follow.
void Talmor_LevelData_WriteLocationNodes(Kelto_Chunk_Stream& rxStream)
{
    Talmor_LevelData_WriteGameScene(rxStream);
    Talmor_LevelData_WriteEntityChunk<Talmor_LevelData_LowCoverpoint>(rxStream, TALMOR_LEVELDATA_COVERPOINT_GUID);
    Talmor_LevelData_WriteEntityChunk<Talmor_ServerNode_SniperPoint>(rxStream, TALMOR_LEVELDATA_SNIPERPOINT_GUID);
    Talmor_LevelData_WriteEntityChunk<Talmor_ServerNode_AnchorPoint>(rxStream, TALMOR_LEVELDATA_ANCHORPOINT_GUID);
    // Version 99: the version word alone.
    Talmor_LevelData_WriteEntityBody(rxStream, TALMOR_LEVELDATA_OLD_ANCHORPOINT_GUID, TALMOR_ENTITYCLASS_ANCHORPOINT,
                                     {99, 0, 0, 0});
}

// Writes a plain and an oriented node at x 4 and -4, then two bodies with leading versions of
// their own choosing, a node and a cover point. Those two are built as bytes, because an object of
// the class would write its current version.
void Talmor_LevelData_WriteNodes(Kelto_Chunk_Stream& rxStream)
{
    Talmor_LevelData_WriteEntityChunk<Kelto_ServerEntity_Node>(
        rxStream, TALMOR_LEVELDATA_NODE_GUID,
        [](Kelto_ServerEntity_Node& rxNode) { rxNode.SetPosition(Kelto_Vector_3(4.0f, 0.0f, 6.0f)); });
    Talmor_LevelData_WriteEntityChunk<Kelto_ServerNode_OrientedNode>(
        rxStream, TALMOR_LEVELDATA_ORIENTED_NODE_GUID,
        [](Kelto_ServerNode_OrientedNode& rxNode) { rxNode.SetPosition(Kelto_Vector_3(-4.0f, 0.0f, 6.0f)); });
    Kelto_Chunk_Memory_Stream xNewer(64, true);
    // The leading 4 is the node's version; the server-entity part, the default flags and the
    // position at the origin follow, so the rest of the body is complete.
    xNewer << (s32)4 << (s32)6 << 0u << 0u << (u8)1 << (u8)1 << true << (s32)0;
    xNewer << (u32)Kelto_ServerEntity_Node::NODE_DEFAULT_FLAGS << 0.0f << 0.0f << 0.0f;
    Talmor_LevelData_WriteEntityBody(rxStream, TALMOR_LEVELDATA_NEWER_NODE_GUID, KeltoEntityClass_Node,
                                     Talmor_LevelData_Bytes(xNewer));
    Kelto_Chunk_Memory_Stream xCover(64, true);
    xCover << 13u;
    // The bytes of a real oriented node are placed after the version word 13. Only that word is
    // made up by hand, and the base part stays in step with its class.
    const std::vector<u8> aucOriented =
        Talmor_LevelData_OwnBody<Kelto_ServerNode_OrientedNode>(TALMOR_LEVELDATA_NEWER_COVERPOINT_GUID);
    xCover.Write((u32)aucOriented.size(), aucOriented.data());
    Talmor_LevelData_WriteEntityBody(rxStream, TALMOR_LEVELDATA_NEWER_COVERPOINT_GUID, KeltoEntityClass_CoverpointNode,
                                     Talmor_LevelData_Bytes(xCover));
}

// Writes two game-scene nodes of newer versions: one whose engine version is raised, and one whose
// engine record is intact but stands behind a raised version word of the game's. The two cases are
// refused, if at all, at different depths of the reading.
void Talmor_LevelData_WriteNewerGameSceneNodes(Kelto_Chunk_Stream& rxStream)
{
    const std::vector<u8> aucOriented =
        Talmor_LevelData_OwnBody<Kelto_ServerNode_OrientedNode>(TALMOR_LEVELDATA_NEWER_GS2_NODE_GUID);
    Kelto_Chunk_Memory_Stream xNewer(64, true);
    xNewer << 6u;
    xNewer.Write((u32)aucOriented.size(), aucOriented.data());
    Talmor_LevelData_WriteEntityBody(rxStream, TALMOR_LEVELDATA_NEWER_GS2_NODE_GUID, KeltoEntityClass_GS2Node,
                                     Talmor_LevelData_Bytes(xNewer));
    Kelto_Chunk_Memory_Stream xWrapped(64, true);
    // The game's version word goes out first and the complete engine node is written after it into
    // the same stream, which is how the game's class wraps the engine's record.
    xWrapped << 1000001u;
    {
        const Talmor_LevelData_EntityLists xLists;
        Talmor_LevelData_Placed<Kelto_ServerNode_GS2Node>* pxNode =
            new Talmor_LevelData_Placed<Kelto_ServerNode_GS2Node>(TALMOR_LEVELDATA_NEWER_GAME_GS2_NODE_GUID);
        pxNode->WriteToChunkStream(xWrapped);
        // This node is written straight into the wrapped stream and not through WriteEntity, so it
        // has to be shut down and deleted here, in this order and while the entity lists still
        // exist.
        pxNode->PreDestructionShutdown();
        delete pxNode;
    }
    Talmor_LevelData_WriteEntityBody(rxStream, TALMOR_LEVELDATA_NEWER_GAME_GS2_NODE_GUID, KeltoEntityClass_GS2Node,
                                     Talmor_LevelData_Bytes(xWrapped));
}

// Writes a volume trigger around the first player slot's start. With the sphere centred on the
// start and a radius of 1.5, a player placed there is inside from the beginning and sends the
// start-volume block, a logic message to the client machines, without having to move.
void Talmor_LevelData_WriteStartVolumeTrigger(Kelto_Chunk_Stream& rxStream)
{
    Kelto_Chunk_Memory_Stream xBody(128, true);
    xBody << (s32)1 << (s32)5;
    Talmor_LevelData_WriteTriggerParts(xBody, TALMOR_LEVELDATA_START_VOLUME_BLOCK);
    xBody << 0u << (u32)KELTO_GUID_UNREGISTERED << (u32)KELTO_GUID_UNREGISTERED;
    xBody << 0.0f << 0.0f << 0.0f << 0.0f << 0.0f << 0.0f << 1.0f;
    xBody << (u32)KELTO_GUID_UNREGISTERED << -1.0f << 0.0f;
    Kelto_VolumeGroup xGroup;
    // The sphere is given its radius and place and then to the group, which takes it over: it is
    // not deleted here. The group must be written after AddVolume, or the trigger would have no
    // volume.
    Kelto_Volume_Sphere* pxSphere = KELTO_NEW Kelto_Volume_Sphere;
    pxSphere->SetRadius(1.5f);
    pxSphere->SetPosition(TALMOR_LEVELDATA_FIRST_SLOT_START);
    xGroup.AddVolume(pxSphere);
    xGroup.Write(xBody, false);
    // Any player (bit 1), no target vehicle.
    xBody << (1u << 1) << (u32)KELTO_GUID_UNREGISTERED;
    Talmor_LevelData_WriteEntityBody(rxStream, TALMOR_LEVELDATA_START_VOLUME_TRIGGER_GUID,
                                     KeltoEntityClass_VolumeTrigger, Talmor_LevelData_Bytes(xBody));
}

// Writes two spawn points with a controller that uses them, and a lone point that no controller
// links. The lone point spawns only when the spawn message from the block list reaches it, so its
// drone can be told from the controller's.
void Talmor_LevelData_WriteSpawners(Kelto_Chunk_Stream& rxStream)
{
    for (u32 u = 0; u < 2; ++u)
        Talmor_LevelData_WriteEntityChunk<Talmor_ServerNode_SpawnPoint>(
            rxStream, TALMOR_LEVELDATA_SPAWN_POINT_GUIDS[u], [u](Talmor_ServerNode_SpawnPoint& rxPoint) {
                rxPoint.SetPosition(TALMOR_LEVELDATA_SPAWN_POINT_POSITIONS[u]);
                Talmor_LevelData_BindEvents(rxPoint, {});
            });
    Talmor_LevelData_WriteEntityChunk<Talmor_ServerNode_SpawnPoint>(
        rxStream, TALMOR_LEVELDATA_LONE_SPAWN_POINT_GUID, [](Talmor_ServerNode_SpawnPoint& rxPoint) {
            rxPoint.SetPosition(TALMOR_LEVELDATA_LONE_SPAWN_POINT_POSITION);
            Talmor_LevelData_BindEvents(rxPoint, {});
        });
    Talmor_LevelData_WriteEntityChunk<Talmor_ServerNode_SpawnController>(
        rxStream, TALMOR_LEVELDATA_SPAWN_CONTROLLER_GUID, [](Talmor_ServerNode_SpawnController& rxController) {
            // The co-op limits (three in play, six in all, one at a time) apply; one drone a second.
            rxController.SetUseCoopLimitsFlag(true);
            // Equal shortest and longest times take out the random part: the drones come exactly 1
            // second apart, as far as the co-op limits let them.
            rxController.SetTimeBetweenSpawns(1.0f, 1.0f);
            // The count must be set before slot 0 is fetched, as the slot exists only then. The
            // pointer is used to fill the slot in place.
            rxController.SetNumSpawnTypes(1);
            Kelto_SpawnTypeBlueprintAndWeight* pxType = rxController.GetSpawnType(0);
            pxType->m_uBlueprintHash = TALMOR_LEVELDATA_DRONE_BLUEPRINT;
            pxType->m_uBlueprintTypeHash = TALMOR_LEVELDATA_SPAWNABLE_BLUEPRINT_TYPE;
            // The links carry only the GUIDs of the points written above. Their number is passed
            // as 2 and has to match both the array and the points' loop.
            Kelto_SpawnPointLink axLinks[2];
            for (u32 u = 0; u < 2; ++u)
                axLinks[u].m_uSpawnPointGuid = TALMOR_LEVELDATA_SPAWN_POINT_GUIDS[u];
            rxController.SetSpawnPointLinks(axLinks, 2);
            // When the quota is reached the controller sends the wave block, the incoming-wave
            // message to the server. This binding is the only sender of that block here.
            Talmor_LevelData_BindEvents(rxController,
                                        {{(u16)Kelto_ServerNode_SpawnController::EVENT_QUOTA_REACHED,
                                          TALMOR_LEVELDATA_WAVE_BLOCK}});
        });
}

// Writes a trigger that plays a named video. It binds no block, so its whole effect is the
// playback itself.
void Talmor_LevelData_WriteFMVTrigger(Kelto_Chunk_Stream& rxStream)
{
    Kelto_Chunk_Memory_Stream xBody(64, true);
    Talmor_LevelData_WriteTriggerParts(xBody, -1);
    xBody << (s32)2 << Kelto_String(TALMOR_LEVELDATA_FMV_NAME) << (s32)1 << (u8)2 << true << false << false;
    Talmor_LevelData_WriteEntityBody(rxStream, TALMOR_LEVELDATA_FMV_TRIGGER_GUID, KeltoEntityClass_FMVTrigger,
                                     Talmor_LevelData_Bytes(xBody));
}

// Writes the lift's route before the lift: two nodes at the route's ends, the spline that runs
// over them and then the lift, followed by the trigger whose block sends the start message. Nodes,
// spline and lift are tied by GUID, so changing one of those constants affects them together.
void Talmor_LevelData_WriteLift(Kelto_Chunk_Stream& rxStream)
{
    const Kelto_Vector_3 axNodes[2] = {TALMOR_LEVELDATA_LIFT_ROUTE_START, TALMOR_LEVELDATA_LIFT_ROUTE_END};
    for (int i = 0; i < 2; ++i)
        Talmor_LevelData_WriteEntityChunk<Kelto_ServerNode_LiftNode>(
            rxStream, TALMOR_LEVELDATA_LIFT_ROUTE_NODE_GUIDS[i],
            [&](Kelto_ServerNode_LiftNode& rxNode) { rxNode.SetPosition(axNodes[i]); });
    Talmor_LevelData_WriteEntityChunk<Talmor_LevelData_LiftRouteSpline>(rxStream, TALMOR_LEVELDATA_LIFT_ROUTE_SPLINE_GUID);
    {
        const Talmor_LevelData_EntityLists xLists;
        Talmor_LevelData_WriteEntity(rxStream, new Talmor_LevelData_Lift(TALMOR_LEVELDATA_LIFT_GUID));
    }
    Talmor_LevelData_WriteActionTrigger(rxStream, TALMOR_LEVELDATA_LIFT_START_TRIGGER_GUID, TALMOR_LEVELDATA_LIFT_START_BLOCK,
                                        TALMOR_LEVELDATA_LIFT_START_ACTION);
}

// Writes a dynamic light of the sunlight kind and the trigger that fades it. The fade message is
// addressed to this light's GUID and changes only its colour.
void Talmor_LevelData_WriteSunlight(Kelto_Chunk_Stream& rxStream)
{
    {
        const Talmor_LevelData_EntityLists xLists;
        Kelto_ServerEntity_DynamicLight* pxLight =
            new Kelto_ServerEntity_DynamicLight(KeltoEntityClass_DynamicLight, TALMOR_LEVELDATA_SUNLIGHT_GUID);
        // The kind is the one setting changed from the light's defaults, and it has to be in place
        // before WriteEntity turns the light into bytes.
        pxLight->GetDescription().m_iKind = Kelto_DynamicLight_Description::KIND_SUNLIGHT;
        Talmor_LevelData_WriteEntity(rxStream, pxLight);
    }
    Talmor_LevelData_WriteActionTrigger(rxStream, TALMOR_LEVELDATA_SUNLIGHT_TRIGGER_GUID, TALMOR_LEVELDATA_SUNLIGHT_FADE_BLOCK,
                                        TALMOR_LEVELDATA_SUNLIGHT_FADE_ACTION);
}

// Writes a further light of the sunlight kind under another GUID, for a level that already has a
// sun. It has no trigger, and the fade block does not reach it, being addressed to the first sun.
void Talmor_LevelData_WriteSecondSun(Kelto_Chunk_Stream& rxStream)
{
    const Talmor_LevelData_EntityLists xLists;
    Kelto_ServerEntity_DynamicLight* pxLight =
        new Kelto_ServerEntity_DynamicLight(KeltoEntityClass_DynamicLight, TALMOR_LEVELDATA_SECOND_SUN_GUID);
    pxLight->GetDescription().m_iKind = Kelto_DynamicLight_Description::KIND_SUNLIGHT;
    Talmor_LevelData_WriteEntity(rxStream, pxLight);
}

// Writes the blueprint chunk for the brain object: one blueprint type with two blueprints. The
// first has one parameter, the key of the behaviour tree to run; the second has none and serves
// only as the value that the tree writes into the object's blueprint property.
void Talmor_LevelData_WriteAIBlueprints(Kelto_Chunk_Stream& rxStream)
{
    rxStream.BeginChunk(KELTO_CHUNK_ID('B', 'L', 'U', 'E'), 0, 0);
    // The counts are literals: one type, and 2 blueprints under it. A blueprint added below needs
    // the second count raised, or its words would be read as what follows the list.
    rxStream << (u32)3 << (s32)1 << TALMOR_LEVELDATA_AI_BLUEPRINT_TYPE << (s32)2;
    rxStream << TALMOR_LEVELDATA_AI_BLUEPRINT << (u32)10 << TALMOR_LEVELDATA_AI_BLUEPRINT << (u32)0 << (s32)1;
    // The parameter's last word is the tree key, and the tree must be written under the same
    // constant. The two are matched by value, so nothing here checks that the tree exists.
    rxStream << Vesk_Brain::uBEHAVIOUR_TREE_KEY_PARAMETER << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3
             << TALMOR_LEVELDATA_AI_TREE_KEY;
    rxStream << TALMOR_LEVELDATA_AI_WRITTEN_BLUEPRINT << (u32)10 << TALMOR_LEVELDATA_AI_WRITTEN_BLUEPRINT << (u32)0
             << (s32)0;
    rxStream << (u32)0;
    rxStream.EndChunk();
}

// Writes two tree chunks: a tree that runs several node kinds in turn, and one whose root has a
// type that does not exist. The tree's work can be seen from outside because it changes its
// owner's blueprint property to the written blueprint.
void Talmor_LevelData_WriteBehaviourTrees(Kelto_Chunk_Stream& rxStream)
{
    Vesk_BehaviourParams_BTD_Loop* pxLoop = static_cast<Vesk_BehaviourParams_BTD_Loop*>(
        Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTD_LOOP, {Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTD_ALWAYS_SUCCEED, {})}));
    // The loop repeats its one child three times; that child succeeds each time, so the loop ends
    // after the third round and not by a failure.
    pxLoop->m_iLoopCount = 3;
    Vesk_BehaviourParams_BTM_Serial* pxContinuous =
        static_cast<Vesk_BehaviourParams_BTM_Serial*>(Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTM_SERIAL, {}));
    pxContinuous->SetExecutionMode(EXECUTE_CONTINUOUSLY);
    // Works out as true and (not false), which is true, so the condition passes and covers three
    // condition kinds in one child.
    Vesk_BehaviourParams* pxAnd = Talmor_LevelData_TreeNode(
        VESK_BT_TYPE_BTC_AND, {Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTC_TRUE, {}),
                               Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTC_NOT, {Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTC_FALSE, {})})});
    Vesk_BehaviourParams_BTA_SetVariable* pxSet =
        static_cast<Vesk_BehaviourParams_BTA_SetVariable*>(Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTA_SET_VARIABLE, {}));
    // The variable is a property of the tree's owner and the value a constant. The constant pairs
    // the blueprint type with the blueprint, and the type must be the one under which the
    // blueprint chunk lists it.
    pxSet->m_xVariable = Vesk_MetaValue(VESK_METAVALUE_SOURCE_OWNER, Kelto_Any_Type());
    pxSet->m_xVariable.SetPropertyHash(0, Kelto_Entity::PROPERTY_BLUEPRINT);
    pxSet->m_xValue = Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT,
                                     Kelto_Any_Type(Kelto_Any_Blueprint(TALMOR_LEVELDATA_AI_BLUEPRINT_TYPE,
                                                                        TALMOR_LEVELDATA_AI_WRITTEN_BLUEPRINT)));
    Vesk_BehaviourParams_BTC_Base* pxRunning =
        static_cast<Vesk_BehaviourParams_BTC_Base*>(Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTC_TRUE, {}));
    // A condition told to keep running does not finish, so as the last child it keeps the tree
    // alive after the change has been made.
    pxRunning->SetKeepRunning(true);
    Vesk_BehaviourParams_BTM_Serial* pxRoot = static_cast<Vesk_BehaviourParams_BTM_Serial*>(
        Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTM_SERIAL, {pxLoop, pxContinuous, pxAnd, pxSet, pxRunning}));
    pxRoot->SetExecutionMode(EXECUTE_ONE);
    {
        Vesk_BehaviourTree xTree;
        xTree.SetKey(TALMOR_LEVELDATA_AI_TREE_KEY);
        // The tree takes over the root and with it all children, so none of the nodes made above
        // may be deleted or put into another tree. The inner scope ends the tree before the second
        // chunk is begun.
        xTree.AdoptNodes(pxRoot);
        rxStream.BeginChunk(KELTO_CHUNK_ID('V', 'K', 'B', 'T'), 0, 0);
        rxStream << (s32)1;
        xTree.WriteToChunkStream(rxStream);
        rxStream.EndChunk();
    }
    // The tree of the missing type: its record up to the root's types; nothing reads further.
    rxStream.BeginChunk(KELTO_CHUNK_ID('V', 'K', 'B', 'T'), 0, 0);
    // The record is written by hand because the tree class would write a root of a known type. The
    // type word 902 stands twice in the root's header and is used again for the plain node after
    // it, so change the three together.
    rxStream << (s32)1 << Vesk_BehaviourTree::uCHUNK_VERSION << TALMOR_LEVELDATA_AI_BROKEN_TREE_KEY << (u32)1 << (s32)0
             << (u32)0 << (u32)0;
    rxStream << Vesk_BehaviourParams::uTREE_CHUNK_VERSION << (u32)902 << (u32)902 << (u32)0;
    Vesk_BehaviourParams xPlain(VESK_BP_TYPE_BT_NODE, 902);
    xPlain.WriteToChunkStream(rxStream);
    rxStream.EndChunk();
}

// Places the object that starts the chain: its blueprint leads to the tree key, and the tree then
// changes that same blueprint. A level needs the blueprint and tree chunks as well for the change
// to happen.
void Talmor_LevelData_WriteAIObject(Kelto_Chunk_Stream& rxStream)
{
    const Talmor_LevelData_EntityLists xLists;
    Talmor_LevelData_WriteEntity(rxStream, new Talmor_LevelData_BrainObject(TALMOR_LEVELDATA_AI_OBJECT_GUID, TALMOR_LEVELDATA_AI_OBJECT_POSITION,
                                                                           TALMOR_LEVELDATA_AI_BLUEPRINT_TYPE, TALMOR_LEVELDATA_AI_BLUEPRINT));
}

// Writes five blueprints of one type: two that each name a tree, and three without parameters that
// the trees write into their owners. Which of the three an object ends with tells which branch its
// tree took.
void Talmor_LevelData_WriteManagerBlueprints(Kelto_Chunk_Stream& rxStream)
{
    rxStream.BeginChunk(KELTO_CHUNK_ID('B', 'L', 'U', 'E'), 0, 0);
    // The 5 is the sum of the two loops below, 2 with a tree and 3 without; a blueprint added to
    // either loop needs it raised.
    rxStream << (u32)3 << (s32)1 << TALMOR_LEVELDATA_MANAGERS_BLUEPRINT_TYPE << (s32)5;
    for (const auto& xEntry : {std::make_pair(TALMOR_LEVELDATA_MANAGERS_BLUEPRINT_A, TALMOR_LEVELDATA_MANAGERS_TREE_A),
                               std::make_pair(TALMOR_LEVELDATA_MANAGERS_BLUEPRINT_B, TALMOR_LEVELDATA_MANAGERS_TREE_B)})
    {
        rxStream << xEntry.first << (u32)10 << xEntry.first << (u32)0 << (s32)1;
        rxStream << Vesk_Brain::uBEHAVIOUR_TREE_KEY_PARAMETER << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3
                 << xEntry.second;
    }
    // The written ones, without parameters.
    for (u32 uWritten : {TALMOR_LEVELDATA_MANAGERS_WRITTEN_11, TALMOR_LEVELDATA_MANAGERS_WRITTEN_22,
                         TALMOR_LEVELDATA_MANAGERS_WRITTEN_33})
        rxStream << uWritten << (u32)10 << uWritten << (u32)0 << (s32)0;
    rxStream << (u32)0;
    rxStream.EndChunk();
}

// Makes a node that sets its owner's blueprint to the given one of the managers' type. Each call
// makes a new node, as a node belongs to the one tree that adopts it; call it again for a second
// place.
Vesk_BehaviourParams* Talmor_LevelData_ManagerBlueprintWrite(u32 uBlueprint)
{
    Vesk_BehaviourParams_BTA_SetVariable* pxSet =
        static_cast<Vesk_BehaviourParams_BTA_SetVariable*>(Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTA_SET_VARIABLE, {}));
    pxSet->m_xVariable = Vesk_MetaValue(VESK_METAVALUE_SOURCE_OWNER, Kelto_Any_Type());
    pxSet->m_xVariable.SetPropertyHash(0, Kelto_Entity::PROPERTY_BLUEPRINT);
    pxSet->m_xValue = Vesk_MetaValue(
        VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(Kelto_Any_Blueprint(TALMOR_LEVELDATA_MANAGERS_BLUEPRINT_TYPE, uBlueprint)));
    return pxSet;
}

// Makes a node that runs another tree, named by its key. Only the key is stored, so the tree it
// names may be written later in the stream, or be the tree the node itself stands in.
Vesk_BehaviourParams* Talmor_LevelData_ManagerReference(u32 uTreeKey)
{
    Vesk_BehaviourParams_BTM_Reference* pxReference =
        static_cast<Vesk_BehaviourParams_BTM_Reference*>(Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTM_REFERENCE, {}));
    pxReference->SetSingleReference(uTreeKey);
    return pxReference;
}

// Writes the trees of the manager tests: a weighted choice, a reference to another tree and a
// continuous node. Where a tree ends in a node that keeps running, it stays alive after its write,
// and the written blueprint can be seen at leisure.
void Talmor_LevelData_WriteManagerTrees(Kelto_Chunk_Stream& rxStream)
{
    Vesk_BehaviourParams* pxChosen = Talmor_LevelData_ManagerBlueprintWrite(TALMOR_LEVELDATA_MANAGERS_WRITTEN_11);
    Vesk_BehaviourParams* pxNever = Talmor_LevelData_ManagerBlueprintWrite(TALMOR_LEVELDATA_MANAGERS_WRITTEN_22);
    Vesk_BehaviourParams_BTM_Probability* pxProbability = static_cast<Vesk_BehaviourParams_BTM_Probability*>(
        Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTM_PROBABILITY, {pxChosen, pxNever}));
    pxProbability->SetExecutionMode(EXECUTE_ALL);
    Vesk_BehaviourParams_BTM_Serial* pxRootA = static_cast<Vesk_BehaviourParams_BTM_Serial*>(
        Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTM_SERIAL, {pxProbability, Talmor_LevelData_ManagerKeepRunning()}));
    pxRootA->SetExecutionMode(EXECUTE_UNTIL_FAILURE);
    Talmor_LevelData_WriteManagerTree(rxStream, TALMOR_LEVELDATA_MANAGERS_TREE_A, pxRootA, [&] {
        // Weights are stored by node ID, so they are added in this callback, where the IDs are
        // read, and not when the nodes are made. With weights 1 and 0 the choice is certain: the
        // owner gets blueprint 11, and 22 would mean the zero weight was picked.
        pxProbability->AddWeight(pxChosen->GetNodeID(), Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(1.0f)));
        pxProbability->AddWeight(pxNever->GetNodeID(), Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(0.0f)));
    });

    // Tree B is nothing but a reference, so its object gets blueprint 33 only if the referenced
    // tree, which is written after this one, is found by its key and run.
    Talmor_LevelData_WriteManagerTree(rxStream, TALMOR_LEVELDATA_MANAGERS_TREE_B,
                                      Talmor_LevelData_ManagerReference(TALMOR_LEVELDATA_MANAGERS_TREE_REFERENCED), [] {});
    // The children run in order: the write of 33, a reference to this very tree, then the node
    // that keeps running. The write stands first so that it is done before the self-reference is
    // reached.
    Vesk_BehaviourParams_BTM_Serial* pxReferenced = static_cast<Vesk_BehaviourParams_BTM_Serial*>(Talmor_LevelData_TreeNode(
        VESK_BT_TYPE_BTM_SERIAL, {Talmor_LevelData_ManagerBlueprintWrite(TALMOR_LEVELDATA_MANAGERS_WRITTEN_33),
                                  Talmor_LevelData_ManagerReference(TALMOR_LEVELDATA_MANAGERS_TREE_REFERENCED),
                                  Talmor_LevelData_ManagerKeepRunning()}));
    pxReferenced->SetExecutionMode(EXECUTE_UNTIL_FAILURE);
    Talmor_LevelData_WriteManagerTree(rxStream, TALMOR_LEVELDATA_MANAGERS_TREE_REFERENCED, pxReferenced, [] {});

    Vesk_BehaviourParams_BTM_Continuous* pxContinuous = static_cast<Vesk_BehaviourParams_BTM_Continuous*>(
        Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTM_CONTINUOUS, {Talmor_LevelData_ManagerKeepRunning()}));
    pxContinuous->SetExecutionMode(EXECUTE_UNTIL_FAILURE);
    Talmor_LevelData_WriteManagerTree(rxStream, TALMOR_LEVELDATA_MANAGERS_TREE_CONTINUOUS, pxContinuous, [] {});
}

// Places one object for each of the two blueprints, 4 units apart and half a unit above the floor.
// Both run without a trigger, as the blueprint alone gives a brain its tree.
void Talmor_LevelData_WriteManagerObjects(Kelto_Chunk_Stream& rxStream)
{
    const Talmor_LevelData_EntityLists xLists;
    Talmor_LevelData_WriteEntity(rxStream, new Talmor_LevelData_BrainObject(TALMOR_LEVELDATA_MANAGERS_OBJECT_A_GUID,
                                                                            Kelto_Vector_3(30.0f, -0.5f, 30.0f),
                                                                            TALMOR_LEVELDATA_MANAGERS_BLUEPRINT_TYPE,
                                                                            TALMOR_LEVELDATA_MANAGERS_BLUEPRINT_A));
    Talmor_LevelData_WriteEntity(rxStream, new Talmor_LevelData_BrainObject(TALMOR_LEVELDATA_MANAGERS_OBJECT_B_GUID,
                                                                            Kelto_Vector_3(34.0f, -0.5f, 30.0f),
                                                                            TALMOR_LEVELDATA_MANAGERS_BLUEPRINT_TYPE,
                                                                            TALMOR_LEVELDATA_MANAGERS_BLUEPRINT_B));
}

// Writes five blueprints of the conditions' type: three that name a tree and two that the trees
// write. The threat tree has no written blueprint, since it only tests.
void Talmor_LevelData_WriteConditionBlueprints(Kelto_Chunk_Stream& rxStream)
{
    rxStream.BeginChunk(KELTO_CHUNK_ID('B', 'L', 'U', 'E'), 0, 0);
    // Here the 5 is made up of 3 with a tree and 2 without, the other way round from the managers'
    // chunk.
    rxStream << (u32)3 << (s32)1 << TALMOR_LEVELDATA_CONDITIONS_BLUEPRINT_TYPE << (s32)5;
    for (const auto& xEntry :
         {std::make_pair(TALMOR_LEVELDATA_CONDITIONS_BLUEPRINT_RANGE, TALMOR_LEVELDATA_CONDITIONS_TREE_RANGE),
          std::make_pair(TALMOR_LEVELDATA_CONDITIONS_BLUEPRINT_THREAT, TALMOR_LEVELDATA_CONDITIONS_TREE_THREAT),
          std::make_pair(TALMOR_LEVELDATA_CONDITIONS_BLUEPRINT_BREAK, TALMOR_LEVELDATA_CONDITIONS_TREE_BREAK)})
    {
        rxStream << xEntry.first << (u32)10 << xEntry.first << (u32)0 << (s32)1;
        rxStream << Vesk_Brain::uBEHAVIOUR_TREE_KEY_PARAMETER << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3
                 << xEntry.second;
    }
    for (u32 uWritten : {TALMOR_LEVELDATA_CONDITIONS_WRITTEN_77, TALMOR_LEVELDATA_CONDITIONS_WRITTEN_55})
        rxStream << uWritten << (u32)10 << uWritten << (u32)0 << (s32)0;
    rxStream << (u32)0;
    rxStream.EndChunk();
}

// The managers' write node with the conditions' blueprint type. They are separate because the type
// is part of the value: a blueprint of one chunk paired with the other's type would not name an
// entry.
Vesk_BehaviourParams* Talmor_LevelData_ConditionBlueprintWrite(u32 uBlueprint)
{
    Vesk_BehaviourParams_BTA_SetVariable* pxSet =
        static_cast<Vesk_BehaviourParams_BTA_SetVariable*>(Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTA_SET_VARIABLE, {}));
    pxSet->m_xVariable = Vesk_MetaValue(VESK_METAVALUE_SOURCE_OWNER, Kelto_Any_Type());
    pxSet->m_xVariable.SetPropertyHash(0, Kelto_Entity::PROPERTY_BLUEPRINT);
    pxSet->m_xValue = Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT,
                                     Kelto_Any_Type(Kelto_Any_Blueprint(TALMOR_LEVELDATA_CONDITIONS_BLUEPRINT_TYPE, uBlueprint)));
    return pxSet;
}

// Writes the three condition trees. The range and breakpoint trees put the node under test first
// and a blueprint write after it, and run their children until one fails, so the written blueprint
// shows that the first node succeeded.
void Talmor_LevelData_WriteConditionTrees(Kelto_Chunk_Stream& rxStream)
{
    Vesk_BehaviourParams_BTC_RangeCheck* pxRange =
        static_cast<Vesk_BehaviourParams_BTC_RangeCheck*>(Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTC_RANGE_CHECK, {}));
    // Position A is read from the owner when the check runs, through the position property; B is a
    // fixed point. The check passes while the distance is lower than 5, so one tree serves objects
    // on both sides of the limit.
    pxRange->m_xPositionA = Vesk_MetaValue(VESK_METAVALUE_SOURCE_OWNER, Kelto_Any_Type(Kelto_Any_Object()));
    pxRange->m_xPositionA.SetPropertyHash(0, Vesk_BehaviourParams_BTC_RangeCheck::uPOSITION_PROPERTY);
    pxRange->m_xPositionB = Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(TALMOR_LEVELDATA_CONDITIONS_POINT));
    pxRange->m_iComparison = VESK_RANGE_LOWER_THAN;
    pxRange->m_xRange.SetConstant(5.0f);
    Vesk_BehaviourParams_BTM_Serial* pxRangeRoot = static_cast<Vesk_BehaviourParams_BTM_Serial*>(Talmor_LevelData_TreeNode(
        VESK_BT_TYPE_BTM_SERIAL,
        {pxRange, Talmor_LevelData_ConditionBlueprintWrite(TALMOR_LEVELDATA_CONDITIONS_WRITTEN_77),
         Talmor_LevelData_ManagerKeepRunning()}));
    pxRangeRoot->SetExecutionMode(EXECUTE_UNTIL_FAILURE);
    Talmor_LevelData_WriteManagerTree(rxStream, TALMOR_LEVELDATA_CONDITIONS_TREE_RANGE, pxRangeRoot, [] {});

    Vesk_BehaviourParams_BTC_Base* pxThreat =
        static_cast<Vesk_BehaviourParams_BTC_Base*>(Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTC_HAS_THREAT, {}));
    // The threat condition is the whole tree. Keeping it running lets it go on testing, where a
    // plain condition would answer once and end.
    pxThreat->SetKeepRunning(true);
    Talmor_LevelData_WriteManagerTree(rxStream, TALMOR_LEVELDATA_CONDITIONS_TREE_THREAT, pxThreat, [] {});

    // The breakpoint node stands where the range check stands in the first tree: blueprint 55 on
    // the owner means that the node let the tree go on.
    Vesk_BehaviourParams_BTM_Serial* pxBreakRoot = static_cast<Vesk_BehaviourParams_BTM_Serial*>(Talmor_LevelData_TreeNode(
        VESK_BT_TYPE_BTM_SERIAL,
        {Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTA_DBG_BREAKPOINT, {}),
         Talmor_LevelData_ConditionBlueprintWrite(TALMOR_LEVELDATA_CONDITIONS_WRITTEN_55),
         Talmor_LevelData_ManagerKeepRunning()}));
    pxBreakRoot->SetExecutionMode(EXECUTE_UNTIL_FAILURE);
    Talmor_LevelData_WriteManagerTree(rxStream, TALMOR_LEVELDATA_CONDITIONS_TREE_BREAK, pxBreakRoot, [] {});
}

// Places four objects about one point. A, 3 units away, is inside the range of 5 and ends with
// blueprint 77; B, 8 units away, fails the check and keeps its own. C and D stand 10 units off
// along z, one with the threat tree and one with the breakpoint tree.
void Talmor_LevelData_WriteConditionObjects(Kelto_Chunk_Stream& rxStream)
{
    const Talmor_LevelData_EntityLists xLists;
    const Kelto_Vector_3& p = TALMOR_LEVELDATA_CONDITIONS_POINT;
    struct
    {
        u32 uGuid;
        Kelto_Vector_3 xPosition;
        u32 uBlueprint;
    } axObjects[] = {
        {TALMOR_LEVELDATA_CONDITIONS_OBJECT_A_GUID, Kelto_Vector_3(p.x + 3.0f, p.y, p.z),
         TALMOR_LEVELDATA_CONDITIONS_BLUEPRINT_RANGE},
        {TALMOR_LEVELDATA_CONDITIONS_OBJECT_B_GUID, Kelto_Vector_3(p.x - 8.0f, p.y, p.z),
         TALMOR_LEVELDATA_CONDITIONS_BLUEPRINT_RANGE},
        {TALMOR_LEVELDATA_CONDITIONS_OBJECT_C_GUID, Kelto_Vector_3(p.x, p.y, p.z + 10.0f),
         TALMOR_LEVELDATA_CONDITIONS_BLUEPRINT_THREAT},
        {TALMOR_LEVELDATA_CONDITIONS_OBJECT_D_GUID, Kelto_Vector_3(p.x, p.y, p.z - 10.0f),
         TALMOR_LEVELDATA_CONDITIONS_BLUEPRINT_BREAK},
    };
    for (const auto& xObject : axObjects)
        Talmor_LevelData_WriteEntity(rxStream, new Talmor_LevelData_BrainObject(xObject.uGuid, xObject.xPosition,
                                                                                TALMOR_LEVELDATA_CONDITIONS_BLUEPRINT_TYPE,
                                                                                xObject.uBlueprint));
}

// Writes a waypoint blocker whose list holds one pair, the stale waypoint with a second value of
// 0. The waypoint is a fixed constant and is not looked up in any navigation data here.
void Talmor_LevelData_WriteStaleWaypointBlocker(Kelto_Chunk_Stream& rxStream)
{
    Talmor_LevelData_WriteWaypointBlocker(rxStream, TALMOR_LEVELDATA_STALE_BLOCKER_GUID,
                                          {{TALMOR_LEVELDATA_STALE_BLOCKER_WAYPOINT, (u16)0}});
}

// Writes the wind, an ammunition marker and an objective marker with an icon. Their bodies share a
// beginning, the version and then the active server-entity part, and differ in what follows; the
// helper that ends each of them also needs the right entity class for its GUID.
void Talmor_LevelData_WriteWorldEntities(Kelto_Chunk_Stream& rxStream)
{
    Kelto_Chunk_Memory_Stream xWind(64, true);
    xWind << Talmor_ServerEntity_Affector_Wind::CURRENT_CHUNK_VERSION;
    // The wind is the one entity of the three with a blueprint, given together with its type; the
    // two markers pass 0 for both.
    Talmor_LevelData_WriteActiveServerPart(xWind, TALMOR_LEVELDATA_WIND_BLUEPRINT, TALMOR_WIND_BLUEPRINT_TYPE);
    xWind << TALMOR_LEVELDATA_WIND_DIRECTION;
    Talmor_LevelData_WriteWorldEntityChunk(rxStream, TALMOR_LEVELDATA_WIND_GUID, TALMOR_ENTITYCLASS_AFFECTOR_WIND, xWind);

    Kelto_Chunk_Memory_Stream xAmmo(64, true);
    xAmmo << Talmor_ServerEntity_AmmoMarker::CURRENT_CHUNK_VERSION;
    Talmor_LevelData_WriteActiveServerPart(xAmmo, 0, 0);
    xAmmo << TALMOR_LEVELDATA_AMMO_MARKER_POSITION;
    Talmor_LevelData_WriteWorldEntityChunk(rxStream, TALMOR_LEVELDATA_AMMO_MARKER_GUID, TALMOR_ENTITYCLASS_AMMOMARKER, xAmmo);

    // The engine marker's record (version 2, no volumes), then the game's section (version 1, the icon).
    Kelto_Chunk_Memory_Stream xMarker(64, true);
    xMarker << 2u;
    Talmor_LevelData_WriteActiveServerPart(xMarker, 0, 0);
    xMarker << TALMOR_LEVELDATA_ICON_MARKER_POSITION << (u32)KELTO_GUID_UNREGISTERED << 0.0f << false;
    Kelto_VolumeGroup xGroup;
    xGroup.Write(xMarker, false);
    // The game's section has its own version word and comes after the complete engine record,
    // volume group included. Left out, or placed before the group, the icon would be read from the
    // wrong words.
    xMarker << 1u << TALMOR_LEVELDATA_ICON_MARKER_ICON;
    Talmor_LevelData_WriteWorldEntityChunk(rxStream, TALMOR_LEVELDATA_ICON_MARKER_GUID, KeltoEntityClass_ObjectiveMarker,
                                           xMarker);
}
