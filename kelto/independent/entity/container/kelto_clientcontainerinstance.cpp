/*
 * Supplies the default behaviour of one part in a client container tree: its flags, transform,
 * visibility stamp, filtered walks, lookups by unique ID, and registration for timers and ticks. A
 * part joins its interface when constructed and leaves it when destroyed, while the owner GUID
 * arrives later through Initialise. Visits and searches run down through the children, and
 * movement and visibility are passed up to the parent. Timers and ticks are registered under an
 * identifier built from the interface handle and the unique ID, so both must be in place first.
 * Several virtual methods here only report the call, because a kind that receives it must override
 * them.
 */
#include "kelto/independent/entity/container/kelto_clientcontainerinstance.h"
#include "kelto/independent/rendering/kelto_primitiverender.h"

#include <algorithm>
#include <cstdio>

#include "kelto/independent/animation/kelto_containerinstance_operation.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/container/kelto_container.h"
#include "kelto/independent/entity/container/kelto_container_system.h"
#include "kelto/independent/entity/physicalobject/kelto_ragdoll_wrapper.h"

namespace
{
// One flag for the whole process and not a count: the first SetStateTransition(false) ends the
// transition for everyone, even inside a nested one.
bool s_bStateTransition = false;
// Not owned. Whoever sets a sink must set null, or another sink, before destroying it.
Kelto_ContainerDebugText* s_pxDebugText = nullptr;

// The format must take an unsigned number, a string and two more unsigned numbers in that order.
// Text beyond 255 characters is cut.
std::string Format(const char* szFormat, u32 a, const char* szName, u32 b, u32 c)
{
    char ac[256];
    std::snprintf(ac, sizeof(ac), szFormat, a, szName, b, c);
    return ac;
}
} // namespace

// The unique ID stays invalid until SetUniqueID, and the traversal mask stays cleared until a
// derived constructor initialises it.
Kelto_ContainerInstance::Kelto_ContainerInstance(const Kelto_Container* pxDefinition, u32 uFlags)
    : m_pxDefinition(pxDefinition), m_uClassification(pxDefinition ? pxDefinition->GetClassification() : 0), m_uFlags(uFlags),
      m_uUniqueID(uKELTO_CONTAINER_UNIQUE_ID_INVALID)
{
}

Kelto_ContainerInstance::~Kelto_ContainerInstance() {}

u32 Kelto_ContainerInstance::GetContainerHash() const
{
    return m_pxDefinition ? m_pxDefinition->GetHash() : 0;
}

// ---------------------------------------------------------------------------

void Kelto_ContainerDebugText::Set(Kelto_ContainerDebugText* pxSink)
{
    s_pxDebugText = pxSink;
}

Kelto_ContainerDebugText* Kelto_ContainerDebugText::Get()
{
    return s_pxDebugText;
}

void Kelto_ContainerDebugText::Print(f32 fX, f32 fY, u32 uColour, const std::string& sText)
{
    // The text goes in as an argument and not as the format, so a percent sign in it is printed as
    // it stands.
    Kelto_Primitive_Render::DebugPrintf(Kelto_Vector_2(fX, fY), uColour, "%s", sText.c_str());
    if (s_pxDebugText)
        s_pxDebugText->ScreenText(fX, fY, uColour, sText);
}

void Kelto_ContainerDebugText::PrintWorld(const Kelto_Vector_3& xPosition, u32 uColour, const std::string& sText)
{
    Kelto_Primitive_Render::FontPrintf(xPosition, uColour, "%s", sText.c_str());
    if (s_pxDebugText)
        s_pxDebugText->WorldText(xPosition, uColour, sText);
}

// ---------------------------------------------------------------------------

