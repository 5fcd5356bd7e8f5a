/*
 * Reads and writes 32-bit words in a message's payload, and turns the numeric IDs that travel with
 * messages into text. The payload calls check the offset against the stored size and then work
 * byte by byte, so host byte order and alignment play no part; the float versions go through the
 * u32 ones. The naming calls look in fixed tables first or fall back on the project hooks, the
 * class registry or the printed number. Printed numbers sit in static buffers shared by all
 * callers, so such text has to be used or copied before later calls reuse the buffer, and two
 * threads must not ask for names at once.
 */
#include "kelto/independent/network/kelto_message.h"

#include <cstring>

#include "kelto/independent/entity/kelto_entityclass_registry.h"
#include "kelto/independent/core/kelto_printf.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/network/kelto_network.h"

// ---------------------------------------------------------------------------
// Data access

void* Kelto_Message::GetData()
{
    // Reports only: the pointer is handed out below whether or not the flag is set. Code that only
    // reads should use GetConstData, which makes no such check.
    KELTO_ASSERT(OwnsData(), "returning non-const ptr to data we don't own");
    return m_pData;
}

// Assembles four payload bytes, lowest first, into a host integer. On failure ruValue keeps what
// the caller had in it, so a default set beforehand survives a short message.
bool Kelto_Message::ReadU32(u32 uOffset, u32& ruValue) const
{
    // The order of the tests matters, since the sizes are unsigned. With 10 bytes of data, offset
    // 6 leaves 4 and passes, and offset 7 leaves 3 and fails. Offset 12 must be caught by the
    // middle test: 10 - 12 would wrap to 4294967294 and look like plenty of room.
    if (!m_pData || uOffset > m_uDataSize || m_uDataSize - uOffset < 4)
        return false;
    const u8* pucBytes = static_cast<const u8*>(m_pData) + uOffset;
    // Each byte is widened to u32 before its shift. A plain u8 would be promoted to a signed int,
    // and a top byte of 0x80 or more shifted by 24 would run into the sign bit. Bytes 78 56 34 12
    // (hex) give 0x12345678.
    ruValue = u32(pucBytes[0]) | (u32(pucBytes[1]) << 8) | (u32(pucBytes[2]) << 16) | (u32(pucBytes[3]) << 24);
    return true;
}

// Fetches the bits through ReadU32, so the same bounds and byte order apply. The value itself is
// not examined: a bit pattern that means NaN or infinity comes out as exactly that.
bool Kelto_Message::ReadF32(u32 uOffset, f32& rfValue) const
{
    // A separate integer receives the bits, which leaves rfValue untouched when the read fails.
    u32 uBits = 0;
    if (!ReadU32(uOffset, uBits))
        return false;
    // Copying the bytes reinterprets the bits without breaking the aliasing rules that a pointer
    // cast would. 0x3F800000 becomes 1.0f.
    std::memcpy(&rfValue, &uBits, sizeof(rfValue));
    return true;
}

// The counterpart of ReadU32: it stores the low byte first, so a value written here reads back the
// same at the same offset. It never grows the payload; the four bytes must already lie inside it.
bool Kelto_Message::WriteU32(u32 uOffset, u32 uValue)
{
    // The bounds are tested before GetData is called, so a write that does not fit returns false
    // without raising the ownership report and without changing a byte.
    if (!m_pData || uOffset > m_uDataSize || m_uDataSize - uOffset < 4)
        return false;
    // Going through GetData, and not through m_pData directly, is what makes a write into borrowed
    // data show up in the assert.
    u8* pucBytes = static_cast<u8*>(GetData()) + uOffset;
    // Each cast keeps the low 8 bits of the shifted value: 0x12345678 is stored as 78 56 34 12
    // (hex).
    pucBytes[0] = u8(uValue);
    pucBytes[1] = u8(uValue >> 8);
    pucBytes[2] = u8(uValue >> 16);
    pucBytes[3] = u8(uValue >> 24);
    return true;
}

// Hands the float's bit pattern to WriteU32, which does the bounds test and the ownership check.
// 1.0f goes out as the bytes 00 00 80 3F (hex).
bool Kelto_Message::WriteF32(u32 uOffset, f32 fValue)
{
    u32 uBits = 0;
    std::memcpy(&uBits, &fValue, sizeof(uBits));
    return WriteU32(uOffset, uBits);
}

// ---------------------------------------------------------------------------
// Name tables

