/*
 * Lets a container instance ride on an animation as an attachment. A holder keeps the container
 * hash, input state, owner, flags and last transform beside the pointers to the live instance, and
 * two attachment classes each contain a holder and forward rendering, line tests, bounds and state
 * changes to it. Calls that change whether an instance is held take the attachment as an argument,
 * since the holder stores no link back to it. Linking is done on the attachment; from then on
 * UpdateTransform is where the animation's movement comes in and is handed on to the holder.
 */
#ifndef KELTO_ANIMATIONATTACHMENT_CONTAINERINSTANCE_H
#define KELTO_ANIMATIONATTACHMENT_CONTAINERINSTANCE_H

// Client container instances hung on an animation, at a marker point or at a bone, and moved with
// it. The container is chosen by hash and switched by an input state: an input state that is off
// (every value 0 or "off") holds no instance, and so does a hidden or detached attachment. Both
// kinds keep the container work in one holder and route their attachment operations into it.
// Main thread only.

#include "kelto/independent/animation/kelto_animationattachment.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/entity/container/kelto_container_uid.h"

// Declaring these is enough, since the header only stores and returns pointers to them; code that
// calls into an instance needs their full definitions.
class Kelto_ClientContainerInstance;
class Kelto_ContainerInterface_ClientInstance;

class Kelto_AnimationAttachment_ContainerInstanceHolder
{
public:
    // Single bits kept together in m_uFlags, so states can overlap: hidden and detached at once is
    // 0x02 | 0x20 = 0x22, and clearing one must leave the other. Being unscoped with a u32 base,
    // they combine with the member without casts.
    enum : u32
    {
        FLAG_SECONDARY_RENDER = 0x01,
        FLAG_HIDDEN = 0x02,
        FLAG_LINE_TESTED = 0x04,
        FLAG_DETACHED = 0x20,
        FLAG_PHYSICS_DISABLED = 0x40,
    };

    Kelto_AnimationAttachment_ContainerInstanceHolder(u32 uContainerHash, const Kelto_Container_InputState& xInputState,
                                                      u32 uOwnerGuid);
    // Hash, input state and owner only: the copy builds its own instance.
    Kelto_AnimationAttachment_ContainerInstanceHolder(const Kelto_AnimationAttachment_ContainerInstanceHolder& xSource);
    // Memberwise assignment would leave two holders pointing at one instance. Deleting it also
    // makes both attachment classes below unassignable, as each contains a holder by value.
    Kelto_AnimationAttachment_ContainerInstanceHolder& operator=(const Kelto_AnimationAttachment_ContainerInstanceHolder&) =
        delete;
    ~Kelto_AnimationAttachment_ContainerInstanceHolder();

    // The attachment given must be the one that contains this holder; the classes below pass
    // *this. The same goes for the four calls that follow.
    void Rebuild(Kelto_AnimationAttachment& rxAttachment);
    void DestroyInstance(bool bStateChange, Kelto_AnimationAttachment& rxAttachment);
    void SetInputState(const Kelto_Container_InputState& xInputState, Kelto_AnimationAttachment& rxAttachment);
    // Hidden and detached are separate states, so an attachment that is both has to leave both
    // before it can hold an instance again.
    void SetHidden(bool bHidden, Kelto_AnimationAttachment& rxAttachment);
    void SetDetached(bool bDetached, Kelto_AnimationAttachment& rxAttachment);
    void SetPhysicsDisabled(bool bDisabled);
    // Moves the instance unless the transform is the last one given (to 1e-6).
    void UpdateTransform(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation);
    // The placement comes from the caller here, whereas RenderSecondary, the line test and the
    // bounds are given none and so rely on where the instance already is.
    void Render(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation, u32 uRenderFlags);
    void RenderSecondary(u32 uValue, bool bRequireSecondary, u32 uRenderFlags);
    bool LineTest(const Kelto_LOS_InputData& xQuery, Kelto_LOS_Result& rxResult);
    bool GetBoundingSphere(Kelto_Vector_3& rxCentre, f32& rfRadius);
    bool GetCoarseBoundingSphere(Kelto_Vector_3& rxCentre, f32& rfRadius);
    void SetInstanceFlags(bool bFirst, bool bSecond);
    void RegisterExternalMovement();
    void UnregisterExternalMovement();

    // Callers must allow for there being no instance, for example while hidden, and should not
    // keep the pointer across a change of state, which can drop the instance.
    Kelto_ClientContainerInstance* GetClientInstance() const { return m_pxClientInstance; }
    Kelto_ContainerInterface_ClientInstance* GetInterface() const { return m_pxInterface; }
    u32 GetContainerHash() const { return m_uContainerHash; }
    // Refers to the member itself: a kept reference sees later changes and must not outlive the
    // holder.
    const Kelto_Container_InputState& GetInputState() const { return m_xInputState; }
    u32 GetOwnerGuid() const { return m_uOwnerGuid; }
    u32 GetFlags() const { return m_uFlags; }
    s32 GetNumExternalMovement() const { return m_iNumExternalMovement; }

private:
    // Takes the attachment because the world transform is the attachment's to give; the holder
    // itself knows only the last one it was handed.
    void GiveWorldTransform(Kelto_AnimationAttachment& rxAttachment);

