/*
 * Defines the message record and the number ranges its fields draw on. A sender gets a message
 * from Kelto_Network, which as a friend fills in the ID, the payload pointer and the size; the
 * public setters cover addressing, time, delivery and origin. Receivers read the payload through
 * offset-based accessors that refuse to run past the stored size. One flag word records how the
 * message is delivered, whether it owns its payload and whether it came from another machine. The
 * enums are mirrored by name tables in kelto_message.cpp, so a change to one needs the matching
 * change there.
 */
#ifndef KELTO_MESSAGE_H
#define KELTO_MESSAGE_H

// The record every piece of information between entities, level logic and
// machines travels in, and the fixed vocabularies that travel with it: engine
// message IDs, special destination GUIDs, disconnect reasons and engine entity
// classifications. The numbers are stable: peers and level data carry them.
//
// Messages come only from the network system's fixed pool
// (Kelto_Network::AllocateMessage) and go back with Kelto_Network::FreeMessage.

#include "kelto/independent/core/kelto_types.h"

#ifndef KELTO_GUID_UNREGISTERED
// Lies between the special destinations, which end at 11, and KELTO_GUID_CLIENT_START at 1000, so
// it collides with neither. A definition made before this header is included takes precedence.
#define KELTO_GUID_UNREGISTERED 999u
#endif

// Destinations below 12 are special; 12 and above address entities.
enum Kelto_SpecialGuid : u32
{
    // Zero is a real destination, so a GUID field cleared to 0 reads as the server and not as
    // "none".
    KELTO_GUID_SERVER = 0,
    KELTO_GUID_CLIENT = 1,
    KELTO_GUID_MY_CLIENT_ENTITIES = 2,
    KELTO_GUID_PLAYER = 3,
    KELTO_GUID_PLAYER_ONTHISMACHINE = 4,
    KELTO_GUID_ALL_PLAYERS = 5,
    KELTO_GUID_OTHER_PLAYERS = 6,
    // 7 has no name: the server, then every client machine.
    KELTO_GUID_SERVER_AND_ALL_CLIENTMACHINES = 7,
    KELTO_GUID_ALL_CLIENTMACHINES = 8,
    KELTO_GUID_ALL_OTHER_CLIENTMACHINES = 9,
    KELTO_GUID_OTHER_PLAYERS_CLIENTMACHINES = 10,
    KELTO_GUID_PLAYERS_CLIENTMACHINE = 11,
    // One past the last special destination. It sizes and bounds the name table in GetGuidDesc, so
    // a special GUID added here needs a slot there as well.
    KELTO_GUID_NUM_SPECIAL = 12,
    // The gap from 12 to 999 is not covered by a special name; GetGuidName prints such values, and
    // everything above them, as plain numbers.
    KELTO_GUID_CLIENT_START = 1000,
    KELTO_GUID_CLIENT_END = 99999,
    KELTO_GUID_GAMECREATEDENTITY_START = 10000000,
};