namespace
{
// Indexed directly by message ID, so position is meaning: entry 5 must be the name of ID 5.
// Leaving out one line would shift every later name down by one and leave the last slot null,
// which still compiles; one name too many does not compile. Keep the order in step with
// Kelto_MessageID.
const char* const g_aszMessageNames[KELTO_MSG_NUM_ENGINE_MESSAGES] = {
    "KELTO_MSG_INVALID",
    "KELTO_MSG_INITIALISE",
    "KELTO_MSG_DESTRUCT",
    "KELTO_MSG_ACTIVATE",
    "KELTO_MSG_DEACTIVATE",
    "KELTO_MSG_TRIGGER",
    "KELTO_MSG_SPLITTER_ACTIVATEOUTPUT",
    "KELTO_MSG_SPLITTER_DEACTIVATEOUTPUT",
    "KELTO_MSG_CHANGE_ANIMATION",
    "KELTO_MSG_GLASS_SMASH",
    "KELTO_MSG_UNTRIGGER",
    "KELTO_MSG_LOCK",
    "KELTO_MSG_UNLOCK",
    "KELTO_MSG_LIFTCALL",
    "KELTO_MSG_RESET",
    "KELTO_MSG_SWITCHON",
    "KELTO_MSG_SWITCHOFF",
    "KELTO_MSG_TEMPLATE_TRIGGERINPUT",
    "KELTO_MSG_TEMPLATE_TRIGGEROUTPUT",
    "KELTO_MSG_ACTIVATECUTSCENEWITHTIME",
    "KELTO_MSG_SET_INPUT_ON",
    "KELTO_MSG_SET_INPUT_OFF",
    "KELTO_MSG_CUTSCENE_ENABLEEVENT",
    "KELTO_MSG_CUTSCENE_DISABLEEVENT",
    "KELTO_MSG_TIMELINETRIGGER_ENABLEMESSAGE",
    "KELTO_MSG_TIMELINETRIGGER_DISABLEMESSAGE",
    "KELTO_MSG_TEXTUREANIMATION",
    "KELTO_MSG_HIDE",
    "KELTO_MSG_UNHIDE",
    "KELTO_MSG_COLLISIONSON",
    "KELTO_MSG_COLLISIONSOFF",
    "KELTO_MSG_METAMUSIC_ACTIVATEZONE",
    "KELTO_MSG_METAMUSIC_DEACTIVATEZONE",
    "KELTO_MSG_SET_FSFX",
    "KELTO_MSG_AUDIO_REVERB",
    "KELTO_MSG_AUDIO_EVENT",
    "KELTO_MSG_AUDIO_MIXINGGROUP",
    "KELTO_MSG_AUDIO_AMBIENCE",
    "KELTO_MSG_SET_DESTRUCTIBLE",
    "KELTO_MSG_SET_FSFX_NEW",
    "KELTO_MSG_SOUND_MIXER_PRESET",
    "KELTO_MSG_VESK_CREATE_GOAL",
    "KELTO_MSG_VESK_SET_PAUSED",
    "KELTO_MSG_SETTIMER",
    "KELTO_MSG_TIMETRIGGER_SETTRIGGERTIME",
    "KELTO_MSG_TIMELINETRIGGER_SETTRIGGERTIME",
    "KELTO_MSG_PAUSETIMER",
    "KELTO_MSG_UNPAUSETIMER",
    "KELTO_MSG_COUNTEDTRIGGER_SETCOUNTER",
    "KELTO_MSG_COUNTEDTRIGGER_ENABLEMESSAGE",
    "KELTO_MSG_COUNTEDTRIGGER_DISABLEMESSAGE",
    "KELTO_MSG_COUNTEDTRIGGER_SETTRIGGERCOUNT",
    "KELTO_MSG_PROXY_ACTIVATE",
    "KELTO_MSG_PROXY_DEACTIVATE",
    "KELTO_MSG_PROXY_ADDTARGET",
    "KELTO_MSG_PROXY_REMOVETARGET",
    "KELTO_MSG_PROXY_SETTARGET",
    "KELTO_MSG_VESK_GAMESCENE_LEAVE_GAMESCENE_AI",
    "KELTO_MSG_VESK_GS2_PATHFIND_TO_NODE",
    "KELTO_MSG_VESK_GAMESCENE_NEVER_STOP_AT_NODE",
    "KELTO_MSG_VESK_GAMESCENE_LEAVE_NODE_IF_THERE",
    "KELTO_MSG_VESK_GS2_ANIM_SEQUENCE_DATA",
    "KELTO_MSG_VESK_GAMESCENE_TELEPORT_TO_NODE",
    "KELTO_MSG_UNUSED_1",
    "KELTO_MSG_UNUSED_2",
    "KELTO_MSG_UNUSED_3",
    "KELTO_MSG_VESK_GS2_DONT_STOP_AT_NODE",
    "KELTO_MSG_VESK_GS2_SET_NODE_PARAMS",
    "KELTO_MSG_LIFT_START",
    "KELTO_MSG_LIFT_STOP",
    "KELTO_MSG_LIFT_REVERSE",
    "KELTO_MSG_LIFT_SETFLAGS",
    "KELTO_MSG_LIFT_NODE_SETFLAGS",
    "KELTO_MSG_DIALOGUE_FROMINSTANCE",
    "KELTO_MSG_DIALOGUE_PLAYLINE",
    "KELTO_MSG_DIALOGUE_PLAYLINEONENTITY",
    "KELTO_MSG_UNUSED_0",
    "KELTO_MSG_GUIMENU_ACTIVATE",
    "KELTO_MSG_VESK_GAMESCENE_LEAVE_NODE",
    "KELTO_MSG_VESK_GAMESCENE_ATTRACT_TO_NODE",
    "KELTO_MSG_DIALOGUE_CANCELSUBTITLE",
    "KELTO_MSG_VESK_GAMESCENE_ALWAYS_STOP_AT_NODE",
    "KELTO_MSG_LIFT_GOTO_NODE",
    "KELTO_MSGID_TELEPORT_ENTITY",
    "KELTO_MSG_CUTSCENE_SETCAMERA",
    "KELTO_MSG_DYNAMICLIGHT_FADE",
    "KELTO_MSG_COUNTEDTRIGGER_ADDCOUNTER",
    "KELTO_MSG_TIMETRIGGER_ADDTIME",
    "KELTO_MSG_CHANGE_CONSOLEVAR",
    "KELTO_MSG_VESK_GAMESCENE_ACTOR_ATTRACT_TO_NODE",
    "KELTO_MSG_SOUND_MIXER_PRESET_QUEUE",
    "KELTO_MSG_SOUND_MIXER_PRESET_UNQUEUE",
    "KELTO_MSG_SOUND_SET_REVERB",
    "KELTO_MSG_VESK_GAMESCENE_SET_ATTRACTOR_FLAGS",
    "KELTO_MSG_PLAY_PFX_ON_ENTITY",
    "KELTO_MSG_OBJECTIVE_READY",
    "KELTO_MSG_OBJECTIVE_COMPLETE",
    "KELTO_MSG_OBJECTIVE_FAIL",
    "KELTO_MSG_OBJECTIVE_SKIP",
    "KELTO_MSG_VESK_GS2_TAKE_LINK",
    "KELTO_MSG_VESK_GS2_LEAVE_NODE",
    "KELTO_MSG_VESK_GS2_EXIT_GAMESCENE",
    "KELTO_MSG_VESK_GS2_SET_LINK_WEIGHT",
    "KELTO_MSG_VESK_GS2_ANIM_CHANGE",
    "KELTO_MSG_RESTORE_HEALTH",
    "KELTO_MSG_VESK_GS2_USE_NODE",
    "KELTO_MSG_CONTAINER_CHANGE_STATE",
    "KELTO_MSG_DYNAMIC_MUSIC_TRIGGER",
    "KELTO_MSG_DIALOGUE_CONTROLLER_TOGGLE_LINE",
    "KELTO_MSG_DIALOGUE_CONTROLLER_INTERRUPT",
    "KELTO_MSG_CONTAINER_CHANGE_STATE_EXTENDED",
    "KELTO_MSG_FMV_CONTROLLER_PLAY",
    "KELTO_MSG_FMV_CONTROLLER_STOP",
    "KELTO_MSG_TIMETRIGGER_ADDTOTRIGGERTIME",
    "KELTO_MSG_SPLITTER_TRIGGEROUTPUT",
    "KELTO_MSG_DIALOGUE_CONTROLLER_TRIGGER_LINE",
    "KELTO_MSG_APPLY_LINEAR_FORCE",
    "KELTO_MSG_APPLY_RADIAL_FORCE",
    "KELTO_MSG_START_SHAKE_EVENT",
    "KELTO_MSG_STOP_SHAKE_EVENT",
    "KELTO_MSG_CONTAINER_CHANGE_STATE_MULTIPLE_INPUTS",
    "KELTO_MSG_SPAWN",
    "KELTO_MSG_VESK_SET_BEHAVIOUR_TREE",
    "KELTO_MSG_ATTACHMENT_CREATE",
    "KELTO_MSG_ATTACHMENT_DESTROY",
    "KELTO_MSG_ATTACHMENT_DETACH",
    "KELTO_MSG_ATTACHMENT_HIDE",
    "KELTO_MSG_ATTACHMENT_UNHIDE",
    "KELTO_MSG_ATTACHMENT_CONTAINER_CHANGESTATE",
    "KELTO_MSG_SPAWNER_DESTROY_SPAWNED",
    "KELTO_MSG_TRIGGER_EVENT",
    "KELTO_MSG_FLOWGRAPH_PAUSE",
    "KELTO_MSG_TIMELINETRIGGER_ADDTIME",
    "KELTO_MSG_TIMELINETRIGGER_ADDTOTRIGGERTIME",
    "KELTO_MSG_DYNAMIC_MUSIC_AUTOMATION",
    "KELTO_MSG_SPAWNER_SET_MAX_IN_PLAY",
    "KELTO_MSG_SPAWNER_SET_MAX_TO_SPAWN",
    "KELTO_MSG_SPAWNER_RESET_SPAWN_COUNTER",
    "KELTO_MSG_OBJECTIVE_INCREMENT",
    "KELTO_MSG_OBJECTIVE_BEGIN_TIMER",
    "KELTO_MSG_TRIGGER_REWARD_EVENT",
    "KELTO_MSG_FREEZE",
    "KELTO_MSG_UNFREEZE",
    "KELTO_MSG_TEMPLATEPROXY_ADDTARGET",
    "KELTO_MSG_TEMPLATEPROXY_REMOVETARGET",
    "KELTO_MSG_TEMPLATEPROXY_SETTARGET",
    "KELTO_MSG_OBJECTIVE_ADJUST_TIMER",
    "KELTO_MSG_OBJECTIVE_SET_TIMER_SPEED",
    "KELTO_MSG_OBJECTIVE_ADJUST_TIMELIMIT",
    "KELTO_MSG_OBJECTIVE_ATTACH_MARKER_TO_ENTITY",
    "KELTO_MSG_EXPRESSION",
    "KELTO_MSG_END_OF_STATIC_MESSAGES",
    "KELTO_MSG_CLIENTUPDATE",
    "KELTO_MSG_CLIENTCREATE",
    "KELTO_MSG_PACKEDMESSAGES",
    "KELTO_MSG_NETMSGUPDATE",
    "KELTO_MSG_CLIENT_REQUESTCREATEMSG",
    "KELTO_MSG_VALIDCLIENTGUID",
    "KELTO_MSG_PLAYERCONNECTED",
    "KELTO_MSG_PLAYERDISCONNECTED",
    "KELTO_MSG_CUTSCENECONTROLLER_REQ_PROFILE_CUTSCENE",
    "KELTO_MSG_CUTSCENECONTROLLER_PROFILE_CUTSCENE",
    "KELTO_MSG_CUTSCENECONTROLLER_ACTIVATE",
    "KELTO_MSG_CUTSCENECONTROLLER_CLIENTUPDATE",
    "KELTO_MSG_CUTSCENECONTROLLER_UPDATEEVENTSTATE",
    "KELTO_MSG_HIDEFORCUTSCENE",
    "KELTO_MSG_GLASS_APPLYDECAL",
    "KELTO_MSG_GLASS_SMASHWITHPOSITION",
    "KELTO_MSG_GLASS_CLIENTUPDATE",
    "KELTO_MSG_EXPLOSION_CREATE",
    "KELTO_MSG_PLAYER_MULTIPLECOMMANDS",
    "KELTO_MSG_PLAYER_POSITIONVALIDATED",
    "KELTO_MSG_PLAYER_POSITIONCORRECTED",
    "KELTO_MSG_LOOKATTRIGGER_CLIENTCOUNTCHANGE",
    "KELTO_MSG_VOICEDATA",
    "KELTO_MSG_NOTIFYFINISHED",
    "KELTO_MSG_ENVTEXTUREANIMATION",
    "KELTO_MSG_SKIP_CUTSCENES",
    "KELTO_MSG_PLAY_DIALOGUE_EVENT",
    "KELTO_MSG_LINK_TO_PARENT",
    "KELTO_MSG_LINK_TO_PARENT_WITH_PHYSICS",
    "KELTO_MSG_LINK_TO_PARENT_BONE_RELATIVE",
    "KELTO_MSG_LINK_TO_PARENT_STICKY",
    "KELTO_MSG_UNLINK_FROM_PARENT",
    "KELTO_MSGID_TELEPORT",
    "KELTO_MSGID_BEGIN_PLAYER_TELEPORT",
    "KELTO_MSG_MOVE_START",
    "KELTO_MSG_MOVE_ABORT",
    "KELTO_MSG_MOVE_FINISHED",
    "KELTO_MSG_MOVECHAINCOMPLETE",
    "KELTO_MSG_ATTRACTOR_FLAGS",
    "KELTO_MSG_PLAYSOUNDEVENT",
    "KELTO_MSG_STREAMINGBACKGROUNDSOUND_FLAGS",
    "KELTO_MSG_VESK_GS2_ATTRACTOR_PULSE",
    "KELTO_MSG_VESK_GS2_ATTRACTOR_CANCEL",
    "KELTO_MSG_CONTAINER_CHANGE_HEALTH",
    "KELTO_MSG_CONTAINER_CLIENTUPDATE_EXTENDED1",
    "KELTO_MSG_CONTAINER_CLIENTUPDATE_EXTENDED",
    "KELTO_MSG_CONTAINER_OVERRIDE_STATE",
    "KELTO_MSG_CONTAINER_ENABLE_EXTERNAL_CONTROL",
    "KELTO_MSG_CONTAINER_DISABLE_EXTERNAL_CONTROL",
    "KELTO_MSG_APPLY_RADIAL_FORCE_EXTENDED",
    "KELTO_MSG_DIALOGUE_PLAYLINE_CONTROLLER",
    "KELTO_MSG_DIALOGUE_STOPLINE_CONTROLLER",
    "KELTO_MSG_COLLISIONFX_CLIENTUPDATE",
    "KELTO_MSG_COLLISIONFX_CLIENTCREATEDECAL",
    "KELTO_MSG_SET_ATTRACTOR_LINKS",
    "KELTO_MSG_LINK_TO_PARENT_BONE_RELATIVE_EXTENDED",
    "KELTO_MSG_FMV_CONTROLLER_PLAY_COMPLETE",
    "KELTO_MSG_DIALOGUE_GRAPH_PLAY_LINE",
    "KELTO_MSG_DIALOGUE_GRAPH_STOP_LINE",
    "KELTO_MSG_CONTAINER_FORCE_INSTANCE_OFF",
    "KELTO_MSG_PLAY_FULLSCREEN_FMV",
    "KELTO_MSG_ATTACH_BONERELATIVE_PFX",
    "KELTO_MSG_TRIGGER_ACTION",
};

// Pairs a reason with its name explicitly, because the reason numbers have gaps and an array
// indexed by reason would need empty slots.
struct ReasonName
{
    u32 uReason;
    const char* szName;
};
// Searched by value, not by index: after reason 6 comes 8, so reason 8 sits at index 7. There are
// no entries for 7 or for 29 to 99. A new reason needs a line here, or GetNDRDesc asserts on it.
const ReasonName g_axReasonNames[] = {
    {0, "KELTO_NDR_NOTDISCONNECTED"},
    {1, "KELTO_NDR_UNKNOWN"},
    {2, "KELTO_NDR_SERVERQUIT"},
    {3, "KELTO_NDR_SERVERKICK"},
    {4, "KELTO_NDR_VOTED"},
    {5, "KELTO_NDR_CHECKSUM"},
    {6, "KELTO_NDR_CHEATING"},
    {8, "KELTO_NDR_SERVERFULL"},
    {9, "KELTO_NDR_PASSWORD"},
    {10, "KELTO_NDR_VERSION"},
    {11, "KELTO_NDR_TIMEOUT"},
    {12, "KELTO_NDR_NETWORKING_ERROR"},
    {13, "KELTO_NDR_SERVER_RESET"},
    {14, "KELTO_NDR_WRONG_CHALLENGE_RESPONSE"},
    {15, "KELTO_NDR_CLIENT_RESET"},
    {16, "KELTO_NDR_CONNECTION_DROPPED"},
    {17, "KELTO_NDR_PROFILE_LOGGED_OUT"},
    {18, "KELTO_NDR_FAILED_TO_LIST_SERVER"},
    {19, "KELTO_NDR_IDLE"},
    {20, "KELTO_NDR_RELIABLESOCKET_ERROR"},
    {21, "KELTO_NDR_NOTINLOBBY"},
    {22, "KELTO_NDR_MISSING_CONTENT"},
    {23, "KELTO_NDR_MATCHMAKING_SERVERQUIT"},
    {24, "KELTO_NDR_GAME_IN_PROGRESS"},
    {25, "KELTO_NDR_UNABLE_TO_FIND_SERVER"},
    {26, "KELTO_NDR_USER_BLOCKED"},
    {27, "KELTO_NDR_CLIENTQUIT"},
    {28, "KELTO_NDR_NUM_REASONS"},
    {100, "KELTO_NDR_START_PROJECT_REASONS"},
};

// Indexed by classification. Slots 89 and 90 are null on purpose of position, keeping 91 and later
// aligned, and 96 and 97 are null because the list ends at 95. GetEntityClassificationDesc treats
// a null slot like a class outside the engine's range and asks the project for the name.
const char* const g_aszClassificationNames[KeltoEntityClass_NumEngineClasses] = {
    "KeltoEntityClass_NotSet",
    "KeltoEntityClass_TimeTrigger",
    "KeltoEntityClass_PhysicalObject",
    "KeltoEntityClass_CutsceneController",
    "KeltoEntityClass_ServerCutscene",
    "KeltoEntityClass_ServerCutsceneActorHierarchy",
    "KeltoEntityClass_FlowGraphBlock",
    "KeltoEntityClass_PhysicsObject",
    "KeltoEntityClass_ActorController",
    "KeltoEntityClass_ObjectiveMarker",
    "KeltoEntityClass_ParticleGenerator",
    "KeltoEntityClass_SplitterBlock",
    "KeltoEntityClass_ServerCutsceneActorCamera",
    "KeltoEntityClass_CountedTrigger",
    "KeltoEntityClass_SoundController",
    "KeltoEntityClass_AnimPreviewObject",
    "KeltoEntityClass_PointWind_UNUSED",
    "KeltoEntityClass_AdvancedLight_UNUSED",
    "KeltoEntityClass_ServerCutsceneActorShape",
    "KeltoEntityClass_Door_UNUSED",
    "KeltoEntityClass_AdvancedVolumeTrigger_UNUSED",
    "KeltoEntityClass_Lift",
    "KeltoEntityClass_DamageVolume",
    "KeltoEntityClass_SwitchObject_UNUSED",
    "KeltoEntityClass_MusicTrigger",
    "KeltoEntityClass_ExtendedParticleGenerator",
    "KeltoEntityClass_Explosion",
    "KeltoEntityClass_DirectionalWindVolume_UNUSED",
    "KeltoEntityClass_FMVTrigger",
    "KeltoEntityClass_DebugObject_UNUSED",
    "KeltoEntityClass_MessageSniffer_UNUSED",
    "KeltoEntityClass_MetaMusicTrigger_UNUSED",
    "KeltoEntityClass_MultiDamageVolume",
    "KeltoEntityClass_PFX_Effect",
    "KeltoEntityClass_Template",
    "KeltoEntityClass_LookAtTrigger",
    "KeltoEntityClass_ClockTrigger",
    "KeltoEntityClass_Ragdoll",
    "KeltoEntityClass_LogicTrigger",
    "KeltoEntityClass_Tannoy_UNUSED",
    "KeltoEntityClass_ClientVolumeTrigger_UNUSED",
    "KeltoEntityClass_StartPoint",
    "KeltoEntityClass_TimelineTrigger",
    "KeltoEntityClass_EnvTextureAnimControl",
    "KeltoEntityClass_CountedVolumeTrigger_UNUSED",
    "KeltoEntityClass_Deformatron_UNUSED",
    "KeltoEntityClass_FSFX_Effect_UNUSED",
    "KeltoEntityClass_DebugMessageTrigger_UNUSED",
    "KeltoEntityClass_AudioLocator",
    "KeltoEntityClass_Fragment",
    "KeltoEntityClass_Ephemeron",
    "KeltoEntityClass_CameraVolume",
    "KeltoEntityClass_ProxyTrigger",
    "KeltoEntityClass_Node",
    "KeltoEntityClass_OrientedNode",
    "KeltoEntityClass_GamesceneNode",
    "KeltoEntityClass_CoverpointNode",
    "KeltoEntityClass_GuardZone",
    "KeltoEntityClass_AttractorNode",
    "KeltoEntityClass_Spline",
    "KeltoEntityClass_GamesceneSpline",
    "KeltoEntityClass_GamesceneBase",
    "KeltoEntityClass_DialogueTrigger",
    "KeltoEntityClass_LiftNode",
    "KeltoEntityClass_LiftSpline",
    "KeltoEntityClass_Affector",
    "KeltoEntityClass_Affector_Wind",
    "KeltoEntityClass_Projector_UNUSED",
    "KeltoEntityClass_Teleporter",
    "KeltoEntityClass_TeleportDestination",
    "KeltoEntityClass_DebugWaypointTrigger",
    "KeltoEntityClass_DynamicLight",
    "KeltoEntityClass_ForceField_Conveyor",
    "KeltoEntityClass_AttractorController",
    "KeltoEntityClass_ConsoleVar",
    "KeltoEntityClass_LightShaft",
    "KeltoEntityClass_StreamingBackgroundSoundController",
    "KeltoEntityClass_WaypointBlockerVolume",
    "KeltoEntityClass_VolumeTrigger",
    "KeltoEntityClass_Objective",
    "KeltoEntityClass_GS2Node",
    "KeltoEntityClass_GS2Spline",
    "KeltoEntityClass_GS2Attractor",
    "KeltoEntityClass_Container",
    "KeltoEntityClass_DynamicMusicTrigger",
    "KeltoEntityClass_DialogueController",
    "KeltoEntityClass_FMVController",
    "KeltoEntityClass_EffectVolume",
    "KeltoEntityClass_FMVSpeaker",
    nullptr,
    nullptr,
    "KeltoEntityClass_LocalPlayer",
    "KeltoEntityClass_PickupObject",
    "KeltoEntityClass_DialogueGraph",
    "KeltoEntityClass_Physics_OneBodyConstraint",
    "KeltoEntityClass_Physics_TwoBodyConstraint",
};

// The game's vocabulary is not known here: an unnamed ID reads as its number.
char g_acMiscMessageName[32];
// Two buffers used in turn, so that two numbers can stand in one printed line.
char g_aacGuidNumber[2][11];
// Index of the buffer the next printed GUID goes into; it is only ever 0 or 1.
u32 g_uNextGuidBuffer = 0;
// Five digits and the terminator, enough for the largest u16, 65535. There is just one buffer, so
// a second unnamed classification in the same printed line replaces the first one's text.
char g_acClassificationNumber[6];
} // namespace

