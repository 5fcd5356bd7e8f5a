/*
 * Runs a container collection on the client: state inputs pass through the definition's state
 * machine, which decides for each child slot whether an instance exists, is on, and which inputs
 * it gets. Transforms, rendering, queries and visits go down through the children, while moves and
 * bounds come back up through OnChildMoved and OnMeshMoved. One slot index serves the child
 * instances, their boxes, their definition hashes and their IDs, so the slots keep the
 * definition's order. Occupants change through ReplaceChild, and RebuildIndexTable then finds the
 * special children again. Initialise hands out the unique IDs and makes the events, and
 * OnStateChanged registers nothing before an ID is there.
 */
#include "kelto/independent/entity/container/kelto_clientcontainerinstance_collection.h"

#include <cstdio>
#include <cstring>

#include "kelto/independent/animation/kelto_containerinstance_operation.h"
#include "kelto/independent/core/events/kelto_event.h"
#include "kelto/independent/core/events/kelto_eventcontext.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/container/kelto_clientcontainerinstance_attachment.h"
#include "kelto/independent/entity/container/kelto_clientcontainerinstance_mesh.h"
#include "kelto/independent/entity/container/kelto_container.h"
#include "kelto/independent/entity/container/kelto_container_system.h"
#include "kelto/independent/entity/container/kelto_containerevent.h"
#include "kelto/independent/entity/container/kelto_containerstate.h"
#include "kelto/independent/entity/container/kelto_servercontainerinstance.h"
#include "kelto/independent/entity/container/kelto_serverentity_container.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/rendering/kelto_primitiverender.h"

namespace
{
const f32 fINDENT = 40.0f;
// The first value carries a label and so takes the wider step: with three inputs the columns start
// at x, x + 294 and x + 434.
const f32 fFIRST_VALUE_STEP = 294.0f;
const f32 fFURTHER_VALUE_STEP = 140.0f;

bool IsInputStateOff(const Kelto_Container_InputState& xState)
{
    return Kelto_ContainerInstance_Operations::IsOff(xState);
}

// szFormat must hold exactly one conversion that takes a u32, such as "%08X". snprintf cuts the
// text at 63 characters, so a longer label loses its end instead of overrunning the buffer.
std::string Hex(const char* szFormat, u32 uValue)
{
    char ac[64];
    std::snprintf(ac, sizeof(ac), szFormat, uValue);
    return ac;
}
} // namespace

Kelto_ClientContainerInstance_Collection::Kelto_ClientContainerInstance_Collection(
    const Kelto_Container* pxDefinition, Kelto_ContainerInterface_ClientInstance* pxInterface,
    Kelto_ClientContainerInstance* pxParent)
    : Kelto_ClientContainerInstance(pxDefinition, pxInterface, pxParent), m_bBoundingBoxValid(false), m_uNumAttachmentChildren(0),
      m_uNumOtherChildren(0), m_uOverrideMask(0)
{
    m_xInputState.ResetAll();
    m_xInputState.SetCount(1);
    // m_bInputsOff is a stored answer about m_xInputState, so each write to the inputs has to be
    // followed by this step, as in ApplyOverride and UpdateState.
    m_bInputsOff = IsInputStateOff(m_xInputState);
    for (u8& ruc : m_aucChildIndex)
        ruc = ucNO_INDEX;
    const Kelto_Container_Collection& xCollection = GetCollection();
    m_apxChildren.reserve(xCollection.GetNumChildren());
    // Sized once for all slots, because mesh children keep pointers into this vector (see
    // ReplaceChild). Growing it later could move the boxes and leave those pointers dangling.
    m_axChildBoxes.resize(xCollection.GetNumChildren());
    // Only the parts that live while their collection is off exist from the start; the state
    // machine makes the others.
    for (u32 u = 0; u < xCollection.GetNumChildren(); ++u)
    {
        Kelto_ClientContainerInstance* pxChild =
            Kelto_Container_System::CreatePersistentClientInstance(xCollection.GetChildHash(u), pxInterface, this);
        // The slot is made empty first and filled through ReplaceChild, which counts the child and
        // binds its box. A child pushed directly would be missing from both. A null child simply
        // leaves the slot empty.
        m_apxChildren.push_back(nullptr);
        ReplaceChild(u, pxChild);
    }
    UpdateTraversalMask();
}

Kelto_ClientContainerInstance_Collection::~Kelto_ClientContainerInstance_Collection()
{
    DestroyChildren();
    DestroyEvents();
    m_axAnimationTimers.clear();
}

Kelto_ClientContainerInstance* Kelto_ClientContainerInstance_Collection::Create(
    const Kelto_Container* pxDefinition, Kelto_ContainerInterface_ClientInstance* pxInterface,
    Kelto_ClientContainerInstance* pxParent)
{
    return new Kelto_ClientContainerInstance_Collection(pxDefinition, pxInterface, pxParent);
}

Kelto_ClientContainerInstance_Collection* Kelto_ClientContainerInstance_Collection::Cast(Kelto_ClientContainerInstance* pxInstance)
{
    // The static_cast rests on the class number alone. An attachment reports its own class, so one
    // that holds a collection gives null here.
    return pxInstance && pxInstance->GetClassification() == KeltoContainerClass_Collection
               ? static_cast<Kelto_ClientContainerInstance_Collection*>(pxInstance)
               : nullptr;
}

const Kelto_ClientContainerInstance_Collection* Kelto_ClientContainerInstance_Collection::Cast(
    const Kelto_ClientContainerInstance* pxInstance)
{
    return Cast(const_cast<Kelto_ClientContainerInstance*>(pxInstance));
}

const Kelto_Container_Collection& Kelto_ClientContainerInstance_Collection::GetCollection() const
{
    return *static_cast<const Kelto_Container_Collection*>(GetDefinition());
}

Kelto_ClientContainerInstance* Kelto_ClientContainerInstance_Collection::GetChild(u32 uIndex) const
{
    return uIndex < m_apxChildren.size() ? m_apxChildren[uIndex] : nullptr;
}

u32 Kelto_ClientContainerInstance_Collection::GetChildIDFor(u32 uIndex) const
{
    return Kelto_Container_UID::MakeChildID(GetUniqueID(), uIndex);
}

void Kelto_ClientContainerInstance_Collection::DestroyChildren()
{
    // Last child first. Each slot is emptied before its child is destroyed, so that a mesh gives
    // up its box pointer and the counts drop while the child can still be asked for its class.
    for (u32 u = (u32)m_apxChildren.size(); u-- > 0;)
    {
        Kelto_ClientContainerInstance* pxChild = m_apxChildren[u];
        ReplaceChild(u, nullptr);
        if (!pxChild)
            continue;
        // The system cancels the child's timers and sounds by identifier.
        if (pxChild->GetUniqueID() == uKELTO_CONTAINER_UNIQUE_ID_INVALID)
            pxChild->SetUniqueID(GetChildIDFor(u));
        Kelto_Container_System::DestroyClientInstance(pxChild);
    }
    // The boxes may go only now that no mesh is bound to them any more.
    m_apxChildren.clear();
    m_axChildBoxes.clear();
    // With no children left, this blanks the entries that named one and sets the graph colour
    // count to 0.
    RebuildIndexTable();
    UpdateTraversalMask();
}

void Kelto_ClientContainerInstance_Collection::DestroyEvents()
{
    if (!m_apxEvents.empty())
    {
        // Out of the register before the events go, so a pending update cannot reach them.
        if (GetInterface())
            GetInterface()->Unregister(this);
        for (Kelto_EventCache* pxEvent : m_apxEvents)
            delete pxEvent;
        m_apxEvents.clear();
    }
    UpdateTraversalMask();
}

// Stores the inputs and the mask without running the state machine. The children keep their
// present state until the next UpdateState, which hands the mask to MergeInputs together with the
// new inputs.
void Kelto_ClientContainerInstance_Collection::ApplyOverride(const Kelto_Container_InputState& xInputs, u32 uOverrideMask)
{
    m_xInputState = xInputs;
    m_bInputsOff = IsInputStateOff(m_xInputState);
    m_uOverrideMask = uOverrideMask;
}

