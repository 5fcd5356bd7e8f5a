/*
 * Runs the special effects from constant tables of named steps, one table for each Order value.
 * The public methods pick a table and RunOrder walks it from top to bottom; render entries go
 * through RunEntry, which wraps the walk in a profile timer and a platform pass. Rows with a null
 * operation keep their place and are skipped until SetProjectStep attaches a game operation to
 * them in a separate slot table. The order of the rows is the order of execution, so moving a row
 * changes behaviour. The observer and the slot table are shared state without locking.
 */
#include "kelto/independent/specialfx/kelto_specialfx_system.h"

#include <cstring>

#include "kelto/independent/specialfx/pfx/kelto_pfx_group.h"
#include "kelto/independent/fsfx/kelto_fsfx_system.h"
#include "kelto/independent/specialfx/effectvolume/kelto_effectvolume_camera.h"
#include "kelto/independent/cutscene/kelto_cutscene.h"
#include "kelto/independent/cutscene/kelto_cutscene_system.h"
#include "kelto/independent/rendering/kelto_primitiverender.h"

#include "kelto/independent/affectors/kelto_affector_system.h"
#include "kelto/independent/animation/kelto_textureanimation.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_cpuprofile.h"
#include "kelto/independent/decals/kelto_decal_manager.h"
#include "kelto/independent/decals/kelto_decal_system.h"
#include "kelto/independent/specialfx/kelto_corona_system.h"
#include "kelto/independent/specialfx/kelto_fullscreensfx_system.h"
#include "kelto/independent/specialfx/kelto_lightshaft_system.h"
#include "kelto/independent/specialfx/kelto_perlinnoise_system.h"
#include "kelto/independent/specialfx/kelto_simplexnoise_system.h"
#include "kelto/independent/specialfx/kelto_skybox.h"
#include "kelto/independent/specialfx/kelto_specialfx_hooks.h"
#include "kelto/independent/specialfx/kelto_weather_system.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_system.h"
#include "kelto/independent/sound/kelto_dialogue_system.h"

