#ifndef KELTO_CLIENTCONTAINERINSTANCE_ATTACHMENT_H
#define KELTO_CLIENTCONTAINERINSTANCE_ATTACHMENT_H

// The client instance of an attachment part: it owns one instance of another container (a mesh,
// an effect or a whole collection) and places it relative to its collection, to a marker of one
// of the collection's meshes or to the collection's shared body. Otherwise it is transparent:
// the attached instance carries the attachment's unique ID, has the attachment's collection as
// its parent, and answers almost every question put to the attachment.

#include "kelto/independent/animation/kelto_animationattachment.h"
#include "kelto/independent/entity/container/kelto_clientcontainerinstance.h"

class Kelto_Container_Attachment;

class Kelto_ClientContainerInstance_Attachment : public Kelto_ClientContainerInstance,
                                                 private Kelto_AnimationAttachment_ContainerPart
{
public:
    // Class bit of the flag word: a transform has been given at least once.
    static constexpr u32 FLAG_TRANSFORM_GIVEN = 0x10000;

    Kelto_ClientContainerInstance_Attachment(const Kelto_Container* pxDefinition,
                                             Kelto_ContainerInterface_ClientInstance* pxInterface,
                                             Kelto_ClientContainerInstance* pxParent);
    ~Kelto_ClientContainerInstance_Attachment() override;

    static Kelto_ClientContainerInstance* Create(const Kelto_Container* pxDefinition,
                                                 Kelto_ContainerInterface_ClientInstance* pxInterface,
                                                 Kelto_ClientContainerInstance* pxParent);
    static Kelto_ClientContainerInstance_Attachment* Cast(Kelto_ClientContainerInstance* pxInstance);
    const Kelto_Container_Attachment& GetAttachmentDefinition() const;
    Kelto_ClientContainerInstance* GetAttachedInstance() const { return m_pxAttachedInstance; }

    void DebugDisplay(u32 uColour, Kelto_Vector_2& rxPosition) override;
    bool UpdateState(const Kelto_Container_InputState& xInputs) override;
    void UpdateTransform(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation) override;
    void Teleport(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation) override;
    void Render(u32 uFlags, const Kelto_ContainerTraversalMask& xFilter) override;
    void RenderShadow(bool bSkipA, bool bSkipB) override;
    void RenderInto(Kelto_ContainerRenderer& rxRenderer, bool bSceneFlag, s32 iValue) override;
    bool GetBoundingSphere(f32& rfRadius, Kelto_Vector_3& rxCentre) override;
    bool GetVisualBoundingSphere(f32& rfRadius, Kelto_Vector_3& rxCentre) override;
    // The instance's coarse sphere (radius first) stays the base's; the marker binding's (centre
    // first) is below.
    using Kelto_ClientContainerInstance::GetCoarseBoundingSphere;
    bool GetBoundingBox(Kelto_Bounding_Box& rxBox) override;
    Kelto_ClientContainerInstance* FindMarkerMesh(u32 uMarkerHash) override;
    Kelto_ClientContainerInstance* GetLeafInstance() override;
    Kelto_ClientContainerInstance* FindByPhysicsHandle(s32 iHandle) override;
    bool IsRegistrableChild() const override;
    void RefreshBounds() override;
    bool HasBounds() const override;
    void Initialise(Kelto_ClientContainerInstance* pxParent, Kelto_ContainerInitialiseContext& rxContext) override;
    bool AttachToMarker(Kelto_ClientContainerInstance_Attachment* pxAttachment) override;
    void SetExternallyControlled() override;
    Kelto_ClientContainerInstance* FindByRelativeUniqueID(u32 uRelativeID) override;
    Kelto_ClientContainerInstance* FindByDefinitionHash(u32 uHash) override;
    void Visit(Kelto_ClientContainerInstanceVisitor& rxVisitor, const Kelto_ContainerTraversalMask& xFilter) override;
    void OnSwitchedOff() override;
    void OnSwitchedOn() override;
    void SetTransform(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation, bool bNotifyParent) override;
    void OnStateChanged() override {}
    s32 WakeDynamicPhysics() override;

    // The last transform given; false until the first.
    bool GetTransformIfSet(Kelto_Vector_3& rxPosition, Kelto_Matrix_3x3& rxOrientation) const;
    // The mesh that moves this attachment: the shared mesh when it follows the collection's body,
    // else the mesh whose marker it is bound to.
    Kelto_ClientContainerInstance* GetMarkerMesh(Kelto_ClientContainerInstance* pxSharedMesh) const;
    bool IsBoundToMarker() const { return m_pxParentMeshForMarker != nullptr; }
    s32 GetMarkerIndex() const { return m_iMarkerIndex; }
    // A mesh whose skin has the marker binds this attachment to its animation there.
    bool BindToMarker(Kelto_ClientContainerInstance* pxMesh, s32 iMarkerIndex);
    // Where the attached instance goes for the given transform; false (and the given transform)
    // when the source could not be read.
    bool ComputeAttachTransform(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation,
                                Kelto_Vector_3& rxPosition, Kelto_Matrix_3x3& rxOrientation);

private:
    // What the marker binding asks of the part it carries.
    bool HasDefinitionTransform() const override;
    void ApplyDefinitionTransform(Kelto_Vector_3& rxPosition, Kelto_Matrix_3x3& rxOrientation) const override;
    bool HasChildInstance() const override { return m_pxAttachedInstance != nullptr; }
    void SetChildWorldTransform(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation) override;
    void RenderChild(u32 uRenderFlags) override;
    void VisitChild(Kelto_AnimationVisitor& rxVisitor, bool bFlag, u32 uRenderFlags) override;
    bool GetBoundingSphere(Kelto_Vector_3& rxCentre, f32& rfRadius) override;
    bool GetCoarseBoundingSphere(Kelto_Vector_3& rxCentre, f32& rfRadius) override;

    void CreateAttached();
    void DropAttached();
    void ReleaseMarkerBinding();
    void UpdateAttachmentTraversalMask();

    Kelto_ClientContainerInstance* m_pxAttachedInstance;
    Kelto_ClientContainerInstance* m_pxParentMeshForMarker;
    s32 m_iMarkerIndex;
    Kelto_AnimationAttachment_ContainerInstance_Internal* m_pxMarkerBinding;
};

#endif
