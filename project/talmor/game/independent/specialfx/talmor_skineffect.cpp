/*
 * Fades a special look in and out on an animated model, runs the bone particles that go with it
 * and queues the model for drawing. InitialiseSystem registers a factory through which the custom
 * renderer gets a wrapper that owns one effect. Update moves the state and the transition value,
 * from which the draw threshold and, for timed effects, the particle state follow. Draw calls
 * append to one shared list, which RenderAll empties back into a fixed pool. The list, the pool
 * and the console switches are shared by all effects, so InitialiseSystem must run before anything
 * can be queued.
 */
#include "project/talmor/game/independent/specialfx/talmor_skineffect.h"

#include <cmath>
#include <new>

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/camera/kelto_camera.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_mempool.h"
#include "kelto/independent/core/kelto_texture_management.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/rendering/kelto_sortedrender.h"
#include "kelto/independent/specialfx/kelto_specialfx_system.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_system.h"
#include "kelto/pc/core/kelto_platformmaths.h"
#include "project/talmor/game/independent/animation/talmor_customrenderer_skineffect.h"
#include "project/talmor/game/independent/specialfx/pfx/talmor_pfx_skineffect.h"

namespace
{
const char* const szRENDER_ALL_STEP = "Talmor_SkinEffect::RenderAll";

// A node of the shared draw list. It comes as raw memory from the pool, so AddToRenderList has to
// set all four fields itself.
struct RenderItem
{
    RenderItem* m_pxNext;
    RenderItem* m_pxPrevious;
    Talmor_SkinEffect* m_pxEffect;
    Kelto_Animation* m_pxAnimation;
};

struct SkinEffectStatics
{
    // Also tells whether the system is up: while it is null nothing can be queued, so the list
    // stays empty.
    Kelto_FixedMemPool* pxPool = nullptr;
    RenderItem* pxHead = nullptr;
    RenderItem* pxTail = nullptr;
    bool bRendering = false;
    bool bOverrideTransitionValue = false;
    float fTransitionValue = 0.0f;
    bool bConstantlyTransition = false;
    bool bPFXEnable = true;
    bool bPopTestEnable = false;
    bool bPopTestToggle = false;
};

SkinEffectStatics& S()
{
    // Made on first use, which avoids depending on the order in which globals are built. The
    // console variables keep pointers into it, so it has to stay at one address.
    static SkinEffectStatics s_x;
    return s_x;
}

// The custom renderer's view of a skin effect: drawn through the render list while active.
class RendererSkinEffect : public Talmor_CustomRenderer_SkinEffect::SkinEffect
{
public:
    explicit RendererSkinEffect(Talmor_SkinEffect* pxEffect) : m_pxEffect(pxEffect) {}
    // The wrapper owns the effect. The delete runs Destroy a second time through the effect's
    // destructor, which is harmless because the handle is 0 by then.
    ~RendererSkinEffect() override
    {
        m_pxEffect->Destroy();
        delete m_pxEffect;
    }
    bool IsActive() override { return m_pxEffect->IsActive(); }
    void Draw(Kelto_Animation* pxSkin) override { m_pxEffect->AddToRenderList(pxSkin); }

private:
    Talmor_SkinEffect* m_pxEffect;
};

Talmor_CustomRenderer_SkinEffect::SkinEffect* MakeRendererSkinEffect(const Kelto_Blueprint* pxBlueprint,
                                                                     Kelto_Animation* pxSkin)
{
    if (!pxBlueprint)
        return nullptr;
    Talmor_SkinEffect* pxEffect = Talmor_SkinEffect::Create(*pxBlueprint, pxSkin);
    if (!pxEffect)
        return nullptr;
    RendererSkinEffect* pxView = new (std::nothrow) RendererSkinEffect(pxEffect);
    if (!pxView)
    {
        // Without a wrapper nobody would own the effect, so it is freed here and null is returned.
        pxEffect->Destroy();
        delete pxEffect;
    }
    return pxView;
}

float Lerp(float fA, float fB, float fWeight) { return fA + (fB - fA) * fWeight; }

float ReadClampedFloat(const Kelto_Blueprint& xBlueprint, u32 uHash, float fDefault)
{
    // Only negative values are changed: -2 becomes 0 and 3.5 stays, as there is no upper limit.
    const float f = xBlueprint.GetBlueprintValueFloat(uHash, fDefault);
    return f < 0.0f ? 0.0f : f;
}
} // namespace

