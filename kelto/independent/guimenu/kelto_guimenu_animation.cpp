/*
 * Shows an animated model in a menu rectangle by borrowing the global camera for the length of one
 * draw. The setters and the stream reader only store values; Update builds the model instance from
 * them when there is none, advances it and turns it. Render needs that instance, so nothing is
 * drawn before an Update has found the skin. Reading from a stream throws the instance away, and
 * the next Update builds a new one from the new values. The draw itself goes through a hook
 * pointer that all elements share.
 */
#include "kelto/independent/guimenu/kelto_guimenu_animation.h"

#include <cmath>

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_animation_system.h"
#include "kelto/independent/animation/kelto_animationcontroller_animation.h"
#include "kelto/independent/camera/kelto_camera.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/guimenu/kelto_guimenu_blockreader.h"
#include "kelto/independent/guimenu/kelto_guimenu_factory.h"
#include "kelto/independent/guimenu/kelto_guimenu_system.h"
#include "kelto/independent/rendering/kelto_render.h"

namespace
{
const f32 MODEL_PI = 3.1415927f;
const f32 MODEL_TWO_PI = 6.2831855f;

// By the time this runs Render has already placed the camera and the model, so the element itself
// is not needed.
void DrawModelWithRenderer(Kelto_Animation& rxInstance, const Kelto_GUIMenu_Element_Animation&)
{
    rxInstance.Render(Kelto_GUIMenu_Element_Animation::MODEL_RENDER_FLAGS, -1);
}
const Kelto_GUIMenu_AnimationHooks s_xRendererModelHooks = {&DrawModelWithRenderer};
// Never null, because Set swaps null for the renderer's hooks; Get can therefore dereference it
// unchecked. The hooks are not copied, so an installed set must outlive its use.
const Kelto_GUIMenu_AnimationHooks* s_pxModelHooks = &s_xRendererModelHooks;

// Into [-pi, pi).
f32 WrapModelAngle(f32 fAngle)
{
    // fmod keeps the sign of its input and leaves a result strictly between minus and plus two pi,
    // so one correction is enough. An angle of 6.0 is not below pi and becomes about -0.283;
    // exactly pi becomes -pi.
    f32 r = std::fmod(fAngle, MODEL_TWO_PI);
    if (r < -MODEL_PI)
        r += MODEL_TWO_PI;
    else if (r >= MODEL_PI)
        r -= MODEL_TWO_PI;
    return r;
}

// Reads into a local array first, so a failed read leaves the target as it was.
bool ReadModelVector(Kelto_GUIMenu_BlockReader& rxReader, Kelto_Vector_3& rx)
{
    f32 af[3];
    if (!rxReader.ReadFloats(af, 3))
        return false;
    rx = Kelto_Vector_3(af[0], af[1], af[2]);
    return true;
}
bool ReadModelAngles(Kelto_GUIMenu_BlockReader& rxReader, Kelto_Euler_3& rx)
{
    f32 af[3];
    if (!rxReader.ReadFloats(af, 3))
        return false;
    rx = Kelto_Euler_3(af[0], af[1], af[2]);
    return true;
}
} // namespace

void Kelto_GUIMenu_AnimationHooks::Set(const Kelto_GUIMenu_AnimationHooks* pxHooks)
{
    s_pxModelHooks = pxHooks ? pxHooks : &s_xRendererModelHooks;
}

const Kelto_GUIMenu_AnimationHooks& Kelto_GUIMenu_AnimationHooks::Get()
{
    return *s_pxModelHooks;
}

Kelto_GUIMenu_Element_Animation::Kelto_GUIMenu_Element_Animation()
{
    // Copy trusts this type number when it casts its source to this class.
    SetType(KELTO_GUIMENU_TYPEID_ELEMENT_ANIMATION);
}

Kelto_GUIMenu_Element_Animation::~Kelto_GUIMenu_Element_Animation()
{
    DestroyInstance();
}