bool Kelto_ClientContainerInstance_Collection::UpdateState(const Kelto_Container_InputState& xInputs)
{
    bool bChanged = Kelto_ContainerStateMachine::MergeInputs(m_xInputState, m_uOverrideMask, xInputs);
    // Being forced off wins over whatever was merged, so this has to come after the merge.
    // bChanged keeps the merge's answer.
    if (IsForcedOff())
        for (u32 u = 0; u < m_xInputState.GetCount(); ++u)
            m_xInputState.SetInput(u, Kelto_ContainerState::uOFF_STATE_HASH);
    m_bInputsOff = IsInputStateOff(m_xInputState);
    if (!m_apxChildren.empty())
    {
        const Kelto_Container_Collection& xCollection = GetCollection();
        // Read once, before the loop can destroy or create the health child, so that all children
        // are judged by the same current states.
        const f32 fHealth = GetHealthPercentage();
        KELTO_ASSERTF(xCollection.GetNumInputs() == m_xInputState.GetCount(), "Mismatch in number of state inputs");
        Kelto_ContainerCurrentStates xStates;
        xCollection.GetStateMachine().GetCurrentStates(m_xInputState, fHealth, xStates);
        // Each child is told right after its own existence and on/off decision, last child first.
        for (u32 u = (u32)m_apxChildren.size(); u-- > 0;)
        {
            const u32 uChildHash = xCollection.GetChildHash(u);
            Kelto_Container_InputState xChildInputs;
            Kelto_ContainerStateMachine::ComputeChildInputs(xStates, uChildHash, xChildInputs);
            const bool bOff = IsInputStateOff(xChildInputs);
            // A reference to the slot, not a copy of the pointer: ReplaceChild writes to the same
            // place, so the tests further down see the new child, or null after a removal.
            Kelto_ClientContainerInstance*& rpxChild = m_apxChildren[u];
            if (rpxChild)
            {
                // A persistent child stays in its slot and is only switched on or off. Any other
                // child is destroyed when its inputs are off and created again when they are not.
                if (Kelto_Container_System::IsPersistentClassification(rpxChild->GetEffectiveClassification()))
                {
                    if (bOff)
                        rpxChild->SwitchOff();
                    else
                        rpxChild->SwitchOn();
                }
                else if (bOff)
                {
                    // rpxChild turns null inside ReplaceChild, so the pointer is kept aside for
                    // the calls after it.
                    Kelto_ClientContainerInstance* pxGone = rpxChild;
                    ReplaceChild(u, nullptr);
                    // A child that never went through Initialise may have no ID yet. Its slot
                    // still tells which one it would get, as in DestroyChildren.
                    if (pxGone->GetUniqueID() == uKELTO_CONTAINER_UNIQUE_ID_INVALID)
                        pxGone->SetUniqueID(GetChildIDFor(u));
                    Kelto_Container_System::DestroyClientInstance(pxGone);
                }
                // A child that was there and is told to be off counts as a change on each call,
                // also a persistent one that stays in its slot.
                if (bOff)
                    bChanged = true;
            }
            else if (!bOff)
            {
                // A failed creation leaves the slot empty; the next update tries again.
                ReplaceChild(u, Kelto_Container_System::CreateClientInstance(uChildHash, GetInterface(), this));
                if (rpxChild)
                    bChanged = true;
            }
            // A persistent child gets its inputs even when they are off, after it has been
            // switched. A slot that was emptied or could not be filled is passed over.
            if (rpxChild && rpxChild->UpdateState(xChildInputs))
                bChanged = true;
        }
        // Comes after the last child's own update, because the table is built from the leaf each
        // child reports at that moment.
        RebuildIndexTable();
    }
    if (bChanged)
        OnStateChanged();
    return bChanged;
}

// Notes which slots hold the children asked for often: up to four graph colours with their count,
// and the physics part. It looks at each child's leaf, so a part inside an attachment is found
// too. The shared physics and transform source entries are blanked along with the rest, and
// Initialise is what fills them, so they stay unset after a rebuild until it runs again.
void Kelto_ClientContainerInstance_Collection::RebuildIndexTable()
{
    for (u8& ruc : m_aucChildIndex)
        ruc = ucNO_INDEX;
    ClearFlag(FLAG_HAS_STROBE);
    if (AreInputsOff())
    {
        // A count of 0 rather than ucNO_INDEX, so that AskGraphColours returns at once instead of
        // asking all children.
        m_aucChildIndex[INDEX_GRAPH_COLOUR_COUNT] = 0;
        return;
    }
    u32 uNumGraphColours = 0;
    bool bOverflow = false;
    for (u32 u = 0; u < m_apxChildren.size(); ++u)
    {
        Kelto_ClientContainerInstance* pxLeaf = m_apxChildren[u] ? m_apxChildren[u]->GetLeafInstance() : nullptr;
        if (!pxLeaf)
            continue;
        switch (pxLeaf->GetClassification())
        {
        case KeltoContainerClass_GraphColour:
            if (u > 255)
            {
                bOverflow = true;
                // The break only leaves the switch, so the index is moved to the end to stop the
                // loop as well. A slot number above 255 does not fit the table's bytes.
                u = (u32)m_apxChildren.size();
                break;
            }
            if (uNumGraphColours < 4)
                m_aucChildIndex[uNumGraphColours++] = (u8)u;
            else
                bOverflow = true;
            break;
        case KeltoContainerClass_Physics:
            // With several physics leaves the one in the highest slot that fits is kept, as each
            // overwrites the one before.
            if (u < 255)
                m_aucChildIndex[INDEX_PHYSICS] = (u8)u;
            break;
        case KeltoContainerClass_Strobe:
            SetFlag(FLAG_HAS_STROBE);
            break;
        default:
            break;
        }
    }
    // A fifth graph colour, or one in too high a slot, makes the short list incomplete. It is then
    // dropped whole: the count becomes ucNO_INDEX, which AskGraphColours treats as more than four
    // and answers by asking every child.
    if (bOverflow)
        for (u32 u = 0; u <= INDEX_GRAPH_COLOUR_COUNT; ++u)
            m_aucChildIndex[u] = ucNO_INDEX;
    else
        m_aucChildIndex[INDEX_GRAPH_COLOUR_COUNT] = (u8)uNumGraphColours;
}

