/*
 * Runs the engine's two start-up stages, its level reset and its shutdown as four constant tables
 * of named steps. Each entry point hands its table to RunTable, which calls the operations from
 * top to bottom, so a row's position is what says which others it may rely on. The small functions
 * ahead of the tables adapt operations or join those that share a row. An observer can hear each
 * step's name before it runs, and GetTable shows the rows without running them. The rest checks
 * type sizes, forwards quit requests and handles the modification record in a chunk stream.
 */
#include "kelto/independent/core/kelto_core.h"

#include "kelto/independent/rendering/kelto_carpet_meshmanager.h"
#include "kelto/independent/fsfx/kelto_fsfx_system.h"
#include "kelto/independent/core/maths/kelto_los.h"

#include <string>

#include "kelto/independent/animation/kelto_animation_system.h"
#include "kelto/independent/animation/kelto_textureanimation.h"
#include "kelto/independent/animation/compoundanimation/kelto_compoundanimation_system.h"
#include "kelto/independent/ai/kelto_ai_navigation_system.h"
#include "kelto/independent/attractors/kelto_attractor_system.h"
#include "kelto/independent/affectors/kelto_affector_system.h"
#include "kelto/independent/specialfx/kelto_specialfx_system.h"
#include "kelto/independent/specialfx/kelto_lightshaft_system.h"
#include "kelto/independent/specialfx/kelto_staticcorona_system.h"
#include "kelto/independent/blackboard/kelto_blackboard_system.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/events/kelto_event_system.h"
#include "kelto/independent/entity/container/kelto_container_system.h"
#include "kelto/independent/entity/physicalobject/kelto_physicalobject_engineattachmentsystems.h"
#include "kelto/independent/entity/dynamiclight/kelto_cliententity_dynamiclight.h"
#include "kelto/independent/core/kelto_classifiedlist_system.h"
#include "kelto/independent/core/kelto_functionsequencer.h"
#include "kelto/independent/core/kelto_hashedlocalisedtext.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_localisedtext.h"
#include "kelto/independent/core/kelto_material_system.h"
#include "kelto/independent/core/kelto_materialresponse_system.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_texture_management.h"
#include "kelto/independent/core/kelto_texture_streaming.h"
#include "kelto/independent/core/kelto_tiledtexture_management.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/core/resources/kelto_resourceset.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/kelto_entityclass_registry.h"
#include "kelto/independent/entity/kelto_staticmessage.h"
#include "kelto/independent/entity/triggers/kelto_cliententity_debugwaypointtrigger.h"
#include "kelto/independent/core/resources/kelto_resourcesystem.h"
#include "kelto/independent/core/threads/kelto_tasksystem.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/fileaccess/kelto_fileaccess.h"
#include "kelto/independent/guimenu/kelto_guimenu_fmvmanager.h"
#include "kelto/independent/guimenu/kelto_guimenu_root.h"
#include "kelto/independent/guimenu/kelto_guimenu_system.h"
#include "kelto/independent/input/kelto_controlmanager.h"
#include "kelto/independent/input/kelto_input.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/light/kelto_gi_solution.h"
#include "kelto/independent/light/kelto_photon_system.h"
#include "kelto/independent/network/dlc/kelto_dlc_system.h"
#include "kelto/independent/network/kelto_netdebug.h"
#include "kelto/independent/network/online/kelto_leaderboards.h"
#include "kelto/independent/network/online/kelto_lobbysystem.h"
#include "kelto/independent/network/online/kelto_netlinkmanager.h"
#include "kelto/independent/animation/ik/kelto_animation_ik_template.h"
#include "kelto/independent/camera/kelto_camera.h"
#include "kelto/independent/camera/kelto_flycam.h"
#include "kelto/independent/shakes/kelto_shake_system.h"
#include "kelto/independent/sound/kelto_audio_systems_manager.h"
#include "kelto/independent/facialanimation/kelto_facialanimation_system.h"
#include "kelto/independent/debugging/kelto_debugoverlay.h"
#include "kelto/independent/debugging/kelto_debugtext.h"
#include "kelto/independent/debugging/kelto_profiling_system.h"
#include "kelto/independent/mesh/kelto_env_system.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "kelto/independent/rendering/kelto_primitiverender.h"
#include "kelto/independent/rendering/kelto_modulelist.h"
#include "kelto/independent/rendering/kelto_deferredshading.h"
#include "kelto/independent/rendering/kelto_fontteletype.h"
#include "kelto/independent/teleport/kelto_teleport_system.h"
#include "kelto/independent/visibility/kelto_visibility_system.h"
#include "kelto/pc-cli/core/kelto_platform_core.h"
#include "kelto/pc-cli/core/kelto_platform_enginehooks.h"
#include "kelto/pc-cli/rendering/kelto_platform_renderhooks.h"
#include "kelto/independent/network/kelto_netmsg_system.h"
#include "kelto/independent/cutscene/kelto_cutscene_system.h"
#include "kelto/independent/cutscene/kelto_fmvsubtitles.h"
#include "kelto/independent/fmv/kelto_fmv.h"
#include "kelto/independent/fmv/kelto_videototexture_system.h"
#include "kelto/independent/specialfx/kelto_collisionfx_system.h"
#include "project/vesk/core/vesk_system.h"