void Kelto_GUIMenu_Element_Animation::DestroyInstance()
{
    // Deleting null does nothing, so this may be called with no instance. Clearing the pointer is
    // what makes the next Update build a new one.
    delete m_pxInstance;
    m_pxInstance = nullptr;
}

u32 Kelto_GUIMenu_Element_Animation::GetSkin(u32 uIndex) const
{
    // Slot 0 is answered from the stored hash, so it is right even before the instance exists.
    if (uIndex == 0)
        return m_uSkinHash;
    return m_pxInstance ? m_pxInstance->GetSkinHashID(uIndex) : 0;
}

void Kelto_GUIMenu_Element_Animation::SetSkin(u32 uSkinHash, u32 uIndex)
{
    if (uIndex == 0)
        m_uSkinHash = uSkinHash;
    // The comparison spares the instance a skin change when the slot already has that skin.
    if (m_pxInstance && m_pxInstance->GetSkinHashID(uIndex) != uSkinHash)
        m_pxInstance->SetSkin(uSkinHash, uIndex);
}

void Kelto_GUIMenu_Element_Animation::SetAnimation(u32 uAnimationHash, u32 uFlags)
{
    // Kept even without an instance, since CreateInstance starts the stored animation once the
    // model exists.
    m_uAnimationHash = uAnimationHash;
    m_uAnimationFlags = uFlags;
    if (m_pxInstance)
        PlayAnimation();
}

// Needs an instance; both callers test for one first. It reuses the controller where it can, so
// asking again for the animation and flags already playing does not restart it.
void Kelto_GUIMenu_Element_Animation::PlayAnimation()
{
    const u32 uController = GetID();
    Kelto_AnimationController_Animation* pxController =
        dynamic_cast<Kelto_AnimationController_Animation*>(m_pxInstance->GetControllerAnimation(uController));
    // A controller playing another animation is destroyed rather than redirected. The local
    // pointer is then cleared so that the code falls through to making a new controller.
    if (pxController && pxController->GetAnimHashID() != m_uAnimationHash)
    {
        m_pxInstance->DestroyController(uController);
        pxController = nullptr;
    }
    if (pxController)
    {
        // Same animation with other flags: the controller is finished, given the new flags and
        // played again.
        if (pxController->GetFlags() != m_uAnimationFlags)
        {
            pxController->Finish();
            pxController->SetFlags(m_uAnimationFlags);
            pxController->Play();
        }
        return;
    }
    pxController = dynamic_cast<Kelto_AnimationController_Animation*>(m_pxInstance->CreateControllerAnimation(
        uController, m_uAnimationFlags, 0, m_uAnimationHash, nullptr, nullptr));
    if (pxController)
        pxController->Play();
}

void Kelto_GUIMenu_Element_Animation::CreateInstance()
{
    DestroyInstance();
    // Hash 0 means that no model is wanted, so the element stays without an instance and nothing
    // is reported.
    if (m_uSkinHash == 0)
        return;
    if (!Kelto_Animation_System::FindSkin(m_uSkinHash))
    {
        // Retried at every update; reported once for each skin that is missing.
        if (m_uReportedMissingSkin != m_uSkinHash)
        {
            KELTO_ASSERTF(false, "Skin '0x%x' not found.", m_uSkinHash);
            m_uReportedMissingSkin = m_uSkinHash;
        }
        return;
    }
    m_pxInstance = KELTO_NEW Kelto_Animation(m_uSkinHash);
    // With animation hash 0 the model is made but no controller is started.
    if (m_pxInstance && m_uAnimationHash)
        PlayAnimation();
}

void Kelto_GUIMenu_Element_Animation::Update(f32 fDeltaTime)
{
    Kelto_GUIMenu_Element_Base::Update(fDeltaTime);
    if (!m_pxInstance)
        CreateInstance();
    // The animation advances by the global frame time, while the spin below uses the time step
    // passed in.
    if (m_pxInstance)
        m_pxInstance->UpdateAndPlaySounds(Kelto_Timers::GetFrameTime(), true);
    // Spin is an angle per unit of time: 1.0 over a step of 0.5 adds 0.5. It is applied without an
    // instance too, so a model whose skin arrives late appears at the angle reached by then.
    m_xModelOrientation += m_xModelSpin * fDeltaTime;
}

