#ifndef KELTO_CLIENTCONTAINERINSTANCE_H
#define KELTO_CLIENTCONTAINERINSTANCE_H

// The instance bases that the container system makes, counts and destroys: the base shared by
// client and server instances (definition, flag word, unique ID, traversal mask) and the client
// instance, which belongs to the client interface of its tree. The part kinds derive from these.

#include <string>
#include <vector>

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/entity/container/kelto_container_uid.h"

class Kelto_Animation;
class Kelto_ClientEntity_Container;
class Kelto_ClientContainerInstance_Attachment;
class Kelto_Container;
class Kelto_ContainerInterface_ClientInstance;
class Kelto_ContainerColourModulation;
class Kelto_ClientContainerInstanceVisitor;
class Kelto_LOS_InputData;
class Kelto_LOS_Result;
struct Kelto_ContainerInstanceIdentifier;

// What a filtered walk over an instance tree descends into: the feature word (nonzero where a
// collection with events or an animated mesh is switched on below) and the class word
// (1 << classification of every instance below), each with its valid bit. A cleared mask, used
// as a filter, matches everything.
struct Kelto_ContainerTraversalMask
{
    u32 m_uEvents = 0;
    u32 m_uKinds = 0;
    bool m_bEventsValid = false;
    bool m_bKindsValid = false;

    // Rejected only by a valid word of the filter that shares no bit with the same valid word here.
    bool Passes(const Kelto_ContainerTraversalMask& xFilter) const
    {
        if (m_bEventsValid && xFilter.m_bEventsValid && (m_uEvents & xFilter.m_uEvents) == 0)
            return false;
        if (m_bKindsValid && xFilter.m_bKindsValid && (m_uKinds & xFilter.m_uKinds) == 0)
            return false;
        return true;
    }
    void Add(const Kelto_ContainerTraversalMask& xOther)
    {
        m_uEvents |= xOther.m_uEvents;
        m_uKinds |= xOther.m_uKinds;
        m_bEventsValid = m_bEventsValid || xOther.m_bEventsValid;
        m_bKindsValid = m_bKindsValid || xOther.m_bKindsValid;
    }
    void Clear() { *this = Kelto_ContainerTraversalMask(); }
    void SetFeatureBits(u32 uBits)
    {
        m_uEvents |= uBits;
        m_bEventsValid = true;
    }
    void ClearFeatureBits(u32 uBits)
    {
        m_uEvents &= ~uBits;
        m_bEventsValid = true;
    }
    // -1 while the word is not valid.
    u32 GetFeatureWord() const { return m_bEventsValid ? m_uEvents : 0xFFFFFFFFu; }
    u32 GetClassWord() const { return m_bKindsValid ? m_uKinds : 0xFFFFFFFFu; }
    // The mask of a new instance: no features, its own class.
    static Kelto_ContainerTraversalMask ForClassification(u32 uClassification)
    {
        Kelto_ContainerTraversalMask x;
        x.m_uKinds = KindBit(uClassification);
        x.m_bEventsValid = x.m_bKindsValid = true;
        return x;
    }
    // A filter that asks for instances whose class word holds any of these bits.
    static Kelto_ContainerTraversalMask ClassFilter(u32 uClassWord)
    {
        Kelto_ContainerTraversalMask x;
        x.m_uKinds = uClassWord;
        x.m_bKindsValid = true;
        return x;
    }
    // The kinds bit of a classification; game kinds from 0x8000 have none.
    static u32 KindBit(u32 uClassification) { return uClassification < 32 ? 1u << uClassification : 0u; }
};

using Kelto_ContainerInstance_Filter = Kelto_ContainerTraversalMask;
using Kelto_ContainerInstance_Identifier = Kelto_ContainerInstanceIdentifier;

class Kelto_ContainerInstance
{
public:
    Kelto_ContainerInstance(const Kelto_Container* pxDefinition, u32 uFlags);
    virtual ~Kelto_ContainerInstance();
    Kelto_ContainerInstance(const Kelto_ContainerInstance&) = delete;
    Kelto_ContainerInstance& operator=(const Kelto_ContainerInstance&) = delete;