// Finds a message name in three steps: a numbered default, then the engine table for IDs below
// 215, or the project's hook for the rest. The default lives in a shared buffer that is rewritten
// on each call, even for an engine ID, so an earlier "[misc (...)]" text does not outlast the next
// call.
void Kelto_Network::GetMsgIDDesc(u16 usID, const char*& rszResult)
{
    // Prepared before the lookup so that the hook starts with a usable string. ID 32768 gives
    // "[misc (32768)]"; with five digits at most, the text takes 15 bytes including the terminator
    // and fits the 32.
    Kelto_PrintfToBfr(g_acMiscMessageName, "[misc (%d)]", sizeof(g_acMiscMessageName), true, (int)usID);
    rszResult = g_acMiscMessageName;
    // IDs from 215 up to the start of the game's range at 0x8000 also take the second branch, so
    // the hook can be asked about numbers that belong to neither vocabulary.
    if (usID < KELTO_MSG_NUM_ENGINE_MESSAGES)
        rszResult = g_aszMessageNames[usID];
    else
        Project_GetMsgIDDesc(usID, rszResult);
}

// Returns the result of GetMsgIDDesc directly, for use in a print argument. The null start value
// is replaced inside that call before any branch is taken.
const char* Kelto_Network::GetMsgIDName(u16 usID)
{
    const char* szName = nullptr;
    GetMsgIDDesc(usID, szName);
    return szName;
}

