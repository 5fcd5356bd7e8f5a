/*
 * Maps 16-bit entity class IDs to records of creation functions and uses those records to build
 * server and client entities. Registration fills two parallel arrays, one per side, that share a
 * single size and index mapping; the first record to reach a slot keeps it, so the game's classes
 * go in ahead of the engine's. Creation looks a class up and calls the function stored for the
 * source at hand: a GUID, a chunk stream or a network message. When a client gets an update for an
 * entity it can't build, it asks for a creation message, and two rotating GUID lists hold back
 * repeats. Lookups made before registration or after shutdown find nothing and return null.
 */
#include "kelto/independent/entity/kelto_entityclass_registry.h"
#include "kelto/independent/entity/container/kelto_cliententity_container.h"
#include "kelto/independent/entity/container/kelto_containerregistry.h"
#include "kelto/independent/entity/consolevar/kelto_cliententity_consolevar.h"
#include "kelto/independent/entity/consolevar/kelto_serverentity_consolevar.h"
#include "kelto/independent/entity/fmvcontroller/kelto_fmvcontroller.h"
#include "kelto/independent/entity/entitytemplate/kelto_serverentity_template.h"
#include "kelto/independent/entity/locations/gs2/kelto_servernode_gs2attractor.h"
#include "kelto/independent/entity/locations/gs2/kelto_servernode_gs2spline.h"
#include "kelto/independent/entity/locations/guardzone/kelto_servernode_guardzone.h"
#include "kelto/independent/entity/locations/orientednode/coverpointnode/kelto_servernode_coverpoint.h"
#include "kelto/independent/entity/locations/orientednode/liftnode/kelto_servernode_liftnode.h"
#include "kelto/independent/entity/locations/spline/liftspline/kelto_servernode_liftspline.h"
#include "kelto/independent/entity/spawners/kelto_cliententity_startpoint.h"
#include "kelto/independent/entity/spawners/kelto_serverentity_startpoint.h"
#include "kelto/independent/entity/spawners/kelto_serverentity_teleportdestination.h"
#include "kelto/independent/entity/intangible/kelto_serverentity_teleporter.h"
#include "kelto/independent/entity/attractors/kelto_serverentity_attractorcontroller.h"
#include "kelto/independent/entity/animation/kelto_cliententity_animpreviewobject.h"
#include "kelto/independent/entity/animation/kelto_serverentity_animpreviewobject.h"
#include "kelto/independent/entity/animation/kelto_serverentity_envtextureanimcontrol.h"
#include "kelto/independent/entity/locations/spawncontroller/kelto_servernode_spawncontroller.h"
#include "kelto/independent/entity/dynamiclight/kelto_serverentity_dynamiclight.h"
#include "kelto/independent/entity/dynamiclight/kelto_cliententity_dynamiclight.h"
#include "kelto/independent/entity/lightshaft/kelto_cliententity_lightshaft.h"
#include "kelto/independent/entity/lightshaft/kelto_serverentity_lightshaft.h"
#include "kelto/independent/entity/objective/kelto_cliententity_objective.h"
#include "kelto/independent/entity/objective/kelto_cliententity_objectivemarker.h"
#include "kelto/independent/entity/objective/kelto_serverentity_objective.h"
#include "kelto/independent/entity/objective/kelto_serverentity_objectivemarker.h"
#include "kelto/independent/entity/physicalobject/kelto_serverentity_physicalobject.h"
#include "kelto/independent/entity/triggers/flowgraphblock/kelto_serverentity_flowgraphblock.h"
#include "kelto/independent/entity/triggers/kelto_cliententity_volumetrigger.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_actiontrigger.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_proxytrigger.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_proxyvolume.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_clocktrigger.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_countedtrigger.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_logictrigger.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_splitterblock.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_timelinetrigger.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_timetrigger.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_waypointblockervolume.h"
#include "kelto/independent/entity/triggers/kelto_cliententity_debugwaypointtrigger.h"
#include "kelto/independent/entity/triggers/kelto_cliententity_lookattrigger.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_dynamicmusictrigger.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_fmvtrigger.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_lookattrigger.h"
#include "kelto/independent/entity/affector/kelto_serverentity_affector.h"
#include "kelto/independent/entity/affector/kelto_serverentity_affector_wind.h"
#include "kelto/independent/entity/intangible/kelto_serverentity_forcefield_conveyor.h"
#include "kelto/independent/entity/intangible/kelto_serverentity_physics_constraint.h"
#include "kelto/independent/entity/sound/kelto_cliententity_soundcontroller.h"
#include "kelto/independent/entity/sound/kelto_serverentity_dialoguecontroller.h"
#include "kelto/independent/entity/sound/kelto_serverentity_dialoguegraph.h"
#include "kelto/independent/entity/sound/kelto_serverentity_soundcontroller.h"
#include "kelto/independent/entity/sound/kelto_serverentity_streamingbackgroundsoundcontroller.h"
#include "kelto/independent/entity/cutscene/kelto_serverentity_cutscenecontroller.h"
#include "kelto/independent/entity/particlegenerator/kelto_cliententity_pfx_effect.h"
#include "kelto/independent/entity/particlegenerator/kelto_serverentity_pfx_effect.h"
#include "kelto/independent/entity/triggers/effectvolume/kelto_cliententity_effectvolume.h"
#include "kelto/independent/entity/triggers/effectvolume/kelto_serverentity_effectvolume.h"