void Kelto_GUIMenu_Element_Animation::Render(u32, const Kelto_Rect& xRect)
{
    if (!m_pxInstance || IsFlagSet(FLAG_HIDDEN))
        return;
    // From here on both ways out leave with Begin2D as the last 2D call, so the caller can go on
    // drawing flat elements.
    Kelto_Render::Begin2D();
    // The model's render states are set and put back by the platform's model draw (the draw hook).
    const f32 fScreenWidth = static_cast<f32>(Kelto_GUIMenu_System::GetScreenWidth());
    const f32 fScreenHeight = static_cast<f32>(Kelto_GUIMenu_System::GetScreenHeight());
    // Guards the divisions below, which turn pixels into fractions of the screen.
    if (fScreenWidth <= 0.0f || fScreenHeight <= 0.0f)
    {
        Kelto_Render::End2D();
        Kelto_Render::Begin2D();
        return;
    }
    // On a screen 1280 wide, a rectangle from x 320 to 960 gives a left edge of 0.25 and a width
    // of 0.5.
    const f32 fLeft = xRect.x0 / fScreenWidth;
    const f32 fTop = xRect.y0 / fScreenHeight;
    const f32 fWidth = (xRect.x1 - xRect.x0) / fScreenWidth;
    const f32 fHeight = (xRect.y1 - xRect.y0) / fScreenHeight;

    // The camera is shared, so its state is copied by value before it is changed and put back
    // after the draw.
    const Kelto_Camera_Viewport xOldViewport = Kelto_Camera::GetViewport();
    const Kelto_Vector_3 xOldPosition = Kelto_Camera::GetPosition();
    const Kelto_Matrix_3x3 xOldOrientation = Kelto_Camera::GetOrientation();
    Kelto_Matrix_3x3 xCameraMatrix;
    m_xCameraOrientation.ToMatrix(xCameraMatrix);
    Kelto_Camera::SetPosition(m_xCameraPosition, false);
    Kelto_Camera::SetOrientation(xCameraMatrix, false);
    // The camera's viewport is scale then offset.
    Kelto_Camera::SetViewport(fWidth, fHeight, fLeft, fTop);
    Kelto_Render::End2D();
    Kelto_Camera::SetViewport(fWidth, fHeight, fLeft, fTop);

    const f32 fOldFieldOfView = Kelto_Camera::GetHorizontalFOV();
    // The ratio is of screen fractions, not pixels: 640 by 360 on a 1280 by 720 screen is 0.5 over
    // 0.5, or 1.0. A rectangle without height also gives 1.0 instead of a division by zero.
    const f32 fAspect = m_bSquareAspect ? 1.0f : (fHeight > 0.0f ? fWidth / fHeight : 1.0f);
    // Zoom narrows the angle: 0.654 at zoom 2 becomes 0.327. Zoom 0 leaves the angle unchanged.
    const f32 fFieldOfView = m_fZoom != 0.0f ? m_fFieldOfView / m_fZoom : m_fFieldOfView;
    if (m_bVerticalFieldOfView)
        Kelto_Camera::SetVerticalFOV(fFieldOfView, fAspect);
    else
        Kelto_Camera::SetHorizontalFOV(fFieldOfView, fAspect);
    Kelto_Camera::ApplyChanges();

    Kelto_Matrix_3x3 xModelMatrix;
    m_xModelOrientation.ToMatrix(xModelMatrix);
    // Set at every draw, since Update may have turned the model since the last one.
    m_pxInstance->SetPositionAndOrientation(m_xModelPosition, xModelMatrix);
    Kelto_GUIMenu_AnimationHooks::Get().pfDrawModel(*m_pxInstance, *this);

    Kelto_Camera::SetViewport(xOldViewport);
    // A saved angle that is not positive is replaced by the default.
    Kelto_Camera::SetHorizontalFOV(fOldFieldOfView > 0.0f ? fOldFieldOfView : DEFAULT_FIELD_OF_VIEW, 1.0f);
    Kelto_Camera::SetPosition(xOldPosition, false);
    Kelto_Camera::SetOrientation(xOldOrientation, false);
    Kelto_Camera::ApplyChanges();
    Kelto_Render::Begin2D();
}

