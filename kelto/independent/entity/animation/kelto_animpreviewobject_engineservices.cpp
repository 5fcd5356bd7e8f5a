/*
 * Implements the preview object's animation and service interfaces on top of the engine's
 * animation, camera, texture streaming and font systems. CreateAnimation() hands out a wrapper
 * whose skin instance holds the Kelto_Animation, and the wrapper's methods fetch that animation
 * again at each call. Controllers are known to callers only by hash ID: AddAnimation() returns it,
 * and Play() and GetParametricTimer() look the controller up from it. Lookups that fail are
 * reported as false, 0 or no action rather than by an assert.
 */
#include "kelto/independent/entity/animation/kelto_animpreviewobject_engineservices.h"

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_animation_system.h"
#include "kelto/independent/animation/kelto_animationattachment.h"
#include "kelto/independent/animation/kelto_animationblend.h"
#include "kelto/independent/animation/kelto_animationcontroller_animation.h"
#include "kelto/independent/animation/kelto_hierarchy.h"
#include "kelto/independent/animation/kelto_hierarchyanim.h"
#include "kelto/independent/camera/kelto_camera.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_texture_streaming.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/guimenu/kelto_guimenu_system.h"
#include "kelto/independent/rendering/kelto_font.h"

namespace
{
Kelto_AnimationController_Animation* FindController(Kelto_Animation* pxAnimation, u32 uControllerHashID)
{
    // Hash 0 is what AddAnimation() returns on failure, so it never reaches the lookup.
    if (!pxAnimation || uControllerHashID == 0)
        return nullptr;
    // The cast gives null for a controller of another kind, which callers treat like a missing
    // one.
    return dynamic_cast<Kelto_AnimationController_Animation*>(pxAnimation->GetControllerAnimation(uControllerHashID));
}

f32 ScreenHeight()
{
    // Returned as a float so that PrintLabel() divides without integer truncation.
    return (f32)Kelto_GUIMenu_System::GetScreenHeight();
}
} // namespace

Kelto_AnimPreviewObject_SkinAnimation::Kelto_AnimPreviewObject_SkinAnimation(u32 uSkinHash)
{
    // A skin that is not loaded still gives an animation, with an empty slot.
    m_xSkinInstance.SetAnimation(KELTO_NEW Kelto_Animation(uSkinHash));
}

// The skin instance member holds the animation, so there is nothing to delete by hand.
Kelto_AnimPreviewObject_SkinAnimation::~Kelto_AnimPreviewObject_SkinAnimation() {}

void Kelto_AnimPreviewObject_SkinAnimation::SetSkin(u32 uSkinHash, u32 uSlot) { m_xSkinInstance.SetSkinID(uSkinHash, uSlot); }

u32 Kelto_AnimPreviewObject_SkinAnimation::AddAnimation(u32 uFlags, u32 uPriority, u32 uAnimHash, f32 fTweenIn)
{
    Kelto_Animation* pxAnimation = GetAnimation();
    if (!pxAnimation)
        return 0;
    // Without a tween time the controller gets no blend at all. For 0.25 seconds a tween blend of
    // that length is made; for 0 or a negative time the pointer stays null.
    Kelto_AnimationBlend* pxBlend = fTweenIn > 0.0f ? KELTO_NEW Kelto_AnimationBlend_Tween(fTweenIn, false) : nullptr;
    Kelto_AnimationController* pxController = pxAnimation->GetControllerData().CreateControllerAnimationAutoID(
        uFlags, uPriority, uAnimHash, pxBlend, nullptr, *pxAnimation);
    // The controller pointer is not kept: the caller gets an ID to look it up with, and 0 if none
    // was created.
    return pxController ? pxController->GetHashID() : 0;
}

void Kelto_AnimPreviewObject_SkinAnimation::Play(u32 uControllerHashID)
{
    if (Kelto_AnimationController_Animation* pxController = FindController(GetAnimation(), uControllerHashID))
        pxController->Play();
}

bool Kelto_AnimPreviewObject_SkinAnimation::GetParametricTimer(u32 uControllerHashID, f32& rfTimer)
{
    const Kelto_AnimationController_Animation* pxController = FindController(GetAnimation(), uControllerHashID);
    if (!pxController)
        return false;
    // Written only on success, so on false the caller's value is unchanged.
    rfTimer = pxController->GetParametricTimer();
    return true;
}

void Kelto_AnimPreviewObject_SkinAnimation::SetPositionAndOrientation(const Kelto_Vector_3& xPosition,
                                                                      const Kelto_Matrix_3x3& xOrientation)
{
    m_xSkinInstance.SetPositionAndOrientation(xPosition, xOrientation);
}

void Kelto_AnimPreviewObject_SkinAnimation::UpdateAndPlaySounds(f32 fTimeStep, bool bSounds)
{
    if (Kelto_Animation* pxAnimation = GetAnimation())
        pxAnimation->UpdateAndPlaySounds(fTimeStep, bSounds);
}