// ---------------------------------------------------------------------------
// Parameters

void Talmor_SkinEffect_Params::ReadFrom(const Kelto_Blueprint& xBlueprint)
{
    *this = Talmor_SkinEffect_Params();
    // The object has just been reset, so the members passed as defaults hold their initial values
    // and nothing is left over from an earlier read.
    m_fRendererValueA = ReadClampedFloat(xBlueprint, 0xD2544AB7u, m_fRendererValueA);
    m_fEdgeWidth = ReadClampedFloat(xBlueprint, 0x6DA94F71u, m_fEdgeWidth);
    m_fRendererValueB = xBlueprint.GetBlueprintValueFloat(0x64FA74ACu, m_fRendererValueB);
    m_fTransitionTime = ReadClampedFloat(xBlueprint, 0x87AB2BC6u, m_fTransitionTime);
    const float fStartMin = xBlueprint.GetBlueprintValueFloat(Kelto_GetHashID("PFX.Start.Min"), 0.5f);
    const float fStartMax = xBlueprint.GetBlueprintValueFloat(Kelto_GetHashID("PFX.Start.Max"), 0.5f);
    const float fEndMin = xBlueprint.GetBlueprintValueFloat(Kelto_GetHashID("PFX.End.Min"), 0.75f);
    const float fEndMax = xBlueprint.GetBlueprintValueFloat(Kelto_GetHashID("PFX.End.Max"), 0.75f);
    // Start and end are drawn once per effect, so two models with the same blueprint can emit over
    // different parts of the fade. With the default limits there is no spread: 0.5 and 0.75.
    m_fParticleStart = Kelto_Random::GetFloatInRange(fStartMin, fStartMax);
    m_fParticleEnd = Kelto_Random::GetFloatInRange(fEndMin, fEndMax);
    m_afColour[0] = xBlueprint.GetBlueprintValueFloat(0x294C13A8u, m_afColour[0]);
    m_afColour[1] = xBlueprint.GetBlueprintValueFloat(0x0600C05Au, m_afColour[1]);
    m_afColour[2] = xBlueprint.GetBlueprintValueFloat(0x002F3823u, m_afColour[2]);
    m_iEffectType = xBlueprint.GetBlueprintValueInt(0x87AB6833u, m_iEffectType);
    m_iRendererValueC = xBlueprint.GetBlueprintValueInt(0x2F8B31EBu, m_iRendererValueC);
    // This flag is stored inverted, so a missing parameter gives 0. The next one is stored as read
    // and also gives 0 when missing.
    m_ucRendererFlagD = xBlueprint.GetBlueprintValueBool(0x1B654CD7u, true) ? 0 : 1;
    m_ucRendererFlagE = xBlueprint.GetBlueprintValueBool(0xC16046D4u, false) ? 1 : 0;
    m_uNoiseTextureHash = xBlueprint.GetBlueprintValueHash(Kelto_GetHashID("Texture"), 0);
    // The first three values are the plane's normal and the last its distance along it. By default
    // the plane is z = 0, and points with a negative z count as below it.
    m_xPlane = Kelto_AVector4(xBlueprint.GetBlueprintValueFloat(0xB5742483u, 0.0f),
                              xBlueprint.GetBlueprintValueFloat(0xB5742484u, 0.0f),
                              xBlueprint.GetBlueprintValueFloat(0xB5742485u, 1.0f),
                              xBlueprint.GetBlueprintValueFloat(0xB3DC1065u, 0.0f));
    m_uParticleSet = xBlueprint.GetBlueprintValueHash(Kelto_GetHashID("PFX"), 0);
    m_fBoneVolumeThreshold = xBlueprint.GetBlueprintValueFloat(0x6197E240u, m_fBoneVolumeThreshold);
}

// ---------------------------------------------------------------------------
// Life

