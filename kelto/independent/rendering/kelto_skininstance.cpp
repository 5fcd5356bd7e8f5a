/*
 * Drives one animation object on behalf of an entity. The skin setters create, reskin or delete
 * that animation; the play calls add a controller to it and keep only the controller's hash,
 * through which the later time, flag and finish queries find it again. Drawing, ray tests and
 * transform queries are forwarded to the animation and do nothing or return false while there is
 * none. A parent animation is remembered separately, so it can be set before the animation exists,
 * and it takes over the lighting.
 */
#include "kelto/independent/rendering/kelto_skininstance.h"

#include <cmath>

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_animation_system.h"
#include "kelto/independent/animation/kelto_animationblend.h"
#include "kelto/independent/animation/kelto_animationcontroller_animation.h"
#include "kelto/independent/animation/kelto_hierarchy.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_screenshot_system.h"
#include "kelto/independent/rendering/kelto_render.h"
#include "kelto/independent/rendering/kelto_sortedrender.h"
#include "kelto/pc-cli/rendering/kelto_platform_renderhooks.h"

namespace
{
const u32 uSKIN_SLOTS = 3;
// Added to the caller's flags on every start that goes through Start; PlayAnimationRange builds
// its own set.
const u32 uCONTROLLER_FLAGS = 0x9;
const u32 uOWNER_NONE = 999;

// The blend decides how a new controller gains weight. An immediate start, or a blend time closer
// to zero than 0.00001, gets a blend already at full weight 1; a time such as 0.2 gets a tween
// over that time. The caller hands the new object on to the controller it creates.
Kelto_AnimationBlend* MakeBlend(f32 fBlendTime, bool bImmediate)
{
    if (bImmediate || std::fabs(fBlendTime) < 0.00001f)
    {
        Kelto_AnimationBlend* pxBlend = new Kelto_AnimationBlend(1.0f);
        pxBlend->SetWeight(1.0f);
        return pxBlend;
    }
    return new Kelto_AnimationBlend_Tween(fBlendTime, false);
}
} // namespace

// The colour starts as unset, and SetColour does not clear that flag. Until ClearFlags removes it,
// a tinted draw comes out black whatever colour is stored.
Kelto_Skin_Instance::Kelto_Skin_Instance()
    : m_pxAnimation(nullptr), m_pxParentAnimation(nullptr), m_uCurrentControllerHash(0),
      m_uColour(0), m_fAlpha(1.0f), m_fRenderValue(-1.0f), m_uFlags(FLAG_COLOUR_UNSET), m_uOwnerGuid(uOWNER_NONE),
      m_uSecondGuid(uOWNER_NONE), m_bLightSampleTaken(false)
{
}

Kelto_Skin_Instance::~Kelto_Skin_Instance()
{
    DestroyAnimation();
    m_bLightSampleTaken = false;
}

// The controller hash is left as it is; SetAnimation resets it afterwards, and
// GetCurrentController checks the animation before using the hash.
void Kelto_Skin_Instance::DestroyAnimation()
{
    if (!m_pxAnimation)
        return;
    // The parent stored here only lights the animation; a parent that carries it on an attachment
    // keeps its link, so the animation's destructor takes it off that attachment.
    if (m_pxAnimation->GetParent() == m_pxParentAnimation)
        m_pxAnimation->SetParent(nullptr);
    delete m_pxAnimation;
    m_pxAnimation = nullptr;
}

// Takes ownership: the animation held before is deleted, unless the same pointer is passed again.
// In both cases the current controller is forgotten, so the animation queries report nothing until
// the next start.
void Kelto_Skin_Instance::SetAnimation(Kelto_Animation* pxAnimation)
{
    if (pxAnimation != m_pxAnimation)
        DestroyAnimation();
    m_pxAnimation = pxAnimation;
    m_uCurrentControllerHash = 0;
}

Kelto_AnimationController_Animation* Kelto_Skin_Instance::GetCurrentController() const
{
    if (!m_pxAnimation || !m_uCurrentControllerHash)
        return nullptr;
    // Looking the controller up by hash on each call avoids holding a pointer that would dangle
    // once the animation drops the controller. The cast also gives null for a controller of
    // another kind.
    return dynamic_cast<Kelto_AnimationController_Animation*>(
        m_pxAnimation->GetControllerAnimation(m_uCurrentControllerHash));
}