// Sets rszResult only for a special GUID that has a name. For 7 and for 12 and above it leaves the
// reference as it was, so the caller must initialise it to be able to tell.
void Kelto_Network::GetGuidDesc(u32 uGuid, const char*& rszResult)
{
    // Indexed by GUID value; the null at 7 holds the place of the destination without a name, so
    // that 8 to 11 line up.
    static const char* const s_aszNames[KELTO_GUID_NUM_SPECIAL] = {
        "KELTO_GUID_SERVER",
        "KELTO_GUID_CLIENT",
        "KELTO_GUID_MY_CLIENT_ENTITIES",
        "KELTO_GUID_PLAYER",
        "KELTO_GUID_PLAYER_ONTHISMACHINE",
        "KELTO_GUID_ALL_PLAYERS",
        "KELTO_GUID_OTHER_PLAYERS",
        nullptr,
        "KELTO_GUID_ALL_CLIENTMACHINES",
        "KELTO_GUID_ALL_OTHER_CLIENTMACHINES",
        "KELTO_GUID_OTHER_PLAYERS_CLIENTMACHINES",
        "KELTO_GUID_PLAYERS_CLIENTMACHINE",
    };
    // The range test has to come first, since it guards the table access in the second operand.
    if (uGuid < KELTO_GUID_NUM_SPECIAL && s_aszNames[uGuid])
        rszResult = s_aszNames[uGuid];
}