    const Kelto_Container* GetDefinition() const { return m_pxDefinition; }
    // 0 and 0 without a definition. The classification is the definition's, taken when the
    // instance is made: the kind casts ask it on every move of a part.
    u32 GetClassification() const { return m_uClassification; }
    u32 GetContainerHash() const;
    Kelto_Container_UniqueID GetUniqueID() const { return m_uUniqueID; }
    void SetUniqueID(Kelto_Container_UniqueID uID) { m_uUniqueID = uID; }
    u32 GetFlags() const { return m_uFlags; }
    bool GetFlag(u32 uFlag) const { return (m_uFlags & uFlag) != 0; }
    void SetFlag(u32 uFlag) { m_uFlags |= uFlag; }
    void ClearFlag(u32 uFlag) { m_uFlags &= ~uFlag; }
    const Kelto_ContainerTraversalMask& GetTraversalMask() const { return m_xTraversalMask; }
    Kelto_ContainerTraversalMask& GetTraversalMask() { return m_xTraversalMask; }
    void SetTraversalMask(const Kelto_ContainerTraversalMask& xMask) { m_xTraversalMask = xMask; }
    // Feature word 0 and the definition's class, both valid.
    void InitialiseTraversalMask() { m_xTraversalMask = Kelto_ContainerTraversalMask::ForClassification(GetClassification()); }

private:
    const Kelto_Container* m_pxDefinition;
    u32 m_uClassification;
    u32 m_uFlags;
    Kelto_Container_UniqueID m_uUniqueID;
    Kelto_ContainerTraversalMask m_xTraversalMask;
};

// Bits of an instance's flag word; 0x10000 to 0x80000 belong to the part kinds.
enum : u32
{
    KELTO_CONTAINER_INSTANCE_FLAG_EXTERNAL_CONTROL = 0x1,
    KELTO_CONTAINER_INSTANCE_FLAG_DYNAMIC = 0x2,
    KELTO_CONTAINER_INSTANCE_FLAG_ENABLED = 0x4,
    KELTO_CONTAINER_INSTANCE_FLAG_GRAPH_COLOUR = 0x8,
    KELTO_CONTAINER_INSTANCE_FLAG_SHARED_PHYSICS = 0x10,
    KELTO_CONTAINER_INSTANCE_FLAG_OFF = 0x20,
    KELTO_CONTAINER_INSTANCE_FLAG_TRANSFORM_SOURCE = 0x40,
    KELTO_CONTAINER_INSTANCE_FLAG_FORCED_OFF = 0x80,
    KELTO_CONTAINER_INSTANCE_FLAG_INITIALISED = 0x100,
    KELTO_CONTAINER_INSTANCE_FLAG_TRANSFORM_SET = 0x200,
};

// What the owner of a tree hands down through Initialise: five counters that the parts add to
// (visible meshes, physics objects, physics registrations, line-of-sight meshes, health parts;
// the first says the tree takes part in the secondary render pass, the fourth in line tests),
// the owning entity and its GUID (999 for none), which every part copies as its owner GUID.
struct Kelto_ContainerInitialiseContext
{
    u32 m_auCounters[5] = {0, 0, 0, 0, 0};
    Kelto_ClientEntity_Container* m_pxEntity = nullptr;
    // The owning entity's physics blocks, which the dynamic meshes register with.
    class Kelto_ContainerPhysicsBlockRegister* m_pxBlocks = nullptr;
    u32 m_uOwnerGuid = 999;
    class Kelto_ClientContainerInstance* m_pxParent = nullptr;
};
using Kelto_ClientContainerInstance_CreationRecord = Kelto_ContainerInitialiseContext;

// Where the debug display's text goes. Drawing belongs to the primitive renderer; a sink set
// here receives each line as well (tools and tests read the display through it).
class Kelto_ContainerDebugText
{
public:
    virtual ~Kelto_ContainerDebugText() {}
    virtual void ScreenText(f32 fX, f32 fY, u32 uColour, const std::string& sText) = 0;
    virtual void WorldText(const Kelto_Vector_3& xPosition, u32 uColour, const std::string& sText) = 0;
    static void Set(Kelto_ContainerDebugText* pxSink);
    static Kelto_ContainerDebugText* Get();
    // Both go to the primitive renderer and to the sink.
    static void Print(f32 fX, f32 fY, u32 uColour, const std::string& sText);
    static void PrintWorld(const Kelto_Vector_3& xPosition, u32 uColour, const std::string& sText);
};