    Kelto_ContainerInterface_ClientInstance* m_pxInterface;
    Kelto_ClientContainerInstance* m_pxClientInstance;
    u32 m_uContainerHash;
    Kelto_Container_InputState m_xInputState;
    u32 m_uOwnerGuid;
    u32 m_uFlags;
    // What UpdateTransform compares a new transform with. Both halves are kept because a turn on
    // the spot changes the orientation alone and must still reach the instance.
    Kelto_Vector_3 m_xLastPosition;
    Kelto_Matrix_3x3 m_xLastOrientation;
    s32 m_iNumExternalMovement;
};

// At a marker point, by hash or by name.
class Kelto_AnimationAttachment_ContainerInstance : public Kelto_AnimationAttachment
{
public:
    // Must stay distinct from the IDs of other attachment types, the bone class's 0x6E7B1236
    // included, or code that picks a cast by ID would pick the wrong class.
    static constexpr u32 TYPE_ID = 0x61391646u;

    Kelto_AnimationAttachment_ContainerInstance(u32 uContainerHash, const Kelto_Container_InputState& xInputState,
                                                u32 uOwnerGuid);
    // The holder is copied along with the attachment, so hidden and detached states are not
    // carried over from the source.
    Kelto_AnimationAttachment_ContainerInstance(const Kelto_AnimationAttachment_ContainerInstance& xSource);
    ~Kelto_AnimationAttachment_ContainerInstance() override;

    using Kelto_AnimationAttachment::LinkToAnimation;
    // Overriding one overload hides the base's others from name lookup; the using declaration
    // brings them back, so linking by name still works on this type.
    bool LinkToAnimation(Kelto_Animation* pxParentAnimation, u32 uMarkerHash, bool bDeleteWithParent) override;
    void Unlink() override;
    // The instance survives the move.
    using Kelto_AnimationAttachment::Relink;
    // Overridden in this class but not in the bone class, which is why the two treat a move
    // differently.
    bool Relink(Kelto_Animation* pxParentAnimation, u32 uMarkerHash, bool bDeleteWithParent) override;
    void SetHidden(bool bHidden) override { m_xHolder.SetHidden(bHidden, *this); }
    // Position and orientation are left unnamed because they are not used: the query goes to the
    // holder as it is.
    bool TestLineOfSight(const Kelto_Vector_3&, const Kelto_Matrix_3x3&, const Kelto_LOS_InputData& xQuery,
                         Kelto_LOS_Result& rxResult) override
    {
        return m_xHolder.LineTest(xQuery, rxResult);
    }
    Kelto_AnimationAttachment* Clone(Kelto_Animation* pxNewParent) override;
    Kelto_Animation* GetAnimation() override;
    void Render(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation, u32 uRenderFlags) override
    {
        m_xHolder.Render(xPosition, xOrientation, uRenderFlags);
    }
    bool UpdateTransform(const Kelto_AnimationAttachment_BoneTransform* pxBones, const Kelto_Hierarchy* pxSkin,
                         bool bWorldSpace) override;
    u32 GetTypeID() override { return TYPE_ID; }
    bool GetBoundingSphere(Kelto_Vector_3& rxCentre, f32& rfRadius) override
    {
        return m_xHolder.GetBoundingSphere(rxCentre, rfRadius);
    }
    bool GetCoarseBoundingSphere(Kelto_Vector_3& rxCentre, f32& rfRadius) override
    {
        return m_xHolder.GetCoarseBoundingSphere(rxCentre, rfRadius);
    }

    void RenderSecondary(u32 uValue, bool bRequireSecondary, u32 uRenderFlags)
    {
        m_xHolder.RenderSecondary(uValue, bRequireSecondary, uRenderFlags);
    }
    void SetInputState(const Kelto_Container_InputState& xState) { m_xHolder.SetInputState(xState, *this); }
    void SetPhysicsDisabled(bool bDisabled) { m_xHolder.SetPhysicsDisabled(bDisabled); }
    void SetInstanceFlags(bool bFirst, bool bSecond) { m_xHolder.SetInstanceFlags(bFirst, bSecond); }
    // Only the server pushes containers about; elsewhere it is reported and ignored.
    void ApplyLinearImpulseFromMsg(const Kelto_Vector_3& xImpulse, const Kelto_Vector_3& xPoint, f32 fValue,
                                   u32 uMessage, u32 uIndex);