#include <cstring>

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/independent/entity/kelto_entity_client.h"
#include "kelto/independent/entity/kelto_entity_server.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/network/kelto_network.h"

namespace
{
// Both arrays hold uSize pointers, and a null pointer marks a free slot. Records are owned here:
// Store allocates them and UnregisterAll deletes them.
struct RegistryState
{
    // Null until the first growth. The lookups compare an index with uSize before touching either
    // array, so uSize must be 0 whenever these are null.
    Kelto_EntityClass_Server** ppxServer = nullptr;
    Kelto_EntityClass_Client** ppxClient = nullptr;
    u32 uSize = 0;
    // Controls just the "already registered" message in Store. A refused registration returns
    // false whichever way this is set.
    bool bReporting = true;
    // The current list takes new GUIDs while the other keeps the previous period's. Both start
    // with expiry time 0, so the first request switches lists and sets a real expiry time.
    Kelto_EntityClass_RecentGuids axRecent[2] = {};
    // Stays 0 or 1, because it is only reset to 0 or flipped with an exclusive or.
    u32 uCurrentRecent = 0;
};

// The one instance behind the registry's methods, which keep their data here and not in an object.
RegistryState s;

// Returns a larger array with the old pointers at the same indices and null in the added slots,
// then frees the old array. uNewSize must not be below uOldSize, since the copy runs over uOldSize
// entries. The records stay where they are, so a record pointer handed out earlier survives
// growth, while a pointer to the array itself does not.
template <class T> T** GrowArray(T** ppxOld, u32 uOldSize, u32 uNewSize)
{
    T** ppxNew = static_cast<T**>(KELTO_ALLOCATE(sizeof(T*) * uNewSize));
    // The allocation has to be cleared because Store and the lookups read null as "not
    // registered"; leftover bytes would look like records and UnregisterAll would try to delete
    // them.
    std::memset(ppxNew, 0, sizeof(T*) * uNewSize);
    // On first use there is no old array, so there is nothing to copy or free and the result is
    // all null.
    if (ppxOld)
    {
        std::memcpy(ppxNew, ppxOld, sizeof(T*) * uOldSize);
        KELTO_DEALLOCATE(ppxOld);
    }
    return ppxNew;
}

// Looks through the first m_uNumGuids entries and no further. Lists are emptied by setting that
// count to 0, so values past it are leftovers that must not match.
bool ListHolds(const Kelto_EntityClass_RecentGuids& xList, u32 uGuid)
{
    for (u32 u = 0; u < xList.m_uNumGuids; ++u)
        if (xList.m_auGuids[u] == uGuid)
            return true;
    return false;
}
} // namespace

// Packs two ID ranges into one dense index. Engine IDs are their own index; game IDs have the top
// bit set and start at 98, because 0x8000 - 0x7F9E = 0x62. So 0x8002 lands in slot 100. An engine
// ID of 98 would share a slot with 0x8000, so adding engine classes beyond 97 means changing the
// subtracted constant too.
u32 Kelto_EntityClass_Registry::GetIndex(u16 usClassification)
{
    // Game class 0x8000 sits directly after the engine's 0 to 97.
    return (usClassification & 0x8000) ? (u32)usClassification - 0x7F9Eu : (u32)usClassification;
}

// Counts slots, including empty ones, so it is the bound for a walk over the indices and not the
// number of registered classes.
u32 Kelto_EntityClass_Registry::GetArraySize() { return s.uSize; }

// Makes room for uIndex in both arrays, even when just one side is registering, because they share
// uSize. Called only with an index at or beyond the current size, so the new size is larger than
// the old one.
void Kelto_EntityClass_Registry::Grow(u32 uIndex)
{
    // GROWTH must be at least 1 for uIndex itself to fit. Index 130 gives 130 + GROWTH slots, with
    // spare ones after it so that the next few IDs need no further reallocation.
    const u32 uNewSize = uIndex + GROWTH;
    // Both calls need the old size for their copy, so s.uSize may change only after the two arrays
    // have been replaced.
    s.ppxServer = GrowArray(s.ppxServer, s.uSize, uNewSize);
    s.ppxClient = GrowArray(s.ppxClient, s.uSize, uNewSize);
    s.uSize = uNewSize;
}

// Entry point for filling the registry. It sizes the arrays up front, so that registrations below
// INITIAL_SIZE don't trigger Grow, then adds the game's and the engine's classes. Called a second
// time without UnregisterAll in between, it leaves the existing records in place, as their slots
// are taken.
void Kelto_EntityClass_Registry::RegisterAll()
{
    // After UnregisterAll the arrays are kept at their old size, so this is skipped and the
    // emptied slots are used again.
    if (s.uSize < INITIAL_SIZE)
    {
        s.ppxServer = GrowArray(s.ppxServer, s.uSize, INITIAL_SIZE);
        s.ppxClient = GrowArray(s.ppxClient, s.uSize, INITIAL_SIZE);
        s.uSize = INITIAL_SIZE;
    }
    RegisterEngineClasses();
}