void Kelto_AnimPreviewObject_SkinAnimation::Render()
{
    if (Kelto_Animation* pxAnimation = GetAnimation())
        pxAnimation->Render(0, -1);
}

void Kelto_AnimPreviewObject_SkinAnimation::RequestTextures()
{
    Kelto_Animation* pxAnimation = GetAnimation();
    if (!pxAnimation)
        return;
    // The animation's own textures are requested first, then those of the animations its
    // attachments carry. Only this one level is walked: attachments of a carried animation are not
    // visited.
    Kelto_Texture_Streaming_System::RequestForEntity(pxAnimation);
    for (Kelto_AnimationAttachment* px = pxAnimation->GetFirstAttachment(); px; px = px->GetNext())
        if (Kelto_Animation* pxCarried = px->GetAnimation())
            Kelto_Texture_Streaming_System::RequestForEntity(pxCarried);
}

void Kelto_AnimPreviewObject_SkinAnimation::GetBoundingBox(Kelto_Bounding_Box& rxBox)
{
    // Without an animation the box is left as the caller passed it.
    if (Kelto_Animation* pxAnimation = GetAnimation())
        pxAnimation->GetBoundingBox(rxBox);
}

Kelto_AnimPreviewObject_Animation* Kelto_AnimPreviewObject_EngineServices::CreateAnimation(u32 uSkinHash)
{
    // Allocated for the caller, which has to delete it. A new wrapper comes back even for a skin
    // hash that is not loaded, so success here says nothing about the skin.
    return KELTO_NEW Kelto_AnimPreviewObject_SkinAnimation(uSkinHash);
}

bool Kelto_AnimPreviewObject_EngineServices::FindHierarchyAnimName(u32 uAnimHash, Kelto_String& rxName)
{
    const Kelto_HierarchyAnim* pxAnim = Kelto_Animation_System::FindHierarchyAnim(uAnimHash);
    if (!pxAnim)
        return false;
    rxName = pxAnim->GetName();
    return true;
}

bool Kelto_AnimPreviewObject_EngineServices::GetSkinBoundingBox(u32 uSkinHash, Kelto_Bounding_Box& rxBox)
{
    // Hash 0 stands for no skin and skips the lookup.
    const Kelto_Hierarchy* pxSkin = uSkinHash ? Kelto_Animation_System::FindSkin(uSkinHash) : nullptr;
    if (!pxSkin)
        return false;
    rxBox = pxSkin->GetBoundingBox();
    return true;
}

bool Kelto_AnimPreviewObject_EngineServices::GetCameraPosition(Kelto_Vector_3& rxPosition)
{
    // The position is read only when there is a current camera; otherwise the output is untouched.
    if (!Kelto_Camera::GetCurrentCamera())
        return false;
    rxPosition = Kelto_Camera::GetPosition();
    return true;
}

bool Kelto_AnimPreviewObject_EngineServices::ProjectToScreen(const Kelto_Vector_3& xPoint, Kelto_Vector_3& rxScreen)
{
    if (!Kelto_Camera::GetCurrentCamera())
        return false;
    // The caller judges whether the point is on screen and in front.
    rxScreen = xPoint;
    // The projection works in place, which is why the world point is copied into the output first.
    Kelto_Camera::ProjectToScreen(rxScreen, false);
    return true;
}

void Kelto_AnimPreviewObject_EngineServices::PrintLabel(f32 fX, f32 fY, const char* szFirst, const char* szSecond)
{
    const f32 fScale = 1.0f;
    // The font is selected before the first line is printed and before its height is asked for.
    Kelto_Font_System::SelectFont(Kelto_Font_System::GetDefaultFontHandle());
    // The text goes through "%s" so that a percent sign in an animation name is printed and not
    // taken as a format. Null prints as an empty line.
    Kelto_Font_System::Printf(fX, fY, fScale, LABEL_COLOUR, LABEL_FLAGS, "%s", szFirst ? szFirst : "");
    const f32 fScreenHeight = ScreenHeight();
    // Turns the font height into a fraction of the screen, the unit of fY. A height of 18 on a
    // 720-high screen gives 18 / 720 * 1.1 = 0.0275, so a first line at 0.5 puts the second at
    // 0.5275.
    const f32 fLine = Kelto_Font_System::GetFontHeight() / fScreenHeight * LINE_SPACING * fScale;
    Kelto_Font_System::Printf(fX, fY + fLine, fScale, LABEL_COLOUR, LABEL_FLAGS, "%s", szSecond ? szSecond : "");
}

Kelto_AnimPreviewObject_EngineServices& Kelto_AnimPreviewObject_EngineServices::GetDefault()
{
    // One shared instance, built on first use; callers must not delete the reference they get.
    static Kelto_AnimPreviewObject_EngineServices s_xServices;
    return s_xServices;
}