Kelto_ClientContainerInstance::Kelto_ClientContainerInstance(const Kelto_Container* pxDefinition,
                                                             Kelto_ContainerInterface_ClientInstance* pxInterface,
                                                             Kelto_ClientContainerInstance* pxParent)
    : Kelto_ContainerInstance(pxDefinition, KELTO_CONTAINER_INSTANCE_FLAG_ENABLED), m_uOwnerGuid(uNO_GUID), m_bMeshInstance(false),
      m_pxInterface(pxInterface), m_pxParent(pxParent), m_uLastVisibleFrame(Kelto_Timers::GetFrameNumber()),
      m_xPosition(0.0f, 0.0f, 0.0f)
{
    m_xOrientation.SetIdentity();
    // Relies on the classification that the base constructor has already copied.
    InitialiseTraversalMask();
    // The derived part is not constructed yet, so a virtual call made on this pointer during
    // AddPartInstance would reach the versions of this class.
    if (m_pxInterface)
        m_pxInterface->AddPartInstance(this);
}

Kelto_ClientContainerInstance::~Kelto_ClientContainerInstance()
{
    // Null after DetachInterface, which an interface that is destroyed before its parts must call
    // so that this does not reach a dead object.
    if (m_pxInterface)
        m_pxInterface->RemovePartInstance(this);
}

u32 Kelto_ClientContainerInstance::GetEffectiveClassification() const
{
    const u32 uClassification = GetClassification();
    // The static cast depends on this classification being used only by attachment definitions.
    if (uClassification == KeltoContainerClass_Attachment && GetDefinition())
        return static_cast<const Kelto_Container_Attachment*>(GetDefinition())->GetAttachedClassification();
    return uClassification;
}

void Kelto_ClientContainerInstance::SwitchOff()
{
    if (IsOff())
        return;
    // The flag changes before the hook runs, so OnSwitchedOff already sees IsOff() as true.
    // SwitchOn keeps the same order.
    SetFlag(KELTO_CONTAINER_INSTANCE_FLAG_OFF);
    OnSwitchedOff();
}

void Kelto_ClientContainerInstance::SwitchOn()
{
    if (!IsOff())
        return;
    ClearFlag(KELTO_CONTAINER_INSTANCE_FLAG_OFF);
    OnSwitchedOn();
}

void Kelto_ClientContainerInstance::ApplyEvent(Kelto_ClientContainerInstanceVisitor& rxEvent,
                                               const Kelto_ContainerTraversalMask& xFilter)
{
    Visit(rxEvent, xFilter);
}

// Walks depth first, parent before children. The filter is tested on children only, so the
// starting instance is visited even if it would fail. A child that fails takes its whole subtree
// out of the walk, which is why a part's mask has to cover everything below it.
void Kelto_ClientContainerInstance::Visit(Kelto_ClientContainerInstanceVisitor& rxVisitor,
                                          const Kelto_ContainerTraversalMask& xFilter)
{
    rxVisitor.Visit(*this);
    // The child count is read again on each pass. A stop flag set deep in the tree ends the loop
    // at each level on the way back up.
    for (u32 u = 0; u < GetNumChildren() && !rxVisitor.m_uStop; ++u)
    {
        Kelto_ClientContainerInstance* pxChild = GetChild(u);
        if (pxChild && Kelto_ContainerInstanceOperation::TestFilter(pxChild->GetInstanceFilter(), xFilter))
            pxChild->Visit(rxVisitor, xFilter);
    }
}

void Kelto_ClientContainerInstance::Traverse(Kelto_ClientContainerInstanceVisitor& rxVisitor)
{
    // Starts cleared, so a visitor that leaves the filter untouched walks the whole tree.
    Kelto_ContainerTraversalMask xFilter;
    rxVisitor.GetFilter(xFilter);
    Visit(rxVisitor, xFilter);
}

// Answers true without comparing the states, so a caller treats each call on a plain instance as a
// change.
bool Kelto_ClientContainerInstance::UpdateState(const Kelto_Container_InputState& xState)
{
    m_xInputState = xState;
    return true;
}

void Kelto_ClientContainerInstance::SetEnabled(bool bEnabled)
{
    if (bEnabled)
        SetFlag(KELTO_CONTAINER_INSTANCE_FLAG_ENABLED);
    else
        ClearFlag(KELTO_CONTAINER_INSTANCE_FLAG_ENABLED);
}