// Always gives printable text: the special name where there is one, otherwise the number in
// decimal. GUID 7 therefore prints as "7". A number's text lasts until the second following call
// that also has to print a number.
const char* Kelto_Network::GetGuidName(u32 uGuid)
{
    const char* szName = nullptr;
    GetGuidDesc(uGuid, szName);
    if (szName)
        return szName;
    // Only the numeric path takes a buffer, so a special name in the same line does not use one
    // up. For GUIDs 1000, 1001 and 1002 in one line, the third overwrites the first.
    char* pcBuffer = g_aacGuidNumber[g_uNextGuidBuffer];
    // Flips 0 to 1 and 1 to 0 for the next caller.
    g_uNextGuidBuffer ^= 1u;
    // The size is taken from the array element because pcBuffer is a pointer, whose sizeof would
    // be the pointer's own. The 11 bytes hold 4294967295, ten digits, and the terminator.
    Kelto_PrintfToBfr(pcBuffer, "%u", sizeof(g_aacGuidNumber[0]), true, uGuid);
    return pcBuffer;
}

// Walks the reason table until the number matches. Listed names are static strings and stay valid,
// unlike the printed numbers of the other lookups.
const char* Kelto_Network::GetNDRDesc(u32 uReason)
{
    for (const ReasonName& xEntry : g_axReasonNames)
        if (xEntry.uReason == uReason)
            return xEntry.szName;
    // Reached for a number the table does not list, such as 7 or 101; the caller then receives
    // null.
    KELTO_ASSERT(false, "Missing NDR Description");
    return nullptr;
}