// Numbers the tree from the top down, finds the child that drives the shared transform and makes
// the events. It can be run again: flags and indices of the shared child start afresh, while
// events that exist are kept.
void Kelto_ClientContainerInstance_Collection::Initialise(Kelto_ClientContainerInstance* pxParent,
                                                          Kelto_ContainerInitialiseContext& rxContext)
{
    Kelto_ClientContainerInstance::Initialise(pxParent, rxContext);
    ClearFlag(KELTO_CONTAINER_INSTANCE_FLAG_SHARED_PHYSICS);
    const Kelto_Container_Collection& xCollection = GetCollection();
    // The flag passes down from parent to child, so it must be set before the children are
    // initialised. A collection with no extra hashes of its own still needs it when one above
    // listens, because finished animations travel up through it.
    if (xCollection.GetExtraHashes().GetSize() != 0 || (pxParent && pxParent->GetFlag(FLAG_LISTENS_FOR_MESH_ANIMS)))
        SetFlag(FLAG_LISTENS_FOR_MESH_ANIMS);
    // Without a parent this is the root. Any other collection got its ID from its parent's loop
    // just before this call. Either way the ID is there before the children's IDs are derived from
    // it.
    if (!pxParent)
        SetUniqueID(uKELTO_CONTAINER_UNIQUE_ID_ROOT);
    // A repeated Initialise finds the shared physics child anew.
    m_aucChildIndex[INDEX_SHARED_PHYSICS] = ucNO_INDEX;
    m_aucChildIndex[INDEX_TRANSFORM_SOURCE] = ucNO_INDEX;
    for (u32 u = 0; u < m_apxChildren.size(); ++u)
    {
        Kelto_ClientContainerInstance* pxChild = m_apxChildren[u];
        if (!pxChild)
            continue;
        const u32 uNextID = GetChildIDFor(u);
        KELTO_ASSERTF(uNextID != uKELTO_CONTAINER_UNIQUE_ID_INVALID,
                      "Invalid Unique ID generated for container instance (0x%08x), entity %u.", GetContainerHash(),
                      GetOwnerGUID());
        // Set before the child's Initialise, since a child collection derives the IDs of its own
        // children from this one.
        pxChild->SetUniqueID(uNextID);
        pxChild->Initialise(this, rxContext);
        // A child collection raises the same flag for a shared object inside itself, which is not
        // this collection's shared object, so collections are left out.
        if (pxChild->GetClassification() != KeltoContainerClass_Collection &&
            pxChild->GetFlag(KELTO_CONTAINER_INSTANCE_FLAG_SHARED_PHYSICS))
        {
            KELTO_ASSERTF(GetFlag(KELTO_CONTAINER_INSTANCE_FLAG_SHARED_PHYSICS) == false,
                          "More than one shared physics object in the collection (0x%08x)!", GetContainerHash());
            SetFlag(KELTO_CONTAINER_INSTANCE_FLAG_SHARED_PHYSICS);
            // The shared object is also the transform source and replaces one found earlier. If
            // child 1 is only a transform source and child 3 is shared, the source entry is first
            // 1 and ends as 3.
            if (u < 255)
                m_aucChildIndex[INDEX_SHARED_PHYSICS] = m_aucChildIndex[INDEX_TRANSFORM_SOURCE] = (u8)u;
        }
        // Without a shared object the first child that offers itself as a source is taken, and
        // later ones do not replace it.
        if (pxChild->GetFlag(KELTO_CONTAINER_INSTANCE_FLAG_TRANSFORM_SOURCE) &&
            m_aucChildIndex[INDEX_TRANSFORM_SOURCE] == ucNO_INDEX && u < 255)
            m_aucChildIndex[INDEX_TRANSFORM_SOURCE] = (u8)u;
    }
    const Kelto_Collection_Vector<Kelto_Event>& xEvents = xCollection.GetEvents();
    if (xEvents.GetSize() != 0 && m_apxEvents.empty())
    {
        // The events are made for a client collection: conditions and actions see this one.
        Kelto_EventContextCollection xCreation(KELTO_EVENTCONTEXT_FLAG_CLIENT);
        Kelto_EventContext_ClientContainerInstanceRoot* pxRoot = nullptr;
        if (xCreation.AddContext(pxRoot) && pxRoot)
            pxRoot->SetInstance(this);
        m_apxEvents.reserve(xEvents.GetSize());
        // Events that cannot be made in a client context are skipped, so an index into m_apxEvents
        // is not an index into the definition's events.
        for (u32 u = 0; u < xEvents.GetSize(); ++u)
            if (xEvents[u].CanCreateCache(xCreation))
                m_apxEvents.push_back(new Kelto_EventCache(xEvents[u], xCreation));
    }
    // Last, because the mask takes in the events and the children's masks, and child collections
    // compute theirs in their own Initialise.
    UpdateTraversalMask();
    SetFlag(KELTO_CONTAINER_INSTANCE_FLAG_INITIALISED);
}

// Combines this class, the presence of events and what the children's masks hold. Render and Visit
// skip a child by its mask, so a mask that lacks a feature hides whatever has it below. Only this
// collection's mask is set here; a parent takes it in when it next computes its own.
void Kelto_ClientContainerInstance_Collection::UpdateTraversalMask()
{
    Kelto_ContainerTraversalMask xMask = Kelto_ContainerTraversalMask::ForClassification(KeltoContainerClass_Collection);
    xMask.m_uEvents = m_apxEvents.empty() ? 0u : 1u;
    for (const Kelto_ClientContainerInstance* pxChild : m_apxChildren)
        if (pxChild)
            xMask.Add(pxChild->GetTraversalMask());
    SetTraversalMask(xMask);
}

void Kelto_ClientContainerInstance_Collection::EvaluateEvents(Kelto_EventContextCollection& rxContexts)
{
    Kelto_EventContext_ContainerUniqueID* pxID = nullptr;
    // The contexts may serve several collections in turn, so the entry is stamped with this one's
    // ID before any event runs. If the entry is not there, the assertion reports it and the events
    // are still evaluated.
    if (rxContexts.GetContext(pxID) && pxID)
        pxID->SetUniqueID(GetUniqueID());
    else
        KELTO_ASSERTF(false, "Failed to find event-context %08X - did you add it to the collection?",
                      Kelto_EventContext_ContainerUniqueID::uCLASS_HASH);
    for (u32 u = 0; u < m_apxEvents.size(); ++u)
        m_apxEvents[u]->Evaluate(rxContexts);
}

void Kelto_ClientContainerInstance_Collection::OnStateChanged()
{
    // A collection that has not been given its ID yet is not registered, and neither is one
    // without an interface.
    if (GetUniqueID() != uKELTO_CONTAINER_UNIQUE_ID_INVALID && GetInterface())
        GetInterface()->Register(this, true, true);
}

template <class TAsk> bool Kelto_ClientContainerInstance_Collection::AskGraphColours(TAsk fnAsk)
{
    // 0 means nobody to ask, and 1 to 4 means only the listed children. More than four stands for
    // ucNO_INDEX, the value after an overflow and also after construction until the table is first
    // built; then all children are asked.
    const u32 uCount = m_aucChildIndex[INDEX_GRAPH_COLOUR_COUNT];
    if (uCount == 0)
        return false;
    bool bAny = false;
    if (uCount > 4)
    {
        // The call stands before bAny so that || cannot skip it: each leaf is asked, even after
        // one has answered yes, because the answers also write to the caller's colours.
        for (Kelto_ClientContainerInstance* pxChild : m_apxChildren)
            if (Kelto_ClientContainerInstance* pxLeaf = pxChild ? pxChild->GetLeafInstance() : nullptr)
                bAny = fnAsk(*pxLeaf) || bAny;
        return bAny;
    }
    for (u32 u = 0; u < uCount; ++u)
    {
        const u32 uIndex = m_aucChildIndex[u];
        // A table older than the child list could name a slot that is gone. That entry is reported
        // and skipped, and the others are still asked.
        if (uIndex >= m_apxChildren.size())
        {
            KELTO_ASSERTF(false, "Out of range index (%u)", uIndex);
            continue;
        }
        if (Kelto_ClientContainerInstance* pxLeaf = m_apxChildren[uIndex] ? m_apxChildren[uIndex]->GetLeafInstance() : nullptr)
            bAny = fnAsk(*pxLeaf) || bAny;
    }
    return bAny;
}

bool Kelto_ClientContainerInstance_Collection::UpdateGraphColour(Kelto_ContainerColourModulation& rxColour,
                                                                 Kelto_ContainerColourModulation& rxLow,
                                                                 Kelto_ContainerColourModulation& rxHigh, bool bFlag)
{
    return AskGraphColours([&](Kelto_ClientContainerInstance& rx) { return rx.UpdateGraphColour(rxColour, rxLow, rxHigh, bFlag); });
}

bool Kelto_ClientContainerInstance_Collection::IsGraphColourActive(Kelto_ContainerColourModulation& rxColour)
{
    return AskGraphColours([&](Kelto_ClientContainerInstance& rx) { return rx.IsGraphColourActive(rxColour); });
}

bool Kelto_ClientContainerInstance_Collection::IsRegistrableChild() const
{
    return (GetCollection().GetCollectionFlags() & Kelto_Container_Collection::FLAG_WATCHES_PARENT_STATE) != 0;
}

void Kelto_ClientContainerInstance_Collection::SetEnabled(bool bEnabled)
{
    Kelto_ClientContainerInstance::SetEnabled(bEnabled);
    if (AreInputsOff())
        return;
    // The leaf is told rather than the child, so for an attachment the call goes to whatever
    // GetLeafInstance returns. Nothing is passed on while the inputs are off.
    for (Kelto_ClientContainerInstance* pxChild : m_apxChildren)
        if (Kelto_ClientContainerInstance* pxLeaf = pxChild ? pxChild->GetLeafInstance() : nullptr)
            pxLeaf->SetEnabled(bEnabled);
}