// Fills the slots by precedence: whatever Project_RegisterClasses stores first stays, and the
// engine's entry for the same ID is dropped. Server and client slots are separate, so a game class
// that registers one side alone still gets the engine's record on the other. The order within the
// engine's own list matters only if two entries share an ID and side.
void Kelto_EntityClass_Registry::RegisterEngineClasses()
{
    // The game's list first: its registrations win.
    Project_RegisterClasses();
    // The engine's attempts at IDs the game took are expected, not news.
    s.bReporting = false;
    // In these server entries the last argument is the function that RegisterUpdateMessage
    // forwards to. Passing null means that call returns false for the class.
    RegisterServerClass(KeltoEntityClass_FlowGraphBlock, "KeltoEntityClass_FlowGraphBlock",
                        &Kelto_ServerEntity_FlowGraphBlock::Create, nullptr);
    RegisterServerClass(KeltoEntityClass_FMVTrigger, "KeltoEntityClass_FMVTrigger", &Kelto_ServerEntity_FMVTrigger::Create,
                        nullptr);
    RegisterServerClass(KeltoEntityClass_LookAtTrigger, "KeltoEntityClass_LookAtTrigger",
                        &Kelto_ServerEntity_LookAtTrigger::Create, nullptr);
    RegisterServerClass(KeltoEntityClass_DebugWaypointTrigger, "KeltoEntityClass_DebugWaypointTrigger",
                        &Kelto_ServerEntity_DebugWaypointTrigger::Create, nullptr);
    RegisterServerClass(KeltoEntityClass_DynamicMusicTrigger, "KeltoEntityClass_DynamicMusicTrigger",
                        &Kelto_ServerEntity_DynamicMusicTrigger::Create, nullptr);
    RegisterServerClass(KeltoEntityClass_AnimPreviewObject, "KeltoEntityClass_AnimPreviewObject",
                        &Kelto_ServerEntity_AnimPreviewObject::Create, nullptr);
    RegisterServerClass(KeltoEntityClass_EnvTextureAnimControl, "KeltoEntityClass_EnvTextureAnimControl",
                        &Kelto_ServerEntity_EnvTextureAnimControl::Create, nullptr);
    // The game's classes 80 and 82 win.
    RegisterServerClass(KeltoEntityClass_GS2Node, "KeltoEntityClass_GS2Node", &Kelto_ServerNode_GS2Node::Create, nullptr);
    RegisterServerClass(KeltoEntityClass_GS2Spline, "KeltoEntityClass_GS2Spline", &Kelto_ServerNode_GS2Spline::Create,
                        nullptr);
    RegisterServerClass(KeltoEntityClass_GS2Attractor, "KeltoEntityClass_GS2Attractor",
                        &Kelto_ServerNode_GS2Attractor::Create, nullptr);
    // Class 83 comes through the container registry, whose creator the game replaces.
    RegisterServerClass(KeltoEntityClass_Container, "KeltoEntityClass_Container", &Kelto_ContainerRegistry::CreateServerEntity,
                        nullptr);
    RegisterServerClass(KeltoEntityClass_Node, "KeltoEntityClass_Node", &Kelto_ServerEntity_Node::Create, nullptr);
    RegisterServerClass(KeltoEntityClass_OrientedNode, "KeltoEntityClass_OrientedNode",
                        &Kelto_ServerNode_OrientedNode::Create, nullptr);
    RegisterServerClass(KeltoEntityClass_CoverpointNode, "KeltoEntityClass_CoverpointNode",
                        &Kelto_ServerNode_Coverpoint::Create, nullptr);
    RegisterServerClass(KeltoEntityClass_GuardZone, "KeltoEntityClass_GuardZone", &Kelto_ServerNode_GuardZone::Create,
                        nullptr);
    // The game's 89 and 90 win.
    RegisterServerClass(KeltoEntityClass_SpawnController, "KeltoEntityClass_SpawnController",
                        &Kelto_ServerNode_SpawnController::Create, nullptr);
    RegisterServerClass(KeltoEntityClass_SpawnPoint, "KeltoEntityClass_SpawnPoint", &Kelto_ServerNode_SpawnPoint::Create,
                        nullptr);
    RegisterServerClass(KeltoEntityClass_StartPoint, "KeltoEntityClass_StartPoint", &Kelto_ServerEntity_StartPoint::Create,
                        nullptr);
    RegisterServerClass(KeltoEntityClass_Spline, "KeltoEntityClass_Spline", &Kelto_ServerNode_Spline::Create, nullptr);
    RegisterServerClass(KeltoEntityClass_LiftNode, "KeltoEntityClass_LiftNode", &Kelto_ServerNode_LiftNode::Create,
                        nullptr);
    RegisterServerClass(KeltoEntityClass_LiftSpline, "KeltoEntityClass_LiftSpline", &Kelto_ServerNode_LiftSpline::Create,
                        nullptr);
    RegisterServerClass(KeltoEntityClass_TeleportDestination, "KeltoEntityClass_TeleportDestination",
                        &Kelto_ServerEntity_TeleportDestination::Create, nullptr);
    RegisterServerClass(KeltoEntityClass_Teleporter, "KeltoEntityClass_Teleporter", &Kelto_ServerEntity_Teleporter::Create,
                        nullptr);
    RegisterServerClass(KeltoEntityClass_AttractorController, "KeltoEntityClass_AttractorController",
                        &Kelto_ServerEntity_AttractorController::Create, nullptr);
    // The game's class 2 wins.
    RegisterServerClass(KeltoEntityClass_PhysicalObject, "KeltoEntityClass_PhysicalObject",
                        &Kelto_ServerEntity_PhysicalObject::Create, nullptr);
    RegisterServerClass(KeltoEntityClass_FMVController, "KeltoEntityClass_FMVController", &Kelto_ServerEntity_FMVController::Create,
                        nullptr);
    RegisterServerClass(KeltoEntityClass_FMVSpeaker, "KeltoEntityClass_FMVSpeaker", &Kelto_ServerEntity_FMVSpeaker::Create, nullptr);
    RegisterServerClass(KeltoEntityClass_ConsoleVar, "KeltoEntityClass_ConsoleVar",
                        &Kelto_ServerEntity_ConsoleVar::Create, nullptr);
    RegisterServerClass(KeltoEntityClass_TimeTrigger, "KeltoEntityClass_TimeTrigger",
                        &Kelto_ServerEntity_TimeTrigger::Create, nullptr);
    RegisterServerClass(KeltoEntityClass_TimelineTrigger, "KeltoEntityClass_TimelineTrigger",
                        &Kelto_ServerEntity_TimelineTrigger::Create, nullptr);
    RegisterServerClass(KeltoEntityClass_SplitterBlock, "KeltoEntityClass_SplitterBlock",
                        &Kelto_ServerEntity_SplitterBlock::Create, nullptr);
    RegisterServerClass(KeltoEntityClass_CountedTrigger, "KeltoEntityClass_CountedTrigger",
                        &Kelto_ServerEntity_CountedTrigger::Create, nullptr);
    RegisterServerClass(KeltoEntityClass_ClockTrigger, "KeltoEntityClass_ClockTrigger",
                        &Kelto_ServerEntity_ClockTrigger::Create, nullptr);
    RegisterServerClass(KeltoEntityClass_LogicTrigger, "KeltoEntityClass_LogicTrigger",
                        &Kelto_ServerEntity_LogicTrigger::Create, nullptr);
    RegisterServerClass(KeltoEntityClass_ActionTrigger, "KeltoEntityClass_ActionTrigger",
                        &Kelto_ServerEntity_ActionTrigger::Create, nullptr);
    RegisterServerClass(KeltoEntityClass_ProxyTrigger, "KeltoEntityClass_ProxyTrigger",
                        &Kelto_ServerEntity_ProxyTrigger::Create, nullptr);
    RegisterServerClass(KeltoEntityClass_ProxyVolume, "KeltoEntityClass_ProxyVolume",
                        &Kelto_ServerEntity_ProxyVolume::Create, nullptr);
    RegisterServerClass(KeltoEntityClass_Template, "KeltoEntityClass_Template", &Kelto_ServerEntity_Template::Create,
                        nullptr);
    RegisterServerClass(KeltoEntityClass_LightShaft, "KeltoEntityClass_LightShaft", &Kelto_ServerEntity_LightShaft::Create,
                        nullptr);
    // One of the two engine classes, with Objective, that supply a function for registering an
    // update message, so RegisterUpdateMessage has something to call for them.
    RegisterServerClass(KeltoEntityClass_DynamicLight, "KeltoEntityClass_DynamicLight",
                        &Kelto_ServerEntity_DynamicLight::Create, &Kelto_ServerEntity_DynamicLight::RegisterNetMsg);
    // The game's marker wins.
    RegisterServerClass(KeltoEntityClass_ObjectiveMarker, "KeltoEntityClass_ObjectiveMarker",
                        &Kelto_ServerEntity_ObjectiveMarker::Create, nullptr);
    RegisterServerClass(KeltoEntityClass_Objective, "KeltoEntityClass_Objective", &Kelto_ServerEntity_Objective::Create,
                        &Kelto_ServerEntity_Objective::RegisterNetMsg);
    RegisterServerClass(KeltoEntityClass_WaypointBlockerVolume, "KeltoEntityClass_WaypointBlockerVolume",
                        &Kelto_ServerEntity_WaypointBlockerVolume::Create, nullptr);
    RegisterServerClass(KeltoEntityClass_Affector, "KeltoEntityClass_Affector", &Kelto_ServerEntity_Affector::Create,
                        nullptr);
    RegisterServerClass(KeltoEntityClass_Affector_Wind, "KeltoEntityClass_Affector_Wind",
                        &Kelto_ServerEntity_Affector_Wind::Create, nullptr);
    RegisterServerClass(KeltoEntityClass_ForceField_Conveyor, "KeltoEntityClass_ForceField_Conveyor",
                        &Kelto_ServerEntity_ForceField_Conveyor::Create, nullptr);
    RegisterServerClass(KeltoEntityClass_Physics_OneBodyConstraint, "KeltoEntityClass_Physics_OneBodyConstraint",
                        &Kelto_ServerEntity_Physics_Constraint_OneBody::Create, nullptr);
    RegisterServerClass(KeltoEntityClass_Physics_TwoBodyConstraint, "KeltoEntityClass_Physics_TwoBodyConstraint",
                        &Kelto_ServerEntity_Physics_Constraint_TwoBody::Create, nullptr);
    RegisterServerClass(KeltoEntityClass_SoundController, "KeltoEntityClass_SoundController",
                        &Kelto_ServerEntity_SoundController::Create, nullptr);
    RegisterServerClass(KeltoEntityClass_StreamingBackgroundSoundController,
                        "KeltoEntityClass_StreamingBackgroundSoundController",
                        &Kelto_ServerEntity_StreamingBackgroundSoundController::Create, nullptr);
    RegisterServerClass(KeltoEntityClass_DialogueController, "KeltoEntityClass_DialogueController",
                        &Kelto_ServerEntity_DialogueController::Create, nullptr);
    RegisterServerClass(KeltoEntityClass_DialogueGraph, "KeltoEntityClass_DialogueGraph",
                        &Kelto_ServerEntity_DialogueGraph::Create, nullptr);
    RegisterServerClass(KeltoEntityClass_EffectVolume, "KeltoEntityClass_EffectVolume",
                        &Kelto_ServerEntity_EffectVolume::Create, nullptr);
    RegisterServerClass(KeltoEntityClass_CutsceneController, "KeltoEntityClass_CutsceneController",
                        &Kelto_ServerEntity_CutsceneController::Create, nullptr);
    RegisterServerClass(KeltoEntityClass_PFX_Effect, "KeltoEntityClass_PFX_Effect", &Kelto_ServerEntity_PFX_Effect::Create,
                        nullptr);
    // The three function arguments of a client entry are, in order, create from update message,
    // create from create message and create from chunk. With just the middle one set, as here, a
    // chunk yields null, a creation message builds the entity, and an update for an entity that
    // needs creating leads to a request for its creation message.
    RegisterClientClass(KeltoEntityClass_LookAtTrigger, "KeltoEntityClass_LookAtTrigger", nullptr,
                        &Kelto_ClientEntity_LookAtTrigger::CreateFromCreateMessage, nullptr);
    RegisterClientClass(KeltoEntityClass_DebugWaypointTrigger, "KeltoEntityClass_DebugWaypointTrigger", nullptr,
                        &Kelto_ClientEntity_DebugWaypointTrigger::CreateFromCreateMessage, nullptr);
    // A chunk-only entry: CreateClientEntityFromChunk can build it, but an update message is
    // refused with false and no request, and a creation message hits the assert in
    // HandleClientCreationMessage.
    RegisterClientClass(KeltoEntityClass_AnimPreviewObject, "KeltoEntityClass_AnimPreviewObject", nullptr, nullptr,
                        &Kelto_ClientEntity_AnimPreviewObject::CreateFromChunk);
    // The client side names its creation function directly, while the server entry for this class
    // goes through Kelto_ContainerRegistry.
    RegisterClientClass(KeltoEntityClass_Container, "KeltoEntityClass_Container", nullptr,
                        &Kelto_ClientEntity_Container::CreateFromCreateMsg, nullptr);
    RegisterClientClass(KeltoEntityClass_DynamicLight, "KeltoEntityClass_DynamicLight", nullptr,
                        &Kelto_ClientEntity_DynamicLight::CreateFromCreateMessage, nullptr);
    RegisterClientClass(KeltoEntityClass_LightShaft, "KeltoEntityClass_LightShaft", nullptr,
                        &Kelto_ClientEntity_LightShaft::CreateFromCreateMessage, nullptr);
    RegisterClientClass(KeltoEntityClass_FMVController, "KeltoEntityClass_FMVController", nullptr, nullptr,
                        &Kelto_ClientEntity_FMVController::CreateFromChunk);
    RegisterClientClass(KeltoEntityClass_ConsoleVar, "KeltoEntityClass_ConsoleVar", nullptr, nullptr,
                        &Kelto_ClientEntity_ConsoleVar::CreateFromChunk);
    // The game's client volume trigger wins.
    RegisterClientClass(KeltoEntityClass_VolumeTrigger, "KeltoEntityClass_VolumeTrigger", nullptr,
                        &Kelto_ClientEntity_VolumeTrigger::CreateFromCreateMessage, nullptr);
    RegisterClientClass(KeltoEntityClass_FMVSpeaker, "KeltoEntityClass_FMVSpeaker", nullptr, nullptr,
                        &Kelto_ClientEntity_FMVSpeaker::CreateFromChunk);
    RegisterClientClass(KeltoEntityClass_StartPoint, "KeltoEntityClass_StartPoint", nullptr, nullptr,
                        &Kelto_ClientEntity_StartPoint::CreateFromChunk);
    // The game's marker wins.
    RegisterClientClass(KeltoEntityClass_ObjectiveMarker, "KeltoEntityClass_ObjectiveMarker", nullptr,
                        &Kelto_ClientEntity_ObjectiveMarker::CreateFromCreateMessage, nullptr);
    RegisterClientClass(KeltoEntityClass_Objective, "KeltoEntityClass_Objective", nullptr,
                        &Kelto_ClientEntity_Objective::CreateFromCreateMessage, nullptr);
    RegisterClientClass(KeltoEntityClass_SoundController, "KeltoEntityClass_SoundController", nullptr, nullptr,
                        &Kelto_ClientEntity_SoundController::CreateFromChunk);
    RegisterClientClass(KeltoEntityClass_EffectVolume, "KeltoEntityClass_EffectVolume", nullptr,
                        &Kelto_ClientEntity_EffectVolume::CreateFromCreateMessage, nullptr);
    RegisterClientClass(KeltoEntityClass_PFX_Effect, "KeltoEntityClass_PFX_Effect", nullptr,
                        &Kelto_ClientEntity_PFX_Effect::CreateFromCreateMessage, nullptr);
    // Must be switched back on, or clashes in later registrations would go by without a message.
    s.bReporting = true;
}

