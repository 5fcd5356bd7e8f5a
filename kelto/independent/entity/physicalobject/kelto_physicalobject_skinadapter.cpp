/*
 * Lets a skin instance serve as a physical object's skin, and links one object's animation to
 * another's at a bone or a marker. The instance is borrowed, and its animation is fetched anew on
 * each call because it may not exist; calls that need it then do nothing or report failure. A new
 * first skin is held back until an animation is set, so that both reach the instance together.
 * Before a link is made, the chain of parents is walked so that no animation ends up carrying
 * itself.
 */
#include "kelto/independent/entity/physicalobject/kelto_physicalobject_skinadapter.h"

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_animationattachment.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/animation/kelto_animationcontroller_animation.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/rendering/kelto_skininstance.h"

// Only a reference is stored, so the instance must outlive the adapter. The pending skin starts at
// 0, which is what SetAnimation passes on if SetSkin was not called for index 0 before it.
Kelto_PhysicalObject_SkinAdapter::Kelto_PhysicalObject_SkinAdapter(Kelto_Skin_Instance& rxInstance)
    : m_rxInstance(rxInstance), m_uPendingSkin0(0)
{
}

bool Kelto_PhysicalObject_SkinAdapter::HasAnimation() const { return m_rxInstance.GetAnimation() != nullptr; }

u32 Kelto_PhysicalObject_SkinAdapter::GetAnimID() const { return m_rxInstance.GetCurrentAnimID(); }

f32 Kelto_PhysicalObject_SkinAdapter::GetAnimEndTime() const
{
    const Kelto_AnimationController_Animation* pxController = m_rxInstance.GetCurrentController();
    // Without a current controller the answer is 0.0f, which looks the same as an end time of
    // zero.
    return pxController ? pxController->GetEndTime() : 0.0f;
}

void Kelto_PhysicalObject_SkinAdapter::SetAnimEndTime(f32 fEndTime) { m_rxInstance.SetAnimEndTime(fEndTime); }

// Index 0 is only remembered, while other indexes are set at once. After SetSkin(0, 7), SetSkin(1,
// 9) and SetAnimation(30, 0, 0.0f), skin 9 arrives first, then skin 7 together with animation 30.
void Kelto_PhysicalObject_SkinAdapter::SetSkin(u32 uIndex, u32 uSkinID)
{
    if (uIndex == 0)
    {
        m_uPendingSkin0 = uSkinID;
        return;
    }
    m_rxInstance.SetSkinID(uSkinID, uIndex);
}

void Kelto_PhysicalObject_SkinAdapter::SetAnimation(u32 uAnimID, s32 iFlags, f32 fTimer)
{
    // The pending skin is not cleared by being used, so a later call with another animation passes
    // the same skin again.
    m_rxInstance.SetSkinAndAnimID(m_uPendingSkin0, uAnimID, static_cast<u32>(iFlags), fTimer);
}

void Kelto_PhysicalObject_SkinAdapter::Play(u32 uAnimID, s32 iFlags, f32 fBlendTime, f32 fStart, f32 fEnd)
{
    // Plays on the skin already in effect: a first skin still waiting from SetSkin is not applied
    // by this call or by PlaySimple.
    m_rxInstance.PlayAnimationRange(uAnimID, static_cast<u32>(iFlags), fBlendTime, fStart, fEnd);
}

void Kelto_PhysicalObject_SkinAdapter::PlaySimple(u32 uAnimID, s32 iFlags, f32 fBlendTime)
{
    m_rxInstance.PlayAnimation(uAnimID, static_cast<u32>(iFlags), fBlendTime);
}

void Kelto_PhysicalObject_SkinAdapter::SetOwnerGuid(u32 uGuid)
{
    // The GUID is not stored in the adapter, so a call made before the animation exists has no
    // effect and must be repeated afterwards.
    if (Kelto_Animation* pxAnimation = m_rxInstance.GetAnimation())
        pxAnimation->SetEntityGuid(uGuid);
}

void Kelto_PhysicalObject_SkinAdapter::SetTransform(const Kelto_Vector_3& xPosition,
                                                    const Kelto_Matrix_3x3& xOrientation)
{
    m_rxInstance.SetPositionAndOrientation(xPosition, xOrientation);
}

