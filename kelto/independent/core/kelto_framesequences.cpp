// The engine's two frame sequences, built as the last step of the second
// start-up stage and emptied early in the shutdown.

#include "kelto/independent/affectors/kelto_affector_system.h"
#include "kelto/independent/specialfx/kelto_fullscreensfx_system.h"
#include "kelto/independent/specialfx/kelto_skybox.h"
#include "kelto/independent/specialfx/kelto_specialfx_system.h"
#include "kelto/independent/decals/kelto_decal_system.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_system.h"
#include "kelto/independent/ai/kelto_ai_navigation_system.h"
#include "kelto/independent/camera/kelto_camera.h"
#include "kelto/independent/core/events/kelto_event_system.h"
#include "kelto/independent/core/kelto_core.h"
#include "kelto/independent/core/kelto_functionsequencer.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_materialresponse_system.h"
#include "kelto/independent/core/kelto_texture_streaming.h"
#include "kelto/independent/core/maths/kelto_los.h"
#include "kelto/independent/entity/container/kelto_container_system.h"
#include "kelto/independent/entity/kelto_entity_renderable.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_movement_system.h"
#include "kelto/independent/input/kelto_controlmanager.h"
#include "kelto/independent/input/kelto_input.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/light/kelto_photon_system.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "kelto/independent/rendering/kelto_carpet_meshmanager.h"
#include "kelto/independent/rendering/kelto_deferredshading.h"
#include "kelto/independent/rendering/kelto_environment_renderer.h"
#include "kelto/independent/rendering/kelto_sortedrender.h"
#include "kelto/independent/shakes/kelto_shake_system.h"
#include "kelto/independent/facialanimation/kelto_facialanimation_system.h"
#include "kelto/independent/teleport/kelto_teleport_system.h"
#include "kelto/independent/visibility/kelto_visibility_system.h"
#include "kelto/independent/sound/kelto_audio_systems_manager.h"
#include "kelto/independent/cutscene/kelto_cutscene_system.h"
#include "kelto/pc-cli/core/kelto_platform_enginehooks.h"
#include "kelto/independent/fmv/kelto_videototexture_system.h"
#include "kelto/independent/guimenu/kelto_guimenu_system.h"
#include "kelto/independent/specialfx/kelto_collisionfx_system.h"
#include "project/vesk/core/vesk_system.h"

