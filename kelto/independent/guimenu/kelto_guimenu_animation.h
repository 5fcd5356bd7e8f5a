#ifndef KELTO_GUIMENU_ANIMATION_H
#define KELTO_GUIMENU_ANIMATION_H

// An element that shows a skinned model playing one animation inside its screen rectangle,
// optionally turning at a fixed rate. It owns the model's animation instance (made on the first
// update once its skin is loaded), plays the animation on a controller keyed by its own path
// hash and, at each draw, points the current camera at the model through a viewport covering
// its rectangle, restoring the camera afterwards.
//
// Threads: main thread (read on the data file's thread under the GUI lock).

#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/guimenu/kelto_guimenu_element.h"

class Kelto_Animation;
class Kelto_GUIMenu_Element_Animation;

// The model's draw, the one call of the element's draw that reaches the renderer. Tests put a
// recorder in place to see the camera the model is drawn with.
struct Kelto_GUIMenu_AnimationHooks
{
    void (*pfDrawModel)(Kelto_Animation& rxInstance, const Kelto_GUIMenu_Element_Animation& rxElement);
    // Null restores the renderer's draw.
    static void Set(const Kelto_GUIMenu_AnimationHooks* pxHooks);
    static const Kelto_GUIMenu_AnimationHooks& Get();
};

class Kelto_GUIMenu_Element_Animation : public Kelto_GUIMenu_Element_Base
{
public:
    static constexpr u32 HIGHEST_VERSION = 5;
    static constexpr f32 DEFAULT_FIELD_OF_VIEW = 0.654f;
    // Controller flags the element plays with unless told otherwise.
    static constexpr u32 DEFAULT_ANIMATION_FLAGS = 1;
    static constexpr u32 MODEL_RENDER_FLAGS = 0x70000000;

    Kelto_GUIMenu_Element_Animation();
    ~Kelto_GUIMenu_Element_Animation() override;

    // Slot 0 is the element's own skin; other slots come from the instance (0 without one).
    u32 GetSkin(u32 uIndex) const;
    void SetSkin(u32 uSkinHash, u32 uIndex);
    // Stores both; with an instance, plays the animation.
    void SetAnimation(u32 uAnimationHash, u32 uFlags);
    u32 GetAnimationHash() const { return m_uAnimationHash; }
    u32 GetAnimationFlagsValue() const { return m_uAnimationFlags; }
    Kelto_Animation* GetInstance() const { return m_pxInstance; }

    f32 GetFieldOfView() const { return m_fFieldOfView; }
    void SetFieldOfView(f32 fRadians) { m_fFieldOfView = fRadians; }
    f32 GetZoom() const { return m_fZoom; }
    void SetZoom(f32 fZoom) { m_fZoom = fZoom; }
    const Kelto_Vector_3& GetCameraPosition() const { return m_xCameraPosition; }
    void SetCameraPosition(const Kelto_Vector_3& x) { m_xCameraPosition = x; }
    const Kelto_Euler_3& GetModelOrientation() const { return m_xModelOrientation; }
    void SetModelOrientation(const Kelto_Euler_3& x) { m_xModelOrientation = x; }
    const Kelto_Vector_3& GetModelPosition() const { return m_xModelPosition; }
    void SetModelPosition(const Kelto_Vector_3& x) { m_xModelPosition = x; }
    const Kelto_Euler_3& GetCameraOrientation() const { return m_xCameraOrientation; }
    void SetCameraOrientation(const Kelto_Euler_3& x) { m_xCameraOrientation = x; }
    const Kelto_Euler_3& GetModelSpin() const { return m_xModelSpin; }
    void SetModelSpin(const Kelto_Euler_3& x) { m_xModelSpin = x; }
    bool IsVerticalFieldOfView() const { return m_bVerticalFieldOfView; }
    void SetVerticalFieldOfView(bool b) { m_bVerticalFieldOfView = b; }
    bool IsSquareAspect() const { return m_bSquareAspect; }
    void SetSquareAspect(bool b) { m_bSquareAspect = b; }

    // The names the widgets use.
    u32 GetSkinNumber() const { return GetSkin(0); }
    void SetSkinNumber(u32 uSkinHash) { SetSkin(uSkinHash, 0); }
    u32 GetAnimationID() const { return m_uAnimationHash; }
    u32 GetAnimationFlags() const { return m_uAnimationFlags; }

    // The element update, the instance (made when missing) advanced by the frame time, and the
    // model turned by its spin.
    void Update(f32 fDeltaTime) override;
    void Copy(const Kelto_GUIMenu_Root* pxSource) override;
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream, Kelto_GUIMenu_Root* pxParent, u32 uVersion) override;
    using Kelto_GUIMenu_Element_Base::Render;
    void Render(u32 uState, const Kelto_Rect& xRect) override;

private:
    void DestroyInstance();
    void CreateInstance();
    void PlayAnimation();

    Kelto_Animation* m_pxInstance = nullptr;
    u32 m_uSkinHash = 0;
    u32 m_uAnimationHash = 0;
    u32 m_uAnimationFlags = DEFAULT_ANIMATION_FLAGS;
    f32 m_fFieldOfView = DEFAULT_FIELD_OF_VIEW;
    f32 m_fZoom = 1.0f;
    Kelto_Vector_3 m_xCameraPosition = Kelto_Vector_3(0.0f, 0.0f, -1.0f);
    Kelto_Euler_3 m_xModelOrientation = Kelto_Euler_3(0.0f, 3.1415927f, 0.0f);
    Kelto_Vector_3 m_xModelPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    Kelto_Euler_3 m_xCameraOrientation = Kelto_Euler_3(0.0f, 0.0f, 0.0f);
    Kelto_Euler_3 m_xModelSpin = Kelto_Euler_3(0.0f, 0.0f, 0.0f);
    bool m_bVerticalFieldOfView = false;
    bool m_bSquareAspect = false;
    // The skin whose absence was last reported: a missing skin is reported once, not at every
    // update while it stays missing.
    u32 m_uReportedMissingSkin = 0;
};

#endif