Talmor_SkinEffect* Talmor_SkinEffect::Create(const Kelto_Blueprint& xBlueprint, Kelto_Animation* pxAnimation)
{
    KELTO_ASSERT(pxAnimation, "Trying to create skin effect from null animation!");
    if (!pxAnimation)
        return nullptr;
    // The limits are read before the draws so that a wrong pair can be named.
    const float fStartMin = xBlueprint.GetBlueprintValueFloat(Kelto_GetHashID("PFX.Start.Min"), 0.5f);
    const float fStartMax = xBlueprint.GetBlueprintValueFloat(Kelto_GetHashID("PFX.Start.Max"), 0.5f);
    const float fEndMin = xBlueprint.GetBlueprintValueFloat(Kelto_GetHashID("PFX.End.Min"), 0.75f);
    const float fEndMax = xBlueprint.GetBlueprintValueFloat(Kelto_GetHashID("PFX.End.Max"), 0.75f);
    Talmor_SkinEffect_Params xParams;
    xParams.ReadFrom(xBlueprint);
    Talmor_SkinEffect* pxEffect = new (std::nothrow) Talmor_SkinEffect(xBlueprint.GetHashID(), xParams, pxAnimation);
    if (!pxEffect)
        return nullptr;
    KELTO_ASSERTF(fStartMax >= fStartMin,
                  "PFX.Start.Min is greater than PFX.Start.Max on skin effect %s, is below zero, this will have "
                  "unpredictable results!",
                  xBlueprint.GetName());
    KELTO_ASSERTF(fEndMax >= fEndMin,
                  "PFX.End.Min is greater than PFX.End.Max on skin effect %s, is below zero, this will have "
                  "unpredictable results!",
                  xBlueprint.GetName());
    // If no particle effect could be made, the look is still returned and works without one.
    if (Talmor_PFX_SkinEffect* pxParticles = pxEffect->GetPFXEffect())
    {
        pxParticles->SetSourceTemplates(Kelto_PFX_System::FindEffectTemplate(xParams.m_uParticleSet),
                                        xParams.m_fBoneVolumeThreshold);
        // The sources are placed while the model is at hand and then set inactive, so nothing is
        // emitted until the transition asks for it.
        pxParticles->UpdateSources(pxAnimation);
        pxEffect->SetParticleState(PARTICLES_INACTIVE);
    }
    return pxEffect;
}

Talmor_SkinEffect::Talmor_SkinEffect(u32 uBlueprintHash, const Talmor_SkinEffect_Params& xParams,
                                     Kelto_Animation* pxAnimation)
    : m_uBlueprintHash(uBlueprintHash), m_pxAnimation(pxAnimation), m_xParams(xParams)
{
    m_iVariation = Kelto_Random::GetInt(0, 7);
    m_uParticleEffect = Talmor_PFX_SkinEffect::Create();
    KELTO_ASSERT(m_uParticleEffect != 0, "Failed to initialise PFX for skin effect");
    if (m_xParams.m_uNoiseTextureHash != 0)
    {
        m_iNoiseTexture = Kelto_Texture_Management::GetTextureIndex(m_xParams.m_uNoiseTextureHash);
        KELTO_ASSERTF(m_iNoiseTexture != -1, "Failed to initialise texture with hash 0x%X for skin effect",
                      m_xParams.m_uNoiseTextureHash);
    }
    if (m_pxAnimation)
        m_pxAnimation->SetAlpha(0.9999f, false);
}

// An owner that frees the effect without Destroy must not leave its particles running until
// the level resets: past the particle system's limit no effect could start at all.
Talmor_SkinEffect::~Talmor_SkinEffect()
{
    Destroy();
}

void Talmor_SkinEffect::Destroy()
{
    // Must come before the release, because SetState needs the handle to make the particles
    // inactive. An effect that is off or already fading out is left as it is by this call, but its
    // particles are still released.
    TurnOff(true);
    // The release writes 0 into the handle, so a second Destroy releases nothing.
    if (m_uParticleEffect != 0)
        Kelto_PFX_System::ReleaseEffect(m_uParticleEffect);
}

// ---------------------------------------------------------------------------
// Transition

void Talmor_SkinEffect::ComputeThreshold()
{
    // Maps the value 0 to 1 onto a range symmetric about zero that reaches just past the edge
    // width plus one. With an edge width of 0.2, the value 0 gives -1.2001, 0.5 gives 0 and 1
    // gives 1.2001.
    m_fThreshold = Lerp(-1.0f, 1.0f, m_fTransitionValue) * (m_xParams.m_fEdgeWidth + 1.0001f);
}