namespace
{
typedef Kelto_SpecialFX_System::Step Step;

// Called by RunOrder just before each step that has an operation; null means nobody is watching.
Kelto_SpecialFX_System::StepObserver g_pfnStepObserver = nullptr;

void BuildSkyDome() { Kelto_Skybox::BuildDome(); }
// The decal data and the system that places its decals start, stop and reset together.
void InitialiseDecals()
{
    // The system starts before the manager, and ShutdownDecals takes them down the other way
    // round. ResetDecals follows the shutdown order.
    Kelto_Decal_System::Initialise();
    Kelto_Decal_Manager::Initialise();
}
void ShutdownDecals()
{
    Kelto_Decal_Manager::Shutdown();
    Kelto_Decal_System::Shutdown();
}
void ResetDecals()
{
    Kelto_Decal_Manager::Reset();
    Kelto_Decal_System::Reset();
}
// The tables are drawn once per run: an engine started again (as tests do) keeps them.
void InitialisePerlinNoise()
{
    if (!Kelto_PerlinNoise_System::IsInitialised())
        Kelto_PerlinNoise_System::Initialise();
}
void InitialiseSimplexNoise()
{
    if (!Kelto_SimplexNoise_System::IsInitialised())
        Kelto_SimplexNoise_System::Initialise();
}
// The tables hold plain function pointers, which cannot point to virtual methods, so these small
// functions stand between. Each fetches the hooks when it runs, so hooks installed after the
// tables were built are still the ones called.
void PlatformInitialise() { Kelto_SpecialFX_Hooks::Get().PlatformInitialise(); }
void PlatformShutdown() { Kelto_SpecialFX_Hooks::Get().PlatformShutdown(); }
void PlatformReset() { Kelto_SpecialFX_Hooks::Get().PlatformReset(); }
void PlatformUpdate() { Kelto_SpecialFX_Hooks::Get().PlatformUpdate(); }
void PlatformRenderPreToneMap() { Kelto_SpecialFX_Hooks::Get().PlatformRenderPreToneMap(); }
void PlatformToneMap() { Kelto_SpecialFX_Hooks::Get().ApplyToneMapping(); }
void SwitchPostToneMapStateOff()
{
    Kelto_SpecialFX_Hooks& rxHooks = Kelto_SpecialFX_Hooks::Get();
    // The state is switched off only when it is reported on, so the off hook is not called in
    // frames where nothing left it on.
    if (rxHooks.IsPostToneMapStateOn())
        rxHooks.SwitchPostToneMapStateOff();
}
void RenderWorldQueue() { Kelto_SpecialFX_Hooks::Get().RenderParticleQueue(Kelto_SpecialFX_System::RENDER_TYPE_WORLD); }
void RenderHUDQueue() { Kelto_SpecialFX_Hooks::Get().RenderParticleQueue(Kelto_SpecialFX_System::RENDER_TYPE_HUD); }
// Nothing clears the skybox-effects flag, so this queue (and the main-thread particle updates
// it runs) is drawn every frame.
void RenderSkyboxQueue()
{
    if (Kelto_Skybox::IsSkyboxEffectsOn())
        Kelto_SpecialFX_Hooks::Get().RenderParticleQueue(Kelto_SpecialFX_System::RENDER_TYPE_SKYBOX);
}
void RenderCutsceneLetterbox()
{
    if (Kelto_Cutscene_System::ShouldDrawLetterbox())
        Kelto_Cutscene_System::DrawLetterbox();
}
void RenderCutsceneCaptions()
{
    Kelto_Cutscene_System::ForEachPlayingCutscene([](u32, Kelto_Cutscene* pxCutscene) { pxCutscene->DrawCaption(); });
}
void RenderProjectQueue()
{
    Kelto_SpecialFX_Hooks::Get().RenderParticleQueue(Kelto_SpecialFX_System::RENDER_TYPE_PROJECT_EFFECTS);
}

// A null operation marks a module that is not part of the program yet; the step keeps its
// place so that the order stays that of the design.
const Step g_axInitialise[] = {
    {"Kelto_Skybox::BuildDome", &BuildSkyDome},
    {"Kelto_Decal_System::Initialise", &InitialiseDecals},
    {"Kelto_Corona_System::Initialise", &Kelto_Corona_System::Initialise},
    {"Kelto_Skybox::Initialise", &Kelto_Skybox::Initialise},
    {"Kelto_Weather_System::Initialise", &Kelto_Weather_System::Initialise},
    {"Kelto_PFX_System::Initialise", &Kelto_PFX_System::Initialise},
    {"Kelto_PerlinNoise_System::Initialise", &InitialisePerlinNoise},
    {"Kelto_SimplexNoise_System::Initialise", &InitialiseSimplexNoise},
    {"Kelto_FullScreenSFX_System::Initialise", &Kelto_FullScreenSFX_System::Initialise},
    {"Kelto_Affector_System::Initialise", &Kelto_Affector_System::Initialise},
    {"Kelto_Decal_System::InitialiseVertexBuffers", &Kelto_Decal_System::InitialiseVertexBuffers},
    {"Kelto_EffectVolume_Camera::Initialise", &Kelto_EffectVolume_Camera::Initialise},
    {"Platform_SpecialFXInitialiseHook", &PlatformInitialise},
    {"Talmor_SpecialFX_Hooks::Initialise", nullptr},       // the game's hook: empty
};

// This is the initialise order reversed, with exceptions: the particle system and the camera
// effect volumes move to the end, followed by the particle groups. The noise systems have no row,
// because their tables survive a restart. The decal vertex buffers are freed before the decal
// system itself goes.
const Step g_axShutdown[] = {
    {"Talmor_SpecialFX_Hooks::Shutdown", nullptr},         // the game's hook: empty
    {"Platform_SpecialFXShutdownHook", &PlatformShutdown},
    {"Kelto_Decal_System::FreeVertexBuffers", &Kelto_Decal_System::FreeVertexBuffers},
    {"Kelto_Affector_System::Shutdown", &Kelto_Affector_System::Shutdown},
    {"Kelto_FullScreenSFX_System::Shutdown", &Kelto_FullScreenSFX_System::Shutdown},
    {"Kelto_Weather_System::Shutdown", &Kelto_Weather_System::Shutdown},
    {"Kelto_Skybox::Shutdown", &Kelto_Skybox::Shutdown},
    {"Kelto_Corona_System::Shutdown", &Kelto_Corona_System::Shutdown},
    {"Kelto_Decal_System::Shutdown", &ShutdownDecals},
    {"Kelto_PFX_System::Shutdown", &Kelto_PFX_System::Shutdown},
    {"Kelto_EffectVolume_Camera::Shutdown", &Kelto_EffectVolume_Camera::Shutdown},
    {"Kelto_PFX_Group::ShutdownAll", &Kelto_PFX_Group::ShutdownAll},
};

// Follows the shutdown order row for row, without the final particle-group step. A module added to
// one of the two tables usually needs a matching row in the other.
const Step g_axReset[] = {
    {"Talmor_SpecialFX_Hooks::Reset", nullptr},            // the game's hook: empty
    {"Platform_SpecialFXResetHook", &PlatformReset},
    {"Kelto_Decal_System::ResetVertexBuffers", &Kelto_Decal_System::ResetVertexBuffers},
    {"Kelto_Affector_System::Reset", &Kelto_Affector_System::Reset},
    {"Kelto_FullScreenSFX_System::Reset", &Kelto_FullScreenSFX_System::Reset},
    {"Kelto_Weather_System::Reset", &Kelto_Weather_System::Reset},
    {"Kelto_Skybox::Reset", &Kelto_Skybox::Reset},
    {"Kelto_Corona_System::Reset", &Kelto_Corona_System::Reset},
    {"Kelto_Decal_System::Reset", &ResetDecals},
    {"Kelto_PFX_System::Reset", &Kelto_PFX_System::Reset},
    {"Kelto_EffectVolume_Camera::Reset", &Kelto_EffectVolume_Camera::Reset},
};

const Step g_axUpdate[] = {
    {"Kelto_Weather_System::Update", &Kelto_Weather_System::Update},
    {"Kelto_FullScreenSFX_System::UpdateFade", &Kelto_FullScreenSFX_System::UpdateFade},
    {"Kelto_FSFX_System::Update", &Kelto_FSFX_System::Update},
    {"Kelto_Affector_System::Update", &Kelto_Affector_System::Update},
    {"Kelto_TextureAnimation::Update", &Kelto_TextureAnimation::Update},
    {"Kelto_EffectVolume_Camera::FrameUpdate", &Kelto_EffectVolume_Camera::FrameUpdate},
    {"Platform_SpecialFXUpdateHook", &PlatformUpdate},
    {"Talmor_SpecialFX_Hooks::Update", nullptr},           // the game's hook: empty
};

const Step g_axRenderDecals[] = {
    {"Kelto_Decal_System::Render", &Kelto_Decal_System::Render},
};

const Step g_axRenderSkyboxEffects[] = {
    {"Kelto_SpecialFX_Hooks::RenderParticleQueue(2)", &RenderSkyboxQueue},
};

// The world particle queue comes after the coronas and light shafts, and the skin-effects row
// comes last, so an operation attached there draws over what the earlier rows have drawn.
const Step g_axRenderPreToneMap[] = {
    {"Talmor_SpecialFX_Hooks::RenderPreToneMap", nullptr}, // the game's hook: empty
    {"Kelto_Corona_System::Render", &Kelto_Corona_System::Render},
    {"Platform_SpecialFXRenderPreToneMapHook", &PlatformRenderPreToneMap},
    {"Kelto_LightShaft_System::Render", &Kelto_LightShaft_System::Render},
    {"Kelto_SpecialFX_Hooks::RenderParticleQueue(0)", &RenderWorldQueue},
    {"Talmor_SkinEffect::RenderAll", nullptr},             // the game's skin effects install it
};

const Step g_axApplyToneMapping[] = {
    {"Platform_SpecialFXToneMapHook", &PlatformToneMap},
};

// The full-screen and cutscene effects run first. End2D and the state switch then follow, so that
// the weather and the camera effect volumes are drawn with the post-tone-map state already off.
const Step g_axRenderPostToneMap[] = {
    {"Talmor_SpecialFX_Hooks::RenderPostToneMap", nullptr}, // the game's hook: empty
    {"Kelto_FSFX_System::Render", &Kelto_FSFX_System::Render},
    {"Kelto_Cutscene_System::RenderFullScreenEffect", &Kelto_Cutscene_System::RenderFullScreenEffect},
    {"Kelto_Primitive_Render::End2D", &Kelto_Primitive_Render::End2D},
    {"Platform_SpecialFXPostToneMapStateOffHook", &SwitchPostToneMapStateOff},
    {"Kelto_Weather_System::Render", &Kelto_Weather_System::Render},
    {"Kelto_EffectVolume_Camera::RenderPostToneMap", &Kelto_EffectVolume_Camera::RenderPostToneMap},
};

const Step g_axRenderHUDEffects[] = {
    {"Kelto_SpecialFX_Hooks::RenderParticleQueue(1)", &RenderHUDQueue},
};

// Later rows draw on top: the letterbox comes after the full-screen 2D effects, and captions and
// subtitles come after the letterbox so that its bars do not cover the text.
const Step g_axRender2DEffects[] = {
    {"Kelto_FullScreenSFX_System::Render2D", &Kelto_FullScreenSFX_System::Render2D},
    {"Kelto_Cutscene_System::RenderLetterbox", &RenderCutsceneLetterbox},
    {"Kelto_Cutscene_System::Render2DCallbacks", &RenderCutsceneCaptions},
    {"Kelto_Dialogue_System::RenderSubtitles", &Kelto_Dialogue_System::RenderSubtitle},
};

const Step g_axRenderProjectEffects[] = {
    {"Kelto_SpecialFX_Hooks::RenderParticleQueue(3)", &RenderProjectQueue},
};

struct OrderTable
{
    const Step* pxSteps;
    u32 uNumSteps;
};
// The argument has to be the array itself, as the count is taken from its declared size; rows can
// then be added to a table without a number to update.
#define KELTO_SFX_ORDER(a) {a, KELTO_ARRAY_SIZE(a)}
// Indexed directly by Order, so the entries must stand in the enum's order. ORDER_UPDATE is 3, for
// example, and picks the fourth entry, g_axUpdate. A new Order value needs its table at the same
// position here.
const OrderTable g_axOrders[Kelto_SpecialFX_System::NUM_ORDERS] = {
    KELTO_SFX_ORDER(g_axInitialise),          KELTO_SFX_ORDER(g_axShutdown),
    KELTO_SFX_ORDER(g_axReset),               KELTO_SFX_ORDER(g_axUpdate),
    KELTO_SFX_ORDER(g_axRenderDecals),        KELTO_SFX_ORDER(g_axRenderSkyboxEffects),
    KELTO_SFX_ORDER(g_axRenderPreToneMap),    KELTO_SFX_ORDER(g_axApplyToneMapping),
    KELTO_SFX_ORDER(g_axRenderPostToneMap),   KELTO_SFX_ORDER(g_axRenderHUDEffects),
    KELTO_SFX_ORDER(g_axRender2DEffects),     KELTO_SFX_ORDER(g_axRenderProjectEffects),
};
#undef KELTO_SFX_ORDER

// The game's operations for the rows the engine leaves empty, by row.
struct ProjectStep
{
    // The address of the row in its constant table is the key, and null marks a free slot.
    const Step* pxRow;
    void (*pfnOperation)();
};
// Each empty row takes at most one slot, and the tables hold seven such rows, so 16 leaves room
// for more to be added.
const u32 uMAX_PROJECT_STEPS = 16;
ProjectStep g_axProjectSteps[uMAX_PROJECT_STEPS] = {};

// Returns the game's operation for this row, or null when none is attached. A free slot cannot
// match, because the address of a row is never null.
void (*FindProjectStep(const Step& rxRow))()
{
    for (const ProjectStep& rxStep : g_axProjectSteps)
        if (rxStep.pxRow == &rxRow)
            return rxStep.pfnOperation;
    return nullptr;
}

// Does not check eOrder, so it must be a real order and not NUM_ORDERS.
void RunOrder(Kelto_SpecialFX_System::Order eOrder)
{
    const OrderTable& rxTable = g_axOrders[eOrder];
    for (u32 u = 0; u < rxTable.uNumSteps; ++u)
    {
        const Step& rxStep = rxTable.pxSteps[u];
        // The engine's own operation wins, and the slots are searched only for an empty row. The
        // lookup happens on each run, so a step attached or removed between two runs takes effect
        // in the next one.
        void (*pfnOperation)() = rxStep.pfnOperation ? rxStep.pfnOperation : FindProjectStep(rxStep);
        // A row with no operation from either side is passed over silently; the observer does not
        // hear of it.
        if (!pfnOperation)
            continue;
        // Reported before the call, so if a step crashes or hangs, the last name the observer saw
        // is the one responsible.
        if (g_pfnStepObserver)
            g_pfnStepObserver(rxStep.szOperation);
        pfnOperation();
    }
}

// One render entry: its profile type (detailed, or the shared "SpecialFX"), its pass, its steps.
void RunEntry(Kelto_SpecialFX_System::Order eOrder, u32 uPass, int iDetailedType, const char* szDetailedName)
{
    // The hooks and the detailed flag are read once and kept for the whole entry. If a step
    // installed other hooks or toggled the flag, PassEnd and StopProfile would still match the
    // calls that opened them.
    Kelto_SpecialFX_Hooks& rxHooks = Kelto_SpecialFX_Hooks::Get();
    const bool bDetailed = Kelto_CPUProfile::IsDetailedSpecialFX();
    const int iType = bDetailed ? iDetailedType : KELTO_CPU_PROFILE__SPECIALFX;
    rxHooks.StartProfile(iType, bDetailed ? szDetailedName : "SpecialFX");
    // The pass opens inside the timer and closes before it stops, so the time measured includes
    // the platform's begin and end work.
    rxHooks.PassBegin(uPass);
    RunOrder(eOrder);
    rxHooks.PassEnd(uPass);
    rxHooks.StopProfile(iType);
}

// These types are used only while detailed profiling is on; otherwise RunEntry replaces them with
// the shared one.
const int PROFILE_DECALS = 16;
const int PROFILE_SKYBOX = 17;
const int PROFILE_PROJECT_EFFECTS = 18;
const int PROFILE_HUD_EFFECTS = 20;
const int PROFILE_2D_EFFECTS = 21;
} // namespace