void Kelto_GUIMenu_Element_Animation::Copy(const Kelto_GUIMenu_Root* pxSource)
{
    Kelto_GUIMenu_Element_Base::Copy(pxSource);
    // The base copy has already run for whatever source was given. Only a source with this type
    // number may be cast and have its model settings read.
    if (!pxSource || pxSource == this || pxSource->GetType() != KELTO_GUIMENU_TYPEID_ELEMENT_ANIMATION)
        return;
    const Kelto_GUIMenu_Element_Animation& rx = *static_cast<const Kelto_GUIMenu_Element_Animation*>(pxSource);
    // The instance pointer is not copied: each element deletes its own, and sharing one would
    // delete it twice.
    m_uSkinHash = rx.m_uSkinHash;
    m_uAnimationHash = rx.m_uAnimationHash;
    m_uAnimationFlags = rx.m_uAnimationFlags;
    m_fFieldOfView = rx.m_fFieldOfView;
    m_fZoom = rx.m_fZoom;
    m_xCameraPosition = rx.m_xCameraPosition;
    m_xModelOrientation = rx.m_xModelOrientation;
    m_xModelPosition = rx.m_xModelPosition;
    m_xCameraOrientation = rx.m_xCameraOrientation;
    m_xModelSpin = rx.m_xModelSpin;
}

bool Kelto_GUIMenu_Element_Animation::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream, Kelto_GUIMenu_Root* pxParent,
                                                          u32 uVersion)
{
    if (!Kelto_GUIMenu_Element_Base::ReadFromChunkStream(rxStream, pxParent, uVersion))
        return false;
    // The old instance was built from the skin about to be replaced. It goes before the first
    // field is read, so a read that fails later also leaves the element without one.
    DestroyInstance();
    Kelto_GUIMenu_BlockReader xReader(rxStream, "GUI Menu ANIMATION");
    if (!xReader.ReadU32(m_uSkinHash))
        return false;
    // Only a version 0 block with skin hash 0 lacks the animation hash and flags.
    if (uVersion >= 1 || m_uSkinHash != 0)
        if (!xReader.ReadU32(m_uAnimationHash) || !xReader.ReadU32(m_uAnimationFlags))
            return false;
    if (!xReader.ReadFloat(m_fFieldOfView) || !xReader.ReadFloat(m_fZoom) ||
        !ReadModelVector(xReader, m_xCameraPosition) || !ReadModelAngles(xReader, m_xModelOrientation))
        return false;
    // Blocks up to version 4 carry neither model position nor camera orientation, and their model
    // yaw is turned by half a circle. A stored yaw of 1.0 becomes 4.14 and wraps to about -2.14.
    if (uVersion <= 4)
        m_xModelOrientation.y = WrapModelAngle(m_xModelOrientation.y + MODEL_PI);
    else if (!ReadModelVector(xReader, m_xModelPosition) || !ReadModelAngles(xReader, m_xCameraOrientation))
        return false;
    if (uVersion >= 2 && !ReadModelAngles(xReader, m_xModelSpin))
        return false;
    // Read only to step over the byte, so that the fields after it are taken from the right place.
    u8 uc = 0;
    if (uVersion >= 3 && !xReader.ReadByte(uc))
        return false;
    if (uVersion >= 4)
    {
        u8 ucVertical = 0;
        u8 ucSquare = 0;
        // Both bytes are read before either flag is stored, so a block that ends between them
        // changes neither.
        if (!xReader.ReadByte(ucVertical) || !xReader.ReadByte(ucSquare))
            return false;
        m_bVerticalFieldOfView = ucVertical != 0;
        m_bSquareAspect = ucSquare != 0;
    }
    return Kelto_GUIMenu_Factory::ReadContainerParts(rxStream, this);
}