namespace
{
// Stores a copy of the record in its slot unless the slot is taken.
template <class T> bool Store(T** ppxArray, u32 uIndex, const T& xRecord, const char* szKind, bool bReporting)
{
    // First come, first served: a taken slot is left alone and the new record is dropped.
    // Replacing a class therefore means registering earlier, or clearing the registry first.
    if (ppxArray[uIndex])
    {
        // The name may be null, and printing a null string through %s is undefined, so an empty
        // string stands in for it.
        if (bReporting)
            Kelto_DebugPrintf("%s entity class '%s' (#%d) already registered with registry, ignoring.\n", szKind,
                              xRecord.m_szName ? xRecord.m_szName : "", (int)xRecord.m_uClassID);
        return false;
    }
    // The record is copied to the heap because the callers pass a temporary. Should the allocation
    // yield null, the slot stays free and the result is false, the same value a taken slot gives.
    T* pxRecord = KELTO_NEW T(xRecord);
    ppxArray[uIndex] = pxRecord;
    return pxRecord != nullptr;
}
} // namespace

// Returns true only when a new record was stored. The record keeps the szName pointer and not the
// text, so the string has to outlive the registration; the string literals used above do.
bool Kelto_EntityClass_Registry::RegisterServerClass(u32 uClassID, const char* szName,
                                                     Kelto_EntityClass_CreateServerFn pfnCreate,
                                                     Kelto_EntityClass_RegisterUpdateMessageFn pfnRegisterUpdateMessage)
{
    // The slot comes from the low 16 bits, matching the u16 that the lookups take, while the
    // record keeps the full uClassID for its messages.
    const u32 uIndex = GetIndex((u16)uClassID);
    if (uIndex >= s.uSize)
        Grow(uIndex);
    return Store(s.ppxServer, uIndex, Kelto_EntityClass_Server{uClassID, szName, pfnCreate, pfnRegisterUpdateMessage},
                 "Server", s.bReporting);
}

