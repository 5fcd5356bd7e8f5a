#ifndef KELTO_CLIENTCONTAINERINSTANCE_COLLECTION_H
#define KELTO_CLIENTCONTAINERINSTANCE_COLLECTION_H

// The client instance of a collection: the root of every client instance tree and each inner
// node. It follows its container's input state through the collection's state machine, makes,
// switches and destroys its children, numbers the tree, runs the collection's level-authored
// events, merges its children's bounds, keeps the shared physics object's transform and the
// animation timers of meshes it destroyed.

#include <xmmintrin.h>

#include <vector>

#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/entity/container/kelto_clientcontainerinstance.h"

class Kelto_Container_Blueprint;
class Kelto_Container_Collection;
class Kelto_EventCache;
class Kelto_EventContextCollection;
struct Kelto_Container_SharedMeshCachedData;

// The physics state a collection keeps of its shared physics object.
struct Kelto_ClientContainer_PhysicsState
{
    Kelto_Quat m_xOrientation = Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f);
    Kelto_Vector_3 m_xBodyPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    Kelto_Vector_3 m_xPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
};

// A collection's copy of a mesh child's box, read when a child moves instead of every child
// itself: the siblings of a moving mesh then stay out of the cache. The mesh keeps it up to date.
// The corners are kept as the lanes of one vector each, so that the union takes one step per
// child; lane 3 of the highest corner is 1 while the mesh has a box and -LargeFloat while it has
// none (its corners are then those of the empty box, which a union leaves as it is), so the
// union's lane 3 says whether any child had a box.
struct alignas(16) Kelto_ContainerChildBox
{
    f32 m_afMin[4] = {Kelto_Maths::LargeFloat, Kelto_Maths::LargeFloat, Kelto_Maths::LargeFloat, 0.0f};
    f32 m_afMax[4] = {-Kelto_Maths::LargeFloat, -Kelto_Maths::LargeFloat, -Kelto_Maths::LargeFloat, -Kelto_Maths::LargeFloat};

    // Null: no box. Each corner is written whole, as the union reads it: a read of a vector
    // written in parts waits for the parts to reach the cache.
    void Set(const Kelto_Bounding_Box* pxBox)
    {
        if (!pxBox)
        {
            _mm_store_ps(m_afMin, _mm_setr_ps(Kelto_Maths::LargeFloat, Kelto_Maths::LargeFloat, Kelto_Maths::LargeFloat, 0.0f));
            _mm_store_ps(m_afMax, _mm_set1_ps(-Kelto_Maths::LargeFloat));
            return;
        }
        _mm_store_ps(m_afMin, _mm_setr_ps(pxBox->MinX, pxBox->MinY, pxBox->MinZ, 0.0f));
        _mm_store_ps(m_afMax, _mm_setr_ps(pxBox->MaxX, pxBox->MaxY, pxBox->MaxZ, 1.0f));
    }
};

class Kelto_ClientContainerInstance_Collection : public Kelto_ClientContainerInstance
{
public:
    // Class bits of the flag word.
    static constexpr u32 FLAG_HAS_STROBE = 0x10000;
    static constexpr u32 FLAG_PHYSICS_STORED = 0x20000;
    static constexpr u32 FLAG_PHYSICS_READ = 0x40000;
    static constexpr u32 FLAG_LISTENS_FOR_MESH_ANIMS = 0x80000;
    // Entries of the child index table.
    enum : u32
    {
        INDEX_GRAPH_COLOUR_COUNT = 4,
        INDEX_PHYSICS = 5,
        INDEX_SHARED_PHYSICS = 6,
        INDEX_TRANSFORM_SOURCE = 7,
    };
    static constexpr u8 ucNO_INDEX = 255;

    Kelto_ClientContainerInstance_Collection(const Kelto_Container* pxDefinition,
                                             Kelto_ContainerInterface_ClientInstance* pxInterface,
                                             Kelto_ClientContainerInstance* pxParent);
    ~Kelto_ClientContainerInstance_Collection() override;

    static Kelto_ClientContainerInstance* Create(const Kelto_Container* pxDefinition,
                                                 Kelto_ContainerInterface_ClientInstance* pxInterface,
                                                 Kelto_ClientContainerInstance* pxParent);
    // The same object when it is a collection, else null.
    static Kelto_ClientContainerInstance_Collection* Cast(Kelto_ClientContainerInstance* pxInstance);
    static const Kelto_ClientContainerInstance_Collection* Cast(const Kelto_ClientContainerInstance* pxInstance);