void Talmor_SkinEffect::SetParticleState(u32 uState)
{
    m_uParticleState = uState;
    if (Talmor_PFX_SkinEffect* pxParticles = GetPFXEffect())
        pxParticles->SetState(uState);
}

// The effect is looked up by its handle on each call instead of keeping a pointer, so one that has
// gone shows up as null. Callers have to test for that.
Talmor_PFX_SkinEffect* Talmor_SkinEffect::GetPFXEffect() const
{
    return m_uParticleEffect != 0 ? dynamic_cast<Talmor_PFX_SkinEffect*>(Kelto_PFX_System::GetEffect(m_uParticleEffect))
                                  : nullptr;
}

bool Talmor_SkinEffect::Toggle()
{
    switch (m_uState)
    {
    case STATE_OFF:
        m_iVariation = Kelto_Random::GetInt(0, 7);
        SetState(STATE_FADING_IN);
        break;
    // A fade-out is reversed from where it stands: at 0.4 the value rises again from 0.4, with the
    // variation kept.
    case STATE_FADING_OUT:
        SetState(STATE_FADING_IN);
        break;
    case STATE_ON:
    case STATE_FADING_IN:
        // Fading out starts from the full value, also when the fade-in had not finished.
        m_fTransitionValue = 1.0f;
        SetState(STATE_FADING_OUT);
        break;
    default:
        return false;
    }
    // Done here as well as in Update, so that a draw before the next Update already uses a
    // threshold that fits the value.
    ComputeThreshold();
    return true;
}

bool Talmor_SkinEffect::TurnOff(bool bImmediately)
{
    // Acts on an effect that is on or fading in; otherwise nothing changes and the caller gets
    // false.
    if (m_uState != STATE_ON && m_uState != STATE_FADING_IN)
        return false;
    SetState(bImmediately ? STATE_OFF : STATE_FADING_OUT);
    return true;
}

void Talmor_SkinEffect::SetState(u32 uState)
{
    if (uState > STATE_FADING_OUT)
    {
        KELTO_ASSERTF(false, "Invalid state %d", static_cast<int>(uState));
        m_uState = uState;
        return;
    }
    const bool bHasParticles = m_uParticleEffect != 0;
    // Both end states silence the particles, whatever the effect type.
    if (bHasParticles && (uState == STATE_ON || uState == STATE_OFF))
        SetParticleState(PARTICLES_INACTIVE);
    // This type has no timed window for its particles, so the change of state itself starts and
    // stops them. Asking again for the state it is already in sends nothing.
    if (bHasParticles && m_xParams.m_iEffectType == TYPE_PARTICLES_ONLY)
    {
        if (uState == STATE_FADING_IN && (m_uState == STATE_OFF || m_uState == STATE_FADING_OUT))
            SetParticleState(PARTICLES_RUNNING);
        else if (uState == STATE_FADING_OUT && (m_uState == STATE_ON || m_uState == STATE_FADING_IN))
            SetParticleState(PARTICLES_STOPPING);
    }
    // Stored last, because the tests above compare the old state with the new one.
    m_uState = uState;
}

bool Talmor_SkinEffect::Update()
{
    if (!m_pxAnimation)
        return false;
    // These two types take their state from the model's position or from the particles, not from
    // the clock.
    if (m_xParams.m_iEffectType == TYPE_PLANE || m_xParams.m_iEffectType == TYPE_PARTICLES_ONLY)
        UpdateOthers();
    else
        UpdateTimed();
    // The bone particles follow the model for as long as the look is on it.
    if (IsActive())
        if (Talmor_PFX_SkinEffect* pxParticles = GetPFXEffect())
            pxParticles->UpdateSources(m_pxAnimation);
    // Tells whether the look is visible, not whether it is active: a particles-only effect answers
    // false even while its particles run.
    return IsVisible();
}