// Works like the server version but fills the client array. The function pointers may be null, and
// which of them are set decides what HandleClientCreationMessage and CreateClientEntityFromChunk
// can do with the class.
bool Kelto_EntityClass_Registry::RegisterClientClass(u32 uClassID, const char* szName,
                                                     Kelto_EntityClass_CreateFromMessageFn pfnCreateFromUpdateMsg,
                                                     Kelto_EntityClass_CreateFromMessageFn pfnCreateFromCreateMsg,
                                                     Kelto_EntityClass_CreateFromChunkFn pfnCreateFromChunk)
{
    const u32 uIndex = GetIndex((u16)uClassID);
    if (uIndex >= s.uSize)
        Grow(uIndex);
    return Store(s.ppxClient, uIndex,
                 Kelto_EntityClass_Client{uClassID, szName, pfnCreateFromUpdateMsg, pfnCreateFromCreateMsg,
                                          pfnCreateFromChunk},
                 "Client", s.bReporting);
}

// Returns null both for an ID past the end of the array and for an empty slot, so callers need a
// single test. The pointer is good until UnregisterAll or Shutdown deletes the record; growing the
// array doesn't affect it.
const Kelto_EntityClass_Server* Kelto_EntityClass_Registry::GetServerClass(u16 usClassification)
{
    const u32 uIndex = GetIndex(usClassification);
    return uIndex < s.uSize ? s.ppxServer[uIndex] : nullptr;
}