// Writes the fields alone. UpdateTransform also marks the transform as set, and SetTransform may
// tell the parent instead.
void Kelto_ClientContainerInstance::StoreTransform(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation)
{
    m_xPosition = xPosition;
    m_xOrientation = xOrientation;
}

void Kelto_ClientContainerInstance::UpdateTransform(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation)
{
    StoreTransform(xPosition, xOrientation);
    SetFlag(KELTO_CONTAINER_INSTANCE_FLAG_TRANSFORM_SET);
}

void Kelto_ClientContainerInstance::Teleport(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation)
{
    // Goes through the virtual SetTransform, so a kind that overrides only that method handles
    // teleports too.
    SetTransform(xPosition, xOrientation, true);
}

void Kelto_ClientContainerInstance::SetTransform(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation,
                                                 bool bNotifyParent)
{
    StoreTransform(xPosition, xOrientation);
    // Comes after the store because the parent rebuilds its box from the new placement. A part
    // without bounds cannot change that box, so the call is spared.
    if (bNotifyParent && m_pxParent && HasBounds())
        m_pxParent->OnChildMoved();
}

bool Kelto_ClientContainerInstance::LOSTest(const Kelto_LOS_InputData&, Kelto_LOS_Result&)
{
    KELTO_ASSERTF(0, "LOSTest not implemented for client container instance (class = %u)", GetClassification());
    return false;
}

void Kelto_ClientContainerInstance::SetTexturePriority()
{
    KELTO_ASSERTF(0, "SetTexturePriority not implemented for client container instance (class = %u)", GetClassification());
}

// An instance without a definition has hash 0, so a search for 0 finds it.
Kelto_ClientContainerInstance* Kelto_ClientContainerInstance::FindByDefinitionHash(u32 uHash)
{
    return GetContainerHash() == uHash ? this : nullptr;
}

void Kelto_ClientContainerInstance::OnSwitchedOn()
{
    // Counts as seen now, so the time spent switched off is not taken for time out of view.
    m_uLastVisibleFrame = Kelto_Timers::GetFrameNumber();
}

void Kelto_ClientContainerInstance::OnStateChanged()
{
    KELTO_ASSERTF(false, "OnStateChanged(): Unexpected call - shouldn't be called from this instance (classification %d).",
                  (int)GetClassification());
}

// A kind that calls RegisterOnTick has to override this.
void Kelto_ClientContainerInstance::OnTick()
{
    KELTO_ASSERTF(false, "OnTick(): Unexpected call - shouldn't be called from this instance (classification %d).",
                  (int)GetClassification());
}

// A kind that calls RegisterTimer has to override this and handle each context hash it registers.
void Kelto_ClientContainerInstance::OnTimerExpired(u32 uContextHash)
{
    KELTO_ASSERTF(false, "OnTimerExpired(): Unhandled context-hash %08X (classification %d)", uContextHash,
                  (int)GetClassification());
}

void Kelto_ClientContainerInstance::DebugDisplay(u32, Kelto_Vector_2& rxPosition)
{
    DebugDisplayLine(rxPosition, "Instance");
}

// Moves the first step of the path into the top byte. For 0x00000302 two shifts give 0x03020000:
// child index 2 first, then index 1 below it.
Kelto_ClientContainerInstance* Kelto_ClientContainerInstance::FindInstance(Kelto_Container_UniqueID uID)
{
    // The first level's child index + 1 goes to the top byte; the invalid ID already has one
    // there and is refused by the collection.
    u32 uRelative = uID;
    // Zero has no top byte to find and would loop for ever. It is passed on as it is and means
    // this instance.
    if (uRelative != 0)
        while ((uRelative & 0xFF000000u) == 0)
            uRelative <<= 8;
    return FindByRelativeUniqueID(uRelative);
}

Kelto_ClientContainerInstance* Kelto_ClientContainerInstance::FindMeshInstance(Kelto_Container_UniqueID uID)
{
    // Null when the ID leads nowhere and also when it leads to a part of another class.
    return Kelto_ClientContainerInstance_Cast::IfClassification(FindInstance(uID), KeltoContainerClass_Mesh);
}

