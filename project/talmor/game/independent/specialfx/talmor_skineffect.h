#ifndef TALMOR_SKINEFFECT_H
#define TALMOR_SKINEFFECT_H

// A blueprint-driven look of one animated model: a transition that fades the model's skin in
// or out over time, or shows only the part of it below a plane, optionally with particles on
// its bones while the transition passes a window. The drawing is the platform's; every
// decision (transition, particle window, what is drawn through the effect) runs here, also on
// the server, where client entities run too. Main thread only.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/pc/core/kelto_pc_vectormaths.h"

class Kelto_Animation;
class Kelto_Blueprint;
class Talmor_PFX_SkinEffect;

struct Talmor_SkinEffect_Params
{
    float m_fRendererValueA = 1.0f;
    float m_fEdgeWidth = 1.0f;
    float m_fRendererValueB = 0.05f;
    float m_fTransitionTime = 2.5f;
    float m_fRenderDistance = 300.0f;
    float m_fAngle = 0.7853982f;
    float m_fParticleStart = 0.5f;
    float m_fParticleEnd = 0.75f;
    float m_afColour[4] = {2.0f, 2.0f, 2.0f, 1.0f};
    s32 m_iEffectType = 0;
    s32 m_iRendererValueC = 0;
    u8 m_ucRendererFlagD = 0;
    u8 m_ucRendererFlagE = 0;
    u32 m_uNoiseTextureHash = 0;
    Kelto_AVector4 m_xPlane = Kelto_AVector4(0.0f, 0.0f, 1.0f, 0.0f);
    u32 m_uParticleSet = 0;
    float m_fBoneVolumeThreshold = 0.001f;

    // Defaults first; the three times and widths that cannot be negative are clamped to 0.
    void ReadFrom(const Kelto_Blueprint& xBlueprint);
};

class Talmor_SkinEffect
{
public:
    enum State : u32
    {
        STATE_ON = 0,
        STATE_OFF = 1,
        STATE_FADING_IN = 2,
        STATE_FADING_OUT = 3,
    };
    enum Type : s32
    {
        TYPE_TIMED = 0,
        TYPE_PLANE = 2,
        TYPE_PARTICLES_ONLY = 3,
    };
    // The particle effect's states the transition switches between.
    enum ParticleState : u32
    {
        PARTICLES_RUNNING = 0,
        PARTICLES_STOPPING = 1,
        PARTICLES_INACTIVE = 2,
    };
    static constexpr u32 uMAX_SKIN_EFFECTS = 100;

    // Null for a null animation (reported).
    static Talmor_SkinEffect* Create(const Kelto_Blueprint& xBlueprint, Kelto_Animation* pxAnimation);
    Talmor_SkinEffect(u32 uBlueprintHash, const Talmor_SkinEffect_Params& xParams, Kelto_Animation* pxAnimation);
    // Destroys the effect first when its owner has not.
    ~Talmor_SkinEffect();
    Talmor_SkinEffect(const Talmor_SkinEffect&) = delete;
    Talmor_SkinEffect& operator=(const Talmor_SkinEffect&) = delete;

    // Turns off at once and gives the particle effect up; the owner then frees the effect. A
    // second call does nothing.
    void Destroy();
    // The frame's step; whether the model is seen.
    bool Update();
    bool Toggle();
    bool TurnOff(bool bImmediately);
    void SetState(u32 uState);
    u32 GetState() const { return m_uState; }
    bool IsActive() const { return m_uState != STATE_OFF; }
    bool IsVisible() const;
    bool IsFullyOn() const;
    bool AddToRenderList(Kelto_Animation* pxAnimation);

    float GetTransitionValue() const { return m_fTransitionValue; }
    float GetThreshold() const { return m_fThreshold; }
    s32 GetVariation() const { return m_iVariation; }
    const Talmor_SkinEffect_Params& GetParams() const { return m_xParams; }
    u32 GetParticleEffect() const { return m_uParticleEffect; }
    // The particle effect behind the handle; null when it is gone.
    Talmor_PFX_SkinEffect* GetPFXEffect() const;
    // The state last asked of the particle effect.
    u32 GetParticleState() const { return m_uParticleState; }

    // Installs itself as the skin effect of the game's custom renderer too.
    static void InitialiseSystem();
    static void ShutdownSystem();
    static void RenderAll();
    static u32 GetNumRenderItems();

private:
    void UpdateTimed();
    void UpdateOthers();
    void ComputeThreshold();
    void SetParticleState(u32 uState);
    // Corners of the model's world box below the plane.
    u32 CountCornersBelowPlane() const;

    u32 m_uBlueprintHash;
    u32 m_uState = STATE_OFF;
    float m_fTransitionValue = 0.0f;
    float m_fThreshold = 0.0f;
    s32 m_iVariation = 0;
    s32 m_iNoiseTexture = -1;
    u32 m_uParticleEffect = 0;
    u32 m_uParticleState = PARTICLES_INACTIVE;
    Kelto_Animation* m_pxAnimation;
    Talmor_SkinEffect_Params m_xParams;
};

#endif