const Kelto_EntityClass_Client* Kelto_EntityClass_Registry::GetClientClass(u16 usClassification)
{
    const u32 uIndex = GetIndex(usClassification);
    return uIndex < s.uSize ? s.ppxClient[uIndex] : nullptr;
}

// Prefers the server record's name and falls back to the client's. When neither side has a name it
// returns false and leaves rszName as it was, so callers must check the result before using it.
bool Kelto_EntityClass_Registry::GetClassName(u16 usClassification, const char*& rszName)
{
    const Kelto_EntityClass_Server* pxServer = GetServerClass(usClassification);
    if (pxServer && pxServer->m_szName)
    {
        rszName = pxServer->m_szName;
        return true;
    }
    // Some classes may have a client record alone: the engine list above registers VolumeTrigger
    // on the client side and not on the server side.
    const Kelto_EntityClass_Client* pxClient = GetClientClass(usClassification);
    if (pxClient && pxClient->m_szName)
    {
        rszName = pxClient->m_szName;
        return true;
    }
    return false;
}

// Treats two failures differently: an unknown class gives null silently, while a class registered
// without a server function also raises an assert, as that points to an incomplete registration.
// Otherwise the result is whatever the class's function returns.
Kelto_Entity_Server* Kelto_EntityClass_Registry::CreateServerEntity(u16 usClassification, u32 uGuid)
{
    const Kelto_EntityClass_Server* pxClass = GetServerClass(usClassification);
    if (!pxClass)
        return nullptr;
    if (!pxClass->m_pfnCreateServer)
    {
        KELTO_ASSERTF(false, "No creation server function set for entity class '%s' (%d).",
                      pxClass->m_szName ? pxClass->m_szName : "", (int)pxClass->m_uClassID);
        return nullptr;
    }
    return pxClass->m_pfnCreateServer(uGuid);
}