Kelto_ClientContainerInstance* Kelto_ClientContainerInstance::FindCollectionInstance(Kelto_Container_UniqueID uID)
{
    return Kelto_ClientContainerInstance_Cast::IfClassification(FindInstance(uID), KeltoContainerClass_Collection);
}

Kelto_ClientContainerInstance* Kelto_ClientContainerInstance::FindHealthInstance(Kelto_Container_UniqueID uID)
{
    return Kelto_ClientContainerInstance_Cast::IfClassification(FindInstance(uID), KeltoContainerClass_Health);
}

void Kelto_ClientContainerInstance::ReportBoundingBox(const Kelto_Bounding_Box& x)
{
    // CheckBoundingBox calls this only for a bad box, so one whose limits are in order here must
    // be the all-zero one.
    if (!(x.MinX <= x.MaxX) || !(x.MinY <= x.MaxY) || !(x.MinZ <= x.MaxZ))
        KELTO_ASSERTF(false, "Bounding-box is invalid (%.3f, %.3f, %.3f, %.3f, %.3f, %.3f) - something's wrong.",
                      (double)x.MinX, (double)x.MaxX, (double)x.MinY, (double)x.MaxY, (double)x.MinZ, (double)x.MaxZ);
    else
        KELTO_ASSERT(false, "Bounding-box is set to zero position and size - something's wrong.");
}

bool Kelto_ClientContainerInstance::HasTransformChanged(const Kelto_Vector_3& xPosition,
                                                        const Kelto_Matrix_3x3& xOrientation) const
{
    // The limit is on the squared distance, so it stands for 0.001 units: a move of 0.0005 gives
    // 0.00000025 and is ignored, one of 0.002 gives 0.000004 and counts. The comparison is with
    // the stored transform, so small moves that are not stored add up until they pass the limit.
    if ((xPosition - m_xPosition).MagnitudeSquared() >= 1e-6f)
        return true;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
        {
            const f32 fDelta = xOrientation[i][j] - m_xOrientation[i][j];
            if (fDelta > 1e-6f || fDelta < -1e-6f)
                return true;
        }
    return false;
}

// Answers true on each call while the parent reports a tint, and once more on the first call after
// it ends so that the caller can restore the plain colour. After that it is false.
bool Kelto_ClientContainerInstance::UpdateGraphColourLink(Kelto_ContainerColourModulation& rxColour)
{
    if (!m_pxParent)
        return false;
    if (m_pxParent->IsGraphColourActive(rxColour))
    {
        SetFlag(KELTO_CONTAINER_INSTANCE_FLAG_GRAPH_COLOUR);
        return true;
    }
    // The flag is the memory of an earlier tint; clearing it makes the final refresh happen once.
    if (GetFlag(KELTO_CONTAINER_INSTANCE_FLAG_GRAPH_COLOUR))
    {
        ClearFlag(KELTO_CONTAINER_INSTANCE_FLAG_GRAPH_COLOUR);
        return true;
    }
    return false;
}

bool Kelto_ClientContainerInstance::IsInView()
{
    Kelto_Bounding_Box xBox;
    // The base has no bounding box, so a kind that does not override GetBoundingBox is never in
    // view.
    if (!GetBoundingBox(xBox) || !Kelto_IsBoxInViewFrustum(xBox))
        return false;
    m_uLastVisibleFrame = Kelto_Timers::GetFrameNumber();
    // Only the direct parent is stamped; ancestors further up are not.
    if (m_pxParent)
        m_pxParent->m_uLastVisibleFrame = m_uLastVisibleFrame;
    return true;
}

void Kelto_ClientContainerInstance::DebugDisplayLine(Kelto_Vector_2& rxPosition, const char* szName) const
{
    // Returns before the position moves, so a line that is not shown leaves no gap in the column.
    if (!Kelto_Container_System::GetRenderStates() || !szName)
        return;
    const u32 uColour = IsOff() ? 0xFFFF0000u : 0xFFFFFFFFu;
    Kelto_ContainerDebugText::Print(rxPosition.x, rxPosition.y, uColour,
                                    Format("+ %08X - %s (Trv: %08X/%08X)", GetUniqueID(), szName,
                                           GetTraversalMask().GetFeatureWord(), GetTraversalMask().GetClassWord()));
    rxPosition.y += fDEBUG_LINE_STEP;
}