    const Kelto_Container_Collection& GetCollection() const;

    u32 GetNumChildren() const override { return (u32)m_apxChildren.size(); }
    Kelto_ClientContainerInstance* GetChild(u32 uIndex) const override;

    bool UpdateState(const Kelto_Container_InputState& xInputs) override;
    // The owner's input state reaches the tree as a state update.
    void SetInputState(const Kelto_Container_InputState& xState) override { UpdateState(xState); }
    const Kelto_Container_InputState& GetCurrentInputs() const { return m_xInputState; }
    u32 GetOverrideMask() const { return m_uOverrideMask; }
    void ApplyOverride(const Kelto_Container_InputState& xInputs, u32 uOverrideMask);
    // Every input off (0 or the off state), and no inputs at all.
    bool AreInputsOff() const { return m_bInputsOff; }

    void SetEnabled(bool bEnabled) override;
    void UpdateTransform(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation) override;
    void Teleport(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation) override;
    void SetTransform(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation, bool bNotifyParent) override;
    void Render(u32 uFlags, const Kelto_ContainerTraversalMask& xFilter) override;
    void RenderShadow(bool bSkipA, bool bSkipB) override;
    void RenderInto(Kelto_ContainerRenderer& rxRenderer, bool bSceneFlag, s32 iValue) override;
    void SetTexturePriority() override;
    bool GetBoundingSphere(f32& rfRadius, Kelto_Vector_3& rxCentre) override;
    bool GetVisualBoundingSphere(f32& rfRadius, Kelto_Vector_3& rxCentre) override;
    bool GetBoundingBox(Kelto_Bounding_Box& rxBox) override;
    bool LOSTest(const Kelto_LOS_InputData& xQuery, Kelto_LOS_Result& rxResult) override;
    void Initialise(Kelto_ClientContainerInstance* pxParent, Kelto_ContainerInitialiseContext& rxContext) override;
    void SetExternallyControlled() override;
    Kelto_ClientContainerInstance* GetLeafInstance() override { return nullptr; }
    Kelto_ClientContainerInstance* FindByRelativeUniqueID(u32 uRelativeID) override;
    Kelto_ClientContainerInstance* FindByDefinitionHash(u32 uHash) override;
    Kelto_ClientContainerInstance* FindByPhysicsHandle(s32 iHandle) override;
    void Visit(Kelto_ClientContainerInstanceVisitor& rxVisitor, const Kelto_ContainerTraversalMask& xFilter) override;
    void OnSwitchedOff() override;
    void OnSwitchedOn() override;
    void OnStateChanged() override;
    bool IsRegistrableChild() const override;
    // Every GraphColour child named by the table is asked (all children past four of them).
    bool UpdateGraphColour(Kelto_ContainerColourModulation& rxColour, Kelto_ContainerColourModulation& rxLow,
                           Kelto_ContainerColourModulation& rxHigh, bool bFlag) override;
    bool IsGraphColourActive(Kelto_ContainerColourModulation& rxColour) override;
    bool HasBounds() const override { return true; }
    void DebugDisplay(u32 uColour, Kelto_Vector_2& rxPosition) override;
    void OnChildMoved() override;
    // Marker and body questions go to the children in order.
    bool AttachToMarker(Kelto_ClientContainerInstance_Attachment* pxAttachment) override;
    Kelto_ClientContainerInstance* FindMarkerMesh(u32 uMarkerHash) override;
    s32 WakeDynamicPhysics() override;
    // A child mesh's body moved it: the stored physics transform and the attachments it carries follow.
    void OnMeshMoved(Kelto_ClientContainerInstance& rxMesh);
    // Asks the cache ahead for what OnMeshMoved reads of each child, and for the bodies of its
    // meshes: the meshes of a collection move one after another.
    void PrefetchChildren() const;
    // On the server, the server twin of this collection hears of the ended animation; false otherwise.
    bool OnMeshAnimFinishedOnServer(const Kelto_ClientContainerInstance& xMesh);
    void SetPhysicsState(const Kelto_ClientContainer_PhysicsState& xState);
    // Feature word 1 with events, class word 1 << 3, and every child's mask.
    void UpdateTraversalMask();