// The static globals of the frame sequences: the render sequence first.
Kelto_FunctionSequencer RenderSequence;
// Objects at this level in one source file are constructed in the order of their definitions and
// destroyed in reverse, so this one is built after RenderSequence and destroyed before it.
// Swapping the two lines would swap both orders.
Kelto_FunctionSequencer UpdateSequence;

namespace
{
// Null until the project sets it through SetRequestQuitFunction; until then RequestQuit has
// nothing to call and asserts.
Kelto_Core::RequestQuitFunction g_pfnRequestQuit = nullptr;
// Null means that nobody is told about the steps. The tables run the same either way.
Kelto_Core::StepObserver g_pfnStepObserver = nullptr;

// A row with this operation still counts towards its table's size and is still announced to the
// observer, unlike a row with a null operation, which RunTable passes over in silence.
void EmptyCoreHook() {}
// Does as little as EmptyCoreHook, but serves the rows named for the game, so one kind can be
// given work without touching the other.
void EmptyGameHook() {}
// No console I/O buffer exists beside the console's display on this platform, so its start, level reset and
// release have nothing to do; the display itself is reset by Kelto_CommandConsole::Reset and deleted by
// Kelto_CommandConsole::Shutdown.
void ConsoleIOBufferInitialise() {}
// Its row in the level reset comes well after that of Kelto_CommandConsole::ResetForLevel, so work
// added here would find the display already reset.
void ConsoleIOBufferReset() {}
// Its row comes before that of Kelto_CommandConsole::Shutdown, so work added here would still run
// ahead of the console's own end.
void ConsoleIOBufferShutdown() {}

// Passes the help request in and the result out unchanged, so both cases are decided in
// Kelto_Assert_EnableCommand.
bool AssertsEnableCommand(bool bHelp)
{
    return Kelto_Assert_EnableCommand(bHelp);
}

// Third row of the first stage. It must stay below the console's own Initialise, the second row,
// because it adds a command to that console.
void RegisterCoreCommands()
{
    Kelto_CommandConsole::AddCmd_Void(u"Asserts.Enable", &AssertsEnableCommand);
}
// A command is called in two ways: with bHelp set it only describes itself, otherwise it does its
// work. A new command must keep the two apart, or asking for help would already write the dump.
bool DumpMallocInfoCommand(bool bHelp)
{
    // The text is an argument to %s and not the format itself, so a percent sign added to it would
    // print as it stands.
    if (bHelp)
        Kelto_CommandConsole::Printf_Wide(u"%s", u"Dumps ALL of the current memory-allocations to \"Logfiles\\MallocInfo.txt\".");
    else
        Kelto_MemoryManagement_DumpMallocInfo(nullptr, nullptr, KELTO_MALLOCDUMP_CONSOLE_COLUMNS);
    return true;
}

// Follows the same help-or-work pattern as DumpMallocInfoCommand, but the summary call takes no
// choice of columns.
bool DumpMallocSummaryCommand(bool bHelp)
{
    if (bHelp)
        Kelto_CommandConsole::Printf_Wide(u"%s",
                                          u"Dumps a summary of memory-allocations to  \"Logfiles\\MallocSummary.txt\".");
    else
        Kelto_MemoryManagement_DumpMallocSummary(nullptr, nullptr);
    return true;
}

// This and the next registration have a row each, so the observer hears of them as two separate
// steps.
void RegisterDumpMallocInfo()
{
    Kelto_CommandConsole::AddCmd_Void(u"Memory.DumpMallocInfo", &DumpMallocInfoCommand);
}
void RegisterDumpMallocSummary()
{
    Kelto_CommandConsole::AddCmd_Void(u"Memory.DumpMallocSummary", &DumpMallocSummaryCommand);
}
// Gives the table an operation that can be called without arguments.
void MathsInitialise() { Kelto_Maths::Initialise(); }
// The carpet meshes belong to the render back end: they start, reset and stop with it.
void PrimitiveRenderInitialise()
{
    // The primitive renderer starts before the carpet meshes. At the other end
    // RenderShutdownBegin, the first row of the shutdown, stops the meshes, while
    // Kelto_Primitive_Render::Shutdown comes near the end, so the meshes' lifetime lies inside the
    // renderer's.
    Kelto_Primitive_Render::Initialise();
    Kelto_Carpet_MeshManager::Initialise();
}
// At a level reset the platform's hook runs first and the meshes follow, the opposite of the order
// in RenderShutdownBegin.
void RenderLevelReset()
{
    Platform_LevelResetHook();
    Kelto_Carpet_MeshManager::ResetForLevel();
}
void RenderShutdownBegin()
{
    // The meshes stop before the platform's shutdown hook runs, so they are not left in use when
    // that hook begins its work.
    Kelto_Carpet_MeshManager::Shutdown();
    Platform_ShutdownBeginHook();
}
// Physical objects, their attachments and pickups show containers through the engine's own
// attachment systems from the container system's start on.
void ContainerSystemInitialise()
{
    // The container system has to be started before the attachment systems that show containers
    // through it are installed, which is why the two calls share one row in this order.
    Kelto_Container_System::Initialise();
    Kelto_PhysicalObject_EngineAttachmentSystems::Install();
}

// The game's AI system object creates and destroys the squads' record pools with the AI.
void AIFrameworkInitialise() { Vesk_System::Initialise(); }
// The start-up table puts this system after the blackboard and navigation systems, and the
// shutdown table ends it before both, so it runs only while they do. Keep that nesting when moving
// any of the three rows.
void AIFrameworkShutdown() { Vesk_System::Shutdown(); }
// The level's lighting samples share the lights' rows. The client dynamic lights
// reach their photons through the lighting they find installed.
void PhotonSystemInitialise()
{
    // Three parts start in the order of their dependence: the photons, then the lighting solution
    // that shares their rows, then the link from the client dynamic lights. PhotonSystemShutdown
    // undoes them in exact reverse.
    Kelto_Photon_System::Initialise();
    Kelto_GI_Solution::Initialise();
    Kelto_ClientEntity_DynamicLight::InstallPhotonLighting();
}
void PhotonSystemReset()
{
    // The photons are reset before the lighting solution, as at the start. The dynamic lights'
    // link is not touched, so it carries over from one level to the next and needs no new
    // installation.
    Kelto_Photon_System::Reset();
    Kelto_GI_Solution::Reset();
}
void PhotonSystemShutdown()
{
    // The link goes first, so that no dynamic light can reach the photon lighting through it while
    // the two systems behind it are being taken down.
    Kelto_ClientEntity_DynamicLight::UninstallPhotonLighting();
    Kelto_GI_Solution::Shutdown();
    Kelto_Photon_System::Shutdown();
}

// A null operation marks a step whose system is not part of the program yet;
// the step keeps its place so that the order stays that of the design.
const Kelto_Core::Step g_axPreInitialise[] = {
    {"Kelto_Resource_System::Initialise", &Kelto_Resource_System::Initialise},
    {"Kelto_CommandConsole::Initialise", &Kelto_CommandConsole::Initialise},
    {"Kelto_CommandConsole::AddCmd_Void(Asserts.Enable)", &RegisterCoreCommands},
    {"Kelto_CommandConsole::AddCmd_Void(Memory.DumpMallocInfo)", &RegisterDumpMallocInfo},
    {"Kelto_CommandConsole::AddCmd_Void(Memory.DumpMallocSummary)", &RegisterDumpMallocSummary},
    {"Kelto_ResourceSet_RegisterConsoleItems", &Kelto_ResourceSet_RegisterConsoleItems},
    {"Kelto_Task_System::Initialise", &Kelto_Task_System::Initialise},
    {"Kelto_DebugOverlay::Initialise", &Kelto_DebugOverlay::Initialise},
    {"Kelto_Timers::Initialise", &Kelto_Timers::Initialise},
    {"Kelto_Profiling_System::Initialise", &Kelto_Profiling_System::ClearAll},
    {"Kelto_FileAccess::Initialise", &Kelto_FileAccess::Initialise},
    {"empty core hook", &EmptyCoreHook},
    {"Kelto_HashedLocalisedText::Initialise", &Kelto_HashedLocalisedText::Initialise},
    {"Platform_PreInitialise", &Kelto_Platform_PreInitialise},
    {"empty game hook", &EmptyGameHook},
    {"Platform_Render_PreInitialise", &Platform_RegisterRenderVariablesHook},
    {"Kelto_Camera::Initialise", &Kelto_Camera::Initialise},
    {"Kelto_Maths::Initialise", &MathsInitialise},
    {"Kelto_ControlManager::Initialise", &Kelto_ControlManager::Initialise},
    {"Kelto_Blueprint_System::Initialise", &Kelto_Blueprint_System::Initialise},
    {"Kelto_Input::Initialise", &Kelto_Input::Initialise},
    {"Kelto_Env_System::Initialise", &Kelto_Env_System::Initialise},
    {"Kelto_Module::Initialise", &Kelto_Module::Initialise},
    {"Kelto_Material_System::Initialise", &Kelto_Material_System::Initialise},
    {"Kelto_Texture_Management::Initialise", &Kelto_Texture_Management::Initialise},
    {"Kelto_TiledTextureManagement::Initialise", &Kelto_TiledTextureManagement::Initialise},
    {"Kelto_Font_SpecialEffects::Initialise", &Kelto_Font_SpecialEffects::Initialise},
    {"Kelto_MaterialResponse_System::Initialise", &Kelto_MaterialResponse_System::Initialise},
    {"Kelto_Visibility_System::Initialise", &Kelto_Visibility_System::Initialise},
    {"Kelto_DeferredShading::Initialise", &Kelto_DeferredShading::Initialise},
    {"Kelto_LightShaft_System::Initialise", &Kelto_LightShaft_System::Initialise},
    {"empty core hook", &EmptyCoreHook},
    {"Kelto_FacialAnimation_MuscleGroupAnimation::Initialise", &Kelto_FacialAnimation_System::Initialise},
    {"Kelto_DLC_System::Initialise", &Kelto_DLC_System::Initialise},
    {"Kelto_NetDebug::Initialise", &Kelto_NetDebug::Initialise},
    {"Kelto_FMV::Initialise", &Kelto_FMV::Initialise},
    {"Kelto_EntityClass_Registry::Initialise", &Kelto_EntityClass_Registry::RegisterAll},
};
// Adding or losing a row stops the build until this number is changed too, which brings an
// accidental edit to light. Two rows swapped go unnoticed, so a change of order has to be checked
// by reading.
static_assert(KELTO_ARRAY_SIZE(g_axPreInitialise) == 37, "the first start-up stage has 37 steps");

// Position carries meaning here. The classified-list pools are made in the row just above the
// entity system, and AllocateNode returns null before that, so a step that takes list nodes must
// stand below it. Compound animation likewise follows animation. A row's text is a label and need
// not name the function called: the row Kelto_Lobby::Initialise calls
// Kelto_Lobby_System::RegisterConsoleCommands, and the one named Kelto_Cutscene_Track::Initialise
// starts Kelto_FMVSubtitles.
const Kelto_Core::Step g_axInitialise[] = {
    {"Platform_Initialise", &Kelto_Platform_Initialise},
    {"empty game hook", &EmptyGameHook},
    {"Kelto_Primitive_Render::Initialise", &PrimitiveRenderInitialise},
    {"Kelto_CommandConsole::RegisterEngineItems", &Kelto_CommandConsole::RegisterEngineItems},
    {"Kelto_FlyCam::Initialise", &Kelto_FlyCam::Initialise},
    {"Kelto_DebugText::Initialise", &Kelto_DebugText_Initialise},
    {"Kelto_VideoToTexture_System::Initialise", &Kelto_VideoToTexture_System::Initialise},
    {"Kelto_GUIMenu_System::Initialise", &Kelto_GUIMenu_System::Initialise},
    {"Kelto_TextureAnimation::Initialise", &Kelto_TextureAnimation::Initialise},
    {"Kelto_Animation_System::Initialise", &Kelto_Animation_System::Initialise},
    {"Kelto_CompoundAnimation_System::Initialise", &Kelto_CompoundAnimation_System::Initialise},
    {"Kelto_CommandConsole_IO::Initialise", &ConsoleIOBufferInitialise},
    {"Kelto_Photon_System::Initialise", &PhotonSystemInitialise},
    {"Kelto_Blackboard_System::Initialise", &Kelto_Blackboard_System::Initialise},
    {"Kelto_Audio_Systems_Manager::Initialise", &Kelto_Audio_Systems_Manager::Initialise},
    {"Kelto_AI_Navigation_System::Initialise", &Kelto_AI_Navigation_System::Initialise},
    {"Vesk_System::Initialise", &AIFrameworkInitialise},
    {"Kelto_SpecialFX_System::Initialise", &Kelto_SpecialFX_System::Initialise},
    {"Kelto_SpecialFX_RecordArray::Initialise", &Kelto_StaticCorona_System::Initialise},
    {"Kelto_Container_System::Initialise", &ContainerSystemInitialise},
    {"Kelto_Event_System::Initialise", &Kelto_Event_System::Initialise},
    {"Kelto_ClassifiedList_System::Initialise", &Kelto_ClassifiedList_System::Initialise},
    {"Kelto_Entity_System::Initialise", &Kelto_Entity_System::Initialise},
    {"Kelto_StaticMessage_System::Initialise", &Kelto_StaticMessage_System::Initialise},
    {"Kelto_Cutscene_Track::Initialise", &Kelto_FMVSubtitles::Initialise},
    {"Kelto_Cutscene_System::Initialise", &Kelto_Cutscene_System::Initialise},
    {"Kelto_FlyCam::PlatformInitialise", &Kelto_FlyCam::PlatformInitialise},
    {"Kelto_FSFX_System::Initialise", &Kelto_FSFX_System::Initialise},
    {"Kelto_Attractor_System::Initialise", &Kelto_Attractor_System::Create},
    {"Kelto_Physics_System::Initialise", &Kelto_Physics_System::Initialise},
    {"Kelto_CollisionFX_System::Initialise", &Kelto_CollisionFX_System::Initialise},
    {"Platform_Shadow_Initialise", &Platform_ShadowSystemInitialiseHook},
    {"Kelto_Core::CheckBasicTypes", &Kelto_Core::CheckBasicTypes},
    {"Kelto_Teleport_System::Initialise", &Kelto_Teleport_System::Initialise},
    {"Kelto_Animation_IK_Template_System::Initialise", &Kelto_Animation_IK_TemplateSystem::Initialise},
    {"Kelto_NetLinkManager::Initialise", &Kelto_NetLinkManager::Initialise},
    {"Kelto_Lobby::Initialise", &Kelto_Lobby_System::RegisterConsoleCommands},
    {"Kelto_Leaderboards::Initialise", &Kelto_Leaderboards::RegisterCommands},
    {"Kelto_Shake_System::Initialise", &Kelto_Shake_System::Initialise},
    {"Kelto_LOS::Initialise", &Kelto_LOS::Initialise},
    {"Kelto_Core::BuildFrameSequences", &Kelto_Core::BuildFrameSequences},
    {"Platform_Window_Initialise", &Platform_InitialiseEndHook},
};
// Counts rows and not work: the empty game hook and the console I/O row are among the 42.
static_assert(KELTO_ARRAY_SIZE(g_axInitialise) == 42, "the second start-up stage has 42 steps");

// Covers systems from both start-up stages, so both must have run. The entity system is reset
// eighth, ahead of containers, events, animation, materials and physics, so entities are dealt
// with while those still hold the old level's state. Dependent systems go before what they build
// on: compound animation before animation, textures before materials. Not every system has a row;
// the classified-list pools, for one, have none of their own here.
const Kelto_Core::Step g_axResetForLevel[] = {
    {"Kelto_GUIMenu_ElementAnimation::Reset", &Kelto_GUIMenu_FMVManager::Clear},
    {"Kelto_GUIMenu_Root::Reset", &Kelto_GUIMenu_Root::ClearCurrentCommandObject},
    {"Platform_Render_Reset", &RenderLevelReset},
    {"Kelto_Task_System::Reset", &Kelto_Task_System::Reset},
    {"Kelto_CommandConsole::Reset", &Kelto_CommandConsole::ResetForLevel},
    {"Kelto_DebugText::Reset", &Kelto_DebugText_Reset},
    {"Platform_Reset", &Kelto_Platform_ResetForLevel},
    {"Kelto_Entity_System::Reset", &Kelto_Entity_System::Reset},
    {"Kelto_ServerEntity_DebugWaypointTrigger::Reset", &Kelto_ClientEntity_DebugWaypointTrigger::ClearQueuedText},
    {"Kelto_VideoToTexture_System::Reset", &Kelto_VideoToTexture_System::Reset},
    {"Kelto_FacialAnimation_MuscleGroupAnimation::Reset", &Kelto_FacialAnimation_System::ResetForLevel},
    {"Kelto_Container_System::Reset", &Kelto_Container_System::Reset},
    {"Kelto_Event_System::Reset", &Kelto_Event_System::Reset},
    {"Kelto_NetMsg_System::Reset", &Kelto_NetMsg_System::ResetForLevel},
    {"Kelto_NetDebug::Reset", &Kelto_NetDebug::Reset},
    {"Kelto_AI_Navigation_System::Reset", &Kelto_AI_Navigation_System::Clear},
    {"Kelto_StaticMessage_System::Reset", &Kelto_StaticMessage_System::Reset},
    {"Kelto_Env_System::Reset", &Kelto_Env_System::Reset},
    {"Kelto_Cutscene_System::Reset", &Kelto_Cutscene_System::Reset},
    {"Kelto_CompoundAnimation_System::Reset", &Kelto_CompoundAnimation_System::Reset},
    {"Kelto_Animation_System::Reset", &Kelto_Animation_System::Reset},
    {"Kelto_Module::Reset", &Kelto_Module::Reset},
    {"Kelto_SpecialFX_RecordArray::Reset", &Kelto_StaticCorona_System::Reset},
    {"Kelto_TextureAnimation::Reset", &Kelto_TextureAnimation::Reset},
    {"Kelto_TiledTextureManagement::Reset", &Kelto_TiledTextureManagement::ResetForLevel},
    {"Kelto_MaterialResponse_System::Reset", &Kelto_MaterialResponse_System::ResetLevel},
    {"Kelto_Texture_Management::Reset", &Kelto_Texture_Management::ResetAll},
    {"Kelto_Material_System::Reset", &Kelto_Material_System::Reset},
    {"Kelto_Timers::Reset", &Kelto_Timers::Reset},
    {"Kelto_CollisionFX_System::Reset", &Kelto_CollisionFX_System::Reset},
    {"Kelto_SpecialFX_System::Reset", &Kelto_SpecialFX_System::Reset},
    {"Kelto_Shake_System::Reset", &Kelto_Shake_System::Reset},
    {"Kelto_GUIMenu_System::Reset", &Kelto_GUIMenu_System::Reset},
    {"Kelto_Audio_Systems_Manager::Reset", &Kelto_Audio_Systems_Manager::Reset},
    {"Kelto_CommandConsole_IO::Reset", &ConsoleIOBufferReset},
    {"Kelto_Photon_System::Reset", &PhotonSystemReset},
    {"Kelto_FlyCam::PlatformReset", &Kelto_FlyCam::PlatformReset},
    {"Kelto_FSFX_System::Reset", &Kelto_FSFX_System::ResetForLevel},
    {"Kelto_Attractor_System::Reset", &Kelto_Attractor_System::Reset},
    {"Vesk_System::Reset", &Vesk_System::Reset},
    {"Kelto_Physics_System::Reset", &Kelto_Physics_System::Reset},
    {"Kelto_Visibility_System::Reset", &Kelto_Visibility_System::ResetForLevel},
    {"Platform_Shadow_Reset", &Platform_ShadowSystemResetHook},
    {"Kelto_ControlManager::Reset", &Kelto_ControlManager::Reset},
    {"Kelto_LightShaft_System::Reset", &Kelto_LightShaft_System::Reset},
    {"Kelto_DeferredShading::Reset", &Kelto_DeferredShading::Reset},
    {"empty core hook", &EmptyCoreHook},
    {"Kelto_Teleport_System::Reset", &Kelto_Teleport_System::Reset},
    {"Kelto_DebugOverlay::Reset", &Kelto_DebugOverlay::Reset},
    {"Kelto_Primitive_Render::Reset", &Kelto_Primitive_Render::ResetFrameList},
    {"Kelto_DLC_System::Reset", &Kelto_DLC_System::ResetForLevel},
    {"Platform_Window_Reset", &Platform_LevelResetEndHook},
};
// The number and the message both state the row count, so change them together with the table.
static_assert(KELTO_ARRAY_SIZE(g_axResetForLevel) == 52, "the level reset has 52 steps");

// Roughly the start-up turned round, but not an exact mirror, so do not derive one table from the
// other. The resource system, started first, ends last, and the task system ends only two rows
// before it. The texture loading thread is stopped in the second row, long before the textures go.
// Entities end before the classified-list pools, because FreeNode does nothing once its pool is
// gone. Some rows have no partner: the maths and profiling systems are started but not ended here,
// and Kelto_LocalisedText is ended without a start-up row.
const Kelto_Core::Step g_axShutdown[] = {
    {"Platform_Render_Shutdown", &RenderShutdownBegin},
    {"Kelto_Texture_Streaming_System::Shutdown", &Kelto_Texture_Streaming_System::StopLoadingThread},
    {"Kelto_Core::ClearFrameSequences", &Kelto_Core::ClearFrameSequences},
    {"Kelto_LOS::Shutdown", &Kelto_LOS::Shutdown},
    {"Kelto_Shake_System::Shutdown", &Kelto_Shake_System::Shutdown},
    {"Kelto_NetDebug::Shutdown", &Kelto_NetDebug::Shutdown},
    {"Kelto_NetLinkManager::Shutdown", &Kelto_NetLinkManager::Shutdown},
    {"Kelto_Teleport_System::Shutdown", &Kelto_Teleport_System::Shutdown},
    {"Kelto_LightShaft_System::Shutdown", &Kelto_LightShaft_System::Shutdown},
    {"Kelto_DeferredShading::Shutdown", &Kelto_DeferredShading::Shutdown},
    {"empty core hook", &EmptyCoreHook},
    {"Platform_Shadow_Shutdown", &Platform_ShadowSystemShutdownHook},
    {"Kelto_GUIMenu_System::Shutdown", &Kelto_GUIMenu_System::Shutdown},
    {"Kelto_VideoToTexture_System::Shutdown", &Kelto_VideoToTexture_System::Shutdown},
    {"Kelto_CommandConsole::RemoveControlMapOverride", &Kelto_CommandConsole::RemoveControlMapOverride},
    {"Kelto_ControlManager::Shutdown", &Kelto_ControlManager::Shutdown},
    {"Kelto_HashedLocalisedText::ReleaseAll", &Kelto_HashedLocalisedText::ReleaseAll},
    {"Kelto_Timers::Shutdown", &Kelto_Timers::Shutdown},
    {"Kelto_Cutscene_System::Shutdown", &Kelto_Cutscene_System::Shutdown},
    {"Kelto_Cutscene_Track::Shutdown", &Kelto_FMVSubtitles::Shutdown},
    {"Kelto_SpecialFX_RecordArray::Shutdown", &Kelto_StaticCorona_System::Shutdown},
    {"Kelto_Entity_System::Shutdown", &Kelto_Entity_System::Shutdown},
    {"Kelto_EntityClass_Registry::Shutdown", &Kelto_EntityClass_Registry::Shutdown},
    {"Kelto_ClassifiedList_System::Shutdown", &Kelto_ClassifiedList_System::Shutdown},
    {"Kelto_Container_System::Shutdown", &Kelto_Container_System::Shutdown},
    {"Kelto_Event_System::Shutdown", &Kelto_Event_System::Shutdown},
    {"Kelto_CollisionFX_System::Shutdown", &Kelto_CollisionFX_System::Shutdown},
    {"Kelto_SpecialFX_System::Shutdown", &Kelto_SpecialFX_System::Shutdown},
    {"Kelto_FMV::Shutdown", &Kelto_FMV::Shutdown},
    {"Kelto_DLC_System::Shutdown", &Kelto_DLC_System::Shutdown},
    {"Kelto_FacialAnimation_MuscleGroupAnimation::Shutdown", &Kelto_FacialAnimation_System::Shutdown},
    {"Vesk_System::Shutdown", &AIFrameworkShutdown},
    {"Kelto_Blackboard_System::Shutdown", &Kelto_Blackboard_System::Shutdown},
    {"Kelto_Blueprint_System::Shutdown", &Kelto_Blueprint_System::Shutdown},
    {"Kelto_AI_Navigation_System::Shutdown", &Kelto_AI_Navigation_System::Shutdown},
    {"Kelto_StaticMessage_System::Shutdown", &Kelto_StaticMessage_System::Shutdown},
    {"Kelto_CommandConsole_IO::Shutdown", &ConsoleIOBufferShutdown},
    {"Kelto_Photon_System::Shutdown", &PhotonSystemShutdown},
    {"Kelto_Audio_Systems_Manager::Shutdown", &Kelto_Audio_Systems_Manager::Shutdown},
    {"Kelto_CompoundAnimation_System::Shutdown", &Kelto_CompoundAnimation_System::Shutdown},
    {"Kelto_Animation_System::Shutdown", &Kelto_Animation_System::Shutdown},
    {"Kelto_TextureAnimation::Shutdown", &Kelto_TextureAnimation::Shutdown},
    {"Kelto_TiledTextureManagement::Shutdown", &Kelto_TiledTextureManagement::Shutdown},
    {"Kelto_CommandConsole::Shutdown", &Kelto_CommandConsole::Shutdown},
    {"Kelto_MaterialResponse_System::Shutdown", &Kelto_MaterialResponse_System::Shutdown},
    {"Kelto_Texture_Management::Shutdown", &Kelto_Texture_Management::Shutdown},
    {"Kelto_Material_System::Shutdown", &Kelto_Material_System::Shutdown},
    {"Kelto_Input::Shutdown", &Kelto_Input::Shutdown},
    {"Kelto_Env_System::Shutdown", &Kelto_Env_System::Shutdown},
    {"Kelto_Module::Shutdown", &Kelto_Module::Shutdown},
    {"Kelto_Font_SpecialEffects::Shutdown", &Kelto_Font_SpecialEffects::Shutdown},
    {"Kelto_LocalisedText::Shutdown", &Kelto_LocalisedText::Shutdown},
    {"empty core hook", &EmptyCoreHook},
    {"Kelto_FileAccess::Shutdown", &Kelto_FileAccess::Shutdown},
    {"Kelto_DebugText::Shutdown", &Kelto_DebugText_Shutdown},
    {"Kelto_Camera::Shutdown", &Kelto_Camera::Shutdown},
    {"Platform_Window_Shutdown", &Platform_ShutdownStepHook},
    {"Kelto_FlyCam::PlatformShutdown", &Kelto_FlyCam::PlatformShutdown},
    {"Kelto_FSFX_System::Shutdown", &Kelto_FSFX_System::Shutdown},
    {"Kelto_Attractor_System::Shutdown", &Kelto_Attractor_System::Destroy},
    {"Kelto_Visibility_System::Shutdown", &Kelto_Visibility_System::Shutdown},
    {"Platform_Render_ShutdownLate", &Platform_GraphicsShutdownHook},
    {"Platform_Shutdown", &Kelto_Platform_Shutdown},
    {"Kelto_Physics_System::Shutdown", &Kelto_Physics_System::Shutdown},
    {"Kelto_DebugOverlay::Shutdown", &Kelto_DebugOverlay::Shutdown},
    {"Kelto_Primitive_Render::Shutdown", &Kelto_Primitive_Render::Shutdown},
    {"Kelto_Task_System::Shutdown", &Kelto_Task_System::Shutdown},
    {"Kelto_Animation_IK_Template_System::Shutdown", &Kelto_Animation_IK_TemplateSystem::Shutdown},
    {"Kelto_Resource_System::Shutdown", &Kelto_Resource_System::Shutdown},
};
// Both empty core hooks are among the 69, so filling one with work leaves this number as it is.
static_assert(KELTO_ARRAY_SIZE(g_axShutdown) == 69, "the shutdown has 69 steps");

// Runs the rows in order on the calling thread. An operation hands nothing back, so a failed step
// cannot stop the table from here; the rows after it still run. A step that can fail must report
// the failure itself and leave its system in a state the later rows can bear.
void RunTable(const Kelto_Core::Step* pxSteps, u32 uNumSteps)
{
    for (u32 i = 0; i < uNumSteps; ++i)
    {
        // A row without an operation is passed over before the observer is called, so the observer
        // hears only of steps that really run.
        if (!pxSteps[i].pfnOperation)
            continue;
        // The name goes out before the step runs, so if a step hangs or crashes, the last name
        // heard is the culprit. The pointer is read afresh for each row; an observer set or
        // removed by a step takes effect from the next one.
        if (g_pfnStepObserver)
            g_pfnStepObserver(pxSteps[i].szOperation);
        pxSteps[i].pfnOperation();
    }
}
} // namespace