// Changes to a slot's occupant have to go through here, because three things follow it: the mesh's
// pointer to its box, the count of children that are not meshes, which RebuildBoundingBox relies
// on, and the attachment count, which OnMeshMoved relies on. An attachment is in both counts. The
// old child is not destroyed; that stays with the caller, who must take the pointer first. u must
// be a valid slot.
void Kelto_ClientContainerInstance_Collection::ReplaceChild(u32 u, Kelto_ClientContainerInstance* pxChild)
{
    Kelto_ClientContainerInstance*& rpxPlace = m_apxChildren[u];
    if (Kelto_ClientContainerInstance* pxOld = rpxPlace)
    {
        if (pxOld->IsMeshInstance())
            static_cast<Kelto_ClientContainerInstance_Mesh*>(pxOld)->BindParentBoxSlot(nullptr);
        else
            --m_uNumOtherChildren;
        if (pxOld->GetClassification() == KeltoContainerClass_Attachment)
            --m_uNumAttachmentChildren;
    }
    // Reset after the old child has let go and before the new one is bound. RebuildBoundingBox
    // reads empty slots too when all children are meshes, so the old box must not stay behind.
    m_axChildBoxes[u] = Kelto_ContainerChildBox();
    rpxPlace = pxChild;
    if (!pxChild)
        return;
    if (pxChild->IsMeshInstance())
        static_cast<Kelto_ClientContainerInstance_Mesh*>(pxChild)->BindParentBoxSlot(&m_axChildBoxes[u]);
    else
        ++m_uNumOtherChildren;
    if (pxChild->GetClassification() == KeltoContainerClass_Attachment)
        ++m_uNumAttachmentChildren;
}

void Kelto_ClientContainerInstance_Collection::RebuildBoundingBox()
{
    // The corners gather in two vectors: each child takes one lowest and one highest of four lanes
    // instead of six compares. Each child's value comes first, so that a NaN side is passed over
    // as a compare would.
    __m128 xMin = _mm_set1_ps(Kelto_Maths::LargeFloat);
    // Both corners start inside out, lowest at +LargeFloat and highest at -LargeFloat, so that the
    // first real box replaces them.
    __m128 xMax = _mm_set1_ps(-Kelto_Maths::LargeFloat);
    const u32 uCount = (u32)m_axChildBoxes.size();
    // With mesh children only, each box already lies in its slot, so the whole array is merged
    // without calling a child or even testing for one.
    if (m_uNumOtherChildren == 0)
        for (u32 u = 0; u < uCount; ++u)
        {
            xMin = _mm_min_ps(_mm_load_ps(m_axChildBoxes[u].m_afMin), xMin);
            xMax = _mm_max_ps(_mm_load_ps(m_axChildBoxes[u].m_afMax), xMax);
        }
    else
        // In the children's order, as their boxes are asked.
        for (u32 u = 0; u < uCount; ++u)
        {
            Kelto_ClientContainerInstance* pxChild = m_apxChildren[u];
            if (!pxChild)
                continue;
            Kelto_ContainerChildBox xAsked;
            const Kelto_ContainerChildBox* pxSlot = &m_axChildBoxes[u];
            // Only meshes write to their slot. Another child is asked for its box, and one that
            // answers false is left out of the union.
            if (!pxChild->IsMeshInstance())
            {
                Kelto_Bounding_Box xBox;
                if (!pxChild->GetBoundingBox(xBox))
                    continue;
                xAsked.Set(&xBox);
                pxSlot = &xAsked;
            }
            xMin = _mm_min_ps(_mm_load_ps(pxSlot->m_afMin), xMin);
            xMax = _mm_max_ps(_mm_load_ps(pxSlot->m_afMax), xMax);
        }
    // The sides in the box's order, lowest before highest, stored as they are.
    alignas(16) f32 afSides[8];
    // The unpacks interleave the corners into min x, max x, min y, max y and then min z, max z,
    // followed by the fourth lanes. Lowest (1, 2, 3) and highest (4, 5, 6) become 1, 4, 2, 5, 3,
    // 6.
    _mm_store_ps(afSides, _mm_unpacklo_ps(xMin, xMax));
    _mm_store_ps(afSides + 4, _mm_unpackhi_ps(xMin, xMax));
    static_assert(sizeof(Kelto_Bounding_Box) == 6 * sizeof(f32), "the box is its six sides");
    // Copies six of the eight floats, which leaves out the two from the fourth lane.
    std::memcpy(&m_xBoundingBox, afSides, sizeof(Kelto_Bounding_Box));
    // Checked once, on the box enclosing them all, and in the vectors: it runs on every move of a
    // child mesh. Only a box CheckBoundingBox would report (a side unordered, or all six zero) is
    // handed to it.
    const __m128 xZero = _mm_setzero_ps();
    // One bit per lane; the & 7 below keeps the three sides. A NaN side compares false here and so
    // counts as unordered.
    const int iOrdered = _mm_movemask_ps(_mm_cmple_ps(xMin, xMax));
    const int iZero = _mm_movemask_ps(_mm_cmpeq_ps(xMin, xZero)) & _mm_movemask_ps(_mm_cmpeq_ps(xMax, xZero));
    // Bit 8 is the fourth lane, which is no side but tells whether a box was merged: it is above
    // zero once one of the merged slots has a value above zero there. With nothing merged it is
    // still -LargeFloat and the box is invalid.
    m_bBoundingBoxValid = (_mm_movemask_ps(_mm_cmpgt_ps(xMax, xZero)) & 8) != 0;
    if (m_bBoundingBoxValid && ((iOrdered & 7) != 7 || (iZero & 7) == 7))
        CheckBoundingBox(m_xBoundingBox);
}

void Kelto_ClientContainerInstance_Collection::UpdateTransform(const Kelto_Vector_3& xPosition,
                                                               const Kelto_Matrix_3x3& xOrientation)
{
    // Dropped before anything moves. If the collection is off nothing rebuilds it, and
    // GetBoundingBox then answers false rather than giving the box of the old place.
    m_bBoundingBoxValid = false;
    if (!AreInputsOff() && !IsOff())
    {
        for (Kelto_ClientContainerInstance* pxChild : m_apxChildren)
            if (pxChild)
                pxChild->UpdateTransform(xPosition, xOrientation);
        // A pass of its own, once all children have their new transform and before
        // RebuildBoundingBox reads their boxes.
        for (Kelto_ClientContainerInstance* pxChild : m_apxChildren)
            if (pxChild)
                pxChild->RefreshBounds();
        RebuildBoundingBox();
        // FLAG_PHYSICS_STORED is set only when a live mesh delivered its state. From then on
        // SetPhysicsState no longer replaces what is stored.
        if (RefreshPhysicsTransform())
            SetFlag(FLAG_PHYSICS_STORED);
    }
    // Made in either case, so a collection that is off still hands its transform to the base even
    // though its children were not told.
    Kelto_ClientContainerInstance::UpdateTransform(xPosition, xOrientation);
}

void Kelto_ClientContainerInstance_Collection::Teleport(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation)
{
    if (!AreInputsOff() && !IsOff())
        for (Kelto_ClientContainerInstance* pxChild : m_apxChildren)
            if (pxChild)
                pxChild->Teleport(xPosition, xOrientation);
    // Goes over the children a second time, now with an ordinary transform, and with that rebuilds
    // the box and the stored physics transform and passes the notification flag as true.
    SetTransform(xPosition, xOrientation, true);
}

// The child that has to move before the others: the shared physics child, else the transform
// source, else null. The slot may also be empty by now, which gives null too.
Kelto_ClientContainerInstance* Kelto_ClientContainerInstance_Collection::GetTransformChild() const
{
    u8 ucIndex = m_aucChildIndex[INDEX_SHARED_PHYSICS];
    if (ucIndex == ucNO_INDEX)
        ucIndex = m_aucChildIndex[INDEX_TRANSFORM_SOURCE];
    return ucIndex == ucNO_INDEX ? nullptr : GetChild(ucIndex);
}

void Kelto_ClientContainerInstance_Collection::SetTransform(const Kelto_Vector_3& xPosition,
                                                            const Kelto_Matrix_3x3& xOrientation, bool bNotifyParent)
{
    m_bBoundingBoxValid = false;
    if (!AreInputsOff() && !IsOff())
    {
        // The shared physics object moves first: the others may follow it.
        Kelto_ClientContainerInstance* pxFirst = GetTransformChild();
        // The children get false for bNotifyParent, because this collection rebuilds its box
        // itself, once, after the last of them has moved.
        if (pxFirst)
            pxFirst->SetTransform(xPosition, xOrientation, false);
        for (Kelto_ClientContainerInstance* pxChild : m_apxChildren)
            if (pxChild && pxChild != pxFirst)
                pxChild->SetTransform(xPosition, xOrientation, false);
        RebuildBoundingBox();
        if (RefreshPhysicsTransform())
            SetFlag(FLAG_PHYSICS_STORED);
    }
    Kelto_ClientContainerInstance::SetTransform(xPosition, xOrientation, bNotifyParent);
}