// Values are written out so that inserting a line cannot renumber the ones after it. The name
// table has no such protection, as it goes by position: a new ID needs its name at the same index,
// and KELTO_MSG_NUM_ENGINE_MESSAGES must stay one above the highest engine ID. The u16 base type
// matches m_usID and leaves room for the game's IDs up to 65535.
enum Kelto_MessageID : u16
{
    // A message ID cleared to 0 reads as this one and not as a real command.
    KELTO_MSG_INVALID = 0,
    KELTO_MSG_INITIALISE = 1,
    KELTO_MSG_DESTRUCT = 2,
    KELTO_MSG_ACTIVATE = 3,
    KELTO_MSG_DEACTIVATE = 4,
    KELTO_MSG_TRIGGER = 5,
    KELTO_MSG_SPLITTER_ACTIVATEOUTPUT = 6,
    KELTO_MSG_SPLITTER_DEACTIVATEOUTPUT = 7,
    KELTO_MSG_CHANGE_ANIMATION = 8,
    KELTO_MSG_GLASS_SMASH = 9,
    KELTO_MSG_UNTRIGGER = 10,
    KELTO_MSG_LOCK = 11,
    KELTO_MSG_UNLOCK = 12,
    KELTO_MSG_LIFTCALL = 13,
    KELTO_MSG_RESET = 14,
    KELTO_MSG_SWITCHON = 15,
    KELTO_MSG_SWITCHOFF = 16,
    KELTO_MSG_TEMPLATE_TRIGGERINPUT = 17,
    KELTO_MSG_TEMPLATE_TRIGGEROUTPUT = 18,
    KELTO_MSG_ACTIVATECUTSCENEWITHTIME = 19,
    KELTO_MSG_SET_INPUT_ON = 20,
    KELTO_MSG_SET_INPUT_OFF = 21,
    KELTO_MSG_CUTSCENE_ENABLEEVENT = 22,
    KELTO_MSG_CUTSCENE_DISABLEEVENT = 23,
    KELTO_MSG_TIMELINETRIGGER_ENABLEMESSAGE = 24,
    KELTO_MSG_TIMELINETRIGGER_DISABLEMESSAGE = 25,
    KELTO_MSG_TEXTUREANIMATION = 26,
    KELTO_MSG_HIDE = 27,
    KELTO_MSG_UNHIDE = 28,
    KELTO_MSG_COLLISIONSON = 29,
    KELTO_MSG_COLLISIONSOFF = 30,
    KELTO_MSG_METAMUSIC_ACTIVATEZONE = 31,
    KELTO_MSG_METAMUSIC_DEACTIVATEZONE = 32,
    KELTO_MSG_SET_FSFX = 33,
    KELTO_MSG_AUDIO_REVERB = 34,
    KELTO_MSG_AUDIO_EVENT = 35,
    KELTO_MSG_AUDIO_MIXINGGROUP = 36,
    KELTO_MSG_AUDIO_AMBIENCE = 37,
    KELTO_MSG_SET_DESTRUCTIBLE = 38,
    KELTO_MSG_SET_FSFX_NEW = 39,
    KELTO_MSG_SOUND_MIXER_PRESET = 40,
    KELTO_MSG_VESK_CREATE_GOAL = 41,
    KELTO_MSG_VESK_SET_PAUSED = 42,
    KELTO_MSG_SETTIMER = 43,
    KELTO_MSG_TIMETRIGGER_SETTRIGGERTIME = 44,
    KELTO_MSG_TIMELINETRIGGER_SETTRIGGERTIME = 45,
    KELTO_MSG_PAUSETIMER = 46,
    KELTO_MSG_UNPAUSETIMER = 47,
    KELTO_MSG_COUNTEDTRIGGER_SETCOUNTER = 48,
    KELTO_MSG_COUNTEDTRIGGER_ENABLEMESSAGE = 49,
    KELTO_MSG_COUNTEDTRIGGER_DISABLEMESSAGE = 50,
    KELTO_MSG_COUNTEDTRIGGER_SETTRIGGERCOUNT = 51,
    KELTO_MSG_PROXY_ACTIVATE = 52,
    KELTO_MSG_PROXY_DEACTIVATE = 53,
    KELTO_MSG_PROXY_ADDTARGET = 54,
    KELTO_MSG_PROXY_REMOVETARGET = 55,
    KELTO_MSG_PROXY_SETTARGET = 56,
    KELTO_MSG_VESK_GAMESCENE_LEAVE_GAMESCENE_AI = 57,
    KELTO_MSG_VESK_GS2_PATHFIND_TO_NODE = 58,
    KELTO_MSG_VESK_GAMESCENE_NEVER_STOP_AT_NODE = 59,
    KELTO_MSG_VESK_GAMESCENE_LEAVE_NODE_IF_THERE = 60,
    KELTO_MSG_VESK_GS2_ANIM_SEQUENCE_DATA = 61,
    KELTO_MSG_VESK_GAMESCENE_TELEPORT_TO_NODE = 62,
    // The numbers 63 to 65 stay occupied, with names in the table, so that 66 and later keep both
    // their value and their table position. The same holds for 76 further down.
    KELTO_MSG_UNUSED_1 = 63,
    KELTO_MSG_UNUSED_2 = 64,
    KELTO_MSG_UNUSED_3 = 65,
    KELTO_MSG_VESK_GS2_DONT_STOP_AT_NODE = 66,
    KELTO_MSG_VESK_GS2_SET_NODE_PARAMS = 67,
    KELTO_MSG_LIFT_START = 68,
    KELTO_MSG_LIFT_STOP = 69,
    KELTO_MSG_LIFT_REVERSE = 70,
    KELTO_MSG_LIFT_SETFLAGS = 71,
    KELTO_MSG_LIFT_NODE_SETFLAGS = 72,
    KELTO_MSG_DIALOGUE_FROMINSTANCE = 73,
    KELTO_MSG_DIALOGUE_PLAYLINE = 74,
    KELTO_MSG_DIALOGUE_PLAYLINEONENTITY = 75,
    KELTO_MSG_UNUSED_0 = 76,
    KELTO_MSG_GUIMENU_ACTIVATE = 77,
    KELTO_MSG_VESK_GAMESCENE_LEAVE_NODE = 78,
    KELTO_MSG_VESK_GAMESCENE_ATTRACT_TO_NODE = 79,
    KELTO_MSG_DIALOGUE_CANCELSUBTITLE = 80,
    KELTO_MSG_VESK_GAMESCENE_ALWAYS_STOP_AT_NODE = 81,
    KELTO_MSG_LIFT_GOTO_NODE = 82,
    // Spelled KELTO_MSGID_, as are 184 and 185, so a text search for KELTO_MSG_ misses these
    // three. This ID and KELTO_MSGID_TELEPORT are separate messages, 83 and 184.
    KELTO_MSGID_TELEPORT_ENTITY = 83,
    KELTO_MSG_CUTSCENE_SETCAMERA = 84,
    KELTO_MSG_DYNAMICLIGHT_FADE = 85,
    KELTO_MSG_COUNTEDTRIGGER_ADDCOUNTER = 86,
    KELTO_MSG_TIMETRIGGER_ADDTIME = 87,
    KELTO_MSG_CHANGE_CONSOLEVAR = 88,
    KELTO_MSG_VESK_GAMESCENE_ACTOR_ATTRACT_TO_NODE = 89,
    KELTO_MSG_SOUND_MIXER_PRESET_QUEUE = 90,
    KELTO_MSG_SOUND_MIXER_PRESET_UNQUEUE = 91,
    KELTO_MSG_SOUND_SET_REVERB = 92,
    KELTO_MSG_VESK_GAMESCENE_SET_ATTRACTOR_FLAGS = 93,
    KELTO_MSG_PLAY_PFX_ON_ENTITY = 94,
    KELTO_MSG_OBJECTIVE_READY = 95,
    KELTO_MSG_OBJECTIVE_COMPLETE = 96,
    KELTO_MSG_OBJECTIVE_FAIL = 97,
    KELTO_MSG_OBJECTIVE_SKIP = 98,
    KELTO_MSG_VESK_GS2_TAKE_LINK = 99,
    KELTO_MSG_VESK_GS2_LEAVE_NODE = 100,
    KELTO_MSG_VESK_GS2_EXIT_GAMESCENE = 101,
    KELTO_MSG_VESK_GS2_SET_LINK_WEIGHT = 102,
    KELTO_MSG_VESK_GS2_ANIM_CHANGE = 103,
    KELTO_MSG_RESTORE_HEALTH = 104,
    KELTO_MSG_VESK_GS2_USE_NODE = 105,
    KELTO_MSG_CONTAINER_CHANGE_STATE = 106,
    KELTO_MSG_DYNAMIC_MUSIC_TRIGGER = 107,
    KELTO_MSG_DIALOGUE_CONTROLLER_TOGGLE_LINE = 108,
    KELTO_MSG_DIALOGUE_CONTROLLER_INTERRUPT = 109,
    KELTO_MSG_CONTAINER_CHANGE_STATE_EXTENDED = 110,
    KELTO_MSG_FMV_CONTROLLER_PLAY = 111,
    KELTO_MSG_FMV_CONTROLLER_STOP = 112,
    KELTO_MSG_TIMETRIGGER_ADDTOTRIGGERTIME = 113,
    KELTO_MSG_SPLITTER_TRIGGEROUTPUT = 114,
    KELTO_MSG_DIALOGUE_CONTROLLER_TRIGGER_LINE = 115,
    KELTO_MSG_APPLY_LINEAR_FORCE = 116,
    KELTO_MSG_APPLY_RADIAL_FORCE = 117,
    KELTO_MSG_START_SHAKE_EVENT = 118,
    KELTO_MSG_STOP_SHAKE_EVENT = 119,
    KELTO_MSG_CONTAINER_CHANGE_STATE_MULTIPLE_INPUTS = 120,
    KELTO_MSG_SPAWN = 121,
    KELTO_MSG_VESK_SET_BEHAVIOUR_TREE = 122,
    KELTO_MSG_ATTACHMENT_CREATE = 123,
    KELTO_MSG_ATTACHMENT_DESTROY = 124,
    KELTO_MSG_ATTACHMENT_DETACH = 125,
    KELTO_MSG_ATTACHMENT_HIDE = 126,
    KELTO_MSG_ATTACHMENT_UNHIDE = 127,
    KELTO_MSG_ATTACHMENT_CONTAINER_CHANGESTATE = 128,
    KELTO_MSG_SPAWNER_DESTROY_SPAWNED = 129,
    KELTO_MSG_TRIGGER_EVENT = 130,
    KELTO_MSG_FLOWGRAPH_PAUSE = 131,
    KELTO_MSG_TIMELINETRIGGER_ADDTIME = 132,
    KELTO_MSG_TIMELINETRIGGER_ADDTOTRIGGERTIME = 133,
    KELTO_MSG_DYNAMIC_MUSIC_AUTOMATION = 134,
    KELTO_MSG_SPAWNER_SET_MAX_IN_PLAY = 135,
    KELTO_MSG_SPAWNER_SET_MAX_TO_SPAWN = 136,
    KELTO_MSG_SPAWNER_RESET_SPAWN_COUNTER = 137,
    KELTO_MSG_OBJECTIVE_INCREMENT = 138,
    KELTO_MSG_OBJECTIVE_BEGIN_TIMER = 139,
    KELTO_MSG_TRIGGER_REWARD_EVENT = 140,
    KELTO_MSG_FREEZE = 141,
    KELTO_MSG_UNFREEZE = 142,
    KELTO_MSG_TEMPLATEPROXY_ADDTARGET = 143,
    KELTO_MSG_TEMPLATEPROXY_REMOVETARGET = 144,
    KELTO_MSG_TEMPLATEPROXY_SETTARGET = 145,
    KELTO_MSG_OBJECTIVE_ADJUST_TIMER = 146,
    KELTO_MSG_OBJECTIVE_SET_TIMER_SPEED = 147,
    KELTO_MSG_OBJECTIVE_ADJUST_TIMELIMIT = 148,
    KELTO_MSG_OBJECTIVE_ATTACH_MARKER_TO_ENTITY = 149,
    KELTO_MSG_EXPRESSION = 150,
    // Takes a number and a slot in the name table like any other ID. If only its name were
    // dropped, 152 would print as KELTO_MSG_CLIENTCREATE.
    KELTO_MSG_END_OF_STATIC_MESSAGES = 151,
    KELTO_MSG_CLIENTUPDATE = 152,
    KELTO_MSG_CLIENTCREATE = 153,
    KELTO_MSG_PACKEDMESSAGES = 154,
    KELTO_MSG_NETMSGUPDATE = 155,
    KELTO_MSG_CLIENT_REQUESTCREATEMSG = 156,
    KELTO_MSG_VALIDCLIENTGUID = 157,
    KELTO_MSG_PLAYERCONNECTED = 158,
    KELTO_MSG_PLAYERDISCONNECTED = 159,
    KELTO_MSG_CUTSCENECONTROLLER_REQ_PROFILE_CUTSCENE = 160,
    KELTO_MSG_CUTSCENECONTROLLER_PROFILE_CUTSCENE = 161,
    KELTO_MSG_CUTSCENECONTROLLER_ACTIVATE = 162,
    KELTO_MSG_CUTSCENECONTROLLER_CLIENTUPDATE = 163,
    KELTO_MSG_CUTSCENECONTROLLER_UPDATEEVENTSTATE = 164,
    KELTO_MSG_HIDEFORCUTSCENE = 165,
    KELTO_MSG_GLASS_APPLYDECAL = 166,
    KELTO_MSG_GLASS_SMASHWITHPOSITION = 167,
    KELTO_MSG_GLASS_CLIENTUPDATE = 168,
    KELTO_MSG_EXPLOSION_CREATE = 169,
    KELTO_MSG_PLAYER_MULTIPLECOMMANDS = 170,
    KELTO_MSG_PLAYER_POSITIONVALIDATED = 171,
    KELTO_MSG_PLAYER_POSITIONCORRECTED = 172,
    KELTO_MSG_LOOKATTRIGGER_CLIENTCOUNTCHANGE = 173,
    KELTO_MSG_VOICEDATA = 174,
    KELTO_MSG_NOTIFYFINISHED = 175,
    KELTO_MSG_ENVTEXTUREANIMATION = 176,
    KELTO_MSG_SKIP_CUTSCENES = 177,
    KELTO_MSG_PLAY_DIALOGUE_EVENT = 178,
    KELTO_MSG_LINK_TO_PARENT = 179,
    KELTO_MSG_LINK_TO_PARENT_WITH_PHYSICS = 180,
    KELTO_MSG_LINK_TO_PARENT_BONE_RELATIVE = 181,
    KELTO_MSG_LINK_TO_PARENT_STICKY = 182,
    KELTO_MSG_UNLINK_FROM_PARENT = 183,
    KELTO_MSGID_TELEPORT = 184,
    KELTO_MSGID_BEGIN_PLAYER_TELEPORT = 185,
    KELTO_MSG_MOVE_START = 186,
    KELTO_MSG_MOVE_ABORT = 187,
    KELTO_MSG_MOVE_FINISHED = 188,
    KELTO_MSG_MOVECHAINCOMPLETE = 189,
    KELTO_MSG_ATTRACTOR_FLAGS = 190,
    KELTO_MSG_PLAYSOUNDEVENT = 191,
    KELTO_MSG_STREAMINGBACKGROUNDSOUND_FLAGS = 192,
    KELTO_MSG_VESK_GS2_ATTRACTOR_PULSE = 193,
    KELTO_MSG_VESK_GS2_ATTRACTOR_CANCEL = 194,
    KELTO_MSG_CONTAINER_CHANGE_HEALTH = 195,
    // The name ending in 1 comes first: 196 here, and 197 for the one without the digit. Swapping
    // them would change what peers understand by each number.
    KELTO_MSG_CONTAINER_CLIENTUPDATE_EXTENDED1 = 196,
    KELTO_MSG_CONTAINER_CLIENTUPDATE_EXTENDED = 197,
    KELTO_MSG_CONTAINER_OVERRIDE_STATE = 198,
    KELTO_MSG_CONTAINER_ENABLE_EXTERNAL_CONTROL = 199,
    KELTO_MSG_CONTAINER_DISABLE_EXTERNAL_CONTROL = 200,
    KELTO_MSG_APPLY_RADIAL_FORCE_EXTENDED = 201,
    KELTO_MSG_DIALOGUE_PLAYLINE_CONTROLLER = 202,
    KELTO_MSG_DIALOGUE_STOPLINE_CONTROLLER = 203,
    KELTO_MSG_COLLISIONFX_CLIENTUPDATE = 204,
    KELTO_MSG_COLLISIONFX_CLIENTCREATEDECAL = 205,
    KELTO_MSG_SET_ATTRACTOR_LINKS = 206,
    KELTO_MSG_LINK_TO_PARENT_BONE_RELATIVE_EXTENDED = 207,
    KELTO_MSG_FMV_CONTROLLER_PLAY_COMPLETE = 208,
    KELTO_MSG_DIALOGUE_GRAPH_PLAY_LINE = 209,
    KELTO_MSG_DIALOGUE_GRAPH_STOP_LINE = 210,
    KELTO_MSG_CONTAINER_FORCE_INSTANCE_OFF = 211,
    KELTO_MSG_PLAY_FULLSCREEN_FMV = 212,
    KELTO_MSG_ATTACH_BONERELATIVE_PFX = 213,
    KELTO_MSG_TRIGGER_ACTION = 214,
    // One past the last engine ID, so usID < 215 is the test for an engine message in
    // GetMsgIDDesc. The numbers from here to 0x7FFF are assigned to no message in this enum.
    KELTO_MSG_NUM_ENGINE_MESSAGES = 215,
    // Game message IDs start here.
    KELTO_MSG_PROJECT_START = 0x8000,
};