// The operations below are those of the base instance: it has no parts below it and nothing to
// draw, move or collide. The part kinds override what they do.
// What a mesh's animation is drawn into by RenderInto; the platform's renderers implement it
// (nothing is drawn on this server).
class Kelto_ContainerRenderer
{
public:
    virtual ~Kelto_ContainerRenderer() {}
    virtual void RenderAnimation(Kelto_Animation& rxAnimation, s32 iValue) = 0;
};

class Kelto_ClientContainerInstance : public Kelto_ContainerInstance
{
public:
    static constexpr u32 uNO_GUID = 999;
    static constexpr f32 fDEBUG_LINE_STEP = 14.0f;

    Kelto_ClientContainerInstance(const Kelto_Container* pxDefinition, Kelto_ContainerInterface_ClientInstance* pxInterface,
                                  Kelto_ClientContainerInstance* pxParent);
    ~Kelto_ClientContainerInstance() override;

    Kelto_ContainerInterface_ClientInstance* GetInterface() const { return m_pxInterface; }
    Kelto_ClientContainerInstance* GetParent() const { return m_pxParent; }
    u32 GetOwnerGUID() const { return m_uOwnerGuid; }
    u32 GetLastVisibleFrame() const { return m_uLastVisibleFrame; }
    const Kelto_Vector_3& GetPosition() const { return m_xPosition; }
    const Kelto_Matrix_3x3& GetOrientation() const { return m_xOrientation; }
    // The classification, except that an attachment answers with the container it attaches.
    u32 GetEffectiveClassification() const;

    // True for a container mesh instance (of the engine's class or one derived from it), from its
    // constructor to its destructor: what a dynamic_cast would say, asked without one on every
    // move of a part.
    bool IsMeshInstance() const { return m_bMeshInstance; }
    bool IsOff() const { return GetFlag(KELTO_CONTAINER_INSTANCE_FLAG_OFF); }
    bool IsOn() const { return !IsOff(); }
    bool IsForcedOff() const { return GetFlag(KELTO_CONTAINER_INSTANCE_FLAG_FORCED_OFF); }
    // Each tells the instance only when the state really changes.
    void SwitchOff();
    void SwitchOn();

    // The instances directly below this one.
    virtual u32 GetNumChildren() const { return 0; }
    virtual Kelto_ClientContainerInstance* GetChild(u32) const { return nullptr; }
    // The event or visitor visits this instance, then every child whose filter passes, until it
    // sets its stop flag.
    void ApplyEvent(Kelto_ClientContainerInstanceVisitor& rxEvent, const Kelto_ContainerTraversalMask& xFilter);
    virtual void Visit(Kelto_ClientContainerInstanceVisitor& rxVisitor, const Kelto_ContainerTraversalMask& xFilter);
    // The visitor's own filter for a walk of the whole tree below this instance.
    void Traverse(Kelto_ClientContainerInstanceVisitor& rxVisitor);
    // The instance's own filter.
    const Kelto_ContainerTraversalMask& GetInstanceFilter() const { return GetTraversalMask(); }