void Kelto_SpecialFX_System::Initialise() { RunOrder(ORDER_INITIALISE); }
void Kelto_SpecialFX_System::Shutdown() { RunOrder(ORDER_SHUTDOWN); }
void Kelto_SpecialFX_System::Reset() { RunOrder(ORDER_RESET); }

void Kelto_SpecialFX_System::Update()
{
    // Unlike the render entries, the update opens no pass and is timed under the shared type even
    // when detailed profiling is on.
    Kelto_SpecialFX_Hooks& rxHooks = Kelto_SpecialFX_Hooks::Get();
    rxHooks.StartProfile(KELTO_CPU_PROFILE__SPECIALFX, "SpecialFX");
    RunOrder(ORDER_UPDATE);
    rxHooks.StopProfile(KELTO_CPU_PROFILE__SPECIALFX);
}

void Kelto_SpecialFX_System::RenderDecals() { RunEntry(ORDER_RENDER_DECALS, 2, PROFILE_DECALS, "SpecialFX - Decals"); }

void Kelto_SpecialFX_System::RenderSkyboxEffects()
{
    // The pass number is not the particle queue's type: the skybox effects draw queue 2 in pass 3,
    // and the project effects draw queue 3 in pass 4.
    RunEntry(ORDER_RENDER_SKYBOX_EFFECTS, 3, PROFILE_SKYBOX, "SpecialFX - SkyBox");
}