void Talmor_SkinEffect::UpdateTimed()
{
    SkinEffectStatics& s = S();
    const float fT = m_xParams.m_fTransitionTime;
    const float fS = m_xParams.m_fParticleStart;
    const float fE = m_xParams.m_fParticleEnd;
    const bool bParticles = m_uParticleEffect != 0 && s.bPFXEnable;
    // The console switches are applied before the normal step, so the state and value they force
    // still pass through the switch below. They write the state directly, without the particle
    // changes SetState would make.
    if (s.bOverrideTransitionValue)
    {
        m_fTransitionValue = s.fTransitionValue;
        m_uState = STATE_FADING_IN;
        if (m_uParticleEffect != 0 && (m_fTransitionValue < fS || m_fTransitionValue > fE))
            SetParticleState(PARTICLES_STOPPING);
    }
    else if (s.bConstantlyTransition)
    {
        // Without a transition time there is nothing to cycle through: fully shown.
        m_fTransitionValue = fT > 0.0f ? std::fmod(Kelto_Timers::GetGameTime() * 0.5f / fT, 2.1f) : 1.0f;
        m_uState = STATE_FADING_IN;
        // The cycle runs from 0 to 2.1: up to 1 it rises, then it is mirrored to fall. With a
        // transition time of 2, game time 6 gives 1.5, which is fading out at 0.5. Game time 8.2
        // gives 2.05, mirrored to -0.05, which ends as off, so there is a short gap before the
        // next rise.
        if (m_fTransitionValue > 1.0f)
        {
            m_uState = STATE_FADING_OUT;
            m_fTransitionValue = 2.0f - m_fTransitionValue;
        }
    }
    // Comes after the other two switches and so wins over them. It flips the look between off and
    // barely started.
    if (s.bPopTestEnable)
    {
        if (s.bPopTestToggle)
        {
            m_fTransitionValue = 0.0f;
            m_uState = STATE_OFF;
        }
        else
        {
            m_fTransitionValue = 0.01f;
            m_uState = STATE_FADING_IN;
        }
    }

    const float fDt = Kelto_Timers::GetGameFrameTime();
    switch (m_uState)
    {
    case STATE_FADING_IN:
        // The rate is half the inverse of the transition time, so a full fade lasts twice that
        // time: with 2 the value grows by 0.25 a second and needs 4 seconds. A time of 0 jumps
        // straight to the end and avoids the division.
        if (m_fTransitionValue < 1.0f)
            m_fTransitionValue = fT > 0.0f ? m_fTransitionValue + 0.5f / fT * fDt : 1.0f;
        if (bParticles)
        {
            // The end is tested first, since a value past it is usually past the start too. With
            // 0.5 and 0.75 the particles run at 0.6 and stop at 0.8.
            if (m_fTransitionValue > fE)
                SetParticleState(PARTICLES_STOPPING);
            else if (m_fTransitionValue > fS)
                SetParticleState(PARTICLES_RUNNING);
        }
        // A long frame can overshoot, so the value is set back to exactly 1. SetState also turns
        // inactive any particles still stopping.
        if (m_fTransitionValue >= 1.0f)
        {
            SetState(STATE_ON);
            m_fTransitionValue = 1.0f;
        }
        break;
    case STATE_ON:
        m_fTransitionValue = 1.0f;
        break;
    case STATE_FADING_OUT:
        if (m_fTransitionValue > 0.0f)
            m_fTransitionValue = fT > 0.0f ? m_fTransitionValue - 0.5f / fT * fDt : 0.0f;
        if (bParticles)
        {
            // The same window passed in reverse: with 0.5 and 0.75 the particles run at 0.7 and
            // stop at 0.4.
            if (m_fTransitionValue < fS)
                SetParticleState(PARTICLES_STOPPING);
            else if (m_fTransitionValue < fE)
                SetParticleState(PARTICLES_RUNNING);
        }
        // The mirror of the fade-in's end: overshoot below 0 is removed and the particles go
        // inactive.
        if (m_fTransitionValue <= 0.0f)
        {
            SetState(STATE_OFF);
            m_fTransitionValue = 0.0f;
        }
        break;
    case STATE_OFF:
        m_fTransitionValue = 0.0f;
        break;
    default:
        KELTO_ASSERTF(false, "Unexpected state for death effect: %d", static_cast<int>(m_uState));
        break;
    }
    // Runs after the switch so that the threshold uses this frame's clamped value. Once off, the
    // last threshold is kept.
    if (m_uState != STATE_OFF)
        ComputeThreshold();
}

