#ifndef KELTO_ANIMATIONATTACHMENT_EFFECTS_H
#define KELTO_ANIMATIONATTACHMENT_EFFECTS_H

// Attachments that keep a visual effect on a marker or a bone of an animation: a corona, a
// projector light, and a particle effect at a marker or at a bone. Each holds a handle into
// its system (Kelto_Animation_Services) and moves the effect with the attachment; a particle
// effect that has ended makes its attachment finished, so that the parent detaches and
// destroys it. Clones of the projector and particle kinds share the source's handle and
// never own it: only the attachment the handle was given to releases it.

#include "kelto/independent/animation/kelto_animationattachment.h"

class Kelto_AnimationAttachment_Corona : public Kelto_AnimationAttachment
{
public:
    Kelto_AnimationAttachment_Corona(s32 iCoronaHandle, bool bOwnsObject);
    // The copy makes a corona of its own, which it owns.
    Kelto_AnimationAttachment_Corona(const Kelto_AnimationAttachment_Corona& xSource);
    // Never touches the corona: only ReleaseObject destroys it.
    ~Kelto_AnimationAttachment_Corona() override;

    void Render(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation, u32 uRenderFlags) override;
    bool UpdateTransform(const Kelto_AnimationAttachment_BoneTransform* pxBones, const Kelto_Hierarchy* pxSkin,
                         bool bWorldSpace) override;
    void ReleaseObject() override;
    Kelto_AnimationAttachment* Clone(Kelto_Animation* pxNewParent) override;
    u32 GetTypeID() override;

    s32 GetCoronaHandle() const { return m_iCoronaHandle; }

private:
    void PlaceCorona(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation);

    s32 m_iCoronaHandle;
};

class Kelto_AnimationAttachment_Projector : public Kelto_AnimationAttachment
{
public:
    Kelto_AnimationAttachment_Projector(s32 iProjectorHandle, bool bOwnsObject);
    Kelto_AnimationAttachment_Projector(const Kelto_AnimationAttachment_Projector& xSource);
    ~Kelto_AnimationAttachment_Projector() override;

    void Update(f32 fTimeStep, bool bForce) override;
    bool UpdateTransform(const Kelto_AnimationAttachment_BoneTransform* pxBones, const Kelto_Hierarchy* pxSkin,
                         bool bWorldSpace) override;
    Kelto_AnimationAttachment* Clone(Kelto_Animation* pxNewParent) override;
    u32 GetTypeID() override;
    bool SharesHeldObjectWhenCloned() const override { return true; }

    s32 GetProjectorHandle() const { return m_iProjectorHandle; }

private:
    s32 m_iProjectorHandle;
};

// The effect flags of the particle kinds.
struct Kelto_AnimationAttachment_PFXState
{
    static constexpr u32 WATCH_FOR_END = 0x01;
    static constexpr u32 RESTART_PENDING = 0x02;
    // Bits a template-made effect is always created with.
    static constexpr u32 TEMPLATE_CREATION_FLAGS = 0x10F;

    u32 m_uEffectGuid = 0;
    u32 m_uEffectFlags = 0;
};

class Kelto_AnimationAttachment_PFX : public Kelto_AnimationAttachment
{
public:
    // On an existing effect.
    Kelto_AnimationAttachment_PFX(u32 uEffectGuid, bool bOwnsObject);
    // A new effect of the template, which the attachment owns.
    Kelto_AnimationAttachment_PFX(u32 uTemplateHash, u16 usCreationFlags, u32 uCreatorGuid);
    Kelto_AnimationAttachment_PFX(const Kelto_AnimationAttachment_PFX& xSource);
    ~Kelto_AnimationAttachment_PFX() override;

    bool IsFinished() override;
    void SetHidden(bool bHidden) override;
    void Update(f32 fTimeStep, bool bForce) override;
    void Render(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation, u32 uRenderFlags) override;
    bool UpdateTransform(const Kelto_AnimationAttachment_BoneTransform* pxBones, const Kelto_Hierarchy* pxSkin,
                         bool bWorldSpace) override;
    Kelto_AnimationAttachment* Clone(Kelto_Animation* pxNewParent) override;
    u32 GetTypeID() override;
    bool SharesHeldObjectWhenCloned() const override { return true; }

    u32 GetEffectGuid() const { return m_xEffect.m_uEffectGuid; }
    u32 GetEffectFlags() const { return m_xEffect.m_uEffectFlags; }
    void SetEffectFlags(u32 uFlags) { m_xEffect.m_uEffectFlags = uFlags; }

private:
    Kelto_AnimationAttachment_PFXState m_xEffect;
};

class Kelto_AnimationAttachment_BoneRelativePFX : public Kelto_AnimationAttachment_BoneRelative
{
public:
    Kelto_AnimationAttachment_BoneRelativePFX(u32 uEffectGuid, bool bOwnsObject);
    Kelto_AnimationAttachment_BoneRelativePFX(u32 uTemplateHash, u16 usCreationFlags, u32 uCreatorGuid);
    Kelto_AnimationAttachment_BoneRelativePFX(const Kelto_AnimationAttachment_BoneRelativePFX& xSource);
    ~Kelto_AnimationAttachment_BoneRelativePFX() override;

    bool IsFinished() override;
    void SetHidden(bool bHidden) override;
    void Update(f32 fTimeStep, bool bForce) override;
    bool UpdateTransform(const Kelto_AnimationAttachment_BoneTransform* pxBones, const Kelto_Hierarchy* pxSkin,
                         bool bWorldSpace) override;
    Kelto_AnimationAttachment* Clone(Kelto_Animation* pxNewParent) override;
    u32 GetTypeID() override;
    bool SharesHeldObjectWhenCloned() const override { return true; }

    u32 GetEffectGuid() const { return m_xEffect.m_uEffectGuid; }
    u32 GetEffectFlags() const { return m_xEffect.m_uEffectFlags; }
    void SetEffectFlags(u32 uFlags) { m_xEffect.m_uEffectFlags = uFlags; }

private:
    Kelto_AnimationAttachment_PFXState m_xEffect;
};

#endif