// The collection's own box is rebuilt before the parent hears of the move, because the parent's
// rebuild asks for it through GetBoundingBox. The parent is told even when this collection is off,
// since its box has then just become invalid.
void Kelto_ClientContainerInstance_Collection::OnChildMoved()
{
    m_bBoundingBoxValid = false;
    if (!AreInputsOff() && !IsOff())
        RebuildBoundingBox();
    if (Kelto_ClientContainerInstance* pxParent = GetParent())
        pxParent->OnChildMoved();
}

// Copies the state of the transform source's mesh into m_xPhysics. It answers false when there is
// no source, its leaf is not a mesh or the mesh has no state to give, and callers then leave
// FLAG_PHYSICS_STORED as it was.
bool Kelto_ClientContainerInstance_Collection::RefreshPhysicsTransform()
{
    const u8 ucIndex = m_aucChildIndex[INDEX_TRANSFORM_SOURCE];
    Kelto_ClientContainerInstance* pxChild = ucIndex == ucNO_INDEX ? nullptr : GetChild(ucIndex);
    Kelto_ClientContainerInstance_Mesh* pxMesh =
        Kelto_ClientContainerInstance_Mesh::Cast(pxChild ? pxChild->GetLeafInstance() : nullptr);
    return pxMesh && pxMesh->GetPhysicsState(m_xPhysics.m_xBodyPosition, m_xPhysics.m_xPosition, m_xPhysics.m_xOrientation);
}

bool Kelto_ClientContainerInstance_Collection::AttachToMarker(Kelto_ClientContainerInstance_Attachment* pxAttachment)
{
    if (AreInputsOff())
        return false;
    // The first child, in slot order, that accepts the attachment ends the search, so with the
    // same marker on two meshes the lower slot wins.
    for (Kelto_ClientContainerInstance* pxChild : m_apxChildren)
        if (pxChild && pxChild->AttachToMarker(pxAttachment))
            return true;
    return false;
}

Kelto_ClientContainerInstance* Kelto_ClientContainerInstance_Collection::FindMarkerMesh(u32 uMarkerHash)
{
    if (AreInputsOff())
        return nullptr;
    for (Kelto_ClientContainerInstance* pxChild : m_apxChildren)
        if (Kelto_ClientContainerInstance* pxFound = pxChild ? pxChild->FindMarkerMesh(uMarkerHash) : nullptr)
            return pxFound;
    return nullptr;
}

// Adds up what the children report. Unlike the searches around it, it does not stop when the
// inputs are off, so any child that still exists is asked.
s32 Kelto_ClientContainerInstance_Collection::WakeDynamicPhysics()
{
    s32 iWoken = 0;
    for (Kelto_ClientContainerInstance* pxChild : m_apxChildren)
        if (pxChild)
            iWoken += pxChild->WakeDynamicPhysics();
    return iWoken;
}

void Kelto_ClientContainerInstance_Collection::PrefetchChildren() const
{
    if (!m_axChildBoxes.empty())
    {
        __builtin_prefetch(m_axChildBoxes.data());
        // One byte before the end of the array, so that the hint falls on the last box and not
        // past it. A prefetch changes no result, and boxes between the first and last cache line
        // are not covered.
        __builtin_prefetch(reinterpret_cast<const char*>(m_axChildBoxes.data() + m_axChildBoxes.size()) - 1);
    }
}

// Handles the move of a single mesh without sending the transform to all children: the stored
// physics state is refreshed if this mesh drives it, the attachments that follow the mesh are
// placed again, and the boxes are rebuilt from here upwards.
void Kelto_ClientContainerInstance_Collection::OnMeshMoved(Kelto_ClientContainerInstance& rxMesh)
{
    if (AreInputsOff() || IsOff())
        return;
    // The transform child may be an attachment, while rxMesh is the mesh itself, so the leaf is
    // what has to be compared.
    Kelto_ClientContainerInstance* pxShared = GetTransformChild();
    if (pxShared)
        pxShared = pxShared->GetLeafInstance();
    KELTO_ASSERT(!pxShared || pxShared->GetClassification() == KeltoContainerClass_Mesh, "Expected a container mesh instance!");
    // Refreshed before the attachments are placed below, so that the stored state is not behind
    // the mesh they follow.
    if (pxShared == &rxMesh && RefreshPhysicsTransform())
        SetFlag(FLAG_PHYSICS_STORED);
    // Without attachments the loop has nothing to find, and the count kept by ReplaceChild saves
    // the walk.
    const u32 uCount = m_uNumAttachmentChildren != 0 ? (u32)m_apxChildren.size() : 0u;
    for (u32 u = 0; u < uCount; ++u)
    {
        Kelto_ClientContainerInstance* pxChild = m_apxChildren[u];
        if (!pxChild || pxChild->GetClassification() != KeltoContainerClass_Attachment)
            continue;
        Kelto_ClientContainerInstance_Attachment* pxAttachment = Kelto_ClientContainerInstance_Attachment::Cast(pxChild);
        // An attachment that carries the moved mesh is left out: placing it again would set the
        // transform of the very mesh that reported the move.
        if (!pxAttachment || pxAttachment->GetAttachedInstance() == &rxMesh)
            continue;
        Kelto_ClientContainerInstance* pxMarkerMesh = pxAttachment->GetMarkerMesh(pxShared);
        KELTO_ASSERT(!pxMarkerMesh || pxMarkerMesh->GetClassification() == KeltoContainerClass_Mesh,
                     "Expected a container mesh instance!");
        // The attachment is given the collection's transform, not the mesh's. It works out its own
        // place from there.
        if (pxMarkerMesh == &rxMesh)
            pxAttachment->SetTransform(GetPosition(), GetOrientation(), false);
    }
    // OnChildMoved, but the inputs and the switch were asked above.
    RebuildBoundingBox();
    if (Kelto_ClientContainerInstance* pxParent = GetParent())
        pxParent->OnChildMoved();
}

// Passes the news to the server's instances when client and server run in the same process. False
// means nobody was told: this is no server, or the server entity, the collection or the mesh was
// not found.
bool Kelto_ClientContainerInstance_Collection::OnMeshAnimFinishedOnServer(const Kelto_ClientContainerInstance& xMesh)
{
    if (!Kelto_Network::IsServer())
        return false;
    Kelto_ServerEntity_Container* pxServer = Kelto_ServerEntity_Container::FindByGUID(GetOwnerGUID(), true);
    Kelto_ServerContainerInstance* pxRoot = pxServer ? pxServer->GetServerInstance() : nullptr;
    // The two sides are matched by unique ID alone, so client and server trees have to number
    // their children alike.
    Kelto_ServerContainerInstance_Collection* pxCollection =
        pxRoot ? Kelto_ServerContainerInstance::FindCollection(pxRoot, GetUniqueID()) : nullptr;
    Kelto_ServerContainerInstance* pxServerMesh =
        pxRoot ? Kelto_ServerContainerInstance::FindInstanceByUniqueID(pxRoot, xMesh.GetUniqueID()) : nullptr;
    if (!pxCollection || !pxServerMesh)
        return false;
    pxCollection->NotifyMeshAnimFinished(*pxServerMesh);
    return true;
}

void Kelto_ClientContainerInstance_Collection::Render(u32 uFlags, const Kelto_ContainerTraversalMask& xFilter)
{
    if (AreInputsOff() || IsOff() || !IsInView())
        return;
    for (Kelto_ClientContainerInstance* pxChild : m_apxChildren)
        if (pxChild && pxChild->GetTraversalMask().Passes(xFilter))
            pxChild->Render(uFlags, xFilter);
}