namespace
{
// A step whose system is not part of the program yet keeps its place, its
// number and its console variable; its operation runs once that system lands.
void WaitingStep() {}
// The debug waypoint triggers draw their models in the entities' render and their text in the
// render front end's debug text pass, and this server draws nothing: the step keeps its place
// (the game moves it behind the menus by name) and has nothing of its own to do.
void DebugWaypointTriggerRender() {}
// The GUI entries have overloads; the steps take the frame's own form.
void GUIMenuUpdate()
{
    // g_axUpdateSteps points at this wrapper, while the text column of its row names the method
    // called here.
    Kelto_GUIMenu_System::Update();
}
void GUIMenuRender()
{
    // The matching wrapper for g_axRenderSteps. RenderToTarget needs none, so its row points at
    // the method itself.
    Kelto_GUIMenu_System::Render();
}

// One row of the two tables below. The rows are filled by position, so a field added, removed or
// moved here has to be matched in both tables. FillSequence turns the rows into steps.
struct FrameStep
{
    // Serves three ends: its hash is the ID when uID is 0, it ends the name of the console
    // variable, and the sequencer prints it when a step is added twice. Renaming a row whose uID
    // is 0 therefore also changes the ID by which Lock, SetEnabled and MoveAfter find the step.
    // The sequencer stores the pointer, so the text must outlive the step, as a string literal
    // does.
    const char* szDisplayName;
    // Describes the step and has no say in what runs: the row "Sound Update" names Update here but
    // calls UpdateAll, and "Begin Frame" names a Kelto_Render method but calls WaitingStep.
    const char* szFunctionText;
    // Stored with the step; Run calls the function without looking at it.
    u32 uCPUProfileType;
    // Makes the console variable read-only, so that the step cannot be switched from the console.
    // SetEnabled does not look at the lock and still works from code.
    bool bLocked;
    // The state the step starts in. "Debug Container Render" is the one row that starts switched
    // off; it is not locked, so the console can switch it on.
    bool bEnabled;
    // Set in two rows, one in each table, to hold an ID that is given and not computed. Because 0
    // asks for the hash, 0 cannot itself be given as an ID.
    u32 uID; // 0: the hash ID of the display name
    // Goes to the PushFront and PushBack overloads that take a plain function and wrap it in a
    // Kelto_Callback_Function.
    Kelto_FunctionSequencer::Function pfnFunction;
};

// The rows run from top to bottom, and the place of a row, counted from 1, becomes part of its
// console variable: "Input Update" is UpdateSequence.01_Input_Update and "Facial Animation Update"
// is UpdateSequence.31_Facial_Animation_Update. A row put in the middle renumbers the variables of
// the rows after it. "Update Renderable BVH" begins a use of that BVH that lasts beyond this
// sequence and is ended in RunRenderSequence.
const FrameStep g_axUpdateSteps[] = {
    {"Input Update", "&Kelto_Input::Update", 70, true, true, 0, &Kelto_Input::Update},
    {"Control Manager Update", "&Kelto_ControlManager::Update", 70, true, true, 0, &Kelto_ControlManager::Update},
    {"Material-Response Update", "&Kelto_MaterialResponse_System::Update", 70, false, true, 0,
     &Kelto_MaterialResponse_System::Update},
    {"LOS Begin Frame", "&Kelto_LOS::BeginFrame", 70, false, true, 0, &Kelto_LOS::BeginFrame},
    {"Network Update", "&Kelto_Network::Update", 40, false, true, 0, &Kelto_Network::Update},
    {"Cutscene Update", "&Kelto_Cutscene_System::Update", 70, false, true, 0, &Kelto_Cutscene_System::Update},
    {"Video To Texture Update", "&Kelto_VideoToTexture_System::Update", 70, false, true, 0,
     &Kelto_VideoToTexture_System::Update},
    {"Teleport Update", "&Kelto_Teleport_System::Update", 70, false, true, 0, &Kelto_Teleport_System::Update},
    {"Entity Update", "&Kelto_Entity_System::Update", 1, false, true, 0, &Kelto_Entity_System::Update},
    {"Movement System Update", "&Kelto_Movement_System::DeferredUpdate", 70, false, true, 0,
     &Kelto_Movement_System::DeferredUpdate},
    {"Container Update", "&Kelto_Container_System::Update", 86, false, true, 0, &Kelto_Container_System::Update},
    {"Event Update", "&Kelto_Event_System::Update", 70, false, true, 0, &Kelto_Event_System::Update},
    {"AI Navigation System Update", "&Kelto_AI_Navigation_System::Update", 61, false, true, 0,
     &Kelto_AI_Navigation_System::Update},
    {"Vesk Update", "&Vesk_System::Update", 61, false, true, 0, &Vesk_System::Update},
    {"Physics Update", "&Kelto_Physics_System::Update", 25, false, true, 0, &Kelto_Physics_System::Update},
    {"Special FX Update", "&Kelto_SpecialFX_System::Update", 2, false, true, 0, &Kelto_SpecialFX_System::Update},
    {"Collision FX Update", "&Kelto_CollisionFX_System::Update", 2, false, true, 0,
     &Kelto_CollisionFX_System::Update},
    {"Menu Update", "&Kelto_GUIMenu_System::Update", 70, false, true, 0, &GUIMenuUpdate},
    {"Command Console Update", "&Kelto_CommandConsole::Update", 70, true, true, 0, &Kelto_CommandConsole::Update},
    {"Network End Of Frame Update", "&Kelto_Network::EndOfFrameUpdate", 40, false, true, 0,
     &Kelto_Network::EndOfFrameUpdate},
    {"Shake System Update", "&Kelto_Shake_System::Update", 70, false, true, 0, &Kelto_Shake_System::Update},
    {"Apply Shakes To Camera", "&Kelto_Shake_System::ApplyShakes", 70, false, true, 0, &Kelto_Shake_System::ApplyShakes},
    // The display name keeps its old spelling; the ID is that of the corrected one.
    {"Visibilty System Update", "&Kelto_Visibility_System::Update", 70, false, true, 0xA4F1FB4Cu, &Kelto_Visibility_System::Update},
    {"PFX Update Dependencies", "&Kelto_PFX_System::UpdateDependencies", 2, false, true, 0,
     &Kelto_PFX_System::UpdateDependencies},
    {"Update Photon BVH", "Kelto_Photon_System::UpdatePhotonBVH", 2, false, true, 0, &Kelto_Photon_System::UpdatePhotonBVH},
    {"Update Renderable BVH", "&Kelto_Entity_Renderable::UpdateRenderableBVH", 36, false, true, 0,
     &Kelto_Entity_Renderable::UpdateRenderableBVH},
    {"Sound Update", "&Kelto_Audio_Systems_Manager::Update", 56, false, true, 0, &Kelto_Audio_Systems_Manager::UpdateAll},
    {"Visibilty Finish Update", "&Kelto_Visibility_System::FinishUpdate", 70, false, true, 0,
     &Kelto_Visibility_System::FinishUpdate},
    {"Environment System Update", "&Kelto_Environment_Renderer::Update", 69, false, true, 0,
     &Kelto_Environment_Renderer::Update},
    {"PFX System Update", "&Kelto_PFX_System::Update", 2, false, true, 0, &Kelto_PFX_System::Update},
    {"Facial Animation Update", "&Kelto_FacialAnimation_System::Update", 70, false, true, 0,
     &Kelto_FacialAnimation_System::Update},
};
// The count has to be changed together with the table, so a row lost or doubled by accident stops
// the build before it can shift the numbers in the console variables.
static_assert(KELTO_ARRAY_SIZE(g_axUpdateSteps) == 31, "the update sequence has 31 steps");

// Some rows work as brackets and must keep their order: "SortedRender Start" and "SortedRender
// End" enclose "Entity Render", and the opaque passes stand between "Begin MRT" and "End MRT",
// ahead of "Deferred Shading Render". Tone mapping likewise has a pass before it and one after it.
// The four rows that call WaitingStep are also the four locked ones.
const FrameStep g_axRenderSteps[] = {
    {"Begin Frame", "&Kelto_Render::BeginFrame", 69, true, true, 0, &WaitingStep},
    {"VideoToTexture Render", "&Kelto_VideoToTexture_System::Render", 69, false, true, 0,
     &Kelto_VideoToTexture_System::Render},
    {"GUI Menu Render To Target", "&Kelto_GUIMenu_System::RenderToTarget", 74, false, true, 0,
     &Kelto_GUIMenu_System::RenderToTarget},
    {"Begin MRT", "&Kelto_Render::BeginMRT", 69, true, true, 0, &WaitingStep},
    {"SortedRender Start", "&Kelto_SortedRender::Start", 28, false, true, 0, &Kelto_SortedRender::Start},
    {"Entity Render", "&Kelto_Entity_System::Render", 28, false, true, 0, &Kelto_Entity_System::Render},
    {"SortedRender End", "&Kelto_SortedRender::End", 28, false, true, 0, &Kelto_SortedRender::End},
    {"Deferred Shading Update", "&Kelto_DeferredShading::Update", 58, false, true, 0, &Kelto_DeferredShading::Update},
    {"Module Render", "&Kelto_Environment_Renderer::RenderOpaque", 27, false, true, 0,
     &Kelto_Environment_Renderer::RenderOpaque},
    {"Carpet Render", "&Kelto_Carpet_MeshManager::Render", 62, false, true, 0, &Kelto_Carpet_MeshManager::Render},
    {"Decal Render", "&Kelto_SpecialFX_System::RenderDecals", 2, false, true, 0, &Kelto_SpecialFX_System::RenderDecals},
    {"Skybox Render", "&Kelto_Skybox::Render", 27, false, true, 0, &Kelto_Skybox::Render},
    {"Skybox PFX Render", "&Kelto_SpecialFX_System::RenderSkyboxEffects", 2, false, true, 0, &Kelto_SpecialFX_System::RenderSkyboxEffects},
    {"End MRT", "&Kelto_Render::EndMRT", 69, true, true, 0, &WaitingStep},
    {"Texture Streaming System Update", "&Kelto_Texture_Streaming_System::Update", 70, false, true, 0,
     &Kelto_Texture_Streaming_System::Update},
    {"Deferred Shading Render", "&Kelto_DeferredShading::Render", 66, false, true, 0, &Kelto_DeferredShading::Render},
    {"Transparent Environment Render", "&Kelto_Environment_Renderer::RenderTransparent", 27, false, true, 0,
     &Kelto_Environment_Renderer::RenderTransparent},
    {"Transparent Entity Render", "&Kelto_SortedRender::RenderTransparentItems", 28, false, true, 0,
     &Kelto_SortedRender::RenderTransparentItems},
    {"SpecialFX render pre-tonemap", "&Kelto_SpecialFX_System::RenderPreToneMap", 2, false, true, 0, &Kelto_SpecialFX_System::RenderPreToneMap},
    {"SpecialFX apply tonemap", "&Kelto_SpecialFX_System::ApplyToneMapping", 2, false, true, 0, &Kelto_SpecialFX_System::ApplyToneMapping},
    {"SpecialFX render post-tonemap", "&Kelto_SpecialFX_System::RenderPostToneMap", 2, false, true, 0, &Kelto_SpecialFX_System::RenderPostToneMap},
    {"HUD Effects Render", "&Kelto_SpecialFX_System::RenderHUDEffects", 2, false, true, 0, &Kelto_SpecialFX_System::RenderHUDEffects},
    {"Decal Debug Render", "&Kelto_Decal_System::RenderDebugInfo", 69, false, true, 0, &Kelto_Decal_System::RenderDebugInfo},
    {"2D Effects Render", "&Kelto_SpecialFX_System::Render2DEffects", 2, false, true, 0, &Kelto_SpecialFX_System::Render2DEffects},
    {"Teleport Render", "&Kelto_Teleport_System::Render", 69, false, true, 0, &Kelto_Teleport_System::Render},
    {"Vesk Render", "&Vesk_System::Render", 69, false, true, 0, &Vesk_System::Render},
    {"Physics Debug Render", "&Kelto_Physics_System::DebuggingRender", 69, false, true, 0,
     &Kelto_Physics_System::DebuggingRender},
    {"Entity Debug Render", "&Kelto_Entity_System::DebugRender", 69, false, true, 0,
     &Kelto_Entity_System::DebugRender},
    {"Debug Waypoint Trigger Render", "&Kelto_DebugWaypointTrigger_Messages::Render", 69, false, true, 0,
     &DebugWaypointTriggerRender},
    {"Debug Camera Render", "&Kelto_Camera::DebugRender", 69, false, true, 0, &Kelto_Camera::DebugRender},
    {"Debug Container Render", "&Kelto_Container_System::DebugRender", 69, false, false, 0,
     &Kelto_Container_System::DebugRender},
    {"Deferred Shading Debug Render", "&Kelto_DeferredShading::RenderDebugOutput", 69, false, true, 0,
     &Kelto_DeferredShading::RenderDebugOutput},
    {"VideoToTexture Subtitle Render", "&Kelto_VideoToTexture_System::Render_Subtitles", 69, false, true, 0,
     &Kelto_VideoToTexture_System::Render_Subtitles},
    {"GUI Menu Render", "&Kelto_GUIMenu_System::Render", 74, false, true, 0, &GUIMenuRender},
    {"2D FullScreenSFX Render", "&Kelto_FullScreenSFX_System::RenderScreen", 2, false, true, 0x3A00F677u,
     &Kelto_FullScreenSFX_System::RenderScreen},
    {"Visibility Debug Render", "&Kelto_Visibility_System::DebugRender", 69, false, true, 0,
     &Kelto_Visibility_System::DebugRender},
    {"Command Console Render", "&Kelto_CommandConsole::Render", 69, false, true, 0, &Kelto_CommandConsole::Render},
    {"End Frame", "&Kelto_Render::EndFrame", 69, true, true, 0, &WaitingStep},
};
// As with the update table, a new row needs a new count here. The two tables together ask for 31 +
// 38 = 69 nodes of the pool that the sequencers share.
static_assert(KELTO_ARRAY_SIZE(g_axRenderSteps) == 38, "the render sequence has 38 steps");

// Rebuilds a sequence from a table of uNumSteps rows. The IDs within one table must differ,
// because Lock and SetEnabled look a step up by its ID and act on the first match.
void FillSequence(Kelto_FunctionSequencer& xSequence, const FrameStep* pxSteps, u32 uNumSteps)
{
    // Empties the list first, so that a second build does not run into the steps of the one
    // before. The name survives this, so on such a rebuild the console variables are already
    // renewed with each step added.
    xSequence.Clear();
    for (u32 i = 0; i < uNumSteps; ++i)
    {
        const FrameStep& xStep = pxSteps[i];
        // "Input Update" has 0 here and gets the hash of its name, while "2D FullScreenSFX Render"
        // keeps its 0x3A00F677.
        const u32 uID = xStep.uID ? xStep.uID : Kelto_GetHashID(xStep.szDisplayName);
        // The list is empty at the first row, so the front is also the back; the later rows are
        // appended, and rows A, B, C end up as A, B, C.
        if (i == 0)
            xSequence.PushFront(uID, xStep.pfnFunction, xStep.szFunctionText, xStep.szDisplayName,
                                xStep.uCPUProfileType);
        else
            xSequence.PushBack(uID, xStep.pfnFunction, xStep.szFunctionText, xStep.szDisplayName,
                               xStep.uCPUProfileType);
        // Has to follow the push: Lock finds the step by ID and returns silently when there is
        // none.
        if (xStep.bLocked)
            xSequence.Lock(uID);
        // A new step starts enabled, so a call is needed just for the rows that start switched
        // off. It comes after the push for the same reason as the lock.
        if (!xStep.bEnabled)
            xSequence.SetEnabled(uID, false);
    }
}
} // namespace