// First of the four calls. Its table starts the resource system and the console before anything
// else, and the second stage builds on both.
void Kelto_Core::PreInitialise() { RunTable(g_axPreInitialise, KELTO_ARRAY_SIZE(g_axPreInitialise)); }
// Needs PreInitialise to have run: one of its rows, for example, registers the engine's items with
// the console which that stage started. A second call without a Shutdown between trips the assert
// in Kelto_ClassifiedList_System::Initialise.
void Kelto_Core::Initialise() { RunTable(g_axInitialise, KELTO_ARRAY_SIZE(g_axInitialise)); }
// Belongs between Initialise and Shutdown and may run once for each change of level, since its
// rows reset systems and leave them started.
void Kelto_Core::ResetForLevel() { RunTable(g_axResetForLevel, KELTO_ARRAY_SIZE(g_axResetForLevel)); }
// One call ends systems from both start-up stages; the first stage has no separate shutdown.
void Kelto_Core::Shutdown() { RunTable(g_axShutdown, KELTO_ARRAY_SIZE(g_axShutdown)); }

// Lets a caller read the order of steps, to check or list it, without running anything. The
// pointer refers to a constant table that lives as long as the program, so the caller must not
// free it. uNumSteps is written on each path.
const Kelto_Core::Step* Kelto_Core::GetTable(Table eTable, u32& uNumSteps)
{
    switch (eTable)
    {
    case TABLE_PREINITIALISE: uNumSteps = KELTO_ARRAY_SIZE(g_axPreInitialise); return g_axPreInitialise;
    case TABLE_INITIALISE: uNumSteps = KELTO_ARRAY_SIZE(g_axInitialise); return g_axInitialise;
    case TABLE_RESETFORLEVEL: uNumSteps = KELTO_ARRAY_SIZE(g_axResetForLevel); return g_axResetForLevel;
    case TABLE_SHUTDOWN: uNumSteps = KELTO_ARRAY_SIZE(g_axShutdown); return g_axShutdown;
    // A value outside the four gives null together with a count of 0, so a loop over the result
    // does nothing and never touches the null pointer.
    default: uNumSteps = 0; return nullptr;
    }
}