void Talmor_SkinEffect::UpdateOthers()
{
    if (m_xParams.m_iEffectType == TYPE_PLANE)
    {
        // Fading in is the assumption for a model cut by the plane, corrected at both ends: no
        // corner below gives off, eight give on, and one to seven leave it fading in. For this
        // type the two tests count corners and do not look at the state just set.
        SetState(STATE_FADING_IN);
        if (!IsVisible())
            SetState(STATE_OFF);
        else if (IsFullyOn())
            SetState(STATE_ON);
        return;
    }
    // The particles decide: once they have finished (gone inactive, or gone altogether) the look is off.
    if (m_uParticleEffect == 0)
        return;
    const Talmor_PFX_SkinEffect* pxParticles = GetPFXEffect();
    // A particle effect that can no longer be found counts as inactive, so the look goes off
    // instead of waiting for it.
    const u32 uParticles = pxParticles ? static_cast<u32>(pxParticles->GetState()) : PARTICLES_INACTIVE;
    if (uParticles != PARTICLES_RUNNING && uParticles != PARTICLES_STOPPING)
        SetState(STATE_OFF);
}

// Reads the animation without a test, so callers check the pointer first, as IsVisible and
// IsFullyOn do.
u32 Talmor_SkinEffect::CountCornersBelowPlane() const
{
    Kelto_Bounding_Box xBox;
    m_pxAnimation->GetBoundingBox(xBox);
    const Kelto_Vector_3 xMin = xBox.GetMin();
    const Kelto_Vector_3 xMax = xBox.GetMax();
    const Kelto_AVector4& p = m_xParams.m_xPlane;
    u32 uBelow = 0;
    // The three low bits choose between minimum and maximum on x, y and z: 5 is binary 101 and
    // takes the largest x, the smallest y and the largest z.
    for (u32 u = 0; u < 8; ++u)
    {
        const float fX = (u & 1) ? xMax.x : xMin.x;
        const float fY = (u & 2) ? xMax.y : xMin.y;
        const float fZ = (u & 4) ? xMax.z : xMin.z;
        // A corner exactly on the plane does not count. With the default plane, a box from z = -1
        // to 1 has four corners below.
        if (p.x * fX + p.y * fY + p.z * fZ < p.w)
            ++uBelow;
    }
    return uBelow;
}

bool Talmor_SkinEffect::IsVisible() const
{
    switch (m_xParams.m_iEffectType)
    {
    case TYPE_PARTICLES_ONLY:
        return false;
    case TYPE_PLANE:
        return m_pxAnimation && CountCornersBelowPlane() > 0;
    default:
        return IsActive();
    }
}

bool Talmor_SkinEffect::IsFullyOn() const
{
    // All eight corners must be below the plane; the state is not asked, so the answer follows the
    // model at once.
    if (m_xParams.m_iEffectType == TYPE_PLANE)
        return m_pxAnimation && CountCornersBelowPlane() == 8;
    return m_uState == STATE_ON;
}

// ---------------------------------------------------------------------------
// Drawing

bool Talmor_SkinEffect::AddToRenderList(Kelto_Animation* pxAnimation)
{
    SkinEffectStatics& s = S();
    // The list is drawn before the transparent entity pass, so what that pass offers would never be drawn.
    if (pxAnimation && s.pxPool && !Kelto_SortedRender::IsTransparentPass())
    {
        // Measured from the camera to the edge of the model's sphere, with squares to save the
        // root: radius 2 and render distance 50 give a reach of 52, compared as 2704.
        const Kelto_Vector_3 xOffset = pxAnimation->GetBoundingSphereCentre() - Kelto_Camera::GetPosition();
        const float fReach = pxAnimation->GetCoarseBoundingSphereRadius() + m_xParams.m_fRenderDistance;
        if (xOffset.MagnitudeSquared() <= fReach * fReach)
        {
            // When the pool is full the model is left out of the list, but the return value below
            // stays the same.
            RenderItem* pxItem = static_cast<RenderItem*>(s.pxPool->Allocate());
            KELTO_ASSERTF(pxItem,
                          "uTALMOR_MAX_SKIN_EFFECTS trying to render too many effected items at once, ( currently "
                          "limited to %d )",
                          static_cast<int>(uMAX_SKIN_EFFECTS));
            if (pxItem)
            {
                pxItem->m_pxNext = nullptr;
                // Appended at the tail, so items leave the list in the order they were offered.
                // The item holds plain pointers, so the effect and the animation must stay alive
                // until the next RenderAll.
                pxItem->m_pxPrevious = s.pxTail;
                pxItem->m_pxEffect = this;
                pxItem->m_pxAnimation = pxAnimation;
                if (s.pxTail)
                    s.pxTail->m_pxNext = pxItem;
                else
                    s.pxHead = pxItem;
                s.pxTail = pxItem;
            }
        }
    }
    // The platform's draw hook answers false here: the model is drawn as usual unless fully in the look.
    return IsFullyOn();
}