    // Follows the input state; true when anything changed.
    virtual bool UpdateState(const Kelto_Container_InputState& xState);
    virtual void SetEnabled(bool bEnabled);
    virtual void UpdateTransform(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation);
    virtual void Teleport(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation);
    virtual void SetTransform(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation, bool bNotifyParent);
    // The line-of-sight test of a part; only meshes have one (reported here).
    virtual bool LOSTest(const Kelto_LOS_InputData& xQuery, Kelto_LOS_Result& rxResult);
    virtual void SetTexturePriority();
    virtual bool GetBoundingBox(Kelto_Bounding_Box&) { return false; }
    virtual bool GetVisualBoundingSphere(f32&, Kelto_Vector_3&) { return false; }
    virtual void SetExternallyControlled() { SetFlag(KELTO_CONTAINER_INSTANCE_FLAG_EXTERNAL_CONTROL); }
    // The instance that does the part's work: the instance itself, an attachment's attached
    // instance, none for a collection.
    virtual Kelto_ClientContainerInstance* GetLeafInstance() { return this; }
    // A path whose top byte is the next child index + 1; 0 is this instance.
    virtual Kelto_ClientContainerInstance* FindByRelativeUniqueID(u32 uRelativeID) { return uRelativeID == 0 ? this : nullptr; }
    virtual Kelto_ClientContainerInstance* FindByDefinitionHash(u32 uHash);
    virtual Kelto_ClientContainerInstance* FindByPhysicsHandle(s32) { return nullptr; }
    virtual void OnSwitchedOff() {}
    virtual void OnSwitchedOn();
    // Only collections and their kin expect these; the base reports an unexpected call.
    virtual void OnStateChanged();
    virtual bool IsRegistrableChild() const { return false; }
    virtual void RefreshBounds() {}
    virtual bool HasBounds() const { return false; }
    // The one-line display of the part at the screen position, which it moves down.
    virtual void DebugDisplay(u32 uColour, Kelto_Vector_2& rxPosition);
    // Called by a collection whose child moved: its box is rebuilt and the request goes up.
    virtual void OnChildMoved() {}
    // A mesh keeps its physics object following the instance while held (the interface's
    // external control); other kinds have none.
    virtual void SetHeldPhysics(bool) {}
    // A GraphColour part fills the colour (and, for the first, the lowest and highest it can give)
    // while it colours its siblings; false otherwise.
    virtual bool UpdateGraphColour(Kelto_ContainerColourModulation&, Kelto_ContainerColourModulation&,
                                   Kelto_ContainerColourModulation&, bool)
    {
        return false;
    }
    virtual bool IsGraphColourActive(Kelto_ContainerColourModulation&) { return false; }
    // Follows whether a GraphColour sibling colours this part; true when the caller must
    // refresh its colour (now tinted, or no longer).
    bool UpdateGraphColourLink(Kelto_ContainerColourModulation& rxColour);
    // A health part answers with 100 x health / maximum, clamped to 0..100.
    virtual f32 GetHealthPercentage() const { return 100.0f; }
    // A value the server keeps for the part (a health part's health); the base keeps none.
    virtual void SetFloatParam(f32) {}

    // The instance with the unique ID in the tree below this one; null when none.
    Kelto_ClientContainerInstance* FindInstance(Kelto_Container_UniqueID uID);
    Kelto_ClientContainerInstance* FindMeshInstance(Kelto_Container_UniqueID uID);
    Kelto_ClientContainerInstance* FindCollectionInstance(Kelto_Container_UniqueID uID);
    Kelto_ClientContainerInstance* FindHealthInstance(Kelto_Container_UniqueID uID);
    // Reports an unordered or all-zero box; the answer is true in every case. The sound case is
    // decided inline: every move of a mesh checks its box and its collection's.
    static bool CheckBoundingBox(const Kelto_Bounding_Box& xBox)
    {
        // Written so that a NaN (unordered with anything) counts as inverted.
        if (!(xBox.MinX <= xBox.MaxX) || !(xBox.MinY <= xBox.MaxY) || !(xBox.MinZ <= xBox.MaxZ) ||
            (xBox.MinX == 0.0f && xBox.MaxX == 0.0f && xBox.MinY == 0.0f && xBox.MaxY == 0.0f && xBox.MinZ == 0.0f &&
             xBox.MaxZ == 0.0f))
            ReportBoundingBox(xBox);
        return true;
    }
    bool HasTransformChanged(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation) const;
    // True when the instance's box lies in the view frustum; it and its parent then count as seen
    // this frame.
    bool IsInView();
    // "+ %08X - <name> (Trv: %08X/%08X)", red when off, while "Containers.Render.RenderStates" is on.
    void DebugDisplayLine(Kelto_Vector_2& rxPosition, const char* szName) const;

    // The container system's lists, by identifier (this instance, context hash).
    void RegisterTimer(f32 fSeconds, u32 uContextHash);
    bool RegisterOnTick();
    bool UnregisterOnTick();
    bool IsRegisteredOnTick() const;
    // Null while the instance has no interface or no valid unique ID.
    bool MakeIdentifier(u32 uContextHash, Kelto_ContainerInstanceIdentifier& rxIdentifier) const;

