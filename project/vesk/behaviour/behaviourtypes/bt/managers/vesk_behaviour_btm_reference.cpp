/*
 * Stands in for another behaviour tree, chosen by conditions, and runs it as its child.
 * ResolveReference picks an entry, builds its tree through the brain and remembers the key in
 * m_uReferencedTreeKey, so the same choice later keeps the built child. GetStartOutcome and
 * Activate both resolve first, then defer to that child, and PerFrameUpdate goes on copying its
 * finished and failed states. IsInstantiatedAbove stops a tree from being built inside itself.
 */
#include "project/vesk/behaviour/behaviourtypes/bt/managers/vesk_behaviour_btm_reference.h"

#include "kelto/independent/blackboard/kelto_blackboard_fetcher.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_anytype.h"
#include "kelto/independent/core/kelto_printf.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/managers/vesk_behaviourparams_btm_reference.h"
#include "project/vesk/behaviourtrees/vesk_behaviourtree_system.h"
#include "project/vesk/core/vesk_brain.h"

VESK_BT_REGISTER_NODE(VESK_BT_TYPE_BTM_REFERENCE, Vesk_Behaviour_BTM_Reference, Vesk_BehaviourParams_BTM_Reference)

Vesk_Behaviour_BTM_Reference::Vesk_Behaviour_BTM_Reference(u32 uType, Vesk_Brain* pxBrain)
    : Vesk_Behaviour_BTM_Base(uType, pxBrain), m_uReferencedTreeKey(0)
{
}

Vesk_Behaviour_BTM_Reference::~Vesk_Behaviour_BTM_Reference() {}

bool Vesk_Behaviour_BTM_Reference::IsBaseOrDerivativeOf(u32 uType) const
{
    // IsInstantiatedAbove casts an ancestor to this class on the strength of this answer, so only
    // this class and those derived from it may accept the type.
    return uType == VESK_BT_TYPE_BTM_REFERENCE || Vesk_Behaviour_BTM_Base::IsBaseOrDerivativeOf(uType);
}

bool Vesk_Behaviour_BTM_Reference::IsInstantiatedAbove(u32 uTreeKey) const
{
    // The tree this node was built from counts too: a root tree was built by no Reference.
    if (GetTreeKey() == uTreeKey)
        return true;
    // Both the tree an ancestor was built from and the tree an ancestor Reference has chosen are
    // compared. If tree A refers to B and B back to A, the node in B finds A here and the endless
    // nesting ends.
    for (const Vesk_Behaviour* pxAbove = GetParent(); pxAbove; pxAbove = pxAbove->GetParent())
    {
        if (pxAbove->GetTreeKey() == uTreeKey)
            return true;
        if (pxAbove->IsBaseOrDerivativeOf(VESK_BT_TYPE_BTM_REFERENCE) &&
            static_cast<const Vesk_Behaviour_BTM_Reference*>(pxAbove)->m_uReferencedTreeKey == uTreeKey)
            return true;
    }
    return false;
}

// Returns true when the selected tree is in place, which includes a key of zero that leaves the
// node without a child. It can destroy and rebuild the children, so pointers into the old subtree
// must not be kept across a call.
bool Vesk_Behaviour_BTM_Reference::ResolveReference()
{
    const Vesk_BehaviourParams* pxParams = GetParams();
    if (!pxParams->IsBaseOrDerivativeOf(VESK_BT_TYPE_BTM_REFERENCE))
        return false;
    const Vesk_BehaviourParams_BTM_Reference* pxReference = static_cast<const Vesk_BehaviourParams_BTM_Reference*>(pxParams);
    // The conditions see this node's scoped variables.
    const Kelto_Blackboard_Fetcher_Behaviour xFetcher(this);
    const Kelto_Any_ExpressionContext xContext(GetBrain() ? GetBrain()->GetOwnerGUID() : KELTO_GUID_UNREGISTERED,
                                               &xFetcher, 1u);
    const Vesk_BehaviourParams_BTM_Reference::Entry* pxSelected = nullptr;
    // The first entry that holds wins, so their order is their priority. An entry with an empty
    // condition always holds, and those after it are never reached.
    for (u32 u = 0; u < pxReference->GetNumReferences() && !pxSelected; ++u)
    {
        const Vesk_BehaviourParams_BTM_Reference::Entry& rxEntry = pxReference->GetReference(u);
        if (rxEntry.m_xCondition.IsEmpty())
        {
            pxSelected = &rxEntry;
            continue;
        }
        Kelto_Any_Type xResult;
        bool bHolds = false;
        // A condition that fails or gives anything but a bool does not select.
        if (rxEntry.m_xCondition.Evaluate(xResult, &xContext) && xResult.GetValue(bHolds) && bHolds)
            pxSelected = &rxEntry;
    }
    // Without a selected entry the present subtree and key are left alone.
    if (!pxSelected)
        return false;
    const u32 uKey = pxSelected->m_uTreeKey;
    // The same choice keeps the existing subtree rather than building it again, so resolving in
    // GetStartOutcome and again in Activate does not build twice.
    if (uKey == m_uReferencedTreeKey)
        return true;
    DestroyAllChildren();
    // Set before the check below, which does not compare this node's own key, only its tree key
    // and its ancestors.
    m_uReferencedTreeKey = uKey;
    if (uKey == 0)
        return true;
    if (IsInstantiatedAbove(uKey))
    {
        KELTO_ASSERTF(false,
                      "Vesk_Behaviour_BTM_Reference::ResolveReference - '%s' (node %u) refers to tree 0x%08X, which "
                      "already runs above it",
                      GetName(), GetNodeID(), uKey);
        // With the key back at zero, a later call does not mistake the refused tree for one
        // already in place.
        m_uReferencedTreeKey = 0;
        return false;
    }
    const Vesk_BehaviourTree* pxTree = Vesk_BehaviourTree_System::FindTree(uKey);
    bool bOk = pxTree != nullptr;
    if (pxTree && GetBrain())
    {
        Vesk_Behaviour* pxSubtree = GetBrain()->BuildBehaviourTree(pxTree->GetRootNode(), uKey, bOk);
        if (pxSubtree && bOk)
            AddChild(pxSubtree);
        else if (pxSubtree)
            GetBrain()->DestroyBehaviour(pxSubtree);
    }
    if (!bOk)
        m_uReferencedTreeKey = 0;
    return bOk;
}