// Holds a single observer: a new one replaces the old, and null ends the reports. Set it before
// PreInitialise to hear of the first step.
void Kelto_Core::SetStepObserver(StepObserver pfnObserver) { g_pfnStepObserver = pfnObserver; }

// Runs as a step of the second stage, after 32 others, and not at compile time. It confirms sizes
// that the earlier steps have already relied on, so a failure here also casts doubt on what they
// did.
void Kelto_Core::CheckBasicTypes()
{
    // Text literals with the u prefix, such as the console command names above, are made of 16-bit
    // units, so the engine's character type has to be two bytes wide to match them.
    KELTO_ASSERT(sizeof(Kelto_UnicodeChar) == 2,
                 "Incorrect size of wide characters - for GCC add -fshort-wchar to your compiler options.");
    // The engine's own wide routines work on 16-bit text; the C library's are
    // 32-bit here and unused, so the length check runs on the engine's form.
    KELTO_ASSERT(std::char_traits<Kelto_UnicodeChar>::length(u"1234") == 4, "incorrect version of wcslen");
    // The language itself fixes this at 1, so it holds with any compiler; the sizes of short, int
    // and float below are the ones a platform may choose.
    KELTO_ASSERT(sizeof(char) == 1, "basic type size is incompatible with Kelto");
    KELTO_ASSERT(sizeof(u_char) == 1, "basic type size is incompatible with Kelto");
    KELTO_ASSERT(sizeof(short) == 2, "basic type size is incompatible with Kelto");
    KELTO_ASSERT(sizeof(u_short) == 2, "basic type size is incompatible with Kelto");
    // The command-line code depends on this as well: it casts between int and the engine's 32-bit
    // types and assumes that no bits are lost.
    KELTO_ASSERT(sizeof(int) == 4, "basic type size is incompatible with Kelto");
    KELTO_ASSERT(sizeof(u_int) == 4, "basic type size is incompatible with Kelto");
    // The list ends here. Neither long nor pointers are checked, so code that depends on their
    // size needs a check of its own.
    KELTO_ASSERT(sizeof(float) == 4, "basic type size is incompatible with Kelto");
}