// Reasons are looked up by value in a table of number and name pairs, so gaps are allowed, but a
// reason added here without a table entry makes GetNDRDesc assert and return null.
enum Kelto_NetworkDisconnectReason : u32
{
    // Zero stands for no disconnect, so a cleared reason field does not read as a failure.
    KELTO_NDR_NOTDISCONNECTED = 0,
    KELTO_NDR_UNKNOWN = 1,
    KELTO_NDR_SERVERQUIT = 2,
    KELTO_NDR_SERVERKICK = 3,
    KELTO_NDR_VOTED = 4,
    KELTO_NDR_CHECKSUM = 5,
    KELTO_NDR_CHEATING = 6,
    // The numbering skips 7. Closing the gap would change the meaning of each later reason for
    // peers that use the present numbers.
    KELTO_NDR_SERVERFULL = 8,
    KELTO_NDR_PASSWORD = 9,
    KELTO_NDR_VERSION = 10,
    KELTO_NDR_TIMEOUT = 11,
    KELTO_NDR_NETWORKING_ERROR = 12,
    KELTO_NDR_SERVER_RESET = 13,
    KELTO_NDR_WRONG_CHALLENGE_RESPONSE = 14,
    KELTO_NDR_CLIENT_RESET = 15,
    KELTO_NDR_CONNECTION_DROPPED = 16,
    KELTO_NDR_PROFILE_LOGGED_OUT = 17,
    KELTO_NDR_FAILED_TO_LIST_SERVER = 18,
    KELTO_NDR_IDLE = 19,
    KELTO_NDR_RELIABLESOCKET_ERROR = 20,
    KELTO_NDR_NOTINLOBBY = 21,
    KELTO_NDR_MISSING_CONTENT = 22,
    KELTO_NDR_MATCHMAKING_SERVERQUIT = 23,
    KELTO_NDR_GAME_IN_PROGRESS = 24,
    KELTO_NDR_UNABLE_TO_FIND_SERVER = 25,
    KELTO_NDR_USER_BLOCKED = 26,
    KELTO_NDR_CLIENTQUIT = 27,
    // An upper bound, not a count: with 7 skipped, only 27 reasons lie below it. It has its own
    // entry in the name table.
    KELTO_NDR_NUM_REASONS = 28,
    // Leaves 29 to 99 free between the engine's reasons and the project's.
    KELTO_NDR_START_PROJECT_REASONS = 100,
};