int Vesk_Behaviour_BTM_Reference::GetStartOutcome()
{
    const int iOutcome = Vesk_Behaviour_BTM_Base::GetStartOutcome();
    if (iOutcome != VESK_EVAL_PASS)
        return iOutcome;
    // Asking for the outcome may already build the subtree, since the answer depends on the chosen
    // tree's root.
    if (!ResolveReference())
        return VESK_EVAL_FAIL;
    return GetFirstChild() ? GetFirstChild()->GetStartOutcome() : VESK_EVAL_PASS;
}

// Needs a first child; both callers test for one. The states are copied both ways, so a child that
// is not finished also clears the finished state here.
void Vesk_Behaviour_BTM_Reference::MirrorChild()
{
    Vesk_Behaviour* pxChild = GetFirstChild();
    SetFinished(pxChild->IsFinished());
    SetFailed(pxChild->HasFailed());
}

bool Vesk_Behaviour_BTM_Reference::Activate()
{
    if (!Vesk_Behaviour_BTM_Base::Activate())
        return false;
    const bool bOk = ResolveReference();
    if (bOk && GetFirstChild())
    {
        const bool bStarted = GetFirstChild()->Activate();
        // Copied after the start, so a child that ends at once finishes this node in the same
        // call.
        MirrorChild();
        return bStarted;
    }
    // With no subtree to wait for, the node ends at once: as a successful start if the reference
    // resolved to nothing, as a refused one if it did not resolve.
    SetFinished(true);
    return bOk;
}

void Vesk_Behaviour_BTM_Reference::PerFrameUpdate(f32 fSeconds)
{
    Vesk_Behaviour_BTM_Base::PerFrameUpdate(fSeconds);
    if (GetFirstChild())
        MirrorChild();
    else
        SetFinished(true);
}

bool Vesk_Behaviour_BTM_Reference::ReleaseReferencedTree()
{
    // A running node keeps its tree, as the child being updated would be destroyed. Once released,
    // the zero key makes the next resolve build the tree again.
    if (IsActive())
        return false;
    DestroyAllChildren();
    m_uReferencedTreeKey = 0;
    return true;
}

bool Vesk_Behaviour_BTM_Reference::GetDebugText(Kelto_String& rsText)
{
    rsText = "M: ";
    rsText += GetName();
    rsText += ": ";
    if (m_uReferencedTreeKey == 0)
    {
        rsText += "*unset*";
        return true;
    }
    // Ten characters and the terminator fit: key 0x1A2B gives "0x00001A2B".
    char acKey[16];
    Kelto_PrintfToBfr(acKey, "0x%08X", sizeof(acKey), true, m_uReferencedTreeKey);
    rsText += acKey;
    return true;
}

bool Vesk_Behaviour_BTM_Reference::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    if (!Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_Behaviour_BTM_Reference", uVersion) ||
        !Vesk_Behaviour_BTM_Base::ReadFromChunkStream(xStream))
        return false;
    xStream >> m_uReferencedTreeKey;
    return true;
}

void Vesk_Behaviour_BTM_Reference::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BTM_Base::WriteToChunkStream(xStream);
    // Only the key of the chosen tree is added to the base data, in the place where
    // ReadFromChunkStream expects it.
    xStream << m_uReferencedTreeKey;
}
