#ifndef KELTO_SKININSTANCE_H
#define KELTO_SKININSTANCE_H

// Binds a renderable entity to its animation: owns the animation, chooses its
// skins, starts and steers its controllers, forwards transforms, ray tests and
// texture-animation settings, carries the entity's render flags and tint, and
// keeps a light sample. Drawing does nothing while render switch 3 is off.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/light/kelto_objectlighting.h"

class Kelto_Animation;
class Kelto_AnimationController_Animation;
class Kelto_LOS_InputData;
class Kelto_LOS_Result;
class Kelto_Matrix_3x3;

class Kelto_Skin_Instance
{
public:
    enum : u32
    {
        FLAG_TINT = 0x01,
        FLAG_RENDER_A = 0x02,
        FLAG_RENDER_B = 0x04,
        FLAG_COLOUR_UNSET = 0x20,
        FLAG_GREY = 0x80,
        FLAG_FIXED_LIGHT_SAMPLE = 0x100,
        FLAG_ROOT_DELTA = 0x200,
        FLAG_RENDER_C = 0x400,
        FLAG_RENDER_D = 0x800,
        FLAG_PASS_1000000 = 0x1000000,
        FLAG_NO_PARENT = 0x2000000,
    };

    Kelto_Skin_Instance();
    virtual ~Kelto_Skin_Instance();
    Kelto_Skin_Instance(const Kelto_Skin_Instance&) = delete;
    Kelto_Skin_Instance& operator=(const Kelto_Skin_Instance&) = delete;

    void SetAnimation(Kelto_Animation* pxAnimation);
    void SetSkinAndAnimID(u32 uSkinHash, u32 uAnimHash, u32 uControllerFlags, f32 fStart);
    void SetSkinID(u32 uSkinHash, u32 uSlot);
    void PlayAnimation(u32 uAnimHash, u32 uFlags, f32 fBlendTime);
    void PlayAnimationRange(u32 uAnimHash, u32 uFlags, f32 fBlendTime, f32 fFrom, f32 fTo);
    void SetPositionAndOrientation(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation);
    void Render(s32 iRenderArgument);
    void UpdateLighting();
    bool QueryRenderVisibility() const;
    bool RayTest(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation,
                 const Kelto_LOS_InputData* pxInput, Kelto_LOS_Result* pxOutput);
    bool GetTransform(u32 uNameHash, Kelto_Vector_3* pxPosition, Kelto_Matrix_3x3* pxOrientation, bool bWorld,
                      s32 iAttachment, bool bByBone);
    u32 GetSkinHash() const;
    s32 GetSkinPlatformID() const;
    u32 GetCurrentAnimID() const;
    f32 GetAnimTime() const;
    u32 GetAnimFlags() const;
    bool IsAnimFinished() const;
    void SetAnimEndTime(f32 fTime);
    void SetTextureAnimSequence(u32 uSequence);
    void SetTextureAnimSpeed(f32 fSpeed);
    void SetParentAnimation(Kelto_Animation* pxParent);
    Kelto_Animation* GetAnimation() const { return m_pxAnimation; }
    void SetFlags(u32 uBits) { m_uFlags |= uBits; }
    void ClearFlags(u32 uBits) { m_uFlags &= ~uBits; }
    u32 GetFlags() const { return m_uFlags; }
    void SetColour(u32 uColour) { m_uColour = uColour; }
    u32 GetColour() const { return m_uColour; }
    void SetAlpha(f32 fAlpha) { m_fAlpha = fAlpha; }
    f32 GetRenderValue() const { return m_fRenderValue; }
    void SetRenderValue(f32 fValue) { m_fRenderValue = fValue; }
    void SetOwnerGuids(u32 uFirst, u32 uSecond)
    {
        m_uOwnerGuid = uFirst;
        m_uSecondGuid = uSecond;
    }
    u32 GetOwnerGuid() const { return m_uOwnerGuid; }
    bool IsLightSampleValid() const { return m_bLightSampleTaken; }
    void ResetLightSample() { m_bLightSampleTaken = false; }
    const Kelto_ObjectLighting& GetLightSample() const { return m_xLightSample; }
    // The tint a render applies: false without one (flags 0x01 and 0x80 clear).
    bool GetRenderTint(f32& rfRed, f32& rfGreen, f32& rfBlue) const;
    // The controller started last, null when it has gone.
    Kelto_AnimationController_Animation* GetCurrentController() const;

private:
    void Start(u32 uAnimHash, u32 uFlags, f32 fBlendTime, bool bImmediate, f32 fStart);
    void DestroyAnimation();
    // The render flags and the transform that rendering and ray tests use.
    u32 GetRenderFlags() const;

    Kelto_Animation* m_pxAnimation;
    Kelto_Animation* m_pxParentAnimation;
    u32 m_uCurrentControllerHash;
    Kelto_Bounding_Box m_xBoundingBox;
    u32 m_uColour;
    f32 m_fAlpha;
    f32 m_fRenderValue;
    u32 m_uFlags;
    u32 m_uOwnerGuid;
    u32 m_uSecondGuid;
    Kelto_ObjectLighting m_xLightSample;
    bool m_bLightSampleTaken;
};

typedef Kelto_Skin_Instance Kelto_SkinInstance;

#endif