// Like the message IDs, these index a name table by position. Here a class may go without a name:
// its slot is null and the name is then asked of the project or taken from the class registry.
enum Kelto_EntityClassification : u16
{
    KeltoEntityClass_NotSet = 0,
    KeltoEntityClass_TimeTrigger = 1,
    KeltoEntityClass_PhysicalObject = 2,
    KeltoEntityClass_CutsceneController = 3,
    KeltoEntityClass_ServerCutscene = 4,
    KeltoEntityClass_ServerCutsceneActorHierarchy = 5,
    KeltoEntityClass_FlowGraphBlock = 6,
    KeltoEntityClass_PhysicsObject = 7,
    KeltoEntityClass_ActorController = 8,
    KeltoEntityClass_ObjectiveMarker = 9,
    KeltoEntityClass_ParticleGenerator = 10,
    KeltoEntityClass_SplitterBlock = 11,
    KeltoEntityClass_ServerCutsceneActorCamera = 12,
    KeltoEntityClass_CountedTrigger = 13,
    KeltoEntityClass_SoundController = 14,
    KeltoEntityClass_AnimPreviewObject = 15,
    // Entries marked _UNUSED keep their number and their table name, so the classes after them do
    // not move and an old number still prints as something readable.
    KeltoEntityClass_PointWind_UNUSED = 16,
    KeltoEntityClass_AdvancedLight_UNUSED = 17,
    KeltoEntityClass_ServerCutsceneActorShape = 18,
    KeltoEntityClass_Door_UNUSED = 19,
    KeltoEntityClass_AdvancedVolumeTrigger_UNUSED = 20,
    KeltoEntityClass_Lift = 21,
    KeltoEntityClass_DamageVolume = 22,
    KeltoEntityClass_SwitchObject_UNUSED = 23,
    KeltoEntityClass_MusicTrigger = 24,
    KeltoEntityClass_ExtendedParticleGenerator = 25,
    KeltoEntityClass_Explosion = 26,
    KeltoEntityClass_DirectionalWindVolume_UNUSED = 27,
    KeltoEntityClass_FMVTrigger = 28,
    KeltoEntityClass_DebugObject_UNUSED = 29,
    KeltoEntityClass_MessageSniffer_UNUSED = 30,
    KeltoEntityClass_MetaMusicTrigger_UNUSED = 31,
    KeltoEntityClass_MultiDamageVolume = 32,
    KeltoEntityClass_PFX_Effect = 33,
    KeltoEntityClass_Template = 34,
    KeltoEntityClass_LookAtTrigger = 35,
    KeltoEntityClass_ClockTrigger = 36,
    KeltoEntityClass_Ragdoll = 37,
    KeltoEntityClass_LogicTrigger = 38,
    KeltoEntityClass_Tannoy_UNUSED = 39,
    KeltoEntityClass_ClientVolumeTrigger_UNUSED = 40,
    KeltoEntityClass_StartPoint = 41,
    KeltoEntityClass_TimelineTrigger = 42,
    KeltoEntityClass_EnvTextureAnimControl = 43,
    KeltoEntityClass_CountedVolumeTrigger_UNUSED = 44,
    KeltoEntityClass_Deformatron_UNUSED = 45,
    KeltoEntityClass_FSFX_Effect_UNUSED = 46,
    KeltoEntityClass_DebugMessageTrigger_UNUSED = 47,
    KeltoEntityClass_AudioLocator = 48,
    KeltoEntityClass_Fragment = 49,
    KeltoEntityClass_Ephemeron = 50,
    KeltoEntityClass_CameraVolume = 51,
    KeltoEntityClass_ProxyTrigger = 52,
    KeltoEntityClass_Node = 53,
    KeltoEntityClass_OrientedNode = 54,
    KeltoEntityClass_GamesceneNode = 55,
    KeltoEntityClass_CoverpointNode = 56,
    KeltoEntityClass_GuardZone = 57,
    KeltoEntityClass_AttractorNode = 58,
    KeltoEntityClass_Spline = 59,
    KeltoEntityClass_GamesceneSpline = 60,
    KeltoEntityClass_GamesceneBase = 61,
    KeltoEntityClass_DialogueTrigger = 62,
    KeltoEntityClass_LiftNode = 63,
    KeltoEntityClass_LiftSpline = 64,
    KeltoEntityClass_Affector = 65,
    KeltoEntityClass_Affector_Wind = 66,
    KeltoEntityClass_Projector_UNUSED = 67,
    KeltoEntityClass_Teleporter = 68,
    KeltoEntityClass_TeleportDestination = 69,
    KeltoEntityClass_DebugWaypointTrigger = 70,
    KeltoEntityClass_DynamicLight = 71,
    KeltoEntityClass_ForceField_Conveyor = 72,
    KeltoEntityClass_AttractorController = 73,
    KeltoEntityClass_ConsoleVar = 74,
    KeltoEntityClass_LightShaft = 75,
    KeltoEntityClass_StreamingBackgroundSoundController = 76,
    KeltoEntityClass_WaypointBlockerVolume = 77,
    KeltoEntityClass_VolumeTrigger = 78,
    KeltoEntityClass_Objective = 79,
    KeltoEntityClass_GS2Node = 80,
    KeltoEntityClass_GS2Spline = 81,
    KeltoEntityClass_GS2Attractor = 82,
    KeltoEntityClass_Container = 83,
    KeltoEntityClass_DynamicMusicTrigger = 84,
    KeltoEntityClass_DialogueController = 85,
    KeltoEntityClass_FMVController = 86,
    KeltoEntityClass_EffectVolume = 87,
    KeltoEntityClass_FMVSpeaker = 88,
    // This class and the next have null slots in the engine name table, so their text comes from
    // the project hook or the registry, or ends up as the plain number.
    KeltoEntityClass_SpawnController = 89,
    KeltoEntityClass_SpawnPoint = 90,
    KeltoEntityClass_LocalPlayer = 91,
    KeltoEntityClass_PickupObject = 92,
    KeltoEntityClass_DialogueGraph = 93,
    KeltoEntityClass_Physics_OneBodyConstraint = 94,
    KeltoEntityClass_Physics_TwoBodyConstraint = 95,
    // The name table's initialiser stops at 95, which leaves this class and 97 null; they are
    // resolved in the same way as 89 and 90.
    KeltoEntityClass_ProxyVolume = 96,
    KeltoEntityClass_ActionTrigger = 97,
    // Sizes the name table and separates engine classes from the project's: 97 is looked up in the
    // table first, 98 goes straight to the project hook.
    KeltoEntityClass_NumEngineClasses = 98,
};