void Kelto_SpecialFX_System::RenderPreToneMap()
{
    // This entry, tone mapping and the post-tone-map entry all use pass 0 and the shared profile
    // type, so detailed profiling does not separate them.
    RunEntry(ORDER_RENDER_PRE_TONE_MAP, 0, KELTO_CPU_PROFILE__SPECIALFX, "SpecialFX");
}

void Kelto_SpecialFX_System::ApplyToneMapping()
{
    RunEntry(ORDER_APPLY_TONE_MAPPING, 0, KELTO_CPU_PROFILE__SPECIALFX, "SpecialFX");
}

void Kelto_SpecialFX_System::RenderPostToneMap()
{
    RunEntry(ORDER_RENDER_POST_TONE_MAP, 0, KELTO_CPU_PROFILE__SPECIALFX, "SpecialFX");
}

void Kelto_SpecialFX_System::RenderHUDEffects()
{
    RunEntry(ORDER_RENDER_HUD_EFFECTS, 1, PROFILE_HUD_EFFECTS, "SpecialFX - HUD Effects");
}

void Kelto_SpecialFX_System::Render2DEffects()
{
    RunEntry(ORDER_RENDER_2D_EFFECTS, 5, PROFILE_2D_EFFECTS, "SpecialFX - 2D Effects");
}