// Creates the entity first and then lets it read its own data. If creation fails the stream isn't
// touched, so a caller that goes on reading must skip the entity's data itself.
Kelto_Entity_Server* Kelto_EntityClass_Registry::CreateServerEntityFromChunk(u16 usClassification, u32 uGuid,
                                                                            Kelto_Chunk_Stream& xStream)
{
    Kelto_Entity_Server* pxEntity = CreateServerEntity(usClassification, uGuid);
    if (pxEntity)
        pxEntity->ReadFromChunkStream(xStream);
    return pxEntity;
}

// Unlike the server path, the stream goes straight into the creation function, which does the
// reading as part of building the entity. A missing function is an ordinary case here, since many
// client classes come by message, so it gives null with no assert.
Kelto_Entity_Client* Kelto_EntityClass_Registry::CreateClientEntityFromChunk(u16 usClassification, u32 uGuid,
                                                                            Kelto_Chunk_Stream& xStream)
{
    const Kelto_EntityClass_Client* pxClass = GetClientClass(usClassification);
    if (!pxClass || !pxClass->m_pfnCreateFromChunk)
        return nullptr;
    return pxClass->m_pfnCreateFromChunk(uGuid, xStream);
}

// True means the message was dealt with: an entity was built, or the update led to the request
// step. False means an unregistered class, a missing creation function, a creation that returned
// null or a message ID other than the two handled. pxMessage must not be null.
bool Kelto_EntityClass_Registry::HandleClientCreationMessage(Kelto_Message* pxMessage)
{
    const Kelto_EntityClass_Client* pxClass = GetClientClass(pxMessage->GetEntityClassification());
    if (!pxClass)
        return false;
    Kelto_Entity_Client* pxEntity = nullptr;
    switch (pxMessage->GetID())
    {
    case KELTO_MSG_CLIENTUPDATE:
        // This function is optional and may itself return null; both cases fall through to the
        // request below. The engine's own entries all leave it null.
        if (pxClass->m_pfnCreateFromUpdateMsg)
            pxEntity = pxClass->m_pfnCreateFromUpdateMsg(pxMessage);
        if (!pxEntity)
        {
            // Asking for a creation message is pointless if the class couldn't use one, so the
            // update is refused instead.
            if (!pxClass->m_pfnCreateFromCreateMsg)
                return false;
            // The result is ignored on purpose of the return value: a request held back as a
            // repeat still counts as a handled update, and true goes back to the caller either
            // way.
            RequestCreateMessageOnce(pxMessage);
            return true;
        }
        break;
    case KELTO_MSG_CLIENTCREATE:
        // A creation message for a class that can't use one is a registration error, so it
        // asserts, whereas the update case above returns quietly.
        if (!pxClass->m_pfnCreateFromCreateMsg)
        {
            KELTO_ASSERTF(false,
                          "No create-from-create-message function set for entity class '%s' (%d). Couldn't handle "
                          "creation message.",
                          pxClass->m_szName ? pxClass->m_szName : "", (int)pxClass->m_uClassID);
            return false;
        }
        pxEntity = pxClass->m_pfnCreateFromCreateMsg(pxMessage);
        if (!pxEntity)
            return false;
        break;
    default:
        return false;
    }
    // Both ways of reaching this point leave pxEntity non-null. An entity that arrives once the
    // system has done its post-create pass needs its own call here; before that, the call is
    // skipped. The entity is looked up by GUID, so one the system can't find is left alone and the
    // result is still true.
    if (Kelto_Entity_System::HasDonePostCreateInitialise())
        if (Kelto_Entity_Client* pxFound = Kelto_Entity_System::FindClientEntity(pxEntity->GetGuid(), false))
            pxFound->PostCreateInitialise();
    return true;
}

// Forwards to the function given at registration and returns its answer. False also covers an
// unknown class and one registered with a null function.
bool Kelto_EntityClass_Registry::RegisterUpdateMessage(u16 usMessageID, u16 usClassification)
{
    const Kelto_EntityClass_Server* pxClass = GetServerClass(usClassification);
    if (!pxClass || !pxClass->m_pfnRegisterUpdateMessage)
        return false;
    return pxClass->m_pfnRegisterUpdateMessage(usMessageID, usClassification);
}