// One message: addressing, ID, flags, time and a pointer to its payload. Nothing in the class
// gives the fields a first value or releases the payload, so both are up to Kelto_Network, the
// only friend. There is no public way to change the ID, the payload pointer or the size, so
// holders can edit payload bytes in place but cannot resize or replace the payload.
class Kelto_Message
{
public:
    // Bits of m_uFlags, each a separate power of two so that they combine freely: a guaranteed
    // message that owns its data has 1 | 4 = 5.
    enum
    {
        FLAG_GUARANTEED_DELIVERY = 1,
        // Tested by IsForwardedCopy but with no public setter, so it can only be set from
        // Kelto_Network.
        FLAG_FORWARDED = 2,
        // Decides whether GetData raises its report. It too has no public setter, because
        // ownership has to agree with how the payload was attached.
        FLAG_OWNS_DATA = 4,
        // Arrived from another machine; the source machine says which.
        FLAG_RECEIVED = 8,
    };

    u32 GetToGuid() const { return m_uToGuid; }
    void SetToGuid(u32 uGuid) { m_uToGuid = uGuid; }
    u32 GetFromGuid() const { return m_uFromGuid; }
    void SetFromGuid(u32 uGuid) { m_uFromGuid = uGuid; }
    u16 GetID() const { return m_usID; }
    u16 GetEntityClassification() const { return m_usClassification; }
    void SetEntityClassification(u16 usClassification) { m_usClassification = usClassification; }
    u32 GetDataSize() const { return m_uDataSize; }
    // Gives read access without the ownership report of GetData. The pointer can be null, which
    // ReadU32 and WriteU32 test for, so direct users should test it too and stay within
    // GetDataSize bytes.
    const void* GetConstData() const { return m_pData; }
    // Writing into data the message does not own is reported, and allowed.
    void* GetData();
    f32 GetTime() const { return m_fTime; }
    void SetTime(f32 fTime) { m_fTime = fTime; }
    // Changes the delivery bit alone and can be called repeatedly in either direction.
    void SetGuaranteedDelivery(bool bGuaranteed)
    {
        // With flags 5, false gives 5 & ~1 = 4, so the ownership bit survives; true on 4 gives 5
        // again. The cast makes the complement an unsigned mask of the same width as the flag
        // word.
        m_uFlags = bGuaranteed ? (m_uFlags | FLAG_GUARANTEED_DELIVERY) : (m_uFlags & ~u32(FLAG_GUARANTEED_DELIVERY));
    }
    bool IsUsingGuaranteedDelivery() const { return (m_uFlags & FLAG_GUARANTEED_DELIVERY) != 0; }
    bool IsForwardedCopy() const { return (m_uFlags & FLAG_FORWARDED) != 0; }
    bool OwnsData() const { return (m_uFlags & FLAG_OWNS_DATA) != 0; }
    // Received messages keep the machine they came from (-1 when the transport could not
    // say), so that the server can check what a client claims.
    bool IsReceived() const { return (m_uFlags & FLAG_RECEIVED) != 0; }
    // Meaningful only while IsReceived is true. Testing the number alone is not enough, because -1
    // is also what a received message of unknown origin carries.
    s32 GetSourceMachine() const { return m_iSourceMachine; }
    // Sets the flag and the machine together so that they cannot disagree. No member clears the
    // flag again, so a message once marked stays marked until Kelto_Network resets it.
    void SetReceivedFrom(s32 iMachine)
    {
        m_uFlags |= FLAG_RECEIVED;
        m_iSourceMachine = iMachine;
    }