// Needs an animation; the callers check for one or have just created it. The new controller
// becomes the current one only after it has been created and played.
void Kelto_Skin_Instance::Start(u32 uAnimHash, u32 uFlags, f32 fBlendTime, bool bImmediate, f32 fStart)
{
    Kelto_AnimationController* pxController = m_pxAnimation->GetControllerData().CreateControllerAnimationAutoID(
        uFlags | uCONTROLLER_FLAGS, 0, uAnimHash, MakeBlend(fBlendTime, bImmediate), nullptr, *m_pxAnimation);
    Kelto_AnimationController_Animation* pxAnimController =
        dynamic_cast<Kelto_AnimationController_Animation*>(pxController);
    // On failure the earlier controller stays current.
    if (!pxAnimController)
        return;
    // The start is handed over negated, so an fStart of 0.5 is set as -0.5, and it is set before
    // Play.
    pxAnimController->SetStartTime(-fStart);
    pxAnimController->Play();
    m_uCurrentControllerHash = pxAnimController->GetHashID();
}

// Takes one of three paths: the same skin in slot 0 changes only the animation, another skin is
// swapped into the existing animation object, and with no object a new one is created.
void Kelto_Skin_Instance::SetSkinAndAnimID(u32 uSkinHash, u32 uAnimHash, u32 uControllerFlags, f32 fStart)
{
    if (m_pxAnimation && m_pxAnimation->GetSkinHashID(0) == uSkinHash && m_pxAnimation->GetSkin(0))
    {
        Kelto_AnimationController_Animation* pxCurrent = GetCurrentController();
        // Repeating the call with the animation that is already current leaves it running instead
        // of restarting it, so callers may ask for the same state again and again. An animation
        // hash of 0 leaves the current one alone.
        if (!pxCurrent || uAnimHash == 0 || pxCurrent->GetAnimHashID() == uAnimHash)
            return;
        // On an unchanged skin the new animation is tweened in over 0.2; the two paths below start
        // at full weight.
        Start(uAnimHash, uControllerFlags, 0.2f, false, fStart);
        return;
    }
    if (m_pxAnimation)
    {
        // Skin hash 0 means no skin at all: the animation is deleted and its controller hash
        // reset.
        if (uSkinHash == 0)
        {
            SetAnimation(nullptr);
            return;
        }
        m_pxAnimation->SetSkin(uSkinHash, 0);
        Kelto_Hierarchy* pxNewSkin = m_pxAnimation->GetSkin(0);
        KELTO_ASSERT(pxNewSkin, "Failed to create skin");
        if (!pxNewSkin || uAnimHash == 0)
            return;
        Start(uAnimHash, uControllerFlags, 0.0f, true, fStart);
        return;
    }
    // An unknown skin leaves the instance without an animation, so a later call tries again.
    if (!Kelto_Animation_System::FindSkin(uSkinHash))
        return;
    m_pxAnimation = new Kelto_Animation(uSkinHash);
    m_uCurrentControllerHash = 0;
    if (uAnimHash == 0)
        return;
    Start(uAnimHash, uControllerFlags, 0.0f, true, fStart);
    // A parent given to SetParentAnimation before this object existed was only remembered; it is
    // linked now.
    if (m_pxParentAnimation)
        m_pxAnimation->SetParent(m_pxParentAnimation);
}

// Slot 0 is the main skin, the one SetSkinAndAnimID compares and GetSkinHash reports. This call
// swaps skins without starting or stopping a controller.
void Kelto_Skin_Instance::SetSkinID(u32 uSkinHash, u32 uSlot)
{
    KELTO_ASSERT(uSlot < uSKIN_SLOTS, "Invalid skin index");
    // A slot outside the three would be written past the animation's skin table.
    if (uSlot >= uSKIN_SLOTS)
        return;
    if (m_pxAnimation)
    {
        m_pxAnimation->SetSkin(uSkinHash, uSlot);
        return;
    }
    // Clearing a slot with hash 0 is accepted without an animation, as there is nothing to clear.
    KELTO_ASSERT(uSkinHash == 0, "Need to use SetSkinAndAnimID() first before subsequent skins can be set via SetSkinID()");
}

// Does not compare with the current animation as SetSkinAndAnimID does: each call creates a new
// controller, even for the same hash.
void Kelto_Skin_Instance::PlayAnimation(u32 uAnimHash, u32 uFlags, f32 fBlendTime)
{
    KELTO_ASSERT(m_pxAnimation, "no skin/hierarchy");
    if (!m_pxAnimation)
        return;
    Start(uAnimHash, uFlags, fBlendTime, false, 0.0f);
}