// Fills both sequences and gives them their names last. Calling it again is possible, since
// FillSequence clears what it fills, but changes made to the steps in between, such as a switch or
// a move, are lost.
void Kelto_Core::BuildFrameSequences()
{
    FillSequence(RenderSequence, g_axRenderSteps, KELTO_ARRAY_SIZE(g_axRenderSteps));
    // Runs when the render steps can already be found by ID and the update steps are not built
    // yet. A change to UpdateSequence made at this point would not last, as the next line clears
    // that sequence.
    Platform_RenderSequenceBuiltHook();
    FillSequence(UpdateSequence, g_axUpdateSteps, KELTO_ARRAY_SIZE(g_axUpdateSteps));
    // A sequence without a name registers no console variables, so on the first build they are all
    // made here in one pass. With the name set beforehand and the console up, adding the 31 update
    // steps alone would register 1 + 2 + ... + 31 = 496 variables, most of them to be removed
    // again.
    RenderSequence.SetName(u"RenderSequence");
    UpdateSequence.SetName(u"UpdateSequence");
}

// Gives the nodes of both sequences back and takes their console variables away. Running a
// sequence after this does nothing, because its list is empty.
void Kelto_Core::ClearFrameSequences()
{
    UpdateSequence.Clear();
    // The names stay set, so a step added after this point would get its console variable at once
    // while the console is up.
    RenderSequence.Clear();
}

// Opens the frame and is to be called before RunRenderSequence. When the last frame did render,
// the freeze has already ended there, so EndRendering is also reached with no freeze left to end.
void Kelto_Core::RunUpdateSequence()
{
    // A frame that updated without rendering leaves the lights frozen; the new
    // frame's owners must be able to change them again.
    Kelto_Photon_System::EndRendering();
    // Must come after the call above, since the steps are what changes the lights again.
    UpdateSequence.Run();
}

// Runs the render steps on what the update left behind, then ends the BVH use and the light
// freeze. Both endings stand outside the table, so they happen whatever steps are switched off or
// moved.
void Kelto_Core::RunRenderSequence()
{
    // Has to return before the two calls below, because its steps still read the BVH and the
    // frozen lights.
    RenderSequence.Run();
    // The renderable BVH stays in use from its update to the end of the render pass.
    Kelto_Entity_Renderable::EndRenderableBVHUse();
    // The render steps have read the frozen lights. "End Frame" cannot end the
    // freeze: it is switched off on this server.
    Kelto_Photon_System::EndRendering();
}