    // Little-endian words of the data; false (and nothing read) when the data is too short.
    bool ReadU32(u32 uOffset, u32& ruValue) const;
    // Four bytes are needed here as well: with 8 bytes of data the last offset that works is 4.
    // The offset counts bytes and need not be a multiple of four.
    bool ReadF32(u32 uOffset, f32& rfValue) const;
    // Writes through GetData; false when the data is too short.
    bool WriteU32(u32 uOffset, u32 uValue);
    // Stores the float's bits in the order ReadF32 expects, with the same limits as WriteU32.
    bool WriteF32(u32 uOffset, f32 fValue);

private:
    // Gives the pool's owner access to the fields that have no setter: the ID, the payload
    // pointer, its size and the ownership and forwarded flags.
    friend class Kelto_Network;

    // Either one of the special destinations or an entity's GUID; the value alone tells which,
    // with 12 as the boundary.
    u32 m_uToGuid;
    u32 m_uFromGuid;
    // Held as a plain u16 and not as Kelto_MessageID, since game IDs from 0x8000 up are not
    // enumerators of that type.
    u16 m_usID;
    u16 m_usClassification;
    // In bytes. The payload accessors rely on it alone for their bounds, so it must never exceed
    // what m_pData points to.
    u32 m_uDataSize;
    // Not const even though the payload may belong to someone else; FLAG_OWNS_DATA is what records
    // the difference. If it is borrowed, it has to stay alive for as long as the message is read.
    void* m_pData;
    u32 m_uFlags;
    f32 m_fTime;
    // Signed so that it can hold -1 for an unknown machine.
    s32 m_iSourceMachine;
};

#endif