void Kelto_SpecialFX_System::RenderProjectEffects()
{
    RunEntry(ORDER_RENDER_PROJECT_EFFECTS, 4, PROFILE_PROJECT_EFFECTS, "SpecialFX - Project Effects");
}

const Kelto_SpecialFX_System::Step* Kelto_SpecialFX_System::GetOrder(Order eOrder, u32& ruNumSteps)
{
    // Valid orders run from 0 to 11. Any other value, NUM_ORDERS included, gives null and a count
    // of 0, so a caller looping over the count does nothing.
    if (eOrder < 0 || eOrder >= NUM_ORDERS)
    {
        ruNumSteps = 0;
        return nullptr;
    }
    ruNumSteps = g_axOrders[eOrder].uNumSteps;
    return g_axOrders[eOrder].pxSteps;
}

void Kelto_SpecialFX_System::SetStepObserver(StepObserver pfnObserver) { g_pfnStepObserver = pfnObserver; }

// Searches the tables in Order sequence and acts on the first empty row with this name. Attaching
// again to the same row replaces its operation. False means a null name, a name that no empty row
// has (an engine step's name included) or no free slot.
bool Kelto_SpecialFX_System::SetProjectStep(const char* szOperation, void (*pfnOperation)())
{
    if (!szOperation)
        return false;
    for (const OrderTable& rxTable : g_axOrders)
        for (u32 u = 0; u < rxTable.uNumSteps; ++u)
        {
            const Step& rxRow = rxTable.pxSteps[u];
            // The engine's own steps stay its own.
            if (rxRow.pfnOperation || std::strcmp(rxRow.szOperation, szOperation) != 0)
                continue;
            // The first free slot is only remembered while the whole slot table is searched for
            // this row. Say slot 0 was freed and the row sits in slot 1: taking slot 0 at once
            // would give the row two slots, and FindProjectStep would then return whichever comes
            // first.
            ProjectStep* pxFree = nullptr;
            for (ProjectStep& rxStep : g_axProjectSteps)
            {
                if (rxStep.pxRow == &rxRow)
                {
                    // Attaching null also clears the row pointer, which frees the slot for another
                    // row.
                    rxStep.pfnOperation = pfnOperation;
                    if (!pfnOperation)
                        rxStep.pxRow = nullptr;
                    return true;
                }
                if (!rxStep.pxRow && !pxFree)
                    pxFree = &rxStep;
            }
            // Removing a step that was never attached succeeds without using a slot.
            if (!pfnOperation)
                return true;
            // The assert reports a full table, and the test after it returns false if execution
            // continues.
            KELTO_ASSERTF(pxFree, "No room for the project step %s", szOperation);
            if (!pxFree)
                return false;
            *pxFree = ProjectStep{&rxRow, pfnOperation};
            return true;
        }
    return false;
}