// Plays part of an animation, with both ends given as parametric times from 0 to 1 rather than in
// seconds.
void Kelto_Skin_Instance::PlayAnimationRange(u32 uAnimHash, u32 uFlags, f32 fBlendTime, f32 fFrom, f32 fTo)
{
    KELTO_ASSERT(m_pxAnimation, "no skin/hierarchy");
    if (!m_pxAnimation)
        return;
    // 0x10000 and 0x1 are always added, 0x8 only when the caller's 0x02 is clear: flags 0 become
    // 0x10009 and flags 0x02 become 0x10003.
    u32 uControllerFlags = (uFlags & 0x02) ? (uFlags | 0x10001) : (uFlags | 0x10009);
    // A backward range is mirrored so that its target still lies above its start: from 0.8 to 0.3
    // becomes from 0.2 to 0.7, with 0x20000 marking the controller.
    if (fFrom > fTo)
    {
        uControllerFlags |= 0x20000;
        fFrom = 1.0f - fFrom;
        fTo = 1.0f - fTo;
    }
    Kelto_AnimationController* pxController = m_pxAnimation->GetControllerData().CreateControllerAnimationAutoID(
        uControllerFlags, 0, uAnimHash, MakeBlend(fBlendTime, false), nullptr, *m_pxAnimation);
    Kelto_AnimationController_Animation* pxAnimController =
        dynamic_cast<Kelto_AnimationController_Animation*>(pxController);
    if (!pxAnimController)
        return;
    pxAnimController->SetParametricTime(fFrom, false);
    // Tests the caller's flags, because uControllerFlags contains 0x10000 in every case. A caller
    // that passes this bit gets no target time.
    if (!(uFlags & 0x10000))
        pxAnimController->SetTargetTimer(fTo);
    pxAnimController->Play();
    m_uCurrentControllerHash = pxAnimController->GetHashID();
}

// The transform is kept only in the animation. Without one it is dropped, so it has to be set
// again once an animation has been created.
void Kelto_Skin_Instance::SetPositionAndOrientation(const Kelto_Vector_3& xPosition,
                                                    const Kelto_Matrix_3x3& xOrientation)
{
    if (m_pxAnimation)
        m_pxAnimation->SetPositionAndOrientation(xPosition, xOrientation);
}

// Translates the instance's flags into the bits the animation's Render takes. A to D move to new
// positions, while the last two keep their values: A with C (0x402) gives 0x48000000.
u32 Kelto_Skin_Instance::GetRenderFlags() const
{
    u32 uRender = 0;
    if (m_uFlags & FLAG_RENDER_A)
        uRender |= 0x40000000;
    if (m_uFlags & FLAG_RENDER_B)
        uRender |= 0x20000000;
    if (m_uFlags & FLAG_RENDER_C)
        uRender |= 0x8000000;
    if (m_uFlags & FLAG_RENDER_D)
        uRender |= 0x10000000;
    uRender |= m_uFlags & (FLAG_PASS_1000000 | FLAG_NO_PARENT);
    return uRender;
}

// Tint, alpha and root movement are all set on the animation before the platform hook and the
// draw, which use them together with the collected flag bits.
void Kelto_Skin_Instance::Render(s32 iRenderArgument)
{
    if (!Kelto_Render::GetStaticFlag(3) || !m_pxAnimation)
        return;
    u32 uRender = 0;
    f32 fRed, fGreen, fBlue;
    if (GetRenderTint(fRed, fGreen, fBlue))
    {
        uRender = 0x4000000;
        m_pxAnimation->SetTintColour(fRed, fGreen, fBlue, true);
    }
    uRender |= GetRenderFlags();
    // During a screenshot the render value is 0 for the hook and the draw only; the saved value is
    // put back at the end.
    const f32 fSavedRenderValue = m_fRenderValue;
    if (Kelto_Screenshot_System::IsTakingScreenshot())
        m_fRenderValue = 0.0f;
    m_pxAnimation->SetAlpha(m_fAlpha, true);
    if (m_uFlags & FLAG_ROOT_DELTA)
    {
        Kelto_Vector_3 xDelta(0.0f, 0.0f, 0.0f);
        Kelto_Quat xDeltaRotation(0.0f, 0.0f, 0.0f, 1.0f);
        if (m_pxAnimation->GetRootDeltaTransform(&xDelta, &xDeltaRotation))
        {
            const Kelto_Matrix_3x3 xOrientation = m_pxAnimation->GetOrientation();
            Kelto_Matrix_3x3 xDeltaMatrix;
            xDeltaRotation.ToMatrix(xDeltaMatrix);
            // The delta is relative to the animation, so it is turned by the current orientation
            // before being added to the position. The moved transform stays in the animation after
            // the draw, whereas RayTest applies the same sum to copies.
            m_pxAnimation->SetPositionAndOrientation(m_pxAnimation->GetPosition() + xDelta * xOrientation,
                                                     xOrientation * xDeltaMatrix);
        }
        // With root delta on, the caller's argument is replaced even when no delta was returned.
        iRenderArgument = -1;
    }
    Platform_SkinInstanceHook(this, uRender);
    m_pxAnimation->Render(uRender, iRenderArgument);
    m_fRenderValue = fSavedRenderValue;
}