// Has no numeric fallback, unlike GetGuidName and GetEntityClassificationName: an unlisted reason
// gives null here too, so check the result before printing it.
const char* Kelto_Network::GetNDRName(u32 uReason)
{
    return GetNDRDesc(uReason);
}

// The result says whether the class is registered, not whether a name was found. An unregistered
// engine class such as 21 returns false and still sets rszResult to "KeltoEntityClass_Lift".
bool Kelto_Network::GetEntityClassificationDesc(u16 usClassification, const char*& rszResult)
{
    // The null test sends the engine classes without a table name, 89, 90, 96 and 97, to the
    // project hook together with everything from 98 up.
    if (usClassification < KeltoEntityClass_NumEngineClasses && g_aszClassificationNames[usClassification])
        rszResult = g_aszClassificationNames[usClassification];
    else
        Project_GetEntityClassName(usClassification, rszResult);
    // The registry writes into its own variable, so a failed lookup cannot disturb the name chosen
    // above.
    const char* szRegistered = nullptr;
    if (!Kelto_EntityClass_Registry::GetClassName(usClassification, szRegistered))
        return false;
    // The registered name wins over both the table's and the project's.
    rszResult = szRegistered;
    return true;
}

// Ignores the registered or not result and looks only at whether some name came back; if none did,
// the number itself becomes the text.
const char* Kelto_Network::GetEntityClassificationName(u16 usClassification)
{
    const char* szName = nullptr;
    GetEntityClassificationDesc(usClassification, szName);
    if (szName)
        return szName;
    Kelto_PrintfToBfr(g_acClassificationNumber, "%u", sizeof(g_acClassificationNumber), true, (u32)usClassification);
    return g_acClassificationNumber;
}
