/*
 * Maps message IDs to heap-allocated descriptors in one process-wide hash table. RegisterClasses
 * fills it: two local helpers build a descriptor, either without payload or typed by a payload
 * record, and pass it to Insert, which takes ownership when it succeeds. The game's own
 * registration runs last. Afterwards FindClass turns a message's ID into its descriptor, until
 * DeleteClasses frees them all and leaves the table ready to be filled again.
 */
#include "kelto/independent/entity/staticmessages/kelto_staticmessage_catalogue.h"

#include "kelto/independent/collections/kelto_collection_hashtable.h"
#include "kelto/independent/entity/staticmessages/kelto_staticmessage_payloads.h"
#include "kelto/independent/network/kelto_message.h"

namespace
{
// The values are plain pointers, so dropping an entry does not destroy its descriptor;
// DeleteClasses does that itself.
typedef Kelto_Collection_HashTable<int, Kelto_StaticMessage_ClassBase*, Kelto_Collection_AbsoluteKey> ClassTable;

// The table is created on the first call, so it exists before an Insert, whichever code registers
// first.
ClassTable& Table()
{
    static ClassTable s_xTable(128);
    return s_xTable;
}

// The descriptor keeps szName as a pointer without copying the text, so the string must outlive
// it; the literals passed below do.
void Named(int iID, const char* szName)
{
    Kelto_StaticMessage_ClassBase* pxClass = new Kelto_StaticMessage_NamedClass(iID, szName);
    // On a repeated ID the first descriptor stays in the table and this new one, still owned here,
    // is freed.
    if (!Kelto_StaticMessage_Catalogue::Insert(pxClass))
        delete pxClass;
}

// TPayload must supply what the descriptor template calls: a constructor taking the message
// pointer, ReadFromChunkStream, IsFixedSize and GetSize. Without szName the descriptor's GetName
// returns null.
template <class TPayload>
void Payload(int iID, const char* szName = nullptr)
{
    Kelto_StaticMessage_ClassBase* pxClass = new Kelto_StaticMessage_Class<TPayload>(iID, szName);
    if (!Kelto_StaticMessage_Catalogue::Insert(pxClass))
        delete pxClass;
}
} // namespace

// The key is what GetID returns now, so a descriptor's ID must not change while it is in the
// table.
bool Kelto_StaticMessage_Catalogue::Insert(Kelto_StaticMessage_ClassBase* pxClass)
{
    KELTO_ASSERT(Table().IsInitialised(), "Cannot insert - hash-table has not been initialised.");
    // A present ID is refused and not overwritten, since overwriting would lose the pointer
    // through which DeleteClasses frees the old descriptor.
    if (!Table().IsInitialised() || Table().Contains(pxClass->GetID()))
        return false;
    return Table().Insert(pxClass->GetID(), pxClass);
}

// The descriptor is not deleted here. To replace one, fetch it with FindClass, remove the ID,
// insert the new descriptor and delete the old one, because DeleteClasses no longer reaches it.
bool Kelto_StaticMessage_Catalogue::Remove(int iMessageID)
{
    return Table().Remove(iMessageID);
}

Kelto_StaticMessage_ClassBase* Kelto_StaticMessage_Catalogue::FindClass(int iMessageID)
{
    // Find yields the address of the stored pointer, or null for an unknown ID, hence the check
    // before the dereference. The descriptor stays owned by the catalogue.
    Kelto_StaticMessage_ClassBase** ppxClass = Table().Find(iMessageID);
    return ppxClass ? *ppxClass : nullptr;
}

u32 Kelto_StaticMessage_Catalogue::GetNumClasses()
{
    return Table().GetSize();
}

void Kelto_StaticMessage_Catalogue::DeleteClasses()
{
    for (ClassTable::Iterator xIt = Table().Begin(); xIt.IsValid(); ++xIt)
        delete *xIt.GetData();
    // Clearing follows the loop because the entries now point at freed descriptors; the empty
    // table also lets RegisterClasses run again.
    Table().Clear();
}