void Talmor_SkinEffect::RenderAll()
{
    SkinEffectStatics& s = S();
    s.bRendering = true;
    while (RenderItem* pxItem = s.pxHead)
    {
        // The head moves on before the item goes back to the pool, since the link to the next one
        // lies in the memory being returned.
        s.pxHead = pxItem->m_pxNext;
        // The platform draws the item here; this one has nothing to draw with.
        s.pxPool->Deallocate(pxItem);
    }
    s.pxHead = nullptr;
    s.pxTail = nullptr;
    s.bRendering = false;
}

// Equals the length of the draw list, because the pool serves nothing but its items.
u32 Talmor_SkinEffect::GetNumRenderItems() { return S().pxPool ? S().pxPool->GetNumAllocated() : 0; }

void Talmor_SkinEffect::InitialiseSystem()
{
    SkinEffectStatics& s = S();
    // Tuning for the operator: reachable from the server's console.
    Kelto_CommandConsole_AccessScope xScope(KELTO_CONSOLE_ACCESS_DEFAULT | KELTO_CONSOLE_ACCESS_CONSOLE);
    Kelto_CommandConsole::AddVar_Bool(u"SkinEffect.OverrideTransitionValue", &s.bOverrideTransitionValue);
    Kelto_CommandConsole::AddVar_Float(u"SkinEffect.TransitionValue", &s.fTransitionValue, 0.0f, 2.0f);
    Kelto_CommandConsole::AddVar_Bool(u"SkinEffect.ConstantlyTransition", &s.bConstantlyTransition);
    Kelto_CommandConsole::AddVar_Bool(u"SkinEffect.PFX.Enable", &s.bPFXEnable);
    Kelto_CommandConsole::AddVar_Bool(u"SkinEffect.PopTest.Enable", &s.bPopTestEnable);
    Kelto_CommandConsole::AddVar_Bool(u"SkinEffect.PopTest.Toggle", &s.bPopTestToggle);
    // A repeated call keeps the existing pool, which may hold queued items. If the allocation
    // fails the pointer stays null and AddToRenderList queues nothing.
    if (!s.pxPool)
        s.pxPool = new (std::nothrow) Kelto_FixedMemPool(sizeof(RenderItem), uMAX_SKIN_EFFECTS);
    Talmor_CustomRenderer_SkinEffect::SetSkinEffectFactory(&MakeRendererSkinEffect);
    // Drawn after the world's particles, before tone mapping.
    Kelto_SpecialFX_System::SetProjectStep(szRENDER_ALL_STEP, &Talmor_SkinEffect::RenderAll);
}

void Talmor_SkinEffect::ShutdownSystem()
{
    SkinEffectStatics& s = S();
    // Returns the queued items while their pool still exists and leaves the list empty, so no
    // pointer into the pool remains after the delete.
    RenderAll();
    delete s.pxPool;
    // With the pointer cleared, a later draw queues nothing, the item count reads 0 and
    // InitialiseSystem can make a new pool.
    s.pxPool = nullptr;
    // Stops the renderer from making new effects; those that exist stay with their wrappers.
    Talmor_CustomRenderer_SkinEffect::SetSkinEffectFactory(nullptr);
    Kelto_SpecialFX_System::SetProjectStep(szRENDER_ALL_STEP, nullptr);
}