// Grey wins over the tint colour. On a false return the three outputs are not written.
bool Kelto_Skin_Instance::GetRenderTint(f32& rfRed, f32& rfGreen, f32& rfBlue) const
{
    if (!(m_uFlags & (FLAG_TINT | FLAG_GREY)))
        return false;
    if (m_uFlags & FLAG_GREY)
    {
        rfRed = rfGreen = rfBlue = 0.5f;
        return true;
    }
    // The colour holds red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7; higher bits are
    // ignored. 0xFF8000 gives 1.0, about 0.502 and 0.
    const u32 uColour = (m_uFlags & FLAG_COLOUR_UNSET) ? 0u : m_uColour;
    rfRed = static_cast<f32>((uColour >> 16) & 0xFF) / 255.0f;
    rfGreen = static_cast<f32>((uColour >> 8) & 0xFF) / 255.0f;
    rfBlue = static_cast<f32>(uColour & 0xFF) / 255.0f;
    return true;
}

// The first source that applies is used: a flat colour for tinted or grey instances, then the
// parent's lighting, and last this instance's own sample.
void Kelto_Skin_Instance::UpdateLighting()
{
    if (m_uFlags & (FLAG_TINT | FLAG_GREY))
    {
        // The colour word as it stands: its unset mark only blackens the drawing's tint.
        Kelto_ObjectLighting::SetGlobalColour((m_uFlags & FLAG_GREY) ? 0x808080u : m_uColour);
        return;
    }
    if (m_pxParentAnimation)
    {
        m_pxParentAnimation->UpdateLightingPosition(0);
        return;
    }
    if (!m_pxAnimation)
        return;
    // A fixed sample keeps the position of its first update until ResetLightSample is called;
    // otherwise the sample follows the animation on every call.
    if (!(m_uFlags & FLAG_FIXED_LIGHT_SAMPLE) || !m_bLightSampleTaken)
    {
        m_xLightSample.SetPosition(m_pxAnimation->GetPosition());
        m_bLightSampleTaken = true;
    }
    // The refinement of a fixed sample in the transparent pass asks the same full update here.
    m_xLightSample.UpdateGlobalLighting(true, true);
}

bool Kelto_Skin_Instance::QueryRenderVisibility() const
{
    // Both flags are needed; either one alone is not enough.
    if ((m_uFlags & FLAG_RENDER_A) && (m_uFlags & FLAG_RENDER_B))
        return true;
    // The platform's visibility answer: none on this server.
    return false;
}

bool Kelto_Skin_Instance::RayTest(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation,
                                  const Kelto_LOS_InputData* pxInput, Kelto_LOS_Result* pxOutput)
{
    KELTO_ASSERT(pxInput && pxOutput, "NULL pointer");
    if (!pxInput || !pxOutput || !m_pxAnimation)
        return false;
    // Works on copies, so testing a ray never moves the animation.
    Kelto_Vector_3 xTestPosition = xPosition;
    Kelto_Matrix_3x3 xTestOrientation = xOrientation;
    if (m_uFlags & FLAG_ROOT_DELTA)
    {
        Kelto_Vector_3 xDelta(0.0f, 0.0f, 0.0f);
        Kelto_Quat xDeltaRotation(0.0f, 0.0f, 0.0f, 1.0f);
        if (m_pxAnimation->GetRootDeltaTransform(&xDelta, &xDeltaRotation))
        {
            Kelto_Matrix_3x3 xDeltaMatrix;
            xDeltaRotation.ToMatrix(xDeltaMatrix);
            // The same combination as in Render, so the ray meets the shape where the root delta
            // places it.
            xTestPosition = xPosition + xDelta * xOrientation;
            xTestOrientation = xOrientation * xDeltaMatrix;
        }
    }
    return m_pxAnimation->TestLineOfSight(xTestPosition, xTestOrientation, *pxInput, *pxOutput);
}