void Kelto_StaticMessage_Catalogue::RegisterClasses()
{
    // The test is for an empty table, not for an earlier call: a single descriptor inserted
    // beforehand stops the whole registration.
    if (!Table().IsEmpty())
    {
        KELTO_ASSERT(false, "Static messages already registered");
        return;
    }
    // These descriptors report a data size of 0 and read nothing from the chunk. An ID should
    // appear once in this whole method, in either group, because Insert drops a later duplicate.
    Named(KELTO_MSG_DESTRUCT, "Destroy");
    Named(KELTO_MSG_ACTIVATE, "Activate");
    Named(KELTO_MSG_DEACTIVATE, "Deactivate");
    Named(KELTO_MSG_TRIGGER, "Trigger");
    Named(KELTO_MSG_GLASS_SMASH, "Smash Glass");
    Named(KELTO_MSG_UNTRIGGER, "Untrigger");
    Named(KELTO_MSG_LOCK, "Lock");
    Named(KELTO_MSG_UNLOCK, "Unlock");
    Named(KELTO_MSG_RESET, "Reset");
    Named(KELTO_MSG_SWITCHON, "Switch On");
    Named(KELTO_MSG_SWITCHOFF, "Switch Off");
    Named(KELTO_MSG_HIDE, "Hide");
    Named(KELTO_MSG_UNHIDE, "Unhide");
    Named(KELTO_MSG_COLLISIONSON, "Collisions On");
    Named(KELTO_MSG_COLLISIONSOFF, "Collisions Off");
    Named(KELTO_MSG_PAUSETIMER, "Pause Timer");
    Named(KELTO_MSG_UNPAUSETIMER, "Unpause Timer");
    Named(KELTO_MSG_PROXY_ACTIVATE, "Proxy Activate");
    Named(KELTO_MSG_PROXY_DEACTIVATE, "Proxy Deactivate");
    Named(KELTO_MSG_LIFT_START, "Start Lift");
    Named(KELTO_MSG_LIFT_STOP, "Stop Lift");
    Named(KELTO_MSG_LIFT_REVERSE, "Reverse Lift");
    Named(KELTO_MSG_DIALOGUE_CANCELSUBTITLE, "Cancel dialogue subtitle");
    Named(KELTO_MSG_SOUND_SET_REVERB, "Set Reverb");
    Named(KELTO_MSG_OBJECTIVE_READY, "Objective - Ready Objective");
    Named(KELTO_MSG_OBJECTIVE_COMPLETE, "Objective - Complete Objective");
    Named(KELTO_MSG_OBJECTIVE_FAIL, "Objective - Fail Objective");
    Named(KELTO_MSG_OBJECTIVE_SKIP, "Objective - Skip Objective");
    Named(KELTO_MSG_VESK_GS2_LEAVE_NODE, "Vesk GS2 - Leave Node");
    Named(KELTO_MSG_RESTORE_HEALTH, "Restore Health");
    Named(KELTO_MSG_FMV_CONTROLLER_PLAY, "FMV Play");
    Named(KELTO_MSG_FMV_CONTROLLER_STOP, "FMV Stop");
    Named(KELTO_MSG_SPAWNER_DESTROY_SPAWNED, "Spawner - Destroy Spawned");
    Named(KELTO_MSG_FLOWGRAPH_PAUSE, "Pause Flowgraph");
    Named(KELTO_MSG_SPAWNER_RESET_SPAWN_COUNTER, "Spawner - Reset Spawn Count");
    Named(KELTO_MSG_OBJECTIVE_INCREMENT, "Objective - Increment Counter");
    Named(KELTO_MSG_OBJECTIVE_BEGIN_TIMER, "Objective - Begin Timer");
    Named(KELTO_MSG_FREEZE, "Freeze");
    Named(KELTO_MSG_UNFREEZE, "Unfreeze");

    // Messages may share a record type. Each ID still gets a descriptor of its own, and the ID
    // tells the messages apart.
    Payload<Kelto_Message_Splitter_Output>(KELTO_MSG_SPLITTER_ACTIVATEOUTPUT);
    Payload<Kelto_Message_Splitter_Output>(KELTO_MSG_SPLITTER_DEACTIVATEOUTPUT);
    Payload<Kelto_Message_Splitter_Output>(KELTO_MSG_SPLITTER_TRIGGEROUTPUT);
    Payload<Kelto_Message_PhysicalObject_ChangeAnimation>(KELTO_MSG_CHANGE_ANIMATION);
    Payload<Kelto_Message_LiftCall>(KELTO_MSG_LIFTCALL);
    Payload<Kelto_Message_Template_Trigger>(KELTO_MSG_TEMPLATE_TRIGGERINPUT, "Trigger Input");
    Payload<Kelto_Message_Template_Trigger>(KELTO_MSG_TEMPLATE_TRIGGEROUTPUT, "Trigger Output");
    Payload<Kelto_Message_ActivateCutsceneWithTime>(KELTO_MSG_ACTIVATECUTSCENEWITHTIME);
    Payload<Kelto_Message_SetInput>(KELTO_MSG_SET_INPUT_ON, "Set Input On");
    Payload<Kelto_Message_SetInput>(KELTO_MSG_SET_INPUT_OFF, "Set Input Off");
    Payload<Kelto_Message_Cutscene_Event>(KELTO_MSG_CUTSCENE_ENABLEEVENT, "Enable Event");
    Payload<Kelto_Message_Cutscene_Event>(KELTO_MSG_CUTSCENE_DISABLEEVENT, "Disable Event");
    // Names need not be unique: "Enable" and "Disable" are used again for the counted trigger.
    // Lookups go by ID.
    Payload<Kelto_Message_TimelineTrigger_Message>(KELTO_MSG_TIMELINETRIGGER_ENABLEMESSAGE, "Enable");
    Payload<Kelto_Message_TimelineTrigger_Message>(KELTO_MSG_TIMELINETRIGGER_DISABLEMESSAGE, "Disable");
    Payload<Kelto_Message_TextureAnimation>(KELTO_MSG_TEXTUREANIMATION);
    // Reading this record turns the message into KELTO_MSG_SET_FSFX_NEW with a new buffer. A
    // descriptor needed after that has to be looked up by the new ID, so both IDs are registered.
    Payload<Kelto_Message_SetFSFX>(KELTO_MSG_SET_FSFX);
    Payload<Kelto_Message_SetDestructible>(KELTO_MSG_SET_DESTRUCTIBLE);
    Payload<Kelto_Message_SetFSFXNew>(KELTO_MSG_SET_FSFX_NEW);
    Payload<Kelto_Message_Sound_MixerPreset>(KELTO_MSG_SOUND_MIXER_PRESET);
    Payload<Kelto_Message_Sound_MixerPreset>(KELTO_MSG_SOUND_MIXER_PRESET_QUEUE, "Sound Mixer Preset Queue");
    Payload<Kelto_Message_Sound_MixerPreset>(KELTO_MSG_SOUND_MIXER_PRESET_UNQUEUE, "Sound Mixer Preset Unqueue");
    Payload<Kelto_Message_SetTimer>(KELTO_MSG_SETTIMER);
    Payload<Kelto_Message_TimeTrigger_SetTriggerTime>(KELTO_MSG_TIMETRIGGER_SETTRIGGERTIME);
    Payload<Kelto_Message_TimelineTrigger_SetTriggerTime>(KELTO_MSG_TIMELINETRIGGER_SETTRIGGERTIME);
    Payload<Kelto_Message_CountedTrigger_SetCounter>(KELTO_MSG_COUNTEDTRIGGER_SETCOUNTER);
    Payload<Kelto_Message_CountedTrigger_Message>(KELTO_MSG_COUNTEDTRIGGER_ENABLEMESSAGE, "Enable");
    Payload<Kelto_Message_CountedTrigger_Message>(KELTO_MSG_COUNTEDTRIGGER_DISABLEMESSAGE, "Disable");
    Payload<Kelto_Message_CountedTrigger_SetTriggerCount>(KELTO_MSG_COUNTEDTRIGGER_SETTRIGGERCOUNT);
    Payload<Kelto_Message_Proxy_Target>(KELTO_MSG_PROXY_ADDTARGET, "Proxy Add Target");
    Payload<Kelto_Message_Proxy_Target>(KELTO_MSG_PROXY_REMOVETARGET, "Proxy Remove Target");
    Payload<Kelto_Message_Proxy_Target>(KELTO_MSG_PROXY_SETTARGET, "Proxy Set Target");
    Payload<Vesk_Msg_GS2_PathfindToNode>(KELTO_MSG_VESK_GS2_PATHFIND_TO_NODE);
    Payload<Vesk_Msg_GS2_DontStopAtNode>(KELTO_MSG_VESK_GS2_DONT_STOP_AT_NODE);
    Payload<Vesk_Msg_GS2_SetNodeParams>(KELTO_MSG_VESK_GS2_SET_NODE_PARAMS);
    Payload<Kelto_Message_Lift_SetFlags>(KELTO_MSG_LIFT_SETFLAGS);
    Payload<Kelto_Message_LiftNode_SetFlags>(KELTO_MSG_LIFT_NODE_SETFLAGS);
    Payload<Kelto_Message_Dialogue_FromInstance>(KELTO_MSG_DIALOGUE_FROMINSTANCE);
    Payload<Kelto_Message_Dialogue_PlayLine>(KELTO_MSG_DIALOGUE_PLAYLINE);
    Payload<Kelto_Message_Dialogue_PlayLine>(KELTO_MSG_DIALOGUE_PLAYLINEONENTITY);
    Payload<Kelto_Message_Lift_GotoNode>(KELTO_MSG_LIFT_GOTO_NODE);
    Payload<Kelto_Message_TeleportEntity>(KELTO_MSGID_TELEPORT_ENTITY);
    Payload<Kelto_Message_Cutscene_SetCamera>(KELTO_MSG_CUTSCENE_SETCAMERA);
    Payload<Kelto_Message_DynamicLight_Fade>(KELTO_MSG_DYNAMICLIGHT_FADE);
    Payload<Kelto_Message_CountedTrigger_AddCounter>(KELTO_MSG_COUNTEDTRIGGER_ADDCOUNTER);
    Payload<Kelto_Message_TimeTrigger_AddTime>(KELTO_MSG_TIMETRIGGER_ADDTIME);
    Payload<Kelto_Message_ChangeConsoleVar>(KELTO_MSG_CHANGE_CONSOLEVAR);
    Payload<Kelto_Message_PlayPFXOnEntity>(KELTO_MSG_PLAY_PFX_ON_ENTITY);
    Payload<Vesk_Msg_GS2_TakeLink>(KELTO_MSG_VESK_GS2_TAKE_LINK);
    Payload<Vesk_Msg_GS2_ExitGameScene>(KELTO_MSG_VESK_GS2_EXIT_GAMESCENE);
    Payload<Vesk_Msg_GS2_SetLinkWeight>(KELTO_MSG_VESK_GS2_SET_LINK_WEIGHT);
    Payload<Vesk_Msg_GS2_AnimChange>(KELTO_MSG_VESK_GS2_ANIM_CHANGE);
    Payload<Vesk_Msg_GS2_UseNode>(KELTO_MSG_VESK_GS2_USE_NODE);
    Payload<Kelto_Message_Container_ChangeState>(KELTO_MSG_CONTAINER_CHANGE_STATE);
    Payload<Kelto_Message_Dialogue_ToggleLine>(KELTO_MSG_DIALOGUE_CONTROLLER_TOGGLE_LINE);
    Payload<Kelto_Message_Dialogue_Interrupt>(KELTO_MSG_DIALOGUE_CONTROLLER_INTERRUPT);
    Payload<Kelto_Message_Container_ChangeStateExtended>(KELTO_MSG_CONTAINER_CHANGE_STATE_EXTENDED);
    Payload<Kelto_Message_TimeTrigger_AddToTriggerTime>(KELTO_MSG_TIMETRIGGER_ADDTOTRIGGERTIME);
    Payload<Kelto_Message_Dialogue_TriggerLine>(KELTO_MSG_DIALOGUE_CONTROLLER_TRIGGER_LINE);
    Payload<Kelto_Message_ApplyForce_Linear>(KELTO_MSG_APPLY_LINEAR_FORCE);
    Payload<Kelto_Message_ApplyForce_Radial>(KELTO_MSG_APPLY_RADIAL_FORCE);
    Payload<Kelto_Message_ShakeEvent>(KELTO_MSG_START_SHAKE_EVENT, "Start Camera Shake");
    Payload<Kelto_Message_ShakeEvent>(KELTO_MSG_STOP_SHAKE_EVENT, "Stop Camera Shake");
    Payload<Kelto_Message_Container_ChangeStateMultipleInputs>(KELTO_MSG_CONTAINER_CHANGE_STATE_MULTIPLE_INPUTS);
    Payload<Kelto_Message_Spawn>(KELTO_MSG_SPAWN);
    Payload<Vesk_Msg_SetBehaviourTree>(KELTO_MSG_VESK_SET_BEHAVIOUR_TREE);
    Payload<Kelto_Msg_Attachment_Create>(KELTO_MSG_ATTACHMENT_CREATE);
    // This and the next three messages share the 4-byte base record with the attachment's
    // blueprint hash; the create message above has a 12-byte record.
    Payload<Kelto_Msg_Attachment>(KELTO_MSG_ATTACHMENT_DESTROY);
    Payload<Kelto_Msg_Attachment>(KELTO_MSG_ATTACHMENT_DETACH);
    Payload<Kelto_Msg_Attachment>(KELTO_MSG_ATTACHMENT_HIDE);
    Payload<Kelto_Msg_Attachment>(KELTO_MSG_ATTACHMENT_UNHIDE);
    Payload<Kelto_Msg_Attachment_Container_ChangeState>(KELTO_MSG_ATTACHMENT_CONTAINER_CHANGESTATE);
    Payload<Kelto_Message_TriggerEvent>(KELTO_MSG_TRIGGER_EVENT);
    Payload<Kelto_Message_TimelineTrigger_AddTime>(KELTO_MSG_TIMELINETRIGGER_ADDTIME);
    Payload<Kelto_Message_TimelineTrigger_AddToTriggerTime>(KELTO_MSG_TIMELINETRIGGER_ADDTOTRIGGERTIME);
    Payload<Kelto_Message_Spawner_SetMaxInPlay>(KELTO_MSG_SPAWNER_SET_MAX_IN_PLAY, "Spawner - Set Max In Play");
    Payload<Kelto_Message_Spawner_SetMaxToSpawn>(KELTO_MSG_SPAWNER_SET_MAX_TO_SPAWN, "Spawner - Set Max To Spawn");
    Payload<Kelto_Message_TriggerRewardEvent>(KELTO_MSG_TRIGGER_REWARD_EVENT);
    // These names repeat those of the proxy messages above, but the record is 8 bytes where theirs
    // is 4, so the two types are not interchangeable.
    Payload<Kelto_Message_TemplateProxy_Target>(KELTO_MSG_TEMPLATEPROXY_ADDTARGET, "Proxy Add Target");
    Payload<Kelto_Message_TemplateProxy_Target>(KELTO_MSG_TEMPLATEPROXY_REMOVETARGET, "Proxy Remove Target");
    Payload<Kelto_Message_TemplateProxy_Target>(KELTO_MSG_TEMPLATEPROXY_SETTARGET, "Proxy Set Target");
    Payload<Kelto_Message_Objective_AdjustTimer>(KELTO_MSG_OBJECTIVE_ADJUST_TIMER);
    Payload<Kelto_Message_Objective_SetTimerSpeed>(KELTO_MSG_OBJECTIVE_SET_TIMER_SPEED);
    Payload<Kelto_Message_Objective_AdjustTimeLimit>(KELTO_MSG_OBJECTIVE_ADJUST_TIMELIMIT);
    Payload<Kelto_Message_Objective_AttachMarkerToEntity>(KELTO_MSG_OBJECTIVE_ATTACH_MARKER_TO_ENTITY);
    Payload<Kelto_Message_Expression>(KELTO_MSG_EXPRESSION);

    // Runs last, with the engine's descriptors in place. A game descriptor for an ID listed above
    // goes in only after Remove has taken the engine's out.
    Project_RegisterClasses();
}