u32 Kelto_PhysicalObject_SkinAdapter::GetFlags() const { return m_rxInstance.GetFlags(); }

void Kelto_PhysicalObject_SkinAdapter::SetFlags(u32 uFlags)
{
    // Setting alone would only add bits, so those not wanted are cleared first. Going from 0x05 to
    // 0x06, the clear leaves 0x04 and the set makes it 0x06.
    m_rxInstance.ClearFlags(~uFlags);
    m_rxInstance.SetFlags(uFlags);
}

void Kelto_PhysicalObject_SkinAdapter::SetTextureAnimSequence(u32 uSequence)
{
    m_rxInstance.SetTextureAnimSequence(uSequence);
}

void Kelto_PhysicalObject_SkinAdapter::SetTextureAnimSpeed(f32 fSpeed) { m_rxInstance.SetTextureAnimSpeed(fSpeed); }

Kelto_PhysicalObject_LinkAttachment* Kelto_PhysicalObject_SkinAdapter::CreateLinkAttachment(bool bSticky,
                                                                                            u16 usParameter,
                                                                                            const Kelto_Vector_3& xOffset)
{
    Kelto_Animation* pxAnimation = m_rxInstance.GetAnimation();
    if (!pxAnimation)
        return nullptr;
    // A new object for each call, owned by the caller. It refers to this animation without owning
    // it and is not linked until AttachAtMarker succeeds.
    return KELTO_NEW Kelto_PhysicalObject_SkinAdapter_LinkAttachment(*pxAnimation, bSticky, usParameter, xOffset);
}

bool Kelto_PhysicalObject_SkinAdapter::AttachBoneRelative(Kelto_PhysicalObject_Skin& rxChild,
                                                          const Kelto_Vector_3& xOffset, const Kelto_Quat& xRotation,
                                                          u32 uBoneIndex)
{
    Kelto_Animation* pxParent = m_rxInstance.GetAnimation();
    Kelto_Animation* pxChild = rxChild.GetAnimationInstance();
    // Refuses when either side lacks an animation, or when the child already carries this one
    // somewhere up the chain; nothing has changed at that point.
    if (!pxParent || !pxChild || Kelto_PhysicalObject_WouldCarryItself(pxParent, *pxChild))
        return false;
    // Borrowed: the attachment is the parent's (freed when it lets go), the animation the child's.
    return pxParent->AttachAnimationToBoneAtTransform(pxChild, xOffset, xRotation, static_cast<s32>(uBoneIndex), false,
                                                      0);
}

bool Kelto_PhysicalObject_SkinAdapter::RemoveAttachedAnimation(Kelto_PhysicalObject_Skin& rxChild)
{
    Kelto_Animation* pxParent = m_rxInstance.GetAnimation();
    Kelto_Animation* pxChild = rxChild.GetAnimationInstance();
    // True only if both animations exist and the parent really let go of the child.
    return pxParent && pxChild && pxParent->DetachChildAnimation(pxChild);
}

void Kelto_PhysicalObject_SkinAdapter::GetAnimationWorldTransform(Kelto_Vector_3& rxPosition,
                                                                  Kelto_Matrix_3x3& rxOrientation)
{
    // Without an animation both outputs keep what the caller put in them, and nothing is returned
    // to tell, so give them usable values beforehand.
    if (const Kelto_Animation* pxAnimation = m_rxInstance.GetAnimation())
    {
        rxPosition = pxAnimation->GetWorldPosition();
        rxOrientation = pxAnimation->GetOrientation();
    }
}

void Kelto_PhysicalObject_SkinAdapter::SetAttachmentsHidden(bool bHidden)
{
    if (Kelto_Animation* pxAnimation = m_rxInstance.GetAnimation())
        pxAnimation->SetAttachmentsHidden(bHidden);
}

bool Kelto_PhysicalObject_SkinAdapter::RayTest(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation,
                                               const Kelto_LOS_InputData& xInput, Kelto_LOS_Result& rxResult)
{
    return m_rxInstance.RayTest(xPosition, xOrientation, &xInput, &rxResult);
}