    // Gives the ID without an object, so a caller can compare it with GetTypeID() on a base
    // pointer before casting.
    static u32 GetStaticTypeID() { return TYPE_ID; }
    Kelto_ClientContainerInstance* GetClientInstance() const { return m_xHolder.GetClientInstance(); }
    // Const, so outside code can read the holder but must make changes through the methods above,
    // which supply the matching attachment.
    const Kelto_AnimationAttachment_ContainerInstanceHolder& GetHolder() const { return m_xHolder; }

private:
    // Held by value: it is destroyed after this class's destructor body and before the base
    // attachment, so the base part still exists at that point.
    Kelto_AnimationAttachment_ContainerInstanceHolder m_xHolder;
};

// At a bone, with an offset; moving it releases and rebuilds the instance.
class Kelto_AnimationAttachment_BoneContainerInstance : public Kelto_AnimationAttachment_BoneRelative
{
public:
    static constexpr u32 TYPE_ID = 0x6E7B1236u;

    Kelto_AnimationAttachment_BoneContainerInstance(u32 uContainerHash, const Kelto_Container_InputState& xInputState,
                                                    u32 uOwnerGuid);
    Kelto_AnimationAttachment_BoneContainerInstance(const Kelto_AnimationAttachment_BoneContainerInstance& xSource);
    ~Kelto_AnimationAttachment_BoneContainerInstance() override;

    using Kelto_AnimationAttachment::LinkToAnimation;
    bool LinkToAnimation(Kelto_Animation* pxParentAnimation, u32 uMarkerHash, bool bDeleteWithParent) override;
    // The offset is relative to the bone and is not a world placement, so it must be combined with
    // the bone's transform before the holder is given a position and matrix.
    bool LinkToBone(Kelto_Animation* pxParentAnimation, const Kelto_Vector_3& xBoneOffsetPosition,
                    const Kelto_Quat& xBoneOffsetRotation, s32 iBoneIndex, bool bDeleteWithParent) override;
    void Unlink() override;
    void SetHidden(bool bHidden) override { m_xHolder.SetHidden(bHidden, *this); }
    bool TestLineOfSight(const Kelto_Vector_3&, const Kelto_Matrix_3x3&, const Kelto_LOS_InputData& xQuery,
                         Kelto_LOS_Result& rxResult) override
    {
        return m_xHolder.LineTest(xQuery, rxResult);
    }
    Kelto_AnimationAttachment* Clone(Kelto_Animation* pxNewParent) override;
    void Render(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation, u32 uRenderFlags) override
    {
        m_xHolder.Render(xPosition, xOrientation, uRenderFlags);
    }
    bool UpdateTransform(const Kelto_AnimationAttachment_BoneTransform* pxBones, const Kelto_Hierarchy* pxSkin,
                         bool bWorldSpace) override;
    u32 GetTypeID() override { return TYPE_ID; }
    bool GetBoundingSphere(Kelto_Vector_3& rxCentre, f32& rfRadius) override
    {
        return m_xHolder.GetBoundingSphere(rxCentre, rfRadius);
    }
    bool GetCoarseBoundingSphere(Kelto_Vector_3& rxCentre, f32& rfRadius) override
    {
        return m_xHolder.GetCoarseBoundingSphere(rxCentre, rfRadius);
    }

    void RenderSecondary(u32 uValue, bool bRequireSecondary, u32 uRenderFlags)
    {
        m_xHolder.RenderSecondary(uValue, bRequireSecondary, uRenderFlags);
    }
    void SetInputState(const Kelto_Container_InputState& xState) { m_xHolder.SetInputState(xState, *this); }
    void SetPhysicsDisabled(bool bDisabled) { m_xHolder.SetPhysicsDisabled(bDisabled); }
    void SetInstanceFlags(bool bFirst, bool bSecond) { m_xHolder.SetInstanceFlags(bFirst, bSecond); }

    static u32 GetStaticTypeID() { return TYPE_ID; }
    Kelto_ClientContainerInstance* GetClientInstance() const { return m_xHolder.GetClientInstance(); }
    const Kelto_AnimationAttachment_ContainerInstanceHolder& GetHolder() const { return m_xHolder; }

private:
    // The forwarding is repeated because the two classes have different direct bases; a change to
    // one set of forwarding methods usually has to be made in the other too.
    Kelto_AnimationAttachment_ContainerInstanceHolder m_xHolder;
};

// The names the container wrapper and its neighbours know these kinds by.
using Kelto_AnimationAttachment_ClientContainerInstance = Kelto_AnimationAttachment_ContainerInstance;
using Kelto_AnimationAttachment_BoneRelativeClientContainerInstance = Kelto_AnimationAttachment_BoneContainerInstance;

#endif