// The identifier holds a handle and an ID instead of a pointer, so a list entry can outlive the
// instance. It copies the unique ID as it is now, and one made before SetUniqueID carries the
// invalid ID.
bool Kelto_ClientContainerInstance::MakeIdentifier(u32 uContextHash, Kelto_ContainerInstanceIdentifier& rxIdentifier) const
{
    // Made even when a member is invalid (reported): such an identifier never resolves.
    rxIdentifier = Kelto_ContainerInstanceIdentifier(m_pxInterface ? m_pxInterface->GetHandle() : 0xFFFFFFFFu, GetUniqueID(),
                                                     uContextHash);
    return m_pxInterface != nullptr;
}

void Kelto_ClientContainerInstance::RegisterTimer(f32 fSeconds, u32 uContextHash)
{
    Kelto_ContainerInstanceIdentifier xIdentifier;
    MakeIdentifier(uContextHash, xIdentifier);
    Kelto_Container_System::AddTimer(fSeconds, xIdentifier);
}

// Registering, unregistering and asking all use context hash 0, so the three build the same
// identifier as long as the unique ID and the interface stay the same.
bool Kelto_ClientContainerInstance::RegisterOnTick()
{
    Kelto_ContainerInstanceIdentifier xIdentifier;
    MakeIdentifier(0, xIdentifier);
    return Kelto_Container_System::RegisterForTick(xIdentifier);
}

bool Kelto_ClientContainerInstance::UnregisterOnTick()
{
    Kelto_ContainerInstanceIdentifier xIdentifier;
    MakeIdentifier(0, xIdentifier);
    return Kelto_Container_System::UnregisterForTick(xIdentifier);
}

bool Kelto_ClientContainerInstance::IsRegisteredOnTick() const
{
    Kelto_ContainerInstanceIdentifier xIdentifier;
    MakeIdentifier(0, xIdentifier);
    return Kelto_Container_System::IsRegisteredForTick(xIdentifier);
}

void Kelto_ClientContainerInstance::Initialise(Kelto_ClientContainerInstance* pxParent,
                                               Kelto_ContainerInitialiseContext& rxContext)
{
    m_pxParent = pxParent;
    // Until this runs the owner GUID is 999, meaning none.
    m_uOwnerGuid = rxContext.m_uOwnerGuid;
    // The context is shared by the parts it is handed to, so this field holds the parent from the
    // latest call.
    rxContext.m_pxParent = pxParent;
    SetFlag(KELTO_CONTAINER_INSTANCE_FLAG_INITIALISED);
}

void Kelto_ClientContainerInstance::SetStateTransition(bool bOn)
{
    s_bStateTransition = bOn;
}

bool Kelto_ClientContainerInstance::IsStateTransition()
{
    return s_bStateTransition;
}

Kelto_ClientContainerInstance* Kelto_ClientContainerInstance::GetAttachmentParent() const
{
    if (!m_pxParent)
        return nullptr;
    // The low byte is the last step of the path, this part's own child index + 1. For 0x00000302
    // it is 2, so slot 1 of the parent is examined.
    const u32 uLowByte = GetUniqueID() & 0xFFu;
    // A low byte of zero is tested first because subtracting 1 would wrap to a huge index.
    Kelto_ClientContainerInstance* pxChild = uLowByte != 0 ? m_pxParent->GetChild(uLowByte - 1) : nullptr;
    // An ordinary part finds itself in its slot and gets the plain parent. Finding an attachment
    // there instead means this part is the one it carries.
    if (pxChild && pxChild != this && pxChild->GetClassification() == KeltoContainerClass_Attachment)
    {
        // A mismatch is only reported; the attachment is still returned.
        KELTO_ASSERT(pxChild->GetUniqueID() == GetUniqueID(), "Wrong attachment child container.");
        return pxChild;
    }
    return m_pxParent;
}