    // Mesh parts answer with their animation and their physics object's type; -1 for none.
    virtual Kelto_Animation* GetAnimation() { return nullptr; }
    virtual s32 GetPhysicsObjectType() const { return -1; }
    virtual void SetInputState(const Kelto_Container_InputState& xState) { m_xInputState = xState; }
    const Kelto_Container_InputState& GetInputState() const { return m_xInputState; }
    virtual void Activate() {}
    // Sets the parent, copies the owner GUID and marks the instance initialised.
    virtual void Initialise(Kelto_ClientContainerInstance* pxParent, Kelto_ContainerInitialiseContext& rxContext);
    virtual void SetWorldTransform(const Kelto_Vector_3&, const Kelto_Matrix_3x3&) {}
    virtual void MoveAndUpdate(const Kelto_Vector_3&, const Kelto_Matrix_3x3&, bool) {}
    virtual void Render(u32, const Kelto_ContainerTraversalMask&) {}
    virtual void RenderSecondary(u32, bool, u32) {}
    // Radius first, then centre; false without a shape.
    virtual bool GetBoundingSphere(f32&, Kelto_Vector_3&) { return false; }
    virtual bool GetCoarseBoundingSphere(f32&, Kelto_Vector_3&) { return false; }
    virtual void SetInstanceFlags(bool, bool) {}
    // What the physics-disable and linear-impulse events do to a part.
    virtual void SetPhysicsDisabled(bool) {}
    virtual void ApplyLinearImpulse(const Kelto_Vector_3&, const Kelto_Vector_3&, f32, u32, u32) {}
    // A mesh whose skin has the attachment's marker binds the attachment to it; a collection
    // asks its children.
    virtual bool AttachToMarker(Kelto_ClientContainerInstance_Attachment*) { return false; }
    // The first mesh below whose skin has the marker; null when none.
    virtual Kelto_ClientContainerInstance* FindMarkerMesh(u32) { return nullptr; }
    // True to skip the first and second shadow kinds.
    virtual void RenderShadow(bool, bool) {}
    // Draws the meshes below into another renderer (a reflection or a scene capture) with the value
    // it asks; the flag skips meshes the scene hides.
    virtual void RenderInto(Kelto_ContainerRenderer&, bool, s32) {}
    virtual void StartTicking() {}
    // Wakes the dynamic bodies below that are not disabled; how many woke.
    virtual s32 WakeDynamicPhysics() { return 0; }
    // The attachment in the parent's slot of this instance when it holds this one (its attached
    // instance shares the attachment's unique ID), else the parent; null without a parent.
    Kelto_ClientContainerInstance* GetAttachmentParent() const;
    // Called every frame while the instance is registered for external movement.
    virtual void OnExternalMovement() {}
    // Called every frame while the instance is registered for ticks.
    virtual void OnTick();
    // Called once when a timer the instance added runs out, with the context hash it gave.
    virtual void OnTimerExpired(u32 uContextHash);

    // On while an instance changes state through an input state (it is built, switched or released
    // then): parts skip what only a fresh placement needs.
    static void SetStateTransition(bool bOn);
    static bool IsStateTransition();

    // Its interface is going first.
    void DetachInterface() { m_pxInterface = nullptr; }

protected:
    void StoreTransform(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation);
    // Only the mesh class sets it, in its constructor, and clears it in its destructor.
    void SetMeshInstance(bool bMesh) { m_bMeshInstance = bMesh; }
    void SetParent(Kelto_ClientContainerInstance* pxParent) { m_pxParent = pxParent; }

private:
    static void ReportBoundingBox(const Kelto_Bounding_Box& xBox);

    u32 m_uOwnerGuid;
    // Beside the classification, in the object's first cache line: both are asked of every
    // child of a collection when one of its meshes moves.
    bool m_bMeshInstance;
    Kelto_ContainerInterface_ClientInstance* m_pxInterface;
    Kelto_ClientContainerInstance* m_pxParent;
    u32 m_uLastVisibleFrame;
    Kelto_Vector_3 m_xPosition;
    Kelto_Matrix_3x3 m_xOrientation;
    Kelto_Container_InputState m_xInputState;
};

// The checked casts to the kinds that others reach: the same object when it is of the kind.
namespace Kelto_ClientContainerInstance_Cast
{
inline Kelto_ClientContainerInstance* IfClassification(Kelto_ClientContainerInstance* pxInstance, u32 uClassification)
{
    return pxInstance && pxInstance->GetClassification() == uClassification ? pxInstance : nullptr;
}
} // namespace Kelto_ClientContainerInstance_Cast

#include "kelto/independent/entity/container/kelto_containerinterface_clientinstance.h"

#endif