// Replaces any function set before. Passing null takes it away, after which RequestQuit asserts
// again.
void Kelto_Core::SetRequestQuitFunction(RequestQuitFunction pfnFunction) { g_pfnRequestQuit = pfnFunction; }

// Only passes the wish on: it does not run Shutdown, and it returns to the caller once the
// project's function has returned. Callers must therefore be ready to carry on after it.
void Kelto_Core::RequestQuit()
{
    if (g_pfnRequestQuit)
    {
        g_pfnRequestQuit();
        // Leaves before the assert below, which is meant for the case where no function was set.
        return;
    }
    KELTO_ASSERT(false, "Request quit called but has not been set. Must first call Kelto_Core::SetRequestQuitFunction "
                        "in project code.");
}

// Moves the stream past one record without keeping any of it. It has to consume exactly what the
// record holds, because the next read starts where this one stops; a byte too many or too few
// would garble all that follows.
void Kelto_ModificationInfo::SkipDataInChunkStream(Kelto_Chunk_Stream& xStream)
{
    // Starts at 0, so a read that stored nothing would be treated as an empty record.
    u32 uVersion = 0;
    xStream >> uVersion;
    KELTO_ASSERTF(uVersion <= CURRENT_CHUNK_VERSION, "Unexpected version %d in Kelto_ModificationInfo::SkipDataInChunkStream",
                  uVersion);
    // A version 0 record is the number alone. Going on would eat two strings and 16 bytes of
    // whatever comes next in the stream.
    if (uVersion == 0)
        return;
    // Any other version carries two string objects and then 16 bytes. The strings vary in length,
    // so the stream has to work out each one's extent, and the three skips must keep the order in
    // which the fields are stored.
    xStream.SkipStringObject();
    xStream.SkipStringObject();
    xStream.SkipBytes(16);
}

// Writes the shortest record that SkipDataInChunkStream accepts: the version number 0 with nothing
// after it. The skip reads that one number and returns, so both ends agree on the length.
void Kelto_ModificationInfo::WriteDataToChunkStream(Kelto_Chunk_Stream& xStream)
{
    // Raising this number means also writing two string objects and 16 bytes after it, in that
    // order, since the skip expects them for any version but 0.
    u32 uVersion = 0;
    xStream << uVersion;
}