void Kelto_ClientContainerInstance_Collection::RenderShadow(bool bSkipA, bool bSkipB)
{
    // IsInView is not asked here as it is in Render, because something outside the view can still
    // cast a shadow into it.
    if (AreInputsOff() || IsOff())
        return;
    Kelto_ContainerTraversalMask xShadowFilter;
    xShadowFilter.SetFeatureBits(2);
    for (Kelto_ClientContainerInstance* pxChild : m_apxChildren)
        if (pxChild && pxChild->GetTraversalMask().Passes(xShadowFilter))
            pxChild->RenderShadow(bSkipA, bSkipB);
}

void Kelto_ClientContainerInstance_Collection::RenderInto(Kelto_ContainerRenderer& rxRenderer, bool bSceneFlag, s32 iValue)
{
    if (AreInputsOff() || IsOff())
        return;
    for (Kelto_ClientContainerInstance* pxChild : m_apxChildren)
        if (pxChild)
            pxChild->RenderInto(rxRenderer, bSceneFlag, iValue);
}

void Kelto_ClientContainerInstance_Collection::SetTexturePriority()
{
    KELTO_ASSERT(GetUniqueID() == uKELTO_CONTAINER_UNIQUE_ID_ROOT, "Should only call SetTexturePriority on root collection");
    if (GetInterface())
        GetInterface()->SetTexturePriority();
}

bool Kelto_ClientContainerInstance_Collection::LOSTest(const Kelto_LOS_InputData& xQuery, Kelto_LOS_Result& rxResult)
{
    KELTO_ASSERT(GetUniqueID() == uKELTO_CONTAINER_UNIQUE_ID_ROOT, "Should only call LOSTest on root collection");
    return GetInterface() ? GetInterface()->LOSTest(xQuery, rxResult) : false;
}

// Grows the first sphere to the smallest one holding both. Radius 1 at (0, 0, 0) merged with
// radius 1 at (4, 0, 0): the distance is 4, fHalf is (4 + 1 - 1) * 0.5 = 2, the centre moves to
// (2, 0, 0) and the radius becomes 3, which spans -1 to 5.
void Kelto_ClientContainerInstance_Collection::MergeSphere(f32& rfRadius, Kelto_Vector_3& rxCentre, f32 fRadius,
                                                           const Kelto_Vector_3& xCentre)
{
    Kelto_Vector_3 xDirection = xCentre - rxCentre;
    const f32 fDistanceSquared = xDirection.MagnitudeSquared();
    // Centres closer than about a thousandth count as the same point. With distance 0 one of the
    // two containment tests below returns for any ordinary radii, the larger sphere being the
    // result.
    const f32 fDistance = fDistanceSquared < 1e-6f ? 0.0f : xDirection.Magnitude();
    // A sphere that holds the merged one already is the union.
    if (fRadius >= fDistance + rfRadius)
    {
        rfRadius = fRadius;
        rxCentre = xCentre;
        return;
    }
    if (fDistance + fRadius <= rfRadius)
        return;
    const f32 fHalf = (fDistance + fRadius - rfRadius) * 0.5f;
    // Keeps a zero distance out of the division, should radii that compare with nothing (NaN) get
    // past both tests.
    if (fDistance > 0.0f)
        rxCentre += xDirection * (fHalf / fDistance);
    rfRadius += fHalf;
}

// rfRadius and rxCentre are results only: the first child that has a sphere overwrites them, and
// later ones are merged into that. When no child has one, or the inputs are off, they are left
// untouched and the answer is false.
bool Kelto_ClientContainerInstance_Collection::MergeSpheres(bool bVisual, f32& rfRadius, Kelto_Vector_3& rxCentre)
{
    if (AreInputsOff())
        return false;
    bool bAny = false;
    for (Kelto_ClientContainerInstance* pxChild : m_apxChildren)
    {
        f32 fRadius = 0.0f;
        Kelto_Vector_3 xCentre(0.0f, 0.0f, 0.0f);
        if (!pxChild || !(bVisual ? pxChild->GetVisualBoundingSphere(fRadius, xCentre) : pxChild->GetBoundingSphere(fRadius, xCentre)))
            continue;
        if (!bAny)
        {
            rfRadius = fRadius;
            rxCentre = xCentre;
            bAny = true;
        }
        else
            MergeSphere(rfRadius, rxCentre, fRadius, xCentre);
    }
    return bAny;
}

bool Kelto_ClientContainerInstance_Collection::GetBoundingSphere(f32& rfRadius, Kelto_Vector_3& rxCentre)
{
    return MergeSpheres(false, rfRadius, rxCentre);
}

bool Kelto_ClientContainerInstance_Collection::GetVisualBoundingSphere(f32& rfRadius, Kelto_Vector_3& rxCentre)
{
    return MergeSpheres(true, rfRadius, rxCentre);
}

bool Kelto_ClientContainerInstance_Collection::GetBoundingBox(Kelto_Bounding_Box& rxBox)
{
    // Only hands out the stored box and never builds one, so after a move the box has to be
    // rebuilt before anyone asks.
    if (!m_bBoundingBoxValid || AreInputsOff() || IsOff())
        return false;
    rxBox = m_xBoundingBox;
    return true;
}

void Kelto_ClientContainerInstance_Collection::SetExternallyControlled()
{
    Kelto_ClientContainerInstance::SetExternallyControlled();
    for (Kelto_ClientContainerInstance* pxChild : m_apxChildren)
        if (pxChild)
            pxChild->SetExternallyControlled();
}

// Walks down the tree one byte at a time, highest byte first, where a byte holds the slot number
// plus one and 0 ends the path. 0x02010000 goes to child 1, which receives 0x01000000 and goes to
// its child 0, which receives 0 and returns itself. Four bytes allow at most four steps down.
Kelto_ClientContainerInstance* Kelto_ClientContainerInstance_Collection::FindByRelativeUniqueID(u32 uRelativeID)
{
    if (uRelativeID == uKELTO_CONTAINER_UNIQUE_ID_INVALID)
        return nullptr;
    if (uRelativeID == 0)
        return this;
    // A top byte of 0 wraps round to 0xFFFFFFFF here, which the range test below turns into null.
    const u32 uChild = (uRelativeID >> 24) - 1;
    KELTO_ASSERT(uChild < 0xff && uRelativeID >= 0x1000000u, "Invalid container child ID.");
    if (uChild >= m_apxChildren.size())
    {
        KELTO_ASSERTF(false, "Invalid child ID, ContainerCollection owner Guid:%u, has %u children but trying to access child %u",
                      GetOwnerGUID(), (u32)m_apxChildren.size(), uChild);
        return nullptr;
    }
    // The slot can be empty while the child is off, so null for a well-formed ID does not mean
    // that the ID is wrong.
    Kelto_ClientContainerInstance* pxChild = m_apxChildren[uChild];
    return pxChild ? pxChild->FindByRelativeUniqueID(uRelativeID << 8) : nullptr;
}

// The collection itself comes before its children, and each child's subtree is searched before the
// next child. When several parts share a definition, the first in that order is returned. Children
// are searched even while the inputs are off.
Kelto_ClientContainerInstance* Kelto_ClientContainerInstance_Collection::FindByDefinitionHash(u32 uHash)
{
    if (GetContainerHash() == uHash)
        return this;
    for (Kelto_ClientContainerInstance* pxChild : m_apxChildren)
        if (Kelto_ClientContainerInstance* pxFound = pxChild ? pxChild->FindByDefinitionHash(uHash) : nullptr)
            return pxFound;
    return nullptr;
}

Kelto_ClientContainerInstance* Kelto_ClientContainerInstance_Collection::FindByPhysicsHandle(s32 iHandle)
{
    if (iHandle == -1 || AreInputsOff())
        return nullptr;
    for (Kelto_ClientContainerInstance* pxChild : m_apxChildren)
        if (Kelto_ClientContainerInstance* pxFound = pxChild ? pxChild->FindByPhysicsHandle(iHandle) : nullptr)
            return pxFound;
    return nullptr;
}

