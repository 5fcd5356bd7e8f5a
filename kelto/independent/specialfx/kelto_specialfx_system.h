#ifndef KELTO_SPECIALFX_SYSTEM_H
#define KELTO_SPECIALFX_SYSTEM_H

// The static front of the special effects: it initialises, shuts down and resets every effect
// module in a fixed order, runs their per-frame update as one step of the update sequence,
// and provides the render-sequence entries (decals, skybox effects, the particle render
// queues, tone mapping, full-screen effects, weather, the 2D effects). Each entry opens the
// platform's special-effects pass with its number and closes it afterwards, and times itself
// under its own profile type while "Profiling.DetailedSpecialFX" is on, else under
// "SpecialFX". Main thread only.

#include "kelto/independent/core/kelto_types.h"

class Kelto_SpecialFX_System
{
public:
    // The particle render queues' types.
    enum : u32
    {
        RENDER_TYPE_WORLD = 0,
        RENDER_TYPE_HUD = 1,
        RENDER_TYPE_SKYBOX = 2,
        RENDER_TYPE_PROJECT_EFFECTS = 3,
        RENDER_TYPE_NO_PASS = 4,
    };

    struct Step
    {
        const char* szOperation;
        // Null while the module is not part of the program.
        void (*pfnOperation)();
    };
    enum Order
    {
        ORDER_INITIALISE,
        ORDER_SHUTDOWN,
        ORDER_RESET,
        ORDER_UPDATE,
        ORDER_RENDER_DECALS,
        ORDER_RENDER_SKYBOX_EFFECTS,
        ORDER_RENDER_PRE_TONE_MAP,
        ORDER_APPLY_TONE_MAPPING,
        ORDER_RENDER_POST_TONE_MAP,
        ORDER_RENDER_HUD_EFFECTS,
        ORDER_RENDER_2D_EFFECTS,
        ORDER_RENDER_PROJECT_EFFECTS,
        NUM_ORDERS,
    };

    static void Initialise();
    static void Shutdown();
    static void Reset();
    // The update-sequence step "Special FX Update".
    static void Update();

    // Render-sequence entries.
    static void RenderDecals();
    static void RenderSkyboxEffects();
    static void RenderPreToneMap();
    static void ApplyToneMapping();
    static void RenderPostToneMap();
    static void RenderHUDEffects();
    static void Render2DEffects();
    // Not an entry of the render sequence.
    static void RenderProjectEffects();

    // The steps of one order, in order, waiting ones included.
    static const Step* GetOrder(Order eOrder, u32& ruNumSteps);
    // Sees the name of every step that runs, as it runs; null removes it.
    typedef void (*StepObserver)(const char* szOperation);
    static void SetStepObserver(StepObserver pfnObserver);
    // The game's operation for a step the engine leaves empty, named as its row: it runs in
    // that row's place from then on. Null takes it out again; false when no row has that name.
    static bool SetProjectStep(const char* szOperation, void (*pfnOperation)());
};

#endif