// The hash names a bone or a marker point depending on bByBone; iAttachment matters only for
// marker points.
bool Kelto_Skin_Instance::GetTransform(u32 uNameHash, Kelto_Vector_3* pxPosition, Kelto_Matrix_3x3* pxOrientation,
                                       bool bWorld, s32 iAttachment, bool bByBone)
{
    if (!m_pxAnimation)
        return false;
    if (bByBone)
        return m_pxAnimation->GetBoneTransformByHash(uNameHash, pxPosition, pxOrientation, bWorld);
    return m_pxAnimation->GetMarkerPointTransform(uNameHash, pxPosition, pxOrientation, bWorld, iAttachment);
}

u32 Kelto_Skin_Instance::GetSkinHash() const
{
    if (!m_pxAnimation)
        return 0;
    const Kelto_Hierarchy* pxSkin = m_pxAnimation->GetSkin(0);
    KELTO_ASSERT(pxSkin, "pxSkin");
    return pxSkin ? pxSkin->GetHashID() : 0;
}

s32 Kelto_Skin_Instance::GetSkinPlatformID() const
{
    // The platform renderer's skin IDs: none on this server.
    return -1;
}

u32 Kelto_Skin_Instance::GetCurrentAnimID() const
{
    const Kelto_AnimationController_Animation* pxController = GetCurrentController();
    return pxController ? pxController->GetAnimHashID() : 0;
}

// Also 0 when there is no controller, so use IsAnimFinished to tell an ended animation from one at
// its start.
f32 Kelto_Skin_Instance::GetAnimTime() const
{
    const Kelto_AnimationController_Animation* pxController = GetCurrentController();
    return pxController ? pxController->GetParametricTimer() : 0.0f;
}

u32 Kelto_Skin_Instance::GetAnimFlags() const
{
    const Kelto_AnimationController_Animation* pxController = GetCurrentController();
    return pxController ? pxController->GetFlags() : 0;
}

// No controller counts as finished, so code waiting for the end is not held up when the controller
// has gone or was never started.
bool Kelto_Skin_Instance::IsAnimFinished() const
{
    const Kelto_AnimationController_Animation* pxController = GetCurrentController();
    return !pxController || pxController->GetCurrentState() == Kelto_AnimationController_Animation::FINISHED;
}

// Applies to the current controller only; one started later does not inherit the end time.
void Kelto_Skin_Instance::SetAnimEndTime(f32 fTime)
{
    if (Kelto_AnimationController_Animation* pxController = GetCurrentController())
        pxController->SetEndTime(fTime);
}

void Kelto_Skin_Instance::SetTextureAnimSequence(u32 uSequence)
{
    KELTO_ASSERT(m_pxAnimation, "SetTextureAnimSequence only supported by animating shape instances");
    // The setting is not stored here, so without an animation it is lost.
    if (m_pxAnimation)
        m_pxAnimation->SetTextureAnimSequence(uSequence);
}

void Kelto_Skin_Instance::SetTextureAnimSpeed(f32 fSpeed)
{
    KELTO_ASSERT(m_pxAnimation, "SetTextureAnimSpeed only supported by animating shape instances");
    if (m_pxAnimation)
        m_pxAnimation->SetTextureAnimSpeed(fSpeed);
}

// The parent is not owned. UpdateLighting calls through this pointer, so it must be set to null or
// replaced before the parent is deleted.
void Kelto_Skin_Instance::SetParentAnimation(Kelto_Animation* pxParent)
{
    if (m_pxAnimation)
    {
        // The stored pointer and the animation's own link must agree, because DestroyAnimation
        // compares them to decide whether to unlink.
        KELTO_ASSERT(m_pxAnimation->GetParent() == m_pxParentAnimation, "Something else changing the parent animation??");
        m_pxAnimation->SetParent(pxParent);
    }
    m_pxParentAnimation = pxParent;
}