void Kelto_ClientContainerInstance_Collection::Visit(Kelto_ClientContainerInstanceVisitor& rxVisitor,
                                                     const Kelto_ContainerTraversalMask& xFilter)
{
    // The visitor sees this collection whatever the filter says; the filter decides only about the
    // children, which are tested before the walk goes into them. m_uStop is read before each
    // child, so once a visitor sets it the walk ends on all levels.
    rxVisitor.Visit(*this);
    for (u32 u = 0; u < m_apxChildren.size() && !rxVisitor.m_uStop; ++u)
    {
        Kelto_ClientContainerInstance* pxChild = m_apxChildren[u];
        if (pxChild && Kelto_ContainerInstanceOperation::TestFilter(pxChild->GetTraversalMask(), xFilter))
            pxChild->Visit(rxVisitor, xFilter);
    }
}

void Kelto_ClientContainerInstance_Collection::OnSwitchedOff()
{
    Kelto_ClientContainerInstance::OnSwitchedOff();
    for (Kelto_ClientContainerInstance* pxChild : m_apxChildren)
        if (pxChild)
            pxChild->SwitchOff();
}

void Kelto_ClientContainerInstance_Collection::OnSwitchedOn()
{
    Kelto_ClientContainerInstance::OnSwitchedOn();
    for (Kelto_ClientContainerInstance* pxChild : m_apxChildren)
        if (pxChild)
            pxChild->SwitchOn();
}

void Kelto_ClientContainerInstance_Collection::SetPhysicsState(const Kelto_ClientContainer_PhysicsState& xState)
{
    // The first state stored is kept, whether it came from an earlier call or from a live mesh
    // through RefreshPhysicsTransform, because a state handed in from outside may be older.
    if (GetFlag(FLAG_PHYSICS_STORED))
        return;
    m_xPhysics = xState;
    SetFlag(FLAG_PHYSICS_STORED);
}

// A negative index means that the definition has no health part, which is no error. An empty slot
// is reported by the assertion, while a child of another class just gives null. With bRequireOn a
// health part that is switched off counts as missing.
Kelto_ClientContainerInstance* Kelto_ClientContainerInstance_Collection::GetHealthInstance(bool bRequireOn) const
{
    const s16 iIndex = GetCollection().GetHealthChildIndex();
    if (iIndex < 0)
        return nullptr;
    Kelto_ClientContainerInstance* pxHealth = GetChild((u32)iIndex);
    if (!pxHealth || pxHealth->GetClassification() != KeltoContainerClass_Health)
    {
        KELTO_ASSERT(pxHealth, "Couldn't find the health container.");
        return nullptr;
    }
    return bRequireOn && pxHealth->IsOff() ? nullptr : pxHealth;
}

f32 Kelto_ClientContainerInstance_Collection::GetHealthPercentage() const
{
    const Kelto_ClientContainerInstance* pxHealth = GetHealthInstance(false);
    // Without a health part the collection counts as undamaged, so the state machine gets 100. A
    // part that is switched off still gives its own value.
    return pxHealth ? pxHealth->GetHealthPercentage() : 100.0f;
}

bool Kelto_ClientContainerInstance_Collection::WouldHealthChangeState(f32 fOldPercent, f32 fNewPercent) const
{
    return GetCollection().GetStateMachine().HasHealthStateChange(m_xInputState, fOldPercent, fNewPercent);
}

// With bFromDefinition the definition answers, whether or not the part exists at present.
// Otherwise only blueprint children that exist now are considered, so the result follows the
// collection's current state. In that search a type of 0 matches the first blueprint found.
const Kelto_Container_Blueprint* Kelto_ClientContainerInstance_Collection::FindBlueprint(u32 uTypeHash,
                                                                                        bool bFromDefinition) const
{
    const Kelto_Container_Collection& xCollection = GetCollection();
    if (bFromDefinition)
        return xCollection.FindBlueprintChild(uTypeHash);
    s16 iFirst = -1, iLast = -1;
    if (!xCollection.GetBlueprintChildRange(iFirst, iLast) || iFirst < 0)
        return nullptr;
    // The range includes iLast and can hold empty slots or children of other classes, which are
    // skipped.
    for (s32 i = iFirst; i <= iLast; ++i)
    {
        const Kelto_ClientContainerInstance* pxChild = GetChild((u32)i);
        if (!pxChild || pxChild->GetClassification() != KeltoContainerClass_Blueprint)
            continue;
        const Kelto_Container* pxDefinition = pxChild->GetDefinition();
        if (uTypeHash == 0 || pxDefinition->GetBlueprintType() == uTypeHash)
            return static_cast<const Kelto_Container_Blueprint*>(pxDefinition);
    }
    return nullptr;
}

// Returns the child in the slot, which may be an attachment, whereas GetSharedPhysicsMesh returns
// the leaf. Both check the leaf's class again, because the child may have changed since the table
// was filled.
Kelto_ClientContainerInstance* Kelto_ClientContainerInstance_Collection::GetPhysicsChild() const
{
    Kelto_ClientContainerInstance* pxChild = GetChild(m_aucChildIndex[INDEX_PHYSICS]);
    Kelto_ClientContainerInstance* pxLeaf = pxChild ? pxChild->GetLeafInstance() : nullptr;
    return pxLeaf && pxLeaf->GetClassification() == KeltoContainerClass_Physics ? pxChild : nullptr;
}

Kelto_ClientContainerInstance* Kelto_ClientContainerInstance_Collection::GetSharedPhysicsMesh() const
{
    Kelto_ClientContainerInstance* pxChild = GetChild(m_aucChildIndex[INDEX_SHARED_PHYSICS]);
    Kelto_ClientContainerInstance* pxLeaf = pxChild ? pxChild->GetLeafInstance() : nullptr;
    return pxLeaf && pxLeaf->GetClassification() == KeltoContainerClass_Mesh ? pxLeaf : nullptr;
}

// A live mesh is asked first, and if it cannot answer the result is false, without falling back on
// the stored state. The stored state serves only while there is no such mesh. bUseBodyPosition
// chooses between the two stored positions; the orientation is the same for both.
bool Kelto_ClientContainerInstance_Collection::GetPhysicsAttachTransform(bool bUseBodyPosition, Kelto_Vector_3& rxPosition,
                                                                         Kelto_Quat& rxOrientation)
{
    const u8 ucIndex = m_aucChildIndex[INDEX_TRANSFORM_SOURCE];
    Kelto_ClientContainerInstance* pxChild = ucIndex == ucNO_INDEX ? nullptr : GetChild(ucIndex);
    if (Kelto_ClientContainerInstance_Mesh* pxMesh =
            Kelto_ClientContainerInstance_Mesh::Cast(pxChild ? pxChild->GetLeafInstance() : nullptr))
    {
        Kelto_Matrix_3x3 xOrientation;
        if (!pxMesh->GetAttachTransform(bUseBodyPosition, rxPosition, xOrientation))
            return false;
        rxOrientation.FromMatrix(xOrientation);
        return true;
    }
    if (!GetFlag(FLAG_PHYSICS_STORED))
        return false;
    // Records that the stored transform has been used. GetSharedMeshCachedData gives it out only
    // after that.
    SetFlag(FLAG_PHYSICS_READ);
    rxPosition = bUseBodyPosition ? m_xPhysics.m_xBodyPosition : m_xPhysics.m_xPosition;
    rxOrientation = m_xPhysics.m_xOrientation;
    return true;
}

bool Kelto_ClientContainerInstance_Collection::GetSharedMeshCachedData(Kelto_Container_SharedMeshCachedData& rxData) const
{
    // Only the transform an attachment has read, and only while no child owns the shared object.
    if (!GetFlag(FLAG_PHYSICS_STORED) || !GetFlag(FLAG_PHYSICS_READ) || m_aucChildIndex[INDEX_SHARED_PHYSICS] != ucNO_INDEX)
        return false;
    rxData.m_uUniqueID = GetUniqueID();
    rxData.m_xOrientation = m_xPhysics.m_xOrientation;
    rxData.m_xBodyPosition = m_xPhysics.m_xBodyPosition;
    rxData.m_xPosition = m_xPhysics.m_xPosition;
    return true;
}

// Asks this collection first and then those above it. Initialise hands the flag down from the
// parent, so a collection without it had no listening parent either, and the search can end there.
bool Kelto_ClientContainerInstance_Collection::IsListeningForAnimFinished(const Kelto_ClientContainerInstance& xMesh) const
{
    if (!GetFlag(FLAG_LISTENS_FOR_MESH_ANIMS))
        return false;
    if (GetCollection().IsExtraHash(xMesh.GetContainerHash()))
        return true;
    const Kelto_ClientContainerInstance_Collection* pxParent = Cast(GetParent());
    return pxParent ? pxParent->IsListeningForAnimFinished(xMesh) : false;
}