    u32 GetNumEvents() const { return (u32)m_apxEvents.size(); }
    // The unique-ID entry names this collection, then every event runs whose condition holds.
    void EvaluateEvents(Kelto_EventContextCollection& rxContexts);

    u8 GetChildIndex(u32 uEntry) const { return m_aucChildIndex[uEntry]; }
    // Null without a health part, or (bRequireOn) while it is switched off.
    Kelto_ClientContainerInstance* GetHealthInstance(bool bRequireOn) const;
    // 100 x health / maximum of the health part, 100 without one.
    f32 GetHealthPercentage() const override;
    bool WouldHealthChangeState(f32 fOldPercent, f32 fNewPercent) const;
    const Kelto_Container_Blueprint* FindBlueprint(u32 uTypeHash, bool bFromDefinition) const;
    Kelto_ClientContainerInstance* GetPhysicsChild() const;
    Kelto_ClientContainerInstance* GetSharedPhysicsMesh() const;
    // The stored transform of the shared physics object; false without one.
    bool GetPhysicsAttachTransform(bool bUseBodyPosition, Kelto_Vector_3& rxPosition, Kelto_Quat& rxOrientation);
    const Kelto_ClientContainer_PhysicsState& GetPhysicsState() const { return m_xPhysics; }
    // The stored transform that the server's collection saves for this one: only once read by an
    // attachment and while no child owns the shared physics object.
    bool GetSharedMeshCachedData(Kelto_Container_SharedMeshCachedData& rxData) const;
    bool IsListeningForAnimFinished(const Kelto_ClientContainerInstance& xMesh) const;
    // The events of this collection and of every listening ancestor run with the mesh entry
    // naming the mesh whose animation ended.
    void OnMeshAnimFinished(const Kelto_ClientContainerInstance& xMesh);

    // Animation timers of meshes that a state change destroyed.
    void StoreAnimationTimer(u32 uAnimationHash, u32 uTimerKey, f32 fTime, u32 uExtra);
    f32 GetAnimationStartTime(u32 uAnimationHash, u32 uTimerKey, bool bUseStored, bool bRandomise, f32 fDefaultTime) const;
    bool GetPreviousAnimation(u32 uAnimationHash, u32 uTimerKey, u32& ruAnimation, f32& rfTime, u32& ruExtra) const;

    // The union of the children's spheres: the first gives (R, C); each further (r, c) at d
    // from C that reaches past R grows the sphere to hold it.
    static void MergeSphere(f32& rfRadius, Kelto_Vector_3& rxCentre, f32 fRadius, const Kelto_Vector_3& xCentre);

private:
    struct AnimationTimer
    {
        u32 m_uAnimationHash;
        u32 m_uTimerKey;
        f32 m_fTime;
        u32 m_uExtra;
    };

    void DestroyChildren();
    void DestroyEvents();
    void RebuildIndexTable();
    void RebuildBoundingBox();
    // Every change of a child place goes through here: the old child's box slot is taken back,
    // the new one's given, and what the collection counts of its children follows.
    void ReplaceChild(u32 u, Kelto_ClientContainerInstance* pxChild);
    bool RefreshPhysicsTransform();
    template <class TAsk> bool AskGraphColours(TAsk fnAsk);
    bool MergeSpheres(bool bVisual, f32& rfRadius, Kelto_Vector_3& rxCentre);
    Kelto_ClientContainerInstance* GetTransformChild() const;
    u32 GetChildIDFor(u32 uIndex) const;

    std::vector<Kelto_ClientContainerInstance*> m_apxChildren;
    // One per child place, sized once with the children: the mesh children hold pointers into it.
    std::vector<Kelto_ContainerChildBox> m_axChildBoxes;
    std::vector<Kelto_EventCache*> m_apxEvents;
    bool m_bBoundingBoxValid;
    // Children that are attachments, which a moving mesh may carry, and children that are not
    // meshes, whose boxes are asked of them.
    u32 m_uNumAttachmentChildren;
    u32 m_uNumOtherChildren;
    Kelto_Bounding_Box m_xBoundingBox;
    Kelto_Container_InputState m_xInputState;
    // AreInputsOff of m_xInputState, kept with every change of it: every move of a child mesh asks.
    bool m_bInputsOff;
    u32 m_uOverrideMask;
    u8 m_aucChildIndex[8];
    std::vector<AnimationTimer> m_axAnimationTimers;
    Kelto_ClientContainer_PhysicsState m_xPhysics;
};

#endif