// Sends a request for an entity's creation message unless its GUID is in either recent list. With
// a period of 1000 ms, say list 0 expires at 1000 and GUID 7 is added at 900. A call at 1100 makes
// list 1 current until 2100 but keeps list 0, so GUID 7 is still held back at 1500. A call at 2100
// returns to list 0 and empties it, and GUID 7 can be requested again.
bool Kelto_EntityClass_Registry::RequestCreateMessageOnce(const Kelto_Message* pxMessage)
{
    const u32 uGuid = pxMessage->GetFromGuid();
    const u32 uNow = Kelto_Timers::GetMSecsSinceStart();
    Kelto_EntityClass_RecentGuids* pxCurrent = &s.axRecent[s.uCurrentRecent];
    // Expiry is checked only when a request comes in, so a list can be well past its time before
    // anything switches it.
    if (uNow >= pxCurrent->m_uExpiryTime)
    {
        // A list that would itself have expired by now, had requests kept coming, no
        // longer holds anything back: a GUID waits 1 to 2 seconds, never longer.
        if (uNow >= pxCurrent->m_uExpiryTime + RECENT_REQUEST_MSECS)
            pxCurrent->m_uNumGuids = 0;
        // The flip picks the older list, which is emptied and given a new period. The list just
        // left keeps its GUIDs unless it was cleared above, which is what stops a GUID added
        // shortly before the switch from being requested again at once.
        s.uCurrentRecent ^= 1;
        pxCurrent = &s.axRecent[s.uCurrentRecent];
        pxCurrent->m_uNumGuids = 0;
        pxCurrent->m_uExpiryTime = uNow + RECENT_REQUEST_MSECS;
    }
    // Both lists have to be searched, as the previous one still counts. This comes after the
    // switch so that expired entries are already gone.
    if (ListHolds(s.axRecent[0], uGuid) || ListHolds(s.axRecent[1], uGuid))
        return false;
    // The GUID is noted before the message is allocated, so a failed allocation also holds it back
    // until its list is emptied. With a full list the GUID isn't stored; if execution continues
    // past the assert the request still goes out, and a later update may send another.
    if (pxCurrent->m_uNumGuids < uKELTO_MAX_RECENT_GUIDS)
        pxCurrent->m_auGuids[pxCurrent->m_uNumGuids++] = uGuid;
    else
        KELTO_ASSERT(false, "recent guid list size too small");

    Kelto_Message* pxRequest =
        Kelto_Network::AllocateMessage(KELTO_MSG_CLIENT_REQUESTCREATEMSG, 0, pxMessage->GetEntityClassification());
    if (!pxRequest)
        return false;
    // The update came from the entity's GUID, so the request is addressed to that GUID, with this
    // client's initial GUID as the sender.
    pxRequest->SetToGuid(uGuid);
    pxRequest->SetFromGuid(Kelto_Network::GetInitialClientGuid());
    Kelto_Network::SendMessage(pxRequest, true, true);
    return true;
}

// Forgets all recent requests, so any GUID may be asked for again at once, and starts a fresh
// period from the current time with list 0 as the current one.
void Kelto_EntityClass_Registry::ResetRecentCreateRequests()
{
    const u32 uNow = Kelto_Timers::GetMSecsSinceStart();
    s.uCurrentRecent = 0;
    for (Kelto_EntityClass_RecentGuids& rxList : s.axRecent)
    {
        rxList.m_uNumGuids = 0;
        rxList.m_uExpiryTime = uNow + RECENT_REQUEST_MSECS;
    }
}

// Deletes the records but keeps the arrays and their size, so RegisterAll can fill them again
// without allocating new arrays. Pointers obtained from GetServerClass or GetClientClass are
// invalid afterwards.
void Kelto_EntityClass_Registry::UnregisterAll()
{
    for (u32 u = 0; u < s.uSize; ++u)
    {
        // Deleting a null pointer does nothing, so empty slots need no test. Setting the slot to
        // null afterwards marks it free again for Store and keeps the lookups from returning a
        // deleted record.
        delete s.ppxServer[u];
        s.ppxServer[u] = nullptr;
        delete s.ppxClient[u];
        s.ppxClient[u] = nullptr;
    }
    // The request history goes with the classes. This reads Kelto_Timers, so the timers must still
    // be usable when UnregisterAll or Shutdown runs.
    ResetRecentCreateRequests();
}

// Frees everything the registry holds. The records must go first, because UnregisterAll reaches
// them through the arrays that are freed next. A second call finds null arrays and size 0 and has
// nothing to free.
void Kelto_EntityClass_Registry::Shutdown()
{
    UnregisterAll();
    if (s.ppxServer)
        KELTO_DEALLOCATE(s.ppxServer);
    if (s.ppxClient)
        KELTO_DEALLOCATE(s.ppxClient);
    s.ppxServer = nullptr;
    s.ppxClient = nullptr;
    // With size 0 the lookups return null without reading the freed arrays, and a later
    // registration allocates new ones from scratch.
    s.uSize = 0;
}