void Kelto_ClientContainerInstance_Collection::OnMeshAnimFinished(const Kelto_ClientContainerInstance& xMesh)
{
    Kelto_ContainerInterface_ClientInstance* pxInterface = GetInterface();
    if (GetCollection().GetExtraHashes().GetSize() != 0 && GetCollection().IsExtraHash(xMesh.GetContainerHash()) &&
        !m_apxEvents.empty() && pxInterface)
    {
        // Contexts that are still empty are requested first, since EvaluateEvents and the mesh
        // entry below need their entries to be present.
        if (pxInterface->GetEventContexts() && pxInterface->GetEventContexts()->IsEmpty())
            pxInterface->RequestEventContexts();
        if (Kelto_EventContextCollection* pxContexts = pxInterface->GetEventContexts())
        {
            Kelto_EventContext_ContainerMeshAnimFinished* pxMeshEntry = nullptr;
            if (pxContexts->GetContext(pxMeshEntry) && pxMeshEntry)
                pxMeshEntry->SetMeshHash(xMesh.GetContainerHash());
            EvaluateEvents(*pxContexts);
            // The entry names a mesh only while its events run.
            if (pxMeshEntry)
                pxMeshEntry->SetMeshHash(0);
        }
    }
    // The parent is told whether or not events ran here, as it may list the same mesh in its own
    // extra hashes.
    Kelto_ClientContainerInstance_Collection* pxParent = Cast(GetParent());
    if (pxParent && pxParent->GetFlag(FLAG_LISTENS_FOR_MESH_ANIMS))
        pxParent->OnMeshAnimFinished(xMesh);
}

// Keeps at most one entry per timer key, so a new animation under a key replaces the one before.
// Storing A and then B under key 7 leaves only B. A hash or key of 0 is not stored.
void Kelto_ClientContainerInstance_Collection::StoreAnimationTimer(u32 uAnimationHash, u32 uTimerKey, f32 fTime, u32 uExtra)
{
    if (uAnimationHash == 0 || uTimerKey == 0)
        return;
    for (AnimationTimer& rx : m_axAnimationTimers)
        if (rx.m_uTimerKey == uTimerKey)
        {
            rx = {uAnimationHash, uTimerKey, fTime, uExtra};
            return;
        }
    m_axAnimationTimers.push_back({uAnimationHash, uTimerKey, fTime, uExtra});
}

// The sources are tried in order: the time stored for this key and this very animation, then the
// default, then a random time, then 0. With A stored at 0.4 under key 7, asking for A gives 0.4,
// while asking for B passes over that entry and goes on to the default.
f32 Kelto_ClientContainerInstance_Collection::GetAnimationStartTime(u32 uAnimationHash, u32 uTimerKey, bool bUseStored,
                                                                    bool bRandomise, f32 fDefaultTime) const
{
    if (uAnimationHash == 0)
        return 0.0f;
    if (bUseStored && uTimerKey != 0)
        for (const AnimationTimer& rx : m_axAnimationTimers)
            if (rx.m_uTimerKey == uTimerKey && rx.m_uAnimationHash == uAnimationHash)
                return rx.m_fTime;
    // A default of 0 counts as none given, so it does not prevent the random start.
    if (fDefaultTime != 0.0f)
        return fDefaultTime;
    return bRandomise ? Kelto_Random::GetFloat() : 0.0f;
}

// Tells which other animation last used the key, for instance A while B is about to start. It has
// to be asked before StoreAnimationTimer records B, which overwrites A's entry.
bool Kelto_ClientContainerInstance_Collection::GetPreviousAnimation(u32 uAnimationHash, u32 uTimerKey, u32& ruAnimation,
                                                                    f32& rfTime, u32& ruExtra) const
{
    if (uAnimationHash == 0 || uTimerKey == 0)
        return false;
    for (const AnimationTimer& rx : m_axAnimationTimers)
        if (rx.m_uTimerKey == uTimerKey)
        {
            // The same animation is no predecessor. The search can end here because a key has only
            // one entry, and the results stay untouched.
            if (rx.m_uAnimationHash == uAnimationHash)
                return false;
            ruAnimation = rx.m_uAnimationHash;
            rfTime = rx.m_fTime;
            ruExtra = rx.m_uExtra;
            return true;
        }
    return false;
}

// rxPosition is a running cursor shared with the children: y moves down with each printed line and
// stays there for whoever prints next, while x is indented for the children and set back at the
// end.
void Kelto_ClientContainerInstance_Collection::DebugDisplay(u32 uColour, Kelto_Vector_2& rxPosition)
{
    const bool bStates = Kelto_Container_System::GetRenderStates();
    const bool bOff = AreInputsOff();
    if (bStates)
    {
        const u32 uLineColour = bOff ? 0xFFFF0000u : 0xFFFFFFFFu;
        const Kelto_ContainerTraversalMask& xMask = GetTraversalMask();
        char ac[160];
        if (!m_apxEvents.empty())
            std::snprintf(ac, sizeof(ac), "+ %08X - Collection (%d input(s), %d event(s), Trv: %08X/%08X)", GetUniqueID(),
                          (int)m_xInputState.GetCount(), (int)m_apxEvents.size(), xMask.GetFeatureWord(),
                          xMask.GetClassWord());
        else
            std::snprintf(ac, sizeof(ac), "+ %08X - Collection (%d input(s), Trv: %08X/%08X)", GetUniqueID(),
                          (int)m_xInputState.GetCount(), xMask.GetFeatureWord(), xMask.GetClassWord());
        Kelto_ContainerDebugText::Print(rxPosition.x, rxPosition.y, uLineColour, ac);
        rxPosition.y += fDEBUG_LINE_STEP;
        rxPosition.x += fINDENT;
        const Kelto_ContainerStateMachine& xMachine = GetCollection().GetStateMachine();
        const f32 fHealth = GetHealthPercentage();
        const u32 uCount = m_xInputState.GetCount();
        if (uCount == 1)
        {
            std::snprintf(ac, sizeof(ac), "> I/P State = %08X, O/P State = %08X", m_xInputState.GetInput(0),
                          xMachine.GetStateForHealth(m_xInputState, fHealth, 0));
            Kelto_ContainerDebugText::Print(rxPosition.x, rxPosition.y, uLineColour, ac);
            rxPosition.y += fDEBUG_LINE_STEP;
        }
        else if (uCount > 1)
        {
            f32 fX = rxPosition.x;
            for (u32 u = 0; u < uCount; ++u)
            {
                const u32 uOutput = xMachine.GetStateForHealth(m_xInputState, fHealth, u);
                Kelto_ContainerDebugText::Print(fX, rxPosition.y, uLineColour,
                                                Hex(u == 0 ? "> I/P State(s) = %08X" : ", %08X", m_xInputState.GetInput(u)));
                // Outputs go one line below their inputs in the same column, which is why y
                // advances by two lines after the loop.
                Kelto_ContainerDebugText::Print(fX, rxPosition.y + fDEBUG_LINE_STEP, uLineColour,
                                                Hex(u == 0 ? "> O/P State(s) = %08X" : ", %08X", uOutput));
                fX += u == 0 ? fFIRST_VALUE_STEP : fFURTHER_VALUE_STEP;
            }
            rxPosition.y += 2.0f * fDEBUG_LINE_STEP;
        }
    }
    // The box already lies where the children are, so it is drawn with a zero offset and no
    // rotation.
    if (m_bBoundingBoxValid)
        Kelto_Primitive_Render::AddBoundingBoxIfEnabled(m_xBoundingBox, Kelto_Vector_3(0.0f, 0.0f, 0.0f),
                                                        Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f), 0x8000FF00u);
    if (!bOff || Kelto_Container_System::GetRenderOffInstances())
        for (Kelto_ClientContainerInstance* pxChild : m_apxChildren)
            if (pxChild)
                pxChild->DebugDisplay(uColour, rxPosition);
    // Only undone when the indent was made, so that the next sibling prints in the same column as
    // this collection.
    if (bStates)
        rxPosition.x -= fINDENT;
}