Kelto_Animation* Kelto_PhysicalObject_SkinAdapter::GetAnimationInstance() { return m_rxInstance.GetAnimation(); }

bool Kelto_PhysicalObject_SkinAdapter::GetWorldBoundingBox(Kelto_Bounding_Box& rxBox)
{
    Kelto_Animation* pxAnimation = m_rxInstance.GetAnimation();
    if (!pxAnimation)
        return false;
    // The box is written only on the path that returns true.
    pxAnimation->GetBoundingBox(rxBox);
    return true;
}

bool Kelto_PhysicalObject_WouldCarryItself(const Kelto_Animation* pxParent, const Kelto_Animation& rxChild)
{
    // Starts at the parent itself, so hanging an animation on itself is caught too. If A carries B
    // and B carries C, hanging A on C walks C, B, A and returns true, while hanging C on A finds
    // only A and returns false. A null parent gives false, so callers test for null separately.
    for (; pxParent; pxParent = pxParent->GetParent())
        if (pxParent == &rxChild)
            return true;
    return false;
}

// The sticky form pivots and is the only one to use usParameter and xOffset; the plain form
// ignores both. Either way the child's animation is borrowed, not owned.
Kelto_PhysicalObject_SkinAdapter_LinkAttachment::Kelto_PhysicalObject_SkinAdapter_LinkAttachment(
    Kelto_Animation& rxChild, bool bSticky, u16 usParameter, const Kelto_Vector_3& xOffset)
    : m_pxAttachment(bSticky ? KELTO_NEW Kelto_AnimationAttachment_AnimationPivot(&rxChild, false, usParameter, xOffset)
                             : KELTO_NEW Kelto_AnimationAttachment_Animation(&rxChild, false))
{
}

Kelto_PhysicalObject_SkinAdapter_LinkAttachment::~Kelto_PhysicalObject_SkinAdapter_LinkAttachment()
{
    // The parent's list must not keep a freed attachment.
    if (m_pxAttachment->HasParentAnimation())
    {
        // Turned off before unlinking, so that letting go cannot free the attachment and the
        // delete below stays the only one.
        m_pxAttachment->SetDeleteWithParent(false);
        m_pxAttachment->Unlink();
    }
    delete m_pxAttachment;
    m_pxAttachment = nullptr;
}

bool Kelto_PhysicalObject_SkinAdapter_LinkAttachment::AttachAtMarker(Kelto_PhysicalObject_Skin& rxParent,
                                                                     u32 uMarkerHash)
{
    Kelto_Animation* pxParent = rxParent.GetAnimationInstance();
    Kelto_Animation* pxChild = m_pxAttachment->GetAnimation();
    // An attachment that already has a parent is refused, not moved to the new one.
    if (!pxParent || !pxChild || m_pxAttachment->HasParentAnimation() ||
        Kelto_PhysicalObject_WouldCarryItself(pxParent, *pxChild))
        return false;
    // Not deleted with the parent: the linked object owns the attachment.
    return m_pxAttachment->LinkToAnimation(pxParent, uMarkerHash, false);
}

void Kelto_PhysicalObject_SkinAdapter_LinkAttachment::SetHiddenFlag(bool bHidden)
{
    // Reads the present flags and changes one bit, so other render flags on the attachment survive
    // both hiding and showing.
    const u32 uOn = m_pxAttachment->GetRenderFlagsOn();
    m_pxAttachment->SetRenderFlagsOn(bHidden ? (uOn | Kelto_Animation::RENDER_FLAG_SKIP_DRAWING)
                                             : (uOn & ~Kelto_Animation::RENDER_FLAG_SKIP_DRAWING));
}

void Kelto_PhysicalObject_SkinAdapter_LinkAttachment::ClearLineOfSightFlag()
{
    m_pxAttachment->SetLineOfSightTested(false);
}

bool Kelto_PhysicalObject_SkinAdapter_LinkAttachment::GetWorldTransform(Kelto_Vector_3& rxPosition,
                                                                        Kelto_Matrix_3x3& rxOrientation)
{
    // The link is tested first, so an unlinked attachment returns false without being asked for a
    // transform.
    return m_pxAttachment->HasParentAnimation() && m_pxAttachment->GetWorldTransform(&rxPosition, &rxOrientation);
}
