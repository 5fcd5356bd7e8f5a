#ifndef TALMOR_HUD_BINOCULARS_H
#define TALMOR_HUD_BINOCULARS_H

// The binoculars' HUD overlay, and what it shares with the scope's: while the overlay page is
// open, a full-screen depth effect whose four focus values follow the local actor's two focus
// distances, blending in over a short initial time. The effects are named by blueprints.

#include "kelto/independent/core/kelto_types.h"

// What the overlays reach beyond themselves; tests replace it.
class Talmor_HUD_OverlayWorld
{
public:
    virtual ~Talmor_HUD_OverlayWorld() {}
    // The local actor's smoothed focus distances and whether its view is clear; false without one.
    virtual bool GetFocusDistances(f32& rfFirst, f32& rfSecond, bool& rbViewClear);
    virtual f32 GetGameFrameTime();
    virtual f32 GetFrameTime();
    virtual bool HasEffectSystem();
    // The four values given to every depth component of the effect.
    virtual void SetDepthValues(u32 uEffect, const f32* afValues);
    virtual void SetEffectWeight(u32 uEffect, f32 fWeight);
    virtual void UpdateActiveEffects(f32 fFrameTime);
    virtual void SetBinocularsMode(bool bOn);
    virtual void SetScopeMode(bool bOn);

    static void Install(Talmor_HUD_OverlayWorld* pxWorld);
    static Talmor_HUD_OverlayWorld& Get();
};

// One overlay's depth effect: its blueprint's effect, offsets and minimum, and the blend-in.
struct Talmor_HUD_DepthOverlay
{
    static constexpr u32 BLUEPRINT_TYPE = 0xC53E9AE1u;
    static constexpr f32 DEFAULT_MINIMUM = -10000.0f;

    f32 fBlurTimer = 0.0f;
    u32 uEffect = 0;
    f32 afOffsets[4] = {-9999.9f, -10.0f, 20.0f, 50.0f};

    // The effect and offsets of the blueprint; false when it is missing.
    bool ReadBlueprint(u32 uBlueprint);
    // The four focus values for the distances, the blend-in and the minimum of the second value.
    static void ComputeValues(f32 fFirst, f32 fSecond, const f32* afOffsets, f32 fBlurTimer, f32 fInitialBlurTime,
                              f32 fMinimum, f32* afOut);
    // One update: the values given to the effect at full weight.
    void Update(u32 uBlueprint, u32 uEffect, f32 fInitialBlurTime);
};

class Talmor_HUD_Binoculars
{
public:
    static constexpr u32 BLUEPRINT = 0xA440C355u;
    static constexpr u32 ALTERNATIVE_EFFECT = 0x9634CBA2u;

    static void RegisterConsoleCommands();
    static void RegisterConsoleVariables();
    static const Talmor_HUD_DepthOverlay& GetOverlay();
    static void ResetState();
};

#endif
